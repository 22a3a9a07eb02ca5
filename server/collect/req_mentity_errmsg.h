// The error reply of the Measure entity requests, apart from the request
// state: the wire's error record and the measurement contexts' one are two
// records of the same name, so this bridge takes the fields one by one.
#pragma once

#include <cstdint>

void MENTITY_ERROR_REPLY(int16_t code, int16_t num1, int16_t num2, const char* detail, int16_t detail_length,
                         char* block);
