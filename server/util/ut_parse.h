// Reading fixed-position ASCII request fields, NFD text, and the small
// conversions and memory routines the utilities share.
//
// Number parsers return 0 for valid input (the value stored) and 1 otherwise
// (nothing stored); form recognisers return -1 (true) or 0 (false).
// NFD text: one character per 4-bit nibble, most significant first, the
// character '0' plus the nibble.
#pragma once
#include "runtime/lb_ams.h"

#include <cstdint>

struct UT_FILE_NAME {
  int16_t length;
  char name[47];
};

struct UT_SUBVOLFILE {
  char subvolume[8];
  char file[8];
};

int16_t UT_H16IN(const char* text, int16_t length, int16_t& value);
int16_t UT_H32IN(const char* text, int16_t length, int32_t& value);
int16_t UT_INPUT_CPU(const char* text, int16_t length, int16_t& cpu);
int16_t UT_INPUT_CPUPIN(const char* text, int16_t length, int16_t* cpu = nullptr, int16_t* pin = nullptr);
// 0 or a file-system error (the name scanner's, or 22 for 48 characters or more).
int16_t UT_INPUT_FILE_NAME(const char* text, int16_t maximum_length, UT_FILE_NAME& result);
int16_t UT_INPUT_SECURITY_STRING(const char* text, uint16_t& security);
void UT_INPUT_SUBVOLFILE(const char* text, int16_t length, UT_SUBVOLFILE& result);
// A user name ("GROUP.USER", looked up in the node's users) or two numbers.
int16_t UT_INPUT_USER_ID(const char* text, int16_t length, uint16_t& user_id);

void UT_NFD_16OUT(int16_t value, char* field, int16_t count);
void UT_NFD_32OUT(int32_t value, char* field, int16_t count);
void UT_NFD_64OUT(int64_t value, char* field, int16_t count);
void UT_NFD_16IN(const char* field, int16_t length, int16_t& value);
void UT_NFD_32IN(const char* field, int16_t length, int32_t& value);
void UT_NFD_64IN(const char* field, int16_t length, int64_t& value);

int16_t UT_816(const void* two_bytes);
int64_t UT_3264U(uint32_t value);
int64_t UT_INT32U_INT64(uint32_t value);
int32_t UT_6432L(int64_t value);
int16_t UT_ODD32(int16_t value);
void UT_MOVEMEM32(const void* source, void* destination, int32_t count);
void UT_MEMSORT2(void** pointers, int32_t number, int32_t key_offset, int16_t key_length);
// Sorts the element pointers in use by the key of their elements; slots that
// hold no element keep their places.
void UT_AMS_SORT(AMS& array, int32_t key_offset, int16_t key_length);
void UT_AMS_DEALLOCATE_ALL(AMS& array);
