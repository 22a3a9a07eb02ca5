// The event log and the Measure user counters.
#include "runtime/lb_logmsg.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/base/clock.h"
#include "platform/ems/ems.h"
#include "platform/io/fileio.h"
#include "platform/measure/meas.h"
#include "platform/proc/proc.h"
#include "platform/spi/spi.h"
#include "runtime/lb_proc.h"
#include "runtime/lb_time.h"

namespace {

// Builds one message in two forms, an event text and a terminal line, sends each where the option
// bits ask, and can then end the process. build makes both texts for LB_LOGMSG and for
// LB_LOGMSG_TEXTS, which only hands them back. The number of the opened home terminal is kept here
// between calls. The LB_LOG_BOUND functions work apart from this on state that the caller owns.
// The counters keep their own tables, and bump gives each one a retry time after a failure.
int16_t g_hometerm = -1;

// Each byte is replaced one for one, so lengths stay as they are. The cast matters where char is
// signed: bytes above 127 would otherwise compare as negative numbers.
void filter(std::string& s) {
  for (char& c : s)
    if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) c = ' ';
}

std::string trimmed(const char* text) {
  std::string s = text != nullptr ? text : "";
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// A name from the caller wins over the one looked up for the file number. With neither, file 7 and
// error 11 give "  {File = file(7)  Err = 11} ", and a negative file number gives "last(-1)".
// Error 0 leaves out the Err part.
std::string file_part(int16_t file, const char* name, int16_t name_len, int16_t error) {
  std::string n;
  if (name != nullptr && name_len > 0) {
    n.assign(name, static_cast<size_t>(name_len));
  } else if (file >= 0) {
    char b[47];
    int16_t bl = 0;
    if (FILE_GETINFO_(file, nullptr, b, sizeof(b), &bl) == 0) n.assign(b, static_cast<size_t>(bl));
  }
  if (n.empty()) n = file >= 0 ? "file(" + std::to_string(file) + ")" : "last(-1)";
  int16_t e = error;
  if (e == LB_OMIT) {
    e = 0;
    FILE_GETINFO_(file, &e);
  }
  if (e == 0) return "  {File = " + n + "} ";
  return "  {File = " + n + "  Err = " + std::to_string(e) + "} ";
}

// The message is cut to 1000 characters in the event and to 60 in the line, but the file part is
// added after the cut, so a long message cannot push the file name and error out.
void build(const char* text, int16_t file, const char* fname, int16_t flen, int16_t error, int16_t action,
           bool with_file, std::string& event, std::string& line) {
  std::string fp = with_file ? file_part(file, fname, flen, error) : "";
  char prog[8];
  LB_PROGRAM_NAME(prog);
  // The length is given because prog has room for eight characters and no terminator.
  std::string p8(prog, 8);
  std::string t = trimmed(text);
  event.clear();
  char pn[6];
  if (LB_NAMED_PROCESS(pn) != 0) {
    std::string s(pn, 6);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    event += s + ":";
  }
  event += p8 + "-> " + t.substr(0, 1000) + fp;
  if (action == 1) event += " * ABEND *";
  if (action == 2) event += " * STOP *";
  int16_t f[8] = {};
  LB_TIME(LB_NOW, f);
  char hd[64];
  std::snprintf(hd, sizeof(hd), "** %2d:%02d:%02d * ", f[3], f[4], f[5]);
  char cp[16];
  // The remainders hold the numbers to two and three digits: processor 3 and pin 45 give "03,045".
  std::snprintf(cp, sizeof(cp), "%02d,%03d", LB_MYCPU() % 100, LB_MYPIN() % 1000);
  line = std::string(hd) + p8 + " * " + cp + " * " + t.substr(0, 60) + fp;
  line += action == 1 ? " * ABEND **" : action == 2 ? " * STOP **" : " **";
  // Filtering comes last so that control characters in program, process and file names are blanked
  // too.
  filter(event);
  filter(line);
}

void send_event(int16_t options, const std::string& text) {
  static char buf[4024];
  SSID jqs = SSID_MAKE("JQS", 0, 0);
  SSID sys = SSID_MAKE("TANDEM", 12, 0x4706);
  if (EMSINIT(buf, sizeof(buf), jqs, 0, TKN_TEXT, "", 0) != 0) return;
  int16_t minus1 = -1;
  if (options & 0x4000) EMSADDTOKENS(buf, sys, 0x0A02FDF6u, &minus1, 1);  // number -522
  if (options & 0x2000) EMSADDTOKENS(buf, sys, 0x0A020066u, &minus1, 1);  // number 102
  EMSADDTOKENS(buf, sys, TKN_TEXT, text.data(), static_cast<int16_t>(text.size()));
  uint16_t used = 0;
  // Only the used part of the buffer is sent; when the length reads as 0 the whole buffer goes.
  EMSGETTKN(buf, TKN_USED_LENGTH, &used, sizeof(used));
  EMS_COLLECTOR_SEND(buf, used != 0 ? used : static_cast<int32_t>(sizeof(buf)));
}

// The terminal is opened on first use and stays open. After a failed write it is closed and the
// number reset, so the next call opens it again; the failed line is not repeated.
void write_line(const std::string& line) {
  if (g_hometerm < 0) {
    const char* n = PLAT_HOMETERM_NAME();
    if (FILE_OPEN_(n, static_cast<int16_t>(std::strlen(n)), &g_hometerm, 0, 0, 1) != 0) g_hometerm = -1;
  }
  if (g_hometerm < 0) return;
  WRITEX(g_hometerm, line.data(), static_cast<int32_t>(line.size()));
  // AWAITIOX gets a copy, so whatever it stores there leaves g_hometerm intact for the close
  // below.
  int16_t f = g_hometerm;
  int16_t cc = AWAITIOX(&f, nullptr, nullptr, nullptr, 1000);
  if (cc != 0) {
    FILE_CLOSE_(g_hometerm);
    g_hometerm = -1;
  }
}

}  // namespace

void LB_LOGMSG_TEXTS(const char* text, int16_t file, const char* file_name, int16_t file_name_len, int16_t error,
                     int16_t action, char* event_text, int16_t event_max, char* line, int16_t line_max,
                     bool with_file) {
  std::string e, l;
  build(text, file, file_name, file_name_len, error, action, with_file, e, l);
  std::snprintf(event_text, static_cast<size_t>(event_max), "%s", e.c_str());
  std::snprintf(line, static_cast<size_t>(line_max), "%s", l.c_str());
}

void LB_LOGMSG(int16_t options, const char* text, int16_t file, const char* file_name, int16_t file_name_len,
               int16_t error, int16_t action) {
  // An explicit nonzero error is enough for a file part, even with no file or name: error 11 alone
  // shows as "last(-1)" with Err = 11. An omitted error alone adds nothing.
  bool with_file = file >= 0 || (file_name != nullptr && file_name_len > 0) || (error != LB_OMIT && error != 0);
  std::string event, line;
  build(text, file, file_name, file_name_len, error, action, with_file, event, line);
  if (options & 1) send_event(options, event);
  if (options & 2) write_line(line);
  // The process ends only after both outputs, or the message would be lost. abort and exit stand
  // behind the stop calls so that control cannot return to the caller.
  if (action == 1 || action == 2) {
    PROCESS_STOP_(nullptr, 2, action == 1 ? 1 : 0);
    PROCESS_STOP_(nullptr, 0, action == 1 ? 1 : 0);
    if (action == 1) std::abort();
    std::exit(0);
  }
}

int16_t LB_LOG_BOUND_EVENT(LB_LOG_BOUND& b, int64_t now_us, int64_t window_us, int64_t* held_out) {
  // With a window of 60,000,000, an event at 5,000,000 is logged, one at 20,000,000 is held, and
  // one at 65,000,000 is logged with a held count of 1, since a full window has then passed.
  if (b.window_start != 0 && now_us - b.window_start < window_us) {
    ++b.held;
    return 0;
  }
  if (held_out != nullptr) *held_out = b.held;
  b.held = 0;
  // 0 means that no line was written yet, so a clock reading of 0 is stored as 1.
  b.window_start = now_us != 0 ? now_us : 1;
  return -1;
}

int32_t LB_LOG_BOUND_DUE_CS(const LB_LOG_BOUND& b, int64_t now_us, int64_t window_us) {
  if (b.held <= 0) return -1;
  int64_t left = b.window_start + window_us - now_us;
  // Rounding up keeps a timer from firing before the window ends: 25,000 microseconds left give 3
  // centiseconds, not 2.
  return left <= 0 ? 0 : static_cast<int32_t>(std::min<int64_t>((left + 9999) / 10000, INT32_MAX));
}

int64_t LB_LOG_BOUND_TAKE(LB_LOG_BOUND& b, int64_t now_us) {
  int64_t n = b.held;
  b.held = 0;
  b.window_start = now_us != 0 ? now_us : 1;
  return n;
}

namespace {

// retry is 0 while id is usable, otherwise the earliest clock time for the next initialisation.
// initialised only tells that retry has had its first value.
struct COUNTER {
  int16_t initialised = 0;
  int64_t retry = 0;
  int16_t id = 0;
};

LB_MEAS_INIT_FN g_meas_init = nullptr;

void bump(COUNTER& c, const char* name16) {
  if (c.initialised == 0) {
    c.initialised = 1;
    // A retry time of 1 sends the first call into the initialisation below.
    c.retry = 1;
  }
  int64_t now = PLAT_MONO_US();
  if (c.retry != 0) {
    if (now < c.retry) return;
    c.retry = 0;
    if ((g_meas_init != nullptr ? g_meas_init : MEASCOUNTERBUMPINIT)(name16, &c.id) != 0) {
      c.retry = now + 300000000;
      return;
    }
  }
  // A failed bump is not made up later. Setting retry makes a call after the five minutes fetch a
  // new id first.
  if (MEASCOUNTERBUMP(c.id, 1) != 0) c.retry = now + 300000000;
}

COUNTER g_fixed[2];
struct NAMED {
  std::string name;
  COUNTER c;
};
// The first g_named_count entries are in use, each with a different name.
NAMED g_named[100];
int g_named_count = 0;

}  // namespace

void LB_MEAS_SET_INIT_HOOK(LB_MEAS_INIT_FN fn) {
  g_meas_init = fn;
  // Only the named counters are cleared; the two fixed ones keep their ids and retry times.
  for (NAMED& r : g_named) r = NAMED{};
  g_named_count = 0;
}

void LB_MEAS_BUMP_USER_COUNTER(int16_t kind) {
  if (kind == 1) bump(g_fixed[0], "TRANSACTIONS    ");
  if (kind == 2) bump(g_fixed[1], "CONNECTIVITY    ");
}

void LB_MEAS_CNAME(const char* name, int16_t name_len) {
  // "ACCUM-" takes 6 of the 16 characters of a counter name, which leaves 10 for the caller's
  // part.
  if (name_len < 0 || name_len > 10 || (name == nullptr && name_len > 0)) return;
  std::string n(name != nullptr ? name : "", static_cast<size_t>(name_len));
  NAMED* r = nullptr;
  for (int i = 0; i < g_named_count; ++i)
    if (g_named[i].name == n) r = &g_named[i];
  if (r == nullptr) {
    // Once 100 names are known, a new one is ignored while the known ones go on counting.
    if (g_named_count >= 100) return;
    r = &g_named[g_named_count++];
    r->name = n;
  }
  std::string m = "ACCUM-" + n;
  m.resize(16, ' ');
  bump(r->c, m.c_str());
}
