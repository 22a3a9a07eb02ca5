// The server's stop, its records of watched processes and the system-program
// location.
#include "util/ut_server.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "platform/names/names.h"
#include "platform/node/node.h"
#include "testing/node_fixture.h"
#include "util/ut_filename.h"
#include "util/ut_measure.h"

namespace {

TEST(StopProgram, NormalStopPurgesRegisteredMeasurementsAndDebug2AbendsAtOnce) {
  TestNode node;
  UT_NAMES_RESET();
  std::string dir = NODE_VOLUME_PATH("$DATA") + "/KAVO";
  std::filesystem::create_directories(dir);
  // Creates the file on the node's disk and registers it under its internal 24-byte name, so that
  // a normal stop has something to purge.
  auto make = [&](const char* name, const char* file) {
    node.write_file(std::string("vol/DATA/KAVO/") + file, "x");
    uint8_t internal[24];
    ASSERT_EQ(FILENAME_TO_OLDFILENAME_(name, static_cast<int16_t>(std::strlen(name)), internal), 0);
    UT_MEAS_REGISTER(-1, internal);
  };
  make("$DATA.KAVO.DSTOP1", "DSTOP1");
  make("$DATA.KAVO.DSTOP2", "DSTOP2");
  // DEBUG2 with an abend wanted: an abnormal end, the files stay.
  EXPECT_EXIT(
      {
        UT_SERVER_SET_DEBUG2(true);
        UT_STOP_PROGRAM(-1);
      },
      ::testing::ExitedWithCode(250), "");
  // The exit checks run the stop in a child process, so its settings and memory are lost here. The
  // files on disk are what shows whether the purge took place.
  EXPECT_TRUE(std::filesystem::exists(dir + "/DSTOP1"));
  // DEBUG2 without an abend wanted, or an abend without DEBUG2: a normal stop.
  EXPECT_EXIT(
      {
        UT_SERVER_SET_DEBUG2(false);
        UT_STOP_PROGRAM(-1);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_FALSE(std::filesystem::exists(dir + "/DSTOP1"));
  EXPECT_FALSE(std::filesystem::exists(dir + "/DSTOP2"));
  // The child's stop did not change this process's own registrations, so they are ended here.
  UT_STOP_REGISTERED_MEASUREMENTS();
}

struct PROC_REC {
  uint16_t flags;
  int32_t value;
};
AMS g_cpus;
AMS g_procs[2];

// The CPU record holds just a number, which picks the process table for that CPU.
const AMS* processes_of(const void* info_cpu) { return &g_procs[*static_cast<const int*>(info_cpu)]; }
uint16_t flags_of(const void* p) { return static_cast<const PROC_REC*>(p)->flags; }

TEST(InfoProcess, FindsTheRecordByCpuThenPinAndSkipsGoneProcesses) {
  void* r = nullptr;
  EXPECT_EQ(UT_INFO_PROCESS(0, 1, &r), 0) << "no tables registered";
  LB_AMS_INIT(g_cpus);
  // The index passed in becomes the record's place in the table, so a CPU number or a pin can be
  // used directly as the index.
  int32_t at = 1;
  void* p = nullptr;
  ASSERT_EQ(LB_AMS_ALLOCATE(g_cpus, at, sizeof(int), p), -1);
  *static_cast<int*>(p) = 1;  // CPU 1's process table is g_procs[1]; CPU 0 has no record
  LB_AMS_INIT(g_procs[1]);
  for (int32_t pin : {5, 7}) {
    at = pin;
    ASSERT_EQ(LB_AMS_ALLOCATE(g_procs[1], at, sizeof(PROC_REC), p), -1);
    *static_cast<PROC_REC*>(p) = {static_cast<uint16_t>(pin == 7 ? 0x1001 : 0x0001), pin * 10};
  }
  UT_INFO_PROCESS_SET_TABLES({&g_cpus, processes_of, flags_of});
  // Of these just 1,5 is found, with value 5 * 10 = 50. Pin 7 exists, but its flag bit 0x1000
  // marks it as gone. Pin 6 and CPU 0 are unused places, and the remaining rows lie outside the
  // tables.
  struct { int16_t cpu; int32_t pin; int16_t result; } cases[] = {
      {1, 5, -1}, {1, 7, 0}, {1, 6, 0}, {0, 5, 0}, {2, 5, 0}, {-1, 5, 0}, {1, 100000, 0}};
  for (auto& c : cases) {
    // Cleared for each row, so a pointer left from an earlier hit can't hide a failed lookup that
    // stores something.
    r = nullptr;
    EXPECT_EQ(UT_INFO_PROCESS(c.cpu, c.pin, &r), c.result) << c.cpu << "," << c.pin;
    if (c.result == -1) EXPECT_EQ(static_cast<PROC_REC*>(r)->value, 50);
    else EXPECT_EQ(r, nullptr);
  }
  // The tables are unregistered before they are released, so the lookup is not left with pointers
  // to released storage.
  UT_INFO_PROCESS_SET_TABLES({});
  LB_AMS_RELEASE(g_procs[1]);
  LB_AMS_RELEASE(g_cpus);
}

TEST(InSysnn, VolumeAndSubvolumeOfTheSystemLocation) {
  TestNode node;
  UT_NAMES_RESET();
  EXPECT_EQ(UT_IN_SYSNN("$SYSTEM.SYS00.OSIMAGE", 21), 0) << "no location recorded";
  const char* loc = "$SYSTEM.SYS00";
  UT_SERVER_SET_SYSTEM_LOCATION(loc, static_cast<int16_t>(std::strlen(loc)));
  // Both volume and subvolume must match the recorded location, whatever the case of the letters;
  // the file name plays no part. An empty name is not in it.
  struct { const char* name; int16_t result; } cases[] = {
      {"$SYSTEM.SYS00.OSIMAGE", -1}, {"$system.sys00.tacl", -1}, {"$SYSTEM.SYS01.OSIMAGE", 0},
      {"$DATA.SYS00.OSIMAGE", 0},    {"$SYSTEM.SYSTEM.TACL", 0}, {"", 0}};
  for (auto& c : cases) EXPECT_EQ(UT_IN_SYSNN(c.name, static_cast<int16_t>(std::strlen(c.name))), c.result) << c.name;
  // The location is held outside the test, so it is cleared again.
  UT_SERVER_SET_SYSTEM_LOCATION(nullptr, 0);
}

}  // namespace
