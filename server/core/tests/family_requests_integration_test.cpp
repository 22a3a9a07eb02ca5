// The entity requests of the real family over TCP: every code's reply block
// (length, resend length, flags), the probes and the old-header requests,
// the start/stop list with a process the test ran, and a process action
// refused for a user whose Linux identity does not own the process. Runs
// alone (the family's collectors sample the whole host).
#include <sys/prctl.h>

#include "collect/tests/req_block_table.h"
#include "core/tests/family_fixture.h"
#include "wire/wire_header.h"

using namespace familytest;

namespace {

std::string trim(std::string t) {
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

// A request of the table: its parameters, blanks up to its length.
std::string table_request(const REQ_BLOCK_CASE& c) {
  std::string data = c.params;
  data.resize(static_cast<size_t>(c.request_length - 201), ' ');
  return request(c.code, data);
}

// The 265 request: stop (flag 0) the process of the given pid.
std::string stop_request(pid_t pid) {
  std::string data(99, ' ');
  std::string who = std::to_string(PI_CPU_OF_PID(pid)) + "," + std::to_string(pid);
  data.replace(0, who.size(), who);
  data[8] = 'F';  // this process only, not its pair
  data.replace(49, 5, "TFFFF");
  data.replace(54, 5, "00100");
  return request(265, data);
}

// The rows of one list of a 205 reply: count at `at`, 268-byte rows after.
std::vector<std::string> startstop_rows(const std::string& reply, size_t at) {
  std::vector<std::string> rows;
  if (reply.size() < at + 2) return rows;
  int n = std::atoi(reply.substr(at, 2).c_str());
  for (int i = 0; i < n && at + 2 + 268 * static_cast<size_t>(i + 1) <= reply.size(); ++i)
    rows.push_back(reply.substr(at + 2 + 268 * static_cast<size_t>(i), 268));
  return rows;
}

std::string row_of(const std::vector<std::string>& rows, const std::string& identity) {
  for (const std::string& r : rows)
    if (r.substr(0, 8) == identity) return r;
  return "";
}

TEST_F(FamilyRun, EveryRequestCodeAnswersWithItsBlockLengthResendLengthAndFlags) {
  UT_TRANSPORT_TABLE_RELOAD();
  const char pw[] = "Table-1";
  ASSERT_EQ(0, AUTH_SET_PASSWORD("OPS.GUEST", pw, std::strlen(pw)));
  start();
  ASSERT_TRUE(all_collecting(150)) << slurp(home);
  // The TMF task asks its server after its first minute (15 s here).
  for (int i = 0; i < 60; ++i) {
    std::string tmf = ask(request(208, std::string(40, ' ')));
    if (tmf.size() > static_cast<size_t>(HS_ERROR_INDICATOR) && tmf[HS_ERROR_INDICATOR] == '0') break;
    sleep_s(0.5);
  }

  auto check_block = [](const std::string& b, int16_t code, int block, int n) {
    ASSERT_EQ(static_cast<int>(b.size()), block) << b.substr(0, 200);
    EXPECT_EQ(b.substr(HS_MSG_LENGTH, 6), digits(block, 6));
    EXPECT_EQ(b.substr(HS_MSG_NBR, 6), "000044");
    EXPECT_EQ(b.substr(HS_SUB_MSG_NBR, 6), digits(code, 6));
    EXPECT_EQ(b.substr(HS_HEADER_LENGTH, 6), "000200");
    EXPECT_EQ(b.substr(HS_RESEND_LENGTH, 6), digits(n, 6));
    EXPECT_EQ(b.substr(HS_FLAG_AIO, 5), "02 TF");
    EXPECT_EQ(b.substr(HS_REQUEST_CONTEXT, 10), "TCPIP-TEST");
    EXPECT_EQ(b.back(), '<');
  };
  for (const REQ_BLOCK_CASE& c : REQ_BLOCK_CASES()) {
    SCOPED_TRACE(c.code);
    std::vector<std::string> blocks = ask_blocks(table_request(c));
    ASSERT_FALSE(blocks.empty());
    for (const std::string& b : blocks) {
      check_block(b, c.code, c.block, c.n);
      EXPECT_EQ(b[HS_ERROR_INDICATOR], '0') << b.substr(HS_ERROR_TEXT, 80);
    }
  }
  for (const REQ_BLOCK_CASE& c : REQ_MEASURE_BLOCK_CASES()) {
    SCOPED_TRACE(c.code);
    std::vector<std::string> blocks = ask_blocks(table_request(c));
    ASSERT_EQ(blocks.size(), 1u);
    check_block(blocks[0], c.code, c.block, c.n);
    EXPECT_EQ(blocks[0][HS_ERROR_INDICATOR], '0') << blocks[0].substr(HS_ERROR_TEXT, 80);
    EXPECT_EQ(blocks[0][281], 'F');
  }
  // The SQL/MP requests on a node without catalogs: the final block alone.
  for (const REQ_BLOCK_CASE& c : REQ_SQLMP_BLOCK_CASES()) {
    SCOPED_TRACE(c.code);
    std::vector<std::string> blocks = ask_blocks(table_request(c));
    ASSERT_EQ(blocks.size(), 1u);
    check_block(blocks[0], c.code, c.block, c.n);
    EXPECT_EQ(blocks[0][HS_ERROR_INDICATOR], '0') << blocks[0].substr(HS_ERROR_TEXT, 80);
  }
  // The logon and a process action of the logged-on user (on a process that
  // does not exist: the error travels in the block).
  std::vector<std::string> logon = ask_blocks(logon_request("ops.guest", pw));
  ASSERT_EQ(logon.size(), 1u);
  check_block(logon[0], 240, 582, 560);
  EXPECT_EQ(logon[0][HS_ERROR_INDICATOR], '0') << logon[0].substr(HS_ERROR_TEXT, 80);
  pid_t gone = fork();
  if (gone == 0) _exit(0);
  waitpid(gone, nullptr, 0);
  std::vector<std::string> alter = ask_blocks(stop_request(gone));
  ASSERT_EQ(alter.size(), 1u);
  check_block(alter[0], 265, 562, 560);
  EXPECT_EQ(alter[0][HS_ERROR_INDICATOR], '2');
  // The old header.
  for (const REQ_OLD_CASE& c : REQ_OLD_CASES()) {
    SCOPED_TRACE(c.code);
    std::string q = request(c.code);
    q[22] = 'Q';
    std::vector<std::string> blocks = ask_blocks(q);
    ASSERT_EQ(blocks.size(), 1u);
    const std::string& b = blocks[0];
    ASSERT_EQ(static_cast<int>(b.size()), c.length);
    EXPECT_EQ(b.substr(0, 24), digits(c.length, 6) + "000044" + c.reply_code + "0000Q ");
    EXPECT_EQ(b.back(), '<');
  }
  // The error replies: history off, a subsystem that is not there.
  for (const REQ_ERROR_CASE& c : REQ_ERROR_CASES()) {
    SCOPED_TRACE(c.code);
    std::vector<std::string> blocks = ask_blocks(request(c.code, std::string(40, ' ')));
    ASSERT_EQ(blocks.size(), 1u);
    check_block(blocks[0], c.code, c.block, c.n);
    EXPECT_EQ(blocks[0][HS_ERROR_INDICATOR], '2');
    EXPECT_EQ(blocks[0].substr(HS_ERROR_TEXT, std::strlen(c.error)), c.error);
  }
}

TEST_F(FamilyRun, ProbesAndTheOldHeaderRequestsAnswerTheNodeAndServer) {
  start();
  ASSERT_TRUE(all_collecting(150)) << slurp(home);
  std::string sys = ask(request(201, std::string(40, ' ')));
  ASSERT_EQ(sys.size(), 786u);
  const std::string version = sys.substr(260, 5), node_number = sys.substr(472, 10);
  const std::string os_version = sys.substr(254, 6);

  // 215: node, version, busy percent of the CPUs, a free connection.
  std::string probe = ask(request(215, std::string(40, ' ')));
  ASSERT_EQ(probe.size(), 396u);
  EXPECT_EQ(probe[HS_ERROR_INDICATOR], '0');
  EXPECT_EQ(probe.substr(241, 8), "\\TEST1  ");
  EXPECT_EQ(probe.substr(249, 5), "19.72");
  EXPECT_EQ(probe.substr(254, 5), version);
  std::string busy = probe.substr(291, 5);
  EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(busy[0])) && busy[3] == '.') << busy;
  EXPECT_LE(std::atof(busy.c_str()), 100.0);
  EXPECT_EQ(probe[298], 'T');

  // 17: the same figures in the old layout.
  std::string q = request(17);
  q[22] = 'Q';
  std::string v16 = ask(q);
  ASSERT_EQ(v16.size(), 200u);
  EXPECT_EQ(v16.substr(0, 23), "000200000044000017" "0000Q");
  EXPECT_EQ(v16.substr(45, 8), "\\TEST1  ");
  EXPECT_EQ(v16.substr(53, 5), "19.72");
  EXPECT_EQ(v16.substr(58, 5), version);
  EXPECT_EQ(v16.substr(95, 5).find('.'), 3u) << v16.substr(95, 5);
  EXPECT_EQ(v16[199], '<');

  // 1, 2 and 9: the system information of 201 in the old layout.
  for (int code : {1, 2, 9}) {
    SCOPED_TRACE(code);
    std::string r = ask(request(code));
    ASSERT_EQ(r.size(), 424u);
    EXPECT_EQ(r.substr(0, 22), "000424000044000002" "0000");
    EXPECT_EQ(r.substr(25, 8), "\\TEST1  ");
    EXPECT_EQ(r.substr(33, 5), "19.72");
    EXPECT_EQ(r.substr(38, 6), os_version);
    EXPECT_EQ(r.substr(44, 5), version);
    EXPECT_EQ(r.substr(235, 10), node_number);
    EXPECT_EQ(r[194] == '+' || r[194] == '-', true) << r.substr(194, 3);
    EXPECT_EQ(r[423], '<');
  }
}

// The identities a 205 list shows.
std::set<std::string> identities(const std::vector<std::string>& rows) {
  std::set<std::string> out;
  for (const std::string& r : rows) out.insert(r.substr(0, 8));
  return out;
}

// Reads one list of 205 until it shows the identity; empty when it did not
// while the collector of the CPU delivered eight samples (the sample time of
// its CPU row moving on) and 20 s passed, or in three minutes however slowly
// the collector goes. *rolled_past: the list turned over completely since
// `before` (the host started or stopped more processes than the list
// shows), so a process that came after all of `before` may have come and
// gone unseen. *shown: the identities of the last list read.
std::string watch_list(FamilyRun& f, size_t at, int cpu, const std::string& identity,
                       const std::set<std::string>& before, bool* rolled_past, std::string* shown) {
  using CLOCK = std::chrono::steady_clock;
  *rolled_past = false;
  const CLOCK::time_point since = CLOCK::now();
  auto sample_time = [&] {
    std::string r = f.cpu_row(cpu);
    return r.size() == 1986 ? r.substr(1942, 20) : std::string();
  };
  std::string sample = sample_time();
  int samples = 0;
  CLOCK::time_point look = since;
  for (;;) {
    std::vector<std::string> rows = startstop_rows(f.ask(request(205, std::string(40, ' '))), at);
    std::string row = row_of(rows, identity);
    if (!row.empty()) return row;
    shown->clear();
    for (const std::string& r : rows) *shown += " " + r.substr(0, 8);
    bool any_before = false;
    for (const std::string& id : identities(rows)) any_before = any_before || before.count(id) > 0;
    if (!before.empty() && !any_before) *rolled_past = true;
    const CLOCK::time_point now = CLOCK::now();
    if (now >= look) {
      std::string s = sample_time();
      if (!s.empty() && s != sample) ++samples, sample = s;
      look = now + std::chrono::milliseconds(500);
    }
    if ((samples >= 8 && now - since >= std::chrono::seconds(20)) || now - since >= std::chrono::minutes(3)) {
      *shown += " (after " + std::to_string(samples) + " samples of CPU " + std::to_string(cpu) + ")";
      return "";
    }
    sleep_s(0.05);
  }
}

TEST_F(FamilyRun, StartStopListShowsAProcessTheTestStartedAndStopped) {
  start();
  ASSERT_TRUE(all_collecting(150)) << slurp(home);
  std::string reply = ask(request(205, std::string(40, ' ')));
  ASSERT_EQ(reply.size(), 21706u);
  std::set<std::string> started_before = identities(startstop_rows(reply, 261));
  pid_t child = idle_child();
  ASSERT_GT(child, 0);
  REAPER reaper{child};
  const int cpu = PI_CPU_OF_PID(child);
  const std::string identity = "P" + two(cpu) + digits(PI_PIN_OF_PID(child), 5);
  const std::string exe = TEST_OWN_EXE().substr(0, 47);

  // Seen started within a few intervals of its CPU (1.25 s each). The list
  // shows the latest 40 starts of the whole host: while some entry that was
  // there before the child started is still shown, the child must be shown
  // too.
  bool rolled = false;
  std::string shown;
  std::string started = watch_list(*this, 261, cpu, identity, started_before, &rolled, &shown);
  if (started.empty() && rolled)
    GTEST_SKIP() << "the host started more processes than the list shows before " << identity << " was seen";
  ASSERT_FALSE(started.empty()) << identity << " not in the started list:" << shown;
  EXPECT_EQ(trim(started.substr(84, 47)), trim(exe));

  // Stopped: it is in the list of stopped processes with its stop time.
  std::set<std::string> stopped_before = identities(startstop_rows(ask(request(205, std::string(40, ' '))), 10983));
  ASSERT_EQ(kill(child, SIGKILL), 0);
  waitpid(child, nullptr, 0);
  reaper.pid = -1;
  std::string stopped = watch_list(*this, 10983, cpu, identity, stopped_before, &rolled, &shown);
  if (stopped.empty() && rolled)
    GTEST_SKIP() << "the host stopped more processes than the list shows before " << identity << " was seen";
  ASSERT_FALSE(stopped.empty()) << identity << " not in the stopped list:" << shown;
  EXPECT_EQ(trim(stopped.substr(84, 47)), trim(exe));
  EXPECT_NE(stopped.substr(218, 20), std::string(20, ' '));
}

TEST_F(FamilyRun, AnOrdinaryUserCannotStopAnotherUsersProcess) {
  if (geteuid() != 0) GTEST_SKIP() << "the test runs its victim as another Linux user, which needs root";
  UT_TRANSPORT_TABLE_RELOAD();
  const char pw[] = "Other-1", pw2[] = "Guest-1";
  // OPS.OTHER is the Linux account daemon, OPS.GUEST nobody.
  ASSERT_EQ(0, AUTH_SET_PASSWORD("OPS.OTHER", pw, std::strlen(pw)));
  ASSERT_EQ(0, AUTH_SET_PASSWORD("OPS.GUEST", pw2, std::strlen(pw2)));
  start();
  pid_t victim = idle_child(0, 65534);  // nobody
  ASSERT_GT(victim, 0);
  REAPER reaper{victim};
  sleep_s(0.2);
  ASSERT_EQ(waitpid(victim, nullptr, WNOHANG), 0) << "the victim could not take its user";

  std::string ok = ask(logon_request("ops.other", pw));
  ASSERT_EQ(ok.size(), 582u);
  ASSERT_EQ(ok[HS_ERROR_INDICATOR], '0') << ok.substr(HS_ERROR_TEXT, 80);
  std::string r = ask(stop_request(victim));
  ASSERT_EQ(r.size(), 562u) << r.substr(0, 200);
  EXPECT_EQ(r[HS_ERROR_INDICATOR], '2');
  EXPECT_NE(r.substr(HS_ERROR_TEXT, 80).find("48"), std::string::npos) << r.substr(HS_ERROR_TEXT, 80);
  sleep_s(0.5);
  EXPECT_EQ(waitpid(victim, nullptr, WNOHANG), 0) << "the victim was stopped";

  // The victim's own user may stop it: the refusal was the identity's.
  ok = ask(logon_request("ops.guest", pw2));
  ASSERT_EQ(ok.size(), 582u);
  ASSERT_EQ(ok[HS_ERROR_INDICATOR], '0') << ok.substr(HS_ERROR_TEXT, 80);
  r = ask(stop_request(victim));
  ASSERT_EQ(r.size(), 562u);
  EXPECT_EQ(r[HS_ERROR_INDICATOR], '0') << r.substr(HS_ERROR_TEXT, 80);
  int status = 0;
  pid_t ended = 0;
  for (int i = 0; i < 600 && ended == 0; ++i) {  // 30 s: a busy host may be slow to run the stop
    ended = waitpid(victim, &status, WNOHANG);
    if (ended == 0) sleep_s(0.05);
  }
  EXPECT_EQ(ended, victim);
  if (ended == victim) reaper.pid = -1;
}

}  // namespace
