// The node's clock.
//
// All of the platform's time comes from here, so that a test can make every
// timer and timestamp of a node run uniformly faster:
//   KAVO_CLOCK_SCALE=N      (tests only) time runs N times as fast as real time
//   KAVO_CLOCK_EPOCH_US=T   the real instant (microseconds since 1970 GMT) from
//                           which scaled time is counted; set by the first process
//                           that reads the clock when it is missing, so every
//                           process started after it counts from the same instant
//   PLAT_CLOCK_OFFSET_US=D  (tests only) a fixed offset added to the wall clock
// With no variables set the clock is the real clock. The scale is for the
// simulated backend: rates and percentages of the real backend divide by
// real elapsed time (PLAT_REAL_US, PLAT_REAL_MONO_US).
#pragma once

#include <cstdint>

// The clock scale (1.0 unless KAVO_CLOCK_SCALE gives a positive number).
double PLAT_CLOCK_SCALE();

// Wall clock, microseconds since 1970-01-01 00:00 GMT, scaled and offset.
int64_t PLAT_NOW_US();
// Monotonic clock in microseconds, scaled.
int64_t PLAT_MONO_US();

// The unscaled clocks (real elapsed time).
int64_t PLAT_REAL_US();
int64_t PLAT_REAL_MONO_US();

// A span of node time as real time, and back (for sleeps and timer expiries).
int64_t PLAT_NODE_TO_REAL_US(int64_t node_us);
int64_t PLAT_REAL_TO_NODE_US(int64_t real_us);

// A real instant (microseconds since 1970 GMT, e.g. when a host process
// started) as the node's wall clock reads it: scaled and offset like
// PLAT_NOW_US from the scaled clock's epoch on; an instant before that
// epoch is taken as the node's clock read it then (real plus the offset).
int64_t PLAT_REAL_TO_NODE_TIME_US(int64_t real_us);

// Forgets the cached variables (tests that change them).
void PLAT_CLOCK_RELOAD();
