// The Expand line and path detail screens over the Expand screens' grids,
// fed with item notices: the label table against the grid kinds, every
// label from its cells by its rule, the box in front, the captions, the
// clears, updates of the shown line, the left click and the print to a PDF.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QMenu>
#include <QProcess>
#include <QProgressDialog>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "client/grid/kavo_frame.h"
#include "client/net/kavo_msgctrl.h"
#include "client/net/kavo_util.h"
#include "client/screens/kavo_expand_detail.h"
#include "client/screens/kavo_expand_screens.h"
#include "client/views/kavo_expand_kinds.h"
#include "client/views/kavo_views.h"
#include "testing/fakeserver/kavo_fake_expand.h"

namespace {

const KavoKindRow* KindRow(const QString& kind) {
  static const std::vector<KavoKindRow> rows = KavoExpandKindRows();
  for (const KavoKindRow& k : rows)
    if (kind == k.Code) return &k;
  return nullptr;
}

const KavoColumnRow* Column(const QString& kind, int col) {
  const KavoKindRow* k = KindRow(kind);
  if (!k) return nullptr;
  for (const KavoColumnRow& c : k->Columns)
    if (c.Col == col) return &c;
  return nullptr;
}

QString KindOfBox(const QString& box) {
  for (const KavoDetailBox& b : KavoExpandDetailBoxes())
    if (box == b.Box) return b.Kind;
  return QString();
}

// A notice of kind whose every field holds digits (so each cell shows
// something), then the given fields by column.
QByteArray Record(const QString& kind, int code, int size, int item, const QByteArray& name, int seed,
                  const QList<QPair<int, QByteArray>>& fields = {}) {
  QByteArray r = kavo_fake::ExpandNotice(code, '0', item, name);
  if (r.size() < size) r = r.leftJustified(size, ' ');
  for (int i = 260; i < size - 1; ++i) r[i] = char('1' + (i * 7 + seed) % 9);
  for (const auto& [col, text] : fields) {
    const KavoColumnRow* c = Column(kind, col);
    if (c && c->Offset >= 0) kavo_fake::ExpandPut(r, c->Offset, c->Width, text);
  }
  kavo_fake::ExpandPut(r, 252, 8, name);
  return r;
}

struct DetailRig {
  TKavoMsgCtrl mc;
  QWidget page, eo, en, ez, eli, elt, ld, pd;
  std::unique_ptr<TKavoViews> views;
  std::unique_ptr<TKavoExpandScreens> ex;
  TKavoExpandDetail d;
  QList<int> pages;
  QStringList messages;
  DetailRig() {
    mc.SetSender([](const QByteArray&) { return true; });
    KavoViewEnv env;
    env.Owner = &page;
    env.Sheet = [this](const QString& s) -> QWidget* { return ex->TypeTabs.value(s, &page); };
    views = std::make_unique<TKavoViews>(env);
    ex = std::make_unique<TKavoExpandScreens>(mc);
    ex->Views = views.get();
    ex->ChangePage = [this](int p) { pages << p; };
    ex->DetailScreen = [this](const QString& r) {
      const QString code = r.contains("ELD") ? "ELD" : "EPD";
      if (r.startsWith("Clear_")) d.Clear(code, {r});
      else d.DrillDown(r, {});
    };
    ex->Create_Pages(&eo, &en, &ez, &eli, &elt);
    d.Create_Pages(&ld, &pd);
    ex->ELD_RzComboBox_LineName = d.Line.Combo;
    ex->EPD_RzComboBox_PathName = d.Path.Combo;
    d.Grid = [this](const QString& kind) -> TKavoGrid* {
      TFrKavoGrid* f = views->Frame(kind);
      return f ? f->Grid : nullptr;
    };
    d.GridsCreated = [this] { return ex->G_Expand_Created; };
    d.ShowMessage = [this](const QString& t) { messages << t; };
    d.PrinterInstalled = [] { return true; };
    page.resize(900, 600);
    ex->BeforeTabs(65);
  }
  TKavoGrid* Grid(const QString& kind) { return views->Frame(kind)->Grid; }
  QString Text(const char* label) const { return d.Labels.value(label)->text(); }
  void Choose(QComboBox* box, const QString& name) {
    const int i = box->findText(name);
    ASSERT_GE(i, 0) << name.toStdString();
    box->setCurrentIndex(i);
    emit box->activated(i);
  }
  // The box of a group that lies in front (the last of its siblings drawn).
  QString Front(const QStringList& group) const {
    QString front;
    for (QObject* o : d.Line.Scroll->children())
      if (group.contains(o->objectName())) front = o->objectName();
    return front;
  }
  // Every label of box against its grid row's cells by the table's rule;
  // row -1: every label empty.
  void ExpectBox(const QString& box, int row) {
    TKavoGrid* g = Grid(KindOfBox(box));
    for (const KavoDetailLabel& l : KavoExpandDetailLabels()) {
      if (box != l.Box) continue;
      const QString want =
          row < 0 ? QString() : KavoDetailText(l, [g, row](int col) { return g->Cells(g->OrigCol(col), row); });
      EXPECT_EQ(Text(l.Label), want) << l.Label;
    }
  }
};

const QStringList kInfo = {"ELD_RzGroupBox_InfoTCP", "ELD_RzGroupBox_InfoCSM", "ELD_RzGroupBox_InfoNAM",
                           "ELD_RzGroupBox_InfoATM"};
const QStringList kStats = {"ELD_RzGroupBox_StatsTCP", "ELD_RzGroupBox_StatsCSM", "ELD_RzGroupBox_StatsNCSM",
                            "ELD_RzGroupBox_StatsNAM", "ELD_RzGroupBox_StatsATM"};

// The lines of each type with info, status and statistics (the CSM line's
// statistics in the NCSM grid too), and a line known only to the status grid.
void FeedLines(DetailRig& r) {
  struct L {
    const char* Name;
    const char* Info;
    int InfoCode, InfoSize;
    const char* Stats;
    int StatsCode, StatsSize;
  };
  const L lines[] = {{"$LTCP", "ELI_TCP", 351, 1268, "ELT_TCP", 357, 542},
                     {"$LCSM", "ELI_CSM", 352, 740, "ELT_CSM", 358, 774},
                     {"$LNAM", "ELI_NAM", 353, 660, "ELT_NAM", 360, 1032},
                     {"$LATM", "ELI_ATM", 354, 704, "ELT_ATM", 359, 542}};
  int item = 1;
  for (const L& l : lines) {
    r.ex->Process_ELI(Record(l.Info, l.InfoCode, l.InfoSize, item, l.Name, item));
    r.ex->Process_ELT(Record(l.Stats, l.StatsCode, l.StatsSize, item, l.Name, item + 3));
    r.ex->Process_ELS(Record("ELS", 347, 802, item, l.Name, item + 5));
    ++item;
  }
  r.ex->Process_ELT(Record("ELT_NCSM", 362, 722, 2, "$LNCSM", 4));
  r.ex->Process_ELS(Record("ELS", 347, 802, 9, "$LONLY", 2, {{14, ""}, {5, "0"}}));
}

}  // namespace

TEST(ExpandDetailTable, EveryLabelIsUniqueInAKnownBoxAndShowsColumnsOfItsKindWithTheirHeaders) {
  QSet<QString> names;
  QStringList faults;
  for (const KavoDetailLabel& l : KavoExpandDetailLabels()) {
    const QString kind = KindOfBox(l.Box);
    EXPECT_FALSE(kind.isEmpty()) << l.Box;
    EXPECT_FALSE(names.contains(l.Label)) << l.Label;
    names.insert(l.Label);
    EXPECT_TRUE(QString(l.Label).startsWith(QString(l.Box).left(4) + "RzLabel_")) << l.Label;
    const KavoKindRow* k = KindRow(kind);
    ASSERT_TRUE(k) << kind.toStdString();
    const QStringList headers = QString(l.Header).split(", ");
    const int two = l.Col2 >= 0 ? 2 : 1;
    ASSERT_EQ(headers.size(), two) << l.Label;
    for (int i = 0; i < two; ++i) {
      const int col = i == 0 ? l.Col : l.Col2;
      const KavoColumnRow* c = Column(kind, col);
      ASSERT_TRUE(c && col < k->ColCount) << l.Label << " column " << col;
      if (QString(c->Header).simplified() != headers[i])
        faults << QString("%1 column %2: table '%3', grid '%4'")
                      .arg(l.Label)
                      .arg(col)
                      .arg(headers[i], QString(c->Header).simplified());
    }
  }
  EXPECT_EQ(names.size(), 455);
  // One header of the table differs from the grid's title: the path
  // statistics' TRACE sent label shows column 11, which the grid titles as sent.
  EXPECT_EQ(faults, QStringList{"EPD_RzLabel_SentTrace column 11: table 'L4 TRACE Request Received', grid 'L4 TRACE "
                                "Request Sent'"})
      << faults.join('\n').toStdString();
}

TEST(ExpandDetailTable, TheRulesOfOneAndTwoCells) {
  struct Case {
    KavoDetailRule Rule;
    QString A, B, Want;
  };
  const Case cases[] = {
      {kValue, "12", "", "12"},          {kValueBlank, "12", "", "12 "},      {kValueBlank, "", "", " "},
      {kEmpty, "12", "", ""},            {kOnOff, "Y", "", "ON"},             {kOnOff, " ", "", "OFF"},
      {kAddress, "3", "4", "(3,4)"},     {kAddress, "", "", "(,)"},           {kCpuPin, "01", "234", "01,234"},
      {kCpuPin, " ", "234", ""},         {kError, "0", "", ""},               {kError, " ", "", ""},
      {kError, "140", "", "Error 140"},  {kLoaded, "", "Y", ""},              {kLoaded, "1", "Y", "LOADED"},
      {kLoaded, "1", "", "UNLOADED"},    {kTrace, "", "Y", ""},               {kTrace, "2", "", "OFF"},
      {kTrace, "2", "T", "ON"},          {kStateColor, "STARTED", "", "STARTED"},
  };
  for (const Case& c : cases) {
    const KavoDetailLabel l{"", "", "", "x", 1, 2, c.Rule, ""};
    EXPECT_EQ(KavoDetailText(l, [&c](int col) { return col == 1 ? c.A : c.B; }), c.Want)
        << int(c.Rule) << " " << c.A.toStdString() << "/" << c.B.toStdString();
  }
}

TEST(ExpandDetail, EachLineFillsItsBoxesFromItsGridsCellsWithItsTypesBoxesInFront) {
  DetailRig r;
  FeedLines(r);
  // Nothing is chosen by the names arriving.
  EXPECT_EQ(r.d.Line.Combo->currentIndex(), -1);
  EXPECT_EQ(r.d.Line.Combo->count(), 6);
  EXPECT_TRUE(r.Text("ELD_RzLabel_T_LDEV").isEmpty());
  struct Want {
    const char* Name;
    const char* Info;
    const char* Stats;
  };
  for (const Want& w : {Want{"$LTCP", "InfoTCP", "StatsTCP"}, Want{"$LCSM", "InfoCSM", "StatsCSM"},
                        Want{"$LNAM", "InfoNAM", "StatsNAM"}, Want{"$LATM", "InfoATM", "StatsATM"}}) {
    SCOPED_TRACE(w.Name);
    r.Choose(r.d.Line.Combo, w.Name);
    const QString info = QString("ELD_RzGroupBox_") + w.Info, stats = QString("ELD_RzGroupBox_") + w.Stats;
    EXPECT_EQ(r.Front(kInfo), info);
    EXPECT_EQ(r.Front(kStats), stats);
    const QString kind = KindOfBox(info);
    r.ExpectBox(info, TKavoExpandDetail::FindRow(r.Grid(kind), w.Name, true));
    r.ExpectBox(stats, TKavoExpandDetail::FindRow(r.Grid(KindOfBox(stats)), w.Name, true));
    r.ExpectBox("ELD_RzGroupBox_Status", TKavoExpandDetail::FindRow(r.Grid("ELS"), w.Name, true));
    // The other types' boxes hold no other line's figures.
    for (const QStringList& group : {kInfo, kStats})
      for (const QString& b : group)
        if (b != info && b != stats) r.ExpectBox(b, -1);
    EXPECT_FALSE(r.Text("ELD_RzLabel_PathName").isEmpty());
    EXPECT_EQ(r.d.Line.Boxes.value(info)->title(), QString("Info Line ") + w.Name);
    EXPECT_EQ(r.d.Line.Boxes.value("ELD_RzGroupBox_Status")->title(), QString("Status Line ") + w.Name);
    EXPECT_EQ(r.d.Line.Boxes.value(stats)->title(), QString("Stats Line ") + w.Name);
    EXPECT_EQ(r.d.Line.Boxes.value("ELD_RzGroupBox_StatsNCSM")->title(), "Stats NCSM");
  }
  // The CSM address as the grid shows its two cells.
  r.Choose(r.d.Line.Combo, "$LCSM");
  TKavoGrid* csm = r.Grid("ELI_CSM");
  EXPECT_EQ(r.Text("ELD_RzLabel_C_addr"),
            "(" + csm->Cells(csm->OrigCol(3), 1) + "," + csm->Cells(csm->OrigCol(4), 1) + ")");
  // A line only in the NCSM statistics grid brings that box to the front.
  r.Choose(r.d.Line.Combo, "$LNCSM");
  EXPECT_EQ(r.Front(kStats), "ELD_RzGroupBox_StatsNCSM");
  EXPECT_FALSE(r.Text("ELD_RzLabel_NC_i_frames_sent").isEmpty());
  EXPECT_EQ(r.d.Line.Boxes.value("ELD_RzGroupBox_StatsNCSM")->title(), "Stats NCSM");
  // A line only in the status grid: its status, and empty information and
  // statistics boxes rather than the last line's figures.
  r.Choose(r.d.Line.Combo, "$LONLY");
  r.ExpectBox("ELD_RzGroupBox_Status", TKavoExpandDetail::FindRow(r.Grid("ELS"), "$LONLY", true));
  EXPECT_EQ(r.Text("ELD_RzLabel_PPID"), "");
  EXPECT_EQ(r.Text("ELD_RzLabel_ClipLoaded"), "");
  EXPECT_EQ(r.Text("ELD_RzLabel_Status"), "");
  for (const QStringList& group : {kInfo, kStats})
    for (const QString& b : group) r.ExpectBox(b, -1);
}

TEST(ExpandDetail, ALineInTwoInfoGridsShowsFromTheFirstAndMovedColumnsAreReadByTheirOriginalNumber) {
  DetailRig r;
  r.ex->Process_ELI(Record("ELI_ATM", 354, 704, 1, "$LBOTH", 2));
  r.ex->Process_ELI(Record("ELI_TCP", 351, 1268, 2, "$LBOTH", 3));
  // The user drags the TCP grid's LDEV column to the front.
  TKavoGrid* g = r.Grid("ELI_TCP");
  const QString ldev = g->Cells(g->OrigCol(2), 1);
  g->ColumnMoved(g->OrigCol(2), 0);
  ASSERT_EQ(g->Cells(g->OrigCol(2), 1), ldev);
  r.Choose(r.d.Line.Combo, "$LBOTH");
  EXPECT_EQ(r.Front(kInfo), "ELD_RzGroupBox_InfoTCP");
  EXPECT_EQ(r.Text("ELD_RzLabel_T_LDEV"), ldev);
  r.ExpectBox("ELD_RzGroupBox_InfoTCP", 1);
  r.ExpectBox("ELD_RzGroupBox_InfoATM", -1);
}

TEST(ExpandDetail, TheShownLineFollowsItsStatusNoticesAndItsRemovalClearsTheScreen) {
  DetailRig r;
  FeedLines(r);
  r.Choose(r.d.Line.Combo, "$LTCP");
  // A status notice of the shown line changes its labels without a choice.
  r.ex->Process_ELS(Record("ELS", 347, 802, 1, "$LTCP", 7, {{5, "140"}}));
  EXPECT_EQ(r.Text("ELD_RzLabel_Status"), "Error 140");
  r.ExpectBox("ELD_RzGroupBox_Status", TKavoExpandDetail::FindRow(r.Grid("ELS"), "$LTCP", true));
  // Another line's notice leaves the screen as it is.
  const QString status = r.Text("ELD_RzLabel_DetState");
  r.ex->Process_ELS(Record("ELS", 347, 802, 2, "$LCSM", 8));
  EXPECT_EQ(r.Text("ELD_RzLabel_DetState"), status);
  // The shown line removed: every label empty, the design captions, and
  // the drop-down without its name, the other lines still to be chosen.
  QByteArray gone = kavo_fake::ExpandNotice(347, '1', 1);
  r.ex->Process_ELS(gone.leftJustified(802, ' '));
  EXPECT_EQ(r.d.Line.Combo->count(), 5);
  EXPECT_EQ(r.d.Line.Combo->findText("$LTCP"), -1);
  EXPECT_EQ(r.d.Line.Combo->currentIndex(), -1);
  for (const KavoDetailLabel& l : KavoExpandDetailLabels())
    if (QString(l.Box).startsWith("ELD")) {
      EXPECT_EQ(r.Text(l.Label), "") << l.Label;
    }
  for (const QString& b : kInfo) EXPECT_EQ(r.d.Line.Boxes.value(b)->title(), "Info");
  EXPECT_EQ(r.d.Line.Boxes.value("ELD_RzGroupBox_Status")->title(), "Status");
  for (const QString& b : kStats)
    EXPECT_EQ(r.d.Line.Boxes.value(b)->title(), b.endsWith("NCSM") ? "Stats NCSM" : "Stats");
  // Names arriving afterwards choose nothing: the boxes stay empty.
  FeedLines(r);
  EXPECT_EQ(r.d.Line.Combo->currentIndex(), -1);
  EXPECT_EQ(r.Text("ELD_RzLabel_T_LDEV"), "");
  r.Choose(r.d.Line.Combo, "$LNAM");
  EXPECT_EQ(r.d.Line.Boxes.value("ELD_RzGroupBox_InfoNAM")->title(), "Info Line $LNAM");
  // A change of system (no argument) empties the drop-down too.
  r.d.Clear("ELD", {});
  EXPECT_EQ(r.d.Line.Combo->count(), 0);
  EXPECT_EQ(r.Text("ELD_RzLabel_N_ldev"), "");
  // All lines reset by the server: the boxes and the drop-down empty.
  FeedLines(r);
  r.Choose(r.d.Line.Combo, "$LATM");
  r.ex->Process_ELS(kavo_fake::ExpandNotice(347, '2', 0).leftJustified(802, ' '));
  EXPECT_EQ(r.d.Line.Combo->count(), 0);
  EXPECT_EQ(r.Text("ELD_RzLabel_A_ldev"), "");
}

TEST(ExpandDetail, PathsFillTheirBoxesWithTheStateInItsCellsColourAndEmptyBoxesForMissingRows) {
  DetailRig r;
  r.ex->Process_EPI(Record("EPI", 342, 532, 1, "$PUP", 1));
  r.ex->Process_EPS(Record("EPS", 343, 518, 1, "$PUP", 2, {{2, "3"}, {11, ""}}));
  r.ex->Process_EPT(Record("EPT", 344, 1298, 1, "$PUP", 3));
  r.ex->Process_EPS(Record("EPS", 343, 518, 2, "$PDOWN", 4, {{2, "1"}, {6, ""}}));
  EXPECT_EQ(r.d.Path.Combo->currentIndex(), -1);
  r.Choose(r.d.Path.Combo, "$PUP");
  r.ExpectBox("EPD_RzGroupBox_Info", 1);
  r.ExpectBox("EPD_RzGroupBox_Status", 1);
  r.ExpectBox("EPD_RzGroupBox_Stats", 1);
  const QColor text = QPalette().color(QPalette::WindowText);
  EXPECT_EQ(r.d.Labels.value("EPD_RzLabel_State")->property("kavoFore").toString(), text.name());
  EXPECT_EQ(r.Text("EPD_RzLabel_TraceFlag"), "OFF");
  EXPECT_EQ(r.d.Path.Boxes.value("EPD_RzGroupBox_Stats")->title(), "Stats Path $PUP");
  // A path in the status grid only: red state, empty PPID and trace status,
  // and no figures of the path shown before.
  r.Choose(r.d.Path.Combo, "$PDOWN");
  EXPECT_EQ(r.d.Labels.value("EPD_RzLabel_State")->property("kavoFore").toString(), QColor(Qt::red).name());
  EXPECT_EQ(r.Text("EPD_RzLabel_PPID"), "");
  EXPECT_EQ(r.Text("EPD_RzLabel_TraceFlag"), "");
  r.ExpectBox("EPD_RzGroupBox_Info", -1);
  r.ExpectBox("EPD_RzGroupBox_Stats", -1);
  r.d.Clear("EPD", {});
  EXPECT_EQ(r.d.Path.Combo->count(), 0);
  EXPECT_EQ(r.Text("EPD_RzLabel_State"), "");
  EXPECT_EQ(r.d.Path.Boxes.value("EPD_RzGroupBox_Info")->title(), "Info");
}

TEST(ExpandDetail, ALeftClickAndTheMenuOpenTheDetailPageWithThatLine) {
  DetailRig r;
  FeedLines(r);
  TFrKavoGrid* f = r.views->Frame("ELS");
  f->resize(800, 330);
  f->show();
  QApplication::processEvents();
  const int row = TKavoExpandDetail::FindRow(f->Grid, "$LNAM", true);
  QPoint at(-1, -1);
  for (int y = 0; y < 330 && at.x() < 0; y += 2)
    for (int x = 0; x < 800; x += 3)
      if (f->CellAt(x, y) == QPoint(f->Grid->OrigCol(0), row)) {
        at = {x, y};
        break;
      }
  ASSERT_GE(at.x(), 0);
  r.ex->Expand_GridMouseDown("ELS", f, Qt::LeftButton, at.x(), at.y());
  EXPECT_EQ(r.pages, QList<int>{65});
  EXPECT_EQ(r.d.Line.Combo->currentText(), "$LNAM");
  EXPECT_EQ(r.d.Line.Boxes.value("ELD_RzGroupBox_InfoNAM")->title(), "Info Line $LNAM");
  r.ExpectBox("ELD_RzGroupBox_InfoNAM", 1);
  // The menu's "Display Line Detail" on another line.
  r.ex->Expand_GridMouseDown("ELS", f, Qt::RightButton, at.x(), at.y());
  r.ex->EL_PopupMenu->hide();
  r.ex->Last_Expand_Name = "$LATM";
  r.ex->EL_PopupMenu->actions()[0]->trigger();
  EXPECT_EQ(r.d.Line.Combo->currentText(), "$LATM");
  EXPECT_EQ(r.Front(kInfo), "ELD_RzGroupBox_InfoATM");
}

namespace {
bool WaitPrinted(TKavoExpandDetail& d) {
  QElapsedTimer t;
  t.start();
  while (d.Printing() && t.elapsed() < 20000) QApplication::processEvents();
  return !d.Printing();
}
// The injected printer: a PDF file, its dialog accepted (counted in asked).
std::function<bool(QPrinter&)> PdfPrinter(const QString& path, int* asked = nullptr) {
  return [path, asked](QPrinter& p) {
    if (asked) ++*asked;
    EXPECT_EQ(p.pageLayout().orientation(), QPageLayout::Portrait);
    p.setOutputFormat(QPrinter::PdfFormat);
    p.setOutputFileName(path);
    return true;
  };
}
QString PdfText(const QString& pdf) {
  QProcess p;
  p.start("pdftotext", {"-layout", pdf, "-"});
  if (!p.waitForFinished(20000)) return QString();
  return QString::fromUtf8(p.readAllStandardOutput());
}
}  // namespace

TEST(ExpandDetail, PrintPutsTheWholePanelOnOnePageAndLeavesTheScreenAsItWas) {
  DetailRig r;
  FeedLines(r);
  r.Choose(r.d.Line.Combo, "$LATM");
  QTemporaryDir dir;
  const QString pdf = dir.filePath("eld.pdf");
  r.d.AskPrinter = PdfPrinter(pdf);
  QWidget* scroll = r.d.Line.Scroll;
  QWidget* parent = scroll->parentWidget();
  const QRect place = scroll->geometry();
  r.d.ELD_Button_PrintClick();
  ASSERT_TRUE(WaitPrinted(r.d));
  EXPECT_EQ(scroll->parentWidget(), parent);
  EXPECT_EQ(scroll->geometry(), place);
  EXPECT_TRUE(r.d.Line.Page->isEnabled());
  EXPECT_TRUE(r.messages.isEmpty());
  ASSERT_TRUE(QFile::exists(pdf));
  if (!QStandardPaths::findExecutable("pdftotext").isEmpty()) {
    const QString text = PdfText(pdf);
    EXPECT_TRUE(text.contains("Kavo Expand Line Detail for $LATM")) << text.toStdString();
    EXPECT_EQ(text.count("\f"), 1);
    // Values of boxes below the visible part of the panel too.
    for (const char* l : {"ELD_RzLabel_A_ldev", "ELD_RzLabel_DetState", "ELD_RzLabel_A_data_bytes_rcvd"}) {
      const QString v = r.Text(l).trimmed();
      ASSERT_FALSE(v.isEmpty()) << l;
      EXPECT_TRUE(text.contains(v)) << l << " " << v.toStdString();
    }
    EXPECT_TRUE(text.contains("Stats Line $LATM"));
  }
  // The path screen's title.
  const QString ppdf = dir.filePath("epd.pdf");
  r.ex->Process_EPS(Record("EPS", 343, 518, 1, "$PONE", 2));
  r.Choose(r.d.Path.Combo, "$PONE");
  r.d.AskPrinter = PdfPrinter(ppdf);
  r.d.EPD_Button_PrintClick();
  ASSERT_TRUE(WaitPrinted(r.d));
  if (!QStandardPaths::findExecutable("pdftotext").isEmpty()) {
    EXPECT_TRUE(PdfText(ppdf).contains("Kavo Expand Path Detail for $PONE"));
  }
}

TEST(ExpandDetail, NoPrinterACancelledDialogACancelAndAFailedStart) {
  DetailRig r;
  FeedLines(r);
  r.Choose(r.d.Line.Combo, "$LTCP");
  QTemporaryDir dir;
  const QString pdf = dir.filePath("eld.pdf");
  int asked = 0;
  const QRect place = r.d.Line.Scroll->geometry();
  // No printer installed: no dialog, nothing printed.
  r.d.PrinterInstalled = [] { return false; };
  r.d.AskPrinter = PdfPrinter(pdf, &asked);
  r.d.ELD_Button_PrintClick();
  EXPECT_EQ(asked, 0);
  EXPECT_FALSE(r.d.Printing());
  // The print dialog cancelled: nothing more.
  r.d.PrinterInstalled = [] { return true; };
  r.d.AskPrinter = [&asked](QPrinter&) {
    ++asked;
    return false;
  };
  r.d.ELD_Button_PrintClick();
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(r.d.Printing());
  // Cancelled in the progress dialog: "Printing Aborted!", no file, the screen as before.
  r.d.AskPrinter = PdfPrinter(pdf, &asked);
  r.d.ELD_Button_PrintClick();
  ASSERT_TRUE(r.d.Progress);
  EXPECT_EQ(r.d.Progress->labelText(), "Printing Page");
  EXPECT_FALSE(r.d.Line.Page->isEnabled());
  r.d.Progress->cancel();
  ASSERT_TRUE(WaitPrinted(r.d));
  EXPECT_EQ(r.messages, QStringList{"Printing Aborted!"});
  EXPECT_FALSE(QFile::exists(pdf));
  EXPECT_EQ(r.d.Line.Scroll->geometry(), place);
  EXPECT_TRUE(r.d.Line.Page->isEnabled());
  // A job that cannot start: the screen restored silently.
  r.messages.clear();
  r.d.AskPrinter = PdfPrinter(dir.filePath("no/such/folder/eld.pdf"), &asked);
  r.d.ELD_Button_PrintClick();
  EXPECT_FALSE(r.d.Printing());
  EXPECT_TRUE(r.messages.isEmpty());
  EXPECT_EQ(r.d.Line.Scroll->geometry(), place);
  EXPECT_TRUE(r.d.Line.Page->isEnabled());
  EXPECT_EQ(TKavoExpandDetail::AppPrintingCallbackFn(1, 1, 50), "Printing Page 1:1 - 50%");
}

// The boxes of both detail screens are as tall as their rows need and, where
// they stand one above the other, none covers the next.
TEST(ExpandDetailLayout, EveryBoxHoldsItsRowsAndNoneCoversTheOneBelow) {
  DetailRig r;
  for (TKavoExpandDetail::Side* s : {&r.d.Line, &r.d.Path}) {
    const QList<QGroupBox*> boxes = s->Boxes.values();
    for (QGroupBox* b : boxes) {
      EXPECT_GE(b->height(), b->sizeHint().height()) << b->objectName().toStdString();
      EXPECT_TRUE(s->Scroll->rect().contains(b->geometry())) << b->objectName().toStdString();
      for (QGroupBox* o : boxes)
        if (o != b && o->y() > b->y()) {
          EXPECT_FALSE(b->geometry().intersects(o->geometry()))
              << b->objectName().toStdString() << " / " << o->objectName().toStdString();
        }
    }
  }
}
