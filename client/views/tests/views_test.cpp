// The grid-kind engine: kinds given only as table rows, both save modes and
// both decoders, the row-load handler table, the export character and the
// CPU information kind.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <deque>
#include <memory>

#include "client/grid/kavo_memdata.h"
#include "client/views/kavo_views.h"
#include "server/wire/layouts/wire_layouts.h"

namespace {

// Qt keeps references to argc and argv, so both are static, and the single application object is
// left in place for the tests that follow.
void EnsureApp() {
  static int argc = 1;
  static char name[] = "kavo_views_tests";
  static char* argv[] = {name, nullptr};
  if (!QApplication::instance()) new QApplication(argc, argv);
}

// Builds a TKavoViews whose environment callbacks write what they are asked into string lists, so
// a test can check which steps a create took and with what values. The callbacks capture this, so
// an Engine must not be moved.
struct Engine {
  Engine() {
    EnsureApp();
    owner = std::make_unique<QWidget>();
    owner->resize(800, 572);
    KavoViewEnv env;
    env.Owner = owner.get();
    env.Sheet = [this](const QString& sheet) {
      sheets << sheet;
      return owner.get();
    };
    env.ShowFirstUsePanel = [this](int t, int h) { panels << QString("%1,%2").arg(t).arg(h); };
    env.RegisterResizer = [this](QWidget* f) { registered << f->objectName(); };
    env.SystemName = [] { return QString("\\KAVO1"); };
    env.ClearScreen = [this](const QString& k) { cleared << k; };
    env.ExportChar = [] { return QString("_"); };
    views = std::make_unique<TKavoViews>(env);
  }
  std::unique_ptr<QWidget> owner;
  std::unique_ptr<TKavoViews> views;
  QStringList sheets, panels, registered, cleared;
};

// A fixture record: header (200 bytes), then name (8), count (6), stamp (20), flag (1).
QByteArray FixtureRecord(const char* name, const char* count, const char* stamp, const char* flag) {
  // The parts add up to 235 bytes: name at 200, count at 208, stamp at 214 and flag at 234.
  // leftJustified with true also cuts a longer text, so the offsets hold for any input.
  QByteArray r(200, 'H');
  r += QByteArray(name).leftJustified(8, ' ', true);
  r += QByteArray(count).leftJustified(6, ' ', true);
  r += QByteArray(stamp).leftJustified(20, ' ', true);
  r += QByteArray(flag).leftJustified(1, ' ', true);
  return r;
}

KavoColumnRow FCol(int col, const char* header, int fmt, int off, int w, KavoShown shown, int fieldSize = 0) {
  KavoColumnRow c;
  c.Col = col;
  c.Header = header;
  c.SortFilter = 1;
  c.Format = fmt;
  c.Offset = off;
  c.Width = w;
  c.Shown = shown;
  c.FieldSize = fieldSize;
  return c;
}

// The same four columns as a grid-mode kind (FS) and a dataset-mode kind (FF).
KavoKindRow FixtureKind(const char* code, bool dataset) {
  KavoKindRow k;
  k.Code = code;
  k.TabSheet = "Fixture_TabSheet";
  k.ColCount = 4;
  k.FixedCols = 1;
  k.Title = "Fixture";
  k.DatasetMode = dataset;
  k.RecordSize = 235;
  k.GridHeight = 200;
  k.GridWidth = 600;
  k.PanelTop = 118;
  k.PanelHeight = 388;
  // Name has a field size of 5 but a width of 8, so the two modes differ: LONGNAME stays whole in
  // grid mode and becomes LONGN in dataset mode. Format 4 groups digits, 8 shows a stamp as date
  // and time, and 6 shows the column's header for T and nothing for F.
  k.Columns = {FCol(0, "Name", 1, 200, 8, KavoShown::Raw, 5), FCol(1, "Count", 4, 208, 6, KavoShown::Raw, 6),
               FCol(2, "Stamp", 8, 214, 20, KavoShown::DateTime20, 14), FCol(3, "Open", 6, 234, 1, KavoShown::Raw, 1)};
  return k;
}

// Stands in for the built-in FS and FF rows while it lives, and puts them back.
struct FixtureKinds {
  FixtureKinds() {
    // The built-in rows are copied before the fixtures are added under the same codes, as the
    // destructor needs them to restore the table. In the tests this object is declared before the
    // Engine, so the fixture rows outlive the views that use them.
    for (const char* code : {"FS", "FF"})
      if (const KavoKindRow* k = KavoKindOf(code)) saved.push_back(*k);
    KavoAddKindRow(FixtureKind("FS", false));
    KavoAddKindRow(FixtureKind("FF", true));
  }
  ~FixtureKinds() {
    KavoRemoveKindRow("FS");
    KavoRemoveKindRow("FF");
    for (KavoKindRow& k : saved) KavoAddKindRow(std::move(k));
  }
  std::vector<KavoKindRow> saved;
};

QStringList RowTexts(TKavoGrid* g, int row) {
  QStringList t;
  for (int c = 0; c < g->ColCount(); ++c) t << g->Cells(c, row);
  return t;
}

struct Case {
  const char* what;
  QByteArray rec;
  QStringList grid;     // the row in grid mode
  QStringList dataset;  // the row in dataset mode (fields cut to their size)
};

std::vector<Case> Cases() {
  // The short record ends at byte 214, just where the stamp begins. Padding makes the stamp start
  // with a blank and leaves the flag blank, so both cells are empty. Leading zeros go in the
  // count: 001234 gives 1,234 and 000000 gives 0.
  return {
      {"full record", FixtureRecord("ALPHA", "001234", "20240102030405000000", "T"),
       {"ALPHA", "1,234", "2024/01/02 03:04:05", "Open"},
       {"ALPHA", "1,234", "2024/01/02 03:04:05", "Open"}},
      {"field cut to its size", FixtureRecord("LONGNAME", "000007", "20231231235959000000", "F"),
       {"LONGNAME", "7", "2023/12/31 23:59:59", ""},
       {"LONGN", "7", "2023/12/31 23:59:59", ""}},
      {"short record is blank-padded", FixtureRecord("SHORT", "000042", "", "").left(214),
       {"SHORT", "42", "", ""},
       {"SHORT", "42", "", ""}},
      {"stamp beginning with a blank", FixtureRecord("B", "000000", " 0240102030405000000", "T"),
       {"B", "0", "", "Open"},
       {"B", "0", "", "Open"}},
  };
}

}  // namespace

TEST(KindEngine, AKindGivenOnlyAsRowsShowsItsColumnsAndItsCreateSteps) {
  FixtureKinds fx;
  Engine e;
  TFrKavoGrid* f = e.views->UT_KavoGrid_Create("FS");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->objectName(), "FS_KavoGrid");
  // The two numbers are the fixture row's PanelTop and PanelHeight.
  EXPECT_EQ(e.panels, QStringList{"118,388"});
  EXPECT_EQ(e.sheets, QStringList{"Fixture_TabSheet"});
  EXPECT_EQ(e.registered, QStringList{"FS_KavoGrid"});
  EXPECT_EQ(e.cleared, QStringList{"FS"});
  TKavoGrid* g = f->Grid;
  EXPECT_EQ(g->ColCount(), 4);
  EXPECT_EQ(g->FixedCols(), 1);
  EXPECT_EQ(RowTexts(g, 0), (QStringList{"Name", "Count", "Stamp", "Open"}));
  EXPECT_EQ(f->GridName, "Fixture");
  EXPECT_EQ(f->SystemName, "\\KAVO1");
  EXPECT_EQ(f->ExportPrefix(), "_");
  EXPECT_TRUE(g->OnFormatCell);
  EXPECT_TRUE(g->OnLoadRow);
  // A second use builds nothing.
  EXPECT_EQ(e.views->UT_KavoGrid_Create("FS"), f);
  // The panel count stays at one, which shows that the second call returned the existing frame
  // without repeating the create steps.
  EXPECT_EQ(e.panels.size(), 1);
  // A kind without a row has no frame.
  EXPECT_EQ(e.views->UT_KavoGrid_Create("NOPE"), nullptr);
}

TEST(KindEngine, GridModeSaveAndRowsFromATableOfRecords) {
  FixtureKinds fx;
  Engine e;
  TFrKavoGrid* f = e.views->UT_KavoGrid_Create("FS");
  const auto cases = Cases();
  for (const Case& c : cases) e.views->UT_KavoGrid_SaveRecord(f, c.rec);
  ASSERT_EQ(e.views->Rec_Count("FS"), int(cases.size()));
  EXPECT_EQ(f->CountVal, qint64(cases.size()));
  EXPECT_EQ(e.views->Rec("FS", 2).size(), 235);  // the short record, padded to size
  // The 21 missing bytes, 214 to 234, are blanks.
  EXPECT_EQ(e.views->Rec("FS", 2).mid(214), QByteArray(21, ' '));
  TKavoGrid* g = f->Grid;
  g->SetRowCount(int(cases.size()) + 1);
  for (int i = 0; i < int(cases.size()); ++i)
    EXPECT_TRUE(g->OnLoadRow(g, i + 1, e.views->Rec("FS", i), 235)) << cases[size_t(i)].what;
  // The rows are compared after all of them are loaded, so a load that spoiled another row would
  // show.
  for (int i = 0; i < int(cases.size()); ++i) EXPECT_EQ(RowTexts(g, i + 1), cases[size_t(i)].grid) << cases[size_t(i)].what;
  // The header row is left alone and answers true.
  EXPECT_TRUE(g->OnLoadRow(g, 0, e.views->Rec("FS", 0), 235));
  EXPECT_EQ(RowTexts(g, 0), (QStringList{"Name", "Count", "Stamp", "Open"}));
  e.views->Rec_Clear("FS");
  EXPECT_EQ(e.views->Rec_Count("FS"), 0);
}

TEST(KindEngine, DatasetModeSaveAndRowsFromTheSameRecords) {
  FixtureKinds fx;
  Engine e;
  TFrKavoGrid* f = e.views->UT_KavoGrid_Create("FF");
  ASSERT_NE(f, nullptr);
  TKavoGrid* g = f->Grid;
  EXPECT_TRUE(g->DatasetMode);
  // These are the columns' FieldSize values, not their widths in the record.
  EXPECT_EQ(g->FieldSizeList(), (std::vector<int>{5, 6, 14, 1}));
  const auto cases = Cases();
  for (const Case& c : cases) e.views->UT_KavoGrid_SaveRecord(f, c.rec);
  EXPECT_EQ(g->mData()->RecordCount(), int(cases.size()));
  EXPECT_EQ(f->RecordsAvailable, int(cases.size()));
  EXPECT_EQ(f->CountVal, qint64(cases.size()));
  for (int i = 0; i < int(cases.size()); ++i) {
    // In dataset mode the record argument is empty and the last argument is the record number,
    // counted from 1. Every case is loaded into the same row, so cells left over from the case
    // before would show, as when the short record follows a full stamp.
    ASSERT_TRUE(g->OnLoadRow(g, 1, QByteArray(), i + 1)) << cases[size_t(i)].what;
    EXPECT_EQ(RowTexts(g, 1), cases[size_t(i)].dataset) << cases[size_t(i)].what;
  }
  // Past the count, the header row, a filtered-out record: false, the row unchanged.
  const QStringList before = RowTexts(g, 1);
  EXPECT_FALSE(g->OnLoadRow(g, 1, QByteArray(), int(cases.size()) + 1));
  EXPECT_FALSE(g->OnLoadRow(g, 0, QByteArray(), 1));
  // Hiding record 1 comes after the other two refusals, so neither of them can be due to the
  // filter.
  g->SetShowRec(1, false);
  EXPECT_FALSE(g->OnLoadRow(g, 1, QByteArray(), 1));
  EXPECT_EQ(RowTexts(g, 1), before);
  // A new dataset (the screen's clear) takes the same records into its own fields.
  f->ClearmData();
  // The reverse order puts a different case at each position: with four cases, record 1 now holds
  // case 3. Values kept from the old dataset would therefore be noticed.
  for (auto it = cases.rbegin(); it != cases.rend(); ++it) e.views->UT_KavoGrid_SaveRecord(f, it->rec);
  ASSERT_EQ(g->mData()->RecordCount(), int(cases.size()));
  for (int i = 0; i < int(cases.size()); ++i) {
    // Record 1 was hidden before the clear and has to load again here, so the filter must not
    // carry over.
    ASSERT_TRUE(g->OnLoadRow(g, 1, QByteArray(), i + 1));
    EXPECT_EQ(RowTexts(g, 1), cases[cases.size() - 1 - size_t(i)].dataset) << cases[size_t(i)].what;
  }
}

TEST(KindEngine, AKindWithoutAHandlerIsAConfigurationFaultNamingItsFrame) {
  // FX has a sound kind row but no entry in the handler table, which is enough to make the create
  // fail.
  KavoKindRow k = FixtureKind("FX", false);
  KavoAddKindRow(k);
  Engine e;
  try {
    e.views->UT_KavoGrid_Create("FX");
    // Neither this nor EXPECT_EQ leaves the test, so the row is still removed below when a check
    // fails.
    ADD_FAILURE() << "no exception";
  } catch (const EConfigException& ex) {
    EXPECT_EQ(std::string(ex.what()), "FX_KavoGrid.Grid.OnLoadRow NOT set");
  }
  KavoRemoveKindRow("FX");
}

TEST(KindEngine, UnsoundKindRowsAreFound) {
  // Each copy gets a single fault, and exactly one finding is wanted, so a fault must be neither
  // missed nor reported twice.
  KavoKindRow k = FixtureKind("FS", false);
  EXPECT_TRUE(KavoCheckKindRow(k).isEmpty());
  KavoKindRow gap = k;
  gap.Columns[2].Col = 5;
  EXPECT_EQ(KavoCheckKindRow(gap).size(), 1);
  KavoKindRow count = k;
  count.ColCount = 5;
  EXPECT_EQ(KavoCheckKindRow(count).size(), 1);
  KavoKindRow outside = k;
  // The record's bytes are 0 to 234, so a one-byte column at 235 lies just past the end.
  outside.Columns[3].Offset = 235;
  EXPECT_EQ(KavoCheckKindRow(outside).size(), 1);
  for (const KavoKindRow& row : KavoKindRows()) EXPECT_TRUE(KavoCheckKindRow(row).isEmpty()) << row.Code;
}

// Replaces the decoder kinds with one-column fixtures, creates the frame of every handler and
// triggers one load on it. The hook then shows which decoder ran and for which frame. The built-in
// rows are put back at the end.
TEST(KindEngine, EveryHandlerRowReachesItsOwnDecoderAndFrame) {
  const auto& handlers = KavoLoadRowHandlers();
  // The number is fixed on purpose of the check: a handler added or removed has to be matched
  // here.
  ASSERT_EQ(handlers.size(), 79u);
  // One fixture row per decoder kind, listing the frames of the handlers that use it.
  QHash<QString, QStringList> frames;
  for (const KavoLoadRowHandler& h : handlers)
    frames[KavoDecoderKind(h)] << QString(KavoKindInName(h.Handler)).replace("TCPIP", "TCP") + "_KavoGrid";
  // The kind rows hold plain char pointers into these byte arrays, so keep has to live until the
  // rows are removed at the end.
  std::deque<QByteArray> keep;
  QStringList added;
  std::vector<KavoKindRow> real;  // the built-in rows the fixtures stand in for, back at the end
  for (auto it = frames.begin(); it != frames.end(); ++it) {
    if (KavoKindOf(it.key()) && it.key() == "CI") continue;  // a real row
    for (const KavoKindRow& r : KavoKindRows())
      if (it.key() == r.Code) real.push_back(r);
    keep.push_back(it.value().join(' ').toLatin1());
    KavoKindRow k;
    keep.push_back(it.key().toLatin1());
    k.Code = keep.back().constData();
    // The frame list was pushed before the code, so it is the last but one element at this point.
    k.Frames = keep[keep.size() - 2].constData();
    k.ColCount = 1;
    k.RecordSize = 210;
    k.Columns = {FCol(0, "Name", 1, 200, 8, KavoShown::Raw, 8)};
    // A fixture takes its mode from the handlers that share its decoder kind; if they differed,
    // the last one would decide.
    for (const KavoLoadRowHandler& h : handlers)
      if (KavoDecoderKind(h) == it.key()) k.DatasetMode = h.RecordNumber;
    KavoAddKindRow(k);
    added << it.key();
  }
  Engine e;
  QList<QPair<QString, QString>> calls;
  // The hook is given the decoder's name and the frame's name on a decoder call.
  e.views->OnDecoderCall = [&](const QString& d, const QString& f) { calls << qMakePair(d, f); };
  for (const KavoLoadRowHandler& h : handlers) {
    // The name must be formed exactly as in the frame list above, since the create call finds the
    // fixture row through it.
    const QString own = QString(KavoKindInName(h.Handler)).replace("TCPIP", "TCP");
    TFrKavoGrid* f = e.views->UT_KavoGrid_Create(own);
    ASSERT_NE(f, nullptr) << h.Handler;
    calls.clear();
    // Row 0 is enough: the decoder is entered and the hook called, while the header row is left
    // alone.
    f->Grid->OnLoadRow(f->Grid, 0, QByteArray(210, ' '), 1);
    ASSERT_EQ(calls.size(), 1) << h.Handler;
    EXPECT_EQ(calls[0].first, h.Decoder) << h.Handler;
    EXPECT_EQ(calls[0].second, own + "_KavoGrid") << h.Handler;
  }
  for (const QString& k : added) KavoRemoveKindRow(k);
  for (KavoKindRow& r : real) KavoAddKindRow(std::move(r));
}

TEST(KindEngine, ExportCharacterFromTheConfigurationBox) {
  EnsureApp();
  QComboBox box;
  box.setEditable(true);
  box.addItems({"HardSpace", "UnderScore"});
  // The two listed words stand for a character: HardSpace gives U+00A0 and UnderScore gives an
  // underscore. Other typed text is used as it is, while blank text or no box at all falls back to
  // the hard space.
  EXPECT_EQ(KavoGridGetExportTDFChar(&box), QString(QChar(0xA0)));
  box.setCurrentIndex(1);
  EXPECT_EQ(KavoGridGetExportTDFChar(&box), "_");
  box.setEditText("'");
  EXPECT_EQ(KavoGridGetExportTDFChar(&box), "'");
  box.setEditText("   ");
  EXPECT_EQ(KavoGridGetExportTDFChar(&box), QString(QChar(0xA0)));
  EXPECT_EQ(KavoGridGetExportTDFChar(nullptr), QString(QChar(0xA0)));
}

TEST(KindEngine, TabSeparatedExportPrefixesFormatFiveAndLeavesOutGauges) {
  Engine e;
  KavoKindRow k;
  k.Code = "FS";
  k.ColCount = 3;
  k.RecordSize = 215;
  // Three formats meet here: 5 gets the export character in front, -1 is a gauge that the export
  // leaves out, and 3 is exported without either treatment.
  k.Columns = {FCol(0, "Name", 5, 200, 8, KavoShown::Raw), FCol(1, "Busy", -1, 208, 3, KavoShown::Raw),
               FCol(2, "Count", 3, 211, 4, KavoShown::Raw)};
  KavoAddKindRow(k);
  TFrKavoGrid* f = e.views->UT_KavoGrid_Create("FS");
  QByteArray r(200, ' ');
  // The 15 bytes split into 8, 3 and 4 by the column widths: 00012 with three blanks, 045 and
  // 0009.
  r += "00012   0450009";
  e.views->UT_KavoGrid_SaveRecord(f, r);
  f->Grid->SetRowCount(2);
  f->Grid->OnLoadRow(f->Grid, 1, e.views->Rec("FS", 0), 215);
  QTemporaryDir dir;
  const QString out = dir.filePath("x.txt");
  ASSERT_TRUE(f->ExportGridTDF_Grid(out));
  QFile file(out);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(file.readAll());
  // The underscore comes from the Engine's ExportChar. The leading zeros survive and the trailing
  // blanks are gone before the tab.
  EXPECT_TRUE(text.contains("_00012\t")) << qPrintable(text);
  EXPECT_FALSE(text.contains("GAUGE")) << qPrintable(text);
  // The gauge's header has to be left out along with its cells, or the headers would no longer
  // stand over their values.
  EXPECT_FALSE(text.contains("Busy")) << qPrintable(text);
  KavoRemoveKindRow("FS");
}

TEST(KindEngine, CpuInfoRowsComeFromTheStoredCpuEntityReply) {
  Engine e;
  TFrKavoGrid* f = e.views->UT_KavoGrid_Create("CI");
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(e.panels.isEmpty());  // placed at start-up, no first-use panel
  TKavoGrid* g = f->Grid;
  EXPECT_EQ(g->ColCount(), 18);
  EXPECT_EQ(g->Cells(17, 0), "CPU Legal Name");
  QByteArray r(L202::LENGTH, ' ');
  // Overwrites as many bytes as the text has, so the record keeps its length. A text longer than
  // its field would run into the next one.
  auto put = [&](const WIRE_FIELD& fd, const char* v) { r.replace(fd.offset, int(strlen(v)), v); };
  put(L202::CPU_NAME, "cpu-zero");
  put(L202::TYPE_NUMBER, "00003");
  put(L202::PAGE_SIZE, "0000004096");
  put(L202::UP_TIME, "0003 04:05:06");
  put(L202::CLOCK_RESOLUTION, "0000000001.000");
  put(L202::SAMPLE_TIME, "20240102030405123456");
  put(L202::LOAD_TIME, "20231130101112000000");
  put(L202::LEGAL_NAME, "Model X");
  g->SetRowCount(2);
  // The record goes straight into row 1 by kind name, without being saved first.
  EXPECT_TRUE(e.views->KavoGrid_LoadRow("CI", 1, r, int(r.size())));
  EXPECT_EQ(g->Cells(1, 1), "cpu-zero");
  EXPECT_EQ(g->Cells(2, 1), "3");
  EXPECT_EQ(g->Cells(4, 1), "4,096");
  EXPECT_EQ(g->Cells(6, 1), "0003 04:05:06");
  EXPECT_EQ(g->Cells(11, 1), "1.000");
  // This column drops the date and keeps the microseconds, while the next one keeps the date and
  // drops the fraction.
  EXPECT_EQ(g->Cells(15, 1), "03:04:05.123456");
  EXPECT_EQ(g->Cells(16, 1), "2023/11/30 10:11:12");
  EXPECT_EQ(g->Cells(17, 1), "Model X");
  // A stamp that begins with a blank gives an empty cell.
  put(L202::SAMPLE_TIME, "                    ");
  // The same row is loaded again, so the time shown before has to be cleared, not just left
  // unwritten.
  e.views->KavoGrid_LoadRow("CI", 1, r, int(r.size()));
  EXPECT_EQ(g->Cells(15, 1), "");
}
