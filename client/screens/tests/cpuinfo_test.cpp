// The CPU Info grid of the CPU pages, filled from each CPU's stored CPU
// entity reply as the standard requests receive them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <algorithm>
#include <cmath>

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
    // Every row is shown, CPU 0's (the frame's first data row) among them.
    EXPECT_GT(g->RowHeights(cpu + 1), 0) << "cpu " << cpu;
    EXPECT_GT(g->rowHeight(cpu), 0) << "cpu " << cpu;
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

// The CPU Summary's "All" row, the state words of a CPU that is not
// running, the memory error colours and the PCBs/TLEs totals.
TEST(CpuPages, AllRowTotalsStateWordsAndColours) {
  CiRig r;
  auto entity = [&](int cpu, char state, int idle, int busy) {
    QByteArray req = UT_Init_Msg(243, 202);
    memcpy(req.data() + 200, QByteArray::number(cpu).rightJustified(2, '0').constData(), 2);
    kavo_fake::CpuEntity e;
    e.cpu = cpu;
    e.state = state;
    e.idle = idle;
    e.busy = busy;
    e.irupt = 1;
    e.created = 10 + cpu;
    e.deleted = 1000 * (cpu + 1);
    e.corr_errors = cpu == 0 ? 3 : 0;
    e.uncorr_errors = cpu == 1 ? 2 : 0;
    e.low_pcb = {50, 20 + cpu, 30, cpu == 1 ? 4 : 0};
    e.high_pcb = {60, 5, 40, 0};
    e.tle = {900, 100 + cpu, 2000, 0};
    return kavo_fake::Reply202(req, e);
  };
  // Idle 40 and 45 average to 42 (a half rounds to the even neighbour);
  // CPU 2 has no Measure and is left out.
  r.s.Std.Process_Cpu_Entity(entity(0, '1', 40, 60));
  r.s.Std.Process_Cpu_Entity(entity(1, '1', 45, 55));
  r.s.Std.Process_Cpu_Entity(entity(2, '3', 0, 0));
  ASSERT_EQ(r.s.Std.G_CpuData[2].State, 3);
  auto& t = r.cpus.Totals;
  EXPECT_EQ(t["CS_RzLabel_CpuAll"]->text(), "All");
  EXPECT_EQ(t["CS_RzLabel_Idle16"]->text(), "42");
  EXPECT_EQ(t["CS_RzLabel_PCreate16"]->text(), "21");
  EXPECT_EQ(t["CS_RzLabel_PDelete16"]->text(), "3,000");
  EXPECT_EQ(r.cpus.CS_Gauge16->value(), 58);  // 57.5 to the even 58
  EXPECT_EQ(r.so.SO_Gauge_SystemBusy->value(), 58);
  EXPECT_EQ(r.cpus.CS_Gauge16->property("kavoColor").toString(),
            UT_ColorToQColor(UT_GetBusyColor(58)).name());
  // CPU 2: its type and physical-memory labels tell the state, the rest hidden.
  auto slot = [&](int cpu, int s) { return r.s.Std.G_CpuData[size_t(cpu)].Controls[size_t(s)]; };
  EXPECT_EQ(static_cast<QLabel*>(slot(2, 1))->text(), "MEAS");
  EXPECT_EQ(static_cast<QLabel*>(slot(2, 18))->text(), "MEASURE");
  EXPECT_EQ(slot(2, 1)->property("kavoBack").toString(), "#000000");
  EXPECT_TRUE(slot(2, 1)->toolTip().startsWith("Measure Subsystem Not Available"));
  EXPECT_TRUE(slot(2, 2)->isHidden());
  EXPECT_TRUE(slot(2, 9)->isHidden());
  EXPECT_FALSE(slot(2, 0)->isHidden());
  // Memory errors: correctable on yellow, uncorrectable on red; failed PCBs on red.
  EXPECT_EQ(static_cast<QLabel*>(slot(0, 25))->text(), "3");
  EXPECT_EQ(slot(0, 25)->property("kavoBack").toString(), UT_ColorToQColor(clYellow).name());
  EXPECT_EQ(slot(1, 25)->property("kavoBack").toString(), UT_ColorToQColor(clBtnFace).name());
  EXPECT_EQ(slot(1, 26)->property("kavoBack").toString(), UT_ColorToQColor(clRed).name());
  EXPECT_EQ(slot(1, 34)->property("kavoBack").toString(), UT_ColorToQColor(clRed).name());
  EXPECT_EQ(slot(0, 34)->property("kavoBack").toString(), UT_ColorToQColor(clBtnFace).name());
  // PCBs/TLEs totals over the running CPUs: low 20 + 21, high 5 + 5, TLEs 100 + 101.
  EXPECT_EQ(static_cast<QLabel*>(slot(1, 30))->text(), "26");
  EXPECT_EQ(t["PT_RzLabel_LoPCB"]->text(), "41 ");
  EXPECT_EQ(t["PT_RzLabel_HiPCB"]->text(), "10 ");
  EXPECT_EQ(t["PT_RzLabel_PCB"]->text(), "51 ");
  EXPECT_EQ(t["PT_RzLabel_TLE"]->text(), "201 ");
  // Cache and physical I/Os of 0: total 0, cache percent 0.
  EXPECT_EQ(static_cast<QLabel*>(slot(0, 12))->text(), "0");
  EXPECT_EQ(static_cast<QLabel*>(slot(0, 15))->text(), "0");
  // The clear of a change of system empties the "All" row.
  r.s.Cpus.Clear("CS", {});
  EXPECT_TRUE(t["CS_RzLabel_Idle16"]->text().isEmpty());
  EXPECT_EQ(r.cpus.CS_Gauge16->value(), 0);
}

// Figures the server leaves blank (the host has no counterpart of them: the
// PCBs, the TLEs, a CPU queue the host does not measure) stay blank on the
// PCBs/TLEs page, in its totals and in the overview's Que row, never 0.
TEST(CpuPages, FiguresTheServerLeavesBlankStayBlank) {
  CiRig r;
  for (int cpu = 0; cpu <= 1; ++cpu) {
    QByteArray rep = r.Entity(cpu);
    rep.replace(418, 60, QByteArray(60, ' '));  // low and high PCBs, TLEs
    rep.replace(267, 3, "   ");
    rep.replace(1930, 6, QByteArray(6, ' '));
    r.s.Std.Process_Cpu_Entity(rep);
  }
  auto label = [&](int cpu, int s) { return static_cast<QLabel*>(r.s.Std.G_CpuData[size_t(cpu)].Controls[size_t(s)]); };
  for (int cpu = 0; cpu <= 1; ++cpu) {
    SCOPED_TRACE(cpu);
    for (int s = 30; s <= 42; ++s) EXPECT_EQ(label(cpu, s)->text(), "") << "PCBs/TLEs slot " << s;
    EXPECT_EQ(label(cpu, 10)->text(), "") << "CPU queue average";
    EXPECT_EQ(r.so.SO_RzLabel_Que[size_t(cpu)]->text(), "") << "the overview's Que";
  }
  auto& t = r.cpus.Totals;
  for (const char* name : {"PT_RzLabel_LoPCB", "PT_RzLabel_HiPCB", "PT_RzLabel_PCB", "PT_RzLabel_TLE"})
    EXPECT_EQ(t[name]->text(), "") << name;
  // A measured queue of 2.5 shows as 2 on the overview.
  QByteArray rep = r.Entity(0);
  rep.replace(1930, 6, "002.50");
  r.s.Std.Process_Cpu_Entity(rep);
  EXPECT_EQ(r.so.SO_RzLabel_Que[0]->text(), "2");
}

// A CPU page that does not show takes no figures, nor its totals; when it
// shows (or the hook reads it: Settle) it has every CPU's figures and the
// totals as a page shown all along has them (the overview's gauge follows
// every reply), and CPU Info the row each CPU kept from its last reply
// while it ran.
TEST(CpuPages, AHiddenPageHasTheCurrentFiguresWhenItShows) {
  CiRig hidden, shown;
  int page = 6;
  hidden.s.Cpus.PageShown = [&page](int p) { return p == page; };
  for (const QByteArray& rep : {hidden.Entity(0), hidden.Entity(1), hidden.Entity(2), hidden.Entity(1, '3')})
    for (CiRig* r : {&hidden, &shown}) r->s.Std.Process_Cpu_Entity(rep);
  auto slot = [](CiRig& r, int cpu, int s) { return r.s.Std.G_CpuData[size_t(cpu)].Controls[size_t(s)]; };
  auto text = [&slot](CiRig& r, int cpu, int s) {
    // What a hidden label holds does not show.
    QWidget* w = slot(r, cpu, s);
    if (w->isHidden()) return std::string("hidden");
    auto* l = qobject_cast<QLabel*>(w);
    return ((l ? l->text() : QString::number(static_cast<QProgressBar*>(w)->value())) + "|" +
            w->property("kavoBack").toString() + "|" + w->property("kavoFore").toString() + "|" + w->toolTip())
        .toStdString();
  };
  auto same = [&](int first, int end) {
    for (int cpu = 0; cpu <= 2; ++cpu)
      for (int s = first; s < end; ++s) EXPECT_EQ(text(hidden, cpu, s), text(shown, cpu, s)) << cpu << " slot " << s;
  };
  EXPECT_NE(text(hidden, 0, 2), text(shown, 0, 2));
  EXPECT_NE(text(hidden, 1, 1), text(shown, 1, 1));  // CPU 1's state word
  EXPECT_EQ(hidden.Grid()->Cells(1, 2), "");
  auto total = [](CiRig& r, const char* n) { return r.cpus.Totals[n]->text().toStdString(); };
  for (const char* n : {"CS_RzLabel_Idle16", "CS_RzLabel_PCreate16", "PT_RzLabel_TLE"}) {
    EXPECT_EQ(total(hidden, n), "") << n;
    EXPECT_NE(total(shown, n), "") << n;
  }
  EXPECT_EQ(hidden.so.SO_Gauge_SystemBusy->value(), shown.so.SO_Gauge_SystemBusy->value());
  EXPECT_EQ(hidden.so.SO_Gauge_SystemBusy->property("kavoColor"), shown.so.SO_Gauge_SystemBusy->property("kavoColor"));
  // Each page as it shows; the pages not shown yet still wait.
  page = 7;
  hidden.s.Cpus.Enter(7);
  same(0, 17);
  EXPECT_NE(text(hidden, 0, 19), text(shown, 0, 19));
  for (const char* n : {"CS_RzLabel_Idle16", "CS_RzLabel_PCreate16"}) EXPECT_EQ(total(hidden, n), total(shown, n)) << n;
  EXPECT_EQ(hidden.cpus.CS_Gauge16->value(), shown.cpus.CS_Gauge16->value());
  EXPECT_EQ(total(hidden, "PT_RzLabel_TLE"), "");
  page = 8;
  hidden.s.Cpus.Enter(8);
  same(17, 29);
  EXPECT_NE(text(hidden, 0, 31), text(shown, 0, 31));
  page = 9;
  hidden.s.Cpus.Enter(9);
  same(29, 43);
  for (const char* n : {"PT_RzLabel_LoPCB", "PT_RzLabel_PCB", "PT_RzLabel_TLE"})
    EXPECT_EQ(total(hidden, n), total(shown, n)) << n;
  page = 10;
  hidden.s.Cpus.Enter(10);
  TKavoGrid *a = hidden.Grid(), *b = shown.Grid();
  ASSERT_EQ(a->RowCount(), b->RowCount());
  EXPECT_EQ(a->Cells(1, 2), "CPU-1");  // its row from the reply before it stopped
  for (int row = 1; row < b->RowCount(); ++row)
    for (int col = 0; col < b->ColCount(); ++col) EXPECT_EQ(a->Cells(col, row), b->Cells(col, row)) << col << "," << row;
  // Shown, a page takes each reply at once.
  page = 7;
  hidden.s.Std.Process_Cpu_Entity(hidden.Entity(0, '3'));
  shown.s.Std.Process_Cpu_Entity(shown.Entity(0, '3'));
  same(0, 17);
  // With none of them shown, what the hook reads after Settle is what shows.
  page = 6;
  for (CiRig* r : {&hidden, &shown}) r->s.Std.Process_Cpu_Entity(r->Entity(1));
  hidden.s.Cpus.Settle();
  same(0, 43);
  for (const char* n : {"CS_RzLabel_Idle16", "CS_RzLabel_PCreate16", "PT_RzLabel_TLE", "PT_RzLabel_PCB"})
    EXPECT_EQ(total(hidden, n), total(shown, n)) << n;
}

// A busy gauge's figure is drawn over its coloured bar in the palette's
// highlighted text: it reads on every threshold colour (white on the yellow
// bar of 86 % had a contrast of 1.07, on the lime one 1.37).
TEST(CpuPages, BusyGaugeFiguresReadOnTheirBarColours) {
  auto luminance = [](const QColor& c) {
    auto lin = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
  };
  auto contrast = [&](const QColor& a, const QColor& b) {
    const double x = luminance(a), y = luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
  };
  for (int busy : {40, 86, 97}) {
    SCOPED_TRACE(busy);
    CiRig r;
    QByteArray req = UT_Init_Msg(243, 202);
    memcpy(req.data() + 200, "00", 2);
    kavo_fake::CpuEntity e;
    e.cpu = 0;
    e.state = '1';
    e.idle = 100 - busy;
    e.busy = busy;
    r.s.Std.Process_Cpu_Entity(kavo_fake::Reply202(req, e));
    auto* cpu0 = static_cast<QProgressBar*>(r.s.Std.G_CpuData[0].Controls[9]);
    for (QProgressBar* g : {cpu0, r.cpus.CS_Gauge16, r.so.SO_Gauge_SystemBusy}) {
      SCOPED_TRACE(g->objectName().toStdString());
      ASSERT_EQ(g->value(), busy);
      const QColor bar = g->palette().color(QPalette::Highlight);
      EXPECT_EQ(bar.name(), UT_ColorToQColor(UT_GetBusyColor(busy)).name());
      EXPECT_GE(contrast(bar, g->palette().color(QPalette::HighlightedText)), 4.5);
    }
  }
}
