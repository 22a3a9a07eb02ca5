// The built-in checks of the TEST run mode.
#include "util/ut_selftest.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/io/fileio.h"
#include "runtime/lb_xmem.h"
#include "util/ut_field.h"
#include "util/ut_filename.h"
#include "util/ut_parse.h"
#include "util/ut_sql.h"
#include "util/ut_type2.h"

namespace {

// Runs the utility routines on known values and ends the process at the first result that differs.
// Each test prepares a buffer, calls the routine and passes the comparison to check, which hands a
// failed check's name to UT_DEBUG; that call does not return, so later tests never run. The tests
// share no data and can run in any order.
void check(bool ok, const char* name) {
  if (!ok) UT_DEBUG(name);
}

// A fill: one seed copy, then the area copied onto itself shifted by the
// seed's length.
void fill(char* p, int n, char value) {
  // Without this test p[0] would be written even for an empty area.
  if (n <= 0) return;
  p[0] = value;
  // The copy must run forward one byte at a time: each byte reads the one just written, which
  // carries the seed through the area. A memmove would not spread it.
  for (int i = 1; i < n; ++i) p[i] = p[i - 1];
}

// Writes pairs of bytes, so with an odd n the last byte stays as it was.
void fill_words(char* p, int n, char value) {
  for (int i = 0; i + 1 < n; i += 2) p[i] = p[i + 1] = value;
}

}  // namespace

// Tries the home terminal first and falls back to stderr when the open fails or the write does not
// end with PLAT_CCE, so the check's name is not lost before the abort.
void UT_DEBUG(const char* check_name) {
  std::string line = std::string("DEBUG: ") + check_name + "\n";
  int16_t f = -1;
  bool written = false;
  if (FILE_OPEN_(PLAT_HOMETERM_NAME(), static_cast<int16_t>(std::strlen(PLAT_HOMETERM_NAME())), &f) == 0) {
    written = WRITEX(f, line.data(), static_cast<int32_t>(line.size())) == PLAT_CCE;
    FILE_CLOSE_(f);
  }
  if (!written) std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
  std::abort();
}

// Each case fills the array with the opposite value first, then looks at both sides of the
// boundary: the last byte of the count must have changed and the next one must not.
void UT_TEST_UT_FILL() {
  char a[20];
  fill_words(a, 20, ' ');
  UT_FILL_BYTE(a, 10, 0);
  check(a[10] == ' ' && a[9] == 0, "UT_TEST_UT_FILL 1");
  fill_words(a, 20, 0);
  UT_FILL_BYTE(a, 10, ' ');
  check(a[10] == 0 && a[9] == ' ', "UT_TEST_UT_FILL 2");
  static char b[2000];
  fill(b, 2000, 0);
  UT_FILL_BYTE(b, 20, ' ');
  check(b[20] == 0 && b[19] == ' ', "UT_TEST_UT_FILL 3");
  fill(b, 2000, ' ');
  UT_FILL_BYTE(b, 20, 0);
  check(b[20] == ' ' && b[19] == 0, "UT_TEST_UT_FILL 4");
}

void UT_TEST_UT_FILTER_NULL() {
  static char a[1000];
  for (int i = 0; i < 1000; ++i) a[i] = static_cast<char>('A' + i % 26);
  // Zeros lie at both ends of the filtered range (1 and 998), in its middle, and just outside it
  // (0 and 999). The outer two must survive, which shows that the filter keeps to its 998 bytes.
  a[0] = a[1] = a[500] = a[998] = a[999] = 0;
  UT_FILTER_NULL(a + 1, 998);
  check(a[0] == 0 && a[999] == 0 && a[1] != 0 && a[500] != 0 && a[998] != 0, "UT_TEST_UT_FILTER_NULL");
}

// Writes each value into a blanked field and reads it back with the same width. Only the round
// trip is checked, not the stored form, so writer and reader must change together.
void UT_TEST_UT_NFD() {
  char f[20];
  auto c16 = [&](int16_t v, int16_t n) {
    std::memset(f, ' ', sizeof f);
    UT_NFD_16OUT(v, f, n);
    int16_t r = 0;
    UT_NFD_16IN(f, n, r);
    check(r == v, "UT_TEST_UT_NFD 16");
  };
  auto c32 = [&](int32_t v, int16_t n) {
    std::memset(f, ' ', sizeof f);
    UT_NFD_32OUT(v, f, n);
    int32_t r = 0;
    UT_NFD_32IN(f, n, r);
    check(r == v, "UT_TEST_UT_NFD 32");
  };
  auto c64 = [&](int64_t v, int16_t n) {
    std::memset(f, ' ', sizeof f);
    UT_NFD_64OUT(v, f, n);
    int64_t r = 0;
    UT_NFD_64IN(f, n, r);
    check(r == v, "UT_TEST_UT_NFD 64");
  };
  c16(-1, 4), c16(12, 4), c16(0, 4), c16(12, 3);
  c32(-1, 8), c32(12, 8), c32(0, 8), c32(12, 3);
  c64(4294967295LL, 16), c64(12, 16), c64(0, 16), c64(12, 3);
}

// The blank that ends each expected text is compared too, so a routine that writes past its width
// fails. When the width is too small the low digits remain: 12345 in 4 places gives 2345.
void UT_TEST_NUMOUT() {
  char a[100];
  auto expect = [&](const char* want, const char* name) {
    check(std::memcmp(a, want, std::strlen(want)) == 0, name);
  };
  auto blank = [&] { std::memset(a, ' ', sizeof a); };
  blank(), UT_H16OUT(a, 12345, 5), expect("12345 ", "UT_TEST_NUMOUT H16 5");
  blank(), UT_H16OUT(a, 12345, 4), expect("2345 ", "UT_TEST_NUMOUT H16 4");
  blank(), UT_H16OUT_LIMITED(a, 12345, 5), expect("12345 ", "UT_TEST_NUMOUT H16L 5");
  blank(), UT_H16OUT_LIMITED(a, 12345, 4), expect("2345 ", "UT_TEST_NUMOUT H16L 4");
  blank(), UT_H32OUT(a, 1234567890, 10), expect("1234567890 ", "UT_TEST_NUMOUT H32 10");
  // A negative int32_t is expected as its unsigned value, 3060399406.
  blank(), UT_H32OUT(a, static_cast<int32_t>(0xB669FD2Eu), 10), expect("3060399406 ", "UT_TEST_NUMOUT H32 U");
  blank(), UT_H32OUT(a, 1234567890, 9), expect("234567890 ", "UT_TEST_NUMOUT H32 9");
  blank(), UT_H64OUT(a, 1234567890123456789LL, 19), expect("1234567890123456789 ", "UT_TEST_NUMOUT H64 19");
  blank(), UT_H64OUT(a, 1234567890123456789LL, 18), expect("234567890123456789 ", "UT_TEST_NUMOUT H64 18");
  blank(), UT_FORMAT_OUTPUT_DECIMAL(123, a, 4, 0), expect("0123 ", "UT_TEST_NUMOUT DEC 0");
  // The decimal point takes one of the places: 123 in 4 places with 1 decimal is 12.3, while with
  // 0 decimals it is padded to 0123.
  blank(), UT_FORMAT_OUTPUT_DECIMAL(123, a, 4, 1), expect("12.3 ", "UT_TEST_NUMOUT DEC 1");
  blank(), UT_FORMAT_OUTPUT_DECIMAL(123, a, 4, 2), expect("1.23 ", "UT_TEST_NUMOUT DEC 2");
  blank(), UT_FORMAT_OUTPUT_DECIMAL(123456789012345LL, a, 16, 3), expect("123456789012.345 ", "UT_TEST_NUMOUT DEC 3");
}

void UT_TEST_MEMORY_ALLOC(int32_t largest) {
  for (int32_t n = 1; n <= largest; ++n) {
    void* f = LB_XMEM_GET_FIXED(n);
    // The low three bits of an address are zero exactly when it is a multiple of 8.
    check((reinterpret_cast<uintptr_t>(f) & 7) == 0, "UT_TEST_MEMORY_ALLOC fixed");
    void* t = LB_XMEM_GET_TRANSIENT(n);
    check((reinterpret_cast<uintptr_t>(t) & 7) == 0, "UT_TEST_MEMORY_ALLOC transient");
  }
}

void UT_TEST_SQL() {
  UT_SQL_ENTRY* head = nullptr;
  const char get[] = "get catalog of system";
  // The length leaves out the terminating zero of the array.
  check(sql_execute_select(get, sizeof get - 1, "", 0, &head) == 0, "UT_TEST_SQL execute");
  sql_execute_select_release(&head);
  check(head == nullptr, "UT_TEST_SQL release");
  // The second release gets the null head left by the first and must accept it.
  sql_execute_select_release(&head);
  check(head == nullptr, "UT_TEST_SQL release empty");
}

void UT_TEST_TYPE_2() { check(UT_TEST_TYPE_2_COMPRESS() == -1, "UT_TEST_TYPE_2_COMPRESS"); }

void UT_RUN_INTERNAL_TESTS() {
  UT_TEST_UT_FILL();
  UT_TEST_UT_FILTER_NULL();
  UT_TEST_UT_NFD();
  UT_TEST_TYPE_2();
  UT_TEST_SQL();
  UT_TEST_NUMOUT();
  // Runs last with the default size, so its memory is taken only after the other tests have
  // passed.
  UT_TEST_MEMORY_ALLOC();
}
