// The grid's sorts: every sort type over a hundred thousand rows, ordered and
// mixed runs, equal keys, separators and text order.
#include <gtest/gtest.h>

#include <QLabel>
#include <QRandomGenerator>
#include <QScrollBar>
#include <functional>

#include "client/grid/tests/grid_env.h"
#include "client/net/kavo_util.h"

namespace {

// The partition sort as first written: recursive, first element as pivot,
// smaller keys swapped forward one by one.
void ReferenceSort(std::vector<int>& idx, int lo, int hi, const std::function<bool(int, int)>& less) {
  if (lo >= hi) return;
  int pivot = idx[size_t(lo)], j = lo;
  for (int i = lo + 1; i <= hi; ++i)
    if (less(idx[size_t(i)], pivot)) std::swap(idx[size_t(i)], idx[size_t(++j)]);
  std::swap(idx[size_t(lo)], idx[size_t(j)]);
  ReferenceSort(idx, lo, j - 1, less);
  ReferenceSort(idx, j + 1, hi, less);
}

std::vector<QString> RowIds(TKavoGrid& g) {
  std::vector<QString> ids;
  for (int r = 1; r < g.RowCount(); ++r) ids.push_back(g.GetRowID(r));
  return ids;
}

// The order the partition sort gives for the grid as it stands.
std::vector<QString> Expected(TKavoGrid& g, int col, bool ascending, bool numeric) {
  int n = g.RowCount();
  std::vector<int> idx(static_cast<size_t>(n));
  for (int r = 0; r < n; ++r) idx[size_t(r)] = r;
  std::vector<QString> text(static_cast<size_t>(n));
  std::vector<std::int64_t> num(static_cast<size_t>(n));
  for (int r = 1; r < n; ++r) {
    text[size_t(r)] = g.Cells(col, r);
    num[size_t(r)] = UT_StrToInt64(text[size_t(r)]);
  }
  if (numeric) ReferenceSort(idx, 1, n - 1, [&](int a, int b) { return num[size_t(a)] < num[size_t(b)]; });
  else ReferenceSort(idx, 1, n - 1, [&](int a, int b) { return text[size_t(a)] < text[size_t(b)]; });
  std::vector<QString> ids;
  for (int r = 1; r < n; ++r) ids.push_back(g.GetRowID(idx[size_t(ascending ? r : n - r)]));
  return ids;
}

TEST(GridSort, HundredThousandRowsByEverySortType) {
  auto g = MakeGrid({{"T1", 1, 1}, {"T2", 1, 2}, {"T3", 1, 3}, {"T4", 8, 4}, {"T5", 1, 5}, {"T6", 1, 6},
                     {"T7", 1, 7}, {"T8", 1, 8}},
                    100000);
  QRandomGenerator rng(20);
  for (int r = 1; r < g->RowCount(); ++r) {
    g->IdRowSet(r, QString::number(r));
    for (int c = 0; c < 8; ++c) {
      quint32 v = rng.bounded(1000000u);
      QString t;
      switch (c) {
        case 1: t = QString::number(v / 100) + "," + QString::number(v % 100).rightJustified(2, '0'); break;
        case 3: t = QString("2004/%1/%2 10:%3:00").arg(1 + v % 12, 2, 10, QChar('0')).arg(1 + v % 28, 2, 10, QChar('0'))
                        .arg(v % 60, 2, 10, QChar('0')) + QString::number(v); break;
        case 5: t = QString::number(int(v) - 500000) + "%"; break;
        default: t = (v % 2 ? "Key" : "key") + QString::number(v, 36); break;
      }
      g->SetCells(c, r, t);
    }
  }
  // Each column in both directions; every sort starts from the order of
  // another column, so no sort meets its own keys already in order.
  for (int pass = 0; pass < 2; ++pass)
    for (int c = 0; c < 8; ++c) {
      bool numeric = c == 1 || c == 5;
      bool asc = (c + pass) % 2 == 0;
      auto want = Expected(*g, c, asc, numeric);
      g->SetSortColumn(c);
      g->SetSortDirection(c, asc ? 1 : 2);
      g->UpdateSortFilter();
      ASSERT_EQ(RowIds(*g), want) << "type " << c + 1 << (asc ? " ascending" : " descending");
      EXPECT_EQ(g->GetSortColumn(), c);
      EXPECT_EQ(g->GetSortDirection(c), asc ? 1 : 2);
      EXPECT_EQ(g->LastSortNumeric(), numeric);
    }
  // Texts travel with the row ids.
  for (int r = 1; r < 50; ++r) EXPECT_FALSE(g->Cells(0, r).isEmpty());
}

TEST(GridSort, OrderedKeysNeedNoDeepStack) {
  auto g = MakeGrid({{"N", 1, 2}}, 100000);
  for (int r = 1; r < g->RowCount(); ++r) {
    g->SetCells(0, r, QString::number(r / 3));  // ordered, with equal neighbours
    g->IdRowSet(r, QString::number(r));
  }
  g->SortColumn(0, true, true);
  for (int r = 1; r < g->RowCount(); ++r) ASSERT_EQ(g->GetRowID(r), QString::number(r));
  g->SortColumn(0, false, true);
  EXPECT_EQ(g->GetRowID(1), "100000");  // equal keys in the reverse of their order
  EXPECT_EQ(g->GetRowID(2), "99999");
  EXPECT_EQ(g->Cells(0, g->RowCount() - 1), "0");
}

TEST(GridSort, FallingAndMixedRunsKeepThePartitionOrder) {
  auto g = MakeGrid({{"N", 1, 2}}, 3000);
  for (int r = 1; r < g->RowCount(); ++r) {
    // A strictly falling run, then a run with equal neighbours, then noise.
    int v = r <= 1000 ? 5000 - r : r <= 2000 ? (3000 - r) / 4 : int((r * 7919) % 1009);
    g->SetCells(0, r, QString::number(v));
    g->IdRowSet(r, QString::number(r));
  }
  auto want = Expected(*g, 0, true, true);
  g->SortColumn(0, true, true);
  EXPECT_EQ(RowIds(*g), want);
  auto h = MakeGrid({{"N", 1, 2}}, 3000);
  for (int r = 1; r < h->RowCount(); ++r) {
    h->SetCells(0, r, QString::number(100000 - r));
    h->IdRowSet(r, QString::number(r));
  }
  want = Expected(*h, 0, true, false);
  h->SortColumn(0, true, false);
  EXPECT_EQ(RowIds(*h), want);
}

TEST(GridSort, EqualKeysSeparatorsAndTextOrder) {
  auto g = MakeGrid({{"N", 1, 2}}, 3);
  const char* keys[] = {"5", "5", "3"};
  for (int r = 1; r <= 3; ++r) {
    g->SetCells(0, r, keys[r - 1]);
    g->IdRowSet(r, QString::number(r));
  }
  g->SortColumn(0, true, true);
  EXPECT_EQ(RowIds(*g), (std::vector<QString>{"3", "1", "2"}));
  // Back to the first order, then descending: the exact reverse.
  for (int r = 1; r <= 3; ++r) {
    g->SetCells(0, r, keys[r - 1]);
    g->IdRowSet(r, QString::number(r));
  }
  g->SortColumn(0, false, true);
  EXPECT_EQ(RowIds(*g), (std::vector<QString>{"2", "1", "3"}));

  const char* pct[] = {"45%", "5%", "", "abc"};
  auto p = MakeGrid({{"P", 1, 2}}, 4);
  for (int r = 1; r <= 4; ++r) p->SetCells(0, r, pct[r - 1]);
  p->SortColumn(0, true, true);
  EXPECT_EQ(p->Cells(0, 3), "5%");
  EXPECT_EQ(p->Cells(0, 4), "45%");

  const char* words[] = {"alpha", "abc", "Zeta", "ab"};
  auto t = MakeGrid({{"W", 1, 1}}, 4);
  for (int r = 1; r <= 4; ++r) t->SetCells(0, r, words[r - 1]);
  t->SortColumn(0, true, false);
  EXPECT_EQ(t->Cells(0, 1), "Zeta");
  EXPECT_EQ(t->Cells(0, 2), "ab");
  EXPECT_EQ(t->Cells(0, 3), "abc");
  EXPECT_EQ(t->Cells(0, 4), "alpha");
}

// Texts that share long beginnings, end early, hold a NUL, units above
// 0x7FFF or surrogate pairs: the order is the texts' order by code, and the
// heights are the ones the rows' texts give (a two-line text is taller).
TEST(GridSort, TextOrderByCodeAndHeightsOfTheSortedRows) {
  const QString units[] = {"a", "b", "A", QString(QChar(0)), QString(QChar(0xE9)), QString(QChar(0xFF21)),
                           QString::fromUtf16(u"\U0001F600"), " "};
  auto g = MakeGrid({{"T", 1, 1}, {"U", 1, 1}}, 4000);
  QRandomGenerator rng(5);
  for (int r = 1; r < g->RowCount(); ++r) {
    QString t = r % 3 ? "Key-Same-" : "";  // most share their first nine units
    for (int i = int(rng.bounded(12u)); i > 0; --i) t += units[rng.bounded(8u)];
    g->SetCells(0, r, t);
    g->SetCells(1, r, r == 77 ? "two\nlines" : "one");
    g->IdRowSet(r, QString::number(r));
  }
  for (bool asc : {true, false}) {
    auto want = Expected(*g, 0, asc, false);
    g->SortColumn(0, asc, false);
    ASSERT_EQ(RowIds(*g), want) << asc;
  }
  std::vector<int> heights;
  for (int r = 0; r < g->RowCount(); ++r) heights.push_back(g->RowHeights(r));
  g->AdjustRowHeights();
  for (int r = 0; r < g->RowCount(); ++r) ASSERT_EQ(g->RowHeights(r), heights[size_t(r)]) << r;
  const int tall = g->IdRowGetRow("77"), other = tall == 1 ? 2 : 1;
  EXPECT_GT(g->RowHeights(tall), g->RowHeights(other));
  EXPECT_EQ(g->Cells(1, tall), "two\nlines");
}

TEST(GridSort, MarksPropertiesAndEmptyGrids) {
  auto g = MakeGrid({{"A", 1, 1}, {"B", 1, 1}}, 2);
  g->SetCells(0, 1, "b");
  g->SetCells(0, 2, "a");
  g->SetColorCell(1, 1, clRed);
  g->SortColumn(0, true, false);
  EXPECT_EQ(g->GetColorCell(1, 2), clRed);  // cell properties travel with the row
  g->SortColumn(1, true, false);
  EXPECT_EQ(g->GetSortDirection(0), 3);
  EXPECT_EQ(g->GetSortDirection(1), 1);
  EXPECT_EQ(g->GridSortDirection(), 1);

  auto one = MakeGrid({{"A", 1, 1}}, 1);
  one->SortColumn(0, false, false);
  EXPECT_EQ(one->GetSortColumn(), 0);
  EXPECT_EQ(one->GetSortDirection(0), 2);

  // Unsorted and unfiltered: only the counts event.
  int counts = 0, filters = 0;
  one->ResetGrid();
  one->OnCountsChanged = [&](TKavoGrid*) { ++counts; };
  one->OnRowFilter = [&](TKavoGrid*) { ++filters; };
  one->UpdateSortFilter();
  EXPECT_EQ(counts, 1);
  EXPECT_EQ(filters, 0);
}

TEST(GridSort, ChangeFlagEndsTheSort) {
  auto g = MakeGrid({{"A", 1, 1}}, 5000);
  for (int r = 1; r < g->RowCount(); ++r) g->SetCells(0, r, QString::number(5000 - r));
  bool changing = false;
  g->SetisChangingPtr(&changing);
  int hooks = 0;
  g->StepHook = [&] {
    if (++hooks == 2) changing = true;
  };
  g->SortColumn(0, true, false);
  EXPECT_TRUE(g->GetisChanging());
  // Read-out stopped after 2000 steps: later cells were never taken.
  EXPECT_TRUE(g->Cells(0, 1).isEmpty());
  EXPECT_EQ(g->Cells(0, 4999), "1");
  EXPECT_EQ(g->GetSortColumn(), 0);
}

TEST(GridSort, ChangeFlagWhileTheRowsAreWrittenBack) {
  // 4999 read-out steps, then one per row written back: the fifth hook comes
  // at the first row written back, which and every later row keep cleared texts.
  auto g = MakeGrid({{"A", 1, 2}}, 4999);
  for (int r = 1; r < g->RowCount(); ++r) {
    g->SetCells(0, r, QString::number(5000 - r));
    g->IdRowSet(r, QString::number(r));
  }
  bool changing = false;
  g->SetisChangingPtr(&changing);
  int hooks = 0;
  g->StepHook = [&] {
    if (++hooks == 5) changing = true;
  };
  g->SortColumn(0, true, true);
  EXPECT_EQ(hooks, 5);
  EXPECT_EQ(g->GetRowID(1), "4999");  // the rows and their ids are in order
  EXPECT_EQ(g->GetRowID(4999), "1");
  EXPECT_TRUE(g->Cells(0, 1).isEmpty());
  EXPECT_TRUE(g->Cells(0, 4999).isEmpty());
}

TEST(GridSort, UpdateSortFilterShowsTheNoticeWhileItSorts) {
  auto g = MakeGrid({{"A", 1, 2}}, 3000);
  for (int r = 1; r < g->RowCount(); ++r) g->SetCells(0, r, QString::number((r * 7919) % 3000));
  g->SortColumn(0, false, true);
  for (int r = 1; r < g->RowCount(); ++r) g->SetCells(0, r, QString::number((r * 104729) % 3000));
  QStringList seen;
  g->StepHook = [&] {
    auto* n = qobject_cast<QLabel*>(g->SortingNotice());
    if (n && n->isVisibleTo(g.get())) seen << n->text();
  };
  g->UpdateSortFilter();
  ASSERT_FALSE(seen.isEmpty());
  EXPECT_EQ(seen.front(), "Sorting Data");
  EXPECT_EQ(g->SortingNotice(), nullptr);
  EXPECT_EQ(g->findChild<QLabel*>("SortingNotice"), nullptr);
  EXPECT_EQ(g->Cells(0, 1), "2999");
}

TEST(GridScroll, ViewFollowsTheDraggedBoxOnlyWithRedrawWhileScroll) {
  auto g = MakeGrid({{"A", 1, 1}}, 300);
  g->resize(200, 200);
  g->show();
  QScrollBar* bar = g->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 50);
  for (bool redraw : {false, true}) {
    bar->setValue(0);
    g->RedrawWhileScroll = redraw;
    bar->setSliderDown(true);
    bar->setSliderPosition(50);
    EXPECT_EQ(bar->value(), redraw ? 50 : 0) << redraw;
    bar->setSliderDown(false);
    EXPECT_EQ(bar->value(), 50) << redraw;
  }
}

}  // namespace
