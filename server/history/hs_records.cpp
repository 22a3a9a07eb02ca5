// History entity records: one record per monitored entity and history interval,
// summing the samples of the interval.
#include "history/hs_records.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/base/bigendian.h"
#include "runtime/lb_logmsg.h"
#include "util/ut_type2.h"

namespace {

// Builds, merges, packs and unpacks history records held as big-endian byte arrays. The _S
// builders turn a sample into a one-sample record and merge it into the running one, so samples
// and whole records follow the same field rules; the _B builders leave the one-sample record in
// the caller's buffer. Merges do not touch the target's header or key, so a running record must be
// initialised first. KAVO_REC_HIST_MTD packs a record and KAVO_REC_HIST_DTM unpacks it. The TMF
// rate and the packing check switch are state shared by all callers.
int32_t g_tmf_rate = 0;
bool g_debug3 = false;

// Adds as unsigned because signed overflow is undefined in C++; a sum that overflows wraps
// instead.
void add64(const uint8_t* s, uint8_t* t, int off) {
  be_put_i64(t, off,
             static_cast<int64_t>(static_cast<uint64_t>(be_get_i64(t, off)) + static_cast<uint64_t>(be_get_i64(s, off))));
}
void add32(const uint8_t* s, uint8_t* t, int off) {
  be_put_i32(t, off,
             static_cast<int32_t>(static_cast<uint32_t>(be_get_i32(t, off)) + static_cast<uint32_t>(be_get_i32(s, off))));
}
// The end is exclusive, and the range must hold nothing but adjacent int64 fields, since each step
// of 8 bytes is added as one number.
void sum64_range(const uint8_t* s, uint8_t* t, int from, int to) {
  for (int off = from; off < to; off += 8) add64(s, t, off);
}

// Latest for a text: the source length clamped to the field's limit, and
// that many characters; bytes behind it keep what they held.
void latest_text(const uint8_t* s, uint8_t* t, int off, int limit) {
  int16_t n = be_get_i16(s, off);
  if (n < 0) n = 0;
  if (n > limit) n = static_cast<int16_t>(limit);
  be_put_i16(t, off, n);
  std::memcpy(t + off + 2, s + off + 2, static_cast<size_t>(n));
}

// Cuts the text to the smaller of the field limit and the 48 characters HIST_TEXT48 can hold.
// Bytes behind the text are not written, so the record has to be zeroed beforehand.
void put_text(uint8_t* rec, int off, int limit, const HIST_TEXT48& text) {
  int n = text.length < 0 ? 0 : text.length;
  if (n > limit) n = limit;
  if (n > 48) n = 48;
  be_put_i16(rec, off, static_cast<int16_t>(n));
  std::memcpy(rec + off + 2, text.text, static_cast<size_t>(n));
}

// Fills the 8-byte name field, padded with blanks. An omitted argument (-32768) leaves it all
// blank; a length below 1 writes CPU and PIN instead, so CPU 3 with PIN 412 gives "03,00412".
void entity_name(uint8_t* rec, int off, const char* name, int16_t name_length, int16_t cpu, int16_t pin) {
  std::memset(rec + off, ' ', 8);
  if (name == nullptr || name_length == -32768 || cpu == -32768 || pin == -32768) return;
  if (name_length >= 1) {
    std::memcpy(rec + off, name, static_cast<size_t>(name_length > 8 ? 8 : name_length));
  } else {
    char t[16];
    // The remainders hold the numbers to two and five digits, so the text is exactly the 8
    // characters copied below.
    std::snprintf(t, sizeof t, "%02d,%05d", cpu < 0 ? 0 : cpu % 100, pin < 0 ? 0 : pin % 100000);
    std::memcpy(rec + off, t, 8);
  }
}

// Multiplies before dividing, so the fraction is dropped only once. With times 10 the result is in
// tenths: 1000 pages of 16384 bytes give 156, that is 15.6 MB.
int64_t megabytes(int64_t pages, int32_t page_size, int64_t times) {
  return pages * static_cast<int64_t>(page_size) * times / 1048576;
}

}  // namespace

int16_t KAVO_REC_HIST_KIND_LENGTH(int16_t kind, int16_t* header_length) {
  int16_t l = 0, h = 0;
  switch (kind) {
    case HK_SYSTEM: l = HR_SYSTEM_LENGTH; h = HR_SYSTEM_HEADER; break;
    case HK_CPU: l = HR_CPU_LENGTH; h = HR_CPU_HEADER; break;
    case HK_PROCESS: l = HR_PROCESS_LENGTH; h = HR_PROCESS_HEADER; break;
    case HK_OSSCPU: l = HR_OSSCPU_LENGTH; h = HR_OSSCPU_HEADER; break;
    case HK_OSSNS: l = HR_OSSNS_LENGTH; h = HR_OSSNS_HEADER; break;
    default: break;
  }
  // The header length is stored for an unknown kind too, as 0, so the caller's variable is set in
  // either case.
  if (header_length) *header_length = h;
  return l;
}

int16_t KAVO_REC_HIST_PACKED_MAX(int16_t kind) {
  int16_t h = 0;
  int16_t l = KAVO_REC_HIST_KIND_LENGTH(kind, &h);
  if (l == 0) return 0;
  // Adding 62 before dividing by 63 rounds up. For a process record the body is 268 - 26 = 242
  // bytes, (242 + 62) / 63 is 4, and 268 + 4 gives 272. For a name-server record 282 + 5 = 287 is
  // rounded up to 288.
  int n = l + (l - h + 62) / 63;
  return static_cast<int16_t>((n + 1) & ~1);
}

// --- Initialisers --------------------------------------------------------

void INIT_KAVO_REC_HIST_SYSTEM(uint8_t* rec) {
  std::memset(rec, 0, HR_SYSTEM_LENGTH);
  be_put_i16(rec, HR_REC_LENGTH, HR_SYSTEM_LENGTH);
}

void INIT_KAVO_REC_HIST_CPU(uint8_t* rec, int16_t cpu) {
  std::memset(rec, 0, HR_CPU_LENGTH);
  be_put_i16(rec, HR_REC_LENGTH, HR_CPU_LENGTH);
  be_put_i16(rec, HC_CPU, cpu);
}

void INIT_KAVO_REC_HIST_OSSCPU(uint8_t* rec, int16_t cpu) {
  std::memset(rec, 0, HR_OSSCPU_LENGTH);
  be_put_i16(rec, HR_REC_LENGTH, HR_OSSCPU_LENGTH);
  be_put_i16(rec, HO_CPU, cpu);
}

void INIT_KAVO_REC_HIST_PROCESS(uint8_t* rec, const char* name, int16_t name_length, int16_t cpu, int16_t pin) {
  std::memset(rec, 0, HR_PROCESS_LENGTH);
  be_put_i16(rec, HR_REC_LENGTH, HR_PROCESS_LENGTH);
  entity_name(rec, HP_NAME, name, name_length, cpu, pin);
  // The same test as in entity_name, so a blank name goes together with CPU and PIN left at 0.
  if (name != nullptr && name_length != -32768 && cpu != -32768 && pin != -32768) {
    be_put_i16(rec, HP_CPU, cpu);
    be_put_i16(rec, HP_PIN, pin);
  }
}

void INIT_KAVO_REC_HIST_OSSNS(uint8_t* rec, const char* name, int16_t name_length, int16_t cpu, int16_t pin) {
  std::memset(rec, 0, HR_OSSNS_LENGTH);
  be_put_i16(rec, HR_REC_LENGTH, HR_OSSNS_LENGTH);
  entity_name(rec, HN_NAME, name, name_length, cpu, pin);
  if (name != nullptr && name_length != -32768 && cpu != -32768 && pin != -32768) {
    be_put_i16(rec, HN_CPU, cpu);
    be_put_i16(rec, HN_PIN, pin);
  }
}

// --- Merges --------------------------------------------------------------

void HISTORY_CONSOL_DETAIL_SYSTEM(const uint8_t* s, uint8_t* t) {
  add32(s, t, HS_SAMPLE_COUNT);
  add64(s, t, HS_ELAPSED);
  add64(s, t, HS_TMF_RATE_SUM);
}

// Everything from the elapsed time to the end of the record is an int64 sum, 27 fields from 16 to
// 232. Gauges are summed as well, so they mean something only together with the sample count.
void HISTORY_CONSOL_DETAIL_CPU(const uint8_t* s, uint8_t* t) {
  add32(s, t, HC_SAMPLE_COUNT);
  sum64_range(s, t, HC_ELAPSED, HR_CPU_LENGTH);
}

// The range from 16 to 1296 covers 160 sums: elapsed time, 40 counters, 16 groups of 7 and 7
// totals. A field of another width placed in it would be corrupted by the addition.
void HISTORY_CONSOL_DETAIL_OSSCPU(const uint8_t* s, uint8_t* t) {
  add32(s, t, HO_SAMPLE_COUNT);
  sum64_range(s, t, HO_ELAPSED, HR_OSSCPU_LENGTH);
}

void HISTORY_CONSOL_DETAIL_OSSNS(const uint8_t* s, uint8_t* t) {
  add32(s, t, HN_SAMPLE_COUNT);
  sum64_range(s, t, HN_ELAPSED, HR_OSSNS_LENGTH);
}

// Sums are order-free, but flags, device types, times and texts take the source's value, so the
// source must be the later of the two records.
void HISTORY_CONSOL_DETAIL_PROCESS(const uint8_t* s, uint8_t* t) {
  constexpr uint16_t latest = HPF_TRACKED | HPF_PAGE_FAULTING | HPF_PRIVILEGED | HPF_READY_LIST | HPF_IN_INSPECT |
                              HPF_PRIMARY | HPF_TYPE_MASK | HPF_STATE_3;
  constexpr uint16_t ored = HPF_NEW | HPF_GONE | HPF_STARTED | HPF_STOPPED;
  uint16_t sf = be_get_u16(s, HP_FLAGS), tf = be_get_u16(t, HP_FLAGS);
  // Event bits stay once either side has them, while state bits come from the source alone. A
  // target of 0x4020 (new, started) merged with a source of 0x8100 (tracked, primary) becomes
  // 0xC120. Bits in neither mask are dropped.
  tf = static_cast<uint16_t>((tf & ored) | (sf & ored) | (sf & latest));
  be_put_u16(t, HP_FLAGS, tf);
  add32(s, t, HP_SAMPLE_COUNT);
  add64(s, t, HP_ELAPSED);
  // Walks the five adjacent int16 fields from offset 38 to 46, so their order and spacing in the
  // layout matter here.
  for (int off = HP_STARTED_DEVICE_TYPE; off <= HP_USER_ID; off += 2) be_put_i16(t, off, be_get_i16(s, off));
  be_put_i64(t, HP_CREATION_TIME, be_get_i64(s, HP_CREATION_TIME));
  // Gone is kept once seen, and so is its stop time: the part of a process
  // from the CPU it went away from comes without one.
  if (be_get_i64(s, HP_STOP_TIME) != 0) be_put_i64(t, HP_STOP_TIME, be_get_i64(s, HP_STOP_TIME));
  add32(s, t, HP_PRIORITY_CURRENT_SUM);
  add32(s, t, HP_PRIORITY_INITIAL_SUM);
  // The + 8 takes in the receive queue itself, as the end is exclusive: five sums from 72 to 104.
  sum64_range(s, t, HP_BUSY, HP_RECEIVE_QUEUE + 8);
  latest_text(s, t, HP_PROGRAM_FILE, HP_PROGRAM_FILE_MAX);
  latest_text(s, t, HP_HOME_TERMINAL, HP_HOME_TERMINAL_MAX);
  latest_text(s, t, HP_ANCESTOR, HP_ANCESTOR_MAX);
  latest_text(s, t, HP_LOGIN_NAME, HP_LOGIN_NAME_MAX);
  be_put_i16(t, HP_JOB_ID, be_get_i16(s, HP_JOB_ID));
}

void HISTORY_CONSOL_DETAIL(int16_t kind, const uint8_t* source, uint8_t* target) {
  switch (kind) {
    case HK_SYSTEM: HISTORY_CONSOL_DETAIL_SYSTEM(source, target); break;
    case HK_CPU: HISTORY_CONSOL_DETAIL_CPU(source, target); break;
    case HK_PROCESS: HISTORY_CONSOL_DETAIL_PROCESS(source, target); break;
    case HK_OSSCPU: HISTORY_CONSOL_DETAIL_OSSCPU(source, target); break;
    case HK_OSSNS: HISTORY_CONSOL_DETAIL_OSSNS(source, target); break;
    default: break;
  }
}

// --- One-sample builders -------------------------------------------------

void HISTORY_SET_TMF_RATE(int32_t rate) { g_tmf_rate = rate; }
int32_t HISTORY_TMF_RATE() { return g_tmf_rate; }

// The rate is the last one stored by HISTORY_SET_TMF_RATE, 0 until then. It is added once per
// sample, so the sum goes with the sample count.
void HISTORY_CONSOL_DETAIL_SYSTEM_S(int64_t elapsed_us, uint8_t* running) {
  uint8_t one[HR_SYSTEM_LENGTH];
  INIT_KAVO_REC_HIST_SYSTEM(one);
  be_put_i32(one, HS_SAMPLE_COUNT, 1);
  be_put_i64(one, HS_ELAPSED, elapsed_us);
  be_put_i64(one, HS_TMF_RATE_SUM, static_cast<int64_t>(g_tmf_rate));
  HISTORY_CONSOL_DETAIL_SYSTEM(one, running);
}

// The CPU number goes into the temporary record only. The merge does not carry it over, so the
// running record must already have its own.
void HISTORY_CONSOL_DETAIL_CPU_S(const HIST_CPU_FIGURES& f, uint8_t* running) {
  uint8_t one[HR_CPU_LENGTH];
  INIT_KAVO_REC_HIST_CPU(one, f.cpu);
  be_put_i32(one, HC_SAMPLE_COUNT, 1);
  be_put_i64(one, HC_ELAPSED, f.elapsed_us);
  be_put_i64(one, HC_BUSY, f.busy_us);
  be_put_i64(one, HC_INTERRUPT, f.interrupt_us);
  be_put_i64(one, HC_IDLE, f.idle_us);
  be_put_i64(one, HC_MEMORY_FREE, static_cast<int64_t>(f.memory_free));
  be_put_i64(one, HC_MEMORY_LOCKED, f.memory_locked);
  be_put_i64(one, HC_PAGE_FAULTS, f.page_faults);
  be_put_i64(one, HC_MEMORY_PRESSURE, static_cast<int64_t>(f.memory_pressure));
  be_put_i64(one, HC_PROCESSES_CREATED, f.processes_created);
  be_put_i64(one, HC_PROCESSES_DELETED, f.processes_deleted);
  be_put_i64(one, HC_DISK_IOS, f.disk_ios);
  be_put_i64(one, HC_DISK_CACHE_HITS, f.disk_cache_hits);
  be_put_i64(one, HC_DISPATCHES, f.dispatches);
  be_put_i64(one, HC_QUEUE_LENGTH, f.queue_length_us);
  for (int i = 0; i < 8; ++i) be_put_i64(one, HC_PCB + 8 * i, static_cast<int64_t>(f.pcb[i]));
  // Stored in tenths of a megabyte, unlike the four fields after it, which are in whole megabytes.
  be_put_i64(one, HC_UNSPONSORED_MEMORY, megabytes(f.unsponsored_pages, f.page_size, 10));
  be_put_i64(one, HC_VM_ALLOCATED, megabytes(f.vm_allocated_pages, f.page_size, 1));
  be_put_i64(one, HC_VM_RESERVED_HW, megabytes(f.vm_reserved_hw_pages, f.page_size, 1));
  be_put_i64(one, HC_VM_RESERVED, megabytes(f.vm_reserved_pages, f.page_size, 1));
  be_put_i64(one, HC_VM_AVAILABLE, megabytes(f.vm_available_pages, f.page_size, 1));
  HISTORY_CONSOL_DETAIL_CPU(one, running);
}

// Builds the sample in a zeroed temporary and leaves the rest to the process merge, which keeps an
// earlier stop time when this sample has 0 and keeps the started, stopped, new and gone bits.
void HISTORY_CONSOL_DETAIL_PROCESS_S(const HISTORY_INFO_PROCESS& p, uint8_t* running) {
  uint8_t one[HR_PROCESS_LENGTH];
  std::memcpy(one, running, HP_FLAGS);  // the key
  std::memset(one + HP_FLAGS, 0, HR_PROCESS_LENGTH - HP_FLAGS);
  // The HIP and HPF bits have different positions, so each is translated by itself. HIP_NEW is
  // 0x8000, which is HPF_TRACKED in the record; copying the word would mix them up.
  uint16_t fl = 0;
  if (p.flags & HIP_TRACKED) fl |= HPF_TRACKED;
  if (p.flags & HIP_NEW) fl |= HPF_NEW;
  if (p.flags & HIP_GONE) fl |= HPF_GONE;
  if (p.flags & HIP_PAGE_FAULTING) fl |= HPF_PAGE_FAULTING;
  if (p.flags & HIP_PRIVILEGED) fl |= HPF_PRIVILEGED;
  if (p.flags & HIP_READY_LIST) fl |= HPF_READY_LIST;
  if (p.flags & HIP_IN_INSPECT) fl |= HPF_IN_INSPECT;
  if (p.flags & HIP_STATE_3) fl |= HPF_STATE_3;
  // A process without a name counts as primary whatever its primary field says.
  if (p.primary != 0 || p.name_length <= 0) fl |= HPF_PRIMARY;
  // Anything outside '0' to '3' becomes type 0, so the shifted value fits the two bits of
  // HPF_TYPE_MASK; '2' gives 0x0080.
  int type = p.process_type >= '0' && p.process_type <= '3' ? p.process_type - '0' : 0;
  // Masks history_flags so that no other bit set there can leak into the record's flags.
  fl = static_cast<uint16_t>(fl | (type << HPF_TYPE_SHIFT) | (p.history_flags & (HPF_STARTED | HPF_STOPPED)));
  be_put_u16(one, HP_FLAGS, fl);
  be_put_i32(one, HP_SAMPLE_COUNT, 1);
  be_put_i64(one, HP_ELAPSED, p.elapsed_us);
  // A device type of -1 is stored as 0; the subtypes are stored as given.
  be_put_i16(one, HP_STARTED_DEVICE_TYPE, p.started_device_type == -1 ? 0 : p.started_device_type);
  be_put_i16(one, HP_STARTED_DEVICE_SUBTYPE, p.started_device_subtype);
  be_put_i16(one, HP_DEVICE_TYPE, p.device_type == -1 ? 0 : p.device_type);
  be_put_i16(one, HP_DEVICE_SUBTYPE, p.device_subtype);
  be_put_i16(one, HP_USER_ID, p.user_id);
  be_put_i64(one, HP_CREATION_TIME, p.creation_time);
  be_put_i64(one, HP_STOP_TIME, p.stop_time);
  be_put_i32(one, HP_PRIORITY_CURRENT_SUM, p.priority_current);
  be_put_i32(one, HP_PRIORITY_INITIAL_SUM, p.priority_initial);
  be_put_i64(one, HP_BUSY, p.busy_us);
  be_put_i64(one, HP_MEMORY_USED, static_cast<int64_t>(p.memory_used));
  be_put_i64(one, HP_MESSAGES_SENT, p.messages_sent);
  be_put_i64(one, HP_MESSAGES_RECEIVED, p.messages_received);
  be_put_i64(one, HP_RECEIVE_QUEUE, p.receive_queue_us);
  // Type 2 is an OSS process, whose path takes the place of the program file name. A path longer
  // than 47 characters keeps its first 47.
  put_text(one, HP_PROGRAM_FILE, HP_PROGRAM_FILE_MAX, type == 2 ? p.oss_path : p.program_file);
  put_text(one, HP_HOME_TERMINAL, HP_HOME_TERMINAL_MAX, p.home_terminal);
  put_text(one, HP_ANCESTOR, HP_ANCESTOR_MAX, p.ancestor);
  put_text(one, HP_LOGIN_NAME, HP_LOGIN_NAME_MAX, p.login_name);
  be_put_i16(one, HP_JOB_ID, p.job_id);
  HISTORY_CONSOL_DETAIL_PROCESS(one, running);
}

// Overwrites the whole output with a one-sample record and merges nothing. To accumulate, the
// caller passes it to HISTORY_CONSOL_DETAIL_OSSCPU as the source.
void HISTORY_CONSOL_DETAIL_OSSCPU_B(const HIST_OSSCPU_FIGURES& f, uint8_t* out) {
  INIT_KAVO_REC_HIST_OSSCPU(out, f.cpu);
  be_put_i32(out, HO_SAMPLE_COUNT, 1);
  be_put_i64(out, HO_ELAPSED, f.elapsed_us);
  for (int i = 0; i < HO_COUNTER_COUNT; ++i) be_put_i64(out, HO_COUNTERS + 8 * i, f.counters[i]);
  // A group is 7 int64 values, hence the stride of 56. The last value of group 15 lies at 344 +
  // 840 + 48 = 1232, right before the totals at 1240.
  for (int g = 0; g < HO_GROUP_COUNT; ++g)
    for (int i = 0; i < HO_GROUP_SIZE; ++i) be_put_i64(out, HO_GROUPS + 56 * g + 8 * i, f.groups[g][i]);
  for (int i = 0; i < HO_GROUP_SIZE; ++i) be_put_i64(out, HO_TOTALS + 8 * i, f.totals[i]);
}

void HISTORY_CONSOL_DETAIL_OSSNS_B(const HIST_OSSNS_FIGURES& f, uint8_t* out) {
  INIT_KAVO_REC_HIST_OSSNS(out, f.name, f.name_length, f.cpu, f.pin);
  be_put_i32(out, HN_SAMPLE_COUNT, 1);
  be_put_i64(out, HN_ELAPSED, f.elapsed_us);
  // Copies all counters, including whatever the caller left in the miss counts 83 and 87. The
  // subtractions below replace those two, so they must stay behind this loop. With 50 lookups and
  // 45 hits, counter 83 at offset 98 becomes 5.
  for (int i = 0; i < HN_COUNTER_COUNT; ++i) {
    int n = 75 + i;
    int64_t v = f.counters[i];
    // Configured sizes and maxima are 32-bit gauges.
    if (n == 76 || n == 77 || n == 93 || n == 97 || n == 100 || n == 103) v = static_cast<int32_t>(v);
    be_put_i64(out, HN_COUNTERS + 8 * i, v);
  }
  // Misses are the lookups less the hits of the same sample.
  be_put_i64(out, HN_COUNTERS + 8 * (83 - 75), f.counters[81 - 75] - f.counters[82 - 75]);
  be_put_i64(out, HN_COUNTERS + 8 * (87 - 75), f.counters[85 - 75] - f.counters[86 - 75]);
}

// --- Packing -------------------------------------------------------------

void KAVO_REC_HIST_MOVE_MTD(const uint8_t* rec, int16_t record_length, int16_t header_length, uint8_t* out) {
  // The header stays readable without unpacking, so kind-specific keys can be looked at in a
  // packed record. The four length and form fields are then rewritten in the output only;
  // rec_flags and the key go over as they are.
  std::memcpy(out, rec, static_cast<size_t>(header_length));
  int16_t body = static_cast<int16_t>(record_length - header_length);
  int16_t packed = 0;
  // The output is given the compressor's worst case, so a record that does
  // not compress is still kept whole.
  UT_TYPE_2_COMPRESS(rec + header_length, body, out + header_length,
                     static_cast<int16_t>(UT_TYPE_2_MAX_PACKED(body)), packed);
  be_put_i16(out, HR_PACKED_LENGTH, packed);
  be_put_i16(out, HR_REC_FORM, HR_FORM_PACKED);
  be_put_i16(out, HR_HEADER_LENGTH, header_length);
  // Packed_length keeps the true count and rec_length the even one. A 26-byte header with 101
  // packed bytes gives rec_length 128, and the odd byte at 127 is zeroed so that it does not hold
  // leftover data.
  be_put_i16(out, HR_REC_LENGTH, static_cast<int16_t>((header_length + packed + 1) & ~1));
  if ((header_length + packed) & 1) out[header_length + packed] = 0;
  if (g_debug3) {
    static uint8_t scratch[5000];
    int16_t n = 0;
    // Only the part behind the header is compared, because packing changes the header fields.
    if (KAVO_REC_HIST_DTM(out, scratch, sizeof scratch, &n) == 0 || n != record_length ||
        std::memcmp(scratch + header_length, rec + header_length, static_cast<size_t>(body)) != 0)
      std::abort();
  }
}

void KAVO_REC_HIST_MTD(int16_t kind, const uint8_t* rec, uint8_t* out) {
  int16_t h = 0;
  int16_t l = KAVO_REC_HIST_KIND_LENGTH(kind, &h);
  // A kind outside the table has no known header to split off, so the record is copied by its own
  // rec_length. With a length of 0 or less the output is not written at all.
  if (l == 0) {
    int16_t n = be_get_i16(rec, HR_REC_LENGTH);
    if (n > 0) std::memcpy(out, rec, static_cast<size_t>(n));
    return;
  }
  KAVO_REC_HIST_MOVE_MTD(rec, l, h, out);
}

// Checks the lengths in the record before using them, and clears the output through the fill when
// they do not hold. The output needs room for the larger of maximum and the fill length.
int16_t KAVO_REC_HIST_DTM(const uint8_t* rec, uint8_t* out, int16_t maximum, int16_t* result_length,
                          int16_t fill_length, int32_t available, int16_t enough) {
  int32_t fill = fill_length >= 0 ? fill_length : maximum;
  if (maximum < 0) maximum = 0;
  int32_t n = 0;
  bool sound = true;
  // Form and length are read only if available covers them. The substitutes -1 and 0 both lead to
  // the unsound path.
  int16_t form = available >= 0 && available < 4 ? int16_t(-1) : be_get_i16(rec, HR_REC_FORM);
  int32_t rl = available >= 0 && available < 2 ? 0 : be_get_i16(rec, HR_REC_LENGTH);
  if (available < 0) available = rl;
  // A record must hold at least the 10-byte common header and end within the readable bytes. The
  // reads of header and packed length below depend on this.
  if (rl < HR_REC_FLAGS + 2 || rl > available) sound = false;
  if (sound && form == HR_FORM_RAW) {
    // A raw record longer than maximum is cut and still counts as sound, so a caller that needs
    // all of it must compare the result length.
    n = rl < maximum ? rl : maximum;
    if (enough >= 0 && enough < n) n = enough;
    std::memcpy(out, rec, static_cast<size_t>(n));
  } else if (sound && form == HR_FORM_PACKED) {
    int32_t h = be_get_i16(rec, HR_HEADER_LENGTH), p = be_get_i16(rec, HR_PACKED_LENGTH);
    // Header plus packed bytes may fall short of rec_length by the padding byte, so only a larger
    // sum is refused. The header must also fit maximum, since it is copied whole even when enough
    // is smaller.
    if (h < HR_REC_FLAGS + 2 || p < 0 || h + p > rl || h > maximum) {
      sound = false;
    } else {
      std::memcpy(out, rec, static_cast<size_t>(h));
      int16_t got = 0;
      // Enough counts from the start of the record, so the header is taken off: 40 wanted bytes
      // with a 26-byte header leave 14 to unpack. -1 asks for the whole body.
      UT_TYPE_2_DECOMPRESS(rec + h, static_cast<int16_t>(p), out + h, static_cast<int16_t>(maximum - h), got,
                           static_cast<int16_t>(enough >= 0 ? (enough > h ? enough - h : 0) : -1));
      n = h + got;
      // The copied rec_length is that of the packed form, so it is replaced by the number of bytes
      // now in the output.
      be_put_i16(out, HR_REC_LENGTH, static_cast<int16_t>(n));
    }
  } else {
    sound = false;
  }
  if (!sound) {
    LB_LOGMSG(1, "UNEXPECTED OTHERWISE EXECUTED");
    // Setting n to 0 makes the fill start at the first byte, so nothing of a refused record is
    // left within the fill.
    n = 0;
  }
  if (fill > n) std::memset(out + n, 0, static_cast<size_t>(fill - n));
  if (result_length) *result_length = static_cast<int16_t>(n);
  return sound ? -1 : 0;
}

void HISTORY_SET_DEBUG3(bool on) { g_debug3 = on; }
