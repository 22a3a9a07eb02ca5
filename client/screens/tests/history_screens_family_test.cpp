// The built KAVO's history grid screens against the real server family in a
// test node with history on (10-second history intervals on a node clock
// four times as fast, and a daily second database): the history lists
// from 242 and 241 as the client sends them (seen through a relay), again
// after a second handshake, and against a family without history; the CPU
// grid (HC) and the OSS grids (HOC, HON) against the records the writer
// stored; CPU Detail (HD) of CPU 0 from the oldest record and of a named
// burner placed in its CPU; the Process screen's search for the burner
// (HP). Then the one test that runs every case in order on one family and
// one client, these and those of Process Start/Stop
// (history_screens_family_startstop_test.cpp) and of the Export Data page
// (history_screens_family_export_test.cpp); read through the automation
// hook. Runs alone (it burns a core).
#include "client/screens/tests/history_screens_family_fixture.h"

namespace historyfamilytest {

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
  // Its client is asked to close and its family stops; the client's end is
  // waited for when the suite ends (it takes seconds on a busy host).
  EXPECT_EQ(b.kavo.Ask("close"), "ok");
  b.node.stop_all();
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


// One start of the family serves every case (each case's failures are its own).
TEST_F(HistoryScreensFamily, ListsGridsDetailProcessStartStopAndExportAgainstTheStoredRecords) {
  {
    SCOPED_TRACE("WithoutHistoryTheChainEndsWithEmptyListsAndNoDrillDown");
    WithoutHistoryTheChainEndsWithEmptyListsAndNoDrillDown();
    fam().Step("WithoutHistoryTheChainEndsWithEmptyListsAndNoDrillDown");
  }
  {
    SCOPED_TRACE("ListsHoldTheServersDatabasesOnceAndTheConfigButtonsAreEnabled");
    ListsHoldTheServersDatabasesOnceAndTheConfigButtonsAreEnabled();
    fam().Step("ListsHoldTheServersDatabasesOnceAndTheConfigButtonsAreEnabled");
  }
  {
    SCOPED_TRACE("CpuGridShowsTheStoredIntervalsRatedAndRawAndStepsThroughThem");
    CpuGridShowsTheStoredIntervalsRatedAndRawAndStepsThroughThem();
    fam().Step("CpuGridShowsTheStoredIntervalsRatedAndRawAndStepsThroughThem");
  }
  {
    SCOPED_TRACE("OssGridsShowTheSimulatedRecordsTheServerStored");
    OssGridsShowTheSimulatedRecordsTheServerStored();
    fam().Step("OssGridsShowTheSimulatedRecordsTheServerStored");
  }
  {
    SCOPED_TRACE("CpuDetailOfCpuZeroFromTheOldestRecordShowsItsFiguresAndProcesses");
    CpuDetailOfCpuZeroFromTheOldestRecordShowsItsFiguresAndProcesses();
    fam().Step("CpuDetailOfCpuZeroFromTheOldestRecordShowsItsFiguresAndProcesses");
  }
  {
    SCOPED_TRACE("ABurnerInItsCpuTopsCpuDetailAndItsNameOpensItsChart");
    ABurnerInItsCpuTopsCpuDetailAndItsNameOpensItsChart();
    fam().Step("ABurnerInItsCpuTopsCpuDetailAndItsNameOpensItsChart");
  }
  {
    SCOPED_TRACE("ProcessSearchFindsTheBurnersFirstIntervalAndShowsEveryProcessOfIt");
    ProcessSearchFindsTheBurnersFirstIntervalAndShowsEveryProcessOfIt();
    fam().Step("ProcessSearchFindsTheBurnersFirstIntervalAndShowsEveryProcessOfIt");
  }
  {
    SCOPED_TRACE("ScreenExportsOfCpuRecordsMatchTheStoredRecordsBeforeTheStop");
    ScreenExportsOfCpuRecordsMatchTheStoredRecordsBeforeTheStop();
    fam().Step("ScreenExportsOfCpuRecordsMatchTheStoredRecordsBeforeTheStop");
  }
  {
    SCOPED_TRACE("StartStopListsTheChildStartedAndStoppedAndPagesBothWays");
    StartStopListsTheChildStartedAndStoppedAndPagesBothWays();
    fam().Step("StartStopListsTheChildStartedAndStoppedAndPagesBothWays");
  }
  {
    SCOPED_TRACE("TheStartStopLayoutsKeepTheGroupsInsideTheSubPageAtEverySize");
    TheStartStopLayoutsKeepTheGroupsInsideTheSubPageAtEverySize();
    fam().Step("TheStartStopLayoutsKeepTheGroupsInsideTheSubPageAtEverySize");
  }
  {
    SCOPED_TRACE("TheDailyDatabasesNewestDayAndALongExportCutOffByClear");
    TheDailyDatabasesNewestDayAndALongExportCutOffByClear();
    fam().Step("TheDailyDatabasesNewestDayAndALongExportCutOffByClear");
  }
  {
    SCOPED_TRACE("TimeOfDayLimitsWriteTheStoredRecordsInsideThemOnly");
    TimeOfDayLimitsWriteTheStoredRecordsInsideThemOnly();
    fam().Step("TimeOfDayLimitsWriteTheStoredRecordsInsideThemOnly");
  }
  {
    SCOPED_TRACE("AScriptSavedFromThePanelExportsThePagesRowsAndAnUnknownSystemFails");
    AScriptSavedFromThePanelExportsThePagesRowsAndAnUnknownSystemFails();
    fam().Step("AScriptSavedFromThePanelExportsThePagesRowsAndAnUnknownSystemFails");
  }
}

}  // namespace historyfamilytest
