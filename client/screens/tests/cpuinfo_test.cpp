// The CPU Info grid of the CPU pages, filled from each CPU's stored CPU
// entity reply as the standard requests receive them.
#include <gtest/gtest.h>

#include <QApplication>

#include "client/grid/kavo_format.h"
#include "client/net/kavo_wire.h"
#include "client/screens/kavo_screens.h"
#include "client/views/kavo_views.h"
#include "server/wire/layouts/wire_layouts.h"
#include "testing/fakeserver/kavo_fake_server.h"

namespace {

struct CiRig {
  TKavoMsgCtrl mc;
  TFrOverview so;
  TFrCpus cpus;
  TFrProcesses procs;
  TKavoScreens s{mc, &so, &cpus, &procs};
  QWidget page;
  std::unique_ptr<TKavoViews> views;
  int highest = 2;
  CiRig() {
    mc.SetSender([](const QByteArray&) { return true; });
    s.Std.HighestCpu = [this] { return highest; };
    KavoViewEnv env;
    env.Owner = &page;
    views = std::make_unique<TKavoViews>(env);
    views->Init_Grids();
    s.Cpus.Views = views.get();
  }
  TKavoGrid* Grid() { return views->Frame("CI")->Grid; }
  QByteArray Entity(int cpu, char state = '1') {
    QByteArray req = UT_Init_Msg(243, 202);
    memcpy(req.data() + 200, QByteArray::number(cpu).rightJustified(2, '0').constData(), 2);
    kavo_fake::CpuEntity e;
    e.cpu = cpu;
    e.state = state;
    e.name = "CPU-" + QByteArray::number(cpu);
    e.type_nbr = 10 + cpu;
    e.loads = 1000 + cpu;
    e.times = {90061, 3600, 86000, 5};
    e.clock_res = 1.5;
    e.load_time = "20231130101112";
    e.sample_time = QString("2024010203040%1").arg(cpu);
    return kavo_fake::Reply202(req, e);
  }
};

}  // namespace

TEST(CpuInfo, OneRowPerCpuOfTheSystemFromItsStoredReply) {
  CiRig r;
  for (int cpu = 0; cpu <= r.highest; ++cpu) r.s.Std.Process_Cpu_Entity(r.Entity(cpu));
  TKavoGrid* g = r.Grid();
  ASSERT_EQ(g->RowCount(), r.highest + 2);  // the header and one row per CPU, none beyond
  const KavoKindRow* k = KavoKindOf("CI");
  ASSERT_NE(k, nullptr);
  for (int cpu = 0; cpu <= r.highest; ++cpu) {
    const QByteArray& rep = r.s.Std.G_CpuData[size_t(cpu)].Entity;
    EXPECT_EQ(g->Cells(0, cpu + 1), QString::number(cpu));
    EXPECT_EQ(g->Cells(1, cpu + 1), "CPU-" + QString::number(cpu));
    EXPECT_EQ(g->Cells(2, cpu + 1), QString::number(10 + cpu));
    EXPECT_EQ(g->Cells(5, cpu + 1), QString("1,00%1").arg(cpu));
    EXPECT_EQ(g->Cells(16, cpu + 1), "2023/11/30 10:11:12");
    EXPECT_EQ(g->Cells(15, cpu + 1), QString("03:04:0%1.000000").arg(cpu));
    // Every column is its field of that CPU's reply, shown by the column's format.
    for (const KavoColumnRow& c : k->Columns) {
      if (c.Shown == KavoShown::None) continue;
      const QString raw = QString::fromLatin1(rep.mid(c.Offset, c.Width));
      QString want = raw;
      if (c.Shown == KavoShown::DateTime20) want = raw.startsWith(' ') ? QString() : raw.left(14);
      if (c.Shown == KavoShown::TimeExact20) want = raw.startsWith(' ') ? QString() : raw.mid(8, 12);
      EXPECT_EQ(g->Cells(c.Col, cpu + 1), KavoGridFormatCell(g, c.Format, c.Header, want))
          << "cpu " << cpu << " column " << c.Header;
    }
  }
}

TEST(CpuInfo, ADownCpuKeepsItsNumberAndNoNewFigures) {
  CiRig r;
  r.s.Std.Process_Cpu_Entity(r.Entity(0));
  r.s.Std.Process_Cpu_Entity(r.Entity(1, '0'));
  TKavoGrid* g = r.Grid();
  EXPECT_EQ(g->Cells(0, 2), "1");
  EXPECT_EQ(g->Cells(1, 2), "");
  EXPECT_EQ(g->Cells(1, 1), "CPU-0");
}
