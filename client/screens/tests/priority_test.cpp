// The priority charts: one 213 per CPU on its own slot and one for the
// per-priority CPU, the high/low split at the spin edit's priority, the
// per-priority chart and its detail panel, and the cumulative lines and
// colour map of "Charts 2".
#include <gtest/gtest.h>

#include <QApplication>
#include <qcustomplot.h>

#include "client/net/kavo_wire.h"
#include "client/screens/kavo_chart3d.h"
#include "client/screens/kavo_screens.h"
#include "testing/fakeserver/kavo_fake_replies.h"
#include "testing/fakeserver/kavo_fake_server.h"

namespace {

struct CpbRig {
  TKavoMsgCtrl mc;
  TFrOverview so;
  TFrCpus cpus;
  TFrProcesses procs;
  TKavoScreens s{mc, &so, &cpus, &procs};
  QList<QByteArray> sent;
  int highest = 2;
  CpbRig() {
    mc.SetSender([this](const QByteArray& m) {
      sent << m;
      return true;
    });
    s.Std.HighestCpu = [this] { return highest; };
    for (int c = 0; c <= highest; ++c) s.Std.G_CpuData[size_t(c)].State = 1;
  }
  TKavoPriorityChartsScreen& P() { return s.Priority; }
  TFrCpb& F() { return *s.CpbFrame; }
  QList<QByteArray> Sent213() const {
    QList<QByteArray> out;
    for (const QByteArray& m : sent)
      if (m.mid(kavo::kHdrSubMsgNbr, 6).toInt() == 213) out << m;
    return out;
  }
  // The request of a CPU's per-CPU slot (the last one sent for it).
  QByteArray RequestOf(const QString& key) const {
    const QString id = s.Std.RequestIds->value(key);
    for (auto it = sent.rbegin(); it != sent.rend(); ++it)
      if (QString::fromLatin1(it->mid(kavo::kHdrRequestContext, 20)) == id) return *it;
    return {};
  }
  // A 213 answer to that request: busy percent per priority.
  void Answer(const QString& key, int cpu, const std::map<int, double>& busy, char error = '0') {
    kavo_fake::PriorityBusy p;
    p.cpu = cpu;
    for (auto [pri, b] : busy) {
      p.rows[size_t(pri)].busy = b;
      p.rows[size_t(pri)].count = pri % 7 + 1;
      p.rows[size_t(pri)].ready = pri % 3;
      p.rows[size_t(pri)].faults = pri % 5;
    }
    QByteArray r = kavo_fake::Reply213(RequestOf(key), p);
    r[kavo::kHdrErrorIndicator] = error;
    mc.Route_Msg(r);
  }
};

QString NN(int c) { return QString::asprintf("%02d", c); }

}  // namespace

TEST(PriorityCharts, OneRequestPerCpuOnItsOwnSlotAndLeavingEndsThemAll) {
  CpbRig r;
  r.P().Enter(11);
  QList<QByteArray> m = r.Sent213();
  ASSERT_EQ(m.size(), r.highest + 2);  // the per-priority CPU and one per CPU
  QSet<QString> ids;
  for (int c = 0; c <= r.highest; ++c) {
    QByteArray q = r.RequestOf("CPB" + NN(c));
    ASSERT_EQ(q.size(), 243);
    EXPECT_EQ(q.mid(200, 2), NN(c).toLatin1());
    EXPECT_EQ(q[242], '<');
    ids.insert(r.s.Std.RequestIds->value("CPB" + NN(c)));
  }
  EXPECT_EQ(ids.size(), r.highest + 1);
  EXPECT_EQ(r.RequestOf("CPB_ProcPri").mid(200, 2), "00");
  const QString pp = r.s.Std.RequestIds->value("CPB_ProcPri");
  r.P().Leave(11);
  for (int c = 0; c <= r.highest; ++c) EXPECT_EQ(r.mc.SlotIndex(r.s.Std.RequestIds->value("CPB" + NN(c))), -1);
  EXPECT_EQ(r.mc.SlotIndex(pp), -1);
}

TEST(PriorityCharts, HighLowBarsSplitAtTheSpinEditsPriorityWithoutANewRequest) {
  CpbRig r;
  r.P().Enter(11);
  // 30 % at 200, 20.49 % at 100 (20), 0.49 % at 50 (0), 0.50 % at 1 (1).
  r.Answer("CPB01", 1, {{200, 30.0}, {100, 20.49}, {50, 0.49}, {1, 0.50}});
  TFrCpb& f = r.F();
  struct Case {
    int p;
    double hi, lo;
  } const cases[] = {{150, 30, 21}, {101, 30, 21}, {100, 50, 1}, {1, 51, 0}, {255, 0, 51}, {201, 0, 51}, {200, 30, 21}};
  const int requests = int(r.sent.size());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.p);
    f.CPB_RzSpinEdit_Pri->setValue(c.p);
    EXPECT_EQ(f.CPB_Series_Hi->Y(1), c.hi);
    EXPECT_EQ(f.CPB_Series_Lo->Y(1), c.lo);
    EXPECT_EQ(f.CPB_Series_Lo->Color(1).isValid(), c.lo != 0);  // a null point when nothing is below
    EXPECT_EQ(f.CPB_RzGroupBox_1->title(),
              "CPU Busy with Processes Priority " + QString::number(c.p) + " and above");
  }
  EXPECT_EQ(int(r.sent.size()), requests);
  // The bright colour follows the high part, the light one the total.
  f.CPB_RzSpinEdit_Pri->setValue(150);
  EXPECT_EQ(f.CPB_Series_Hi->Color(1), UT_ColorToQColor(UT_GetBusyColor(30)));
  EXPECT_EQ(f.CPB_Series_Lo->Color(1), UT_ColorToQColor(UT_GetBusyColorLite(51)));
}

TEST(PriorityCharts, AnErrorBlockLeavesThatCpusBarsWhileTheOthersUpdate) {
  CpbRig r;
  r.P().Enter(11);
  r.Answer("CPB00", 0, {{200, 10}});
  r.Answer("CPB01", 1, {{200, 40}});
  r.Answer("CPB00", 0, {{200, 60}}, '2');
  r.Answer("CPB01", 1, {{200, 70}});
  EXPECT_EQ(r.F().CPB_Series_Hi->Y(0), 10);
  EXPECT_EQ(r.F().CPB_Series_Hi->Y(1), 70);
  // The slot of the failed CPU lives on (re-sent on error).
  EXPECT_NE(r.mc.SlotIndex(r.s.Std.RequestIds->value("CPB00")), -1);
}

TEST(PriorityCharts, ACpuNumberOutsideTheTablesIsDropped) {
  CpbRig r;
  r.P().Enter(11);
  r.Answer("CPB02", 16, {{200, 90}});
  r.Answer("CPB02", 99, {{200, 90}});
  for (int c = 0; c < 16; ++c) EXPECT_EQ(r.P().Replies[size_t(c)], 0) << c;
}

TEST(PriorityCharts, PerPriorityChartGaugeAndDetailPanel) {
  CpbRig r;
  r.P().Enter(11);
  r.Answer("CPB_ProcPri", 0, {{0, 5}, {150, 12.5}, {151, 40.49}, {255, 1.0}});
  TFrCpb& f = r.F();
  EXPECT_EQ(f.CPB_Series_ProcPri->Y(150), 13);
  EXPECT_EQ(f.CPB_Series_ProcPri->Y(151), 40);
  EXPECT_EQ(f.CPB_Gauge_CpuPri->value(), 59);  // (500 + 1250 + 4049 + 100 + 50) div 100
  r.P().CPB_Chart_ProcPriClickSeries(150);
  auto& c = f.CPB_Panel_Pri_Cell;
  EXPECT_EQ(c[1][0]->text(), "150");
  EXPECT_EQ(c[1][1]->text(), "13");
  EXPECT_EQ(c[1][2]->text(), QString::number(150 % 7 + 1));
  EXPECT_EQ(c[0][0]->text(), "151");
  EXPECT_EQ(c[0][1]->text(), "41 ");  // (4049 + 100 + 50) div 100
  EXPECT_EQ(c[2][0]->text(), "149");
  EXPECT_EQ(c[2][1]->text(), "5 ");
  // Priority 0: the low row covers nothing.
  r.P().CPB_Chart_ProcPriClickSeries(0);
  EXPECT_EQ(c[2][0]->text(), "-1");
  for (int k = 1; k < 5; ++k) EXPECT_EQ(c[2][k]->text(), "0 ");
  r.P().CPB_Chart_ProcPriMouseUp();
  EXPECT_TRUE(f.CPB_Panel_Pri->isHidden());
  // Another CPU: its own request, the old bars gone until it answers.
  const int before = int(r.Sent213().size());
  f.CPB_RadioButton_ProcPri[2]->click();
  EXPECT_EQ(int(r.Sent213().size()), before + 1);
  EXPECT_EQ(r.RequestOf("CPB_ProcPri").mid(200, 2), "02");
  EXPECT_EQ(f.CPB_Series_ProcPri->Y(150), 0);
  // A late answer for CPU 0 draws nothing.
  r.Answer("CPB_ProcPri", 0, {{150, 50}});
  EXPECT_EQ(f.CPB_Series_ProcPri->Y(150), 0);
}

TEST(PriorityCharts, ChartsTwoDrawsTheCheckedRunningCpusOnly) {
  CpbRig r;
  r.s.Std.G_CpuData[2].State = 3;  // no Measure
  r.P().Enter(12);
  r.Answer("CPB00", 0, {{10, 5}, {200, 20}});
  r.Answer("CPB01", 1, {{100, 30}});
  r.Answer("CPB02", 2, {{100, 30}});
  TFrCpb& f = r.F();
  QStringList line0 = f.CPB_Chart_All_2D->property("kavoSeries_2dCpu00").toString().split(',');
  ASSERT_EQ(line0.size(), 255);
  EXPECT_EQ(line0[0], "25");     // priority 1 and above
  EXPECT_EQ(line0[10], "20");    // priority 11 and above
  EXPECT_EQ(line0[199], "20");   // 200 and above
  EXPECT_EQ(line0[200], "0");    // 201 and above
  // The surface: CPU 0's ridge at 0 - 0.3 and 0 + 0.3, the same totals.
  TKavo3DSeries* all0 = f.CPB_Chart_All->Series(0);
  ASSERT_EQ(all0->objectName(), "CPB_Series_All00");
  ASSERT_EQ(all0->Rows(), 2);
  ASSERT_EQ(all0->Columns(), 255);
  EXPECT_EQ(all0->Zs(), "-0.3,0.3");
  EXPECT_EQ(all0->X[9], 10);
  EXPECT_EQ(all0->Y[0][9], 25);
  EXPECT_EQ(all0->Y[1][200], 0);
  EXPECT_EQ(all0->ColorName(), UT_ColorToQColor(r.s.Std.Cpu_Colors[0]).name());
  EXPECT_EQ(f.CPB_Chart_All->FlatMap()->data()->cell(9, 0), 25);
  EXPECT_FALSE(f.CPB_Chart_All->Series(2)->Drawn());
  EXPECT_TRUE(f.CPB_Chart_All_2D->property("kavoSeries_2dCpu02").toString().isEmpty());
  EXPECT_TRUE(f.CPB_CheckBox[2]->isHidden());
  EXPECT_FALSE(f.CPB_RadioButton_ProcPri[2]->isEnabled());
  // "All" off: the CPU boxes can be chosen; an unchecked CPU leaves both charts.
  f.CPB_CheckBox_All->click();
  EXPECT_TRUE(f.CPB_CheckBox[1]->isEnabled());
  EXPECT_TRUE(f.CPB_Chart_All_2D->property("kavoSeries_2dCpu01").toString().isEmpty());
  f.CPB_CheckBox[1]->click();
  EXPECT_FALSE(f.CPB_Chart_All_2D->property("kavoSeries_2dCpu01").toString().isEmpty());
  EXPECT_TRUE(f.CPB_Chart_All->Series(1)->Drawn());
  EXPECT_FALSE(f.CPB_Chart_All->Series(0)->Drawn());
  // The held-button text of a line point is plain.
  r.P().CPB_Chart_All_2DClickSeries(1, 99);
  EXPECT_EQ(f.CPB_RzPanel_Hint2->textFormat(), Qt::PlainText);
  EXPECT_EQ(f.CPB_RzPanel_Hint2->text(),
            "CPU 1 reported it was 30% busy with Processes running at Priority 100 and above");
}
