// The general server in one process: dispatch and return codes, packing,
// repetition, acceleration, request contexts (continuation, response
// count, idle release, disconnect), shared opens and data distribution.
#include "core/tests/general_fixture.h"

using namespace generaltest;

namespace {

// The table mixes three ways a code can fail to reach a handler: text that isn't a number
// ("00A204"), numbers with no entry (999, 219), and 203, which is known but turned off. The first
// two share one message under indicator '1', while the disabled feature answers with indicator
// '2'.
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
    // An empty text marks a code that has a handler: for 207 it is enough that a block came back,
    // and the indicator in its row is not compared.
    if (*c.text == 0) continue;
    EXPECT_EQ(b[0].error(), c.indicator) << c.rq.substr(12, 6);
    EXPECT_NE(b[0].error_text().find(c.text), std::string::npos) << "[" << b[0].error_text() << "]";
  }
}

// The handler on 208 writes a good 200-byte header before it returns 42, so the error block shows
// that the return code decides the reply, not what the handler left in the buffer.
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
  // An error block must not carry the "ask again" flag, or the client would echo it as a
  // continuation.
  EXPECT_NE(b[0].aio(), '2');
  EXPECT_EQ(b[0].bytes.back(), '<');
  // After a block has been packed, 4 ends the reply there and asks again.
  b = run(request(211));
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].error(), '0');
  EXPECT_EQ(b[0].aio(), '2');
}

// 209 has the same handler as 208 but is registered with -1 as its extra argument. Return code 1
// would end the reply normally, so the error can only come from the logon check.
TEST_F(General, LogonCodeWithoutALoggedOnUserGetsTheLogonError) {
  g_return_code = 1;
  std::vector<BLOCK> b = run(request(209));
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].error(), '2');
  EXPECT_EQ(b[0].bytes.size(), 200u);
}

TEST_F(General, PackingFillsOneReplyUpToItsLimit) {
  // 100 blocks are more than two full replies (2 x 28 = 56), so both runs stop at the reply's
  // limit and not at the end of the stream.
  g_total = 100;
  std::vector<BLOCK> b = run(request(204));
  // 28 blocks of 1000: after the 28th, 672 bytes are left, less than 1006.
  ASSERT_EQ(b.size(), 28u);
  EXPECT_EQ(b[0].first(), 'T');
  // The client echoes the last block to go on, so that block alone asks again; the 27 before it
  // carry '0'.
  EXPECT_EQ(b[27].aio(), '2');
  for (int i = 0; i < 27; ++i) EXPECT_EQ(b[static_cast<size_t>(i)].aio(), '0') << i;
  for (const BLOCK& x : b) EXPECT_EQ(x.stream(), '0');
  EXPECT_EQ(b[5].bytes.substr(240, 6), "000006");
  // The client sends the last block again: the stream goes on where it stood.
  std::vector<BLOCK> next = run(resend(b[27]));
  ASSERT_EQ(next.size(), 28u);
  // The handler counts in the work area of its context, so the echoed reference brings back the 28
  // and the next block is 29.
  EXPECT_EQ(next[0].bytes.substr(240, 6), "000029");
  EXPECT_EQ(next[0].first(), 'F');
}

// The handler still returns 5 for "more", as in the packing test; the single-response flag 'T' in
// the request alone ends the reply after one block.
TEST_F(General, SingleResponseGivesOneBlockPerReply) {
  g_total = 100;
  std::vector<BLOCK> b = run(request(204, "    ", 'T'));
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].stream(), '0');
}

TEST_F(General, RepetitionLeavesOutTheBytesThatRepeatTheFirstBlock) {
  // The fixture turns repetition off before each test, so it has to be turned on here.
  SC_PUT16(SC_CLIENT_REP, -1);
  g_differ_at = 144;
  std::vector<BLOCK> b = run(request(207));
  ASSERT_EQ(b.size(), 3u);
  EXPECT_EQ(b[0].rep_used(), 'T');
  EXPECT_EQ(b[0].bytes.size(), 300u);
  EXPECT_EQ(b[1].bytes.size(), 200u);
  // The first 44 bytes are sent as they are. The second block equals the first from 44 up to 144,
  // so 144 - 44 = 100 bytes are left out and 300 becomes 200, which is also the block's new length
  // field.
  EXPECT_EQ(b[1].rep_length(), "00100");
  EXPECT_EQ(b[1].bytes.substr(0, 6), "000200");
  // What follows the repeated bytes moved down to 44.
  EXPECT_EQ(b[1].bytes[44], b[0].bytes[144] == 'x' ? 'y' : 'x');
  EXPECT_EQ(b[1].bytes.substr(45), b[0].bytes.substr(145));

  // With a difference at byte 44, the first byte that could be left out, there is no repeated run:
  // the length is 0 and the block goes out whole.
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

// A count of "0003" gives three blocks numbered 1 to 3 while the field shows 0003, 0002, 0001. The
// fourth request gets a closing block with "0000", stream flag '2' and no number at 240, and the
// context is released with it.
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
  // Kept because the same bytes are sent twice: once to get the closing block, and once more when
  // the context they name no longer exists.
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
  // Unlike run(), this goes through S_PROCESS, which sends its replies to the captured outputs, so
  // the test can tell blocks sent to the main process from the tagged reply to the request.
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
  // One continuation request makes the handler run four times: blocks 2, 3 and 4 go to the main
  // process and block 5 answers the request under its own tag, 4.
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

// Release happens inside the next allocation, not on a timer. The cases stand on both sides of the
// limit: 241 idle seconds release a context in use, 239 keep it, and a waiting context is kept
// even after 241.
TEST_F(General, IdleContextsAreReleasedWhenTheNextIsMade) {
  struct CASE {
    int64_t idle_s;
    int16_t state;
    int32_t left;  // contexts after the next is made
  } cases[] = {{241, CONTEXT_STATE_IN_USE, 1}, {239, CONTEXT_STATE_IN_USE, 2}, {241, CONTEXT_STATE_WAITING, 2}};
  for (const CASE& c : cases) {
    // Drops what the case before left for client 1, so that each count starts from zero.
    CONTEXT_CONTROL_DEALLOCATEJ_STD(&gs, 1);
    std::string a = request(205), next = request(205);
    int16_t is_new = 0;
    ASSERT_TRUE(CONTEXT_CONTROL_ALLOCATE_STD(&gs, a.data(), &is_new, 1));
    EXPECT_EQ(is_new, -1);
    CONTEXT_CONTROL_IO_MARK_STD(&gs, a.data(), c.state);
    // The fake clock runs in microseconds, so the seconds of the case are scaled by 1000000.
    g_now += c.idle_s * 1000000;
    ASSERT_TRUE(CONTEXT_CONTROL_ALLOCATE_STD(&gs, next.data(), &is_new, 1));
    EXPECT_EQ(CONTEXT_CONTROL_COUNT(&gs), c.left) << c.idle_s << " " << c.state;
  }
}

TEST_F(General, ReferenceToAReusedSlotIsNotFound) {
  std::string a = request(205), b = request(205);
  int16_t is_new = 0;
  CONTEXT_CONTROL_ALLOCATE_STD(&gs, a.data(), &is_new, 1);
  // Works on a copy so that a keeps its old reference for the search below, whatever the call
  // writes into the block.
  EXPECT_TRUE(CONTEXT_CONTROL_DEALLOCATE_STD(&gs, std::string(a).data()));
  CONTEXT_CONTROL_ALLOCATE_STD(&gs, b.data(), &is_new, 1);
  // Both references name the same slot, so the index alone can't tell them apart; the search must
  // compare the rest of the reference too, or a late request would reach another request's
  // context.
  EXPECT_EQ(a.substr(CONTEXT_REF_INDEX, 4), b.substr(CONTEXT_REF_INDEX, 4));
  CONTEXT_ELEMENT* c = nullptr;
  EXPECT_FALSE(CONTEXT_CONTROL_UT_SEARCH(gs.contexts, a.data(), &c));
  EXPECT_TRUE(CONTEXT_CONTROL_UT_SEARCH(gs.contexts, b.data(), &c));
}

int g_cleanups = 0;
void count_cleanup(void*) { ++g_cleanups; }

// Client 1 owns two contexts and client 2 one. Only the first context has a cleanup routine, so
// releasing both of client 1's gives one call, and client 2's context can still be found.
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
  // A copy with the same context reference takes the error reply of the failed open, which leaves
  // a unmarked for the close that follows.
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
  // The release sets the caller's variable to -1, so the number is kept here to recognise the open
  // when it is handed out again.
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
  // A number that was never opened through the shared opens can't be released.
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
    // The length goes in and comes back through n, and only that many characters count: "$ZTC0."
    // with length 5 is read as "$ZTC0", has no period in range and ends empty. A name without the
    // leading '$' stays whole, period included.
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
  // The request returns 0 with a notice, 1 when none is waiting and 2 when the handle is no longer
  // connected. Two equal pushes leave one notice, so the second call gets 1.
  EXPECT_EQ(DDF_CLIENT_REQUEST(&root, handle, &code, &kind, &d, &item, &value), 0);
  EXPECT_EQ(code, DDF_CHANGED);
  EXPECT_EQ(item, 7);
  EXPECT_EQ(DDF_CLIENT_REQUEST(&root, handle, &code, &kind, &d, &item, &value), 1);
  // The items all differ, so the repeat filter drops none of them and the length of the queue
  // alone makes it collapse into a reset and a send-all.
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

// Writes the action at 200, the item in four digits at 201 and the record's four bytes at 205, so
// action '0' for item 2 reads "00002". A negative item is written as 0, and without a record the
// bytes from 205 on stay untouched.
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
  // The captured bytes are a whole process-control message, header included, so they are copied as
  // they are and not rebuilt from request text as run() does.
  std::memcpy(m, g_requeued[0].data(), g_requeued[0].size());
  EXPECT_EQ(PCTRL_MSG_GET_I16(m, PM_REPLY_TAG), -1);
  auto* reply = static_cast<char*>(LB_XMEM_GET_TRANSIENT(GS_REPLY_SIZE));
  S_PROCESS_GS_CLIENT(&gs, m, reply);
  b = blocks_of(reply);
  ASSERT_GE(b.size(), 1u);
  // Only the changed record comes after the wake; a new full pass would begin with "00000".
  EXPECT_EQ(b[0].bytes.substr(200, 5), "00001");
  LB_XMEM_PUT(reply);
  FREE_PCTRL_MSG(m);
  // The requeue routine and the entry for 342 belong to neither the fixture's root nor its context
  // control, so they are taken back here before later tests run.
  DDF_SET_REQUEUE(nullptr);
  GS_REGISTER_E(342, nullptr, 0, 0);
}

}  // namespace
