// Failed logons slowed per user name and address, node-wide.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/auth/logon_tries.h"
#include "platform/ems/ems.h"
#include "testing/node_fixture.h"

namespace {

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(LogonTries, TheWaitGrowsToTheCap) {
  const std::pair<int32_t, int64_t> cases[] = {
      {0, 0}, {2, 0}, {3, 1000000}, {4, 2000000}, {5, 4000000}, {6, 8000000}, {7, 15000000}, {500, 15000000}};
  for (auto [tries, wait] : cases) EXPECT_EQ(AUTH_TRY_WAIT_US(tries), wait) << tries;
}

TEST(LogonTries, TriesOfANameOrAnAddressQueueUpAndASuccessClearsThem) {
  TestNode node;
  const int64_t slack = 200000;  // node-clock microseconds the calls themselves may take
  // Three free tries, then each waits after the one before it.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(AUTH_LOGON_TRY("ops.manager", "10.0.0.1"), 0) << i;
  int64_t w4 = AUTH_LOGON_TRY("OPS.MANAGER", "10.0.0.1");
  EXPECT_GT(w4, 1000000 - slack);
  EXPECT_LE(w4, 1000000);
  int64_t w5 = AUTH_LOGON_TRY("ops.manager", "10.0.0.1");
  EXPECT_GT(w5, 3000000 - slack);
  // The same name from another address, and another name from the same
  // address, wait as well.
  EXPECT_GT(AUTH_LOGON_TRY("ops.manager", "10.0.0.2"), 3000000);
  EXPECT_GT(AUTH_LOGON_TRY("ops.other", "10.0.0.1"), 3000000);
  // However many tries come together, none waits more than the cap.
  for (int i = 0; i < 20; ++i) EXPECT_LE(AUTH_LOGON_TRY("ops.manager", "10.0.0.1"), AUTH_TRY_WAIT_CAP_US);
  EXPECT_GT(AUTH_LOGON_TRY("ops.manager", "10.0.0.1"), AUTH_TRY_WAIT_CAP_US - slack);
  // Other names from other addresses are not slowed.
  EXPECT_EQ(AUTH_LOGON_TRY("ops.clerk", "10.0.0.9"), 0);
  // A success clears the name and the address.
  AUTH_LOGON_RESULT("Ops.Manager", "10.0.0.1", true, "test");
  EXPECT_EQ(AUTH_LOGON_TRY("ops.manager", "10.0.0.1"), 0);
  // The file holds neither a name nor an address, and only its owner reads it.
  std::string file = slurp(node.root() + "/logon-tries");
  EXPECT_FALSE(file.empty());
  for (const char* text : {"OPS", "ops", "MANAGER", "10.0.0"}) EXPECT_EQ(file.find(text), std::string::npos) << text;
  struct stat st{};
  ASSERT_EQ(stat((node.root() + "/logon-tries").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(LogonTries, AFailureIsAnEventWithNameAndAddressOnly) {
  TestNode node;
  AUTH_LOGON_RESULT("OPS.MANAGER", "10.0.0.1", false, "FTP");
  AUTH_LOGON_RESULT("OPS.MANAGER", "10.0.0.1", true, "FTP");
  std::string log = slurp(EMS_LOG_PATH());
  EXPECT_NE(log.find("Logon failed: user OPS.MANAGER from 10.0.0.1 (FTP)"), std::string::npos) << log;
  // Only the failure is an event; a name from a client cannot forge a line.
  EXPECT_EQ(log.find("Logon failed", log.find("Logon failed") + 1), std::string::npos);
  EXPECT_EQ(AUTH_LOGON_FAILED_TEXT("A\nB\x01", "x", "240"), "Logon failed: user A?B? from x (240)");
}

}  // namespace
