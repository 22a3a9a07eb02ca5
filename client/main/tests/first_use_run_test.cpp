// What `make run` runs (first_use_run.h): the user logs on with the password
// the first run prints, then every page is visited by its tab clicks as a
// user does, and each shows what it is there for and is readable at the
// first-use size (796 by 568) and enlarged (1280 by 800); a process action
// of the logged-on user from Process Detail. One start, logon and visit for
// all of it (the family's start and history's first records are most of its
// time). The node keeps the host's real rates and intervals, as make run
// does. With KAVO_LAYOUT_SHOTS set to a folder, a picture of each page at
// each size goes there; with KAVO_LAYOUT_FAULTS set to a file, the layout
// faults found are written to it. Runs with one slot of the family pool (it
// starts the server family).
#include "client/main/tests/first_use_run.h"

namespace first_use {
namespace {

// Lines : Detail with a line picked: its path, state and frame counters.
// (Not in Pages(): the layout check looks at the page as the first visit
// leaves it, with no line picked.)
const PAGE kPickedLine = {65, "6/4/4/0",
                          "items ELD_RzComboBox_LineName\ndo activate ELD_RzComboBox_LineName 0\n"
                          "is ELD_RzLabel_LineState STARTED\nfigure ELD_RzLabel_PPID\nhas ELD_RzLabel_C_path_name $P\n"
                          "nonzero ELD_RzLabel_C_i_frames_sent\nnonzero ELD_RzLabel_C_i_frames_recv\n"
                          "figure ELD_RzLabel_C_stats_curr_tmstp"};

TEST_F(FirstUseRun, EveryPageShowsItsFiguresAndIsReadableAfterTheREADMEsLogon) {
  StartAndLogOn();
  if (HasFatalFailure()) return;
  QFile faultsFile(qEnvironmentVariable("KAVO_LAYOUT_FAULTS"));
  if (!faultsFile.fileName().isEmpty()) {
    ASSERT_TRUE(faultsFile.open(QIODevice::WriteOnly | QIODevice::Text));
  }
  for (const PAGE& pg : Pages()) {
    // The pages before the history ones take their time (each is laid out
    // and checked at two sizes): the history's records get their own time
    // from the first history page on.
    if (pg.page == 71) history = QDeadlineTimer(kHistoryMs);
    VisitPage(pg);
    CheckLayout(pg, faultsFile);
  }
  // Back at the first-use size, as the client starts.
  Resize(kFirstUseSize);
  VisitPage(kPickedLine);

  // A process action of the logged-on user on a process of its account
  // (the OSS name server of the node, root's as SUPER.SUPER's): suspended,
  // then activated again, from its Process Detail.
  QProcess ps;
  QProcessEnvironment pe = QProcessEnvironment::systemEnvironment();
  pe.insert("KAVO_NODE", node);
  ps.setProcessEnvironment(pe);
  ps.start(QString(KAVO_BUILD_DIR) + "/server/platform/proc/kavo-ps", {"list"});
  ASSERT_TRUE(ps.waitForFinished(30000));
  pid_t pid = 0;
  for (const QString& l : QString::fromUtf8(ps.readAllStandardOutput()).split('\n')) {
    const QStringList w = l.simplified().split(' ');
    if (w.size() > 2 && w[1] == "$ZPNS") pid = pid_t(w[2].toInt());
  }
  ASSERT_GT(pid, 0);
  auto state = [pid] {
    QFile f(QString("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return QChar('?');
    const QString s = QString::fromLatin1(f.readAll());
    const int close = s.lastIndexOf(')');
    return close > 0 && close + 2 < s.size() ? s[close + 2] : QChar('?');
  };
  for (const char* sheet : {"Main_TabSheet_Processes", "Process_TabSheet_MP"}) EXPECT_EQ(Ask(QString("click ") + sheet), "ok");
  // The page still asks for the process of its last visit: Clear stops it.
  EXPECT_EQ(Ask("click MP_Button_Clear"), "ok");
  EXPECT_EQ(Ask("set MP_RzComboBox_Name currentText $ZPNS"), "ok");
  EXPECT_EQ(Ask("click MP_RzButton_Connect"), "ok");
  EXPECT_EQ(Value(KavoAskUntil(sock, "get MP_RzLabel_Process text", kPageMs,
                               [](const QString& a) { return a.trimmed() == "ok $ZPNS"; }))
                .trimmed(),
            "$ZPNS");
  for (const auto& [item, want] : {std::pair<const char*, char>{"Suspend", 'T'}, {"Activate", 'S'}}) {
    SCOPED_TRACE(item);
    EXPECT_EQ(Ask("press MP_RzLabel_Process right"), "ok");
    EXPECT_EQ(Ask(QString("click MP_PopupItem_SubItem_") + item), "ok");
    EXPECT_EQ(Ask("get PA_RzPanel_Action visible"), "ok true");
    EXPECT_EQ(Ask("click PA_RzButton_Doit"), "ok");
    EXPECT_EQ(KavoAskUntil(sock, "get PA_RzPanel_Action visible", kPageMs, [](const QString& a) { return a == "ok false"; }),
              "ok false")
        << Value(Ask("get PA_Panel_Status text")).toStdString();
    QDeadlineTimer acted(kPageMs);
    while (state() != QChar(want) && !acted.hasExpired()) QThread::msleep(100);
    EXPECT_EQ(state(), QChar(want));
  }
}

}  // namespace
}  // namespace first_use
