// The Expand diagram fed by the probe layer's Expand replies: the
// Connections grids, the boxes and connectors, the overview's "NOT Up"
// lists, the label modes, a dragged box, the pointed connector, the unmark of
// a system, the save and the reset.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QButtonGroup>
#include <QCheckBox>
#include <QAbstractButton>
#include <QPushButton>
#include <QGraphicsView>
#include <QScrollBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QLabel>
#include <QPrinter>
#include <QProgressDialog>
#include <QSpinBox>

#include "client/grid/kavo_frame.h"
#include "client/net/kavo_msgctrl.h"
#include "client/net/kavo_probe.h"
#include "client/platform/kavo_ini.h"
#include "client/screens/kavo_expand_diagram.h"
#include "client/screens/kavo_expand_screens.h"
#include "client/views/kavo_expand_kinds.h"
#include "client/views/kavo_views.h"

namespace {

// Overwrites bytes in place and does not grow the record: r must already hold at + v.size() bytes.
// A value longer than its field runs on into the next one.
void Put(QByteArray& r, int at, const QByteArray& v) { memcpy(r.data() + at, v.constData(), size_t(v.size())); }

// Starts from blanks, so whatever a builder leaves unset reads as spaces. The code takes six
// digits from 12 (340 becomes "000340"), the action is the byte at 241 and the item fills 242 to
// 251, so each record's own fields start at 252.
QByteArray Rec(int code, int size, char action, int item) {
  QByteArray r(size, ' ');
  Put(r, 12, QByteArray::number(code).rightJustified(6, '0'));
  r[241] = action;
  Put(r, 242, QByteArray::number(item).rightJustified(10, '0'));
  return r;
}

// Number at 252, name at 262 padded to eight, type code at 278, its text at 279 and the access
// byte at 309. leftJustified pads but does not cut, so a name of more than eight characters would
// spill over.
QByteArray System(char action, int item, int nbr, const QByteArray& name, char acc = 'T') {
  QByteArray r = Rec(340, 314, action, item);
  Put(r, 252, QByteArray::number(nbr).rightJustified(10, '0'));
  Put(r, 262, name.leftJustified(8, ' '));
  r[278] = '2';
  Put(r, 279, QByteArray("NS-SERIES").leftJustified(30, ' '));
  r[309] = acc;
  return r;
}

// The reporting system is not in the record; it is the first argument of Process_Probe_EDP. Here
// `to` is only the far end. Flag '0' reads STARTED, '2' DEGRADED and anything else DOWN; `lines`
// counts all lines of the path and `down` those of them that are not up.
QByteArray Path(char action, int item, const QByteArray& name, int to, char flag, int lines, int down = 0) {
  QByteArray r = Rec(341, 370, action, item);
  Put(r, 252, name.leftJustified(8, ' '));
  Put(r, 260, QByteArray::number(to).rightJustified(10, '0'));
  r[280] = flag;
  Put(r, 281, QByteArray(flag == '0' ? "STARTED" : flag == '2' ? "DEGRADED" : "DOWN").leftJustified(30, ' '));
  Put(r, 311, QByteArray::number(lines).rightJustified(5, '0'));
  Put(r, 316, QByteArray::number(down).rightJustified(5, '0'));
  Put(r, 321, QByteArray("00000"));
  return r;
}

// A line names its path by text at 260, so the path name must match the one given to Path for the
// same system.
QByteArray Line(char action, int item, const QByteArray& name, const QByteArray& path, char flag) {
  QByteArray r = Rec(348, 344, action, item);
  Put(r, 252, name.leftJustified(8, ' '));
  Put(r, 260, path.leftJustified(8, ' '));
  r[268] = flag;
  Put(r, 269, QByteArray(flag == '0' ? "STARTED" : "STOPPED").leftJustified(30, ' '));
  return r;
}

// Frames come before bytes in the arguments and in the record (288 and 326). Both are texts of up
// to 19 characters, right-justified, so separators as in "1,000" arrive unchanged.
QByteArray Rate(int item, const QByteArray& line, const QByteArray& path, const QByteArray& frames,
                const QByteArray& bytes) {
  QByteArray r = Rec(361, 454, '0', item);
  Put(r, 252, line.leftJustified(8, ' '));
  Put(r, 260, path.leftJustified(8, ' '));
  Put(r, 288, frames.rightJustified(19, ' '));
  Put(r, 326, bytes.rightJustified(19, ' '));
  Put(r, 364, QByteArray("    0"));
  return r;
}

// A mouse move without buttons (the test platform moves no cursor for it).
void Hover(QWidget* w, const QPoint& at) {
  // sendEvent delivers at once and does not take the event over, so it may live on the stack and
  // the caller can check the effect on its next line.
  QMouseEvent move(QEvent::MouseMove, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(w, &move);
}

// Wires the prober, the grids and the diagram together without a connection. Members are destroyed
// in reverse order, so d goes before the prober, ex and views it points to; ini stands after dir
// because its path is taken from it.
struct DiagramRig {
  TKavoMsgCtrl mc;
  QWidget page, eo, en, ez, eli, elt, host;
  std::unique_ptr<TKavoViews> views;
  std::unique_ptr<TKavoExpandScreens> ex;
  TKavoProber prober;
  TKavoExpandDiagram d;
  QTemporaryDir dir;
  TKavoIni ini{dir.filePath("KAVO.ini")};
  bool ready = false;
  DiagramRig() {
    // Accepts each message and drops it, so nothing needs a live connection.
    mc.SetSender([](const QByteArray&) { return true; });
    KavoViewEnv env;
    env.Owner = &page;
    // Looks ex up when called, because ex is made after views and is still null here. A sheet name
    // that TypeTabs does not know falls back to page.
    env.Sheet = [this](const QString& s) -> QWidget* { return ex->TypeTabs.value(s, &page); };
    views = std::make_unique<TKavoViews>(env);
    ex = std::make_unique<TKavoExpandScreens>(mc);
    ex->Views = views.get();
    ex->Create_Pages(&eo, &en, &ez, &eli, &elt);
    ex->BeforeTabs(60);  // the group's grids
    d.Prober = &prober;
    d.Expand = ex.get();
    d.Frame = [this](const QString& k) { return views->Frame(k); };
    d.GridsExist = [] { return true; };
    d.SetReady = [this](bool r) { ready = r; };
    d.SystemName = [] { return QString("\\ALPHA"); };
    // Cleared before BindSources so that the binding starts without a frame source set elsewhere.
    KavoExpandFrameSource() = nullptr;
    d.BindSources(&ini);
    host.resize(900, 600);
    d.Create(&host);
    // Two probed systems of network NETA: \ALPHA (1) and \BETA (2).
    prober.Count = 2;
    for (int r : {1, 2}) {
      // Slot and system number are the same here, so the first argument of each Process_Probe call
      // is also the number of the system that reports.
      Probe_Info_def& p = prober.G_Probe_Info[size_t(r)];
      p.ExpName1 = "NETA";
      p.ExpName2 = r == 1 ? "\\ALPHA" : "\\BETA";
      p.ExpNode = r;
    }
    // System 1 is the monitored one. The probe's flag and the screens' network and number are set
    // to say the same.
    prober.G_Probe_Info[1].Current = true;
    ex->G_Expand_CurNet = "NETA";
    ex->G_Expand_CurNbr = 1;
  }
  // These sources are reached through returned references and outlive the rig. Without the reset,
  // what was bound for this rig would still be in place when the next test builds its own.
  ~DiagramRig() {
    KavoExpandProbeSource() = nullptr;
    KavoExpandHiddenSource() = nullptr;
    KavoExpandFrameSource() = nullptr;
  }
  // Frame's result is used unchecked, so kind must name a frame that the rig has created.
  TKavoGrid* Grid(const char* kind) { return views->Frame(kind)->Grid; }
  // Rows with an id (the grid keeps one empty row when its last row goes).
  int Rows(const char* kind) {
    // Row 0 is the heading, so counting starts at 1.
    int n = 0;
    for (int r = 1; r < Grid(kind)->RowCount(); ++r) n += !Grid(kind)->GetRowID(r).isEmpty();
    return n;
  }
  // The name carries both numbers in three digits, the lower first, so the paths reported by
  // either side lead to the same connector. The lookup is made afresh on each call and gives null
  // when the model has no such connector, as after Con.clear().
  const Ctrl_Expand_Con_def* Con() { return d.Model.Connector("ED_Con_001_002_NETA"); }
  // Both systems report each other and one path between them.
  void Network(char flag1 = '0', char flag2 = '0') {
    prober.Process_Probe_EDS(1, System('0', 1, 1, "\\ALPHA"));
    prober.Process_Probe_EDS(1, System('0', 2, 2, "\\BETA"));
    prober.Process_Probe_EDP(1, Path('0', 1, "$P2", 2, flag1, 2, flag1 == '2' ? 1 : 0));
    prober.Process_Probe_EDP(2, Path('0', 1, "$P1", 1, flag2, 2));
    // The replies fill the grids; this redraw then brings the boxes and the connector up to date
    // from them.
    d.UT_Expand_Display_Diagram();
  }
};

}  // namespace

TEST(ExpandDiagram, TheProbeRepliesFillTheGridsTheBoxesAndTheConnectorWithItsStateColours) {
  DiagramRig r;
  r.Network();
  EXPECT_EQ(r.Rows("EDS"), 2);
  // One path from each side gives two rows, and both path grids hold them.
  EXPECT_EQ(r.Rows("EDP2"), 2);
  EXPECT_EQ(r.Rows("EDP"), 2);
  // GetCellSetOne takes the column first and the row second; row 1 is the first one below the
  // heading.
  EXPECT_EQ(r.Grid("EDS")->GetCellSetOne(3, 1), "YES");
  // The destination's name comes from the systems grid.
  EXPECT_EQ(r.Grid("EDP")->GetCellSetOne(4, 1).trimmed(), "\\BETA");
  const Ctrl_Expand_Sys_def& a = r.d.Model.Sys[0][1];
  EXPECT_TRUE(a.Visible);
  EXPECT_EQ(a.BoxCaption, "\\ALPHA on NETA Network");
  EXPECT_EQ(a.Picture, 3);  // S-series by the type code
  EXPECT_EQ(a.Left, 10);
  // The second default slot lies 300 to the right of the first.
  EXPECT_EQ(r.d.Model.Sys[0][2].Left, 310);
  ASSERT_TRUE(r.Con());
  EXPECT_TRUE(r.Con()->Visible);
  // Connectors differ slightly in shade so that each has its own colour. UT_Con_Color maps such a
  // shade back to its plain green, orange or red, which makes the check independent of the entry
  // taken.
  EXPECT_EQ(TKavoExpandModel::UT_Con_Color(r.Con()->Color), KavoRgbOf(0, 128, 0));
  EXPECT_EQ(r.Con()->Style, 1);
  // Both sides report the same connection, one path with two lines each. The label takes one
  // side's counts; a sum would read Paths(2) and Lines(4).
  EXPECT_EQ(r.Con()->Caption, "UP All Paths(1) and Lines(2) are UP");
  // One row is the heading alone: nothing is "NOT Up".
  EXPECT_EQ(r.ex->EOP_StringAlignGrid->rowCount(), 1);
  EXPECT_EQ(r.ex->EOS_StringAlignGrid->rowCount(), 1);
  EXPECT_EQ(r.ex->Labels.value("EO_RzLabel_SystemCount")->text(), "2 ");
  EXPECT_EQ(r.ex->Labels.value("EO_RzLabel_SystemDown")->text(), "0 ");
  // Items drawn: one per box and connector, by name.
  ASSERT_TRUE(r.d.BoxItem("ED_Sys_1_NETA"));
  ASSERT_TRUE(r.d.ConItem("ED_Con_001_002_NETA"));
  EXPECT_TRUE(r.d.ConItem("ED_Con_001_002_NETA")->isVisible());

  // A line down and a degraded path: orange, "DEGRADED", in the NOT Up lists.
  r.prober.Process_Probe_EDL(1, Line('0', 1, "$L1", "$P2", '0'));
  r.prober.Process_Probe_EDL(1, Line('0', 2, "$L2", "$P2", '1'));
  // Item 1 again updates \ALPHA's row instead of adding one. One degraded side is enough for
  // orange, although \BETA still reports its path as started.
  r.prober.Process_Probe_EDP(1, Path('0', 1, "$P2", 2, '2', 2, 1));
  r.d.UT_Expand_Display_Diagram();
  EXPECT_EQ(TKavoExpandModel::UT_Con_Color(r.Con()->Color), KavoRgbOf(255, 128, 0));
  EXPECT_TRUE(r.Con()->StatesLabel.startsWith("DEGRADED")) << r.Con()->StatesLabel.toStdString();
  EXPECT_EQ(r.Rows("EDL"), 2);
  ASSERT_EQ(r.ex->EOL_StringAlignGrid->rowCount(), 2);
  // QTableWidget::item takes the row first, unlike GetCellSetOne. Row 1 is the only one below the
  // heading, since $L1 is up; the cell text has a blank on both sides.
  EXPECT_EQ(r.ex->EOL_StringAlignGrid->item(1, 2)->text(), " $L2 ");
  EXPECT_EQ(r.ex->EOP_StringAlignGrid->rowCount(), 2);

  // Every path down: red and long dash; all up again: green.
  r.prober.Process_Probe_EDP(1, Path('0', 1, "$P2", 2, '1', 2));
  r.prober.Process_Probe_EDP(2, Path('0', 1, "$P1", 1, '1', 2));
  r.d.UT_Expand_Display_Diagram();
  EXPECT_EQ(TKavoExpandModel::UT_Con_Color(r.Con()->Color), KavoRgbOf(255, 0, 0));
  EXPECT_EQ(r.Con()->Style, 2);
  r.prober.Process_Probe_EDP(1, Path('0', 1, "$P2", 2, '0', 2));
  r.prober.Process_Probe_EDP(2, Path('0', 1, "$P1", 1, '0', 2));
  // The line needs its own reply: the lines list follows the line records, so $L2 would stay
  // listed if only the paths came up again.
  r.prober.Process_Probe_EDL(1, Line('0', 2, "$L2", "$P2", '0'));
  r.d.UT_Expand_Display_Diagram();
  EXPECT_EQ(TKavoExpandModel::UT_Con_Color(r.Con()->Color), KavoRgbOf(0, 128, 0));
  EXPECT_EQ(r.Con()->Style, 1);
  EXPECT_EQ(r.ex->EOL_StringAlignGrid->rowCount(), 1);

  // A path removed: the pair still has the other side's path.
  r.prober.Process_Probe_EDP(2, Path('1', 1, "$P1", 1, '0', 2));
  r.d.UT_Expand_Display_Diagram();
  EXPECT_TRUE(r.Con()->Visible);
  r.prober.Process_Probe_EDP(1, Path('1', 1, "$P2", 2, '0', 2));
  r.d.UT_Expand_Display_Diagram();
  EXPECT_FALSE(r.Con()->Visible);
  // The connector is not deleted when its last path goes: Con() still finds it, hidden and marked
  // by its Hint.
  EXPECT_EQ(r.Con()->Hint, "NOT_inuse");
}

TEST(ExpandDiagram, RateLabelsFollowTheButtonsAndTheLeftBoxsDirectionComesFirst) {
  DiagramRig r;
  r.Network();
  // A rate record names only the line and its path. The destination's number and name in the
  // checks below follow from $P2 in the paths grid and from the systems grid, so Network() has to
  // run first.
  r.prober.Process_Probe_EMC(1, Rate(1, "$L1", "$P2", "10", "1,000"));
  r.prober.Process_Probe_EMC(2, Rate(1, "$L9", "$P1", "3", "5"));
  EXPECT_EQ(r.Grid("EDMC")->GetCellSetOne(6, 1).trimmed(), "2");
  EXPECT_EQ(r.Grid("EDMC")->GetCellSetOne(5, 1).trimmed(), "\\BETA");
  r.d.ED_SpeedButton_Bytes->click();
  // System 1 stands on the left, so its 1,000 comes first and system 2's 5 second. The arrows
  // point inwards from both ends.
  EXPECT_EQ(r.Con()->Caption, ">> 1,000 byte/sec 5 <<");
  r.d.ED_SpeedButton_Frames->click();
  EXPECT_EQ(r.Con()->Caption, ">> 10 frame/sec 3 <<");
  r.d.ED_SpeedButton_None->click();
  EXPECT_EQ(r.Con()->Caption, "");
  r.d.ED_SpeedButton_State->click();
  EXPECT_EQ(r.Con()->Caption, "UP All Paths(1) and Lines(2) are UP");
  // Box 2 moved to the left of box 1: the labels' directions swap.
  r.d.Model.Sys[0][2].Left = 0;
  r.d.Model.Sys[0][2].X = 0;
  r.d.ED_SpeedButton_Bytes->click();
  r.prober.Process_Probe_EMC(1, Rate(1, "$L1", "$P2", "10", "1,000"));
  EXPECT_EQ(r.Con()->Caption, ">> 5 byte/sec 1,000 <<");
}

TEST(ExpandDiagram, ADraggedBoxSnapsAndKeepsItsPlaceAndThePointedConnectorIsTheItemsOwn) {
  DiagramRig r;
  r.Network();
  // Visibility checks and the mapping between scene and viewport need a window that is really
  // shown.
  r.host.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&r.host));
  QGraphicsView* v = r.d.ED_RzPanel_Base;
  QWidget* vp = v->viewport();
  // Scene point (60, 30) lies inside box 1, which starts at (10, 10) and is 100 wide and 110 high.
  const QPoint start = v->mapFromScene(QPointF(60, 30));
  QTest::mousePress(vp, Qt::LeftButton, {}, start);
  EXPECT_TRUE(r.d.Model.Dragging);
  // Past box 2 (the second slot, 310 across and 110 down) to its right and below it.
  QTest::mouseMove(vp, start + QPoint(250, 150));
  // The offsets are not multiples of ten, so the checks on % 10 below can pass only through the
  // snap: 10 + 503 gives 513, not a grid place.
  QTest::mouseMove(vp, start + QPoint(503, 297));
  QTest::mouseRelease(vp, Qt::LeftButton, {}, start + QPoint(503, 297));
  EXPECT_FALSE(r.d.Model.Dragging);
  const Ctrl_Expand_Sys_def& a = r.d.Model.Sys[0][1];
  EXPECT_EQ(a.Left % 10, 0);
  EXPECT_EQ(a.Top % 10, 0);
  // 410 and 220 are box 2's right and bottom edges: 310 + 100 and 110 + 110.
  EXPECT_GT(a.Left, 410);
  EXPECT_GT(a.Top, 220);
  const int left = a.Left, top = a.Top;
  // A redraw must leave a dragged box where it was dropped and not put it back in its default
  // slot.
  r.d.UT_Expand_Display_Diagram();
  EXPECT_EQ(r.d.BoxItem("ED_Sys_1_NETA")->pos(), QPointF(left, top));

  // Fifty other green connections hold every green entry: this one gets entry
  // 0's colour, and pointing at it still selects it.
  r.d.Model.Con.clear();
  r.d.Model.UT_Con_Color_Init();
  for (int i = 0; i < 50; ++i) r.d.Model.UT_Con_Color_Get_Green("NETB", 1, 1, i + 10, 9);
  r.prober.Process_Probe_EDP(1, Path('0', 1, "$P2", 2, '0', 2));
  r.d.UT_Expand_Display_Diagram();
  ASSERT_TRUE(r.Con());
  // This colour also belongs to a NETB connection. A selection made by colour would find that one,
  // so the checks on G_Expand_SelCon show that the item itself identifies the connector.
  EXPECT_EQ(r.Con()->Color, KavoRgbOf(0, 128, 0));
  TKavoExpandConItem* c = r.d.ConItem("ED_Con_001_002_NETA");
  ASSERT_TRUE(c && c->isVisible());
  // Halfway between its ends the point is on the connector and clear of both boxes.
  const QPoint mid = v->mapFromScene((c->From() + c->To()) / 2);
  Hover(vp, mid);
  EXPECT_EQ(r.d.G_Expand_SelCon.Net, "NETA");
  EXPECT_EQ(r.d.G_Expand_SelCon.First, 1);
  EXPECT_EQ(r.d.G_Expand_SelCon.Second, 2);
  // "Display Paths": box 2 is now left of box 1; each side's state tree.
  ASSERT_TRUE(r.d.ED_RzPanel_DetailCon->isVisible());
  EXPECT_EQ(r.d.ED_RzPanel_FromSys->text(), "\\BETA");
  EXPECT_EQ(r.d.ED_RzTreeView_LeftSys->topLevelItem(0)->text(0), "System \\BETA is ACCESSIBLE");
  // Each tree lists the paths its own system reports: $P1 is \BETA's and $P2 is \ALPHA's.
  EXPECT_EQ(r.d.ED_RzTreeView_LeftSys->topLevelItem(0)->child(0)->text(0), "Path $P1 is STARTED");
  EXPECT_EQ(r.d.ED_RzTreeView_RightSys->topLevelItem(0)->child(0)->text(0), "Path $P2 is STARTED");
  // Moving over the background closes it.
  Hover(vp, v->mapFromScene(QPointF(1500, 1500)));
  EXPECT_FALSE(r.d.ED_RzPanel_DetailCon->isVisible());
  // "Connection Detail": one path panel per side, the buttons wait for its close.
  QTest::mousePress(vp, Qt::LeftButton, {}, mid);
  QTest::mouseRelease(vp, Qt::LeftButton, {}, mid);
  ASSERT_TRUE(r.d.EDD_RzPanel_Detail->isVisible());
  EXPECT_EQ(r.d.EDD_RzPanel_Detail_Caption->text(), "UP All Paths(1) and Lines(2) are UP");
  // In the object name the "$" of $P2 becomes "_", which gives the double underscore. Lo holds the
  // lower-numbered system's paths and Hi the other's.
  EXPECT_TRUE(r.d.EDD_RzPanel_Lo->findChild<QLabel*>("EDD_Path_NETA_1__P2"));
  EXPECT_TRUE(r.d.EDD_RzPanel_Hi->findChild<QLabel*>("EDD_Path_NETA_2__P1"));
  EXPECT_FALSE(r.d.ED_RzButton_Save->isEnabled());
  EXPECT_FALSE(r.d.ED_SpeedButton_Bytes->isEnabled());
  r.d.EDD_RzButton_ExitClick();
  EXPECT_FALSE(r.d.EDD_RzPanel_Detail->isVisible());
  EXPECT_TRUE(r.d.ED_RzButton_Save->isEnabled());
}

TEST(ExpandDiagram, UnmarkDropsTheSystemsRowsAndConnectorsSaveWritesTheLayoutAndTheResetEmptiesAll) {
  DiagramRig r;
  r.Network();
  r.prober.Process_Probe_EDL(2, Line('0', 1, "$L9", "$P1", '0'));
  // The argument is the network and the number of the reporting system. Paths of other systems
  // that lead to it stay, which leaves one row in EDP2.
  r.d.Delete_Expand_Rows("NETA_2_");
  EXPECT_EQ(r.Rows("EDP2"), 1);
  EXPECT_EQ(r.Rows("EDL2"), 0);
  EXPECT_TRUE(r.Con()->Visible);  // \ALPHA still reports its path
  r.d.Delete_Expand_Rows("NETA_1_");
  EXPECT_EQ(r.Rows("EDP"), 0);
  // No redraw is called in between: the delete itself updates the connector.
  EXPECT_FALSE(r.Con()->Visible);

  r.d.ED_RzButton_Save->click();
  // 10 is full size. The default of 0 makes a missing key fail the check.
  EXPECT_EQ(r.ini.ReadInteger("ExpSys", "Ratio", 0), 10);
  for (const char* sec : {"ExpSys-1-NETA", "ExpSys-2-NETA"})
    for (const char* key : {"LocTop", "LocLeft", "Color", "Picture", "Hidden"})
      EXPECT_TRUE(r.ini.KeyExists(sec, key)) << sec << " " << key;

  // A network name that cannot be a section: the box shows, nothing is written.
  r.prober.G_Probe_Info[2].ExpName1 = "NET=X";
  r.prober.Process_Probe_EDS(2, System('0', 5, 5, "\\GAMMA"));
  r.d.UT_Expand_Display_Diagram();
  ASSERT_TRUE(r.d.Model.Box("ED_Sys_5_NET=X"));
  EXPECT_TRUE(r.d.Model.Box("ED_Sys_5_NET=X")->Visible);
  QString status;
  r.d.Status = [&status](const QString& s) { status = s; };
  r.d.ED_RzButton_Save->click();
  EXPECT_TRUE(status.contains("NET=X")) << status.toStdString();
  for (const QString& sec : r.ini.Sections()) EXPECT_FALSE(sec.contains("NET=X")) << sec.toStdString();

  // Set first, so that the reset has something to clear.
  r.prober.G_Probe_Info[1].EDSSent = r.prober.G_Probe_Info[1].ExpSent = true;
  r.d.Clear_Screen_ED();
  EXPECT_TRUE(r.ready);
  EXPECT_FALSE(r.prober.G_Probe_Info[1].EDSSent || r.prober.G_Probe_Info[1].ExpSent);
  EXPECT_TRUE(r.d.Model.Con.empty());
  EXPECT_FALSE(r.d.BoxItem("ED_Sys_1_NETA"));
  // -1 stands for no monitored system.
  EXPECT_EQ(r.ex->G_Expand_CurNbr, -1);
  EXPECT_TRUE(r.d.Model.Dump().isEmpty());
}

TEST(ExpandDiagram, HideFromTheSystemsGridAndChangeSystemTakeEffectAtTheNextRedrawAndWriteNothing) {
  DiagramRig r;
  // Shows that the diagram fills again after a reset, which has also undone the rig's choice of
  // monitored system.
  r.d.Clear_Screen_ED();
  r.Network();
  TKavoGrid* eds = r.Grid("EDS");
  // A systems row is found by network and ten-digit number. Row 0 is the heading, hence the check
  // for more than 0.
  const int row = eds->IdRowGetRow("NETA_0000000002");
  ASSERT_GT(row, 0);
  EXPECT_EQ(eds->GetCellSetOne(5, row), "NO");
  // The pop-up handlers act on the row kept in EDS_Row. It stays set, so the later "Show" works on
  // the same system.
  r.d.EDS_Row = row;
  r.d.EDS_PopupItem_HidethisSystemClick();
  EXPECT_EQ(eds->GetCellSetOne(5, row), "YES");
  EXPECT_TRUE(r.d.Model.Sys[0][2].Visible);  // until the next redraw
  r.d.UT_Expand_Display_Diagram();
  EXPECT_FALSE(r.d.Model.Sys[0][2].Visible);
  // A connector needs both of its boxes, so hiding one end hides it too.
  EXPECT_FALSE(r.Con()->Visible);
  // The item is kept and only made invisible, ready to be shown again.
  EXPECT_FALSE(r.d.BoxItem("ED_Sys_2_NETA")->isVisible());
  r.d.EDS_PopupItem_ShowthisSystemClick();
  r.d.UT_Expand_Display_Diagram();
  EXPECT_TRUE(r.d.Model.Sys[0][2].Visible);
  EXPECT_TRUE(r.Con()->Visible);

  // Change System: picture, colour and hidden at once; the file is untouched.
  r.d.ED_ImageMouseDown("ED_Sys_1_NETA");
  // The host is never shown in this test, so isVisible() would be false; isVisibleTo asks whether
  // the panel would show if the host did.
  ASSERT_TRUE(r.d.ED_RzPanel_ChangeSys->isVisibleTo(&r.host));
  // Buttons count from 0 and pictures from 1: picture 3 is button 2, and button 0 below is stored
  // as picture 1.
  EXPECT_EQ(r.d.ED_RzRadioGroup_Picture->checkedId(), 2);  // S-Series
  r.d.ED_RzRadioGroup_Picture->button(0)->setChecked(true);
  r.d.ED_RzRadioGroup_Color->button(6)->setChecked(true);  // Lime
  r.d.ED_RzButton_ChangeSaveClick();
  const Ctrl_Expand_Sys_def& a = r.d.Model.Sys[0][1];
  EXPECT_EQ(a.Picture, 1);
  EXPECT_EQ(a.BoxBorder, KavoRgbOf(0, 255, 0));
  EXPECT_FALSE(r.d.ED_RzPanel_ChangeSys->isVisibleTo(&r.host));
  r.d.ED_ImageMouseDown("ED_Sys_1_NETA");
  r.d.ED_RzCheckBox_Hide->setChecked(true);
  r.d.ED_RzButton_ChangeSaveClick();
  r.d.UT_Expand_Display_Diagram();
  EXPECT_FALSE(r.d.Model.Sys[0][1].Visible);
  // Hiding through the panel also reaches the grid's cell, so both ways of hiding agree.
  EXPECT_EQ(eds->GetCellSetOne(5, eds->IdRowGetRow("NETA_0000000001")), "YES");
  // The ini is still empty: a change stays in the model until the Save button is used.
  EXPECT_TRUE(r.ini.Sections().isEmpty());
}

namespace {

// Counts page objects in the raw bytes. The marker is 11 characters long, so the character at + 11
// tells "/Page" from the page tree's "/Pages", which is skipped. -1 for an unreadable file can
// never equal a real page count.
int PdfPages(const QString& file) {
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) return -1;
  const QByteArray d = f.readAll();
  int n = 0;
  for (qsizetype at = d.indexOf("/Type /Page"); at >= 0; at = d.indexOf("/Type /Page", at + 1))
    if (d.mid(at + 11, 1) != "s") ++n;
  return n;
}

}  // namespace

TEST(ExpandDiagram, PrintLaysTheDiagramOverPagesWideByRowsWithTitlesAndRestoresTheView) {
  DiagramRig r;
  r.Network();
  // A tall diagram: box 2 far below box 1.
  r.d.Model.Sys[0][2].Top = 2000;
  r.d.Model.Sys[0][2].Y = 2000;
  // Moved off 10 before the width is taken, so that a print which merely went back to full size
  // would fail the later checks.
  r.d.ED_TrackBar->setValue(5);
  const int width_before = r.d.Model.Sys[0][1].W;
  QString pdf, message;
  // Reads pdf when it is called, so the file name must be set before each press of Print.
  r.d.Printer = [&pdf]() {
    auto* p = new QPrinter(QPrinter::HighResolution);
    p->setOutputFormat(QPrinter::PdfFormat);
    p->setOutputFileName(pdf);
    return p;
  };
  r.d.PrintDialog = [](QPrinter*) { return true; };
  r.d.ShowMessage = [&message](const QString& m) { message = m; };
  for (int wide : {1, 2}) {
    pdf = r.dir.filePath(QString("diagram%1.pdf").arg(wide));
    r.d.ED_RzSpinEdit_Pages->setValue(wide);
    r.d.ED_RzButton_PrintClick();
    // The click returns while the print is still running. The page stays disabled until it ends,
    // which the next line waits for.
    EXPECT_FALSE(r.d.Page->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!r.d.Printing(), 10000);
    const int pages = int(r.d.PrintedTitles.size());
    EXPECT_EQ(PdfPages(pdf), pages) << wide;
    // There is one title for each page, and each page row is filled across the chosen width, so
    // the count is a multiple of wide.
    EXPECT_EQ(pages % wide, 0);
    EXPECT_GE(pages, wide * 2) << "the tall diagram needs more than one page row";
    if (wide == 1) EXPECT_EQ(r.d.PrintedTitles.first(), "Kavo Expand Diagram");
    else
      EXPECT_EQ(r.d.PrintedTitles.mid(0, 3),
                (QStringList{"Kavo Expand Diagram (Page 1:1)", "Kavo Expand Diagram (Page 2:1)",
                             "Kavo Expand Diagram (Page 1:2)"}));
    EXPECT_TRUE(r.d.Page->isEnabled());
    EXPECT_EQ(r.d.Model.Sys[0][1].W, width_before);
  }
  EXPECT_TRUE(message.isEmpty());
  // Cancelled in the abort dialog: "Printing Aborted!" and the view as before.
  pdf = r.dir.filePath("cancelled.pdf");
  r.d.ED_RzButton_PrintClick();
  // The dialog is there as soon as the click returns, and it is found before any event loop lets
  // the print go on.
  auto* abort = r.d.ED_RzPanel_Base->findChild<QProgressDialog*>("ED_PrintAbortDialog");
  ASSERT_TRUE(abort);
  abort->cancel();
  QTRY_VERIFY_WITH_TIMEOUT(!r.d.Printing(), 10000);
  EXPECT_EQ(message, "Printing Aborted!");
  EXPECT_TRUE(r.d.Page->isEnabled());
  EXPECT_EQ(r.d.Model.Sys[0][1].W, width_before);
  // No printer: nothing happens.
  r.d.Printer = [] { return static_cast<QPrinter*>(nullptr); };
  // A null printer ends the print before it starts, so there is nothing to wait for.
  r.d.ED_RzButton_PrintClick();
  EXPECT_FALSE(r.d.Printing());
}

// Change System lies whole in the diagram's view at the window's first-use
// size, and closes as a pop-up does: on Escape and on a press elsewhere on
// the window, not on a press on itself.
TEST(ExpandDiagram, ChangeSystemFitsTheViewAndClosesOnEscapeOrAPressElsewhere) {
  DiagramRig r;
  r.host.resize(796, 430);
  r.host.show();
  r.d.Clear_Screen_ED();
  r.Network();
  QWidget* p = r.d.ED_RzPanel_ChangeSys;
  r.d.ED_ImageMouseDown("ED_Sys_1_NETA");
  ASSERT_TRUE(p->isVisible());
  // The panel's geometry is relative to its parent, so the view's own rectangle starts at (0, 0).
  EXPECT_TRUE(QRect(QPoint(0, 0), r.d.ED_RzPanel_Base->size()).contains(p->geometry())) << p->height();
  // The key goes to a check box inside the panel: Escape has to close it whichever child has the
  // focus.
  QTest::keyClick(r.d.ED_RzCheckBox_Hide, Qt::Key_Escape);
  EXPECT_FALSE(p->isVisible());
  r.d.ED_ImageMouseDown("ED_Sys_1_NETA");
  ASSERT_TRUE(p->isVisible());
  // A press on a child counts as one on the panel, and it must still reach the button, as the
  // checked id shows.
  QTest::mouseClick(r.d.ED_RzRadioGroup_Color->button(2), Qt::LeftButton);
  EXPECT_TRUE(p->isVisible());
  EXPECT_EQ(r.d.ED_RzRadioGroup_Color->checkedId(), 2);
  QTest::mouseClick(r.d.ED_Button_PrintConfig, Qt::LeftButton);
  EXPECT_FALSE(p->isVisible());
  // Closed, the panel no longer takes the program's keys.
  QTest::keyClick(r.d.ED_Button_PrintConfig, Qt::Key_Escape);
  EXPECT_FALSE(p->isVisible());
}
