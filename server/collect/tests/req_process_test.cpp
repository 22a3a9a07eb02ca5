// The process requests on the simulated process backend: 249's row from the
// main process's records, 217's walk with its filters and errors, and the
// lengths of every block against the shared table.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "collect/col_intake.h"
#include "collect/col_process.h"
#include "collect/req_process.h"
#include "collect/req_register.h"
#include "collect/req_rows.h"
#include "collect/req_sources.h"
#include "collect/tests/req_block_table.h"
#include "collect/tests/req_test_util.h"
#include "platform/base/bigendian.h"
#include "platform/base/errors.h"
#include "platform/io/fileio.h"
#include "platform/measure/meas.h"
#include "platform/names/names.h"
#include "platform/proc/procinfo.h"
#include "platform/proc/registry.h"
#include "util/ut_measure.h"
#include "testing/node_fixture.h"
#include "testing/own_cores.h"
#include "util/ut_filename.h"
#include "util/ut_server.h"
#include "wire/layouts/wire_layouts.h"
#include "wire/wire_dispatch.h"
#include "wire/wire_header.h"

using namespace reqtest;

namespace {

const char kProcesses[] =
    "cpu=0 pin=7 name=$SYSTEM program=$SYSTEM.SYS00.OSIMAGE priority=201 time=5000000 state=R type=0\n"
    "cpu=1 pin=44 program=$SYSTEM.SYSTEM.TACL priority=150 initial=160 time=123456 created=212000000001000000 "
    "pages=40 user=100,7 creator=100,1 login=ADMIN.OPER hometerm=$TERM.#T1 state=T type=0 parent=0,7 umask=022\n"
    "cpu=1 pin=52 program=$DATA.APP.SRV priority=140 created=212000000002000000 user=100,7 state=S type=0\n"
    "cpu=2 pin=5 program=/usr/bin/osssrv priority=170 created=212000000003000000 user=100,8 state=S type=1 "
    "parent=1,44\n";

class ProcessRequests : public ::testing::Test {
 protected:
  TestNode node{"USER OPS.MANAGER 100,7 root\nUSER OPS.OTHER 100,8 daemon\nBACKEND process sim\nBACKEND cpu sim\nBACKEND file sim\n"};
  INFO_CPU_STORE store;
  REQ_SOURCES sources;

  void SetUp() override {
    node.write_file("sim/processes", kProcesses);
    node.write_file("sim/cpu", "CPUS 4\n");
    UT_NAMES_RESET();
    INFO_CPU_STORE_INIT(store);
    for (int16_t c = 0; c < 4; ++c) INIT_INFO_CPU_ALLOCATE(store, c);
    sources.store = &store;
    REQ_SET_SOURCES(&sources);
    ASSERT_EQ(-1, COLLECT_REGISTER_HANDLERS());
    INIT_HEADER_SET_CONTEXT_HOOK(context_hook);
  }
  void TearDown() override {
    REQ_SET_SOURCES(nullptr);
    INIT_HEADER_SET_CONTEXT_HOOK(nullptr);
  }
  std::string direct(int16_t code, const std::string& req) {
    std::vector<char> r(30000, ' ');
    int16_t length = 0;
    WIRE_DIRECT_HANDLER h = WIRE_DIRECT_HANDLER_OF(code);
    EXPECT_NE(h, nullptr);
    if (h) h(nullptr, req.data(), static_cast<int32_t>(req.size()), r.data(), &length);
    return std::string(r.data(), static_cast<size_t>(length));
  }
  // Every block of a 217 request as the general server runs it: again at
  // once after a 9 (no block), again with the first block after a 5, until
  // the ending block (3).
  std::vector<std::string> pstatus(const std::string& params, int16_t* last = nullptr) {
    std::string req = request(217, 410, params);
    g_new = true;
    std::vector<std::string> blocks;
    std::string first;
    auto* control = reinterpret_cast<CONTEXT_CONTROL*>(&g_context);  // the hook ignores it
    for (int i = 0; i < 1000; ++i) {
      std::vector<char> block(3000, 0);
      int16_t length = 0;
      const std::string& in = first.empty() ? req : first;
      int16_t r = KAVO_PSTATUS_CMD(control, in.data(), static_cast<int32_t>(in.size()), block.data(), &length);
      if (r == 9) continue;
      blocks.emplace_back(block.data(), static_cast<size_t>(length));
      if (first.empty()) first = blocks.back();
      if (r != 5) {
        if (last) *last = r;
        break;
      }
    }
    return blocks;
  }
};

// The 217 filters: flag, value; each blank filter is off.
std::string filters(const std::string& cpu = "", const std::string& user = "", const std::string& single = "",
                    const std::string& type = "", const std::string& ancestor = "", char ancestor_flag = ' ',
                    const std::string& program = "") {
  std::string f(209, ' ');
  if (!cpu.empty()) f.replace(0, 6, "T" + cpu);
  if (!program.empty()) f.replace(102, 1 + program.size(), "T" + program);
  if (!user.empty()) f.replace(54, 1 + user.size(), "T" + user);
  f[150] = ancestor_flag;
  f.replace(151, ancestor.size(), ancestor);
  if (!single.empty()) f.replace(169, 1 + single.size(), "T" + single);
  if (!type.empty()) f.replace(187, 2, "T" + type);
  return f;
}

TEST_F(ProcessRequests, LevelOneInformationIsTheTopProcessRowOfTheRecord) {
  std::vector<uint8_t> rec(PROCESS_RECORD_LEN, 0);
  be_put_i16(rec.data(), PR_CPU, 1);
  be_put_u16(rec.data(), PR_PIN, 44);
  rec[PR_TYPE] = '1';
  be_put_i16(rec.data(), PR_ENTRY + GE_PRIORITY, 150);
  be_put_i16(rec.data(), PR_PROGRAM_LEN, 20);
  std::memcpy(rec.data() + PR_PROGRAM_LEN + 2, "$SYSTEM.SYSTEM.TACL ", 20);
  char row[TOP_ROW_LEN];
  std::memset(row, ' ', sizeof row);
  KAVO_TOP_PROCESS_INFO_OUTPUT(rec.data(), row);
  // A record kept under the CPU that listed it is found by its PIN after
  // the process moved: the same row either way.
  for (int16_t listed : {1, 3}) {
    SCOPED_TRACE(listed);
    store.cpus[1]->processes.clear();
    store.cpus[3]->processes.clear();
    store.cpus[listed]->processes[44] = rec;
    std::string b = direct(249, request(249, 249, "1,44"));
    ASSERT_EQ(b.size(), 518u);
    EXPECT_EQ(b[HS_ERROR_INDICATOR], '0') << error_text(b);
    EXPECT_EQ(b.substr(249, TOP_ROW_LEN), std::string(row, TOP_ROW_LEN));
    EXPECT_EQ(b.substr(HS_RESEND_LENGTH, 6), "000248");
    EXPECT_EQ(b.substr(200, 8), "1,44    ");
    EXPECT_EQ(b[517], '<');
  }
  // A live process the tables do not hold: 53 naming it as the request
  // did; a PIN that names no live process: not found; a bad name: 13.
  struct CASE {
    std::string text, error;
  } cases[] = {{"2,5", "Process 2,5 is not running"},
               {"3,99", "File System error (11)"},
               {"0,1234", "File System error (11)"},
               {"", "File System error (13)"}};
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.text);
    std::string b = direct(249, request(249, 249, c.text));
    ASSERT_EQ(b.size(), 518u);
    EXPECT_EQ(b[HS_ERROR_INDICATOR], '2');
    EXPECT_EQ(error_text(b).substr(0, c.error.size()), c.error);
    EXPECT_EQ(b.substr(249, TOP_ROW_LEN), std::string(TOP_ROW_LEN, ' '));
  }
}

TEST_F(ProcessRequests, StatusListsEveryProcessWithItsFigures) {
  UT_SERVER_SET_SYSTEM_LOCATION("$SYSTEM.SYS00.OSIMAGE", 21);
  int16_t last = 0;
  std::vector<std::string> blocks = pstatus(filters(), &last);
  EXPECT_EQ(last, 3);
  ASSERT_EQ(blocks.size(), 5u);  // four processes and the ending block
  for (const std::string& b : blocks) {
    ASSERT_EQ(b.size(), 2310u);
    EXPECT_EQ(b[HS_ERROR_INDICATOR], '0') << error_text(b);
    EXPECT_EQ(b.substr(HS_RESEND_LENGTH, 6), "000409");
    EXPECT_EQ(b.back(), '<');
  }
  EXPECT_EQ(field(blocks[4], L217::PIN), "");
  // None of them has a backup: the backup's CPU and PIN are blank, never the
  // process's own.
  for (size_t i = 0; i + 1 < blocks.size(); ++i)
    EXPECT_EQ(field(blocks[i], L217::HANDLE_CPU) + field(blocks[i], L217::HANDLE_PIN), "")
        << field(blocks[i], L217::CPU) << "," << field(blocks[i], L217::PIN);
  using namespace L217;
  const std::string& t = blocks[1];  // 1,44 (ascending CPU and PIN)
  EXPECT_EQ(field(t, CPU) + "," + field(t, PIN), "01,00044");
  EXPECT_EQ(field(t, PRIORITY) + field(t, INITIAL_PRIORITY), "0015000160");
  EXPECT_EQ(field(t, OBJECT), "$SYSTEM.SYSTEM.TACL");
  EXPECT_EQ(field(t, SHORT_OBJECT), "TACL");
  EXPECT_EQ(field(t, ACCESS_ID), "100,7");
  EXPECT_EQ(field(t, CREATOR_ID), "100,1");
  EXPECT_EQ(field(t, LOGIN), "ADMIN.OPER");
  EXPECT_EQ(field(t, HOME_TERMINAL), "$TERM.#T1");
  EXPECT_EQ(field(t, PROCESS_TIME), "0000000000000.123456");
  EXPECT_EQ(field(t, CLASS), "02");
  EXPECT_EQ(field(t, SUSPENDED), "T");
  EXPECT_EQ(field(t, STATE_TEXT), "Suspended");
  EXPECT_EQ(field(t, PROCESS_TYPE), "1");
  EXPECT_EQ(field(t, LICENSED), "F");
  EXPECT_EQ(field(t, FILE_SECURITY), "AAOO");
  EXPECT_NE(field(t, CREATED), "");
  EXPECT_EQ(field(t, PARENT), "00,00007");
  EXPECT_EQ(field(t, TREE_NAME), "01,00044");
  EXPECT_EQ(field(t, TREE_ANCESTOR), "00,00007");
  EXPECT_EQ(field(t, OSS_PID), "");  // a Guardian process
  // The OSS process: its OSS fields, and its tree names from them.
  const std::string& o = blocks[3];
  EXPECT_EQ(field(o, PROCESS_TYPE), "2");
  EXPECT_EQ(field(o, OSS_PID), "0000000005");
  EXPECT_EQ(field(o, OSS_PARENT_PID), "0000000044");
  EXPECT_EQ(field(o, OSS_PATH), "/usr/bin/osssrv");
  EXPECT_EQ(field(o, SHORT_OBJECT), "osssrv");
  EXPECT_EQ(field(o, TREE_NAME), "0000000005");
  EXPECT_EQ(field(o, TREE_ANCESTOR), "0000000044");
  // A process of the system's own program without an ancestor: "SYSGEN'ed".
  const std::string& s = blocks[0];
  EXPECT_EQ(field(s, TREE_NAME), "00,00007");
  EXPECT_EQ(field(s, ANCESTOR) + field(s, PARENT) + field(s, JOB_ANCESTOR), "");
  EXPECT_EQ(field(s, TREE_ANCESTOR), "SYSGEN'ed");
  EXPECT_EQ(field(s, PRIVILEGED) + field(s, READY), "FT");
  UT_SERVER_SET_SYSTEM_LOCATION("", 0);
}

TEST_F(ProcessRequests, StatusFiltersAndTheirErrors) {
  struct CASE {
    const char* what;
    std::string filters;
    std::vector<std::string> pins;  // the blocks' CPU,PIN; empty: an error
    std::string error;
  } cases[] = {
      {"cpu 1", filters("00001"), {"01,00044", "01,00052"}, ""},
      {"cpu 1 as the client types it", filters("1    "), {"01,00044", "01,00052"}, ""},
      {"user", filters("", "100,8"), {"02,00005"}, ""},
      {"user by name", filters("", "OPS.OTHER"), {"02,00005"}, ""},
      {"Guardian only", filters("", "", "", "1"), {"00,00007", "01,00044", "01,00052"}, ""},
      {"OSS only", filters("", "", "", "2"), {"02,00005"}, ""},
      {"program", filters("", "", "", "", "", ' ', "$DATA.APP.SRV"), {"01,00052"}, ""},
      {"one process", filters("", "", "1,44"), {"01,00044"}, ""},
      {"an ancestor name without its flag", filters("", "", "", "", "$NONE"), {"00,00007", "01,00044", "01,00052",
                                                                                "02,00005"}, ""},
      {"cpu 16", filters("00016"), {}, "A bad cpu number was specified"},
      {"cpu not a number", filters("0001x"), {}, "A bad cpu number was specified"},
      {"bad user", filters("", "NO.BODY"), {}, "A bad User ID was specified"},
      {"bad type", filters("", "", "", "3"), {}, "Bad process type specified"},
      {"a PIN that names no process", filters("", "", "1,99"), {}, "File System error (11)"},
      {"bad ancestor name", filters("", "", "", "", "NONAME", 'T'), {}, "File System error (13)"},
      {"nothing matches", filters("00003"), {}, "Item not found or has stopped"},
      // Processes whose ancestor is unnamed or who have none never match a name.
      {"an ancestor", filters("", "", "", "", "$SYSTEM", 'T'), {}, "Item not found or has stopped"},
      // The first error in the order of the filters wins: user before CPU.
      {"two errors", filters("00016", "NO.BODY"), {}, "A bad User ID was specified"},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.what);
    int16_t last = 0;
    std::vector<std::string> blocks = pstatus(c.filters, &last);
    EXPECT_EQ(last, 3);
    ASSERT_FALSE(blocks.empty());
    if (!c.error.empty()) {
      ASSERT_EQ(blocks.size(), 1u);
      EXPECT_EQ(blocks[0][HS_ERROR_INDICATOR], '2');
      EXPECT_EQ(error_text(blocks[0]).substr(0, c.error.size()), c.error);
      EXPECT_EQ(blocks[0].size(), 2310u);
      continue;
    }
    std::vector<std::string> pins;
    for (size_t i = 0; i + 1 < blocks.size(); ++i)
      pins.push_back(field(blocks[i], L217::CPU) + "," + field(blocks[i], L217::PIN));
    EXPECT_EQ(pins, c.pins);
    EXPECT_EQ(blocks.back()[HS_ERROR_INDICATOR], '0') << error_text(blocks.back());
    EXPECT_EQ(blocks[0].substr(200, 209), c.filters);
  }
}

TEST_F(ProcessRequests, EveryProcessRequestHasItsBlockAndResendLength) {
  const WIRE_LAYOUT* layouts[] = {&L249::LAYOUT, &L217::LAYOUT, &L203::LAYOUT, &L212::LAYOUT};
  for (const REQ_BLOCK_CASE& c : REQ_PROCESS_BLOCK_CASES()) {
    SCOPED_TRACE(c.code);
    const DISPATCH_ENTRY* e = DISPATCH_LOOKUP(c.code);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->block_length, c.block);
    EXPECT_EQ(e->resend_length, c.n);
    EXPECT_EQ(e->run, c.code == 249 ? DISPATCH_DIRECT : DISPATCH_QUEUED);
    bool laid_out = false;
    for (const WIRE_LAYOUT* l : layouts) laid_out = laid_out || (l->code == c.code && l->length == c.block && l->resend == c.n);
    EXPECT_TRUE(laid_out);
  }
  // Answered blocks: flags and the closing byte (an error travels in a block
  // of the request's own length).
  std::string b = direct(249, request(249, 249, "2,5"));
  EXPECT_EQ(b.substr(HS_FLAG_AIO, 5), "02 TF");
  EXPECT_EQ(b.back(), '<');
  std::vector<std::string> s = pstatus(filters("", "", "1,44"));
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].substr(HS_FLAG_AIO, 1), "0");
  EXPECT_EQ(s[0].back(), '<');
  EXPECT_EQ(s[1][HS_FLAG_STREAM], '2');
}

}  // namespace


namespace {

// 217 on the host's real processes, as the general server answers it: one
// block per call, however slowly the client reads them.
class RealStatusWalk : public ::testing::Test {
 protected:
  TestNode node{"BACKEND process real\nBACKEND cpu real\n"};
  pid_t child = -1;

  void SetUp() override {
    UT_NAMES_RESET();
    INIT_HEADER_SET_CONTEXT_HOOK(context_hook);
  }
  void TearDown() override {
    INIT_HEADER_SET_CONTEXT_HOOK(nullptr);
    if (child > 0) {
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
    }
  }
  // The child on one core, woken once there so that its reading says so;
  // true once the node reads it in that core's CPU.
  bool put_child_on(int core) {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(core, &one);
    if (sched_setaffinity(child, sizeof one, &one) != 0) return false;
    kill(child, SIGSTOP);
    kill(child, SIGCONT);
    const int16_t cpu = static_cast<int16_t>(core % 16 % PI_CPU_COUNT());
    for (int i = 0; i < 2500 && PI_CPU_OF_PID(child) != cpu; ++i) usleep(2000);
    return PI_CPU_OF_PID(child) == cpu;
  }
};

// A walk whose client pauses longer than a second, right after the block of
// a process that then moves to a CPU the walk has not reached yet, lists
// that process once: the whole walk answers from the listing of its start.
TEST_F(RealStatusWalk, AProcessThatMovesWhileTheClientPausesIsListedOnce) {
  const std::vector<int> cores = TEST_OWN_CORES();
  ASSERT_FALSE(cores.empty());
  const int low = cores.front(), high = cores.back();
  if (low % 16 % PI_CPU_COUNT() >= high % 16 % PI_CPU_COUNT()) GTEST_SKIP() << "the test's cores give one CPU only";
  child = fork();
  if (child == 0) {
    execl("/bin/sleep", "sleep", "300", static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(child, 0);
  ASSERT_TRUE(put_child_on(low));

  std::string req = request(217, 410, std::string(209, ' '));
  g_new = true;
  std::string first;
  int listed = 0, blocks = 0;
  int16_t r = 0;
  for (int i = 0; i < 200000; ++i) {
    std::string b;
    r = run_general(KAVO_PSTATUS_CMD, first.empty() ? req : first, b);
    if (r == 9) continue;
    ASSERT_EQ(b[HS_ERROR_INDICATOR], '0') << error_text(b);
    if (first.empty()) first = b;
    if (r != 5) break;
    ++blocks;
    const std::string pid = field(b, L217::OSS_PID);
    if (pid.empty() || std::stoll(pid) != child) continue;
    if (++listed == 1) {
      // The client reads on after a pause; the child has moved meanwhile.
      ASSERT_TRUE(put_child_on(high));
      usleep(1100000);
    }
  }
  EXPECT_EQ(r, 3);
  EXPECT_GT(blocks, 1);
  EXPECT_EQ(listed, 1);
}

// The Backup of Process Detail: a primary shows its backup's CPU and PIN;
// the backup itself, a named process alone and an unnamed one show none
// (never their own CPU and PIN).
TEST_F(RealStatusWalk, APrimaryShowsItsBackupAndEveryOtherProcessNone) {
  struct KIDS {
    pid_t pid[4] = {-1, -1, -1, -1};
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
      execl("/bin/sleep", "sleep", "300", static_cast<char*>(nullptr));
      _exit(127);
    }
    ASSERT_GT(p, 0);
  }
  ASSERT_EQ(PLAT_PROC_JOIN(), FEOK);
  PLAT_PROC_REC rec[3];
  const char* names[3] = {"$UTQ", "$UTQ", "$UTS"};
  for (int i = 0; i < 3; ++i) {
    rec[i].pid = kids.pid[i];
    rec[i].pin = kids.pid[i];
    rec[i].cpu = static_cast<int16_t>(i % PI_CPU_COUNT());
    rec[i].start = PLAT_PROC_START_TIME(kids.pid[i]);
    rec[i].name = names[i];
  }
  int16_t primary[10], backup[10];
  PLAT_PROC_HANDLE_OF(rec[0], primary);
  PLAT_PROC_HANDLE_OF(rec[1], backup);
  rec[0].pair_role = 1;
  std::memcpy(rec[0].pair_other, backup, sizeof backup);
  rec[1].pair_role = 2;
  std::memcpy(rec[1].pair_other, primary, sizeof primary);
  for (const auto& r : rec) ASSERT_EQ(PLAT_PROC_WRITE(r), 0);

  std::string req = request(217, 410, std::string(209, ' '));
  g_new = true;
  std::string first;
  std::map<pid_t, std::string> backup_of;
  int16_t r = 0;
  for (int i = 0; i < 200000; ++i) {
    std::string b;
    r = run_general(KAVO_PSTATUS_CMD, first.empty() ? req : first, b);
    if (r == 9) continue;
    ASSERT_EQ(b[HS_ERROR_INDICATOR], '0') << error_text(b);
    if (first.empty()) first = b;
    if (r != 5) break;
    const std::string pid = field(b, L217::OSS_PID);
    if (!pid.empty()) backup_of[static_cast<pid_t>(std::stoll(pid))] = field(b, L217::HANDLE_CPU) + "," + field(b, L217::HANDLE_PIN);
  }
  EXPECT_EQ(r, 3);
  for (pid_t p : kids.pid) ASSERT_TRUE(backup_of.count(p)) << p;
  char want[32];
  std::snprintf(want, sizeof want, "%02d,%05d", rec[1].cpu, static_cast<int>(rec[1].pin));
  EXPECT_EQ(backup_of[kids.pid[0]], want) << "the primary";
  EXPECT_EQ(backup_of[kids.pid[1]], ",") << "the backup";
  EXPECT_EQ(backup_of[kids.pid[2]], ",") << "a named process alone";
  EXPECT_EQ(backup_of[kids.pid[3]], ",") << "an unnamed process";
}

}  // namespace
