// A node folder for tests that start real processes.
#include "testing/proc_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <stdexcept>
#include <vector>

#include "platform/node/node.h"
#include "platform/proc/registry.h"

namespace fs = std::filesystem;

TestProcNode::TestProcNode(const std::string& extra_conf, const std::string& node_name)
    : TestNode(extra_conf, node_name) {}

TestProcNode::~TestProcNode() {
  std::string err;
  // The registry read is the node's: make it current again (another node of
  // the test may have been made current since).
  if (NODE_SET_CURRENT(root(), &err) == 0) stop_all();
}

void TestProcNode::add_program(const std::string& program_file, const std::string& exe_path) const {
  // $VOL.SUBVOL.FILE
  std::string s = program_file.substr(1);
  size_t a = s.find('.'), b = s.find('.', a + 1);
  if (a == std::string::npos || b == std::string::npos) throw std::runtime_error("bad program file name");
  fs::path dir = fs::path(root()) / "vol" / s.substr(0, a) / s.substr(a + 1, b - a - 1);
  fs::create_directories(dir);
  fs::path link = dir / s.substr(b + 1);
  std::error_code ec;
  fs::remove(link, ec);
  fs::create_symlink(exe_path, link);
}

int TestProcNode::run(const std::string& command, std::string* out) const {
  std::string cmd = "KAVO_NODE='" + root() + "' " + command;
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return -1;
  std::string text;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
  int st = pclose(p);
  if (out) *out = text;
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

namespace {

// Alive and not a zombie waiting to be reaped by its parent.
bool running(pid_t pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  FILE* f = std::fopen(path, "r");
  if (f == nullptr) return false;
  char buf[512];
  size_t n = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  buf[n] = 0;
  const char* close = std::strrchr(buf, ')');
  return close != nullptr && close[1] == ' ' && close[2] != 'Z' && close[2] != 'X';
}

}  // namespace

std::vector<pid_t> TEST_NODE_PIDS(const std::string& root) {
  std::vector<pid_t> pids;
  const std::string want = "KAVO_NODE=" + root;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/proc", ec)) {
    const std::string name = e.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = static_cast<pid_t>(std::stol(name));
    if (pid == getpid() || !running(pid)) continue;
    std::ifstream f(e.path() / "environ", std::ios::binary);
    std::string entry;
    while (std::getline(f, entry, '\0'))
      if (entry == want) {
        pids.push_back(pid);
        break;
      }
  }
  return pids;
}

int TestProcNode::stop_all() const {
  int n = 0;
  for (const PLAT_PROC_REC& r : PLAT_PROC_LIST())
    if (r.pid != getpid() && PLAT_PROC_KILL(r, 2000) == 0) ++n;
  // A pair member that outlives its partner makes a new one while the others
  // are being stopped; left alone it would outlive the node and hold the
  // test's output; and a child made while its creator was being stopped may
  // not be registered yet. Kill whatever is still registered or runs with
  // this node in its environment until the node has been quiet for 300 ms
  // (10 s at most).
  int64_t quiet_since = -1;
  for (int round = 0; round < 200; ++round) {
    bool any = false;
    for (const PLAT_PROC_REC& r : PLAT_PROC_LIST())
      if (r.pid != getpid() && running(r.pid) && kill(r.pid, SIGKILL) == 0) any = true;
    for (pid_t pid : TEST_NODE_PIDS(root()))
      if (kill(pid, SIGKILL) == 0) any = true;
    int64_t now = static_cast<int64_t>(round) * 50;
    if (any) {
      quiet_since = -1;
    } else if (quiet_since < 0) {
      quiet_since = now;
    } else if (now - quiet_since >= 300) {
      break;
    }
    usleep(50000);
  }
  return n;
}

namespace {

// The kernel's range of ephemeral ports: those it hands to a bind of port
// 0 and to a connect() of an unbound socket.
void ephemeral_port_range(int* low, int* high) {
  *low = 32768;
  *high = 60999;
  std::ifstream in("/proc/sys/net/ipv4/ip_local_port_range");
  int l = 0, h = 0;
  if (in >> l >> h && l > 0 && h >= l && h <= 65535) {
    *low = l;
    *high = h;
  }
}

// True when no socket of this host holds the port on any address: a bind
// of the wildcard without SO_REUSEADDR conflicts with every socket on the
// port, listening, connected or in TIME_WAIT.
bool port_free_on_every_address(uint16_t port) {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  if (s < 0) return false;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  bool free = bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(s);
  return free;
}

// A port the kernel chose (the fallback of a host whose ephemeral range
// leaves no other).
uint16_t kernel_chosen_port() {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  if (s < 0) return 0;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof a;
  uint16_t port = 0;
  if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr*>(&a), &n) == 0)
    port = ntohs(a.sin_port);
  close(s);
  return port;
}

}  // namespace

// The port comes from outside the ephemeral range, so that no other
// program's client socket (nor one of a bind to port 0) takes it between
// this check and the test's listen, on 127.0.0.1 or any other address: a
// busy host holds thousands of such sockets, many in TIME_WAIT for a
// minute. Each process starts in a block of its own, chosen by its pid
// (tests that run at once have neighbouring pids), and each call takes the
// block's next port; past a block whose ports are all held, the search goes
// on in blocks far from it, not in the neighbours' blocks.
uint16_t TEST_FREE_PORT() {
  constexpr int kFloor = 10000;  // above the ports of the host's common services
  constexpr int kBlock = 16;
  static std::atomic<unsigned> calls{0};
  int low = 0, high = 0;
  ephemeral_port_range(&low, &high);
  std::vector<std::pair<int, int>> spans;  // inclusive
  if (low > kFloor) spans.emplace_back(kFloor, low - 1);
  if (high < 65535) spans.emplace_back(std::max(high + 1, kFloor), 65535);
  int total = 0;
  for (const auto& [from, to] : spans) total += to - from + 1;
  const int blocks = total / kBlock;
  if (blocks < 1) return kernel_chosen_port();
  auto port_at = [&](int k) {
    for (const auto& [from, to] : spans) {
      if (k <= to - from) return static_cast<uint16_t>(from + k);
      k -= to - from + 1;
    }
    return uint16_t{0};
  };
  const unsigned own = static_cast<unsigned>(getpid()) % static_cast<unsigned>(blocks);
  for (int tries = 0; tries < blocks * kBlock; ++tries) {
    const unsigned n = calls++;
    // 997 is prime: the blocks after the own one are visited far apart.
    const unsigned block = (own + n / kBlock * 997u) % static_cast<unsigned>(blocks);
    const uint16_t port = port_at(static_cast<int>(block * kBlock + n % kBlock));
    if (port != 0 && port_free_on_every_address(port)) return port;
  }
  return kernel_chosen_port();
}

bool TestProcNode::start_kavo(const std::string& run_path, uint16_t port, const std::string& home,
                              const std::string& conf, double clock_scale, const std::string& options) const {
  write_file("vol/DATA/KAVO/CONF", "tcpip-info $ZTC0 " + std::to_string(port) + "\ninterval 5\n" + conf);
  // The node's SPI control point runs before the server when the node has it.
  std::error_code ec;
  if (fs::exists(fs::path(root()) / "vol/SYSTEM/SYSTEM/ZNET", ec) &&
      run("'" + run_path + "' --name '$ZNET' '$SYSTEM.SYSTEM.ZNET' > /dev/null 2>>'" + root() + "/stderr.txt'") != 0)
    return false;
  std::ostringstream scale;
  scale << clock_scale;
  std::string cmd = "KAVO_CLOCK_SCALE=" + scale.str() + " KAVO_HOMETERM='" + home + "' '" + run_path +
                    "' --name '$KAVO' --param 'CONFIG-FILE=$DATA.KAVO.CONF' " + options +
                    " '$SYSTEM.SYSTEM.JQKAVO' KAVO 2>>'" + root() + "/stderr.txt'";
  if (run(cmd) != 0) return false;
  auto started = [&] {
    std::ifstream in(home, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str().find("Started - ") != std::string::npos;
  };
  for (int i = 0; i < 400; ++i) {
    if (started()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return started();
}

std::string TEST_OWN_EXE() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}
