// JQTCP's status pages: the program pages 1 (the menu), 2 (the sessions)
// and 3 (the run-time parameters) of the runtime's page service; pages 4
// to 14 keep the library's undefined page.
#include <cstdio>
#include <cstring>

#include "jqtcp/jqtcp.h"
#include "platform/base/bigendian.h"
#include "runtime/lb_otable.h"
#include "runtime/lb_vadaru.h"

namespace {

// Builds the text screens of the status service: a menu, a list of sessions and the parameter
// values in force. LB_VADARU_USER_PAGE picks the builder by page number, and the builder writes
// line by line into the caller's reply buffer. The session list reads the shared SESSION_TABLE
// records and the oldest entries of their queues, the parameter page mostly PARAM_BLOCK_REC, and
// neither changes them. For most variable fields a run of mask characters is laid down first and a
// fill call then puts the value there.
constexpr int16_t SESSIONS_PER_PAGE = 7;

// Line k of the page, counted from 0.
char* line(char* reply, int k) { return VADARU_LINE(reply, k + 1); }

// Hands its line number on unchanged, whereas put_at adds one: put(reply, 5, ...) and
// put_at(reply, 4, ...) write to the same line.
void put(char* reply, int k, const char* text) { VADARU_PUT(reply, k, 1, text); }

void put_at(char* reply, int k, int column, const char* text) { VADARU_PUT(reply, k + 1, column, text); }

void PAGE_1(char* reply) {
  VADARU_TITLE(reply, "SF1-User page menu");
  const char* const t[] = {"", "    SF1  - User page menu", "    SF2  - Socket status", "    SF3  - Run time params",
                           "", "    SF16 - Exit"};
  // The bound is written out, so an entry added to the array needs it raised as well.
  for (int k = 0; k < 6; ++k) put(reply, k + 1, t[k]);
}

// A template of 76 characters with runs of mask characters at the given
// columns (from 1, inclusive).
struct RUN {
  int from, to;
  char mask;
};
// Blanks the whole line, then lays the runs over it; the run {5, 20} sets out[4] to out[19]. No
// NUL is written, and runs must end by the line's last column.
void make_template(char* out, const RUN* runs, int n) {
  std::memset(out, ' ', VADARU_LINE_LEN);
  for (int i = 0; i < n; ++i)
    for (int c = runs[i].from; c <= runs[i].to; ++c) out[c - 1] = runs[i].mask;
}

// Fills lines k and k + 1 for one session, so the caller moves on by two. pos carries over between
// calls, so they must keep the left-to-right order of the runs, and a mask argument must match the
// run it is meant for.
void SESSION_LINES(char* reply, int k, int32_t number, const SESSION_CURRENT& s) {
  static const RUN first[] = {{1, 3, '#'}, {5, 20, '\\'}, {23, 37, '\\'}, {39, 44, '$'}, {46, 59, '\\'},
                              {63, 76, '\\'}};
  char* a = line(reply, k);
  make_template(a, first, 6);
  int pos = 0;
  char state[19];
  VADARU_FILL_NUM(a, VADARU_LINE_LEN, &pos, number);
  VADARU_FILL_TEXT(a, VADARU_LINE_LEN, &pos, s.opener_name, s.opener_name_len);
  VADARU_FILL_TEXT(a, VADARU_LINE_LEN, &pos, s.definition.host, s.definition.host_len);
  VADARU_FILL_TEXT(a, VADARU_LINE_LEN, &pos, s.definition.service, s.definition.service_len, '$');
  // The text comes padded to 18 characters for a run of 14 columns; the longest state name,
  // OPEN_SETUP, has 10, so only blanks lie beyond the run.
  UT_STATE_ASCII(s.read_state, state, sizeof state);
  VADARU_FILL_TEXT(a, VADARU_LINE_LEN, &pos, state, 18);
  UT_STATE_ASCII(s.write_state, state, sizeof state);
  VADARU_FILL_TEXT(a, VADARU_LINE_LEN, &pos, state, 18);

  char* b = line(reply, k + 1);
  std::memset(b, ' ', VADARU_LINE_LEN);
  std::memcpy(b + 45, "##,###", 6);
  std::memcpy(b + 52, "$$,$$$", 6);
  std::memcpy(b + 63, "##,###", 6);
  int32_t read_count = 0, write_bytes = 0;
  void* p = nullptr;
  // The read count of the oldest waiting READ, or 0 with none waiting. It is held in 16 signed
  // bits, so the cast is what shows 40000 instead of -25536.
  if (LB_MQUEUE_PEEK(s.reads, p, 1) != 0)
    read_count = static_cast<uint16_t>(static_cast<SESSION_MSG*>(p)->receive_info[1]);
  // Only the oldest WRITE counts here, even when one send carries several.
  if (LB_MQUEUE_PEEK(s.writes, p, 1) != 0) write_bytes = static_cast<SESSION_MSG*>(p)->count;
  pos = 0;
  VADARU_FILL_NUM(b, VADARU_LINE_LEN, &pos, s.recv_count);
  VADARU_FILL_NUM(b, VADARU_LINE_LEN, &pos, read_count, '$');
  VADARU_FILL_NUM(b, VADARU_LINE_LEN, &pos, write_bytes);
}

void PAGE_2(char* reply) {
  VADARU_TITLE(reply, "SF2-Socket status");
  VADARU_OFFER_KEYS(reply, true, true, true, true);
  // The highest number the session table's index reaches (at least the
  // receive depth: the table is extended to it at the start).
  int32_t highest = SESSION_TABLE.capacity - 1;
  if (highest < PARAM_BLOCK_REC.receive_depth) highest = PARAM_BLOCK_REC.receive_depth;
  // The value is passed on as an int16_t below, so it must not exceed 32767.
  if (highest > 32767) highest = 32767;
  int16_t first = 1, last = 1;
  // The span is one less than the sessions on a page because the loop below includes both ends: 1
  // to 7 is seven sessions.
  LB_VADARU_INDEX_ADJUST(&first, &last, reply, SESSIONS_PER_PAGE - 1, 1, static_cast<int16_t>(highest));
  put(reply, 1, "                                             READ STATE       WRITE STATE   ");
  put(reply, 2, "NBR OPENER            IP ADDRESS      PORT    C LEN  R LEN      C LEN       ");
  put(reply, 3, "--- ------            ----------      ----   -------------    -----------   ");
  int k = 4;
  // A session needs line k + 1 too, so both must still be on the page; seven sessions from k = 4
  // take k = 4 to 17.
  for (int32_t n = first; n <= last && k + 1 < VADARU_LINES; ++n) {
    // Numbers outside the table's index have no record (never read past it).
    const void* e = LB_AMS_ADDRESS(SESSION_TABLE, n);
    // Skipped before k moves, so a number without a record leaves no gap on the page.
    if (e == nullptr) continue;
    SESSION_LINES(reply, k, n, *static_cast<const SESSION_CURRENT*>(e));
    k += 2;
  }
}

void PAGE_3(char* reply) {
  VADARU_TITLE(reply, "SF3-Run time params");
  put(reply, 1, "Assign       File Name                             Use                      ");
  put(reply, 2, "======       ---------                             ---                      ");
  put(reply, 4, "Param            Value  Meaning                                             ");
  put(reply, 5, "=====            -----  -------                                             ");
  const PARAM_BLOCK& p = PARAM_BLOCK_REC;
  put_at(reply, 5, 1, "ARMTRAP");
  put_at(reply, 5, 20, p.armtrap == -1 ? " ON" : "OFF");
  put_at(reply, 5, 25, p.armtrap == -1 ? "Program will create save file on abend" : "Program will enter inspect on abend");

  put_at(reply, 6, 1, "BACKUPCPU");
  char* a = line(reply, 6);
  // Asked of the runtime, not taken from the PARAM block; a negative answer is shown as NONE.
  int16_t backup = LB_OTABLE_BACKUPCPU(-3);
  if (backup < 0) {
    put_at(reply, 6, 19, "NONE");
  } else {
    // Index 18 is column 19, where NONE would start, so either form ends in column 22 like the
    // other values.
    std::memcpy(a + 18, "####", 4);
    int pos = 18;
    VADARU_FILL_NUM(a, VADARU_LINE_LEN, &pos, backup, '#', true);
  }
  put_at(reply, 6, 25, "Cpu to be used for backup if running nonstop");

  put_at(reply, 7, 1, "RECEIVE-DEPTH");
  a = line(reply, 7);
  std::memcpy(a + 16, "##,###", 6);
  int pos = 16;
  VADARU_FILL_NUM(a, VADARU_LINE_LEN, &pos, p.receive_depth);
  put_at(reply, 7, 25, "Sync depth parameter for open of $receive");

  put_at(reply, 8, 1, "SETSTOP-ZERO");
  put_at(reply, 8, 20, p.setstop == -1 ? " ON" : "OFF");
  put_at(reply, 8, 25, p.setstop == -1 ? "Anyone may stop process" : "Normal rules of stopping in effect");

  put_at(reply, 9, 1, "TCPIP-PROCESS-NAME");
  char name[26] = {};
  // The stored name is padded with blanks and has no NUL, so it is copied by its length. At most
  // 25 characters leave the last zero of name in place and end at column 45, short of the text at
  // 47.
  int16_t n = p.tcpip_name_len < 0 ? int16_t{0} : (p.tcpip_name_len > 25 ? int16_t{25} : p.tcpip_name_len);
  std::memcpy(name, p.tcpip_name, static_cast<size_t>(n));
  put_at(reply, 9, 21, name);
  put_at(reply, 9, 47, "TCP/IP process name");
}

}  // namespace

void LB_VADARU_USER_PAGE(int16_t n, char* reply) {
  if (n == 1) return PAGE_1(reply);
  if (n == 2) return PAGE_2(reply);
  if (n == 3) return PAGE_3(reply);
  char t[32];
  // Page 14, for example, gets the title SF14-UNDEFINED; any 16-bit number fits the 32 characters.
  std::snprintf(t, sizeof t, "SF%d-UNDEFINED", n);
  LB_VADARU_UNDEFINED_PAGE(reply, t);
}
