// Number writers and readers, ratios and counters.
//
// Writers take the address at which to write and return the address after
// the field. An optional int16 parameter given as LB_OMIT takes its default.
//
// LB_NUMOUTX(text, value, base, width, fill, mode, max_width):
//   base 2..16 (LB_OMIT: 10); fill (LB_OMIT: '0');
//   width >= 1: that many positions; -1: as many as the digits, at most
//   max_width when given; -2: mask mode, the number is edited into the first
//   run of mask characters (mode = the mask character, LB_OMIT: '#') with
//   its separators, implied decimal point and sign position;
//   mode otherwise is the sign mode: 0 none, 1 '-' when negative, 2 '-' or
//   '+'; the sign stands in the first position and the field follows it.
//   Digits that do not fit are dropped ("2345" for 12345 in 4 positions).
#pragma once

#include "runtime/lb_base.h"

#include <cstdint>

char* LB_NUMOUTX(char* text, int32_t value, int16_t base, int16_t width, int16_t fill = LB_OMIT,
                 int16_t mode = LB_OMIT, int16_t max_width = LB_OMIT);
char* LB_NUMOUT(char* text, int32_t value, int16_t base, int16_t width, int16_t fill = LB_OMIT,
                int16_t mode = LB_OMIT, int16_t max_width = LB_OMIT);
char* LB_I64OUTX(char* text, int64_t value, int16_t base, int16_t width, int16_t fill = LB_OMIT,
                 int16_t mode = LB_OMIT, int16_t max_width = LB_OMIT);
// width (1..20) zero-filled decimal digits, the low-order ones that fit; with
// a fill, leading zeros but the last become the fill. A negative value is
// written as its magnitude.
char* LB_H64OUTX(char* text, int64_t value, int16_t width, int16_t fill = LB_OMIT);
char* LB_H64OUT(char* text, int64_t value, int16_t width, int16_t fill = LB_OMIT);

// Readers. Status: 0 read, 1 no number, -1 does not fit.
// LB_NUMINX: the value goes to the widest output given (int32, int16,
// byte); width negative: exactly that many digits; mode -1, -2, -3 or a
// character to skip first. Returns the position after the last digit, or the
// text itself when the status is not 0.
const char* LB_NUMINX(const char* text, uint8_t* byte_out, int16_t* int16_out, int32_t* int32_out, int16_t base,
                      int16_t& status, int16_t width = LB_OMIT, int16_t mode = LB_OMIT);
const char* LB_NUMIN(const char* text, uint8_t* byte_out, int16_t* int16_out, int32_t* int32_out, int16_t base,
                     int16_t& status, int16_t width = LB_OMIT, int16_t mode = LB_OMIT);
// Decimal readers of at most 20 characters of length: status 0 when all the
// characters were digits, -1 when some remain, 1 on overflow. An optional
// sign may lead; blanks are not skipped.
const char* LB_H8INX(const char* text, uint8_t& value, int16_t length, int16_t& status);
const char* LB_H16INX(const char* text, int16_t& value, int16_t length, int16_t& status);
const char* LB_H32INX(const char* text, int32_t& value, int16_t length, int16_t& status);
const char* LB_H64INX(const char* text, int64_t& value, int16_t length, int16_t& status);
const char* LB_H8IN(const char* text, uint8_t& value, int16_t length, int16_t& status);
const char* LB_H16IN(const char* text, int16_t& value, int16_t length, int16_t& status);
const char* LB_H32IN(const char* text, int32_t& value, int16_t length, int16_t& status);
const char* LB_H64IN(const char* text, int64_t& value, int16_t length, int16_t& status);

// part / total in units of 10^-decimals percent; the text, when given, is a
// picture with '#' (or the mask character) runs and the decimal point.
int16_t LB_PERCENT(int32_t total, int32_t part, int16_t decimals, int32_t& result, char* text = nullptr,
                   int16_t mask_char = LB_OMIT);
// 0 when b is 0; the most negative value divided by -1 gives the most positive.
int16_t LB_DIVIDE_16(int16_t a, int16_t b);
int32_t LB_DIVIDE_32(int32_t a, int32_t b);
int64_t LB_DIVIDE_64(int64_t a, int64_t b);
// sign(a) * (|a| mod |b|); 0 when b is 0.
int32_t LB_MODULOS(int32_t a, int32_t b);
// A counter at its maximum stays there.
void LB_INCREMENT_WITH_HW_16(int16_t* counter, int16_t* high_water);
void LB_INCREMENT_WITH_HW_32(int32_t* counter, int32_t* high_water);
