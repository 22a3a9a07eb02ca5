// What the process detail test and benchmark of the real server family
// share: a busy host (processes of the test holding many descriptors open),
// the host's descriptor count, a process's descriptors and CPU time, and
// 203 asked with kavo-request, each reply timed as it arrives.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace pdfamily {

using Clock = std::chrono::steady_clock;

// The open descriptors of a process (-1 when it cannot be read).
inline int descriptors_of(pid_t pid) {
  DIR* d = opendir(("/proc/" + std::to_string(pid) + "/fd").c_str());
  if (d == nullptr) return -1;
  int n = 0;
  while (dirent* e = readdir(d))
    if (e->d_name[0] != '.') ++n;
  closedir(d);
  return n;
}

// The open descriptors of every process of the host this process can see.
inline long host_descriptors() {
  DIR* d = opendir("/proc");
  if (d == nullptr) return 0;
  long n = 0;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] < '1' || e->d_name[0] > '9') continue;
    int k = descriptors_of(std::atoi(e->d_name));
    if (k > 0) n += k;
  }
  closedir(d);
  return n;
}

// User plus system CPU time of a process, in clock ticks (-1: gone).
inline long cpu_ticks_of(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t rp = s.rfind(')');
  if (rp == std::string::npos) return -1;
  std::istringstream ts(s.substr(rp + 2));
  std::string w;
  long utime = 0, stime = 0;
  for (int field = 3; ts >> w; ++field) {
    if (field == 14) utime = std::atol(w.c_str());
    if (field == 15) {
      stime = std::atol(w.c_str());
      return utime + stime;
    }
  }
  return -1;
}

// Children of the test that hold descriptors open (of /dev/null, each its
// own open file) until they are ended: as many children as it takes, each
// within its own descriptor limit (the soft limit raised to the hard one).
struct HOLDERS {
  std::vector<pid_t> pids;
  long held = 0;

  // Holds about count descriptors; false when the children could not.
  bool hold(long count) {
    rlimit l{};
    getrlimit(RLIMIT_NOFILE, &l);
    long per = (l.rlim_max == RLIM_INFINITY ? 1L << 20 : static_cast<long>(l.rlim_max)) - 64;
    if (per < 64) return false;
    while (held < count) {
      long n = std::min(per, count - held);
      int ready[2];
      if (pipe(ready) != 0) return false;
      pid_t child = fork();
      if (child < 0) return false;
      if (child == 0) {
        close(ready[0]);
        rlimit raised = l;
        raised.rlim_cur = raised.rlim_max;
        setrlimit(RLIMIT_NOFILE, &raised);
        for (long i = 0; i < n; ++i)
          if (open("/dev/null", O_RDONLY) < 0) _exit(3);
        char ok = 'k';
        if (write(ready[1], &ok, 1) != 1) _exit(4);
        close(ready[1]);
        alarm(600);
        for (;;) pause();
      }
      close(ready[1]);
      char c = 0;
      bool ok = read(ready[0], &c, 1) == 1;
      close(ready[0]);
      pids.push_back(child);
      if (!ok) return false;
      held += n;
    }
    return true;
  }
  void release() {
    for (pid_t p : pids) kill(p, SIGKILL);
    for (pid_t p : pids) waitpid(p, nullptr, 0);
    pids.clear();
    held = 0;
  }
  ~HOLDERS() { release(); }
};

// 203 for a process, sent again resends times a second after each reply
// (as the process detail screen does) on one connection: the lines
// kavo-request printed, and for each reply after the first the time from
// its request to its reply. The first reply's own time cannot be told from
// the connection's wait for a free connection task.
struct DETAIL_RUN {
  std::string out;
  std::vector<double> resend_seconds;
  double total_seconds = 0;
};

// on_reply(n) runs as reply n (1, 2, ...) arrives.
inline DETAIL_RUN ask_detail(const std::string& request_tool, uint16_t port, const std::string& params_file,
                             const std::string& process, int resends,
                             const std::function<void(int)>& on_reply = nullptr) {
  {
    std::string text = process;
    text.resize(17, ' ');
    std::ofstream(params_file, std::ios::binary) << text;
  }
  std::string cmd = "'" + request_tool + "' --port " + std::to_string(port) + " --code 203 --file '" + params_file +
                    "' --wait 60000 --resend " + std::to_string(resends) + " --pause 1000 2>&1";
  DETAIL_RUN run;
  // The listener is open only while a connection task waits: a quick
  // series of connections may find it closed for a moment.
  for (int attempt = 0; attempt < 40; ++attempt) {
    run = DETAIL_RUN{};
    Clock::time_point start = Clock::now(), asked = start;
    FILE* p = popen(cmd.c_str(), "r");
    if (p == nullptr) return run;
    char line[65536];
    while (std::fgets(line, sizeof line, p) != nullptr) {
      std::string l(line);
      run.out += l;
      if (l.rfind("resend ", 0) == 0) asked = Clock::now();
      if (l.rfind("frame ", 0) != 0) continue;
      if (l.rfind("frame 1 ", 0) != 0)
        run.resend_seconds.push_back(std::chrono::duration<double>(Clock::now() - asked).count());
      if (on_reply) on_reply(std::atoi(l.c_str() + 6));
    }
    pclose(p);
    run.total_seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (run.out.find("cannot connect") == std::string::npos) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  return run;
}

// The node's process detail measurements (those with the 24-hour window):
// their control files' names and serials with the owner (the general server that
// measures) and the sampler of each.
struct DETAIL_MEASUREMENT {
  std::string control;
  pid_t owner = 0, sampler = 0;
};
inline std::vector<DETAIL_MEASUREMENT> detail_measurements(const std::string& node_root) {
  std::vector<DETAIL_MEASUREMENT> out;
  DIR* d = opendir((node_root + "/measure").c_str());
  if (d == nullptr) return out;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n.size() < 2 || n[0] != 'm' || n.find('.') != std::string::npos) continue;
    std::ifstream in(node_root + "/measure/" + n);
    std::string line;
    bool day = false;
    DETAIL_MEASUREMENT m;
    m.control = n;
    while (std::getline(in, line)) {
      if (line == "window 86400000000") day = true;
      if (line.rfind("serial ", 0) == 0) m.control += " " + line.substr(7);
      if (line.rfind("owner ", 0) == 0) m.owner = std::atoi(line.c_str() + 6);
      if (line.rfind("sampler ", 0) == 0) m.sampler = std::atoi(line.c_str() + 8);
    }
    if (day) out.push_back(m);
  }
  closedir(d);
  return out;
}

}  // namespace pdfamily
