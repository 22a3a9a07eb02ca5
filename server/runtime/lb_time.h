// Time conversions of the base library: local date and time fields, Julian
// timestamps from date fields, the 20-digit timestamp text and the waits up
// to the next full minute or hour.
//
// Date and time fields: eight int16 (year, month, day, hour, minute, second,
// millisecond, microsecond). Waits are int32 centiseconds.
#pragma once

#include "runtime/lb_base.h"

#include <cstdint>

// An omitted timestamp: the current time.
constexpr int64_t LB_NOW = INT64_MIN;

// The fields of a timestamp (default now, GMT) after the zone step:
// zone_mode 2 uses the timestamp as given; otherwise zone 0 is the node's
// local standard time, 1, 2 and 3 are the timestamp less 6, 5 and 7 hours,
// and zone_mode 0 adds the node's daylight-saving shift (local civil time).
// A timestamp of 0 after the zone step gives all fields 0.
void LB_TIME(int64_t timestamp = LB_NOW, int16_t* fields = nullptr, int16_t* day_of_week = nullptr,
             int32_t* julian_day = nullptr, int16_t zone_mode = 0, int16_t zone = 0, int16_t* day_of_year = nullptr);

// The GMT Julian timestamp of a local civil time: the fields not given come
// from now. The platform's error goes to error.
int64_t LB_JTIME(int16_t year = LB_OMIT, int16_t month = LB_OMIT, int16_t day = LB_OMIT, int16_t hour = LB_OMIT,
                 int16_t minute = LB_OMIT, int16_t second = LB_OMIT, int16_t millisecond = LB_OMIT,
                 int16_t microsecond = LB_OMIT, int16_t* error = nullptr);

// The 20 digits YYYYMMDDHHMMSSMMMUUU of a timestamp (no zone step); an
// invalid timestamp gives twenty zeros. Writes exactly 20 characters.
void LB_YYYYMMDDHHMMSSMMMUUU(int64_t timestamp, char* text);
// -1 with the timestamp when the 20 digits are a valid time, else 0.
int16_t LB_YYYYMMDDHHMMSSMMMUUU_JTIME(const char* text, int64_t& timestamp);

// Centiseconds until that second of the minute comes next, at least one
// second ahead (a negative second counts as 0, 60 or more as the full minute).
int32_t LB_COMPUTE_WAIT_MINUTE(int16_t second = 0);
// Centiseconds until 2 seconds after the next full hour (GMT).
int32_t LB_COMPUTE_WAIT_HOUR();

// The same rules at a given moment: now_cs is the second of the minute x 100
// plus the centiseconds; now is a GMT Julian timestamp.
int32_t LB_UT_WAIT_MINUTE(int16_t second, int32_t now_cs);
int32_t LB_UT_WAIT_HOUR(int64_t now);
