// The task runtime in a real process: the test program runs one scenario in
// a test node; its results come on standard output, broken rules on the home
// terminal.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "testing/proc_fixture.h"

namespace {

struct RUN {
  int status;
  std::map<std::string, std::string> values;
  std::string hometerm;
};

RUN run_scenario(TestProcNode& node, const std::string& scenario, const std::string& hometerm) {
  RUN r;
  std::string out;
  r.status = node.run("KAVO_HOMETERM='" + hometerm + "' " + KAVO_TDSTEST_PATH + " " + scenario, &out);
  std::istringstream in(out);
  std::string key, value;
  while (in >> key && std::getline(in, value)) r.values[key] = value.empty() ? "" : value.substr(1);
  struct stat st{};
  if (stat(hometerm.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return r;  // a FIFO is not read back
  std::ifstream h(hometerm);
  std::stringstream ss;
  ss << h.rdbuf();
  r.hometerm = ss.str();
  return r;
}

class TdsRun : public ::testing::Test {
 protected:
  TestProcNode node;
  std::string term() const { return node.root() + "/hometerm.txt"; }
};

}  // namespace

TEST_F(TdsRun, ReadyListIsLastInFirstOutAndReturnedTasksStop) {
  RUN r = run_scenario(node, "order", term());
  ASSERT_EQ(r.status, 0) << r.hometerm;
  EXPECT_EQ(r.values["order"], "BA");
  EXPECT_EQ(r.values["state_a"], "-18");
  EXPECT_EQ(r.values["state_b"], "-18");
}

TEST_F(TdsRun, ATaskWaitingForARecordLockLetsTheHolderRunAndGetsTheUpdatedRecord) {
  RUN r = run_scenario(node, "locks", term());
  ASSERT_EQ(r.status, 0) << r.hometerm;
  // Both position on K001 with the key alone (the whole key field); the
  // waiter's read without a lock is not held up, its lock waits while the
  // holder runs on, and it reads K001 as the holder left it.
  EXPECT_EQ(r.values["locks"], "H1:0:K001one,R:0:K000zero,W0,H2,H3:0,W:0:K001held") << r.hometerm;
}

TEST_F(TdsRun, InstancesShareOneNewQueueAndReadEveryStartupMessage) {
  RUN r = run_scenario(node, "instances", term());
  ASSERT_EQ(r.status, 0) << r.hometerm;
  std::string q = r.values["queue"];
  EXPECT_GE(std::stoi(q), 1000);
  std::string f = r.values["first"];
  int first = std::stoi(f);
  std::string expect;
  for (int t : {first + 2, first + 1, first})
    expect += std::to_string(t) + ":" + q + ":" + f + ":7,8,four;";
  EXPECT_EQ(r.values["tasks"], expect);
}

TEST_F(TdsRun, WaitWithLimitOnOperationThatNeverCompletesTimesOut) {
  std::string fifo = node.root() + "/term.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  RUN r = run_scenario(node, "timeout", fifo);
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.values["cc"], "-1");
  EXPECT_EQ(r.values["error"], "40");
  int ms = std::stoi(r.values["ms"]);
  EXPECT_GE(ms, 900);
  EXPECT_LE(ms, 3000);
}

TEST_F(TdsRun, CompletionWhileOwnerWaitsElsewhereIsDeliveredAtNextWait) {
  RUN r = run_scenario(node, "queued", term());
  ASSERT_EQ(r.status, 0) << r.hometerm;
  EXPECT_EQ(r.values["cc"], "0");
  EXPECT_EQ(r.values["count"], "5");
  EXPECT_EQ(r.values["file_ok"], "yes");
  EXPECT_EQ(r.values["any_cc"], "0");
  EXPECT_EQ(r.values["any_count"], "5");
}

TEST_F(TdsRun, WriterToFullQueueWaitsUntilReaderDrainsIt) {
  RUN r = run_scenario(node, "full", term());
  ASSERT_EQ(r.status, 0) << r.hometerm;
  // The first write queues (depth 0, the reader has not read yet) and blocks
  // the writer; it goes on only after the reader took m1 and read again. m2
  // goes straight to the waiting reader; m3 queues and blocks the writer
  // until the reader has taken it and posts its next read.
  EXPECT_EQ(r.values["log"], "W1;Rm1;w1;W2;w2;W3;Rm2;Rm3;w3;");
}

TEST_F(TdsRun, WriteReadGetsItsReply) {
  RUN r = run_scenario(node, "writeread", term());
  ASSERT_EQ(r.status, 0) << r.hometerm;
  EXPECT_EQ(r.values["reply"], "PIN");  // cut to the reply limit of 3
  EXPECT_EQ(r.values["count"], "3");
  EXPECT_EQ(r.values["error"], "3");
  EXPECT_EQ(r.values["plain_count"], "0");  // taken by a plain read: answered empty at once
  EXPECT_EQ(r.values["plain_error"], "0");
}

TEST_F(TdsRun, StaleTimerExpiryWakesNobody) {
  RUN r = run_scenario(node, "stale", term());
  ASSERT_EQ(r.status, 0) << r.hometerm;
  EXPECT_GE(std::stoi(r.values["delayed_ms"]), 450);
}

TEST_F(TdsRun, ADelayFromARecentInstantEndsThatLongAfterItAndNeverBefore) {
  RUN r = run_scenario(node, "delayfrom", term());
  ASSERT_EQ(r.status, 0) << r.hometerm;
  EXPECT_EQ(r.values["recent"], "from_instant");
  EXPECT_EQ(r.values["old"], "from_call") << "an instant over a millisecond back counts as now";
  EXPECT_EQ(r.values["future"], "from_call");
  for (const char* k : {"recent_on_time", "old_on_time", "future_on_time"}) EXPECT_EQ(r.values[k], "yes") << k;
}

TEST_F(TdsRun, QueueBusyFiguresResetAndLocksFoundByName) {
  RUN r = run_scenario(node, "info", term());
  ASSERT_EQ(r.status, 0) << r.hometerm;
  EXPECT_EQ(r.values["delivered"], "3");
  EXPECT_EQ(r.values["from_queue"], "2") << "the first went straight to the waiting reader";
  EXPECT_EQ(r.values["queued"], "2 2 0") << "the two behind it waited; a queue that is not there holds none";
  EXPECT_EQ(r.values["busy_periods"], "1");
  EXPECT_EQ(r.values["busy_within_period"], "yes");
  EXPECT_GE(std::stoi(r.values["busy_ms"]), 15) << "two 20 ms delays of the reader with messages queued";
  EXPECT_EQ(r.values["after_reset"], "0 0 0");
  EXPECT_EQ(r.values["find"], "-1");
  EXPECT_EQ(r.values["owner_is_holder"], "yes");
  EXPECT_EQ(r.values["waiters"], "0");
  EXPECT_EQ(r.values["find_other"], "0");
}

TEST_F(TdsRun, CpuLimitDelaysTheProcess) {
  RUN r = run_scenario(node, "cpulimit", term());
  ASSERT_EQ(r.status, 0) << r.hometerm;
  // The task would use two thirds of a CPU, limited to 20 %. On a busy host
  // it may get less than the limit anyway: then it is not delayed, and its
  // share over the run shows that it never needed to be.
  const int delayed = std::stoi(r.values["delayed_ms"]), share = std::stoi(r.values["cpu_percent"]);
  EXPECT_LT(share, 40) << "delayed " << delayed << " ms";
  if (delayed <= 50) {
    EXPECT_LE(share, 25) << "not delayed, yet it used more than the limit";
  }
}

TEST_F(TdsRun, BrokenRulesEndTheProcessWithTheirText) {
  struct CASE {
    const char* scenario;
    const char* text;
  } cases[] = {
      {"activate", "*TDS* BAD TASK NUMBER"},
      {"unknown", "*TDS* COMPLETION OF FILE NOT KNOWN"},
      {"noio", "*TDS* AWAITIO CALLED WITH NO I/O OUTSTANDING"},
  };
  for (const CASE& c : cases) {
    std::string t = node.root() + "/" + c.scenario + ".txt";
    RUN r = run_scenario(node, c.scenario, t);
    EXPECT_NE(r.status, 0) << c.scenario;
    EXPECT_EQ(r.values.count("survived"), 0u) << c.scenario;
    EXPECT_NE(r.hometerm.find(c.text), std::string::npos) << c.scenario << ": " << r.hometerm;
    EXPECT_NE(r.hometerm.find("* ABEND **"), std::string::npos) << r.hometerm;
  }
}
