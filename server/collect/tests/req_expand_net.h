// The network of the Expand provider's tests in this folder: its paths and
// lines as the manager and $NCP answer for them (the source hooks read them),
// the notices and registrations the provider pushes, and the ExpandProvider
// fixture, a provider context on that network started as the collector
// starts one.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "collect/req_expand.h"
#include "collect/tests/expand_test_source.h"
#include "platform/base/bigendian.h"
#include "util/ut_spi.h"

namespace expand_provider_test {

// Tests build this by position, as in {"$LA1", 11}, so name and ldev must stay the first two
// members. A new member in front of them would shift the values without an error where the types
// still convert.
struct LINE {
  std::string name;
  int16_t ldev;
  int16_t summary = 3;     // STATUS int16 at 0 (3 started)
  int16_t handler = 2;     // int16 at 62
  int16_t not_ready = 0;   // int16 at 94 (handler type 2: 0 connected, else connecting)
  int16_t detail = 0;      // int16 at 64 for other handler types
  // A different number under the same name counts as a restart: the provider removes the line's
  // entry and adds it again.
  int64_t seq = 1;
  bool running = true;
  int16_t stats_map = 10;
  // Sent at offset 0 of the line's STATS. When it changes between two samples, the provider gives
  // rate 0 for that sample instead of a difference of unrelated counters.
  int64_t reset = 1000;
  uint32_t sent = 0, received = 0;  // the counter at 16 and at 20
  bool unreadable = false;          // its records cannot be read (the process runs)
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
  // In microseconds: pass() adds 60,000,000, so a counter that grows by 6000 between passes gives
  // a rate of 100 a second.
  int64_t clock = 1'000'000'000;
  std::map<int32_t, std::string> nodes{{1, "\\LOCAL"}, {2, "\\NEAR"}, {300, "\\FAR"}};
  std::vector<PATH> paths;
  std::vector<std::tuple<int32_t, int16_t, int32_t, int32_t>> notices;
  std::map<int32_t, int16_t> registered;
  int exchanges = 0;

  // The pointer leads into the vectors, so it holds only until paths or lines are added or
  // removed. Null if no path has a line of that name.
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
  // Empties the list as it copies it, so each call gives just the notices pushed since the last
  // one.
  std::vector<std::tuple<int32_t, int16_t, int32_t, int32_t>> take() {
    auto n = notices;
    notices.clear();
    return n;
  }
};

// Hooks such as running and ldev_name get no context argument, so they reach the test's network
// through this pointer. It must be set before the provider starts and stay set until its context
// is released.
inline NET* g = nullptr;

inline int16_t running(const char* name, int16_t length, int64_t* seq) {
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

// The name is cut to the room given and has no terminating zero; the caller must use the length.
// For an unknown node the length is left untouched.
inline int16_t node_name(int32_t node, char* name, int16_t room, int16_t* length) {
  auto it = g->nodes.find(node);
  if (it == g->nodes.end()) return 18;
  *length = static_cast<int16_t>(std::min<size_t>(it->second.size(), static_cast<size_t>(room)));
  std::memcpy(name, it->second.data(), static_cast<size_t>(*length));
  return 0;
}

inline int16_t processor_type(int32_t node, int16_t cpu, int16_t* type) {
  // The type is left unset here. The provider then tries this node again on each pass, which is
  // why even an idle pass gives the notice {1, 1, 2, -1}.
  if (node == 2) return 0;  // the near node does not answer
  *type = cpu == 0 ? 10 : 0;
  return -1;
}

// Only running processes have a name here, while the line sets in spi still list the device of a
// stopped one.
inline int16_t ldev_name(int16_t ldev, char* name, int16_t room, int16_t* length) {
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

// Returns -1 for success and 0 for failure. The error is written only on failure, and map and
// length only for INFO and STATS of a line.
inline int16_t spi(void*, int16_t, int16_t command, int16_t object_type, const char* object, int16_t object_length,
                   bool linesets, int32_t, const int16_t*, int16_t, int16_t* map, int16_t* length, char* record,
                   int16_t room, int16_t* error) {
  ++g->exchanges;
  std::string n(object, static_cast<size_t>(object_length));
  // Fields that no branch below writes therefore read as 0.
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
      // Each set is 62 bytes after the one before: the second path has its device at 72, its line
      // count at 78 and its first line at 80. A tenth line of the first path would also fall on
      // 72, so a path followed by another can have at most nine.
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
      // The provider multiplies packet rates by these: 100 packets a second sent become 300 bytes.
      be_put_i32(record, 208, 3);  // bytes per packet sent
      be_put_i32(record, 216, 5);
    }
    return -1;
  }
  LINE* l = g->line(n);
  // Tested before the running check, so an unreadable line gives 40 and not 14, even when stopped.
  if (l && l->unreadable) {
    std::memset(record, 0x55, static_cast<size_t>(room));  // what a failed read may leave
    *error = 40;
    return 0;
  }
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
    // Unsigned 32-bit, so it may wrap: from 0xFFFFF000, 6000 more leaves 1904, and the provider
    // must still find a difference of 6000.
    be_put_u32(record, 16, l->sent);
    be_put_u32(record, 20, l->received);
    be_put_i16(record, 48, 7);  // the line quality
  }
  return -1;
}

inline void register_data(void*, int32_t entity, int16_t kind, void*) { g->registered[entity] = kind; }
inline void push(void*, int32_t entity, int16_t code, int32_t item, int32_t value) {
  g->notices.emplace_back(entity, code, item, value);
}

using N = std::tuple<int32_t, int16_t, int32_t, int32_t>;

class ExpandProvider : public ::testing::Test {
 protected:
  void SetUp() override {
    g = &net;
    net.paths = {{"$PA", 10, 2, 3, 1, true, {{"$LA1", 11}, {"$LA2", 12}}},
                 {"$PB", 20, 3, 3, 1, true, {{"$LB1", 21}}}};
    EXPAND_SOURCE s = EXPAND_TEST_SOURCE(running, node_name, processor_type, ldev_name, spi, register_data, push);
    ctx = EXPAND_TEST_CONTEXT(s, "\\LOCAL", "NETWORK1", true);
  }
  void TearDown() override {
    EXPAND_TEST_RELEASE(ctx);
    g = nullptr;
  }
  // A pass one minute of the clock after the last.
  std::vector<N> pass() {
    // The clock moves before the pass, so samples of successive passes are 60 seconds apart.
    // Notices from the start that no test has taken come back with the first pass.
    net.clock += 60'000'000;
    EXPAND_OBTAININFO(ctx, 0);
    return net.take();
  }
  // Code 0 counts the entity's notices of every code.
  static int count(const std::vector<N>& n, int32_t entity, int16_t code = 0) {
    int c = 0;
    for (const N& x : n) c += std::get<0>(x) == entity && (code == 0 || std::get<1>(x) == code);
    return c;
  }
  // Look the entry up again after a pass: a stopped line's entry is gone (null), and a restarted
  // line gets a new item.
  const EXPAND_DETAIL_LINE* line(const char* n) {
    return EXPAND_UT_DETAIL_LINE_SEARCH(ctx, n, static_cast<int16_t>(std::strlen(n)));
  }
  const EXPAND_DETAIL_PATH* path(const char* n) {
    return EXPAND_UT_DETAIL_PATH_SEARCH(ctx, n, static_cast<int16_t>(std::strlen(n)));
  }
  NET net;
  EXPAND_CONTEXT* ctx = nullptr;
};

}  // namespace expand_provider_test
