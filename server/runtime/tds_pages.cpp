// The task runtime's status pages.
#include "runtime/tds_pages.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/base/bigendian.h"
#include "platform/base/errors.h"
#include "platform/io/fileio.h"
#include "platform/time/time.h"
#include "runtime/lb_time.h"
#include "runtime/lb_vadaru.h"
#include "runtime/tds.h"
#include "runtime/tds_internal.h"

// Builds the menu, task and file pages by writing fixed-width text straight into the lines of a
// reply. Each page sets its title, lets the function keys choose the range of tasks or files,
// writes the heading and then fills rows. The heading and row routines move a shared line counter
// on by what they wrote, so a missing task or file leaves no gap. The figures are read directly
// from the task, queue and file records at the moment the page is built.
const char* TDS_VERSION_TEXT = "KAVO TDS 1.0";

namespace {

constexpr int W = VADARU_LINE_LEN;

void blank(char* l) { std::memset(l, ' ', W); }

// Columns count from 1, and text beyond the line's width is dropped, so a long value cannot run
// into the next line.
void put(char* l, int column, const char* text, int n) {
  for (int i = 0; i < n && column - 1 + i < W; ++i) l[column - 1 + i] = text[i];
}

// Cuts or pads to exactly width characters, so whatever stood in the field before is fully
// replaced.
void put_s(char* l, int column, const std::string& s, int width) {
  std::string t = s.substr(0, static_cast<size_t>(width));
  t.resize(static_cast<size_t>(width), ' ');
  put(l, column, t.data(), width);
}

// A number right-aligned in `width` columns with thousands separators.
std::string grouped(int64_t v) {
  // A comma goes in wherever the digits still to come are a multiple of three: 1234567 gets one
  // before the 2 and one before the 5, giving 1,234,567.
  std::string d = std::to_string(v < 0 ? -v : v), o;
  for (size_t i = 0; i < d.size(); ++i) {
    if (i > 0 && (d.size() - i) % 3 == 0) o += ',';
    o += d[i];
  }
  return v < 0 ? "-" + o : o;
}

// Text already wider than the field is returned whole; put_s then keeps its leftmost characters.
std::string right(const std::string& s, int width) {
  return s.size() >= static_cast<size_t>(width) ? s : std::string(static_cast<size_t>(width) - s.size(), ' ') + s;
}

// A task's state is either one of the TDS_ST_ codes or the number of the queue or file it waits
// on. The task's own queue is tested first, since its number would otherwise be looked up as a
// file.
std::string wait_text(const TCB* t) {
  int16_t st = t->state;
  if (st == TDS_ST_ANY) return "ANY FILE";
  if (t->own_queue >= 0 && st == t->own_queue) return "INTER-TASK";
  switch (st) {
    case TDS_ST_PATHSEND: return "PATHSEND";
    case TDS_ST_PROCESS_CREATE: return "PROCESS CREATE";
    case TDS_ST_STOPPED: return "STOPPED";
    case TDS_ST_DELAY: {
      // A delay that has run out, but whose task has not yet been woken, shows as zero instead of
      // a negative time.
      int64_t left = std::max<int64_t>(0, t->deadline - tds_now());
      int16_t h = 0, m = 0, s = 0;
      INTERPRETINTERVAL(left, &h, &m, &s);
      char b[40];
      std::snprintf(b, sizeof b, "DELAY %02d:%02d:%02d", h % 100, m, s);
      return b;
    }
    case TDS_ST_SUSPENDED: {
      // The text may fill its field with no terminating zero, so its length is bounded by the
      // field's size.
      std::string s(t->suspend_text, strnlen(t->suspend_text, sizeof t->suspend_text));
      return s.empty() || s.find_first_not_of(' ') == std::string::npos ? "SUSPENDED" : s;
    }
    case TDS_ST_ITASK_WR: return "ITASK W/R";
    case TDS_ST_ITASK_FULL: return "ITASK FULL";
    case TDS_ST_STARTUP_WRITE: return "STARTUP WRITE";
    case TDS_ST_STARTUP_READ: return "STARTUP READ";
    case TDS_ST_READY: return "READY LIST";
    case TDS_ST_EXECUTING: return "EXECUTING";
    default: break;
  }
  if (st < 0) return "UNKNOWN";
  // The file's record, not TDS_FILE_GETINFO: the page is built by whichever
  // task answers it, and the file belongs to the waiting task.
  const FCB* fcb = tds_fcb(st);
  if (fcb == nullptr || fcb->name_len <= 0) return "GUARDIAN ???";
  std::string n(fcb->name, static_cast<size_t>(std::min<int16_t>(fcb->name_len, sizeof fcb->name)));
  // The last piece of the name (the file id), else its device or process.
  size_t dot = n.rfind('.');
  std::string last = dot == std::string::npos ? n : n.substr(dot + 1);
  // A piece that starts with # is only a qualifier, so the piece before it is shown: \N.$PROC.#ABC
  // gives $PROC, while \N.$DATA.SUB.FILE gives FILE.
  if (!last.empty() && last[0] == '#' && dot != std::string::npos) {
    std::string head = n.substr(0, dot);
    size_t d2 = head.rfind('.');
    last = d2 == std::string::npos ? head : head.substr(d2 + 1);
  }
  return last.substr(0, 8);
}

void task_range(char* reply, int16_t per, int16_t* first, int16_t* last) {
  VADARU_OFFER_KEYS(reply, true, true, true, true);
  // The range runs over the task table's capacity, not the tasks in use, so unused numbers can
  // fall within a page; the row routines skip them.
  int16_t mx = static_cast<int16_t>(std::max<int32_t>(0, static_cast<int32_t>(tds_g.tasks.capacity()) - 1));
  LB_VADARU_INDEX_ADJUST(first, last, reply, per, 0, mx);
}

}  // namespace

// Writes exactly 14 characters and no terminating zero, so it can fill a field in the middle of a
// line. Days are turned into hours: 2 days and 3 hours begin with 0051. Hours wrap at 10000 to
// keep the width, and a negative time shows as zero.
void S_OUTPUT_JTIME(int64_t us, char* out) {
  int16_t h = 0, m = 0, s = 0, ms = 0, mic = 0;
  int32_t days = INTERPRETINTERVAL(us < 0 ? 0 : us, &h, &m, &s, &ms, &mic);
  char b[48];
  std::snprintf(b, sizeof b, "%04d:%02d:%02d.%03d", static_cast<int>((days * 24 + h) % 10000), m, s, ms);
  std::memcpy(out, b, 14);
}

void LB_VADARU_SCREEN_MENU(char* reply) {
  VADARU_TITLE(reply, "F1-Menu");
  int16_t f[8] = {};
  LB_TIME(tds_g.start_time, f);
  char l1[64];
  std::snprintf(l1, sizeof l1, "Program start time  %02d/%02d/%04d %02d:%02d:%02d", f[1], f[2], f[0], f[3], f[4], f[5]);
  VADARU_PUT(reply, 1, 1, l1);
  static const char* const m[] = {"     F1  - Menu",           "     F2  - General info 1", "     F3  - Openers",
                                  "     F4  - Files",          "     F5  - Opener detail",  "     F6  - TDS Task(s)",
                                  "     F7  - TDS Task detail", "     F8  - TDS File(s)"};
  for (int i = 0; i < 8; ++i) VADARU_PUT(reply, 3 + i, 1, m[i]);
  VADARU_PUT(reply, 12, 1, "    SF1  - User Page Menu");
  VADARU_PUT(reply, 13, 1, "    SF2  - SF14 User pages");
  VADARU_PUT(reply, 15, 1, "    SF16 - Exit");
}

void TDS_UT_VADARU_TASK_STATUS_HEAD(int16_t* line, char* reply) {
  static const char* const h[] = {
      "                                     Wait           Tmodel",
      "                                       context bytes                   itask",
      " Nbr Task Name                       current    high  current   high    conf",
      " --- ---------                       ---------------  ----------------------"};
  for (int i = 0; i < 4; ++i) VADARU_PUT(reply, *line + i, 1, h[i]);
  *line = static_cast<int16_t>(*line + 4);
}

void TDS_UT_VADARU_TASK_STATUS(int16_t* line, int32_t task, char* l1, char* l2) {
  const TCB* t = TDS_TCB(task);
  // The line counter is left as it is, so the next task uses the same two lines.
  if (t == nullptr) return;
  blank(l1);
  blank(l2);
  put_s(l1, 1, right(std::to_string(task), 4), 4);
  put_s(l1, 6, std::string(t->name, static_cast<size_t>(std::clamp<int16_t>(t->name_len, 0, 31))), 31);
  put_s(l1, 38, wait_text(t), 14);
  std::string model = t->stack_kind == 0 ? "STATIC " + right(grouped(t->stack.total), 11)
                      : t->stack_kind == 1 ? "SWAPPED" : "UNKNOWN";
  put_s(l1, 53, model, 24);
  int64_t now_used = 0;
  // The running task has no up-to-date saved stack pointer, so the address of a local variable
  // stands in for it. For other tasks the saved context gives it. The stack grows down, so the use
  // is the top minus that address.
  if (t == TDS_CURRENT_TCB()) {
    char probe = 0;
    now_used = t->stack.top - &probe;
  } else {
    const char* sp = PLAT_TASK_CONTEXT_SP(t->ctx);
    now_used = sp != nullptr ? t->stack.top - sp : 0;
  }
  // An address outside the task's stack gives no meaningful figure and shows as 0.
  if (now_used < 0 || now_used > t->stack.top - t->stack.start) now_used = 0;
  // The cap keeps the value within its seven columns, as 99,999 takes six.
  put_s(l2, 38, right(grouped(std::min<int64_t>(now_used, 99999)), 7), 7);
  put_s(l2, 46, right(grouped(std::min<int64_t>(t->stack.peak, 99999)), 7), 7);
  int64_t queued = 0, peak = 0, depth = 0, delivered = 0;
  if (t->queue != nullptr && t->own_queue >= 0) {
    queued = static_cast<int64_t>(t->queue->messages.size());
    peak = t->queue->peak;
    depth = t->queue->depth;
    delivered = t->queue->delivered;
  }
  put_s(l2, 56, right(std::to_string(queued), 6), 6);
  put_s(l2, 63, right(std::to_string(peak), 6), 6);
  // The mark stands in the last column of the peak field area and shows that messages did arrive,
  // though each went straight to a waiting reader and the peak stayed 0.
  if (peak == 0 && delivered > 0) l2[68] = 'e';
  put_s(l2, 71, right(std::to_string(depth), 6), 6);
  *line = static_cast<int16_t>(*line + 2);
}

void LB_VADARU_TDS_USER_PAGE_1(char* reply) {
  VADARU_TITLE(reply, "F6-TDS Task(s)");
  int16_t first = 0, last = 0;
  task_range(reply, 6, &first, &last);
  int16_t line = 1;
  TDS_UT_VADARU_TASK_STATUS_HEAD(&line, reply);
  std::string head = "TDS : " + std::string(TDS_VERSION_TEXT).substr(0, 28);
  head.resize(34, ' ');
  // Written after the heading, whose first line is blank in these 34 columns; the column titles
  // further right stay.
  std::memcpy(VADARU_LINE(reply, 1), head.data(), 34);
  for (int32_t n = first; n <= last && line <= 17; ++n)
    TDS_UT_VADARU_TASK_STATUS(&line, n, VADARU_LINE(reply, line), VADARU_LINE(reply, line + 1));
}

void LB_VADARU_TDS_USER_PAGE_2(char* reply) {
  VADARU_TITLE(reply, "F7-TDS Task detail");
  int16_t first = 0, last = 0;
  task_range(reply, 10, &first, &last);
  int16_t line = 1;
  TDS_UT_VADARU_TASK_STATUS_HEAD(&line, reply);
  const std::string eq(75, '=');
  // This rule shows only when the task does not exist; otherwise the task's second status line
  // replaces it.
  VADARU_PUT(reply, 6, 1, eq.c_str());
  VADARU_PUT(reply, 7, 1, "ITASK");
  VADARU_PUT(reply, 8, 1, "-----");
  VADARU_PUT(reply, 9, 1, "MESSAGES        ###,###,###             PERIOD TIME hhhh:mm:ss.mmm");
  VADARU_PUT(reply, 10, 1, "MESSAGES QUEUED ###,###,###                      AVG Q TIME  hhhh:mm:ss.mmm");
  VADARU_PUT(reply, 11, 1, "QUEUE EVENTS    ###,###,###             QEVENT TIME hhhh:mm:ss.mmm");
  VADARU_PUT(reply, 12, 1, "TIMEOUTS        ###,###,### ");
  VADARU_PUT(reply, 13, 1, eq.c_str());
  const TCB* t = TDS_TCB(first);
  // For an unknown task the page keeps its heading and the unfilled patterns.
  if (t == nullptr) return;
  line = 5;
  TDS_UT_VADARU_TASK_STATUS(&line, first, VADARU_LINE(reply, 5), VADARU_LINE(reply, 6));
  int64_t delivered = 0, from_q = 0, avg = 0, busy = 0, busy_time = 0, timeouts = 0, period = 0;
  if (t->queue != nullptr && t->own_queue >= 0) {
    const ITASK* q = t->queue;
    delivered = q->delivered;
    from_q = q->delivered_from_queue;
    avg = from_q > 0 ? q->queue_time / from_q : 0;
    busy = q->busy_periods;
    busy_time = q->busy_time;
    timeouts = q->timeouts;
    period = tds_now() - q->period_start;
  }
  auto pct = [&](int64_t part) {
    char b[24];
    // Works in hundredths of a percent to stay with whole numbers: 1 of 3 gives 3333, shown as
    // 33.33. With nothing delivered the share is 0, which avoids a division by zero.
    int64_t x = delivered > 0 ? part * 10000 / delivered : 0;
    std::snprintf(b, sizeof b, "(%2d.%02d%%)", static_cast<int>(x / 100), static_cast<int>(x % 100));
    return std::string(b);
  };
  auto L = [&](int k) { return VADARU_LINE(reply, k); };
  // The fill routines carry on from pos, so it goes back to 0 for every new line.
  int pos = 0;
  VADARU_FILL_NUM(L(9), W, &pos, delivered);
  S_OUTPUT_JTIME(period, L(9) + 53);
  pos = 0;
  VADARU_FILL_NUM(L(10), W, &pos, from_q);
  put_s(L(10), 29, pct(from_q), 18);
  S_OUTPUT_JTIME(avg, L(10) + 61);
  pos = 0;
  VADARU_FILL_NUM(L(11), W, &pos, busy);
  S_OUTPUT_JTIME(busy_time, L(11) + 53);
  pos = 0;
  VADARU_FILL_NUM(L(12), W, &pos, timeouts);
  put_s(L(12), 29, pct(timeouts), 18);
}

void TDS_UT_VADARU_FILE_STATUS_HEAD(int16_t* line, char* reply) {
  VADARU_PUT(reply, *line, 1, "                                                  LAST   NON-   IO");
  VADARU_PUT(reply, *line + 1, 1, "NBR TASK FILE                                IO   ERROR  ZERO   COMPLETIONS");
  VADARU_PUT(reply, *line + 2, 1, "--- ---- ----------------------------------- --   ------------  -----------");
  *line = static_cast<int16_t>(*line + 3);
}

void TDS_UT_VADARU_FILE_STATUS(int16_t* line, int16_t file, char* l) {
  FCB* f = tds_fcb(file);
  if (f == nullptr) return;
  blank(l);
  // The row begins as a pattern whose runs of signs mark the fields. The fills below share one
  // position and move from left to right, so their order must follow the pattern.
  std::string tm = "### $$$$ " + std::string(35, '\\') + " ##  -##### -#####  ###,###,### ";
  std::memcpy(l, tm.data(), std::min<size_t>(tm.size(), W));
  int pos = 0;
  VADARU_FILL_NUM(l, W, &pos, file, '#', true);
  VADARU_FILL_NUM(l, W, &pos, f->owner, '$', true);
  VADARU_FILL_TEXT(l, W, &pos, f->name, std::clamp<int16_t>(f->name_len, 0, 35));
  VADARU_FILL_NUM(l, W, &pos, static_cast<int64_t>(f->queued.size()), '#', true);
  VADARU_FILL_NUM(l, W, &pos, f->last_error, '#', true);
  VADARU_FILL_NUM(l, W, &pos, f->last_nonzero_error, '#', true);
  VADARU_FILL_NUM(l, W, &pos, static_cast<uint32_t>(f->completions));
  *line = static_cast<int16_t>(*line + 1);
}

void LB_VADARU_TDS_USER_PAGE_3(char* reply) {
  int16_t item = 19, high = -1;
  // If the highest file number cannot be had, the reply is left untouched, without even a title.
  if (FILE_GETINFOLIST_(-1, &item, 1, &high, 2) != FEOK) return;
  VADARU_TITLE(reply, "F8-TDS Files");
  VADARU_OFFER_KEYS(reply, true, true, true, true);
  int16_t first = 0, last = 0;
  LB_VADARU_INDEX_ADJUST(&first, &last, reply, 14, 0, std::max<int16_t>(high, 0));
  int16_t line = 1;
  TDS_UT_VADARU_FILE_STATUS_HEAD(&line, reply);
  for (int16_t n = first; n <= last && line <= 18; ++n) TDS_UT_VADARU_FILE_STATUS(&line, n, VADARU_LINE(reply, line));
}
