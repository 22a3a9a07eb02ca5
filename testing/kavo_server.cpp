// The monitor server started the way people start it (the kavo-server script)
// for a test: in a process group of its own, its output in a log, stopped with
// SIGTERM to that group.
#include "testing/kavo_server.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

std::string TEST_KAVO_SERVER::start(const std::string& script, const std::string& build, const std::string& root,
                                    uint16_t port, const std::string& log, const std::string& home,
                                    const std::vector<std::string>& extra) {
  std::vector<std::string> args = {"bash", script, "--node", root, "--port", std::to_string(port), "--build", build};
  args.insert(args.end(), extra.begin(), extra.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The environment is made before the fork (the child only execs): this
  // process's own, with the clock scale and its epoch when one is set.
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string v = *e;
    if (clock_scale != 1 && (v.rfind("KAVO_CLOCK_SCALE=", 0) == 0 || v.rfind("KAVO_CLOCK_EPOCH_US=", 0) == 0)) continue;
    env.push_back(v);
  }
  if (clock_scale != 1) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::ostringstream scale;
    scale << clock_scale;
    env.push_back("KAVO_CLOCK_SCALE=" + scale.str());
    const long long epoch = clock_epoch_us ? clock_epoch_us : static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
    env.push_back("KAVO_CLOCK_EPOCH_US=" + std::to_string(epoch));
  }
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 1);
    dup2(fd, 2);
    int null = ::open("/dev/null", O_RDONLY);
    dup2(null, 0);
    execve("/bin/bash", argv.data(), envp.data());
    _exit(127);
  }
  if (pid < 0) return "fork failed";
  setpgid(pid, pid);  // either side may get there first
  auto until = Clock::now() + std::chrono::seconds(60);
  while (slurp(home).find("Started - ") == std::string::npos) {
    int st = 0;
    if (waitpid(pid, &st, WNOHANG) == pid) {
      pid = -1;  // gone already: nothing to stop
      return "kavo-server ended:\n" + slurp(log);
    }
    if (Clock::now() >= until) return "no \"Started - \" within 60 s:\n" + slurp(log);
    sleep_ms(100);
  }
  return "";
}

bool TEST_KAVO_SERVER::stop() {
  if (pid <= 0) return true;
  kill(-pid, SIGCONT);
  bool sent = kill(-pid, SIGTERM) == 0;
  int st = 0;
  pid_t got = 0;
  auto until = Clock::now() + std::chrono::seconds(30);
  while ((got = waitpid(pid, &st, WNOHANG)) == 0 && Clock::now() < until) sleep_ms(50);
  const bool ended = sent && got == pid;
  if (got != pid) {
    kill(-pid, SIGKILL);
    waitpid(pid, &st, 0);
  }
  pid = -1;
  return ended;
}
