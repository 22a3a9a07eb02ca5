// kavo-pctrltest: process control against stand-in general servers, for the
// integration test. Startup text:
//   MAIN            the main process: process control and the main receive
//                   task of the server; it plays a connection task, queues
//                   requests the way the dispatcher does and writes what
//                   comes back as "key value" lines to <node>/pctrl.out
//   MAIN takeover   the same as a process pair: the primary makes its
//                   backup and two children, then abends; the backup takes
//                   the children over and reports
//   SERVER-GENERAL  (with any role word) a stand-in general server: the
//                   server's general-server receive task and a task that
//                   answers each request; the request's data after its
//                   200-byte header is a command:
//                     ECHO text   answered "PID <pid> ECHO text"
//                     GATE name   blocks the process until the file <node>/gate.name
//                                 exists (a minute at most), then answers
//                     DIE name    the first time (no file <node>/die.name): ends
//                                 the process before answering
//                     FWD q text  first sends the main process a reply of its
//                                 own (message 1001) for reply queue q
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <functional>
#include <utility>
#include <string>
#include <vector>

#include "core/core.h"
#include "core/core_pctrl.h"
#include "core/core_receive.h"
#include "core/core_tasks.h"
#include "wire/wire_dispatch.h"
#include "wire/wire_header.h"
#include "wire/wire_pctrl.h"
#include "platform/base/bigendian.h"
#include "platform/base/clock.h"
#include "platform/node/node.h"
#include "platform/proc/proc.h"
#include "runtime/lb_otable.h"
#include "runtime/lb_xmem.h"
#include "util/ut_reply.h"

// Room for a thousand queued messages.
int32_t LB_XMEM_INITIAL_SIZE() { return 80000000; }

namespace {

// Results go to <node>/pctrl.out (a created process's standard output is not
// its launcher's).
void out(const std::string& key, const std::string& value) {
  std::ofstream(NODE_CURRENT().root + "/pctrl.out", std::ios::app) << key << " " << value << "\n";
}

// ---- the stand-in general server ----

int16_t g_general = -1;

void standin_general() {
  TDS_TASK_SETNAME("STANDIN", 7);
  for (;;) {
    TDS_ITASK_READ_PTR();
    int16_t q = TDS_CURRENT_TCB()->own_queue;
    char* m = nullptr;
    int32_t n = 0;
    TDS_AWAITIOX(&q, &m, &n);
    if (m == nullptr) continue;
    int16_t tag = PCTRL_MSG_GET_I16(m, PM_REPLY_TAG);
    int32_t len = PCTRL_MSG_DATA_LENGTH(m);
    int32_t off = PCTRL_MSG_REQUEST_OFFSET(m);
    std::string cmd;
    if (len > off + HEADER_STD_LENGTH)
      cmd.assign(PCTRL_MSG_DATA(m) + off + HEADER_STD_LENGTH, static_cast<size_t>(len - off - HEADER_STD_LENGTH));
    if (cmd.rfind("GATE ", 0) == 0) {
      std::string gate = NODE_CURRENT().root + "/gate." + cmd.substr(5);
      for (int i = 0; i < 6000 && access(gate.c_str(), F_OK) != 0; ++i) usleep(10000);
    }
    if (cmd.rfind("DIE ", 0) == 0) {
      std::string marker = NODE_CURRENT().root + "/die." + cmd.substr(4);
      if (access(marker.c_str(), F_OK) != 0) {
        std::ofstream(marker) << getpid();
        _exit(9);
      }
    }
    if (cmd.rfind("FWD ", 0) == 0) {
      // A reply of its own to the main process (message 1001), for the
      // reply queue the command names: "FORWARDED <text>".
      std::istringstream w(cmd.substr(4));
      int queue = -1;
      std::string text;
      w >> queue >> text;
      char* f = ALLOCATE_PCTRL_MSG();
      PCTRL_MSG_SET_I16(f, PM_REPLY_TASK, static_cast<int16_t>(queue));
      std::string d = "FORWARDED " + text;
      PCTRL_MSG_SET_DATA(f, d.data(), static_cast<int32_t>(d.size()));
      static int16_t main_file = -1;
      MAIN_KAVO_WRITEREAD(&main_file, f, PCTRL_MSG_TOTAL_LENGTH(f), 0);
      FREE_PCTRL_MSG(f);
    }
    if (PCTRL_MSG_GET_I16(m, PM_TYPE) == PCTRL_TYPE_DISCONNECT) {
      UT_REPLYX(nullptr, 0, nullptr, &tag);
    } else {
      std::string r = "PID " + std::to_string(getpid()) + " " + cmd;
      PCTRL_MSG_SET_DATA(m, r.data(), static_cast<int32_t>(r.size()));
      PCTRL_MSG_SET_REQUEST_OFFSET(m, 0);
      UT_REPLYX(m, static_cast<int16_t>(PCTRL_MSG_TOTAL_LENGTH(m)), nullptr, &tag);
    }
    FREE_PCTRL_MSG(m);
  }
}

void child_main() {
  CONFIG_SET_DEFAULTS();
  SETTINGS.run_mode = RUN_SERVER_GENERAL;
  INITIALIZE_GSTATS_SYSTEM();
  CORE_STOP_WITH_ANCESTOR = -1;
  char main_name[64];
  int16_t mn = SMU_STARTUP_GETTEXT_("OUT", 3, main_name, 47);
  std::string link = std::string(main_name, static_cast<size_t>(mn > 0 ? mn : 0)) + ".#KAVO";
  SETTINGS.main_link_len = static_cast<int16_t>(link.size());
  std::memcpy(SETTINGS.main_link, link.data(), link.size());
  TDS_TASK_START(standin_general, &g_general, 200, 0, 0, 0, 128000);
  TDS_TASK_START(TASK_RECEIVE_GENERAL_SERVER, nullptr, 0, 0, 0, 0, 128000);
  TDS_STARTUP_MSG_WRITE({g_general, -1});
  TDS_TASK_STOP();
}

// ---- the main process ----

int16_t g_pctrl = -1, g_replies = -1;

// Queues one request the way the dispatcher does: type, code 203, this
// task's queue for the reply, the client id and the key.
void request(int16_t type, const std::string& key, const std::string& cmd, int64_t client) {
  std::string req(HEADER_STD_LENGTH, ' ');
  std::memcpy(&req[HS_MSG_NBR], "000044", 6);
  std::memcpy(&req[HS_SUB_MSG_NBR], "000203", 6);
  std::memcpy(&req[HS_HEADER_LENGTH], "000200", 6);
  // The command also in the request context: an error reply carries it back.
  std::memcpy(&req[HS_REQUEST_CONTEXT], cmd.data(), std::min<size_t>(cmd.size(), HS_REQUEST_CONTEXT_LENGTH));
  req += cmd;
  char digits[8];
  std::snprintf(digits, sizeof digits, "%06zu", req.size());
  std::memcpy(&req[HS_MSG_LENGTH], digits, 6);
  PCTRL_QUEUE_DATA(g_pctrl, type, 203, g_replies, client, PCTRL_OMIT, key.data(), static_cast<int32_t>(key.size()),
                   nullptr, 0, nullptr, 0, nullptr, req.data(), static_cast<int32_t>(req.size()));
}

// The next reply: "PID <pid> <cmd>", "ERR <context>|<text>", or "NONE"
// after the limit (centiseconds of the node clock).
std::string reply(int32_t limit_cs = 20000) {
  TDS_ITASK_READ_PTR();
  int16_t q = g_replies;
  char* m = nullptr;
  int32_t n = 0;
  TDS_AWAITIOX(&q, &m, &n, nullptr, limit_cs);
  if (m == nullptr) return "NONE";
  std::string d(PCTRL_MSG_DATA(m), static_cast<size_t>(PCTRL_MSG_DATA_LENGTH(m)));
  FREE_PCTRL_MSG(m);
  if (d.rfind("PID ", 0) == 0) return d;
  if (d.size() < HEADER_STD_LENGTH) return "SHORT " + d;
  std::string ctx = d.substr(HS_REQUEST_CONTEXT, HS_REQUEST_CONTEXT_LENGTH);
  while (!ctx.empty() && ctx.back() == ' ') ctx.pop_back();
  std::string text = d.substr(HS_ERROR_TEXT, HS_ERROR_TEXT_LENGTH);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return "ERR " + std::string(1, d[HS_ERROR_INDICATOR]) + " " + ctx + "|" + text;
}

std::string pid_of(const std::string& r) {
  if (r.rfind("PID ", 0) != 0) return "";
  return r.substr(4, r.find(' ', 4) - 4);
}
std::string cmd_of(const std::string& r) {
  if (r.rfind("PID ", 0) != 0) return r;
  return r.substr(r.find(' ', 4) + 1);
}

const PCTRL_ENTRY* entry_by_key(const std::string& key) {
  const PCTRL_CONTROL* c = PCTRL_TASK_CONTROL();
  int32_t i = -1;
  void* p = nullptr;
  while (c != nullptr && LB_AMS_GET_NEXT_ELEMENT(c->entries, i, p)) {
    auto* e = static_cast<const PCTRL_ENTRY*>(p);
    if (e->key_length == static_cast<int16_t>(key.size()) && std::memcmp(e->key, key.data(), key.size()) == 0)
      return e;
  }
  return nullptr;
}
const PCTRL_ENTRY* entry_by_role(int16_t role) {
  const PCTRL_CONTROL* c = PCTRL_TASK_CONTROL();
  int32_t i = -1;
  void* p = nullptr;
  while (c != nullptr && LB_AMS_GET_NEXT_ELEMENT(c->entries, i, p)) {
    auto* e = static_cast<const PCTRL_ENTRY*>(p);
    if (e->role == role) return e;
  }
  return nullptr;
}
int32_t entry_pid(const PCTRL_ENTRY* e) {
  if (e == nullptr) return -1;
  int32_t pin = 0;
  int16_t cpu = 0;
  PROCESSHANDLE_DECOMPOSE_(e->handle, &cpu, &pin);
  return static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint16_t>(e->handle[3])) << 16) |
                              static_cast<uint16_t>(e->handle[4]));
}
bool alive(int32_t pid) { return pid > 0 && kill(pid, 0) == 0; }

// The idle check as the clean-up task sends it.
void idle_check() { PCTRL_QUEUE_DATA(g_pctrl, PCTRL_TYPE_IDLE_CHECK, -1); }

// Waits until done() holds, letting process control run, for at most
// real_ms of real time (a loaded host may take long to run a check or to
// start a child); whether it came.
bool wait_until(const std::function<bool()>& done, int real_ms = 30000) {
  int64_t until = PLAT_REAL_MONO_US() + int64_t{real_ms} * 1000;
  while (!done()) {
    if (PLAT_REAL_MONO_US() >= until) return false;
    TDS_DELAY(4);
  }
  return true;
}

// Lets a child blocked on "GATE name" go on.
void open_gate(const std::string& name) { std::ofstream(NODE_CURRENT().root + "/gate." + name) << "open"; }

void scenario_order() {
  // K1's child holds the first request until K2's child has answered; K1's
  // second request goes only after the first one's reply.
  request(PCTRL_TYPE_GENERAL, "K1", "GATE k1", 1);
  request(PCTRL_TYPE_GENERAL, "K1", "ECHO b", 1);
  request(PCTRL_TYPE_GENERAL, "K2", "ECHO c", 2);
  std::string r1 = reply();
  open_gate("k1");
  std::string r2 = reply(), r3 = reply();
  out("order", cmd_of(r1) + "|" + cmd_of(r2) + "|" + cmd_of(r3));
  out("same_child", pid_of(r2) == pid_of(r3) && !pid_of(r2).empty() ? "yes" : "no");
  out("other_child", pid_of(r1) != pid_of(r2) && !pid_of(r1).empty() ? "yes" : "no");
}

void scenario_killed() {
  // The child dies with the request in work; the request goes again to the
  // restarted child, and K2's child is served while K3's waits to restart.
  request(PCTRL_TYPE_GENERAL, "K3", "DIE k3", 3);
  TDS_DELAY(100);
  request(PCTRL_TYPE_GENERAL, "K2", "ECHO meanwhile", 2);
  std::string r1 = reply(), r2 = reply(20000);
  out("killed_first", cmd_of(r1));
  out("killed_second", cmd_of(r2));
  std::ifstream in(NODE_CURRENT().root + "/die.k3");
  std::string dead;
  in >> dead;
  out("killed_new_pid", !pid_of(r2).empty() && pid_of(r2) != dead ? "yes" : "no");
  out("resent", std::to_string(PCTRL_STATS.resent));
}

void scenario_start_failure() {
  std::string prog = SC_GET_TEXT(SC_PROGRAM_FILE);
  const char bad[] = "$SYSTEM.SYSTEM.NOSUCH";
  SC_PUT_TEXT(SC_PROGRAM_FILE, bad, static_cast<int16_t>(sizeof bad - 1), 47);
  request(PCTRL_TYPE_GENERAL, "K4", "ECHO nostart", 4);
  out("start_failure", reply());
  out("start_failure_entry", entry_by_key("K4") == nullptr ? "released" : "kept");
  SC_PUT_TEXT(SC_PROGRAM_FILE, prog.data(), static_cast<int16_t>(prog.size()), 47);
}

void scenario_overflow() {
  // The child holds its first request until all the others are queued.
  request(PCTRL_TYPE_GENERAL, "K5", "GATE k5", 5);
  for (int i = 1; i <= PCTRL_CHILD_QUEUE_MAX; ++i) request(PCTRL_TYPE_GENERAL, "K5", "ECHO " + std::to_string(i), 5);
  open_gate("k5");
  int ok = 0, err = 0;
  std::string err_text, last;
  for (int i = 0; i <= PCTRL_CHILD_QUEUE_MAX; ++i) {
    std::string r = reply(20000);
    if (r == "NONE") break;
    if (r.rfind("PID ", 0) == 0) {
      ++ok;
      last = cmd_of(r);
    } else {
      ++err;
      err_text = r;
    }
  }
  out("overflow_ok", std::to_string(ok));
  out("overflow_err", std::to_string(err));
  out("overflow_text", err_text);
  out("overflow_last", last);
  out("dropped", std::to_string(PCTRL_STATS.dropped));
}

void scenario_idle() {
  request(PCTRL_TYPE_GENERAL, "KA", "ECHO a", 10);
  std::string a = reply();
  TDS_DELAY(8000);
  request(PCTRL_TYPE_GENERAL, "KB", "ECHO b", 11);
  std::string b = reply();
  // A idle 200 s, B 120 s: a minute of the node clock (1.5 s real) on either
  // side of the 180-s limit, so that a busy host's late turn moves neither.
  TDS_DELAY(12000);
  idle_check();
  wait_until([] { return entry_by_key("KA") == nullptr; });
  out("idle_200", entry_by_key("KA") == nullptr ? "released" : "kept");
  out("idle_120", entry_by_key("KB") == nullptr ? "released" : "kept");
  int32_t pa = std::atoi(pid_of(a).c_str());
  wait_until([pa] { return !alive(pa); });
  out("idle_200_process", alive(pa) ? "running" : "gone");
  request(PCTRL_TYPE_GENERAL, "KB", "ECHO b2", 11);
  out("idle_120_same", pid_of(reply()) == pid_of(b) ? "yes" : "no");
}

void scenario_persistent() {
  // The Expand server: persistent. Killed, it is marked down and started
  // again by the first minute check more than 60 s later.
  request(PCTRL_TYPE_EXPAND, "", "ECHO x1", -1);
  std::string r = reply();
  int32_t pid = std::atoi(pid_of(r).c_str());
  out("expand_reply", cmd_of(r));
  kill(pid, SIGKILL);
  const PCTRL_ENTRY* e = nullptr;
  wait_until([] {
    const PCTRL_ENTRY* x = entry_by_role(PCTRL_ROLE_EXPAND);
    return x != nullptr && x->down != 0;
  });
  e = entry_by_role(PCTRL_ROLE_EXPAND);
  out("expand_down", e != nullptr && e->down != 0 ? "yes" : "no");
  idle_check();
  TDS_DELAY(100);
  e = entry_by_role(PCTRL_ROLE_EXPAND);
  out("expand_early_check", e != nullptr && e->down != 0 ? "still_down" : "restarted");
  TDS_DELAY(6500);
  idle_check();
  // The restart: the entry is up again with a new, live child.
  wait_until([pid] {
    const PCTRL_ENTRY* x = entry_by_role(PCTRL_ROLE_EXPAND);
    int32_t p = entry_pid(x);
    return x != nullptr && x->down == 0 && p != pid && alive(p);
  });
  e = entry_by_role(PCTRL_ROLE_EXPAND);
  int32_t now_pid = entry_pid(e);
  out("expand_restarted", e != nullptr && e->down == 0 && now_pid != pid && alive(now_pid) ? "yes" : "no");
  request(PCTRL_TYPE_EXPAND, "", "ECHO x2", -1);
  r = reply();
  out("expand_after", cmd_of(r) + (std::atoi(pid_of(r).c_str()) == now_pid ? " same" : " other"));
}

void scenario_forward() {
  // A reply a child sends on its own reaches a reply queue that a
  // connection task registered; one naming any other queue is dropped.
  CORE_REPLY_QUEUE_ADD(g_replies);
  request(PCTRL_TYPE_GENERAL, "KF", "FWD " + std::to_string(g_replies) + " x1", 30);
  std::string a = reply(), b = reply();
  out("forward_registered", a == "SHORT FORWARDED x1" || b == "SHORT FORWARDED x1" ? "yes" : a + "|" + b);
  int64_t bad = GSTATS.bad_reply_task;
  request(PCTRL_TYPE_GENERAL, "KF", "FWD " + std::to_string(g_pctrl) + " x2", 30);
  std::string c = reply();
  wait_until([bad] { return GSTATS.bad_reply_task > bad; });
  out("forward_other", GSTATS.bad_reply_task == bad + 1 ? "dropped" : "not dropped");
  std::string cc = cmd_of(c);
  out("forward_other_request",
      cc.rfind("FWD ", 0) == 0 && cc.size() > 3 && cc.substr(cc.size() - 3) == " x2" ? "answered" : cc);
}

// A connection task that reads nothing (its client stopped reading, or it
// waits between clients): its queue holds four replies at most.
void deaf_task() {
  for (;;) TDS_TASK_SUSPEND();
}

void scenario_forward_full() {
  // A reply a child sends on its own for a registered reply queue that is
  // full is dropped and counted: the main receive task never waits for
  // room, and goes on with the next message.
  int16_t deaf = -1;
  TDS_TASK_START(deaf_task, &deaf, 4, 0, 0, 0, 32000);
  CORE_REPLY_QUEUE_ADD(deaf);
  CORE_REPLY_QUEUE_ADD(g_replies);
  for (int i = 0; i < 5; ++i) {
    int16_t attrs[] = {-1, deaf, -2, -6, -7};
    char* m = ALLOCATE_PCTRL_MSG();
    TDS_ITASK_WRITE(attrs, m, PCTRL_MSG_TOTAL_LENGTH(m));
  }
  int64_t dropped = GSTATS.replies_dropped_full;
  request(PCTRL_TYPE_GENERAL, "KG", "FWD " + std::to_string(deaf) + " y1", 31);
  std::string c = cmd_of(reply());
  out("forward_full_request",
      c.rfind("FWD ", 0) == 0 && c.size() > 3 && c.substr(c.size() - 3) == " y1" ? "answered" : c);
  out("forward_full", GSTATS.replies_dropped_full == dropped + 1 ? "dropped" : "not dropped");
  request(PCTRL_TYPE_GENERAL, "KG", "FWD " + std::to_string(g_replies) + " y2", 31);
  std::string a = reply(), b = reply();
  out("forward_after_full", a == "SHORT FORWARDED y2" || b == "SHORT FORWARDED y2" ? "yes" : a + "|" + b);
}

void scenario_disconnect() {
  request(PCTRL_TYPE_GENERAL, "KD", "ECHO d", 77);
  std::string d = reply();
  PCTRL_QUEUE_DATA(g_pctrl, PCTRL_TYPE_DISCONNECT, 0, PCTRL_OMIT, 77, PCTRL_OMIT, nullptr, 0, nullptr, 0, nullptr, 0,
                   nullptr, nullptr, 0);
  wait_until([] { return entry_by_key("KD") == nullptr; });
  out("disconnect", entry_by_key("KD") == nullptr ? "released" : "kept");
  out("disconnect_other", entry_by_key("KB") != nullptr ? "kept" : "released");
}

// The primary's half of the takeover: a backup, then two children (a
// transient general server and the persistent Expand server) that wait for
// the pair's adoption; then the primary abends.
void scenario_takeover_primary() {
  PLAT_PROC_SET_CHILDREN_END_WITH_ME(true);
  PCTRL_SET_ADOPTION_WAIT(60000);
  LB_OTABLE_BACKUPCPU(-2);
  bool backup = wait_until([] { return LB_OTABLE_PAIR()->backup_running == -1; });
  out("takeover_backup", backup ? "yes" : "no");
  request(PCTRL_TYPE_GENERAL, "KT", "ECHO t1", 40);
  std::string general = pid_of(reply());
  request(PCTRL_TYPE_EXPAND, "", "ECHO e1", -1);
  std::string expand = pid_of(reply());
  out("takeover_children", general + " " + expand);
  kill(getpid(), SIGKILL);
}

// The backup's half, after it took over: the same children answer, and the
// end of an adopted one is heard of (it is no child process of this one).
void scenario_takeover_backup() {
  request(PCTRL_TYPE_GENERAL, "KT", "ECHO t2", 40);
  std::string general = pid_of(reply());
  request(PCTRL_TYPE_EXPAND, "", "ECHO e2", -1);
  std::string expand = pid_of(reply());
  out("adopted_children", general + " " + expand);
  int32_t pid = std::atoi(expand.c_str());
  kill(pid, SIGKILL);
  bool down = wait_until([] {
    const PCTRL_ENTRY* x = entry_by_role(PCTRL_ROLE_EXPAND);
    return x != nullptr && x->down != 0;
  });
  out("adopted_end_heard", down ? "yes" : "no");
  request(PCTRL_TYPE_EXPAND, "", "ECHO e3", -1);
  std::string again = pid_of(reply());
  out("adopted_replaced", !again.empty() && again != expand && alive(std::atoi(again.c_str())) ? "yes" : again);
  // The new backup goes first: the pair ends with this process.
  PROCESS_STOP_(nullptr, 2);
}

void main_main(const std::string& which) {
  // A backup (the takeover scenario) returns here only when it takes over.
  const bool took_over = LB_OTABLE_NORMAL_STARTUP() == 0;
  CONFIG_SET_DEFAULTS();
  SETTINGS.run_mode = RUN_KAVO;
  INITIALIZE_GSTATS_SYSTEM();
  CORE_STOP_WITH_ANCESTOR = 0;
  char pf[64];
  int16_t pl = 0;
  PROCESS_GETINFO_(nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr,
                   nullptr, nullptr, pf, 47, &pl);
  SC_PUT_TEXT(SC_PROGRAM_FILE, pf, pl, 47);
  CORE_START_STOP_BLOCK = static_cast<char*>(LB_XMEM_GET_FIXED(64));
  std::memset(CORE_START_STOP_BLOCK, 0, 64);
  TDS_TASK_START(TASK_PCTRL, &g_pctrl, 500, 0, 0, 0, 128000);
  TDS_STARTUP_MSG_WRITE32({0});
  TDS_TASK_START(TASK_RECEIVE, nullptr, 0, 0, 0, 0, 128000);
  TDS_STARTUP_MSG_WRITE({g_pctrl, -1, -1});
  TDS_ITASK_INIT(&g_replies, 4000);
  const std::vector<std::pair<std::string, void (*)()>> all = {
      {"order", scenario_order},       {"killed", scenario_killed}, {"start", scenario_start_failure},
      {"overflow", scenario_overflow}, {"idle", scenario_idle},     {"disconnect", scenario_disconnect},
      {"persistent", scenario_persistent}, {"forward", scenario_forward},
      {"full", scenario_forward_full}};
  if (which == "takeover") {
    if (took_over) scenario_takeover_backup();
    else scenario_takeover_primary();
  }
  for (const auto& [name, fn] : all)
    if (which == "ALL" || which.find(name) != std::string::npos) fn();
  out("done", "1");
  std::exit(0);
}

}  // namespace

void TDS_USER_MAIN() {
  char text[600];
  int16_t n = SMU_STARTUP_GETTEXT_("STRING", 6, text, sizeof text - 1);
  std::string s(text, static_cast<size_t>(n > 0 ? n : 0));
  if (s.rfind("SERVER-GENERAL", 0) == 0) child_main();
  if (s.rfind("MAIN", 0) == 0) main_main(s.size() > 5 ? s.substr(5) : "ALL");
  std::exit(2);
}
