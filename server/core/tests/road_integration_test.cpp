// Requests on their whole road, seen from a TCP client of the real server:
// the connection task, process control, a general-server child and back.
// The program is the test build of JQKAVO (tests/test_handlers.cpp) under a
// node clock ten times as fast, on a free loopback port.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "core/core_cnf.h"
#include "core/tests/tcpip_test_client.h"
#include "testing/proc_fixture.h"

using namespace tcpiptest;

namespace {

std::string slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string trimmed(std::string t) {
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

struct RoadRun : ::testing::Test {
  std::string clock_scale = "10";
  TestProcNode node;
  std::string home;
  uint16_t port = 0;
  int s = -1;
  READER r;

  void SetUp() override {
    node.add_program("$SYSTEM.SYSTEM.JQKAVO", KAVO_JQKAVO_TEST_PATH);
    home = node.root() + "/home.txt";
    port = TEST_FREE_PORT();
    node.write_file("vol/DATA/KAVO/CONF", "tcpip-info $ZTC0 " + std::to_string(port) +
                                              "\ninterval 30\ntcpip-write-bytes-sec 123456\n"
                                              "cnf01db $DATA.KAVO.CNF01DB\nclient-rep on\n");
    // The configuration database the contexts below open.
    ASSERT_EQ(CNF01DB_CREATE("$DATA.KAVO.CNF01DB", 18), 0);
    std::string cmd = "KAVO_CLOCK_SCALE=" + clock_scale + " KAVO_HOMETERM='" + home + "' '" + KAVO_RUN_PATH +
                      "' --name '$KAVO' --param 'CONFIG-FILE=$DATA.KAVO.CONF' '$SYSTEM.SYSTEM.JQKAVO' KAVO 2>>'" +
                      node.root() + "/stderr.txt'";
    ASSERT_EQ(node.run(cmd), 0);
    for (int i = 0; i < 400 && slurp(home).find("Started - ") == std::string::npos; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_NE(slurp(home).find("Started - "), std::string::npos) << slurp(home);
    std::string body;
    s = serve_once(port, frame(request(384)), &body);
    ASSERT_GE(s, 0) << "no connection task took the client";
    r = READER{s, {}};
  }
  void TearDown() override {
    if (s >= 0) close(s);
  }
  // Sends one request and answers the blocks of its reply frame.
  std::vector<std::string> ask(const std::string& rq, int timeout_ms = 20000) {
    EXPECT_TRUE(send_all(s, frame(rq)));
    std::string body;
    if (r.next(&body, timeout_ms) != GOT) return {};
    return blocks_of(body);
  }
  // A request with data, context and a count of responses.
  static std::string with_count(int code, const std::string& context, const char* count) {
    std::string rq = request(code, std::string(40, ' '), context);
    rq.replace(30, 4, count);
    return rq;
  }
  // The request a client sends again: the block's first resend_length bytes.
  static std::string resend(const std::string& block) {
    size_t n = static_cast<size_t>(std::atoi(block.substr(107, 6).c_str()));
    std::string rq = block.substr(0, n);
    rq.replace(0, 6, digits(static_cast<long>(n), 6));
    return rq;
  }
};

TEST_F(RoadRun, ConfigurationAndAContextThatCountsDownOverTcp) {
  std::vector<std::string> b = ask(request(300));
  ASSERT_EQ(b.size(), 1u);
  ASSERT_EQ(b[0].size(), 6344u);
  EXPECT_EQ(b[0].substr(12, 6), "000300");
  EXPECT_EQ(b[0][44], '0');
  EXPECT_EQ(b[0].substr(6021, 19), "0000000000000123456");  // tcpip-write-bytes-sec
  EXPECT_EQ(b[0].substr(6003, 10), "0000030.00");                // interval 30
  EXPECT_EQ(b[0][465], 'T');                                    // client-acc on by default

  // A context with a count of 2: each block the client sends again finds
  // it through its black box, the count goes down, "0000" ends it with
  // flag_stream '2'.
  b = ask(with_count(301, "COUNT", "0002"));
  ASSERT_EQ(b.size(), 1u);
  std::string first = b[0];
  EXPECT_EQ(first[66], 'I') << first.substr(0, 200);
  EXPECT_EQ(first.substr(30, 4), "0002");
  b = ask(resend(first));
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].substr(30, 4), "0001");
  EXPECT_EQ(b[0].substr(66, 21), first.substr(66, 21));
  b = ask(resend(b[0]));
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].substr(30, 4), "0000");
  EXPECT_EQ(b[0][35], '2');
  EXPECT_EQ(b[0].substr(66, 40), std::string(40, ' '));
  // The last block names no context any more: sent again, it starts anew.
  b = ask(resend(b[0]));
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0][66], 'I');
  EXPECT_NE(b[0].substr(71, 16), first.substr(71, 16));
}

TEST_F(RoadRun, APackedBlockThatRepeatsTheFirstTravelsShorter) {
  std::vector<std::string> b = ask(request(235));
  ASSERT_EQ(b.size(), 4u);
  EXPECT_EQ(b[0].size(), 300u);
  EXPECT_EQ(b[0][38], 'T');  // flag_repetition_used
  // Bytes 44 to 143 were the first block's: left out.
  EXPECT_EQ(b[1].size(), 200u);
  EXPECT_EQ(b[1].substr(0, 6), "000200");
  EXPECT_EQ(b[1].substr(39, 5), "00100");
  EXPECT_EQ(b[1][44], '#');
  EXPECT_EQ(b[1].substr(45), b[0].substr(145));
  // Different at byte 44: whole.
  EXPECT_EQ(b[2].size(), 300u);
  EXPECT_EQ(b[2].substr(39, 5), "00000");
  EXPECT_EQ(b[2][44], '#');
}

// The node clock forty times as fast: 240 s are 6 s.
struct RoadRunFast : RoadRun {
  RoadRunFast() { clock_scale = "40"; }
  void pause_node_seconds(int n) { std::this_thread::sleep_for(std::chrono::milliseconds(n * 1000 / 40)); }
};

TEST_F(RoadRunFast, AContextIdlePast240SecondsIsReleasedWhenTheNextIsMade) {
  std::vector<std::string> idle = ask(with_count(301, "IDLE", "0099"));
  std::vector<std::string> busy = ask(with_count(301, "BUSY", "0099"));
  ASSERT_EQ(idle.size(), 1u);
  ASSERT_EQ(busy.size(), 1u);
  ASSERT_EQ(idle[0][66], 'I');
  ASSERT_EQ(busy[0][66], 'I');
  // The busy context (and its general server) is used every 100 s; the idle
  // one is not.
  for (int i = 0; i < 3; ++i) {
    pause_node_seconds(90);
    busy = ask(resend(busy[0]));
    ASSERT_EQ(busy.size(), 1u);
    ASSERT_EQ(busy[0][66], 'I') << i;
  }
  EXPECT_EQ(busy[0].substr(30, 4), "0096");
  // A new context after 270 idle seconds releases the idle one only.
  std::vector<std::string> fresh = ask(with_count(301, "NEW", "0099"));
  ASSERT_EQ(fresh.size(), 1u);
  EXPECT_EQ(fresh[0][66], 'I');
  std::vector<std::string> b = ask(resend(idle[0]));
  ASSERT_EQ(b.size(), 1u);
  // The idle one is gone: the client is told to ask anew.
  EXPECT_EQ(b[0][44], '2');
  EXPECT_EQ(trimmed(b[0].substr(113, 80)), "Resources have been released (Reissue request)");
  b = ask(resend(busy[0]));
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].substr(30, 4), "0095");
  EXPECT_EQ(b[0].substr(66, 21), busy[0].substr(66, 21));
}

TEST_F(RoadRun, AHandlerThatWritesNothingAndAsksAgainGetsTheClientAnErrorReply) {
  std::vector<std::string> b = ask(request(212));
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].substr(12, 6), "000212");
  EXPECT_EQ(b[0][44], '1');
  EXPECT_EQ(trimmed(b[0].substr(113, 80)), "Internal error - Unexpected otherwise");
  EXPECT_EQ(b[0][199], '<');
}

TEST_F(RoadRun, AKilledGeneralServerGetsTheRequestAgainAndAChildThatCannotStartAnswers16) {
  std::string hold = node.root() + "/hold.txt";
  ASSERT_TRUE(send_all(s, frame(request(210, "", "HOLD"))));
  int first_pid = 0;
  for (int i = 0; i < 200 && first_pid == 0; ++i) {
    first_pid = std::atoi(slurp(hold).c_str());
    if (first_pid == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_GT(first_pid, 0) << "the request did not reach a general server";
  ASSERT_EQ(kill(first_pid, SIGKILL), 0);
  // The same request reaches the restarted child and is answered from there.
  std::string body;
  ASSERT_EQ(r.next(&body, 30000), GOT) << slurp(hold);
  std::vector<std::string> b = blocks_of(body);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].substr(12, 6), "000210");
  EXPECT_EQ(b[0][44], '0');
  int answered_by = std::atoi(b[0].substr(200, 10).c_str());
  EXPECT_NE(answered_by, first_pid);
  std::istringstream pids(slurp(hold));
  int a = 0, c = 0;
  pids >> a >> c;
  EXPECT_EQ(a, first_pid);
  EXPECT_EQ(c, answered_by);

  // Without the program file no new general server can start: a request
  // for a new child gets the full error reply code 16.
  ASSERT_EQ(node.run("rm -f '" + node.root() + "/vol/SYSTEM/SYSTEM/JQKAVO'"), 0);
  b = ask(request(210, "", "NOSTART"));
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0][44], '2');
  EXPECT_EQ(b[0].substr(12, 6), "000210");
  EXPECT_EQ(trimmed(b[0].substr(113, 80)), "KAVO tried to start a general server failed");
  EXPECT_EQ(b[0][199], '<');
}

TEST_F(RoadRun, OnlyAnAcceptedLogonReplyBecomesTheConnectionsLogonBlock) {
  auto logon_seen = [&] {
    std::vector<std::string> e = ask(request(227));
    return e.size() == 1 && e[0].size() > 210 ? e[0].substr(200, 11) : std::string("none");
  };
  EXPECT_EQ(logon_seen().substr(10), "N");
  // An accepted logon: the reply comes back without the user and password.
  std::string user = "GOOD" + std::string(156, 'u') + std::string(160, 'p');
  std::vector<std::string> b = ask(request(240, user));
  ASSERT_EQ(b.size(), 1u);
  ASSERT_EQ(b[0].size(), 582u);
  EXPECT_EQ(b[0][44], '0');
  EXPECT_EQ(b[0].substr(66, 10), "0000100002");
  EXPECT_EQ(b[0].substr(200, 320), std::string(320, ' '));
  EXPECT_EQ(logon_seen(), "0000100002V");
  // A reply that only looks like one (not a logon request) changes nothing,
  // and its group and user numbers and user fields are blanked.
  b = ask(request(217));
  ASSERT_EQ(b.size(), 1u);
  ASSERT_EQ(b[0].size(), 582u);
  EXPECT_EQ(b[0].substr(6, 12), "000044000240");
  EXPECT_EQ(b[0].substr(66, 10), std::string(10, ' '));
  EXPECT_EQ(b[0].substr(200, 320), std::string(320, ' '));
  EXPECT_EQ(logon_seen(), "0000100002V");
  // A refused logon: nobody is logged on any more.
  b = ask(request(240, "BAD!" + std::string(316, 'x')));
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0][44], '1');
  EXPECT_EQ(logon_seen().substr(10), "N");
}

}  // namespace
