// The Expand summary replies of the general server on the provider's
// records: the path summary walk and the line statistics walk, once per
// client, then waiting for changes.
#include "core/tests/general_fixture.h"

using namespace generaltest;

namespace {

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

}  // namespace
