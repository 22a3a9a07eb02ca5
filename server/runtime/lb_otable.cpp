// The opener table: an entry for each opener (or opener pair) of this
// process's $RECEIVE, typed by the qualifier it opened; the request record of
// every outstanding message; the replies saved for repeated requests; the
// nowait depth against the receive depth; the counters and the opener
// queries. The system messages and the process pair: lb_otable_pair.cpp.
#include "runtime/lb_otable.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <tuple>
#include <vector>

#include "platform/base/bigendian.h"
#include "platform/base/clock.h"
#include "platform/base/errors.h"
#include "platform/io/fileio.h"
#include "platform/proc/pair.h"
#include "platform/proc/proc.h"
#include "platform/proc/procinfo.h"
#include "platform/time/time.h"
#include "runtime/lb_logmsg.h"
#include "runtime/lb_otable_parts.h"
#include "runtime/lb_proc.h"
#include "runtime/lb_vadaru.h"

namespace otable_parts {

// Routes each $RECEIVE message through LB_OTABLE_CHECK, which finds or creates the sender's entry,
// ties the message's tag to it and returns a code for the caller. LB_OTABLE_REPLY later uses that
// tag to undo the bookkeeping, save the answer and send it. The functions here share this one
// object without locking. An entry is reached by number, by index key (sender and file) or by data
// opener number, so these views must change together. A closed entry stays until its last
// outstanding message is answered, because only then does in_progress reach zero.
OTABLE ot;

// Closes one half of an opener (the primary half when primary_half).
int16_t close_which(OT_ENTRY* e, bool primary_half, int32_t* data_opener) {
  // When the primary half closes, the backup half moves up into its place, so the primary slot
  // holds the surviving half. With primary file 3 and backup file 4, closing the primary leaves
  // primary_file 4 and backup_file 0; a second close then leaves 0 in both.
  if (primary_half) {
    LB_OTABLE_UT_IDELETE(&e->primary, e->primary_file);
    e->primary = e->backup;
    e->primary_file = e->backup_file;
  } else {
    LB_OTABLE_UT_IDELETE(&e->backup, e->backup_file);
  }
  // Cleared in both cases: the backup half either has just moved up or is the one being closed.
  e->backup = OT_KEY{0, 0, 0};
  e->backup_file = 0;
  // File number 0 means no half is left. The entry is only marked here; it is freed when its
  // outstanding messages, including the close itself, have been answered.
  if (e->primary_file == 0) {
    e->closed = -1;
    --ot.c.in_use;
  }
  *data_opener = e->data_opener;
  switch (e->type) {
    // A data opener reports DATA_CLOSE only when its last half is gone; losing one half of a pair
    // is a mere system event.
    case OT_TYPE_DATA: return e->closed ? OT_RC_DATA_CLOSE : OT_RC_DATA_SYS;
    case OT_TYPE_DATA_RAW: return OT_RC_RAW_SYS;
    case OT_TYPE_SPECIAL: return OT_RC_SPECIAL_SYS;
    default: return OT_RC_DONE;
  }
}

}  // namespace otable_parts

using namespace otable_parts;

namespace {

constexpr int16_t ERR_NO_RECORD = 31;
constexpr int16_t ERR_SYNC_LOST = 39;
constexpr int16_t ERR_UNKNOWN_OPENER = 60;
constexpr int16_t ERR_NO_ROOM = 61;
constexpr int16_t ERR_ALREADY_OPEN = 12;

// Gives REPLYX the signature of OT_REPLY_FN; it is the default sender when none has been set.
int16_t plat_reply(const char* b, int32_t n, int32_t* w, int16_t tag, int16_t e) { return REPLYX(b, n, w, tag, e); }

void first_use() {
  if (ot.ready) return;
  ot.ready = true;
  // A limit preset by LB_OTABLE_UT_RESET wins. Otherwise file 0 is asked for its receive depth,
  // and 2000000 applies when that call fails or gives no positive value.
  if (ot.preset_limit > 0) {
    ot.c.nowait_limit = ot.preset_limit;
  } else {
    int16_t item = 24, v = 0;
    ot.c.nowait_limit = FILE_GETINFOLIST_(0, &item, 1, &v, 2) == FEOK && v > 0 ? v : 2000000;
  }
}

void raise(int32_t& high, int32_t v) {
  if (v > high) high = v;
}

int32_t count_used(const std::vector<OT_ENTRY*>& v) {
  int32_t n = 0;
  for (auto* e : v) n += e != nullptr;
  return n;
}

// A null handle has -1 in all ten words; a single other word makes it a real one.
bool is_null_handle(const int16_t* h) {
  for (int i = 0; i < 10; ++i)
    if (h[i] != -1) return false;
  return true;
}

// A sender's handle that is not null and cannot be decomposed. The handle of
// an open comes from the opener's own open frame, which any opener the node
// admits writes as it likes: the event is logged (at most one line a minute,
// which counts the ones held back) and the message refused, the process goes
// on.
LB_LOG_BOUND g_bad_handles{};

void bad_handle(int16_t error) {
  // held receives the number of events suppressed since the last line, so the text counts them
  // plus this one: 4 held back are reported as 5 times.
  int64_t held = 0;
  if (!LB_LOG_BOUND_EVENT(g_bad_handles, PLAT_MONO_US(), 60000000, &held)) return;
  if (held > 0) {
    char text[96];
    std::snprintf(text, sizeof text, "UNEXPECTED ERROR OCCURRED %lld times: sender's process handle",
                  static_cast<long long>(held + 1));
    LB_LOGMSG(0x2001, text, -1, nullptr, 0, error);
  } else {
    LB_LOGMSG(0x2001, "UNEXPECTED ERROR OCCURRED", -1, nullptr, 0, error);
  }
}

// False means the sender has no usable key, and the callers then treat it as an unknown opener.
// Only a handle that fails to decompose is logged; a null one is a normal case.
bool key_of(const int16_t* h, OT_KEY* k) {
  if (is_null_handle(h)) return false;  // matches no entry
  int16_t cpu = 0;
  int32_t pin = 0, node = 0;
  int16_t e = PROCESSHANDLE_DECOMPOSE_(h, &cpu, &pin, &node);
  if (e != FEOK) {
    bad_handle(e);
    return false;
  }
  *k = OT_KEY{node, cpu, pin};
  return true;
}

bool same_key(const OT_KEY& a, const OT_KEY& b) { return a.node == b.node && a.cpu == b.cpu && a.pin == b.pin; }

// Returns nullptr for a tag that is negative, beyond the table or already answered. The pointer
// lasts only until LB_OTABLE_CHECK enlarges the request vector.
REQ* req_of(int16_t tag) {
  if (tag < 0 || tag >= static_cast<int16_t>(ot.requests.size()) || !ot.requests[tag].used) return nullptr;
  return &ot.requests[tag];
}

void type_of(const char* q, int16_t qlen, int16_t* type) {
  // Compares a prefix, not the whole qualifier, so "#DATA.X" and "#DATAX" both count as raw data,
  // while "#DAT" is too short to match and falls through to the plain data type.
  auto starts = [&](const char* p) {
    size_t n = std::strlen(p);
    return qlen >= static_cast<int16_t>(n) && std::memcmp(q, p, n) == 0;
  };
  if (starts("#VADARU")) *type = OT_TYPE_VADARU;
  else if (qlen == 0) *type = OT_TYPE_SPECIAL;
  else if (starts("#COMMAND")) *type = OT_TYPE_COMMAND;
  else if (starts("#DATA")) *type = OT_TYPE_DATA_RAW;
  else *type = OT_TYPE_DATA;
}

// The code for a system message that concerns a known opener. VADARU and COMMAND openers give
// DONE, as the caller has nothing to do for them.
int16_t sys_result(const OT_ENTRY* e) {
  switch (e->type) {
    case OT_TYPE_DATA: return OT_RC_DATA_SYS;
    case OT_TYPE_DATA_RAW: return OT_RC_RAW_SYS;
    case OT_TYPE_SPECIAL: return OT_RC_SPECIAL_SYS;
    default: return OT_RC_DONE;
  }
}

void free_entry(OT_ENTRY* e) {
  // The reply bytes come from malloc and the slot array from new[], so the bytes must be freed
  // first, each with its own counterpart. The index, the counters and the data opener slot are
  // left alone; the callers have to put those right.
  for (int i = 0; i < e->sync_depth; ++i) std::free(e->saved[i].bytes);
  delete[] e->saved;
  ot.entries[e->number] = nullptr;
  delete e;
}

// The keys of the opener's descriptor ("\NODE.$NAME" or "\NODE.$:c:p:s").
void names_of(OT_ENTRY* e, const char* d, int16_t dlen) {
  // For "\NODE.$SRV" the first dot is at 5, giving system "\NODE" and process "$SRV". Without a
  // dot the system name is empty and the process name starts at 0. The names are cut to 8 and 6
  // characters and are not null-terminated; their lengths are stored beside them.
  int16_t dot = 0;
  while (dot < dlen && d[dot] != '.') ++dot;
  if (dot >= dlen) dot = 0;
  e->system_len = static_cast<int16_t>(std::min<int>(dot, 8));
  std::memcpy(e->system, d, e->system_len);
  int16_t start = dot < dlen && d[dot] == '.' ? dot + 1 : 0;
  int16_t end = start;
  while (end < dlen && d[end] != '.') ++end;
  e->process_len = static_cast<int16_t>(std::min(end - start, 6));
  std::memcpy(e->process, d + start, e->process_len);
}

int16_t close_half(OT_ENTRY* e, const OT_KEY& sender, int16_t file, int32_t* data_opener) {
  // Both the key and the file number must match for the primary half, since one process may have
  // several opens. Anything else is taken as the backup half, which holds because the caller has
  // just found this sender in the index.
  return close_which(e, same_key(sender, e->primary) && file == e->primary_file, data_opener);
}

int16_t primary_open(const char* m, int16_t count, int16_t tag, const OT_KEY& k, int16_t file, int32_t sync_id,
                     int32_t* data_opener, int16_t* rerr) {
  // A depth below 1 counts as 1, so every opener takes up some of the limit.
  int32_t depth = be_get_i16(m, 6);
  if (depth < 1) depth = 1;
  int16_t sync_depth = be_get_i16(m, 8);
  if (sync_depth < 0) sync_depth = 0;
  // The total must stay strictly below the limit: with limit 20 and 15 in use, a depth of 4 is
  // admitted (19) and a depth of 5 is refused (20). The comma expression sets the error and
  // returns 0; LB_OTABLE_CHECK then sends the error reply. Both refusals come before anything in
  // the table has changed.
  if (ot.c.total_depth + depth >= ot.c.nowait_limit) return *rerr = ERR_NO_ROOM, 0;
  OT_ENTRY* found = nullptr;
  if (LB_OTABLE_UT_ISEARCH(&k, file, &found)) return *rerr = ERR_ALREADY_OPEN, 0;
  // Takes the lowest free number, starting at 1, because 0 in a request record means no entry.
  // Numbers are reused after a removal.
  int32_t n = 1;
  while (n < static_cast<int32_t>(ot.entries.size()) && ot.entries[n] != nullptr) ++n;
  if (n == static_cast<int32_t>(ot.entries.size())) ot.entries.push_back(nullptr);
  auto* e = new OT_ENTRY{};
  ot.entries[n] = e;
  raise(ot.c.entries_high, count_used(ot.entries));
  e->number = n;
  e->open_time = JULIANTIMESTAMP();
  e->primary = k;
  e->sync_depth = sync_depth;
  // The braces zero the slots, and a sync id of 0 marks a slot as empty.
  e->saved = sync_depth > 0 ? new OT_SAVED_REPLY[sync_depth]{} : nullptr;
  int16_t qlen = count >= 38 ? be_get_i16(m, 36) : 0;
  // The qualifier starts at byte 60 and must lie within the message: with 66 bytes a length of 6
  // is accepted, while 7 is treated as no qualifier, which makes the opener SPECIAL.
  if (qlen < 0 || 60 + qlen > count) qlen = 0;
  type_of(m + 60, qlen, &e->type);
  int16_t result = OT_RC_DONE;
  switch (e->type) {
    case OT_TYPE_VADARU: raise(ot.c.vadaru_high, ++ot.c.vadaru); break;
    case OT_TYPE_SPECIAL: result = OT_RC_SPECIAL_SYS; break;
    case OT_TYPE_COMMAND: raise(ot.c.command_high, ++ot.c.command); break;
    case OT_TYPE_DATA_RAW: result = OT_RC_RAW_SYS; break;
    default: {
      // Data openers have a second, denser numbering, also from 1 and also reusing the lowest free
      // slot. The slot holds the entry number, and 0 marks it free.
      int32_t d = 1;
      while (d < static_cast<int32_t>(ot.data_openers.size()) && ot.data_openers[d] != 0) ++d;
      if (d == static_cast<int32_t>(ot.data_openers.size())) ot.data_openers.push_back(0);
      ot.data_openers[d] = n;
      int32_t used = 0;
      for (int32_t x : ot.data_openers) used += x != 0;
      raise(ot.c.data_openers_high, used);
      e->data_opener = d;
      *data_opener = d;
      result = OT_RC_DATA_OPEN;
    }
  }
  raise(ot.c.in_use_high, ++ot.c.in_use);
  // A copy of the open message is kept, at most 162 bytes, because the opener queries parse the
  // qualifier and the name out of it later.
  e->open_len = static_cast<int16_t>(std::min<int>(count, 162));
  std::memcpy(e->open_msg, m, e->open_len);
  int16_t doff = count >= 42 ? be_get_i16(m, 38) : 0, dlen = count >= 42 ? be_get_i16(m, 40) : 0;
  if (doff >= 0 && dlen > 0 && doff + dlen <= count) names_of(e, m + doff, dlen);
  e->nowait_depth = depth;
  ot.c.total_depth += depth;
  raise(ot.c.total_depth_high, ot.c.total_depth);
  e->primary_file = file;
  e->value1 = -1;
  e->value2 = -1;
  LB_OTABLE_UT_IADD(&k, file, e);  // not indexed: later messages get error 60
  e->last_sync_id = sync_id;
  // The open counts as an outstanding message of its own entry. LB_OTABLE_REPLY takes it off again
  // through the entry number stored in the request.
  ++e->in_progress;
  ot.requests[tag].entry = n;
  // These openers are accepted at once, without the caller. This has to come last: the reply looks
  // up the request's entry and puts the entry number in the answer. A copy of the tag is passed
  // because the reply sets it to -1.
  if (e->type == OT_TYPE_VADARU || e->type == OT_TYPE_COMMAND) {
    int16_t t = tag;
    LB_OTABLE_REPLY(nullptr, 0, nullptr, &t, 0);
  }
  return result;
}

int16_t backup_open(const char* m, int16_t count, int16_t tag, const OT_KEY& k, int16_t file, int32_t* data_opener,
                    int16_t* rerr) {
  // Adds a second index key to an existing entry, so messages from either half reach the same
  // counters and saved replies. The message names the primary by its handle (bytes 16 to 35) and
  // its file number (byte 42).
  OT_ENTRY* e = nullptr;
  if (LB_OTABLE_UT_ISEARCH(&k, file, &e)) return *rerr = ERR_ALREADY_OPEN, 0;
  int16_t ph[10];
  // A message too short to hold the handle yields a null handle, which key_of rejects, so the open
  // is refused.
  for (int i = 0; i < 10; ++i) ph[i] = count >= 36 ? be_get_i16(m, static_cast<size_t>(16 + 2 * i)) : -1;
  OT_KEY pk{};
  int16_t pfile = count >= 44 ? be_get_i16(m, 42) : 0;
  if (!key_of(ph, &pk) || !LB_OTABLE_UT_ISEARCH(&pk, pfile, &e)) return *rerr = ERR_NO_ROOM, 0;
  if (!LB_OTABLE_UT_IADD(&k, file, e)) return *rerr = ERR_NO_ROOM, 0;
  e->backup = k;
  e->backup_file = file;
  ++e->in_progress;
  ot.requests[tag].entry = e->number;
  *data_opener = e->data_opener;
  return sys_result(e);
}

// A repeated request: true when it has been answered here (the saved reply
// again, or error 39 when it is no longer saved).
bool duplicate(OT_ENTRY* e, int16_t tag, int32_t sync_id) {
  // With a sync depth of 2 and ids 5, 6 and 7 answered, the ring holds 6 and 7. A repeated 6 gets
  // its saved reply, 5 gets error 39, and 8 is new. Openers with sync depth 0 get no such check.
  if (e->sync_depth <= 0 || sync_id > e->last_sync_id) return false;
  // The request record is released here because the answer goes straight to the sender function
  // and not through LB_OTABLE_REPLY. The entry's in_progress has not been raised yet at this
  // point.
  if (ot.requests[tag].used) --ot.requests_in_use;
  ot.requests[tag].used = false;
  for (int i = 0; i < e->sync_depth; ++i) {
    const OT_SAVED_REPLY& s = e->saved[i];
    if (s.sync_id != 0 && s.sync_id == sync_id) {
      ot.reply(s.bytes, s.length, nullptr, tag, s.error);
      return true;
    }
  }
  ot.reply(nullptr, 0, nullptr, tag, ERR_SYNC_LOST);
  return true;
}

}  // namespace

const OT_COUNTERS* LB_OTABLE_COUNTERS() { return &ot.c; }
const OT_PAIR* LB_OTABLE_PAIR() { return &ot.pair; }
OT_PAIR* lb_otable_pair_rw() { return &ot.pair; }

void LB_OTABLE_UT_RESET(int32_t nowait_limit) {
  // Entries are freed before the vector is cut down, since free_entry writes to its slot. Slot 0
  // is then put back as the unused number in both tables.
  for (auto* e : ot.entries)
    if (e != nullptr) free_entry(e);
  // The reply function outlives the reset, so a test may set it before or after. The pair state,
  // including autostop, is not reset either.
  OT_REPLY_FN keep = ot.reply;
  ot.entries.assign(1, nullptr);
  ot.requests.clear();
  ot.requests_in_use = 0;
  ot.data_openers.assign(1, 0);
  ot.index.clear();
  ot.c = OT_COUNTERS{};
  g_bad_handles = LB_LOG_BOUND{};
  ot.ready = false;
  ot.preset_limit = nowait_limit;
  ot.reply = keep;
}

void LB_OTABLE_UT_SET_REPLY_FN(OT_REPLY_FN fn) { ot.reply = fn; }

int16_t LB_OTABLE_UT_ISEARCH(const OT_KEY* key, int16_t file, OT_ENTRY** entry) {
  // Returns -1 when found and 0 when not; on a miss *entry keeps its old value.
  auto it = ot.index.find(IKEY{key->node, key->cpu, key->pin, file});
  if (it == ot.index.end()) return 0;
  if (entry) *entry = it->second;
  return -1;
}

int16_t LB_OTABLE_UT_IADD(const OT_KEY* key, int16_t file, OT_ENTRY* entry) {
  // An existing key is never replaced; 0 tells the caller that it was already taken.
  return ot.index.emplace(IKEY{key->node, key->cpu, key->pin, file}, entry).second ? -1 : 0;
}

void LB_OTABLE_UT_IDELETE(const OT_KEY* key, int16_t file) { ot.index.erase(IKEY{key->node, key->cpu, key->pin, file}); }

int16_t LB_OTABLE_UT_OPENER_REMOVE(OT_ENTRY* e) {
  // Outstanding messages still refer to the entry by number, so removal is refused with 0 until
  // they are answered.
  if (e->in_progress > 0) return 0;
  // Taken before the entry goes, so that autostop acts only on the step from some openers to none,
  // and not when a VADARU or COMMAND opener leaves a process that had no others.
  int16_t before = LB_OTABLE_OPENERS();
  // Halves that were closed properly have file number 0 and left the index earlier; this catches
  // the ones still indexed, such as those of a rejected open.
  if (e->primary_file > 0) LB_OTABLE_UT_IDELETE(&e->primary, e->primary_file);
  if (e->backup_file > 0) LB_OTABLE_UT_IDELETE(&e->backup, e->backup_file);
  ot.c.total_depth -= e->nowait_depth;
  if (e->type == OT_TYPE_VADARU) --ot.c.vadaru;
  if (e->type == OT_TYPE_COMMAND) --ot.c.command;
  if (e->data_opener > 0 && e->data_opener < static_cast<int32_t>(ot.data_openers.size()))
    ot.data_openers[e->data_opener] = 0;
  free_entry(e);
  // The second LB_OTABLE_OPENERS call counts allocated entries, so it must follow free_entry.
  if (ot.pair.autostop && before && !LB_OTABLE_OPENERS()) {
    PROCESS_STOP_(nullptr, 2);
    PROCESS_STOP_();
  }
  return -1;
}

int16_t LB_OTABLE_CHECK(const char* msg, int16_t count, const int16_t* info, int16_t read_error, int32_t* data_opener,
                        int16_t* last_pass) {
  (void)read_error;
  if (!ot.reply) ot.reply = plat_reply;
  first_use();
  int32_t dummy_d = 0;
  int16_t dummy_l = 0;
  if (data_opener == nullptr) data_opener = &dummy_d;
  if (last_pass == nullptr) last_pass = &dummy_l;
  *data_opener = 0;
  *last_pass = -1;
  int16_t io_type = info[0], tag = info[2], file = info[3];
  // Joins two 16-bit words, high word first. The casts through uint16_t stop sign extension: words
  // 0 and -1 give 65535, where a plain conversion would set the upper half too.
  int32_t sync_id = static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint16_t>(info[4])) << 16) |
                                         static_cast<uint16_t>(info[5]));
  OT_KEY k{};
  bool has_key = key_of(info + 6, &k);
  int16_t result = OT_RC_DONE, rerr = 0;
  if (tag < 0) {
    // A CPU, remote-CPU or node failure passed again: the next half to close.
    int16_t n0 = io_type == 0 && count >= 2 ? be_get_i16(msg, 0) : 0;
    if (n0 == -2 || n0 == -100 || n0 == -110) return cpu_failure(msg, count, data_opener, last_pass);
    return OT_RC_SYSMSG;  // read without a tag: nothing to answer or keep
  }
  // Must come before the reference below is taken, as growing the vector moves the records.
  if (tag >= static_cast<int16_t>(ot.requests.size())) ot.requests.resize(static_cast<size_t>(tag) + 1, REQ{});
  REQ& r = ot.requests[tag];
  if (r.used) {
    // The message of this tag was answered without the table: release it.
    if (OT_ENTRY* e = LB_OTABLE_ENTRY(r.entry); e != nullptr && --e->in_progress <= 0 && e->closed)
      LB_OTABLE_UT_OPENER_REMOVE(e);
  }
  // A record that was still in use is already counted, so only a free one raises the count.
  if (!r.used) ++ot.requests_in_use;
  // Entry 0 matches no entry, so an error reply sent before an opener is found touches none.
  r = REQ{true, 0, sync_id, 0, 0};
  raise(ot.c.requests_high, ot.requests_in_use);
  // Stays 0 for messages that are not system messages or are too short to hold a number, which
  // sends them to the last branch.
  int16_t num = io_type == 0 && count >= 2 ? be_get_i16(msg, 0) : 0;
  if (io_type == 0 && num == -103) {
    r.open = -1;
    if (!has_key) rerr = ERR_UNKNOWN_OPENER;
    else if (count >= 16 && (be_get_i16(msg, 14) & 1)) result = backup_open(msg, count, tag, k, file, data_opener, &rerr);
    else result = primary_open(msg, count, tag, k, file, sync_id, data_opener, &rerr);
  } else if (io_type == 0 && num == -104) {
    r.close = -1;
    OT_ENTRY* e = nullptr;
    if (!has_key || !LB_OTABLE_UT_ISEARCH(&k, file, &e)) {
      rerr = ERR_UNKNOWN_OPENER;
    } else {
      r.entry = e->number;
      // Holds the entry until the close is answered, even if this was its last half.
      ++e->in_progress;
      result = close_half(e, k, file, data_opener);
    }
  } else if (io_type == 0 && num == -13) {
    ++ot.c.sysmsg13;
    result = OT_RC_SYSMSG;
  } else if (io_type == 0 && num == -22) {
    result = OT_RC_TIME;
  } else if (io_type == 0 && num == -34) {
    // Setting last_sync_id to 0 makes the opener's next positive sync ids count as new requests
    // rather than repeats.
    OT_ENTRY* e = nullptr;
    if (!has_key || !LB_OTABLE_UT_ISEARCH(&k, file, &e)) rerr = ERR_UNKNOWN_OPENER;
    else e->last_sync_id = 0;
  } else if (io_type == 0 && (num == -2 || num == -3 || num == -100 || num == -110 || num == -26 || num == -101 ||
                              num == -102)) {
    result = pair_sysmsg(msg, count, tag, data_opener, last_pass);
  } else {
    OT_ENTRY* e = nullptr;
    // A system message from a sender without an entry is passed to the caller; other requests need
    // an open first and get error 60.
    if (!has_key || !LB_OTABLE_UT_ISEARCH(&k, file, &e)) {
      if (io_type == 0) result = OT_RC_SYSMSG;
      else rerr = ERR_UNKNOWN_OPENER;
    } else if (!duplicate(e, tag, sync_id)) {
      // Reached only for a request not answered from the saved replies, so each raise of
      // in_progress here has one later reply to lower it.
      r.entry = e->number;
      ++e->in_progress;
      if (count > 0 && static_cast<uint16_t>(count) > e->max_request) e->max_request = static_cast<uint16_t>(count);
      if (e->type == OT_TYPE_VADARU) {
        int16_t t = tag;
        LB_VADARU_BRANCH(msg, count, &t);
      } else {
        *data_opener = e->data_opener;
        // The type doubles as the result: DATA 5, DATA RAW 6, SPECIAL 8 and COMMAND 13 have the
        // same values as OT_RC_DATA, OT_RC_RAW, OT_RC_SPECIAL and OT_RC_COMMAND. Keep the two
        // enums in step.
        result = io_type != 0 ? e->type : sys_result(e);
      }
    }
  }
  if (rerr != 0) {
    int16_t t = tag;
    LB_OTABLE_REPLY(nullptr, 0, nullptr, &t, rerr);
    return OT_RC_DONE;
  }
  return result;
}

bool LB_OTABLE_TAG_OUTSTANDING(int16_t tag) { return req_of(tag) != nullptr; }

int16_t LB_OTABLE_REPLY(const char* reply, int16_t count, int32_t* written, int16_t* tag, int16_t error) {
  if (!ot.reply) ot.reply = plat_reply;
  if (tag == nullptr || *tag < 0) return 0;
  int16_t t = *tag;
  *tag = -1;
  REQ* r = req_of(t);
  if (reply == nullptr) count = 0;
  if (count < 0) count = 0;
  char open_reply[4];
  if (r == nullptr) {
    // An unknown tag is only counted; the reply is still handed to the sender function, whose
    // condition code is returned.
    ++ot.c.bad_reply_tags;
  } else if (OT_ENTRY* e = LB_OTABLE_ENTRY(r->entry); e != nullptr) {
    --e->in_progress;
    bool keep = true;
    // An error reply to an open rejects the opener. in_use is lowered unless a close has already
    // done so, and the mark makes a later reply remove the entry if other messages still hold it.
    if (error != 0 && r->open) {
      if (!e->closed) --ot.c.in_use;
      e->closed = -1;
      LB_OTABLE_UT_OPENER_REMOVE(e);
      keep = false;
    } else if (e->closed && e->in_progress <= 0) {
      LB_OTABLE_UT_OPENER_REMOVE(e);
      keep = false;
    }
    if (keep && r->open && error == 0) {
      // An accepted open is answered with these 4 bytes in place of the caller's data: -103 and
      // the entry number, high byte first. Entry 5 gives FF 99 00 05.
      be_put_i16(open_reply, 0, -103);
      be_put_i16(open_reply, 2, static_cast<int16_t>(e->number));
      reply = open_reply;
      count = 4;
      keep = false;  // an open has no saved reply: its answer is the record itself
    }
    // The answer to a close must not push a real reply out of the ring when the other half of the
    // pair lives on.
    if (keep && r->close) keep = false;
    if (keep) {
      if (static_cast<uint16_t>(count) > e->max_reply) e->max_reply = static_cast<uint16_t>(count);
      if (e->sync_depth > 0) {
        // Only ever raised, because replies may go out in a different order from the requests.
        if (r->sync_id > e->last_sync_id) e->last_sync_id = r->sync_id;
        // next_slot is the oldest slot, which is overwritten. With sync depth 3 the replies go to
        // slots 0, 1, 2 and then 0 again. The bytes are copied since the buffer belongs to the
        // caller.
        OT_SAVED_REPLY& s = e->saved[e->next_slot];
        std::free(s.bytes);
        s.bytes = count > 0 ? static_cast<char*>(std::malloc(static_cast<size_t>(count))) : nullptr;
        if (count > 0 && s.bytes == nullptr) count = 0;
        if (count > 0) std::memcpy(s.bytes, reply, static_cast<size_t>(count));
        s.sync_id = r->sync_id;
        s.length = count;
        s.error = error;
        e->next_slot = (e->next_slot + 1) % e->sync_depth;
      }
    }
  }
  if (r != nullptr) {
    r->used = false;
    --ot.requests_in_use;
  }
  return ot.reply(reply, count, written, t, error);
}

// Writes exactly 9 bytes: the name padded with blanks to 8, then a null.
void LB_OTABLE_UT_OPENER_TYPE_ASCII(int16_t type, char* buf9) {
  const char* s = "???     ";
  switch (type) {
    case OT_TYPE_VADARU: s = "VADARU  "; break;
    case OT_TYPE_SPECIAL: s = "SPECIAL "; break;
    case OT_TYPE_COMMAND: s = "COMMAND "; break;
    case OT_TYPE_DATA_RAW: s = "DATA RAW"; break;
    case OT_TYPE_DATA: s = "DATA    "; break;
    default: break;
  }
  std::memcpy(buf9, s, 8);
  buf9[8] = 0;
}

OT_ENTRY* LB_OTABLE_ENTRY(int32_t n) {
  // Number 0 is rejected as well, which lets a request without an entry be looked up without a
  // special case.
  if (n < 1 || n >= static_cast<int32_t>(ot.entries.size())) return nullptr;
  return ot.entries[n];
}
int32_t LB_OTABLE_MAX_ENTRY() { return static_cast<int32_t>(ot.entries.size()) - 1; }
int32_t LB_OTABLE_ENTRIES_ALLOCATED() { return count_used(ot.entries); }
int32_t LB_OTABLE_REQUESTS_ALLOCATED() {
  int32_t n = 0;
  for (auto& r : ot.requests) n += r.used;
  return n;
}
int32_t LB_OTABLE_DATA_OPENERS_ALLOCATED() {
  int32_t n = 0;
  for (int32_t x : ot.data_openers) n += x != 0;
  return n;
}
int32_t LB_OTABLE_INDEX_NODES() {
  int32_t n = 0, last = 0;
  bool any = false;
  // Counts the changes of node along the index, which needs keys of the same node next to each
  // other: nodes 1, 1, 3 give 2.
  for (auto& [k, e] : ot.index) {
    if (!any || std::get<0>(k) != last) ++n;
    any = true;
    last = std::get<0>(k);
  }
  return n;
}

static OT_ENTRY* entry_of_tag(int16_t tag) {
  REQ* r = req_of(tag);
  return r ? LB_OTABLE_ENTRY(r->entry) : nullptr;
}

static OT_ENTRY* entry_of_data_opener(int32_t d) {
  // Goes through two tables, from data opener number to entry number to entry; a free slot holds 0
  // and so yields nullptr.
  if (d < 1 || d >= static_cast<int32_t>(ot.data_openers.size())) return nullptr;
  return LB_OTABLE_ENTRY(ot.data_openers[d]);
}

int16_t LB_OTABLE_OPENER_INFO(int16_t tag, char* qual1, char* qual2, int64_t* open_time) {
  OT_ENTRY* e = entry_of_tag(tag);
  if (e == nullptr) return 0;
  // Parses the saved copy again, bounded by open_len. A qualifier "#DATA.ABC" gives "#DATA" and
  // "ABC", each blank-padded to 8 bytes without a null.
  int16_t qlen = e->open_len >= 38 ? be_get_i16(e->open_msg, 36) : 0;
  if (qlen < 0 || 60 + qlen > e->open_len) qlen = 0;
  const char* q = e->open_msg + 60;
  int16_t dot = 0;
  while (dot < qlen && q[dot] != '.') ++dot;
  auto put = [](char* out, const char* s, int n) {
    if (out == nullptr) return;
    std::memset(out, ' ', 8);
    std::memcpy(out, s, static_cast<size_t>(std::min(n, 8)));
  };
  put(qual1, q, dot);
  // Without a dot the start is held at the end of the qualifier and the length at 0, so the second
  // part comes out blank.
  put(qual2, q + std::min<int>(dot + 1, qlen), std::max(0, qlen - dot - 1));
  if (open_time) *open_time = e->open_time;
  return -1;
}

int16_t LB_OTABLE_OPENER_INFO2(int32_t d, char* name, int16_t name_max, int16_t* name_len, int16_t* v1, int32_t* v2) {
  OT_ENTRY* e = entry_of_data_opener(d);
  if (e == nullptr) return 0;
  if (name != nullptr && name_len != nullptr) {
    int16_t doff = e->open_len >= 42 ? be_get_i16(e->open_msg, 38) : 0;
    int16_t dlen = e->open_len >= 42 ? be_get_i16(e->open_msg, 40) : 0;
    // A name that does not lie wholly within the saved bytes is reported as empty, not cut short.
    // A name longer than name_max is cut, and no null is added.
    if (doff < 0 || dlen < 0 || doff + dlen > e->open_len) dlen = 0;
    *name_len = std::min(dlen, name_max);
    std::memcpy(name, e->open_msg + doff, static_cast<size_t>(*name_len));
  }
  if (v1) *v1 = e->value1;
  if (v2) *v2 = e->value2;
  return -1;
}

int16_t LB_OTABLE_OPENER_SETINFO(int32_t d, const int16_t* v1, const int32_t* v2) {
  OT_ENTRY* e = entry_of_data_opener(d);
  if (e == nullptr) return 0;
  // A null pointer leaves that value as it was; both values are -1 after the open.
  if (v1) e->value1 = *v1;
  if (v2) e->value2 = *v2;
  return -1;
}

// Counts allocated entries, so a closed opener still waiting for a reply is included. The next
// function starts from in_use, which drops as soon as the last half closes.
int16_t LB_OTABLE_OPENERS() { return LB_OTABLE_ENTRIES_ALLOCATED() - ot.c.vadaru - ot.c.command > 0 ? -1 : 0; }
int16_t LB_OTABLE_OPENERS_ACTUAL() { return ot.c.in_use - ot.c.vadaru - ot.c.command > 0 ? -1 : 0; }
void LB_OTABLE_AUTOSTOP() { ot.pair.autostop = -1; }
