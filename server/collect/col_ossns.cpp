// OSS name-server collection of a CPU collector.
#include "collect/col_ossns.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "collect/col_sample.h"
#include "platform/base/bigendian.h"
#include "platform/measure/meas.h"
#include "util/ut_item.h"
#include "util/ut_measure.h"

namespace {

// The history area follows the last counter, which takes 32 bytes from 880. A counter added at the
// end of the element must move it.
constexpr int kHistAt = 912;

// INTV64 fields of the element: {element offset, record offset A, width of A,
// record offset B (subtracted, -1 none)}.
struct IV { int16_t at, a, wa, b; };
// Each counter takes 32 bytes of the element, so offsets must leave that room; gauges sit in the
// gaps, as at 592 after the counter at 560. With a B offset the difference is tracked: {272, 100,
// 4, 104} with 900 at 100 and 250 at 104 gives 650.
constexpr IV kCounters[] = {
    {112, 88, 4, -1}, {144, 92, 4, -1}, {176, 96, 4, -1}, {208, 100, 4, -1}, {240, 104, 4, -1},
    {272, 100, 4, 104}, {304, 108, 8, -1}, {336, 116, 4, -1}, {368, 120, 4, -1}, {400, 116, 4, 120},
    {432, 124, 8, -1}, {464, 132, 4, -1}, {496, 136, 4, -1}, {528, 140, 4, -1}, {560, 144, 8, -1},
    {600, 154, 4, -1}, {632, 158, 4, -1}, {664, 162, 8, -1}, {704, 172, 4, -1}, {736, 176, 8, -1},
    {776, 186, 4, -1}, {808, 190, 8, -1}, {848, 200, 4, -1}, {880, 204, 4, -1},
};
// Gauges: {element offset, record offset, width (2 unsigned, 4 signed)}.
struct GA { int16_t at, from, width; };
// All are kept as 4 bytes in the element. The 2-byte ones are read unsigned, so 40000 does not
// turn into -25536.
constexpr GA kGauges[] = {{104, 80, 4}, {108, 84, 4}, {592, 152, 2}, {696, 170, 2}, {768, 184, 2}, {840, 198, 2}};

int64_t field(const uint8_t* r, int16_t at, int16_t w) { return w == 8 ? be_get_i64(r, at) : be_get_i32(r, at); }

// Used when no build hook is set. The output starts after the entry's 4-byte key, so offsets here
// are 4 less than in the entry.
void default_build(const uint8_t* el, uint8_t* out) {
  std::memset(out, 0, OSSNS_ENTRY_LEN - 4);
  std::memcpy(out + 10, el + 22, 8);
  be_put_i16(out, 18, be_get_i16(el, 16));
  be_put_i16(out, 20, be_get_i16(el, 18));
  be_put_i32(out, 22, 1);
  // The interval of the busy figure stands for the whole entry.
  be_put_i64(out, 26, COL_INTV64_GET(el, 72).interval);
  int at = 34;
  // Figures in element order: busy, two gauges, counters and gauges interleaved.
  std::vector<std::pair<int16_t, bool>> order;  // offset, is counter
  order.push_back({72, true});
  for (const GA& g : kGauges) order.push_back({g.at, false});
  for (const IV& c : kCounters) order.push_back({c.at, true});
  // Sorting by element offset fixes the output layout: busy at 34, the gauges 104 and 108 at 42
  // and 50, the counter 112 at 58. The 31 figures end at 282, and a new table row shifts those
  // behind it.
  std::sort(order.begin() + 1, order.end());
  for (auto& [o, counter] : order) {
    // Counters give their change over the interval, gauges their present value widened to 64 bits.
    be_put_i64(out, at, counter ? COL_INTV64_GET(el, o).delta : be_get_i32(el, o));
    at += 8;
  }
}

}  // namespace

void COLLECTOR_GET_OSSNS(COL_OSSNS_READ& read, const char* ctl_area, int16_t measurement_id, int16_t record_length) {
  // Cleared before the length check, so without a usable record length the reading is empty and
  // COLLECTOR_COMPUTE_OSSNS then drops every element.
  read.records.clear();
  if (record_length <= 0) return;
  // The last counter ends at byte 208 of the record, so a shorter record gets a zero-filled buffer
  // that the compute step can read in full.
  int32_t len = record_length < 208 ? 208 : record_length;
  int32_t position = -1;
  char name[48];
  int16_t name_length = 0, subtype = 0, cpu = 0, pin = 0;
  while (UT_ITEM_GET_NEXT_CPUPIN(4, position, name, sizeof name, name_length, subtype, cpu, pin) == -1) {
    uint8_t desc[UT_MEAS_ONE_ENTITY_MAX];
    UT_MEAS_DESCRIBE d;
    d.cpu = &cpu;
    d.pin = &pin;
    // A descriptor that cannot be built ends the reading, whereas a failed read below skips just
    // that name server.
    if (UT_VMEAS_CB_DESCRIBE_Q2(22, desc, sizeof desc, d) <= 0) break;
    std::vector<uint8_t> rec(static_cast<size_t>(len), 0);
    int32_t got = 0;
    if (MEASREADACTIVE(ctl_area, measurement_id, reinterpret_cast<const char*>(desc), reinterpret_cast<char*>(rec.data()),
                       len, &got) != 0)
      continue;
    read.records.push_back(std::move(rec));
  }
}

void COLLECTOR_COMPUTE_OSSNS(const COL_OSSNS_READ& read, const COL_PROCESS_LIST& processes, bool history_due,
                             int64_t clock, COL_OSSNS& state, MSG_BLOCK& block, const COL_OSSNS_HOOKS& hooks) {
  // Serves twice: to skip duplicates within the reading and, at the end, to find the elements that
  // were not read.
  std::set<COL_OSSNS_ID> seen;
  for (const auto& rec : read.records) {
    const uint8_t* r = rec.data();
    int16_t cpu = be_get_i16(r, 44), pin = be_get_i16(r, 46);
    int16_t nl = 8;
    while (nl > 0 && (r[48 + nl - 1] == ' ' || r[48 + nl - 1] == 0)) --nl;
    // The name, trimmed of trailing blanks and zeros, is part of the identity, so another name
    // server reusing the CPU and pin gets a fresh element.
    COL_OSSNS_ID id{cpu, pin, std::string(reinterpret_cast<const char*>(r + 48), static_cast<size_t>(nl))};
    if (!seen.insert(id).second) continue;  // the same name server twice in one reading
    auto it = state.elements.find(id);
    if (it == state.elements.end()) {
      std::set<int32_t> keys;
      for (auto& [k, el] : state.elements) keys.insert(be_get_i32(el.data(), 0));
      // Takes the lowest free key: with 0, 1 and 3 in use it is 2. Elements about to be dropped
      // still hold theirs, so a key is not reused within the same reading.
      int32_t key = 0;
      while (keys.count(key)) ++key;
      std::vector<uint8_t> el(OSSNS_ELEMENT_LEN, 0);
      be_put_i32(el.data(), 0, key);
      be_put_i16(el.data(), 16, cpu);
      be_put_i16(el.data(), 18, pin);
      be_put_i16(el.data(), 20, nl);
      std::memcpy(el.data() + 22, r + 48, 8);
      if (hooks.init) hooks.init(el.data() + kHistAt, reinterpret_cast<const char*>(r + 48), nl, cpu, pin);
      it = state.elements.emplace(id, std::move(el)).first;
    }
    uint8_t* el = it->second.data();
    auto p = processes.find(pin);
    // The list is looked up by pin alone, so the CPU must match too. Without a match the element
    // keeps its earlier busy figure, zeros if it is new.
    if (p != processes.end() && be_get_i16(p->second.rec, PR_CPU) == cpu) std::memcpy(el + 72, p->second.rec + PR_BUSY, 32);
    for (const GA& g : kGauges)
      be_put_i32(el, g.at, g.width == 2 ? be_get_u16(r, g.from) : be_get_i32(r, g.from));
    for (const IV& c : kCounters) {
      int64_t v = field(r, c.a, c.wa);
      // Subtracted before the update, so the interval change is that of the difference.
      if (c.b >= 0) v -= be_get_i32(r, c.b);
      COL_INTV64_UPDATE(el, c.at, v, clock);
    }
    uint8_t entry[OSSNS_ENTRY_LEN] = {};
    std::memcpy(entry, el, 4);
    if (hooks.build)
      hooks.build(el, entry + 4);
    else
      default_build(el, entry + 4);
    UT_MSG_BLOCK_LOAD(block, ENTRY_OSSNS, entry, OSSNS_ENTRY_LEN);
    // Runs at every reading and ahead of the add hook, so the history area is consolidated before
    // a due record is taken from it.
    if (hooks.consol) hooks.consol(entry + 4, el + kHistAt);
    if (history_due && hooks.add) hooks.add(10, el + kHistAt, OSSNS_RECORD_LEN, block);
  }
  // Name servers no longer read lose their elements.
  for (auto it = state.elements.begin(); it != state.elements.end();)
    it = seen.count(it->first) ? std::next(it) : state.elements.erase(it);
}
