// The measurement-window requests 216, 214 and 210: the row writers around
// the record lengths their rows depend on, the sort codes of each request,
// and the window cycle of a request on the simulated Measure (node clock 20
// times as fast): start, windows, the cut to 50 rows, sorting, the forced
// window, refused names and the clean-up of a released context; and how
// often the disk request 320 reads the host's descriptors at a window's end.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "collect/col_measure.h"
#include "collect/req_mentity_cmd.h"
#include "collect/req_mwindow.h"
#include "collect/tests/req_block_table.h"
#include "collect/tests/req_test_util.h"
#include "platform/base/bigendian.h"
#include "platform/base/clock.h"
#include "platform/files/openers.h"
#include "platform/io/fileio.h"
#include "platform/measure/meas.h"
#include "platform/names/names.h"
#include "platform/time/time.h"
#include "testing/node_fixture.h"
#include "util/ut_cmeas.h"
#include "util/ut_filename.h"
#include "util/ut_measure.h"
#include "wire/layouts/wire_layouts.h"
#include "wire/wire_context.h"
#include "wire/wire_dispatch.h"
#include "wire/wire_header.h"

using namespace reqtest;

namespace {

std::string row_field(const std::string& row, const WIRE_FIELD& f) { return field(row, f); }

void put_name(std::vector<uint8_t>& r, int offset, const std::string& name) {
  uint8_t internal[24];
  ASSERT_EQ(0, FILENAME_TO_OLDFILENAME_(name.data(), static_cast<int16_t>(name.size()), internal)) << name;
  std::memcpy(r.data() + offset, internal, 24);
}
void put_text(std::vector<uint8_t>& r, int offset, const std::string& t) {
  std::memset(r.data() + offset, ' ', 8);
  std::memcpy(r.data() + offset, t.data(), std::min<size_t>(8, t.size()));
}

struct RowWriters : ::testing::Test {
  TestNode node{""};
};

// A 216 record of n bytes: every field a value of its own.
std::vector<uint8_t> disk_file_record(int n) {
  std::vector<uint8_t> r(400, 0);
  be_put_i64(r.data(), 18, 15000000);
  be_put_i16(r.data(), 44, 3);
  be_put_i16(r.data(), 46, 77);
  put_name(r, 48, "$DATA.APP.ORDERS");
  be_put_i16(r.data(), 72, 3);
  be_put_i16(r.data(), 74, 101);
  be_put_i64(r.data(), 84, 123456789);
  be_put_i64(r.data(), 96, 45000000);  // open queue time: 3 per interval
  for (int o = 106; o <= 130; o += 4) be_put_i32(r.data(), o, o);
  be_put_i32(r.data(), 130, 4);            // requests blocked
  be_put_i64(r.data(), 134, 10);           // lock wait time: 2 per blocked request
  be_put_i64(r.data(), 142, 1234567);
  put_text(r, 166, "ABCDEFGH");
  put_text(r, 174, "POOL1");
  be_put_i32(r.data(), 182, 9);
  be_put_i32(r.data(), 202, 55);
  be_put_i16(r.data(), 206, 2);
  r.resize(static_cast<size_t>(n));
  return r;
}

TEST_F(RowWriters, DiskFileRowAndItsLongerFields) {
  using namespace ROW403;
  for (int n : {257, 258}) {
    SCOPED_TRACE(n);
    std::vector<uint8_t> r = disk_file_record(n);
    std::string row(403, ' ');
    KAVO_DISK_FILE_LOAD_ITEM(r.data(), row.data(), static_cast<int16_t>(n));
    EXPECT_EQ(row_field(row, MEAS_CPU), "03");
    EXPECT_EQ(row_field(row, FCB), "0000000077");
    EXPECT_EQ(row_field(row, FILE_NAME), "$DATA.APP.ORDERS");
    EXPECT_EQ(row_field(row, FILE_TYPE), "Key sequenced");
    EXPECT_EQ(row_field(row, FILE_SIZE), "0000000000123456789");
    EXPECT_EQ(row_field(row, OPEN_QTIME), "0000000003");
    EXPECT_EQ(row_field(row, DRIVER_INPUTS), "0000000106");
    EXPECT_EQ(row_field(row, LOCK_WAIT_TIME), "0000000000000.000002");
    EXPECT_EQ(row_field(row, LOCK_WAIT_MAX), "0000000000001.234567");
    if (n < 258) {
      EXPECT_EQ(row.substr(292), std::string(111, ' '));
    } else {
      EXPECT_EQ(row_field(row, TEXT_166), "ABCDEFGH");
      EXPECT_EQ(row_field(row, STORAGE_POOL), "POOL1");
      EXPECT_EQ(row_field(row, DBIO_READS), "0000000009");
      EXPECT_EQ(row_field(row, SQL_ROWS), "0000000000000000055");
      EXPECT_EQ(row_field(row, FILE_FORMAT), "00002");
      EXPECT_EQ(row.substr(382), std::string(21, ' '));
    }
  }
}

// A file of the host and its opener (control block -1): what the host has
// of them; the disk-process figures, which Linux has no counterpart of, are
// blank rather than zeros.
TEST_F(RowWriters, AHostFileAndItsOpenerLeaveTheDiskProcessFiguresBlank) {
  {
    using namespace ROW403;
    std::vector<uint8_t> r = disk_file_record(258);
    be_put_i16(r.data(), 46, -1);
    std::string row(403, ' ');
    KAVO_DISK_FILE_LOAD_ITEM(r.data(), row.data(), 258);
    EXPECT_EQ(row_field(row, FILE_NAME), "$DATA.APP.ORDERS");
    EXPECT_EQ(row_field(row, FILE_TYPE), "Key sequenced");
    EXPECT_EQ(row_field(row, FILE_SIZE), "0000000000123456789");
    for (const WIRE_FIELD* f : {&MEAS_CPU, &FCB, &OPEN_QTIME, &DRIVER_INPUTS, &REQUESTS, &LOCK_WAIT_TIME, &LOCK_WAIT_MAX,
                                &STORAGE_POOL, &DBIO_READS, &SQL_ROWS, &FILE_FORMAT})
      EXPECT_EQ(row_field(row, *f), "") << f->name;
  }
  {
    using namespace ROW320;
    std::vector<uint8_t> r(206, 0);
    be_put_i16(r.data(), 46, 2);
    be_put_i16(r.data(), 48, 300);
    be_put_i16(r.data(), 50, -1);
    std::memset(r.data() + 52, ' ', 8);
    put_name(r, 60, "$DATA.APP.ORDERS");
    be_put_i32(r.data(), 86, 12);
    std::string row(320, ' ');
    KAVO_DISK_OPEN_LOAD_ITEM(r.data(), row.data(), 206);
    EXPECT_EQ(row_field(row, OPENER_NAME), "02,00300");
    EXPECT_EQ(row_field(row, FILE_NAME), "$DATA.APP.ORDERS");
    for (const WIRE_FIELD* f : {&OCB, &DRIVER_INPUTS, &REQUESTS, &LOCK_WAIT_TIME, &DBIO_READS, &SQL_OP_TIME})
      EXPECT_EQ(row_field(row, *f), "") << f->name;
  }
}

TEST_F(RowWriters, DiskOpenRowFieldsByRecordLength) {
  using namespace ROW320;
  std::vector<uint8_t> full(200, 0);
  be_put_i16(full.data(), 46, 1);
  be_put_i16(full.data(), 48, 30000);  // no such process: its cpu,pin
  be_put_i16(full.data(), 50, 5);
  put_text(full, 52, "\\TEST1");
  put_name(full, 60, "$DATA.APP.ORDERS");
  be_put_i16(full.data(), 84, 9);
  be_put_i32(full.data(), 86, 12);
  be_put_i32(full.data(), 106, 0);   // no blocked requests
  be_put_i64(full.data(), 116, 999);  // lock wait time over 0 requests: 0
  put_text(full, 144, "$DISK1");
  put_text(full, 152, "POOL2");
  be_put_i32(full.data(), 160, 7);
  be_put_i32(full.data(), 164, 8);
  be_put_i64(full.data(), 168, 2500000);
  struct CASE {
    int length;
    const WIRE_FIELD* field;
    const char* written;
  } cases[] = {
      {151, &DEVICE_NAME, "$DISK1"},  {159, &STORAGE_POOL, "POOL2"},      {163, &DBIO_READS, "0000000007"},
      {167, &DBIO_WRITES, "0000000008"}, {175, &SQL_OP_TIME, "0000000000002.500000"},
  };
  for (const CASE& c : cases) {
    for (int n : {c.length, c.length + 1}) {
      SCOPED_TRACE(std::string(c.field->name) + " " + std::to_string(n));
      std::vector<uint8_t> r(full.begin(), full.begin() + n);
      std::string row(320, ' ');
      KAVO_DISK_OPEN_LOAD_ITEM(r.data(), row.data(), static_cast<int16_t>(n));
      EXPECT_EQ(row_field(row, *c.field), n > c.length ? c.written : "");
      EXPECT_EQ(row_field(row, OPENER_NAME), "01,30000");
      EXPECT_EQ(row_field(row, OPENER_SYSTEM), "");  // the local system
      EXPECT_EQ(row_field(row, FILE_NAME), "$DATA.APP.ORDERS");
      EXPECT_EQ(row_field(row, FILE_TYPE), "unknown");
      EXPECT_EQ(row_field(row, LOCK_WAIT_TIME), "0000000000000.000000");
      EXPECT_EQ(row.substr(300), std::string(20, ' '));
    }
  }
}

TEST_F(RowWriters, DiskOpenOfARemoteOpenerShowsItsSystem) {
  using namespace ROW320;
  std::vector<uint8_t> r(206, 0);
  be_put_i16(r.data(), 46, 2);
  be_put_i16(r.data(), 48, 300);
  put_text(r, 52, "\\FAR");
  put_name(r, 60, "$DATA.APP.ORDERS");
  std::string row(320, ' ');
  KAVO_DISK_OPEN_LOAD_ITEM(r.data(), row.data(), 206);
  EXPECT_EQ(row_field(row, OPENER_SYSTEM), "\\FAR");
  EXPECT_EQ(row_field(row, OPENER_NAME), "\\FAR.02,00300");
}

// A 210 record of n bytes.
std::vector<uint8_t> file_record(int n, const std::string& opener) {
  std::vector<uint8_t> r(400, 0);
  be_put_i64(r.data(), 18, 15000000);
  be_put_i16(r.data(), 44, 1);
  be_put_i16(r.data(), 46, 321);
  be_put_i16(r.data(), 48, 4);
  put_name(r, 50, "$DATA.APP.ORDERS");
  put_text(r, 74, "\\TEST1");
  be_put_i64(r.data(), 86, 3333);  // the selection's percentage: 3.333
  be_put_i32(r.data(), 94, 10);
  be_put_i32(r.data(), 130, 111);   // message bytes, short form
  put_text(r, 146, opener);
  put_name(r, 154, "$SYSTEM.SYSTEM.TACL");
  // Device names: the first starts with a zero byte.
  put_text(r, 186, "$TERM1");
  be_put_i64(r.data(), 194, 222);   // message bytes, long form
  be_put_i32(r.data(), 202, 6);
  be_put_i64(r.data(), 218, 77);
  r.resize(static_cast<size_t>(n));
  return r;
}

TEST_F(RowWriters, FileRowFieldsByRecordLengthAndOpener) {
  using namespace ROW328;
  struct CASE {
    int length;
    const char* opener;
    const char* shown;
    const char* program;
    const char* message_bytes;
    bool long_fields;
  } cases[] = {
      {153, "$APP", "01,0321", "", "0000000000000000111", false},  // too short for the name
      {154, "", "01,0321", "", "0000000000000000111", false},
      {177, "$APP", "", "", "0000000000000000111", false},  // a name, but only the long record shows it
      {178, "$MONITOR", "01,0321", "$SYSTEM.SYSTEM.TACL", "0000000000000000111", false},
      {379, "$VIRTUAL", "01,0321", "$SYSTEM.SYSTEM.TACL", "0000000000000000111", false},
      {380, "$MSENGER", "01,0321", "$SYSTEM.SYSTEM.TACL", "0000000000000000222", true},
      {380, "$APP", "$APP", "$SYSTEM.SYSTEM.TACL", "0000000000000000222", true},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(std::to_string(c.length) + " " + c.opener);
    std::vector<uint8_t> r = file_record(c.length, c.opener);
    std::string row(328, ' ');
    KAVO_FILE_LOAD_ITEM(r.data(), row.data(), static_cast<int16_t>(c.length));
    EXPECT_EQ(row_field(row, FILE_NUMBER), "00004");
    EXPECT_EQ(row_field(row, FILE_NAME), "$DATA.APP.ORDERS");
    EXPECT_EQ(row_field(row, BUSY), "003.333");
    EXPECT_EQ(row_field(row, READS), "0000000010");
    EXPECT_EQ(row_field(row, MESSAGE_BYTES), c.message_bytes);
    EXPECT_EQ(row_field(row, OPENER), c.shown);
    EXPECT_EQ(row_field(row, OPENER_PROGRAM), c.program);
    EXPECT_EQ(row_field(row, DEVICE_NAME), "");  // blanked: it started with a zero byte
    EXPECT_EQ(row_field(row, OPENER_DEVICE), c.long_fields ? "$TERM1" : "");
    EXPECT_EQ(row_field(row, DBIO_READS), c.long_fields ? "0000000006" : "");
    EXPECT_EQ(row_field(row, DBIO_WRITE_BYTES), c.long_fields ? "0000000000000000077" : "");
    EXPECT_EQ(row.back(), ' ');
  }
  // A PIN of five digits keeps them all.
  std::vector<uint8_t> r = file_record(380, "");
  be_put_i16(r.data(), 46, 31000);
  std::string row(328, ' ');
  KAVO_FILE_LOAD_ITEM(r.data(), row.data(), 380);
  EXPECT_EQ(row_field(row, OPENER), "01,31000");
}

TEST(MWindowSort, CodesChooseTheirFieldAndOthersDoNotSort) {
  struct CASE {
    int16_t request, code, record_length;
    bool sorts;
    int16_t offset, width;
  } cases[] = {
      {216, 6, 258, true, 48, 24},   {216, 34, 258, true, 106, 4}, {216, 64, 258, true, 202, 4},
      {216, 36, 258, false, 0, 0},   {216, 58, 258, false, 0, 0},  {216, 99, 258, false, 0, 0},
      {216, 64, 200, false, 0, 0},  // beyond a short record
      {214, 50, 206, true, 46, 4},   {214, 66, 206, true, 164, 4}, {214, 32, 206, false, 0, 0},
      {210, 5, 380, true, 86, 8},    {210, 27, 380, true, 218, 8}, {210, 28, 380, false, 0, 0},
      // Message bytes as the row shows them: never past the record.
      {210, 16, 380, true, 194, 8},  {210, 16, 379, true, 130, 4}, {210, 16, 196, true, 130, 4},
      {217, 5, 380, false, 0, 0},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(std::to_string(c.request) + "/" + std::to_string(c.code) + "/" + std::to_string(c.record_length));
    int16_t offset = -1, width = -1;
    EXPECT_EQ(KAVO_MWINDOW_SORT_FIELD(c.request, c.code, c.record_length, &offset, &width), c.sorts);
    if (c.sorts) {
      EXPECT_EQ(offset, c.offset);
      EXPECT_EQ(width, c.width);
    }
  }
}

// ---- The window cycle on the simulated Measure ----------------------------

std::vector<std::unique_ptr<uint8_t[]>> g_memory;

int g_waits = 0;

struct MWindowCycle : ::testing::Test {
  std::unique_ptr<TestNode> node;
  void SetUp() override {
    setenv("KAVO_CLOCK_SCALE", "20", 1);
    unsetenv("KAVO_CLOCK_EPOCH_US");
    PLAT_CLOCK_RELOAD();
    node = std::make_unique<TestNode>("BACKEND file sim\n");
    // 120 disk files with activity (F000 the least), 5 without.
    std::string rates;
    for (int i = 0; i < 125; ++i) {
      char n[8];
      std::snprintf(n, sizeof n, "F%03d", i);
      rates += std::string("DISK_FILE CPU=1 FCB=") + std::to_string(i) + " FILE_NAME=$DATA.APP." + n +
               (i < 120 ? " DRIVER_INPUTS=" + std::to_string(i + 1) + " REQUESTS=" + std::to_string(1000 - i)
                        : std::string(" rate=0")) +
               "\n";
    }
    node->write_file("measure/rates", rates);
    UT_MEASF_SEQUENCE_RESET();
    MEASUREMENT_SET_WAIT([](int32_t cs) { usleep(static_cast<useconds_t>(cs) * 500); });
    MEASURE_VERSION_INFO_INIT([](int32_t cs) { usleep(static_cast<useconds_t>(cs) * 500); });
    REQ_MWINDOW_HOOKS h;
    h.memory = [](CONTEXT_CONTROL*, const char*, int32_t length, void** pointer) {
      g_memory.emplace_back(new uint8_t[static_cast<size_t>(length)]());
      *pointer = g_memory.back().get();
    };
    h.wait = [](int32_t cs) {
      ++g_waits;
      usleep(static_cast<useconds_t>(cs) * 500);  // the node clock's 20 times
    };
    REQ_MWINDOW_SET_HOOKS(h);
    INIT_HEADER_SET_CONTEXT_HOOK(context_hook);
    g_new = true;
    g_waits = 0;
  }
  void TearDown() override {
    if (g_cleanup != nullptr && !g_context.empty()) g_cleanup(g_context.data());
    g_cleanup = nullptr;
    UT_STOP_REGISTERED_MEASUREMENTS();
    INIT_HEADER_SET_CONTEXT_HOOK(nullptr);
    REQ_MWINDOW_SET_HOOKS({});
    MEASUREMENT_SET_WAIT({});
    g_memory.clear();
    node.reset();
    unsetenv("KAVO_CLOCK_SCALE");
    unsetenv("KAVO_CLOCK_EPOCH_US");
    PLAT_CLOCK_RELOAD();
  }
  MWINDOW_CONTEXT* context() { return reinterpret_cast<MWINDOW_CONTEXT*>(g_context.data()); }
  static std::string params(const std::string& names, const std::string& code) {
    std::string p(242, ' ');
    p.replace(0, names.size(), names);
    p.replace(200, 2, code);
    p.replace(202, 6, "ECHO40");
    return p;
  }
  // One call; a repeat is the last block's first 442 bytes with a new code.
  std::string call(int16_t (*h)(CONTEXT_CONTROL*, const char*, int32_t, char*, int16_t*), const std::string& in,
                   int16_t expected_rc = 1) {
    std::vector<char> block(21000, ' ');
    int16_t length = 0;
    int16_t rc = h(reinterpret_cast<CONTEXT_CONTROL*>(&g_context), in.data(), static_cast<int32_t>(in.size()),
                   block.data(), &length);
    EXPECT_EQ(rc, expected_rc);
    return std::string(block.data(), static_cast<size_t>(length));
  }
  static std::string again(const std::string& block, const std::string& code) {
    std::string q = block.substr(0, 442) + "<";
    q.replace(400, 2, code);
    return q;
  }
  static void sleep_node_s(double s) { usleep(static_cast<useconds_t>(s * 1000000 / 20)); }
  std::string data_file() {
    char n[64];
    int16_t l = 0;
    if (OLDFILENAME_TO_FILENAME_(context()->data_file, n, 47, &l) != 0) return "";
    return std::string(n, static_cast<size_t>(l));
  }
  static bool exists(const std::string& name) {
    int16_t f = -1;
    bool ok = FILE_OPEN_(name.data(), static_cast<int16_t>(name.size()), &f) == 0;
    if (f >= 0) FILE_CLOSE_(f);
    return ok;
  }
  static std::vector<std::string> names_of(const std::string& b) {
    std::vector<std::string> out;
    int rows = std::atoi(field(b, L216::ROW_COUNT).c_str());
    for (int i = 0; i < rows; ++i)
      out.push_back(field(b.substr(static_cast<size_t>(L216::ROWS.at(i)), 403), ROW403::FILE_NAME));
    return out;
  }
};

TEST_F(MWindowCycle, WindowsSelectionSortAndTheCutToFifty) {
  using namespace L216;
  std::string first = call(KAVO_DISK_FILE_CMD, request(216, 443, params("$DATA.APP.*", "34")));
  ASSERT_EQ(first.size(), 20636u);
  ASSERT_EQ(first[HS_ERROR_INDICATOR], '0') << error_text(first);
  EXPECT_EQ(first.substr(HS_RESEND_LENGTH, 6), "000442");
  EXPECT_EQ(first.substr(200, 242), params("$DATA.APP.*", "34"));
  EXPECT_EQ(first.back(), '<');
  EXPECT_EQ(field(first, ROW_COUNT), "00");
  // 75 s to the first data (the node clock may have moved on a second).
  EXPECT_EQ(field(first, WINDOW_STATUS).substr(0, 21), "  Time until data 01:");
  EXPECT_GE(field(first, WINDOW_STATUS), "  Time until data 01:13");
  EXPECT_LE(field(first, WINDOW_STATUS), "  Time until data 01:15");
  const std::string file = data_file();
  ASSERT_FALSE(file.empty());
  // Before a window has passed: still no rows, the count-down goes on.
  sleep_node_s(5);
  std::string early = call(KAVO_DISK_FILE_CMD, again(first, "34"));
  EXPECT_EQ(field(early, ROW_COUNT), "00");
  EXPECT_EQ(field(early, WINDOW_STATUS).substr(0, 18), "  Time until data ");
  EXPECT_LT(field(early, WINDOW_STATUS), "  Time until data 01:15");
  // After the first window: the 50 largest of 120 active files by driver
  // input calls (F119 has the most), largest first. (A busy host may write
  // the window's last sample late: the next attempt is a window later.)
  sleep_node_s(12);
  std::string data = call(KAVO_DISK_FILE_CMD, again(early, "34"));
  for (int i = 0; i < 6 && field(data, ROW_COUNT) == "00"; ++i) {
    EXPECT_EQ(field(data, WINDOW_STATUS).substr(0, 18), "  Time until data ");
    sleep_node_s(16);
    data = call(KAVO_DISK_FILE_CMD, again(data, "34"));
  }
  ASSERT_EQ(data[HS_ERROR_INDICATOR], '0') << error_text(data);
  ASSERT_EQ(field(data, ROW_COUNT), "50");
  std::vector<std::string> names = names_of(data);
  EXPECT_EQ(names.front(), "$DATA.APP.F119");
  EXPECT_EQ(names.back(), "$DATA.APP.F070");
  int64_t previous = INT64_MAX;
  for (int i = 0; i < 50; ++i) {
    int64_t v = std::atoll(field(data.substr(static_cast<size_t>(ROWS.at(i)), 403), ROW403::DRIVER_INPUTS).c_str());
    EXPECT_LE(v, previous);
    previous = v;
  }
  EXPECT_EQ(field(data, WINDOW_STATUS).substr(0, 12), "  Data Time ");
  EXPECT_EQ(context()->selected_count, 120);  // the 5 idle files are not selected
  // A repeat inside the window: the same records, sorted by the repeat's
  // code (requests: F000 has the most); a code that does not sort keeps
  // selection order, the last selected first.
  std::string by_requests = call(KAVO_DISK_FILE_CMD, again(data, "40"));
  names = names_of(by_requests);
  ASSERT_EQ(names.size(), 50u);
  EXPECT_EQ(names.front(), "$DATA.APP.F000");
  EXPECT_EQ(names.back(), "$DATA.APP.F049");
  std::string unsorted = call(KAVO_DISK_FILE_CMD, again(by_requests, "99"));
  names = names_of(unsorted);
  ASSERT_EQ(names.size(), 50u);
  EXPECT_EQ(names.front(), "$DATA.APP.F119");
  EXPECT_EQ(names.back(), "$DATA.APP.F070");
  EXPECT_EQ(field(unsorted, WINDOW_STATUS).substr(0, 20), field(data, WINDOW_STATUS).substr(0, 20));
  EXPECT_EQ(data_file(), file) << "no window was forced";
  // The clean-up stops the measurement and purges its data file.
  ASSERT_NE(g_cleanup, nullptr);
  g_cleanup(g_context.data());
  g_cleanup = nullptr;
  EXPECT_FALSE(exists(file));
}

TEST_F(MWindowCycle, AWindowWithoutDataIsForcedAfterSixtySeconds) {
  // Only idle files: no window has records.
  std::string first = call(KAVO_DISK_FILE_CMD, request(216, 443, params("$DATA.APP.F12*", "34")));
  ASSERT_EQ(first[HS_ERROR_INDICATOR], '0') << error_text(first);
  const std::string file = data_file();
  ASSERT_TRUE(exists(file));
  const int64_t started = context()->last_read;
  std::string last = first;
  int64_t before = 0, after = 0;
  int calls = 0;
  // A window is read every 15 s at most; the data file changes with the
  // first read 60 s or more after the start, and never before.
  while (data_file() == file && calls < 8) {
    ASSERT_EQ(g_waits, 0);
    if (calls > 0) {
      EXPECT_LT(before - started, 60000000) << "not forced before 60 s";
    }
    sleep_node_s(16);
    before = JULIANTIMESTAMP();
    last = call(KAVO_DISK_FILE_CMD, again(last, "34"));
    after = JULIANTIMESTAMP();
    ++calls;
    ASSERT_EQ(last[HS_ERROR_INDICATOR], '0') << error_text(last);
  }
  ASSERT_NE(data_file(), file) << "no window was forced";
  EXPECT_GE(after - started, 60000000);
  EXPECT_EQ(g_waits, 1) << "the forced window waits as a task";
  EXPECT_EQ(field(last, L216::ROW_COUNT), "00");
  EXPECT_EQ(field(last, L216::WINDOW_STATUS).substr(0, 12), "  Data Time ");
  const std::string renewed = data_file();
  EXPECT_NE(renewed, file);
  EXPECT_TRUE(exists(renewed));
  EXPECT_FALSE(exists(file)) << "the old data file is purged";
  EXPECT_EQ(context()->state, 1);
}

TEST_F(MWindowCycle, RefusedNamesAndABrokenStateAnswerErrors) {
  std::string refused = call(KAVO_DISK_OPEN_CMD, request(214, 443, params("$*", "34")), 3);
  ASSERT_EQ(refused.size(), 16486u);
  EXPECT_EQ(refused[HS_ERROR_INDICATOR], '2');
  EXPECT_FALSE(error_text(refused).empty());
  EXPECT_EQ(context()->state, 0);
  // A context whose state word is broken: an error reply, the process goes on.
  g_new = true;
  std::string ok = call(KAVO_FILE_CMD, request(210, 443, params("$DATA.APP.*", "05")));
  ASSERT_EQ(ok.size(), 16886u);
  ASSERT_EQ(ok[HS_ERROR_INDICATOR], '0') << error_text(ok);
  const std::string file = data_file();
  context()->state = 7;
  std::string broken = call(KAVO_FILE_CMD, again(ok, "05"), 3);
  EXPECT_NE(broken[HS_ERROR_INDICATOR], '0');
  g_cleanup(g_context.data());
  g_cleanup = nullptr;
  EXPECT_FALSE(exists(file));
}

// The disk request 320 over three windows of its shortest class (10 s of a
// node clock 20 times as fast). Each window's end asks twice whether the
// data file it closed is still held open by anyone, host processes too
// (Measure's wait for its sampler, then its purge): on a busy host each
// reading of the host's descriptors looks at tens of thousands, so a
// request's step reads them once for both.
TEST_F(MWindowCycle, TheDiskRequestReadsTheHostsDescriptorsOnceAtAWindowsEnd) {
  UT_CMEAS_HOOKS hooks;
  hooks.measurement_start = MEASUREMENT_START_NO_WINDOW;
  UT_CMEAS_SET_HOOKS(hooks);
  CONTEXT_CONTROL control{};
  LB_AMS_INIT(control.counter_contexts);
  std::string params(445, ' ');
  params[1] = '3';  // the window class
  params[2] = 'F';
  params.replace(3, 5, "$DATA");
  params[403] = 'F';
  const std::string in = request(320, 645, params);
  int windows = 0, most = 0;
  for (int call = 0; call < 400 && windows < 3; ++call) {
    std::vector<char> block(4000, ' ');
    int16_t length = 0;
    const int64_t before = FS_HOST_READINGS_MADE();
    const int16_t rc = KAVO_MDISK_CMD(&control, in.data(), static_cast<int32_t>(in.size()), block.data(), &length);
    const int64_t readings = FS_HOST_READINGS_MADE() - before;
    const std::string b(block.data(), static_cast<size_t>(length));
    ASSERT_NE(rc, 3) << error_text(b);
    most = std::max<int>(most, static_cast<int>(readings));
    if (readings > 0) ++windows;
    if (rc == 1) sleep_node_s(2);
  }
  EXPECT_EQ(windows, 3);
  EXPECT_EQ(most, 1);
  if (g_cleanup != nullptr && !g_context.empty()) g_cleanup(g_context.data());
  g_cleanup = nullptr;
  UT_CMEAS_SET_HOOKS({});
}

TEST(MWindowLengths, BlockAndResendLengthsOfTheThreeRequests) {
  for (const REQ_BLOCK_CASE& c : REQ_MWINDOW_BLOCK_CASES()) {
    SCOPED_TRACE(c.code);
    const DISPATCH_ENTRY* e = DISPATCH_LOOKUP(c.code);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->block_length, c.block);
    EXPECT_EQ(e->resend_length, c.n);
    EXPECT_EQ(e->run, DISPATCH_QUEUED);
    bool laid_out = false;
    for (const WIRE_LAYOUT* l : WIRE_REPLY_LAYOUTS)
      laid_out = laid_out || (l->code == c.code && l->length == c.block && l->resend == c.n);
    EXPECT_TRUE(laid_out);
  }
}

}  // namespace
