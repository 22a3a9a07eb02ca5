// Property objects of the grid: the display and column/row data of one cell,
// column, row, fixed column or fixed row, and the font and brush that record
// whether they were changed since they were set up.
#include "client/grid/kavo_cellprops.h"

#include <QStringList>
#include <QUrl>

#include "client/grid/kavo_grid.h"

// Holds the look and the column or row settings of grid entries, and turns them into a text record
// and back. The font and brush setters end in Changed(), which marks the object and repaints its
// grid if it has one, while Assign takes over the mark of its source. AssignDefaults is the common
// base of the record: WriteToText leaves out most fields that equal it, and ReadFromText starts
// from it before applying the items. A new field therefore has to be added to the defaults, the
// copy, the writer and the reader together.
void TMyFont::Changed() {
  changed = true;
  if (owner) owner->Repaint();
}
void TMyFont::SetColor(TColor c) { color = c; Changed(); }
void TMyFont::SetBold(bool b) { font.setBold(b); Changed(); }
void TMyFont::SetItalic(bool b) { font.setItalic(b); Changed(); }
void TMyFont::SetUnderline(bool b) { font.setUnderline(b); Changed(); }
void TMyFont::SetStrikeOut(bool b) { font.setStrikeOut(b); Changed(); }
// QFont accepts only point sizes above zero, so 0 or -3 becomes 1.
void TMyFont::SetSize(int points) { font.setPointSize(points > 0 ? points : 1); Changed(); }
void TMyFont::SetName(const QString& name) { font.setFamily(name); Changed(); }
// Sets the flag from the source and does not go through Changed(), so a copy of an untouched font
// still counts as untouched. The owner is not copied: the grid repainted is that of the target.
void TMyFont::Assign(const TMyFont& src) {
  font = src.font;
  color = src.color;
  changed = src.changed;
  if (owner) owner->Repaint();
}

void TMyBrush::Changed() {
  changed = true;
  if (owner) owner->Repaint();
}
void TMyBrush::SetColor(TColor c) { color = c; Changed(); }
void TMyBrush::Assign(const TMyBrush& src) {
  color = src.color;
  style = src.style;
  changed = src.changed;
  if (owner) owner->Repaint();
}

// These values differ from the initialisers in the class: a new object has ColumnWide 0, IdCol 0
// and FilterInclude false until this runs. Changing a value here also changes what existing
// records mean, because a field missing from a record is read as its default.
void TCellProperties::AssignDefaults() {
  Brush.reset();
  Font.reset();
  SelBrush.reset();
  SelFont.reset();
  Align = al_Default;
  ColFormat = 0;
  ColHeader.clear();
  ColMultiCell = false;
  ColNonExport = false;
  ColumnWide = 20;
  PrimaryText.clear();
  SecondaryText.clear();
  EditState = 0;
  FilterInUse = false;
  FilterInclude = true;
  FilterMin = 0;
  // The largest 32-bit int, so the range starts out open for every int from 0 up.
  FilterMax = 2147483647;
  FilterString.clear();
  FilterStartCheck = false;
  FilterStartDate = 9999.0;
  FilterStartTime = 0.9999;
  FilterStopCheck = false;
  FilterStopDate = 9999.0;
  FilterStopTime = 0.9999;
  FilterOverCheck = FilterUnderCheck = false;
  FilterOUValue = 0;
  FilterOUType = 2;
  HideCol = HideRow = false;
  HintColumn.clear();
  HintFilter.clear();
  IdCol = -1;
  RowID.clear();
  InvisibleCol = false;
  HiddenColWidth = 20;
  OldRowHeight = 18;
  SortDirection = 1;
  SortFilterType = 0;
  Wordwrap = ww_default;
}

namespace {
// Gives a separate object, so the two entries never share a font or brush. A null source gives
// null, which clears the target's own. The owner is set before Assign so that the repaint there
// reaches the new owner's grid.
template <class T>
std::unique_ptr<T> CopyOf(const std::unique_ptr<T>& src, TKavoGrid* owner) {
  if (!src) return nullptr;
  auto p = std::make_unique<T>();
  p->owner = owner;
  p->Assign(*src);
  return p;
}
}  // namespace

// Copies every field but grid_, so an entry copied from another grid goes on repainting its own.
// The fields are listed by hand, and Clone() loses any that is missing here.
void TCellProperties::Assign(const TCellProperties& s) {
  Brush = CopyOf(s.Brush, grid_);
  Font = CopyOf(s.Font, grid_);
  SelBrush = CopyOf(s.SelBrush, grid_);
  SelFont = CopyOf(s.SelFont, grid_);
  Align = s.Align;
  ColFormat = s.ColFormat;
  ColHeader = s.ColHeader;
  ColMultiCell = s.ColMultiCell;
  ColNonExport = s.ColNonExport;
  ColumnWide = s.ColumnWide;
  PrimaryText = s.PrimaryText;
  SecondaryText = s.SecondaryText;
  EditState = s.EditState;
  FilterInUse = s.FilterInUse;
  FilterInclude = s.FilterInclude;
  FilterMin = s.FilterMin;
  FilterMax = s.FilterMax;
  FilterString = s.FilterString;
  FilterStartCheck = s.FilterStartCheck;
  FilterStartDate = s.FilterStartDate;
  FilterStartTime = s.FilterStartTime;
  FilterStopCheck = s.FilterStopCheck;
  FilterStopDate = s.FilterStopDate;
  FilterStopTime = s.FilterStopTime;
  FilterOverCheck = s.FilterOverCheck;
  FilterUnderCheck = s.FilterUnderCheck;
  FilterOUValue = s.FilterOUValue;
  FilterOUType = s.FilterOUType;
  HideCol = s.HideCol;
  HideRow = s.HideRow;
  HintColumn = s.HintColumn;
  HintFilter = s.HintFilter;
  IdCol = s.IdCol;
  RowID = s.RowID;
  InvisibleCol = s.InvisibleCol;
  HiddenColWidth = s.HiddenColWidth;
  OldRowHeight = s.OldRowHeight;
  SortDirection = s.SortDirection;
  SortFilterType = s.SortFilterType;
  Wordwrap = s.Wordwrap;
}

std::unique_ptr<TCellProperties> TCellProperties::Clone() const {
  auto p = std::make_unique<TCellProperties>(grid_);
  p->Assign(*this);
  return p;
}

namespace {
// Percent-encoding leaves none of the separators ";", "=" and "/" in a text: "a;b" becomes
// "a%3Bb". The result is plain ASCII, so the step through Latin-1 loses nothing.
QString Enc(const QString& t) { return QString::fromLatin1(QUrl::toPercentEncoding(t)); }
QString Dec(const QString& t) { return QUrl::fromPercentEncoding(t.toLatin1()); }
// 17 significant digits are enough to read any double back to the same value.
QString Num(double v) { return QString::number(v, 'g', 17); }
}  // namespace

QString TCellProperties::FontToText(const TMyFont& f) {
  int style = (f.font.bold() ? 1 : 0) | (f.font.italic() ? 2 : 0) | (f.font.underline() ? 4 : 0) |
              (f.font.strikeOut() ? 8 : 0);
  return QString("%1/%2/%3/%4/%5")
      .arg(f.color)
      .arg(f.font.pointSize())
      .arg(Enc(f.font.family()))
      .arg(f.font.fixedPitch() ? 1 : 0)
      .arg(style);
}

// Everything is checked before the first assignment, so a text with a missing part or an
// unreadable number leaves f as it was.
bool TCellProperties::FontFromText(const QString& v, TMyFont& f) {
  QStringList p = v.split('/');
  if (p.size() != 5) return false;
  bool ok[4] = {};
  int color = p[0].toInt(&ok[0]), size = p[1].toInt(&ok[1]), pitch = p[3].toInt(&ok[2]), st = p[4].toInt(&ok[3]);
  if (!ok[0] || !ok[1] || !ok[2] || !ok[3]) return false;
  f.color = color;
  // QFont reports -1 as the point size of a font sized in pixels; the font then keeps the size it
  // came with.
  if (size > 0) f.font.setPointSize(size);
  f.font.setFamily(Dec(p[2]));
  f.font.setFixedPitch(pitch == 1);
  f.font.setBold(st & 1);
  f.font.setItalic(st & 2);
  f.font.setUnderline(st & 4);
  f.font.setStrikeOut(st & 8);
  f.changed = true;  // a font read from the stream is not a copy of a grid font
  return true;
}

QString TCellProperties::BrushToText(const TMyBrush& b) { return QString("%1/%2").arg(b.color).arg(b.style); }

bool TCellProperties::BrushFromText(const QString& v, TMyBrush& b) {
  QStringList p = v.split('/');
  // ok2 starts true because the style may be left out: "255" reads as colour 255 with style 0. An
  // empty text fails on the colour and "255/0/1" on its third part.
  bool ok1 = false, ok2 = true;
  int color = p.value(0).toInt(&ok1);
  int style = p.size() > 1 ? p[1].toInt(&ok2) : 0;
  if (p.size() > 2 || !ok1 || !ok2) return false;
  b.color = color;
  b.style = style;
  b.changed = true;
  return true;
}

// Compares each field with a second object at its defaults and writes "id=value" items joined by
// ";". A left-aligned entry (al_Left is 1) of width 50 gives "1=1;6=50;34=18". The ids are the
// cases of the switch in ReadFromText, so renumbering one breaks records already written.
QString TCellProperties::WriteToText() const {
  TCellProperties d(grid_);
  d.AssignDefaults();
  QStringList items;
  auto put = [&](int id, const QString& v) { items << QString::number(id) + "=" + v; };
  auto b = [](bool v) { return QString(v ? "1" : "0"); };
  if (Align != d.Align) put(1, QString::number(Align));
  if (ColFormat != d.ColFormat) put(2, QString::number(ColFormat));
  if (ColHeader != d.ColHeader) put(3, Enc(ColHeader));
  if (ColMultiCell != d.ColMultiCell) put(4, b(ColMultiCell));
  if (ColNonExport != d.ColNonExport) put(5, b(ColNonExport));
  if (ColumnWide != d.ColumnWide) put(6, QString::number(ColumnWide));
  if (PrimaryText != d.PrimaryText) put(7, Enc(PrimaryText));
  if (SecondaryText != d.SecondaryText) put(8, Enc(SecondaryText));
  if (EditState != d.EditState) put(9, QString::number(EditState));
  if (FilterInUse != d.FilterInUse) put(10, b(FilterInUse));
  if (FilterInclude != d.FilterInclude) put(11, b(FilterInclude));
  // The number range as whole numbers.
  if (FilterMin != d.FilterMin) put(12, QString::number(qint64(FilterMin)));
  if (FilterMax != d.FilterMax) put(13, QString::number(qint64(FilterMax)));
  if (FilterString != d.FilterString) put(14, Enc(FilterString));
  if (FilterStartCheck != d.FilterStartCheck) put(15, b(FilterStartCheck));
  if (FilterStartDate != d.FilterStartDate) put(16, Num(FilterStartDate));
  if (FilterStartTime != d.FilterStartTime) put(17, Num(FilterStartTime));
  if (FilterStopCheck != d.FilterStopCheck) put(18, b(FilterStopCheck));
  if (FilterStopDate != d.FilterStopDate) put(19, Num(FilterStopDate));
  if (FilterStopTime != d.FilterStopTime) put(20, Num(FilterStopTime));
  if (FilterOverCheck != d.FilterOverCheck) put(21, b(FilterOverCheck));
  if (FilterUnderCheck != d.FilterUnderCheck) put(22, b(FilterUnderCheck));
  if (FilterOUValue != d.FilterOUValue) put(23, QString::number(FilterOUValue));
  if (FilterOUType != d.FilterOUType) put(24, QString::number(FilterOUType));
  if (HideCol != d.HideCol) put(25, b(HideCol));
  if (HideRow != d.HideRow) put(26, b(HideRow));
  if (HintColumn != d.HintColumn) put(27, Enc(HintColumn));
  if (HintFilter != d.HintFilter) put(28, Enc(HintFilter));
  if (IdCol != d.IdCol) put(29, QString::number(IdCol));
  if (RowID != d.RowID) put(30, Enc(RowID));
  if (InvisibleCol != d.InvisibleCol) put(31, b(InvisibleCol));
  // Compared with 0 and not with the default, so even an entry at its defaults writes "34=18".
  // IsEmpty() relies on this.
  if (OldRowHeight != 0) put(34, QString::number(OldRowHeight));
  if (SortDirection != d.SortDirection) put(35, QString::number(SortDirection));
  if (SortFilterType != d.SortFilterType) put(36, QString::number(SortFilterType));
  if (Wordwrap != d.Wordwrap) put(37, QString::number(Wordwrap));
  // A brush or font is written whenever there is one, even with its changed flag off; reading it
  // back turns the flag on.
  if (Brush) put(38, BrushToText(*Brush));
  if (SelBrush) put(39, BrushToText(*SelBrush));
  if (Font) put(40, FontToText(*Font));
  if (SelFont) put(41, FontToText(*SelFont));
  return items.join(';');
}

// A bad item makes the result false but does not stop the reading, so false can come with a partly
// filled entry. In "6=50;x=1;99=3" the width becomes 50, while the other two fail on their ids.
bool TCellProperties::ReadFromText(const QString& text) {
  // Fields the record does not name keep their form defaults, so a record
  // read back gives the entry that was written.
  AssignDefaults();
  // split() would give one empty item here, which would count as an error.
  if (text.isEmpty()) return true;
  bool all_ok = true;
  for (const QString& item : text.split(';')) {
    int eq = int(item.indexOf('='));
    // Catches an item without "=" as well as one with nothing before it.
    if (eq <= 0) { all_ok = false; continue; }
    bool ok = false;
    int id = item.left(eq).toInt(&ok);
    QString v = item.mid(eq + 1);
    if (!ok) { all_ok = false; continue; }
    // Worked out for each item, whatever its kind. A value that does not read as an int gives 0
    // without touching all_ok, and only "1" counts as true.
    int i = v.toInt();
    bool bv = v == "1";
    switch (id) {
      // The bounds keep the cast within the enum: 7 becomes 3, al_Default.
      case 1: Align = T_Align(qBound(0, i, 3)); break;
      case 2: ColFormat = i; break;
      case 3: ColHeader = Dec(v); break;
      case 4: ColMultiCell = bv; break;
      case 5: ColNonExport = bv; break;
      case 6: ColumnWide = i; break;
      case 7: PrimaryText = Dec(v); break;
      case 8: SecondaryText = Dec(v); break;
      // The cast keeps the low eight bits, so 300 would become 44.
      case 9: EditState = (unsigned char)i; break;
      case 10: FilterInUse = bv; break;
      case 11: FilterInclude = bv; break;
      case 12: FilterMin = double(v.toLongLong()); break;
      case 13: FilterMax = double(v.toLongLong()); break;
      case 14: FilterString = Dec(v); break;
      case 15: FilterStartCheck = bv; break;
      case 16: FilterStartDate = v.toDouble(); break;
      case 17: FilterStartTime = v.toDouble(); break;
      case 18: FilterStopCheck = bv; break;
      case 19: FilterStopDate = v.toDouble(); break;
      case 20: FilterStopTime = v.toDouble(); break;
      case 21: FilterOverCheck = bv; break;
      case 22: FilterUnderCheck = bv; break;
      case 23: FilterOUValue = i; break;
      case 24: FilterOUType = i; break;
      case 25: HideCol = bv; break;
      case 26: HideRow = bv; break;
      case 27: HintColumn = Dec(v); break;
      case 28: HintFilter = Dec(v); break;
      case 29: IdCol = i; break;
      case 30: RowID = Dec(v); break;
      case 31: InvisibleCol = bv; break;
      case 33: HiddenColWidth = i; break;
      case 34: OldRowHeight = i; break;
      case 35: SortDirection = (unsigned char)i; break;
      case 36: SortFilterType = (unsigned char)i; break;
      case 37: Wordwrap = T_Wordwrap(qBound(0, i, 3)); break;
      case 38:
      case 39: {
        // Built on the side and moved in only once the text has read, so a failed item never
        // leaves a half-set brush in the entry.
        auto br = std::make_unique<TMyBrush>();
        br->owner = grid_;
        // This break leaves the switch only; the loop goes on with the next item.
        if (!BrushFromText(v, *br)) { all_ok = false; break; }
        (id == 38 ? Brush : SelBrush) = std::move(br);
        break;
      }
      case 40:
      case 41: {
        auto f = std::make_unique<TMyFont>();
        f->owner = grid_;
        // Starting from the grid's font supplies what the text does not carry, and the size when
        // the text has none above zero.
        if (grid_) f->font = grid_->GridFont().font;
        if (!FontFromText(v, *f)) { all_ok = false; break; }
        (id == 40 ? Font : SelFont) = std::move(f);
        break;
      }
      default: all_ok = false; break;
    }
  }
  return all_ok;
}

// "34=18" is the record of an entry at its defaults, so a new default row height or a new rule for
// writing it has to be followed here. An entry just constructed is not empty, since its ColumnWide
// of 0 differs from the default 20.
bool TCellProperties::IsEmpty() const {
  if (Brush || Font || SelBrush || SelFont) return false;
  return WriteToText() == "34=18";
}
