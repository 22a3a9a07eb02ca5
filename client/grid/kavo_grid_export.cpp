// Exports and the clipboard, editing and keyboard moves, form persistence.
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QKeyEvent>
#include <QTimer>
#include <QUrl>
#include <stdexcept>

#include "client/grid/kavo_grid.h"
#include "client/platform/kavo_ini.h"

// ================================================================== exports

QString TKavoGrid::Color2Text(TColor c) {
  return QString::number(UT_ColorToRGB(c), 16).toUpper().rightJustified(6, '0');
}

QString TKavoGrid::Text2Html(const QString& text) {
  static const char* const latin1[96] = {
      "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",   "ordf",
      "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",   "sup3",   "acute",  "micro",
      "para",   "middot", "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12", "frac34", "iquest", "Agrave",
      "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",
      "Igrave", "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",
      "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",  "szlig",  "agrave", "aacute",
      "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave",
      "iacute", "icirc",  "iuml",   "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide",
      "oslash", "ugrave", "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml"};
  QString r;
  r.reserve(text.size());
  for (QChar ch : text) {
    ushort u = ch.unicode();
    if (u == '&') r += "&amp;";
    else if (u == '<') r += "&lt;";
    else if (u == '>') r += "&gt;";
    else if (u >= 160 && u <= 255) r += QString("&") + latin1[u - 160] + ";";
    else if (u > 255) r += "&#" + QString::number(u) + ";";  // outside the single-byte set
    else r += ch;
  }
  return r;
}

void TKavoGrid::Contents2CSV(QIODevice* out, QChar sep, int left, int top, int right, int bottom) const {
  if (right < left || right < 0) right = col_count_ - 1;
  if (left < 0) left = 0;
  if (bottom < top || bottom < 0) bottom = RowCount() - 1;
  if (top < 0) top = 0;
  if (bottom < top) return;
  for (int r = top; r <= bottom && r < RowCount(); ++r) {
    QString line;
    for (int c = left; c <= right && c < col_count_; ++c)
      if (GetColFormat(c) >= 0 && !ColIsHidden(c) && !RowIsHidden(r)) line += Cells(c, r) + sep;
    out->write(line.toLatin1());
    out->write("\r\n");
  }
}

QByteArray TKavoGrid::Contents2CSV(QChar sep, int left, int top, int right, int bottom) const {
  QByteArray b;
  QBuffer buf(&b);
  buf.open(QIODevice::WriteOnly);
  Contents2CSV(&buf, sep, left, top, right, bottom);
  return b;
}

void TKavoGrid::Contents2CSVClipboard(QChar sep, int left, int top, int right, int bottom) const {
  QApplication::clipboard()->setText(QString::fromLatin1(Contents2CSV(sep, left, top, right, bottom)));
}

QByteArray TKavoGrid::Contents2HTML() {
  QString o;
  const QString crlf = "\r\n";
  if (!HtmlTitle.isEmpty()) o += "<b>" + Text2Html(HtmlTitle) + "</b>" + crlf;
  o += "<table bgcolor=#" + Color2Text(color_);
  if (HtmlBorder > 0) o += " border=" + QString::number(HtmlBorder);
  o += ">" + crlf;
  for (int r = 0; r < RowCount(); ++r) {
    if (RowIsHidden(r) || RowIsEmpty(r)) continue;
    o += " <tr>" + crlf;
    for (int c = 0; c < col_count_; ++c) {
      if (ColIsInvisibleO(IdColGet(c)) || ColIsNonExport(c) || ColIsGraphic(c)) continue;
      bool th = is_fixed(c, r);
      o += th ? "  <th" : "  <td";
      T_Align a = GetAlignCell(c, r);
      o += a == al_Right ? " align=right" : a == al_Center ? " align=center" : " align=left";
      TColor cc = GetColorCell(c, r);
      if (UT_ColorToRGB(cc) != UT_ColorToRGB(color_)) o += " bgcolor=#" + Color2Text(cc);
      o += ">" + crlf;
      const TMyFont& f = GetFontCellComplete(c, r);
      bool tags = FontCellIsOwn(c, r) && f.changed;
      if (tags) {
        o += "   <font color=#" + Color2Text(f.color) + ">";
        if (f.font.bold()) o += "<b>";
        if (f.font.italic()) o += "<i>";
        if (f.font.strikeOut()) o += "<strike>";
        if (f.font.underline()) o += "<u>";
      }
      QString t = Cells(c, r);
      o += t.isEmpty() ? QString("&nbsp;") : Text2Html(t);
      if (tags) {
        if (f.font.underline()) o += "</u>";
        if (f.font.strikeOut()) o += "</strike>";
        if (f.font.italic()) o += "</i>";
        if (f.font.bold()) o += "</b>";
        o += "</font>";
      }
      o += th ? "  </th>" : "  </td>";
    }
    o += " </tr>" + crlf;
  }
  o += "</table>" + crlf;
  return o.toLatin1();
}

QByteArray TKavoGrid::DatasetContents2HTML(const QString& title, TColor tableColor) {
  QStringList lines;
  lines << "<b>" + Text2Html(title) + "</b>";
  lines << "<table bgcolor=#" + Color2Text(tableColor) + " border=1>";
  auto rowLine = [&](int r, bool header) {
    QString l = " <tr>";
    for (int c = 0; c < col_count_; ++c) {
      if (ColIsInvisibleO(IdColGet(c)) || ColIsNonExport(c) || GetColFormat(c) < 0) continue;
      bool th = header || c < fixed_cols_;
      l += th ? "<th " : "<td ";
      T_Align a = GetAlignCell(c, r);
      l += a == al_Right ? "align=right" : a == al_Center ? "align=center" : "align=left";
      TColor cc = GetColorCell(c, r);
      if (UT_ColorToRGB(cc) != UT_ColorToRGB(color_)) l += " bgcolor=#" + Color2Text(cc);
      l += ">";
      const TMyFont& f = GetFontCellComplete(c, r);
      bool tags = FontCellIsOwn(c, r) && f.changed;
      if (tags) {
        l += " <font color=#" + Color2Text(f.color) + ">";
        if (f.font.bold()) l += "<b>";
        if (f.font.italic()) l += "<i>";
        if (f.font.strikeOut()) l += "<strike>";
        if (f.font.underline()) l += "<u>";
      }
      QString t = Cells(c, r);
      l += t.isEmpty() ? QString("&nbsp;") : Text2Html(t);
      if (tags) {
        if (f.font.underline()) l += "</u>";
        if (f.font.strikeOut()) l += "</strike>";
        if (f.font.italic()) l += "</i>";
        if (f.font.bold()) l += "</b>";
        l += "</font>";
      }
      l += th ? "</th>" : "</td>";
    }
    lines << l + "</tr>";
  };
  rowLine(0, true);
  for (int i = 1; i <= mdata_->RecordCount(); ++i) {
    EmptyRowValues(1);
    if (OnLoadRow && OnLoadRow(this, 1, QByteArray(), i)) rowLine(1, false);
  }
  lines << "</table>";
  return (lines.join("\r\n") + "\r\n").toLatin1();
}

void TKavoGrid::CSV2Contents(QIODevice* in, QChar sep, int left, int top, int right, int bottom) {
  if (!in) return;
  if (top < 0) top = 0;
  if (left < 0) left = 0;
  bool noBottom = bottom < top, noRight = right < left;
  if (in->isSequential() == false) in->seek(0);
  QString all = QString::fromLatin1(in->readAll());
  QStringList lines;
  QString cur;
  for (qsizetype i = 0; i < all.size(); ++i) {
    QChar ch = all[i];
    if (ch == '\r' || ch == '\n') {
      lines << cur;
      cur.clear();
      if (ch == '\r' && i + 1 < all.size() && all[i + 1] == '\n') ++i;
    } else {
      cur += ch;
    }
  }
  if (!cur.isEmpty()) lines << cur;
  for (int j = 0; j < lines.size(); ++j) {
    int row = top + j;
    if (!noBottom && row > bottom) break;
    while (row >= RowCount()) SetRowCount(RowCount() + 1);
    QString t = lines[j] + sep;
    int c = left;
    while ((noRight || c <= right) && t.size() > 1) {
      if (c >= col_count_) SetColCount(col_count_ + 1);
      int k = int(t.indexOf(sep));
      SetCells(c, row, t.left(k));
      t = t.mid(k + 1);
      ++c;
    }
  }
  Repaint();
}

void TKavoGrid::ClipboardCSV2Contents(QChar sep, int left, int top, int right, int bottom) {
  QByteArray b = QApplication::clipboard()->text().toLatin1();
  QBuffer buf(&b);
  buf.open(QIODevice::ReadOnly);
  CSV2Contents(&buf, sep, left, top, right, bottom);
}

void TKavoGrid::LoadFromFile(const QString& fileName) {
  QFile f(fileName);
  if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error(("cannot open " + fileName).toStdString());
  CSV2Contents(&f, '\t', -1, -1, -1, -1);
}

void TKavoGrid::CopyToClipboard() {
  QRect s = Selection();
  Contents2CSVClipboard('\t', s.left(), s.top(), s.right(), s.bottom());
}

void TKavoGrid::CutToClipboard() {
  QRect s = Selection();
  int left = s.left(), top = s.top(), right = s.right(), bottom = s.bottom();
  if (right < left || right < 0) right = col_count_ - 1;
  if (left < 0) left = 0;
  if (bottom < top || bottom < 0) bottom = RowCount() - 1;
  if (top < 0) top = 0;
  Contents2CSVClipboard('\t', left, top, right, bottom);
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c) SetCells(c, r, QString());
}

void TKavoGrid::PasteFromClipboard() {
  QRect s = Selection();
  ClipboardCSV2Contents('\t', s.left(), s.top(), s.right(), s.bottom());
}

// ================================================================== editing

void TKavoGrid::EditStarted(int col, int row) {
  editing_ = true;
  if (OnBeforeEdit && col >= 0 && row >= 0) OnBeforeEdit(this, col, row);
}

void TKavoGrid::EditFinished(int col, int row, const QString& text, bool cancelled) {
  editing_ = false;
  if (col < 0 || row < 0) return;
  if (cancelled) {
    if (OnCancelEdit) OnCancelEdit(this, col, row);
    return;
  }
  SetCells(col, row, text);
  bool ok = true;
  if (OnValidateEdit) OnValidateEdit(this, col, row, ok);
  if (!ok) {
    // Back to the cell: the editor opens again once this edit has closed.
    QTimer::singleShot(0, this, [this, col, row] {
      SetCurrentCell(col, row);
      ShowEdit();
    });
    return;
  }
  if (OnAfterEdit) OnAfterEdit(this, col, row);
  if (AutoEditNextCell) {
    QTimer::singleShot(0, this, [this] {
      if (editing_) return;
      int x = cur_col_, y = cur_row_;
      NextEditableCell(x, y);
      if (x >= 0 && y >= 0) {
        SetCurrentCell(x, y);
        ShowEdit();
      }
    });
  }
}

void TKavoGrid::ShowEdit() {
  QModelIndex i = ModelIndex(cur_col_, cur_row_);
  if (i.isValid() && (model_->flags(i) & Qt::ItemIsEditable)) edit(i);
}

void TKavoGrid::HideEdit() {
  editing_ = false;
  if (state() == QAbstractItemView::EditingState) {
    QWidget* ed = indexWidget(currentIndex());
    if (!ed) ed = focusWidget();
    if (ed && ed != this) closeEditor(ed, QAbstractItemDelegate::RevertModelCache);
  }
}

namespace {
bool grew_flag = false;
}

void TKavoGrid::NextCell(T_nextcell dir, T_lastcell afterLast, int& row, int& col) {
  const int fc = fixed_cols_, fr = 1;
  int lc = col_count_ - 1, lr = RowCount() - 1;
  bool end = false;
  grew_flag = false;
  switch (dir) {
    case nc_rightdown: if (++col > lc) { col = fc; if (++row >= RowCount()) end = true; } break;
    case nc_downright: if (++row > lr) { row = fr; if (++col >= col_count_) end = true; } break;
    case nc_leftdown: if (--col < fc) { col = lc; if (++row >= RowCount()) end = true; } break;
    case nc_downleft: if (++row > lr) { row = fr; if (--col < fc) end = true; } break;
    case nc_leftup: if (--col < fc) { col = lc; if (--row < fr) end = true; } break;
    case nc_upleft: if (--row < fr) { row = lr; if (--col < fc) end = true; } break;
    case nc_rightup: if (++col > lc) { col = fc; if (--row < fr) end = true; } break;
    case nc_upright: if (--row < fr) { row = lr; if (++col >= col_count_) end = true; } break;
  }
  if (!end) return;
  row = col = -1;
  switch (afterLast) {
    case lc_stop: return;
    case lc_exit: focusNextChild(); return;
    case lc_first:
      switch (dir) {
        case nc_rightdown: case nc_downright: col = fc; row = fr; break;
        case nc_leftdown: case nc_downleft: col = lc; row = fr; break;
        case nc_leftup: case nc_upleft: col = lc; row = lr; break;
        case nc_rightup: case nc_upright: col = fc; row = lr; break;
      }
      return;
    case lc_newcolrow:
      grew_flag = true;
      switch (dir) {
        case nc_rightdown: SetRowCount(RowCount() + 1); col = fc; row = RowCount() - 1; break;
        case nc_downright: SetColCount(col_count_ + 1); col = col_count_ - 1; row = fr; break;
        case nc_leftdown: SetRowCount(RowCount() + 1); col = col_count_ - 1; row = RowCount() - 1; break;
        case nc_downleft: InsertCol(fc); col = fc; row = fr; break;
        case nc_leftup: InsertRow(fr); col = col_count_ - 1; row = fr; break;
        case nc_upleft: InsertCol(fc); col = fc; row = RowCount() - 1; break;
        case nc_rightup: InsertRow(fr); col = fc; row = fr; break;
        case nc_upright: SetColCount(col_count_ + 1); col = col_count_ - 1; row = RowCount() - 1; break;
      }
      return;
  }
}

bool TKavoGrid::NextEditableCell(int& col, int& row) {
  const int sc = col, sr = row;
  for (;;) {
    NextCell(NextCellEdit, AfterLastCellEdit, row, col);
    if (col < 0 || row < 0) return false;
    if (grew_flag || GetEditCell(col, row)) return true;
    if (col == sc && row == sr) return false;
  }
}

void TKavoGrid::keyPressEvent(QKeyEvent* e) {
  const auto mods = e->modifiers();
  if (e->key() == Qt::Key_Insert && (mods & Qt::ShiftModifier)) { PasteFromClipboard(); return; }
  if (e->key() == Qt::Key_Insert && (mods & Qt::ControlModifier)) { CopyToClipboard(); return; }
  if (e->key() == Qt::Key_Delete && (mods & Qt::ShiftModifier)) { CutToClipboard(); return; }
  if (e->matches(QKeySequence::Copy)) { CopyToClipboard(); return; }
  if (e->matches(QKeySequence::Cut)) { CutToClipboard(); return; }
  if (e->matches(QKeySequence::Paste)) { PasteFromClipboard(); return; }
  if ((e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab) && !(mods & Qt::AltModifier)) {
    int x = cur_col_, y = cur_row_;
    const int sx = x, sy = y;
    T_nextcell d = NextCellTab;
    if (e->key() == Qt::Key_Backtab || (mods & Qt::ShiftModifier)) d = T_nextcell((int(d) + 4) % 8);
    for (;;) {
      NextCell(d, AfterLastCellTab, y, x);
      if (x < 0 || y < 0) {
        x = sx;
        y = sy;
        break;
      }
      if (!TabStop || TabStop(x)) break;
      if (x == sx && y == sy) break;
    }
    SetCurrentCell(x, y);
    e->accept();
    return;
  }
  QTableView::keyPressEvent(e);
}

// ========================================================= form persistence

namespace {
QString EncItem(const QString& t) { return QString::fromLatin1(QUrl::toPercentEncoding(t)); }
QString DecItem(const QString& t) { return QUrl::fromPercentEncoding(t.toLatin1()); }
}  // namespace

void TKavoGrid::SaveToIni(TKavoIni& ini, const QString& section) const {
  ini.EraseSection(section);
  auto list2 = [&](const std::vector<std::vector<QString>>& l) {
    QStringList items;
    for (size_t c = 0; c < l.size(); ++c)
      for (size_t r = 0; r < l[c].size(); ++r)
        if (!l[c][r].isEmpty()) items << QString("%1,%2:%3").arg(c).arg(r).arg(EncItem(l[c][r]));
    return items.join('|');
  };
  if (hints_stored_) ini.WriteString(section, "HintCell", list2(hints_));
  if (cells_stored_ || StoreCells) {
    std::vector<std::vector<QString>> byCol(static_cast<size_t>(col_count_), std::vector<QString>(static_cast<size_t>(RowCount())));
    for (int r = 0; r < RowCount(); ++r)
      for (int c = 0; c < col_count_; ++c) byCol[size_t(c)][size_t(r)] = cells_[size_t(r)][size_t(c)];
    ini.WriteString(section, "Cells", list2(byCol));
  }
  QStringList cellItems;
  for (int c = 0; c < col_count_; ++c)
    for (int r = 0; r < RowCount(); ++r)
      if (auto* e = CellEntry(c, r); e && !e->IsEmpty())
        cellItems << QString("%1,%2:%3").arg(c).arg(r).arg(EncItem(e->WriteToText()));
  ini.WriteString(section, "PropCell", cellItems.join('|'));
  auto list1 = [&](const PropList& l, int n) {
    QStringList items;
    for (int i = 0; i < n; ++i)
      if (auto* e = At(l, i); e && !e->IsEmpty()) items << QString("%1:%2").arg(i).arg(EncItem(e->WriteToText()));
    return items.join('|');
  };
  ini.WriteString(section, "PropCol", list1(col_props_, col_count_));
  ini.WriteString(section, "PropRow", list1(row_props_, RowCount()));
  ini.WriteString(section, "PropFixedCol", list1(fixed_col_props_, col_count_));
  ini.WriteString(section, "PropFixedRow", list1(fixed_row_props_, RowCount()));
}

void TKavoGrid::LoadFromIni(const TKavoIni& ini, const QString& section) {
  auto items = [&](const QString& key) {
    QString v = ini.ReadString(section, key);
    return v.isEmpty() ? QStringList() : v.split('|');
  };
  // "c,r:value" or "i:value"; false when the item does not read.
  auto parse = [](const QString& item, int* a, int* b, QString* value) {
    int colon = int(item.indexOf(':'));
    if (colon < 0) return false;
    QStringList idx = item.left(colon).split(',');
    bool ok1 = false, ok2 = true;
    *a = idx.value(0).toInt(&ok1);
    if (b) *b = idx.value(1).toInt(&ok2);
    *value = DecItem(item.mid(colon + 1));
    return ok1 && ok2 && *a >= 0 && *a <= 0xFFFF && (!b || (*b >= 0 && *b <= 0xFFFF));
  };
  int c = 0, r = 0;
  QString v;
  for (const QString& it : items("HintCell"))
    if (parse(it, &c, &r, &v)) SetHintCell(c, r, v);
  const QStringList cellTexts = items("Cells");
  if (!cellTexts.isEmpty()) cells_stored_ = true;
  for (const QString& it : cellTexts)
    if (parse(it, &c, &r, &v)) SetCells(c, r, v);
  auto fresh = [this](const QString& text) {
    auto p = std::make_unique<TCellProperties>(this);
    p->ReadFromText(text);
    return p;
  };
  for (const QString& it : items("PropCell"))
    if (parse(it, &c, &r, &v)) {
      auto& l = cell_props_;
      if (int(l.size()) <= c) l.resize(size_t(c) + 1);
      if (int(l[size_t(c)].size()) <= r) l[size_t(c)].resize(size_t(r) + 1);
      l[size_t(c)][size_t(r)] = fresh(v);
    }
  auto load1 = [&](const QString& key, PropList& l) {
    for (const QString& it : items(key))
      if (parse(it, &c, nullptr, &v)) {
        if (int(l.size()) <= c) l.resize(size_t(c) + 1);
        l[size_t(c)] = fresh(v);
      }
  };
  load1("PropCol", col_props_);
  load1("PropRow", row_props_);
  load1("PropFixedCol", fixed_col_props_);
  load1("PropFixedRow", fixed_row_props_);
  Repaint();
}
