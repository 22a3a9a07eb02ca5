// 20,000 job records (227) saved into the SJ row dataset and its first page
// shown, beside the same records saved into a grid-mode copy of the kind
// and all shown, through the engine; prints both and their ratio (target:
// the dataset within 2x of the grid mode). Median of three runs.
#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "client/grid/kavo_frame.h"
#include "client/views/kavo_views.h"

namespace {

constexpr int kRecords = 20000;

QByteArray JobRecord(int i) {
  QByteArray r(636, ' ');
  auto put = [&](int off, const QByteArray& v) { r.replace(off, v.size(), v); };
  put(303, "$SPLS   ");
  put(311, QByteArray::number(i % 100000).rightJustified(5, '0'));
  put(316, "13");
  put(318, "READY     ");
  put(328, "#DEFAULT         ");
  put(361, "REPORT          ");
  put(390, "ALICE.A     ");
  put(407, QByteArray::number(i).rightJustified(10, '0'));
  put(427, "20261216101112123456");
  put(527, "$S      ");
  r[635] = '<';
  return r;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // A grid-mode copy of the job kind under the Loc kind's handler.
  KavoKindRow grid = *KavoKindOf("SJ");
  grid.Code = "SL";
  grid.Frames = "SL_KavoGrid";
  grid.DatasetMode = false;
  grid.HasXColumn = false;
  grid.Hook = nullptr;
  grid.RowCounts = false;  // counted once after the rows, as the screens do
  KavoAddKindRow(grid);
  std::vector<QByteArray> recs;
  for (int i = 0; i < kRecords; ++i) recs.push_back(JobRecord(i));
  std::vector<double> dataset, gridMode;
  for (int run = 0; run < 3; ++run) {
    QWidget owner;
    KavoViewEnv env;
    env.Owner = &owner;
    TKavoViews views(env);
    TFrKavoGrid* sj = views.UT_KavoGrid_Create("SJ");
    TFrKavoGrid* sl = views.UT_KavoGrid_Create("SL");
    QElapsedTimer t;
    t.start();
    for (const QByteArray& r : recs) views.UT_KavoGrid_SaveRecord(sj, r);
    sj->Grid_ClearData();
    sj->Grid->PageRows = 20;
    sj->RefillPage(1);
    dataset.push_back(double(t.nsecsElapsed()) / 1e6);
    t.restart();
    for (const QByteArray& r : recs) views.UT_KavoGrid_SaveRecord(sl, r);
    TKavoGrid* g = sl->Grid;
    sl->Grid_ClearData();
    g->SetRowCount(g->FixedRows() + kRecords);
    for (int i = 0; i < kRecords; ++i) g->OnLoadRow(g, g->FixedRows() + i, views.Rec("SL", i), 636);
    sl->Grid_Display_NoCount();
    gridMode.push_back(double(t.nsecsElapsed()) / 1e6);
  }
  const double d = Median(dataset), g = Median(gridMode);
  std::printf("SJ dataset: 20000 saved, first page shown: %.1f ms\n", d);
  std::printf("grid mode:  20000 saved, all shown:        %.1f ms\n", g);
  std::printf("ratio dataset / grid mode: %.2f (target: within 2x) %s\n", d / g, d / g <= 2.0 ? "met" : "NOT met");
  return 0;
}
