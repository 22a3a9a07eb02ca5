// The Expand provider's pass against a network of the test (the source
// hooks answer from it, req_expand_net.h), the notices it pushes, and the
// rates it takes from the line statistics. The reply blocks of its records:
// req_expand_blocks_test.cpp.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "collect/req_expand.h"
#include "collect/tests/req_expand_net.h"
#include "platform/base/bigendian.h"

using namespace expand_provider_test;

namespace {

TEST_F(ExpandProvider, StartRegistersEveryEntityAndScansNodesUpTo254) {
  for (int32_t e = 1; e <= 14; ++e) EXPECT_EQ(net.registered[e], e >= 2 && e <= 5 ? 1 : 2) << e;
  EXPECT_EQ(net.take(), (std::vector<N>{{1, 4, -1, -1}}));
  int32_t i = -1, count = 0;
  void* a = nullptr;
  while (LB_AMS_GET_NEXT_ELEMENT(ctx->nodes, i, a)) ++count;
  EXPECT_EQ(count, 2) << "node 300 is not scanned";
  auto* near = static_cast<EXPAND_NODE_ENTRY*>(LB_AMS_ADDRESS(ctx->nodes, 2));
  ASSERT_NE(near, nullptr);
  EXPECT_EQ(near->type_read, 'F');
  EXPECT_EQ(near->type_code, '0');
  auto* local = static_cast<EXPAND_NODE_ENTRY*>(LB_AMS_ADDRESS(ctx->nodes, 1));
  EXPECT_EQ(local->type_code, '2');
  // A system message adds a node above 254.
  char msg[12] = {};
  be_put_i16(msg, 0, -110);
  be_put_i32(msg, 8, 300);
  EXPAND_SYSMSG(ctx, msg, 12);
  EXPECT_EQ(net.take(), (std::vector<N>{{1, 1, 300, -1}}));
  net.nodes.erase(300);
  EXPAND_SYSMSG(ctx, msg, 12);
  EXPECT_EQ(net.take(), (std::vector<N>{{1, 2, 300, -1}}));
}

TEST_F(ExpandProvider, FirstPassPublishesEverythingAndAnIdlePassNothing) {
  std::vector<N> n = pass();
  EXPECT_EQ(count(n, EXPAND_E_PATH_SUMMARY), 2);
  EXPECT_EQ(count(n, EXPAND_E_LINE_SUMMARY), 3);
  EXPECT_EQ(count(n, EXPAND_E_LINE_RATES), 3) << "a new entry's rate block is always published";
  EXPECT_EQ(count(n, EXPAND_E_OVERVIEW), 1);
  EXPECT_EQ(count(n, EXPAND_E_NCP_INFO), 1);
  EXPECT_EQ(count(n, EXPAND_E_LINESETS), 1);
  EXPECT_EQ(ctx->overview.paths_seen, 2);
  EXPECT_EQ(ctx->overview.lines_seen, 3);
  EXPECT_EQ(ctx->overview.pass_state, -1);
  EXPECT_EQ(path("$PA")->state, EXPAND_UP);
  EXPECT_EQ(path("$PA")->lines_seen, 2);
  EXPECT_EQ(line("$LA2")->state, EXPAND_UP);
  EXPECT_EQ(std::string(line("$LA2")->path, 3), "$PA");
  EXPECT_EQ(be_get_i16(line("$LA1")->status[0], 82), 0) << "normalised";
  EXPECT_FALSE(EXPAND_WAIT_IS_ERROR(ctx));
  // The second STATS gives the first rates (the published sample time was
  // 0); the node whose type cannot be read is refreshed on every pass.
  n = pass();
  EXPECT_EQ(count(n, EXPAND_E_LINE_RATES), 3);
  EXPECT_EQ(n.front(), (N{1, 1, 2, -1}));
  // The sample times advance; nothing else changes.
  n = pass();
  EXPECT_EQ(n, (std::vector<N>{{1, 1, 2, -1}}));
}

TEST_F(ExpandProvider, ALineDownDegradesItsPathAndCountsInTheOverview) {
  pass();
  net.line("$LA2")->summary = 5;  // stopped
  std::vector<N> n = pass();
  EXPECT_EQ(line("$LA2")->state, EXPAND_DOWN);
  EXPECT_EQ(path("$PA")->state, EXPAND_DEGRADED);
  EXPECT_EQ(path("$PA")->lines_down, 1);
  EXPECT_EQ(count(n, EXPAND_E_LINE_STATUS), 1);
  EXPECT_EQ(count(n, EXPAND_E_LINE_SUMMARY), 1);
  EXPECT_EQ(count(n, EXPAND_E_PATH_SUMMARY), 1);
  EXPECT_EQ(count(n, EXPAND_E_OVERVIEW), 1);
  EXPECT_EQ(ctx->overview.lines_down, 1);
  EXPECT_EQ(ctx->overview.paths_degraded, 1);
  EXPECT_TRUE(EXPAND_WAIT_IS_ERROR(ctx));
  // Every line of a started path connecting: the path is CONNECTING and
  // counts with the paths down.
  net.line("$LB1")->not_ready = 1;
  pass();
  EXPECT_EQ(line("$LB1")->state, EXPAND_CONNECTING);
  EXPECT_EQ(path("$PB")->state, EXPAND_CONNECTING);
  EXPECT_EQ(ctx->overview.paths_down, 1);
  EXPECT_EQ(ctx->overview.lines_degraded, 1);
  // A path that is not started is DOWN.
  net.path("$PB")->summary = 5;
  pass();
  EXPECT_EQ(path("$PB")->state, EXPAND_DOWN);
}

TEST_F(ExpandProvider, ARestartedLineHandlerIsRemovedAndComesBackWithANewItem) {
  pass();
  int32_t old_item = line("$LA1")->item;
  int16_t info_map = line("$LA1")->info_map;
  net.line("$LA1")->running = false;
  std::vector<N> n = pass();
  ASSERT_GE(n.size(), 5u);
  // The removals come first, before anything else of the pass.
  std::vector<N> first(n.begin(), n.begin() + 5);
  EXPECT_EQ(first, (std::vector<N>{{10, 2, old_item, -1},
                                   {14, 2, old_item, -1},
                                   {11, 2, old_item, info_map},
                                   {12, 2, old_item, 10},
                                   {13, 2, old_item, -1}}));
  EXPECT_EQ(line("$LA1"), nullptr);
  EXPECT_EQ(path("$PA")->lines_seen, 2) << "the line set still names it";
  net.line("$LA1")->running = true;
  net.line("$LA1")->seq = 2;
  n = pass();
  ASSERT_NE(line("$LA1"), nullptr);
  EXPECT_NE(line("$LA1")->item, old_item);
  EXPECT_EQ(count(n, EXPAND_E_LINE_SUMMARY, 1), 1);
  // A new sequence number under the same name is a restart too.
  net.line("$LA1")->seq = 3;
  n = pass();
  EXPECT_EQ(count(n, EXPAND_E_LINE_SUMMARY, 2), 1);
  EXPECT_EQ(count(n, EXPAND_E_LINE_SUMMARY, 1), 1);
}

TEST_F(ExpandProvider, AMissingManagerOrNcpFailsThePassWithItsText) {
  pass();
  net.ncp_error = 201;
  pass();
  EXPECT_EQ(ctx->overview.pass_state, 0);
  EXPECT_STREQ(ctx->overview.error_text, "Error obtaining info from $NCP - Error -  201");
  EXPECT_TRUE(EXPAND_WAIT_IS_ERROR(ctx));
  EXPECT_NE(path("$PA"), nullptr) << "paths keep their last records";
  // $NCP stopped: while the last pass failed both processes are checked.
  net.ncp_error = 0;
  net.ncp = false;
  std::vector<N> n = pass();
  EXPECT_EQ(ctx->overview.pass_state, 0);
  EXPECT_EQ(ctx->overview.zexp_running, -1);
  EXPECT_EQ(ctx->overview.ncp_running, 0);
  EXPECT_EQ(ctx->overview.error_text[0], 0);
  EXPECT_EQ(n, (std::vector<N>{{5, 1, -1, -1}}));
  net.ncp = true;
  pass();
  EXPECT_EQ(ctx->overview.pass_state, -1);
  EXPECT_EQ(ctx->overview.paths_seen, 2);
}

TEST_F(ExpandProvider, ANetworkWithoutLineSetsHasZeroCountsAndNoPathNotices) {
  net.paths.clear();
  std::vector<N> n = pass();
  EXPECT_EQ(ctx->overview.pass_state, -1);
  EXPECT_EQ(ctx->overview.paths_seen, 0);
  EXPECT_EQ(count(n, EXPAND_E_PATH_SUMMARY) + count(n, EXPAND_E_LINE_SUMMARY), 0);
  EXPECT_EQ(count(n, EXPAND_E_OVERVIEW), 1);
}

TEST_F(ExpandProvider, RatesAcrossACounterWrapAreTheRealDifference) {
  LINE* l = net.line("$LA1");
  l->sent = 0xFFFFF000u - 6000u;
  pass();
  EXPECT_EQ(line("$LA1")->rate[1].a, 0) << "no rate from the first sample";
  l->sent += 6000u;
  pass();
  EXPECT_EQ(line("$LA1")->rate[1].a, 100);
  l->sent += 6000u;  // passes 2^32
  std::vector<N> n = pass();
  EXPECT_EQ(line("$LA1")->rate[1].a, 100) << "6000 over 60 s";
  EXPECT_EQ(line("$LA1")->rate[1].c, 300) << "times the path's bytes per packet";
  EXPECT_EQ(line("$LA1")->rate[1].e, 7);
  EXPECT_EQ(count(n, EXPAND_E_LINE_RATES), 0) << "the same rates as before";
  // A reset of the line's statistics: rate 0 for that sample, never negative.
  l->reset = 2000;
  l->sent = 10;
  pass();
  EXPECT_EQ(line("$LA1")->rate[1].a, 0);
  l->sent = 70;
  pass();
  EXPECT_EQ(line("$LA1")->rate[1].a, 1);
}

TEST(ExpandRates, TheTableOfMapsAndShortIntervals) {
  char now[404] = {}, before[404] = {}, path[404] = {};
  be_put_i64(now, 8, 11'000'000);
  be_put_i64(before, 8, 1'000'000);
  be_put_i32(path, 208, 2);
  be_put_i32(path, 216, 4);
  be_put_u32(now, 40, 100);
  be_put_u32(now, 44, 200);
  be_put_u32(now, 48, 300);
  be_put_u32(now, 52, 400);
  be_put_u32(now, 56, 500);
  be_put_u32(now, 84, 600);
  be_put_i16(now, 100, 9);
  struct CASE {
    int16_t map;
    int64_t a, b, c, d;
    int32_t e;
  };
  for (const CASE& c : {CASE{29, 10, 20, 30, 40, 9}, CASE{35, 10, 20, 30, 40, 9}, CASE{36, 50, 60, 100, 240, 0},
                        CASE{99, 0, 0, 0, 0, 0}}) {
    SCOPED_TRACE(c.map);
    EXPAND_RATE_BLOCK r{};
    EXPAND_OBTAININFO3_UPD_STATS(c.map, now, before, path, &r);
    EXPECT_EQ(r.sample_time, 11'000'000);
    EXPECT_EQ(std::make_tuple(r.a, r.b, r.c, r.d, r.e), std::make_tuple(c.a, c.b, c.c, c.d, c.e));
  }
  // Less than a second apart: rates 0.
  be_put_i64(before, 8, 10'500'000);
  EXPAND_RATE_BLOCK r{};
  EXPAND_OBTAININFO3_UPD_STATS(29, now, before, path, &r);
  EXPECT_EQ(r.a, 0);
}

}  // namespace
