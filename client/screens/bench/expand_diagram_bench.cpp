// The diagram's redraw, run every second while the page shows: the model
// pass and the items' update, from one network of 100 systems to
// ten of 255 (2,550 boxes), three connectors a system.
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
  const int networks = int(state.range(0)), systems = int(state.range(1));
  for (int w = 0; w < networks; ++w) {
    const QString net = "NET" + QString(QChar('A' + w));
    for (int n = 0; n < systems; ++n) d.Model.UT_Expand_System_Add(n, net);
    for (int n = 0; n < systems; ++n)
      for (int k = 1; k <= 3; ++k) {
        const int m = std::min(n, (n + k * 7) % systems), M = std::max(n, (n + k * 7) % systems);
        d.Model.UT_Expand_Connect_Add(net, m, M);
      }
  }
  d.UT_Expand_Display_Diagram();
  for (auto _ : state) d.UT_Expand_Display_Diagram();
  state.counters["connectors"] = double(d.Model.Con.size());
}
BENCHMARK(BM_DisplayDiagram)->Args({1, 100})->Args({4, 255})->Args({10, 255})->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
