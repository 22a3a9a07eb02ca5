// EXPAND: the node's simulated Expand network (installed in a node as
// $SYSTEM.SYSTEM.EXPAND). Run as $ZEXP it is the manager: it reads the
// network file, refuses a bad one with its line number before anything
// starts, creates $NCP and one named process per path and per line handler
// (this program in its other role), and answers the Expand subsystem's SPI
// commands that $ZNET forwards to it. Under any other name it is such a
// process: it holds its name until it is stopped.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/clock.h"
#include "platform/io/fileio.h"
#include "platform/node/node.h"
#include "platform/proc/proc.h"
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
};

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

// The running state of the paths and lines from their processes.
void refresh(MANAGER* m, int64_t now) {
  m->net.ncp_running = UT_PROCESS_RUNNING("$NCP", 4) == -1;
  for (EXPAND_NET_PATH& p : m->net.paths) p.started = UT_PROCESS_RUNNING(p.name.data(), static_cast<int16_t>(p.name.size())) == -1;
  for (size_t i = 0; i < m->net.lines.size(); ++i) {
    EXPAND_NET_LINE& l = m->net.lines[i];
    int64_t seq = 0;
    bool running = UT_PROCESS_RUNNING(l.name.data(), static_cast<int16_t>(l.name.size()), &seq) == -1;
    if (running && seq != m->handlers[i]) l.reset_time = now;
    m->handlers[i] = running ? seq : 0;
    l.up = running && !l.sim_down;
  }
}

// The simulated events as they stand, then the state file when it changed.
void follow(MANAGER* m, int64_t now) {
  EXPAND_NET_APPLY_EVENTS(&m->net, read_all(m->events));
  refresh(m, now);
  std::string text = EXPAND_NET_STATE_TEXT(m->net);
  if (text == m->state_text) return;
  std::ofstream out(m->state + ".new", std::ios::trunc);
  out << text;
  out.close();
  if (out && std::rename((m->state + ".new").c_str(), m->state.c_str()) == 0) m->state_text = text;
}

int32_t answer(void* ctx, char* buffer, int32_t length, int32_t reply_max) {
  auto* m = static_cast<MANAGER*>(ctx);
  int64_t now = PLAT_NOW_US();
  follow(m, now);
  return EXPAND_NET_ANSWER(m->net, m->local_node, now, buffer, length, reply_max);
}

int32_t hold(void*, char*, int32_t, int32_t) { return 0; }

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
  m.events = node.root + "/sim/expand";
  m.state = node.root + "/expand/state";
  m.handlers.assign(m.net.lines.size(), 0);
  PLAT_PROC_SET_CHILDREN_END_WITH_ME(true);
  std::vector<std::string> names{"$NCP"};
  for (const auto& p : m.net.paths) names.push_back(p.name);
  for (const auto& l : m.net.lines) names.push_back(l.name);
  for (const std::string& n : names)
    if (int16_t err = start(n); err != 0) std::fprintf(stderr, "EXPAND: %s did not start (%d)\n", n.c_str(), err);
  follow(&m, PLAT_NOW_US());
  return PLAT_RECEIVE_SERVE("EXPAND", 32768, answer, &m);
}

}  // namespace

int main() {
  if (own_name() == "$ZEXP") return run_manager();
  return PLAT_RECEIVE_SERVE("EXPAND", 4096, hold);
}
