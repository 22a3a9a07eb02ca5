// Process information of the host: a search of the host's processes finds
// a process the test started, with the figures Linux has for it. The
// processor information: processor_real_test.cpp.
#include <gtest/gtest.h>
#include <sched.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/bigendian.h"
#include "platform/proc/pins.h"
#include "platform/proc/procinfo.h"
#include "platform/proc/procinfo_parts.h"
#include "platform/proc/registry.h"
#include "platform/proc/tests/procinfo_reader.h"
#include "testing/node_fixture.h"
#include "testing/own_cores.h"

namespace {

constexpr int64_t JULIAN_1970_US = 210866760000000000LL;

// A child of the test, killed and reaped when the test's scope ends.
struct ENDED_AT_SCOPE_END {
  pid_t child;
  ~ENDED_AT_SCOPE_END() {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
  }
};

int64_t real_julian_now() {
  timespec t{};
  clock_gettime(CLOCK_REALTIME, &t);
  return JULIAN_1970_US + int64_t{t.tv_sec} * 1000000 + t.tv_nsec / 1000;
}

struct SEEN_PROC {
  int16_t pin, cpu, prio, init, state;
  std::string program;
  int64_t created;
  int32_t pid;
  std::vector<int16_t> self, parent;
};

const int16_t kAttrs[] = {38, 37, 4, 53, 42, 43, 90, 32, 48, 40};

SEEN_PROC read_one(READER& r) {
  SEEN_PROC p;
  p.pin = r.w();
  p.cpu = r.w();
  p.program = r.text();
  p.created = r.q();
  p.prio = r.w();
  p.init = r.w();
  p.pid = r.d();
  p.state = r.w();
  p.self = r.handle();
  p.parent = r.handle();
  return p;
}

// Every process of a CPU that matches the search, in batches of a small
// buffer so that the search goes on from where it stopped.
std::vector<SEEN_PROC> search_cpu(int16_t cpu, const std::vector<int16_t>& srch, const std::vector<char>& values,
                                  int* batches = nullptr) {
  std::vector<SEEN_PROC> all;
  int16_t pin = 0;
  int n = 0;
  int16_t buf[300];
  for (int guard = 0; guard < 100000; ++guard) {
    int16_t len = 0, detail = 0;
    int16_t err = PROCESS_GETINFOLIST_(cpu, &pin, nullptr, 0, nullptr, kAttrs, 10, buf, 300, &len, &detail,
                                       PI_SEARCH_ALL, srch.data(), static_cast<int16_t>(srch.size()),
                                       reinterpret_cast<const int16_t*>(values.data()),
                                       static_cast<int16_t>(values.size() / 2));
    EXPECT_TRUE(err == PI_OK || err == PI_MORE) << err;
    ++n;
    READER r{reinterpret_cast<const char*>(buf)};
    for (int i = 0; i < detail; ++i) all.push_back(read_one(r));
    EXPECT_EQ(r.at, 2 * len);
    if (err != PI_MORE) {
      EXPECT_EQ(pin, -1);
      break;
    }
    EXPECT_GT(detail, 0);
  }
  if (batches) *batches = n;
  return all;
}

std::vector<char> text_value(const std::string& t) {
  std::vector<char> v(2 + ((t.size() + 1) & ~size_t{1}), 0);
  be_put_u16(v.data(), 0, static_cast<uint16_t>(t.size()));
  std::copy(t.begin(), t.end(), v.begin() + 2);
  return v;
}

class ProcInfoReal : public ::testing::Test {
 protected:
  void SetUp() override {
    t0 = real_julian_now();
    child = fork();
    if (child == 0) {
      setpriority(PRIO_PROCESS, 0, 6);
      // It stays on the core it starts on, so that it is listed under one
      // CPU however busy the host is (and outlives the longest test).
      cpu_set_t here;
      CPU_ZERO(&here);
      CPU_SET(sched_getcpu(), &here);
      sched_setaffinity(0, sizeof here, &here);
      execl("/bin/sleep", "sleep", "300", static_cast<char*>(nullptr));
      _exit(127);
    }
    ASSERT_GT(child, 0);
    // Until the child runs the program.
    for (int i = 0; i < 500; ++i) {
      char buf[256];
      std::string link = "/proc/" + std::to_string(child) + "/exe";
      ssize_t n = readlink(link.c_str(), buf, sizeof buf);
      if (n > 0 && std::string(buf, static_cast<size_t>(n)).find("sleep") != std::string::npos) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    t1 = real_julian_now();
  }
  void TearDown() override {
    if (child > 0) {
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
    }
  }
  TestNode node{"BACKEND process real\nBACKEND cpu real\n"};
  pid_t child = -1;
  int64_t t0 = 0, t1 = 0;
};

TEST_F(ProcInfoReal, SearchFindsTheTestsProcessWithItsFigures) {
  int16_t cpu = PI_CPU_OF_PID(child);
  ASSERT_LT(cpu, PI_CPU_COUNT());
  std::vector<char> all_prio(2);
  be_put_i16(all_prio.data(), 0, 255);
  int batches = 0;
  auto procs = search_cpu(cpu, {3}, all_prio, &batches);
  EXPECT_GT(batches, 1);  // the small buffer made it go on
  const SEEN_PROC* found = nullptr;
  int32_t last = -1;
  for (const SEEN_PROC& p : procs) {
    EXPECT_EQ(p.cpu, cpu);
    EXPECT_GT(static_cast<int32_t>(static_cast<uint16_t>(p.pin)), last);  // ascending
    last = static_cast<uint16_t>(p.pin);
    if (p.pid == child) found = &p;
  }
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->pin, static_cast<int16_t>(child));
  EXPECT_EQ(found->program, "/usr/bin/sleep");
  // A kernel thread has no program file (where the host's kernel threads
  // are to be seen: a container's own pid space has none).
  for (const SEEN_PROC& p : procs) {
    std::ifstream stat("/proc/" + std::to_string(p.pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    size_t close = text.rfind(')');
    if (close == std::string::npos) continue;  // gone since
    std::istringstream rest(text.substr(close + 2));
    std::string field;
    unsigned long flags = 0;
    for (int i = 3; i <= 9 && rest >> field; ++i)
      if (i == 9) flags = std::stoul(field);
    if ((flags & 0x00200000u) == 0) continue;
    EXPECT_EQ(p.program, "") << p.pid;
  }
  // Creation between the two readings of the clock (ticks are 10 ms).
  EXPECT_GE(found->created, t0 - 30000);
  EXPECT_LE(found->created, t1 + 30000);
  EXPECT_EQ(found->prio, 120);  // nice 6
  EXPECT_EQ(found->init, 120);
  EXPECT_EQ(found->state & 0x1F, 2);
  EXPECT_EQ((found->state & 0x8000) != 0, geteuid() == 0);
  EXPECT_EQ(found->self[1], cpu);
  EXPECT_EQ(found->self[2], static_cast<int16_t>(child));
  // The creator is the test process.
  int32_t ppid = (static_cast<uint16_t>(found->parent[3]) << 16) | static_cast<uint16_t>(found->parent[4]);
  EXPECT_EQ(ppid, getpid());
  // Its CPU is where the test ran when it was read (the test moves between cores).
  EXPECT_LT(found->parent[1], PI_CPU_COUNT());
  EXPECT_EQ(found->parent[2], static_cast<int16_t>(PI_PIN_OF_PID(getpid())));

  // The same process found by its handle, and by its program file.
  int16_t buf[100], len = 0, detail = 0;
  ASSERT_EQ(PROCESS_GETINFOLIST_(-1, nullptr, nullptr, 0, found->self.data(), kAttrs, 10, buf, 100, &len, &detail),
            PI_OK);
  READER r{reinterpret_cast<const char*>(buf)};
  EXPECT_EQ(read_one(r).pid, child);
  auto by_program = search_cpu(cpu, {4}, text_value("/usr/bin/SLEEP"));
  bool has = false;
  for (const SEEN_PROC& p : by_program) {
    EXPECT_EQ(p.program, "/usr/bin/sleep");
    has = has || p.pid == child;
  }
  EXPECT_TRUE(has);
  // Not on another CPU.
  if (PI_CPU_COUNT() > 1) {
    for (const SEEN_PROC& p : search_cpu(static_cast<int16_t>((cpu + 1) % PI_CPU_COUNT()), {4},
                                         text_value("/usr/bin/sleep")))
      EXPECT_NE(p.pid, child);
  }
}

// A process is known by its creation time in every process of the node
// (the history's key of a process that two CPUs' collectors saw holds it):
// readers that have read nothing before, some of them at the same time,
// all read the one this process reads.
TEST_F(ProcInfoReal, EveryReaderOfTheNodeReadsOneCreationTime) {
  const int32_t pin = PI_PIN_OF_PID(child);
  std::vector<FILE*> probes;
  std::vector<std::string> seen;
  const std::string command = std::string(KAVO_CREATION_PROBE_PATH) + " " + std::to_string(pin);
  for (int round = 0; round < 25; ++round) {
    for (int i = 0; i < 8; ++i) probes.push_back(popen(command.c_str(), "r"));
    for (FILE* f : probes) {
      ASSERT_NE(f, nullptr);
      char line[64] = {};
      std::string text = std::fgets(line, sizeof line, f) != nullptr ? line : "";
      EXPECT_EQ(pclose(f), 0);
      seen.push_back(text);
    }
    probes.clear();
  }
  int16_t p = static_cast<int16_t>(pin), buf[8], len = 0, detail = 0;
  const int16_t attrs[] = {53};
  ASSERT_EQ(PROCESS_GETINFOLIST_(-1, &p, nullptr, 0, nullptr, attrs, 1, buf, 8, &len, &detail), PI_OK);
  const std::string own = std::to_string(be_get_i64(buf, 0)) + "\n";
  int other = 0;
  std::string first_other;
  for (const std::string& s : seen)
    if (s != own && other++ == 0) first_other = s;
  EXPECT_EQ(other, 0) << "of " << seen.size() << " readers; this one reads " << own << "another " << first_other;
}

TEST_F(ProcInfoReal, PriorityIsSetAndTheInitialOneKept) {
  int16_t cpu = PI_CPU_OF_PID(child);
  int16_t pin = static_cast<int16_t>(child);
  int16_t a[] = {42, 43};
  int16_t buf[4], len = 0;
  ASSERT_EQ(PROCESS_GETINFOLIST_(cpu, &pin, nullptr, 0, nullptr, a, 2, buf, 4, &len), PI_OK);
  int16_t value = 110, old = 0;
  ASSERT_EQ(PROCESS_SETINFO_(cpu, pin, nullptr, 0, nullptr, 42, &value, 1, &old), PI_OK);
  EXPECT_EQ(old, 120);
  EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(child)), 8);
  ASSERT_EQ(PROCESS_GETINFOLIST_(cpu, &pin, nullptr, 0, nullptr, a, 2, buf, 4, &len), PI_OK);
  const char* b = reinterpret_cast<const char*>(buf);
  EXPECT_EQ(be_get_i16(b, 0), 110);
  EXPECT_EQ(be_get_i16(b, 2), 120);
  value = 0;
  EXPECT_EQ(PROCESS_SETINFO_(cpu, pin, nullptr, 0, nullptr, 42, &value, 1), PI_PARAM);
  value = 100;
  EXPECT_EQ(PROCESS_SETINFO_(cpu, pin, nullptr, 0, nullptr, 43, &value, 1), PI_PARAM);
}

// The stop mode (attribute 63): this process's own after SETSTOP, another
// platform process's from its record, 1 for a process nobody placed.
TEST_F(ProcInfoReal, StopModeOfThisProcessAndOfARegisteredOne) {
  auto mode = [](int16_t cpu, int32_t pid) {
    int16_t pin = static_cast<int16_t>(pid);
    const int16_t a[] = {63};
    int16_t buf[2] = {-1, -1}, len = 0;
    EXPECT_EQ(PROCESS_GETINFOLIST_(cpu, &pin, nullptr, 0, nullptr, a, 1, buf, 2, &len), PI_OK) << pid;
    return be_get_i16(reinterpret_cast<const char*>(buf), 0);
  };
  const PLAT_PROC_REC& me = PLAT_PROC_ME();
  EXPECT_EQ(mode(me.cpu, me.pid), 1);
  EXPECT_EQ(SETSTOP(0), 1);
  EXPECT_EQ(mode(me.cpu, me.pid), 0);
  EXPECT_EQ(SETSTOP(7), 0) << "not a mode: nothing changes";
  EXPECT_EQ(mode(me.cpu, me.pid), 0);
  EXPECT_EQ(SETSTOP(1), 0);

  EXPECT_EQ(mode(PI_CPU_OF_PID(child), child), 1);
  std::filesystem::create_directories(PLAT_PROC_DIR() + "/reg");
  PLAT_PROC_REC r;
  r.pid = child;
  r.pin = PI_PIN_OF_PID(child);
  r.cpu = PI_CPU_OF_PID(child);
  r.start = PLAT_PROC_START_TIME(child);
  r.uid = static_cast<int32_t>(geteuid());
  r.stop_mode = 2;
  // A process that has just joined is a node process to the next search.
  ASSERT_EQ(PLAT_PROC_WRITE(r), 0);
  EXPECT_EQ(mode(r.cpu, child), 2);
  EXPECT_EQ(mode(r.cpu, child), 2);
  // A record written again is read as it is now, however settled the
  // registry was when it was last read.
  r.stop_mode = 0;
  ASSERT_EQ(PLAT_PROC_WRITE(r), 0);
  EXPECT_EQ(mode(r.cpu, child), 0);
  usleep(100000);
  EXPECT_EQ(mode(r.cpu, child), 0);
}

// The files of a process read again and again (kept open) follow what the
// process does at once, and a process that has ended is no longer found.
TEST(ProcInfoRealKept, FiguresFollowTheProcessAndItsEnd) {
  TestNode node("BACKEND process real\nBACKEND cpu real\n");
  int to_child[2], from_child[2];
  ASSERT_EQ(pipe(to_child), 0);
  ASSERT_EQ(pipe(from_child), 0);
  umask(022);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Sets the umask it is sent, answers, and waits for the next.
    close(to_child[1]);
    close(from_child[0]);
    unsigned char m = 0;
    while (read(to_child[0], &m, 1) == 1) {
      umask(m);
      (void)!write(from_child[1], &m, 1);
    }
    _exit(0);
  }
  close(to_child[0]);
  close(from_child[1]);
  int16_t cpu = PI_CPU_OF_PID(child);
  auto figures = [&](int16_t* umask_out, int16_t* state_out) {
    int16_t a[] = {41, 32};
    int16_t buf[4], len = 0;
    int16_t pin = static_cast<int16_t>(child);
    int16_t e = PROCESS_GETINFOLIST_(cpu, &pin, nullptr, 0, nullptr, a, 2, buf, 4, &len);
    if (e == PI_OK) {
      *umask_out = be_get_i16(reinterpret_cast<const char*>(buf), 0);
      *state_out = be_get_i16(reinterpret_cast<const char*>(buf), 2);
    }
    return e;
  };
  int16_t um = -1, state = 0;
  ASSERT_EQ(figures(&um, &state), PI_OK);
  EXPECT_EQ(um, 022);
  for (unsigned char m : {077, 027, 002}) {
    ASSERT_EQ(write(to_child[1], &m, 1), 1);
    unsigned char ack = 0;
    ASSERT_EQ(read(from_child[0], &ack, 1), 1);
    // Read again several times: the first read after the change has it.
    for (int k = 0; k < 3; ++k) {
      ASSERT_EQ(figures(&um, &state), PI_OK);
      EXPECT_EQ(um, m);
    }
  }
  close(to_child[1]);
  ASSERT_EQ(waitpid(child, nullptr, 0), child);
  EXPECT_EQ(figures(&um, &state), PI_NOPROCESS);
  close(from_child[0]);
}

// The effective user (the privileged state, the process access id) follows
// what the process does at once, whether it is read alone or with the rest
// of the status figures; after a change of user the process may no longer
// dump, so its files are root's whatever its user.
TEST(ProcInfoRealKept, TheEffectiveUserFollowsTheProcess) {
  if (geteuid() != 0) GTEST_SKIP() << "a change of the effective user needs root";
  TestNode node("BACKEND process real\nBACKEND cpu real\n");
  int to_child[2], from_child[2];
  ASSERT_EQ(pipe(to_child), 0);
  ASSERT_EQ(pipe(from_child), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Takes the effective user it is sent (0 or nobody's), answers, waits.
    close(to_child[1]);
    close(from_child[0]);
    unsigned char m = 0;
    while (read(to_child[0], &m, 1) == 1) {
      if (seteuid(m == 0 ? 0 : 65534) != 0) _exit(1);
      (void)!write(from_child[1], &m, 1);
    }
    _exit(0);
  }
  close(to_child[0]);
  close(from_child[1]);
  const ENDED_AT_SCOPE_END end{child};
  // {process access id, state word}, alone and beside the umask (read from
  // the status text).
  auto figures = [&](bool with_status, int16_t* id, int16_t* state) {
    const int16_t alone[] = {2, 32}, beside[] = {41, 2, 32};
    int16_t buf[8], len = 0;
    int16_t pin = static_cast<int16_t>(PI_PIN_OF_PID(child));
    const int16_t e = PROCESS_GETINFOLIST_(-1, &pin, nullptr, 0, nullptr, with_status ? beside : alone,
                                           with_status ? 3 : 2, buf, 8, &len);
    const char* b = reinterpret_cast<const char*>(buf) + (with_status ? 2 : 0);
    *id = be_get_i16(b, 0);
    *state = be_get_i16(b, 2);
    return e;
  };
  int16_t root_id = 0, state = 0;
  ASSERT_EQ(figures(false, &root_id, &state), PI_OK);
  EXPECT_NE(state & 0x8000, 0);
  for (unsigned char m : {1, 0, 1}) {
    ASSERT_EQ(write(to_child[1], &m, 1), 1);
    unsigned char ack = 0;
    ASSERT_EQ(read(from_child[0], &ack, 1), 1);
    for (int k = 0; k < 2; ++k) {
      int16_t id = 0, with_id = 0, with_state = 0;
      ASSERT_EQ(figures(false, &id, &state), PI_OK);
      ASSERT_EQ(figures(true, &with_id, &with_state), PI_OK);
      EXPECT_EQ(state & 0x8000, m == 0 ? 0x8000 : 0) << "user " << int{m} << ", reading " << k;
      EXPECT_EQ(state, with_state);
      EXPECT_EQ(id, with_id);
      if (m == 0) {
        EXPECT_EQ(id, root_id);
      }
    }
  }
}

// A search reads again the figures of a process that has been on a CPU
// since its last reading, whether its own thread ran or another of its
// threads; a stop by a signal shows at once. Each time the search's figures
// are those a reading of the process alone gives.
TEST(ProcInfoRealKept, SearchFiguresFollowARunOfAnyThread) {
  TestNode node("BACKEND process real\nBACKEND cpu real\n");
  int to_child[2], from_child[2], to_worker[2];
  ASSERT_EQ(pipe(to_child), 0);
  ASSERT_EQ(pipe(from_child), 0);
  ASSERT_EQ(pipe(to_worker), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // One core, so that it is listed under one CPU.
    cpu_set_t here;
    CPU_ZERO(&here);
    CPU_SET(sched_getcpu(), &here);
    sched_setaffinity(0, sizeof here, &here);
    auto burn = [] {
      timespec a{}, b{};
      clock_gettime(CLOCK_THREAD_CPUTIME_ID, &a);
      do clock_gettime(CLOCK_THREAD_CPUTIME_ID, &b);
      while ((b.tv_sec - a.tv_sec) * 1000000000L + (b.tv_nsec - a.tv_nsec) < 60000000L);
    };
    char m = 0;
    while (read(to_child[0], &m, 1) == 1) {
      if (m == 'b') burn();
      if (m == 't') {
        // A second thread that runs on its own word while this one sleeps.
        std::thread([&] {
          char w = 0;
          while (read(to_worker[0], &w, 1) == 1) {
            burn();
            (void)!write(from_child[1], &w, 1);
          }
        }).detach();
      }
      (void)!write(from_child[1], &m, 1);
    }
    _exit(0);
  }
  close(to_child[0]);
  close(from_child[1]);
  close(to_worker[0]);
  const ENDED_AT_SCOPE_END end{child};
  struct FIGS {
    int64_t time_us = -1;
    int16_t state = -1;
    int32_t faults = -1;
  };
  const int16_t attrs[] = {90, 30, 32, 59};
  auto read_figs = [](const int16_t* buf) {
    READER r{reinterpret_cast<const char*>(buf)};
    r.d();
    FIGS f;
    f.time_us = r.q();
    f.state = r.w();
    f.faults = r.d();
    return f;
  };
  int16_t cpu = -1;
  auto alone = [&] {
    int16_t buf[16], len = 0;
    int16_t pin = static_cast<int16_t>(PI_PIN_OF_PID(child));
    EXPECT_EQ(PROCESS_GETINFOLIST_(-1, &pin, nullptr, 0, nullptr, attrs, 4, buf, 16, &len), PI_OK);
    return read_figs(buf);
  };
  auto searched = [&] {
    int16_t pin = 0;
    int16_t buf[2000];
    for (int guard = 0; guard < 1000; ++guard) {
      int16_t len = 0, detail = 0;
      int16_t err = PROCESS_GETINFOLIST_(cpu, &pin, nullptr, 0, nullptr, attrs, 4, buf, 2000, &len, &detail,
                                         PI_SEARCH_ALL, nullptr, 0, nullptr, 0);
      EXPECT_TRUE(err == PI_OK || err == PI_MORE) << err;
      for (int i = 0; i < detail; ++i)
        if (be_get_i32(reinterpret_cast<const char*>(buf), 18 * i) == child) return read_figs(buf + 9 * i);
      if (err != PI_MORE) break;
    }
    return FIGS{};
  };
  // Until the child is listed under its core's CPU.
  for (int i = 0; i < 500 && (cpu < 0 || searched().time_us < 0); ++i) {
    int16_t a[] = {37};
    int16_t buf[2], len = 0;
    int16_t pin = static_cast<int16_t>(PI_PIN_OF_PID(child));
    if (PROCESS_GETINFOLIST_(-1, &pin, nullptr, 0, nullptr, a, 1, buf, 2, &len) == PI_OK)
      cpu = be_get_i16(reinterpret_cast<const char*>(buf), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_GE(searched().time_us, 0);
  auto same = [&](const char* step) {
    FIGS s = searched(), a = alone();
    EXPECT_EQ(s.time_us, a.time_us) << step;
    EXPECT_EQ(s.state, a.state) << step;
    EXPECT_EQ(s.faults, a.faults) << step;
    return s;
  };
  FIGS before = same("asleep");
  EXPECT_EQ(searched().time_us, before.time_us) << "a second reading while it sleeps";
  struct STEP {
    int fd;
    char word;
    const char* what;
    bool burns;
  };
  for (const STEP& step : {STEP{to_child[1], 'b', "its thread ran", true},
                           STEP{to_child[1], 't', "it started a thread", false},
                           STEP{to_worker[1], 'w', "its other thread ran", true},
                           STEP{to_worker[1], 'w', "its other thread ran again", true}}) {
    ASSERT_EQ(write(step.fd, &step.word, 1), 1);
    char ack = 0;
    ASSERT_EQ(read(from_child[0], &ack, 1), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));  // until the thread waits again
    FIGS after = same(step.what);
    if (step.burns) {
      EXPECT_GE(after.time_us - before.time_us, 40000) << step.what;
    }
    before = after;
  }
  ASSERT_EQ(kill(child, SIGSTOP), 0);
  siginfo_t info{};
  ASSERT_EQ(waitid(P_PID, static_cast<id_t>(child), &info, WSTOPPED | WNOWAIT), 0);
  FIGS stopped = same("stopped");
  EXPECT_NE(stopped.state, before.state);
  kill(child, SIGCONT);
}

// A search over every CPU, CPU after CPU, that takes longer than a fresh
// listing's 20 ms keeps the listing it began with: a process that moves to
// a CPU the search has already passed is listed once, under the CPU of its
// reading at the listing, not missed (nor listed twice when it moves the
// other way). A search its caller names keeps its listing however long it
// takes (a client reading a long answer slowly on a busy host), well past
// the second an unnamed one may take.
TEST_F(ProcInfoReal, ASearchPassKeepsItsListingWhileAProcessMovesToACpuAlreadyPassed) {
  const std::vector<int> cores = TEST_OWN_CORES();
  ASSERT_FALSE(cores.empty());
  const int low = cores.front(), high = cores.back();
  auto put_child_on = [&](int core) {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(core, &one);
    ASSERT_EQ(sched_setaffinity(child, sizeof one, &one), 0);
    // Woken once, it runs there; then its reading says so.
    kill(child, SIGSTOP);
    kill(child, SIGCONT);
  };
  auto move_child = [&](int core) {
    put_child_on(core);
    const int16_t to = static_cast<int16_t>(core % 16 % PI_CPU_COUNT());
    for (int i = 0; i < 2500 && PI_CPU_OF_PID(child) != to; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return PI_CPU_OF_PID(child) == to;
  };
  std::vector<char> all_prio(2);
  be_put_i16(all_prio.data(), 0, 255);
  const struct {
    const char* what;
    bool named;
    int pause_ms;  // after the move, before the search goes on
  } cases[] = {{"an unnamed search past a fresh listing's time", false, 40},
               {"a named search past a second", true, 1100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(move_child(high));
    const int16_t from_cpu = PI_CPU_OF_PID(child), to_cpu = static_cast<int16_t>(low % 16 % PI_CPU_COUNT());
    if (from_cpu <= to_cpu) GTEST_SKIP() << "the test's cores give one CPU only";
    uint64_t pass = 0;
    int listed = 0;
    for (int16_t k = 0; k < PI_CPU_COUNT(); ++k) {
      if (k == to_cpu + 1) {
        // The search has passed the child's new CPU: it moves there, is read
        // there, and the search goes on after the pause.
        ASSERT_TRUE(move_child(low));
        std::this_thread::sleep_for(std::chrono::milliseconds(c.pause_ms));
      }
      PI_SEARCH_PASS(c.named ? &pass : nullptr);
      const std::vector<SEEN_PROC> seen = search_cpu(k, {3}, all_prio);
      PI_SEARCH_PASS(nullptr);
      for (const SEEN_PROC& p : seen)
        if (p.pid == child) {
          ++listed;
          EXPECT_EQ(p.cpu, from_cpu);
        }
      if (c.named) {
        EXPECT_NE(pass, 0u) << "the search's listing has no number";
      }
    }
    EXPECT_EQ(listed, 1);
    // The next search is a new pass: the child under the CPU it runs on now.
    int now_listed = 0;
    uint64_t next = 0;
    PI_SEARCH_PASS(c.named ? &next : nullptr);
    for (const SEEN_PROC& p : search_cpu(to_cpu, {3}, all_prio)) now_listed += p.pid == child;
    PI_SEARCH_PASS(nullptr);
    EXPECT_EQ(now_listed, 1);
    if (c.named) {
      EXPECT_NE(next, pass);
    }
  }
}

// Listings shared between the node's processes: searches of processes that
// share them, side by side, each find every process there is (the test's
// child among them, in its CPU only, ascending), and a damaged or abandoned
// shared listing is never taken. The file: state (sequence << 32 | CPUs
// served; odd while written), when it was listed (monotonic us), the count,
// 4 bytes, the pids.
TEST_F(ProcInfoReal, SharedListingsServeEverySearchAndDamagedOnesAreNotTaken) {
  PI_SHARE_LISTING(true);
  int16_t cpu = PI_CPU_OF_PID(child);
  std::vector<char> all_prio(2);
  be_put_i16(all_prio.data(), 0, 255);
  auto finds_child = [&](int16_t k) {
    bool found = false;
    int32_t last = -1;
    for (const SEEN_PROC& p : search_cpu(k, {3}, all_prio)) {
      if (p.cpu != k || static_cast<uint16_t>(p.pin) <= last) return false;
      last = static_cast<uint16_t>(p.pin);
      found = found || p.pid == child;
    }
    return found == (k == cpu);
  };
  // Another process of the node searching every CPU meanwhile.
  pid_t other = fork();
  if (other == 0) {
    for (int round = 0; round < 200; ++round)
      for (int16_t k = 0; k < PI_CPU_COUNT(); ++k)
        if (!finds_child(k)) _exit(1);
    _exit(0);
  }
  ASSERT_GT(other, 0);
  for (int round = 0; round < 200; ++round)
    for (int16_t k = 0; k < PI_CPU_COUNT(); ++k) ASSERT_TRUE(finds_child(k)) << "round " << round << " cpu " << k;
  int status = 0;
  ASSERT_EQ(waitpid(other, &status, 0), other);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other process missed the child";

  std::string path = node.root() + "/proc/listing";
  int fd = open(path.c_str(), O_RDWR);
  ASSERT_GE(fd, 0) << path;
  struct DAMAGE {
    const char* what;
    uint64_t state;
    int64_t age_us;
    uint32_t count;
    std::vector<int32_t> pids;
  };
  const DAMAGE cases[] = {
      {"pids not ascending", uint64_t{1000} << 32, 0, 3, {5, 3, 1}},
      {"a count beyond the file", uint64_t{1002} << 32, 0, 0x7FFFFFFF, {}},
      {"written now, without the child", uint64_t{1004} << 32, 0, 1, {1}},
      {"a writer that stopped", uint64_t{1007} << 32, 5000000, 1, {1}},
  };
  for (const DAMAGE& d : cases) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    int64_t at = int64_t{now.tv_sec} * 1000000 + now.tv_nsec / 1000 - d.age_us;
    ASSERT_EQ(pwrite(fd, &d.state, 8, 0), 8);
    ASSERT_EQ(pwrite(fd, &at, 8, 8), 8);
    ASSERT_EQ(pwrite(fd, &d.count, 4, 16), 4);
    if (!d.pids.empty()) {
      ASSERT_EQ(pwrite(fd, d.pids.data(), 4 * d.pids.size(), 24), ssize_t(4 * d.pids.size()));
    }
    // A listing that serves this CPU's first call once: marked served by
    // the first search, a second one lists afresh.
    bool first = finds_child(cpu), second = finds_child(cpu);
    if (std::string(d.what) == "written now, without the child")
      EXPECT_TRUE(!first && second) << d.what;
    else
      EXPECT_TRUE(first && second) << d.what;
  }
  close(fd);
  PI_SHARE_LISTING(false);
}

// Another thread of this process, which sleeps until its scope ends.
struct OTHER_THREAD {
  std::atomic<pid_t> tid{0};
  std::atomic<bool> done{false};
  std::thread t{[this] {
    tid = static_cast<pid_t>(syscall(SYS_gettid));
    while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }};
  OTHER_THREAD() {
    while (tid == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~OTHER_THREAD() {
    done = true;
    t.join();
  }
};

// Another thread of a process is no process: /proc answers for its thread
// id with the whole process's figures, and a listing made before the id
// went to the thread still names it. Found by PIN or by a handle naming
// it, it is no process; the process itself is found.
TEST(ProcInfoRealThreads, AThreadIdNamesNoProcess) {
  TestNode node("BACKEND process real\nBACKEND cpu real\n");
  OTHER_THREAD other;
  const pid_t tid = other.tid;
  ASSERT_NE(tid, getpid());
  int16_t attrs[] = {38, 37};
  int16_t buf[16], len = 0;
  // By PIN, in every CPU (a PIN finds its process wherever it runs).
  if (tid < PIN_COUNT) {
    int16_t pin = static_cast<int16_t>(tid);
    EXPECT_EQ(PROCESS_GETINFOLIST_(0, &pin, nullptr, 0, nullptr, attrs, 2, buf, 16, &len), PI_NOPROCESS);
  }
  // By a handle naming its id.
  int16_t handle[10] = {1, 0, static_cast<int16_t>(tid & 0x7FFF), static_cast<int16_t>(tid >> 16),
                        static_cast<int16_t>(tid & 0xFFFF), 0, 0, 0, 0, -1};
  EXPECT_EQ(PROCESS_GETINFOLIST_(0, nullptr, nullptr, 0, handle, attrs, 2, buf, 16, &len), PI_NOPROCESS);
  // The process itself, read afresh.
  int16_t own = static_cast<int16_t>(getpid());
  if (getpid() < PIN_COUNT) {
    EXPECT_EQ(PROCESS_GETINFOLIST_(0, &own, nullptr, 0, nullptr, attrs, 2, buf, 16, &len), PI_OK);
    EXPECT_EQ(be_get_i16(reinterpret_cast<const char*>(buf), 0), static_cast<int16_t>(PI_PIN_OF_PID(getpid())));
  }
}

// The two ways a freshly opened pid is told to be a process and not another
// thread of one (a pidfd where the kernel has them, else its status text)
// agree: the process itself is one, its other thread and a process that has
// gone are none.
TEST(ProcInfoRealThreads, AThreadIsNoProcessByEitherCheck) {
  TestNode node("BACKEND process real\nBACKEND cpu real\n");
  OTHER_THREAD other;
  const pid_t tid = other.tid;
  pid_t gone = fork();
  ASSERT_GE(gone, 0);
  if (gone == 0) _exit(0);
  ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
  struct Case {
    const char* what;
    pid_t pid;
    bool process;
  };
  const Case cases[] = {{"the process", getpid(), true}, {"its other thread", tid, false},
                        {"a process that has gone", gone, false}};
  int own = static_cast<int>(syscall(SYS_pidfd_open, getpid(), 0));
  const bool pidfds = own >= 0;  // else the status tells both
  if (pidfds) close(own);
  for (const Case& c : cases) {
    pi_parts::KEPT_PROC by_status, by_pidfd;
    EXPECT_EQ(pi_parts::group_leader(c.pid, by_status), c.process) << c.what << ", by its status";
    EXPECT_EQ(pi_parts::group_leader_only(c.pid, by_pidfd), c.process) << c.what << ", by a pidfd";
    if (pidfds) {
      EXPECT_FALSE(by_pidfd.status_taken) << c.what << ": no status text read";
    }
    pi_parts::kept_close(by_status.status_fd);
    pi_parts::kept_close(by_pidfd.status_fd);
  }
}

TEST(ProcInfoRealErrors, BadRequests) {
  passwd* pw = getpwuid(geteuid());
  ASSERT_NE(pw, nullptr);
  TestNode node(std::string("BACKEND process real\nBACKEND cpu real\nUSER ADMIN.OPER 100,7 ") + pw->pw_name + "\n");
  // The first USER line with the account names the user (the node's
  // defaults give root to SUPER.SUPER).
  int16_t expect_id = geteuid() == 0 ? int16_t{-1} : int16_t{(100 << 8) | 7};
  int16_t buf[64], len = 0, detail = 0;
  STAY_ON_THIS_CORE stay;
  ASSERT_TRUE(stay.held);
  // The calling process, its access id through the node's users.
  int16_t own[] = {38, 37, 2, 82};
  ASSERT_EQ(PROCESS_GETINFOLIST_(-1, nullptr, nullptr, 0, nullptr, own, 4, buf, 64, &len, &detail), PI_OK);
  READER r{reinterpret_cast<const char*>(buf)};
  EXPECT_EQ(r.w(), static_cast<int16_t>(getpid()));
  EXPECT_EQ(r.w(), PI_MYCPU());
  EXPECT_EQ(r.w(), expect_id);
  EXPECT_EQ(r.text(), pw->pw_name);

  int16_t bad[] = {38, 999};
  EXPECT_EQ(PROCESS_GETINFOLIST_(-1, nullptr, nullptr, 0, nullptr, bad, 2, buf, 64, &len, &detail), PI_PARAM);
  EXPECT_EQ(detail, 999);
  int16_t pin = 0;  // no process has PIN 0 here
  EXPECT_EQ(PROCESS_GETINFOLIST_(0, &pin, nullptr, 0, nullptr, own, 4, buf, 64, &len), PI_NOPROCESS);
  pin = static_cast<int16_t>(getpid());
  int16_t wrong_cpu = static_cast<int16_t>((PI_MYCPU() + 1) % 16);
  if (PI_CPU_COUNT() > 1) {
    // A (CPU, PIN) finds the process by its PIN in whatever CPU it runs now.
    EXPECT_EQ(PROCESS_GETINFOLIST_(wrong_cpu, &pin, nullptr, 0, nullptr, own, 4, buf, 64, &len), PI_OK);
  }
  EXPECT_EQ(PROCESS_GETINFOLIST_(-1, nullptr, "\\OTHER", 6, nullptr, own, 4, buf, 64, &len), PI_NONODE);
  EXPECT_EQ(PROCESS_GETINFOLIST_(-1, nullptr, nullptr, 0, nullptr, own, 4, buf, 2, &len), PI_MORE);
  EXPECT_EQ(PROCESS_GETINFOLIST_(16, &pin, nullptr, 0, nullptr, own, 4, buf, 64, &len, &detail, PI_SEARCH_ALL),
            PI_CPUDOWN);
}

}  // namespace
