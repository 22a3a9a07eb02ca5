// EXPAND: the node's simulated Expand network (installed in a node as
// $SYSTEM.SYSTEM.EXPAND). Run as $ZEXP it is the manager: it reads the
// network file, refuses a bad one with its line number before anything
// starts, creates $NCP and one named process per path and per line handler
// (this program in its other role), and answers the Expand subsystem's SPI
// commands that $ZNET forwards to it. Under any other name it is such a
// process: it holds its name until it is stopped.
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/bigendian.h"
#include "platform/base/clock.h"
#include "platform/base/errors.h"
#include "platform/ems/ems.h"
#include "platform/io/fileio.h"
#include "platform/node/node.h"
#include "platform/proc/proc.h"
#include "platform/proc/registry.h"
#include "platform/time/time.h"
#include "subsys/expand/expand_net.h"
#include "util/ut_procinfo.h"

namespace {

const char kProgram[] = "$SYSTEM.SYSTEM.EXPAND";

struct MANAGER {
  EXPAND_NET net;
  int32_t local_node = 0;
  // The sequence number each line handler ran with (0: not running), so
  // that a restarted handler starts its counters again.
  std::vector<int64_t> handlers;
  std::string events;  // <node>/sim/expand
  std::string state;   // <node>/expand/state
  std::string state_text;
  std::vector<std::string> states;  // EXPAND_NET_STATES as last logged
  bool state_written = false;       // the state file holds state_text, which is the state now
  int16_t operator_group = 255;     // SET EXPAND-OPERATOR-GROUP of node.conf
  // What the last full look depended on, so that a look in between costs
  // a few system calls: the events file's inode, size and times, a pidfd
  // of each process of the network that ran (readable once it ended), and
  // the registry's stamp (a missing process of the network started).
  struct WATCH {
    bool have = false;
    int64_t registry = 0;
    bool registry_settled = false;
    std::array<long long, 4> events{};
    bool events_young = true;
    std::vector<int> pidfds;
  } watch;
  std::vector<std::string> members;  // $NCP, the paths, the lines
};

// How often the manager looks at the simulated events and its processes
// when nobody asks (centiseconds of the node clock). Every look wakes the
// process, and a wake-up costs what the look itself costs: a change is
// logged within three seconds, and every answer looks first in any case.
constexpr int32_t kFollowCs = 300;

std::string read_all(const std::string& file) {
  std::ifstream in(file);
  std::stringstream text;
  if (in) text << in.rdbuf();
  return text.str();
}

std::string own_name() {
  int16_t h[10] = {};
  char name[64];
  int16_t nl = 0;
  if (PROCESSHANDLE_GETMINE_(h) != 0 || PROCESSHANDLE_TO_FILENAME_(h, name, sizeof name, &nl) != 0) return {};
  std::string n(name, static_cast<size_t>(nl));
  size_t dot = n.find('.');
  if (!n.empty() && n[0] == '\\' && dot != std::string::npos) n = n.substr(dot + 1);
  return n;
}

// The device this process is, in its registry record: the manager
// (63, 30, with the lowest logical device the file leaves free: the CSM
// lines name it as their connection manager), $NCP (62, 0), a path (63, 1)
// or a line handler (63, 0) with the logical device of the network file.
void declare_device(const std::string& me, const EXPAND_NET* net) {
  if (me == "$ZEXP") {
    PLAT_PROC_SET_DEVICE_TYPE(63, 30, net ? net->manager_ldev() : 0);
    return;
  }
  if (me == "$NCP") {
    PLAT_PROC_SET_DEVICE_TYPE(62, 0);
    return;
  }
  if (!net) return;
  if (const EXPAND_NET_PATH* p = net->path(me)) PLAT_PROC_SET_DEVICE_TYPE(63, 1, p->ldev);
  else if (const EXPAND_NET_LINE* l = net->line(me)) PLAT_PROC_SET_DEVICE_TYPE(63, 0, l->ldev);
}

// The subsystem's times (reset, sample, start) are GMT Julian timestamps
// in microseconds, as its records carry them; the node clock.
int64_t now_julian() { return PLAT_NOW_US() + JULIAN_1970_US; }

int16_t start(const std::string& name) {
  int16_t h[10] = {}, detail = 0, dl = 0;
  char desc[64];
  int16_t err = PROCESS_CREATE_(kProgram, static_cast<int16_t>(sizeof kProgram - 1), nullptr, 0, nullptr, 0, nullptr,
                                0, -1, -1, h, &detail, 1, name.data(), static_cast<int16_t>(name.size()), desc,
                                sizeof desc, &dl);
  if (err != 0) return err;
  char st[600];
  int sl = PLAT_BUILD_STARTUP_MSG(st, "$SYSTEM.SYSTEM", name.c_str(), name.c_str(), "");
  return PLAT_SEND_STARTUP_SEQUENCE(desc, dl, st, sl, nullptr, nullptr, 0, nullptr, 0);
}

// The events file as its inode, size and times; young when its last change
// is too recent to tell a later change of the same clock tick by.
std::array<long long, 4> events_stamp(const std::string& file, bool* young) {
  struct stat st {};
  std::array<long long, 4> v{};
  *young = false;
  if (::stat(file.c_str(), &st) != 0) return v;
  v = {static_cast<long long>(st.st_ino), static_cast<long long>(st.st_size),
       st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec, st.st_ctim.tv_sec * 1000000000LL + st.st_ctim.tv_nsec};
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  *young = now.tv_sec * 1000000000LL + now.tv_nsec - std::max(v[2], v[3]) < 100'000'000LL;
  return v;
}

// Whether anything the running state depends on may have changed since
// the last full look.
// A process of the network that ran has ended when its pidfd is readable;
// one that did not run may have started when the registry changed (the
// registry changes whenever any process of the node starts or ends, so it
// is looked at only while a process of the network is missing).
bool watch_changed(MANAGER* m) {
  MANAGER::WATCH& w = m->watch;
  if (!w.have || w.events_young) return true;
  bool young = false;
  if (events_stamp(m->events, &young) != w.events || young) return true;
  std::vector<pollfd> fds;
  bool missing = false;
  for (int fd : w.pidfds) {
    if (fd >= 0) fds.push_back(pollfd{fd, POLLIN, 0});
    else missing = true;
  }
  if (!fds.empty() && ::poll(fds.data(), fds.size(), 0) != 0) return true;
  if (!missing) return false;
  if (!w.registry_settled) return true;
  const int64_t stamp = PLAT_PROC_REGISTRY_STAMP();
  return stamp == 0 || stamp != w.registry;
}

// Before a full look: the stamps it starts from (a change during the look
// shows at the next one).
void watch_begin(MANAGER* m) {
  MANAGER::WATCH& w = m->watch;
  w.registry = PLAT_PROC_REGISTRY_STAMP();
  w.registry_settled = w.registry != 0 && PLAT_PROC_REGISTRY_SETTLED(w.registry);
  w.events = events_stamp(m->events, &w.events_young);
}

// After a full look: a pidfd of each process of the network that runs.
void watch_end(MANAGER* m) {
  MANAGER::WATCH& w = m->watch;
  for (int fd : w.pidfds)
    if (fd >= 0) ::close(fd);
  w.pidfds.clear();
  for (const std::string& name : m->members) {
    PLAT_PROC_REC r;
    int fd = -1;
    if (PLAT_PROC_FIND_NAME(name, &r) && r.pid > 0) {
      fd = static_cast<int>(::syscall(SYS_pidfd_open, r.pid, 0));
      // The pid's process is the record's only if it still runs as it.
      if (fd >= 0 && !PLAT_PROC_ALIVE(r.pid, r.start)) {
        ::close(fd);
        fd = -1;
      }
    }
    w.pidfds.push_back(fd);
  }
  w.have = true;
}

// The running state of the paths and lines from their processes.
void refresh(MANAGER* m, int64_t now, std::vector<std::string>* restarted) {
  m->net.ncp_running = UT_PROCESS_RUNNING("$NCP", 4) == -1;
  // A process's CPU and PIN while it runs, -1 when it does not.
  auto place = [](const std::string& name, bool running, int16_t* cpu, int16_t* pin) {
    *cpu = *pin = -1;
    int16_t c = -1, p = -1;
    if (running && UT_PROCESSINFO_TYPE_5(name.data(), static_cast<int16_t>(name.size()), c, p) == 0) *cpu = c, *pin = p;
  };
  for (EXPAND_NET_PATH& p : m->net.paths) {
    const bool running = UT_PROCESS_RUNNING(p.name.data(), static_cast<int16_t>(p.name.size())) == -1;
    p.started = !p.stopped && running;
    place(p.name, running, &p.cpu, &p.pin);
  }
  EXPAND_NET_FOLLOW(&m->net, now);
  for (size_t i = 0; i < m->net.lines.size(); ++i) {
    EXPAND_NET_LINE& l = m->net.lines[i];
    int64_t seq = 0;
    bool running = UT_PROCESS_RUNNING(l.name.data(), static_cast<int16_t>(l.name.size()), &seq) == -1;
    if (running && seq != m->handlers[i]) {
      l.reset_time = now;
      if (m->handlers[i] != 0) restarted->push_back("LINE " + l.name + " RESTARTED");
    }
    m->handlers[i] = running ? seq : 0;
    l.up = running && !l.sim_down && !l.stopped;
    place(l.name, running, &l.cpu, &l.pin);
  }
}


// One event of the Expand subsystem to the node's collector $0.
void log_event(int16_t number, const std::string& text) {
  char buf[2048];
  SSID expand = SSID_MAKE("TANDEM", 30, static_cast<int16_t>('G' << 8 | 11));
  if (EMSINIT(buf, sizeof buf, expand, number, TKN_TEXT, text.data(), static_cast<int16_t>(text.size())) != SPI_OK)
    return;
  char used[2];
  EMSGETTKN(buf, TKN_USED_LENGTH, used, 2);
  int16_t e = EMS_COLLECTOR_SEND(buf, be_get_u16(used, 0));
  if (e != 0)
    std::fprintf(stderr, "EXPAND: the event \"%s\" was not logged (%d)\n", text.c_str(), e);
}

// The simulated events as they stand; every change of state logged as an
// event, then the state file when it changed. The events and processes are
// looked at in full when the watch says they may have changed (or always,
// with whole: after an alter).
void follow(MANAGER* m, int64_t now, bool whole = false) {
  std::vector<std::string> restarted;
  if (whole || watch_changed(m)) {
    watch_begin(m);
    EXPAND_NET_APPLY_EVENTS(&m->net, read_all(m->events));
    refresh(m, now, &restarted);
    watch_end(m);
  } else {
    // Nothing the state depends on changed: only a start's connecting
    // time can end meanwhile; with no line connecting the state, its
    // events and its file are those of the last look.
    if (m->state_written &&
        std::none_of(m->net.lines.begin(), m->net.lines.end(), [](const EXPAND_NET_LINE& l) { return l.connecting; }))
      return;
    EXPAND_NET_FOLLOW(&m->net, now);
  }
  std::vector<std::string> states = EXPAND_NET_STATES(m->net);
  for (const std::string& text : EXPAND_NET_CHANGES(m->states, states)) log_event(EXPAND_NET_EVENT_STATE, text);
  for (const std::string& text : restarted) log_event(EXPAND_NET_EVENT_RESTART, text);
  m->states = std::move(states);
  std::string text = EXPAND_NET_STATE_TEXT(m->net);
  m->state_written = text == m->state_text;
  if (m->state_written) return;
  std::ofstream out(m->state + ".new", std::ios::trunc);
  out << text;
  out.close();
  if (out && std::rename((m->state + ".new").c_str(), m->state.c_str()) == 0) {
    m->state_text = text;
    m->state_written = true;
  }
}

int32_t answer(void* ctx, char* buffer, int32_t length, int32_t reply_max) {
  auto* m = static_cast<MANAGER*>(ctx);
  int64_t now = now_julian();
  follow(m, now);
  int16_t err = 0;
  // An alter acts for the account $ZNET names, when it is an operator's;
  // the change is logged at once.
  // (Only an alter asks who sent it: the account's lookup reads the host's
  // user database, which no other command needs.)
  const int16_t command = length >= 32 ? be_get_i16(buffer, 30) : int16_t{0};
  const bool alter = command == 5001 || command == 5005 || command == 5014 || command == 5015;
  const bool is_operator = alter && EXPAND_NET_SENDER_IS_OPERATOR(buffer, length, m->operator_group);
  int32_t n = EXPAND_NET_ALTER_ANSWER(&m->net, now, is_operator, buffer, length, reply_max, &err);
  if (n >= 0) follow(m, now, true);
  else n = EXPAND_NET_ANSWER(m->net, m->local_node, now, buffer, length, reply_max, &err);
  // The manager's own counts: the commands it answered, the last one's time.
  ++m->net.manager.requests;
  m->net.manager.last_task = now;
  return n;
}

int32_t hold(void*, char*, int32_t, int32_t) { return 0; }

// A process of the network other than the manager: its device, from the
// network file, then its name held until it is stopped.
int run_member(const std::string& me) {
  const NODE_DESC& node = NODE_CURRENT();
  std::vector<std::pair<std::string, int32_t>> nodes;
  for (const NODE_REMOTE& r : node.remote_nodes) nodes.emplace_back(r.name, r.number);
  EXPAND_NET net;
  std::string error;
  declare_device(me, EXPAND_NET_PARSE(read_all(node.root + "/expand/network"), nodes, &net, &error) ? &net : nullptr);
  return PLAT_RECEIVE_SERVE("EXPAND", 4096, hold);
}

// The manager's loop: answers its openers one message at a time and, on a
// timer of its own, follows the simulated events and its processes, so a
// change is logged when it happens and not only when someone asks.
int serve(MANAGER* m) {
  int16_t rcv = -1;
  if (FILE_OPEN_("$RECEIVE", 8, &rcv, 0, 0, 0, 8) != FEOK) {
    std::fprintf(stderr, "EXPAND: cannot open $RECEIVE\n");
    return 1;
  }
  std::vector<char> buf(32768);
  SIGNALTIMEOUT(kFollowCs);
  for (;;) {
    int32_t n = 0;
    int16_t cc = READUPDATEX(rcv, buf.data(), static_cast<int32_t>(buf.size()), &n);
    int16_t err = 0;
    FILE_GETINFO_(rcv, &err);
    int16_t info[17];
    FILE_GETRECEIVEINFO_(info);
    int16_t tag = info[2];
    if (cc != PLAT_CCE && err != FESYSMESS) continue;
    if (err == FESYSMESS) {
      int16_t kind = n >= 2 ? be_get_i16(buf.data(), 0) : 0;
      REPLYX(nullptr, 0, nullptr, tag);
      if (kind == PLAT_MSG_TIMEOUT) {
        follow(m, now_julian());
        SIGNALTIMEOUT(kFollowCs);
      }
      continue;
    }
    int32_t reply_max = std::clamp<int32_t>(info[1], 0, static_cast<int32_t>(buf.size()));
    REPLYX(buf.data(), answer(m, buf.data(), n, reply_max), nullptr, tag);
  }
}

int run_manager() {
  const NODE_DESC& node = NODE_CURRENT();
  const std::string file = node.root + "/expand/network";
  std::ifstream in(file);
  if (!in) {
    std::fprintf(stderr, "EXPAND: %s: no network file\n", file.c_str());
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  std::vector<std::pair<std::string, int32_t>> nodes;
  for (const NODE_REMOTE& r : node.remote_nodes) nodes.emplace_back(r.name, r.number);
  static MANAGER m;
  std::string error;
  if (!EXPAND_NET_PARSE(text.str(), nodes, &m.net, &error)) {
    std::fprintf(stderr, "EXPAND: %s: %s\n", file.c_str(), error.c_str());
    return 1;
  }
  m.local_node = node.node_number;
  if (auto it = node.settings.find("EXPAND-OPERATOR-GROUP"); it != node.settings.end()) {
    char* end = nullptr;
    long g = std::strtol(it->second.c_str(), &end, 10);
    if (end == it->second.c_str() || *end != 0 || g < 0 || g > 255) {
      std::fprintf(stderr, "EXPAND: EXPAND-OPERATOR-GROUP \"%s\" is no group number (0-255)\n", it->second.c_str());
      return 1;
    }
    m.operator_group = static_cast<int16_t>(g);
  }
  declare_device("$ZEXP", &m.net);
  m.net.manager.start_time = now_julian();
  int16_t mine[10] = {}, cpu = 0;
  int32_t pin = 0;
  if (PROCESSHANDLE_GETMINE_(mine) == 0 && PROCESSHANDLE_DECOMPOSE_(mine, &cpu, &pin) == 0) {
    m.net.manager.cpu = cpu;
    m.net.manager.pin = static_cast<int16_t>(pin);
  }
  m.events = node.root + "/sim/expand";
  m.state = node.root + "/expand/state";
  m.handlers.assign(m.net.lines.size(), 0);
  PLAT_PROC_SET_CHILDREN_END_WITH_ME(true);
  std::vector<std::string> names{"$NCP"};
  for (const auto& p : m.net.paths) names.push_back(p.name);
  for (const auto& l : m.net.lines) names.push_back(l.name);
  for (const std::string& n : names)
    if (int16_t err = start(n); err != 0) std::fprintf(stderr, "EXPAND: %s did not start (%d)\n", n.c_str(), err);
  m.members = names;
  follow(&m, now_julian(), true);
  return serve(&m);
}

}  // namespace

int main() {
  const std::string me = own_name();
  if (me == "$ZEXP") return run_manager();
  return run_member(me);
}
