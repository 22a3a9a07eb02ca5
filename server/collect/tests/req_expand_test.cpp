// The Expand provider's pass against a network of the test (the source
// hooks answer from it), the notices it pushes, and the formatters of 340,
// 341, 346 and 348 on its records.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "collect/req_expand.h"
#include "collect/tests/req_block_table.h"
#include "platform/base/bigendian.h"
#include "util/ut_spi.h"
#include "wire/layouts/wire_layouts.h"
#include "wire/wire_dispatch.h"
#include "wire/wire_header.h"

namespace {

struct LINE {
  std::string name;
  int16_t ldev;
  int16_t summary = 3;     // STATUS int16 at 0 (3 started)
  int16_t handler = 2;     // int16 at 62
  int16_t not_ready = 0;   // int16 at 94 (handler type 2: 0 connected, else connecting)
  int16_t detail = 0;      // int16 at 64 for other handler types
  int64_t seq = 1;
  bool running = true;
  int16_t stats_map = 10;
  int64_t reset = 1000;
  uint32_t sent = 0, received = 0;  // the counter at 16 and at 20
};

struct PATH {
  std::string name;
  int16_t ldev;
  int16_t next_system = 2;
  int16_t summary = 3;
  int64_t seq = 1;
  bool running = true;
  std::vector<LINE> lines;
};

struct NET {
  bool zexp = true, ncp = true;
  int16_t ncp_error = 0;  // non-zero: $NCP's INFO fails with it
  int64_t clock = 1'000'000'000;
  std::map<int32_t, std::string> nodes{{1, "\\LOCAL"}, {2, "\\NEAR"}, {300, "\\FAR"}};
  std::vector<PATH> paths;
  std::vector<std::tuple<int32_t, int16_t, int32_t, int32_t>> notices;
  std::map<int32_t, int16_t> registered;
  int exchanges = 0;

  LINE* line(const std::string& n) {
    for (PATH& p : paths)
      for (LINE& l : p.lines)
        if (l.name == n) return &l;
    return nullptr;
  }
  PATH* path(const std::string& n) {
    for (PATH& p : paths)
      if (p.name == n) return &p;
    return nullptr;
  }
  std::vector<std::tuple<int32_t, int16_t, int32_t, int32_t>> take() {
    auto n = notices;
    notices.clear();
    return n;
  }
};

NET* g = nullptr;

int16_t running(const char* name, int16_t length, int64_t* seq) {
  std::string n(name, static_cast<size_t>(length));
  *seq = 0;
  if (n == "$ZEXP") return g->zexp ? -1 : 0;
  if (n == "$NCP") return g->ncp ? -1 : 0;
  if (PATH* p = g->path(n)) {
    *seq = p->seq;
    return p->running ? -1 : 0;
  }
  if (LINE* l = g->line(n)) {
    *seq = l->seq;
    return l->running ? -1 : 0;
  }
  return 0;
}

int16_t node_name(int32_t node, char* name, int16_t room, int16_t* length) {
  auto it = g->nodes.find(node);
  if (it == g->nodes.end()) return 18;
  *length = static_cast<int16_t>(std::min<size_t>(it->second.size(), static_cast<size_t>(room)));
  std::memcpy(name, it->second.data(), static_cast<size_t>(*length));
  return 0;
}

int16_t processor_type(int32_t node, int16_t cpu, int16_t* type) {
  if (node == 2) return 0;  // the near node does not answer
  *type = cpu == 0 ? 10 : 0;
  return -1;
}

int16_t ldev_name(int16_t ldev, char* name, int16_t room, int16_t* length) {
  for (PATH& p : g->paths) {
    auto put = [&](const std::string& n) {
      *length = static_cast<int16_t>(std::min<size_t>(n.size(), static_cast<size_t>(room)));
      std::memcpy(name, n.data(), static_cast<size_t>(*length));
      return int16_t{0};
    };
    if (p.ldev == ldev && p.running) return put(p.name);
    for (LINE& l : p.lines)
      if (l.ldev == ldev && l.running) return put(l.name);
  }
  return 2;
}

int16_t spi(void*, int16_t, int16_t command, int16_t object_type, const char* object, int16_t object_length,
            bool linesets, int32_t, const int16_t*, int16_t, int16_t* map, int16_t* length, char* record, int16_t room,
            int16_t* error) {
  ++g->exchanges;
  std::string n(object, static_cast<size_t>(object_length));
  std::memset(record, 0, static_cast<size_t>(room));
  if (!g->zexp) {
    *error = 14;
    return 0;
  }
  if (object_type == SPI_OBJ_PROCESS) {
    if (!g->ncp || g->ncp_error) {
      *error = g->ncp ? g->ncp_error : 14;
      return 0;
    }
    if (!linesets) {
      be_put_i16(record, 2, 1);  // the routing method
      return -1;
    }
    be_put_i16(record, 2, static_cast<int16_t>(g->paths.size()));
    for (size_t i = 0; i < g->paths.size(); ++i) {
      char* set = record + 62 * i;
      be_put_i16(set, 10, g->paths[i].ldev);
      be_put_i16(set, 16, static_cast<int16_t>(g->paths[i].lines.size()));
      for (size_t j = 0; j < g->paths[i].lines.size(); ++j) be_put_i16(set, 18 + 6 * j, g->paths[i].lines[j].ldev);
    }
    return -1;
  }
  if (object_type == SPI_OBJ_PATH) {
    PATH* p = g->path(n);
    if (!p || !p->running) {
      *error = 14;
      return 0;
    }
    if (command == SPI_CMD_INFO) be_put_i16(record, 2, p->next_system);
    if (command == SPI_CMD_STATUS) be_put_i16(record, 0, p->summary);
    if (command == SPI_CMD_STATS) {
      be_put_i64(record, 0, 500);
      be_put_i64(record, 8, g->clock);
      be_put_i32(record, 208, 3);  // bytes per packet sent
      be_put_i32(record, 216, 5);
    }
    return -1;
  }
  LINE* l = g->line(n);
  if (!l || !l->running) {
    *error = 14;
    return 0;
  }
  if (command == SPI_CMD_STATUS) {
    be_put_i16(record, 0, l->summary);
    be_put_i16(record, 62, l->handler);
    be_put_i16(record, 64, l->detail);
    be_put_i16(record, 94, l->not_ready);
    be_put_i16(record, 82, 99);  // cleared by the normalisation for handler type 2
  } else if (command == SPI_CMD_INFO) {
    *map = 7;
    *length = 198;
    be_put_i16(record, 0, l->ldev);
  } else {
    *map = l->stats_map;
    *length = l->stats_map == 10 ? 192 : 102;
    be_put_i64(record, 0, l->reset);
    be_put_i64(record, 8, g->clock);
    be_put_u32(record, 16, l->sent);
    be_put_u32(record, 20, l->received);
    be_put_i32(record, 48, 7);
  }
  return -1;
}

void no_delay(int32_t) {}
void register_data(void*, int32_t entity, int16_t kind, void*) { g->registered[entity] = kind; }
void push(void*, int32_t entity, int16_t code, int32_t item, int32_t value) {
  g->notices.emplace_back(entity, code, item, value);
}

using N = std::tuple<int32_t, int16_t, int32_t, int32_t>;

class ExpandProvider : public ::testing::Test {
 protected:
  void SetUp() override {
    g = &net;
    net.paths = {{"$PA", 10, 2, 3, 1, true, {{"$LA1", 11}, {"$LA2", 12}}},
                 {"$PB", 20, 3, 3, 1, true, {{"$LB1", 21}}}};
    EXPAND_SOURCE s{};
    s.process_running = running;
    s.node_name = node_name;
    s.processor_type = processor_type;
    s.ldev_name = ldev_name;
    s.spi = spi;
    s.delay = no_delay;
    s.register_data = register_data;
    s.push = push;
    ctx = new EXPAND_CONTEXT;
    EXPAND_CONTEXT_INIT(ctx, s, 1, "\\LOCAL", "NETWORK1");
    EXPAND_REGISTER_ENTITIES(ctx);
    EXPAND_LOAD_AMS_NODES(ctx);
  }
  void TearDown() override {
    EXPAND_CONTEXT_RELEASE(ctx);
    delete ctx;
    g = nullptr;
  }
  // A pass one minute of the clock after the last.
  std::vector<N> pass() {
    net.clock += 60'000'000;
    EXPAND_OBTAININFO(ctx, 0);
    return net.take();
  }
  static int count(const std::vector<N>& n, int32_t entity, int16_t code = 0) {
    int c = 0;
    for (const N& x : n) c += std::get<0>(x) == entity && (code == 0 || std::get<1>(x) == code);
    return c;
  }
  const EXPAND_DETAIL_LINE* line(const char* n) {
    return EXPAND_UT_DETAIL_LINE_SEARCH(ctx, n, static_cast<int16_t>(std::strlen(n)));
  }
  const EXPAND_DETAIL_PATH* path(const char* n) {
    return EXPAND_UT_DETAIL_PATH_SEARCH(ctx, n, static_cast<int16_t>(std::strlen(n)));
  }
  NET net;
  EXPAND_CONTEXT* ctx = nullptr;
};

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

// ---- Formatters -------------------------------------------------------------

std::string block_of(EXPAND_FORMATTER f, char action, int32_t item, const void* record, int32_t length) {
  std::string b(static_cast<size_t>(length), '\0');
  std::string request(240, ' ');
  std::memcpy(request.data(), "000240", 6);
  INIT_HEADER_RESPONSE_STD(b.data(), nullptr, request.data(), 240, static_cast<int16_t>(length), 240);
  f(action, item, 0, record, b.data());
  return b;
}
std::string at(const std::string& b, const WIRE_FIELD& f) { return b.substr(static_cast<size_t>(f.offset), f.width); }

TEST_F(ExpandProvider, TheSummaryBlocksThroughTheirLayouts) {
  net.line("$LA2")->summary = 5;
  pass();
  const auto* p = path("$PA");
  std::string b = block_of(KAVO_EXP_ENM_PATHS_LOAD, '0', p->item, p, L341::LENGTH);
  EXPECT_EQ(at(b, L341::ACTION), "0");
  EXPECT_EQ(at(b, L341::ITEM), "0000000000");
  EXPECT_EQ(at(b, L341::PATH_NAME), "$PA     ");
  EXPECT_EQ(at(b, L341::NEXT_SYSTEM), "0000000002");
  EXPECT_EQ(at(b, L341::LOCAL_SYSTEM), "0000000001");
  EXPECT_EQ(at(b, L341::STATE_CODE) + at(b, L341::STATE), "2DEGRADED" + std::string(22, ' '));
  EXPECT_EQ(at(b, L341::LINES) + at(b, L341::LINES_DOWN) + at(b, L341::LINES_CONNECTING), "000020000100000");
  EXPECT_EQ(b[240], ' ');
  EXPECT_EQ(b.back(), ' ') << "no end mark";

  const auto* l = line("$LA2");
  b = block_of(KAVO_EXP_ENM_LINES_LOAD, '0', l->item, l, L348::LENGTH);
  EXPECT_EQ(at(b, L348::ITEM), "0000000001");
  EXPECT_EQ(at(b, L348::LINE_NAME) + at(b, L348::PATH_NAME), "$LA2    $PA     ");
  EXPECT_EQ(at(b, L348::STATE_CODE) + at(b, L348::STATE), "1DOWN" + std::string(26, ' '));

  b = block_of(KAVO_EXP_OVERVIEW_LOAD, '0', -1, ctx, L346::LENGTH);
  EXPECT_EQ(at(b, L346::ITEM), "4294967295");
  EXPECT_EQ(at(b, L346::PASS_OK) + at(b, L346::ZEXP_RUNNING) + at(b, L346::NCP_RUNNING), "TTT");
  EXPECT_EQ(at(b, L346::LOCAL_SYSTEM) + at(b, L346::LOCAL_NAME), "0000000001\\LOCAL  ");
  EXPECT_EQ(at(b, L346::PATHS) + at(b, L346::PATHS_DOWN) + at(b, L346::PATHS_DEGRADED), "000020000000001");
  EXPECT_EQ(at(b, L346::LINES) + at(b, L346::LINES_DOWN) + at(b, L346::LINES_DEGRADED), "000030000100000");
  EXPECT_EQ(at(b, L346::NETWORK_NAME), "NETWORK1");
  EXPECT_EQ(at(b, L346::ERROR_TEXT), std::string(80, ' ')) << "an empty error text is blank";
  net.ncp_error = 14;
  pass();
  b = block_of(KAVO_EXP_OVERVIEW_LOAD, '0', -1, ctx, L346::LENGTH);
  EXPECT_EQ(at(b, L346::PASS_OK), "F");
  EXPECT_EQ(at(b, L346::ERROR_TEXT), "Error obtaining info from $NCP - Error -   14" + std::string(35, ' '));

  const auto* n = static_cast<const EXPAND_NODE_ENTRY*>(LB_AMS_ADDRESS(ctx->nodes, 1));
  b = block_of(KAVO_EXP_ENM_SYSTEMS_LOAD, '0', 1, n, L340::LENGTH);
  EXPECT_EQ(at(b, L340::ITEM) + at(b, L340::SYSTEM_NUMBER), "00000000010000000001");
  EXPECT_EQ(at(b, L340::SYSTEM_NAME), "\\LOCAL  ");
  EXPECT_EQ(at(b, L340::SYSTEM_TYPE_CODE) + at(b, L340::SYSTEM_TYPE), "2S-Series" + std::string(22, ' '));
  EXPECT_EQ(at(b, L340::TYPE_READ), "T");
}

TEST(ExpandFrame, RemovalAndResetBlocksCarryOnlyTheFrame) {
  for (const WIRE_LAYOUT* l : {&L340::LAYOUT, &L341::LAYOUT, &L346::LAYOUT, &L348::LAYOUT}) {
    SCOPED_TRACE(l->name);
    int16_t n = 0;
    const EXPAND_FORMATTER_ENTRY* f = EXPAND_FORMATTERS(&n);
    EXPAND_FORMATTER fn = nullptr;
    for (int16_t i = 0; i < n; ++i)
      if (f[i].code == l->code) fn = f[i].formatter;
    ASSERT_NE(fn, nullptr);
    for (char action : {'1', '2'}) {
      std::string b = block_of(fn, action, 17, nullptr, l->length);
      EXPECT_EQ(b.substr(240, 12), std::string(" ") + action + "0000000017");
      EXPECT_EQ(b.substr(252), std::string(static_cast<size_t>(l->length - 252), ' '));
    }
  }
}

}  // namespace

namespace {

// The block lengths of the shared table against the request table and the
// layouts, and the entity each code reads.
TEST(ExpandFrame, BlockLengthsAndEntitiesOfTheSummaryCodes) {
  const std::map<int16_t, std::pair<const WIRE_LAYOUT*, int32_t>> layouts = {
      {340, {&L340::LAYOUT, EXPAND_E_NODES}},
      {341, {&L341::LAYOUT, EXPAND_E_PATH_SUMMARY}},
      {346, {&L346::LAYOUT, EXPAND_E_OVERVIEW}},
      {348, {&L348::LAYOUT, EXPAND_E_LINE_SUMMARY}}};
  int16_t n = 0;
  EXPAND_FORMATTERS(&n);
  EXPECT_EQ(static_cast<size_t>(n), REQ_EXPAND_BLOCK_CASES().size());
  for (const REQ_BLOCK_CASE& c : REQ_EXPAND_BLOCK_CASES()) {
    SCOPED_TRACE(c.code);
    const DISPATCH_ENTRY* e = DISPATCH_LOOKUP(c.code);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->block_length, c.block);
    EXPECT_EQ(e->resend_length, c.n);
    const auto& [layout, entity] = layouts.at(c.code);
    EXPECT_EQ(layout->length, c.block);
    EXPECT_EQ(e->ddf_entity, entity);
  }
}

}  // namespace
