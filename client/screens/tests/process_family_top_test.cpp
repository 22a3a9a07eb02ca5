// Top Processes and Last Start/Stop against the real server family with a
// burning child, clicked and their menus used as a user does.
#include "client/screens/tests/process_family_fixture.h"

namespace processfamilytest {

void ProcessFamily::TopProcessesAndLastStartStop() {
  // A child that burns its core from the start: among the busiest of its CPU.
  child.start("taskset", {"-c", QString::number(OwnCore()), "/bin/sh", "-c",
                          "exec awk 'BEGIN { while (1) { s = \"x\"; for (i = 0; i < 25; i++) s = s s } }'"});
  ASSERT_TRUE(child.waitForStarted());
  const qint64 pid = child.processId();
  const QStringList row = RowOnceItRuns(pid, "awk");
  ASSERT_FALSE(row.isEmpty());
  const QString cpupin = row.value(0).trimmed();
  const int cpu = cpupin.section(',', 0, 0).toInt();
  const auto pin_of = [](const QString& cp) { return cp.section(',', 1, 1).trimmed().toLongLong(); };
  // The grid's row whose cpu,pin in column col has PIN pin (-1 none).
  const auto row_of = [&](const QString& grid, int col, qint64 pin) {
    const int rows = Value(KavoAsk(sock, "rows " + grid)).toInt();
    for (int r = 0; r < rows; ++r) {
      const QString cp = Value(KavoAsk(sock, QString("cell %1 %2 %3").arg(grid).arg(col).arg(r))).trimmed();
      if (cp.contains(',') && pin_of(cp) == pin) return r;
    }
    return -1;
  };
  const auto same = [](QString a, const QString& b) { return a.remove(' ') == QString(b).remove(' '); };
  // A pop-up menu is a window of its own, outside the main window.
  const auto shown = [&](const QString& n) { return Value(KavoAsk(sock, "get " + n + " visible")) == "true"; };
  // Top Processes of the child's CPU, with the child's row in it.
  const auto top = [&] {
    EXPECT_EQ(KavoAsk(sock, "page 13"), "ok");
    EXPECT_EQ(KavoAsk(sock, QString::asprintf("click TP_RadioButton_%02d", cpu)), "ok");
    int at = -1;
    AskUntil("page", 60000, [&](const QString&) { return (at = row_of("TP_StringAlignGrid", 0, pin_of(cpupin))) >= 0; });
    return at;
  };

  // A left click on the child's row shows its Process Detail.
  int at = top();
  ASSERT_GE(at, 0) << "the burning child is not among the busiest processes of CPU " << cpu;
  ASSERT_EQ(KavoAsk(sock, QString("leftclick TP_StringAlignGrid 1 %1").arg(at)), "ok");
  EXPECT_EQ(Value(KavoAsk(sock, "page")), "16");
  EXPECT_TRUE(same(Value(AskUntil("get MP_RzLabel_CpuPin text", 60000,
                                  [&](const QString& a) { return same(Value(a).trimmed(), cpupin); })),
                   cpupin));
  // A right click opens the process menu; its ProcessH item shows the child there.
  at = top();
  ASSERT_GE(at, 0);
  ASSERT_EQ(KavoAsk(sock, QString("rightclick TP_StringAlignGrid 0 %1").arg(at)), "ok");
  EXPECT_TRUE(shown("SO_PopupMenu"));
  EXPECT_TRUE(Value(KavoAsk(sock, "get SO_PopupItem_GotoProcessDetailScreen text")).endsWith(" - Process Detail Screen"))
      << KavoAsk(sock, "get SO_PopupItem_GotoProcessDetailScreen text").toStdString();
  ASSERT_EQ(KavoAsk(sock, "click SO_PopupItem_GotoProcessHEntityScreen"), "ok");
  EXPECT_EQ(Value(KavoAsk(sock, "page")), "17");
  EXPECT_FALSE(shown("SO_PopupMenu"));
  EXPECT_EQ(KavoAsk(sock, "click TP_RadioButton_All"), "ok");
  EndChild();

  // Last Start/Stop: the started row of a child started just before; its
  // menu's Process Detail item shows that child. The list holds the node's
  // last 40 starts: when it is full and the child is not among them, the
  // host started 40 processes since, and a new child is started.
  QProcess sleeper;
  int lp = -1;
  qint64 spid = 0;
  for (int round = 0; round < 5 && lp < 0; ++round) {
    if (sleeper.state() != QProcess::NotRunning) {
      sleeper.kill();
      sleeper.waitForFinished(5000);
    }
    sleeper.start("sleep", {"300"});
    ASSERT_TRUE(sleeper.waitForStarted());
    spid = sleeper.processId();
    const int before = Value(KavoAsk(sock, "get LP_StringAlignGrid_Start kavoDisplays")).toInt();
    ASSERT_EQ(KavoAsk(sock, "page 14"), "ok");
    bool full = false;
    AskUntil("page", 60000, [&](const QString&) {
      // A display of an answer asked after the child started.
      if (Value(KavoAsk(sock, "get LP_StringAlignGrid_Start kavoDisplays")).toInt() < before + 2) return false;
      lp = row_of("LP_StringAlignGrid_Start", 1, spid);
      full = !Value(KavoAsk(sock, "cell LP_StringAlignGrid_Start 1 39")).trimmed().isEmpty();
      return lp >= 0 || full;
    });
    if (lp < 0 && !full) break;
  }
  ASSERT_GE(lp, 0) << "the child " << spid << " is not among the started processes";
  ASSERT_EQ(KavoAsk(sock, QString("rightclick LP_StringAlignGrid_Start 1 %1").arg(lp)), "ok");
  EXPECT_TRUE(shown("LP_PopupMenu"));
  ASSERT_EQ(KavoAsk(sock, "click LP_PopupItem_ViewProcessDetail"), "ok");
  EXPECT_EQ(Value(KavoAsk(sock, "page")), "16");
  EXPECT_EQ(pin_of(Value(AskUntil("get MP_RzLabel_CpuPin text", 60000,
                                  [&](const QString& a) { return pin_of(Value(a)) == spid; }))),
            spid);
  sleeper.kill();
  sleeper.waitForFinished(5000);
}

}  // namespace processfamilytest
