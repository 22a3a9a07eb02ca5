// Fixed-width ASCII reply fields.
#include "util/ut_field.h"

#include "platform/base/digits.h"
#include "platform/time/time.h"
#include "runtime/lb_number.h"

#include <cstdio>
#include <cstring>

namespace {

// Turns numbers, timestamps, intervals and identifiers into ASCII text in fields the caller
// supplies, without a terminator. Plain numbers go straight into the field at a fixed width. The
// date and interval routines first split their value into small integer parts. Routines with a
// maximum then lay the text out in a local buffer, and copy_max cuts it to the caller's maximum.
// Routines without a maximum write directly, so the field must hold their full width. Nothing is
// remembered between calls, so they can be called in any order.
char* digits_u64(char* field, uint64_t v, int16_t width) {
  if (width < 1) width = 1;
  DIGITS_OUT(field, v, width);
  return field + width;
}

// Copies at most maximum bytes of text (all of it when maximum is LB_OMIT).
int16_t copy_max(char* field, const char* text, int len, int16_t maximum) {
  // The omit marker is tested before the number is used as a length. A maximum of 10 on a 19-byte
  // date and time copies just the date, and a negative maximum copies nothing.
  int n = len;
  if (maximum != LB_OMIT && maximum < n) n = maximum < 0 ? 0 : maximum;
  std::memcpy(field, text, static_cast<size_t>(n));
  return static_cast<int16_t>(n);
}

// The decimal digits of v, as many as it needs.
int plain(char* out, uint64_t v) {
  char tmp[24];
  int n = 0;
  // The loop body runs before the test, so 0 still gives one digit. A 64-bit value needs at most
  // 20 digits, which tmp holds.
  do {
    tmp[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v);
  // The digits were collected lowest first, so they are copied out in reverse.
  for (int i = 0; i < n; ++i) out[i] = tmp[n - 1 - i];
  return n;
}

// A negative part becomes "00", so the cast to unsigned can't turn it into a huge number.
void two(char* p, int v) { digits_u64(p, static_cast<uint64_t>(v < 0 ? 0 : v), 2); }

// Date fields of a timestamp: all zeros for 0 or less or an unreadable one.
void date_fields(int64_t ts, int16_t f[8]) {
  std::memset(f, 0, 8 * sizeof(int16_t));
  if (ts <= 0) return;
  INTERPRETTIMESTAMP(ts, f);
  // A negative year marks a failed conversion, so the other parts are cleared too and no
  // half-filled date is printed.
  if (f[TF_YEAR] < 0) std::memset(f, 0, 8 * sizeof(int16_t));
}

// year, month, day, hour, minute, second, hundredths of a 48-bit timestamp.
void fields48(int64_t ts48, int16_t f[7]) {
  // Drops whatever lies above the low 48 bits, such as a sign extension, before the value is split
  // into three words.
  uint64_t v = static_cast<uint64_t>(ts48) & 0xFFFFFFFFFFFFULL;
  CONTIME(f, static_cast<int16_t>(v >> 32), static_cast<int16_t>(v >> 16), static_cast<int16_t>(v));
  if (f[0] < 0) std::memset(f, 0, 7 * sizeof(int16_t));
}

// Going through uint16_t stops sign extension: a low word of 0xFFFF would otherwise set all the
// bits above it. Words 0, 1, 2 give 65538.
int64_t words48(const int16_t* w) {
  return (static_cast<int64_t>(static_cast<uint16_t>(w[0])) << 32) |
         (static_cast<int64_t>(static_cast<uint16_t>(w[1])) << 16) | static_cast<uint16_t>(w[2]);
}

// "mm/dd/yyyy" or "yyyy/mm/dd" at p.
void date_text(char* p, int y, int m, int d, bool year_first) {
  // Both layouts fill exactly 10 bytes, so callers can put the separating blank at index 10
  // whichever one they choose.
  if (year_first) {
    digits_u64(p, static_cast<uint64_t>(y), 4);
    p[4] = '/';
    two(p + 5, m);
    p[7] = '/';
    two(p + 8, d);
  } else {
    two(p, m);
    p[2] = '/';
    two(p + 3, d);
    p[5] = '/';
    digits_u64(p + 6, static_cast<uint64_t>(y), 4);
  }
}

void time_text(char* p, int h, int mi, int s) {
  two(p, h);
  p[2] = ':';
  two(p + 3, mi);
  p[5] = ':';
  two(p + 6, s);
}

// Leading zeros of a digit run blanked, the last digit kept.
void blank_leading(char* p, int n) {
  // Stops before the last position, so "007" becomes "  7" and "000" becomes "  0".
  for (int i = 0; i < n - 1 && p[i] == '0'; ++i) p[i] = ' ';
}

}  // namespace

char* UT_H16OUT(char* field, int16_t value, int16_t width) {
  // The cast makes the value unsigned: -1 is written as 65535, where UT_H64OUT would write the
  // magnitude 1.
  return digits_u64(field, static_cast<uint16_t>(value), width);
}

char* UT_H16OUT_LIMITED(char* field, int16_t value, int16_t width) {
  return digits_u64(field, static_cast<uint16_t>(value), width);
}

char* UT_H32OUT(char* field, int32_t value, int16_t width) {
  return digits_u64(field, static_cast<uint32_t>(value), width);
}

char* UT_H64OUT(char* field, int64_t value, int16_t width) {
  // The negation is done in unsigned arithmetic because the most negative int64 has no positive
  // counterpart and would overflow as a signed value.
  uint64_t v = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  return digits_u64(field, v, width);
}

char* UT_SIGNEDN32OUT(char* field, int32_t value, int16_t base, int16_t width, int16_t fill) {
  if (base == LB_OMIT) base = 10;
  if (width < 1) width = 1;
  // Widened to 64 bits before negating, so the lowest int32 value also gets its true magnitude.
  int64_t magnitude = value < 0 ? -static_cast<int64_t>(value) : value;
  // A width of 1 has no room for a sign, so a negative value then shows its magnitude without one.
  // With width 5, -42 gets '-' and four positions for 42.
  if (width >= 2 && value < 0) {
    field[0] = '-';
    return LB_I64OUTX(field + 1, magnitude, base, static_cast<int16_t>(width - 1), fill, 0);
  }
  return LB_I64OUTX(field, magnitude, base, width, fill, 0);
}

namespace {

// The whole digits, the point and the fraction's digits of v, by a division
// by a constant (the decimals every counter uses).
template <uint64_t Scale>
char* decimal_parts(char* field, uint64_t v, int point, int decimals) {
  // For 12345 with Scale 100, point 4 and decimals 2, the quotient gives "0123" and the remainder
  // "45", so the field reads "0123.45".
  DIGITS_OUT(field, v / Scale, point);
  field[point] = '.';
  DIGITS_OUT(field + point + 1, v % Scale, decimals);
  return field + point + 1 + decimals;
}

}  // namespace

char* UT_FORMAT_OUTPUT_DECIMAL(int64_t value, char* field, int16_t width, int16_t decimals) {
  if (width < 1) width = 1;
  // With no decimals, or with as many as the field is wide, there is no place for a point and the
  // value is written as a plain integer.
  if (decimals <= 0 || decimals >= width) return UT_H64OUT(field, value, width);
  {
    const uint64_t v = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    const int point = width - 1 - decimals;
    // These counts of decimals divide by a compile-time constant. Other counts take the slower
    // path below, which shifts digits.
    switch (decimals) {
      case 1: return decimal_parts<10>(field, v, point, 1);
      case 2: return decimal_parts<100>(field, v, point, 2);
      case 3: return decimal_parts<1000>(field, v, point, 3);
      case 6: return decimal_parts<1000000>(field, v, point, 6);
      default: break;
    }
  }
  // Writes one digit fewer than the width, then opens a gap for the point. 12345 with width 8 and
  // 4 decimals goes from "0012345" to "001.2345".
  UT_H64OUT(field, value, static_cast<int16_t>(width - 1));
  int point = width - 1 - decimals;
  // Runs from the right end, so a digit is moved before its place is overwritten.
  for (int k = point + decimals; k > point; --k) field[k] = field[k - 1];
  field[point] = '.';
  return field + width;
}

char* UT_FORMAT_HEX(uint32_t value, int16_t digits, char* field) {
  static const char hex[] = "0123456789ABCDEF";
  if (digits < 1) return field;
  // Takes the low four bits first and fills from the right, so 0x12345 in 4 digits gives "2345".
  // Extra positions on the left become '0'.
  for (int i = digits - 1; i >= 0; --i) {
    field[i] = hex[value & 15];
    value >>= 4;
  }
  return field + digits;
}

void UT_SETBOOL(int16_t flag, char* field) { field[0] = flag == 0 ? 'F' : 'T'; }

// Prints the timestamp as it stands, with no change to local time. A caller that wants local time
// converts first, as UT_FORMAT_WINDOW_STATUS does.
void UT_FORMAT_HHMMSS(int64_t timestamp, char* field) {
  int16_t f[8];
  date_fields(timestamp, f);
  time_text(field, f[TF_HOUR], f[TF_MINUTE], f[TF_SECOND]);
}

void UT_FORMAT_YYYYMMDD(int64_t timestamp, char* field) {
  int16_t f[8];
  date_fields(timestamp, f);
  date_text(field, f[TF_YEAR], f[TF_MONTH], f[TF_DAY], true);
}

void UT_FORMAT_MMDDYYYY(int64_t timestamp, char* field) {
  int16_t f[8];
  // Just positive timestamps are converted. Zero or less goes through unchanged, so date_fields
  // still sees it as empty and gives zeros.
  date_fields(timestamp > 0 ? CONVERTTIMESTAMP(timestamp, CT_GMT_TO_LCT) : timestamp, f);
  date_text(field, f[TF_YEAR], f[TF_MONTH], f[TF_DAY], false);
}

namespace {

// Date, a blank and the time of day, year first or month first.
void date_time_text(int64_t timestamp, char* field, int16_t maximum, bool year_first) {
  int16_t f[8];
  date_fields(timestamp, f);
  // The size is 10 bytes of date, a blank and 8 bytes of time.
  char t[19];
  date_text(t, f[TF_YEAR], f[TF_MONTH], f[TF_DAY], year_first);
  t[10] = ' ';
  time_text(t + 11, f[TF_HOUR], f[TF_MINUTE], f[TF_SECOND]);
  copy_max(field, t, 19, maximum);
}

}  // namespace

void UT_FORMAT_MMDDYYYYHHMMSS(int64_t timestamp, char* field, int16_t maximum) {
  date_time_text(timestamp, field, maximum, false);
}

void UT_FORMAT_YYYYMMDDHHMMSS(int64_t timestamp, char* field, int16_t maximum) {
  date_time_text(timestamp, field, maximum, true);
}

void UT_FORMAT_MMDDYYYYHHMMSSMM_48(int64_t ts48, char* field, int16_t maximum) {
  int16_t f[7];
  fields48(ts48, f);
  char t[22];
  date_text(t, f[0], f[1], f[2], false);
  t[10] = ' ';
  time_text(t + 11, f[3], f[4], f[5]);
  t[19] = '.';
  two(t + 20, f[6]);
  copy_max(field, t, 22, maximum);
}

void UT_FORMAT_MMDDYYYYHHMMSSMM_48_I(const int16_t* words, char* field, int16_t maximum) {
  UT_FORMAT_MMDDYYYYHHMMSSMM_48(words48(words), field, maximum);
}

void UT_FORMAT_YYYYMMDDHHMMSSMM_48(int64_t ts48, char* field, int16_t maximum) {
  int16_t f[7];
  fields48(ts48, f);
  // The text ends at the seconds, so the hundredths in f[6] are not written here, unlike in the
  // month-first routine.
  char t[19];
  date_text(t, f[0], f[1], f[2], true);
  t[10] = ' ';
  time_text(t + 11, f[3], f[4], f[5]);
  copy_max(field, t, 19, maximum);
}

void UT_FORMAT_YYYYMMDDHHMMSSMM_48_I(const int16_t* words, char* field, int16_t maximum) {
  UT_FORMAT_YYYYMMDDHHMMSSMM_48(words48(words), field, maximum);
}

void UT_FORMAT_ELAPSED_TIME(int64_t interval, char* field, int16_t maximum) {
  int16_t h = 0, m = 0, s = 0;
  INTERPRETINTERVAL(interval, &h, &m, &s);
  char t[9];
  digits_u64(t, static_cast<uint64_t>(h < 0 ? 0 : h), 3);
  // Blanks the hours' leading zeros, so 5 hours, 7 minutes and 9 seconds reads "  5:07:09".
  blank_leading(t, 3);
  t[3] = ':';
  two(t + 4, m);
  t[6] = ':';
  two(t + 7, s);
  copy_max(field, t, 9, maximum);
}

void UT_FORMAT_ELAPSED_TIME2(int64_t interval, char* field, int16_t maximum) {
  int16_t h = 0, m = 0, s = 0;
  int32_t days = INTERPRETINTERVAL(interval, &h, &m, &s);
  char t[13];
  digits_u64(t, static_cast<uint64_t>(days < 0 ? 0 : days), 4);
  // Twelve days read "  12" before the blank and the time of day.
  blank_leading(t, 4);
  t[4] = ' ';
  time_text(t + 5, h, m, s);
  copy_max(field, t, 13, maximum);
}

void UT_FORMAT_ELAPSED_TIME3(int64_t interval, char* field, int16_t maximum, int16_t* out_length) {
  int16_t h = 0, m = 0, s = 0, ms = 0;
  int32_t days = INTERPRETINTERVAL(interval, &h, &m, &s, &ms);
  // One negative part resets them all, so a bad interval reads "00.000" rather than a mix of good
  // and clamped parts.
  if (days < 0 || h < 0 || m < 0 || s < 0 || ms < 0) days = h = m = s = ms = 0;
  char t[20];
  int n = 0;
  // Leading units that are zero are left out, and n is where the next part goes. 5.25 seconds
  // gives "05.250", and one hour and five seconds gives "01:00:05.000".
  if (days > 0) {
    digits_u64(t, static_cast<uint64_t>(days), 4);
    t[4] = ' ';
    n = 5;
  }
  if (h > 0 || days > 0) {
    two(t + n, h);
    t[n + 2] = ':';
    n += 3;
  }
  // A nonzero n means a larger unit was written, so zero minutes must still appear to keep the
  // columns readable.
  if (m > 0 || n > 0) {
    two(t + n, m);
    t[n + 2] = ':';
    n += 3;
  }
  two(t + n, s);
  t[n + 2] = '.';
  digits_u64(t + n + 3, static_cast<uint64_t>(ms), 3);
  n += 6;
  int16_t c = copy_max(field, t, n, maximum);
  // Reports the bytes copied after the maximum was applied, not the length of the text built.
  if (out_length) *out_length = c;
}

void UT_FORMAT_INTERVAL_HHMMSSMM(int64_t interval, char* field, int16_t maximum) {
  int16_t h = 0, m = 0, s = 0, ms = 0;
  INTERPRETINTERVAL(interval < 0 ? 0 : interval, &h, &m, &s, &ms);
  char t[11];
  time_text(t, h, m, s);
  t[8] = '.';
  // Milliseconds are cut to hundredths without rounding: 987 gives "98".
  two(t + 9, ms / 10);
  copy_max(field, t, 11, maximum);
}

void UT_FORMAT_MMSS_INTERVAL(int64_t interval, char* field) {
  int16_t h = 0, m = 0, s = 0;
  INTERPRETINTERVAL(interval < 0 ? 0 : interval, &h, &m, &s);
  two(field, m);
  field[2] = ':';
  two(field + 3, s);
}

void UT_FORMAT_HHHHMMSSMM_48(int64_t centiseconds, char* field, int16_t maximum) {
  char t[40];
  int n = 0;
  int64_t v = centiseconds > 0 ? centiseconds : 0;
  // An hour has 360000 hundredths. 366105 splits into 1 hour and 6105, then 1 minute and 105, and
  // prints as "1:01:01.05". The hours part is left out when it is zero.
  int64_t hours = v / 360000, rest = v % 360000;
  if (hours > 0) {
    n = plain(t, static_cast<uint64_t>(hours));
    t[n++] = ':';
  }
  two(t + n, static_cast<int>(rest / 6000));
  rest %= 6000;
  t[n + 2] = ':';
  two(t + n + 3, static_cast<int>(rest / 100));
  t[n + 5] = '.';
  two(t + n + 6, static_cast<int>(rest % 100));
  copy_max(field, t, n + 8, maximum);
}

void UT_FORMAT_INTERVAL(int64_t interval, int16_t style, char* field, int16_t maximum) {
  int32_t s = static_cast<int32_t>(interval / 1000000);
  char t[64];
  int n = 0;
  if (s == 0) {
    n = std::snprintf(t, sizeof t, "*Inactive*");
  } else {
    if (style == 2) n = std::snprintf(t, sizeof t, "After ");
    int32_t unit = 1;
    const char* name = "Second";
    // Picks the largest unit that divides the seconds evenly: 7200 is 2 hours, but 5400 is 90
    // minutes and 90 stays in seconds.
    if (s % 86400 == 0) {
      unit = 86400;
      name = "Day";
    } else if (s % 3600 == 0) {
      unit = 3600;
      name = "Hour";
    } else if (s % 60 == 0) {
      unit = 60;
      name = "Minute";
    }
    int32_t count = s / unit;
    // "#,###,###": digits from the right, separators between the groups,
    // blanks left of the highest digit, digits past seven dropped.
    char pic[9];
    // Nine positions hold seven digits and two separators. They are filled from the right, so
    // 12345 gives "   12,345".
    std::memset(pic, ' ', sizeof pic);
    uint32_t v = static_cast<uint32_t>(count < 0 ? -static_cast<int64_t>(count) : count);
    int pos = 8;
    for (int digit = 0; digit < 7; ++digit) {
      // Leaving before the separator is written keeps a comma from standing in front of the top
      // digit, as with 999.
      if (digit > 0 && v == 0) break;
      if (digit == 3 || digit == 6) pic[pos--] = ',';
      pic[pos--] = static_cast<char>('0' + v % 10);
      v /= 10;
    }
    std::memcpy(t + n, pic, 9);
    n += 9;
    n += std::snprintf(t + n, sizeof t - static_cast<size_t>(n), " %s", name);
    // Just style 2 takes a plural: "After" with 2 hours ends in "Hours", while style 1 ends in
    // "Hour interval".
    if (style == 2 && (count > 1 || (unit == 1 && count == 0))) t[n++] = 's';
    if (style == 1) n += std::snprintf(t + n, sizeof t - static_cast<size_t>(n), " interval");
  }
  copy_max(field, t, n, maximum);
}

void UT_FORMAT_WINDOW_STATUS(int64_t last_data, int64_t until_next, char* field, int16_t maximum) {
  char t[40];
  int n;
  if (last_data > 0) {
    std::memcpy(t, "  Data Time ", 12);
    // The pieces sit at fixed offsets: 12 bytes of label, 8 of time, 8 of label and 5 of mm:ss
    // make the 33 in n.
    UT_FORMAT_HHMMSS(CONVERTTIMESTAMP(last_data, CT_GMT_TO_LCT), t + 12);
    std::memcpy(t + 20, " - Next ", 8);
    UT_FORMAT_MMSS_INTERVAL(until_next, t + 28);
    n = 33;
  } else {
    std::memcpy(t, "  Time until data ", 18);
    UT_FORMAT_MMSS_INTERVAL(until_next, t + 18);
    n = 23;
  }
  copy_max(field, t, n, maximum);
}

namespace {

void cpupin(int16_t cpu, int16_t pin, int pin_width, char* field, int16_t maximum, int16_t* out_length) {
  char t[8];
  UT_H16OUT(t, cpu, 2);
  t[2] = ',';
  UT_H16OUT(t + 3, pin, static_cast<int16_t>(pin_width));
  // The 3 covers two cpu digits and the comma. Cpu 3 and pin 45 give "03,0045" at pin width 4.
  int16_t c = copy_max(field, t, 3 + pin_width, maximum == LB_OMIT ? static_cast<int16_t>(3 + pin_width) : maximum);
  if (out_length) *out_length = c;
}

}  // namespace

void UT_FORMAT_OUTPUT_CPUPIN(int16_t cpu, int16_t pin, char* field, int16_t maximum, int16_t* out_length) {
  cpupin(cpu, pin, 4, field, maximum, out_length);
}

void UT_FORMAT_OUTPUT_CPUPIN5(int16_t cpu, int16_t pin, char* field, int16_t maximum, int16_t* out_length) {
  cpupin(cpu, pin, 5, field, maximum, out_length);
}

void UT_FORMAT_OUTPUT_CPUPIN_EXT(int16_t cpu, int16_t pin, int64_t verifier, char* field, int16_t maximum,
                                 int16_t* out_length) {
  char t[64];
  int n = std::snprintf(t, sizeof t, "$:%u:%u:%lld", static_cast<unsigned>(static_cast<uint16_t>(cpu)),
                        static_cast<unsigned>(static_cast<uint16_t>(pin)), static_cast<long long>(verifier));
  int16_t c = copy_max(field, t, n, maximum);
  if (out_length) *out_length = c;
}

void UT_FORMAT_GROUPUSER_ID(int16_t group, int16_t user, char* field, int16_t maximum) {
  char t[16];
  int n = std::snprintf(t, sizeof t, "%u,%u", static_cast<unsigned>(static_cast<uint16_t>(group)),
                        static_cast<unsigned>(static_cast<uint16_t>(user)));
  copy_max(field, t, n, maximum);
}

void UT_FORMAT_USERID(uint16_t user_id, char* field, int16_t maximum, int16_t* out_length) {
  char t[16];
  // The high byte is the first number and the low byte the second: 0x0AFF gives "10,255".
  int n = std::snprintf(t, sizeof t, "%u,%u", static_cast<unsigned>(user_id >> 8), static_cast<unsigned>(user_id & 255));
  int16_t c = copy_max(field, t, n, maximum);
  if (out_length) *out_length = c;
}

void UT_FORMAT_IP_ADDRESS(uint32_t address, char* field, int16_t maximum) {
  char t[16];
  int n = std::snprintf(t, sizeof t, "%u.%u.%u.%u", address >> 24, (address >> 16) & 255, (address >> 8) & 255,
                        address & 255);
  copy_max(field, t, n, maximum);
}

void UT_FORMAT_IP_ADDRESS_V6(const uint8_t* address, char* field, int16_t maximum) {
  char t[48];
  int n = 0;
  bool zero = true;
  for (int i = 0; i < 16; ++i) zero = zero && address[i] == 0;
  if (zero) {
    n = 2;
    t[0] = t[1] = ':';
  } else {
    // All eight groups are written in uppercase hex without leading zeros. Runs of zero groups are
    // not shortened; the all-zero address alone becomes "::".
    for (int g = 0; g < 8; ++g) {
      unsigned v = (static_cast<unsigned>(address[2 * g]) << 8) | address[2 * g + 1];
      n += std::snprintf(t + n, sizeof t - static_cast<size_t>(n), g ? ":%X" : "%X", v);
    }
  }
  copy_max(field, t, n, maximum);
}

void UT_FORMAT_WAIT_STATE_OCTAL(int16_t wait_state, char* field) {
  // Keeps nine bits, which make three octal digits: 65 gives "101".
  unsigned v = static_cast<unsigned>(wait_state) & 0777;
  field[0] = static_cast<char>('0' + ((v >> 6) & 7));
  field[1] = static_cast<char>('0' + ((v >> 3) & 7));
  field[2] = static_cast<char>('0' + (v & 7));
}

void UT_FORMAT_SUBVOLFILE(const char* name16, int16_t name_length, char* field, int16_t maximum) {
  char t[17];
  int n = 0;
  // Bytes 0 to 7 and 8 to 15 are two blank-padded parts. Their blanks are dropped, so "ABC
  // FILE1   " gives "ABC.FILE1".
  for (int i = 0; i < 8; ++i) {
    if (name16[i] != ' ') t[n++] = name16[i];
  }
  t[n++] = '.';
  for (int i = 8; i < 16; ++i) {
    if (name16[i] != ' ') t[n++] = name16[i];
  }
  int16_t c = copy_max(field, t, n, maximum);
  // The copied text ends in a point when the second part is blank or the maximum cuts right after
  // it. The point becomes a blank, but still counts as copied.
  if (c > 0 && field[c - 1] == '.') field[c - 1] = ' ';
}

void UT_FORMAT_PROGRAM_CODE_TYPE(int16_t accelerated, int16_t native, char* code, char* text) {
  if (accelerated != 0) {
    *code = '2';
    std::memcpy(text, "Accelerated        ", 19);
  } else if (native == 0) {
    *code = '1';
    std::memcpy(text, "TNS - 16-bit CISC  ", 19);
  } else {
    *code = '3';
    std::memcpy(text, "TNSR - Native RISC  ", 20);
  }
}

void UT_SPACE_PAD(char* buffer, int16_t used, int16_t size) {
  // A negative count pads the whole buffer. A count at or past size writes nothing.
  if (used < 0) used = 0;
  if (used < size) std::memset(buffer + used, ' ', static_cast<size_t>(size - used));
}

void UT_NULL_PAD(char* buffer, int16_t used, int16_t size) {
  if (used < 0) used = 0;
  if (used < size) std::memset(buffer + used, 0, static_cast<size_t>(size - used));
}

void UT_NULL_INIT32(void* buffer, int32_t count) {
  auto* p = static_cast<uint8_t*>(buffer);
  while (count > 0) {
    // Clears in pieces of at most 32767 bytes: 70000 goes as 32767, 32767 and 4466. A count of
    // zero or less does nothing.
    int32_t piece = count > 32767 ? 32767 : count;
    std::memset(p, 0, static_cast<size_t>(piece));
    p += piece;
    count -= piece;
  }
}
