// The process screens of one process against the real server family:
// Process Entity and ProcessH Entity of a child that starts idle and then
// burns its core, faulting pages as it goes; Process Detail of a child
// holding two files, idle and then burning its core (pinned; the tests run
// alone).
#include "client/screens/tests/process_family_fixture.h"

namespace processfamilytest {

// Process Entity and ProcessH Entity of a child pinned to one core that
// starts idle and, once told, burns it while faulting pages (awk building a
// 32 MB string over and over): Process Entity shows its busy rising, and its
// page faults and dispatches as counts per second of the same window as its
// busy figure; Rated unchecked shows the raw counts of that record at once.
// ProcessH fills its grid from the node's histogram for the child (three
// procedures in the rate file, most samples first), leaves the rows after
// them empty, and prints its listing to an injected PDF printer.
void ProcessFamily::ProcessEntityAndProcessH() {
  child.start("taskset", {"-c", QString::number(OwnCore()), "/bin/sh", "-c",
                          "read go; exec awk 'BEGIN { while (1) { s = \"x\"; for (i = 0; i < 25; i++) s = s s } }'"});
  ASSERT_TRUE(child.waitForStarted());
  const qint64 pid = child.processId();
  const QStringList row = RowOnceItRuns(pid, "sh");
  ASSERT_FALSE(row.isEmpty());
  const QString cpupin = row.value(0).trimmed();
  const int cpu = cpupin.section(',', 0, 0).toInt(), pin = cpupin.section(',', 1, 1).toInt();
  // The node's histogram of the child: samples per second of the node clock.
  const std::string who = "PROCESSH CPU=" + std::to_string(cpu) + " PIN=" + std::to_string(pin);
  node.write_file("measure/rates", std::string(kFileRates) + who +
                                       " CODE_RANGE=1 PROCEDURE_NAME=KV_SORT SAMPLES=20 WINDOW_SAMPLES=100\n" + who +
                                       " CODE_RANGE=2 PROCEDURE_NAME=KV_MAIN SAMPLES=40\n" + who +
                                       " CODE_RANGE=3 PROCEDURE_NAME=KV_IO SAMPLES=10\n");

  // ProcessH first: its first window is the longest to wait for.
  ASSERT_EQ(KavoAsk(sock, "switchpage Switch_Page_to_MH " + cpupin), "ok");
  EXPECT_EQ(Value(KavoAsk(sock, "page")), "17");
  // Process Entity of the same child: the idle child's first window.
  ASSERT_EQ(KavoAsk(sock, "switchpage Switch_Page_to_PE " + cpupin), "ok");
  EXPECT_EQ(Value(KavoAsk(sock, "page")), "18");
  // A window reports only the records that moved: to see the idle child,
  // the request is stopped and made again with "Display All records".
  const QString asking = Value(KavoAsk(sock, "get PE_RzButton_Connect text"));
  ASSERT_EQ(KavoAsk(sock, "click PE_RzButton_Connect"), "ok");
  EXPECT_NE(Value(KavoAsk(sock, "get PE_RzButton_Connect text")), asking);
  ASSERT_EQ(KavoAsk(sock, "set PE_RzCheckBox_AllRecs checked true"), "ok");
  ASSERT_EQ(KavoAsk(sock, "click PE_RzButton_Connect"), "ok");
  EXPECT_EQ(Value(KavoAsk(sock, "get PE_RzButton_Connect text")), asking);
  auto pe_row = [&] {
    for (const QStringList& r : DumpOf("PE_KavoGrid"))
      if (r.value(0).trimmed() == cpupin) return r;
    return QStringList();
  };
  auto number = [](QString t) { return t.remove('%').remove(',').trimmed().toDouble(); };
  QStringList pe;
  AskUntil("page", 60000, [&](const QString&) { return (pe = pe_row()).value(5).endsWith('%'); });
  // The idle child's row (every record asked for); without it, its busy is 0.
  if (!pe.value(5).endsWith('%'))
    ADD_FAILURE() << "no row of the idle child " << cpupin.toStdString() << ": status "
                  << Value(KavoAsk(sock, "get PE_Panel_Status text")).toStdString() << ", all records "
                  << Value(KavoAsk(sock, "get PE_RzCheckBox_AllRecs checked")).toStdString() << ", rows " << [&] {
                       std::string o;
                       for (const QStringList& r : DumpOf("PE_KavoGrid")) o += " " + r.value(0).toStdString();
                       return o;
                     }();
  const double idle = number(pe.value(5));
  const std::string stat = "/proc/" + std::to_string(pid) + "/stat";
  const auto cpu_ticks = [&] {
    std::string t = Slurp(stat);
    std::istringstream w(t.substr(t.rfind(')') + 2));
    std::string v;
    long long u = 0, s = 0;
    for (int i = 3; i <= 15 && w >> v; ++i) {
      if (i == 14) u = std::stoll(v);
      if (i == 15) s = std::stoll(v);
    }
    return u + s;
  };
  const long long ticks0 = cpu_ticks();
  child.write("go\n");
  double busy = 0;
  AskUntil("page", 90000, [&](const QString&) {
    pe = pe_row();
    busy = number(pe.value(5));
    return pe.value(5).endsWith('%') && busy > idle && busy >= 10 && number(pe.value(11)) > 0;
  });
  ASSERT_GT(cpu_ticks() - ticks0, sysconf(_SC_CLK_TCK) / 10) << "the host gave the child under 0.1 s of CPU";
  EXPECT_GT(busy, idle);
  EXPECT_GE(busy, 10.0);
  EXPECT_LE(busy, 110.0);  // the reads' skew at the window's ends, as in Process Detail below
  // One record rated and raw: the busy figure is its time over the window's
  // length, the rates are its counts over the whole seconds of that length
  // (a count per second with two decimals).
  QStringList rated, raw;
  for (int i = 0; i < 10; ++i) {
    const QString shown = Value(KavoAsk(sock, "get PE_Screen kavoDisplays"));
    rated = pe_row();
    ASSERT_EQ(KavoAsk(sock, "click PE_RzCheckBox_Rated"), "ok");
    raw = pe_row();
    ASSERT_EQ(KavoAsk(sock, "click PE_RzCheckBox_Rated"), "ok");
    if (Value(KavoAsk(sock, "get PE_Screen kavoDisplays")) == shown && number(rated.value(5)) > 0) break;
  }
  EXPECT_FALSE(raw.value(5).endsWith('%')) << raw.value(5).toStdString();
  const double window = number(raw.value(5)) / (number(rated.value(5)) / 100);
  ASSERT_GE(window, 1.0) << rated.value(5).toStdString() << " " << raw.value(5).toStdString();
  // A count over whole seconds: one of the whole numbers next to the
  // window (rounding of the shown busy figures) gives it.
  auto per_second = [&](int column) {
    const double count = number(raw.value(column)), rate = number(rated.value(column));
    for (double whole : {std::floor(window - 0.01), std::floor(window + 0.01)})
      if (std::fabs(rate * whole - count) <= 0.01 * whole + 1) return true;
    ADD_FAILURE() << "column " << column << ": rated " << rated.value(column).toStdString() << " raw "
                  << raw.value(column).toStdString() << " over a window of " << window << " s";
    return false;
  };
  EXPECT_GT(number(raw.value(11)), 0);
  per_second(11);  // page faults
  if (number(raw.value(10)) > 0) per_second(10);  // dispatches
  EXPECT_TRUE(pe_row().value(5).endsWith('%'));

  // ProcessH: the histogram's procedures, most samples first, then empty rows.
  const auto mh_cell = [&](int c, int r) { return Value(KavoAsk(sock, QString("cell MH_StringAlignGrid %1 %2").arg(c).arg(r))); };
  AskUntil("cell MH_StringAlignGrid 1 5", 120000, [](const QString& a) { return Value(a).trimmed() == "KV_IO"; });
  EXPECT_EQ(Value(KavoAsk(sock, "get MH_RzLabel_CpuPin text")).remove(' '), cpupin);
  const QStringList names = {"KV_MAIN", "KV_SORT", "KV_IO"};
  const double listed[] = {400.0 / 7, 200.0 / 7, 100.0 / 7}, total[] = {40, 20, 10};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(mh_cell(1, 3 + i).trimmed(), names[i]) << "row " << 3 + i;
    EXPECT_EQ(mh_cell(0, 3 + i).trimmed(), "UC");
    EXPECT_NEAR(number(mh_cell(2, 3 + i)), listed[i], 0.11) << names[i].toStdString();
    EXPECT_NEAR(number(mh_cell(3, 3 + i)), total[i], 0.11) << names[i].toStdString();
  }
  EXPECT_NEAR(number(mh_cell(4, 3)) / number(mh_cell(4, 4)), 2.0, 0.01);
  for (int r = 6; r < 12; ++r)
    for (int c = 0; c < 5; ++c) EXPECT_EQ(mh_cell(c, r), "") << "cell " << c << "," << r;
  // Printed to a PDF printer the test puts in.
  const QString pdf = dir.path() + "/processh.pdf";
  ASSERT_EQ(KavoAsk(sock, "mhprinter " + pdf), "ok");
  ASSERT_EQ(KavoAsk(sock, "click MH_Button_PrintList"), "ok");
  ASSERT_TRUE(QFileInfo(pdf).size() > 0);
  if (!QStandardPaths::findExecutable("pdftotext").isEmpty()) {
    QProcess p;
    p.start("pdftotext", {"-layout", pdf, "-"});
    ASSERT_TRUE(p.waitForFinished(20000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(text.contains("KAVO ProcessH Procedure Listing for ")) << text.toStdString();
    for (const QString& n : names) EXPECT_TRUE(text.contains(n)) << n.toStdString();
  }
}

// Process Detail of a test child that holds two files of the node's $DATA
// volume open: its header as /proc gives it, the sub-grid requests its first
// header reply sends, and once the child burns its core, the process
// counters moving with it (busy and dispatches up from the idle child's),
// rated or raw at the Rated box with no new request.
void ProcessFamily::ProcessDetail() {
  const std::string sub = node.root() + "/vol/DATA/PDTEST";
  QDir().mkpath(QString::fromStdString(sub));
  for (const char* n : {"ONE", "TWO"}) std::ofstream(sub + "/" + n) << "data\n";
  // Pinned to one CPU of this test's own, one step nicer than the test (a
  // priority of its own); it burns once it reads a line.
  child.start("taskset", {"-c", QString::number(OwnCore()), "nice", "-n", "1", "/bin/sh", "-c",
                          "exec 3<\"$0/ONE\" 4<\"$0/TWO\"; read go; while :; do :; done", QString::fromStdString(sub)});
  ASSERT_TRUE(child.waitForStarted());
  const qint64 pid = child.processId();
  // The child's cpu,pin from All Processes, once it runs the shell.
  const QStringList row = RowOnceItRuns(pid, "sh");
  ASSERT_FALSE(row.isEmpty());
  const QStringList* r = &row;
  const QString cpupin = r->value(0).trimmed();
  // Its two opens (descriptors 3 and 4) get simulated counters from lines
  // that name them, so that each finished window reports them.
  {
    const std::string pin = QString::number(cpupin.section(QChar(44), 1).trimmed().toInt()).toStdString();
    std::string rates = kFileRates;
    for (const char* fd : {"3", "4"})
      rates += std::string("FILE OPENER_PIN=") + pin + " FILE_NUMBER=" + fd + " BUSY_TIME=1000 READS=4\n";
    node.write_file("measure/rates", rates);
  }
  ASSERT_EQ(KavoAsk(sock, "switchpage Switch_Page_to_MP " + cpupin), "ok");
  const QString got = AskUntil("get MP_RzLabel_CpuPin text", 60000,
                                   [](const QString& a) { return !Value(a).trimmed().isEmpty(); });
  EXPECT_EQ(Value(got).remove(' '), cpupin);
  EXPECT_EQ(Value(KavoAsk(sock, "get MP_RzLabel_Guardian text")).trimmed().isEmpty(), false);
  EXPECT_EQ(Value(KavoAsk(sock, "get MP_RzLabel_ProcType text")).trimmed(), "O");
  EXPECT_EQ(Value(KavoAsk(sock, "get MP_RzLabel_User text")).trimmed(), r->value(34).trimmed());
  // The priority as the host's nice value gives it (150 less 5 a step).
  const int nice = StatField(pid, 19).toInt();
  EXPECT_EQ(nice, getpriority(PRIO_PROCESS, 0) + 1);
  EXPECT_EQ(Value(KavoAsk(sock, "get MP_RzLabel_Pri text")).trimmed(), QString::number(150 - 5 * nice));
  // The program file: the child's executable, in the object label and in
  // full from the detail reply.
  const QString exe = QFileInfo("/proc/" + QString::number(pid) + "/exe").canonicalFilePath();
  ASSERT_FALSE(exe.isEmpty());
  EXPECT_EQ(Value(KavoAsk(sock, "get MP_RzLabel_Guardian text")).trimmed(), exe);
  EXPECT_EQ(Value(AskUntil("get MP_RzLabel_oss_program_path_name text", 60000,
                               [](const QString& a) { return !Value(a).trimmed().isEmpty(); }))
                .trimmed(),
            exe);
  // (The object label of an OSS process takes the path of the detail
  // reply at the next header reply.)
  EXPECT_EQ(Value(AskUntil("get MP_RzLabel_Obj text", 60000,
                               [&](const QString& a) { return Value(a).trimmed() == exe; }))
                .trimmed(),
            exe);
  // The state: the child waiting for its line is runnable (sleeping, S);
  // stopped (T) it is suspended at the next refresh, and runnable again
  // once it goes on.
  auto pstate = [&] { return Value(KavoAsk(sock, "get MP_RzLabel_PState text")).trimmed(); };
  auto pstate_becomes = [&](const QString& want) {
    return Value(AskUntil("get MP_RzLabel_PState text", 60000,
                              [&](const QString& a) { return Value(a).trimmed() == want; }))
        .trimmed();
  };
  EXPECT_EQ(StatField(pid, 3), "S");
  EXPECT_EQ(pstate(), "Runnable");
  ASSERT_EQ(kill(static_cast<pid_t>(pid), SIGSTOP), 0);
  for (int i = 0; i < 250 && StatField(pid, 3) != "T"; ++i) usleep(20000);
  EXPECT_EQ(StatField(pid, 3), "T");
  EXPECT_EQ(pstate_becomes("Suspended"), "Suspended");
  ASSERT_EQ(kill(static_cast<pid_t>(pid), SIGCONT), 0);
  EXPECT_EQ(pstate_becomes("Runnable"), "Runnable");

  // The files-open sub-grid was requested by the first header reply; it
  // lists exactly the child's two files of the node (its other opens, the
  // pipes to this test, have no file name), window after window.
  AskUntil("get MPFE_Panel_Status text", 60000,
               [](const QString& a) { return !Value(a).trimmed().isEmpty(); });
  EXPECT_FALSE(Value(KavoAsk(sock, "get MPFE_Panel_Status text")).trimmed().isEmpty());
  const std::set<QString> two = {"$DATA.PDTEST.ONE", "$DATA.PDTEST.TWO"};
  auto files = [&] {
    std::set<QString> out;
    const std::vector<QStringList> rows = DumpOf("MPFE_KavoGrid");
    for (size_t i = 1; i < rows.size(); ++i)
      if (!rows[i].value(0).trimmed().isEmpty()) out.insert(rows[i].value(0).trimmed());
    return out;
  };
  std::set<QString> held;
  AskUntil("page", 180000, [&](const QString&) { return (held = files()) == two; });
  EXPECT_EQ(held, two) << "status: " << Value(KavoAsk(sock, "get MPFE_Panel_Status text")).toStdString() << " displays "
                       << Value(KavoAsk(sock, "get MPFE_Screen kavoDisplays")).toStdString();
  // One more answer: the stream goes on, with the same files and no error.
  // Under the node's fast clock a window of the process-detail form ends
  // within a second, so a window also ends while its rows are being sent,
  // and the next row waits for that window's restart (the finished
  // measurement stopped, its data file closed): on a busy host an answer of
  // a few rows takes tens of seconds.
  const int shown = Value(KavoAsk(sock, "get MPFE_Screen kavoDisplays")).toInt();
  AskUntil("get MPFE_Screen kavoDisplays", 180000,
               [&](const QString& a) { return Value(a).toInt() >= shown + 1; });
  EXPECT_GE(Value(KavoAsk(sock, "get MPFE_Screen kavoDisplays")).toInt(), shown + 1);
  EXPECT_EQ(files(), two);
  EXPECT_FALSE(Value(KavoAsk(sock, "get MPFE_Panel_Status text")).contains("error", Qt::CaseInsensitive))
      << Value(KavoAsk(sock, "get MPFE_Panel_Status text")).toStdString();

  // Idle, then burning: busy and dispatches rise while the host counts
  // the child's CPU time and its dispatches rising too.
  auto label = [&](const char* n) { return Value(KavoAsk(sock, QString("get ") + n + " text")).trimmed(); };
  auto number = [](QString t) { return t.remove('%').remove(',').toDouble(); };
  AskUntil("get MP_RzLabel_cpu_busy_time text", 60000,
               [](const QString& a) { return Value(a).trimmed().endsWith('%'); });
  const double idle = number(label("MP_RzLabel_cpu_busy_time"));
  const std::string stat = "/proc/" + std::to_string(pid) + "/schedstat";
  long long run0 = 0, wait0 = 0, slices0 = 0;
  std::istringstream(Slurp(stat)) >> run0 >> wait0 >> slices0;
  child.write("go\n");
  double busy = 0, dispatches = 0;
  AskUntil("page", 60000, [&](const QString&) {
    busy = number(label("MP_RzLabel_cpu_busy_time"));
    dispatches = std::max(dispatches, number(label("MP_RzLabel_dispatches")));
    return busy > idle && busy >= 10 && dispatches > 0;
  });
  long long run1 = 0, wait1 = 0, slices1 = 0;
  std::istringstream(Slurp(stat)) >> run1 >> wait1 >> slices1;
  ASSERT_GT(run1 - run0, 100000000) << "the host gave the child under 0.1 s of CPU";
  EXPECT_GT(busy, idle);
  EXPECT_GE(busy, 10.0);
  // No upper bound on the rate: these figures are the differences of two
  // readings of the running measurement over the real time between them,
  // and under the node's fast clock a window lasts a third of a second, so
  // a host's count read a few hundredths of a second after its reading's
  // time on a busy host shows well over 100 %. The raw busy time is held
  // against the host's own count instead (below).
  if (slices1 > slices0) {
    EXPECT_GT(dispatches, 0) << "the host counted " << slices1 - slices0;
  }

  // Rated off: the same record shows its raw counts (seconds of busy time,
  // no percent sign) at once; on again, the rates.
  ASSERT_EQ(KavoAsk(sock, "click MP_RzCheckBox_Rated"), "ok");
  const QString raw = label("MP_RzLabel_cpu_busy_time");
  EXPECT_FALSE(raw.endsWith('%')) << raw.toStdString();
  EXPECT_FALSE(raw.isEmpty());
  // One window's busy time is at most what the host counted for the child
  // from before it started to burn until now (the tick rounding allowed).
  long long run2 = 0;
  std::istringstream(Slurp(stat)) >> run2;
  EXPECT_LE(number(raw), (run2 - run0) / 1e9 + 0.05) << raw.toStdString();
  ASSERT_EQ(KavoAsk(sock, "click MP_RzCheckBox_Rated"), "ok");
  EXPECT_TRUE(label("MP_RzLabel_cpu_busy_time").endsWith('%'));
}

}  // namespace processfamilytest
