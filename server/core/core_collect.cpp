// The collection part in the server's processes: the main process's CPU
// records and the intake of collector data (message 1000), the CPU table
// services of the start-up and the clean-up task, the CPU collector
// (COLLECTOR-CPU), the Measure collector (COLLECTOR-MST) with its NSKCOM
// task, and the per-process services of the utilities.
#include "core/core_collect.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <string>

#include "collect/col_cpu.h"
#include "collect/col_history.h"
#include "collect/col_intake.h"
#include "collect/col_measure.h"
#include "collect/col_nskcom.h"
#include "core/core.h"
#include "core/core_pctrl.h"
#include "core/core_psf.h"
#include "core/core_tasks.h"
#include "wire/wire_pctrl.h"
#include "history/hs_batch.h"
#include "history/hs_db.h"
#include "history/hs_msg.h"
#include "history/hs_records.h"
#include "platform/base/bigendian.h"
#include "platform/base/errors.h"
#include "platform/files/fileinfo.h"
#include "platform/io/fileio.h"
#include "platform/proc/proc.h"
#include "platform/proc/registry.h"
#include "platform/time/time.h"
#include "runtime/lb_ams.h"
#include "runtime/lb_logmsg.h"
#include "runtime/lb_proc.h"
#include "runtime/lb_xmem.h"
#include "runtime/tds.h"
#include "util/ut_cmeas.h"
#include "util/ut_cpuinfo.h"
#include "util/ut_reply.h"
#include "util/ut_server.h"
#include "util/ut_service.h"
#include "util/ut_time.h"

CORE_COLLECT_COUNTERS CORE_COLLECT_STATS;

namespace {

INFO_CPU_STORE g_store;
bool g_store_ready = false;
int16_t* g_current_tag = nullptr;  // the 1000 message being loaded

void tds_wait(int32_t cs) { TDS_DELAY(cs); }

}  // namespace

INFO_CPU_STORE& CORE_INFO_CPU_STORE() { return g_store; }

bool CORE_OWN_COLLECTOR(int32_t pid) {
  if (pid <= 0) return false;
  const PCTRL_CONTROL* c = PCTRL_TASK_CONTROL();
  if (c == nullptr) return false;
  // What the registry said of each collector's handle is kept until the
  // registry changes (a record written or removed changes its folder): a
  // batch of every collector each interval then costs one stat.
  static std::map<std::array<int16_t, 10>, int32_t> verified;  // handle -> its live pid, 0 none
  static int64_t seen = 0;
  int64_t stamp = PLAT_PROC_REGISTRY_STAMP();
  if (stamp != seen || stamp == 0) {
    verified.clear();
    seen = stamp;
  }
  int32_t i = -1;
  void* p = nullptr;
  while (LB_AMS_GET_NEXT_ELEMENT(c->entries, i, p)) {
    const auto* e = static_cast<const PCTRL_ENTRY*>(p);
    if (e->kind != PCTRL_KIND_CPU || e->starts <= 0 || e->down != 0) continue;
    std::array<int16_t, 10> key;
    std::copy(e->handle, e->handle + 10, key.begin());
    auto it = verified.find(key);
    if (it == verified.end()) {
      PLAT_PROC_REC r;
      it = verified.emplace(key, PLAT_PROC_OF_HANDLE(e->handle, &r) ? r.pid : 0).first;
    }
    if (it->second == pid) return true;
  }
  return false;
}

void CORE_COLLECT_SERVICES_INIT() {
  static bool done = false;
  if (done) return;
  done = true;
  // The utilities' exact waits are task waits: the other tasks go on.
  UT_TDS_DELAY_SET(tds_wait, nullptr);
  UT_SERVICE_SET_PCTRL(ALLOCATE_PCTRL_MSG, FREE_PCTRL_MSG);
  UT_CMEAS_HOOKS h;
  h.measurement_start = MEASUREMENT_START_NO_WINDOW;
  h.subscribe = PSF_SUBSCRIBE;
  h.version_length = MEASURE_VERSION_INFO_GET_LENGTH;
  UT_CMEAS_SET_HOOKS(h);
  MEASUREMENT_SET_WAIT(tds_wait);
  // The version the main process learned comes with the configuration.
  MEASURE_VERSION_INFO_SET_SOURCE([](uint8_t rec[MEASURE_VERSION_INFO_LEN]) {
    if (SC_GET16(SC_MEAS_VERSION_STATE) != -1) return false;
    std::memcpy(rec, SERVER_CONFIG + SC_MEAS_VERSION, MEASURE_VERSION_INFO_LEN);
    return true;
  });
}

void CORE_HISTORY_CONFIG_FROM_SERVER(bool main_process) {
  HISTORY_CONFIG_DEFAULTS();
  HISTORY_CONFIG& hc = HISTORY_CONFIG_BLOCK();
  for (int16_t l = 1; l <= 4; ++l) {
    int o = SC_HISTORY_LEVEL(l);
    HISTORY_DB_ENTRY& e = hc.level[l - 1];
    if (int64_t d = SC_GET64(o + HL_DUMP_US); d > 0) e.dump_interval = d;
    if (int64_t d = SC_GET64(o + HL_DELETE_US); d > 0) e.delete_age = d;
    if (SC_GET16(o + HL_ENABLED) != -1) continue;
    std::string name = SC_GET_TEXT(o + HL_NAME);
    HISTORY_CONFIG_SET_NAME(l, name.data(), static_cast<int16_t>(name.size()));
  }
  hc.start_time = SC_GET64(SC_MAIN_START_TIME);
  HISTORY_SET_DEBUG3(SC_GET16(SC_DEBUG1 + 4) == -1);
  if (main_process) {
    HISTORY_CHECK_LEVELS();
    return;
  }
  // A child takes the levels as the main process found them.
  for (int16_t l = 1; l <= 4; ++l)
    hc.level[l - 1].enabled = hc.level[l - 1].name_length > 0 ? int16_t{-1} : int16_t{0};
  hc.history_flag = hc.level[0].enabled;
}

// ---- The main process ------------------------------------------------------

namespace {
// Learning the version waits for a short measurement: a task of its own, so
// the start-up goes on (its first call comes before the receive task runs).
// The Measure version, once known, goes into SERVER_CONFIG too: children get
// it with the configuration, and request 300 shows it.
void keep_version_in_config() {
  if (MEASURE_VERSION_INFO_RECORD().valid != -1 || SC_GET16(SC_MEAS_VERSION_STATE) == -1) return;
  uint8_t rec[MEASURE_VERSION_INFO_LEN];
  if (MEASURE_VERSION_INFO_GET(rec) != -1) return;
  std::memcpy(SERVER_CONFIG + SC_MEAS_VERSION, rec, MEASURE_VERSION_INFO_LEN);
  SC_PUT16(SC_MEAS_VERSION_STATE, -1);
}

void version_task() {
  TDS_TASK_SETNAME_HERE();
  MEASURE_VERSION_INFO_INIT(tds_wait);
  keep_version_in_config();
}
bool g_version_task_started = false;
}  // namespace

void MEASURE_VERSION_INFO_INIT() {
  CORE_COLLECT_SERVICES_INIT();
  if (MEASURE_VERSION_INFO_RECORD().valid == -1) {
    keep_version_in_config();
    return;
  }
  if (!g_version_task_started) {
    g_version_task_started = true;
    TDS_TASK_START(version_task, nullptr, 0);
    return;
  }
  MEASURE_VERSION_INFO_INIT(tds_wait);
  keep_version_in_config();
}

void INIT_INFO_CPU_FIRST_TIME() {
  CORE_COLLECT_SERVICES_INIT();
  INFO_CPU_STORE_INIT(g_store);
  g_store.hooks.verify = CORE_OWN_COLLECTOR;
  g_store.hooks.reply = [] {
    if (g_current_tag != nullptr) UT_REPLYX(nullptr, 0, nullptr, g_current_tag);
  };
  INIT_INFO_CPU_FIRST_TIME(g_store);
  g_store_ready = true;
  CORE_HISTORY_CONFIG_FROM_SERVER(true);
  CORE_HANDLERS_MAIN_INIT();
}

int16_t CORE_CPU_TABLE_HIGHEST() {
  if (!g_store_ready) return -1;
  return std::min<int16_t>(g_store.highest_cpu, static_cast<int16_t>(INFO_CPU_MAX - 1));
}

int CORE_CPU_TABLE_ACTIVE(CORE_CPU_SILENCE* out, int max) {
  if (!g_store_ready) return 0;
  int n = 0;
  // The receive clock is the processor clock; the caller compares with GMT.
  int64_t shift = JULIANTIMESTAMP() - JULIANTIMESTAMP(3);
  for (int16_t c = 0; c < INFO_CPU_MAX && n < max; ++c) {
    INFO_CPU* info = INFO_CPU_GET(g_store, c);
    if (info == nullptr || INFO_CPU_STATE(*info) != CPU_STATE_COLLECTING) continue;
    out[n].cpu = c;
    out[n].last_data_us = be_get_i64(info->rec, IC_CLOCK) + shift;
    ++n;
  }
  return n;
}

void RESET_CPU_COUNTERS(int16_t cpu, char state) {
  if (!g_store_ready) return;
  RESET_CPU_COUNTERS(g_store, cpu, static_cast<int16_t>(state));
}

int16_t CORE_LOWEST_CPU() {
  if (!g_store_ready) return -1;
  int16_t best = -1;
  int32_t low = 0;
  for (int16_t c = 0; c < INFO_CPU_MAX; ++c) {
    INFO_CPU* info = INFO_CPU_GET(g_store, c);
    if (info == nullptr || INFO_CPU_STATE(*info) != CPU_STATE_COLLECTING) continue;
    int32_t b = INFO_CPU_BUSY_TENTHS(*info);
    if (best < 0 || b < low) {
      best = c;
      low = b;
    }
  }
  return best;
}

void LOAD_KAVO_COLLECTOR_CPU(int16_t history_queue, char* message, int32_t count, const int16_t* receive_info) {
  // The array is the receive task's own; the tag goes to -1 once answered.
  auto* info = const_cast<int16_t*>(receive_info);
  int32_t uid = -1, pid = -1;
  if (PLAT_RECEIVE_PEER_OF_TAG(info[2], &uid, &pid) != PLAT_CCE) pid = -1;
  if (!g_store_ready) {
    UT_REPLYX(nullptr, 0, nullptr, &info[2], FESECVIOL);
    LB_XMEM_PUT(message);
    return;
  }
  g_store.hooks.history = [history_queue](const uint8_t* data, int16_t length) {
    if (history_queue < 0 || length <= 0) return;
    // Written by the $RECEIVE task, which never waits for room in a queue.
    int16_t attrs[] = {-1, history_queue, -2, -7};
    TDS_ITASK_WRITE(attrs, const_cast<char*>(reinterpret_cast<const char*>(data)), length);
  };
  g_current_tag = &info[2];
  int16_t r = LOAD_KAVO_COLLECTOR_CPU(g_store, reinterpret_cast<const uint8_t*>(message), count, pid);
  g_current_tag = nullptr;
  if (r == -1) ++CORE_COLLECT_STATS.batches;
  if (r > 0) {
    ++CORE_COLLECT_STATS.refused;
    UT_REPLYX(nullptr, 0, nullptr, &info[2], r);
  }
  LB_XMEM_PUT(message);
}

// ---- Topic values of a collector process -------------------------------------

namespace {

// A topic's value address once this process has one (the subscription waits
// until the topic is published; the collector goes on meanwhile).
const char* g_topic[3] = {nullptr, nullptr, nullptr};

void subscribe_task() {
  TDS_TASK_SETNAME_HERE();
  int16_t topic = 0;
  TDS_STARTUP_MSG_READ({&topic});
  if (topic < 1 || topic > 2) return;
  const char* v = nullptr;
  PSF_SUBSCRIBE(topic, &v);
  g_topic[topic] = v;
  for (;;) TDS_TASK_SUSPEND("TOPIC", 5);
}

void start_subscriptions() {
  for (int16_t t = 1; t <= 2; ++t) {
    TDS_TASK_START(subscribe_task, nullptr, 0);
    TDS_STARTUP_MSG_WRITE({t});
  }
}

const uint8_t* topic_value(int16_t t) {
  if (t < 1 || t > 2) return nullptr;
  return reinterpret_cast<const uint8_t*>(g_topic[t]);
}

int64_t g_history_due = 0;

bool history_due() {
  if (HISTORY_CONFIG_BLOCK().history_flag != -1) return false;
  if (g_history_due == 0) g_history_due = -HISTORY_CONFIG_BLOCK().start_time;
  return HISTORY_DUMP(g_history_due) == -1;
}

}  // namespace

// ---- COLLECTOR-CPU -------------------------------------------------------------

void TASK_COLLECTOR_CPU() {
  TDS_TASK_SETNAME_HERE();
  CORE_COLLECT_SERVICES_INIT();
  CORE_HISTORY_CONFIG_FROM_SERVER(false);
  start_subscriptions();
  static COLLECTOR_CPU c;
  static std::string main_name;
  static int64_t retries = 0;
  static int16_t retry_error = 0, retry_detail = 0;
  main_name = SC_GET_TEXT(SC_MAIN_NAME);
  c.cpu = LB_MYCPU();
  c.interval_cs = std::max<int32_t>(SC_GET32(SC_INTERVAL_CS), 100);
  c.process.cpu = c.cpu;
  c.process.main_process = main_name.data();
  c.process.main_process_length = static_cast<int16_t>(main_name.size());
  c.process.page_size = GSTATS.page_size > 0 ? GSTATS.page_size : 4096;
  c.process.retry_count = &retries;
  c.process.retry_error = &retry_error;
  c.process.retry_detail = &retry_detail;
  int16_t len = 0;
  if (MEASURE_VERSION_INFO_GET_LENGTH(22, len) == -1) c.ossns_record_length = len;
  c.hooks.send = [](const uint8_t* block, int32_t length) -> int16_t {
    static int16_t file = -1;
    static char buffer[65536];
    int32_t n = std::min<int32_t>(length, static_cast<int32_t>(sizeof buffer));
    std::memcpy(buffer, block, static_cast<size_t>(n));
    MAIN_KAVO_WRITEREAD(&file, buffer, n, 0);
    return 0;
  };
  c.hooks.topic = topic_value;
  c.hooks.history_due = history_due;
  COLLECTOR_HISTORY_HOOKS(c);
  COLLECTOR_CPU_INIT(c);
  // The Measure collector starts with the family and has the master
  // measurement ready some seconds later (one that runs already is known
  // within a moment): wait that long for it before the first look, else a
  // collector started with the family begins with a waiting sample.
  auto ready = [] { return g_topic[1] != nullptr && be_get_i16(g_topic[1], 0) == 0; };
  for (int i = 0; i < 200 && !ready(); ++i) TDS_DELAY(10);
  TASK_COLLECTOR_CPU_RUN(c);
  LB_LOGMSG(1, "CPU collector ended", -1, nullptr, 0, c.last_error);
  UT_STOP_PROGRAM(0);
}

// ---- COLLECTOR-MST -------------------------------------------------------------

void TASK_COLLECTOR_MST() {
  TDS_TASK_SETNAME_HERE();
  CORE_COLLECT_SERVICES_INIT();
  static COLLECTOR_MST m;
  m.cpu = LB_MYCPU();
  m.hooks.publish = [](int16_t topic, const uint8_t* data, int16_t length) {
    PSF_PUBLISH(topic, reinterpret_cast<const char*>(data), length);
  };
  // The master's own publication read back: waits until it is here.
  m.hooks.topic = [](int16_t topic) -> const uint8_t* {
    const char* v = nullptr;
    PSF_SUBSCRIBE(topic, &v);
    return reinterpret_cast<const uint8_t*>(v);
  };
  m.hooks.wait = tds_wait;
  m.hooks.end = [](bool abend, int16_t error) {
    LB_LOGMSG(1, "Measure collector ended", -1, nullptr, 0, error);
    UT_STOP_PROGRAM(abend ? int16_t{-1} : int16_t{0});
  };
  TASK_COLLECTOR_MST_RUN(m);
  UT_STOP_PROGRAM(0);
}

// ---- The NSKCOM task of the Measure collector -------------------------------

namespace {
int16_t g_nskcom_handle[10] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

bool nskcom_gone() {
  PLAT_PROC_REC r;
  return g_nskcom_handle[0] == -1 || !PLAT_PROC_OF_HANDLE(g_nskcom_handle, &r);
}
}  // namespace

void TASK_NSKCOM() {
  TDS_TASK_SETNAME_HERE();
  static NSKCOM_TASK t;
  char name[64];
  int16_t nl = 0;
  LB_MYPNAME(name, 47, &nl);
  t.own_name.assign(name, static_cast<size_t>(std::max<int16_t>(nl, 0)));
  t.interval_cs = SC_GET32(SC_INTERVAL_CS);
  t.hooks.create = [](int32_t* pid, std::string* out) -> int16_t {
    int16_t h[10], detail = 0, dl = 0;
    char desc[64];
    std::string prog = NSKCOM_PROGRAM;
    int16_t err = TDS_PROCESS_CREATE(prog.data(), static_cast<int16_t>(prog.size()), h, &detail, 2, nullptr, 0,
                                     desc, sizeof desc, &dl);
    if (err != 0) return err;
    PLAT_PROC_REC r;
    if (!PLAT_PROC_OF_HANDLE(h, &r)) return FENOTFOUND;
    *pid = r.pid;
    std::memcpy(g_nskcom_handle, h, sizeof h);
    out->assign(desc, static_cast<size_t>(dl));
    return 0;
  };
  t.hooks.start = [](const std::string& n, const uint8_t* startup, int16_t length) -> int16_t {
    return CORE_SEND_STARTUP(n.data(), static_cast<int16_t>(n.size()), reinterpret_cast<const char*>(startup), length);
  };
  t.hooks.stop = [](const std::string&) {
    if (g_nskcom_handle[0] != -1) PROCESS_STOP_(g_nskcom_handle);
    PROCESSHANDLE_NULLIT_(g_nskcom_handle);
  };
  t.hooks.reply = [](int16_t tag, const char* data, int16_t length) {
    int16_t tg = tag;
    UT_REPLYX(data, data != nullptr ? length : int16_t{0}, nullptr, &tg);
  };
  t.hooks.next = [](uint8_t block[NSKCOM_BLOCK_LEN], int32_t* sender) -> bool {
    char* b = nullptr;
    int32_t n = 0;
    // Every 10 seconds of quiet the utility is looked at: one that has gone
    // ends the wait.
    while (b == nullptr) {
      TDS_ITASK_READ_PTR();
      int16_t q = TDS_CURRENT_TCB()->own_queue;
      TDS_AWAITIOX(&q, &b, &n, nullptr, 1000);
      if (b == nullptr && nskcom_gone()) return false;
    }
    std::memset(block, 0, NSKCOM_BLOCK_LEN);
    std::memcpy(block, b, static_cast<size_t>(std::clamp<int32_t>(n, 0, NSKCOM_BLOCK_LEN)));
    LB_XMEM_PUT(b);
    int32_t uid = -1, pid = -1;
    if (PLAT_RECEIVE_PEER_OF_TAG(be_get_i16(block, 4), &uid, &pid) != PLAT_CCE) pid = -1;
    *sender = pid;
    return true;
  };
  t.hooks.utility_gone = nskcom_gone;
  t.hooks.publish = [](int16_t topic, const uint8_t* data, int16_t length) {
    PSF_PUBLISH(topic, reinterpret_cast<const char*>(data), length);
  };
  t.hooks.wait = tds_wait;
  t.hooks.config_time = [](int64_t* time) {
    const int16_t item = 140;
    char out[16];
    int16_t ol = 0;
    std::string f = NSKCOM_CONFIG_FILE;
    int16_t e = FILE_GETINFOLISTBYNAME_(f.data(), static_cast<int16_t>(f.size()), &item, 1, out, sizeof out, &ol);
    // No system configuration file in the node: nothing can change it.
    if (e == FENOTFOUND) {
      *time = 0;
      return true;
    }
    if (e != 0 || ol < 8) return false;
    *time = be_get_i64(out, 0);
    return true;
  };
  t.hooks.log = [](const char* text) { LB_LOGMSG(1, text); };
  TASK_NSKCOM_RUN(t);
  for (;;) TDS_TASK_SUSPEND("NSKCOM", 6);
}
