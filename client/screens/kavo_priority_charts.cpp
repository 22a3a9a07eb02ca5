// The priority charts of the CPUs tab (pages 11 "Charts 1" and 12 "Charts 2").
#include "client/screens/kavo_priority_charts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <qcustomplot.h>

#include "client/screens/kavo_chart3d.h"
#include "client/screens/kavo_chart_replot.h"
#include "client/screens/kavo_screen_fields.h"

using namespace kavo_screens;

namespace {

// Two digits with a leading zero, so 7 gives "07". The object names, the property names and the
// request keys are all built with it, so a change of format changes them too.
QString NN(int n) { return QString::asprintf("%02d", n); }

// A sunken, right-aligned field for a figure. Plain text is set so that Qt does not take the
// content for markup. The parent owns the label.
QLabel* Cell(QWidget* parent, const QString& name, const QString& text = QString()) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  l->setTextFormat(Qt::PlainText);
  l->setFrameShape(QFrame::Panel);
  l->setFrameShadow(QFrame::Sunken);
  l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return l;
}

// Makes a hidden text box that floats over the charts: it is put in no layout, and the click
// handlers size, move and raise it. The filled background keeps the chart from showing through the
// words.
QLabel* HintPanel(QWidget* parent, const char* name) {
  auto* l = new QLabel(parent);
  l->setObjectName(name);
  l->setTextFormat(Qt::PlainText);
  l->setWordWrap(true);
  l->setAutoFillBackground(true);
  l->setFrameShape(QFrame::Box);
  l->setMargin(4);
  UT_Set_PopupColor(l);
  l->hide();
  return l;
}

// A key slot of the CPU's, the same for every series of the chart.
QString SlotKey(int cpu) { return "CPB" + NN(cpu); }

}  // namespace

// Builds the widgets of both pages and their starting state; nothing is connected here, that is
// left to TKavoPriorityChartsScreen::Wire. The two pages are made without a parent, so until they
// are put into another widget this object has to delete them.
TFrCpb::TFrCpb(QObject* parent) : QObject(parent) {
  // ---------------------------------------------------------------- Charts 1
  CPB_TabSheet_Charts1 = new QWidget;
  CPB_TabSheet_Charts1->setObjectName("FrCpus_CPB1");
  auto* h = new QHBoxLayout(CPB_TabSheet_Charts1);
  CPB_RzGroupBox_1 = new QGroupBox("CPU Busy with Processes Priority 150 and above", CPB_TabSheet_Charts1);
  CPB_RzGroupBox_1->setObjectName("CPB_RzGroupBox_1");
  auto* gv = new QVBoxLayout(CPB_RzGroupBox_1);
  auto* spin_row = new QHBoxLayout;
  spin_row->addWidget(new QLabel("Priority", CPB_RzGroupBox_1));
  CPB_RzSpinEdit_Pri = new QSpinBox(CPB_RzGroupBox_1);
  CPB_RzSpinEdit_Pri->setObjectName("CPB_RzSpinEdit_Pri");
  // Starting at 1 matches Display_CPB, which adds up priorities 1 to 255 and leaves out 0.
  CPB_RzSpinEdit_Pri->setRange(1, 255);
  // No handler is connected yet, so the group box title above has to name the same 150 itself.
  // Later changes go through CPB_RzSpinEdit_PriChange, which writes the title again.
  CPB_RzSpinEdit_Pri->setValue(150);
  spin_row->addWidget(CPB_RzSpinEdit_Pri);
  spin_row->addStretch(1);
  gv->addLayout(spin_row);
  CPB_Chart_HiLo = new QCustomPlot(CPB_RzGroupBox_1);
  CPB_Chart_HiLo->setObjectName("CPB_Chart_HiLo");
  // CPUs stand at 0 to 15; the extra 0.6 on each side leaves room for half a bar at the edges.
  CPB_Chart_HiLo->xAxis->setRange(-0.6, 15.6);
  CPB_Chart_HiLo->yAxis->setRange(0, 100);
  CPB_Chart_HiLo->xAxis->setLabel("CPU");
  CPB_Chart_HiLo->yAxis->setLabel("Percent Busy");
  {
    QSharedPointer<QCPAxisTickerFixed> t(new QCPAxisTickerFixed);
    // A tick at each whole number, so that each CPU has its own label whatever the width of the
    // chart.
    t->setTickStep(1);
    CPB_Chart_HiLo->xAxis->setTicker(t);
  }
  CPB_Series_Hi = std::make_unique<TKavoBarSeries>(CPB_Chart_HiLo, "CPB_Series_Hi", 16);
  CPB_Series_Lo = std::make_unique<TKavoBarSeries>(CPB_Chart_HiLo, "CPB_Series_Lo", 16);
  // Stacks the low part on the high part of the same CPU, so the height of both together is the
  // CPU's total. With 30 percent high and 20 percent low the column ends at 50.
  for (int c = 0; c < 16; ++c) CPB_Series_Lo->Bars(c)->moveAbove(CPB_Series_Hi->Bars(c));
  CPB_Chart_HiLo->setMinimumHeight(160);
  gv->addWidget(CPB_Chart_HiLo, 1);
  h->addWidget(CPB_RzGroupBox_1, 1);

  auto* right = new QWidget(CPB_TabSheet_Charts1);
  auto* rv = new QVBoxLayout(right);
  rv->setContentsMargins(0, 0, 0, 0);
  auto* scale = new QHBoxLayout;
  CPB_RadioButton_0_100 = new QRadioButton("Scale 0-100", right);
  CPB_RadioButton_0_100->setObjectName("CPB_RadioButton_0_100");
  CPB_RadioButton_0_MAX = new QRadioButton("Scale 0-MAX", right);
  CPB_RadioButton_0_MAX->setObjectName("CPB_RadioButton_0_MAX");
  CPB_RadioButton_0_MAX->setChecked(true);
  CPB_Gauge_CpuPri = new QProgressBar(right);
  CPB_Gauge_CpuPri->setObjectName("CPB_Gauge_CpuPri");
  CPB_Gauge_CpuPri->setRange(0, 100);
  CPB_Gauge_CpuPri->setValue(0);
  scale->addWidget(CPB_RadioButton_0_100);
  scale->addWidget(CPB_RadioButton_0_MAX);
  scale->addWidget(CPB_Gauge_CpuPri, 1);
  rv->addLayout(scale);
  auto* cpus = new QGridLayout;
  cpus->setSpacing(1);
  for (int c = 0; c < 16; ++c) {
    auto* r = new QRadioButton(right);
    r->setObjectName("CPB_RadioButton_ProcPri" + NN(c));
    // The CPU number is kept on the widget as well, although the handlers get theirs from the
    // index captured in Wire.
    r->setProperty("Tag", c);
    auto* l = new QLabel(QString::number(c), right);
    l->setObjectName("CPB_Label_ProcPri" + NN(c));
    l->setAlignment(Qt::AlignCenter);
    CPB_RadioButton_ProcPri[size_t(c)] = r;
    CPB_Label_ProcPri[size_t(c)] = l;
    cpus->addWidget(l, 0, c, Qt::AlignCenter);
    cpus->addWidget(r, 1, c, Qt::AlignCenter);
  }
  CPB_RadioButton_ProcPri[0]->setChecked(true);
  rv->addLayout(cpus);
  CPB_Chart_ProcPri = new QCustomPlot(right);
  CPB_Chart_ProcPri->setObjectName("CPB_Chart_ProcPri");
  CPB_Chart_ProcPri->xAxis->setLabel("Percent of CPU");
  CPB_Chart_ProcPri->yAxis->setLabel("Process Priority");
  // Priorities run from 0 to 255; one more on each side keeps the outermost bars off the frame.
  CPB_Chart_ProcPri->yAxis->setRange(-1, 256);
  CPB_Chart_ProcPri->xAxis->setRange(0, 100);
  // 256 bars, one for each priority. Giving the y axis as the key axis lays them on their side:
  // priority goes up and percent goes to the right.
  CPB_Series_ProcPri = std::make_unique<TKavoBarSeries>(CPB_Chart_ProcPri, "CPB_Series_ProcPri", 256,
                                                        CPB_Chart_ProcPri->yAxis, CPB_Chart_ProcPri->xAxis);
  CPB_Series_ProcPri->SetLayout(0, 0.9);
  CPB_Chart_ProcPri->setMinimumHeight(160);
  rv->addWidget(CPB_Chart_ProcPri, 1);
  h->addWidget(right, 1);

  // The detail of one priority, over the per-priority chart.
  CPB_Panel_Pri = new QFrame(CPB_TabSheet_Charts1);
  CPB_Panel_Pri->setObjectName("CPB_Panel_Pri");
  static_cast<QFrame*>(CPB_Panel_Pri)->setFrameShape(QFrame::Box);
  CPB_Panel_Pri->setAutoFillBackground(true);
  auto* pg = new QGridLayout(CPB_Panel_Pri);
  pg->setSpacing(1);
  const char* titles[5] = {"Priority\nRange", "Percent\nof CPU", "Process\nCount", "Ready\nList", "Page\nFault"};
  const char* cols[5] = {"_Pri", "_Pct", "_Count", "_Ready", "_Fault"};
  // The rows stand for the priorities above the one clicked, that one itself and those below it,
  // in the order in which Display_ProcPriDetail fills them.
  const char* rows[3] = {"CPB_Panel_Pri_Hi", "CPB_Panel_Pri_At", "CPB_Panel_Pri_Lo"};
  for (int k = 0; k < 5; ++k) {
    auto* t = new QLabel(titles[k], CPB_Panel_Pri);
    t->setAlignment(Qt::AlignCenter);
    pg->addWidget(t, 0, k + 1);
  }
  pg->addWidget(Cell(CPB_Panel_Pri, "CPB_Panel_Pri_Top", "255"), 1, 0);
  pg->addWidget(Cell(CPB_Panel_Pri, "CPB_Panel_Pri_Bottom", "1"), 3, 0);
  // Row 0 of the grid holds the titles and column 0 the two end marks, hence the + 1 on both
  // places. The names join row and column, such as "CPB_Panel_Pri_Hi_Pct".
  for (int r = 0; r < 3; ++r)
    for (int k = 0; k < 5; ++k) {
      QLabel* l = Cell(CPB_Panel_Pri, QString(rows[r]) + cols[k]);
      CPB_Panel_Pri_Cell[size_t(r)][size_t(k)] = l;
      pg->addWidget(l, r + 1, k + 1);
    }
  CPB_Panel_Pri->hide();
  CPB_RzPanel_Hint = HintPanel(CPB_TabSheet_Charts1, "CPB_RzPanel_Hint");

  // ---------------------------------------------------------------- Charts 2
  CPB_TabSheet_Charts2 = new QWidget;
  CPB_TabSheet_Charts2->setObjectName("FrCpus_CPB2");
  auto* v2 = new QVBoxLayout(CPB_TabSheet_Charts2);
  auto* charts = new QHBoxLayout;
  CPB_Chart_All = new TKavoSurface3D(CPB_TabSheet_Charts2, "CPB_Chart_All", 16, "CPB_Series_All");
  // Each CPU's ridge lies at CPU - 0.3 to CPU + 0.3: the depth axis holds them all.
  CPB_Chart_All->SetAxes("Priority", "Busy at and above", "CPU", 1, 255, 100, -0.5, 15.5);
  charts->addWidget(CPB_Chart_All, 1);
  CPB_Chart_All_2D = new QCustomPlot(CPB_TabSheet_Charts2);
  CPB_Chart_All_2D->setObjectName("CPB_Chart_All_2D");
  CPB_Chart_All_2D->xAxis->setLabel("Priority");
  CPB_Chart_All_2D->yAxis->setLabel("Percent Busy at and above");
  CPB_Chart_All_2D->xAxis->setRange(0, 256);
  CPB_Chart_All_2D->yAxis->setRange(0, 100);
  // Graph c is CPU c for good: the plot owns the graphs, and a CPU that is not shown has its graph
  // emptied, not removed, so the pointers kept here stay valid.
  for (int c = 0; c < 16; ++c) {
    QCPGraph* g = CPB_Chart_All_2D->addGraph();
    g->setName("CPB_Series_2dCpu" + NN(c));
    g->setProperty("Tag", c);
    CPB_Series_2dCpu[size_t(c)] = g;
  }
  charts->addWidget(CPB_Chart_All_2D, 1);
  v2->addLayout(charts, 1);
  auto* boxes = new QGridLayout;
  boxes->setSpacing(1);
  CPB_CheckBox_All = new QCheckBox("All", CPB_TabSheet_Charts2);
  CPB_CheckBox_All->setObjectName("CPB_CheckBox_All");
  CPB_CheckBox_All->setChecked(true);
  boxes->addWidget(CPB_CheckBox_All, 1, 0);
  for (int c = 0; c < 16; ++c) {
    auto* b = new QCheckBox(CPB_TabSheet_Charts2);
    b->setObjectName("CPB_CheckBox_" + NN(c));
    b->setProperty("Tag", c);
    // Checked and disabled is the state that goes with "All" being checked above;
    // CPB_CheckBox_AllClick keeps the same pairing. Show_Running_Cpus later hides the boxes of
    // CPUs that are not running.
    b->setChecked(true);
    b->setEnabled(false);
    auto* l = new QLabel(QString::number(c), CPB_TabSheet_Charts2);
    l->setObjectName("CPB_Label_" + NN(c));
    l->setAlignment(Qt::AlignCenter);
    CPB_CheckBox[size_t(c)] = b;
    CPB_Label[size_t(c)] = l;
    boxes->addWidget(l, 0, c + 1, Qt::AlignCenter);
    boxes->addWidget(b, 1, c + 1, Qt::AlignCenter);
  }
  v2->addLayout(boxes);
  CPB_RzPanel_Hint2 = HintPanel(CPB_TabSheet_Charts2, "CPB_RzPanel_Hint2");
  // These two are what the destructor tests, as a page may be deleted by its parent before this
  // object goes.
  page1_ = CPB_TabSheet_Charts1;
  page2_ = CPB_TabSheet_Charts2;
}

TFrCpb::~TFrCpb() {
  // The pages own their charts; the bar series go before them.
  CPB_Series_Hi.reset();
  CPB_Series_Lo.reset();
  CPB_Series_ProcPri.reset();
  // A page already gone gives null and is skipped. One that has been given a parent is left to
  // that parent, so that it is not deleted twice.
  for (QWidget* page : {page1_.data(), page2_.data()})
    if (page && !page->parent()) delete page;
}

// Std is kept as a reference, so the request object must outlive this one. The frame may be null:
// Wire then connects nothing, and the display methods return at once.
TKavoPriorityChartsScreen::TKavoPriorityChartsScreen(TKavoStdRequests& std_requests, TFrCpb* frame, QObject* parent)
    : QObject(parent), Std(std_requests), CPB(frame) {
  Wire();
}

// Uses clicked for buttons and boxes, which Qt emits for the user's clicks and not for setChecked.
// CPB_CheckBox_AllClick can therefore set all sixteen boxes without starting their handlers.
void TKavoPriorityChartsScreen::Wire() {
  if (!CPB) return;
  connect(CPB->CPB_RzSpinEdit_Pri, &QSpinBox::valueChanged, this, [this] { CPB_RzSpinEdit_PriChange(); });
  for (QRadioButton* r : {CPB->CPB_RadioButton_0_100, CPB->CPB_RadioButton_0_MAX})
    connect(r, &QRadioButton::clicked, this, [this] { CPB_RadioButton_0_100Click(); });
  for (int c = 0; c < 16; ++c) {
    connect(CPB->CPB_RadioButton_ProcPri[size_t(c)], &QRadioButton::clicked, this,
            [this, c] { CPB_RadioButton_ProcPriClick(c); });
    connect(CPB->CPB_CheckBox[size_t(c)], &QCheckBox::clicked, this, [this, c] { CPB_CheckBoxClick(c); });
  }
  connect(CPB->CPB_CheckBox_All, &QCheckBox::clicked, this, [this] { CPB_CheckBox_AllClick(); });
  connect(CPB->CPB_Chart_HiLo, &QCustomPlot::plottableClick, this,
          [this](QCPAbstractPlottable* p, int, QMouseEvent* e) {
            if (e->button() != Qt::LeftButton) return;
            // The signal gives the plottable that was hit, not a CPU, so it is looked up among the
            // bars. Both parts of a column lead to the same CPU.
            for (int c = 0; c < 16; ++c)
              if (CPB->CPB_Series_Hi->Bars(c) == p || CPB->CPB_Series_Lo->Bars(c) == p) CPB_Chart_HiLoClickSeries(c);
          });
  // QCustomPlot emits mouseRelease before plottableClick. A click therefore hides the former hint
  // first and then shows the new one, which stays until the button is next released over the
  // chart. The other two charts work the same way.
  connect(CPB->CPB_Chart_HiLo, &QCustomPlot::mouseRelease, this, [this] { CPB_Chart_HiLoMouseUp(); });
  connect(CPB->CPB_Chart_ProcPri, &QCustomPlot::plottableClick, this,
          [this](QCPAbstractPlottable* p, int, QMouseEvent* e) {
            if (e->button() != Qt::LeftButton) return;
            // The bar's index is the priority itself, from 0 to 255.
            for (int k = 0; k < 256; ++k)
              if (CPB->CPB_Series_ProcPri->Bars(k) == p) CPB_Chart_ProcPriClickSeries(k);
          });
  connect(CPB->CPB_Chart_ProcPri, &QCustomPlot::mouseRelease, this, [this] { CPB_Chart_ProcPriMouseUp(); });
  // Here the index matters as well: a CPU is a single graph, and the index tells which of its
  // points was hit.
  connect(CPB->CPB_Chart_All_2D, &QCustomPlot::plottableClick, this,
          [this](QCPAbstractPlottable* p, int index, QMouseEvent* e) {
            if (e->button() != Qt::LeftButton) return;
            for (int c = 0; c < 16; ++c)
              if (CPB->CPB_Series_2dCpu[size_t(c)] == p) CPB_Chart_All_2DClickSeries(c, index);
          });
  connect(CPB->CPB_Chart_All_2D, &QCustomPlot::mouseRelease, this, [this] { CPB_Chart_All_2DMouseUp(); });
}

// ------------------------------------------------------------ requests

void TKavoPriorityChartsScreen::Enter(int) {
  // The settings come first because both requests below pass Std.RefreshMs. The running CPUs are
  // shown before any reply, from the states already stored.
  Std.Refresh_Settings();
  Show_Running_Cpus();
  Request_Process_Priority();
  Request_CPB();
}

void TKavoPriorityChartsScreen::Leave(int) { Stop_CPB(); }

// All sixteen slots are deleted, not just those up to the highest CPU now known, so a slot opened
// when there were more CPUs goes too.
void TKavoPriorityChartsScreen::Stop_CPB() {
  for (int c = 0; c < 16; ++c) Std.Delete_Request(SlotKey(c));
  // The per-priority stream ends with the pages too: nothing shows it elsewhere.
  Std.Delete_Request("CPB_ProcPri");
}

// Opens one repeating request for each CPU, each in its own slot. All of them answer into
// Process_CPB, which finds the CPU in the reply and not by the slot.
void TKavoPriorityChartsScreen::Request_CPB() {
  // With no CPU known HighestCpu() is below 0 and the loop does not run. The cap of 15 fits the
  // sixteen places of the arrays and charts.
  const int top = std::min(15, Std.HighestCpu());
  for (int c = 0; c <= top; ++c) {
    const QString key = SlotKey(c);
    // The slot's former entry is deleted before its id is overwritten; afterwards the old id would
    // be lost and its entry could no longer be reached through the slot.
    Std.Mc().UT_MsgCtrl_Delete(Std.Id(key));
    Std.Id(key) = Std.Mc().UT_MsgCtrl_Add(nullptr, nullptr, false, Std.RefreshMs, true,
                                          [this](const QByteArray& r) { Process_CPB(r); });
    Std.Send(key, 243, 213, TwoDigits(c).toLatin1());
  }
}

// Unlike Request_CPB this keeps a single slot, for the one CPU in ProcPri_Cpu. Choosing another
// CPU calls it again, which puts the new request in place of the old.
void TKavoPriorityChartsScreen::Request_Process_Priority() {
  if (Std.HighestCpu() < 0) return;
  Std.Mc().UT_MsgCtrl_Delete(Std.Id("CPB_ProcPri"));
  Std.Id("CPB_ProcPri") = Std.Mc().UT_MsgCtrl_Add(nullptr, nullptr, false, Std.RefreshMs, false,
                                                  [this](const QByteArray& r) { Process_ProcPri(r); });
  Std.Send("CPB_ProcPri", 243, 213, TwoDigits(ProcPri_Cpu).toLatin1());
}

// ------------------------------------------------------------ replies

void TKavoPriorityChartsScreen::Process_CPB(const QByteArray& reply) {
  QByteArray r = UT_LoadLocalBuffer(reply, kRec213);
  Show_Running_Cpus();
  if (r[kavo::kHdrErrorIndicator] == '2') return;  // that CPU's bars stay as they were
  // The reply names its own CPU. A number below 0 means that none could be used, and this must be
  // tested before it serves as an index.
  const int cpu = CpuOf(r, L213::CPU);
  if (cpu < 0) return;
  TKavoPriorityBusy b = KavoDecode213(r);
  auto& row = G_CpuPriBusy[size_t(cpu)];
  row[0] = 0;
  // Busy comes in hundredths of a percent and is rounded to whole percents, with negatives taken
  // as 0: 1249 gives 12 and 1250 gives 13. Row 0 is set to 0 above and plays no part in these
  // charts.
  for (int p = 1; p < 256; ++p) row[size_t(p)] = (std::max(0, b.Rows[size_t(p)].Busy) + 50) / 100;
  // A count above 0 tells CPB_RzSpinEdit_PriChange that this CPU has figures to draw.
  ++Replies[size_t(cpu)];
  Display_CPB(cpu);
}

void TKavoPriorityChartsScreen::Process_ProcPri(const QByteArray& reply) {
  QByteArray r = UT_LoadLocalBuffer(reply, kRec213);
  if (r[kavo::kHdrErrorIndicator] == '2') return;
  // ProcPri_Cpu changes as soon as a button is clicked, so a reply still on its way may belong to
  // the former CPU. Drawing it would put that CPU's figures under the new choice.
  if (CpuOf(r, L213::CPU) != ProcPri_Cpu) return;  // an answer for the CPU chosen before
  TKavoPriorityBusy b = KavoDecode213(r);
  // Kept unrounded, unlike G_CpuPriBusy, because the gauge and the detail panel add up hundredths
  // before they round.
  G_ProcPri_Data = b.Rows;
  Display_SO_ProcPri();
}

// ------------------------------------------------------------ displays

void TKavoPriorityChartsScreen::Display_CPB(int cpu) {
  // Draws one CPU's stored percentages three ways: as the split column, as its curve in the 2D
  // chart and as its ridge on the surface.
  if (!CPB || cpu < 0 || cpu > 15) return;
  const auto& row = G_CpuPriBusy[size_t(cpu)];
  const int P = CPB->CPB_RzSpinEdit_Pri->value();
  int hi = 0, lo = 0;
  // The chosen priority itself counts as high: with P at 150, 150 goes into hi and 149 into lo.
  for (int p = 1; p < 256; ++p) (p >= P ? hi : lo) += row[size_t(p)];
  CPB->CPB_Series_Hi->SetPoint(cpu, hi, Q(UT_GetBusyColor(hi)));
  // The low part is coloured by the CPU's total, hi + lo, and the high part by hi alone. With
  // nothing below P the low bar is made null instead of being drawn with no height.
  if (lo != 0) CPB->CPB_Series_Lo->SetPoint(cpu, lo, Q(UT_GetBusyColorLite(hi + lo)));
  else CPB->CPB_Series_Lo->SetNull(cpu);
  KavoReplot(CPB->CPB_Chart_HiLo);

  QCPGraph* g = CPB->CPB_Series_2dCpu[size_t(cpu)];
  // Emptied first, so that a CPU which is unchecked or no longer running loses its curve without
  // further steps.
  g->data()->clear();
  const bool shown = Std.G_CpuData[size_t(cpu)].State == 1 && CPB->CPB_CheckBox[size_t(cpu)]->isChecked();
  QStringList values;
  if (shown) {
    const QColor color = Q(Std.Cpu_Colors[size_t(cpu)]);
    g->setPen(QPen(color, 2));
    int total = 0;
    QVector<double> xs, ys;
    // Adds up from the top, so the value at p is the busy share at p and above. With 10 percent at
    // 200 and 20 at 150 the curve is 0 above 200, 10 from 200 down to 151, and 30 from 150 down to
    // 1.
    for (int p = 255; p >= 1; --p) {
      total += row[size_t(p)];
      // Going down while putting each point in front leaves the priorities in ascending order,
      // which the true passed to setData below promises.
      xs.prepend(p);
      ys.prepend(total);
    }
    g->setData(xs, ys, true);
    for (double y : ys) values << QString::number(y);
    // The surface: the same totals on two rows, CPU - 0.3 and CPU + 0.3.
    const std::vector<double> px(xs.begin(), xs.end()), py(ys.begin(), ys.end());
    // The same heights are given for both rows, so the curve becomes a flat-topped strip 0.6 wide
    // around the CPU's place on the depth axis.
    CPB->CPB_Chart_All->SetSeries(cpu, px, {cpu - 0.3, cpu + 0.3}, {py, py}, color);
  } else {
    CPB->CPB_Chart_All->ClearSeries(cpu);
  }
  // For a CPU that is not shown the list is empty, so the property does not keep old values.
  CPB->CPB_Chart_All_2D->setProperty(("kavoSeries_2dCpu" + NN(cpu)).toLatin1(), values.join(','));
  KavoReplot(CPB->CPB_Chart_All_2D);
}

void TKavoPriorityChartsScreen::Display_SO_ProcPri() {
  if (!CPB) return;
  long long sum = 0;
  double top = 0;
  for (int p = 0; p < 256; ++p) {
    const int busy = std::max(0, G_ProcPri_Data[size_t(p)].Busy);
    // Each bar is rounded by itself, while the sum takes the exact hundredths. Three priorities at
    // 40 draw three bars of 0, yet together they make (120 + 50) / 100 = 1 on the gauge.
    const int bar = (busy + 50) / 100;
    CPB->CPB_Series_ProcPri->SetPoint(p, bar, Q(UT_GetBusyColor(bar)));
    sum += busy;
    top = std::max(top, double(bar));
  }
  const int gauge = int((sum + 50) / 100);
  QProgressBar* g = CPB->CPB_Gauge_CpuPri;
  // The bar stops at 100, but the colours below are chosen from the sum before it is limited.
  g->setValue(std::clamp(gauge, 0, 100));
  QPalette pal = g->palette();
  pal.setColor(QPalette::Highlight, Q(UT_GetBusyColor(gauge)));
  pal.setColor(QPalette::HighlightedText, UT_TextColorOn(Q(UT_GetBusyColor(gauge))));
  g->setPalette(pal);
  g->setProperty("kavoColor", Q(UT_GetBusyColor(gauge)).name());
  if (CPB->CPB_RadioButton_0_MAX->isChecked()) CPB->CPB_Chart_ProcPri->xAxis->setRange(0, std::max(1.0, top * 1.1));
  KavoReplot(CPB->CPB_Chart_ProcPri);
  // An open detail panel follows each new reply, so its figures agree with the bars behind it.
  if (CPB->CPB_Panel_Pri->isVisible()) Display_ProcPriDetail();
}

// Fills the three rows of the panel from the stored rows. With 150 selected the first row adds up
// 151 to 255, the second is 150 alone and the third adds up 0 to 149.
void TKavoPriorityChartsScreen::Display_ProcPriDetail() {
  if (!CPB) return;
  const int S = std::clamp(Selected_Pri, 0, 255);
  auto& c = CPB->CPB_Panel_Pri_Cell;
  auto sums = [this](int from, int to, bool blank, int at_pri, std::array<QLabel*, 5>& cells) {
    long long busy = 0, count = 0, ready = 0, faults = 0;
    // At the ends of the scale one of the ranges is empty: 255 has nothing above it and 0 nothing
    // below. The loop then does not run and the sums stay 0.
    for (int p = from; p <= to; ++p) {
      const TKavoPriorityRow& r = G_ProcPri_Data[size_t(p)];
      busy += std::max(0, r.Busy);
      count += r.Count;
      ready += r.Ready;
      faults += r.Faults;
    }
    const QString tail = blank ? " " : "";
    cells[0]->setText(QString::number(at_pri));
    // Rounded only after adding, so many small shares are not lost one by one.
    cells[1]->setText(QString::number((busy + 50) / 100) + tail);
    cells[2]->setText(QString::number(count) + tail);
    cells[3]->setText(QString::number(ready) + tail);
    cells[4]->setText(QString::number(faults) + tail);
  };
  sums(S + 1, 255, true, S + 1, c[0]);
  sums(S, S, false, S, c[1]);
  sums(0, S - 1, true, S - 1, c[2]);
}

// Empties the chart and its data together, so that neither the bars nor the detail can show the
// former CPU's figures while the first reply for the new one is awaited.
void TKavoPriorityChartsScreen::Init_CPB_ProcPri_Chart() {
  if (!CPB) return;
  G_ProcPri_Data = {};
  for (int p = 0; p < 256; ++p) CPB->CPB_Series_ProcPri->SetNull(p);
  CPB->CPB_Gauge_CpuPri->setValue(0);
  KavoReplot(CPB->CPB_Chart_ProcPri);
}

// Takes the figures off both pages' charts of all CPUs. The columns go to 0 and keep their
// colours, while curves and ridges are removed. The stored percentages are not touched;
// SystemChanged drops those.
void TKavoPriorityChartsScreen::Clear_Screen_CPB() {
  if (!CPB) return;
  for (int c = 0; c < 16; ++c) {
    CPB->CPB_Series_Hi->SetPoint(c, 0, CPB->CPB_Series_Hi->Color(c));
    CPB->CPB_Series_Lo->SetPoint(c, 0, CPB->CPB_Series_Lo->Color(c));
    CPB->CPB_Series_2dCpu[size_t(c)]->data()->clear();
    CPB->CPB_Chart_All_2D->setProperty(("kavoSeries_2dCpu" + NN(c)).toLatin1(), QString());
    CPB->CPB_Chart_All->ClearSeries(c);
  }
  for (QCustomPlot* p : {CPB->CPB_Chart_HiLo, CPB->CPB_Chart_All_2D})
    KavoReplot(p);
}

// The requests are stopped before the charts are emptied, in that order, so that the slots are
// gone by the time the screen is cleared.
void TKavoPriorityChartsScreen::Clear(const QString&, const QStringList&) {
  Stop_CPB();
  Clear_Screen_CPB();
}

// Drops the figures of the former system. With Replies back at 0, a change of the priority does
// not draw them again.
void TKavoPriorityChartsScreen::SystemChanged() {
  G_CpuPriBusy = {};
  G_ProcPri_Data = {};
  Replies = {};
}

// State 1 counts as running and any state but 0 as present. A CPU that is present but not running
// keeps its radio button visible but disabled, while its check box disappears. Process_CPB calls
// this for each reply, so the row follows the states as they change.
void TKavoPriorityChartsScreen::Show_Running_Cpus() {
  if (!CPB) return;
  for (int c = 0; c < 16; ++c) {
    const bool running = Std.G_CpuData[size_t(c)].State == 1;
    const bool exists = Std.G_CpuData[size_t(c)].State != 0;
    CPB->CPB_CheckBox[size_t(c)]->setVisible(running);
    CPB->CPB_Label[size_t(c)]->setVisible(running);
    CPB->CPB_RadioButton_ProcPri[size_t(c)]->setEnabled(running);
    CPB->CPB_RadioButton_ProcPri[size_t(c)]->setVisible(exists);
    CPB->CPB_Label_ProcPri[size_t(c)]->setVisible(exists);
  }
}

// ------------------------------------------------------------ handlers

void TKavoPriorityChartsScreen::CPB_RzSpinEdit_PriChange() {
  const int P = CPB->CPB_RzSpinEdit_Pri->value();
  // The title repeats the limit, so it has to change together with the split below.
  CPB->CPB_RzGroupBox_1->setTitle("CPU Busy with Processes Priority " + QString::number(P) + " and above");
  // The split moves at once over the figures already received.
  for (int c = 0; c < 16; ++c)
    if (Replies[size_t(c)] > 0) Display_CPB(c);
}

// Tells how much of the CPU's total lies at the chosen priority and above, using the heights now
// in the chart: 30 high and 20 low read as 50% busy with 30% from those processes.
void TKavoPriorityChartsScreen::CPB_Chart_HiLoClickSeries(int cpu) {
  const int P = CPB->CPB_RzSpinEdit_Pri->value();
  const int hi = int(CPB->CPB_Series_Hi->Y(cpu)), lo = int(CPB->CPB_Series_Lo->Y(cpu));
  QLabel* h = CPB->CPB_RzPanel_Hint;
  h->setText("CPU " + QString::number(cpu) + " reported it was " + QString::number(hi + lo) + "% busy but only " +
             QString::number(hi) + "% was from processes at priority " + QString::number(P) + " and above");
  h->adjustSize();
  // The hint is a child of the page while the chart sits inside the group box, so the point 40
  // right and 20 down from the chart's corner is converted to the page's coordinates.
  h->move(CPB->CPB_Chart_HiLo->mapTo(CPB->CPB_TabSheet_Charts1, QPoint(40, 20)));
  h->raise();
  h->show();
}

void TKavoPriorityChartsScreen::CPB_Chart_HiLoMouseUp() { CPB->CPB_RzPanel_Hint->hide(); }

// Remembers the priority, because Display_SO_ProcPri fills the panel again from Selected_Pri while
// it is open. The texts are set before adjustSize, so that the panel is sized for them.
void TKavoPriorityChartsScreen::CPB_Chart_ProcPriClickSeries(int priority) {
  Selected_Pri = priority;
  UT_Set_PopupColor(CPB->CPB_Panel_Pri);
  Display_ProcPriDetail();
  CPB->CPB_Panel_Pri->adjustSize();
  CPB->CPB_Panel_Pri->move(CPB->CPB_Chart_ProcPri->mapTo(CPB->CPB_TabSheet_Charts1, QPoint(40, 20)));
  CPB->CPB_Panel_Pri->raise();
  CPB->CPB_Panel_Pri->show();
}

// Hiding also ends the refresh, as Display_SO_ProcPri fills the panel only while it is visible.
void TKavoPriorityChartsScreen::CPB_Chart_ProcPriMouseUp() { CPB->CPB_Panel_Pri->hide(); }

void TKavoPriorityChartsScreen::CPB_RadioButton_0_100Click() {
  if (CPB->CPB_RadioButton_0_MAX->isChecked()) Display_SO_ProcPri();
  else {
    CPB->CPB_Chart_ProcPri->xAxis->setRange(0, 100);
    KavoReplot(CPB->CPB_Chart_ProcPri);
  }
}

void TKavoPriorityChartsScreen::CPB_RadioButton_ProcPriClick(int cpu) {
  // Set before the request, which reads it, and before the next reply, which is compared with it
  // in Process_ProcPri.
  ProcPri_Cpu = cpu;
  CPB->CPB_Chart_ProcPri->setProperty("kavoTitle", " ");
  Init_CPB_ProcPri_Chart();
  Request_Process_Priority();
}

// The new state of the box need not be passed on: Display_CPB reads it and then draws or clears
// the CPU's curve.
void TKavoPriorityChartsScreen::CPB_CheckBoxClick(int cpu) { Display_CPB(cpu); }

void TKavoPriorityChartsScreen::CPB_CheckBox_AllClick() {
  const bool all = CPB->CPB_CheckBox_All->isChecked();
  for (int c = 0; c < 16; ++c) {
    // Checking a box from code does not emit clicked, so each CPU is drawn by hand at the end of
    // the loop. Checking "All" shows every running CPU and locks the boxes; clearing it removes
    // the curves and frees the boxes to be chosen one by one.
    CPB->CPB_CheckBox[size_t(c)]->setChecked(all);
    CPB->CPB_CheckBox[size_t(c)]->setEnabled(!all);
    Display_CPB(c);
  }
}

void TKavoPriorityChartsScreen::CPB_Chart_All_2DClickSeries(int cpu, int point) {
  QCPGraph* g = CPB->CPB_Series_2dCpu[size_t(cpu)];
  // The index must fit the data the graph holds now, as the graph is emptied and filled again with
  // each reply. Point 0 is priority 1, so point 149 is priority 150.
  if (point < 0 || point >= g->dataCount()) return;
  auto it = g->data()->at(point);
  QLabel* h = CPB->CPB_RzPanel_Hint2;
  // The border takes the colour of the CPU's curve, so that the hint can be matched to it where
  // several curves lie close together.
  h->setStyleSheet("QLabel { border: 2px solid " + Q(Std.Cpu_Colors[size_t(cpu)]).name() + "; }");
  h->setText("CPU " + QString::number(cpu) + " reported it was " + QString::number(int(it->value)) +
             "% busy with Processes running at Priority " + QString::number(int(it->key)) + " and above");
  h->adjustSize();
  h->move(CPB->CPB_Chart_All_2D->mapTo(CPB->CPB_TabSheet_Charts2, QPoint(40, 20)));
  h->raise();
  h->show();
}

void TKavoPriorityChartsScreen::CPB_Chart_All_2DMouseUp() {
  // Takes the coloured border off again, so the hint is back to its plain look until the next
  // click sets another CPU's colour.
  CPB->CPB_RzPanel_Hint2->setStyleSheet(QString());
  CPB->CPB_RzPanel_Hint2->hide();
}
