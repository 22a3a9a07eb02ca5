// 100,000 recorded 230 blocks (print lines, a page eject every 60 lines)
// through the View Job screen's Process_SV into its text grid, beside the
// same lines appended to a QPlainTextEdit; the ratio of the two is printed.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <chrono>
#include <cstdio>

#include "client/main/tests/kavo_env.h"
#include "client/screens/kavo_spool_actions.h"
#include "client/screens/kavo_subsys_lists.h"
#include "client/screens/kavo_view_job.h"

namespace {

// Builds its input once and pushes it through two text views, timing each with its own clock.
// BlockOf makes the blocks, Setup keeps them with the plain text cut from them, and the benchmarks
// reach both through g_setup, which main must set before running them. Each leaves its last
// duration in a global, from which main works out the ratio.
constexpr int kBlocks = 100000;

QByteArray BlockOf(int i, bool first, bool last) {
  // The closing block is a 301-byte header without text; the others add 81 bytes for the line.
  QByteArray b(last ? 301 : 301 + 81, ' ');
  b.replace(12, 6, "000230");
  b[35] = last ? '2' : '0';
  b[37] = first ? 'T' : 'F';
  b[44] = '0';
  b.replace(274, 10, QByteArray::number(kBlocks / 60 + 1).rightJustified(10, '0'));
  // Pages count from 1: blocks 0 to 59 give page 1, the eject at 59 included, and block 60 gives
  // page 2.
  b.replace(284, 10, QByteArray::number(i / 60 + 1).rightJustified(10, '0'));
  const bool eject = i % 60 == 59;
  b[294] = eject ? '3' : '2';
  b[295] = eject ? 'T' : 'F';
  const QByteArray text = eject ? QByteArray(">*Control*  Operation 1  Param 0< (form feed)")
                                : "LINE " + QByteArray::number(i).rightJustified(6, '0') + " of the spooled report text";
  if (!last) b.replace(301, text.size(), text);
  return b;
}

struct Setup {
  KavoHome home;
  std::unique_ptr<TForm_KAVO> f = StartKavo();
  TKavoViewJob* sv = nullptr;
  std::vector<QByteArray> blocks;
  QStringList lines;
  Setup() {
    sv = KavoSpoolJobs_Install(*f, *KavoSubsysLists_Install(*f));
    f->resize(1000, 700);
    f->show();
    f->Change_Page(48, 1);
    for (int i = 0; i < kBlocks; ++i) {
      blocks.push_back(BlockOf(i, i == 0, false));
      lines << QString::fromLatin1(blocks.back().mid(301)).trimmed();
    }
    // The closing block has no matching entry in lines, so there are 100,001 blocks to 100,000
    // lines.
    blocks.push_back(BlockOf(kBlocks, false, true));
  }
};
Setup* g_setup = nullptr;
double g_grid_s = 0, g_plain_s = 0;

void BM_ProcessSV(benchmark::State& state) {
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    for (const QByteArray& b : g_setup->blocks) g_setup->sv->Process_SV(b);
    QApplication::processEvents();
    // Each iteration overwrites the figure, so the ratio uses the last of the three. Event
    // processing is inside the interval, so queued work counts too.
    g_grid_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    benchmark::DoNotOptimize(g_setup->sv->SV_StringAlignGrid->RowCount());
  }
}
BENCHMARK(BM_ProcessSV)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PlainTextEdit(benchmark::State& state) {
  for (auto _ : state) {
    QPlainTextEdit edit;
    edit.resize(757, 300);
    edit.show();
    // The clock starts after the editor is built and shown, so g_plain_s leaves that out although
    // the benchmark's own figure includes it.
    const auto t0 = std::chrono::steady_clock::now();
    for (const QString& l : g_setup->lines) edit.appendPlainText(l);
    QApplication::processEvents();
    g_plain_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    benchmark::DoNotOptimize(edit.blockCount());
  }
}
BENCHMARK(BM_PlainTextEdit)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // Setup creates widgets, so it needs the application to exist; being declared later, it is also
  // destroyed first.
  Setup setup;
  g_setup = &setup;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Stays zero when a benchmark filter leaves out the plain run; the test avoids dividing by it.
  if (g_plain_s > 0)
    std::printf("Process_SV into the text grid / QPlainTextEdit append: %.2f (target: at most 2)\n", g_grid_s / g_plain_s);
  return 0;
}
