// Busiest lists: the processes of a CPU, or of the whole system, ranked by one
// figure each (15 categories), and the top-20 file list of a process.
#include "collect/col_busiest.h"

#include <cstring>

#include "platform/base/bigendian.h"

namespace {

// Indexed by category k, each element gives the collector's list number j: category 1 is read from
// list 9, category 4 from list 1.
constexpr int16_t kListOfCategory[BUSIEST_CATEGORIES] = {0, 9, 10, 11, 1, 2, 3, 4, 5, 6, 7, 8, 12, 13, 14};

int16_t clamp_count(int16_t n, int16_t max) { return n < 0 ? 0 : (n > max ? max : n); }

}  // namespace

// Searches the table backwards, from j to k, so j = 9 gives 1; a j outside 0 to 14 gives -1.
int16_t BUSIEST_CATEGORY_OF_LIST(int16_t j) {
  for (int16_t k = 0; k < BUSIEST_CATEGORIES; ++k)
    if (kListOfCategory[k] == j) return k;
  return -1;
}

// The stored count is clamped to 0 to 30, so a damaged count can't lead the loops here past the
// 244 bytes.
int16_t BUSIEST_COUNT(const uint8_t* list) { return clamp_count(be_get_i16(list, 0), BUSIEST_MAX); }

void BUSIEST_ENTRY(const uint8_t* list, int16_t k, int16_t* cpu, int16_t* pin, int32_t* value) {
  if (cpu != nullptr) *cpu = be_get_i16(list, 4 + 8 * k);
  if (pin != nullptr) *pin = be_get_i16(list, 6 + 8 * k);
  if (value != nullptr) *value = be_get_i32(list, 8 + 8 * k);
}

void COMPUTE_BUSIEST(uint8_t* list, int16_t cpu, int16_t pin, int32_t value) {
  if (value == 0) return;
  int16_t count = BUSIEST_COUNT(list);
  // Quick exit for a full list whose smallest value is larger; an equal value goes on to the scan,
  // ends at pos 30 and is dropped there.
  if (count == BUSIEST_MAX && be_get_i32(list, 8 + 8 * (count - 1)) > value) return;
  int16_t pos = 0;
  while (pos < count && be_get_i32(list, 8 + 8 * pos) >= value) ++pos;
  if (pos >= BUSIEST_MAX) return;
  // Counted before the move, so count - 1 - pos is the number of entries that shift: inserting 7
  // into 9, 5, 3 gives pos 1, count 4 and two entries moved.
  if (count < BUSIEST_MAX) ++count;
  // Move the entries from pos down by one; the last one falls off a full list.
  std::memmove(list + 4 + 8 * (pos + 1), list + 4 + 8 * pos, static_cast<size_t>(8 * (count - 1 - pos)));
  be_put_i16(list, 4 + 8 * pos, cpu);
  be_put_i16(list, 6 + 8 * pos, pin);
  be_put_i32(list, 8 + 8 * pos, value);
  be_put_i16(list, 0, count);
}

void COMPUTE_BUSIEST_CLEAR(uint8_t* list, int16_t cpu) {
  int16_t count = BUSIEST_COUNT(list), out = 0;
  for (int16_t k = 0; k < count; ++k) {
    if (be_get_i16(list, 4 + 8 * k) == cpu) continue;
    // out never passes k, so kept entries only move towards the front: CPUs 2, 1, 2, 3 cleared of
    // 2 become 1, 3, and the two freed slots are zeroed.
    if (out != k) std::memmove(list + 4 + 8 * out, list + 4 + 8 * k, 8);
    ++out;
  }
  if (out < count) std::memset(list + 4 + 8 * out, 0, static_cast<size_t>(8 * (count - out)));
  be_put_i16(list, 0, out);
}

void COMPUTE_BUSIEST_PROCESSES(uint8_t* cpu_lists, uint8_t* system_list, int16_t cpu, const uint8_t* collector_list) {
  if (cpu < 0 || cpu > 15) return;
  uint8_t* mine = cpu_lists + BUSIEST_LIST_LEN * cpu;
  std::memcpy(mine, collector_list, BUSIEST_LIST_LEN);
  be_put_i16(mine, 0, BUSIEST_COUNT(collector_list));
  // The CPU's previous entries must go before the new ones are inserted, or its processes would
  // appear twice.
  COMPUTE_BUSIEST_CLEAR(system_list, cpu);
  int16_t count = BUSIEST_COUNT(mine);
  for (int16_t k = 0; k < count; ++k) {
    int16_t c, p;
    int32_t v;
    BUSIEST_ENTRY(mine, k, &c, &p, &v);
    COMPUTE_BUSIEST(system_list, c, p, v);
  }
}

void COMPUTE_BUSIEST_FILES(uint8_t* list, int32_t reference, int64_t figure) {
  if (figure == 0) return;
  int16_t count = clamp_count(be_get_i16(list, 0), BUSIEST_FILES_MAX);
  int16_t pos = 0;
  if (reference > 0) {
    // An entry with reference 0 at the head keeps its place whatever its figure; ranking by figure
    // starts after it. A reference of 0 or less is itself inserted at the head.
    if (count > 0 && be_get_i32(list, 8 + 8) == 0) pos = 1;
    while (pos < count && be_get_i64(list, 8 + 16 * pos) >= figure) ++pos;
  }
  if (pos >= BUSIEST_FILES_MAX) return;
  if (count < BUSIEST_FILES_MAX) ++count;
  std::memmove(list + 8 + 16 * (pos + 1), list + 8 + 16 * pos, static_cast<size_t>(16 * (count - 1 - pos)));
  std::memset(list + 8 + 16 * pos, 0, 16);
  be_put_i64(list, 8 + 16 * pos, figure);
  be_put_i32(list, 16 + 16 * pos, reference);
  be_put_i16(list, 0, count);
}
