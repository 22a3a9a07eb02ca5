// The opener table's answers to the system messages about CPUs, nodes and
// the other member of this process's pair: the openers that ran in a failed
// CPU or node are closed half by half, the backup is created again where it
// is wanted (and checkpointed), and the process's CPU use is held under its
// limit. The table itself: lb_otable.cpp.
#include "runtime/lb_otable.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <tuple>
#include <utility>

#include "platform/base/bigendian.h"
#include "platform/base/errors.h"
#include "platform/io/fileio.h"
#include "platform/proc/pair.h"
#include "platform/proc/proc.h"
#include "platform/proc/procinfo.h"
#include "platform/time/time.h"
#include "runtime/lb_otable_parts.h"
#include "runtime/lb_proc.h"

using namespace otable_parts;

namespace {

// The checkpoint area of the pair words: backup wanted, primary CPU, backup
// CPU, auto-stop (big-endian).
constexpr int16_t OT_PAIR_AREA = 32001;
// Holds the pair words as four big-endian 16-bit values. LB_OTABLE_CHECKPOINT fills it in the
// primary; in a backup CHECKMONITOR receives into it and pair_from_area unpacks it.
char g_pair_area[8];

// A percent of 0 means no limit. The last_ pair marks where the current measuring window began;
// the start_ pair and total_delay are kept for LB_OTABLE_CPU_LIMIT_INFO. Times are in
// microseconds.
struct CPU_LIMIT {
  int16_t percent = 0;
  int64_t last_elapsed = 0, last_cpu = 0;
  int64_t start_elapsed = 0, start_cpu = 0;
  int64_t total_delay = 0;
};
CPU_LIMIT g_limit;

// A process handle is ten big-endian words, 20 bytes. When the message ends before that, h is left
// unset and must not be used.
bool handle_at(const char* msg, int16_t count, int offset, int16_t* h) {
  if (count < offset + 20) return false;
  for (int i = 0; i < 10; ++i) h[i] = be_get_i16(msg, static_cast<size_t>(offset + 2 * i));
  return true;
}

// Whether a handle in a message names the other member of this pair.
bool other_member(const char* msg, int16_t count, int offset) {
  int16_t h[10], me[10];
  if (!handle_at(msg, count, offset, h)) return false;
  PROCESSHANDLE_GETMINE_(me);
  // Result 1 means the same pair but another process; this process itself would compare as 2.
  return PROCESSHANDLE_COMPARE_(me, h) == 1;
}

// Turns the CPU time used since the last check into the elapsed time it should have spanned at the
// limit, and sleeps for the difference. At 25 percent, 500000 used in 1200000 elapsed should have
// spanned 2000000, so the wait is 800000 / 10000 = 80 hundredths of a second.
void cpu_limit_check() {
  if (g_limit.percent <= 0) return;
  int64_t cpu = MYPROCESSTIME();
  int64_t now = JULIANTIMESTAMP(JT_PROCESSOR);
  // The timer fires once, so each check arms the next; without this the limit would lapse. At 25
  // percent it runs for 0.25 seconds of CPU time, which at the limit is one second elapsed.
  LB_SIGNALPROCESSTIMEOUT(g_limit.percent, -1, -1);
  int64_t used = cpu - g_limit.last_cpu, elapsed = now - g_limit.last_elapsed;
  g_limit.last_cpu = cpu;
  g_limit.last_elapsed = now;
  int64_t wait = (used * 100 / g_limit.percent - elapsed) / 10000;
  if (wait > 0) {
    DELAY(static_cast<int32_t>(std::min<int64_t>(wait, INT32_MAX)));
    g_limit.total_delay += wait * 10000;
    // The window restarts after the sleep. Otherwise the delay would count as elapsed time in the
    // next check and earn the process extra CPU.
    g_limit.last_elapsed = JULIANTIMESTAMP(JT_PROCESSOR);
  }
}

}  // namespace

namespace otable_parts {

int16_t pair_sysmsg(const char* msg, int16_t count, int16_t tag, int32_t* data_opener, int16_t* last_pass) {
  int16_t num = be_get_i16(msg, 0);
  switch (num) {
    case -2:
    case -100:
    case -110: {
      int16_t t = tag;
      // The message is answered before any opener is closed, through a copy of the tag because the
      // reply routine takes a pointer.
      LB_OTABLE_REPLY(nullptr, 0, nullptr, &t, 0);
      // While backup_running is set LB_OTABLE_CREATE_BACKUP does nothing, so the loss of the
      // backup's CPU must clear it before a later message -3 can bring the backup back.
      if (num == -2 && count >= 4 && ot.pair.backup_running && be_get_i16(msg, 2) == ot.pair.backup_cpu)
        ot.pair.backup_running = 0;
      return cpu_failure(msg, count, data_opener, last_pass);
    }
    case -3:
      LB_OTABLE_CREATE_BACKUP();
      return OT_RC_SYSMSG;
    case -26:
      // A parameter of -1 is what the limit's own timer is armed with; time-outs with another
      // parameter are left to the caller.
      if (count >= 4 && be_get_i16(msg, 2) == -1) cpu_limit_check();
      return OT_RC_SYSMSG;
    case -101:
      if (!other_member(msg, count, 2)) return OT_RC_SYSMSG;
      ot.pair.backup_running = 0;
      LB_OTABLE_CREATE_BACKUP();
      return OT_RC_DONE;
    case -102:
      if (!other_member(msg, count, 6)) return OT_RC_SYSMSG;
      LB_OTABLE_CREATE_BACKUP2(msg, count);
      return OT_RC_DONE;
    default:
      return OT_RC_SYSMSG;
  }
}

// One step of closing the openers that ran in a failed CPU (or node): one
// half per call, last pass 0; when nothing is left to close, the closed
// entries without requests go, last pass -1 and result 1.
int16_t cpu_failure(const char* msg, int16_t count, int32_t* data_opener, int16_t* last_pass) {
  int16_t num = be_get_i16(msg, 0);
  int32_t node = 0;
  int16_t cpu = 0;
  bool any = true;
  if (num == -2) {
    node = LB_MYNODENUMBER();
    cpu = count >= 4 ? be_get_i16(msg, 2) : -1;
  } else if (num == -100) {
    node = count >= 6 ? be_get_i32(msg, 2) : -1;
    cpu = count >= 8 ? be_get_i16(msg, 6) : -1;
  } else {
    node = count >= 12 ? be_get_i32(msg, 8) : -1;
    // The index sorts by node first, so the lowest possible key of the node finds its first
    // opener, and that opener's CPU is the one worked on in this call. If the search lands on
    // another node, nothing is left to close.
    auto it = ot.index.lower_bound(IKEY{node, INT16_MIN, INT32_MIN, INT16_MIN});
    any = it != ot.index.end() && std::get<0>(it->first) == node;
    cpu = any ? std::get<1>(it->first) : 0;
  }
  *last_pass = 0;
  if (any) {
    for (int32_t n = 1; n <= LB_OTABLE_MAX_ENTRY(); ++n) {
      OT_ENTRY* e = LB_OTABLE_ENTRY(n);
      if (e == nullptr || e->closed || e->primary.node != node) continue;
      // The backup half is tested first, so an opener with both halves in the failed CPU loses its
      // backup before its primary.
      if (e->backup_file != 0 && e->backup.node == node && e->backup.cpu == cpu)
        return close_which(e, false, data_opener);
      if (e->primary_file != 0 && e->primary.cpu == cpu) return close_which(e, true, data_opener);
    }
  }
  // Reached when no half matched. Entries with requests in progress stay, since those requests
  // still refer to them.
  for (int32_t n = 1; n <= LB_OTABLE_MAX_ENTRY(); ++n)
    if (OT_ENTRY* e = LB_OTABLE_ENTRY(n); e != nullptr && e->closed && e->in_progress <= 0)
      LB_OTABLE_UT_OPENER_REMOVE(e);
  *last_pass = -1;
  return OT_RC_SYSMSG;
}

}  // namespace otable_parts

namespace {

// A CPU that answers for the backup.
bool cpu_counts(int16_t cpu) {
  // Lets callers pass own + 1 or own - 1 unchecked: 16 and -1 simply do not count.
  if (cpu < 0 || cpu > 15) return false;
  int16_t attr = 2, v = 0, len = 0;
  return PROCESSOR_GETINFOLIST_(nullptr, 0, cpu, &attr, 1, &v, 1, &len) == 0;
}

// Tries the next CPU up, then the next down, then goes downward with a wrap from 0 to 15. From CPU
// 3 the order is 4, 2, then 2, 1, 0, 15, 14 and so on.
int16_t choose_backup_cpu() {
  int16_t own = LB_MYCPU();
  if (cpu_counts(static_cast<int16_t>(own + 1))) return static_cast<int16_t>(own + 1);
  if (cpu_counts(static_cast<int16_t>(own - 1))) return static_cast<int16_t>(own - 1);
  int16_t c = static_cast<int16_t>(own - 1);
  for (int i = 0; i < 16; ++i) {
    if (c < 0) c = 15;
    if (c != own && cpu_counts(c)) return c;
    --c;
  }
  // No other CPU answered; the result still differs from the process's own CPU.
  return own == 1 ? 0 : 1;
}

// The offsets must match those in LB_OTABLE_CHECKPOINT. backup_running is not carried over, so the
// takeover sets it itself.
void pair_from_area() {
  ot.pair.backup_wanted = be_get_i16(g_pair_area, 0);
  ot.pair.primary_cpu = be_get_i16(g_pair_area, 2);
  ot.pair.backup_cpu = be_get_i16(g_pair_area, 4);
  ot.pair.autostop = be_get_i16(g_pair_area, 6);
}

}  // namespace

// Argument -3 asks for the current backup CPU, -1 changes nothing, -2 chooses a CPU, and another
// number is taken as given. The CPU returned is the one recorded, even if the creation failed.
int16_t LB_OTABLE_BACKUPCPU(int16_t cpu) {
  if (cpu == -3) return ot.pair.backup_wanted ? ot.pair.backup_cpu : -1;
  if (cpu == -1) return -1;
  if (cpu == -2) cpu = choose_backup_cpu();
  ot.pair.backup_wanted = -1;
  ot.pair.primary_cpu = LB_MYCPU();
  ot.pair.backup_cpu = cpu;
  LB_OTABLE_CREATE_BACKUP();
  return cpu;
}

// A result of -1 means only that PROCESS_CREATE_ reported no error. backup_running is set later,
// when LB_OTABLE_CREATE_BACKUP2 has handled message -102.
int16_t LB_OTABLE_CREATE_BACKUP() {
  if (!ot.pair.backup_wanted || ot.pair.backup_running) return 0;
  // After a takeover this process runs in the former backup CPU. With primary 2 and backup 3, a
  // takeover in 3 swaps them, so the new backup goes to CPU 2.
  if (LB_MYCPU() != ot.pair.primary_cpu) std::swap(ot.pair.primary_cpu, ot.pair.backup_cpu);
  char prog[64];
  int16_t plen = 0;
  if (PROCESS_GETINFO_(nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr,
                       nullptr, nullptr, nullptr, prog, sizeof prog, &plen) != FEOK ||
      plen <= 0)
    return 0;
  // This platform has no swap files: the backup's memory is its own.
  int16_t detail = 0;
  int16_t e = PROCESS_CREATE_(prog, plen, nullptr, 0, nullptr, 0, nullptr, 0, -1, ot.pair.backup_cpu, nullptr,
                              &detail, 3, nullptr, 0, nullptr, 0, nullptr, 1);
  return e == FEOK ? -1 : 0;
}

// The new process must get its startup messages before anything is checkpointed to it, and it
// counts as running only after both steps.
int16_t LB_OTABLE_CREATE_BACKUP2(const char* msg, int16_t count) {
  if (count < 28 || be_get_i16(msg, 26) != 0) return 0;
  if (!LB_OTABLE_CREATE_BACKUP_SM(msg, count)) return 0;
  LB_CHECKPOINT_BACKUP();
  // A backup that took over without these words would find backup_wanted 0 and stop itself in
  // LB_OTABLE_NORMAL_STARTUP.
  LB_OTABLE_CHECKPOINT();
  ot.pair.backup_running = -1;
  return -1;
}

int16_t LB_OTABLE_CREATE_BACKUP_SM(const char* msg, int16_t count) {
  if (count < 32) return 0;
  int16_t dlen = be_get_i16(msg, 30);
  // The new process's name starts at byte 40 and must lie wholly within the message.
  if (dlen <= 0 || 40 + dlen > count) return 0;
  int16_t f = -1;
  if (FILE_OPEN_(msg + 40, dlen, &f) != FEOK || f < 0) return 0;
  bool ok = true;
  // After the first failure the later writes do nothing. Error 70 is accepted for the startup text
  // alone.
  auto write = [&](const char* text, int16_t len, bool allow70) {
    if (!ok) return;
    if (len <= 0) {
      ok = false;
      return;
    }
    int16_t err = FEOK;
    if (WRITEX(f, text, len) != PLAT_CCE) FILE_GETINFO_(f, &err);
    if (err != FEOK && !(allow70 && err == 70)) ok = false;
  };
  // Sized for the PARAM text, the largest of the three kinds that share it.
  char buf[1028];
  write(buf, SMU_STARTUP_GETTEXT_("*ALL*", 5, buf, 594), true);
  int16_t assigns = SMU_MESSAGE_CHECKNUMBER_(-2);
  for (int16_t i = 1; ok && i <= assigns; ++i) write(buf, SMU_ASSIGN_GETTEXT_("*ALL*", 5, i, buf, 108), false);
  if (ok && SMU_MESSAGE_CHECKNUMBER_(-3) > 0) write(buf, SMU_PARAM_GETTEXT_("*ALL*", 5, buf, 1028), false);
  FILE_CLOSE_(f);
  return ok ? -1 : 0;
}

void LB_OTABLE_CHECKPOINT() {
  be_put_i16(g_pair_area, 0, ot.pair.backup_wanted);
  be_put_i16(g_pair_area, 2, ot.pair.primary_cpu);
  be_put_i16(g_pair_area, 4, ot.pair.backup_cpu);
  be_put_i16(g_pair_area, 6, ot.pair.autostop);
  CHECKPOINTX(OT_PAIR_AREA, g_pair_area, sizeof g_pair_area);
}

// Returns -1 at once for a process that is not a backup. A backup stays in CHECKMONITOR and
// returns 0 only after it has taken over.
int16_t LB_OTABLE_NORMAL_STARTUP() {
  const int16_t attrs[] = {47, 62};
  int16_t v[2] = {0, 0}, len = 0;
  if (PROCESS_GETINFOLIST_(-1, nullptr, nullptr, 0, nullptr, attrs, 2, v, 2, &len) != PI_OK) return -1;
  int16_t w47 = be_get_i16(reinterpret_cast<const char*>(v), 0);
  int16_t w62 = be_get_i16(reinterpret_cast<const char*>(v), 2);
  if (w62 == 0 || w47 != 0) return -1;
  std::memset(g_pair_area, 0, sizeof g_pair_area);
  // The area must be known before CHECKMONITOR, which is where the primary's checkpoints arrive.
  PLAT_CHECKPOINT_AREA(OT_PAIR_AREA, g_pair_area, sizeof g_pair_area);
  int16_t reason = CHECKMONITOR();
  pair_from_area();
  if (!ot.pair.backup_wanted) PROCESS_STOP_(nullptr, 0, 1);
  int16_t low = static_cast<int16_t>(reason & 0xFF);
  if (low == 0 || low == 1 || low == 2) {
    ot.pair.backup_running = 0;
    // The words now come from the old primary, so this call also swaps the two CPUs.
    LB_OTABLE_CREATE_BACKUP();
  }
  return 0;
}

// Returns the previous percent. A value outside 0 to 99 changes nothing and so serves as a query.
int16_t LB_OTABLE_CPU_LIMIT(int16_t percent) {
  int16_t before = g_limit.percent;
  if (percent < 0 || percent > 99) return before;
  if (before == 0 && percent > 0) {
    g_limit.start_elapsed = g_limit.last_elapsed = JULIANTIMESTAMP(JT_PROCESSOR);
    g_limit.start_cpu = g_limit.last_cpu = MYPROCESSTIME();
    g_limit.total_delay = 0;
    g_limit.percent = percent;
    LB_SIGNALPROCESSTIMEOUT(percent, -1, -1);
  } else {
    // A change between two limits keeps the window and the running timer. With 0, the next check
    // returns without arming another.
    g_limit.percent = percent;
  }
  return before;
}

void LB_OTABLE_CPU_LIMIT_INFO(int64_t* start_elapsed, int64_t* start_cpu, int64_t* total_delay) {
  if (start_elapsed) *start_elapsed = g_limit.start_elapsed;
  if (start_cpu) *start_cpu = g_limit.start_cpu;
  if (total_delay) *total_delay = g_limit.total_delay;
}

// Does nothing by default. A program that defines its own version has it called before the pair
// words are checkpointed.
__attribute__((weak)) void LB_CHECKPOINT_BACKUP() {}
