// The all-systems screen in the window: the mark column, the Systems tab's
// caption and Request button, the switch click, the drawn marks and busy
// bars, the cursor, the Detail page's scroll bar and the controls held from a
// change of system until the first figures.
#include <gtest/gtest.h>

#include <QImage>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <cmath>

#include "client/main/kavo_fras2.h"
#include "client/main/tests/kavo_env.h"
#include "client/net/kavo_util.h"
#include "client/screens/kavo_systems_screen.h"

namespace {

// Runs the main window on a settings file of four systems and checks what clicks, mouse moves and
// a change of system do to the all-systems grid. SetUp builds the form, installs the screen and
// opens the page; the tests then write Probe_Info directly, in place of probe answers, and act
// through mouse events or the form's methods. Results are read from the cells, the tab caption,
// the main socket and the actions log. Grid row r goes with Probe_Info[r], but G_SysFrames counts
// from 0, so row 1 is frame 0.
class SystemsScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QString ini = "[User Settings]\nExist=TRUE\nCollector Count=4\n";
    // Row 3 has a port that is no number; row 4 is the monitored system.
    const char* addrs[] = {"127.0.0.1", "127.0.0.1", "127.0.0.1", "127.0.0.1"};
    // The address is the same for all four, so the port alone tells the tests which system the
    // socket points at.
    const char* ports[] = {"1", "3", "20x3", "2000"};
    const char* names[] = {"\\PROD", "\\QUIET", "\\BAD", "\\HOME"};
    // Row 2 starts unmarked; the tests use it for marking a row that had no mark.
    const char* probe[] = {"TRUE", "FALSE", "TRUE", "TRUE"};
    // Sections are numbered from 1: i = 0 writes Collector_1 with port 1 and name \PROD, which is
    // grid row 1 under the heading row 0.
    for (int i = 0; i < 4; ++i)
      ini += QString("[Collector_%1]\nAddr=%2\nPort=%3\nName=%4\nProbe=%5\n")
                 .arg(i + 1)
                 .arg(addrs[i], ports[i], names[i], probe[i]);
    // The default has row 4's address, port and name, and so makes row 4 the monitored system.
    ini += "[Collector_Default]\nAddr=127.0.0.1\nPort=2000\nName=\\HOME\n";
    // The settings must be on disk before StartKavo builds the form from them.
    KavoHome::Write(home.Windows() + "KAVO.ini", ini.toUtf8());
    f = StartKavo({"log"});
    ASSERT_TRUE(f->Started());
    screen = KavoSystemsScreen_Install(*f);
    ASSERT_NE(screen->AS_StringAlignGrid, nullptr);
    g = screen->AS_StringAlignGrid;
    f->Prober->G_Probe_Pos = 1;  // a probe cycle has begun
    // A disabled grid ignores clicks, so the held controls are released before a test presses
    // anything.
    f->Enable_DelayStartControls(true);
    f->resize(1000, 700);
    f->show();
    f->Change_Page(1, 1);
    // Lets the layout settle, so that the cell positions used for the clicks are the final ones.
    QApplication::processEvents();
  }
  // A cell without an item and a cell with empty text both give "".
  QString Cell(int r, int c) { return g->item(r, c) ? g->item(r, c)->text() : QString(); }
  // The point is in the viewport's coordinates, which is why the mouse events go to the viewport
  // and not to the grid. The cell must have an item.
  QPoint At(int r, int c) { return g->visualItemRect(g->item(r, c)).center(); }
  void Press(int r, int c) { QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, At(r, c)); }
  // The tab is looked up by its page, so the result does not depend on the tab order.
  QString Caption() {
    auto* tabs = f->C<QTabWidget>("Main_PageControl");
    return tabs->tabText(tabs->indexOf(f->C("Main_TabSheet_Systems")));
  }
  QByteArray ActionsLog() { return KavoHome::Read(home.Desktop() + "KAVO-Actions.Log"); }
  // A probed row as the probes leave it.
  void Answered(int r, const char* busy) {
    // Only the probe's record changes here; the grid shows it after Display_AS_Screen.
    Probe_Info_def& p = f->Probe_Info[r];
    p.State = 0;
    p.Busy = busy;
    p.ServerVersion = "3.79";
    p.Description = "Production";
    p.ProbeTime = 1700000000000;
  }
  // Declared before the form so that it is destroyed after it: the form's files keep their home
  // until the form is gone.
  KavoHome home;
  std::unique_ptr<TForm_KAVO> f;
  TKavoSystemsScreen* screen = nullptr;
  QTableWidget* g = nullptr;
};

TEST_F(SystemsScreenTest, UnmarkingEmptiesTheRowsFiguresAtOnceAndTheCaptionAndButtonFollowTheMarks) {
  Answered(1, "45.0");
  f->Display_AS_Screen();
  auto* button = screen->AS_RzButton_Connect;
  ASSERT_EQ(Cell(1, 0), "X");
  // Proves the row had figures, so that the empty cells after the click mean something.
  ASSERT_FALSE(Cell(1, 5).trimmed().isEmpty());
  EXPECT_EQ(Caption(), "*Systems");

  Press(1, 0);
  for (int c : {0, 4, 5, 6, 7}) EXPECT_EQ(Cell(1, c), "") << c;
  // The grey covers the name column too, although its text is kept.
  for (int c = 1; c < 8; ++c) EXPECT_EQ(g->item(1, c)->foreground().color(), QColor(Qt::gray)) << c;
  EXPECT_EQ(Cell(1, 1), "\\PROD");  // the name stays
  EXPECT_FALSE(f->Probe_Info[1].Probe);
  EXPECT_EQ(f->Probe_Info[1].Busy, "0");
  EXPECT_EQ(Caption(), "*Systems");  // rows 3 and 4 are still marked
  EXPECT_TRUE(button->isEnabled());
  EXPECT_TRUE(f->G_SysFrames.value(0)->isHidden());  // the Detail page lost its frame

  // Row 2 was never marked, so these two clicks remove the last marks; the star and the button go
  // with them.
  Press(3, 0);
  Press(4, 0);
  EXPECT_EQ(Caption(), "Systems");
  EXPECT_FALSE(button->isEnabled());

  // Marking again: the mark, the probe flag, the Expand probes sent again.
  f->Probe_Info[2].ExpSent = f->Probe_Info[2].EDLSent = true;
  Press(2, 0);
  EXPECT_EQ(Cell(2, 0), "X");
  EXPECT_TRUE(f->Probe_Info[2].Probe);
  EXPECT_FALSE(f->Probe_Info[2].ExpSent);
  EXPECT_FALSE(f->Probe_Info[2].EDLSent);
  EXPECT_EQ(Caption(), "*Systems");
  EXPECT_TRUE(button->isEnabled());
  EXPECT_FALSE(f->G_SysFrames.value(1)->isHidden());
  // The monitored system's row keeps its Expand probes.
  f->Probe_Info[4].Current = true;
  f->Probe_Info[4].ExpSent = true;
  // Row 4 was unmarked above, so this click marks it again. On row 2 the same step cleared
  // ExpSent; Current is what keeps it here.
  Press(4, 0);
  EXPECT_TRUE(f->Probe_Info[4].ExpSent);
}

TEST_F(SystemsScreenTest, TheMarkColumnWaitsForTheFirstCycleAndIgnoresARowWithoutAName) {
  // Position 0 means that no cycle has begun, and the click must leave both the mark and the probe
  // flag alone.
  f->Prober->G_Probe_Pos = 0;
  Press(1, 0);
  EXPECT_EQ(Cell(1, 0), "X");
  EXPECT_TRUE(f->Probe_Info[1].Probe);
  f->Prober->G_Probe_Pos = 1;
  // Only the cell's text is emptied, the probe's record is not touched, and that is enough for the
  // click to be refused.
  g->item(2, 1)->setText("");
  Press(2, 0);
  EXPECT_EQ(Cell(2, 0), "");
  EXPECT_FALSE(f->Probe_Info[2].Probe);
  // A right press on the mark is no mark click.
  QTest::mouseClick(g->viewport(), Qt::RightButton, {}, At(1, 0));
  EXPECT_EQ(Cell(1, 0), "X");
}

TEST_F(SystemsScreenTest, UnmarkingAnotherSystemDropsItsExpandRowsAndConnectionTheMonitoredOneKeepsThem) {
  QStringList deleted;
  screen->Delete_Expand_Rows = [&](const QString& prefix) { deleted << prefix; };
  Press(1, 0);
  EXPECT_TRUE(deleted.isEmpty());  // no Expand grids yet
  // Marks row 1 again, so that the later press on it is once more an unmarking.
  Press(1, 0);
  f->G_Expand_Loaded = true;
  f->Probe_Info[4].Current = true;
  Press(4, 0);
  EXPECT_TRUE(deleted.isEmpty());
  // The probed rows are keyed by the system's Expand network and number.
  f->Probe_Info[1].ExpName1 = "NETA";
  f->Probe_Info[1].ExpNode = 12;
  Press(1, 0);
  // Name, number and a closing underscore: "NETA" and 12 give "NETA_12_". Without the last
  // underscore the prefix would also match number 120.
  EXPECT_EQ(deleted, QStringList{"NETA_12_"});

  // The rows go by their exact prefix: port 18 does not take port 184's rows.
  QStringList ids = {"head", "10.0.0.1_18_A", "10.0.0.1_184_B", "10.0.0.1_18_C", "10.0.0.11_18_D"};
  // Starts at row 1 to spare the heading. Rows 1 and 3 match and go; each removal moves the later
  // rows up by one, so a plain upward count would skip a row.
  const int n = KavoDeleteRowsByPrefix(
      1, int(ids.size()), "10.0.0.1_18_", [&](int r) { return ids[r]; }, [&](int r) { ids.removeAt(r); });
  EXPECT_EQ(n, 2);
  EXPECT_EQ(ids, (QStringList{"head", "10.0.0.1_184_B", "10.0.0.11_18_D"}));
}

TEST_F(SystemsScreenTest, AClickOnANameOrAddressSwitchesToThatSystemButNotToItselfOrToAPortThatIsNoNumber) {
  TKavoSocket& s = f->G_Main_Socket();
  ASSERT_EQ(s.HostAddr() + ":" + QString::number(s.HostPort()), "127.0.0.1:2000");
  // Taken before the clicks, since only the difference counts and starting up may have changed it
  // already.
  const int changes = f->G_Change_Count;
  f->Change_Page(1, 1);
  Press(4, 1);  // the system already monitored
  Press(3, 2);  // port "20x3"
  Press(1, 3);  // the description column
  EXPECT_EQ(s.HostPort(), 2000);
  EXPECT_EQ(f->G_Current_Page, 1);
  EXPECT_EQ(f->G_Change_Count, changes);
  EXPECT_FALSE(ActionsLog().contains("User Changed"));

  Press(1, 1);
  EXPECT_EQ(s.HostAddr(), "127.0.0.1");
  EXPECT_EQ(s.HostPort(), 1);
  EXPECT_EQ(f->G_Current_Page, 6);
  EXPECT_EQ(f->C<QLabel>("Main_Panel_System")->text(), "\\PROD");
  EXPECT_EQ(f->G_Change_Count, changes + 1);  // not connected: the reset ran at once
  // The grid waits for the new system's first figures.
  EXPECT_FALSE(g->isEnabled());
  // Emitted by hand in place of a server's reply; it is what ends the wait.
  emit f->Session().SystemInfoDynReceived();
  EXPECT_TRUE(g->isEnabled());
  f->close();
  EXPECT_TRUE(ActionsLog().contains("User Changed from 127.0.0.1:2000 to 127.0.0.1:1"));
}

TEST_F(SystemsScreenTest, TheHeldControlsAreDisabledByAChangeOfSystemAndEnabledByTheNext207) {
  QList<QWidget*> held;
  // Names that lead to no widget are skipped by the cast. The size check below keeps the loops
  // from passing on a nearly empty list.
  for (const QString& n : TForm_KAVO::DelayStartControls())
    if (auto* w = qobject_cast<QWidget*>(f->FindControl(n))) held << w;
  EXPECT_TRUE(held.contains(g));
  EXPECT_GE(held.size(), 20);
  f->Clear_Change_Systems();
  for (QWidget* w : held) EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
  // A click meanwhile does nothing.
  Press(1, 0);
  EXPECT_EQ(Cell(1, 0), "X");
  emit f->Session().SystemInfoDynReceived();
  for (QWidget* w : held) EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
}

TEST_F(SystemsScreenTest, TheBusyBarIsProportionalNeverWiderThanItsCellAndAbsentForNoNumber) {
  struct {
    int width;
    const char* busy;
    int bar;
  } const cases[] = {
      {146, "50", 73},  {146, "100", 146}, {146, "0", 0},   {146, "", 0},     {146, "abc", 0},
      {146, "250", 146}, {146, "-5", 0},   {146, "45.9", 66}, {17, "50", 8},  {19, "50", 10},  // halves to even
      {146, " 007 ", 10},
  };
  // The text is cut to a whole number, limited to the cell and rounded: "45.9" counts as 45, and
  // 146 * 45 / 100 = 65.7 gives 66, where 45.9 would give 67. 17 at 50 is 8.5 and goes to 8, 19 at
  // 50 is 9.5 and goes to 10.
  for (const auto& c : cases) EXPECT_EQ(KavoBusyBarWidth(c.width, c.busy), c.bar) << c.width << " " << c.busy;
}

TEST_F(SystemsScreenTest, TheGridDrawsTheMarksAndTheBusyBarInTheBusyColour) {
  UT_CurrentThresholds().cpu_yellow = 80;
  UT_CurrentThresholds().cpu_red = 90;
  Answered(1, "95");
  Answered(3, "abc");
  f->Display_AS_Screen();
  // At this width a busy of 95 draws about 138 pixels, which leaves a few free at the right edge
  // for the check that the bar ends there.
  g->setColumnWidth(6, 146);
  QApplication::processEvents();
  QImage img = g->viewport()->grab().toImage();
  const QRect bar = g->visualItemRect(g->item(1, 6));
  const QColor busy = UT_ColorToQColor(UT_GetBusyColor(95));
  EXPECT_EQ(img.pixelColor(bar.left() + 2, bar.center().y()), busy);
  // Three pixels short of the computed end, so a rounding difference does not matter.
  EXPECT_EQ(img.pixelColor(bar.left() + bar.width() * 95 / 100 - 3, bar.center().y()), busy);
  EXPECT_NE(img.pixelColor(bar.right() - 1, bar.center().y()), busy);
  const QRect none = g->visualItemRect(g->item(3, 6));
  EXPECT_NE(img.pixelColor(none.left() + 2, none.top() + 2), busy);

  // The mark column: the marked picture in rows 0 (the heading) and 1, the empty one in row 2.
  auto tick = [&](int r) {
    const QRect c = g->visualItemRect(g->item(r, 0));
    int green = 0;
    // Counts clearly green pixels rather than comparing pictures, so smoothed edges do no harm;
    // more than five is taken as a tick.
    for (int x = c.left(); x <= c.right(); ++x)
      for (int y = c.top(); y <= c.bottom(); ++y)
        if (QColor p = img.pixelColor(x, y); p.green() > 80 && p.red() < 40 && p.blue() < 40) ++green;
    return green;
  };
  EXPECT_GT(tick(0), 5);
  EXPECT_GT(tick(1), 5);
  EXPECT_EQ(tick(2), 0);
  EXPECT_FALSE(TKavoSystemsScreen::Picture(true).isNull());
  EXPECT_FALSE(TKavoSystemsScreen::Picture(false).isNull());
}

TEST_F(SystemsScreenTest, TheHandOverTheMarkAndNameColumnsAndTheScrollBarMovesTheFrames) {
  struct {
    int row, col, cursor;
  } const cases[] = {{1, 0, 6}, {1, 1, 6}, {2, 1, 6}, {1, 2, 0}, {1, 6, 0}, {0, 0, 0}, {0, 1, 0}};
  for (const auto& c : cases) {
    QTest::mouseMove(g->viewport(), At(c.row, c.col));
    // Called directly as well, so the handler runs for this point even if the simulated move is
    // not delivered.
    screen->AS_StringAlignGridMouseMove(At(c.row, c.col));
    EXPECT_EQ(g->property("kavoCursor").toInt(), c.cursor) << c.row << "," << c.col;
    EXPECT_EQ(g->viewport()->cursor().shape(), c.cursor == 6 ? Qt::PointingHandCursor : Qt::ArrowCursor);
  }
  EXPECT_EQ(screen->AS_ScrollBar->maximum() >= 0, true);
  // The range is set by hand because setValue limits its value to it; with a smaller maximum, 40
  // would not be reached.
  screen->AS_ScrollBar->setRange(0, 96);
  screen->AS_ScrollBar->setValue(40);
  EXPECT_EQ(screen->AS_Panel_Movable->y(), -40);
  screen->AS_ScrollBar->setValue(0);
  EXPECT_EQ(screen->AS_Panel_Movable->y(), 0);
}

TEST_F(SystemsScreenTest, AFrameOfAServerOfVersionTwoOrLessCannotBeJumpedToAndItsHintSaysSo) {
  TKavoSocket& s = f->G_Main_Socket();
  Answered(1, "10");
  struct {
    const char* version;
    bool jumps;
  } const cases[] = {{"2.10", false}, {"x", false}, {"3.72", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    // The refused versions come first: after the jump the socket stays on port 1, and a later case
    // expecting 2000 would fail.
    f->Probe_Info[1].ServerVersion = c.version;
    // The hint is made anew by the mouse move, from the version just set.
    f->AS_SpeedButton_SystemMouseMove(0);
    const QString hint = f->G_SysFrames.value(0)->SpeedButton_System->toolTip();
    EXPECT_EQ(hint.startsWith("Left-click to jump to this System"), c.jumps) << hint.toStdString();
    EXPECT_EQ(hint.startsWith("Unable to jump to this System because Server version is incompatible"), !c.jumps);
    f->AS_SpeedButton_SystemClick(0);
    EXPECT_EQ(s.HostPort(), c.jumps ? 1 : 2000);
  }
}

}  // namespace
