// Creating processes: the creation-done message, the startup sequence read
// back by the child, the deletion message, and errors at once.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/bigendian.h"
#include "platform/base/errors.h"
#include "platform/io/fileio.h"
#include "platform/proc/proc.h"
#include "platform/proc/procinfo.h"
#include "platform/proc/registry.h"
#include "platform/proc/tests/echo_helper.h"
#include "testing/proc_fixture.h"

namespace {

std::string ask_fn(int16_t fn, const std::string& text) {
  std::vector<char> b(4096);
  std::copy(text.begin(), text.end(), b.begin());
  int32_t n = 0;
  if (WRITEREADX(fn, b.data(), static_cast<int32_t>(text.size()), 4096, &n) != PLAT_CCE) return "(error)";
  return std::string(b.data(), static_cast<size_t>(n));
}

// Reads the next message from $RECEIVE (waits at most 10 s) and answers it.
std::vector<char> next_message(int16_t rcv) {
  std::vector<char> b(512);
  int32_t n = 0;
  int16_t fn = rcv;
  READUPDATEX(rcv, b.data(), 512, nullptr, 1);
  int32_t tag = 0;
  AWAITIOX(&fn, nullptr, &n, &tag, 1000);
  b.resize(static_cast<size_t>(std::max(n, 0)));
  REPLYX();
  return b;
}

TEST(ProcessCreate, NowaitCreationStartupSequenceAndDeletion) {
  TestProcNode node;
  node.add_program("$SYSTEM.SYSTEM.ECHO", KAVO_ECHO_PATH);
  int16_t rcv = -1;
  ASSERT_EQ(FILE_OPEN_("$RECEIVE", 8, &rcv, 0, 0, 1, 2), FEOK);
  int16_t detail = -1;
  int16_t cpu = static_cast<int16_t>(PLAT_PROC_CPU_COUNT() - 1);
  ASSERT_EQ(PROCESS_CREATE_("$SYSTEM.SYSTEM.ECHO", 19, nullptr, 0, nullptr, 0, nullptr, 0, 100, cpu, nullptr,
                            &detail, 0, nullptr, 0, nullptr, 0, nullptr, -6),
            FEOK);
  std::vector<char> m = next_message(rcv);
  int16_t info[17];
  FILE_GETRECEIVEINFO_(info);
  ASSERT_GE(m.size(), 40u);
  EXPECT_EQ(be_get_i16(m.data(), 0), PLAT_MSG_CREATE_DONE);
  EXPECT_EQ(be_get_i32(m.data(), 2), -6);
  EXPECT_EQ(be_get_i16(m.data(), 26), FEOK);
  for (int i = 6; i <= 15; ++i) EXPECT_EQ(info[i], -1) << "the system's messages have a null sender";
  int16_t child[10];
  for (int i = 0; i < 10; ++i) child[i] = be_get_i16(m.data(), 6 + 2 * static_cast<size_t>(i));
  std::string desc(m.data() + 40, static_cast<size_t>(be_get_i16(m.data(), 30)));
  EXPECT_EQ(desc.rfind("\\TEST1.$:" + std::to_string(cpu) + ":", 0), 0u) << desc;
  int32_t child_pid = 0;
  child_pid = static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint16_t>(child[3])) << 16) | static_cast<uint16_t>(child[4]));
  EXPECT_EQ(PI_CPU_OF_PID(child_pid), cpu) << "the process information keeps the CPU it was placed in";

  // The creator writes the startup sequence: startup text, an ASSIGN, PARAMs.
  char st[594], as[108], pm[1028];
  int sl = PLAT_BUILD_STARTUP_MSG(st, "$DATA.KAVO", "$HOME", "$KAVO", "MODE 3 ROLE X");
  PLAT_BUILD_ASSIGN_MSG(as, "CONF", "$DATA.KAVO.CONF");
  const char* names[] = {"TRACE", "CONFIG-FILE"};
  const char* values[] = {"ON", "$DATA.KAVO.CFG"};
  int pl = PLAT_BUILD_PARAM_MSG(pm, 2, names, values);
  const char* assigns[] = {as};
  int alens[] = {108};
  ASSERT_EQ(PLAT_SEND_STARTUP_SEQUENCE(desc.data(), static_cast<int16_t>(desc.size()), st, sl, assigns, alens, 1,
                                       pm, pl),
            FEOK);

  int16_t fn = -1;
  ASSERT_EQ(FILE_OPEN_(desc.data(), static_cast<int16_t>(desc.size()), &fn), FEOK);
  EXPECT_EQ(ask_fn(fn, "?STARTUP"), "MODE 3 ROLE X");
  EXPECT_EQ(ask_fn(fn, "?PARAM TRACE"), "ON");
  EXPECT_EQ(ask_fn(fn, "?PARAM CONFIG-FILE"), "$DATA.KAVO.CFG");
  EXPECT_EQ(ask_fn(fn, "?ASSIGN CONF"), "$DATA.KAVO.CONF");
  // Its CPU, the priority given, and a nice value no higher in priority than ours.
  std::string inf = ask_fn(fn, "?INFO");
  EXPECT_EQ(inf.rfind("CPU " + std::to_string(cpu) + " ", 0), 0u) << inf;
  EXPECT_NE(inf.find("PRIORITY 100"), std::string::npos) << inf;
  EXPECT_NE(inf.find("NICE 10"), std::string::npos) << "priority 100 runs at nice 10: " << inf;
  // The startup open is the platform's: the child's log starts with our open.
  std::string log = ask_fn(fn, "?LOG");
  EXPECT_EQ(log.rfind("-103", 0), 0u) << log;

  // The registry knows the child's program file and its creator.
  char prog[64];
  int16_t plen = 0, mom[10], mine[10];
  ASSERT_EQ(PROCESS_GETINFO_(child, nullptr, 0, nullptr, nullptr, mom, nullptr, 0, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nullptr, prog, sizeof prog, &plen),
            FEOK);
  EXPECT_EQ(std::string(prog, static_cast<size_t>(plen)), "$SYSTEM.SYSTEM.ECHO");
  PROCESSHANDLE_GETMINE_(mine);
  EXPECT_EQ(PROCESSHANDLE_COMPARE_(mom, mine), 2);

  ASSERT_EQ(PROCESS_STOP_(child), FEOK);
  m = next_message(rcv);
  ASSERT_GE(m.size(), 74u);
  EXPECT_EQ(be_get_i16(m.data(), 0), PLAT_MSG_DELETION);
  int16_t gone[10];
  for (int i = 0; i < 10; ++i) gone[i] = be_get_i16(m.data(), 2 + 2 * static_cast<size_t>(i));
  EXPECT_EQ(PROCESSHANDLE_COMPARE_(gone, child), 2);
  EXPECT_EQ(be_get_i16(m.data(), 22), 0) << "a stop is a normal end";
  size_t off = static_cast<size_t>(be_get_i16(m.data(), 70)), len = static_cast<size_t>(be_get_i16(m.data(), 72));
  ASSERT_LE(off + len, m.size());
  EXPECT_EQ(std::string(m.data() + off, len), desc);
  FILE_CLOSE_(fn);
}

TEST(ProcessCreate, ErrorsAtOnce) {
  TestProcNode node;
  node.add_program("$SYSTEM.SYSTEM.ECHO", KAVO_ECHO_PATH);
  node.write_file("vol/SYSTEM/SYSTEM/TEXT", "not a program\n");
  struct {
    const char* program;
    int16_t priority, processor, name_option;
    const char* name;
    int16_t error, detail;
  } cases[] = {
      {"$SYSTEM.SYSTEM.NOSUCH", -1, -1, 0, "", 1, FENOTFOUND},
      {"$SYSTEM.SYSTEM.TEXT", -1, -1, 0, "", 1, FESECVIOL},
      {"$NOVOL.SYSTEM.ECHO", -1, -1, 0, "", 1, FENOSUCHDEV},
      {"SYSTEM.ECHO", -1, -1, 0, "", 1, FEBADNAME},
      {"$SYSTEM.SYSTEM.ECHO", 0, -1, 0, "", 2, 5},
      {"$SYSTEM.SYSTEM.ECHO", -1, 16, 0, "", 2, 6},
      {"$SYSTEM.SYSTEM.ECHO", -1, -1, 1, "$1X", 2, 10},
      {"$SYSTEM.SYSTEM.ECHO", -1, -1, 1, "$DATA", 1, FEINUSE},
  };
  for (const auto& c : cases) {
    int16_t detail = 0, h[10];
    EXPECT_EQ(PROCESS_CREATE_(c.program, static_cast<int16_t>(std::strlen(c.program)), nullptr, 0, nullptr, 0,
                              nullptr, 0, c.priority, c.processor, h, &detail, c.name_option, c.name,
                              static_cast<int16_t>(std::strlen(c.name))),
              c.error)
        << c.program << " " << c.name;
    EXPECT_EQ(detail, c.detail) << c.program << " " << c.name;
  }
  // A name in use by a live process.
  int16_t h[10], h2[10], detail = 0;
  ASSERT_EQ(start_echo(node, "$TWICE", h), FEOK);
  EXPECT_EQ(PROCESS_CREATE_("$SYSTEM.SYSTEM.ECHO", 19, nullptr, 0, nullptr, 0, nullptr, 0, -1, -1, h2, &detail, 1,
                            "$TWICE", 6),
            1);
  EXPECT_EQ(detail, FEINUSE);
}

TEST(ProcessCreate, NamedChildEndingByItselfAndAbnormally) {
  TestProcNode node;
  int16_t rcv = -1;
  ASSERT_EQ(FILE_OPEN_("$RECEIVE", 8, &rcv, 0, 0, 1, 2), FEOK);
  struct {
    const char* name;
    bool kill9;
    int16_t abnormal;
  } cases[] = {{"$ENDS", false, 0}, {"$KILLD", true, 1}};
  for (const auto& c : cases) {
    int16_t h[10];
    std::string desc;
    ASSERT_EQ(start_echo(node, c.name, h, &desc), FEOK);
    EXPECT_EQ(desc, std::string("\\TEST1.") + c.name);
    int16_t cpu = 0;
    int32_t pin = 0;
    char nm[16];
    int16_t nl = 0;
    ASSERT_EQ(PROCESSHANDLE_DECOMPOSE_(h, &cpu, &pin, nullptr, nm, sizeof nm, &nl), FEOK);
    EXPECT_EQ(std::string(nm, static_cast<size_t>(nl)), c.name);
    // Created in no CPU in particular: it runs on the cores of the one it
    // is listed in.
    cpu_set_t has, listed;
    ASSERT_EQ(sched_getaffinity(pin, sizeof has, &has), 0);
    ASSERT_TRUE(PLAT_PROC_CPU_CORES(cpu, &listed));
    EXPECT_TRUE(CPU_EQUAL(&has, &listed)) << "listed in CPU " << cpu;
    int16_t fn = -1;
    ASSERT_EQ(FILE_OPEN_(c.name, static_cast<int16_t>(std::strlen(c.name)), &fn), FEOK);
    if (c.kill9) {
      kill(pin, SIGKILL);
    } else {
      ask_fn(fn, "?EXIT");
    }
    std::vector<char> m = next_message(rcv);
    ASSERT_GE(m.size(), 28u);
    EXPECT_EQ(be_get_i16(m.data(), 0), PLAT_MSG_DELETION);
    EXPECT_EQ(be_get_i16(m.data(), 22), c.abnormal) << c.name;
    FILE_CLOSE_(fn);
  }
}

}  // namespace

// A process created in a CPU runs on that CPU's cores from its first
// instruction, not only once its start-up binds it: a listing in between
// would list it under another CPU. A process created in no CPU in
// particular runs in the CPU it is listed in too: its creator's when the
// creator runs in one, else one the node picks. With the family kept on
// the cores it was given, every process runs on those. The program here is
// a plain script that never binds itself, so the cores it has are the ones
// it was spawned with; the creator's own cores are as before.
TEST(ProcessCreate, AProcessRunsInTheCpuItIsListedIn) {
  if (PLAT_PROC_CPU_COUNT() < 2) GTEST_SKIP() << "one core: every CPU has the same cores";
  TestProcNode node;
  const std::string pidfile = node.root() + "/script.pid";
  const std::string script = node.root() + "/hold.sh";
  {
    FILE* f = std::fopen(script.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fprintf(f, "#!/bin/sh\necho $$ > '%s.tmp' && mv '%s.tmp' '%s'\nexec sleep 60\n", pidfile.c_str(),
                 pidfile.c_str(), pidfile.c_str());
    std::fclose(f);
    ASSERT_EQ(chmod(script.c_str(), 0755), 0);
  }
  node.add_program("$SYSTEM.SYSTEM.HOLD", script);
  cpu_set_t mine;
  ASSERT_EQ(sched_getaffinity(0, sizeof mine, &mine), 0);
  // The node's CPUs (the host's, or the simulated ones where fewer); a core
  // this test may use of one of them, that CPU and another.
  const int16_t n = std::min(PLAT_PROC_CPU_COUNT(), PI_CPU_COUNT());
  if (n < 2) GTEST_SKIP() << "a node of one CPU";
  int core = -1;
  for (int c = 0; c < CPU_SETSIZE && core < 0; ++c)
    if (CPU_ISSET(c, &mine) && c % 16 < n) core = c;
  if (core < 0) GTEST_SKIP() << "this test may use no core of the node's CPUs";
  const int16_t here = static_cast<int16_t>(core % 16);
  const int16_t other = static_cast<int16_t>((here + 1) % n);
  struct CASE {
    const char* what;
    int16_t asked;      // the CPU asked for, -1 none
    int16_t creator;    // the creator runs on this CPU's cores only, -1 on its own mask
    const char* kept;   // KAVO_KEEP_CORES, or none
    int16_t listed;     // the CPU it must be listed in, -1 any
  };
  const std::string one_core = std::to_string(core);
  const CASE cases[] = {
      {"created in a CPU", other, -1, nullptr, other},
      {"created in none", -1, -1, nullptr, -1},
      {"created in none by a creator in one CPU", -1, other, nullptr, other},
      {"created in a CPU with the family kept on one core", other, -1, one_core.c_str(), other},
      {"created in none with the family kept on one core", -1, -1, one_core.c_str(), here},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.what);
    unlink(pidfile.c_str());
    if (c.kept != nullptr) setenv("KAVO_KEEP_CORES", c.kept, 1);
    cpu_set_t creator_cores;
    if (c.creator >= 0) {
      ASSERT_TRUE(PLAT_PROC_CPU_CORES(c.creator, &creator_cores));
      ASSERT_EQ(sched_setaffinity(0, sizeof creator_cores, &creator_cores), 0);
    }
    int16_t detail = -1;
    const int16_t err = PROCESS_CREATE_("$SYSTEM.SYSTEM.HOLD", 19, nullptr, 0, nullptr, 0, nullptr, 0, -1, c.asked,
                                        nullptr, &detail, 0, nullptr, 0, nullptr, 0, nullptr, -7);
    cpu_set_t after;
    ASSERT_EQ(sched_getaffinity(0, sizeof after, &after), 0);
    if (c.creator >= 0) {
      EXPECT_TRUE(CPU_EQUAL(&creator_cores, &after));
      sched_setaffinity(0, sizeof mine, &mine);
    } else {
      EXPECT_TRUE(CPU_EQUAL(&mine, &after)) << "the creator's cores are its own again";
    }
    unsetenv("KAVO_KEEP_CORES");
    ASSERT_EQ(err, FEOK);
    pid_t pid = 0;
    for (int i = 0; i < 200 && pid == 0; ++i) {
      if (FILE* f = std::fopen(pidfile.c_str(), "r")) {
        if (std::fscanf(f, "%d", &pid) != 1) pid = 0;
        std::fclose(f);
      }
      if (pid == 0) usleep(50000);
    }
    ASSERT_GT(pid, 0) << "the script did not start";
    // The cores it was spawned with: the listed CPU's (the kept core with
    // the family kept on one), or with no CPU given some one CPU's.
    cpu_set_t has, want;
    ASSERT_EQ(sched_getaffinity(pid, sizeof has, &has), 0);
    bool one_cpu = false;
    if (c.kept != nullptr) {
      CPU_ZERO(&want);
      CPU_SET(core, &want);
      one_cpu = CPU_EQUAL(&has, &want);
    } else if (c.listed >= 0) {
      ASSERT_TRUE(PLAT_PROC_CPU_CORES(c.listed, &want));
      one_cpu = CPU_EQUAL(&has, &want);
    } else {
      for (int16_t k = 0; k < PLAT_PROC_CPU_COUNT() && !one_cpu; ++k)
        one_cpu = PLAT_PROC_CPU_CORES(k, &want) && CPU_EQUAL(&has, &want);
    }
    EXPECT_TRUE(one_cpu) << "the script runs on " << CPU_COUNT(&has) << " cores";
    kill(pid, SIGKILL);
  }
}
