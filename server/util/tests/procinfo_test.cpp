// Process information: names and handles from text, state and type texts,
// ancestors, the attribute sets and the multi-process search, on the
// simulated process backend and the node's process registry.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cstring>
#include <string>

#include "platform/base/bigendian.h"
#include "platform/base/errors.h"
#include "platform/proc/proc.h"
#include "platform/proc/registry.h"
#include "testing/node_fixture.h"
#include "util/ut_filename.h"
#include "util/ut_item.h"
#include "util/ut_procinfo.h"

namespace {

// The tests below depend on these values. The first process has 40000 pages, more than a signed
// 16-bit field can hold, the second names its program with the system in front, and the creation
// times rise by 1000000 from one process to the next.
const char kProcesses[] =
    "cpu=1 pin=44 program=$SYSTEM.SYSTEM.TACL priority=150 initial=160 time=123456 created=212000000001000000 "
    "pages=40000 user=100,7 login=ADMIN.OPER hometerm=$TERM.#T1 state=T type=0\n"
    "cpu=1 pin=12 program=\\TEST1.$DATA.APP.SRV priority=140 created=212000000002000000 user=100,7 state=S\n"
    "cpu=2 pin=5 program=$DATA.APP.SERVER priority=170 created=212000000003000000 user=100,8 state=S\n";

// Fills CPU 0, which the fixed list leaves empty, with pins from 100 upwards, so that one CPU can
// hold more processes than a batch returns.
std::string many_processes(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "cpu=0 pin=" + std::to_string(100 + i) + " program=$DATA.APP.P" + std::to_string(i) +
                                   " priority=150 state=S\n";
  return s;
}

// Gives each test a fresh node with simulated processes and CPUs. The node has to exist before its
// files can be written, and a test may replace the process file later, as the search test does.
class ProcInfo : public ::testing::Test {
 protected:
  ProcInfo() : node("BACKEND process sim\nBACKEND cpu sim\n") {
    node.write_file("sim/processes", kProcesses);
    // Four CPUs are configured but CPU 3 has no process, so a lookup of 3,99 is well formed and
    // still finds nothing.
    node.write_file("sim/cpu", "CPUS 4\n");
    UT_NAMES_RESET();
  }
  // The setting is made through a free function and does not belong to the fixture, so it is put
  // back to false to keep it from reaching the next test.
  ~ProcInfo() override { UT_PROCINFO_SET_D48(false); }
  TestNode node;
};

std::string str(const char* b, int16_t n) { return std::string(b, static_cast<size_t>(n)); }

TEST(ProcInfoTexts, StateTextsAndCodes) {
  // The code is the state plus one in two digits, so 3 gives 04 and 14 gives 15. High bits are
  // ignored: 0x4003 reads as 3. States 15 and 31 have no text and give 00. The breakpoint text is
  // exactly 32 characters long and fills the buffer without padding.
  struct {
    int16_t state;
    const char* text;
    const char* code;
  } cases[] = {{0, "Unallocated process", "01"}, {3, "Suspended", "04"},          {0x4003, "Suspended", "04"},
               {14, "XIO initialization", "15"}, {15, "???", "00"},              {31, "???", "00"},
               {8, "Inspect memory-access breakpoint", "09"}};
  for (const auto& c : cases) {
    char buf[32];
    int16_t n = 0;
    UT_PROCESS_STATE_ASCII(c.state, buf, 32, &n);
    EXPECT_EQ(str(buf, n), c.text) << c.state;
    std::string padded(c.text);
    padded.resize(32, ' ');
    // The rest of the buffer is filled with blanks although the length covers just the text.
    EXPECT_EQ(str(buf, 32), padded.substr(0, 32)) << c.state;
    char code[2];
    UT_PROCESS_STATE_ASCII_CHAR(c.state, code);
    EXPECT_EQ(str(code, 2), c.code) << c.state;
  }
  char small[4];
  int16_t n = 0;
  // A buffer that is too small cuts the text, and the length reported is the cut one.
  UT_PROCESS_STATE_ASCII(3, small, 4, &n);
  EXPECT_EQ(str(small, n), "Susp");
}

TEST(ProcInfoTexts, TypeAndPairCharacters) {
  // In these rows equal numbers give P and F, and different ones give B and T, so the two answers
  // must agree with each other. The type depends on the first number alone, and 7 falls back to 0.
  struct {
    int16_t a, b;
    char type, pb, backup;
  } cases[] = {{0, 0, '1', 'P', 'F'}, {1, 1, '2', 'P', 'F'}, {1, 0, '2', 'B', 'T'}, {7, 2, '0', 'B', 'T'}};
  for (const auto& c : cases) {
    char t = 0, p = 0, k = 0;
    UT_PROCESS_TYPE(c.a, t);
    UT_PRIMARYBACKUP(c.a, c.b, p);
    UT_BACKUP(c.a, c.b, k);
    EXPECT_EQ(t, c.type);
    EXPECT_EQ(p, c.pb);
    EXPECT_EQ(k, c.backup);
  }
  char out[16];
  int16_t n = 0;
  // The CPU is widened to two digits and the PIN to five, with a comma between them.
  EXPECT_EQ(UT_REFORMAT_CPUPIN("2,123", 5, out, 16, n), -1);
  EXPECT_EQ(str(out, n), "02,00123");
  EXPECT_EQ(UT_REFORMAT_CPUPIN("abc", 3, out, 16, n), 0);
  EXPECT_EQ(UT_PROCESS_NAME_SCAN("KAVO", 4), FEBADNAME);
  // The length decides what is scanned, so a good name passed with length 0 is still a bad name.
  EXPECT_EQ(UT_PROCESS_NAME_SCAN("$KAVO", 0), FEBADNAME);
  EXPECT_EQ(UT_PROCESS_NAME_SCAN("$KAVO", 5), FEOK);
}

TEST_F(ProcInfo, CpuPinTextsResolveToHandles) {
  // Malformed text and a process that can't be found give different errors: a lone 1 lacks its PIN
  // and is a bad name, while 3,99 and a process on an unknown system are no such device.
  struct {
    const char* text;
    int16_t error, cpu, pin;
  } cases[] = {{"1,44", FEOK, 1, 44},     {"1 44", FEOK, 1, 44},          {"\\TEST1.1,44", FEOK, 1, 44},
               {"1", FEBADNAME, 0, 0},    {"x", FEBADNAME, 0, 0},         {"3,99", FENOSUCHDEV, 0, 0},
               {"\\OTHER.1,44", FENOSUCHDEV, 0, 0}, {"2,5", FEOK, 2, 5}};
  for (const auto& c : cases) {
    int16_t h[10], b[10];
    // Clearing the words first proves that the call itself writes -1 into all ten when there is no
    // backup.
    std::memset(b, 0, sizeof b);
    int16_t e = UT_CPUPINNAME_TO_PROCESSHANDLE(c.text, static_cast<int16_t>(std::strlen(c.text)), h, b);
    EXPECT_EQ(e, c.error) << c.text;
    // The handles are checked just for successful rows, as a failed lookup promises nothing about
    // them here.
    if (e != FEOK) continue;
    EXPECT_EQ(h[1], c.cpu) << c.text;
    EXPECT_EQ(h[2], c.pin) << c.text;
    for (int16_t w : b) EXPECT_EQ(w, -1) << "no backup";
  }
}

TEST_F(ProcInfo, SummaryRecordAndStatusTexts) {
  int16_t cpu = 0, pin = 0, err = -5;
  // The record is read back through big-endian helpers at fixed byte offsets, so it has the same
  // layout whatever the byte order of the machine.
  uint8_t rec[UT_PROCSUMMARY_LEN];
  ASSERT_EQ(UT_PROCESSINFO_TYPE_1("1,44", 4, cpu, pin, rec, err), -1);
  EXPECT_EQ(cpu, 1);
  EXPECT_EQ(pin, 44);
  EXPECT_EQ(be_get_i16(rec, 0), 0);        // type
  EXPECT_EQ(be_get_i16(rec, 2), 150);      // priority
  EXPECT_EQ(be_get_i16(rec, 4), 160);      // initial priority
  EXPECT_EQ(be_get_i16(rec, 6), 32767);    // pages, at most 32767
  EXPECT_EQ(be_get_i16(rec, 10) & 0x1F, 3);  // suspended
  // The user id packs the group above the user: 100 * 256 + 7 is 25607.
  EXPECT_EQ(be_get_i16(rec, 12), (100 << 8) | 7);
  EXPECT_EQ(be_get_i64(rec, 14), 123456);
  EXPECT_EQ(be_get_i64(rec, 22), 212000000001000000LL);
  EXPECT_EQ(be_get_i32(rec, 32), 0);  // later attributes only with D48
  EXPECT_EQ(UT_PROCESSINFO_TYPE_1("3,99", 4, cpu, pin, rec, err), 0);
  EXPECT_EQ(err, FENOSUCHDEV);

  char dev[16], prog[48], home[48], login[32];
  // The values are given by position, so they must follow the member order: each buffer is
  // followed by its size and then by the length that the call fills in.
  UT_TYPE4_OUT o{dev, 16, 0, prog, 48, 0, 0, home, 48, 0, login, 32, 0, 0};
  ASSERT_EQ(UT_PROCESSINFO_TYPE_4(1, 12, o), FEOK);
  EXPECT_EQ(str(prog, o.program_length), "$DATA.APP.SRV");  // made local
  ASSERT_EQ(UT_PROCESSINFO_TYPE_4(1, 44, o), FEOK);
  EXPECT_EQ(str(home, o.hometerm_length), "$TERM.#T1");
  EXPECT_EQ(str(login, o.login_length), "ADMIN.OPER");
  // With room for five characters the login name is cut, and the returned length shrinks with it.
  o.login_max = 5;
  ASSERT_EQ(UT_PROCESSINFO_TYPE_4(1, 44, o), FEOK);
  EXPECT_EQ(str(login, o.login_length), "ADMIN");
  EXPECT_EQ(UT_PROCESSINFO_TYPE_4(1, 45, o), 4);
}

TEST_F(ProcInfo, NamesByCpuPinWithTheTimeCheck) {
  char out[64];
  int16_t n = -1;
  // No name (simulated processes are unnamed here): the CPU,PIN text.
  UT_PROCESS_NAME2(1, 12, "\\TEST1", 6, 212000000009000000LL, out, 64, &n);
  // The process was created at 212000000002000000, before the given time, so it passes the check.
  // The local system name is left out, and the numbers are widened to two and five digits.
  EXPECT_EQ(str(out, n), "01,00012");
  // Created after the given time: nothing.
  UT_PROCESS_NAME2(1, 12, "\\TEST1", 6, 212000000001000000LL, out, 64, &n);
  // The given time is 1000000 before the creation, so the pin now belongs to a later process than
  // the one the caller means.
  EXPECT_EQ(n, 0);
  // A process that has gone.
  UT_PROCESS_NAME2(2, 123, "\\TEST1", 6, 0, out, 64, &n);
  // A zero time and a missing process still give a text built from the numbers alone.
  EXPECT_EQ(str(out, n), "02,00123");
  UT_PROCESS_NAME2(2, 123, "\\FAR", 4, 0, out, 64, &n);
  EXPECT_EQ(str(out, n), "\\FAR.02,00123");
  UT_PROCESS_NAME2(2, 123, "\\FAR", 4, 0, out, 6, &n);
  // With room for six characters the text is cut in the middle of the CPU number.
  EXPECT_EQ(str(out, n), "\\FAR.0");
  int16_t c = 3, p = 45;
  UT_PROCESS_NAME3(&c, &p, "\\FAR", 4, nullptr, 0, out, 64, &n);
  EXPECT_EQ(str(out, n), "\\FAR.03,00045");
  // A name that is passed in takes the place of the numbers, and the local system is again left
  // out.
  UT_PROCESS_NAME3(&c, &p, "\\TEST1", 6, "$ABC", 4, out, 64, &n);
  EXPECT_EQ(str(out, n), "$ABC");
}

// The CPU and pin variables carry the search position from call to call, so the loop must hand
// them back unchanged. A result of 0 means a batch was delivered and 1 means the end. CPU 0 holds
// 60 processes, which takes at least two batches, and the other three bring the total to 63.
TEST_F(ProcInfo, SearchReturnsAtMost49PerBatchOverEveryCpu) {
  node.write_file("sim/processes", std::string(kProcesses) + many_processes(60));
  int16_t cpu = 0, pin = 0, batch = -1, count = 0;
  static uint8_t recs[60 * UT_PROCSTATUS_LEN];
  int total = 0, calls = 0, on_cpu0 = 0;
  std::string first_program;
  int16_t r;
  while ((r = UT_PROCESSINFO_TYPE_3(cpu, pin, nullptr, 0, batch, recs, 60, count)) == 0) {
    // The array has room for 60 records, so the limit of 49 comes from the call and not from the
    // caller.
    ASSERT_LE(count, 49);
    if (batch == 0) on_cpu0 += count;
    for (int i = 0; i < count; ++i) {
      const uint8_t* rec = recs + i * UT_PROCSTATUS_LEN;
      EXPECT_EQ(be_get_i16(rec, 2 * 11), batch);  // word 11: the CPU
      // Texts in the record start with a two-byte length, so the characters begin two bytes
      // further on.
      if (total == 0 && i == 0)
        first_program.assign(reinterpret_cast<const char*>(rec) + UT_PS_PROGRAM + 2, be_get_u16(rec, UT_PS_PROGRAM));
    }
    total += count;
    // Keeps a search that never reports its end from looping for ever.
    ASSERT_LT(++calls, 40);
  }
  EXPECT_EQ(r, 1);
  EXPECT_EQ(on_cpu0, 60);
  EXPECT_EQ(total, 63);
  EXPECT_EQ(first_program, "$DATA.APP.P0");

  // One CPU, with a search on the program file.
  UT_TYPE3_SEARCH s;
  // The flag limits the search to the one CPU given in the next member, and the program name
  // narrows it further to a single process.
  s.cpu_flag = -1;
  s.cpu = 1;
  s.program = "$SYSTEM.SYSTEM.TACL";
  s.program_length = 19;
  // The position is set back to the start, since the loop above left it at the end.
  cpu = 0;
  pin = 0;
  ASSERT_EQ(UT_PROCESSINFO_TYPE_3(cpu, pin, nullptr, 0, batch, recs, 10, count, &s), 0);
  EXPECT_EQ(batch, 1);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(be_get_i16(recs, 2 * UT_PS_PIN_WORD), 44);
  EXPECT_EQ(be_get_i16(recs, 2 * UT_PS_PAGES_WORD), 32767);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(recs) + UT_PS_LOGIN + 2, be_get_u16(recs, UT_PS_LOGIN)),
            "ADMIN.OPER");
  // The position now lies behind the single match, so the same search reports its end.
  EXPECT_EQ(UT_PROCESSINFO_TYPE_3(cpu, pin, nullptr, 0, batch, recs, 10, count, &s), 1);
  // A start beyond the last CPU ends the search at once instead of failing.
  int16_t big = 16;
  EXPECT_EQ(UT_PROCESSINFO_TYPE_3(big, pin, nullptr, 0, batch, recs, 10, count), 1);
}

// A named process and its unnamed creator, through the node's registry.
TEST_F(ProcInfo, NamedProcessAncestorAndRunning) {
  // The registry entry needs a live process behind it, so a child just sleeps. It leaves through
  // _exit, which skips the exit handlers and the test code inherited from the parent.
  pid_t kid = fork();
  if (kid == 0) {
    sleep(30);
    _exit(0);
  }
  ASSERT_GT(kid, 0);
  // The destructor kills and reaps the child even when a failed ASSERT leaves the test early. It
  // is set up after the check for a positive pid, because kill with -1 would signal every process
  // it may reach.
  struct KILL_KID {
    pid_t pid;
    ~KILL_KID() {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  } stop_kid{kid};
  ASSERT_EQ(PLAT_PROC_JOIN(), FEOK);
  PLAT_PROC_REC me;
  me.pid = kid;
  me.pin = kid;
  me.cpu = PLAT_PROC_DEFAULT_CPU(kid);
  // The real start time is recorded, and it comes back below as the sequence number of the running
  // process.
  me.start = PLAT_PROC_START_TIME(kid);
  me.name = "$UTP";
  // The creator's handle: word 1 is the CPU, word 2 the pin and word 8 the sequence number. These
  // give the 3, 45 and 9 in the ancestor texts below.
  int16_t mom[10] = {1, 3, 45, 0, 45, 0, 0, 0, 9, 0};
  std::memcpy(me.mom, mom, sizeof mom);
  ASSERT_EQ(PLAT_PROC_WRITE(me), 0);

  EXPECT_EQ(UT_PROCESS_RUNNING("$UTP", 4), -1);
  int64_t seq = 0;
  EXPECT_EQ(UT_PROCESS_RUNNING("$UTP", 4, &seq), -1);
  EXPECT_EQ(static_cast<uint64_t>(seq), me.start);
  EXPECT_EQ(UT_PROCESS_RUNNING("$NONE", 5), 0);
  int16_t c = -1, p = -1;
  EXPECT_EQ(UT_PROCESSINFO_TYPE_5("$UTP", 4, c, p), FEOK);
  EXPECT_EQ(c, me.cpu);
  // The item lists and the entity-list parser ask the same lookup by default.
  EXPECT_EQ(UT_ITEM_SET_PROCESS_LOOKUP(nullptr), &UT_PROCESS_LOOKUP);
  EXPECT_EQ(UT_NAMES_SET_PROCESS_LOOKUP(nullptr), &UT_PROCESS_LOOKUP);
  c = p = -1;
  EXPECT_EQ(UT_PROCESS_LOOKUP("$UTP", 4, &c, &p), -1);
  // The lookup returns the pin in 16 bits, so the recorded one must be narrowed the same way
  // before comparing: 70000 would become 4464.
  EXPECT_EQ(p, static_cast<int16_t>(me.pin));

  char out[64];
  int16_t n = -1;
  int16_t h[10];
  // Goes from name to handle and back, which must end at the same name.
  ASSERT_EQ(FILENAME_TO_PROCESSHANDLE_("$UTP", 4, h), FEOK);
  EXPECT_EQ(UT_PROCESSHANDLE_TO_PROCESSNAME(h, out, 64, &n), FEOK);
  EXPECT_EQ(str(out, n), "$UTP");

  // An empty name is no error; it just gives an empty ancestor.
  EXPECT_EQ(UT_PROCESSINFO_ANCESTOR("", 0, out, 64, n), FEOK);
  EXPECT_EQ(n, 0);
  // The same creator is asked for in three forms: with system and sequence number, as CPU,PIN, and
  // without system or sequence number. The first returns an error code, the other two -1 when
  // found and 0 when not.
  ASSERT_EQ(UT_PROCESSINFO_ANCESTOR("$UTP", 4, out, 64, n), FEOK);
  EXPECT_EQ(str(out, n), "\\TEST1.$:3:45:9");
  EXPECT_EQ(UT_PROCESSINFO_ANCESTOR_CP("$UTP", 4, out, 64, &n), -1);
  EXPECT_EQ(str(out, n), "03,00045");
  EXPECT_EQ(UT_PROCESSINFO_ANCESTOR_NS("$UTP", 4, out, 64, &n), -1);
  EXPECT_EQ(str(out, n), "$:3:45");
  EXPECT_EQ(UT_PROCESSINFO_ANCESTOR_NS("$NONE", 5, out, 64, &n), 0);
  EXPECT_EQ(n, 0);
  PLAT_PROC_LEAVE();
}

// A pair's backup, from the platform's pair information: asked by the pair's
// name, of the backup itself, of a named process without one and of a
// process the registry does not hold.
TEST_F(ProcInfo, BackupOfAPairComesFromThePairInformation) {
  // Pids start at -1 and the destructor skips them, so a fork that fails halfway still gets the
  // earlier children cleaned up.
  struct KIDS {
    pid_t pid[3] = {-1, -1, -1};
    ~KIDS() {
      for (pid_t p : pid)
        if (p > 0) {
          kill(p, SIGKILL);
          waitpid(p, nullptr, 0);
        }
    }
  } kids;
  for (pid_t& p : kids.pid) {
    p = fork();
    if (p == 0) {
      sleep(30);
      // A normal exit path through the test would run the inherited destructor and kill the
      // sibling processes.
      _exit(0);
    }
    ASSERT_GT(p, 0);
  }
  ASSERT_EQ(PLAT_PROC_JOIN(), FEOK);
  PLAT_PROC_REC rec[3];
  // The first two processes share a name and form the pair; the third has a name but no partner.
  const char* names[3] = {"$UTQ", "$UTQ", "$UTS"};
  for (int i = 0; i < 3; ++i) {
    rec[i].pid = kids.pid[i];
    rec[i].pin = kids.pid[i];
    rec[i].cpu = static_cast<int16_t>(i + 1);
    rec[i].start = PLAT_PROC_START_TIME(kids.pid[i]);
    rec[i].name = names[i];
  }
  // Each half of the pair stores the other's handle, so both handles are made before either record
  // is filled in, and the records are written last.
  int16_t primary[10], backup[10];
  PLAT_PROC_HANDLE_OF(rec[0], primary);
  PLAT_PROC_HANDLE_OF(rec[1], backup);
  rec[0].pair_role = 1;
  std::memcpy(rec[0].pair_other, backup, sizeof backup);
  rec[1].pair_role = 2;
  std::memcpy(rec[1].pair_other, primary, sizeof primary);
  for (const auto& r : rec) ASSERT_EQ(PLAT_PROC_WRITE(r), 0);

  struct {
    std::string text;
    int16_t backup_cpu;
    int32_t backup_pid;
  } cases[] = {
      {"$UTQ", 2, kids.pid[1]},
      {"$UTS", -1, -1},
      {"1,44", -1, -1},  // a process of the simulated backend
  };
  for (const auto& c : cases) {
    int16_t h[10], b[10];
    std::memset(b, 0, sizeof b);
    ASSERT_EQ(UT_CPUPINNAME_TO_PROCESSHANDLE(c.text.data(), static_cast<int16_t>(c.text.size()), h, b), FEOK)
        << c.text;
    // The pin starts at -7 so that the expected -1 must come from the call.
    int16_t bc = -1, bp = -7;
    UT_TYPE2A_OUT out;
    out.backup_cpu = &bc;
    out.backup_pin = &bp;
    EXPECT_EQ(UT_PROCESSINFO_TYPE_2(c.text.data(), static_cast<int16_t>(c.text.size()), out), FEOK) << c.text;
    EXPECT_EQ(bc, c.backup_cpu) << c.text;
    if (c.backup_pid < 0) {
      for (int16_t w : b) EXPECT_EQ(w, -1) << c.text << ": no backup";
      EXPECT_EQ(bp, -1) << c.text;
    } else {
      EXPECT_EQ(std::memcmp(b, backup, sizeof b), 0) << c.text;
      EXPECT_EQ(bp, static_cast<int16_t>(c.backup_pid)) << c.text;
    }
  }
  // Asked of the backup's own handle.
  int16_t bc = -1, bp = -1;
  UT_TYPE2A_OUT out;
  out.backup_cpu = &bc;
  out.backup_pin = &bp;
  EXPECT_EQ(UT_PROCESSINFO_TYPE_2A(backup, out), FEOK);
  EXPECT_EQ(bc, 2);
  EXPECT_EQ(bp, static_cast<int16_t>(kids.pid[1]));
  PLAT_PROC_LEAVE();
}

}  // namespace
