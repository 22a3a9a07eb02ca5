// The diagram's redraw, run every second while the page shows: 100 systems
// and 300 connectors, the model pass and the items' update.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>

#include "client/screens/kavo_expand_diagram.h"

static void BM_DisplayDiagram(benchmark::State& state) {
  static int argc = 1;
  static char name[] = "expand_diagram_bench";
  static char* argv[] = {name, nullptr};
  if (!qApp) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(argc, argv);
  }
  QWidget host;
  TKavoExpandDiagram d;
  d.Create(&host);
  for (int n = 0; n < 100; ++n) d.Model.UT_Expand_System_Add(n, "NETA");
  for (int n = 0; n < 100; ++n)
    for (int k = 1; k <= 3; ++k) {
      const int m = std::min(n, (n + k * 7) % 100), M = std::max(n, (n + k * 7) % 100);
      d.Model.UT_Expand_Connect_Add("NETA", m, M);
    }
  d.UT_Expand_Display_Diagram();
  for (auto _ : state) d.UT_Expand_Display_Diagram();
  state.counters["connectors"] = double(d.Model.Con.size());
}
BENCHMARK(BM_DisplayDiagram)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
