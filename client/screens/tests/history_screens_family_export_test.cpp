// The history screens' Export Data page against the test family: CPU and
// process exports up to the stop, the daily database's newest day and a
// long export cut off by Clear, time-of-day limits, and a script saved
// from the panel run by KAVO script=NAME.
#include "client/screens/tests/history_screens_family_fixture.h"

namespace historyfamilytest {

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

}  // namespace historyfamilytest
