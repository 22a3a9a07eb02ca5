// The detail frame of one probed system on the all-systems screen.
#include "client/main/kavo_fras2.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <cmath>
#include <QProgressBar>
#include <QToolButton>
#include <qcustomplot.h>

#include "client/screens/kavo_chart_replot.h"

namespace {

// QColor::name() gives the "#rrggbb" form, which SetAlert can paste straight into a style sheet.
QString ColourName(TColor c) { return UT_ColorToQColor(c).name(); }

}  // namespace

TFrAS2::TFrAS2(QWidget* parent) : QFrame(parent) {
  resize(kDesignWidth, kDesignHeight);
  QFont verdana("Verdana");
  setFont(verdana);

  RzPanel = new QFrame(this);
  RzPanel->setObjectName("RzPanel");
  RzPanel->setFrameShape(QFrame::Panel);
  RzPanel->setFrameShadow(QFrame::Sunken);
  RzPanel->setLineWidth(2);
  // Needed for SetAlert: the panel paints its palette's Window colour as background only while
  // auto-fill is on.
  RzPanel->setAutoFillBackground(true);
  RzPanel->setGeometry(2, 2, kDesignWidth - 4, kDesignHeight - 4);

  SpeedButton_System = new QToolButton(RzPanel);
  SpeedButton_System->setObjectName("SpeedButton_System");
  QFont bold = verdana;
  bold.setBold(true);
  bold.setPixelSize(11);
  SpeedButton_System->setFont(bold);
  SpeedButton_System->setText("\\WWWWWWW");
  SpeedButton_System->setGeometry(4, 6, 101, 81);

  Chart = new QCustomPlot(RzPanel);
  Chart->setObjectName("Chart");
  Chart->setToolTip("Left-click to see Top Processes on this CPU");
  Chart->setGeometry(110, 4, kDesignWidth - 125, kDesignHeight - 12);
  Chart->legend->setVisible(false);
  Chart->setInteractions(QCP::Interactions());
  Chart->yAxis->setRange(0, 100);
  // Bars are centred on whole numbers, so half a unit of margin at each end keeps the first and
  // last whole: CPU 0 spans -0.35 to 0.35 at a width of 0.7.
  Chart->xAxis->setRange(-0.5, kCpus - 0.5);
  // The bars are CPUs: the axis is labelled with whole CPU numbers only.
  QSharedPointer<QCPAxisTickerFixed> cpus(new QCPAxisTickerFixed);
  cpus->setTickStep(1.0);
  cpus->setScaleStrategy(QCPAxisTickerFixed::ssMultiples);
  Chart->xAxis->setTicker(cpus);
  Chart->setCursor(QCursor(Qt::PointingHandCursor));
  // Each CPU gets its own QCPBars so that SetBar can colour or hide it alone. The plot owns these
  // objects; bars_ only points at them.
  for (int i = 0; i < kCpus; ++i) {
    auto* b = new QCPBars(Chart->xAxis, Chart->yAxis);
    b->setName("Series");
    b->setWidth(0.7);
    b->setPen(Qt::NoPen);
    b->addData(i, 0);
    b->setVisible(false);
    bars_[size_t(i)] = b;
  }
  Chart->hide();
  // The button is passed on with the CPU number, so the receiver decides what each button does.
  // Clicks that hit no bar are dropped here.
  connect(Chart, &QCustomPlot::mousePress, this, [this](QMouseEvent* e) {
    int cpu = CpuAt(e->position());
    if (cpu >= 0) emit CpuClicked(cpu, e->button());
  });
  connect(Chart, &QCustomPlot::mouseRelease, this, [this](QMouseEvent*) { emit ChartMouseUp(); });
  connect(SpeedButton_System, &QToolButton::clicked, this, &TFrAS2::SystemClicked);
  // Without tracking, move events arrive only while a button is held, and eventFilter would miss
  // plain hovering.
  SpeedButton_System->setMouseTracking(true);
  SpeedButton_System->installEventFilter(this);

  // Shares its left edge and width with the chart and the comment label. All three start hidden.
  RzPanel_Overall = new QFrame(RzPanel);
  RzPanel_Overall->setObjectName("RzPanel_Overall");
  RzPanel_Overall->setGeometry(110, 20, kDesignWidth - 125, 50);
  RzLabel_Overall = new QLabel("Overall System Busy", RzPanel_Overall);
  RzLabel_Overall->setObjectName("RzLabel_Overall");
  RzLabel_Overall->setTextFormat(Qt::PlainText);
  RzLabel_Overall->setToolTip("Server Version");
  RzLabel_Overall->setGeometry(0, 0, kDesignWidth - 125, 18);
  RzProgressBar = new QProgressBar(RzPanel_Overall);
  RzProgressBar->setObjectName("RzProgressBar");
  RzProgressBar->setRange(0, 100);
  RzProgressBar->setValue(0);
  RzProgressBar->setGeometry(0, 22, kDesignWidth - 125, 22);
  RzPanel_Overall->hide();

  RzPanel_Comment = new QLabel(RzPanel);
  RzPanel_Comment->setObjectName("RzPanel_Comment");
  RzPanel_Comment->setTextFormat(Qt::PlainText);
  QFont comment = verdana;
  comment.setBold(true);
  comment.setPixelSize(13);
  RzPanel_Comment->setFont(comment);
  RzPanel_Comment->setGeometry(110, 20, kDesignWidth - 125, 50);
  RzPanel_Comment->hide();
  SetAlert(clWindowText, clBtnFace);
}

// Only watches: the event goes on to the base class, so the button still reacts normally.
// SystemHover can fire many times during one pass of the mouse.
bool TFrAS2::eventFilter(QObject* o, QEvent* e) {
  if (o == SpeedButton_System && (e->type() == QEvent::Enter || e->type() == QEvent::MouseMove))
    emit SystemHover();
  return QFrame::eventFilter(o, e);
}

// Converts the pixel to axis units and tests it against each drawn bar. With CPU 3 at 40, x from
// 2.65 to 3.35 and y from 0 to 40 return 3; a click at y 60 above it returns -1. Hidden and zero
// bars can't be hit.
int TFrAS2::CpuAt(const QPointF& pos) const {
  for (int i = 0; i < kCpus; ++i) {
    QCPBars* b = bars_[size_t(i)];
    if (!b->visible() || values_[size_t(i)] <= 0) continue;
    double key = Chart->xAxis->pixelToCoord(pos.x());
    double value = Chart->yAxis->pixelToCoord(pos.y());
    if (std::abs(key - i) <= b->width() / 2 && value >= 0 && value <= values_[size_t(i)]) return i;
  }
  return -1;
}

// The row is also stored as a "tag" property on both widgets, so it can be read from the widget
// itself.
void TFrAS2::SetRow(int row) {
  row_ = row;
  SpeedButton_System->setProperty("tag", row);
  Chart->setProperty("tag", row);
}

// An out-of-range cpu is ignored. With coloured false the value is still stored but the bar is
// hidden, so CpuAt skips it too.
void TFrAS2::SetBar(int cpu, double value, TColor colour, bool coloured) {
  if (cpu < 0 || cpu >= kCpus) return;
  values_[size_t(cpu)] = value;
  colours_[size_t(cpu)] = colour;
  coloured_[size_t(cpu)] = coloured;
  QCPBars* b = bars_[size_t(cpu)];
  // The container accepts several points with the same key, so the old one must go before the new
  // one is added.
  b->data()->clear();
  b->addData(cpu, value);
  b->setVisible(coloured);
  if (coloured) {
    QColor c = UT_ColorToQColor(colour);
    b->setBrush(c);
    b->setPen(QPen(c.darker(140)));
  }
  // A frame whose page is hidden draws when it shows.
  KavoReplot(Chart);
}

// The caption colour goes through the button's style sheet, the border colour through the panel's
// palette. The constructor calls this last because both widgets must exist.
void TFrAS2::SetAlert(TColor caption, TColor border) {
  caption_ = caption;
  border_ = border;
  SpeedButton_System->setStyleSheet("color: " + ColourName(caption) + ";");
  QPalette p = RzPanel->palette();
  p.setColor(QPalette::Window, UT_ColorToQColor(border));
  RzPanel->setPalette(p);
}

// Fits the frame to half the available width; child positions stay as built. For half = 500 the
// frame is 496 wide, the panel 492 and the inner widgets 375. The clamps keep narrow widths from
// going negative: at 125 or less the inner widgets shrink to 0.
void TFrAS2::SetHalfWidth(int half) {
  const int h = 96;
  resize(std::max(0, half - 4), h);
  RzPanel->resize(std::max(0, half - 8), h - 4);
  const int inner = std::max(0, half - 125);
  Chart->resize(inner, Chart->height());
  RzPanel_Comment->resize(inner, RzPanel_Comment->height());
  RzPanel_Overall->resize(inner, RzPanel_Overall->height());
  RzLabel_Overall->resize(inner, RzLabel_Overall->height());
  RzProgressBar->resize(inner, RzProgressBar->height());
  SpeedButton_System->resize(100, SpeedButton_System->height());
}
