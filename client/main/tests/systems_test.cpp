// The all-systems screen's detail frames: one per configured system, the
// marked ones placed two per line, each drawn by its row's probe state.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPointer>
#include <QTableWidget>
#include <QToolButton>
#include <cmath>
#include <qcustomplot.h>

#include "client/main/kavo_fras2.h"
#include "client/main/tests/kavo_env.h"
#include "client/main/tests/kavo_recording_screen.h"
#include "client/net/kavo_msgctrl.h"
#include "client/net/kavo_wire.h"

namespace {

// Checks the all-systems frames from the settings file through to what is drawn. The fixture
// writes four systems to the settings file, starts a form on it and installs a recording screen.
// Tests then change the Probe_Info rows, route a probe reply or edit the grid of configured
// systems, and read the result from the frames' widgets. Rows count from 1 and frames from 0, so
// Probe_Info[3] is drawn by Frame(2). Building the frames again deletes the old ones, so a frame
// pointer must be fetched anew afterwards.
class SystemsScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    QString ini = "[User Settings]\nExist=TRUE\nCollector Count=4\n";
    const char* names[] = {"\\PROD", "\\QUIET", "\\DEV", "\\TEST"};
    const char* probe[] = {"TRUE", "FALSE", "TRUE", "TRUE"};
    for (int i = 0; i < 4; ++i)
      ini += QString("[Collector_%1]\nAddr=10.0.0.%1\nPort=%2\nName=%3\nProbe=%4\n")
                 .arg(i + 1)
                 .arg(2000 + i + 1)
                 .arg(names[i])
                 .arg(probe[i]);
    KavoHome::Write(home.Windows() + "KAVO.ini", ini.toUtf8());
    f = StartKavo();
    rec.Install(*f);
    ASSERT_TRUE(f->Started());
    // The settings above name no CPU limits, so the tests fix them here: the expected bar colours
    // rest on 80 and 90.
    UT_CurrentThresholds().cpu_yellow = 80;
    UT_CurrentThresholds().cpu_red = 90;
  }
  // An index outside the list gives null instead of failing inside the list.
  TFrAS2* Frame(int i) { return f->G_SysFrames.value(i); }
  KavoHome home;
  TRecordingScreen rec;  // before the window, which it outlives
  std::unique_ptr<TForm_KAVO> f;
};

TEST_F(SystemsScreen, OneFramePerSystemTheMarkedOnesTwoPerLine) {
  ASSERT_EQ(f->G_SysFrames.size(), 4);
  QWidget* movable = f->C("AS_Panel_Movable");
  ASSERT_NE(movable, nullptr);
  // Must round as the form does, since every width below derives from it: a panel 753 wide gives
  // 376.5, so half is 377, a frame is 373 and its chart 252.
  const int half = int(std::lround(movable->width() / 2.0));
  for (int i = 0; i < 4; ++i) {
    TFrAS2* fr = Frame(i);
    EXPECT_EQ(fr->objectName(), QString("G_SysFrame%1").arg(i));
    EXPECT_EQ(fr->parentWidget(), movable);
    EXPECT_EQ(fr->Row(), i + 1);
    EXPECT_EQ(fr->SpeedButton_System->property("tag").toInt(), i + 1);
    EXPECT_EQ(fr->Chart->property("tag").toInt(), i + 1);
    EXPECT_EQ(fr->width(), half - 4);
    EXPECT_EQ(fr->height(), 96);
    EXPECT_EQ(fr->Chart->width(), std::max(0, half - 125));
    // The chart is pre-filled with a zero bar per CPU.
    for (int c = 0; c < 16; ++c) EXPECT_EQ(fr->BarValue(c), 0);
  }
  EXPECT_EQ(Frame(0)->SpeedButton_System->text(), "\\PROD\n\nPort:2001");  // as the grid's display left it
  // Marked: rows 1, 3 and 4 (frames 0, 2, 3); the unmarked one is hidden.
  EXPECT_FALSE(Frame(0)->isHidden());
  // The fixture never shows the window, so isVisible would be false for every frame; isHidden
  // tells whether the frame itself was hidden.
  EXPECT_TRUE(Frame(1)->isHidden());
  EXPECT_FALSE(Frame(2)->isHidden());
  EXPECT_FALSE(Frame(3)->isHidden());
  EXPECT_EQ(Frame(0)->pos(), QPoint(0, 0));
  EXPECT_EQ(Frame(2)->pos(), QPoint(half, 0));
  // Places are given out by the count of marked frames, not by row: frames 0, 2 and 3 take places
  // 0, 1 and 2, and place 2 begins the second line, 96 down.
  EXPECT_EQ(Frame(3)->pos(), QPoint(0, 96));
  EXPECT_EQ(movable->height(), 192);

  // A rebuild frees the old frames.
  QPointer<TFrAS2> old = Frame(0);
  // With row 2 marked as well, all four frames take a place and fill both lines.
  f->Probe_Info[2].Probe = true;
  f->Systems_Detail_Build();
  EXPECT_TRUE(old.isNull());
  EXPECT_EQ(f->G_SysFrames.size(), 4);
  // A fresh build puts the port on a line of its own; the form with the colon, seen above, comes
  // from the later display.
  EXPECT_EQ(Frame(0)->SpeedButton_System->text(), "\\PROD\n\nPort\n2001");
  EXPECT_EQ(Frame(1)->pos(), QPoint(half, 0));
  EXPECT_EQ(Frame(3)->pos(), QPoint(half, 96));
}

TEST_F(SystemsScreen, AfterAResizeTheMarkedFramesArePackedTwoPerLineAtTheNewWidth) {
  // Width ratio 1.5: the movable panel 753 * 1.5 = 1129.5, halves to even: 1130.
  f->FormResizerPostResize(f->C<QWidget>("AS_RzPanel_Systems"), 1.5, 1.5);
  QWidget* movable = f->C("AS_Panel_Movable");
  EXPECT_EQ(movable->width(), 1130);
  const int half = 565;
  for (int i = 0; i < 4; ++i) {
    // The height stays 96 although the height ratio is 1.5 too; only the widths follow the panel,
    // here 561 for the frame and 440 for its chart. The button keeps its 100.
    EXPECT_EQ(Frame(i)->size(), QSize(half - 4, 96)) << i;
    EXPECT_EQ(Frame(i)->RzPanel->width(), half - 8) << i;
    EXPECT_EQ(Frame(i)->Chart->width(), half - 125) << i;
    EXPECT_EQ(Frame(i)->SpeedButton_System->width(), 100) << i;
  }
  // Rows 1, 3 and 4 are marked: two lines; the unmarked frame takes no place.
  EXPECT_TRUE(Frame(1)->isHidden());
  EXPECT_EQ(Frame(0)->pos(), QPoint(0, 0));
  EXPECT_EQ(Frame(2)->pos(), QPoint(half, 0));
  EXPECT_EQ(Frame(3)->pos(), QPoint(0, 96));
  EXPECT_EQ(movable->height(), 192);
}

// A 207 reply on a probe socket: CPU i's state at 309 + 24i, its busy at 310 + 24i.
QByteArray Reply207(const std::vector<std::pair<int, int>>& cpus) {
  QByteArray r = UT_Init_Msg(4362, 207);
  r[44] = '0';
  for (size_t i = 0; i < 16; ++i) {
    // CPUs beyond the given list get state 0 and busy 0. For CPU 2 the state lands at 357 and the
    // three busy digits at 358 to 360.
    auto [state, busy] = i < cpus.size() ? cpus[i] : std::pair<int, int>{0, 0};
    kavo::PutNum(r, 309 + 24 * int(i), 1, state);
    kavo::PutNum(r, 310 + 24 * int(i), 3, busy);
  }
  return r;
}

TEST_F(SystemsScreen, TheCpuChartShowsEachUpCpuInItsBusyColourAndADownCpuMarksTheFrame) {
  Probe_Info_def& p = f->Probe_Info[1];
  // State 0 together with a recent server version selects the per-CPU chart; version 2.10 with the
  // same state shows the overall bar instead.
  p.State = 0;
  p.ServerVersion = "3.79 ";
  // With the limits at 80 and 90, busy 50, 85 and 95 give green, yellow and red. CPU 3 reports 40
  // but has state 2, so its figure must not be drawn.
  f->Prober->Route_Msg_Probe(1, Reply207({{1, 50}, {1, 85}, {1, 95}, {2, 40}, {1, 0}}));
  TFrAS2* fr = Frame(0);
  EXPECT_FALSE(fr->Chart->isHidden());
  EXPECT_TRUE(fr->RzPanel_Overall->isHidden());
  EXPECT_TRUE(fr->RzPanel_Comment->isHidden());
  struct {
    int cpu;
    double value;
    bool coloured;
    TColor colour;
  } const bars[] = {
      {0, 50, true, clLime}, {1, 85, true, clYellow}, {2, 95, true, clRed},
      {3, 0, false, 0},  // down: busy 0, a plain zero bar
      {4, 0, false, 0},  // up and idle
      {15, 0, false, 0},
  };
  for (const auto& b : bars) {
    EXPECT_EQ(fr->BarValue(b.cpu), b.value) << b.cpu;
    EXPECT_EQ(fr->BarColoured(b.cpu), b.coloured) << b.cpu;
    if (b.coloured) {
      EXPECT_EQ(fr->BarColor(b.cpu), b.colour) << b.cpu;
    }
  }
  EXPECT_EQ(fr->SpeedButton_System->text(), "\\PROD\n\nPort:2001\nCPU Down");
  EXPECT_EQ(fr->CaptionColor(), clRed);
  EXPECT_EQ(fr->BorderColor(), clRed);
  // The CPU axis names whole CPUs, at the frame's own size.
  fr->Chart->replot();
  // The labels are filled in while the chart is drawn, hence the replot just before.
  const QVector<QString> labels = fr->Chart->xAxis->tickVectorLabels();
  EXPECT_FALSE(labels.isEmpty());
  for (const QString& l : labels) {
    bool whole = false;
    // A tick between two CPUs, such as 2.5, fails this conversion and so the test.
    l.toInt(&whole);
    EXPECT_TRUE(whole) << l.toStdString();
  }

  // The last CPU not up decides the text; all up gives the plain frame.
  f->Prober->Route_Msg_Probe(1, Reply207({{2, 0}, {4, 0}, {1, 10}, {3, 0}}));
  EXPECT_EQ(fr->SpeedButton_System->text(), "\\PROD\n\nPort:2001\nMeasure Down");
  f->Prober->Route_Msg_Probe(1, Reply207({{1, 10}, {4, 0}}));
  EXPECT_TRUE(fr->SpeedButton_System->text().endsWith("\nHung CPU"));
  // The other fourteen CPUs are sent with state 0, which does not count as down. The reply must
  // also clear the text and the red that earlier replies left.
  f->Prober->Route_Msg_Probe(1, Reply207({{1, 10}, {1, 20}}));
  EXPECT_EQ(fr->SpeedButton_System->text(), "\\PROD\n\nPort:2001");
  EXPECT_EQ(fr->CaptionColor(), clWindowText);
  EXPECT_EQ(fr->BorderColor(), clBtnFace);
  EXPECT_EQ(fr->BarValue(1), 20);
}

TEST_F(SystemsScreen, OtherStatesShowTheOverallBarTheStateTextOrNothing) {
  struct Case {
    int state;
    const char* version;
    const char* busy;
    bool chart, overall, comment;
    const char* text;
    int value;
  } const cases[] = {
      {0, "2.10 ", "085.0", false, true, false, "", 85},  // an old server: its overall figure
      {0, "x", "012.4", false, true, false, "", 12},      // no version number counts as old
      {-2, "", "0.0", false, false, true, "Unable to reach System", 0},
      {-3, "", "", false, false, true, "Probe Message Not Available (Old KAVO Server)", 0},
      {-4, "", "0.0", false, false, true, "Probe Message Not Available (No TCP-THREADS available)", 0},
      {-1, "", "", false, false, false, "", 0},  // still requesting
  };
  for (const Case& c : cases) {
    Probe_Info_def& p = f->Probe_Info[3];
    p.State = c.state;
    p.ServerVersion = c.version;
    p.Busy = c.busy;
    // Draws straight from the row just filled in, without a reply. The same frame serves every
    // case, so each one must also hide what the case before it showed.
    f->Display_AS_Screen();
    TFrAS2* fr = Frame(2);
    SCOPED_TRACE(c.state);
    EXPECT_EQ(!fr->Chart->isHidden(), c.chart);
    EXPECT_EQ(!fr->RzPanel_Overall->isHidden(), c.overall);
    EXPECT_EQ(!fr->RzPanel_Comment->isHidden(), c.comment);
    if (c.comment) {
      EXPECT_EQ(fr->RzPanel_Comment->text(), c.text);
    }
    if (c.overall) {
      EXPECT_EQ(fr->RzProgressBar->value(), c.value);
      // The bar's colour is checked through the property and follows the same limits as the CPU
      // bars.
      EXPECT_EQ(fr->RzProgressBar->property("kavoColor").toInt(), UT_GetBusyColor(c.value));
    }
  }
}

TEST_F(SystemsScreen, UpdateBuildsTheFramesAgainFromTheConfiguredSystems) {
  auto* from = f->C<QTableWidget>("C_StringAlignGrid_Collectors");
  // Row 0 holds the headings, so two rows mean one configured system.
  from->setRowCount(2);
  from->setItem(1, 0, new QTableWidgetItem("10.9.9.9:3001"));
  from->setItem(1, 1, new QTableWidgetItem("\\ONLY"));
  f->Update_AS_Screen();
  ASSERT_EQ(f->G_SysFrames.size(), 1);
  EXPECT_TRUE(Frame(0)->SpeedButton_System->text().startsWith("\\ONLY\n\n"));
}

TEST_F(SystemsScreen, AKeptLogonMovesWithItsSystemWhenTheSystemsAreTakenAgain) {
  f->Prober->Keep_Logon(1, "SUPER.USER", "pw1");
  f->Probe_Info[1].LogonActive = true;
  f->Prober->Keep_Logon(2, "OTHER.USER", "pw2");
  // \\PROD moves to row 2, \\QUIET is no longer configured.
  auto* from = f->C<QTableWidget>("C_StringAlignGrid_Collectors");
  from->setRowCount(3);
  from->setItem(1, 0, new QTableWidgetItem("10.0.0.3:2003"));
  from->setItem(1, 1, new QTableWidgetItem("\\DEV"));
  from->setItem(2, 0, new QTableWidgetItem("10.0.0.1:2001"));
  from->setItem(2, 1, new QTableWidgetItem("\\PROD"));
  f->Update_AS_Screen();
  // Row 1 now belongs to \\DEV, which had no logon. It must not inherit the user, password or
  // active mark that \\PROD kept there.
  EXPECT_TRUE(f->Probe_Info[1].LogonUser.isEmpty());
  EXPECT_TRUE(f->Probe_Info[1].LogonPassword.isEmpty());
  EXPECT_FALSE(f->Probe_Info[1].LogonActive);
  EXPECT_EQ(f->Probe_Info[2].LogonUser, "SUPER.USER");
  EXPECT_EQ(f->Probe_Info[2].LogonPassword, "pw1");
  EXPECT_TRUE(f->Probe_Info[2].LogonActive);
  // The logon kept for \\QUIET must not survive in any other row once its system is gone.
  for (int r = 3; r <= 49; ++r) EXPECT_TRUE(f->Probe_Info[r].LogonUser.isEmpty()) << r;
}

TEST_F(SystemsScreen, ALeftClickOnACpuBarShowsItsTopProcessesUntilTheButtonIsReleased) {
  Probe_Info_def& p = f->Probe_Info[1];
  // Sixteen CPUs with six entries of 33 bytes each. The first entry of CPU 2 starts at (2 * 6 + 0)
  // * 33 = 396, the second at 429.
  p.TopProcs = QByteArray(16 * 6 * 33, ' ');
  // Fields in order: CPU 2 bytes, pin 5, process name 8, busy 5, object 8, priority 5, together
  // 33.
  p.TopProcs.replace((2 * 6 + 0) * 33, 33, "0200123$ZABC   045.5PROG    00150");
  p.TopProcs.replace((2 * 6 + 1) * 33, 33, "       $ZNULL  001.0            ");
  // Gives CPU 2 of frame 0 a bar of 45, the figure the panel's heading names and the bar the hit
  // test at the end looks for.
  f->Display_AS_Cpu(0, 2, 45);
  QWidget* panel = f->C("AS_Panel_TProc");
  ASSERT_NE(panel, nullptr);
  panel->hide();
  auto text = [&](const char* n) { return f->C<QLabel>(n)->text(); };
  f->AS_ChartClickSeries(0, 2, Qt::RightButton);
  EXPECT_TRUE(panel->isHidden());
  f->AS_ChartClickSeries(0, 2, Qt::LeftButton);
  EXPECT_FALSE(panel->isHidden());
  EXPECT_EQ(text("AS_Panel_TProc_CPU"), "\\PROD CPU 2 reports 45% busy ");
  // CPU and pin keep their leading zeros, while busy and priority lose theirs.
  EXPECT_EQ(text("AS_Panel_TProcCpuPin00"), "02,00123");
  EXPECT_EQ(text("AS_Panel_TProcProcess00"), "$ZABC");
  EXPECT_EQ(text("AS_Panel_TProcObject00"), "PROG");
  EXPECT_EQ(text("AS_Panel_TProcBusy00"), "45.5");
  EXPECT_EQ(text("AS_Panel_TProcPri00"), "150");
  EXPECT_EQ(text("AS_Panel_TProcCpuPin01"), "");  // a blank CPU field
  EXPECT_EQ(text("AS_Panel_TProcBusy01"), "1.0");  // its busy field still shows
  EXPECT_EQ(text("AS_Panel_TProcPri01"), "");
  EXPECT_EQ(text("AS_Panel_TProcProcess05"), "");
  f->AS_ChartMouseUp();
  EXPECT_TRUE(panel->isHidden());
  // A bar of the chart maps back to its CPU.
  TFrAS2* fr = Frame(0);
  // Pixel positions follow the chart's layout, which is settled when it is drawn, so draw before
  // converting.
  fr->Chart->replot();
  QPointF on_bar(fr->Chart->xAxis->coordToPixel(2), fr->Chart->yAxis->coordToPixel(20));
  EXPECT_EQ(fr->CpuAt(on_bar), 2);
  // The same height above CPU 5, which has no bar there, belongs to no CPU.
  EXPECT_EQ(fr->CpuAt(QPointF(fr->Chart->xAxis->coordToPixel(5), fr->Chart->yAxis->coordToPixel(20))), -1);
}

TEST_F(SystemsScreen, TheSystemButtonSwitchesToItsSystemWhenItsServerIsRecentEnough) {
  TKavoSession& s = f->Session();
  s.SetSystem("\\PROD", "10.0.0.1", 2001);
  // Starting up may already have raised these counts, so the checks compare against the values
  // found here.
  const int resets = f->G_Change_Count, so_cleared = rec.Count("Clear_Screen_SO");
  // The system already monitored: only the overview page.
  f->Change_Page(1, 1);
  f->AS_SpeedButton_SystemClick(0);
  EXPECT_EQ(f->G_Current_Page, 6);
  EXPECT_EQ(f->G_Change_Count, resets);

  // A server of version 2 or older (or no version) cannot be monitored.
  struct {
    const char* version;
    bool jumps;
  } const cases[] = {{"2.9", false}, {"", false}, {"abc", false}, {"3.10", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    f->Probe_Info[3].ServerVersion = c.version;
    f->Probe_Info[3].Description = "Development";
    f->AS_SpeedButton_SystemMouseMove(2);
    QString hint = Frame(2)->SpeedButton_System->toolTip();
    EXPECT_EQ(hint.startsWith("Left-click to jump to this System\r\n\r\n System         = \\DEV\r\n"), c.jumps)
        << hint.toStdString();
    EXPECT_TRUE(hint.contains("\r\n Description    = Development\r\n Server Version = ")) << hint.toStdString();
    // Leaves the overview page first, so that the page afterwards shows whether the click had an
    // effect.
    f->Change_Page(1, 1);
    f->AS_SpeedButton_SystemClick(2);
    EXPECT_EQ(s.Socket().HostAddr(), c.jumps ? "10.0.0.3" : "10.0.0.1");
    EXPECT_EQ(f->G_Current_Page, c.jumps ? 6 : 1);
  }
  // Not connected: the change starts at once.
  EXPECT_EQ(s.Socket().HostPort(), 2003);
  // One more over the whole test: neither the click on the current system nor the refused ones
  // started a change.
  EXPECT_EQ(f->G_Change_Count, resets + 1);
  EXPECT_EQ(rec.Count("Clear_Screen_SO"), so_cleared + 1);
  EXPECT_EQ(f->C<QLabel>("Main_Panel_System")->text(), "\\DEV");
}

// A frame whose page is hidden keeps each probe's figures and draws its
// chart when the page shows, not once per reply; on the shown page each
// reply draws it once.
TEST_F(SystemsScreen, AHiddenFramesChartIsDrawnWhenItsPageShowsNotForEachReply) {
  f->show();
  // Goes to the overview, which hides the all-systems page, page 1.
  f->Change_Page(6, 1);
  QCoreApplication::processEvents();
  Probe_Info_def& p = f->Probe_Info[1];
  p.State = 0;
  p.ServerVersion = "3.79 ";
  TFrAS2* fr = Frame(0);
  int drawn = 0;
  QObject::connect(fr->Chart, &QCustomPlot::afterReplot, [&drawn] { ++drawn; });
  for (int i = 0; i < 3; ++i) {
    f->Prober->Route_Msg_Probe(1, Reply207({{1, 50 + i}, {1, 10}}));
    // Lets waiting events run, so a drawing that was only queued would be counted too.
    QCoreApplication::processEvents();
  }
  EXPECT_EQ(drawn, 0);
  // The figures are kept though nothing was drawn: the last of the three replies carried 50 + 2.
  EXPECT_EQ(fr->BarValue(0), 52);
  f->Change_Page(1, 1);
  QCoreApplication::processEvents();
  ASSERT_TRUE(fr->Chart->isVisible());
  // Showing the page may draw more than once, so only a lower bound holds; the exact count is
  // taken from here on.
  EXPECT_GE(drawn, 1);
  const int shown = drawn;
  f->Prober->Route_Msg_Probe(1, Reply207({{1, 60}, {1, 10}}));
  QCoreApplication::processEvents();
  EXPECT_EQ(drawn, shown + 1);
  EXPECT_EQ(fr->BarValue(0), 60);
}

}  // namespace
