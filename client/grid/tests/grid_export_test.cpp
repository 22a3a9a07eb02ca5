// The grid's exports: tab-separated and HTML text against their fixtures, the
// escaping of titles and cells, and copy, cut and paste through the clipboard.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QTemporaryDir>

#include "client/grid/tests/grid_env.h"

namespace {

QByteArray Fixture(const char* name) {
  QFile f(QString(KAVO_GRID_FIXTURES) + "/" + name);
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
  return f.readAll();
}

// Header, a gauge column between two text columns, one hidden row, a bold
// red column font, texts that need escaping.
std::unique_ptr<TKavoGrid> SmallGrid() {
  auto g = MakeGrid({{"Name", 0, 1}, {"Busy", -1, 2}, {"Note", 0, 1}}, 3);
  g->SetAlignCol(2, al_Right);
  TMyFont& f = g->GetFontCol(2);
  f.SetBold(true);
  f.SetColor(clRed);
  g->SetCellSetOne(0, 1, "a<b");
  g->SetCellSetOne(1, 1, "45");
  g->SetCellSetOne(2, 1, "x & y");
  g->SetCellSetOne(0, 2, "hidden");
  g->SetHideRow(2, true);
  g->SetCellSetOne(0, 3, QString::fromLatin1("caf\xe9\xa0"));
  g->SetCellSetOne(1, 3, "7");
  return g;
}

TEST(GridExport, TabSeparatedMatchesFixture) {
  auto g = SmallGrid();
  EXPECT_EQ(g->Contents2CSV('\t', -1, -1, -1, -1), Fixture("small_grid.tsv"));
  // Top 3, bottom 1: rows 3 to the last.
  EXPECT_EQ(g->Contents2CSV('\t', -1, 3, -1, 1), QByteArray("caf\xe9\xa0\t\t\r\n"));
}

TEST(GridExport, HtmlMatchesFixture) {
  auto g = SmallGrid();
  g->HtmlTitle = "Disks <all> & more";
  g->HtmlBorder = 1;
  EXPECT_EQ(g->Contents2HTML(), Fixture("small_grid.html"));
  // The export changes no cell.
  EXPECT_EQ(g->Cells(2, 3), "");
  EXPECT_EQ(TKavoGrid::Text2Html(QString::fromLatin1("\xb8\xff\"")), "&cedil;&yuml;\"");
}

TEST(GridExport, DatasetHtmlEscapesTitleAndCells) {
  EnsureGuiApp();
  TKavoGrid g;
  g.DatasetMode = true;
  g.SetColCount(1);
  g.InitColumn(0, "Name", 1, al_Left, 0, false, 10, "");
  g.ClearmDataBase();
  g.mData()->Append();
  g.mData()->SetField("Col_0", "<script>");
  g.AddNewRec();
  g.OnLoadRow = [](TKavoGrid* s, int row, const QByteArray&, int rec) { return s->LoadDatasetRow(row, rec); };
  QByteArray h = g.DatasetContents2HTML("A & <B> at 2004/09/25 10:11:12", clBtnFace);
  EXPECT_EQ(h,
            "<b>A &amp; &lt;B&gt; at 2004/09/25 10:11:12</b>\r\n"
            "<table bgcolor=#F0F0F0 border=1>\r\n"
            " <tr><th align=left bgcolor=#F0F0F0>Name</th></tr>\r\n"
            " <tr><td align=left>&lt;script&gt;</td></tr>\r\n"
            "</table>\r\n");
}

TEST(GridExport, ClipboardCopyCutPaste) {
  auto g = SmallGrid();
  g->Contents2CSVClipboard('\t', 0, 1, 2, 1);
  EXPECT_EQ(QApplication::clipboard()->text().toLatin1(), Fixture("small_grid_clip.txt"));
  g->SetCells(0, 1, "abc");
  g->SetCurrentCell(0, 1);
  g->CopyToClipboard();
  EXPECT_EQ(QApplication::clipboard()->text(), "abc\t\r\n");
  g->CutToClipboard();
  EXPECT_EQ(g->Cells(0, 1), "");
  // Three lines pasted at the last row grow the grid by two rows.
  int rows = g->RowCount();
  QApplication::clipboard()->setText("l1\tm1\r\nl2\r\nl3\r\n");
  g->ClipboardCSV2Contents('\t', 0, rows - 1, -1, -1);
  EXPECT_EQ(g->RowCount(), rows + 2);
  EXPECT_EQ(g->Cells(0, rows - 1), "l1");
  EXPECT_EQ(g->Cells(1, rows - 1), "m1");
  EXPECT_EQ(g->Cells(0, rows + 1), "l3");
  // Pasting into the current cell stays within it.
  QApplication::clipboard()->setText("p\tq\r\nr\r\n");
  g->SetCurrentCell(0, 1);
  g->PasteFromClipboard();
  EXPECT_EQ(g->Cells(0, 1), "p");
  EXPECT_EQ(g->Cells(1, 1), "GAUGE 045 65280");
  EXPECT_EQ(g->Cells(0, 2), "hidden");
}

TEST(GridExport, ReadingSeparatedText) {
  auto g = MakeGrid({{"A", 0, 1}}, 1);
  QByteArray in("a\t\t\r\n\r\nx\ty\tz");
  QBuffer b(&in);
  b.open(QIODevice::ReadOnly);
  g->SetCells(1 - 1, 1, "old");
  g->CSV2Contents(&b, '\t', -1, -1, -1, -1);
  EXPECT_EQ(g->Cells(0, 0), "a");
  EXPECT_EQ(g->ColCount(), 3);
  EXPECT_EQ(g->Cells(1, 0), "");
  EXPECT_EQ(g->Cells(0, 1), "old");  // an empty line changes no cell
  EXPECT_EQ(g->Cells(2, 2), "z");
  QTemporaryDir dir;
  QString path = dir.filePath("errors.txt");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("E1\tfirst\r\nE2\tsecond\r\n");
  f.close();
  auto h = MakeGrid({{"A", 0, 1}}, 1);
  h->LoadFromFile(path);
  EXPECT_EQ(h->Cells(0, 0), "E1");
  EXPECT_EQ(h->Cells(1, 1), "second");
  EXPECT_THROW(h->LoadFromFile(dir.filePath("missing")), std::runtime_error);
}

}  // namespace
