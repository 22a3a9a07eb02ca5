// NSKCOM: parsing of the utility's report, publication only of a changed
// table, the task's exchange with the utility (and with nobody else), and
// the NSKCOM program's report parsed by the same parser.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "collect/col_nskcom.h"
#include "platform/base/bigendian.h"
#include "testing/node_fixture.h"

namespace {

int64_t row(const uint8_t* t, int cpu, int at) { return be_get_i64(t, NSKCOM_ROW_LEN * cpu + at); }

TEST(NskcomParse, Cases) {
  uint8_t t[NSKCOM_TABLE_LEN];
  // Two sections of CPU 3 add up; available is recomputed.
  NSKCOM_PARSE({"header 12", "CPU 3", " alloc 100 used 40", " peak 60", "CPU 3", " a 10 u 5", " p 7", "CPU 1",
                " a 8 u 2", " p 3"},
               t);
  EXPECT_EQ(row(t, 3, 0), 110);
  EXPECT_EQ(row(t, 3, 16), 45);
  EXPECT_EQ(row(t, 3, 8), 67);
  EXPECT_EQ(row(t, 3, 24), 65);
  EXPECT_EQ(row(t, 1, 24), 6);
  // CPU 16 ends the parsing, keeping what came before.
  NSKCOM_PARSE({"CPU 0", "a 5 u 1", "p 2", "CPU 16", "a 9 u 9", "p 9", "CPU 2", "a 4 u 4", "p 4"}, t);
  EXPECT_EQ(row(t, 0, 0), 5);
  EXPECT_EQ(row(t, 2, 0), 0);
  // A first line with one number: added, then the parsing ends.
  NSKCOM_PARSE({"CPU 4", "only 77", "p 1", "CPU 5", "a 1 u 1", "p 1"}, t);
  EXPECT_EQ(row(t, 4, 0), 77);
  EXPECT_EQ(row(t, 4, 8), 0);
  EXPECT_EQ(row(t, 5, 0), 0);
  // Not a number after "CPU ", and a cut report.
  NSKCOM_PARSE({"CPU x", "a 1 u 1"}, t);
  EXPECT_EQ(row(t, 0, 0), 0);
  NSKCOM_PARSE({"CPU 6"}, t);
  EXPECT_EQ(row(t, 6, 0), 0);
}

struct FakeUtility {
  std::deque<std::pair<std::vector<uint8_t>, int32_t>> queue;
  std::vector<std::pair<int16_t, std::string>> replies;
  std::vector<std::vector<uint8_t>> published;
  int starts = 0, stops = 0;
  int64_t config_time = 1;
  void push(int16_t type, int16_t tag, const std::string& text, int32_t pid = 4242) {
    std::vector<uint8_t> b(NSKCOM_BLOCK_LEN, 0);
    be_put_i16(b.data(), 0, type);
    be_put_i16(b.data(), 4, tag);
    be_put_i16(b.data(), 34, static_cast<int16_t>(text.size()));
    std::memcpy(b.data() + 36, text.data(), std::min<size_t>(text.size(), 132));
    queue.push_back({b, pid});
  }
  void wire(NSKCOM_TASK& t) {
    t.own_name = "$KAVM";
    t.hooks.create = [this](int32_t* pid, std::string* name) {
      ++starts;
      *pid = 4242;
      *name = "$X" + std::to_string(starts);
      return int16_t{0};
    };
    t.hooks.start = [](const std::string&, const uint8_t* s, int16_t len) {
      EXPECT_EQ(len, 68);
      EXPECT_EQ(be_get_i16(s, 0), -1);
      return int16_t{0};
    };
    t.hooks.stop = [this](const std::string&) { ++stops; };
    t.hooks.reply = [this](int16_t tag, const char* d, int16_t n) { replies.push_back({tag, std::string(d ? d : "", n)}); };
    t.hooks.next = [this](uint8_t* b, int32_t* pid) {
      if (queue.empty()) return false;
      std::memcpy(b, queue.front().first.data(), NSKCOM_BLOCK_LEN);
      *pid = queue.front().second;
      queue.pop_front();
      return true;
    };
    t.hooks.publish = [this](int16_t topic, const uint8_t* d, int16_t n) {
      EXPECT_EQ(topic, 2);
      published.emplace_back(d, d + n);
    };
    t.hooks.config_time = [this](int64_t* v) {
      *v = config_time;
      return true;
    };
  }
};

TEST(NskcomTask, ExchangeWithTheUtility) {
  TestNode node("");
  NSKCOM_TASK t;
  FakeUtility u;
  u.wire(t);
  NSKCOM_INIT(t);
  ASSERT_EQ(u.published.size(), 1u);  // the empty table goes out first
  ASSERT_EQ(NSKCOM_START(t), 0);
  u.push(3, 1, "%");
  ASSERT_TRUE(NSKCOM_AWAIT_READ(t, false));
  NSKCOM_ISSUE_COMMAND(t);
  ASSERT_EQ(u.replies.back().first, 1);
  EXPECT_EQ(u.replies.back().second, std::string("status swapfile *  "));
  // A stranger's lines are answered and not used.
  u.push(1, 2, "CPU 0");
  u.push(1, 3, "a 999 u 1", 777);
  u.push(1, 4, "a 10 u 4");
  u.push(1, 5, "p 6");
  u.push(3, 6, "%");
  ASSERT_TRUE(NSKCOM_AWAIT_READ(t, true));
  EXPECT_EQ(t.ignored, 1);
  ASSERT_EQ(u.published.size(), 2u);
  EXPECT_EQ(row(u.published.back().data(), 0, 0), 10);
  EXPECT_EQ(row(u.published.back().data(), 0, 24), 6);
  // The same figures again: not published.
  NSKCOM_ISSUE_COMMAND(t);
  for (auto* l : {"CPU 0", "a 10 u 4", "p 6"}) u.push(1, 7, l);
  u.push(3, 8, "%");
  ASSERT_TRUE(NSKCOM_AWAIT_READ(t, true));
  EXPECT_EQ(u.published.size(), 2u);
  // A changed configuration file: the utility is stopped and started again.
  u.config_time = 2;
  EXPECT_TRUE(NSKCOM_FILE_TIME_CHANGED(t));
  ASSERT_EQ(NSKCOM_START(t), 0);
  EXPECT_EQ(u.stops, 1);
  EXPECT_EQ(u.starts, 2);
  EXPECT_EQ(u.replies.back().first, 8);  // its held read was answered
}

TEST(NskcomTask, AUtilityThatDiesIsStartedAgainLaterAndLater) {
  TestNode node("");
  NSKCOM_TASK t;
  FakeUtility u;
  u.wire(t);
  // Each start's utility: what it writes before it dies. The second dies at
  // once; the last one's end ends the task.
  std::vector<std::vector<std::pair<int16_t, std::string>>> lives = {
      {{3, "%"}, {1, "CPU 0"}, {1, "a 10 u 4"}, {1, "p 6"}, {3, "%"}},
      {},
      {{3, "%"}, {1, "CPU 0"}, {1, "a 20 u 4"}, {1, "p 6"}, {3, "%"}},
  };
  t.hooks.create = [&](int32_t* pid, std::string* name) {
    for (auto& [type, text] : lives[static_cast<size_t>(u.starts)]) u.push(type, 1, text);
    ++u.starts;
    *pid = 4242;
    *name = "$X" + std::to_string(u.starts);
    return int16_t{0};
  };
  t.hooks.utility_gone = [&] { return static_cast<size_t>(u.starts) < lives.size(); };
  std::vector<int32_t> waits;
  t.hooks.wait = [&](int32_t cs) { waits.push_back(cs); };
  TASK_NSKCOM_RUN(t);
  EXPECT_EQ(u.starts, 3);
  ASSERT_EQ(u.published.size(), 3u);  // the empty table, then each life's figures
  EXPECT_EQ(row(u.published[1].data(), 0, 0), 10);
  EXPECT_EQ(row(u.published[2].data(), 0, 0), 20);
  // 15 seconds before the second start, twice that before the third.
  auto at = std::find(waits.begin(), waits.end(), NSKCOM_RESTART_CS);
  ASSERT_NE(at, waits.end());
  EXPECT_NE(std::find(at, waits.end(), 2 * NSKCOM_RESTART_CS), waits.end());
}

TEST(NskcomProgram, ReportParses) {
  std::string cmd = std::string("echo 'status swapfile *' | ") + NSKCOM_PATH + " --stdio";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::vector<std::string> lines;
  char buf[256];
  while (std::fgets(buf, sizeof buf, p)) {
    std::string l(buf);
    while (!l.empty() && l.back() == '\n') l.pop_back();
    if (l.rfind("% ", 0) == 0) l = l.substr(2);
    lines.push_back(l);
  }
  ASSERT_EQ(pclose(p), 0);
  uint8_t t[NSKCOM_TABLE_LEN];
  NSKCOM_PARSE(lines, t);
  // The host's swap in pages from /proc/meminfo.
  FILE* m = std::fopen("/proc/meminfo", "r");
  ASSERT_NE(m, nullptr);
  long long total = 0, freekb = 0, v;
  char key[64];
  while (std::fscanf(m, "%63s %lld %*[^\n]", key, &v) == 2) {
    if (std::string(key) == "SwapTotal:") total = v;
    if (std::string(key) == "SwapFree:") freekb = v;
  }
  std::fclose(m);
  long page = 4096;
  EXPECT_EQ(row(t, 0, 0), total * 1024 / page);
  EXPECT_EQ(row(t, 0, 0) - row(t, 0, 16), row(t, 0, 24));
  EXPECT_NEAR(static_cast<double>(row(t, 0, 16)), static_cast<double>((total - freekb) * 1024 / page), 256.0);
  EXPECT_GE(row(t, 0, 8), row(t, 0, 16));
}

}  // namespace
