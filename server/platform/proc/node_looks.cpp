// The interval's fixed looks of a node's collectors, made once for the node
// and shared in <node>/proc/looks (node_looks.h).
#include "platform/proc/node_looks.h"

#include <atomic>
#include <cstring>

#include "platform/base/clock.h"
#include "platform/proc/procinfo.h"
#include "platform/proc/shared_sequence.h"

namespace {

struct SHARED_LOOKS {
  std::atomic<uint64_t> state;  // sequence << 32 | the CPUs served; odd while written
  std::atomic<int64_t> read_us;  // monotonic: when made (when claimed, while odd)
  // The node's changes of what the looks see: those finished << 32 | those
  // started. Equal halves: none under way.
  std::atomic<uint64_t> changes;
  // A count of changes seen under way, and since when (monotonic): one that
  // stays so for a second is an announcement whose process died mid-way.
  std::atomic<uint64_t> stuck_changes;
  std::atomic<int64_t> stuck_us;
  uint32_t kind, size;
  uint64_t made_changes;  // the count the reading was made at
  unsigned char figs[kNodeLooksMax];
};
static_assert(std::atomic<uint64_t>::is_always_lock_free);

constexpr int64_t kStuckUs = 1000000;

// Asked by any thread that changes the registry.
SHARED_LOOKS* shared_looks() {
  static PI_NODE_SHARED_SLOT slot;
  return static_cast<SHARED_LOOKS*>(PI_NODE_SHARED_CURRENT(slot, "looks", sizeof(SHARED_LOOKS)));
}

bool quiet(uint64_t changes) { return (changes >> 32) == (changes & 0xFFFFFFFFu); }

// The node's change count when no change is under way (*valid false else).
// A count under way for over a second is taken as finished: its process
// died between its announcements.
uint64_t quiet_changes(SHARED_LOOKS* sh, int64_t now_us, bool* valid) {
  uint64_t c = sh->changes.load(std::memory_order_acquire);
  *valid = quiet(c);
  if (*valid) return c;
  if (sh->stuck_changes.load(std::memory_order_relaxed) != c) {
    sh->stuck_us.store(now_us, std::memory_order_relaxed);
    sh->stuck_changes.store(c, std::memory_order_relaxed);
    return c;
  }
  const int64_t since = sh->stuck_us.load(std::memory_order_relaxed);
  if (now_us >= since && now_us - since < kStuckUs) return c;
  const uint64_t started = c & 0xFFFFFFFFu;
  sh->changes.compare_exchange_strong(c, (started << 32) | started, std::memory_order_acq_rel);
  return c;  // looked at again by the next reading
}

// Takes the node's reading for cpu (and marks it served) when the rule
// allows it.
bool take_looks(SHARED_LOOKS* sh, uint32_t bit, uint32_t kind, size_t size, int64_t now_us, void* figs,
                PI_LOOKS_TOKEN* token) {
  uint64_t st = sh->state.load(std::memory_order_acquire);
  for (;;) {
    const uint32_t seq = static_cast<uint32_t>(st >> 32);
    if ((seq & 1) != 0 || seq == 0 || (st & bit) != 0) return false;
    const int64_t at = sh->read_us.load(std::memory_order_relaxed);
    if (now_us < at || now_us - at >= kNodeLooksFreshUs) return false;
    if (sh->kind != kind || sh->size != size) return false;
    const uint64_t made = sh->made_changes;
    std::memcpy(figs, sh->figs, size);
    std::atomic_thread_fence(std::memory_order_acquire);
    uint64_t again = sh->state.load(std::memory_order_relaxed);
    if (static_cast<uint32_t>(again >> 32) != seq) return false;  // written meanwhile
    // A change started since its making: the reading is not what a look
    // finds now.
    if (sh->changes.load(std::memory_order_acquire) != made) return false;
    if (sh->state.compare_exchange_weak(again, again | bit, std::memory_order_acq_rel)) {
      *token = PI_LOOKS_TOKEN{true, true, made};
      return true;
    }
    st = again;  // another CPU was marked meanwhile: check again
  }
}

}  // namespace

PI_LOOKS_TOKEN PI_NODE_LOOKS(int16_t cpu, uint32_t kind, void* figs, size_t size, void (*make)(void* figs, void* arg),
                             void* arg) {
  SHARED_LOOKS* sh = PI_SHARES_LISTING() && size <= kNodeLooksMax ? shared_looks() : nullptr;
  if (sh == nullptr) {
    make(figs, arg);
    return PI_LOOKS_TOKEN{};
  }
  const uint32_t bit = 1u << (cpu & 15);
  int64_t now_us = PLAT_REAL_MONO_US();
  PI_LOOKS_TOKEN token;
  for (const int64_t wait_until = now_us + 5000;;) {
    if (take_looks(sh, bit, kind, size, now_us, figs, &token)) return token;
    const uint64_t st = sh->state.load(std::memory_order_acquire);
    const uint32_t seq = static_cast<uint32_t>(st >> 32);
    const int64_t claimed_at = sh->read_us.load(std::memory_order_relaxed);
    const bool being_written = (seq & 1) != 0 && now_us >= claimed_at && now_us - claimed_at < 1000000;
    if (!being_written || now_us >= wait_until) break;
    SHARED_SEQUENCE_WAIT(&sh->state, seq, wait_until - now_us);
    now_us = PLAT_REAL_MONO_US();
  }
  uint64_t st = sh->state.load(std::memory_order_relaxed);
  const uint32_t seq = static_cast<uint32_t>(st >> 32);
  // A writer that has not finished within a second is taken to have died.
  const bool stale_writer = (seq & 1) != 0 && now_us - sh->read_us.load(std::memory_order_relaxed) >= 1000000;
  const uint32_t writing = (seq & 1) != 0 ? seq + 2 : seq + 1;
  const bool claimed = ((seq & 1) == 0 || stale_writer) &&
                       sh->state.compare_exchange_strong(st, static_cast<uint64_t>(writing) << 32,
                                                         std::memory_order_acquire);
  if (claimed) {
    sh->read_us.store(now_us, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
  }
  bool valid = false;
  const uint64_t before = quiet_changes(sh, now_us, &valid);
  make(figs, arg);
  // A change that started while the looks were made: they serve nobody.
  valid = valid && sh->changes.load(std::memory_order_acquire) == before;
  token = PI_LOOKS_TOKEN{valid, false, before};
  if (!claimed) return token;
  if (valid) {
    sh->kind = kind;
    sh->size = static_cast<uint32_t>(size);
    sh->made_changes = before;
    std::memcpy(sh->figs, figs, size);
  }
  sh->read_us.store(valid ? now_us : INT64_MIN / 2, std::memory_order_relaxed);
  const uint32_t next = writing + 1 == 0 ? 2 : writing + 1;
  sh->state.store((static_cast<uint64_t>(next) << 32) | bit, std::memory_order_release);
  SHARED_SEQUENCE_WAKE(&sh->state);
  return token;
}

bool PI_NODE_LOOKS_UNCHANGED(const PI_LOOKS_TOKEN& token) {
  if (!token.valid) return false;
  SHARED_LOOKS* sh = shared_looks();
  return sh != nullptr && sh->changes.load(std::memory_order_acquire) == token.changes;
}

void PI_NODE_LOOKS_CHANGE(bool begin) {
  SHARED_LOOKS* sh = shared_looks();
  if (sh == nullptr) return;
  sh->changes.fetch_add(begin ? 1 : uint64_t{1} << 32, std::memory_order_acq_rel);
}

void PI_NODE_LOOKS_CLAIM_FOR_TEST() {
  SHARED_LOOKS* sh = shared_looks();
  if (sh == nullptr) return;
  uint64_t st = sh->state.load(std::memory_order_relaxed);
  const uint32_t seq = static_cast<uint32_t>(st >> 32);
  const uint32_t writing = (seq & 1) != 0 ? seq + 2 : seq + 1;
  if (sh->state.compare_exchange_strong(st, static_cast<uint64_t>(writing) << 32, std::memory_order_acquire))
    sh->read_us.store(PLAT_REAL_MONO_US(), std::memory_order_relaxed);
}
