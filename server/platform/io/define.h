// DEFINEs: named sets of attributes a process inherits at start.
//
// On Linux a DEFINE is a group of environment variables, one per attribute:
//   PLAT_DEFINE_<NAME>_<ATTRIBUTE>=value
// where <NAME> is the DEFINE name without its leading '=' ("=XMEMPOOL" ->
// XMEMPOOL, "=_DEFAULTS" -> _DEFAULTS) and both are upper case, '-' written
// as '_'. Example: PLAT_DEFINE_XMEMPOOL_SEGMENT=1000.
#pragma once

#include <cstdint>
#include <string>

// Reads one attribute. Returns 0 with the value (cut to max_len bytes, its
// full length in *value_len), 2049 when there is no such DEFINE, 2051 when the
// DEFINE has no such attribute, 2058 for a malformed DEFINE name.
int16_t DEFINEREADATTR(const char* define_name, const char* attribute, char* value, int16_t max_len,
                       int16_t* value_len);

// The same as a string; false when the attribute is not there.
bool PLAT_DEFINE_GET(const std::string& define_name, const std::string& attribute, std::string& value);
