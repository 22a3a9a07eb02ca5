// The history screens' test family and client: one server family in a test
// node with history on (10-second intervals of HST01DB, a daily HST02DB),
// a family without history, the burner and the tagged child the cases
// look for, the records the writer stored, and the HistoryScreensFamily
// fixture with its cases, which run in order on the one family.
#pragma once

// The server's headers come before Qt's (whose "slots" keyword they use as a name).
#include "core/tests/family_fixture.h"
#include "platform/time/time.h"

#include <QDate>
#include <QElapsedTimer>
#include <QDeadlineTimer>
#include <QFile>
#include <QLocale>
#include <QDir>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <cmath>
#include <iostream>
#include <memory>

#include "client/screens/tests/kavo_family_client.h"
#include "client/screens/tests/request_relay.h"

using namespace familytest;

namespace historyfamilytest {

// HST01DB every 10 seconds, HST02DB daily (the test tool fills it).
const std::string kConf =
    "hst01db $DATA.HIST.HST01DB\nhistory-dump-hst01db 10\nhst02db $DATA.HIST.HST02DB\nhistory-dump-hst02db 86400\n"
    "interval 10\n";
const char kDaily[] = "$DATA.HIST.HST02DB";
const char kBurner[] = "$HBRN", kNameServer[] = "$ZPNS";

// A 14-digit stamp as the screens show it: "yyyy/MM/dd hh:mm:ss".
inline QString Shown(const std::string& at) {
  if (at.size() < 14) return QString();
  return QString::fromStdString(at.substr(0, 4) + "/" + at.substr(4, 2) + "/" + at.substr(6, 2) + " " +
                                at.substr(8, 2) + ":" + at.substr(10, 2) + ":" + at.substr(12, 2));
}
// A label's or cell's number with its commas, units and blanks left out; NaN when none.
inline double Number(QString s) {
  s.remove(',').remove('%').remove("secs");
  bool ok = false;
  const double v = s.trimmed().toDouble(&ok);
  return ok ? v : NAN;
}
inline QString CpuPin(int cpu, int pin) { return QString("%1,%2").arg(cpu, 2, 10, QChar('0')).arg(pin, 5, 10, QChar('0')); }
inline std::string NameOf(const std::vector<uint8_t>& e) {
  std::string n(reinterpret_cast<const char*>(e.data()) + HP_NAME, 8);
  return n.substr(0, n.find_last_not_of(' ') + 1);
}
// One stored entity and the interval it belongs to.
struct Stored {
  std::string at;
  std::vector<uint8_t> e;
};

// A family without history, with its client behind a relay.
struct BareFamily {
  TestProcNode node{"BACKEND cpu real\nBACKEND process real\n"};
  std::string home;
  uint16_t port = 0;
  std::unique_ptr<TRequestRelay> relay;
  KavoFamilyClient kavo;
  ~BareFamily() {
    kavo.Close();
    node.stop_all();
  }
  // Its client is started, not waited for (ClientReady).
  std::string Start() {
    node.add_program("$SYSTEM.SYSTEM.JQKAVO", KAVO_JQKAVO_PATH);
    node.add_program("$SYSTEM.SYSTEM.NSKCOM", KAVO_NSKCOM_PATH);
    node.add_program("$SYSTEM.SYSTEM.TMFSERVE", KAVO_TMFSERVE_PATH);
    home = node.root() + "/home.txt";
    port = TEST_FREE_PORT();
    if (port == 0) return "no free port";
    if (!node.start_kavo(KAVO_RUN_PATH, port, home)) return "the family without history did not start: " + slurp(home);
    relay = std::make_unique<TRequestRelay>(port);
    if (relay->Port() == 0 || !kavo.Start(relay->Port(), "TEST1", false))
      return "the client of the family without history did not start";
    return std::string();
  }
  void ClientReady() { kavo.WaitForHook(); }
};

// The node with its family, the named processes and the client of every case.
struct Family {
  TestProcNode node{std::string("BACKEND cpu real\nBACKEND process real\nSET OSS-NAME-SERVERS ") + kNameServer + "\n"};
  std::string home;
  uint16_t port = 0;
  std::unique_ptr<TRequestRelay> relay;  // between the client and the family: what the client sends
  KavoFamilyClient kavo;
  int burn_cpu = 0;
  std::string failed;  // why the start went wrong, empty when it did not
  std::unique_ptr<BareFamily> bare;
  std::string bare_failed;
  // The time-of-day case's day (yyyyMMdd) and the text of its 08:00 to
  // 17:00 export, for the script case.
  std::string tod_day;
  QByteArray tod_text;
  // A host child started and stopped early on, from a program file whose
  // name holds "<b>" (a copy of sleep).
  QTemporaryDir tagged_dir{"/tmp/hbXXXXXX"};
  std::string tagged;  // its program file
  pid_t tagged_pid = -1;

  // The node's process list: cpu, pin and pid of a named process.
  bool Find(const std::string& name, int* cpu, int* pin, pid_t* pid) {
    std::string out;
    node.run(std::string("'") + KAVO_PS_PATH + "'", &out);
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream w(line);
      std::string cp, n;
      long p = 0;
      if (w >> cp >> n >> p && n == name && cp.find(',') != std::string::npos) {
        *cpu = std::stoi(cp.substr(0, cp.find(',')));
        *pin = std::stoi(cp.substr(cp.find(',') + 1));
        *pid = static_cast<pid_t>(p);
        return true;
      }
    }
    return false;
  }
  bool Run(const std::string& env, const std::string& name, int cpu) {
    return node.run(env + " '" + KAVO_RUN_PATH + "' --name '" + name + "' --cpu " + std::to_string(cpu) +
                    " '$SYSTEM.SYSTEM.IDLE'") == 0;
  }
  // Waits until the writer has stored n more CPU intervals (two minutes at most).
  bool MoreIntervals(size_t n) {
    const size_t want = cpu_records(node).size() + n;
    for (int i = 0; i < 480; ++i) {
      if (cpu_records(node).size() >= want) return true;
      sleep_s(0.25);
    }
    return false;
  }
  QElapsedTimer clock;
  // Where the time goes: each step's end, said on stdout.
  void Step(const char* what) { std::cout << "[" << clock.elapsed() / 1000.0 << " s] " << what << std::endl; }
  std::string Start() {
    clock.start();
    node.add_program("$SYSTEM.SYSTEM.JQKAVO", KAVO_JQKAVO_PATH);
    node.add_program("$SYSTEM.SYSTEM.NSKCOM", KAVO_NSKCOM_PATH);
    node.add_program("$SYSTEM.SYSTEM.TMFSERVE", KAVO_TMFSERVE_PATH);
    node.add_program("$SYSTEM.SYSTEM.IDLE", KAVO_IDLE_PATH);
    home = node.root() + "/home.txt";
    port = TEST_FREE_PORT();
    if (port == 0) return "no free port";
    // The burner's CPU: the first one this test may run on.
    cpu_set_t own;
    CPU_ZERO(&own);
    sched_getaffinity(0, sizeof own, &own);
    for (int c = 0; c < CPU_SETSIZE; ++c)
      if (CPU_ISSET(c, &own)) {
        burn_cpu = c % 16;
        break;
      }
    // The name server and the simulated OSS figures before the family starts.
    int cpu = 0, pin = 0;
    pid_t pid = 0;
    if (!Run("", kNameServer, 0) || !Find(kNameServer, &cpu, &pin, &pid)) return "no name server";
    node.write_file("measure/rates", "OSSCPU CPU=0 rate=10\nOSSNS CPU=" + std::to_string(cpu) + " PIN=" +
                                         std::to_string(pin) + " NAME=" + kNameServer + " rate=20 gauge=7\n");
    if (!node.start_kavo(KAVO_RUN_PATH, port, home, kConf)) return "the family did not start: " + slurp(home);
    Step("family started");
    if (!Run("KAVO_IDLE_BURN=100", kBurner, burn_cpu)) return "no burner";
    // The family without history and its client start while this one's
    // client starts and this family waits to store its first intervals.
    bare = std::make_unique<BareFamily>();
    bare_failed = bare->Start();
    Step("family without history started");
    relay = std::make_unique<TRequestRelay>(port);
    if (relay->Port() == 0 || !kavo.Start(relay->Port())) return "the client did not start";
    Step("client started");
    if (bare_failed.empty()) bare->ClientReady();
    Step("client of the family without history started");
    if (!kavo.HistoryListsLoaded()) return "the history lists did not load";
    Step("history lists loaded");
    // The main process stores history only from the end of its start-up
    // wait: the child starts once an interval has been stored, so that the
    // interval of its start is.
    if (!MoreIntervals(1)) return "no history intervals stored";
    Step("first interval stored");
    if (!StartTagged()) return "the tagged child did not start";
    if (!MoreIntervals(2)) return "no history intervals stored";
    StopTagged();
    if (!MoreIntervals(3)) return "no history intervals stored";
    Step("three more stored");
    return std::string();
  }
  bool StartTagged() {
    if (!tagged_dir.isValid()) return false;
    tagged = tagged_dir.filePath("<b>sleep").toStdString();
    if (!QFile::copy("/bin/sleep", QString::fromStdString(tagged))) return false;
    QFile::setPermissions(QString::fromStdString(tagged), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // It stays on one core of this test's, so the CPU it is listed under
    // holds still.
    cpu_set_t own, one;
    CPU_ZERO(&own);
    CPU_ZERO(&one);
    sched_getaffinity(0, sizeof own, &own);
    for (int c = CPU_SETSIZE - 1; c >= 0; --c)
      if (CPU_ISSET(c, &own)) {
        CPU_SET(c, &one);
        break;
      }
    tagged_pid = fork();
    if (tagged_pid == 0) {
      sched_setaffinity(0, sizeof one, &one);
      execl(tagged.c_str(), tagged.c_str(), "120", static_cast<char*>(nullptr));
      _exit(127);
    }
    return tagged_pid > 0;
  }
  void StopTagged() {
    if (tagged_pid <= 0) return;
    kill(tagged_pid, SIGKILL);
    waitpid(tagged_pid, nullptr, 0);
    tagged_pid = -1;
  }
  ~Family() { StopTagged(); }
  // The stored CPU records: by interval, by CPU.
  std::map<std::string, std::map<int, std::vector<uint8_t>>> CpusByInterval() {
    std::map<std::string, std::map<int, std::vector<uint8_t>>> out;
    for (Stored& s : Records(HK_CPU))
      if (s.e.size() >= static_cast<size_t>(HR_CPU_LENGTH)) out[s.at][be_get_i16(s.e.data(), HC_CPU)] = s.e;
    return out;
  }
  // The stored entities of one kind in HST01DB (or another database), in key order.
  std::vector<Stored> Records(int kind, const std::string& db = "$DATA.HIST.HST01DB") {
    std::vector<Stored> out;
    for (const KS_RECORD& r : ks_records(node, db))
      if (kind_of(r) == kind)
        for (std::vector<uint8_t>& e : entities_of(r)) out.push_back({interval_of(r), std::move(e)});
    return out;
  }
};
inline Family* g_family = nullptr;

class HistoryScreensFamily : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    g_family = new Family;
    g_family->failed = g_family->Start();
  }
  static void TearDownTestSuite() {
    g_family->kavo.Close();
    g_family->node.stop_all();
    delete g_family;
    g_family = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(g_family->failed.empty()) << g_family->failed; }

  Family& fam() { return *g_family; }
  KavoFamilyClient& kavo() { return g_family->kavo; }
  std::string Click(const QString& name) { return kavo().Ask("click " + name).toStdString(); }
  std::string Set(const QString& what) { return kavo().Ask("set " + what).toStdString(); }
  // Sets a screen's start pickers and presses its Request button.
  void Request(const QString& code, const QString& date, const QString& time) {
    // A click while the screen's requests still run pauses them: the page
    // shown before may still be asking for its processes.
    const QString idle = kavo().Until(code + "_RzButton_Connect text", 60000, [](const QString& v) { return v == "Request"; });
    EXPECT_EQ(idle, "Request") << code.toStdString() << " still requesting";
    EXPECT_EQ(Set(code + "_DateTimePicker_Date date " + date), "ok");
    EXPECT_EQ(Set(code + "_DateTimePicker_Time time " + time), "ok");
    EXPECT_EQ(Click(code + "_RzButton_Connect"), "ok");
  }
  static QString DateOf(const std::string& at) { return QString::fromStdString(at.substr(0, 4) + "-" + at.substr(4, 2) + "-" + at.substr(6, 2)); }
  static QString TimeOf(const std::string& at) { return QString::fromStdString(at.substr(8, 2) + ":" + at.substr(10, 2) + ":" + at.substr(12, 2)); }
  // The window panel of a screen once it shows the interval at (60 s at most).
  QString WindowShows(const QString& code, const std::string& at) {
    const QString want = Shown(at);
    const QString w = kavo().Until(code + "_Panel_Window text", 60000, [&](const QString& v) { return v.endsWith(want); });
    // What the status panel says when it does not show it.
    return w.endsWith(want) ? w : w + " (status: " + kavo().Get(code + "_Panel_Status text") + ")";
  }
  // The cases, in the order they run on the one family.
  void WithoutHistoryTheChainEndsWithEmptyListsAndNoDrillDown();
  void ListsHoldTheServersDatabasesOnceAndTheConfigButtonsAreEnabled();
  void CpuGridShowsTheStoredIntervalsRatedAndRawAndStepsThroughThem();
  void OssGridsShowTheSimulatedRecordsTheServerStored();
  void CpuDetailOfCpuZeroFromTheOldestRecordShowsItsFiguresAndProcesses();
  void ABurnerInItsCpuTopsCpuDetailAndItsNameOpensItsChart();
  void ProcessSearchFindsTheBurnersFirstIntervalAndShowsEveryProcessOfIt();
  void StartStopListsTheChildStartedAndStoppedAndPagesBothWays();
  void TheStartStopLayoutsKeepTheGroupsInsideTheSubPageAtEverySize();
  void ScreenExportsOfCpuRecordsMatchTheStoredRecordsBeforeTheStop();
  void TheDailyDatabasesNewestDayAndALongExportCutOffByClear();
  void TimeOfDayLimitsWriteTheStoredRecordsInsideThemOnly();
  void AScriptSavedFromThePanelExportsThePagesRowsAndAnUnknownSystemFails();
  ::testing::AssertionResult Shows(const QString& code, const std::string& at) {
    const QString w = WindowShows(code, at);
    if (w.endsWith(Shown(at))) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << code.toStdString() << " shows \"" << w.toStdString() << "\", not " << at;
  }
  // The grid's data rows once there are n of them (30 s at most).
  int UntilRows(const QString& grid, int n) {
    int rows = 0;
    for (int i = 0; i < 150; ++i) {
      rows = kavo().Rows(grid) - 1;
      if (rows == n) break;
      QThread::msleep(200);
    }
    return rows;
  }
};

}  // namespace historyfamilytest
