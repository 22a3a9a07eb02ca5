// The distributor: its commands on the node's event log (in this process),
// filters and names, the bounded wait, and the program as a process of the
// node that ends with its consumer's open.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/bigendian.h"
#include "platform/base/clock.h"
#include "platform/base/errors.h"
#include "platform/ems/ems.h"
#include "platform/io/fileio.h"
#include "platform/node/node.h"
#include "platform/proc/proc.h"
#include "platform/time/time.h"
#include "subsys/ems/emsdist.h"
#include "subsys/ems/emsdist_protocol.h"
#include "testing/node_fixture.h"
#include "testing/proc_fixture.h"

namespace {

// Writes one event to the node's log and returns the collector's result, 0 on success. The event
// belongs to the given owner, but its flags and text are put under the EMS SSID, where the
// distributor's filter looks for them.
int32_t log_event(const std::string& text, const char* owner = "JQS", int16_t number = 0, int16_t event = 0,
                  bool emphasis = false, bool action = false) {
  char buf[4024];
  SSID own = SSID_MAKE(owner, number, 0);
  SSID ems = EMSDIST_SSID();
  EXPECT_EQ(SPI_OK, EMSINIT(buf, sizeof buf, own, event, TKN_TEXT, nullptr, 0));
  // The flags are put only when set, so the other events also test that a missing token counts as
  // 0.
  if (emphasis) SSPUTTKN_INT(buf, EMS_TKN_EMPHASIS, -1, &ems);
  if (action) SSPUTTKN_INT(buf, EMS_TKN_ACTION_NEEDED, -1, &ems);
  EXPECT_EQ(SPI_OK, EMSADDTOKENS(buf, ems, TKN_TEXT, text.data(), static_cast<int16_t>(text.size())));
  return EMS_COLLECTOR_SEND(buf, be_get_i32(buf, 8));
}

std::string text_of(const std::string& event) {
  std::string e = event;
  char t[2000];
  int16_t n = 0;
  // Asks for occurrence 2 of the text token: log_event names TKN_TEXT once in EMSINIT without a
  // value and then adds the real text.
  if (SSGETTKN(e.data(), TKN_TEXT, t, sizeof t, 2, &n) != SPI_OK) return "";
  return std::string(t, static_cast<size_t>(n));
}

// A consumer and its distributor in one process. Requests are built in b and answered in place, so
// each send overwrites the request with its reply.
struct Dist {
  EMSDIST_STATE state;
  std::vector<char> b = std::vector<char>(4206);
  ~Dist() { EMSDIST_CLOSE(state); }
  int16_t send() {
    // The request's length comes from its own header, where the build functions left it.
    EMSDIST_ANSWER(state, b.data(), be_get_i32(b.data(), 8), 4206);
    return EMSDIST_REPLY_RETCODE(b.data());
  }
  int16_t add(int16_t object, const std::string& name) {
    EXPECT_EQ(SPI_OK, EMSDIST_BUILD_ADD(b.data(), 4200, object, name.data(), static_cast<int16_t>(name.size())));
    return send();
  }
  int16_t set_time(int64_t t) {
    EXPECT_EQ(SPI_OK, EMSDIST_BUILD_SET_TIME(b.data(), 4200, t));
    return send();
  }
  int16_t get(std::string& event, bool wait = false, int32_t limit_cs = 1000) {
    EXPECT_EQ(SPI_OK, EMSDIST_BUILD_GET_EVENT(b.data(), 4200, wait, limit_cs));
    int16_t rc = send();
    // An event is expected only with return code 0; otherwise the caller's string keeps its former
    // content.
    if (rc == 0) {
      EXPECT_TRUE(EMSDIST_REPLY_EVENT(b.data(), event));
    }
    return rc;
  }
};

TEST(EmsDistributor, EventsOfTheNodeFromTheStartTimeInOrder) {
  TestNode node;
  ASSERT_EQ(0, log_event("old one"));
  // Keeps the generation time of "old one" clearly before the start time taken next.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  int64_t start = JULIANTIMESTAMP();
  ASSERT_EQ(0, log_event("first"));
  ASSERT_EQ(0, log_event("second"));
  Dist d;
  std::string ev;
  // Asking too early is refused but does no harm: the same distributor works once its collector is
  // added.
  EXPECT_EQ(EMSDIST_NO_COLLECTOR, d.get(ev));
  ASSERT_EQ(0, d.add(EMSDIST_OBJ_COLLECTOR, "$0"));
  ASSERT_EQ(0, d.set_time(start));
  ASSERT_EQ(0, d.get(ev));
  EXPECT_EQ("first", text_of(ev));
  ASSERT_EQ(0, d.get(ev));
  EXPECT_EQ("second", text_of(ev));
  // Without a wait, the end of the log is answered at once.
  EXPECT_EQ(EMSDIST_NO_EVENT, d.get(ev));
  // From time 0 the old one comes first again.
  ASSERT_EQ(0, d.set_time(0));
  ASSERT_EQ(0, d.get(ev));
  EXPECT_EQ("old one", text_of(ev));
  // The node-qualified name is the same collector.
  EXPECT_EQ(0, d.add(EMSDIST_OBJ_COLLECTOR, NODE_CURRENT().node_name + ".$0"));
}

TEST(EmsDistributor, AWaitEndsWithTheNextEventOrAfterItsLimit) {
  TestNode node;
  Dist d;
  ASSERT_EQ(0, d.add(EMSDIST_OBJ_COLLECTOR, "$0"));
  std::string ev;
  auto t0 = std::chrono::steady_clock::now();
  // The limit of 30 centiseconds is 0.3 s. The lower bound of 0.25 s leaves some tolerance, and
  // the upper one is wide so that a slow machine does not fail the test.
  EXPECT_EQ(EMSDIST_NO_EVENT, d.get(ev, true, 30));
  double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_GE(waited, 0.25);
  EXPECT_LT(waited, 10.0);
  // The event has to come from another process, because this one is blocked inside EMSDIST_ANSWER
  // while it waits.
  pid_t pid = fork();
  if (pid == 0) {
    usleep(200000);
    // _exit keeps the child from running the destructors and the test framework's ending, which
    // belong to the parent. Its status is log_event's result.
    _exit(log_event("while waiting"));
  }
  // The limit is 30 s against the child's 0.2 s, so success means that the new event ended the
  // wait.
  ASSERT_EQ(0, d.get(ev, true, 3000));
  EXPECT_EQ("while waiting", text_of(ev));
  waitpid(pid, nullptr, 0);
}

TEST(EmsDistributor, NamesOutsideTheNodesVolumesAreNoCollectorsOrFilters) {
  TestNode node;
  // An empty file is enough for a collector: it must open, not hold events.
  node.write_file("vol/DATA/EMS/ALT", "");
  Dist d;
  for (const char* bad : {"$KAVO", "/etc/passwd", "$DATA.EMS.*", "\\OTHER.$0", "$NOVOL.A.B", "../../x", "$1"})
    EXPECT_EQ(EMSDIST_BAD_NAME, d.add(EMSDIST_OBJ_COLLECTOR, bad)) << bad;
  EXPECT_EQ(0, d.add(EMSDIST_OBJ_COLLECTOR, "$DATA.EMS.ALT"));
  // "$0" is a good collector but not a disk file, so it cannot be a filter. The test leaves open
  // which error code each name gets.
  for (const char* bad : {"$0", "/etc/passwd", "$KAVO", "\\OTHER.$DATA.A.B"})
    EXPECT_NE(0, d.add(EMSDIST_OBJ_FILTER, bad)) << bad;
  // The name is well formed but has no file behind it, so the failure comes from the open and not
  // from the name check.
  EXPECT_EQ(EMSDIST_BAD_FILTER, d.add(EMSDIST_OBJ_FILTER, "$DATA.EMS.NONE"));
  node.write_file("vol/DATA/EMS/BADF", "INCLUDE COLOUR RED\n");
  EXPECT_EQ(EMSDIST_BAD_FILTER, d.add(EMSDIST_OBJ_FILTER, "$DATA.EMS.BADF"));
}

TEST(EmsDistributor, AnAlternateLogInTheSameFormat) {
  TestNode node;
  ASSERT_EQ(0, log_event("in the node log"));
  std::string line;
  {
    // Borrows a line that the collector really wrote, so the test need not know the log's format.
    std::ifstream in(EMS_LOG_PATH());
    std::getline(in, line);
  }
  // The first line is no event; the reader must pass over it and still find the second.
  node.write_file("vol/DATA/EMS/ALT", "not an event line\n" + line + "\n");
  Dist d;
  // The lower-case name also checks that collector names are case-blind.
  ASSERT_EQ(0, d.add(EMSDIST_OBJ_COLLECTOR, "$data.ems.alt"));
  std::string ev;
  ASSERT_EQ(0, d.get(ev));
  EXPECT_EQ("in the node log", text_of(ev));
  EXPECT_EQ(EMSDIST_NO_EVENT, d.get(ev));
}

TEST(EmsFilter, RulesDecideInOrder) {
  TestNode node;
  // The three events differ in owner, event number (5, 7 and 9) and flags, so that each rule set
  // below can tell them apart. Their order is the order of the pass columns.
  ASSERT_EQ(0, log_event("from the monitor", "JQS", 0, 5));
  ASSERT_EQ(0, log_event("disk down", "TANDEM", 12, 7, true, true));
  ASSERT_EQ(0, log_event("noise", "OTHER", 3, 9));
  std::vector<std::string> events;
  {
    // Reads the events straight from the log, so the filter functions are tested without a
    // distributor.
    EMS_LOG_READER r;
    ASSERT_EQ(0, EMS_READER_OPEN(r, EMS_LOG_PATH()));
    std::string ev;
    while (EMS_READER_NEXT(r, ev)) events.push_back(ev);
    EMS_READER_CLOSE(r);
  }
  ASSERT_EQ(3u, events.size());
  struct Case {
    const char* rules;
    bool pass[3];
  } cases[] = {
      {"", {true, true, true}},
      {"# one subsystem\nINCLUDE SUBSYSTEM tandem.12\n", {false, true, false}},
      {"INCLUDE SUBSYSTEM JQS\n", {true, false, false}},
      {"EXCLUDE SUBSYSTEM OTHER.3", {true, true, false}},
      {"INCLUDE EVENT 6-9 NOEMPHASIS", {false, false, true}},
      {"INCLUDE EMPHASIS ACTION TEXT DISK", {false, true, false}},
      {"EXCLUDE TEXT noise\nINCLUDE SUBSYSTEM OTHER\nINCLUDE TEXT monitor", {true, false, false}},
  };
  // For example, EVENT 6-9 NOEMPHASIS drops 5 by its range and 7 by its emphasis, leaving 9. In
  // the last case "noise" stays out although a later rule includes OTHER, because the EXCLUDE
  // comes first.
  for (const Case& c : cases) {
    std::vector<EMSDIST_RULE> rules;
    std::string err;
    ASSERT_TRUE(EMSDIST_FILTER_PARSE(c.rules, rules, &err)) << c.rules << err;
    for (int k = 0; k < 3; ++k) EXPECT_EQ(c.pass[k], EMSDIST_FILTER_PASS(rules, events[k])) << c.rules << " " << k;
  }
  std::vector<EMSDIST_RULE> rules;
  std::string err;
  for (const char* bad : {"PASS ALL", "INCLUDE EVENT x", "INCLUDE EVENT 9-3", "INCLUDE SUBSYSTEM", "INCLUDE TEXT"}) {
    EXPECT_FALSE(EMSDIST_FILTER_PARSE(bad, rules, &err)) << bad;
    EXPECT_EQ(0u, err.find("line 1: ")) << err;
  }
  // Through the distributor: a filter file of the node's volumes.
  node.write_file("vol/DATA/EMS/ONLY12", "INCLUDE SUBSYSTEM TANDEM.12\n");
  Dist d;
  ASSERT_EQ(0, d.add(EMSDIST_OBJ_COLLECTOR, "$0"));
  ASSERT_EQ(0, d.add(EMSDIST_OBJ_FILTER, "$DATA.EMS.ONLY12"));
  std::string ev;
  // The monitor's event comes first in the log, so getting "disk down" shows that the filter
  // skipped it inside one command.
  ASSERT_EQ(0, d.get(ev));
  EXPECT_EQ("disk down", text_of(ev));
  EXPECT_EQ(EMSDIST_NO_EVENT, d.get(ev));
}

// The program: created by its consumer, answering on #ZSPI, ending when the
// consumer closes its open.
TEST(EmsDistributorProcess, AnswersItsConsumerAndEndsWithItsOpen) {
  TestProcNode node;
  node.add_program("$SYSTEM.SYSTEM.EMSDIST", KAVO_EMSDIST_PATH);
  ASSERT_EQ(0, log_event("before the distributor"));
  const std::string prog = "$SYSTEM.SYSTEM.EMSDIST";
  int16_t h[10], detail = 0, dl = 0;
  char desc[64];
  // The new process's name comes back in desc with its length in dl; the startup message, the open
  // and the final check all use it.
  ASSERT_EQ(0, PROCESS_CREATE_(prog.data(), static_cast<int16_t>(prog.size()), nullptr, 0, nullptr, 0, nullptr, 0,
                               -1, -1, h, &detail, 2, nullptr, 0, desc, sizeof desc, &dl));
  std::string name(desc, static_cast<size_t>(dl));
  char st[600];
  int sl = PLAT_BUILD_STARTUP_MSG(st, "$SYSTEM.SYSTEM", "$RECEIVE", "$RECEIVE", "TYPE CONSUMER");
  // The startup sequence goes out before the #ZSPI open, the order in which the program expects
  // its creator to act.
  ASSERT_EQ(0, PLAT_SEND_STARTUP_SEQUENCE(name.data(), static_cast<int16_t>(name.size()), st, sl, nullptr, nullptr,
                                          0, nullptr, 0));
  std::string spi = name + ".#ZSPI";
  int16_t f = -1;
  ASSERT_EQ(0, FILE_OPEN_(spi.data(), static_cast<int16_t>(spi.size()), &f));
  std::vector<char> b(4206);
  // Sends the request at its own length and receives the reply into the same buffer, as Dist does
  // within one process.
  auto io = [&] {
    int32_t n = 0;
    EXPECT_EQ(PLAT_CCE, WRITEREADX(f, b.data(), be_get_i32(b.data(), 8), 4206, &n));
    return EMSDIST_REPLY_RETCODE(b.data());
  };
  ASSERT_EQ(SPI_OK, EMSDIST_BUILD_ADD(b.data(), 4200, EMSDIST_OBJ_COLLECTOR, "$0", 2));
  ASSERT_EQ(0, io());
  // No start time was set, so it is still 0 and the event logged before the process existed is
  // given. The wait of up to 5 s is not needed for it.
  ASSERT_EQ(SPI_OK, EMSDIST_BUILD_GET_EVENT(b.data(), 4200, true, 500));
  ASSERT_EQ(0, io());
  std::string ev;
  ASSERT_TRUE(EMSDIST_REPLY_EVENT(b.data(), ev));
  EXPECT_EQ("before the distributor", text_of(ev));
  // This was the only #ZSPI open made here, and closing it is what should end the program.
  FILE_CLOSE_(f);
  int16_t other[10];
  bool gone = false;
  // Polls for up to 5 s (100 times 50 ms), because the process ends on its own some time after the
  // close. A nonzero result means that the name no longer leads to a process.
  for (int k = 0; k < 100 && !gone; ++k) {
    gone = FILENAME_TO_PROCESSHANDLE_(name.data(), static_cast<int16_t>(name.size()), other) != 0;
    if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(gone) << name << " still runs";
}

}  // namespace
