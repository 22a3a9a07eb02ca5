// The Overview page's frame (TFrOverview): its labels, charts, speed buttons
// and the CPU chart's alignment. The CPU pages' and the Processes page's frames
// are in kavo_frames_cpus.cpp and kavo_frames_processes.cpp.

#include "client/screens/kavo_frames.h"
#include "client/screens/kavo_cursors.h"

#include <QButtonGroup>
#include <algorithm>
#include <vector>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <qcustomplot.h>

#include "client/screens/kavo_chart_replot.h"
#include "client/screens/kavo_steady_label.h"

namespace {

// Pads to two digits, so 3 becomes "03". The result ends up in object names such as
// "SO_RzLabel_Busy03", so the width must stay the same for code that looks a control up by name.
QString NN(int i) { return QString::asprintf("%02d", i); }

// The top margin is left out of the automatic sides. AlignCpuChart later cuts the automatic sides
// of the CPU busy chart down to the bottom one, because it sets left and right itself.
QCustomPlot* Plot(const QString& name, QWidget* parent) {
  auto* p = new QCustomPlot(parent);
  p->setObjectName(name);
  p->setMinimumHeight(150);
  p->axisRect()->setAutoMargins(QCP::msLeft | QCP::msBottom | QCP::msRight);
  return p;
}

// One text tick per CPU number, at the whole-number positions 0 to 15. The range runs 0.6 past
// both ends so that bars drawn around 0 and 15 are not cut at the frame.
void CpuAxis(QCustomPlot* p) {
  QSharedPointer<QCPAxisTickerText> t(new QCPAxisTickerText);
  for (int i = 0; i < 16; ++i) t->addTick(i, QString::number(i));
  p->xAxis->setTicker(t);
  p->xAxis->setRange(-0.6, 15.6);
}

}  // namespace

// Plain text is forced because a QLabel otherwise guesses the format, and a text that looks like
// markup would be rendered as such. The "SO_" names given here are what NamedControls collects.
TKavoSteadyLabel* TFrOverview::Lbl(const QString& name, QWidget* parent, const QString& text) {
  auto* l = new TKavoSteadyLabel(text, parent);
  l->setObjectName(name);
  l->setTextFormat(Qt::PlainText);
  return l;
}

// Builds every control of the page once; later calls only show, hide or refill them. The On...
// callbacks are tested at the moment they fire, so they may be set after construction or left
// empty. The last call needs all six chart boxes to exist already, so a new box has to be made
// before it.
TFrOverview::TFrOverview(QWidget* parent) : QWidget(parent) {
  setObjectName("FrOverview_");
  // The system panels' new texts lay out nothing while their hints stay.
  auto* v = new TKavoSteady<QVBoxLayout>(this);
  v->setContentsMargins(2, 2, 2, 2);
  // System panels.
  auto* top = new QHBoxLayout;
  // Each pair holds the address of a member pointer and its object name, so that one loop body
  // makes the label and stores it in the member.
  for (auto [ptr, n] : {std::pair{&SO_Panel_Name, "SO_Panel_Name"}, {&SO_Panel_SysNbr, "SO_Panel_SysNbr"},
                        {&SO_Panel_OSVersion, "SO_Panel_OSVersion"}, {&SO_Panel_State, "SO_Panel_State"},
                        {&SO_Panel_Rate, "SO_Panel_Rate"}}) {
    *ptr = Lbl(n, this);
    (*ptr)->setFrameShape(QFrame::Panel);
    (*ptr)->setFrameShadow(QFrame::Sunken);
    // At least 60 pixels, and as wide as its text while the row has room,
    // so that the TMF state ("Started (MAT at 22%)") reads whole.
    (*ptr)->setMinimumWidth(60);
    top->addWidget(*ptr);
  }
  // Chart buttons.
  auto* group = new QButtonGroup(this);
  // The ids follow the order of the list below, 0 for CPU to 5 for Mem. The group is exclusive,
  // which is Qt's default, so checking one button unchecks the one before it.
  int bi = 0;
  for (auto [ptr, n, cap] :
       {std::tuple{&SO_SpeedButton_CpuBusy, "SO_SpeedButton_CpuBusy", "CPU"},
        {&SO_SpeedButton_CpuHist, "SO_SpeedButton_CpuHist", "Hist"},
        {&SO_SpeedButton_CpuInfo, "SO_SpeedButton_CpuInfo", "Info"},
        {&SO_SpeedButton_SnetIo, "SO_SpeedButton_SnetIo", "Snet"}, {&SO_SpeedButton_TMF, "SO_SpeedButton_TMF", "TMF"},
        {&SO_SpeedButton_Mem, "SO_SpeedButton_Mem", "Mem"}}) {
    auto* b = new QToolButton(this);
    b->setObjectName(n);
    b->setText(cap);
    b->setCheckable(true);
    group->addButton(b, bi++);
    top->addWidget(b);
    *ptr = b;
    // The button is captured by value, since b is a new variable in each round.
    // SO_SpeedButtonClick tells the charts apart by this pointer, not by the group id.
    connect(b, &QToolButton::clicked, this, [this, b] { SO_SpeedButtonClick(b); });
  }
  // setChecked does not emit clicked, so this marks the button without switching the boxes. The
  // call at the end of the constructor does the switching.
  SO_SpeedButton_CpuBusy->setChecked(true);
  v->addLayout(top);

  auto* charts = new QWidget(this);
  auto* ch = new QVBoxLayout(charts);
  ch->setContentsMargins(0, 0, 0, 0);
  // The boxes share one vertical layout. A hidden widget takes no room in it, so the one box that
  // SO_SpeedButtonClick leaves visible gets the whole chart area.
  auto box = [&](const char* n, const char* title) {
    auto* g = new QGroupBox(title, charts);
    g->setObjectName(n);
    ch->addWidget(g);
    return g;
  };
  // CPU busy: the bars, four labels per CPU and the system gauge.
  SO_GroupBox_CPU = box("SO_GroupBox_CPU", "CPU Busy");
  {
    auto* g = new TKavoSteadyGridLayout(SO_GroupBox_CPU);
    g->setSpacing(1);
    SO_Chart_CPU_Busy = Plot("SO_Chart_CPU_Busy", SO_GroupBox_CPU);
    // The four label rows below take their room first: at the window's
    // design size the chart is left about 130 pixels.
    SO_Chart_CPU_Busy->setMinimumHeight(80);
    CpuAxis(SO_Chart_CPU_Busy);
    // Room above 100 so that a whole busy bar stays inside the frame; a
    // label every 20 up to 100.
    SO_Chart_CPU_Busy->yAxis->setRange(0, 106);
    QSharedPointer<QCPAxisTickerFixed> busy_ticks(new QCPAxisTickerFixed);
    busy_ticks->setTickStep(20);
    // Without ssNone the ticker may use multiples of the step when it finds the labels too dense.
    // With it the labels stay at 0, 20, 40, 60, 80 and 100 even on a low chart.
    busy_ticks->setScaleStrategy(QCPAxisTickerFixed::ssNone);
    SO_Chart_CPU_Busy->yAxis->setTicker(busy_ticks);
    Series_CPU = std::make_unique<TKavoBarSeries>(SO_Chart_CPU_Busy, "Series_CPU", 16);
    // The chart spans the row titles too: its left axis stands above them,
    // and its plot area above the sixteen CPU columns (AlignCpuChart).
    g->addWidget(SO_Chart_CPU_Busy, 0, 0, 1, 17);
    // Kept for AlignCpuChart, which reads the rectangles of columns 1 and 16 from this grid.
    // Moving the CPU labels to other columns means changing the numbers there too.
    cpu_grid_ = g;
    // Lets eventFilter see the box's resize and layout events, which is how the chart follows the
    // label columns.
    SO_GroupBox_CPU->installEventFilter(this);
    const char* kinds[] = {"Busy", "Que", "Mem", "Disk"};
    // Parallel to kinds. The index also has to match the kind number that eventFilter passes to
    // OnCpuPress: 0 busy, 1 queue, 2 memory, 3 disk. For k = 2 and c = 5 the loop makes
    // "SO_RzLabel_Mem05" in grid row 3, column 6.
    std::array<TKavoSteadyLabel*, 16>* arrs[] = {&SO_RzLabel_Busy, &SO_RzLabel_Que, &SO_RzLabel_Mem, &SO_RzLabel_Disk};
    for (int k = 0; k < 4; ++k) {
      g->addWidget(Lbl(QString("SO_Label_Row") + kinds[k], SO_GroupBox_CPU, kinds[k]), 1 + k, 0);
      for (int c = 0; c < 16; ++c) {
        TKavoSteadyLabel* l = Lbl(QString("SO_RzLabel_") + kinds[k] + NN(c), SO_GroupBox_CPU);
        l->setAlignment(Qt::AlignCenter);
        l->setFrameShape(QFrame::Panel);
        l->setMinimumWidth(30);
        l->setCursor(KavoHandCursor("HANDPOINTL"));
        // A label has no click signal of its own, so its presses reach OnCpuPress through
        // eventFilter.
        l->installEventFilter(this);
        // A CPU the system does not have keeps its column, so that every
        // column stays under its bar.
        QSizePolicy sp = l->sizePolicy();
        sp.setRetainSizeWhenHidden(true);
        // A fixed height keeps the label rows from sharing in the stretch, which is meant for the
        // chart's row.
        sp.setVerticalPolicy(QSizePolicy::Fixed);
        l->setSizePolicy(sp);
        (*arrs[k])[size_t(c)] = l;
        g->addWidget(l, 1 + k, 1 + c);
      }
    }
    // Equal stretch makes the sixteen columns equally wide, and the alignment with the bars rests
    // on that, because the chart's axis divides its width evenly. The title column 0 and the gauge
    // column 17 get no stretch.
    for (int c = 0; c < 16; ++c) g->setColumnStretch(1 + c, 1);
    g->setRowStretch(0, 1);  // what the label rows leave is the chart's
    SO_Gauge_SystemBusy = new QProgressBar(SO_GroupBox_CPU);
    SO_Gauge_SystemBusy->setObjectName("SO_Gauge_SystemBusy");
    SO_Gauge_SystemBusy->setOrientation(Qt::Vertical);
    // Spans five rows, the chart and the four label rows, to the right of the last CPU column.
    g->addWidget(SO_Gauge_SystemBusy, 0, 17, 5, 1);
    connect(SO_Chart_CPU_Busy, &QCustomPlot::plottableClick, this,
            [this](QCPAbstractPlottable* p, int, QMouseEvent* e) {
              if (e->button() != Qt::LeftButton) return;
              // The signal names only the plottable that was hit, so the CPU is found by comparing
              // it with each bar object. Kind 0 makes a click on a bar the same as a press on that
              // CPU's Busy label.
              for (int c = 0; c < 16; ++c)
                if (Series_CPU->Bars(c) == p && OnCpuPress) OnCpuPress(c, 0);
            });
  }
  // Busy history: one line per CPU and the TMF line, legend labels and boxes.
  SO_GroupBox_BusyHist = box("SO_GroupBox_BusyHist", "CPU Busy History");
  {
    auto* g = new QVBoxLayout(SO_GroupBox_BusyHist);
    SO_Chart_BusyHist = Plot("SO_Chart_BusyHist", SO_GroupBox_BusyHist);
    SO_Chart_BusyHist->xAxis->setRange(200, 0);
    // QCustomPlot stores range bounds in ascending order, so writing 200 before 0 above does not
    // turn the axis round. This call does: 200 stands at the left edge and 0 at the right.
    SO_Chart_BusyHist->xAxis->setRangeReversed(true);
    SO_Chart_BusyHist->yAxis->setRange(0, 100);
    SO_Chart_BusyHist->yAxis2->setLabel("TMF rate");
    // Indexes 0 to 15 are the CPUs on the left axis, fixed at 0 to 100. Index 16 is the TMF line
    // on the right axis, because a rate needs a scale of its own.
    for (int i = 0; i < 17; ++i) {
      QCPGraph* gr = SO_Chart_BusyHist->addGraph(SO_Chart_BusyHist->xAxis,
                                                 i == 16 ? SO_Chart_BusyHist->yAxis2 : SO_Chart_BusyHist->yAxis);
      gr->setName(i == 16 ? QString("Series_TMF") : "Series_Hist" + NN(i));
      Series_Hist[size_t(i)] = gr;
    }
    g->addWidget(SO_Chart_BusyHist);
    SO_Panel_labels = new QWidget(SO_GroupBox_BusyHist);
    SO_Panel_labels->setObjectName("SO_Panel_labels");
    auto* lg = new QGridLayout(SO_Panel_labels);
    lg->setContentsMargins(0, 0, 0, 0);
    for (int c = 0; c < 16; ++c) {
      SO_Label[size_t(c)] = Lbl("SO_Label_" + NN(c), SO_Panel_labels, NN(c));
      SO_CheckBox[size_t(c)] = new QCheckBox(SO_Panel_labels);
      SO_CheckBox[size_t(c)]->setObjectName("SO_CheckBox_" + NN(c));
      SO_CheckBox[size_t(c)]->setToolTip("Select which CPU to view history");
      SO_CheckBox[size_t(c)]->setChecked(true);
      // Checked and disabled is the state that a checked "All" box imposes. It is set by hand here
      // because "All" is checked before its handler is connected, so that handler does not run at
      // construction.
      SO_CheckBox[size_t(c)]->setEnabled(false);
      lg->addWidget(SO_Label[size_t(c)], 0, c);
      lg->addWidget(SO_CheckBox[size_t(c)], 1, c);
      // toggled, unlike clicked, also fires when code changes the box, so changes made through
      // "All" reach OnHistChecks as well.
      connect(SO_CheckBox[size_t(c)], &QCheckBox::toggled, this, [this] {
        if (OnHistChecks) OnHistChecks();
      });
    }
    SO_CheckBox_All = new QCheckBox("All", SO_Panel_labels);
    SO_CheckBox_All->setObjectName("SO_CheckBox_All");
    SO_CheckBox_All->setChecked(true);
    SO_CheckBox_TMF = new QCheckBox("TMF Rate", SO_Panel_labels);
    SO_CheckBox_TMF->setObjectName("SO_CheckBox_TMF");
    SO_CheckBox_TMF->setChecked(true);
    lg->addWidget(SO_CheckBox_All, 0, 16, 2, 1);
    lg->addWidget(SO_CheckBox_TMF, 0, 17, 2, 1);
    // "All" fixes the 16 boxes while it is checked; each box that changes
    // runs its own handler.
    connect(SO_CheckBox_All, &QCheckBox::toggled, this, [this](bool on) {
      for (QCheckBox* b : SO_CheckBox) {
        // A box that already has the wanted state emits nothing. Turning "All" off with 16 checked
        // boxes calls OnHistChecks 16 times; turning it on with three unchecked calls it three
        // times, and with none unchecked not at all. During these calls the later boxes still show
        // their old state.
        b->setChecked(on);
        b->setEnabled(!on);
      }
    });
    connect(SO_CheckBox_TMF, &QCheckBox::toggled, this, [this] {
      if (OnHistChecks) OnHistChecks();
    });
    g->addWidget(SO_Panel_labels);
  }
  // The history point detail: a caption line over six process rows.
  SO_Panel_Hist = new QFrame(this);
  SO_Panel_Hist->setObjectName("SO_Panel_Hist");
  SO_Panel_Hist->setFrameShape(QFrame::Box);
  // The panel is a child of the page but is not put into its layout, so it lies over the other
  // controls and no layout pass moves it. The filled background keeps what is beneath from showing
  // through.
  SO_Panel_Hist->setAutoFillBackground(true);
  {
    auto* hv = new QVBoxLayout(SO_Panel_Hist);
    hv->setContentsMargins(3, 3, 3, 3);
    SO_Panel_Hist_Info = Lbl("SO_Panel_Hist_Info", SO_Panel_Hist);
    SO_Panel_Hist_Info->setAutoFillBackground(true);
    hv->addWidget(SO_Panel_Hist_Info);
    SO_Panel_Hist_Data = new QWidget(SO_Panel_Hist);
    SO_Panel_Hist_Data->setObjectName("SO_Panel_Hist_Data");
    SO_Panel_Hist_Data->setAutoFillBackground(true);
    auto* hg = new QGridLayout(SO_Panel_Hist_Data);
    hg->setVerticalSpacing(0);
    const char* heads[5] = {"CPU,PIN", "Process", "Object", "Busy%", "Priority"};
    const char* names[5] = {"SO_Panel_HistCpuPin", "SO_Panel_HistProcess", "SO_Panel_HistObject",
                            "SO_Panel_HistBusy", "SO_Panel_HistPri"};
    for (int k = 0; k < 5; ++k) {
      QLabel* h = Lbl(QString("SO_Panel_HistHead") + QString::number(k), SO_Panel_Hist_Data, heads[k]);
      QFont f = h->font();
      f.setBold(true);
      h->setFont(f);
      hg->addWidget(h, 0, k);
      for (int r = 0; r < 6; ++r) {
        // For k = 3 and r = 2 this makes "SO_Panel_HistBusy02", in grid row 3 under the "Busy%"
        // heading. The array below is indexed by row first, then by column.
        QLabel* l = Lbl(names[k] + NN(r), SO_Panel_Hist_Data);
        if (k >= 3) l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        SO_Panel_HistRow[size_t(r)][size_t(k)] = l;
        hg->addWidget(l, 1 + r, k);
      }
    }
    hv->addWidget(SO_Panel_Hist_Data);
  }
  // Without an explicit hide a child widget appears together with its parent.
  SO_Panel_Hist->hide();
  SO_Panel_Hist2 = new QFrame(this);
  SO_Panel_Hist2->setObjectName("SO_Panel_Hist2");
  SO_Panel_Hist2->setFrameShape(QFrame::Box);
  SO_Panel_Hist2->setAutoFillBackground(true);
  (new QHBoxLayout(SO_Panel_Hist2))->setContentsMargins(3, 3, 3, 3);
  SO_Panel_Hist2_Info = Lbl("SO_Panel_Hist2_Info", SO_Panel_Hist2, "Missed");
  SO_Panel_Hist2_Info->setAutoFillBackground(true);
  SO_Panel_Hist2->layout()->addWidget(SO_Panel_Hist2_Info);
  SO_Panel_Hist2->hide();
  // CPU information.
  SO_GroupBox_CpuInfo = box("SO_GroupBox_CpuInfo", "CPU Information");
  {
    auto* g = new QVBoxLayout(SO_GroupBox_CpuInfo);
    SO_Chart_CpuInfo = Plot("SO_Chart_CpuInfo", SO_GroupBox_CpuInfo);
    CpuAxis(SO_Chart_CpuInfo);
    SO_Chart_CpuInfo->yAxis->setRange(0, 100);
    Series_CpuInfo = std::make_unique<TKavoBarSeries>(SO_Chart_CpuInfo, "Series_CpuInfo", 16);
    // The axis rectangle fills cell (0, 0) by default, and addElement refuses a cell that is
    // taken. The new row pushes the rectangle down to row 1 and frees the cell above it for the
    // title.
    SO_Chart_CpuInfo->plotLayout()->insertRow(0);
    SO_Chart_CpuInfo->plotLayout()->addElement(0, 0, new QCPTextElement(SO_Chart_CpuInfo, ""));
    auto* row = new QHBoxLayout;
    row->addWidget(SO_Chart_CpuInfo, 1);
    g->addLayout(row);
    auto* bg = new QButtonGroup(this);
    auto* grid = new QGridLayout;
    grid->setSpacing(1);
    QFont small = font();
    // Two points smaller, but at least 6: a 9 point font gives 7 and a 7 point font gives 6. A
    // font sized in pixels reports -1 and also ends at 6.
    small.setPointSize(std::max(6, small.pointSize() - 2));
    const char* ci[20][2] = {{"Dispatch", "Dispatch Rate"},       {"Irupt", "Interupt Percent"},
                             {"DiskIo", "Disk IOs/Sec"},          {"CacheHits", "Cache Hits/Sec"},
                             {"CacheHitPct", "Cache Hit %"},      {"CpuQ", "CPU Queue"},
                             {"LoPcb", "Low PCBs"},               {"HiPcb", "High PCBs"},
                             {"Tle", "TLEs"},                     {"Created", "Process Created"},
                             {"Deleted", "Process Deleted"},      {"FreeCid", "Free CIDs"},
                             {"LinkPrepush", "Link-PrePush"},     {"LinkReadLink", "Link-ReadLink"},
                             {"LinkLarge", "Link-Large"},         {"ReadLinkAll", "ReadLink All"},
                             {"ReadLinkCtrl", "ReadLink Ctrl"},   {"ReadLinkNone", "ReadLink None"},
                             {"ReplyCtrl", "Reply Ctrl Cache"},   {"CompTraps", "Comp Traps/Sec"}};
    // The position in ci is the button's group id, its index in SO_SpeedButton_CI and the number
    // that CI_Down returns. Reordering the table therefore changes what each returned number means
    // to the callers.
    for (int i = 0; i < 20; ++i) {
      auto* b = new QToolButton(SO_GroupBox_CpuInfo);
      b->setObjectName(QString("SO_SpeedButton_CI_") + ci[i][0]);
      b->setText(ci[i][1]);
      b->setCheckable(true);
      b->setToolButtonStyle(Qt::ToolButtonTextOnly);
      b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
      b->setFont(small);
      bg->addButton(b, i);
      // Fills two columns of ten from the top down: button 13 goes to row 3, column 1.
      grid->addWidget(b, i % 10, i / 10);
      SO_SpeedButton_CI[size_t(i)] = b;
      // The callback gets no argument. By the time clicked is emitted the exclusive group has
      // moved the check mark, so CI_Down already gives the new button. A click on the button that
      // is already down calls it again.
      connect(b, &QToolButton::clicked, this, [this] {
        if (OnCiButton) OnCiButton();
      });
    }
    SO_SpeedButton_CI[0]->setChecked(true);
    row->addLayout(grid);
  }
  SO_GroupBox_SNet = box("SO_GroupBox_SNet", "ServerNet");
  {
    auto* g = new QVBoxLayout(SO_GroupBox_SNet);
    SO_Chart_SNet = Plot("SO_Chart_SNet", SO_GroupBox_SNet);
    CpuAxis(SO_Chart_SNet);
    // Sixteen bars side by side at each other CPU, one per measured CPU.
    for (int c = 0; c < 16; ++c) {
      Series_SNet[size_t(c)] = std::make_unique<TKavoBarSeries>(SO_Chart_SNet, "Series_SNet" + NN(c), 16);
      // The centres run from -0.375 for c = 0 to 0.375 for c = 15. Sixteen bars of 0.05 fill 0.8
      // of the slot, from -0.4 to 0.4, which leaves a gap of 0.2 between neighbouring CPUs.
      Series_SNet[size_t(c)]->SetLayout(-0.4 + 0.05 * c + 0.025, 0.05);
    }
    g->addWidget(SO_Chart_SNet);
    auto* bg = new QButtonGroup(this);
    auto* row = new QHBoxLayout;
    const char* sn[4][3] = {{"SO_SpeedButton_SNetReadReq", "Read Requests", "ServerNet read requests per second"},
                            {"SO_SpeedButton_SNetWriteReq", "Write Requests", "ServerNet write requests per second"},
                            {"SO_SpeedButton_SNetReadBytes", "Read Bytes", "ServerNet read bytes per second"},
                            {"SO_SpeedButton_SNetWriteBytes", "Write Bytes", "ServerNet write bytes per second"}};
    // Parallel to sn: entry i receives the button that row i of the table describes, so both lists
    // must keep the same order.
    QToolButton** ptrs[4] = {&SO_SpeedButton_SNetReadReq, &SO_SpeedButton_SNetWriteReq, &SO_SpeedButton_SNetReadBytes,
                             &SO_SpeedButton_SNetWriteBytes};
    for (int i = 0; i < 4; ++i) {
      auto* b = new QToolButton(SO_GroupBox_SNet);
      b->setObjectName(sn[i][0]);
      b->setText(sn[i][1]);
      b->setToolTip(sn[i][2]);
      b->setCheckable(true);
      bg->addButton(b, i);
      row->addWidget(b);
      *ptrs[i] = b;
      connect(b, &QToolButton::clicked, this, [this] {
        if (OnSNetButton) OnSNetButton();
      });
    }
    SO_SpeedButton_SNetReadReq->setChecked(true);
    row->addStretch();
    g->addLayout(row);
  }
  SO_GroupBox_TMF = box("SO_GroupBox_TMF", "TMF");
  {
    auto* g = new QGridLayout(SO_GroupBox_TMF);
    SO_Chart_TMF = Plot("SO_Chart_TMF", SO_GroupBox_TMF);
    CpuAxis(SO_Chart_TMF);
    Series_TMFRate = std::make_unique<TKavoBarSeries>(SO_Chart_TMF, "Series_TMFRate", 16);
    g->addWidget(SO_Chart_TMF, 0, 0, 1, 4);
    SO_RadioButton_TMFHome = new QRadioButton("BEGIN Trans / sec", SO_GroupBox_TMF);
    SO_RadioButton_TMFHome->setObjectName("SO_RadioButton_TMFHome");
    SO_RadioButton_TMFHome->setChecked(true);
    SO_RadioButton_TMFActive = new QRadioButton("ACTIVE Transactions", SO_GroupBox_TMF);
    SO_RadioButton_TMFActive->setObjectName("SO_RadioButton_TMFActive");
    // clicked comes from the user, or from code that clicks the button, and not from setChecked.
    // The initial choice made above therefore does not call OnTmfRadio.
    for (QRadioButton* rb : {SO_RadioButton_TMFHome, SO_RadioButton_TMFActive})
      connect(rb, &QRadioButton::clicked, this, [this] {
        if (OnTmfRadio) OnTmfRadio();
      });
    g->addWidget(SO_RadioButton_TMFHome, 1, 0);
    g->addWidget(SO_RadioButton_TMFActive, 1, 1);
    // The system's transaction figures, one captioned row each: count and
    // queue time (the active transactions have no queue time).
    auto caption = [this](const QString& t) {
      // Captions get no object name, so NamedControls leaves them out.
      auto* l = new QLabel(t, SO_GroupBox_TMF);
      l->setTextFormat(Qt::PlainText);
      return l;
    };
    g->addWidget(caption("Count"), 2, 1);
    g->addWidget(caption("Queue time"), 2, 2);
    // One line of the figures table. The double pointers let the loop store each new label in its
    // member; a null qtime means that the line has no queue time label, and its name is then not
    // used.
    struct Row {
      QLabel** count;
      const char* count_name;
      QLabel** qtime;
      const char* qtime_name;
      const char* caption;
    } rows[] = {{&SO_RzLabel_TMFHome, "SO_RzLabel_TMFHome", &SO_RzLabel_TMFHomeQTime, "SO_RzLabel_TMFHomeQTime", "Home"},
                {&SO_RzLabel_TMFAbort, "SO_RzLabel_TMFAbort", &SO_RzLabel_TMFAbortQTime, "SO_RzLabel_TMFAbortQTime",
                 "Aborted"},
                {&SO_RzLabel_TMFRemote, "SO_RzLabel_TMFRemote", &SO_RzLabel_TMFRemoteQTime, "SO_RzLabel_TMFRemoteQTime",
                 "Remote"},
                {&SO_RzLabel_TMFNet, "SO_RzLabel_TMFNet", &SO_RzLabel_TMFNetQTime, "SO_RzLabel_TMFNetQTime", "Network"},
                {&SO_RzLabel_TMFActive, "SO_RzLabel_TMFActive", nullptr, nullptr, "Active"}};
    int i = 0;
    for (const Row& r : rows) {
      // Rows 0 to 2 hold the chart, the radio buttons and the column headings, so the figures
      // start at row 3 and "Active", with i = 4, lands in row 7.
      g->addWidget(caption(r.caption), 3 + i, 0);
      *r.count = Lbl(r.count_name, SO_GroupBox_TMF);
      g->addWidget(*r.count, 3 + i, 1);
      if (r.qtime) {
        *r.qtime = Lbl(r.qtime_name, SO_GroupBox_TMF);
        g->addWidget(*r.qtime, 3 + i, 2);
      }
      ++i;
    }
  }
  SO_GroupBox_VM = box("SO_GroupBox_VM", "Memory");
  {
    auto* g = new QVBoxLayout(SO_GroupBox_VM);
    SO_Chart_Memory = Plot("SO_Chart_Memory", SO_GroupBox_VM);
    CpuAxis(SO_Chart_Memory);
    SO_Chart_Memory->plotLayout()->insertRow(0);
    SO_Chart_Memory->plotLayout()->addElement(0, 0, new QCPTextElement(SO_Chart_Memory, ""));
    Series_Mem4 = std::make_unique<TKavoBarSeries>(SO_Chart_Memory, "Series_Mem4", 16);
    Series_Mem3 = std::make_unique<TKavoBarSeries>(SO_Chart_Memory, "Series_Mem3", 16);
    Series_Mem2 = std::make_unique<TKavoBarSeries>(SO_Chart_Memory, "Series_Mem2", 16);
    Series_Mem1Bars = std::make_unique<TKavoBarSeries>(SO_Chart_Memory, "Series_Mem1Bars", 16);
    // Four bars, each 0.2 wide, centred at -0.3, -0.1, 0.1 and 0.3, stand edge to edge from -0.4
    // to 0.4 of a CPU's slot. Changing one width means moving the other centres.
    Series_Mem4->SetLayout(-0.3, 0.2);
    Series_Mem3->SetLayout(-0.1, 0.2);
    Series_Mem2->SetLayout(0.1, 0.2);
    Series_Mem1Bars->SetLayout(0.3, 0.2);
    Series_Mem1 = SO_Chart_Memory->addGraph();
    Series_Mem1->setName("Series_Mem1");
    // Values of different CPUs are not to be joined, so the graph draws no line. Whatever it shows
    // comes from its scatter style.
    Series_Mem1->setLineStyle(QCPGraph::lsNone);
    Series_Mem1->removeFromLegend();
    SO_Chart_Memory->legend->setVisible(true);
    QFont lf = font();
    lf.setPointSize(std::max(6, lf.pointSize() - 2));
    SO_Chart_Memory->legend->setFont(lf);
    // Index 0 is the legend, which QCustomPlot itself puts into the inset layout of its default
    // axis rectangle.
    SO_Chart_Memory->axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignTop | Qt::AlignRight);
    Series_Mem1Bars->SetInLegend(false);
    g->addWidget(SO_Chart_Memory);
    auto* bg = new QButtonGroup(this);
    auto* row = new QHBoxLayout;
    const char* mn[4][2] = {{"SO_SpeedButton_Mem_Virtual", "Virtual Memory"},
                            {"SO_SpeedButton_Mem_Physical", "Physical Memory"},
                            {"SO_SpeedButton_Mem_Locked", "Locked Memory"},
                            {"SO_SpeedButton_Mem_Misc", "Misc. Memory"}};
    QToolButton** ptrs[4] = {&SO_SpeedButton_Mem_Virtual, &SO_SpeedButton_Mem_Physical, &SO_SpeedButton_Mem_Locked,
                             &SO_SpeedButton_Mem_Misc};
    for (int i = 0; i < 4; ++i) {
      auto* b = new QToolButton(SO_GroupBox_VM);
      b->setObjectName(mn[i][0]);
      b->setText(mn[i][1]);
      b->setCheckable(true);
      bg->addButton(b, i);
      row->addWidget(b);
      *ptrs[i] = b;
      connect(b, &QToolButton::clicked, this, [this] {
        if (OnMemButton) OnMemButton();
      });
    }
    SO_SpeedButton_Mem_Virtual->setChecked(true);
    row->addStretch();
    g->addLayout(row);
  }
  // Stretch 3 here against 2 for the process list shares the spare height between them at three to
  // two.
  v->addWidget(charts, 3);

  // The process list.
  SO_GroupBox_Process = new QGroupBox("Top Processes", this);
  SO_GroupBox_Process->setObjectName("SO_GroupBox_Process");
  {
    auto* g = new TKavoSteadyGridLayout(SO_GroupBox_Process);
    g->setVerticalSpacing(0);
    const char* heads[] = {"CPU,PIN", "Process", "Pri", "PFR", "Object", "Busy%"};
    const char* names[] = {"SO_RzLabel_CpuPin", "SO_RzLabel_Name", "SO_RzLabel_Pri",
                           "SO_RzLabel_P",      "SO_RzLabel_OBJ",  "SO_RzLabel_Bsy"};
    // Two columns of rows: 0 to 9 on the left, 10 to 18 on the right.
    for (int half = 0; half < 2; ++half)
      for (int k = 0; k < 6; ++k) {
        QLabel* h = Lbl(QString("SO_Label_Head") + QString::number(half) + QString::number(k), SO_GroupBox_Process,
                        heads[k]);
        QFont f = h->font();
        f.setBold(true);
        h->setFont(f);
        // The left half uses columns 0 to 5 and the right half 7 to 12. Column 6 stays empty as
        // the gap, and its width is set below.
        g->addWidget(h, 0, half * 7 + k);
      }
    for (int r = 0; r < 19; ++r)
      for (int k = 0; k < 6; ++k) {
        TKavoSteadyLabel* l = Lbl(names[k] + NN(r), SO_GroupBox_Process);
        l->setFrameShape(k == 2 ? QFrame::Box : QFrame::NoFrame);
        if (k == 5 || k == 2) l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Just the CPU,PIN and Process cells react to the mouse. eventFilter takes presses on
        // both, but enter and leave on the CPU,PIN cell alone.
        if (k <= 1) {
          l->installEventFilter(this);
          l->setAttribute(Qt::WA_Hover);
        }
        // An unused row keeps its room: the rows that come and go with the
        // count of top processes move no other row or column.
        QSizePolicy keep = l->sizePolicy();
        keep.setRetainSizeWhenHidden(true);
        l->setSizePolicy(keep);
        l->hide();
        ProcRow[size_t(r)][size_t(k)] = l;
        // Row 13 with k = 2 goes to grid row 4, column 9. The left half holds ten rows and the
        // right half nine; the 1 added skips the heading row.
        g->addWidget(l, 1 + r % 10, (r / 10) * 7 + k);
      }
    g->setColumnMinimumWidth(6, 12);
  }
  v->addWidget(SO_GroupBox_Process, 2);

  // The process hover panel.
  SO_RzPanel_ProcDetail = new QFrame(this);
  SO_RzPanel_ProcDetail->setObjectName("SO_RzPanel_ProcDetail");
  // The member's declared type does not offer setFrameShape. The cast is valid because the object
  // was created as a QFrame just above.
  static_cast<QFrame*>(SO_RzPanel_ProcDetail)->setFrameShape(QFrame::Box);
  SO_RzPanel_ProcDetail->setProperty("Tag", -1);
  {
    auto* g = new QGridLayout(SO_RzPanel_ProcDetail);
    int i = 0;
    for (const char* n : {"cpupin", "Name", "Busy", "PFR", "Type", "Wait", "Owner", "Login", "Memory", "File", "Create",
                          "Ancestor", "HomeTerm", "Primary", "Backup", "IPri", "CPri"}) {
      g->addWidget(Lbl(QString("SO_Label_Detail_") + n, SO_RzPanel_ProcDetail, n), i, 0);
      QLabel* l = Lbl(QString("SO_RzLabel_") + n, SO_RzPanel_ProcDetail);
      // The key is the full object name with its exact spelling, for example "SO_RzLabel_cpupin".
      // Code that fills the panel has to use the same letters, since the lookup is case-sensitive.
      Detail.insert(QString("SO_RzLabel_") + n, l);
      g->addWidget(l, i, 1);
      ++i;
    }
  }
  SO_RzPanel_ProcDetail->hide();
  SO_PopupMenu = new QMenu(this);
  SO_PopupMenu->setObjectName("SO_PopupMenu");
  // Hides five of the six chart boxes, which until now are all due to be shown. It has to stay
  // after the last box is made.
  SO_SpeedButtonClick(SO_SpeedButton_CpuBusy);
}

// The series members are destroyed before the QWidget base deletes its children, so they go while
// the charts they draw on still exist.
TFrOverview::~TFrOverview() = default;

// Returns 0 to 19. A result of 0 means either that the first button is down or that none is, so it
// can be used as an index without a test.
int TFrOverview::CI_Down() const {
  for (int i = 0; i < 20; ++i)
    if (SO_SpeedButton_CI[size_t(i)]->isChecked()) return i;
  return 0;
}

// sender must be one of the six chart buttons: null would crash, and another button would leave
// all the boxes hidden. Checking it matters when code calls this without a click; the exclusive
// group then releases the old button.
void TFrOverview::SO_SpeedButtonClick(QToolButton* sender) {
  sender->setChecked(true);
  SO_GroupBox_CPU->setVisible(sender == SO_SpeedButton_CpuBusy);
  SO_GroupBox_CpuInfo->setVisible(sender == SO_SpeedButton_CpuInfo);
  SO_GroupBox_BusyHist->setVisible(sender == SO_SpeedButton_CpuHist);
  SO_GroupBox_SNet->setVisible(sender == SO_SpeedButton_SnetIo);
  SO_GroupBox_TMF->setVisible(sender == SO_SpeedButton_TMF);
  SO_GroupBox_VM->setVisible(sender == SO_SpeedButton_Mem);
}

// Searches the whole tree below the frame, so it also returns objects that are not page widgets in
// the layout, such as the popup menu. The frame itself is not among its own children.
QList<QObject*> TFrOverview::NamedControls() const {
  QList<QObject*> out;
  for (QObject* o : findChildren<QObject*>())
    if (o->objectName().startsWith("SO_")) out << o;
  return out;
}

// Sets the chart's side margins so that its plot area covers exactly the sixteen label columns.
// Cell rectangles and chart geometry are both in the group box's coordinates and can be subtracted
// directly. With the chart from 10 to 689, column 1 starting at 50 and column 16 ending at 689,
// left is 40 and right is 0. The axis range of 16 units then gives each CPU one column's width.
void TFrOverview::AlignCpuChart() {
  QRect first = cpu_grid_->cellRect(1, 1), last = cpu_grid_->cellRect(1, 16);
  QRect chart = SO_Chart_CPU_Busy->geometry();
  // Before the first layout pass the cells have no valid rectangle. Nothing is changed then, and
  // the next resize or layout event tries again.
  if (!first.isValid() || !last.isValid() || chart.isEmpty()) return;
  QCPAxisRect* r = SO_Chart_CPU_Busy->axisRect();
  // The margins are kept from going negative. On the first pass the axis rectangle still has the
  // three automatic sides set by Plot, so the test below fails and the alignment is done.
  const int left = std::max(0, first.left() - chart.left()), right = std::max(0, chart.right() - last.right());
  // A layout pass that leaves the columns where they were (a label's new
  // text) leaves the chart as it is drawn.
  if (r->autoMargins() == QCP::msBottom && r->margins().left() == left && r->margins().right() == right &&
      SO_Chart_CPU_Busy->xAxis->range() == QCPRange(-0.5, 15.5))
    return;
  // The left and right sides must leave the automatic set, or QCustomPlot would replace the
  // margins set next. The bottom stays automatic to fit the tick labels.
  r->setAutoMargins(QCP::msBottom);
  r->setMargins(QMargins(left, r->margins().top(), right, r->margins().bottom()));
  // Slot k of the axis is exactly column k.
  SO_Chart_CPU_Busy->xAxis->setRange(-0.5, 15.5);
  // Setting margins or a range draws nothing in QCustomPlot, so the new alignment needs a replot
  // to show.
  KavoReplot(SO_Chart_CPU_Busy);
}

// Serves the CPU group box, the 64 CPU labels and the first two cells of each process row. Presses
// on those labels and cells are consumed; the box's events and the hover events go on to their
// usual handling.
bool TFrOverview::eventFilter(QObject* o, QEvent* e) {
  // Qt lets a widget's layout handle these events before the event filters run, so the cell
  // rectangles read by AlignCpuChart already belong to the new size.
  if (o == SO_GroupBox_CPU && (e->type() == QEvent::Resize || e->type() == QEvent::LayoutRequest)) {
    AlignCpuChart();
    return QWidget::eventFilter(o, e);
  }
  if (e->type() == QEvent::MouseButtonPress) {
    auto* me = static_cast<QMouseEvent*>(e);
    for (int c = 0; c < 16; ++c) {
      int kind = o == SO_RzLabel_Busy[size_t(c)] ? 0
                 : o == SO_RzLabel_Que[size_t(c)]  ? 1
                 : o == SO_RzLabel_Mem[size_t(c)]  ? 2
                 : o == SO_RzLabel_Disk[size_t(c)] ? 3
                                                    : -1;
      if (kind >= 0) {
        // A press with another button is swallowed without a call, as is a left press while no
        // callback is set.
        if (me->button() == Qt::LeftButton && OnCpuPress) OnCpuPress(c, kind);
        return true;
      }
    }
    for (int r = 0; r < 19; ++r)
      if (o == ProcRow[size_t(r)][0] || o == ProcRow[size_t(r)][1]) {
        // The button is passed on rather than filtered, and the position is in screen coordinates,
        // so the receiver can tell a left from a right press and place a menu there.
        if (OnNamePress) OnNamePress(r, me->button(), me->globalPosition().toPoint());
        return true;
      }
  } else if (e->type() == QEvent::Enter || e->type() == QEvent::Leave) {
    for (int r = 0; r < 19; ++r)
      if (o == ProcRow[size_t(r)][0]) {
        // Falls through to the base class instead of returning true, so the label still receives
        // its own enter and leave events.
        if (e->type() == QEvent::Enter && OnCpuPinEnter) OnCpuPinEnter(r);
        if (e->type() == QEvent::Leave && OnCpuPinLeave) OnCpuPinLeave(r);
      }
  }
  return QWidget::eventFilter(o, e);
}

