// The grid-kind engine.
#include "client/views/kavo_views.h"

#include <QComboBox>
#include <algorithm>

#include "client/grid/kavo_format.h"
#include "client/grid/kavo_memdata.h"
#include "client/net/kavo_lib.h"

// Builds the grid frame of a kind from its table row, stores the reply records that arrive for it
// and decodes them into grid rows. UT_KavoGrid_Create makes the frame and runs UT_KavoGrid_Init,
// which ties the grid's row-load callback to KavoGrid_LoadRow. Grid-mode kinds keep raw bytes in
// records_ and decode them when a row loads; dataset kinds turn a record into field texts on
// saving and load it by record number. FieldText does the decoding for both. A frame must exist
// before its rows can load, because KavoGrid_LoadRow looks it up and does not create it.
QString KavoGridGetExportTDFChar(const QComboBox* box) {
  QString r(QChar(0xA0));
  if (!box || box->currentText().trimmed().isEmpty()) return r;
  const QString t = box->currentText();
  if (box->count() > 0 && t == box->itemText(0)) return r;
  // The choice goes by text, not by index, so typing the second item's text by hand also gives
  // "_". Other text is returned untrimmed.
  if (box->count() > 1 && t == box->itemText(1)) return "_";
  return t;
}

TKavoViews::TKavoViews(KavoViewEnv env) : Env(std::move(env)) {}

TFrKavoGrid* TKavoViews::Frame(const QString& kind) const { return frames_.value(kind).data(); }

namespace {
// The frame of a kind: its variant's name when the row lists it.
QString FrameNameOf(const KavoKindRow& k, const QString& kind) {
  // A row can serve several variants through its space-separated Frames list. A kind that the list
  // does not name gets the first entry; an empty list leaves the kind's own name.
  const QString mine = kind + "_KavoGrid";
  const QStringList names = QString(k.Frames).split(' ', Qt::SkipEmptyParts);
  if (names.contains(mine) || names.isEmpty()) return mine;
  return names[0];
}
// The tab sheet of a variant's frame: its entry of VariantSheets (the
// variants after the first), else the row's own sheet.
QString SheetOfFrame(const KavoKindRow& k, const QString& frame) {
  const QStringList names = QString(k.Frames).split(' ', Qt::SkipEmptyParts);
  const QStringList sheets = QString(k.VariantSheets).split(' ', Qt::SkipEmptyParts);
  const int i = int(names.indexOf(frame));
  // VariantSheets has no entry for the first frame, hence the shift by one: the frame at index 1
  // takes sheets[0]. Index 0, a frame not listed (-1) and a list that is too short all fall back
  // to TabSheet.
  return i >= 1 && i - 1 < sheets.size() ? sheets[i - 1] : QString(k.TabSheet);
}
QString KindOfFrame(const QString& frame) {
  // The suffix is nine characters long, so "EDS_KavoGrid" gives "EDS".
  if (frame.endsWith("_KavoGrid")) return frame.chopped(9);
  // A frame whose name does not end in "_KavoGrid" is its kind's own frame.
  const KavoKindRow* k = KavoKindOf(frame);
  return k ? QString(k->Code) : frame;
}
}  // namespace

TFrKavoGrid* TKavoViews::UT_KavoGrid_Create(const QString& kind) {
  const KavoKindRow* k = KavoKindOf(kind);
  if (!k) return nullptr;
  // frames_ holds QPointers, so a frame destroyed elsewhere reads as null here and is built anew.
  if (TFrKavoGrid* f = frames_.value(kind)) return f;
  // 1. The first-use panel while the grid is built.
  if (!k->DesignTime && k->PanelHeight > 0 && Env.ShowFirstUsePanel) Env.ShowFirstUsePanel(k->PanelTop, k->PanelHeight);
  // 2. The frame on its tab sheet.
  const QString frameName = FrameNameOf(*k, kind);
  QWidget* sheet = Env.Sheet ? Env.Sheet(SheetOfFrame(*k, frameName)) : nullptr;
  auto* f = new TFrKavoGrid(sheet ? sheet : Env.Owner, frameName);
  // Entered before Init and the callbacks run, so that Frame(kind), or a nested Create for the
  // same kind, finds this frame instead of making a second one.
  frames_.insert(kind, f);
  // 3. The grid at the kind's design size.
  f->move(0, 0);
  f->Grid->setGeometry(0, 0, k->GridWidth, k->GridHeight);
  // 4.
  UT_KavoGrid_Init(f, *k);
  // 5, 6.
  if (Env.RegisterResizer) Env.RegisterResizer(f);
  if (k->Handlers && !k->DesignTime && Env.ClearScreen) Env.ClearScreen(kind);
  if (k->DatasetMode) f->ClearmData();
  return f;
}

void TKavoViews::Init_Grids() {
  // Create returns a live frame as it is, so a repeated call adds no frames.
  for (const KavoKindRow& k : KavoKindRows())
    if (k.DesignTime) UT_KavoGrid_Create(k.Code);
}

void TKavoViews::UT_KavoGrid_Init(TFrKavoGrid* frame, const KavoKindRow& k) {
  TKavoGrid* g = frame->Grid;
  // Taken from the frame's name rather than from k, because one row can serve several variants;
  // the handler and the record store below are keyed by this variant.
  const QString kind = KindOfFrame(frame->objectName());
  // 1. The handlers of the main window.
  if (k.Handlers) {
    g->OnFormatCell = KavoGridFormatCell;
    const QString own = kind;
    if (KavoLoadRowHandlerOf(own)) {
      // The callback holds a raw pointer to this object, so the object must outlive any row
      // loading by the grid. The kind is captured by value.
      g->OnLoadRow = [this, own](TKavoGrid*, int row, const QByteArray& rec, int recLen) {
        return KavoGrid_LoadRow(own, row, rec, recLen);
      };
    }
    frame->OnExportTDF = [this](QObject*) { return Env.ExportChar ? Env.ExportChar() : QString(QChar(0xA0)); };
  }
  // 2.
  g->SetColCount(k.ColCount);
  g->SetFixedCols(k.FixedCols);
  // 3.
  if (k.Handlers) g->SetisChangingPtr(Env.isChanging ? Env.isChanging : &own_changing_);
  // 4.
  frame->SetSystemName(Env.SystemName ? Env.SystemName() : QString());
  frame->SetGridName(k.Title);
  frame->SetExportPath(Env.ExportPath ? Env.ExportPath() : QString());
  frame->SetIniFile(Env.Ini);
  frame->SetGridColVersion('A');
  // 5.
  g->AllowResizeGrid = k.AllowResizeGrid;
  g->AllowResizeFont = k.AllowResizeFont;
  g->HasXColumn = k.HasXColumn;
  g->DisplayTools = k.DisplayTools;
  g->DisplayCounts = k.DisplayCounts;
  // -1 stands for no total column; UT_KavoGrid_SaveRecord tests for the same value before it adds
  // to the total.
  if (k.TotalColO != -1) {
    g->SetTotalColO(k.TotalColO);
    g->SetTotalColumnText(k.TotalColumnText);
  }
  // 6.
  for (const KavoColumnRow& c : k.Columns)
    if (c.Internal) g->SetInvisibleColO(c.Col);
  // 7, 8.
  g->SetCellSetInUse(k.CellSet);
  g->DatasetMode = k.DatasetMode;
  // A dataset still open from earlier use is emptied and closed before the columns are defined
  // again.
  if (k.DatasetMode && g->mData()->Active()) {
    g->ClearmDataBase();
    g->mData()->SetActive(false);
  }
  // 9.
  for (const KavoColumnRow& c : k.Columns) {
    g->InitColumn(c.Col, c.Header, c.SortFilter, c.Align, c.Format, c.TwoValued, c.FieldSize, c.Hint);
    if (c.NonExport) g->SetColNonExport(c.Col, true);
  }
  // 10.
  frame->Grid_Initialize();
  // 11.
  if (k.Handlers) frame->Grid_Check();
  if (k.Handlers && !k.DatasetMode) {
    // Running Init again resets the size and step but keeps Count and Data, so records already
    // stored must still fit RecordSize. A step below 1 is raised to 1.
    Records& r = records_[kind];
    r.Size = k.RecordSize;
    r.Step = std::max(1, k.GrowStep);
  }
  if (k.AfterInit) k.AfterInit(frame);
}

// ------------------------------------------------------------ records

int TKavoViews::Rec_Count(const QString& kind) const { return records_.value(kind).Count; }

QByteArray TKavoViews::Rec(const QString& kind, int index) const {
  const auto it = records_.constFind(kind);
  if (it == records_.cend() || index < 0 || index >= it->Count) return QByteArray();
  // Records lie end to end without separators: with Size 314, index 2 starts at byte 628. The
  // multiplication is done in qsizetype so that a large store does not overflow int.
  return it->Data.mid(qsizetype(index) * it->Size, it->Size);
}

void TKavoViews::Rec_Clear(const QString& kind) {
  // Uses find rather than operator[], so clearing an unknown kind creates no entry. Size and Step
  // survive for the next save.
  auto it = records_.find(kind);
  if (it == records_.end()) return;
  it->Count = 0;
  it->Data.clear();
}

QString TKavoViews::FieldText(const KavoColumnRow& c, const QByteArray& rec, bool secondary) {
  // Handled before the offset check, since a computed column needs no offset. It has no secondary
  // text.
  if (c.Shown == KavoShown::Computed) return !secondary && c.Compute ? c.Compute(rec) : QString();
  const int off = secondary ? c.SecOffset : c.Offset, w = secondary ? c.SecWidth : c.Width;
  if (off < 0 || w <= 0) return QString();
  if (c.Shown == KavoShown::None) return QString();
  // Shortcut for a raw field that lies wholly inside the record: it is converted without the
  // intermediate copy.
  if (c.Shown == KavoShown::Raw && qsizetype(off) + w <= rec.size())
    return QString::fromLatin1(rec.constData() + off, w);
  // A short record reads as blanks; nothing past the record is read.
  QByteArray f = rec.mid(off, w);
  // A field at 252 of width 10 in a 258-byte record gets its six bytes plus four blanks; one that
  // starts past the end is all blanks.
  if (f.size() < w) f.append(QByteArray(w - f.size(), ' '));
  switch (c.Shown) {
    case KavoShown::None: return QString();
    case KavoShown::Raw: return QString::fromLatin1(f);
    case KavoShown::TrimZero: return LB_TrimZero(f, w);
    case KavoShown::DateTime20: return LB_BBDateTimeToDateTimeString(f);
    case KavoShown::TimeExact20: return LB_BBDateTimeToTimeStringExact(f);
    // Leading zeros drop out, so "0000000007" shows as "7". Blank or non-numeric text converts to
    // 0, not to an empty cell.
    case KavoShown::Number: return QString::number(f.trimmed().toLongLong());
    case KavoShown::Computed: break;
  }
  return QString();
}

void TKavoViews::UT_KavoGrid_SaveRecord(TFrKavoGrid* frame, const QByteArray& rec) {
  if (!frame) return;
  const KavoKindRow* k = KavoKindOfFrame(frame->objectName());
  if (!k) return;
  TKavoGrid* g = frame->Grid;
  if (!k->DatasetMode) {
    Records& r = records_[KindOfFrame(frame->objectName())];
    // Set here as well because Init prepares the store just for kinds with handlers; for the
    // others Step stays at its default of 100.
    r.Size = k->RecordSize;
    // 1-3. Room for one more in steps; the record cut or blank-padded to size.
    ++r.Count;
    const qsizetype need = qsizetype(r.Count + 1) * r.Size;
    // Count is already raised, so need covers this record and one more. With Size 314 and Step 100
    // the first save needs 628 bytes and reserves 32028, room for 102 records; later saves append
    // without reallocating until that is used up.
    if (r.Data.capacity() < need) r.Data.reserve(need + qsizetype(r.Step) * r.Size);
    QByteArray one = rec.left(r.Size);
    // The stored length must be exactly Size, or Rec would cut every later record at the wrong
    // offset.
    if (one.size() < r.Size) one.append(QByteArray(r.Size - one.size(), ' '));
    r.Data.append(one);
    // 4.
    frame->SetCountVal(r.Count);
    return;
  }
  // Dataset mode: one record of column texts, each into its field
  // ("Col_<n>", or "Col_<n>_P" and "Col_<n>_S" for a two-valued column).
  TKavoMemData* m = g->mData();
  m->SetActive(true);
  m->Append();
  // Looked up after the dataset is made active, so the field indexes match the layout being
  // written to.
  const std::vector<DatasetField>& fields = DatasetFieldsOf(frame, *k);
  for (const DatasetField& f : fields) {
    m->SetFieldAt(f.Field, FieldText(k->Columns[size_t(f.Column)], rec, f.Secondary));
  }
  m->Post();
  g->AddNewRec();
  // UT_KavoGrid_LoadRow_Dataset refuses record numbers above RecordsAvailable, so the new record
  // cannot be loaded until this is raised.
  frame->RecordsAvailable = frame->RecordsShown = m->RecordCount();
  if (g->DisplayCounts) {
    frame->SetCountVal(m->RecordCount());
    if (g->TotalColO() != -1) {
      QString v;
      const QString n = "Col_" + QString::number(g->TotalColO());
      // A two-valued total column has no plain "Col_<n>" field; its primary value is the one added
      // to the total.
      if (!m->FieldByName(n, &v)) m->FieldByName(n + "_P", &v);
      frame->AddToTotal(v);
    }
  }
}

const std::vector<TKavoViews::DatasetField>& TKavoViews::DatasetFieldsOf(TFrKavoGrid* frame, const KavoKindRow& k) {
  DatasetFields& d = dataset_fields_[frame];
  const TKavoMemData* m = frame->Grid->mData();
  // The cached list holds while the dataset layout, the kind row and its column array are all
  // unchanged. The returned reference points into dataset_fields_, so use it before asking for
  // another frame's fields.
  if (d.Layout == m->Layout() && d.Kind == &k && d.Columns == k.Columns.data()) return d.Fields;
  d.Layout = m->Layout();
  d.Kind = &k;
  d.Columns = k.Columns.data();
  d.Fields.clear();
  auto add = [&](int column, const QString& name, bool secondary) {
    const int f = m->FieldIndex(name);
    // A column without a field in the dataset is left out, so the save loop never writes to a
    // negative index.
    if (f >= 0) d.Fields.push_back({column, f, secondary});
  };
  for (size_t i = 0; i < k.Columns.size(); ++i) {
    const KavoColumnRow& c = k.Columns[i];
    const QString n = "Col_" + QString::number(c.Col);
    if (c.TwoValued) {
      add(int(i), n + "_P", false);
      add(int(i), n + "_S", true);
    } else {
      add(int(i), n, false);
    }
  }
  return d.Fields;
}

// ------------------------------------------------------------ rows

bool TKavoViews::UT_KavoGrid_LoadRow_Grid(const KavoKindRow& k, TFrKavoGrid* frame, int row, const QByteArray& rec) {
  TKavoGrid* g = frame->Grid;
  // 1.
  if (row < g->FixedRows()) return true;
  if (row >= g->RowCount()) return false;
  // A Before hook that returns false skips the decoding, yet the row still counts as handled and
  // the result is true.
  if (k.Before && !k.Before(frame, row, rec)) return true;
  // 2.
  for (const KavoColumnRow& c : k.Columns) {
    // The decoder can belong to another kind than the frame, so columns beyond this grid's own
    // count are skipped.
    if (c.Shown == KavoShown::None || c.Col >= g->ColCount()) continue;
    if (g->CellSetInUse == 0) {
      g->SetCellSetOne(c.Col, row, FieldText(c, rec));
    } else if (c.TwoValued) {
      g->SetCellSetPri(c.Col, row, FieldText(c, rec));
      g->SetCellSetSec(c.Col, row, FieldText(c, rec, true));
    } else {
      g->SetCellSetAll(c.Col, row, FieldText(c, rec));
    }
  }
  // 3.
  if (k.Hook) k.Hook(frame, row, rec);
  // 4.
  for (int c = 0; c < g->FixedCols(); ++c) g->SetAlignCell(c, row, g->GetAlignCol(c));
  // 5. (No message pumping here: the save and display loops never nest the event loop.)
  if (k.RowCounts) frame->Grid_Display_NoCount();
  return true;
}

bool TKavoViews::UT_KavoGrid_LoadRow_Dataset(const KavoKindRow& k, TFrKavoGrid* frame, int row, int recNo) {
  // Unlike the grid-mode loader, a fixed row gives false here. Record numbers start at 1, and a
  // record that GetShowRec rejects is not loaded.
  TKavoGrid* g = frame->Grid;
  // 1.
  if (row < g->FixedRows() || row >= g->RowCount() || recNo < 1 || recNo > frame->RecordsAvailable ||
      !g->GetShowRec(recNo))
    return false;
  // 2, 3.
  if (!g->LoadDatasetRow(row, recNo)) return false;
  for (int c = 0; c < g->ColCount(); ++c) {
    if (g->ColIsHidden(c)) continue;
    const int w = UT_GetTextWidth_onKavoGrid(g, g->Cells(c, row));
    // Columns grow to fit the new texts and are not narrowed again, so widths do not jump as rows
    // load.
    if (g->ColWidths(c) < w) g->SetColWidths(c, w);
  }
  // 4.
  if (k.Hook) k.Hook(frame, row, QByteArray());
  // 5.
  for (int c = 0; c < g->FixedCols(); ++c) g->SetAlignCell(c, row, g->GetAlignCol(c));
  frame->Grid_Display_NoCount();
  return true;
}

bool TKavoViews::KavoGrid_LoadRow(const QString& handlerKind, int row, const QByteArray& rec, int recLen) {
  const KavoLoadRowHandler* h = KavoLoadRowHandlerOf(handlerKind);
  if (!h) return false;
  // The kinds a handler names, read from its names once (the table stays).
  struct Names {
    QString Own, OwnTcp, Decoder;
  };
  // Shared by all engines in the process and keyed by the handler's address, which is why the
  // handler table must stay in place.
  static QHash<const KavoLoadRowHandler*, Names> names;
  auto n = names.constFind(h);
  if (n == names.cend()) {
    // The second name covers frames registered under the shorter spelling: an own kind of
    // "ELI_TCPIP" is also looked up as "ELI_TCP".
    const QString own = KavoKindInName(h->Handler);
    n = names.insert(h, {own, QString(own).replace("TCPIP", "TCP"), KavoDecoderKind(*h)});
  }
  // The frame is always the handler's own kind's.
  TFrKavoGrid* frame = frames_.value(n->Own);
  if (!frame) frame = frames_.value(n->OwnTcp);
  if (!frame) return false;
  const KavoKindRow* decoder = KavoKindOf(n->Decoder);
  if (!decoder) return false;
  if (OnDecoderCall) OnDecoderCall(h->Decoder, frame->objectName());
  // For handlers that work by record number, recLen carries that number and rec is not used.
  if (h->RecordNumber) return UT_KavoGrid_LoadRow_Dataset(*decoder, frame, row, recLen);
  return UT_KavoGrid_LoadRow_Grid(*decoder, frame, row, rec);
}
