// The overview's CPU information, memory, ServerNet and TMF charts, the
// history point detail, the blinking state labels, the chart pop-up and the
// logo press.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QTest>
#include <QVBoxLayout>
#include <cmath>
#include <qcustomplot.h>

#include "client/net/kavo_wire.h"
#include "client/screens/kavo_chart_clipboard.h"
#include "client/screens/kavo_chart_replot.h"
#include "client/screens/kavo_screens.h"
#include "testing/fakeserver/kavo_fake_replies.h"

namespace {

// Feeds the overview screen made-up replies and figures, then reads back what its charts, labels
// and panels show. Rig joins a message controller, three frames and the screens object; outgoing
// messages and calls to the main window are only recorded, so a test can compare them. A typical
// test passes a reply through Cpu, sets a button down, calls its click handler and checks series
// values and dynamic properties. Req builds the request that a fake reply answers. The chart-copy
// and empty-chart tests need no Rig and work on a plain QCustomPlot.
QByteArray Req(int code, int length, const QByteArray& body) {
  QByteArray m = UT_Init_Msg(length, code);
  // The body starts at byte 200, the same offset at which the drill-down test reads a sent
  // request. memcpy checks no bounds, so length must exceed 200 plus the body's size.
  memcpy(m.data() + 200, body.constData(), size_t(body.size()));
  // Written after the body, so a body reaching the last byte would lose its end to the mark. For
  // the 202 request of length 243, the two CPU digits take bytes 200 and 201 and the mark takes
  // byte 242.
  m[length - 1] = '<';
  return m;
}

struct Rig {
  TKavoMsgCtrl mc;
  TFrOverview so;
  TFrCpus cpus;
  TFrProcesses procs;
  // Built from references and pointers to the four members above, so it must stay declared after
  // them: members are constructed in declaration order and destroyed in reverse.
  TKavoScreens s{mc, &so, &cpus, &procs};
  QList<QByteArray> sent;
  QStringList calls;
  Rig() {
    // The thresholds live outside the rig, behind functions that return references. Resetting them
    // here keeps a value set by an earlier test from changing colours or axis limits in this one.
    UT_CurrentThresholds() = UT_Thresholds{};
    UT_ScreenThresholds() = UT_ScreenThresholdsDef{};
    mc.SetSender([this](const QByteArray& m) {
      sent << m;
      return true;
    });
    s.Std.HighestCpu = [] { return 3; };
    // Each call is kept as one string, with the arguments joined by commas, as in
    // "SortDescending(DE,14)". The tests compare these strings exactly, including their order.
    s.Std.MainCall = [this](const QString& r, const QStringList& a) { calls << (r + "(" + a.join(",") + ")"); };
    // Sized but not shown. The memory test depends on this, because a hidden chart holds its
    // figures back.
    so.resize(1000, 700);
  }
  void Cpu(const kavo_fake::CpuEntity& e) {
    // Hands the reply straight to the handler, without going through the message controller. The
    // CPU number is padded to two digits, so CPU 2 is requested as "02".
    s.Std.Process_Cpu_Entity(kavo_fake::Reply202(Req(202, 243, QByteArray::number(e.cpu).rightJustified(2, '0')), e));
  }
  static kavo_fake::CpuEntity Figures(int cpu) {
    kavo_fake::CpuEntity e;
    e.cpu = cpu;
    e.busy = 30;
    e.irupt = 12;
    // Together these give the hit percentage: 60 of 40 + 60 is 60, which happens to equal the
    // plain hit count.
    e.disk_io = 40, e.cache_hits = 60;
    e.dispatch = 5000 + cpu;
    e.cpu_queue_avg = 2.5;
    // In this array and the two below, the chart draws the second entry: 300, 40 and 25.
    e.low_pcb = {0, 300, 0, 0};
    e.high_pcb = {0, 40, 60, 0};
    e.tle = {0, 25, 50, 0};
    e.created = 7, e.deleted = 6, e.free_cids = 99;
    e.readlink = {11, 12, 13, 14, 15, 16, 17};
    e.comp_traps = 3;
    // The views pick from this list out of order: the physical view shows 32000, 30000 and 1200,
    // while the locked view shows 800, 20 and 10 from the top series down.
    e.mem = {32000, 30000, 1200, 10, 800, 20};
    e.page_faults = 77;
    e.mem_pressure = 4, e.mem_queue = 2;
    e.unsponsored_mb = 5;
    e.vm = {1000, 900, 850, 150};
    // The value tells which CPU it concerns: the entry for CPU 3 is 1003, 2003 and 300003. The
    // first quantity is 0 for the CPU itself, and the last is 0 throughout, which gives the tests
    // bars without a colour.
    for (int k = 0; k < 16; ++k) e.snet[size_t(k)] = {k == cpu ? 0 : 1000 + k, 2000 + k, 300000 + k, 0};
    return e;
  }
  void Ci(int b) {
    // setChecked does not emit clicked, so the handler has to be called by hand afterwards.
    so.SO_SpeedButton_CI[size_t(b)]->setChecked(true);
    s.Overview.SO_SpeedButton_CIClick();
  }
};

TEST(CpuInfoChart, EachButtonDrawsItsFieldWithTitleCursorAndAxis) {
  Rig r;
  r.Cpu(Rig::Figures(2));
  struct Case {
    int button;
    double value;
    const char* title;
    int cursor;
    bool automatic;
    double max;  // the fixed maximum when not automatic
  };
  // The expected value, title, cursor number and axis mode for CPU 2. The order has a use: button
  // 6 turns the axis automatic and button 7 must bring back the fixed maximum of 100.
  const Case cases[] = {
      {0, 5002, "Dispatch Rate", 5, true, 0},
      {1, 12, "Interrupt Percent", 7, false, 100},
      {2, 40, "Disk IOs/Sec", 5, false, 100},  // the configuration's disk queue
      {3, 60, "Cache Hits/Sec", 6, true, 0},
      {4, 60, "Cache Hits Percent", 6, false, 100},
      {5, 2.5, "CPU Queue", 5, true, 0},
      {6, 300, "Low PCBs", 7, true, 0},  // above 255: the axis turns automatic
      {7, 40, "High PCBs", 7, false, 100},
      {8, 25, "TLEs", 7, false, 50},
      {9, 7, "Process Created", 5, true, 0},
      {10, 6, "Process Deleted", 5, true, 0},
      {11, 99, "Free CIDs", 7, true, 0},
      {12, 11, "ReadLink PrePush Messages", 7, true, 0},
      {15, 14, "ReadLink Cache All", 7, true, 0},
      {16, 15, "ReadLink Cache Control", 0, true, 0},
      {18, 17, "Reply Control Cache", 7, true, 0},
      {19, 3, "Comp Traps/Sec", 6, true, 0},
  };
  // No reply arrives inside the loop, so every button has to redraw from the figures kept from the
  // single reply before it.
  for (const Case& c : cases) {
    r.Ci(c.button);
    EXPECT_DOUBLE_EQ(r.so.Series_CpuInfo->Y(2), c.value) << c.title;
    EXPECT_EQ(r.so.SO_Chart_CpuInfo->property("kavoTitle").toString(), c.title);
    EXPECT_EQ(r.so.SO_Chart_CpuInfo->property("kavoCursor").toInt(), c.cursor) << c.title;
    EXPECT_EQ(r.so.SO_Chart_CpuInfo->property("kavoAxisAuto").toBool(), c.automatic) << c.title;
    if (!c.automatic) {
      EXPECT_DOUBLE_EQ(r.so.SO_Chart_CpuInfo->yAxis->range().upper, c.max) << c.title;
    }
    // CPUs that are not running stay at 0.
    EXPECT_DOUBLE_EQ(r.so.Series_CpuInfo->Y(3), 0) << c.title;
  }
  // The hint text follows the button that is down, so the dispatch rate is chosen again first. Its
  // 5002 is then written with a thousands separator.
  r.Ci(0);
  EXPECT_EQ(r.s.Overview.SO_Chart_CpuInfo_HintToolGetText(2),
            "Dispatch Rate for this cpu = 5,002\r\n\r\nLeft-click to jump to detail (if available)\r\n"
            "Right-click on background to send to Clipboard");
  // Both cache counts 0: the hit percentage is 0, not a division error.
  kavo_fake::CpuEntity idle = Rig::Figures(1);
  idle.disk_io = idle.cache_hits = 0;
  // Here the button goes down before the reply comes, the reverse of the loop above, so the 0 of 0
  // + 0 case arrives with the percentage view already chosen.
  r.Ci(4);
  r.Cpu(idle);
  EXPECT_DOUBLE_EQ(r.so.Series_CpuInfo->Y(1), 0);
}

TEST(CpuInfoChart, DrillDownsFollowTheButtonDown) {
  Rig r;
  r.Cpu(Rig::Figures(2));
  struct Case {
    int button;
    QStringList calls;
  };
  // The calls expected from a left click on CPU 2's bar; an empty list means that the button leads
  // nowhere. The CPU number goes into the name pattern, as in "$* (2)".
  const Case cases[] = {
      {1, {}},
      {8, {}},
      {17, {}},
      {9, {"Change_Page(14)"}},
      {10, {"Change_Page(14)"}},
      {2, {"Switch_Page_to_DE($* (2))", "SortDescending(DE,14)"}},
      {3, {"Switch_Page_to_DE($* (2))"}},
      {4, {"Switch_Page_to_DE($* (2))"}},
      {19, {"Switch_Page_to_PE($* (2))", "SortDescending(PE,12)"}},
  };
  for (const Case& c : cases) {
    r.calls.clear();
    r.Ci(c.button);
    r.s.Overview.SO_Chart_CpuInfoClickSeries(2, Qt::LeftButton);
    EXPECT_EQ(r.calls, c.calls) << c.button;
  }
  // Dispatch rate: Top Processes of that CPU by the ready list.
  r.calls.clear();
  // Emptied so that the last message checked below can only come from the clicks that follow.
  r.sent.clear();
  r.Ci(0);
  // The right button is tried first and must leave the call list empty; otherwise the left click's
  // single call could not be told from it.
  r.s.Overview.SO_Chart_CpuInfoClickSeries(2, Qt::RightButton);
  EXPECT_TRUE(r.calls.isEmpty());
  r.s.Overview.SO_Chart_CpuInfoClickSeries(2, Qt::LeftButton);
  EXPECT_EQ(r.calls, QStringList{"Change_Page(13)"});
  EXPECT_TRUE(r.procs.TP_RadioButton[2]->isChecked());
  EXPECT_EQ(r.procs.TP_StringAlignGrid->property("kavoHighlighted").toInt(), 9);
  ASSERT_FALSE(r.sent.isEmpty());
  // Byte 200 is where the request's body begins; its first two digits are the clicked CPU, 02.
  EXPECT_EQ(r.sent.last().mid(200, 6), "020103");
  // The TMF bars lead to the Process Entity screen of the CPU.
  r.calls.clear();
  // CPU 3 has sent no reply in this test, so this jump depends only on the bar clicked and not on
  // stored figures.
  r.s.Overview.SO_Chart_TMFClickSeries(3);
  EXPECT_EQ(r.calls, (QStringList{"Switch_Page_to_PE($* (3))", "SortDescending(PE,35)"}));
}

TEST(MemoryChart, FourViewsNullPointsAndTheMemButtonAlarm) {
  Rig r;
  r.Cpu(Rig::Figures(0));
  auto& so = r.so;
  // The chart does not show (the rig's window is not shown): its figures
  // wait for it to show, or for the hook's read (Settle); the "Mem" button
  // follows the reply at once.
  EXPECT_DOUBLE_EQ(so.Series_Mem4->Y(0), 0);
  EXPECT_EQ(so.SO_SpeedButton_Mem->property("kavoFore").toString(), "#ff8000");
  // Makes the hidden chart take its waiting figures. While the window stays hidden, each reply or
  // change of view below needs this call before the series are read.
  r.s.Overview.Settle();
  // Virtual memory (the default view): three bars and the free points.
  EXPECT_EQ(so.SO_Chart_Memory->property("kavoTitle").toString(), "Virtual Memory");
  EXPECT_DOUBLE_EQ(so.Series_Mem4->Y(0), 1000);
  EXPECT_DOUBLE_EQ(so.Series_Mem3->Y(0), 900);
  EXPECT_DOUBLE_EQ(so.Series_Mem2->Y(0), 850);
  // Only the first two points are compared: CPU 0 has 150 free, and CPU 1 has not reported yet, so
  // its point reads "null".
  EXPECT_EQ(so.SO_Chart_Memory->property("kavoSeries_Mem1").toString().section(',', 0, 1), "150,null");
  EXPECT_EQ(so.SO_Chart_Memory->property("kavoMem1Kind").toString(), "points");
  EXPECT_EQ(so.SO_Chart_Memory->property("kavoTitleSeries_Mem4").toString(), "Allocated (Configured)");
  EXPECT_EQ(r.s.Overview.SO_ChartTool_MemGetText(4, 0),
            "CPU 0 MBs Allocated (Configured) = 1,000\r\n\r\nRight-click on background to send to Clipboard");
  EXPECT_EQ(r.s.Overview.SO_ChartTool_MemGetText(1, 0).section("\r\n", 0, 0), "CPU 0 MBs Available (Free) =150");
  // 85 % of the allocated memory in use: orange.
  EXPECT_EQ(so.SO_SpeedButton_Mem->property("kavoFore").toString(), "#ff8000");
  kavo_fake::CpuEntity full = Rig::Figures(1);
  // 900 of 1000 is 90 percent in use, enough for red where the 850 of 1000 before gave orange.
  full.vm = {1000, 950, 900, 100};
  r.Cpu(full);
  EXPECT_EQ(so.SO_SpeedButton_Mem->property("kavoFore").toString(), "#ff0000");
  // A new standard request puts the button back to the normal text colour until replies colour it
  // again.
  r.s.Std.Request_Std_Request();
  EXPECT_EQ(so.SO_SpeedButton_Mem->property("kavoFore").toString(), UT_ColorName(clWindowText));

  so.SO_SpeedButton_Mem_Physical->setChecked(true);
  r.s.Overview.SO_SpeedButton_MemClick();
  r.s.Overview.Settle();
  EXPECT_EQ(so.SO_Chart_Memory->property("kavoTitle").toString(), "Physical Memory");
  EXPECT_DOUBLE_EQ(so.Series_Mem4->Y(0), 32000);
  EXPECT_DOUBLE_EQ(so.Series_Mem3->Y(0), 30000);
  EXPECT_DOUBLE_EQ(so.Series_Mem2->Y(0), 1200);
  // This view has no fourth quantity, so the series is marked "null" and its tip text is empty.
  EXPECT_EQ(so.SO_Chart_Memory->property("kavoMem1Kind").toString(), "null");
  EXPECT_TRUE(r.s.Overview.SO_ChartTool_MemGetText(1, 0).isEmpty());

  so.SO_SpeedButton_Mem_Locked->setChecked(true);
  r.s.Overview.SO_SpeedButton_MemClick();
  r.s.Overview.Settle();
  EXPECT_DOUBLE_EQ(so.Series_Mem4->Y(0), 800);
  EXPECT_DOUBLE_EQ(so.Series_Mem3->Y(0), 20);
  EXPECT_DOUBLE_EQ(so.Series_Mem2->Y(0), 10);

  so.SO_SpeedButton_Mem_Misc->setChecked(true);
  r.s.Overview.SO_SpeedButton_MemClick();
  r.s.Overview.Settle();
  EXPECT_EQ(so.SO_Chart_Memory->property("kavoTitle").toString(), "Miscellaneous Memory");
  // Each bar comes from its own field of the reply: unsponsored memory 5, queue 2 and pressure 4.
  // The page faults use a separate bar series, since the points of the virtual memory view belong
  // to another kind.
  EXPECT_DOUBLE_EQ(so.Series_Mem4->Y(0), 5);
  EXPECT_DOUBLE_EQ(so.Series_Mem3->Y(0), 2);
  EXPECT_DOUBLE_EQ(so.Series_Mem2->Y(0), 4);
  EXPECT_DOUBLE_EQ(so.Series_Mem1Bars->Y(0), 77);
  EXPECT_EQ(so.Series_Mem1Bars->Color(0), QColor(128, 128, 255));
  EXPECT_EQ(so.SO_Chart_Memory->property("kavoMem1Kind").toString(), "bars");
  EXPECT_EQ(r.s.Overview.SO_ChartTool_MemGetText(1, 0).section("\r\n", 0, 0), "CPU 0 Page Faults = 77");

  // A CPU that goes down: null points in every series.
  kavo_fake::CpuEntity down = Rig::Figures(0);
  down.state = '2';
  r.Cpu(down);
  r.s.Overview.Settle();
  // A null point is recognised by its invalid colour, not by its value, because 0 is also a real
  // figure.
  EXPECT_FALSE(so.Series_Mem4->Color(0).isValid());
  EXPECT_FALSE(so.Series_Mem1Bars->Color(0).isValid());
  EXPECT_TRUE(r.s.Overview.SO_ChartTool_MemGetText(4, 0).isEmpty());

  // The figures that waited show with the chart; shown, it takes each reply.
  r.Cpu(Rig::Figures(0));
  // Still the null point from the stopped CPU: the new reply is waiting because the chart is
  // hidden.
  EXPECT_FALSE(so.Series_Mem1Bars->Color(0).isValid());
  so.show();
  // Brings up the memory page, so the chart really becomes visible. From here on the figures are
  // read without Settle, which shows that the chart took them by itself.
  so.SO_SpeedButtonClick(so.SO_SpeedButton_Mem);
  ASSERT_TRUE(so.SO_Chart_Memory->isVisible());
  EXPECT_DOUBLE_EQ(so.Series_Mem1Bars->Y(0), 77);
  kavo_fake::CpuEntity more = Rig::Figures(0);
  more.page_faults = 91;
  // With the chart visible, the reply alone moves the bar from 77 to 91.
  r.Cpu(more);
  EXPECT_DOUBLE_EQ(so.Series_Mem1Bars->Y(0), 91);
}

TEST(ServerNetChart, QuantitiesColoursAndThePointDetail) {
  Rig r;
  // Set before the reply, so that the bars are drawn in it. Pure green reads the same in a TColor,
  // whose low byte is red, and in a QColor.
  r.s.Overview.UT_Set_ChartColor(1, 0x00FF00);
  r.Cpu(Rig::Figures(1));
  auto& so = r.so;
  // The series belongs to the CPU that reported, and the index within it is the other CPU: point 3
  // of series 1 is what CPU 1 reported about CPU 3, 1003.
  TKavoBarSeries& s1 = *so.Series_SNet[1];
  EXPECT_DOUBLE_EQ(s1.Y(3), 1003);
  EXPECT_EQ(s1.Color(3), QColor(0, 255, 0));
  EXPECT_FALSE(s1.Color(1).isValid());  // 0 to itself: no colour
  EXPECT_EQ(so.SO_Chart_SNet->yAxis->label(), "Read Requests per second                    ");
  struct Case {
    QToolButton* button;
    double value;
    bool coloured;
  };
  // Read requests come last on purpose: the detail checked further down must show 1,003. The write
  // bytes are 0 and so have no colour.
  for (Case c : {Case{so.SO_SpeedButton_SNetWriteReq, 2003, true}, Case{so.SO_SpeedButton_SNetReadBytes, 300003, true},
                 Case{so.SO_SpeedButton_SNetWriteBytes, 0, false}, Case{so.SO_SpeedButton_SNetReadReq, 1003, true}}) {
    c.button->setChecked(true);
    r.s.Overview.SO_SpeedButton_SNetClick();
    EXPECT_DOUBLE_EQ(s1.Y(3), c.value) << c.button->objectName().toStdString();
    EXPECT_EQ(s1.Color(3).isValid(), c.coloured);
    EXPECT_TRUE(so.SO_Chart_SNet->toolTip().endsWith(
        "\r\n\r\nLeft-click on bar to get detail\r\nRight-click on background to send to Clipboard"));
  }
  // A CPU that is not running draws nothing.
  EXPECT_DOUBLE_EQ(so.Series_SNet[2]->Y(3), 0);
  // The detail shows while the button is held.
  r.s.Overview.SO_Chart_SNetMouseDown(Qt::LeftButton);
  r.s.Overview.SO_Chart_SNetClickSeries(1, 3, Qt::LeftButton);
  EXPECT_FALSE(so.SO_Panel_Hist2->isHidden());
  EXPECT_EQ(so.SO_Panel_Hist2_Info->text(), " From CPU 03 To CPU 01 reported : 1,003");
  EXPECT_EQ(so.SO_Panel_Hist2->property("kavoBack").toString(), "#00ff00");
  // The tip is taken away while the detail is open and must be back after the release.
  EXPECT_TRUE(so.SO_Chart_SNet->toolTip().isEmpty());
  r.s.Overview.SO_Chart_SNetMouseUp();
  EXPECT_TRUE(so.SO_Panel_Hist2->isHidden());
  EXPECT_EQ(so.SO_Panel_Hist2_Info->text(), "Missed");
  // The release undoes everything the press did: panel hidden, text back to "Missed", tip
  // restored. The next press therefore starts without the old bar's text.
  EXPECT_FALSE(so.SO_Chart_SNet->toolTip().isEmpty());
}

TEST(ServerNetChart, APressOnABarShowsItsDetailUntilRelease) {
  Rig r;
  // Brings up the ServerNet page by a real click, so that the chart can take mouse events once the
  // window is shown.
  r.so.SO_SpeedButton_SnetIo->click();
  r.so.show();
  r.Cpu(Rig::Figures(1));
  QCustomPlot* c = r.so.SO_Chart_SNet;
  // Drawn at once, because the pixel positions computed below depend on the axis ranges and layout
  // of the latest replot.
  c->replot();
  QCPBars* bar = r.so.Series_SNet[1]->Bars(3);
  // The bar's place on the axis is read from its own data instead of being taken as 3, so the
  // press still lands if the bars of several CPUs are set side by side.
  double key = bar->data()->begin()->key;
  // The height 500 lies about halfway up a bar of 1003, well away from its edges.
  QPoint at(int(c->xAxis->coordToPixel(key)), int(c->yAxis->coordToPixel(500)));
  QTest::mousePress(c, Qt::LeftButton, {}, at);
  EXPECT_FALSE(r.so.SO_Panel_Hist2->isHidden());
  EXPECT_EQ(r.so.SO_Panel_Hist2_Info->text(), " From CPU 03 To CPU 01 reported : 1,003");
  QTest::mouseRelease(c, Qt::LeftButton, {}, at);
  EXPECT_TRUE(r.so.SO_Panel_Hist2->isHidden());
}

TEST(HistoryDetail, CpuPointNamesItsSixProcessesAndTheTmfLineItsRate) {
  Rig r;
  TKavoSystemDyn d;
  for (int c = 0; c < 4; ++c) d.CpuState[size_t(c)] = 1;
  TKavoDynHistory h;
  // Every point starts as a measured 0, which the test for a point without detail uses further
  // down.
  for (auto& cpu : h.Busy) cpu.fill(0);
  qint64 t = QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9), Qt::UTC).toMSecsSinceEpoch();
  h.TimeMs[0] = t;
  // Two times are set, five seconds apart; the third point keeps its initial time and is the one
  // that reads "Not yet measured".
  h.TimeMs[1] = t - 5000;
  h.Busy[1][0] = 55;
  // The rate is held in hundredths: 1250 is shown as 12.5 TPS.
  h.TmfRate100[0] = 1250;
  kavo_fake::TopRow p;
  p.cpu = 1, p.pin = 42, p.name = "$BURN", p.busy = 52.5, p.short_object = "BURNER", p.cur_pri = 148;
  // The indexes are CPU, history point and slot. Two slots are filled for CPU 1 at point 0, so the
  // third row of the panel must stay blank.
  h.Top[1][0][0] = kavo_fake::Short33(p);
  kavo_fake::TopRow q;
  q.cpu = 1, q.pin = 7, q.busy = 1.0, q.short_object = "TACL", q.cur_pri = 150;
  h.Top[1][0][1] = kavo_fake::Short33(q);
  r.s.Overview.Process_System_Info_Dyn(d, h, t);
  auto& so = r.so;

  // The press opens the small panel first. A click on a CPU point with a value then swaps it for
  // the large one with the process rows, so the two are never expected open together.
  r.s.Overview.SO_Chart_BusyHistMouseDown(Qt::LeftButton);
  EXPECT_FALSE(so.SO_Panel_Hist2->isHidden());
  r.s.Overview.SO_Chart_BusyHistClickSeries(1, 0, Qt::LeftButton);
  EXPECT_FALSE(so.SO_Panel_Hist->isHidden());
  EXPECT_TRUE(so.SO_Panel_Hist2->isHidden());
  EXPECT_EQ(so.SO_Panel_Hist_Info->text(), " CPU 01 at 07:08:09 reported 55% busy ");
  const auto& row = so.SO_Panel_HistRow;
  // CPU and process number are padded to two and five digits, so 1 and 42 become "01,00042".
  EXPECT_EQ(row[0][0]->text(), "01,00042");
  EXPECT_EQ(row[0][1]->text(), "$BURN");
  EXPECT_EQ(row[0][2]->text(), "BURNER");
  EXPECT_EQ(row[0][3]->text(), "52.5");
  EXPECT_EQ(row[0][4]->text(), "148");
  EXPECT_EQ(row[1][1]->text(), "");  // an unnamed process
  EXPECT_EQ(row[1][3]->text(), "1.0");
  EXPECT_EQ(row[2][0]->text(), "");  // no process in the slot
  EXPECT_EQ(row[2][4]->text(), "");
  r.s.Overview.SO_Chart_BusyHistMouseUp();
  EXPECT_TRUE(so.SO_Panel_Hist->isHidden());

  // A point of value 0 gives no detail.
  r.s.Overview.SO_Chart_BusyHistMouseDown(Qt::LeftButton);
  // Busy[1][1] is still 0 from the fill. Both panels end up hidden, although the press had opened
  // the small one.
  r.s.Overview.SO_Chart_BusyHistClickSeries(1, 1, Qt::LeftButton);
  EXPECT_TRUE(so.SO_Panel_Hist->isHidden());
  EXPECT_TRUE(so.SO_Panel_Hist2->isHidden());
  EXPECT_EQ(so.SO_Panel_Hist2_Info->text(), "Missed");
  r.s.Overview.SO_Chart_BusyHistMouseUp();

  struct Case {
    int point;
    const char* text;
  };
  // Series 16 is the TMF line, after CPUs 0 to 15. Unlike a CPU point, a TMF point of rate 0 still
  // gives a detail: point 1 lies 5000 ms earlier and reads 07:08:04 with 0 TPS.
  for (Case c : {Case{0, " TMF at 07:08:09 reported 12.5 TPS "}, Case{1, " TMF at 07:08:04 reported 0 TPS "},
                 Case{2, "Not yet measured"}}) {
    r.s.Overview.SO_Chart_BusyHistMouseDown(Qt::LeftButton);
    r.s.Overview.SO_Chart_BusyHistClickSeries(16, c.point, Qt::LeftButton);
    EXPECT_EQ(so.SO_Panel_Hist2_Info->text(), c.text);
    EXPECT_FALSE(so.SO_Panel_Hist2->isHidden());
    EXPECT_EQ(so.SO_Panel_Hist2->property("kavoBack").toString(), "#000000");
    r.s.Overview.SO_Chart_BusyHistMouseUp();
    EXPECT_TRUE(so.SO_Panel_Hist2->isHidden());
    EXPECT_EQ(so.SO_Panel_Hist2_Info->text(), "Missed");
  }
}

TEST(StateLabels, BlackLabelsOfAStoppedCpuBlinkEveryTick) {
  Rig r;
  kavo_fake::CpuEntity e = Rig::Figures(2);
  e.state = '4';
  r.Cpu(e);
  QLabel* l[4] = {r.so.SO_RzLabel_Busy[2], r.so.SO_RzLabel_Que[2], r.so.SO_RzLabel_Mem[2], r.so.SO_RzLabel_Disk[2]};
  QString word;
  // The state word is spread over the four labels, one letter each, so it is only readable in the
  // order busy, queue, memory, disk.
  for (QLabel* x : l) word += x->text();
  EXPECT_EQ(word, "HUNG");
  // One timer: two at the same interval would turn the text back at once.
  ASSERT_EQ(r.s.Overview.findChildren<QTimer*>("SO_Timer_Blink").size(), 1);
  QTimer* t = r.s.Overview.findChild<QTimer*>("SO_Timer_Blink");
  EXPECT_TRUE(t->isActive());
  EXPECT_EQ(t->interval(), 200);
  QString first = l[0]->property("kavoFore").toString();
  // The tick is called directly. The test runs no event loop, so the active timer cannot add ticks
  // of its own and each call changes the colour exactly once.
  r.s.Overview.SO_BlinkTimer();
  QString second = l[0]->property("kavoFore").toString();
  EXPECT_NE(first, second);
  r.s.Overview.SO_BlinkTimer();
  // A second tick must change the colour again; a label that changed once and then stuck would
  // fail here.
  EXPECT_NE(l[0]->property("kavoFore").toString(), second);
  for (QLabel* x : l) EXPECT_EQ(x->property("kavoBack").toString(), "#000000");
  // A running CPU's labels do not blink.
  r.Cpu(Rig::Figures(2));
  QString fore = l[0]->property("kavoFore").toString();
  r.s.Overview.SO_BlinkTimer();
  EXPECT_EQ(l[0]->property("kavoFore").toString(), fore);
  EXPECT_FALSE(l[0]->property("kavoBlink").toBool());
}

TEST(ChartPopup, BackgroundRightClickOffersTheFourItems) {
  Rig r;
  qint64 t = QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)).toMSecsSinceEpoch();
  // A fixed clock, so the times passed to the history pages and the copied title can be compared
  // exactly.
  r.s.Overview.TandemNow = [t] { return t; };
  QMenu* m = r.s.Overview.Main_PopupMenu_Chart;
  ASSERT_TRUE(m);
  EXPECT_EQ(m->objectName(), "Main_PopupMenu_Chart");
  QStringList items;
  for (QAction* a : m->actions()) items << a->text();
  EXPECT_EQ(items, (QStringList{"Copy Chart to Clipboard", "Goto History CPU Detail", "Goto History CPU",
                                "Goto History Process"}));
  // A left click on the background must remember no chart; only the right click below does.
  r.s.Overview.ChartClickBackground(r.so.SO_Chart_TMF, Qt::LeftButton, QPoint(5, 5));
  EXPECT_EQ(r.s.Overview.Chart_Remembered, nullptr);
  r.s.Overview.ChartMouseDown(r.so.SO_Chart_TMF);
  r.s.Overview.ChartClickBackground(r.so.SO_Chart_TMF, Qt::RightButton, QPoint(5, 5));
  EXPECT_EQ(r.s.Overview.Chart_Remembered, r.so.SO_Chart_TMF);
  // The right click has opened the menu. It is closed here, and the items are then run by number.
  m->hide();
  r.s.Overview.Main_PopupItem_Click(1);
  r.s.Overview.Main_PopupItem_Click(2);
  r.s.Overview.Main_PopupItem_Click(3);
  EXPECT_EQ(r.calls, (QStringList{"Switch_Page_To_HD(2024/05/06 07:08:09)", "Switch_Page_To_HC(2024/05/06 07:08:09)",
                                  "Switch_Page_To_HP(2024/05/06 07:08:09)"}));
  r.s.Overview.SystemName = [] { return QString("\\SYS1"); };
  QStringList titles;
  // The title is read after each replot, because the caption is only in place while the picture is
  // being made. The first one caught must be the captioned one.
  QObject::connect(r.so.SO_Chart_TMF, &QCustomPlot::afterReplot, [&] {
    if (auto* e = qobject_cast<QCPTextElement*>(r.so.SO_Chart_TMF->plotLayout()->element(0, 0))) titles << e->text();
  });
  r.s.Overview.Main_PopupItem_Click(0);
  EXPECT_TRUE(r.so.SO_Chart_TMF->property("kavoCopied").toBool());
  EXPECT_FALSE(QGuiApplication::clipboard()->image().isNull());
  ASSERT_FALSE(titles.isEmpty());
  EXPECT_TRUE(titles.first().endsWith(" for \\SYS1 at " + UT_DateTimeDisplay(QDateTime::fromMSecsSinceEpoch(t))))
      << titles.first().toStdString();
}

// The copy's caption line, and the chart as it was afterwards: a hidden title
// and legend hidden again, a chart without a title left without one.
TEST(ChartCopy, TheCaptionTellsSystemAndTimeAndTheChartIsLeftAsItWas) {
  const QDateTime at(QDate(2024, 5, 6), QTime(7, 8, 9));
  const QString caption = " for \\SYS1 at " + UT_DateTimeDisplay(at);
  for (bool has_title : {true, false}) {
    SCOPED_TRACE(has_title);
    QCustomPlot chart;
    chart.resize(400, 300);
    QCPTextElement* title = nullptr;
    if (has_title) {
      // The new row moves the axes down and frees cell (0, 0), where the copy looks for a title.
      chart.plotLayout()->insertRow(0);
      title = new QCPTextElement(&chart, "CPU Busy", QFont(chart.font().family(), 10, QFont::Bold));
      chart.plotLayout()->addElement(0, 0, title);
      title->setVisible(false);
    }
    chart.addGraph()->setName("CPU 0");
    chart.legend->setVisible(false);
    // Counted after the optional title is in, so a title row added for the copy and left behind
    // would show as one row too many.
    const int rows = chart.plotLayout()->rowCount();
    QString shown;
    bool legend = false;
    QObject::connect(&chart, &QCustomPlot::afterReplot, [&] {
      if (!shown.isEmpty()) return;
      auto* e = qobject_cast<QCPTextElement*>(chart.plotLayout()->element(0, 0));
      shown = e && e->visible() ? e->text() : QString("<none>");
      legend = chart.legend->visible();
    });
    const QImage picture = UT_CopyChartToClipboard(&chart, "\\SYS1", at);
    // Without a title the copy uses a single space in its place, so the caption then starts with
    // two spaces.
    EXPECT_EQ(shown, (has_title ? "CPU Busy" : " ") + caption);
    EXPECT_TRUE(legend);
    EXPECT_EQ(picture.size(), chart.size());
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), chart.size());
    EXPECT_EQ(chart.plotLayout()->rowCount(), rows);
    EXPECT_FALSE(chart.legend->visible());
    if (title) {
      EXPECT_EQ(title->text(), "CPU Busy");
      EXPECT_FALSE(title->visible());
    }
  }
}

TEST(Logo, PressTogglesTheLunchPanelOrOpensTheActiveAlarms) {
  Rig r;
  QWidget lunch;
  auto* where = new QLabel("somewhere", &lunch);
  where->setObjectName("Lunch_Panel_Where");
  lunch.resize(100, 80);
  lunch.hide();
  r.s.Overview.Lunch_Panel_Lunch = &lunch;
  r.s.Overview.ScaleFactor = 1.25;
  r.s.Overview.Main_Image_GreymarshMouseDown(Qt::RightButton);
  EXPECT_FALSE(lunch.isHidden());
  EXPECT_EQ(lunch.width(), 388);  // 310 x 1.25, rounded
  EXPECT_TRUE(where->text().isEmpty());
  // No alarm state has been set yet, so the left button toggles the panel just as the right one
  // does.
  r.s.Overview.Main_Image_GreymarshMouseDown(Qt::LeftButton);
  EXPECT_TRUE(lunch.isHidden());
  int alarms = 1;
  // With an alarm active the left button opens page 79 and leaves the hidden panel alone, while
  // the right button still toggles it.
  r.s.Overview.AlarmState = [&] { return alarms; };
  r.s.Overview.Main_Image_GreymarshMouseDown(Qt::LeftButton);
  EXPECT_EQ(r.calls, QStringList{"Change_Page(79)"});
  EXPECT_TRUE(lunch.isHidden());
  r.s.Overview.Main_Image_GreymarshMouseDown(Qt::RightButton);
  EXPECT_FALSE(lunch.isHidden());
}

// A chart that its page's layout squeezes to no height while the window is
// resized draws nothing and warns nothing; at its next real size it draws
// again.
TEST(EmptyChart, ASqueezedChartDrawsNothingAndWarnsNothing) {
  // Static because the message handler is a plain function pointer: its lambda can capture
  // nothing, yet may use a static. It is cleared so that a repeated run starts empty.
  static QStringList warnings;
  warnings.clear();
  const QtMessageHandler old = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
    // The offscreen platform's own notes are no drawing's.
    if (m.contains("QPainter") || m.contains("QCP")) warnings << m;
  });
  // Installed on the application before the chart exists, so it covers the chart from its first
  // paint.
  KavoQuietEmptyCharts(QCoreApplication::instance());
  QWidget page;
  auto* l = new QVBoxLayout(&page);
  auto* chart = new QCustomPlot(&page);
  QCPGraph* g = chart->addGraph();
  g->setData({0, 1, 2}, {3, 1, 2});
  l->addWidget(chart);
  page.resize(300, 200);
  page.show();
  QCoreApplication::processEvents();
  chart->replot();
  // The layout gives it nothing, then a size again.
  chart->setFixedHeight(0);
  QCoreApplication::processEvents();
  // A queued replot runs only when events are processed, so it is carried out while the chart
  // still has no height.
  chart->replot(QCustomPlot::rpQueuedReplot);
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  // setFixedHeight set both the minimum and the maximum, so both must be released before the
  // layout can give the chart a height again.
  chart->setMinimumHeight(0);
  chart->setMaximumHeight(QWIDGETSIZE_MAX);
  page.resize(320, 240);
  QCoreApplication::processEvents();
  chart->replot();
  // The old handler is put back before the checks, so later tests do not write into this list.
  qInstallMessageHandler(old);
  EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
  // The page is 240 high and holds only this chart, so more than 100 means that it really got its
  // space back.
  EXPECT_GT(chart->viewport().height(), 100);
  EXPECT_FALSE(chart->toPixmap().isNull());
}

}  // namespace
