// The configuration layers: run-mode words, PARAMs, configuration lines and
// files, the normalisation after them, the help text and the server's pages.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/core.h"
#include "core/core_config.h"
#include "platform/base/bigendian.h"
#include "platform/proc/proc.h"
#include "runtime/lb_vadaru.h"
#include "testing/node_fixture.h"

namespace {

// Drives the configuration code through its text entry points and reads the results back from the
// shared settings block, by field offset through the SC_GET calls or from SETTINGS. Each test
// starts from the defaults, but the lines fed within one test add up in the same block, so the
// order of the calls and checks matters. Parsing and normalisation are separate steps: a value can
// be accepted by the parser and still be changed or switched off later by a CONFIG_NORMALIZE call,
// which a test must make itself. The last tests cover the operating system version flags, the help
// text and the statistics page.
struct Config : ::testing::Test {
  TestNode node;
  void SetUp() override { CONFIG_SET_DEFAULTS(); }
  // Returns -1 for a line that was accepted or ignored and 0 for one that was refused, so -1 alone
  // does not prove that a value was stored.
  static int16_t line(const std::string& s) { return CONFIG_LINE_PROCESS(s.data(), static_cast<int16_t>(s.size())); }
};

TEST_F(Config, RunWordsSetTheModeAndRoles) {
  struct CASE {
    const char* text;
    // Only the row with RESTARTED gives the last column; the others take its default 0. Rows of
    // note: "DB-HST01DB-DEL" must not count as its prefix "DB-HST01DB" (writer stays 0), and in
    // "KAVO, TEST" the later mode word wins.
    int16_t ok, mode, writer, consol, expand, restarted = 0;
  } cases[] = {
      {"KAVO", -1, RUN_KAVO, 0, 0, 0},
      {"KAVO1", -1, RUN_KAVO, 0, 0, 0},
      {"kavo", 0, 0, 0, 0, 0},
      {"SERVER-GENERAL,DB-HST01DB", -1, RUN_SERVER_GENERAL, -1, 0, 0},
      {"SERVER-GENERAL DB-HST01DB-DEL", -1, RUN_SERVER_GENERAL, 0, 0, 0},
      {"SERVER-GENERAL,DB-HSTXX-CON,EXPAND", -1, RUN_SERVER_GENERAL, 0, -1, -1},
      {"SERVER-GENERAL,EXPAND,RESTARTED", -1, RUN_SERVER_GENERAL, 0, 0, -1, -1},
      {"COLLECTOR-CPU", -1, RUN_COLLECTOR_CPU, 0, 0, 0},
      {"COLLECTOR-MST", -1, RUN_COLLECTOR_MST, 0, 0, 0},
      {"test", -1, RUN_TEST, 0, 0, 0},
      {"KAVO, TEST", -1, RUN_TEST, 0, 0, 0},
      {"", -1, RUN_NONE, 0, 0, 0},
      {"KAVO BOGUS", 0, RUN_KAVO, 0, 0, 0},
  };
  for (const CASE& c : cases) {
    // Without the reset a role set by one row could leak into the next: the row after RESTARTED
    // expects expand and restarted to be 0 again.
    CONFIG_SET_DEFAULTS();
    EXPECT_EQ(CONFIG_PARSE_RUN_TEXT(c.text, static_cast<int16_t>(std::strlen(c.text))), c.ok) << c.text;
    // After a refusal the settings are not checked, so the mode and role columns of the refused
    // rows carry no expectation.
    if (c.ok == 0) continue;
    EXPECT_EQ(SETTINGS.run_mode, c.mode) << c.text;
    EXPECT_EQ(SETTINGS.role_history_writer, c.writer) << c.text;
    EXPECT_EQ(SETTINGS.role_consolidation, c.consol) << c.text;
    EXPECT_EQ(SETTINGS.role_expand, c.expand) << c.text;
    EXPECT_EQ(SETTINGS.restarted, c.restarted) << c.text;
  }
}

TEST_F(Config, DefaultsOfTheBlock) {
  EXPECT_EQ(SC_GET32(SC_INTERVAL_CS), 1000);
  EXPECT_EQ(SC_GET16(SC_TCPIP_THREADS), 100);
  EXPECT_EQ(SC_GET16(SC_CLIENT_ACC), -1);
  EXPECT_EQ(SC_GET16(SC_CPU_LIMIT_CONSOL), 4);
  EXPECT_EQ(SC_GET_TEXT(SC_CNF01DB), "CNF01DB");
  // Times of the history levels are in microseconds: one day here, 28 days below. The LL is needed
  // because 86400 * 1000000 does not fit in 32 bits.
  EXPECT_EQ(SC_GET64(SC_HISTORY_LEVEL(4) + HL_DUMP_US), 86400LL * 1000000);
  EXPECT_EQ(SC_GET64(SC_HISTORY_LEVEL(2) + HL_DELETE_US), 28LL * 86400 * 1000000);
  EXPECT_EQ(SETTINGS.receive_depth, 750);
}

TEST_F(Config, LinesAcceptedWithTheirEffect) {
  EXPECT_EQ(line("interval 15"), -1);
  // The line gives seconds and the block holds centiseconds: 15 becomes 1500.
  EXPECT_EQ(SC_GET32(SC_INTERVAL_CS), 1500);
  EXPECT_EQ(line("interval 0"), -1);
  EXPECT_EQ(SC_GET32(SC_INTERVAL_CS), 1500) << "not above 0 changes nothing";
  EXPECT_EQ(line("cpu-limit 100"), -1);
  // A limit of 100 is stored as 0, while 40 below is stored as it stands.
  EXPECT_EQ(SC_GET16(SC_CPU_LIMIT), 0);
  EXPECT_EQ(line("cpu-limit 40"), -1);
  EXPECT_EQ(SC_GET16(SC_CPU_LIMIT), 40);
  EXPECT_EQ(line("CLIENT-ACC FALSE"), -1);
  EXPECT_EQ(SC_GET16(SC_CLIENT_ACC), 0);
  EXPECT_EQ(line("client-rep on"), -1);
  EXPECT_EQ(SC_GET16(SC_CLIENT_REP), -1);
  EXPECT_EQ(line("system-description 'My big  system'"), -1);
  EXPECT_EQ(SC_GET_TEXT(SC_SYSTEM_DESCRIPTION), "My big  system");
  EXPECT_EQ(line("hst01db $DATA.HIST.HST01DB"), -1);
  EXPECT_EQ(SC_GET_TEXT(SC_HISTORY_LEVEL(1) + HL_NAME), "$DATA.HIST.HST01DB");
  EXPECT_EQ(line("hst02db-delete-time 0"), -1);
  // A delete time of 0 is accepted but leaves the default of 28 days, as "interval 0" does with
  // its value.
  EXPECT_EQ(SC_GET64(SC_HISTORY_LEVEL(2) + HL_DELETE_US), 28LL * 86400 * 1000000);
  EXPECT_EQ(line("history-dump-hst02db 5"), -1);
  // Five seconds are stored here without complaint; a level with so short a dump time is only
  // disabled by CONFIG_NORMALIZE_REST.
  EXPECT_EQ(SC_GET64(SC_HISTORY_LEVEL(2) + HL_DUMP_US), 5000000);
  EXPECT_EQ(line("expand-update-interval 0"), -1);
  EXPECT_EQ(SC_GET32(SC_EXPAND_UPDATE), 1);
  EXPECT_EQ(line("tcpip-write-bytes-sec -5"), -1);
  EXPECT_EQ(SC_GET64(SC_TCPIP_WRITE_LIMIT), 0);
  EXPECT_EQ(line("TCPIP-INFO $ZTC0 8500 LARGE-IOS"), -1);
  EXPECT_EQ(line("tcpip-info omit"), -1);
  // "omit" is accepted but takes no entry, so the count stays at the one listener before it.
  EXPECT_EQ(SC_GET16(SC_TCPIP_INFO_COUNT), 1);
  // The process name from a configuration line is held in lower case, whereas the same name given
  // as a PARAM keeps its capitals.
  EXPECT_EQ(SC_GET_TEXT(SC_TCPIP_ENTRY(0) + TI_PROCESS), "$ztc0");
  EXPECT_EQ(SC_GET_TEXT(SC_TCPIP_ENTRY(0) + TI_PORT), "8500");
  EXPECT_EQ(SC_GET_TEXT(SC_TCPIP_ENTRY(0) + TI_ADDRESS), "*");
  EXPECT_EQ(SC_GET16(SC_TCPIP_ENTRY(0) + TI_LARGE_IOS), -1);
  EXPECT_EQ(line("debug4"), -1);
  // The debug flags are consecutive 16-bit fields, so flag n lies at 2 * (n - 1): 6 for debug4.
  EXPECT_EQ(SC_GET16(SC_DEBUG1 + 6), -1);
  for (const char* ignored : {"", "   ", "! interval 99", "comment interval 99", "== x", "clientacc true",
                              "no-such-keyword 5"})
    EXPECT_EQ(line(ignored), -1) << ignored;
  // Two of the ignored lines contain "interval 99"; the unchanged 1500 shows that neither took
  // effect.
  EXPECT_EQ(SC_GET32(SC_INTERVAL_CS), 1500);
}

TEST_F(Config, BadLines) {
  // A known keyword with a missing, unreadable or out-of-range value is refused, unlike an unknown
  // keyword, which is ignored.
  for (const char* bad : {"priority-ems 200", "tcpip-threads 300", "client-acc maybe", "interval ten",
                          "tcpip-info $ztc0", "tcpip-info", "cpu-limit x", "priority-kavo 0"})
    EXPECT_EQ(line(bad), 0) << bad;
  // All 20 must be accepted, which also shows that the refused tcpip-info lines above used up no
  // entry.
  for (int i = 0; i < 20; ++i) ASSERT_EQ(line("tcpip-info $ztc0 " + std::to_string(8000 + i)), -1);
  EXPECT_EQ(line("tcpip-info $ztc0 9000"), 0) << "a 21st listener";
}

TEST_F(Config, SpoolerProgramsAtMostTenAndTheDefault) {
  EXPECT_EQ(line("fname-spooler-1 OMIT"), -1);
  CONFIG_NORMALIZE_REST();
  EXPECT_EQ(SC_GET16(SC_SPOOLER_LIST), 1);
  EXPECT_EQ(SC_GET_TEXT(SC_SPOOLER_LIST + 2), "$SYSTEM.SYSTEM.SPOOL");
  // Normalisation has just put the default program in the list, so the block is reset before the
  // limit of ten is tried.
  CONFIG_SET_DEFAULTS();
  for (int i = 1; i <= 10; ++i) ASSERT_EQ(line("fname-spooler-" + std::to_string(i) + " $SYSTEM.SYSTEM.SP" + std::to_string(i)), -1);
  EXPECT_EQ(line("fname-spooler-11 $SYSTEM.SYSTEM.SP11"), 0);
  // The plus list is counted on its own and still takes a program when the ordinary list is full.
  EXPECT_EQ(line("fname-spooler-plus-1 $SYSTEM.SYSTEM.PLUS"), -1);
  EXPECT_EQ(SC_GET16(SC_SPOOLER_PLUS_LIST), 1);
}

TEST_F(Config, ParamsInOrderAndTheirFiles) {
  node.write_file("vol/DATA/KAVO/CONF1", "interval 20\ntcpip-threads 150\n");
  node.write_file("vol/DATA/KAVO/CONF2", "interval 30\n");
  // Names and values are paired by position, so an entry added to one list needs its partner at
  // the same place in the other.
  std::vector<const char*> names = {"CONFIG-FILE", "CONFIG-FILE-2", "TCPIP-INFO-1", "TCPIP-INFO-2",
                                    "RECEIVE-DEPTH", "SETSTOP-ZERO", "BACKUPCPU", "PRIORITY-EMS",
                                    "PRIORITY-BATCH", "DEBUG2", "SYSTEM-DESCRIPTION", "JQTCP-NAME", "BOGUS"};
  std::vector<const char*> values = {"$DATA.KAVO.CONF1", "$DATA.KAVO.CONF2", "$ZTC0 8500", "OMIT",
                                     "1200", "ON", "x", "40", "300", "", "A system", "$JQTCP", "1"};
  char msg[1028];
  int n = PLAT_BUILD_PARAM_MSG(msg, static_cast<int>(names.size()), names.data(), values.data());
  ASSERT_GT(n, 0);
  INITIALIZE_PARAM(msg, static_cast<int16_t>(n));
  EXPECT_EQ(SC_GET32(SC_INTERVAL_CS), 3000) << "the later file wins";
  // CONF2 has no tcpip-threads line, so the 150 from CONF1 survives; a later file replaces only
  // what it names.
  EXPECT_EQ(SC_GET16(SC_TCPIP_THREADS), 150);
  EXPECT_EQ(SC_GET16(SC_TCPIP_INFO_COUNT), 1);
  EXPECT_EQ(SC_GET_TEXT(SC_TCPIP_ENTRY(0) + TI_PROCESS), "$ZTC0");
  EXPECT_EQ(SETTINGS.receive_depth, 1200);
  EXPECT_EQ(SETTINGS.stop_on_request, -1);
  EXPECT_EQ(SETTINGS.backup_wanted, 0) << "an unreadable CPU is ignored";
  EXPECT_EQ(SC_GET16(SC_PRIORITY_EMS), 40);
  EXPECT_EQ(SC_GET16(SC_PRIORITY_BATCH), 90) << "out of range: ignored";
  EXPECT_EQ(SC_GET16(SC_DEBUG1 + 2), -1);
  EXPECT_EQ(SC_GET_TEXT(SC_SYSTEM_DESCRIPTION), "A system");
  EXPECT_EQ(SC_GET_TEXT(SC_JQTCP_NAME), "$JQTCP");

  const char* tn[] = {"TCPIP-THREADS"};
  const char* tv[] = {"300"};
  n = PLAT_BUILD_PARAM_MSG(msg, 1, tn, tv);
  INITIALIZE_PARAM(msg, static_cast<int16_t>(n));
  CONFIG_NORMALIZE_REST();
  // As a PARAM, 300 ends at the maximum of 250 once normalised, whereas the configuration line
  // "tcpip-threads 300" is refused outright.
  EXPECT_EQ(SC_GET16(SC_TCPIP_THREADS), 250);
}

TEST_F(Config, FileWithABadLineNamesTheLine) {
  node.write_file("vol/DATA/KAVO/CONF", "interval 10\n  Priority-EMS 200\ninterval 20\n");
  std::string message;
  EXPECT_EQ(CONFIG_FILE_READ_CHECK("$DATA.KAVO.CONF", 15, &message), 1);
  // The message quotes the line as written, with its leading blanks and mixed case. The 15 passed
  // above is the length of the file name.
  EXPECT_EQ(message, "Line of data in Config file bad :   Priority-EMS 200");
  EXPECT_EQ(CONFIG_FILE_READ_CHECK("$DATA.KAVO.NONE", 15, &message), 1);
  EXPECT_NE(message.find("UNABLE TO OPEN FILE"), std::string::npos);
}

TEST_F(Config, IntervalAndPriorityNormalisation) {
  struct {
    // Values between permitted intervals go down, not to the nearest: 6700 becomes 6000 and 20000
    // becomes 18000. Zero and negative values fall back to 1000.
    int32_t in, out;
  } intervals[] = {{500, 500}, {1500, 1000}, {20000, 18000}, {0, 1000}, {-300, 1000}, {6700, 6000}};
  for (auto c : intervals) {
    SC_PUT32(SC_INTERVAL_CS, c.in);
    CONFIG_NORMALIZE_INTERVAL();
    EXPECT_EQ(SC_GET32(SC_INTERVAL_CS), c.out) << c.in;
    EXPECT_EQ(SC_GET64(SC_INTERVAL_US), int64_t{c.out} * 10000);
  }
  SC_PUT16(SC_PRIORITY_MAIN, 200);
  SC_PUT16(SC_PRIORITY_BATCH, 150);
  // The argument acts as a ceiling for the main priority: 200 comes down to 150. Batch, at 150, is
  // then no longer below it and is set five lower, to 145.
  CONFIG_NORMALIZE_PRIORITIES(150);
  EXPECT_EQ(SC_GET16(SC_PRIORITY_MAIN), 150);
  EXPECT_EQ(SC_GET16(SC_PRIORITY_BATCH), 145) << "equal to the main priority";
  EXPECT_EQ(SC_GET16(SC_PRIORITY_COLLECTOR_MST), 149);
  EXPECT_EQ(SC_GET16(SC_PRIORITY_EMS), 91);
  // Brings batch back to its default of 90, which the last check relies on: main is raised from 5
  // to 10, and batch becomes 10 - 5 = 5.
  CONFIG_SET_DEFAULTS();
  SC_PUT16(SC_PRIORITY_MAIN, 5);
  CONFIG_NORMALIZE_PRIORITIES(150);
  EXPECT_EQ(SC_GET16(SC_PRIORITY_MAIN), 10);
  EXPECT_EQ(SC_GET16(SC_PRIORITY_BATCH), 5) << "90 is not below the main priority";
}

TEST_F(Config, HistoryLevelsNeedANameAndTenSeconds) {
  line("hst01db $DATA.H.HST01DB");
  line("hst02db $DATA.H.HST02DB");
  line("history-dump-hst02db 5");
  line("history-dump-hst03db 60");
  CONFIG_NORMALIZE_REST();
  EXPECT_EQ(SC_GET16(SC_HISTORY_LEVEL(1) + HL_ENABLED), -1);
  EXPECT_EQ(SC_GET16(SC_HISTORY_LEVEL(2) + HL_ENABLED), 0);
  EXPECT_EQ(SC_GET16(SC_HISTORY_LEVEL(3) + HL_ENABLED), 0) << "no file name";
  // One usable level is enough to switch history on as a whole.
  EXPECT_EQ(SC_GET16(SC_HISTORY_ENABLED), -1);
}

TEST_F(Config, OsVersionTextAndFlags) {
  struct {
    char letter;
    int16_t major, minor;
    const char* text;
    int16_t d48, d47, g0612, later;
  } cases[] = {
      {'Q', 6, 24, "G06.24", -1, -1, -1, -1}, {'Q', 6, 8, "G06.08", -1, -1, 0, -1},
      {'N', 46, 1, "D46.01", 0, 0, 0, 0},     {'N', 48, 0, "D48.24", -1, -1, 0, 0},
      {'L', 1, 1, "B06.01", 0, 0, 0, 0},      {'S', 1, 1, "I01.01", -1, -1, -1, -1},
  };
  for (auto& c : cases) {
    // The first three arguments stay the same for every row; only the last three vary. In the 'N',
    // 48, 0 row the expected "D48.24" shows the 24 of the fixed arguments, not the row's own minor
    // number.
    INITIALIZE_OS_VERSION_FROM('G', 6, 24, c.letter, c.major, c.minor);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(SERVER_CONFIG) + SC_OS_VERSION, 6), c.text);
    EXPECT_EQ(SC_GET16(SC_D48_OR_LATER), c.d48) << c.text;
    EXPECT_EQ(SC_GET16(SC_D47_OR_LATER), c.d47) << c.text;
    EXPECT_EQ(SC_GET16(SC_G0612_OR_LATER), c.g0612) << c.text;
    EXPECT_EQ(SC_GET16(SC_LATER_THAN_D), c.later) << c.text;
  }
}

TEST_F(Config, HelpLinesAreFramedAndOfOneWidth) {
  // An ASSERT, because with an empty table the loop below would check nothing and pass.
  ASSERT_GT(CONFIG_HELP_LINES(), 40);
  for (int i = 0; i < CONFIG_HELP_LINES(); ++i) {
    int16_t n = 0;
    std::string l(CONFIG_HELP_LINE(i, &n));
    EXPECT_EQ(n, 75);
    EXPECT_EQ(l.front(), '|');
    EXPECT_EQ(l.back(), '|');
  }
}

TEST_F(Config, GeneralStatsPageShowsCountersByTheirLow32Bits) {
  GSTATS = GSTATS_REC{};
  SC_PUT64(SC_TCPIP_WRITE_LIMIT, 300000);
  // 2^32 + 7 has 7 in its low 32 bits, and that is what the page must show.
  GSTATS.tcpip_writes = 4294967296LL + 7;
  GSTATS.tcpip_last_error = -1;
  char reply[VADARU_REPLY_LEN] = {};
  CORE_USER_PAGE_2(reply);
  auto l = [&](int k) { return std::string(VADARU_LINE(reply, k), VADARU_LINE_LEN); };
  EXPECT_EQ(std::string(reply + 68, 13), "General stats");
  EXPECT_NE(l(6).find("Write bytes per sec limit     300,000"), std::string::npos) << l(6);
  EXPECT_NE(l(7).find("TCP/IP I/O writes                  7"), std::string::npos) << l(7);
  // The error number is shown as an unsigned 16-bit value, so -1 appears as 65535.
  EXPECT_NE(l(4).find("error            65535"), std::string::npos) << l(4);
  // The same buffer is reused, so the title of the earlier page must be overwritten even for a
  // page number that has no content.
  CORE_USER_PAGE(3, reply);
  EXPECT_EQ(std::string(reply + 68, 13), "SF3-UNDEFINED");
}

}  // namespace
