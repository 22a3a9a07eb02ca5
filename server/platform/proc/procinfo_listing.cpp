// Process information's listing of the host's processes by CPU: the identity
// of a process (its CPU and PIN) and the listing of /proc shared by a node's
// processes.
#include "platform/proc/procinfo_parts.h"
#include "platform/proc/shared_sequence.h"

namespace pi_parts {

// ---- the listing of /proc shared by a node's processes ----
//
// <node>/proc/listing holds the last listing one of the node's processes
// made, for the others that share listings (PI_SHARE_LISTING): a state word
// (sequence number << 32 | the CPUs whose first call it served; an odd
// sequence number while a listing is written), when it was made, and the
// pids. A process takes a listing not yet served a first call of the same
// CPU and at most kSharedFreshUs old, else lists and writes its listing
// there when no other process is writing one. The calls of a search that go
// on from a PIN use the listing its first call had (kListingPassUs).

// ---- candidates ----

// ---- identity: the CPU a process runs on, its PIN ----

// The logical CPU of a core: k for the cores k, k+16, ... (folded into the
// node's CPUs when the node has fewer).
int16_t logical_of_core(int32_t core) {
  int16_t n = PI_CPU_COUNT();
  if (core < 0) core = 0;
  int k = core % 16;
  return static_cast<int16_t>(k < n ? k : k % n);
}

bool pid_live(int32_t pid) { return kill(pid, 0) == 0 || errno == EPERM; }

// The PIN of a process read at this moment on cpu; its slot learns the CPU.
int32_t identity_of(int32_t pid, uint64_t seq, int16_t cpu) {
  PIN_MAP* m = PI_PINS();
  if (m == nullptr) return pid < PIN_COUNT ? pid : PIN_NONE;
  int32_t pin = PIN_FIND(*m, pid, seq);
  if (pin < 0) pin = PIN_ASSIGN(*m, pid, seq, cpu, pid_live);
  if (pin < 0) return PIN_NONE;
  PIN_SLOT* s = PIN_SLOT_OF(*m, pin);
  if (s->cpu.load(std::memory_order_relaxed) != cpu) {
    s->cpu.store(cpu, std::memory_order_relaxed);
    s->flags.fetch_or(PIN_MOVED, std::memory_order_relaxed);
  }
  return pin;
}

SHARED_LISTING* shared_listing() {
  static PI_NODE_SHARED_SLOT slot;
  return static_cast<SHARED_LISTING*>(PI_NODE_SHARED_CURRENT(slot, "listing", sizeof(SHARED_LISTING)));
}

// Takes the node's last listing into pids when the rule allows it (and, for
// a first call, marks the CPU served). *listed_at: when it was made.
bool take_shared(SHARED_LISTING* sh, uint32_t bit, bool first_call, int64_t now_us, std::vector<LISTED>& pids,
                 int64_t* listed_at) {
  uint64_t st = sh->state.load(std::memory_order_acquire);
  for (;;) {
    uint32_t seq = static_cast<uint32_t>(st >> 32);
    if ((seq & 1) != 0 || seq == 0) return false;
    if (first_call && (st & bit)) return false;
    int64_t at = sh->listed_us.load(std::memory_order_relaxed);
    uint32_t n = sh->count.load(std::memory_order_relaxed);
    if (now_us - at >= kSharedFreshUs || now_us < at || n > kSharedPidsMax) return false;
    *listed_at = at;
    pids.assign(sh->pids, sh->pids + n);
    std::atomic_thread_fence(std::memory_order_acquire);
    uint64_t again = sh->state.load(std::memory_order_relaxed);
    if (static_cast<uint32_t>(again >> 32) != seq) return false;  // written meanwhile
    for (size_t i = 1; i < pids.size(); ++i)
      if (pids[i].pid <= pids[i - 1].pid) return false;  // not a whole listing
    if (!first_call) return true;
    if (sh->state.compare_exchange_weak(again, again | bit, std::memory_order_acq_rel)) return true;
    st = again;  // another CPU was marked meanwhile: check again
  }
}

// Claims the writing of the next listing: false when another process is
// writing one (a writer that has not finished within a second is taken to
// have died) or claimed it first. *writing is the odd sequence number held.
bool claim_shared(SHARED_LISTING* sh, int64_t now_us, uint32_t* writing) {
  uint64_t st = sh->state.load(std::memory_order_relaxed);
  uint32_t seq = static_cast<uint32_t>(st >> 32);
  *writing = seq + 1;
  if ((seq & 1) != 0) {
    if (now_us - sh->listed_us.load(std::memory_order_relaxed) < 1000000) return false;
    *writing = seq + 2;
  }
  if (!sh->state.compare_exchange_strong(st, static_cast<uint64_t>(*writing) << 32, std::memory_order_acquire))
    return false;
  sh->listed_us.store(now_us, std::memory_order_relaxed);  // when the claim was made, while it is odd
  std::atomic_thread_fence(std::memory_order_release);
  return true;
}

// Writes the claimed listing for the others (too many pids: none).
void publish_shared(SHARED_LISTING* sh, uint32_t writing, uint32_t served, int64_t listed_us,
                    const std::vector<LISTED>& pids) {
  uint32_t n = pids.size() > kSharedPidsMax ? 0 : static_cast<uint32_t>(pids.size());
  sh->listed_us.store(pids.size() > kSharedPidsMax ? 0 : listed_us, std::memory_order_relaxed);
  sh->count.store(n, std::memory_order_relaxed);
  std::memcpy(sh->pids, pids.data(), n * sizeof(LISTED));
  uint32_t next = writing + 1 == 0 ? 2 : writing + 1;
  sh->state.store((static_cast<uint64_t>(next) << 32) | served, std::memory_order_release);
  SHARED_SEQUENCE_WAKE(&sh->state);
}

// True while another process is writing a listing (claimed under a second ago).
bool being_written(SHARED_LISTING* sh, int64_t now_us) {
  uint64_t st = sh->state.load(std::memory_order_acquire);
  return ((st >> 32) & 1) != 0 && now_us - sh->listed_us.load(std::memory_order_relaxed) < 1000000;
}

// Waits up to us for the listing being written to be published (the writer
// wakes the waiters): one wake-up, not a look every half millisecond.
void wait_published(SHARED_LISTING* sh, int64_t us) {
  const uint32_t seq = static_cast<uint32_t>(sh->state.load(std::memory_order_acquire) >> 32);
  if ((seq & 1) == 0) return;
  SHARED_SEQUENCE_WAIT(&sh->state, seq, us);
}


// The kept files of processes a listing (ascending by pid) no longer names
// are closed.
void forget_unlisted(const std::vector<LISTED>& pids) {
  KEPT_TABLE& t = kept();
  std::vector<int32_t> gone;
  for (auto& [pid, k] : t.procs)
    if (!std::binary_search(pids.begin(), pids.end(), LISTED{pid, 0, 0},
                            [](const LISTED& a, const LISTED& b) { return a.pid < b.pid; }))
      gone.push_back(pid);
  for (int32_t pid : gone) kept_forget(pid);
}

// The PIN and CPU of every listed pid: those of its slot (the CPU of its
// last reading); a pid the table does not know yet is read now.
void identify(std::vector<LISTED>& pids) {
  PIN_MAP* m = PI_PINS();
  for (LISTED& l : pids) {
    int32_t pin = m != nullptr ? PIN_FIND_PID(*m, l.pid) : -1;
    if (pin >= 0) {
      l.pin = static_cast<uint16_t>(pin);
      l.cpu = PIN_SLOT_OF(*m, pin)->cpu.load(std::memory_order_relaxed);
      continue;
    }
    PI_PROC q;
    if (!real_process(l.pid, &q)) continue;  // gone meanwhile: cpu -1
    l.pin = static_cast<uint16_t>(q.pin);
    l.cpu = q.cpu;
  }
}
void release_unlisted(const std::vector<LISTED>& pids, int64_t now_us, SHARED_LISTING* sh) {
  static int64_t last = 0;
  PIN_MAP* m = PI_PINS();
  if (m == nullptr || (last != 0 && now_us - last < 1000000)) return;
  if (sh != nullptr) {
    const uint32_t now_s = static_cast<uint32_t>(now_us / 1000000);
    uint32_t was = sh->released_s.load(std::memory_order_relaxed);
    if ((was != 0 && now_s - was < kReleaseEveryS && now_s >= was) ||
        !sh->released_s.compare_exchange_strong(was, now_s == 0 ? 1 : now_s, std::memory_order_relaxed))
      return;
  }
  last = now_us;
  PIN_RELEASE_ENDED(*m, [&](int32_t pid, uint64_t) {
    return std::binary_search(pids.begin(), pids.end(), LISTED{pid, 0, 0},
                              [](const LISTED& a, const LISTED& b) { return a.pid < b.pid; });
  });
}
std::list<PASS_LISTING>& pass_listings() {
  static std::list<PASS_LISTING> passes;
  return passes;
}

// The listing of the current search: the one it was given at its first
// call, else a listing of /proc made now that becomes its own.
const std::vector<LISTED>& host_pids(int16_t cpu, bool first_call) {
  if (current_pass == nullptr) return host_pids_listed(cpu, first_call);
  std::list<PASS_LISTING>& passes = pass_listings();
  if (*current_pass != 0)
    for (auto it = passes.begin(); it != passes.end(); ++it)
      if (it->id == *current_pass) {
        passes.splice(passes.begin(), passes, it);
        return passes.front().pids;
      }
  static uint32_t made = 0;
  const std::vector<LISTED>& now = host_pids_listed(cpu, first_call, true);
  if (++made == 0) made = 1;
  // The process's own pid in the number: a search carried on by another
  // process of the node finds no listing of this one under it.
  *current_pass = (static_cast<uint64_t>(static_cast<uint32_t>(getpid())) << 32) | made;
  passes.push_front(PASS_LISTING{*current_pass, now});
  while (passes.size() > kPassesKept) passes.pop_back();
  return passes.front().pids;
}

// The host's pids, ascending, each with its PIN and CPU. A listing serves
// the next 20 ms: the first call of each CPU and the calls that go on from a
// PIN, so that one pass over every CPU reads /proc once; a process's own
// listing serves the rest of a longer pass too (kListingPassUs). A second
// first call for a CPU lists again. A process that shares listings takes
// them from the node's other processes under the 20 ms rule. anew: a new
// listing whatever the rule.
const std::vector<LISTED>& host_pids_listed(int16_t cpu, bool first_call, bool anew) {
  static std::vector<LISTED> pids;
  static int64_t listed_us = 0;
  static bool listed = false;
  static uint32_t served = 0;  // CPUs whose first call this listing served
  int64_t now_us = PLAT_REAL_MONO_US();
  uint32_t bit = 1u << (cpu & 15);
  SHARED_LISTING* sh = share_listing ? shared_listing() : nullptr;
  uint32_t writing = 0;
  bool claimed = false;
  if (sh != nullptr) {
    // The calls that go on from a PIN keep the listing of the search's
    // first call (its PIN order is theirs).
    if (!anew && !first_call && listed && now_us >= listed_us && now_us - listed_us < kListingPassUs) return pids;
    // The node's listing; while another process writes one (the family's
    // collectors start their intervals together), it is waited for, up to
    // 5 ms.
    for (const int64_t wait_until = now_us + 5000;;) {
      if (!anew && take_shared(sh, bit, first_call, now_us, pids, &listed_us)) {
        listed = true;
        forget_unlisted(pids);
        return pids;
      }
      claimed = claim_shared(sh, now_us, &writing);
      if (claimed || now_us >= wait_until || !being_written(sh, now_us)) break;
      wait_published(sh, wait_until - now_us);
      now_us = PLAT_REAL_MONO_US();
    }
  } else {
    const int64_t age = now_us - listed_us;
    const bool again = first_call && (served & bit) != 0;
    const bool onward = !first_call || (served & ~(bit - 1)) == 0;
    bool fresh = !anew && listed && age >= 0 && !again && (age < kListingFreshUs || (onward && age < kListingPassUs));
    if (first_call) served = fresh ? served | bit : bit;
    if (fresh) return pids;
  }
  pids.clear();
  listed = true;
  listed_us = now_us;
  if (sh != nullptr) served = bit;
  DIR* d = opendir("/proc");
  if (d != nullptr) {
    while (dirent* e = readdir(d)) {
      const char* s = e->d_name;
      if (*s < '1' || *s > '9') continue;
      char* end = nullptr;
      long pid = std::strtol(s, &end, 10);
      if (*end != '\0') continue;
      pids.push_back(LISTED{static_cast<int32_t>(pid), -1, 0});
    }
    closedir(d);
    std::sort(pids.begin(), pids.end(), [](const LISTED& a, const LISTED& b) { return a.pid < b.pid; });
    release_unlisted(pids, now_us, sh);
    identify(pids);
  }
  if (claimed) {
    if (d == nullptr) pids.clear();
    publish_shared(sh, writing, first_call ? bit : 0, d == nullptr ? 0 : now_us, pids);
  }
  // The node's other processes wait for the listing, not for this process's
  // closing of its own files of the processes it no longer names.
  if (d != nullptr) forget_unlisted(pids);
  return pids;
}

}  // namespace pi_parts
