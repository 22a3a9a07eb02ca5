// The process-control messages: their defaults, data and frame lengths, joined
// replies and the wiped logon block.
#include "wire/wire_pctrl.h"

#include "wire/tests/wire_test_util.h"
#include "wire/wire_header.h"
#include "platform/base/bigendian.h"
#include "util/ut_logon.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace wiretest;

// A fresh message is not simply zeroed: several fields start with -1 or -2, and the logon block
// starts with blanks. The total length of 1432 is that of a message without data; data is counted
// on top of it.
TEST(PctrlMsg, FreshMessageHasItsDefaults) {
  char* m = ALLOCATE_PCTRL_MSG();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(be_get_i16(m, PM_NBR), 44);
  EXPECT_EQ(be_get_i16(m, PM_CODE), 1001);
  EXPECT_EQ(be_get_i16(m, PM_TOTAL_LENGTH), 1432);
  EXPECT_EQ(be_get_i16(m, PM_REPLY_TAG), 0);
  EXPECT_EQ(be_get_i16(m, PM_REPLY_TASK), -1);
  EXPECT_EQ(be_get_i16(m, PM_TYPE), 0);
  EXPECT_EQ(be_get_i16(m, PM_REQUEST_CODE), -1);
  EXPECT_EQ(be_get_i16(m, PM_CPU), -2);
  EXPECT_EQ(be_get_i64(m, PM_CLIENT_ID), -1);
  EXPECT_EQ(PCTRL_MSG_DATA_LENGTH(m), 0);
  // Everything else of 0 to 237 is zero.
  for (int i = 0; i < 238; ++i) {
    // The listed ranges are the fields with a default other than zero: six of 2 bytes and the
    // client id of 8 make 20, the same as 6 + 2 + 2 + 10 here. A new non-zero default in this area
    // has to be added to the list.
    bool is_default = (i >= 0 && i < 6) || (i >= 8 && i < 10) || (i >= 16 && i < 18) || (i >= 222 && i < 232);
    if (!is_default) { EXPECT_EQ(m[i], 0) << i; }
  }
  EXPECT_EQ(std::string(m + PM_LOGON_BLOCK, PM_LOGON_LENGTH), std::string(582, ' '));
  FREE_PCTRL_MSG(m);
}

TEST(PctrlMsg, LengthsOfDataAndFrames) {
  char* m = ALLOCATE_PCTRL_MSG();
  std::string big(30500, 'd');
  EXPECT_EQ(PCTRL_MSG_SET_DATA(m, big.data(), 30500), 30000);  // cut to 30000
  // 1432 + 30000 = 31432, counted after the cut. It must stay within the count used for reading
  // replies, or the largest message would not be read whole.
  EXPECT_EQ(PCTRL_MSG_TOTAL_LENGTH(m), 31432);
  EXPECT_LE(PCTRL_MSG_TOTAL_LENGTH(m), PCTRL_REPLY_READ_COUNT);
  PCTRL_MSG_SET_DATA(m, "abc", 3);
  int32_t send = 0;
  // The six length digits go directly in front of the data, and the returned address points at
  // them, so a frame is sent without copying the data: 6 + 3 = 9 bytes.
  char* at = PCTRL_MSG_SET_FRAME(m, &send);
  EXPECT_EQ(send, 9);
  EXPECT_EQ(std::string(at, 9), "000009abc");
  EXPECT_EQ(be_get_i16(m, PM_FRAME_LENGTH), 9);
  FREE_PCTRL_MSG(m);
}

// PCTRL_MSG_JOIN appends b to a as a frame of its own, digits included, so that the receiver can
// cut the stream as usual. It answers -1 if both fit the given limit and 0 if not.
TEST(PctrlMsg, JoinedRepliesAreCompleteFramesWithinTheSendLimit) {
  char* a = ALLOCATE_PCTRL_MSG();
  char* b = ALLOCATE_PCTRL_MSG();
  std::string x(20000, 'x'), y(9990, 'y');
  PCTRL_MSG_SET_DATA(a, x.data(), 20000);
  PCTRL_MSG_SET_DATA(b, y.data(), 9990);
  // The first message is framed before the join, so its digits already stand at the head of the
  // send. The send length may be left out with null.
  PCTRL_MSG_SET_FRAME(a, nullptr);
  // 20000 + 6 + 9990 + 6 = 30002 fits 30006.
  EXPECT_EQ(PCTRL_MSG_JOIN(a, b, 30006), -1);
  int32_t send = PCTRL_MSG_SEND_LENGTH(a);
  EXPECT_EQ(send, 30002);
  // The send is two complete frames: the first keeps its own length.
  std::string sent(a + PM_FRAME_TEXT, static_cast<size_t>(send));
  EXPECT_EQ(sent.substr(0, 6), "020006");
  EXPECT_EQ(sent.substr(6, 20000), x);
  EXPECT_EQ(sent.substr(20006, 6), "009996");
  EXPECT_EQ(sent.substr(20012), y);
  EXPECT_EQ(be_get_u16(a, PM_FRAME_LENGTH), 20006);
  // One more byte would not fit.
  PCTRL_MSG_SET_DATA(b, "z", 1);
  EXPECT_EQ(PCTRL_MSG_JOIN(a, b, 30006), 0);
  EXPECT_EQ(PCTRL_MSG_DATA_LENGTH(a), 29996);
  // With the large send limit it does.
  EXPECT_EQ(PCTRL_MSG_JOIN(a, b, 57344), -1);
  // The data now counts 30003 bytes. The cut to 30000 belongs to PCTRL_MSG_SET_DATA; a join is
  // bound by its limit argument.
  EXPECT_EQ(PCTRL_MSG_DATA_LENGTH(a), 29996 + 7);
  FREE_PCTRL_MSG(a);
  FREE_PCTRL_MSG(b);
}

TEST(PctrlMsg, LogonBlockIsWipedBeforeTheBlockIsReused) {
  char* m = ALLOCATE_PCTRL_MSG();
  std::string secret(582, 'S');
  PCTRL_MSG_SET_LOGON(m, secret.data());
  EXPECT_EQ(std::string(m + PM_LOGON_BLOCK, 582), secret);
  PCTRL_MSG_SET_DATA(m, "keep", 4);
  // Clearing writes blanks, the same state a fresh message has, so a reused block does not carry
  // the last user's logon data along.
  PCTRL_MSG_CLEAR_LOGON(m);
  EXPECT_EQ(std::string(m + PM_LOGON_BLOCK, 582), std::string(582, ' '));
  EXPECT_EQ(std::string(m + PM_DATA, 4), "keep");      // the rest is untouched
  EXPECT_EQ(PCTRL_MSG_DATA_LENGTH(m), 4);
  FREE_PCTRL_MSG(m);
}

TEST(PctrlMsg, QueuedRequestMessage) {
  LOGON_BLOCK logon;
  std::memset(logon.bytes, ' ', sizeof logon.bytes);
  std::memcpy(logon.bytes + 6, "000044000240", 12);
  // Two fields of five digits, which the message turns into one 16-bit user id: group 3 in the
  // high byte and user 12 in the low byte, 3 * 256 + 12 = 780.
  std::memcpy(logon.bytes + 66, "0000300012", 10);  // group 3, user 12
  logon.valid = -1;
  std::string req = request(231, "params");
  char key1[2], key2[8];
  be_put_i16(key1, 0, 231);
  be_put_i64(key2, 0, 77);
  char* m = ALLOCATE_PCTRL_MSG();
  // PCTRL_OMIT leaves the CPU at its default of -2. The routing key is built from the parts in
  // order, with the user id of the logon block added last: 2 + 8 + 2 = 12 bytes.
  PCTRL_BUILD_QUEUE_MSG(m, 1005, 4, 231, 1009, 77, PCTRL_OMIT, key1, 2, key2, 8, nullptr, 0, &logon, req.data(),
                        static_cast<int32_t>(req.size()));
  EXPECT_EQ(be_get_i16(m, PM_PCTRL_QUEUE), 1005);
  EXPECT_EQ(be_get_i16(m, PM_TYPE), 4);
  EXPECT_EQ(be_get_i16(m, PM_REQUEST_CODE), 231);
  EXPECT_EQ(be_get_i16(m, PM_REPLY_TASK), 1009);
  EXPECT_EQ(be_get_i64(m, PM_CLIENT_ID), 77);
  EXPECT_EQ(be_get_i16(m, PM_CPU), -2);
  EXPECT_EQ(be_get_i16(m, PM_KEY_LENGTH), 12);
  EXPECT_EQ(std::string(m + PM_ROUTING_KEY, 10), std::string(key1, 2) + std::string(key2, 8));
  EXPECT_EQ(be_get_u16(m, PM_ROUTING_KEY + 10), (3 << 8) | 12);  // the user id
  EXPECT_EQ(std::string(m + PM_LOGON_BLOCK, 582), std::string(logon.bytes, 582));
  EXPECT_EQ(std::string(m + PM_DATA, req.size()), req);
  EXPECT_EQ(PCTRL_MSG_TOTAL_LENGTH(m), 1432 + static_cast<int32_t>(req.size()));
  // Without a logon block: blanks, no user id in the key.
  PCTRL_BUILD_QUEUE_MSG(m, 1005, 4, 217, 1009, 77, PCTRL_OMIT, key1, 2);
  EXPECT_EQ(be_get_i16(m, PM_KEY_LENGTH), 2);
  EXPECT_EQ(std::string(m + PM_LOGON_BLOCK, 582), std::string(582, ' '));
  EXPECT_EQ(PCTRL_MSG_DATA_LENGTH(m), 0);
  FREE_PCTRL_MSG(m);
}

TEST(PctrlMsg, RoutingKeyIsCutTo600) {
  char* m = ALLOCATE_PCTRL_MSG();
  std::string a(400, 'a'), b(400, 'b');
  uint16_t user = 0x0102;
  // 400 + 400 + 2 would be 802 bytes. The cut at 600 keeps the first part, 200 bytes of the second
  // and nothing of the user id.
  EXPECT_EQ(PCTRL_MSG_SET_KEY(m, a.data(), 400, b.data(), 400, nullptr, 0, &user), 600);
  EXPECT_EQ(be_get_i16(m, PM_KEY_LENGTH), 600);
  EXPECT_EQ(m[PM_ROUTING_KEY + 599], 'b');
  EXPECT_EQ(m[PM_LOGON_BLOCK], ' ');  // the logon block after the key is untouched
  FREE_PCTRL_MSG(m);
}

TEST(InternalMsg, HeaderCheck) {
  char m[8] = {};
  INTERNAL_MSG_INIT(m, IMSG_HANDOVER_REQUEST);
  int16_t code = 0;
  EXPECT_EQ(INTERNAL_MSG_CHECK(m, 8, &code), -1);
  EXPECT_EQ(code, 1015);
  // Three bytes are too few for a header, so the check fails on length alone, although the block
  // itself is still valid.
  EXPECT_EQ(INTERNAL_MSG_CHECK(m, 3, &code), 0);
  // The first word must be 44; with 45 the block is not an internal message, whatever code
  // follows.
  be_put_i16(m, 0, 45);
  EXPECT_EQ(INTERNAL_MSG_CHECK(m, 8, &code), 0);
}

// CLIENT_ID_NEXT_AT gives the time if it is above the last id and otherwise the last id plus one,
// and stores the result in last. After 1002 a clock reading of 990 therefore gives 1003, and 5000
// catches up with the clock again.
TEST(ClientIds, StrictlyIncreasingEvenInTheSameMicrosecond) {
  int64_t last = 0;
  EXPECT_EQ(CLIENT_ID_NEXT_AT(1000, &last), 1000);
  EXPECT_EQ(CLIENT_ID_NEXT_AT(1000, &last), 1001);
  EXPECT_EQ(CLIENT_ID_NEXT_AT(1000, &last), 1002);
  EXPECT_EQ(CLIENT_ID_NEXT_AT(990, &last), 1003);   // a clock that went back
  EXPECT_EQ(CLIENT_ID_NEXT_AT(5000, &last), 5000);
  int64_t prev = CLIENT_ID_NEXT();
  for (int i = 0; i < 1000; ++i) {
    int64_t id = CLIENT_ID_NEXT();
    ASSERT_GT(id, prev);
    prev = id;
  }
  EXPECT_GT(prev, 200000000000000000LL);  // a Julian timestamp
}
