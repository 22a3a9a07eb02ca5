// The grid's rows: insert, remove, clear and moves, the row ids, the editing
// moves between cells, and the properties kept in the profile.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QTemporaryDir>

#include "client/grid/tests/grid_env.h"
#include "client/platform/kavo_ini.h"

namespace {

TEST(GridRows, InsertRemoveClearAndMoves) {
  auto g = MakeGrid({{"A", 0, 1}, {"B", 0, 1}, {"C", 0, 1}, {"D", 0, 1}, {"E", 0, 1}, {"F", 0, 1}}, 1);
  g->InsertRow(0);  // lands on the first data row
  EXPECT_EQ(g->RowCount(), 3);
  EXPECT_EQ(g->Cells(0, 0), "A");
  g->RemoveRow(1);
  g->RemoveRow(1);  // the only data row is cleared, not removed
  EXPECT_EQ(g->RowCount(), 2);
  EXPECT_EQ(g->RowHeights(1), 0);
  g->SetSortColumn(5);
  g->ColumnMoved(5, 2);
  EXPECT_EQ(g->GetSortColumn(), 2);
  g->SetSortColumn(3);
  g->ColumnMoved(1, 4);
  EXPECT_EQ(g->GetSortColumn(), 2);
  // Values still go to the column that had the id.
  g->SetCellSetOne(5, 1, "five");
  EXPECT_EQ(g->Cells(g->OrigCol(5), 1), "five");
  EXPECT_EQ(g->Cells(g->OrigCol(5), 0), "F");
  // The definition order back through a column order text.
  QString order = "A,";
  for (int id = 0; id < 6; ++id) order += QString::number(g->OrigCol(id)) + ",";
  g->SetColOrder(order);
  for (int id = 0; id < 6; ++id) EXPECT_EQ(g->IdColGet(id), id);
  EXPECT_EQ(g->Cells(5, 1), "five");
  // ClearData keeps one empty row and resets kept widths to the header widths.
  g->SetRowCount(101);
  for (int r = 1; r <= 100; ++r) g->SetCellSetOne(0, r, "a rather long value " + QString::number(r));
  g->ClearData();
  EXPECT_EQ(g->RowCount(), 2);
  EXPECT_TRUE(g->RowIsEmpty(1));
  EXPECT_EQ(g->GetColumnWide(0), g->textwidth(0, 0));
}

TEST(GridRows, RowIdsInsertUpdateDelete) {
  auto g = MakeGrid({{"Name", 0, 1}, {"N", 0, 2}}, 1);
  g->OnLoadRow = [](TKavoGrid* s, int row, const QByteArray& rec, int) {
    QList<QByteArray> f = rec.split(';');
    s->SetCellSetOne(0, row, QString::fromLatin1(f[0]));
    s->SetCellSetOne(1, row, QString::fromLatin1(f[1]));
    s->IdRowSet(row, QString::fromLatin1(f[0]));
    return true;
  };
  EXPECT_TRUE(g->IdRowUpdateCreate("a", "a;5", 3));  // reuses the empty first row
  EXPECT_EQ(g->RowCount(), 2);
  EXPECT_TRUE(g->IdRowUpdateCreate("b", "b;9", 3));
  EXPECT_FALSE(g->IdRowUpdateCreate("a", "a;7", 3));  // updated in place
  EXPECT_EQ(g->Cells(1, 1), "7");
  g->SortColumn(1, true, true);
  EXPECT_TRUE(g->IdRowUpdateCreate("c", "c;8", 3));  // sorted insert
  EXPECT_EQ(g->GetRowID(2), "c");
  EXPECT_TRUE(g->IdRowUpdate("a", "a;10", 4));  // moves to its sorted place
  EXPECT_EQ(g->GetRowID(3), "a");
  EXPECT_TRUE(g->IdRowDelete("c"));
  EXPECT_FALSE(g->IdRowDelete("zz"));
  EXPECT_TRUE(g->IdRowDelete("a"));
  EXPECT_TRUE(g->IdRowDelete("b"));
  EXPECT_EQ(g->RowCount(), 2);
  EXPECT_EQ(g->GetRowID(1), "");
  EXPECT_EQ(g->GetColorRow(1), clBtnFace);
}

TEST(GridEditing, NextCellRulesAndTab) {
  auto g = MakeGrid({{"A", 0, 1}, {"B", 0, 1}, {"C", 0, 1}}, 2);
  int row = 2, col = 2;
  g->NextCell(nc_rightdown, lc_first, row, col);
  EXPECT_EQ(QPoint(col, row), QPoint(0, 1));
  row = 2, col = 2;
  g->NextCell(nc_rightdown, lc_stop, row, col);
  EXPECT_EQ(QPoint(col, row), QPoint(-1, -1));
  row = 1, col = 0;
  g->NextCell(nc_leftup, lc_first, row, col);
  EXPECT_EQ(QPoint(col, row), QPoint(2, 2));
  row = 2, col = 2;
  g->NextCell(nc_rightdown, lc_newcolrow, row, col);
  EXPECT_EQ(g->RowCount(), 4);
  EXPECT_EQ(QPoint(col, row), QPoint(0, 3));
  row = 1, col = 0;
  g->NextCell(nc_downright, lc_first, row, col);
  EXPECT_EQ(QPoint(col, row), QPoint(0, 2));

  // Tab on the last cell goes to the first; Shift+Tab back to the last.
  g->SetCurrentCell(2, 3);
  QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
  QApplication::sendEvent(g.get(), &tab);
  EXPECT_EQ(QPoint(g->CurrentCol(), g->CurrentRow()), QPoint(0, 1));
  QKeyEvent back(QEvent::KeyPress, Qt::Key_Backtab, Qt::ShiftModifier);
  QApplication::sendEvent(g.get(), &back);
  EXPECT_EQ(QPoint(g->CurrentCol(), g->CurrentRow()), QPoint(2, 3));
  // Only column 1 is a tab stop.
  g->TabStop = [](int c) { return c == 1; };
  g->SetCurrentCell(1, 1);
  QApplication::sendEvent(g.get(), &tab);
  EXPECT_EQ(QPoint(g->CurrentCol(), g->CurrentRow()), QPoint(1, 2));
  g->TabStop = [](int) { return false; };
  QApplication::sendEvent(g.get(), &tab);
  EXPECT_EQ(QPoint(g->CurrentCol(), g->CurrentRow()), QPoint(1, 2));

  // The next editable cell skips a column that is not editable.
  g->SetEditCol(0, false);
  int x = 0, y = 1;
  EXPECT_TRUE(g->NextEditableCell(x, y));
  EXPECT_EQ(QPoint(x, y), QPoint(1, 1));
}

TEST(GridPersistence, PropertiesThroughTheProfile) {
  QTemporaryDir dir;
  TKavoIni ini(dir.filePath("KAVO.ini"));
  auto g = MakeGrid({{"Name", 0, 1}, {"Busy", -1, 2}}, 2);
  g->ChangeColumnWide(0, 300);
  g->SetFilterInUse(0, true);
  g->SetFilterString(0, "a;b=c d");
  g->GetFontCol(0).SetBold(true);
  g->SetColorCell(0, 2, clRed);
  g->IdRowSet(1, "row one");
  g->SetHintCell(1, 1, "hint, with | bar");
  g->StoreCells = true;
  g->SaveToIni(ini, "FrDisk");

  auto h = MakeGrid({{"x", 0, 0}, {"y", 0, 0}}, 2);
  h->LoadFromIni(ini, "FrDisk");
  EXPECT_EQ(h->GetColumnWide(0), 300);
  EXPECT_EQ(h->GetColFormat(1), -1);
  EXPECT_EQ(h->IdColGet(1), 1);
  EXPECT_TRUE(h->GetFilterInUse(0));
  EXPECT_EQ(h->GetFilterString(0), "a;b=c d");
  EXPECT_EQ(h->GetFilterMax(0), g->GetFilterMax(0));
  EXPECT_TRUE(h->GetFontCol(0).font.bold());
  EXPECT_EQ(h->GetColorCell(0, 2), clRed);
  EXPECT_EQ(h->GetRowID(1), "row one");
  EXPECT_EQ(h->GetHintCell(1, 1), "hint, with | bar");
  EXPECT_EQ(h->Cells(0, 0), "Name");

  TCellProperties fresh(nullptr);
  fresh.AssignDefaults();
  EXPECT_TRUE(fresh.IsEmpty());
  TCellProperties back(nullptr);
  back.ReadFromText(fresh.WriteToText());
  EXPECT_EQ(back.IdCol, -1);
  EXPECT_TRUE(back.FilterInclude);
}

}  // namespace

namespace {

TEST(GridPersistence, OlderPerKindKeysAreRead) {
  QTemporaryDir dir;
  TKavoIni ini(dir.filePath("KAVO.ini"));
  const QString s = "Old";
  // Little-endian byte blocks: (column, row, value) and (index, value); the
  // one-byte tail of AlignCell is ignored.
  ini.WriteString(s, "AlignCell", "0100020000" "0000010002" "01");
  ini.WriteString(s, "AlignCol", "020002");
  ini.WriteString(s, "AlignRow", "030000");
  ini.WriteString(s, "EditCell", "0000010000");
  ini.WriteString(s, "EditCol", "020001");
  ini.WriteString(s, "FontCol", "1:255/12/DejaVu%20Sans/0/1");
  ini.WriteString(s, "FontCell", "0,2:not a font");
  ini.WriteString(s, "BrushRow", "2:65280/0");
  ini.WriteString(s, "ColorCell", "2,1:255|x:1|70000,1:5");
  ini.WriteString(s, "ColorFixedCol", "0:16711680");
  ini.WriteString(s, "SelectedColorCol", "1:123");
  ini.WriteString(s, "ColorCol", "garbage");

  auto g = MakeGrid({{"A", 0, 1}, {"B", 0, 1}, {"C", 0, 1}}, 3);
  g->SetFixedCols(1);
  g->Editable = false;
  g->SetAlignCol(1, al_Default);  // defers to the row entry
  g->LoadFromIni(ini, s);
  EXPECT_EQ(g->GetAlignCell(1, 2), al_Right);
  EXPECT_EQ(g->GetAlignCell(0, 1), al_Center);
  EXPECT_EQ(g->GetAlignCell(2, 3), al_Center);  // the column entry comes before the row's
  EXPECT_EQ(g->GetAlignCell(1, 3), al_Right);   // the row entry
  EXPECT_FALSE(g->GetEditCell(0, 1));
  EXPECT_TRUE(g->GetEditCell(2, 3));
  EXPECT_FALSE(g->GetEditCell(1, 3));
  const TMyFont& f = g->GetFontCellComplete(1, 3);
  EXPECT_TRUE(f.font.bold());
  EXPECT_EQ(f.color, 255);
  EXPECT_TRUE(f.changed);  // a font from the stream counts as customised
  EXPECT_TRUE(g->FontCellIsOwn(1, 3));
  EXPECT_FALSE(g->GetFontCellComplete(2, 1).font.bold());
  EXPECT_EQ(g->GetColorCell(1, 2), 65280);
  EXPECT_EQ(g->GetColorCell(2, 1), 255);
  EXPECT_EQ(g->GetColorCell(0, 3), 16711680);
  EXPECT_EQ(g->GetSelColorCell(1, 1), 123);
  EXPECT_EQ(g->GetColorCell(1, 1), g->Color());  // nothing else was touched

  // The older keys are never written back; the current ones hold the values.
  ini.EraseSection(s);
  g->SaveToIni(ini, s);
  EXPECT_FALSE(ini.KeyExists(s, "AlignCell"));
  EXPECT_FALSE(ini.KeyExists(s, "FontCol"));
  auto h = MakeGrid({{"A", 0, 1}, {"B", 0, 1}, {"C", 0, 1}}, 3);
  h->SetFixedCols(1);
  h->SetAlignCol(1, al_Default);
  h->LoadFromIni(ini, s);
  EXPECT_EQ(h->GetAlignCell(1, 2), al_Right);
  EXPECT_EQ(h->GetColorCell(2, 1), 255);
  EXPECT_EQ(h->GetColorCell(0, 3), 16711680);
  EXPECT_TRUE(h->GetFontCellComplete(1, 3).font.bold());
  EXPECT_EQ(h->GetSelColorCell(1, 1), 123);
}

}  // namespace
