// The grid's drawing of a cell (its font, colours, alignment and lines) and
// its column widths and row heights fitted to their texts.
#include "client/grid/kavo_grid.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QTextDocument>
#include <QToolTip>
#include <algorithm>
#include <cmath>

// ================================================================== drawing

namespace {
QColor Q(TColor c) { return UT_ColorToQColor(c); }
}

void TKavoGrid::DrawCell(QPainter* p, int col, int row, const QRect& rect, bool selected, bool focused) {
  // R and B lie one pixel past the cell, unlike QRect::right() and bottom(): a cell at left 10, 50
  // wide, has R = 60 and its last column of pixels at 59. That is why lines end at R - 1.
  int L = rect.left(), T = rect.top(), R = rect.left() + rect.width(), B = rect.top() + rect.height();
  auto topLine = [&] {
    if (OptHorzLine) {
      p->setPen(Q(clSilver));
      p->drawLine(L, T - 1 < rect.top() ? T : T - 1, R - 1, T - 1 < rect.top() ? T : T - 1);
    }
  };
  // The X column leaves before any selection or font handling, so it looks the same whether
  // selected or not. Its text only decides whether there is a cross and is never written out.
  if (HasXColumn && col == 0) {
    // The X pictures: white square, a diagonal cross when the cell has text.
    p->fillRect(rect, Qt::white);
    if (!Cells(0, row).trimmed().isEmpty()) {
      p->setPen(QPen(Q(GetBrushCellComplete(col, row).color == clWindow ? clBlack : GetBrushCellComplete(col, row).color),
                     std::max(1, rect.height() / 13)));
      p->drawLine(L + 1, T + 1, R - 2, B - 2);
      p->drawLine(L + 1, B - 2, R - 2, T + 1);
    }
    topLine();
    return;
  }
  // Headings and hidden rows are drawn as text whatever the column; only data cells of a column
  // with a negative format go on to the gauge below.
  if (RowIsHidden(row) || row == 0 || GetColFormat(col) >= 0) {
    QRect r = rect;
    // Background.
    const TMyFont& font = GetFontCellComplete(col, row);
    TColor brush = GetBrushCellComplete(col, row).color;
    TColor fontColor = font.color;
    // The focused cell keeps its own colours unless OptDrawFocusSelected or OptRowSelect is set,
    // so it stands out from the rest of the selection.
    if (draw_selection_ && selected && (!focused || OptDrawFocusSelected || OptRowSelect)) {
      brush = GetSelColorCell(col, row);
      fontColor = GetSelFontColorCell(col, row);
    }
    // With DefaultDrawing off neither this background nor the text further down is drawn, but the
    // sort mark and the top line still are.
    if (DefaultDrawing) p->fillRect(r, Q(brush));
    if (row == 0) {
      int m = L + (R - L) / 2;
      unsigned char d = GetSortDirection(col);
      if (d == 1 || d == 2) {
        bool up = d == 1;
        // A small mark at the heading's edge: spanning the whole cell, it lay
        // large over a heading of several lines.
        const int h = std::max(2, std::min(B - T - 5, 6)), half = std::max(2, std::min((R - L - 4) / 2, h + 1));
        // For a heading at 0,0 of 100 by 20 with direction 1: m = 50, h = 6, half = 7, so the base
        // runs from 43 to 57 at y 17, the apex is at y 11 and the blue line at y 18.
        int baseY = up ? B - 3 : T + 2, apexY = up ? baseY - h : baseY + h, lineY = up ? B - 2 : T + 1;
        const int left = m - half, right = m + half;
        p->setPen(QPen(Q(clAqua), 1));
        p->setBrush(Q(brush));
        QPoint tri[3] = {QPoint(m, apexY), QPoint(left, baseY), QPoint(right, baseY)};
        p->drawPolygon(tri, 3);
        p->setBrush(Qt::NoBrush);
        p->setPen(Q(clBlue));
        p->drawLine(L + 1, lineY, R - 1, lineY);
        int s = up ? -1 : 1;  // towards the apex
        // Three blue pixels at each corner go over the aqua outline, so they must be drawn after
        // the polygon.
        QPoint px[] = {{left, baseY}, {left + 1, baseY + s}, {left + 2, baseY}, {right, baseY}, {right - 1, baseY + s},
                       {right - 2, baseY}, {m, apexY + s}, {m - 1, apexY}, {m + 1, apexY}};
        for (auto& q : px) p->drawPoint(q);
      } else if (d == 3) {
        p->fillRect(r, Q(brush));
      }
    }
    topLine();
    // Text.
    if (!DefaultDrawing) return;
    // Headings come from Cells whichever cell set is in use. CalcTextSize makes the same choice,
    // and the two must agree or cells are fitted to a text that is not shown.
    QString text = row == 0 ? Cells(col, 0) : GetCellSetData(CellSetInUse, col, row);
    if (text.isEmpty()) return;
    // The inset of 2 on each side is what the 4 added to the height in CalcTextSize pays for.
    QRect tr = r.adjusted(2, 2, -2, -2);
    T_Align a = GetAlignCell(col, row);
    int flags = Qt::AlignTop | (a == al_Right ? Qt::AlignRight : a == al_Center ? Qt::AlignHCenter : Qt::AlignLeft);
    T_Wordwrap w = GetWordwrapCell(col, row);
    p->setFont(font.font);
    p->setPen(Q(fontColor));
    if (w == ww_wordwrap) flags |= Qt::TextWordWrap;
    if (w == ww_ellipsis) text = QFontMetrics(font.font).elidedText(text, Qt::ElideRight, tr.width());
    p->drawText(tr, flags, text);
    return;
  }
  // A data cell of a graphic column: the gauge bar.
  p->fillRect(rect, Q(color_));
  QString t = Cells(col, row);
  if (!t.startsWith("GAUGE ")) return;
  bool ok = false;
  // The fields have fixed places: three characters of percentage from position 6, then up to ten
  // of colour from position 9. "GAUGE 045   65280" gives 45 and 65280.
  int pct = t.mid(6, 3).toInt(&ok);
  // A figure above 100 % (a busy figure over a whole interval) fills the
  // cell and no more.
  if (!ok) pct = 0;
  pct = std::clamp(pct, 0, 100);
  int color = t.mid(9, 10).trimmed().toInt(&ok);
  if (!ok) color = 65280;
  // At 45 % a cell 200 wide gets a bar of 90. A bar of no width, or a cell of height 4 or less, is
  // left without one, as the bar keeps 2 pixels free above and below.
  int right = L + int(std::nearbyint(double(pct) * double(R - L) / 100.0));
  if (right > L && B - T > 4) p->fillRect(QRect(L, T + 2, right - L, (B - 2) - (T + 2)), Q(color));
  topLine();
}

// A refresh fits its columns and rows to the same figures again and again,
// and laying a text out is most of what fitting costs: the sizes are kept
// per font and text. A font's metrics do not change while the grid lives,
// and a new font starts its own list; the lists are dropped when they grow
// large.
QSize TKavoGrid::ExtentOf(const QFont& f, const QString& text) const {
  TExtentCache* cache = nullptr;
  for (auto& c : extent_cache_)
    if (c.font == f) {
      cache = &c;
      break;
    }
  if (!cache) {
    // Clearing happens before the new entry is added and before cache is set, so the pointer never
    // refers to a dropped list. The -1 below marks a line height not yet measured, which
    // LineHeightOf fills in.
    if (extent_cache_.size() >= 8) extent_cache_.clear();
    extent_cache_.push_back({f, {}, -1});
    cache = &extent_cache_.back();
  }
  auto it = cache->sizes.constFind(text);
  if (it != cache->sizes.constEnd()) return *it;
  if (cache->sizes.size() >= 16384) cache->sizes.clear();
  QFontMetrics fm(f);
  QSize size;
  // A single line takes its height from the font, the same figure LineHeightOf gives. Text with
  // breaks is laid out in a rectangle too large to limit it.
  if (!text.contains('\n') && !text.contains('\r'))
    size = QSize(fm.horizontalAdvance(text), fm.height());
  else
    size = fm.boundingRect(QRect(0, 0, 1 << 20, 1 << 20), Qt::AlignLeft | Qt::AlignTop, text).size();
  cache->sizes.insert(text, size);
  return size;
}

namespace {
// This must test for the same characters as ExtentOf, or a height asked for alone would differ
// from one measured together with the width.
bool TextIsOneLine(const QString& t) {
  for (const QChar c : t)
    if (c == u'\n' || c == u'\r') return false;
  return true;
}
}  // namespace

int TKavoGrid::LineHeightOf(const QFont& f) const {
  for (auto& c : extent_cache_)
    if (c.font == f) {
      if (c.line_height < 0) c.line_height = QFontMetrics(f).height();
      return c.line_height;
    }
  if (extent_cache_.size() >= 8) extent_cache_.clear();
  extent_cache_.push_back({f, {}, QFontMetrics(f).height()});
  return extent_cache_.back().line_height;
}

// Gives the larger of the two texts' sizes, not their sum, with 4 added to the height and 8 to the
// width: a text of 50 by 16 needs 58 by 20. Either pointer may be null, and a cell without text,
// or outside the grid when Cells are used, gives 0.
void TKavoGrid::CalcTextSize(int col, int row, int* height, int* width) const {
  const QFont& f = GetFontCellComplete(col, row).font;
  static const QString none;
  const QString *t1 = &none, *t2 = &none;
  if (row == 0 || CellSetInUse == 0) {
    if (col >= 0 && row >= 0 && col < col_count_ && row < RowCount()) t1 = &cells_[size_t(row)][size_t(col)];
  } else {
    auto* e = CellEntry(col, row);
    if (e) {
      t1 = &e->PrimaryText;
      t2 = &e->SecondaryText;
    }
  }
  int h = 0, w = 0;
  for (const QString* t : {t1, t2}) {
    if (t->isEmpty()) continue;
    // A height alone needs no layout for one line: it is the font's.
    QSize e = width || !TextIsOneLine(*t) ? ExtentOf(f, *t) : QSize(0, LineHeightOf(f));
    if (e.height() > 0) h = std::max(h, e.height() + 4);
    if (e.width() > 0) w = std::max(w, e.width() + 8);
  }
  if (height) *height = h;
  if (width) *width = w;
}
// Passing no width lets one-line texts skip the layout, which makes fitting rows cheaper than
// fitting columns.
int TKavoGrid::textheight(int col, int row) const {
  int h = 0;
  CalcTextSize(col, row, &h, nullptr);
  return h;
}
int TKavoGrid::textwidth(int col, int row) const {
  int h = 0, w = 0;
  CalcTextSize(col, row, &h, &w);
  return w;
}

// A column with a negative format is fitted to its heading alone, since its cells hold gauge
// strings that are never shown as text. A column with no text at all gets width 0.
void TKavoGrid::AdjustColWidth(int col) {
  if (col < 0 || col >= col_count_ || ColIsHidden(col)) return;
  int w = textwidth(col, 0);
  if (GetColFormat(col) >= 0)
    for (int r = 1; r < RowCount(); ++r) w = std::max(w, textwidth(col, r));
  SetColWidths(col, std::max(0, w));
}
void TKavoGrid::AdjustColWidths() {
  for (int c = col_count_ - 1; c >= 0; --c) AdjustColWidth(c);
}
void TKavoGrid::AdjustRowHeight(int row) {
  if (row < 0 || row >= RowCount() || RowIsHidden(row)) return;
  int h = 0;
  for (int c = 0; c < col_count_; ++c)
    if (row == 0 || GetColFormat(c) >= 0) h = std::max(h, textheight(c, row));
  SetRowHeights(row, h);
}
void TKavoGrid::AdjustRowHeights() {
  for (int r = RowCount() - 1; r >= 0; --r) AdjustRowHeight(r);
}
void TKavoGrid::AdjustColumnWide(int col) {
  if (col < 0 || col >= col_count_ || ColIsHidden(col)) return;
  SetColWidths(col, GetColumnWide(col));
  Repaint();
}
void TKavoGrid::AdjustColumnWides() {
  for (int c = col_count_ - 1; c >= 0; --c) AdjustColumnWide(c);
}
void TKavoGrid::ChangeColumnWide(int col, int width) {
  GetObjectCol(col).ColumnWide = width;
  Repaint();
}
// Only ever widens the stored figure, where ChangeColumnWide sets it outright. A text 50 wide
// needs 50 + 8 + 6 = 64, so a stored 60 becomes 64 and a stored 70 stays.
void TKavoGrid::SetColumnWide(int col, int row) {
  if (row == 0 && GetColFormat(col) < 0) return;
  int need = textwidth(col, row) + 6;
  auto& e = GetObjectCol(col);
  if (e.ColumnWide < need) e.ColumnWide = need;
}
void TKavoGrid::AdjustLastCol() {
  int a = 0, n = 0;
  for (int c = 0; c <= col_count_ - 2; ++c)
    if (!ColIsHidden(c)) {
      a += ColWidths(c);
      ++n;
    }
  int b = (OptVertLine || OptFixedVertLine) ? n * grid_line_width_ : 0;
  int cw = viewport()->width();
  if (a >= cw || n == 0) return;
  SetColWidths(col_count_ - 1, cw - a - b);
}

// Measures in the widget's own font, so a cell with a font of its own may need a different width.
int UT_GetTextWidth_onGrid(const QWidget* grid, const QString& text) {
  return QFontMetrics(grid->font()).horizontalAdvance(text) + 4;
}

int UT_GetTextWidth_onKavoGrid(const TKavoGrid* grid, const QString& text) { return UT_GetTextWidth_onGrid(grid, text); }
