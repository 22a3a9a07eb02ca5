// The Status page: a 300 reply laid out on its panels and grids, the
// history fill of a database with and without a size, the logon-command
// flag showing and hiding the FTP tab, and the change of a database's
// maximum extents through the pop-up and the change-number panel (307).
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include "client/grid/kavo_frame.h"
#include "client/main/kavo_change_panels.h"
#include "client/main/kavo_config_status.h"
#include "client/main/tests/kavo_env.h"
#include "client/net/kavo_msgctrl.h"
#include "client/net/kavo_wire.h"

using namespace kavo;

namespace {

void Put(QByteArray& r, int at, const QByteArray& text) { r.replace(at, text.size(), text); }

// A 300 reply with two history databases: one 45 of 100 MB full, one of no size.
QByteArray Reply300(char logons_disabled = 'F') {
  QByteArray r = UT_Init_Msg(TKavoConfigStatusScreen::kReplyLength, 300);
  r[kHdrErrorIndicator] = '0';
  Put(r, 467, QByteArray(1, logons_disabled));
  Put(r, 3905, "T");
  Put(r, 3775, "00150");
  Put(r, 6003, "0000005.00");
  Put(r, 6021, "0000000000000250000");
  Put(r, 5946, "0000000000001048576");
  Put(r, 568, "$JQTCP");
  Put(r, 615, "$ZTC0");
  Put(r, 662, "0000002000");
  Put(r, 4978, "$SPLS");
  Put(r, 5824, "T");
  const int h1 = 3906, h2 = 3906 + 268;
  Put(r, h1, "$DATA.KAVOHIST.HST01DB.");
  Put(r, h1 + 47, "0000000100");
  Put(r, h1 + 57, "0000000045");
  Put(r, h1 + 67, "1 day");
  Put(r, h1 + 167, "0000000200");
  Put(r, h1 + 177, "0000000012");
  Put(r, h2, "$DATA.KAVOHIST.HST02DB");
  Put(r, h2 + 47, "0000000000");
  Put(r, h2 + 57, "0000000000");
  Put(r, h2 + 167, "0000000016");
  return r;
}

TEST(ConfigStatus, FieldTextsAndTheFillPercent) {
  const QByteArray r = Reply300();
  EXPECT_EQ(KavoCnfText(r, 6003, 10, KavoCnfFormat::TrimZero), "5.00 ");
  EXPECT_EQ(KavoCnfText(r, 3775, 5, KavoCnfFormat::TrimZero), "150 ");
  EXPECT_EQ(KavoCnfText(r, 467, 1, KavoCnfFormat::Char), "F");
  EXPECT_EQ(KavoCnfText(r.left(6000), 6003, 10, KavoCnfFormat::TrimZero), "");  // past the end
  struct Case {
    const char *Current, *Max;
    int Percent;
  };
  for (const Case& c : {Case{"45", "100", 45}, Case{"45,000", "100,000", 45}, Case{"1", "3", 33},
                        Case{"5", "0", -1}, Case{"", "10", -1}, Case{"7", " ", -1}, Case{"200", "100", 200}})
    EXPECT_EQ(KavoHistoryFullPercent(c.Current, c.Max), c.Percent) << c.Current << " of " << c.Max;
}

TEST(ConfigStatus, Request307NamesTheFileWithoutAFinalDotAndHoldsTheExtents) {
  struct Case {
    const char* File;
    int Extents;
    const char *Name, *Number;
  };
  for (const Case& c : {Case{" $DATA.KAVOHIST.HST01DB. ", 300, "$DATA.KAVOHIST.HST01DB", "00300"},
                        Case{"$DATA.H.F", 5, "$DATA.H.F", "00016"}, Case{"$DATA.H.F", 5000, "$DATA.H.F", "00978"}}) {
    const QByteArray m = KavoRequest307("ID-7", c.File, c.Extents);
    ASSERT_EQ(m.size(), 723);
    EXPECT_EQ(m.mid(kHdrSubMsgNbr, 6), "000307");
    EXPECT_EQ(m.mid(kHdrRequestContext, 4), "ID-7");
    EXPECT_EQ(m.mid(200, 47).trimmed(), c.Name);
    EXPECT_EQ(m[336], 'T');
    EXPECT_EQ(m.mid(337, 5), c.Number);
    EXPECT_EQ(m[722], '<');
    EXPECT_EQ(m.mid(342, 380).trimmed(), "");
  }
}

struct StatusPage : ::testing::Test {
  KavoHome home;
  std::unique_ptr<TForm_KAVO> f = StartKavo();
  TKavoConfigStatusScreen* screen = dynamic_cast<TKavoConfigStatusScreen*>(&f->ScreenOfPage(82));
  QList<QByteArray> sent;
  void SetUp() override {
    ASSERT_NE(screen, nullptr);
    f->Session().MsgCtrl().SetSender([this](const QByteArray& m) {
      sent << m;
      return true;
    });
    f->resize(800, 572);
    f->show();
    f->Change_Page(82, 1);
  }
  QString Text(const char* panel) { return f->C<QLabel>(panel)->text(); }
  QString Cell(QTableWidget* g, int r, int c) { return g->item(r, c) ? g->item(r, c)->text() : QString(); }
  bool FtpTabShown() {
    QWidget* s = f->C("Systems_TabSheet_FTP");
    for (QWidget* p = s->parentWidget(); p; p = p->parentWidget())
      if (auto* t = qobject_cast<QTabWidget*>(p)) return t->isTabVisible(t->indexOf(s));
    return false;
  }
};

TEST_F(StatusPage, UpdateSendsA300AndTheReplyFillsThePage) {
  screen->C_RzButton_Update->click();
  ASSERT_EQ(sent.size(), 1);
  EXPECT_EQ(sent[0].size(), 241);
  EXPECT_EQ(sent[0].mid(kHdrSubMsgNbr, 6), "000300");
  EXPECT_EQ(sent[0][240], '<');
  screen->Process_SC1(Reply300());
  EXPECT_EQ(Text("C_Panel_Interval"), "5.00 ");
  EXPECT_EQ(Text("C_Panel_PriBatch"), "150 ");
  EXPECT_EQ(Text("C_Panel_HistoryActive"), "T");
  EXPECT_EQ(Text("C_Panel_JQTCPName"), "$JQTCP");
  EXPECT_TRUE(Text("C_Panel_ServerStatus").startsWith(" data collected "));
  EXPECT_EQ(Cell(screen->C_StringAlignGrid_TCPIP, 0, 0), "$ZTC0");
  EXPECT_EQ(Cell(screen->C_StringAlignGrid_TCPIP, 0, 1), "2000");
  EXPECT_EQ(Cell(screen->C_StringAlignGrid_Spooler, 0, 0), "$SPLS");
  EXPECT_EQ(Cell(screen->C_StringAlignGrid_Spooler, 0, 1), "T");
  QTableWidget* h = screen->C_StringAlignGrid_History;
  EXPECT_EQ(Cell(h, 0, 0), "$DATA.KAVOHIST.HST01DB.");
  EXPECT_EQ(Cell(h, 0, 2), "45%");
  EXPECT_EQ(Cell(h, 0, 4), "45");
  EXPECT_EQ(Cell(h, 0, 5), "100");
  EXPECT_EQ(Cell(h, 0, 6), "12");
  EXPECT_EQ(Cell(h, 0, 7), "200");
  EXPECT_EQ(Cell(h, 0, 1), "1 day");
  // A database of no size: 0 per cent and no bar.
  EXPECT_EQ(Cell(h, 1, 2), "0%");
  EXPECT_EQ(KavoHistoryFullPercent(Cell(h, 1, 4), Cell(h, 1, 5)), -1);
  EXPECT_EQ(Cell(h, 2, 0), "");
  // An error reply leaves the page as it was.
  QByteArray err = Reply300();
  err[kHdrErrorIndicator] = '2';
  Put(err, 6003, "0000009.00");
  screen->Process_SC1(err);
  EXPECT_EQ(Text("C_Panel_Interval"), "5.00 ");
  screen->Clear_Screen_C();
  EXPECT_EQ(Text("C_Panel_Interval"), "");
  EXPECT_EQ(Cell(h, 0, 0), "");
  EXPECT_FALSE(Text("C_Panel_Client").isEmpty());
}

TEST_F(StatusPage, DisabledLogonCommandsHideTheFtpTabUntilAReplyWithout) {
  screen->Process_SC1(Reply300('T'));
  EXPECT_FALSE(FtpTabShown());
  screen->Process_SC1(Reply300('F'));
  EXPECT_TRUE(FtpTabShown());
}

TEST_F(StatusPage, MaxExtentsPopupOpensTheChangePanelAndApplySends307ThenUpdates) {
  screen->Process_SC1(Reply300());
  f->C<QTabWidget>("C_PageControl_ServerInfo")->setCurrentIndex(1);
  QTableWidget* h = screen->C_StringAlignGrid_History;
  // The hint only over a Max Ext. cell with a value.
  screen->C_StringAlignGrid_HistoryMouseMove(0, 6);
  EXPECT_EQ(h->viewport()->toolTip(), "");
  screen->C_StringAlignGrid_HistoryMouseMove(0, 7);
  EXPECT_EQ(h->viewport()->toolTip(), "Maximum number of extents\n\nRight-click to display Action Menu");
  screen->C_StringAlignGrid_HistoryMouseDown(2, 7, QPoint(10, 10));  // an empty row
  EXPECT_FALSE(screen->C_PopupMenu->isVisible());
  QTest::mouseClick(h->viewport(), Qt::RightButton, Qt::NoModifier, h->visualItemRect(h->item(0, 7)).center());
  EXPECT_EQ(screen->AlterFile(), "$DATA.KAVOHIST.HST01DB.");
  EXPECT_EQ(screen->C_PopupItem_SetMaxExtents->text(), "$DATA.KAVOHIST.HST01DB. - Set File Max Extents ...");
  screen->C_PopupItem_SetMaxExtents->trigger();
  TKavoChangePanels& cp = KavoChangePanels(*f);
  ASSERT_TRUE(cp.Main_RzPanel_ChangeNbr->isVisible());
  EXPECT_EQ(cp.Main_Label_ActionNbr->text(), "Max Extents");
  EXPECT_EQ(cp.Main_RzSpinEdit_ChangeNbr->value(), 200);
  EXPECT_EQ(cp.Main_RzSpinEdit_ChangeNbr->minimum(), 16);
  EXPECT_EQ(cp.Main_RzSpinEdit_ChangeNbr->maximum(), 978);
  EXPECT_EQ(cp.Pending_Change, 65);
  cp.Main_RzSpinEdit_ChangeNbr->setValue(321);
  sent.clear();
  cp.Main_RzButton_ChangeNbr->click();
  ASSERT_EQ(sent.size(), 1);
  EXPECT_EQ(sent[0].mid(kHdrSubMsgNbr, 6), "000307");
  EXPECT_EQ(sent[0].mid(200, 47).trimmed(), "$DATA.KAVOHIST.HST01DB");
  EXPECT_EQ(sent[0].mid(337, 5), "00321");
  // Its good reply presses Update; an error reply does not.
  QByteArray ok = UT_Init_Msg(200, 307);
  sent.clear();
  screen->Process_FFAH(ok);
  ASSERT_EQ(sent.size(), 1);
  EXPECT_EQ(sent[0].mid(kHdrSubMsgNbr, 6), "000300");
  ok[kHdrErrorIndicator] = '2';
  screen->Process_FFAH(ok);
  EXPECT_EQ(sent.size(), 1);
}

}  // namespace
