// The history counter catalogue.
#include "history/hs_catalog.h"

#include <cstring>

#include "platform/base/bigendian.h"
#include "util/ut_field.h"

namespace {

// One counter as written in the table below. The lengths must agree with the format: formats 23 to
// 31 read fields of a fixed width and ignore value_length and divisor_length, so a format 28 row
// needs four-byte fields (counters 30 and 31) and a format 24 row eight-byte ones. A row whose
// lengths say otherwise would still be read at the format's width.
struct Row {
  int16_t n;
  // A string literal; make copies only the pointer, so the text has to live as long as the
  // program.
  const char* name;
  int16_t kind, unit, format, value_offset, value_length, divisor_offset, divisor_length, decimals;
};

// Counter number, name, record kind, unit, format, value offset/length,
// divisor offset/length, decimals. Counter 34 applies format 25 to an
// integrated queue length where counter 14 uses 23; clients read it so.
const Row kRows[HIST_COUNTER_COUNT] = {
    {1, "TMF transaction rate", 1, 10, 31, 22, 8, 10, 4, 2},
    {2, "Busy percent", 2, 3, 24, 24, 8, 16, 8, 2},
    {3, "Idle percent", 2, 3, 24, 40, 8, 16, 8, 2},
    {4, "Interrupt percent", 2, 3, 24, 32, 8, 16, 8, 2},
    {5, "Memory free", 2, 5, 30, 48, 8, 12, 4, 0},
    {6, "Memory locked", 2, 5, 30, 56, 8, 12, 4, 0},
    {7, "Page faults (per second)", 2, 2, 25, 64, 8, 16, 8, 0},
    {8, "Memory pressure", 2, 1, 30, 72, 8, 12, 4, 0},
    {9, "Processes created", 2, 2, 30, 80, 8, 12, 4, 0},
    {10, "Processes deleted", 2, 2, 30, 88, 8, 12, 4, 0},
    {11, "Disk I/Os (per second)", 2, 2, 25, 96, 8, 16, 8, 0},
    {12, "Disk cache hits (per second)", 2, 2, 25, 104, 8, 16, 8, 0},
    {13, "Dispatches (per second)", 2, 2, 25, 112, 8, 16, 8, 0},
    {14, "Qlength (average per second)", 2, 1, 23, 120, 8, 16, 8, 2},
    {15, "PCB Low - high water", 2, 1, 30, 128, 8, 12, 4, 2},
    {16, "PCB Low - inuse", 2, 1, 30, 136, 8, 12, 4, 2},
    {17, "PCB Low - free", 2, 1, 30, 144, 8, 12, 4, 2},
    {18, "PCB Low - failures", 2, 1, 30, 152, 8, 12, 4, 2},
    {19, "PCB High - high water", 2, 1, 30, 160, 8, 12, 4, 2},
    {20, "PCB High - inuse", 2, 1, 30, 168, 8, 12, 4, 2},
    {21, "PCB High - free", 2, 1, 30, 176, 8, 12, 4, 2},
    {22, "PCB High - failures", 2, 1, 30, 184, 8, 12, 4, 2},
    {23, "Unsponsored memory", 2, 5, 31, 192, 8, 12, 4, 1},
    {24, "Virtual memory allocated", 2, 5, 30, 200, 8, 12, 4, 0},
    {25, "Virtual memory reserved high water", 2, 5, 30, 208, 8, 12, 4, 0},
    {26, "Virtual memory reserved", 2, 5, 30, 216, 8, 12, 4, 0},
    {27, "Virtual memory available", 2, 5, 30, 224, 8, 12, 4, 0},
    {28, "Busy percent", 3, 3, 24, 72, 8, 30, 8, 2},
    {29, "Memory used", 3, 5, 31, 80, 8, 26, 4, 1},
    {30, "Priority current", 3, 1, 28, 64, 4, 26, 4, 0},
    {31, "Priority initial", 3, 1, 28, 68, 4, 26, 4, 0},
    {32, "Messages sent", 3, 2, 25, 88, 8, 30, 8, 0},
    {33, "Messages received", 3, 2, 25, 96, 8, 30, 8, 0},
    {34, "Qlength $RECEIVE (average per second)", 3, 2, 25, 104, 8, 30, 8, 2},
    {35, "POSIX extended segment maximum size", 9, 4, 30, 24, 8, 12, 4, 0},
    {36, "Cache block size", 9, 4, 30, 32, 8, 12, 4, 0},
    {37, "Cache blocks allowed", 9, 1, 30, 40, 8, 12, 4, 0},
    {38, "Pipe pool block size", 9, 4, 30, 48, 8, 12, 4, 0},
    {39, "Pipe pool blocks allowed", 9, 1, 30, 56, 8, 12, 4, 0},
    {40, "POSIX extended segment current size", 9, 4, 30, 64, 8, 12, 4, 0},
    {41, "POSIX extended segment failures", 9, 2, 30, 72, 8, 12, 4, 0},
    {42, "Noncached disk read requests to DP2", 9, 2, 30, 80, 8, 12, 4, 0},
    {43, "Noncached disk read bytes", 9, 4, 30, 88, 8, 12, 4, 0},
    {44, "Noncached disk write requests to DP2", 9, 2, 30, 96, 8, 12, 4, 0},
    {45, "Noncached disk write bytes", 9, 4, 30, 104, 8, 12, 4, 0},
    {46, "OSS system cache reads", 9, 2, 30, 112, 8, 12, 4, 0},
    {47, "OSS system cache read bytes", 9, 4, 30, 120, 8, 12, 4, 0},
    {48, "OSS system cache writes", 9, 2, 30, 128, 8, 12, 4, 0},
    {49, "OSS system cache bytes written", 9, 4, 30, 136, 8, 12, 4, 0},
    {50, "Cache blocks valid", 9, 2, 23, 144, 8, 16, 8, 2},
    {51, "Cache blocks valid maximum", 9, 2, 30, 152, 8, 12, 4, 0},
    {52, "OSS FS cache blocks present", 9, 2, 23, 160, 8, 16, 8, 2},
    {53, "OSS FS cache blocks present maximum", 9, 2, 30, 168, 8, 12, 4, 0},
    {54, "OSS FS cache blocks dirty", 9, 2, 23, 176, 8, 16, 8, 2},
    {55, "OSS FS cache blocks dirty maximum", 9, 2, 30, 184, 8, 12, 4, 0},
    {56, "Block read requests to DP2 read API", 9, 2, 30, 192, 8, 12, 4, 0},
    {57, "Block read requests to DP2 write API", 9, 2, 30, 200, 8, 12, 4, 0},
    {58, "Blocks read from DP2 to OSS FS cache", 9, 2, 30, 208, 8, 12, 4, 0},
    {59, "Block writes to DP2 from OSS FS cache", 9, 2, 30, 216, 8, 12, 4, 0},
    {60, "Blocks written to DP2 from OSS FS cache", 9, 2, 30, 224, 8, 12, 4, 0},
    {61, "Blocks prefetched by OSS FS cache", 9, 2, 30, 232, 8, 12, 4, 0},
    {62, "Blocks prefetched and actually used", 9, 2, 30, 240, 8, 12, 4, 0},
    {63, "Blocks reread into cache(memory stolen)", 9, 2, 30, 248, 8, 12, 4, 0},
    {64, "Failure to get a map buffer - prefetching", 9, 2, 30, 256, 8, 12, 4, 0},
    {65, "OSS FM cache info requests from DP2", 9, 2, 30, 264, 8, 12, 4, 0},
    {66, "Cache callback requests from DP2", 9, 2, 30, 272, 8, 12, 4, 0},
    {67, "Cache write requests due to DP2 callbacks", 9, 2, 30, 280, 8, 12, 4, 0},
    {68, "Blocks written due to DP2 callbacks", 9, 2, 30, 288, 8, 12, 4, 0},
    {69, "Cache block writes due to memory manager", 9, 2, 30, 296, 8, 12, 4, 0},
    {70, "Pipe pool blocks in use", 9, 2, 23, 304, 8, 16, 8, 2},
    {71, "Pipe pool blocks in use maximum", 9, 2, 30, 312, 8, 12, 4, 0},
    {72, "Pipe resize or allocate failures", 9, 2, 30, 320, 8, 12, 4, 0},
    {73, "Requests from name server GETTIME", 9, 2, 30, 328, 8, 12, 4, 0},
    {74, "Requests from name server SETTIME", 9, 2, 30, 336, 8, 12, 4, 0},
    {75, "CPU busy", 10, 3, 24, 34, 8, 26, 8, 2},
    {76, "Inode cache records configured", 10, 1, 30, 42, 8, 22, 4, 0},
    {77, "Link cache records configured", 10, 1, 30, 50, 8, 22, 4, 0},
    {78, "Resolution requests processed", 10, 2, 30, 58, 8, 22, 4, 0},
    {79, "Name resolution requests redirected", 10, 2, 30, 66, 8, 22, 4, 0},
    {80, "Redirected name resolution requested processed", 10, 2, 30, 74, 8, 22, 4, 0},
    {81, "Inode cache lookups performed", 10, 2, 30, 82, 8, 22, 4, 0},
    {82, "Inode cache hits", 10, 2, 30, 90, 8, 22, 4, 0},
    {83, "Inode cache misses", 10, 2, 30, 98, 8, 22, 4, 0},
    {84, "Inode cache entries dirty", 10, 2, 30, 106, 8, 22, 4, 0},
    {85, "Link cache lookups performed", 10, 2, 30, 114, 8, 22, 4, 0},
    {86, "Link cache hits", 10, 2, 30, 122, 8, 22, 4, 0},
    {87, "Link cache misses", 10, 2, 30, 130, 8, 22, 4, 0},
    {88, "Link cache entries in use", 10, 2, 30, 138, 8, 22, 4, 0},
    {89, "Checkpoint requests sent", 10, 2, 30, 146, 8, 22, 4, 0},
    {90, "Checkpoint blocks", 10, 2, 30, 154, 8, 22, 4, 0},
    {91, "Semaphore wait encounters", 10, 2, 30, 162, 8, 22, 4, 0},
    {92, "Semaphore wait time", 10, 9, 30, 170, 8, 22, 4, 0},
    {93, "Semaphore wait encounters maximum", 10, 2, 30, 178, 8, 22, 4, 0},
    {94, "Definition requests sent to DP2", 10, 2, 30, 186, 8, 22, 4, 0},
    {95, "Messages sent to DP2", 10, 2, 30, 194, 8, 22, 4, 0},
    {96, "Service time waiting for DP2 messages", 10, 9, 30, 202, 8, 22, 4, 0},
    {97, "Messages sent to DP2 maximum", 10, 2, 30, 210, 8, 22, 4, 0},
    {98, "Messages sent to pipe server", 10, 2, 30, 218, 8, 22, 4, 0},
    {99, "Time pipe server messages were outstanding", 10, 9, 30, 226, 8, 22, 4, 0},
    {100, "Messages sent to pipe server maximum", 10, 2, 30, 234, 8, 22, 4, 0},
    {101, "Messages sent to local server", 10, 2, 30, 242, 8, 22, 4, 0},
    {102, "Time spent waiting on local server", 10, 9, 30, 250, 8, 22, 4, 0},
    {103, "Messages sent to local server maximum", 10, 2, 30, 258, 8, 22, 4, 0},
    {104, "Gettime requests sent to pipe server", 10, 2, 30, 266, 8, 22, 4, 0},
    {105, "Settime requests sent to pipe server", 10, 2, 30, 274, 8, 22, 4, 0},
};

// What follows from the record kind: group, key_needed, key_kind, key_type,
// key_offset, key_length, flag_bit.
struct KindFields {
  // Two separate numberings: the record kind says how the record is laid out, the group is what
  // KAVO_GROUP_ASCII turns into text. They part after 3, as kind 9 is group 4 and kind 10 is group
  // 5.
  int16_t kind, group;
  // 'T' or 'F'. Only with 'T' does KAVO_HIST_REQ_UT_DTC give out key_kind.
  char key_needed;
  int16_t key_kind, key_type, key_offset, key_length, flag_bit;
};
// Each kind may stand here once, and every kind used in kRows needs an entry; make matches on the
// kind number, so the order does not matter.
const KindFields kKinds[] = {
    {1, 1, 'F', 0, 1, 0, 1, 0},  {2, 2, 'T', 1, 4, 10, 2, 0},  {3, 3, 'T', 2, 2, 10, 8, 183},
    {9, 4, 'T', 1, 4, 10, 2, 0}, {10, 5, 'T', 2, 2, 10, 8, 0},
};

HIST_COUNTER_DEF make(const Row& r) {
  HIST_COUNTER_DEF d{};
  d.counter_nbr = r.n;
  d.counter_name = r.name;
  d.record_kind = r.kind;
  d.units_nbr = r.unit;
  d.format = r.format;
  d.value_offset = r.value_offset;
  d.value_length = r.value_length;
  d.divisor_offset = r.divisor_offset;
  d.divisor_length = r.divisor_length;
  d.decimals = r.decimals;
  for (const KindFields& k : kKinds) {
    if (k.kind != r.kind) continue;
    d.group_nbr = k.group;
    d.key_needed = k.key_needed;
    d.key_kind = k.key_kind;
    d.key_type = k.key_type;
    d.key_offset = k.key_offset;
    d.key_length = k.key_length;
    d.flag_bit = k.flag_bit;
  }
  return d;
}

// The finished definitions, built in one pass and only read afterwards.
struct Table {
  HIST_COUNTER_DEF defs[HIST_COUNTER_COUNT];
  Table() {
    // The position in kRows decides the slot, not the number in the row. HIST_COUNTER looks up
    // counter n at n - 1, so the rows must stay in number order without gaps: a row put in the
    // middle would shift every counter after it.
    for (int i = 0; i < HIST_COUNTER_COUNT; ++i) defs[i] = make(kRows[i]);
  }
};

// Built at the first call, which C++ guarantees to happen once even when threads arrive together.
// Building on demand also lets code that runs during static initialization of other files ask for
// a counter.
const Table& table() {
  static const Table t;
  return t;
}

// Fills a fixed-width field: the text on the left, blanks after it, no terminating zero. The count
// is of the text's characters without the blanks: "CPU" in a width of 8 gives a count of 3, while
// "PROCESS" in a width of 4 is cut to "PROC" with a count of 4. Without a destination or a
// positive width the count is 0 and nothing else is written.
void ascii(const char* text, char* dest, int16_t width, int16_t* count) {
  if (dest == nullptr || width <= 0) {
    if (count) *count = 0;
    return;
  }
  // Blanks the whole width first, so that nothing from an earlier, longer text stays behind a
  // shorter one.
  std::memset(dest, ' ', static_cast<size_t>(width));
  int16_t n = static_cast<int16_t>(std::strlen(text));
  if (n > width) n = width;
  std::memcpy(dest, text, static_cast<size_t>(n));
  if (count) *count = n;
}

const int64_t kPow10[7] = {1, 10, 100, 1000, 10000, 100000, 1000000};

// The exponent is held to 0 to 6 so that the subscript stays inside kPow10. Format 24 asks for
// decimals + 2, so from 5 decimals on its scale would stop growing; the table's format 24 rows
// have 2 and ask for 4.
int64_t pow10(int k) { return kPow10[k < 0 ? 0 : (k > 6 ? 6 : k)]; }

// V x 10^k / D, 0 when D is 0; the product is taken wide so that it cannot
// overflow, the quotient truncated toward zero.
int64_t scaled(int64_t v, int k, int64_t d) {
  // An empty interval or a count of zero shows as 0 instead of ending in a division fault.
  if (d == 0) return 0;
  // A product that fits is divided in one machine division (the common
  // case: a counter's delta over its interval).
  int64_t q;
  // On overflow q holds a wrapped product and is not used; the wide path multiplies afresh.
  // Negative divisors take the wide path too, because the smallest 64-bit value divided by -1 has
  // no 64-bit quotient and the machine division would trap.
  if (d > 0 && !__builtin_mul_overflow(v, pow10(k), &q)) return q / d;
  __int128 p = static_cast<__int128>(v) * pow10(k);
  return static_cast<int64_t>(p / d);
}

// Reads n bytes with the most significant first: 01 02 gives 258. More than 8 bytes would push the
// first ones out of the top; HIST_COUNTER_COMPUTE limits n to 1 to 8.
uint64_t unsigned_of(const uint8_t* p, int n) {
  uint64_t v = 0;
  for (int i = 0; i < n; ++i) v = (v << 8) | p[i];
  return v;
}

}  // namespace

// Looks a counter up by number, from 1 to HIST_COUNTER_COUNT; others give nullptr, which callers
// have to test. The pointer leads into the shared table: it stays valid and must not be freed.
const HIST_COUNTER_DEF* HIST_COUNTER(int16_t n) {
  if (n < 1 || n > HIST_COUNTER_COUNT) return nullptr;
  return &table().defs[n - 1];
}

void KAVO_GROUP_ASCII(int16_t code, char* dest, int16_t width, int16_t* count) {
  static const char* const texts[] = {"SYSTEM", "CPU", "PROCESS", "OSS CPU", "OSS Name Server"};
  // Groups count from 1, hence code - 1; the texts must stay in the order of the group numbers in
  // kKinds.
  ascii(code >= 1 && code <= 5 ? texts[code - 1] : "???", dest, width, count);
}

void KAVO_UNITS_ASCII(int16_t code, char* dest, int16_t width, int16_t* count) {
  static const char* const texts[] = {"Unknown", "(value)",        "(counter)",       "percent",
                                      "bytes",   "megabytes",      "pages on disk",   "pages of memory",
                                      "boolean", "seconds",        "TPS"};
  // Unit codes count from 0 and are the subscript themselves, so a new unit goes at the end and
  // the limit of 10 moves with it.
  ascii(code >= 0 && code <= 10 ? texts[code] : "???", dest, width, count);
}

// Hands out a counter's definition field by field. A null pointer in o means that the field is not
// wanted. For an unknown counter it returns false before it has written anything, so the outputs
// keep what they held.
bool KAVO_HIST_REQ_UT_DTC(int16_t n, HIST_DTC_OUT& o, int16_t flag) {
  const HIST_COUNTER_DEF* d = HIST_COUNTER(n);
  if (d == nullptr) return false;
  if (o.name && o.name_length > 0) {
    size_t len = std::strlen(d->counter_name);
    // Unlike the group and unit texts, the name is neither padded nor ended with a zero: it is cut
    // at name_length, and the bytes behind a shorter name keep what the caller put there.
    std::memcpy(o.name, d->counter_name, len < size_t(o.name_length) ? len : size_t(o.name_length));
  }
  if (o.group_nbr) UT_H16OUT(o.group_nbr, d->group_nbr, o.group_nbr_width);
  if (o.group_text) KAVO_GROUP_ASCII(d->group_nbr, o.group_text, o.group_text_width);
  if (o.units_nbr) UT_H16OUT(o.units_nbr, d->units_nbr, o.units_nbr_width);
  if (o.units_text) KAVO_UNITS_ASCII(d->units_nbr, o.units_text, o.units_text_width);
  if (o.key_needed) *o.key_needed = d->key_needed;
  // Left untouched for a counter without a key, such as counter 1, so the caller's field keeps its
  // earlier content.
  if (o.key_kind && d->key_needed == 'T') UT_H16OUT(o.key_kind, d->key_kind, o.key_kind_width);
  if (o.record_kind) *o.record_kind = d->record_kind;
  if (o.key_type) *o.key_type = d->key_type;
  if (o.key_offset) *o.key_offset = d->key_offset;
  if (o.key_length) *o.key_length = d->key_length;
  if (o.format) *o.format = d->format;
  if (o.value_offset) *o.value_offset = d->value_offset;
  if (o.value_length) *o.value_length = d->value_length;
  if (o.divisor_offset) *o.divisor_offset = d->divisor_offset;
  if (o.divisor_length) *o.divisor_length = d->divisor_length;
  if (o.decimals) *o.decimals = d->decimals;
  if (o.flag_bit) *o.flag_bit = d->flag_bit;
  // Passes on the caller's flag, reduced to its lowest bit: 3 gives 1 and 2 gives 0.
  if (o.flag_value) *o.flag_value = static_cast<int16_t>(flag & 1);
  return true;
}

// Computes one counter from a record. Returns 1 when the result is in value, 2 when it is in text
// and 0 for an unknown format. The record's length is not passed, so the caller must make sure
// that it reaches past both the value and the divisor field. A number is an integer with its
// decimals implied: 1234 with 2 decimals stands for 12.34.
int16_t HIST_COUNTER_COMPUTE(const HIST_COUNTER_DEF& def, const uint8_t* r, int64_t& value, char* text,
                             int16_t& text_length) {
  const uint8_t* v = r + def.value_offset;
  const uint8_t* dv = r + def.divisor_offset;
  const int d = def.decimals;
  value = 0;
  text_length = 0;
  const int f = def.format;
  if (f == 2) {
    // At most 20 bytes are copied and no zero is added, so text needs room for 20 and the reader
    // must go by text_length.
    int16_t n = def.value_length < 20 ? def.value_length : int16_t(20);
    if (n < 0) n = 0;
    std::memcpy(text, v, static_cast<size_t>(n));
    text_length = n;
    return 2;
  }
  if (f >= 3 && f <= 6) {
    // A length outside 1 to 8 is moved to the nearer limit, which keeps the result within 64 bits.
    // These formats use neither divisor nor decimals.
    int n = def.value_length < 1 ? 1 : (def.value_length > 8 ? 8 : def.value_length);
    value = static_cast<int64_t>(unsigned_of(v, n));
    return 1;
  }
  if (f >= 7 && f <= 22) {
    // A single byte lands in the low half of the word, so its bits answer to formats 15 (highest)
    // to 22 (lowest), and formats 7 to 14 give '0' for it.
    uint16_t word = def.value_length == 1 ? v[0] : be_get_u16(v, 0);
    // Format 7 tests the highest bit of the word, 0x8000, and each further format the next lower
    // one: format 10 tests 0x1000, format 22 tests 0x0001.
    text[0] = (word & (0x8000u >> (f - 7))) ? '1' : '0';
    text_length = 1;
    return 2;
  }
  switch (f) {
    case 23: value = scaled(be_get_i64(v, 0), d, be_get_i64(dv, 0)); return 1;
    // The two extra powers of ten make a share into a percentage. A value of 15,000,000 over a
    // divisor of 60,000,000 with 2 decimals is multiplied by 10,000 and gives 2500, that is 25.00.
    case 24: value = scaled(be_get_i64(v, 0), d + 2, be_get_i64(dv, 0)); return 1;
    // The divisor is cut to whole millions before the division: 300 over 60,500,000 is 300 / 60 =
    // 5 with no decimals. A divisor below 1,000,000 becomes 0, and scaled then gives 0.
    case 25: value = scaled(be_get_i64(v, 0), d, be_get_i64(dv, 0) / 1000000); return 1;
    case 26: value = scaled(be_get_u16(v, 0), d, be_get_u16(dv, 0)); return 1;
    case 27: value = scaled(be_get_i32(v, 0), d, be_get_u16(dv, 0)); return 1;
    case 28: value = scaled(be_get_i32(v, 0), d, be_get_i32(dv, 0)); return 1;
    case 29: value = scaled(be_get_i64(v, 0), d, be_get_u16(dv, 0)); return 1;
    case 30: value = scaled(be_get_i64(v, 0), d, be_get_i32(dv, 0)); return 1;
    // Ignores the decimals of the definition: 1234 over 2 gives 617 whether the row says 1 or 2.
    // Whoever shows the value still has to place the point by those decimals.
    case 31: value = scaled(be_get_i64(v, 0), 0, be_get_i32(dv, 0)); return 1;
    default: return 0;
  }
}
