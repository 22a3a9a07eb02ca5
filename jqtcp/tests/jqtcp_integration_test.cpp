// JQTCP started with the launcher in a test node, kavo-session as its
// opener, TCP peers on 127.0.0.1.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/node/node.h"
#include "platform/proc/registry.h"
#include "testing/proc_fixture.h"
#include "testing/tcp_peer.h"

namespace {

std::string slurp(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

int count_of(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream s(text);
  for (std::string l; std::getline(s, l);) out.push_back(l);
  return out;
}

struct JqtcpRun : ::testing::Test {
  TestProcNode node;
  std::string home;
  void SetUp() override {
    node.add_program("$SYSTEM.SYSTEM.JQTCP", JQTCP_PATH);
    home = node.root() + "/home.txt";
  }
  // Runs a command; its standard error comes with the output unless a
  // process it starts would keep the pipe open (the launcher).
  std::string sh(const std::string& command, int* status = nullptr, bool with_stderr = true) {
    std::string out;
    std::string err = with_stderr ? " 2>&1" : " 2>>'" + node.root() + "/stderr.txt'";
    int st = node.run("KAVO_HOMETERM='" + home + "' " + command + err, &out);
    if (status != nullptr) *status = st;
    return out;
  }
  // Starts $JQT with the PARAMs; true once it answers its status pages.
  bool start(const std::string& params = "") {
    int st = 0;
    std::string out =
        sh(std::string(KAVO_RUN_PATH) + " --name '$JQT' " + params + " '$SYSTEM.SYSTEM.JQTCP'", &st, false);
    if (st != 0) {
      ADD_FAILURE() << out;
      return false;
    }
    for (int i = 0; i < 200; ++i) {
      if (page(41).find("TASK_RECEIVE") != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  std::string page(int n) { return sh(std::string(KAVO_PAGE_PATH) + " '$JQT' " + std::to_string(n)); }
  std::string session(const std::string& args, int* status = nullptr) {
    return sh(std::string(KAVO_SESSION_PATH) + " " + args, status);
  }
  std::string events() { return slurp(node.root() + "/ems/collector.log"); }
  std::vector<PLAT_PROC_REC> members() {
    NODE_SET_CURRENT(node.root());
    std::vector<PLAT_PROC_REC> out;
    for (const PLAT_PROC_REC& r : PLAT_PROC_LIST())
      if (r.name == "$JQT") out.push_back(r);
    return out;
  }
  static std::string tcp(uint16_t port) { return "--host 127.0.0.1 --service " + std::to_string(port); }
};

TEST_F(JqtcpRun, WithoutANameOrWithStartupTextItPrintsTheHelpAndEnds) {
  int st = -1;
  sh(std::string(KAVO_RUN_PATH) + " --wait '$SYSTEM.SYSTEM.JQTCP'", &st, false);
  EXPECT_EQ(st, 0) << "a normal stop";
  std::vector<std::string> help = lines_of(slurp(home));
  ASSERT_EQ(help.size(), 38u) << slurp(home);
  for (const std::string& l : help) EXPECT_EQ(l.size(), 75u) << l;
  EXPECT_EQ(help[1], "| JQTCP - TCP/IP SERVER PROCESS                                           |");
  EXPECT_EQ(help[36], "| NOTE :  This process MUST be named to operate.                          |");

  std::ofstream(home, std::ios::trunc).close();
  sh(std::string(KAVO_RUN_PATH) + " --wait --name '$JQT' '$SYSTEM.SYSTEM.JQTCP' some text", &st, false);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(count_of(slurp(home), "| TCPIP-PROCESS-NAME    <process-name>"), 1);
  EXPECT_TRUE(members().empty()) << "nothing else was started";
}

TEST_F(JqtcpRun, StartsWithDefaultsAndLogsItsStart) {
  ASSERT_TRUE(start());
  EXPECT_NE(events().find("Started - Version  3.3     09/04/2003"), std::string::npos) << events();
  ASSERT_EQ(members().size(), 1u) << "no backup by default";
  EXPECT_EQ(members()[0].stop_mode, 1) << "normal stop rules";
  std::string tasks = page(41);
  EXPECT_NE(tasks.find("TASK_TCPIP_ACCEPT"), std::string::npos) << tasks;
  EXPECT_EQ(count_of(tasks, "TASK_TCPIP "), 0) << "no session task before the first opener\n" << tasks;

  // A definition without a TCP/IP process name gets the default one.
  TestTcpEcho echo;
  std::string out = session(tcp(echo.port()) + " --reads 1 --send hello");
  EXPECT_NE(out.find("define 0"), std::string::npos) << out;
  EXPECT_NE(out.find("read 0 9 0009hello"), std::string::npos) << out;
}

TEST_F(JqtcpRun, EachParamShowsItsEffect) {
  // The default TCP/IP process name is what a definition without one gets:
  // this one is not a name the socket library takes (EINVAL 4022).
  ASSERT_TRUE(start("--param TCPIP-PROCESS-NAME=BADNAME --param SETSTOP-ZERO=ON --param RECEIVE-DEPTH=3 "
                    "--param ARMTRAP=OFF"));
  EXPECT_EQ(members().at(0).stop_mode, 0) << "SETSTOP-ZERO: anyone may stop it";
  TestTcpEcho echo;
  std::string out = session(tcp(echo.port()) + " --nowait 2");
  EXPECT_NE(out.find("define 4022"), std::string::npos) << out;
  out = session(tcp(echo.port()) + " --nowait 2 --tcpip '$ZTC0' --reads 1 --send x");
  EXPECT_NE(out.find("define 0"), std::string::npos) << out;
  EXPECT_NE(out.find("read 0 5 0005x"), std::string::npos) << out;

  // RECEIVE-DEPTH 3: two openers of depth 1 fit; a third is refused and
  // gets no session.
  std::string a = node.root() + "/a.txt", b = node.root() + "/b.txt";
  std::string base = std::string(KAVO_SESSION_PATH) + " " + tcp(echo.port()) + " --tcpip '$ZTC0' --nowait 1 --hold 3000";
  sh("true; (" + base + " > " + a + " 2>&1 &) ; (" + base + " > " + b + " 2>&1 &)");
  for (int i = 0; i < 100 && (count_of(slurp(a), "define 0") + count_of(slurp(b), "define 0")) < 2; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  out = session(tcp(echo.port()) + " --nowait 1");
  EXPECT_NE(out.find("open 61"), std::string::npos)
      << "refused by the opener table's limit\n" << out << slurp(a) << slurp(b);
  for (int i = 0; i < 200 && (count_of(slurp(a), "close") + count_of(slurp(b), "close")) < 2; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(count_of(page(41), "TASK_TCPIP "), 2) << page(41);
}

TEST_F(JqtcpRun, BadParamValuesKeepTheDefaultWithAnEvent) {
  ASSERT_TRUE(start("--param RECEIVE-DEPTH=40000 --param TCPIP-PROCESS-NAME=" + std::string(21, 'Z') +
                    " --param BACKUPCPU=x"));
  std::string log = events();
  EXPECT_NE(log.find("PARAM RECEIVE-DEPTH REFUSED"), std::string::npos) << log;
  EXPECT_NE(log.find("PARAM TCPIP-PROCESS-NAME REFUSED"), std::string::npos) << log;
  EXPECT_EQ(members().size(), 1u) << "BACKUPCPU x: no backup";
  TestTcpEcho echo;
  std::string out = session(tcp(echo.port()) + " --reads 1 --send ok");
  EXPECT_NE(out.find("read 0 6 0006ok"), std::string::npos) << "the default name $ZTC0\n" << out;
}

TEST_F(JqtcpRun, ConnectModeFramesMessagesOfSeveralLengths) {
  ASSERT_TRUE(start());
  TestTcpEcho echo;
  // Base 16, the field of 3 characters at offset 2.
  std::string out = session(tcp(echo.port()) + " --base 16 --offset 2 --width 3 --reads 4 --send a --send " +
                            std::string(300, 'b') + " --send " + std::string(4000, 'c') + " --send dd");
  std::vector<std::string> l = lines_of(out);
  EXPECT_NE(out.find("define 0"), std::string::npos) << out;
  EXPECT_EQ(count_of(out, "write 0 "), 4) << out;
  EXPECT_NE(out.find("read 0 6 HH006a\n"), std::string::npos) << out;
  EXPECT_NE(out.find("read 0 305 HH131" + std::string(300, 'b') + "\n"), std::string::npos) << out;
  EXPECT_NE(out.find("read 0 4005 HHFA5" + std::string(4000, 'c') + "\n"), std::string::npos) << out;
  EXPECT_NE(out.find("read 0 7 HH007dd\n"), std::string::npos) << out;
  size_t first = out.find("read 0 6 "), last = out.find("read 0 7 ");
  EXPECT_LT(first, last) << "in order";
}

TEST_F(JqtcpRun, OneReadPerMessageWhateverTheSegments) {
  ASSERT_TRUE(start());
  TestTcpListener peer([](int fd) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the READs wait
    TEST_TCP_SEND_ALL(fd, "0010abcdef0006xy");                  // two messages, one segment
    for (const char* part : {"00", "12hell", "o!!!"}) {        // one message, three segments
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      TEST_TCP_SEND_ALL(fd, part);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  });  // then the peer closes
  std::string out = session(tcp(peer.port()) + " --reads 5");
  std::vector<std::string> reads;
  for (const std::string& l : lines_of(out))
    if (l.rfind("read ", 0) == 0) reads.push_back(l);
  ASSERT_EQ(reads.size(), 5u) << out;
  EXPECT_EQ(reads[0], "read 0 10 0010abcdef");
  EXPECT_EQ(reads[1], "read 0 6 0006xy");
  EXPECT_EQ(reads[2], "read 0 12 0012hello!!!");
  EXPECT_EQ(reads[3], "read 1 0 ") << "the peer closed";
  EXPECT_EQ(reads[4], "read 1 0 ") << "every READ after that";
}

TEST_F(JqtcpRun, ABadLengthFieldAnswersEveryReadWith179) {
  ASSERT_TRUE(start());
  TestTcpListener peer([](int fd) {
    TEST_TCP_SEND_ALL(fd, "0003abc");
    TEST_TCP_RECV(fd, 1, 3000);
  });
  std::string out = session(tcp(peer.port()) + " --reads 2");
  EXPECT_EQ(count_of(out, "read 179 0"), 2) << out;
  // A short READ gets what its count holds.
  TestTcpEcho echo;
  out = session(tcp(echo.port()) + " --reads 1 --read-count 6 --send abcdefgh");
  EXPECT_NE(out.find("read 0 6 0012ab"), std::string::npos) << out;
}

TEST_F(JqtcpRun, DefinitionErrorsComeOnTheDefiningWrite) {
  ASSERT_TRUE(start());
  uint16_t nobody = TEST_FREE_PORT();
  struct CASE {
    std::string args, expect;
  } cases[] = {
      {"--def-len 129", "define 179"},
      {"--type 101", "define 2"},
      {"--host nohost", "define 179"},
      {"--service no-such-service", "define 179"},
      {"--service echo", "define 4127"},  // resolved to port 7, where nobody listens
      {"", "define 4127"},                // refused
      {"--mode A", "define 2"},           // no listener yet
      {"--width 0", "define 179"},
  };
  for (const CASE& c : cases) {
    std::string out = session(tcp(nobody) + " " + c.args);
    EXPECT_NE(out.find(c.expect + "\n"), std::string::npos) << c.args << "\n" << out;
  }
  // After a failed definition every operation gets error 2.
  std::string out = session(tcp(nobody) + " --raw 0005x");
  EXPECT_NE(out.find("write 2 "), std::string::npos) << out;
  // A READ before the definition stands is out of order too; a WRITE shorter
  // than offset + width is refused.
  TestTcpEcho echo;
  out = session(tcp(echo.port()) + " --raw 00");
  EXPECT_NE(out.find("write 179 "), std::string::npos) << out;
}

TEST_F(JqtcpRun, ASecondWriteDuringTheDefinitionGetsError2) {
  ASSERT_TRUE(start());
  // A listener with a full backlog holds the connect until the test takes
  // the connection in the way.
  int l = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof a;
  ASSERT_EQ(bind(l, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(listen(l, 0), 0);
  ASSERT_EQ(getsockname(l, reinterpret_cast<sockaddr*>(&a), &n), 0);
  uint16_t port = ntohs(a.sin_port);
  std::vector<int> fill;
  for (int i = 0; i < 3; ++i) {
    int c = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a);
    fill.push_back(c);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  std::thread drain([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    for (int i = 0; i < 6; ++i) {
      int c = accept4(l, nullptr, nullptr, SOCK_NONBLOCK);
      if (c >= 0) fill.push_back(c);
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
  });
  std::string out = session(tcp(port) + " --early 0005x --timeout 15");
  drain.join();
  for (int c : fill) close(c);
  close(l);
  std::vector<std::string> l2 = lines_of(out);
  ASSERT_GE(l2.size(), 3u) << out;
  EXPECT_EQ(l2[1], "early 2") << "answered at once\n" << out;
  EXPECT_EQ(l2[2], "define 0") << "the definition is answered when it ends\n" << out;
}

TEST_F(JqtcpRun, CloseWithReadsWaitingAnswersThemAndFreesTheSession) {
  ASSERT_TRUE(start());
  TestTcpEcho echo;
  std::string out = session(tcp(echo.port()) + " --pending 3 --hold 200");
  EXPECT_NE(out.find("close"), std::string::npos) << out;
  // The close drops the opener's side of the READs; the server answered
  // each (152), so the opener table keeps no entry with work in progress.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  std::string openers = page(4);
  EXPECT_EQ(openers.find("DATA"), std::string::npos) << openers;
  EXPECT_EQ(echo.open_connections(), 0) << "the connection is shut";
  out = session(tcp(echo.port()) + " --reads 1 --send again");
  EXPECT_NE(out.find("read 0 9 0009again"), std::string::npos) << out;
  EXPECT_EQ(count_of(page(41), "TASK_TCPIP "), 1) << page(41);
}

TEST_F(JqtcpRun, OpenersInTurnShareOneSessionTaskAndAtOnceTwo) {
  ASSERT_TRUE(start());
  TestTcpEcho echo;
  for (int i = 0; i < 2; ++i) {
    std::string out = session(tcp(echo.port()) + " --reads 1 --send turn");
    EXPECT_NE(out.find("read 0 8 0008turn"), std::string::npos) << out;
  }
  EXPECT_EQ(count_of(page(41), "TASK_TCPIP "), 1) << page(41);
  std::string a = node.root() + "/a.txt", b = node.root() + "/b.txt";
  std::string cmd = std::string(KAVO_SESSION_PATH) + " " + tcp(echo.port()) + " --reads 1 --send both --hold 2000";
  sh("true; (" + cmd + " > " + a + " 2>&1 &) ; (" + cmd + " > " + b + " 2>&1 &)");
  for (int i = 0; i < 100 && (count_of(slurp(a), "read 0") + count_of(slurp(b), "read 0")) < 2; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(count_of(page(41), "TASK_TCPIP "), 2) << page(41);
  for (int i = 0; i < 200 && (count_of(slurp(a), "close") + count_of(slurp(b), "close")) < 2; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // The pool keeps both; the next opener reuses one.
  std::string out = session(tcp(echo.port()) + " --reads 1 --send more");
  EXPECT_NE(out.find("read 0 8 0008more"), std::string::npos) << out;
  EXPECT_EQ(count_of(page(41), "TASK_TCPIP "), 2) << page(41);
}

TEST_F(JqtcpRun, AHundredSessionsEchoAThousandMessagesEach) {
  ASSERT_TRUE(start());
  TestTcpEcho echo;
  int st = -1;
  std::string out = session(tcp(echo.port()) + " --width 5 --sessions 100 --messages 1000 --timeout 60", &st);
  EXPECT_EQ(st, 0) << out;
  EXPECT_NE(out.find("received 100000 bad 0 errors 0"), std::string::npos) << out;
  for (int i = 0; i < 100 && echo.open_connections() > 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(echo.open_connections(), 0) << "no connection is left after the closes";
  EXPECT_EQ(echo.accepted(), 100);
  std::string tasks = page(41);
  EXPECT_LE(count_of(tasks, "TASK_TCPIP "), 100);
  // No socket is left in the server: its files page lists none.
  std::string files = page(43);
  EXPECT_EQ(files.find("$ZTC0"), std::string::npos) << files;
}

// The primary is started without a CPU, so its CPU comes from its pid; in
// a node with fewer simulated CPUs than the host has cores that CPU used to
// lie outside the node, and the backup took it for a failed CPU and ended
// the primary at once. After a takeover the new primary makes a backup of
// its own (in the old primary's CPU), which takes over in turn.
TEST_F(JqtcpRun, TheBackupTakesOverUnderTheSameName) {
  ASSERT_TRUE(start("--param BACKUPCPU=1"));
  std::vector<PLAT_PROC_REC> m;
  // The pair is complete once the primary has taken its backup's creation
  // (its record names the backup).
  auto pair_of = [&](int32_t* primary, int32_t* backup) {
    *primary = *backup = 0;
    for (int i = 0; i < 400; ++i) {
      m = members();
      for (const PLAT_PROC_REC& r : m) {
        if (r.pair_role == 1 && r.pair_other[0] != -1) *primary = r.pid;
        if (r.pair_role == 2) *backup = r.pid;
      }
      if (m.size() == 2 && *primary > 0 && *backup > 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  };
  auto listing = [&] {
    std::string ps;
    for (const PLAT_PROC_REC& r : members())
      ps += r.name + " pid " + std::to_string(r.pid) + " cpu " + std::to_string(r.cpu) + " role " +
            std::to_string(r.pair_role) + "\n";
    return ps + slurp(node.root() + "/stderr.txt") + events();
  };
  TestTcpEcho echo;
  int32_t first = 0, backup = 0;
  ASSERT_TRUE(pair_of(&first, &backup)) << "a backup exists\n" << listing();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE("takeover " + std::to_string(round + 1));
    int32_t primary = 0;
    ASSERT_TRUE(pair_of(&primary, &backup)) << listing();
    // The startup messages and the checkpoints follow the creation at once.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    std::string out = session(tcp(echo.port()) + " --reads 1 --send before");
    EXPECT_NE(out.find("read 0 10 0010before"), std::string::npos) << out;
    int32_t still = 0, same_backup = 0;
    ASSERT_TRUE(pair_of(&still, &same_backup));
    ASSERT_EQ(still, primary) << "the primary stays until it is killed\n" << listing();
    ASSERT_EQ(same_backup, backup) << listing();
    kill(primary, SIGKILL);
    // The backup takes over within seconds (generous on a busy host).
    bool served = false;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!served && std::chrono::steady_clock::now() < deadline) {
      out = session(tcp(echo.port()) + " --reads 1 --send after --timeout 5");
      served = out.find("read 0 9 0009after") != std::string::npos;
      if (!served) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(served) << out << listing();
    int32_t now_primary = 0, now_backup = 0;
    ASSERT_TRUE(pair_of(&now_primary, &now_backup)) << "the new primary makes a backup\n" << listing();
    EXPECT_EQ(now_primary, backup) << "the backup is the primary now\n" << listing();
  }
}

}  // namespace
