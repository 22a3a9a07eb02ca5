// The general server in one process: dispatch and return codes, packing,
// repetition, acceleration, request contexts (continuation, response
// count, idle release, disconnect), data distribution, shared opens and the
// configuration request 300.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "collect/col_measure.h"
#include "collect/req_expand.h"
#include "core/core.h"
#include "core/core_cnf.h"
#include "core/core_collect.h"
#include "core/core_config.h"
#include "core/core_context.h"
#include "core/core_ddf.h"
#include "core/core_general.h"
#include "core/core_shared_open.h"
#include "core/core_tasks.h"
#include "wire/wire_header.h"
#include "wire/wire_pctrl.h"
#include "platform/files/fileinfo.h"
#include "platform/base/bigendian.h"
#include "runtime/lb_xmem.h"
#include "util/ut_measure.h"
#include "testing/node_fixture.h"

namespace {

int64_t g_now = 1000000000;
int64_t fake_clock() { return g_now; }

struct OUT {
  std::vector<std::string> main;
  std::vector<std::string> replies;
  std::vector<int16_t> tags;
} g_out;
void capture_reply(char* m, int32_t length, int16_t tag) {
  g_out.replies.emplace_back(m, static_cast<size_t>(length));
  g_out.tags.push_back(tag);
}
void capture_main(char* m, int32_t length) { g_out.main.emplace_back(m, static_cast<size_t>(length)); }

std::string request(int code, const char* mnr = "    ", char single = 'F', int length = 240) {
  std::string r(static_cast<size_t>(length), ' ');
  WIRE_NUM_OUT(r.data() + HS_MSG_LENGTH, 6, length);
  WIRE_NUM_OUT(r.data() + HS_MSG_NBR, 6, 44);
  WIRE_NUM_OUT(r.data() + HS_SUB_MSG_NBR, 6, code);
  WIRE_NUM_OUT(r.data() + HS_HEADER_LENGTH, 6, 200);
  r[HS_FLAG_SINGLE_RESPONSE] = single;
  std::memcpy(r.data() + HS_MAXIMUM_NBR_RESPONSES, mnr, 4);
  WIRE_NUM_OUT(r.data() + HS_RESEND_LENGTH, 6, length);
  return r;
}

struct BLOCK {
  std::string bytes;
  char aio() const { return bytes[HS_FLAG_AIO]; }
  char stream() const { return bytes[HS_FLAG_STREAM]; }
  char first() const { return bytes[HS_FLAG_FIRST_RESPONSE]; }
  char rep_used() const { return bytes[HS_FLAG_REPETITION_USED]; }
  std::string rep_length() const { return bytes.substr(HS_REPETITION_LENGTH, 5); }
  std::string mnr() const { return bytes.substr(HS_MAXIMUM_NBR_RESPONSES, 4); }
  std::string error_text() const { return bytes.substr(HS_ERROR_TEXT, 80); }
  char error() const { return bytes[HS_ERROR_INDICATOR]; }
};

// The blocks of a reply message, cut by their msg_length.
std::vector<BLOCK> blocks_of(const char* reply) {
  std::vector<BLOCK> out;
  int32_t n = PCTRL_MSG_DATA_LENGTH(reply);
  const char* d = PCTRL_MSG_DATA(reply);
  for (int32_t at = 0; at + 6 <= n;) {
    int32_t len = 0;
    if (!HEADER_STD_MSG_LENGTH(d + at, &len) || len <= 0) break;
    out.push_back({std::string(d + at, static_cast<size_t>(len))});
    at += len;
  }
  return out;
}

// --- test handlers ---------------------------------------------------------
// 204: a stream of `total` blocks of 1000 bytes, each returning 5 (the last 1).
int g_total = 100;
int16_t stream_handler(CONTEXT_CONTROL* gs, const char* rq, char* b, int16_t* len, int16_t* room) {
  void* work = nullptr;
  int16_t is_new = 0;
  if (!INIT_HEADER_RESPONSE_STD(gs, &work, 8, nullptr, &is_new, b, len, rq, gs->request_length, 1000, 240))
    return 1;
  int32_t* k = static_cast<int32_t*>(work);
  ++*k;
  WIRE_NUM_OUT(b + 240, 6, *k);
  *room = 1000;
  return *k < g_total ? 5 : 1;
}

// 205: one block per request; the client asks again (return code 2).
int16_t again_handler(CONTEXT_CONTROL* gs, const char* rq, char* b, int16_t* len, int16_t* room) {
  void* work = nullptr;
  int16_t is_new = 0;
  if (!INIT_HEADER_RESPONSE_STD(gs, &work, 8, nullptr, &is_new, b, len, rq, gs->request_length, 300, 240))
    return 1;
  int32_t* k = static_cast<int32_t*>(work);
  ++*k;
  WIRE_NUM_OUT(b + 240, 6, *k);
  return 2;
}

// 207: three blocks of 300 bytes; the second equal to the first up to byte
// g_differ_at (exclusive), then different.
int g_differ_at = 144;
int16_t repeat_handler(CONTEXT_CONTROL* gs, const char* rq, char* b, int16_t* len, int16_t* room) {
  void* work = nullptr;
  int16_t is_new = 0;
  if (!INIT_HEADER_RESPONSE_STD(gs, &work, 8, nullptr, &is_new, b, len, rq, gs->request_length, 300, 200))
    return 1;
  int32_t* k = static_cast<int32_t*>(work);
  ++*k;
  for (int i = 200; i < 300; ++i) b[i] = static_cast<char>('A' + i % 26);
  if (*k == 2) b[g_differ_at] = b[g_differ_at] == 'x' ? 'y' : 'x';
  *room = 300;
  return *k < 3 ? 5 : 1;
}

int16_t g_return_code = 0;
int16_t fixed_handler(CONTEXT_CONTROL* gs, const char* rq, char* b, int16_t* len, int16_t* room) {
  INIT_HEADER_RESPONSE_STD(b, len, rq, gs->request_length, 200, 200);
  return g_return_code;
}

// 210: writes nothing and returns 4. 211: one block (5), then the same.
int16_t four_handler(CONTEXT_CONTROL*, const char*, char*, int16_t* len, int16_t*) {
  *len = 0;
  return 4;
}
int16_t five_then_four_handler(CONTEXT_CONTROL* gs, const char* rq, char* b, int16_t* len, int16_t* room) {
  if (gs->first_block != -1) return four_handler(gs, rq, b, len, room);
  INIT_HEADER_RESPONSE_STD(b, len, rq, gs->request_length, 300, 200);
  *room = 300;
  return 5;
}

struct General : ::testing::Test {
  TestNode node;
  CONTEXT_CONTROL gs{};
  DDF_ROOT root{};
  void SetUp() override {
    CONFIG_SET_DEFAULTS();
    SC_PUT16(SC_CLIENT_REP, 0);
    g_now = 1000000000;
    CONTEXT_CONTROL_SET_CLOCK(fake_clock);
    DDF_ROOT_INIT(&root, -1);
    S_INIT(&gs, &root);
    GS_SET_OUTPUT(capture_reply, capture_main);
    g_out = OUT{};
    GS_REGISTER_TEST(204, stream_handler);
    GS_REGISTER_TEST(205, again_handler);
    GS_REGISTER_TEST(207, repeat_handler);
    GS_REGISTER_TEST(208, fixed_handler);
    GS_REGISTER_TEST(209, fixed_handler, -1);
    GS_REGISTER_TEST(210, four_handler);
    GS_REGISTER_TEST(211, five_then_four_handler);
  }
  void TearDown() override {
    CONTEXT_CONTROL_SET_CLOCK(nullptr);
    GS_SET_OUTPUT(nullptr, nullptr);
  }
  // Runs one request (as the client sends it) through the dispatcher.
  std::vector<BLOCK> run(const std::string& rq, int64_t client = 77, char** keep = nullptr) {
    char* m = ALLOCATE_PCTRL_MSG();
    PCTRL_MSG_SET_I16(m, PM_TYPE, PCTRL_TYPE_GENERAL);
    PCTRL_MSG_SET_CLIENT_ID(m, client);
    PCTRL_MSG_SET_DATA(m, rq.data(), static_cast<int32_t>(rq.size()));
    auto* reply = static_cast<char*>(LB_XMEM_GET_TRANSIENT(GS_REPLY_SIZE));
    S_PROCESS_GS_CLIENT(&gs, m, reply);
    std::vector<BLOCK> b = blocks_of(reply);
    FREE_PCTRL_MSG(m);
    if (keep) *keep = reply;
    else LB_XMEM_PUT(reply);
    return b;
  }
  // The request the client sends again: the block's first resend_length bytes.
  static std::string resend(const BLOCK& b) {
    int32_t n = 0;
    HEADER_STD_RESEND_LENGTH(b.bytes.data(), &n);
    std::string r = b.bytes.substr(0, static_cast<size_t>(n));
    WIRE_NUM_OUT(r.data(), 6, n);
    return r;
  }
};

TEST_F(General, CodesWithoutAHandlerOrAnEntryGetErrorReplies) {
  struct CASE {
    std::string rq;
    char indicator;
    const char* text;
  } cases[] = {
      {request(204).replace(HS_SUB_MSG_NBR, 6, "00A204"), '1', "did not recognize the request (submsgnbr)"},
      {request(999), '1', "did not recognize the request (submsgnbr)"},
      {request(206 + 1), '2', ""},  // 207 is a test handler: no error
      {request(219), '1', "did not recognize the request (submsgnbr)"},
      {request(203), '2', "KAVO feature disabled"},
  };
  for (const CASE& c : cases) {
    std::vector<BLOCK> b = run(c.rq);
    ASSERT_GE(b.size(), 1u);
    if (*c.text == 0) continue;
    EXPECT_EQ(b[0].error(), c.indicator) << c.rq.substr(12, 6);
    EXPECT_NE(b[0].error_text().find(c.text), std::string::npos) << "[" << b[0].error_text() << "]";
  }
}

TEST_F(General, UnknownReturnCodeAnswersUnexpectedOtherwise) {
  g_return_code = 42;
  std::vector<BLOCK> b = run(request(208));
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].error(), '1');
  EXPECT_NE(b[0].error_text().find("Internal error - Unexpected otherwise"), std::string::npos);
}

TEST_F(General, ReturnCodeFourWithNothingToSendAnswersUnexpectedOtherwise) {
  std::string rq = request(210);
  std::vector<BLOCK> b = run(rq);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].error(), '1');
  EXPECT_NE(b[0].error_text().find("Internal error - Unexpected otherwise"), std::string::npos);
  // The full error reply: the request's header, not asked again, '<' last.
  EXPECT_EQ(b[0].bytes.substr(HS_SUB_MSG_NBR, 6), "000210");
  EXPECT_NE(b[0].aio(), '2');
  EXPECT_EQ(b[0].bytes.back(), '<');
  // After a block has been packed, 4 ends the reply there and asks again.
  b = run(request(211));
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].error(), '0');
  EXPECT_EQ(b[0].aio(), '2');
}

TEST_F(General, LogonCodeWithoutALoggedOnUserGetsTheLogonError) {
  g_return_code = 1;
  std::vector<BLOCK> b = run(request(209));
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].error(), '2');
  EXPECT_EQ(b[0].bytes.size(), 200u);
}

TEST_F(General, PackingFillsOneReplyUpToItsLimit) {
  g_total = 100;
  std::vector<BLOCK> b = run(request(204));
  // 28 blocks of 1000: after the 28th, 672 bytes are left, less than 1006.
  ASSERT_EQ(b.size(), 28u);
  EXPECT_EQ(b[0].first(), 'T');
  EXPECT_EQ(b[27].aio(), '2');
  for (int i = 0; i < 27; ++i) EXPECT_EQ(b[static_cast<size_t>(i)].aio(), '0') << i;
  for (const BLOCK& x : b) EXPECT_EQ(x.stream(), '0');
  EXPECT_EQ(b[5].bytes.substr(240, 6), "000006");
  // The client sends the last block again: the stream goes on where it stood.
  std::vector<BLOCK> next = run(resend(b[27]));
  ASSERT_EQ(next.size(), 28u);
  EXPECT_EQ(next[0].bytes.substr(240, 6), "000029");
  EXPECT_EQ(next[0].first(), 'F');
}

TEST_F(General, SingleResponseGivesOneBlockPerReply) {
  g_total = 100;
  std::vector<BLOCK> b = run(request(204, "    ", 'T'));
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].stream(), '0');
}

TEST_F(General, RepetitionLeavesOutTheBytesThatRepeatTheFirstBlock) {
  SC_PUT16(SC_CLIENT_REP, -1);
  g_differ_at = 144;
  std::vector<BLOCK> b = run(request(207));
  ASSERT_EQ(b.size(), 3u);
  EXPECT_EQ(b[0].rep_used(), 'T');
  EXPECT_EQ(b[0].bytes.size(), 300u);
  EXPECT_EQ(b[1].bytes.size(), 200u);
  EXPECT_EQ(b[1].rep_length(), "00100");
  EXPECT_EQ(b[1].bytes.substr(0, 6), "000200");
  // What follows the repeated bytes moved down to 44.
  EXPECT_EQ(b[1].bytes[44], b[0].bytes[144] == 'x' ? 'y' : 'x');
  EXPECT_EQ(b[1].bytes.substr(45), b[0].bytes.substr(145));

  g_differ_at = 44;
  b = run(request(207));
  ASSERT_EQ(b.size(), 3u);
  EXPECT_EQ(b[1].bytes.size(), 300u);
  EXPECT_EQ(b[1].rep_length(), "00000");

  SC_PUT16(SC_CLIENT_REP, 0);
  g_differ_at = 144;
  b = run(request(207));
  ASSERT_EQ(b.size(), 3u);
  EXPECT_EQ(b[1].bytes.size(), 300u);
  EXPECT_EQ(b[0].rep_used(), 'F');
}

TEST_F(General, MultiBlockAnswerCountsItsResponsesDown) {
  std::vector<BLOCK> b = run(request(205, "0003"));
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].bytes[CONTEXT_REF_FLAG], 'I');
  EXPECT_EQ(b[0].mnr(), "0003");
  EXPECT_EQ(b[0].aio(), '2');
  EXPECT_EQ(b[0].first(), 'T');
  EXPECT_EQ(CONTEXT_CONTROL_COUNT(&gs), 1);
  b = run(resend(b[0]));
  EXPECT_EQ(b[0].mnr(), "0002");
  EXPECT_EQ(b[0].first(), 'F');
  EXPECT_EQ(b[0].bytes.substr(240, 6), "000002");
  b = run(resend(b[0]));
  EXPECT_EQ(b[0].mnr(), "0001");
  EXPECT_EQ(b[0].bytes.substr(240, 6), "000003");
  std::string last = resend(b[0]);
  b = run(last);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].mnr(), "0000");
  EXPECT_EQ(b[0].stream(), '2');
  EXPECT_EQ(b[0].bytes.substr(240, 6), "      ");
  EXPECT_EQ(CONTEXT_CONTROL_COUNT(&gs), 0);
  // The context is gone: the same request again is told so.
  b = run(last);
  EXPECT_EQ(b[0].error(), '2');
  EXPECT_NE(b[0].error_text().find("Resources have been released"), std::string::npos);
}

TEST_F(General, ContinuationRepliesAreComputedAheadOfTheClient) {
  auto send = [&](const std::string& rq, int16_t tag) {
    char* m = ALLOCATE_PCTRL_MSG();
    PCTRL_MSG_SET_I16(m, PM_TYPE, PCTRL_TYPE_GENERAL);
    PCTRL_MSG_SET_I16(m, PM_REPLY_TAG, tag);
    PCTRL_MSG_SET_CLIENT_ID(m, 5);
    PCTRL_MSG_SET_DATA(m, rq.data(), static_cast<int32_t>(rq.size()));
    S_PROCESS(&gs, m);
    FREE_PCTRL_MSG(m);
  };
  send(request(205), 3);
  // The first reply of a request is not accelerated.
  ASSERT_EQ(g_out.replies.size(), 1u);
  EXPECT_TRUE(g_out.main.empty());
  std::vector<BLOCK> first = blocks_of(g_out.replies[0].data());
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].aio(), '2');
  send(resend(first[0]), 4);
  ASSERT_EQ(g_out.main.size(), 3u);
  ASSERT_EQ(g_out.replies.size(), 2u);
  EXPECT_EQ(g_out.tags[1], 4);
  std::vector<std::string> counts;
  for (const std::string& r : g_out.main) counts.push_back(blocks_of(r.data())[0].bytes.substr(240, 6));
  counts.push_back(blocks_of(g_out.replies[1].data())[0].bytes.substr(240, 6));
  EXPECT_EQ(counts, (std::vector<std::string>{"000002", "000003", "000004", "000005"}));
  // One block of the group says "ask again".
  EXPECT_EQ(blocks_of(g_out.main[0].data())[0].aio(), '2');
  EXPECT_EQ(blocks_of(g_out.replies[1].data())[0].aio(), '0');
  EXPECT_EQ(GS_ACCELERATED[3] > 0, true);
}

TEST_F(General, IdleContextsAreReleasedWhenTheNextIsMade) {
  struct CASE {
    int64_t idle_s;
    int16_t state;
    int32_t left;  // contexts after the next is made
  } cases[] = {{241, CONTEXT_STATE_IN_USE, 1}, {239, CONTEXT_STATE_IN_USE, 2}, {241, CONTEXT_STATE_WAITING, 2}};
  for (const CASE& c : cases) {
    CONTEXT_CONTROL_DEALLOCATEJ_STD(&gs, 1);
    std::string a = request(205), next = request(205);
    int16_t is_new = 0;
    ASSERT_TRUE(CONTEXT_CONTROL_ALLOCATE_STD(&gs, a.data(), &is_new, 1));
    EXPECT_EQ(is_new, -1);
    CONTEXT_CONTROL_IO_MARK_STD(&gs, a.data(), c.state);
    g_now += c.idle_s * 1000000;
    ASSERT_TRUE(CONTEXT_CONTROL_ALLOCATE_STD(&gs, next.data(), &is_new, 1));
    EXPECT_EQ(CONTEXT_CONTROL_COUNT(&gs), c.left) << c.idle_s << " " << c.state;
  }
}

TEST_F(General, ReferenceToAReusedSlotIsNotFound) {
  std::string a = request(205), b = request(205);
  int16_t is_new = 0;
  CONTEXT_CONTROL_ALLOCATE_STD(&gs, a.data(), &is_new, 1);
  EXPECT_TRUE(CONTEXT_CONTROL_DEALLOCATE_STD(&gs, std::string(a).data()));
  CONTEXT_CONTROL_ALLOCATE_STD(&gs, b.data(), &is_new, 1);
  EXPECT_EQ(a.substr(CONTEXT_REF_INDEX, 4), b.substr(CONTEXT_REF_INDEX, 4));
  CONTEXT_ELEMENT* c = nullptr;
  EXPECT_FALSE(CONTEXT_CONTROL_UT_SEARCH(gs.contexts, a.data(), &c));
  EXPECT_TRUE(CONTEXT_CONTROL_UT_SEARCH(gs.contexts, b.data(), &c));
}

int g_cleanups = 0;
void count_cleanup(void*) { ++g_cleanups; }

TEST_F(General, DisconnectReleasesOnlyThatClientsContexts) {
  g_cleanups = 0;
  std::string a = request(205), b = request(205), c = request(205);
  int16_t is_new = 0;
  void* work = nullptr;
  CONTEXT_CONTROL_ALLOCATE_STD(&gs, a.data(), &is_new, 1, 16, &work, nullptr, count_cleanup);
  void* mem = nullptr;
  CONTEXT_CONTROL_MEMORY_GET_STD(&gs, a.data(), 100, &mem);
  CONTEXT_CONTROL_ALLOCATE_STD(&gs, b.data(), &is_new, 1);
  CONTEXT_CONTROL_ALLOCATE_STD(&gs, c.data(), &is_new, 2);
  S_PROCESS_CLEANUP_CLIENT(&gs, 1);
  EXPECT_EQ(CONTEXT_CONTROL_COUNT(&gs), 1);
  EXPECT_EQ(g_cleanups, 1);
  CONTEXT_ELEMENT* found = nullptr;
  EXPECT_TRUE(CONTEXT_CONTROL_UT_SEARCH(gs.contexts, c.data(), &found));
}

TEST_F(General, ContextFileOpenIsKeptOncePerNameKindAndOptions) {
  ASSERT_EQ(FILE_CREATE_("$DATA.KAVO.F1", 13), 0);
  std::string a = request(205);
  int16_t is_new = 0;
  CONTEXT_CONTROL_ALLOCATE_STD(&gs, a.data(), &is_new, 1);
  int16_t f1 = -1, f2 = -1, f3 = -1;
  EXPECT_EQ(CONTEXT_CONTROL_FILE_OPEN_STD(&gs, a.data(), 0, "$DATA.KAVO.F1", 13, &f1), 0);
  EXPECT_EQ(CONTEXT_CONTROL_FILE_OPEN_STD(&gs, a.data(), 0, "$DATA.KAVO.F1", 13, &f2), 0);
  EXPECT_EQ(f1, f2);
  std::string blk = a;
  EXPECT_EQ(CONTEXT_CONTROL_FILE_OPEN_STD(&gs, blk.data(), 0, "$DATA.KAVO.NONE", 15, &f3), 2);
  EXPECT_EQ(f3, -1);
  EXPECT_EQ(blk[HS_ERROR_INDICATOR], '2');
  CONTEXT_CONTROL_FILE_CLOSE_STD(&gs, a.data(), &f1);
  EXPECT_EQ(f1, -1);
}

TEST_F(General, SharedOpensAreHandedOnOnlyWhenReleasedAndEqual) {
  ASSERT_EQ(FILE_CREATE_("$DATA.KAVO.F2", 13), 0);
  char block[300];
  std::memset(block, ' ', sizeof block);
  int16_t a = -1, b = -1, c = -1, d = -1;
  ASSERT_TRUE(CCS_SHARED_FILE_OPEN(&gs, block, 0, "$DATA.KAVO.F2", 13, &a));
  int16_t first = a;
  ASSERT_TRUE(CCS_SHARED_FILE_OPEN(&gs, block, 0, "$DATA.KAVO.F2", 13, &b));
  EXPECT_NE(b, first);  // held: a new open
  EXPECT_TRUE(CCS_SHARED_FILE_RELEASE(&gs, &a));
  EXPECT_EQ(a, -1);
  ASSERT_TRUE(CCS_SHARED_FILE_OPEN(&gs, block, 0, "$DATA.KAVO.F2", 13, &c, 0, 0, 1));
  EXPECT_NE(c, first);  // other options
  ASSERT_TRUE(CCS_SHARED_FILE_OPEN(&gs, block, 0, "$DATA.KAVO.F2", 13, &d));
  EXPECT_EQ(d, first);  // the released one
  EXPECT_TRUE(CCS_SHARED_FILE_CLOSE(&gs, &d));
  int16_t none = 99;
  EXPECT_FALSE(CCS_SHARED_FILE_RELEASE(&gs, &none));
  EXPECT_FALSE(CCS_SHARED_FILE_OPEN(&gs, block, 0, "$DATA.KAVO.NONE", 15, &a));
  EXPECT_EQ(block[HS_ERROR_INDICATOR], '2');
}

TEST(SharedOpenNames, ProcessNameIsStripped) {
  struct CASE {
    std::string in;
    int16_t length;
    std::string out;
  } cases[] = {{"$ZTC0.ABCDEF", 12, "ABCDEF"}, {"$ZTC0", 5, ""}, {"ZTC0.ABC", 8, "ZTC0.ABC"}, {"$ZTC0.", 5, ""}};
  for (const CASE& c : cases) {
    std::string t = c.in;
    int16_t n = c.length;
    ICE_UT_REMOVE_PNAME(&n, t.data());
    EXPECT_EQ(t.substr(0, static_cast<size_t>(n)), c.out) << c.in;
  }
}

TEST(DataDistribution, NoticeFilterDropsRepeatsAndCollapsesALongQueue) {
  DDF_ROOT root{};
  DDF_ROOT_INIT(&root, -1);
  char handle[32];
  DDF_CLIENT_CONNECT(&root, 6, 1, 100, handle);
  static AMS data;
  LB_AMS_INIT(data);
  DDF_PROVIDER_REGISTER_DATA(&root, 6, 2, &data);
  DDF_PROVIDER_COMMAND_PUSH(&root, 6, DDF_CHANGED, 7);
  DDF_PROVIDER_COMMAND_PUSH(&root, 6, DDF_CHANGED, 7);
  int16_t code = 0, kind = 0;
  void* d = nullptr;
  int32_t item = 0, value = 0;
  EXPECT_EQ(DDF_CLIENT_REQUEST(&root, handle, &code, &kind, &d, &item, &value), 0);
  EXPECT_EQ(code, DDF_CHANGED);
  EXPECT_EQ(item, 7);
  EXPECT_EQ(DDF_CLIENT_REQUEST(&root, handle, &code, &kind, &d, &item, &value), 1);
  for (int i = 0; i < 102; ++i) DDF_PROVIDER_COMMAND_PUSH(&root, 6, DDF_CHANGED, i);
  std::vector<int16_t> codes;
  while (DDF_CLIENT_REQUEST(&root, handle, &code, &kind, &d, &item, &value) == 0) codes.push_back(code);
  ASSERT_GE(codes.size(), 2u);
  EXPECT_EQ(codes[0], DDF_RESET);
  EXPECT_EQ(codes[1], DDF_SEND_ALL);
  // A new reader of a pushed id starts by getting everything.
  char h2[32];
  DDF_CLIENT_CONNECT(&root, 6, 2, 200, h2);
  EXPECT_EQ(DDF_CLIENT_REQUEST(&root, h2, &code, &kind, &d, &item, &value), 0);
  EXPECT_EQ(code, DDF_SEND_ALL);
  DDF_CLIENT_DISCONNECT(&root, 2);
  EXPECT_EQ(DDF_CLIENT_REQUEST(&root, h2, &code, &kind, &d, &item, &value), 2);
}

std::vector<std::string> g_requeued;
void capture_requeue(DDF_ROOT*, char* m, int32_t length) {
  g_requeued.emplace_back(m, static_cast<size_t>(length));
  LB_XMEM_PUT(m);
}
void loader(char action, int32_t item, int32_t, const void* record, char* block) {
  block[200] = action;
  WIRE_NUM_OUT(block + 201, 4, item < 0 ? 0 : item);
  if (record) std::memcpy(block + 205, record, 4);
}

TEST_F(General, DistributionRequestSendsAllThenWaitsForAPush) {
  static AMS data;
  LB_AMS_INIT(data);
  for (int i = 0; i < 3; ++i) {
    int32_t index = i;
    void* a = nullptr;
    LB_AMS_ALLOCATE(data, index, 4, a);
    std::memcpy(a, "REC", 4);
  }
  DDF_PROVIDER_REGISTER_DATA(&root, 6, 2, &data);
  DDF_PROVIDER_COMMAND_PUSH(&root, 6, DDF_CHANGED, 0);
  ASSERT_TRUE(GS_REGISTER_E(342, loader, 6, 532));
  g_requeued.clear();
  DDF_SET_REQUEUE(capture_requeue);
  std::vector<BLOCK> b = run(request(342));
  // Send-all: the three records, the end of the first phase, then the
  // request waits: the last block says "ask again, parked".
  ASSERT_EQ(b.size(), 4u);
  EXPECT_EQ(b[2].bytes.substr(200, 5), "00002");
  EXPECT_EQ(b[3].stream(), '1');
  EXPECT_EQ(b[3].aio(), '3');
  b = run(resend(b[3]));
  EXPECT_TRUE(b.empty());  // held until the next push
  DDF_PROVIDER_COMMAND_PUSH(&root, 6, DDF_CHANGED, 1);
  ASSERT_EQ(g_requeued.size(), 1u);
  char* m = ALLOCATE_PCTRL_MSG();
  std::memcpy(m, g_requeued[0].data(), g_requeued[0].size());
  EXPECT_EQ(PCTRL_MSG_GET_I16(m, PM_REPLY_TAG), -1);
  auto* reply = static_cast<char*>(LB_XMEM_GET_TRANSIENT(GS_REPLY_SIZE));
  S_PROCESS_GS_CLIENT(&gs, m, reply);
  b = blocks_of(reply);
  ASSERT_GE(b.size(), 1u);
  EXPECT_EQ(b[0].bytes.substr(200, 5), "00001");
  LB_XMEM_PUT(reply);
  FREE_PCTRL_MSG(m);
  DDF_SET_REQUEUE(nullptr);
  GS_REGISTER_E(342, nullptr, 0, 0);
}

// ---- The Expand summary replies on the provider's records ----------------

DDF_ROOT* g_expand_root = nullptr;
void expand_register(void*, int32_t entity, int16_t kind, void* data) {
  DDF_PROVIDER_REGISTER_DATA(g_expand_root, entity, kind, data);
}
void expand_push(void*, int32_t entity, int16_t code, int32_t item, int32_t value) {
  DDF_PROVIDER_COMMAND_PUSH(g_expand_root, entity, code, item, value);
}

TEST_F(General, ExpandPathSummaryWalksOnceThenWaitsForChangesPerClient) {
  g_expand_root = &root;
  EXPAND_SOURCE s{};
  s.register_data = expand_register;
  s.push = expand_push;
  auto* ctx = new EXPAND_CONTEXT;
  EXPAND_CONTEXT_INIT(ctx, s, 5, "\\HOME", "NET");
  EXPAND_REGISTER_ENTITIES(ctx);
  for (const char* name : {"$PA", "$PB", "$PC"}) {
    EXPAND_DETAIL_PATH* p = EXPAND_UT_DETAIL_PATH_GET(ctx, name, 3);
    ASSERT_NE(p, nullptr);
    p->state = EXPAND_UP;
  }
  // The provider's first pass publishes them.
  for (int32_t i = 0; i < 3; ++i) DDF_PROVIDER_COMMAND_PUSH(&root, EXPAND_E_PATH_SUMMARY, DDF_CHANGED, i);
  ASSERT_TRUE(GS_REGISTER_E(341, KAVO_EXP_ENM_PATHS_LOAD));
  g_requeued.clear();
  DDF_SET_REQUEUE(capture_requeue);
  // Each client: every path, then the end of the pass, then the request waits.
  std::vector<BLOCK> tail[2];
  for (int64_t client : {77, 78}) {
    SCOPED_TRACE(client);
    std::vector<BLOCK> b = run(request(341), client);
    ASSERT_EQ(b.size(), 4u);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(b[i].bytes.size(), 370u);
      EXPECT_EQ(b[i].bytes.substr(240, 12), " 0000000000" + std::to_string(i));
      EXPECT_EQ(b[i].bytes.substr(252, 3), std::string("$P") + char('A' + i));
      EXPECT_EQ(b[i].bytes.substr(270, 10), "0000000005");
      EXPECT_EQ(b[i].bytes.substr(280, 3), "0UP");
      EXPECT_EQ(b[i].stream(), '0');
      EXPECT_EQ(b[i].bytes.back(), ' ') << "no end mark";
    }
    EXPECT_EQ(b[3].stream(), '1');
    EXPECT_EQ(run(resend(b[3]), client).size(), 0u) << "held until a change";
    tail[client - 77] = {b[3]};
  }
  // A change wakes both held requests; each client gets it once.
  EXPAND_UT_DETAIL_PATH_SEARCH(ctx, "$PB", 3)->state = EXPAND_DEGRADED;
  DDF_PROVIDER_COMMAND_PUSH(&root, EXPAND_E_PATH_SUMMARY, DDF_CHANGED, 1);
  ASSERT_EQ(g_requeued.size(), 2u);
  for (const std::string& q : g_requeued) {
    char* m = ALLOCATE_PCTRL_MSG();
    std::memcpy(m, q.data(), q.size());
    auto* reply = static_cast<char*>(LB_XMEM_GET_TRANSIENT(GS_REPLY_SIZE));
    S_PROCESS_GS_CLIENT(&gs, m, reply);
    std::vector<BLOCK> b = blocks_of(reply);
    ASSERT_GE(b.size(), 1u);
    EXPECT_EQ(b[0].bytes.substr(240, 12), " 00000000001");
    EXPECT_EQ(b[0].bytes.substr(280, 9), "2DEGRADED");
    LB_XMEM_PUT(reply);
    FREE_PCTRL_MSG(m);
  }
  g_requeued.clear();
  // A removed path: one removal block with the frame alone.
  int32_t item = -1;
  ASSERT_TRUE(EXPAND_UT_DETAIL_PATH_PUT(ctx, "$PC", 3, &item));
  DDF_PROVIDER_COMMAND_PUSH(&root, EXPAND_E_PATH_SUMMARY, DDF_REMOVED, item);
  std::vector<BLOCK> b = run(resend(tail[0][0]), 77);
  ASSERT_GE(b.size(), 1u);
  EXPECT_EQ(b[0].bytes.substr(240, 12), " 10000000002");
  EXPECT_EQ(b[0].bytes.substr(252, 10), std::string(10, ' '));
  DDF_SET_REQUEUE(nullptr);
  GS_REGISTER_E(341, nullptr, 0, 0);
  EXPAND_CONTEXT_RELEASE(ctx);
  delete ctx;
}

// The line statistics walk: every line block carries the reply code of its
// line's kind and the client goes on by echoing the block it got last, so a
// walk goes on past a line of any kind, NCSM (362) included. One client
// watches from before the provider knows any line, the lines coming one at a
// time with the NCSM line first, so that each line's block ends its reply; a
// second client comes when all are known and gets them in one reply.
TEST_F(General, ExpandLineStatisticsWalkGoesOnPastALineOfEveryKind) {
  g_expand_root = &root;
  EXPAND_SOURCE s{};
  s.register_data = expand_register;
  s.push = expand_push;
  auto* ctx = new EXPAND_CONTEXT;
  EXPAND_CONTEXT_INIT(ctx, s, 5, "\\HOME", "NET");
  EXPAND_REGISTER_ENTITIES(ctx);
  int16_t n = 0;
  const EXPAND_FORMATTER_ENTRY* f = EXPAND_FORMATTERS(&n);
  for (int16_t i = 0; i < n; ++i) GS_REGISTER_E(f[i].code, f[i].formatter);
  g_requeued.clear();
  DDF_SET_REQUEUE(capture_requeue);
  // The held requests a change wakes, each answered: their blocks.
  auto wake = [this] {
    std::vector<std::vector<BLOCK>> out;
    for (const std::string& q : g_requeued) {
      char* m = ALLOCATE_PCTRL_MSG();
      std::memcpy(m, q.data(), q.size());
      auto* reply = static_cast<char*>(LB_XMEM_GET_TRANSIENT(GS_REPLY_SIZE));
      S_PROCESS_GS_CLIENT(&gs, m, reply);
      out.push_back(blocks_of(reply));
      LB_XMEM_PUT(reply);
      FREE_PCTRL_MSG(m);
    }
    g_requeued.clear();
    return out;
  };
  struct LINE {
    const char* name;
    int16_t stats_map;
    const char* code;
  } const lines[] = {{"$LN1", 11, "000362"}, {"$LC1", 10, "000358"}, {"$LU1", 29, "000357"},
                     {"$LA1", 35, "000359"}, {"$LM1", 36, "000360"}};
  std::map<std::string, std::string> want;
  for (const LINE& l : lines) want[l.name] = l.code;
  // Every line block of a reply by its line's name, with its reply code.
  auto file = [](const std::vector<BLOCK>& b, std::map<std::string, std::string>& got) {
    for (const BLOCK& k : b) {
      EXPECT_EQ(k.error(), '0') << k.error_text();
      if (k.stream() != '1' && k.bytes.size() > 256 && k.bytes[241] == '0')
        got[k.bytes.substr(252, 4)] = k.bytes.substr(12, 6);
    }
  };

  // Nothing published yet: the request waits.
  std::vector<BLOCK> b = run(request(356));
  EXPECT_TRUE(b.empty()) << "held until a change";
  std::map<std::string, std::string> got;
  for (const LINE& l : lines) {
    SCOPED_TRACE(l.name);
    EXPAND_DETAIL_LINE* e = EXPAND_UT_DETAIL_LINE_GET(ctx, l.name, 4);
    ASSERT_NE(e, nullptr);
    e->stats_map = l.stats_map;
    DDF_PROVIDER_COMMAND_PUSH(&root, EXPAND_E_LINE_STATS, DDF_CHANGED, e->item);
    ASSERT_EQ(g_requeued.size(), 1u) << "the walk is still held for the next change";
    std::vector<std::vector<BLOCK>> r = wake();
    ASSERT_EQ(r.size(), 1u);
    ASSERT_FALSE(r[0].empty());
    file(r[0], got);
    EXPECT_EQ(r[0].back().bytes.substr(12, 6), l.code) << "the line's block ends the reply";
    // The client goes on with the block it got last.
    std::vector<BLOCK> next = run(resend(r[0].back()));
    EXPECT_TRUE(next.empty()) << (next.empty() ? "" : next[0].error_text());
  }
  EXPECT_EQ(got, want);

  // A second client: every line in one reply, the NCSM line's first. The
  // end of the pass goes on from that first block, and its echo waits too.
  b = run(request(356), 78);
  std::map<std::string, std::string> all;
  file(b, all);
  EXPECT_EQ(all, want);
  ASSERT_FALSE(b.empty());
  EXPECT_EQ(b.back().stream(), '1');
  EXPECT_EQ(b.back().bytes.substr(12, 6), "000362") << "the NCSM line's code, echoed";
  std::vector<BLOCK> next = run(resend(b.back()), 78);
  EXPECT_TRUE(next.empty()) << (next.empty() ? "" : next[0].error_text());
  // A change of the last line reaches both.
  DDF_PROVIDER_COMMAND_PUSH(&root, EXPAND_E_LINE_STATS, DDF_CHANGED,
                            EXPAND_UT_DETAIL_LINE_SEARCH(ctx, "$LM1", 4)->item);
  std::vector<std::vector<BLOCK>> r = wake();
  ASSERT_EQ(r.size(), 2u);
  for (const std::vector<BLOCK>& k : r) {
    std::map<std::string, std::string> one;
    file(k, one);
    EXPECT_EQ(one, (std::map<std::string, std::string>{{"$LM1", "000360"}}));
  }
  DDF_SET_REQUEUE(nullptr);
  for (int16_t i = 0; i < n; ++i) GS_REGISTER_E(f[i].code, nullptr, 0, 0);
  EXPAND_CONTEXT_RELEASE(ctx);
  delete ctx;
}

int32_t fake_count(int16_t kind, int16_t subtype) { return kind * 10 + subtype; }

TEST_F(General, Request300ShowsTheConfiguration) {
  for (const char* l : {"interval 15", "tcpip-write-bytes-sec 123456", "client-rep on", "tcpip-info $ZTC0 2000",
                        "hst01db $DATA.KAVO.HST01DB"}) {
    ASSERT_TRUE(CONFIG_LINE_PROCESS(l, static_cast<int16_t>(std::strlen(l)))) << l;
  }
  CONFIG_NORMALIZE_INTERVAL();
  CNF_SET_ITEM_COUNTER(fake_count);
  std::vector<BLOCK> b = run(request(300));
  CNF_SET_ITEM_COUNTER(nullptr);
  ASSERT_EQ(b.size(), 1u);
  const std::string& r = b[0].bytes;
  ASSERT_EQ(r.size(), 6344u);
  EXPECT_EQ(r.substr(107, 6), "000240");
  EXPECT_EQ(r[466], 'T');
  EXPECT_EQ(r.substr(6021, 19), "0000000000000123456");
  char interval[16];
  std::snprintf(interval, sizeof interval, "%07d.%02d", SC_GET32(SC_INTERVAL_CS) / 100, SC_GET32(SC_INTERVAL_CS) % 100);
  EXPECT_EQ(r.substr(6003, 10), interval);
  std::string process = SC_GET_TEXT(SC_TCPIP_ENTRY(0) + TI_PROCESS);
  EXPECT_EQ(r.substr(615, process.size()), process);
  EXPECT_EQ(r.substr(662, 4), "2000");
  EXPECT_EQ(r.substr(615 + 158, 47), std::string(47, ' '));  // slot 1 blank
  EXPECT_EQ(r.substr(5842, 10), "0000000011");
  EXPECT_EQ(r.substr(5862, 10), "0000000030");
  EXPECT_EQ(r.substr(241, 4).find_first_not_of("0123456789"), std::string::npos);
  EXPECT_EQ(r.substr(5918, 8), std::string(8, ' '));
}

// The Measure version once the main process knows it: it goes into the
// configuration (which children get) and request 300 shows it from there.
TEST_F(General, Request300ShowsTheMeasureVersionTheMainProcessLearned) {
  MEASURE_VERSION_INFO& v = MEASURE_VERSION_INFO_RECORD();
  v.valid = -1;
  v.letter = 'G';
  v.number = 7;
  static_cast<void (*)()>(MEASURE_VERSION_INFO_INIT)();  // the main process's minute call
  EXPECT_EQ(SC_GET16(SC_MEAS_VERSION_STATE), -1);
  EXPECT_EQ(SERVER_CONFIG[SC_MEAS_VERSION + 2], 'G');
  // A general server that never measured: the configuration's copy.
  v = MEASURE_VERSION_INFO{};
  std::vector<BLOCK> b = run(request(300));
  ASSERT_EQ(b.size(), 1u);
  ASSERT_EQ(b[0].bytes.size(), 6344u);
  EXPECT_EQ(b[0].bytes.substr(5918, 3), "G07");
  EXPECT_EQ(b[0].bytes.substr(5921, 5), std::string(5, ' ')) << "no release is known";
  // Its own record, when it has one.
  v.valid = -1;
  v.letter = 'H';
  v.number = 12;
  b = run(request(300));
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].bytes.substr(5918, 3), "H12");
}

// A child started once the main process knows the version takes it from the
// configuration it was given, without a measurement of its own (which would
// hold its start up for seconds).
TEST_F(General, AChildTakesTheMeasureVersionFromItsConfiguration) {
  CORE_COLLECT_SERVICES_INIT();
  int16_t index = -1;
  ASSERT_EQ(UT_VMEAS_CTMC_CHECK(1, index), -1);
  ASSERT_GE(index, 0);
  uint8_t* rec = SERVER_CONFIG + SC_MEAS_VERSION;
  std::memset(rec, 0, MEASURE_VERSION_INFO_LEN);
  be_put_i16(rec, 0, -1);
  rec[2] = 'G';
  rec[3] = 7;
  be_put_i16(rec, 4, 200);
  be_put_i16(rec, static_cast<size_t>(8 + 2 * index), 1234);
  SC_PUT16(SC_MEAS_VERSION_STATE, -1);
  MEASURE_VERSION_INFO& v = MEASURE_VERSION_INFO_RECORD();
  v = MEASURE_VERSION_INFO{};
  int16_t length = 0;
  EXPECT_EQ(MEASURE_VERSION_INFO_GET_LENGTH(1, length), -1);
  EXPECT_EQ(length, 1234);
  EXPECT_EQ(v.valid, -1);
  EXPECT_EQ(v.letter, 'G');
  EXPECT_EQ(v.number, 7);
  v = MEASURE_VERSION_INFO{};
  SC_PUT16(SC_MEAS_VERSION_STATE, 0);
}

}  // namespace
