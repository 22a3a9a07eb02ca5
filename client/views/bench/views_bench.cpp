// Decoding 100,000 records of a 60-column grid-mode kind through the engine,
// beside a hand-written decoder of the same kind.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <memory>

#include "client/grid/kavo_format.h"
#include "client/views/kavo_views.h"

namespace {

// Measures how long the engine's row loader and a plain loop take to fill the same grid row from
// the same record. Both benchmarks share one Fixture, built on first use, and one iteration is
// 100,000 loads, so the reported milliseconds are for the whole set.
constexpr int kCols = 60, kWidth = 10, kRecords = 100000;
// 200 bytes of header and 60 fields of 10 give 800; the last column starts at 790 and ends with
// the record.
constexpr int kRecSize = 200 + kCols * kWidth;

void EnsureApp() {
  // QApplication keeps references to argc and argv, so they must live as long as it does.
  static int argc = 1;
  static char name[] = "kavo_views_bench";
  static char* argv[] = {name, nullptr};
  if (!QApplication::instance()) new QApplication(argc, argv);
}

KavoKindRow BenchKind() {
  KavoKindRow k;
  k.Code = "FS";  // a handler of the table
  k.ColCount = kCols;
  k.FixedCols = 1;
  k.RecordSize = kRecSize;
  k.DisplayCounts = false;
  k.RowCounts = false;
  for (int c = 0; c < kCols; ++c) {
    KavoColumnRow col;
    col.Col = c;
    col.Header = "Col";
    col.Format = c % 2 ? 3 : 1;
    col.Offset = 200 + c * kWidth;
    col.Width = kWidth;
    col.Shown = KavoShown::Raw;
    k.Columns.push_back(col);
  }
  return k;
}

// The application must exist before the widget, and the kind must be added before a grid is
// created from it.
struct Fixture {
  Fixture() {
    EnsureApp();
    KavoAddKindRow(BenchKind());
    owner = std::make_unique<QWidget>();
    KavoViewEnv env;
    env.Owner = owner.get();
    views = std::make_unique<TKavoViews>(env);
    frame = views->UT_KavoGrid_Create("FS");
    frame->Grid->SetRowCount(2);
    rec = QByteArray(200, 'H');
    // Zero-padded to the column width: column 0 holds "0001000000".
    for (int c = 0; c < kCols; ++c) rec += QByteArray::number(1000000 + c).rightJustified(kWidth, '0');
  }
  std::unique_ptr<QWidget> owner;
  std::unique_ptr<TKavoViews> views;
  TFrKavoGrid* frame = nullptr;
  QByteArray rec;
};

Fixture& F() {
  static Fixture f;
  return f;
}

void BM_EngineDecode(benchmark::State& state) {
  Fixture& f = F();
  TKavoGrid* g = f.frame->Grid;
  for (auto _ : state)
    for (int i = 0; i < kRecords; ++i) benchmark::DoNotOptimize(g->OnLoadRow(g, 1, f.rec, kRecSize));
}
BENCHMARK(BM_EngineDecode)->Unit(benchmark::kMillisecond);

// The same kind decoded by hand: fixed offsets, one cell writer per column.
bool HandDecode(TKavoGrid* g, int row, const QByteArray& rec) {
  if (row < 1) return true;
  for (int c = 0; c < kCols; ++c) g->SetCellSetOne(c, row, QString::fromLatin1(rec.mid(200 + c * kWidth, kWidth)));
  g->SetAlignCell(0, row, g->GetAlignCol(0));
  return true;
}

void BM_HandDecode(benchmark::State& state) {
  Fixture& f = F();
  TKavoGrid* g = f.frame->Grid;
  for (auto _ : state)
    for (int i = 0; i < kRecords; ++i) benchmark::DoNotOptimize(HandDecode(g, 1, f.rec));
}
BENCHMARK(BM_HandDecode)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
