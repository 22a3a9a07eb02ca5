// The Top Processes and Last Start/Stop screens against the fake server's
// model.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QStyle>

#include "client/net/kavo_wire.h"
#include "client/screens/kavo_screens.h"
#include "testing/fakeserver/kavo_fake_server.h"

namespace {

struct Rig {
  TKavoMsgCtrl mc;
  TKavoFakeServer server;
  TFrProcesses procs;
  TKavoScreens s{mc, nullptr, nullptr, &procs};
  QList<QByteArray> sent;
  Rig() {
    UT_CurrentThresholds() = UT_Thresholds{};
    mc.SetSender([this](const QByteArray& m) {
      sent << m;
      return true;
    });
  }
  void Answer() {
    QList<QByteArray> q = sent;
    sent.clear();
    for (const QByteArray& m : q) mc.UT_MsgCtrl_Check(server.ReplyModel(int(kavo::NumFieldOr(m, 12, 6, -1)), m));
  }
  QStringList Rows(QTableWidget* g) { return g->property("kavoRows").toString().split('|', Qt::SkipEmptyParts); }
  // Cells whose text is wider than their column (a cut text).
  static QStringList CutCells(QTableWidget* g) {
    QStringList cut;
    const int pad = 2 * g->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, g) + 1;
    for (int r = 0; r < g->rowCount(); ++r)
      for (int c = 0; c < g->columnCount(); ++c)
        if (QTableWidgetItem* it = g->item(r, c); it && !it->text().isEmpty()) {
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
  EXPECT_EQ(r.sent[0].mid(200, 6), "FF0100");
  r.Answer();
  QStringList rows = r.Rows(r.procs.TP_StringAlignGrid);
  ASSERT_EQ(rows.size(), 3);
  EXPECT_TRUE(rows[0].startsWith("01,00300;$KAVO;")) << rows[0].toStdString();
  EXPECT_EQ(r.procs.TP_StringAlignGrid->item(0, 13)->text(), "41.5");
  EXPECT_EQ(r.procs.TP_StringAlignGrid->item(0, 12)->text(), "$SYSTEM.SYSTEM.JQKAVO");
  EXPECT_EQ(r.procs.TP_StringAlignGrid->item(0, 6)->text(), "G");
  EXPECT_TRUE(r.procs.TP_RzPanel_NotFound->isHidden());
  // Each fill fits the columns to their texts.
  EXPECT_EQ(Rig::CutCells(r.procs.TP_StringAlignGrid), QStringList{});
}

TEST(TopProcesses, AReplyForAnOlderSelectionIsDropped) {
  Rig r;
  r.s.Top.Request_TP();
  QByteArray old_request = r.sent.takeFirst();
  // The user picks CPU 2 while the all-CPU answer is still under way.
  r.procs.TP_RadioButton[2]->setChecked(true);
  r.s.Top.TP_RadioButton_CPUClick();
  ASSERT_EQ(r.sent.size(), 1);
  EXPECT_EQ(r.sent[0].mid(200, 6), "020100");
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
  EXPECT_EQ(r.sent[0].mid(202, 2), "03");
  r.Answer();
  QStringList rows = r.Rows(r.procs.TP_StringAlignGrid);
  ASSERT_EQ(rows.size(), 1);
  EXPECT_TRUE(rows[0].contains("$DATA"));
  r.procs.TP_RadioButton[3]->setChecked(true);  // CPU 3 has no disk process
  r.s.Top.TP_RadioButton_CPUClick();
  r.Answer();
  EXPECT_TRUE(r.Rows(r.procs.TP_StringAlignGrid).isEmpty());
  EXPECT_FALSE(r.procs.TP_RzPanel_NotFound->isHidden());
  // A header click on Mem asks sort "01"; one on Object does nothing.
  r.s.Top.TP_FixedColClick(12);
  EXPECT_TRUE(r.sent.isEmpty());
  r.s.Top.TP_FixedColClick(11);
  ASSERT_EQ(r.sent.size(), 1);
  EXPECT_EQ(r.sent[0].mid(204, 2), "01");
  EXPECT_EQ(r.procs.TP_StringAlignGrid->property("kavoHighlighted").toInt(), 11);
}

TEST(TopProcesses, PriorityColoursOfAlteredPriorities) {
  Rig r;
  r.server.processes[0].cur_pri = 148;  // a process: red
  r.server.processes[1].cur_pri = 148;  // a disk: olive
  r.s.Top.Request_TP();
  r.Answer();
  EXPECT_EQ(r.procs.TP_StringAlignGrid->item(0, 5)->foreground().color(), QColor(Qt::red));
  EXPECT_EQ(r.procs.TP_StringAlignGrid->item(1, 4)->foreground().color(), QColor(128, 128, 0));
}

TEST(LastStartStop, BothListsFromOneReply) {
  Rig r;
  r.s.Last.Request_LP();
  EXPECT_EQ(r.sent[0].size(), 241);
  r.Answer();
  QStringList a = r.Rows(r.procs.LP_StringAlignGrid_Start), b = r.Rows(r.procs.LP_StringAlignGrid_Stop);
  ASSERT_EQ(a.size(), 1);
  ASSERT_EQ(b.size(), 1);
  EXPECT_EQ(a[0], "2024/01/02 03:05:00;00,00501;$NEW;;150;G;$SYSTEM.SYSTEM.TACL;255,255;$ZPM;$ZHOME");
  EXPECT_TRUE(b[0].startsWith("2024/01/02 03:06:00;03,00077;$OLD;"));
  EXPECT_TRUE(r.procs.LP_Start_RzPanel_NotFound->isHidden());
  EXPECT_EQ(Rig::CutCells(r.procs.LP_StringAlignGrid_Start), QStringList{});
  EXPECT_EQ(Rig::CutCells(r.procs.LP_StringAlignGrid_Stop), QStringList{});
}

}  // namespace
