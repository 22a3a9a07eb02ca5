// The All Processes grid with 10,000 records of 217: the fill (the kind's
// save routine for every record, then the display of one page) and the sorts
// by a numeric (CPri) and a text column (Process), beside a
// QSortFilterProxyModel over a QStandardItemModel with the same 10,000 rows
// of 76 texts, shown in a QTableView of the same size.
//
//   QT_QPA_PLATFORM=offscreen build/client/grid/kavo_ap_grid_bench
//
// Each pair prints side by side: BM_AP_Fill / BM_Yardstick_Fill,
// BM_AP_SortNumber / BM_Yardstick_SortNumber, BM_AP_SortText / BM_Yardstick_SortText.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHeaderView>
#include <QRandomGenerator>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <memory>

#include "client/grid/kavo_frame.h"
#include "client/views/kavo_kinds.h"
#include "client/views/kavo_views.h"
#include "server/wire/layouts/wire_layouts.h"

namespace {

// Times one fill and two column sorts, for the application's grid and for a Qt model, proxy and
// view fed from equal records. Ap() and Yard() build their fixtures on first use and keep them for
// the whole run, so making the records and widgets stays outside the timed loops. The fill
// benchmarks time Fill() itself, while the sort benchmarks call it once untimed and then reverse
// the direction on each pass. Both fixtures go through App() first, because no QWidget may be made
// before the QApplication.
constexpr int kRecords = 10000;

void App() {
  // QApplication keeps a reference to argc and uses argv as long as it lives, so these are static.
  static int argc = 1;
  static char name[] = "kavo_ap_grid_bench";
  static char* argv[] = {name, nullptr};
  if (!QApplication::instance()) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Not deleted here: the static fixtures destroy their widgets at exit, and the application has
    // to outlive them.
    new QApplication(argc, argv);
  }
}

// Cuts or pads the value to exactly the field's width, so replace() swaps equal lengths and the
// offsets of later fields stay right. With a width of 4, "7" becomes "0007" in an N or D field and
// "7" with three blanks in another.
void Put(QByteArray& r, const WIRE_FIELD& f, const QByteArray& v) {
  QByteArray x = v.left(f.width);
  x = f.format == 'N' || f.format == 'D' ? x.rightJustified(f.width, '0') : x.leftJustified(f.width, ' ');
  r.replace(f.offset, f.width, x);
}

// 10,000 records of 217 as the server writes them.
std::vector<QByteArray> Records() {
  using namespace L217;
  std::vector<QByteArray> out;
  // The fixed seed gives both fixtures identical records. The order of the draws counts too:
  // moving one changes the values drawn after it.
  QRandomGenerator rng(7);
  for (int i = 0; i < kRecords; ++i) {
    QByteArray r(LENGTH, ' ');
    // At most four base 36 digits, as 999999 gives "$PLFLR". Names can repeat, so the text sort
    // may meet ties.
    const QByteArray name = "$P" + QByteArray::number(rng.bounded(1000000u), 36).toUpper();
    Put(r, CPU, QByteArray::number(i % 16));
    Put(r, PIN, QByteArray::number(1000 + i));
    Put(r, NAME17, name);
    Put(r, TREE_NAME, name);
    Put(r, PRIORITY, QByteArray::number(rng.bounded(1u, 200u)));
    Put(r, INITIAL_PRIORITY, QByteArray::number(rng.bounded(1u, 200u)));
    Put(r, OBJECT, "/usr/bin/prog" + QByteArray::number(i % 300));
    Put(r, ACCESS_ID, "255,255");
    Put(r, LOGIN, "OPER.ONE");
    Put(r, STATE_CODE, "03");
    Put(r, STATE_TEXT, "Runnable");
    Put(r, CLASS, "02");
    Put(r, PROCESS_TYPE, "2");
    Put(r, PROCESS_TIME, QByteArray::number(rng.bounded(100000u)));
    Put(r, HOME_TERMINAL, "/dev/pts/" + QByteArray::number(i % 8));
    Put(r, MEMORY_BYTES, QByteArray::number(rng.bounded(1u << 30)));
    Put(r, PAGE_FAULTS, QByteArray::number(rng.bounded(100000u)));
    Put(r, OSS_PATH, "/usr/bin/prog" + QByteArray::number(i % 300));
    out.push_back(r);
  }
  return out;
}

struct ApFixture {
  ApFixture() {
    App();
    owner = std::make_unique<QWidget>();
    owner->resize(800, 600);
    sheet = new QWidget(owner.get());
    sheet->resize(800, 600);
    KavoViewEnv env;
    env.Owner = owner.get();
    // The lambda holds this, so the fixture must stay where it was built; Ap() keeps it in a
    // static.
    env.Sheet = [this](const QString&) { return sheet; };
    views = std::make_unique<TKavoViews>(env);
    frame = views->UT_KavoGrid_Create("AP");
    records = Records();
  }
  // The kind's save for every record, then one page shown.
  void Fill() {
    frame->ClearmData();
    for (const QByteArray& r : records) views->UT_KavoGrid_SaveRecord(frame, r);
    Page();
  }
  void Page() {
    TKavoGrid* g = frame->Grid;
    g->setUpdatesEnabled(false);
    g->UpdateSortFilter();
    frame->Grid_ClearData();
    // Steps in only when PageRows leaves no row below the fixed ones. With one fixed row and a
    // height of 357 it becomes 357 / 18 = 19; a very low grid still gets 2.
    if (g->PageRows < g->FixedRows() + 1) g->PageRows = std::max(g->FixedRows() + 1, g->height() / 18);
    frame->RefillPage(1);
    g->AdjustColumnWides();
    g->setUpdatesEnabled(true);
  }
  std::unique_ptr<QWidget> owner;
  QWidget* sheet = nullptr;
  std::unique_ptr<TKavoViews> views;
  TFrKavoGrid* frame = nullptr;
  std::vector<QByteArray> records;
};

ApFixture& Ap() {
  static ApFixture f;
  return f;
}

// The yardstick: the same texts the kind stores, 76 per row.
struct Yardstick {
  Yardstick() {
    App();
    const KavoKindRow* k = KavoKindOf("AP");
    kind = *k;
    records = Records();
    view = std::make_unique<QTableView>();
    view->resize(770, 357);
  }
  void Fill() {
    // Replacing the model also frees the items of the run before, inside the timed part.
    model = std::make_unique<QStandardItemModel>(int(records.size()), int(kind.Columns.size()));
    for (int r = 0; r < int(records.size()); ++r)
      for (const KavoColumnRow& c : kind.Columns) {
        QString t = TKavoViews::FieldText(c, records[size_t(r)]);
        if (c.FieldSize > 0) t.truncate(c.FieldSize);
        auto* it = new QStandardItem(t);
        // Number columns carry their value under UserRole as well, for YardSort; compared as text,
        // "10" would come before "9".
        if (c.Format == 3 || c.Format == 4) it->setData(t.trimmed().toLongLong(), Qt::UserRole);
        model->setItem(r, c.Col, it);
      }
    proxy = std::make_unique<QSortFilterProxyModel>();
    proxy->setSourceModel(model.get());
    view->setModel(proxy.get());
    view->resizeColumnsToContents();
  }
  KavoKindRow kind;
  std::vector<QByteArray> records;
  // Members are destroyed in reverse order, so the view goes before the proxy and the proxy before
  // its source model.
  std::unique_ptr<QStandardItemModel> model;
  std::unique_ptr<QSortFilterProxyModel> proxy;
  std::unique_ptr<QTableView> view;
};

Yardstick& Yard() {
  static Yardstick y;
  return y;
}

void BM_AP_Fill(benchmark::State& state) {
  ApFixture& f = Ap();
  for (auto _ : state) f.Fill();
}
BENCHMARK(BM_AP_Fill)->Unit(benchmark::kMillisecond);

void BM_Yardstick_Fill(benchmark::State& state) {
  Yardstick& y = Yard();
  for (auto _ : state) y.Fill();
}
BENCHMARK(BM_Yardstick_Fill)->Unit(benchmark::kMillisecond);

void ApSort(benchmark::State& state, int col) {
  ApFixture& f = Ap();
  f.Fill();
  bool up = true;
  for (auto _ : state) {
    up ? f.frame->SortAscending(col) : f.frame->SortDescending(col);
    // Turning the direction keeps a pass from sorting rows that already stand in the wanted order.
    up = !up;
    f.Page();
  }
}

void YardSort(benchmark::State& state, int col, bool numeric) {
  Yardstick& y = Yard();
  y.Fill();
  // Has to follow Fill(), which makes a new proxy with the default sort role.
  y.proxy->setSortRole(numeric ? Qt::UserRole : Qt::DisplayRole);
  bool up = true;
  for (auto _ : state) {
    y.proxy->sort(col, up ? Qt::AscendingOrder : Qt::DescendingOrder);
    up = !up;
    benchmark::DoNotOptimize(y.proxy->index(0, col).data());
  }
}

void BM_AP_SortNumber(benchmark::State& s) { ApSort(s, 5); }
void BM_Yardstick_SortNumber(benchmark::State& s) { YardSort(s, 5, true); }
void BM_AP_SortText(benchmark::State& s) { ApSort(s, 1); }
void BM_Yardstick_SortText(benchmark::State& s) { YardSort(s, 1, false); }
BENCHMARK(BM_AP_SortNumber)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Yardstick_SortNumber)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AP_SortText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Yardstick_SortText)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
