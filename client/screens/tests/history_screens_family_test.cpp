// The built KAVO's history grid screens against the real server family in a
// test node with history on (10-second history intervals on a node clock
// four times as fast): the history lists from
// 242 and 241, the CPU grid (HC) and the OSS grids (HOC, HON) against the
// records the writer stored, CPU Detail (HD) of CPU 0 from the oldest record
// and of a named burner placed in its CPU, the Process screen's search for
// the burner (HP), and the Export Data page's CPU exports (text and HTML,
// up to the stop, a weekday limit). One family and one client serve
// every case; read through the automation hook. Runs alone (it burns a core).
// The server's headers come before Qt's (whose "slots" keyword they use as a name).
#include "core/tests/family_fixture.h"

#include <QDate>
#include <QFile>
#include <QLocale>
#include <QStringList>
#include <cmath>
#include <memory>

#include "client/screens/tests/kavo_family_client.h"

using namespace familytest;

namespace {

const std::string kConf = "hst01db $DATA.HIST.HST01DB\nhistory-dump-hst01db 10\ninterval 10\n";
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

// The node with its family, the named processes and the client of every case.
struct Family {
  TestProcNode node{std::string("BACKEND cpu real\nBACKEND process real\nSET OSS-NAME-SERVERS ") + kNameServer + "\n"};
  std::string home;
  uint16_t port = 0;
  KavoFamilyClient kavo;
  int burn_cpu = 0;
  std::string failed;  // why the start went wrong, empty when it did not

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
    if (!kavo.Start(port)) return "the client did not start";
    if (!kavo.HistoryListsLoaded()) return "the history lists did not load";
    if (!MoreIntervals(5)) return "no history intervals stored";
    return std::string();
  }
  // The stored CPU records: by interval, by CPU.
  std::map<std::string, std::map<int, std::vector<uint8_t>>> CpusByInterval() {
    std::map<std::string, std::map<int, std::vector<uint8_t>>> out;
    for (Stored& s : Records(HK_CPU))
      if (s.e.size() >= static_cast<size_t>(HR_CPU_LENGTH)) out[s.at][be_get_i16(s.e.data(), HC_CPU)] = s.e;
    return out;
  }
  // The stored entities of one kind in HST01DB, in key order.
  std::vector<Stored> Records(int kind) {
    std::vector<Stored> out;
    for (const KS_RECORD& r : ks_records(node, "$DATA.HIST.HST01DB"))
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
  void ListsHoldTheServersDatabasesOnceAndTheConfigButtonsAreEnabled();
  void CpuGridShowsTheStoredIntervalsRatedAndRawAndStepsThroughThem();
  void OssGridsShowTheSimulatedRecordsTheServerStored();
  void CpuDetailOfCpuZeroFromTheOldestRecordShowsItsFiguresAndProcesses();
  void ABurnerInItsCpuTopsCpuDetailAndItsNameOpensItsChart();
  void ProcessSearchFindsTheBurnersFirstIntervalAndShowsEveryProcessOfIt();
  void ScreenExportsOfCpuRecordsMatchTheStoredRecordsBeforeTheStop();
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

void HistoryScreensFamily::ListsHoldTheServersDatabasesOnceAndTheConfigButtonsAreEnabled() {
  for (const char* box : {"H1_RzComboBox_db", "HD_RzComboBox_db", "HC_RzComboBox_DB", "HP_RzComboBox_DB",
                          "HOC_RzComboBox_DB", "HON_RzComboBox_DB", "HS_RzComboBox_db", "HE_RzComboBox_DB",
                          "HE_RzComboBox_Exportdb"}) {
    SCOPED_TRACE(box);
    const QStringList items = kavo().Get(QString(box) + " items").split('|');
    // The server's one database: its interval text, then "-" (not daily) and its number.
    ASSERT_EQ(items.size(), 1) << items.join('|').toStdString();
    EXPECT_TRUE(items[0].startsWith("10 Second interval   ") && items[0].endsWith("-1")) << items[0].toStdString();
    EXPECT_EQ(kavo().Get(QString(box) + " currentIndex"), "0");
  }
  for (const char* code : {"H1", "HD", "HC", "HP", "HOC", "HON", "HS"})
    EXPECT_EQ(kavo().Get(QString(code) + "_Button_Config enabled"), "true") << code;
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
  // The labels, rated by the interval's elapsed time, then raw.
  const std::vector<uint8_t>& c = cpu0[oldest];
  const double elapsed = double(be_get_i64(c.data(), HC_ELAPSED)) / 1e6;
  const double busy = double(be_get_i64(c.data(), HC_BUSY)) / 1e6, faults = double(be_get_i64(c.data(), HC_PAGE_FAULTS));
  ASSERT_GT(elapsed, 0);
  EXPECT_EQ(kavo().Get("HD_GroupBox_CPU title"), title);
  EXPECT_NEAR(Number(kavo().Get("HD_RzLabel_Busy text")), busy * 100 / elapsed, 0.006);
  EXPECT_NEAR(Number(kavo().Get("HD_RzLabel_PageFaults text")), faults / elapsed, 0.006);
  EXPECT_EQ(Set("HD_CheckBox_Rated checked false"), "ok");
  EXPECT_NEAR(Number(kavo().Get("HD_RzLabel_Busy text")), busy, 1e-6);
  EXPECT_TRUE(kavo().Get("HD_RzLabel_Busy text").endsWith(" secs"));  // the hook's answer is trimmed
  EXPECT_EQ(Number(kavo().Get("HD_RzLabel_PageFaults text")), faults);
  EXPECT_EQ(Set("HD_CheckBox_Rated checked true"), "ok");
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
  if (share >= busiest) {
    EXPECT_EQ(at, 1) << "the burner is the busiest process stored for its CPU";
  }
  // A left click on its name: the chart page for that process at the interval shown.
  EXPECT_EQ(kavo().Ask(QString("leftclick HD_KavoGrid 0 %1").arg(at)), "ok");
  EXPECT_EQ(kavo().Ask("page"), "ok 71");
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
  const std::string from = it->first, stop = std::next(it, 2)->first;
  std::map<std::pair<std::string, int>, long long> want;
  for (; it->first < stop; ++it)
    for (const auto& [cpu, e] : it->second) want[{it->first, cpu}] = be_get_i64(e.data(), HC_PAGE_FAULTS);
  // An export of the page: its file once the status says it is written.
  auto run = [&](const QString& file, bool html, bool rated) {
    const QString out = kavo().dir.filePath(file);
    EXPECT_EQ(kavo().Ask("exportfile " + out), "ok");
    EXPECT_EQ(Click("HE_RadioButton_Cpu"), "ok");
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

// One start of the family serves every case (each case's failures are its own).
TEST_F(HistoryScreensFamily, ListsGridsDetailProcessAndExportAgainstTheStoredRecords) {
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
}

}  // namespace
