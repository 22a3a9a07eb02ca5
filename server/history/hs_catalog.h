// The history counter catalogue: 105 counters, each naming the record kind
// that holds its figure, its group and unit, how an entity is keyed in that
// kind, where value and divisor lie in the unpacked entity record, the format
// that computes the shown value, and its decimals.
#pragma once

#include <cstdint>

struct HIST_COUNTER_DEF {
  int16_t counter_nbr;
  const char* counter_name;  // up to 46 characters
  int16_t record_kind, group_nbr, units_nbr;
  char key_needed;           // 'T' the request names an entity, 'F' not
  int16_t key_kind;          // 1 a CPU number, 2 a name, 0 none
  int16_t key_type;          // 1 none, 2 text, 3..5 a 1-, 2-, 4-byte number
  int16_t key_offset, key_length;
  int16_t format;            // 2..31
  int16_t value_offset, value_length, divisor_offset, divisor_length;
  int16_t decimals;
  int16_t flag_bit;          // 0: no test
};
constexpr int16_t HIST_COUNTER_COUNT = 105;

// The entry of counter n (1..105), nullptr for any other number.
const HIST_COUNTER_DEF* HIST_COUNTER(int16_t n);

// What KAVO_HIST_REQ_UT_DTC writes; every output is optional (a null
// pointer is not written). Text fields are the caller's, blanked beforehand;
// numbers are zero-padded to their widths.
struct HIST_DTC_OUT {
  char* name = nullptr;        int16_t name_length = 0;
  char* group_nbr = nullptr;   int16_t group_nbr_width = 0;
  char* group_text = nullptr;  int16_t group_text_width = 0;
  char* units_nbr = nullptr;   int16_t units_nbr_width = 0;
  char* units_text = nullptr;  int16_t units_text_width = 0;
  char* key_needed = nullptr;
  char* key_kind = nullptr;    int16_t key_kind_width = 0;  // only for key_needed 'T'
  int16_t *record_kind = nullptr, *key_type = nullptr, *key_offset = nullptr, *key_length = nullptr,
          *format = nullptr, *value_offset = nullptr, *value_length = nullptr, *divisor_offset = nullptr,
          *divisor_length = nullptr, *decimals = nullptr, *flag_bit = nullptr;
  int16_t* flag_value = nullptr;  // receives the wanted flag value (0 or 1)
};
// Looks counter n up. flag: the wanted value of the entry's flag bit (its
// lowest bit). true when n is 1..105; on false nothing is written.
bool KAVO_HIST_REQ_UT_DTC(int16_t n, HIST_DTC_OUT& out, int16_t flag = 0);

// Blank-fill dest over width, then copy the code's text cut to the width;
// count (optional) receives the characters copied.
void KAVO_GROUP_ASCII(int16_t code, char* dest, int16_t width, int16_t* count = nullptr);
void KAVO_UNITS_ASCII(int16_t code, char* dest, int16_t width, int16_t* count = nullptr);

// The shown value of a counter over one unpacked entity record (formats 2 to
// 31). Formats 2 and 7..22 give text (text receives up to 20 characters,
// text_length their count) and return 2; the others give value (to be shown
// with the entry's decimals) and return 1. 0 for a format outside 2..31.
int16_t HIST_COUNTER_COMPUTE(const HIST_COUNTER_DEF& def, const uint8_t* record, int64_t& value, char* text,
                             int16_t& text_length);
