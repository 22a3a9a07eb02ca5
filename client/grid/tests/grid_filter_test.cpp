// The grid's filters: the rows each filter type keeps, units outside the list,
// and the show flags of the dataset mode.
#include <gtest/gtest.h>

#include <QRandomGenerator>

#include "client/grid/tests/grid_env.h"

namespace {

// Counts days since midnight of 1899/12/30, with the time of day as the fraction. Callers that
// need a date alone take the floor, which is 38255 for kNow.
double Days(const QDateTime& t) {
  static const QDateTime base(QDate(1899, 12, 30), QTime(0, 0));
  return double(base.msecsTo(t)) / 86400000.0;
}

// A fixed present moment, so the age filters and the expected rows do not depend on the clock.
// Noon leaves room for time limits on both sides within the same day.
const QDateTime kNow(QDate(2004, 9, 25), QTime(12, 0, 0));

// Columns: name (string), size (number), flag (character), two times.
std::unique_ptr<TKavoGrid> FilterGrid(int rows) {
  auto g = MakeGrid({{"Name", 1, 1}, {"Size", 1, 2}, {"Flag", 1, 3}, {"Opened", 1, 4}, {"Closed", 1, 4},
                     {"Other", 1, 5}},
                    rows);
  // Ages are measured from this hook's result, so it must return the same moment the generated
  // times are counted back from.
  g->FilterNow = [] { return kNow; };
  // The fixed seed gives the same rows in each run. The check that every case matches at least one
  // row relies on that.
  QRandomGenerator rng(7);
  // Mixed case, "data" in the middle of a name and an empty name exercise case-blind substring
  // matching and the empty-filter cases.
  const char* names[] = {"$SYSTEM", "$data1", "", "Zebra", "ab$DAtA"};
  for (int r = 1; r <= rows; ++r) {
    g->SetCells(0, r, names[rng.bounded(5)]);
    // Values run from -1000 to 2999, some with a half added. The negative ones give the default
    // range, which starts at 0, something to hide.
    g->SetCells(1, r, QString::number(int(rng.bounded(4000)) - 1000) + (rng.bounded(2) ? ".5" : ""));
    g->SetCells(2, r, rng.bounded(2) ? "Audited" : " ");
    // Both times fall from 0 to 259199 seconds before kNow, just under three days, and are drawn
    // independently so that two time filters can disagree on a row.
    g->SetCells(3, r, kNow.addSecs(-qint64(rng.bounded(86400u * 3))).toString("yyyy/MM/dd HH:mm:ss"));
    g->SetCells(4, r, kNow.addSecs(-qint64(rng.bounded(86400u * 3))).toString("yyyy/MM/dd HH:mm:ss"));
  }
  return g;
}

// Row 0 is the header, so the scan starts at 1. Rows come out in ascending order, as in Matching,
// so the two lists compare directly.
std::vector<int> Shown(TKavoGrid& g) {
  std::vector<int> v;
  for (int r = 1; r < g.RowCount(); ++r)
    if (!g.RowIsHidden(r)) v.push_back(r);
  return v;
}

// Works out the expected rows from the cell texts alone, hidden rows included, so its result does
// not depend on the filter under test.
template <class Pred>
std::vector<int> Matching(TKavoGrid& g, Pred p) {
  std::vector<int> v;
  for (int r = 1; r < g.RowCount(); ++r)
    if (p(r)) v.push_back(r);
  return v;
}

QDateTime At(TKavoGrid& g, int c, int r) { return QDateTime::fromString(g.Cells(c, r), "yyyy/MM/dd HH:mm:ss"); }

TEST(GridFilter, EachTypeKeepsExactlyTheMatchingRows) {
  auto g = FilterGrid(400);
  struct Case {
    const char* what;
    std::function<void(TKavoGrid&)> set;
    std::function<bool(int)> keep;
  };
  // The keep predicates capture this reference and read the cells when called, so the grid must
  // outlive the case list. The set functions receive the grid as an argument instead.
  TKavoGrid& G = *g;
  std::vector<Case> cases = {
      {"string include", [](TKavoGrid& t) { t.SetFilterInUse(0, true); t.SetFilterInclude(0, true); t.SetFilterString(0, " data "); },
       [&](int r) { return G.Cells(0, r).toUpper().contains("DATA"); }},
      {"string exclude", [](TKavoGrid& t) { t.SetFilterInUse(0, true); t.SetFilterInclude(0, false); t.SetFilterString(0, "data"); },
       [&](int r) { return !G.Cells(0, r).toUpper().contains("DATA"); }},
      {"string include empty", [](TKavoGrid& t) { t.SetFilterInUse(0, true); t.SetFilterInclude(0, true); t.SetFilterString(0, ""); },
       [&](int r) { return G.Cells(0, r).trimmed().isEmpty(); }},
      {"string exclude empty", [](TKavoGrid& t) { t.SetFilterInUse(0, true); t.SetFilterInclude(0, false); t.SetFilterString(0, " "); },
       [&](int r) { return !G.Cells(0, r).trimmed().isEmpty(); }},
      {"number range", [](TKavoGrid& t) { t.SetFilterInUse(1, true); t.SetFilterMin(1, 100); t.SetFilterMax(1, 1500.5); },
       [&](int r) { double x = G.Cells(1, r).toDouble(); return x >= 100 && x <= 1500.5; }},
      {"number default range", [](TKavoGrid& t) { t.SetFilterInUse(1, true); },
       [&](int r) { return G.Cells(1, r).toDouble() >= 0; }},
      {"character include", [](TKavoGrid& t) { t.SetFilterInUse(2, true); t.SetFilterInclude(2, true); },
       [&](int r) { return G.Cells(2, r) == "Audited"; }},
      {"character exclude", [](TKavoGrid& t) { t.SetFilterInUse(2, true); t.SetFilterInclude(2, false); },
       [&](int r) { return G.Cells(2, r) != "Audited"; }},
      {"time start", [](TKavoGrid& t) {
         t.SetFilterInUse(3, true); t.SetFilterStartCheck(3, true);
         // The time limit is a fraction of a day: 0.25 is 06:00, so rows from 2004/09/25 06:00 on
         // remain.
         t.SetFilterStartDate(3, std::floor(Days(kNow))); t.SetFilterStartTime(3, 0.25); },
       [&](int r) { return At(G, 3, r) >= QDateTime(kNow.date(), QTime(6, 0)); }},
      {"time over an age", [](TKavoGrid& t) {
         // Unit 1 is hours. Over 30 hours keeps times up to 2004/09/24 06:00, the limit itself
         // included.
         t.SetFilterInUse(3, true); t.SetFilterOverCheck(3, true); t.SetFilterOUValue(3, 30); t.SetFilterOUType(3, 1); },
       [&](int r) { return At(G, 3, r) <= kNow.addSecs(-30 * 3600); }},
      // Two date-time columns, each with a filter of its own.
      {"two time columns", [](TKavoGrid& t) {
         // Unit 0 is days, so under 1 keeps column 3 from 2004/09/24 12:00 on. The stop limit
         // below keeps column 4 up to that same moment, and a row must satisfy both.
         t.SetFilterInUse(3, true); t.SetFilterUnderCheck(3, true); t.SetFilterOUValue(3, 1); t.SetFilterOUType(3, 0);
         t.SetFilterInUse(4, true); t.SetFilterStopCheck(4, true);
         t.SetFilterStopDate(4, std::floor(Days(kNow)) - 1); t.SetFilterStopTime(4, 0.5); },
       [&](int r) {
         return At(G, 3, r) >= kNow.addDays(-1) && At(G, 4, r) <= QDateTime(kNow.date().addDays(-1), QTime(12, 0));
       }},
      {"all combined", [](TKavoGrid& t) {
         t.SetFilterInUse(0, true); t.SetFilterInclude(0, false); t.SetFilterString(0, "zeb");
         t.SetFilterInUse(1, true); t.SetFilterMin(1, 0); t.SetFilterMax(1, 2000);
         t.SetFilterInUse(2, true); t.SetFilterInclude(2, true); },
       [&](int r) {
         double x = G.Cells(1, r).toDouble();
         return !G.Cells(0, r).toUpper().contains("ZEB") && x >= 0 && x <= 2000 && G.Cells(2, r) == "Audited";
       }},
  };
  for (auto& c : cases) {
    // Filters of different columns combine, so one left over from the previous case would hide
    // further rows.
    for (int col = 0; col < g->ColCount(); ++col) g->ClearFilter(col);
    c.set(*g);
    ASSERT_TRUE(g->ApplyFilters());
    EXPECT_TRUE(g->FilterActive) << c.what;
    auto want = Matching(*g, c.keep);
    // Without this, a case whose predicate matched nothing would pass against a grid that hides
    // everything.
    EXPECT_FALSE(want.empty()) << c.what;
    EXPECT_EQ(Shown(*g), want) << c.what;
  }
  // Applying with no filter in use must bring back the rows hidden by the last case, not just
  // clear the active flag.
  for (int col = 0; col < g->ColCount(); ++col) g->ClearFilter(col);
  ASSERT_TRUE(g->ApplyFilters());
  EXPECT_FALSE(g->FilterActive);
  EXPECT_EQ(Shown(*g).size(), 400u);
}

TEST(GridFilter, UnitOutsideTheListLetsEverythingPass) {
  auto g = FilterGrid(20);
  g->SetFilterInUse(3, true);
  g->SetFilterOverCheck(3, true);
  g->SetFilterOUValue(3, 1);
  g->SetFilterOUType(3, 9);
  ASSERT_TRUE(g->ApplyFilters());
  EXPECT_EQ(Shown(*g).size(), 20u);
  // A cell that is no date-time counts as now.
  g->SetFilterOUType(3, 2);
  g->SetCells(3, 1, "not a time");
  ASSERT_TRUE(g->ApplyFilters());
  EXPECT_TRUE(g->RowIsHidden(1));  // now is not over one minute old
}

TEST(GridFilter, DatasetModeShowFlags) {
  EnsureGuiApp();
  TKavoGrid g;
  g.DatasetMode = true;
  g.SetColCount(3);
  g.SetCellSetInUse(1);
  g.InitColumn(0, "Name", 1, al_Left, 1, false, 8, "");
  g.InitColumn(1, "Busy", 2, al_Right, 1, true, 6, "");
  g.InitColumn(2, "Opened", 4, al_Left, 8, false, 20, "");
  // Builds the record fields from the columns described above: the two-valued column yields a _P
  // and an _S field, the others one each.
  g.ClearmDataBase();
  QStringList names;
  for (const auto& f : g.mData()->Fields()) names << f.field_name;
  EXPECT_EQ(names, (QStringList{"Col_0", "Col_1_P", "Col_1_S", "Col_2"}));
  EXPECT_EQ(g.mData()->RecordCount(), 0);
  struct {
    const char* name;
    const char* pri;
    const char* sec;
    const char* time;
  } recs[] = {{"alpha", "10", "900", "20040925101112000000"},
              {"beta", "20", "5", "                    "},
              {"gamma", "30", "50", "20040924101112000000"},
              {"alphabet", "40", "60", "20040925111112000000"},
              {"delta", "50", "70", "20040925121112000000"}};
  for (const auto& r : recs) {
    g.mData()->Append();
    g.mData()->SetField("Col_0", r.name);
    g.mData()->SetField("Col_1_P", r.pri);
    g.mData()->SetField("Col_1_S", r.sec);
    g.mData()->SetField("Col_2", r.time);
    g.mData()->Post();
    // Each stored record is also announced to the grid. Records count from 1 and start out shown,
    // as the next check expects.
    g.AddNewRec();
  }
  EXPECT_TRUE(g.GetShowRec(1));
  g.SetFilterInUse(0, true);
  g.SetFilterInclude(0, false);
  g.SetFilterString(0, "ALPHA");
  ASSERT_TRUE(g.ApplyFilters());
  // The list begins with a 0 ahead of the record numbers. Excluding "ALPHA" drops records 1 and 4,
  // alpha and alphabet, whatever their case.
  EXPECT_EQ(g.ShownRecordList(), (std::vector<int>{0, 2, 3, 5}));
  // Primary values shown: the number filter reads Col_1_P.
  g.ClearFilter(0);
  g.SetFilterInUse(1, true);
  g.SetFilterMin(1, 15);
  g.SetFilterMax(1, 45);
  ASSERT_TRUE(g.ApplyFilters());
  // Primary values 20, 30 and 40 lie within 15 to 45. No secondary value does, so reading the
  // wrong field would leave only the leading 0.
  EXPECT_EQ(g.ShownRecordList(), (std::vector<int>{0, 2, 3, 4}));
  // A blank date-time field fails; a real one is read from its 14 digits.
  g.ClearFilter(1);
  g.FilterNow = [] { return kNow; };
  g.SetFilterInUse(2, true);
  g.SetFilterStartCheck(2, true);
  g.SetFilterStartDate(2, std::floor(Days(kNow)));
  g.SetFilterStartTime(2, 0.0);
  ASSERT_TRUE(g.ApplyFilters());
  // The start is midnight of 2004/09/25: gamma is a day too early and beta is blank, which leaves
  // records 1, 4 and 5.
  EXPECT_EQ(g.ShownRecordList(), (std::vector<int>{0, 1, 4, 5}));
  // The row handler refuses filtered-out records and header rows.
  EXPECT_FALSE(g.LoadDatasetRow(1, 2));
  EXPECT_FALSE(g.LoadDatasetRow(0, 1));
  EXPECT_FALSE(g.LoadDatasetRow(1, 6));
  ASSERT_TRUE(g.LoadDatasetRow(1, 1));
  EXPECT_EQ(g.Cells(0, 1), "alpha");
  EXPECT_EQ(g.Cells(1, 1), "10");
  // Loading a record fills both values of the cell, although only the primary one is shown.
  EXPECT_EQ(g.GetCellSetSec(1, 1), "900");
  // The dataset sort: descending on the shown value set.
  g.SetSortColumn(1);
  g.SetSortDirection(1, 2);
  // The column and direction set above are put into effect here. Direction 2 is descending, so
  // delta with 50 comes first.
  g.UpdateSortFilter();
  EXPECT_EQ(g.mData()->SortedField(), "Col_1_P");
  EXPECT_EQ(g.mData()->FieldText(1, 0), "delta");
  // Switching the shown value set re-sorts by the other field at once, with no further
  // UpdateSortFilter call.
  g.SetCellSetInUse(2);
  EXPECT_EQ(g.mData()->SortedField(), "Col_1_S");
  EXPECT_EQ(g.mData()->FieldText(1, 0), "alpha");  // "900" is the largest text
}

}  // namespace
