// Form persistence: the grid's cell, column and row properties, cell texts
// and hints in the profile file, and the older per-kind keys that are still
// read (alignment, editability, fonts, brushes and colours by kind).
#include <QUrl>

#include "client/grid/kavo_grid.h"
#include "client/platform/kavo_ini.h"

namespace {
// Writes a grid's property entries, texts and hints into one section of a profile as items joined
// by "|", and builds them again from those items. Values are percent-encoded on the way out, so
// the separators "|", ":" and "," cannot occur inside them. Saving erases the section first and
// writes the current keys alone. Loading sets hints and texts, then replaces property entries
// whole, then lets the older keys change single settings in them, and last deals with the editor
// and repaints.
QString EncItem(const QString& t) { return QString::fromLatin1(QUrl::toPercentEncoding(t)); }
QString DecItem(const QString& t) { return QUrl::fromPercentEncoding(t.toLatin1()); }
}  // namespace

void TKavoGrid::SaveToIni(TKavoIni& ini, const QString& section) const {
  ini.EraseSection(section);
  // The outer index is the column, the inner one the row, and empty texts get no item: "a|b" at
  // column 2, row 5 becomes "2,5:a%7Cb". The encoded text must be the last arg, because a later
  // one could take its percent signs for place markers.
  auto list2 = [&](const std::vector<std::vector<QString>>& l) {
    QStringList items;
    for (size_t c = 0; c < l.size(); ++c)
      for (size_t r = 0; r < l[c].size(); ++r)
        if (!l[c][r].isEmpty()) items << QString("%1,%2:%3").arg(c).arg(r).arg(EncItem(l[c][r]));
    return items.join('|');
  };
  if (hints_stored_) ini.WriteString(section, "HintCell", list2(hints_));
  // Once a load has found texts in the profile, cells_stored_ keeps them being saved even with
  // StoreCells off.
  if (cells_stored_ || StoreCells) {
    // cells_ is held row by row while list2 wants columns outside, so the texts are turned round
    // here. Every row must hold col_count_ texts.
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
  // The caller gives the column or row count as n, so entries beyond the grid's present size are
  // not written.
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

// Nothing is reset beforehand: what the section does not mention keeps its present value. When an
// index occurs twice under a key, the later item wins.
void TKavoGrid::LoadFromIni(const TKavoIni& ini, const QString& section) {
  auto items = [&](const QString& key) {
    // Splitting an empty string would give one empty item, and the "Cells" key would then count as
    // present below.
    QString v = ini.ReadString(section, key);
    return v.isEmpty() ? QStringList() : v.split('|');
  };
  // "c,r:value" or "i:value"; false when the item does not read.
  auto parse = [](const QString& item, int* a, int* b, QString* value) {
    int colon = int(item.indexOf(':'));
    if (colon < 0) return false;
    QStringList idx = item.left(colon).split(',');
    // ok2 starts true so that an item with one index passes when b is null. When b is wanted,
    // "5:x" fails, since the missing second index reads as an empty text.
    bool ok1 = false, ok2 = true;
    *a = idx.value(0).toInt(&ok1);
    if (b) *b = idx.value(1).toInt(&ok2);
    *value = DecItem(item.mid(colon + 1));
    // The upper bound also limits how far an item can grow the lists below. The targets may
    // already be overwritten when this is false, so callers use them only after true.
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
  // A new entry is filled from the text and takes the place of the one in the list; the two are
  // not merged.
  auto fresh = [this](const QString& text) {
    auto p = std::make_unique<TCellProperties>(this);
    p->ReadFromText(text);
    return p;
  };
  for (const QString& it : items("PropCell"))
    if (parse(it, &c, &r, &v)) {
      auto& l = cell_props_;
      // The lists grow to fit the item, not the grid's counts: "3,7:..." needs at least 4 columns
      // and, in column 3, at least 8 rows. Slots passed over stay without an entry.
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
  // This must follow the loads above, which replace entries whole and would throw away settings
  // made from the older keys.
  LoadOldKeys(ini, section);
  // As after loading a form: the editor shows again (all selected) when it is
  // always shown; none is open now.
  reshow_ = OptAlwaysShowEditor;
  if (reshow_ && SelectEditText) saved_sel_len_ = -1;
  if (auto* e = InplaceEditor()) {
    e->Ended = true;
    EndInplaceEdit(e);
  }
  Repaint();
}

// The older keys. Byte blocks are hex text of little-endian records: AlignCell
// and EditCell repeat (column 2 bytes, row 2 bytes, value 1 byte), the others
// (index 2 bytes, value 1 byte); a short tail is ignored. Lists are items
// "column,row:value" or "index:value" joined by "|", a font or brush in the
// text form of TCellProperties, a colour as a number.
void TKavoGrid::LoadOldKeys(const TKavoIni& ini, const QString& section) {
  auto block = [&](const QString& key, bool cell, const std::function<void(int, int, unsigned char)>& apply) {
    QByteArray b = QByteArray::fromHex(ini.ReadString(section, key).toLatin1());
    const int step = cell ? 5 : 3;
    for (int i = 0; i + step <= int(b.size()); i += step) {
      // Each byte goes through uint8_t so that values from 0x80 up are not sign-extended. The low
      // byte comes first: 2C 01 gives 44 + 256 = 300.
      auto u16 = [&](int at) { return int(std::uint8_t(b[at])) | (int(std::uint8_t(b[at + 1])) << 8); };
      if (cell) apply(u16(i), u16(i + 2), std::uint8_t(b[i + 4]));
      else apply(u16(i), -1, std::uint8_t(b[i + 2]));
    }
  };
  // Values above al_Default are held to al_Default, so the cast cannot give a number beyond it.
  auto align = [](unsigned char v) { return T_Align(std::min<unsigned>(v, unsigned(al_Default))); };
  block("AlignCell", true, [&](int c, int r, unsigned char v) { SetAlignCell(c, r, align(v)); });
  block("AlignCol", false, [&](int i, int, unsigned char v) { SetAlignCol(i, align(v)); });
  block("FixedAlignCol", false, [&](int i, int, unsigned char v) { SetFixAlignCol(i, align(v)); });
  block("AlignRow", false, [&](int i, int, unsigned char v) { SetAlignRow(i, align(v)); });
  block("FixedAlignRow", false, [&](int i, int, unsigned char v) { SetFixAlignRow(i, align(v)); });
  block("EditCell", true, [&](int c, int r, unsigned char v) { SetEditCell(c, r, v != 0); });
  block("EditCol", false, [&](int i, int, unsigned char v) { SetEditCol(i, v != 0); });
  block("EditRow", false, [&](int i, int, unsigned char v) { SetEditRow(i, v != 0); });

  // Each item stands alone: one that does not read is skipped and the rest still apply. Values are
  // handed on as they stand, without the percent-decoding that LoadFromIni does.
  auto list = [&](const QString& key, bool cell, const std::function<void(int, int, const QString&)>& apply) {
    QString all = ini.ReadString(section, key);
    if (all.isEmpty()) return;
    for (const QString& item : all.split('|')) {
      int colon = int(item.indexOf(':'));
      if (colon < 0) continue;
      QStringList idx = item.left(colon).split(',');
      // The number of indices must match exactly, so "3:x" is skipped in a cell list and "3,4:x"
      // in a column or row list.
      if (idx.size() != (cell ? 2 : 1)) continue;
      bool ok1 = false, ok2 = true;
      int a = idx[0].toInt(&ok1), b = cell ? idx[1].toInt(&ok2) : -1;
      if (!ok1 || !ok2 || a < 0 || a > 0xFFFF || (cell && (b < 0 || b > 0xFFFF))) continue;
      apply(a, b, item.mid(colon + 1));
    }
  };
  // A font or brush read here is copied into the entry's own one.
  auto font = [&](TMyFont& dst, const QString& v) {
    // Parsing works on a copy that starts from the present font, so a text that fails to parse
    // leaves dst untouched.
    TMyFont f = dst;
    if (TCellProperties::FontFromText(v, f)) dst.Assign(f);
  };
  auto brush = [&](TMyBrush& dst, const QString& v) {
    TMyBrush b = dst;
    if (TCellProperties::BrushFromText(v, b)) dst.Assign(b);
  };
  auto colour = [](const QString& v, const std::function<void(TColor)>& set) {
    bool ok = false;
    // Reading 64 bits lets a colour be written signed or unsigned: -1 and 4294967295 both pass the
    // range check and end as 0xFFFFFFFF.
    qint64 c = v.toLongLong(&ok);
    if (ok && c >= INT32_MIN && c <= qint64(UINT32_MAX)) set(TColor(std::uint32_t(c)));
  };
  list("FontCell", true, [&](int c, int r, const QString& v) { font(GetFontCell(c, r), v); });
  list("FontCol", false, [&](int i, int, const QString& v) { font(GetFontCol(i), v); });
  list("FontFixedCol", false, [&](int i, int, const QString& v) { font(GetFontFixedCol(i), v); });
  list("FontRow", false, [&](int i, int, const QString& v) { font(GetFontRow(i), v); });
  list("FontFixedRow", false, [&](int i, int, const QString& v) { font(GetFontFixedRow(i), v); });
  list("BrushCell", true, [&](int c, int r, const QString& v) { brush(GetBrushCell(c, r), v); });
  list("BrushCol", false, [&](int i, int, const QString& v) { brush(GetBrushCol(i), v); });
  list("BrushFixedCol", false, [&](int i, int, const QString& v) { brush(GetBrushFixedCol(i), v); });
  list("BrushRow", false, [&](int i, int, const QString& v) { brush(GetBrushRow(i), v); });
  list("BrushFixedRow", false, [&](int i, int, const QString& v) { brush(GetBrushFixedRow(i), v); });
  // The colour lists come after the brush lists, so where both name the same cell, column or row,
  // the colour given here is the one that stays.
  list("ColorCell", true, [&](int c, int r, const QString& v) { colour(v, [&](TColor x) { GetBrushCell(c, r).SetColor(x); }); });
  list("ColorCol", false, [&](int i, int, const QString& v) { colour(v, [&](TColor x) { GetBrushCol(i).SetColor(x); }); });
  list("ColorFixedCol", false, [&](int i, int, const QString& v) { colour(v, [&](TColor x) { GetBrushFixedCol(i).SetColor(x); }); });
  list("ColorRow", false, [&](int i, int, const QString& v) { colour(v, [&](TColor x) { GetBrushRow(i).SetColor(x); }); });
  list("ColorFixedRow", false, [&](int i, int, const QString& v) { colour(v, [&](TColor x) { GetBrushFixedRow(i).SetColor(x); }); });
  list("SelectedColorCell", true, [&](int c, int r, const QString& v) { colour(v, [&](TColor x) { SetSelColorCell(c, r, x); }); });
  list("SelectedColorCol", false, [&](int i, int, const QString& v) { colour(v, [&](TColor x) { SetSelColorCol(i, x); }); });
  list("SelectedColorRow", false, [&](int i, int, const QString& v) { colour(v, [&](TColor x) { SetSelColorRow(i, x); }); });
}
