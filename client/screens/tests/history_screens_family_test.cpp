// The built KAVO's history grid screens against the real server family in a
// test node with history on (10-second history intervals on a node clock
// four times as fast, and a daily second database): the history lists
// from 242 and 241 as the client sends them (seen through a relay), again
// after a second handshake, and against a family without history; the CPU
// grid (HC) and the OSS grids (HOC, HON) against the records the writer
// stored; CPU Detail (HD) of CPU 0 from the oldest record and of a named
// burner placed in its CPU; the Process screen's search for the burner
// (HP); Process Start/Stop (HS) with a child the test started and stopped;
// the Export Data page's CPU and process exports (text and HTML, up to the
// stop, a weekday limit, a program file holding "<b>"); and over a range
// the history test tool wrote into the daily database: Forward onto its
// newest interval, and a long export's progress, Clear in its middle and
// its " Searching Record: " text; over a day the tool wrote into the
// 10-second database: time-of-day limits, a script saved from the panel and
// run by KAVO script=NAME (the page's rows), and a script of a system not
// configured. One family and one client serve every case (the script runs
// have clients of their own); read through the automation hook. Runs alone
// (it burns a core).
// The server's headers come before Qt's (whose "slots" keyword they use as a name).
#include "core/tests/family_fixture.h"

#include <QDate>
#include <QDeadlineTimer>
#include <QFile>
#include <QLocale>
#include <QDir>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <cmath>
#include <memory>

#include "client/screens/tests/kavo_family_client.h"
#include "client/screens/tests/request_relay.h"

using namespace familytest;

namespace {

// HST01DB every 10 seconds, HST02DB daily (the test tool fills it).
const std::string kConf =
    "hst01db $DATA.HIST.HST01DB\nhistory-dump-hst01db 10\nhst02db $DATA.HIST.HST02DB\nhistory-dump-hst02db 86400\n"
    "interval 10\n";
const char kDaily[] = "$DATA.HIST.HST02DB";
const char kBurner[] = "$HBRN", kNameServer[] = "$ZPNS";

// A 14-digit stamp as the screens show it: "yyyy/MM/dd hh:mm:ss".
QString Shown(const std::string& at) {
  if (at.size() < 14) return QString();
  return QString::fromStdString(at.substr(0, 4) + "/" + at.substr(4, 2) + "/" + at.substr(6, 2) + " " +
                                at.substr(8, 2) + ":" + at.substr(10, 2) + ":" + at.substr(12, 2));
}
// A label's or cell's number with its commas, units and blanks left out; NaN when none.
double Number(QString s) {
  s.remove(',').remove('%').remove("secs");
  bool ok = false;
  const double v = s.trimmed().toDouble(&ok);
  return ok ? v : NAN;
}
QString CpuPin(int cpu, int pin) { return QString("%1,%2").arg(cpu, 2, 10, QChar('0')).arg(pin, 5, 10, QChar('0')); }
std::string NameOf(const std::vector<uint8_t>& e) {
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
  std::string Start() {
    node.add_program("$SYSTEM.SYSTEM.JQKAVO", KAVO_JQKAVO_PATH);
    node.add_program("$SYSTEM.SYSTEM.NSKCOM", KAVO_NSKCOM_PATH);
    node.add_program("$SYSTEM.SYSTEM.TMFSERVE", KAVO_TMFSERVE_PATH);
    home = node.root() + "/home.txt";
    port = TEST_FREE_PORT();
    if (port == 0) return "no free port";
    if (!node.start_kavo(KAVO_RUN_PATH, port, home)) return "the family without history did not start: " + slurp(home);
    relay = std::make_unique<TRequestRelay>(port);
    if (relay->Port() == 0 || !kavo.Start(relay->Port())) return "the client of the family without history did not start";
    return std::string();
  }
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
  std::string Start() {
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
    if (!Run("KAVO_IDLE_BURN=100", kBurner, burn_cpu)) return "no burner";
    relay = std::make_unique<TRequestRelay>(port);
    if (relay->Port() == 0 || !kavo.Start(relay->Port())) return "the client did not start";
    // The family without history starts while this one stores its intervals.
    bare = std::make_unique<BareFamily>();
    bare_failed = bare->Start();
    if (!kavo.HistoryListsLoaded()) return "the history lists did not load";
    // The main process stores history only from the end of its start-up
    // wait: the child starts once an interval has been stored, so that the
    // interval of its start is.
    if (!MoreIntervals(1)) return "no history intervals stored";
    if (!StartTagged()) return "the tagged child did not start";
    if (!MoreIntervals(2)) return "no history intervals stored";
    StopTagged();
    if (!MoreIntervals(3)) return "no history intervals stored";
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
Family* g_family = nullptr;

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

const char* const kDbBoxes[] = {"H1_RzComboBox_db", "HD_RzComboBox_db", "HC_RzComboBox_DB",
                                "HP_RzComboBox_DB", "HOC_RzComboBox_DB", "HON_RzComboBox_DB",
                                "HS_RzComboBox_db", "HE_RzComboBox_DB", "HE_RzComboBox_Exportdb"};
const char* const kConfigButtons[] = {"H1", "HD", "HC", "HP", "HOC", "HON", "HS"};
const int kHistoryCodes[] = {243, 244, 245, 246, 327, 329};

// Where code first stands in codes, from position from on; -1 when it does not.
int IndexOf(const std::vector<int>& codes, int code, size_t from = 0) {
  for (size_t i = from; i < codes.size(); ++i)
    if (codes[i] == code) return int(i);
  return -1;
}
// The requests of a relay once the list chain has gone from 241 on to the
// spooler names (326), counted from position from (three minutes at most:
// 242 waits for a general server, slow on a loaded host).
std::vector<int> UntilTheChainEnds(TRequestRelay& relay, size_t from = 0) {
  std::vector<int> codes;
  for (int i = 0; i < 900; ++i) {
    codes = relay.OwnCodes();
    const int q241 = IndexOf(codes, 241, from);
    if (q241 >= 0 && IndexOf(codes, 326, size_t(q241)) > q241) break;
    QThread::msleep(200);
  }
  return codes;
}

void HistoryScreensFamily::WithoutHistoryTheChainEndsWithEmptyListsAndNoDrillDown() {
  ASSERT_TRUE(fam().bare_failed.empty()) << fam().bare_failed;
  BareFamily& b = *fam().bare;
  // 242 and 241 get their error replies and the chain goes on to its next
  // step, the spooler names (326).
  const std::vector<int> codes = UntilTheChainEnds(*b.relay);
  const int q242 = IndexOf(codes, 242), q241 = IndexOf(codes, 241);
  ASSERT_GE(q242, 0);
  EXPECT_GT(q241, q242);
  EXPECT_GT(IndexOf(codes, 326, size_t(std::max(q241, 0))), q241) << "the chain's next step after 241";
  for (const char* box : kDbBoxes) EXPECT_EQ(b.kavo.Get(QString(box) + " count"), "0") << box;
  for (const char* code : kConfigButtons)
    EXPECT_EQ(b.kavo.Get(QString(code) + "_Button_Config enabled"), "false") << code;
  // The drill-down from a chart's menu into page 73 does nothing.
  const QString page = b.kavo.Ask("page");
  const long sent = b.relay->Count(245);
  EXPECT_EQ(b.kavo.Ask("switchpage Switch_Page_To_HC 2004/09/25 14:30:00"), "ok");
  QThread::msleep(500);
  EXPECT_EQ(b.kavo.Ask("page"), page);
  EXPECT_EQ(b.relay->Count(245), sent);
  fam().bare.reset();
}

void HistoryScreensFamily::ListsHoldTheServersDatabasesOnceAndTheConfigButtonsAreEnabled() {
  // 242, then 241, then the spooler names, and nothing of history else.
  const std::vector<int> codes = fam().relay->OwnCodes();
  const int q242 = IndexOf(codes, 242), q241 = IndexOf(codes, 241);
  ASSERT_GE(q242, 0);
  EXPECT_GT(q241, q242);
  EXPECT_EQ(IndexOf(codes, 242, size_t(q242) + 1), -1);
  EXPECT_EQ(IndexOf(codes, 241, size_t(q241) + 1), -1);
  EXPECT_GT(IndexOf(codes, 326, size_t(std::max(q241, 0))), q241);
  for (int code : kHistoryCodes) EXPECT_EQ(IndexOf(codes, code), -1) << code;
  auto lists = [&] {
    for (const char* box : kDbBoxes) {
      SCOPED_TRACE(box);
      const QStringList items = kavo().Get(QString(box) + " items").split('|');
      // The server's databases: the interval text, then "-" (not daily) or
      // "D" (daily) and the number.
      ASSERT_EQ(items.size(), 2) << items.join('|').toStdString();
      EXPECT_TRUE(items[0].startsWith("10 Second interval   ") && items[0].endsWith("-1")) << items[0].toStdString();
      EXPECT_TRUE(items[1].endsWith("D2")) << items[1].toStdString();
      EXPECT_EQ(kavo().Get(QString(box) + " currentIndex"), "0");
    }
    for (const char* code : kConfigButtons)
      EXPECT_EQ(kavo().Get(QString(code) + "_Button_Config enabled"), "true") << code;
  };
  lists();
  // A second handshake in the same connection: the chain again, no duplicates.
  const long before = fam().relay->Count(201);
  EXPECT_EQ(kavo().Ask("handshake"), "ok");
  const std::vector<int> again = UntilTheChainEnds(*fam().relay, codes.size());
  EXPECT_EQ(fam().relay->Count(201), before + 1);
  const int h = IndexOf(again, 201, codes.size());
  ASSERT_GE(h, 0);
  EXPECT_GT(IndexOf(again, 241, size_t(h)), IndexOf(again, 242, size_t(h)));
  EXPECT_GE(IndexOf(again, 242, size_t(h)), 0);
  ASSERT_TRUE(kavo().HistoryListsLoaded());
  lists();
}

void HistoryScreensFamily::CpuGridShowsTheStoredIntervalsRatedAndRawAndStepsThroughThem() {
  EXPECT_EQ(Click("Main_TabSheet_History"), "ok");
  EXPECT_EQ(Click("History_TabSheet_CPU"), "ok");
  auto stored = fam().CpusByInterval();
  ASSERT_GE(stored.size(), 3u);
  const std::string oldest = stored.begin()->first, next = std::next(stored.begin())->first;
  Request("HC", "2000-01-01", "00:00:00");
  const QString window = WindowShows("HC", oldest);
  ASSERT_TRUE(window.endsWith(Shown(oldest))) << window.toStdString();
  EXPECT_TRUE(window.contains(" over 10 Second interval at ")) << window.toStdString();
  const QString day = QLocale::c().dayName(QDate::fromString(DateOf(oldest), Qt::ISODate).dayOfWeek());
  EXPECT_TRUE(window.contains(day)) << window.toStdString();
  const auto& cpus = stored[oldest];
  ASSERT_EQ(UntilRows("HC_KavoGrid", int(std::min<size_t>(cpus.size(), 16))), int(cpus.size()));
  // Busy rated (percent of the interval) and raw (seconds), page faults raw.
  for (bool rated : {true, false}) {
    EXPECT_EQ(Set(QString("HC_CheckBox_Rated checked ") + (rated ? "true" : "false")), "ok");
    for (int row = 1; row <= int(cpus.size()); ++row) {
      const int cpu = kavo().Cell("HC_KavoGrid", 0, row).trimmed().toInt();
      SCOPED_TRACE("CPU " + std::to_string(cpu) + (rated ? " rated" : " raw"));
      ASSERT_TRUE(cpus.count(cpu));
      const std::vector<uint8_t>& e = cpus.at(cpu);
      const double busy = double(be_get_i64(e.data(), HC_BUSY)), elapsed = double(be_get_i64(e.data(), HC_ELAPSED));
      ASSERT_GT(elapsed, 0);
      const double shown = Number(kavo().Cell("HC_KavoGrid", 1, row));
      if (rated) {
        EXPECT_NEAR(shown, busy * 100 / elapsed, 0.006);
      } else {
        EXPECT_NEAR(shown, busy / 1e6, 1e-6);
        EXPECT_EQ(Number(kavo().Cell("HC_KavoGrid", 7, row)), double(be_get_i64(e.data(), HC_PAGE_FAULTS)));
      }
    }
  }
  EXPECT_EQ(Set("HC_CheckBox_Rated checked true"), "ok");
  // Forward: the next interval; Backward twice: the oldest, then nothing.
  EXPECT_EQ(Click("HC_BitBtn_Forward"), "ok");
  EXPECT_TRUE(Shows("HC", next));
  EXPECT_EQ(Click("HC_BitBtn_Back"), "ok");
  EXPECT_TRUE(Shows("HC", oldest));
  EXPECT_EQ(Click("HC_BitBtn_Back"), "ok");
  EXPECT_EQ(kavo().Until("HC_Panel_Status text", 30000, [](const QString& v) { return v == " No Records found"; }),
            " No Records found");
  EXPECT_EQ(kavo().Get("HC_Panel_Status kavoRed"), "true");
  EXPECT_EQ(kavo().Get("HC_BitBtn_Back enabled"), "true");
  EXPECT_EQ(kavo().Get("HC_BitBtn_Forward enabled"), "true");
}

void HistoryScreensFamily::OssGridsShowTheSimulatedRecordsTheServerStored() {
  EXPECT_EQ(Click("Main_TabSheet_History"), "ok");
  struct {
    const char* code;
    const char* sheet;
    int kind;
  } grids[] = {{"HOC", "History_TabSheet_OssCpu", HK_OSSCPU}, {"HON", "History_TabSheet_OSSNS", HK_OSSNS}};
  for (const auto& g : grids) {
    SCOPED_TRACE(g.code);
    const std::vector<Stored> stored = fam().Records(g.kind);
    ASSERT_FALSE(stored.empty()) << "no records of the simulated backend stored";
    const std::string oldest = stored.front().at;
    int in_oldest = 0;
    for (const Stored& s : stored) in_oldest += s.at == oldest;
    EXPECT_EQ(Click(g.sheet), "ok");
    Request(g.code, "2000-01-01", "00:00:00");
    EXPECT_TRUE(Shows(g.code, oldest));
    const QString grid = QString(g.code) + "_KavoGrid";
    ASSERT_EQ(UntilRows(grid, in_oldest), in_oldest);
    if (g.kind == HK_OSSNS) {
      bool named = false;
      for (int c = 0; c < 3; ++c) named = named || kavo().Cell(grid, c, 1).trimmed() == kNameServer;
      EXPECT_TRUE(named) << "the name server's row";
    }
  }
}

// The stored processes of one interval (and CPU, -1 all).
std::vector<std::vector<uint8_t>> ProcessesOf(const std::vector<Stored>& procs, const std::string& at, int cpu) {
  std::vector<std::vector<uint8_t>> out;
  for (const Stored& s : procs)
    if (s.at == at && (cpu < 0 || be_get_i16(s.e.data(), HP_CPU) == cpu)) out.push_back(s.e);
  return out;
}

void HistoryScreensFamily::CpuDetailOfCpuZeroFromTheOldestRecordShowsItsFiguresAndProcesses() {
  EXPECT_EQ(Click("Main_TabSheet_History"), "ok");
  EXPECT_EQ(Click("History_TabSheet_Detail"), "ok");
  // CPU 0, or the first CPU that has processes stored in its oldest
  // interval (a test bound to other cores may leave CPU 0 without any).
  const std::vector<Stored> procs = fam().Records(HK_PROCESS);
  std::map<std::string, std::vector<uint8_t>> cpu0;
  int k = 0;
  for (int c = 0; c < 16; ++c) {
    std::map<std::string, std::vector<uint8_t>> of_c;
    for (Stored& s : fam().Records(HK_CPU))
      if (s.e.size() >= static_cast<size_t>(HR_CPU_LENGTH) && be_get_i16(s.e.data(), HC_CPU) == c) of_c[s.at] = s.e;
    if (of_c.size() < 2) continue;
    if (cpu0.empty() || !ProcessesOf(procs, of_c.begin()->first, c).empty()) cpu0 = of_c, k = c;
    if (!ProcessesOf(procs, of_c.begin()->first, c).empty()) break;
  }
  ASSERT_GE(cpu0.size(), 2u);
  const std::string oldest = cpu0.begin()->first, next = std::next(cpu0.begin())->first;
  const QString title = "CPU " + QString::number(k);
  EXPECT_EQ(Set("HD_RzSpinEdit_CPU value " + QString::number(k)), "ok");
  Request("HD", "2000-01-01", "00:00:00");
  const QString window = WindowShows("HD", oldest);
  ASSERT_TRUE(window.endsWith(Shown(oldest))) << window.toStdString() << " wanted " << oldest;
  const std::vector<std::vector<uint8_t>> mine = ProcessesOf(procs, oldest, k);
  ASSERT_EQ(UntilRows("HD_KavoGrid", int(mine.size())), int(mine.size()));
  std::set<QString> want, shown;
  for (const std::vector<uint8_t>& e : mine) want.insert(CpuPin(be_get_i16(e.data(), HP_CPU), be_get_i16(e.data(), HP_PIN)));
  for (int row = 1; row <= int(mine.size()); ++row) shown.insert(kavo().Cell("HD_KavoGrid", 1, row).trimmed());
  EXPECT_EQ(shown, want) << "the processes stored for the CPU in that interval";
  // The twelve labels, rated by the interval's elapsed time, then raw: the
  // times in seconds (a percentage rated), the counts (per second rated),
  // the gauges as the average of the interval's samples either way.
  const std::vector<uint8_t>& c = cpu0[oldest];
  const double elapsed = double(be_get_i64(c.data(), HC_ELAPSED)) / 1e6;
  const double samples = double(be_get_i32(c.data(), HC_SAMPLE_COUNT));
  ASSERT_GT(elapsed, 0);
  ASSERT_GT(samples, 0);
  enum Kind { Time, Count, Gauge };
  const struct {
    const char* label;
    int at;
    Kind kind;
  } labels[] = {{"Busy", HC_BUSY, Time},
                {"Interupt", HC_INTERRUPT, Time},
                {"Idle", HC_IDLE, Time},
                {"FreePages", HC_MEMORY_FREE, Gauge},
                {"CurLocks", HC_MEMORY_LOCKED, Gauge},
                {"PageFaults", HC_PAGE_FAULTS, Count},
                {"Pressure", HC_MEMORY_PRESSURE, Gauge},
                {"Created", HC_PROCESSES_CREATED, Count},
                {"Deleted", HC_PROCESSES_DELETED, Count},
                {"DiskIO", HC_DISK_IOS, Count},
                {"CacheHits", HC_DISK_CACHE_HITS, Count},
                {"Dispatches", HC_DISPATCHES, Count}};
  auto check_labels = [&](bool rated) {
    for (const auto& l : labels) {
      SCOPED_TRACE(std::string(l.label) + (rated ? " rated" : " raw"));
      const QString text = kavo().Get(QString("HD_RzLabel_") + l.label + " text");
      const double stored = double(be_get_i64(c.data(), size_t(l.at)));
      switch (l.kind) {
        case Time:
          if (rated) {
            EXPECT_NEAR(Number(text), stored / 1e6 * 100 / elapsed, 0.006) << text.toStdString();
          } else {
            EXPECT_NEAR(Number(text), stored / 1e6, 1e-6) << text.toStdString();
            EXPECT_TRUE(text.endsWith(" secs")) << text.toStdString();  // the hook's answer is trimmed
          }
          break;
        case Count:
          if (rated)
            EXPECT_NEAR(Number(text), stored / elapsed, 0.006) << text.toStdString();
          else
            EXPECT_EQ(Number(text), stored) << text.toStdString();
          break;
        case Gauge: EXPECT_NEAR(Number(text), stored / samples, 1.0) << text.toStdString(); break;
      }
    }
  };
  EXPECT_EQ(kavo().Get("HD_GroupBox_CPU title"), title);
  check_labels(true);
  const long asked245 = fam().relay->Count(245), asked246 = fam().relay->Count(246);
  EXPECT_EQ(Set("HD_CheckBox_Rated checked false"), "ok");
  check_labels(false);
  EXPECT_EQ(Set("HD_CheckBox_Rated checked true"), "ok");
  check_labels(true);
  EXPECT_EQ(fam().relay->Count(245), asked245) << "rated and raw without a new request";
  EXPECT_EQ(fam().relay->Count(246), asked246);
  // Forward: the next interval of that CPU.
  EXPECT_EQ(Click("HD_BitBtn_Forward"), "ok");
  EXPECT_TRUE(Shows("HD", next));
  EXPECT_EQ(kavo().Get("HD_GroupBox_CPU title"), title);
}

// The stored records of the burner, oldest first.
std::vector<Stored> BurnerRecords(const std::vector<Stored>& procs) {
  std::vector<Stored> out;
  for (const Stored& s : procs)
    if (NameOf(s.e) == kBurner && be_get_i64(s.e.data(), HP_ELAPSED) > 0) out.push_back(s);
  return out;
}

void HistoryScreensFamily::ABurnerInItsCpuTopsCpuDetailAndItsNameOpensItsChart() {
  EXPECT_EQ(Click("Main_TabSheet_History"), "ok");
  EXPECT_EQ(Click("History_TabSheet_Detail"), "ok");
  const std::vector<Stored> procs = fam().Records(HK_PROCESS);
  const std::vector<Stored> burns = BurnerRecords(procs);
  ASSERT_FALSE(burns.empty()) << "the burner is in no stored interval";
  // An interval of the middle: the writer has long finished it.
  const Stored& b = burns[burns.size() / 2];
  const int cpu = be_get_i16(b.e.data(), HP_CPU);
  EXPECT_EQ(cpu, fam().burn_cpu);
  EXPECT_EQ(Set("HD_RzSpinEdit_CPU value " + QString::number(cpu)), "ok");
  Request("HD", DateOf(b.at), TimeOf(b.at));
  ASSERT_TRUE(Shows("HD", b.at));
  const std::vector<std::vector<uint8_t>> mine = ProcessesOf(procs, b.at, cpu);
  ASSERT_EQ(UntilRows("HD_KavoGrid", int(mine.size())), int(mine.size()));
  // Sorted by busy, the burner with its CPU,PIN and its stored busy.
  int at = -1;
  double before = 1e9;
  for (int row = 1; row <= int(mine.size()); ++row) {
    const double busy = Number(kavo().Cell("HD_KavoGrid", 2, row));
    EXPECT_LE(busy, before + 1e-9) << "row " << row;
    before = busy;
    if (kavo().Cell("HD_KavoGrid", 0, row).trimmed() == kBurner) at = row;
  }
  ASSERT_GT(at, 0);
  EXPECT_EQ(kavo().Cell("HD_KavoGrid", 1, at).trimmed(), CpuPin(cpu, be_get_i16(b.e.data(), HP_PIN)));
  const double share = double(be_get_i64(b.e.data(), HP_BUSY)) * 100 / double(be_get_i64(b.e.data(), HP_ELAPSED));
  EXPECT_NEAR(Number(kavo().Cell("HD_KavoGrid", 2, at)), share, 0.0002);
  double busiest = 0;
  for (const std::vector<uint8_t>& e : mine)
    busiest = std::max(busiest, double(be_get_i64(e.data(), HP_BUSY)) * 100 / double(be_get_i64(e.data(), HP_ELAPSED)));
  // At the top, unless a process as busy shares it: busy times count in
  // clock ticks, and two processes sharing one busy core often have the
  // same count.
  if (share >= busiest) {
    for (int row = 1; row < at; ++row)
      EXPECT_EQ(kavo().Cell("HD_KavoGrid", 2, row), kavo().Cell("HD_KavoGrid", 2, at))
          << "row " << row << " above the busiest process stored for its CPU";
  }
  // A left click on its name: the chart page for that process at the interval shown.
  EXPECT_EQ(kavo().Ask(QString("leftclick HD_KavoGrid 0 %1").arg(at)), "ok");
  EXPECT_EQ(kavo().Ask("page"), "ok 71");
  EXPECT_EQ(kavo().Get("H1_Edit_Title text"), QString("Chart for Process Busy for ") + kBurner) << "the chart of that process";
  EXPECT_TRUE(kavo().Get("H1_DateTimePicker_Date date").startsWith(DateOf(b.at)));
  EXPECT_TRUE(kavo().Get("H1_DateTimePicker_Time time").startsWith(TimeOf(b.at)));
  EXPECT_EQ(Click("H1_Button_Clear"), "ok");
}

void HistoryScreensFamily::ProcessSearchFindsTheBurnersFirstIntervalAndShowsEveryProcessOfIt() {
  EXPECT_EQ(Click("Main_TabSheet_History"), "ok");
  EXPECT_EQ(Click("History_TabSheet_Process"), "ok");
  const std::vector<Stored> procs = fam().Records(HK_PROCESS);
  std::string first;
  for (const Stored& s : procs)
    if (NameOf(s.e) == kBurner && (first.empty() || s.at < first)) first = s.at;
  ASSERT_FALSE(first.empty()) << "the burner is in no stored interval";
  EXPECT_EQ(Set("HP_RzCheckBox_ProcExists checked true"), "ok");
  EXPECT_EQ(Set(QString("HP_RzComboBox_ProcName currentText ") + QString(kBurner).toLower()), "ok");
  Request("HP", "2000-01-01", "00:00:00");
  ASSERT_TRUE(Shows("HP", first));
  const std::vector<std::vector<uint8_t>> all = ProcessesOf(procs, first, -1);
  ASSERT_EQ(UntilRows("HP_KavoGrid", int(all.size())), int(all.size()));
  std::set<QString> want, shown;
  for (const std::vector<uint8_t>& e : all) want.insert(CpuPin(be_get_i16(e.data(), HP_CPU), be_get_i16(e.data(), HP_PIN)));
  for (int row = 1; row <= int(all.size()); ++row) shown.insert(kavo().Cell("HP_KavoGrid", 1, row).trimmed());
  EXPECT_EQ(shown, want) << "every process stored in that interval";
  // A name that never ran.
  EXPECT_EQ(Set("HP_RzComboBox_ProcName currentText $NEVER"), "ok");
  EXPECT_EQ(Click("HP_RzButton_Connect"), "ok");
  const QString none = kavo().Until("HP_Panel_Window text", 60000, [](const QString& v) { return v.contains("No $NEVER"); });
  EXPECT_TRUE(none.startsWith(" No $NEVER Records found since DateTime of ")) << none.toStdString();
  EXPECT_EQ(kavo().Cell("HP_KavoGrid", 1, 1).trimmed(), "");
  EXPECT_EQ(Set("HP_RzCheckBox_ProcExists checked false"), "ok");
}

void HistoryScreensFamily::ScreenExportsOfCpuRecordsMatchTheStoredRecordsBeforeTheStop() {
  EXPECT_EQ(Click("Main_TabSheet_History"), "ok");
  EXPECT_EQ(Click("History_TabSheet_Export"), "ok");
  auto stored = fam().CpusByInterval();
  ASSERT_GE(stored.size(), 4u);
  // From the second interval to the start of the fourth: that one is not written.
  auto it = std::next(stored.begin());
  std::string from = it->first, stop = std::next(it, 2)->first;
  std::map<std::pair<std::string, int>, long long> want;
  for (; it->first < stop; ++it)
    for (const auto& [cpu, e] : it->second) want[{it->first, cpu}] = be_get_i64(e.data(), HC_PAGE_FAULTS);
  // An export of the page: its file once the status says it is written.
  auto run = [&](const QString& file, bool html, bool rated, const QString& kind = "HE_RadioButton_Cpu") {
    const QString out = kavo().dir.filePath(file);
    EXPECT_EQ(kavo().Ask("exportfile " + out), "ok");
    EXPECT_EQ(Click(kind), "ok");
    EXPECT_EQ(Click(html ? "HE_RzRadioButton_HTML" : "HE_RzRadioButton_TabDelimited"), "ok");
    EXPECT_EQ(Set(QString("HE_CheckBox_ExportRated checked ") + (rated ? "true" : "false")), "ok");
    EXPECT_EQ(Set("HE_DateTimePicker_ExportStartDate date " + DateOf(from)), "ok");
    EXPECT_EQ(Set("HE_DateTimePicker_ExportStartTime time " + TimeOf(from)), "ok");
    EXPECT_EQ(Set("HE_DateTimePicker_ExportStopDate date " + DateOf(stop)), "ok");
    EXPECT_EQ(Set("HE_DateTimePicker_ExportStopTime time " + TimeOf(stop)), "ok");
    EXPECT_EQ(Click("HE_RzButton_Export"), "ok");
    const QString done = " Export finished to " + out;
    EXPECT_EQ(kavo().Until("HE_Panel_Status text", 60000, [&](const QString& v) { return v == done; }), done);
    QFile f(out);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  };
  // Raw text: one row per stored record of the range, CR LF line ends.
  const QByteArray text = run("cpu.txt", false, false);
  ASSERT_TRUE(text.endsWith("\r\n"));
  QList<QByteArray> lines = text.split('\n');
  lines.removeLast();
  ASSERT_FALSE(lines.isEmpty());
  EXPECT_TRUE(lines[0].startsWith("System(non-rated)\tDate\tTime\tLCT/GMT\tCPU\tBusy Time\t")) << lines[0].toStdString();
  std::map<std::pair<std::string, int>, long long> written;
  for (int i = 1; i < lines.size(); ++i) {
    ASSERT_TRUE(lines[i].endsWith('\r'));
    const QList<QByteArray> c = lines[i].chopped(1).split('\t');
    ASSERT_GE(c.size(), 11) << lines[i].toStdString();
    const std::string at = (QByteArray(c[1]).replace("/", "") + QByteArray(c[2]).replace(":", "")).toStdString();
    EXPECT_TRUE(written.insert({{at, c[4].toInt()}, QByteArray(c[10]).replace(",", "").toLongLong()}).second) << at;
  }
  EXPECT_EQ(written, want) << "the rows are the stored records from the start up to the stop, page faults raw";
  // HTML, rated: one table, a row per record and the header.
  const QByteArray html = run("cpu.html", true, true);
  EXPECT_TRUE(html.startsWith("<table border=1>\r\n")) << html.left(80).toStdString();
  EXPECT_EQ(html.count("<table"), 1);
  EXPECT_EQ(html.count(" <tr>\r\n"), qsizetype(want.size() + 1));
  // The processes of the tagged child's intervals, as HTML: its program
  // file's "<b>" stands escaped.
  std::set<std::string> tagged_at;
  for (const Stored& p : fam().Records(HK_PROCESS)) {
    const int n = be_get_i16(p.e.data(), HP_PROGRAM_FILE);
    const std::string program(reinterpret_cast<const char*>(p.e.data()) + HP_PROGRAM_FILE + 2,
                              size_t(std::clamp(n, 0, 47)));
    if (program == fam().tagged) tagged_at.insert(p.at);
  }
  ASSERT_FALSE(tagged_at.empty()) << "the tagged child " << fam().tagged << " is in no stored interval";
  // The child's last interval may be newer than the CPU records read above
  // (a loaded host's process collector lags): the stop needs one after it.
  if (stored.upper_bound(*tagged_at.rbegin()) == stored.end()) {
    fam().MoreIntervals(1);
    stored = fam().CpusByInterval();
  }
  auto after = stored.upper_bound(*tagged_at.rbegin());
  ASSERT_NE(after, stored.end());
  from = *tagged_at.begin();
  stop = after->first;
  EXPECT_EQ(Set("HE_CheckBox_AllCPU checked true"), "ok");
  EXPECT_EQ(Set("HE_CheckBox_AllProcess checked true"), "ok");
  const QByteArray procs = run("procs.html", true, false, "HE_RadioButton_Process");
  EXPECT_EQ(procs.count("<table"), 1);
  EXPECT_TRUE(procs.contains("&lt;b&gt;sleep")) << procs.left(2000).toStdString();
  EXPECT_FALSE(procs.contains("<b>sleep")) << "the program file's text is never markup";
  // A weekday limit without the range's day: nothing but the header.
  EXPECT_EQ(Click("HE_RzCheckBox_SetLimits"), "ok");
  ASSERT_EQ(kavo().Get("HE_CheckBox_AllDays checked"), "true");
  EXPECT_EQ(Click("HE_CheckBox_AllDays"), "ok");  // off: each day can be unchecked
  static const char* kDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
  const int day = QDate::fromString(DateOf(from), Qt::ISODate).dayOfWeek();
  EXPECT_EQ(Set(QString("HE_CheckBox_") + kDays[day - 1] + " checked false"), "ok");
  const QByteArray none = run("none.txt", false, false);
  EXPECT_EQ(none.count('\n'), 1) << none.toStdString();
  EXPECT_EQ(Click("HE_Button_Clear"), "ok");
}

// The program file of a stored process record.
std::string ProgramOf(const std::vector<uint8_t>& e) {
  const int n = be_get_i16(e.data(), HP_PROGRAM_FILE);
  return std::string(reinterpret_cast<const char*>(e.data()) + HP_PROGRAM_FILE + 2, size_t(std::clamp(n, 0, 47)));
}

// The time of an HS First or Last panel ("First= yyyy/MM/dd hh:mm:ss").
QString When(const QString& panel) { return panel.mid(panel.indexOf('=') + 2); }

// One row of an HS list: its time, CPU and PIN, and its object.
struct HsRow {
  QString time;
  int cpu = -1, pin = -1;
  QString object;
  bool operator<(const HsRow& o) const { return std::tie(time, cpu, pin) < std::tie(o.time, o.cpu, o.pin); }
};

void HistoryScreensFamily::StartStopListsTheChildStartedAndStoppedAndPagesBothWays() {
  EXPECT_EQ(Click("Main_TabSheet_History"), "ok");
  EXPECT_EQ(Click("History_TabSheet_StartStop"), "ok");
  // The tagged child: the interval it started in and the one it stopped in.
  std::string started_at, stopped_at, seen;
  for (const Stored& p : fam().Records(HK_PROCESS)) {
    // Its own program file: another run of this test on the host has a child of the same name.
    if (ProgramOf(p.e) != fam().tagged) continue;
    const uint16_t fl = be_get_u16(p.e.data(), HP_FLAGS);
    char line[120];
    std::snprintf(line, sizeof line, " %s:%04x:%lld", p.at.c_str(), fl, (long long)be_get_i64(p.e.data(), HP_CREATION_TIME));
    seen += line;
    if ((fl & HPF_STARTED) && started_at.empty()) started_at = p.at;
    if (fl & HPF_STOPPED) stopped_at = p.at;
  }
  ASSERT_FALSE(stopped_at.empty()) << "the tagged child's stop is not stored:" << seen;
  ASSERT_FALSE(started_at.empty()) << "the tagged child's start is not stored:" << seen;
  // A tall window: more rows fit the lists than they hold.
  EXPECT_EQ(kavo().Ask("resize 1000 2600"), "ok");
  auto rows_of = [&](const QString& grid) {
    std::vector<HsRow> out;
    const int n = kavo().Rows(grid);
    for (int r = 0; r < n; ++r) {
      HsRow row;
      row.time = kavo().Cell(grid, 0, r).trimmed();
      const QStringList cp = kavo().Cell(grid, 1, r).trimmed().split(',');
      if (cp.size() == 2) row.cpu = cp[0].trimmed().toInt(), row.pin = cp[1].trimmed().toInt();
      row.object = kavo().Cell(grid, 6, r).trimmed();
      out.push_back(row);
    }
    return out;
  };
  // A page once its First panel shows it (the request cleared it first).
  struct Page {
    std::vector<HsRow> started, stopped;
    QString first, last;
  };
  auto page = [&] {
    Page p;
    p.first = kavo().Until("HS_Panel_FirstRec text", 60000, [](const QString& v) { return v.startsWith("First= "); });
    p.last = kavo().Get("HS_Panel_LastRec text");
    p.started = rows_of("HS_StringAlignGrid_Start");
    p.stopped = rows_of("HS_StringAlignGrid_Stop");
    return p;
  };
  Request("HS", DateOf(started_at), TimeOf(started_at));
  const Page first = page();
  ASSERT_TRUE(first.first.startsWith("First= ")) << first.first.toStdString();
  // The request asks for what the lists hold at most, and they hold no more.
  const std::string q = fam().relay->LastOwn(246);
  ASSERT_GT(q.size(), 34u);
  EXPECT_LE(std::stoi(q.substr(30, 4)), 80) << q.substr(30, 4);
  EXPECT_LE(first.started.size(), 40u);
  EXPECT_LE(first.stopped.size(), 40u);
  // The page starts at the request's start, the child's start interval: a
  // process's start or stop lies in the sampling period before the sample
  // that saw it, so a time shown lies at most one interval before its interval.
  const auto before = [](const std::string& at) {
    return QDateTime::fromString(Shown(at), "yyyy/MM/dd hh:mm:ss").addSecs(-10).toString("yyyy/MM/dd hh:mm:ss");
  };
  EXPECT_GE(When(first.first), before(started_at)) << first.first.toStdString();
  EXPECT_LE(When(first.first), When(first.last)) << first.last.toStdString();
  // The child in both lists, with its start and its stop time in the intervals stored.
  // Times of the node's clock, by the interval the server stored them in.
  auto in_interval = [](const QString& t, const std::string& at) {
    const QDateTime s = QDateTime::fromString(Shown(at), "yyyy/MM/dd hh:mm:ss");
    const QDateTime x = QDateTime::fromString(t, "yyyy/MM/dd hh:mm:ss");
    return x.isValid() && x >= s.addSecs(-10) && x <= s.addSecs(10);
  };
  const QString tagged = QString::fromStdString(fam().tagged);
  auto child = [&](const std::vector<HsRow>& rows) {
    for (const HsRow& r : rows)
      if (r.object == tagged) return r;
    return HsRow{};
  };
  const HsRow began = child(first.started);
  ASSERT_FALSE(began.time.isEmpty()) << "the child is not in the STARTED list from its start interval on";
  EXPECT_TRUE(in_interval(began.time, started_at)) << began.time.toStdString() << " vs " << started_at;
  HsRow ended = child(first.stopped);
  // The stop may lie pages further on (every process of the host that
  // started or stopped meanwhile is listed): Forward until a page starts
  // after the stop's interval.
  Page next = first;
  const QString stop_end = QDateTime::fromString(Shown(stopped_at), "yyyy/MM/dd hh:mm:ss").addSecs(10).toString("yyyy/MM/dd hh:mm:ss");
  int pages = 1;
  // The pages walked, for a failure: their panels, list sizes, request
  // start and stopped rows (the child's marked "*").
  std::string trail;
  auto note = [&](const Page& p) {
    const std::string q = fam().relay->LastOwn(246);
    trail += "\n  page " + p.first.toStdString() + " " + p.last.toStdString() + ", " + std::to_string(p.started.size()) +
             " started, " + std::to_string(p.stopped.size()) + " stopped, asked from " +
             (q.size() >= 214 ? q.substr(200, 14) : "?") + ":";
    for (const HsRow& r : p.stopped)
      trail += " " + r.time.toStdString() + "/" + std::to_string(r.cpu) + "," + std::to_string(r.pin) +
               (r.object == tagged ? "*" : "");
  };
  note(first);
  for (; pages < 60 && ended.time.isEmpty() && When(next.first) <= stop_end; ++pages) {
    EXPECT_EQ(Click("HS_BitBtn_Forward"), "ok");
    next = page();
    note(next);
    ended = child(next.stopped);
  }
  // Pages go by interval and hold Page_Rows of each list: a stop that comes
  // after a full list's worth of starts or stops inside its own interval (in
  // the order the server reads them, the stored order) is on no page, and
  // Forward goes on from the next interval. A busy host has such bursts:
  // another test's family starting or stopping.
  const int page_rows = std::stoi(q.substr(30, 4)) / 2;
  int new_before = 0, gone_before = 0;
  bool reachable = true;
  for (const Stored& p : fam().Records(HK_PROCESS)) {
    if (p.at != stopped_at) continue;
    const uint16_t fl = be_get_u16(p.e.data(), HP_FLAGS);
    if ((fl & (HPF_STARTED | HPF_STOPPED)) == 0) continue;
    if (ProgramOf(p.e) == fam().tagged && (fl & HPF_STOPPED)) break;
    new_before += (fl & HPF_NEW) != 0;
    gone_before += (fl & HPF_GONE) != 0;
    if (new_before >= page_rows || gone_before >= page_rows) reachable = false;
  }
  if (reachable) {
    ASSERT_FALSE(ended.time.isEmpty()) << "the child is not in the STOPPED list (" << pages << " pages, the last "
                                       << next.first.toStdString() << " " << next.last.toStdString() << ", stopped in "
                                       << stopped_at << ")" << seen << trail;
    EXPECT_TRUE(in_interval(ended.time, stopped_at)) << ended.time.toStdString() << " vs " << stopped_at;
    EXPECT_EQ(ended.cpu * 100000 + ended.pin, began.cpu * 100000 + began.pin) << "the same process";
  } else {
    // The walk still goes on past the stop's interval.
    std::cout << "[ NOTE ] the child's stop follows " << new_before << " starts and " << gone_before
              << " stops in its interval " << stopped_at << ": no page holds it" << trail << std::endl;
    EXPECT_GT(When(next.first), stop_end) << trail;
  }
  // Forward then Backward: each reaches records the page before did not show.
  auto all = [](const Page& p) {
    std::set<HsRow> s(p.started.begin(), p.started.end());
    s.insert(p.stopped.begin(), p.stopped.end());
    return s;
  };
  // Forward asks from one second after the last time shown, or, when a full
  // list cut the page inside an interval (a busy host), from that interval,
  // whose records after the cut are not shown yet: never after the last
  // time shown.
  EXPECT_EQ(Click("HS_BitBtn_Forward"), "ok");
  const Page fwd = page();
  const std::string qf = fam().relay->LastOwn(246);
  ASSERT_GT(qf.size(), 222u);
  const QDateTime after = QDateTime::fromString(When(next.last), "yyyy/MM/dd hh:mm:ss").addSecs(1);
  const bool cut = next.started.size() == 40 || next.stopped.size() == 40;
  if (cut)
    EXPECT_LE(qf.substr(200, 14), after.toString("yyyyMMddhhmmss").toStdString()) << next.last.toStdString();
  else
    EXPECT_EQ(qf.substr(200, 14), after.toString("yyyyMMddhhmmss").toStdString()) << next.last.toStdString();
  EXPECT_EQ(qf[221], '2') << "forward";
  // It shows records the page before did not, or none at the end of the data.
  bool news = false;
  for (const HsRow& r : all(fwd)) news = news || !all(next).count(r);
  EXPECT_TRUE(news || all(fwd).empty()) << "Forward reaches records the page before did not show ("
                                        << all(fwd).size() << " rows, " << fwd.first.toStdString() << ")";
  EXPECT_EQ(Click("HS_BitBtn_Back"), "ok");
  const Page back = page();
  news = false;
  for (const HsRow& r : all(back)) news = news || !all(fwd).count(r);
  EXPECT_TRUE(news) << "Backward reaches records the Forward page did not show";
  EXPECT_LT(When(back.first), When(fwd.first));
  EXPECT_EQ(Click("HS_Button_Clear"), "ok");
}

// Where the built client draws a control: its rectangle in the window,
// whether it is shown, and its parent's name.
struct Placed {
  QRect r;
  bool shown = false;
  QString parent;
};

void HistoryScreensFamily::TheStartStopLayoutsKeepTheGroupsInsideTheSubPageAtEverySize() {
  EXPECT_EQ(Click("Main_TabSheet_History"), "ok");
  EXPECT_EQ(Click("History_TabSheet_StartStop"), "ok");
  auto place = [&](const QString& name) {
    Placed p;
    const QStringList f = kavo().Ask("place " + name).split(' ');
    if (f.size() >= 6 && f[0] == "ok") {
      p.r = QRect(f[1].toInt(), f[2].toInt(), f[3].toInt(), f[4].toInt());
      p.shown = f[5] == "1";
      p.parent = f.value(6);
    }
    return p;
  };
  const bool split_before = kavo().Get("C_CheckBox_HSSplit checked") == "true";
  const QSize sizes[] = {{800, 600}, {1000, 2600}, {1920, 1080}, {1024, 768}, {640, 480}, {2600, 700}};
  for (int layout = 0; layout < 2; ++layout) {
    const bool split = kavo().Get("C_CheckBox_HSSplit checked") == "true";
    for (const QSize& size : sizes) {
      SCOPED_TRACE(QString("%1x%2 %3").arg(size.width()).arg(size.height()).arg(split ? "one above the other" : "side by side").toStdString());
      EXPECT_EQ(kavo().Ask(QString("resize %1 %2").arg(size.width()).arg(size.height())), "ok");
      const Placed start = place("HS_GroupBox_Start"), stop = place("HS_GroupBox_Stop");
      ASSERT_FALSE(start.parent.isEmpty());
      EXPECT_EQ(stop.parent, start.parent);
      const Placed page = place(start.parent);
      EXPECT_TRUE(start.shown && stop.shown && page.shown);
      for (const Placed* g : {&start, &stop}) {
        EXPECT_TRUE(page.r.contains(g->r)) << "group " << g->r.x() << "," << g->r.y() << " " << g->r.width() << "x"
                                           << g->r.height() << " on the page " << page.r.width() << "x" << page.r.height();
        EXPECT_GT(g->r.width() * g->r.height(), 0);
      }
      EXPECT_FALSE(start.r.intersects(stop.r));
      if (split)
        EXPECT_GT(stop.r.top(), start.r.bottom()) << "one above the other";
      else
        EXPECT_GT(stop.r.left(), start.r.right()) << "side by side";
    }
    // The switch button turns to the other layout (the configuration's box follows).
    EXPECT_EQ(Click("HS_BitBtn_Switch"), "ok");
    EXPECT_EQ(kavo().Get("C_CheckBox_HSSplit checked"), split ? "false" : "true");
  }
  EXPECT_EQ(kavo().Get("C_CheckBox_HSSplit checked") == "true", split_before);
  EXPECT_EQ(kavo().Ask("resize 1000 2600"), "ok");  // as the start/stop step left it
}

// The history test tool's intervals in the daily database: a long range of
// 10-second intervals of 16 CPUs ten days back, then three whole days of 4 (GMT, as the
// test runs in UTC). The stored days, oldest first.
std::vector<std::string> FillTheDailyDatabase(Family& f, const std::string& today, int long_count,
                                              std::string* long_from, std::string* long_stop) {
  const QDate d = QDate::fromString(QString::fromStdString(today.substr(0, 8)), "yyyyMMdd");
  auto at = [](const QDate& day) { return day.toString("yyyyMMdd").toStdString() + "000000"; };
  *long_from = at(d.addDays(-10));
  *long_stop = QDateTime(d.addDays(-10), QTime(0, 0)).addSecs(10LL * long_count).toString("yyyyMMddhhmmss").toStdString();
  std::vector<std::string> days = {at(d.addDays(-5)), at(d.addDays(-4)), at(d.addDays(-3))};
  std::string out;
  const std::string tool = std::string("'") + KAVO_HSTTOOL_PATH + "' fill '" + kDaily + "' ";
  if (f.node.run(tool + *long_from + " 10 " + std::to_string(long_count) + " 16 1", &out) != 0) return {};
  if (f.node.run(tool + days[0] + " 86400 3 4 1", &out) != 0) return {};
  return days;
}

void HistoryScreensFamily::TheDailyDatabasesNewestDayAndALongExportCutOffByClear() {
  auto stored = fam().CpusByInterval();
  ASSERT_FALSE(stored.empty());
  std::string long_from, long_stop;
  const int long_count = 1000;  // 16 CPUs each: 16,000 rows
  const std::vector<std::string> days = FillTheDailyDatabase(fam(), stored.rbegin()->first, long_count, &long_from, &long_stop);
  ASSERT_EQ(days.size(), 3u) << "the test tool did not fill " << kDaily;
  // HC on the daily database: Forward onto its newest day shows it, then
  // " No Records found" one step later.
  EXPECT_EQ(Click("Main_TabSheet_History"), "ok");
  EXPECT_EQ(Click("History_TabSheet_CPU"), "ok");
  EXPECT_EQ(Click("HC_Button_Clear"), "ok");
  EXPECT_EQ(Set("HC_RzComboBox_DB currentIndex 1"), "ok");
  Request("HC", DateOf(days[0]), "12:00:00");  // a daily database's start is its day's midnight
  EXPECT_TRUE(Shows("HC", days[0]));
  EXPECT_EQ(Click("HC_BitBtn_Forward"), "ok");
  EXPECT_TRUE(Shows("HC", days[1]));
  EXPECT_EQ(Click("HC_BitBtn_Forward"), "ok");
  EXPECT_TRUE(Shows("HC", days[2])) << "the newest interval, at the end of the data";
  EXPECT_EQ(UntilRows("HC_KavoGrid", 4), 4);
  EXPECT_EQ(Click("HC_BitBtn_Forward"), "ok");
  EXPECT_EQ(kavo().Until("HC_Panel_Status text", 30000, [](const QString& v) { return v == " No Records found"; }),
            " No Records found");
  EXPECT_EQ(kavo().Get("HC_BitBtn_Back enabled"), "true");
  EXPECT_EQ(Click("HC_Button_Clear"), "ok");

  // A long export of the daily database's range: its progress moves, and
  // Clear in its middle leaves the file written before as it was.
  EXPECT_EQ(Click("History_TabSheet_Export"), "ok");
  EXPECT_EQ(Set("HE_RzComboBox_Exportdb currentIndex 1"), "ok");
  const QString out = kavo().dir.filePath("long.txt");
  const QByteArray earlier = "an earlier file\r\n";
  {
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(earlier);
  }
  auto start = [&](const QString& file) {
    EXPECT_EQ(kavo().Ask("exportfile " + file), "ok");
    EXPECT_EQ(Click("HE_RadioButton_Cpu"), "ok");
    EXPECT_EQ(Click("HE_RzRadioButton_TabDelimited"), "ok");
    EXPECT_EQ(Set("HE_CheckBox_AllCPU checked true"), "ok");
    EXPECT_EQ(Set("HE_DateTimePicker_ExportStartDate date " + DateOf(long_from)), "ok");
    EXPECT_EQ(Set("HE_DateTimePicker_ExportStartTime time " + TimeOf(long_from)), "ok");
    EXPECT_EQ(Set("HE_DateTimePicker_ExportStopDate date " + DateOf(long_stop)), "ok");
    EXPECT_EQ(Set("HE_DateTimePicker_ExportStopTime time " + TimeOf(long_stop)), "ok");
    EXPECT_EQ(Click("HE_RzButton_Export"), "ok");
  };
  start(out);
  // The bar's values while rows are written (polled as fast as the hook answers).
  std::vector<int> values;
  QString status;
  QDeadlineTimer until(60000);
  while (!until.hasExpired()) {
    status = kavo().Get("HE_Panel_Status text");
    const int v = kavo().Get("HE_ProgressBar value").toInt();
    if (status == " Export finished to " + out) break;  // not an earlier export's text
    if (status.startsWith(" Exporting Record: ") && v > 0 && (values.empty() || v != values.back())) values.push_back(v);
    if (values.size() >= 3) break;
  }
  ASSERT_GE(values.size(), 3u) << "the export ended (" << status.toStdString() << ") before its bar was seen moving";
  EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
  EXPECT_LT(values.back(), 1000);
  EXPECT_EQ(Click("HE_Button_Clear"), "ok");
  EXPECT_EQ(kavo().Until("HE_Panel_Status text", 20000, [](const QString& v) { return !v.startsWith(" Exporting"); }),
            " Error occured - Export stopped prematurely");
  {
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), earlier) << "the file of that name written before";
  }
  const QStringList left = QDir(kavo().dir.path()).entryList({"long*"}, QDir::Files);
  EXPECT_EQ(left, QStringList{"long.txt"}) << "no partial file";

  // A weekday limit without the range's day: the records are searched, not written.
  EXPECT_EQ(Set("HE_RzComboBox_Exportdb currentIndex 1"), "ok");
  EXPECT_EQ(Click("HE_RzCheckBox_SetLimits"), "ok");
  ASSERT_EQ(kavo().Get("HE_CheckBox_AllDays checked"), "true");
  EXPECT_EQ(Click("HE_CheckBox_AllDays"), "ok");  // off: each day can be unchecked
  static const char* kDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
  const int day = QDate::fromString(DateOf(long_from), Qt::ISODate).dayOfWeek();
  EXPECT_EQ(Set(QString("HE_CheckBox_") + kDays[day - 1] + " checked false"), "ok");
  const QString searched = kavo().dir.filePath("searched.txt");
  start(searched);
  const QString want = " Searching Record: " + Shown(long_from).left(10);
  EXPECT_TRUE(kavo().Until("HE_Panel_Status text", 30000, [&](const QString& v) { return v.startsWith(want); }).startsWith(want));
  EXPECT_EQ(Click("HE_Button_Clear"), "ok");
}

// The rows of a tab-delimited CPU export: by stamp and CPU, the page
// faults; "bad" names a row that is not one.
std::map<std::pair<std::string, int>, long long> CpuRowsOf(const QByteArray& text, std::string* bad) {
  std::map<std::pair<std::string, int>, long long> rows;
  QList<QByteArray> lines = text.split('\n');
  if (!text.endsWith("\r\n") || lines.size() < 2) *bad = "no header line ended by CR LF";
  lines.removeLast();
  for (int i = 1; i < lines.size(); ++i) {
    const QList<QByteArray> c = lines[i].chopped(1).split('\t');
    if (!lines[i].endsWith('\r') || c.size() < 11) {
      *bad = lines[i].toStdString();
      continue;
    }
    const std::string at = (QByteArray(c[1]).replace("/", "") + QByteArray(c[2]).replace(":", "")).toStdString();
    if (!rows.insert({{at, c[4].toInt()}, QByteArray(c[10]).replace(",", "").toLongLong()}).second) *bad = "twice: " + at;
  }
  return rows;
}

// KAVO started with a script name and a settings folder of its own, run to
// its end (runs at the same time): its exit status (-1 when it did not end
// in time), what it wrote on standard error and its actions log.
struct ScriptRun {
  KavoFamilyClient run;
  QString name;
  int status = -1;
  QByteArray err, log;

  bool Start(const QString& script, const QByteArray& ini) {
    name = script;
    run.client.setProcessChannelMode(QProcess::SeparateChannels);
    return run.StartWith(name, ini, {"script=" + name, "log", run.dir.filePath(name) + "/windows"}, false);
  }
  void Finish() {
    // A loaded host takes long over the start-up alone.
    if (run.client.state() != QProcess::NotRunning && !run.client.waitForFinished(240000)) run.Kill();
    if (run.client.exitStatus() == QProcess::NormalExit) status = run.client.exitCode();
    err = run.client.readAllStandardError();
    QFile f(run.dir.filePath(name) + "/Desktop/KAVO-Actions.Log");
    if (f.open(QIODevice::ReadOnly)) log = f.readAll();
  }
};
QByteArray ReadFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The history test tool's intervals of yesterday (of the client computer's
// date) in the 10-second database, two CPUs each: every 10 seconds from
// midnight for 50 minutes (records a limit from 08:00 searches through),
// then every hour from 01:00 to 23:00. An export of yesterday with a
// time-of-day limit writes exactly the stored records inside it; with the
// stop limit before the start, the stop becomes midnight. The rows of the
// 08:00 to 17:00 export are kept for the script case.
void HistoryScreensFamily::TimeOfDayLimitsWriteTheStoredRecordsInsideThemOnly() {
  const QDate yesterday = QDate::currentDate().addDays(-1);
  fam().tod_day = yesterday.toString("yyyyMMdd").toStdString();
  const std::string tool = std::string("'") + KAVO_HSTTOOL_PATH + "' fill '$DATA.HIST.HST01DB' ";
  ASSERT_EQ(fam().node.run(tool + fam().tod_day + "000000 10 300 2 1"), 0);
  ASSERT_EQ(fam().node.run(tool + fam().tod_day + "010000 3600 23 2 1"), 0);
  std::map<std::pair<std::string, int>, long long> stored;
  for (const Stored& s : fam().Records(HK_CPU))
    if (s.at.substr(0, 8) == fam().tod_day && s.e.size() >= size_t(HR_CPU_LENGTH))
      stored[{s.at, be_get_i16(s.e.data(), HC_CPU)}] = be_get_i64(s.e.data(), HC_PAGE_FAULTS);
  ASSERT_EQ(stored.size(), size_t(2 * (300 + 23))) << "the tool's records of " << fam().tod_day;
  auto inside = [&](const std::string& from, const std::string& until) {
    std::map<std::pair<std::string, int>, long long> out;
    for (const auto& [key, faults] : stored) {
      const std::string t = key.first.substr(8, 6);
      if (t >= from && (until.empty() || t < until)) out[key] = faults;
    }
    return out;
  };

  EXPECT_EQ(Click("Main_TabSheet_History"), "ok");
  EXPECT_EQ(Click("History_TabSheet_Export"), "ok");
  EXPECT_EQ(Click("HE_Button_Clear"), "ok");
  EXPECT_EQ(Set("HE_RzComboBox_Exportdb currentIndex 0"), "ok");  // the 10-second database: times of day apply
  EXPECT_EQ(Click("HE_RzCheckBox_SetLimits"), "ok");
  ASSERT_EQ(kavo().Get("HE_CheckBox_AllTimes checked"), "true");
  EXPECT_EQ(Click("HE_CheckBox_AllTimes"), "ok");  // off: the pickers apply
  ASSERT_EQ(kavo().Get("HE_DateTimePicker_LimitStart enabled"), "true");
  const QString out = kavo().dir.filePath("scripts");
  ASSERT_TRUE(QDir().mkpath(out));
  // Yesterday from its midnight to today's (today's records end the export), raw.
  auto run = [&](const QString& file, const QString& from, const QString& until, bool* searched) {
    EXPECT_EQ(Set("HE_DateTimePicker_LimitStart time " + from), "ok");
    EXPECT_EQ(Set("HE_DateTimePicker_LimitStop time " + until), "ok");
    EXPECT_EQ(kavo().Ask("exportfile " + file), "ok");
    EXPECT_EQ(Click("HE_RadioButton_Cpu"), "ok");
    EXPECT_EQ(Click("HE_RzRadioButton_TabDelimited"), "ok");
    EXPECT_EQ(Set("HE_CheckBox_ExportRated checked false"), "ok");
    EXPECT_EQ(Set("HE_CheckBox_AllCPU checked true"), "ok");
    EXPECT_EQ(Set("HE_DateTimePicker_ExportStartDate date " + yesterday.toString(Qt::ISODate)), "ok");
    EXPECT_EQ(Set("HE_DateTimePicker_ExportStartTime time 00:00:00"), "ok");
    EXPECT_EQ(Set("HE_DateTimePicker_ExportStopDate date " + yesterday.addDays(1).toString(Qt::ISODate)), "ok");
    EXPECT_EQ(Set("HE_DateTimePicker_ExportStopTime time 00:00:00"), "ok");
    EXPECT_EQ(Click("HE_RzButton_Export"), "ok");
    const QString done = " Export finished to " + file;
    const QString searching = " Searching Record: " + yesterday.toString("yyyy/MM/dd");
    // Polled as fast as the hook answers: the searched records pass quickly.
    // (Until the first reply the panel may still show an earlier text.)
    QString last;
    for (QDeadlineTimer until(60000); !until.hasExpired() && last != done;) {
      last = kavo().Get("HE_Panel_Status text");
      if (last.startsWith(searching)) *searched = true;
    }
    EXPECT_EQ(last, done);
    return ReadFile(file);
  };
  // 08:00 to 17:00: a record at either end is there, the one at 17:00 is not
  // written; the 10-second records before 08:00 are searched.
  bool searched = false;
  fam().tod_text = run(out + "/day.txt", "08:00:00", "17:00:00", &searched);
  std::string bad;
  const auto day = CpuRowsOf(fam().tod_text, &bad);
  EXPECT_EQ(bad, "");
  EXPECT_EQ(day, inside("080000", "170000")) << "the stored records from 08:00 to 17:00";
  EXPECT_EQ(day.size(), 2u * 9u);
  EXPECT_TRUE(searched) << "the records before 08:00 showed no \" Searching Record: \"";
  EXPECT_TRUE(fam().tod_text.startsWith("System(non-rated)\tDate\tTime\tLCT/GMT\tCPU\t"));
  // 20:00 until 17:00: the stop before the start becomes midnight, which
  // sets no upper limit.
  searched = false;
  const auto evening = CpuRowsOf(run(out + "/evening.txt", "20:00:00", "17:00:00", &searched), &bad);
  EXPECT_EQ(bad, "");
  EXPECT_EQ(kavo().Get("HE_DateTimePicker_LimitStop time").left(8), "00:00:00");
  EXPECT_EQ(evening, inside("200000", "")) << "the stored records from 20:00 to midnight";
  EXPECT_EQ(evening.size(), 2u * 4u);
  EXPECT_EQ(Click("HE_Button_Clear"), "ok");
}

// A script of the same day and times saved from the panel (its file named
// through the panel's file button), then KAVO script=NAME with that
// settings file: it exports the same rows as the page did and exits with
// status 0. A script of a system not configured exits non-zero with the
// reason, writes nothing and changes no file.
void HistoryScreensFamily::AScriptSavedFromThePanelExportsThePagesRowsAndAnUnknownSystemFails() {
  ASSERT_FALSE(fam().tod_text.isEmpty()) << "no export of the time-of-day case";
  const QString out = kavo().dir.filePath("scripts");
  EXPECT_EQ(Click("Main_TabSheet_History"), "ok");
  EXPECT_EQ(Click("History_TabSheet_Export"), "ok");
  EXPECT_EQ(Click("HE_Button_Script"), "ok");
  ASSERT_EQ(kavo().Get("HE_RzPanel_Script visible"), "true");
  EXPECT_EQ(Click("HE_RzRadioButton_Yesterday"), "ok");
  EXPECT_EQ(Set("HE_DateTimePicker_Start time 08:00:00"), "ok");
  EXPECT_EQ(Set("HE_DateTimePicker_Stop time 17:00:00"), "ok");
  EXPECT_EQ(Set("HE_RzCheckBox_UseRated checked false"), "ok");
  EXPECT_EQ(Click("HE_RzRadioButton_TypeCPU"), "ok");
  EXPECT_EQ(Set("HE_RzComboBox_DB currentIndex 0"), "ok");
  EXPECT_EQ(kavo().Ask("exportfile " + out + "/TOD<date>.txt"), "ok");
  EXPECT_EQ(Click("HE_RzBmpButton_SetFileName"), "ok");
  EXPECT_EQ(kavo().Get("HE_Edit_OutputName text"), out + "/TOD<date>.txt");
  EXPECT_EQ(Set("HE_Edit_Save_Script text tod cpu"), "ok");
  ASSERT_EQ(kavo().Get("HE_RzButton_SaveScript enabled"), "true");
  EXPECT_EQ(Click("HE_RzButton_SaveScript"), "ok");
  EXPECT_TRUE(kavo().Get("HE_RzComboBox_ScriptName items").split('|').contains("TOD_CPU"));
  const QByteArray ini = ReadFile(kavo().dir.filePath("windows/KAVO.ini"));
  const qsizetype at = ini.indexOf("[Script-TOD_CPU]\r\n");
  ASSERT_GE(at, 0) << ini.toStdString();
  const qsizetype next = ini.indexOf("\r\n[", at);
  const QByteArray section = ini.mid(at, next < 0 ? -1 : next + 2 - at);
  for (const char* line : {"Date=Yesterday\r\n", "Start=08:00:00\r\n", "Stop=17:00:00\r\n", "Rated=FALSE\r\n",
                           "DB=0\r\n", "CPU=ALL\r\n"})
    EXPECT_TRUE(section.contains(line)) << line << " in " << section.toStdString();

  // The same script of a system the settings do not name, over an earlier
  // file in a folder of its own.
  const QString other_out = out + "/elsewhere";
  ASSERT_TRUE(QDir().mkpath(other_out));
  const QString earlier_file = other_out + "/TOD" + QString::fromStdString(fam().tod_day) + ".txt";
  const QByteArray earlier = "an earlier file\r\n";
  {
    QFile f(earlier_file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(earlier);
  }
  QByteArray other = section;
  other.replace("[Script-TOD_CPU]", "[Script-ELSEWHERE]");
  other.replace(out.toUtf8() + "/TOD<date>.txt", other_out.toUtf8() + "/TOD<date>.txt");
  {
    const qsizetype s = other.indexOf("ExportSystem="), e = other.indexOf("\r\n", s);
    ASSERT_GE(s, 0);
    other.replace(s, e - s, "ExportSystem=\\NOSUCH");
  }
  ASSERT_TRUE(other.contains(other_out.toUtf8())) << other.toStdString();

  // The saved settings file as it stands, and with the other script, each
  // run by a client of its own (at the same time).
  ScriptRun good, failed;
  ASSERT_TRUE(good.Start("TOD_CPU", ini));
  ASSERT_TRUE(failed.Start("ELSEWHERE", ini + other));
  good.Finish();
  failed.Finish();
  const QString file = out + "/TOD" + QString::fromStdString(fam().tod_day) + ".txt";
  EXPECT_EQ(good.status, 0) << good.err.toStdString();
  const QByteArray text = ReadFile(file);
  std::string bad;
  const auto rows = CpuRowsOf(text, &bad), page = CpuRowsOf(fam().tod_text, &bad);
  EXPECT_EQ(bad, "");
  EXPECT_EQ(rows, page) << "the script's rows are the page's";
  EXPECT_EQ(text, fam().tod_text) << "and so is the whole file";
  EXPECT_TRUE(good.log.contains(("Script TOD_CPU exported to " + file).toUtf8())) << good.log.toStdString();

  // The other system: a failure status and its reason, nothing written,
  // the earlier file and the scripts of the settings file kept.
  EXPECT_GT(failed.status, 0) << "exit status";
  const QByteArray why = "Script ELSEWHERE: its system \\NOSUCH is not configured";
  EXPECT_TRUE(failed.log.contains(why)) << failed.log.toStdString();
  EXPECT_TRUE(failed.err.contains(why)) << failed.err.toStdString();
  EXPECT_EQ(ReadFile(earlier_file), earlier) << "the earlier file of that name";
  EXPECT_EQ(QDir(other_out).entryList(QDir::Files | QDir::Hidden), QStringList{earlier_file.section('/', -1)})
      << "no file written";
  const QByteArray kept = ReadFile(failed.run.dir.filePath("ELSEWHERE/windows/KAVO.ini"));
  EXPECT_TRUE(kept.contains(section) && kept.contains(other)) << kept.toStdString();
}

// One start of the family serves every case (each case's failures are its own).
TEST_F(HistoryScreensFamily, ListsGridsDetailProcessStartStopAndExportAgainstTheStoredRecords) {
  {
    SCOPED_TRACE("WithoutHistoryTheChainEndsWithEmptyListsAndNoDrillDown");
    WithoutHistoryTheChainEndsWithEmptyListsAndNoDrillDown();
  }
  {
    SCOPED_TRACE("ListsHoldTheServersDatabasesOnceAndTheConfigButtonsAreEnabled");
    ListsHoldTheServersDatabasesOnceAndTheConfigButtonsAreEnabled();
  }
  {
    SCOPED_TRACE("CpuGridShowsTheStoredIntervalsRatedAndRawAndStepsThroughThem");
    CpuGridShowsTheStoredIntervalsRatedAndRawAndStepsThroughThem();
  }
  {
    SCOPED_TRACE("OssGridsShowTheSimulatedRecordsTheServerStored");
    OssGridsShowTheSimulatedRecordsTheServerStored();
  }
  {
    SCOPED_TRACE("CpuDetailOfCpuZeroFromTheOldestRecordShowsItsFiguresAndProcesses");
    CpuDetailOfCpuZeroFromTheOldestRecordShowsItsFiguresAndProcesses();
  }
  {
    SCOPED_TRACE("ABurnerInItsCpuTopsCpuDetailAndItsNameOpensItsChart");
    ABurnerInItsCpuTopsCpuDetailAndItsNameOpensItsChart();
  }
  {
    SCOPED_TRACE("ProcessSearchFindsTheBurnersFirstIntervalAndShowsEveryProcessOfIt");
    ProcessSearchFindsTheBurnersFirstIntervalAndShowsEveryProcessOfIt();
  }
  {
    SCOPED_TRACE("ScreenExportsOfCpuRecordsMatchTheStoredRecordsBeforeTheStop");
    ScreenExportsOfCpuRecordsMatchTheStoredRecordsBeforeTheStop();
  }
  {
    SCOPED_TRACE("StartStopListsTheChildStartedAndStoppedAndPagesBothWays");
    StartStopListsTheChildStartedAndStoppedAndPagesBothWays();
  }
  {
    SCOPED_TRACE("TheStartStopLayoutsKeepTheGroupsInsideTheSubPageAtEverySize");
    TheStartStopLayoutsKeepTheGroupsInsideTheSubPageAtEverySize();
  }
  {
    SCOPED_TRACE("TheDailyDatabasesNewestDayAndALongExportCutOffByClear");
    TheDailyDatabasesNewestDayAndALongExportCutOffByClear();
  }
  {
    SCOPED_TRACE("TimeOfDayLimitsWriteTheStoredRecordsInsideThemOnly");
    TimeOfDayLimitsWriteTheStoredRecordsInsideThemOnly();
  }
  {
    SCOPED_TRACE("AScriptSavedFromThePanelExportsThePagesRowsAndAnUnknownSystemFails");
    AScriptSavedFromThePanelExportsThePagesRowsAndAnUnknownSystemFails();
  }
}

}  // namespace
