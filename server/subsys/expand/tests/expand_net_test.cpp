// The network file, the records the simulated manager builds from it, and
// the provider's pass on those records (in this process).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "collect/req_expand.h"
#include "collect/tests/expand_test_source.h"
#include "platform/base/bigendian.h"
#include "subsys/expand/expand_net.h"
#include "util/ut_logon.h"
#include "util/ut_spi.h"
#include "testing/node_fixture.h"
#include "wire/layouts/wire_layouts.h"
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
  // $NCP's settings and the manager's resources from their lines; the
  // others keep their defaults.
  EXPAND_NET tuned;
  ASSERT_TRUE(EXPAND_NET_PARSE(std::string(kNetwork) + "ncp framesize 2048\nNCP ROUTING 1\nRESOURCE BUFPOOL 524288\n",
                               kNodes, &tuned, &error))
      << error;
  EXPECT_EQ(tuned.ncp_settings[NCP_FRAMESIZE], 2048);
  EXPECT_EQ(tuned.ncp_settings[NCP_ROUTING], 1);
  EXPECT_EQ(tuned.ncp_settings[NCP_MAXCONNECTS], 5);
  EXPECT_EQ(tuned.manager.configured[3], 524288u);
  EXPECT_EQ(tuned.manager.configured[0], 0u);
  // The manager's statistics: its own figures and the sample time; its
  // resources simulated from the network (a RESOURCE line's size, else one
  // by the network's size), moving with the clock; its own answer counts.
  net.manager = {1000, 2, 37};
  net.manager.requests = 12;
  net.manager.last_task = 4000;
  net.manager.configured[0] = 99;
  std::vector<char> r;
  int16_t map = 0;
  ASSERT_EQ(EXPAND_NET_RECORD(net, 1, 5000, 7, 17, "$ZEXP", false, &r, &map), 0);
  ASSERT_EQ(r.size(), 544u);
  EXPECT_EQ(be_get_i64(r.data(), 0), 1000);
  EXPECT_EQ(be_get_i64(r.data(), 8), 5000);
  EXPECT_EQ(be_get_i16(r.data(), 16), 2);
  EXPECT_EQ(be_get_i16(r.data(), 18), 37);
  EXPECT_EQ(be_get_i16(r.data(), 20), -1);
  EXPECT_EQ(be_get_u32(r.data(), 24), 99u) << "TCBS as the file configures them";
  EXPECT_EQ(be_get_u32(r.data(), 52), 32u + 8u * 5u) << "STACKS by the network's 5 paths and lines";
  for (size_t row : {24, 52, 80, 108, 192, 276, 360, 388, 416, 444, 472, 500}) {
    const uint32_t configured = be_get_u32(r.data(), row), allocated = be_get_u32(r.data(), row + 4);
    EXPECT_GT(configured, 0u) << row;
    EXPECT_GT(allocated, 0u) << row;
    EXPECT_LE(allocated, be_get_u32(r.data(), row + 8)) << row << ": allocated within the most allocated";
    EXPECT_LE(be_get_u32(r.data(), row + 8), configured) << row;
    EXPECT_EQ(be_get_u32(r.data(), row + 24), 0u) << row << ": no failures";
  }
  EXPECT_EQ(be_get_u32(r.data(), 136), be_get_u32(r.data(), 112)) << "the pool's bytes allocated now";
  EXPECT_EQ(be_get_u32(r.data(), 528), 12u);
  EXPECT_EQ(be_get_u32(r.data(), 532), 12u);
  EXPECT_EQ(be_get_i64(r.data(), 536), 4000);
  // Allocations count on with time; the allocated part moves.
  std::vector<char> later;
  ASSERT_EQ(EXPAND_NET_RECORD(net, 1, 1000 + 60'000'000, 7, 17, "$ZEXP", false, &later, &map), 0);
  EXPECT_GT(be_get_u32(later.data(), 36), be_get_u32(r.data(), 36));
  bool moved = false;
  for (int64_t s = 5; s <= 100 && !moved; s += 5) {
    ASSERT_EQ(EXPAND_NET_RECORD(net, 1, 1000 + s * 1'000'000, 7, 17, "$ZEXP", false, &later, &map), 0);
    moved = be_get_u32(later.data(), 28) != be_get_u32(r.data(), 28);
  }
  EXPECT_TRUE(moved) << "the allocated TCBS move";
  EXPECT_EQ(EXPAND_NET_RECORD(net, 1, 5000, 3, 17, "$ZEXP", false, &r, &map), -14);
}

TEST(ExpandNetwork, ABadFileIsRefusedWithItsLineNumberAndNothingTaken) {
  const char* kResourceError =
      "expected RESOURCE name size (TCBS, STACKS, CPSTACK, BUFPOOL, MSGPOOL, EXTPOOL, FCBS, IOCBS, RCBS, BUFFERS, "
      "CPBUF or SEMAPH; a size of 1 to 2147483647)";
  const char* kNcpError =
      "expected NCP name value (ROUTING 0|1, AUTOMAPTIMER 0|1, CONNECTTIME s, FRAMESIZE n, MAXTIMEOUTS n, "
      "MAXCONNECTS n, NETWORKDIAMETER n, ABORTTIMER s, AUTOREBALANCE 0|1, REBALANCETIME s)";
  struct CASE {
    const char* text;
    std::string error;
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
      {"NODE \\NEAR\n", "line 1: expected PATH, LINE, RESOURCE or NCP, not \"NODE\""},
      {"NCP FRAMESIZE 40000\n", std::string("line 1: ") + kNcpError},
      {"NCP ROUTING 2\n", std::string("line 1: ") + kNcpError},
      {"NCP SPEED 2\n", std::string("line 1: ") + kNcpError},
      {"RESOURCE TCBS 0\n", std::string("line 1: ") + kResourceError},
      {"RESOURCE POOLS 64\n", std::string("line 1: ") + kResourceError},
      {"PATH $P1 LDEV 1 NODE \\NEAR\nRESOURCE TCBS\n", std::string("line 2: ") + kResourceError},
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
                                              "LINE $LN1 UP", "LINE $LN2 FAILING", "LINE $LF1 DOWN",
                                              "$NCP MESSAGE 43 ON", "$NCP MESSAGE 46 ON", "$NCP MESSAGE 48 ON",
                                              "$NCP MESSAGE 49 ON"}));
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
  EXPAND_SOURCE s = EXPAND_TEST_SOURCE(running, node_name, processor_type, ldev_name, spi, register_data, push);
  EXPAND_CONTEXT* ctx = EXPAND_TEST_CONTEXT(s, "\\HOME", "NET", false);
  for (int i = 0; i < 3; ++i) {
    EXPAND_OBTAININFO(ctx, 0);
    world.now += 60'000'000;
  }
  const EXPAND_DETAIL_LINE* l = EXPAND_UT_DETAIL_LINE_SEARCH(ctx, "$LN1", 4);
  ASSERT_NE(l, nullptr);
  EXPECT_LT(be_get_u32(l->stats[1], 16), 60'000'000u) << "the counter wrapped";
  // A CSM line's frames: the I-frames at the configured rates, across the
  // wrap, and the receive-ready frames that acknowledge about every fourth
  // I-frame of the other way (with the few rejects and polls, under one a
  // second more).
  EXPECT_EQ(l->rate[1].a, 1'000'000 + 500 / 4) << "the configured rate, across the wrap";
  EXPECT_EQ(l->rate[1].b, 500 + 1'000'000 / 4 + 1'000'000 / 5000 + 1'000'000 / 20000 + 1'000'000 / 50000);
  EXPECT_EQ(l->rate[1].c, (1'000'000 + 500 / 4) * 64);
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
  EXPAND_TEST_RELEASE(ctx);
  SPI_UT_SET_EXCHANGE(nullptr);
  w = nullptr;
}


std::string block_of(EXPAND_FORMATTER f, const void* record, int32_t length, int32_t item = 0) {
  return EXPAND_TEST_BLOCK(f, '0', item, record, length);
}
std::string at(const std::string& b, const WIRE_FIELD& f, int32_t i = 0) {
  return b.substr(static_cast<size_t>(f.at(i)), f.width);
}

// What the screens show of the simulated network agrees with itself: a path
// counts the packets its lines carry, the processes that run a path or a
// line are named by their CPU and PIN (no backup: blank), and what the
// network file leaves unset or unknown (texts, times) is blank, never zero
// bytes or a zero date.
TEST(ExpandNetwork, PathsCountWhatTheirLinesCarryAndUnknownFieldsAreBlank) {
  TestNode node("", "\\HOME");
  WORLD world;
  w = &world;
  SPI_UT_SET_EXCHANGE(exchange);
  std::string error;
  ASSERT_TRUE(EXPAND_NET_PARSE(kNetwork, kNodes, &world.net, &error)) << error;
  const int64_t t0 = 212'000'000'000'000'000;  // a Julian time in 2005
  world.now = t0 + 2'000'000'000;
  world.net.manager.start_time = t0;
  // The manager's look at its processes: $PNEAR, $LN1 and $LN2 run, their
  // counters from a second in; $PFAR and its line have not been seen run.
  world.net.paths[0].cpu = 1, world.net.paths[0].pin = 301;
  world.net.line("$LN1")->cpu = 2, world.net.line("$LN1")->pin = 302;
  world.net.line("$LN2")->cpu = 3, world.net.line("$LN2")->pin = 303;
  world.net.line("$LN1")->reset_time = t0 + 1'000'000;
  world.net.line("$LN2")->reset_time = t0 + 1'500'000;
  EXPAND_SOURCE s = EXPAND_TEST_SOURCE(running, node_name, processor_type, ldev_name, spi, register_data, push);
  EXPAND_CONTEXT* ctx = EXPAND_TEST_CONTEXT(s, "\\HOME", "NET", false);
  EXPAND_OBTAININFO(ctx, 0);

  const EXPAND_DETAIL_LINE* ln1 = EXPAND_UT_DETAIL_LINE_SEARCH(ctx, "$LN1", 4);
  const EXPAND_DETAIL_LINE* ln2 = EXPAND_UT_DETAIL_LINE_SEARCH(ctx, "$LN2", 4);
  const EXPAND_DETAIL_PATH* near = EXPAND_UT_DETAIL_PATH_SEARCH(ctx, "$PNEAR", 6);
  const EXPAND_DETAIL_PATH* far = EXPAND_UT_DETAIL_PATH_SEARCH(ctx, "$PFAR", 5);
  ASSERT_TRUE(ln1 && ln2 && near && far);

  // The path's packets are its lines' (CSM at 16/20, UIP at 40/44).
  std::string l1 = block_of(KAVO_EXP_STATS_LINES_LOAD, ln1, L358::LENGTH);
  std::string l2 = block_of(KAVO_EXP_STATS_LINES_LOAD, ln2, L357::LENGTH);
  const uint64_t sent = std::stoull(at(l1, L358::COUNTERS, 0)) + std::stoull(at(l2, L357::COUNTERS, 4));
  const uint64_t received = std::stoull(at(l1, L358::COUNTERS, 1)) + std::stoull(at(l2, L357::COUNTERS, 5));
  ASSERT_GT(sent, 0u);
  std::string p = block_of(KAVO_EXP_STATS_PATHS_LOAD, near, L344::LENGTH);
  EXPECT_EQ(std::stoull(at(p, L344::L4_COUNTERS, 0)), sent) << "L4 packets sent";
  EXPECT_EQ(std::stoull(at(p, L344::L4_COUNTERS, 1)), received) << "L4 packets received";
  EXPECT_NE(at(p, L344::LAST_RESET).find_first_not_of("0 "), std::string::npos) << "its lines' first reset";
  EXPECT_EQ(at(p, L344::PRIMARY_CPU) + "," + at(p, L344::PRIMARY_PIN), "01,00301");
  EXPECT_EQ(at(p, L344::BACKUP_CPU) + at(p, L344::BACKUP_PIN), std::string(7, ' ')) << "no backup";
  std::string st = block_of(KAVO_EXP_STATUS_PATHS_LOAD, near, L343::LENGTH);
  EXPECT_EQ(at(st, L343::PRIMARY_CPU) + "," + at(st, L343::PRIMARY_PIN), "01,00301");
  EXPECT_EQ(at(st, L343::BACKUP_CPU) + at(st, L343::BACKUP_PIN), std::string(7, ' '));
  // A path whose lines never ran: no reset time, no process.
  std::string pf = block_of(KAVO_EXP_STATS_PATHS_LOAD, far, L344::LENGTH);
  EXPECT_EQ(at(pf, L344::LAST_RESET), std::string(20, ' '));
  EXPECT_EQ(at(pf, L344::PRIMARY_CPU) + at(pf, L344::PRIMARY_PIN), std::string(7, ' '));

  // A line names the process that runs it, in its STATS and its STATUS.
  EXPECT_EQ(at(l1, L358::PRIMARY_CPU) + "," + at(l1, L358::PRIMARY_PIN), "02,00302");
  EXPECT_EQ(at(l1, L358::BACKUP_CPU) + at(l1, L358::BACKUP_PIN), std::string(7, ' '));
  EXPECT_EQ(at(l2, L357::PRIMARY_CPU) + "," + at(l2, L357::PRIMARY_PIN), "03,00303");
  std::string ls = block_of(KAVO_EXP_STATUS_LINES_LOAD, ln1, L347::LENGTH);
  EXPECT_EQ(at(ls, L347::PRIMARY_CPU) + "," + at(ls, L347::PRIMARY_PIN), "02,00302");
  EXPECT_EQ(at(ls, L347::BACKUP_CPU) + at(ls, L347::BACKUP_PIN), std::string(7, ' '));

  // The texts the network file does not give are blank, not zero bytes.
  std::string i1 = block_of(KAVO_EXP_INFO_LINES_LOAD, ln1, L352::LENGTH);
  EXPECT_EQ(at(i1, L352::L2_PROCESS).substr(0, 7), "$ZZWAN ");
  EXPECT_EQ(at(i1, L352::SPEEDK).find('\0'), std::string::npos);
  std::string i2 = block_of(KAVO_EXP_INFO_LINES_LOAD, ln2, L351::LENGTH);
  EXPECT_EQ(at(i2, L351::SPEEDK).substr(0, 4), "21  ") << "20 packets of 64 bytes both ways";
  EXPECT_EQ(at(i2, L351::DESTINATION_NAME).find('\0'), std::string::npos);
  EXPECT_EQ(at(i2, L351::SOURCE_NAME).find('\0'), std::string::npos);
  // A line's configuration is simulated as such a line is set up: its
  // logical device from the file, its speed from its rates, the program
  // that runs it, the handler's type, its timers, sizes and flags; a
  // TCP/IP line's addresses and ports.
  EXPECT_EQ(std::stoi(at(i1, L352::LDEV)), 101);
  for (const WIRE_FIELD* f : {&L352::PRIMARY_ADDRESS, &L352::AUTOLOAD, &L352::DELAY, &L352::FRAME_SIZE,
                              &L352::ELECTRICAL_INTERFACE, &L352::PROGRAM, &L352::SPEED, &L352::LINE_TYPE,
                              &L352::CLOCK_MODE, &L352::STARTED_AT_LOAD, &L352::QUALITY_ABORT, &L352::LINE_TF,
                              &L352::SPEEDK, &L352::TRANSMIT_WINDOW, &L352::L2_TIMEOUT})
    EXPECT_NE(at(i1, *f).find_first_not_of(' '), std::string::npos) << f->name;
  EXPECT_EQ(at(i1, L352::PROGRAM).substr(0, 21), "$SYSTEM.SYSTEM.EXPAND");
  EXPECT_EQ(std::stoi(at(i1, L352::FRAME_SIZE)), 2048);
  for (const WIRE_FIELD* f : {&L351::ASSOCIATED_DEVICE, &L351::DELAY, &L351::SPEED, &L351::STATE_AFTER_RETRIES,
                              &L351::ENABLED_AFTER_LOAD, &L351::DESTINATION_IPV4, &L351::DESTINATION_PORT,
                              &L351::IP_VERSION, &L351::SOURCE_IPV6, &L351::DESTINATION_IPV6, &L351::LINE_TYPE})
    EXPECT_NE(at(i2, *f).find_first_not_of(' '), std::string::npos) << f->name;
  EXPECT_EQ(at(i2, L351::DESTINATION_IPV4).substr(0, 9), "10.10.0.2") << "the path's node";
  EXPECT_EQ(at(i2, L351::SOURCE_IPV4).substr(0, 9), "10.10.0.1") << "this node";

  // The configuration the network file does not give (a path's timeouts,
  // retries, pool and type) is blank, what it gives is shown: the path's
  // next system, $NCP's system, its settings (here the defaults: routing,
  // timers and sizes) and its event messages.
  std::string pi = block_of(KAVO_EXP_INFO_PATHS_LOAD, far, L342::LENGTH);
  EXPECT_EQ(std::stoi(at(pi, L342::NEXT_SYSTEM)), 3);
  for (const WIRE_FIELD* f : {&L342::COMPRESSED, &L342::OOS_SPACE, &L342::OOS_TIMEOUT, &L342::RETRIES,
                              &L342::TIME_FACTOR, &L342::TIMEOUT, &L342::PATH_TYPE, &L342::PATH_TYPE_TEXT,
                              &L342::MAX_POOL_AREA, &L342::L4_SEND_WINDOW, &L342::EXTENDED_PACKETS})
    EXPECT_EQ(at(pi, *f), std::string(f->width, ' ')) << f->name;
  std::string ni = block_of(KAVO_EXP_INFO_NCP_LOAD, ctx, L345::LENGTH, -1);
  EXPECT_EQ(std::stoi(at(ni, L345::NCP_SYSTEM)), 1);
  EXPECT_EQ(ni.substr(static_cast<size_t>(L345::FLAGS22.offset), 7), "TTTTTTT");
  for (const WIRE_FIELD* f : {&L345::ROUTING_METHOD, &L345::ROUTING_TEXT, &L345::FLAG4, &L345::TIMER6,
                              &L345::TIMER18, &L345::ELAPSED40, &L345::ELAPSED44, &L345::FLAG38})
    EXPECT_NE(at(ni, *f).find_first_not_of(' '), std::string::npos) << f->name;
  EXPECT_EQ(at(ni, L345::ROUTING_TEXT).substr(0, 28), "Modified Split Horizon (MSH)");
  EXPECT_EQ(std::stoi(at(ni, L345::WORDS10, 0)), 4095) << "the frame size";
  EXPECT_EQ(std::stoi(at(ni, L345::WORDS10, 3)), 15) << "the network's diameter";
  EXPECT_EQ(at(ni, L345::FILE_NAME), std::string(L345::FILE_NAME.width, ' ')) << "no trace file";

  // The manager has no backup.
  std::vector<char> r;
  int16_t map = 0;
  ASSERT_EQ(EXPAND_NET_RECORD(world.net, 1, world.now, 7, 17, "$ZEXP", false, &r, &map), 0);
  std::memcpy(ctx->mgr_stats[0], r.data(), std::min<size_t>(r.size(), EXPAND_MGR_STATS_LENGTH));
  std::string m = block_of(KAVO_EXP_STATS_EXP_MGR_LOAD, ctx, L349::LENGTH, -1);
  EXPECT_EQ(at(m, L349::BACKUP_CPU) + at(m, L349::BACKUP_PIN), std::string(7, ' '));
  // Its start, sample time and process are its own, and every resource
  // cell of the page (the twelve rows, the pools' figures, the request
  // counts) has the stand-in's figure.
  EXPECT_NE(at(m, L349::STARTED).find_first_not_of(' '), std::string::npos);
  EXPECT_NE(at(m, L349::SAMPLED).find_first_not_of(' '), std::string::npos);
  EXPECT_NE(at(m, L349::PRIMARY_PIN).find_first_not_of(' '), std::string::npos);
  for (int32_t row : {314, 418, 522, 626, 934, 1242, 1550, 1654, 1758, 1862, 1966, 2070})
    for (int32_t k = 0; k < 8; ++k)
      EXPECT_EQ(m.substr(static_cast<size_t>(row + 10 * k), 10).find(' '), std::string::npos) << row << " +" << 10 * k;
  for (int32_t pool : {730, 1038, 1346})
    for (int32_t k = 0; k < 18; ++k)
      EXPECT_EQ(m.substr(static_cast<size_t>(pool + 10 * k), 10).find(' '), std::string::npos) << pool << " +" << 10 * k;
  EXPECT_EQ(at(m, L349::TAIL_COUNTERS).find(' '), std::string::npos);
  EXPAND_TEST_RELEASE(ctx);
  SPI_UT_SET_EXCHANGE(nullptr);
  w = nullptr;
}

// The line detail page of a line of every kind, from the replies of two
// passes half a minute apart: every configuration and statistics field has
// a figure (no backup, and the IP host names, which the page does not show,
// aside), the counters never go back and agree with each other and with the
// packets the line carries, and the gauges are those of a good line.
TEST(ExpandNetwork, EveryLineKindShowsEveryFigureAndItsCountersAgree) {
  TestNode node("", "\\HOME");
  WORLD world;
  w = &world;
  SPI_UT_SET_EXCHANGE(exchange);
  const char kEveryKind[] =
      "PATH $PNEAR LDEV 100 NODE \\NEAR\n"
      "LINE $LC PATH $PNEAR LDEV 101 KIND CSM RATE 120 100\n"
      "LINE $LS PATH $PNEAR LDEV 102 KIND NCSM RATE 90 70\n"
      "LINE $LN PATH $PNEAR LDEV 103 KIND NAM RATE 40 40\n"
      "LINE $LU PATH $PNEAR LDEV 104 KIND UIP RATE 300 250\n"
      "LINE $LA PATH $PNEAR LDEV 105 KIND ATM RATE 60 50\n";
  std::string error;
  ASSERT_TRUE(EXPAND_NET_PARSE(kEveryKind, kNodes, &world.net, &error)) << error;
  const int64_t t0 = 212'000'000'000'000'000;
  world.net.manager.start_time = t0;
  world.net.paths[0].cpu = 1, world.net.paths[0].pin = 300;
  int16_t pin = 301;
  for (EXPAND_NET_LINE& l : world.net.lines) l.reset_time = t0, l.cpu = 2, l.pin = pin++;
  world.now = t0 + 7'200'000'000;  // two hours in: every slow counter has counted
  EXPAND_SOURCE src = EXPAND_TEST_SOURCE(running, node_name, processor_type, ldev_name, spi, register_data, push);
  EXPAND_CONTEXT* ctx = EXPAND_TEST_CONTEXT(src, "\\HOME", "NET", false);

  struct KIND {
    const char* line;
    const WIRE_LAYOUT* info;  // nullptr: no reply of its own (NCSM)
    const WIRE_LAYOUT* stats;
    const WIRE_FIELD* sent;   // the packets sent and received
    int32_t sent_rep;
    // The status cells the kind has (trimmed; "" none): the connection
    // manager, the IP address (UIP: its INFO's source) and the track id.
    const char* manager;
    const char* ip;
    const char* track;
  };
  const KIND kinds[] = {
      {"$LC", &L352::LAYOUT, &L358::LAYOUT, &L358::COUNTERS, 0, "$ZEXP", "10.10.0.101", "V01001"},
      {"$LS", nullptr, &L362::LAYOUT, &L362::COUNTERS, 0, "", "", ""},
      {"$LN", &L353::LAYOUT, &L360::LAYOUT, &L360::MSG_SENT, 6, "", "", ""},
      {"$LU", &L351::LAYOUT, &L357::LAYOUT, &L357::COUNTERS, 4, "", "10.10.0.1", ""},
      {"$LA", &L354::LAYOUT, &L359::LAYOUT, &L359::COUNTERS, 4, "", "", ""},
  };
  auto trim = [](std::string s) {
    s.erase(0, std::min(s.size(), s.find_first_not_of(' ')));
    while (!s.empty() && (s.back() == ' ' || s.back() == 0)) s.pop_back();
    return s;
  };
  auto shown = [](const WIRE_FIELD& f) {
    const std::string n = f.name;
    return f.offset >= 268 && n != "BACKUP_CPU" && n != "BACKUP_PIN" && n != "DESTINATION_NAME" && n != "SOURCE_NAME";
  };
  auto num = [](const std::string& b, const WIRE_FIELD& f, int32_t i = 0) { return std::stoull(at(b, f, i)); };
  std::map<std::string, std::string> before;
  for (int pass = 0; pass < 2; ++pass) {
    EXPAND_OBTAININFO(ctx, 0);
    for (const KIND& k : kinds) {
      SCOPED_TRACE(std::string(k.line) + " pass " + std::to_string(pass));
      const EXPAND_DETAIL_LINE* l = EXPAND_UT_DETAIL_LINE_SEARCH(ctx, k.line, static_cast<int16_t>(std::strlen(k.line)));
      ASSERT_NE(l, nullptr);
      const EXPAND_NET_LINE* nl = world.net.line(k.line);
      if (k.info) {
        const std::string i = block_of(KAVO_EXP_INFO_LINES_LOAD, l, k.info->length);
        for (int32_t f = 0; f < k.info->field_count; ++f) {
          const WIRE_FIELD& fd = k.info->fields[f];
          if (!shown(fd)) continue;
          for (int32_t r = 0; r < fd.count; ++r)
            EXPECT_NE(at(i, fd, r).find_first_not_of(' '), std::string::npos) << k.info->name << " " << fd.name << r;
        }
      }
      // Its status: what a healthy line of its kind shows; no trace runs, so
      // no trace file, and a last event that is no error, so no error text.
      const std::string ss = block_of(KAVO_EXP_STATUS_LINES_LOAD, l, L347::LENGTH);
      EXPECT_EQ(num(ss, L347::CM_LDEV), k.manager[0] ? static_cast<uint64_t>(world.net.manager_ldev()) : 0u);
      EXPECT_EQ(trim(at(ss, L347::CM_LDEV_NAME)), k.manager);
      EXPECT_EQ(trim(at(ss, L347::IP_ADDRESS)), k.ip);
      if (k.info == &L351::LAYOUT) {
        EXPECT_EQ(trim(at(ss, L347::IP_ADDRESS)),
                  trim(at(block_of(KAVO_EXP_INFO_LINES_LOAD, l, k.info->length), L351::SOURCE_IPV4)));
      }
      EXPECT_EQ(trim(at(ss, L347::TRACK_ID)), k.track);
      EXPECT_EQ(trim(at(ss, L347::DETAIL_TEXT)), "CONNECTED TO SYS 2") << "the path's \\NEAR";
      EXPECT_EQ(trim(at(ss, L347::DETAIL_ERROR)), "");
      EXPECT_EQ(at(ss, L347::TRACE), "F");
      EXPECT_EQ(trim(at(ss, L347::TRACE_FILE)), "");
      EXPECT_EQ(num(ss, L347::PRIORITY), 1u) << "its configured priority";
      EXPECT_EQ(at(ss, L347::DSTATE_CODE), "7") << "CONNECTED";
      const std::string st = block_of(KAVO_EXP_STATS_LINES_LOAD, l, k.stats->length);
      for (int32_t f = 0; f < k.stats->field_count; ++f) {
        const WIRE_FIELD& fd = k.stats->fields[f];
        if (!shown(fd)) continue;
        for (int32_t r = 0; r < fd.count; ++r) {
          EXPECT_NE(at(st, fd, r).find_first_not_of(' '), std::string::npos) << k.stats->name << " " << fd.name << r;
          // Counters never go back (the gauges aside: quality, window, process).
          const std::string n = fd.name;
          const bool gauge = n == "LINE_QUALITY" || n == "PRIMARY_CPU" || n == "PRIMARY_PIN" || fd.format != 'N' ||
                             ((k.stats == &L357::LAYOUT || k.stats == &L359::LAYOUT) && n == "COUNTERS" && r == 16);
          if (pass == 1 && !gauge) {
            EXPECT_GE(num(st, fd, r), num(before[k.line], fd, r)) << k.stats->name << " " << fd.name << r;
          }
        }
      }
      // The packets the line carried, as the network file's rates give them.
      const WIRE_FIELD& sent = *k.sent;
      const WIRE_FIELD& received = k.stats == &L360::LAYOUT ? L360::MSG_RESPONSES : sent;
      const int32_t rrep = k.stats == &L360::LAYOUT ? 6 : k.sent_rep + 1;
      EXPECT_EQ(num(st, sent, k.sent_rep), EXPAND_NET_COUNTER(nl->sent_rate, t0, world.now));
      EXPECT_EQ(num(st, received, rrep), EXPAND_NET_COUNTER(nl->received_rate, t0, world.now));
      if (k.stats == &L358::LAYOUT || k.stats == &L362::LAYOUT) {
        const WIRE_FIELD& c = k.stats == &L358::LAYOUT ? L358::COUNTERS : L362::COUNTERS;
        const WIRE_FIELD& l2 = k.stats == &L358::LAYOUT ? L358::L2_COUNTERS : L362::L2_COUNTERS;
        const WIRE_FIELD& fr = k.stats == &L358::LAYOUT ? L358::FRAMES : L362::FRAMES;
        // I-frames both levels; S-frames are RR + RNR + REJ + SREJ, U-frames
        // SABM + DISC + CMDR + UA + DM; the total is every frame.
        EXPECT_EQ(num(st, c, 0), num(st, l2, 0));
        EXPECT_EQ(num(st, c, 1), num(st, l2, 1));
        EXPECT_EQ(num(st, c, 2), num(st, l2, 4) + num(st, l2, 6) + num(st, l2, 8) + num(st, l2, 22));
        EXPECT_EQ(num(st, c, 3), num(st, l2, 5) + num(st, l2, 7) + num(st, l2, 9) + num(st, l2, 23));
        EXPECT_EQ(num(st, c, 4), num(st, l2, 10) + num(st, l2, 12) + num(st, l2, 14) + num(st, l2, 16) + num(st, l2, 18));
        EXPECT_EQ(num(st, c, 5), num(st, l2, 11) + num(st, l2, 13) + num(st, l2, 15) + num(st, l2, 17) + num(st, l2, 19));
        EXPECT_EQ(num(st, fr, 0), num(st, c, 0) + num(st, c, 1) + num(st, c, 2) + num(st, c, 3) + num(st, c, 4) +
                                      num(st, c, 5));
        EXPECT_GT(num(st, c, 2), num(st, c, 1) / 8) << "the received I-frames are acknowledged";
        if (k.stats == &L358::LAYOUT) {
          EXPECT_EQ(num(st, fr, 1), num(st, L358::L2_MORE, 0) + num(st, L358::L2_MORE, 2) +
                                        num(st, L358::L2_MORE, 3) + num(st, L358::L2_MORE, 4))
              << "the frames in error are the FCS, address, length errors and aborts";
          EXPECT_EQ(at(st, L358::CTS) + at(st, L358::DCD) + at(st, L358::DSR), "TTT") << "a line that is up";
        }
      }
      if (k.stats == &L357::LAYOUT || k.stats == &L359::LAYOUT) {
        EXPECT_EQ(num(st, sent, 6), 64 * num(st, sent, 4)) << "the data bytes of the frames";
        EXPECT_EQ(num(st, sent, 7), 64 * num(st, sent, 5));
        EXPECT_LE(num(st, sent, 16), 7u) << "the window still open, of 7";
      }
      if (k.stats == &L360::LAYOUT) {
        EXPECT_EQ(num(st, L360::NOTIFY_DATA, 0), num(st, L360::MSG_RESPONSES, 6));
      }
      const WIRE_FIELD* quality = k.stats == &L360::LAYOUT ? nullptr
                                  : k.stats == &L358::LAYOUT ? &L358::LINE_QUALITY
                                  : k.stats == &L362::LAYOUT ? &L362::LINE_QUALITY
                                  : k.stats == &L357::LAYOUT ? &L357::LINE_QUALITY : &L359::LINE_QUALITY;
      if (quality) {
        EXPECT_GE(num(st, *quality), 97u);
        EXPECT_LE(num(st, *quality), 100u);
      }
      before[k.line] = st;
    }
    world.now += 30'000'000;
  }
  // A failing line's quality is under the threshold its configuration shows.
  world.net.line("$LU")->failing = true;
  EXPAND_OBTAININFO(ctx, 0);
  const std::string f = block_of(KAVO_EXP_STATS_LINES_LOAD, EXPAND_UT_DETAIL_LINE_SEARCH(ctx, "$LU", 3), L357::LENGTH);
  const std::string fi = block_of(KAVO_EXP_INFO_LINES_LOAD, EXPAND_UT_DETAIL_LINE_SEARCH(ctx, "$LU", 3), L351::LENGTH);
  EXPECT_LT(num(f, L357::LINE_QUALITY), num(fi, L351::QUALITY_THRESHOLD));
  // ... and its status tells that quality.
  const std::string fs = block_of(KAVO_EXP_STATUS_LINES_LOAD, EXPAND_UT_DETAIL_LINE_SEARCH(ctx, "$LU", 3), L347::LENGTH);
  EXPECT_EQ(trim(at(fs, L347::DETAIL_TEXT)), "NET: LINE QUALITY " + std::to_string(num(f, L357::LINE_QUALITY)) + "%");
  EXPECT_EQ(trim(at(fs, L347::DETAIL_ERROR)), "");
  EXPAND_TEST_RELEASE(ctx);
  SPI_UT_SET_EXCHANGE(nullptr);
  w = nullptr;
}

}  // namespace

// ---- The alter requests on the simulated network -------------------------------------

namespace {

// The control point and the manager in this process: the exchange puts the
// sender's uid as $ZNET does, fails the command numbered fail_at with a
// file-system error, and counts the commands.
struct ALTERS {
  EXPAND_NET net;
  int64_t now = 1'000'000'000;
  int64_t sender = 0;
  int commands = 0, fail_at = 0, released = 0, closed = 0;
};
ALTERS* a = nullptr;

int16_t alter_exchange(int16_t, char* buffer, int32_t write_count, int32_t read_count, int32_t* count_read) {
  if (++a->commands == a->fail_at) return 201;
  SSPUTTKN(buffer, TKN_RESET_BUFFER);
  SSPUTTKN_INT(buffer, EXPAND_NET_TKN_SENDER_UID, a->sender);
  const bool op = EXPAND_NET_SENDER_IS_OPERATOR(buffer, be_get_i32(buffer, 8), 255);
  int32_t n = EXPAND_NET_ALTER_ANSWER(&a->net, a->now, op, buffer, be_get_i32(buffer, 8), read_count);
  *count_read = n >= 0 ? n : EXPAND_NET_ANSWER(a->net, 1, a->now, buffer, write_count, read_count);
  return 0;
}

class ExpandAlters : public ::testing::Test {
 protected:
  void SetUp() override {
    a = &alters;
    std::string error;
    ASSERT_TRUE(EXPAND_NET_PARSE(kNetwork, kNodes, &alters.net, &error)) << error;
    SPI_UT_SET_EXCHANGE(alter_exchange);
    EXPAND_ALTER_HOOKS h;
    h.open = [](CONTEXT_CONTROL*, char*, const char* name, int16_t length, int16_t* file, int32_t) {
      EXPECT_EQ(std::string(name, static_cast<size_t>(length)), "$ZNET.#ZSPI");
      *file = 3;
      return int16_t{-1};
    };
    h.release = [](CONTEXT_CONTROL*, int16_t* file) { ++a->released, *file = -1; };
    h.close = [](CONTEXT_CONTROL*, int16_t* file) { ++a->closed, *file = -1; };
    EXPAND_ALTER_SET_HOOKS(h);
    std::memset(logon.bytes, ' ', sizeof logon.bytes);
    std::memcpy(logon.bytes, "000582", 6);
    std::memcpy(logon.bytes + UT_LOGON_GROUP_OFFSET, "0025500255", 10);
    logon.valid = -1;
  }
  void TearDown() override {
    SPI_UT_SET_EXCHANGE(nullptr);
    EXPAND_ALTER_SET_HOOKS({});
    a = nullptr;
  }
  // A 370 or 371 request for a name with the action bytes [287-289].
  std::string object_request(int16_t code, const std::string& name, const char* flags) {
    std::string r(592, ' ');
    std::memcpy(r.data(), "000592", 6);
    std::memcpy(r.data() + 12, code == 370 ? "000370" : "000371", 6);
    std::memcpy(r.data() + 200, name.data(), std::min<size_t>(name.size(), 47));
    std::memcpy(r.data() + 287, flags, 3);
    return r;
  }
  std::string reply_of(int16_t code, const std::string& request, const LOGON_BLOCK* who) {
    std::string b(600, '\0');
    int16_t n = 0;
    int16_t rc = code == 370   ? KAVO_EXP_ALTER_PATH_CMD(nullptr, who, request.data(), 592, b.data(), &n)
                 : code == 371 ? KAVO_EXP_ALTER_LINE_CMD(nullptr, who, request.data(), 592, b.data(), &n)
                               : KAVO_EXP_ALTER_NCP_CMD(nullptr, who, request.data(), 550, b.data(), &n);
    EXPECT_EQ(rc, 3);
    b.resize(static_cast<size_t>(n));
    return b;
  }
  static char indicator(const std::string& b) { return b[HS_ERROR_INDICATOR]; }
  static std::string error_text(const std::string& b) { return b.substr(HS_ERROR_TEXT, 80); }

  TestNode node{"USER OPS.ONE 1,1 nobody\n", "\\HOME"};
  ALTERS alters;
  LOGON_BLOCK logon{};
};

}  // namespace

TEST_F(ExpandAlters, AnOperatorStopsALineAndStartsItThroughConnecting) {
  // Both stop and start asked: the first 'T' decides.
  std::string b = reply_of(371, object_request(371, "$LN1", "T T"), &logon);
  ASSERT_EQ(indicator(b), '0') << error_text(b);
  EXPECT_EQ(b.size(), 596u);
  EXPECT_EQ(b.back(), '<');
  EXPECT_EQ(alters.commands, 1);
  EXPECT_EQ(alters.released, 1);
  const EXPAND_NET_LINE* l = alters.net.line("$LN1");
  EXPECT_TRUE(l->stopped);
  EXPECT_FALSE(l->up);
  // A stopped line counts no more.
  std::vector<char> r1, r2;
  int16_t map = 0;
  ASSERT_EQ(EXPAND_NET_RECORD(alters.net, 1, alters.now + 5'000'000, 7, 13, "$LN1", false, &r1, &map), 0);
  ASSERT_EQ(EXPAND_NET_RECORD(alters.net, 1, alters.now + 9'000'000, 7, 13, "$LN1", false, &r2, &map), 0);
  EXPECT_EQ(be_get_i32(r1.data(), 16), be_get_i32(r2.data(), 16));
  EXPECT_EQ(EXPAND_NET_STATES(alters.net)[3], "LINE $LN1 DOWN");

  b = reply_of(371, object_request(371, "$LN1", "  T"), &logon);
  ASSERT_EQ(indicator(b), '0') << error_text(b);
  EXPECT_TRUE(l->connecting);
  ASSERT_EQ(EXPAND_NET_RECORD(alters.net, 1, alters.now, 8, 13, "$LN1", false, &r1, &map), 0);
  EXPECT_EQ(be_get_i16(r1.data(), 94), 1) << "not ready while it connects";
  EXPECT_EQ(EXPAND_NET_STATES(alters.net)[3], "LINE $LN1 CONNECTING");
  EXPAND_NET_FOLLOW(&alters.net, alters.now + EXPAND_NET_CONNECT_US);
  EXPECT_FALSE(l->connecting);

  // A start of a started line is the subsystem's error.
  b = reply_of(371, object_request(371, "$LN1", "  T"), &logon);
  EXPECT_EQ(indicator(b), '2');
  EXPECT_NE(error_text(b).find("Already in the requested state"), std::string::npos) << error_text(b);
  EXPECT_EQ(alters.closed, 1) << "a failed exchange closes the open";
}

TEST_F(ExpandAlters, APathStopAndNoActionAtAll) {
  std::string b = reply_of(370, object_request(370, "$PFAR", " T "), &logon);
  ASSERT_EQ(indicator(b), '0') << error_text(b);
  EXPECT_TRUE(alters.net.path("$PFAR")->stopped);
  EXPECT_FALSE(alters.net.path("$PNEAR")->stopped);
  b = reply_of(370, object_request(370, "$PNEAR", "FFF"), &logon);
  EXPECT_EQ(indicator(b), '0');
  EXPECT_EQ(alters.commands, 1) << "no 'T': nothing sent";
  EXPECT_EQ(alters.released, 2);
}

TEST_F(ExpandAlters, RefusedAltersChangeNothingAndSendNothingWhereTheyCannot) {
  // Not logged on.
  std::string b = reply_of(371, object_request(371, "$LN1", "T  "), nullptr);
  EXPECT_EQ(indicator(b), '2');
  EXPECT_NE(error_text(b), std::string(80, ' '));
  EXPECT_EQ(alters.commands, 0);
  // A name SPI_TCPIP_DIRECT would cut: refused before anything is sent.
  b = reply_of(371, object_request(371, "$LN1.#ABCDEFGHIJKLMNOPQRSTUVWX", "T  "), &logon);
  EXPECT_EQ(indicator(b), '2');
  EXPECT_EQ(alters.commands, 0);
  // A logged-on user outside the operator group: the manager refuses.
  alters.sender = 65534;
  b = reply_of(371, object_request(371, "$LN1", "T  "), &logon);
  EXPECT_EQ(indicator(b), '2');
  EXPECT_NE(error_text(b).find("User not authorized"), std::string::npos) << error_text(b);
  EXPECT_TRUE(alters.net.line("$LN1")->up);
  EXPECT_FALSE(alters.net.line("$LN1")->stopped);
  // So is an account that is no node user's, whatever group its uid reads as.
  alters.sender = 255 * 256 + 1;
  b = reply_of(371, object_request(371, "$LN1", "T  "), &logon);
  EXPECT_EQ(indicator(b), '2');
  EXPECT_FALSE(alters.net.line("$LN1")->stopped);
}

TEST_F(ExpandAlters, NcpSwitchesInOrderAndAFailureStopsTheRest) {
  std::string r(550, ' ');
  std::memcpy(r.data(), "000550", 6);
  std::memcpy(r.data() + 12, "000372", 6);
  std::memcpy(r.data() + 244, "TF", 2);  // message 48 off
  std::string b = reply_of(372, r, &logon);
  ASSERT_EQ(indicator(b), '0') << error_text(b);
  EXPECT_EQ(b.size(), 554u);
  EXPECT_EQ(alters.commands, 1);
  EXPECT_EQ(alters.net.ncp_switches[0], -1);
  EXPECT_EQ(alters.net.ncp_switches[1], -1);
  EXPECT_EQ(alters.net.ncp_switches[2], 0);
  EXPECT_EQ(alters.net.ncp_switches[3], -1);
  std::vector<char> info;
  int16_t map = 0;
  ASSERT_EQ(EXPAND_NET_RECORD(alters.net, 1, alters.now, 3, 17, "$NCP", false, &info, &map), 0);
  EXPECT_EQ(be_get_i16(info.data(), EXPAND_NET_INFO_MESSAGE_OFFSET(48)), 0) << "message 48 in $NCP's information";
  EXPECT_EQ(be_get_i16(info.data(), EXPAND_NET_INFO_MESSAGE_OFFSET(46)), -1);
  EXPECT_EQ(be_get_i16(info.data(), EXPAND_NET_INFO_MESSAGE_OFFSET(44)), -1) << "a message no alter switches";

  // All four, the third fails: 43 and 46 changed, 49 not sent.
  alters.commands = 0;
  alters.fail_at = 3;
  std::memcpy(r.data() + 240, "TFTFTTTF", 8);
  b = reply_of(372, r, &logon);
  EXPECT_EQ(indicator(b), '2');
  EXPECT_EQ(alters.commands, 3);
  EXPECT_EQ(alters.net.ncp_switches[0], 0);
  EXPECT_EQ(alters.net.ncp_switches[1], 0);
  EXPECT_EQ(alters.net.ncp_switches[2], 0) << "the failed one unchanged";
  EXPECT_EQ(alters.net.ncp_switches[3], -1) << "the fourth not sent";
}

// A switch the simulator marks failing: the manager refuses its alter as a
// $NCP that does not answer, so a 372 of all four changes the first two and
// sends no fourth; "UP" (or the event gone) takes the fault away.
TEST_F(ExpandAlters, ASimulatedFailingSwitchStopsA372AtThatSwitch) {
  std::string r(550, ' ');
  std::memcpy(r.data(), "000550", 6);
  std::memcpy(r.data() + 12, "000372", 6);
  std::memcpy(r.data() + 240, "TFTFTFTF", 8);
  std::vector<int> skipped;
  EXPAND_NET_APPLY_EVENTS(&alters.net, "NCP MESSAGE 48 FAILING\nNCP MESSAGE 47 FAILING\n", &skipped);
  EXPECT_EQ(skipped, std::vector<int>{2}) << "47 is no switched message";
  std::string b = reply_of(372, r, &logon);
  EXPECT_EQ(indicator(b), '2');
  EXPECT_EQ(alters.commands, 3);
  EXPECT_EQ(alters.net.ncp_switches[0], 0);
  EXPECT_EQ(alters.net.ncp_switches[1], 0);
  EXPECT_EQ(alters.net.ncp_switches[2], -1) << "the failing one unchanged";
  EXPECT_EQ(alters.net.ncp_switches[3], -1) << "the fourth not sent";

  EXPAND_NET_APPLY_EVENTS(&alters.net, "NCP MESSAGE 48 FAILING\nNCP MESSAGE 48 UP\n");
  alters.commands = 0;
  b = reply_of(372, r, &logon);
  ASSERT_EQ(indicator(b), '0') << error_text(b);
  EXPECT_EQ(alters.commands, 4);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(alters.net.ncp_switches[k], 0) << k;
}
