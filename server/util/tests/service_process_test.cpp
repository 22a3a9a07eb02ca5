// UT_SOCKET_OPEN in a real process on the task runtime, in a test node.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <sstream>
#include <string>

#include "testing/proc_fixture.h"

namespace {

// Runs the helper program at KAVO_UTTEST_PATH as a separate process and checks the lines it
// prints. The socket test first opens a loopback listener and passes its port on the command line;
// the history database test runs another mode of the same helper. Both read the output alike: the
// first word of a line is the key, the rest after one blank is the value, and the expectations
// look the values up in a map.
TEST(SocketOpen, ARuntimeTaskOpensAKeepAliveSocketThatConnects) {
  TestProcNode node;
  int l = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // sin_port is still 0 here, so the system picks a free port; getsockname below reads back which
  // one.
  ASSERT_EQ(bind(l, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(listen(l, 4), 0);
  socklen_t al = sizeof a;
  getsockname(l, reinterpret_cast<sockaddr*>(&a), &al);
  std::string out;
  int status = node.run(std::string(KAVO_UTTEST_PATH) + " socket " + std::to_string(ntohs(a.sin_port)), &out);
  // Nothing accepts the connection: the kernel completes it from the backlog, so the listener must
  // stay open until the run is over.
  close(l);
  ASSERT_EQ(status, 0) << out;
  std::map<std::string, std::string> v;
  std::istringstream in(out);
  std::string key, value;
  while (in >> key && std::getline(in, value)) v[key] = value.empty() ? "" : value.substr(1);
  EXPECT_NE(v["bad_name"].substr(0, 1), "0") << "a bad TCP/IP process name gives the library's error";
  EXPECT_EQ(v["bad_name"].substr(v["bad_name"].find(' ') + 1), "-1");
  EXPECT_EQ(v["error"], "0");
  EXPECT_EQ(v["registered"], "yes");
  EXPECT_EQ(v["device"], "48");
  EXPECT_EQ(v["connect_cc"], "0");
  EXPECT_EQ(v["keepalive_timer"], "02") << "keep-alive is on";
}

// The display of a history database: sizes from its extents, the times of
// its first and last history record in local time (here GMT).
TEST(HistoryDbDisplay, SizesExtentsAndTheTimesOfTheFirstAndLastRecord) {
  TestProcNode node;
  std::string out;
  ASSERT_EQ(node.run(std::string("TZ=UTC ") + KAVO_UTTEST_PATH + " histdb", &out), 0) << out;
  std::map<std::string, std::string> v;
  std::istringstream in(out);
  std::string key, value;
  while (in >> key && std::getline(in, value)) v[key] = value.empty() ? "" : value.substr(1);
  EXPECT_EQ(v["name"], "[$DATA.HIST.HST01DB" + std::string(47 - 18, ' ') + "]");
  // That is 117964800 bytes, or 112.5 megabytes, cut to 112.
  EXPECT_EQ(v["max_mb"], "0000000112") << "(1200 + 1200 x 47) x 2048 bytes";
  EXPECT_EQ(v["max_ext"], "0000000048");
  int alloc = std::stoi(v["alloc_ext"]);
  EXPECT_GE(alloc, 1);
  // Whole megabytes again: one allocated extent is 2457600 bytes and gives 2.
  EXPECT_EQ(std::stoll(v["alloc_mb"]), (1200LL + 1200LL * (alloc - 1)) * 2048 / 1048576);
  EXPECT_EQ(v["dump_ok"], "yes");
  EXPECT_EQ(v["delete_ok"], "yes");
  EXPECT_EQ(v["first"].substr(0, 14), "20240131120000") << "the first record after the version record";
  EXPECT_EQ(v["last"].substr(0, 14), "20230101000000") << "the record with the highest key";
  EXPECT_EQ(v["disabled_untouched"], "yes");
}

}  // namespace
