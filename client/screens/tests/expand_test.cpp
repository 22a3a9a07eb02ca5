// The Expand screens over a request controller whose sends are kept: the
// group creator and the nine standing requests, the line and path lists
// from item notices (tabs, drop-downs, colours, ignored blocks), the
// overview, $NCP and $ZEXP labels, the mouse handlers and the alters.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>

#include "client/grid/kavo_frame.h"
#include "client/net/kavo_msgctrl.h"
#include "client/net/kavo_wire.h"
#include "client/screens/kavo_expand_screens.h"
#include "client/views/kavo_expand_kinds.h"
#include "client/views/kavo_views.h"
#include "server/wire/layouts/wire_layouts.h"
#include "testing/fakeserver/kavo_fake_expand.h"

namespace {

// Drives the Expand screens object directly with hand-built reply blocks, so no server is needed.
// ExpandRig swaps the sender and the screens' callbacks for lambdas that record what was sent,
// logged or opened. After the first BeforeTabs call, which makes the grids and sends the standing
// requests, the tests pass blocks to the Process_ methods and read back labels, grids, drop-downs
// and the recorded messages. The blocks are fixed-offset byte arrays padded with spaces. Put
// overwrites them in place without growing them, so the target must already hold the offset plus
// the length of the value.
void Put(QByteArray& r, int at, const QByteArray& v) { memcpy(r.data() + at, v.constData(), size_t(v.size())); }

// One item notice of reply code as the provider writes it (the frame of
// every Expand block: action, item number, then the name), at least size bytes.
QByteArray Notice(int code, int size, char action, int item, const QByteArray& name = "") {
  QByteArray r = kavo_fake::ExpandNotice(code, action, item, name);
  // Only pads: a block that is already longer than size is left whole, since leftJustified does
  // not truncate by default.
  if (r.size() < size) r = r.leftJustified(size, ' ');
  return r;
}

// The callbacks capture this, so a rig has to stay where it was built. Declaration order matters
// too: lineBox and pathBox are children of ld and pd and come after them, so they are destroyed
// first and detach themselves. The other way round, the parent widget would try to delete a
// member.
struct ExpandRig {
  TKavoMsgCtrl mc;
  QWidget page, eo, en, ez, eli, elt, ld, pd;
  std::unique_ptr<TKavoViews> views;
  std::unique_ptr<TKavoExpandScreens> ex;
  QList<QByteArray> sent;
  QStringList log, detail, security;
  QList<int> pages;
  bool logged = false;
  QString actionCaption, status;
  bool actionOpen = false;
  QComboBox lineBox{&ld}, pathBox{&pd};
  ExpandRig() {
    mc.SetSender([this](const QByteArray& m) {
      sent << m;
      return true;
    });
    KavoViewEnv env;
    env.Owner = &page;
    // Reads ex when called, not when set, because ex is still null here; nothing may ask for a
    // sheet until the screens are created below. A sheet name that TypeTabs does not hold falls
    // back to the plain page.
    env.Sheet = [this](const QString& s) -> QWidget* { return ex->TypeTabs.value(s, &page); };
    views = std::make_unique<TKavoViews>(env);
    ex = std::make_unique<TKavoExpandScreens>(mc);
    ex->Views = views.get();
    ex->ActionsLog = [this](const QString& l) { log << l; };
    ex->DetailScreen = [this](const QString& r) { detail << r; };
    ex->ChangePage = [this](int p) { pages << p; };
    ex->LoggedOn = [this] { return logged; };
    ex->OpenSecurity = [this](const QString& why) { security << why; };
    ex->OpenAction = [this](int, const QString& caption, const QString&) {
      actionCaption = caption;
      // Stands for the open action panel: set here and cleared only by ActionDone, so a test can
      // tell a panel that was kept from one that was closed.
      actionOpen = true;
    };
    ex->ActionStatus = [this](const QString& t, bool) { status = t; };
    ex->ActionDone = [this] { actionOpen = false; };
    ex->Create_Pages(&eo, &en, &ez, &eli, &elt);
    ex->ELD_RzComboBox_LineName = &lineBox;
    ex->EPD_RzComboBox_PathName = &pathBox;
    page.resize(900, 600);
  }
  // The request codes in the order sent. The code is six digits at offset 12, and going through
  // toInt drops the leading zeros: "000346" becomes "346".
  QStringList Codes() const {
    QStringList c;
    for (const QByteArray& m : sent) c << QString::number(m.mid(12, 6).toInt());
    return c;
  }
  TKavoGrid* Grid(const char* kind) { return views->Frame(kind)->Grid; }
  // The name must be one the screens have already made, since a missing label gives a null pointer
  // here. That is why tests call BeforeTabs before reading labels.
  QString Label(const char* name) { return ex->Labels.value(name)->text(); }
  QString Fore(const char* name) { return ex->Labels.value(name)->property("kavoFore").toString(); }
  // Asks for the tab's own visible flag, which does not depend on the page being on the screen.
  bool TabShown(QTabWidget* t, const char* sheet) { return t->isTabVisible(t->indexOf(ex->TypeTabs.value(sheet))); }
  // Finds a cell by probing every third pixel across and every second one down, and returns the
  // first hit, or (-1, -1) when the cell is nowhere in the 900 by 400 area. The frame needs its
  // final size first, or the points will not match.
  static QPoint PointOf(TFrKavoGrid* f, int col, int row) {
    for (int y = 0; y < 400; y += 2)
      for (int x = 0; x < 900; x += 3)
        if (f->CellAt(x, y) == QPoint(col, row)) return {x, y};
    return {-1, -1};
  }
};

// The order counts: the tests compare this list with Codes() element by element.
const QStringList kNine = {"346", "342", "343", "344", "347", "350", "356", "345", "349"};

}  // namespace

TEST(ExpandGroup, FirstVisitMakesTheGridsOnceAndSendsTheNineRequests) {
  ExpandRig r;
  // Before the first visit both request calls must be silent; the first BeforeTabs does the
  // sending.
  r.ex->Request_Expand();
  r.ex->Request_EO();
  EXPECT_TRUE(r.sent.isEmpty());
  r.ex->BeforeTabs(66);
  for (const QString& kind : KavoExpandKindOrder()) EXPECT_TRUE(r.views->Frame(kind)) << kind.toStdString();
  EXPECT_TRUE(r.ex->G_Expand_Created);
  EXPECT_EQ(r.Codes(), kNine);
  for (const QByteArray& m : r.sent) {
    // 200 bytes of header, 81 blanks and the closing '<' at index 281 make 282. The assert also
    // guards the indexing below.
    ASSERT_EQ(m.size(), 282);
    EXPECT_EQ(m[281], '<');
    EXPECT_EQ(m.mid(200, 81), QByteArray(81, ' '));
  }
  // A second visit sends nothing; a handshake sends the nine again.
  r.ex->BeforeTabs(60);
  r.ex->UT_KavoGrid_Expand_Create();
  EXPECT_EQ(r.sent.size(), 9);
  r.ex->Request_Expand();
  // Skips the nine of the first visit; equality with the rest also proves that no more than
  // eighteen went out.
  EXPECT_EQ(r.Codes().mid(9), kNine);
  // The type tabs start hidden.
  EXPECT_FALSE(r.TabShown(r.ex->SubSys_dxPageControl_ELI, "ExpandLine_dxTabSheet_ELI_TCP"));
}

TEST(ExpandLines, NoticesByTypeShowTabsKeepTheDropDownAndIgnoreOtherCodes) {
  ExpandRig r;
  r.ex->BeforeTabs(66);
  // A reply routed through the request layer by its slot's id.
  QByteArray tcp = Notice(351, 1268, '0', 1, "$LTCP");
  tcp[kavo::kHdrFlagAio] = '2';  // delivered, and the request sent again to wait for the next change
  // The length of the request to be sent again, 282 bytes as checked in the group test.
  Put(tcp, kavo::kHdrResendLength, "000282");
  kavo::PutText(tcp, kavo::kHdrRequestContext, 20, r.ex->Ids.value("ELI").toLatin1());
  r.mc.UT_MsgCtrl_Check(tcp);
  TKavoGrid* g = r.Grid("ELI_TCP");
  // Rows are keyed by the item number padded to ten digits, so item 1 is "0000000001". Row 0 is
  // the header, which makes 1 the first data row.
  EXPECT_EQ(g->IdRowGetRow("0000000001"), 1);
  EXPECT_TRUE(r.TabShown(r.ex->SubSys_dxPageControl_ELI, "ExpandLine_dxTabSheet_ELI_TCP"));
  EXPECT_EQ(r.lineBox.count(), 1);
  // The same item again replaces its row; another name adds one item.
  r.ex->Process_ELI(Notice(351, 1268, '0', 1, "$LTCP"));
  r.ex->Process_ELI(Notice(352, 740, '0', 2, "$LCSM"));
  // Still the header and $LTCP: code 352 goes to the CSM grid, while both types share one
  // drop-down, which now has two names.
  EXPECT_EQ(g->RowCount(), 2);
  EXPECT_EQ(r.lineBox.count(), 2);
  // Codes of another request, error and end-of-phase blocks, unknown actions change nothing.
  const QByteArray err = kavo_fake::ExpandError(351, "Line not found");
  const QByteArray eof = kavo_fake::ExpandEndOfPhase(351);
  // The two foreign codes carry action '2', the one that empties a list, so accepting either by
  // mistake would show in the checks below.
  for (const QByteArray& b : {Notice(361, 1268, '2', 0), Notice(355, 1268, '2', 0), err, eof,
                              Notice(351, 1268, '7', 1, "$LTCP")})
    r.ex->Process_ELI(b);
  r.ex->Process_ELT(Notice(361, 542, '2', 0));
  EXPECT_EQ(g->RowCount(), 2);
  EXPECT_FALSE(g->RowIsEmpty(1));
  EXPECT_EQ(r.lineBox.count(), 2);
  // The last line of a type goes: its tab hides.
  r.ex->Process_ELI(Notice(351, 1268, '1', 1, "$LTCP"));
  EXPECT_TRUE(g->RowIsEmpty(1));
  EXPECT_FALSE(r.TabShown(r.ex->SubSys_dxPageControl_ELI, "ExpandLine_dxTabSheet_ELI_TCP"));
  EXPECT_TRUE(r.TabShown(r.ex->SubSys_dxPageControl_ELI, "ExpandLine_dxTabSheet_ELI_CSM"));
  // A removal carries no name: the drop-down is the status grid's to mend.
  EXPECT_EQ(r.lineBox.findText("$LTCP"), 0);
  // Statistics: 357 and 359 have one layout and are told apart by their codes.
  r.ex->Process_ELT(Notice(359, 542, '0', 5, "$LATM"));
  EXPECT_EQ(r.Grid("ELT_ATM")->IdRowGetRow("0000000005"), 1);
  // The TCP statistics grid staying blank shows that the 359 block was not also taken as a 357.
  EXPECT_TRUE(r.Grid("ELT_TCP")->RowIsEmpty(1));
}

TEST(ExpandLines, StatusDeleteFindsTheNameByItemAndClearsTheDetail) {
  ExpandRig r;
  r.ex->BeforeTabs(67);
  QByteArray up = Notice(347, 802, '0', 3, "$L3");
  // These two bytes give $L3 the normal text colour; $L4 below leaves them blank and turns red.
  up[260] = '3';
  up[453] = '7';
  r.ex->Process_ELS(up);
  r.ex->Process_ELS(Notice(347, 802, '0', 4, "$L4"));
  TKavoGrid* g = r.Grid("ELS");
  ASSERT_EQ(g->RowCount(), 3);
  EXPECT_EQ(g->GetFontCellOrig(2, 1).color, clWindowText);
  EXPECT_EQ(g->GetFontCellOrig(2, 2).color, clRed);
  // Selects the line about to be removed, so that its removal has a detail screen to clear.
  r.lineBox.setCurrentIndex(r.lineBox.findText("$L3"));
  // Drops the detail calls made so far, so the checks below see only what the removals cause.
  r.detail.clear();
  // A '1' for an item no row holds deletes nothing.
  r.ex->Process_ELS(Notice(347, 802, '1', 99));
  EXPECT_EQ(g->RowCount(), 3);
  EXPECT_TRUE(r.detail.isEmpty());
  // The block has no name, so the name must come from the row that holds item 3 before that row
  // goes: item 3, row 1, "$L3", then the drop-down entry.
  r.ex->Process_ELS(Notice(347, 802, '1', 3));
  EXPECT_EQ(g->RowCount(), 2);
  EXPECT_EQ(r.lineBox.findText("$L3"), -1);
  EXPECT_TRUE(r.detail.contains("Clear_Screen_ELD"));
  // A '2' empties the grid and the drop-down.
  r.ex->Process_ELS(Notice(347, 802, '2', 0));
  EXPECT_TRUE(g->RowIsEmpty(1));
  EXPECT_EQ(r.lineBox.count(), 0);
}

TEST(ExpandPaths, OnlyTheStatusGridKeepsThePathDropDown) {
  ExpandRig r;
  r.ex->BeforeTabs(62);
  r.ex->Process_EPI(Notice(342, 532, '0', 1, "$P1"));
  r.ex->Process_EPT(Notice(344, 1298, '0', 1, "$P1"));
  // Codes 342 and 344 both named $P1, yet neither may add it; only 343 does.
  EXPECT_EQ(r.pathBox.count(), 0);
  QByteArray s = Notice(343, 518, '0', 1, "$P1");
  s[260] = '3';
  r.ex->Process_EPS(s);
  // The same block twice must update the row and not add a second drop-down entry.
  r.ex->Process_EPS(s);
  EXPECT_EQ(r.pathBox.count(), 1);
  EXPECT_EQ(r.Grid("EPS")->GetFontCellOrig(1, 1).color, clWindowText);
  s[260] = ' ';
  r.ex->Process_EPS(s);
  EXPECT_EQ(r.Grid("EPS")->GetFontCellOrig(1, 1).color, clRed);
  r.ex->Process_EPS(Notice(343, 518, '2', 0));
  EXPECT_EQ(r.pathBox.count(), 0);
  EXPECT_TRUE(r.detail.contains("Clear_Screen_EPD"));
}

TEST(ExpandOverview, LabelsAreTheRepliesFieldsConverted) {
  ExpandRig r;
  r.ex->BeforeTabs(60);
  QByteArray o = Notice(346, 456, '0', 0);
  using namespace L346;
  o[PASS_OK.offset] = 'T';
  o[ZEXP_RUNNING.offset] = 'F';
  o[NCP_RUNNING.offset] = 'T';
  Put(o, LOCAL_SYSTEM.offset, "0000000012");
  Put(o, LOCAL_NAME.offset, "\\SYS1   ");
  Put(o, PATHS.offset, "00004");
  Put(o, PATHS_DOWN.offset, "00000");
  Put(o, PATHS_DEGRADED.offset, "00001");
  Put(o, LINES.offset, "00006");
  Put(o, LINES_DOWN.offset, "00003");
  Put(o, LINES_DEGRADED.offset, "00000");
  Put(o, NETWORK_NAME.offset, "NETA    ");
  Put(o, ERROR_TEXT.offset, "<b>bold</b>");
  r.ex->Process_EO(o);
  struct Row {
    const char* Label;
    const char* Text;
    const char* Fore;
  };
  // An empty Fore means the normal text colour. Counts lose their leading zeros and gain a
  // trailing blank, and a problem count is coloured only when it is not zero: "00003" lines down
  // gives "3 " in red, "00001" paths degraded gives "1 " in orange, and "00000" stays normal.
  const Row rows[] = {{"EO_RzLabel_ExpandAvailabel", "Expand is Available", ""},
                      {"EO_RzLabel_ZexpRunning", "$ZEXP is NOT Running", "#ff0000"},
                      {"EO_RzLabel_NcpRunning", "$NCP is Running", ""},
                      {"EO_RzLabel_SystemNumber", "12", ""},
                      {"EO_RzLabel_SystemName", "\\SYS1", ""},
                      {"EO_RzLabel_PathCount", "4 ", ""},
                      {"EO_RzLabel_PathDown", "0 ", ""},
                      {"EO_RzLabel_PathDegraded", "1 ", "#ff8000"},
                      {"EO_RzLabel_LineDown", "3 ", "#ff0000"},
                      {"EO_RzLabel_LineNotConnected", "0 ", ""},
                      {"EO_RzLabel_ErrorDescription", "<b>bold</b>", ""}};
  const QString normal = QPalette().color(QPalette::WindowText).name();
  for (const Row& w : rows) {
    EXPECT_EQ(r.Label(w.Label), w.Text) << w.Label;
    EXPECT_EQ(r.Fore(w.Label), *w.Fore ? QString(w.Fore) : normal) << w.Label;
  }
  // Plain text makes the tags in a server's message show as characters instead of being read as
  // markup.
  EXPECT_EQ(r.ex->Labels.value("EO_RzLabel_ErrorDescription")->textFormat(), Qt::PlainText);
  EXPECT_EQ(r.ex->G_Expand_CurNbr, 12);
  EXPECT_EQ(r.ex->G_Expand_CurNet, "NETA");
  // An error block and an end-of-phase block keep the screen.
  QByteArray e = o;
  e[kavo::kHdrErrorIndicator] = '2';
  // A different count, so that a block wrongly shown would turn the label from "4 " to "9 ".
  Put(e, PATHS.offset, "00009");
  r.ex->Process_EO(e);
  // Takes the error mark off again, so that the second block is held back by the stream flag
  // alone.
  e[kavo::kHdrErrorIndicator] = ' ';
  e[kavo::kHdrFlagStream] = '1';
  r.ex->Process_EO(e);
  EXPECT_EQ(r.Label("EO_RzLabel_PathCount"), "4 ");
  EXPECT_TRUE(r.log.contains("Expand-Overview: Process_EO: EOF Phase received"));
}

TEST(ExpandNcpZexp, SwitchesCountersAndTheMessageAlter) {
  ExpandRig r;
  r.ex->BeforeTabs(69);
  QByteArray n = Notice(345, 514, '0', 0);
  Put(n, 270, "0000000254");
  n[378] = 'F';
  n[381] = 'T';
  Put(n, 423, "$SYSTEM.TRACE.NCP");
  r.ex->Process_EN(n);
  EXPECT_EQ(r.Label("EN_RzLabel_MaxSystemNbr"), "254 ");
  EXPECT_EQ(r.Label("EN_RzLabel_Msg43"), "OFF ");
  EXPECT_EQ(r.Label("EN_RzLabel_Msg46"), "ON ");
  EXPECT_EQ(r.Label("EN_RzLabel_AutRebal"), "") << "a flag the server does not know stays blank";
  EXPECT_EQ(r.Label("EN_RzLabel_TraceFile"), "$SYSTEM.TRACE.NCP");
  // A block whose data marker is not '0' is not shown.
  QByteArray m = n;
  m[241] = '1';
  // Flips message 43 to on, so the label would change to "ON " if the marker were ignored.
  m[378] = 'T';
  r.ex->Process_EN(m);
  EXPECT_EQ(r.Label("EN_RzLabel_Msg43"), "OFF ");
  // A right click opens the menu with its enable item as default.
  r.ex->EN_LabelMouseDown(43, Qt::RightButton);
  QMenu* menu = r.ex->EN_PopupMenu.value(43);
  EXPECT_EQ(menu->defaultAction()->text(), "Enable Message 43");
  menu->hide();
  // Not logged on: the Security panel, nothing sent.
  const int before = int(r.sent.size());
  r.ex->Request_ENA(72);
  EXPECT_EQ(r.sent.size(), before);
  EXPECT_EQ(r.security.size(), 1);
  r.logged = true;
  r.ex->Request_ENA(72);
  ASSERT_EQ(r.sent.size(), before + 1);
  const QByteArray a = r.sent.last();
  EXPECT_EQ(a.size(), 550);
  // The eight bytes are four pairs and an alter fills just one: 72 writes "TT" in the first, 79
  // writes "TF" in the fourth, and the blank pairs are left alone.
  EXPECT_EQ(a.mid(240, 8), QByteArray("TT      "));
  EXPECT_EQ(a[549], '<');
  EXPECT_EQ(TKavoExpandScreens::Build_372(79).mid(240, 8), QByteArray("      TF"));
  // $ZEXP: thousands groups, the pools' extra fields.
  QByteArray z = Notice(349, 2258, '0', 0);
  Put(z, 626, "0000012345");
  // The second pool field lies 274 bytes after the first, at offset 900.
  Put(z, 626 + 274, "0000001000");
  Put(z, 300, "01");
  Put(z, 302, "00123");
  r.ex->Process_EZ(z);
  EXPECT_EQ(r.Label("EZ_RzLabel_BufPool_Configured"), "12,345 ");
  EXPECT_EQ(r.Label("EZ_RzLabel_BufPool_TagChk"), "1,000 ");
  // Built from the two fields above: "01" and "00123" lose their leading zeros and are joined by a
  // comma.
  EXPECT_EQ(r.Label("EZ_RzLabel_PPID"), "1,123");
  EXPECT_EQ(r.Label("EZ_RzLabel_BPID"), "") << "no backup";
  EXPECT_EQ(r.Label("EZ_RzLabel_ResetTime"), "") << "no time known";
  EXPECT_FALSE(r.ex->Labels.contains("EZ_RzLabel_Tcbs_TagChk"));
  int ez = 0;
  // Each comparison adds 0 or 1, so this counts the $ZEXP labels, and one dropped or added by
  // accident breaks the total.
  for (const QString& k : r.ex->Labels.keys()) ez += k.startsWith("EZ_RzLabel_");
  EXPECT_EQ(ez, 157);
}

TEST(ExpandAlters, LogonNameLengthFlagsAndARefusedReply) {
  ExpandRig r;
  r.ex->BeforeTabs(67);
  const int base = int(r.sent.size());
  r.ex->Last_Expand_Name = "$L1";
  r.ex->EL_PopupItem_AlterLineClick(70);
  EXPECT_FALSE(r.actionOpen);
  EXPECT_EQ(r.security.size(), 1);
  r.logged = true;
  r.ex->EL_PopupItem_AlterLineClick(70);
  EXPECT_TRUE(r.actionOpen);
  EXPECT_EQ(r.actionCaption, "Stop Expand Line $L1");
  // Logged off before OK: nothing is sent.
  r.logged = false;
  // The logon is tested again at OK, not only when the panel opens. The call returns true although
  // nothing is sent, so the result does not tell whether a message went out.
  EXPECT_TRUE(r.ex->PA_Doit(70));
  EXPECT_EQ(r.sent.size(), base);
  r.logged = true;
  r.ex->PA_Doit(70);
  ASSERT_EQ(r.sent.size(), base + 1);
  const QByteArray m = r.sent.last();
  EXPECT_EQ(m.size(), 592);
  EXPECT_EQ(m.mid(12, 6), QByteArray("000371"));
  // The name field is 47 bytes, 200 to 246, padded with blanks. The three flag bytes start at 287
  // and the closing '<' is at 591.
  EXPECT_EQ(m.mid(200, 47), QByteArray("$L1").leftJustified(47, ' '));
  EXPECT_EQ(m.mid(287, 3), QByteArray("T  "));
  EXPECT_EQ(m[591], '<');
  for (auto [code, at] : {std::pair{66, 289}, std::pair{67, 287}, std::pair{68, 288}, std::pair{69, 289},
                          std::pair{71, 288}}) {
    const QByteArray b = TKavoExpandScreens::Build_Alter(code, "$X");
    // Codes up to 68 alter a path with request 370, the later ones a line with 371. Both use the
    // same flag positions, so 67 and 70 each set byte 287 and only the request code tells them
    // apart.
    EXPECT_EQ(b.mid(12, 6).toInt(), code <= 68 ? 370 : 371);
    EXPECT_EQ(b[at], 'T') << code;
  }
  // A name past the 47 characters of the field is refused, nothing sent.
  r.ex->Last_Expand_Name = QString(48, 'L');
  r.ex->EL_PopupItem_AlterLineClick(69);
  r.ex->PA_Doit(69);
  // Still only the stop of $L1 from above.
  EXPECT_EQ(r.sent.size(), base + 1);
  EXPECT_TRUE(r.status.contains("47 characters"));
  // A refused alter keeps the panel with the server's text.
  r.ex->Last_Expand_Name = "$P1";
  r.ex->EP_PopupItem_AlterPathClick(66);
  r.ex->PA_Doit(66);
  EXPECT_EQ(r.sent.last().mid(12, 6), QByteArray("000370"));
  QByteArray no(596, ' ');
  no[kavo::kHdrErrorIndicator] = '2';
  Put(no, kavo::kHdrErrorText, "Path $P1 is not defined");
  r.ex->Process_EP_Alter(no);
  EXPECT_TRUE(r.actionOpen);
  EXPECT_EQ(r.status, " Path $P1 is not defined");
  QByteArray info(596, ' ');
  // Indicator '3' does not count as a refusal: unlike the '2' before it, this reply closes the
  // panel.
  info[kavo::kHdrErrorIndicator] = '3';
  r.ex->Process_EP_Alter(info);
  EXPECT_FALSE(r.actionOpen);
}

TEST(ExpandMouse, LeftClickOpensTheDetailAndOnlyTheNameCellOpensTheMenu) {
  ExpandRig r;
  r.ex->BeforeTabs(67);
  r.ex->Process_ELS(Notice(347, 802, '0', 1, "$L1"));
  TFrKavoGrid* f = r.views->Frame("ELS");
  f->resize(800, 330);
  f->show();
  // Lets the frame be laid out at its new size, which PointOf depends on.
  QApplication::processEvents();
  const QPoint name = ExpandRig::PointOf(f, 0, 1), header = ExpandRig::PointOf(f, 0, 0);
  ASSERT_GE(name.x(), 0);
  const int other = f->Grid->OrigCol(2);
  const QPoint state = ExpandRig::PointOf(f, other, 1);
  for (QPoint p : {header, state}) {
    // A column outside the probed area has no point to click and is passed over; the name cell, by
    // contrast, is asserted above.
    if (p.x() < 0) continue;
    r.ex->Expand_GridMouseDown("ELS", f, Qt::RightButton, p.x(), p.y());
  }
  // The screens count the openings of the menu in this property, so a click that must do nothing
  // can be checked without looking at the screen.
  EXPECT_EQ(r.ex->EL_PopupMenu->property("kavoPopups").toInt(), 0);
  r.ex->Expand_GridMouseDown("ELS", f, Qt::RightButton, name.x(), name.y());
  EXPECT_EQ(r.ex->EL_PopupMenu->property("kavoPopups").toInt(), 1);
  // The item text is made for the clicked row, so it carries that line's name.
  EXPECT_EQ(r.ex->EL_PopupMenu->actions()[2]->text(), "$L1 - Stop Line");
  r.ex->EL_PopupMenu->hide();
  r.ex->Expand_GridMouseDown("ELS", f, Qt::LeftButton, name.x(), name.y());
  // One left click changes the page once, selects the line in the drop-down and then shows its
  // detail.
  EXPECT_EQ(r.pages, QList<int>{65});
  EXPECT_EQ(r.lineBox.currentText(), "$L1");
  EXPECT_TRUE(r.detail.contains("Display_ELD_Screen"));
  r.ex->Expand_GridMouseMove("ELS", f, name.x(), name.y());
  // The hint belongs to the cell and is filled in by the mouse move, so the move has to come
  // first.
  EXPECT_TRUE(f->Grid->GetHintCell(0, 1).startsWith("Line $L1\r\n\r\nLeft-click to display Line Detail"));
}
