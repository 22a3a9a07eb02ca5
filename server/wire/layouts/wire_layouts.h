// The named reply layouts: for every reply block the server builds, the
// offset, width and format of each field, defined once here. The server's
// request handlers write and the client's decoders read through these names;
// this header has no code of either side (the client includes it as
// "server/wire/layouts/wire_layouts.h", the server as
// "wire/layouts/wire_layouts.h"). Offsets count from the block's first byte
// (the 200-byte header included; the old-format replies 1, 2, 9 and 17 from
// their own short header).
//
// Formats: N digits, zero-padded (a negative value as 0); D a decimal number
// with its point, zero-padded; T text, blank-padded; S a local date-time of
// 20 digits (YYYYMMDDHHMMSSmmmuuu), blank when unknown; M the date-time
// MMDDYYYYHHMMSS form of the old replies; E an elapsed-time text; F a flag
// ('T' or 'F'); C characters of their own (a state, a sign, a constant);
// R a row of width bytes, repeated count times (its fields are a row layout).
// An S stamp's first WIRE_STAMP_SECONDS digits are its time to the second.
// A field repeated count times lies at offset + stride * i (at(i)).
//
// Adding a reply: a KAVO_LAYOUT_<code> list of its fields and a KAVO_LAYOUT
// line below; the layout test checks every layout against the dispatch table
// and for overlaps.
#pragma once

#include <cstdint>

// Describes reply blocks as compile-time tables of field offsets, widths and formats. A field list
// is a macro that takes another macro, and KAVO_LAYOUT expands it twice: once to define a named
// constant per field, once to collect those constants in FIELDS. The resulting LAYOUT ties the
// table to its code and lengths, and the pointer arrays at the end let code walk the layouts.
// Nothing here changes at run time. A list must be defined before its KAVO_LAYOUT line, and a
// layout before the array that names it.
inline constexpr int32_t WIRE_STAMP_SECONDS = 14;

// One named stretch of a block, possibly repeated. It holds numbers only and no pointer into a
// block, so one constant serves any buffer: the caller adds the buffer's address to at(i) and
// handles width bytes there. For a field inside a row layout the offset counts from the row, so
// two steps are needed: the row's place in the block, then the field's place in the row. Nothing
// in the type checks that a buffer is long enough.
struct WIRE_FIELD {
  // The identifier from the list turned into text, such as "NODE_NAME". It is unique inside one
  // layout but not across them, since many blocks have a CPU or a STATE, so a message about a
  // field needs the layout's name beside it.
  const char* name;
  // Zero-based, from the first byte of the block or row. Fields may lie inside one another: in 201
  // SYSTEM_TIME starts at 487 and SYSTEM_TIME_MS at 501, which is 487 + 14, so the second names
  // the three millisecond digits of the first. Writing the later one changes the earlier one too.
  int32_t offset;
  // Bytes of one repetition, not of the whole run. There is no room for a terminating zero in it:
  // the next field may begin at offset + width, as LAYOUT_VERSION does in 201 at 249, right after
  // the eight bytes of NODE_NAME from 241. Code that treats a field as a C string must copy it out
  // first.
  int32_t width;
  // One of the letters listed at the top. It decides how a short value fills the width: 42 in a
  // width of 5 is "00042" as N, while a two-letter name as T is followed by three blanks. It also
  // decides how a reader may treat the bytes, since an S or E field can be blank where a number
  // was expected.
  char format;
  // At least 1; end() relies on it, because a count of 0 would step back by one stride. For a run
  // it is the room in the block, not the number in use: 204 has room for 30 rows and tells in
  // ROW_COUNT how many it carries.
  int32_t count;   // repetitions (1: a single field)
  // 0 for a single field. For a run it may equal the width, when the repetitions adjoin, or exceed
  // it, when several runs are interleaved. In 202 SNET_SENT is 10 bytes wide with a stride of 58,
  // because three more fields about the same partner follow before the next repetition begins.
  int32_t stride;  // bytes from one repetition to the next
  // The place of repetition i, counted from 0. CPU_BUSY of 207 has offset 310 and stride 24, so
  // at(3) is 310 + 72 = 382. The index is not checked against count: at(16) there would give 694,
  // which lies inside another field, so the caller must keep i below count. For a single field the
  // stride is 0 and at() is just the offset.
  constexpr int32_t at(int32_t i = 0) const { return offset + stride * i; }
  // The first byte after the last repetition, so a field fits its block when end() is not above
  // the layout's length. CPU_BUSY of 207 gives 310 + 24 * 15 + 3 = 673, and ROWS of 204 gives 249
  // + 268 * 29 + 268 = 8289 in a block of 8290. For interleaved runs the bytes between offset and
  // end() belong to other fields as well, so the two values do not bound a stretch that may be
  // cleared.
  constexpr int32_t end() const { return offset + stride * (count - 1) + width; }
};

// Ties a field table to the block it describes, so that code such as a layout check can walk
// blocks without knowing their names. The objects are made by KAVO_LAYOUT and are inline
// constants, which gives one address for the whole program; the arrays at the end hold those
// addresses. Fields defined by hand beside a layout, such as L17::STATUS, are not reachable from
// here.
struct WIRE_LAYOUT {
  // The namespace as text, such as "L201". It tells layouts apart where the code cannot: L301,
  // L301N and L301E have the same code 301, and the row layouts all have code 0.
  const char* name;
  // Not a unique key. A search by code through several of the arrays can meet 301 three times and
  // 302 twice, so it must also use the length or keep to one array.
  int16_t code;       // request code; 0 for a row layout
  // The size to allocate or clear for a block. It may be larger than the end of the last named
  // field: 215 has its last named byte at 298 and a length of 396. For replies of variable length,
  // such as 306 and 230, it is the fixed part, and the longest size is a separate constant.
  int32_t length;     // block (or row) length
  // How many leading bytes of the request come back in the reply. The body fields usually start
  // one byte later, as in 201 with 240 here and its first field at 241. A field below this value
  // lies over request bytes, such as CPU at 200 in 202, where 242 bytes are resent. Code must test
  // for -1 before it uses the value as a length.
  int32_t resend;     // resend length N; -1 for old-format replies and rows
  // Points to the FIELDS array in the same namespace, which lives as long as the program, so
  // nothing has to free it. Layouts built from one list have tables of their own: L357 and L359
  // hold equal entries at different addresses, so a comparison of pointers does not show that two
  // blocks have the same form.
  const WIRE_FIELD* fields;
  // The number of entries in fields, not of repetitions, so a run of 256 rows counts once. Shared
  // heads are included, since they are expanded into the list: 350 names no field itself and still
  // has 4, the action, the item, the line name and the path name.
  int32_t field_count;
};

// First use of a list: each entry becomes a constant in the layout's namespace, with its name also
// kept as text. The semicolon is part of the macro, so the entries of a list stand side by side
// with nothing between them. Because the entry is an identifier in that namespace, a list must not
// use a name twice, nor CODE, LENGTH, RESEND, FIELDS or LAYOUT, which KAVO_LAYOUT defines there
// itself.
#define KAVO_WIRE_FIELD_DEF(n, o, w, f, c, s) inline constexpr WIRE_FIELD n{#n, o, w, f, c, s};
// Second use of a list: just the name and a comma, which gives the initializers of FIELDS in list
// order. The comma after the last entry is allowed in an initializer list. The elements are copies
// of the named constants, so FIELDS[0] equals the first field but has another address; compare
// names or offsets, not pointers. Both macros must take the same six arguments, because one list
// feeds them both.
#define KAVO_WIRE_FIELD_ROW(n, o, w, f, c, s) n,
// Builds the namespace of one layout. LIST is passed as a bare macro name and called here with
// each of the two field macros, so the numbers of a field are typed once and cannot differ between
// its constant and the table. FIELDS comes after the constants it copies, and LAYOUT after FIELDS,
// whose size it divides by the size of one element to get the count. The lengths are taken as
// given: nothing in this macro compares them with the fields.
#define KAVO_LAYOUT(ns, code_, length_, resend_, LIST)                                                \
  namespace ns {                                                                                       \
  inline constexpr int16_t CODE = code_;                                                               \
  inline constexpr int32_t LENGTH = length_;                                                           \
  inline constexpr int32_t RESEND = resend_;                                                           \
  LIST(KAVO_WIRE_FIELD_DEF)                                                                            \
  inline constexpr WIRE_FIELD FIELDS[] = {LIST(KAVO_WIRE_FIELD_ROW)};                                  \
  inline constexpr WIRE_LAYOUT LAYOUT{#ns, code_, length_, resend_, FIELDS,                           \
                                      static_cast<int32_t>(sizeof FIELDS / sizeof FIELDS[0])};        \
  }

// ---- Rows ---------------------------------------------------------------------------
// Bytes 0 to 36 of both top-process rows (268 and 548 bytes).
#define KAVO_ROW_HEAD(F)              \
  F(PAIR, 0, 1, 'C', 1, 0)            \
  F(CPU, 1, 2, 'N', 1, 0)             \
  F(PIN, 3, 5, 'N', 1, 0)             \
  F(NAME, 8, 8, 'T', 1, 0)            \
  F(CLASS, 16, 2, 'C', 1, 0)          \
  F(PRIORITY, 18, 5, 'N', 1, 0)       \
  F(INITIAL_PRIORITY, 23, 5, 'N', 1, 0) \
  F(PRIVILEGED, 28, 1, 'F', 1, 0)     \
  F(READY, 29, 1, 'F', 1, 0)          \
  F(FAULTING, 30, 1, 'F', 1, 0)       \
  F(INSPECT, 31, 1, 'F', 1, 0)        \
  F(SUSPENDED, 32, 1, 'F', 1, 0)      \
  F(PROCESS_TYPE, 33, 1, 'C', 1, 0)   \
  F(WAIT_STATE, 34, 3, 'C', 1, 0)

// The top-process row (268 bytes: 204 and the start/stop lists of 205).
#define KAVO_LAYOUT_ROW268(F)          \
  KAVO_ROW_HEAD(F)                     \
  F(BUSY, 37, 5, 'D', 1, 0)            \
  F(PROCESS_TIME, 42, 20, 'D', 1, 0)   \
  F(MEMORY, 62, 7, 'D', 1, 0)          \
  F(USER_ID, 69, 7, 'T', 1, 0)         \
  F(SHORT_OBJECT, 76, 8, 'T', 1, 0)    \
  F(OBJECT, 84, 47, 'T', 1, 0)         \
  F(HOME_TERMINAL, 131, 47, 'T', 1, 0) \
  F(CREATED, 178, 20, 'S', 1, 0)       \
  F(LAST_ACTIVE, 198, 20, 'S', 1, 0)   \
  F(STOPPED, 218, 20, 'S', 1, 0)       \
  F(ANCESTOR, 238, 18, 'T', 1, 0)
// Offsets here count from the row, so a field of row i is ROWS.at(i) plus its own offset. In 204
// row 2 starts at 249 + 536 = 785, and its BUSY at 785 + 37 = 822. The head shared with the
// 548-byte row ends at byte 36; from BUSY on the two rows differ in widths, so the same field name
// has another offset there. ANCESTOR ends at 256, which leaves 12 bytes of the row without a name.
// The stride of 268 in 204 and 205 must stay equal to this length.
KAVO_LAYOUT(ROW268, 0, 268, -1, KAVO_LAYOUT_ROW268)

// The extended top-process row (548 bytes: 381).
#define KAVO_LAYOUT_ROW548(F)          \
  KAVO_ROW_HEAD(F)                     \
  F(BUSY, 37, 6, 'D', 1, 0)            \
  F(PROCESS_TIME, 43, 20, 'D', 1, 0)   \
  F(MEMORY, 63, 11, 'D', 1, 0)         \
  F(USER_ID, 74, 12, 'T', 1, 0)        \
  F(LOGIN, 86, 32, 'T', 1, 0)          \
  F(SHORT_OBJECT, 118, 8, 'T', 1, 0)   \
  F(OBJECT, 126, 47, 'T', 1, 0)        \
  F(OSS_PATH, 173, 47, 'T', 1, 0)      \
  F(HOME_TERMINAL, 220, 47, 'T', 1, 0) \
  F(CREATED, 267, 20, 'S', 1, 0)       \
  F(LAST_ACTIVE, 287, 20, 'S', 1, 0)   \
  F(STOPPED, 307, 20, 'S', 1, 0)       \
  F(ANCESTOR, 327, 18, 'T', 1, 0)
KAVO_LAYOUT(ROW548, 0, 548, -1, KAVO_LAYOUT_ROW548)

// The short top-process row (33 bytes: the busiest processes of 207).
#define KAVO_LAYOUT_ROW33(F)         \
  F(CPU, 0, 2, 'N', 1, 0)            \
  F(PIN, 2, 5, 'N', 1, 0)            \
  F(NAME, 7, 8, 'T', 1, 0)           \
  F(BUSY, 15, 5, 'D', 1, 0)          \
  F(SHORT_OBJECT, 20, 8, 'T', 1, 0)  \
  F(PRIORITY, 28, 5, 'N', 1, 0)
KAVO_LAYOUT(ROW33, 0, 33, -1, KAVO_LAYOUT_ROW33)

// The process figures of 203 over a span (421 bytes): E, then percents and
// averages of E with two decimals, counts and maxima.
#define KAVO_LAYOUT_ROW421(F)          \
  F(ELAPSED, 0, 12, 'N', 1, 0)         \
  F(ELAPSED_TEXT, 12, 9, 'E', 1, 0)    \
  F(BUSY, 21, 10, 'D', 1, 0)           \
  F(MEMQ, 31, 10, 'D', 1, 0)           \
  F(READY, 41, 10, 'D', 1, 0)          \
  F(NATIVE_BUSY, 51, 10, 'D', 1, 0)    \
  F(TNS_BUSY, 61, 10, 'D', 1, 0)       \
  F(PAGE_FAULTS, 71, 10, 'N', 1, 0)    \
  F(ACCEL_BUSY, 81, 10, 'D', 1, 0)     \
  F(DISPATCHES, 91, 10, 'N', 1, 0)     \
  F(PRESENT_QTIME, 101, 10, 'D', 1, 0) \
  F(PRESENT_MAX, 111, 10, 'N', 1, 0)   \
  F(EXTSEG_QTIME, 121, 10, 'D', 1, 0)  \
  F(EXTSEG_MAX, 131, 10, 'N', 1, 0)    \
  F(VSEM_WAITS, 141, 10, 'N', 1, 0)    \
  F(RECEIVE_QTIME, 151, 10, 'D', 1, 0) \
  F(RECEIVE_QMAX, 161, 10, 'N', 1, 0)  \
  F(MESSAGES_SENT, 171, 19, 'N', 1, 0) \
  F(BYTES_SENT, 190, 19, 'N', 1, 0)    \
  F(BYTES_RETURNED, 209, 19, 'N', 1, 0) \
  F(MESSAGES_RECEIVED, 228, 19, 'N', 1, 0) \
  F(BYTES_RECEIVED, 247, 19, 'N', 1, 0) \
  F(REPLY_BYTES, 266, 19, 'N', 1, 0)   \
  F(MQC_ALLOCATED, 285, 19, 'N', 1, 0) \
  F(MQC_FAILED, 304, 10, 'N', 1, 0)    \
  F(MQC_INUSE_QTIME, 314, 10, 'D', 1, 0) \
  F(MQC_INUSE_MAX, 324, 10, 'N', 1, 0) \
  F(CHECKPOINTS, 334, 10, 'N', 1, 0)   \
  F(FILE_OPENS, 344, 10, 'N', 1, 0)    \
  F(FILE_INFOS, 354, 10, 'N', 1, 0)    \
  F(TX_BEGUN, 364, 19, 'N', 1, 0)      \
  F(TX_ABORTED, 383, 19, 'N', 1, 0)    \
  F(COMPILER_TRAPS, 402, 19, 'N', 1, 0)
KAVO_LAYOUT(ROW421, 0, 421, -1, KAVO_LAYOUT_ROW421)

// One open file of 203 (180 bytes); file 0's name carries its average
// response time.
#define KAVO_LAYOUT_ROW180(F)          \
  F(FILE_NUMBER, 0, 5, 'N', 1, 0)      \
  F(FILE_NAME, 5, 47, 'T', 1, 0)       \
  F(BUSY, 52, 7, 'D', 1, 0)            \
  F(MESSAGES, 59, 10, 'N', 1, 0)       \
  F(READS, 69, 10, 'N', 1, 0)          \
  F(WRITES, 79, 10, 'N', 1, 0)         \
  F(UPDATES, 89, 10, 'N', 1, 0)        \
  F(DELETES, 99, 10, 'N', 1, 0)        \
  F(INFO_CALLS, 109, 10, 'N', 1, 0)    \
  F(RECORDS_USED, 119, 10, 'N', 1, 0)  \
  F(RECORDS_ACCESSED, 129, 10, 'N', 1, 0) \
  F(DISK_READS, 139, 10, 'N', 1, 0)
KAVO_LAYOUT(ROW180, 0, 180, -1, KAVO_LAYOUT_ROW180)

// One procedure of the 212 code profile (56 bytes); its shares of the listed
// and of all samples are percents with one decimal.
#define KAVO_LAYOUT_ROW56(F)           \
  F(CLASS, 0, 4, 'T', 1, 0)            \
  F(PROCEDURE, 4, 32, 'T', 1, 0)       \
  F(LISTED_PERCENT, 36, 5, 'D', 1, 0) \
  F(TOTAL_PERCENT, 41, 5, 'D', 1, 0)  \
  F(SAMPLES, 46, 10, 'N', 1, 0)
KAVO_LAYOUT(ROW56, 0, 56, -1, KAVO_LAYOUT_ROW56)

// ---- System information -----------------------------------------------------------
// 201: bytes 387 to 390 stay blank; the client reads its trace-decode and
// alarms flags from 389 and 390 (a blank there is neither "T" nor "F"). The
// run of 38 "F" from 391 carries no flag the client reads.
#define KAVO_LAYOUT_201(F)                 \
  F(NODE_NAME, 241, 8, 'T', 1, 0)          \
  F(LAYOUT_VERSION, 249, 5, 'T', 1, 0)     \
  F(OS_VERSION, 254, 6, 'T', 1, 0)         \
  F(SERVER_VERSION, 260, 5, 'T', 1, 0)     \
  F(SERIAL_NUMBER, 265, 8, 'T', 1, 0)      \
  F(DESCRIPTION, 357, 30, 'T', 1, 0)       \
  F(TRACE_FLAG, 389, 1, 'C', 1, 0)         \
  F(ALARMS_FLAG, 390, 1, 'C', 1, 0)        \
  F(FLAGS, 391, 38, 'F', 1, 0)             \
  F(GMT_SIGN_OLD, 429, 1, 'C', 1, 0)       \
  F(GMT_HOURS_OLD, 430, 2, 'N', 1, 0)      \
  F(COLD_LOAD, 432, 20, 'S', 1, 0)         \
  F(SYSGEN, 452, 20, 'S', 1, 0)            \
  F(EXPAND_NUMBER, 472, 10, 'N', 1, 0)     \
  F(HIGHEST_CPU, 482, 5, 'N', 1, 0)        \
  F(SYSTEM_TIME, 487, 20, 'S', 1, 0)       \
  F(SYSTEM_TIME_MS, 501, 3, 'N', 1, 0)     \
  F(THREADS_FREE, 507, 1, 'F', 1, 0)       \
  F(ITEM1_ID, 508, 5, 'N', 1, 0)           \
  F(ITEM1_TEXT, 513, 40, 'T', 1, 0)        \
  F(ITEM1_NUMBER, 553, 2, 'N', 1, 0)       \
  F(ITEM2_ID, 555, 5, 'N', 1, 0)           \
  F(ITEM2_TEXT, 560, 40, 'T', 1, 0)        \
  F(ITEM2_NUMBER, 600, 2, 'N', 1, 0)       \
  F(GMT_SIGN, 602, 1, 'C', 1, 0)           \
  F(GMT_HOURS, 603, 2, 'N', 1, 0)          \
  F(GMT_MINUTES, 605, 2, 'N', 1, 0)
KAVO_LAYOUT(L201, 201, 786, 240, KAVO_LAYOUT_201)

// The old-format system information (1, 2, 9): a 25-byte header.
#define KAVO_LAYOUT_V16(F)                 \
  F(NODE_NAME, 25, 8, 'T', 1, 0)           \
  F(LAYOUT_VERSION, 33, 5, 'T', 1, 0)      \
  F(OS_VERSION, 38, 6, 'T', 1, 0)          \
  F(SERVER_VERSION, 44, 5, 'T', 1, 0)      \
  F(SERIAL_NUMBER, 49, 8, 'T', 1, 0)       \
  F(DESCRIPTION, 141, 30, 'T', 1, 0)       \
  F(GMT_SIGN, 194, 1, 'C', 1, 0)           \
  F(GMT_HOURS, 195, 2, 'N', 1, 0)          \
  F(COLD_LOAD, 197, 19, 'M', 1, 0)         \
  F(SYSGEN, 216, 19, 'M', 1, 0)            \
  F(EXPAND_NUMBER, 235, 10, 'N', 1, 0)
KAVO_LAYOUT(L2, 2, 424, -1, KAVO_LAYOUT_V16)

// The old-format probe (17): a 45-byte header.
#define KAVO_LAYOUT_17(F)                  \
  F(NODE_NAME, 45, 8, 'T', 1, 0)           \
  F(LAYOUT_VERSION, 53, 5, 'T', 1, 0)      \
  F(SERVER_VERSION, 58, 5, 'T', 1, 0)      \
  F(DESCRIPTION, 65, 30, 'T', 1, 0)        \
  F(BUSY, 95, 5, 'D', 1, 0)
KAVO_LAYOUT(L17, 17, 200, -1, KAVO_LAYOUT_17)
namespace L17 {
// The old header's status, read beside the fields above: four digits,
// "0000" when the probe is answered.
inline constexpr WIRE_FIELD STATUS{"STATUS", 18, 4, 'N', 1, 0};
}

// The probe (215).
#define KAVO_LAYOUT_215(F)                 \
  F(NODE_NAME, 241, 8, 'T', 1, 0)          \
  F(LAYOUT_VERSION, 249, 5, 'T', 1, 0)     \
  F(SERVER_VERSION, 254, 5, 'T', 1, 0)     \
  F(DESCRIPTION, 261, 30, 'T', 1, 0)       \
  F(BUSY, 291, 5, 'D', 1, 0)               \
  F(THREADS_FREE, 298, 1, 'F', 1, 0)
// The first five fields are those of the old probe 17 moved by 196 bytes: NODE_NAME is at 45 there
// and 241 here, DESCRIPTION at 65 and 261, BUSY at 95 and 291. The widths agree as well, so code
// that fills both can differ in the starting point alone. THREADS_FREE at 298 has no counterpart
// in 17. The list leaves small holes, 259 to 260 and 296 to 297, and the block goes on after the
// last field, so LENGTH and not the last field gives the size to send.
KAVO_LAYOUT(L215, 215, 396, 240, KAVO_LAYOUT_215)

// The dynamic system information (207): per CPU 0 to 15 its state and busy
// percent, and its six busiest processes (short rows).
#define KAVO_LAYOUT_207(F)                      \
  F(CPU_COUNT, 241, 2, 'N', 1, 0)               \
  F(TMF_STATE, 243, 2, 'C', 1, 0)               \
  F(TMF_RATE, 245, 11, 'D', 1, 0)               \
  F(TMF_STATE_TEXT, 256, 30, 'T', 1, 0)         \
  F(SYSTEM_TIME, 286, 20, 'S', 1, 0)            \
  F(BUSY_AVERAGE, 306, 3, 'N', 1, 0)            \
  F(CPU_STATE, 309, 1, 'C', 16, 24)             \
  F(CPU_BUSY, 310, 3, 'N', 16, 24)              \
  F(CONNECTIONS_NOW, 693, 5, 'N', 1, 0)         \
  F(CONNECTIONS_HIGHEST, 698, 5, 'N', 1, 0)     \
  F(CONNECTIONS_CONFIGURED, 703, 5, 'N', 1, 0)  \
  F(BUSIEST_ROW_COUNT, 710, 2, 'N', 16, 218)        \
  F(BUSIEST_ROWS, 712, 33, 'R', 6, 36)          \
  F(HIGHEST_CPU, 4280, 5, 'N', 1, 0)            \
  F(DYN_FLAG, 4285, 1, 'F', 1, 0)               \
  F(TMF_FILL_PERCENT, 4286, 5, 'N', 1, 0)
KAVO_LAYOUT(L207, 207, 4362, 240, KAVO_LAYOUT_207)
namespace L207 {
// The busiest rows of CPU c lie BUSIEST_CPU_STRIDE * c after BUSIEST_ROWS.
inline constexpr int32_t BUSIEST_CPU_STRIDE = 218;
}

// ---- CPU entity and priority busy ---------------------------------------------------
#define KAVO_LAYOUT_202(F)                       \
  F(CPU, 200, 2, 'N', 1, 0)                      \
  F(STATE, 243, 1, 'C', 1, 0)                    \
  F(CPU_TYPE, 244, 8, 'T', 1, 0)                 \
  F(BUSY, 252, 3, 'N', 1, 0)                     \
  F(INTERRUPT, 255, 3, 'N', 1, 0)                \
  F(IDLE, 258, 3, 'N', 1, 0)                     \
  F(SEND, 261, 3, 'N', 1, 0)                     \
  F(OVERHEAD, 264, 3, 'N', 1, 0)                 \
  F(QUEUE, 267, 3, 'N', 1, 0)                    \
  F(SPARE, 270, 3, 'N', 1, 0)                    \
  F(DISK_IO, 273, 19, 'N', 1, 0)                 \
  F(CACHE_HITS, 292, 19, 'N', 1, 0)              \
  F(PAGE_SIZE, 311, 10, 'N', 1, 0)               \
  F(MEMORY, 321, 10, 'N', 6, 10)                 \
  F(PAGE_FAULTS, 381, 10, 'N', 1, 0)             \
  F(PEEK_391, 391, 6, 'N', 1, 0)                 \
  F(PEEK_397, 397, 6, 'N', 1, 0)                 \
  F(MEMORY_PRESSURE, 403, 5, 'N', 1, 0)          \
  F(MEMORY_QUEUE, 408, 5, 'N', 1, 0)             \
  F(CPU_QUEUE, 413, 5, 'N', 1, 0)                \
  F(LOW_PCB, 418, 5, 'N', 4, 5)                  \
  F(HIGH_PCB, 438, 5, 'N', 4, 5)                 \
  F(TLE, 458, 5, 'N', 4, 5)                      \
  F(PEEK_478, 478, 10, 'N', 1, 0)                \
  F(PEEK_488, 488, 10, 'N', 1, 0)                \
  F(PEEK_498, 498, 19, 'N', 1, 0)                \
  F(SNET_SENT, 517, 10, 'N', 16, 58)             \
  F(SNET_RECEIVED, 527, 10, 'N', 16, 58)         \
  F(SNET_BYTES_SENT, 537, 19, 'N', 16, 58)       \
  F(SNET_BYTES_RECEIVED, 556, 19, 'N', 16, 58)   \
  F(CORRECTABLE_ERRORS, 1445, 10, 'N', 1, 0)     \
  F(CREATED, 1455, 10, 'N', 1, 0)                \
  F(DELETED, 1465, 10, 'N', 1, 0)                \
  F(FREE_CIDS, 1475, 10, 'N', 1, 0)              \
  F(UP_TIME, 1485, 13, 'E', 1, 0)                \
  F(BUSY_TIME, 1498, 13, 'E', 1, 0)              \
  F(IDLE_TIME, 1511, 13, 'E', 1, 0)              \
  F(INTERRUPT_TIME, 1524, 13, 'E', 1, 0)         \
  F(BREAKPOINTS, 1537, 10, 'N', 1, 0)            \
  F(CLOCK_RESOLUTION, 1547, 14, 'D', 1, 0)       \
  F(CLOCK_ADJUSTMENT, 1561, 14, 'D', 1, 0)       \
  F(CLOCK_DRIFT, 1575, 14, 'D', 1, 0)            \
  F(CLOCK_SETS, 1589, 10, 'N', 1, 0)             \
  F(LOADS, 1599, 10, 'N', 1, 0)                  \
  F(LOAD_TIME, 1609, 20, 'S', 1, 0)              \
  F(CPU_NAME, 1629, 12, 'T', 1, 0)               \
  F(LEGAL_NAME, 1641, 60, 'T', 1, 0)             \
  F(DISPATCHES, 1701, 10, 'N', 1, 0)             \
  F(TYPE_NUMBER, 1711, 5, 'N', 1, 0)             \
  F(MODEL_NUMBER, 1716, 5, 'N', 1, 0)            \
  F(UNCORRECTABLE_ERRORS, 1721, 10, 'N', 1, 0)   \
  F(READLINK, 1731, 19, 'N', 7, 19)              \
  F(UNSPONSORED, 1864, 11, 'D', 1, 0)            \
  F(VIRTUAL_MEMORY, 1875, 11, 'N', 4, 11)        \
  F(COMPILER_TRAPS, 1919, 11, 'N', 1, 0)         \
  F(CPU_QUEUE_AVERAGE, 1930, 6, 'D', 1, 0)       \
  F(MEMORY_QUEUE_AVERAGE, 1936, 6, 'D', 1, 0)    \
  F(SAMPLE_TIME, 1942, 20, 'S', 1, 0)
// CPU at 200 lies inside the 242 resent bytes, so it is the request's own selection and not a new
// figure; the body starts at 243. The four SNET fields are interleaved, 10 + 10 + 19 + 19 = 58
// bytes per partner: SNET_SENT for partner 3 is at 517 + 174 = 691 and SNET_BYTES_SENT at 537 +
// 174 = 711. Sixteen partners end at 517 + 928 = 1445, exactly where CORRECTABLE_ERRORS begins, so
// a wider counter or one more partner would move the remainder of the block.
KAVO_LAYOUT(L202, 202, 1986, 242, KAVO_LAYOUT_202)

// Priority busy (213): the CPU's totals and a row per priority 0 to 255.
#define KAVO_LAYOUT_213(F)                       \
  F(CPU, 200, 2, 'N', 1, 0)                      \
  F(PROCESSES, 243, 5, 'N', 1, 0)                \
  F(BUSY, 248, 5, 'D', 1, 0)                     \
  F(READY, 253, 5, 'N', 1, 0)                    \
  F(FAULTING, 258, 5, 'N', 1, 0)                 \
  F(TOTAL_20, 263, 5, 'N', 1, 0)                 \
  F(TOTAL_22, 268, 5, 'N', 1, 0)                 \
  F(ROW_PROCESSES, 309, 5, 'N', 256, 66)         \
  F(ROW_BUSY, 314, 5, 'D', 256, 66)              \
  F(ROW_READY, 319, 5, 'N', 256, 66)             \
  F(ROW_FAULTING, 324, 5, 'N', 256, 66)          \
  F(ROW_20, 329, 5, 'N', 256, 66)                \
  F(ROW_22, 334, 5, 'N', 256, 66)
KAVO_LAYOUT(L213, 213, 17226, 242, KAVO_LAYOUT_213)

// ---- Busiest processes and start/stop lists -------------------------------------------
#define KAVO_LAYOUT_204(F)                       \
  F(CPU_SELECTION, 200, 2, 'C', 1, 0)            \
  F(TYPE_SELECTION, 202, 2, 'N', 1, 0)           \
  F(SORT_SELECTION, 204, 2, 'N', 1, 0)           \
  F(ROW_COUNT, 247, 2, 'N', 1, 0)                \
  F(ROWS, 249, 268, 'R', 30, 268)
KAVO_LAYOUT(L204, 204, 8290, 246, KAVO_LAYOUT_204)

#define KAVO_LAYOUT_381(F)                       \
  F(CPU_SELECTION, 200, 2, 'C', 1, 0)            \
  F(TYPE_SELECTION, 202, 2, 'N', 1, 0)           \
  F(SORT_SELECTION, 204, 2, 'N', 1, 0)           \
  F(ROW_COUNT, 248, 2, 'N', 1, 0)                \
  F(ROWS, 250, 548, 'R', 30, 548)
KAVO_LAYOUT(L381, 381, 22214, 247, KAVO_LAYOUT_381)

#define KAVO_LAYOUT_205(F)                       \
  F(STARTED_COUNT, 261, 2, 'N', 1, 0)            \
  F(STARTED_ROWS, 263, 268, 'R', 40, 268)        \
  F(STOPPED_COUNT, 10983, 2, 'N', 1, 0)          \
  F(STOPPED_ROWS, 10985, 268, 'R', 40, 268)
KAVO_LAYOUT(L205, 205, 21706, 240, KAVO_LAYOUT_205)

// ---- TMF ------------------------------------------------------------------------------
#define KAVO_LAYOUT_208(F)                       \
  F(REMOTE_RATE, 241, 11, 'D', 1, 0)             \
  F(REMOTE_TIME, 252, 20, 'D', 1, 0)             \
  F(NETWORK_RATE, 272, 11, 'D', 1, 0)            \
  F(NETWORK_TIME, 283, 20, 'D', 1, 0)            \
  F(ABORT_RATE, 303, 11, 'D', 1, 0)              \
  F(ABORT_TIME, 314, 20, 'D', 1, 0)              \
  F(HOME_RATE, 334, 11, 'D', 1, 0)               \
  F(HOME_TIME, 345, 20, 'D', 1, 0)               \
  F(ACTIVE, 365, 11, 'D', 1, 0)
KAVO_LAYOUT(L208, 208, 416, 240, KAVO_LAYOUT_208)

#define KAVO_LAYOUT_209(F)                       \
  F(CPU, 200, 2, 'N', 1, 0)                      \
  F(BEGIN_RATE, 243, 11, 'D', 1, 0)              \
  F(TIME_PER_TRANSACTION, 254, 11, 'D', 1, 0)    \
  F(ACTIVE, 265, 11, 'D', 1, 0)
KAVO_LAYOUT(L209, 209, 316, 242, KAVO_LAYOUT_209)

// ---- OSS ------------------------------------------------------------------------------
// Counter pairs: the rated value, then the window's raw value (20 + 20).
#define KAVO_LAYOUT_330(F)                       \
  F(CPU, 200, 2, 'N', 1, 0)                      \
  F(SAMPLE_CPU, 283, 2, 'N', 1, 0)               \
  F(ELAPSED, 285, 20, 'D', 1, 0)                 \
  F(COUNTER_RATED, 307, 20, 'D', 40, 40)         \
  F(COUNTER_RAW, 327, 20, 'D', 40, 40)           \
  F(GROUP_RATED, 1908, 20, 'D', 17, 442)         \
  F(GROUP_RAW, 1928, 20, 'D', 17, 442)
KAVO_LAYOUT(L330, 330, 9426, 242, KAVO_LAYOUT_330)
namespace L330 {
// Counter k (0 to 6) of group i lies GROUP_COUNTER_STRIDE * k after the group's.
inline constexpr int32_t GROUP_COUNTER_STRIDE = 40;
// The number of counter pairs in a group; k must stay below it. Rated value k of group i is at
// GROUP_RATED.at(i) + GROUP_COUNTER_STRIDE * k: group 2, counter 3 gives 1908 + 884 + 120 = 2912,
// with its raw value 20 bytes on at 2932. Seven pairs fill 280 of the 442 bytes between groups, so
// the loop over counters must end here and not at the stride. GROUP_RATED and GROUP_RAW have a
// count of 17, the groups; this second dimension is not part of the field table.
inline constexpr int32_t GROUP_COUNTERS = 7;
}

// The counters come as pairs of 20 bytes each. Both runs have a stride of 40, so rated and raw
// values alternate: counter 5 has its rated value at 326 + 200 = 526 and its raw value at 346 +
// 200 = 546. A loop over one run therefore skips the other, and reading the 31 values as one
// adjoining array would mix the two kinds. The last raw value ends at 346 + 1200 + 20 = 1566,
// before the block's 1610 bytes are used up.
#define KAVO_LAYOUT_328(F)                       \
  F(ELAPSED, 291, 20, 'D', 1, 0)                 \
  F(SERVER_CPU, 311, 2, 'N', 1, 0)               \
  F(SERVER_PIN, 313, 5, 'N', 1, 0)               \
  F(SERVER_NAME, 318, 8, 'T', 1, 0)              \
  F(COUNTER_RATED, 326, 20, 'D', 31, 40)         \
  F(COUNTER_RAW, 346, 20, 'D', 31, 40)
// From ELAPSED at 291 on, the fields agree with those of 327, the same figures read from history,
// so one routine can fill or read that part for both. The two lists are written out separately: a
// change to an offset, a width or the count of 31 here needs the same change there. The resent
// part ends at 250, and bytes 250 to 290 carry no named field in this form, while 327 puts its
// interval times in them.
KAVO_LAYOUT(L328, 328, 1610, 250, KAVO_LAYOUT_328)

// ---- Logon and process actions ----------------------------------------------------------
// The accepted logon carries the user id in the header's black box.
#define KAVO_LAYOUT_240(F)                       \
  F(GROUP_ID, 66, 5, 'N', 1, 0)                  \
  F(USER_ID, 71, 5, 'N', 1, 0)
KAVO_LAYOUT(L240, 240, 582, 560, KAVO_LAYOUT_240)

// Process actions answer with the header alone (its error fields).
#define KAVO_LAYOUT_265(F)                       \
  F(ERROR_INDICATOR, 44, 1, 'C', 1, 0)
KAVO_LAYOUT(L265, 265, 562, 560, KAVO_LAYOUT_265)

// ---- History enumeration --------------------------------------------------------------
// 241: one database per block; the enumeration's position travels in the
// black box ('I' at 65, the index at 66).
#define KAVO_LAYOUT_241(F)                       \
  F(ENUM_MARK, 65, 1, 'C', 1, 0)                 \
  F(ENUM_INDEX, 66, 5, 'N', 1, 0)                \
  F(DB_NBR, 241, 1, 'N', 1, 0)                   \
  F(DB_INTERVAL_TEXT, 242, 40, 'T', 1, 0)        \
  F(DB_INTERVAL_SECS, 282, 10, 'N', 1, 0)
KAVO_LAYOUT(L241, 241, 314, 240, KAVO_LAYOUT_241)

// 242: one counter of the history counter catalogue per block.
#define KAVO_LAYOUT_242(F)                       \
  F(COUNTER_NBR, 241, 5, 'N', 1, 0)              \
  F(UNITS_NBR, 246, 2, 'N', 1, 0)                \
  F(UNITS_TEXT, 248, 16, 'T', 1, 0)              \
  F(COUNTER_NAME, 264, 40, 'T', 1, 0)            \
  F(GROUP_NBR, 304, 2, 'N', 1, 0)                \
  F(GROUP_TEXT, 306, 16, 'T', 1, 0)              \
  F(KEY_NEEDED, 322, 1, 'C', 1, 0)               \
  F(KEY_KIND, 323, 2, 'N', 1, 0)
KAVO_LAYOUT(L242, 242, 346, 240, KAVO_LAYOUT_242)

// ---- History requests -----------------------------------------------------------------
// 243: one value of one counter per block.
#define KAVO_LAYOUT_243(F)                       \
  F(START_TIME, 200, 20, 'T', 1, 0)              \
  F(DIRECTION, 220, 1, 'C', 1, 0)                \
  F(FOLLOW, 221, 1, 'C', 1, 0)                   \
  F(DB_INDICATOR, 222, 1, 'C', 1, 0)             \
  F(COUNTER_NBR, 223, 5, 'N', 1, 0)              \
  F(ENTITY_KEY, 228, 20, 'T', 1, 0)              \
  F(INTERVAL_TIME, 311, 20, 'S', 1, 0)           \
  F(UNITS_NBR, 343, 2, 'N', 1, 0)                \
  F(UNITS_TEXT, 345, 16, 'T', 1, 0)              \
  F(VALUE, 361, 20, 'D', 1, 0)
KAVO_LAYOUT(L243, 243, 422, 300, KAVO_LAYOUT_243)

// 244: the system record of one interval per block.
#define KAVO_LAYOUT_244(F)                       \
  F(START_TIME, 200, 20, 'T', 1, 0)              \
  F(DIRECTION, 220, 1, 'C', 1, 0)                \
  F(DB_INDICATOR, 221, 1, 'C', 1, 0)             \
  F(INTERVAL_TIME, 263, 20, 'S', 1, 0)           \
  F(INTERVAL_GMT, 283, 14, 'T', 1, 0)            \
  F(TMF_RATE, 323, 11, 'D', 1, 0)
KAVO_LAYOUT(L244, 244, 366, 262, KAVO_LAYOUT_244)

// 245: one CPU of one interval per block; times in seconds (6 decimals),
// gauges averaged over the samples.
#define KAVO_LAYOUT_245(F)                       \
  F(START_TIME, 200, 20, 'T', 1, 0)              \
  F(DIRECTION, 220, 1, 'C', 1, 0)                \
  F(DB_INDICATOR, 221, 1, 'C', 1, 0)             \
  F(CPU_SELECTION, 222, 2, 'C', 1, 0)            \
  F(INTERVAL_TIME, 265, 20, 'S', 1, 0)           \
  F(INTERVAL_GMT, 285, 14, 'T', 1, 0)            \
  F(CPU, 305, 2, 'N', 1, 0)                      \
  F(ELAPSED, 307, 20, 'D', 1, 0)                 \
  F(BUSY, 327, 20, 'D', 1, 0)                    \
  F(INTERRUPT, 347, 20, 'D', 1, 0)               \
  F(IDLE, 367, 20, 'D', 1, 0)                    \
  F(MEMORY_FREE, 387, 20, 'N', 1, 0)             \
  F(MEMORY_LOCKED, 407, 20, 'N', 1, 0)           \
  F(PAGE_FAULTS, 427, 20, 'N', 1, 0)             \
  F(MEMORY_PRESSURE, 447, 5, 'N', 1, 0)          \
  F(PROCESSES_CREATED, 452, 19, 'N', 1, 0)       \
  F(PROCESSES_DELETED, 471, 19, 'N', 1, 0)       \
  F(DISK_IOS, 490, 20, 'N', 1, 0)                \
  F(DISK_CACHE_HITS, 510, 20, 'N', 1, 0)         \
  F(DISPATCHES, 530, 20, 'N', 1, 0)              \
  F(QUEUE_LENGTH, 550, 20, 'D', 1, 0)            \
  F(PCB, 570, 5, 'N', 8, 5)                      \
  F(UNSPONSORED_MEMORY, 610, 11, 'D', 1, 0)      \
  F(VM_ALLOCATED, 621, 11, 'N', 1, 0)            \
  F(VM_RESERVED_HW, 632, 11, 'N', 1, 0)          \
  F(VM_RESERVED, 643, 11, 'N', 1, 0)             \
  F(VM_AVAILABLE, 654, 11, 'N', 1, 0)
KAVO_LAYOUT(L245, 245, 696, 264, KAVO_LAYOUT_245)

// 246: one process of one interval per block.
#define KAVO_LAYOUT_246(F)                       \
  F(START_TIME, 200, 20, 'T', 1, 0)              \
  F(SINGLE_INTERVAL, 220, 1, 'F', 1, 0)          \
  F(DIRECTION, 221, 1, 'C', 1, 0)                \
  F(DB_INDICATOR, 222, 1, 'C', 1, 0)             \
  F(PROCESS_SELECTION, 223, 20, 'T', 1, 0)       \
  F(CPU_SELECTION, 243, 2, 'C', 1, 0)            \
  F(STARTED_ONLY, 245, 1, 'F', 1, 0)             \
  F(STOPPED_ONLY, 246, 1, 'F', 1, 0)             \
  F(INTERVAL_TIME, 288, 20, 'S', 1, 0)           \
  F(INTERVAL_GMT, 308, 14, 'T', 1, 0)            \
  F(PROCESS_NAME, 328, 8, 'T', 1, 0)             \
  F(CPU, 348, 2, 'N', 1, 0)                      \
  F(PIN, 350, 5, 'N', 1, 0)                      \
  F(ELAPSED, 355, 20, 'D', 1, 0)                 \
  F(BUSY, 375, 20, 'D', 1, 0)                    \
  F(NEW, 395, 1, 'F', 1, 0)                      \
  F(GONE, 396, 1, 'F', 1, 0)                     \
  F(PAGE_FAULTING, 397, 1, 'F', 1, 0)            \
  F(PRIVILEGED, 398, 1, 'F', 1, 0)               \
  F(READY_LIST, 399, 1, 'F', 1, 0)               \
  F(IN_INSPECT, 400, 1, 'F', 1, 0)               \
  F(STATE_3, 401, 1, 'F', 1, 0)                  \
  F(BACKUP, 402, 1, 'F', 1, 0)                   \
  F(MEMORY_USED, 403, 20, 'D', 1, 0)             \
  F(PRIORITY_CURRENT, 423, 5, 'N', 1, 0)         \
  F(PRIORITY_INITIAL, 428, 5, 'N', 1, 0)         \
  F(USER_ID, 433, 7, 'T', 1, 0)                  \
  F(PROGRAM_FILE_ID, 440, 8, 'T', 1, 0)          \
  F(PROGRAM_FILE, 448, 47, 'T', 1, 0)            \
  F(HOME_TERMINAL, 495, 47, 'T', 1, 0)           \
  F(ANCESTOR, 542, 18, 'T', 1, 0)                \
  F(PROCESS_TYPE, 560, 1, 'N', 1, 0)             \
  F(CREATION_TIME, 561, 20, 'S', 1, 0)           \
  F(STOP_TIME, 581, 20, 'S', 1, 0)               \
  F(STARTED_DEVICE_TYPE, 601, 5, 'N', 1, 0)      \
  F(STARTED_DEVICE_SUBTYPE, 606, 5, 'N', 1, 0)   \
  F(STARTED_DEVICE_TEXT, 611, 40, 'T', 1, 0)     \
  F(DEVICE_TYPE, 651, 5, 'N', 1, 0)              \
  F(DEVICE_SUBTYPE, 656, 5, 'N', 1, 0)           \
  F(DEVICE_TEXT, 661, 40, 'T', 1, 0)             \
  F(MESSAGES_SENT, 701, 20, 'N', 1, 0)           \
  F(MESSAGES_RECEIVED, 721, 20, 'N', 1, 0)       \
  F(RECEIVE_QUEUE, 741, 20, 'N', 1, 0)           \
  F(LOGIN_NAME, 761, 32, 'T', 1, 0)              \
  F(JOB_ID, 793, 5, 'N', 1, 0)
KAVO_LAYOUT(L246, 246, 820, 287, KAVO_LAYOUT_246)
namespace L246 {
// The process name as the client's export reads it: the name and the blanks
// after it up to the CPU.
inline constexpr WIRE_FIELD PROCESS_NAME_FIELD{"PROCESS_NAME_FIELD", 328, 20, 'T', 1, 0};
}

// 327: one OSS name server of one interval per block; from 291 on the
// fields of the live reply (328).
#define KAVO_LAYOUT_327(F)                       \
  F(CPU_SELECTION, 200, 2, 'C', 1, 0)            \
  F(NAME_SELECTION, 202, 8, 'T', 1, 0)           \
  F(INTERVAL_TIME, 251, 20, 'S', 1, 0)           \
  F(INTERVAL_GMT, 271, 14, 'T', 1, 0)            \
  F(ELAPSED, 291, 20, 'D', 1, 0)                 \
  F(SERVER_CPU, 311, 2, 'N', 1, 0)               \
  F(SERVER_PIN, 313, 5, 'N', 1, 0)               \
  F(SERVER_NAME, 318, 8, 'T', 1, 0)              \
  F(COUNTER_RATED, 326, 20, 'D', 31, 40)         \
  F(COUNTER_RAW, 346, 20, 'D', 31, 40)
// Bytes 200 to 209, the CPU and name selection, lie in the 250 resent bytes and stay as the
// request had them. The reply's own part starts with the interval time at 251 to 270 in local form
// and the 14-digit GMT form at 271 to 284. The figures follow from 291 with the offsets of 328,
// and the length of 1610 and the resend length are the same too. A reader that knows only 328
// finds its counters in place and misses just the interval.
KAVO_LAYOUT(L327, 327, 1610, 250, KAVO_LAYOUT_327)
namespace L327 {
// The request's start time, direction and database (the reply's time fields
// lie over them).
inline constexpr int32_t START_TIME_AT = 251, DIRECTION_AT = 271, DB_INDICATOR_AT = 272;
}

// 329: one OSS CPU of one interval per block; from 283 on the fields of the
// live reply (330).
#define KAVO_LAYOUT_329(F)                       \
  F(CPU_SELECTION, 200, 2, 'C', 1, 0)            \
  F(INTERVAL_TIME, 243, 20, 'S', 1, 0)           \
  F(INTERVAL_GMT, 263, 14, 'T', 1, 0)            \
  F(SAMPLE_CPU, 283, 2, 'N', 1, 0)               \
  F(ELAPSED, 285, 20, 'D', 1, 0)                 \
  F(COUNTER_RATED, 307, 20, 'D', 40, 40)         \
  F(COUNTER_RAW, 327, 20, 'D', 40, 40)           \
  F(GROUP_RATED, 1908, 20, 'D', 17, 442)         \
  F(GROUP_RAW, 1928, 20, 'D', 17, 442)
// From SAMPLE_CPU at 283 on, the list repeats that of 330, with the same length of 9426 and resend
// length of 242. The layout of a group is the same as well, so GROUP_COUNTER_STRIDE and
// GROUP_COUNTERS of L330 serve for the groups here: the last raw value of the last group is at
// 1928 + 442 * 16 + 40 * 6 = 9240. Before 283 the block has the interval's local time at 243 and
// its GMT form at 263, where 330 names no field.
KAVO_LAYOUT(L329, 329, 9426, 242, KAVO_LAYOUT_329)
namespace L329 {
// Where the request, not the reply, keeps its start time, direction and database. They begin after
// the 242 resent bytes, and the reply puts other values there: 243 is also INTERVAL_TIME, while
// 263 and 264 are the first two bytes of INTERVAL_GMT. A handler that builds its reply over the
// request must read these three before it writes the interval. They are bare offsets and not
// fields of the list, so a walk through FIELDS does not meet them.
inline constexpr int32_t START_TIME_AT = 243, DIRECTION_AT = 263, DB_INDICATOR_AT = 264;
}

// ---- TCP/IP status (the process name at the head of each block) --------------------------
// 235: process information.
#define KAVO_LAYOUT_235(F)                       \
  F(PROCESS, 249, 8, 'T', 1, 0)                  \
  F(TCP_SEND_BUFFER, 257, 10, 'N', 1, 0)         \
  F(TCP_RECEIVE_BUFFER, 267, 10, 'N', 1, 0)      \
  F(UDP_SEND_BUFFER, 277, 10, 'N', 1, 0)         \
  F(UDP_RECEIVE_BUFFER, 287, 10, 'N', 1, 0)      \
  F(DELAY_ACKS, 297, 1, 'F', 1, 0)               \
  F(ACK_DELAY, 298, 10, 'N', 1, 0)               \
  F(HOST_ADDRESS, 308, 15, 'T', 1, 0)            \
  F(HOST_NAME, 323, 50, 'T', 1, 0)               \
  F(VALUE_78, 373, 2, 'N', 1, 0)                 \
  F(VALUE_80, 375, 5, 'N', 1, 0)                 \
  F(QIO_PERCENT, 380, 3, 'N', 1, 0)              \
  F(KEEPALIVE_IDLE, 383, 5, 'N', 1, 0)           \
  F(KEEPALIVE_INTERVAL, 388, 5, 'N', 1, 0)       \
  F(KEEPALIVE_COUNT, 393, 5, 'N', 1, 0)          \
  F(PROGRAM_FILE, 398, 47, 'T', 1, 0)            \
  F(DEBUG, 445, 1, 'F', 1, 0)                    \
  F(FULL_DUMP, 446, 1, 'F', 1, 0)                \
  F(MSS_1460, 447, 1, 'F', 1, 0)                 \
  F(BSD_42, 448, 1, 'F', 1, 0)                   \
  F(EXPAND_SECURITY, 449, 1, 'F', 1, 0)          \
  F(CONNECT_WAIT, 450, 5, 'N', 1, 0)             \
  F(PATH_MTU, 455, 1, 'F', 1, 0)                 \
  F(TRACE, 456, 1, 'F', 1, 0)                    \
  F(TRACE_FILE, 457, 47, 'T', 1, 0)              \
  F(ARP_RESTART, 504, 1, 'F', 1, 0)              \
  F(LARGE_WINDOW, 505, 1, 'F', 1, 0)             \
  F(QIO_MD_LIMIT, 506, 10, 'N', 1, 0)            \
  F(MIN_RETRANSMIT, 516, 10, 'N', 1, 0)          \
  F(INITIAL_RETRANSMIT, 526, 10, 'N', 1, 0)      \
  F(TTL, 536, 5, 'N', 1, 0)                      \
  F(MIN_LISTEN_QUEUE, 541, 5, 'N', 1, 0)         \
  F(MAX_LISTEN_QUEUE, 546, 5, 'N', 1, 0)
// The fields adjoin without a gap from PROCESS at 249 to the end of MAX_LISTEN_QUEUE at 551, so a
// change of one width shifts each field after it, and the client's reading with it. Flags are
// single bytes placed among the numbers: DEBUG, FULL_DUMP, MSS_1460, BSD_42 and EXPAND_SECURITY
// fill 445 to 449, and CONNECT_WAIT starts at 450. A routine that writes one of them with a width
// of more than 1 would overwrite its neighbour. The block is 21 bytes longer than the named
// fields.
KAVO_LAYOUT(L235, 235, 572, 248, KAVO_LAYOUT_235)

// 236: subnets; multicast groups as 30-byte entries (code, state, address, blank).
#define KAVO_LAYOUT_236(F)                       \
  F(PROCESS, 257, 8, 'T', 1, 0)                  \
  F(SUBNET, 265, 8, 'T', 1, 0)                   \
  F(ADDRESS, 273, 15, 'T', 1, 0)                 \
  F(MASK_HEX, 288, 10, 'T', 1, 0)                \
  F(MASK, 298, 15, 'T', 1, 0)                    \
  F(DEVICE, 313, 47, 'T', 1, 0)                  \
  F(TYPE, 360, 16, 'T', 1, 0)                    \
  F(SUBDEVICE, 376, 8, 'T', 1, 0)                \
  F(QIO_FORCED, 384, 1, 'F', 1, 0)               \
  F(ROUTER_DISCOVERY, 385, 1, 'F', 1, 0)         \
  F(ATM_ADDRESS, 386, 24, 'T', 1, 0)             \
  F(ARP_SERVER, 410, 1, 'F', 1, 0)               \
  F(ATM_SELECTOR, 411, 5, 'N', 1, 0)             \
  F(MTU, 416, 5, 'N', 1, 0)                      \
  F(TRACE, 421, 1, 'F', 1, 0)                    \
  F(TRACE_FILE, 422, 47, 'T', 1, 0)              \
  F(GROUP_STATE_CODE, 469, 2, 'C', 60, 30)       \
  F(GROUP_STATE, 471, 12, 'T', 60, 30)           \
  F(GROUP_ADDRESS, 483, 15, 'T', 60, 30)         \
  F(GATEWAY, 2269, 1, 'F', 1, 0)                 \
  F(X25_IDLE, 2270, 5, 'N', 1, 0)                \
  F(PREFIX, 2275, 3, 'T', 1, 0)                  \
  F(STATE_CODE, 2278, 2, 'C', 1, 0)              \
  F(STATE, 2280, 12, 'T', 1, 0)
KAVO_LAYOUT(L236, 236, 2314, 256, KAVO_LAYOUT_236)

// 237: routes.
#define KAVO_LAYOUT_237(F)                       \
  F(PROCESS, 257, 8, 'T', 1, 0)                  \
  F(ROUTE, 265, 8, 'T', 1, 0)                    \
  F(DESTINATION, 273, 15, 'T', 1, 0)             \
  F(GATEWAY_ADDRESS, 288, 15, 'T', 1, 0)         \
  F(HOST_ROUTE, 303, 1, 'F', 1, 0)               \
  F(GATEWAY, 304, 1, 'F', 1, 0)                  \
  F(SUBNET, 305, 8, 'T', 1, 0)                   \
  F(IRDP, 313, 1, 'F', 1, 0)                     \
  F(STATE_CODE, 314, 2, 'C', 1, 0)               \
  F(STATE, 316, 12, 'T', 1, 0)                   \
  F(USERS, 328, 10, 'N', 1, 0)                   \
  F(PREFIX, 338, 3, 'T', 1, 0)                   \
  F(MASK_HEX, 341, 10, 'T', 1, 0)                \
  F(MASK, 351, 15, 'T', 1, 0)                    \
  F(METRIC, 366, 5, 'N', 1, 0)
KAVO_LAYOUT(L237, 237, 392, 256, KAVO_LAYOUT_237)

// 238: process status, one block per socket.
#define KAVO_LAYOUT_238(F)                       \
  F(PROCESS, 249, 8, 'T', 1, 0)                  \
  F(LOCAL_ADDRESS, 257, 15, 'T', 1, 0)           \
  F(FOREIGN_ADDRESS, 272, 15, 'T', 1, 0)         \
  F(LOCAL_PORT, 287, 5, 'N', 1, 0)               \
  F(FOREIGN_PORT, 292, 5, 'N', 1, 0)             \
  F(PROTOCOL, 297, 3, 'T', 1, 0)                 \
  F(TCP_STATE_CODE, 300, 2, 'C', 1, 0)           \
  F(TCP_STATE, 302, 12, 'T', 1, 0)               \
  F(SEND_QUEUE, 314, 10, 'N', 1, 0)              \
  F(RECEIVE_QUEUE, 324, 10, 'N', 1, 0)           \
  F(SOCKET_QUEUE, 334, 10, 'N', 1, 0)            \
  F(SOCKET_QUEUE_LENGTH, 344, 10, 'N', 1, 0)     \
  F(PCB_QUEUE, 354, 10, 'N', 1, 0)               \
  F(PCB_QUEUE_LENGTH, 364, 10, 'N', 1, 0)        \
  F(GROUP_STATE_CODE, 374, 2, 'C', 20, 30)       \
  F(GROUP_STATE, 376, 12, 'T', 20, 30)           \
  F(GROUP_ADDRESS, 388, 15, 'T', 20, 30)
KAVO_LAYOUT(L238, 238, 996, 248, KAVO_LAYOUT_238)

// ---- Process requests ------------------------------------------------------------------
// 249: the top-process row of one process.
#define KAVO_LAYOUT_249(F)                       \
  F(ROW, 249, 268, 'R', 1, 0)
KAVO_LAYOUT(L249, 249, 518, 248, KAVO_LAYOUT_249)

// 217: the status of one process per block (the request's filters first).
// Linux processes are OSS processes: the OSS process id is the pid, the
// OSS path the program file.
#define KAVO_LAYOUT_217(F)                       \
  F(FILTERS, 200, 209, 'C', 1, 0)                \
  F(CPU, 410, 2, 'N', 1, 0)                      \
  F(PIN, 412, 5, 'N', 1, 0)                      \
  F(NAME, 417, 8, 'T', 1, 0)                     \
  F(CLASS, 425, 2, 'C', 1, 0)                    \
  F(PRIORITY, 427, 5, 'N', 1, 0)                 \
  F(INITIAL_PRIORITY, 432, 5, 'N', 1, 0)         \
  F(PRIVILEGED, 437, 1, 'F', 1, 0)               \
  F(READY, 438, 1, 'F', 1, 0)                    \
  F(FAULTING, 439, 1, 'F', 1, 0)                 \
  F(INSPECT, 440, 1, 'F', 1, 0)                  \
  F(SUSPENDED, 441, 1, 'F', 1, 0)                \
  F(BACKUP, 442, 1, 'F', 1, 0)                   \
  F(LICENSED, 443, 1, 'F', 1, 0)                 \
  F(DEFINES, 444, 1, 'F', 1, 0)                  \
  F(REMOTE_CREATOR, 445, 1, 'F', 1, 0)           \
  F(QUALIFIER_INFO, 446, 1, 'F', 1, 0)           \
  F(NATIVE, 447, 1, 'F', 1, 0)                   \
  F(SAFEGUARD_LOGON, 448, 1, 'F', 1, 0)          \
  F(SYSTEM_PROCESS, 449, 1, 'F', 1, 0)           \
  F(TEMPORARY_SYSTEM, 450, 1, 'F', 1, 0)         \
  F(NO_MESSAGES, 451, 1, 'F', 1, 0)              \
  F(MEMORY_MB, 452, 7, 'D', 1, 0)                \
  F(ACCESS_ID, 459, 12, 'T', 1, 0)               \
  F(SHORT_OBJECT, 471, 8, 'T', 1, 0)             \
  F(OBJECT, 479, 47, 'T', 1, 0)                  \
  F(CREATED, 526, 20, 'S', 1, 0)                 \
  F(ANCESTOR, 546, 18, 'T', 1, 0)                \
  F(PARENT, 564, 47, 'T', 1, 0)                  \
  F(JOB_ANCESTOR, 611, 47, 'T', 1, 0)            \
  F(STOP_MODE, 658, 12, 'T', 1, 0)               \
  F(DEVICE_TYPE, 670, 5, 'N', 1, 0)              \
  F(DEVICE_SUBTYPE, 675, 5, 'N', 1, 0)           \
  F(DEVICE_TEXT, 680, 40, 'T', 1, 0)             \
  F(DEVICE_TYPE_NOW, 720, 5, 'N', 1, 0)          \
  F(DEVICE_SUBTYPE_NOW, 725, 5, 'N', 1, 0)       \
  F(DEVICE_TEXT_NOW, 730, 40, 'T', 1, 0)         \
  F(STOP_QUEUE, 770, 1, 'N', 1, 0)               \
  F(WAIT_STATE, 771, 3, 'C', 1, 0)               \
  F(FORCED_LOW, 774, 1, 'F', 1, 0)               \
  F(LOGGED_ON, 775, 1, 'F', 1, 0)                \
  F(FILE_SECURITY, 776, 4, 'C', 1, 0)            \
  F(STATE_TEXT, 780, 34, 'T', 1, 0)              \
  F(JOB_ID, 814, 5, 'N', 1, 0)                   \
  F(HOME_TERMINAL, 819, 47, 'T', 1, 0)           \
  F(PROCESS_TYPE, 866, 1, 'C', 1, 0)             \
  F(SWAP_GUARANTEED, 867, 10, 'N', 1, 0)         \
  F(LOGIN, 877, 32, 'T', 1, 0)                   \
  F(PFS_CURRENT, 909, 10, 'N', 1, 0)             \
  F(PFS_HIGH, 919, 10, 'N', 1, 0)                \
  F(PFS_CONFIGURED, 929, 10, 'N', 1, 0)          \
  F(PROCESS_TIME, 939, 20, 'D', 1, 0)            \
  F(SPACES, 959, 10, 'N', 11, 10)                \
  F(STATE_CODE, 1069, 2, 'N', 1, 0)              \
  F(HANDLE_CPU, 1071, 2, 'N', 1, 0)              \
  F(HANDLE_PIN, 1073, 5, 'N', 1, 0)              \
  F(MEMORY_BYTES, 1078, 19, 'N', 1, 0)           \
  F(RECEIVE_QUEUE, 1097, 5, 'N', 1, 0)           \
  F(OSS_PID, 1102, 10, 'N', 1, 0)                \
  F(OSS_PARENT_PID, 1112, 10, 'N', 1, 0)         \
  F(OSS_PATH, 1122, 1024, 'T', 1, 0)             \
  F(TREE_NAME, 2146, 47, 'T', 1, 0)              \
  F(TREE_ANCESTOR, 2193, 47, 'T', 1, 0)          \
  F(MEMORY_BREAKPOINT, 2240, 1, 'F', 1, 0)       \
  F(PENDING, 2241, 1, 'F', 1, 0)                 \
  F(CREATOR_ID, 2242, 12, 'T', 1, 0)             \
  F(PAGE_FAULTS, 2254, 10, 'N', 1, 0)            \
  F(NAME17, 2264, 17, 'T', 1, 0)                 \
  F(DEVICE_ERROR, 2281, 5, 'N', 1, 0)
KAVO_LAYOUT(L217, 217, 2310, 409, KAVO_LAYOUT_217)

// 203: one process and its 20 busiest open files, over the interval since
// the last request and since the first.
#define KAVO_LAYOUT_203(F)                       \
  F(NAME, 259, 17, 'T', 1, 0)                    \
  F(PROGRAM, 276, 47, 'T', 1, 0)                 \
  F(CPU, 323, 2, 'N', 1, 0)                      \
  F(PIN, 325, 5, 'N', 1, 0)                      \
  F(BACKUP_CPU, 330, 2, 'C', 1, 0)               \
  F(BACKUP_PIN, 332, 5, 'C', 1, 0)               \
  F(PRIORITY, 337, 5, 'N', 1, 0)                 \
  F(INITIAL_PRIORITY, 342, 5, 'N', 1, 0)         \
  F(USER_ID, 356, 12, 'T', 1, 0)                 \
  F(CODE_TYPE, 368, 1, 'C', 1, 0)                \
  F(CODE_TYPE_TEXT, 369, 20, 'T', 1, 0)          \
  F(MEMORY, 389, 10, 'N', 1, 0)                  \
  F(PFS_CURRENT, 399, 10, 'N', 1, 0)             \
  F(PFS_HIGH, 409, 10, 'N', 1, 0)                \
  F(PFS_CONFIGURED, 419, 10, 'N', 1, 0)          \
  F(WAIT_STATE, 429, 3, 'C', 1, 0)               \
  F(PRIVILEGED, 432, 1, 'F', 1, 0)               \
  F(READY, 433, 1, 'F', 1, 0)                    \
  F(FAULTING, 434, 1, 'F', 1, 0)                 \
  F(STATE_TEXT, 435, 32, 'T', 1, 0)              \
  F(STATE_CODE, 467, 2, 'N', 1, 0)               \
  F(INTERVAL, 470, 421, 'R', 1, 0)               \
  F(INTERVAL_FILE_COUNT, 1092, 2, 'N', 1, 0)     \
  F(INTERVAL_FILES, 1094, 180, 'R', 20, 180)     \
  F(SINCE_START, 4695, 421, 'R', 1, 0)           \
  F(SINCE_START_FILE_COUNT, 5317, 2, 'N', 1, 0)  \
  F(SINCE_START_FILES, 5319, 180, 'R', 20, 180)  \
  F(CREATED, 8922, 20, 'S', 1, 0)                \
  F(STOP_MODE, 8942, 12, 'T', 1, 0)
KAVO_LAYOUT(L203, 203, 8976, 258, KAVO_LAYOUT_203)

// 212: the code profile of one process over its windows so far.
#define KAVO_LAYOUT_212(F)                       \
  F(PROGRAM, 259, 47, 'T', 1, 0)                 \
  F(CPU, 306, 2, 'N', 1, 0)                      \
  F(PIN, 308, 5, 'N', 1, 0)                      \
  F(PRIORITY, 313, 5, 'N', 1, 0)                 \
  F(CODE_TYPE, 318, 21, 'T', 1, 0)               \
  F(ACCESS_ID, 339, 12, 'T', 1, 0)               \
  F(MEMORY, 351, 10, 'N', 1, 0)                  \
  F(PFS_IN_USE, 361, 10, 'N', 1, 0)              \
  F(PFS_MAXIMUM, 371, 10, 'N', 1, 0)             \
  F(PFS_CONFIGURED, 381, 10, 'N', 1, 0)          \
  F(PROFILE_TIME, 391, 9, 'E', 1, 0)             \
  F(BUSY, 400, 5, 'D', 1, 0)                     \
  F(TOTAL_SAMPLES, 405, 10, 'N', 1, 0)           \
  F(LISTED_SAMPLES, 415, 10, 'N', 1, 0)          \
  F(LISTED_PERCENT, 425, 5, 'D', 1, 0)          \
  F(PROCESS_TYPE, 430, 1, 'C', 1, 0)             \
  F(WINDOW_STATUS, 435, 40, 'T', 1, 0)           \
  F(ROW_COUNT, 475, 5, 'N', 1, 0)                \
  F(ROWS, 480, 56, 'R', 50, 56)                  \
  F(OSS_PATH, 3280, 1024, 'T', 1, 0)
KAVO_LAYOUT(L212, 212, 4306, 258, KAVO_LAYOUT_212)
namespace L212 {
// Read by the client beside the fields above: the process name of the
// request, resent at the body's start, and the code type's text after its
// code digit.
inline constexpr WIRE_FIELD REQUEST_NAME{"REQUEST_NAME", 200, 17, 'T', 1, 0};
// The tail of CODE_TYPE seen as a field of its own. CODE_TYPE covers 318 to 338, a code digit and
// then its text; this one starts at 319 and ends at the same byte, so the two share 20 bytes. A
// writer fills CODE_TYPE once, and a reader picks the digit from the first byte and the text from
// here. It stands outside the list, so it is not in FIELDS and not in field_count. If CODE_TYPE
// moves or changes width, this constant has to be changed by hand.
inline constexpr WIRE_FIELD CODE_TYPE_TEXT{"CODE_TYPE_TEXT", 319, 20, 'T', 1, 0};
}
// 206: one event per block, of variable length (msg_length = 363 + the
// text's length; no "<").
#define KAVO_LAYOUT_206(F)                       \
  F(DATE, 302, 10, 'T', 1, 0)                    \
  F(TIME, 312, 8, 'T', 1, 0)                     \
  F(SYSTEM, 320, 8, 'T', 1, 0)                   \
  F(PROCESS, 328, 8, 'T', 1, 0)                  \
  F(SUBSYSTEM, 336, 20, 'T', 1, 0)               \
  F(EVENT_NUMBER, 356, 6, 'T', 1, 0)             \
  F(KIND, 362, 1, 'C', 1, 0)                     \
  F(TEXT, 363, 640, 'T', 1, 0)
// LENGTH is the size for the longest text, 363 + 640 = 1003 made even, so it suits a buffer but
// not a check of what arrived. The real size depends on the text: 100 bytes of text make a message
// length of 463. A reader must take the text's length as message length less 363 and not read the
// full width of 640, since the bytes after a short text are not part of the block. The fields
// before TEXT adjoin from 302, one byte after the resent part.
KAVO_LAYOUT(L206, 206, 1004, 301, KAVO_LAYOUT_206)

// 380: one event per block, of variable length (msg_length = 316 + the
// text's length, made even; no "<").
#define KAVO_LAYOUT_380(F)                       \
  F(DATE, 201, 10, 'T', 1, 0)                    \
  F(TIME, 211, 8, 'T', 1, 0)                     \
  F(SYSTEM, 219, 8, 'T', 1, 0)                   \
  F(PROCESS, 227, 8, 'T', 1, 0)                  \
  F(SUBSYSTEM, 235, 26, 'T', 1, 0)               \
  F(EVENT_NUMBER, 261, 6, 'T', 1, 0)             \
  F(KIND, 267, 1, 'C', 1, 0)                     \
  F(ACTION_STATE, 268, 1, 'C', 1, 0)             \
  F(ACTION_ID, 269, 6, 'N', 1, 0)                \
  F(TEXT, 316, 640, 'T', 1, 0)
KAVO_LAYOUT(L380, 380, 960, 200, KAVO_LAYOUT_380)

// ---- File view and alter, status pages, the test reply --------------------------------
// 306: one block per line of an EDIT file or per piece of another file; the
// data bytes (COUNT of them, a zero byte as "~") follow at DATA and end the
// block: msg_length = 259 + COUNT, made even, no "<" after the data.
#define KAVO_LAYOUT_306(F)                       \
  F(EDIT_FLAG, 242, 1, 'F', 1, 0)                \
  F(LINE_NUMBER, 243, 11, 'D', 1, 0)             \
  F(COUNT, 254, 5, 'N', 1, 0)
KAVO_LAYOUT(L306, 306, 259, 200, KAVO_LAYOUT_306)
namespace L306 {
// The offset of the first data byte, directly after the five digits of COUNT at 254 to 258. It
// equals LENGTH, because the layout covers the fixed part and the data come on top. It is a
// constant and not a field, since the number of bytes differs from block to block. A reader takes
// COUNT of them from here; a padding byte that evens the block may follow and is not data.
inline constexpr int32_t DATA = 259;
// The most data bytes one block carries, so larger contents need several blocks. It fits the five
// digits of COUNT with room to spare. A buffer for the reply must be sized by MAXIMUM, which
// includes this many bytes, not by LENGTH.
inline constexpr int32_t READ_MAX = 4096;
// Written as a number, not derived, so a change to DATA or READ_MAX must be followed here. The
// evening works like this: 80 data bytes give 259 + 80 = 339, raised to 340, while 81 bytes give
// 340 and need no padding. With the full 4096 bytes the sum is 4355, and the raised value is the
// one kept here.
inline constexpr int32_t MAXIMUM = 4356;  // the longest block: 259 + 4096, made even
}  // namespace L306
// 307 answers with the header alone (its error fields).
#define KAVO_LAYOUT_307(F)                       \
  F(ERROR_INDICATOR, 44, 1, 'C', 1, 0)
// The one named field lies in the header, at the same offset 44 as in 265 and 382, so the outcome
// of these replies can be read in one way. A resend length of 722 in a block of 724 means that
// nearly the whole request comes back and two bytes remain. No field is named for the echoed part:
// a client that wants those values again finds them at the request's own offsets, which are not
// described by this layout.
KAVO_LAYOUT(L307, 307, 724, 722, KAVO_LAYOUT_307)
// 247: a status page of a process: the request's fields (the position words
// as the next request continues), the title, four flags, the CPU use since
// the previous request and 18 lines.
#define KAVO_LAYOUT_247(F)                       \
  F(REQUEST, 200, 143, 'T', 1, 0)                \
  F(POSITION_1, 252, 5, 'N', 1, 0)               \
  F(POSITION_2, 257, 5, 'N', 1, 0)               \
  F(TITLE, 344, 30, 'T', 1, 0)                   \
  F(FLAG, 374, 1, 'F', 4, 1)                     \
  F(CPU_USE, 378, 6, 'D', 1, 0)                  \
  F(LINE, 399, 76, 'T', 18, 76)
KAVO_LAYOUT(L247, 247, 1768, 343, KAVO_LAYOUT_247)
namespace L247 {
// The request's position words as the next request continues them: the
// positions and what follows them, resent at POSITION_1 as they came.
inline constexpr WIRE_FIELD CONTEXT{"CONTEXT", 252, 50, 'C', 1, 0};
}
// 382: the fatal error reply (the header's error fields alone).
#define KAVO_LAYOUT_382(F)                       \
  F(ERROR_INDICATOR, 44, 1, 'C', 1, 0)           \
  F(ERROR_TEXT, 113, 80, 'T', 1, 0)
// Both fields lie below byte 200, within the header, so a client can read them before it knows
// anything about the body. ERROR_TEXT covers 113 to 192, 80 characters padded with blanks and
// without a terminator. The bytes from 200 to the end at 246 have no named field. The code 382 is
// in WIRE_REPLY_LAYOUTS like the others, so a lookup by code finds this block even though it
// answers a request that had another code.
KAVO_LAYOUT(L382, 382, 246, 200, KAVO_LAYOUT_382)
// ---- Measurement windows: 216 disk files, 214 disk opens, 210 files ------------
// The row of 216 (one disk file).
#define KAVO_LAYOUT_ROW403(F)               \
  F(MEAS_CPU, 0, 2, 'N', 1, 0)              \
  F(FCB, 2, 10, 'N', 1, 0)                  \
  F(FILE_NAME, 12, 47, 'T', 1, 0)           \
  F(FILE_TYPE, 59, 20, 'T', 1, 0)           \
  F(FILE_CODE, 79, 5, 'N', 1, 0)            \
  F(SIZE_76, 84, 19, 'N', 1, 0)             \
  F(FILE_SIZE, 103, 19, 'N', 1, 0)          \
  F(TX_OPENS, 122, 10, 'N', 1, 0)           \
  F(OPEN_QTIME, 132, 10, 'N', 1, 0)         \
  F(DRIVER_INPUTS, 142, 10, 'N', 1, 0)      \
  F(DRIVER_OUTPUTS, 152, 10, 'N', 1, 0)     \
  F(CACHE_READ_HITS, 162, 10, 'N', 1, 0)    \
  F(CACHE_WRITE_HITS, 172, 10, 'N', 1, 0)   \
  F(CACHE_WRITE_CLEANS, 182, 10, 'N', 1, 0) \
  F(REQUESTS, 192, 10, 'N', 1, 0)           \
  F(REQUESTS_BLOCKED, 202, 10, 'N', 1, 0)   \
  F(LOCK_WAIT_TIME, 212, 20, 'D', 1, 0)     \
  F(LOCK_WAIT_MAX, 232, 20, 'D', 1, 0)      \
  F(LOCK_TIMEOUTS, 252, 10, 'N', 1, 0)      \
  F(LOCK_BOUNCES, 262, 10, 'N', 1, 0)       \
  F(BLOCK_SPLITS, 272, 10, 'N', 1, 0)       \
  F(EXTENTS, 282, 10, 'N', 1, 0)            \
  F(TEXT_166, 292, 8, 'T', 1, 0)            \
  F(STORAGE_POOL, 300, 8, 'T', 1, 0)        \
  F(DBIO_READS, 308, 10, 'N', 1, 0)         \
  F(DBIO_WRITES, 318, 10, 'N', 1, 0)        \
  F(INT_190, 328, 10, 'N', 1, 0)            \
  F(INT_194, 338, 10, 'N', 1, 0)            \
  F(INT_198, 348, 10, 'N', 1, 0)            \
  F(SQL_ROWS, 358, 19, 'N', 1, 0)           \
  F(FILE_FORMAT, 377, 5, 'N', 1, 0)
KAVO_LAYOUT(ROW403, 0, 403, -1, KAVO_LAYOUT_ROW403)
// The row of 214 (one opener of a disk file).
#define KAVO_LAYOUT_ROW320(F)               \
  F(OPENER_CPU, 0, 2, 'N', 1, 0)            \
  F(OPENER_PIN, 2, 5, 'N', 1, 0)            \
  F(OCB, 7, 5, 'N', 1, 0)                   \
  F(OPENER_SYSTEM, 12, 8, 'T', 1, 0)        \
  F(OPENER_NAME, 20, 17, 'T', 1, 0)         \
  F(FILE_NAME, 37, 47, 'T', 1, 0)           \
  F(FILE_TYPE, 84, 20, 'T', 1, 0)           \
  F(DRIVER_INPUTS, 104, 10, 'N', 1, 0)      \
  F(DRIVER_OUTPUTS, 114, 10, 'N', 1, 0)     \
  F(CACHE_READ_HITS, 124, 10, 'N', 1, 0)    \
  F(CACHE_WRITE_HITS, 134, 10, 'N', 1, 0)   \
  F(BLOCK_SPLITS, 144, 10, 'N', 1, 0)       \
  F(REQUESTS_BLOCKED, 154, 10, 'N', 1, 0)   \
  F(REQUESTS, 164, 10, 'N', 1, 0)           \
  F(LOCK_WAIT_TIME, 174, 20, 'D', 1, 0)     \
  F(LOCK_WAIT_MAX, 194, 20, 'D', 1, 0)      \
  F(LOCK_TIMEOUTS, 214, 10, 'N', 1, 0)      \
  F(LOCK_BOUNCES, 224, 10, 'N', 1, 0)       \
  F(CACHE_WRITE_CLEANS, 234, 10, 'N', 1, 0) \
  F(DEVICE_NAME, 244, 8, 'T', 1, 0)         \
  F(STORAGE_POOL, 252, 8, 'T', 1, 0)        \
  F(DBIO_READS, 260, 10, 'N', 1, 0)         \
  F(DBIO_WRITES, 270, 10, 'N', 1, 0)        \
  F(SQL_OP_TIME, 280, 20, 'D', 1, 0)
KAVO_LAYOUT(ROW320, 0, 320, -1, KAVO_LAYOUT_ROW320)
// The row of 210 (one open file and its opener).
#define KAVO_LAYOUT_ROW328(F)               \
  F(FILE_NUMBER, 0, 5, 'N', 1, 0)           \
  F(FILE_NAME, 5, 47, 'T', 1, 0)            \
  F(BUSY, 52, 7, 'D', 1, 0)                 \
  F(READS, 59, 10, 'N', 1, 0)               \
  F(WRITES, 69, 10, 'N', 1, 0)              \
  F(UPDATES, 79, 10, 'N', 1, 0)             \
  F(DELETES, 89, 10, 'N', 1, 0)             \
  F(INFO_CALLS, 99, 10, 'N', 1, 0)          \
  F(RECORDS_USED, 109, 10, 'N', 1, 0)       \
  F(RECORDS_ACCESSED, 119, 10, 'N', 1, 0)   \
  F(DISK_READS, 129, 10, 'N', 1, 0)         \
  F(MESSAGES, 139, 10, 'N', 1, 0)           \
  F(MESSAGE_BYTES, 149, 19, 'N', 1, 0)      \
  F(LOCK_WAITS, 168, 10, 'N', 1, 0)         \
  F(TIMEOUTS, 178, 10, 'N', 1, 0)           \
  F(ESCALATIONS, 188, 10, 'N', 1, 0)        \
  F(OPENER, 198, 8, 'T', 1, 0)              \
  F(OPENER_PROGRAM, 206, 47, 'T', 1, 0)     \
  F(DEVICE_NAME, 253, 8, 'T', 1, 0)         \
  F(OPENER_DEVICE, 261, 8, 'T', 1, 0)       \
  F(DBIO_READS, 269, 10, 'N', 1, 0)         \
  F(DBIO_WRITES, 279, 10, 'N', 1, 0)        \
  F(DBIO_READ_BYTES, 289, 19, 'N', 1, 0)    \
  F(DBIO_WRITE_BYTES, 308, 19, 'N', 1, 0)
KAVO_LAYOUT(ROW328, 0, 328, -1, KAVO_LAYOUT_ROW328)
// The replies: the window status, the row count and up to 50 rows.
#define KAVO_LAYOUT_MWINDOW(ROW_LENGTH, F) \
  F(WINDOW_STATUS, 443, 40, 'T', 1, 0)     \
  F(ROW_COUNT, 483, 2, 'N', 1, 0)          \
  F(ROWS, 485, ROW_LENGTH, 'R', 50, ROW_LENGTH)
#define KAVO_LAYOUT_216(F) KAVO_LAYOUT_MWINDOW(403, F)
#define KAVO_LAYOUT_214(F) KAVO_LAYOUT_MWINDOW(320, F)
#define KAVO_LAYOUT_210(F) KAVO_LAYOUT_MWINDOW(328, F)
KAVO_LAYOUT(L216, 216, 20636, 442, KAVO_LAYOUT_216)
KAVO_LAYOUT(L214, 214, 16486, 442, KAVO_LAYOUT_214)
KAVO_LAYOUT(L210, 210, 16886, 442, KAVO_LAYOUT_210)
// The Measure disk row (320): one block per disk record or volume; the cache
// section of block size i (512, 1024, 2048, 4096) at 729 + 560 i.
#define KAVO_LAYOUT_320(F) \
  F(STATUS, 201, 80, 'T', 1, 0)                  \
  F(ROW_FLAG, 281, 1, 'F', 1, 0)                 \
  F(WINDOW_SIZE, 282, 20, 'D', 1, 0)             \
  F(DISK_NAME, 302, 8, 'T', 1, 0)                \
  F(DP_CPU, 349, 2, 'N', 1, 0)                   \
  F(DP_PIN, 351, 5, 'N', 1, 0)                   \
  F(LDEV, 356, 5, 'N', 1, 0)                     \
  F(CONTROLLER, 361, 5, 'N', 1, 0)               \
  F(UNIT, 366, 5, 'N', 1, 0)                     \
  F(DEVICE_TYPE, 371, 5, 'N', 1, 0)              \
  F(DEVICE_SUBTYPE, 376, 5, 'N', 1, 0)           \
  F(DEVICE_TEXT, 381, 40, 'T', 1, 0)             \
  F(DP_TYPE, 421, 5, 'N', 1, 0)                  \
  F(REQUEST_QTIME_DEPTH, 426, 11, 'D', 1, 0)     \
  F(REQUEST_QTIME, 437, 20, 'D', 1, 0)           \
  F(REQUEST_QMAX, 457, 5, 'N', 1, 0)             \
  F(REQUESTS_RATE, 462, 11, 'N', 1, 0)           \
  F(REQUESTS, 473, 20, 'N', 1, 0)                \
  F(READ_BUSY_PCT, 493, 11, 'D', 1, 0)           \
  F(READ_BUSY, 504, 20, 'D', 1, 0)               \
  F(WRITE_BUSY_PCT, 524, 11, 'D', 1, 0)          \
  F(WRITE_BUSY, 535, 20, 'D', 1, 0)              \
  F(READS_RATE, 555, 11, 'D', 1, 0)              \
  F(READS, 566, 20, 'N', 1, 0)                   \
  F(WRITES_RATE, 586, 11, 'D', 1, 0)             \
  F(WRITES, 597, 20, 'N', 1, 0)                  \
  F(READ_BYTES_RATE, 617, 11, 'N', 1, 0)         \
  F(READ_BYTES, 628, 20, 'N', 1, 0)              \
  F(WRITE_BYTES_RATE, 648, 11, 'N', 1, 0)        \
  F(WRITE_BYTES, 659, 20, 'N', 1, 0)             \
  F(SWAPS_RATE, 679, 11, 'D', 1, 0)              \
  F(SWAPS, 690, 20, 'N', 1, 0)                   \
  F(CACHE_KB, 710, 19, 'N', 1, 0)                \
  F(CACHE_BLOCK_SIZE, 729, 10, 'N', 4, 560)      \
  F(CACHE_ALLOCATED, 739, 19, 'N', 4, 560)       \
  F(CACHE_IN_USE, 758, 19, 'N', 4, 560)          \
  F(CACHE_DIRTY_PCT, 777, 11, 'N', 4, 560)       \
  F(CACHE_DIRTY_AVG, 788, 20, 'N', 4, 560)       \
  F(CACHE_CALLS_RATE, 808, 11, 'N', 4, 560)      \
  F(CACHE_CALLS, 819, 20, 'N', 4, 560)           \
  F(CACHE_HITS_PCT, 839, 11, 'N', 4, 560)        \
  F(CACHE_HITS, 850, 20, 'N', 4, 560)            \
  F(CACHE_MISSES_PCT, 870, 11, 'N', 4, 560)      \
  F(CACHE_MISSES, 881, 20, 'N', 4, 560)          \
  F(WRITE_DIRTY_PCT, 901, 11, 'N', 4, 560)       \
  F(WRITE_DIRTY, 912, 20, 'N', 4, 560)           \
  F(WRITE_CLEAN_PCT, 932, 11, 'N', 4, 560)       \
  F(WRITE_CLEAN, 943, 20, 'N', 4, 560)           \
  F(WRITE_MISSES_PCT, 963, 11, 'N', 4, 560)      \
  F(WRITE_MISSES, 974, 20, 'N', 4, 560)          \
  F(CACHE_FAULTS_RATE, 994, 11, 'N', 4, 560)     \
  F(CACHE_FAULTS, 1005, 20, 'N', 4, 560)         \
  F(AUDIT_FORCES_RATE, 1025, 11, 'N', 4, 560)    \
  F(AUDIT_FORCES, 1036, 20, 'N', 4, 560)         \
  F(BLOCK_SPLITS_RATE, 1056, 11, 'N', 4, 560)    \
  F(BLOCK_SPLITS, 1067, 20, 'N', 4, 560)         \
  F(CONTROL_POINTS_RATE, 2969, 11, 'D', 1, 0)    \
  F(CONTROL_POINTS, 2980, 20, 'N', 1, 0)         \
  F(CONTROL_WRITES_RATE, 3000, 11, 'D', 1, 0)    \
  F(CONTROL_WRITES, 3011, 20, 'N', 1, 0)         \
  F(FREESPACE_IOS_RATE, 3031, 11, 'D', 1, 0)     \
  F(FREESPACE_IOS, 3042, 20, 'N', 1, 0)          \
  F(REQUESTS_BLOCKED_RATE, 3062, 11, 'D', 1, 0)  \
  F(REQUESTS_BLOCKED, 3073, 20, 'N', 1, 0)       \
  F(CHANNEL, 3093, 5, 'N', 1, 0)                 \
  F(ACCESS_PATH, 3098, 5, 'N', 1, 0)             \
  F(SN_PATH, 3103, 1, 'C', 1, 0)                 \
  F(CAPACITY, 3104, 19, 'N', 1, 0)               \
  F(SPACE_288, 3123, 19, 'N', 1, 0)              \
  F(FREE_BYTES, 3142, 19, 'N', 1, 0)             \
  F(SPACE_304, 3161, 19, 'N', 1, 0)              \
  F(FREE_ENTRIES, 3180, 19, 'N', 1, 0)           \
  F(VSEM_QTIME_DEPTH, 3199, 11, 'D', 1, 0)       \
  F(VSEM_QTIME, 3210, 20, 'D', 1, 0)             \
  F(VSEM_QMAX, 3230, 10, 'N', 1, 0)              \
  F(STORAGE_POOL, 3240, 8, 'T', 1, 0)            \
  F(LOGICAL_CONFIG, 3248, 64, 'T', 1, 0)         \
  F(LOGICAL_ADAPTER, 3312, 64, 'T', 1, 0)        \
  F(LOGICAL_SAC, 3376, 64, 'T', 1, 0)            \
  F(SN_GROUP, 3440, 10, 'N', 1, 0)               \
  F(SN_MODULE, 3450, 10, 'N', 1, 0)              \
  F(SN_SLOT, 3460, 10, 'N', 1, 0)                \
  F(READQ_BUSY_PCT, 3510, 11, 'D', 1, 0)         \
  F(READQ_BUSY, 3521, 20, 'D', 1, 0)             \
  F(READQ_TIME_DEPTH, 3541, 11, 'D', 1, 0)       \
  F(READQ_TIME, 3552, 20, 'D', 1, 0)             \
  F(READQ_MAX, 3572, 10, 'N', 1, 0)              \
  F(WRITEQ_BUSY_PCT, 3582, 11, 'D', 1, 0)        \
  F(WRITEQ_BUSY, 3593, 20, 'D', 1, 0)            \
  F(WRITEQ_TIME_DEPTH, 3613, 11, 'D', 1, 0)      \
  F(WRITEQ_TIME, 3624, 20, 'D', 1, 0)            \
  F(WRITEQ_MAX, 3644, 10, 'N', 1, 0)             \
  F(DISK_BUSY_PCT, 3654, 11, 'D', 1, 0)          \
  F(DISK_BUSY, 3665, 20, 'D', 1, 0)              \
  F(SCSI_PORT, 3685, 19, 'N', 1, 0)              \
  F(DBIO_READS_RATE, 3704, 11, 'D', 1, 0)        \
  F(DBIO_READS, 3715, 20, 'N', 1, 0)             \
  F(DBIO_WRITES_RATE, 3735, 11, 'D', 1, 0)       \
  F(DBIO_WRITES, 3746, 20, 'N', 1, 0)            \
  F(DEFERRALS_RATE, 3766, 11, 'D', 1, 0)         \
  F(DEFERRALS, 3777, 20, 'N', 1, 0)              \
  F(DEFERRAL_QTIME_DEPTH, 3797, 11, 'D', 1, 0)   \
  F(DEFERRAL_QTIME, 3808, 20, 'D', 1, 0)         \
  F(DEFERRAL_QMAX, 3828, 10, 'N', 1, 0)          \
  F(DEFERRED_QTIME_DEPTH, 3838, 11, 'D', 1, 0)   \
  F(DEFERRED_QTIME, 3849, 20, 'D', 1, 0)         \
  F(DEFERRED_QMAX, 3869, 10, 'N', 1, 0)
KAVO_LAYOUT(L320, 320, 3924, 200, KAVO_LAYOUT_320)
namespace L320 {
// The disk's name as the client's grid reads it: the name and the blanks
// after it up to the data process's CPU.
inline constexpr WIRE_FIELD DISK_NAME_FIELD{"DISK_NAME_FIELD", 302, 47, 'T', 1, 0};
}

// The other Measure entity rows: disk files (321), disk opens (322), files
// (323), SQL statements (324) and processes (325); status, row flag and
// window size as in 320's block.
#define KAVO_LAYOUT_321(F) \
  F(STATUS, 201, 80, 'T', 1, 0)                          \
  F(ROW_FLAG, 281, 1, 'F', 1, 0)                         \
  F(WINDOW_SIZE, 282, 20, 'D', 1, 0)                     \
  F(FILE_NAME, 302, 47, 'T', 1, 0)                       \
  F(MEASURED_CPU, 349, 2, 'N', 1, 0)                     \
  F(FILE_CONTROL_BLOCK, 351, 10, 'N', 1, 0)              \
  F(FILE_TYPE, 361, 5, 'N', 1, 0)                        \
  F(FILE_TYPE_DESCRIPTION, 366, 20, 'T', 1, 0)           \
  F(FILE_CODE, 386, 5, 'N', 1, 0)                        \
  F(SIZE_COUNTER, 391, 19, 'N', 1, 0)                    \
  F(FILE_SIZE, 410, 19, 'N', 1, 0)                       \
  F(TRANSACTION_OPENS_RATE, 432, 11, 'D', 1, 0)          \
  F(TRANSACTION_OPENS, 443, 20, 'N', 1, 0)               \
  F(OPEN_QUEUE_TIME_DEPTH, 463, 11, 'D', 1, 0)           \
  F(OPEN_QUEUE_TIME, 474, 20, 'D', 1, 0)                 \
  F(DRIVER_INPUT_CALLS_RATE, 494, 11, 'D', 1, 0)         \
  F(DRIVER_INPUT_CALLS, 505, 20, 'N', 1, 0)              \
  F(DRIVER_OUTPUT_CALLS_RATE, 525, 11, 'D', 1, 0)        \
  F(DRIVER_OUTPUT_CALLS, 536, 20, 'N', 1, 0)             \
  F(CACHE_READ_HITS_RATE, 556, 11, 'D', 1, 0)            \
  F(CACHE_READ_HITS, 567, 20, 'N', 1, 0)                 \
  F(CACHE_WRITE_HITS_RATE, 587, 11, 'D', 1, 0)           \
  F(CACHE_WRITE_HITS, 598, 20, 'N', 1, 0)                \
  F(CACHE_WRITE_CLEANS_RATE, 618, 11, 'D', 1, 0)         \
  F(CACHE_WRITE_CLEANS, 629, 20, 'N', 1, 0)              \
  F(REQUESTS_RATE, 649, 11, 'D', 1, 0)                   \
  F(REQUESTS, 660, 20, 'N', 1, 0)                        \
  F(REQUESTS_BLOCKED_RATE, 680, 11, 'D', 1, 0)           \
  F(REQUESTS_BLOCKED, 691, 20, 'N', 1, 0)                \
  F(LOCK_WAIT_TIME_AVG, 711, 11, 'D', 1, 0)              \
  F(LOCK_WAIT_TIME, 722, 20, 'D', 1, 0)                  \
  F(LONGEST_LOCK_WAIT, 742, 20, 'D', 1, 0)               \
  F(LOCK_TIMEOUTS_RATE, 762, 11, 'D', 1, 0)              \
  F(LOCK_TIMEOUTS, 773, 20, 'N', 1, 0)                   \
  F(LOCK_BOUNCES_RATE, 793, 11, 'D', 1, 0)               \
  F(LOCK_BOUNCES, 804, 20, 'N', 1, 0)                    \
  F(BLOCK_SPLITS_RATE, 824, 11, 'D', 1, 0)               \
  F(BLOCK_SPLITS, 835, 20, 'N', 1, 0)                    \
  F(EXTENTS_ALLOCATED_RATE, 855, 11, 'D', 1, 0)          \
  F(EXTENTS_ALLOCATED, 866, 20, 'N', 1, 0)               \
  F(PHYSICAL_DEVICE_NAME, 886, 8, 'T', 1, 0)             \
  F(STORAGE_POOL, 894, 8, 'T', 1, 0)                     \
  F(DBIO_READS_RATE, 902, 11, 'D', 1, 0)                 \
  F(DBIO_READS, 913, 20, 'N', 1, 0)                      \
  F(DBIO_WRITES_RATE, 933, 11, 'D', 1, 0)                \
  F(DBIO_WRITES, 944, 20, 'N', 1, 0)                     \
  F(SQL_INSERTS_RATE, 964, 11, 'D', 1, 0)                \
  F(SQL_INSERTS, 975, 20, 'N', 1, 0)                     \
  F(SQL_UPDATES_RATE, 995, 11, 'D', 1, 0)                \
  F(SQL_UPDATES, 1006, 20, 'N', 1, 0)                    \
  F(SQL_DELETES_RATE, 1026, 11, 'D', 1, 0)               \
  F(SQL_DELETES, 1037, 20, 'N', 1, 0)                    \
  F(SQL_ROWS, 1057, 19, 'N', 1, 0)                       \
  F(FILE_FORMAT, 1076, 5, 'N', 1, 0)                     \
  F(OSS_PATH_NAME, 1081, 1024, 'T', 1, 0)                \
  F(OSS_BLOCK_WRITES_RATE, 2105, 11, 'D', 1, 0)          \
  F(OSS_BLOCK_WRITES, 2116, 20, 'N', 1, 0)               \
  F(OSS_WRITE_BYTES_RATE, 2136, 11, 'D', 1, 0)           \
  F(OSS_WRITE_BYTES, 2147, 20, 'N', 1, 0)                \
  F(OSS_CACHE_CALLBACKS_RATE, 2167, 11, 'D', 1, 0)       \
  F(OSS_CACHE_CALLBACKS, 2178, 20, 'N', 1, 0)            \
  F(OSS_CALLBACK_WRITES_RATE, 2198, 11, 'D', 1, 0)       \
  F(OSS_CALLBACK_WRITES, 2209, 20, 'N', 1, 0)           
// Most figures come in pairs, an 11-byte rate followed by a 20-byte total, so the list advances by
// 31: 432, 463, 494 and so on. LONGEST_LOCK_WAIT at 742 has no rate and advances by 20, after
// which the pairs go on from 762. Rates have a decimal point even where the total is a whole
// number, so the two halves of a pair need different formatting. The first three fields have the
// offsets 201, 281 and 282 of 320, so status and window size can be read alike for the Measure
// blocks.
KAVO_LAYOUT(L321, 321, 2274, 200, KAVO_LAYOUT_321)

#define KAVO_LAYOUT_322(F) \
  F(STATUS, 201, 80, 'T', 1, 0)                          \
  F(ROW_FLAG, 281, 1, 'F', 1, 0)                         \
  F(WINDOW_SIZE, 282, 20, 'D', 1, 0)                     \
  F(FILE_NAME, 302, 47, 'T', 1, 0)                       \
  F(MEASURED_CPU, 349, 2, 'N', 1, 0)                     \
  F(OPENER_PROCESS_NAME, 351, 17, 'T', 1, 0)             \
  F(OPENER_CPU, 368, 2, 'N', 1, 0)                       \
  F(OPENER_PIN, 370, 5, 'N', 1, 0)                       \
  F(OPEN_CONTROL_BLOCK, 375, 10, 'N', 1, 0)              \
  F(FILE_TYPE, 385, 5, 'N', 1, 0)                        \
  F(FILE_TYPE_DESCRIPTION, 390, 20, 'T', 1, 0)           \
  F(DRIVER_TOTAL_CALLS_RATE, 410, 11, 'D', 1, 0)         \
  F(DRIVER_TOTAL_CALLS, 421, 20, 'N', 1, 0)              \
  F(DRIVER_INPUT_CALLS_RATE, 441, 11, 'D', 1, 0)         \
  F(DRIVER_INPUT_CALLS, 452, 20, 'N', 1, 0)              \
  F(DRIVER_OUTPUT_CALLS_RATE, 472, 11, 'D', 1, 0)        \
  F(DRIVER_OUTPUT_CALLS, 483, 20, 'N', 1, 0)             \
  F(CACHE_READ_HITS_RATE, 503, 11, 'D', 1, 0)            \
  F(CACHE_READ_HITS, 514, 20, 'N', 1, 0)                 \
  F(CACHE_WRITE_HITS_RATE, 534, 11, 'D', 1, 0)           \
  F(CACHE_WRITE_HITS, 545, 20, 'N', 1, 0)                \
  F(BLOCK_SPLITS_RATE, 565, 11, 'D', 1, 0)               \
  F(BLOCK_SPLITS, 576, 20, 'N', 1, 0)                    \
  F(REQUESTS_BLOCKED_RATE, 596, 11, 'D', 1, 0)           \
  F(REQUESTS_BLOCKED, 607, 20, 'N', 1, 0)                \
  F(RECORD_TYPE, 627, 5, 'N', 1, 0)                      \
  F(REQUESTS_RATE, 632, 11, 'D', 1, 0)                   \
  F(REQUESTS, 643, 20, 'N', 1, 0)                        \
  F(LOCK_WAIT_TIME_AVG, 663, 11, 'D', 1, 0)              \
  F(LOCK_WAIT_TIME, 674, 20, 'D', 1, 0)                  \
  F(LONGEST_LOCK_WAIT, 694, 20, 'D', 1, 0)               \
  F(LOCK_TIMEOUTS_RATE, 714, 11, 'D', 1, 0)              \
  F(LOCK_TIMEOUTS, 725, 20, 'N', 1, 0)                   \
  F(LOCK_BOUNCES_RATE, 745, 11, 'D', 1, 0)               \
  F(LOCK_BOUNCES, 756, 20, 'N', 1, 0)                    \
  F(CACHE_WRITE_CLEANS_RATE, 776, 11, 'D', 1, 0)         \
  F(CACHE_WRITE_CLEANS, 787, 20, 'N', 1, 0)              \
  F(PHYSICAL_DEVICE_NAME, 807, 8, 'T', 1, 0)             \
  F(STORAGE_POOL, 815, 8, 'T', 1, 0)                     \
  F(DBIO_READS_RATE, 823, 11, 'D', 1, 0)                 \
  F(DBIO_READS, 834, 20, 'N', 1, 0)                      \
  F(DBIO_WRITES_RATE, 854, 11, 'D', 1, 0)                \
  F(DBIO_WRITES, 865, 20, 'N', 1, 0)                     \
  F(SQL_OPERATION_TIME_PCT, 885, 11, 'D', 1, 0)          \
  F(SQL_OPERATION_TIME, 896, 20, 'D', 1, 0)              \
  F(OSS_PATH_NAME, 916, 1024, 'T', 1, 0)                
KAVO_LAYOUT(L322, 322, 1984, 200, KAVO_LAYOUT_322)

#define KAVO_LAYOUT_323(F) \
  F(STATUS, 201, 80, 'T', 1, 0)                          \
  F(ROW_FLAG, 281, 1, 'F', 1, 0)                         \
  F(WINDOW_SIZE, 282, 20, 'D', 1, 0)                     \
  F(FILE_NAME, 302, 47, 'T', 1, 0)                       \
  F(OPENER_CPU, 349, 2, 'N', 1, 0)                       \
  F(OPENER_PIN, 351, 5, 'N', 1, 0)                       \
  F(OPENER_FILE_NUMBER, 356, 5, 'N', 1, 0)               \
  F(FILE_TYPE, 361, 5, 'N', 1, 0)                        \
  F(FILE_TYPE_DESCRIPTION, 366, 20, 'T', 1, 0)           \
  F(DEVICE_TYPE, 386, 5, 'N', 1, 0)                      \
  F(FILE_BUSY_TIME_PCT, 391, 11, 'D', 1, 0)              \
  F(FILE_BUSY_TIME, 402, 20, 'D', 1, 0)                  \
  F(AVERAGE_OPERATION_TIME, 422, 20, 'D', 1, 0)          \
  F(READS_RATE, 442, 11, 'D', 1, 0)                      \
  F(READS, 453, 20, 'N', 1, 0)                           \
  F(WRITES_RATE, 473, 11, 'D', 1, 0)                     \
  F(WRITES, 484, 20, 'N', 1, 0)                          \
  F(UPDATES_OR_REPLIES_RATE, 504, 11, 'D', 1, 0)         \
  F(UPDATES_OR_REPLIES, 515, 20, 'N', 1, 0)              \
  F(DELETES_OR_WRITE_READS_RATE, 535, 11, 'D', 1, 0)     \
  F(DELETES_OR_WRITE_READS, 546, 20, 'N', 1, 0)          \
  F(INFORMATION_CALLS_RATE, 566, 11, 'D', 1, 0)          \
  F(INFORMATION_CALLS, 577, 20, 'N', 1, 0)               \
  F(RECORDS_USED_RATE, 597, 11, 'D', 1, 0)               \
  F(RECORDS_USED, 608, 20, 'N', 1, 0)                    \
  F(RECORDS_ACCESSED_RATE, 628, 11, 'D', 1, 0)           \
  F(RECORDS_ACCESSED, 639, 20, 'N', 1, 0)                \
  F(PHYSICAL_DISK_READS_RATE, 659, 11, 'D', 1, 0)        \
  F(PHYSICAL_DISK_READS, 670, 20, 'N', 1, 0)             \
  F(MESSAGES_RATE, 690, 11, 'D', 1, 0)                   \
  F(MESSAGES, 701, 20, 'N', 1, 0)                        \
  F(MESSAGE_BYTES_RATE, 721, 11, 'D', 1, 0)              \
  F(MESSAGE_BYTES, 732, 20, 'N', 1, 0)                   \
  F(LOCK_WAITS_RATE, 752, 11, 'D', 1, 0)                 \
  F(LOCK_WAITS, 763, 20, 'N', 1, 0)                      \
  F(TIMEOUTS_OR_CANCELS_RATE, 783, 11, 'D', 1, 0)        \
  F(TIMEOUTS_OR_CANCELS, 794, 20, 'N', 1, 0)             \
  F(ESCALATIONS_RATE, 814, 11, 'D', 1, 0)                \
  F(ESCALATIONS, 825, 20, 'N', 1, 0)                     \
  F(OPENER_PROCESS_NAME, 845, 17, 'T', 1, 0)             \
  F(OPENER_PROGRAM_NAME, 862, 47, 'T', 1, 0)             \
  F(DEVICE_NAME, 909, 8, 'T', 1, 0)                      \
  F(OPENER_DEVICE_NAME, 917, 8, 'T', 1, 0)               \
  F(DBIO_READS_RATE, 925, 11, 'D', 1, 0)                 \
  F(DBIO_READS, 936, 20, 'N', 1, 0)                      \
  F(DBIO_WRITES_RATE, 956, 11, 'D', 1, 0)                \
  F(DBIO_WRITES, 967, 20, 'N', 1, 0)                     \
  F(DBIO_READ_BYTES_RATE, 987, 11, 'D', 1, 0)            \
  F(DBIO_READ_BYTES, 998, 20, 'N', 1, 0)                 \
  F(DBIO_WRITE_BYTES_RATE, 1018, 11, 'D', 1, 0)          \
  F(DBIO_WRITE_BYTES, 1029, 20, 'N', 1, 0)               \
  F(OSS_PATH_NAME, 1049, 1024, 'T', 1, 0)                \
  F(OSS_PROCESS_ID, 2073, 10, 'N', 1, 0)                 \
  F(OSS_OPENER_PATH_NAME, 2083, 1024, 'T', 1, 0)         \
  F(FILE_OPEN_TYPE, 3107, 5, 'N', 1, 0)                  \
  F(FILE_OPEN_TYPE_DESCRIPTION, 3112, 50, 'T', 1, 0)     \
  F(TCP_FAMILY, 3162, 5, 'N', 1, 0)                      \
  F(TCP_PORT, 3167, 5, 'N', 1, 0)                        \
  F(TCP_ADDRESS, 3172, 16, 'T', 1, 0)                    \
  F(READ_BYTES_RATE, 3188, 11, 'D', 1, 0)                \
  F(READ_BYTES, 3199, 20, 'N', 1, 0)                     \
  F(WRITE_BYTES_RATE, 3219, 11, 'D', 1, 0)               \
  F(WRITE_BYTES, 3230, 20, 'N', 1, 0)                    \
  F(OSS_CACHE_READS_RATE, 3250, 11, 'D', 1, 0)           \
  F(OSS_CACHE_READS, 3261, 20, 'N', 1, 0)                \
  F(OSS_CACHE_WRITES_RATE, 3281, 11, 'D', 1, 0)          \
  F(OSS_CACHE_WRITES, 3292, 20, 'N', 1, 0)               \
  F(OSS_CACHE_BYTES_READ_RATE, 3312, 11, 'D', 1, 0)      \
  F(OSS_CACHE_BYTES_READ, 3323, 20, 'N', 1, 0)           \
  F(OSS_CACHE_BYTES_WRITTEN_RATE, 3343, 11, 'D', 1, 0)   \
  F(OSS_CACHE_BYTES_WRITTEN, 3354, 20, 'N', 1, 0)        \
  F(OSS_BLOCK_READS_RATE, 3374, 11, 'D', 1, 0)           \
  F(OSS_BLOCK_READS, 3385, 20, 'N', 1, 0)                \
  F(OSS_BLOCK_BYTES_READ_RATE, 3405, 11, 'D', 1, 0)      \
  F(OSS_BLOCK_BYTES_READ, 3416, 20, 'N', 1, 0)           \
  F(OSS_FLOW_CONTROLS_RATE, 3436, 11, 'D', 1, 0)         \
  F(OSS_FLOW_CONTROLS, 3447, 20, 'N', 1, 0)              \
  F(OTHER_CALLS_RATE, 3467, 11, 'D', 1, 0)               \
  F(OTHER_CALLS, 3478, 20, 'N', 1, 0)                   
KAVO_LAYOUT(L323, 323, 3542, 200, KAVO_LAYOUT_323)

#define KAVO_LAYOUT_324(F) \
  F(STATUS, 201, 80, 'T', 1, 0)                          \
  F(ROW_FLAG, 281, 1, 'F', 1, 0)                         \
  F(WINDOW_SIZE, 282, 20, 'D', 1, 0)                     \
  F(CPU, 302, 2, 'N', 1, 0)                              \
  F(PIN, 304, 5, 'N', 1, 0)                              \
  F(PROCESS_NAME, 309, 8, 'T', 1, 0)                     \
  F(PROGRAM_FILE_NAME, 317, 47, 'T', 1, 0)               \
  F(INITIAL_PRIORITY, 364, 5, 'N', 1, 0)                 \
  F(USER_ID, 369, 12, 'T', 1, 0)                         \
  F(RUN_UNIT, 381, 128, 'T', 1, 0)                       \
  F(STATEMENT_INDEX, 509, 5, 'N', 1, 0)                  \
  F(CALLS_RATE, 514, 20, 'D', 1, 0)                      \
  F(CALLS, 534, 20, 'N', 1, 0)                           \
  F(BUSY_TIME_PCT, 554, 11, 'D', 1, 0)                   \
  F(BUSY_TIME, 565, 20, 'D', 1, 0)                       \
  F(RECORDS_USED_RATE, 585, 20, 'D', 1, 0)               \
  F(RECORDS_USED, 605, 20, 'N', 1, 0)                    \
  F(RECORDS_ACCESSED_RATE, 625, 20, 'D', 1, 0)           \
  F(RECORDS_ACCESSED, 645, 20, 'N', 1, 0)                \
  F(DISK_READS_RATE, 665, 20, 'D', 1, 0)                 \
  F(DISK_READS, 685, 20, 'N', 1, 0)                      \
  F(MESSAGES_RATE, 705, 20, 'D', 1, 0)                   \
  F(MESSAGES, 725, 20, 'N', 1, 0)                        \
  F(MESSAGE_BYTES_RATE, 745, 20, 'D', 1, 0)              \
  F(MESSAGE_BYTES, 765, 20, 'N', 1, 0)                   \
  F(SORTS_RATE, 785, 11, 'D', 1, 0)                      \
  F(SORTS, 796, 20, 'N', 1, 0)                           \
  F(SORT_TIME_AVG, 816, 20, 'D', 1, 0)                   \
  F(SORT_TIME, 836, 20, 'D', 1, 0)                       \
  F(RECOMPILATIONS_RATE, 856, 11, 'D', 1, 0)             \
  F(RECOMPILATIONS, 867, 20, 'N', 1, 0)                  \
  F(RECOMPILATION_TIME_AVG, 887, 20, 'D', 1, 0)          \
  F(RECOMPILATION_TIME, 907, 20, 'D', 1, 0)              \
  F(LOCK_WAITS_RATE, 927, 11, 'D', 1, 0)                 \
  F(LOCK_WAITS, 938, 20, 'N', 1, 0)                      \
  F(TIMEOUTS_RATE, 958, 11, 'D', 1, 0)                   \
  F(TIMEOUTS, 969, 20, 'N', 1, 0)                        \
  F(ESCALATIONS_RATE, 989, 11, 'D', 1, 0)                \
  F(ESCALATIONS, 1000, 20, 'N', 1, 0)                    \
  F(CREATOR_USER_ID, 1020, 12, 'T', 1, 0)                \
  F(ANCESTOR_CPU, 1032, 2, 'N', 1, 0)                    \
  F(ANCESTOR_PIN, 1034, 5, 'N', 1, 0)                    \
  F(ANCESTOR_PROCESS_NAME, 1039, 17, 'T', 1, 0)          \
  F(DEVICE_NAME, 1056, 8, 'T', 1, 0)                     \
  F(OSS_PROCESS_ID, 1064, 10, 'N', 1, 0)                 \
  F(OSS_PATH_NAME, 1074, 1024, 'T', 1, 0)                \
  F(TIME_PER_CALL, 2098, 20, 'D', 1, 0)                 
KAVO_LAYOUT(L324, 324, 2162, 200, KAVO_LAYOUT_324)

#define KAVO_LAYOUT_325(F) \
  F(STATUS, 201, 80, 'T', 1, 0)                          \
  F(ROW_FLAG, 281, 1, 'F', 1, 0)                         \
  F(WINDOW_SIZE, 282, 20, 'D', 1, 0)                     \
  F(CPU, 302, 2, 'N', 1, 0)                              \
  F(PIN, 304, 5, 'N', 1, 0)                              \
  F(PROCESS_NAME, 309, 8, 'T', 1, 0)                     \
  F(PROGRAM_FILE_NAME, 317, 47, 'T', 1, 0)               \
  F(DEVICE_CLASS, 364, 2, 'C', 1, 0)                     \
  F(PROGRAM_CODE_TYPE, 366, 1, 'C', 1, 0)                \
  F(PROGRAM_CODE_TYPE_TEXT, 367, 20, 'T', 1, 0)          \
  F(INITIAL_PRIORITY, 387, 5, 'N', 1, 0)                 \
  F(CPU_BUSY_TIME_PCT, 392, 11, 'D', 1, 0)               \
  F(CPU_BUSY_TIME, 403, 20, 'D', 1, 0)                   \
  F(READY_TIME_PCT, 423, 11, 'D', 1, 0)                  \
  F(READY_TIME, 434, 20, 'D', 1, 0)                      \
  F(MEMORY_QUEUE_TIME_PCT, 454, 11, 'D', 1, 0)           \
  F(MEMORY_QUEUE_TIME, 465, 20, 'D', 1, 0)               \
  F(DISPATCHES_RATE, 485, 20, 'D', 1, 0)                 \
  F(DISPATCHES, 505, 20, 'N', 1, 0)                      \
  F(PAGE_FAULTS_RATE, 525, 11, 'D', 1, 0)                \
  F(PAGE_FAULTS, 536, 20, 'N', 1, 0)                     \
  F(PRESENT_PAGES_QUEUE_TIME_DEPTH, 556, 20, 'D', 1, 0)  \
  F(PRESENT_PAGES_QUEUE_TIME, 576, 20, 'D', 1, 0)        \
  F(PRESENT_PAGES_MAXIMUM, 596, 19, 'N', 1, 0)           \
  F(EXTENDED_SEGMENTS_QUEUE_TIME_DEPTH, 615, 20, 'D', 1, 0) \
  F(EXTENDED_SEGMENTS_QUEUE_TIME, 635, 20, 'D', 1, 0)    \
  F(EXTENDED_SEGMENTS_MAXIMUM, 655, 10, 'N', 1, 0)       \
  F(VSEMS_RATE, 665, 11, 'D', 1, 0)                      \
  F(VSEMS, 676, 20, 'N', 1, 0)                           \
  F(RECEIVE_QUEUE_TIME_DEPTH, 696, 20, 'D', 1, 0)        \
  F(RECEIVE_QUEUE_TIME, 716, 20, 'D', 1, 0)              \
  F(RECEIVE_QUEUE_LENGTH_MAXIMUM, 736, 10, 'N', 1, 0)    \
  F(MESSAGES_SENT_RATE, 746, 20, 'D', 1, 0)              \
  F(MESSAGES_SENT, 766, 20, 'N', 1, 0)                   \
  F(SENT_BYTES_RATE, 786, 20, 'D', 1, 0)                 \
  F(SENT_BYTES, 806, 20, 'N', 1, 0)                      \
  F(RETURNED_BYTES_RATE, 826, 20, 'D', 1, 0)             \
  F(RETURNED_BYTES, 846, 20, 'N', 1, 0)                  \
  F(MESSAGES_RECEIVED_RATE, 866, 20, 'D', 1, 0)          \
  F(MESSAGES_RECEIVED, 886, 20, 'N', 1, 0)               \
  F(RECEIVED_BYTES_RATE, 906, 20, 'D', 1, 0)             \
  F(RECEIVED_BYTES, 926, 20, 'N', 1, 0)                  \
  F(REPLY_BYTES_RATE, 946, 20, 'D', 1, 0)                \
  F(REPLY_BYTES, 966, 20, 'N', 1, 0)                     \
  F(MCB_ALLOCATED_RATE, 986, 20, 'D', 1, 0)              \
  F(MCB_ALLOCATED, 1006, 20, 'N', 1, 0)                  \
  F(ALLOCATIONS_FAILED_RATE, 1026, 20, 'D', 1, 0)        \
  F(ALLOCATIONS_FAILED, 1046, 20, 'N', 1, 0)             \
  F(MCB_IN_USE_QUEUE_TIME_DEPTH, 1066, 20, 'D', 1, 0)    \
  F(MCB_IN_USE_QUEUE_TIME, 1086, 20, 'D', 1, 0)          \
  F(MCB_IN_USE_MAXIMUM, 1106, 10, 'N', 1, 0)             \
  F(CHECKPOINTS_RATE, 1116, 20, 'D', 1, 0)               \
  F(CHECKPOINTS, 1136, 20, 'N', 1, 0)                    \
  F(USER_ID, 1156, 12, 'T', 1, 0)                        \
  F(CREATOR_USER_ID, 1168, 12, 'T', 1, 0)                \
  F(ACCELERATED_BUSY_TIME_PCT, 1180, 11, 'D', 1, 0)      \
  F(ACCELERATED_BUSY_TIME, 1191, 20, 'D', 1, 0)          \
  F(TNS_BUSY_TIME_PCT, 1211, 11, 'D', 1, 0)              \
  F(TNS_BUSY_TIME, 1222, 20, 'D', 1, 0)                  \
  F(COMPATIBILITY_TRAPS_RATE, 1242, 11, 'D', 1, 0)       \
  F(COMPATIBILITY_TRAPS, 1253, 20, 'N', 1, 0)            \
  F(ACCELERATED, 1273, 1, 'F', 1, 0)                     \
  F(ANCESTOR_CPU, 1274, 2, 'N', 1, 0)                    \
  F(ANCESTOR_PIN, 1276, 5, 'N', 1, 0)                    \
  F(ANCESTOR_PROCESS_NAME, 1281, 17, 'T', 1, 0)          \
  F(TNSR_BUSY_TIME_PCT, 1298, 11, 'D', 1, 0)             \
  F(TNSR_BUSY_TIME, 1309, 20, 'D', 1, 0)                 \
  F(NATIVE, 1329, 1, 'F', 1, 0)                          \
  F(HOME_TERMINAL, 1330, 17, 'T', 1, 0)                  \
  F(PAGE_SIZE_IN_BYTES, 1347, 10, 'N', 1, 0)             \
  F(SEGMENT_ALLOCATION_CALLS_RATE, 1357, 11, 'D', 1, 0)  \
  F(SEGMENT_ALLOCATION_CALLS, 1368, 20, 'N', 1, 0)       \
  F(FILE_OPEN_CALLS_RATE, 1388, 11, 'D', 1, 0)           \
  F(FILE_OPEN_CALLS, 1399, 20, 'N', 1, 0)                \
  F(FILE_INFORMATION_CALLS_RATE, 1419, 11, 'D', 1, 0)    \
  F(FILE_INFORMATION_CALLS, 1430, 20, 'N', 1, 0)         \
  F(TRANSACTIONS_BEGUN_RATE, 1450, 11, 'D', 1, 0)        \
  F(TRANSACTIONS_BEGUN, 1461, 20, 'N', 1, 0)             \
  F(TRANSACTIONS_ABORTED_RATE, 1481, 11, 'D', 1, 0)      \
  F(TRANSACTIONS_ABORTED, 1492, 20, 'N', 1, 0)           \
  F(DEVICE_NAME, 1512, 8, 'T', 1, 0)                     \
  F(UNNAMED_374, 1520, 10, 'N', 1, 0)                    \
  F(UNNAMED_378, 1530, 10, 'N', 1, 0)                    \
  F(ABSOLUTE_SEGMENTS_QUEUE_TIME_DEPTH, 1540, 20, 'D', 1, 0) \
  F(ABSOLUTE_SEGMENTS_QUEUE_TIME, 1560, 20, 'D', 1, 0)   \
  F(ABSOLUTE_SEGMENTS_MAXIMUM, 1580, 10, 'N', 1, 0)      \
  F(UNNAMED_392, 1590, 10, 'N', 1, 0)                    \
  F(UNNAMED_396, 1600, 10, 'N', 1, 0)                    \
  F(MESSAGES_SENT_QUEUE_TIME_DEPTH, 1610, 20, 'D', 1, 0) \
  F(MESSAGES_SENT_QUEUE_TIME, 1630, 20, 'D', 1, 0)       \
  F(MESSAGES_SENT_QUEUE_MAXIMUM, 1650, 10, 'N', 1, 0)    \
  F(CONTROL_BYTES_SENT_RATE, 1660, 20, 'D', 1, 0)        \
  F(CONTROL_BYTES_SENT, 1680, 20, 'N', 1, 0)             \
  F(CONTROL_BYTES_RETURNED_RATE, 1700, 20, 'D', 1, 0)    \
  F(CONTROL_BYTES_RETURNED, 1720, 20, 'N', 1, 0)         \
  F(CONTROL_BYTES_RECEIVED_RATE, 1740, 20, 'D', 1, 0)    \
  F(CONTROL_BYTES_RECEIVED, 1760, 20, 'N', 1, 0)         \
  F(CONTROL_BYTES_REPLIED_RATE, 1780, 20, 'D', 1, 0)     \
  F(CONTROL_BYTES_REPLIED, 1800, 20, 'N', 1, 0)          \
  F(OSS_PROCESS_ID, 1820, 10, 'N', 1, 0)                 \
  F(OSS_PATH_NAME, 1830, 1024, 'T', 1, 0)                \
  F(OSS_TERMINAL_WRITES_RATE, 2854, 20, 'D', 1, 0)       \
  F(OSS_TERMINAL_WRITES, 2874, 20, 'N', 1, 0)            \
  F(OSS_TERMINAL_READS_RATE, 2894, 20, 'D', 1, 0)        \
  F(OSS_TERMINAL_READS, 2914, 20, 'N', 1, 0)             \
  F(OSS_TERMINAL_BYTES_WRITTEN_RATE, 2934, 20, 'D', 1, 0) \
  F(OSS_TERMINAL_BYTES_WRITTEN, 2954, 20, 'N', 1, 0)     \
  F(OSS_TERMINAL_BYTES_READ_RATE, 2974, 20, 'D', 1, 0)   \
  F(OSS_TERMINAL_BYTES_READ, 2994, 20, 'N', 1, 0)        \
  F(OSS_TERMINAL_WAIT_TIME_PCT, 3014, 20, 'D', 1, 0)     \
  F(OSS_TERMINAL_WAIT_TIME, 3034, 20, 'D', 1, 0)         \
  F(OSS_NULL_OPERATIONS_RATE, 3054, 20, 'D', 1, 0)       \
  F(OSS_NULL_OPERATIONS, 3074, 20, 'N', 1, 0)            \
  F(OSS_NAME_SERVER_CALLS_RATE, 3094, 11, 'D', 1, 0)     \
  F(OSS_NAME_SERVER_CALLS, 3105, 20, 'N', 1, 0)          \
  F(OSS_NAME_SERVER_REQUESTS_RATE, 3125, 11, 'D', 1, 0)  \
  F(OSS_NAME_SERVER_REQUESTS, 3136, 20, 'N', 1, 0)       \
  F(OSS_NAME_SERVER_MESSAGE_BYTES_RATE, 3156, 20, 'D', 1, 0) \
  F(OSS_NAME_SERVER_MESSAGE_BYTES, 3176, 20, 'N', 1, 0)  \
  F(OSS_NAME_SERVER_REDIRECTIONS_RATE, 3196, 11, 'D', 1, 0) \
  F(OSS_NAME_SERVER_REDIRECTIONS, 3207, 20, 'N', 1, 0)   \
  F(OSS_NAME_SERVER_WAIT_TIME_PCT, 3227, 20, 'D', 1, 0)  \
  F(OSS_NAME_SERVER_WAIT_TIME, 3247, 20, 'D', 1, 0)      \
  F(LAUNCHES_RATE, 3267, 11, 'D', 1, 0)                  \
  F(LAUNCHES, 3278, 20, 'N', 1, 0)                       \
  F(LAUNCH_WAIT_TIME_PCT, 3298, 20, 'D', 1, 0)           \
  F(LAUNCH_WAIT_TIME, 3318, 20, 'D', 1, 0)               \
  F(LAUNCH_AVERAGE_TIME, 3338, 20, 'D', 1, 0)            \
  F(OPEN_AND_CLOSE_WAIT_TIME_PCT, 3358, 20, 'D', 1, 0)   \
  F(OPEN_AND_CLOSE_WAIT_TIME, 3378, 20, 'D', 1, 0)       \
  F(SQL_OBJECT_RECOMPILATIONS_RATE, 3398, 20, 'D', 1, 0) \
  F(SQL_OBJECT_RECOMPILATIONS, 3418, 20, 'N', 1, 0)      \
  F(SQL_OBJECT_RECOMPILATION_TIME_AVG, 3438, 20, 'D', 1, 0) \
  F(SQL_OBJECT_RECOMPILATION_TIME, 3458, 20, 'D', 1, 0)  \
  F(SQL_STATEMENT_RECOMPILATIONS_RATE, 3478, 20, 'D', 1, 0) \
  F(SQL_STATEMENT_RECOMPILATIONS, 3498, 20, 'N', 1, 0)   \
  F(SQL_STATEMENT_RECOMPILATION_TIME_AVG, 3518, 20, 'D', 1, 0) \
  F(SQL_STATEMENT_RECOMPILATION_TIME, 3538, 20, 'D', 1, 0) \
  F(SQL_EXECUTOR_PROCESS_CREATIONS_RATE, 3558, 11, 'D', 1, 0) \
  F(SQL_EXECUTOR_PROCESS_CREATIONS, 3569, 20, 'N', 1, 0) \
  F(SQL_EXECUTOR_PROCESS_CREATION_TIME_PCT, 3589, 20, 'D', 1, 0) \
  F(SQL_EXECUTOR_PROCESS_CREATION_TIME, 3609, 20, 'D', 1, 0) \
  F(SQL_EXECUTOR_PROCESS_CREATION_AVERAGE, 3629, 20, 'D', 1, 0) \
  F(SQL_OPENS_RATE, 3649, 11, 'D', 1, 0)                 \
  F(SQL_OPENS, 3660, 20, 'N', 1, 0)                      \
  F(SQL_OPEN_TIME_PCT, 3680, 20, 'D', 1, 0)              \
  F(SQL_OPEN_TIME, 3700, 20, 'D', 1, 0)                  \
  F(SQL_OPEN_AVERAGE_TIME, 3720, 20, 'D', 1, 0)         
KAVO_LAYOUT(L325, 325, 3784, 200, KAVO_LAYOUT_325)

// ---- The spooler (the supervisor name at the head of each block) ------------------------
// 224: supervisors.
#define KAVO_LAYOUT_224(F)                 \
  F(SUPERVISOR, 249, 8, 'T', 1, 0)         \
  F(STATE_CODE, 257, 2, 'C', 1, 0)         \
  F(STATE, 259, 8, 'T', 1, 0)              \
  F(LOG_FILE, 267, 47, 'T', 1, 0)          \
  F(LAST_ERROR, 314, 5, 'N', 1, 0)         \
  F(TYPE_CODE, 319, 1, 'C', 1, 0)          \
  F(TYPE, 320, 10, 'T', 1, 0)
KAVO_LAYOUT(L224, 224, 352, 248, KAVO_LAYOUT_224)

// 225: collectors (the unit figures blank for a DORMANT one).
#define KAVO_LAYOUT_225(F)                 \
  F(SUPERVISOR, 257, 8, 'T', 1, 0)         \
  F(COLLECTOR, 265, 8, 'T', 1, 0)          \
  F(STATE_CODE, 273, 2, 'C', 1, 0)         \
  F(STATE, 275, 8, 'T', 1, 0)              \
  F(LAST_ERROR, 283, 5, 'N', 1, 0)         \
  F(PROGRAM_FILE, 288, 47, 'T', 1, 0)      \
  F(PRIMARY_CPU, 335, 2, 'N', 1, 0)        \
  F(BACKUP_CPU, 337, 2, 'N', 1, 0)         \
  F(PRIORITY, 339, 5, 'N', 1, 0)           \
  F(DATA_FILE, 344, 47, 'T', 1, 0)         \
  F(UNITS_PER_JOB, 391, 10, 'N', 1, 0)     \
  F(UNITS_ALLOCATED, 401, 10, 'N', 1, 0)   \
  F(UNITS_TOTAL, 411, 10, 'N', 1, 0)       \
  F(PAGE_SIZE, 421, 5, 'N', 1, 0)          \
  F(PERCENT_FULL, 426, 6, 'D', 1, 0)
KAVO_LAYOUT(L225, 225, 454, 256, KAVO_LAYOUT_225)

// 226: devices; the eight flags in a row from 370.
#define KAVO_LAYOUT_226(F)                 \
  F(SUPERVISOR, 296, 8, 'T', 1, 0)         \
  F(DEVICE, 304, 47, 'T', 1, 0)            \
  F(STATE_CODE, 351, 2, 'C', 1, 0)         \
  F(STATE, 353, 12, 'T', 1, 0)             \
  F(LAST_ERROR, 365, 5, 'N', 1, 0)         \
  F(FLAGS, 370, 1, 'F', 8, 1)              \
  F(FORM, 378, 16, 'T', 1, 0)              \
  F(RETRY_INTERVAL, 394, 5, 'N', 1, 0)     \
  F(TIMEOUT_ATTEMPTS, 399, 5, 'N', 1, 0)   \
  F(SPEED, 404, 5, 'N', 1, 0)              \
  F(PRINT_PROCESS, 409, 6, 'T', 1, 0)      \
  F(JOB, 417, 5, 'N', 1, 0)                \
  F(PARAMETER, 422, 5, 'N', 1, 0)          \
  F(WIDTH, 427, 5, 'N', 1, 0)              \
  F(RETRIES, 432, 5, 'N', 1, 0)            \
  F(SECONDS_LEFT, 437, 10, 'N', 1, 0)      \
  F(RESTART_INTERVAL, 447, 5, 'N', 1, 0)   \
  F(CHARMAP_CODE, 452, 1, 'C', 1, 0)       \
  F(CHARMAP, 453, 16, 'T', 1, 0)           \
  F(PRETRANSLATE, 469, 1, 'F', 1, 0)
KAVO_LAYOUT(L226, 226, 492, 295, KAVO_LAYOUT_226)
namespace L226 {
// The print process's name as the client's grid reads it, with the blanks after it.
inline constexpr WIRE_FIELD PRINT_PROCESS_FIELD{"PRINT_PROCESS_FIELD", 409, 8, 'T', 1, 0};
}

// 227: jobs, in one layout for both kinds of supervisor.
#define KAVO_LAYOUT_227(F)                 \
  F(SUPERVISOR, 303, 8, 'T', 1, 0)         \
  F(JOB, 311, 5, 'T', 1, 0)                \
  F(STATE_CODE, 316, 2, 'C', 1, 0)         \
  F(STATE, 318, 10, 'T', 1, 0)             \
  F(LOCATION, 328, 17, 'T', 1, 0)          \
  F(FORM, 345, 16, 'T', 1, 0)              \
  F(REPORT, 361, 16, 'T', 1, 0)            \
  F(ABNORMAL, 377, 1, 'F', 1, 0)           \
  F(HOLD, 378, 1, 'F', 1, 0)               \
  F(HOLD_AFTER, 379, 1, 'F', 1, 0)         \
  F(PRIORITY, 380, 5, 'N', 1, 0)           \
  F(PAGE_SIZE, 385, 5, 'N', 1, 0)          \
  F(OWNER, 390, 12, 'T', 1, 0)             \
  F(COPIES, 402, 5, 'N', 1, 0)             \
  F(PAGES, 407, 10, 'N', 1, 0)             \
  F(LINES, 417, 10, 'N', 1, 0)             \
  F(OPENED, 427, 20, 'S', 1, 0)            \
  F(CLOSED, 447, 20, 'S', 1, 0)            \
  F(DURATION, 467, 13, 'E', 1, 0)          \
  F(DATA_FILE, 480, 47, 'T', 1, 0)         \
  F(COLLECTOR, 527, 6, 'T', 1, 0)          \
  F(UNITS, 535, 10, 'N', 1, 0)             \
  F(JOB_ID, 545, 5, 'N', 1, 0)             \
  F(MAX_LINES, 550, 10, 'N', 1, 0)         \
  F(MAX_PAGES, 560, 10, 'N', 1, 0)         \
  F(BATCH_NAME, 570, 32, 'T', 1, 0)        \
  F(BATCH_ID, 602, 5, 'N', 1, 0)
// JOB is text and JOB_ID a number, two different fields: the first at 311 with blank padding, the
// second at 545 with zeros. The fields adjoin except after COLLECTOR, which ends at 532 while
// UNITS starts at 535; COLLECTOR_FIELD below spans that hole. OPENED and CLOSED are local stamps
// of 20 digits that may be blank, so a reader must not turn them into numbers unchecked. The last
// listed field ends at 606 and the block has 636 bytes.
KAVO_LAYOUT(L227, 227, 636, 302, KAVO_LAYOUT_227)
namespace L227 {
// Read by the client's job grid beside the fields above: the collector's
// name with the blanks after it, and the batch monitor (left blank).
inline constexpr WIRE_FIELD COLLECTOR_FIELD{"COLLECTOR_FIELD", 527, 8, 'T', 1, 0};
// Covers 607 to 614, right after BATCH_ID, which ends at 606. It is defined beside the list, so
// neither FIELDS nor field_count includes it and a walk through the layout does not meet it. The
// client gets eight blanks from it and must be ready to show an empty column.
inline constexpr WIRE_FIELD NETBATCH{"NETBATCH", 607, 8, 'T', 1, 0};
}

// 228: locations.
#define KAVO_LAYOUT_228(F)                 \
  F(SUPERVISOR, 266, 8, 'T', 1, 0)         \
  F(LOCATION, 274, 17, 'T', 1, 0)          \
  F(BROADCAST, 291, 1, 'F', 1, 0)          \
  F(DEVICE, 292, 47, 'T', 1, 0)            \
  F(FONT, 339, 16, 'T', 1, 0)
// The body starts at 266, one byte after the 265 resent ones, and its fields adjoin up to 354. The
// resend length differs between the spooler replies, 248 for 224, 256 for 225 and 265 here,
// because the requests carry different selections; so the supervisor's name stands at a different
// offset in each, and SUPERVISOR must be taken from the layout of the reply at hand. LENGTH is
// 376, which is 21 bytes beyond the end of FONT.
KAVO_LAYOUT(L228, 228, 376, 265, KAVO_LAYOUT_228)

// 229: print processes (287-291 blank).
#define KAVO_LAYOUT_229(F)                 \
  F(SUPERVISOR, 257, 8, 'T', 1, 0)         \
  F(PRINT_PROCESS, 265, 8, 'T', 1, 0)      \
  F(STATE_CODE, 273, 2, 'C', 1, 0)         \
  F(STATE, 275, 10, 'T', 1, 0)             \
  F(ASSOCIATE, 285, 1, 'F', 1, 0)          \
  F(DEBUG, 286, 1, 'F', 1, 0)              \
  F(PROGRAM_FILE, 292, 47, 'T', 1, 0)      \
  F(PRIMARY_CPU, 339, 2, 'N', 1, 0)        \
  F(BACKUP_CPU, 341, 2, 'N', 1, 0)         \
  F(PRIORITY, 343, 5, 'N', 1, 0)           \
  F(PARAMETER, 348, 5, 'N', 1, 0)
KAVO_LAYOUT(L229, 229, 374, 256, KAVO_LAYOUT_229)
namespace L229 {
// Read by the client's print grid beside the fields above; the server leaves it blank.
inline constexpr WIRE_FIELD LAST_ERROR{"LAST_ERROR", 287, 5, 'N', 1, 0};
}

// 230: one line of a job; its bytes follow at 301 (LINE_LENGTH of them, a
// blank after them, the block raised to even, no '<'). The block that ends
// the display is the 301 bytes alone with the two page fields.
#define KAVO_LAYOUT_230(F)                 \
  F(PAGE_COUNT, 274, 10, 'N', 1, 0)        \
  F(PAGE, 284, 10, 'N', 1, 0)              \
  F(KIND, 294, 1, 'C', 1, 0)               \
  F(FORM_FEED, 295, 1, 'F', 1, 0)          \
  F(LINE_LENGTH, 296, 5, 'N', 1, 0)
// LENGTH is the part before the line's bytes and ends with the five digits of LINE_LENGTH at 296
// to 300. A line of 80 bytes gives 301 + 80 and the blank, 382, which is even; a line of 81 gives
// 383, raised to 384. The true length of the line is therefore in LINE_LENGTH and cannot be worked
// out from the size of the block. A block of exactly 301 bytes carries no line and ends the
// display, so a reader has to test for it before it looks at DATA.
KAVO_LAYOUT(L230, 230, 301, 253, KAVO_LAYOUT_230)
namespace L230 {
// The line's bytes (LINE_LENGTH of them, at most LONGEST_LINE) follow at DATA;
// the longest block is MAXIMUM.
inline constexpr int32_t DATA = LENGTH;
// A writer has to cut or refuse anything longer before it fills the block, because MAXIMUM is
// computed from this value and a buffer of that size has no room beyond it. Keep it even: 301 +
// 900 + 1 is 1202, which needs no raising, while 901 would give 1203 and the raised block would be
// one byte longer than MAXIMUM.
inline constexpr int32_t LONGEST_LINE = 900;
// The three parts are the fixed 301 bytes, the longest line and the blank after it, 1202 together.
// The raising to an even length is not in the formula; it holds because the sum is already even.
// Use it to size a buffer, and the block's own line length to decide how much is sent.
inline constexpr int32_t MAXIMUM = DATA + LONGEST_LINE + 1;
}

// 239: the number of the job the copy made.
#define KAVO_LAYOUT_239(F) F(NEW_JOB, 644, 5, 'N', 1, 0)
// NEW_JOB stands at 644, just after the 643 resent bytes, so the answer is one number of five
// digits behind a long echo of the request. The list has a single entry, and field_count is 1.
// Bytes 649 to 753 have no name, yet they belong to the block, so the whole LENGTH of 754 counts
// as its size. The digits are zero-padded: job 17 is "00017", and a reader that compares texts
// must allow for the zeros.
KAVO_LAYOUT(L239, 239, 754, 643, KAVO_LAYOUT_239)
// ---- The Expand information replies --------------------------------------------
// Every block carries one item: [241] the action ('0' data, '1' removed,
// '2' reset), [242-251] the item number (4294967295 for a single record),
// the data from [252] for action '0'; the last byte is blank (no end mark).
#define KAVO_EXPAND_FRAME(F)                     \
  F(ACTION, 241, 1, 'C', 1, 0)                   \
  F(ITEM, 242, 10, 'N', 1, 0)

// 340: the nodes of the network.
#define KAVO_LAYOUT_340(F)                       \
  KAVO_EXPAND_FRAME(F)                           \
  F(SYSTEM_NUMBER, 252, 10, 'N', 1, 0)           \
  F(SYSTEM_NAME, 262, 8, 'T', 1, 0)              \
  F(SYSTEM_TYPE_CODE, 278, 1, 'C', 1, 0)         \
  F(SYSTEM_TYPE, 279, 30, 'T', 1, 0)             \
  F(TYPE_READ, 309, 1, 'F', 1, 0)
KAVO_LAYOUT(L340, 340, 314, 240, KAVO_LAYOUT_340)

// 341: the path summary.
#define KAVO_LAYOUT_341(F)                       \
  KAVO_EXPAND_FRAME(F)                           \
  F(PATH_NAME, 252, 8, 'T', 1, 0)                \
  F(NEXT_SYSTEM, 260, 10, 'N', 1, 0)             \
  F(LOCAL_SYSTEM, 270, 10, 'N', 1, 0)            \
  F(STATE_CODE, 280, 1, 'C', 1, 0)               \
  F(STATE, 281, 30, 'T', 1, 0)                   \
  F(LINES, 311, 5, 'N', 1, 0)                    \
  F(LINES_DOWN, 316, 5, 'N', 1, 0)               \
  F(LINES_CONNECTING, 321, 5, 'N', 1, 0)
KAVO_LAYOUT(L341, 341, 370, 240, KAVO_LAYOUT_341)

// 346: the overview.
#define KAVO_LAYOUT_346(F)                       \
  KAVO_EXPAND_FRAME(F)                           \
  F(PASS_OK, 252, 1, 'F', 1, 0)                  \
  F(ZEXP_RUNNING, 253, 1, 'F', 1, 0)             \
  F(NCP_RUNNING, 254, 1, 'F', 1, 0)              \
  F(LOCAL_SYSTEM, 275, 10, 'N', 1, 0)            \
  F(LOCAL_NAME, 285, 8, 'T', 1, 0)               \
  F(PATHS, 293, 5, 'N', 1, 0)                    \
  F(PATHS_DOWN, 298, 5, 'N', 1, 0)               \
  F(PATHS_DEGRADED, 303, 5, 'N', 1, 0)           \
  F(LINES, 308, 5, 'N', 1, 0)                    \
  F(LINES_DOWN, 313, 5, 'N', 1, 0)               \
  F(LINES_DEGRADED, 318, 5, 'N', 1, 0)           \
  F(NETWORK_NAME, 323, 8, 'T', 1, 0)             \
  F(ERROR_TEXT, 331, 80, 'T', 1, 0)
KAVO_LAYOUT(L346, 346, 456, 240, KAVO_LAYOUT_346)

// 348: the line summary.
#define KAVO_LAYOUT_348(F)                       \
  KAVO_EXPAND_FRAME(F)                           \
  F(LINE_NAME, 252, 8, 'T', 1, 0)                \
  F(PATH_NAME, 260, 8, 'T', 1, 0)                \
  F(STATE_CODE, 268, 1, 'C', 1, 0)               \
  F(STATE, 269, 30, 'T', 1, 0)
KAVO_LAYOUT(L348, 348, 344, 240, KAVO_LAYOUT_348)

// The detail replies. Timer pairs: one int32 of the record written as dd
// (D) and as hh:mm:ss.cc (E).
// 342: a path's INFO.
#define KAVO_LAYOUT_342(F)                       \
  KAVO_EXPAND_FRAME(F)                           \
  F(PATH_NAME, 252, 8, 'T', 1, 0)                \
  F(LOCAL_SYSTEM, 260, 10, 'N', 1, 0)            \
  F(COMPRESSED, 270, 1, 'F', 1, 0)               \
  F(NEXT_SYSTEM, 271, 10, 'N', 1, 0)             \
  F(OOS_SPACE, 281, 10, 'N', 1, 0)               \
  F(OOS_TIMEOUT_DD, 291, 10, 'D', 1, 0)          \
  F(OOS_TIMEOUT, 301, 11, 'E', 1, 0)             \
  F(RETRIES, 312, 5, 'N', 1, 0)                  \
  F(TIME_FACTOR, 317, 10, 'N', 1, 0)             \
  F(TIMEOUT_DD, 327, 10, 'D', 1, 0)              \
  F(TIMEOUT, 337, 11, 'E', 1, 0)                 \
  F(PATH_TYPE, 348, 5, 'N', 1, 0)                \
  F(PATH_SUBTYPE, 353, 5, 'N', 1, 0)             \
  F(PATH_TYPE_TEXT, 358, 40, 'T', 1, 0)          \
  F(MAX_POOL_AREA, 398, 5, 'N', 1, 0)            \
  F(POOL_PAGES, 403, 5, 'N', 1, 0)               \
  F(PATH_BLOCKB, 408, 5, 'N', 1, 0)              \
  F(DISCARD, 413, 1, 'F', 1, 0)                  \
  F(L4_SEND_WINDOW, 414, 5, 'N', 1, 0)           \
  F(EXTENDED_PACKETS, 419, 1, 'F', 1, 0)         \
  F(CONGESTION_CONTROL, 420, 1, 'F', 1, 0)       \
  F(BLOCK_BYTES, 421, 5, 'N', 5, 5)              \
  F(PACKET_BYTES, 446, 5, 'N', 5, 5)             \
  F(SUPERPATH, 471, 1, 'F', 1, 0)                \
  F(FTF, 472, 5, 'N', 1, 0)                      \
  F(RESP_VERS, 477, 5, 'N', 1, 0)                \
  F(PATH_TIMEFACTOR, 482, 5, 'N', 1, 0)
KAVO_LAYOUT(L342, 342, 532, 240, KAVO_LAYOUT_342)

// 343: a path's STATUS with its lines' logical devices (at most 8).
#define KAVO_LAYOUT_343(F)                       \
  KAVO_EXPAND_FRAME(F)                           \
  F(PATH_NAME, 252, 8, 'T', 1, 0)                \
  F(STATE_CODE, 260, 1, 'C', 1, 0)               \
  F(STATE, 261, 30, 'T', 1, 0)                   \
  F(LAST_ERROR, 291, 5, 'N', 1, 0)               \
  F(CLIP, 296, 5, 'N', 1, 0)                     \
  F(TOTAL_LINES, 301, 5, 'N', 1, 0)              \
  F(LDEV, 306, 5, 'N', 8, 5)                     \
  F(LDEV_NAME, 346, 8, 'T', 8, 8)                \
  F(PRIMARY_CPU, 410, 2, 'N', 1, 0)              \
  F(PRIMARY_PIN, 412, 5, 'N', 1, 0)              \
  F(BACKUP_CPU, 417, 2, 'N', 1, 0)               \
  F(BACKUP_PIN, 419, 5, 'N', 1, 0)               \
  F(TRACE, 424, 1, 'F', 1, 0)                    \
  F(TRACE_FILE, 425, 47, 'T', 1, 0)              \
  F(MULTI_CPU, 472, 1, 'F', 1, 0)
KAVO_LAYOUT(L343, 343, 518, 240, KAVO_LAYOUT_343)

// 344: a path's STATS; counters of 10 digits in runs.
#define KAVO_LAYOUT_344(F)                       \
  KAVO_EXPAND_FRAME(F)                           \
  F(PATH_NAME, 252, 8, 'T', 1, 0)                \
  F(LAST_RESET, 260, 20, 'S', 1, 0)              \
  F(LAST_UPDATED, 280, 20, 'S', 1, 0)            \
  F(L4_COUNTERS, 300, 10, 'N', 34, 10)           \
  F(LARGE_FRAMES, 640, 10, 'N', 2, 10)           \
  F(POOL_COUNTERS, 660, 10, 'N', 9, 10)          \
  F(PRIMARY_CPU, 750, 2, 'N', 1, 0)              \
  F(PRIMARY_PIN, 752, 5, 'N', 1, 0)              \
  F(BACKUP_CPU, 757, 2, 'N', 1, 0)               \
  F(BACKUP_PIN, 759, 5, 'N', 1, 0)               \
  F(PACKETS_DISCARDED, 764, 10, 'N', 1, 0)       \
  F(PBS_PACKETS, 774, 10, 'D', 1, 0)             \
  F(PBS_BYTES, 784, 10, 'N', 1, 0)               \
  F(PBR_PACKETS, 794, 10, 'D', 1, 0)             \
  F(PBR_COUNTERS, 804, 10, 'N', 6, 10)           \
  F(MDS_COUNTERS, 864, 10, 'N', 6, 10)           \
  F(SHARED_MEMORY, 924, 10, 'N', 4, 10)          \
  F(L4_MEMORY, 964, 10, 'N', 12, 10)             \
  F(L3_COUNTERS, 1084, 10, 'N', 17, 10)
KAVO_LAYOUT(L344, 344, 1298, 240, KAVO_LAYOUT_344)

// 345: $NCP's information.
#define KAVO_LAYOUT_345(F)                       \
  KAVO_EXPAND_FRAME(F)                           \
  F(NCP_NAME, 252, 8, 'T', 1, 0)                 \
  F(LOCAL_SYSTEM, 260, 10, 'N', 1, 0)            \
  F(NCP_SYSTEM, 270, 10, 'N', 1, 0)              \
  F(ROUTING_METHOD, 280, 5, 'N', 1, 0)           \
  F(ROUTING_TEXT, 285, 30, 'T', 1, 0)            \
  F(FLAG4, 315, 1, 'F', 1, 0)                    \
  F(TIMER6_DD, 316, 10, 'D', 1, 0)               \
  F(TIMER6, 326, 11, 'E', 1, 0)                  \
  F(WORDS10, 337, 5, 'N', 4, 5)                  \
  F(TIMER18_DD, 357, 10, 'D', 1, 0)              \
  F(TIMER18, 367, 11, 'E', 1, 0)                 \
  F(FLAGS22, 378, 1, 'F', 7, 1)                  \
  F(WORD36, 385, 10, 'N', 1, 0)                  \
  F(FLAG38, 395, 1, 'F', 1, 0)                   \
  F(ELAPSED40, 396, 13, 'E', 1, 0)               \
  F(ELAPSED44, 409, 13, 'E', 1, 0)               \
  F(FLAG48, 422, 1, 'F', 1, 0)                   \
  F(FILE_NAME, 423, 47, 'T', 1, 0)
KAVO_LAYOUT(L345, 345, 514, 240, KAVO_LAYOUT_345)

// 347: a line's STATUS.
#define KAVO_LAYOUT_347(F)                       \
  KAVO_EXPAND_FRAME(F)                           \
  F(LINE_NAME, 252, 8, 'T', 1, 0)                \
  F(STATE_CODE, 260, 1, 'C', 1, 0)               \
  F(STATE, 261, 30, 'T', 1, 0)                   \
  F(LAST_ERROR, 291, 5, 'N', 1, 0)               \
  F(ACCESS_PATH, 296, 1, 'C', 1, 0)              \
  F(PRIMARY_SUBCHANNEL, 297, 5, 'N', 1, 0)       \
  F(BACKUP_SUBCHANNEL, 302, 5, 'N', 1, 0)        \
  F(CM_LDEV, 307, 10, 'N', 1, 0)                 \
  F(CM_LDEV_NAME, 317, 8, 'T', 1, 0)             \
  F(PATH_LDEV, 325, 10, 'N', 1, 0)               \
  F(PATH_LDEV_NAME, 335, 8, 'T', 1, 0)           \
  F(PRIMARY_CPU, 343, 2, 'N', 1, 0)              \
  F(PRIMARY_PIN, 345, 5, 'N', 1, 0)              \
  F(BACKUP_CPU, 350, 2, 'N', 1, 0)               \
  F(BACKUP_PIN, 352, 5, 'N', 1, 0)               \
  F(IO_ADDRESSES, 357, 5, 'N', 18, 5)            \
  F(CLIP_LOADED, 447, 1, 'F', 1, 0)              \
  F(HANDLER_TYPE, 448, 5, 'N', 1, 0)             \
  F(DSTATE_CODE, 453, 1, 'C', 1, 0)              \
  F(DSTATE, 454, 30, 'T', 1, 0)                  \
  F(CLIP_NUMBER, 484, 5, 'N', 1, 0)              \
  F(LINE_NUMBER, 489, 5, 'N', 1, 0)              \
  F(IP_ADDRESS, 494, 15, 'T', 1, 0)              \
  F(TRACK_ID, 509, 6, 'T', 1, 0)                 \
  F(ERROR_TYPE, 515, 5, 'N', 1, 0)               \
  F(ERROR_CODE, 520, 5, 'N', 1, 0)               \
  F(ERROR_INFO, 525, 10, 'N', 1, 0)              \
  F(ERROR_LOCATION, 535, 5, 'N', 1, 0)           \
  F(PRIORITY, 540, 5, 'N', 1, 0)                 \
  F(NOT_READY_ERROR, 545, 5, 'N', 1, 0)          \
  F(TRACE, 550, 1, 'F', 1, 0)                    \
  F(TRACE_FILE, 551, 47, 'T', 1, 0)              \
  F(DETAIL_TEXT, 598, 80, 'T', 1, 0)             \
  F(DETAIL_ERROR, 678, 80, 'T', 1, 0)
KAVO_LAYOUT(L347, 347, 802, 240, KAVO_LAYOUT_347)

// 349: the manager's statistics. Its record comes in runs of two shapes:
// A (five int32, two int16, one int32) and B (six int32, three int16, one
// int32, four int16, one int32, one int16, two int32), every value 10 digits.
#define KAVO_349_A(F, n, r)                      \
  F(A##n##_COUNTERS, r, 10, 'N', 5, 10)          \
  F(A##n##_WORDS, r + 50, 10, 'N', 2, 10)        \
  F(A##n##_LAST, r + 70, 10, 'N', 1, 0)
#define KAVO_349_B(F, n, r)                      \
  F(B##n##_COUNTERS, r, 10, 'N', 6, 10)          \
  F(B##n##_WORDS, r + 60, 10, 'N', 3, 10)        \
  F(B##n##_VALUE, r + 90, 10, 'N', 1, 0)         \
  F(B##n##_WORDS2, r + 100, 10, 'N', 4, 10)      \
  F(B##n##_VALUE2, r + 140, 10, 'N', 1, 0)       \
  F(B##n##_WORD3, r + 150, 10, 'N', 1, 0)        \
  F(B##n##_LAST, r + 160, 10, 'N', 2, 10)
#define KAVO_LAYOUT_349(F)                       \
  KAVO_EXPAND_FRAME(F)                           \
  F(MANAGER_NAME, 252, 8, 'T', 1, 0)             \
  F(STARTED, 260, 20, 'S', 1, 0)                 \
  F(SAMPLED, 280, 20, 'S', 1, 0)                 \
  F(PRIMARY_CPU, 300, 2, 'N', 1, 0)              \
  F(PRIMARY_PIN, 302, 5, 'N', 1, 0)              \
  F(BACKUP_CPU, 307, 2, 'N', 1, 0)               \
  F(BACKUP_PIN, 309, 5, 'N', 1, 0)               \
  KAVO_349_A(F, 1, 314)                          \
  KAVO_349_A(F, 2, 418)                          \
  KAVO_349_A(F, 3, 522)                          \
  KAVO_349_A(F, 4, 626)                          \
  KAVO_349_B(F, 1, 730)                          \
  KAVO_349_A(F, 5, 934)                          \
  KAVO_349_B(F, 2, 1038)                         \
  KAVO_349_A(F, 6, 1242)                         \
  KAVO_349_B(F, 3, 1346)                         \
  KAVO_349_A(F, 7, 1550)                         \
  KAVO_349_A(F, 8, 1654)                         \
  KAVO_349_A(F, 9, 1758)                         \
  KAVO_349_A(F, 10, 1862)                        \
  KAVO_349_A(F, 11, 1966)                        \
  KAVO_349_A(F, 12, 2070)                        \
  F(TAIL_COUNTERS, 2174, 10, 'N', 2, 10)         \
  F(TAIL_TIME, 2194, 20, 'S', 1, 0)
KAVO_LAYOUT(L349, 349, 2258, 240, KAVO_LAYOUT_349)

// ---- The line information replies ----------------------------------------------
// One layout per line kind and record; the kind's reply code stands in
// [12-17] whatever code asked. Every member begins with the line's and its
// path's names; the DFT members (350, 356) have nothing more.
#define KAVO_EXPAND_LINE_HEAD(F)                 \
  KAVO_EXPAND_FRAME(F)                           \
  F(LINE_NAME, 252, 8, 'T', 1, 0)                \
  F(PATH_NAME, 260, 8, 'T', 1, 0)
#define KAVO_LAYOUT_350(F) KAVO_EXPAND_LINE_HEAD(F)
KAVO_LAYOUT(L350, 350, 1472, 240, KAVO_LAYOUT_350)

// 268-407, the same in the ATM (354) and TCP/IP (351) members.
#define KAVO_EXPAND_ATM_HEAD(F)                  \
  KAVO_EXPAND_LINE_HEAD(F)                       \
  F(ASSOCIATED_DEVICE, 268, 8, 'T', 1, 0)        \
  F(ASSOCIATED_SUBDEVICE, 276, 8, 'T', 1, 0)     \
  F(DELAY_DD, 284, 10, 'D', 1, 0)                \
  F(DELAY, 294, 11, 'E', 1, 0)                   \
  F(FRAME_SIZE, 305, 5, 'N', 1, 0)               \
  F(MAX_RECONNECTS, 310, 5, 'N', 1, 0)           \
  F(RETRY_PROBE, 315, 5, 'N', 1, 0)              \
  F(SPEED, 320, 10, 'N', 1, 0)                   \
  F(INACTIVITY_DD, 330, 10, 'D', 1, 0)           \
  F(INACTIVITY, 340, 11, 'E', 1, 0)              \
  F(PROBE_DD, 351, 10, 'D', 1, 0)                \
  F(PROBE, 361, 11, 'E', 1, 0)                   \
  F(RECONNECT_DD, 372, 10, 'D', 1, 0)            \
  F(RECONNECT, 382, 11, 'E', 1, 0)               \
  F(TRANSMIT_WINDOW, 393, 5, 'N', 1, 0)          \
  F(DEVICE_TYPE, 398, 5, 'N', 1, 0)              \
  F(DEVICE_SUBTYPE, 403, 5, 'N', 1, 0)           \
  F(LINE_TYPE, 408, 40, 'T', 1, 0)
// Quality threshold to line priority, a run shared by several members.
#define KAVO_EXPAND_QUALITY(F, o)                \
  F(QUALITY_THRESHOLD, o, 5, 'N', 1, 0)          \
  F(QUALITY_ABORT, o + 5, 1, 'F', 1, 0)          \
  F(LOW_QUALITY_DD, o + 6, 10, 'D', 1, 0)        \
  F(LOW_QUALITY, o + 16, 11, 'E', 1, 0)          \
  F(LINE_PRIORITY, o + 27, 5, 'N', 1, 0)

// 354: an ATM line's INFO (map 34).
#define KAVO_LAYOUT_354(F)                       \
  KAVO_EXPAND_ATM_HEAD(F)                        \
  F(STATE_AFTER_RETRIES, 448, 20, 'T', 1, 0)     \
  F(L2_PROCESS, 468, 34, 'T', 1, 0)              \
  F(RSIZE, 502, 5, 'N', 1, 0)                    \
  F(STARTED_AT_LOAD, 507, 1, 'F', 1, 0)          \
  F(CONNECTION_END_POINT, 508, 8, 'C', 1, 0)     \
  F(LISTEN_END_POINT, 516, 8, 'C', 1, 0)         \
  F(CALL_TYPE, 524, 8, 'T', 1, 0)                \
  F(VPI, 532, 5, 'N', 1, 0)                      \
  F(VCI, 537, 5, 'N', 1, 0)                      \
  F(SELECTOR, 542, 2, 'C', 1, 0)                 \
  F(DESTINATION_ADDRESS, 544, 22, 'T', 1, 0)     \
  F(PVC_NAME, 566, 34, 'T', 1, 0)                \
  F(FTF, 600, 5, 'N', 1, 0)                      \
  F(SPEEDK, 605, 10, 'T', 1, 0)                  \
  KAVO_EXPAND_QUALITY(F, 615)                    \
  F(LDEV, 647, 5, 'N', 1, 0)                     \
  F(LIF_NAME, 652, 8, 'T', 1, 0)
KAVO_LAYOUT(L354, 354, 1472, 240, KAVO_LAYOUT_354)

// 351: a TCP/IP line's INFO (map 28).
#define KAVO_LAYOUT_351(F)                       \
  KAVO_EXPAND_ATM_HEAD(F)                        \
  F(STATE_AFTER_RETRIES, 468, 20, 'T', 1, 0)     \
  F(L2_PROCESS, 488, 34, 'T', 1, 0)              \
  F(RSIZE, 522, 5, 'N', 1, 0)                    \
  F(ENABLED_AFTER_LOAD, 527, 1, 'F', 1, 0)       \
  F(DESTINATION_NAME, 528, 256, 'T', 1, 0)       \
  F(DESTINATION_IPV4, 784, 15, 'T', 1, 0)        \
  F(DESTINATION_PORT, 799, 5, 'N', 1, 0)         \
  F(SOURCE_NAME, 804, 256, 'T', 1, 0)            \
  F(SOURCE_IPV4, 1060, 15, 'T', 1, 0)            \
  F(SOURCE_PORT, 1075, 5, 'N', 1, 0)             \
  F(FTF, 1080, 5, 'N', 1, 0)                     \
  F(SPEEDK, 1085, 10, 'T', 1, 0)                 \
  KAVO_EXPAND_QUALITY(F, 1095)                   \
  F(LDEV, 1127, 5, 'N', 1, 0)                    \
  F(RESPONSE_VERSION, 1132, 5, 'N', 1, 0)        \
  F(LINE_TF, 1137, 5, 'N', 1, 0)                 \
  F(IP_VERSION, 1142, 4, 'T', 1, 0)              \
  F(SOURCE_IPV6, 1146, 39, 'T', 1, 0)            \
  F(DESTINATION_IPV6, 1185, 39, 'T', 1, 0)
KAVO_LAYOUT(L351, 351, 1472, 240, KAVO_LAYOUT_351)
namespace L351 {
// The line's connect type, read by the client's line-information grid beside
// the fields above; the server leaves it blank.
inline constexpr WIRE_FIELD CONNECT_TYPE{"CONNECT_TYPE", 448, 20, 'T', 1, 0};
}

// 352: a CSM line's INFO (map 7).
#define KAVO_LAYOUT_352(F)                       \
  KAVO_EXPAND_LINE_HEAD(F)                       \
  F(PRIMARY_ADDRESS, 268, 5, 'N', 1, 0)          \
  F(SECONDARY_ADDRESS, 273, 5, 'N', 1, 0)        \
  F(AUTOLOAD, 278, 1, 'F', 1, 0)                 \
  F(DELAY_DD, 279, 10, 'D', 1, 0)                \
  F(DELAY, 289, 11, 'E', 1, 0)                   \
  F(DSR_TIMEOUT_DD, 300, 10, 'D', 1, 0)          \
  F(DSR_TIMEOUT, 310, 11, 'E', 1, 0)             \
  F(FRAME_SIZE, 321, 5, 'N', 1, 0)               \
  F(IDLE_TIMEOUT_DD, 326, 10, 'D', 1, 0)         \
  F(IDLE_TIMEOUT, 336, 11, 'E', 1, 0)            \
  F(ELECTRICAL_INTERFACE, 347, 6, 'T', 1, 0)     \
  F(PROGRAM, 353, 47, 'T', 1, 0)                 \
  F(PROTOCOL_ID, 400, 5, 'N', 1, 0)              \
  F(READ_BUFFERS, 405, 5, 'N', 1, 0)             \
  F(L2_RETRIES, 410, 5, 'N', 1, 0)               \
  F(SPEED, 415, 10, 'N', 1, 0)                   \
  F(TEST_INTERVAL_DD, 425, 10, 'D', 1, 0)        \
  F(TEST_INTERVAL, 435, 11, 'E', 1, 0)           \
  F(THRESHOLD, 446, 5, 'N', 1, 0)                \
  F(L2_TIMEOUT_DD, 451, 10, 'D', 1, 0)           \
  F(L2_TIMEOUT, 461, 11, 'E', 1, 0)              \
  F(DEVICE_TYPE, 472, 5, 'N', 1, 0)              \
  F(DEVICE_SUBTYPE, 477, 5, 'N', 1, 0)           \
  F(LINE_TYPE, 482, 40, 'T', 1, 0)               \
  F(FLAG_FILL, 522, 1, 'F', 1, 0)                \
  F(CLOCK_MODE, 523, 3, 'T', 1, 0)               \
  F(CLOCK_SPEED, 526, 10, 'N', 1, 0)             \
  F(L2_PROCESS, 536, 34, 'T', 1, 0)              \
  F(LINE_BUFFER_SIZE, 570, 5, 'N', 1, 0)         \
  F(RSIZE, 575, 5, 'N', 1, 0)                    \
  F(STARTED_AT_LOAD, 580, 1, 'F', 1, 0)          \
  F(DOWNLOAD_RETRIES, 581, 5, 'N', 1, 0)         \
  F(DOWNLOAD_TIMER_DD, 586, 10, 'D', 1, 0)       \
  F(DOWNLOAD_TIMER, 596, 11, 'E', 1, 0)          \
  F(DR_TIMEOUT_DD, 607, 10, 'D', 1, 0)           \
  F(DR_TIMEOUT, 617, 11, 'E', 1, 0)              \
  F(TRANSMIT_WINDOW, 628, 5, 'N', 1, 0)          \
  F(FTF, 633, 5, 'N', 1, 0)                      \
  F(SPEEDK, 638, 10, 'T', 1, 0)                  \
  KAVO_EXPAND_QUALITY(F, 648)                    \
  F(LDEV, 680, 5, 'N', 1, 0)                     \
  F(RESPONSE_VERSION, 685, 5, 'N', 1, 0)         \
  F(LINE_TF, 690, 5, 'N', 1, 0)
// Time values come twice, 21 bytes per pair: the DD form with a decimal point in 10 bytes, then
// the hh:mm:ss.cc text in 11. DELAY_DD is at 279, DELAY at 289 and the next pair at 300. The
// quality run is placed by its base, 648: LOW_QUALITY_DD is at 648 + 6 = 654 and LINE_PRIORITY at
// 675 to 679, so LDEV follows at 680. The base has to move with the fields before it. The length
// of 1472 is the same for 350 to 354, 356 to 360 and 362, so it does not tell the line kinds
// apart.
KAVO_LAYOUT(L352, 352, 1472, 240, KAVO_LAYOUT_352)

// 353: a NAM line's INFO (map 8).
#define KAVO_LAYOUT_353(F)                       \
  KAVO_EXPAND_LINE_HEAD(F)                       \
  F(ASSOCIATED_DEVICE, 268, 8, 'T', 1, 0)        \
  F(ASSOCIATED_SUBDEVICE, 276, 8, 'T', 1, 0)     \
  F(DELAY_DD, 284, 10, 'D', 1, 0)                \
  F(DELAY, 294, 11, 'E', 1, 0)                   \
  F(FRAME_SIZE, 305, 5, 'N', 1, 0)               \
  F(MAX_RECONNECTS, 310, 5, 'N', 1, 0)           \
  F(RETRY_PROBE, 315, 5, 'N', 1, 0)              \
  F(RECEIVE_WINDOW, 320, 5, 'N', 1, 0)           \
  F(SPEED, 325, 10, 'N', 1, 0)                   \
  F(TIMERS_DD, 335, 10, 'D', 5, 21)              \
  F(TIMERS, 345, 11, 'E', 5, 21)                 \
  F(TRANSMIT_WINDOW, 440, 5, 'N', 1, 0)          \
  F(DEVICE_TYPE, 445, 5, 'N', 1, 0)              \
  F(DEVICE_SUBTYPE, 450, 5, 'N', 1, 0)           \
  F(LINE_TYPE, 455, 40, 'T', 1, 0)               \
  F(CONNECT_TYPE, 495, 20, 'T', 1, 0)            \
  F(STATE_AFTER_RETRIES, 515, 20, 'T', 1, 0)     \
  F(L2_PROCESS, 535, 34, 'T', 1, 0)              \
  F(LINE_BUFFER_SIZE, 569, 5, 'N', 1, 0)         \
  F(RSIZE, 574, 5, 'N', 1, 0)                    \
  F(STARTED_AT_LOAD, 579, 1, 'F', 1, 0)          \
  F(FTF, 580, 5, 'N', 1, 0)                      \
  F(SPEEDK, 585, 10, 'T', 1, 0)                  \
  F(LINE_PRIORITY, 595, 5, 'N', 1, 0)            \
  F(LDEV, 600, 5, 'N', 1, 0)                     \
  F(RESPONSE_VERSION, 605, 5, 'N', 1, 0)         \
  F(LINE_TF, 610, 5, 'N', 1, 0)
KAVO_LAYOUT(L353, 353, 1472, 240, KAVO_LAYOUT_353)

// The statistics members: the reset and sample times and the line
// handler's processors, then the kind's counters (10 digits).
#define KAVO_EXPAND_STATS_HEAD(F)                \
  KAVO_EXPAND_LINE_HEAD(F)                       \
  F(LAST_RESET, 268, 20, 'S', 1, 0)              \
  F(LAST_UPDATED, 288, 20, 'S', 1, 0)            \
  F(PRIMARY_CPU, 308, 2, 'N', 1, 0)              \
  F(PRIMARY_PIN, 310, 5, 'N', 1, 0)              \
  F(BACKUP_CPU, 315, 2, 'N', 1, 0)               \
  F(BACKUP_PIN, 317, 5, 'N', 1, 0)
#define KAVO_LAYOUT_356(F) KAVO_EXPAND_LINE_HEAD(F)
KAVO_LAYOUT(L356, 356, 1472, 240, KAVO_LAYOUT_356)

// 357 (TCP/IP) and 359 (ATM): connect commands sent .. transmit window
// available (17 counters), then the line quality.
#define KAVO_LAYOUT_357(F)                       \
  KAVO_EXPAND_STATS_HEAD(F)                      \
  F(COUNTERS, 322, 10, 'N', 17, 10)              \
  F(LINE_QUALITY, 492, 5, 'N', 1, 0)
KAVO_LAYOUT(L357, 357, 1472, 240, KAVO_LAYOUT_357)
KAVO_LAYOUT(L359, 359, 1472, 240, KAVO_LAYOUT_357)

// 358 (CSM): frame counters, the line quality, frames total and errors, the
// layer 2 counters, then CTS, DCD and DSR.
#define KAVO_EXPAND_CSM_COUNTERS(F)              \
  F(COUNTERS, 322, 10, 'N', 8, 10)               \
  F(LINE_QUALITY, 402, 5, 'N', 1, 0)             \
  F(FRAMES, 407, 10, 'N', 2, 10)                 \
  F(L2_COUNTERS, 427, 10, 'N', 24, 10)
#define KAVO_LAYOUT_358(F)                       \
  KAVO_EXPAND_STATS_HEAD(F)                      \
  KAVO_EXPAND_CSM_COUNTERS(F)                    \
  F(L2_MORE, 667, 10, 'N', 6, 10)                \
  F(CTS, 727, 1, 'F', 1, 0)                      \
  F(DCD, 728, 1, 'F', 1, 0)                      \
  F(DSR, 729, 1, 'F', 1, 0)
KAVO_LAYOUT(L358, 358, 1472, 240, KAVO_LAYOUT_358)

// 362 (NCSM; answers 356 to 360, and its echo goes on with the walk): as
// CSM up to [657], a flag and the layer 2 discards.
#define KAVO_LAYOUT_362(F)                       \
  KAVO_EXPAND_STATS_HEAD(F)                      \
  KAVO_EXPAND_CSM_COUNTERS(F)                    \
  F(FLAG164, 667, 1, 'F', 1, 0)                  \
  F(L2_DISCARDS, 668, 10, 'N', 1, 0)
KAVO_LAYOUT(L362, 362, 1472, 240, KAVO_LAYOUT_362)

// 360 (NAM): per message type (bind, active connect, passive connect,
// query, disconnect, unbind, data) sent, responses received, timeouts,
// errors received and the last error; then the notify and notification
// data messages.
#define KAVO_LAYOUT_360(F)                       \
  KAVO_EXPAND_STATS_HEAD(F)                      \
  F(LOOKUP_ERRORS, 322, 10, 'N', 1, 0)           \
  F(INACTIVITY_TIMEOUTS, 332, 10, 'N', 1, 0)     \
  F(MSG_SENT, 342, 10, 'N', 7, 74)               \
  F(MSG_RESPONSES, 352, 10, 'N', 7, 74)          \
  F(MSG_TIMEOUTS, 362, 10, 'N', 7, 74)           \
  F(MSG_ERRORS, 372, 10, 'N', 7, 74)             \
  F(MSG_LAST_ERROR, 382, 10, 'N', 7, 74)         \
  F(NOTIFY, 860, 10, 'N', 4, 10)                 \
  F(NOTIFY_DATA, 924, 10, 'N', 4, 10)
KAVO_LAYOUT(L360, 360, 1472, 240, KAVO_LAYOUT_360)

// 361: a line's rates.
#define KAVO_LAYOUT_361(F)                       \
  KAVO_EXPAND_LINE_HEAD(F)                       \
  F(SAMPLE_TIME, 268, 20, 'S', 1, 0)             \
  F(FRAMES_SENT, 288, 19, 'N', 1, 0)             \
  F(FRAMES_RECEIVED, 307, 19, 'N', 1, 0)         \
  F(BYTES_SENT, 326, 19, 'N', 1, 0)              \
  F(BYTES_RECEIVED, 345, 19, 'N', 1, 0)          \
  F(LINE_QUALITY, 364, 5, 'N', 1, 0)
KAVO_LAYOUT(L361, 361, 454, 240, KAVO_LAYOUT_361)

// ---- The Expand alter requests: one block without data --------------------------
// The request's bytes up to the resend length come back; the outcome is the
// header's error indicator and text.
#define KAVO_LAYOUT_370(F)                       \
  F(OBJECT_NAME, 200, 47, 'T', 1, 0)             \
  F(STOP, 287, 1, 'F', 1, 0)                     \
  F(ABORT, 288, 1, 'F', 1, 0)                    \
  F(START, 289, 1, 'F', 1, 0)
KAVO_LAYOUT(L370, 370, 596, 591, KAVO_LAYOUT_370)
KAVO_LAYOUT(L371, 371, 596, 591, KAVO_LAYOUT_370)
// 372: four switch pairs (changed, enabled) for $NCP's messages 43, 46, 48 and 49.
#define KAVO_LAYOUT_372(F)                       \
  F(CHANGE, 240, 1, 'F', 4, 2)                   \
  F(ENABLE, 241, 1, 'F', 4, 2)
KAVO_LAYOUT(L372, 372, 554, 549, KAVO_LAYOUT_372)
// ---- SQL/MP catalog browsing: one catalog row per block ----------------------------
// Every block but 314's carries the catalog's name (local form) at 201. 'C'
// one-character flags are copied only when the column begins with 'Y'.
// 308: a catalog, and the SQL/MP error met reading its VERSIONS table.
#define KAVO_LAYOUT_308(F)                       \
  F(CATALOG, 201, 25, 'T', 1, 0)                 \
  F(SUBSYSTEM, 226, 30, 'T', 1, 0)               \
  F(VERSION, 256, 4, 'N', 1, 0)                  \
  F(UPGRADE_TIME, 260, 20, 'S', 1, 0)            \
  F(CATALOG_CLASS, 280, 1, 'C', 1, 0)            \
  F(VERSIONS_ERROR, 281, 80, 'T', 1, 0)
KAVO_LAYOUT(L308, 308, 402, 200, KAVO_LAYOUT_308)
// 309: tables.
#define KAVO_LAYOUT_309(F)                       \
  F(CATALOG, 201, 25, 'T', 1, 0)                 \
  F(TABLE_NAME, 226, 34, 'T', 1, 0)              \
  F(TABLE_TYPE, 260, 2, 'T', 1, 0)               \
  F(TABLE_CODE, 262, 5, 'N', 1, 0)               \
  F(COLUMN_COUNT, 267, 5, 'N', 1, 0)             \
  F(OWNER, 272, 12, 'T', 1, 0)                   \
  F(CREATE_TIME, 284, 20, 'S', 1, 0)             \
  F(REDEF_TIME, 304, 20, 'S', 1, 0)              \
  F(SECURITY_VECTOR, 324, 4, 'T', 1, 0)          \
  F(SECURITY_MODE, 328, 1, 'C', 1, 0)            \
  F(OBJECT_VERSION, 329, 5, 'N', 1, 0)           \
  F(SIMILARITY_CHECK, 334, 30, 'T', 1, 0)
KAVO_LAYOUT(L309, 309, 406, 200, KAVO_LAYOUT_309)
// 310: base tables.
#define KAVO_LAYOUT_310(F)                       \
  F(CATALOG, 201, 25, 'T', 1, 0)                 \
  F(TABLE_NAME, 226, 34, 'T', 1, 0)              \
  F(CONSTRAINTS, 260, 1, 'C', 1, 0)              \
  F(ALL_INDEXES_HERE, 261, 1, 'C', 1, 0)         \
  F(FILE_NAME, 262, 34, 'T', 1, 0)               \
  F(STATISTICS_TIME, 296, 20, 'S', 1, 0)         \
  F(ROW_COUNT, 316, 19, 'N', 1, 0)               \
  F(ROW_SIZE, 335, 10, 'N', 1, 0)                \
  F(VALID_DEF, 345, 1, 'C', 1, 0)                \
  F(VALID_DATA, 346, 1, 'C', 1, 0)
KAVO_LAYOUT(L310, 310, 388, 200, KAVO_LAYOUT_310)
// 311: files; the fields marked NOW come from the file's label, blank when
// the node has no such file. FLAGS: partitioned, audited, data compressed,
// index compressed, clear on purge, serial writes, verified writes, buffered.
#define KAVO_LAYOUT_311(F)                       \
  F(CATALOG, 201, 25, 'T', 1, 0)                 \
  F(FILE_NAME, 226, 34, 'T', 1, 0)               \
  F(FILE_TYPE, 260, 1, 'C', 1, 0)                \
  F(BLOCK_SIZE, 261, 5, 'N', 1, 0)               \
  F(PRIMARY_EXTENT, 266, 5, 'N', 1, 0)           \
  F(SECONDARY_EXTENT, 271, 5, 'N', 1, 0)         \
  F(MAX_EXTENTS, 276, 5, 'N', 1, 0)              \
  F(LOCK_LENGTH, 281, 5, 'N', 1, 0)              \
  F(FLAGS, 286, 1, 'C', 8, 1)                    \
  F(NO_PURGE_UNTIL, 294, 20, 'S', 1, 0)          \
  F(CATALOG_EOF, 314, 10, 'N', 1, 0)                     \
  F(NONEMPTY_BLOCKS, 324, 19, 'N', 1, 0)         \
  F(RECORD_SIZE, 343, 5, 'N', 1, 0)              \
  F(AUDIT_COMPRESS, 348, 1, 'C', 1, 0)           \
  F(PARTITION_ARRAY, 349, 30, 'T', 1, 0)         \
  F(DCOMPRESS_TYPE, 379, 1, 'C', 1, 0)           \
  F(PRIMARY_EXTENT_32, 380, 10, 'N', 1, 0)       \
  F(SECONDARY_EXTENT_32, 390, 10, 'N', 1, 0)     \
  F(EOF_64, 400, 19, 'N', 1, 0)                  \
  F(FILE_FORMAT, 419, 1, 'N', 1, 0)              \
  F(EXTENTS_NOW, 420, 10, 'N', 1, 0)             \
  F(EOF_NOW, 430, 19, 'N', 1, 0)                 \
  F(PERCENT_FULL_NOW, 449, 3, 'N', 1, 0)         \
  F(MAX_SIZE_NOW, 452, 19, 'N', 1, 0)            \
  F(INDEX_LEVELS_NOW, 471, 5, 'N', 1, 0)
KAVO_LAYOUT(L311, 311, 518, 200, KAVO_LAYOUT_311)
// 312: partitions, by file name and first key.
#define KAVO_LAYOUT_312(F)                       \
  F(CATALOG, 201, 25, 'T', 1, 0)                 \
  F(FILE_NAME, 226, 34, 'T', 1, 0)               \
  F(PRIMARY_PARTITION, 260, 1, 'C', 1, 0)        \
  F(PARTITION_NAME, 261, 34, 'T', 1, 0)          \
  F(PARTITION_CATALOG, 295, 25, 'T', 1, 0)       \
  F(FIRST_KEY, 320, 3000, 'T', 1, 0)
KAVO_LAYOUT(L312, 312, 3362, 200, KAVO_LAYOUT_312)
// 313: indexes; INDEX_LEVELS_NOW from the index's file label.
#define KAVO_LAYOUT_313(F)                       \
  F(CATALOG, 201, 25, 'T', 1, 0)                 \
  F(TABLE_NAME, 226, 34, 'T', 1, 0)              \
  F(INDEX_NAME, 260, 34, 'T', 1, 0)              \
  F(TABLE_CODE, 294, 5, 'N', 1, 0)               \
  F(COLUMN_COUNT, 299, 5, 'N', 1, 0)             \
  F(CREATE_TIME, 304, 20, 'S', 1, 0)             \
  F(KEY_TAG, 324, 5, 'N', 1, 0)                  \
  F(UNIQUE_VALUE, 329, 1, 'C', 1, 0)             \
  F(VALID_DEF, 330, 1, 'C', 1, 0)                \
  F(VALID_DATA, 331, 1, 'C', 1, 0)               \
  F(INDEX_LEVELS, 332, 5, 'N', 1, 0)             \
  F(ROW_SIZE, 337, 5, 'N', 1, 0)                 \
  F(FILE_NAME, 342, 34, 'T', 1, 0)               \
  F(SECURITY_VECTOR, 376, 4, 'T', 1, 0)          \
  F(SECURITY_MODE, 380, 1, 'C', 1, 0)            \
  F(OBJECT_VERSION, 381, 5, 'N', 1, 0)           \
  F(INDEX_LEVELS_NOW, 386, 5, 'N', 1, 0)
KAVO_LAYOUT(L313, 313, 432, 200, KAVO_LAYOUT_313)
// 314: the node's SQL/MP version.
#define KAVO_LAYOUT_314(F)                       \
  F(VERSION, 201, 5, 'N', 1, 0)
KAVO_LAYOUT(L314, 314, 248, 200, KAVO_LAYOUT_314)
// 315: programs.
#define KAVO_LAYOUT_315(F)                       \
  F(CATALOG, 201, 25, 'T', 1, 0)                 \
  F(PROGRAM_NAME, 226, 34, 'T', 1, 0)            \
  F(OWNER, 260, 12, 'T', 1, 0)                   \
  F(CREATE_TIME, 272, 20, 'S', 1, 0)             \
  F(SECURITY_VECTOR, 292, 4, 'T', 1, 0)          \
  F(RECOMPILE_TIME, 296, 20, 'S', 1, 0)          \
  F(AUTO_COMPILE, 316, 1, 'C', 1, 0)             \
  F(VALID, 317, 1, 'C', 1, 0)                    \
  F(PROGID, 318, 1, 'C', 1, 0)                   \
  F(CLEAR_ON_PURGE, 319, 1, 'C', 1, 0)           \
  F(SECURITY_MODE, 320, 1, 'C', 1, 0)            \
  F(FORMAT_VERSION, 321, 5, 'N', 1, 0)           \
  F(CATALOG_VERSION, 326, 5, 'N', 1, 0)          \
  F(FORCE, 331, 1, 'C', 1, 0)                    \
  F(SIMILARITY_INFO, 332, 1, 'C', 1, 0)          \
  F(RECOMPILE_MODE, 333, 30, 'T', 1, 0)          \
  F(CHECK_MODE, 363, 30, 'T', 1, 0)              \
  F(REGISTER_ONLY, 393, 1, 'C', 1, 0)            \
  F(OSS_FILE, 394, 1, 'C', 1, 0)
KAVO_LAYOUT(L315, 315, 436, 200, KAVO_LAYOUT_315)
// 316: usages.
#define KAVO_LAYOUT_316(F)                       \
  F(CATALOG, 201, 25, 'T', 1, 0)                 \
  F(USED_NAME, 226, 34, 'T', 1, 0)               \
  F(USED_TYPE, 260, 2, 'T', 1, 0)                \
  F(RELATIONSHIP, 262, 2, 'T', 1, 0)             \
  F(USING_NAME, 264, 34, 'T', 1, 0)              \
  F(USING_TYPE, 298, 2, 'T', 1, 0)               \
  F(USED_CATALOG, 300, 25, 'T', 1, 0)            \
  F(USING_CATALOG, 325, 25, 'T', 1, 0)
KAVO_LAYOUT(L316, 316, 394, 200, KAVO_LAYOUT_316)

// ---- Listings: files, volumes, subvolumes, openers, names, volume statistics ----------
// The name found at 201 and its pieces (FILENAME_DECOMPOSE_, 8 characters
// each); volume and partition listings stop after the volume piece.
#define KAVO_NAME_PIECES_VOL(F)                  \
  F(NAME, 201, 47, 'T', 1, 0)                    \
  F(NODE, 248, 8, 'T', 1, 0)                     \
  F(VOLUME, 256, 8, 'T', 1, 0)
#define KAVO_NAME_PIECES(F)                      \
  KAVO_NAME_PIECES_VOL(F)                        \
  F(SUBVOL, 264, 8, 'T', 1, 0)                   \
  F(FILE, 272, 8, 'T', 1, 0)
// 301, full form: the file's information; fields not delivered stay blank.
#define KAVO_LAYOUT_301(F)                       \
  KAVO_NAME_PIECES(F)                            \
  F(OPEN, 281, 1, 'F', 1, 0)                     \
  F(END_OF_FILE, 282, 19, 'N', 1, 0)             \
  F(SQL_TYPE_TEXT, 343, 30, 'T', 1, 0)           \
  F(FILE_TYPE_TEXT, 373, 20, 'T', 1, 0)          \
  F(FILE_CODE, 393, 5, 'N', 1, 0)                \
  F(RECORD_LENGTH, 398, 10, 'N', 1, 0)           \
  F(BLOCK_LENGTH, 408, 10, 'N', 1, 0)            \
  F(KEY_OFFSET, 418, 10, 'N', 1, 0)              \
  F(KEY_LENGTH, 428, 10, 'N', 1, 0)              \
  F(LOCK_KEY_LENGTH, 438, 10, 'N', 1, 0)         \
  F(QUEUE_FILE, 448, 1, 'F', 1, 0)               \
  F(PRIMARY_EXTENT, 449, 10, 'N', 1, 0)          \
  F(SECONDARY_EXTENT, 459, 10, 'N', 1, 0)        \
  F(MAX_EXTENTS, 469, 10, 'N', 1, 0)             \
  F(EXTENTS_ALLOCATED, 479, 10, 'N', 1, 0)       \
  F(CREATION_TIME, 489, 20, 'S', 1, 0)           \
  F(LAST_OPEN_TIME, 509, 20, 'S', 1, 0)          \
  F(EXPIRATION_TIME, 529, 20, 'S', 1, 0)         \
  F(OWNER, 549, 12, 'T', 1, 0)                   \
  F(SAFEGUARD, 561, 1, 'F', 1, 0)                \
  F(PROGID, 562, 1, 'F', 1, 0)                   \
  F(CLEAR_ON_PURGE, 563, 1, 'F', 1, 0)           \
  F(SECURITY, 564, 4, 'C', 1, 0)                 \
  F(LICENSED, 568, 1, 'F', 1, 0)                 \
  F(ODD_UNSTRUCTURED, 569, 1, 'F', 1, 0)         \
  F(AUDITED, 570, 1, 'F', 1, 0)                  \
  F(AUDIT_COMPRESS, 571, 1, 'F', 1, 0)           \
  F(DATA_COMPRESS, 572, 1, 'F', 1, 0)            \
  F(INDEX_COMPRESS, 573, 1, 'F', 1, 0)           \
  F(REFRESH_EOF, 574, 1, 'F', 1, 0)              \
  F(VERIFY_WRITES, 575, 1, 'F', 1, 0)            \
  F(SERIAL_WRITES, 576, 1, 'F', 1, 0)            \
  F(CRASH_OPEN, 577, 1, 'F', 1, 0)               \
  F(ROLLFORWARD_NEEDED, 578, 1, 'F', 1, 0)       \
  F(BROKEN, 579, 1, 'F', 1, 0)                   \
  F(CORRUPT, 580, 1, 'F', 1, 0)                  \
  F(SECONDARY_PARTITION, 581, 1, 'F', 1, 0)      \
  F(INDEX_LEVELS, 582, 5, 'N', 1, 0)             \
  F(SQL_PROGRAM, 587, 1, 'F', 1, 0)              \
  F(SQL_VALID, 588, 1, 'F', 1, 0)                \
  F(MODIFICATION_TIME, 589, 20, 'S', 1, 0)       \
  F(FILE_FORMAT, 609, 5, 'N', 1, 0)              \
  F(BUFFERED, 614, 1, 'F', 1, 0)                 \
  F(PERCENT_FULL, 615, 3, 'N', 1, 0)             \
  F(MAX_FILE_SIZE, 618, 19, 'N', 1, 0)           \
  F(PARTITIONS, 637, 5, 'N', 1, 0)               \
  F(PARTITION_KEY_LENGTH, 642, 10, 'N', 1, 0)    \
  F(ALTERNATE_KEYS, 652, 5, 'N', 1, 0)           \
  F(SQL_UNRECLAIMED, 657, 1, 'F', 1, 0)          \
  F(SQL_INCOMPLETE_DDL, 658, 1, 'F', 1, 0)       \
  F(OSS_FILE, 659, 1, 'F', 1, 0)                 \
  F(SQL_CATALOG, 660, 47, 'T', 1, 0)             \
  F(OSS_GROUP, 707, 10, 'N', 1, 0)               \
  F(OSS_PERMISSIONS, 717, 10, 'C', 1, 0)         \
  F(OSS_LINKS, 728, 10, 'N', 1, 0)               \
  F(SECURITY_OSS, 738, 1, 'F', 1, 0)             \
  F(SECURITY_SAFEGUARD, 739, 1, 'F', 1, 0)       \
  F(SECURITY_GUARDIAN, 740, 1, 'F', 1, 0)        \
  F(FILE_CODE_TEXT, 741, 80, 'T', 1, 0)          \
  F(OSS_PATH, 821, 1024, 'T', 1, 0)              \
  F(PHYSICAL_FILE, 1845, 1024, 'T', 1, 0)        \
  F(PAGES_ALLOCATED, 2869, 19, 'N', 1, 0)        \
  F(EXTENTS_RELEASABLE, 2888, 19, 'N', 1, 0)     \
  F(SQL_TYPE, 2907, 2, 'N', 1, 0)
KAVO_LAYOUT(L301, 301, 2954, 200, KAVO_LAYOUT_301)
namespace L301 {
// Read by the client's file grid beside the fields above; the server leaves it blank.
inline constexpr WIRE_FIELD OSS_OPEN{"OSS_OPEN", 727, 1, 'F', 1, 0};
}
// 301, names only: the block ends after the file piece (no end mark).
#define KAVO_LAYOUT_301_NAMES(F) KAVO_NAME_PIECES(F)
// Ends exactly after FILE, 272 + 8 = 280, so here LENGTH and the end of the last field agree. The
// name and its pieces come from the same macro as in the full form, which keeps their offsets
// equal: a reader that wants just the name can use either layout. The code 301 is shared by three
// layouts of 2954, 342 and 280 bytes, so a reader has to tell them apart by the form it asked for
// or by the size. This one is listed in WIRE_SHORT_FORM_LAYOUTS, not among the full replies.
KAVO_LAYOUT(L301N, 301, 280, 200, KAVO_LAYOUT_301_NAMES)
// 301, end of file only (no end mark).
#define KAVO_LAYOUT_301_EOF(F)                   \
  KAVO_NAME_PIECES(F)                            \
  F(OPEN, 281, 1, 'F', 1, 0)                     \
  F(END_OF_FILE, 282, 19, 'N', 1, 0)
KAVO_LAYOUT(L301E, 301, 342, 200, KAVO_LAYOUT_301_EOF)
// 302 with information (megabytes: pages x 2048 / 1048576). DISK_TYPE '1'
// magnetic, '2' virtual, '3' optical.
#define KAVO_LAYOUT_302(F)                       \
  KAVO_NAME_PIECES_VOL(F)                        \
  F(DEMOUNTABLE, 265, 1, 'F', 1, 0)              \
  F(AUDITED, 266, 1, 'F', 1, 0)                  \
  F(CAPACITY_MB, 267, 19, 'N', 1, 0)             \
  F(FREE_MB, 286, 19, 'N', 1, 0)                 \
  F(PERCENT_FULL, 305, 3, 'N', 1, 0)             \
  F(FRAGMENTS, 308, 19, 'N', 1, 0)               \
  F(LARGEST_FRAGMENT_MB, 327, 19, 'N', 1, 0)     \
  F(PRIMARY_PRODUCT, 346, 8, 'T', 1, 0)          \
  F(MIRROR_PRODUCT, 354, 8, 'T', 1, 0)           \
  F(PRIMARY_CAPACITY_MB, 362, 19, 'N', 1, 0)     \
  F(MIRROR_CAPACITY_MB, 381, 19, 'N', 1, 0)      \
  F(LDEV, 400, 10, 'N', 1, 0)                    \
  F(DISK_TYPE, 410, 1, 'C', 1, 0)                \
  F(DISK_TYPE_TEXT, 411, 8, 'T', 1, 0)           \
  F(ACTUAL_CAPACITY_MB, 431, 19, 'N', 1, 0)
KAVO_LAYOUT(L302, 302, 494, 200, KAVO_LAYOUT_302)
namespace L302 {
// The disk type's text as the client's grid reads it, with the blanks after it.
inline constexpr WIRE_FIELD DISK_TYPE_TEXT_FIELD{"DISK_TYPE_TEXT_FIELD", 411, 20, 'T', 1, 0};
}
// 302 without information: name and pieces (no end mark).
#define KAVO_LAYOUT_302_NAMES(F) KAVO_NAME_PIECES_VOL(F)
// Stops after the volume piece, 256 + 8 = 264, since a volume has no subvolume or file. The full
// 302 starts with the same macro, so NAME, NODE and VOLUME have the same offsets in both forms. A
// reader must know which form it has before it touches a later field: DEMOUNTABLE at 265 is
// already beyond the end of this block. Like the short forms of 301, it shares its code with the
// full layout and is kept in the array of short forms.
KAVO_LAYOUT(L302N, 302, 264, 200, KAVO_LAYOUT_302_NAMES)
// 303: a partition of a file.
#define KAVO_LAYOUT_303(F)                       \
  KAVO_NAME_PIECES_VOL(F)                        \
  F(PARTITION, 264, 5, 'N', 1, 0)                \
  F(PARTIAL_KEY, 269, 255, 'C', 1, 0)
KAVO_LAYOUT(L303, 303, 566, 200, KAVO_LAYOUT_303)
// 304: an alternate-key file of a file.
#define KAVO_LAYOUT_304(F)                       \
  KAVO_NAME_PIECES(F)                            \
  F(ENTRY, 280, 5, 'N', 1, 0)
KAVO_LAYOUT(L304, 304, 326, 200, KAVO_LAYOUT_304)
// 305: an alternate key of a file.
#define KAVO_LAYOUT_305(F)                       \
  F(KEY_SPECIFIER, 201, 5, 'N', 1, 0)            \
  F(KEY_LENGTH, 206, 5, 'N', 1, 0)               \
  F(KEY_OFFSET, 211, 10, 'N', 1, 0)              \
  F(KEY_FILE, 221, 5, 'N', 1, 0)                 \
  F(NULL_VALUE, 226, 5, 'N', 1, 0)               \
  F(NULL_DEFINED, 231, 1, 'F', 1, 0)             \
  F(UNIQUE, 232, 1, 'F', 1, 0)                   \
  F(NO_AUTO_UPDATE, 233, 1, 'F', 1, 0)           \
  F(INSERTION_ORDER, 234, 1, 'F', 1, 0)
KAVO_LAYOUT(L305, 305, 276, 200, KAVO_LAYOUT_305)
// 317: one opener of a file.
#define KAVO_LAYOUT_317(F)                       \
  KAVO_NAME_PIECES(F)                            \
  F(PRIMARY_PROCESS, 280, 17, 'T', 1, 0)         \
  F(PRIMARY_CPU, 297, 2, 'N', 1, 0)              \
  F(PRIMARY_PIN, 299, 5, 'N', 1, 0)              \
  F(BACKUP_PROCESS, 304, 17, 'T', 1, 0)          \
  F(BACKUP_CPU, 321, 2, 'N', 1, 0)               \
  F(BACKUP_PIN, 323, 5, 'N', 1, 0)               \
  F(ACCESS, 328, 10, 'T', 1, 0)                  \
  F(EXCLUSION, 340, 17, 'T', 1, 0)               \
  F(SYNC_DEPTH, 360, 5, 'N', 1, 0)               \
  F(ACCESS_ID, 365, 12, 'T', 1, 0)               \
  F(PROGRAM, 377, 47, 'T', 1, 0)                 \
  F(HOME_TERMINAL, 424, 47, 'T', 1, 0)
KAVO_LAYOUT(L317, 317, 516, 200, KAVO_LAYOUT_317)
namespace L317 {
// The access and exclusion modes as the client's grid reads them, with the
// blanks after each.
inline constexpr WIRE_FIELD ACCESS_FIELD{"ACCESS_FIELD", 328, 12, 'T', 1, 0};
// Starts with EXCLUSION but runs to 359, three bytes further, up to SYNC_DEPTH at 360;
// ACCESS_FIELD does the same over the two bytes between ACCESS and EXCLUSION. A reader should trim
// the blanks at the end, as it would for the narrower field. Both stand outside the list, so
// writers that go by FIELDS use the widths of 10 and 17, and the bytes after them must be blank
// for the wide view to read correctly.
inline constexpr WIRE_FIELD EXCLUSION_FIELD{"EXCLUSION_FIELD", 340, 20, 'T', 1, 0};
}
// 318: the disk-cache statistics of a volume; four sections of 206 bytes
// (512-, 1024-, 2048- and 4096-byte blocks).
#define KAVO_LAYOUT_318(F)                       \
  F(VOLUME_NAME, 201, 47, 'T', 1, 0)             \
  F(STATS_TIME, 248, 20, 'S', 1, 0)              \
  F(RESET_TIME, 268, 20, 'S', 1, 0)              \
  F(ELAPSED, 288, 13, 'E', 1, 0)                 \
  F(TOTAL_CACHE_KB, 301, 19, 'N', 1, 0)          \
  F(WRITES_PER_CP, 320, 20, 'D', 1, 0)           \
  F(BLOCK_SIZE, 340, 10, 'N', 4, 206)            \
  F(BLOCKS_REQUESTED, 350, 19, 'N', 4, 206)      \
  F(BLOCKS_ALLOCATED, 369, 19, 'N', 4, 206)      \
  F(BLOCKS_IN_USE, 388, 19, 'N', 4, 206)         \
  F(PCT_DIRTY, 407, 5, 'N', 4, 206)              \
  F(PCT_READS, 412, 5, 'N', 4, 206)              \
  F(PCT_HITS, 417, 5, 'N', 4, 206)               \
  F(PCT_MISSES, 422, 5, 'N', 4, 206)             \
  F(PCT_WRITES, 427, 5, 'N', 4, 206)             \
  F(PCT_WRITE_DIRTY, 432, 5, 'N', 4, 206)        \
  F(PCT_WRITE_CLEAN, 437, 5, 'N', 4, 206)        \
  F(PCT_WRITE_MISSES, 442, 5, 'N', 4, 206)       \
  F(CACHE_CALLS, 447, 19, 'N', 4, 206)           \
  F(CACHE_FAULTS, 466, 19, 'N', 4, 206)          \
  F(AUDIT_FORCES, 485, 19, 'N', 4, 206)
// The fields from BLOCK_SIZE to AUDIT_FORCES repeat per block size with a stride of 206, so index
// i picks the section in each of them: section 2, the 2048-byte blocks, has BLOCK_SIZE at 340 +
// 412 = 752 and CACHE_CALLS at 447 + 412 = 859. The named part of a section takes 164 bytes, from
// 340 to 503, and 42 bytes follow without a name before the next one. The fourth section ends at
// 340 + 824 = 1164. The percentages are whole numbers in five digits, not decimals.
KAVO_LAYOUT(L318, 318, 1208, 200, KAVO_LAYOUT_318)
// 326: one name of an item list of the main process; 200 echoes the selector.
#define KAVO_LAYOUT_326(F)                       \
  F(SELECTOR, 200, 1, 'C', 1, 0)                 \
  F(PROCESS_NAME, 202, 47, 'T', 1, 0)
KAVO_LAYOUT(L326, 326, 294, 201, KAVO_LAYOUT_326)
// 383: one subvolume with its sums.
#define KAVO_LAYOUT_383(F)                       \
  KAVO_NAME_PIECES_VOL(F)                        \
  F(SUBVOL, 264, 8, 'T', 1, 0)                   \
  F(TOTAL_EOF, 272, 19, 'N', 1, 0)               \
  F(FILE_COUNT, 291, 19, 'N', 1, 0)              \
  F(ANY_OPEN, 310, 1, 'F', 1, 0)                 \
  F(OPEN_COUNT, 311, 19, 'N', 1, 0)
KAVO_LAYOUT(L383, 383, 374, 200, KAVO_LAYOUT_383)

// ---- The server configuration ---------------------------------------------------------
// 300: the configuration in one block: start time and flags, the TCP/IP
// listeners, the priorities, the history levels' display records, the
// spooler programs, the item counts and the memory pool.
#define KAVO_LAYOUT_300(F)                       \
  F(START_TIME, 241, 20, 'S', 1, 0)              \
  F(D48_OR_LATER, 460, 1, 'F', 1, 0)             \
  F(DEBUG, 461, 1, 'F', 4, 1)                    \
  F(CLIENT_ACCELERATION, 465, 1, 'F', 1, 0)      \
  F(CLIENT_REPETITION, 466, 1, 'F', 1, 0)        \
  F(DISABLE_LOGONS, 467, 1, 'F', 1, 0)           \
  F(D47_OR_LATER, 468, 1, 'F', 1, 0)             \
  F(G0612_OR_LATER, 469, 1, 'F', 1, 0)           \
  F(DISABLE_SQL, 470, 1, 'F', 1, 0)              \
  F(JQTCP_NAME, 568, 47, 'T', 1, 0)              \
  F(TCPIP_PROCESS, 615, 47, 'T', 20, 158)        \
  F(TCPIP_PORT, 662, 10, 'T', 20, 158)           \
  F(PRIORITY_BATCH, 3775, 5, 'N', 1, 0)          \
  F(PRIORITY_EMS, 3780, 5, 'N', 1, 0)            \
  F(PRIORITY_HST_WRITE, 3785, 5, 'N', 1, 0)      \
  F(PRIORITY_HST_READ, 3790, 5, 'N', 1, 0)       \
  F(PRIORITY_HST_DELETE, 3795, 5, 'N', 1, 0)     \
  F(PRIORITY_HST_CONSOLIDATE, 3800, 5, 'N', 1, 0) \
  F(PRIORITY_COLLECTOR, 3805, 5, 'N', 1, 0)      \
  F(PRIORITY_EXPAND, 3810, 5, 'N', 1, 0)         \
  F(HISTORY_ENABLED, 3905, 1, 'F', 1, 0)         \
  F(HISTORY_FILE, 3906, 47, 'T', 4, 268)         \
  F(HISTORY_MAXIMUM_MB, 3953, 10, 'N', 4, 268)   \
  F(HISTORY_CURRENT_MB, 3963, 10, 'N', 4, 268)   \
  F(HISTORY_WINDOW, 3973, 30, 'T', 4, 268)       \
  F(HISTORY_DELETE_AGE, 4003, 30, 'T', 4, 268)   \
  F(HISTORY_OLDEST, 4033, 20, 'S', 4, 268)       \
  F(HISTORY_NEWEST, 4053, 20, 'S', 4, 268)       \
  F(HISTORY_MAX_EXTENTS, 4073, 10, 'N', 4, 268)  \
  F(HISTORY_EXTENTS, 4083, 10, 'N', 4, 268)      \
  F(SPOOLER, 4978, 47, 'T', 9, 47)               \
  F(SPOOLER_PLUS, 5401, 47, 'T', 9, 47)          \
  F(SPOOLER_FOUND, 5824, 1, 'F', 9, 1)           \
  F(SPOOLER_PLUS_FOUND, 5833, 1, 'F', 9, 1)      \
  F(SPOOLER_PROCESSES, 5842, 10, 'N', 1, 0)      \
  F(SPOOLER_PLUS_PROCESSES, 5852, 10, 'N', 1, 0) \
  F(TCPIP_PROCESSES, 5862, 10, 'N', 1, 0)        \
  F(COLLECTOR_ERRORS, 5872, 19, 'N', 1, 0)       \
  F(COLLECTOR_LAST_ERROR, 5891, 5, 'N', 1, 0)    \
  F(PRIORITY_NOW, 5896, 5, 'N', 1, 0)            \
  F(PRIORITY_START, 5901, 5, 'N', 1, 0)          \
  F(USER_ID, 5906, 12, 'T', 1, 0)                \
  F(MEASURE_VERSION, 5918, 3, 'C', 1, 0)         \
  F(MEASURE_RELEASE, 5921, 5, 'T', 1, 0)         \
  F(COLLECTOR_PROCESSES, 5926, 10, 'N', 1, 0)    \
  F(OSS_NAME_SERVERS, 5936, 10, 'N', 1, 0)       \
  F(XMEM_SIZE, 5946, 19, 'N', 1, 0)              \
  F(XMEM_BYTES, 5965, 19, 'N', 1, 0)             \
  F(XMEM_BLOCKS, 5984, 19, 'N', 1, 0)            \
  F(INTERVAL, 6003, 10, 'D', 1, 0)               \
  F(EXPAND_NETWORK, 6013, 8, 'T', 1, 0)          \
  F(TCPIP_WRITE_LIMIT, 6021, 19, 'N', 1, 0)
KAVO_LAYOUT(L300, 300, 6344, 240, KAVO_LAYOUT_300)
namespace L300 {
// A history level's display record (HISTORY_FILE.at(k) on) holds the
// level's fields at their offsets from its first byte.
inline constexpr int32_t HISTORY_RECORD = 268;
}

// ---- The alarm store ----------------------------------------------------------------
// The alarm requests (400 to 413) are answered beyond the dispatch table (a
// general server's, or the alarm model of the test server); their blocks are
// laid out here, in WIRE_ALARM_LAYOUTS. A definition's record is the same in
// its fetch reply (401, 403, 405, 407), in its alter request and in the
// alter's answer (400, 402, 404, 406): an operation byte, the record key,
// then the definition's fields; the alter sends ALTER_FROM to ALTER_TO.
// 407: an alarm definition.
#define KAVO_LAYOUT_407(F)                          \
  F(OPERATION, 501, 1, 'C', 1, 0)                   \
  F(RECORD_KEY, 502, 10, 'T', 1, 0)                 \
  F(OBJNAME_ALARM, 614, 32, 'T', 1, 0)              \
  F(DESCRIPTION, 646, 80, 'T', 1, 0)                \
  F(FLAG_ACTIVE, 726, 1, 'F', 1, 0)                 \
  F(LAST_UPDATE, 727, 20, 'S', 1, 0)                \
  F(ENTITY_TYPE, 747, 2, 'N', 1, 0)                 \
  F(ENTITY_SUBTYPE, 749, 2, 'N', 1, 0)              \
  F(PROCESSING_RULE, 751, 2, 'N', 1, 0)             \
  F(PHYSICAL_NAME, 753, 47, 'T', 1, 0)              \
  F(ALARM_EVENT, 800, 2, 'C', 1, 0)                 \
  F(PROBE_INTERVAL, 802, 10, 'N', 1, 0)             \
  F(PROBE_INTERVAL_ERROR, 812, 10, 'N', 1, 0)       \
  F(PERCENTAGE, 822, 3, 'N', 1, 0)                  \
  F(DELAY_ALARM, 825, 1, 'C', 1, 0)                 \
  F(DELAY_INTERVAL, 826, 10, 'N', 1, 0)             \
  F(OBJNAME_MONITOR_TIMES, 836, 32, 'T', 1, 0)      \
  F(OBJNAME_ALARM_ACTION, 868, 32, 'T', 1, 0)       \
  F(SIGNAL_RUNNING_STOPPED, 900, 1, 'C', 1, 0)      \
  F(DECIMAL_POSITIONS, 901, 5, 'N', 1, 0)           \
  F(VALUE32, 906, 10, 'T', 1, 0)
// The record begins long after the 200 resent bytes: OPERATION at 501, the key at 502 to 511, and
// the definition from 614. DESCRIPTION, FLAG_ACTIVE and LAST_UPDATE have the offsets 646, 726 and
// 727, as in 401 and 405, but not as in 403. VALUE32 is text although it follows numbers, so it is
// padded with blanks and must not be read as an N field. The last named byte is 915 in a block of
// 1344.
KAVO_LAYOUT(L407, 407, 1344, 200, KAVO_LAYOUT_407)
namespace L407 {
// The stretch of the record that an alter request sends. It begins at the definition's first
// field, OBJNAME_ALARM, so OPERATION and RECORD_KEY before it are outside and have to be set
// separately. It goes well beyond VALUE32, which ends at 915, so bytes without a name here travel
// too: a client that alters a definition should start from the record it fetched, which keeps them
// as they were. Both numbers are offsets in the block, the same in request and reply.
inline constexpr int32_t ALTER_FROM = 614, ALTER_TO = 1239;
}
// 401: an alarm action.
#define KAVO_LAYOUT_401(F)                          \
  F(OPERATION, 501, 1, 'C', 1, 0)                   \
  F(RECORD_KEY, 502, 10, 'T', 1, 0)                 \
  F(OBJNAME_ALARM_ACTION, 614, 32, 'T', 1, 0)       \
  F(DESCRIPTION, 646, 80, 'T', 1, 0)                \
  F(FLAG_ACTIVE, 726, 1, 'F', 1, 0)                 \
  F(LAST_UPDATE, 727, 20, 'S', 1, 0)                \
  F(FLAG_ON_SCREEN, 747, 1, 'F', 1, 0)              \
  F(ON_SCREEN_APPEARANCE, 748, 1, 'C', 1, 0)        \
  F(INCREMENT_INTERVAL, 749, 10, 'N', 1, 0)         \
  F(FLAG_LOG_MSG, 759, 1, 'F', 1, 0)                \
  F(FLAG_LOG_EMS, 760, 1, 'F', 1, 0)                \
  F(EMS_MSG_TYPE, 761, 1, 'C', 1, 0)                \
  F(FLAG_SEND_EMAIL, 762, 1, 'F', 1, 0)             \
  F(OBJNAME_EMAIL, 763, 32, 'T', 1, 0)
// The definition's fields adjoin from 614 to the end of OBJNAME_EMAIL at 795. Switches and codes
// of one byte sit next to each other, FLAG_LOG_MSG at 759, FLAG_LOG_EMS at 760, EMS_MSG_TYPE at
// 761 and FLAG_SEND_EMAIL at 762, and EMS_MSG_TYPE among them is a code, not a 'T' or 'F'.
// OBJNAME_EMAIL has the width of 32 that OBJNAME_EMAIL has in 403, so a name can be compared over
// the full width, blanks included.
KAVO_LAYOUT(L401, 401, 944, 200, KAVO_LAYOUT_401)
namespace L401 {
// Begins at OBJNAME_ALARM_ACTION, as the other three definitions begin at 614, but ends much
// earlier than 407, because the record is shorter. The end lies past OBJNAME_EMAIL, whose last
// byte is 794, so unnamed bytes are part of what is sent. Each definition has its own pair of
// constants; taking the pair of another layout would cut the record or send bytes that do not
// belong to it.
inline constexpr int32_t ALTER_FROM = 614, ALTER_TO = 839;
}
// 403: an e-mail location, or a member of an e-mail group.
#define KAVO_LAYOUT_403(F)                          \
  F(OPERATION, 502, 1, 'C', 1, 0)                   \
  F(RECORD_KEY, 503, 10, 'T', 1, 0)                 \
  F(RECORD_FUNCTION, 614, 1, 'C', 1, 0)             \
  F(OBJNAME_EMAIL, 615, 32, 'T', 1, 0)              \
  F(OBJNAME_EMAIL_OF_GROUP, 647, 32, 'T', 1, 0)     \
  F(DESCRIPTION, 679, 80, 'T', 1, 0)                \
  F(FLAG_ACTIVE, 759, 1, 'F', 1, 0)                 \
  F(LAST_UPDATE, 760, 20, 'S', 1, 0)                \
  F(ADDRESS, 780, 80, 'T', 1, 0)                    \
  F(OBJNAME_MONITOR_TIMES, 860, 32, 'T', 1, 0)      \
  F(TEMPORARY_TURNOFF, 892, 20, 'S', 1, 0)
// Here OPERATION is at 502 and the key at 503, one byte later than in 401, 405 and 407, so shared
// code must take both offsets from the layout and not assume 501. The definition still starts at
// 614, but with one byte for RECORD_FUNCTION and a second name of 32 bytes, which moves
// DESCRIPTION, FLAG_ACTIVE and LAST_UPDATE by 33: 646 becomes 679, 726 becomes 759 and 727 becomes
// 760. TEMPORARY_TURNOFF is a stamp and may be blank.
KAVO_LAYOUT(L403, 403, 1060, 200, KAVO_LAYOUT_403)
namespace L403 {
// Starts at RECORD_FUNCTION, so the byte that distinguishes a location from a group member is sent
// along with the definition. OPERATION at 502 and RECORD_KEY at 503 come before the stretch. The
// end is beyond TEMPORARY_TURNOFF, whose last byte is 911, so here too unnamed bytes are sent and
// should keep the values they were fetched with.
inline constexpr int32_t ALTER_FROM = 614, ALTER_TO = 955;
}
// 405: monitor times: per day (Monday first) 48 half-hour marks.
#define KAVO_LAYOUT_405(F)                          \
  F(OPERATION, 501, 1, 'C', 1, 0)                   \
  F(RECORD_KEY, 502, 10, 'T', 1, 0)                 \
  F(OBJNAME_MONITOR_TIMES, 614, 32, 'T', 1, 0)      \
  F(DESCRIPTION, 646, 80, 'T', 1, 0)                \
  F(FLAG_ACTIVE, 726, 1, 'F', 1, 0)                 \
  F(LAST_UPDATE, 727, 20, 'S', 1, 0)                \
  F(DAYS, 747, 48, 'C', 7, 48)
// DAYS is one field per day, 48 characters wide, and each character is the mark of one half hour.
// The mark for day d, counted from 0 for Monday, and half hour h is at 747 + 48 * d + h: Wednesday
// 14:30 is d 2 and h 29, which gives 747 + 96 + 29 = 872. The stride equals the width, so the week
// is an unbroken run of 336 characters that ends before 1083. Neither index is checked: an h of 48
// lands on the first half hour of the next day.
KAVO_LAYOUT(L405, 405, 1232, 200, KAVO_LAYOUT_405)
namespace L405 {
// Covers the name, the description and the whole week of marks, which ends before 1083, so an
// alter sends the complete table and not single half hours. A client that changes one mark must
// therefore have the other 335 in the block as well. The stretch continues past the marks over
// bytes without a name.
inline constexpr int32_t ALTER_FROM = 614, ALTER_TO = 1127;
}
// 408: an active alarm, added or replaced ('0'), removed ('1') by its key,
// or all removed ('2').
#define KAVO_LAYOUT_408(F)                          \
  F(OPERATION, 201, 1, 'C', 1, 0)                   \
  F(ALARM_KEY, 202, 10, 'T', 1, 0)                  \
  F(START, 212, 20, 'S', 1, 0)                      \
  F(OFF_UNTIL, 232, 20, 'S', 1, 0)                  \
  F(OBJNAME_ALARM, 252, 32, 'T', 1, 0)              \
  F(ENTITY_TYPE, 284, 2, 'N', 1, 0)                 \
  F(ENTITY_SUBTYPE, 286, 2, 'N', 1, 0)              \
  F(SEVERITY, 288, 1, 'C', 1, 0)                    \
  F(INFO, 289, 80, 'T', 1, 0)
// The fields adjoin from 201 to 368, directly after the 200 resent bytes. OPERATION has to be
// looked at first: for a removal the key at 202 is what identifies the alarm, and when all are
// removed no single key applies, so the fields behind it are to be read just for an added or
// replaced alarm. The key is text of 10 characters, and it is compared as such, with its padding.
// OFF_UNTIL is a stamp that may be blank, so a reader must test it before using it as a time.
KAVO_LAYOUT(L408, 408, 414, 200, KAVO_LAYOUT_408)
// 409: a record of the alarm log.
#define KAVO_LAYOUT_409(F)                          \
  F(MESSAGE_TIME, 201, 20, 'S', 1, 0)               \
  F(SEQUENCE, 221, 5, 'N', 1, 0)                    \
  F(ALARM_TIME, 226, 20, 'S', 1, 0)                 \
  F(OBJNAME_ALARM, 246, 32, 'T', 1, 0)              \
  F(ON_SCREEN_APPEARANCE, 278, 1, 'C', 1, 0)        \
  F(DATA_AREA, 279, 1000, 'T', 1, 0)
KAVO_LAYOUT(L409, 409, 1324, 200, KAVO_LAYOUT_409)
// 410: an entity type of the catalogue.
#define KAVO_LAYOUT_410(F)                          \
  F(ENTITY_TYPE, 241, 2, 'N', 1, 0)                 \
  F(NAME, 243, 10, 'T', 1, 0)                       \
  F(DESCRIPTION, 253, 40, 'T', 1, 0)
KAVO_LAYOUT(L410, 410, 314, 200, KAVO_LAYOUT_410)
// 411: an entity subtype of the catalogue: its processing rule, the
// decimals and limits of its value, and whether it names an entity.
#define KAVO_LAYOUT_411(F)                          \
  F(ENTITY_TYPE, 241, 2, 'N', 1, 0)                 \
  F(ENTITY_SUBTYPE, 243, 2, 'N', 1, 0)              \
  F(NAME, 245, 40, 'T', 1, 0)                       \
  F(DESCRIPTION, 285, 80, 'T', 1, 0)                \
  F(PROCESSING_RULE, 365, 2, 'N', 1, 0)             \
  F(DECIMAL_POSITIONS, 367, 5, 'N', 1, 0)           \
  F(VALUE_MINIMUM, 372, 19, 'N', 1, 0)              \
  F(VALUE_MAXIMUM, 391, 19, 'N', 1, 0)              \
  F(ENTITY_NAMED, 410, 1, 'F', 1, 0)
KAVO_LAYOUT(L411, 411, 432, 200, KAVO_LAYOUT_411)
// 412: the counts of the active alarms: red, yellow and on screen, then
// the three counts of alarms turned off.
#define KAVO_LAYOUT_412(F)                          \
  F(RED, 212, 10, 'N', 1, 0)                        \
  F(YELLOW, 222, 10, 'N', 1, 0)                     \
  F(SCREEN, 232, 10, 'N', 1, 0)                     \
  F(TURNED_OFF, 242, 10, 'N', 3, 10)
KAVO_LAYOUT(L412, 412, 316, 200, KAVO_LAYOUT_412)
// 413 (an alarm turned off until a time) answers with its header alone.
namespace L413 {
// Typed by hand, because this reply has no fields of its own and so no list for KAVO_LAYOUT. The
// namespace therefore offers neither RESEND nor FIELDS nor LAYOUT, and the reply is not in
// WIRE_ALARM_LAYOUTS: a search through that array by code ends at 412 and does not find 413. Code
// that handles the alarm replies has to treat this one separately.
inline constexpr int16_t CODE = 413;
// The size of the whole block, although the outcome is in the header alone. There is no table to
// compare it with, so a check of the layouts that walks the arrays does not cover this number.
inline constexpr int32_t LENGTH = 596;
}

// Every reply layout (request codes; 1 and 9 share 2's).
inline constexpr const WIRE_LAYOUT* WIRE_REPLY_LAYOUTS[] = {
    &L2::LAYOUT,   &L17::LAYOUT,  &L201::LAYOUT, &L202::LAYOUT, &L204::LAYOUT, &L205::LAYOUT,
    &L207::LAYOUT, &L208::LAYOUT, &L209::LAYOUT, &L213::LAYOUT, &L215::LAYOUT, &L240::LAYOUT,
    &L265::LAYOUT, &L328::LAYOUT, &L330::LAYOUT, &L381::LAYOUT, &L235::LAYOUT, &L236::LAYOUT,
    &L237::LAYOUT, &L238::LAYOUT,
    &L249::LAYOUT, &L217::LAYOUT, &L203::LAYOUT, &L212::LAYOUT,
    &L206::LAYOUT, &L380::LAYOUT,
    &L306::LAYOUT, &L307::LAYOUT, &L247::LAYOUT, &L382::LAYOUT,
    &L216::LAYOUT, &L214::LAYOUT, &L210::LAYOUT,
    &L320::LAYOUT, &L321::LAYOUT, &L322::LAYOUT, &L323::LAYOUT, &L324::LAYOUT, &L325::LAYOUT,
    &L308::LAYOUT, &L309::LAYOUT, &L310::LAYOUT, &L311::LAYOUT, &L312::LAYOUT, &L313::LAYOUT, &L314::LAYOUT,
    &L315::LAYOUT, &L316::LAYOUT,
    &L243::LAYOUT, &L244::LAYOUT, &L245::LAYOUT, &L246::LAYOUT, &L327::LAYOUT, &L329::LAYOUT,
    &L224::LAYOUT, &L225::LAYOUT, &L226::LAYOUT, &L227::LAYOUT, &L228::LAYOUT, &L229::LAYOUT,
    &L230::LAYOUT, &L239::LAYOUT,
    &L340::LAYOUT, &L341::LAYOUT, &L346::LAYOUT, &L348::LAYOUT,
    &L342::LAYOUT, &L343::LAYOUT, &L344::LAYOUT, &L345::LAYOUT, &L347::LAYOUT, &L349::LAYOUT,
    &L350::LAYOUT, &L351::LAYOUT, &L352::LAYOUT, &L353::LAYOUT, &L354::LAYOUT,
    &L356::LAYOUT, &L357::LAYOUT, &L358::LAYOUT, &L359::LAYOUT, &L360::LAYOUT, &L362::LAYOUT, &L361::LAYOUT,
    &L370::LAYOUT, &L371::LAYOUT, &L372::LAYOUT,
    &L301::LAYOUT, &L302::LAYOUT, &L303::LAYOUT, &L304::LAYOUT, &L305::LAYOUT, &L317::LAYOUT,
    &L318::LAYOUT, &L326::LAYOUT, &L383::LAYOUT, &L300::LAYOUT,
};
// The alarm store's blocks (answered beyond the dispatch table).
inline constexpr const WIRE_LAYOUT* WIRE_ALARM_LAYOUTS[] = {&L401::LAYOUT, &L403::LAYOUT, &L405::LAYOUT,
                                                             &L407::LAYOUT, &L408::LAYOUT, &L409::LAYOUT,
                                                             &L410::LAYOUT, &L411::LAYOUT, &L412::LAYOUT};
// The shorter forms of variable-length replies (their code's block cut
// after its last field; no end mark).
inline constexpr const WIRE_LAYOUT* WIRE_SHORT_FORM_LAYOUTS[] = {&L301N::LAYOUT, &L301E::LAYOUT, &L302N::LAYOUT};
// The row layouts.
inline constexpr const WIRE_LAYOUT* WIRE_ROW_LAYOUTS[] = {&ROW268::LAYOUT, &ROW548::LAYOUT, &ROW33::LAYOUT,
                                                           &ROW421::LAYOUT, &ROW180::LAYOUT, &ROW56::LAYOUT,
                                                           &ROW403::LAYOUT, &ROW320::LAYOUT, &ROW328::LAYOUT};
