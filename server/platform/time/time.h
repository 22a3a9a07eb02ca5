// Time procedures of the platform: Julian timestamps, the conversions between
// Greenwich mean time and the node's local time, the calendar fields, the
// 48-bit centisecond timestamp and the process's CPU time.
//
// Julian timestamp: a signed 64-bit count of microseconds from the Julian
// epoch (1 January 4713 BC 12:00 GMT). 1970-01-01 00:00:00 GMT is
// 210,866,760,000,000,000. The calendar is the Gregorian one for every date
// (proleptic before 1582). The clock is the node clock (platform/base/clock.h),
// so the test clock scale and offset move every timestamp read here.
//
// Local time is the host's time zone from the C library's zone database: the
// zone named by TZ in the environment, or the host's /etc/localtime. A process
// that changes TZ calls tzset() before the next conversion.
//   local civil time (LCT)    = GMT + the zone's offset at that instant
//   local standard time (LST) = local civil time minus the daylight-saving
//                               offset in force at that instant
//
// Local times that do not name exactly one instant (local civil to GMT, and
// local standard to GMT where the zone changed its standard offset):
//   gap (the clock jumped forward, e.g. 02:30 on the day summer time starts):
//       the time is taken with the offset in force before the change, so the
//       instant lies after the change and reads back later by the length of
//       the jump (Berlin: 02:30 LCT -> 01:30 GMT, which is 03:30 LCT);
//   overlap (the clock went back, e.g. 02:30 on the day summer time ends):
//       the first instance is taken, the one with the earlier GMT, that is
//       still under daylight-saving time (Berlin: 02:30 LCT -> 00:30 GMT).
// So GMT -> LCT -> GMT gives back every instant except those of the second
// instance of an overlap, which come back one daylight-saving offset earlier.
#pragma once

#include <cstdint>

// 1970-01-01 00:00:00 GMT as a Julian timestamp.
inline constexpr int64_t JULIAN_1970_US = 210866760000000000LL;
// The origin of the 48-bit timestamp: 31 December 1974 00:00 local civil time,
// as a Julian timestamp read in the same local time.
inline constexpr int64_t JULIAN_TIMESTAMP48_BASE_US = 211024440000000000LL;

// JULIANTIMESTAMP types.
enum : int16_t {
  JT_GMT = 0,             // the current time, GMT
  JT_LOAD_GMT = 1,        // when this host was started (the processor clock's 0), GMT
  JT_CLOCK_SET_GMT = 2,   // when the system clock was last set: Linux keeps no
                          // record of it, so the host's start as for type 1
  JT_PROCESSOR = 3,       // the processor clock: microseconds since the host started
};

// The current time of the given type. tuid (the clock's update count) is
// always 0. A bad type gives -1 and error FEBADPARMVALUE; a node other than
// -1 or this node gives -1 and error FENOSUCHDEV. Types 0 to 2 follow the
// scaled, offset wall clock, type 3 the scaled monotonic clock; type 1 is
// type 0 minus type 3 read together (it may wobble by a microsecond).
int64_t JULIANTIMESTAMP(int16_t type = JT_GMT, int16_t* tuid = nullptr, int16_t* error = nullptr,
                        int16_t node = -1);

// CONVERTTIMESTAMP directions.
enum : int16_t {
  CT_GMT_TO_LCT = 0,
  CT_GMT_TO_LST = 1,
  CT_LCT_TO_GMT = 2,
  CT_LST_TO_GMT = 3,
};

// CONVERTTIMESTAMP errors (0 = converted).
enum : int16_t {
  CT_ERR_RANGE = -1,      // timestamp outside years 1 to 9999
  CT_ERR_DIRECTION = -2,  // direction not 0 to 3
  CT_ERR_NODE = -3,       // a node other than this one: its zone is not known here
};

// Converts a Julian timestamp between GMT and the node's local civil or
// standard time (see the rules above). node -1 is this node. On an error the
// timestamp is returned unchanged and the error stored when error is given.
int64_t CONVERTTIMESTAMP(int64_t julian, int16_t direction = CT_GMT_TO_LCT, int16_t node = -1,
                         int16_t* error = nullptr);

// The eight date and time fields: year, month, day, hour, minute, second,
// millisecond, microsecond.
enum : int {
  TF_YEAR, TF_MONTH, TF_DAY, TF_HOUR, TF_MINUTE, TF_SECOND, TF_MILLISECOND, TF_MICROSECOND
};

// Splits a Julian timestamp (no zone conversion) into the eight fields and
// returns its Julian day number (the day that starts at 00:00 of that date).
// A timestamp outside years 1 to 9999 gives -1, year -1 and the other fields 0.
int32_t INTERPRETTIMESTAMP(int64_t julian, int16_t fields[8]);

// Builds the Julian timestamp of the eight fields (no zone conversion).
// error: 0, or the number (1 to 8) of the first bad field: year 1 to 9999,
// month 1 to 12, day 1 to the days of that month, hour 0 to 23, minute and
// second 0 to 59, millisecond and microsecond 0 to 999. On an error the
// result is 0.
int64_t COMPUTETIMESTAMP(const int16_t fields[8], int16_t* error = nullptr);

// The Julian day number of a date; -1 and error 1 to 3 (year, month, day) for
// a bad date, as COMPUTETIMESTAMP checks it.
int32_t COMPUTEJULIANDAYNO(int16_t year, int16_t month, int16_t day, int16_t* error = nullptr);

// The day of the week of a Julian day number: 0 Sunday to 6 Saturday.
int16_t DAYOFWEEK(int32_t julian_day);

// Splits an interval in microseconds into whole days (the result) and the
// hours of the day, minutes, seconds, milliseconds and microseconds; an
// omitted output is not written. A negative interval gives every part
// negative or 0 (truncation toward zero).
int32_t INTERPRETINTERVAL(int64_t interval_us, int16_t* hours = nullptr, int16_t* minutes = nullptr,
                          int16_t* seconds = nullptr, int16_t* milliseconds = nullptr,
                          int16_t* microseconds = nullptr);

// The 48-bit timestamp: centiseconds of local civil time since 31 December
// 1974 00:00, in three words, the most significant first.
void TIMESTAMP(int16_t words[3]);

// Splits a 48-bit timestamp into year, month, day, hour, minute, second and
// hundredths. The 48 bits are a signed count: a negative one (a time before
// the origin, or the three words -1 that some records use for "no time") and
// one past year 9999 give year -1 and the other fields 0.
void CONTIME(int16_t date_and_time[7], int16_t t0, int16_t t1, int16_t t2);

// The current local civil date and time: year, month, day, hour, minute,
// second, hundredths.
void TIME(int16_t date_and_time[7]);

// CPU time used by this process (user and system, all threads) in
// microseconds. It is real CPU time: the test clock scale does not apply.
int64_t MYPROCESSTIME();
