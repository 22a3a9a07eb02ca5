// The standard requests, the CPU tables and the overview drawn from replies
// laid out as the server writes them (the fake server's model answers each
// request the screens send).
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QProgressBar>
#include <QToolButton>

#include <QApplication>
#include <QTest>
#include <qcustomplot.h>

#include "client/net/kavo_wire.h"
#include "client/screens/kavo_screens.h"
#include "testing/fakeserver/kavo_fake_server.h"

namespace {

struct Rig {
  TKavoMsgCtrl mc;
  TKavoFakeServer server;  // not listening: its model answers
  TFrOverview so;
  TFrCpus cpus;
  TFrProcesses procs;
  TKavoScreens s{mc, &so, &cpus, &procs};
  QList<QByteArray> sent;
  int highest = 3;
  Rig() {
    UT_CurrentThresholds() = UT_Thresholds{};
    UT_ScreenThresholds() = UT_ScreenThresholdsDef{};
    mc.SetSender([this](const QByteArray& m) {
      sent << m;
      return true;
    });
    s.Std.HighestCpu = [this] { return highest; };
    so.resize(1000, 700);
  }
  static int Code(const QByteArray& m) { return int(kavo::NumFieldOr(m, kavo::kHdrSubMsgNbr, 6, -1)); }
  // Answers every request sent so far, in order, through the request layer.
  void Answer() {
    QList<QByteArray> q = sent;
    sent.clear();
    for (const QByteArray& m : q) mc.UT_MsgCtrl_Check(server.ReplyModel(Code(m), m));
  }
  QLabel* L(const char* kind, int cpu) { return so.findChild<QLabel*>(QString("SO_RzLabel_%1%2").arg(kind).arg(cpu, 2, 10, QChar('0'))); }
};

TEST(StdRequests, NothingBeforeTheHandshakeThenEveryCpuWithOneSlotPerKind) {
  Rig r;
  r.highest = -1;
  r.s.Std.Request_Std_Request();
  EXPECT_TRUE(r.sent.isEmpty());
  r.highest = 3;
  r.s.Std.Request_Std_Request();
  QMap<int, QSet<QByteArray>> ids;
  QMap<int, int> count;
  for (const QByteArray& m : r.sent) {
    ++count[Rig::Code(m)];
    ids[Rig::Code(m)].insert(m.mid(45, 20));
  }
  EXPECT_EQ(count[381], 1);
  EXPECT_EQ(count[208], 1);
  EXPECT_EQ(count[202], 4);
  EXPECT_EQ(count[209], 4);
  EXPECT_EQ(count[330], 4);
  EXPECT_EQ(ids[202].size(), 1);
  for (const QByteArray& m : r.sent) {
    if (Rig::Code(m) == 381) {
      EXPECT_EQ(m.size(), 248);
      EXPECT_EQ(m.mid(200, 6), "FF0100");
    }
    if (Rig::Code(m) == 202) {
      EXPECT_EQ(m.size(), 243);
    }
    if (Rig::Code(m) == 330) {
      EXPECT_EQ(m.size(), 306);
    }
  }
}

TEST(Overview, CpuBarsAndLabelsFollowTheRepliesAndTheThresholds) {
  Rig r;
  r.server.cpus[0].busy = 20;   // green
  r.server.cpus[1].busy = 85;   // yellow
  r.server.cpus[2].busy = 95;   // red
  r.server.cpus[2].disk_io = 250;  // above the disk threshold 100
  r.server.cpus[3].busy = 5;
  r.server.cpus[3].cpu_queue_avg = 4.5;  // above the queue threshold 3
  r.server.cpus[3].mem_pressure = 2;
  r.s.Std.Request_Std_Request();
  r.Answer();
  EXPECT_EQ(r.so.Series_CPU->Y(0), 20);
  EXPECT_EQ(r.so.Series_CPU->Color(0), QColor(0, 255, 0));
  EXPECT_EQ(r.so.Series_CPU->Color(1), QColor(255, 255, 0));
  EXPECT_EQ(r.so.Series_CPU->Color(2), QColor(255, 0, 0));
  EXPECT_EQ(r.L("Busy", 1)->text(), "85");
  EXPECT_EQ(r.L("Busy", 1)->property("kavoBack").toString(), "#ffff00");
  EXPECT_EQ(r.L("Disk", 2)->text(), "250");
  EXPECT_EQ(r.L("Disk", 2)->property("kavoBack").toString(), "#ffff00");
  EXPECT_EQ(r.L("Que", 3)->text(), "4");
  EXPECT_EQ(r.L("Que", 3)->property("kavoBack").toString(), "#ffff00");
  EXPECT_EQ(r.L("Mem", 3)->text(), "2");
  EXPECT_EQ(r.L("Mem", 3)->property("kavoBack").toString(), "#ffff00");
  // CPUs 4 to 15 never answered: their labels stay hidden.
  EXPECT_TRUE(r.L("Busy", 4)->isHidden());
  EXPECT_FALSE(r.L("Busy", 3)->isHidden());
  // The CPU pages' labels of the same CPU.
  EXPECT_EQ(r.cpus.findChild<QLabel*>("CS_RzLabel_Idle01")->text(), "85");
  EXPECT_EQ(r.s.Std.G_CpuData[1].Controls[43], r.L("Busy", 1));
  // The system busy gauge: the running CPUs' average (20, 85, 95, 5) in its
  // busy colour; a whole bar of 100 stays below the chart's top.
  EXPECT_EQ(r.so.SO_Gauge_SystemBusy->value(), 51);
  EXPECT_EQ(r.so.SO_Gauge_SystemBusy->property("kavoColor").toString(), "#00ff00");
  EXPECT_GT(r.so.SO_Chart_CPU_Busy->yAxis->range().upper, 100);
  r.server.cpus[0].busy = 85;
  r.server.cpus[3].busy = 80;
  r.s.Std.Request_Std_Request();
  r.Answer();
  EXPECT_EQ(r.so.SO_Gauge_SystemBusy->value(), 86);
  EXPECT_EQ(r.so.SO_Gauge_SystemBusy->property("kavoColor").toString(), "#ffff00");
  EXPECT_EQ(r.so.SO_SpeedButton_CpuBusy->palette().color(QPalette::ButtonText), QColor(255, 128, 0));
}

TEST(Overview, EachCpusBarStandsOverItsOwnLabels) {
  // Four CPUs (the others' labels hidden) and all sixteen, at the page's
  // size in the window's design size and wider; the process list is filled.
  for (int highest : {3, 15})
    for (int width : {800, 1260}) {
      SCOPED_TRACE(testing::Message() << highest << " " << width);
      Rig r;
      r.highest = highest;
      r.server.max_cpu = highest;
      for (int c = 0; c <= highest; ++c) r.server.cpus[size_t(c)].busy = 50;
      for (int i = 0; i < 19; ++i) {
        kavo_fake::TopRow p;
        p.cpu = i % (highest + 1), p.pin = 500 + i, p.busy = 30 - i, p.short_object = "BUSY";
        r.server.processes.append(p);
      }
      r.so.resize(width, 490);
      r.so.show();
      r.s.Std.Request_Std_Request();
      r.Answer();
      QApplication::processEvents();
      QCustomPlot* chart = r.so.SO_Chart_CPU_Busy;
      for (int c = 0; c < 16; ++c) {
        QLabel* l = r.L("Busy", c);
        EXPECT_EQ(l->isHidden(), c > highest) << c;
        int x = chart->mapTo(&r.so, QPoint(int(chart->xAxis->coordToPixel(c)), 0)).x();
        QRect cell(l->mapTo(&r.so, QPoint(0, 0)), l->size());
        EXPECT_TRUE(x > cell.left() && x < cell.right()) << "CPU " << c << " bar at " << x << ", label "
                                                         << cell.left() << " to " << cell.right();
        // The labels stand below the chart, never over its axis.
        EXPECT_LT(chart->geometry().bottom(), l->geometry().top()) << c;
      }
      EXPECT_FALSE(r.so.findChild<QLabel*>("SO_RzLabel_CpuPin18")->isHidden());
    }
}

// A label's new text of the size it had lays out nothing: no layout request
// reaches its group or the page, and it stays where it was. A text that
// needs more room lays the group out again, and a label of the process list
// (whose columns follow their texts) takes the room.
TEST(Overview, ALabelsNewTextLaysOutOnlyWhenItsSizeChanges) {
  TFrOverview so;
  so.resize(800, 490);
  so.show();
  struct Requests : QObject {
    int n = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      n += e->type() == QEvent::LayoutRequest;
      return false;
    }
  } group, page;
  so.SO_GroupBox_CPU->installEventFilter(&group);
  so.installEventFilter(&page);
  // A layout pass's request to the layouts above it comes in a later pass.
  const auto settle = [] {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
  };
  TKavoSteadyLabel* l = so.SO_RzLabel_Disk[0];
  TKavoSteadyLabel* object = so.ProcRow[0][4];
  object->show();
  l->setText("10");
  object->setText("10");
  settle();
  group.n = page.n = 0;
  const QSize hint = l->sizeHint();
  const QRect at = l->geometry(), object_at = object->geometry();
  l->setText("01");
  object->setText("01");
  ASSERT_EQ(l->sizeHint(), hint) << "the same two digits";
  settle();
  EXPECT_EQ(group.n, 0);
  EXPECT_EQ(page.n, 0);
  EXPECT_EQ(l->geometry(), at);
  EXPECT_EQ(object->geometry(), object_at);
  l->setText(QString(12, 'W'));
  object->setText(QString(12, 'W'));
  settle();
  EXPECT_GT(group.n, 0);
  EXPECT_GE(object->width(), object->sizeHint().width());
  EXPECT_GT(object->width(), object_at.width());
}

// A disk figure wider than its label is drawn smaller until it fits (not
// below 6 points); the same figure in a wider label is drawn larger again.
TEST(Overview, ADiskFigureShrinksToItsLabelAndGrowsWithIt) {
  Rig r;
  r.so.resize(800, 490);
  r.so.show();
  r.server.cpus[0].disk_io = 99999999;
  QLabel* disk = r.L("Disk", 0);
  const auto refresh = [&r] {
    r.s.Std.Request_Std_Request();
    r.Answer();
    QApplication::processEvents();
  };
  refresh();
  refresh();  // laid out at the text's size
  const int full = r.L("Busy", 0)->font().pointSize(), narrow = disk->font().pointSize();
  ASSERT_EQ(disk->text(), "99999999");
  EXPECT_LT(narrow, full);
  EXPECT_GE(narrow, 6);
  QFont bold = disk->font();
  bold.setBold(true);
  EXPECT_TRUE(narrow == 6 || QFontMetrics(bold).horizontalAdvance(disk->text()) <= disk->width() - 2);
  r.so.resize(1800, 490);
  QApplication::processEvents();
  refresh();
  EXPECT_GT(disk->font().pointSize(), narrow);
}

// The busy chart is drawn once a refresh's CPU replies are in: after the
// last CPU asked, when a CPU answers again, or when no other CPU's reply
// follows within the drawing timer's interval; never once per reply.
TEST(Overview, TheBusyChartIsDrawnOncePerRefreshOfReplies) {
  Rig r;
  r.so.show();
  // The replies below follow each other at once; on a busy host the timer's
  // 150 ms could pass between two of them.
  auto* quiet = r.s.Overview.findChild<QTimer*>("SO_Timer_BusyDraw");
  ASSERT_NE(quiet, nullptr);
  const int interval = quiet->interval();
  quiet->setInterval(600000);
  int drawn = 0;
  QObject::connect(r.so.SO_Chart_CPU_Busy, &QCustomPlot::afterReplot, [&drawn] { ++drawn; });
  // The CPU entity requests (202) of one refresh, answered one by one.
  auto answer_cpus = [&r](std::initializer_list<int> cpus) {
    for (int c : cpus) {
      QByteArray req = UT_Init_Msg(243, 202);
      kavo::PutText(req, kavo::kHdrRequestContext, 20, r.s.Std.Id("Std0").toLatin1());
      memcpy(req.data() + 200, QByteArray::number(c).rightJustified(2, '0').constData(), 2);
      r.server.cpus[size_t(c)].busy += 10;
      r.mc.UT_MsgCtrl_Check(r.server.ReplyModel(202, req));
      QApplication::processEvents();
    }
  };
  r.s.Std.Request_Std_Request();
  r.Answer();
  QApplication::processEvents();
  const int start = drawn;
  answer_cpus({0, 1, 2});
  EXPECT_EQ(drawn, start);
  answer_cpus({3});
  EXPECT_EQ(drawn, start + 1);
  EXPECT_EQ(r.so.Series_CPU->Y(3), r.server.cpus[3].busy);
  // CPUs 2 and 3 silent: the others' figures show once no reply follows.
  answer_cpus({0, 1});
  EXPECT_EQ(drawn, start + 1);
  quiet->setInterval(interval);
  quiet->start();
  QTRY_COMPARE_WITH_TIMEOUT(drawn, start + 2, 5000);
  quiet->setInterval(600000);
  // A CPU answering again is the next refresh: what came is drawn.
  answer_cpus({0});
  EXPECT_EQ(drawn, start + 2);
  answer_cpus({0});
  EXPECT_EQ(drawn, start + 3);
}

TEST(Overview, SmoothingGlidesFromThePreviousValue) {
  Rig r;
  r.s.Std.Chart_Smoothing = true;
  r.s.Std.RefreshMs = 5000;
  r.server.cpus[0].busy = 20;
  r.s.Std.Request_Std_Request();
  r.Answer();
  r.server.cpus[0].busy = 40;
  r.s.Std.Request_Std_Request();
  r.Answer();
  CpuData_def& d = r.s.Std.G_CpuData[0];
  EXPECT_EQ(d.Busy_Prev, 20);
  EXPECT_DOUBLE_EQ(d.Busy_Step, 0.8);
  r.s.Overview.Main_Timer_SOTimer();
  EXPECT_DOUBLE_EQ(d.Busy_Shown, 20.8);
  for (int i = 0; i < 30; ++i) r.s.Overview.Main_Timer_SOTimer();
  EXPECT_DOUBLE_EQ(d.Busy_Shown, 40);
  EXPECT_EQ(r.L("Busy", 0)->text(), "40");
}

TEST(Overview, ACpuWhoseCollectorIsNotAvailableIsNeverDrawnAsBusy) {
  Rig r;
  r.s.Std.Request_Std_Request();
  r.Answer();
  // The probe: CPU 2 collector stopped (195), CPU 1 without Measure (193).
  TKavoSystemDyn d;
  TKavoDynHistory h{};
  d.CpuState = {1, 3, 5, 1};
  d.CpuShown = {10, 193, 195, 25};
  h.Busy[1][0] = 192;
  h.Busy[3][0] = 25;
  r.s.Overview.Process_System_Info_Dyn(d, h, 0);
  TKavoBarSeries top(new QCustomPlot, "Series_CpuTop", 16);
  r.s.Overview.Series_CpuTop = &top;
  for (int c = 0; c < 16; ++c) r.s.Overview.Display_Main_Cpu(c);
  EXPECT_EQ(top.Y(2), 100);
  EXPECT_EQ(top.Color(2), QColor(Qt::black));
  EXPECT_EQ(top.Y(3), 25);
  EXPECT_FALSE(top.Color(5).isValid());  // no CPU: no colour
  r.s.Overview.Display_SO_Cpu(2);
  EXPECT_EQ(r.so.Series_CPU->Y(2), 0);
  EXPECT_EQ(r.so.Series_CPU->Color(2), UT_ColorToQColor(clBtnFace));
  const char* stop = "STOP";
  const char* kinds[] = {"Busy", "Que", "Mem", "Disk"};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(r.L(kinds[k], 2)->text(), QString(QChar(stop[k])));
    EXPECT_EQ(r.L(kinds[k], 2)->property("kavoBack").toString(), "#000000");
  }
  // A not-available code is never a history value.
  EXPECT_EQ(r.s.Overview.Hist_Shown[1][0], 0);
  EXPECT_EQ(r.s.Overview.Hist_Shown[3][0], 25);
  // The next CPU entity reply glides from 0, not from the code.
  r.server.cpus[2].busy = 30;
  r.s.Std.Request_CPU_Entity(2);
  r.Answer();
  EXPECT_EQ(r.s.Std.G_CpuData[2].Busy_Prev, 0);
  EXPECT_EQ(r.s.Std.G_CpuData[2].Busy, 30);
  EXPECT_EQ(r.so.Series_CPU->Y(2), 30);
  EXPECT_EQ(UT_GetBusyColorNA(192), clBtnFace);
  EXPECT_EQ(UT_GetBusyColorNA(90), clRed);
}

TEST(Overview, CpuNumbersAboveTheTablesAreDropped) {
  Rig r;
  r.s.Std.Request_Std_Request();
  r.Answer();
  auto before = r.s.Std.G_CpuData[15].Entity;
  for (const char* cpu : {"16", "99", "AB", "-1"}) {
    QByteArray req = UT_Init_Msg(243, 202);
    memcpy(req.data() + 200, cpu, 2);
    kavo_fake::CpuEntity e;
    e.busy = 77;
    QByteArray rep = kavo_fake::Reply202(req, e);
    memcpy(rep.data() + 200, cpu, 2);
    r.s.Std.Process_Cpu_Entity(rep);
    QByteArray t = kavo_fake::Reply209(req, 5, 1, 2);
    memcpy(t.data() + 200, cpu, 2);
    r.s.Std.Process_TMF_Cpu(t);
    r.s.Std.Process_OSSCpu_Entity(t);
  }
  EXPECT_EQ(r.s.Std.G_CpuData[15].Entity, before);
  for (const CpuData_def& d : r.s.Std.G_CpuData) EXPECT_NE(d.Busy, 77);
}

TEST(Overview, ProcessListShowsTheSystemWideReplyOnly) {
  Rig r;
  r.s.Std.Request_Std_Request();
  r.Answer();
  auto* name0 = r.so.findChild<QLabel*>("SO_RzLabel_Name00");
  auto* cpupin0 = r.so.findChild<QLabel*>("SO_RzLabel_CpuPin00");
  EXPECT_EQ(name0->text(), "$KAVO");
  EXPECT_EQ(cpupin0->text(), "01,00300");
  EXPECT_EQ(r.so.findChild<QLabel*>("SO_RzLabel_Bsy00")->text(), "41.5");
  EXPECT_EQ(r.so.findChild<QLabel*>("SO_RzLabel_OBJ00")->text(), "JQKAVO  ");
  EXPECT_EQ(r.so.findChild<QLabel*>("SO_RzLabel_Name01")->text(), "$DATA");
  EXPECT_FALSE(r.so.findChild<QLabel*>("SO_RzLabel_Name02")->isHidden());
  EXPECT_TRUE(r.so.findChild<QLabel*>("SO_RzLabel_Name03")->isHidden());
  // The Top Processes screen's answer for CPU 5 leaves the list as it is.
  QByteArray req = UT_Init_Msg(248, 381);
  memcpy(req.data() + 200, "050100", 6);
  kavo_fake::TopRow other;
  other.name = "$OTHER";
  r.s.Std.Process_TP_SO(kavo_fake::Reply381(req, {other}));
  EXPECT_EQ(name0->text(), "$KAVO");
  // Hover detail of row 0.
  r.s.Overview.SO_RzLabel_CpuPinMouseEnter(0);
  EXPECT_EQ(r.so.Detail["SO_RzLabel_cpupin"]->text(), "01,00300");
  EXPECT_EQ(r.so.Detail["SO_RzLabel_Memory"]->text(), "12.5 MB");
  EXPECT_EQ(r.so.Detail["SO_RzLabel_File"]->text(), "$SYSTEM.SYSTEM.JQKAVO");
  EXPECT_EQ(r.so.SO_RzPanel_ProcDetail->property("Tag").toInt(), 0);
}

// The rows of the process list that come and go with the count of top
// processes keep their room: the others stay where they are, and the group
// is not laid out again.
TEST(Overview, ProcessRowsThatComeAndGoMoveNoOtherRow) {
  Rig r;
  auto serve = [&r](int n) {
    r.server.processes.clear();
    for (int i = 0; i < n; ++i) {
      kavo_fake::TopRow p;
      p.cpu = i % 4, p.pin = 500 + i, p.busy = 30 - i, p.name = "$P" + QByteArray::number(i), p.short_object = "BUSY";
      r.server.processes.append(p);
    }
    r.s.Std.Request_Std_Request();
    r.Answer();
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
  };
  r.so.resize(800, 490);
  r.so.show();
  serve(19);
  struct Requests : QObject {
    int n = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      n += e->type() == QEvent::LayoutRequest;
      return false;
    }
  } group;
  r.so.SO_GroupBox_Process->installEventFilter(&group);
  auto places = [&r] {
    QList<QRect> at;
    for (const auto& row : r.so.ProcRow)
      for (QLabel* l : row) at << l->geometry();
    return at;
  };
  const QList<QRect> full = places();
  for (int n : {3, 12, 19}) {
    SCOPED_TRACE(n);
    serve(n);
    for (int i = 0; i < 19; ++i) EXPECT_EQ(r.so.ProcRow[size_t(i)][1]->isHidden(), i >= n) << i;
    EXPECT_EQ(places(), full);
    EXPECT_EQ(group.n, 0);
  }
}

TEST(Overview, SystemFiguresOfTheProbeDecodeInTheSession) {
  kavo_fake::SystemDyn d;
  d.cpus = 3;
  d.tmf_count = 123456.78;  // too many digits for two decimals: none written
  d.state = {'1', '2', '5', '1', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0'};
  d.busy = {37, 0, 0, 99};
  d.highest_cpu = 3;
  d.audit_fill = 45;
  d.conn_now = 2, d.conn_max = 4, d.conn_cfg = 10;
  kavo_fake::TopRow burn;
  burn.cpu = 3, burn.pin = 44, burn.name = "$BURN", burn.busy = 97.5, burn.short_object = "BURNER", burn.cur_pri = 148;
  d.top[3] = {burn};
  QByteArray req = UT_Init_Msg(241, 207);
  req[240] = '<';
  QByteArray r = kavo_fake::Reply207(req, d);
  ASSERT_EQ(r.size(), kRec207);
  EXPECT_EQ(r.mid(245, 11), "00000123456");
  TKavoSession s;
  s.Process_System_Info_Dyn(r);
  const TKavoSystemDyn& x = s.SystemDyn();
  EXPECT_EQ(x.MaxCpu, 3);
  EXPECT_EQ(x.TmfRateText, "123456");
  EXPECT_EQ(x.TmfStateNumber, 9);
  EXPECT_EQ(x.TmfStateText, "STARTED");
  EXPECT_EQ(x.TmfPercent, 45);
  EXPECT_EQ(x.CpuState[0], 1);
  EXPECT_EQ(x.CpuState[2], 5);
  EXPECT_EQ(x.CpuBusy[0], 37);
  EXPECT_EQ(x.CpuBusy[3], 99);
  EXPECT_EQ(x.CpuShown[1], 192);
  EXPECT_EQ(x.CpuShown[2], 195);
  EXPECT_EQ(x.CpuShown[4], 191);
  EXPECT_EQ(x.ConnectionsNow, "2");
  EXPECT_EQ(x.ConnectionsHighest, "4");
  EXPECT_EQ(x.ConnectionsConfigured, "10");
  EXPECT_EQ(x.Top[3][0].Cpu(), 3);
  EXPECT_EQ(x.Top[3][0].Pin(), 44);
  EXPECT_EQ(x.Top[3][0].Name(), "$BURN");
  EXPECT_EQ(x.Top[3][0].Busy(), "097.5");
  EXPECT_EQ(x.Top[3][0].Object(), "BURNER");
  EXPECT_EQ(x.Top[3][0].Priority(), 148);
  EXPECT_EQ(s.History().Busy[3][0], 99);
}

}  // namespace

namespace {

// Before the server's first whole interval a running CPU comes with zeros and
// no collection time: every busy figure reads "not available", never 0 %.
TEST(Overview, NoFiguresBeforeTheServersFirstIntervalReadNotAvailable) {
  Rig r;
  TKavoSession session;
  r.s.Std.CpuHasFigures = [&session](int cpu) { session.NoteCpuFigures(cpu); };
  TKavoBarSeries top(new QCustomPlot, "Series_CpuTop", 16);
  r.s.Overview.Series_CpuTop = &top;
  for (auto& c : r.server.cpus) c.sample_time.clear();
  kavo_fake::SystemDyn d;
  d.cpus = 4;
  d.highest_cpu = 3;
  for (int c = 0; c < 4; ++c) d.state[size_t(c)] = '1';
  QByteArray req = UT_Init_Msg(241, 207);
  req[240] = '<';
  auto probe = [&] {
    session.Process_System_Info_Dyn(kavo_fake::Reply207(req, d));
    r.s.Overview.Process_System_Info_Dyn(session.SystemDyn(), session.History(), 0);
  };
  const QString face = UT_ColorToQColor(clBtnFace).name();
  r.s.Std.Request_Std_Request();
  r.Answer();
  probe();
  const char* kinds[] = {"Busy", "Que", "Mem", "Disk"};
  for (int c = 0; c < 4; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(session.SystemDyn().CpuShown[size_t(c)], 191);
    EXPECT_EQ(session.History().Busy[size_t(c)][0], 191);
    for (const char* k : kinds) {
      EXPECT_EQ(r.L(k, c)->text(), "n/a");
      EXPECT_EQ(r.L(k, c)->property("kavoBack").toString(), face);
    }
    EXPECT_EQ(r.so.Series_CPU->Color(c), UT_ColorToQColor(clBtnFace));
    EXPECT_EQ(top.Color(c), UT_ColorToQColor(clBtnFace));
    EXPECT_EQ(r.s.Overview.Hist_Shown[size_t(c)][0], 0);
  }
  // The gauges hold no value (no "0%"), the CPU pages read "n/a".
  EXPECT_EQ(r.so.SO_Gauge_SystemBusy->text(), "");
  EXPECT_EQ(static_cast<QProgressBar*>(r.s.Std.G_CpuData[1].Controls[9])->text(), "");
  EXPECT_EQ(r.cpus.findChild<QLabel*>("CS_RzLabel_Idle01")->text(), "n/a");

  // The first interval: CPU 0 idle (a real 0), CPU 1 at 40 %; CPU 2 has had
  // its first collection only; CPU 3 shows up first in the probe.
  r.server.cpus[0].sample_time = r.server.cpus[1].sample_time = "20240101000010";
  r.server.cpus[0].busy = 0;
  r.server.cpus[0].idle = 100;
  r.server.cpus[1].busy = d.busy[1] = 40;
  r.server.cpus[1].idle = 60;
  // CPU 2's first collection: a time, but no interval behind it yet.
  r.server.cpus[2].sample_time = "20240101000005";
  r.server.cpus[2].idle = 0;
  r.server.cpus[2].busy = 0;
  d.busy[3] = 7;
  r.s.Std.Request_Std_Request();
  r.Answer();
  probe();
  EXPECT_EQ(r.L("Busy", 0)->text(), "0");
  EXPECT_EQ(r.L("Busy", 0)->property("kavoBack").toString(), "#00ff00");
  EXPECT_EQ(r.L("Busy", 1)->text(), "40");
  EXPECT_EQ(r.L("Busy", 2)->text(), "n/a");
  EXPECT_EQ(session.SystemDyn().CpuShown[0], 0);
  EXPECT_EQ(session.SystemDyn().CpuShown[2], 191);
  EXPECT_EQ(session.SystemDyn().CpuShown[3], 7);
  EXPECT_EQ(top.Color(0), QColor(0, 255, 0));
  EXPECT_EQ(top.Color(2), UT_ColorToQColor(clBtnFace));
  EXPECT_EQ(r.so.SO_Gauge_SystemBusy->value(), 16);  // (0 + 40 + 7) / 3, CPU 2 left out
  // A change of system forgets what has come.
  session.Reset_System_Figures();
  probe();
  EXPECT_EQ(session.SystemDyn().CpuShown[0], 191);
}

}  // namespace
