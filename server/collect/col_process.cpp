// The CPU collector's process information.
#include "collect/col_process.h"

#include <algorithm>
#include <ctime>
#include <cstring>
#include <string>
#include <unordered_map>

#include "collect/col_sample.h"
#include "history/hs_records.h"
#include "platform/base/bigendian.h"
#include "platform/node/node.h"
#include "platform/proc/procinfo.h"
#include "platform/proc/registry.h"
#include "platform/names/names.h"
#include "util/ut_fileinfo.h"
#include "util/ut_procinfo.h"

namespace {

constexpr int16_t kAttrs[13] = {38, 42, 43, 31, 32, 30, 54, 53, 2, 47, 55, 56, 57};

uint16_t flags_of(const uint8_t* rec) { return be_get_u16(rec, PR_FLAGS); }
void set_flags(uint8_t* rec, uint16_t f) { be_put_u16(rec, PR_FLAGS, f); }

void put_text(uint8_t* rec, int len_off, int off, int max, const char* s, int n) {
  if (n < 0) n = 0;
  if (n > max) n = max;
  std::memset(rec + off, 0, static_cast<size_t>(max));
  if (n > 0) std::memcpy(rec + off, s, static_cast<size_t>(n));
  be_put_i16(rec, len_off, static_cast<int16_t>(n));
}

int64_t sample_started_count_add(uint8_t* sample, int off) {
  int32_t v = be_get_i32(sample, CS_COUNTERS + off) + 1;
  be_put_i32(sample, CS_COUNTERS + off, v);
  return v;
}

// Start and stop counting, then the history store's record. counted: the
// record's start was counted (and marked) in this pass already, by its raw copy.
void history_ap(const COL_PROCESS_CONFIG& cfg, COL_PROCESS& p, int16_t marker, int64_t t0, uint8_t* sample,
                MSG_BLOCK& block, bool counted = false) {
  uint16_t f = flags_of(p.rec);
  uint16_t marks = 0;
  if ((f & PRF_NEW) && !counted && be_get_i64(p.rec, PR_ENTRY + GE_CREATED) > t0) {
    sample_started_count_add(sample, CC_STARTED);
    if (f & PRF_TRACK) marks |= HPF_STARTED;
  }
  // A stop is counted when it was seen after the loop started.
  if ((f & PRF_ENDED) && be_get_i64(p.rec, PR_STOP_TIME) > t0) {
    sample_started_count_add(sample, CC_STOPPED);
    if (f & PRF_TRACK) marks |= HPF_STOPPED;
  }
  // A counted start or stop of a tracked process marks its history record
  // (the batching task's lists of started and stopped processes).
  if (!cfg.history.ap) return;
  if (marks != 0 && be_get_i16(p.hist, HR_REC_LENGTH) == HR_PROCESS_LENGTH)
    be_put_u16(p.hist, HP_FLAGS, static_cast<uint16_t>(be_get_u16(p.hist, HP_FLAGS) | marks));
  cfg.history.ap(p.rec, p.hist, marker, block);
}

void consol(const COL_PROCESS_CONFIG& cfg, COL_PROCESS& p) {
  if (cfg.history.consol) cfg.history.consol(p.rec, p.hist);
}

void end_record(const COL_PROCESS_CONFIG& cfg, COL_PROCESS& p, int64_t sample_time, int64_t t0, uint8_t* sample,
                MSG_BLOCK& block) {
  uint16_t f = flags_of(p.rec);
  f = static_cast<uint16_t>((f | PRF_ENDED | PRF_SEND) & ~PRF_NEW);
  set_flags(p.rec, f);
  be_put_i64(p.rec, PR_STOP_TIME, sample_time);
  consol(cfg, p);
  history_ap(cfg, p, 0, t0, sample, block);
}

// Whether the process of a record runs on, in another CPU now; time_us:
// its process time now.
bool runs_elsewhere(const COL_PROCESS_CONFIG& cfg, const COL_PROCESS& p, int64_t* time_us) {
  int16_t first = cfg.cpu;
  bool moved = false;
  return PI_PIN_ORIGIN(cfg.cpu, be_get_u16(p.rec, PR_PIN), be_get_i64(p.rec, PR_ENTRY + GE_CREATED), &first, &moved,
                       time_us);
}

// What the node's collectors have not counted yet of a reading of a
// process's time (PI_PIN_COUNTED, which takes the reading as counted): the
// reading less what they had counted, 0 when they had counted that much; -1
// when the node keeps no count. Each span of a process's time is counted
// once in the node so: by the collector of the CPU it ran in, and when it
// moves, by whichever of the collector it left and the one it came to
// reads it first.
int64_t uncounted(int32_t pin, int64_t time_us) {
  const int64_t before = PI_PIN_COUNTED(pin, time_us);
  if (before < 0) return -1;
  return time_us > before ? time_us - before : 0;
}

// A process that went to another CPU is counted here up to this reading of
// its process time, less what the collector of the CPU it went to counted
// of it already: that one counts it from its first reading there on, and
// takes from that reading what was not counted here; the time it ran
// between its last reading here and its move would be lost otherwise. A
// process moved at every sample would have no busy time in any CPU, and no
// history record.
// The span is this interval's. When the running record holds a sample, it
// joins that one. When it holds none, the last reading here was the dump's
// (the running record was handed on with it and kept only its key fields):
// the span is the record's first sample of the new interval, with the fields
// of the process that the record needs (its creation time among them). The
// record's flags are those of an away record already (not new).
void count_until_away(const COL_PROCESS_CONFIG& cfg, COL_PROCESS& p, int64_t time_us, int64_t clock) {
  const INTV64 c = COL_INTV64_GET(p.rec, PR_BUSY);
  if (c.last_time == 0 || clock < c.last_time || time_us < c.last_counter) return;
  if (be_get_i16(p.hist, HR_REC_LENGTH) != HR_PROCESS_LENGTH) return;
  int64_t span = uncounted(be_get_u16(p.rec, PR_PIN), time_us);
  if (span < 0) span = time_us - c.last_counter;
  if (be_get_i32(p.hist, HP_SAMPLE_COUNT) > 0) {
    be_put_i64(p.hist, HP_BUSY, be_get_i64(p.hist, HP_BUSY) + span);
    be_put_i64(p.hist, HP_ELAPSED, be_get_i64(p.hist, HP_ELAPSED) + (clock - c.last_time));
    return;
  }
  COL_INTV64_UPDATE(p.rec, PR_BUSY, time_us, clock, 0);
  INTV64 busy = COL_INTV64_GET(p.rec, PR_BUSY);
  busy.delta = span;
  COL_INTV64_PUT(p.rec, PR_BUSY, busy);
  consol(cfg, p);
}

// Ends (or, when already ended, deletes) the records of PINs from..to. A
// process no longer listed here that runs in another CPU now has not ended:
// its record is marked away (when may_have_moved).
void process_unused(const COL_PROCESS_CONFIG& cfg, COL_PROCESS_LIST& records, int32_t from, int32_t to,
                    int64_t sample_time, int64_t clock, int64_t t0, uint8_t* sample, MSG_BLOCK& block,
                    bool may_have_moved = true) {
  if (from > to) return;
  auto it = records.lower_bound(from);
  while (it != records.end() && it->first <= to) {
    uint16_t f = flags_of(it->second.rec);
    if (f & PRF_AWAY) {
      ++it;
      continue;
    }
    if (f & PRF_ENDED) {
      it = records.erase(it);
      continue;
    }
    int64_t time_us = 0;
    if (may_have_moved && runs_elsewhere(cfg, it->second, &time_us)) {
      set_flags(it->second.rec, static_cast<uint16_t>((f | PRF_AWAY) & ~(PRF_NEW | PRF_SEND)));
      count_until_away(cfg, it->second, time_us, clock);
      ++it;
      continue;
    }
    end_record(cfg, it->second, sample_time, t0, sample, block);
    ++it;
  }
}

// Whether the node's registry has the record's process (a platform
// process that has joined the node; its name, if any, is in its record).
bool registered(const COL_PROCESS& p) {
  if (be_get_i16(p.rec, PR_NAME_LEN) > 0) return true;
  const int32_t pid = PI_PID_OF_PIN(be_get_u16(p.rec, PR_PIN));
  return pid > 0 && PLAT_PROC_REGISTERED_CPU(pid) >= 0;
}

bool is_main_process(const COL_PROCESS_CONFIG& cfg, const char* name, int16_t length) {
  if (cfg.main_process == nullptr || cfg.main_process_length <= 0 || length <= 0) return false;
  return FILENAME_COMPARE_(name, length, cfg.main_process, cfg.main_process_length) == -1;
}

// UT_PROCESSINFO_ANCESTOR_NS of a named process. It is all read from the
// node's registry, so what was read is kept while the registry stays as it
// was: a process that moves between CPUs is new to each collector it comes
// to, and each would list the registry again (several times) for it. A
// registry changed within the last 50 ms is not trusted to show a later
// change in its stamp (the folder's times are coarse): then nothing is kept.
int16_t ancestor_of(const char* name, int16_t length, char* out, int16_t maximum, int16_t* out_length) {
  struct KEPT {
    int16_t result;
    std::string text;
  };
  static std::unordered_map<std::string, KEPT> kept;
  static int64_t kept_stamp = 0;
  static std::string kept_root;
  const int64_t stamp = PLAT_PROC_REGISTRY_STAMP();
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const int64_t now_ns = int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
  const std::string& root = NODE_CURRENT().root;
  const bool keep = stamp != 0 && now_ns - stamp >= 50000000;
  if (!keep || stamp != kept_stamp || root != kept_root) {
    kept.clear();
    kept_stamp = keep ? stamp : 0;
    kept_root = root;
  }
  std::string key(name, static_cast<size_t>(length > 0 ? length : 0));
  // An unnamed process goes by $:cpu:pin:seq, with the CPU it last ran on:
  // it is the same process, with the same ancestor, whatever CPU it moves to.
  if (key.size() > 2 && key[0] == '$' && key[1] == ':') {
    size_t colon = key.find(':', 2);
    if (colon != std::string::npos) key.erase(2, colon - 2);
  }
  key += '\0';
  key += std::to_string(maximum);
  if (keep) {
    auto it = kept.find(key);
    if (it != kept.end()) {
      std::memcpy(out, it->second.text.data(), it->second.text.size());
      if (out_length) *out_length = static_cast<int16_t>(it->second.text.size());
      return it->second.result;
    }
  }
  int16_t n = 0;
  int16_t result = UT_PROCESSINFO_ANCESTOR_NS(name, length, out, maximum, &n);
  if (out_length) *out_length = n;
  if (keep) kept[key] = KEPT{result, std::string(out, static_cast<size_t>(n > 0 ? n : 0))};
  return result;
}

void new_record_details(const COL_PROCESS_CONFIG& cfg, COL_PROCESS& p) {
  uint8_t* rec = p.rec;
  int16_t cpu = be_get_i16(rec, PR_CPU), pin = be_get_i16(rec, PR_PIN);
  char dev[48], prog[256], home[48], login[40];
  UT_TYPE4_OUT o{dev, sizeof dev, 0, prog, sizeof prog, 0, 0, home, sizeof home, 0, login, sizeof login, 0, 0};
  int16_t state = be_get_i16(rec, PR_ENTRY + GE_STATE);
  if (UT_PROCESSINFO_TYPE_4(cpu, pin, o) == 0) {
    // An unnamed process has only its descriptor form ($:cpu:pin:seq).
    int16_t nl = (o.device_length >= 2 && dev[1] == ':') ? 0 : o.device_length;
    put_text(rec, PR_NAME_LEN, PR_NAME, 8, dev, nl);
    put_text(rec, PR_PROGRAM_LEN, PR_PROGRAM, 47, prog, o.program_length);
    rec[PR_TYPE] = o.type == 1 ? '2' : '1';
    put_text(rec, PR_HOMETERM_LEN, PR_HOMETERM, 47, home, o.hometerm_length);
    put_text(rec, PR_LOGIN_LEN, PR_LOGIN, 32, login, o.login_length);
    be_put_i16(rec, PR_ATTR7, o.subtype);
    // Measured name.
    static const char* fixed[3] = {"$MONITOR", "$VIRTUAL", "$MSENGER"};
    if (pin >= 0 && pin <= 2)
      put_text(rec, PR_MEASNAME_LEN, PR_MEASNAME, 8, fixed[pin], 8);
    else
      put_text(rec, PR_MEASNAME_LEN, PR_MEASNAME, 8, dev, nl);
    // Short object name: the last part of a path, else the file part.
    char obj[48];
    int16_t ol = 0;
    bool ok = false;
    if (o.type == 1 || (o.program_length > 0 && prog[0] == '/')) {
      put_text(rec, PR_OSSPATH_LEN, PR_OSSPATH, 47, prog, o.program_length);
      // The last component of the path (a path of its own never ends in '/').
      int16_t start = o.program_length;
      while (start > 0 && prog[start - 1] != '/') --start;
      ol = static_cast<int16_t>(o.program_length - start);
      if (ol > 8) ol = 8;
      if (ol > 0) {
        std::memcpy(obj, prog + start, static_cast<size_t>(ol));
        ok = true;
      }
    } else if (o.program_length > 0 &&
               FILENAME_DECOMPOSE_(prog, o.program_length, obj, sizeof obj, &ol, 2, 0, 0) == 0 && ol > 0) {
      ok = true;
    }
    if (ok)
      put_text(rec, PR_OBJECT_LEN, PR_OBJECT, 8, obj, ol);
    else
      put_text(rec, PR_OBJECT_LEN, PR_OBJECT, 8, "-", 1);
    // A kernel thread has no program file and counts as the system's own.
    bool sysnn = COL_IN_SYSNN(prog, o.program_length) || (o.program_length == 0 && (state & 0x1000));
    if (sysnn) set_flags(rec, flags_of(rec) | PRF_SYSNN);
  }
  // Linux processes are no devices: device type 0, subtype 0, class "02",
  // unless a named process of the node declared its type (a spooler
  // collector: 0, 31).
  int16_t dev_type = 0, dev_subtype = 0;
  int16_t named_length = be_get_i16(rec, PR_NAME_LEN);
  if (named_length > 0) {
    int16_t t = -1, st = 0;
    if (UT_DEVICE_INFO(reinterpret_cast<const char*>(rec + PR_NAME), named_length, &t, &st, nullptr) == 0 && t == 0) {
      dev_type = t;
      dev_subtype = st;
    }
  }
  be_put_i16(rec, PR_DEVTYPE, dev_type);
  be_put_i16(rec, PR_DEVSUBTYPE, dev_subtype);
  be_put_i16(rec, PR_DEVTYPE2, dev_type);
  be_put_i16(rec, PR_DEVSUBTYPE2, dev_subtype);
  rec[PR_CLASS] = '0';
  rec[PR_CLASS + 1] = '2';
  // Ancestor: the creator of an unnamed process, the ancestor of a named one.
  char anc[48];
  int16_t al = 0;
  int16_t nl = be_get_i16(rec, PR_NAME_LEN);
  if (nl > 0) {
    // -1: found.
    if (ancestor_of(reinterpret_cast<const char*>(rec + PR_NAME), nl, anc, sizeof anc, &al) != -1) al = 0;
  } else if (UT_PROCESSINFO_MOM_NS(cpu, pin, anc, sizeof anc, al) != 0) {
    al = 0;
  }
  put_text(rec, PR_ANCESTOR_LEN, PR_ANCESTOR, 17, anc, al);
  // Start/stop tracking: not for the server's own children and grandchildren.
  uint16_t f = flags_of(rec) | PRF_TRACK;
  if (al > 0 && anc[0] == '$') {
    if (is_main_process(cfg, anc, al)) {
      f &= ~PRF_TRACK;
    } else {
      char anc2[48];
      int16_t al2 = 0;
      if (ancestor_of(anc, al, anc2, sizeof anc2, &al2) == -1 && is_main_process(cfg, anc2, al2))
        f &= ~PRF_TRACK;
    }
  }
  set_flags(rec, f);
  // Item kind: spooler programs by their program file.
  int16_t pl = be_get_i16(rec, PR_PROGRAM_LEN);
  const char* pn = reinterpret_cast<const char*>(rec + PR_PROGRAM);
  if (cfg.spooler_plus != nullptr && pl > 0 && UT_ITEM_FOUND(*cfg.spooler_plus, pn, pl) == -1) {
    be_put_i16(rec, PR_ITEM_KIND, 1);
    be_put_i16(rec, PR_ITEM_SUBKIND, 2);
  } else if (cfg.spooler != nullptr && pl > 0 && UT_ITEM_FOUND(*cfg.spooler, pn, pl) == -1) {
    be_put_i16(rec, PR_ITEM_KIND, 1);
    be_put_i16(rec, PR_ITEM_SUBKIND, 1);
  } else if (dev_type == 0 && dev_subtype == 31) {
    be_put_i16(rec, PR_ITEM_KIND, 2);
    be_put_i16(rec, PR_ITEM_SUBKIND, 0);
  } else if (nl > 0 && UT_ITEM_OSS_NAME_SERVER(reinterpret_cast<const char*>(rec + PR_NAME), nl)) {
    // The node's OSS name servers by their process names.
    be_put_i16(rec, PR_ITEM_KIND, UT_ITEM_KIND_OSSNS);
    be_put_i16(rec, PR_ITEM_SUBKIND, 0);
  }
}

// Updates the record from the entry; false when it is unchanged a second
// time (neither sent nor refreshed).
bool place_info2(const COL_PROCESS_CONFIG& cfg, COL_PROCESS& p, const uint8_t* e, bool is_new, int64_t sample_time,
                 int64_t clock, int64_t interval) {
  uint8_t* rec = p.rec;
  COL_INTV64_UPDATE(rec, PR_BUSY, be_get_i64(e, GE_TIME), clock, interval);
  COL_INTV64_UPDATE(rec, PR_C55, be_get_i32(e, GE_C55), clock, interval);
  COL_INTV64_UPDATE(rec, PR_C56, be_get_i32(e, GE_C56), clock, interval);
  COL_INTV64_UPDATE(rec, PR_C57, be_get_i16(e, GE_C57), clock, interval);
  uint16_t f = flags_of(rec);
  if (!is_new && std::memcmp(e, rec + PR_ENTRY, GETINFOLIST_ENTRY_LEN) == 0) {
    int count = ((f & PRF_UNCHANGED) >> 4) + 1;
    if (count > 1) {
      f = static_cast<uint16_t>((f & ~(PRF_UNCHANGED | PRF_NEW | PRF_SEND)) | (1 << 4));
      set_flags(rec, f);
      return false;
    }
    f = static_cast<uint16_t>((f & ~PRF_UNCHANGED) | (count << 4));
  } else {
    f &= ~PRF_UNCHANGED;
  }
  f |= PRF_SEND;
  if (be_get_i64(e, GE_TIME) != be_get_i64(rec, PR_ENTRY + GE_TIME)) be_put_i64(rec, PR_LAST_ACTIVE, sample_time);
  std::memcpy(rec + PR_ENTRY, e, GETINFOLIST_ENTRY_LEN);
  uint16_t st = be_get_u16(e, GE_STATE);
  int code = st & 0x1F;
  f &= ~(PRF_PRIVILEGED | PRF_READY | PRF_FAULTING | PRF_DEBUG | PRF_SUSPENDED);
  if (st & 0x8000) f |= PRF_PRIVILEGED;
  if (st & 0x2000) f |= PRF_READY;
  if (st & 0x4000) f |= PRF_FAULTING;
  if (code >= 5 && code <= 11) f |= PRF_DEBUG;
  if (code == 3) f |= PRF_SUSPENDED;
  set_flags(rec, f);
  int64_t pages = be_get_i16(e, GE_PAGES);
  be_put_i32(rec, PR_MEMORY, static_cast<int32_t>(pages * 10 * cfg.page_size / 1048576));
  return true;
}

void place_info(const COL_PROCESS_CONFIG& cfg, COL_PROCESS_LIST& records, const uint8_t* entry, bool first_pass,
                int64_t sample_time, int64_t clock, int64_t interval, int64_t t0, bool history_due, uint8_t* sample,
                MSG_BLOCK& block) {
  uint8_t e[GETINFOLIST_ENTRY_LEN];
  std::memcpy(e, entry, sizeof e);
  if (be_get_i16(e, GE_PAGES) < 0) be_put_i16(e, GE_PAGES, 32767);
  int32_t pin = be_get_u16(e, GE_PIN);
  auto it = records.find(pin);
  bool is_new = true, back = false;
  if (it != records.end()) {
    COL_PROCESS& old = it->second;
    if (!(flags_of(old.rec) & PRF_ENDED) &&
        be_get_i64(old.rec, PR_ENTRY + GE_CREATED) == be_get_i64(e, GE_CREATED)) {
      is_new = false;  // the same process (back from another CPU, when away)
      back = (flags_of(old.rec) & PRF_AWAY) != 0;
      set_flags(old.rec, flags_of(old.rec) & ~(PRF_NEW | PRF_AWAY));
    } else if (flags_of(old.rec) & PRF_AWAY) {
      // The process that went to another CPU hands its history on; its PIN
      // is another process's now.
      if (cfg.history.ap) cfg.history.ap(old.rec, old.hist, 0, block);
    } else if (!(flags_of(old.rec) & PRF_ENDED)) {
      end_record(cfg, old, sample_time, t0, sample, block);  // the PIN was reused
    }
  } else {
    it = records.emplace(pin, COL_PROCESS{}).first;
  }
  COL_PROCESS& p = it->second;
  // A process the node's collectors placed before (in another CPU, or here
  // before it went away) came here: it is not new, and its history keeps the
  // CPU of that first placing. Only the first collector to place a process
  // counts it new, whatever CPU another reader of the node saw it in first
  // (a process may run on another core by the time its CPU's collector
  // reads it).
  int16_t history_cpu = cfg.cpu;
  bool moved_in = false;
  if (is_new) {
    bool first_placing = PI_PIN_PLACE(cfg.cpu, pin, be_get_i64(e, GE_CREATED), &history_cpu);
    moved_in = !first_pass && !first_placing;
  }
  if (is_new) {
    std::memset(p.rec, 0, sizeof p.rec);
    std::memset(p.hist, 0, sizeof p.hist);
    be_put_i32(p.rec, PR_KEY, pin);
    be_put_i16(p.rec, PR_CPU, cfg.cpu);
    be_put_i16(p.rec, PR_PIN, static_cast<int16_t>(pin));
    be_put_i64(p.rec, PR_LAST_ACTIVE, sample_time);
    set_flags(p.rec, PRF_NEW);
  }
  // The process time of a process that came from another CPU was counted
  // there up to its last reading: its first reading here counts only what
  // was not (below), over no interval of its own. So for one that comes back
  // while its record here is still away: its counters start again from this
  // reading, or it would count here all its time in the other CPU since it
  // left (and the span as its interval).
  if (back)
    for (int at : {PR_BUSY, PR_C55, PR_C56, PR_C57}) {
      INTV64 c = COL_INTV64_GET(p.rec, at);
      c.last_time = 0;
      c.last_counter = 0;
      COL_INTV64_PUT(p.rec, at, c);
    }
  place_info2(cfg, p, e, is_new, sample_time, clock, moved_in || back ? 0 : interval);
  // The reading is counted in the node. A process placed before counts what
  // no collector counted of it yet: all it ran since the last reading here
  // while it stays; when it came from another CPU, what it ran since the
  // reading there that counted it last. A first placing keeps its first
  // interval's count.
  const int64_t fresh = uncounted(pin, be_get_i64(e, GE_TIME));
  if (fresh >= 0 && (!is_new || moved_in)) {
    INTV64 busy = COL_INTV64_GET(p.rec, PR_BUSY);
    busy.delta = fresh;
    COL_INTV64_PUT(p.rec, PR_BUSY, busy);
  }
  // What a process that came here ran before this first reading was not
  // seen here: its history sample takes it as run all that while (its
  // counters here have no interval yet).
  const int64_t unseen = moved_in || back ? std::max<int64_t>(fresh, 0) : 0;
  if (is_new) {
    new_record_details(cfg, p);
    p.registered = registered(p);
    if (cfg.history.init)
      cfg.history.init(p.hist, reinterpret_cast<const char*>(p.rec + PR_NAME), be_get_i16(p.rec, PR_NAME_LEN),
                       history_cpu, static_cast<int16_t>(pin));
    if (!first_pass && cfg.delay && !moved_in) cfg.delay(2);
    if (moved_in) set_flags(p.rec, flags_of(p.rec) & ~PRF_NEW);
  } else if (!p.registered && registered(p)) {
    // Registered since its first reading: its start-up has given it its
    // name (and with it its item kind), which this record goes with now.
    std::string name(reinterpret_cast<const char*>(p.rec + PR_NAME),
                     static_cast<size_t>(std::max<int16_t>(0, be_get_i16(p.rec, PR_NAME_LEN))));
    const int16_t kind = be_get_i16(p.rec, PR_ITEM_KIND);
    new_record_details(cfg, p);
    p.registered = true;
    if (name != std::string(reinterpret_cast<const char*>(p.rec + PR_NAME),
                            static_cast<size_t>(std::max<int16_t>(0, be_get_i16(p.rec, PR_NAME_LEN)))) ||
        kind != be_get_i16(p.rec, PR_ITEM_KIND))
      set_flags(p.rec, static_cast<uint16_t>((flags_of(p.rec) & ~PRF_UNCHANGED) | PRF_SEND));
  }
  consol(cfg, p);
  if (unseen > 0 && be_get_i16(p.hist, HR_REC_LENGTH) == HR_PROCESS_LENGTH)
    be_put_i64(p.hist, HP_ELAPSED, be_get_i64(p.hist, HP_ELAPSED) + unseen);
  // A new process's raw copy goes at once; its interval record, with this
  // first sample and its start mark, goes with this dump like any other.
  bool started_here = is_new && !moved_in;
  if (started_here) history_ap(cfg, p, -1, t0, sample, block);
  if (history_due) history_ap(cfg, p, 0, t0, sample, block, started_here);
}

}  // namespace

INTV64 COL_INTV64_GET(const uint8_t* area, int offset) {
  return INTV64{be_get_i64(area, offset), be_get_i64(area, offset + 8), be_get_i64(area, offset + 16),
                be_get_i64(area, offset + 24)};
}

void COL_INTV64_PUT(uint8_t* area, int offset, const INTV64& c) {
  be_put_i64(area, offset, c.delta);
  be_put_i64(area, offset + 8, c.last_counter);
  be_put_i64(area, offset + 16, c.interval);
  be_put_i64(area, offset + 24, c.last_time);
}

void COL_INTV64_UPDATE(uint8_t* area, int offset, int64_t value, int64_t now, int64_t first_interval) {
  INTV64 c = COL_INTV64_GET(area, offset);
  UT_INTV64_UPDATE(c, value, now, first_interval);
  COL_INTV64_PUT(area, offset, c);
}

bool COL_IN_SYSNN(const char* name, int16_t length) {
  if (name == nullptr || length < 14) return false;
  std::string s(name, static_cast<size_t>(length));
  for (auto& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  size_t at = 0;
  if (s[0] == '\\') {
    at = s.find('.');
    if (at == std::string::npos) return false;
    ++at;
  }
  if (s.compare(at, 11, "$SYSTEM.SYS") != 0) return false;
  at += 11;
  return at + 2 < s.size() && std::isdigit(static_cast<unsigned char>(s[at])) &&
         std::isdigit(static_cast<unsigned char>(s[at + 1])) && s[at + 2] == '.';
}

void UT_COLLECTOR_PROCESSINFO_GET(const COL_PROCESS_CONFIG& cfg, COL_READ_BUFFERS& buffers) {
  buffers.clear();
  int16_t pin = 0;
  const int16_t srch_attr[1] = {3};
  int16_t srch_val[1];
  be_put_i16(srch_val, 0, 255);
  while (pin != -1) {
    std::vector<uint8_t> buf(GETINFOLIST_BUFFER_LEN, 0);
    int16_t count = 0, len = 0, e;
    while (true) {
      int16_t p = pin;
      e = PROCESS_GETINFOLIST_(cfg.cpu, &p, nullptr, 0, nullptr, kAttrs, 13,
                               reinterpret_cast<int16_t*>(buf.data() + 2), (GETINFOLIST_BUFFER_LEN - 2) / 2, &len,
                               &count, PI_SEARCH_ALL, srch_attr, 1, srch_val, 1);
      if (e == PI_OK || e == PI_MORE) {
        pin = p;
        break;
      }
      if (cfg.retry_count != nullptr) ++*cfg.retry_count;
      if (cfg.retry_error != nullptr) *cfg.retry_error = e;
      if (cfg.retry_detail != nullptr) *cfg.retry_detail = count;
      if (e == PI_CPUDOWN || !cfg.delay) return;  // nothing to read from a CPU that is down
      cfg.delay(50);
    }
    // The count can never claim more entries than the words returned hold.
    int16_t fit = static_cast<int16_t>(len * 2 / GETINFOLIST_ENTRY_LEN);
    if (count > fit) count = fit;
    if (count < 0) count = 0;
    be_put_i16(buf.data(), 0, count);
    if (count == 0) break;
    buffers.push_back(std::move(buf));
  }
}

void UT_COLLECTOR_PROCESSINFO(const COL_PROCESS_CONFIG& cfg, bool first_pass, int64_t sample_time, int64_t clock,
                              int64_t interval, int64_t t0, const COL_READ_BUFFERS& buffers,
                              COL_PROCESS_LIST& records, bool history_due, uint8_t* sample, MSG_BLOCK& block) {
  int32_t last = 0;
  for (const auto& buf : buffers) {
    int16_t count = be_get_i16(buf.data(), 0);
    for (int16_t i = 0; i < count; ++i) {
      const uint8_t* e = buf.data() + 2 + GETINFOLIST_ENTRY_LEN * i;
      int32_t pin = be_get_u16(e, GE_PIN);
      process_unused(cfg, records, last + 1, pin - 1, sample_time, clock, t0, sample, block);
      last = pin;
      if ((be_get_u16(e, GE_STATE) & 0x1F) == 1) {
        process_unused(cfg, records, pin, pin, sample_time, clock, t0, sample, block, false);
        continue;
      }
      place_info(cfg, records, e, first_pass, sample_time, clock, interval, t0, history_due, sample, block);
    }
  }
  process_unused(cfg, records, last + 1, 0x7FFFFFFF, sample_time, clock, t0, sample, block);
  // Records of processes that went to another CPU hand their history on at
  // the dump and go.
  if (!history_due) return;
  for (auto it = records.begin(); it != records.end();) {
    if (!(flags_of(it->second.rec) & PRF_AWAY)) {
      ++it;
      continue;
    }
    if (cfg.history.ap) cfg.history.ap(it->second.rec, it->second.hist, 0, block);
    it = records.erase(it);
  }
}
