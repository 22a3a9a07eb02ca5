/*
 * Keeps shared contexts for Measure counters and turns their readings into records per time
 * window. A context is found by key or created, counts its users, and is freed when the last one
 * leaves. Creating it starts a measurement; a restart makes that one the previous window and
 * starts the next, after which the closed window is read and then deleted. A key with source '1'
 * instead reads a running master measurement, which the context never starts or stops, and works
 * each reading out against the last one. The hooks are shared by all contexts and should be set
 * before the first is created.
 */
#include "util/ut_cmeas.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/base/bigendian.h"
#include "platform/base/errors.h"
#include "platform/measure/meas.h"
#include "platform/names/names.h"
#include "platform/proc/proc.h"
#include "platform/time/time.h"
#include "runtime/lb_memframe.h"
#include "util/ut_fileinfo.h"
#include "util/ut_log.h"
#include "util/ut_measure.h"
#include "util/ut_procinfo.h"

namespace {

// Each hook is tested before use and may be missing. The subscription is made only while a context
// is created, so a hook set later does not reach existing contexts.
UT_CMEAS_HOOKS g_hooks;

// Never returns, so the code after a call can rely on the tested condition.
[[noreturn]] void fault(const char* text) {
  UT_LOG_EVENT(text);
  PROCESS_STOP_(nullptr, 0, 1);
  std::abort();  // not reached: the stop ends the process
}

// Code 3 goes with a Measure error and code 2 with a system error. Codes 51 (bad name length) and
// 63 (no record length) carry 0. Other fields of info stay as they were.
void set_error(ERRMSG_INFO& info, int16_t code, int16_t number) {
  info.code = code;
  info.num1 = number;
}

bool master_source(const UT_CMEAS& c) { return c.key.source == '1'; }

// A name of only zeros or blanks, or a mix of them, counts as no file.
bool has_file(const UT_CMEAS_MEASUREMENT& m) {
  for (uint8_t b : m.file)
    if (b != 0 && b != ' ') return true;
  return false;
}

void no_measurement(UT_CMEAS_MEASUREMENT& m) {
  // 0 would not do as the empty mark, because the restart takes a number of 0 or more as a
  // measurement to stop.
  m.number = -1;
  m.filenum = -1;
  std::memset(m.file, 0, sizeof m.file);
}

// Stops and purges a measurement of the context's own and forgets it.
void drop_measurement(UT_CMEAS_MEASUREMENT& m) {
  // The file name identifies the measurement to stop, so it is wiped only afterwards. Without a
  // file nothing is stopped, which makes a second call harmless.
  if (has_file(m)) UT_STOP_MEASUREMENT(m.file);
  no_measurement(m);
}

int64_t now_us() { return JULIANTIMESTAMP(); }

// The Measure version's record lengths, read once from a data file the
// Measure facility knows (the version comes with a data file).
int16_t version_length_of_file(const uint8_t file[24], int16_t entity_type, int16_t& length) {
  // The lengths are kept for the life of the process. Once they are known, a call with a null file
  // still gets its answer; until then each call with a file tries again.
  static bool known = false;
  static int16_t lengths[200];
  static int16_t count = 0;
  if (!known && file != nullptr) {
    char name[64];
    int16_t n = 0;
    char v[2];
    if (OLDFILENAME_TO_FILENAME_(file, name, 47, &n) == 0)
      known = MEASGETVERSION(name, n, v, lengths, &count) == 0;
  }
  int16_t index = 0;
  // The count is capped at the 200 entries of the table, so a larger count cannot lead to a read
  // past its end.
  if (!known || !UT_VMEAS_CTMC_CHECK(entity_type, index) || index < 0 || index >= std::min<int16_t>(count, 200))
    return 0;
  // A length of 0 must not get out, since the readers step through their buffer by this length.
  if (lengths[index] <= 0) return 0;
  length = lengths[index];
  return -1;
}

// The data file of a running measurement (nullptr when the number names none).
const uint8_t* running_file(int16_t number, uint8_t (&names)[MEAS_MAX_MEASUREMENTS][24]) {
  int16_t count = 0;
  // Numbers start at 1, so measurement 1 is names[0]. The result points into the caller's array
  // and holds only until that array is filled again.
  if (number < 1 || number > MEAS_MAX_MEASUREMENTS) return nullptr;
  if (MEASMONSTATUS(&count, names, MEAS_MAX_MEASUREMENTS) != 0 || number > count) return nullptr;
  return names[number - 1];
}

bool same_key(const UT_CMEAS_KEY& a, const UT_CMEAS_KEY& b) {
  // Name bytes past name_length are not compared. The option flag is part of the key, so it has to
  // have its final value before a search.
  return a.source == b.source && a.window_kind == b.window_kind && a.option_flag == b.option_flag &&
         a.name_length == b.name_length &&
         std::memcmp(a.name, b.name, static_cast<size_t>(std::clamp<int16_t>(a.name_length, 0, UT_CMEAS_NAME_MAX))) ==
             0;
}

// The process a master-source key names: the name, or after "*" the part
// after its first blank.
void master_process_name(const UT_CMEAS_KEY& k, const char*& name, int16_t& length) {
  // The result points into the key and has no terminator, so the length must go with it. For "*AB
  // $P1" with length 7 the blank is at 3, which leaves "$P1" with length 3. A "*" name without a
  // blank gives length 0.
  name = k.name;
  length = std::clamp<int16_t>(k.name_length, 0, UT_CMEAS_NAME_MAX);
  if (length > 0 && name[0] == '*') {
    const char* blank = static_cast<const char*>(std::memchr(name, ' ', static_cast<size_t>(length)));
    if (blank == nullptr) {
      length = 0;
    } else {
      // The length is worked out from the old start, so this has to come before name moves.
      length = static_cast<int16_t>(length - (blank + 1 - name));
      name = blank + 1;
    }
  }
}

// Appends one record as a new element of element_length bytes (the rest cleared).
void append_record(AMS& readings, const char* record, int32_t record_length, int32_t element_length) {
  int32_t index = -2;
  void* p = nullptr;
  if (!LB_AMS_ALLOCATE(readings, index, element_length, p) || p == nullptr) return;
  std::memset(p, 0, static_cast<size_t>(element_length));
  // A record longer than the element is cut. A shorter one leaves zeros behind it.
  std::memcpy(p, record, static_cast<size_t>(std::min(record_length, element_length)));
}

// The array anchors lie inside the context, so this must run before the context's own slot is
// given back.
void release_arrays(UT_CMEAS& c) {
  LB_AMS_RELEASE(c.readings_a);
  LB_AMS_RELEASE(c.previous_a);
  LB_AMS_RELEASE(c.readings_b);
  LB_AMS_RELEASE(c.previous_b);
  UT_FARRAY_RELEASE(c.records);
}

}  // namespace

void UT_CMEAS_SET_HOOKS(const UT_CMEAS_HOOKS& hooks) { g_hooks = hooks; }

// Returns 0 for an entity type that is not handled, and the reader treats that as fatal. Otherwise
// it is the least size an element gets, even if the Measure version's record is shorter.
int32_t UT_CMEAS_STORED_LENGTH(int16_t entity_type) {
  switch (entity_type) {
    case 2: return 588;
    case 5: return 380;
    case 6: return 206;
    case 7: return 746;
    case 15: return 212;
    case 16: return 440;
    case 20: return 258;
    default: return 0;
  }
}

// Gives microseconds. Kind '2' has windows of 10, 15, 20, 25 and then 30 seconds. The default
// grows from 30 by 15 and reaches 240 with the fifteenth window. Kinds '1' and '3' have no
// increment, so their length stays fixed.
void UT_CMEAS_SCHEDULE(char window_kind, int64_t& first, int64_t& increment, int64_t& maximum) {
  constexpr int64_t s = 1000000;
  switch (window_kind) {
    case '1': first = 30 * s, increment = 0, maximum = 240 * s; break;
    case '2': first = 10 * s, increment = 5 * s, maximum = 30 * s; break;
    case '3': first = 10 * s, increment = 0, maximum = 30 * s; break;
    default: first = 30 * s, increment = 15 * s, maximum = 240 * s; break;
  }
}

// Returns -1 and the first match, or 0 with context left as it was.
int16_t UT_CMEAS_SEARCH(const AMS& contexts, const UT_CMEAS_KEY& key, UT_CMEAS*& context) {
  int32_t index = -1;
  void* p = nullptr;
  while (LB_AMS_GET_NEXT_ELEMENT(contexts, index, p)) {
    auto* c = static_cast<UT_CMEAS*>(p);
    if (same_key(c->key, key)) {
      context = c;
      return -1;
    }
  }
  return 0;
}

// Returns -1 on success and 0 with info filled on failure. created tells a new context from one
// found.
int16_t UT_CMEAS_ALLOCATE(AMS& anchor, int16_t kind, int16_t count_flag, UT_CMEAS_KEY& key, int16_t option_flag,
                          int16_t key_rule, int16_t key_offset, int16_t record_length, UT_CMEAS*& context,
                          int16_t& created, ERRMSG_INFO& info) {
  created = 0;
  // Written into the caller's key before the search, because the flag takes part in the
  // comparison. The same key, with this value, is needed to release the context later.
  key.option_flag = option_flag == -1 ? 1 : 0;
  // A name longer than the key holds is refused, not cut.
  if (key.name_length < 0 || key.name_length > UT_CMEAS_NAME_MAX) {
    set_error(info, 51, 0);
    return 0;
  }
  UT_CMEAS* found = nullptr;
  if (UT_CMEAS_SEARCH(anchor, key, found)) {
    // With another count_flag the context is only looked up, with no claim on it. Each counted use
    // needs its own release.
    if (count_flag == -1) ++found->users;
    context = found;
    return -1;
  }
  int32_t slot = -1;
  void* p = nullptr;
  if (!LB_AMS_ALLOCATE(anchor, slot, static_cast<int32_t>(sizeof(UT_CMEAS)), p) || p == nullptr) {
    set_error(info, 2, 31);  // no memory for a new context
    return 0;
  }
  auto* c = static_cast<UT_CMEAS*>(p);
  std::memset(c, 0, sizeof *c);
  // Kept after the clearing, because the final release needs the slot to give the element back.
  c->slot = slot;
  std::memcpy(&c->key, &key, sizeof key);
  c->users = 1;
  c->option_flag = c->key.option_flag;
  c->master = nullptr;
  // The hook gets the address of the context's own pointer. While that pointer is null, a master
  // read ends in an error.
  if (g_hooks.subscribe) {
    int16_t length = 0;
    g_hooks.subscribe(UT_CMEAS_TOPIC_MASTER, &c->master, &length);
  }
  c->kind = kind;
  no_measurement(c->current);
  no_measurement(c->previous);
  // Has to come before the configuration step, which works out the first due time from these
  // values.
  UT_CMEAS_SCHEDULE(c->key.window_kind, c->interval, c->increment, c->interval_max);
  LB_AMS_INIT(c->readings_a);
  LB_AMS_INIT(c->previous_a);
  LB_AMS_INIT(c->readings_b);
  LB_AMS_INIT(c->previous_b);
  UT_FARRAY_INIT(c->records, key_rule, key_offset, record_length);
  context = c;
  created = -1;
  // If this fails the result is 0, but the context stays in the anchor with one user and created
  // is -1, so it still has to be released.
  return UT_CMEAS_CONFIG(*c, info, -1);
}

// Opens a new window. The first flag is -1 from the allocation and 0 from a restart.
int16_t UT_CMEAS_CONFIG(UT_CMEAS& c, ERRMSG_INFO& info, int16_t first) {
  if (!master_source(c)) {
    if (g_hooks.measurement_start == nullptr) {
      set_error(info, 3, MEAS_E_STOPPED);  // nobody starts measurements in this program
      return 0;
    }
    // Fills number, file number and file name of the current measurement. On failure the window
    // start, due time and interval keep their old values.
    if (!g_hooks.measurement_start(info, c.kind, c.key.name, c.key.name_length, &c.current.number,
                                   &c.current.filenum, c.current.file))
      return 0;
  }
  int64_t now = now_us();
  c.window_start = now;
  c.due = now + c.interval;
  if (first == -1 && master_source(c)) c.due = now;  // the first request reads at once
  // Grown only after the due time was set, so the new length counts from the next window on. For
  // kind '2' this window is due after 10 seconds and the next gets 15.
  c.interval = std::min(c.interval + c.increment, c.interval_max);
  return -1;
}

int16_t UT_CMEAS_RESTART(UT_CMEAS& c, ERRMSG_INFO& info) {
  // Saved first, because the configuration step overwrites window_start.
  int64_t kept_start = c.window_start;
  // Only the readings go. The previous arrays stay, since the next master reading is worked out
  // against them.
  LB_AMS_DEALLOCATE_ALL(c.readings_a);
  LB_AMS_DEALLOCATE_ALL(c.readings_b);
  // A window closed before and never deleted would lose its data file.
  if (!master_source(c)) drop_measurement(c.previous);
  c.previous = c.current;
  no_measurement(c.current);
  // The new measurement starts before the old one is stopped, so no time between the windows goes
  // unmeasured. If the start fails, the old one is still held as the previous measurement.
  if (!UT_CMEAS_CONFIG(c, info, 0)) return 0;
  int16_t error = 0;
  if (!master_source(c) && c.previous.number >= 0) {
    char ctl[MEAS_CTL_AREA_LEN];
    std::memset(ctl, 0xFF, sizeof ctl);
    // The stop time is passed as local civil time, so the GMT timestamp is converted first.
    error = MEASCONTROL(ctl, c.previous.number, -1, CONVERTTIMESTAMP(JULIANTIMESTAMP(), CT_GMT_TO_LCT));
  }
  // Taken before the wait for the data file, so the time spent waiting does not count in the
  // length of the closed window.
  c.last_restart = now_us();
  if (error != 0) {
    set_error(info, 3, error);
    return 0;
  }
  // The wait is bounded: a data file that stays open is an error, and the
  // measurement stays the previous one until it is deleted.
  if (!master_source(c) && has_file(c.previous) && !UT_OPENERS_CLOSED_DELAY_OLD(c.previous.file, 1)) {
    set_error(info, 2, FEINUSE);
    return 0;
  }
  c.previous_length = c.last_restart - kept_start;
  return -1;
}

// Appends the records of one entity type to readings. A master context reads the active
// measurement; any other reads the window closed by the last restart, so a restart has to come
// first.
int16_t UT_CMEAS_READ_DATA(UT_CMEAS& c, AMS& readings, AMS* previous, int16_t entity_type, ERRMSG_INFO& info,
                           const uint8_t* selection, int16_t selection_length, const uint8_t* pass_on) {
  TDS_MEMFRAME_PUSH();
  // The destructor releases the memory frame on each return path. The buffers taken from it are
  // valid only inside this call.
  struct POP {
    ~POP() { TDS_MEMFRAME_POP(); }
  } pop;
  char* buffer = static_cast<char*>(TDS_MEMFRAME_MEMGET(UT_CMEAS_PASS_MAX));
  auto* area = static_cast<uint8_t*>(TDS_MEMFRAME_MEMGET(UT_MEAS_BLOCK_MAX + 2));
  int16_t version_length = 0;
  int16_t have_length = 0;
  // The hook, when set, replaces the lookup through a data file. Otherwise the master's
  // measurement number, a big-endian value at offset 2, leads to its file.
  if (g_hooks.version_length) {
    have_length = g_hooks.version_length(entity_type, version_length);
  } else {
    static uint8_t names[MEAS_MAX_MEASUREMENTS][24];
    const uint8_t* file = master_source(c) ? (c.master ? running_file(be_get_i16(c.master, 2), names) : nullptr)
                                           : c.previous.file;
    have_length = version_length_of_file(file, entity_type, version_length);
  }
  // The length must be positive, because the loops below advance by it and would otherwise never
  // end.
  if (!have_length || version_length <= 0) {
    set_error(info, 63, 0);
    return 0;
  }
  int32_t stored = UT_CMEAS_STORED_LENGTH(entity_type);
  if (stored == 0) fault("UNEXPECTED OTHERWISE EXECUTED");
  // Room for whichever form is longer. For entity type 2 a version length of 500 gives elements of
  // 588 bytes, with the last 88 zero.
  int32_t element_length = std::max<int32_t>(version_length, stored);

  if (master_source(c)) {
    if (entity_type != 2 && entity_type != 15) fault("UNEXPECTED OTHERWISE EXECUTED");
    if (previous == nullptr) fault("UNEXPECTED OTHERWISE ELSE");
    const char* name = nullptr;
    int16_t name_length = 0;
    master_process_name(c.key, name, name_length);
    int16_t cpu = 0, pin = 0;
    UT_TYPE2A_OUT out;
    out.cpu = &cpu;
    out.pin = &pin;
    // The name is turned into cpu and pin on each read, so the description below fits where the
    // process runs now.
    if (int16_t e = UT_PROCESSINFO_TYPE_2(name, name_length, out); e != 0) {
      set_error(info, 2, e);
      return 0;
    }
    uint8_t one[UT_MEAS_ONE_ENTITY_MAX];
    UT_MEAS_DESCRIBE d;
    d.cpu = &cpu;
    d.pin = &pin;
    int32_t one_length = UT_VMEAS_CB_DESCRIBE_Q2(entity_type, one, sizeof one, d);
    if (c.master == nullptr || one_length <= 0) {
      set_error(info, 3, MEAS_E_BADID);  // no master measurement to read
      return 0;
    }
    char ctl[MEAS_CTL_AREA_LEN];
    std::memset(ctl, 0xFF, sizeof ctl);
    int32_t got = 0;
    int16_t e = MEASREADACTIVE(ctl, be_get_i16(c.master, 2), reinterpret_cast<const char*>(one), buffer,
                               UT_CMEAS_PASS_MAX, &got, static_cast<int16_t>(one_length));
    if (e != 0) {
      set_error(info, 3, e);
      return 0;
    }
    // Takes whole records only. With 1200 bytes and a length of 588 there are two records, and the
    // 24 bytes left over are ignored.
    for (int32_t at = 0; at + version_length <= got; at += version_length)
      append_record(readings, buffer + at, version_length, element_length);
    // Runs once all records are in, because it pairs them with the earlier reading by index.
    UT_CMEAS_READ_DATA_INTERVAL(entity_type, element_length, readings, *previous);
    return -1;
  }

  int32_t default_length = UT_VMEAS_CB_DESCRIBE_Q1(entity_type, area, UT_MEAS_BLOCK_MAX + 2);
  // A selection from the caller replaces the default description built above.
  const char* filter = reinterpret_cast<const char*>(selection ? selection : area);
  int16_t filter_length = selection ? selection_length : static_cast<int16_t>(std::max<int32_t>(default_length, 0));
  int64_t continuation = 0;
  // One pass returns at most UT_CMEAS_PASS_MAX bytes, and a continuation other than 0 asks for
  // another. Each pass reuses the buffer, so its records are copied out before the next.
  do {
    int32_t got = 0;
    int16_t e = MEASREAD_DIFF_(c.previous.filenum, filter, filter_length, buffer, UT_CMEAS_PASS_MAX, &got,
                               &continuation, -1, -1, -1, c.option_flag, 0,
                               reinterpret_cast<const char*>(pass_on));
    // Records from earlier passes stay in readings when a later pass fails.
    if (e != 0) {
      set_error(info, 3, e);
      return 0;
    }
    for (int32_t at = 0; at + version_length <= got; at += version_length)
      append_record(readings, buffer + at, version_length, element_length);
  } while (continuation != 0);
  return -1;
}

// Replaces each raw reading by its interval form and keeps the raw one for the next call.
void UT_CMEAS_READ_DATA_INTERVAL(int16_t entity_type, int32_t element_length, AMS& readings, AMS& previous) {
  TDS_MEMFRAME_PUSH();
  auto* scratch = static_cast<uint8_t*>(TDS_MEMFRAME_MEMGET(element_length));
  int32_t index = -1;
  void* p = nullptr;
  while (LB_AMS_GET_NEXT_ELEMENT(readings, index, p)) {
    auto* reading = static_cast<uint8_t*>(p);
    // Readings are matched by element index alone, so an entity has to keep its position from one
    // read to the next.
    auto* prev = static_cast<uint8_t*>(LB_AMS_ADDRESS(previous, index));
    bool had_previous = prev != nullptr;
    if (!had_previous) {
      int32_t at = index;
      void* q = nullptr;
      if (!LB_AMS_ALLOCATE(previous, at, element_length, q) || q == nullptr) continue;
      prev = static_cast<uint8_t*>(q);
    }
    // On the first reading there is nothing to compare with, and a null pointer says so. The new
    // element in previous is not passed, since it holds no reading yet.
    UT_CMEAS_READ_DATA_INTERVAL2(entity_type, element_length, reading, had_previous ? prev : nullptr, scratch);
    // The raw reading has to be saved before the next line overwrites it. Swapped, the next
    // interval would start from a result and not from a counter reading.
    std::memcpy(prev, reading, static_cast<size_t>(element_length));
    std::memcpy(reading, scratch, static_cast<size_t>(element_length));
  }
  TDS_MEMFRAME_POP();
}

// Call this only after the window has been read, because reading needs the previous measurement's
// file number and file name. A master context has nothing of its own to delete.
void UT_CMEAS_DELETE_PREV(UT_CMEAS& c) {
  if (!master_source(c)) drop_measurement(c.previous);
}

// Gives up one use. Returns 0 if no context has the key, and -1 otherwise, whether or not it was
// the last use.
int16_t UT_CMEAS_DEALLOCATE_CLEANUP(AMS& anchor, const UT_CMEAS_KEY& key) {
  UT_CMEAS* c = nullptr;
  if (!UT_CMEAS_SEARCH(anchor, key, c)) return 0;
  // With two users the count drops to 1 and everything stays; the next call brings it to 0 and
  // goes on to free the context.
  if (--c->users > 0) return -1;
  drop_measurement(c->current);
  drop_measurement(c->previous);  // a window closed and not yet deleted
  release_arrays(*c);
  // Comes last, because c points into this element and must not be used afterwards.
  LB_AMS_DEALLOCATE(anchor, c->slot);
  return -1;
}
