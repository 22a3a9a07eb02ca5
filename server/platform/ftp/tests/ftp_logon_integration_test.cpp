// The node's FTP service on loopback against a burst of wrong passwords:
// the tries after the first few are slowed, growing to the cap (the same
// count as the monitor server's logon request), other sessions go on being
// served, the right password gets in after its wait, every failure is an
// event of the node's event log, and no password is in any file of the node.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/auth/auth.h"
#include "platform/auth/logon_tries.h"
#include "testing/proc_fixture.h"

namespace {

// The node clock runs eight times as fast: the tries' waits (45 s of the
// node clock in all) are what is checked, in node seconds.
constexpr double kScale = 8;

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string own_account() {
  const passwd* pw = getpwuid(geteuid());
  return pw ? pw->pw_name : "root";
}

// A control connection that reads whole reply lines.
struct FTP_LINE {
  int s = -1;
  std::string pending;
  ~FTP_LINE() {
    if (s >= 0) close(s);
  }
  bool open(uint16_t port) {
    for (int i = 0; i < 100 && s < 0; ++i) {
      s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_port = htons(port);
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(s);
        s = -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    }
    return s >= 0 && reply(10000).rfind("220", 0) == 0;
  }
  // The next reply's last line ("" on time-out or close).
  std::string reply(int timeout_ms) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
      size_t eol;
      while ((eol = pending.find("\r\n")) != std::string::npos) {
        std::string line = pending.substr(0, eol);
        pending.erase(0, eol + 2);
        if (line.size() >= 4 && line[3] == ' ') return line;
      }
      int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                      until - std::chrono::steady_clock::now()).count());
      if (left <= 0) return "";
      pollfd p{s, POLLIN, 0};
      if (poll(&p, 1, left) <= 0) continue;
      char buf[4096];
      ssize_t n = recv(s, buf, sizeof buf, 0);
      if (n <= 0) return "";
      pending.append(buf, static_cast<size_t>(n));
    }
  }
  std::string ask(const std::string& command, int timeout_ms = 60000) {
    std::string line = command + "\r\n";
    if (send(s, line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size())) return "";
    return reply(timeout_ms);
  }
};

TEST(FtpLogon, ABurstOfWrongPasswordsIsSlowedAndTheRightOneGetsInAfterItsWait) {
  TestProcNode node("AUTH FILE\nUSER OPS.FTPU 100,2 " + own_account() + "\n");
  const std::string right = "Ftp-Right-8080", wrong = "Ftp-Wrong-";
  ASSERT_EQ(0, AUTH_SET_PASSWORD("OPS.FTPU", right.data(), right.size()));
  node.add_program("$SYSTEM.SYSTEM.FTPSERV", KAVO_FTPD_PATH);
  const uint16_t port = TEST_FREE_PORT();
  std::ostringstream scale;
  scale << kScale;
  ASSERT_EQ(node.run("KAVO_CLOCK_SCALE=" + scale.str() + " " + std::string(KAVO_RUN_PATH) + " --name '$ZFTP' '$SYSTEM.SYSTEM.FTPSERV' " +
                     std::to_string(port) + " > /dev/null 2>&1"),
            0);
  using clock = std::chrono::steady_clock;
  auto node_s = [](clock::time_point since) {
    return std::chrono::duration<double>(clock::now() - since).count() * kScale;
  };
  FTP_LINE c;
  ASSERT_TRUE(c.open(port));

  // Eight wrong passwords one after the other: each refused, the first
  // three at once, then 1, 2, 4, 8 and 15 (the cap) seconds (node clock) apart.
  // A try's wait counts from the try before it.
  constexpr int kWrong = 8;
  auto before = clock::now();
  for (int i = 0; i < kWrong; ++i) {
    ASSERT_EQ(c.ask("USER OPS.FTPU").substr(0, 3), "331") << i;
    auto t = clock::now();
    EXPECT_EQ(c.ask("PASS " + wrong + std::to_string(i)).substr(0, 3), "530") << i;
    EXPECT_GE(node_s(before), AUTH_TRY_WAIT_US(i) / 1e6 * 0.95) << "try " << i;
    before = t;
  }
  // While the right password waits its turn (the cap by now), another
  // session is served at once.
  ASSERT_EQ(c.ask("USER OPS.FTPU").substr(0, 3), "331");
  std::atomic<double> other_took{-1};
  std::thread other([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    auto t = clock::now();
    FTP_LINE o;
    if (o.open(port) && o.ask("NOOP", 10000).rfind("200", 0) == 0)
      other_took = std::chrono::duration<double>(clock::now() - t).count();
  });
  auto t = clock::now();
  EXPECT_EQ(c.ask("PASS " + right).substr(0, 3), "230");
  double since_try_before = node_s(before), waited = node_s(t);
  other.join();
  EXPECT_GE(since_try_before, AUTH_TRY_WAIT_US(kWrong) / 1e6 * 0.95);
  EXPECT_LE(waited, AUTH_TRY_WAIT_CAP_US / 1e6 * 2);
  EXPECT_GE(other_took.load(), 0.0) << "the other session was not served";
  EXPECT_LT(other_took.load(), 3.0) << "real seconds the other session took";

  // The success cleared the count: a wrong password on a new session is
  // answered without the cap's wait it would have had.
  FTP_LINE d;
  ASSERT_TRUE(d.open(port));
  ASSERT_EQ(d.ask("USER OPS.FTPU").substr(0, 3), "331");
  t = clock::now();
  EXPECT_EQ(d.ask("PASS " + wrong + "after").substr(0, 3), "530");
  EXPECT_LT(node_s(t), AUTH_TRY_WAIT_CAP_US / 1e6 / 2);

  // Every failure is an event with the name and the address, and no
  // password is in the event log or any other file of the node.
  std::string events = slurp(node.root() + "/ems/collector.log");
  size_t failures = 0;
  for (size_t at = events.find("Logon failed: user OPS.FTPU from 127.0.0.1 (FTP)"); at != std::string::npos;
       at = events.find("Logon failed: user OPS.FTPU from 127.0.0.1 (FTP)", at + 1))
    ++failures;
  EXPECT_EQ(failures, kWrong + 1u) << events;
  std::string files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(node.root()))
    if (e.is_regular_file()) files += slurp(e.path().string());
  EXPECT_EQ(files.find(wrong), std::string::npos);
  EXPECT_EQ(files.find(right), std::string::npos);
}

}  // namespace
