// The built-in checks of the TEST run mode. A failed check writes
// "DEBUG: <check name>" to the home terminal and abends the process; a
// check that passes does nothing visible.
#pragma once

#include <cstdint>

[[noreturn]] void UT_DEBUG(const char* check);

void UT_TEST_UT_FILL();
void UT_TEST_UT_FILTER_NULL();
void UT_TEST_UT_NFD();
void UT_TEST_NUMOUT();
// Every size from 1 to largest (10,001 in the run mode) from the pool, once
// fixed and once transient; each address a multiple of 8. The blocks stay
// taken (about 100 MB at the full size).
void UT_TEST_MEMORY_ALLOC(int32_t largest = 10001);
void UT_TEST_SQL();
void UT_TEST_TYPE_2();

// The whole set in the run mode's order.
void UT_RUN_INTERNAL_TESTS();
