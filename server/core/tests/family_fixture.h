// The monitor server's whole family on this host in a test node, for the
// family tests: the node (real CPU and process figures), the start of $KAVO
// through the launcher (5-second intervals, the node clock four times as
// fast), requests over TCP on loopback, the family's processes, status
// pages and the history database as the key-sequenced file tool shows it.
#pragma once

#include <poll.h>

#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "client/net/kavo_transport.h"
#include "history/hs_db.h"
#include "history/hs_records.h"
#include "core/tests/tcpip_test_client.h"
#include "platform/auth/auth.h"
#include "platform/base/bigendian.h"
#include "platform/io/fileio.h"
#include "platform/proc/procinfo.h"
#include "testing/burner.h"
#include "testing/proc_fixture.h"
#include "util/ut_logon.h"

namespace familytest {

using namespace tcpiptest;

inline std::string slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void sleep_s(double s) { std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(s * 1000))); }

// A process of the test that lives until it is killed (ten minutes at
// most), at a nice value, as a user. It is born on one core and stays there
// (the test holds still on its core for the fork), so that the CPU it is
// listed under holds still however busy the host is: a collector that reads
// it before it first runs, or while the host moves it before it could pin
// itself, would place it (and keep its start) under another CPU. It is
// returned once it runs.
inline pid_t idle_child(int nice_value = 0, uid_t uid = 0) {
  pid_t parent = getpid();
  int ready[2];
  if (pipe(ready) != 0) return -1;
  cpu_set_t before, here;
  CPU_ZERO(&here);
  CPU_SET(sched_getcpu(), &here);
  const bool held = sched_getaffinity(0, sizeof before, &before) == 0 && sched_setaffinity(0, sizeof here, &here) == 0;
  pid_t pid = fork();
  if (pid != 0) {
    if (held) sched_setaffinity(0, sizeof before, &before);
    close(ready[1]);
    char c = 0;
    pollfd p{ready[0], POLLIN, 0};
    if (pid > 0 && poll(&p, 1, 10000) == 1) (void)!read(ready[0], &c, 1);
    close(ready[0]);
    return pid;
  }
  close(ready[0]);
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(0);
  if (!held) {
    CPU_ZERO(&here);
    CPU_SET(sched_getcpu(), &here);
    sched_setaffinity(0, sizeof here, &here);
  }
  if (nice_value != 0 && setpriority(PRIO_PROCESS, 0, nice_value) != 0) _exit(3);
  if (uid != 0 && (setgid(uid) != 0 || setuid(uid) != 0)) _exit(3);
  alarm(600);
  (void)!write(ready[1], "r", 1);
  close(ready[1]);
  for (;;) pause();
}

// Kills and reaps a child of the test when it goes out of scope.
struct REAPER {
  pid_t pid;
  ~REAPER() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
};

// The cores of logical CPU k.
inline std::set<int> cores_of(int k) {
  std::set<int> out;
  long n = sysconf(_SC_NPROCESSORS_ONLN);
  for (long c = k; c < n; c += 16) out.insert(static_cast<int>(c));
  return out;
}

inline std::set<int> affinity_of(pid_t pid) {
  cpu_set_t set;
  CPU_ZERO(&set);
  std::set<int> out;
  if (sched_getaffinity(pid, sizeof set, &set) != 0) return out;
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &set)) out.insert(c);
  return out;
}


inline std::string two(int v) { return digits(v, 2); }

struct FamilyRun : ::testing::Test {
  TestProcNode node{"USER OPS.GUEST 100,2 nobody\nUSER OPS.OTHER 100,3 daemon\nBACKEND cpu real\nBACKEND process real\n"};
  std::string home;
  uint16_t port = 0;
  int sock = -1;
  READER reader;
  int cpus = 0;

  void SetUp() override {
    node.add_program("$SYSTEM.SYSTEM.JQKAVO", KAVO_JQKAVO_PATH);
    node.add_program("$SYSTEM.SYSTEM.NSKCOM", KAVO_NSKCOM_PATH);
    node.add_program("$SYSTEM.SYSTEM.TMFSERVE", KAVO_TMFSERVE_PATH);
    home = node.root() + "/home.txt";
    port = TEST_FREE_PORT();
    cpus = PI_CPU_COUNT();
  }
  void TearDown() override {
    if (sock >= 0) close(sock);
  }
  // Starts $KAVO (5-second intervals, the node clock four times as fast, or
  // scale times; launcher options, e.g. a backup CPU).
  double scale = 4;
  void start(const std::string& conf = "", double clock_scale = 4, const std::string& options = "") {
    scale = clock_scale;
    ASSERT_TRUE(node.start_kavo(KAVO_RUN_PATH, port, home, conf, clock_scale, options)) << slurp(home);
  }
  // Real seconds of a span of the node clock.
  double real_s(double node_s) const { return node_s / scale; }
  // The reply to one request on the test's connection (its frame's body),
  // empty when none came. A reply is waited for two minutes: on a busy host
  // a window's read stops and starts measurements that list the host's open
  // files, which takes many seconds. A connection the family closed is made
  // again (for a minute) and the request sent on it; a reply that does not
  // come is not asked for again on a new connection, which would be another
  // client whose requests find none of the first one's contexts.
  static constexpr int kReplyMs = 120000;
  std::string exchange(const std::string& req) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (bool again = false;; again = true) {
      if (sock < 0) {
        while ((sock = connect_once(port)) < 0 && std::chrono::steady_clock::now() < until) sleep_s(0.1);
        if (sock < 0) return "";
        reader = READER{sock, {}};
      }
      std::string body;
      READ_END end = send_all(sock, frame(req)) ? reader.next(&body, kReplyMs) : CLOSED;
      if (end == GOT) return body;
      close(sock);
      sock = -1;
      if (end == TIMEOUT) {
        ADD_FAILURE() << "no reply in " << kReplyMs / 1000 << " s to request " << req.substr(12, 6);
        return "";
      }
      if (again && std::chrono::steady_clock::now() >= until) return "";
      sleep_s(0.1);
    }
  }
  // One request on the test's connection; the reply's first block.
  std::string ask(const std::string& req) {
    std::vector<std::string> b = blocks_of(exchange(req));
    return b.empty() ? "" : b[0];
  }
  std::string cpu_row(int cpu) { return ask(request(202, two(cpu))); }
  // Waits until every CPU has its collector and its record is collecting
  // (state '1', which an up CPU has from the start) with a sample of its
  // collector's in it (the page size comes only with one); false on timeout.
  bool all_collecting(int seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < until) {
      bool all = sysconf(_SC_NPROCESSORS_ONLN) == 1 || static_cast<int>(collectors().size()) == cpus;
      for (int c = 0; c < cpus && all; ++c) {
        std::string r = cpu_row(c);
        all = r.size() == 1986 && r[243] == '1' && std::atol(r.substr(311, 10).c_str()) > 0;
      }
      if (all) return true;
      sleep_s(1);
    }
    return false;
  }
  int busy(int cpu) {
    std::string r = cpu_row(cpu);
    return r.size() == 1986 ? std::atoi(r.substr(252, 3).c_str()) : -1;
  }
  // The launcher's process list, a row a process.
  struct LISTED_PROCESS {
    std::string cpu, name, program;
    pid_t pid = 0;
    long priority = 0;
  };
  std::vector<LISTED_PROCESS> ps_list() {
    std::string out;
    node.run(std::string("'") + KAVO_PS_PATH + "'", &out);
    std::vector<LISTED_PROCESS> rows;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream w(line);
      LISTED_PROCESS r;
      long pid = 0;
      if (!(w >> r.cpu >> r.name >> pid >> r.priority >> r.program)) continue;
      r.pid = static_cast<pid_t>(pid);
      rows.push_back(r);
    }
    return rows;
  }
  // The node's JQKAVO processes by pid (from the launcher's process list);
  // with a priority, only those that run at it.
  std::map<pid_t, std::string> family(long priority = -1) {
    std::map<pid_t, std::string> m;
    for (const LISTED_PROCESS& r : ps_list())
      if (r.program == "$SYSTEM.SYSTEM.JQKAVO" && r.name != "$KAVO" && (priority < 0 || r.priority == priority))
        m[r.pid] = r.name;
    return m;
  }
  // Every block of the reply to one request on the test's connection.
  std::vector<std::string> ask_blocks(const std::string& req) { return blocks_of(exchange(req)); }
  // A status page of a process of the node ("$KAVO"), from task or line
  // first on; empty when the process does not answer.
  std::string page(const std::string& process, int16_t number, int16_t first = 0) {
    std::string name = process + ".#VADARU";
    int16_t f = -1;
    if (FILE_OPEN_(name.data(), static_cast<int16_t>(name.size()), &f) != 0) return "";
    char buf[1600] = {};
    be_put_i16(buf, 0, 9);
    be_put_i16(buf, 2, number);
    be_put_i16(buf, 4, first);
    be_put_i16(buf, 6, 1);
    int32_t n = 0;
    WRITEREADX(f, buf, 68, 1504, &n);
    FILE_CLOSE_(f);
    return std::string(buf, static_cast<size_t>(n));
  }
  // The task names of a process, from its task page (41).
  std::set<std::string> tasks_of(const std::string& process) {
    std::set<std::string> out;
    for (int16_t first = 0; first < 120; first = static_cast<int16_t>(first + 6)) {
      std::string p = page(process, 41, first);
      if (p.size() < 1504) break;
      bool any = false;
      for (int k = 5; k < 18; ++k) {
        std::string l = page_line(p, k);
        size_t at = l.find("TASK_");
        if (at == std::string::npos) continue;
        size_t end = l.find(' ', at);
        out.insert(l.substr(at, end == std::string::npos ? std::string::npos : end - at));
        any = true;
      }
      if (!any) break;
    }
    return out;
  }
  // The family process that runs a task of that name; -1 none.
  pid_t with_task(const std::string& task) {
    for (auto& [pid, name] : family())
      if (tasks_of(name).count(task) != 0) return pid;
    return -1;
  }
  static std::string page_line(const std::string& p, int k) {
    return p.size() < 1504 ? "" : p.substr(134 + 76 * static_cast<size_t>(k - 1), 76);
  }
  // The main process's priority (-1 when it is not listed). Of its
  // children only the CPU collectors run at it: every other kind runs below.
  long main_priority() {
    for (const LISTED_PROCESS& r : ps_list())
      if (r.program == "$SYSTEM.SYSTEM.JQKAVO" && r.name == "$KAVO") return r.priority;
    return -1;
  }
  // The collector of each CPU: the child at the main process's priority
  // pinned to exactly that CPU's cores (a general server placed in a CPU is
  // pinned to its cores as well).
  std::map<int, pid_t> collectors() {
    std::map<int, pid_t> out;
    for (auto& [pid, name] : family(main_priority()))
      for (int k = 0; k < cpus; ++k)
        if (affinity_of(pid) == cores_of(k) && cores_of(k).size() < static_cast<size_t>(sysconf(_SC_NPROCESSORS_ONLN)))
          out[k] = pid;
    return out;
  }
};


// A logon request (240) of a user of the node's password file.
inline std::string logon_request(const std::string& user, const std::string& password) {
  std::string q = request(240, std::string(360, ' '));
  std::string u = LB_Encrypt(user.data(), int(user.size()));
  std::string p = LB_Encrypt(password.data(), int(password.size()));
  q.replace(200, u.size(), u);
  q.replace(360, p.size(), p);
  return q;
}

// One record of a key-sequenced file as the file tool dumps it.
struct KS_RECORD {
  std::vector<uint8_t> key, data;
};
// The value of a hex digit; -1 for any other character.
inline int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
// The bytes written as " xx" one after the other from p on (at most max of
// them, none past end), appended to out.
inline void hex_bytes(const char* p, const char* end, size_t max, std::vector<uint8_t>& out) {
  for (size_t k = 0; k < max && end - p >= 3 && p[0] == ' '; ++k, p += 3) {
    const int hi = hex_digit(p[1]), lo = hex_digit(p[2]);
    if (hi < 0 || lo < 0) break;
    out.push_back(static_cast<uint8_t>(hi * 16 + lo));
  }
}
// The dump of a history level holds days of records (tens of megabytes):
// it is read line by line in place, without a copy of each line.
inline std::vector<KS_RECORD> ks_records(const TestProcNode& node, const std::string& file) {
  std::string out;
  node.run(std::string("'") + KAVO_KSFILE_PATH + "' dump '" + file + "'", &out);
  std::vector<KS_RECORD> recs;
  const char* p = out.data();
  const char* const stop = p + out.size();
  while (p < stop) {
    const char* eol = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(stop - p)));
    if (eol == nullptr) eol = stop;
    const size_t n = static_cast<size_t>(eol - p);
    if (n >= 7 && std::memcmp(p, "record ", 7) == 0) {
      KS_RECORD r;
      const std::string_view line(p, n);
      const size_t at = line.find(" key");
      if (at != std::string_view::npos) hex_bytes(p + at + 4, eol, n, r.key);
      recs.push_back(std::move(r));
    } else if (!recs.empty() && n > 8 && p[0] == ' ' && p[1] == ' ') {
      // "  00016  xx xx ...  text": up to 16 bytes after the offset.
      hex_bytes(p + 8, eol, 16, recs.back().data);
    }
    p = eol + 1;
  }
  return recs;
}

// The 14-digit interval start of a history key (kind, start, sequence).
inline std::string interval_of(const KS_RECORD& r) {
  return r.key.size() < 16 ? "" : std::string(r.key.begin() + 2, r.key.begin() + 16);
}
inline int kind_of(const KS_RECORD& r) { return r.key.size() < 2 ? -1 : r.key[0] * 256 + r.key[1]; }

// The date and time fields of the first 14 characters (YYYYMMDDHHMMSS) of a
// text of at least 14.
inline std::tm tm_of(const std::string& t) {
  std::tm tm{};
  tm.tm_year = std::atoi(t.substr(0, 4).c_str()) - 1900;
  tm.tm_mon = std::atoi(t.substr(4, 2).c_str()) - 1;
  tm.tm_mday = std::atoi(t.substr(6, 2).c_str());
  tm.tm_hour = std::atoi(t.substr(8, 2).c_str());
  tm.tm_min = std::atoi(t.substr(10, 2).c_str());
  tm.tm_sec = std::atoi(t.substr(12, 2).c_str());
  return tm;
}

// Seconds of a 14-digit (or longer) YYYYMMDDHHMMSS text, read as GMT; -1
// when it is not a time.
inline int64_t seconds_of(const std::string& t) {
  if (t.size() < 14) return -1;
  for (size_t i = 0; i < 14; ++i)
    if (!std::isdigit(static_cast<unsigned char>(t[i]))) return -1;
  std::tm tm = tm_of(t);
  return static_cast<int64_t>(timegm(&tm));
}

// HST01DB's records of kind 2 (CPU) by interval start.
inline std::map<std::string, int> cpu_records(const TestProcNode& node) {
  std::map<std::string, int> m;
  for (const KS_RECORD& r : ks_records(node, "$DATA.HIST.HST01DB"))
    if (kind_of(r) == 2) ++m[interval_of(r)];
  return m;
}

// The unpacked entity records of one HST01DB record.
inline std::vector<std::vector<uint8_t>> entities_of(const KS_RECORD& r) {
  std::vector<std::vector<uint8_t>> out;
  if (r.data.size() < static_cast<size_t>(HX_DATA)) return out;
  std::vector<uint8_t> rec(HX_RECORD_MAX, 0);
  std::copy(r.data.begin(), r.data.begin() + std::min<size_t>(r.data.size(), HX_RECORD_MAX), rec.begin());
  int32_t at = 0;
  const uint8_t* entity = nullptr;
  int16_t length = 0;
  while (HSTXXDB_NEXT_ENTITY(rec.data(), at, entity, &length, static_cast<int32_t>(r.data.size())) == -1) {
    std::vector<uint8_t> u(HR_MAX_LENGTH, 0);
    int16_t got = 0;
    if (KAVO_REC_HIST_DTM(entity, u.data(), HR_MAX_LENGTH, &got, -1, length) == -1) {
      u.resize(static_cast<size_t>(got));
      out.push_back(u);
    }
  }
  return out;
}

// HST01DB's CPU entity records (or those of records the test read from
// it): by interval start, how many of each CPU (however many database
// records of the interval hold them).
inline std::map<std::string, std::map<int, int>> cpu_entities(const std::vector<KS_RECORD>& records) {
  std::map<std::string, std::map<int, int>> m;
  for (const KS_RECORD& r : records)
    if (kind_of(r) == HK_CPU)
      for (const std::vector<uint8_t>& e : entities_of(r))
        if (e.size() >= static_cast<size_t>(HC_CPU + 2)) ++m[interval_of(r)][be_get_i16(e.data(), HC_CPU)];
  return m;
}
inline std::map<std::string, std::map<int, int>> cpu_entities(const TestProcNode& node) {
  return cpu_entities(ks_records(node, "$DATA.HIST.HST01DB"));
}

}  // namespace familytest
