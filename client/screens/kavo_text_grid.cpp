// The text grid of the viewer screens (View Job, View File).
#include "client/screens/kavo_text_grid.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QScrollBar>

namespace {

// Cuts blanks alone, so a tab at the end stays. Print and MailLines ask their rules about the cut
// line, not the stored one.
QString CutRight(const QString& s) {
  qsizetype n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return s.left(n);
}

}  // namespace

// Match can be shorter than the rows, as after ClearSearch or when lines were appended since the
// search; a row past its end counts as no match. The last row has no entry in lines_ and shows
// empty.
QVariant TKavoTextModel::data(const QModelIndex& i, int role) const {
  if (!i.isValid()) return {};
  const int r = i.row();
  const bool match = r < int(Match.size()) && Match[size_t(r)];
  switch (role) {
    case Qt::DisplayRole: return r < lines_.size() ? lines_[r] : QString();
    case Qt::ForegroundRole: return match ? QColor(Qt::blue) : QColor(Qt::black);
    case Qt::FontRole: return match ? bold_ : Font;
    default: return {};
  }
}

void TKavoTextModel::Reset() {
  beginResetModel();
  lines_.clear();
  Match.clear();
  endResetModel();
}

void TKavoTextModel::Append(const QString& line) {
  // The empty last row takes the text; a new empty row follows.
  const int row = int(lines_.size());
  // With two lines the rows are 0 to 2: row 3 is announced as new, while the text lands in row 2,
  // which the view already has and needs dataChanged for.
  beginInsertRows({}, row + 1, row + 1);
  lines_ << line;
  endInsertRows();
  const QModelIndex i = index(row, 0);
  emit dataChanged(i, i, {Qt::DisplayRole});
}

const QString& TKavoTextModel::Line(int row) const {
  // The result is a reference, so the empty text for a row out of range has to outlive the call.
  static const QString empty;
  return row >= 0 && row < lines_.size() ? lines_[row] : empty;
}

TKavoTextGrid::TKavoTextGrid(QWidget* parent, const QString& name) : QTableView(parent) {
  setObjectName(name);
  setModel(&model_);
  horizontalHeader()->hide();
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setShowGrid(false);
  setWordWrap(false);
  setTextElideMode(Qt::ElideNone);
  model_.Font = QFont("Courier New");
  model_.Font.setStyleHint(QFont::Monospace);
  model_.Font.setPointSize(10);
  ApplyFont();
}

// Has to run after a change of model_.Font: the bold font, the view's font, the row height and the
// column width are all derived from it. The bold font is the one measured, so a row marked as a
// match still fits.
void TKavoTextGrid::ApplyFont() {
  model_.bold_ = model_.Font;
  model_.bold_.setBold(true);
  setFont(model_.Font);
  const QFontMetrics fm(model_.bold_);
  verticalHeader()->setDefaultSectionSize(std::max(17, fm.height() + 4));
  // The column fits the widest line again.
  int w = 80;
  for (const QString& l : model_.lines_) w = std::max(w, fm.horizontalAdvance(l) + 4);
  col_width_ = w;
  setColumnWidth(0, w);
  if (!model_.lines_.isEmpty())
    emit model_.dataChanged(model_.index(0, 0), model_.index(model_.rowCount() - 1, 0), {Qt::FontRole});
}

void TKavoTextGrid::SetFontFace(const QString& face) {
  model_.Font.setFamily(face);
  ApplyFont();
}

void TKavoTextGrid::Clear() {
  model_.Reset();
  col_width_ = 80;
  setColumnWidth(0, col_width_);
}

void TKavoTextGrid::AppendLine(const QString& text) {
  model_.Append(text);
  const int w = QFontMetrics(model_.Font).horizontalAdvance(text) + 4;
  if (w > col_width_) {
    col_width_ = w;
    setColumnWidth(0, w);
  }
}

QStringList TKavoTextGrid::Lines() const { return model_.lines_; }

bool TKavoTextGrid::Bigger() {
  if (FontSize() >= 16) return false;
  model_.Font.setPointSize(FontSize() + 1);
  ApplyFont();
  return true;
}

bool TKavoTextGrid::Smaller() {
  if (FontSize() <= 8) return false;
  model_.Font.setPointSize(FontSize() - 1);
  ApplyFont();
  return true;
}

int TKavoTextGrid::TopRow() const { return rowAt(0) < 0 ? 0 : rowAt(0); }

void TKavoTextGrid::SetTopRow(int row) {
  if (row <= 0) {
    verticalScrollBar()->setValue(0);
    return;
  }
  scrollTo(model_.index(row, 0), QAbstractItemView::PositionAtTop);
}

int TKavoTextGrid::Search(const QString& text) {
  const QString needle = text.trimmed().toUpper();
  // Drops the marks of the last search. A blank text thus matches nothing, scrolls to the top and
  // gives 0.
  model_.Match.assign(size_t(model_.Lines()), 0);
  int count = 0, first = -1;
  if (!needle.isEmpty())
    for (int r = 0; r < model_.Lines(); ++r)
      if (model_.lines_[r].toUpper().contains(needle)) {
        model_.Match[size_t(r)] = 1;
        if (first < 0) first = r;
        ++count;
      }
  // Match is written without a signal from the model, so the view has to be told to repaint.
  viewport()->update();
  SetTopRow(first < 0 ? 0 : first);
  return count;
}

bool TKavoTextGrid::Next() {
  for (int r = TopRow() + 1; r < int(model_.Match.size()); ++r)
    if (model_.Match[size_t(r)]) {
      SetTopRow(r);
      return true;
    }
  return false;
}

bool TKavoTextGrid::Previous() {
  // Match may hold fewer entries than the top row's number: with top row 10 and 5 entries the walk
  // begins at 4, with none it begins at -1 and ends at once.
  for (int r = std::min(TopRow(), int(model_.Match.size())) - 1; r >= 0; --r)
    if (model_.Match[size_t(r)]) {
      SetTopRow(r);
      return true;
    }
  return false;
}

void TKavoTextGrid::ClearSearch() {
  model_.Match.clear();
  viewport()->update();
  SetTopRow(0);
}

QString TKavoTextGrid::ClipboardText() const {
  std::vector<int> rows;
  if (selectionModel())
    for (const QModelIndex& i : selectionModel()->selectedRows())
      if (i.row() < model_.Lines()) rows.push_back(i.row());
  // selectedRows promises no order, so the rows are sorted back into the order of the text. The
  // empty last row was passed over above; when it alone is selected, rows is empty and the whole
  // text is taken.
  std::sort(rows.begin(), rows.end());
  QString out;
  if (rows.empty())
    for (const QString& l : model_.lines_) out += l + "\r\n";
  else
    for (int r : rows) out += model_.lines_[r] + "\r\n";
  return out;
}

void TKavoTextGrid::CopyToClipboard() {
  QApplication::clipboard()->setText(ClipboardText());
  clearSelection();
}

bool TKavoTextGrid::SaveToFile(const QString& path, QString* why) const {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    if (why) *why = f.errorString();
    return false;
  }
  QByteArray all;
  for (const QString& l : model_.lines_) all += l.toUtf8() + "\r\n";
  // One write means one size to compare; flush brings out an error that QFile's buffer would
  // otherwise hold back until the file closes.
  if (f.write(all) != all.size() || !f.flush()) {
    if (why) *why = f.errorString();
    return false;
  }
  return true;
}

void TKavoTextGrid::Print(QPrinter& printer, const QString& face, const PrintRules& rules) const {
  QFont font(face.isEmpty() ? QString("Courier New") : face);
  font.setStyleHint(QFont::Monospace);
  font.setPointSize(8);
  QPainter p;
  if (!p.begin(&printer)) return;
  p.setFont(font);
  const QFontMetrics fm(font, &printer);
  const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
  const int step = fm.lineSpacing(), height = page.height();
  int y = 0;
  // An eject starts a new page at the next printed line: a job ending with
  // an eject gives no empty last page, and ejects in a row one page.
  bool eject = false, printed = false;
  // y is the top edge of the next line. With a step of 40 and a height of 100, lines start at 0
  // and 40; the third would end at 120 and goes to a new page.
  auto line = [&](const QString& text) {
    if (y + step > height || (eject && printed)) {
      printer.newPage();
      y = 0;
      printed = false;
    }
    eject = false;
    p.drawText(0, y + fm.ascent(), text);
    y += step;
  };
  // printed stays false after this line, so an eject before the first text does not leave a page
  // with nothing but the blank.
  line(" ");
  for (const QString& raw : model_.lines_) {
    const QString text = CutRight(raw);
    if (rules.PageEject && rules.PageEject(text)) {
      eject = true;
      continue;
    }
    if (rules.LeftOut && rules.LeftOut(text)) continue;
    line(text);
    printed = true;
  }
  p.end();
}

QStringList TKavoTextGrid::MailLines(const PrintRules& rules) const {
  QStringList out;
  for (const QString& raw : model_.lines_) {
    const QString text = CutRight(raw);
    // Asked before LeftOut, so an eject line stays in the mail even when both rules fit it.
    if (rules.PageEject && rules.PageEject(text)) {
      out << text;
      continue;
    }
    if (rules.LeftOut && rules.LeftOut(text)) continue;
    out << text;
  }
  return out;
}

void TKavoTextGrid::mousePressEvent(QMouseEvent* e) {
  // A press that OnMouseDown takes does not reach the table view, so it leaves the selection as it
  // was.
  if (e->button() != Qt::LeftButton && OnMouseDown) {
    OnMouseDown(e);
    return;
  }
  QTableView::mousePressEvent(e);
}

void TKavoTextGrid::wheelEvent(QWheelEvent* e) {
  // Ignored while the grid has no current cell.
  if (!currentIndex().isValid()) {
    // Accepted, so the wheel does not travel on to the parent widget.
    e->accept();
    return;
  }
  QTableView::wheelEvent(e);
}
