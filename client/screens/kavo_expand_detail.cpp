// The Expand line and path detail screens (family "ExpandDetail"): page 65, the
// "Detail" tab of the Expand "Lines" tab, and page 61, the "Detail" tab of
// "Paths".
#include "client/screens/kavo_expand_detail.h"

#include <QAbstractItemModel>
#include <QEvent>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLayout>
#include <QMap>
#include <QPainter>
#include <QPicture>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QProgressDialog>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "client/grid/kavo_frame.h"
#include "client/grid/kavo_grid.h"
#include "client/net/kavo_util.h"

const std::vector<KavoDetailLabel>& KavoExpandDetailLabels() {
  static const std::vector<KavoDetailLabel> rows = {
#include "client/screens/kavo_expand_detail_labels.inc"
  };
  return rows;
}

const std::vector<KavoDetailBox>& KavoExpandDetailBoxes() {
  static const std::vector<KavoDetailBox> rows = {
      {"ELD_RzGroupBox_InfoTCP", "ELI_TCP", 3, 0, 720, 257, "Info TCP", "Line Info", ""},
      {"ELD_RzGroupBox_InfoCSM", "ELI_CSM", 3, 0, 720, 257, "Info CSM", "Line Info", ""},
      {"ELD_RzGroupBox_InfoNAM", "ELI_NAM", 3, 0, 720, 257, "Info NAM", "Line Info", ""},
      {"ELD_RzGroupBox_InfoATM", "ELI_ATM", 3, 0, 720, 257, "Info ATM", "Line Info", ""},
      {"ELD_RzGroupBox_Status", "ELS", 0, 260, 720, 296, "Status", "Line Status", ""},
      {"ELD_RzGroupBox_StatsTCP", "ELT_TCP", 3, 560, 720, 425, "Stats TCPIP", "Line Stats", ""},
      {"ELD_RzGroupBox_StatsCSM", "ELT_CSM", 3, 560, 720, 425, "Stats CSM", "Line Stats",
       " Level 2| Level 2 Detail|Driver|Clip Specific"},
      {"ELD_RzGroupBox_StatsNCSM", "ELT_NCSM", 3, 560, 720, 425, "Stats NCSM", "Line Stats",
       " Level 2| Level 2 Detail|Driver"},
      {"ELD_RzGroupBox_StatsNAM", "ELT_NAM", 3, 560, 720, 425, "Stats NAM", "Line Stats", ""},
      {"ELD_RzGroupBox_StatsATM", "ELT_ATM", 3, 560, 720, 425, "Stats ATM", "Line Stats", ""},
      {"EPD_RzGroupBox_Info", "EPI", 7, 0, 720, 149, "Info", "Path Info", ""},
      {"EPD_RzGroupBox_Status", "EPS", 7, 150, 720, 97, "Status", "Path Status", "", 4},
      {"EPD_RzGroupBox_Stats", "EPT", 7, 247, 720, 629, "Stats", "Path Stats",
       " Level 4 Message Histogram | Level 4 Detail| Level 3 Detail|Queue Depths| Level 4 Congestion Control "},
  };
  return rows;
}

QString KavoDetailText(const KavoDetailLabel& l, const std::function<QString(int col)>& cell) {
  const QString a = cell(l.Col);
  const bool blank = a.trimmed().isEmpty();
  switch (l.Rule) {
    case kValue:
    case kStateColor:
      return a;
    case kValueBlank:
      return a + ' ';
    case kEmpty:
      return QString();
    case kOnOff:
      return blank ? "OFF" : "ON";
    case kAddress:
      return "(" + a + "," + cell(l.Col2) + ")";
    case kCpuPin:
      return blank ? QString() : a + "," + cell(l.Col2);
    case kError:
      return blank || a.trimmed() == "0" ? QString() : "Error " + a;
    case kLoaded:
      return blank ? QString() : cell(l.Col2).trimmed().isEmpty() ? "UNLOADED" : "LOADED";
    case kTrace:
      return blank ? QString() : cell(l.Col2).trimmed().isEmpty() ? "OFF" : "ON";
  }
  return QString();
}

namespace {

const KavoDetailBox* BoxDef(const QString& name) {
  for (const KavoDetailBox& b : KavoExpandDetailBoxes())
    if (name == b.Box) return &b;
  return nullptr;
}

// The boxes of one screen ("ELD_" or "EPD_") whose names hold part, in the table's order.
QStringList BoxNames(const QString& prefix, const QString& part) {
  QStringList out;
  for (const KavoDetailBox& b : KavoExpandDetailBoxes())
    if (QString(b.Box).startsWith(prefix + "_RzGroupBox_" + part)) out << b.Box;
  return out;
}

void SetFore(QLabel* l, const QColor& c) {
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, c);
  l->setPalette(p);
  l->setProperty("kavoFore", c.name());
}

// Caption and value pairs, pairs to a row.
void PutPair(QGridLayout* grid, int i, int pairs, QLabel* caption, QLabel* value) {
  grid->addWidget(caption, i / pairs, (i % pairs) * 2);
  grid->addWidget(value, i / pairs, (i % pairs) * 2 + 1);
}

QGridLayout* TightGrid(QWidget* w) {
  auto* g = new QGridLayout(w);
  g->setContentsMargins(4, 2, 4, 2);
  g->setHorizontalSpacing(4);
  g->setVerticalSpacing(0);
  return g;
}

}  // namespace

// The print in progress.
struct TKavoExpandDetail::Job {
  TKavoExpandDetail::Side* S = nullptr;
  QPrinter Printer{QPrinter::HighResolution};
  QPainter Painter;
  QRect Saved;  // the scrolling panel's place and size before
  QString Title;
  QPicture Picture;  // the panel as it looked when the print started
  QSize Size;
  int TitleX = 0;
};

bool TKavoExpandDetail::Cancelled() const { return !Progress || Progress->wasCanceled(); }

TKavoExpandDetail::TKavoExpandDetail(QObject* parent) : QObject(parent) {
  Line.Prefix = "ELD";
  Path.Prefix = "EPD";
}

TKavoExpandDetail::~TKavoExpandDetail() = default;

QString TKavoExpandDetail::AppPrintingCallbackFn(int col, int row, int percent) {
  return QString("Printing Page %1:%2 - %3%").arg(col).arg(row).arg(percent);
}

void TKavoExpandDetail::Create_Pages(QWidget* line_sheet, QWidget* path_sheet) {
  CreateSide(Line, line_sheet, "Line Name", "Line Names detected", "Select Line Name", "Print the Line Detail Screen",
             990);
  CreateSide(Path, path_sheet, "Path Name", "Path Names detected", "Select Path Name", "Print the Path Detail Screen",
             880);
  // The boxes, their inner boxes and labels, from the tables.
  for (const KavoDetailBox& b : KavoExpandDetailBoxes()) {
    Side& s = QString(b.Box).startsWith("ELD") ? Line : Path;
    auto* box = new QGroupBox(b.Caption, s.Scroll);
    box->setObjectName(b.Box);
    box->setToolTip(b.Hint);
    box->setGeometry(b.X, b.Y, b.W, b.H);
    SetKavoTag(box, 1 << kTagNoResize);  // placed by Reflow and Fit
    box->setAutoFillBackground(true);  // the box in front hides those behind it
    s.Boxes.insert(b.Box, box);
    auto* outer = new QVBoxLayout(box);
    outer->setContentsMargins(4, 2, 4, 2);
    outer->setSpacing(1);
    auto* own = new QWidget(box);
    QGridLayout* ownGrid = TightGrid(own);
    outer->addWidget(own);
    QHash<QString, QGridLayout*> inner;
    QHash<QString, int> count;
    int n = 0;
    for (const QString& name : QString(b.Inner).split('|', Qt::SkipEmptyParts)) {
      auto* ib = new QGroupBox(name, box);
      ib->setObjectName(QString(b.Box) + "_" + QString::number(++n));
      inner.insert(name, TightGrid(ib));
      outer->addWidget(ib);
    }
    outer->addStretch(1);
    for (const KavoDetailLabel& l : KavoExpandDetailLabels()) {
      if (QString(l.Box) != b.Box) continue;
      QGridLayout* grid = inner.value(l.Inner, ownGrid);
      QWidget* parent = grid->parentWidget();
      auto* value = new QLabel(parent);
      value->setObjectName(l.Label);
      value->setTextFormat(Qt::PlainText);  // grid cells are shown as plain text
      value->setMinimumWidth(b.Pairs > 2 ? 40 : 60);
      Labels.insert(l.Label, value);
      if (!*l.Caption) {
        // A value without a caption is the box's top line.
        outer->insertWidget(0, value);
        continue;
      }
      PutPair(grid, count[l.Inner]++, b.Pairs, new QLabel(l.Caption, parent), value);
    }
  }
  for (Side* s : {&Line, &Path}) {
    Reflow(*s);
    s->Base->installEventFilter(this);
    s->Scroll->installEventFilter(this);
    ScrollBarScroll(*s);
  }
  // The information and statistics boxes of the first type in front.
  InFront(Line, BoxNames("ELD", "Info"), "ELD_RzGroupBox_InfoTCP");
  InFront(Line, BoxNames("ELD", "Stats"), "ELD_RzGroupBox_StatsTCP");
}

void TKavoExpandDetail::InFront(Side& s, const QStringList& group, const QString& front) {
  // The boxes of a group stand in one place: only the one in front is shown.
  for (const QString& n : group)
    if (QGroupBox* b = s.Boxes.value(n)) b->setVisible(n == front);
  if (QGroupBox* b = s.Boxes.value(front)) b->raise();
}

void TKavoExpandDetail::CreateSide(Side& s, QWidget* sheet, const char* name_caption, const char* name_hint,
                                   const char* combo_hint, const char* print_hint, int scroll_height) {
  const QString p = s.Prefix;
  s.Page = new QWidget(sheet);
  s.Page->setObjectName(p + "_RzPanel_Page");
  if (sheet) {
    QLayout* l = sheet->layout();
    if (!l) l = new QVBoxLayout(sheet);
    l->addWidget(s.Page);
  }
  // The outline and its scroll bar beside it; under them the name's
  // caption and drop-down at the left and Print at the right.
  auto* grid = new QGridLayout(s.Page);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(2);
  s.OutLine = new QWidget(s.Page);
  s.OutLine->setObjectName(p + "_RzPanel_OutLine");
  s.OutLine->setMinimumSize(320, 120);
  auto* frame = new QVBoxLayout(s.OutLine);
  frame->setContentsMargins(5, 5, 0, 5);
  s.Base = new QWidget(s.OutLine);
  s.Base->setObjectName(p + "_RzPanel_Base");
  s.Base->setProperty("kavoScrollView", true);  // the scroll bar moves the panel in it
  frame->addWidget(s.Base);
  grid->addWidget(s.OutLine, 0, 0);
  s.Scroll = new QWidget(s.Base);
  s.Scroll->setObjectName(p + "_RzPanel_Scroll");
  s.Scroll->setGeometry(0, 0, 745, scroll_height);
  s.Scroll->setAutoFillBackground(true);
  // Scrolled by the bar and fitted to the window onto it: never moved by
  // the window's resizer.
  SetKavoTag(s.Scroll, 1 << kTagNoResize);
  QFont small = s.Scroll->font();
  small.setPixelSize(10);
  s.Scroll->setFont(small);
  s.ScrollBar = new QScrollBar(Qt::Vertical, s.Page);
  s.ScrollBar->setObjectName(p + "_ScrollBar");
  s.ScrollBar->setRange(0, 575);
  s.ScrollBar->setSingleStep(10);
  s.ScrollBar->setPageStep(100);
  grid->addWidget(s.ScrollBar, 0, 1);
  auto* row = new QHBoxLayout;
  row->setContentsMargins(4, 0, 4, 2);
  s.NameLabel = new QLabel(name_caption, s.Page);
  s.NameLabel->setObjectName(p + (p == "ELD" ? "_Label_LineName" : "_Label_PathName"));
  s.NameLabel->setToolTip(name_hint);
  row->addWidget(s.NameLabel);
  s.Combo = new QComboBox(s.Page);
  s.Combo->setObjectName(p + (p == "ELD" ? "_RzComboBox_LineName" : "_RzComboBox_PathName"));
  s.Combo->setToolTip(combo_hint);
  s.Combo->setEditable(false);
  s.Combo->setInsertPolicy(QComboBox::InsertAtBottom);
  s.Combo->setMaxVisibleItems(10);
  s.Combo->setMinimumWidth(107);
  s.Combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  row->addWidget(s.Combo);
  row->addStretch(1);
  s.Print = new QPushButton("Print", s.Page);
  s.Print->setObjectName(p + "_Button_Print");
  s.Print->setToolTip(print_hint);
  s.Print->setMinimumWidth(105);
  row->addWidget(s.Print);
  grid->addLayout(row, 1, 0, 1, 2);
  Side* side = &s;
  connect(s.Combo, &QComboBox::activated, this, [this, side] {
    if (side == &Line) ELD_RzComboBox_LineNameChange();
    else EPD_RzComboBox_PathNameChange();
  });
  // A list-only drop-down chooses nothing by itself: a name added while
  // none has been shown leaves the box empty.
  connect(s.Combo->model(), &QAbstractItemModel::rowsInserted, this, [side] {
    if (side->Shown.isEmpty() && side->Combo->currentIndex() >= 0) side->Combo->setCurrentIndex(-1);
  });
  connect(s.ScrollBar, &QScrollBar::valueChanged, this, [this, side](int pos) { ScrollBarChange(*side, pos); });
  connect(s.ScrollBar, &QScrollBar::actionTriggered, this, [this, side] { ScrollBarScroll(*side); });
  connect(s.Print, &QPushButton::clicked, this, [this, side] { PrintClick(*side); });
}

QList<QObject*> TKavoExpandDetail::Controls() const {
  QList<QObject*> out;
  for (const Side* s : {&Line, &Path}) {
    out << s->Page;
    for (QObject* o : s->Page->findChildren<QObject*>())
      if (!o->objectName().isEmpty() && !o->objectName().startsWith("qt_")) out << o;
  }
  return out;
}

bool TKavoExpandDetail::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::Resize)
    for (Side* s : {&Line, &Path}) {
      if (o == s->Base && !job_) Fit(*s);
      if (o == s->Base || o == s->Scroll) ScrollBarScroll(*s);
    }
  return QObject::eventFilter(o, e);
}

// ------------------------------------------------------------ hooks

void TKavoExpandDetail::Clear(const QString& code, const QStringList& args) {
  // From the line and path lists (the shown one removed, or all reset)
  // the drop-down already holds the names the grids still have: those
  // stay choosable. A change of system empties it.
  const bool fromLists = args.contains("Clear_Screen_" + code);
  if (code == "ELD") ClearSide(Line, !fromLists);
  else if (code == "EPD") ClearSide(Path, !fromLists);
}

void TKavoExpandDetail::DrillDown(const QString& member, const QStringList&) {
  if (member == "Display_ELD_Screen" || member == "Switch_Page_to_ELD") Display_ELD_Screen();
  else if (member == "Display_EPD_Screen" || member == "Switch_Page_to_EPD") Display_EPD_Screen();
}

// ------------------------------------------------------------ display

int TKavoExpandDetail::FindRow(TKavoGrid* g, const QString& name, bool last) {
  if (!g) return -1;
  const int nc = g->OrigCol(0);
  int found = -1;
  for (int row = g->FixedRows(); row < g->RowCount(); ++row) {
    if (g->RowIsEmpty(row) || g->Cells(nc, row).trimmed() != name) continue;
    found = row;
    if (!last) break;
  }
  return found;
}

void TKavoExpandDetail::FillBox(const QString& box, TKavoGrid* g, int row) {
  for (const KavoDetailLabel& l : KavoExpandDetailLabels()) {
    if (box != l.Box) continue;
    QLabel* lab = Labels.value(l.Label);
    if (!lab) continue;
    QColor fore = QPalette().color(QPalette::WindowText);
    if (row < 0 || !g) {
      lab->clear();
    } else {
      lab->setText(KavoDetailText(l, [g, row](int col) { return g->Cells(g->OrigCol(col), row); }));
      if (l.Rule == kStateColor) fore = UT_ColorToQColor(g->GetFontCellOrig(l.Col, row).color);
    }
    SetFore(lab, fore);
  }
}

void TKavoExpandDetail::Captions(Side& s, const QStringList& boxes, const QString& caption) {
  for (const QString& b : boxes)
    if (QGroupBox* box = s.Boxes.value(b)) box->setTitle(caption);
}

void TKavoExpandDetail::Display_ELD_Screen() {
  if (!GridsCreated() || !Grid) return;
  const QString name = Line.Combo->currentText().trimmed();
  Line.Shown = name;
  const QStringList info = BoxNames("ELD", "Info"), stats = BoxNames("ELD", "Stats");
  Captions(Line, info, "Info Line " + name);
  Captions(Line, {"ELD_RzGroupBox_Status"}, "Status Line " + name);
  for (const QString& b : stats)
    if (!b.endsWith("NCSM")) Captions(Line, {b}, "Stats Line " + name);
  // Information and statistics: the first grid in order that holds the
  // line, its last row; its box in front. A box whose grid does not hold
  // the line shows nothing rather than another line's figures.
  for (const QStringList& group : {info, stats}) {
    bool done = false;
    for (const QString& b : group) {
      TKavoGrid* g = Grid(BoxDef(b)->Kind);
      const int row = done ? -1 : FindRow(g, name, true);
      FillBox(b, g, row);
      if (row >= 0) {
        InFront(Line, group, b);
        done = true;
      }
    }
  }
  // Status: the first matching row.
  TKavoGrid* g = Grid("ELS");
  FillBox("ELD_RzGroupBox_Status", g, FindRow(g, name, false));
  // The boxes as tall as the figures now in them need.
  if (!job_) Fit(Line);
}

void TKavoExpandDetail::Display_EPD_Screen() {
  if (!GridsCreated() || !Grid) return;
  const QString name = Path.Combo->currentText().trimmed();
  Path.Shown = name;
  Captions(Path, {"EPD_RzGroupBox_Info"}, "Info Path " + name);
  Captions(Path, {"EPD_RzGroupBox_Status"}, "Status Path " + name);
  Captions(Path, {"EPD_RzGroupBox_Stats"}, "Stats Path " + name);
  struct Which {
    const char* Box;
    const char* Kind;
    bool Last;
  };
  for (const Which& w : {Which{"EPD_RzGroupBox_Info", "EPI", false}, Which{"EPD_RzGroupBox_Status", "EPS", false},
                         Which{"EPD_RzGroupBox_Stats", "EPT", true}}) {
    TKavoGrid* grid = Grid(w.Kind);
    FillBox(w.Box, grid, FindRow(grid, name, w.Last));
  }
  if (!job_) Fit(Path);
}

void TKavoExpandDetail::ClearSide(Side& s, bool names) {
  for (const KavoDetailBox& b : KavoExpandDetailBoxes()) {
    if (!QString(b.Box).startsWith(s.Prefix)) continue;
    // The design captions without their types ("Stats NCSM" stays).
    QString caption = b.Caption;
    if (!caption.endsWith("NCSM")) caption = caption.section(' ', 0, 0);
    Captions(s, {b.Box}, caption);
    FillBox(b.Box, nullptr, -1);
  }
  s.Shown.clear();
  if (names) s.Combo->clear();
  else s.Combo->setCurrentIndex(-1);
}

void TKavoExpandDetail::Clear_Screen_ELD() { ClearSide(Line, true); }
void TKavoExpandDetail::Clear_Screen_EPD() { ClearSide(Path, true); }

// ------------------------------------------------------------ scrolling

void TKavoExpandDetail::ScrollBarChange(Side& s, int pos) { s.Scroll->move(s.Scroll->x(), -pos); }

void TKavoExpandDetail::Reflow(Side& s) {
  // Each box as tall as its rows need in the scrolling panel's font (the
  // design heights squeeze them together); the boxes below move down by
  // what those above them grew, so none covers another, and the panel
  // grows to hold them all. Boxes at one top are side by side or stand in
  // for one another, so a top's rows move together.
  QMap<int, QList<QGroupBox*>> rows;
  for (QGroupBox* b : std::as_const(s.Boxes)) rows[b->y()].append(b);
  int shift = 0, bottom = 0;
  for (auto it = rows.begin(); it != rows.end(); ++it) {
    int grow = 0;
    for (QGroupBox* b : std::as_const(it.value())) {
      const int need = std::max(b->height(), b->sizeHint().height());
      grow = std::max(grow, need - b->height());
      b->setGeometry(b->x(), b->y() + shift, b->width(), need);
      bottom = std::max(bottom, b->geometry().bottom() + 1);
    }
    shift += grow;
  }
  if (bottom + 4 > s.Scroll->height()) s.Scroll->resize(s.Scroll->width(), bottom + 4);
}

void TKavoExpandDetail::Fit(Side& s) {
  // The boxes' rows as the shown style lays them out (a box not yet shown
  // tells less than it needs); the panel as wide as the window onto it, its
  // boxes with it, each no narrower than its rows need.
  Reflow(s);
  int right = 0;
  for (QGroupBox* b : std::as_const(s.Boxes)) {
    b->resize(std::max(b->sizeHint().width(), s.Base->width() - b->x() - 18), b->height());
    right = std::max(right, b->geometry().right() + 1);
  }
  s.Scroll->resize(std::max(s.Base->width(), right + 2), s.Scroll->height());
}

void TKavoExpandDetail::ScrollBarScroll(Side& s) {
  s.ScrollBar->setMaximum(std::max(0, s.Scroll->height() - s.Base->height()));
}

// ------------------------------------------------------------ print

void TKavoExpandDetail::PrintClick(Side& s) {
  if (job_) return;
  const bool installed = PrinterInstalled ? PrinterInstalled() : !QPrinterInfo::availablePrinters().isEmpty();
  if (!installed) return;
  auto job = std::make_unique<Job>();
  job->S = &s;
  job->Printer.setPageOrientation(QPageLayout::Portrait);
  const bool go = AskPrinter ? AskPrinter(job->Printer) : [&] {
    QPrintDialog dialog(&job->Printer, s.Page->window());
    return dialog.exec() == QDialog::Accepted;
  }();
  if (!go) return;
  // The page is drawn at the panel's resolution, so its fonts keep their
  // sizes; the title stays where 1800 dots of the printer's own resolution put it.
  const int native = std::max(1, job->Printer.resolution()), dpi = std::max(1, s.Scroll->logicalDpiY());
  job->TitleX = 1800 * dpi / native;
  job->Printer.setResolution(dpi);
  // The whole panel, from its left edge to the right edge of its widest
  // box and down to the bottom of its lowest.
  const bool line = &s == &Line;
  const QGroupBox* right = s.Boxes.value(line ? "ELD_RzGroupBox_InfoATM" : "EPD_RzGroupBox_Info");
  const QGroupBox* bottom = s.Boxes.value(line ? "ELD_RzGroupBox_StatsATM" : "EPD_RzGroupBox_Stats");
  job->Saved = s.Scroll->geometry();
  job->Title = QString(line ? "Kavo Expand Line Detail for " : "Kavo Expand Path Detail for ") +
               s.Combo->currentText().trimmed();
  s.Scroll->setGeometry(s.Scroll->x(), s.Scroll->y(), right->geometry().right() + 1 + 2,
                        bottom->geometry().bottom() + 1);
  // Lay the boxes out now, without letting other events through.
  for (QLayout* l : s.Scroll->findChildren<QLayout*>()) l->activate();
  Record(s.Scroll, job->Picture);
  job->Size = s.Scroll->size();
  s.Page->setEnabled(false);
  if (!job->Painter.begin(&job->Printer)) {
    // The job did not start: the screen as it was, nothing printed.
    s.Page->setEnabled(true);
    s.Scroll->setGeometry(job->Saved);
    return;
  }
  job_ = std::move(job);
  Progress = new QProgressDialog("Printing Page", "Cancel", 0, 100, s.Page->window());
  Progress->setObjectName(s.Prefix + "_PrintProgress");
  Progress->setWindowTitle("Printing");
  Progress->setMinimumDuration(0);
  Progress->setAutoClose(false);
  Progress->setAutoReset(false);
  Progress->show();
  QTimer::singleShot(0, this, [this] { PrintPage(); });
}

// The panel recorded at its own size, to be played back scaled: so the
// page keeps its texts as texts (a widget drawn straight onto a printer is
// drawn into a pixmap first).
void TKavoExpandDetail::Record(QWidget* panel, QPicture& picture) {
  QPainter rec(&picture);
  panel->render(&rec, QPoint(), QRegion(), QWidget::DrawChildren | QWidget::DrawWindowBackground);
}

void TKavoExpandDetail::PrintPage() {
  if (!job_) return;
  if (Cancelled()) return PrintEnd(false);
  QPainter& p = job_->Painter;
  Progress->setLabelText(AppPrintingCallbackFn(1, 1, 0));
  // One page across and down: scaled to fit the printable area, centred.
  const QRect area(0, 0, job_->Printer.width(), job_->Printer.height());
  const QSize size = job_->Size;
  if (size.isEmpty() || area.isEmpty()) return PrintEnd(false);
  const double scale = std::min(double(area.width()) / size.width(), double(area.height()) / size.height());
  p.save();
  p.translate((area.width() - size.width() * scale) / 2, (area.height() - size.height() * scale) / 2);
  p.scale(scale, scale);
  p.drawPicture(0, 0, job_->Picture);
  p.restore();
  QFont title("Arial");
  title.setPointSize(10);
  p.setFont(title);
  p.setPen(Qt::black);
  const int x = job_->TitleX;
  p.drawText(QRect(x, 0, std::max(1, area.width() - x), area.height()), Qt::AlignLeft | Qt::AlignTop, job_->Title);
  Progress->setValue(100);
  Progress->setLabelText(AppPrintingCallbackFn(1, 1, 100));
  QTimer::singleShot(0, this, [this] { PrintEnd(!Cancelled()); });
}

void TKavoExpandDetail::PrintEnd(bool ok) {
  if (!job_) return;
  std::unique_ptr<Job> job = std::move(job_);
  Side& s = *job->S;
  if (ok) {
    ok = job->Painter.end();
  } else {
    job->Printer.abort();
    job->Painter.end();
    // A file printer leaves no partial page behind.
    if (!job->Printer.outputFileName().isEmpty()) QFile::remove(job->Printer.outputFileName());
  }
  if (Progress) Progress->deleteLater();
  Progress = nullptr;
  s.Page->setEnabled(true);
  s.Scroll->setGeometry(job->Saved);
  if (!ok && ShowMessage) ShowMessage("Printing Aborted!");
}
