#include "client/screens/kavo_chart_clipboard.h"
#include "client/screens/kavo_history_chart.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTabWidget>
#include <QTimeZone>
#include <algorithm>
#include <qcustomplot.h>

#include "client/grid/kavo_resizer.h"
#include "client/main/kavo_form.h"
#include "client/net/kavo_lib.h"
#include "client/net/kavo_msgctrl.h"
#include "client/net/kavo_util.h"
#include "client/net/kavo_wire.h"
#include "client/screens/kavo_history.h"
#include "server/wire/layouts/wire_layouts.h"

namespace {

// The 16 chart colours as swatches: a colour box shows the colour itself,
// its value stays the item's data.
template <typename Table>
void AddColorSwatches(QComboBox* box, const Table& table) {
  for (int k = 0; k < 16; ++k) {
    const QColor col = UT_ColorToQColor(table[size_t(k)]);
    QPixmap swatch(box->iconSize());
    swatch.fill(col);
    QPainter p(&swatch);
    p.setPen(Qt::black);
    p.drawRect(swatch.rect().adjusted(0, 0, -1, -1));
    p.end();
    box->addItem(QIcon(swatch), QString(), col);
    box->setItemData(k, col.name(), Qt::ToolTipRole);
  }
}

const char kStatusHint[] = "This section will display detail about any error that occurs on this page";
const char kAllCpuBySubT[] = "Chart All CPUs for Element SubType (D-0) selected below";
constexpr int kQueueLimit = 200;

QString Nn(int n) { return QString("%1").arg(n, 2, 10, QChar('0')); }

// "yyyy/mm/dd" + CR + "hh:nn:ss" -> the date-time it names (invalid when not).
QDateTime FromLabel(const QString& label) {
  const QString date = label.mid(0, 10), time = label.mid(11, 8);
  bool ok[6];
  const int y = date.mid(0, 4).toInt(&ok[0]), mo = date.mid(5, 2).toInt(&ok[1]), d = date.mid(8, 2).toInt(&ok[2]);
  const int h = time.mid(0, 2).toInt(&ok[3]), mi = time.mid(3, 2).toInt(&ok[4]), s = time.mid(6, 2).toInt(&ok[5]);
  for (bool b : ok)
    if (!b) return QDateTime();
  const QDate dd(y, mo, d);
  const QTime tt(h, mi, s);
  if (!dd.isValid() || !tt.isValid()) return QDateTime();
  return QDateTime(dd, tt);
}

QString WeekdayName(const QDate& d) {
  static const char* kDays[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
  return kDays[d.dayOfWeek() - 1];
}

}  // namespace

// ------------------------------------------------------------ series

double TKavoH1Series::KeyOf(const QByteArray& stamp, bool* ok) {
  const QDateTime t = QDateTime::fromString(QString::fromLatin1(stamp.left(14)), "yyyyMMddHHmmss");
  if (ok) *ok = t.isValid();
  if (!t.isValid()) return 0;
  return double(QDateTime(t.date(), t.time(), QTimeZone::utc()).toSecsSinceEpoch());
}

void TKavoH1Series::Add(double key, double value, const QByteArray& stamp) {
  std::array<char, 14> s;
  for (int i = 0; i < 14; ++i) s[size_t(i)] = i < stamp.size() ? stamp[i] : ' ';
  auto data = Graph->data();
  // The same place the graph's container chooses: after the last, before
  // the first, else before the first point of the same or a later time.
  if (data->isEmpty() || key >= (data->constEnd() - 1)->key) {
    stamps_.push_back(s);
  } else if (key < data->constBegin()->key) {
    stamps_.push_front(s);
  } else {
    auto it = std::lower_bound(data->constBegin(), data->constEnd(), key,
                               [](const QCPGraphData& d, double k) { return d.key < k; });
    stamps_.insert(stamps_.begin() + (it - data->constBegin()), s);
  }
  data->add(QCPGraphData(key, value));
}

void TKavoH1Series::RemoveFirst() {
  auto data = Graph->data();
  if (data->isEmpty()) return;
  data->remove(data->constBegin()->key);
  stamps_.pop_front();
}

void TKavoH1Series::RemoveLast() {
  auto data = Graph->data();
  if (data->isEmpty()) return;
  // Points of one time are alike; the container takes the first of them.
  data->remove((data->constEnd() - 1)->key);
  stamps_.pop_back();
}

void TKavoH1Series::Clear() {
  Graph->data()->clear();
  stamps_.clear();
}

QString TKavoH1Series::Label(int i) const {
  if (i < 0 || i >= Count()) return QString();
  const auto& s = stamps_[size_t(i)];
  const QString t = QString::fromLatin1(s.data(), 14);
  return t.mid(0, 4) + "/" + t.mid(4, 2) + "/" + t.mid(6, 2) + "\r" + t.mid(8, 2) + ":" + t.mid(10, 2) + ":" +
         t.mid(12, 2);
}

double TKavoH1Series::Value(int i) const {
  if (i < 0 || i >= Graph->data()->size()) return 0;
  return (Graph->data()->constBegin() + i)->value;
}

double TKavoH1Series::MinY() const {
  double m = 0;
  bool first = true;
  for (auto it = Graph->data()->constBegin(); it != Graph->data()->constEnd(); ++it) {
    if (first || it->value < m) m = it->value;
    first = false;
  }
  return m;
}

double TKavoH1Series::MaxY() const {
  double m = 0;
  bool first = true;
  for (auto it = Graph->data()->constBegin(); it != Graph->data()->constEnd(); ++it) {
    if (first || it->value > m) m = it->value;
    first = false;
  }
  return m;
}

// ------------------------------------------------------------ screen

TKavoHistoryChartScreen::TKavoHistoryChartScreen(TForm_KAVO& form, TKavoHistoryScreens& history, QObject* parent)
    : QObject(parent), F(form), H(history) {
  setObjectName("KavoHistoryChart");
}

TKavoHistoryChartScreen::~TKavoHistoryChartScreen() {
  for (H1_Element_def& e : G_H1_Elements) delete e.Series;
}

Ctrl_H1_def& TKavoHistoryChartScreen::Ctrl() { return H.Lists->Ctrl_H1; }

TKavoMsgCtrl& TKavoHistoryChartScreen::MC() const { return F.Session().MsgCtrl(); }

void TKavoHistoryChartScreen::CreateControls() {
  Page = F.GridHost("History_TabSheet_H1");
  if (!Page) Page = &F;
  auto reg = [this](QObject* w, const QString& name) {
    w->setObjectName(name);
    if (auto* old = qobject_cast<QWidget*>(F.FindControl(name)); old && old != w) old->hide();
    F.RegisterControl(w);
  };
  auto place = [&](QWidget* w, const QString& name, int l, int t, int wd, int h) {
    reg(w, name);
    w->setGeometry(l, t, wd, h);
  };
  auto panel = [&](QWidget* parent, const QString& name, const QString& text, int l, int t, int wd, int h) {
    auto* p = new QLabel(text, parent);
    p->setTextFormat(Qt::PlainText);
    p->setFrameShape(QFrame::Panel);
    p->setFrameShadow(QFrame::Sunken);
    place(p, name, l, t, wd, h);
    return p;
  };
  auto button = [&](QWidget* parent, const QString& name, const QString& text, int l, int t, int wd, int h) {
    auto* b = new QPushButton(text, parent);
    place(b, name, l, t, wd, h);
    return b;
  };

  // The chart.
  H1_Chart = new QCustomPlot(Page);
  place(H1_Chart, "H1_Chart", 0, 0, 780, 290);
  H1_Chart->setProperty("kavoTitle", "History Chart");
  auto ticker = QSharedPointer<QCPAxisTickerDateTime>::create();
  ticker->setDateTimeFormat("yyyy/MM/dd\nhh:mm:ss");
  ticker->setTimeZone(QTimeZone::utc());  // keys are the stamps' wall clock
  H1_Chart->xAxis->setTicker(ticker);
  H1_Chart->legend->setVisible(true);
  PlaceLegend();
  H1_Chart->setInteractions(QCP::iSelectLegend);
  H1_Chart->setNoAntialiasingOnDrag(true);
  H1_Chart->installEventFilter(this);
  for (int n = 0; n < 16; ++n) {
    QCPGraph* g = H1_Chart->addGraph();
    g->setName("D-" + QString::number(n));
    g->setAdaptiveSampling(true);
    g->removeFromLegend();
    g->setVisible(false);
    G_H1_Elements[size_t(n)].Series = new TKavoH1Series(g);
    g->setProperty("kavoName", "Series_H1_DE" + Nn(n));
  }
  // Ticking a legend item shows or hides its series.
  connect(H1_Chart, &QCustomPlot::legendClick, this, [](QCPLegend*, QCPAbstractLegendItem* item, QMouseEvent*) {
    if (auto* pi = qobject_cast<QCPPlottableLegendItem*>(item)) {
      pi->plottable()->setVisible(!pi->plottable()->visible());
      pi->setTextColor(pi->plottable()->visible() ? Qt::black : Qt::gray);
      pi->parentPlot()->replot(QCustomPlot::rpQueuedReplot);
    }
  });
  connect(H1_Chart, &QCustomPlot::plottableClick, this, [this](QCPAbstractPlottable* p, int i, QMouseEvent* e) {
    for (int n = 0; n < 16; ++n)
      if (G_H1_Elements[size_t(n)].Series->Graph == p) H1_ChartClickSeries(n, i, e->button(), e->pos());
  });
  connect(H1_Chart, &QCustomPlot::mousePress, this, [this](QMouseEvent* e) {
    if (e->button() == Qt::RightButton && !H1_Chart->plottableAt(e->position(), true))
      ShowMenu(false, e->globalPosition().toPoint());
  });
  connect(H1_Chart, &QCustomPlot::mouseRelease, this, [this](QMouseEvent*) { H1_ChartMouseUp(); });
  // Over a series: its hand cursor.
  H1_Chart->setMouseTracking(true);
  connect(H1_Chart, &QCustomPlot::mouseMove, this, [this](QMouseEvent* e) { H1_ChartMouseMove(e->position()); });

  // The menu of the chart: the main window's chart items.
  H1_PopupMenu_Chart = new QMenu(&F);
  reg(H1_PopupMenu_Chart, "H1_PopupMenu_Chart");
  const char* items[4][2] = {{"Main_PopupItem_CopyCharttoClipboard", "Copy Chart to Clipboard"},
                             {"Main_PopupItem_GotoCPUDetail", "Goto History CPU Detail"},
                             {"Main_PopupItem_GotoCPU", "Goto History CPU"},
                             {"Main_PopupItem_GotoProcess", "Goto History Process"}};
  QAction* acts[4];
  for (int i = 0; i < 4; ++i) {
    acts[i] = H1_PopupMenu_Chart->addAction(items[i][1]);
    acts[i]->setObjectName(items[i][0]);
    connect(acts[i], &QAction::triggered, this, [this, i] { MenuClick(i); });
  }
  Main_PopupItem_CopyCharttoClipboard = acts[0];
  Main_PopupItem_GotoCPUDetail = acts[1];
  Main_PopupItem_GotoCPU = acts[2];
  Main_PopupItem_GotoProcess = acts[3];
  connect(H1_PopupMenu_Chart, &QMenu::aboutToHide, this, [this] {
    Main_PopupItem_GotoCPUDetail->setVisible(false);
    Main_PopupItem_GotoCPU->setVisible(false);
    Main_PopupItem_GotoProcess->setVisible(false);
    Main_PopupItem_CopyCharttoClipboard->setVisible(true);
  });

  // The panels and the speed bar below the chart.
  const int row = 292;
  H1_Panel_DB = panel(Page, "H1_Panel_DB", "Database Interval", 4, row, 190, 20);
  H1_Panel_Title = panel(Page, "H1_Panel_Title", "Chart Title", 198, row, 200, 20);
  H1_Panel_Title->hide();
  H1_Panel_FirstRec = panel(Page, "H1_Panel_FirstRec", "First Rec", 402, row, 186, 20);
  H1_Panel_LastRec = panel(Page, "H1_Panel_LastRec", "Last Rec", 592, row, 186, 20);
  H1_Panel_Scroll = new QLabel("<-  Scroll Speed     and Direction  ->", Page);
  place(H1_Panel_Scroll, "H1_Panel_Scroll", 250, row + 22, 280, 16);
  H1_Panel_Scroll->setAlignment(Qt::AlignCenter);
  H1_RzTrackBar_Speed = new QSlider(Qt::Horizontal, Page);
  place(H1_RzTrackBar_Speed, "H1_RzTrackBar_Speed", 250, row + 38, 280, 22);
  H1_RzTrackBar_Speed->setRange(-10, 10);
  H1_RzTrackBar_Speed->setValue(0);
  H1_RzTrackBar_Speed->setEnabled(false);
  H1_RzTrackBar_Speed->setToolTip("Scroll speed (0-0.2 seconds between records)");
  H1_Panel_Center = new QLabel(Page);
  place(H1_Panel_Center, "H1_Panel_Center", 388, row + 58, 4, 6);
  H1_Panel_Center->setToolTip("Stop Chart scrolling in any direction");
  const int top = row + 66;
  H1_RzButton_Connect = button(Page, "H1_RzButton_Connect", "Request", 4, top, 70, 22);
  H1_RzButton_Connect->setToolTip("Start Requesting Chart info");
  H1_RzButton_Connect->setEnabled(false);
  H1_RzPanel_Connect = new QLabel(Page);
  H1_RzPanel_Connect->setAutoFillBackground(true);
  place(H1_RzPanel_Connect, "H1_RzPanel_Connect", 76, top, 14, 22);
  H1_Panel_Out = new QLabel(Page);
  H1_Panel_Out->setFrameShape(QFrame::Panel);
  place(H1_Panel_Out, "H1_Panel_Out", 94, top, 14, 22);
  H1_Button_Clear = button(Page, "H1_Button_Clear", "Clear", 112, top, 54, 22);
  H1_Button_Clear->setToolTip("This button will clear all data from the chart and reset all selection data");
  H1_Button_Config = button(Page, "H1_Button_Config", "Config", 170, top, 60, 22);
  H1_Button_Config->setEnabled(H.Lists->G_Hist_Lists_Loaded);
  H1_Panel_Status = panel(Page, "H1_Panel_Status", QString(), 4, top + 26, 772, 20);
  H1_Panel_Status->setToolTip(kStatusHint);

  // The configuration panel.
  H1_RzPanel_Config = new QFrame(Page);
  H1_RzPanel_Config->setFrameShape(QFrame::Panel);
  H1_RzPanel_Config->setAutoFillBackground(true);
  place(H1_RzPanel_Config, "H1_RzPanel_Config", 10, 10, 760, 330);
  H1_RzPanel_Config->hide();
  QFrame* c = H1_RzPanel_Config;
  (new QLabel(" History Chart Config Options", c))->setGeometry(6, 2, 300, 18);
  H1_RzButton_Close = button(c, "H1_RzButton_Close", "X", 732, 2, 24, 20);
  H1_GroupBox_Start = new QGroupBox("Specify Chart START date/time", c);
  place(H1_GroupBox_Start, "H1_GroupBox_Start", 6, 22, 250, 52);
  H1_DateTimePicker_Date = new QDateTimeEdit(H1_GroupBox_Start);
  H1_DateTimePicker_Date->setDisplayFormat("yyyy/MM/dd");
  place(H1_DateTimePicker_Date, "H1_DateTimePicker_Date", 6, 22, 100, 22);
  H1_DateTimePicker_Time = new QDateTimeEdit(H1_GroupBox_Start);
  H1_DateTimePicker_Time->setDisplayFormat("HH:mm:ss");
  place(H1_DateTimePicker_Time, "H1_DateTimePicker_Time", 110, 22, 80, 22);
  H1_Button_StartNow = button(H1_GroupBox_Start, "H1_Button_StartNow", "Now", 194, 22, 50, 22);
  H1_GroupBox_Stop = new QGroupBox("Specify Chart STOP date/time", c);
  place(H1_GroupBox_Stop, "H1_GroupBox_Stop", 260, 22, 270, 52);
  H1_CheckBox_Stop = new QCheckBox(H1_GroupBox_Stop);
  place(H1_CheckBox_Stop, "H1_CheckBox_Stop", 6, 24, 18, 18);
  H1_DateTimePicker_StopDate = new QDateTimeEdit(H1_GroupBox_Stop);
  H1_DateTimePicker_StopDate->setDisplayFormat("yyyy/MM/dd");
  place(H1_DateTimePicker_StopDate, "H1_DateTimePicker_StopDate", 26, 22, 100, 22);
  H1_DateTimePicker_StopTime = new QDateTimeEdit(H1_GroupBox_Stop);
  H1_DateTimePicker_StopTime->setDisplayFormat("HH:mm:ss");
  place(H1_DateTimePicker_StopTime, "H1_DateTimePicker_StopTime", 130, 22, 80, 22);
  H1_Button_StopNow = button(H1_GroupBox_Stop, "H1_Button_StopNow", "Now", 214, 22, 50, 22);
  for (QWidget* w : {static_cast<QWidget*>(H1_DateTimePicker_StopDate), static_cast<QWidget*>(H1_DateTimePicker_StopTime),
                     static_cast<QWidget*>(H1_Button_StopNow)})
    w->setEnabled(false);
  H1_GroupBox_DB = new QGroupBox("Specify Database to View", c);
  place(H1_GroupBox_DB, "H1_GroupBox_DB", 534, 22, 220, 52);
  H1_RzComboBox_db = new QComboBox(H1_GroupBox_DB);
  place(H1_RzComboBox_db, "H1_RzComboBox_db", 6, 22, 208, 22);
  H1_Edit_Title = new QLineEdit(c);
  H1_Edit_Title->setMaxLength(30);
  place(H1_Edit_Title, "H1_Edit_Title", 6, 80, 200, 22);
  H1_RzSpinEdit_ChartMax = new QDoubleSpinBox(c);
  H1_RzSpinEdit_ChartMax->setRange(-999999999, 999999999);
  H1_RzSpinEdit_ChartMax->setDecimals(2);
  place(H1_RzSpinEdit_ChartMax, "H1_RzSpinEdit_ChartMax", 210, 80, 100, 22);
  H1_Button_Max100 = button(c, "H1_Button_Max100", "Set Chart Max to 100", 314, 80, 140, 22);
  H1_Button_MaxAuto = button(c, "H1_Button_MaxAuto", "Set Chart Max to AutoSize", 458, 80, 160, 22);
  H1_Button_BestFit = button(c, "H1_Button_BestFit", "Set Chart to Best Fit", 622, 80, 132, 22);
  H1_CheckBox_Legend = new QCheckBox("Display Legend", c);
  H1_CheckBox_Legend->setChecked(true);
  place(H1_CheckBox_Legend, "H1_CheckBox_Legend", 6, 106, 120, 20);
  H1_CheckBox_Stairs = new QCheckBox("Stairs", c);
  place(H1_CheckBox_Stairs, "H1_CheckBox_Stairs", 130, 106, 80, 20);
  H1_GroupBox_PreConfig = new QGroupBox("Pre-configured Charts", c);
  // The buttons below the group's caption.
  place(H1_GroupBox_PreConfig, "H1_GroupBox_PreConfig", 214, 96, 540, 40);
  H1_Button_AllCpu = button(H1_GroupBox_PreConfig, "H1_Button_AllCpu", "Chart All CPUs for CPU Busy", 4, 17, 200, 21);
  H1_Button_AllCpuBySubT = button(H1_GroupBox_PreConfig, "H1_Button_AllCpuBySubT", kAllCpuBySubT, 208, 17, 328, 21);
  H1_Button_AllCpuBySubT->setEnabled(false);
  H1_RzButton_Request = button(c, "H1_RzButton_Request", "Request", 6, 302, 80, 24);
  H1_RzButton_Exit = button(c, "H1_RzButton_Exit", "Close", 674, 302, 80, 24);

  // The elements' pages.
  History_PageControl_Chart = new QTabWidget(c);
  place(History_PageControl_Chart, "History_PageControl_Chart", 6, 136, 748, 164);
  static const char* kMultipliers[] = {".0001", ".001", ".01", ".1", "1", "10", "100", "1000", "10000"};
  for (int n = 0; n < 16; ++n) {
    H1_Element_def& e = G_H1_Elements[size_t(n)];
    const QString x = Nn(n);
    auto* sheet = new QWidget;
    reg(sheet, "H1_TabSheet_Data" + x);
    History_PageControl_Chart->addTab(sheet, "D-" + QString::number(n));
    e.TabSheet = sheet;
    e.Type = new QListWidget(sheet);
    e.Type->setSortingEnabled(true);
    place(e.Type, "H1_RzListBox_Type" + x, 4, 4, 180, 126);
    e.SubType = new QListWidget(sheet);
    e.SubType->setSortingEnabled(true);
    place(e.SubType, "H1_RzListBox_SubType" + x, 188, 4, 240, 126);
    e.IDData = new QComboBox(sheet);
    e.IDData->setEditable(true);
    e.IDData->setInsertPolicy(QComboBox::NoInsert);
    place(e.IDData, "H1_RzComboBox_IDData" + x, 432, 4, 150, 22);
    e.IDData->hide();
    e.UseData = new QCheckBox(sheet);
    place(e.UseData, "H1_CheckBox_UseData" + x, 432, 30, 18, 18);
    e.UseData->hide();
    e.Color = new QComboBox(sheet);
    place(e.Color, "H1_RzColorComboBox_ElementData" + x, 586, 4, 150, 22);
    e.Color->setIconSize(QSize(120, 14));
    AddColorSwatches(e.Color, F.G_Color_Table);
    e.Bold = new QCheckBox("Bold", sheet);
    place(e.Bold, "H1_CheckBox_Bold" + x, 586, 30, 80, 20);
    e.AsIs = new QRadioButton("As Is", sheet);
    e.AsIs->setChecked(true);
    place(e.AsIs, "H1_RadioButton_AsisData" + x, 432, 56, 70, 20);
    e.Multi = new QRadioButton("Scale", sheet);
    place(e.Multi, "H1_RadioButton_Multi" + x, 504, 56, 70, 20);
    e.Multiplier = new QComboBox(sheet);
    for (const char* m : kMultipliers) e.Multiplier->addItem(m);
    e.Multiplier->setCurrentIndex(4);
    e.Multiplier->setEnabled(false);
    place(e.Multiplier, "H1_RzComboBox_Multiplier" + x, 576, 56, 80, 22);

    connect(e.Type, &QListWidget::itemClicked, this, [this, n] { H1_RzListBox_TypeClick(n); });
    connect(e.SubType, &QListWidget::itemClicked, this, [this, n] { H1_RzListBox_SubTypeClick(n); });
    connect(e.IDData, &QComboBox::editTextChanged, this, [this, n](const QString& t) {
      QComboBox* box = G_H1_Elements[size_t(n)].IDData;
      if (t != t.toUpper()) {
        QSignalBlocker block(box);
        const int pos = box->lineEdit() ? box->lineEdit()->cursorPosition() : 0;
        box->setEditText(t.toUpper());
        if (box->lineEdit()) box->lineEdit()->setCursorPosition(pos);
      }
      H1_RzComboBox_IDDataChange(n);
    });
    connect(e.IDData, &QComboBox::activated, this, [this, n] { H1_RzComboBox_IDDataChange(n); });
    if (e.IDData->lineEdit())
      connect(e.IDData->lineEdit(), &QLineEdit::editingFinished, this, [this, n] { H1_RzComboBox_IDDataExit(n); });
    connect(e.UseData, &QCheckBox::toggled, this, [this, n] { H1_CheckBox_UseDataClick(n); });
    connect(e.Bold, &QCheckBox::toggled, this, [this, n] { H1_CheckBox_BoldClick(n); });
    connect(e.Color, &QComboBox::currentIndexChanged, this, [this, n] { H1_RzColorComboBox_ElementDataChange(n); });
    connect(e.AsIs, &QRadioButton::clicked, this, [this, n] { H1_RadioButton_AsisScaleClick(n); });
    connect(e.Multi, &QRadioButton::clicked, this, [this, n] { H1_RadioButton_AsisScaleClick(n); });
    e.Color->setCurrentIndex(n);
    H1_RzColorComboBox_ElementDataChange(n);
  }

  connect(H1_RzButton_Connect, &QPushButton::clicked, this, [this] { H1_RzButton_ConnectClick(); });
  connect(H1_RzButton_Request, &QPushButton::clicked, this, [this] { H1_RzButton_ConnectClick(); });
  H1_RzPanel_Connect->installEventFilter(this);
  connect(H1_Button_Clear, &QPushButton::clicked, this, [this] { H1_Button_ClearClick(); });
  connect(H1_Button_Config, &QPushButton::clicked, this, [this] { H1_Button_ConfigClick(); });
  connect(H1_RzButton_Close, &QPushButton::clicked, this, [this] { H1_RzPanel_Config->hide(); });
  connect(H1_RzButton_Exit, &QPushButton::clicked, this, [this] { H1_RzPanel_Config->hide(); });
  connect(H1_DateTimePicker_Date, &QDateTimeEdit::editingFinished, this, [this] { H1_DateTimePickerExit(); });
  connect(H1_DateTimePicker_Time, &QDateTimeEdit::editingFinished, this, [this] { H1_DateTimePickerExit(); });
  connect(H1_Button_StartNow, &QPushButton::clicked, this, [this] { H1_Button_StartNowClick(); });
  connect(H1_Button_StopNow, &QPushButton::clicked, this, [this] { H1_Button_StopNowClick(); });
  connect(H1_CheckBox_Stop, &QCheckBox::toggled, this, [this] { H1_CheckBox_StopClick(); });
  connect(H1_RzComboBox_db, &QComboBox::currentIndexChanged, this, [this] { H1_RzComboBox_dbChange(); });
  connect(H1_Edit_Title, &QLineEdit::textChanged, this, [this] { H1_Edit_TitleChange(); });
  connect(H1_Button_Max100, &QPushButton::clicked, this, [this] { H1_Button_Max100Click(); });
  connect(H1_Button_MaxAuto, &QPushButton::clicked, this, [this] { H1_Button_MaxAutoClick(); });
  connect(H1_RzSpinEdit_ChartMax, &QDoubleSpinBox::valueChanged, this, [this] { H1_RzSpinEdit_ChartMaxChange(); });
  connect(H1_Button_BestFit, &QPushButton::clicked, this, [this] { H1_Button_BestFitClick(); });
  connect(H1_CheckBox_Legend, &QCheckBox::toggled, this, [this] { H1_CheckBox_LegendClick(); });
  connect(H1_CheckBox_Stairs, &QCheckBox::toggled, this, [this] { H1_CheckBox_StairsClick(); });
  connect(H1_Button_AllCpu, &QPushButton::clicked, this, [this] { H1_Button_AllCpuClick(); });
  connect(H1_Button_AllCpuBySubT, &QPushButton::clicked, this, [this] { H1_Button_AllCpuBySubTClick(); });
  connect(H1_RzTrackBar_Speed, &QSlider::valueChanged, this, [this] { H1_RzTrackBar_SpeedChange(); });
  // The page's placeholder contents give way to the chart page.
  const QList<QWidget*> mine = {H1_Chart, H1_Panel_DB, H1_Panel_Title, H1_Panel_FirstRec, H1_Panel_LastRec,
                                H1_Panel_Scroll, H1_RzTrackBar_Speed, H1_Panel_Center, H1_RzButton_Connect,
                                H1_RzPanel_Connect, H1_Panel_Out, H1_Button_Clear, H1_Button_Config,
                                H1_Panel_Status, H1_RzPanel_Config};
  if (Page != &F)
    for (QWidget* w : Page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (!mine.contains(w)) w->hide();
  Clear_Screen_H1();
}

// ------------------------------------------------------------ helpers

void TKavoHistoryChartScreen::StatusText(const QString& text, bool red) {
  QPalette pal = H1_Panel_Status->palette();
  pal.setColor(QPalette::WindowText, red ? QColor(Qt::red) : QApplication::palette().color(QPalette::WindowText));
  H1_Panel_Status->setPalette(pal);
  H1_Panel_Status->setProperty("kavoRed", red);
  H1_Panel_Status->setText(text);
}

void TKavoHistoryChartScreen::FreeSlots(int n) {
  MC().UT_MsgCtrl_Delete(Ctrl_H1.Element_Ids[size_t(n)]);
  MC().UT_MsgCtrl_Delete(Ctrl_H1.Element_Back_Ids[size_t(n)]);
}

double TKavoHistoryChartScreen::MultiplierOf(int n) const {
  bool ok = false;
  const double m = G_H1_Elements[size_t(n)].Multiplier->currentText().trimmed().toDouble(&ok);
  return ok ? m : 1.0;
}

bool TKavoHistoryChartScreen::ReadPicker(QDateTimeEdit* d, QDateTimeEdit* t, QDateTime* out) const {
  const QDateTime dt =
      LB_ConvertDateTime(d->date().toString("yyyy/MM/dd") + " " + t->time().toString("hh:mm:ss"));
  if (!dt.isValid()) return false;
  *out = dt;
  return true;
}

void TKavoHistoryChartScreen::SetTitle(const QString& title) {
  // The 30-character limit is the user's typing; a title the screen sets stays whole.
  H1_Edit_Title->setMaxLength(32767);
  H1_Edit_Title->setText(title);
  H1_Edit_Title->setMaxLength(std::max<int>(30, int(title.size())));
}

void TKavoHistoryChartScreen::SetColors(int n) {
  // The colour box offers the 16 chart colours of the settings; element n takes colour n.
  H1_Element_def& e = G_H1_Elements[size_t(n)];
  {
    QSignalBlocker block(e.Color);
    e.Color->clear();
    AddColorSwatches(e.Color, F.G_Color_Table);
    e.Color->setCurrentIndex(n);
  }
  H1_RzColorComboBox_ElementDataChange(n);
}

void TKavoHistoryChartScreen::FitTitle() {
  const QString title = H1_Edit_Title->text().trimmed();
  if (title.isEmpty()) {
    H1_Panel_Title->hide();
    return;
  }
  QFont font = H1_Panel_DB->font();
  font.setBold(true);
  int size = std::max(1, font.pointSize());
  font.setPointSize(size);
  while (size > 1 && QFontMetrics(font).horizontalAdvance(title) > H1_Panel_Title->width() - 2) {
    font.setPointSize(--size);
  }
  H1_Panel_Title->setFont(font);
  H1_Panel_Title->setText(title);
  H1_Panel_Title->show();
}

void TKavoHistoryChartScreen::Connect_Button_State_H1(int state) { F.Connect_Button_State("H1", state); }

// ------------------------------------------------------------ requests

QByteArray TKavoHistoryChartScreen::BuildRequest(int n, const QString& id) const {
  using namespace L243;
  QByteArray r = UT_Init_Msg(RESEND + 1, CODE);
  kavo::PutText(r, kavo::kHdrRequestContext, 20, id.toLatin1().left(20));
  kavo::PutText(r, COUNTER_NBR.offset, 5, Ctrl_H1.Counter_Nbrs[size_t(n)].toLatin1().left(5));
  kavo::PutText(r, ENTITY_KEY.offset, 20, Ctrl_H1.Entity_Keys[size_t(n)].toLatin1().left(20));
  QByteArray start(20, ' ');
  LB_DateTimeToBBDateTime(start, QDateTime::fromMSecsSinceEpoch(H.Lists->Ctrl_H1.Hist_Start));
  start.replace(14, 6, "000000");
  r.replace(START_TIME.offset, 20, start);
  r[DB_INDICATOR.offset] = char(H.Lists->Ctrl_H1.Hist_DB.toLatin1());
  r[RESEND] = '<';
  return r;
}

void TKavoHistoryChartScreen::Request_H1() {
  using namespace L243;
  Ctrl_H1_def& c = Ctrl();
  // 1.
  H.Lists->UT_Hist_LockControl(true);
  Ctrl_H1.Elements_Requested = 0;
  Ctrl_H1.Requested.clear();
  // 2.
  for (int n = 0; n < 16; ++n) {
    const size_t k = size_t(n);
    FreeSlots(n);
    Ctrl_H1.Queues[k].clear();
    Ctrl_H1.End_Counts[k] = 0;
    if (!G_H1_Elements[k].UseData->isChecked()) continue;
    H1_Button_Config->setEnabled(false);
    ++Ctrl_H1.Elements_Requested;
    Ctrl_H1.Requested.push_back(n);
    auto take = [this] {
      return MC().UT_MsgCtrl_Add(H1_Panel_Out, H1_Panel_Status, false, 0, false,
                                 [this](const QByteArray& r) { Process_H1(r); });
    };
    Ctrl_H1.Element_Ids[k] = take();
    QByteArray r = BuildRequest(n, Ctrl_H1.Element_Ids[k]);
    auto set = [&r](char dir, char follow, const QByteArray& limit) {
      r[DIRECTION.offset] = dir;
      r[FOLLOW.offset] = follow;
      r.replace(kavo::kHdrMaxResponses, 4, limit);
    };
    const QByteArray none(4, ' ');
    switch (c.Direction.toLatin1()) {
      case 'L': set('2', '1', none); break;
      case '+': set('2', '2', none); break;
      case '-': set('1', '2', none); break;
      case '<': set('1', '2', QByteArray::number(c.Page_Size).rightJustified(4, '0').right(4)); break;
      default: set('2', '1', "0100"); break;
    }
    ++Requests;
    MC().UT_MsgCtrl_Send_Msg(r);
    if (c.Direction != 'L' && c.Direction != '+' && c.Direction != '-' && c.Direction != '<') {
      Ctrl_H1.Element_Back_Ids[k] = take();
      kavo::PutText(r, kavo::kHdrRequestContext, 20, Ctrl_H1.Element_Back_Ids[k].toLatin1().left(20));
      r[DIRECTION.offset] = '1';
      ++Requests;
      MC().UT_MsgCtrl_Send_Msg(r);
    }
  }
  // 3.
  Connect_Button_State_H1(1);
  if (TVclTimer* t = F.Main_Timer_MsgCtrl_H1) {
    if (t->Interval() == 0) t->SetInterval(1);
    if (!t->Enabled()) t->SetEnabled(true);
  }
}

void TKavoHistoryChartScreen::Process_H1(const QByteArray& reply) {
  using namespace L243;
  Ctrl_H1_def& c = Ctrl();
  // 1.
  H1_Button_Config->setEnabled(true);
  const QByteArray r = UT_LoadLocalBuffer(reply, LENGTH);
  // 2.
  if (r[kavo::kHdrErrorIndicator] == '2') {
    Connect_Button_State_H1(0);
    return;
  }
  // 3.
  const QString id = QString::fromLatin1(r.mid(kavo::kHdrRequestContext, 20));
  auto same = [&id](const QString& slot) { return !slot.isEmpty() && slot.leftJustified(20, ' ') == id; };
  int n = -1;
  for (int k = 0; k < 16 && n < 0; ++k)
    if (same(Ctrl_H1.Element_Ids[size_t(k)])) n = k;
  for (int k = 0; k < 16 && n < 0; ++k)
    if (same(Ctrl_H1.Element_Back_Ids[size_t(k)])) n = k;
  if (n < 0) return;
  const size_t k = size_t(n);
  const QString req_id = same(Ctrl_H1.Element_Ids[k]) ? Ctrl_H1.Element_Ids[k] : Ctrl_H1.Element_Back_Ids[k];
  auto& q = Ctrl_H1.Queues[k];
  // 4.
  if (int(q.size()) > kQueueLimit) MC().UT_MsgCtrl_Throttle(req_id, true);
  H1_Queue_Entry_def e;
  e.Reply_Direction = r[DIRECTION.offset];
  e.Stamp = r.mid(INTERVAL_TIME.offset, 14);
  e.Request_Id = req_id;
  // 5. The end of the data.
  if (r[kavo::kHdrFlagStream] == '2') {
    ++Ctrl_H1.End_Counts[k];
    if (c.Direction == 'B' && Ctrl_H1.End_Counts[k] < 2) return;
    e.End = true;
    e.Data = 0;
    if (Ctrl_H1.Stop_Set && n == 0) c.Page_Size = Ctrl_H1.Points_Per_Page;
    q.push_back(e);
    return;
  }
  // 6. A data block.
  e.End = false;
  e.Data = 1;
  if (!LB_BBDateTimeToTDateTime(e.Stamp + "000000", &e.Time) || !e.Time.isValid()) return;
  if (Ctrl_H1.Stop_Set && !Ctrl_H1.Stop_Reached[k]) {
    if (e.Time > QDateTime::fromMSecsSinceEpoch(c.Stop_Time)) {
      Ctrl_H1.Stop_Reached[k] = true;
      if (n == 0) c.Page_Size = Ctrl_H1.Points_Per_Page;
      FreeSlots(n);
      Ctrl_H1.End_Counts[k] += 2;
      e.End = true;
      e.Data = 0;
      q.push_back(e);
      return;
    }
    if (n == 0) ++Ctrl_H1.Points_Per_Page;
  }
  bool ok = false;
  e.Units = r.mid(UNITS_NBR.offset, 2).trimmed().toInt(&ok);
  if (!ok) e.Units = 0;
  e.Value = r.mid(VALUE.offset, 20).trimmed().toDouble(&ok);
  if (!ok) e.Value = 0;
  q.push_back(e);
}

void TKavoHistoryChartScreen::Display_H1_Chart(const H1_Queue_Entry_def& e, int n) {
  const size_t k = size_t(n);
  TKavoH1Series* s = G_H1_Elements[k].Series;
  // 2.
  s->Tag = e.Units;
  s->Cursor = Ctrl_H1.Key_Kinds[k] == 1 ? "HANDPOINTLR" : "HANDPOINTL";
  // 3, 4.
  bool ok = false;
  const double key = TKavoH1Series::KeyOf(e.Stamp, &ok);
  if (!ok) return;
  s->Add(key, e.Value * MultiplierOf(n), e.Stamp);
  // 5.
  const int page = Ctrl().Page_Size;
  if (page > 0)
    while (s->Count() > page) {
      if (e.Reply_Direction == '2')
        s->RemoveFirst();
      else
        s->RemoveLast();
    }
  // The chart redraws once per pass of the event loop, whatever was added.
  if (!queued_replot_) {
    queued_replot_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
          queued_replot_ = false;
          H1_Chart->xAxis->rescale(true);
          H1_RzSpinEdit_ChartMaxChange();
          H1_Chart->replot();
          Readout();
        },
        Qt::QueuedConnection);
  }
  // 6, 7.
  EndPanels(n);
}

void TKavoHistoryChartScreen::Readout() {
  // What the automation hook reads of each series: its point count, its first
  // and last stamps and the values of its newest 200 points.
  for (int n = 0; n < 16; ++n) {
    const TKavoH1Series* s = G_H1_Elements[size_t(n)].Series;
    const QString x = Nn(n);
    QStringList v;
    for (int i = std::max(0, s->Count() - 200); i < s->Count(); ++i) v << QString::number(s->Value(i));
    H1_Chart->setProperty(("kavoCount" + x).toLatin1(), s->Count());
    H1_Chart->setProperty(("kavoFirst" + x).toLatin1(), s->Label(0).replace('\r', ' '));
    H1_Chart->setProperty(("kavoLast" + x).toLatin1(), s->Label(s->Count() - 1).replace('\r', ' '));
    H1_Chart->setProperty(("kavoSeries_H1_DE" + x).toLatin1(), v.join(','));
  }
}

void TKavoHistoryChartScreen::EndPanels(int n) {
  TKavoH1Series* s = G_H1_Elements[size_t(n)].Series;
  if (s->Count() == 0) return;
  auto show = [](const QString& label, QLabel* panel, const QString& prefix, const QString& hint, qint64* into) {
    const QDateTime t = FromLabel(label);
    if (!t.isValid()) return false;
    *into = t.toMSecsSinceEpoch();
    panel->setText(prefix + t.toString("yyyy/MM/dd hh:mm:ss"));
    panel->setToolTip(hint + "\r\nThis day was a " + WeekdayName(t.date()));
    return true;
  };
  if (!show(s->Label(0), H1_Panel_FirstRec, "First= ", "Date/Time of first record on display", &Ctrl().First_Time))
    return;
  show(s->Label(s->Count() - 1), H1_Panel_LastRec, "Last= ", "Date/Time of Last record on display",
       &Ctrl().Last_Time);
}

void TKavoHistoryChartScreen::Clear_Chart_H1() {
  // 1.
  H.Lists->UT_Hist_LockControl(false);
  // 2.
  H1_Panel_DB->setText("Database Interval");
  H1_Panel_FirstRec->setText("First Rec");
  H1_Panel_LastRec->setText("Last Rec");
  H1_Panel_Title->setText("Chart Title");
  H1_Panel_Title->hide();
  // 3.
  StatusText(QString(), true);
  H1_Panel_Status->setToolTip(kStatusHint);
  // 4.
  for (H1_Element_def& e : G_H1_Elements) {
    e.Series->Clear();
    e.Series->Graph->removeFromLegend();
  }
  FitLegend();
  H1_Chart->replot(QCustomPlot::rpQueuedReplot);
}

void TKavoHistoryChartScreen::Clear_Screen_H1() {
  Ctrl_H1_def& c = Ctrl();
  TVclTimer* timer = F.Main_Timer_MsgCtrl_H1;
  // 1.
  if (timer) timer->SetInterval(0);
  for (auto& q : Ctrl_H1.Queues) q.clear();
  // 2.
  Clear_Chart_H1();
  // 3.
  H1_RzButton_Connect->setEnabled(false);
  H1_RzPanel_Connect->setEnabled(false);
  History_PageControl_Chart->setCurrentIndex(0);
  // 4.
  const QDateTime now = QDateTime::fromMSecsSinceEpoch(F.Session().UT_TandemTime());
  const QDateTime start = now.addSecs(-600);
  H1_DateTimePicker_Date->setDate(start.date());
  H1_DateTimePicker_Time->setTime(start.time());
  H1_DateTimePicker_StopDate->setDate(now.date());
  H1_DateTimePicker_StopTime->setTime(now.time());
  // 5.
  H1_Edit_Title->clear();
  H1_Edit_Title->setMaxLength(30);
  H1_RzSpinEdit_ChartMax->setValue(0);
  H1_RzButton_Connect->setText("Request");
  H1_RzButton_Connect->setToolTip("Start Requesting Chart info");
  H1_Button_AllCpuBySubT->setText(kAllCpuBySubT);
  // 6.
  {
    QSignalBlocker block(H1_RzTrackBar_Speed);
    H1_RzTrackBar_Speed->setValue(0);
  }
  H1_RzTrackBar_Speed->setEnabled(false);
  for (QWidget* w : {static_cast<QWidget*>(H1_GroupBox_Start), static_cast<QWidget*>(H1_GroupBox_DB),
                     static_cast<QWidget*>(H1_GroupBox_PreConfig)})
    w->setEnabled(true);
  // Config only once the database list has arrived: a clear (a change of
  // system clears every screen after it has reset the lists) must not
  // open the chart's configuration to a server without history.
  H1_Button_Config->setEnabled(H.Lists->G_Hist_Lists_Loaded);
  for (const char* name : {"H1_RzComboBox_db", "HD_RzComboBox_db", "HC_RzComboBox_DB", "HP_RzComboBox_DB",
                           "HOC_RzComboBox_DB", "HON_RzComboBox_DB"})
    if (auto* box = qobject_cast<QComboBox*>(F.FindControl(name)); box && box->count() > 0) {
      QSignalBlocker block(box);
      box->setCurrentIndex(0);
    }
  H1_RzPanel_Config->hide();
  H1_CheckBox_Legend->setChecked(true);
  H1_CheckBox_Stop->setChecked(false);
  H1_CheckBox_StopClick();
  H1_Panel_Out->setAutoFillBackground(false);
  H1_Panel_Out->setPalette(QPalette());
  // 7.
  for (int n = 0; n < 16; ++n) {
    H1_Element_def& e = G_H1_Elements[size_t(n)];
    {
      QSignalBlocker b1(e.UseData);
      e.UseData->setChecked(false);
    }
    e.Series->Graph->setVisible(false);
    e.Type->clearSelection();
    e.Type->setCurrentRow(-1);
    e.SubType->clear();
    {
      QSignalBlocker b2(e.IDData);
      e.IDData->clearEditText();
    }
    e.IDData->hide();
    SetColors(n);
    e.Bold->setChecked(false);
    e.AsIs->setChecked(true);
    e.Multiplier->setCurrentIndex(4);
    e.Multiplier->setEnabled(false);
    History_PageControl_Chart->setTabText(n, "D-" + QString::number(n));
    e.Series->Graph->setName("D-" + QString::number(n));
    Ctrl_H1.Stop_Reached[size_t(n)] = false;
  }
  // 8.
  Connect_Button_State_H1(0);
  H1_RzButton_Connect->setToolTip("Start Requesting");
  c.Direction = ' ';
  c.Page_Size = 200;
  c.Hist_DB = '1';
  H.Lists->HD_Hist_DB = {'1', '1'};
  if (timer) timer->SetInterval(1);
}

// ------------------------------------------------------------ playback

void TKavoHistoryChartScreen::Process_H1_Timer() {
  Ctrl_H1_def& c = Ctrl();
  const bool backward = c.Direction == '-' || c.Direction == '<';
  // 1, 2.
  QByteArray target = backward ? QByteArray(14, ' ') : QByteArray(14, '~');
  for (int n : Ctrl_H1.Requested) {
    const auto& q = Ctrl_H1.Queues[size_t(n)];
    if (q.empty()) return;  // every element waits for the slowest
    const H1_Queue_Entry_def& h = q.front();
    if (h.Data != 1) continue;
    if (backward ? h.Stamp > target : h.Stamp < target) target = h.Stamp;
  }
  // 3.
  bool drawn = false;
  char last_dir = '2';
  for (int n : Ctrl_H1.Requested) {
    auto& q = Ctrl_H1.Queues[size_t(n)];
    if (q.empty()) continue;
    const QString req_id = q.front().Request_Id;
    last_dir = q.front().Reply_Direction;
    if (q.front().Data == 1) {
      if (q.front().Stamp == target) {
        const H1_Queue_Entry_def e = q.front();
        q.pop_front();
        Display_H1_Chart(e, n);
      } else {
        H1_Queue_Entry_def z = q.front();
        z.Stamp = target;
        LB_BBDateTimeToTDateTime(target + "000000", &z.Time);
        z.Value = 0;
        Display_H1_Chart(z, n);
      }
      drawn = true;
    }
    if (int(q.size()) <= kQueueLimit) MC().UT_MsgCtrl_Throttle(req_id, false);
  }
  // 5. Every element is at its end.
  if (!drawn) {
    c.Direction = ' ';
    Connect_Button_State_H1(1);
    H1_RzTrackBar_Speed->setEnabled(true);
    G_H1_First_Page = false;
    StatusText(last_dir == '2' ? " Last Record reached" : " First Record reached", false);
    return;
  }
  ++Draws;
}

int TKavoHistoryChartScreen::SpeedInterval(int position) {
  if (position == 0) return 0;
  return std::abs(99 - 10 * std::abs(position));
}

void TKavoHistoryChartScreen::H1_RzTrackBar_SpeedChange() {
  Ctrl_H1_def& c = Ctrl();
  TVclTimer* timer = F.Main_Timer_MsgCtrl_H1;
  const int p = H1_RzTrackBar_Speed->value();
  // 1.
  if (p == 0) {
    if (timer) timer->SetInterval(0);
    c.Direction = ' ';
    H1_RzButton_Connect->setEnabled(false);
    Connect_Button_State_H1(1);
    H1_Panel_Out->setAutoFillBackground(false);
    H1_Panel_Out->setPalette(QPalette());
    return;
  }
  // 2.
  if (timer) timer->SetInterval(SpeedInterval(p));
  // 3.
  int d = p;
  if (auto* rev = qobject_cast<QCheckBox*>(F.FindControl("C_CheckBox_HistoryScroll")); rev && rev->isChecked())
    d = -d;
  const QChar state = d > 0 ? '+' : '-';
  // 4.
  if (c.Direction == state) return;
  c.Hist_Start = d > 0 ? c.Last_Time : c.First_Time;
  c.Direction = state;
  Connect_Button_State_H1(0);
  F.RzButton_H1_ConnectClick(F.CtrlOf("H1"), [this] { Request_H1(); }, [this](int s) { Connect_Button_State_H1(s); });
  // The tick restores the interval it saved unless one was set meanwhile:
  // the speed chosen here stays.
  if (timer) timer->SetInterval(SpeedInterval(p));
  H1_RzButton_Connect->setEnabled(true);
  StatusText(QString(), true);
}

// ------------------------------------------------------------ controls

void TKavoHistoryChartScreen::H1_RzButton_ConnectClick() {
  Ctrl_H1_def& c = Ctrl();
  // 1.
  bool any = false;
  for (const H1_Element_def& e : G_H1_Elements) any = any || e.UseData->isChecked();
  if (!any) return;
  // 2.
  H1_RzPanel_Config->hide();
  StatusText(QString(), true);
  // 3.
  QDateTime stop;
  if (!ReadPicker(H1_DateTimePicker_StopDate, H1_DateTimePicker_StopTime, &stop))
    stop = QDateTime::fromMSecsSinceEpoch(F.Session().UT_TandemTime());
  c.Stop_Time = stop.toMSecsSinceEpoch();
  // 4.
  const int state = F.CtrlOf("H1").State;
  if (H1_CheckBox_Stop->isChecked()) {
    c.Direction = 'L';
    Ctrl_H1.Stop_Set = true;
    if (state == 0) {
      Ctrl_H1.Points_Per_Page = 0;
      c.Page_Size = 0;
    }
  } else {
    c.Direction = 'B';
    Ctrl_H1.Stop_Set = false;
    Ctrl_H1.Points_Per_Page = 200;
    c.Page_Size = 200;
  }
  // 5.
  if (state == 0) G_H1_First_Page = true;
  H1_RzTrackBar_Speed->setEnabled(!G_H1_First_Page);
  // 6.
  F.RzButton_H1_ConnectClick(F.CtrlOf("H1"), [this] { Request_H1(); }, [this](int s) { Connect_Button_State_H1(s); });
  // 7.
  const QString db = H1_RzComboBox_db->currentText();
  H1_Panel_DB->setText(db.left(std::max<qsizetype>(0, db.size() - 5)).trimmed());
  // 8.
  FitTitle();
}

void TKavoHistoryChartScreen::H1_Button_ClearClick() {
  for (int n : Ctrl_H1.Requested) FreeSlots(n);
  Clear_Screen_H1();
}

void TKavoHistoryChartScreen::H1_Button_ConfigClick() {
  QPalette pal = H1_RzPanel_Config->palette();
  pal.setColor(QPalette::Window, F.UT_Set_PopupColor());
  H1_RzPanel_Config->setPalette(pal);
  H1_RzPanel_Config->raise();
  H1_RzPanel_Config->setVisible(!H1_RzPanel_Config->isVisible());
}

void TKavoHistoryChartScreen::H1_DateTimePickerExit() {
  QDateTime start;
  if (!ReadPicker(H1_DateTimePicker_Date, H1_DateTimePicker_Time, &start)) start = QDateTime::currentDateTime();
  Ctrl().Hist_Start = Ctrl().Last_Time = start.toMSecsSinceEpoch();
}

void TKavoHistoryChartScreen::H1_Button_StartNowClick() {
  const QDateTime now = QDateTime::fromMSecsSinceEpoch(F.Session().UT_TandemTime());
  H1_DateTimePicker_Date->setDate(now.date());
  H1_DateTimePicker_Time->setTime(now.time());
}

void TKavoHistoryChartScreen::H1_Button_StopNowClick() {
  const QDateTime now = QDateTime::fromMSecsSinceEpoch(F.Session().UT_TandemTime());
  H1_DateTimePicker_StopDate->setDate(now.date());
  H1_DateTimePicker_StopTime->setTime(now.time());
}

void TKavoHistoryChartScreen::H1_CheckBox_StopClick() {
  const bool on = H1_CheckBox_Stop->isChecked();
  for (QWidget* w : {static_cast<QWidget*>(H1_DateTimePicker_StopDate), static_cast<QWidget*>(H1_DateTimePicker_StopTime),
                     static_cast<QWidget*>(H1_Button_StopNow)})
    w->setEnabled(on);
}

void TKavoHistoryChartScreen::H1_RzComboBox_dbChange() {
  const QString t = H1_RzComboBox_db->currentText();
  if (!t.isEmpty()) Ctrl().Hist_DB = t.back();
  if (auto* hd = qobject_cast<QComboBox*>(F.FindControl("HD_RzComboBox_db"))) {
    QSignalBlocker block(hd);
    if (H1_RzComboBox_db->currentIndex() < hd->count()) hd->setCurrentIndex(H1_RzComboBox_db->currentIndex());
  }
  H.Lists->HD_Hist_DB = {Ctrl().Hist_DB, Ctrl().Hist_DB};
}

void TKavoHistoryChartScreen::H1_Edit_TitleChange() {
  const QString t = H1_Edit_Title->text();
  H1_Chart->setProperty("kavoTitle", t.trimmed().isEmpty() ? QString("History Chart") : t);
}

void TKavoHistoryChartScreen::H1_Button_Max100Click() {
  H1_RzSpinEdit_ChartMax->setValue(100);
  H1_RzSpinEdit_ChartMaxChange();
}

void TKavoHistoryChartScreen::H1_Button_MaxAutoClick() {
  H1_RzSpinEdit_ChartMax->setValue(0);
  H1_RzSpinEdit_ChartMaxChange();
}

void TKavoHistoryChartScreen::H1_RzSpinEdit_ChartMaxChange() {
  if (H1_RzSpinEdit_ChartMax->value() < 0) {
    QSignalBlocker block(H1_RzSpinEdit_ChartMax);
    H1_RzSpinEdit_ChartMax->setValue(0);
  }
  const double v = H1_RzSpinEdit_ChartMax->value();
  QCPAxis* y = H1_Chart->yAxis;
  if (v == 0) {
    // Automatic maximum over the points shown, from 0.
    bool found = false;
    double hi = 0;
    for (const H1_Element_def& e : G_H1_Elements) {
      if (!e.Series->Graph->visible() || e.Series->Count() == 0) continue;
      const QCPRange r = e.Series->Graph->getValueRange(found);
      if (found) hi = std::max(hi, r.upper);
    }
    y->setRange(0, hi > 0 ? hi * 1.05 : 1);
  } else {
    y->setRange(0, std::max(v, 0.0));
  }
  H1_Chart->setProperty("kavoAxisMax", v);
  H1_Chart->replot(QCustomPlot::rpQueuedReplot);
}

void TKavoHistoryChartScreen::H1_Button_BestFitClick() {
  H1_Chart->yAxis->rescale(true);
  H1_Chart->setProperty("kavoAxisMax", -1);
  H1_Chart->replot(QCustomPlot::rpQueuedReplot);
}

void TKavoHistoryChartScreen::H1_CheckBox_LegendClick() {
  H1_Chart->legend->setVisible(H1_CheckBox_Legend->isChecked());
  H1_Chart->replot(QCustomPlot::rpQueuedReplot);
}

void TKavoHistoryChartScreen::H1_CheckBox_StairsClick() {
  const bool on = H1_CheckBox_Stairs->isChecked();
  for (H1_Element_def& e : G_H1_Elements)
    e.Series->Graph->setLineStyle(on ? QCPGraph::lsStepLeft : QCPGraph::lsLine);
  H1_Chart->replot(QCustomPlot::rpQueuedReplot);
}

namespace {
const QString kCpuType = "CPU" + QString(80, ' ') + "0201";
const QString kOssCpuType = "OSS CPU" + QString(80, ' ') + "0401";
const QString kProcessType = "PROCESS" + QString(80, ' ') + "0302";

bool SelectItem(QListWidget* list, const QString& text) {
  const QList<QListWidgetItem*> found = list->findItems(text, Qt::MatchExactly);
  if (found.isEmpty()) return false;
  list->setCurrentItem(found.first());
  return true;
}
}  // namespace

void TKavoHistoryChartScreen::H1_Button_AllCpuClick() {
  const int max_cpu = F.Session().MaxCpu();
  // 1.
  if (max_cpu < 0 || H1_RzComboBox_db->currentText().isEmpty()) return;
  // 2.
  H1_RzPanel_Config->setUpdatesEnabled(false);
  H1_Button_Max100Click();
  SetTitle("Chart of all CPUs for CPU Busy");
  Ctrl().Hist_DB = H1_RzComboBox_db->currentText().back();
  // The CPU busy counter the handshake names.
  const QByteArray raw = UT_LoadLocalBuffer(F.Session().SystemInfo().Raw, L201::LENGTH);
  const QString sub = QString::fromLatin1(raw.mid(513, 40)).trimmed() + QString(80, ' ') + "T" +
                      QString::fromLatin1(raw.mid(508, 5)).trimmed();
  // 3.
  bool complete = true;
  for (int n = 0; n < 16 && complete; ++n) {
    H1_Element_def& e = G_H1_Elements[size_t(n)];
    History_PageControl_Chart->setCurrentIndex(n);
    e.IDData->clearEditText();
    if (e.Type->findItems(kCpuType, Qt::MatchExactly).isEmpty()) {
      complete = false;
      break;
    }
    if (n > max_cpu) continue;
    SelectItem(e.Type, kCpuType);
    H1_RzListBox_TypeClick(n);
    if (!SelectItem(e.SubType, sub)) {
      complete = false;
      break;
    }
    H1_RzListBox_SubTypeClick(n);
    e.IDData->setEditText(QString::number(n));
    H1_RzComboBox_IDDataExit(n);
  }
  H1_RzPanel_Config->setUpdatesEnabled(true);
  if (!complete) return;
  // 4.
  History_PageControl_Chart->setCurrentIndex(0);
  H1_RzPanel_Config->hide();
  H1_RzButton_ConnectClick();
}

void TKavoHistoryChartScreen::H1_Button_AllCpuBySubTClick() {
  const int max_cpu = F.Session().MaxCpu();
  if (max_cpu < 0) return;
  H1_RzPanel_Config->setUpdatesEnabled(false);
  H1_Button_Max100Click();
  if (!H1_RzComboBox_db->currentText().isEmpty()) Ctrl().Hist_DB = H1_RzComboBox_db->currentText().back();
  H1_Element_def& d0 = G_H1_Elements[0];
  if (!d0.Type->currentItem() || !d0.SubType->currentItem()) {
    H1_RzPanel_Config->setUpdatesEnabled(true);
    return;
  }
  const QString type = d0.Type->currentItem()->text(), sub = d0.SubType->currentItem()->text();
  const QString group = type.right(4).left(2);
  const QString name = sub.left(std::max<qsizetype>(0, sub.size() - 6)).trimmed();
  if (group == "02" || group == "04") {
    SetTitle("Chart of all CPUs for " + name);
    for (int n = 0; n < 16; ++n) {
      H1_Element_def& e = G_H1_Elements[size_t(n)];
      History_PageControl_Chart->setCurrentIndex(n);
      e.IDData->clearEditText();
      if (n > max_cpu) continue;
      SelectItem(e.Type, type);
      H1_RzListBox_TypeClick(n);
      SelectItem(e.SubType, sub);
      H1_RzListBox_SubTypeClick(n);
      e.IDData->setEditText(QString::number(n));
      H1_RzComboBox_IDDataExit(n);
    }
  }
  H1_RzPanel_Config->setUpdatesEnabled(true);
  History_PageControl_Chart->setCurrentIndex(0);
  H1_RzPanel_Config->hide();
  H1_RzButton_ConnectClick();
}

void TKavoHistoryChartScreen::H1_RzListBox_TypeClick(int n) {
  H1_Element_def& e = G_H1_Elements[size_t(n)];
  // 1.
  H1_Button_AllCpuBySubT->setEnabled(false);
  e.IDData->setEnabled(false);
  e.SubType->clear();
  QListWidgetItem* item = e.Type->currentItem();
  if (!item) return;
  const QString t = item->text();
  // 2.
  Ctrl_H1.Type_Names[size_t(n)] = t.left(std::max<qsizetype>(0, t.size() - 10)).trimmed();
  bool ok = false;
  Ctrl_H1.Key_Kinds[size_t(n)] = t.right(2).toInt(&ok);
  if (!ok) Ctrl_H1.Key_Kinds[size_t(n)] = 0;
  const int kind = Ctrl_H1.Key_Kinds[size_t(n)];
  // 3.
  if (kind != 1) H1_Button_AllCpuBySubT->setText(kAllCpuBySubT);
  // 4.
  e.IDData->hide();
  auto fill = [&e](QObject* store) {
    e.IDData->clearEditText();
    e.IDData->clear();
    if (auto* l = qobject_cast<QListWidget*>(store))
      for (int i = 0; i < l->count(); ++i) e.IDData->addItem(l->item(i)->text());
    e.IDData->clearEditText();
    e.IDData->show();
  };
  {
    QSignalBlocker block(e.IDData);
    if (kind == 1) fill(H.Frame->H1_RzListBox_CPU);
    if (kind == 2) fill(H.Frame->H1_RzListBox_Names);
  }
  // 5.
  const int g = t.right(4).left(2).toInt(&ok);
  if (ok && g >= 1 && g <= int(H.Lists->G_Hist_SubTypes.size())) e.SubType->addItems(H.Lists->G_Hist_SubTypes[size_t(g - 1)]);
  e.SubType->setFocus();
}

void TKavoHistoryChartScreen::H1_RzListBox_SubTypeClick(int n) {
  H1_Element_def& e = G_H1_Elements[size_t(n)];
  QListWidgetItem* ti = e.Type->currentItem();
  QListWidgetItem* si = e.SubType->currentItem();
  if (!ti || !si) return;
  // 1.
  const QString type = ti->text(), group = type.right(4).left(2), sub = si->text();
  // 2.
  if (sub.size() >= 6 && sub[sub.size() - 6] == 'F') {
    H1_RzComboBox_IDDataExit(n);
    e.UseData->setChecked(true);
    return;
  }
  // 3.
  const QString name = sub.left(std::max<qsizetype>(0, sub.size() - 6)).trimmed();
  // 4.
  if (n == 0) {
    H1_Button_AllCpuBySubT->setText(kAllCpuBySubT);
    H1_Button_AllCpuBySubT->setEnabled(false);
    if (group == "02" && type == kCpuType) {
      H1_Button_AllCpuBySubT->setText("Chart all CPUs for " + name);
      H1_Button_AllCpuBySubT->setEnabled(true);
    } else if (group == "04" && type == kOssCpuType) {
      H1_Button_AllCpuBySubT->setText("Chart all OSS CPUs for " + name);
      H1_Button_AllCpuBySubT->setEnabled(true);
    }
  }
  // 5.
  e.IDData->setEnabled(true);
  if (e.IDData->isVisible()) e.IDData->setFocus();
}

void TKavoHistoryChartScreen::H1_RzComboBox_IDDataChange(int n) {
  H1_Element_def& e = G_H1_Elements[size_t(n)];
  const bool on = !e.IDData->currentText().trimmed().isEmpty();
  e.UseData->setChecked(on);
  e.UseData->setEnabled(on);
}

void TKavoHistoryChartScreen::H1_RzComboBox_IDDataExit(int n) {
  H1_Element_def& e = G_H1_Elements[size_t(n)];
  const size_t k = size_t(n);
  const QString id = e.IDData->currentText().trimmed();
  // 1. The name to the top of the names list.
  if (!id.isEmpty())
    if (auto* names = qobject_cast<QListWidget*>(H.Frame->H1_RzListBox_Names)) {
      int at = -1;
      for (int i = 0; i < names->count() && at < 0; ++i)
        if (names->item(i)->text().compare(id, Qt::CaseInsensitive) == 0) at = i;
      if (at >= 0) {
        names->insertItem(0, names->takeItem(at));
      } else {
        names->insertItem(0, id);
        if (names->count() > F.Settings.DropDownCount) delete names->takeItem(names->count() - 1);
      }
    }
  // 2.
  if (!(e.SubType->currentItem() && e.SubType->currentItem()->text().size() >= 6 &&
        e.SubType->currentItem()->text()[e.SubType->currentItem()->text().size() - 6] == 'F'))
    H1_RzComboBox_IDDataChange(n);
  // 3.
  H1_DateTimePickerExit();
  // 4.
  if (QListWidgetItem* si = e.SubType->currentItem()) {
    const QString sub = si->text();
    Ctrl_H1.Counter_Nbrs[k] = sub.right(5);
    Ctrl_H1.Key_Needed[k] = sub.size() >= 6 ? sub[sub.size() - 6] : QChar(' ');
    Ctrl_H1.Counter_Names[k] = sub.left(std::max<qsizetype>(0, sub.size() - 6)).trimmed();
  }
  Ctrl_H1.Entity_Keys[k] = id;
}

void TKavoHistoryChartScreen::H1_CheckBox_UseDataClick(int n) {
  H1_Element_def& e = G_H1_Elements[size_t(n)];
  const bool on = e.UseData->isChecked();
  // 1.
  if (on)
    e.Series->Graph->addToLegend();
  else
    e.Series->Graph->removeFromLegend();
  e.Series->Graph->setVisible(on);
  H1_RzButton_Connect->setEnabled(false);
  // 2.
  QString caption = "D-" + QString::number(n);
  if (on) {
    QListWidgetItem* si = e.SubType->currentItem();
    QListWidgetItem* ti = e.Type->currentItem() ? e.Type->currentItem() : e.Type->item(0);
    caption = (si ? si->text().left(80).trimmed() : QString()) + " for " +
              (ti ? ti->text().left(80).trimmed() : QString()) + " " + e.IDData->currentText().trimmed();
    H1_RzButton_Connect->setEnabled(true);
  }
  History_PageControl_Chart->setTabText(n, caption);
  // 3.
  e.Series->Graph->setName(caption);
  FitLegend();
  H1_Chart->replot(QCustomPlot::rpQueuedReplot);
}

void TKavoHistoryChartScreen::PlaceLegend() {
  // The legend stands beside the plot, at its top right, so it covers no
  // line of the chart; a small font and icon keep a legend of all 16
  // elements short, and FitLegend wraps it into columns when the chart is
  // lower than its entries.
  QCPLegend* lg = H1_Chart->legend;
  H1_Chart->axisRect()->insetLayout()->take(lg);
  auto* side = new QCPLayoutGrid;
  H1_Chart->plotLayout()->addElement(0, 1, side);
  H1_Chart->plotLayout()->setColumnStretchFactor(1, 0.001);
  side->setMargins(QMargins(0, 6, 4, 6));
  side->addElement(0, 0, lg);
  side->addElement(1, 0, new QCPLayoutElement(H1_Chart));
  side->setRowStretchFactor(0, 0.001);
  side->setRowStretchFactor(1, 1);
  QFont font = lg->font();
  font.setPointSizeF(std::max(6.0, font.pointSizeF() - 1));
  lg->setFont(font);
  lg->setSelectedFont(font);
  lg->setIconSize(14, 8);
  lg->setRowSpacing(0);
  lg->setMargins(QMargins(4, 3, 4, 3));
  lg->setFillOrder(QCPLayoutGrid::foRowsFirst, false);
}

void TKavoHistoryChartScreen::FitLegend() {
  QCPLegend* lg = H1_Chart->legend;
  const int n = lg->itemCount();
  // An empty legend draws no box of its own.
  lg->setVisible(n > 0 && H1_CheckBox_Legend && H1_CheckBox_Legend->isChecked());
  if (n == 0) return;
  const int row = std::max(1, lg->item(0)->minimumOuterSizeHint().height() + lg->rowSpacing());
  const QMargins m = lg->margins();
  const int room = H1_Chart->height() - 12 - m.top() - m.bottom();
  const int rows = std::clamp(room / row, 1, n);
  if (lg->wrap() != rows) {
    lg->setWrap(rows);
    lg->setFillOrder(QCPLayoutGrid::foRowsFirst, true);
  }
}

void TKavoHistoryChartScreen::H1_CheckBox_BoldClick(int n) {
  H1_Element_def& e = G_H1_Elements[size_t(n)];
  QPen pen = e.Series->Graph->pen();
  pen.setWidth(e.Bold->isChecked() ? 2 : 1);
  e.Series->Graph->setPen(pen);
  H1_Chart->replot(QCustomPlot::rpQueuedReplot);
}

void TKavoHistoryChartScreen::H1_RzColorComboBox_ElementDataChange(int n) {
  H1_Element_def& e = G_H1_Elements[size_t(n)];
  QPen pen = e.Series->Graph->pen();
  pen.setColor(e.Color->currentData().value<QColor>());
  e.Series->Graph->setPen(pen);
  H1_Chart->replot(QCustomPlot::rpQueuedReplot);
}

void TKavoHistoryChartScreen::H1_RadioButton_AsisScaleClick(int n) {
  H1_Element_def& e = G_H1_Elements[size_t(n)];
  if (e.AsIs->isChecked()) {
    e.Multiplier->setEnabled(false);
    e.Multiplier->setCurrentIndex(4);
  } else {
    e.Multiplier->setEnabled(true);
    if (e.Multiplier->currentText().isEmpty()) e.Multiplier->setCurrentIndex(4);
  }
}

QString TKavoHistoryChartScreen::UnitText(int tag) {
  static const char* kUnits[] = {"",      "(value)",       "(counter)",       "percent", "bytes", "megabytes",
                                 "pages on disk", "pages of memory", "boolean", "seconds", "TPS"};
  return tag >= 0 && tag <= 10 ? QString(kUnits[tag]) : QString();
}

void TKavoHistoryChartScreen::H1_ChartClickSeries(int n, int i, Qt::MouseButton button, QPoint at) {
  H1_Element_def& e = G_H1_Elements[size_t(n)];
  TKavoH1Series* s = e.Series;
  // 1.
  const QDateTime t = FromLabel(s->Label(i));
  if (!t.isValid()) return;
  // 2.
  if (button == Qt::RightButton) {
    bool ok = false;
    const int cpu = e.IDData->currentText().trimmed().toInt(&ok);
    if (Ctrl_H1.Key_Kinds[size_t(n)] != 1 || !ok) return;
    drill_cpu_ = cpu;
    drill_at_ = t;
    ShowMenu(true, H1_Chart->mapToGlobal(at));
    return;
  }
  // 3. The value panel, inside the history page.
  delete ValuePanel;
  auto* outer = new QFrame(Page);
  outer->setObjectName("H1_Panel_Value");
  outer->setFrameStyle(QFrame::Panel | QFrame::Raised);
  outer->setLineWidth(2);
  outer->setAutoFillBackground(true);
  QPalette pal = outer->palette();
  pal.setColor(QPalette::Window, s->Graph->pen().color());
  outer->setPalette(pal);
  const QPoint in_page = H1_Chart->mapTo(Page, at);
  // Its design sizes, scaled as the window is.
  const auto sw = [](int v) { return int(v * ResizeWidthRatio); };
  const auto sh = [](int v) { return int(v * ResizeHeightRatio); };
  const int w = sw(390), h = sh(108);
  int left = at.x() > H1_Chart->width() / 2 ? in_page.x() - H1_Chart->width() / 2 - 8 : in_page.x() + 15;
  int top = in_page.y();
  // Kept inside the history page.
  left = std::clamp(left, 0, std::max(0, Page->width() - w));
  top = std::clamp(top, 0, std::max(0, Page->height() - h));
  outer->setGeometry(left, top, w, h);
  const double mult = MultiplierOf(n);
  const QString id = e.IDData->currentText().trimmed();
  static const char* kDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
  const QString value = QLocale(QLocale::English).toString(s->Value(i) / (mult == 0 ? 1 : mult), 'f', 3);
  const QString texts[3] = {
      Ctrl_H1.Counter_Names[size_t(n)].trimmed() + " for " + Ctrl_H1.Type_Names[size_t(n)].trimmed() + " " + id,
      QString(kDays[t.date().dayOfWeek() - 1]) + "-" + t.toString("yyyy/MM/dd") + " at " + t.toString("hh:mm:ss") +
          " = " + value + " " + UnitText(s->Tag),
      " Min = " + QString::number(s->MinY()) + "  |  Max = " + QString::number(s->MaxY())};
  const int tops[3] = {8, 36, 72}, heights[3] = {21, 29, 29};
  for (int k = 0; k < 3; ++k) {
    auto* p = new QLabel(texts[k], outer);
    p->setObjectName("H1_Panel_Value" + QString::number(k + 1));
    p->setTextFormat(Qt::PlainText);
    p->setAutoFillBackground(true);
    QPalette pp = p->palette();
    pp.setColor(QPalette::Window, F.UT_Set_PopupColor());
    p->setPalette(pp);
    p->setGeometry(sw(8), sh(tops[k]), sw(374), sh(heights[k]));
  }
  outer->show();
  outer->raise();
  ValuePanel = outer;
}

void TKavoHistoryChartScreen::H1_ChartMouseUp() { delete ValuePanel; }

void TKavoHistoryChartScreen::H1_ChartMouseMove(const QPointF& at) {
  QString cursor;
  if (QCPAbstractPlottable* p = H1_Chart->plottableAt(at, true))
    for (const H1_Element_def& e : G_H1_Elements)
      if (e.Series->Graph == p && e.Series->Count() > 0) cursor = e.Series->Cursor;
  if (cursor == H1_Chart->property("kavoCursor").toString()) return;
  if (cursor.isEmpty())
    H1_Chart->unsetCursor();
  else
    H1_Chart->setCursor(KavoHistHandCursor(cursor));
  H1_Chart->setProperty("kavoCursor", cursor);
}

void TKavoHistoryChartScreen::ShowMenu(bool goto_items, const QPoint& global) {
  Main_PopupItem_GotoCPUDetail->setVisible(goto_items);
  Main_PopupItem_GotoCPU->setVisible(goto_items);
  Main_PopupItem_GotoProcess->setVisible(goto_items);
  Main_PopupItem_CopyCharttoClipboard->setVisible(!goto_items);
  H1_PopupMenu_Chart->popup(global);
}

void TKavoHistoryChartScreen::MenuClick(int item) {
  if (item == 0) {
    UT_CopyChartToClipboard(H1_Chart, F.G_Main_Socket().SysName(),
                            QDateTime::fromMSecsSinceEpoch(F.Session().UT_TandemTime()));
    H1_Chart->setProperty("kavoCopied", true);
    return;
  }
  // The drill-down record the history screens read.
  F.H_Cpu = drill_cpu_;
  F.H_Date = drill_at_.date();
  F.H_Time = drill_at_.time();
  const QString at = drill_at_.toString("yyyy/MM/dd hh:mm:ss");
  static const char* kCodes[] = {"", "HD", "HC", "HP"};
  const QString code = kCodes[item];
  F.ScreenFor(code).DrillDown("Switch_Page_To_" + code, {at, QString::number(drill_cpu_)});
}

void TKavoHistoryChartScreen::Switch_Page_to_H1(const QString& name, QChar state, int db_index,
                                                const QDateTime& start) {
  // 1.
  if (!H.Lists->G_Hist_Lists_Loaded) return;
  // 2.
  F.Change_Page(71, 1);
  Clear_Screen_H1();
  H1_RzPanel_Config->show();
  // 3.
  H1_DateTimePicker_Date->setDate(start.date());
  H1_DateTimePicker_Time->setTime(start.time());
  H1_RzComboBox_db->setCurrentIndex(db_index >= 0 && db_index < H1_RzComboBox_db->count() ? db_index : -1);
  H1_RzComboBox_dbChange();
  const QString db = H1_RzComboBox_db->currentText();
  H1_Panel_DB->setText(db.left(std::max<qsizetype>(0, db.size() - 5)).trimmed());
  // 4.
  SetTitle("Chart for Process Busy for " + name);
  FitTitle();
  H1_RzSpinEdit_ChartMax->setValue(100);
  // 5.
  H1_Element_def& e = G_H1_Elements[0];
  if (!SelectItem(e.Type, kProcessType)) return;
  H1_RzListBox_TypeClick(0);
  const QByteArray raw = UT_LoadLocalBuffer(F.Session().SystemInfo().Raw, L201::LENGTH);
  const QString counter = QString::fromLatin1(raw.mid(560, 40)).trimmed();
  const QString sub = counter + QString(80, ' ') + "T" + QString::fromLatin1(raw.mid(555, 5)).trimmed();
  if (!SelectItem(e.SubType, sub)) return;
  H1_RzListBox_SubTypeClick(0);
  Ctrl_H1.Type_Names[0] = counter;
  Ctrl_H1.Key_Kinds[0] = 2;
  e.IDData->show();
  e.IDData->setEditText(name.trimmed());
  H1_RzComboBox_IDDataExit(0);
  // 6.
  H1_RzPanel_Config->hide();
  H1_RzTrackBar_Speed->setEnabled(true);
  Ctrl().Hist_Start = start.toMSecsSinceEpoch();
  Ctrl().Direction = state;
  Ctrl_H1.Stop_Set = false;
  Ctrl_H1.Points_Per_Page = 200;
  Ctrl().Page_Size = 200;
  Request_H1();
  Connect_Button_State_H1(1);
}

// ------------------------------------------------------------ hooks

bool TKavoHistoryChartScreen::eventFilter(QObject* o, QEvent* e) {
  if (o == H1_Chart && e->type() == QEvent::Resize) FitLegend();
  // A press on the lamp beside the Request button works as the button.
  if (o == H1_RzPanel_Connect && e->type() == QEvent::MouseButtonPress && H1_RzPanel_Connect->isEnabled()) {
    H1_RzButton_ConnectClick();
    return true;
  }
  return QObject::eventFilter(o, e);
}

void TKavoHistoryChartScreen::Enter(int) {}

void TKavoHistoryChartScreen::Leave(int) { H1_RzPanel_Config->hide(); }

void TKavoHistoryChartScreen::Clear(const QString&, const QStringList&) { Clear_Screen_H1(); }

void TKavoHistoryChartScreen::TimerTick(const QString& timer) {
  if (timer == "Main_Timer_MsgCtrl_H1") Process_H1_Timer();
}

void TKavoHistoryChartScreen::SystemChanged() {
  for (int n = 0; n < 16; ++n) FreeSlots(n);
  Clear_Screen_H1();
  for (H1_Element_def& e : G_H1_Elements) {
    e.Type->clear();
    e.SubType->clear();
    QSignalBlocker block(e.IDData);
    e.IDData->clearEditText();
  }
  Ctrl_H1.Counter_Nbrs = {};
  Ctrl_H1.Entity_Keys = {};
  H1_Button_Config->setEnabled(false);
}

void TKavoHistoryChartScreen::DrillDown(const QString& member, const QStringList& args) {
  if (member != "Switch_Page_to_H1") return;
  const QString state = args.value(1);
  bool ok = false;
  const int index = args.value(2).toInt(&ok);
  QDateTime at = LB_ConvertDateTime(args.value(3));
  if (!at.isValid()) at = QDateTime::fromMSecsSinceEpoch(F.Session().UT_TandemTime());
  Switch_Page_to_H1(args.value(0), state.isEmpty() ? QChar('<') : state[0], ok ? index : 0, at);
}

void TKavoHistoryChartScreen::HandshakeReceived() {
  Clear_Chart_H1();
  // The settings are read by now: the series take the chart colours.
  for (int n = 0; n < 16; ++n) SetColors(n);
  H1_RzButton_Connect->setText("Request");
  H1_RzButton_Connect->setToolTip("Start Requesting Chart info");
  for (H1_Element_def& e : G_H1_Elements) {
    e.Type->clear();
    e.SubType->clear();
    QSignalBlocker block(e.IDData);
    e.IDData->clear();
    e.IDData->clearEditText();
  }
}

void TKavoHistoryChartScreen::ListsLoaded() {
  for (H1_Element_def& e : G_H1_Elements) {
    e.Type->clear();
    e.Type->addItems(H.Lists->G_Hist_Types);
    if (e.UseData->isChecked()) {
      H1_RzButton_Connect->setEnabled(true);
      H1_RzPanel_Connect->setEnabled(true);
    }
  }
}

// ------------------------------------------------------------ install

TKavoHistoryChartScreen* KavoHistoryChart_Install(TForm_KAVO& f, TKavoHistoryScreens& history) {
  auto* s = new TKavoHistoryChartScreen(f, history, &f);
  s->CreateControls();
  f.RegisterControl(s);
  f.InstallScreen("HistoryChart", s);
  TKavoHistLists* lists = history.Lists;
  auto before = lists->LoadedChanged;
  lists->LoadedChanged = [s, before](bool on) {
    if (before) before(on);
    if (on) s->ListsLoaded();
  };
  TKavoSession* session = &f.Session();
  QObject::connect(session, &TKavoSession::SystemInfoReceived, s, [s, session] {
    if (session->Handshaken()) s->HandshakeReceived();
  });
  return s;
}

