// Measurements with the simulated backend: configuration, windows, reads,
// stop and the data file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/bigendian.h"
#include "platform/base/clock.h"
#include "platform/files/openers.h"
#include "platform/measure/meas.h"
#include "platform/measure/meas_internal.h"
#include "platform/measure/meas_layout.h"
#include "platform/measure/meas_parts.h"
#include "platform/names/names.h"
#include "platform/time/time.h"
#include "platform/measure/tests/meas_test_config.h"
#include "testing/node_fixture.h"

namespace {

constexpr int64_t J1970 = 210866760000000000LL;
const char* kSim = "BACKEND cpu sim\nBACKEND process sim\nBACKEND disk sim\nBACKEND file sim\nVOLUME $DATA\n";

struct Ctl {
  char area[200];
  Ctl() { std::memset(area, 0xFF, sizeof area); }
};

// A wildcard record of a table index (blank names, -1 numbers).
std::vector<uint8_t> wildcard(int16_t index) {
  std::map<int16_t, int16_t> len = {{1, 6}, {14, 6}, {20, 6}, {2, 40}, {15, 40}, {21, 40}, {3, 76},
                                    {5, 80}, {6, 46}, {7, 116}, {16, 74}, {19, 32}, {10, 36}};
  std::vector<uint8_t> r(len.at(index), ' ');
  be_put_i16(r.data(), 0, index);
  be_put_i16(r.data(), 2, len.at(index));
  be_put_i16(r.data(), 4, -1);
  if (r.size() >= 10 && index != 19) {
    be_put_i16(r.data(), 6, -1);
    be_put_i16(r.data(), 8, -1);
  }
  if (index == 2 || index == 15 || index == 21 || index == 16 || index == 3) std::memcpy(r.data() + 8, "$*      ", 8);
  return r;
}

int64_t lct(int64_t node_us) { return CONVERTTIMESTAMP(node_us + J1970, CT_GMT_TO_LCT); }

void wait_node_until(int64_t node_us) {
  while (PLAT_NOW_US() < node_us) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

class MeasSim : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("KAVO_CLOCK_SCALE", "20", 1);
    unsetenv("KAVO_CLOCK_EPOCH_US");
    PLAT_CLOCK_RELOAD();
  }
  void TearDown() override {
    unsetenv("KAVO_CLOCK_SCALE");
    unsetenv("KAVO_CLOCK_EPOCH_US");
    PLAT_CLOCK_RELOAD();
  }
};

// One entity per layout, each with its own rate; one counter with a rate of its own.
std::string rates() {
  std::string s;
  int n = 0;
  const MEAS_LAYOUT* all = MEAS_LAYOUTS(&n);
  for (int i = 0; i < n; ++i) {
    s += std::string(all[i].key) + " rate=" + std::to_string(3 + i) + " gauge=7";
    if (MEAS_FIELD_NAMED(&all[i], "CPU") != nullptr) s += " CPU=1";
    if (all[i].entity_type == 2) s += " PIN=300 PROCESS_NAME=$ABC CPU_BUSY_TIME=250000";
    if (all[i].entity_type == 7) s += " VOLUME=$DATA";
    s += "\n";
  }
  s += "PROCESS CPU=2 PIN=9 rate=0\n";  // an idle process
  return s;
}

int64_t rate_of(const MEAS_LAYOUT* l, const MEAS_FIELD& f) {
  int n = 0;
  const MEAS_LAYOUT* all = MEAS_LAYOUTS(&n);
  if (l->entity_type == 2 && std::strcmp(f.name, "CPU_BUSY_TIME") == 0) return 250000;
  return 3 + (l - all);
}

// A measurement of the configuration opened in the named file and started
// (its id; *fn the file).
int16_t start_measurement(Ctl& ctl, const auto& config, const char* name, int16_t* fn) {
  int16_t id = -1;
  EXPECT_EQ(MEASOPEN(name, static_cast<int16_t>(std::strlen(name)), fn), 0);
  EXPECT_EQ(MEASCONFIGURE(ctl.area, *fn, &id, reinterpret_cast<const char*>(config.data())), 0);
  EXPECT_EQ(MEASCONTROL(ctl.area, id, 0), 0);
  return id;
}

// The CPU entity's first counter of the width (and its layout), or null.
const MEAS_FIELD* cpu_counter(int width, const MEAS_LAYOUT** layout) {
  int n = 0;
  const MEAS_LAYOUT* all = MEAS_LAYOUTS(&n);
  for (int i = 0; i < n; ++i)
    if (all[i].entity_type == 1) *layout = &all[i];
  if (*layout == nullptr) return nullptr;
  for (int i = 0; i < (*layout)->field_count; ++i)
    if ((*layout)->fields[i].kind == 'C' && (*layout)->fields[i].width == width) return &(*layout)->fields[i];
  return nullptr;
}

struct Started {
  int16_t filenum = -1;
  int16_t id = -1;
  int64_t start = 0;
};

Started start_all(Ctl& ctl, const char* name, int64_t window_us) {
  Started s;
  EXPECT_EQ(MEASOPEN(name, static_cast<int16_t>(std::strlen(name)), &s.filenum), 0);
  std::vector<std::vector<uint8_t>> recs;
  for (int16_t idx : {1, 2, 3, 5, 6, 7, 10, 14, 15, 16, 19, 20, 21}) recs.push_back(wildcard(idx));
  auto buf = meas_config(recs);
  EXPECT_EQ(MEASCONFIGURE(ctl.area, s.filenum, &s.id, reinterpret_cast<const char*>(buf.data())), 0);
  // Start on a whole second of the node clock, so window boundaries are exact.
  s.start = (PLAT_NOW_US() / 1000000 + 2) * 1000000;
  EXPECT_EQ(MEASCONTROL(ctl.area, s.id, lct(s.start), -1, window_us), 0);
  return s;
}

std::vector<std::vector<uint8_t>> read_all(int16_t filenum, int64_t ws, int64_t we, int64_t wl, int16_t all,
                                           int32_t room = 32000) {
  std::vector<std::vector<uint8_t>> out;
  std::vector<char> buf(room);
  int64_t cont = 0;
  do {
    int32_t got = 0;
    EXPECT_EQ(MEASREAD_DIFF_(filenum, nullptr, 0, buf.data(), room, &got, &cont, ws, we, wl, all), 0);
    int32_t pos = 0;
    while (pos + 4 <= got) {
      const MEAS_LAYOUT* l = nullptr;
      int n = 0;
      const MEAS_LAYOUT* ls = MEAS_LAYOUTS(&n);
      for (int i = 0; i < n; ++i)
        if (ls[i].table_index == be_get_i16(buf.data(), pos)) l = &ls[i];
      EXPECT_NE(l, nullptr);
      if (l == nullptr) break;
      out.emplace_back(buf.data() + pos, buf.data() + pos + l->length);
      pos += l->length;
    }
    if (got == 0) break;
  } while (cont != 0);
  return out;
}

TEST_F(MeasSim, EveryCounterOfEveryEntityTypeMovesByItsRateTimesTheWindow) {
  TestNode node(kSim);
  node.write_file("measure/rates", rates());
  Ctl ctl;
  Started s = start_all(ctl, "$DATA.MEAS.D01TEST", 2000000);
  wait_node_until(s.start + 2 * 2000000 + 200000);
  ASSERT_EQ(MEASCONTROL(ctl.area, s.id, -1, 0), 0);

  auto recs = read_all(s.filenum, lct(s.start + 2000000), -1, 2000000, 0);
  std::map<int16_t, int> seen;
  for (const auto& r : recs) {
    const uint8_t* p = r.data();
    int16_t idx = be_get_i16(p, 0);
    const MEAS_LAYOUT* l = nullptr;
    int n = 0;
    const MEAS_LAYOUT* ls = MEAS_LAYOUTS(&n);
    for (int i = 0; i < n; ++i)
      if (ls[i].table_index == idx) l = &ls[i];
    ASSERT_NE(l, nullptr);
    ++seen[l->entity_type];
    EXPECT_EQ(be_get_i64(p, 18), 2000000) << l->key;
    EXPECT_EQ(be_get_i64(p, 10) - be_get_i64(p, 2), 2000000) << l->key;
    EXPECT_EQ(be_get_i64(p, 2), s.start + 2000000 + J1970) << l->key;
    for (int i = 0; i < l->field_count; ++i) {
      const MEAS_FIELD& f = l->fields[i];
      if (f.kind == 'C') {
        int64_t want = rate_of(l, f) * 2;
        int64_t got = f.width == 2 ? be_get_i16(p, f.offset) : f.width == 4 ? be_get_i32(p, f.offset) : be_get_i64(p, f.offset);
        EXPECT_EQ(got, want) << l->key << " " << f.name;
      } else if (f.kind == 'G') {
        int64_t got = f.width == 2 ? be_get_i16(p, f.offset) : f.width == 4 ? be_get_i32(p, f.offset) : be_get_i64(p, f.offset);
        EXPECT_EQ(got, 7) << l->key << " " << f.name;
      }
    }
  }
  // Every entity type once: the idle process is left out.
  int n = 0;
  const MEAS_LAYOUT* ls = MEAS_LAYOUTS(&n);
  for (int i = 0; i < n; ++i) EXPECT_EQ(seen[ls[i].entity_type], 1) << ls[i].key;
  EXPECT_EQ(MEASCLOSE(s.filenum), 0);
}

TEST_F(MeasSim, IdleRecordsContinuationAndTheStoppedFile) {
  TestNode node(kSim);
  node.write_file("measure/rates", rates());
  Ctl ctl;
  Started s = start_all(ctl, "$DATA.MEAS.D02TEST", 0);
  wait_node_until(s.start + 1000000);
  int16_t count = 0;
  uint8_t names[64][24];
  ASSERT_EQ(MEASMONSTATUS(&count, names, 64), 0);
  ASSERT_GE(count, s.id);
  uint8_t ours[24];
  FILENAME_TO_OLDFILENAME_("$DATA.MEAS.D02TEST", 18, ours);
  EXPECT_EQ(std::memcmp(names[s.id - 1], ours, 24), 0);

  // The master-style read: the current record of one entity.
  auto desc = wildcard(2);
  be_put_i16(desc.data(), 4, 1);
  be_put_i16(desc.data(), 6, 300);
  char rec[1764];
  int32_t len = 0;
  ASSERT_EQ(MEASREADACTIVE(ctl.area, s.id, reinterpret_cast<const char*>(desc.data()), rec, sizeof rec, &len), 0);
  EXPECT_EQ(len, MEAS_LEN_PROCESS);
  EXPECT_EQ(be_get_i16(rec, MEAS_PROCESS_PIN), 300);
  EXPECT_EQ(std::memcmp(rec + MEAS_PROCESS_PROCESS_NAME, "$ABC    ", 8), 0);
  be_put_i16(desc.data(), 6, 301);
  EXPECT_EQ(MEASREADACTIVE(ctl.area, s.id, reinterpret_cast<const char*>(desc.data()), rec, sizeof rec, &len),
            MEAS_E_PROCSTOPPED);

  ASSERT_EQ(MEASCONTROL(ctl.area, s.id, -1, 0), 0);
  ASSERT_EQ(MEASMONSTATUS(&count, names, 64), 0);
  EXPECT_EQ(names[s.id - 1][0], ' ');

  // Closed at stop: only this process's open is left; the file is owner-only.
  std::string path;
  ASSERT_EQ(PLAT_NAME_TO_PATH("$DATA.MEAS.D02TEST", path), 0);
  EXPECT_EQ(FS_OPENS_LIST(path).size(), 1u);
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // The whole measurement: all records include the idle process; one record
  // per pass still reads everything.
  auto busy = read_all(s.filenum, -1, -1, -1, 0);
  auto all = read_all(s.filenum, -1, -1, -1, 1);
  EXPECT_EQ(all.size(), busy.size() + 1);
  auto small = read_all(s.filenum, -1, -1, -1, 1, MEAS_LEN_OSSCPU);
  EXPECT_EQ(small.size(), all.size());
  EXPECT_EQ(MEASCLOSE(s.filenum), 0);

  // A second start of the same name works.
  Started again = start_all(ctl, "$DATA.MEAS.D02TEST", 0);
  EXPECT_GT(again.id, 0);
  EXPECT_EQ(MEASCONTROL(ctl.area, again.id, -1, 0), 0);
  EXPECT_EQ(MEASCLOSE(again.filenum), 0);
}

TEST_F(MeasSim, ErrorsAreMeasureErrorNumbers) {
  TestNode node(kSim);
  Ctl ctl;
  int16_t fn = -1, id = -1;
  ASSERT_EQ(MEASOPEN("$DATA.MEAS.D03TEST", 18, &fn), 0);
  auto good = meas_config({wildcard(1)});
  Ctl bad;
  bad.area[7] = 0;
  EXPECT_EQ(MEASCONFIGURE(bad.area, fn, &id, reinterpret_cast<const char*>(good.data())), MEAS_E_CTLBLOCK);
  auto broken = good;
  be_put_i16(broken.data(), broken.size() - 4, 52);
  EXPECT_EQ(MEASCONFIGURE(ctl.area, fn, &id, reinterpret_cast<const char*>(broken.data())), MEAS_E_BADFORMAT);
  auto unknown = meas_config({wildcard(1)});
  be_put_i16(unknown.data(), 62, 99);
  EXPECT_EQ(MEASCONFIGURE(ctl.area, fn, &id, reinterpret_cast<const char*>(unknown.data())), MEAS_E_BADFORMAT);
  EXPECT_EQ(MEASCONTROL(ctl.area, 64, 0), MEAS_E_BADID);
  ASSERT_EQ(MEASCONFIGURE(ctl.area, fn, &id, reinterpret_cast<const char*>(good.data())), 0);
  EXPECT_EQ(MEASCONTROL(ctl.area, id, 0, -1, 1000), MEAS_E_INTERVAL);
  ASSERT_EQ(MEASCONTROL(ctl.area, id, 0), 0);
  int16_t fn2 = -1;
  EXPECT_EQ(MEASOPEN("$DATA.MEAS.D03TEST", 18, &fn2), MEAS_E_FILEOPEN);
  char ifb[76];
  std::memset(ifb, ' ', 32);
  std::memcpy(ifb, "NO-SUCH-COUNTER", 15);
  char buf[800];
  int32_t got = 0;
  int64_t cont = 0;
  EXPECT_EQ(MEASREAD_DIFF_(fn, nullptr, 0, buf, sizeof buf, &got, &cont, -1, -1, -1, 0, 0, ifb), MEAS_E_IFNAME);
  std::memcpy(ifb, "FILE-BUSY-TIME ", 15);
  EXPECT_EQ(MEASREAD_DIFF_(fn, nullptr, 0, buf, sizeof buf, &got, &cont, -1, -1, -1, 0, 0, ifb), 0);
  EXPECT_EQ(MEASCONTROL(ctl.area, id, -1, 0), 0);
  EXPECT_EQ(MEASCLOSE(fn), 0);
  EXPECT_EQ(MEASCLOSE(fn), MEAS_E_BADPARAM);
}

TEST_F(MeasSim, VersionChoosesTheLayout) {
  struct Case {
    const char* conf;
    char letter;
    int number;
    int16_t count;
  };
  for (const Case& c : {Case{"", 'G', 10, 22}, Case{"SET MEASURE-VERSION G09\n", 'G', 9, 20},
                        Case{"SET MEASURE-VERSION F40\n", 'F', 40, 20}}) {
    TestNode node(std::string(kSim) + c.conf);
    int16_t fn = -1;
    ASSERT_EQ(MEASOPEN("$DATA.MEAS.DV", 13, &fn), 0);
    char v[2];
    int16_t lengths[200], count = 0;
    ASSERT_EQ(MEASGETVERSION("$DATA.MEAS.DV", 13, v, lengths, &count), 0);
    EXPECT_EQ(v[0], c.letter);
    EXPECT_EQ(v[1], c.number);
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(lengths[MEAS_INDEX_PROCESS], MEAS_LEN_PROCESS);
    EXPECT_EQ(lengths[MEAS_INDEX_DISK_FILE], MEAS_LEN_DISK_FILE);
    EXPECT_EQ(lengths[MEAS_INDEX_OSSNS], c.count == 22 ? MEAS_LEN_OSSNS : 0);
    MEASCLOSE(fn);
  }
}

// The figures of /proc/<pid>/stat: state letter and parent; false when the
// process is gone (reaped).
bool proc_state(int pid, char* state, int* ppid) {
  char path[64], buf[512];
  std::snprintf(path, sizeof path, "/proc/%d/stat", pid);
  FILE* f = std::fopen(path, "r");
  if (f == nullptr) return false;
  size_t n = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  buf[n] = '\0';
  const char* rp = std::strrchr(buf, ')');
  return rp != nullptr && std::sscanf(rp + 2, "%c %d", state, ppid) == 2;
}

int sampler_of(TestNode& node, int16_t id) {
  std::ifstream in(node.root() + "/measure/m" + std::to_string(id));
  std::string c((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t at = c.find("\nsampler ");
  return at == std::string::npos ? 0 : std::atoi(c.c_str() + at + 9);
}

// True when the process is reaped within the time given; a sampler never
// shows as an ended process left to another parent.
bool reaped_within(int pid, int owner, int ms) {
  for (int i = 0; i < ms / 2; ++i) {
    char st = 0;
    int ppid = 0;
    if (!proc_state(pid, &st, &ppid)) return true;
    // Being released: its parent's wait has taken it (the kernel shows no
    // parent, 0, for a process it is releasing, in state Z or X).
    if (ppid == 0 && (st == 'Z' || st == 'X')) return true;
    if (ppid != owner) {
      ADD_FAILURE() << "sampler " << pid << " left to " << ppid << " in state " << st;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

TEST_F(MeasSim, SamplerIsTheOwnersChildAndIsReaped) {
  TestNode node(kSim);
  node.write_file("measure/rates", rates());
  // Stopped by the owner: reaped by the owner.
  {
    Ctl ctl;
    Started s = start_all(ctl, "$DATA.MEAS.D04TEST", 0);
    int pid = sampler_of(node, s.id);
    ASSERT_GT(pid, 0);
    char st = 0;
    int ppid = 0;
    ASSERT_TRUE(proc_state(pid, &st, &ppid));
    EXPECT_EQ(ppid, getpid());
    ASSERT_EQ(MEASCONTROL(ctl.area, s.id, -1, 0), 0);
    EXPECT_TRUE(reaped_within(pid, getpid(), 2000));
    EXPECT_EQ(MEASCLOSE(s.filenum), 0);
  }
  // The owner ends with the measurement running: it is stopped and its
  // sampler reaped before the owner goes.
  int channel[2];
  ASSERT_EQ(pipe(channel), 0);
  pid_t owner = fork();
  ASSERT_GE(owner, 0);
  if (owner == 0) {
    close(channel[0]);
    Ctl ctl;
    int16_t fn = -1, id = -1;
    auto buf = meas_config({wildcard(1)});
    if (MEASOPEN("$DATA.MEAS.D05TEST", 18, &fn) != 0 ||
        MEASCONFIGURE(ctl.area, fn, &id, reinterpret_cast<const char*>(buf.data())) != 0 ||
        MEASCONTROL(ctl.area, id, 0) != 0)
      _exit(2);
    int32_t pid = sampler_of(node, id);
    (void)!write(channel[1], &pid, sizeof pid);
    std::exit(0);
  }
  close(channel[1]);
  int32_t pid = 0;
  ASSERT_EQ(read(channel[0], &pid, sizeof pid), static_cast<ssize_t>(sizeof pid));
  close(channel[0]);
  ASSERT_GT(pid, 0);
  EXPECT_TRUE(reaped_within(pid, owner, 5000));
  int status = 0;
  ASSERT_EQ(waitpid(owner, &status, 0), owner);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  char st = 0;
  int ppid = 0;
  EXPECT_FALSE(proc_state(pid, &st, &ppid)) << "state " << st << " parent " << ppid;
}

// A measurement being started is running with no sampler pid yet; a
// measurement configured meanwhile in another process must neither forget
// it nor take its number. Once its owner is gone it is forgotten.
TEST_F(MeasSim, AMeasurementWhoseSamplerIsStartingKeepsItsNumber) {
  TestNode node(kSim);
  node.write_file("measure/rates", rates());
  pid_t gone = fork();
  ASSERT_GE(gone, 0);
  if (gone == 0) _exit(0);
  ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
  for (const auto& [owner, kept] : {std::pair<pid_t, bool>{getpid(), true}, {gone, false}}) {
    node.write_file("measure/m1", "path " + node.root() + "/x\nname $DATA.MEAS.X\nstate running\nstart 1\n"
                    "start-real 0\nstop 0\nwindow 0\nowner " + std::to_string(owner) + "\nsampler 0\n");
    Ctl ctl;
    int16_t fn = -1, id = -1;
    ASSERT_EQ(MEASOPEN("$DATA.MEAS.D06TEST", 18, &fn), 0);
    auto buf = meas_config({wildcard(1)});
    ASSERT_EQ(MEASCONFIGURE(ctl.area, fn, &id, reinterpret_cast<const char*>(buf.data())), 0);
    EXPECT_EQ(id != 1, kept) << "owner " << owner;
    std::ifstream m1(node.root() + "/measure/m1");
    std::string text((std::istreambuf_iterator<char>(m1)), std::istreambuf_iterator<char>());
    if (kept) {
      EXPECT_NE(text.find("sampler 0"), std::string::npos) << text;
    }
    EXPECT_EQ(MEASCONTROL(ctl.area, id, -1, 0), 0);
    EXPECT_EQ(MEASCLOSE(fn), 0);
  }
}

// A read of one CPU's record (a CPU collector's of its OSS CPU figures) gets
// the first line that gives that CPU, or the line that gives none for CPU 0
// (its record's CPU is 0), whatever lines of other CPUs come before it; a
// CPU no line gives has no record.
TEST_F(MeasSim, OneCpusReadGetsTheFirstLineOfThatCpu) {
  TestNode node(kSim);
  node.write_file("measure/rates",
                  "OSSCPU CPU=2 rate=1 gauge=22\n"
                  "OSSCPU rate=1 gauge=9\n"
                  "OSSCPU CPU=1 rate=1 gauge=11\n"
                  "OSSCPU CPU=2 rate=1 gauge=99\n"
                  "OSSCPU CPU=70000 rate=1 gauge=70\n");
  MEAS_SIM_RELOAD();
  Ctl ctl;
  Started s = start_all(ctl, "$DATA.MEAS.D03CPUS", 0);
  wait_node_until(s.start + 1000000);
  auto desc = wildcard(20);
  char rec[1764];
  for (auto [cpu, gauge] : std::vector<std::pair<int16_t, int64_t>>{{2, 22}, {1, 11}, {0, 9}, {-1, 22}}) {
    be_put_i16(desc.data(), 4, cpu);
    int32_t len = 0;
    ASSERT_EQ(MEASREADACTIVE(ctl.area, s.id, reinterpret_cast<const char*>(desc.data()), rec, sizeof rec, &len), 0)
        << cpu;
    EXPECT_EQ(len, MEAS_LEN_OSSCPU);
    EXPECT_EQ(be_get_i16(rec, MEAS_OSSCPU_CPU), cpu < 0 ? 2 : cpu);
    EXPECT_EQ(be_get_i64(rec, MEAS_OSSCPU_GAUGE_46), gauge) << cpu;
  }
  // CPU=70000 is stored in 16 bits (4464) like any other value.
  for (int16_t cpu : {5, 4464}) {
    be_put_i16(desc.data(), 4, cpu);
    int32_t len = 0;
    EXPECT_EQ(MEASREADACTIVE(ctl.area, s.id, reinterpret_cast<const char*>(desc.data()), rec, sizeof rec, &len),
              cpu == 5 ? MEAS_E_BADPARAM : 0)
        << cpu;
    if (cpu != 5) {
      EXPECT_EQ(be_get_i64(rec, MEAS_OSSCPU_GAUGE_46), 70);
    }
  }
  ASSERT_EQ(MEASCONTROL(ctl.area, s.id, -1, 0), 0);
  EXPECT_EQ(MEASCLOSE(s.filenum), 0);
}

// Several processes start and stop measurements of their own at once, as the
// general servers do when many windows end together: a number freed by one
// stop and taken at once by another process's measurement belongs to the
// new one. The stopping process's wait for its sampler must not remove it,
// nor a configuration being written look free to a third process; every
// start, read and stop of every process succeeds.
TEST_F(MeasSim, NumbersReusedAtOnceByOtherProcessesStayTheirs) {
  TestNode node(kSim);
  node.write_file("measure/rates", "CPU CPU=1 rate=10 gauge=7\n");
  constexpr int kProcesses = 6, kCycles = 15;
  std::vector<pid_t> kids;
  for (int p = 0; p < kProcesses; ++p) {
    pid_t k = fork();
    ASSERT_GE(k, 0);
    if (k == 0) {
      // Each child ends at its first failure with 10 + the step as its status.
      Ctl ctl;
      std::string name = "$DATA.MEAS.D" + std::to_string(10 + p) + "RACE";
      auto buf = meas_config({wildcard(1)});
      auto desc = wildcard(1);
      be_put_i16(desc.data(), 4, 1);
      for (int c = 0; c < kCycles; ++c) {
        int16_t fn = -1, id = -1;
        if (MEASOPEN(name.c_str(), static_cast<int16_t>(name.size()), &fn) != 0) _exit(11);
        if (MEASCONFIGURE(ctl.area, fn, &id, reinterpret_cast<const char*>(buf.data())) != 0) _exit(12);
        // Windowed: the sampler looks for its stop every 20 ms, so numbers
        // come free and are taken again quickly.
        if (int16_t e = MEASCONTROL(ctl.area, id, 0, -1, 1000000); e != 0) {
          std::fprintf(stderr, "start: Measure error %d\n", e);
          _exit(13);
        }
        char rec[2048];
        int32_t len = 0;
        if (MEASREADACTIVE(ctl.area, id, reinterpret_cast<const char*>(desc.data()), rec, sizeof rec, &len) != 0)
          _exit(14);
        if (MEASCONTROL(ctl.area, id, -1, 0) != 0) _exit(15);
        if (MEASCLOSE(fn) != 0) _exit(16);
      }
      _exit(0);
    }
    kids.push_back(k);
  }
  for (pid_t k : kids) {
    int status = -1;
    ASSERT_EQ(waitpid(k, &status, 0), k);
    EXPECT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "step " << WEXITSTATUS(status) - 10 << " failed";
  }
}

// A reader keeps a live control for its next reads of the same measurement
// (a collector reads several entities in a row), but never past a change it
// made itself, nor for long past one another process made.
TEST_F(MeasSim, AReadSeesAStopOfItsOwnAtOnceAndAnothersSoon) {
  TestNode node(kSim);
  node.write_file("measure/rates", "CPU CPU=1 rate=10 gauge=7\n");
  Ctl ctl;
  auto buf = meas_config({wildcard(1)});
  auto desc = wildcard(1);
  be_put_i16(desc.data(), 4, 1);
  auto start = [&](const char* name, int16_t* fn) { return start_measurement(ctl, buf, name, fn); };
  auto read = [&](int16_t id) {
    char rec[2048];
    int32_t len = 0;
    return MEASREADACTIVE(ctl.area, id, reinterpret_cast<const char*>(desc.data()), rec, sizeof rec, &len);
  };
  struct Case {
    const char* what;
    const char* file;
    bool by_another;
  };
  const Case cases[] = {{"stopped by this process", "$DATA.MEAS.D07TEST", false},
                        {"stopped by another process", "$DATA.MEAS.D08TEST", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int16_t fn = -1;
    int16_t id = start(c.file, &fn);
    ASSERT_GT(id, 0);
    ASSERT_EQ(read(id), 0);
    ASSERT_EQ(read(id), 0);  // the kept control serves
    if (c.by_another) {
      pid_t k = fork();
      ASSERT_GE(k, 0);
      if (k == 0) _exit(MEASCONTROL(ctl.area, id, -1, 0) == 0 ? 0 : 1);
      int status = -1;
      ASSERT_EQ(waitpid(k, &status, 0), k);
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
      // Seen once the kept control is older than its few milliseconds.
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } else {
      ASSERT_EQ(MEASCONTROL(ctl.area, id, -1, 0), 0);
    }
    EXPECT_EQ(read(id), MEAS_E_BADID);
    EXPECT_EQ(MEASCLOSE(fn), 0);
  }
}

// A hold of a thread's reads (a collector's reads of one interval) sees the
// measurement and the rate file as at its first read, however long it lasts;
// what another process changed meanwhile shows at the first read after it,
// a stop of this process's own at once.
TEST_F(MeasSim, AHoldOfReadsSeesTheMeasurementAndRatesAsAtItsFirstRead) {
  TestNode node(kSim);
  node.write_file("measure/rates", "CPU CPU=1 rate=10 gauge=7\n");
  Ctl ctl;
  auto buf = meas_config({wildcard(1)});
  auto desc = wildcard(1);
  be_put_i16(desc.data(), 4, 1);
  const MEAS_LAYOUT* l = nullptr;
  const MEAS_FIELD* f = cpu_counter(8, &l);
  ASSERT_NE(f, nullptr);
  auto start = [&](const char* name, int16_t* fn) { return start_measurement(ctl, buf, name, fn); };
  // The counter read, or -1 - the error.
  auto read = [&](int16_t id) -> int64_t {
    char rec[2048];
    int32_t len = 0;
    int16_t e = MEASREADACTIVE(ctl.area, id, reinterpret_cast<const char*>(desc.data()), rec, sizeof rec, &len);
    return e != 0 ? -1 - e : be_get_i64(rec, f->offset);
  };
  auto stop_elsewhere = [&](int16_t id) {
    pid_t k = fork();
    ASSERT_GE(k, 0);
    if (k == 0) _exit(MEASCONTROL(ctl.area, id, -1, 0) == 0 ? 0 : 1);
    int status = -1;
    ASSERT_EQ(waitpid(k, &status, 0), k);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  };
  // Well past the few milliseconds a control read outside a hold serves.
  auto later = [] { std::this_thread::sleep_for(std::chrono::milliseconds(10)); };

  int16_t fn = -1;
  int16_t id = start("$DATA.MEAS.D09TEST", &fn);
  ASSERT_GT(id, 0);
  {
    MEAS_READS_HELD held;
    ASSERT_GE(read(id), 0);
    node.write_file("measure/rates", "CPU CPU=1 rate=1000000000000 gauge=7\n");
    later();
    EXPECT_LT(read(id), 1000) << "the rate file as at the hold's first read";
    stop_elsewhere(id);
    later();
    EXPECT_GE(read(id), 0) << "the measurement as at the hold's first read";
  }
  EXPECT_EQ(read(id), -1 - MEAS_E_BADID) << "another's stop, at the first read after the hold";
  EXPECT_EQ(MEASCLOSE(fn), 0);

  id = start("$DATA.MEAS.D0ATEST", &fn);
  ASSERT_GT(id, 0);
  later();
  EXPECT_GT(read(id), 1000) << "the rewritten rate file, once no hold keeps the first look";
  {
    MEAS_READS_HELD held;
    ASSERT_GE(read(id), 0);
    ASSERT_EQ(MEASCONTROL(ctl.area, id, -1, 0), 0);
    EXPECT_EQ(read(id), -1 - MEAS_E_BADID) << "this process's own stop, at once";
  }
  EXPECT_EQ(MEASCLOSE(fn), 0);
}

// A stop whose sampler cannot run (stopped here, as on a host too busy to
// run it) does not wait for it: the stop writes the samples the sampler
// still owes, each window's and the stop's, and ends the sampler, which its
// owner reaps; the data file then reads whole, as if the sampler had
// written them.
TEST_F(MeasSim, AStopWhoseSamplerCannotRunWritesItsLastSamplesAndEndsIt) {
  TestNode node(kSim);
  node.write_file("measure/rates", rates());
  struct Case {
    const char* what;
    const char* file;
    int64_t window_us;
  };
  const Case cases[] = {{"no windows", "$DATA.MEAS.D10TEST", 0}, {"windows of 2 s", "$DATA.MEAS.D11TEST", 2000000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Ctl ctl;
    Started s = start_all(ctl, c.file, c.window_us);
    wait_node_until(s.start + 1000000);
    const int sampler = sampler_of(node, s.id);
    ASSERT_GT(sampler, 0);
    ASSERT_EQ(kill(sampler, SIGSTOP), 0);
    struct GO_ON {
      int pid;
      ~GO_ON() { kill(pid, SIGCONT); }
    } go_on{sampler};
    wait_node_until(s.start + 9000000);  // with windows: four boundaries pass unsampled

    const auto called = std::chrono::steady_clock::now();
    const int64_t before = PLAT_NOW_US();
    ASSERT_EQ(MEASCONTROL(ctl.area, s.id, -1, 0), 0);
    const int64_t after = PLAT_NOW_US();
    EXPECT_LT(std::chrono::steady_clock::now() - called, std::chrono::seconds(5)) << "the stop waited for its sampler";
    EXPECT_TRUE(reaped_within(sampler, getpid(), 5000)) << "the sampler is left running";
    int16_t live = -1;
    ASSERT_EQ(MEASMONSTATUS(&live, nullptr, 0), 0);
    EXPECT_EQ(live, 0) << "the measurement still runs";

    auto busy = read_all(s.filenum, -1, -1, -1, 0);
    auto all = read_all(s.filenum, -1, -1, -1, 1);
    ASSERT_FALSE(busy.empty());
    EXPECT_EQ(all.size(), busy.size() + 1) << "every entity, the idle process too";
    for (const auto& r : all) {
      const int64_t from = be_get_i64(r.data(), 2) - J1970, to = be_get_i64(r.data(), 10) - J1970;
      EXPECT_EQ(from, s.start);
      EXPECT_GE(to, before);
      EXPECT_LE(to, after) << "the stop sample is for the time of the stop";
    }
    const int64_t w = c.window_us;
    for (int64_t k = 0; w > 0 && s.start + (k + 1) * w <= before; ++k) {
      SCOPED_TRACE(k);
      const int64_t from = s.start + k * w, to = from + w;
      auto window = read_all(s.filenum, lct(from), lct(to), w, 1);
      ASSERT_EQ(window.size(), all.size()) << "the window's sample is missing";
      EXPECT_EQ(be_get_i64(window[0].data(), 2) - J1970, from);
      EXPECT_EQ(be_get_i64(window[0].data(), 10) - J1970, to);
    }
    EXPECT_EQ(MEASCLOSE(s.filenum), 0);
  }
}

// Simulated counters count from the measurement's start: a 4-byte counter
// with a high rate reads as rate x time since the start, growing between
// reads, not as a wrapped product of the time since 1970.
TEST_F(MeasSim, SimulatedFourByteCountersDoNotWrap) {
  TestNode node(kSim);
  node.write_file("measure/rates", "CPU CPU=1 rate=100000 gauge=7\n");
  Ctl ctl;
  int16_t fn = -1, id = -1;
  ASSERT_EQ(MEASOPEN("$DATA.MEAS.D06TEST", 18, &fn), 0);
  auto buf = meas_config({wildcard(1)});
  ASSERT_EQ(MEASCONFIGURE(ctl.area, fn, &id, reinterpret_cast<const char*>(buf.data())), 0);
  ASSERT_EQ(MEASCONTROL(ctl.area, id, 0), 0);
  const MEAS_LAYOUT* l = nullptr;
  const MEAS_FIELD* f = cpu_counter(4, &l);
  ASSERT_NE(f, nullptr);
  auto desc = wildcard(1);
  be_put_i16(desc.data(), 4, 1);
  int64_t last = -1;
  for (int k = 0; k < 3; ++k) {
    wait_node_until(PLAT_NOW_US() + 1000000);
    char rec[2048];
    int32_t len = 0;
    ASSERT_EQ(MEASREADACTIVE(ctl.area, id, reinterpret_cast<const char*>(desc.data()), rec, sizeof rec, &len), 0);
    int64_t since = be_get_i64(rec, 18);  // time since the start
    int64_t v = be_get_i32(rec, f->offset);
    EXPECT_GT(v, last) << f->name;
    EXPECT_NEAR(static_cast<double>(v), 100000.0 * static_cast<double>(since) / 1e6, 100000.0 * 0.5) << f->name;
    last = v;
  }
  EXPECT_EQ(MEASCONTROL(ctl.area, id, -1, 0), 0);
  EXPECT_EQ(MEASCLOSE(fn), 0);
}

TEST(MeasCounters, BumpsAddUpAcrossIds) {
  TestNode node;
  int16_t a = 0, b = 0;
  ASSERT_EQ(MEASCOUNTERBUMPINIT("TRANSACTIONS    ", &a), 0);
  ASSERT_EQ(MEASCOUNTERBUMPINIT("ACCUM-LOGON     ", &b), 0);
  EXPECT_NE(a, b);
  EXPECT_EQ(MEASCOUNTERBUMP(a, 1), 0);
  EXPECT_EQ(MEASCOUNTERBUMP(a, 2), 0);
  EXPECT_EQ(MEASCOUNTERBUMP(b, 1), 0);
  EXPECT_EQ(MEAS_USER_COUNTER_VALUE("TRANSACTIONS    "), 3);
  EXPECT_EQ(MEAS_USER_COUNTER_VALUE("ACCUM-LOGON     "), 1);
  EXPECT_EQ(MEASCOUNTERBUMP(99, 1), MEAS_E_BADID);
  int16_t c = 0;
  EXPECT_EQ(MEASCOUNTERBUMPINIT("../../etc       ", &c), MEAS_E_BADPARAM);
}

// A control file read well after it was written is looked at by its path at
// the next reads: a change of it, whether a new file renamed into its place
// or (as a hand would) written over in place with a text of the same length,
// is read at the first read after it.
TEST(MeasControl, AChangeOfASettledControlFileIsReadAtTheNextRead) {
  TestNode node(kSim);
  auto text = [&](const char* owner) {
    return "serial 1.2.3.4\npath " + node.root() + "/x\nname $DATA.MEAS.X\nstate running\nstart 1\nowner " +
           owner + "\nsampler 0\n";
  };
  const std::string path = node.root() + "/measure/m1";
  for (bool in_place : {false, true}) {
    SCOPED_TRACE(in_place ? "written over in place" : "renamed into place");
    node.write_file("measure/m1", text("11111"));
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    for (int i = 0; i < 2; ++i) {
      meas_parts::CONTROL c;
      ASSERT_TRUE(meas_parts::read_control(1, c));
      EXPECT_EQ(c.owner, 11111);
    }
    if (in_place) {
      std::ofstream(path, std::ios::trunc) << text("22222");
    } else {
      std::ofstream(path + ".new", std::ios::trunc) << text("22222");
      ASSERT_EQ(std::rename((path + ".new").c_str(), path.c_str()), 0);
    }
    meas_parts::CONTROL c;
    ASSERT_TRUE(meas_parts::read_control(1, c));
    EXPECT_EQ(c.owner, 22222);
    ASSERT_EQ(std::remove(path.c_str()), 0);
    EXPECT_FALSE(meas_parts::read_control(1, c));
  }
}

TEST(MeasLayout, RecordsHoldEveryFieldWithinTheirLength) {
  int n = 0;
  const MEAS_LAYOUT* ls = MEAS_LAYOUTS(&n);
  ASSERT_EQ(n, 12);
  for (int i = 0; i < n; ++i) {
    int end = 0;
    for (int k = 0; k < ls[i].field_count; ++k) {
      EXPECT_GE(ls[i].fields[k].offset, end) << ls[i].key << " " << ls[i].fields[k].name;
      end = ls[i].fields[k].offset + ls[i].fields[k].width;
    }
    EXPECT_LE(end, ls[i].length) << ls[i].key;
  }
  EXPECT_EQ(MEAS_CPU_BUSY_TIME, 54);
  EXPECT_EQ(MEAS_TMF_ABORT_TIME, 92);
  EXPECT_EQ(MEAS_DISK_BYTES_WRITTEN, 650);
  EXPECT_EQ(MEAS_LAYOUT_OF(104), MEAS_LAYOUT_OF(3));
}

// A process's record is the same entity when its parent moved to another
// CPU between two samples (its difference is taken, not its whole count);
// another PIN is another entity. A host process is one entity by its PIN
// (the node's own) in whatever CPU it runs; a simulated PIN is per CPU.
TEST(MeasLayout, TheAncestorIsNoPartOfAProcesssIdentity) {
  for (const char* backend : {"sim", "real"}) {
    TestNode node(std::string("BACKEND process ") + backend + "\n");
    const MEAS_LAYOUT* l = MEAS_LAYOUT_OF(2);
    ASSERT_NE(l, nullptr);
    std::vector<uint8_t> a(MEAS_LEN_PROCESS, 0), b;
    be_put_i16(a.data(), MEAS_PROCESS_CPU, 1);
    be_put_i16(a.data(), MEAS_PROCESS_PIN, 4321);
    be_put_i16(a.data(), MEAS_PROCESS_ANCESTOR_CPU, 0);
    be_put_i16(a.data(), MEAS_PROCESS_ANCESTOR_PIN, 100);
    b = a;
    be_put_i16(b.data(), MEAS_PROCESS_ANCESTOR_CPU, 3);
    EXPECT_EQ(MEAS_ENTITY_KEY(l, a.data()), MEAS_ENTITY_KEY(l, b.data())) << backend;
    b = a;
    be_put_i16(b.data(), MEAS_PROCESS_CPU, 2);
    EXPECT_EQ(MEAS_ENTITY_KEY(l, a.data()) == MEAS_ENTITY_KEY(l, b.data()), std::string(backend) == "real")
        << backend << ": the process in another CPU";
    be_put_i16(b.data(), MEAS_PROCESS_PIN, 4322);
    EXPECT_NE(MEAS_ENTITY_KEY(l, a.data()), MEAS_ENTITY_KEY(l, b.data())) << backend;
  }
}

}  // namespace

namespace {

// A host record of a node file: its 24-byte name set, the rest as the host
// leaves it (no disk process: control block -1).
std::vector<uint8_t> host_file_record(const MEAS_LAYOUT* l, const char* name) {
  std::vector<uint8_t> r(static_cast<size_t>(l->length), 0);
  const MEAS_FIELD* f = MEAS_FIELD_NAMED(l, "FILE_NAME");
  EXPECT_EQ(FILENAME_TO_OLDFILENAME_(name, static_cast<int16_t>(std::strlen(name)), r.data() + f->offset), 0);
  for (const char* block : {"FCB", "OCB"})
    if (const MEAS_FIELD* b = MEAS_FIELD_NAMED(l, block)) MEAS_PUT(r.data(), *b, -1);
  return r;
}

int64_t get(const MEAS_LAYOUT* l, const std::vector<uint8_t>& r, const char* name) {
  return MEAS_GET(r.data(), *MEAS_FIELD_NAMED(l, name));
}

}  // namespace

// A line with a file-name pattern gives its figures to the node's files
// that match it (the first matching line), each file its own share of the
// rates and control block, moving with time; it is no entity of its own,
// and a file no line matches keeps the host's blank figures.
TEST_F(MeasSim, AFileNamePatternGivesItsFiguresToTheNodesFilesThatMatch) {
  TestNode node(kSim);
  node.write_file("measure/rates",
                  "DISK_FILE FILE_NAME=$DATA.HIST.* CPU=0 DEVICE_NAME=$DISK01 REQUESTS=100 FILE_FORMAT=2\n"
                  "DISK_FILE FILE_NAME=$DATA.*.* CPU=1 REQUESTS=10\n"
                  "DISK_OPEN FILE_NAME=$DATA.HIST.HST0?DB REQUESTS=40\n"
                  "FILE FILE_NAME=$DATA.HIST.* READS=20 WRITES=30\n");
  MEAS_SIM_RELOAD();
  const MEAS_LAYOUT* df = MEAS_LAYOUT_OF(20);
  const MEAS_LAYOUT* dop = MEAS_LAYOUT_OF(6);
  const MEAS_LAYOUT* fl = MEAS_LAYOUT_OF(5);
  std::vector<std::vector<uint8_t>> entities;
  MEAS_SIM_ENTITIES(df, 10'000'000, entities);
  EXPECT_TRUE(entities.empty()) << "a pattern line is no file of its own";

  auto h1 = host_file_record(df, "$DATA.HIST.HST01DB"), h2 = host_file_record(df, "$DATA.HIST.HST02DB");
  auto other = host_file_record(df, "$DATA.FTP.REPORT"), system = host_file_record(df, "$SYSTEM.SYS00.RLSEID");
  ASSERT_TRUE(MEAS_SIM_FILL_BY_NAME(df, 10'000'000, h1.data()));
  ASSERT_TRUE(MEAS_SIM_FILL_BY_NAME(df, 10'000'000, h2.data()));
  ASSERT_TRUE(MEAS_SIM_FILL_BY_NAME(df, 10'000'000, other.data()));
  EXPECT_FALSE(MEAS_SIM_FILL_BY_NAME(df, 10'000'000, system.data()));
  EXPECT_EQ(get(df, system, "FCB"), -1);
  EXPECT_EQ(get(df, system, "REQUESTS"), 0);
  for (const auto* r : {&h1, &h2}) {
    EXPECT_GT(get(df, *r, "FCB"), 0);
    EXPECT_EQ(get(df, *r, "CPU"), 0);
    EXPECT_EQ(get(df, *r, "FILE_FORMAT"), 2);
    // 50 to 150 % of 100 a second over 10 seconds.
    EXPECT_GE(get(df, *r, "REQUESTS"), 500);
    EXPECT_LE(get(df, *r, "REQUESTS"), 1500);
  }
  EXPECT_NE(get(df, h1, "REQUESTS"), get(df, h2, "REQUESTS")) << "each file its own share";
  EXPECT_EQ(get(df, other, "CPU"), 1) << "the first matching line";
  EXPECT_LE(get(df, other, "REQUESTS"), 150);
  // The same file later: the same control block, more requests.
  auto later = host_file_record(df, "$DATA.HIST.HST01DB");
  ASSERT_TRUE(MEAS_SIM_FILL_BY_NAME(df, 20'000'000, later.data()));
  EXPECT_EQ(get(df, later, "FCB"), get(df, h1, "FCB"));
  EXPECT_EQ(get(df, later, "REQUESTS"), 2 * get(df, h1, "REQUESTS"));

  // Opens: the opener counts in the share; a file the pattern misses none.
  auto o1 = host_file_record(dop, "$DATA.HIST.HST01DB"), o2 = host_file_record(dop, "$DATA.HIST.HST01DB");
  MEAS_PUT(o1.data(), *MEAS_FIELD_NAMED(dop, "OPENER_PIN"), 300);
  MEAS_PUT(o2.data(), *MEAS_FIELD_NAMED(dop, "OPENER_PIN"), 301);
  ASSERT_TRUE(MEAS_SIM_FILL_BY_NAME(dop, 10'000'000, o1.data()));
  ASSERT_TRUE(MEAS_SIM_FILL_BY_NAME(dop, 10'000'000, o2.data()));
  EXPECT_GT(get(dop, o1, "OCB"), 0);
  EXPECT_NE(get(dop, o1, "OCB"), get(dop, o2, "OCB"));
  EXPECT_NE(get(dop, o1, "REQUESTS"), get(dop, o2, "REQUESTS")) << "each opener its own share";
  auto o3 = host_file_record(dop, "$DATA.HIST.HST10DB");
  EXPECT_FALSE(MEAS_SIM_FILL_BY_NAME(dop, 10'000'000, o3.data()));

  // The opens of a node file: simulated counters only, its own fields kept.
  auto f = host_file_record(fl, "$DATA.HIST.HST03DB");
  MEAS_PUT(f.data(), *MEAS_FIELD_NAMED(fl, "FILE_TYPE"), 3);
  MEAS_PUT(f.data(), *MEAS_FIELD_NAMED(fl, "BYTES_WRITTEN"), 777);
  ASSERT_TRUE(MEAS_SIM_FILL_BY_NAME(fl, 10'000'000, f.data()));
  EXPECT_GE(get(fl, f, "WRITES"), 150);
  EXPECT_EQ(get(fl, f, "FILE_TYPE"), 3);
  EXPECT_EQ(get(fl, f, "BYTES_WRITTEN"), 777) << "a real figure stays the host's";
}
