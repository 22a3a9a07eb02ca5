// The status page service: dispatch, navigation, the library's pages.
#include "runtime/lb_vadaru.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/base/bigendian.h"
#include "platform/base/errors.h"
#include "platform/io/fileio.h"
#include "platform/time/time.h"
#include "runtime/lb_otable.h"
#include "runtime/lb_xmem.h"
#include "runtime/tds_pages.h"

// Builds a fixed 1504-byte status page in the caller's reply buffer from a short request. The
// build step blanks the page, copies the request to its front and picks a screen by page number;
// the screen then moves the position held in that request, lays down template lines and fills
// their masks. The reply is the only state passed along, so the navigation step must run before a
// screen uses its range, and a template must be in place before its fills. Fills on one line share
// a cursor and must run from left to right.
char* VADARU_LINE(char* reply, int k) { return reply + 134 + VADARU_LINE_LEN * (k - 1); }

// The 30 title bytes are blanked first so that a shorter title leaves nothing of an earlier one.
// The cut at 30 keeps a long title out of the line attributes, which start at byte 98.
void VADARU_TITLE(char* reply, const char* title) {
  std::memset(reply + 68, ' ', 30);
  std::memcpy(reply + 68, title, std::min<size_t>(std::strlen(title), 30));
}

// A line or column outside the page is ignored. Text is cut at the end of its line, so column 30
// takes at most 47 characters, and the rest of the line is not blanked.
void VADARU_PUT(char* reply, int k, int column, const char* text) {
  if (k < 1 || k > VADARU_LINES || column < 1 || column > VADARU_LINE_LEN) return;
  size_t n = std::min<size_t>(std::strlen(text), static_cast<size_t>(VADARU_LINE_LEN - column + 1));
  std::memcpy(VADARU_LINE(reply, k) + column - 1, text, n);
}

// Bytes 10 to 16 are words 5 to 8 of the request area, in the order of navigation keys 2 to 5. A
// false flag writes nothing, so that word keeps what the request brought.
void VADARU_OFFER_KEYS(char* reply, bool lf, bool pf, bool lb, bool pb) {
  if (lf) be_put_i16(reply, 10, -1);
  if (pf) be_put_i16(reply, 12, -1);
  if (lb) be_put_i16(reply, 14, -1);
  if (pb) be_put_i16(reply, 16, -1);
}

// Works in two passes: the first finds the run and counts its digit slots, the second writes
// digits from the right. With no run left from the cursor on, both the area and the cursor stay as
// they are.
void VADARU_FILL_NUM(char* a, int len, int* pos, int64_t value, char mask, bool blank_fill) {
  int s = *pos;
  while (s < len && a[s] != mask) ++s;
  if (s >= len) return;
  int e = s;
  bool comma = false, point = false;
  int after_point = 0;
  // A comma or point belongs to the run only when a mask character follows it, so punctuation
  // after a field ends the run and is kept.
  while (e < len && (a[e] == mask || ((a[e] == ',' || a[e] == '.') && e + 1 < len && a[e + 1] == mask))) {
    if (a[e] == ',') comma = true;
    if (a[e] == '.') point = true;
    else if (point && a[e] == mask) ++after_point;
    ++e;
  }
  *pos = e;
  bool neg = value < 0;
  // Adding 1 before negating keeps the lowest int64 value from overflowing; the last 1 is added
  // back as unsigned.
  uint64_t v = neg ? static_cast<uint64_t>(-(value + 1)) + 1 : static_cast<uint64_t>(value);
  std::string digits = std::to_string(v);
  // With a point in the mask, the value counts units of the last decimal place and is zero-padded
  // to show at least one digit before the point. In "###.##", 1234 gives " 12.34", and 5 becomes
  // "005" and, with blank fill, "  0.05".
  size_t need = static_cast<size_t>(point ? after_point + 1 : 1);
  if (digits.size() < need) digits.insert(0, need - digits.size(), '0');
  int slots = 0;
  for (int i = s; i < e; ++i) slots += a[i] == mask;
  // A number with more digits than slots is starred rather than cut, so a wrong value is never
  // shown: 1000000 in "###,###" gives "***,***". The cursor has already moved on, so later fills
  // of the line still hit their own fields.
  if (static_cast<int>(digits.size()) > slots) {
    for (int i = s; i < e; ++i)
      if (a[i] == mask) a[i] = '*';
    return;
  }
  bool blank = comma || blank_fill;
  int d = static_cast<int>(digits.size()) - 1;
  // Going right to left, a comma is blanked once the digits have run out: 12 in "###,###" gives
  // five blanks and "12", while 1234 gives "  1,234".
  for (int i = e - 1; i >= s; --i) {
    if (a[i] == mask) a[i] = d >= 0 ? digits[static_cast<size_t>(d--)] : (blank ? ' ' : '0');
    else if (a[i] == ',' && d < 0 && blank) a[i] = ' ';
  }
  if (s > 0 && a[s - 1] == '-') {
    a[s - 1] = ' ';
    if (neg) {  // the sign goes just before the highest digit
      // There is always at least one digit, so the search stops inside the run, and h - 1 is at
      // worst the place of the mask's own sign. For -12, "-###,###" becomes "     -12".
      int h = s;
      while (h < e && a[h] == ' ') ++h;
      a[h - 1] = '-';
    }
  }
}

// The cursor ends after the whole run even when the text is shorter, so text that itself holds
// mask characters is not taken for a field by the next fill. A length of 0 blanks the run without
// reading the text.
void VADARU_FILL_TEXT(char* a, int len, int* pos, const char* text, int n, char mask) {
  int s = *pos;
  while (s < len && a[s] != mask) ++s;
  if (s >= len) return;
  int e = s;
  while (e < len && a[e] == mask) ++e;
  *pos = e;
  for (int i = s; i < e; ++i) a[i] = i - s < n ? text[i - s] : ' ';
}

void VADARU_FILL_CSTR(char* a, int len, int* pos, const char* text, char mask) {
  VADARU_FILL_TEXT(a, len, pos, text, static_cast<int>(std::strlen(text)), mask);
}

namespace {

// The request's position word is moved by the key in word 3, held within mn and mx, and written
// back to the reply, so the requester can send it again with its next key. A key that is switched
// off or unknown leaves the position, but the limits still apply.
void adjust(int16_t* first, int16_t* last, char* reply, int16_t per, int16_t mn, int16_t mx, int word, bool lines,
            bool pages) {
  // The sum is kept in 32 bits so that adding or subtracting a page near the int16 limits cannot
  // wrap before the clamp.
  int32_t f = be_get_i16(reply, static_cast<size_t>(2 * word));
  switch (be_get_i16(reply, 6)) {
    case 2: if (lines) f += 1; break;
    case 3: if (pages) f += per; break;
    case 4: if (lines) f -= 1; break;
    case 5: if (pages) f -= per; break;
    default: break;
  }
  if (f < mn) f = mn;
  if (f > mx) f = mx;
  // The last index is inclusive, so a range spans per + 1 items. With per 15 and first 0 it is 0
  // to 15; page forward then starts at 15, so one row is carried over to the next page.
  int32_t l = std::min<int32_t>(f + per, mx);
  be_put_i16(reply, static_cast<size_t>(2 * word), static_cast<int16_t>(f));
  if (first) *first = static_cast<int16_t>(f);
  if (last) *last = static_cast<int16_t>(l);
}

// Fills a template of lines 1..n into the page lines from line `from`.
void put_template(char* reply, int from, const char* const* t, int n) {
  for (int i = 0; i < n; ++i) VADARU_PUT(reply, from + i, 1, t[i]);
}

}  // namespace

void LB_VADARU_INDEX_ADJUST(int16_t* first, int16_t* last, char* reply, int16_t per, int16_t mn, int16_t mx) {
  adjust(first, last, reply, per, mn, mx, 2, true, true);
}
void LB_VADARU_INDEX_ADJUST_LINE(int16_t* first, int16_t* last, char* reply, int16_t per, int16_t mn, int16_t mx) {
  adjust(first, last, reply, per, mn, mx, 2, true, false);
}
// Uses word 14 in place of word 2, so a screen can keep a page position apart from its line
// position.
void LB_VADARU_INDEX_ADJUST_PAGE(int16_t* first, int16_t* last, char* reply, int16_t per, int16_t mn, int16_t mx) {
  adjust(first, last, reply, per, mn, mx, 14, false, true);
}

void LB_VADARU_UNDEFINED_PAGE(char* reply, const char* title) {
  VADARU_TITLE(reply, title);
  VADARU_PUT(reply, 10, 30, "UNDEFINED PAGE");
  VADARU_PUT(reply, 11, 30, "--------------");
}

// The weak symbol lets a program's own definition replace this one at link time.
__attribute__((weak)) void LB_VADARU_USER_PAGE(int16_t n, char* reply) {
  char t[32];
  std::snprintf(t, sizeof t, "SF%d-UNDEFINED", n);
  LB_VADARU_UNDEFINED_PAGE(reply, t);
}

// The request must not lie in the reply buffer, because the reply is blanked before the request is
// copied. Everything a screen does not write stays blank.
void LB_VADARU_BUILD(const char* request, int16_t count, char* reply) {
  std::memset(reply, ' ', VADARU_REPLY_LEN);
  for (int i = 0; i < VADARU_LINES; ++i) be_put_i16(reply, static_cast<size_t>(98 + 2 * i), 1);
  // The request area is zeroed after the blanks, so a short request reads as zeros: one that ends
  // before word 1 gives page 0, the undefined page. The count is clamped, so a negative one copies
  // nothing and a long one stops at 68 bytes.
  std::memset(reply, 0, VADARU_REQUEST_LEN);
  std::memcpy(reply, request, static_cast<size_t>(std::clamp<int>(count, 0, VADARU_REQUEST_LEN)));
  be_put_i16(reply, 1502, 0);
  int16_t page = be_get_i16(reply, 2);
  // Pages 6 to 19 map to user pages 1 to 14. Pages 44 to 47 are titled F9 to F12, as 44 - 35 is 9.
  if (page == 1) LB_VADARU_SCREEN_MENU(reply);
  else if (page == 2) LB_VADARU_SCREEN_GENERAL_INFO1(reply);
  else if (page == 3) LB_VADARU_SCREEN_FILES(reply);
  else if (page == 4) LB_VADARU_SCREEN_OPENERS(reply);
  else if (page >= 6 && page <= 19) LB_VADARU_USER_PAGE(static_cast<int16_t>(page - 5), reply);
  else if (page == 40) LB_VADARU_SCREEN_DOPENER(reply);
  else if (page == 41) LB_VADARU_TDS_USER_PAGE_1(reply);
  else if (page == 42) LB_VADARU_TDS_USER_PAGE_2(reply);
  else if (page == 43) LB_VADARU_TDS_USER_PAGE_3(reply);
  else if (page >= 44 && page <= 47) {
    char t[32];
    std::snprintf(t, sizeof t, "F%d-UNDEFINED", page - 35);
    LB_VADARU_UNDEFINED_PAGE(reply, t);
  } else {
    LB_VADARU_UNDEFINED_PAGE(reply, "UNDEFINED");
  }
}

void LB_VADARU_BRANCH(const char* request, int16_t count, int16_t* tag) {
  // One static buffer serves all calls, so a second page must not be built before the reply call
  // has returned.
  static char work[3008];
  LB_VADARU_BUILD(request, count, work);
  LB_OTABLE_REPLY(work, VADARU_REPLY_LEN, nullptr, tag, 0);
}

void LB_VADARU_SCREEN_GENERAL_INFO1(char* reply) {
  static const char* const t[] = {
      "XMEMORY STATUS                        OPENER STATUS        INUSE  HIGH WATER",
      "=========================             =============        -----  ----------",
      "Byte size     ###,###,###             Openers           -###,###    -###,###",
      "Bytes inuse   ###,###,###             Openers actual    -###,###    -###,###",
      "Blocks inuse  ###,###,###             Openers qualified -###,###    -###,###",
      "Additions     ###,###,###             Openers COMMAND   -###,###    -###,###",
      "Fragments     ###,###,###             Openers VADARU    -###,###    -###,###",
      "       Transient    Fixed             Reply tags        -###,###    -###,###",
      "Scans     ###.##   ###.##             Opener systems    -###,###    -###,###",
      "Calls mod ######   ######             BAD REPLY TAGS    -###,###",
      "Failures      ###,###,###             SYS MSGS (-13)    -###,###",
      "",
      "$RECEIVE REPLY DEPTH                  CPU LIMIT",
      "=========================             ==============",
      "Available         ###,###             Limit    \\\\\\\\\\      Nonstop  : \\\\\\\\\\\\",
      "High water        ###,###             Wants     ###%      Autostop : \\\\\\",
      "Inuse             ###,###             Throttle  ###%",
  };
  VADARU_TITLE(reply, "F2-General info 1");
  put_template(reply, 1, t, 17);
  int32_t size = 0, inuse = 0, blocks = 0, failed = 0, frags = 0, added = 0;
  int16_t fixed_steps = 0, trans_steps = 0;
  int64_t fixed_calls = 0, trans_calls = 0;
  LB_XMEM_INFO(&size, &inuse, &blocks, &failed, &frags, &fixed_steps, &trans_steps, &fixed_calls, &trans_calls, &added);
  const OT_COUNTERS* c = LB_OTABLE_COUNTERS();
  const OT_PAIR* p = LB_OTABLE_PAIR();
  auto L = [&](int k) { return VADARU_LINE(reply, k); };
  int pos = 0;
  // Restarts the cursor and fills the left, in-use and high-water fields in that order. The flag
  // leaves out the third for a line that has no such field.
  auto row = [&](int k, int64_t left, int64_t a, int64_t b, bool two) {
    pos = 0;
    VADARU_FILL_NUM(L(k), VADARU_LINE_LEN, &pos, left);
    VADARU_FILL_NUM(L(k), VADARU_LINE_LEN, &pos, a, '#', true);
    if (two) VADARU_FILL_NUM(L(k), VADARU_LINE_LEN, &pos, b, '#', true);
  };
  row(3, size, LB_OTABLE_ENTRIES_ALLOCATED(), c->entries_high, true);
  row(4, inuse, c->in_use, c->in_use_high, true);
  row(5, blocks, LB_OTABLE_DATA_OPENERS_ALLOCATED(), c->data_openers_high, true);
  row(6, added, c->command, c->command_high, true);
  row(7, frags, c->vadaru, c->vadaru_high, true);
  pos = 0;
  VADARU_FILL_NUM(L(8), VADARU_LINE_LEN, &pos, LB_OTABLE_REQUESTS_ALLOCATED(), '#', true);
  VADARU_FILL_NUM(L(8), VADARU_LINE_LEN, &pos, c->requests_high, '#', true);
  pos = 0;
  VADARU_FILL_NUM(L(9), VADARU_LINE_LEN, &pos, trans_steps, '#', true);
  VADARU_FILL_NUM(L(9), VADARU_LINE_LEN, &pos, fixed_steps, '#', true);
  int32_t nodes = LB_OTABLE_INDEX_NODES();
  VADARU_FILL_NUM(L(9), VADARU_LINE_LEN, &pos, nodes, '#', true);
  VADARU_FILL_NUM(L(9), VADARU_LINE_LEN, &pos, nodes, '#', true);
  pos = 0;
  // The masks have six digits, so the low 32 bits of each count are reduced modulo 1000000:
  // 12345678 shows as 345678. The unsigned cast keeps the result from being negative.
  VADARU_FILL_NUM(L(10), VADARU_LINE_LEN, &pos, static_cast<uint32_t>(trans_calls) % 1000000, '#', true);
  VADARU_FILL_NUM(L(10), VADARU_LINE_LEN, &pos, static_cast<uint32_t>(fixed_calls) % 1000000, '#', true);
  VADARU_FILL_NUM(L(10), VADARU_LINE_LEN, &pos, static_cast<int32_t>(c->bad_reply_tags), '#', true);
  pos = 0;
  VADARU_FILL_NUM(L(11), VADARU_LINE_LEN, &pos, failed);
  VADARU_FILL_NUM(L(11), VADARU_LINE_LEN, &pos, c->sysmsg13, '#', true);
  pos = 0;
  VADARU_FILL_NUM(L(15), VADARU_LINE_LEN, &pos, c->nowait_limit);
  // The CPU limit: the percentage, what the process would use since the
  // limit was set, and how much of that time it was held back.
  int16_t limit = LB_OTABLE_CPU_LIMIT();
  int64_t wants = 0, throttle = 0;
  char limit_text[16] = "NONE ";
  if (limit > 0) {
    std::snprintf(limit_text, sizeof limit_text, "%4d%%", limit);
    int64_t set_elapsed = 0, set_cpu = 0, delay = 0;
    LB_OTABLE_CPU_LIMIT_INFO(&set_elapsed, &set_cpu, &delay);
    int64_t elapsed = JULIANTIMESTAMP(JT_PROCESSOR) - set_elapsed;
    int64_t cpu = MYPROCESSTIME() - set_cpu;
    // The time held back is taken out of the elapsed time to get the unthrottled use: 30 s of CPU
    // in 120 s with 20 s of delay gives 30 percent wanted and 16 percent throttled. Both divisors
    // are checked because the limit may have been set just now.
    if (elapsed - delay != 0) wants = cpu * 100 / (elapsed - delay);
    if (elapsed != 0) throttle = delay * 100 / elapsed;
  }
  VADARU_FILL_CSTR(L(15), VADARU_LINE_LEN, &pos, limit_text);
  char nonstop[16];
  if (p->backup_wanted) std::snprintf(nonstop, sizeof nonstop, "YES %2d", p->backup_cpu);
  else std::snprintf(nonstop, sizeof nonstop, "NO");
  VADARU_FILL_CSTR(L(15), VADARU_LINE_LEN, &pos, nonstop);
  pos = 0;
  VADARU_FILL_NUM(L(16), VADARU_LINE_LEN, &pos, c->total_depth_high);
  VADARU_FILL_NUM(L(16), VADARU_LINE_LEN, &pos, wants, '#', true);
  VADARU_FILL_CSTR(L(16), VADARU_LINE_LEN, &pos, p->autostop ? "YES" : "NO ");
  pos = 0;
  VADARU_FILL_NUM(L(17), VADARU_LINE_LEN, &pos, c->total_depth);
  VADARU_FILL_NUM(L(17), VADARU_LINE_LEN, &pos, throttle, '#', true);
}

void LB_VADARU_SCREEN_FILES(char* reply) {
  int16_t item = 19, high = -1;
  // If the highest file number cannot be read, the page goes out with no title, keys or lines.
  if (FILE_GETINFOLIST_(-1, &item, 1, &high, 2) != FEOK) return;
  VADARU_OFFER_KEYS(reply, true, true, true, true);
  int16_t first = 0, last = 0;
  LB_VADARU_INDEX_ADJUST(&first, &last, reply, 15, 0, std::max<int16_t>(high, 0));
  VADARU_TITLE(reply, "F4-Files");
  VADARU_PUT(reply, 1, 1, "NBR FILE                                 TYPE            SD  OFLAG");
  VADARU_PUT(reply, 2, 1, "--- -----------------------------------  ----            --  -----");
  int line = 3;
  for (int16_t f = first; f <= last && line <= 18; ++f) {
    // The results are packed in item order: five single words, the name length in word 5 and the
    // name from word 6. Changing the list moves every res index used below.
    const int16_t items[] = {24, 21, 22, 30, 31, 1, 2};
    int16_t res[30] = {};
    // A number that gives an error takes no line, so the files shown stay packed together.
    if (FILE_GETINFOLIST_(f, items, 7, res, sizeof res) != FEOK) continue;
    char* L = VADARU_LINE(reply, line++);
    {
      std::string tm = "### " + std::string(35, '\\') + "  " + std::string(12, '\\') + "  ####  " + std::string(5, '\\');
      std::memcpy(L, tm.data(), tm.size());
    }
    int pos = 0;
    VADARU_FILL_NUM(L, VADARU_LINE_LEN, &pos, f, '#', true);
    // The clamp keeps the name inside the result buffer: 12 bytes come before it, and 12 + 36 is
    // within 60.
    int16_t nlen = std::clamp<int16_t>(res[5], 0, 36);
    VADARU_FILL_TEXT(L, VADARU_LINE_LEN, &pos, reinterpret_cast<const char*>(res + 6), nlen);
    static const struct { int16_t t; const char* n; } types[] = {
        {0, "PROCESS"}, {1, "CONSOLE"}, {2, "RECEIVE"}, {3, "DISK"}, {4, "TAPE"}, {5, "PRINTER"},
        {6, "TERMINAL"}, {20, "TMF"}, {23, "TMF"}, {46, "TELNET"}, {48, "TCP/IP"}, {72, "TCP/IP v6"}};
    char tn[32];
    // This is the fallback for a type missing from the table, with type and subtype cut to three
    // digits: 25 and 7 give "? 25/  7". A match below overwrites it.
    std::snprintf(tn, sizeof tn, "?%3d/%3d", res[3] % 1000, res[4] % 1000);
    for (auto& t : types)
      if (t.t == res[3]) std::snprintf(tn, sizeof tn, "%s", t.n);
    VADARU_FILL_CSTR(L, VADARU_LINE_LEN, &pos, tn);
    VADARU_FILL_NUM(L, VADARU_LINE_LEN, &pos, res[0], '#', true);
    static const char* acc[] = {"R/W", "R  ", "W  ", "E  "};
    std::string fl = res[1] >= 0 && res[1] <= 3 ? acc[res[1]] : "?  ";
    fl += res[2] == 0 ? "-S" : res[2] == 1 ? "-E" : res[2] == 3 ? "-P" : "-?";
    VADARU_FILL_CSTR(L, VADARU_LINE_LEN, &pos, fl.c_str());
  }
}

void LB_VADARU_SCREEN_OPENERS(char* reply) {
  VADARU_OFFER_KEYS(reply, true, true, true, true);
  int16_t first = 0, last = 0;
  // The maximum is at least 1 so that it never falls below the minimum when the table is empty.
  int16_t mx = static_cast<int16_t>(std::max<int32_t>(1, LB_OTABLE_MAX_ENTRY()));
  LB_VADARU_INDEX_ADJUST(&first, &last, reply, 14, 1, mx);
  VADARU_TITLE(reply, "F3-Openers");
  VADARU_PUT(reply, 1, 1, "    OPENER                                           MAX        LAST OPENER");
  VADARU_PUT(reply, 2, 1, "NBR SYSTEM   NAME   QUALIFER          TYPE     QIN REPLY     SYNC ID   FILE");
  VADARU_PUT(reply, 3, 1, "--- -------------   --------          ----     --- -----     -------   ----");
  int line = 4;
  for (int32_t n = first; n <= last && line <= 18; ++n) {
    OT_ENTRY* e = LB_OTABLE_ENTRY(n);
    // Numbers without an entry are skipped without using a line, so a page may show fewer than its
    // 15 rows.
    if (e == nullptr) continue;
    char* L = VADARU_LINE(reply, line++);
    { const char* tm = "### @@@@@@@@ \\\\\\\\\\\\ %%%%%%%%%%%%%%%%% \\\\\\\\\\\\\\\\ ### $$$$$ ###,###,###  #,###"; std::memcpy(L, tm, std::strlen(tm)); }
    int pos = 0;
    VADARU_FILL_NUM(L, VADARU_LINE_LEN, &pos, n, '#', true);
    VADARU_FILL_TEXT(L, VADARU_LINE_LEN, &pos, e->system, e->system_len, '@');
    VADARU_FILL_TEXT(L, VADARU_LINE_LEN, &pos, e->process, e->process_len);
    // The qualifier's length is at byte 36 of the open message and its text at byte 60. The length
    // is read only when the message reaches byte 38, and a text that would pass the message's end
    // is dropped whole: length 12 in a 70-byte message needs 72, so the field stays blank.
    int16_t qlen = e->open_len >= 38 ? std::clamp<int16_t>(be_get_i16(e->open_msg, 36), 0, 17) : 0;
    if (60 + qlen > e->open_len) qlen = 0;
    VADARU_FILL_TEXT(L, VADARU_LINE_LEN, &pos, e->open_msg + 60, qlen, '%');
    char tn[9];
    LB_OTABLE_UT_OPENER_TYPE_ASCII(e->type, tn);
    VADARU_FILL_CSTR(L, VADARU_LINE_LEN, &pos, tn);
    VADARU_FILL_NUM(L, VADARU_LINE_LEN, &pos, e->data_opener, '#', true);
    VADARU_FILL_NUM(L, VADARU_LINE_LEN, &pos, e->max_reply, '$', true);
    VADARU_FILL_NUM(L, VADARU_LINE_LEN, &pos, e->last_sync_id, '#', true);
    VADARU_FILL_NUM(L, VADARU_LINE_LEN, &pos, e->primary_file, '#', true);
  }
}

void LB_VADARU_SCREEN_DOPENER(char* reply) {
  static const char* const t[] = {
      " OPENER  QUALIFIED  PROCESS                                  OPEN",
      "  INDEX      INDEX  NAME       SYSTEM   QUALIFIER            TYPE",
      " ------  ---------  -----------------   ---------            ----",
      "###,###    ###,###  \\\\\\\\\\\\    \\\\\\\\\\\\\\\\  \\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\   \\\\\\\\\\\\\\\\",
      "",
      "MAXIMUM READ      :      ##,###         FLAG CLOSE OPENER   :  \\\\\\\\\\",
      "MAXIMUM REPLY     :      ##,###         REPLIES OUTSTANDING : ##,###",
      "LAST SYNC ID      : ###,###,###",
      "OPEN SYNC DEPTH   :      ##,###",
      "OPEN FLAGS        :      %H####",
      "",
      "                        PRIMARY      BACKUP",
      "                        -------      ------",
      "CPU,PIN           :    \\\\\\\\\\\\\\\\    \\\\\\\\\\\\\\\\",
      "OPENER FILE NBR   :      ##,###      \\\\\\\\\\\\",
  };
  // Only the line keys are offered, since the page shows a single opener; with a step of 1, a page
  // key would move just as far.
  VADARU_OFFER_KEYS(reply, true, false, true, false);
  int16_t first = 0, last = 0;
  int16_t mx = static_cast<int16_t>(std::max<int32_t>(1, LB_OTABLE_MAX_ENTRY()));
  LB_VADARU_INDEX_ADJUST(&first, &last, reply, 1, 1, mx);
  VADARU_TITLE(reply, "F5-Opener detail");
  put_template(reply, 1, t, 15);
  OT_ENTRY* e = LB_OTABLE_ENTRY(first);
  // With no entry at this number, the page keeps its template with the masks unfilled.
  if (e == nullptr) return;
  auto L = [&](int k) { return VADARU_LINE(reply, k); };
  int pos = 0;
  VADARU_FILL_NUM(L(4), VADARU_LINE_LEN, &pos, e->number);
  VADARU_FILL_NUM(L(4), VADARU_LINE_LEN, &pos, e->data_opener);
  VADARU_FILL_TEXT(L(4), VADARU_LINE_LEN, &pos, e->process, e->process_len);
  VADARU_FILL_TEXT(L(4), VADARU_LINE_LEN, &pos, e->system, e->system_len);
  int16_t qlen = e->open_len >= 38 ? std::clamp<int16_t>(be_get_i16(e->open_msg, 36), 0, 18) : 0;
  if (60 + qlen > e->open_len) qlen = 0;
  VADARU_FILL_TEXT(L(4), VADARU_LINE_LEN, &pos, e->open_msg + 60, qlen);
  char tn[9];
  LB_OTABLE_UT_OPENER_TYPE_ASCII(e->type, tn);
  VADARU_FILL_CSTR(L(4), VADARU_LINE_LEN, &pos, tn);
  pos = 0;
  VADARU_FILL_NUM(L(6), VADARU_LINE_LEN, &pos, e->max_request);
  VADARU_FILL_CSTR(L(6), VADARU_LINE_LEN, &pos, e->closed ? " TRUE" : "FALSE");
  pos = 0;
  VADARU_FILL_NUM(L(7), VADARU_LINE_LEN, &pos, e->max_reply);
  VADARU_FILL_NUM(L(7), VADARU_LINE_LEN, &pos, e->in_progress);
  pos = 0;
  VADARU_FILL_NUM(L(8), VADARU_LINE_LEN, &pos, e->last_sync_id);
  pos = 0;
  VADARU_FILL_NUM(L(9), VADARU_LINE_LEN, &pos, e->sync_depth);
  // The open flags shown are the open message's flags word (bit 0 backup).
  char hex[8];
  // The flags word ends at byte 16, so a shorter open message shows 0000. The unsigned cast keeps
  // a set top bit from being sign-extended into eight hex digits.
  std::snprintf(hex, sizeof hex, "%04X", static_cast<uint16_t>(e->open_len >= 16 ? be_get_i16(e->open_msg, 14) : 0));
  std::memcpy(L(10) + 26, hex, 4);
  std::memset(L(10) + 24, ' ', 2);
  char cp[24];
  pos = 0;
  // Text fills start from the left, so the pair is padded to the width of its field first to line
  // up on the right: CPU 3 and PIN 120 give "   3,120".
  std::snprintf(cp, sizeof cp, "%8s", (std::to_string(e->primary.cpu) + "," + std::to_string(e->primary.pin)).c_str());
  VADARU_FILL_CSTR(L(14), VADARU_LINE_LEN, &pos, cp);
  // A backup file number of 0 means there is no backup; the empty text then blanks the mask
  // instead of leaving it on the page.
  if (e->backup_file != 0)
    std::snprintf(cp, sizeof cp, "%8s", (std::to_string(e->backup.cpu) + "," + std::to_string(e->backup.pin)).c_str());
  else
    cp[0] = 0;
  VADARU_FILL_CSTR(L(14), VADARU_LINE_LEN, &pos, cp);
  pos = 0;
  VADARU_FILL_NUM(L(15), VADARU_LINE_LEN, &pos, e->primary_file);
  if (e->backup_file != 0) std::snprintf(cp, sizeof cp, "%6s", std::to_string(e->backup_file).c_str());
  else cp[0] = 0;
  VADARU_FILL_CSTR(L(15), VADARU_LINE_LEN, &pos, cp);
}
