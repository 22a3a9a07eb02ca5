// What `make run` runs (first_use_run.h): the user logs on with the password
// the first run prints, then every page is visited by its tab clicks as a
// user does, and each shows what it is there for and is readable at the
// first-use size (796 by 568) and enlarged (1400 by 1000), the Expand
// Diagram's Change System panel open too, and an emulator made and shown;
// a process action
// of the logged-on user from Process Detail. One start, logon and visit for
// all of it; the pages that wait for the collectors' first intervals or a
// Measure window of their own are started or visited while the others are
// looked at, so that the history's records of two intervals, minutes after
// the start, are most of its time. The node keeps the host's real rates and
// intervals, as make run does; each step says on stderr when it was done.
// With KAVO_LAYOUT_SHOTS set to a folder, a picture of each page at each
// size goes there; with KAVO_LAYOUT_FAULTS set to a file, the layout faults
// found are written to it. Runs with one slot of the family pool (it starts
// the server family).
#include "client/main/tests/first_use_run.h"

namespace first_use {
namespace {

// Lines : Detail with a line picked: its path, state and frame counters.
// (Not in Pages(): the layout check looks at the page as the first visit
// leaves it, with no line picked, and again here with one.)
const PAGE kPickedLine = {65, "6/4/4/0",
                          "items ELD_RzComboBox_LineName\ndo activate ELD_RzComboBox_LineName 0\n"
                          "is ELD_RzLabel_LineState STARTED\nfigure ELD_RzLabel_PPID\nhas ELD_RzLabel_C_path_name $P\n"
                          "nonzero ELD_RzLabel_C_i_frames_sent\nnonzero ELD_RzLabel_C_i_frames_recv\n"
                          "figure ELD_RzLabel_C_stats_curr_tmstp"};

// The pages whose first figures are a Measure window of their own, the
// first one half a minute long: Process Entity, SQL Statements, Disk Entity.
// Their requests are started right after the logon, so that their windows
// run while the other pages are visited.
constexpr int kWindowPages[] = {18, 36, 37};

// The order of the visit: first the pages whose figures need nothing of the
// collectors' first intervals; then the Overview, CPU and Process pages,
// whose figures come once the collectors have started and sampled (most of
// a minute after the start on a busy host); History last, its records
// coming with its dumps after its start-up wait.
int VisitGroup(int page) {
  if (page >= 71 && page <= 78) return 2;
  if (page >= 6 && page <= 19) return 1;
  return 0;
}

TEST_F(FirstUseRun, EveryPageShowsItsFiguresAndIsReadableAfterTheREADMEsLogon) {
  StartAndLogOn();
  if (HasFatalFailure()) return;
  QFile faultsFile(qEnvironmentVariable("KAVO_LAYOUT_FAULTS"));
  if (!faultsFile.fileName().isEmpty()) {
    ASSERT_TRUE(faultsFile.open(QIODevice::WriteOnly | QIODevice::Text));
  }
  std::vector<PAGE> visit = Pages();
  std::stable_sort(visit.begin(), visit.end(),
                   [](const PAGE& a, const PAGE& b) { return VisitGroup(a.page) < VisitGroup(b.page); });
  for (const PAGE& pg : visit)
    if (std::find(std::begin(kWindowPages), std::end(kWindowPages), pg.page) != std::end(kWindowPages)) StartPage(pg);
  for (const PAGE& pg : visit) {
    // The pages before the history ones take their time (each is laid out
    // and checked at two sizes): the history's records get their own time
    // from the first history page on.
    if (pg.page == 71) history = QDeadlineTimer(kHistoryMs);
    VisitPage(pg);
    CheckLayout(pg, faultsFile);
    if (pg.page == 58) CheckChangeSystemPanel(faultsFile);
  }
  CheckEmulatorPage(faultsFile);
  // Back at the first-use size, as the client starts.
  Resize(kFirstUseSize);
  VisitPage(kPickedLine);
  Mark("a line picked");
  // Its boxes hold the line's figures, every label inside its box.
  CheckLayout(kPickedLine, faultsFile);
  Resize(kFirstUseSize);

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
    Mark(QString("$ZPNS: ") + item);
  }
}

}  // namespace
}  // namespace first_use
