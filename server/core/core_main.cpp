// The first task of every process of the server: identity, run mode,
// settings and configuration, the publish/subscribe tasks, then the tasks of
// the run mode. Also the main process's clean-up task.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/core.h"
#include "core/core_collect.h"
#include "core/core_pctrl.h"
#include "core/core_psf.h"
#include "core/core_receive.h"
#include "core/core_tasks.h"
#include "history/hs_db.h"
#include "platform/base/bigendian.h"
#include "platform/base/clock.h"
#include "platform/base/errors.h"
#include "platform/io/fileio.h"
#include "platform/names/names.h"
#include "platform/node/node.h"
#include "platform/proc/pair.h"
#include "platform/proc/proc.h"
#include "platform/proc/procinfo.h"
#include "platform/proc/registry.h"
#include "platform/time/time.h"
#include "runtime/lb_logmsg.h"
#include "runtime/lb_otable.h"
#include "runtime/lb_proc.h"
#include "runtime/lb_time.h"
#include "runtime/lb_xmem.h"
#include "util/ut_cpuinfo.h"
#include "util/ut_fileinfo.h"
#include "util/ut_procinfo.h"
#include "util/ut_request.h"
#include "util/ut_selftest.h"
#include "util/ut_server.h"
#include "util/ut_service.h"

GSTATS_REC GSTATS;
const char CORE_VERSION_LINE[] = "Version 3.72 Build 2026-11-01    ";
int16_t CORE_STOP_WITH_ANCESTOR = -1;
int16_t CORE_HISTORY_STARTED = 0;
int16_t CORE_TOOK_OVER = 0;
uint8_t CORE_MEASURE_CONTROL[200];
char* CORE_START_STOP_BLOCK = nullptr;

namespace {

// How long (real time) the children wait for the backup's adoption.
constexpr int32_t CHILDREN_WAIT_FOR_PAIR_MS = 20000;

char g_startup[600];
int16_t g_startup_len = 0;
bool g_took_over = false;  // this process is a backup that took over

std::string trimmed(const char* p, size_t n) {
  std::string s(p, n);
  while (!s.empty() && (s.back() == ' ' || s.back() == 0)) s.pop_back();
  return s;
}

int16_t current_priority() {
  int16_t pri = 0;
  PROCESS_GETINFO_(nullptr, nullptr, 0, nullptr, &pri);
  return pri;
}

void start(TDS_TASK_PROC proc, int16_t* queue, int32_t depth, bool static_stack, int32_t size = 128000) {
  if (queue != nullptr) *queue = -1;
  if (static_stack) TDS_TASK_START(proc, queue, depth, 0, 0, 0, size);
  else TDS_TASK_START(proc, queue, depth);
}

}  // namespace

// What a backup needs to go on as the primary: the process settings, the
// configuration block and the startup message (with its length).
enum : int16_t { CKPT_SETTINGS = 1, CKPT_CONFIG = 2, CKPT_STARTUP = 3 };

namespace {
struct STARTUP_AREA {
  int16_t length;
  char text[600];
};
STARTUP_AREA g_startup_ckpt;

void checkpoint_areas() {
  PLAT_CHECKPOINT_AREA(CKPT_SETTINGS, &SETTINGS, sizeof SETTINGS);
  PLAT_CHECKPOINT_AREA(CKPT_CONFIG, SERVER_CONFIG, SERVER_CONFIG_LEN);
  PLAT_CHECKPOINT_AREA(CKPT_STARTUP, &g_startup_ckpt, sizeof g_startup_ckpt);
}

// After a takeover: the primary's startup message as it came by checkpoint.
void takeover_startup() {
  g_startup_len = std::clamp<int16_t>(g_startup_ckpt.length, 0, static_cast<int16_t>(sizeof g_startup));
  std::memcpy(g_startup, g_startup_ckpt.text, sizeof g_startup);
}
}  // namespace

// Called by the opener table once the backup has its startup sequence, and
// again when it is made anew.
void LB_CHECKPOINT_BACKUP() {
  g_startup_ckpt.length = g_startup_len;
  std::memcpy(g_startup_ckpt.text, g_startup, sizeof g_startup_ckpt.text);
  CHECKPOINTX(CKPT_SETTINGS);
  CHECKPOINTX(CKPT_CONFIG);
  CHECKPOINTX(CKPT_STARTUP);
  // A backup made anew gets the child table at once, not at the next change.
  if (const PCTRL_CONTROL* c = PCTRL_TASK_CONTROL(); c != nullptr) PCTRL_CHECKPOINT(*c);
}

[[noreturn]] void S_DISPLAY_HELP() {
  DELAY(500);
  int16_t f = -1;
  if (LB_FILE_OPEN_HOMETERM(&f) != 0 || f < 0) PROCESS_STOP_(nullptr, 0, 1);
  for (int i = 0; i < CONFIG_HELP_LINES(); ++i) {
    int16_t n = 0;
    const char* line = CONFIG_HELP_LINE(i, &n);
    WRITEX(f, line, n);
  }
  FILE_CLOSE_(f);
  PROCESS_STOP_();
  for (;;) {}
}

void INITIALIZE_GSTATS_SYSTEM() {
  std::memcpy(GSTATS.version, CORE_VERSION_LINE + 7, 5);
  int16_t me[10];
  PROCESSHANDLE_GETMINE_(me);
  int16_t mom[10];
  PROCESSHANDLE_NULLIT_(mom);
  PROCESS_GETINFO_(nullptr, nullptr, 0, nullptr, nullptr, mom);
  GSTATS.ancestor_len = 0;
  if (mom[0] != -1)
    PROCESSHANDLE_TO_FILENAME_(mom, GSTATS.ancestor, 47, &GSTATS.ancestor_len);
  UT_SERVER_SET_ANCESTOR(GSTATS.ancestor, GSTATS.ancestor_len);
  GSTATS.page_size = UT_PROCESSOR_MEMPAGESIZE();
  int16_t cpu = 0;
  int32_t pin = 0, node = 0;
  PROCESSHANDLE_DECOMPOSE_(me, &cpu, &pin, &node);
  GSTATS.system_number = node;
  NODENUMBER_TO_NODENAME_(node, GSTATS.system_name, 8, &GSTATS.system_name_len);
  UT_PROCESS_NAME4(GSTATS.own_name, 47, &GSTATS.own_name_len);
  std::string link = std::string(GSTATS.own_name, static_cast<size_t>(GSTATS.own_name_len)) + ".#KAVO";
  GSTATS.own_link_len = static_cast<int16_t>(std::min<size_t>(link.size(), 47));
  std::memcpy(GSTATS.own_link, link.data(), static_cast<size_t>(GSTATS.own_link_len));
  int64_t now = JULIANTIMESTAMP();
  GSTATS.local_offset_us = CONVERTTIMESTAMP(now, CT_GMT_TO_LCT) - now;
}

void INITIALIZE_OS_VERSION_FROM(char, int16_t release_major, int16_t release_minor, char letter, int16_t major,
                                int16_t minor) {
  if (letter < 'Q' && major < release_major) major = release_major;
  if (minor == 0) minor = release_minor;
  char series;
  switch (letter) {
    case 'L': series = 'B'; break;
    case 'M': series = 'C'; break;
    case 'N': series = 'D'; break;
    case 'O': series = 'E'; break;
    case 'P': series = 'F'; break;
    case 'Q': series = 'G'; break;
    case 'R': series = 'H'; break;
    case '?': series = '?'; break;
    default: series = 'I'; break;
  }
  char text[16];
  std::snprintf(text, sizeof text, "%c%02d.%02d", series, (major % 100 + 100) % 100, (minor % 100 + 100) % 100);
  SC_PUT16(SC_OS_VERSION_LEN, 6);
  std::memcpy(SERVER_CONFIG + SC_OS_VERSION, text, 6);
  int16_t d48 = -1, d47 = -1, g0612 = -1, later = -1;
  if (series == 'B' || series == 'C') {
    d48 = d47 = g0612 = later = 0;
  } else if (series == 'D') {
    if (std::memcmp(text, "D47", 3) < 0) d47 = 0;
    if (std::memcmp(text, "D48", 3) < 0) d48 = 0;
    g0612 = later = 0;
  } else if (series == 'G') {
    if (std::memcmp(text, "G06.12", 6) < 0) g0612 = 0;
  }
  SC_PUT16(SC_D48_OR_LATER, d48);
  SC_PUT16(SC_D47_OR_LATER, d47);
  SC_PUT16(SC_G0612_OR_LATER, g0612);
  SC_PUT16(SC_LATER_THAN_D, later);
}

void INITIALIZE_OS_VERSION() {
  char rl = '?';
  int16_t r1 = 0, r2 = 0;
  UT_GET_VERSION_RLSEID(&rl, &r1, &r2);
  int16_t w[2] = {0, 0};
  char letter = '?';
  int16_t major = 0, minor = 0;
  if (UT_PROCESSOR_GETINFOLIST_ITEM(nullptr, 0, nullptr, 3, w, 1) == 0) {
    letter = static_cast<char>((w[0] >> 8) & 0xff);
    major = static_cast<int16_t>(w[0] & 0xff);
  }
  if (UT_PROCESSOR_GETINFOLIST_ITEM(nullptr, 0, nullptr, 60, w, 1) == 0) minor = w[0];
  INITIALIZE_OS_VERSION_FROM(rl, r1, r2, letter, major, minor);
}

void INITIALIZE_REQUEST_CONFIG() {
  static char reply[32000];
  int16_t f = -1;
  if (FILE_OPEN_(SETTINGS.main_link, SETTINGS.main_link_len, &f) != 0 || f < 0) PROCESS_STOP_();
  be_put_i16(reply, 0, 44);
  be_put_i16(reply, 2, 1004);
  int32_t n = 0;
  WRITEREADX(f, reply, 4, sizeof reply, &n);
  int16_t err = 0;
  FILE_GETINFO_(f, &err);
  if (err != 0) PROCESS_STOP_();
  if (n > 4) std::memcpy(SERVER_CONFIG, reply + 4, static_cast<size_t>(std::min(n - 4, SERVER_CONFIG_LEN)));
  FILE_CLOSE_(f);
}

namespace {

int32_t default_write_rate() {
  int16_t type = 0, model = 0;
  if (UT_PROCESSOR_GETINFOLIST_ITEM(nullptr, 0, nullptr, 2, &type, 1) != 0) type = 0;
  if (UT_PROCESSOR_GETINFOLIST_ITEM(nullptr, 0, nullptr, 47, &model, 1) != 0) model = 0;
  if (type <= 8) return 300000;
  if (type >= 10) return 900000;
  static const int32_t by_model[] = {300000, 400000, 500000, 600000, 700000, 800000, 800000, 800000,
                                     800000, 800000, 300000, 300000, 800000, 600000, 400000};
  return model >= 0 && model < 15 ? by_model[model] : 800000;
}

void main_process_values() {
  char pf[64];
  int16_t pl = 0;
  PROCESS_GETINFO_(nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr,
                   nullptr, nullptr, pf, 47, &pl);
  SC_PUT_TEXT(SC_PROGRAM_FILE, pf, pl, 47);
  // The product subvolume: volume and subvolume of the program file.
  std::string prog(pf, static_cast<size_t>(pl));
  size_t dot = prog.find('.', prog.find('$'));
  size_t dot2 = dot == std::string::npos ? dot : prog.find('.', dot + 1);
  std::string subvol = dot2 == std::string::npos ? prog : prog.substr(0, dot2);
  SC_PUT_TEXT(SC_PRODUCT_SUBVOL, subvol.data(), static_cast<int16_t>(subvol.size()), 47);
  const std::string& os = NODE_CURRENT().os_image;
  SC_PUT_TEXT(SC_OSIMAGE_FILE, os.data(), static_cast<int16_t>(os.size()), 47);
  char serial[16];
  int16_t sl = 0;
  if (GETSYSTEMSERIALNUMBER(serial, 8, &sl) == 0) {
    SC_PUT16(SC_SERIAL_LEN, sl);
    std::memcpy(SERVER_CONFIG + SC_SERIAL, serial, static_cast<size_t>(std::min<int16_t>(sl, 8)));
  }
  INITIALIZE_OS_VERSION();
  SC_PUT64(SC_TCPIP_WRITE_LIMIT, default_write_rate());
}

void history_levels() {
  const int32_t ext[4][3] = {{1200, 1200, 48}, {5000, 5000, 50}, {2500, 2500, 25}, {1200, 1200, 16}};
  const char* msg[4] = {"History disabled", "History disabled - HST02DB", "History disabled - HST03DB",
                        "History disabled - HST04DB"};
  for (int l = 1; l <= 4; ++l) {
    int o = SC_HISTORY_LEVEL(l);
    if (SC_GET16(o + HL_ENABLED) != -1) continue;
    std::string name = SC_GET_TEXT(o + HL_NAME);
    std::vector<char> buf(name.begin(), name.end());
    buf.resize(64);
    if (UT_CHECK_FILE(0, buf.data(), 47, static_cast<int16_t>(name.size()), 0, 18, 4000, ext[l - 1][0],
                      ext[l - 1][1], static_cast<int16_t>(ext[l - 1][2])) == -1)
      continue;
    LB_LOGMSG(0x2001, msg[l - 1]);
    for (int k = l; k <= 4; ++k) SC_PUT16(SC_HISTORY_LEVEL(k) + HL_ENABLED, 0);
    break;
  }
  SC_PUT16(SC_HISTORY_ENABLED, SC_GET16(SC_HISTORY_LEVEL(1) + HL_ENABLED));
}

}  // namespace

void INITIALIZE() {
  if (!LB_NAMED_PROCESS()) S_DISPLAY_HELP();
  g_startup_len = 0;
  std::memset(g_startup, 0, sizeof g_startup);
  LB_GET_STARTUP_MSG(g_startup, 594, &g_startup_len);
  std::string out = g_startup_len >= 66 ? trimmed(g_startup + 42, 24) : "";
  SETTINGS.out_file_len = static_cast<int16_t>(std::min<size_t>(out.size(), 47));
  CONFIG_SET_DEFAULTS();
  SETTINGS.out_file_len = static_cast<int16_t>(std::min<size_t>(out.size(), 47));
  std::memcpy(SETTINGS.out_file, out.data(), static_cast<size_t>(SETTINGS.out_file_len));
  std::string link = out + ".#KAVO";
  SETTINGS.main_link_len = static_cast<int16_t>(std::min<size_t>(link.size(), 48));
  std::memcpy(SETTINGS.main_link, link.data(), static_cast<size_t>(SETTINGS.main_link_len));
  const char* text = g_startup + 66;
  int16_t tl = g_startup_len > 66 ? static_cast<int16_t>(g_startup_len - 66) : 0;
  if (!CONFIG_PARSE_RUN_TEXT(text, tl)) S_DISPLAY_HELP();
  if (SETTINGS.run_mode != RUN_KAVO && SETTINGS.run_mode != RUN_TEST) {
    INITIALIZE_REQUEST_CONFIG();
    return;
  }
  main_process_values();
  static char param[1100];
  int16_t plen = 0;
  if (LB_GET_PARAM_MSG(param, 1028, &plen) > 0 || plen > 0) INITIALIZE_PARAM(param, plen);
  CONFIG_NORMALIZE_INTERVAL();
  int16_t cur = current_priority();
  CONFIG_NORMALIZE_PRIORITIES(cur);
  int16_t main = SC_GET16(SC_PRIORITY_MAIN);
  if (main != cur) {
    int16_t me[10];
    PROCESSHANDLE_GETMINE_(me);
    PROCESS_SETINFO_(-1, -1, nullptr, 0, me, 42, &main, 1);
  }
  CONFIG_NORMALIZE_REST();
  SC_PUT64(SC_MAIN_START_TIME, JULIANTIMESTAMP());
  history_levels();
  if (SETTINGS.backup_wanted == -1) LB_OTABLE_BACKUPCPU(SETTINGS.backup_cpu);
  std::string started = std::string("Started - ") + CORE_VERSION_LINE;
  LB_LOGMSG(3, started.c_str());
}

void START_CPU_COLLECTORS(int16_t pctrl_queue) {
  PCTRL_QUEUE_DATA(pctrl_queue, 2, LB_MYCPU());
  PCTRL_QUEUE_DATA(pctrl_queue, 5, -1);
  for (int16_t cpu = 0; cpu <= CORE_CPU_TABLE_HIGHEST(); ++cpu)
    if (UT_CPU_UP(cpu)) PCTRL_QUEUE_DATA(pctrl_queue, 1, cpu);
}

namespace {

// The CPUs whose collector has gone silent: reset ('4') and their collector
// stopped, which process control then starts again. At the minute check,
// silent is no data for three intervals; at every look (and at the minute),
// a sample half an interval overdue (no data for an interval and a half)
// from a collector whose process is stopped by a signal: it answers nothing
// and would send its stale interval when it goes on. A collector that waits
// for a master measurement (state '3') sends only now and then and is not
// looked at.
void stop_silent_collectors(int16_t pctrl, bool minute) {
  if (SC_GET16(SC_DEBUG1 + 6) == -1) return;
  const int64_t now = JULIANTIMESTAMP(), interval = SC_GET64(SC_INTERVAL_US);
  CORE_CPU_SILENCE cpus[16];
  const int n = CORE_CPU_TABLE_ACTIVE(cpus, 16);
  const PCTRL_CONTROL* c = PCTRL_TASK_CONTROL();
  for (int i = 0; i < n; ++i) {
    const int64_t silent = now - cpus[i].last_data_us;
    if (silent < interval + interval / 2) continue;
    if (!(minute && silent >= 3 * interval) &&
        (c == nullptr || !PCTRL_COLLECTOR_SUSPENDED(*c, cpus[i].cpu)))
      continue;
    RESET_CPU_COUNTERS(cpus[i].cpu, '4');
    PCTRL_QUEUE_DATA(pctrl, 3, cpus[i].cpu);
  }
}

}  // namespace

void TASK_CLEANUP() {
  TDS_TASK_SETNAME_HERE();
  int16_t pctrl = -1;
  TDS_STARTUP_MSG_READ({&pctrl});
  TDS_DELAY(6000);
  // The CPUs are looked at every half interval too: a stopped collector
  // costs its CPU the interval it stopped in, not the minute.
  const int32_t look = std::max<int32_t>(SC_GET32(SC_INTERVAL_CS) / 2, 100);
  for (;;) {
    // The minute mark as a time: a look that ends close to it (or, on a
    // busy host, after it) must not make the next mark the one waited for.
    const int64_t minute_at = JULIANTIMESTAMP() + int64_t{LB_COMPUTE_WAIT_MINUTE(0)} * 10000;
    auto left_cs = [minute_at] { return static_cast<int32_t>((minute_at - JULIANTIMESTAMP()) / 10000); };
    while (left_cs() > look) {
      TDS_DELAY(look);
      stop_silent_collectors(pctrl, false);
    }
    if (left_cs() > 0) UT_TDS_DELAY_EXACT(left_cs());
    MEASURE_VERSION_INFO_INIT();
    PCTRL_QUEUE_DATA(pctrl, 11, -1);
    stop_silent_collectors(pctrl, true);
    TDS_DELAY(500);
  }
}

int16_t CORE_SEND_STARTUP(const char* descriptor, int16_t descriptor_len, const char* startup, int startup_len) {
  constexpr int32_t kLimitCs = 6000;
  int16_t f = -1;
  int16_t err = TDS_FILE_OPEN_NOWAIT(kLimitCs, descriptor, descriptor_len, &f);
  if (err != 0 || f < 0) {
    if (f >= 0) TDS_FILE_CLOSE(&f);
    return err != 0 ? err : int16_t{FENOTOPEN};
  }
  if (WRITEX(f, startup, startup_len) != PLAT_CCE) FILE_GETINFO_(f, &err);
  if (err == 0) {
    int16_t w = f;
    int32_t count = 0;
    TDS_AWAITIOX(&w, nullptr, &count, nullptr, kLimitCs);
    TDS_FILE_GETINFO(w, &err);
    if (err == FETIMEDOUT) CANCEL(f);
  }
  TDS_FILE_CLOSE(&f);
  return err == 70 ? int16_t{0} : err;
}

int16_t CORE_CHILD_START(const char* run_text, int16_t cpu, int16_t priority, int16_t* handle, char* descriptor,
                         int16_t descriptor_max, int16_t* descriptor_len) {
  std::string prog = SC_GET_TEXT(SC_PROGRAM_FILE);
  int16_t h[10], detail = 0, dl = 0;
  char desc[64];
  // A child made for a CPU runs on that CPU's cores, with the priority of
  // its kind (outside 1 to 199: the creator's).
  int16_t processor = cpu >= 0 && cpu < PLAT_PROC_CPU_COUNT() ? cpu : int16_t{-1};
  int16_t prio = priority >= 1 && priority <= 199 ? priority : int16_t{-1};
  int16_t err = TDS_PROCESS_CREATE(prog.data(), static_cast<int16_t>(prog.size()), h, &detail, 2, nullptr, 0, desc,
                                   sizeof desc, &dl, nullptr, 0, processor, prio);
  if (err != 0) return err;
  std::string vol = g_startup_len >= 18 ? trimmed(g_startup + 2, 16) : "$DATA.KAVO";
  std::string in = g_startup_len >= 42 ? trimmed(g_startup + 18, 24) : PLAT_HOMETERM_NAME();
  std::string own(GSTATS.own_name, static_cast<size_t>(std::max<int16_t>(GSTATS.own_name_len, 0)));
  char st[600];
  int sl = PLAT_BUILD_STARTUP_MSG(st, vol.c_str(), in.c_str(), own.c_str(), run_text);
  err = CORE_SEND_STARTUP(desc, dl, st, sl);
  if (err != 0) {
    PROCESS_STOP_(h);
    return err;
  }
  if (handle != nullptr) std::memcpy(handle, h, sizeof h);
  if (descriptor != nullptr) {
    int16_t n = std::min(descriptor_max, dl);
    std::memcpy(descriptor, desc, static_cast<size_t>(std::max<int16_t>(n, 0)));
    if (descriptor_len != nullptr) *descriptor_len = n;
  }
  return 0;
}

namespace {

void s_init() {
  if (SETTINGS.stop_on_request == -1) SETSTOP(0);
  PSF_MASTER_QUEUE = PSF_PUBLISH_QUEUE = PSF_SUBSCRIBE_QUEUE = -1;
  UT_SERVICE_SET_RELEASE(SC_GET16(SC_D47_OR_LATER) == -1);
  UT_DEBUG1_SET(SC_GET16(SC_DEBUG1) == -1);
  UT_SERVER_SET_DEBUG2(SC_GET16(SC_DEBUG1 + 2) == -1);
}

void s_operation_kavo() {
  CORE_STOP_WITH_ANCESTOR = 0;
  char name[64];
  int16_t nl = 0;
  LB_MYPNAME(name, 47, &nl);
  SC_PUT_TEXT(SC_MAIN_NAME, name, nl, 47);
  CORE_START_STOP_BLOCK = static_cast<char*>(LB_XMEM_GET_FIXED(64));
  std::memset(CORE_START_STOP_BLOCK, 0, 64);
  MEASURE_VERSION_INFO_INIT();
  INIT_INFO_CPU_FIRST_TIME();
  static int16_t pctrl = -1, history = -1, accept = -1;
  // The primary had started history: it goes on at once, before the tasks
  // start, so that the intervals of the takeover are written too (the
  // collectors' first messages to the new primary, and the primary's own
  // that its batching task files again).
  if (g_took_over) HISTORY_STARTED = -1;
  start(TASK_PCTRL, &pctrl, 500, true);
  TDS_STARTUP_MSG_WRITE32({0});
  start(TASK_CLEANUP, nullptr, 0, false);
  TDS_STARTUP_MSG_WRITE({pctrl});
  start(TASK_COLLECTOR_HISTORY, &history, 4000, true);
  TDS_STARTUP_MSG_WRITE({pctrl});
  TDS_STARTUP_MSG_WRITE32({0});
  start(TASK_TCPIP_ACCEPT, &accept, 10, true);
  start(TASK_RECEIVE, nullptr, 0, true);
  TDS_STARTUP_MSG_WRITE({pctrl, history, accept});
  start(TASK_TMF, nullptr, 0, false);
  TDS_STARTUP_MSG_WRITE({history});
  START_CPU_COLLECTORS(pctrl);
  int16_t count = std::clamp<int16_t>(SC_GET16(SC_TCPIP_INFO_COUNT), 0, TI_MAX);
  for (int16_t i = 0; i < count; ++i) {
    int o = SC_TCPIP_ENTRY(i);
    if (SC_GET16(o + TI_PORT) <= 0) continue;
    for (int k = 0; k < 3; ++k)
      TCPIP_TASK_START(CORE_START_STOP_BLOCK, SERVER_CONFIG + o, GSTATS.listener_counters[i], pctrl, accept);
  }
  if (!g_took_over) {
    TDS_DELAY(6000);
    int64_t due = 0;
    while (HISTORY_DUMP(&due) == 0) TDS_DELAY(100);
  }
  CORE_HISTORY_STARTED = -1;
  PCTRL_QUEUE_DATA(pctrl, 9, -1);
}

void s_operation_collector_cpu() {
  start(TASK_RECEIVE_COLLECTOR_CPU, nullptr, 0, true);
  start(TASK_COLLECTOR_CPU, nullptr, 0, false);
}

void s_operation_collector_mst() {
  static int16_t nskcom = -1;
  start(TASK_NSKCOM, &nskcom, 200, true);
  start(TASK_RECEIVE_COLLECTOR_MST, nullptr, 0, true);
  TDS_STARTUP_MSG_WRITE({nskcom});
  start(TASK_COLLECTOR_MST, nullptr, 0, false);
}

void s_operation_general_server() {
  // Every general server takes the history levels as the main process found
  // them, once, before its tasks: the writer, the consolidation, and the
  // request handlers (242 answers from them in whichever server runs it).
  CORE_HISTORY_CONFIG_FROM_SERVER(false);
  char* ddf = static_cast<char*>(LB_XMEM_GET_FIXED(32));
  std::memset(ddf, 0, 32);
  if (SETTINGS.role_consolidation == -1) {
    start(TASK_DB_HSTXXDB_CONSOLIDATE, nullptr, 0, true);
    LB_OTABLE_CPU_LIMIT(SC_GET16(SC_CPU_LIMIT_CONSOL));
  }
  static int16_t general = -1, expand = -1;
  start(TASK_KAVO_GENERAL_SERVER, &general, 200, true);
  DDF_INIT(ddf, general);
  TDS_STARTUP_MSG_WRITE32({0});
  if (SETTINGS.role_expand == -1) {
    start(TASK_EXPAND, &expand, 200, true, 256000);
    TDS_STARTUP_MSG_WRITE32({0});
  }
  start(TASK_RECEIVE_GENERAL_SERVER, nullptr, 0, false);
  TDS_STARTUP_MSG_WRITE({general, static_cast<int16_t>(SETTINGS.role_expand == -1 ? expand : -1)});
}

void s_operation_test() {
  LB_LOGMSG(2, "Internal testing - Started");
  UT_RUN_INTERNAL_TESTS();
  LB_LOGMSG(2, "Internal testing - Completed");
  PROCESS_STOP_();
}

}  // namespace

void CORE_USER_MAIN() {
  std::memset(CORE_MEASURE_CONTROL, 0xff, sizeof CORE_MEASURE_CONTROL);
  // Every process the family starts (its children, the utilities they run)
  // ends with its creator: none is left behind by a main process that ends
  // by a signal or a takeover. The backup of the pair is not bound.
  PLAT_PROC_SET_CHILDREN_END_WITH_ME(true);
  CORE_STOP_WITH_ANCESTOR = -1;
  CORE_HISTORY_STARTED = 0;
  INITIALIZE_GSTATS_SYSTEM();
  checkpoint_areas();
  // A backup returns here only when it takes over, with the settings, the
  // configuration and the startup message of its primary by checkpoint.
  if (LB_OTABLE_NORMAL_STARTUP() != 0) {
    INITIALIZE();
  } else {
    takeover_startup();
    INITIALIZE_GSTATS_SYSTEM();
    g_took_over = true;
    CORE_TOOK_OVER = -1;
    LB_LOGMSG(3, "Backup took over - it is the primary now");
  }
  // The children of process control of a main process with a backup
  // outlive its end for a while: the backup that takes over adopts them
  // (the child table goes to it by checkpoint), so no interval in their
  // hands is lost.
  if (SETTINGS.run_mode == RUN_KAVO && SETTINGS.backup_wanted == -1)
    PCTRL_SET_ADOPTION_WAIT(CHILDREN_WAIT_FOR_PAIR_MS);
  TDS_TASK_SETNAME_HERE();
  LB_OTABLE_CPU_LIMIT(SC_GET16(SC_CPU_LIMIT));
  s_init();
  start(TASK_PSF_MASTER, &PSF_MASTER_QUEUE, 100, false);
  start(TASK_PSF_PUBLISH, &PSF_PUBLISH_QUEUE, 100, false);
  start(TASK_PSF_SUBSCRIBE, &PSF_SUBSCRIBE_QUEUE, 100, false);
  switch (SETTINGS.run_mode) {
    case RUN_KAVO: s_operation_kavo(); break;
    case RUN_COLLECTOR_MST: s_operation_collector_mst(); break;
    case RUN_COLLECTOR_CPU: s_operation_collector_cpu(); break;
    case RUN_SERVER_GENERAL: s_operation_general_server(); break;
    case RUN_TEST: s_operation_test(); break;
    default: LB_LOGMSG(1, "Startup parameter for mode not specified or invalid", -1, nullptr, 0, LB_OMIT, 2);
  }
  TDS_TASK_STOP();
}
