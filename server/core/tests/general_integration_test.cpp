// A general server as a real child process: a driver in the place of the
// main process starts it, answers its configuration request and sends it
// process-control messages as process control does.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "testing/proc_fixture.h"

namespace {

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct GeneralRun : ::testing::Test {
  TestProcNode node;
  std::string out;
  void SetUp() override {
    node.add_program("$SYSTEM.SYSTEM.JQKAVO", KAVO_JQKAVO_PATH);
    node.add_program("$SYSTEM.SYSTEM.GSDRIVER", KAVO_GSDRIVER_PATH);
    out = node.root() + "/out";
    ASSERT_EQ(node.run("mkdir -p '" + out + "'"), 0);
  }
  bool run_script(const std::string& script) {
    node.write_file("script.txt", script);
    std::string cmd = "KAVO_HOMETERM='" + node.root() + "/home.txt' '" + KAVO_RUN_PATH +
                      "' --name '$GSD' '$SYSTEM.SYSTEM.GSDRIVER' '$DATA.KAVO.CONF " + out + " " + node.root() +
                      "/script.txt' 2>>'" + node.root() + "/stderr.txt'";
    if (node.run(cmd) != 0) return false;
    for (int i = 0; i < 600; ++i) {
      if (!slurp(out + "/DONE").empty()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
};

TEST_F(GeneralRun, ConfigurationRequestAndAContextThatCountsDown) {
  node.write_file("vol/DATA/KAVO/CONF",
                  "interval 15\ntcpip-write-bytes-sec 123456\nclient-rep on\ncnf01db $DATA.KAVO.CNF01DB\n");
  ASSERT_TRUE(run_script("SEND 300\nSEND 400 0002\nAGAIN\nAGAIN\nAGAIN\nSEND 299\n"))
      << slurp(node.root() + "/home.txt") << slurp(node.root() + "/stderr.txt");
  std::string r300 = slurp(out + "/R1.bin");
  ASSERT_EQ(r300.size(), 6344u);
  EXPECT_EQ(r300.substr(12, 6), "000300");
  EXPECT_EQ(r300.substr(6021, 19), "0000000000000123456");
  EXPECT_EQ(r300[466], 'T');
  EXPECT_EQ(r300[465], 'T');  // client-acc is on by default

  // 400 opens the configuration database in a new context; the count of 2
  // gives two blocks, then a header-only block "0000" that ends it.
  std::string a = slurp(out + "/R2.bin"), b = slurp(out + "/R3.bin"), c = slurp(out + "/R4.bin"),
              d = slurp(out + "/R5.bin");
  ASSERT_EQ(a.size(), 944u);
  EXPECT_EQ(a[66], 'I');
  EXPECT_EQ(a.substr(30, 4), "0002");
  ASSERT_GE(b.size(), 200u);
  EXPECT_EQ(b.substr(30, 4), "0001");
  EXPECT_EQ(b.substr(66, 21), a.substr(66, 21));
  ASSERT_GE(c.size(), 200u);
  EXPECT_EQ(c.substr(30, 4), "0000");
  EXPECT_EQ(c[35], '2');
  // The last block names no context any more: sent again, it starts anew.
  EXPECT_EQ(c.substr(66, 40), std::string(40, ' '));
  ASSERT_EQ(d.size(), 944u);
  EXPECT_EQ(d[66], 'I');
  EXPECT_NE(d.substr(71, 16), a.substr(71, 16));
  // A code the general server has no entry for.
  std::string e = slurp(out + "/R6.bin");
  ASSERT_GE(e.size(), 200u);
  EXPECT_EQ(e[44], '1');
}

}  // namespace
