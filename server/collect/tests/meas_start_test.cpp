// Measurements started from a kind and a list of names: the name checks and
// their errors, the builders' entities, and the registry of the process.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "collect/col_measure.h"
#include "platform/base/bigendian.h"
#include "platform/measure/meas.h"
#include "testing/node_fixture.h"
#include "util/ut_cmeas.h"
#include "util/ut_filename.h"
#include "util/ut_measure.h"

namespace {

// Running on the node: the volumes and $ABC.
int16_t running(const char* name, int16_t length, int16_t* cpu, int16_t* pin) {
  std::string n(name, static_cast<size_t>(length));
  for (auto& c : n) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::string first = n.substr(0, n.find('.'));
  if (first == "$DATA" || first == "$SYSTEM") return *cpu = 0, *pin = 0, -1;
  if (first == "$ABC") return *cpu = 1, *pin = 40, -1;
  return 0;
}

struct MeasStart : ::testing::Test {
  TestNode node{""};
  UT_ITEM_PROCESS_LOOKUP old = nullptr;
  int waits = 0;
  void SetUp() override {
    node.write_file("sim/processes", "cpu=1 pin=40 name=$ABC program=$DATA.APPS.ABC time=0 created=1\n");
    old = UT_NAMES_SET_PROCESS_LOOKUP(running);
    UT_MEASF_SEQUENCE_RESET();
    MEASUREMENT_SET_WAIT([this](int32_t) { ++waits; });
  }
  void TearDown() override {
    UT_STOP_REGISTERED_MEASUREMENTS();
    UT_NAMES_SET_PROCESS_LOOKUP(old);
    MEASUREMENT_SET_SQLSTMT_DISABLED(false);
    MEASUREMENT_SET_WAIT({});
  }
  struct RESULT {
    int16_t ok, id, fn;
    ERRMSG_INFO info;
  };
  RESULT start(int16_t kind, const std::string& names, int64_t window = 0) {
    RESULT r{};
    std::memset(&r.info, 0, sizeof r.info);
    uint8_t file[24];
    std::memset(file, 0, sizeof file);
    r.ok = MEASUREMENT_START(r.info, kind, names.data(), static_cast<int16_t>(names.size()), window, &r.id, &r.fn, file);
    return r;
  }
};

TEST_F(MeasStart, NameChecksAndTheirErrors) {
  struct CASE {
    int16_t kind;
    const char* names;
    int16_t code, num1;
    const char* detail;
  };
  const CASE cases[] = {
      {5, "    ", 51, 0, ""},                  // nothing named
      {8, "$DATA.A.B", 2, 179, ""},           // no such kind
      {5, "$*", 52, 0, ""},                   // every volume: not for files
      {5, "$*.*", 52, 0, ""},
      {20, "$DATA.A.B $*", 52, 0, ""},
      {6, "$*", 52, 0, ""},
      {16, "$*.*", 52, 0, ""},
      {2, "$NOSUCH", 53, 0, "$NOSUCH"},       // a local process that does not run
      {5, "DATA.A.B", 2, 13, ""},             // neither cpu,pin nor a name
      {5, "$DATA.A.B;rm", 2, 13, ""},
      {2, "*primary $NOPE", 53, 0, "$NOPE"},
      // Named here but without a process the platform knows: the look-up's
      // file-system error.
      {2, "*primary $ABC", 2, 14, ""},
      {100, "$ABC", 2, 14, ""},
      {103, "$ABC", 2, 14, ""},
      {16, "$ABC", 2, 14, ""},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + " '" + c.names + "'");
    RESULT r = start(c.kind, c.names);
    EXPECT_EQ(r.ok, 0);
    EXPECT_EQ(r.info.code, c.code);
    EXPECT_EQ(r.info.num1, c.num1);
    EXPECT_EQ(std::string(r.info.detail, static_cast<size_t>(r.info.detail_length)), c.detail);
    EXPECT_EQ(r.id, -1);
  }
  EXPECT_EQ(UT_MEAS_REGISTERED_COUNT(), 0) << "a refused start leaves nothing registered";
  MEASUREMENT_SET_SQLSTMT_DISABLED(true);
  RESULT r = start(16, "1,40");
  EXPECT_EQ(r.info.code, 70);
  EXPECT_EQ(r.fn, -1) << "nothing opened";
}

TEST_F(MeasStart, EachKindStartsAndIsRegistered) {
  struct CASE {
    int16_t kind;
    const char* names;
  };
  const CASE cases[] = {
      {7, "$*"},                        // every disk
      {7, "$DATA(0)"},
      {5, "$*.*.PAYROLL"},
      {5, "$DATA.A.B($ABC) 1,40"},
      {6, "$DATA.A.B(1,40)"},
      {20, "+$DATA.A.* -$DATA.A.B"},
      {2, "$ABC 0,12"},
      {101, "$*"},
      {16, "1,40"},
  };
  int expected = 0;
  for (const CASE& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + " '" + c.names + "'");
    RESULT r = start(c.kind, c.names, c.kind == 5 ? 15000000 : 0);
    EXPECT_EQ(r.ok, -1) << "error " << r.info.code << "," << r.info.num1;
    EXPECT_GT(r.id, 0);
    EXPECT_GE(r.fn, 0);
    if (r.ok == -1) ++expected;
    EXPECT_EQ(UT_MEAS_REGISTERED_COUNT(), expected);
  }
  UT_STOP_REGISTERED_MEASUREMENTS();
  EXPECT_EQ(UT_MEAS_REGISTERED_COUNT(), 0);
  int16_t count = 0;
  uint8_t names[MEAS_MAX_MEASUREMENTS][24];
  ASSERT_EQ(MEASMONSTATUS(&count, names, MEAS_MAX_MEASUREMENTS), 0);
  for (int i = 0; i < count; ++i)
    for (uint8_t b : names[i]) EXPECT_EQ(b, ' ') << "measurement " << i + 1 << " still runs";
}

TEST_F(MeasStart, RegistryTakesADataFileOnce) {
  uint8_t file[24];
  std::memset(file, ' ', sizeof file);
  std::memcpy(file, "$DATA   KAVO    DTEST   ", 24);
  int before = UT_MEAS_REGISTERED_COUNT();
  MEASUREMENT_REGISTER(file, -1, 0);
  MEASUREMENT_REGISTER(file, -1, 0);
  EXPECT_EQ(UT_MEAS_REGISTERED_COUNT(), before + 1);

  // The data file names wrap: a name used again stops the old measurement
  // and registers the new one, which the program's stop still ends.
  RESULT a = start(7, "$*");
  ASSERT_EQ(a.ok, -1);
  UT_MEASF_SEQUENCE_RESET();
  RESULT b = start(7, "$*");
  ASSERT_EQ(b.ok, -1);
  EXPECT_EQ(UT_MEAS_REGISTERED_COUNT(), before + 2);
  char ctl[MEAS_CTL_AREA_LEN];
  std::memset(ctl, 0xFF, sizeof ctl);
  if (a.id != b.id) {
    uint8_t d[6];
    be_put_i16(d, 0, 7);
    be_put_i16(d, 2, 6);
    be_put_i16(d, 4, -1);
    char buf[1000];
    int32_t got = 0;
    EXPECT_EQ(MEASREADACTIVE(ctl, a.id, reinterpret_cast<const char*>(d), buf, sizeof buf, &got), MEAS_E_BADID)
        << "the first measurement was stopped";
  }
}

}  // namespace
