// Shared Measure reading contexts, with the measurement start and the
// subscription of the server core stood in by test doubles: the start double
// starts real measurements on the node's Measure facility (or only counts).
#include "util/ut_cmeas.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/bigendian.h"
#include "platform/measure/meas.h"
#include "platform/names/names.h"
#include "platform/node/node.h"
#include "platform/proc/proc.h"
#include "testing/node_fixture.h"
#include "util/ut_filename.h"
#include "util/ut_measure.h"
#include "util/ut_procinfo.h"

namespace {

// Calls of start_double, refused ones included; SetUp sets it back to 0.
int g_starts = 0;
// Not reset between tests, so a data file name is not used twice in one run.
int g_next_file = 0;
bool g_real = false;   // start real measurements of the entity kind
int16_t g_subscribed_topic = 0;
char g_topic[4] = {};  // topic 1: int16 0, int16 the master measurement

// Makes a data file "$DATA.KAVO.Dnn" and, when real, measures every disk in it.
int16_t start_double(ERRMSG_INFO& info, int16_t kind, const char*, int16_t name_length, int16_t* number,
                     int16_t* filenum, uint8_t file[24]) {
  // Follows the convention of the calls tested here: -1 is success and 0 failure, with the reason
  // in info.
  ++g_starts;
  *number = -1;
  *filenum = -1;
  if (name_length <= 0) {
    info.code = 51;
    return 0;
  }
  std::string name = "$DATA.KAVO.D" + std::to_string(++g_next_file);
  if (FILENAME_TO_OLDFILENAME_(name.data(), static_cast<int16_t>(name.size()), file) != 0) return 0;
  // Without a real measurement an empty file stands for its data file, so tests can see from its
  // presence whether it was purged. It is registered with -1 in place of a file number, and the
  // measurement number stays -1.
  if (!g_real) {
    std::filesystem::create_directories(NODE_VOLUME_PATH("$DATA") + "/KAVO");
    FILE* f = std::fopen((NODE_VOLUME_PATH("$DATA") + "/KAVO/D" + std::to_string(g_next_file)).c_str(), "w");
    if (f) std::fclose(f);
    UT_MEAS_REGISTER(-1, file);
    return -1;
  }
  // The facility's own error goes into num1 under code 3, as for the later steps.
  if (int16_t e = MEASOPEN(name.data(), static_cast<int16_t>(name.size()), filenum); e != 0) {
    info.code = 3, info.num1 = e;
    return 0;
  }
  // The order matters: the description is turned into a configuration block, MEASCONFIGURE returns
  // the measurement number for it, and MEASCONTROL needs that number.
  UT_MEAS_CBLIST list;
  UT_VMEAS_CB_DESCRIBE(list, kind);
  std::vector<uint8_t> cfg(UT_MEAS_BLOCK_MAX);
  UT_VMEAS_CB_CONSTRUCT(list, -1, cfg.data(), UT_MEAS_BLOCK_MAX);
  char ctl[MEAS_CTL_AREA_LEN];
  std::memset(ctl, 0xFF, sizeof ctl);
  int16_t e = MEASCONFIGURE(ctl, *filenum, number, reinterpret_cast<const char*>(cfg.data()));
  if (e == 0) e = MEASCONTROL(ctl, *number, 0, -1, 0);
  if (e != 0) {
    info.code = 3, info.num1 = e;
    return 0;
  }
  // Reached only when the measurement was configured and started, so a failed start leaves nothing
  // registered.
  UT_MEAS_REGISTER(*filenum, file);
  return -1;
}

void subscribe_double(int32_t topic, const char** value, int16_t* length) {
  // Notes the topic asked for. The value handed out is the address of g_topic, which the master
  // test fills before it allocates.
  g_subscribed_topic = static_cast<int16_t>(topic);
  *value = g_topic;
  *length = sizeof g_topic;
}

UT_CMEAS_KEY key_of(char kind, char source, const std::string& name) {
  UT_CMEAS_KEY k;
  // Clears the unused name bytes and any padding too, so two keys made from the same arguments are
  // equal byte for byte.
  std::memset(&k, 0, sizeof k);
  k.window_kind = kind;
  k.source = source;
  k.name_length = static_cast<int16_t>(name.size());
  std::memcpy(k.name, name.data(), name.size());
  return k;
}

// An empty result means the name could not be converted. No file exists under an empty path, so a
// test that expects the file then fails.
std::string data_file_path(const UT_CMEAS_MEASUREMENT& m) {
  char name[64];
  int16_t n = 0;
  if (OLDFILENAME_TO_FILENAME_(m.file, name, 47, &n) != 0) return "";
  std::string path;
  PLAT_NAME_TO_PATH(std::string(name, static_cast<size_t>(n)).c_str(), path);
  return path;
}

// Each test gets a fresh node with simulated disks and processes, an empty anchor for its contexts
// and cleared error information.
struct Cmeas : ::testing::Test {
  TestNode node{"BACKEND disk sim\nBACKEND process sim\n"};
  AMS anchor{};
  ERRMSG_INFO info{};
  void SetUp() override {
    UT_NAMES_RESET();
    g_starts = 0;
    g_real = false;
    g_subscribed_topic = 0;
    UT_CMEAS_HOOKS h;
    h.measurement_start = start_double;
    h.subscribe = subscribe_double;
    UT_CMEAS_SET_HOOKS(h);
    LB_AMS_INIT(anchor);
  }
  void TearDown() override {
    // Runs while the node still exists, since the fixture's members are destroyed only after
    // TearDown.
    UT_STOP_REGISTERED_MEASUREMENTS();
    UT_CMEAS_SET_HOOKS({});
  }
  // Allocates and expects success. A count of -1 adds a user to the context, 0 does not; kind 7 is
  // used for disks here and 2 for processes.
  UT_CMEAS* allocate(UT_CMEAS_KEY k, int16_t option = 0, int16_t count = -1, int16_t* created = nullptr,
                     int16_t kind = 7) {
    UT_CMEAS* c = nullptr;
    int16_t cr = 0;
    EXPECT_EQ(UT_CMEAS_ALLOCATE(anchor, kind, count, k, option, -1, 0, 8, c, cr, info), -1) << info.code;
    if (created) *created = cr;
    return c;
  }
};

// Kind 2 starts at 10 seconds and grows by 5 up to 30, x grows from 30 by 15, and 1 and 3 keep
// their length.
TEST_F(Cmeas, WindowsLengthenByTheirKindUpToTheirMaximum) {
  struct { char kind; std::vector<int> seconds; } cases[] = {
      {'1', {30, 30, 30}}, {'2', {10, 15, 20, 25, 30, 30}}, {'3', {10, 10, 10}}, {'x', {30, 45, 60, 75}},
  };
  for (auto& t : cases) {
    UT_CMEAS* c = allocate(key_of(t.kind, '0', "$DATA"));
    ASSERT_NE(c, nullptr);
    for (size_t i = 0; i < t.seconds.size(); ++i) {
      // The times are in microseconds, so 15 seconds are 15000000.
      EXPECT_EQ(c->due - c->window_start, t.seconds[i] * 1000000LL) << t.kind << " window " << i;
      ASSERT_EQ(UT_CMEAS_RESTART(*c, info), -1);
      // The restart made the finished window the previous one; it is removed before the next
      // restart.
      UT_CMEAS_DELETE_PREV(*c);
    }
  }
  EXPECT_EQ(g_subscribed_topic, UT_CMEAS_TOPIC_MASTER);
}

TEST_F(Cmeas, SameKeySharesOneContextAndTheLastReleaseStopsIt) {
  int16_t created = 0;
  UT_CMEAS* a = allocate(key_of('2', '0', "$DATA"), 0, -1, &created);
  EXPECT_EQ(created, -1);
  UT_CMEAS* b = allocate(key_of('2', '0', "$DATA"), 0, -1, &created);
  EXPECT_EQ(created, 0);
  ASSERT_EQ(a, b);
  EXPECT_EQ(a->users, 2);
  allocate(key_of('2', '0', "$DATA"), 0, 0);  // a later request of the same request context
  EXPECT_EQ(a->users, 2);
  // Three requests for the same key led to a single start.
  EXPECT_EQ(g_starts, 1);

  // Another window kind, option flag or source, or a longer name: contexts of their own.
  EXPECT_NE(allocate(key_of('3', '0', "$DATA")), a);
  EXPECT_NE(allocate(key_of('2', '0', "$DATA"), -1), a);
  EXPECT_NE(allocate(key_of('2', '1', "$DATA")), a);
  // "$DATA1" begins with "$DATA", so this holds only if the length counts in the comparison.
  EXPECT_NE(allocate(key_of('2', '0', "$DATA1")), a);
  int32_t count = 0;
  LB_AMS_INFO(anchor, &count);
  // The shared context and the four that differ from it.
  EXPECT_EQ(count, 5);

  // Taken while the context is alive; after the last release a must not be used.
  std::string path = data_file_path(a->current);
  ASSERT_TRUE(std::filesystem::exists(path));
  UT_CMEAS_KEY k = key_of('2', '0', "$DATA");
  EXPECT_EQ(UT_CMEAS_DEALLOCATE_CLEANUP(anchor, k), -1);
  EXPECT_TRUE(std::filesystem::exists(path)) << "one holder left: the measurement runs on";
  EXPECT_EQ(UT_CMEAS_DEALLOCATE_CLEANUP(anchor, k), -1);
  EXPECT_FALSE(std::filesystem::exists(path)) << "the last holder stops and purges it";
  UT_CMEAS* gone = nullptr;
  EXPECT_EQ(UT_CMEAS_SEARCH(anchor, k, gone), 0);
  // Releasing a key that no longer has a context is reported with 0.
  EXPECT_EQ(UT_CMEAS_DEALLOCATE_CLEANUP(anchor, k), 0);

  // The freed slot is the lowest free one: the next context takes it.
  UT_CMEAS* again = allocate(key_of('1', '0', "$X"));
  // Slot 0 is taken again although the other four contexts are still there.
  EXPECT_EQ(again->slot, 0);
}

TEST_F(Cmeas, FailuresComeBackInTheErrorInformation) {
  UT_CMEAS* c = nullptr;
  int16_t created = 0;
  UT_CMEAS_KEY k = key_of('1', '0', "");
  EXPECT_EQ(UT_CMEAS_ALLOCATE(anchor, 7, -1, k, 0, -1, 0, 8, c, created, info), 0);
  EXPECT_EQ(info.code, 51) << "the start's own code";
  k = key_of('1', '0', "$DATA");
  // The name itself is accepted further down, so it is the length that is refused.
  k.name_length = 1001;
  EXPECT_EQ(UT_CMEAS_ALLOCATE(anchor, 7, -1, k, 0, -1, 0, 8, c, created, info), 0);

  UT_CMEAS_HOOKS h;  // a version without a record length for the type
  h.measurement_start = start_double;
  h.version_length = [](int16_t, int16_t&) -> int16_t { return 0; };
  UT_CMEAS_SET_HOOKS(h);
  c = allocate(key_of('1', '0', "$DATA"));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->master, nullptr) << "no subscription without the hook";
  AMS r{};
  LB_AMS_INIT(r);
  // Cleared so that the code checked below can only come from this read.
  info = {};
  EXPECT_EQ(UT_CMEAS_READ_DATA(*c, r, nullptr, 7, info), 0);
  EXPECT_EQ(info.code, 63);
  LB_AMS_RELEASE(r);

  UT_CMEAS_SET_HOOKS({});
  info = {};
  // Window kind 2 makes this a new key. The kind 1 context of "$DATA" still exists and would be
  // shared without a start.
  EXPECT_EQ(UT_CMEAS_ALLOCATE(anchor, 7, -1, k = key_of('2', '0', "$DATA"), 0, -1, 0, 8, c, created, info), 0);
  EXPECT_EQ(info.code, 3) << "nobody registered a measurement start";
}

// Own measurements on the Measure facility: 50 disks, more than one pass.
TEST_F(Cmeas, OwnWindowIsReadAsDifferencesInPassesAndThenPurged) {
  std::string rates;
  for (int i = 0; i < 50; ++i) {
    char v[16];
    std::snprintf(v, sizeof v, "$D%02d", i);
    rates += std::string("DISK VOLUME=") + v + " REQUESTS=1000 rate=0\n";
  }
  node.write_file("measure/rates", rates);
  g_real = true;
  UT_CMEAS* c = allocate(key_of('3', '0', "$D*"));
  // Ends the test on a failed allocation, before c is used.
  ASSERT_NE(c, nullptr);
  ASSERT_GE(c->current.number, 1);
  // A little over one second, so the window passes the 1000000 microseconds expected below.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  ASSERT_EQ(UT_CMEAS_RESTART(*c, info), -1) << info.code << " " << info.num1;
  EXPECT_GE(c->previous_length, 1000000);
  ASSERT_EQ(UT_CMEAS_READ_DATA(*c, c->readings_a, &c->previous_a, 7, info), -1) << info.code << " " << info.num1;
  int32_t count = 0;
  LB_AMS_INFO(c->readings_a, &count);
  ASSERT_EQ(count, 50) << "746-byte records: 42 in the first pass of 32000 bytes, 8 in the second";
  for (int i = 0; i < 50; ++i) {
    auto* r = static_cast<const char*>(LB_AMS_ADDRESS(c->readings_a, i));
    ASSERT_NE(r, nullptr);
    char v[16];
    // The volume name is 8 bytes, padded with blanks: "$D07" and four blanks.
    std::snprintf(v, sizeof v, "$D%02d    ", i);
    EXPECT_EQ(std::string(r + 48, 8), std::string(v, 8)) << "in order";
    int64_t delta = be_get_i64(r, 18);
    EXPECT_GT(delta, 0);
    // The simulated disks make 1000 requests a second. A window of 1100000 microseconds should
    // therefore show 1100, give or take one for rounding.
    EXPECT_NEAR(be_get_i32(r, 78), 1000.0 * static_cast<double>(delta) / 1e6, 1.0) << "requests over the window";
  }
  // Both paths are fetched before the previous measurement is dropped.
  std::string prev = data_file_path(c->previous), cur = data_file_path(c->current);
  EXPECT_TRUE(std::filesystem::exists(prev));
  UT_CMEAS_DELETE_PREV(*c);
  EXPECT_FALSE(std::filesystem::exists(prev));
  EXPECT_TRUE(std::filesystem::exists(cur)) << "the next window runs";
  UT_CMEAS_KEY k = key_of('3', '0', "$D*");
  UT_CMEAS_DEALLOCATE_CLEANUP(anchor, k);
  EXPECT_FALSE(std::filesystem::exists(cur));
}

// The master measurement: the first read answers at once with zero
// counters, the next with the difference of the two readings.
TEST_F(Cmeas, MasterSourceFormsDifferencesOfSuccessiveReadings) {
  // A simulated process at CPU 1, PIN 300, measured by the simulated backend.
  node.write_file("sim/processes", "cpu=1 pin=300 name=$ABC\n");
  node.write_file("sim/cpu", "CPUS 4\n");
  node.write_file("measure/rates", "PROCESS CPU=1 PIN=300 PROCESS_NAME=$ABC MESSAGES_SENT=100 rate=0\n");
  int16_t cpu = 1;
  int32_t pin = 300;
  std::string cpupin = "1,300";

  const char* name = "$DATA.KAVO.DMASTER";
  std::filesystem::create_directories(NODE_VOLUME_PATH("$DATA") + "/KAVO");
  int16_t fnum = -1, id = -1;
  ASSERT_EQ(MEASOPEN(name, static_cast<int16_t>(std::strlen(name)), &fnum), 0);
  UT_MEAS_CBLIST list;
  UT_MEAS_DESCRIBE d;
  // The description holds pointers to these two, so they must live until UT_VMEAS_CB_DESCRIBE has
  // used it.
  int16_t c16 = cpu, p16 = static_cast<int16_t>(pin);
  d.cpu = &c16;
  d.pin = &p16;
  UT_VMEAS_CB_DESCRIBE(list, 2, d);
  std::vector<uint8_t> cfg(UT_MEAS_BLOCK_MAX);
  ASSERT_GT(UT_VMEAS_CB_CONSTRUCT(list, -1, cfg.data(), UT_MEAS_BLOCK_MAX), 0);
  char ctl[MEAS_CTL_AREA_LEN];
  std::memset(ctl, 0xFF, sizeof ctl);
  ASSERT_EQ(MEASCONFIGURE(ctl, fnum, &id, reinterpret_cast<const char*>(cfg.data())), 0);
  ASSERT_EQ(MEASCONTROL(ctl, id, 0, -1, 0), 0);
  be_put_i16(g_topic, 0, 0);
  // The number is known only after MEASCONFIGURE, and it must be in the topic before the context
  // is allocated below.
  be_put_i16(g_topic, 2, id);

  UT_CMEAS* c = allocate(key_of('2', '1', "*PROC " + cpupin), 0, -1, nullptr, 2);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(g_starts, 0) << "the master source starts no measurement";
  EXPECT_LE(c->due, c->window_start) << "the first request reads at once";
  ASSERT_EQ(UT_CMEAS_READ_DATA(*c, c->readings_a, &c->previous_a, 2, info), -1) << info.code << " " << info.num1;
  auto* r = static_cast<const uint8_t*>(LB_AMS_ADDRESS(c->readings_a, 0));
  ASSERT_NE(r, nullptr);
  // There is no earlier reading to subtract, so the window length and the counter are both 0.
  EXPECT_EQ(be_get_i64(r, 18), 0);
  EXPECT_EQ(be_get_u32(r, 148), 0u);
  EXPECT_EQ(be_get_i16(r, 44), cpu);

  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_EQ(UT_CMEAS_RESTART(*c, info), -1);
  ASSERT_EQ(UT_CMEAS_READ_DATA(*c, c->readings_a, &c->previous_a, 2, info), -1);
  // The address is fetched again because the second read fills the list anew.
  r = static_cast<const uint8_t*>(LB_AMS_ADDRESS(c->readings_a, 0));
  ASSERT_NE(r, nullptr);
  int64_t delta = be_get_i64(r, 18);
  // The pause is 300000 microseconds; the lower limit leaves room for timing.
  EXPECT_GT(delta, 200000);
  // The record's two times, at 2 and 10, must agree with the length stored at 18.
  EXPECT_EQ(be_get_i64(r, 10) - be_get_i64(r, 2), delta);
  EXPECT_GT(be_get_u32(r, 148), 0u) << "messages sent over the window";

  // A name that is no process: a process-information error.
  UT_CMEAS* bad = allocate(key_of('2', '1', "$NOSUCH"), 0, -1, nullptr, 2);
  // The allocation itself succeeds; the unknown name shows only when the data is read.
  EXPECT_EQ(UT_CMEAS_READ_DATA(*bad, bad->readings_a, &bad->previous_a, 2, info), 0);
  EXPECT_EQ(info.code, 2);
  // The test started this measurement itself and did not register it, so it stops it here.
  MEASCONTROL(ctl, id, -1, 0);
}

}  // namespace
