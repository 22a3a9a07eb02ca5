// The opener table and the page service without processes: messages are
// built here and the replies are caught.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/bigendian.h"
#include "platform/ems/ems.h"
#include "testing/node_fixture.h"
#include "runtime/lb_otable.h"
#include "runtime/lb_vadaru.h"

namespace {

// One caught reply. A null buffer is kept as an empty string, so a test cannot tell a null reply
// from one of zero length.
struct SENT {
  int16_t tag, error;
  std::string data;
};
// Replies in the order they were made. SetUp empties it for each test, and a test clears it again
// before a step whose replies it counts.
std::vector<SENT> sent;

// Stands in for the real reply call, so both the table's own answers and those passed through
// LB_OTABLE_REPLY land in sent. It returns 0, which reports each reply as delivered.
int16_t catch_reply(const char* b, int32_t n, int32_t*, int16_t tag, int16_t error) {
  sent.push_back({tag, error, b ? std::string(b, static_cast<size_t>(n)) : std::string()});
  return 0;
}

// Drives the table through LB_OTABLE_CHECK and answers through LB_OTABLE_REPLY, as an application
// would. The table is global state, so it is reset before each test; 750 is the limit on the
// openers' total depth, high enough not to matter except where a test sets a lower one.
struct Otable : ::testing::Test {
  void SetUp() override {
    sent.clear();
    LB_OTABLE_UT_SET_REPLY_FN(catch_reply);
    LB_OTABLE_UT_RESET(750);
  }
  // Each message gets its own tag, because the reply finds its request by the tag.
  int16_t next_tag = 0;
  // Receive information of a message from process pid in CPU 1, node 3.
  std::vector<int16_t> info(int16_t io_type, int16_t file, int32_t sync_id, int32_t pid = 4242, int16_t cpu = 1) {
    // Words 4 and 5 hold the sync id, high half first: 65541 would become 1 and 5. Words 6 to 15
    // hold the sender's handle.
    std::vector<int16_t> i(17, 0);
    i[0] = io_type;
    i[2] = next_tag++;
    i[3] = file;
    i[4] = static_cast<int16_t>(sync_id >> 16);
    i[5] = static_cast<int16_t>(sync_id & 0xffff);
    // A handle as the platform makes it: the PIN (the pid, which fits) in word 2.
    int16_t h[10] = {1, cpu, static_cast<int16_t>(pid), static_cast<int16_t>(pid >> 16),
                     static_cast<int16_t>(pid & 0xffff), 0, 0, 0, 7, 3};
    std::memcpy(&i[6], h, sizeof h);
    return i;
  }
  // Sends an open message, accepts it when the table leaves that to the application, and returns
  // the table's code. Entries are found by process and file number, so another pid or file makes
  // another opener.
  int16_t open(const std::string& qualifier, int16_t file = 1, int16_t sync_depth = 2, int32_t pid = 4242,
               int32_t* d = nullptr, int16_t cpu = 1) {
    char m[160] = {};
    // -103 marks an open. The 1 at byte 6 is what this opener adds to the total depth.
    be_put_i16(m, 0, -103);
    be_put_i16(m, 6, 1);
    be_put_i16(m, 8, sync_depth);
    be_put_i16(m, 36, static_cast<int16_t>(qualifier.size()));
    std::memcpy(m + 60, qualifier.data(), qualifier.size());
    std::string desc = "\\TEST1.$:1:4242:7";
    // The descriptor is found by the offset and length given here. It starts at byte 100, so a
    // qualifier, which starts at 60, must stay within 40 characters; its 17 characters end at 117,
    // inside the 120 passed to the check.
    be_put_i16(m, 38, 100);
    be_put_i16(m, 40, static_cast<int16_t>(desc.size()));
    std::memcpy(m + 100, desc.data(), desc.size());
    auto i = info(0, file, 0, pid, cpu);
    int32_t dd = 0;
    int16_t lp = 0;
    int16_t rc = LB_OTABLE_CHECK(m, 120, i.data(), 6, d ? d : &dd, &lp);
    EXPECT_EQ(lp, -1);
    // Code 0 means the table has already replied itself. Any other code leaves the message with
    // the caller, and without a reply the open would stay unanswered.
    if (rc != 0) {  // the application accepts the open
      int16_t t = i[2];
      LB_OTABLE_REPLY(nullptr, 0, nullptr, &t, 0);
    }
    return rc;
  }
  // Sends a data message. The caller needs the tag only when the table returns a nonzero code and
  // the request must still be answered.
  int16_t data(const std::string& text, int16_t file, int32_t sync_id, int16_t* tag = nullptr) {
    auto i = info(1, file, sync_id);
    if (tag) *tag = i[2];
    return LB_OTABLE_CHECK(text.data(), static_cast<int16_t>(text.size()), i.data(), 0, nullptr, nullptr);
  }
};

TEST_F(Otable, QualifierGivesTheTypeAndEveryOpenIsAnsweredWithItsEntry) {
  // Extra characters after a known qualifier do not change the type, as #VADARUX and #DATAMORE
  // show. An empty qualifier gives the special type.
  struct { const char* q; int16_t rc; const char* name; } cases[] = {
      {"#VADARUX", 0, "VADARU  "}, {"", 12, "SPECIAL "}, {"#COMMAND", 0, "COMMAND "},
      {"#DATAMORE", 10, "DATA RAW"}, {"#KAVO", 3, "DATA    "}};
  int16_t file = 1;
  for (auto& c : cases) {
    sent.clear();
    int32_t d = 0;
    // The opens go into an empty table in order, so the file number is also the entry number and
    // can be used below for both.
    EXPECT_EQ(open(c.q, file, 2, 4242, &d), c.rc) << c.q;
    ASSERT_EQ(sent.size(), 1u);
    // The application replied with a null buffer, yet four bytes went out: the table builds the
    // open reply itself, the message number followed by the entry number.
    ASSERT_EQ(sent[0].data.size(), 4u) << c.q;
    EXPECT_EQ(be_get_i16(sent[0].data.data(), 0), -103);
    EXPECT_EQ(be_get_i16(sent[0].data.data(), 2), file);
    char t[9];
    LB_OTABLE_UT_OPENER_TYPE_ASCII(LB_OTABLE_ENTRY(file)->type, t);
    EXPECT_STREQ(t, c.name);
    // Only the #KAVO case gets a data-opener number here; the raw data type leaves it at 0.
    EXPECT_EQ(d, std::string(c.q) == "#KAVO" ? 1 : 0);
    ++file;
  }
  EXPECT_EQ(LB_OTABLE_COUNTERS()->vadaru, 1);
  EXPECT_EQ(LB_OTABLE_COUNTERS()->command, 1);
}

TEST_F(Otable, UnknownSendersAndSecondOpensAreRefused) {
  EXPECT_EQ(data("hello", 1, 1), 0);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].error, 60) << "data from a process that never opened";
  auto i = info(0, 1, 0);
  char sys[4] = {};
  be_put_i16(sys, 0, -60);
  EXPECT_EQ(LB_OTABLE_CHECK(sys, 4, i.data(), 6, nullptr, nullptr), 1) << "its system message goes on";
  sent.clear();
  EXPECT_EQ(open("#KAVO", 1), 3);
  // The same process and file number while the first open still stands: refused with error 12, and
  // the existing entry is not reused.
  EXPECT_EQ(open("#KAVO", 1), 0);
  EXPECT_EQ(sent.back().error, 12);
  EXPECT_EQ(open("#KAVO", 2), 3) << "another file number of the same process is a second opener";
}

// A sender's handle that cannot be decomposed comes from the opener's own
// open frame: its open and its messages are refused, one event tells of
// them, and the process goes on serving the others.
TEST_F(Otable, AnUndecomposableSenderHandleIsRefusedAndLogged) {
  // Gives the test a node of its own, where the event log read below is written.
  TestNode node;
  auto log = [] {
    std::ifstream in(EMS_LOG_PATH());
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  };
  auto count = [](const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
  };
  EXPECT_EQ(open("#KAVO", 1), 3);
  sent.clear();
  // Word 0 of a handle is its type, 1 or 2: type 5 decomposes to no key.
  auto bad = [&](int16_t io_type, const char* m, int16_t n) {
    // The handle is otherwise well formed, so its type word alone causes the refusal.
    auto i = info(io_type, 2, 0, 777);
    i[6] = 5;
    return LB_OTABLE_CHECK(m, n, i.data(), 0, nullptr, nullptr);
  };
  char op[120] = {};
  be_put_i16(op, 0, -103);
  be_put_i16(op, 6, 1);
  EXPECT_EQ(bad(0, op, 120), 0);
  EXPECT_EQ(bad(1, "hello", 5), 0);
  EXPECT_EQ(bad(1, "again", 5), 0);
  ASSERT_EQ(sent.size(), 3u);
  for (const SENT& s : sent) EXPECT_EQ(s.error, 60);
  std::string events = log();
  // Three refusals, one event: a sender that keeps trying cannot fill the log.
  EXPECT_EQ(count(events, "UNEXPECTED ERROR OCCURRED"), 1) << events;
  // A null handle is no failure: refused without an event.
  auto i = info(1, 2, 0);
  for (int w = 6; w < 16; ++w) i[static_cast<size_t>(w)] = -1;
  sent.clear();
  EXPECT_EQ(LB_OTABLE_CHECK("x", 1, i.data(), 0, nullptr, nullptr), 0);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].error, 60);
  EXPECT_EQ(count(log(), "UNEXPECTED ERROR OCCURRED"), 1);
  // The good opener is still served.
  sent.clear();
  // Nonzero means the request reached the application. Nothing is in sent because no one has
  // answered it yet.
  EXPECT_NE(data("hello", 1, 1), 0);
  EXPECT_TRUE(sent.empty());
}

TEST_F(Otable, RepeatedSyncIdGetsTheSavedReplyAndALostOneError39) {
  ASSERT_EQ(open("#KAVO", 1, 2), 3);
  // Sync depth 2 keeps the last two replies. The second is given error 40 to show that the error
  // is saved along with the text.
  for (int32_t sid : {5, 6}) {
    int16_t tag = -1;
    ASSERT_EQ(data("req", 1, sid, &tag), 5);
    std::string r = "answer " + std::to_string(sid);
    LB_OTABLE_REPLY(r.data(), static_cast<int16_t>(r.size()), nullptr, &tag, sid == 6 ? 40 : 0);
    // The reply sets the caller's tag to -1, so the same request cannot be answered twice by
    // mistake.
    EXPECT_EQ(tag, -1);
  }
  sent.clear();
  EXPECT_EQ(data("req", 1, 6), 0) << "a repeated request does not reach the application";
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].data, "answer 6");
  EXPECT_EQ(sent[0].error, 40);
  int16_t tag = -1;
  ASSERT_EQ(data("req", 1, 7, &tag), 5);
  LB_OTABLE_REPLY("x", 1, nullptr, &tag);
  sent.clear();
  // Ids 6 and 7 are now the saved ones. Id 4 is older than both, so it can be neither replayed nor
  // run as new.
  EXPECT_EQ(data("req", 1, 4), 0);
  EXPECT_EQ(sent.at(0).error, 39);
  EXPECT_EQ(LB_OTABLE_ENTRY(1)->in_progress, 0);
  // The requests in hand: each answered (or answered again) one is free.
  EXPECT_EQ(LB_OTABLE_REQUESTS_ALLOCATED(), 0);
  // The high mark counts requests held at the same time, not requests in total: three were
  // answered so far, one after another.
  EXPECT_EQ(LB_OTABLE_COUNTERS()->requests_high, 1);
  int16_t t1 = -1, t2 = -1;
  ASSERT_EQ(data("req", 1, 8, &t1), 5);
  ASSERT_EQ(data("req", 1, 9, &t2), 5);
  EXPECT_EQ(LB_OTABLE_COUNTERS()->requests_high, 2);
  LB_OTABLE_REPLY(nullptr, 0, nullptr, &t1);
  LB_OTABLE_REPLY(nullptr, 0, nullptr, &t2);
  // A freed request is used again, so the high mark stays at 2 while one is in hand.
  ASSERT_EQ(data("req", 1, 10, &t1), 5);
  EXPECT_EQ(LB_OTABLE_COUNTERS()->requests_high, 2);
  EXPECT_EQ(LB_OTABLE_REQUESTS_ALLOCATED(), 1);
}

TEST_F(Otable, CloseFreesTheEntryAndTheNowaitLimitHolds) {
  LB_OTABLE_UT_RESET(3);
  EXPECT_EQ(open("#KAVO", 1), 3);
  EXPECT_EQ(open("#KAVO", 2), 3);
  sent.clear();
  EXPECT_EQ(open("#KAVO", 3), 0) << "2 + 1 reaches the limit of 3";
  EXPECT_EQ(sent.back().error, 61);
  // A close carries no qualifier or entry number; the sender's handle and file number alone select
  // the entry.
  auto i = info(0, 1, 0);
  char close[2];
  be_put_i16(close, 0, -104);
  int32_t d = 0;
  // The close is passed on with the data-opener number, so the application can drop what it holds
  // for that opener.
  EXPECT_EQ(LB_OTABLE_CHECK(close, 2, i.data(), 6, &d, nullptr), 4);
  EXPECT_EQ(d, 1);
  int16_t t = i[2];
  LB_OTABLE_REPLY(nullptr, 0, nullptr, &t);
  EXPECT_EQ(LB_OTABLE_ENTRY(1), nullptr);
  EXPECT_EQ(LB_OTABLE_COUNTERS()->in_use, 1);
  EXPECT_EQ(data("after", 1, 9), 0);
  EXPECT_EQ(sent.back().error, 60);
  EXPECT_EQ(open("#KAVO", 3), 3) << "the closed opener's depth is free again";
}

// The entry exists from the moment the open is checked, before the application decides. An error
// in its reply must take back both the entry and its depth, or refused opens would use up the
// limit.
TEST_F(Otable, ApplicationRefusingAnOpenFreesTheEntry) {
  char m[80] = {};
  be_put_i16(m, 0, -103);
  be_put_i16(m, 6, 1);
  auto i = info(0, 1, 0);
  ASSERT_EQ(LB_OTABLE_CHECK(m, 80, i.data(), 6, nullptr, nullptr), 12);
  int16_t t = i[2];
  LB_OTABLE_REPLY(nullptr, 0, nullptr, &t, 48);
  EXPECT_EQ(LB_OTABLE_ENTRY(1), nullptr);
  EXPECT_EQ(LB_OTABLE_COUNTERS()->in_use, 0);
  EXPECT_EQ(LB_OTABLE_COUNTERS()->total_depth, 0);
}

TEST_F(Otable, StatusPageOpenerGetsPagesFromTheTable) {
  ASSERT_EQ(open("#VADARU", 1, 1), 0);
  char req[68] = {};
  be_put_i16(req, 2, 5);
  be_put_i16(req, 6, 1);
  sent.clear();
  auto i = info(1, 1, 1);
  EXPECT_EQ(LB_OTABLE_CHECK(req, 68, i.data(), 0, nullptr, nullptr), 0);
  ASSERT_EQ(sent.size(), 1u);
  const std::string& p = sent[0].data;
  // The page is the 68-byte request header, a 30-byte title, 18 two-byte line attributes from byte
  // 98, 18 lines of 76 from byte 134, and a last word: 134 + 1368 + 2 = 1504.
  ASSERT_EQ(p.size(), 1504u);
  EXPECT_EQ(p.substr(0, 68), std::string(req, 68));
  EXPECT_EQ(p.substr(68, 30), "UNDEFINED" + std::string(21, ' '));
  EXPECT_EQ(p.substr(134 + 76 * 9 + 29, 14), "UNDEFINED PAGE");
  EXPECT_EQ(be_get_i16(p.data(), 98), 1);
  EXPECT_EQ(be_get_i16(p.data(), 1502), 0);
  // Page 4, the opener list.
  be_put_i16(req, 2, 4);
  i = info(1, 1, 2);
  // p refers into sent and must not be used after this clear.
  sent.clear();
  LB_OTABLE_CHECK(req, 68, i.data(), 0, nullptr, nullptr);
  const std::string& o = sent.at(0).data;
  EXPECT_EQ(o.substr(68, 10), "F3-Openers");
  EXPECT_EQ(be_get_i16(o.data(), 4), 1) << "line position 0 starts at entry 1";
  std::string line4 = o.substr(134 + 76 * 3, 76);
  EXPECT_EQ(line4.substr(0, 13), "  1 \\TEST1   ") << line4;
  EXPECT_NE(line4.find("#VADARU"), std::string::npos) << line4;
  EXPECT_NE(line4.find("VADARU  "), std::string::npos) << line4;
}

TEST(VadaruIndex, KeysMoveAndClamp) {
  // Keys 3, 2 and 4 move by a page, one line forward and one line back. The first line is held
  // within mn and mx, and the last is first + per, at most mx: 35 + 14 = 49 becomes 40, and both
  // ends are 40.
  struct { int16_t pos, key, per, mn, mx, first, last; } cases[] = {
      {0, 1, 14, 1, 40, 1, 15}, {1, 5, 14, 1, 40, 1, 15}, {35, 3, 14, 1, 40, 40, 40},
      {0, 3, 6, 0, 20, 6, 12}, {7, 4, 6, 0, 20, 6, 12}, {7, 2, 6, 0, 20, 8, 14}};
  for (auto& c : cases) {
    char r[68] = {};
    be_put_i16(r, 4, c.pos);
    be_put_i16(r, 6, c.key);
    int16_t f = -9, l = -9;
    LB_VADARU_INDEX_ADJUST(&f, &l, r, c.per, c.mn, c.mx);
    EXPECT_EQ(f, c.first) << c.pos << " key " << c.key;
    EXPECT_EQ(l, c.last) << c.pos << " key " << c.key;
    // The adjusted position is written back into the request, which is how the next request can
    // continue from it.
    EXPECT_EQ(be_get_i16(r, 4), c.first);
  }
  // The page form reads its position from byte 28 instead of byte 4.
  char r[68] = {};
  be_put_i16(r, 28, 10);
  be_put_i16(r, 6, 2);
  int16_t f = 0, l = 0;
  LB_VADARU_INDEX_ADJUST_PAGE(&f, &l, r, 5, 0, 50);
  EXPECT_EQ(f, 10) << "the page form ignores one-line keys";
}

TEST(VadaruMask, NumbersAndTextsFillRunsInOrder) {
  // Leading positions are blanked together with their commas, and the sign moves next to the first
  // digit. A plain run without blanking is zero filled. With ".##" the value counts hundredths, so
  // 5 gives 0.05. A number too wide for its run gives asterisks, not cut digits.
  struct { const char* tmpl; int64_t v; bool blank; const char* out; } cases[] = {
      {"###,###,###", 1234, false, "      1,234"}, {"######", 42, false, "000042"},
      {"-###,###", -5, true, "      -5"}, {"-###,###", 5, true, "       5"},
      {"###.##", 5, true, "  0.05"}, {"##", 123, false, "**"}};
  for (auto& c : cases) {
    std::string a = c.tmpl;
    int pos = 0;
    VADARU_FILL_NUM(a.data(), static_cast<int>(a.size()), &pos, c.v, '#', c.blank);
    EXPECT_EQ(a, std::string(c.out).substr(0, a.size())) << c.tmpl << " " << c.v;
  }
  std::string a = "A \\\\\\\\ B \\\\ C";
  // pos carries over from one fill to the next, so each call takes the next run. "xy" is padded to
  // its run of four, and "long" is cut to its run of two.
  int pos = 0;
  VADARU_FILL_CSTR(a.data(), static_cast<int>(a.size()), &pos, "xy");
  VADARU_FILL_CSTR(a.data(), static_cast<int>(a.size()), &pos, "long");
  EXPECT_EQ(a, "A xy   B lo C");
}

// Openers that ran in a failed CPU are closed one half per call; the
// failure itself goes to the application last.
TEST_F(Otable, CpuFailureClosesOneHalfPerCallThenPassesTheMessageOn) {
  // The different pids make these separate openers although all use file 1. They take entries 1 to
  // 4 in this order.
  ASSERT_EQ(open("#KAVO", 1, 0, 4001), 3);
  ASSERT_EQ(open("#KAVO", 1, 0, 4002), 3);
  ASSERT_EQ(open("#DATA", 1, 0, 4003), 10);
  ASSERT_EQ(open("#KAVO", 1, 0, 5001, nullptr, 2), 3) << "a pair whose primary half runs in CPU 2";
  // Its backup half opens from CPU 1.
  char m[80] = {};
  be_put_i16(m, 0, -103);
  be_put_i16(m, 6, 1);
  be_put_i16(m, 14, 1);
  // This must equal the handle info() builds for pid 5001 in CPU 2, since it ties the backup to
  // entry 4. The message has no qualifier, yet the code is 9 and not the 12 of an empty one.
  int16_t ph[10] = {1, 2, 5001, 0, 5001, 0, 0, 0, 7, 3};
  for (int k = 0; k < 10; ++k) be_put_i16(m, static_cast<size_t>(16 + 2 * k), ph[k]);
  be_put_i16(m, 42, 1);
  auto bi = info(0, 1, 0, 5002, 1);
  ASSERT_EQ(LB_OTABLE_CHECK(m, 80, bi.data(), 6, nullptr, nullptr), 9);
  int16_t bt = bi[2];
  LB_OTABLE_REPLY(nullptr, 0, nullptr, &bt);
  ASSERT_EQ(LB_OTABLE_ENTRY(4)->backup_file, 1);

  char down[8] = {};
  be_put_i16(down, 0, -100);
  // Node 3 and CPU 1 match the handles made by info(), so entries 1 to 3 and the backup half of
  // entry 4 are hit.
  be_put_i32(down, 2, 3);
  be_put_i16(down, 6, 1);
  auto di = info(0, -1, 0);
  for (int k = 6; k < 16; ++k) di[static_cast<size_t>(k)] = -1;  // the system's null sender
  sent.clear();
  std::vector<std::pair<int16_t, int32_t>> calls;
  int16_t lp = 0;
  int32_t d = 0;
  int16_t rc = LB_OTABLE_CHECK(down, 8, di.data(), 6, &d, &lp);
  ASSERT_EQ(sent.size(), 1u) << "the failure message is answered at once";
  // The same message is given again while lp is 0. Its tag is -1 from the second call on, as it
  // has already been answered. The bound of 10 ends the test if the table never reports the last
  // one.
  while (lp == 0 && calls.size() < 10) {
    calls.push_back({rc, d});
    di[2] = -1;
    rc = LB_OTABLE_CHECK(down, 8, di.data(), 6, &d, &lp);
  }
  EXPECT_EQ(rc, 1);
  EXPECT_EQ(lp, -1);
  // Code and data-opener number of each call. The raw opener has no number, so its 0 also shows
  // that d is written anew each time.
  std::vector<std::pair<int16_t, int32_t>> want = {{4, 1}, {4, 2}, {10, 0}, {9, 3}};
  EXPECT_EQ(calls, want) << "three primary halves, then the pair's backup half";
  EXPECT_EQ(LB_OTABLE_ENTRY(1), nullptr);
  EXPECT_EQ(LB_OTABLE_ENTRY(3), nullptr);
  ASSERT_NE(LB_OTABLE_ENTRY(4), nullptr) << "the pair keeps its primary half";
  EXPECT_EQ(LB_OTABLE_ENTRY(4)->backup_file, 0);
  EXPECT_EQ(LB_OTABLE_COUNTERS()->in_use, 1);

  // Loss of the node: its remaining opener goes.
  char lost[12] = {};
  be_put_i16(lost, 0, -110);
  be_put_i32(lost, 8, 3);
  di = info(0, -1, 0);
  for (int k = 6; k < 16; ++k) di[static_cast<size_t>(k)] = -1;
  rc = LB_OTABLE_CHECK(lost, 12, di.data(), 6, &d, &lp);
  EXPECT_EQ(rc, 4);
  EXPECT_EQ(lp, 0);
  // One opener was left, so the second call already passes the message itself on.
  di[2] = -1;
  EXPECT_EQ(LB_OTABLE_CHECK(lost, 12, di.data(), 6, &d, &lp), 1);
  EXPECT_EQ(lp, -1);
  EXPECT_EQ(LB_OTABLE_ENTRIES_ALLOCATED(), 0);
}

TEST_F(Otable, BackupCpuAndCpuLimitSettings) {
  EXPECT_EQ(LB_OTABLE_BACKUPCPU(), -1) << "nothing set";
  EXPECT_EQ(LB_OTABLE_BACKUPCPU(-1), -1);
  EXPECT_EQ(LB_OTABLE_PAIR()->backup_wanted, 0);
  // The call returns the value in force before it, so whether a setting took effect shows only in
  // the next call: -4 returns 30, and the 30 after it proves that -4 was ignored.
  EXPECT_EQ(LB_OTABLE_CPU_LIMIT(100), 0) << "100 is ignored";
  EXPECT_EQ(LB_OTABLE_CPU_LIMIT(), 0);
  EXPECT_EQ(LB_OTABLE_CPU_LIMIT(50), 0);
  EXPECT_EQ(LB_OTABLE_CPU_LIMIT(30), 50);
  EXPECT_EQ(LB_OTABLE_CPU_LIMIT(-4), 30);
  EXPECT_EQ(LB_OTABLE_CPU_LIMIT(0), 30);
}

}  // namespace
