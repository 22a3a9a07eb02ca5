// The string routines: replace with fields and alignment, the mask
// placeholders, swap strings and find.
#include "runtime/lb_string.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Takes an explicit length because routines that are given a length need not leave a zero byte
// after the text.
std::string S(const char* p, int n) { return std::string(p, static_cast<size_t>(n)); }

TEST(ReplacexTest, FieldsAlignmentsAndCuts) {
  struct {
    const char* tmpl;
    const char* repl;
    // Limits how many characters of the replacement are used: 2 turns "ABC" into "AB", and the
    // rest of the field is filled.
    int16_t max;
    char align;
    // The number of fields to replace: -1 replaces every one, 0 leaves the text untouched.
    int16_t count;
    const char* expect;
    // Offset of the returned pointer from the start of the text, just behind the last field
    // replaced, or 0 when none was. For "Name: " and a field of six it is 6 + 6 = 12.
    int used;
  } cases[] = {
      {"Name: \\\\\\\\\\\\ end", "ABC", LB_OMIT, 'M', 1, "Name: ABC    end", 12},
      {"Name: \\\\\\\\\\\\ end", "ABC", LB_OMIT, 'R', 1, "Name:    ABC end", 12},
      {"Name: \\\\\\\\\\\\ end", "ABC", LB_OMIT, 'C', 1, "Name:  ABC   end", 12},
      {"Name: \\\\\\\\\\\\ end", "ABC", LB_OMIT, 'L', 1, "Name: ABC    end", 12},
      {"Name: \\\\\\\\\\\\ end", "ABC", 2, 'M', 1, "Name: AB     end", 12},
      {"[\\\\\\]", "ABCDEFG", LB_OMIT, 'M', 1, "[ABC]", 4},
      {"[\\\\\\]", "", LB_OMIT, 'M', 1, "[   ]", 4},
      {"[\\\\-\\\\]", "ABC", LB_OMIT, 'M', 1, "[AB-C ]", 6},  // a separator keeps its place
      {"[\\\\\\] [\\\\]", "XY", LB_OMIT, 'M', -1, "[XY ] [XY]", 9},
      {"[\\\\\\] [\\\\]", "XY", LB_OMIT, 'M', 0, "[\\\\\\] [\\\\]", 0},
      {"no field", "XY", LB_OMIT, 'M', 1, "no field", 0},
      {"\\\\\\\\\\", "A", LB_OMIT, 'C', 1, "  A  ", 5},
  };
  for (const auto& c : cases) {
    // The replacing is done in place, so each template is copied to a writable buffer first.
    char buf[64];
    std::strcpy(buf, c.tmpl);
    // When centring leaves an odd number of spare places, the extra one goes to the right: "ABC"
    // in six places gets one blank before it and two after.
    char* end = LB_REPLACEX(buf, c.repl, c.max, LB_OMIT, c.align, '\\', ' ', c.count);
    EXPECT_STREQ(buf, c.expect) << c.tmpl << " / " << c.align;
    EXPECT_EQ(end - buf, c.used) << c.tmpl;
  }
  char buf[] = "<##>";
  // With a null replacement text, the fourth argument, omitted in the table above, supplies the
  // one character to place.
  LB_REPLACE(buf, nullptr, LB_OMIT, '*', 'M', '#');
  EXPECT_STREQ(buf, "<* >");  // one character, then the fill
}

TEST(VmaskTest, PlaceholdersAndCapacity) {
  char buf[64] = "Err <?INT16> x";
  int16_t len = static_cast<int16_t>(std::strlen(buf));
  int16_t v = -5;
  LB_VMASK_OUT(buf, sizeof buf, &len, &v);
  EXPECT_EQ(S(buf, len), "Err -5 x");
  // The placeholder's 8 characters become the 2 of "-5", so the length drops by 6.
  EXPECT_EQ(len, 14 - 6);

  char u[32] = "user <?USERID>!";
  // Each byte is printed as an unsigned decimal number, with a point between the two.
  uint8_t uid[2] = {255, 3};
  LB_VMASK_OUT(u, sizeof u, nullptr, uid);  // the zero byte moves with the text
  EXPECT_STREQ(u, "user 255.3!");

  struct { const char* name; int32_t value; const char* expect; } nums[] = {
      {"<?INT8>", 200, "200"}, {"<?INT16U>", 65535, "65535"}, {"<?INT32>", -123456789, "-123456789"}};
  for (auto c : nums) {
    char t[32];
    std::strcpy(t, c.name);
    // The value is passed as raw bytes in the width the placeholder reads: one, two or four.
    // Copying through a variable of that width keeps the bytes right whatever the byte order of
    // the machine.
    uint8_t raw[4];
    if (std::strcmp(c.name, "<?INT8>") == 0) raw[0] = static_cast<uint8_t>(c.value);
    else if (std::strcmp(c.name, "<?INT16U>") == 0) { uint16_t x = static_cast<uint16_t>(c.value); std::memcpy(raw, &x, 2); }
    else std::memcpy(raw, &c.value, 4);
    LB_VMASK_OUT(t, sizeof t, nullptr, raw);
    EXPECT_STREQ(t, c.expect) << c.name;
  }

  // Only the first placeholder; an unknown one is passed over.
  char two[64] = "<?NOPE> <?VDATA> and <?VDATA>";
  LB_VMASK_OUT(two, sizeof two, nullptr, "first");
  // The first call used up the first known placeholder, so this one reaches the next. The last
  // argument limits the value to 3 characters, "sec".
  LB_VMASK_OUT(two, sizeof two, nullptr, "second", 3);
  EXPECT_STREQ(two, "<?NOPE> first and sec");

  char fname[40] = "file <?FNAME>.";
  // The name comes as three parts of 8 characters, blank-padded; the blanks are dropped and the
  // parts joined with points.
  LB_VMASK_OUT(fname, sizeof fname, nullptr, "$DATA   SUBVOL  MYFILE  ");
  EXPECT_STREQ(fname, "file $DATA.SUBVOL.MYFILE.");
  char pname[40] = "proc <?PNAME3>";
  LB_VMASK_OUT(pname, sizeof pname, nullptr, "$KAVO                   ");
  EXPECT_STREQ(pname, "proc $KAVO");

  // A long value never runs past the area: its text is cut to what fits and
  // the rest of the text stays, zero byte included.
  char small[20];
  std::memset(small, '#', sizeof small);
  std::strcpy(small, "name <?VDATA> end");  // 18 bytes with the zero byte
  const char* longname = "A-VERY-LONG-NAME-FROM-A-CLIENT-0123456789";
  // Of the 20 bytes, "name " takes 5, " end" takes 4 and the zero byte 1, which leaves 10 for the
  // value: "A-VERY-LON".
  LB_VMASK_OUT(small, 20, nullptr, longname);
  EXPECT_STREQ(small, "name A-VERY-LON end");
  int16_t l2 = 17;
  char exact[17];
  std::memcpy(exact, "name <?VDATA> end", 17);
  // With a length given no zero byte is kept, so 17 - 5 - 4 leaves 8 characters for the value, and
  // the result fills the array exactly.
  LB_VMASK_OUT(exact, 17, &l2, longname);
  EXPECT_EQ(S(exact, l2), "name A-VERY-L end");
}

TEST(SwapStringTest, ReplaceDeleteFixedAndCapacity) {
  char t[32] = "aXa";
  int16_t len = 3;
  // Two replacements add one character each, so the length grows from 3 to 5 and is written back.
  LB_SWAP_STRING(t, sizeof t, &len, "a", LB_OMIT, "bb");
  EXPECT_EQ(S(t, len), "bbXbb");
  EXPECT_EQ(len, 5);

  char z[32] = "aXa";
  LB_SWAP_STRING(z, sizeof z, nullptr, "a", LB_OMIT, "bb");
  EXPECT_STREQ(z, "bbXbb");

  char f[8] = "aXa";
  int16_t fl = 3;
  // The final 2 keeps the length fixed: "bbXbb" is cut back to the 3 characters the text had.
  LB_SWAP_STRING(f, sizeof f, &fl, "a", LB_OMIT, "bb", LB_OMIT, LB_OMIT, 2);
  EXPECT_EQ(S(f, fl), "bbX");

  char d[32] = "one, two, three";
  int16_t dl = static_cast<int16_t>(std::strlen(d));
  // Without a replacement each match is deleted.
  LB_SWAP_STRING(d, sizeof d, &dl, ", ");
  EXPECT_EQ(S(d, dl), "onetwothree");

  char c[32] = "Hello hello HELLO";
  int16_t cl = 17;
  // At most 2 replacements are made and case is ignored, so "Hello" and "hello" change while
  // "HELLO", which would match too, stays.
  LB_SWAP_STRING(c, sizeof c, &cl, "hello", LB_OMIT, "bye", LB_OMIT, 2, 1);
  EXPECT_EQ(S(c, cl), "bye bye HELLO");

  // Fixed length, shrinking: the freed end gets the fill.
  char s[16] = "abcabc";
  int16_t sl = 6;
  // Two matches shrink by one character each, so the text is 4 long and the last 2 of its 6 places
  // become points.
  LB_SWAP_STRING(s, sizeof s, &sl, "bc", LB_OMIT, "Z", LB_OMIT, LB_OMIT, 2, '.');
  EXPECT_EQ(S(s, sl), "aZaZ..");

  // A replacement that does not fit cuts the text at the end of the area,
  // never past it, and ends the replacing.
  char area[24];
  std::memset(area, '#', sizeof area);
  std::strcpy(area, "x=<N>;y=<N>");
  // The capacity given is 16 of the 24 bytes, so the '#' behind it shows any write too far. After
  // the first replacement the text would be 17 characters; it is cut to 15 and the zero byte,
  // which leaves only "<" of the second "<N>".
  LB_SWAP_STRING(area, 16, nullptr, "<N>", LB_OMIT, "$LONGNAME");
  EXPECT_EQ(area[15], 0);
  EXPECT_STREQ(area, "x=$LONGNAME;y=<");
  EXPECT_EQ(area[16], '#');
  std::memset(area, '#', sizeof area);
  int16_t al = 11;
  std::memcpy(area, "x=<N>;y=<N>", 11);
  // With a length no zero byte is needed, so all 14 places hold text and al becomes 14.
  LB_SWAP_STRING(area, 14, &al, "<N>", LB_OMIT, "$LONGNAME");
  EXPECT_EQ(S(area, al), "x=$LONGNAME;y=");
  EXPECT_EQ(area[14], '#');
}

TEST(FindTest, LengthsSearchesAndExtract) {
  EXPECT_EQ(LB_FIND_LENGTH("AB  ", 4), 2);
  EXPECT_EQ(LB_FIND_LENGTH("    ", 4), 0);
  EXPECT_EQ(LB_FIND_LENGTH("AB  ", 0), 0);
  EXPECT_EQ(LB_FIND_LENGTH("AB  "), 2);
  // A negative length names a stop character: the text ends before the ';' and its trailing blanks
  // are then left out.
  EXPECT_EQ(LB_FIND_LENGTH("AB  ;rest", -';'), 2);
  EXPECT_EQ(LB_FIND_LENGTH("AB00", 4, '0'), 2);

  char x[] = "xAAB";
  EXPECT_EQ(LB_FIND_STRING(x, LB_OMIT, "aab", LB_OMIT, 1), 1);
  char y[] = "aaab";
  // The match begins inside a partial one: "aa" at 0 fails on the third character, and the search
  // must go on at 1, not behind what it had compared.
  EXPECT_EQ(LB_FIND_STRING(y, LB_OMIT, "aab"), 1);
  char z[] = "AAAB";
  EXPECT_EQ(LB_FIND_STRING(z, LB_OMIT, "aab", LB_OMIT, 1), 1);
  EXPECT_EQ(LB_FIND_STRING(z, LB_OMIT, "aab"), -1);
  // A length of 0 means an empty text, unlike LB_OMIT, which takes the text up to its zero byte.
  EXPECT_EQ(LB_FIND_STRING(z, 0, "A"), -1);
  // "A" does occur in the text, so the -1 here and in the next call comes from the option value 2,
  // which is not accepted.
  EXPECT_EQ(LB_FIND_STRING(z, LB_OMIT, "A", LB_OMIT, 2), -1);
  EXPECT_EQ(LB_FIND_STRING(z, LB_OMIT, "A", LB_OMIT, 0, 2), -1);
  char e[] = "key=value;";
  // The last argument 1 takes the match out of the text and closes the gap; the result is still
  // the place where it stood.
  EXPECT_EQ(LB_FIND_STRING(e, LB_OMIT, "=val", LB_OMIT, 0, 1), 3);
  EXPECT_STREQ(e, "keyue;");
  char o[] = "pass=secret";
  // A negative character as the last argument overwrites the match in place, so the text keeps its
  // length.
  EXPECT_EQ(LB_FIND_STRING(o, LB_OMIT, "secret", LB_OMIT, 0, -'*'), 5);
  EXPECT_STREQ(o, "pass=******");

  // Starts at a value that neither outcome gives, so the first check proves that the call wrote
  // it.
  int16_t st = 9;
  const char* t = "abc,def";
  EXPECT_EQ(LB_SCAN_UNTILX(&st, t, ','), t + 3);
  EXPECT_EQ(st, 0);
  // Status 1 says that the scan ran into the zero byte without finding the character. Searching
  // for the zero byte itself, as below, counts as found and gives 0.
  EXPECT_EQ(LB_SCAN_UNTILX(&st, t, ';'), t + 7);
  EXPECT_EQ(st, 1);
  EXPECT_EQ(LB_SCAN_UNTILX(&st, t, '\0'), t + 7);
  EXPECT_EQ(st, 0);
  const char* b = "   x";
  EXPECT_EQ(LB_SCAN_WHILEX(&st, b, ' '), b + 3);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(LB_SCAN_WHILEX(&st, "   ", ' ') - 0, LB_SCAN_WHILEX(nullptr, "   ", ' '));
  LB_SCAN_WHILEX(&st, "   ", ' ');
  EXPECT_EQ(st, 1);
}

TEST(TrimTest, RemoveLeadingAndStrip) {
  // Mode 0 removes the leading blanks, 1 those behind the first other character, 2 both, and 3
  // leaves this text unchanged. The freed places at the end are filled, so the length stays 5.
  struct { int16_t mode; const char* expect; } cases[] = {{0, "A B  "}, {1, "  AB "}, {2, "AB   "}, {3, "  A B"}};
  for (auto c : cases) {
    char t[] = "  A B";
    LB_REMOVE_LEADING(t, 5, c.mode);
    EXPECT_STREQ(t, c.expect) << c.mode;
  }
  char only[] = "    ";
  // A text made up wholly of the character to remove is left as it is; otherwise the fill would
  // show as "****".
  LB_REMOVE_LEADING(only, 4, 2, ' ', '*');
  EXPECT_STREQ(only, "    ");
  char z[] = "0012";
  LB_REMOVE_LEADING(z, LB_OMIT, 0, '0', ' ');
  EXPECT_STREQ(z, "12  ");

  char s[] = "a-b_c-d";
  int16_t len = 7;
  // Three of the seven characters are removed; the length becomes 4 and the three freed places get
  // the point.
  LB_STRIP(s, &len, "-_", 2, '.');
  EXPECT_EQ(len, 4);
  EXPECT_STREQ(s, "abcd...");
  char s2[] = "a b c";
  // With no length the text simply becomes shorter: the zero byte moves up and nothing is filled.
  LB_STRIP(s2, nullptr, " ", 1);
  EXPECT_STREQ(s2, "abc");
  char s3[] = "abc";
  // A length of zero leaves nothing to work on, so the "a" stays although it is in the list.
  int16_t l3 = 0;
  LB_STRIP(s3, &l3, "a", 1);
  EXPECT_STREQ(s3, "abc");
}

TEST(WildcardTest, MatchesAsTheRulesSay) {
  // The result is -1 for a match and 0 for none; flag -1 ignores case. "BAA" does not match "*A":
  // the star is expected to settle on the first A, which leaves the last one over.
  struct { const char* name; const char* pat; int16_t flag; int16_t expect; } cases[] = {
      {"ABC", "A*", 0, -1},   {"ABC", "*C", 0, -1},   {"ABC", "A?C", 0, -1}, {"ABC", "*", 0, -1},
      {"ABC", "ABC", 0, -1},  {"ABC", "AB", 0, 0},    {"ABC", "*X", 0, 0},   {"BAA", "*A", 0, 0},
      {"abc", "A*", 0, 0},    {"abc", "A*", -1, -1},  {"ABC", "?", 0, 0},    {"ABC", "*C?", 0, 0},
      {"$DATA1", "$DATA*", 0, -1}, {"ZZCOL12", "ZZ*1?", 0, -1}, {"ABCD", "A*C*", 0, -1},
  };
  for (auto c : cases)
    EXPECT_EQ(LB_WILDCARD(c.name, static_cast<int16_t>(std::strlen(c.name)), c.pat,
                          static_cast<int16_t>(std::strlen(c.pat)), c.flag),
              c.expect)
        << c.name << " ~ " << c.pat;
  std::string big(201, 'A');
  // "*" matches other names, so the 0 comes from the name's length of 201 alone.
  EXPECT_EQ(LB_WILDCARD(big.data(), 201, "*", 1), 0);
}

TEST(CharTest, BitsTranslationsCaseAndFilters) {
  uint8_t b[2] = {0x00, 0x40};
  // Bits count from the high end of the first byte: bit 9 is the second highest of byte 1, which
  // is 0x40.
  EXPECT_EQ(LB_BIT(b, 9), 1);
  EXPECT_EQ(LB_BIT(b, 8), 0);
  // A third argument writes the bit: anything but 0 sets it, 0 clears it, and the new value is
  // returned.
  EXPECT_EQ(LB_BIT(b, 0, 5), 1);
  EXPECT_EQ(b[0], 0x80);
  EXPECT_EQ(LB_BIT(b, 9, 0), 0);
  EXPECT_EQ(b[1], 0);

  // The literal is split because a hex escape would otherwise take the "c" as another digit.
  char t[] = "ab\xff" "c";
  LB_TRANSLATE_STRING(t, 4, "aa", "xy", 2);
  EXPECT_STREQ(t, "yb\xff" "c");  // a later pair wins; 255 is untouched

  char s[] = "Mixed Case 1";
  LB_SHIFTSTRING(s);
  EXPECT_STREQ(s, "MIXED CASE 1");
  LB_SHIFTSTRING(s, 5, 1);
  EXPECT_STREQ(s, "mixed CASE 1");

  char f[] = "a\tb\x01\x7f";
  LB_FILTER_NON_ASCII(f, 5);
  EXPECT_STREQ(f, "a b  ");
  char g[] = "a\tb\x01";
  // The tab is in the list of characters to keep, so only 0x01 is replaced, here by the point.
  LB_FILTER_NON_ASCII(g, 4, '.', "\t", 1);
  EXPECT_STREQ(g, "a\tb.");

  char e[256];
  // Each byte starts out equal to its index, so after the translation e[c] is the code for c. The
  // way back must restore all 256, which holds only if the two tables are inverses.
  for (int i = 0; i < 256; ++i) e[i] = static_cast<char>(i);
  LB_ASCII_EBCDIC(e, 256);
  EXPECT_EQ(static_cast<uint8_t>(e['A']), 0xC1);
  EXPECT_EQ(static_cast<uint8_t>(e['0']), 0xF0);
  EXPECT_EQ(static_cast<uint8_t>(e[' ']), 0x40);
  LB_EBCDIC_ASCII(e, 256);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(static_cast<uint8_t>(e[i]), i);
  char h[] = "\xc1\xe2";
  // Clears the top bit of each byte: 0xC1 becomes 0x41, 'A', and 0xE2 becomes 0x62, 'b'.
  LB_7_BIT(h, 2);
  EXPECT_STREQ(h, "Ab");
}

TEST(MemoryTest, MovesFillsAndSort) {
  char m[] = "abcdef";
  // The areas overlap with the target higher up. A plain forward copy would read bytes it had
  // already written and give "ababab".
  LB_MOVEMEM(m, m + 2, 4);
  EXPECT_STREQ(m, "ababcd");
  int16_t w[5] = {1, 2, 3, 4, 5};
  LB_MOVE_MEMORY_LARGE_16(w, w + 1, 4);  // forwards: the first element spreads
  EXPECT_EQ(w[4], 1);
  int32_t d[4] = {};
  // The count is in elements, not bytes; the element behind the last one filled must stay 0.
  LB_FILL_LARGE_32(d, 3, 7);
  EXPECT_EQ(d[2], 7);
  EXPECT_EQ(d[3], 0);
  int16_t h[3] = {};
  LB_FILL_LARGE_16(h, 2, -1);
  EXPECT_EQ(h[1], -1);
  EXPECT_EQ(h[2], 0);
  int32_t src[3] = {4, 5, 6}, dst[3] = {};
  LB_MOVE_MEMORY_LARGE_32(src, dst, 3);
  EXPECT_EQ(dst[2], 6);
  char fb[4] = "xyz";
  LB_FILL_BYTE(fb, 2, '-');
  EXPECT_STREQ(fb, "--z");
  LB_FILL_BYTE(fb, 0, '*');
  EXPECT_STREQ(fb, "--z");

  char f8[7] = "______";
  // The second and third arguments multiply: 2 times 2 gives 4 places, blank by default.
  LB_FILL(f8, 2, 2);
  EXPECT_STREQ(f8, "    __");
  int16_t f2[3] = {9, 9, 9};
  // Kind 2 fills 16-bit elements with zero; kind 1 below fills bytes with the character given, and
  // the unknown kind 5 changes nothing.
  LB_FILL(f2, 1, 2, 2);
  EXPECT_EQ(f2[1], 0);
  EXPECT_EQ(f2[2], 9);
  char f1[4] = "abc";
  LB_FILL(f1, 1, 2, 1, 'Q');
  EXPECT_STREQ(f1, "QQc");
  LB_FILL(f1, 1, 2, 5, 'Z');
  EXPECT_STREQ(f1, "QQc");

  char recs[] = "d4c3a1b2a0";
  EXPECT_EQ(LB_MEMSORT1(recs, 2, 5, 0, 1), 0);
  // Two records share the key 'a' and may come out in either order, so the comparison starts
  // behind them, at offset 4.
  EXPECT_EQ(std::string(recs).substr(4), "b2c3d4");
  EXPECT_EQ(recs[0], 'a');
  EXPECT_EQ(recs[2], 'a');
  char keys[] = "x3y1z2";
  // The key is the second byte of each record, so the digits decide the order and the letters move
  // along with them.
  LB_MEMSORT1(keys, 2, 3, 1, 1);
  EXPECT_STREQ(keys, "y1z2x3");
  std::string big(4097 * 2, 'z');
  std::string before = big;
  // A record length of 4097 is refused with -1, and the records stay as they were.
  EXPECT_EQ(LB_MEMSORT1(big.data(), 4097, 2, 0, 1), -1);
  EXPECT_EQ(big, before);
  char two[] = "b2a1";
  EXPECT_EQ(LB_MEMSORT1(two, 2, 2, 1, 2), -1);  // the key would run out of the record
  EXPECT_STREQ(two, "b2a1");
}

}  // namespace
