// JQTCP started with the launcher in a test node, kavo-session as its
// opener, TCP peers on 127.0.0.1.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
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
      {"--mode X", "define 179"},         // neither accept nor connect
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

// ---- accept mode, the listener, the status pages ----

// The local addresses ("0100007F:1F90") of the listening TCP sockets on the
// port (IPv4), from the kernel's table.
std::vector<std::string> listening_on(uint16_t port) {
  std::ifstream in("/proc/net/tcp");
  std::string l;
  std::getline(in, l);
  std::vector<std::string> out;
  char want[8];
  std::snprintf(want, sizeof want, ":%04X", port);
  while (std::getline(in, l)) {
    std::istringstream f(l);
    std::string slot, local, remote, state;
    f >> slot >> local >> remote >> state;
    if (state == "0A" && local.size() >= 5 && local.substr(local.size() - 5) == want) out.push_back(local);
  }
  return out;
}

int listeners_on(uint16_t port) { return static_cast<int>(listening_on(port).size()); }

// Calls f with the fields of each line of the kernel's TCP tables (IPv4
// and IPv6): the slot, the local and remote addresses, the state, ..., the
// inode as the tenth.
void each_tcp_socket(const std::function<void(const std::vector<std::string>&)>& f) {
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::ifstream in(table);
    std::string l;
    std::getline(in, l);
    while (std::getline(in, l)) {
      std::istringstream words(l);
      std::vector<std::string> fields;
      for (std::string x; fields.size() < 10 && words >> x;) fields.push_back(x);
      if (fields.size() == 10) f(fields);
    }
  }
}

// Every TCP socket on the port (any address, state and owner), each with
// the command line of the process that holds it: what took a port that a
// listener could not bind.
std::string sockets_on(uint16_t port) {
  char want[8];
  std::snprintf(want, sizeof want, ":%04X", port);
  std::string out;
  each_tcp_socket([&](const std::vector<std::string>& w) {
    const std::string& local = w[1];
    if (local.size() < 5 || local.substr(local.size() - 5) != want) return;
    out += local + " " + w[2] + " st " + w[3];
    std::error_code ec;
    for (const auto& pd : std::filesystem::directory_iterator("/proc", ec)) {
      std::error_code fe;
      for (const auto& fd : std::filesystem::directory_iterator(pd.path() / "fd", fe)) {
        std::error_code le;
        if (std::filesystem::read_symlink(fd.path(), le).string() != "socket:[" + w[9] + "]") continue;
        std::string cmd = slurp((pd.path() / "cmdline").string());
        std::replace(cmd.begin(), cmd.end(), '\0', ' ');
        out += " pid " + pd.path().filename().string() + " " + cmd;
      }
    }
    out += "\n";
  });
  return out.empty() ? "no socket on the port\n" : out;
}

// A client of the listener: connects (false when refused), sends, reads.
struct Client {
  int fd = -1;
  bool connect_to(uint16_t port, uint32_t address = INADDR_LOOPBACK) {
    fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(address);
    return connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ~Client() {
    if (fd >= 0) close(fd);
  }
};

struct JqtcpAccept : JqtcpRun {
  // Starts an accept session in the background; its output goes to file.
  void background(const std::string& args, const std::string& file) {
    sh("true; (" + std::string(KAVO_SESSION_PATH) + " " + args + " > '" + file + "' 2>&1 &)");
  }
  // Page n of the program pages (1 the menu) with the index and scroll words.
  std::string user_page(int n, int index = 1, int scroll = 1) {
    return session("--page " + std::to_string(n + 5) + " --index " + std::to_string(index) + " --scroll " +
                   std::to_string(scroll));
  }
  // Waits until page 2 lists n sessions in the read state.
  bool waiting(int n, const std::string& state = "WAIT_LOCK") {
    for (int i = 0; i < 200; ++i) {
      if (count_of(user_page(2), state) >= n) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  bool until(const std::function<bool()>& ok, int ms = 20000) {
    for (int i = 0; i < ms / 50; ++i) {
      if (ok()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return ok();
  }
  int pid_of_jqt() {
    std::vector<PLAT_PROC_REC> m = members();
    return m.empty() ? 0 : m[0].pid;
  }
  // TCP sockets the process holds (parked connections included).
  int tcp_sockets(int pid) {
    std::set<std::string> inodes;
    each_tcp_socket([&](const std::vector<std::string>& w) { inodes.insert(w[9]); });
    int n = 0;
    std::string dir = "/proc/" + std::to_string(pid) + "/fd";
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
      std::error_code ec;
      std::string t = std::filesystem::read_symlink(e.path(), ec).string();
      if (t.rfind("socket:[", 0) == 0 && inodes.count(t.substr(8, t.size() - 9))) ++n;
    }
    return n;
  }
};

TEST_F(JqtcpAccept, OneListenerPerKeyServesTheSessionsInTheirOrder) {
  ASSERT_TRUE(start());
  uint16_t port = TEST_FREE_PORT();
  std::string a = node.root() + "/a.txt", b = node.root() + "/b.txt";
  std::string args = "--mode A --service " + std::to_string(port) + " --reads 1 --send back --timeout 30";
  background(args, a);
  ASSERT_TRUE(waiting(1)) << user_page(2);
  background(args, b);
  ASSERT_TRUE(waiting(2)) << user_page(2);
  EXPECT_EQ(listeners_on(port), 1) << "one listening socket for both";
  Client one, two;
  ASSERT_TRUE(one.connect_to(port));
  ASSERT_TRUE(TEST_TCP_SEND_ALL(one.fd, "0007one"));
  EXPECT_EQ(TEST_TCP_RECV(one.fd, 8), "0008back") << slurp(a);
  ASSERT_TRUE(until([&] { return count_of(slurp(a), "close") == 1; })) << slurp(a);
  // The session's own send and its read complete in either order.
  EXPECT_NE(slurp(a).find("read 0 7 0007one\n"), std::string::npos) << "the first registered\n" << slurp(a);
  ASSERT_TRUE(two.connect_to(port));
  ASSERT_TRUE(TEST_TCP_SEND_ALL(two.fd, "0007two"));
  EXPECT_EQ(TEST_TCP_RECV(two.fd, 8), "0008back") << slurp(b);
  ASSERT_TRUE(until([&] { return count_of(slurp(b), "close") == 1; })) << slurp(b);
  EXPECT_NE(slurp(b).find("read 0 7 0007two\n"), std::string::npos) << slurp(b);
  EXPECT_TRUE(until([&] { return listeners_on(port) == 0; })) << "no listener after both closed";
}

// The listeners bind the tests' ports on 127.0.0.2 and the wildcard too,
// where the client sockets of other programs (a flood of them, each in
// TIME_WAIT for a minute) take the kernel's ephemeral ports: a test's port
// comes from outside that range and is free on every address.
TEST(TestFreePort, IsOutsideTheEphemeralRangeFreeOnEveryAddressAndNewEachCall) {
  int low = 0, high = 0;
  std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> low >> high;
  ASSERT_GT(high, 0);
  uint16_t first = TEST_FREE_PORT(), second = TEST_FREE_PORT();
  EXPECT_NE(first, second);
  for (uint16_t port : {first, second}) {
    ASSERT_NE(port, 0);
    EXPECT_TRUE(port < low || port > high) << port << " in " << low << "-" << high;
    for (uint32_t address : {0x7F000001u, 0x7F000002u, static_cast<uint32_t>(INADDR_ANY)}) {
      int s = socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_port = htons(port);
      a.sin_addr.s_addr = htonl(address);
      EXPECT_EQ(bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0) << port << " on " << std::hex << address;
      close(s);
    }
  }
}

TEST_F(JqtcpAccept, SeparateKeysHaveTheirOwnListenersAndAPortInUseFailsEveryWaitingSession) {
  std::ofstream(node.root() + "/node.conf", std::ios::app)
      << "SET NET-ADDRESS-ZTC0 127.0.0.1\nSET NET-ADDRESS-ZTC1 127.0.0.2\n";
  ASSERT_TRUE(start());
  uint16_t port = TEST_FREE_PORT();
  std::string a = node.root() + "/a.txt", b = node.root() + "/b.txt";
  std::string args = "--mode A --service " + std::to_string(port) + " --timeout 30 --reads 1";
  background(args + " --tcpip '$ZTC0'", a);
  background(args + " --tcpip '$ZTC1'", b);
  // A session whose listener could not bind has ended (its task's row is
  // blank again): its output holds the error.
  ASSERT_TRUE(waiting(2)) << user_page(2) << "a.txt:\n" << slurp(a) << "b.txt:\n" << slurp(b)
                          << "sockets on " << port << ":\n" << sockets_on(port);
  EXPECT_EQ(listeners_on(port), 2) << "one listener per TCP/IP process\n" << sockets_on(port);
  Client c1, c2;
  ASSERT_TRUE(c2.connect_to(port, 0x7F000002));
  ASSERT_TRUE(TEST_TCP_SEND_ALL(c2.fd, "0005b"));
  ASSERT_TRUE(until([&] { return slurp(b).find("read 0 5 0005b") != std::string::npos; })) << slurp(b);
  EXPECT_EQ(slurp(a).find("define"), std::string::npos) << "the other key still waits\n" << slurp(a);
  ASSERT_TRUE(c1.connect_to(port, 0x7F000001));
  ASSERT_TRUE(TEST_TCP_SEND_ALL(c1.fd, "0005a"));
  ASSERT_TRUE(until([&] { return slurp(a).find("read 0 5 0005a") != std::string::npos; })) << slurp(a);

  // A port in use: every session that waits for it gets the bind's error;
  // the listener does not try again on its own.
  int busy = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_ANY);
  socklen_t n = sizeof sa;
  ASSERT_EQ(bind(busy, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
  ASSERT_EQ(listen(busy, 1), 0);
  ASSERT_EQ(getsockname(busy, reinterpret_cast<sockaddr*>(&sa), &n), 0);
  std::string in_use = "--mode A --service " + std::to_string(ntohs(sa.sin_port)) + " --timeout 10";
  background(in_use, a);
  background(in_use, b);
  ASSERT_TRUE(until([&] { return count_of(slurp(a) + slurp(b), "define 4114") == 2; })) << slurp(a) << slurp(b);
  int pid = pid_of_jqt();
  auto cpu = [&] {
    std::istringstream f(slurp("/proc/" + std::to_string(pid) + "/stat").substr(
        slurp("/proc/" + std::to_string(pid) + "/stat").rfind(')') + 2));
    std::string x;
    long t = 0;
    for (int k = 0; k < 13 && f >> x; ++k)
      if (k >= 11) t += std::atol(x.c_str());
    return t;
  };
  long before = cpu();
  std::this_thread::sleep_for(std::chrono::seconds(2));
  EXPECT_LT(cpu() - before, sysconf(_SC_CLK_TCK) / 5) << "no reopening after the failure";
  close(busy);
  // Ports below 1024 are not bound unless the node allows them.
  EXPECT_NE(session("--mode A --service 80 --timeout 10").find("define 4013\n"), std::string::npos);
}

// The listener binds every address; the node may ask for the definition's
// host instead.
TEST_F(JqtcpAccept, TheListenerBindsTheHostOnlyWhenTheNodeAsks) {
  std::ofstream(node.root() + "/node.conf", std::ios::app) << "SET JQTCP-ACCEPT-BIND-HOST ON\n";
  ASSERT_TRUE(start());
  uint16_t port = TEST_FREE_PORT();
  background("--mode A --host 127.0.0.3 --service " + std::to_string(port) + " --timeout 30",
             node.root() + "/a.txt");
  ASSERT_TRUE(waiting(1)) << user_page(2);
  ASSERT_TRUE(until([&] { return listeners_on(port) == 1; }));
  char want[16];
  std::snprintf(want, sizeof want, "0300007F:%04X", port);
  EXPECT_EQ(listening_on(port).at(0), want);
  Client c;
  EXPECT_TRUE(c.connect_to(port, 0x7F000003));
  EXPECT_TRUE(until([&] { return slurp(node.root() + "/a.txt").find("define 0") != std::string::npos; }));
}

TEST_F(JqtcpAccept, ASessionThatClosesWhileWaitingCancelsItsRequest) {
  ASSERT_TRUE(start());
  uint16_t port = TEST_FREE_PORT();
  std::string out = session("--mode A --service " + std::to_string(port) + " --timeout 2");
  EXPECT_NE(out.find("timeout\n"), std::string::npos) << out;
  EXPECT_TRUE(until([&] { return listeners_on(port) == 0; })) << "the only request was cancelled";
  Client late;
  EXPECT_FALSE(late.connect_to(port)) << "refused";
  // The freed entry's place serves a new request (a new generation).
  std::string c = node.root() + "/c.txt";
  background("--mode A --service " + std::to_string(port) + " --reads 1 --timeout 30", c);
  ASSERT_TRUE(waiting(1)) << user_page(2);
  Client now;
  ASSERT_TRUE(now.connect_to(port));
  ASSERT_TRUE(TEST_TCP_SEND_ALL(now.fd, "0007new"));
  EXPECT_TRUE(until([&] { return slurp(c).find("read 0 7 0007new") != std::string::npos; })) << slurp(c);
}

TEST_F(JqtcpAccept, StatusPagesShowTheMenuTheSessionsAndTheParameters) {
  // Each opener of kavo-session has a nowait depth of 15: a receive depth of
  // 200 admits the nine.
  ASSERT_TRUE(start("--param RECEIVE-DEPTH=200 --param TCPIP-PROCESS-NAME='$ZTC0'"));
  std::vector<std::string> l = lines_of(user_page(1));
  ASSERT_GE(l.size(), 8u);
  EXPECT_EQ(l[0].substr(0, 18), "SF1-User page menu");
  EXPECT_EQ(l[4].substr(0, 24), "    SF2  - Socket status");
  EXPECT_EQ(l[7].substr(0, 15), "    SF16 - Exit");
  l = lines_of(user_page(2));
  EXPECT_EQ(l.at(0).substr(0, 17), "SF2-Socket status");
  EXPECT_EQ(l.at(3).substr(0, 10), "NBR OPENER");
  EXPECT_EQ(count_of(user_page(2), "\n00"), 0) << "no session task yet";

  // Nine sessions waiting: a page shows seven, the next page the rest.
  uint16_t port = TEST_FREE_PORT();
  std::string w = node.root() + "/w.txt";
  background("--mode A --service " + std::to_string(port) + " --width 5 --sessions 9 --messages 1 --echo 1 --timeout 30", w);
  ASSERT_TRUE(waiting(7)) << user_page(2);
  ASSERT_TRUE(until([&] { return count_of(user_page(2, 7), "WAIT_LOCK") == 3; })) << user_page(2, 7);
  std::string first = user_page(2);
  EXPECT_EQ(count_of(first, "WAIT_LOCK"), 7) << first;
  EXPECT_NE(first.find("\n001 "), std::string::npos) << first;
  EXPECT_NE(first.find("\n007 "), std::string::npos) << first;
  EXPECT_NE(first.find("127.0.0.1       " + std::to_string(port)), std::string::npos) << first;
  std::string on = user_page(2, 1, 3);  // a page on
  EXPECT_NE(on.find("index 7\n"), std::string::npos) << on;
  EXPECT_NE(on.find("\n009 "), std::string::npos) << on;
  EXPECT_EQ(on.find("\n006 "), std::string::npos) << on;
  EXPECT_NE(user_page(2, 7, 5).find("index 1\n"), std::string::npos) << "a page back";
  EXPECT_NE(user_page(2, 7, 4).find("index 6\n"), std::string::npos) << "one back";
  // The index stays inside the session table.
  EXPECT_NE(user_page(2, -50).find("index 1\n"), std::string::npos);
  std::string far = user_page(2, 30000, 2);
  int highest = std::atoi(lines_of(far).at(1).substr(6).c_str());
  EXPECT_GE(highest, 200) << "the highest index the table holds: at least the receive depth\n" << far;
  EXPECT_EQ(count_of(far, "WAIT_LOCK"), 0) << far;

  // The clients come; the session tasks are free again and show blank fields.
  EXPECT_EQ(std::system((std::string(JQTCP_DIRECT_PATH) + " " + std::to_string(port) + " 9 1 > /dev/null").c_str()),
            0);
  ASSERT_TRUE(until([&] { return slurp(w).find("echoed 9 errors 0") != std::string::npos; })) << slurp(w);
  ASSERT_TRUE(until([&] { return count_of(user_page(2), "WAIT_LOCK") == 0; }));
  l = lines_of(user_page(2));
  ASSERT_GE(l.size(), 7u);
  EXPECT_EQ(l[6], "001" + std::string(73, ' ')) << "a free session task";

  l = lines_of(user_page(3));
  ASSERT_GE(l.size(), 12u);
  EXPECT_EQ(l[0].substr(0, 19), "SF3-Run time params");
  EXPECT_EQ(l[8], "BACKUPCPU         NONE  Cpu to be used for backup if running nonstop        ");
  EXPECT_EQ(l[9].substr(0, 24), "RECEIVE-DEPTH      200  ");
  EXPECT_EQ(l[11].substr(0, 25), "TCPIP-PROCESS-NAME  $ZTC0");
  EXPECT_EQ(lines_of(user_page(4)).at(0).substr(0, 13), "SF4-UNDEFINED") << "the library's page";
}

TEST_F(JqtcpAccept, AHundredAcceptSessionsEchoAThousandMessagesEach) {
  ASSERT_TRUE(start());
  int pid = pid_of_jqt();
  ASSERT_GT(pid, 0);
  int sockets_before = tcp_sockets(pid);
  uint16_t port = TEST_FREE_PORT();
  std::string w = node.root() + "/w.txt";
  background("--mode A --service " + std::to_string(port) +
                 " --width 5 --sessions 100 --messages 1000 --echo 1 --timeout 60",
             w);
  std::string out;
  int st = node.run(std::string(JQTCP_DIRECT_PATH) + " " + std::to_string(port) + " 100 1000 2>&1", &out);
  EXPECT_EQ(st, 0) << out;
  EXPECT_NE(out.find("received 100000 bad 0"), std::string::npos) << out;
  ASSERT_TRUE(until([&] { return slurp(w).find("echoed 100000 errors 0") != std::string::npos; }, 60000))
      << slurp(w);
  EXPECT_TRUE(until([&] { return listeners_on(port) == 0; }));
  EXPECT_TRUE(until([&] { return tcp_sockets(pid) == sockets_before; }))
      << "no socket or parked connection is left: " << tcp_sockets(pid) << " against " << sockets_before;
  EXPECT_LE(count_of(page(41), "TASK_TCPIP "), 100);
  EXPECT_EQ(page(43).find("$ZTC0"), std::string::npos) << page(43);
}

}  // namespace
