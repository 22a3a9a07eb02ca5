// The network file, the records the simulated manager builds from it, and
// the provider's pass on those records (in this process).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "collect/req_expand.h"
#include "platform/base/bigendian.h"
#include "subsys/expand/expand_net.h"
#include "util/ut_spi.h"
#include "testing/node_fixture.h"
#include "wire/wire_header.h"

namespace {

const std::vector<std::pair<std::string, int32_t>> kNodes = {{"\\NEAR", 2}, {"\\FAR", 3}};

const char kNetwork[] =
    "# three nodes: this one, \\NEAR over two lines, \\FAR over one\n"
    "PATH $PNEAR LDEV 100 NODE \\NEAR\n"
    "LINE $LN1 PATH $PNEAR LDEV 101 KIND CSM RATE 1000000 500\n"
    "line $ln2 path $pnear ldev 102 kind uip rate 10 20   # lower case is taken\n"
    "PATH $PFAR LDEV 200 NODE \\far\n"
    "LINE $LF1 PATH $PFAR LDEV 201 KIND NAM RATE 30 40\n";

TEST(ExpandNetwork, AGoodFileGivesItsPathsAndLines) {
  EXPAND_NET net;
  std::string error;
  ASSERT_TRUE(EXPAND_NET_PARSE(kNetwork, kNodes, &net, &error)) << error;
  ASSERT_EQ(net.paths.size(), 2u);
  ASSERT_EQ(net.lines.size(), 3u);
  EXPECT_EQ(net.paths[1].remote_number, 3);
  EXPECT_EQ(net.lines[1].name, "$LN2");
  EXPECT_EQ(net.lines[1].path, "$PNEAR");
  EXPECT_EQ(net.lines[1].kind->stats_map, 29);
  EXPECT_EQ(net.name_of_ldev(201), "$LF1");
  EXPECT_EQ(net.name_of_ldev(7), "");
  // The manager's statistics: its own figures and the sample time.
  net.manager = {1000, 2, 37, 12, 3, 4};
  std::vector<char> r;
  int16_t map = 0;
  ASSERT_EQ(EXPAND_NET_RECORD(net, 1, 5000, 7, 17, "$ZEXP", false, &r, &map), 0);
  ASSERT_EQ(r.size(), 544u);
  EXPECT_EQ(be_get_i64(r.data(), 0), 1000);
  EXPECT_EQ(be_get_i64(r.data(), 8), 5000);
  EXPECT_EQ(be_get_i16(r.data(), 16), 2);
  EXPECT_EQ(be_get_i16(r.data(), 18), 37);
  EXPECT_EQ(be_get_i16(r.data(), 20), -1);
  EXPECT_EQ(be_get_u32(r.data(), 24), 12u);
  EXPECT_EQ(be_get_u32(r.data(), 28), 3u);
  EXPECT_EQ(be_get_u32(r.data(), 32), 4u);
  EXPECT_EQ(EXPAND_NET_RECORD(net, 1, 5000, 3, 17, "$ZEXP", false, &r, &map), -14);
}

TEST(ExpandNetwork, ABadFileIsRefusedWithItsLineNumberAndNothingTaken) {
  struct CASE {
    const char* text;
    const char* error;
  };
  const CASE cases[] = {
      {"PATH $P1 LDEV 1 NODE \\NEAR\nPATH $TOOLONGX LDEV 2 NODE \\NEAR\n", "line 2: \"$TOOLONGX\" is not a process name"},
      {"PATH $P/1 LDEV 1 NODE \\NEAR\n", "line 1: \"$P/1\" is not a process name"},
      {"PATH P1 LDEV 1 NODE \\NEAR\n", "line 1: \"P1\" is not a process name"},
      {"PATH $1P LDEV 1 NODE \\NEAR\n", "line 1: \"$1P\" is not a process name"},
      {"PATH $P1 LDEV 1 NODE \\NOWHERE\n", "line 1: \\NOWHERE is no REMOTE-NODE of the node"},
      {"PATH $P1 LDEV 1 NODE \\NEAR\nPATH $P1 LDEV 2 NODE \\NEAR\n", "line 2: $P1 is named twice"},
      {"PATH $NCP LDEV 1 NODE \\NEAR\n", "line 1: $NCP is named twice"},
      {"PATH $P1 LDEV 1 NODE \\NEAR\nLINE $L1 PATH $P1 LDEV 1 KIND CSM RATE 1 1\n",
       "line 2: a bad or repeated logical device \"1\""},
      {"LINE $L1 PATH $P1 LDEV 2 KIND CSM RATE 1 1\n", "line 1: no PATH $P1 above this line"},
      {"PATH $P1 LDEV 1 NODE \\NEAR\nLINE $L1 PATH $P1 LDEV 2 KIND X25 RATE 1 1\n",
       "line 2: unknown line kind \"X25\" (CSM, NCSM, NAM, UIP or ATM)"},
      {"PATH $P1 LDEV 1 NODE \\NEAR\nLINE $L1 PATH $P1 LDEV 2 KIND CSM RATE 1\n",
       "line 2: expected LINE $NAME PATH $PATH LDEV n KIND k RATE sent received"},
      {"PATH $P1 LDEV 40000 NODE \\NEAR\n", "line 1: a bad or repeated logical device \"40000\""},
      {"NODE \\NEAR\n", "line 1: expected PATH or LINE, not \"NODE\""},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.text);
    EXPAND_NET net;
    net.paths.push_back({});
    std::string error;
    EXPECT_FALSE(EXPAND_NET_PARSE(c.text, kNodes, &net, &error));
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(net.paths.size(), 1u) << "nothing is taken";
  }
  std::string text;
  for (int i = 0; i < 8; ++i)
    text += "LINE $L" + std::to_string(i) + " PATH $P LDEV " + std::to_string(10 + i) + " KIND CSM RATE 1 1\n";
  EXPAND_NET net;
  std::string error;
  EXPECT_FALSE(EXPAND_NET_PARSE("PATH $P LDEV 1 NODE \\NEAR\n" + text, kNodes, &net, &error));
  EXPECT_EQ(error, "line 9: more than 7 lines on $P");
}

TEST(ExpandNetwork, SimulatedEventsSetTheLinesStateInOrder) {
  EXPAND_NET net;
  std::string error;
  ASSERT_TRUE(EXPAND_NET_PARSE(kNetwork, kNodes, &net, &error)) << error;
  std::vector<int> skipped;
  EXPAND_NET_APPLY_EVENTS(&net,
                          "LINE $LN1 DOWN\n"
                          "LINE $LN2 FAILING   # a bad line\n"
                          "LINE $NOPE DOWN\n"
                          "LINE $LF1 SIDEWAYS\n"
                          "line $ln1 up\n"
                          "LINE $LF1 DOWN\n",
                          &skipped);
  EXPECT_EQ(skipped, (std::vector<int>{3, 4}));
  EXPECT_FALSE(net.line("$LN1")->sim_down);
  EXPECT_TRUE(net.line("$LN2")->failing);
  EXPECT_TRUE(net.line("$LF1")->sim_down);
  net.line("$LF1")->up = false;
  EXPECT_EQ(EXPAND_NET_STATE_TEXT(net), "LINE $LN1 UP\nLINE $LN2 FAILING\nLINE $LF1 DOWN\n");
  // The events of a change: each object whose state moved, and nothing on
  // the first look.
  std::vector<std::string> before = EXPAND_NET_STATES(net);
  EXPECT_EQ(before, (std::vector<std::string>{"$NCP RUNNING", "PATH $PNEAR STARTED", "PATH $PFAR STARTED",
                                              "LINE $LN1 UP", "LINE $LN2 FAILING", "LINE $LF1 DOWN"}));
  EXPECT_TRUE(EXPAND_NET_CHANGES({}, before).empty());
  EXPECT_TRUE(EXPAND_NET_CHANGES(before, before).empty());
  EXPAND_NET changed = net;
  changed.ncp_running = false;
  changed.paths[1].started = false;
  changed.line("$LN2")->failing = false;
  EXPECT_EQ(EXPAND_NET_CHANGES(before, EXPAND_NET_STATES(changed)),
            (std::vector<std::string>{"$NCP STOPPED", "PATH $PFAR STOPPED", "LINE $LN2 UP"}));
  // The records: failing is started but degraded, down is not started.
  std::vector<char> r;
  int16_t map = 0;
  ASSERT_EQ(EXPAND_NET_RECORD(net, 1, 0, 8, 13, "$LN2", false, &r, &map), 0);
  EXPECT_EQ(be_get_i16(r.data(), 0), 3);
  EXPECT_EQ(be_get_i16(r.data(), 64), 9);
  ASSERT_EQ(EXPAND_NET_RECORD(net, 1, 0, 8, 13, "$LF1", false, &r, &map), 0);
  EXPECT_EQ(be_get_i16(r.data(), 0), 5);
}

TEST(ExpandNetwork, CountersRunFromTheirRatesAndWrapAt32Bits) {
  EXPECT_EQ(EXPAND_NET_COUNTER(1000, 0, 2'500'000), 2500u);
  EXPECT_EQ(EXPAND_NET_COUNTER(1000, 5, 0), 0u);
  EXPECT_EQ(EXPAND_NET_COUNTER(1'000'000, 0, 4295'000'000), 4295'000'000u - 4294967296u);
}

// ---- The provider on the simulated network -----------------------------------

struct WORLD {
  EXPAND_NET net;
  int64_t now = 0;
  std::vector<std::tuple<int32_t, int16_t, int32_t>> notices;
};
WORLD* w = nullptr;

int16_t running(const char* name, int16_t length, int64_t* seq) {
  std::string n(name, static_cast<size_t>(length));
  *seq = 1;
  if (n == "$ZEXP" || n == "$NCP" || w->net.path(n)) return -1;
  const EXPAND_NET_LINE* l = w->net.line(n);
  return l ? -1 : 0;
}
int16_t node_name(int32_t node, char* name, int16_t, int16_t* length) {
  const char* names[] = {"", "\\HOME", "\\NEAR", "\\FAR"};
  if (node < 1 || node > 3) return 18;
  *length = static_cast<int16_t>(std::strlen(names[node]));
  std::memcpy(name, names[node], static_cast<size_t>(*length));
  return 0;
}
int16_t processor_type(int32_t, int16_t, int16_t* type) {
  *type = 10;
  return -1;
}
int16_t ldev_name(int16_t ldev, char* name, int16_t, int16_t* length) {
  std::string n = w->net.name_of_ldev(ldev);
  if (n.empty()) return 2;
  *length = static_cast<int16_t>(n.size());
  std::memcpy(name, n.data(), n.size());
  return 0;
}
// The manager's answer in this process, behind the real SPI request layer.
int16_t exchange(int16_t, char* buffer, int32_t write_count, int32_t read_count, int32_t* count_read) {
  *count_read = EXPAND_NET_ANSWER(w->net, 1, w->now, buffer, write_count, read_count);
  return 0;
}
alignas(8) char g_contexts[2][CONTEXT_TCPIP_DATA_SIZE];
int16_t spi(void*, int16_t context, int16_t command, int16_t object_type, const char* object, int16_t object_length,
            bool linesets, int32_t local, const int16_t* maps, int16_t map_count, int16_t* map, int16_t* length,
            char* record, int16_t room, int16_t* error) {
  return EXPAND_SPI_EXCHANGE(3, reinterpret_cast<CONTEXT_TCPIP*>(g_contexts[context]), command, object_type, object, object_length, linesets, local,
                             maps, map_count, map, length, record, room, error);
}
void no_delay(int32_t) {}
void register_data(void*, int32_t, int16_t, void*) {}
void push(void*, int32_t entity, int16_t code, int32_t item, int32_t) { w->notices.emplace_back(entity, code, item); }

TEST(ExpandNetwork, TheProviderReadsTheNetworkAndItsRatesAcrossAWrap) {
  TestNode node("", "\\HOME");
  WORLD world;
  w = &world;
  SPI_UT_SET_EXCHANGE(exchange);
  std::string error;
  ASSERT_TRUE(EXPAND_NET_PARSE(kNetwork, kNodes, &world.net, &error)) << error;
  // 1,000,000 packets a second: the counter passes 2^32 after 4295 s.
  world.net.line("$LN1")->reset_time = 1;
  world.now = 1 + 4200'000'000;
  EXPAND_SOURCE s{};
  s.process_running = running;
  s.node_name = node_name;
  s.processor_type = processor_type;
  s.ldev_name = ldev_name;
  s.spi = spi;
  s.delay = no_delay;
  s.register_data = register_data;
  s.push = push;
  auto* ctx = new EXPAND_CONTEXT;
  EXPAND_CONTEXT_INIT(ctx, s, 1, "\\HOME", "NET");
  EXPAND_LOAD_AMS_NODES(ctx);
  for (int i = 0; i < 3; ++i) {
    EXPAND_OBTAININFO(ctx, 0);
    world.now += 60'000'000;
  }
  const EXPAND_DETAIL_LINE* l = EXPAND_UT_DETAIL_LINE_SEARCH(ctx, "$LN1", 4);
  ASSERT_NE(l, nullptr);
  EXPECT_LT(be_get_u32(l->stats[1], 16), 60'000'000u) << "the counter wrapped";
  EXPECT_EQ(l->rate[1].a, 1'000'000) << "the configured rate, across the wrap";
  EXPECT_EQ(l->rate[1].b, 500);
  EXPECT_EQ(l->rate[1].c, 64'000'000);
  const EXPAND_DETAIL_LINE* uip = EXPAND_UT_DETAIL_LINE_SEARCH(ctx, "$LN2", 4);
  ASSERT_NE(uip, nullptr);
  EXPECT_EQ(uip->rate[1].a, 10);
  EXPECT_EQ(uip->rate[1].b, 20);
  EXPECT_EQ(ctx->overview.paths_seen, 2);
  EXPECT_EQ(ctx->overview.lines_seen, 3);
  const EXPAND_DETAIL_PATH* far = EXPAND_UT_DETAIL_PATH_SEARCH(ctx, "$PFAR", 5);
  ASSERT_NE(far, nullptr);
  EXPECT_EQ(be_get_i16(far->info[0], 2), 3) << "the next system";
  // A line failing degrades its path; a line down counts as down.
  world.net.line("$LN2")->failing = true;
  world.net.line("$LF1")->up = false;
  world.notices.clear();
  EXPAND_OBTAININFO(ctx, 0);
  EXPECT_EQ(EXPAND_UT_DETAIL_PATH_SEARCH(ctx, "$PNEAR", 6)->state, EXPAND_DEGRADED);
  EXPECT_EQ(far->state, EXPAND_DEGRADED) << "a started path whose only line is down";
  EXPECT_EQ(ctx->overview.lines_down, 1);
  EXPECT_EQ(ctx->overview.lines_degraded, 1);
  // An object the network has not: the error list, and the pass keeps the
  // path's last records.
  std::vector<char> r;
  int16_t map = 0;
  EXPECT_EQ(EXPAND_NET_RECORD(world.net, 1, world.now, 3, 16, "$NOPE", false, &r, &map), -13);
  // $NCP stopped: its information cannot be read and the pass fails.
  world.net.ncp_running = false;
  EXPAND_OBTAININFO(ctx, 0);
  EXPECT_EQ(ctx->overview.pass_state, 0);
  EXPECT_STREQ(ctx->overview.error_text, "Error obtaining info from $NCP - Error -    0");
  world.net.ncp_running = true;
  EXPAND_OBTAININFO(ctx, 0);
  EXPECT_EQ(ctx->overview.pass_state, -1);
  EXPAND_CONTEXT_RELEASE(ctx);
  delete ctx;
  SPI_UT_SET_EXCHANGE(nullptr);
  w = nullptr;
}

}  // namespace
