// The History Chart page's controls: the chart with its legend beside the
// plot, the playback and status panels, and the Config panel with the
// pages of its 16 elements (their lists, colour swatches and scales).
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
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

#include "client/main/kavo_form.h"
#include "client/net/kavo_util.h"
#include "client/screens/kavo_history.h"
#include "client/screens/kavo_history_chart.h"
#include "client/screens/kavo_history_chart_texts.h"

using namespace kavo_h1_texts;

// Builds the page once, top to bottom: chart and series, menu, panels, Config panel, the 16
// element sheets, then the signal connections. The order matters, because the series must exist
// before the colour and use handlers touch their graphs, and Clear_Screen_H1 comes last, when the
// controls are there. Positions are fixed pixels relative to each control's parent.
void TKavoHistoryChartScreen::CreateControls() {
  Page = F.GridHost("History_TabSheet_H1");
  // Without a grid host the controls are placed on the form itself, and the hiding of other
  // children at the end is then skipped.
  if (!Page) Page = &F;
  auto reg = [this](QObject* w, const QString& name) {
    // The name is set first, so that F.ReplaceControl receives a widget that already carries it.
    w->setObjectName(name);
    F.ReplaceControl(w);
  };
  auto place = [&](QWidget* w, const QString& name, int l, int t, int wd, int h) {
    reg(w, name);
    w->setGeometry(l, t, wd, h);
  };
  auto panel = [&](QWidget* parent, const QString& name, const QString& text, int l, int t, int wd, int h) {
    auto* p = new QLabel(text, parent);
    // Plain text keeps a title or status containing "<" from being read as markup, which a label
    // would otherwise guess from the text.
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
  // Moves the still empty legend out of the plot before the graphs are added below.
  PlaceLegend();
  // Legend selection is the one interaction switched on, so the mouse neither drags nor zooms the
  // axes.
  H1_Chart->setInteractions(QCP::iSelectLegend);
  H1_Chart->setNoAntialiasingOnDrag(true);
  H1_Chart->installEventFilter(this);
  for (int n = 0; n < 16; ++n) {
    QCPGraph* g = H1_Chart->addGraph();
    g->setName("D-" + QString::number(n));
    g->setAdaptiveSampling(true);
    // addGraph puts each graph into the legend by itself. It is taken out and hidden again, and
    // H1_CheckBox_UseDataClick brings both back when the element is used.
    g->removeFromLegend();
    g->setVisible(false);
    // The plot owns the graph, while the series is a plain object without a Qt parent that just
    // points to it.
    G_H1_Elements[size_t(n)].Series = new TKavoH1Series(g);
    g->setProperty("kavoName", "Series_H1_DE" + Nn(n));
  }
  // Ticking a legend item shows or hides its series.
  connect(H1_Chart, &QCustomPlot::legendClick, this, [](QCPLegend*, QCPAbstractLegendItem* item, QMouseEvent*) {
    // The cast gives null for a click on the legend's background, which is then ignored. A toggle
    // changes visibility alone: the element's use stays ticked, and the grey entry remains
    // clickable to bring the line back.
    if (auto* pi = qobject_cast<QCPPlottableLegendItem*>(item)) {
      pi->plottable()->setVisible(!pi->plottable()->visible());
      pi->setTextColor(pi->plottable()->visible() ? Qt::black : Qt::gray);
      pi->parentPlot()->replot(QCustomPlot::rpQueuedReplot);
    }
  });
  // Finds the element that owns the clicked graph and passes on i, the index of the data point
  // nearest the click. That index also addresses the series' stamps, which stand in the same order
  // as the points.
  connect(H1_Chart, &QCustomPlot::plottableClick, this, [this](QCPAbstractPlottable* p, int i, QMouseEvent* e) {
    for (int n = 0; n < 16; ++n)
      if (G_H1_Elements[size_t(n)].Series->Graph == p) H1_ChartClickSeries(n, i, e->button(), e->pos());
  });
  connect(H1_Chart, &QCustomPlot::mousePress, this, [this](QMouseEvent* e) {
    // A right press on empty chart area opens the menu here, while one on a series is left to the
    // plottableClick handler, so that one click does not open two menus.
    if (e->button() == Qt::RightButton && !H1_Chart->plottableAt(e->position(), true))
      ShowMenu(false, e->globalPosition().toPoint());
  });
  connect(H1_Chart, &QCustomPlot::mouseRelease, this, [this](QMouseEvent*) { H1_ChartMouseUp(); });
  // Over a series: its hand cursor.
  H1_Chart->setMouseTracking(true);
  // Mouse tracking delivers moves with no button held, without which the cursor could not change
  // on mere hovering.
  connect(H1_Chart, &QCustomPlot::mouseMove, this, [this](QMouseEvent* e) { H1_ChartMouseMove(e->position()); });

  // The menu of the chart: the main window's chart items.
  H1_PopupMenu_Chart = new QMenu(&F);
  reg(H1_PopupMenu_Chart, "H1_PopupMenu_Chart");
  // The row number is the value MenuClick receives, and the four pointers below are taken by the
  // same position, so a new or moved row means changing all three places.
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
  // Each time the menu closes it falls back to its plain state, with the copy item shown and the
  // Goto items hidden. Items shown for one CPU point therefore do not linger into the next
  // opening.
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
  // The range is symmetric so that 0 in the middle means standstill, with one scroll direction on
  // each side.
  H1_RzTrackBar_Speed->setRange(-10, 10);
  H1_RzTrackBar_Speed->setValue(0);
  // The bar stays disabled until there is something to play; Switch_Page_to_H1, for one, enables
  // it before its request.
  H1_RzTrackBar_Speed->setEnabled(false);
  H1_RzTrackBar_Speed->setToolTip("Scroll speed (0-0.2 seconds between records)");
  H1_Panel_Center = new QLabel(Page);
  // Marks the middle of the speed bar: the bar runs from x = 250 over 280 pixels, so its centre is
  // 390, and this mark covers 388 to 392.
  place(H1_Panel_Center, "H1_Panel_Center", 388, row + 58, 4, 6);
  H1_Panel_Center->setToolTip("Stop Chart scrolling in any direction");
  const int top = row + 66;
  H1_RzButton_Connect = button(Page, "H1_RzButton_Connect", "Request", 4, top, 70, 22);
  H1_RzButton_Connect->setToolTip("Start Requesting Chart info");
  // Ticking an element's use enables it, in H1_CheckBox_UseDataClick.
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
  // The elements' Type lists are filled from the history lists, so there is nothing to configure
  // before those have loaded.
  H1_Button_Config->setEnabled(H.Lists->G_Hist_Lists_Loaded);
  H1_Panel_Status = panel(Page, "H1_Panel_Status", QString(), 4, top + 26, 772, 20);
  H1_Panel_Status->setToolTip(kStatusHint);

  // The configuration panel.
  H1_RzPanel_Config = new QFrame(Page);
  H1_RzPanel_Config->setFrameShape(QFrame::Panel);
  // The panel lies over the chart, being a later child of the same parent, and needs its own
  // background so that the chart does not show through.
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
  // The stop controls start disabled to match H1_CheckBox_Stop, which starts unticked.
  for (QWidget* w : {static_cast<QWidget*>(H1_DateTimePicker_StopDate), static_cast<QWidget*>(H1_DateTimePicker_StopTime),
                     static_cast<QWidget*>(H1_Button_StopNow)})
    w->setEnabled(false);
  H1_GroupBox_DB = new QGroupBox("Specify Database to View", c);
  place(H1_GroupBox_DB, "H1_GroupBox_DB", 534, 22, 220, 52);
  H1_RzComboBox_db = new QComboBox(H1_GroupBox_DB);
  place(H1_RzComboBox_db, "H1_RzComboBox_db", 6, 22, 208, 22);
  // The form keeps its own pointer to this box, so both must be changed together if the box is
  // ever rebuilt.
  F.H1_RzComboBox_db = H1_RzComboBox_db;
  H1_Edit_Title = new QLineEdit(c);
  H1_Edit_Title->setMaxLength(30);
  place(H1_Edit_Title, "H1_Edit_Title", 6, 80, 200, 22);
  H1_RzSpinEdit_ChartMax = new QDoubleSpinBox(c);
  // A spin box's default range ends at 99.99 and would clip the value 100 that Switch_Page_to_H1
  // sets.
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
  // Below the row of the chart's maximum, beside Legend and Stairs; the
  // buttons below the group's caption, each as wide as its text needs.
  place(H1_GroupBox_PreConfig, "H1_GroupBox_PreConfig", 210, 104, 546, 39);
  H1_Button_AllCpu = button(H1_GroupBox_PreConfig, "H1_Button_AllCpu", "Chart All CPUs for CPU Busy", 4, 17, 184, 21);
  H1_Button_AllCpuBySubT = button(H1_GroupBox_PreConfig, "H1_Button_AllCpuBySubT", kAllCpuBySubT, 192, 17, 350, 21);
  // Enabled by H1_RzListBox_SubTypeClick once D-0 has a subtype of one of the two CPU types.
  H1_Button_AllCpuBySubT->setEnabled(false);
  H1_RzButton_Request = button(c, "H1_RzButton_Request", "Request", 6, 302, 80, 24);
  H1_RzButton_Exit = button(c, "H1_RzButton_Exit", "Close", 674, 302, 80, 24);

  // The elements' pages.
  History_PageControl_Chart = new QTabWidget(c);
  place(History_PageControl_Chart, "History_PageControl_Chart", 6, 146, 748, 154);
  // The factor "1" must stay at index 4: the start value below and H1_RadioButton_AsisScaleClick
  // both select it by that number.
  static const char* kMultipliers[] = {".0001", ".001", ".01", ".1", "1", "10", "100", "1000", "10000"};
  for (int n = 0; n < 16; ++n) {
    H1_Element_def& e = G_H1_Elements[size_t(n)];
    const QString x = Nn(n);
    // Created without a parent, because addTab takes the sheet over and owns it from then on.
    auto* sheet = new QWidget;
    reg(sheet, "H1_TabSheet_Data" + x);
    History_PageControl_Chart->addTab(sheet, "D-" + QString::number(n));
    e.TabSheet = sheet;
    e.Type = new QListWidget(sheet);
    // Both lists sort themselves, so an item's row says nothing about its place in the source.
    // Code that picks an item has to search for its text, as SelectItem does.
    e.Type->setSortingEnabled(true);
    place(e.Type, "H1_RzListBox_Type" + x, 4, 4, 180, 116);
    e.SubType = new QListWidget(sheet);
    e.SubType->setSortingEnabled(true);
    place(e.SubType, "H1_RzListBox_SubType" + x, 188, 4, 240, 116);
    e.IDData = new QComboBox(sheet);
    e.IDData->setEditable(true);
    // A typed ID is not added to the box's items on Enter; H1_RzComboBox_IDDataExit keeps the
    // recent names in a list of its own.
    e.IDData->setInsertPolicy(QComboBox::NoInsert);
    place(e.IDData, "H1_RzComboBox_IDData" + x, 432, 4, 150, 22);
    // H1_RzListBox_TypeClick shows the box for key kinds 1 and 2.
    e.IDData->hide();
    e.UseData = new QCheckBox(sheet);
    place(e.UseData, "H1_CheckBox_UseData" + x, 432, 30, 18, 18);
    // Never shown here, yet it holds the element's state: its toggled signal drives the series,
    // the legend entry and the tab's caption.
    e.UseData->hide();
    e.Color = new QComboBox(sheet);
    place(e.Color, "H1_RzColorComboBox_ElementData" + x, 586, 4, 150, 22);
    // Its swatches' size is set as the box first shows: the size makes the
    // box's list of items at once, which the 16 closed boxes need not keep.
    e.Color->installEventFilter(this);
    // Filled before currentIndexChanged is connected, so the first item becoming current does not
    // run the colour handler yet.
    AddColorSwatches(e.Color);
    e.Bold = new QCheckBox("Bold", sheet);
    place(e.Bold, "H1_CheckBox_Bold" + x, 586, 30, 80, 20);
    e.AsIs = new QRadioButton("As Is", sheet);
    e.AsIs->setChecked(true);
    place(e.AsIs, "H1_RadioButton_AsisData" + x, 432, 56, 70, 20);
    // Radio buttons with the same parent exclude one another, so As Is and Scale form a separate
    // pair on each sheet.
    e.Multi = new QRadioButton("Scale", sheet);
    place(e.Multi, "H1_RadioButton_Multi" + x, 504, 56, 70, 20);
    e.Multiplier = new QComboBox(sheet);
    for (const char* m : kMultipliers) e.Multiplier->addItem(m);
    // Filling the box has made index 0 current, the factor ".0001", so the neutral factor has to
    // be selected explicitly.
    e.Multiplier->setCurrentIndex(4);
    e.Multiplier->setEnabled(false);
    place(e.Multiplier, "H1_RzComboBox_Multiplier" + x, 576, 56, 80, 22);

    connect(e.Type, &QListWidget::itemClicked, this, [this, n] { H1_RzListBox_TypeClick(n); });
    connect(e.SubType, &QListWidget::itemClicked, this, [this, n] { H1_RzListBox_SubTypeClick(n); });
    connect(e.IDData, &QComboBox::editTextChanged, this, [this, n](const QString& t) {
      QComboBox* box = G_H1_Elements[size_t(n)].IDData;
      // IDs are kept in upper case. Typing "a" between "B" and "C" gives "BaC", which is replaced
      // by "BAC" with the cursor put back after the "A"; without that it would jump to the end.
      // The block keeps setEditText from entering this handler again.
      if (t != t.toUpper()) {
        QSignalBlocker block(box);
        const int pos = box->lineEdit() ? box->lineEdit()->cursorPosition() : 0;
        box->setEditText(t.toUpper());
        if (box->lineEdit()) box->lineEdit()->setCursorPosition(pos);
      }
      H1_RzComboBox_IDDataChange(n);
    });
    // Choosing the entry whose text already stands in the edit line changes no text and so emits
    // no editTextChanged; this connection covers that case.
    connect(e.IDData, &QComboBox::activated, this, [this, n] { H1_RzComboBox_IDDataChange(n); });
    if (e.IDData->lineEdit())
      connect(e.IDData->lineEdit(), &QLineEdit::editingFinished, this, [this, n] { H1_RzComboBox_IDDataExit(n); });
    // toggled also fires when code sets the box, and H1_RzComboBox_IDDataChange relies on that to
    // show or hide the series.
    connect(e.UseData, &QCheckBox::toggled, this, [this, n] { H1_CheckBox_UseDataClick(n); });
    connect(e.Bold, &QCheckBox::toggled, this, [this, n] { H1_CheckBox_BoldClick(n); });
    connect(e.Color, &QComboBox::currentIndexChanged, this, [this, n] { H1_RzColorComboBox_ElementDataChange(n); });
    // clicked fires for the user alone, so code that checks one of these two buttons has to call
    // the handler itself.
    connect(e.AsIs, &QRadioButton::clicked, this, [this, n] { H1_RadioButton_AsisScaleClick(n); });
    connect(e.Multi, &QRadioButton::clicked, this, [this, n] { H1_RadioButton_AsisScaleClick(n); });
    e.Color->setCurrentIndex(n);
    // For n = 0 the index is already 0 and no signal comes, so the call here is what gives D-0's
    // line its colour. For the others it repeats the same setting.
    H1_RzColorComboBox_ElementDataChange(n);
  }

  // These connections come after the start values were set, so a set such as ticking
  // H1_CheckBox_Legend above has not run its handler on a half-built page.
  connect(H1_RzButton_Connect, &QPushButton::clicked, this, [this] { H1_RzButton_ConnectClick(); });
  connect(H1_RzButton_Request, &QPushButton::clicked, this, [this] { H1_RzButton_ConnectClick(); });
  // A label has no clicked signal, so its mouse events are taken through eventFilter.
  H1_RzPanel_Connect->installEventFilter(this);
  connect(H1_Button_Clear, &QPushButton::clicked, this, [this] { H1_Button_ClearClick(); });
  connect(H1_Button_Config, &QPushButton::clicked, this, [this] { H1_Button_ConfigClick(); });
  connect(H1_RzButton_Close, &QPushButton::clicked, this, [this] { H1_RzPanel_Config->hide(); });
  connect(H1_RzButton_Exit, &QPushButton::clicked, this, [this] { H1_RzPanel_Config->hide(); });
  connect(H1_DateTimePicker_Date, &QDateTimeEdit::editingFinished, this, [this] { H1_DateTimePickerExit(); });
  connect(H1_DateTimePicker_Time, &QDateTimeEdit::editingFinished, this, [this] { H1_DateTimePickerExit(); });
  // An empty chart's time axis follows the period the pickers ask for.
  for (QDateTimeEdit* d : {H1_DateTimePicker_Date, H1_DateTimePicker_Time, H1_DateTimePicker_StopDate,
                           H1_DateTimePicker_StopTime})
    connect(d, &QDateTimeEdit::dateTimeChanged, this, [this] { EmptyAxis(); });
  connect(H1_Button_StartNow, &QPushButton::clicked, this, [this] { H1_Button_StartNowClick(); });
  connect(H1_Button_StopNow, &QPushButton::clicked, this, [this] { H1_Button_StopNowClick(); });
  connect(H1_CheckBox_Stop, &QCheckBox::toggled, this, [this] { H1_CheckBox_StopClick(); });
  // Selecting the index that is already current emits nothing, which is why Switch_Page_to_H1 also
  // calls this handler directly.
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
  // A control added directly to the page must also be listed in "mine", or it is hidden here. When
  // the page is the form itself the loop must not run, since it would hide the main window's other
  // contents.
  if (Page != &F)
    for (QWidget* w : Page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (!mine.contains(w)) w->hide();
  Clear_Screen_H1();
}

// The 16 chart colours as swatches: a colour box shows the colour itself,
// its value stays the item's data. The swatches are made once for the
// colours and shared by every box.
void TKavoHistoryChartScreen::AddColorSwatches(QComboBox* box) {
  // Appends 16 items, so the box must be empty on entry: the tooltips below are set by row numbers
  // 0 to 15. The icons are drawn again just when the colour table differs from the one they were
  // made for, or when none exist yet.
  std::array<QRgb, 16> colours{};
  for (int k = 0; k < 16; ++k) colours[size_t(k)] = UT_ColorToQColor(F.G_Color_Table[size_t(k)]).rgb();
  if (colours != swatch_colours_ || swatches_[0].isNull()) {
    swatch_colours_ = colours;
    for (int k = 0; k < 16; ++k) {
      // Drawn on an image, so that the pixmap keeps no paint engine.
      QImage swatch(kSwatchSize, QImage::Format_RGB32);
      swatch.fill(QColor(colours[size_t(k)]));
      QPainter p(&swatch);
      p.setPen(Qt::black);
      // A one-pixel outline is drawn on the right and bottom edges of the rectangle's size, so the
      // full 120 by 14 would fall outside the image. With 119 by 13 it covers the outermost
      // pixels.
      p.drawRect(swatch.rect().adjusted(0, 0, -1, -1));
      // The painter must be finished before the image is turned into a pixmap.
      p.end();
      swatches_[size_t(k)] = QIcon(QPixmap::fromImage(swatch));
    }
  }
  for (int k = 0; k < 16; ++k) {
    const QColor col(colours[size_t(k)]);
    // The item has no text, just the icon. H1_RzColorComboBox_ElementDataChange reads the colour
    // back from the item's data.
    box->addItem(swatches_[size_t(k)], QString(), col);
    box->setItemData(k, col.name(), Qt::ToolTipRole);
  }
}

void TKavoHistoryChartScreen::SetColors(int n) {
  // The colour box offers the 16 chart colours of the settings; element n takes colour n.
  H1_Element_def& e = G_H1_Elements[size_t(n)];
  {
    // Clearing the box makes the index -1, and the colour handler would then read an invalid
    // colour into the pen. The handler is called once below, when the final colour is selected.
    QSignalBlocker block(e.Color);
    e.Color->clear();
    AddColorSwatches(e.Color);
    e.Color->setCurrentIndex(n);
  }
  H1_RzColorComboBox_ElementDataChange(n);
}

// Meant to run once, while the legend still sits in the plot's inset layout and cell (0, 1) of the
// plot layout is free.
void TKavoHistoryChartScreen::PlaceLegend() {
  // The legend stands beside the plot, at its top right, so it covers no
  // line of the chart; a small font and icon keep a legend of all 16
  // elements short, and FitLegend wraps it into columns when the chart is
  // lower than its entries.
  QCPLegend* lg = H1_Chart->legend;
  // take() releases the legend from the inset layout without deleting it, so it can be put into
  // the side column.
  H1_Chart->axisRect()->insetLayout()->take(lg);
  auto* side = new QCPLayoutGrid;
  H1_Chart->plotLayout()->addElement(0, 1, side);
  // A stretch factor must be above zero. This tiny one keeps the column at about the width the
  // legend needs and leaves the rest to the plot, whose factor is 1.
  H1_Chart->plotLayout()->setColumnStretchFactor(1, 0.001);
  side->setMargins(QMargins(0, 6, 4, 6));
  side->addElement(0, 0, lg);
  // An empty element takes up the height left under the legend; without it the legend's cell would
  // be stretched over the whole column.
  side->addElement(1, 0, new QCPLayoutElement(H1_Chart));
  side->setRowStretchFactor(0, 0.001);
  side->setRowStretchFactor(1, 1);
  QFont font = lg->font();
  // One point smaller than the default but not below 6. A font sized in pixels reports -1 and so
  // ends at 6 as well.
  font.setPointSizeF(std::max(6.0, font.pointSizeF() - 1));
  lg->setFont(font);
  // The same font for selected entries keeps an entry's size unchanged when it is clicked.
  lg->setSelectedFont(font);
  lg->setIconSize(14, 8);
  lg->setRowSpacing(0);
  lg->setMargins(QMargins(4, 3, 4, 3));
  // Entries go down a column first and start a new one when the wrap count is reached. There is
  // nothing to rearrange yet, as the legend is still empty.
  lg->setFillOrder(QCPLayoutGrid::foRowsFirst, false);
}

// Sets how many entries stand in one legend column from the chart's present height. It has to run
// again whenever an entry is added or removed, as H1_CheckBox_UseDataClick does. The check box is
// tested for null because the legend exists before it.
void TKavoHistoryChartScreen::FitLegend() {
  QCPLegend* lg = H1_Chart->legend;
  const int n = lg->itemCount();
  // An empty legend draws no box of its own.
  lg->setVisible(n > 0 && H1_CheckBox_Legend && H1_CheckBox_Legend->isChecked());
  // With no entries there is no item(0) to measure, and clamp would get an upper bound below its
  // lower one.
  if (n == 0) return;
  // The first entry's height stands for all of them; the minimum of 1 keeps the division below
  // from dividing by zero.
  const int row = std::max(1, lg->item(0)->minimumOuterSizeHint().height() + lg->rowSpacing());
  const QMargins m = lg->margins();
  // The 12 is the side column's margin of 6 above and below. A chart 290 high with legend margins
  // of 3 and 3 leaves 272; at 15 per row that is 18 rows, cut to n = 16 and so one column. At a
  // height of 150 there is room for 8 rows, and 16 entries take two columns.
  const int room = H1_Chart->height() - 12 - m.top() - m.bottom();
  const int rows = std::clamp(room / row, 1, n);
  if (lg->wrap() != rows) {
    lg->setWrap(rows);
    // setWrap alone does not move entries already placed; passing true here lays them out anew. It
    // is skipped while the row count stays the same.
    lg->setFillOrder(QCPLayoutGrid::foRowsFirst, true);
  }
}
