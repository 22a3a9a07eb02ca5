// The built KAVO program against the fake server: the overview's CPU labels
// and process rows and the Top Processes grid read through the automation
// hook.
#include <gtest/gtest.h>

#include <QProcess>
#include <algorithm>
#include <array>
#include <QTemporaryDir>

#include "client/net/kavo_wire.h"
#include "client/screens/tests/kavo_program.h"
#include "testing/fakeserver/kavo_fake_server.h"

namespace {

QString Ask(const QString& sock, const QString& line) { return KavoAsk(sock, line); }
// Polls until `ok` accepts an answer. It asserts nothing itself, so callers compare the returned
// string again, and a wait that fails shows up as a mismatch there.
QString AskUntil(const QString& sock, const QString& line, const std::function<bool(const QString&)>& ok) {
  return KavoAskUntil(sock, line, 30000, ok);
}

TEST(Program, OverviewAndTopProcessesReadThroughTheHook) {
  TKavoFakeServer server;
  ASSERT_TRUE(server.Listen());
  server.model_207 = true;
  server.max_cpu = 3;
  server.cpus[1].busy = 85;
  // The CPU's state and its zero load are set together: the label must then spell S rather than 0,
  // the overview bar reads 0 and the title box chart reads 100 for this same CPU.
  server.cpus[2].state = '5';  // collector stopped
  server.cpus[2].busy = 0;
  kavo_fake::TopRow burn;
  burn.cpu = 3, burn.pin = 4242, burn.name = "$BURN", burn.busy = 99.5, burn.short_object = "BURNER";
  burn.object = "$SYSTEM.SYSTEM.BURNER";
  burn.cur_pri = burn.init_pri = 140;
  // At 99.5 this row is the busiest, so it must come out as row 00 of the overview and push $KAVO
  // to row 01.
  server.processes.prepend(burn);
  for (int k = 0; k < 4; ++k) {
    // The last two values always add up to the first: 2500 + 1596 for CPU 0, 3400 + 696 for CPU 3,
    // both 4096.
    server.cpus[size_t(k)].vm = {4096, 3000, 2500 + 300LL * k, 1596 - 300LL * k};
    server.cpus[size_t(k)].dispatch = 1200 + 400 * k;
    // A CPU has no entry towards itself. For k = 1 the first values are 200, 220 and 230 for CPUs
    // 0, 2 and 3, which is why the SNet01 series is expected to read 200,0,220,230.
    for (int o = 0; o < 4; ++o)
      if (o != k) server.cpus[size_t(k)].snet[size_t(o)] = {100 * (k + 1) + 10 * o, 50, 4096, 2048};
  }

  QTemporaryDir d;
  QString sock;
  // Declared after the server and the directory, so it is destroyed before either of them.
  QProcess p;
  ASSERT_TRUE(KavoStart(p, d.path(), server.Port(), "FAKE1", &sock));

  // `want` is copied into the returned predicate because the reference parameter is gone by the
  // time the predicate is called.
  auto is = [](const QString& want) { return [want](const QString& a) { return a == want; }; };
  EXPECT_EQ(AskUntil(sock, "get SO_RzLabel_Busy01 text", is("ok 85")), "ok 85");
  EXPECT_EQ(Ask(sock, "get SO_RzLabel_Busy01 kavoBack"), "ok #ffff00");
  EXPECT_EQ(Ask(sock, "get SO_RzLabel_Busy00 text"), "ok 10");
  EXPECT_EQ(Ask(sock, "get SO_RzLabel_Busy03 text"), "ok 25");
  // The stopped collector spells its state, drawn black, never a busy value.
  EXPECT_EQ(Ask(sock, "get SO_RzLabel_Busy02 text"), "ok S");
  EXPECT_EQ(Ask(sock, "get SO_RzLabel_Disk02 text"), "ok P");
  EXPECT_EQ(Ask(sock, "get SO_RzLabel_Busy02 kavoBack"), "ok #000000");
  QString bars = Ask(sock, "get SO_Chart_CPU_Busy kavoSeries_CPU");
  EXPECT_TRUE(bars.startsWith("ok 10,85,0,25,")) << bars.toStdString();
  // The process list, busiest first.
  EXPECT_EQ(AskUntil(sock, "get SO_RzLabel_Name00 text", is("ok $BURN")), "ok $BURN");
  // The CPU is padded to two digits and the pin to five: 3 and 4242 give 03,04242.
  EXPECT_EQ(Ask(sock, "get SO_RzLabel_CpuPin00 text"), "ok 03,04242");
  EXPECT_EQ(Ask(sock, "get SO_RzLabel_Bsy00 text"), "ok 99.5");
  EXPECT_EQ(Ask(sock, "get SO_RzLabel_Name01 text"), "ok $KAVO");
  // The title box chart follows the probe.
  QString top = AskUntil(sock, "get Main_Chart_Top kavoSeries_CpuTop",
                         [](const QString& a) { return a.startsWith("ok 10,85,100,25"); });
  EXPECT_TRUE(top.startsWith("ok 10,85,100,25")) << top.toStdString();
  // A picture for people.
  QString shot = qEnvironmentVariable("KAVO_SCREENSHOT");
  if (!shot.isEmpty()) {
    EXPECT_EQ(Ask(sock, "grab " + shot), "ok");
  }
  // The other charts of the overview, from the same replies.
  QString mem = AskUntil(sock, "get SO_Chart_Memory kavoSeries_Mem4",
                         [](const QString& a) { return a.startsWith("ok 4096,4096,0,4096,"); });
  EXPECT_TRUE(mem.startsWith("ok 4096,4096,0,4096,")) << mem.toStdString();
  EXPECT_EQ(Ask(sock, "get SO_Chart_SNet kavoSeries_SNet01").section(',', 0, 3), "ok 200,0,220,230");
  // Dispatches are 1200 + 400 * k, so CPU 2 was given 2000; its bar still reads 0 because its
  // collector is stopped.
  EXPECT_TRUE(Ask(sock, "get SO_Chart_CpuInfo kavoSeries_CpuInfo").startsWith("ok 1200,1600,0,2400,"));
  for (const char* b : {"SO_SpeedButton_CpuInfo", "SO_SpeedButton_SnetIo", "SO_SpeedButton_Mem"}) {
    EXPECT_EQ(Ask(sock, QString("click ") + b), "ok");
    if (!shot.isEmpty()) {
      // The button's last name part goes in front of the extension: a.png becomes a-cpuinfo.png.
      // The path has to contain .png, otherwise the grabs share one name.
      QString name = QString(shot).replace(".png", QString("-") + QString(b).section('_', 2).toLower() + ".png");
      EXPECT_EQ(Ask(sock, "grab " + name), "ok");
    }
  }
  EXPECT_EQ(Ask(sock, "click SO_SpeedButton_CpuBusy"), "ok");
  // Top Processes fills as soon as its page is shown.
  EXPECT_EQ(Ask(sock, "click Process_TabSheet_TP"), "ok");
  QString rows = AskUntil(sock, "get TP_StringAlignGrid kavoRows",
                          [](const QString& a) { return a.startsWith("ok 03,04242;$BURN;"); });
  EXPECT_TRUE(rows.startsWith("ok 03,04242;$BURN;")) << rows.toStdString();
  // CPU Info: one row per CPU of the system, read through the hook's grid commands.
  EXPECT_EQ(Ask(sock, "click Cpus_TabSheet_CI"), "ok");
  // Row 0 holds the headings, so CPUs 0 to 3 make five rows and CPU n stands in row n + 1.
  EXPECT_EQ(AskUntil(sock, "rows CI_KavoGrid", is("ok 5")), "ok 5");
  for (int cpu = 0; cpu < 4; ++cpu)
    EXPECT_EQ(Ask(sock, QString("cell CI_KavoGrid 0 %1").arg(cpu + 1)), "ok " + QString::number(cpu));
  EXPECT_EQ(AskUntil(sock, "cell CI_KavoGrid 17 1", is("ok Logical CPU")), "ok Logical CPU");
  EXPECT_EQ(Ask(sock, "cell CI_KavoGrid 16 0"), "ok Time CPU last loaded");
  EXPECT_TRUE(Ask(sock, "cellcolor CI_KavoGrid 1 1").startsWith("ok #"));
  EXPECT_EQ(Ask(sock, "rightclick CI_KavoGrid 1 1"), "ok");
  EXPECT_EQ(Ask(sock, "close"), "ok");
  QDeadlineTimer until(20000);
  // Short waits alternate with event handling, so event-driven objects in the test process keep
  // working while the program shuts down. After 20 seconds the loop gives up and the program is
  // killed.
  while (p.state() != QProcess::NotRunning && !until.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    p.waitForFinished(20);
  }
  if (p.state() != QProcess::NotRunning) p.kill();
  p.waitForFinished(5000);
}

// Pages 11 and 12: an error block in one CPU's 213 stream leaves that CPU's
// bars as they were while the other CPUs' bars go on with their answers.
TEST(Program, AnErrorBlockInOneCpusPriorityStreamLeavesItsBarsWhileTheOthersUpdate) {
  TKavoFakeServer server;
  ASSERT_TRUE(server.Listen());
  server.model_207 = true;
  server.max_cpu = 2;
  // Counts the 213 requests per CPU; the count drives both the busy value and the error mark
  // below.
  std::array<int, 16> answered{};
  server.SetAnswer(213, [&](const QByteArray& req) {
    const int cpu = req.mid(200, 2).toInt();
    kavo_fake::PriorityBusy b;
    b.cpu = cpu;
    // The range check keeps a CPU number outside 0 to 15 from indexing the array; such a request
    // is answered as if it were the first.
    const int n = cpu >= 0 && cpu < 16 ? ++answered[size_t(cpu)] : 1;
    b.rows[200].busy = std::min(90, 10 * n);  // 10 %, 20 %, ... at priority 200
    QByteArray r = kavo_fake::Reply213(req, b);
    // CPU 1's first answer is good and carries 10; each later one is marked as an error yet still
    // carries 20, 30 and so on. A program that ignored the mark would therefore move the bar off
    // 10.
    if (cpu == 1 && n > 1) r[kavo::kHdrErrorIndicator] = '2';
    return QList<QByteArray>{TKavoFakeServer::Frame(r)};
  });
  QTemporaryDir d;
  QString sock;
  QProcess p;
  ASSERT_TRUE(KavoStart(p, d.path(), server.Port(), "FAKE1", &sock));
  ASSERT_EQ(AskUntil(sock, "get SO_RzLabel_Busy00 text", [](const QString& a) { return a == "ok 10"; }), "ok 10");
  ASSERT_EQ(Ask(sock, "click Cpus_TabSheet_CS"), "ok");
  ASSERT_EQ(Ask(sock, "click CPB_TabSheet_Charts1"), "ok");
  // Drops the leading "ok " so that index n of the list is CPU n's bar.
  auto bars = [&] { return Ask(sock, "get CPB_Chart_HiLo kavoCPB_Series_Hi").mid(3).split(','); };
  // Reaching 40 takes four answers for CPU 2, which gives CPU 1 time to receive error blocks. A
  // missing value converts to 0 and just keeps the wait going.
  AskUntil(sock, "get CPB_Chart_HiLo kavoCPB_Series_Hi",
           [](const QString& a) { return a.mid(3).split(',').value(2).toDouble() >= 40; });
  const QStringList b = bars();
  EXPECT_GE(b.value(0).toDouble(), 40) << b.join(',').toStdString();
  EXPECT_GE(b.value(2).toDouble(), 40) << b.join(',').toStdString();
  // Exactly the value of the one good answer: neither cleared to 0 nor advanced.
  EXPECT_EQ(b.value(1).toDouble(), 10) << b.join(',').toStdString();
  // Three requests mean one good answer and two errors, so at least one request followed an error
  // block.
  EXPECT_GE(answered[1], 3);  // the failed CPU's request is sent again
  EXPECT_EQ(Ask(sock, "close"), "ok");
  QDeadlineTimer until(20000);
  while (p.state() != QProcess::NotRunning && !until.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    p.waitForFinished(20);
  }
  if (p.state() != QProcess::NotRunning) p.kill();
  p.waitForFinished(5000);
}

}  // namespace
