// Exports and the clipboard.
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <stdexcept>

#include "client/grid/kavo_grid.h"

// ================================================================== exports

QString TKavoGrid::Color2Text(TColor c) {
  // Always six digits, padded with zeros, as the HTML colour attributes need: a value of 255
  // becomes 0000FF.
  return QString::number(UT_ColorToRGB(c), 16).toUpper().rightJustified(6, '0');
}

QString TKavoGrid::Text2Html(const QString& text) {
  // Entity names for the characters 160 to 255 in order, so the index is the code less 160: 233 is
  // entry 73, "eacute". An entry added or removed would shift all the later names.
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
    // Each character is looked at once, so the ampersands of the entities written here are not
    // escaped again. Quotation marks pass unchanged, which suits text between tags but not
    // attribute values.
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
  // A negative or reversed limit means up to the end of the grid, so four times -1 exports
  // everything. The right limit is settled before left is raised to 0, and likewise the bottom
  // before top.
  if (right < left || right < 0) right = col_count_ - 1;
  if (left < 0) left = 0;
  if (bottom < top || bottom < 0) bottom = RowCount() - 1;
  if (top < 0) top = 0;
  if (bottom < top) return;
  for (int r = top; r <= bottom && r < RowCount(); ++r) {
    QString line;
    // Every field is followed by the separator, the last one too, so two cells give "a;b;";
    // CSV2Contents allows for that. Hidden and negative-format columns leave no field, while a
    // hidden row still writes its line break.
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
  // Latin-1 is used on both sides here, as in CSV2Contents, so a change of encoding has to be made
  // in all of them together.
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
    // Hidden and empty rows are left out altogether, so table rows do not match grid rows by
    // number.
    if (RowIsHidden(r) || RowIsEmpty(r)) continue;
    o += " <tr>" + crlf;
    for (int c = 0; c < col_count_; ++c) {
      // ColIsInvisibleO is asked with the result of IdColGet, the other two tests with the
      // column's position.
      if (ColIsInvisibleO(IdColGet(c)) || ColIsNonExport(c) || ColIsGraphic(c)) continue;
      bool th = is_fixed(c, r);
      o += th ? "  <th" : "  <td";
      T_Align a = GetAlignCell(c, r);
      o += a == al_Right ? " align=right" : a == al_Center ? " align=center" : " align=left";
      TColor cc = GetColorCell(c, r);
      // Compared as RGB values, so two colour codes that come to the same RGB add no attribute;
      // the table's own bgcolor covers those cells.
      if (UT_ColorToRGB(cc) != UT_ColorToRGB(color_)) o += " bgcolor=#" + Color2Text(cc);
      o += ">" + crlf;
      const TMyFont& f = GetFontCellComplete(c, r);
      // Font tags are written only for a cell with a changed font of its own, which keeps the
      // output small. They are closed below in the reverse order of opening.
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
  // Cell texts and the title lose nothing here, since Text2Html has already turned characters
  // above 255 into numeric references.
  return o.toLatin1();
}

// Writes all records of the data set, not just the rows the grid holds. Row 1 serves as the work
// row: each record is loaded into it and written out, so its former contents are replaced.
QByteArray TKavoGrid::DatasetContents2HTML(const QString& title, TColor tableColor) {
  QStringList lines;
  lines << "<b>" + Text2Html(title) + "</b>";
  lines << "<table bgcolor=#" + Color2Text(tableColor) + " border=1>";
  auto rowLine = [&](int r, bool header) {
    QString l = " <tr>";
    for (int c = 0; c < col_count_; ++c) {
      if (ColIsInvisibleO(IdColGet(c)) || ColIsNonExport(c) || GetColFormat(c) < 0) continue;
      // In the heading every cell is a th; in record rows only the fixed columns are.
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
    // Emptied before each load, so a column the handler does not fill cannot show the previous
    // record's value.
    EmptyRowValues(1);
    // Records are numbered from 1. One for which OnLoadRow returns false is skipped, and without a
    // handler only the heading row is written.
    if (OnLoadRow && OnLoadRow(this, 1, QByteArray(), i)) rowLine(1, false);
  }
  lines << "</table>";
  return (lines.join("\r\n") + "\r\n").toLatin1();
}

void TKavoGrid::CSV2Contents(QIODevice* in, QChar sep, int left, int top, int right, int bottom) {
  if (!in) return;
  if (top < 0) top = 0;
  if (left < 0) left = 0;
  // Must come after top and left are raised to 0. With all four at -1, bottom < top is then -1 < 0
  // and means no limit; tested earlier, -1 < -1 would be false and the first line would already be
  // past the bottom.
  bool noBottom = bottom < top, noRight = right < left;
  // A device that can seek is read from its beginning, wherever it stood; a sequential one is read
  // from where it is.
  if (in->isSequential() == false) in->seek(0);
  QString all = QString::fromLatin1(in->readAll());
  QStringList lines;
  QString cur;
  for (qsizetype i = 0; i < all.size(); ++i) {
    QChar ch = all[i];
    if (ch == '\r' || ch == '\n') {
      lines << cur;
      cur.clear();
      // A CR with its LF counts as one line end, while either alone also ends a line.
      if (ch == '\r' && i + 1 < all.size() && all[i + 1] == '\n') ++i;
    } else {
      cur += ch;
    }
  }
  // A last line without a break still counts, and a break at the very end adds no empty line.
  if (!cur.isEmpty()) lines << cur;
  for (int j = 0; j < lines.size(); ++j) {
    int row = top + j;
    if (!noBottom && row > bottom) break;
    while (row >= RowCount()) SetRowCount(RowCount() + 1);
    // The added separator closes the last field, and stopping at one remaining character ignores a
    // trailing one. "a;b" becomes "a;b;" and "a;b;" becomes "a;b;;"; both give just a and b. An
    // empty line changes no cell.
    QString t = lines[j] + sep;
    int c = left;
    while ((noRight || c <= right) && t.size() > 1) {
      // The grid grows to fit the input, by columns here and by rows above, unless a right or
      // bottom limit stops it first.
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
  // Tab-separated, from the first cell on and without limits, so the heading row is filled from
  // the first line.
  CSV2Contents(&f, '\t', -1, -1, -1, -1);
}

void TKavoGrid::CopyToClipboard() {
  QRect s = Selection();
  Contents2CSVClipboard('\t', s.left(), s.top(), s.right(), s.bottom());
}

void TKavoGrid::CutToClipboard() {
  QRect s = Selection();
  int left = s.left(), top = s.top(), right = s.right(), bottom = s.bottom();
  // The same rules as in Contents2CSV, repeated because the clearing loop needs the settled
  // limits. The copy has to come before the clearing.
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
  // The selection's edges are passed on as limits, so lines and fields that reach beyond it are
  // not pasted.
  ClipboardCSV2Contents('\t', s.left(), s.top(), s.right(), s.bottom());
}
