// The node's FTP service on loopback, talked to line by line: names that
// lead out of the node's volumes through symbolic links are refused alike
// in both personalities, a session that does not log on in time is closed,
// an idle logged-on one too, sessions past a cap are answered 421, and
// sessions of one address that never log on keep no user out.
// The service runs in a child of the test process on a node whose clock
// runs 20 times as fast, so its minute before the logon is 3 s (and the
// idle limit of 100 s is 5 s).
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/auth/auth.h"
#include "platform/base/clock.h"
#include "platform/ftp/ftp.h"
#include "testing/node_fixture.h"
#include "testing/proc_fixture.h"

namespace {

constexpr const char* kUser = "OPS.FTPU";
constexpr const char* kPassword = "Ftp-Links-0815";
constexpr double kScale = 20;  // the logon limit: 60 / 20 = 3 s
constexpr int kIdleSeconds = 100;  // of the node clock: 5 s here

std::string OwnAccount() {
  const passwd* pw = getpwuid(geteuid());
  return pw ? pw->pw_name : "root";
}

std::string Slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// A connection from 127.0.0.host; -1 when none.
int Connect(uint16_t port, uint8_t host = 1) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in me{};
  me.sin_family = AF_INET;
  me.sin_addr.s_addr = htonl(0x7F000000u | host);
  if (bind(fd, reinterpret_cast<sockaddr*>(&me), sizeof me) != 0) {
    close(fd);
    return -1;
  }
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// A connection to 127.0.0.to from 127.0.0.1; -1 when refused.
int ConnectTo(uint16_t port, uint8_t to) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(0x7F000000u | to);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

bool PortTaken(uint16_t port, uint8_t on = 1) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(0x7F000000u | on);
  const bool taken = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 && errno == EADDRINUSE;
  close(fd);
  return taken;
}

// A control connection: one reply line at a time.
class Control {
 public:
  explicit Control(uint16_t port, uint8_t host = 1) : fd_(Connect(port, host)), host_(host) {}
  ~Control() {
    if (fd_ >= 0) close(fd_);
  }
  bool ok() const { return fd_ >= 0; }
  // The next reply line; "" when the connection ended or none came in time.
  std::string line(int ms = 30000) {
    std::string out;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      size_t nl = buf_.find("\r\n");
      if (nl != std::string::npos) {
        out = buf_.substr(0, nl);
        buf_.erase(0, nl + 2);
        return out;
      }
      const int left = static_cast<int>(
          std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count());
      if (left <= 0) return "";
      pollfd pf{fd_, POLLIN, 0};
      if (poll(&pf, 1, left) <= 0) return "";
      char c[512];
      ssize_t n = recv(fd_, c, sizeof c, 0);
      if (n <= 0) return "";
      buf_.append(c, static_cast<size_t>(n));
    }
  }
  bool closed_by_peer(int ms) {
    pollfd pf{fd_, POLLIN, 0};
    if (poll(&pf, 1, ms) <= 0) return false;
    char c;
    return recv(fd_, &c, 1, 0) == 0;
  }
  std::string cmd(const std::string& text) {
    const std::string l = text + "\r\n";
    send(fd_, l.data(), l.size(), MSG_NOSIGNAL);
    return line();
  }
  bool logon() {
    if (line().rfind("220 ", 0) != 0) return false;
    if (cmd(std::string("USER ") + kUser).rfind("331 ", 0) != 0) return false;
    return cmd(std::string("PASS ") + kPassword).rfind("230 ", 0) == 0;
  }
  // A PASV data connection; -1 when none.
  int pasv() {
    const std::string r = cmd("PASV");
    unsigned v[6];
    size_t open = r.find('(');
    if (r.rfind("227 ", 0) != 0 || open == std::string::npos ||
        std::sscanf(r.c_str() + open, "(%u,%u,%u,%u,%u,%u)", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]) != 6)
      return -1;
    return Connect(static_cast<uint16_t>(v[4] << 8 | v[5]), host_);
  }
  // A command with a data connection: its first reply, the data it sent,
  // and the final reply (empty when the first was a refusal).
  struct Transfer {
    std::string first, data, last;
  };
  Transfer transfer(const std::string& command, const std::string& upload = "") {
    Transfer t;
    int d = pasv();
    if (d < 0) {
      t.first = "no PASV";
      return t;
    }
    t.first = cmd(command);
    if (t.first.rfind("150 ", 0) != 0) {
      close(d);
      return t;
    }
    if (!upload.empty()) send(d, upload.data(), upload.size(), MSG_NOSIGNAL);
    shutdown(d, SHUT_WR);
    char c[4096];
    for (ssize_t n; (n = recv(d, c, sizeof c, 0)) > 0;) t.data.append(c, static_cast<size_t>(n));
    close(d);
    t.last = line();
    return t;
  }

 private:
  int fd_;
  uint8_t host_;
  std::string buf_;
};

class FtpService : public ::testing::Test {
 protected:
  // listens_on: the last byte of the loopback address the service is to
  // take (1 also for every address).
  explicit FtpService(const std::string& limits, uint8_t listens_on = 1)
      : node{"AUTH FILE\nUSER OPS.FTPU 100,2 " + OwnAccount() + "\nSET FTP-IDLE-SECONDS " +
             std::to_string(kIdleSeconds) + "\n" + limits},
        listens_on_(listens_on) {}
  TestNode node;
  uint8_t listens_on_;
  uint16_t port = 0;
  pid_t service = -1;
  std::string outside;  // a folder of the test outside the node

  void SetUp() override {
    ASSERT_EQ(0, AUTH_SET_PASSWORD(kUser, kPassword, std::strlen(kPassword)));
    char tmpl[] = "/tmp/kavo-ftp-outside-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    outside = tmpl;
    port = TEST_FREE_PORT();
    service = fork();
    if (service == 0) {
      setenv("KAVO_CLOCK_SCALE", "20", 1);
      PLAT_CLOCK_RELOAD();
      _exit(FTP_SERVE(port));
    }
    ASSERT_GT(service, 0);
    // Listening once the port is taken (a connection would be a session).
    for (int waited = 0; waited < 30000 && !PortTaken(port, listens_on_); waited += 50)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  void TearDown() override {
    if (service > 0) {
      kill(service, SIGTERM);
      waitpid(service, nullptr, 0);
    }
    if (!outside.empty()) {
      const std::string rm = "rm -rf '" + outside + "'";
      EXPECT_EQ(0, std::system(rm.c_str()));
    }
  }
};

// Small caps: 3 logged-on sessions; 3 not logged on yet, 2 of them from one
// address.
class FtpServiceLimits : public FtpService {
 protected:
  FtpServiceLimits()
      : FtpService("SET FTP-SESSIONS 3\nSET FTP-LOGON-SESSIONS 3\nSET FTP-LOGON-SESSIONS-ADDRESS 2\n") {}
};
// The default caps (32 logged on; 16 not yet, 4 of them from one address).
class FtpServiceCrowd : public FtpService {
 protected:
  FtpServiceCrowd() : FtpService("") {}
};

// A node that gives its TCP/IP process an address: the service listens
// there only, as the monitor server's listener does.
class FtpServiceOnAddress : public FtpService {
 protected:
  FtpServiceOnAddress() : FtpService("SET NET-ADDRESS-ZTC0 127.0.0.5\n", 5) {}
};

TEST_F(FtpServiceOnAddress, ListensOnTheAddressOfTheTcpipProcessOnly) {
  int there = ConnectTo(port, 5);
  ASSERT_GE(there, 0);
  char b[64] = {};
  pollfd pf{there, POLLIN, 0};
  ASSERT_GT(poll(&pf, 1, 30000), 0);
  EXPECT_EQ(std::string(b, static_cast<size_t>(std::max<ssize_t>(0, recv(there, b, sizeof b, 0)))).substr(0, 4),
            "220 ");
  close(there);
  for (uint8_t elsewhere : {1, 6}) {
    int fd = ConnectTo(port, elsewhere);
    EXPECT_LT(fd, 0) << "127.0.0." << int{elsewhere};
    if (fd >= 0) close(fd);
  }
}

TEST_F(FtpServiceLimits, LinksOutOfTheVolumesAreRefusedByGuardianAndOssNamesAlike) {
  std::ofstream(outside + "/SECRET") << "outside the node\n";
  node.write_file("vol/DATA/KAVO/INSIDE", "inside\n");
  node.write_file("oss/keep", "x");
  const std::string kavo = node.root() + "/vol/DATA/KAVO";
  // A file link and a subvolume link out of the node, a link that leads
  // nowhere, and a link that stays inside.
  ASSERT_EQ(0, symlink((outside + "/SECRET").c_str(), (kavo + "/OUTLINK").c_str()));
  ASSERT_EQ(0, symlink(outside.c_str(), (node.root() + "/vol/DATA/OUTSUB").c_str()));
  ASSERT_EQ(0, symlink((outside + "/nothing").c_str(), (kavo + "/DANGLE").c_str()));
  ASSERT_EQ(0, symlink("INSIDE", (kavo + "/INLINK").c_str()));

  Control c(port);
  ASSERT_TRUE(c.logon());
  ASSERT_EQ(c.cmd("TYPE I").substr(0, 4), "200 ");
  struct Case {
    const char* personality;
    std::string command;
    std::string upload;
  };
  const std::vector<Case> refused = {
      {"GUARDIAN", "RETR $DATA.KAVO.OUTLINK", ""},
      {"GUARDIAN", "RETR $DATA.OUTSUB.SECRET", ""},
      {"GUARDIAN", "STOR $DATA.OUTSUB.PUT", "put through a link"},
      {"GUARDIAN", "STOR $DATA.KAVO.DANGLE", "put through a link"},
      {"GUARDIAN", "LIST $DATA.OUTSUB", ""},
      {"OSS", "RETR /G/data/kavo/outlink", ""},
      {"OSS", "RETR /G/data/outsub/secret", ""},
      {"OSS", "STOR /G/data/outsub/put", "put through a link"},
      {"OSS", "LIST /G/data/outsub", ""},
  };
  for (const Case& k : refused) {
    SCOPED_TRACE(std::string(k.personality) + " " + k.command);
    ASSERT_EQ(c.cmd(k.personality).substr(0, 4), "200 ");
    Control::Transfer t = c.transfer(k.command, k.upload);
    EXPECT_EQ(t.first.substr(0, 1), "5") << t.first;
    EXPECT_NE(t.first.find("Outside the node's volumes"), std::string::npos) << t.first;
    EXPECT_EQ(t.data.find("outside the node"), std::string::npos);
  }
  // The names themselves cannot be moved or removed through either.
  for (const char* command : {"DELE $DATA.OUTSUB.SECRET", "RNFR $DATA.OUTSUB.SECRET", "CWD $DATA.OUTSUB"}) {
    ASSERT_EQ(c.cmd("GUARDIAN").substr(0, 4), "200 ");
    const std::string r = c.cmd(command);
    EXPECT_EQ(r.substr(0, 1), "5") << command << ": " << r;
  }
  EXPECT_EQ(Slurp(outside + "/SECRET"), "outside the node\n");
  EXPECT_FALSE(std::ifstream(outside + "/PUT").good());
  EXPECT_FALSE(std::ifstream(outside + "/nothing").good());

  // A link that stays in the volumes still serves.
  ASSERT_EQ(c.cmd("GUARDIAN").substr(0, 4), "200 ");
  Control::Transfer t = c.transfer("RETR $DATA.KAVO.INLINK");
  EXPECT_EQ(t.last.substr(0, 4), "226 ") << t.first << " / " << t.last;
  EXPECT_EQ(t.data, "inside\n");
  // The listing leaves out what leads out.
  t = c.transfer("LIST $DATA.KAVO");
  EXPECT_EQ(t.last.substr(0, 4), "226 ") << t.first;
  EXPECT_NE(t.data.find("INSIDE "), std::string::npos) << t.data;
  EXPECT_EQ(t.data.find("OUTLINK"), std::string::npos) << t.data;
}

TEST_F(FtpServiceLimits, ASessionWithoutALogonIsClosedAndAnIdleOneTimesOut) {
  const auto start = std::chrono::steady_clock::now();
  Control on(port);
  ASSERT_TRUE(on.logon());
  Control silent(port), talker(port);
  ASSERT_EQ(silent.line().substr(0, 4), "220 ");
  ASSERT_EQ(talker.line().substr(0, 4), "220 ");
  // One that talks but never logs on is closed as well; the logged-on one
  // talks too, so that it is never idle meanwhile.
  std::string talked, silent_got, on_got;
  const auto give_up = start + std::chrono::seconds(120);
  while ((talked.rfind("421 ", 0) != 0 || silent_got.empty()) && std::chrono::steady_clock::now() < give_up) {
    if (talked.rfind("421 ", 0) != 0) talked = talker.cmd("NOOP");
    if (silent_got.empty()) silent_got = silent.line(100);
    on_got = on.cmd("NOOP");
    ASSERT_EQ(on_got.substr(0, 4), "200 ") << "the logged-on session outlives the logon limit";
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(talked.substr(0, 4), "421 ") << talked;
  EXPECT_EQ(silent_got.substr(0, 4), "421 ") << silent_got;
  EXPECT_TRUE(silent.closed_by_peer(30000));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2800))
      << "closed before the minute of the node's clock";
  // Left alone, the logged-on session goes when idle.
  EXPECT_EQ(on.cmd("NOOP").substr(0, 4), "200 ");
  const auto idle_from = std::chrono::steady_clock::now();
  const std::string bye = on.line(120000);
  EXPECT_EQ(bye.substr(0, 4), "421 ") << bye;
  EXPECT_NE(bye.find("Idle"), std::string::npos) << bye;
  EXPECT_GE(std::chrono::steady_clock::now() - idle_from,
            std::chrono::milliseconds(static_cast<int>(kIdleSeconds * 1000 / kScale * 0.9)));
}

TEST_F(FtpServiceLimits, SessionsPastTheCapAreAnswered421) {
  // A connection past a cap is answered 421 at once and closed.
  auto refused = [&](uint8_t host) {
    Control extra(port, host);
    const std::string r = extra.line();
    EXPECT_EQ(r.substr(0, 4), "421 ") << "from 127.0.0." << int{host} << ": " << r;
    EXPECT_TRUE(extra.closed_by_peer(30000));
  };
  auto greeted = [&](uint8_t host) {
    auto c = std::make_unique<Control>(port, host);
    EXPECT_EQ(c->line().substr(0, 4), "220 ") << "from 127.0.0." << int{host};
    return c;
  };
  std::vector<std::unique_ptr<Control>> held;
  // Not logged on yet: two from one address, then that address is refused;
  // a third from another, then every address is.
  held.push_back(greeted(2));
  held.push_back(greeted(2));
  refused(2);
  held.push_back(greeted(3));
  refused(4);
  held.clear();
  // Logged on: three, then a fourth connection is refused, whatever its address.
  // The service counts a closed session out once it has seen it end, so a
  // client that comes back at once may be answered 421 for a moment, and
  // tries again as a user would.
  for (int i = 0; i < 3; ++i) {
    bool in = false;
    for (int attempt = 0; attempt < 100 && !in; ++attempt) {
      held.push_back(std::make_unique<Control>(port, static_cast<uint8_t>(2 + i % 2)));
      in = held.back()->logon();
      if (!in) {
        held.pop_back();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    }
    ASSERT_TRUE(in) << i;
  }
  refused(4);
  // When one goes, a new one is served again.
  held[0].reset();
  std::string r;
  for (int i = 0; i < 100; ++i) {
    Control again(port);
    r = again.line();
    if (r.rfind("220 ", 0) == 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  EXPECT_EQ(r.substr(0, 4), "220 ") << r;
}

// 32 sessions of one address that never log on, opened again as soon as
// they are refused or cut at the logon limit, keep no user out: neither a
// user of another address who connects and logs on again and again, nor the
// users logged on already (of that address too), who go on being served.
TEST_F(FtpServiceCrowd, SessionsThatNeverLogOnKeepNoUserOut) {
  Control near(port, 2), far(port, 3);
  ASSERT_TRUE(near.logon());
  ASSERT_TRUE(far.logon());
  std::atomic<bool> stop{false};
  std::atomic<long> opened{0}, refusals{0}, greetings{0};
  std::thread attacker([&] {
    std::vector<int> fds(32, -1);
    while (!stop) {
      for (int& fd : fds) {
        if (fd < 0) {
          fd = Connect(port, 2);
          if (fd >= 0) ++opened;
          continue;
        }
        char b[256];
        ssize_t n = recv(fd, b, sizeof b, MSG_DONTWAIT);
        if (n > 0) {
          std::string t(b, static_cast<size_t>(n));
          if (t.rfind("220 ", 0) == 0) ++greetings;
          if (t.find("421 ") != std::string::npos) ++refusals;
          continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        close(fd);
        fd = -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    for (int fd : fds)
      if (fd >= 0) close(fd);
  });
  // Over four logon limits (12 s here): a try every second.
  const auto start = std::chrono::steady_clock::now();
  int tries = 0, served = 0;
  std::string log;
  double slowest = 0;
  while (std::chrono::steady_clock::now() - start < std::chrono::seconds(12)) {
    const auto t0 = std::chrono::steady_clock::now();
    Control user(port, 3);
    const bool ok = user.logon() && user.cmd("PWD").rfind("257 ", 0) == 0;
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ++tries;
    served += ok;
    slowest = std::max(slowest, took);
    log += ok ? "s" : "-";
    // The users logged on all along are served all along.
    EXPECT_EQ(near.cmd("NOOP").substr(0, 4), "200 ") << "try " << tries;
    EXPECT_EQ(far.cmd("NOOP").substr(0, 4), "200 ") << "try " << tries;
    std::this_thread::sleep_until(t0 + std::chrono::seconds(1));
  }
  stop = true;
  attacker.join();
  std::printf("figures: %ld sessions opened by one address that never logs on (%ld greeted, %ld answered 421); "
              "the other address's user logged on %d of %d times, the slowest in %.2f s\n",
              opened.load(), greetings.load(), refusals.load(), served, tries, slowest);
  EXPECT_EQ(served, tries) << log;
  EXPECT_GE(tries, 8);
  // The attack was real: the attacker's address was held at its cap.
  EXPECT_GE(refusals.load(), 28);
  EXPECT_GE(greetings.load(), 4);
}

}  // namespace
