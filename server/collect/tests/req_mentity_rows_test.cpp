// The rows of the Measure entity requests 321 to 325, field by field from
// records made here: the process row with and without its SQL process
// record and the cross-reference it is found in, the file row's $RECEIVE
// and socket branches, the disk-file and disk-open rows, the SQL statement
// row, and division by zero and windows shorter than a second in each.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "collect/req_mentity.h"
#include "collect/tests/req_block_table.h"
#include "platform/base/bigendian.h"
#include "platform/measure/meas_layout.h"
#include "runtime/lb_ams.h"
#include "testing/node_fixture.h"
#include "util/ut_filename.h"
#include "wire/layouts/wire_layouts.h"
#include "wire/wire_dispatch.h"

namespace {

using Rec = std::vector<uint8_t>;

// Makes a zeroed record of any of the entities here with its interval, in microseconds, at byte
// 18. The length must be at least 26 for the 8-byte value to fit.
Rec record(int length, int64_t interval) {
  Rec r(static_cast<size_t>(length), 0);
  be_put_i64(r.data(), 18, interval);
  return r;
}
// Writes a fixed-width field without a terminator, padding with blanks or cutting at the width. An
// empty text thus gives blanks, which is not the same as the zeros record() leaves behind.
void text(Rec& r, int offset, const std::string& t, int width) {
  std::string v = t;
  v.resize(static_cast<size_t>(width), ' ');
  std::memcpy(r.data() + offset, v.data(), static_cast<size_t>(width));
}
// Stores a name in the internal form the records carry, converted from its external text.
// ASSERT_EQ needs a function that returns void, and on a failure it leaves only this helper: the
// calling test goes on.
void file(Rec& r, int offset, const std::string& name) {
  ASSERT_EQ(0, UT_FILENAME_TO_OLDLOCAL(name.data(), static_cast<int16_t>(name.size()), r.data() + offset)) << name;
}

std::string f(const std::string& b, const WIRE_FIELD& w) {
  return b.substr(static_cast<size_t>(w.at()), static_cast<size_t>(w.width));
}
// Strips blanks at the end only. Leading zeros remain and still have to match, and a field that is
// wholly blank becomes the empty string.
std::string rtrim(std::string t) {
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

struct CASE {
  const WIRE_FIELD& field;
  const char* want;  // the field without its trailing blanks; "" blank
};
// Compares the whole field after trimming, not a prefix, so a stray character or zero byte behind
// the value makes the case fail. A mismatch doesn't stop the loop, and each one is reported with
// its field name.
void expect(const std::string& b, std::initializer_list<CASE> cases) {
  for (const CASE& c : cases) EXPECT_EQ(rtrim(f(b, c.field)), c.want) << c.field.name;
}

// gtest builds a new fixture object for each test, so every test here starts with a node of its
// own.
class MentityRows : public ::testing::Test {
 protected:
  TestNode node;
};

// ---- 325 ----------------------------------------------------------------

Rec process(int16_t cpu, int16_t pin, int64_t interval) {
  Rec r = record(MEAS_LEN_PROCESS, interval);
  be_put_i16(r.data(), MEAS_PROCESS_CPU, cpu);
  be_put_i16(r.data(), MEAS_PROCESS_PIN, pin);
  text(r, MEAS_PROCESS_PROCESS_NAME, "", 8);
  be_put_i16(r.data(), MEAS_PROCESS_ANCESTOR_CPU, -1);
  return r;
}
// CPU and PIN are what ties this record to its process, so a test that pairs the two passes the
// same numbers to both helpers.
Rec sqlproc(int16_t cpu, int16_t pin, int64_t interval) {
  Rec r = record(MEAS_LEN_SQLPROC, interval);
  be_put_i16(r.data(), MEAS_SQLPROC_CPU, cpu);
  be_put_i16(r.data(), MEAS_SQLPROC_PIN, pin);
  return r;
}
// The flag and the pointer are always set together: -1 with a SQL record, 0 with null. The window
// is in microseconds and separate from the intervals inside the records.
std::string process_row(const Rec& p, const Rec* sql, int64_t window) {
  std::string b(L325::LENGTH, ' ');
  KAVO_MPROCESS_LOAD_ITEM(p.data(), sql ? -1 : 0, sql ? sql->data() : nullptr, window, b.data());
  return b;
}

// The figures divide by the interval the sampler counted them over, not by
// the window the requests timed: under load the window closes later or
// earlier than the record's interval, and a single-threaded process would
// show more than 100 % busy.
TEST_F(MentityRows, ProcessFiguresOverTheRecordsInterval) {
  namespace R = L325;
  Rec p = process(1, 4321, 4000000);  // its interval: 4 s; the window: 3 s
  uint8_t* r = p.data();
  text(p, MEAS_PROCESS_PROCESS_NAME, "$BURN", 8);
  file(p, MEAS_PROCESS_PROGRAM_FILE, "$DATA.APP.BURNER");
  be_put_i16(r, MEAS_PROCESS_INITIAL_PRIORITY, 150);
  be_put_i64(r, MEAS_PROCESS_CPU_BUSY_TIME, 3000000);  // 75 % of the interval
  // 40000 of 4000000 microseconds is 1 percent, and the 800 dispatches below come to 200 a second
  // over the same 4 seconds.
  be_put_i64(r, MEAS_PROCESS_READY_TIME, 40000);
  be_put_i32(r, MEAS_PROCESS_DISPATCHES, 800);
  be_put_i64(r, MEAS_PROCESS_RECEIVE_QTIME, 6000000);  // 1.5 waiting on average
  be_put_i16(r, MEAS_PROCESS_RECEIVE_QMAX, 7);
  // Sent bytes: the 64-bit counter. Returned bytes: only the 32-bit one,
  // above 2^31 (unsigned). Received: both, the 64-bit one wins.
  be_put_i64(r, MEAS_PROCESS_BYTES_SENT, 8000000000LL);
  be_put_i32(r, MEAS_PROCESS_BYTES_SENT_SHORT, 5);
  // The cast carries the bit pattern through the signed writer. Read as unsigned it is 4294967280;
  // read as signed it would be -16.
  be_put_i32(r, MEAS_PROCESS_BYTES_RETURNED_SHORT, static_cast<int32_t>(0xFFFFFFF0u));
  be_put_i64(r, MEAS_PROCESS_BYTES_RECEIVED, 400);
  be_put_i32(r, MEAS_PROCESS_BYTES_RECEIVED_SHORT, 999);
  be_put_i16(r, MEAS_PROCESS_GROUP_ID, 255);
  be_put_i16(r, MEAS_PROCESS_USER_ID, 3);
  be_put_i16(r, MEAS_PROCESS_NATIVE_FLAG, -1);
  be_put_i64(r, MEAS_PROCESS_NATIVE_BUSY_TIME, 3000000);
  be_put_i16(r, MEAS_PROCESS_PAGE_SIZE, 4096);
  be_put_i32(r, MEAS_PROCESS_GAUGE_374, 11);
  be_put_i32(r, MEAS_PROCESS_GAUGE_396, 44);
  be_put_i32(r, MEAS_PROCESS_LAUNCHES, 4);
  // Three figures come from this one value: 2 of 4 seconds is 50 percent, 2 seconds over 4
  // launches is 0.5 s each, and the launches themselves run at 1.00 a second.
  be_put_i64(r, MEAS_PROCESS_LAUNCH_WAIT, 2000000);
  // A process id other than 0 is what brings out the OSS fields. The path is then made from the
  // program file's name: $DATA.APP.BURNER becomes /G/data/app/burner.
  be_put_i32(r, MEAS_PROCESS_OSS_PID, 4321);
  std::string b = process_row(p, nullptr, 3000000);
  expect(b, {
                {R::CPU, "01"},
                {R::PIN, "04321"},
                {R::PROCESS_NAME, "$BURN"},
                {R::PROGRAM_FILE_NAME, "$DATA.APP.BURNER"},
                {R::DEVICE_CLASS, "02"},
                {R::PROGRAM_CODE_TYPE, "3"},
                {R::PROGRAM_CODE_TYPE_TEXT, "TNSR - Native RISC"},
                {R::INITIAL_PRIORITY, "00150"},
                {R::CPU_BUSY_TIME_PCT, "00000075.00"},
                {R::CPU_BUSY_TIME, "0000000000003.000000"},
                {R::READY_TIME_PCT, "00000001.00"},
                {R::DISPATCHES_RATE, "00000000000000200.00"},
                {R::DISPATCHES, "00000000000000000800"},
                {R::RECEIVE_QUEUE_TIME_DEPTH, "00000000000000001.50"},
                {R::RECEIVE_QUEUE_LENGTH_MAXIMUM, "0000000007"},
                {R::SENT_BYTES, "00000000008000000000"},
                {R::SENT_BYTES_RATE, "00000002000000000.00"},
                {R::RETURNED_BYTES, "00000000004294967280"},
                {R::RECEIVED_BYTES, "00000000000000000400"},
                {R::USER_ID, "255,3"},
                {R::CREATOR_USER_ID, ""},
                {R::ACCELERATED, "F"},
                {R::NATIVE, "T"},
                {R::TNSR_BUSY_TIME_PCT, "00000075.00"},
                {R::ANCESTOR_CPU, ""},  // no ancestor
                {R::ANCESTOR_PIN, ""},
                {R::ANCESTOR_PROCESS_NAME, ""},
                {R::PAGE_SIZE_IN_BYTES, "0000004096"},
                {R::UNNAMED_374, "0000000011"},
                {R::UNNAMED_396, "0000000044"},
                {R::LAUNCHES_RATE, "00000001.00"},
                {R::LAUNCH_WAIT_TIME_PCT, "00000000000000050.00"},
                {R::LAUNCH_AVERAGE_TIME, "0000000000000.500000"},
                {R::OSS_PROCESS_ID, "0000004321"},
                {R::OSS_PATH_NAME, "/G/data/app/burner"},
                // No SQL process record: the SQL fields stay blank.
                {R::SQL_OBJECT_RECOMPILATIONS, ""},
                {R::SQL_OPENS_RATE, ""},
                {R::SQL_OPEN_AVERAGE_TIME, ""},
            });
  // A burner on one core all its interval: 100 % whatever the window.
  be_put_i64(r, MEAS_PROCESS_CPU_BUSY_TIME, 4000000);
  // Windows shorter than, equal to and longer than the record's interval must all give the same
  // row. Dividing by the first one would show 102.56 percent, and dividing by the last would bring
  // the dispatches down to about 66 a second.
  for (int64_t window : {3900000LL, 4000000LL, 4100000LL, 12000000LL}) {
    SCOPED_TRACE(window);
    expect(process_row(p, nullptr, window), {{R::CPU_BUSY_TIME_PCT, "00000100.00"},
                                             {R::DISPATCHES_RATE, "00000000000000200.00"}});
  }
}

TEST_F(MentityRows, ProcessBranchesAncestorGuardianAcceleratedAndTheSqlRecord) {
  namespace R = L325;
  Rec p = process(0, 77, 10000000);
  uint8_t* r = p.data();
  be_put_i16(r, MEAS_PROCESS_ACCEL_FLAG, 1);
  be_put_i16(r, MEAS_PROCESS_NATIVE_FLAG, -1);  // accelerated wins
  // The ancestor has a CPU and a PIN but its name is left as zeros. That counts as unnamed, so the
  // name field shows "02,00300".
  be_put_i16(r, MEAS_PROCESS_ANCESTOR_CPU, 2);
  be_put_i16(r, MEAS_PROCESS_ANCESTOR_PIN, 300);
  be_put_i32(r, MEAS_PROCESS_OSS_PID, 0);
  // The 2-second interval differs from the 10 seconds of the process and the window, so the
  // expected rates tell which divisor was used: the same count of 20 gives 2.00 over the window
  // and 10.00 over this interval.
  Rec q = sqlproc(0, 77, 2000000);  // the SQL record's own interval: 2 s
  be_put_i16(q.data(), MEAS_SQLPROC_OBJ_RECOMPILES, 20);
  // One second over 20 recompilations averages 0.05 s.
  be_put_i64(q.data(), MEAS_SQLPROC_OBJ_RECOMPILE_TIME, 1000000);
  be_put_i16(q.data(), MEAS_SQLPROC_STMT_RECOMPILES, 20);
  be_put_i16(q.data(), MEAS_SQLPROC_EXEC_CREATES, 4);
  // One second is 50 percent of the SQL record's 2-second interval, and shared among 4 creations
  // it averages 0.25 s.
  be_put_i64(q.data(), MEAS_SQLPROC_EXEC_CREATE_TIME, 1000000);
  be_put_i16(q.data(), MEAS_SQLPROC_SQL_OPENS, 0);
  // Time without a single open: the average would divide by zero and has to be 0, while the total
  // still shows the 500 microseconds.
  be_put_i64(q.data(), MEAS_SQLPROC_SQL_OPEN_TIME, 500);
  std::string b = process_row(p, &q, 10000000);  // a 10-second window
  expect(b, {
                {R::PROGRAM_CODE_TYPE, "2"},
                {R::PROGRAM_CODE_TYPE_TEXT, "Accelerated"},
                {R::ACCELERATED, "T"},
                {R::ANCESTOR_CPU, "02"},
                {R::ANCESTOR_PIN, "00300"},
                {R::ANCESTOR_PROCESS_NAME, "02,00300"},  // unnamed: its CPU and PIN
                {R::HOME_TERMINAL, ""},
                {R::OSS_PROCESS_ID, ""},  // a Guardian process
                {R::OSS_PATH_NAME, ""},
                // Object recompilations over the window, the others over the
                // SQL record's interval.
                {R::SQL_OBJECT_RECOMPILATIONS_RATE, "00000000000000002.00"},
                {R::SQL_OBJECT_RECOMPILATIONS, "00000000000000000020"},
                {R::SQL_OBJECT_RECOMPILATION_TIME_AVG, "0000000000000.050000"},
                {R::SQL_STATEMENT_RECOMPILATIONS_RATE, "00000000000000010.00"},
                {R::SQL_EXECUTOR_PROCESS_CREATIONS_RATE, "00000002.00"},
                {R::SQL_EXECUTOR_PROCESS_CREATION_TIME_PCT, "00000000000000050.00"},
                {R::SQL_EXECUTOR_PROCESS_CREATION_AVERAGE, "0000000000000.250000"},
                {R::SQL_OPENS, "00000000000000000000"},
                {R::SQL_OPEN_AVERAGE_TIME, "0000000000000.000000"},  // no opens: 0
                {R::SQL_OPEN_TIME, "0000000000000.000500"},
            });
  // A named ancestor on another node.
  text(p, MEAS_PROCESS_ANCESTOR_NAME, "$PARENT", 8);
  // The second name field holds the node, which the row puts in front of the process name with a
  // dot between them.
  text(p, MEAS_PROCESS_ANCESTOR_NAME2, "\\FAR", 8);
  EXPECT_EQ(rtrim(f(process_row(p, nullptr, 10000000), R::ANCESTOR_PROCESS_NAME)), "\\FAR.$PARENT");
}

TEST_F(MentityRows, AnIntervalUnderASecondGivesZeroRatesAndStillTheTimes) {
  namespace R = L325;
  // At 0.9 seconds the rates are 0 rather than 55.56, but the shares still divide by the
  // microseconds: 450000 of 900000 is 50 percent.
  Rec p = process(0, 5, 900000);
  be_put_i32(p.data(), MEAS_PROCESS_PAGE_FAULTS, 50);
  be_put_i64(p.data(), MEAS_PROCESS_CPU_BUSY_TIME, 450000);
  std::string b = process_row(p, nullptr, 900000);
  expect(b, {{R::PAGE_FAULTS_RATE, "00000000.00"},
             {R::PAGE_FAULTS, "00000000000000000050"},
             {R::CPU_BUSY_TIME_PCT, "00000050.00"},
             {R::CPU_BUSY_TIME, "0000000000000.450000"}});
  // A record without an interval takes the window's; a window of 0 too:
  // every share 0.
  be_put_i64(p.data(), MEAS_PROCESS_DELTA_TIME, 0);
  // Now the window's 1.8 seconds are the divisor. The busy share uses them exactly, 450000 /
  // 1800000 = 25 percent, but the rate counts whole seconds: 50 faults over 1 second are 50.00,
  // not 27.78.
  b = process_row(p, nullptr, 1800000);
  expect(b, {{R::CPU_BUSY_TIME_PCT, "00000025.00"}, {R::PAGE_FAULTS_RATE, "00000050.00"}});
  // With neither an interval nor a window the share is 0, and the busy time itself is still
  // written.
  b = process_row(p, nullptr, 0);
  expect(b, {{R::CPU_BUSY_TIME_PCT, "00000000.00"}, {R::CPU_BUSY_TIME, "0000000000000.450000"}});
}

TEST_F(MentityRows, TheCrossReferenceHoldsTheWindowsFirstSqlRecordOfEachProcess) {
  UT_CMEAS shared{};
  LB_AMS_INIT(shared.readings_b);
  // The key is the 4 bytes that start at the CPU, which are the CPU and the PIN. A lookup
  // therefore needs both numbers to match.
  UT_FARRAY_INIT(shared.records, -4, MEAS_SQLPROC_CPU, MEAS_LEN_SQLPROC);
  // Stores a copy of the record in readings_b, where building the cross-reference looks for it. It
  // captures by reference, so it goes on working after the array is released and set up again
  // below.
  auto add = [&](const Rec& q) {
    int32_t index = -2;
    void* p = nullptr;
    LB_AMS_ALLOCATE(shared.readings_b, index, MEAS_LEN_SQLPROC, p);
    std::memcpy(p, q.data(), q.size());
  };
  // The first two describe one process and differ only in their opens, which shows which of them
  // was kept. The third has the same PIN on another CPU and must stay separate.
  Rec first = sqlproc(1, 300, 1000000), second = sqlproc(1, 300, 1000000), other = sqlproc(0, 300, 1000000);
  be_put_i16(first.data(), MEAS_SQLPROC_SQL_OPENS, 1);
  be_put_i16(second.data(), MEAS_SQLPROC_SQL_OPENS, 2);
  add(first);
  add(second);
  add(other);
  KAVO_MPROCESS_BUILD_XREF(shared);
  // Three records were added but they belong to two processes, so the second one for CPU 1, PIN
  // 300 adds no entry.
  EXPECT_EQ(shared.records.record_count, 2);
  // The lookup takes its key from a process record, whose other contents don't matter here. An
  // unknown process gives null, as PIN 301 shows below.
  const uint8_t* found = KAVO_MPROCESS_SQL_RECORD(shared, process(1, 300, 1000000).data());
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(be_get_i16(found, MEAS_SQLPROC_SQL_OPENS), 1);
  EXPECT_NE(KAVO_MPROCESS_SQL_RECORD(shared, process(0, 300, 1000000).data()), nullptr);
  EXPECT_EQ(KAVO_MPROCESS_SQL_RECORD(shared, process(1, 301, 1000000).data()), nullptr);
  // The next window's records replace this one's: the references held are
  // copies, so freeing the array leaves none pointing into it.
  LB_AMS_RELEASE(shared.readings_b);
  // The released array needs a new INIT before anything is added to it. The cross-reference isn't
  // reset here, because the next build has to drop the old entries by itself: the count below is
  // 1, not 3.
  LB_AMS_INIT(shared.readings_b);
  add(sqlproc(2, 9, 1000000));
  KAVO_MPROCESS_BUILD_XREF(shared);
  EXPECT_EQ(shared.records.record_count, 1);
  EXPECT_EQ(KAVO_MPROCESS_SQL_RECORD(shared, process(1, 300, 1000000).data()), nullptr);
  EXPECT_NE(KAVO_MPROCESS_SQL_RECORD(shared, process(2, 9, 1000000).data()), nullptr);
  // The references are copies with storage of their own, so they are released separately from the
  // readings.
  UT_FARRAY_RELEASE(shared.records);
  LB_AMS_RELEASE(shared.readings_b);
}

// ---- 323 ----------------------------------------------------------------

Rec open_file(int16_t file_number, int64_t interval) {
  Rec r = record(MEAS_LEN_FILE, interval);
  be_put_i16(r.data(), MEAS_FILE_OPENER_CPU, 2);
  be_put_i16(r.data(), MEAS_FILE_OPENER_PIN, 12345);
  be_put_i16(r.data(), MEAS_FILE_FILE_NUMBER, file_number);
  // These names have to be blank and not zero for a test that leaves them unset, like the TCP
  // address below. The file names are not touched and stay zero.
  for (int t : {MEAS_FILE_FILE_NODE, MEAS_FILE_OPENER_NAME, MEAS_FILE_DEVICE_NAME, MEAS_FILE_OPENER_DEVICE})
    text(r, t, "", 8);
  text(r, MEAS_FILE_TCP_ADDRESS, "", 16);
  return r;
}
std::string file_row(const Rec& r) {
  std::string b(L323::LENGTH, ' ');
  KAVO_MFILE_LOAD_ITEM(r.data(), b.data());
  return b;
}

TEST_F(MentityRows, FileRowOfANodeFileOpenedByAnUnnamedOssOpener) {
  namespace R = L323;
  // A file number other than 0 makes this an ordinary file, whose average operation time is taken
  // over its messages.
  Rec p = open_file(5, 2000000);
  uint8_t* r = p.data();
  file(p, MEAS_FILE_FILE_NAME, "$DATA.APP.F01");
  file(p, MEAS_FILE_OPENER_PROGRAM, "$DATA.APP.PROG");
  file(p, 260, "$DATA.APP.PROG");
  be_put_i16(r, MEAS_FILE_FILE_TYPE, 3);
  be_put_i16(r, MEAS_FILE_DEVICE_TYPE, 3);
  // Half a second is 25 percent of the 2-second interval, and over the 4 messages it averages
  // 0.125 s. Dividing by the single update would give 0.5.
  be_put_i64(r, MEAS_FILE_BUSY_TIME, 500000);  // 25 %
  be_put_i32(r, MEAS_FILE_READS, 10);
  be_put_i32(r, MEAS_FILE_UPDATES, 1);
  be_put_i32(r, MEAS_FILE_MESSAGES, 4);
  // The nonzero process id brings out the OSS columns, including the cache reads set below. The
  // TCP family stays 0, so the three socket columns are blank.
  be_put_i32(r, MEAS_FILE_OSS_PID, 12345);
  be_put_i64(r, MEAS_FILE_OSS_CACHE_READS, 6);
  be_put_i64(r, MEAS_FILE_BYTES_READ, 4096);
  be_put_i32(r, MEAS_FILE_OTHER_CALLS, 2);
  std::string b = file_row(p);
  expect(b, {
                {R::FILE_NAME, "$DATA.APP.F01"},
                {R::OPENER_CPU, "02"},
                {R::OPENER_PIN, "12345"},
                {R::OPENER_FILE_NUMBER, "00005"},
                {R::FILE_TYPE, "00003"},
                {R::FILE_TYPE_DESCRIPTION, "key-sequenced"},
                {R::FILE_BUSY_TIME_PCT, "00000025.00"},
                {R::FILE_BUSY_TIME, "0000000000000.500000"},
                {R::AVERAGE_OPERATION_TIME, "0000000000000.125000"},  // over its 4 messages
                {R::READS_RATE, "00000005.00"},
                {R::OPENER_PROCESS_NAME, "02,12345"},
                {R::OPENER_PROGRAM_NAME, "$DATA.APP.PROG"},
                {R::OSS_PATH_NAME, "/G/data/app/f01"},
                {R::OSS_PROCESS_ID, "0000012345"},
                {R::OSS_OPENER_PATH_NAME, "/G/data/app/prog"},
                {R::OSS_CACHE_READS, "00000000000000000006"},
                {R::TCP_FAMILY, ""},  // no socket
                {R::TCP_PORT, ""},
                {R::TCP_ADDRESS, ""},
                {R::READ_BYTES_RATE, "00002048.00"},
                {R::OTHER_CALLS, "00000000000000000002"},
            });
}

TEST_F(MentityRows, FileRowOfAReceiveAndOfASocketOfANamedGuardianOpener) {
  namespace R = L323;
  // File number 0 is $RECEIVE, where the updates count the replies. The average then divides by
  // these: 0.3 s over 3 replies is 0.1 s, where the 100 messages would give 0.003.
  Rec p = open_file(0, 1000000);
  uint8_t* r = p.data();
  text(p, MEAS_FILE_OPENER_NAME, "$SRV", 8);
  be_put_i64(r, MEAS_FILE_BUSY_TIME, 300000);
  be_put_i32(r, MEAS_FILE_UPDATES, 3);   // the replies
  be_put_i32(r, MEAS_FILE_MESSAGES, 100);
  be_put_i64(r, MEAS_FILE_OSS_CACHE_READS, 6);  // not shown without an OSS process id
  be_put_i16(r, MEAS_FILE_TCP_FAMILY, 2);
  // 50000 doesn't fit a signed 16-bit number and is stored as -15536, so the row writer has to
  // read the port as unsigned.
  be_put_i16(r, MEAS_FILE_TCP_PORT, static_cast<int16_t>(50000));
  text(p, MEAS_FILE_TCP_ADDRESS, "127.0.0.1", 16);
  std::string b = file_row(p);
  expect(b, {
                {R::AVERAGE_OPERATION_TIME, "0000000000000.100000"},  // over its 3 replies
                {R::OPENER_PROCESS_NAME, "$SRV"},
                {R::OSS_PROCESS_ID, ""},
                {R::OSS_PATH_NAME, ""},
                {R::OSS_OPENER_PATH_NAME, ""},
                {R::OSS_CACHE_READS_RATE, ""},
                {R::OSS_CACHE_READS, ""},
                {R::OSS_FLOW_CONTROLS, ""},
                {R::TCP_FAMILY, "00002"},
                {R::TCP_PORT, "50000"},
                {R::TCP_ADDRESS, "127.0.0.1"},
            });
  // No operations: the average is 0.
  be_put_i32(r, MEAS_FILE_UPDATES, 0);
  EXPECT_EQ(f(file_row(p), R::AVERAGE_OPERATION_TIME), "0000000000000.000000");
}

// ---- 321 and 322 --------------------------------------------------------

TEST_F(MentityRows, DiskFileRowAndALockWaitWithoutBlockedRequests) {
  namespace R = L321;
  Rec p = record(MEAS_LEN_DISK_FILE, 4000000);
  uint8_t* r = p.data();
  be_put_i16(r, MEAS_DISK_FILE_CPU, 1);
  be_put_i16(r, MEAS_DISK_FILE_FCB, 7);
  file(p, MEAS_DISK_FILE_FILE_NAME, "$DATA.APP.F07");
  be_put_i16(r, MEAS_DISK_FILE_FILE_TYPE, 3);
  be_put_i16(r, MEAS_DISK_FILE_FILE_CODE, 100);
  // This counter and the file size fill two different columns. Giving them different values would
  // expose a swap.
  be_put_i64(r, MEAS_DISK_FILE_SIZE_76, 55);
  be_put_i64(r, MEAS_DISK_FILE_FILE_SIZE, 28672);
  be_put_i64(r, MEAS_DISK_FILE_OPEN_QTIME, 2000000);
  be_put_i32(r, MEAS_DISK_FILE_REQUESTS, 400);
  // No blocked requests, yet 8000 microseconds of waiting: the average has to be 0 instead of
  // dividing by zero, and the total and the longest wait are still shown.
  be_put_i32(r, MEAS_DISK_FILE_REQUESTS_BLOCKED, 0);
  be_put_i64(r, MEAS_DISK_FILE_LOCK_WAIT_TIME, 8000);
  be_put_i64(r, MEAS_DISK_FILE_LOCK_WAIT_MAX, 3000);
  text(p, MEAS_DISK_FILE_DEVICE_NAME, "$DISK01", 8);
  // Five letters and three zero bytes. Trimming removes only blanks, so zeros copied into the
  // block would make the comparison with "POOL1" fail.
  std::memcpy(r + MEAS_DISK_FILE_STORAGE_POOL, "POOL1\0\0\0", 8);
  be_put_i32(r, MEAS_DISK_FILE_SQL_ROWS, 9);
  be_put_i16(r, MEAS_DISK_FILE_FILE_FORMAT, 2);
  be_put_i32(r, MEAS_DISK_FILE_OSS_CALLBACK_WRITES, 8);
  std::string b(L321::LENGTH, ' ');
  KAVO_MDISK_FILE_LOAD_ITEM(r, b.data());
  expect(b, {
                {R::FILE_NAME, "$DATA.APP.F07"},
                {R::MEASURED_CPU, "01"},
                {R::FILE_CONTROL_BLOCK, "0000000007"},
                {R::FILE_TYPE_DESCRIPTION, "key-sequenced"},
                {R::FILE_CODE, "00100"},
                {R::SIZE_COUNTER, "0000000000000000055"},
                {R::FILE_SIZE, "0000000000000028672"},
                {R::OPEN_QUEUE_TIME_DEPTH, "00000000.50"},
                {R::REQUESTS_RATE, "00000100.00"},
                {R::LOCK_WAIT_TIME_AVG, "0000.000000"},
                {R::LOCK_WAIT_TIME, "0000000000000.008000"},
                {R::LONGEST_LOCK_WAIT, "0000000000000.003000"},
                {R::PHYSICAL_DEVICE_NAME, "$DISK01"},
                {R::STORAGE_POOL, "POOL1"},  // no zero bytes in the block
                {R::SQL_ROWS, "0000000000000000009"},
                {R::FILE_FORMAT, "00002"},
                {R::OSS_PATH_NAME, "/G/data/app/f07"},
                {R::OSS_CALLBACK_WRITES_RATE, "00000002.00"},
            });
  // With 4 blocked requests the same 8000 microseconds average 2000, that is 0.002 s. A fresh
  // block is used, so nothing from the first row can pass for this result.
  be_put_i32(r, MEAS_DISK_FILE_REQUESTS_BLOCKED, 4);
  std::string c(L321::LENGTH, ' ');
  KAVO_MDISK_FILE_LOAD_ITEM(r, c.data());
  EXPECT_EQ(f(c, R::LOCK_WAIT_TIME_AVG), "0000.002000");
}

TEST_F(MentityRows, DiskOpenDriverTotalsAreInputPlusOutput) {
  namespace R = L322;
  Rec p = record(MEAS_LEN_DISK_OPEN, 2000000);
  uint8_t* r = p.data();
  be_put_i16(r, MEAS_DISK_OPEN_CPU, 0);
  be_put_i16(r, MEAS_DISK_OPEN_OPENER_CPU, 1);
  be_put_i16(r, MEAS_DISK_OPEN_OPENER_PIN, 303);
  be_put_i16(r, MEAS_DISK_OPEN_OCB, 4);
  // Only the node is given and no process name, so the row puts \FAR in front of the opener's CPU
  // and PIN.
  text(p, MEAS_DISK_OPEN_OPENER_NAME, "\\FAR", 8);
  file(p, MEAS_DISK_OPEN_FILE_NAME, "$DATA.APP.F40");
  // The record sets no total of its own: the row adds 6 inputs and 4 outputs to get 10, which is
  // 5.00 a second over 2 seconds.
  be_put_i32(r, MEAS_DISK_OPEN_DRIVER_INPUTS, 6);
  be_put_i32(r, MEAS_DISK_OPEN_DRIVER_OUTPUTS, 4);
  be_put_i16(r, MEAS_DISK_OPEN_COUNTER_TYPE, 2);
  // The count of blocked requests is left at 0, so the average is 0 while the total shows 0.0001
  // s.
  be_put_i64(r, MEAS_DISK_OPEN_LOCK_WAIT_TIME, 100);
  be_put_i64(r, MEAS_DISK_OPEN_SQL_OP_TIME, 200000);
  std::string b(L322::LENGTH, ' ');
  KAVO_MDISK_OPEN_LOAD_ITEM(r, b.data());
  expect(b, {
                {R::FILE_NAME, "$DATA.APP.F40"},
                {R::OPENER_PROCESS_NAME, "\\FAR.01,00303"},
                {R::OPENER_CPU, "01"},
                {R::OPENER_PIN, "00303"},
                {R::OPEN_CONTROL_BLOCK, "0000000004"},
                {R::DRIVER_TOTAL_CALLS_RATE, "00000005.00"},
                {R::DRIVER_TOTAL_CALLS, "00000000000000000010"},
                {R::DRIVER_INPUT_CALLS_RATE, "00000003.00"},
                {R::DRIVER_OUTPUT_CALLS, "00000000000000000004"},
                {R::RECORD_TYPE, "00002"},
                {R::LOCK_WAIT_TIME_AVG, "0000.000000"},  // no blocked requests
                {R::LOCK_WAIT_TIME, "0000000000000.000100"},
                {R::SQL_OPERATION_TIME_PCT, "00000010.00"},
                {R::OSS_PATH_NAME, "/G/data/app/f40"},
            });
}

// ---- 324 ----------------------------------------------------------------

TEST_F(MentityRows, SqlStatementBusyOverTheWindowRatesOverItsInterval) {
  namespace R = L324;
  Rec p = record(MEAS_LEN_SQLSTMT, 2000000);  // 2 s of a 4-second window
  uint8_t* r = p.data();
  be_put_i16(r, MEAS_SQLSTMT_CPU, 3);
  be_put_i16(r, MEAS_SQLSTMT_PIN, 44);
  text(p, MEAS_SQLSTMT_PROCESS_NAME, "", 8);
  file(p, 56, "$DATA.APP.SQLPROG");
  // The two bytes are the group and the user, shown as "8,1". The creator's bytes stay zero and
  // appear as "0,0", unlike in the process row above, where that field is blank.
  r[82] = 8;
  r[83] = 1;
  be_put_i16(r, MEAS_SQLSTMT_STATEMENT_INDEX, 12);
  text(p, MEAS_SQLSTMT_RUN_UNIT, "MOD.ST1", 128);
  // Calls divide by the record's own 2 seconds, giving 20 a second. The time per call needs no
  // interval: 1 second of busy time over 40 calls is 0.025 s.
  be_put_i64(r, MEAS_SQLSTMT_CALLS, 40);
  be_put_i64(r, MEAS_SQLSTMT_BUSY_TIME, 1000000);
  be_put_i16(r, MEAS_SQLSTMT_SORTS, 0);
  // Sort time without a sort, so the average has to be 0 and the total must still be written.
  be_put_i64(r, MEAS_SQLSTMT_SORT_TIME, 700);
  be_put_i16(r, MEAS_SQLSTMT_ANCESTOR_CPU, 0);
  be_put_i16(r, MEAS_SQLSTMT_ANCESTOR_PIN, 9);
  text(p, MEAS_SQLSTMT_ANCESTOR_NAME, "$TOP", 8);
  text(p, MEAS_SQLSTMT_ANCESTOR_NAME2, "", 8);
  std::string b(L324::LENGTH, ' ');
  KAVO_MSQLSTMT_LOAD_ITEM(r, 4000000, b.data());
  expect(b, {
                {R::CPU, "03"},
                {R::PIN, "00044"},
                {R::PROCESS_NAME, "03,00044"},
                {R::PROGRAM_FILE_NAME, "$DATA.APP.SQLPROG"},
                {R::USER_ID, "8,1"},
                {R::CREATOR_USER_ID, "0,0"},
                {R::RUN_UNIT, "MOD.ST1"},
                {R::STATEMENT_INDEX, "00012"},
                {R::CALLS_RATE, "00000000000000020.00"},
                // 1 s of a 4-second window (over its own 2 s it would be 50).
                {R::BUSY_TIME_PCT, "00000025.00"},
                {R::BUSY_TIME, "0000000000001.000000"},
                {R::SORT_TIME_AVG, "0000000000000.000000"},
                {R::SORT_TIME, "0000000000000.000700"},
                {R::ANCESTOR_PROCESS_NAME, "$TOP"},
                {R::OSS_PROCESS_ID, ""},  // a Guardian process
                {R::OSS_PATH_NAME, ""},
                {R::TIME_PER_CALL, "0000000000000.025000"},
            });
  // An OSS process, and a statement without calls.
  be_put_i32(r, MEAS_SQLSTMT_OSS_PID, 77);
  // The busy time of 1 second is still set, so the time per call would divide by zero here and has
  // to come out as 0.
  be_put_i64(r, MEAS_SQLSTMT_CALLS, 0);
  std::string c(L324::LENGTH, ' ');
  KAVO_MSQLSTMT_LOAD_ITEM(r, 4000000, c.data());
  expect(c, {{R::OSS_PROCESS_ID, "0000000077"},
             {R::OSS_PATH_NAME, "/G/data/app/sqlprog"},
             {R::TIME_PER_CALL, "0000000000000.000000"}});
}

// ---- lengths --------------------------------------------------------------

TEST(MentityLengths, EveryMemberHasTheBlockOfTheTableItsLayoutAndARowWriter) {
  // Walks the table of expected lengths and holds the dispatch table, the member table and the
  // reply layouts against it, so an entity whose lengths change in one of them only is caught
  // here.
  for (const REQ_BLOCK_CASE& c : REQ_MEASURE_BLOCK_CASES()) {
    SCOPED_TRACE(c.code);
    const DISPATCH_ENTRY* e = DISPATCH_LOOKUP(c.code);
    // Stops before the null pointer is used. It ends the whole test and not just this turn of the
    // loop, so the codes after a missing one go unchecked.
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->block_length, c.block);
    EXPECT_EQ(e->resend_length, c.n);
    EXPECT_EQ(e->run, DISPATCH_QUEUED);
    const MENTITY_MEMBER* m = MENTITY_MEMBER_OF(c.code);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->block_length, c.block);
    // A member without a row writer could be dispatched but would have nothing to fill its rows.
    EXPECT_NE(m->row, nullptr);
    // Code, length and resend have to agree in one and the same layout. A layout that matches by
    // code but has another length doesn't count.
    bool laid_out = false;
    for (const WIRE_LAYOUT* l : WIRE_REPLY_LAYOUTS)
      laid_out = laid_out || (l->code == c.code && l->length == c.block && l->resend == c.n);
    EXPECT_TRUE(laid_out);
  }
}

}  // namespace
