// The file request (323): one row per Measure file record of the finished
// window, one open of a file by its opener, over the record's interval.
#include <cstring>

#include "collect/req_mentity.h"
#include "collect/req_mentity_row.h"
#include "platform/measure/meas_layout.h"
#include "util/ut_fileinfo.h"

namespace {

namespace R = L323;

// The opener's program in the record's OSS part: the source of the opener's
// OSS path name.
constexpr int kOpenerOssProgram = 260;

}  // namespace

// Reached through the member table's row writer, once for each record sent. The figures use the
// record's own interval, not the window length. Fields whose condition fails below are not written
// at all, so they keep what the block already held.
void KAVO_MFILE_LOAD_ITEM(const uint8_t* r, char* b) {
  MENTITY_FIGURES w(b, MENTITY_I64(r, MEAS_FILE_DELTA_TIME));
  {
    char text[64];
    int16_t n = 0;
    // The node name is passed with its trailing blanks and zeros taken off its 8 bytes. n returns
    // the length of the text, which the next step copies up to a zero byte or the field's width.
    UT_LOAD_FILE_NAME_MEASURE(r + MEAS_FILE_FILE_NAME, reinterpret_cast<const char*>(r + MEAS_FILE_FILE_NODE),
                              MENTITY_TRIMMED(r, MEAS_FILE_FILE_NODE, 8), text,
                              static_cast<int16_t>(R::FILE_NAME.width), &n);
    w.text(R::FILE_NAME, text, n);
  }
  // CPU, PIN and file number are kept because they are used again: the first two name an opener
  // without a process name, the third picks the divisor of the average operation time.
  int16_t cpu = MENTITY_I16(r, MEAS_FILE_OPENER_CPU), pin = MENTITY_I16(r, MEAS_FILE_OPENER_PIN);
  int16_t file_number = MENTITY_I16(r, MEAS_FILE_FILE_NUMBER);
  w.count(R::OPENER_CPU, cpu);
  w.count(R::OPENER_PIN, pin);
  w.count(R::OPENER_FILE_NUMBER, file_number);
  int16_t type = MENTITY_I16(r, MEAS_FILE_FILE_TYPE);
  w.count(R::FILE_TYPE, type);
  MENTITY_FILE_TYPE_TEXT(type, b, R::FILE_TYPE_DESCRIPTION);
  w.count(R::DEVICE_TYPE, MENTITY_I16(r, MEAS_FILE_DEVICE_TYPE));
  int64_t busy = MENTITY_I64(r, MEAS_FILE_BUSY_TIME);
  // The percentage is scaled by 10000 for two decimals: 15 s busy in a 60 s interval is 15000000 *
  // 10000 / 60000000 = 2500, shown as 25.00. The same busy time is divided by an operation count
  // next, where a count of 0 gives 0.
  w.busy(R::FILE_BUSY_TIME_PCT, R::FILE_BUSY_TIME, busy);
  // The opener's $RECEIVE averages over its replies, any other file over
  // its messages.
  w.per_op(R::AVERAGE_OPERATION_TIME, busy,
           file_number == 0 ? MENTITY_I32(r, MEAS_FILE_UPDATES) : MENTITY_I32(r, MEAS_FILE_MESSAGES));
  // Each rate divides by whole seconds and is cut, not rounded, to two decimals: 100 reads in 59.9
  // s count as 100 * 100 / 59 = 169, shown as 1.69 per second. The plain count is written beside
  // it.
  w.rate(R::READS_RATE, R::READS, MENTITY_I32(r, MEAS_FILE_READS));
  w.rate(R::WRITES_RATE, R::WRITES, MENTITY_I32(r, MEAS_FILE_WRITES));
  w.rate(R::UPDATES_OR_REPLIES_RATE, R::UPDATES_OR_REPLIES, MENTITY_I32(r, MEAS_FILE_UPDATES));
  w.rate(R::DELETES_OR_WRITE_READS_RATE, R::DELETES_OR_WRITE_READS, MENTITY_I32(r, MEAS_FILE_DELETES));
  w.rate(R::INFORMATION_CALLS_RATE, R::INFORMATION_CALLS, MENTITY_I32(r, MEAS_FILE_INFO_CALLS));
  w.rate(R::RECORDS_USED_RATE, R::RECORDS_USED, MENTITY_I32(r, MEAS_FILE_RECORDS_USED));
  w.rate(R::RECORDS_ACCESSED_RATE, R::RECORDS_ACCESSED, MENTITY_I32(r, MEAS_FILE_RECORDS_ACCESSED));
  w.rate(R::PHYSICAL_DISK_READS_RATE, R::PHYSICAL_DISK_READS, MENTITY_I32(r, MEAS_FILE_DISK_READS));
  w.rate(R::MESSAGES_RATE, R::MESSAGES, MENTITY_I32(r, MEAS_FILE_MESSAGES));
  w.rate(R::MESSAGE_BYTES_RATE, R::MESSAGE_BYTES, MENTITY_I32(r, MEAS_FILE_MESSAGE_BYTES_SHORT));
  w.rate(R::LOCK_WAITS_RATE, R::LOCK_WAITS, MENTITY_I32(r, MEAS_FILE_LOCK_WAITS));
  w.rate(R::TIMEOUTS_OR_CANCELS_RATE, R::TIMEOUTS_OR_CANCELS, MENTITY_I32(r, MEAS_FILE_TIMEOUTS));
  w.rate(R::ESCALATIONS_RATE, R::ESCALATIONS, MENTITY_I32(r, MEAS_FILE_ESCALATIONS));
  // An unnamed opener by its CPU and PIN.
  if (r[MEAS_FILE_OPENER_NAME] != ' ' && r[MEAS_FILE_OPENER_NAME] != 0)
    w.text(R::OPENER_PROCESS_NAME, r + MEAS_FILE_OPENER_NAME, 8);
  else
    MENTITY_PROCESS_NAME3(cpu, pin, nullptr, 0, nullptr, 0, b, R::OPENER_PROCESS_NAME);
  // The opener's program stays unwritten when its internal name has no external form.
  MENTITY_FILE_NAME(r + MEAS_FILE_OPENER_PROGRAM, b, R::OPENER_PROGRAM_NAME);
  w.text(R::DEVICE_NAME, r + MEAS_FILE_DEVICE_NAME, 8);
  w.text(R::OPENER_DEVICE_NAME, r + MEAS_FILE_OPENER_DEVICE, 8);
  w.rate(R::DBIO_READS_RATE, R::DBIO_READS, MENTITY_I32(r, MEAS_FILE_BULK_READS));
  w.rate(R::DBIO_WRITES_RATE, R::DBIO_WRITES, MENTITY_I32(r, MEAS_FILE_BULK_WRITES));
  // The byte totals are 8-byte fields, unlike the 4-byte counts above. The record is big-endian,
  // so a 4-byte read at the same offset would take the high half and show 0 for ordinary totals.
  w.rate(R::DBIO_READ_BYTES_RATE, R::DBIO_READ_BYTES, MENTITY_I64(r, MEAS_FILE_BULK_BYTES_READ));
  w.rate(R::DBIO_WRITE_BYTES_RATE, R::DBIO_WRITE_BYTES, MENTITY_I64(r, MEAS_FILE_BULK_BYTES_WRITTEN));
  // A nonzero OSS process id marks the record as OSS. It decides both the names here and the OSS
  // counters further down.
  int32_t oss_pid = MENTITY_I32(r, MEAS_FILE_OSS_PID);
  bool oss = oss_pid != 0;
  if (oss) {
    // The path comes from the same internal file name that gave FILE_NAME above.
    MENTITY_PATH_NAME(r + MEAS_FILE_FILE_NAME, b, R::OSS_PATH_NAME);
    w.count(R::OSS_PROCESS_ID, oss_pid);
    // Read from its own place in the record, not from MEAS_FILE_OPENER_PROGRAM, which feeds
    // OPENER_PROGRAM_NAME.
    MENTITY_PATH_NAME(r + kOpenerOssProgram, b, R::OSS_OPENER_PATH_NAME);
  }
  int16_t open_type = MENTITY_I16(r, MEAS_FILE_OPEN_TYPE);
  w.count(R::FILE_OPEN_TYPE, open_type);
  UT_FILE_OPEN_TYPE_ASCII(open_type, b + R::FILE_OPEN_TYPE_DESCRIPTION.at(),
                          static_cast<int16_t>(R::FILE_OPEN_TYPE_DESCRIPTION.width));
  // A blank first address byte means no TCP figures, and all three fields are then skipped.
  if (r[MEAS_FILE_TCP_ADDRESS] != ' ') {
    w.count(R::TCP_FAMILY, MENTITY_I16(r, MEAS_FILE_TCP_FAMILY));
    // The port is read as a signed 16-bit value, so the cast is needed above 32767: port 50000
    // reads as -15536 and is turned back into 50000.
    w.count(R::TCP_PORT, static_cast<uint16_t>(MENTITY_I16(r, MEAS_FILE_TCP_PORT)));
    w.text(R::TCP_ADDRESS, r + MEAS_FILE_TCP_ADDRESS, 16);
  }
  w.rate(R::READ_BYTES_RATE, R::READ_BYTES, MENTITY_I64(r, MEAS_FILE_BYTES_READ));
  w.rate(R::WRITE_BYTES_RATE, R::WRITE_BYTES, MENTITY_I64(r, MEAS_FILE_BYTES_WRITTEN));
  // These counters are written only for OSS records, so for others the fields stay unwritten
  // rather than showing zeros.
  if (oss) {
    w.rate(R::OSS_CACHE_READS_RATE, R::OSS_CACHE_READS, MENTITY_I64(r, MEAS_FILE_OSS_CACHE_READS));
    w.rate(R::OSS_CACHE_WRITES_RATE, R::OSS_CACHE_WRITES, MENTITY_I64(r, MEAS_FILE_OSS_CACHE_WRITES));
    w.rate(R::OSS_CACHE_BYTES_READ_RATE, R::OSS_CACHE_BYTES_READ, MENTITY_I64(r, MEAS_FILE_OSS_CACHE_BYTES_READ));
    w.rate(R::OSS_CACHE_BYTES_WRITTEN_RATE, R::OSS_CACHE_BYTES_WRITTEN,
           MENTITY_I64(r, MEAS_FILE_OSS_CACHE_BYTES_WRITTEN));
    w.rate(R::OSS_BLOCK_READS_RATE, R::OSS_BLOCK_READS, MENTITY_I32(r, MEAS_FILE_OSS_BLOCK_READS));
    w.rate(R::OSS_BLOCK_BYTES_READ_RATE, R::OSS_BLOCK_BYTES_READ, MENTITY_I64(r, MEAS_FILE_OSS_BLOCK_BYTES_READ));
    w.rate(R::OSS_FLOW_CONTROLS_RATE, R::OSS_FLOW_CONTROLS, MENTITY_I32(r, MEAS_FILE_OSS_FLOW_CONTROLS));
  }
  w.rate(R::OTHER_CALLS_RATE, R::OTHER_CALLS, MENTITY_I32(r, MEAS_FILE_OTHER_CALLS));
}

int16_t KAVO_MFILE_CMD(CONTEXT_CONTROL* control, const char* request, int32_t request_length, char* block,
                       int16_t* block_length) {
  // The lookup result is dereferenced without a check, which relies on the member table keeping
  // its entry for 323. That entry also leads back to the row writer above.
  return KAVO_MENTITY_CMD(*MENTITY_MEMBER_OF(323), control, request, request_length, block, block_length);
}
