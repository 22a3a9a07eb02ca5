// The Expand grid kinds: the connection kinds that the probes feed (EDS,
// EDP2, EDL2, EDMC and the merged lists EDP and EDL), the line information
// kinds (ELI_*), the line status and statistics kinds (ELS, ELT_*) and the
// path kinds (EPI, EPS, EPT). None keeps a record list: the screens apply one
// item notice at a time with the item number [242..251] as the row id. Their
// column tables are in kavo_kinds_expand_columns.cpp.
#include <QHash>

#include "client/grid/kavo_frame.h"
#include "client/views/kavo_expand_kinds.h"
#include "client/views/kavo_kinds_expand_columns.h"
#include "server/wire/layouts/wire_layouts.h"

// Builds the descriptor rows of the Expand grids: each row carries a grid's frame, size, columns
// and a hook that finishes one grid row from one reply record. What a record lacks comes from
// three function slots, which a caller sets by assigning through the returned reference: the probe
// behind a reply code, whether a section is hidden, and the frame of another kind. The merged
// lists take records of joined texts instead of wire fields. The EDMC hook reads cells of the EDP
// grid, so the EDP rows must be in place before it runs if a destination is to be found.
std::function<KavoExpandProbe(int code)>& KavoExpandProbeSource() {
  static std::function<KavoExpandProbe(int code)> s;
  return s;
}

// Asked by the EDS hook with a section name such as "ExpSys-12-NETA". While it is unset, systems
// count as not hidden.
std::function<bool(const QString& section)>& KavoExpandHiddenSource() {
  static std::function<bool(const QString& section)> s;
  return s;
}

// Asked by the EDMC hook for the "EDP" frame. An unset function or a null frame is allowed and
// leaves the destination at "-1".
std::function<TFrKavoGrid*(const QString& kind)>& KavoExpandFrameSource() {
  static std::function<TFrKavoGrid*(const QString& kind)> s;
  return s;
}

// Nothing is escaped, so no text may itself contain U+001F: it would split in two and shift each
// later text by one position.
QByteArray KavoExpandMergedRecord(const QStringList& texts) { return texts.join(QChar(0x1f)).toUtf8(); }

// Empty texts keep their place in the list, so positions stay fixed. An empty record gives a list
// of one empty text, not an empty list.
QStringList KavoExpandMergedTexts(const QByteArray& rec) { return QString::fromUtf8(rec).split(QChar(0x1f)); }

namespace {

using namespace kavo_expand_columns;

// The result has the field's full width even when the record ends early: 4 bytes of a 10-byte
// field gain 6 blanks, and a field wholly past the end is all blanks. Latin-1 maps one byte to one
// character, so widths hold.
QString Text(const QByteArray& rec, const WIRE_FIELD& field) {
  const int w = field.width;
  QByteArray f = rec.mid(field.offset, w);
  if (f.size() < w) f.append(QByteArray(w - f.size(), ' '));
  return QString::fromLatin1(f);
}

// A flag or state byte of a notice (blank past its end).
char Byte(const QByteArray& rec, const WIRE_FIELD& field) {
  return rec.size() > field.offset ? rec[field.offset] : ' ';
}

// The source is asked anew at each call, so a hook sees the probe as it is at that moment. With no
// source set, the hooks work on a default probe.
KavoExpandProbe ProbeOf(int code) {
  return KavoExpandProbeSource() ? KavoExpandProbeSource()(code) : KavoExpandProbe{};
}

void SetColor(TKavoGrid* g, int col, int row, TColor c) { g->GetFontCellOrig(col, row).SetColor(c); }

// The row id of a list notice: the item number as its 10 characters (every
// Expand notice starts with the same frame).
void ItemId(TFrKavoGrid* f, int row, const QByteArray& rec) { f->Grid->IdRowSet(row, Text(rec, L342::ITEM)); }

// Columns and Hook stay unset here, so each caller must add them. The merged kinds pass 0 for size
// and reply, as they have no reply layout of their own.
KavoKindRow Base(const char* code, const char* frame, int page, const char* sheet, int h, int w, int cols, int fixed,
                 const char* title, int size, int reply) {
  KavoKindRow k;
  k.Code = code;
  k.Frames = frame;
  k.Page = page;
  k.TabSheet = sheet;
  k.GridHeight = h;
  k.GridWidth = w;
  k.PanelTop = k.PanelHeight = 0;  // the group creator shows the first-use panel once for all
  k.ColCount = cols;
  k.FixedCols = fixed;
  k.AllowResizeGrid = true;
  k.AllowResizeFont = false;
  k.HasXColumn = false;
  k.DisplayTools = k.DisplayCounts = true;
  k.Title = title;
  k.RecordSize = size;
  k.ReplyCode = reply;
  return k;
}

// Run it after Columns is assigned: the numbers index that vector directly, without a range check.
void Hide(KavoKindRow& k, std::initializer_list<int> cols) {
  for (int c : cols) k.Columns[size_t(c)].Internal = true;
}


// Positions count from 1: Merged(t, 2) is t[1]. A position past the end gives an empty text, but 0
// would index -1, so callers must keep it out.
QString Merged(const QStringList& t, int n) { return n - 1 < t.size() ? t[n - 1] : QString(); }

std::vector<KavoKindRow> Build() {
  std::vector<KavoKindRow> r;
  // ---- connection kinds
  {
    KavoKindRow k = Base("EDS", "EDS_KavoGrid", 59, "Expand_dxTabSheet_Systems", 350, 730, 7, 3, "Expand Systems",
                         L340::LENGTH, 340);
    k.Columns = EDSColumns();
    Hide(k, {6});
    k.Hook = [](TFrKavoGrid* f, int row, const QByteArray& rec) {
      TKavoGrid* g = f->Grid;
      const KavoExpandProbe p = ProbeOf(340);
      // Both parts are trimmed, so "NETA " and an item of " 250" give "NETA_250". The system
      // number is left out, unlike in the EDP2, EDL2 and EDMC ids.
      const QString id = p.Net.trimmed() + "_" + Text(rec, L340::ITEM).trimmed();
      g->IdRowSet(row, id);
      g->SetCellSetOne(0, row, p.Net);
      // Only 'T' counts as access; a record too short to hold the flag reads as a blank and shows
      // a red "NO".
      const bool acc = Byte(rec, L340::TYPE_READ) == 'T';
      g->SetCellSetOne(3, row, acc ? "YES" : "NO");
      SetColor(g, 3, row, acc ? clWindowText : clRed);
      bool ok = false;
      const int nbr = Text(rec, L340::SYSTEM_NUMBER).trimmed().toInt(&ok);
      // A number of "012" gives "ExpSys-12-" plus the network, and an unreadable one gives -1. The
      // network goes in untrimmed, so the hidden source must expect it in that form.
      const QString section = "ExpSys-" + QString::number(ok ? nbr : -1) + "-" + p.Net;
      const bool hidden = KavoExpandHiddenSource() && KavoExpandHiddenSource()(section);
      g->SetCellSetOne(5, row, hidden ? "YES" : "NO");
      g->SetCellSetOne(6, row, id);
    };
    r.push_back(std::move(k));
  }
  {
    KavoKindRow k = Base("EDP", "EDP_KavoGrid", 59, "EXPAND_dxTabSheet_PathStates", 350, 730, 14, 2, "Expand Paths", 0, 0);
    k.Columns = EDPColumns();
    Hide(k, {10, 11, 12, 13});
    k.Hook = [](TFrKavoGrid* f, int row, const QByteArray& rec) {
      TKavoGrid* g = f->Grid;
      const QStringList t = KavoExpandMergedTexts(rec);
      g->IdRowSet(row, Merged(t, 2));
      // Maps each column to its 1-based text; 0 marks column 4, which is blanked. Columns 0, 1, 3
      // and 5 (texts 3, 5, 6 and 7) are those the EDMC hook searches and reads, so a change here
      // must be matched there.
      const int from[] = {3, 5, 4, 6, 0, 7, 10, 12, 13, 14, 8, 9, 11, 2};
      for (int c = 0; c < 14; ++c) g->SetCellSetOne(c, row, from[c] ? Merged(t, from[c]) : QString());
    };
    r.push_back(std::move(k));
  }
  {
    KavoKindRow k = Base("EDP2", "EDP2_KavoGrid", 59, "EXPAND_dxTabSheet_PathStates", 0, 0, 11, 4, "Expand Paths",
                         L341::LENGTH, 341);
    k.DisplayCounts = k.DisplayTools = k.AllowResizeGrid = false;
    k.Columns = EDP2Columns();
    k.Hook = [](TFrKavoGrid* f, int row, const QByteArray& rec) {
      TKavoGrid* g = f->Grid;
      const KavoExpandProbe p = ProbeOf(341);
      // The system number keeps apart equal items from two systems of one network. The item keeps
      // its padding, so whoever looks up a row by this id must pad it too.
      const QString id = p.Net.trimmed() + "_" + QString::number(p.SysNbr) + "_" + Text(rec, L341::ITEM);
      g->IdRowSet(row, id);
      g->SetCellSetOne(0, row, id);
      g->SetCellSetOne(1, row, p.Net);
      g->SetCellSetOne(2, row, p.SysName);
      g->SetCellSetOne(4, row, QString::number(p.SysNbr));
    };
    // The frame has no size of its own and is hidden once set up; the merged EDP kind uses the
    // same tab sheet.
    k.AfterInit = [](TFrKavoGrid* f) { f->hide(); };
    r.push_back(std::move(k));
  }
  {
    KavoKindRow k = Base("EDL", "EDL_KavoGrid", 59, "EXPAND_dxTabSheet_LineStates", 350, 730, 8, 2, "Expand Lines", 0, 0);
    k.Columns = EDLColumns();
    Hide(k, {6, 7});
    k.Hook = [](TFrKavoGrid* f, int row, const QByteArray& rec) {
      TKavoGrid* g = f->Grid;
      const QStringList t = KavoExpandMergedTexts(rec);
      g->IdRowSet(row, Merged(t, 2));
      // The same 1-based mapping as in EDP, but without a 0 entry, so Merged needs no guard.
      // Hidden column 7 repeats the row id, text 2.
      const int from[] = {3, 6, 4, 5, 8, 7, 9, 2};
      for (int c = 0; c < 8; ++c) g->SetCellSetOne(c, row, Merged(t, from[c]));
    };
    r.push_back(std::move(k));
  }
  {
    KavoKindRow k = Base("EDL2", "EDL2_KavoGrid", 59, "EXPAND_dxTabSheet_LineStates", 0, 0, 8, 3, "Expand Lines",
                         L348::LENGTH, 348);
    k.DisplayCounts = k.DisplayTools = k.AllowResizeGrid = false;
    k.Columns = EDL2Columns();
    k.Hook = [](TFrKavoGrid* f, int row, const QByteArray& rec) {
      TKavoGrid* g = f->Grid;
      const KavoExpandProbe p = ProbeOf(348);
      const QString id = p.Net.trimmed() + "_" + QString::number(p.SysNbr) + "_" + Text(rec, L348::ITEM);
      g->IdRowSet(row, id);
      g->SetCellSetOne(0, row, id);
      g->SetCellSetOne(1, row, p.Net.trimmed());
      g->SetCellSetOne(2, row, p.SysName.trimmed());
      g->SetCellSetOne(7, row, QString::number(p.SysNbr));
    };
    k.AfterInit = [](TFrKavoGrid* f) { f->hide(); };
    r.push_back(std::move(k));
  }
  {
    KavoKindRow k = Base("EDMC", "EDMC_KavoGrid", 59, "EXPAND_dxTabSheet_LineStats", 350, 730, 11, 3, "Expand Paths",
                         L361::LENGTH, 361);
    k.Columns = EDMCColumns();
    Hide(k, {0});
    k.Hook = [](TFrKavoGrid* f, int row, const QByteArray& rec) {
      TKavoGrid* g = f->Grid;
      const KavoExpandProbe p = ProbeOf(361);
      const QString id = p.Net.trimmed() + "_" + QString::number(p.SysNbr) + "_" + Text(rec, L361::ITEM);
      g->IdRowSet(row, id);
      g->SetCellSetOne(0, row, id);
      g->SetCellSetOne(1, row, p.Net);
      g->SetCellSetOne(4, row, QString::number(p.SysNbr));
      // The destination: the first EDP row of this network, origin and path.
      QString dest = "-1";
      TFrKavoGrid* edp = KavoExpandFrameSource() ? KavoExpandFrameSource()("EDP") : nullptr;
      if (edp) {
        TKavoGrid* e = edp->Grid;
        const QString path = Text(rec, L361::PATH_NAME).trimmed();
        // Starts below the heading rows and stops at the first match. The system number is
        // compared as text, so the EDP cell must hold it without leading zeros. With no match the
        // destination stays "-1".
        for (int i = e->FixedRows(); i < e->RowCount(); ++i)
          if (e->Cells(0, i).trimmed() == p.Net.trimmed() && e->Cells(3, i).trimmed() == QString::number(p.SysNbr) &&
              e->Cells(1, i).trimmed() == path) {
            dest = e->Cells(5, i).trimmed();
            break;
          }
      }
      g->SetCellSetOne(6, row, dest);
    };
    r.push_back(std::move(k));
  }
  // ---- path kinds
  struct P {
    const char* code;
    const char* sheet;
    int page;
    const char* title;
    int cols, size, reply;
    std::vector<KavoColumnRow> (*columns)();
  };
  // The order matters: the lines after the loop find these three rows by their distance from the
  // end.
  const P paths[] = {
      {"EPI", "ExpandPath_TabSheet_Info", 62, "Expand Path Info", 33, L342::LENGTH, 342, EPIColumns},
      {"EPS", "ExpandPath_TabSheet_Status", 63, "Expand Path Status", 30, L343::LENGTH, 343, EPSColumns},
      {"EPT", "ExpandPath_TabSheet_Stats", 64, "Expand Path Stats", 101, L344::LENGTH, 344, EPTColumns},
  };
  for (const P& p : paths) {
    KavoKindRow k = Base(p.code, "", p.page, p.sheet, 318, 757, p.cols, 1, p.title, p.size, p.reply);
    k.Columns = p.columns();
    k.Hook = ItemId;
    r.push_back(std::move(k));
  }
  // Six kinds precede the path kinds, so the size is now 9: index 6 is EPI, 7 is EPS and 8 is EPT.
  // Nothing may be pushed between the loop and these lines.
  r[size_t(r.size() - 3)].Frames = "EPI_KavoGrid";
  r[size_t(r.size() - 1)].Frames = "EPT_KavoGrid";
  {
    // This reference is valid only until the next push_back, which may move the rows; the block
    // ends before the line kinds are added.
    KavoKindRow& eps = r[size_t(r.size() - 2)];
    eps.Frames = "EPS_KavoGrid";
    Hide(eps, {2, 29});
    eps.Hook = [](TFrKavoGrid* f, int row, const QByteArray& rec) {
      // This hook replaces the one set in the loop, so it has to set the row id itself.
      ItemId(f, row, rec);
      SetColor(f->Grid, 1, row, Byte(rec, L343::STATE_CODE) == '3' ? clWindowText : clRed);
    };
  }
  // ---- line kinds
  struct Ln {
    const char* code;
    const char* frame;
    const char* sheet;
    int page;
    const char* title;
    int cols, size, reply;
    std::vector<KavoColumnRow> (*columns)();
  };
  // The record sizes are plain numbers here, unlike the layout lengths above, so a change of
  // layout does not reach them by itself.
  const Ln lines[] = {
      {"ELI_TCP", "ELI_KavoGrid_TCP", "ExpandLine_dxTabSheet_ELI_TCP", 66, "Expand Line Info(TCP/IP)", 39, 1268, 351,
       ELITCPColumns},
      {"ELI_CSM", "ELI_KavoGrid_CSM", "ExpandLine_dxTabSheet_ELI_CSM", 66, "Expand Line Info(CSM)", 41, 740, 352,
       ELICSMColumns},
      {"ELI_NAM", "ELI_KavoGrid_NAM", "ExpandLine_dxTabSheet_ELI_NAM", 66, "Expand Line Info(NAM)", 31, 660, 353,
       ELINAMColumns},
      {"ELI_ATM", "ELI_KavoGrid_ATM", "ExpandLine_dxTabSheet_ELI_ATM", 66, "Expand Line Info(ATM)", 36, 704, 354,
       ELIATMColumns},
      {"ELS", "ELS_KavoGrid", "ExpandLine_TabSheet_Status", 67, "Expand Line Status", 52, 802, 347, ELSColumns},
      {"ELT_TCP", "ELT_KavoGrid_TCP", "ExpandLine_dxTabSheet_ELT_TCP", 68, "Expand Line Stats(TCP/IP)", 26, 542, 357,
       ELTTCPColumns},
      {"ELT_CSM", "ELT_KavoGrid_CSM", "ExpandLine_dxTabSheet_ELT_CSM", 68, "Expand Line Stats(CSM)", 52, 774, 358,
       ELTCSMColumns},
      {"ELT_NCSM", "ELT_KavoGrid_NCSM", "ExpandLine_dxTabSheet_ELT_NCSM", 68, "Expand Line Stats(NCSM)", 44, 722, 362,
       ELTNCSMColumns},
      {"ELT_NAM", "ELT_KavoGrid_NAM", "ExpandLine_dxTabSheet_ELT_NAM", 68, "Expand Line Stats(NAM)", 53, 1032, 360,
       ELTNAMColumns},
      {"ELT_ATM", "ELT_KavoGrid_ATM", "ExpandLine_dxTabSheet_ELT_ATM", 68, "Expand Line Stats(ATM)", 26, 542, 359,
       ELTATMColumns},
  };
  for (const Ln& l : lines) {
    KavoKindRow k = Base(l.code, l.frame, l.page, l.sheet, 325, 730, l.cols, 1, l.title, l.size, l.reply);
    k.Columns = l.columns();
    k.Hook = ItemId;
    if (QString(l.code) == "ELS") {
      Hide(k, {1, 3, 51});
      k.Hook = [](TFrKavoGrid* f, int row, const QByteArray& rec) {
        TKavoGrid* g = f->Grid;
        ItemId(f, row, rec);
        // The detail texts end at their first zero byte.
        for (auto [col, field] : {std::pair{46, &L347::DETAIL_TEXT}, std::pair{47, &L347::DETAIL_ERROR}}) {
          QByteArray t = rec.mid(field->offset, field->width);
          // The bytes "ABC\0\0" become " ABC" in the cell. Without the cut, the zero bytes and
          // whatever follows them would become part of the text.
          if (const qsizetype z = t.indexOf('\0'); z >= 0) t.truncate(z);
          g->SetCellSetOne(col, row, " " + QString::fromLatin1(t));
        }
        SetColor(g, 2, row, Byte(rec, L347::STATE_CODE) == '3' ? clWindowText : clRed);
        const char d = Byte(rec, L347::DSTATE_CODE);
        // Both colours are written each time, so a row that was red turns normal again when its
        // state recovers.
        SetColor(g, 4, row, d == '7' || d == 'e' ? clWindowText : clRed);
      };
    }
    r.push_back(std::move(k));
  }
  return r;
}

}  // namespace

std::vector<KavoKindRow> KavoExpandKindRows() { return Build(); }

// Lists the kinds in the order in which Build pushes them; a new kind needs an entry in both.
const QStringList& KavoExpandKindOrder() {
  static const QStringList order = {"EDS",     "EDP",     "EDP2",    "EDL",      "EDL2",    "EDMC",   "EPI",
                                    "EPS",     "EPT",     "ELI_TCP", "ELI_CSM",  "ELI_NAM", "ELI_ATM", "ELS",
                                    "ELT_TCP", "ELT_CSM", "ELT_NCSM", "ELT_NAM", "ELT_ATM"};
  return order;
}
