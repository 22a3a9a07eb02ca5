// The History tab's Export Data sub-page: its controls in the order of the
// export's four steps, the tab's handlers and its reset.
#include "client/screens/kavo_history_export.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QDir>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>

#include "client/main/kavo_automation.h"
#include "client/main/kavo_form.h"
#include "client/net/kavo_lib.h"
#include "client/net/kavo_msgctrl.h"
#include "client/net/kavo_wire.h"
#include "client/screens/kavo_history.h"
#include "client/screens/kavo_history_export_parts.h"

using namespace kavo_he;

// Runs the History tab's export page: it builds the widgets, keeps their choices consistent and
// turns them into the settings of one export. KavoHistoryExport_Install creates the object and its
// controls, and the history lists then enable the first three steps through their LoadedChanged
// hook. A click on Export copies the widgets into Ctrl_HE, G_Export_File and the item table's
// Export flags, sets the state to 1 and hands over to UT_Export_HE. Clear_Screen_HE is the way
// back: it drops the pending request, restores the defaults, sets the state to 2 and abandons a
// file still open. Exports started by a script carry script_export_, so that a cut-off can be
// reported and, for a command-line script, end the client.
TKavoHistoryExport::TKavoHistoryExport(TForm_KAVO& form, TKavoHistLists* lists, QObject* parent)
    : QObject(parent), F(form), Lists(lists) {
  setObjectName("KavoHistoryExport");
  // The item tables are shared, not members of this object, so they are filled only while still
  // empty.
  if (G_Items_HE_CPU.empty()) UT_Init_G_Items_HE();
  // The default way to end the client leaves the Qt event loop with the given status. It is a
  // stored callable, so another can be put in its place.
  EndClient = [](int status) { QCoreApplication::exit(status); };
}


// ------------------------------------------------------------ controls

void TKavoHistoryExport::CreateControls() {
  // Without a host for the tab the form itself becomes the parent; the controls then still exist,
  // but the layout block further down is skipped.
  QWidget* page = F.GridHost("History_TabSheet_Export");
  if (!page) page = &F;
  Page = page;
  // The tab's controls stand in Qt layouts, in the order and groups of the
  // four steps, so that every caption fits this desktop's fonts at any size
  // of the window; only the script panel floats over the tab.
  auto named = [this](QWidget* w, const QString& name) {
    // The name is set first, so that the form receives a control that already carries it.
    w->setObjectName(name);
    F.ReplaceControl(w);
    return w;
  };
  auto group = [&](QWidget* parent, const QString& name, const QString& title) {
    auto* g = new QGroupBox(title, parent);
    named(g, name);
    return g;
  };
  auto check = [&](QWidget* parent, const QString& name, const QString& text) {
    auto* c = new QCheckBox(text, parent);
    named(c, name);
    return c;
  };
  auto radio = [&](QWidget* parent, const QString& name, const QString& text) {
    auto* r = new QRadioButton(text, parent);
    named(r, name);
    return r;
  };
  auto button = [&](QWidget* parent, const QString& name, const QString& text) {
    auto* b = new QPushButton(text, parent);
    named(b, name);
    return b;
  };
  auto label = [&](QWidget* parent, const QString& name, const QString& text) {
    auto* b = new QLabel(text, parent);
    // A QLabel guesses the format of its text by default; plain text keeps a message containing
    // angle brackets from being shown as rich text.
    b->setTextFormat(Qt::PlainText);
    named(b, name);
    return b;
  };
  auto picker = [&](QWidget* parent, const QString& name, const char* format) {
    // Each picker holds a full date and time whatever its format shows. PickerTime therefore takes
    // the date from one picker of a pair and the time from the other.
    auto* p = new QDateTimeEdit(QDateTime::currentDateTime(), parent);
    p->setDisplayFormat(format);
    named(p, name);
    return p;
  };
  auto grid = [](QWidget* parent) {
    auto* g = new QGridLayout(parent);
    g->setContentsMargins(6, 4, 6, 4);
    g->setHorizontalSpacing(6);
    g->setVerticalSpacing(2);
    return g;
  };

  // 1st.
  HE_GroupBox_1st = group(page, "HE_GroupBox_1st", "1st select date and times and output format");
  {
    QGridLayout* g = grid(HE_GroupBox_1st);
    g->addWidget(label(HE_GroupBox_1st, "HE_Label_Start", "Specify Start Date/Time"), 0, 0, 1, 3);
    HE_DateTimePicker_ExportStartDate = picker(HE_GroupBox_1st, "HE_DateTimePicker_ExportStartDate", "yyyy/MM/dd");
    HE_DateTimePicker_ExportStartTime = picker(HE_GroupBox_1st, "HE_DateTimePicker_ExportStartTime", "HH:mm:ss");
    HE_Button_ExportStartNow = button(HE_GroupBox_1st, "HE_Button_ExportStartNow", "Now");
    g->addWidget(HE_DateTimePicker_ExportStartDate, 1, 0);
    g->addWidget(HE_DateTimePicker_ExportStartTime, 1, 1);
    g->addWidget(HE_Button_ExportStartNow, 1, 2);
    g->addWidget(label(HE_GroupBox_1st, "HE_Label_Stop", "Specify Stop Date/Time"), 2, 0, 1, 3);
    HE_DateTimePicker_ExportStopDate = picker(HE_GroupBox_1st, "HE_DateTimePicker_ExportStopDate", "yyyy/MM/dd");
    HE_DateTimePicker_ExportStopTime = picker(HE_GroupBox_1st, "HE_DateTimePicker_ExportStopTime", "HH:mm:ss");
    HE_Button_ExportStopNow = button(HE_GroupBox_1st, "HE_Button_ExportStopNow", "Now");
    g->addWidget(HE_DateTimePicker_ExportStopDate, 3, 0);
    g->addWidget(HE_DateTimePicker_ExportStopTime, 3, 1);
    g->addWidget(HE_Button_ExportStopNow, 3, 2);
    // Radio buttons with the same parent exclude each other, so these two need no button group;
    // checking one unchecks the other.
    HE_RzRadioButton_TabDelimited = radio(HE_GroupBox_1st, "HE_RzRadioButton_TabDelimited", "Tab-Delimited");
    HE_RzRadioButton_HTML = radio(HE_GroupBox_1st, "HE_RzRadioButton_HTML", "HTML");
    g->addWidget(HE_RzRadioButton_TabDelimited, 1, 4);
    g->addWidget(HE_RzRadioButton_HTML, 2, 4);
    // The empty column 3 takes the spare width and pushes the two format buttons in column 4 to
    // the right edge.
    g->setColumnStretch(3, 1);
    HE_RzCheckBox_SetLimits = check(HE_GroupBox_1st, "HE_RzCheckBox_SetLimits",
                                    "Limit Days and Times within Selected Start and Stop times");
    HE_RzCheckBox_GMT = check(HE_GroupBox_1st, "HE_RzCheckBox_GMT", "Report records in GMT Time");
    g->addWidget(HE_RzCheckBox_SetLimits, 4, 0, 1, 5);
    g->addWidget(HE_RzCheckBox_GMT, 5, 0, 1, 5);
  }

  HE_GroupBox_Limits = group(page, "HE_GroupBox_Limits", "Select Limited Days and Times (optional)");
  {
    QGridLayout* g = grid(HE_GroupBox_Limits);
    auto* days = new QHBoxLayout;
    days->setSpacing(6);
    std::array<QCheckBox*, 7> shown{};  // Mon .. Sun
    for (int d = 0; d < 7; ++d) {
      HE_CheckBox_Day[size_t(d)] = check(HE_GroupBox_Limits, QString("HE_CheckBox_") + kDayNames[d], kDayNames[d]);
      // HE_CheckBox_Day keeps the order of kDayNames, while the line on screen starts with Monday.
      // Day 0 goes to place (0 + 6) % 7 = 6, the last one, and day 1 to place 7 % 7 = 0, the
      // first.
      shown[size_t((d + 6) % 7)] = HE_CheckBox_Day[size_t(d)];
    }
    for (QCheckBox* c : shown) days->addWidget(c);
    days->addStretch(1);
    g->addLayout(days, 0, 0, 1, 5);
    HE_CheckBox_AllDays = check(HE_GroupBox_Limits, "HE_CheckBox_AllDays", "All Days");
    HE_Label_OnlyFrom = label(HE_GroupBox_Limits, "HE_Label_OnlyFrom", "Only from");
    HE_DateTimePicker_LimitStart = picker(HE_GroupBox_Limits, "HE_DateTimePicker_LimitStart", "HH:mm:ss");
    HE_Label_Until = label(HE_GroupBox_Limits, "HE_Label_Until", "Until");
    HE_DateTimePicker_LimitStop = picker(HE_GroupBox_Limits, "HE_DateTimePicker_LimitStop", "HH:mm:ss");
    g->addWidget(HE_CheckBox_AllDays, 1, 0);
    g->addWidget(HE_Label_OnlyFrom, 1, 1);
    g->addWidget(HE_DateTimePicker_LimitStart, 1, 2);
    g->addWidget(HE_Label_Until, 1, 3);
    g->addWidget(HE_DateTimePicker_LimitStop, 1, 4);
    HE_CheckBox_AllTimes = check(HE_GroupBox_Limits, "HE_CheckBox_AllTimes", "All Times");
    HE_Label_Warning =
        label(HE_GroupBox_Limits, "HE_Label_Warning", "Warning: Stop before Start - Stop will be midnight");
    HE_Label_Warning->setWordWrap(true);
    Red(HE_Label_Warning, true);
    g->addWidget(HE_CheckBox_AllTimes, 2, 0);
    g->addWidget(HE_Label_Warning, 2, 1, 1, 4);
  }

  // 2nd.
  HE_GroupBox_2nd = group(page, "HE_GroupBox_2nd", "2nd select database");
  {
    auto* h = new QHBoxLayout(HE_GroupBox_2nd);
    h->setContentsMargins(6, 4, 6, 4);
    h->addWidget(label(HE_GroupBox_2nd, "HE_Label_Exportdb", "Specify Database to View"));
    HE_RzComboBox_Exportdb = new QComboBox(HE_GroupBox_2nd);
    named(HE_RzComboBox_Exportdb, "HE_RzComboBox_Exportdb");
    // No wider than keeps an entry's codes behind its run of blanks.
    HE_RzComboBox_Exportdb->setMaximumWidth(260);
    h->addWidget(HE_RzComboBox_Exportdb, 1);
    h->addStretch(0);
  }

  // 3rd: three types on the first line, two on the second.
  HE_GroupBox_3rd = group(page, "HE_GroupBox_3rd", "3rd select type of data to export");
  // The group gives each type button its number, which the handlers read back with checkedId(); it
  // is -1 while no type is chosen.
  HE_TypeGroup = new QButtonGroup(this);
  {
    QGridLayout* g = grid(HE_GroupBox_3rd);
    // The order matters: the index becomes the button's id and is later cast to KavoHeKind, so
    // captions, names and that enumeration must stay in step.
    const char* const types[5] = {"CPU", "OSS CPU", "Process", "OSS Name Server", "System"};
    const char* const typeNames[5] = {"HE_RadioButton_Cpu", "HE_RadioButton_OssCpu", "HE_RadioButton_Process",
                                      "HE_RadioButton_OssNs", "HE_RadioButton_System"};
    for (int i = 0; i < 5; ++i) {
      HE_Type[size_t(i)] = radio(HE_GroupBox_3rd, typeNames[i], types[i]);
      HE_TypeGroup->addButton(HE_Type[size_t(i)], i);
    }
    g->addWidget(HE_Type[0], 0, 0);
    g->addWidget(HE_Type[1], 0, 1);
    g->addWidget(HE_Type[2], 0, 2);
    g->addWidget(HE_Type[3], 1, 0, 1, 2);
    g->addWidget(HE_Type[4], 1, 2);
    g->setColumnStretch(3, 1);
  }

  // 4th.
  HE_GroupBox_4th = group(page, "HE_GroupBox_4th", "4th select filtering criteria");
  {
    QGridLayout* g = grid(HE_GroupBox_4th);
    HE_GroupBox_CPU = group(HE_GroupBox_4th, "HE_GroupBox_CPU", "CPU");
    auto* c = new QVBoxLayout(HE_GroupBox_CPU);
    c->setContentsMargins(6, 4, 6, 4);
    HE_CheckBox_AllCPU = check(HE_GroupBox_CPU, "HE_CheckBox_AllCPU", "All CPUs");
    HE_RzSpinEdit_ExportCPU = new QSpinBox(HE_GroupBox_CPU);
    // A single CPU is 0 to 15. Clear_Screen_HE sets Ctrl_HE.CPU_Nbr to 16, a value this control
    // cannot produce.
    HE_RzSpinEdit_ExportCPU->setRange(0, 15);
    named(HE_RzSpinEdit_ExportCPU, "HE_RzSpinEdit_ExportCPU");
    c->addWidget(HE_CheckBox_AllCPU);
    c->addWidget(HE_RzSpinEdit_ExportCPU, 0, Qt::AlignLeft);
    HE_GroupBox_Process = group(HE_GroupBox_4th, "HE_GroupBox_Process", "Process");
    auto* p = new QVBoxLayout(HE_GroupBox_Process);
    p->setContentsMargins(6, 4, 6, 4);
    HE_CheckBox_AllProcess = check(HE_GroupBox_Process, "HE_CheckBox_AllProcess", "All Processes");
    HE_RzComboBox_Name = new QComboBox(HE_GroupBox_Process);
    HE_RzComboBox_Name->setEditable(true);
    HE_RzComboBox_Name->setMinimumWidth(130);
    named(HE_RzComboBox_Name, "HE_RzComboBox_Name");
    p->addWidget(HE_CheckBox_AllProcess);
    p->addWidget(HE_RzComboBox_Name);
    g->addWidget(HE_GroupBox_CPU, 0, 0);
    g->addWidget(HE_GroupBox_Process, 0, 1);
    g->setColumnStretch(2, 1);
    HE_CheckBox_ExportRated = check(HE_GroupBox_4th, "HE_CheckBox_ExportRated", "Rated Values");
    g->addWidget(HE_CheckBox_ExportRated, 1, 0, 1, 3);
  }

  // The items of the chosen type, in as many columns as the tab is wide.
  HE_RzCheckBox_SetItemsLimit = check(page, "HE_RzCheckBox_SetItemsLimit", "Limit Record Items to be Exported");
  HE_GroupBox_Items = group(page, "HE_GroupBox_Items", "Select Record Items to Export");
  {
    auto* h = new QHBoxLayout(HE_GroupBox_Items);
    h->setContentsMargins(6, 4, 6, 4);
    HE_RzCheckList_Items = new QListWidget(HE_GroupBox_Items);
    named(HE_RzCheckList_Items, "HE_RzCheckList_Items");
    // Filling from top to bottom with wrapping starts a new column when the height is used up, and
    // Adjust lays the columns out again when the list is resized.
    HE_RzCheckList_Items->setFlow(QListView::TopToBottom);
    HE_RzCheckList_Items->setWrapping(true);
    HE_RzCheckList_Items->setResizeMode(QListView::Adjust);
    HE_RzCheckList_Items->setMinimumHeight(60);
    h->addWidget(HE_RzCheckList_Items, 1);
    HE_RzButton_ExportAll = button(HE_GroupBox_Items, "HE_RzButton_ExportAll", "Export All");
    h->addWidget(HE_RzButton_ExportAll, 0, Qt::AlignBottom);
  }

  HE_RzButton_Export = button(page, "HE_RzButton_Export", "Export Data ...");
  HE_Button_Clear = button(page, "HE_Button_Clear", "Clear");
  HE_Button_Cancel = button(page, "HE_Button_Cancel", "Cancel");
  HE_Button_Cancel->setToolTip("Stop the export under way; no file is written");
  HE_Button_Cancel->hide();
  HE_Button_Script = button(page, "HE_Button_Script", "Create Export Script ...");
  HE_Panel_Out = label(page, "HE_Panel_Out", "");
  HE_Panel_Out->setFrameShape(QFrame::Panel);
  HE_Panel_Out->setFixedSize(14, 22);
  HE_Panel_Status = label(page, "HE_Panel_Status", "");
  HE_Panel_Status->setFrameShape(QFrame::Panel);
  HE_Panel_Status->setFrameShadow(QFrame::Sunken);
  HE_Panel_Status->setToolTip(kStatusHint);
  HE_Panel_Status->setMinimumHeight(20);
  HE_ProgressBar = new QProgressBar(page);
  // The bar counts in thousandths of the chosen time span, see Progress, and not in rows, whose
  // final number is not known beforehand.
  HE_ProgressBar->setRange(0, 1000);
  HE_ProgressBar->setTextVisible(false);
  HE_ProgressBar->setFixedWidth(200);
  named(HE_ProgressBar, "HE_ProgressBar");
  HE_Label_Rows = label(page, "HE_Label_Rows", "");
  // Room for a nine-digit count is reserved at once, so that the status line does not shift while
  // the number grows.
  HE_Label_Rows->setMinimumWidth(HE_Label_Rows->fontMetrics().horizontalAdvance("Rows written: 000000000") + 4);
  HE_ProgressBar->hide();
  HE_Label_Rows->hide();

  // A layout is installed on the tab page only; with the form as the parent it would take over the
  // arrangement of the form itself.
  if (page != &F) {
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(4);
    auto* steps = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(HE_GroupBox_1st);
    left->addWidget(HE_GroupBox_Limits);
    left->addStretch(1);
    auto* right = new QVBoxLayout;
    right->addWidget(HE_GroupBox_2nd);
    right->addWidget(HE_GroupBox_3rd);
    right->addWidget(HE_GroupBox_4th);
    right->addStretch(1);
    steps->addLayout(left, 1);
    steps->addLayout(right, 1);
    column->addLayout(steps);
    column->addWidget(HE_RzCheckBox_SetItemsLimit);
    // While the item list is shown it takes ten parts of the spare height against one for the
    // stretch below. Hidden, it takes no room, and the stretch keeps the buttons at the bottom.
    column->addWidget(HE_GroupBox_Items, 10);
    column->addStretch(1);
    auto* buttons = new QHBoxLayout;
    // The casts give the braced list one element type; pointers to different widget classes would
    // not let the loop deduce it.
    for (QWidget* w : {static_cast<QWidget*>(HE_RzButton_Export), static_cast<QWidget*>(HE_Button_Clear),
                       static_cast<QWidget*>(HE_Button_Cancel), static_cast<QWidget*>(HE_Button_Script),
                       static_cast<QWidget*>(HE_Panel_Out)})
      buttons->addWidget(w);
    buttons->addStretch(1);
    column->addLayout(buttons);
    auto* status = new QHBoxLayout;
    status->addWidget(HE_Panel_Status, 1);
    status->addWidget(HE_ProgressBar);
    status->addWidget(HE_Label_Rows);
    column->addLayout(status);
  }

  // This must come before Clear_HE_Script and the hiding of HE_RzPanel_Script at the end of this
  // method, which need the panel's controls.
  CreateScriptPanel();

  // Handlers.
  connect(HE_Button_ExportStartNow, &QPushButton::clicked, this, [this] {
    // The time comes from the session, not from this PC's clock. Both pickers get the same
    // instant, so date and time cannot fall on different sides of midnight.
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(F.Session().UT_TandemTime());
    HE_DateTimePicker_ExportStartDate->setDateTime(now);
    HE_DateTimePicker_ExportStartTime->setDateTime(now);
  });
  connect(HE_Button_ExportStopNow, &QPushButton::clicked, this, [this] {
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(F.Session().UT_TandemTime());
    HE_DateTimePicker_ExportStopDate->setDateTime(now);
    HE_DateTimePicker_ExportStopTime->setDateTime(now);
  });
  // The check boxes are wired to clicked, which setChecked does not emit. Code that changes one of
  // them has to call its handler itself, as Clear_Screen_HE and HE_RzCheckBox_SetLimitsClick do.
  connect(HE_RzCheckBox_SetLimits, &QCheckBox::clicked, this, [this] { HE_RzCheckBox_SetLimitsClick(); });
  connect(HE_CheckBox_AllDays, &QCheckBox::clicked, this, [this] { HE_CheckBox_AllDaysClick(); });
  connect(HE_CheckBox_AllTimes, &QCheckBox::clicked, this, [this] { HE_CheckBox_AllTimesClick(); });
  // Unlike clicked, this signal also comes when code sets a new time, so the warning follows the
  // resets to midnight too.
  connect(HE_DateTimePicker_LimitStart, &QDateTimeEdit::dateTimeChanged, this, [this] { HE_DateTimePicker_LimitChange(); });
  connect(HE_DateTimePicker_LimitStop, &QDateTimeEdit::dateTimeChanged, this, [this] { HE_DateTimePicker_LimitChange(); });
  connect(HE_RzComboBox_Exportdb, &QComboBox::currentIndexChanged, this, [this] { HE_RzComboBox_ExportdbChange(); });
  for (QRadioButton* r : HE_Type) connect(r, &QRadioButton::clicked, this, [this] { HE_RadioButton_TypeClick(); });
  connect(HE_RzCheckBox_SetItemsLimit, &QCheckBox::clicked, this, [this](bool on) {
    HE_GroupBox_Items->setVisible(on);
    // The export reads the ticks even while the list is hidden, so giving up the limit must tick
    // every item again, or an invisible selection would remain in force.
    if (!on) CheckAll(HE_RzCheckList_Items);
  });
  connect(HE_RzButton_ExportAll, &QPushButton::clicked, this, [this] { CheckAll(HE_RzCheckList_Items); });
  connect(HE_CheckBox_AllCPU, &QCheckBox::clicked, this,
          [this](bool on) { HE_RzSpinEdit_ExportCPU->setEnabled(!on); });
  connect(HE_CheckBox_AllProcess, &QCheckBox::clicked, this, [this] { HE_CheckBox_AllProcessClick(); });
  connect(HE_RzButton_Export, &QPushButton::clicked, this, [this] { HE_RzButton_ExportClick(); });
  connect(HE_Button_Clear, &QPushButton::clicked, this, [this] { HE_Button_ClearClick(); });
  connect(HE_Button_Cancel, &QPushButton::clicked, this, [this] { HE_Button_CancelClick(); });
  connect(HE_Button_Script, &QPushButton::clicked, this, [this] { HE_Button_ScriptClick(); });

  // Before the database list has arrived the first three steps wait.
  for (QGroupBox* g : {HE_GroupBox_1st, HE_GroupBox_2nd, HE_GroupBox_3rd}) g->setEnabled(Lists && Lists->G_Hist_Lists_Loaded);
  // The reset also supplies the initial state, so it has to run after all the controls it touches
  // exist.
  Clear_Screen_HE();
  Clear_HE_Script();
  HE_RzPanel_Script->hide();
}


// ------------------------------------------------------------ helpers

QString TKavoHistoryExport::MonitoredSystem() const {
  auto* l = F.Main_Panel_System;
  return l ? l->text().trimmed() : QString();
}

QString TKavoHistoryExport::ExportFolder() const {
  return F.G_Export_Path.isEmpty() ? F.Folders.Desktop : F.G_Export_Path;
}

// Joins the date of one picker and the time of the other through text, for example 2024/03/05 and
// 14:07:09 to "2024/03/05 14:07:09". The text has no milliseconds, so they are dropped. A result
// that cannot be converted is replaced by this PC's current time.
QDateTime TKavoHistoryExport::PickerTime(QDateTimeEdit* date, QDateTimeEdit* time) const {
  const QString t = date->date().toString("yyyy/MM/dd") + " " + time->time().toString("hh:mm:ss");
  const QDateTime dt = LB_ConvertDateTime(t);
  return dt.isValid() ? dt : QDateTime::currentDateTime();
}

void TKavoHistoryExport::Status(const QString& text, bool red) {
  Red(HE_Panel_Status, red);
  HE_Panel_Status->setText(text);
}

// Avoids repainting an unchanged message. The comparison ignores case, and on a match the colour
// stays as it is too, so a red message with the same text remains red.
void TKavoHistoryExport::StatusIfChanged(const QString& text) {
  if (HE_Panel_Status->text().compare(text, Qt::CaseInsensitive) != 0) Status(text, false);
}

void TKavoHistoryExport::SetInfo(const QString& text) {
  // The info panel may not exist, in which case the text is dropped.
  if (Main_RzPanel_ExportInfo) Main_RzPanel_ExportInfo->setText(text);
}

// Row i of the list stands for entry i of the kind's table, and SetFlagsFrom depends on that.
// Refilling ticks everything, so earlier choices in this list are lost.
void TKavoHistoryExport::FillItems(QListWidget* list, KavoHeKind kind) {
  list->clear();
  for (const HE_Items_Array_def& c : KavoHeTable(kind)) {
    auto* it = new QListWidgetItem(c.Raw, list);
    it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
    it->setCheckState(Qt::Checked);
  }
}

// Writes the ticks back into the shared table by row number. The list must have been filled for
// the same kind, or the flags would land on other items; sorting or filtering its rows would break
// this as well.
void TKavoHistoryExport::SetFlagsFrom(QListWidget* list, KavoHeKind kind) {
  std::vector<HE_Items_Array_def>& t = KavoHeTable(kind);
  for (size_t i = 0; i < t.size(); ++i) {
    QListWidgetItem* it = list->item(int(i));
    // A table entry without a row counts as chosen, so an empty list means that every item is
    // exported.
    t[i].Export = !it || it->checkState() == Qt::Checked;
  }
}

// Shows how far the given record time lies between start and stop. With a span of 10:00 to 12:00,
// 7200 seconds, a record of 10:30 gives 1800 * 1000 / 7200 = 250 of the bar's 1000.
void TKavoHistoryExport::Progress(const QByteArray& stamp) {
  QDateTime at;
  // A stamp that cannot be converted leaves both the bar and the row count as they were.
  if (!LB_BBDateTimeToTDateTime(stamp, &at)) return;
  // At least one second, because equal start and stop times would otherwise divide by zero below.
  const qint64 span = std::max<qint64>(1, Ctrl_HE.Hist_Start.secsTo(Ctrl_HE.Hist_Stop));
  // A record before the start counts as nothing done and one after the stop as the full span, so
  // the bar stays within its range.
  const qint64 done = std::clamp<qint64>(Ctrl_HE.Hist_Start.secsTo(at), 0, span);
  HE_ProgressBar->setValue(int(done * 1000 / span));
  HE_Label_Rows->setText(QString("Rows written: %1").arg(G_Export_File.Rows));
}

QString TKavoHistoryExport::DefaultSuffixOf(const QString& filter) {
  // "HTML files (*.html)" -> "html": the first pattern's extension.
  const int open = filter.indexOf("(*.");
  // Without a pattern of the form "(*.ext" there is nothing to derive, and txt is used.
  if (open < 0) return "txt";
  QString ext = filter.mid(open + 3);
  // A blank, a closing bracket or a semicolon ends the first extension: "Text (*.txt *.log)"
  // leaves "txt *.log)" after the opening, which is cut to "txt".
  const int end = ext.indexOf(QRegularExpression("[ );]"));
  if (end >= 0) ext = ext.left(end);
  // "All files (*.*)" leaves only the star, which is no usable extension, so it becomes txt as
  // well.
  return ext.isEmpty() || ext.contains('*') ? QString("txt") : ext;
}

// Sets the dialog up so that a name typed without an extension gets that of the selected filter.
// With several filters the first one supplies the initial suffix, and each later choice replaces
// it.
void TKavoHistoryExport::PrepareSaveDialog(QFileDialog& d, const QString& filter) {
  d.setAcceptMode(QFileDialog::AcceptSave);
  d.setNameFilter(filter);
  d.setDefaultSuffix(DefaultSuffixOf(filter));
  QFileDialog* dialog = &d;
  // The dialog is also the context object of the connection, so the captured pointer is not used
  // after the dialog is gone.
  QObject::connect(dialog, &QFileDialog::filterSelected, dialog,
                   [dialog](const QString& chosen) { dialog->setDefaultSuffix(DefaultSuffixOf(chosen)); });
}

// ------------------------------------------------------------ the tab

void TKavoHistoryExport::HE_RzCheckBox_SetLimitsClick() {
  if (HE_RzCheckBox_SetLimits->isChecked()) {
    HE_GroupBox_Limits->show();
    return;
  }
  // Before the group is hidden its limits are lifted, since hidden controls keep their values and
  // are still read. The handlers are called by hand because setChecked does not emit clicked.
  HE_CheckBox_AllDays->setChecked(true);
  HE_CheckBox_AllDaysClick();
  HE_CheckBox_AllTimes->setChecked(true);
  HE_CheckBox_AllTimesClick();
  HE_GroupBox_Limits->hide();
}

void TKavoHistoryExport::HE_CheckBox_AllDaysClick() {
  const bool all = HE_CheckBox_AllDays->isChecked();
  for (QCheckBox* d : HE_CheckBox_Day) {
    // Turning All Days off changes no day; the seven boxes stay ticked and can now be unticked one
    // by one.
    if (all) d->setChecked(true);
    d->setEnabled(!all);
  }
}

void TKavoHistoryExport::HE_CheckBox_AllTimesClick() {
  const bool all = HE_CheckBox_AllTimes->isChecked();
  if (all) {
    // All times is expressed as 00:00 to 00:00, so no earlier limit stays behind in the disabled
    // pickers.
    HE_DateTimePicker_LimitStart->setTime(QTime(0, 0));
    HE_DateTimePicker_LimitStop->setTime(QTime(0, 0));
  }
  for (QWidget* w : std::initializer_list<QWidget*>{HE_DateTimePicker_LimitStart, HE_DateTimePicker_LimitStop,
                                                    HE_Label_OnlyFrom, HE_Label_Until})
    w->setEnabled(!all);
  if (all) HE_Label_Warning->hide();
  else HE_DateTimePicker_LimitChange();
}

// Shows the warning when the stop is not later than the start, equal times included, unless All
// Times is on. The times are rebuilt from hours, minutes and seconds because the pickers can hold
// milliseconds they do not show: 08:00:00.100 and 08:00:00.900 count as equal.
void TKavoHistoryExport::HE_DateTimePicker_LimitChange() {
  const QTime a = HE_DateTimePicker_LimitStart->time(), b = HE_DateTimePicker_LimitStop->time();
  HE_Label_Warning->setVisible(!HE_CheckBox_AllTimes->isChecked() && QTime(a.hour(), a.minute(), a.second()) >=
                                                                         QTime(b.hour(), b.minute(), b.second()));
}

// Choosing one process forces All CPUs and locks the CPU controls. Going back to all processes
// unlocks the box only; All CPUs is still ticked, so the spin edit rightly stays disabled.
void TKavoHistoryExport::HE_CheckBox_AllProcessClick() {
  const bool all = HE_CheckBox_AllProcess->isChecked();
  HE_RzComboBox_Name->setEnabled(!all);
  if (!all) {
    HE_CheckBox_AllCPU->setChecked(true);
    HE_CheckBox_AllCPU->setEnabled(false);
    HE_RzSpinEdit_ExportCPU->setEnabled(false);
  } else {
    HE_CheckBox_AllCPU->setEnabled(true);
  }
}

void TKavoHistoryExport::HE_RzComboBox_ExportdbChange() {
  const QString t = HE_RzComboBox_Exportdb->currentText();
  // The database is the last character of the entry: one ending in "D2" gives '2'. The test is
  // needed because an empty box, as before the list arrives, has no last character.
  if (!t.isEmpty()) Ctrl_HE.Hist_DB = t.back();
}

void TKavoHistoryExport::HE_RadioButton_TypeClick() {
  const int t = HE_TypeGroup->checkedId();
  if (t < 0) return;
  // Everything is shown first and then hidden as the type requires, so the result does not depend
  // on the type chosen before.
  HE_GroupBox_4th->show();
  HE_GroupBox_CPU->show();
  HE_GroupBox_Process->show();
  // Choosing a single process under an earlier type may have locked this box, and the CPU types
  // hide the process group that could unlock it.
  HE_CheckBox_AllCPU->setEnabled(true);
  HE_RzButton_Export->setEnabled(true);
  HE_RzCheckBox_SetItemsLimit->show();
  const KavoHeKind kind = KavoHeKind(t);
  if (kind == KavoHeKind::CPU || kind == KavoHeKind::OssCPU) HE_GroupBox_Process->hide();
  if (kind == KavoHeKind::System) HE_GroupBox_4th->hide();
  HE_GroupBox_Items->setTitle(KavoHeKindOf(kind).ItemsCaption);
  // The list is rebuilt even when the same type is clicked again, which ticks all its items.
  FillItems(HE_RzCheckList_Items, kind);
}

// Collects the choices in numbered steps and starts the export last. A missing type or process
// name ends the method before the state changes, so no export counts as started, though the limit
// times may already have been adjusted.
void TKavoHistoryExport::HE_RzButton_ExportClick() {
  // 1.
  const QTime a = HE_DateTimePicker_LimitStart->time(), b = HE_DateTimePicker_LimitStop->time();
  // Carries out what the warning announces: 22:00 to 06:00 becomes 22:00 to 00:00. The pair 00:00
  // to 00:00 of All Times passes through unchanged.
  if (QTime(a.hour(), a.minute(), a.second()) >= QTime(b.hour(), b.minute(), b.second()))
    HE_DateTimePicker_LimitStop->setTime(QTime(0, 0));
  // 2.
  const QString db = HE_RzComboBox_Exportdb->currentText();
  // An entry whose last character but one is 'D', such as one ending in "D2", allows no time
  // limits, so both go back to midnight; the chosen days are kept. The size test protects the
  // index.
  if (db.size() >= 2 && db[db.size() - 2] == 'D') {
    HE_CheckBox_AllTimes->setChecked(true);
    HE_CheckBox_AllTimesClick();
  }
  // 3.
  G_Export_File.Html = HE_RzRadioButton_HTML->isChecked();
  G_Export_File.Rated = HE_CheckBox_ExportRated->isChecked();
  // 4.
  Ctrl_HE.Hist_Start = PickerTime(HE_DateTimePicker_ExportStartDate, HE_DateTimePicker_ExportStartTime);
  // Progress measures against this same start and stop, so both must be set before records arrive.
  Ctrl_HE.Hist_Stop = PickerTime(HE_DateTimePicker_ExportStopDate, HE_DateTimePicker_ExportStopTime);
  // 5.
  const int t = HE_TypeGroup->checkedId();
  if (t < 0) return;
  const KavoHeKind kind = KavoHeKind(t);
  // The process name matters for these two types alone; for the others the box may be hidden and
  // its text is ignored.
  if (kind == KavoHeKind::Process || kind == KavoHeKind::OssNs) {
    const QString name = HE_RzComboBox_Name->currentText().trimmed();
    if (!HE_CheckBox_AllProcess->isChecked()) {
      if (name.isEmpty()) return;
      F.UT_Save_Item_NoWild(HE_RzComboBox_Name, true);
    }
  }
  // 6.
  SetFlagsFrom(HE_RzCheckList_Items, kind);
  // State 1 marks an export under way and 2 the idle page. Ctrl_HE and the form's "HE" slot hold
  // the state separately and have to be changed together.
  Ctrl_HE.State = 1;
  F.CtrlOf("HE").State = 1;
  if (QWidget* tab = qobject_cast<QWidget*>(F.FindControl("History_TabSheet_Export")))
    tab->setProperty("kavoCaption", "*Export Data");
  // Blocks a second start with the same shared settings; Clear_Screen_HE enables the button again.
  HE_RzButton_Export->setEnabled(false);
  // 7.
  UT_Export_HE(kind);
}

void TKavoHistoryExport::HE_Button_ClearClick() {
  F.Session().MsgCtrl().UT_MsgCtrl_Delete(Ctrl_HE.Req_Id);
  Clear_Screen_HE();
}

void TKavoHistoryExport::HE_Button_CancelClick() {
  // Only a running export is stopped here; the choices on the page are not reset by this method,
  // as Clear would do. The caption loses its star in either case.
  if (Running()) StopExport(true);
  if (QWidget* tab = qobject_cast<QWidget*>(F.FindControl("History_TabSheet_Export")))
    tab->setProperty("kavoCaption", "Export Data");
}

// Brings the page back to its defaults, at creation, on Clear and through the screen's clear hook.
// The order matters: the request goes first, and the open file is dealt with last, so that its
// message is not wiped by the status reset.
void TKavoHistoryExport::Clear_Screen_HE() {
  // 1.
  F.Session().MsgCtrl().UT_MsgCtrl_Delete(Ctrl_HE.Req_Id);
  F.CtrlOf("HE").Id.clear();
  // 2.
  const QDateTime now = QDateTime::fromMSecsSinceEpoch(F.Session().UT_TandemTime());
  for (QDateTimeEdit* p : {HE_DateTimePicker_ExportStartDate, HE_DateTimePicker_ExportStartTime,
                           HE_DateTimePicker_ExportStopDate, HE_DateTimePicker_ExportStopTime})
    p->setDateTime(now);
  // 3.
  {
    // Without the blocker the new index would run HE_RzComboBox_ExportdbChange; Hist_DB is set
    // explicitly in step 5 instead.
    QSignalBlocker block(HE_RzComboBox_Exportdb);
    HE_RzComboBox_Exportdb->setCurrentIndex(HE_RzComboBox_Exportdb->count() > 0 ? 0 : -1);
  }
  HE_RzCheckBox_SetLimits->setChecked(false);
  // The handler does the real work here: it lifts the day and time limits and hides their group.
  HE_RzCheckBox_SetLimitsClick();
  HE_RzCheckBox_GMT->setChecked(false);
  // With no type chosen checkedId() is -1, and a click on Export then returns without starting
  // anything, although the button is enabled.
  UncheckAll(HE_TypeGroup);
  HE_CheckBox_ExportRated->setChecked(true);
  HE_RzSpinEdit_ExportCPU->setValue(0);
  HE_CheckBox_AllCPU->setChecked(true);
  HE_CheckBox_AllCPU->setEnabled(true);
  HE_RzSpinEdit_ExportCPU->setEnabled(false);
  HE_RzComboBox_Name->setEditText(QString());
  HE_CheckBox_AllProcess->setChecked(true);
  HE_RzComboBox_Name->setEnabled(false);
  HE_RzRadioButton_TabDelimited->setChecked(true);
  HE_GroupBox_4th->hide();
  HE_RzCheckBox_SetItemsLimit->setChecked(false);
  HE_RzCheckBox_SetItemsLimit->hide();
  HE_GroupBox_Items->hide();
  HE_RzCheckList_Items->clear();
  HE_RzButton_Export->setEnabled(true);
  HE_Button_Cancel->hide();
  HE_ProgressBar->hide();
  HE_Label_Rows->hide();
  // 4.
  Status(QString(), false);
  HE_Panel_Status->setToolTip(kStatusHint);
  HE_Panel_Out->setAutoFillBackground(false);
  HE_Panel_Out->setPalette(QPalette());
  if (QWidget* tab = qobject_cast<QWidget*>(F.FindControl("History_TabSheet_Export")))
    tab->setProperty("kavoCaption", "Export Data");
  // 5.
  Ctrl_HE.State = 2;
  F.CtrlOf("HE").State = 2;
  Ctrl_HE.Hist_DB = '1';
  Ctrl_HE.CPU_Nbr = 16;
  Ctrl_HE.Proc_Name = "*";
  Ctrl_HE.Hist_Start = Ctrl_HE.Hist_Stop = now;
  // 6. The export under way goes; its temporary file with it.
  const QString name = G_Export_File.FileName;
  // The name was copied just above because it is cleared in this block, while the script's failure
  // message below still needs it.
  if (G_Export_File.Open) {
    G_Export_File.Abandon();
    G_Export_File.FileName.clear();
    G_Export_File.Html = G_Export_File.Rated = false;
    // This replaces the empty status set in step 4, so the user sees that the clear stopped an
    // export.
    Status(kStopped, true);
  }
  if (script_export_) ScriptExportCutOff(name, "the export was cleared");
}

// ------------------------------------------------------------ hooks

void TKavoHistoryExport::Enter(int) {}

// Runs ahead of the general clear. ScriptExportCutOff resets script_export_, so the
// Clear_Screen_HE that follows does not report the same failure again with a different reason.
void TKavoHistoryExport::SystemChanged() {
  // A command-line script's export cut off by a change of system: the
  // export is abandoned (the screens' clear that follows removes nothing
  // more) and the client ends with the reason, instead of waiting for ever.
  if (!script_export_ || F.G_Script_Name.isEmpty() || !Running()) return;
  const QString name = G_Export_File.FileName;
  F.Session().MsgCtrl().UT_MsgCtrl_Delete(Ctrl_HE.Req_Id);
  // With the id emptied, the delete call in the following clear no longer refers to this request.
  Ctrl_HE.Req_Id.clear();
  F.CtrlOf("HE").Id.clear();
  G_Export_File.Abandon();
  ScriptExportCutOff(name, "the monitored system changed during the export", 5);
}

// Reports a script's export that was cut off. A script run from the page gets the failure texts
// only; one from the command line also goes to CommandLineFailure with the given status.
void TKavoHistoryExport::ScriptExportCutOff(const QString& name, const QString& why, int status) {
  HE_RzPanel_Info->setText("Export Failed");
  SetInfo("Export Failed");
  // The flag is dropped before the client is told to end, so a clear during shutdown cannot come
  // back here.
  script_export_ = false;
  // A command-line script's export that cannot end any more ends the
  // client with the reason, instead of leaving it open for ever.
  if (F.G_Script_Name.isEmpty()) return;
  // The text reads, for example, "Script nightly: the export was cleared; cpu.txt was not
  // written"; without a file name "the export" takes its place.
  CommandLineFailure("Script " + F.G_Script_Name + ": " + why + "; " +
                         (name.isEmpty() ? QString("the export") : name) + " was not written",
                     status);
}

void TKavoHistoryExport::Clear(const QString& code, const QStringList&) {
  if (code == "HE") Clear_Screen_HE();
}

void TKavoHistoryExport::DrillDown(const QString& member, const QStringList& args) {
  // value(0) yields an empty string when no argument was passed, where an index would fail.
  if (member == "Run_Script") Run_Script(args.value(0));
}

TKavoHistoryExport* KavoHistoryExport_Install(TForm_KAVO& f, TKavoHistLists* lists) {
  // The form is the parent and so owns the page. The command and the hook below keep the bare
  // pointer, so neither may be called once the page is gone.
  auto* e = new TKavoHistoryExport(f, lists, &f);
  e->CreateControls();
  f.RegisterControl(e);
  f.InstallScreen("HistoryExport", e);
  // The hook: "exportfile <path>" answers the page's next save dialogs with
  // path (a test drives the page's exports without the dialog).
  KavoAutomation::AddCommand("exportfile", [e](const QStringList& a, QString* answer) {
    // Item 0 is the command word itself. Joining the rest restores a path with blanks: "/tmp/my"
    // and "out.txt" become "/tmp/my out.txt".
    const QString path = a.mid(1).join(' ');
    // The answer stays in force for later saves too, until another exportfile command replaces it.
    e->SaveFileName = [path](const QString&, const QString&, const QString&, const QString&) { return path; };
    *answer = "ok";
  });
  if (lists) {
    // The history lists enable the first three steps and fill both database
    // boxes; a change of system disables the steps again.
    auto previous = lists->LoadedChanged;
    // The hook holds a single function, so the one already installed is kept and called first;
    // overwriting it would cut off its owner.
    lists->LoadedChanged = [e, previous](bool on) {
      if (previous) previous(on);
      for (QGroupBox* g : {e->HE_GroupBox_1st, e->HE_GroupBox_2nd, e->HE_GroupBox_3rd}) g->setEnabled(on);
      // The script buttons are set when the lists have arrived, not when they are withdrawn.
      if (on) e->Set_Script_Buttons();
    };
  }
  return e;
}

