// The FTP screen's three file lists as kind rows: FTPNS (Guardian files), FTPOS
// (OSS files and directories) and FTPPC (files of a PC folder).
#include "client/views/kavo_ftp_kinds.h"

#include "client/grid/kavo_frame.h"
#include "client/grid/kavo_grid.h"
#include "client/views/kavo_views.h"

namespace {

// Builds the kind rows of three file lists and converts between their string records and the bytes
// the grid keeps. Data goes in through the save routines: Fields turns a record's array into a
// list, KavoFtpPack joins it with separators, and TKavoViews takes the bytes for the frame. It
// comes out through each row's hook, which unpacks the bytes and writes the cells by field number.
// The order of the strings in the record structs, the maps in the hooks and the counts given to
// KavoFtpUnpack must therefore change together.
constexpr char kSep = '\x1f';  // between fields
constexpr char kEnd = '\x1e';  // after the last one (the engine pads records with blanks)

KavoColumnRow Col(int col, const char* header, unsigned char sf, T_Align align, int format, const char* hint) {
  KavoColumnRow c;
  c.Col = col;
  c.Header = header;
  c.SortFilter = sf;
  c.Align = align;
  c.Format = format;
  c.Hint = hint;
  c.Shown = KavoShown::None;  // written by the kind's hook from the record's strings
  return c;
}

KavoKindRow FtpKind(const char* code, const char* frame, const char* panel, const char* title, int cols, int fixed,
                    bool xcol) {
  KavoKindRow k;
  k.Code = code;
  k.Frames = frame;
  k.Page = 3;
  k.TabSheet = panel;
  k.GridHeight = 216;
  k.GridWidth = 352;
  k.ColCount = cols;
  k.FixedCols = fixed;
  k.HasXColumn = xcol;
  k.DisplayTools = true;
  k.DisplayCounts = true;
  k.Title = title;
  k.RecordSize = KAVO_FTP_RECORD_SIZE;
  k.GrowStep = 100;
  return k;
}

// Writes record fields into columns: cols[i] shows field i + 1 (-1: none).
void Cells(TFrKavoGrid* frame, int row, const QStringList& f, std::initializer_list<std::pair<int, int>> map) {
  // Field numbers start at 1 as in the record structs, the list at 0, so {7, 6} puts f[5] in
  // column 7. QStringList::value gives an empty string for an index outside the list, so a missing
  // field blanks its cell.
  for (const auto& [col, field] : map) frame->Grid->SetCellSetOne(col, row, f.value(field - 1));
}

KavoKindRow Ftpns() {
  KavoKindRow k = FtpKind("FTPNS", "FTPNS_KavoGrid", "FTP_RzPanel_NSK", "FTP:Tandem", 9, 2, true);
  k.Columns = {
      Col(0, " X ", 1, al_Center, 0, "Selection Column"),
      Col(1, "FileName", 1, al_Left, 1, "File Name"),
      Col(2, "Code", 2, al_Center, 3,
          "File Code\n 100 = executable (16bit)\n 101 = edit file\n 130 = Inspect save file\n 175 = Measure "
          "data file\n 550-599 = NonStopSQL files\n 700 = executable (MIPS)\n 800 = executable (INTEL)\n 843 "
          "= EMS logger file"),
      Col(3, "Size", 2, al_Right, 4, "File Size"),
      Col(4, "Date", 1, al_Center, 1, "File Modification Date"),
      Col(5, "Time", 1, al_Center, 1, "File Modification Time"),
      // Column 6 is not defined: an empty column without a header.
      Col(6, "", 0, al_Left, 0, ""),
      Col(7, "Owner", 1, al_Center, 1, "File Owner"),
      Col(8, "RWEP", 1, al_Center, 1, "File Security\n Read / Write / Execute / Purge"),
  };
  k.Hook = [](TFrKavoGrid* frame, int row, const QByteArray& rec) {
    const QStringList f = KavoFtpUnpack(rec, 7);
    // Field and column numbers part after column 5, because column 6 has no field: the owner,
    // field 6, goes to column 7 and the security, field 7, to column 8.
    Cells(frame, row, f, {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {7, 6}, {8, 7}});
  };
  return k;
}

KavoKindRow Ftpos() {
  KavoKindRow k = FtpKind("FTPOS", "FTPOS_KavoGrid", "FTP_RzPanel_OSS", "FTP:OSS", 9, 3, false);
  k.Columns = {
      Col(0, " X ", 1, al_Center, 0, "Selection Column"),
      Col(1, "dir", 1, al_Center, 1, "Type File or Directory\n Folder picture is directory"),
      Col(2, "FileName", 1, al_Left, 0, "File Name"),
      Col(3, "Size", 2, al_Right, 4, "File Size"),
      Col(4, "Date", 1, al_Center, 1, "File Modification Date"),
      Col(5, "Time", 1, al_Center, 1, "File Modification Time"),
      Col(6, "Owner", 1, al_Center, 1, "File Owner"),
      Col(7, "Group", 1, al_Center, 1, "File Owner Group"),
      Col(8, "Attribute", 1, al_Center, 1, "File Attributes"),
  };
  k.Hook = [](TFrKavoGrid* frame, int row, const QByteArray& rec) {
    const QStringList f = KavoFtpUnpack(rec, 7);
    // Fields 2 to 7 go one column to the right of their number. Field 1, the name, is left out
    // here because its text depends on the attributes in field 7.
    Cells(frame, row, f, {{3, 2}, {4, 3}, {5, 4}, {6, 5}, {7, 6}, {8, 7}});
    // A directory: "dir" and its name after one blank.
    const bool dir = f.value(6).startsWith('d');
    frame->Grid->SetCellSetOne(1, row, dir ? "dir" : "");
    // The blank becomes part of the cell text, so code that reads a directory's name from this
    // cell gets it too.
    frame->Grid->SetCellSetOne(2, row, dir ? " " + f.value(0) : f.value(0));
  };
  return k;
}

KavoKindRow Ftppc() {
  KavoKindRow k = FtpKind("FTPPC", "FTPPC_KavoGrid", "FTP_RzPanel_PC", "FTP:PC", 4, 2, true);
  k.Columns = {
      Col(0, " X ", 1, al_Center, 0, "Selection Column"),
      Col(1, "FileName", 1, al_Left, 1, "File Name"),
      Col(2, "Size", 2, al_Right, 4, "File Size"),
      Col(3, "Modified", 4, al_Center, 8, "File Modification Date"),
  };
  k.Hook = [](TFrKavoGrid* frame, int row, const QByteArray& rec) {
    Cells(frame, row, KavoFtpUnpack(rec, 3), {{1, 1}, {2, 2}, {3, 3}});
  };
  return k;
}

template <size_t N>
QStringList Fields(const QString (&s)[N]) {
  QStringList l;
  for (const QString& x : s) l << x;
  return l;
}

}  // namespace

QByteArray KavoFtpPack(const QStringList& fields) {
  QByteArray out;
  for (qsizetype i = 0; i < fields.size(); ++i) {
    QByteArray f = fields[i].toUtf8();
    // A separator inside a field would shift all later fields on unpacking. Both are single ASCII
    // bytes, which never occur within a longer UTF-8 sequence, so replacing them byte by byte
    // leaves other characters whole.
    f.replace(kSep, ' ').replace(kEnd, ' ');
    if (i) out += kSep;
    out += f;
  }
  if (out.size() > KAVO_FTP_RECORD_SIZE - 1) {
    // Cut to size, never inside a UTF-8 sequence.
    qsizetype n = KAVO_FTP_RECORD_SIZE - 1;
    while (n > 0 && (static_cast<unsigned char>(out[n]) & 0xC0) == 0x80) --n;
    // If 2100 bytes were joined, n starts at 2047; when a three-byte character begins at 2046, n
    // steps back to 2046. With kEnd added the result is at most KAVO_FTP_RECORD_SIZE bytes. Fields
    // behind the cut come back empty.
    out.truncate(n);
  }
  return out + kEnd;
}

QStringList KavoFtpUnpack(const QByteArray& rec, int count) {
  // Only the bytes before the first kEnd count, which keeps padding out of the last field. Without
  // a kEnd the whole record is split.
  const qsizetype end = rec.indexOf(kEnd);
  QStringList f;
  for (const QByteArray& b : rec.left(end < 0 ? rec.size() : end).split(kSep)) f << QString::fromUtf8(b);
  while (f.size() < count) f << QString();
  // Callers get exactly count strings: short records were filled with empty ones above, and
  // surplus fields are dropped here.
  return f.mid(0, count);
}

std::vector<KavoKindRow> KavoFtpKindRows() { return {Ftpns(), Ftpos(), Ftppc()}; }

void UT_KavoGrid_FTPNS_SaveRecord(TKavoViews& views, TFrKavoGrid* frame, const Rec_FTPNS_def& rec) {
  views.UT_KavoGrid_SaveRecord(frame, KavoFtpPack(Fields(rec.s)));
}

void UT_KavoGrid_FTPOS_SaveRecord(TKavoViews& views, TFrKavoGrid* frame, const Rec_FTPOS_def& rec) {
  views.UT_KavoGrid_SaveRecord(frame, KavoFtpPack(Fields(rec.s)));
}

void UT_KavoGrid_FTPPC_SaveRecord(TKavoViews& views, TFrKavoGrid* frame, const Rec_FTPPC_def& rec) {
  views.UT_KavoGrid_SaveRecord(frame, KavoFtpPack(Fields(rec.s)));
}
