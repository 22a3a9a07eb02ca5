// Processes of a test node that the node's process layer created and that
// are unlisted or have lost their creator: what a flood, a kill or a
// takeover must never leave behind. For the family tests (after
// family_fixture.h).
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/proc/registry.h"
#include "testing/proc_fixture.h"

namespace familytest {

// The node's processes as its launcher lists them: CPU, name, pid.
struct ROW {
  int cpu = -1;
  std::string name, program;
  pid_t pid = -1;
  long priority = 0;
};
inline std::vector<ROW> listed(const TestProcNode& node) {
  std::string out;
  node.run(std::string("'") + KAVO_PS_PATH + "'", &out);
  std::vector<ROW> rows;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream w(line);
    std::string cp;
    long pid = 0;
    ROW r;
    if (!(w >> cp >> r.name >> pid >> r.priority >> r.program) || cp.find(',') == std::string::npos) continue;
    r.cpu = std::atoi(cp.c_str());
    r.pid = static_cast<pid_t>(pid);
    rows.push_back(r);
  }
  return rows;
}

inline pid_t parent_of(pid_t pid) {
  std::ifstream st("/proc/" + std::to_string(pid) + "/stat");
  std::string line((std::istreambuf_iterator<char>(st)), std::istreambuf_iterator<char>());
  size_t close = line.rfind(')');
  pid_t parent = -1;
  char state = 0;
  if (close == std::string::npos || std::sscanf(line.c_str() + close + 1, " %c %d", &state, &parent) != 2) return -1;
  return parent;
}

// Whether the node's process layer created pid: its first environment
// names its creator, which is its parent (or it has lost its parent). A
// copy that a process of the node forks for its own work (a measurement's
// sampler) has the environment its parent started with, which names the
// parent's creator: it is part of its parent, not a process of the node.
inline bool created_by_node(pid_t pid, pid_t parent) {
  std::ifstream env("/proc/" + std::to_string(pid) + "/environ");
  std::string v;
  while (std::getline(env, v, '\0'))
    if (v.rfind("KAVO_PROC_MOM_PID=", 0) == 0) return parent == 1 || std::atol(v.c_str() + 18) == parent;
  return false;
}

inline std::string program_of(pid_t pid) {
  char exe[4096];
  ssize_t n = readlink(("/proc/" + std::to_string(pid) + "/exe").c_str(), exe, sizeof exe - 1);
  return n > 0 ? std::string(exe, static_cast<size_t>(n)) : "?";
}

// The kernel's state and caught signals of pid, for the report.
inline std::string state_of(pid_t pid) {
  std::ifstream st("/proc/" + std::to_string(pid) + "/status");
  std::string line, out;
  while (std::getline(st, line))
    if (line.rfind("State:", 0) == 0 || line.rfind("SigCgt:", 0) == 0) out += " " + line;
  std::ifstream w("/proc/" + std::to_string(pid) + "/wchan");
  std::string wchan;
  std::getline(w, wchan);
  return out + " in " + wchan;
}

inline std::string name_of(const std::vector<ROW>& rows, pid_t pid) {
  for (const ROW& r : rows)
    if (r.pid == pid) return r.name + " pri " + std::to_string(r.priority);
  return "-";
}

// The pid of the creator the registry names for pid (after a takeover the
// pair's new primary, which adopted it), -1 when none.
inline pid_t creator_of(pid_t pid) {
  PLAT_PROC_REC r;
  if (!PLAT_PROC_FIND_PID(pid, &r) || r.mom[0] == -1) return -1;
  return static_cast<pid_t>((static_cast<uint32_t>(static_cast<uint16_t>(r.mom[3])) << 16) |
                            static_cast<uint16_t>(r.mom[4]));
}

// Every process the node created, that is not listed or whose creator is
// neither a listed process nor the launcher's (a process group, or -1 for
// none): its parent, or once its
// parent died the process the registry names its creator (one line each);
// empty when none.
inline std::string strays(const TestProcNode& node, pid_t launcher) {
  // A process starting (not registered yet) or ending (its record gone
  // first) is one at a single look: a stray is one at every look of four,
  // a second apart.
  std::map<pid_t, std::string> kept;
  for (int look = 0; look < 4; ++look) {
    if (look > 0) sleep_s(1);
    const std::vector<ROW> rows = listed(node);
    std::set<pid_t> known;
    for (const ROW& r : rows) known.insert(r.pid);
    std::map<pid_t, std::string> now;
    for (pid_t pid : TEST_NODE_PIDS(node.root())) {
      const pid_t parent = parent_of(pid);
      if (parent < 0) continue;  // ended meanwhile
      if (!created_by_node(pid, parent)) continue;
      const pid_t creator = parent == 1 ? creator_of(pid) : parent;
      // The pair's member that took over outlives its creator, the old
      // primary.
      const bool pair_member = name_of(rows, pid).rfind("$KAVO ", 0) == 0;
      const bool creator_known = known.count(creator) != 0 || (launcher > 0 && getpgid(creator) == launcher);
      if (known.count(pid) == 0 || (!pair_member && !creator_known))
        now[pid] = "pid " + std::to_string(pid) + " " + program_of(pid) + " " + name_of(rows, pid) + " parent " +
                   std::to_string(parent) + " creator " + std::to_string(creator) +
                   (known.count(pid) ? "" : " unlisted") + state_of(pid) + "\n";
    }
    if (look == 0) {
      kept = now;
    } else {
      for (auto it = kept.begin(); it != kept.end();) it = now.count(it->first) ? std::next(it) : kept.erase(it);
    }
    if (kept.empty()) return "";
  }
  std::string out;
  for (auto& [pid, line] : kept) out += line;
  return out;
}

}  // namespace familytest
