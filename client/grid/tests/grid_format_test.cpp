// The grid's cell formats and drawing: the text of every format code, the
// header and its column width, and the gauge cells.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "client/grid/tests/grid_env.h"
#include "client/net/kavo_util.h"

namespace {

// Each format code: the raw value stored with SetCellSetOne and the text shown.
TEST(GridFormats, EveryFormatCodeShowsItsText) {
  UT_CurrentThresholds() = UT_Thresholds{};
  UT_SetClockDifferenceDays(0);
  QString today = QDateTime::currentDateTime().toString("yyyyMMdd") + "101112000000";
  struct Case {
    int fmt;
    const char* header;
    QString raw;
    QString shown;
  } cases[] = {
      {0, "H", "  a b  ", "  a b  "},
      {1, "H", "  a b  ", "a b"},
      {5, "H", "  a b  ", "a b"},
      {2, "H", "  a b  ", "  a b"},
      {3, "H", "0000.50", "0.50"},
      {3, "H", "012.5%", "12.5%"},
      {4, "H", "0001234567.89", "1,234,567.89"},
      {4, "H", "000000", "0"},
      {6, " Audited ", "T", "Audited"},
      {6, " Audited ", "F", ""},
      {7, " Open ", "Y", "Open"},
      {7, " Open ", "N", ""},
      {8, "H", "20040925101112000000", "2004/09/25 10:11:12"},
      {9, "H", "20040925101112000000", "2004/09/25 10:11:12"},
      {9, "H", today, "10:11:12"},
      {10, "H", "20040925101112000000", "2004/09/25"},
      {11, "H", "20040925101112000000", "10:11:12"},
      {12, "H", "101112123456", "10:11:12.123456"},
      {13, "H", "17747", "\"ES\""},
      {13, "H", "7", "7"},
      {13, "H", "abc", "abc"},
      {14, "H", QString(51, 'p'), "..." + QString(47, 'p')},
      {14, "H", QString(50, 'p'), QString(50, 'p')},
      {-1, "H", "45", "GAUGE 045 65280"},
      {-1, "H", "85", "GAUGE 085 65535"},
      {-1, "H", "95", "GAUGE 095 255"},
      {-1, "H", "x", "GAUGE 000 65280"},
      {-2, "H", "90", "GAUGE 090 255"},
      {-3, "H", "7", "GAUGE 007 65280"},
      {99, "H", " raw ", " raw "},
      {8, "H", "", ""},
      {-1, "H", "", ""},
  };
  for (const auto& c : cases) {
    auto g = MakeGrid({{c.header, c.fmt, 1}});
    g->SetCellSetOne(0, 1, c.raw);
    EXPECT_EQ(g->Cells(0, 1), c.shown) << "format " << c.fmt << " raw " << c.raw.toStdString();
  }
}

TEST(GridFormats, HeaderKeepsItsTextAndColumnWidthGrows) {
  auto g = MakeGrid({{"Name", 1, 1}, {"CPU", -1, 2}});
  EXPECT_EQ(g->Cells(0, 0), "Name");
  EXPECT_EQ(g->GetColHeader(1), "CPU");
  g->SetCellSetOne(0, 1, "a long process name");
  int w = g->GetColumnWide(0);
  EXPECT_EQ(w, g->textwidth(0, 1) + 6);
  g->SetCellSetOne(0, 1, "x");
  EXPECT_EQ(g->GetColumnWide(0), w);  // kept widths only grow
  EXPECT_TRUE(g->ColIsGraphic(1));
}

struct Pix {
  QImage img{200, 20, QImage::Format_RGB32};
  QColor at(int x, int y) const { return img.pixelColor(x, y); }
};

Pix Draw(TKavoGrid& g, int col, int row, int width = 200) {
  Pix p;
  p.img.fill(Qt::black);
  QPainter painter(&p.img);
  g.OptHorzLine = false;
  g.DrawCell(&painter, col, row, QRect(0, 0, width, 20), false, false);
  return p;
}

TEST(GridDrawing, GaugeAboveAHundredPercentStaysInItsCell) {
  auto g = MakeGrid({{"Busy", -1, 2}});
  for (const char* text : {"GAUGE 150 255", "GAUGE 999 255"}) {
    g->SetCells(0, 1, text);
    Pix p = Draw(*g, 0, 1, 100);  // a 100-pixel cell in a 200-pixel picture
    EXPECT_EQ(p.at(99, 10), QColor(255, 0, 0)) << text;  // the cell is full
    for (int x : {100, 101, 149, 199}) EXPECT_EQ(p.at(x, 10), QColor(Qt::black)) << text << " at " << x;
  }
}

TEST(GridDrawing, GaugeCells) {
  auto g = MakeGrid({{"Busy", -1, 2}});
  struct {
    QString text;
    int barEnd;  // first pixel column after the bar; 0: no bar
    QColor color;
  } cases[] = {
      {"GAUGE 050 255", 100, QColor(255, 0, 0)},
      {"GAUGE 050 65280", 100, QColor(0, 255, 0)},
      {"GAUGE 025 abc", 50, QColor(0, 255, 0)},    // colour not a number: green
      {"GAUGE 100 16711680", 200, QColor(0, 0, 255)},
      {"GAUGE xyz 255", 0, QColor()},              // percent not a number: background only
      {"45", 0, QColor()},                          // not a gauge text
  };
  for (const auto& c : cases) {
    g->SetCells(0, 1, c.text);
    Pix p = Draw(*g, 0, 1);
    QColor bg = UT_ColorToQColor(g->Color());
    EXPECT_EQ(p.at(0, 1), bg) << c.text.toStdString();      // 2 pixels short of the top
    EXPECT_EQ(p.at(0, 18), bg) << c.text.toStdString();     // and of the bottom
    if (c.barEnd > 0) {
      EXPECT_EQ(p.at(0, 2), c.color) << c.text.toStdString();
      EXPECT_EQ(p.at(c.barEnd - 1, 10), c.color) << c.text.toStdString();
      if (c.barEnd < 200) {
        EXPECT_EQ(p.at(c.barEnd, 10), bg) << c.text.toStdString();
      }
    } else {
      EXPECT_EQ(p.at(100, 10), bg) << c.text.toStdString();
    }
  }
}

TEST(GridDrawing, SortMarksAndXColumn) {
  auto g = MakeGrid({{"", 1, 1}, {"", 1, 1}});
  g->SetCells(0, 0, "");
  g->SetSortDirection(0, 1);
  Pix up = Draw(*g, 0, 0);
  // Blue base line at the bottom, blue apex pixel in the middle above it: a
  // small mark of at most 6 pixels (it spanned the whole heading before).
  EXPECT_EQ(up.at(50, 18), QColor(0, 0, 255));
  EXPECT_EQ(up.at(100, 10), QColor(0, 0, 255));
  EXPECT_NE(up.at(100, 1), QColor(0, 0, 255));
  EXPECT_NE(up.at(20, 16), QColor(0, 255, 255));  // the mark's base is short
  g->SetSortDirection(0, 2);
  Pix down = Draw(*g, 0, 0);
  EXPECT_EQ(down.at(50, 1), QColor(0, 0, 255));
  EXPECT_EQ(down.at(100, 9), QColor(0, 0, 255));
  EXPECT_NE(down.at(100, 18), QColor(0, 0, 255));
  g->SetSortDirection(1, 1);  // column 0 now carries mark 3: no mark
  EXPECT_EQ(g->GetSortDirection(0), 3);
  Pix none = Draw(*g, 0, 0);
  EXPECT_NE(none.at(50, 18), QColor(0, 0, 255));

  g->HasXColumn = true;
  g->SetCells(0, 1, "Y");  // any non-blank text is crossed
  Pix x = Draw(*g, 0, 1);
  auto inked = [](const Pix& p) {
    for (int y = 0; y < 20; ++y)
      if (p.at(100, y) != QColor(Qt::white)) return true;
    return false;
  };
  EXPECT_TRUE(inked(x));
  EXPECT_EQ(x.at(100, 2), QColor(Qt::white));
  g->SetCells(0, 1, " ");
  Pix cleared = Draw(*g, 0, 1);
  EXPECT_FALSE(inked(cleared));
}

TEST(GridDrawing, AlignmentAndSelectionColours) {
  auto g = MakeGrid({{"A", 1, 1}});
  g->SetCells(0, 1, "W");
  auto inkRange = [](const Pix& p, const QColor& bg) {
    int first = -1, last = -1;
    for (int x = 0; x < 200; ++x)
      for (int y = 2; y < 18; ++y)
        if (p.at(x, y) != bg) {
          if (first < 0) first = x;
          last = x;
        }
    return std::pair<int, int>(first, last);
  };
  QColor bg = UT_ColorToQColor(clWindow);
  auto left = inkRange(Draw(*g, 0, 1), bg);
  EXPECT_LT(left.first, 20);
  g->SetAlignCell(0, 1, al_Right);
  auto right = inkRange(Draw(*g, 0, 1), bg);
  EXPECT_GT(right.second, 180);
  // Selected cells take the selection colours.
  Pix sel;
  QPainter painter(&sel.img);
  g->DrawCell(&painter, 0, 1, QRect(0, 0, 200, 20), true, false);
  EXPECT_EQ(sel.at(5, 10), UT_ColorToQColor(g->SelectedCellColor()));
}

TEST(GridModel, LookupsAndVisibility) {
  auto g = MakeGrid({{"A", 1, 1}, {"B", 1, 1}, {"C", 1, 1}}, 3);
  g->SetAlignment(al_Default);
  EXPECT_EQ(g->GetAlignCell(2, 1), al_Left);
  g->SetAlignCol(1, al_Default);
  g->SetAlignRow(2, al_Center);
  EXPECT_EQ(g->GetAlignCell(1, 2), al_Center);  // column entry defers to the row
  g->SetAlignCell(1, 2, al_Right);
  EXPECT_EQ(g->GetAlignCell(1, 2), al_Right);
  // A font handed out for a cell is a fresh copy; a change marks it.
  TMyFont& f = g->GetFontCell(2, 3);
  EXPECT_FALSE(f.changed);
  f.SetColor(clRed);
  EXPECT_TRUE(f.changed);
  EXPECT_EQ(g->GetFontCellComplete(2, 3).color, clRed);
  // A column entry made by a setter but not by InitColumn has id 0.
  g->SetColCount(4);
  g->SetColFormat(3, 1);
  EXPECT_EQ(g->IdColGet(3), 0);
  EXPECT_EQ(g->OrigCol(77), 77);
  // Hiding keeps the width; hiding twice changes nothing.
  g->SetColWidths(1, 55);
  g->SetHideCol(1, true);
  EXPECT_TRUE(g->ColIsHidden(1));
  g->SetHideCol(1, true);
  g->SetHideCol(1, false);
  EXPECT_EQ(g->ColWidths(1), 55);
  g->SetHideRow(2, true);
  EXPECT_TRUE(g->RowIsHidden(2));
  EXPECT_TRUE(g->isRowHidden(1));  // the view hides it too
  g->SetHideRow(2, false);
  EXPECT_FALSE(g->RowIsHidden(2));
  EXPECT_FALSE(g->RowIsSelected(1));
  g->SetInvisibleColO(2);
  EXPECT_TRUE(g->ColIsInvisibleO(2));
  EXPECT_TRUE(g->ColIsHidden(2));
}

TEST(GridModel, TwoValuedCells) {
  EnsureGuiApp();
  TKavoGrid g;
  g.OnFormatCell = KavoGridFormatCell;
  g.SetColCount(2);
  g.SetRowCount(2);
  g.SetCellSetInUse(1);
  g.InitColumn(0, "Name", 1, al_Left, 1, false, 10, "");
  g.InitColumn(1, "Rate", 2, al_Right, 1, true, 10, "");
  g.SetCellSetOne(0, 1, "ignored");  // single-value write in two-valued mode
  EXPECT_EQ(g.Cells(0, 1), "");
  g.SetCellSetAll(0, 1, " p1 ");
  g.SetCellSetPri(1, 1, "10");
  g.SetCellSetSec(1, 1, "a much longer secondary value");
  EXPECT_EQ(g.Cells(1, 1), "10");
  EXPECT_GE(g.GetColumnWide(1), g.textwidth(1, 1));
  g.SetCellSetInUse(2);
  EXPECT_EQ(g.Cells(1, 1), "a much longer secondary value");
  EXPECT_EQ(g.Cells(0, 1), "p1");
  g.SetCellSetInUse(1);
  EXPECT_EQ(g.Cells(1, 1), "10");
  EXPECT_EQ(g.GetCellSetSec(1, 1), "a much longer secondary value");
  EXPECT_EQ(g.GetCellSetPri(0, 1), "p1");
}

}  // namespace
