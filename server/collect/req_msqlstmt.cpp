// The SQL statement request (324): one row per Measure SQL statement record
// of the finished window. Rates divide by the record's interval, the busy
// percentage by the finished window's length.
#include <cstring>

#include "collect/req_mentity.h"
#include "collect/req_mentity_row.h"
#include "platform/measure/meas_layout.h"

namespace {

namespace R = L324;

// Fields of the record that carry no name of their own in its layout.
constexpr int kProgramFile = 56;  // 24-byte internal name
// Group and user are one byte each in this record, so they range from 0 to 255. The process record
// of request 325 holds them as 16-bit numbers, and its way of reading them would merge two
// neighbouring bytes here.
constexpr int kUserGroup = 82, kUser = 83;
constexpr int kCreatorGroup = 176, kCreator = 177;

}  // namespace

// Fills one row b from the statement record r. The OSS fields are written only for a process with
// an OSS pid, so the row should be blank on entry.
void KAVO_MSQLSTMT_LOAD_ITEM(const uint8_t* r, int64_t window_length, char* b) {
  MENTITY_FIGURES w(b, MENTITY_I64(r, MEAS_SQLSTMT_DELTA_TIME));
  // Both calculators write to the same row, but win serves the busy percentage alone. A statement
  // busy for 1500000 in a record counted over 5000000 shows 10 percent of a 15000000 window, not
  // 30 percent of its own interval.
  MENTITY_FIGURES win(b, window_length);
  int16_t cpu = MENTITY_I16(r, MEAS_SQLSTMT_CPU), pin = MENTITY_I16(r, MEAS_SQLSTMT_PIN);
  w.count(R::CPU, cpu);
  w.count(R::PIN, pin);
  // The record has a single name for the process itself, so the first name is passed as null with
  // length 0; the ancestor below has two.
  MENTITY_PROCESS_NAME3(cpu, pin, nullptr, 0, r + MEAS_SQLSTMT_PROCESS_NAME,
                        MENTITY_TRIMMED(r, MEAS_SQLSTMT_PROCESS_NAME, 8), b, R::PROCESS_NAME);
  MENTITY_FILE_NAME(r + kProgramFile, b, R::PROGRAM_FILE_NAME);
  w.count(R::INITIAL_PRIORITY, MENTITY_I16(r, MEAS_SQLSTMT_INITIAL_PRIORITY));
  MENTITY_USER_ID(r[kUserGroup], r[kUser], b, R::USER_ID);
  w.text(R::RUN_UNIT, r + MEAS_SQLSTMT_RUN_UNIT, 128);
  w.count(R::STATEMENT_INDEX, MENTITY_I16(r, MEAS_SQLSTMT_STATEMENT_INDEX));
  // The raw figures are kept because the last line of the row needs them again for the time per
  // call.
  int64_t calls = MENTITY_I64(r, MEAS_SQLSTMT_CALLS), busy = MENTITY_I64(r, MEAS_SQLSTMT_BUSY_TIME);
  w.rate(R::CALLS_RATE, R::CALLS, calls);
  win.busy(R::BUSY_TIME_PCT, R::BUSY_TIME, busy);
  w.rate(R::RECORDS_USED_RATE, R::RECORDS_USED, MENTITY_I64(r, MEAS_SQLSTMT_RECORDS_USED));
  w.rate(R::RECORDS_ACCESSED_RATE, R::RECORDS_ACCESSED, MENTITY_I64(r, MEAS_SQLSTMT_RECORDS_ACCESSED));
  w.rate(R::DISK_READS_RATE, R::DISK_READS, MENTITY_I64(r, MEAS_SQLSTMT_DISK_READS));
  w.rate(R::MESSAGES_RATE, R::MESSAGES, MENTITY_I64(r, MEAS_SQLSTMT_MESSAGES));
  w.rate(R::MESSAGE_BYTES_RATE, R::MESSAGE_BYTES, MENTITY_I64(r, MEAS_SQLSTMT_MESSAGE_BYTES));
  // The sort count is a 16-bit field but its time is 64 bits wide. The rate divides by the
  // interval, the average by the number of sorts, and the total is shown undivided.
  int64_t sorts = MENTITY_I16(r, MEAS_SQLSTMT_SORTS), sort_time = MENTITY_I64(r, MEAS_SQLSTMT_SORT_TIME);
  w.rate(R::SORTS_RATE, R::SORTS, sorts);
  w.per_op(R::SORT_TIME_AVG, sort_time, sorts);
  w.time(R::SORT_TIME, sort_time);
  int64_t recompiles = MENTITY_I16(r, MEAS_SQLSTMT_RECOMPILES);
  int64_t recompile_time = MENTITY_I64(r, MEAS_SQLSTMT_RECOMPILE_TIME);
  w.rate(R::RECOMPILATIONS_RATE, R::RECOMPILATIONS, recompiles);
  w.per_op(R::RECOMPILATION_TIME_AVG, recompile_time, recompiles);
  w.time(R::RECOMPILATION_TIME, recompile_time);
  w.rate(R::LOCK_WAITS_RATE, R::LOCK_WAITS, MENTITY_I16(r, MEAS_SQLSTMT_LOCK_WAITS));
  w.rate(R::TIMEOUTS_RATE, R::TIMEOUTS, MENTITY_I16(r, MEAS_SQLSTMT_TIMEOUTS));
  w.rate(R::ESCALATIONS_RATE, R::ESCALATIONS, MENTITY_I16(r, MEAS_SQLSTMT_ESCALATIONS));
  MENTITY_USER_ID(r[kCreatorGroup], r[kCreator], b, R::CREATOR_USER_ID);
  int16_t ancestor_cpu = MENTITY_I16(r, MEAS_SQLSTMT_ANCESTOR_CPU), ancestor_pin = MENTITY_I16(r, MEAS_SQLSTMT_ANCESTOR_PIN);
  w.count(R::ANCESTOR_CPU, ancestor_cpu);
  w.count(R::ANCESTOR_PIN, ancestor_pin);
  MENTITY_PROCESS_NAME3(ancestor_cpu, ancestor_pin, r + MEAS_SQLSTMT_ANCESTOR_NAME2,
                        MENTITY_TRIMMED(r, MEAS_SQLSTMT_ANCESTOR_NAME2, 8), r + MEAS_SQLSTMT_ANCESTOR_NAME,
                        MENTITY_TRIMMED(r, MEAS_SQLSTMT_ANCESTOR_NAME, 8), b, R::ANCESTOR_PROCESS_NAME);
  w.text(R::DEVICE_NAME, r + MEAS_SQLSTMT_DEVICE_NAME, 8);
  int32_t oss_pid = MENTITY_I32(r, MEAS_SQLSTMT_OSS_PID);
  // Pid 0 marks a process without an OSS identity. For the others the path is derived from the
  // same 24-byte internal name as the program file above.
  if (oss_pid != 0) {
    w.count(R::OSS_PROCESS_ID, oss_pid);
    MENTITY_PATH_NAME(r + kProgramFile, b, R::OSS_PATH_NAME);
  }
  // Uses neither interval: 600000 of busy time over 300 calls is 2000 per call, whatever the
  // length of the window.
  w.per_op(R::TIME_PER_CALL, busy, calls);
}

// Passes the request to the shared MENTITY handler with the entry for 324, which must exist
// because the pointer is not tested.
int16_t KAVO_MSQLSTMT_CMD(CONTEXT_CONTROL* control, const char* request, int32_t request_length, char* block,
                          int16_t* block_length) {
  return KAVO_MENTITY_CMD(*MENTITY_MEMBER_OF(324), control, request, request_length, block, block_length);
}
