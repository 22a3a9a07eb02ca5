// The OSS pages' charts: CPU Charts (the pipe-server traffic between CPUs in
// 3D, the remote traffic in 2D, the file-system and POSIX figures) and Name
// Server Charts, each with its selector buttons, titles, marks and tips.

#include "client/screens/kavo_oss.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <qcustomplot.h>

#include "client/screens/kavo_chart3d.h"
#include "client/screens/kavo_chart_replot.h"
#include "client/screens/kavo_colors.h"
#include "client/screens/kavo_std_requests.h"
#include "client/screens/kavo_screen_fields.h"
#include "client/views/kavo_views.h"

using namespace kavo_screens;

namespace {

// CPU Charts: the pipe-server traffic between CPUs.
struct Sel3D {
  // The caption serves as the button's text and, stripped by ButtonName, as the tail of its object
  // name, so changing it renames the button object as well.
  const char* Caption;
  const char* Title;
  // The blanks around the axis texts are part of the strings and reach SetAxes and the
  // kavoAxisTitle property unchanged.
  const char* Axis;
};
// The position in this table is the selector button's index and also the last index into
// G_OSS_Pipe. With the third button down, Display_OC_OSS3D reads figure 2, the read bytes, so the
// entries must stay in the order of the matrix's figures.
const Sel3D k3D[kOssPipeFigures] = {
    {"Proxy Read", "CPU-CPU OSS Pipe Server Proxy Reads", "     Proxy Reads per second                 "},
    {"Proxy Write", "CPU-CPU OSS Pipe Server Proxy Writes", "     Proxy Writes per second             "},
    {"Read Byte", "CPU-CPU OSS Pipe Server Proxy Read Bytes", "     Proxy Read Bytes per second             "},
    {"Write Byte", "CPU-CPU OSS Pipe Server Proxy Write Bytes", "     Proxy Write Bytes per second            "},
    {"Select Rcvd", "CPU-CPU OSS Pipe Server Selects Received", "     Selects Received per second             "},
    {"Select Sent", "CPU-CPU OSS Pipe Server Selects Sent", "     Selects Sent per second                 "},
    {"Select Ready", "CPU-CPU OSS Pipe Server Select Ready Received", "     Selects Ready Received per second       "},
};

// Remote pipe-server traffic per CPU.
struct Sel2D {
  const char* Caption;
  const char* Title;
  const char* Axis;
  // Position of the figure in the CPU's stored Oss_Cpu record, as ChartValue takes it.
  int Field;
};
// The buttons are made in this order and Down returns a button's index, so that index picks the
// entry here without any other mapping.
const Sel2D k2D[] = {
    {"Rem Proxy Read", "Remote OSS Pipe Server Proxy Reads", "Proxy Reads per second", 8980},
    {"Rem Proxy Write", "Remote OSS Pipe Server Proxy Writes", "Proxy Writes per second", 9020},
    {"Rem Read Byte", "Remote OSS Pipe Server Proxy Read Bytes", "Proxy Read Bytes per second", 9060},
    {"Rem Write Byte", "Remote OSS Pipe Server Proxy Write Bytes", "Proxy Write Bytes per second", 9100},
    {"Rem Select Rcvd", "Remote OSS Pipe Server Selects Received", "Selects Received per second", 9140},
    {"Rem Select Sent", "Remote OSS Pipe Server Selects Sent", "Selects Sent per second", 9180},
    {"Rem Select Ready", "Remote OSS Pipe Server Select Ready Received", "Selects Ready Received per second", 9220},
};

// The file-system and POSIX figures: per series (1 to 4) its legend title,
// mark label and field; no title: the series is not used.
struct MiscSeries {
  const char* Title;
  const char* Mark;
  // The -1 of an unused slot is never read, because Display_OC_Misc tests Title before it asks for
  // the field.
  int Field;
};
struct SelMisc {
  const char* Caption;
  const char* Title;
  // Slot k feeds Series_OSSMisc[k], which has its own offset and colour. An unused slot therefore
  // leaves its place in the group empty, and the used ones keep their colours: the POSIX entry
  // draws with the second and fourth series, green and blue.
  MiscSeries S[4];
};
// The tip code tells the series apart by comparing a bar's name with the titles of the selected
// entry, so the titles within one entry must differ. Its bound of 4 entries must grow together
// with this table.
const SelMisc kMisc[] = {
    {"FS Direct W/R",
     "File Systems Direct Writes/Reads",
     {{"Direct Writes", "File System Direct Writes = ", 667},
      {"Direct Reads", "File System Direct Reads =", 587},
      {"Direct Write Bytes", "File System Direct Write Bytes =", 707},
      {"Direct Read Bytes", "File System Direct Read Bytes =", 627}}},
    {"FS Cache W/R",
     "File Systems Cache Writes/Reads",
     {{"Cache Writes", "File System Cache Writes = ", 827},
      {"Cache Reads", "File System Cache Reads =", 747},
      {"Cache Write Bytes", "File System Cache Write Bytes =", 867},
      {"Cache Read Bytes", "File System Cache Read Bytes =", 787}}},
    {"POSIX Ext Seg",
     "POSIX Extended Segment Bytes",
     {{nullptr, nullptr, -1},
      {"Segment Current Bytes Size", "POSIX Extended Segment Current Size = ", 507},
      {nullptr, nullptr, -1},
      {"Segment Max Bytes Size", "POSIX Extended Segment Maximum Size = ", 307}}},
    {"FS Cache Blocks",
     "File Systems Cache Blocks",
     {{nullptr, nullptr, -1},
      {"Cache Blocks Dirty", "File System Cache Blocks Dirty = ", 1107},
      {"Cache Blocks Active", "File System Cache Blocks Active = ", 1027},
      {"Cache Blocks Valid", "File System Cache Blocks Valid = ", 947}}},
};
// These buttons are appended after those of kMisc and so get the indexes 4 to 6. The click handler
// and Display_OC_Misc recognise them by an index at or above the size of kMisc.
const char* const kMiscSpare[] = {"19", "20", "21"};

// Name Server Charts: per series (1 to 3) its title and the name-server
// grid's column (-1 hidden).
struct OcnSeries {
  const char* Title;
  // The values are read from the grid's cells, so a change of the ON grid's column order in its
  // definition must be followed here.
  int Col;
};
struct SelOcn {
  const char* Caption;
  const char* Title;
  const char* Axis;
  OcnSeries S[3];
};
// Entry 0 has a special role: Display_OCN_Chart gives it the fixed axis from 0 to 100 and hides
// the legend. CPU Busy must stay first. An entry with a single figure uses the middle slot, whose
// bars stand centred over the name.
const SelOcn kOcn[] = {
    {"CPU Busy", "Name Server CPU Busy", "Percent Busy", {{nullptr, -1}, {"Process CPU Busy Percent", 2}, {nullptr, -1}}},
    {"INode Cache Size",
     "Name Server INode Cache Sizes",
     "INode Cache Records(Rated)",
     {{"INode Cache Queued", 7}, {nullptr, -1}, {"INode Cache Available", 6}}},
    {"Link Cache Size",
     "Name Server Link Cache Sizes",
     "Link Cache Records(Rated)",
     {{"Link Cache Queued", 12}, {nullptr, -1}, {"Link Cache Available", 11}}},
    {"Semaphore Waits",
     "Name Server Semaphore Waits",
     "Semaphore Waits(Rated)",
     {{"Semaphore Waits", 16}, {"Semaphore Waits Queued", 17}, {"Semaphore Waits Queued Max", 18}}},
    {"Pipe Server Messages",
     "Name Server Pipe Server Messages",
     "Pipe Server Messages(Rated)",
     {{"Pipe Server Messages", 23}, {"Pipe Server Messages Queued", 24}, {"Pipe Server Messages Queued Max", 25}}},
    {"Name Resolution",
     "Name Server Name Resolutions",
     "Name Resolutions(Rated)",
     {{"Name Resolutions Requests Redirected", 4},
      {"Name Resolutions Redirected Requests processed", 5},
      {"Name Resolutions Requests processed", 3}}},
    {"INode Cache Activity",
     "Name Server INode Cache Activity",
     "INode Cache Counts(Rated)",
     {{"INode Cache Misses", 10}, {"INode Cache Hits", 9}, {"INode Cache Lookups", 8}}},
    {"Link Cache Activity",
     "Name Server Link Cache Activity",
     "Link Cache Counts(Rated)",
     {{"Link Cache Misses", 15}, {"Link Cache Hits", 14}, {"Link Cache Lookups", 13}}},
    {"DP2 Messages",
     "Name Server DP2 Messages",
     "DP2 Messages(Rated)",
     {{"DP2 Messages", 20}, {"DP2 Messages Queued", 21}, {"DP2 Messages Queued Max", 22}}},
    {"Local Server  Messages",
     "Name Server Local Server Messages",
     "Local Server Messages(Rated)",
     {{"Local Server Messages", 26}, {"Local Server Messages Queued", 27}, {"Local Server Messages Queued Max", 28}}},
};

// Builds an object name from the letters and digits of a caption: "FS Direct W/R" with the prefix
// "OC_SpeedButton_" gives "OC_SpeedButton_FSDirectWR". Captions that differ just in blanks or
// punctuation would get the same name.
QString ButtonName(const char* prefix, const char* caption) {
  QString n = prefix;
  for (QChar c : QString(caption))
    if (c.isLetterOrNumber()) n += c;
  return n;
}

// The checked button of a group (-1 none).
int Down(const std::vector<QAbstractButton*>& buttons) {
  // The groups are kept exclusive by their click handlers, so the first checked button is the
  // selection. Callers must handle -1: some fall back to entry 0, others draw zeros.
  for (size_t i = 0; i < buttons.size(); ++i)
    if (buttons[i]->isChecked()) return int(i);
  return -1;
}

// A chart value from its reply field: a number, truncated; not a number or
// negative: 0.
long long ChartValue(const QByteArray& rec, int at) {
  // Clamping at 0 keeps the bars on the axis, which starts at 0 in AutoAxis.
  return std::max(0, KavoFieldInt(rec, at, 20));
}

// Makes a chart with a title line. The new layout row 0 moves the axis rectangle down to row 1,
// which frees the cell for the title. The chart's layout owns the title element, so the pointer
// handed back through title is good just as long as the chart lives.
QCustomPlot* NewChart(QWidget* parent, const char* name, QCPTextElement** title) {
  auto* c = new QCustomPlot(parent);
  c->setObjectName(name);
  c->plotLayout()->insertRow(0);
  *title = new QCPTextElement(c, "", QFont("DejaVu Sans", 9, QFont::Bold));
  c->plotLayout()->addElement(0, 0, *title);
  c->setMinimumSize(300, 200);
  return c;
}

// Sets the visible texts and mirrors them in dynamic properties. The kavoTitle property is more
// than a copy: OC_ChartTool2DGetText builds its tip from it, so titles should be changed through
// this function.
void SetTitles(QCustomPlot* c, QCPTextElement* title, const QString& t, const QString& axis) {
  title->setText(t);
  c->yAxis->setLabel(axis);
  c->setProperty("kavoTitle", t);
  c->setProperty("kavoAxisTitle", axis);
}

// The value axis from 0 to just above the highest bar (at least 1).
void AutoAxis(QCustomPlot* c, double top) {
  // A highest bar of 200 gives an axis up to about 220. With all bars at 0 the axis ends at 1,
  // since a range from 0 to 0 would be no valid axis.
  c->yAxis->setRange(0, std::max(1.0, top * 1.1));
  c->setProperty("kavoAxisAuto", true);
}

}  // namespace
// ------------------------------------------------------------ controls

void TKavoOssScreen::BuildCharts() {
  UseRatedBoxes(nullptr, nullptr);
  // CPU Charts: the three charts in one place, their selectors beside them.
  OCH_Page = new QWidget;
  OCH_Page->setObjectName("OSS_OCH_Page");
  auto* row = new QHBoxLayout(OCH_Page);
  auto* charts = new QWidget(OCH_Page);
  auto* stack = new QVBoxLayout(charts);
  stack->setContentsMargins(0, 0, 0, 0);
  // The pipe-server traffic between CPUs: row b the reporting CPU ("to
  // CPU"), its bars the other CPUs ("from CPU").
  OC_Chart_OSS3D = new TKavoBars3D(charts, "OC_Chart_OSS3D", 16, 16, "Series_OSS");
  OC_Chart_OSS2D = NewChart(charts, "OC_Chart_OSS2D", &title2d_);
  OC_Chart_OSS2D->xAxis->setLabel("CPU");
  // The CPUs stand at 0 to 15, and the extra 0.6 on either side leaves room for the outer halves
  // of the first and last bars.
  OC_Chart_OSS2D->xAxis->setRange(-0.6, 15.6);
  Series_OSSCpuInfo = std::make_unique<TKavoBarSeries>(OC_Chart_OSS2D, "Series_OSSCpuInfo", 16);
  OC_Chart_Misc = NewChart(charts, "OC_Chart_Misc", &titleMisc_);
  OC_Chart_Misc->xAxis->setLabel("CPU");
  OC_Chart_Misc->xAxis->setRange(-0.6, 15.6);
  OC_Chart_Misc->legend->setVisible(true);
  const QColor miscColors[4] = {QColor(255, 0, 0), QColor(0, 128, 0), QColor(255, 255, 0), QColor(0, 0, 255)};
  for (int k = 0; k < 4; ++k) {
    Series_OSSMisc[size_t(k)] =
        std::make_unique<TKavoBarSeries>(OC_Chart_Misc, QString("Series_OSSMisc%1").arg(k + 1), 16);
    // The four series stand at -0.3, -0.1, 0.1 and 0.3 around the CPU's place. With a width of
    // 0.18 a group reaches from -0.39 to 0.39, so it stays clear of the next CPU's group.
    Series_OSSMisc[size_t(k)]->SetLayout(-0.3 + 0.2 * k, 0.18);
    // The colours live on in these properties: Display_OC_Misc reads them back for each point, so
    // they must be set before the first drawing at the end of this method.
    OC_Chart_Misc->setProperty(QString("kavoColor%1").arg(k + 1).toLatin1(), miscColors[k].name());
  }
  // All three charts share one layout with equal stretch. ShowChart keeps just one visible, and as
  // a layout gives hidden widgets no room, that one fills the place.
  for (QWidget* c : std::initializer_list<QWidget*>{OC_Chart_OSS3D, OC_Chart_OSS2D, OC_Chart_Misc})
    stack->addWidget(c, 1);
  row->addWidget(charts, 1);
  // The 21 selectors in one column, close together, so that each keeps the
  // height its caption needs at the first-use size.
  row->setContentsMargins(2, 2, 2, 2);
  auto* sel = new QVBoxLayout;
  sel->setSpacing(1);
  // Makes one selector and appends it to its group's list. The click handler keeps a reference to
  // that list, so a list passed here must be a member that lives as long as the screen, not a
  // local.
  auto group = [&](std::vector<QAbstractButton*>& list, const char* caption, void (TKavoOssScreen::*click)()) {
    auto* b = new QPushButton(caption, OCH_Page);
    b->setObjectName(ButtonName("OC_SpeedButton_", caption));
    b->setCheckable(true);
    b->setAutoExclusive(false);
    connect(b, &QPushButton::clicked, this, [this, b, &list, click] {
      // Auto-exclusion is off because the three groups share one parent and Qt would treat them as
      // a single group. This loop does the work per group. A click on the button already down
      // first unchecks it, and the loop checks it again, so a group can't lose its selection.
      for (QAbstractButton* o : list) o->setChecked(o == b);
      (this->*click)();
    });
    list.push_back(b);
    sel->addWidget(b);
  };
  // One button per table entry, in table order, makes the index from Down valid as the table
  // index.
  for (const Sel3D& s : k3D) group(OC_Buttons3D, s.Caption, &TKavoOssScreen::OC_SpeedButton_3DClick);
  sel->addSpacing(4);
  for (const Sel2D& s : k2D) group(OC_Buttons2D, s.Caption, &TKavoOssScreen::OC_SpeedButton_2DClick);
  sel->addSpacing(4);
  for (const SelMisc& s : kMisc) group(OC_ButtonsMisc, s.Caption, &TKavoOssScreen::OC_SpeedButton_MiscClick);
  for (const char* s : kMiscSpare) group(OC_ButtonsMisc, s, &TKavoOssScreen::OC_SpeedButton_MiscClick);
  sel->addStretch(1);
  row->addLayout(sel);
  // Each group starts with its first entry. setChecked does not emit clicked, so nothing is drawn
  // yet, at a time when the panel and the name-server chart do not exist.
  OC_Buttons3D[0]->setChecked(true);
  OC_Buttons2D[0]->setChecked(true);
  OC_ButtonsMisc[0]->setChecked(true);
  // The detail panel of a press on the map.
  OC_Panel_Hint = new QFrame(OCH_Page);
  OC_Panel_Hint->setObjectName("OC_Panel_Hint");
  OC_Panel_Hint->setFrameShape(QFrame::Panel);
  OC_Panel_Hint->setAutoFillBackground(true);
  auto* hl = new QVBoxLayout(OC_Panel_Hint);
  hl->setContentsMargins(4, 4, 4, 4);
  OC_Panel_HintInfo = new QLabel("Missed", OC_Panel_Hint);
  OC_Panel_HintInfo->setObjectName("OC_Panel_HintInfo");
  // Plain text keeps the label from interpreting its content as markup.
  OC_Panel_HintInfo->setTextFormat(Qt::PlainText);
  OC_Panel_HintInfo->setAutoFillBackground(true);
  hl->addWidget(OC_Panel_HintInfo);
  OC_Panel_Hint->hide();
  // Used here to give the new panel its resting colours and the text "Missed". Both the panel and
  // its label must exist by now.
  OC_Chart_OSS3DMouseUp();
  // Name Server Charts.
  OCN_Page = new QWidget;
  OCN_Page->setObjectName("OSS_OCN_Page");
  auto* nrow = new QHBoxLayout(OCN_Page);
  auto* left = new QVBoxLayout;
  OCN_Chart_Misc = NewChart(OCN_Page, "OCN_Chart_Misc", &titleOcn_);
  OCN_Chart_Misc->legend->setVisible(true);
  const char* firstTitles[3] = {"First", "Second", "Third"};
  const QColor ocnColors[3] = {QColor(255, 0, 0), QColor(0, 128, 0), QColor(0, 0, 255)};
  for (int k = 0; k < 3; ++k) {
    // The plot owns its bars, so Series_OCN holds plain pointers that must not be deleted. The
    // width of 0.25 goes with the 0.27 step between the series in Display_OCN_Chart; a wider bar
    // would overlap its neighbour.
    auto* b = new QCPBars(OCN_Chart_Misc->xAxis, OCN_Chart_Misc->yAxis);
    b->setName(firstTitles[k]);
    b->setWidth(0.25);
    b->setBrush(ocnColors[k]);
    b->setPen(QPen(ocnColors[k].darker(140)));
    Series_OCN[size_t(k)] = b;
  }
  OCN_RzPanel_Sorted = new QLabel(OCN_Page);
  OCN_RzPanel_Sorted->setObjectName("OCN_RzPanel_Sorted");
  OCN_RzPanel_Sorted->setTextFormat(Qt::PlainText);
  left->addWidget(OCN_Chart_Misc, 1);
  left->addWidget(OCN_RzPanel_Sorted);
  nrow->addLayout(left, 1);
  auto* nsel = new QVBoxLayout;
  for (const SelOcn& s : kOcn) {
    auto* b = new QPushButton(s.Caption, OCN_Page);
    b->setObjectName(ButtonName("OCN_SpeedButton_", s.Caption));
    b->setCheckable(true);
    // The same exclusive choice as in the CPU groups. No request is sent: the new selection is
    // drawn from the figures already in the name-server grid.
    connect(b, &QPushButton::clicked, this, [this, b] {
      for (QAbstractButton* o : OCN_Buttons) o->setChecked(o == b);
      Display_OCN_Chart();
    });
    OCN_Buttons.push_back(b);
    nsel->addWidget(b);
  }
  nsel->addStretch(1);
  nrow->addLayout(nsel);
  OCN_Buttons[0]->setChecked(true);

  // The mark tips.
  auto tip = [this](QCustomPlot* c) {
    // Without tracking, Qt reports mouse moves just while a button is held, and no tip would
    // appear on plain hovering.
    c->setMouseTracking(true);
    connect(c, &QCustomPlot::mouseMove, this, [this, c](QMouseEvent* e) {
      QString t;
      const double x = c->xAxis->pixelToCoord(e->position().x());
      if (c == OC_Chart_OSS3D->Flat()) {
        // A cell of the flat map is centred on whole numbers, so rounding finds it: a mouse at 3.4
        // across and 7.6 up is over other CPU 3 and reporting CPU 8. Values below 1 have no colour
        // in the map and get no tip.
        const int i = int(std::lround(x)), b = int(std::lround(c->yAxis->pixelToCoord(e->position().y())));
        if (i >= 0 && i < 16 && b >= 0 && b < 16 && OC_Chart_OSS3D->Value(b, i) >= 1)
          t = OC_ChartTool3DGetText(LB_IntToStr(qint64(OC_Chart_OSS3D->Value(b, i))));
      } else if (auto* bars = qobject_cast<QCPBars*>(c->plottableAt(e->position(), true))) {
        auto it = bars->data()->findBegin(x - 0.5);
        if (it != bars->data()->constEnd()) {
          const QString v = LB_IntToStr(qint64(it->value));
          if (c == OC_Chart_OSS2D) {
            t = OC_ChartTool2DGetText(v);
          } else if (c == OC_Chart_Misc) {
            // The value gets the label of its series: a "Direct Writes" bar of 42 reads "File
            // System Direct Writes = 42". With a spare button down no title is looked up, and the
            // bare value is the mark.
            const int sel = Down(OC_ButtonsMisc);
            QString mark = v;
            for (int k = 0; k < 4; ++k)
              if (sel >= 0 && sel < 4 && bars->name() == kMisc[sel].S[k].Title) mark = QString(kMisc[sel].S[k].Mark) + v;
            t = OC_ChartTool_MiscGetText(mark);
          } else {
            // The name-server bars stand beside their tick, at up to 0.27 from it, so the key is
            // rounded to reach the name: 2.27 belongs to the tick at 2.
            auto* ticker = dynamic_cast<QCPAxisTickerText*>(c->xAxis->ticker().data());
            const QString name = ticker ? ticker->ticks().value(std::round(it->key)) : QString();
            t = OCN_MarksTipToolGetText(name + " " + v);
          }
        }
      }
      // Plain text: a name server's name is the monitored system's.
      if (t.isEmpty())
        QToolTip::hideText();
      else
        QToolTip::showText(e->globalPosition().toPoint(), Qt::convertFromPlainText(t), c);
      c->setProperty("kavoTip", t);
    });
  };
  // The pipe-server chart is not in this list because its flat map may not exist yet; wire_pipes
  // adds the tip for it.
  for (QCustomPlot* c : {OC_Chart_OSS2D, OC_Chart_Misc, OCN_Chart_Misc}) tip(c);
  // The pipe-server chart's drawing (the 3D view, or the flat map) is made
  // when the chart first shows; its presses, picks and tips go with it.
  auto wire_pipes = [this, tip] {
    // The two drawings report a press differently. The flat map gives just a position, from which
    // OC_Chart_OSS3DMouseDown works out the cell itself; the 3D view names the bar in a separate
    // BarClicked signal.
    if (QCustomPlot* flat = OC_Chart_OSS3D->Flat()) {
      connect(flat, &QCustomPlot::mousePress, this,
              [this](QMouseEvent* e) { OC_Chart_OSS3DMouseDown(e->button(), e->position()); });
      connect(flat, &QCustomPlot::mouseRelease, this, [this](QMouseEvent*) { OC_Chart_OSS3DMouseUp(); });
    } else {
      // The 3D view: the press, then the bar it picks while the button is held.
      connect(OC_Chart_OSS3D, &TKavoChart3D::Pressed, this, &TKavoOssScreen::OC_Chart_OSS3DMouseDown);
      connect(OC_Chart_OSS3D, &TKavoBars3D::BarClicked, this,
              [this](int b, int i, double) { OC_Chart_OSS3DClickSeries(b, i); });
      connect(OC_Chart_OSS3D, &TKavoChart3D::Released, this, [this] { OC_Chart_OSS3DMouseUp(); });
      // The mark tip of the bar the mouse rests on.
      connect(OC_Chart_OSS3D, &TKavoBars3D::BarHovered, this, [this](int b, int, double v) {
        // A negative b means that the mouse rests on no bar, and the empty text then hides the
        // tip.
        const QString t = b < 0 ? QString() : OC_ChartTool3DGetText(LB_IntToStr(qint64(v)));
        if (t.isEmpty())
          QToolTip::hideText();
        else
          QToolTip::showText(QCursor::pos(), Qt::convertFromPlainText(t), OC_Chart_OSS3D);
        OC_Chart_OSS3D->setProperty("kavoTip", t);
      });
    }
    if (QCustomPlot* flat = OC_Chart_OSS3D->Flat()) tip(flat);
  };
  // If the drawing was already made, its signal has passed and waiting for it would leave the
  // chart without presses and tips, so the wiring is then done at once.
  if (OC_Chart_OSS3D->Made())
    wire_pipes();
  else
    connect(OC_Chart_OSS3D, &TKavoChart3D::DrawingMade, this, wire_pipes);
  ShowChart(0);
  // The first drawing gives each chart its titles, axes and published properties before any reply
  // has come. It needs the checked buttons and the colour properties set above.
  for (int cpu = 0; cpu < 16; ++cpu) {
    Display_OC_OSS3D(cpu);
    Display_OC_OSS2D(cpu);
    Display_OC_Misc(cpu);
  }
  // Works without the name-server grid too: the chart is then empty but has its title, axis and
  // sort line.
  Display_OCN_Chart();
}

// Changes visibility and the published name, not the contents. The callers that select a new
// figure redraw the bars themselves.
void TKavoOssScreen::ShowChart(int which) {
  visible_ = which;
  OC_Chart_OSS3D->setVisible(which == 0);
  OC_Chart_OSS2D->setVisible(which == 1);
  OC_Chart_Misc->setVisible(which == 2);
  OCH_Page->setProperty("kavoVisibleChart", which == 0 ? "OC_Chart_OSS3D" : which == 1 ? "OC_Chart_OSS2D" : "OC_Chart_Misc");
}
// ------------------------------------------------------------ CPU Charts

void TKavoOssScreen::OC_SpeedButton_3DClick() {
  // A new figure changes all the rows, while Display_OC_OSS3D handles a single CPU, hence the loop
  // over the 16.
  ShowChart(0);
  for (int c = 0; c < 16; ++c) Display_OC_OSS3D(c);
}

void TKavoOssScreen::OC_SpeedButton_2DClick() {
  ShowChart(1);
  for (int c = 0; c < 16; ++c) Display_OC_OSS2D(c);
}

void TKavoOssScreen::OC_SpeedButton_MiscClick() {
  ShowChart(2);
  // The spare buttons select nothing: the chart stays as it is.
  if (Down(OC_ButtonsMisc) >= int(std::size(kMisc))) return;
  for (int c = 0; c < 16; ++c) Display_OC_Misc(c);
}

// Draws the row of reporting CPU b from G_OSS_Pipe for the selected figure. With b = 3 and the
// third button down, bar i is G_OSS_Pipe[3][i][2]. Negative counts become 0, and a CPU that is not
// up gets a row of zeros whatever the matrix still holds. Numbers outside 0 to 15 are ignored.
void TKavoOssScreen::Display_OC_OSS3D(int b) {
  if (b < 0 || b > 15) return;
  int sel = Down(OC_Buttons3D);
  if (sel < 0) sel = 0;
  OC_Chart_OSS3D->SetTitle(k3D[sel].Title);
  OC_Chart_OSS3D->SetAxes("from CPU", "to CPU", k3D[sel].Axis);
  OC_Chart_OSS3D->setProperty("kavoAxisTitle", k3D[sel].Axis);
  const bool up = CpuUp(b);
  std::vector<double> row(16, 0.0);
  for (int i = 0; i < 16; ++i)
    row[size_t(i)] = up ? double(std::max(0LL, G_OSS_Pipe[size_t(b)][size_t(i)][size_t(sel)])) : 0;
  // A bar below 1 has no colour (the chart draws none).
  OC_Chart_OSS3D->SetRow(b, row, CpuColor(b));
  Publish3D(b);
}

void TKavoOssScreen::Publish3D(int b) {
  // The bars hold whole counts: published whole (a count of a million or
  // more would otherwise be written with six digits and an exponent).
  QStringList v;
  // The property names carry two digits, so CPU 5 is published as kavoSeries_OSS05, with its 16
  // values joined by commas. The values are read back from the chart, so SetRow must come first.
  for (int i = 0; i < 16; ++i) v << QString::number(qlonglong(OC_Chart_OSS3D->Value(b, i)));
  OC_Chart_OSS3D->setProperty(QString("kavoSeries_OSS%1").arg(b, 2, 10, QChar('0')).toLatin1(), v.join(','));
  OC_Chart_OSS3D->setProperty(QString("kavoColorSeries_OSS%1").arg(b, 2, 10, QChar('0')).toLatin1(),
                              CpuColor(b).name());
}

// Draws CPU a's single bar from its stored record. The value stays 0 when no figure is selected or
// the CPU is not up, so figures left in the record do not show for a CPU that is down.
void TKavoOssScreen::Display_OC_OSS2D(int a) {
  if (a < 0 || a > 15) return;
  const int sel = Down(OC_Buttons2D);
  long long v = 0;
  if (sel >= 0) {
    SetTitles(OC_Chart_OSS2D, title2d_, k2D[sel].Title, k2D[sel].Axis);
    if (CpuUp(a)) v = ChartValue(std_.G_CpuData[size_t(a)].Oss_Cpu, k2D[sel].Field);
  }
  Series_OSSCpuInfo->SetPoint(a, double(v), CpuColor(a));
  // The axis is shared, so it is worked out from all 16 bars and not just the changed one. It can
  // shrink again when the CPU with the highest bar drops to 0.
  double top = 0;
  for (int i = 0; i < 16; ++i) top = std::max(top, Series_OSSCpuInfo->Y(i));
  AutoAxis(OC_Chart_OSS2D, top);
  KavoReplot(OC_Chart_OSS2D);
}

// Draws CPU a's group of four bars. The title and the legend follow the selection just when the
// CPU is up; for one that is down, the points are set to 0 and the texts left alone.
void TKavoOssScreen::Display_OC_Misc(int a) {
  if (a < 0 || a > 15) return;
  const int sel = Down(OC_ButtonsMisc);
  const bool up = CpuUp(a);
  if (up && sel >= 0 && sel < int(std::size(kMisc))) {
    const SelMisc& m = kMisc[sel];
    // The entries of kMisc have no axis text, so the present label is handed back to SetTitles,
    // which leaves it unchanged.
    SetTitles(OC_Chart_Misc, titleMisc_, m.Title, OC_Chart_Misc->yAxis->label());
    for (int k = 0; k < 4; ++k) {
      TKavoBarSeries& s = *Series_OSSMisc[size_t(k)];
      const MiscSeries& ms = m.S[k];
      const QColor c(OC_Chart_Misc->property(QString("kavoColor%1").arg(k + 1).toLatin1()).toString());
      // An unused slot loses its title and its legend entry, and its point is set to 0. Otherwise
      // the bars of the earlier selection would stay and also stretch the axis worked out below.
      s.SetTitle(ms.Title ? ms.Title : "");
      s.SetInLegend(ms.Title != nullptr);
      s.SetPoint(a, ms.Title ? double(ChartValue(std_.G_CpuData[size_t(a)].Oss_Cpu, ms.Field)) : 0, c);
    }
  } else {
    for (auto& s : Series_OSSMisc) s->SetPoint(a, 0, QColor(OC_Chart_Misc->property("kavoColor1").toString()));
  }
  double top = 0;
  for (auto& s : Series_OSSMisc)
    for (int i = 0; i < 16; ++i) top = std::max(top, s->Y(i));
  AutoAxis(OC_Chart_Misc, top);
  KavoReplot(OC_Chart_Misc);
}

// Shows the detail panel near a left press. In the flat map the cell is looked up first, so the
// panel already has its text; in the 3D view it opens with "Missed" and OC_Chart_OSS3DClickSeries
// replaces that once the bar is picked. A press beside the bars leaves "Missed" standing.
void TKavoOssScreen::OC_Chart_OSS3DMouseDown(Qt::MouseButton button, const QPointF& pos) {
  if (button != Qt::LeftButton) return;
  QWidget* drawing = OC_Chart_OSS3D->Drawing();
  if (QCustomPlot* flat = OC_Chart_OSS3D->Flat()) {
    flat->setToolTipDuration(0);
    const int i = int(std::lround(flat->xAxis->pixelToCoord(pos.x())));
    const int b = int(std::lround(flat->yAxis->pixelToCoord(pos.y())));
    if (i >= 0 && i < 16 && b >= 0 && b < 16 && OC_Chart_OSS3D->Value(b, i) >= 1) OC_Chart_OSS3DClickSeries(b, i);
  }
  // The press is in the drawing's coordinates, but the panel is a child of OCH_Page and is placed
  // in the page's.
  const QPoint at = drawing->mapTo(OCH_Page, pos.toPoint());
  OC_Panel_Hint->adjustSize();
  // The size must be settled before this step, as the panel is kept inside the page's right edge
  // and 4 pixels above the press. On a page 800 wide, a panel of 200 by 30 pressed at 700, 100
  // goes to 600, 66. Near the top it stops at 0.
  OC_Panel_Hint->move(std::max(0, std::min(at.x(), OCH_Page->width() - OC_Panel_Hint->width())),
                      std::max(0, at.y() - OC_Panel_Hint->height() - 4));
  OC_Panel_Hint->show();
  OC_Panel_Hint->raise();
}

// Row b is the receiving side in the text and i the sending one: b = 3 and i = 12 reads as from
// CPU 12 to CPU 3. The order of the arguments is thus the reverse of the order shown.
void TKavoOssScreen::OC_Chart_OSS3DClickSeries(int b, int i) {
  if (b < 0 || b > 15 || i < 0 || i > 15) return;
  // The reporting CPU's colour and the pair's value.
  const QColor c = CpuColor(b);
  QPalette p = OC_Panel_Hint->palette();
  p.setColor(QPalette::Window, c);
  OC_Panel_Hint->setPalette(p);
  OC_Panel_HintInfo->setText(" From CPU " + TwoDigits(i) + " To CPU " + TwoDigits(b) + " reported : " +
                             LB_IntToStr(qint64(OC_Chart_OSS3D->Value(b, i))));
  OC_Panel_Hint->setProperty("kavoBack", c.name());
  // In the 3D view the panel is already showing with the shorter "Missed", so it has to be fitted
  // to the new text here.
  OC_Panel_Hint->adjustSize();
}

// Hides the panel and puts back its resting state. The text must return to "Missed" here, because
// the next press sets it just when it hits a bar; otherwise the earlier pair would show again.
void TKavoOssScreen::OC_Chart_OSS3DMouseUp() {
  OC_Panel_Hint->hide();
  // With -1, Qt's default, the display time of a tip again depends on the length of its text.
  if (QCustomPlot* flat = OC_Chart_OSS3D->Flat()) flat->setToolTipDuration(-1);
  QPalette p = OC_Panel_Hint->palette();
  p.setColor(QPalette::Window, Q(clBtnHighlight));
  OC_Panel_Hint->setPalette(p);
  QPalette q = OC_Panel_HintInfo->palette();
  q.setColor(QPalette::Window, QColor(255, 255, 225));  // the pop-up colour
  OC_Panel_HintInfo->setPalette(q);
  OC_Panel_Hint->setProperty("kavoBack", Q(clBtnHighlight).name());
  OC_Panel_HintInfo->setText("Missed");
}

QString TKavoOssScreen::OC_ChartTool3DGetText(const QString& mark) const {
  // Just the first line of the title goes into the tip, so a title of several lines does not break
  // the sentence.
  return OC_Chart_OSS3D->property("kavoTitle").toString().section('\n', 0, 0).trimmed() + " from this cpu = " + mark +
         "\r\n\r\nLeft-click on Chart Bar to display detail\r\nRight-click on background to send to Clipboard";
}

QString TKavoOssScreen::OC_ChartTool2DGetText(const QString& mark) const {
  return OC_Chart_OSS2D->property("kavoTitle").toString().section('\n', 0, 0).trimmed() + " for this cpu = " + mark +
         "\r\n\r\nRight-click on background to send to Clipboard";
}

QString TKavoOssScreen::OC_ChartTool_MiscGetText(const QString& mark) const {
  // Unlike the other two tips this one takes no title, as the mark already comes with its series'
  // label.
  return mark + "\r\n\r\nRight-click on background to send to Clipboard";
}

// ------------------------------------------------------------ Name Server Charts

void TKavoOssScreen::Display_OCN_Chart() {
  int sel = Down(OCN_Buttons);
  if (sel < 0) sel = 0;
  const SelOcn& s = kOcn[sel];
  // The points are added one by one below, so the old ones must go first. A series that the new
  // selection does not use stays empty and adds nothing to the axis.
  for (QCPBars* b : Series_OCN) b->data()->clear();
  QSharedPointer<QCPAxisTickerText> ticker(new QCPAxisTickerText);
  QStringList names;
  std::array<QStringList, 3> values;
  TFrKavoGrid* f = Frame("ON");
  QString sorted = "Process Name";
  if (f) {
    TKavoGrid* g = f->Grid;
    g->Repaint();
    // With no sort column set, the column shown first is named instead. Line breaks in its header
    // become blanks, so that the sentence below the chart stays on one line.
    const int sc = g->GetSortColumn() >= 0 ? g->GetSortColumn() : g->OrigCol(0);
    sorted = g->GetColHeader(sc).replace('\r', ' ').replace('\n', ' ').simplified();
    int x = 0;
    for (int r = 1; r < g->RowCount(); ++r) {
      // Here x counts just the rows that are drawn, so hidden rows and rows without a name leave
      // no gap between the bars.
      if (g->RowIsHidden(r)) continue;
      const QString name = g->GetCellSetPri(0, r).trimmed();
      if (name.isEmpty()) continue;
      ticker->addTick(x, name);
      names << name;
      for (int k = 0; k < 3; ++k) {
        if (s.S[k].Col < 0) continue;
        const int v = LB_StrCommaToInt(g->GetCellSetPri(s.S[k].Col, r), 1000);
        // The third name drawn has x = 2, and its bars stand at 1.73, 2 and 2.27.
        Series_OCN[size_t(k)]->addData(x + (k - 1) * 0.27, v);
        values[size_t(k)] << QString::number(v);
      }
      ++x;
    }
  }
  OCN_RzPanel_Sorted->setText("Chart is sorted by the " + sorted + " Column on the Name Server screen");
  OCN_Chart_Misc->xAxis->setTicker(ticker);
  // Five names give a range from -0.6 to 4.6. With none, the count is taken as 1, which keeps the
  // range valid at -0.6 to 0.6.
  OCN_Chart_Misc->xAxis->setRange(-0.6, std::max(1, int(names.size())) - 0.4);
  SetTitles(OCN_Chart_Misc, titleOcn_, s.Title, s.Axis);
  const bool busy = sel == 0;
  OCN_Chart_Misc->legend->setVisible(!busy);
  OCN_Chart_Misc->setProperty("kavoLegend", !busy);
  double top = 0;
  for (int k = 0; k < 3; ++k) {
    QCPBars* b = Series_OCN[size_t(k)];
    // The legend is brought in line on each drawing; QCustomPlot ignores adding an entry that is
    // there or removing one that is not.
    const bool used = s.S[k].Col >= 0;
    b->setVisible(used);
    if (used) {
      b->setName(s.S[k].Title);
      b->addToLegend();
    } else {
      b->removeFromLegend();
    }
    for (auto it = b->data()->constBegin(); it != b->data()->constEnd(); ++it) top = std::max(top, it->value);
    const QString n = QString("Series_OCN_%1").arg(k + 1);
    OCN_Chart_Misc->setProperty(("kavo" + n).toLatin1(), used ? values[size_t(k)].join(',') : QString());
    OCN_Chart_Misc->setProperty(("kavoTitle" + n).toLatin1(), used ? QString(s.S[k].Title) : QString());
  }
  OCN_Chart_Misc->setProperty("kavoLabels", names.join(','));
  if (busy) {
    // A percentage is shown on the full scale, so that bars can be compared between two drawings.
    OCN_Chart_Misc->yAxis->setRange(0, 100);
    OCN_Chart_Misc->setProperty("kavoAxisAuto", false);
  } else {
    AutoAxis(OCN_Chart_Misc, top);
  }
  // Read after both branches, so that it publishes the axis really in use.
  OCN_Chart_Misc->setProperty("kavoAxisMax", OCN_Chart_Misc->yAxis->range().upper);
  KavoReplot(OCN_Chart_Misc);
}

QString TKavoOssScreen::OCN_MarksTipToolGetText(const QString& mark) const {
  // Turns "name value" into "name = value" at the first blank, so a name in front of it must have
  // no blank of its own. A mark without a blank is used as it is.
  QString m = mark;
  const int blank = int(m.indexOf(' '));
  if (blank >= 0) m.replace(blank, 1, " = ");
  return "Name Server " + m + "\r\n\r\nRight-click on background to send to Clipboard";
}
