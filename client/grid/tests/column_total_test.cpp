// The total under a grid: the numbers its total column's cells show,
// summed as shown (thousands separators, decimals, signs), in grid mode and
// over the saved records of a dataset-mode grid.
#include <gtest/gtest.h>

#include "client/grid/kavo_column_total.h"
#include "client/grid/tests/frame_env.h"

namespace {

struct Cell {
  const char* text;
  bool number;
  qint64 units;
  int decimals;
};

TEST(ColumnTotal, CellsAreReadAsTheyAreShown) {
  // Digits past the sixth decimal are cut, not rounded: 3.1234567 gives 3123456, where rounding
  // would give 3123457. A trailing zero counts as a decimal, and a comma needs digits on both
  // sides.
  const Cell cells[] = {
      {"258,019", true, 258019, 0},  {"1,234,567", true, 1234567, 0}, {"  42 ", true, 42, 0},
      {"-1,000", true, -1000, 0},    {"+7", true, 7, 0},              {"12.50", true, 1250, 2},
      {"-0.25", true, -25, 2},       {".5", true, 5, 1},              {"99.9 %", true, 999, 1},
      {"3.1234567", true, 3123456, 6}, {"0", true, 0, 0},
      {"", false, 0, 0},             {"x.5", false, 0, 0},            {"12,", false, 0, 0},
      {",12", false, 0, 0},          {"1.2.3", false, 0, 0},          {"-", false, 0, 0},
      {"12 AB", false, 0, 0},        {"1,,000", false, 0, 0},
  };
  for (const Cell& c : cells) {
    // No row expects -99, so a Parse that reports success without writing its outputs fails the
    // comparisons below.
    qint64 u = -99;
    int d = -99;
    EXPECT_EQ(TKavoColumnTotal::Parse(c.text, &u, &d), c.number) << c.text;
    if (!c.number) continue;
    EXPECT_EQ(u, c.units) << c.text;
    EXPECT_EQ(d, c.decimals) << c.text;
  }
}

struct Column {
  const char* what;
  std::vector<const char*> cells;
  qint64 value;
  const char* shown;
};

TEST(ColumnTotal, FramesSumTheShownCells) {
  const Column columns[] = {
      {"two volumes", {"258,019", "258,019"}, 516038, "516,038 "},
      {"a big and a small subvolume", {"631,734", "354"}, 632088, "632,088 "},
      {"decimals to the finest cell", {"1.5", "-0.25", "2"}, 3, "3.25 "},
      {"negatives", {"-1,000", "250"}, -750, "-750 "},
      {"text and empty cells add nothing", {"1,000", "n/a", ""}, 1000, "1,000 "},
      {"rounded half away from zero", {"-2.5"}, -3, "-2.5 "},
      {"a zero is a total", {"0", ""}, 0, "0 "},
      // Files whose size could not be read: no total, not a 0 beside them.
      {"rows without a number have none", {"", " ", "n/a"}, 0, ""},
  };
  for (const Column& c : columns) {
    SCOPED_TRACE(c.what);
    Form form;
    auto* f = MakeFrame(&form, "P_KavoGrid", {{"Name", 1, 1}, {"Size", 1, 2}});
    f->Grid->SetTotalColO(1);
    f->Grid_Initialize();
    f->Grid->SetRowCount(int(c.cells.size()) + 1);
    for (size_t r = 0; r < c.cells.size(); ++r) {
      f->Grid->SetCells(0, int(r) + 1, "row");
      f->Grid->SetCells(1, int(r) + 1, c.cells[r]);
      f->Grid->SetRowHeights(int(r) + 1, 18);
    }
    f->Grid_Display_Counts();
    // The value is the sum rounded to a whole number, while the panel keeps the decimals: 1.5 -
    // 0.25 + 2 gives 3 here and 3.25 in the text.
    EXPECT_EQ(f->ColumnTotal, c.value);
    EXPECT_EQ(f->TotalVal, c.value);
    EXPECT_EQ(f->RzPanel_TotalCount->text().toStdString(), c.shown);
    f->Grid_Display_NoCount();
    EXPECT_EQ(f->RzPanel_TotalCount->text().toStdString(), c.shown);
  }
}

// Saved records add their total-column text as they come; showing the
// counts afterwards keeps that total, and a filter pass sums the same.
TEST(ColumnTotal, DatasetFramesKeepTheSavedRecordsTotal) {
  Form form;
  auto* f = MakeFrame(&form, "P_KavoGrid", {{"Rec", 1, 1}, {"EOF", 1, 1}}, true);
  f->Grid->SetTotalColO(1);
  f->Grid_Initialize();
  f->Grid->ClearmDataBase();
  const char* eofs[] = {"1,048,576", "4,096", "12"};
  for (int i = 0; i < 3; ++i) {
    f->Grid->mData()->Append();
    f->Grid->mData()->SetField("Col_0", QString::number(i + 1));
    f->Grid->mData()->SetField("Col_1", eofs[i]);
    f->Grid->AddNewRec();
    f->RecordsAvailable = f->RecordsShown = i + 1;
    // The running total is fed record by record: 1048576 + 4096 + 12 = 1052684.
    f->AddToTotal(eofs[i]);
  }
  f->Grid_Display_Counts();
  EXPECT_EQ(f->TotalVal, 1052684);
  EXPECT_EQ(f->RzPanel_TotalCount->text().toStdString(), "1,052,684 ");
  // The filter pass sums the saved records again; adding them on top of the first total would show
  // here as a doubled value.
  f->Grid_Filter_Display();
  EXPECT_EQ(f->ColumnTotal, 1052684);
  EXPECT_EQ(f->RzPanel_TotalCount->text().toStdString(), "1,052,684 ");
  f->ClearmData();
  EXPECT_EQ(f->ColumnTotal, 0);
  EXPECT_EQ(f->TotalSum.Value(), 0);
}

}  // namespace
