// Process control as real processes of a test node: kavo-pctrltest runs the
// server's process control and main receive task, queues requests as the
// dispatcher does and reports; its children are stand-in general servers.
// The node clock runs 40 times as fast, so the 15-second retry, the minute
// checks and the 180-second idle limit pass in seconds.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "platform/proc/registry.h"
#include "testing/proc_fixture.h"

namespace {

struct PctrlRun : ::testing::Test {
  TestProcNode node;
  void SetUp() override { node.add_program("$SYSTEM.SYSTEM.PCTRLTST", KAVO_PCTRLTEST_PATH); }
  // Runs the scenarios; their "key value" lines.
  std::map<std::string, std::string> run(const std::string& scenarios) {
    std::string cmd = "KAVO_CLOCK_SCALE=40 KAVO_HOMETERM='" + node.root() + "/home.txt' '" + KAVO_RUN_PATH +
                      "' --name '$PCT' --wait '$SYSTEM.SYSTEM.PCTRLTST' MAIN " + scenarios + " 2>>'" +
                      node.root() + "/stderr.txt'";
    status = node.run(cmd);
    return read_out();
  }
  // The "key value" lines written so far.
  std::map<std::string, std::string> read_out() {
    std::ifstream f(node.root() + "/pctrl.out");
    std::stringstream all;
    all << f.rdbuf();
    std::string out = output = all.str();
    std::map<std::string, std::string> kv;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
      size_t sp = line.find(' ');
      if (sp != std::string::npos) kv[line.substr(0, sp)] = line.substr(sp + 1);
    }
    return kv;
  }
  int status = -1;
  std::string output;
};

TEST_F(PctrlRun, RequestsGoToTheirChildInOrderAndTheOthersAreNotHeldUp) {
  auto kv = run("order,killed");
  ASSERT_EQ(kv["done"], "1") << status << "\n" << output;
  // K1's child holds its first request; K2's child answers first; K1's
  // second request is sent only after the first one's reply.
  EXPECT_EQ(kv["order"], "ECHO c|GATE k1|ECHO b");
  EXPECT_EQ(kv["same_child"], "yes");
  EXPECT_EQ(kv["other_child"], "yes");
  // A child killed with a request in work: the others go on while it waits
  // for its restart, then the same request reaches the restarted child.
  EXPECT_EQ(kv["killed_first"], "ECHO meanwhile");
  EXPECT_EQ(kv["killed_second"], "DIE k3");
  EXPECT_EQ(kv["killed_new_pid"], "yes");
  EXPECT_EQ(kv["resent"], "1");
}

TEST_F(PctrlRun, AChildsOwnRepliesGoOnlyToRegisteredReplyQueues) {
  auto kv = run("forward");
  ASSERT_EQ(kv["done"], "1") << status << "\n" << output;
  EXPECT_EQ(kv["forward_registered"], "yes");
  EXPECT_EQ(kv["forward_other"], "dropped");
  // The request itself is still answered.
  EXPECT_EQ(kv["forward_other_request"], "answered");
}

TEST_F(PctrlRun, AChildsOwnReplyForAFullReplyQueueIsDroppedAndHoldsNothingUp) {
  auto kv = run("full");
  ASSERT_EQ(kv["done"], "1") << status << "\n" << output;
  EXPECT_EQ(kv["forward_full_request"], "answered");
  EXPECT_EQ(kv["forward_full"], "dropped");
  EXPECT_EQ(kv["forward_after_full"], "yes");
}

TEST_F(PctrlRun, AFailedStartAndAFullChildQueueAreAnsweredWithErrorReplies) {
  auto kv = run("start,overflow");
  ASSERT_EQ(kv["done"], "1") << status << "\n" << output;
  EXPECT_EQ(kv["start_failure"], "ERR 2 ECHO nostart|KAVO tried to start a general server failed");
  EXPECT_EQ(kv["start_failure_entry"], "released");
  // One request in work and 999 waiting: the 1001st is refused.
  EXPECT_EQ(kv["overflow_ok"], "1000");
  EXPECT_EQ(kv["overflow_err"], "1");
  EXPECT_EQ(kv["overflow_text"], "ERR 2 ECHO 1000|Maximum entities allowed has been exceeded");
  EXPECT_EQ(kv["overflow_last"], "ECHO 999");
  EXPECT_EQ(kv["dropped"], "1");
}

TEST_F(PctrlRun, IdleTransientChildrenGoAndDeadPersistentOnesComeBack) {
  auto kv = run("idle,disconnect,persistent");
  ASSERT_EQ(kv["done"], "1") << status << "\n" << output;
  EXPECT_EQ(kv["idle_200"], "released");
  EXPECT_EQ(kv["idle_120"], "kept");
  EXPECT_EQ(kv["idle_200_process"], "gone");
  EXPECT_EQ(kv["idle_120_same"], "yes");
  EXPECT_EQ(kv["disconnect"], "released");
  EXPECT_EQ(kv["disconnect_other"], "kept");
  EXPECT_EQ(kv["expand_reply"], "ECHO x1");
  EXPECT_EQ(kv["expand_down"], "yes");
  EXPECT_EQ(kv["expand_early_check"], "still_down");
  EXPECT_EQ(kv["expand_restarted"], "yes");
  EXPECT_EQ(kv["expand_after"], "ECHO x2 same");
}

// The main process as a process pair: its backup takes over the children
// the primary left (they wait for it), opens them instead of starting new
// ones, and hears of their end though they are no child processes of its own.
TEST_F(PctrlRun, ABackupThatTakesOverGoesOnWithThePrimarysChildren) {
  if (PLAT_PROC_CPU_COUNT() < 2) GTEST_SKIP() << "a pair needs two logical CPUs";
  run("takeover");
  // The launcher saw the primary abend; the backup reports to the same file.
  std::map<std::string, std::string> kv;
  for (int t = 0; t < 600 && kv["done"] != "1"; ++t) {
    usleep(100000);
    kv = read_out();
  }
  ASSERT_EQ(kv["done"], "1") << output << "\n" << kv["takeover_children"];
  EXPECT_EQ(kv["takeover_backup"], "yes");
  std::istringstream before(kv["takeover_children"]);
  std::string general, expand;
  before >> general >> expand;
  ASSERT_FALSE(general.empty() || expand.empty()) << kv["takeover_children"];
  EXPECT_EQ(kv["adopted_children"], general + " " + expand) << "the same processes answer after the takeover";
  EXPECT_EQ(kv["adopted_end_heard"], "yes");
  EXPECT_EQ(kv["adopted_replaced"], "yes");
}

}  // namespace
