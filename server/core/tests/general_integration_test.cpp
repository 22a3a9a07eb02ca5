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
                  "interval 15\ntcpip-write-bytes-sec 123456\nclient-rep on\ncnf01db $DATA.KAVO.CNF01DB\n"
                  "hst01db $DATA.KAVO.HST01DB\nhistory-dump-hst01db 60\n");
  ASSERT_TRUE(run_script("SEND 300\nSEND 400 0002\nAGAIN\nAGAIN\nAGAIN\nSEND 299\n"))
      << slurp(node.root() + "/home.txt") << slurp(node.root() + "/stderr.txt");
  std::string r300 = slurp(out + "/R1.bin");
  ASSERT_EQ(r300.size(), 6344u);
  EXPECT_EQ(r300.substr(12, 6), "000300");
  EXPECT_EQ(r300.substr(6021, 19), "0000000000000123456");
  EXPECT_EQ(r300[466], 'T');
  EXPECT_EQ(r300[465], 'T');  // client-acc is on by default
  // History level 1: the whole display record of its file (created with
  // 1200 + 1200 pages and 48 extents at most), the rest of the 268-byte slot
  // blank; a file with no history record yet has no times.
  std::string slot = r300.substr(3906, 268);
  EXPECT_EQ(slot.substr(0, 47), "$DATA.KAVO.HST01DB" + std::string(29, ' '));
  EXPECT_EQ(slot.substr(47, 10), "0000000112") << "(1200 + 1200 x 47) x 2048 bytes";
  EXPECT_NE(slot.substr(67, 30), std::string(30, ' '));  // the dump interval
  EXPECT_EQ(slot.substr(127, 40), std::string(40, ' '));
  EXPECT_EQ(slot.substr(167, 10), "0000000048");
  int alloc = std::atoi(slot.substr(177, 10).c_str());
  EXPECT_GE(alloc, 1) << slot.substr(177, 10);
  EXPECT_EQ(std::atoll(slot.substr(57, 10).c_str()), (1200LL + 1200LL * (alloc - 1)) * 2048 / 1048576);
  EXPECT_EQ(slot.substr(187), std::string(268 - 187, ' '));
  EXPECT_EQ(r300.substr(3906 + 268, 268), std::string(268, ' ')) << "level 2 is disabled";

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

// The record operations of a configuration-database handler, on the file
// opened through the task runtime: add, read one, change, read on, delete,
// and the errors of a missing record, a bad action and a blank key.
TEST_F(GeneralRun, ConfigurationDatabaseRecordOperations) {
  node.write_file("vol/DATA/KAVO/CONF", "cnf01db $DATA.KAVO.CNF01DB\n");
  ASSERT_TRUE(run_script("ACTION 1 7 ALPHA K2 hello\nACTION 1 7 BETA K2 world\nACTION 5 7 ALPHA K2 -\n"
                         "ACTION 2 7 ALPHA K2 HELLO2\nACTION 5 7 ALPHA K2 -\n"
                         "ACTION 4 7 ALPHA K2 -\nACTION 4 7 ALPHA K2 -\nACTION 4 7 ALPHA K2 -\n"
                         "ACTION 3 7 ALPHA K2 -\nACTION 5 7 ALPHA K2 -\nACTION 9 7 ALPHA K2 -\n"
                         "ACTION 1 7 ___ K2 x\n"))
      << slurp(node.root() + "/home.txt") << slurp(node.root() + "/stderr.txt");
  struct RESULT {
    char rc;
    std::string block, record;
    std::string text() const {
      std::string t = block.substr(113, 80);
      while (!t.empty() && t.back() == ' ') t.pop_back();
      return t;
    }
    std::string key1() const { return record.size() < 66 ? "" : record.substr(2, 32); }
    std::string data() const { return record.size() < 72 ? "" : record.substr(72); }
  };
  auto result = [&](int n) {
    std::string r = slurp(out + "/R" + std::to_string(n) + ".bin");
    RESULT x{r.empty() ? '?' : r[0], r.size() >= 201 ? r.substr(1, 200) : std::string(200, '?'),
             r.size() > 201 ? r.substr(201) : ""};
    return x;
  };
  auto key = [](const std::string& k) { return k + std::string(32 - k.size(), ' '); };
  EXPECT_EQ(result(1).rc, '1');
  EXPECT_EQ(result(1).text(), "Record successfully added : ALPHA");
  EXPECT_EQ(result(3).rc, '3');
  EXPECT_EQ(result(3).key1(), key("ALPHA"));
  EXPECT_EQ(result(3).data(), "hello");
  EXPECT_EQ(result(4).text(), "Record successfully changed : ALPHA");
  EXPECT_EQ(result(5).data(), "HELLO2");
  // Reading on: ALPHA, then BETA (each "ask again"), then the end.
  EXPECT_EQ(result(6).rc, '5');
  EXPECT_EQ(result(6).key1(), key("ALPHA"));
  EXPECT_EQ(result(7).rc, '5');
  EXPECT_EQ(result(7).key1(), key("BETA"));
  EXPECT_EQ(result(8).rc, '3');
  EXPECT_EQ(result(8).record, "");
  EXPECT_EQ(result(9).text(), "Record successfully deleted : ALPHA");
  // Gone: a file-system error reply.
  EXPECT_EQ(result(10).rc, '3');
  EXPECT_EQ(result(10).block[44], '2');
  EXPECT_NE(result(10).text(), "");
  EXPECT_EQ(result(10).record, "");
  EXPECT_EQ(result(11).block[44], '2');
  EXPECT_EQ(result(11).text(), "Requested action is not valid");
  EXPECT_EQ(result(12).block[44], '2');
  EXPECT_EQ(result(12).text(), "Nothing specified");
}

}  // namespace
