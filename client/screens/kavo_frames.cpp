#include "client/screens/kavo_frames.h"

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

namespace {

QString NN(int i) { return QString::asprintf("%02d", i); }

QCustomPlot* Plot(const QString& name, QWidget* parent) {
  auto* p = new QCustomPlot(parent);
  p->setObjectName(name);
  p->setMinimumHeight(150);
  p->axisRect()->setAutoMargins(QCP::msLeft | QCP::msBottom | QCP::msRight);
  return p;
}

void CpuAxis(QCustomPlot* p) {
  QSharedPointer<QCPAxisTickerText> t(new QCPAxisTickerText);
  for (int i = 0; i < 16; ++i) t->addTick(i, QString::number(i));
  p->xAxis->setTicker(t);
  p->xAxis->setRange(-0.6, 15.6);
}

}  // namespace

QLabel* TFrOverview::Lbl(const QString& name, QWidget* parent, const QString& text) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  l->setTextFormat(Qt::PlainText);
  return l;
}

TFrOverview::TFrOverview(QWidget* parent) : QWidget(parent) {
  setObjectName("FrOverview_");
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(2, 2, 2, 2);
  // System panels.
  auto* top = new QHBoxLayout;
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
    connect(b, &QToolButton::clicked, this, [this, b] { SO_SpeedButtonClick(b); });
  }
  SO_SpeedButton_CpuBusy->setChecked(true);
  v->addLayout(top);

  auto* charts = new QWidget(this);
  auto* ch = new QVBoxLayout(charts);
  ch->setContentsMargins(0, 0, 0, 0);
  auto box = [&](const char* n, const char* title) {
    auto* g = new QGroupBox(title, charts);
    g->setObjectName(n);
    ch->addWidget(g);
    return g;
  };
  // CPU busy: the bars, four labels per CPU and the system gauge.
  SO_GroupBox_CPU = box("SO_GroupBox_CPU", "CPU Busy");
  {
    auto* g = new QGridLayout(SO_GroupBox_CPU);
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
    busy_ticks->setScaleStrategy(QCPAxisTickerFixed::ssNone);
    SO_Chart_CPU_Busy->yAxis->setTicker(busy_ticks);
    Series_CPU = std::make_unique<TKavoBarSeries>(SO_Chart_CPU_Busy, "Series_CPU", 16);
    // The chart spans the row titles too: its left axis stands above them,
    // and its plot area above the sixteen CPU columns (AlignCpuChart).
    g->addWidget(SO_Chart_CPU_Busy, 0, 0, 1, 17);
    cpu_grid_ = g;
    SO_GroupBox_CPU->installEventFilter(this);
    const char* kinds[] = {"Busy", "Que", "Mem", "Disk"};
    std::array<QLabel*, 16>* arrs[] = {&SO_RzLabel_Busy, &SO_RzLabel_Que, &SO_RzLabel_Mem, &SO_RzLabel_Disk};
    for (int k = 0; k < 4; ++k) {
      g->addWidget(Lbl(QString("SO_Label_Row") + kinds[k], SO_GroupBox_CPU, kinds[k]), 1 + k, 0);
      for (int c = 0; c < 16; ++c) {
        QLabel* l = Lbl(QString("SO_RzLabel_") + kinds[k] + NN(c), SO_GroupBox_CPU);
        l->setAlignment(Qt::AlignCenter);
        l->setFrameShape(QFrame::Panel);
        l->setMinimumWidth(30);
        l->setCursor(Qt::PointingHandCursor);
        l->installEventFilter(this);
        // A CPU the system does not have keeps its column, so that every
        // column stays under its bar.
        QSizePolicy sp = l->sizePolicy();
        sp.setRetainSizeWhenHidden(true);
        sp.setVerticalPolicy(QSizePolicy::Fixed);
        l->setSizePolicy(sp);
        (*arrs[k])[size_t(c)] = l;
        g->addWidget(l, 1 + k, 1 + c);
      }
    }
    for (int c = 0; c < 16; ++c) g->setColumnStretch(1 + c, 1);
    g->setRowStretch(0, 1);  // what the label rows leave is the chart's
    SO_Gauge_SystemBusy = new QProgressBar(SO_GroupBox_CPU);
    SO_Gauge_SystemBusy->setObjectName("SO_Gauge_SystemBusy");
    SO_Gauge_SystemBusy->setOrientation(Qt::Vertical);
    g->addWidget(SO_Gauge_SystemBusy, 0, 17, 5, 1);
    connect(SO_Chart_CPU_Busy, &QCustomPlot::plottableClick, this,
            [this](QCPAbstractPlottable* p, int, QMouseEvent* e) {
              if (e->button() != Qt::LeftButton) return;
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
    SO_Chart_BusyHist->xAxis->setRangeReversed(true);
    SO_Chart_BusyHist->yAxis->setRange(0, 100);
    SO_Chart_BusyHist->yAxis2->setLabel("TMF rate");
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
      SO_CheckBox[size_t(c)]->setEnabled(false);
      lg->addWidget(SO_Label[size_t(c)], 0, c);
      lg->addWidget(SO_CheckBox[size_t(c)], 1, c);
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
        QLabel* l = Lbl(names[k] + NN(r), SO_Panel_Hist_Data);
        if (k >= 3) l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        SO_Panel_HistRow[size_t(r)][size_t(k)] = l;
        hg->addWidget(l, 1 + r, k);
      }
    }
    hv->addWidget(SO_Panel_Hist_Data);
  }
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
    SO_Chart_CpuInfo->plotLayout()->insertRow(0);
    SO_Chart_CpuInfo->plotLayout()->addElement(0, 0, new QCPTextElement(SO_Chart_CpuInfo, ""));
    auto* row = new QHBoxLayout;
    row->addWidget(SO_Chart_CpuInfo, 1);
    g->addLayout(row);
    auto* bg = new QButtonGroup(this);
    auto* grid = new QGridLayout;
    grid->setSpacing(1);
    QFont small = font();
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
    for (int i = 0; i < 20; ++i) {
      auto* b = new QToolButton(SO_GroupBox_CpuInfo);
      b->setObjectName(QString("SO_SpeedButton_CI_") + ci[i][0]);
      b->setText(ci[i][1]);
      b->setCheckable(true);
      b->setToolButtonStyle(Qt::ToolButtonTextOnly);
      b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
      b->setFont(small);
      bg->addButton(b, i);
      grid->addWidget(b, i % 10, i / 10);
      SO_SpeedButton_CI[size_t(i)] = b;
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
      Series_SNet[size_t(c)]->SetLayout(-0.4 + 0.05 * c + 0.025, 0.05);
    }
    g->addWidget(SO_Chart_SNet);
    auto* bg = new QButtonGroup(this);
    auto* row = new QHBoxLayout;
    const char* sn[4][3] = {{"SO_SpeedButton_SNetReadReq", "Read Requests", "ServerNet read requests per second"},
                            {"SO_SpeedButton_SNetWriteReq", "Write Requests", "ServerNet write requests per second"},
                            {"SO_SpeedButton_SNetReadBytes", "Read Bytes", "ServerNet read bytes per second"},
                            {"SO_SpeedButton_SNetWriteBytes", "Write Bytes", "ServerNet write bytes per second"}};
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
    for (QRadioButton* rb : {SO_RadioButton_TMFHome, SO_RadioButton_TMFActive})
      connect(rb, &QRadioButton::clicked, this, [this] {
        if (OnTmfRadio) OnTmfRadio();
      });
    g->addWidget(SO_RadioButton_TMFHome, 1, 0);
    g->addWidget(SO_RadioButton_TMFActive, 1, 1);
    // The system's transaction figures, one captioned row each: count and
    // queue time (the active transactions have no queue time).
    auto caption = [this](const QString& t) {
      auto* l = new QLabel(t, SO_GroupBox_TMF);
      l->setTextFormat(Qt::PlainText);
      return l;
    };
    g->addWidget(caption("Count"), 2, 1);
    g->addWidget(caption("Queue time"), 2, 2);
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
    Series_Mem4->SetLayout(-0.3, 0.2);
    Series_Mem3->SetLayout(-0.1, 0.2);
    Series_Mem2->SetLayout(0.1, 0.2);
    Series_Mem1Bars->SetLayout(0.3, 0.2);
    Series_Mem1 = SO_Chart_Memory->addGraph();
    Series_Mem1->setName("Series_Mem1");
    Series_Mem1->setLineStyle(QCPGraph::lsNone);
    Series_Mem1->removeFromLegend();
    SO_Chart_Memory->legend->setVisible(true);
    QFont lf = font();
    lf.setPointSize(std::max(6, lf.pointSize() - 2));
    SO_Chart_Memory->legend->setFont(lf);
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
  v->addWidget(charts, 3);

  // The process list.
  SO_GroupBox_Process = new QGroupBox("Top Processes", this);
  SO_GroupBox_Process->setObjectName("SO_GroupBox_Process");
  {
    auto* g = new QGridLayout(SO_GroupBox_Process);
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
        g->addWidget(h, 0, half * 7 + k);
      }
    for (int r = 0; r < 19; ++r)
      for (int k = 0; k < 6; ++k) {
        QLabel* l = Lbl(names[k] + NN(r), SO_GroupBox_Process);
        l->setFrameShape(k == 2 ? QFrame::Box : QFrame::NoFrame);
        if (k == 5 || k == 2) l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (k <= 1) {
          l->installEventFilter(this);
          l->setAttribute(Qt::WA_Hover);
        }
        l->hide();
        ProcRow[size_t(r)][size_t(k)] = l;
        g->addWidget(l, 1 + r % 10, (r / 10) * 7 + k);
      }
    g->setColumnMinimumWidth(6, 12);
  }
  v->addWidget(SO_GroupBox_Process, 2);

  // The process hover panel.
  SO_RzPanel_ProcDetail = new QFrame(this);
  SO_RzPanel_ProcDetail->setObjectName("SO_RzPanel_ProcDetail");
  static_cast<QFrame*>(SO_RzPanel_ProcDetail)->setFrameShape(QFrame::Box);
  SO_RzPanel_ProcDetail->setProperty("Tag", -1);
  {
    auto* g = new QGridLayout(SO_RzPanel_ProcDetail);
    int i = 0;
    for (const char* n : {"cpupin", "Name", "Busy", "PFR", "Type", "Wait", "Owner", "Login", "Memory", "File", "Create",
                          "Ancestor", "HomeTerm", "Primary", "Backup", "IPri", "CPri"}) {
      g->addWidget(Lbl(QString("SO_Label_Detail_") + n, SO_RzPanel_ProcDetail, n), i, 0);
      QLabel* l = Lbl(QString("SO_RzLabel_") + n, SO_RzPanel_ProcDetail);
      Detail.insert(QString("SO_RzLabel_") + n, l);
      g->addWidget(l, i, 1);
      ++i;
    }
  }
  SO_RzPanel_ProcDetail->hide();
  SO_PopupMenu = new QMenu(this);
  SO_PopupMenu->setObjectName("SO_PopupMenu");
  SO_SpeedButtonClick(SO_SpeedButton_CpuBusy);
}

TFrOverview::~TFrOverview() = default;

int TFrOverview::CI_Down() const {
  for (int i = 0; i < 20; ++i)
    if (SO_SpeedButton_CI[size_t(i)]->isChecked()) return i;
  return 0;
}

void TFrOverview::SO_SpeedButtonClick(QToolButton* sender) {
  sender->setChecked(true);
  SO_GroupBox_CPU->setVisible(sender == SO_SpeedButton_CpuBusy);
  SO_GroupBox_CpuInfo->setVisible(sender == SO_SpeedButton_CpuInfo);
  SO_GroupBox_BusyHist->setVisible(sender == SO_SpeedButton_CpuHist);
  SO_GroupBox_SNet->setVisible(sender == SO_SpeedButton_SnetIo);
  SO_GroupBox_TMF->setVisible(sender == SO_SpeedButton_TMF);
  SO_GroupBox_VM->setVisible(sender == SO_SpeedButton_Mem);
}

QList<QObject*> TFrOverview::NamedControls() const {
  QList<QObject*> out;
  for (QObject* o : findChildren<QObject*>())
    if (o->objectName().startsWith("SO_")) out << o;
  return out;
}

void TFrOverview::AlignCpuChart() {
  QRect first = cpu_grid_->cellRect(1, 1), last = cpu_grid_->cellRect(1, 16);
  QRect chart = SO_Chart_CPU_Busy->geometry();
  if (!first.isValid() || !last.isValid() || chart.isEmpty()) return;
  QCPAxisRect* r = SO_Chart_CPU_Busy->axisRect();
  r->setAutoMargins(QCP::msBottom);
  r->setMargins(QMargins(std::max(0, first.left() - chart.left()), r->margins().top(),
                         std::max(0, chart.right() - last.right()), r->margins().bottom()));
  // Slot k of the axis is exactly column k.
  SO_Chart_CPU_Busy->xAxis->setRange(-0.5, 15.5);
  SO_Chart_CPU_Busy->replot(QCustomPlot::rpQueuedReplot);
}

bool TFrOverview::eventFilter(QObject* o, QEvent* e) {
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
        if (me->button() == Qt::LeftButton && OnCpuPress) OnCpuPress(c, kind);
        return true;
      }
    }
    for (int r = 0; r < 19; ++r)
      if (o == ProcRow[size_t(r)][0] || o == ProcRow[size_t(r)][1]) {
        if (OnNamePress) OnNamePress(r, me->button(), me->globalPosition().toPoint());
        return true;
      }
  } else if (e->type() == QEvent::Enter || e->type() == QEvent::Leave) {
    for (int r = 0; r < 19; ++r)
      if (o == ProcRow[size_t(r)][0]) {
        if (e->type() == QEvent::Enter && OnCpuPinEnter) OnCpuPinEnter(r);
        if (e->type() == QEvent::Leave && OnCpuPinLeave) OnCpuPinLeave(r);
      }
  }
  return QWidget::eventFilter(o, e);
}

// ------------------------------------------------------------ CPU pages

namespace {
const char* const kCpuSlots[43] = {
    "CS_RzLabel_Cpu",  "CS_RzLabel_Type",  "CS_RzLabel_Idle",   "CS_RzLabel_Intr",  "CS_RzLabel_Send",
    "CS_RzLabel_Ovhd", "CS_RzLabel_PCreate", "CS_RzLabel_PDelete", "CS_RzLabel_FreeCID", "CS_Gauge",
    "CS_RzLabel_CQ",   "CS_RzLabel_MQ",    "CS_RzLabel_TIO",    "CS_RzLabel_IO",    "CS_RzLabel_Cache",
    "CS_RzLabel_C",    "CS_RzLabel_CQL",   "MD_RzLabel_Cpu",    "MD_RzLabel_Phy",   "MD_RzLabel_Swap",
    "MD_RzLabel_Free", "MD_RzLabel_CL",    "MD_RzLabel_MLD",    "MD_RzLabel_MLA",   "MD_RzLabel_PF",
    "MD_RzLabel_CE",   "MD_RzLabel_UCE",   "MD_RzLabel_MP",     "MD_RzLabel_MQL",   "PT_RzLabel_Cpu",
    "PT_RzLabel_T",    "PT_RzLabel_LC",    "PT_RzLabel_LH",     "PT_RzLabel_LF",    "PT_RzLabel_LFail",
    "PT_RzLabel_HC",   "PT_RzLabel_HH",    "PT_RzLabel_HF",     "PT_RzLabel_HFail", "PT_RzLabel_TC",
    "PT_RzLabel_TH",   "PT_RzLabel_TF",    "PT_RzLabel_TFail"};
}  // namespace

const char* TFrCpus::SlotName(int slot) { return slot >= 0 && slot < 43 ? kCpuSlots[slot] : ""; }

namespace {

// The columns of each page in their order (slot numbers) and their headings.
const std::vector<int> kCpuColumns[3] = {{0, 1, 2, 3, 4, 5, 9, 10, 11, 16, 13, 14, 15, 12, 6, 7, 8},
                                         {17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28},
                                         {29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42}};
const char* const kCpuHeads[43] = {
    "CPU",          "Type",          "Idle\n%",       "Intr\n%",       "Send\n%",      "Ovhd\n%",
    "Created",      "Deleted",       "Free\nCIDs",    "Busy",          "CQ",           "MQ",
    "Total\nI/O",   "Phys\nI/O",     "Cache\nI/O",    "Cache\n%",      "CQL",          "CPU",
    "Physical",     "Swap-\nable",   "Free",          "Locked",        "Max\nLocked",  "Lock-\nable",
    "Page\nFaults", "Corr\nErrors",  "Uncorr\nErrors", "Mem\nPressure", "Mem\nQueue",   "CPU",
    "Total\nPCBs",  "Low\nCurrent",  "Low\nHighest",  "Low\nFree",     "Low\nFailed",  "High\nCurrent",
    "High\nHighest", "High\nFree",   "High\nFailed",  "TLE\nCurrent",  "TLE\nHighest", "TLE\nConfig",
    "TLE\nFailed"};

QLabel* ValueLabel(QWidget* parent, const QString& name) {
  auto* l = new QLabel(parent);
  l->setObjectName(name);
  l->setTextFormat(Qt::PlainText);
  l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  l->setAutoFillBackground(true);
  l->setMargin(1);
  return l;
}

}  // namespace

TFrCpus::TFrCpus(QWidget* parent) : QWidget(parent) {
  setObjectName("FrCpus_");
  auto* v = new QVBoxLayout(this);
  QWidget* pages[3];
  const char* sheet[3] = {"FrCpus_CS", "FrCpus_MD", "FrCpus_PT"};
  QGridLayout* grids[3];
  for (int p = 0; p < 3; ++p) {
    pages[p] = new QWidget(this);
    pages[p]->setObjectName(sheet[p]);
    grids[p] = new QGridLayout(pages[p]);
    grids[p]->setHorizontalSpacing(4);
    grids[p]->setVerticalSpacing(1);
    v->addWidget(pages[p]);
  }
  Cpus_TabSheet_CS = pages[0];
  Cpus_TabSheet_MD = pages[1];
  Cpus_TabSheet_PT = pages[2];
  for (int p = 0; p < 3; ++p) {
    const std::vector<int>& cols = kCpuColumns[p];
    for (int col = 0; col < int(cols.size()); ++col) {
      const int s = cols[size_t(col)];
      // Headings stand right-aligned over right-aligned values (the gauge's centred).
      auto* head = new QLabel(kCpuHeads[s], pages[p]);
      head->setObjectName(QString(kCpuSlots[s]) + "_Head");
      head->setAlignment((s == 9 ? Qt::AlignHCenter : Qt::AlignRight) | Qt::AlignBottom);
      QFont bold = head->font();
      bold.setBold(true);
      head->setFont(bold);
      grids[p]->addWidget(head, 0, col);
      grids[p]->setColumnStretch(col, s == 9 ? 3 : (s == 0 || s == 17 || s == 29) ? 1 : 2);
      for (int c = 0; c < 16; ++c) {
        QWidget* w;
        QString n = QString(kCpuSlots[s]) + QString::asprintf("%02d", c);
        if (s == 9) {
          auto* g = new QProgressBar(pages[p]);
          g->setRange(0, 100);
          g->setObjectName(n);
          g->setMaximumHeight(18);
          w = g;
        } else {
          QLabel* l = ValueLabel(pages[p], n);
          if (s == 0 || s == 17 || s == 29) l->setText(QString::number(c));
          w = l;
        }
        w->hide();
        Slots[size_t(c)][size_t(s)] = w;
        grids[p]->addWidget(w, 1 + c, col);
      }
    }
    // Every row at its own height, the free space below the last.
    grids[p]->setRowStretch(18, 1);
  }
  // The "All" row of the CPU Summary and the totals of the PCBs/TLEs.
  auto total = [this](int page, const QString& name, int slot) {
    QLabel* l = ValueLabel(page == 0 ? Cpus_TabSheet_CS : Cpus_TabSheet_PT, name);
    QFont bold = l->font();
    bold.setBold(true);
    l->setFont(bold);
    const std::vector<int>& cols = kCpuColumns[page];
    const int col = int(std::find(cols.begin(), cols.end(), slot) - cols.begin());
    static_cast<QGridLayout*>((page == 0 ? Cpus_TabSheet_CS : Cpus_TabSheet_PT)->layout())->addWidget(l, 17, col);
    Totals.insert(name, l);
    return l;
  };
  total(0, "CS_RzLabel_CpuAll", 0)->setText("All");
  total(0, "CS_RzLabel_Idle16", 2);
  total(0, "CS_RzLabel_Intr16", 3);
  total(0, "CS_RzLabel_Send16", 4);
  total(0, "CS_RzLabel_Ovhd16", 5);
  total(0, "CS_RzLabel_PCreate16", 6);
  total(0, "CS_RzLabel_PDelete16", 7);
  CS_Gauge16 = new QProgressBar(Cpus_TabSheet_CS);
  CS_Gauge16->setObjectName("CS_Gauge16");
  CS_Gauge16->setRange(0, 100);
  CS_Gauge16->setValue(0);
  CS_Gauge16->setMaximumHeight(18);
  static_cast<QGridLayout*>(Cpus_TabSheet_CS->layout())->addWidget(CS_Gauge16, 17, 6);
  total(2, "PT_RzLabel_Total", 29)->setText("Total");
  total(2, "PT_RzLabel_PCB", 30);
  total(2, "PT_RzLabel_LoPCB", 31);
  total(2, "PT_RzLabel_HiPCB", 35);
  total(2, "PT_RzLabel_TLE", 39);
  // The I/O labels of the CPU Summary lead to the Disk Entity of their CPU.
  for (int c = 0; c < 16; ++c)
    for (int s : {12, 13, 14, 15}) {
      QWidget* w = Slots[size_t(c)][size_t(s)];
      w->setCursor(Qt::PointingHandCursor);
      w->installEventFilter(this);
    }
}

bool TFrCpus::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::MouseButtonPress && OnIoClick) {
    const QString n = o->objectName();
    OnIoClick(n.right(2));
    return true;
  }
  return QWidget::eventFilter(o, e);
}

// ------------------------------------------------------------ processes page

namespace {

// Column 14 of the Top Processes grid: a bar of the busy text in column 13.
class TKavoHistogramDelegate : public QStyledItemDelegate {
 public:
  TKavoHistogramDelegate(TFrProcesses* f) : QStyledItemDelegate(f), f_(f) {}
  void paint(QPainter* p, const QStyleOptionViewItem& opt, const QModelIndex& ix) const override {
    QStyledItemDelegate::paint(p, opt, ix);
    if (ix.column() != 14) return;
    QTableWidgetItem* busy = f_->TP_StringAlignGrid->item(ix.row(), 13);
    if (!busy) return;
    bool ok = false;
    double d = busy->text().trimmed().toDouble(&ok);
    int b = ok ? int(d) : 0;
    if (b <= 0) return;
    int w = int(std::nearbyint(double(b) * opt.rect.width() / 100.0));
    QColor c = f_->BusyColor ? f_->BusyColor(b) : QColor(Qt::green);
    p->fillRect(QRect(opt.rect.left(), opt.rect.top(), w, opt.rect.height()), c);
  }

 private:
  TFrProcesses* f_;
};

QTableWidget* Grid(const QString& name, QWidget* parent, const QStringList& heads, const QList<int>& widths) {
  auto* t = new QTableWidget(40, int(heads.size()), parent);
  t->setObjectName(name);
  t->setHorizontalHeaderLabels(heads);
  t->verticalHeader()->hide();
  t->verticalHeader()->setDefaultSectionSize(18);
  t->setEditTriggers(QAbstractItemView::NoEditTriggers);
  t->setSelectionMode(QAbstractItemView::NoSelection);
  for (int i = 0; i < widths.size(); ++i) t->setColumnWidth(i, widths[i]);
  return t;
}

QLabel* NotFound(const QString& name, QWidget* parent) {
  auto* l = new QLabel("None Found", parent);
  l->setObjectName(name);
  l->setToolTip("No records found that match the selection criteria");
  l->setAlignment(Qt::AlignCenter);
  l->setFrameShape(QFrame::Box);
  l->hide();
  return l;
}

}  // namespace

TFrProcesses::TFrProcesses(QWidget* parent) : QWidget(parent) {
  setObjectName("FrProcesses_TP");
  auto* v = new QVBoxLayout(this);
  TP_Page = new QWidget(this);
  TP_Page->setObjectName("TP_Page");
  LP_Page = new QWidget(this);
  LP_Page->setObjectName("LP_Page");
  v->addWidget(TP_Page);
  v->addWidget(LP_Page);
  // Top Processes.
  auto* tv = new QVBoxLayout(TP_Page);
  auto* cpus = new QHBoxLayout;
  cpus->setSpacing(0);  // 18 choices and the lamp in the first-use width, each caption whole
  auto* cpu_group = new QButtonGroup(this);
  for (int i = 0; i < 18; ++i) {
    QString cap = i < 16 ? QString::number(i) : i == 16 ? "ALL" : "Busiest";
    auto* r = new QRadioButton(cap, TP_Page);
    r->setObjectName(i < 16 ? QString::asprintf("TP_RadioButton_%02d", i)
                            : QString(i == 16 ? "TP_RadioButton_All" : "TP_RadioButton_Busiest"));
    r->setToolTip(i < 16 ? QString("CPU %1 only").arg(i) : i == 16 ? "All CPU's" : "Only busiest CPU");
    r->setProperty("Tag", i);
    cpu_group->addButton(r, i);
    TP_RadioButton[size_t(i)] = r;
    cpus->addWidget(r);
  }
  TP_RadioButton[16]->setChecked(true);
  TP_Panel_Out = new QLabel(TP_Page);
  TP_Panel_Out->setObjectName("TP_Panel_Out");
  TP_Panel_Out->setToolTip("This will display green if any Top Process I/O are outstanding");
  TP_Panel_Out->setFixedSize(14, 14);
  TP_Panel_Out->setFrameShape(QFrame::Box);
  cpus->addWidget(TP_Panel_Out);
  tv->addLayout(cpus);
  auto* types = new QHBoxLayout;
  auto* type_group = new QButtonGroup(this);
  const char* tnames[] = {"", "TP_RadioButton_Type", "TP_RadioButton_ProcessOnly", "TP_RadioButton_DiskOnly",
                          "TP_RadioButton_TapeOnly", "TP_RadioButton_PriChange", "TP_RadioButton_InInspect",
                          "TP_RadioButton_Suspended"};
  const char* tcaps[] = {"", "Everything", "Process Only", "Disk Only", "Tape Only", "Priority Changing", "In Inspect",
                         "Suspended"};
  for (int i = 1; i <= 7; ++i) {
    auto* r = new QRadioButton(tcaps[i], TP_Page);
    r->setObjectName(tnames[i]);
    type_group->addButton(r, i);
    TP_Type[size_t(i)] = r;
    types->addWidget(r);
  }
  tv->addLayout(types);
  TP_StringAlignGrid = Grid("TP_StringAlignGrid", TP_Page,
                            {"Cpu.Pin", "Process", "UserID", "B", "IPri", "CPri", "PT", "P", "F", "R", "I", "Mem",
                             "Object", "Busy%", "Busy Histogram            ", "Home Terminal", "Ancestor", "Login Name"},
                            {59, 68, 50, 12, 30, 30, 18, 12, 12, 12, 12, 40, 198, 45, 135, 115, 110, 150});
  TP_StringAlignGrid->setItemDelegate(new TKavoHistogramDelegate(this));
  tv->addWidget(TP_StringAlignGrid);
  TP_RzPanel_NotFound = NotFound("TP_RzPanel_NotFound", TP_StringAlignGrid);
  TP_RzPanel_NotFound->setGeometry(200, 60, 200, 30);

  // Last Start/Stop.
  const QStringList lp_heads = {"Date/Time", "CPU,Pin", "Process", "B", "Pri", "PT", "Object", "UserID", "Ancestor",
                                "HomeTerm"};
  LP_GroupBox_Start = new QGroupBox("Last Processes STARTED", LP_Page);
  LP_GroupBox_Start->setObjectName("LP_GroupBox_Start");
  LP_GroupBox_Stop = new QGroupBox("Last Processes STOPPED", LP_Page);
  LP_GroupBox_Stop->setObjectName("LP_GroupBox_Stop");
  LP_StringAlignGrid_Start = Grid("LP_StringAlignGrid_Start", LP_GroupBox_Start, lp_heads,
                                  {86, 52, 60, 17, 32, 18, 72, 42, 75, 64});
  LP_StringAlignGrid_Stop = Grid("LP_StringAlignGrid_Stop", LP_GroupBox_Stop, lp_heads,
                                 {86, 52, 60, 17, 32, 16, 72, 42, 75, 64});
  (new QVBoxLayout(LP_GroupBox_Start))->addWidget(LP_StringAlignGrid_Start);
  (new QVBoxLayout(LP_GroupBox_Stop))->addWidget(LP_StringAlignGrid_Stop);
  LP_Page->installEventFilter(this);
  LP_Start_RzPanel_NotFound = NotFound("LP_Start_RzPanel_NotFound", LP_StringAlignGrid_Start);
  LP_Start_RzPanel_NotFound->setGeometry(100, 40, 200, 30);
  LP_Stop_RzPanel_NotFound = NotFound("LP_Stop_RzPanel_NotFound", LP_StringAlignGrid_Stop);
  LP_Stop_RzPanel_NotFound->setGeometry(100, 40, 200, 30);
  LP_PopupMenu = new QMenu(this);
  LP_PopupMenu->setObjectName("LP_PopupMenu");
}

bool TFrProcesses::eventFilter(QObject* o, QEvent* e) {
  if (o == LP_Page && e->type() == QEvent::Resize && OnLpResize) OnLpResize();
  return QWidget::eventFilter(o, e);
}
