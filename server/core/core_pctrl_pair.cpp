// Process control in a process pair: the child table checkpointed to the
// backup at each start, release and mark-down of a child, and the backup
// that takes over rebuilding the table and opening each live child (which
// adopts it) instead of starting a new one.
//
// The area (big-endian): int16 entry count, then per entry
//   0 type, 2 request code, 4 kind, 6 role, 8 cpu, 10 lifetime, 12 notice,
//   14 priority, 16 int16 down, 18 int64 client id, 26 int64 starts,
//   34 int16 name length, 36 48 bytes name, 84 the handle (ten words),
//   104 int16 key length, 106 the key.
// Persistent entries come first, so that a table too large for the area
// loses transient ones only.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/core_pctrl.h"
#include "platform/base/bigendian.h"
#include "platform/base/clock.h"
#include "platform/base/errors.h"
#include "platform/proc/pair.h"
#include "platform/proc/proc.h"
#include "platform/proc/registry.h"
#include "platform/time/time.h"
#include "runtime/lb_logmsg.h"
#include "runtime/tds.h"

namespace {

constexpr int32_t ENTRY_FIXED = 106;

void put_entry(std::vector<char>& b, const PCTRL_ENTRY& e) {
  int16_t kl = std::clamp<int16_t>(e.key_length, 0, 600);
  int16_t nl = std::clamp<int16_t>(e.name_length, 0, PCTRL_NAME_MAX);
  size_t at = b.size();
  b.resize(at + ENTRY_FIXED + static_cast<size_t>(kl), 0);
  char* p = b.data() + at;
  const int16_t words[] = {e.type, e.request_code, e.kind, e.role, e.cpu, e.lifetime, e.notice, e.priority, e.down};
  for (size_t i = 0; i < 9; ++i) be_put_i16(p, 2 * i, words[i]);
  be_put_i64(p, 18, e.client_id);
  be_put_i64(p, 26, e.starts);
  be_put_i16(p, 34, nl);
  std::memcpy(p + 36, e.name, static_cast<size_t>(nl));
  for (size_t i = 0; i < 10; ++i) be_put_i16(p, 84 + 2 * i, e.handle[i]);
  be_put_i16(p, 104, kl);
  std::memcpy(p + ENTRY_FIXED, e.key, static_cast<size_t>(kl));
}

int64_t now_us() { return JULIANTIMESTAMP(JT_PROCESSOR); }

}  // namespace

void PCTRL_CHECKPOINT(const PCTRL_CONTROL& c) {
  // Only children that wait for the pair can be taken over.
  if (PLAT_PAIR_IS_BACKUP() || PCTRL_ADOPTION_WAIT() <= 0) return;
  std::vector<char> b(2, 0);
  int16_t count = 0;
  for (int16_t lifetime : {PCTRL_PERSISTENT, PCTRL_TRANSIENT}) {
    int32_t i = -1;
    void* p = nullptr;
    while (LB_AMS_GET_NEXT_ELEMENT(c.entries, i, p)) {
      const auto* e = static_cast<const PCTRL_ENTRY*>(p);
      if (e->lifetime != lifetime || e->starts == 0) continue;
      if (b.size() + ENTRY_FIXED + static_cast<size_t>(std::max<int16_t>(e->key_length, 0)) > PAIR_AREA_MAX) break;
      put_entry(b, *e);
      ++count;
    }
  }
  be_put_i16(b.data(), 0, count);
  // No backup (201) is no fault: the table goes along when one is made.
  CHECKPOINTX(PCTRL_CHECKPOINT_AREA_ID, b.data(), static_cast<int32_t>(b.size()));
}

int32_t PCTRL_ADOPT_CHILDREN(PCTRL_CONTROL& c) {
  std::vector<char> b(PAIR_AREA_MAX);
  int32_t n = PLAT_CHECKPOINT_STORED(PCTRL_CHECKPOINT_AREA_ID, b.data(), PAIR_AREA_MAX);
  if (n < 2) return 0;
  int16_t count = be_get_i16(b.data(), 0);
  int32_t at = 2, adopted = 0;
  for (int16_t k = 0; k < count && at + ENTRY_FIXED <= n; ++k) {
    const char* p = b.data() + at;
    int16_t kl = std::clamp<int16_t>(be_get_i16(p, 104), 0, 600);
    if (at + ENTRY_FIXED + kl > n) break;
    at += ENTRY_FIXED + kl;
    int32_t index = -1;
    void* a = nullptr;
    if (!LB_AMS_ALLOCATE(c.entries, index, sizeof(PCTRL_ENTRY), a)) break;
    auto* e = static_cast<PCTRL_ENTRY*>(a);
    std::memset(e, 0, sizeof *e);
    e->index = index;
    e->type = be_get_i16(p, 0);
    e->request_code = be_get_i16(p, 2);
    e->kind = be_get_i16(p, 4);
    e->role = be_get_i16(p, 6);
    e->cpu = be_get_i16(p, 8);
    e->lifetime = be_get_i16(p, 10);
    e->notice = be_get_i16(p, 12);
    e->priority = be_get_i16(p, 14);
    e->client_id = be_get_i64(p, 18);
    e->starts = be_get_i64(p, 26);
    e->name_length = std::clamp<int16_t>(be_get_i16(p, 34), 0, PCTRL_NAME_MAX);
    std::memcpy(e->name, p + 36, static_cast<size_t>(e->name_length));
    for (size_t i = 0; i < 10; ++i) e->handle[i] = be_get_i16(p, 84 + 2 * i);
    e->key_length = kl;
    std::memcpy(e->key, p + ENTRY_FIXED, static_cast<size_t>(kl));
    e->file = -1;
    e->last_use = e->started_at = now_us();
    LB_MQUEUE_INIT(e->queue);
    // A live child is opened, which adopts it, and its end watched (it is
    // no child process of this one); the entry of one that has gone is
    // dropped, and made again by the next message for it, as in a new
    // family.
    PLAT_PROC_REC r;
    if (be_get_i16(p, 16) == 0 && PLAT_PROC_OF_HANDLE(e->handle, &r)) {
      std::string link = std::string(e->name, static_cast<size_t>(e->name_length)) + ".#KAVO";
      int16_t f = -1;
      // A child that does not answer (held in a debugger, stuck) holds up
      // the takeover no longer than the probe time, and is not adopted.
      auto limit_cs = static_cast<int32_t>(std::max<int64_t>(PLAT_REAL_TO_NODE_US(PCTRL_PROBE_REAL_US) / 10000, 1));
      if (TDS_FILE_OPEN_NOWAIT(limit_cs, link.data(), static_cast<int16_t>(link.size()), &f) == 0 && f >= 0 &&
          PLAT_PROC_WATCH_END(e->handle) == FEOK) {
        e->file = f;
        ++adopted;
        continue;
      }
      if (f >= 0) TDS_FILE_CLOSE(&f);
    }
    LB_MQUEUE_RELEASE(e->queue);
    LB_AMS_DEALLOCATE(c.entries, index);
  }
  PCTRL_CHECKPOINT(c);
  return adopted;
}
