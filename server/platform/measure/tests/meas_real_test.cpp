// The real backend: a busy process over a two-second window.
#include <gtest/gtest.h>
#include <signal.h>
#include <grp.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>
#include <algorithm>
#include <map>
#include <vector>

#include "platform/base/bigendian.h"
#include "platform/base/clock.h"
#include "platform/measure/meas.h"
#include "platform/auth/users.h"
#include "platform/base/errors.h"
#include "platform/files/openers.h"
#include "platform/measure/meas_internal.h"
#include "platform/measure/meas_layout.h"
#include "platform/measure/tests/meas_test_config.h"
#include "platform/names/names.h"
#include "platform/proc/proc.h"
#include "platform/proc/procinfo.h"
#include "platform/time/time.h"
#include "testing/node_fixture.h"
#include "testing/own_cores.h"
#include "testing/proc_fixture.h"

namespace {

std::vector<uint8_t> process_record(int16_t cpu, int16_t pin) {
  std::vector<uint8_t> r(40, ' ');
  be_put_i16(r.data(), 0, MEAS_INDEX_PROCESS);
  be_put_i16(r.data(), 2, 40);
  be_put_i16(r.data(), 4, cpu);
  be_put_i16(r.data(), 6, pin);
  return r;
}

TEST(MeasReal, BusyProcessShowsCpuTimeOverATwoSecondWindow) {
  TestNode node("VOLUME $DATA\nBACKEND cpu real\nBACKEND process real\n");
  pid_t busy = fork();
  ASSERT_GE(busy, 0);
  if (busy == 0) {
    volatile uint64_t x = 0;
    for (;;) x = x + 1;
  }
  struct Reap {
    pid_t pid;
    ~Reap() {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  } reap{busy};
  auto rec = process_record(PI_CPU_OF_PID(busy), static_cast<int16_t>(PI_PIN_OF_PID(busy)));
  const std::vector<uint8_t> buf = meas_config({rec});

  char ctl[200];
  std::memset(ctl, 0xFF, sizeof ctl);
  int16_t fn = -1, id = -1;
  ASSERT_EQ(MEASOPEN("$DATA.MEAS.DREAL", 16, &fn), 0);
  ASSERT_EQ(MEASCONFIGURE(ctl, fn, &id, reinterpret_cast<const char*>(buf.data())), 0);
  ASSERT_EQ(MEASCONTROL(ctl, id, 0, -1, 2000000), 0);
  char cur[1764];
  int32_t len = 0;
  ASSERT_EQ(MEASREADACTIVE(ctl, id, reinterpret_cast<const char*>(rec.data()), cur, sizeof cur, &len), 0);
  int64_t start_lct = CONVERTTIMESTAMP(be_get_i64(cur, MEAS_PROCESS_START_TIME), CT_GMT_TO_LCT);
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  ASSERT_EQ(MEASCONTROL(ctl, id, -1, 0), 0);

  char out[32000];
  int32_t got = 0;
  int64_t cont = 0;
  ASSERT_EQ(MEASREAD_DIFF_(fn, nullptr, 0, out, sizeof out, &got, &cont, start_lct, -1, 2000000, 1), 0);
  ASSERT_EQ(got, MEAS_LEN_PROCESS);
  EXPECT_EQ(be_get_i32(out, MEAS_PROCESS_OSS_PID), busy);
  // The delta is the real time between the two samples: two seconds apart
  // by the schedule, less when the first one came late on a busy machine.
  int64_t delta = be_get_i64(out, MEAS_PROCESS_DELTA_TIME);
  EXPECT_GT(delta, 1000000);
  EXPECT_LT(delta, 3000000);
  int64_t busy_us = be_get_i64(out, MEAS_PROCESS_CPU_BUSY_TIME);
  EXPECT_GT(busy_us, 0);
  // One thread's busy time, counted in clock ticks and read a moment apart
  // from the window's own clock: at most the window and a little skew.
  EXPECT_LE(busy_us, delta + 100000) << "one core's busy time within the window";
  EXPECT_EQ(MEASCLOSE(fn), 0);
}

// The CPU time the host counts for a process (user and system), read now.
int64_t host_busy_us(pid_t pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  FILE* f = std::fopen(path, "r");
  if (f == nullptr) return -1;
  char text[1024] = {};
  size_t n = std::fread(text, 1, sizeof text - 1, f);
  std::fclose(f);
  const char* p = std::strrchr(text, ')');
  if (n == 0 || p == nullptr) return -1;
  unsigned long long user = 0, sys = 0;
  // Fields 14 and 15 after the command (field 3 is the state).
  if (std::sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &user, &sys) != 2) return -1;
  return static_cast<int64_t>((user + sys) * 1000000ULL / static_cast<unsigned long long>(sysconf(_SC_CLK_TCK)));
}

// A process moved to another CPU during the window is one entity, found by
// its PIN: its record gives the window's busy time, not all it ran before.
TEST(MeasReal, AProcessMovedToAnotherCpuInTheWindowIsOneEntity) {
  TestNode node("VOLUME $DATA\nBACKEND cpu real\nBACKEND process real\n");
  const std::vector<int> cores = TEST_OWN_CORES();
  int from = -1, to = -1;
  for (int a : cores)
    for (int b : cores)
      if (from < 0 && PI_CPU_OF_CORE(getpid(), a) != PI_CPU_OF_CORE(getpid(), b)) from = a, to = b;
  if (from < 0) GTEST_SKIP() << "the test's cores give one CPU only";
  pid_t busy = fork();
  ASSERT_GE(busy, 0);
  if (busy == 0) {
    volatile uint64_t x = 0;
    for (;;) x = x + 1;
  }
  struct Reap {
    pid_t pid;
    ~Reap() {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  } reap{busy};
  auto place = [&](int core) {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(core, &one);
    return sched_setaffinity(busy, sizeof one, &one) == 0;
  };
  ASSERT_TRUE(place(from));
  // It has run a while before the window.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  const int16_t first_cpu = PI_CPU_OF_PID(busy);
  auto rec = process_record(first_cpu, static_cast<int16_t>(PI_PIN_OF_PID(busy)));
  const std::vector<uint8_t> buf = meas_config({rec});
  char ctl[200];
  std::memset(ctl, 0xFF, sizeof ctl);
  int16_t fn = -1, id = -1;
  ASSERT_EQ(MEASOPEN("$DATA.MEAS.DMOVED", 17, &fn), 0);
  ASSERT_EQ(MEASCONFIGURE(ctl, fn, &id, reinterpret_cast<const char*>(buf.data())), 0);
  const int64_t before = host_busy_us(busy);
  ASSERT_GT(before, 0);
  ASSERT_EQ(MEASCONTROL(ctl, id, 0, -1, 2000000), 0);
  char cur[1764];
  int32_t len = 0;
  ASSERT_EQ(MEASREADACTIVE(ctl, id, reinterpret_cast<const char*>(rec.data()), cur, sizeof cur, &len), 0);
  ASSERT_EQ(len, MEAS_LEN_PROCESS);
  EXPECT_EQ(be_get_i16(cur, MEAS_PROCESS_CPU), first_cpu);
  int64_t start_lct = CONVERTTIMESTAMP(be_get_i64(cur, MEAS_PROCESS_START_TIME), CT_GMT_TO_LCT);
  ASSERT_TRUE(place(to));
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  ASSERT_EQ(MEASCONTROL(ctl, id, -1, 0), 0);
  const int64_t after = host_busy_us(busy);
  char out[32000];
  int32_t got = 0;
  int64_t cont = 0;
  ASSERT_EQ(MEASREAD_DIFF_(fn, nullptr, 0, out, sizeof out, &got, &cont, start_lct, -1, 2000000, 1), 0);
  ASSERT_EQ(got, MEAS_LEN_PROCESS) << "one record for the process";
  EXPECT_EQ(be_get_i32(out, MEAS_PROCESS_OSS_PID), busy);
  EXPECT_EQ(be_get_i16(out, MEAS_PROCESS_CPU), PI_CPU_OF_CORE(busy, to)) << "where it runs now";
  int64_t delta = be_get_i64(out, MEAS_PROCESS_DELTA_TIME);
  int64_t busy_us = be_get_i64(out, MEAS_PROCESS_CPU_BUSY_TIME);
  EXPECT_GT(busy_us, 0);
  EXPECT_LE(busy_us, delta + 100000);
  // Within what the host counted for it from before the window's first
  // sample to after its last (a tick either side), not all it ran before.
  EXPECT_LE(busy_us, after - before + 20000) << "the whole count was " << after;
  EXPECT_EQ(MEASCLOSE(fn), 0);
}

}  // namespace

namespace {

int64_t field(const MEAS_LAYOUT* l, const std::vector<uint8_t>& r, const char* name) {
  return MEAS_GET(r.data(), *MEAS_FIELD_NAMED(l, name));
}

std::string bytes(const MEAS_LAYOUT* l, const std::vector<uint8_t>& r, const char* name) {
  const MEAS_FIELD* f = MEAS_FIELD_NAMED(l, name);
  return std::string(reinterpret_cast<const char*>(r.data()) + f->offset, f->width);
}

std::string internal(const char* name) {
  uint8_t in[24];
  EXPECT_EQ(0, FILENAME_TO_OLDFILENAME_(name, static_cast<int16_t>(strlen(name)), in)) << name;
  return std::string(reinterpret_cast<const char*>(in), 24);
}

// The identity of a named process of the node, and the opens of this one.
TEST(MeasReal, ProcessNamesUsersAndOpenFilesAreTheHosts) {
  // An opener's CPU is the one its process runs on: this process stays on
  // the core it starts on while its opens are read, and is let go after.
  cpu_set_t all, one;
  ASSERT_EQ(0, sched_getaffinity(0, sizeof all, &all));
  CPU_ZERO(&one);
  CPU_SET(sched_getcpu(), &one);
  ASSERT_EQ(0, sched_setaffinity(0, sizeof one, &one));
  struct RESTORE {
    cpu_set_t* mask;
    ~RESTORE() { sched_setaffinity(0, sizeof *mask, mask); }
  } restore{&all};
  TestProcNode node("VOLUME $DATA\nBACKEND process real\nBACKEND file real\n");
  node.add_program("$SYSTEM.SYSTEM.ECHO", KAVO_ECHO_PATH);
  int16_t handle[10];
  int16_t detail = 0;
  ASSERT_EQ(FEOK, PROCESS_CREATE_("$SYSTEM.SYSTEM.ECHO", 19, nullptr, 0, nullptr, 0, nullptr, 0, -1, -1, handle,
                                  &detail, 1, "$MECHO", 6));
  int32_t child = (static_cast<int32_t>(static_cast<uint16_t>(handle[3])) << 16) | static_cast<uint16_t>(handle[4]);
  uint16_t me = AUTH_USER_ID_OF_UID(getuid());

  const MEAS_LAYOUT* pl = MEAS_LAYOUT_OF(2);
  std::vector<std::vector<uint8_t>> procs;
  ASSERT_TRUE(MEAS_REAL_ENTITIES(pl, procs));
  bool found = false;
  for (const auto& r : procs) {
    if (field(pl, r, "OSS_PID") != child) continue;
    found = true;
    EXPECT_EQ("$MECHO  ", bytes(pl, r, "PROCESS_NAME"));
    EXPECT_EQ(internal("$SYSTEM.SYSTEM.ECHO"), bytes(pl, r, "PROGRAM_FILE"));
    EXPECT_EQ(me >> 8, field(pl, r, "GROUP_ID"));
    EXPECT_EQ(me & 0xFF, field(pl, r, "USER_ID"));
  }
  EXPECT_TRUE(found);
  PROCESS_STOP_(handle);

  // A node file written through a plain descriptor, and a listening socket.
  node.write_file("vol/DATA/SUB/F1", "");
  int fd = open((node.root() + "/vol/DATA/SUB/F1").c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(5, write(fd, "hello", 5));
  int sock = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(0, bind(sock, reinterpret_cast<sockaddr*>(&a), sizeof a));
  ASSERT_EQ(0, listen(sock, 1));
  socklen_t alen = sizeof a;
  getsockname(sock, reinterpret_cast<sockaddr*>(&a), &alen);

  const MEAS_LAYOUT* fl = MEAS_LAYOUT_OF(5);
  std::vector<std::vector<uint8_t>> files;
  ASSERT_TRUE(MEAS_REAL_ENTITIES(fl, files));
  bool saw_file = false, saw_socket = false;
  for (const auto& r : files) {
    if (field(fl, r, "OSS_PID") != getpid()) continue;
    EXPECT_EQ(PI_CPU_OF_PID(getpid()), field(fl, r, "OPENER_CPU"));
    if (field(fl, r, "FILE_NUMBER") == fd) {
      saw_file = true;
      EXPECT_EQ(internal("$DATA.SUB.F1"), bytes(fl, r, "FILE_NAME"));
      EXPECT_EQ("\\TEST1  ", bytes(fl, r, "FILE_NODE"));
      EXPECT_EQ(3, field(fl, r, "DEVICE_TYPE"));
      EXPECT_EQ(0, field(fl, r, "FILE_TYPE"));
      EXPECT_EQ(0, field(fl, r, "OPEN_TYPE"));
      EXPECT_EQ(5, field(fl, r, "BYTES_WRITTEN"));
    } else if (field(fl, r, "FILE_NUMBER") == sock) {
      saw_socket = true;
      EXPECT_EQ(48, field(fl, r, "DEVICE_TYPE"));
      EXPECT_EQ(1057, field(fl, r, "OPEN_TYPE"));
      EXPECT_EQ(2, field(fl, r, "TCP_FAMILY"));
      EXPECT_EQ(ntohs(a.sin_port), static_cast<uint16_t>(field(fl, r, "TCP_PORT")));
      EXPECT_EQ("127.0.0.1", bytes(fl, r, "TCP_ADDRESS").substr(0, 9));
    }
  }
  EXPECT_TRUE(saw_file);
  EXPECT_TRUE(saw_socket);
  close(fd);
  close(sock);
}

// A server that runs as an ordinary account lists the opens of its own
// account's processes and none of the processes it may not read.
TEST(MeasReal, OpensOfProcessesTheServerMayNotReadAreAbsent) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to start a process of another account";
  TestProcNode node("VOLUME $DATA\nBACKEND process real\nBACKEND file real\n");
  node.write_file("vol/DATA/SUB/F2", "x");
  int held = open((node.root() + "/vol/DATA/SUB/F2").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  const pid_t root_pid = getpid();
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // nobody, and readable by itself again (a change of ids makes /proc/self root's).
    if (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0)
      _exit(10);
    prctl(PR_SET_DUMPABLE, 1);
    int own = open("/dev/null", O_RDONLY);
    std::vector<std::vector<uint8_t>> files;
    const MEAS_LAYOUT* fl = MEAS_LAYOUT_OF(5);
    if (own < 0 || !MEAS_REAL_ENTITIES(fl, files)) _exit(11);
    bool mine = false, root = false;
    for (const auto& r : files) {
      mine = mine || field(fl, r, "OSS_PID") == getpid();
      root = root || field(fl, r, "OSS_PID") == root_pid;
    }
    _exit(root ? 12 : mine ? 0 : 13);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  close(held);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_NE(WEXITSTATUS(status), 12) << "the opens of a root process were listed";
  EXPECT_NE(WEXITSTATUS(status), 13) << "its own opens were missing";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace

namespace {

// A child of the test that holds three files of the node open at a lower
// priority (nice 5) and idles until it is ended.
struct NICED_CHILD {
  pid_t pid = -1;
  explicit NICED_CHILD(const std::vector<std::string>& paths) {
    int ready[2];
    if (pipe(ready) != 0) return;
    pid = fork();
    if (pid == 0) {
      close(ready[0]);
      if (nice(5) < 0) _exit(2);
      for (const std::string& p : paths)
        if (open(p.c_str(), O_RDONLY) < 0) _exit(3);
      close(ready[1]);
      alarm(60);
      for (;;) pause();
    }
    close(ready[1]);
    char c;
    if (read(ready[0], &c, 1) != 0) pid = -1;
    close(ready[0]);
  }
  ~NICED_CHILD() {
    if (pid > 0) kill(pid, SIGKILL), waitpid(pid, nullptr, 0);
  }
};

// The records of a scope (the opener's PIN, one file number or all).
std::vector<std::vector<uint8_t>> scoped_records(const MEAS_LAYOUT* l, int32_t pin, int16_t file) {
  MEAS_SCOPE s;
  s.pins = {pin};
  s.file_number = file;
  std::vector<std::vector<uint8_t>> out;
  EXPECT_TRUE(MEAS_REAL_ENTITIES(l, out, -1, &s));
  return out;
}

// The CPUs' free process control blocks are the host's free process
// identifiers, pid_max less its tasks, shared among the CPUs.
TEST(MeasReal, FreeCidsAreTheHostsFreeProcessIdentifiersSharedAmongTheCpus) {
  TestNode node("BACKEND cpu real\n");
  auto free_now = [] {
    std::ifstream pm("/proc/sys/kernel/pid_max"), la("/proc/loadavg");
    int64_t pid_max = 0;
    std::string a, b, c, tasks;
    pm >> pid_max;
    la >> a >> b >> c >> tasks;
    return pid_max - std::atoll(tasks.substr(tasks.find('/') + 1).c_str());
  };
  const MEAS_LAYOUT* l = MEAS_LAYOUT_OF(MEAS_INDEX_CPU);
  int64_t before = free_now();
  std::vector<std::vector<uint8_t>> cpus;
  ASSERT_TRUE(MEAS_REAL_ENTITIES(l, cpus));
  int64_t after = free_now();
  ASSERT_EQ(static_cast<int>(cpus.size()), MEAS_CPU_COUNT());
  int64_t sum = 0;
  for (const auto& r : cpus) {
    int64_t f = field(l, r, "FREE_CIDS");
    EXPECT_GT(f, 0);
    // An equal share each, the remainder on CPU 0.
    EXPECT_LE(std::abs(f - field(l, cpus.back(), "FREE_CIDS")), MEAS_CPU_COUNT() - 1);
    sum += f;
  }
  // The host starts and ends tasks meanwhile: between the two readings,
  // with room for the tasks of a busy host's moment.
  EXPECT_GE(sum, std::min(before, after) - 200) << before << " " << after;
  EXPECT_LE(sum, std::max(before, after) + 200) << before << " " << after;
}

}  // namespace

// A read for one process finds the records a read of the whole host has for
// it, and none of another process's; one named file is that file alone.
TEST(MeasReal, AReadForOneProcessHasItsRecordsAndNoOthers) {
  TestProcNode node("VOLUME $DATA\nBACKEND process real\nBACKEND file real\n");
  std::vector<std::string> paths;
  for (int f = 0; f < 3; ++f) {
    node.write_file("vol/DATA/SUB/G" + std::to_string(f), "x");
    paths.push_back(node.root() + "/vol/DATA/SUB/G" + std::to_string(f));
  }
  NICED_CHILD child(paths);
  ASSERT_GT(child.pid, 0);
  const int32_t pin = PI_PIN_OF_PID(child.pid);
  const MEAS_LAYOUT* fl = MEAS_LAYOUT_OF(5);
  std::vector<std::vector<uint8_t>> all;
  ASSERT_TRUE(MEAS_REAL_ENTITIES(fl, all));
  std::vector<std::vector<uint8_t>> mine;
  for (auto& r : all)
    if (field(fl, r, "OSS_PID") == child.pid) mine.push_back(r);
  ASSERT_GE(mine.size(), 3u);
  std::vector<std::vector<uint8_t>> one = scoped_records(fl, pin, -1);
  ASSERT_EQ(one.size(), mine.size());
  int16_t named = -1;
  for (size_t i = 0; i < one.size(); ++i) {
    EXPECT_EQ(field(fl, one[i], "OSS_PID"), child.pid);
    EXPECT_EQ(field(fl, one[i], "OPENER_PIN"), pin);
    EXPECT_EQ(field(fl, one[i], "OPENER_CPU"), field(fl, mine[i], "OPENER_CPU"));
    EXPECT_EQ(field(fl, one[i], "FILE_NUMBER"), field(fl, mine[i], "FILE_NUMBER"));
    EXPECT_EQ(bytes(fl, one[i], "FILE_NAME"), bytes(fl, mine[i], "FILE_NAME"));
    if (bytes(fl, one[i], "FILE_NAME") == internal("$DATA.SUB.G1")) named = static_cast<int16_t>(field(fl, one[i], "FILE_NUMBER"));
  }
  ASSERT_GE(named, 0);
  std::vector<std::vector<uint8_t>> file = scoped_records(fl, pin, named);
  ASSERT_EQ(file.size(), 1u);
  EXPECT_EQ(bytes(fl, file[0], "FILE_NAME"), internal("$DATA.SUB.G1"));
  // A file number the process has not open, a PIN of no process: nothing.
  EXPECT_TRUE(scoped_records(fl, pin, 999).empty());
  child.~NICED_CHILD();
  child.pid = -1;
  EXPECT_TRUE(scoped_records(fl, pin, -1).empty());
}

// A read of the opens of named files by any process (File Entity of a file)
// builds the records of those files' descriptors alone, found in one reading
// of the host's descriptors, and they are the records a read of every open
// of the host has of them.
TEST(MeasReal, TheOpensOfANamedFileComeFromOneReadingOfTheHost) {
  TestProcNode node("VOLUME $DATA\nBACKEND process real\nBACKEND file real\n");
  node.write_file("vol/DATA/SUB/H1", "x");
  node.write_file("vol/DATA/SUB/H2", "y");
  const std::string h1 = node.root() + "/vol/DATA/SUB/H1", h2 = node.root() + "/vol/DATA/SUB/H2";
  NICED_CHILD child({h1, h1, h2});
  ASSERT_GT(child.pid, 0);
  // The host holds many other descriptors: those of another file.
  std::vector<int> others;
  for (int i = 0; i < 400; ++i) {
    int fd = open(h2.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    others.push_back(fd);
  }
  struct CLOSE_ALL {
    std::vector<int>& fds;
    ~CLOSE_ALL() {
      for (int fd : fds) close(fd);
    }
  } close_all{others};

  const MEAS_LAYOUT* fl = MEAS_LAYOUT_OF(5);
  auto spec_of = [&](const char* file_part) {
    std::vector<uint8_t> rec(80, ' ');
    be_put_u16(rec.data(), 0, static_cast<uint16_t>(fl->table_index));
    be_put_i16(rec.data(), 2, 80);
    be_put_i16(rec.data(), 4, -1);
    be_put_i16(rec.data(), 6, -1);
    be_put_i16(rec.data(), 8, -1);
    std::string in = internal("$DATA.SUB.H1");
    std::memcpy(rec.data() + 10, in.data(), 24);
    std::memset(rec.data() + 26, ' ', 8);
    std::memcpy(rec.data() + 26, file_part, std::strlen(file_part));
    std::memcpy(rec.data() + 48, "$*", 2);
    MEAS_SPEC s;
    s.table_index = fl->table_index;
    s.rec = rec;
    return std::vector<MEAS_SPEC>{s};
  };
  const std::vector<MEAS_SPEC> named = spec_of("H1");

  std::vector<std::vector<uint8_t>> all, expected;
  ASSERT_TRUE(MEAS_REAL_ENTITIES(fl, all));
  for (auto& r : all)
    if (MEAS_SELECTED(named, fl, r.data())) expected.push_back(r);
  ASSERT_EQ(expected.size(), 2u) << "the child's two opens of the file";

  MEAS_SCOPE scope = MEAS_WANTED_SCOPE(named, fl);
  EXPECT_TRUE(scope.pins.empty());
  ASSERT_EQ(scope.file_names.size(), 1u);
  const int64_t readings = FS_HOST_READINGS_MADE(), opens = MEAS_REAL_OPENS_READ();
  std::vector<std::vector<uint8_t>> got;
  ASSERT_TRUE(MEAS_REAL_ENTITIES(fl, got, -1, &scope));
  EXPECT_EQ(FS_HOST_READINGS_MADE() - readings, 1) << "one reading of the host's descriptors";
  EXPECT_EQ(MEAS_REAL_OPENS_READ() - opens, 2) << "only the file's own descriptors are read in full";
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_TRUE(MEAS_SELECTED(named, fl, got[i].data()));
    for (const char* f : {"OSS_PID", "OPENER_PIN", "OPENER_CPU", "FILE_NUMBER", "DEVICE_TYPE", "OPEN_TYPE"})
      EXPECT_EQ(field(fl, got[i], f), field(fl, expected[i], f)) << f;
    EXPECT_EQ(bytes(fl, got[i], "FILE_NAME"), internal("$DATA.SUB.H1"));
  }
  // A wildcard in the name may select any file: every open is read.
  EXPECT_TRUE(MEAS_WANTED_SCOPE(spec_of("*"), fl).file_names.empty());
  // A named file nobody holds open has no opens, and no other is read.
  node.write_file("vol/DATA/SUB/H3", "z");
  std::vector<MEAS_SPEC> unheld = named;
  std::string in3 = internal("$DATA.SUB.H3");
  std::memcpy(unheld[0].rec.data() + 10, in3.data(), 24);
  MEAS_SCOPE none = MEAS_WANTED_SCOPE(unheld, fl);
  const int64_t opens3 = MEAS_REAL_OPENS_READ();
  got.clear();
  ASSERT_TRUE(MEAS_REAL_ENTITIES(fl, got, -1, &none));
  EXPECT_TRUE(got.empty());
  EXPECT_EQ(MEAS_REAL_OPENS_READ(), opens3);
}

// A descriptor duplicated and one a child forked inherits while the
// measurement runs are one open file with the writer's descriptor, with
// one position: the window counts the bytes written through it once, under
// the descriptor that was open at the window's start (although the new
// duplicate comes first in the reading), and none under the others; the
// child's own open of the same file counts its own.
TEST(MeasReal, AnInheritedDescriptorCountsItsOpenFilesBytesOnce) {
  TestProcNode node("VOLUME $DATA\nBACKEND process real\nBACKEND file real\n");
  node.write_file("vol/DATA/SUB/SHARED", "");
  const std::string path = node.root() + "/vol/DATA/SUB/SHARED";
  const std::string block(1000, 'x');
  int opened = open(path.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(opened, 0);
  const int fd = fcntl(opened, F_DUPFD_CLOEXEC, 200);  // above the duplicate to come
  close(opened);
  ASSERT_GE(fd, 200);
  struct CLOSE {
    int fd;
    ~CLOSE() { close(fd); }
  } close_fd{fd};
  ASSERT_EQ(write(fd, block.data(), 1000), 1000);  // before the window

  const MEAS_LAYOUT* fl = MEAS_LAYOUT_OF(5);
  std::vector<uint8_t> spec(80, ' ');
  be_put_u16(spec.data(), 0, static_cast<uint16_t>(fl->table_index));
  be_put_i16(spec.data(), 2, 80);
  be_put_i16(spec.data(), 4, -1);
  be_put_i16(spec.data(), 6, -1);
  be_put_i16(spec.data(), 8, -1);
  const std::string in = internal("$DATA.SUB.SHARED");
  std::memcpy(spec.data() + 10, in.data(), 24);
  std::memcpy(spec.data() + 48, "$*", 2);
  const std::vector<uint8_t> buf = meas_config({spec});
  char ctl[200];
  std::memset(ctl, 0xFF, sizeof ctl);
  int16_t fn = -1, id = -1;
  ASSERT_EQ(MEASOPEN("$DATA.MEAS.DSHARE", 17, &fn), 0);
  ASSERT_EQ(MEASCONFIGURE(ctl, fn, &id, reinterpret_cast<const char*>(buf.data())), 0);
  ASSERT_EQ(MEASCONTROL(ctl, id, 0, -1, 0), 0);  // its start sample is written

  ASSERT_EQ(write(fd, block.data(), 500), 500);
  const int dup_fd = dup(fd);
  ASSERT_GE(dup_fd, 0);
  ASSERT_LT(dup_fd, fd);
  CLOSE close_dup{dup_fd};
  int ready[2], go[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(go), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(ready[0]);
    close(go[1]);
    int own = open(path.c_str(), O_WRONLY);
    if (own < 0 || write(own, block.data(), 200) != 200) _exit(2);
    (void)!write(ready[1], &own, sizeof own);
    char c;
    (void)!read(go[0], &c, 1);  // holds both until the parent lets it go
    _exit(0);
  }
  close(ready[1]);
  close(go[0]);
  struct REAP {
    pid_t pid;
    int go;
    ~REAP() {
      close(go);
      waitpid(pid, nullptr, 0);
    }
  } reap{child, go[1]};
  int own = -1;
  ASSERT_EQ(read(ready[0], &own, sizeof own), static_cast<ssize_t>(sizeof own));
  close(ready[0]);
  ASSERT_EQ(MEASCONTROL(ctl, id, -1, 0), 0);  // its stop sample is written

  char out[32000];
  int32_t got = 0;
  int64_t cont = 0;
  ASSERT_EQ(MEASREAD_DIFF_(fn, nullptr, 0, out, sizeof out, &got, &cont, -1, -1, -1, 1), 0);
  std::map<std::pair<int64_t, int64_t>, int64_t> written;  // (pid, descriptor) -> bytes
  for (int32_t at = 0; at + MEAS_LEN_FILE <= got; at += MEAS_LEN_FILE) {
    std::vector<uint8_t> r(out + at, out + at + MEAS_LEN_FILE);
    written[{field(fl, r, "OSS_PID"), field(fl, r, "FILE_NUMBER")}] = field(fl, r, "BYTES_WRITTEN");
  }
  const std::map<std::pair<int64_t, int64_t>, int64_t> want = {
      {{getpid(), fd}, 500}, {{getpid(), dup_fd}, 0}, {{child, fd}, 0}, {{child, dup_fd}, 0}, {{child, own}, 200}};
  EXPECT_EQ(written, want);
  EXPECT_EQ(MEASCLOSE(fn), 0);
}

// The process record's priority is the one the process information gives
// the same process: one mapping (150 - 5 x nice) for every figure.
TEST(MeasReal, AProcessHasOnePriorityInEveryFigure) {
  TestProcNode node("VOLUME $DATA\nBACKEND process real\nBACKEND file real\n");
  NICED_CHILD child({});
  ASSERT_GT(child.pid, 0);
  const int32_t pin = PI_PIN_OF_PID(child.pid);
  const MEAS_LAYOUT* pl = MEAS_LAYOUT_OF(2);
  std::vector<std::vector<uint8_t>> recs = scoped_records(pl, pin, -1);
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(field(pl, recs[0], "OSS_PID"), child.pid);
  const int16_t attrs[] = {42, 43};
  int16_t values[8] = {}, len = 0, p = static_cast<int16_t>(pin);
  ASSERT_EQ(PROCESS_GETINFOLIST_(static_cast<int16_t>(field(pl, recs[0], "CPU")), &p, nullptr, 0, nullptr, attrs, 2,
                                 values, 8, &len),
            0);
  // The values are big-endian words.
  EXPECT_EQ(be_get_i16(values, 0), 125);  // nice 5
  EXPECT_EQ(be_get_i16(values, 2), 125);
  EXPECT_EQ(field(pl, recs[0], "INITIAL_PRIORITY"), be_get_i16(values, 2));
  EXPECT_EQ(PI_PRIORITY_OF(0, 0, 0), 150);
  EXPECT_EQ(PI_PRIORITY_OF(-20, 0, 0), 199);
  EXPECT_EQ(PI_PRIORITY_OF(19, 0, 0), 55);
  EXPECT_EQ(PI_NICE_OF_PRIORITY(PI_PRIORITY_OF(7, 0, 0)), 7);
}
