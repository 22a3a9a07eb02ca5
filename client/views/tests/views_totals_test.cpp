// The totals under the grids of the kinds with a total column, as the
// screens save their records: the numbers the cells show ("1,234" with its
// thousands separator), in grid mode (Volumes, SubVolumes, SQL File) and in
// dataset mode (Files).
#include <gtest/gtest.h>

#include <QApplication>
#include <memory>
#include <vector>

#include "client/views/kavo_views.h"

namespace {

void EnsureApp() {
  static int argc = 1;
  static char name[] = "kavo_views_totals_tests";
  static char* argv[] = {name, nullptr};
  if (!QApplication::instance()) new QApplication(argc, argv);
}

// A record: header (200 bytes), then name (8) and size (10, zero-padded).
QByteArray Record(const char* name, const char* size) {
  return QByteArray(200, 'H') + QByteArray(name).leftJustified(8, ' ', true) +
         QByteArray(size).leftJustified(10, ' ', true);
}

KavoKindRow SizeKind(const char* code, bool dataset) {
  auto col = [](int c, const char* header, int fmt, int off, int w, int size) {
    KavoColumnRow r;
    r.Col = c;
    r.Header = header;
    r.SortFilter = 1;
    r.Format = fmt;
    r.Offset = off;
    r.Width = w;
    r.Shown = KavoShown::Raw;
    r.FieldSize = size;
    return r;
  };
  KavoKindRow k;
  k.Code = code;
  k.TabSheet = "Totals_TabSheet";
  k.ColCount = 2;
  k.FixedCols = 1;
  k.Title = "Totals";
  k.DatasetMode = dataset;
  k.RecordSize = 218;
  k.GridHeight = 200;
  k.GridWidth = 600;
  k.PanelTop = 118;
  k.PanelHeight = 388;
  k.Columns = {col(0, "Name", 1, 200, 8, 8), col(1, "Size", 4, 208, 10, 14)};
  k.TotalColO = 1;
  k.TotalColumnText = "Total Size";
  return k;
}

TEST(KindTotals, SavedRecordsSumTheSizesTheCellsShow) {
  EnsureApp();
  for (bool dataset : {false, true}) {
    SCOPED_TRACE(dataset ? "dataset mode" : "grid mode");
    // In place of the built-in kind of the same mode (its row handler).
    const char* code = dataset ? "FF" : "FS";
    std::vector<KavoKindRow> saved;
    if (const KavoKindRow* builtin = KavoKindOf(code)) saved.push_back(*builtin);
    KavoRemoveKindRow(code);
    KavoAddKindRow(SizeKind(code, dataset));
    auto owner = std::make_unique<QWidget>();
    owner->resize(800, 572);
    KavoViewEnv env;
    env.Owner = owner.get();
    env.Sheet = [&](const QString&) { return owner.get(); };
    env.ShowFirstUsePanel = [](int, int) {};
    env.RegisterResizer = [](QWidget*) {};
    env.SystemName = [] { return QString("\\KAVO1"); };
    env.ClearScreen = [](const QString&) {};
    env.ExportChar = [] { return QString("_"); };
    TKavoViews views(env);
    TFrKavoGrid* f = views.UT_KavoGrid_Create(code);
    ASSERT_NE(f, nullptr);
    const QByteArray recs[] = {Record("VOL1", "0000258019"), Record("VOL2", "0000258019"), Record("VOL3", "0000000354")};
    for (const QByteArray& r : recs) views.UT_KavoGrid_SaveRecord(f, r);
    if (!dataset) {
      // The screen's display routine loads the saved records into rows.
      TKavoGrid* g = f->Grid;
      g->SetRowCount(4);
      for (int i = 0; i < 3; ++i) ASSERT_TRUE(g->OnLoadRow(g, i + 1, views.Rec(code, i), 218));
      ASSERT_EQ(g->Cells(1, 1), "258,019");
      EXPECT_EQ(f->RzPanel_TotalCount->text().toStdString(), "516,392 ");
    }
    f->Grid_Display_Counts();
    EXPECT_EQ(f->TotalVal, 516392);
    EXPECT_EQ(f->RzPanel_TotalCount->text().toStdString(), "516,392 ");
    KavoRemoveKindRow(code);
    for (KavoKindRow& k : saved) KavoAddKindRow(std::move(k));
  }
}

}  // namespace
