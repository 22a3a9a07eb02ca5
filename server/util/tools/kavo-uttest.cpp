// The utilities' test program on the task runtime: runs one scenario named by
// its first argument and prints "key value" lines.
//   socket PORT   UT_SOCKET_OPEN on $ZTC0, then a connect to 127.0.0.1:PORT
//                 through the task runtime; the keep-alive timer of the
//                 connection as Linux shows it (/proc/net/tcp, 2 = keep-alive)
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/base/bigendian.h"
#include "platform/net/socket.h"
#include "runtime/tds.h"
#include "util/ut_service.h"

namespace {

void out(const char* key, const std::string& v) { std::printf("%s %s\n", key, v.c_str()); }

// The timer column ("tr") of the connection whose local port is given.
std::string keepalive_timer(uint16_t port) {
  std::ifstream in("/proc/net/tcp");
  std::string line;
  std::getline(in, line);
  char want[8];
  std::snprintf(want, sizeof want, ":%04X", port);
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::string slot, local, remote, state, queues, timer;
    ls >> slot >> local >> remote >> state >> queues >> timer;
    if (local.size() >= 5 && local.substr(local.size() - 5) == want && state == "01")
      return timer.substr(0, timer.find(':'));
  }
  return "none";
}

void socket_scenario(int port) {
  TDS_TASK_START(TDS_TASK_RECEIVE_THROWAWAY);
  int16_t s = 0;
  int16_t bad = UT_SOCKET_OPEN("no good", &s);
  out("bad_name", std::to_string(bad) + " " + std::to_string(s));
  int16_t err = UT_SOCKET_OPEN("$ZTC0", &s);
  out("error", std::to_string(err));
  int16_t type_info[5] = {};
  out("registered", TDS_FILE_GETINFO(s, nullptr, nullptr, 0, nullptr, type_info) == 0 ? "yes" : "no");
  out("device", std::to_string(type_info[0]));
  char sa[PLAT_SOCKADDR_LEN];
  PLAT_SOCKADDR_MAKE(sa, static_cast<uint16_t>(port), 0x7F000001);
  connect_nw(s, sa, PLAT_SOCKADDR_LEN);
  int16_t f = s;
  out("connect_cc", std::to_string(TDS_AWAITIOX(&f)));
  char me[PLAT_SOCKADDR_LEN];
  int len = PLAT_SOCKADDR_LEN;
  getsockname_nw(s, me, &len);
  f = s;
  TDS_AWAITIOX(&f);
  out("keepalive_timer", keepalive_timer(be_get_u16(reinterpret_cast<uint8_t*>(me), 2)));
  TDS_FILE_CLOSE(&s);
  std::fflush(stdout);
  std::exit(0);
}

}  // namespace

void TDS_USER_MAIN() {
  std::string s = TDS_MAIN_ARGC > 1 ? TDS_MAIN_ARGV[1] : "";
  if (s == "socket" && TDS_MAIN_ARGC > 2) socket_scenario(std::atoi(TDS_MAIN_ARGV[2]));
  std::fprintf(stderr, "usage: kavo-uttest socket PORT\n");
  std::exit(2);
}
