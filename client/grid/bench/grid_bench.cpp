// Speed of the grid beside Qt's sort proxy on the same data: sorting 100,000
// rows and repainting a grid of 1,000 rows (also with a fixed column).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>

#include "client/grid/kavo_format.h"
#include "client/grid/kavo_grid.h"

namespace {

// Measures sorting and painting of TKavoGrid beside a QSortFilterProxyModel, with the painting of
// the proxy's rows done by a QTableView. Each benchmark calls App() before it makes a widget,
// builds its own data through Grid() or Model(), and keeps that work ahead of the timed loop. The
// sort benchmarks put the unsorted order back with the clock stopped, since a second sort would
// otherwise meet sorted rows. The repaint benchmarks render a very tall widget into an image, so
// one pass paints all the rows and not just a screenful.
void App() {
  static int argc = 1;
  static char name[] = "kavo_grid_bench";
  static char* argv[] = {name, nullptr};
  if (!QApplication::instance()) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(argc, argv);
  }
}

QString Key(QRandomGenerator& rng) { return "Key" + QString::number(rng.bounded(100000000u), 36); }

std::unique_ptr<TKavoGrid> Grid(int rows) {
  auto g = std::make_unique<TKavoGrid>();
  g->OnFormatCell = KavoGridFormatCell;
  g->SetColCount(4);
  // Row 0 gets no data here, so the data rows run from 1 to rows.
  g->SetRowCount(rows + 1);
  g->InitColumn(0, "Name", 1, al_Left, 1, false, 10, "");
  g->InitColumn(1, "Busy", 2, al_Right, 1, false, 10, "");
  g->InitColumn(2, "Gauge", 2, al_Left, -1, false, 10, "");
  g->InitColumn(3, "Text", 1, al_Left, 0, false, 10, "");
  QRandomGenerator rng(1);
  for (int r = 1; r <= rows; ++r) {
    g->SetCells(0, r, Key(rng));
    g->SetCells(1, r, QString::number(rng.bounded(1000000u)));
    // The same form that the gauge formats of KavoGridFormatCell build: a percentage and a colour
    // number, so 7 gives "GAUGE 007 65280".
    g->SetCells(2, r, "GAUGE " + QString::number(rng.bounded(100u)).rightJustified(3, '0') + " 65280");
    g->SetCells(3, r, Key(rng));
  }
  return g;
}

std::unique_ptr<QStandardItemModel> Model(int rows) {
  auto m = std::make_unique<QStandardItemModel>(rows, 4);
  QRandomGenerator rng(1);
  for (int r = 0; r < rows; ++r) {
    m->setItem(r, 0, new QStandardItem(Key(rng)));
    m->setItem(r, 1, new QStandardItem(QString::number(rng.bounded(1000000u))));
    m->setItem(r, 2, new QStandardItem("GAUGE 050 65280"));
    m->setItem(r, 3, new QStandardItem(Key(rng)));
  }
  return m;
}

void BM_GridSort100k(benchmark::State& st) {
  App();
  auto g = Grid(100000);
  std::vector<QString> keys;
  // Taken before the first sort, as the grid's cells are the only other place that holds the
  // random order. Grid row r is keys[r - 1].
  for (int r = 1; r < g->RowCount(); ++r) keys.push_back(g->Cells(0, r));
  for (auto _ : st) {
    st.PauseTiming();  // every run starts from the random order
    for (int r = 1; r < g->RowCount(); ++r) g->SetCells(0, r, keys[size_t(r - 1)]);
    st.ResumeTiming();
    g->SortColumn(0, true, false);
  }
}
// A fixed count bounds the untimed work too: each pass rewrites 100,000 cells before it sorts.
BENCHMARK(BM_GridSort100k)->Unit(benchmark::kMillisecond)->Iterations(4);

void BM_ProxySort100k(benchmark::State& st) {
  App();
  auto m = Model(100000);
  QSortFilterProxyModel p;
  p.setSourceModel(m.get());
  for (auto _ : st) {
    st.PauseTiming();
    // Without this the proxy would find itself sorted by the same column and order and return at
    // once.
    p.sort(-1);  // back to the source order
    st.ResumeTiming();
    p.sort(0, Qt::AscendingOrder);
  }
}
BENCHMARK(BM_ProxySort100k)->Unit(benchmark::kMillisecond)->Iterations(4);

void BM_GridRepaint1000(benchmark::State& st) {
  App();
  auto g = Grid(1000);
  g->resize(800, 20000);  // tall enough to show every row
  g->show();
  QImage img(g->size(), QImage::Format_RGB32);
  for (auto _ : st) g->render(&img);
}
BENCHMARK(BM_GridRepaint1000)->Unit(benchmark::kMillisecond);

// The same with the first column fixed and the view scrolled sideways: the
// fixed pane paints its cells over the scrolled ones.
void BM_GridRepaint1000Fixed(benchmark::State& st) {
  App();
  auto g = Grid(1000);
  // Four columns of 300 make 1200, wider than the 800 of the view, so there is something to
  // scroll.
  for (int c = 0; c < g->ColCount(); ++c) g->SetColWidths(c, 300);
  g->SetFixedCols(1);
  g->resize(800, 20000);
  g->show();
  // A scroll bar clamps the value to its current range, so the widths and the size have to be set
  // first.
  g->horizontalScrollBar()->setValue(g->horizontalScrollBar()->maximum());
  QImage img(g->size(), QImage::Format_RGB32);
  for (auto _ : st) g->render(&img);
}
BENCHMARK(BM_GridRepaint1000Fixed)->Unit(benchmark::kMillisecond);

void BM_ProxyViewRepaint1000(benchmark::State& st) {
  App();
  auto m = Model(1000);
  QSortFilterProxyModel p;
  p.setSourceModel(m.get());
  QTableView v;
  v.setModel(&p);
  // At 18 a row, 1,000 rows take 18,000 and fit into the height of 20,000.
  v.verticalHeader()->setDefaultSectionSize(18);
  v.resize(800, 20000);
  v.show();
  QImage img(v.size(), QImage::Format_RGB32);
  for (auto _ : st) v.render(&img);
}
BENCHMARK(BM_ProxyViewRepaint1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
