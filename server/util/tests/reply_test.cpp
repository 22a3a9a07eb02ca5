// Replies to $RECEIVE messages go through the opener table, which keeps them
// for a repeated request; the replies themselves are caught here.
#include "util/ut_reply.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/base/bigendian.h"
#include "runtime/lb_otable.h"
#include "util/ut_server.h"

namespace {

struct SENT {
  int16_t tag, error;
  std::string data;
};
// The reply function is a plain function without a context argument, so what it catches has to be
// kept at file level.
std::vector<SENT> sent;

// Stands in for the real reply call: it reports the full count as written and succeeds, and it
// records a missing buffer as an empty text.
int16_t catch_reply(const char* b, int32_t n, int32_t* written, int16_t tag, int16_t error) {
  sent.push_back({tag, error, b ? std::string(b, static_cast<size_t>(n)) : std::string()});
  if (written) *written = n;
  return 0;
}

// Counts on across messages and tests, so that two messages don't share a tag.
int16_t g_tag = 0;

// Builds the receive information for one message. The sync id and the pid are each split into a
// high and a low word, and the sender's handle takes the ten words from index 6. The opener table
// recognises a repeat from these fields, not from the tag, which is new each time.
std::vector<int16_t> info(int16_t io_type, int16_t file, int32_t sync_id, int32_t pid) {
  std::vector<int16_t> i(17, 0);
  i[0] = io_type;
  i[2] = g_tag++;
  i[3] = file;
  i[4] = static_cast<int16_t>(sync_id >> 16);
  i[5] = static_cast<int16_t>(sync_id & 0xffff);
  int16_t h[10] = {1, 1, 0, static_cast<int16_t>(pid >> 16), static_cast<int16_t>(pid & 0xffff), 0, 0, 0, 7, 3};
  std::memcpy(&i[6], h, sizeof h);
  return i;
}

// An open of "#KAVO" by the process with that descriptor; the data opener number.
int32_t open_by(const std::string& descriptor, int16_t file, int32_t pid) {
  char m[200] = {};
  be_put_i16(m, 0, -103);
  be_put_i16(m, 6, 1);
  be_put_i16(m, 8, 2);  // sync depth
  be_put_i16(m, 36, 5);
  std::memcpy(m + 60, "#KAVO", 5);
  be_put_i16(m, 38, 100);
  be_put_i16(m, 40, static_cast<int16_t>(descriptor.size()));
  std::memcpy(m + 100, descriptor.data(), descriptor.size());
  auto i = info(0, file, 0, pid);
  int32_t d = 0;
  int16_t last = 0;
  EXPECT_EQ(LB_OTABLE_CHECK(m, 100 + static_cast<int16_t>(descriptor.size()), i.data(), 6, &d, &last), OT_RC_DATA_OPEN);
  int16_t t = i[2];
  // The open is answered like other messages, so it leaves an entry among the caught replies.
  UT_REPLYX(nullptr, 0, nullptr, &t);
  return d;
}

// The table is reset around each test, so openers and kept replies don't carry over, and the
// catching function is in place before the first reply.
struct Reply : ::testing::Test {
  void SetUp() override {
    sent.clear();
    LB_OTABLE_UT_SET_REPLY_FN(catch_reply);
    LB_OTABLE_UT_RESET(750);
  }
  void TearDown() override { LB_OTABLE_UT_RESET(); }
};

TEST_F(Reply, RepliesThroughTheOpenerTableSoARepeatGetsTheSameReply) {
  open_by("\\TEST1.$KAVO", 1, 4242);
  auto i = info(1, 1, 5, 4242);
  ASSERT_EQ(LB_OTABLE_CHECK("req", 3, i.data(), 0, nullptr, nullptr), OT_RC_DATA);
  int16_t tag = i[2], written = 0;
  // Drops the reply to the open, so the counts below start from zero.
  sent.clear();
  UT_REPLYX("answer", 6, &written, &tag, 0);
  // Replying uses up the tag: it is set to -1, which turns a second reply to the same message into
  // no action.
  EXPECT_EQ(tag, -1);
  EXPECT_EQ(written, 6);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].data, "answer");

  UT_REPLYX("again", 5, nullptr, &tag);
  EXPECT_EQ(sent.size(), 1u) << "a tag of -1 sends nothing";

  // The same file, sync id and process make this a repeat. The table answers it with the stored
  // reply and returns DONE, so the server has no work to do.
  auto repeat = info(1, 1, 5, 4242);
  EXPECT_EQ(LB_OTABLE_CHECK("req", 3, repeat.data(), 0, nullptr, nullptr), OT_RC_DONE);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].data, "answer") << "the opener table kept the reply";

  // Without a buffer, or without a count, the reply is empty; the error goes with it.
  for (const char* buffer : {static_cast<const char*>(nullptr), "x"}) {
    // The sync ids 6 and 7 make both messages new; reusing 5 would bring back the stored answer.
    auto m = info(1, 1, 6 + (buffer != nullptr), 4242);
    ASSERT_EQ(LB_OTABLE_CHECK("req", 3, m.data(), 0, nullptr, nullptr), OT_RC_DATA);
    int16_t t = m[2];
    UT_REPLYX(buffer, buffer ? 0 : 4, nullptr, &t, 45);
    EXPECT_EQ(sent.back().data, "");
    EXPECT_EQ(sent.back().error, 45);
  }
}

TEST_F(Reply, AnOpenerIsTheAncestorOnlyWithTheSameNameBytes) {
  // The other two names differ from the creator's by one character less and one more, so a
  // comparison over the shorter length alone would wrongly match.
  int32_t creator = open_by("\\TEST1.$KVMAIN", 1, 100);
  int32_t other = open_by("\\TEST1.$KVMAI", 2, 101);
  int32_t longer = open_by("\\TEST1.$KVMAIN2", 3, 102);
  EXPECT_EQ(UT_ANCESTOR_OTABLE(creator), 0) << "no ancestor recorded yet";
  const char* ancestor = "\\TEST1.$KVMAIN";
  UT_SERVER_SET_ANCESTOR(ancestor, static_cast<int16_t>(std::strlen(ancestor)));
  EXPECT_EQ(UT_ANCESTOR_OTABLE(creator), -1);
  EXPECT_EQ(UT_ANCESTOR_OTABLE(other), 0);
  EXPECT_EQ(UT_ANCESTOR_OTABLE(longer), 0);
  EXPECT_EQ(UT_ANCESTOR_OTABLE(999), 0) << "no such opener";
  // The ancestor is kept outside the fixture, so it is cleared here for later tests.
  UT_SERVER_SET_ANCESTOR(nullptr, 0);
}

}  // namespace
