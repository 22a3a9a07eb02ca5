// The server's status pages (the program's pages 1 and 2 of the page
// service) and the size of its memory pool.
#include <cstring>

#include "core/core.h"
#include "runtime/lb_vadaru.h"
#include "util/ut_parse.h"
#include "util/ut_request.h"

namespace {

// The lines array counts from 0 and the page from 1, so lines[k - 1] becomes page line k. The
// array must hold VADARU_LINES entries; a null one leaves its line blank.
void put_lines(char* reply, const char* const* lines) {
  for (int k = 1; k <= VADARU_LINES; ++k) {
    char* l = VADARU_LINE(reply, k);
    // Blanks go in first because the copy below writes only the text's own length, without its
    // terminating zero, and cuts a text longer than the line.
    std::memset(l, ' ', VADARU_LINE_LEN);
    if (lines[k - 1] != nullptr) {
      size_t n = std::strlen(lines[k - 1]);
      std::memcpy(l, lines[k - 1], n > VADARU_LINE_LEN ? VADARU_LINE_LEN : n);
    }
  }
}

// A counter past 32767 is negative in its int16_t: -25536 comes out as 40000.
int64_t u16(int16_t v) { return static_cast<uint16_t>(v); }
int64_t low32(int64_t v) { return static_cast<uint32_t>(UT_6432L(v)); }

}  // namespace

void CORE_USER_PAGE_1(char* reply) {
  VADARU_TITLE(reply, "SF1-User page menu");
  const char* lines[VADARU_LINES] = {};
  lines[1] = "    SF1  - User page menu";
  lines[2] = "    SF2  - General stats";
  lines[16] = "    SF16 - Exit";
  put_lines(reply, lines);
}

void CORE_USER_PAGE_2(char* reply) {
  VADARU_TITLE(reply, "General stats");
  const char* lines[VADARU_LINES] = {
      " General stats",
      " =============",
      "        started  connected      HW",
      " Ports   ##,###     ##,###  ##,###     Last Task_tcip error           -#####",
      nullptr,
      "                                       Write bytes per sec limit ###,###,###",
      " TCP/IP I/O writes        ###,###,###  Write bytes per second    ###,###,###",
      " TCP/IP I/O writes saved  ###,###,###  Write limitations         ###,###,###",
      nullptr,
      " Accelerated IOs (1-4)    ###,###,###  ###,###,###  ###,###,###  ###,###,###",
      nullptr,
      " Pctrl requests failed    ###,###,###",
      nullptr,
      " Process_getinfolist_ Count##,###,###  Unknown err -##### Detail -#####",
      nullptr,
      " Collector subtype 30 error - Count ###,###,###",
      "                              Error      -#####",
      nullptr,
  };
  // The texts must be in place before the loop below, which puts the values over their # patterns.
  put_lines(reply, lines);
  // The fields left to right, top to bottom.
  const struct {
    int line;
    int64_t value;
  } fields[] = {
      {4, u16(GSTATS.tcpip_started)},
      {4, u16(GSTATS.tcpip_connected)},
      {4, u16(GSTATS.tcpip_connected_hw)},
      {4, u16(GSTATS.tcpip_last_error)},
      {6, low32(SC_GET64(SC_TCPIP_WRITE_LIMIT))},
      {7, low32(GSTATS.tcpip_writes)},
      {7, low32(UT_GSTATS_WRITE_BYTES_SEC())},
      {8, low32(GSTATS.tcpip_writes_saved)},
      {8, low32(GSTATS.write_limitations)},
      {10, low32(GSTATS.accelerated_ios[0])},
      {10, low32(GSTATS.accelerated_ios[1])},
      {10, low32(GSTATS.accelerated_ios[2])},
      {10, low32(GSTATS.accelerated_ios[3])},
      {12, low32(GSTATS.pctrl_failed)},
      {14, low32(GSTATS.getinfolist_errors)},
      {14, u16(GSTATS.getinfolist_last_error)},
      {14, u16(GSTATS.getinfolist_last_detail)},
      {16, low32(GSTATS.collector_errors)},
      {17, u16(GSTATS.collector_last_error)},
  };
  int line = 0, pos = 0;
  for (const auto& f : fields) {
    if (f.line != line) {
      line = f.line;
      pos = 0;
    }
    VADARU_FILL_NUM(VADARU_LINE(reply, line), VADARU_LINE_LEN, &pos, f.value, '#', true);
  }
}

void CORE_USER_PAGE(int16_t n, char* reply) {
  if (n == 1) CORE_USER_PAGE_1(reply);
  else if (n == 2) CORE_USER_PAGE_2(reply);
  else {
    // The longest title, "SF-32768-UNDEFINED", takes 19 bytes with its terminating zero.
    char title[24];
    std::snprintf(title, sizeof title, "SF%d-UNDEFINED", n);
    LB_VADARU_UNDEFINED_PAGE(reply, title);
  }
}

int32_t CORE_XMEM_INITIAL_SIZE() { return 4000000; }
