// The process request (325): one row per Measure process record of the
// finished window, with the figures of the same process's SQL process
// record when the window holds one. The percentages, rates and depths
// divide by the interval the record's figures were counted over (the Window
// Size the row shows), which under load is not the window's length: the
// window is timed by the request that opens and the one that closes it, the
// record by the sampler. The SQL statement recompilations, executor
// creations and opens divide by the SQL record's own interval.
#include <algorithm>
#include <cstring>
#include <vector>

#include "collect/req_mentity.h"
#include "collect/req_mentity_row.h"
#include "platform/base/bigendian.h"
#include "platform/measure/meas_layout.h"
#include "platform/proc/procinfo.h"
#include "util/ut_fileinfo.h"

namespace {

namespace R = L325;

// Bytes sent, returned, received and replied: the 64-bit counter, or when it
// is 0 the 32-bit one, which is unsigned.
int64_t bytes(const uint8_t* r, int long_form, int short_form) {
  // Returns 0 only when both counters are 0. The 64-bit one wins even where the 32-bit one holds a
  // different value, so the two are alternatives and are not added up.
  int64_t v = MENTITY_I64(r, long_form);
  // The unsigned read matters once a 32-bit counter passes 2147483647: 3000000000 comes back as it
  // is, where a signed read would give -1294967296 and a negative rate.
  return v != 0 ? v : MENTITY_U32(r, short_form);
}

// Writes exactly two characters and no terminator into the row. The lookup is skipped for a blank
// process name, and type then keeps its start value of -1, which falls through to "02" like every
// type other than 3 and 4.
void device_class(const uint8_t* r, char* b) {
  int16_t n = MENTITY_TRIMMED(r, MEAS_PROCESS_PROCESS_NAME, 8);
  int16_t type = -1, subtype = 0;
  if (n > 0) UT_DEVICE_INFO(reinterpret_cast<const char*>(r + MEAS_PROCESS_PROCESS_NAME), n, &type, &subtype, nullptr);
  std::memcpy(b + R::DEVICE_CLASS.at(), type == 3 ? "03" : type == 4 ? "04" : "02", 2);
}

// The accelerated flag is tested first, so a record with both flags set is shown as '2' and
// "Accelerated". The text is copied without its terminator or padding, so the rest of the field
// keeps what the row held before, which is why the row has to be blank on entry.
void code_type(const uint8_t* r, char* b) {
  bool accelerated = MENTITY_I16(r, MEAS_PROCESS_ACCEL_FLAG) != 0;
  bool native = MENTITY_I16(r, MEAS_PROCESS_NATIVE_FLAG) != 0;
  const char* text = accelerated ? "Accelerated" : native ? "TNSR - Native RISC" : "TNS - 16-bit CISC";
  b[R::PROGRAM_CODE_TYPE.at()] = accelerated ? '2' : native ? '3' : '1';
  std::memcpy(b + R::PROGRAM_CODE_TYPE_TEXT.at(), text, std::strlen(text));
}

// Adds the SQL figures to a row that KAVO_MPROCESS_LOAD_ITEM has already filled. Both calculators
// write into the same row b and differ only in the interval they divide by: w carries the one
// chosen for the process record, own the one of the SQL record q. Moving a line from one to the
// other compiles just as well but changes the figure shown.
void sql_fields(const uint8_t* q, const MENTITY_FIGURES& w, char* b) {
  MENTITY_FIGURES own(b, MENTITY_I64(q, MEAS_SQLPROC_DELTA_TIME));
  int64_t obj = MENTITY_I16(q, MEAS_SQLPROC_OBJ_RECOMPILES), obj_t = MENTITY_I64(q, MEAS_SQLPROC_OBJ_RECOMPILE_TIME);
  w.rate(R::SQL_OBJECT_RECOMPILATIONS_RATE, R::SQL_OBJECT_RECOMPILATIONS, obj);
  // The average divides the total time by the number of operations, so it does not depend on the
  // interval; per_op takes the time first and the count second.
  w.per_op(R::SQL_OBJECT_RECOMPILATION_TIME_AVG, obj_t, obj);
  w.time(R::SQL_OBJECT_RECOMPILATION_TIME, obj_t);
  int64_t st = MENTITY_I16(q, MEAS_SQLPROC_STMT_RECOMPILES), st_t = MENTITY_I64(q, MEAS_SQLPROC_STMT_RECOMPILE_TIME);
  own.rate(R::SQL_STATEMENT_RECOMPILATIONS_RATE, R::SQL_STATEMENT_RECOMPILATIONS, st);
  own.per_op(R::SQL_STATEMENT_RECOMPILATION_TIME_AVG, st_t, st);
  own.time(R::SQL_STATEMENT_RECOMPILATION_TIME, st_t);
  int64_t ex = MENTITY_I16(q, MEAS_SQLPROC_EXEC_CREATES), ex_t = MENTITY_I64(q, MEAS_SQLPROC_EXEC_CREATE_TIME);
  own.rate(R::SQL_EXECUTOR_PROCESS_CREATIONS_RATE, R::SQL_EXECUTOR_PROCESS_CREATIONS, ex);
  own.busy(R::SQL_EXECUTOR_PROCESS_CREATION_TIME_PCT, R::SQL_EXECUTOR_PROCESS_CREATION_TIME, ex_t);
  own.per_op(R::SQL_EXECUTOR_PROCESS_CREATION_AVERAGE, ex_t, ex);
  int64_t op = MENTITY_I16(q, MEAS_SQLPROC_SQL_OPENS), op_t = MENTITY_I64(q, MEAS_SQLPROC_SQL_OPEN_TIME);
  own.rate(R::SQL_OPENS_RATE, R::SQL_OPENS, op);
  own.busy(R::SQL_OPEN_TIME_PCT, R::SQL_OPEN_TIME, op_t);
  own.per_op(R::SQL_OPEN_AVERAGE_TIME, op_t, op);
}

// The OSS path of a process whose program file has no name on the node (a
// program of the host outside the node's volumes, which a record's
// internal file name cannot hold): the path of its executable, read from
// the record's process while it still runs (its PIN naming the same pid).
void live_path(const uint8_t* r, int32_t oss_pid, char* b) {
  // Leaves the row untouched on each early return, so a process that has ended or has no usable
  // path simply keeps the blank path the caller found.
  int16_t cpu = MENTITY_I16(r, MEAS_PROCESS_CPU), pin = MENTITY_I16(r, MEAS_PROCESS_PIN);
  const int16_t attrs[] = {90, 93};
  // Room in 16-bit words for what the call returns: two words of pid, one word of path length and
  // 512 words, or 1024 bytes, of path. A reply shorter than the first three words is rejected
  // below, as the pid and length could not be read from it.
  std::vector<int16_t> values(2 + 1 + 512);
  int16_t len = 0;
  if (PROCESS_GETINFOLIST_(cpu, &pin, nullptr, 0, nullptr, attrs, 2, values.data(), static_cast<int16_t>(values.size()),
                           &len) != PI_OK ||
      len < 3)
    return;
  const char* v = reinterpret_cast<const char*>(values.data());
  // The PIN may have passed to another process since the record was taken. Without this comparison
  // the row could show the path of an unrelated program.
  if (be_get_i32(v, 0) != oss_pid) return;
  // The path length is held to what was really returned: len counts words, and the pid and length
  // take the first 6 bytes. With len 10 there are 20 bytes, so at most 14 belong to the path, even
  // if the length word says 20.
  int n = std::min<int>(be_get_u16(v, 4), 2 * len - 6);
  // Accepts an absolute path only. The copy that follows is cut to the width of the row field, so
  // a longer path loses its end.
  if (n <= 0 || v[6] != '/') return;
  std::memcpy(b + R::OSS_PATH_NAME.at(), v + 6, static_cast<size_t>(std::min(n, R::OSS_PATH_NAME.width)));
}

}  // namespace

// Rebuilds the table that KAVO_MPROCESS_SQL_RECORD searches, from the elements of readings_b. It
// has to run after readings_b holds the new window and before the first lookup for that window.
// Releasing the table first keeps records of an earlier window from being found; the walk starts
// from index -1, before the first element.
void KAVO_MPROCESS_BUILD_XREF(UT_CMEAS& shared) {
  UT_FARRAY_RELEASE(shared.records);
  int32_t index = -1;
  void* p = nullptr;
  void* stored = nullptr;
  while (LB_AMS_GET_NEXT_ELEMENT(shared.readings_b, index, p)) UT_FARRAY_ADD(shared.records, p, stored);
}

// The key is the 4 bytes that begin at the process record's 16-bit CPU number, so it also takes in
// the two bytes behind it. A change to the layout there must keep matching the key of the table.
// Returns null when the window has no SQL record for the process, which KAVO_MPROCESS_LOAD_ITEM
// accepts.
const uint8_t* KAVO_MPROCESS_SQL_RECORD(UT_CMEAS& shared, const uint8_t* process) {
  void* found = nullptr;
  if (!UT_FARRAY_SEARCH(shared.records, process + MEAS_PROCESS_CPU, 4, found)) return nullptr;
  return static_cast<const uint8_t*>(found);
}

// Fills one row of the reply from the process record r. The row b must be blank on entry, because
// fields whose condition is not met (ancestor, OSS id and path, SQL figures) are not written at
// all. The order of the calls hardly matters, except that the OSS path is tested after it has been
// written and the SQL figures need w.
void KAVO_MPROCESS_LOAD_ITEM(const uint8_t* r, int16_t found, const uint8_t* sql, int64_t window_length, char* b) {
  // A record without an interval (a process's first reading of the master
  // measurement, whose counters are all 0) takes the window's length.
  const int64_t interval = MENTITY_I64(r, MEAS_PROCESS_DELTA_TIME);
  // This choice sets the divisor for the whole row apart from the SQL figures that use their own.
  // With a window of 15000000, a record counted over 12000000 divides by 12000000, while one with
  // 0 or a negative interval divides by 15000000.
  MENTITY_FIGURES w(b, interval > 0 ? interval : window_length);
  w.count(R::CPU, MENTITY_I16(r, MEAS_PROCESS_CPU));
  w.count(R::PIN, MENTITY_I16(r, MEAS_PROCESS_PIN));
  w.text(R::PROCESS_NAME, r + MEAS_PROCESS_PROCESS_NAME, 8);
  MENTITY_FILE_NAME(r + MEAS_PROCESS_PROGRAM_FILE, b, R::PROGRAM_FILE_NAME);
  device_class(r, b);
  code_type(r, b);
  w.count(R::INITIAL_PRIORITY, MENTITY_I16(r, MEAS_PROCESS_INITIAL_PRIORITY));
  w.busy(R::CPU_BUSY_TIME_PCT, R::CPU_BUSY_TIME, MENTITY_I64(r, MEAS_PROCESS_CPU_BUSY_TIME));
  w.busy(R::READY_TIME_PCT, R::READY_TIME, MENTITY_I64(r, MEAS_PROCESS_READY_TIME));
  w.busy(R::MEMORY_QUEUE_TIME_PCT, R::MEMORY_QUEUE_TIME, MENTITY_I64(r, MEAS_PROCESS_MEMQ_TIME));
  w.rate(R::DISPATCHES_RATE, R::DISPATCHES, MENTITY_I32(r, MEAS_PROCESS_DISPATCHES));
  w.rate(R::PAGE_FAULTS_RATE, R::PAGE_FAULTS, MENTITY_I32(r, MEAS_PROCESS_PAGE_FAULTS));
  // A queue time adds up the time of all entries in the queue, so dividing it by the interval
  // gives the average depth: 30000000 over an interval of 15000000 is a depth of 2.
  w.depth(R::PRESENT_PAGES_QUEUE_TIME_DEPTH, R::PRESENT_PAGES_QUEUE_TIME,
          MENTITY_I64(r, MEAS_PROCESS_PRESENT_PAGES_QTIME));
  // A maximum is a peak and not a sum over the interval, so it goes out undivided, as do the other
  // maxima below.
  w.count(R::PRESENT_PAGES_MAXIMUM, MENTITY_I16(r, MEAS_PROCESS_PRESENT_PAGES_MAX));
  w.depth(R::EXTENDED_SEGMENTS_QUEUE_TIME_DEPTH, R::EXTENDED_SEGMENTS_QUEUE_TIME,
          MENTITY_I64(r, MEAS_PROCESS_EXTSEG_QTIME));
  w.count(R::EXTENDED_SEGMENTS_MAXIMUM, MENTITY_I16(r, MEAS_PROCESS_EXTSEG_MAX));
  w.rate(R::VSEMS_RATE, R::VSEMS, MENTITY_I32(r, MEAS_PROCESS_VSEM_WAITS));
  w.depth(R::RECEIVE_QUEUE_TIME_DEPTH, R::RECEIVE_QUEUE_TIME, MENTITY_I64(r, MEAS_PROCESS_RECEIVE_QTIME));
  w.count(R::RECEIVE_QUEUE_LENGTH_MAXIMUM, MENTITY_I16(r, MEAS_PROCESS_RECEIVE_QMAX));
  w.rate(R::MESSAGES_SENT_RATE, R::MESSAGES_SENT, MENTITY_I32(r, MEAS_PROCESS_MESSAGES_SENT));
  w.rate(R::SENT_BYTES_RATE, R::SENT_BYTES, bytes(r, MEAS_PROCESS_BYTES_SENT, MEAS_PROCESS_BYTES_SENT_SHORT));
  w.rate(R::RETURNED_BYTES_RATE, R::RETURNED_BYTES,
         bytes(r, MEAS_PROCESS_BYTES_RETURNED, MEAS_PROCESS_BYTES_RETURNED_SHORT));
  w.rate(R::MESSAGES_RECEIVED_RATE, R::MESSAGES_RECEIVED, MENTITY_I32(r, MEAS_PROCESS_MESSAGES_RECEIVED));
  w.rate(R::RECEIVED_BYTES_RATE, R::RECEIVED_BYTES,
         bytes(r, MEAS_PROCESS_BYTES_RECEIVED, MEAS_PROCESS_BYTES_RECEIVED_SHORT));
  w.rate(R::REPLY_BYTES_RATE, R::REPLY_BYTES, bytes(r, MEAS_PROCESS_REPLY_BYTES, MEAS_PROCESS_REPLY_BYTES_SHORT));
  // The row's MCB fields and its failed allocations are fed from the record's MQC counters; the
  // two sets of names differ but are paired here.
  w.rate(R::MCB_ALLOCATED_RATE, R::MCB_ALLOCATED, MENTITY_I32(r, MEAS_PROCESS_MQC_ALLOCATED));
  w.rate(R::ALLOCATIONS_FAILED_RATE, R::ALLOCATIONS_FAILED, MENTITY_I32(r, MEAS_PROCESS_MQC_FAILED));
  w.depth(R::MCB_IN_USE_QUEUE_TIME_DEPTH, R::MCB_IN_USE_QUEUE_TIME, MENTITY_I64(r, MEAS_PROCESS_MQC_INUSE_TIME));
  w.count(R::MCB_IN_USE_MAXIMUM, MENTITY_I16(r, MEAS_PROCESS_MQC_INUSE_MAX));
  w.rate(R::CHECKPOINTS_RATE, R::CHECKPOINTS, MENTITY_I32(r, MEAS_PROCESS_CHECKPOINTS));
  // The record holds the process's group and user each as a 16-bit number;
  // it has no creator accessor id of its own, so that field stays blank.
  MENTITY_USER_ID(MENTITY_I16(r, MEAS_PROCESS_GROUP_ID), MENTITY_I16(r, MEAS_PROCESS_USER_ID), b, R::USER_ID);
  w.busy(R::ACCELERATED_BUSY_TIME_PCT, R::ACCELERATED_BUSY_TIME, MENTITY_I64(r, MEAS_PROCESS_ACCEL_BUSY_TIME));
  w.busy(R::TNS_BUSY_TIME_PCT, R::TNS_BUSY_TIME, MENTITY_I64(r, MEAS_PROCESS_TNS_BUSY_TIME));
  w.rate(R::COMPATIBILITY_TRAPS_RATE, R::COMPATIBILITY_TRAPS, MENTITY_I32(r, MEAS_PROCESS_COMPAT_TRAPS));
  // This reads the same flag as code_type, but ACCELERATED and NATIVE are set independently of
  // each other: a record with both flags shows 'T' in both fields, while its code type is '2'.
  b[R::ACCELERATED.at()] = MENTITY_I16(r, MEAS_PROCESS_ACCEL_FLAG) != 0 ? 'T' : 'F';
  int16_t ancestor_cpu = MENTITY_I16(r, MEAS_PROCESS_ANCESTOR_CPU);
  // The record marks a missing ancestor with CPU -1. The test cannot be for 0, because 0 is a
  // valid CPU number. Without an ancestor all three fields stay blank.
  if (ancestor_cpu != -1) {
    int16_t ancestor_pin = MENTITY_I16(r, MEAS_PROCESS_ANCESTOR_PIN);
    w.count(R::ANCESTOR_CPU, ancestor_cpu);
    w.count(R::ANCESTOR_PIN, ancestor_pin);
    MENTITY_PROCESS_NAME3(ancestor_cpu, ancestor_pin, r + MEAS_PROCESS_ANCESTOR_NAME2,
                          MENTITY_TRIMMED(r, MEAS_PROCESS_ANCESTOR_NAME2, 8), r + MEAS_PROCESS_ANCESTOR_NAME,
                          MENTITY_TRIMMED(r, MEAS_PROCESS_ANCESTOR_NAME, 8), b, R::ANCESTOR_PROCESS_NAME);
  }
  w.busy(R::TNSR_BUSY_TIME_PCT, R::TNSR_BUSY_TIME, MENTITY_I64(r, MEAS_PROCESS_NATIVE_BUSY_TIME));
  b[R::NATIVE.at()] = MENTITY_I16(r, MEAS_PROCESS_NATIVE_FLAG) != 0 ? 'T' : 'F';
  {
    char text[64];
    int16_t n = 0;
    // The limit passed is the width of the row field and not the size of text, so widening
    // HOME_TERMINAL past 64 needs a larger buffer here. The length n starts at 0 and alone decides
    // how much is copied, as text itself is not initialized.
    UT_LOAD_FILE_NAME_MEASURE(r + MEAS_PROCESS_HOMETERM, reinterpret_cast<const char*>(r + MEAS_PROCESS_HOMETERM_NODE),
                              MENTITY_TRIMMED(r, MEAS_PROCESS_HOMETERM_NODE, 8), text,
                              static_cast<int16_t>(R::HOME_TERMINAL.width), &n);
    w.text(R::HOME_TERMINAL, text, n);
  }
  // The cast reads the 16 bits as unsigned: a page size of 32768 would otherwise come out as
  // -32768.
  w.count(R::PAGE_SIZE_IN_BYTES, static_cast<uint16_t>(MENTITY_I16(r, MEAS_PROCESS_PAGE_SIZE)));
  w.rate(R::SEGMENT_ALLOCATION_CALLS_RATE, R::SEGMENT_ALLOCATION_CALLS, MENTITY_I32(r, MEAS_PROCESS_SEGMENT_ALLOCS));
  w.rate(R::FILE_OPEN_CALLS_RATE, R::FILE_OPEN_CALLS, MENTITY_I32(r, MEAS_PROCESS_FILE_OPENS));
  w.rate(R::FILE_INFORMATION_CALLS_RATE, R::FILE_INFORMATION_CALLS, MENTITY_I32(r, MEAS_PROCESS_FILE_INFOS));
  w.rate(R::TRANSACTIONS_BEGUN_RATE, R::TRANSACTIONS_BEGUN, MENTITY_I32(r, MEAS_PROCESS_TX_BEGUN));
  w.rate(R::TRANSACTIONS_ABORTED_RATE, R::TRANSACTIONS_ABORTED, MENTITY_I32(r, MEAS_PROCESS_TX_ABORTED));
  w.text(R::DEVICE_NAME, r + MEAS_PROCESS_DEVICE_NAME, 8);
  // The gauges are written as they stand, without a rate, here and for the pair at 392 and 396.
  w.count(R::UNNAMED_374, MENTITY_I32(r, MEAS_PROCESS_GAUGE_374));
  w.count(R::UNNAMED_378, MENTITY_I32(r, MEAS_PROCESS_GAUGE_378));
  w.depth(R::ABSOLUTE_SEGMENTS_QUEUE_TIME_DEPTH, R::ABSOLUTE_SEGMENTS_QUEUE_TIME,
          MENTITY_I64(r, MEAS_PROCESS_ABSSEG_QTIME));
  w.count(R::ABSOLUTE_SEGMENTS_MAXIMUM, MENTITY_I16(r, MEAS_PROCESS_ABSSEG_MAX));
  w.count(R::UNNAMED_392, MENTITY_I32(r, MEAS_PROCESS_GAUGE_392));
  w.count(R::UNNAMED_396, MENTITY_I32(r, MEAS_PROCESS_GAUGE_396));
  w.depth(R::MESSAGES_SENT_QUEUE_TIME_DEPTH, R::MESSAGES_SENT_QUEUE_TIME, MENTITY_I64(r, MEAS_PROCESS_MSGSENT_QTIME));
  w.count(R::MESSAGES_SENT_QUEUE_MAXIMUM, MENTITY_I16(r, MEAS_PROCESS_MSGSENT_QMAX));
  // The control byte counters are read in their 64-bit form alone; the fallback of bytes() applies
  // to the four data byte counters further up.
  w.rate(R::CONTROL_BYTES_SENT_RATE, R::CONTROL_BYTES_SENT, MENTITY_I64(r, MEAS_PROCESS_CTL_BYTES_SENT));
  w.rate(R::CONTROL_BYTES_RETURNED_RATE, R::CONTROL_BYTES_RETURNED, MENTITY_I64(r, MEAS_PROCESS_CTL_BYTES_RETURNED));
  w.rate(R::CONTROL_BYTES_RECEIVED_RATE, R::CONTROL_BYTES_RECEIVED, MENTITY_I64(r, MEAS_PROCESS_CTL_BYTES_RECEIVED));
  w.rate(R::CONTROL_BYTES_REPLIED_RATE, R::CONTROL_BYTES_REPLIED, MENTITY_I64(r, MEAS_PROCESS_CTL_BYTES_REPLIED));
  int32_t oss_pid = MENTITY_I32(r, MEAS_PROCESS_OSS_PID);
  // A pid of 0 means the process has no OSS identity, and both OSS identity fields stay blank. The
  // terminal and name server counters below are written in either case.
  if (oss_pid != 0) {
    w.count(R::OSS_PROCESS_ID, oss_pid);
    MENTITY_PATH_NAME(r + MEAS_PROCESS_PROGRAM_FILE, b, R::OSS_PATH_NAME);
    // An OSS path begins with '/', so a blank first byte shows that no path came from the record's
    // file name. Only then is the process itself asked, which costs a system call for the row.
    if (b[R::OSS_PATH_NAME.at()] == ' ') live_path(r, oss_pid, b);
  }
  w.rate(R::OSS_TERMINAL_WRITES_RATE, R::OSS_TERMINAL_WRITES, MENTITY_I32(r, MEAS_PROCESS_OSS_TTY_WRITES));
  w.rate(R::OSS_TERMINAL_READS_RATE, R::OSS_TERMINAL_READS, MENTITY_I32(r, MEAS_PROCESS_OSS_TTY_READS));
  w.rate(R::OSS_TERMINAL_BYTES_WRITTEN_RATE, R::OSS_TERMINAL_BYTES_WRITTEN,
         MENTITY_I64(r, MEAS_PROCESS_OSS_TTY_BYTES_WRITTEN));
  w.rate(R::OSS_TERMINAL_BYTES_READ_RATE, R::OSS_TERMINAL_BYTES_READ, MENTITY_I64(r, MEAS_PROCESS_OSS_TTY_BYTES_READ));
  w.busy(R::OSS_TERMINAL_WAIT_TIME_PCT, R::OSS_TERMINAL_WAIT_TIME, MENTITY_I64(r, MEAS_PROCESS_OSS_TTY_WAIT));
  w.rate(R::OSS_NULL_OPERATIONS_RATE, R::OSS_NULL_OPERATIONS, MENTITY_I64(r, MEAS_PROCESS_OSS_NULL_OPS));
  w.rate(R::OSS_NAME_SERVER_CALLS_RATE, R::OSS_NAME_SERVER_CALLS, MENTITY_I32(r, MEAS_PROCESS_OSS_NS_CALLS));
  w.rate(R::OSS_NAME_SERVER_REQUESTS_RATE, R::OSS_NAME_SERVER_REQUESTS, MENTITY_I32(r, MEAS_PROCESS_OSS_NS_REQUESTS));
  w.rate(R::OSS_NAME_SERVER_MESSAGE_BYTES_RATE, R::OSS_NAME_SERVER_MESSAGE_BYTES,
         MENTITY_I64(r, MEAS_PROCESS_OSS_NS_BYTES));
  w.rate(R::OSS_NAME_SERVER_REDIRECTIONS_RATE, R::OSS_NAME_SERVER_REDIRECTIONS,
         MENTITY_I32(r, MEAS_PROCESS_OSS_NS_REDIRECTS));
  w.busy(R::OSS_NAME_SERVER_WAIT_TIME_PCT, R::OSS_NAME_SERVER_WAIT_TIME, MENTITY_I64(r, MEAS_PROCESS_OSS_NS_WAIT));
  // Both values are held because each is used twice: the rate and the percentage divide by the
  // interval, the average divides the wait by the launches.
  int64_t launches = MENTITY_I32(r, MEAS_PROCESS_LAUNCHES), launch_wait = MENTITY_I64(r, MEAS_PROCESS_LAUNCH_WAIT);
  w.rate(R::LAUNCHES_RATE, R::LAUNCHES, launches);
  w.busy(R::LAUNCH_WAIT_TIME_PCT, R::LAUNCH_WAIT_TIME, launch_wait);
  w.per_op(R::LAUNCH_AVERAGE_TIME, launch_wait, launches);
  w.busy(R::OPEN_AND_CLOSE_WAIT_TIME_PCT, R::OPEN_AND_CLOSE_WAIT_TIME, MENTITY_I64(r, MEAS_PROCESS_OPEN_CLOSE_WAIT));
  // -1 is the true value of found, so the test is for -1 and not for any nonzero value. The null
  // test is needed as well, since sql_fields reads the record at once.
  if (found == -1 && sql != nullptr) sql_fields(sql, w, b);
}

// The work is done by the handler shared by the MENTITY requests; the number selects this
// request's entry. The result is dereferenced untested, so the member table must keep an entry for
// 325.
int16_t KAVO_MPROCESS_CMD(CONTEXT_CONTROL* control, const char* request, int32_t request_length, char* block,
                          int16_t* block_length) {
  return KAVO_MENTITY_CMD(*MENTITY_MEMBER_OF(325), control, request, request_length, block, block_length);
}
