// The simulated backend: processes and CPU figures come from the node's
// fixture files, never from the host; CPU down and up events.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/base/bigendian.h"
#include "platform/proc/procinfo.h"
#include "testing/node_fixture.h"

namespace {

// Queries simulated processes and CPUs through the public information calls and compares the
// answers with the two texts below. A query passes a list of attribute codes and gets back
// big-endian values packed in the order of those codes, which rows() unpacks for the process
// searches and the other tests read at fixed offsets. Two tests also change something, a priority
// or whether a CPU is up, and check that later queries show the change.
const char kProcesses[] =
    "# simulated processes\n"
    "cpu=1 pin=0 name=$MON program=$SYSTEM.SYS00.OSIMAGE priority=201 time=9000000 created=212000000000000000 "
    "pages=1200 user=255,255 creator=255,255 login=SUPER.SUPER state=R\n"
    "cpu=1 pin=44 program=$SYSTEM.SYSTEM.TACL priority=150 initial=160 time=123456 created=212000000001000000 "
    "pages=40000 user=100,7 creator=255,255 login=ADMIN.OPER hometerm=$TERM.#T1 state=T parent=1,0 faults=77 c55=5 "
    "c56=6 c57=7 pair=2\n"
    "cpu=1 pin=12 program=$SYSTEM.SYSTEM.TACL priority=140 created=212000000002000000 user=100,7 state=S\n"
    "cpu=2 pin=12 program=$DATA.APP.SERVER priority=170 created=212000000003000000 user=100,8 state=S\n"
    "this line is no process\n";

// CPUS 4 makes CPUs 0 to 3 exist although only CPU 1 has figures here, so a search on CPU 3 is
// valid and simply finds nothing.
const char kCpus[] =
    "CPUS 4\n"
    "CPU 1 pagesize=16384 memory=262144 free=1000 faults=55 uptime=86400000000 busy=1000 idle=2000 interrupt=30 "
    "name=PROC1 modelname=NSR-X\n";

class ProcInfoSim : public ::testing::Test {
 protected:
  // Both files have to be in the node before a test makes its first call. gtest builds a new
  // fixture for each test, so each starts from these same texts.
  ProcInfoSim() : node("BACKEND process sim\nBACKEND cpu sim\n") {
    node.write_file("sim/processes", kProcesses);
    node.write_file("sim/cpu", kCpus);
  }
  TestNode node;
};

struct ROW {
  int16_t pin, cpu, prio, init, state, user, pair, pages, c57;
  int64_t time, created;
  int32_t faults, c55;
  std::string program, login, hometerm;
  std::vector<int16_t> parent;
};

// rows() reads the values in exactly this order, with no tags to guide it. A code added, removed
// or moved here needs the same change there, and in the count 17 that callers pass.
const int16_t kAttrs[] = {38, 37, 42, 43, 32, 2, 47, 54, 30, 53, 59, 55, 57, 4, 82, 5, 40};

std::vector<ROW> rows(const int16_t* buf, int n) {
  const char* b = reinterpret_cast<const char*>(buf);
  int at = 0;
  // The readers share one offset: each moves it on, then reads at the old position. They must
  // therefore be called in attribute order, one statement at a time.
  auto w = [&] { return be_get_i16(b, (at += 2) - 2); };
  auto d = [&] { return be_get_i32(b, (at += 4) - 4); };
  auto q = [&] { return be_get_i64(b, (at += 8) - 8); };
  auto t = [&] {
    int len = be_get_u16(b, at);
    std::string s(b + at + 2, static_cast<size_t>(len));
    // A text is a length word, its bytes and a pad byte if the length is odd: 19 characters take 2
    // + 20 = 22 bytes.
    at += 2 + ((len + 1) & ~1);
    return s;
  };
  std::vector<ROW> v;
  for (int i = 0; i < n; ++i) {
    ROW r;
    r.pin = w(); r.cpu = w(); r.prio = w(); r.init = w(); r.state = w(); r.user = w(); r.pair = w();
    r.pages = w(); r.time = q(); r.created = q(); r.faults = d(); r.c55 = d(); r.c57 = w();
    r.program = t(); r.login = t(); r.hometerm = t();
    for (int k = 0; k < 10; ++k) r.parent.push_back(w());
    v.push_back(r);
  }
  return v;
}

TEST_F(ProcInfoSim, SearchReturnsTheFixturesProcesses) {
  int16_t buf[400], len = 0, detail = 0, pin = 0;
  std::vector<char> sv(2);
  // The value 255 lets all three processes of CPU 1 through, so this first search tests order and
  // decoding rather than selection.
  be_put_i16(sv.data(), 0, 255);
  int16_t srch[] = {3};
  ASSERT_EQ(PROCESS_GETINFOLIST_(1, &pin, nullptr, 0, nullptr, kAttrs, 17, buf, 400, &len, &detail, PI_SEARCH_ALL,
                                 srch, 1, reinterpret_cast<const int16_t*>(sv.data()), 1),
            PI_OK);
  // After a search, detail holds the number of processes returned, and a PIN of -1 says that none
  // are left.
  ASSERT_EQ(detail, 3);
  EXPECT_EQ(pin, -1);
  auto r = rows(buf, detail);
  // Results come in PIN order, although the fixture lists 0, 44, 12.
  EXPECT_EQ(r[0].pin, 0);
  EXPECT_EQ(r[1].pin, 12);
  EXPECT_EQ(r[2].pin, 44);
  for (const ROW& x : r) EXPECT_EQ(x.cpu, 1);
  const ROW& t = r[2];
  EXPECT_EQ(t.prio, 150);
  EXPECT_EQ(t.init, 160);
  EXPECT_EQ(t.state & 0x1F, 3);  // stopped: suspended
  EXPECT_EQ(t.user, (100 << 8) | 7);
  EXPECT_EQ(t.pair, 2);
  EXPECT_EQ(t.pages, 32767);  // 40000 pages saturate
  EXPECT_EQ(t.time, 123456);
  EXPECT_EQ(t.created, 212000000001000000);
  EXPECT_EQ(t.faults, 77);
  EXPECT_EQ(t.c55, 5);
  EXPECT_EQ(t.c57, 7);
  EXPECT_EQ(t.program, "$SYSTEM.SYSTEM.TACL");
  EXPECT_EQ(t.login, "ADMIN.OPER");
  EXPECT_EQ(t.hometerm, "$TERM.#T1");
  EXPECT_EQ(t.parent[1], 1);
  EXPECT_EQ(t.parent[2], 0);
  EXPECT_EQ(r[0].state & 0x2000, 0x2000);  // running: on the ready list
  EXPECT_EQ(r[0].state & 0x8000, 0x8000);  // the super id: privileged

  // From a PIN on, one at a time, and by program file and user.
  pin = 13;
  // The starting PIN need not exist: from 13 the next process is 44.
  ASSERT_EQ(PROCESS_GETINFOLIST_(1, &pin, nullptr, 0, nullptr, kAttrs, 17, buf, 400, &len, &detail, PI_SEARCH_ONE,
                                 srch, 1, reinterpret_cast<const int16_t*>(sv.data()), 1),
            PI_OK);
  EXPECT_EQ(detail, 1);
  EXPECT_EQ(rows(buf, 1)[0].pin, 44);
  // Search values are packed like results: length word 19, 19 characters and a pad fill bytes 0 to
  // 21, and the user word follows at 22. That makes 24 bytes, passed as 12 words.
  std::vector<char> prog(2 + 20, 0);
  be_put_u16(prog.data(), 0, 19);
  std::memcpy(prog.data() + 2, "$system.system.tacl", 19);
  prog.resize(prog.size() + 2);
  be_put_i16(prog.data(), 22, (100 << 8) | 7);
  int16_t by[] = {4, 2};
  pin = 0;
  ASSERT_EQ(PROCESS_GETINFOLIST_(1, &pin, nullptr, 0, nullptr, kAttrs, 17, buf, 400, &len, &detail, PI_SEARCH_ALL,
                                 by, 2, reinterpret_cast<const int16_t*>(prog.data()),
                                 static_cast<int16_t>(prog.size() / 2)),
            PI_OK);
  // Both criteria must hold, and the lower-case name still matches the fixture's upper-case one.
  ASSERT_EQ(detail, 2);
  r = rows(buf, 2);
  EXPECT_EQ(r[0].pin, 12);
  EXPECT_EQ(r[1].pin, 44);

  // A buffer for one process: the search stops and says where to go on.
  pin = 0;
  int16_t one[] = {38, 53};
  // One entry is a 2-byte PIN and an 8-byte time, 5 words. The 6-word buffer has no room for a
  // second, so PIN 12 comes back as the place to resume.
  ASSERT_EQ(PROCESS_GETINFOLIST_(1, &pin, nullptr, 0, nullptr, one, 2, buf, 6, &len, &detail, PI_SEARCH_ALL,
                                 srch, 1, reinterpret_cast<const int16_t*>(sv.data()), 1),
            PI_MORE);
  EXPECT_EQ(detail, 1);
  EXPECT_EQ(pin, 12);

  // Nothing of the host.
  int16_t own = static_cast<int16_t>(getpid());
  EXPECT_EQ(PROCESS_GETINFOLIST_(-1, &own, nullptr, 0, nullptr, kAttrs, 17, buf, 400, &len), PI_NOPROCESS);
  pin = 0;
  ASSERT_EQ(PROCESS_GETINFOLIST_(3, &pin, nullptr, 0, nullptr, one, 2, buf, 400, &len, &detail, PI_SEARCH_ALL),
            PI_OK);
  EXPECT_EQ(detail, 0);
  EXPECT_EQ(pin, -1);
}

TEST_F(ProcInfoSim, PriorityChangesTheFixture) {
  int16_t v = 120, old = 0;
  // PIN 12 also exists on CPU 1 with priority 140; the old value 170 shows that the CPU number
  // selects the process too.
  ASSERT_EQ(PROCESS_SETINFO_(2, 12, nullptr, 0, nullptr, 42, &v, 1, &old), PI_OK);
  EXPECT_EQ(old, 170);
  int16_t a[] = {42, 43}, buf[4], len = 0, pin = 12;
  ASSERT_EQ(PROCESS_GETINFOLIST_(2, &pin, nullptr, 0, nullptr, a, 2, buf, 4, &len), PI_OK);
  EXPECT_EQ(be_get_i16(reinterpret_cast<const char*>(buf), 0), 120);
  // The fixture line gives no initial priority, so it equals the starting 170 and stays there when
  // the current one changes.
  EXPECT_EQ(be_get_i16(reinterpret_cast<const char*>(buf), 2), 170);
  EXPECT_EQ(PROCESS_SETINFO_(2, 99, nullptr, 0, nullptr, 42, &v, 1), PI_NOPROCESS);
}

TEST_F(ProcInfoSim, CpuFiguresAndDownEvents) {
  EXPECT_EQ(PI_CPU_COUNT(), 4);
  // The high word is the CPU count; in the low word CPU n has the bit 0x8000 >> n, so 0xF000 means
  // 0 to 3 are up.
  EXPECT_EQ(PROCESSORSTATUS(), static_cast<int32_t>(0x0004F000));
  int16_t attrs[] = {4, 5, 8, 12, 51, 52, 53, 54, 48, 49};
  int16_t buf[64], len = 0;
  ASSERT_EQ(PROCESSOR_GETINFOLIST_(nullptr, 0, 1, attrs, 10, buf, 64, &len), PI_OK);
  const char* b = reinterpret_cast<const char*>(buf);
  EXPECT_EQ(be_get_i32(b, 0), 16384);
  EXPECT_EQ(be_get_i32(b, 4), 262144);
  EXPECT_EQ(be_get_i32(b, 8), 1000);
  EXPECT_EQ(be_get_i32(b, 12), 55);
  EXPECT_EQ(be_get_i64(b, 16), 86400000000);
  EXPECT_EQ(be_get_i64(b, 24), 1000);
  EXPECT_EQ(be_get_i64(b, 32), 2000);
  EXPECT_EQ(be_get_i64(b, 40), 30);
  // Four 4-byte and four 8-byte values fill 48 bytes. The name's length is at 48 and its text at
  // 50; 5 characters and a pad put the next length at 56.
  EXPECT_EQ(std::string(b + 50, be_get_u16(b, 48)), "PROC1");
  EXPECT_EQ(std::string(b + 58, be_get_u16(b, 56)), "NSR-X");

  ASSERT_EQ(PI_CPU_SET_DOWN(1, true), 0);
  // CPU 1 has bit 0x4000, and 0xF000 without it is 0xB000.
  EXPECT_EQ(PROCESSORSTATUS(), static_cast<int32_t>(0x0004B000));
  EXPECT_EQ(PROCESSOR_GETINFOLIST_(nullptr, 0, 1, attrs, 10, buf, 64, &len), PI_CPUDOWN);
  int16_t pin = 0, one[] = {38};
  // A down CPU gives an error, unlike the idle CPU 3, whose search succeeds with no entries.
  EXPECT_EQ(PROCESS_GETINFOLIST_(1, &pin, nullptr, 0, nullptr, one, 1, buf, 64, &len, nullptr, PI_SEARCH_ALL),
            PI_CPUDOWN);
  ASSERT_EQ(PI_CPU_SET_DOWN(1, false), 0);
  EXPECT_EQ(PROCESSORSTATUS(), static_cast<int32_t>(0x0004F000));
  EXPECT_EQ(PI_CPU_SET_DOWN(4, true), -1);
  int16_t bad[] = {4, 777};
  int16_t detail = 0;
  EXPECT_EQ(PROCESSOR_GETINFOLIST_(nullptr, 0, 1, bad, 2, buf, 64, &len, &detail), PI_PARAM);
  // For a bad parameter, detail carries the refused attribute code instead of a count.
  EXPECT_EQ(detail, 777);
}

}  // namespace
