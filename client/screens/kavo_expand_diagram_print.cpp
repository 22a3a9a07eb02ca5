// The Expand diagram's print over one or more pages.
#include "client/screens/kavo_expand_diagram.h"


#include <QButtonGroup>
#include <QCheckBox>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QMouseEvent>
#include <QRadioButton>
#include <QPainter>
#include <QPalette>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressDialog>
#include <QSpinBox>
#include <QTimer>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QSlider>
#include <QTabWidget>
#include <QTreeWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "client/grid/kavo_frame.h"
#include "client/grid/kavo_grid.h"
#include "client/net/kavo_probe.h"
#include "client/net/kavo_util.h"
#include "client/platform/kavo_ini.h"
#include "client/screens/kavo_expand_screens.h"
#include "client/views/kavo_expand_kinds.h"

#include "client/screens/kavo_expand_diagram_parts.h"

using namespace kavo_expand_diagram;

// ------------------------------------------------------------ the screen

struct TKavoExpandDiagram::PrintJob {
  // Declared before the painter, so it is destroyed after it; a painter must not outlive its
  // device.
  std::unique_ptr<QPrinter> printer;
  QPainter painter;
  std::unique_ptr<QProgressDialog> abort;
  // source is the diagram's area in scene units, target its place in pixels on the sheet formed by
  // the pages together. c and r are the current page's column and row, from 1.
  QRectF source, target;
  int pages_wide = 1, rows = 1, c = 1, r = 1;
  double W = 0, H = 0;
};

// Both are replaceable functions with the real printer and dialog as defaults. The printer is
// returned as a plain pointer, which ED_RzButton_PrintClick takes into ownership.
TKavoExpandDiagram::TKavoExpandDiagram(QObject* parent) : QObject(parent) {
  Printer = []() -> QPrinter* {
    if (QPrinterInfo::availablePrinters().isEmpty()) return nullptr;
    return new QPrinter(QPrinter::HighResolution);
  };
  PrintDialog = [](QPrinter* p) {
    QPrintDialog d(p);
    return d.exec() == QDialog::Accepted;
  };
}
TKavoExpandDiagram::~TKavoExpandDiagram() {
  if (print_ && print_->painter.isActive()) print_->painter.end();
}

QString TKavoExpandDiagram::AppPrintingCallbackText(int done, int total, int column, int row) {
  // Truncated to whole percent, 1 of 3 giving 33; a total of 0 gives 0 and avoids the division.
  const int pct = total > 0 ? int(double(done) / total * 100) : 0;
  return "Printing Page " + QString::number(column) + ":" + QString::number(row) + " - " + QString::number(pct) + "%";
}

void TKavoExpandDiagram::ED_Button_PrintConfigClick() {
  if (!ED_RzPanel_Config) return;
  ED_RzPanel_Config->show();
  ED_RzPanel_Config->raise();
}

void TKavoExpandDiagram::ED_RzButton_PrintClick() {
  if (ED_RzPanel_Config) ED_RzPanel_Config->hide();
  // print_ is set for as long as a job runs, so a second click is ignored.
  if (print_) return;
  std::unique_ptr<QPrinter> printer(Printer ? Printer() : nullptr);
  if (!printer) return;
  printer->setPageOrientation(QPageLayout::Landscape);
  // A refused dialog returns before the diagram is resized, so there is nothing to restore.
  if (PrintDialog && !PrintDialog(printer.get())) return;
  // The whole diagram at ratio 10; its extent is the children's largest edges.
  Model.UT_Expand_Diagram_Resize(10, true);
  Sync();
  // Starts at 1 by 1, so the width divided by below is not 0 on an empty diagram.
  QRectF extent(0, 0, 1, 1);
  for (QGraphicsItem* i : ED_RzPanel_Resize->items())
    if (i->isVisible() && !i->parentItem()) {
      const QRectF b = i->sceneBoundingRect();
      extent.setRight(std::max(extent.right(), b.right()));
      extent.setBottom(std::max(extent.bottom(), b.bottom()));
    }
  ED_RzPanel_Resize->setBackgroundBrush(Qt::white);
  auto job = std::make_unique<PrintJob>();
  job->printer = std::move(printer);
  if (!job->painter.begin(job->printer.get())) {
    Model.UT_Expand_Diagram_Resize(Model.TrackPos, true);
    Sync();
    return;
  }
  const QRectF page = job->printer->pageLayout().paintRectPixels(job->printer->resolution());
  job->W = page.width();
  job->H = page.height();
  job->pages_wide = ED_RzSpinEdit_Pages ? ED_RzSpinEdit_Pages->value() : 1;
  // The width fills the chosen number of pages. With W 3000, H 2000, 2 pages and a diagram of 1200
  // by 900, the scale is 5, the height 4500 and the rows 3.
  const double scale = job->W * job->pages_wide / extent.width();
  const double sw = extent.width() * scale, sh = extent.height() * scale;
  // The tiny subtraction keeps an exact fit from being rounded up to an extra row.
  job->rows = std::max(1, int(std::ceil(sh / job->H - 1e-9)));
  job->source = extent;
  // Centred on the joined pages; in the example above the top margin is (6000 - 4500) / 2 = 750.
  job->target = QRectF(job->W * job->pages_wide / 2 - sw / 2, job->H * job->rows / 2 - sh / 2, sw, sh);
  job->abort = std::make_unique<QProgressDialog>(ED_RzPanel_Base);
  job->abort->setObjectName("ED_PrintAbortDialog");
  job->abort->setWindowTitle("Printing");
  job->abort->setMinimumDuration(0);
  job->abort->setRange(0, 0);
  job->abort->show();
  if (Page) Page->setEnabled(false);
  PrintedTitles.clear();
  print_ = std::move(job);
  // Pages are printed one per turn of the event loop, so the Cancel button can be handled in
  // between.
  QTimer::singleShot(0, this, [this] { PrintPage(); });
}

void TKavoExpandDiagram::PrintPage() {
  if (!print_) return;
  PrintJob& j = *print_;
  j.abort->setLabelText(AppPrintingCallbackText(0, 1, j.c, j.r));
  if (j.abort->wasCanceled()) return PrintEnd(true);
  j.painter.save();
  j.painter.setClipRect(QRectF(0, 0, j.W, j.H));
  // Shifts the joined sheet so that this page's part lies at 0,0: column 2 with W 3000 moves it
  // 3000 to the left, and the clip cuts off the rest.
  const QRectF at = j.target.translated(-(j.c - 1) * j.W, -(j.r - 1) * j.H);
  ED_RzPanel_Resize->render(&j.painter, at, j.source);
  j.abort->setLabelText(AppPrintingCallbackText(1, 1, j.c, j.r));
  const QString title = j.pages_wide == 1 ? QString("Kavo Expand Diagram")
                                          : "Kavo Expand Diagram (Page " + QString::number(j.c) + ":" +
                                                QString::number(j.r) + ")";
  QFont f("Arial");
  f.setPointSize(10);
  j.painter.setFont(f);
  j.painter.setPen(Qt::black);
  // drawText takes the baseline, so the ascent puts the top of the title at the page's top edge.
  j.painter.drawText(QPointF(std::min(3000.0, j.W / 2), QFontMetricsF(f, j.printer.get()).ascent()), title);
  PrintedTitles << title;
  j.painter.restore();
  const bool last = j.c == j.pages_wide && j.r == j.rows;
  if (last) return PrintEnd(false);
  if (!j.printer->newPage()) return PrintEnd(true);
  // Columns advance first: with 2 columns the order is 1:1, 2:1, 1:2.
  if (++j.c > j.pages_wide) {
    j.c = 1;
    ++j.r;
  }
  QTimer::singleShot(0, this, [this] { PrintPage(); });
}

// The one way out of a running job. The printer is aborted and the painter ended while the job
// still exists; then the page is enabled and the diagram returns to the slider's ratio before the
// message is shown.
void TKavoExpandDiagram::PrintEnd(bool aborted) {
  if (!print_) return;
  if (aborted) print_->printer->abort();
  if (print_->painter.isActive()) print_->painter.end();
  print_.reset();
  if (Page) Page->setEnabled(true);
  Model.UT_Expand_Diagram_Resize(Model.TrackPos, true);
  Sync();
  if (aborted && ShowMessage) ShowMessage("Printing Aborted!");
}
