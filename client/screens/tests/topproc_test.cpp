// The Top Processes and Last Start/Stop screens against the fake server's
// model.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>

#include "client/net/kavo_wire.h"
#include "client/screens/kavo_cursors.h"
#include "client/screens/kavo_screens.h"
#include "testing/fakeserver/kavo_fake_server.h"

namespace {

// Tests the two process screens without a network. The screens send through TKavoMsgCtrl, whose
// sender here only stores the request; Answer lets the fake server build a reply for each stored
// request and hands it back to the message control, which fills the grids. Between the two steps a
// test can look at the request's bytes, change the model or hold a reply back. MouseRig works the
// same way, but adds the overview form and records the calls meant for the main window, for the
// tests of clicks, menus and cursors.
struct Rig {
  TKavoMsgCtrl mc;
  TKavoFakeServer server;
  TFrProcesses procs;
  // Built on mc and procs, so it is declared after them and destroyed before them.
  TKavoScreens s{mc, nullptr, nullptr, &procs};
  QList<QByteArray> sent;
  Rig() {
    // The thresholds are shared by the whole process; resetting them keeps another test's values
    // out of the colours.
    UT_CurrentThresholds() = UT_Thresholds{};
    mc.SetSender([this](const QByteArray& m) {
      sent << m;
      // Tells the message control that the request went out.
      return true;
    });
  }
  void Answer() {
    // Copied and cleared first, so a request sent while a reply is handled waits for the next
    // Answer and does not disturb the loop.
    QList<QByteArray> q = sent;
    sent.clear();
    // The message number is read from the request itself, six characters at position 12, with -1
    // if it is no number.
    for (const QByteArray& m : q) mc.UT_MsgCtrl_Check(server.ReplyModel(int(kavo::NumFieldOr(m, 12, 6, -1)), m));
  }
  // The grid keeps its rows as one text, rows parted by '|' and cells by ';'. Empty parts are
  // skipped, so a grid without rows gives an empty list and not one empty row.
  QStringList Rows(QTableWidget* g) { return g->property("kavoRows").toString().split('|', Qt::SkipEmptyParts); }
  // Cells whose text is wider than their column (a cut text).
  static QStringList CutCells(QTableWidget* g) {
    QStringList cut;
    // The style's margin on both sides of the text, plus one pixel: a text needs this much more
    // than its own width.
    const int pad = 2 * g->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, g) + 1;
    for (int r = 0; r < g->rowCount(); ++r)
      for (int c = 0; c < g->columnCount(); ++c)
        if (QTableWidgetItem* it = g->item(r, c); it && !it->text().isEmpty()) {
          // Measured with the cell's own font, which may differ from the grid's.
          QFontMetrics fm(it->font());
          if (fm.horizontalAdvance(it->text()) + pad > g->columnWidth(c)) cut << it->text();
        }
    return cut;
  }
};

TEST(TopProcesses, FillsAtStartUpWithTheUnsetTypeSelection) {
  Rig r;
  ASSERT_EQ(r.s.Top.TP_Type, 0);  // the start-up value, asked as "01"
  r.s.Top.Request_TP();
  ASSERT_EQ(r.sent.size(), 1);
  // Two characters each for CPU, type and sort: "FF" is all CPUs, "01" the type, "00" the sort.
  // CPU 2 with the same type and sort would be "020100".
  EXPECT_EQ(r.sent[0].mid(200, 6), "FF0100");
  r.Answer();
  QStringList rows = r.Rows(r.procs.TP_StringAlignGrid);
  ASSERT_EQ(rows.size(), 3);
  EXPECT_TRUE(rows[0].startsWith("01,00300;$KAVO;")) << rows[0].toStdString();
  EXPECT_EQ(r.procs.TP_StringAlignGrid->item(0, 13)->text(), "41.5");
  EXPECT_EQ(r.procs.TP_StringAlignGrid->item(0, 12)->text(), "$SYSTEM.SYSTEM.JQKAVO");
  EXPECT_EQ(r.procs.TP_StringAlignGrid->item(0, 6)->text(), "G");
  // isHidden is used because the form is never shown here: isVisible would be false whether or not
  // the panel was hidden on purpose.
  EXPECT_TRUE(r.procs.TP_RzPanel_NotFound->isHidden());
  // Each fill fits the columns to their texts.
  EXPECT_EQ(Rig::CutCells(r.procs.TP_StringAlignGrid), QStringList{});
}

// A long OSS path in the object column gives way: the busy figure and its
// bar stay inside the grid's view at the first-use width, the whole path
// is the cell's hint.
TEST(TopProcesses, BusyAndItsBarStayInsideTheViewBesideALongObjectName) {
  Rig r;
  ASSERT_FALSE(r.server.processes.isEmpty());
  const QByteArray path = "/usr/tandem/nssjava/jdk180_h80/bin/oss/javaw";
  // Type and path are changed in the server's model before the request, so they reach the grid
  // through a normal reply.
  r.server.processes[0].ptype = '2';
  r.server.processes[0].oss_path = path;
  QTableWidget* g = r.procs.TP_StringAlignGrid;
  r.procs.resize(796, 420);
  r.procs.show();
  QApplication::processEvents();
  r.s.Top.Request_TP();
  r.Answer();
  QApplication::processEvents();
  int row = -1;
  // The row is searched by its path, so the test does not depend on where the reply places it.
  for (int i = 0; i < g->rowCount(); ++i)
    if (g->item(i, 12) && g->item(i, 12)->text().trimmed() == path) row = i;
  ASSERT_GE(row, 0);
  EXPECT_EQ(g->item(row, 12)->toolTip().trimmed(), QString(path));
  // The page's width at the first-use size of the window, and enlarged.
  for (const int width : {796, 1276}) {
    r.procs.resize(width, 420);
    QApplication::processEvents();
    const int view = g->viewport()->width();
    // A scrolled grid would move the columns to the left and let the next two checks pass wrongly.
    EXPECT_EQ(g->horizontalScrollBar()->value(), 0);
    // Left edge plus width is the column's right edge, which must not pass the view's.
    EXPECT_LE(g->columnViewportPosition(13) + g->columnWidth(13), view) << width;
    EXPECT_LE(g->columnViewportPosition(14) + g->columnWidth(14), view) << width;
    // The object column gives way to the others but must stay wide enough to read.
    EXPECT_GE(g->columnWidth(12), 80) << width;
  }
  r.procs.hide();
}

TEST(TopProcesses, AReplyForAnOlderSelectionIsDropped) {
  Rig r;
  r.s.Top.Request_TP();
  // Taken out of the list, so the count below sees only the request for CPU 2.
  QByteArray old_request = r.sent.takeFirst();
  // The user picks CPU 2 while the all-CPU answer is still under way.
  r.procs.TP_RadioButton[2]->setChecked(true);
  r.s.Top.TP_RadioButton_CPUClick();
  ASSERT_EQ(r.sent.size(), 1);
  EXPECT_EQ(r.sent[0].mid(200, 6), "020100");
  // The late reply belongs to a request with CPU "FF" while the selection is now "02"; it must
  // leave the grid empty, not show rows of the wrong selection.
  r.s.Top.Process_TP(r.server.ReplyModel(381, old_request));
  EXPECT_TRUE(r.Rows(r.procs.TP_StringAlignGrid).isEmpty());
  r.Answer();
  QStringList rows = r.Rows(r.procs.TP_StringAlignGrid);
  ASSERT_EQ(rows.size(), 1);
  EXPECT_TRUE(rows[0].startsWith("02,00455;;")) << rows[0].toStdString();
}

TEST(TopProcesses, DiskOnlyAndEmptyAnswersShowNoneFound) {
  Rig r;
  r.procs.TP_Type[3]->setChecked(true);
  r.s.Top.TP_RadioButton_TypeClick();
  // Only the type's two characters, after the CPU's two at 200.
  EXPECT_EQ(r.sent[0].mid(202, 2), "03");
  r.Answer();
  QStringList rows = r.Rows(r.procs.TP_StringAlignGrid);
  ASSERT_EQ(rows.size(), 1);
  EXPECT_TRUE(rows[0].contains("$DATA"));
  r.procs.TP_RadioButton[3]->setChecked(true);  // CPU 3 has no disk process
  r.s.Top.TP_RadioButton_CPUClick();
  // Answer empties the list of requests, so the header clicks below start from none.
  r.Answer();
  EXPECT_TRUE(r.Rows(r.procs.TP_StringAlignGrid).isEmpty());
  EXPECT_FALSE(r.procs.TP_RzPanel_NotFound->isHidden());
  // A header click on Mem asks sort "01"; one on Object does nothing.
  r.s.Top.TP_FixedColClick(12);
  EXPECT_TRUE(r.sent.isEmpty());
  // Mem is column 11. Its click sends a new request with another sort instead of reordering the
  // rows in the grid.
  r.s.Top.TP_FixedColClick(11);
  ASSERT_EQ(r.sent.size(), 1);
  EXPECT_EQ(r.sent[0].mid(204, 2), "01");
  EXPECT_EQ(r.procs.TP_StringAlignGrid->property("kavoHighlighted").toInt(), 11);
}

TEST(TopProcesses, PriorityColoursOfAlteredPriorities) {
  Rig r;
  // Both entries get the same priority, so the difference in colour comes from the kind of process
  // alone. It is looked for in column 5 for the process and in column 4 for the disk.
  r.server.processes[0].cur_pri = 148;  // a process: red
  r.server.processes[1].cur_pri = 148;  // a disk: olive
  r.s.Top.Request_TP();
  r.Answer();
  EXPECT_EQ(r.procs.TP_StringAlignGrid->item(0, 5)->foreground().color(), QColor(Qt::red));
  EXPECT_EQ(r.procs.TP_StringAlignGrid->item(1, 4)->foreground().color(), QColor(128, 128, 0));
}

TEST(LastStartStop, BothListsFromOneReply) {
  Rig r;
  // A single request serves both grids; one Answer is enough to fill them.
  r.s.Last.Request_LP();
  EXPECT_EQ(r.sent[0].size(), 241);
  r.Answer();
  QStringList a = r.Rows(r.procs.LP_StringAlignGrid_Start), b = r.Rows(r.procs.LP_StringAlignGrid_Stop);
  ASSERT_EQ(a.size(), 1);
  ASSERT_EQ(b.size(), 1);
  // The two semicolons after $NEW stand for an empty cell, which keeps its place in the row.
  EXPECT_EQ(a[0], "2024/01/02 03:05:00;00,00501;$NEW;;150;G;$SYSTEM.SYSTEM.TACL;255,255;$ZPM;$ZHOME");
  EXPECT_TRUE(b[0].startsWith("2024/01/02 03:06:00;03,00077;$OLD;"));
  EXPECT_TRUE(r.procs.LP_Start_RzPanel_NotFound->isHidden());
  EXPECT_EQ(Rig::CutCells(r.procs.LP_StringAlignGrid_Start), QStringList{});
  EXPECT_EQ(Rig::CutCells(r.procs.LP_StringAlignGrid_Stop), QStringList{});
}

// The mouse on the two screens' grids, with the overview's process pop-up
// and the main window's routines recorded.
struct MouseRig {
  TKavoMsgCtrl mc;
  TKavoFakeServer server;
  TFrOverview so;
  TFrProcesses procs;
  TKavoScreens s{mc, &so, nullptr, &procs};
  QList<QByteArray> sent;
  QStringList calls;
  // Read through the VadAru callback when it is asked, so a test can switch it on after the
  // screens are built.
  bool vadaru = false;
  MouseRig() {
    UT_CurrentThresholds() = UT_Thresholds{};
    mc.SetSender([this](const QByteArray& m) {
      sent << m;
      return true;
    });
    // Each call is kept as one text, such as "Switch_Page_to_MP($NEW)", so that name, arguments
    // and order can be compared in one list.
    s.Std.MainCall = [this](const QString& r, const QStringList& a) { calls << (r + "(" + a.join(',') + ")"); };
    s.Std.VadAru = [this] { return vadaru; };
    // The form is not shown, so it gets a fixed size for the grids to lay out their cells in.
    procs.resize(900, 500);
  }
  void Answer() {
    QList<QByteArray> q = sent;
    sent.clear();
    for (const QByteArray& m : q) mc.UT_MsgCtrl_Check(server.ReplyModel(int(kavo::NumFieldOr(m, 12, 6, -1)), m));
  }
  static void Mouse(QWidget* target, QEvent::Type type, const QPoint& at, Qt::MouseButton b) {
    // The button counts as held down only for a press; a move is sent with no button at all.
    QMouseEvent e(type, QPointF(at), target->mapToGlobal(QPointF(at)), b,
                  type == QEvent::MouseButtonPress ? b : Qt::NoButton, Qt::NoModifier);
    // Delivered at once, so the result can be checked on the next line without running the event
    // loop.
    QApplication::sendEvent(target, &e);
  }
  static QPoint CellAt(QTableWidget* g, int row, int col) { return g->visualItemRect(g->item(row, col)).center(); }
  static QStringList Shown(QMenu* m) {
    QStringList t;
    // The menu keeps its items and hides those that do not apply; only the visible ones are
    // listed.
    for (QAction* a : m->actions())
      if (a->isVisible()) t << a->text();
    return t;
  }
};

TEST(TopProcesses, ARowDrillsDownOrOpensTheProcessPopupByItsButtonAndKind) {
  MouseRig r;
  r.s.Top.Request_TP();
  r.Answer();
  QTableWidget* g = r.procs.TP_StringAlignGrid;
  ASSERT_EQ(g->item(0, 1)->text(), "$KAVO");
  ASSERT_TRUE(g->item(1, 1)->text().startsWith("$DATA"));
  const QString disk = g->item(1, 1)->text().trimmed();
  // Left: Process Detail for a process, DiskFile Entity for a disk, each
  // after the page is kept in the history.
  MouseRig::Mouse(g->viewport(), QEvent::MouseButtonPress, MouseRig::CellAt(g, 0, 1), Qt::LeftButton);
  MouseRig::Mouse(g->viewport(), QEvent::MouseButtonPress, MouseRig::CellAt(g, 1, 0), Qt::LeftButton);
  EXPECT_EQ(r.calls, QStringList({"History_Save_Page(0)", "Switch_Page_to_MP($KAVO)", "History_Save_Page(0)",
                                  "Switch_Page_to_DF(" + disk + ")"}));
  EXPECT_EQ(r.s.Std.Selected_Process.Process_Name, disk);
  // The cell holds CPU and number as in "01,00300"; its first two characters are the CPU.
  EXPECT_EQ(r.s.Std.Selected_Process.Cpu, g->item(1, 0)->text().left(2));
  // Other columns and empty rows do nothing.
  r.calls.clear();
  MouseRig::Mouse(g->viewport(), QEvent::MouseButtonPress, MouseRig::CellAt(g, 0, 4), Qt::LeftButton);
  EXPECT_TRUE(r.calls.isEmpty());
  // Right: the process pop-up with the process's own captions; its items act.
  MouseRig::Mouse(g->viewport(), QEvent::MouseButtonPress, MouseRig::CellAt(g, 0, 0), Qt::RightButton);
  const QStringList shown = MouseRig::Shown(r.so.SO_PopupMenu);
  EXPECT_TRUE(shown.contains("$KAVO - Process Detail Screen")) << shown.join('|').toStdString();
  EXPECT_FALSE(shown.contains("$KAVO - DiskFile Entity Screen"));
  r.calls.clear();
  // Items are found by object name, because their captions change with the selected process.
  r.so.SO_PopupMenu->findChild<QAction*>("SO_PopupItem_GotoProcessHEntityScreen")->trigger();
  EXPECT_EQ(r.calls, QStringList({"Switch_Page_to_MH($KAVO)"}));
  // Closed before the next press, so the menu opens afresh for the disk.
  r.so.SO_PopupMenu->hide();
  MouseRig::Mouse(g->viewport(), QEvent::MouseButtonPress, MouseRig::CellAt(g, 1, 1), Qt::RightButton);
  EXPECT_TRUE(MouseRig::Shown(r.so.SO_PopupMenu).contains(disk + " - DiskFile Entity Screen"));
  r.so.SO_PopupMenu->hide();
}

TEST(TopProcesses, HandsOverTheClickableCellsAndTheSortingHeaders) {
  MouseRig r;
  r.s.Top.Request_TP();
  r.Answer();
  QTableWidget* g = r.procs.TP_StringAlignGrid;
  const QCursor lr = KavoHandCursor("HANDPOINTLR"), l = KavoHandCursor("HANDPOINTL");
  const struct {
    int Row, Col;
    bool Hand;
  } cells[] = {{0, 0, true}, {0, 1, true}, {0, 5, false}, {1, 1, true}};
  for (const auto& c : cells) {
    MouseRig::Mouse(g->viewport(), QEvent::MouseMove, MouseRig::CellAt(g, c.Row, c.Col), Qt::NoButton);
    // Both hands are picture cursors with the same shape value, so the pictures' cache keys are
    // compared to tell one from the other.
    EXPECT_EQ(g->viewport()->cursor().pixmap().cacheKey() == lr.pixmap().cacheKey(), c.Hand) << c.Row << "," << c.Col;
  }
  QHeaderView* h = g->horizontalHeader();
  for (int col : {8, 9, 11, 12, 13}) {
    // The middle of the heading, away from the edges where the header shows its own cursor for
    // resizing.
    const QPoint at(h->sectionViewportPosition(col) + h->sectionSize(col) / 2, h->height() / 2);
    MouseRig::Mouse(h->viewport(), QEvent::MouseMove, at, Qt::NoButton);
    // Column 12 is Object, which has no sort, so it alone of these gets no hand.
    EXPECT_EQ(h->viewport()->cursor().pixmap().cacheKey() == l.pixmap().cacheKey(), col != 12) << col;
  }
}

TEST(LastStartStop, AStartedRowOpensItsMenuWhoseItemsOpenTheProcessScreens) {
  MouseRig r;
  r.s.Last.Request_LP();
  r.Answer();
  QTableWidget* g = r.procs.LP_StringAlignGrid_Start;
  // The hint is set by the mouse move, so the move must come before the check.
  MouseRig::Mouse(g->viewport(), QEvent::MouseMove, MouseRig::CellAt(g, 0, 2), Qt::NoButton);
  EXPECT_EQ(g->item(0, 2)->toolTip(),
            "Process $NEW\r\n\r\nLeft-click to display Process Detail for this Process\r\nRight-click to display "
            "Action Menu");
  MouseRig::Mouse(g->viewport(), QEvent::MouseButtonPress, MouseRig::CellAt(g, 0, 6), Qt::LeftButton);
  EXPECT_EQ(MouseRig::Shown(r.procs.LP_PopupMenu),
            QStringList({"$NEW - View Process Detail", "$NEW - View ProcessH Entity"}));
  r.procs.LP_PopupMenu->hide();
  r.vadaru = true;
  MouseRig::Mouse(g->viewport(), QEvent::MouseButtonPress, MouseRig::CellAt(g, 0, 1), Qt::RightButton);
  // With VadAru on, a third item joins the two seen above.
  EXPECT_EQ(MouseRig::Shown(r.procs.LP_PopupMenu).size(), 3);
  r.procs.LP_PopupMenu->hide();
  // The menu is closed by now, yet its items still act on $NEW, the process of the last press.
  for (const char* item : {"LP_PopupItem_ViewProcessDetail", "LP_PopupItem_ViewProcessH", "LP_PopupItem_ViewVadAru"})
    r.procs.LP_PopupMenu->findChild<QAction*>(item)->trigger();
  EXPECT_EQ(r.calls,
            QStringList({"Switch_Page_to_MP($NEW)", "Switch_Page_to_MH($NEW)", "Switch_Page_to_PG($NEW)"}));
  // The stopped grid has no drill-down.
  r.calls.clear();
  QTableWidget* stop = r.procs.LP_StringAlignGrid_Stop;
  MouseRig::Mouse(stop->viewport(), QEvent::MouseButtonPress, MouseRig::CellAt(stop, 0, 2), Qt::RightButton);
  // The menu was closed above, so it would be showing now only if this press had opened it.
  EXPECT_TRUE(r.procs.LP_PopupMenu->isHidden());
}

}  // namespace
