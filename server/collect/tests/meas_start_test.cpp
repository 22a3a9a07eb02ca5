// Measurements started from a kind and a list of names: the name checks and
// their errors, the builders' entities, and the registry of the process.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "collect/col_measure.h"
#include "platform/base/bigendian.h"
#include "platform/ems/ems.h"
#include "platform/measure/meas.h"
#include "platform/names/names.h"
#include "testing/node_fixture.h"
#include "util/ut_cmeas.h"
#include "util/ut_errinfo.h"
#include "util/ut_fileinfo.h"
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

// The names of the measurements running on the node now.
std::set<std::string> running_measurements() {
  std::set<std::string> out;
  int16_t count = 0;
  uint8_t names[MEAS_MAX_MEASUREMENTS][24];
  if (MEASMONSTATUS(&count, names, MEAS_MAX_MEASUREMENTS) != 0) return out;
  for (int i = 0; i < count; ++i) {
    std::string n(reinterpret_cast<const char*>(names[i]), 24);
    if (n.find_first_not_of(' ') != std::string::npos) out.insert(n);
  }
  return out;
}

std::string event_log() {
  std::ifstream in(EMS_LOG_PATH());
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The version lookup's measurement is this process's own: two processes
// learning the version at the same time each measure on a data file of
// their own, and neither stops the other's (both stops succeed, both learn
// the version, both data files are purged).
TEST_F(MeasStart, TwoProcessesLearnTheVersionAtOnce) {
  int to_parent[2], go[2][2];
  ASSERT_EQ(pipe(to_parent), 0);
  pid_t child[2];
  for (int k = 0; k < 2; ++k) {
    ASSERT_EQ(pipe(go[k]), 0);
    child[k] = fork();
    ASSERT_GE(child[k], 0);
    if (child[k] == 0) {
      close(to_parent[0]);
      close(go[k][1]);
      const char* name = k == 0 ? "$KVA" : "$KVB";
      UT_NAMES_SET_PROCESS(name, static_cast<int16_t>(std::strlen(name)), 0);
      // The 5-second wait: tell the parent, then hold until it says go.
      int16_t r = MEASURE_VERSION_INFO_INIT([&](int32_t cs) {
        if (cs != 500) return;
        char c = 'w';
        if (write(to_parent[1], &c, 1) != 1 || read(go[k][0], &c, 1) != 1) _exit(3);
      });
      _exit(r == -1 && MEASURE_VERSION_INFO_RECORD().valid == -1 ? 0 : 1);
    }
    close(go[k][0]);
  }
  close(to_parent[1]);
  char c = 0;
  for (int k = 0; k < 2; ++k) ASSERT_EQ(read(to_parent[0], &c, 1), 1) << "a child did not reach its wait";
  // Both measurements run at once, each on its own data file.
  std::set<std::string> both = running_measurements();
  std::set<std::string> ours;
  for (const std::string& n : both)
    if (n.find("KVA") != std::string::npos || n.find("KVB") != std::string::npos) ours.insert(n);
  EXPECT_EQ(ours.size(), 2u) << "running: " << both.size();
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(write(go[k][1], "g", 1), 1);
    close(go[k][1]);
  }
  for (int k = 0; k < 2; ++k) {
    int status = 0;
    ASSERT_EQ(waitpid(child[k], &status, 0), child[k]);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child " << k << " status " << status;
  }
  close(to_parent[0]);
  for (const std::string& n : ours) {
    char ext[64];
    int16_t el = 0;
    ASSERT_EQ(OLDFILENAME_TO_FILENAME_(reinterpret_cast<const uint8_t*>(n.data()), ext, 47, &el), 0);
    EXPECT_EQ(UT_FILE_EXISTS(ext, el), 0) << std::string(ext, el) << " was not purged";
  }
  EXPECT_EQ(event_log().find("informational MEASURE"), std::string::npos);
}

// A version lookup that cannot finish logs why and ends the process: the
// measurement stopped under it (as another process using its data file's
// name would), or a data file gone before its version was read.
TEST_F(MeasStart, AFailedVersionLookupLogsAndEndsTheProcess) {
  struct CASE {
    const char* what;
    const char* text;
    bool stop_it;  // else the data file is removed while it runs
  };
  const CASE cases[] = {
      {"stopped by another", "Unable to stop initial informational MEASURE", true},
      {"data file gone", "Unable to obtain version from MEASGETVERSION", false},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.what);
    size_t before = event_log().size();
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      UT_NAMES_SET_PROCESS("$KVF", 4, 0);
      MEASURE_VERSION_INFO_INIT([&](int32_t cs) {
        if (cs != 500) return;
        for (const std::string& n : running_measurements()) {
          if (n.find("KVF") == std::string::npos) continue;
          if (c.stop_it) {
            UT_STOP_MEASUREMENT(reinterpret_cast<const uint8_t*>(n.data()));
          } else {
            char ext[64];
            int16_t el = 0;
            if (OLDFILENAME_TO_FILENAME_(reinterpret_cast<const uint8_t*>(n.data()), ext, 47, &el) == 0) {
              std::string path;
              PLAT_NAME_TO_PATH(std::string(ext, el), path);
              unlink(path.c_str());
            }
          }
        }
      });
      _exit(9);  // not reached
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The process's own stop: a normal end, not the return of the call.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    std::string log = event_log().substr(before);
    EXPECT_NE(log.find(c.text), std::string::npos) << log;
  }
}

}  // namespace
