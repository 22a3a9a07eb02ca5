// The process detail request (203) on the real server family (kavo-server)
// on a busy host: processes of the test hold more than 50,000 descriptors
// open while 203 is asked for a child of the test that holds a few files of
// the node. Each reply comes within 2 s of its request, the replies carry
// the child's files, and the general server that measures holds no more
// descriptors and burns no CPU afterwards.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <iostream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "collect/tests/pdetail_family.h"
#include "collect/tests/req_test_util.h"
#include "collect/tests/req_tool_blocks.h"
#include "platform/proc/procinfo.h"
#include "testing/kavo_server.h"
#include "testing/proc_fixture.h"
#include "wire/layouts/wire_layouts.h"

namespace {

using namespace reqtool;
using namespace pdfamily;

constexpr long kBusyHost = 50000;

class DetailFamily : public ::testing::Test {
 protected:
  TestProcNode node{"BACKEND cpu real\nBACKEND process real\nBACKEND file real\n"};
  uint16_t port = 0;
  TEST_KAVO_SERVER server;
  std::string log, home;
  HOLDERS holders;
  pid_t child = -1;

  void SetUp() override {
    std::vector<std::string> paths;
    for (int f = 0; f < 6; ++f) {
      node.write_file("vol/DATA/APP/F" + std::to_string(f), "data");
      paths.push_back(node.root() + "/vol/DATA/APP/F" + std::to_string(f));
    }
    port = TEST_FREE_PORT();
    ASSERT_NE(port, 0);
    log = node.root() + "/kavo-server.log";
    home = node.root() + "/log/home.txt";
    ASSERT_EQ(server.start(KAVO_SERVER_SCRIPT, KAVO_BUILD_DIR, node.root(), port, log, home, {"--conf", "interval 5"}),
              "");
    // The first request waits until process control has a general server.
    std::string probe = "'" + std::string(KAVO_REQUEST_PATH) + "' --port " + std::to_string(port) +
                        " --code 382 --wait 15000 2>&1";
    for (int i = 0; i < 120 && blocks_of(TEST_COMMAND_OUTPUT(probe)).empty(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
    int ready[2];
    ASSERT_EQ(0, pipe(ready));
    child = fork();
    if (child == 0) {
      close(ready[0]);
      for (int fd = 3; fd < 1024; ++fd)
        if (fd != ready[1]) close(fd);
      for (const std::string& p : paths)
        if (open(p.c_str(), O_RDONLY) < 0) _exit(3);
      close(ready[1]);
      alarm(600);
      for (;;) pause();
    }
    close(ready[1]);
    char c;
    ASSERT_EQ(0, read(ready[0], &c, 1));  // the child holds its files
    close(ready[0]);
    // Its files (numbers 3 on, one left free for the pipe) get busy times
    // from the node's rate file, so that they show in the busiest-file lists.
    std::string rates;
    for (int f = 3; f < 12; ++f)
      rates += "FILE OPENER_PIN=" + std::to_string(PI_PIN_OF_PID(child)) + " FILE_NUMBER=" + std::to_string(f) +
               " BUSY_TIME=" + std::to_string(1000 * f) + "\n";
    node.write_file("measure/rates", rates);
  }
  void TearDown() override {
    holders.release();
    if (child > 0) {
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
    }
    if (HasFailure()) std::cerr << "--- kavo-server log\n" << slurp(log) << "--- home\n" << slurp(home);
    if (server.pid > 0) {
      EXPECT_TRUE(server.stop()) << slurp(log);
    }
  }
  std::string who() const { return std::to_string(PI_CPU_OF_PID(child)) + "," + std::to_string(PI_PIN_OF_PID(child)); }
};

// Three replies of one context: those after the first each 2 s at most
// after its request, all without error, the last with the child's files.
void expect_prompt_replies(const DETAIL_RUN& run, long host, pid_t child) {
  std::vector<BLOCK> replies = blocks_of(run.out);
  ASSERT_EQ(replies.size(), 3u) << run.out;
  for (const BLOCK& b : replies) ASSERT_EQ(b.f.at("error_indicator"), "0") << b.f.at("error_text");
  ASSERT_EQ(run.resend_seconds.size(), 2u) << run.out;
  for (double s : run.resend_seconds) EXPECT_LT(s, 2.0) << "host descriptors " << host;
  const BLOCK& last = replies.back();
  EXPECT_EQ(std::atoi(reqtest::field(last.bytes, L203::PIN).c_str()), PI_PIN_OF_PID(child));
  ASSERT_EQ(reqtest::field(last.bytes, L203::INTERVAL_FILE_COUNT), "06");
  std::string names;
  for (int i = 0; i < 6; ++i)
    names += reqtest::field(last.bytes.substr(static_cast<size_t>(L203::INTERVAL_FILES.at(i)), 180),
                            ROW180::FILE_NAME) + " ";
  for (int f = 0; f < 6; ++f)
    EXPECT_NE(names.find("$DATA.APP.F" + std::to_string(f) + " "), std::string::npos) << names;
}

TEST_F(DetailFamily, AnswersWithinTwoSecondsOnABusyHostAndReleasesWhatItOpened) {
  ASSERT_TRUE(holders.hold(kBusyHost)) << "could not hold " << kBusyHost << " descriptors";
  const long host = host_descriptors();
  ASSERT_GE(host, kBusyHost);
  // The general server that takes the request is made for it: its
  // descriptors are looked at as each reply arrives.
  std::vector<DETAIL_MEASUREMENT> had = detail_measurements(node.root());
  std::map<int, int> held;
  DETAIL_MEASUREMENT m;
  auto at_reply = [&](int n) {
    if (m.owner == 0) {
      for (const DETAIL_MEASUREMENT& now : detail_measurements(node.root())) {
        bool old = false;
        for (const DETAIL_MEASUREMENT& h : had) old = old || h.control == now.control;
        if (!old) m = now;
      }
    }
    if (m.owner > 0) held[n] = descriptors_of(m.owner);
  };
  DETAIL_RUN run = ask_detail(KAVO_REQUEST_PATH, port, node.root() + "/params.txt", who(), 2, at_reply);
  expect_prompt_replies(run, host, child);
  ASSERT_GT(m.owner, 0) << "no process detail measurement";
  // Its own files and the few it keeps of the process it reads again and
  // again, whatever the host holds; no more at the last reply than at the
  // first.
  ASSERT_EQ(held.size(), 3u);
  EXPECT_LE(held[1], 64) << "descriptors of the measuring server " << m.owner;
  EXPECT_LE(held[3], held[1]) << "descriptors of the measuring server " << m.owner;
  // Neither the general server nor the measurement's sampler works on after
  // the replies: each ends, or idles (under a tenth of a second of CPU in
  // 3 s). The general server stops once its requester has gone; before it
  // ends it checks once a second, for up to a minute, whether the
  // measurement's data file still has other openers, and each check reads
  // every descriptor of the host (the 50,000 held here), so it burns CPU
  // until the file is closed, which takes longer on a loaded host.
  const long tck = sysconf(_SC_CLK_TCK);
  for (pid_t p : {m.owner, m.sampler}) {
    if (p <= 0) continue;
    long was = cpu_ticks_of(p), used = 0;
    bool idle = was < 0;
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(75);
         !idle && std::chrono::steady_clock::now() < until;) {
      std::this_thread::sleep_for(std::chrono::seconds(3));
      const long now = cpu_ticks_of(p);
      used = now - was;
      idle = now < 0 || used <= tck / 10;
      was = now;
    }
    EXPECT_TRUE(idle) << "process " << p << (p == m.owner ? " (the general server)" : " (the sampler)")
                      << " still works after 75 s: " << used << " ticks in its last 3 s";
  }
}

}  // namespace
