// The built KAVO program's Status and Trace Log pages against the monitor
// server started by kavo-server in test nodes on loopback, read and driven
// through the automation hook: the Status page's panels and grids against
// the 300 reply fetched with kavo-request, the maximum extents of a history
// database changed through the pop-up and seen by kavo-ksfile, a server with
// logon commands disabled hiding the FTP and emulator tabs, the trace rows of
// a real logon with its password in none of grid, export files and actions
// log, and the debug panel's Test request getting the server's fatal
// reply; the date and time panels on the clock of the system shown (the
// second node's runs ahead of the host's). Then the program started again:
// the trace export of "Start Export at Startup", the Actions tab's settings
// export and start with the desktop, and what Help and the maker's links
// open, seen by a stub xdg-open under a private X server. The nodes keep
// the real clock rate: the date and time panels are compared with this
// host's clock. Runs alone (it starts two server families).
#include "client/main/tests/config_status_server_fixture.h"

using namespace statusservertest;

namespace {

TEST_F(ConfigPagesAgainstTheServer, StatusTraceAndTestRequestOnTheRealServer) {
  // ---- Status: Update fills the page; each panel is its field of the 300 reply.
  ASSERT_EQ(Until("Main_Button_Security enabled", 120000, [](const QString& v) { return v == "true"; }), "true")
      << Slurp(one.log);
  Do("click Config_TabSheet_Status");
  ASSERT_EQ(Ask("page"), "ok 82");
  Mark("connected");
  // Before any Update: the handshake has filled the system panels, and the
  // standing 207 replies the threads panels (this client holds one thread).
  EXPECT_EQ(Get("C_Panel_SysName text"), "\\CST1");
  EXPECT_EQ(Get("C_Panel_Sbuffer text").left(2), "19");
  EXPECT_FALSE(Get("C_Panel_server text").trimmed().isEmpty());
  {
    const QString in_use = Until("C_Panel_Threads_InUse text", 60000, [](const QString& v) { return v.toInt() > 0; });
    EXPECT_GE(in_use.toInt(), 1);
    EXPECT_GE(Get("C_Panel_Threads_Max text").toInt(), in_use.toInt());
    EXPECT_GT(Get("C_Panel_Threads_Available text").toInt(), 0);
  }
  QStringList diffs;
  QByteArray rec;
  for (int attempt = 0; attempt < 10; ++attempt) {
    ASSERT_TRUE(Update()) << Slurp(one.log);
    rec = Fetch(one.port, 300);
    ASSERT_GT(rec.size(), TKavoConfigStatusScreen::kReplyLength - 10) << "no 300 reply";
    diffs.clear();
    // The figures that move between two replies (pool use, threads) are
    // asked again until both replies are of the same state. The hook's
    // answers lose the blank after a number.
    for (const KavoCnfField& fd : kKavoCnfFields) {
      const QString want = KavoCnfText(rec, fd.Offset, fd.Width, fd.Format).trimmed();
      const QString got = Get(QString(fd.Panel) + " text");
      if (got != want) diffs << QString("%1: shown \"%2\", reply \"%3\"").arg(fd.Panel, got, want);
    }
    if (diffs.isEmpty()) break;
    QThread::msleep(500);
  }
  EXPECT_TRUE(diffs.isEmpty()) << diffs.join("\n").toStdString();
  Mark("the Status page against the 300 reply");
  EXPECT_EQ(Get("C_Panel_Interval text"), "5.00");
  EXPECT_EQ(Get("C_Panel_SysName text"), "\\CST1");
  EXPECT_EQ(Get("C_Panel_SysSerial text").trimmed(), "4711");
  EXPECT_FALSE(Get("C_Panel_SysVersion text").trimmed().isEmpty());
  EXPECT_FALSE(Get("C_Panel_StartTime text").trimmed().isEmpty());
  EXPECT_EQ(Get("C_Panel_HistoryActive text"), "T");
  // The listener on the test's port.
  EXPECT_EQ(Cell("C_StringAlignGrid_TCPIP", 0, 0).toUpper(), "$ZTC0");
  EXPECT_EQ(Cell("C_StringAlignGrid_TCPIP", 0, 0), KavoCnfText(rec, 615, 47, KavoCnfFormat::Trim));
  EXPECT_EQ(Get("C_Panel_JQTCPName text"), KavoCnfText(rec, 568, 47, KavoCnfFormat::Trim));
  EXPECT_EQ(Cell("C_StringAlignGrid_TCPIP", 1, 0), QString::number(one.port));
  // The four history databases: name, sizes, extents and dates of the reply.
  for (int n = 0; n < 4; ++n) {
    SCOPED_TRACE(n);
    const int at = 3906 + 268 * n;
    EXPECT_EQ(Cell("C_StringAlignGrid_History", 0, n), QString("$DATA.HIST.HST0%1DB").arg(n + 1));
    const struct {
      int Col, Offset, Width;
      KavoCnfFormat Format;
    } cells[] = {{1, 67, 30, KavoCnfFormat::Trim},        {5, 47, 10, KavoCnfFormat::TrimZeroComma},
                 {4, 57, 10, KavoCnfFormat::TrimZeroComma}, {7, 167, 10, KavoCnfFormat::TrimZero},
                 {6, 177, 10, KavoCnfFormat::TrimZero},     {9, 127, 20, KavoCnfFormat::DateTime},
                 {8, 147, 20, KavoCnfFormat::DateTime},     {10, 97, 30, KavoCnfFormat::Trim}};
    for (const auto& c : cells)
      EXPECT_EQ(Cell("C_StringAlignGrid_History", c.Col, n), KavoCnfText(rec, at + c.Offset, c.Width, c.Format).trimmed())
          << "column " << c.Col;
    EXPECT_FALSE(Cell("C_StringAlignGrid_History", 7, n).trimmed().isEmpty());
    // "Full %" from the current and the maximum size.
    const long long cur = Cell("C_StringAlignGrid_History", 4, n).remove(',').toLongLong();
    const long long max = Cell("C_StringAlignGrid_History", 5, n).remove(',').toLongLong();
    ASSERT_GT(max, 0);
    EXPECT_EQ(Cell("C_StringAlignGrid_History", 2, n), QString::number(cur * 100 / max) + "%");
  }

  // ---- Report: "Save Config Info to File" with the name given; written
  // with the reply of the 300 it sends.
  {
    const QString file = dir.filePath("KAVO System Info.TXT");
    // The CPU collectors' first interval gives the node's CPU entity
    // replies their figures. The report takes the client's latest ones,
    // which the overview asks for: until they have come there, it is
    // written again after a look at the overview.
    const long host = std::min(16L, sysconf(_SC_NPROCESSORS_ONLN));
    QByteArray cpu0;
    for (QDeadlineTimer until(120000); !until.hasExpired(); QThread::msleep(1000)) {
      cpu0 = Fetch(one.port, 202, "00");
      if (!cpu0.mid(244, 8).trimmed().isEmpty()) break;
    }
    QByteArray raw;
    for (QDeadlineTimer until(60000);; QThread::msleep(1000)) {
      QFile::remove(file);
      Do("reportfile " + file);
      Do("click C_Button_ExportInfo");
      ASSERT_TRUE(Value(KavoAskUntil(sock, "reportfile", 60000, [&](const QString& a) {
                    return Value(a).startsWith("written") && QFileInfo::exists(file);
                  })).startsWith("written"));
      raw = ReadFile(file);
      if (raw.count("\r\n                     CPU ") >= host || until.hasExpired()) break;
      Do("click Main_TabSheet_Overview");
      for (QDeadlineTimer look(3000); !look.hasExpired();) Ask("page");
      Do("click Config_TabSheet_Status");
    }
    EXPECT_TRUE(raw.endsWith("\r\n"));
    const QStringList lines = QString::fromLatin1(raw).split("\r\n");
    QStringList rules, cpus, tcp;
    for (const QString& l : lines) {
      if (l.startsWith("-")) {
        rules << l.left(l.indexOf("--"));
        EXPECT_EQ(l.size(), 79) << l.toStdString();
      }
      if (l.startsWith("                     CPU ")) cpus << l;
      if (l.startsWith("                        # ")) tcp << l;
    }
    EXPECT_EQ(rules, QStringList({"-System Info", "-PC Info", "-Client Info", "-CPU Info", "-Server Info",
                                  "-Server TCP/IP Info", "-Server History Info", "-Server Spooler Info",
                                  "-Server Process Counts", "-Client Debug Info", "-Client KAVO.INI file"}))
        << raw.left(3000).toStdString();
    auto value = [&](const QString& label) {
      for (const QString& l : lines)
        if (l.startsWith(label)) return l.mid(30);
      return QString("<none>");
    };
    EXPECT_EQ(value("  System Name               : "), "\\CST1");
    {
      // "n / n / n": in use, most in use, available, each a number.
      const QStringList t = value("  Threads  (Inuse/Max/Avail): ").split(" / ");
      ASSERT_EQ(t.size(), 3) << value("  Threads  (Inuse/Max/Avail): ").toStdString();
      for (const QString& n : t) EXPECT_GT(n.trimmed().toInt(), 0) << n.toStdString();
    }
    EXPECT_EQ(value("  System Serial number      : "), Get("C_Panel_SysSerial text").trimmed());
    EXPECT_EQ(value("  KAVO Collect Interval     : "), "5.00");
    EXPECT_EQ(value("  KAVO UserID               : "), KavoCnfText(rec, 5906, 12, KavoCnfFormat::Trim));
    // A CPU line per logical CPU of this host (the node's CPUs), its
    // description the processor type text of the CPU's entity reply (the
    // host's processor named by its model name), each field under its
    // heading word.
    ASSERT_GT(cpu0.size(), 1701);
    const QString type = QString::fromLatin1(cpu0.mid(244, 8)).trimmed();
    EXPECT_FALSE(type.isEmpty()) << "202 of CPU 0: [" << cpu0.mid(200, 220).toStdString() << "]";
    EXPECT_FALSE(QString::fromLatin1(cpu0.mid(1641, 60)).trimmed().isEmpty());
    EXPECT_EQ(cpus.size(), host) << cpus.join('\n').toStdString() << "\n202 of CPU 0: ["
                                 << cpu0.mid(200, 220).toStdString() << "]";
    const QString head = kKavoReportCpuHeading;
    for (int i = 0; i < cpus.size(); ++i) {
      SCOPED_TRACE(cpus[i].toStdString());
      EXPECT_EQ(cpus[i].mid(25, 2), QString::number(i).rightJustified(2));
      EXPECT_EQ(cpus[i].mid(int(head.indexOf("Description")), 11).trimmed(), type);
      // Each field starts at its heading word (the pressure 4 into "MPressure").
      for (const char* word : {"Description", "Type", "Model", "Memory", "Free", "MPressure"}) {
        const int at = int(head.indexOf(word)) + (QString(word) == "MPressure" ? 4 : 0);
        EXPECT_NE(cpus[i][at], ' ') << word;
        EXPECT_EQ(cpus[i][at - 1], ' ') << word;
      }
    }
    // The listener on the test's port and the four databases.
    ASSERT_FALSE(tcp.isEmpty());
    EXPECT_EQ(tcp[0], KavoReportTcpLine(1, Cell("C_StringAlignGrid_TCPIP", 0, 0), QString::number(one.port)));
    for (int n = 1; n <= 4; ++n)
      EXPECT_EQ(value(QString("  HST0%1DB File Name         : ").arg(n)), QString("$DATA.HIST.HST0%1DB").arg(n));
    // The client's debug figures and the settings file.
    EXPECT_TRUE(value("  MsgCtrl_Now  (Inuse/alloc): ").contains(QRegularExpression("^[0-9,]+ / [0-9,]+$")));
    EXPECT_TRUE(value("  PC Memory   (Blocks/Bytes): ").contains(QRegularExpression("^[0-9,]+ / [0-9,]+$")));
    EXPECT_TRUE(value("  Resources Free(Sys or Mem): ").contains(QRegularExpression("^[0-9]+% \\([0-9,]+kb\\)$")));
    EXPECT_TRUE(lines.contains("  [User Settings]"));
    EXPECT_TRUE(lines.contains("    Refresh Rate=2"));
    // "Start Export at Startup" writes [TraceLog] into that file at once.
    const QString iniPath = value("  KAVO.INI file Location    : ");
    Do("set C_RzSpinEdit_ExportTraceLogCount value 7");
    Do("click C_RzCheckBox_ExportTraceLogStartup");
    QString iniText = QString::fromLatin1(ReadFile(iniPath));
    EXPECT_TRUE(iniText.contains("[TraceLog]")) << iniPath.toStdString() << "\n" << iniText.toStdString();
    EXPECT_TRUE(iniText.contains(QRegularExpression("Startup=TRUE\\s")));
    EXPECT_TRUE(iniText.contains(QRegularExpression("Count=7\\s")));
    Do("click C_RzCheckBox_ExportTraceLogStartup");
    iniText = QString::fromLatin1(ReadFile(iniPath));
    EXPECT_TRUE(iniText.contains(QRegularExpression("Startup=FALSE\\s")));
    EXPECT_TRUE(iniText.contains(QRegularExpression("Count=100\\s")));
    // Into a folder that cannot be written: "Data Export Failed", and the
    // client goes on.
    ASSERT_TRUE(QFile(dir.filePath("plain")).open(QIODevice::WriteOnly));
    Do("reportfile " + dir.filePath("plain/sub/report.txt"));
    Do("click C_Button_ExportInfo");
    EXPECT_TRUE(Value(KavoAskUntil(sock, "reportfile", 60000, [](const QString& a) {
                  return Value(a).startsWith("Data Export Failed");
                })).startsWith("Data Export Failed"));
    EXPECT_EQ(ReadFile(file), raw);
    ASSERT_TRUE(Update());
  }
  Mark("the report");

  // ---- Logon with a user of the node's password file.
  Do("traceexportfile " + dir.filePath("all.txt"));
  Do("click Config_TabSheet_TraceLog");
  ASSERT_EQ(Ask("page"), "ok 85");
  // An export of every record from before the logon on.
  Do("set C_RzSpinEdit_ExportTraceLogCount value 10000");
  Do("set C_RzSpinEdit_ExportTraceLogSubMsg value 0");
  Do("click C_RzButton_ExportTraceLog");
  ASSERT_NO_FATAL_FAILURE(Logon());
  Mark("logged on");

  // ---- Max extents: the pop-up opens the change panel with the current
  // value; the new one goes out in a 307 and the next Update shows it, as
  // does the file's own information.
  Do("click Config_TabSheet_Status");
  ASSERT_TRUE(Update());
  const QString current = Cell("C_StringAlignGrid_History", 7, 0);
  const int wanted = current.toInt() == 321 ? 322 : 321;
  Do("set C_PageControl_ServerInfo currentIndex 1");
  Do("rightclick C_StringAlignGrid_History 7 0");
  ASSERT_EQ(Get("C_PopupMenu visible"), "true");
  Do("click C_PopupItem_SetMaxExtents");
  ASSERT_EQ(Get("Main_RzPanel_ChangeNbr visible"), "true");
  EXPECT_EQ(Get("Main_RzSpinEdit_ChangeNbr value"), current);
  Do("set Main_RzSpinEdit_ChangeNbr value " + QString::number(wanted));
  Do("click Main_RzButton_ChangeNbr");
  EXPECT_EQ(Value(KavoAskUntil(sock, "cell C_StringAlignGrid_History 7 0", 60000,
                               [&](const QString& a) { return Value(a) == QString::number(wanted); })),
            QString::number(wanted))
      << Get("C_Panel_ServerStatus text").toStdString();
  {
    std::string out;
    one.node.run(std::string("'") + KAVO_KSFILE_PATH + "' info '$DATA.HIST.HST01DB'", &out);
    EXPECT_NE(out.find(", " + std::to_string(wanted) + " maximum,"), std::string::npos) << out;
  }
  Mark("the maximum extents");

  // ---- Trace: the grid lists the Send and Recv rows of the logon and the
  // Status page's requests. An export of n records of one code holds those.
  Do("traceexportfile " + dir.filePath("300.txt"));
  Do("set C_RzSpinEdit_ExportTraceLogCount value 4");
  Do("set C_RzSpinEdit_ExportTraceLogSubMsg value 300");
  Do("click Config_TabSheet_TraceLog");
  Do("click C_RzButton_ExportTraceLog");
  Do("click Config_TabSheet_Status");
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(Update());
  Do("click Config_TabSheet_TraceLog");
  // The rows stand still while the client is paused.
  Do("click Main_SpeedButton_Connect");
  const QStringList rows = TraceRows();
  int send240 = -1, send300 = -1, recv300 = -1;
  for (int r = 0; r < rows.size(); ++r) {
    const int code = CodeOf(rows[r]);
    if (code == 240 && rows[r].mid(16, 4) == "Send") send240 = r;
    if (code == 300 && rows[r].mid(16, 4) == "Send") send300 = r;
    if (code == 300 && rows[r].mid(16, 4) == "Recv") recv300 = r;
  }
  ASSERT_GE(send240, 0) << rows.join('\n').toStdString();
  ASSERT_GE(send300, 0);
  EXPECT_GE(recv300, 0);
  QStringList leaks;
  for (int r = 0; r < rows.size(); ++r)
    if (QString l = Leak(QString("trace row %1").arg(r), rows[r]); !l.isEmpty()) leaks << l;
  // The logon request's user and password bytes (200 on) are masked in its row.
  EXPECT_EQ(rows[send240].mid(22 + 200).remove('*'), "") << rows[send240].toStdString();
  // The server's handshake leaves its trace flag blank (not "F"): a right
  // click on the Send row of a 300 decodes its header, field by field the
  // request's bytes as the client builds them.
  Do(QString("rightclick C_StringAlignGrid_Log 0 %1").arg(send300));
  EXPECT_EQ(Get("C_RzPanel_Decode visible"), "true");
  {
    const QByteArray built = UT_Init_Msg(241, 300);
    const QString row = rows[send300];
    EXPECT_EQ(Get("C_RzLabel_DC_Type text"), "Send");
    EXPECT_EQ(Get("C_RzLabel_DC_Msg_Length text"), QString::fromLatin1(built.mid(0, 6)));
    EXPECT_EQ(Get("C_RzLabel_DC_Msg_Nbr text"), QString::fromLatin1(built.mid(6, 6)));
    EXPECT_EQ(Get("C_RzLabel_DC_Sub_Msg_Nbr text"), "000300");
    EXPECT_EQ(Get("C_RzLabel_DC_Header_Length text"), QString::fromLatin1(built.mid(18, 6)));
    EXPECT_EQ(Get("C_RzLabel_DC_Request_Context text"), row.mid(22 + 45, 20).trimmed());
    EXPECT_FALSE(Get("C_RzLabel_DC_Request_Context text").isEmpty());
    EXPECT_EQ(Get("C_RzLabel_DC_RecordTime text"), row.left(15));
  }
  Do("click C_RzButton_DC_Exit");
  // Ctrl and a left click toggle the export panel.
  {
    const QString shown = Get("C_RzPanel_ExportTraceLog visible");
    Do(QString("ctrlclick C_StringAlignGrid_Log 0 %1").arg(send300));
    EXPECT_NE(Get("C_RzPanel_ExportTraceLog visible"), shown);
    Do(QString("ctrlclick C_StringAlignGrid_Log 0 %1").arg(send300));
    EXPECT_EQ(Get("C_RzPanel_ExportTraceLog visible"), shown);
    EXPECT_EQ(Get("C_RzPanel_Decode visible"), "false");
  }
  Do("click Main_SpeedButton_Connect");  // resumed
  // The export of code 300: exactly its 4 records (two Updates' Send and Recv).
  const QList<QByteArray> exported = ReadFile(dir.filePath("300.txt")).split('\n');
  int records = 0;
  EXPECT_TRUE(exported.value(0).startsWith("KAVO Trace Log ")) << exported.value(0).toStdString();
  for (const QByteArray& l : exported.mid(1)) {
    if (l.isEmpty()) continue;
    ++records;
    EXPECT_EQ(CodeOf(QString::fromLatin1(l)), 300) << l.toStdString();
  }
  EXPECT_EQ(records, 4);
  // The first export holds the logon rows, masked.
  const QString all = QString::fromLatin1(ReadFile(dir.filePath("all.txt")));
  EXPECT_TRUE(all.contains("Send> ")) << all.left(300).toStdString();
  int logon_rows = 0;
  for (const QString& l : all.split('\n'))
    if (CodeOf(l) == 240) ++logon_rows;
  EXPECT_GE(logon_rows, 2);
  if (QString l = Leak("trace export", all); !l.isEmpty()) leaks << l;
  // The actions log.
  QString actions;
  for (QDirIterator it(dir.path(), {"KAVO-Actions.Log"}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
    actions += QString::fromLocal8Bit(ReadFile(it.next()));
  EXPECT_TRUE(actions.contains("User Started KAVO Client")) << actions.toStdString();
  if (QString l = Leak("actions log", actions); !l.isEmpty()) leaks << l;
  EXPECT_TRUE(leaks.isEmpty()) << leaks.join('\n').toStdString();
  Mark("the trace and its exports");

  // ---- A server with logon commands disabled hides the FTP and emulator
  // tabs; the next reply of one without shows the FTP tab again.
  ASSERT_TRUE(TabShown("Systems_TabSheet_FTP"));
  Do("activate Main_RzComboBox_System 1");
  ASSERT_EQ(Until("Main_Panel_System text", 30000, [](const QString& v) { return v == "ST2"; }), "ST2");
  ASSERT_EQ(Until("SO_Panel_Name text", 120000, [](const QString& v) { return v == "\\CST2"; }), "\\CST2")
      << Slurp(two.log);
  Do("click Config_TabSheet_Status");
  ASSERT_TRUE(Update()) << Slurp(two.log);
  EXPECT_EQ(Get("C_Panel_DisableLogons text"), "T");
  // The date and time panels show the clock of the system shown: the
  // second node's, ahead of the PC's. The panels change with the next tick
  // once the new system's information has come: waited for.
  auto clockShown = [&](int port, long long ahead_s) {
    QString last;
    QElapsedTimer took;
    took.start();
    for (QDeadlineTimer until(30000);; QThread::msleep(500)) {
      const QDateTime node = NodeTime(Fetch(port, 201));
      const QDateTime shown = QDateTime::fromString(Get("Main_Panel_Date text") + " " + Get("Main_Panel_Time text"),
                                                    "yyyy/MM/dd hh:mm:ss");
      const qint64 d = node.secsTo(shown), ahead = QDateTime::currentDateTime().secsTo(shown);
      last = QString("shown %1, node %2, %3 s ahead of the PC")
                 .arg(shown.toString(Qt::ISODate), node.toString(Qt::ISODate))
                 .arg(ahead);
      if (node.isValid() && shown.isValid() && d >= -2 && d <= 10 && std::llabs(ahead - ahead_s) <= 10) break;
      if (until.hasExpired()) {
        ADD_FAILURE() << "the date and time panels: " << last.toStdString();
        break;
      }
    }
    if (took.elapsed() > 5000) std::cerr << "the date and time panels took " << took.elapsed() << " ms\n";
  };
  clockShown(two.port, kTwoAheadS);
  Mark("the second system shown");
  EXPECT_FALSE(TabShown("Systems_TabSheet_FTP"));
  EXPECT_FALSE(TabShown("Systems_TabSheet_Emulators"));
  Do("activate Main_RzComboBox_System 0");
  ASSERT_EQ(Until("Main_Panel_System text", 30000, [](const QString& v) { return v == "ST1"; }), "ST1");
  ASSERT_EQ(Until("SO_Panel_Name text", 120000, [](const QString& v) { return v == "\\CST1"; }), "\\CST1");
  Do("click Config_TabSheet_Status");
  ASSERT_TRUE(Update()) << Slurp(one.log);
  EXPECT_EQ(Get("C_Panel_DisableLogons text"), "F");
  EXPECT_TRUE(TabShown("Systems_TabSheet_FTP"));
  clockShown(one.port, 0);
  Mark("the first system shown again");

  // ---- The watchdog with the whole family stopped (SIGSTOP): "No
  // Connection Timer" keeps it from firing; unchecked, it fires. The
  // connection timeout is 1 s for this part, the shortest the box takes
  // (3 s with the refresh rate): the part is about the box, not the length.
  constexpr int kWatchdogMs = (1 + 2) * 1000;
  auto expired = [&] {
    int n = 0;
    for (const QString& r : TraceRows())
      if (r.contains("Error> TCP/IP protection timer has expired")) ++n;
    return n;
  };
  Do("click Config_TabSheet_TraceLog");
  Do("set C_RzSpinEdit_SocketTimer value 1");
  Do("set Debug_RzCheckBox_NoTimer checked true");
  const int before = expired();
  ASSERT_EQ(kill(-one.server.pid, SIGSTOP), 0);
  // Three watchdog intervals of silence on the host's clock.
  QElapsedTimer silent;
  silent.start();
  while (silent.elapsed() < 3 * kWatchdogMs) {
    EXPECT_EQ(expired(), before);
    QThread::msleep(500);
  }
  EXPECT_EQ(expired(), before);
  EXPECT_EQ(Get("Main_Panel_Status text").contains("protection timer"), false);
  // Unchecked: the watchdog is armed again and fires.
  QElapsedTimer armed;
  armed.start();
  Do("set Debug_RzCheckBox_NoTimer checked false");
  QDeadlineTimer fire(120000);
  while (expired() == before && !fire.hasExpired()) QThread::msleep(200);
  const qint64 took = armed.elapsed();
  EXPECT_GT(expired(), before) << "no watchdog in " << took << " ms";
  EXPECT_LT(took, silent.elapsed()) << "the checked box was not given the watchdog's time";
  ASSERT_EQ(kill(-one.server.pid, SIGCONT), 0);
  Do("set C_RzSpinEdit_SocketTimer value 30");
  ASSERT_EQ(Until("Main_Button_Security enabled", 120000, [](const QString& v) { return v == "true"; }), "true")
      << Slurp(one.log);
  if (Get("Main_Button_Security text") != "SUPER.SUPER") {
    ASSERT_NO_FATAL_FAILURE(Logon());
  }
  Mark("the watchdog");

  // ---- The debug panel's Test request: the server's fatal reply pauses the
  // client, which logs off and closes its connection.
  Do("click Config_TabSheet_TraceLog");
  Do("click Debug_RzButton_Test");
  EXPECT_EQ(Until("Main_SpeedButton_Connect text", 30000, [](const QString& v) { return v == "Resume"; }), "Resume");
  const QStringList after = TraceRows();
  bool fatal = false;
  for (const QString& r : after)
    if (CodeOf(r) == 382 && r.mid(16, 4) == "Recv" && r.contains("This is a test fatal error message")) fatal = true;
  EXPECT_TRUE(fatal) << after.mid(after.size() - 10).join('\n').toStdString();
  EXPECT_EQ(Get("Main_Button_Security text"), "Not Logged On");
  Mark("the Test request");

  // ---- "Start Export at Startup" with 7 records of every code, then the
  // program started again on the same settings: a copy of it in a folder of
  // its own (where its help folder goes), on a private X server (where the
  // desktop's handler runs xdg-open) with a stub xdg-open first on PATH that
  // logs its argument, and a machine-wide autostart folder that cannot be made.
  Do("click Config_TabSheet_TraceLog");
  Do("set C_RzSpinEdit_ExportTraceLogCount value 7");
  Do("set C_RzSpinEdit_ExportTraceLogSubMsg value 0");
  Do("click C_RzCheckBox_ExportTraceLogStartup");
  const QString iniPath = dir.filePath("windows/KAVO.ini");
  ASSERT_TRUE(QString::fromLatin1(ReadFile(iniPath)).contains(QRegularExpression("Startup=TRUE\\s")));
  KavoClose(client, sock);
  ASSERT_EQ(client.state(), QProcess::NotRunning);
  QTemporaryDir bin(QFileInfo(KAVO_BIN).absolutePath() + "/config-restart-XXXXXX");
  ASSERT_TRUE(bin.isValid());
  const QString exe = bin.filePath("KAVO");
  if (::link(KAVO_BIN, QFile::encodeName(exe).constData()) != 0) {
    ASSERT_TRUE(QFile::copy(KAVO_BIN, exe));
  }
  QFile::copy(QFileInfo(KAVO_BIN).absolutePath() + "/ErrorCodes.kav", bin.filePath("ErrorCodes.kav"));
  const QString opened = dir.filePath("xdg-open.log"), stubs = dir.filePath("stubs");
  ASSERT_TRUE(QDir().mkpath(stubs));
  {
    QFile stub(stubs + "/xdg-open");
    ASSERT_TRUE(stub.open(QIODevice::WriteOnly));
    stub.write(("#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + opened + "'\n").toLocal8Bit());
    stub.close();
    ASSERT_TRUE(stub.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
  }
  xserver.setProcessChannelMode(QProcess::SeparateChannels);
  xserver.start("Xvfb", {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1280x1024x24"});
  ASSERT_TRUE(xserver.waitForStarted(10000)) << "Xvfb (package xvfb) does not start";
  QByteArray display;
  for (QDeadlineTimer until(30000); !display.contains('\n') && !until.hasExpired();)
    if (xserver.waitForReadyRead(500)) display += xserver.readAllStandardOutput();
  ASSERT_TRUE(display.contains('\n')) << xserver.readAllStandardError().toStdString();
  const QString machine = dir.filePath("plain/autostart");  // "plain" is a file
  const QString exportedAtStart = dir.filePath("startup.txt");
  {
    const QByteArray path = qgetenv("PATH");
    for (const char* v : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "BROWSER", "DEFAULT_BROWSER"}) qunsetenv(v);
    qputenv("PATH", QFile::encodeName(stubs) + ":" + path);
    qputenv("DISPLAY", ":" + display.trimmed());
    qputenv("KAVO_TEST_QPA", "xcb");
    qputenv("KAVO_SYSTEM_AUTOSTART_DIR", QFile::encodeName(machine));
    qputenv("KAVO_AUTOMATION_FIRST", "traceexportfile " + QFile::encodeName(exportedAtStart));
    const bool started = KavoStartWith(client, dir.path(), QByteArray(), {"log"}, &sock, exe);
    qputenv("PATH", path);
    for (const char* v : {"DISPLAY", "KAVO_TEST_QPA", "KAVO_SYSTEM_AUTOSTART_DIR", "KAVO_AUTOMATION_FIRST"}) qunsetenv(v);
    ASSERT_TRUE(started);
  }
  ASSERT_EQ(Until("Main_Button_Security enabled", 120000, [](const QString& v) { return v == "true"; }), "true")
      << Slurp(one.log);
  // The start exported the trace: its next 7 records, then the export ends;
  // the settings file says "FALSE" again.
  EXPECT_TRUE(QString::fromLatin1(ReadFile(iniPath)).contains(QRegularExpression("Startup=FALSE\\s")));
  Do("click Config_TabSheet_Status");
  ASSERT_TRUE(Update()) << Slurp(one.log);
  EXPECT_EQ(Until("C_RzPanel_ExportTraceLogStatus text", 60000,
                  [](const QString& v) { return v.contains("Finished Logging"); }),
            " Finished Logging 7 records logged");
  {
    const QList<QByteArray> lines = ReadFile(exportedAtStart).split('\n');
    EXPECT_TRUE(lines.value(0).startsWith("KAVO Trace Log ")) << lines.value(0).toStdString();
    int n = 0;
    for (const QByteArray& l : lines.mid(1)) n += l.isEmpty() ? 0 : 1;
    EXPECT_EQ(n, 7) << ReadFile(exportedAtStart).toStdString();
  }
  Mark("the second start and its trace export");

  // ---- Actions: "Export INI File" to a new file, onto it again (the old
  // contents kept as ".old") and into a folder that cannot be made (red
  // "FAILED" texts, the settings file unchanged).
  Do("click Config_TabSheet_Settings_Actions");
  ASSERT_EQ(Ask("page"), "ok 84");
  const QByteArray settings = ReadFile(iniPath);
  const QString target = dir.filePath("ini out/KAVO.ini");
  ASSERT_TRUE(QDir().mkpath(dir.filePath("ini out")));
  Do("inifile " + target);
  Do("click C_Button_INI_Export");
  EXPECT_EQ(Get("C_Panel_ExportStatus1 text"), " KAVO.ini Export successful to " + target);
  EXPECT_EQ(Get("C_Panel_ExportStatus1 styleSheet"), "");
  EXPECT_EQ(ReadFile(target), settings);
  {
    QFile t(target);
    ASSERT_TRUE(t.open(QIODevice::WriteOnly | QIODevice::Truncate));
    t.write("an earlier export\n");
  }
  Do("click C_Button_INI_Export");
  EXPECT_EQ(Get("C_Panel_ExportStatus1 text"), " KAVO.INI Export successful to " + target);
  EXPECT_EQ(Get("C_Panel_ExportStatus2 text"), " Original KAVO.ini renamed KAVO.ini.old");
  EXPECT_EQ(ReadFile(target), settings);
  EXPECT_EQ(ReadFile(target + ".old"), "an earlier export\n");
  Do("inifile " + dir.filePath("plain/KAVO.ini"));
  Do("click C_Button_INI_Export");
  EXPECT_EQ(Get("C_Panel_ExportStatus1 text"), " KAVO.ini Export FAILED");
  EXPECT_EQ(Get("C_Panel_ExportStatus2 text"), " Rename KAVO.ini to KAVO.ini.old failed");
  for (const char* p : {"C_Panel_ExportStatus1", "C_Panel_ExportStatus2"})
    EXPECT_EQ(Get(QString(p) + " styleSheet"), "color: red;") << p;
  EXPECT_EQ(ReadFile(iniPath), settings);

  // ---- Start with the desktop: "when I log on" writes the user's autostart
  // entry, whose Exec starts this program with the settings folder given
  // (a blank, a quote and a "$" in it); checked again it rewrites nothing;
  // unchecked it is gone. The machine box with its folder out of reach shows
  // the machine message.
  {
    const QString entry = dir.filePath("config/autostart/kavo-client.desktop");
    const QString folder = dir.filePath("start here/it's $HOME");
    Do("set C_Edit_Start_User text " + folder);
    Do("click C_CheckBox_Start_User");
    ASSERT_EQ(Get("C_CheckBox_Start_User checked"), "true");
    const QByteArray written = ReadFile(entry);
    EXPECT_EQ(ExecArgs(EntryValue(written, "Exec")), QStringList({exe, folder})) << written.toStdString();
    EXPECT_TRUE(QFileInfo(exe).isExecutable());
    struct stat before{}, again{};
    ASSERT_EQ(::stat(QFile::encodeName(entry).constData(), &before), 0);
    Do("set C_CheckBox_Start_User checked false");  // no click: the entry stays
    Do("click C_CheckBox_Start_User");
    ASSERT_EQ(::stat(QFile::encodeName(entry).constData(), &again), 0);
    EXPECT_EQ(again.st_ino, before.st_ino);
    EXPECT_EQ(again.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(again.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(ReadFile(entry), written);
    Do("click C_CheckBox_Start_User");
    EXPECT_FALSE(QFileInfo::exists(entry));
    Do("click C_CheckBox_Start_All");
    EXPECT_EQ(Get("Main_Panel_Status text"), " Machine Auto-Start Registry entry failed(Security/Admin Only)");
    EXPECT_FALSE(QFileInfo::exists(machine));
  }

  // ---- Help and the maker's links through the desktop's handler: with no
  // help folder the user location, trimmed; with the plain HTML help beside
  // the program that file; the mail link with the server's serial and the
  // two versions; the web address.
  auto nextOpened = [&](int n) {
    QStringList lines;
    for (QDeadlineTimer until(30000); !until.hasExpired(); QThread::msleep(100)) {
      lines = QString::fromLocal8Bit(ReadFile(opened)).split('\n', Qt::SkipEmptyParts);
      if (lines.size() >= n) break;
    }
    return lines.size() >= n ? lines[n - 1] : QString("<nothing opened>");
  };
  EXPECT_EQ(Get("C_RzRadioButton_HTML enabled"), "false");
  EXPECT_EQ(Get("C_RzRadioButton_User checked"), "true");
  Do("set C_RzComboBox_UserHelp currentText   https://help.greymarsh.example/kavo/");
  Do("click Main_Button_Help");
  EXPECT_EQ(nextOpened(1), "https://help.greymarsh.example/kavo/");
  {
    const QString help = bin.filePath("Help/WebHelp/KAVO_Help.htm");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(help).absolutePath()));
    QFile h(help);
    ASSERT_TRUE(h.open(QIODevice::WriteOnly));
    h.write("<html></html>\n");
    h.close();
    Do("click Config_TabSheet_Status");
    Do("click Config_TabSheet_Settings_Actions");
    EXPECT_EQ(Get("C_RzRadioButton_HTML enabled"), "true");
    Do("set C_RzRadioButton_HTML checked true");
    Do("click Main_Button_Help");
    EXPECT_EQ(nextOpened(2), QString::fromLatin1(QUrl::fromLocalFile(help).toEncoded()));
  }
  {
    const QByteArray info = Fetch(one.port, 201);
    ASSERT_GT(info.size(), 273);
    Do("click C_SpeedButton_EMail");
    const QUrl mail(nextOpened(3), QUrl::StrictMode);
    EXPECT_EQ(mail.scheme(), "mailto");
    EXPECT_EQ(mail.path(), "support@greymarsh.example");
    const QUrlQuery q(mail.query(QUrl::FullyEncoded));
    EXPECT_EQ(q.queryItemValue("Body", QUrl::FullyDecoded),
              "My System Serial Number is: " + QString::fromLatin1(info.mid(265, 8)).trimmed() +
                  "\r\nMy Client/Server Version is: " + Get("C_Panel_Client text").trimmed() + "/" +
                  QString::fromLatin1(info.mid(260, 5)).trimmed())
        << mail.toString().toStdString();
    EXPECT_EQ(QString::fromLatin1(info.mid(265, 8)).trimmed(), "4711");
    Do("click C_SpeedButton_Web");
    EXPECT_EQ(nextOpened(4), "https://www.greymarsh.example/");
  }
  Mark("the settings export, autostart, help and links");
  KavoClose(client, sock);  // before its folder goes
}

}  // namespace
