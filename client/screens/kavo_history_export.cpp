#include "client/screens/kavo_history_export.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QDir>
#include <QFileDialog>
#include <QFrame>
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
#include <algorithm>
#include <cstdio>

#include "client/main/kavo_automation.h"
#include "client/main/kavo_form.h"
#include "client/net/kavo_lib.h"
#include "client/net/kavo_msgctrl.h"
#include "client/net/kavo_wire.h"
#include "client/screens/kavo_history.h"

namespace {

const char kStatusHint[] = "This section will display detail about any error that occurs";
const char kStopped[] = " Error occured - Export stopped prematurely";
const char kScriptSet[] = "Set by Current Monitored System";
const char* const kDayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

void Red(QWidget* w, bool red) {
  QPalette pal = w->palette();
  pal.setColor(QPalette::WindowText, red ? QColor(Qt::red) : QPalette().color(QPalette::WindowText));
  w->setPalette(pal);
  w->setProperty("kavoRed", red);
}

void Check(QListWidget* list, int i, bool on) {
  if (QListWidgetItem* it = list->item(i)) it->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

void CheckAll(QListWidget* list) {
  for (int i = 0; i < list->count(); ++i) Check(list, i, true);
}

// Radio buttons of a group all unchecked.
void UncheckAll(QButtonGroup* g) {
  g->setExclusive(false);
  for (QAbstractButton* b : g->buttons()) {
    QSignalBlocker block(b);
    b->setChecked(false);
  }
  g->setExclusive(true);
}

}  // namespace

TKavoHistoryExport::TKavoHistoryExport(TForm_KAVO& form, TKavoHistLists* lists, QObject* parent)
    : QObject(parent), F(form), Lists(lists) {
  setObjectName("KavoHistoryExport");
  if (G_Items_HE_CPU.empty()) UT_Init_G_Items_HE();
  EndClient = [](int status) { QCoreApplication::exit(status); };
}

// ------------------------------------------------------------ controls

void TKavoHistoryExport::CreateControls() {
  QWidget* page = F.GridHost("History_TabSheet_Export");
  if (!page) page = &F;
  Page = page;
  auto place = [this](QWidget* w, const QString& name, int l, int t, int wd, int h) {
    w->setObjectName(name);
    w->setGeometry(l, t, wd, h);
    if (auto* old = qobject_cast<QWidget*>(F.FindControl(name)); old && old != w) old->hide();
    F.RegisterControl(w);
    return w;
  };
  auto group = [&](QWidget* parent, const QString& name, const QString& title, int l, int t, int w, int h) {
    auto* g = new QGroupBox(title, parent);
    place(g, name, l, t, w, h);
    return g;
  };
  auto check = [&](QWidget* parent, const QString& name, const QString& text, int l, int t, int w) {
    auto* c = new QCheckBox(text, parent);
    place(c, name, l, t, w, 20);
    return c;
  };
  auto radio = [&](QWidget* parent, const QString& name, const QString& text, int l, int t, int w) {
    auto* r = new QRadioButton(text, parent);
    place(r, name, l, t, w, 20);
    return r;
  };
  auto button = [&](QWidget* parent, const QString& name, const QString& text, int l, int t, int w) {
    auto* b = new QPushButton(text, parent);
    place(b, name, l, t, w, 24);
    return b;
  };
  auto label = [&](QWidget* parent, const QString& name, const QString& text, int l, int t, int w) {
    auto* b = new QLabel(text, parent);
    b->setTextFormat(Qt::PlainText);
    place(b, name, l, t, w, 20);
    return b;
  };
  auto picker = [&](QWidget* parent, const QString& name, const char* format, int l, int t, int w) {
    auto* p = new QDateTimeEdit(QDateTime::currentDateTime(), parent);
    p->setDisplayFormat(format);
    place(p, name, l, t, w, 22);
    return p;
  };

  // 1st.
  HE_GroupBox_1st = group(page, "HE_GroupBox_1st", "1st select date and times and output format", 4, 4, 384, 150);
  label(HE_GroupBox_1st, "HE_Label_Start", "Specify Start Date/Time", 8, 18, 160);
  HE_DateTimePicker_ExportStartDate = picker(HE_GroupBox_1st, "HE_DateTimePicker_ExportStartDate", "yyyy/MM/dd", 8, 38, 100);
  HE_DateTimePicker_ExportStartTime = picker(HE_GroupBox_1st, "HE_DateTimePicker_ExportStartTime", "HH:mm:ss", 112, 38, 80);
  HE_Button_ExportStartNow = button(HE_GroupBox_1st, "HE_Button_ExportStartNow", "Now", 196, 37, 40);
  label(HE_GroupBox_1st, "HE_Label_Stop", "Specify Stop Date/Time", 8, 62, 160);
  HE_DateTimePicker_ExportStopDate = picker(HE_GroupBox_1st, "HE_DateTimePicker_ExportStopDate", "yyyy/MM/dd", 8, 82, 100);
  HE_DateTimePicker_ExportStopTime = picker(HE_GroupBox_1st, "HE_DateTimePicker_ExportStopTime", "HH:mm:ss", 112, 82, 80);
  HE_Button_ExportStopNow = button(HE_GroupBox_1st, "HE_Button_ExportStopNow", "Now", 196, 81, 40);
  HE_RzCheckBox_SetLimits = check(HE_GroupBox_1st, "HE_RzCheckBox_SetLimits",
                                  "Limit Days and Times within Selected Start and Stop times", 8, 106, 374);
  HE_RzCheckBox_GMT = check(HE_GroupBox_1st, "HE_RzCheckBox_GMT", "Report records in GMT Time", 8, 126, 200);
  HE_RzRadioButton_TabDelimited = radio(HE_GroupBox_1st, "HE_RzRadioButton_TabDelimited", "Tab-Delimited", 250, 30, 120);
  HE_RzRadioButton_HTML = radio(HE_GroupBox_1st, "HE_RzRadioButton_HTML", "HTML", 250, 52, 120);

  HE_GroupBox_Limits = group(page, "HE_GroupBox_Limits", "Select Limited Days and Times (optional)", 4, 158, 380, 96);
  for (int d = 0; d < 7; ++d)
    HE_CheckBox_Day[size_t(d)] =
        check(HE_GroupBox_Limits, QString("HE_CheckBox_") + kDayNames[d], kDayNames[d], 8 + ((d + 6) % 7) * 50, 18, 48);
  HE_CheckBox_AllDays = check(HE_GroupBox_Limits, "HE_CheckBox_AllDays", "All Days", 8, 40, 90);
  HE_Label_OnlyFrom = label(HE_GroupBox_Limits, "HE_Label_OnlyFrom", "Only from", 100, 40, 60);
  HE_DateTimePicker_LimitStart = picker(HE_GroupBox_Limits, "HE_DateTimePicker_LimitStart", "HH:mm:ss", 160, 40, 80);
  HE_Label_Until = label(HE_GroupBox_Limits, "HE_Label_Until", "Until", 246, 40, 40);
  HE_DateTimePicker_LimitStop = picker(HE_GroupBox_Limits, "HE_DateTimePicker_LimitStop", "HH:mm:ss", 286, 40, 80);
  HE_CheckBox_AllTimes = check(HE_GroupBox_Limits, "HE_CheckBox_AllTimes", "All Times", 8, 64, 90);
  HE_Label_Warning = label(HE_GroupBox_Limits, "HE_Label_Warning", "Warning: Stop before Start - Stop will be midnight",
                           100, 64, 270);
  Red(HE_Label_Warning, true);

  // 2nd.
  HE_GroupBox_2nd = group(page, "HE_GroupBox_2nd", "2nd select database", 392, 4, 374, 50);
  label(HE_GroupBox_2nd, "HE_Label_Exportdb", "Specify Database to View", 8, 18, 170);
  HE_RzComboBox_Exportdb = new QComboBox(HE_GroupBox_2nd);
  place(HE_RzComboBox_Exportdb, "HE_RzComboBox_Exportdb", 182, 18, 184, 22);

  // 3rd.
  HE_GroupBox_3rd = group(page, "HE_GroupBox_3rd", "3rd select type of data to export", 392, 58, 374, 70);
  HE_TypeGroup = new QButtonGroup(this);
  const char* const types[5] = {"CPU", "OSS CPU", "Process", "OSS Name Server", "System"};
  const char* const typeNames[5] = {"HE_RadioButton_Cpu", "HE_RadioButton_OssCpu", "HE_RadioButton_Process",
                                    "HE_RadioButton_OssNs", "HE_RadioButton_System"};
  // Three on the first line, two on the second, each as wide as its caption.
  for (int i = 0, x = 8; i < 5; ++i) {
    if (i == 3) x = 8;
    HE_Type[size_t(i)] = radio(HE_GroupBox_3rd, typeNames[i], types[i], x, 20 + (i / 3) * 22, 120);
    const int w = std::max(60, HE_Type[size_t(i)]->sizeHint().width());
    HE_Type[size_t(i)]->resize(w, HE_Type[size_t(i)]->height());
    x += w + 12;
    HE_TypeGroup->addButton(HE_Type[size_t(i)], i);
  }

  // 4th.
  HE_GroupBox_4th = group(page, "HE_GroupBox_4th", "4th select filtering criteria", 392, 132, 374, 122);
  HE_GroupBox_CPU = group(HE_GroupBox_4th, "HE_GroupBox_CPU", "CPU", 6, 16, 140, 70);
  HE_CheckBox_AllCPU = check(HE_GroupBox_CPU, "HE_CheckBox_AllCPU", "All CPUs", 6, 18, 100);
  HE_RzSpinEdit_ExportCPU = new QSpinBox(HE_GroupBox_CPU);
  HE_RzSpinEdit_ExportCPU->setRange(0, 15);
  place(HE_RzSpinEdit_ExportCPU, "HE_RzSpinEdit_ExportCPU", 6, 40, 60, 22);
  HE_GroupBox_Process = group(HE_GroupBox_4th, "HE_GroupBox_Process", "Process", 150, 16, 144, 70);
  HE_CheckBox_AllProcess = check(HE_GroupBox_Process, "HE_CheckBox_AllProcess", "All Processes", 6, 18, 120);
  HE_RzComboBox_Name = new QComboBox(HE_GroupBox_Process);
  HE_RzComboBox_Name->setEditable(true);
  place(HE_RzComboBox_Name, "HE_RzComboBox_Name", 6, 40, 130, 22);
  HE_CheckBox_ExportRated = check(HE_GroupBox_4th, "HE_CheckBox_ExportRated", "Rated Values", 6, 94, 120);

  HE_RzCheckBox_SetItemsLimit =
      check(page, "HE_RzCheckBox_SetItemsLimit", "Limit Record Items to be Exported", 696, 4, 240);
  HE_GroupBox_Items = group(page, "HE_GroupBox_Items", "Select Record Items to Export", 696, 26, 240, 228);
  HE_RzCheckList_Items = new QListWidget(HE_GroupBox_Items);
  place(HE_RzCheckList_Items, "HE_RzCheckList_Items", 6, 18, 228, 174);
  HE_RzButton_ExportAll = button(HE_GroupBox_Items, "HE_RzButton_ExportAll", "Export All", 6, 196, 90);

  HE_RzButton_Export = button(page, "HE_RzButton_Export", "Export Data ...", 4, 262, 110);
  HE_Button_Clear = button(page, "HE_Button_Clear", "Clear", 118, 262, 60);
  HE_Button_Cancel = button(page, "HE_Button_Cancel", "Cancel", 182, 262, 60);
  HE_Button_Cancel->setToolTip("Stop the export under way; no file is written");
  HE_Button_Cancel->hide();
  HE_Button_Script = button(page, "HE_Button_Script", "Create Export Script ...", 246, 262, 170);
  HE_Panel_Out = label(page, "HE_Panel_Out", "", 420, 262, 14);
  HE_Panel_Out->setFrameShape(QFrame::Panel);
  HE_Panel_Status = label(page, "HE_Panel_Status", "", 4, 290, 560);
  HE_Panel_Status->setFrameShape(QFrame::Panel);
  HE_Panel_Status->setFrameShadow(QFrame::Sunken);
  HE_Panel_Status->setToolTip(kStatusHint);
  HE_ProgressBar = new QProgressBar(page);
  HE_ProgressBar->setRange(0, 1000);
  HE_ProgressBar->setTextVisible(false);
  place(HE_ProgressBar, "HE_ProgressBar", 568, 290, 220, 20);
  HE_Label_Rows = label(page, "HE_Label_Rows", "", 792, 290, 140);
  HE_ProgressBar->hide();
  HE_Label_Rows->hide();

  // ---- the script panel
  HE_RzPanel_Script = new QFrame(page);
  HE_RzPanel_Script->setFrameShape(QFrame::Panel);
  HE_RzPanel_Script->setAutoFillBackground(true);
  // Within the page at the first-use size: the definition, then the system
  // and the buttons below it.
  place(HE_RzPanel_Script, "HE_RzPanel_Script", 4, 4, 766, 366);
  QFrame* sp = HE_RzPanel_Script;
  label(sp, "HE_Label_ScriptTitle", "Export Script Creation", 8, 4, 200);
  label(sp, "HE_Label_ScriptNames", "Current Script names", 8, 26, 140);
  HE_RzComboBox_ScriptName = new QComboBox(sp);
  place(HE_RzComboBox_ScriptName, "HE_RzComboBox_ScriptName", 150, 26, 200, 22);
  HE_RzButton_DeleteScript = button(sp, "HE_RzButton_DeleteScript", "Delete Selected Script", 356, 25, 150);
  label(sp, "HE_Label_SaveScript", "Name of Script to save", 8, 52, 140);
  HE_Edit_Save_Script = new QLineEdit(sp);
  place(HE_Edit_Save_Script, "HE_Edit_Save_Script", 150, 52, 200, 22);
  HE_RzButton_SaveScript = button(sp, "HE_RzButton_SaveScript", "Save Script", 356, 51, 90);
  HE_RzButton_Clear = button(sp, "HE_RzButton_Clear", "Clear", 450, 51, 56);
  HE_RzButton_Exit = button(sp, "HE_RzButton_Exit", "X", 738, 2, 24);
  HE_RzButton_Close = button(sp, "HE_RzButton_Close", "Close", 686, 334, 70);
  QGroupBox* def = group(sp, "HE_GroupBox_ScriptDefinition", "Script Definition", 4, 80, 758, 186);
  label(def, "HE_Label_OutputName", "Export File Name (including Directory)", 8, 16, 230);
  HE_Edit_OutputName = new QLineEdit(def);
  place(HE_Edit_OutputName, "HE_Edit_OutputName", 240, 16, 400, 22);
  HE_RzBmpButton_SetFileName = button(def, "HE_RzBmpButton_SetFileName", "...", 644, 15, 30);
  HE_RzBmpButton_SetFileName->setToolTip("Set Export File directory and name");
  QGroupBox* dates = group(def, "HE_GroupBox_ExportDate", "Export Date", 8, 42, 130, 140);
  HE_DateGroup = new QButtonGroup(this);
  const char* const dateText[6] = {"Today", "Yesterday", "This Week", "Last Week", "This Month", "Last Month"};
  const char* const dateNames[6] = {"HE_RzRadioButton_Today",    "HE_RzRadioButton_Yesterday",
                                    "HE_RzRadioButton_ThisWeek", "HE_RzRadioButton_LastWeek",
                                    "HE_RzRadioButton_ThisMonth", "HE_RzRadioButton_LastMonth"};
  for (int i = 0; i < 6; ++i) {
    HE_Date[size_t(i)] = radio(dates, dateNames[i], dateText[i], 6, 16 + 20 * i, 110);
    HE_DateGroup->addButton(HE_Date[size_t(i)], i);
  }
  HE_GroupBox_Days = group(def, "HE_GroupBox_Days", "Only these days", 142, 42, 90, 140);
  for (int d = 0; d < 7; ++d)
    HE_CheckBox_SDay[size_t(d)] =
        check(HE_GroupBox_Days, QString("HE_CheckBox_S") + kDayNames[d], kDayNames[d], 6, 14 + ((d + 6) % 7) * 17, 70);
  label(def, "HE_Label_StartTime", "Start Time", 236, 46, 70);
  HE_DateTimePicker_Start = new QTimeEdit(def);
  HE_DateTimePicker_Start->setDisplayFormat("HH:mm:ss");
  place(HE_DateTimePicker_Start, "HE_DateTimePicker_Start", 306, 46, 80, 22);
  label(def, "HE_Label_StopTime", "Stop Time", 236, 72, 70);
  HE_DateTimePicker_Stop = new QTimeEdit(def);
  HE_DateTimePicker_Stop->setDisplayFormat("HH:mm:ss");
  place(HE_DateTimePicker_Stop, "HE_DateTimePicker_Stop", 306, 72, 80, 22);
  QGroupBox* settings = group(def, "HE_GroupBox_Settings", "Settings", 236, 98, 150, 84);
  HE_RzCheckBox_UseGMT = check(settings, "HE_RzCheckBox_UseGMT", "GMT Times", 6, 14, 130);
  HE_RzCheckBox_UseRated = check(settings, "HE_RzCheckBox_UseRated", "Rated Values", 6, 32, 130);
  HE_RzRadioButton_STabDelimited = radio(settings, "HE_RzRadioButton_STabDelimited", "Tab-Delimited", 6, 50, 130);
  HE_RzRadioButton_SHTML = radio(settings, "HE_RzRadioButton_SHTML", "HTML Ouptut", 6, 66, 130);
  QGroupBox* stype = group(def, "HE_GroupBox_ScriptType", "Export Data Type", 390, 42, 230, 140);
  HE_STypeGroup = new QButtonGroup(this);
  const char* const stText[5] = {"CPU", "OSS CPU", "OSS Name Server", "Process", "System"};
  const char* const stNames[5] = {"HE_RzRadioButton_TypeCPU", "HE_RzRadioButton_TypeOssCPU",
                                  "HE_RzRadioButton_TypeOssNs", "HE_RzRadioButton_TypeProcess",
                                  "HE_RzRadioButton_TypeSystem"};
  for (int i = 0; i < 5; ++i) {
    HE_SType[size_t(i)] = radio(stype, stNames[i], stText[i], 6, 16 + 20 * i, 140);
    HE_STypeGroup->addButton(HE_SType[size_t(i)], i);
  }
  HE_RzCheckBox_ScriptItemsLimit =
      check(stype, "HE_RzCheckBox_ScriptItemsLimit", "Limit Record Items to be Exported", 6, 118, 220);
  HE_GroupBox_Limits2 = group(def, "HE_GroupBox_DataTypeLimits", "Data Type Limits", 624, 42, 130, 96);
  HE_CheckBox_AllCPUs = check(HE_GroupBox_Limits2, "HE_CheckBox_AllCPUs", "All CPUs", 6, 16, 110);
  HE_RzSpinEdit_CPUNbr = new QSpinBox(HE_GroupBox_Limits2);
  HE_RzSpinEdit_CPUNbr->setRange(0, 15);
  place(HE_RzSpinEdit_CPUNbr, "HE_RzSpinEdit_CPUNbr", 6, 36, 60, 22);
  HE_CheckBox_AllProcesses = check(HE_GroupBox_Limits2, "HE_CheckBox_AllProcesses", "All Processes", 6, 16, 110);
  HE_Edit_ProcessName = new QLineEdit(HE_GroupBox_Limits2);
  place(HE_Edit_ProcessName, "HE_Edit_ProcessName", 6, 36, 110, 22);
  QGroupBox* db = group(sp, "HE_GroupBox_ScriptDB", "Specify Database to View", 310, 270, 220, 60);
  HE_RzComboBox_DB = new QComboBox(db);
  place(HE_RzComboBox_DB, "HE_RzComboBox_DB", 6, 24, 206, 22);
  QGroupBox* sys = group(sp, "HE_GroupBox_ScriptSystem", "System to Export", 4, 270, 300, 60);
  HE_RzPanel_System = label(sys, "HE_RzPanel_System", "", 6, 16, 286);
  HE_RzLabel_System = label(sys, "HE_RzLabel_System", kScriptSet, 6, 36, 286);
  HE_GroupBox_ScriptItems = group(sp, "HE_GroupBox_ScriptItems", "Items to Export", 510, 4, 250, 76);
  HE_RzCheckList_ScriptItems = new QListWidget(HE_GroupBox_ScriptItems);
  place(HE_RzCheckList_ScriptItems, "HE_RzCheckList_ScriptItems", 4, 16, 170, 56);
  HE_RzButton_ScriptExportAll = button(HE_GroupBox_ScriptItems, "HE_RzButton_ScriptExportAll", "Export All", 178, 16, 68);
  HE_RzPanel_InfoDate = label(sp, "HE_RzPanel_InfoDate", "", 8, 336, 160);
  HE_RzPanel_Info = label(sp, "HE_RzPanel_Info", "", 172, 336, 340);
  HE_RzButton_Execute = button(sp, "HE_RzButton_Execute", "Execute Script", 570, 334, 110);
  HE_RzPanel_Script->hide();

  // The main window's export information panel on its script notice.
  Main_RzPanel_ExportInfo = qobject_cast<QLabel*>(F.FindControl("Main_RzPanel_ExportInfo"));
  if (!Main_RzPanel_ExportInfo) {
    QWidget* notice = qobject_cast<QWidget*>(F.FindControl("Main_RzPanel_Script"));
    Main_RzPanel_ExportInfo = new QLabel("Info", notice ? notice : &F);
    Main_RzPanel_ExportInfo->setTextFormat(Qt::PlainText);
    Main_RzPanel_ExportInfo->setObjectName("Main_RzPanel_ExportInfo");
    Main_RzPanel_ExportInfo->setGeometry(4, 34, 270, 20);
    if (!notice) Main_RzPanel_ExportInfo->hide();
    F.RegisterControl(Main_RzPanel_ExportInfo);
  }
  if (auto* notice = qobject_cast<QLabel*>(F.FindControl("Main_RzPanel_Script")))
    if (notice->text().isEmpty()) notice->setText("This KAVO Client will stop as soon as the Script finishes its Export.");

  // The scripts of the settings file.
  if (TKavoIni* ini = F.Ini())
    for (const QString& sec : ini->Sections())
      if (sec.startsWith("Script-", Qt::CaseInsensitive)) HE_RzComboBox_ScriptName->addItem(sec.mid(7));
  HE_RzComboBox_ScriptName->setCurrentIndex(-1);

  // Handlers.
  connect(HE_Button_ExportStartNow, &QPushButton::clicked, this, [this] {
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(F.Session().UT_TandemTime());
    HE_DateTimePicker_ExportStartDate->setDateTime(now);
    HE_DateTimePicker_ExportStartTime->setDateTime(now);
  });
  connect(HE_Button_ExportStopNow, &QPushButton::clicked, this, [this] {
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(F.Session().UT_TandemTime());
    HE_DateTimePicker_ExportStopDate->setDateTime(now);
    HE_DateTimePicker_ExportStopTime->setDateTime(now);
  });
  connect(HE_RzCheckBox_SetLimits, &QCheckBox::clicked, this, [this] { HE_RzCheckBox_SetLimitsClick(); });
  connect(HE_CheckBox_AllDays, &QCheckBox::clicked, this, [this] { HE_CheckBox_AllDaysClick(); });
  connect(HE_CheckBox_AllTimes, &QCheckBox::clicked, this, [this] { HE_CheckBox_AllTimesClick(); });
  connect(HE_DateTimePicker_LimitStart, &QDateTimeEdit::dateTimeChanged, this, [this] { HE_DateTimePicker_LimitChange(); });
  connect(HE_DateTimePicker_LimitStop, &QDateTimeEdit::dateTimeChanged, this, [this] { HE_DateTimePicker_LimitChange(); });
  connect(HE_RzComboBox_Exportdb, &QComboBox::currentIndexChanged, this, [this] { HE_RzComboBox_ExportdbChange(); });
  for (QRadioButton* r : HE_Type) connect(r, &QRadioButton::clicked, this, [this] { HE_RadioButton_TypeClick(); });
  connect(HE_RzCheckBox_SetItemsLimit, &QCheckBox::clicked, this, [this](bool on) {
    HE_GroupBox_Items->setVisible(on);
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
  // The script panel.
  connect(HE_RzButton_Exit, &QPushButton::clicked, HE_RzPanel_Script, &QWidget::hide);
  connect(HE_RzButton_Close, &QPushButton::clicked, HE_RzPanel_Script, &QWidget::hide);
  connect(HE_RzButton_Clear, &QPushButton::clicked, this, [this] { Clear_HE_Script(); });
  connect(HE_RzButton_SaveScript, &QPushButton::clicked, this, [this] {
    if (Save_Script()) HE_RzPanel_Script->hide();
  });
  connect(HE_RzButton_DeleteScript, &QPushButton::clicked, this, [this] { HE_RzButton_DeleteScriptClick(); });
  connect(HE_RzComboBox_ScriptName, &QComboBox::currentIndexChanged, this, [this] { HE_RzComboBox_ScriptNameChange(); });
  for (QRadioButton* r : HE_Date) connect(r, &QRadioButton::clicked, this, [this] { HE_RzRadioButton_TodayClick(); });
  for (QRadioButton* r : HE_SType) connect(r, &QRadioButton::clicked, this, [this] { HE_RzRadioButton_TypeClick(); });
  connect(HE_RzRadioButton_STabDelimited, &QRadioButton::clicked, this, [this] { HE_RzRadioButton_SOutputTypeClick(false); });
  connect(HE_RzRadioButton_SHTML, &QRadioButton::clicked, this, [this] { HE_RzRadioButton_SOutputTypeClick(true); });
  connect(HE_CheckBox_AllCPUs, &QCheckBox::toggled, this, [this](bool on) { HE_RzSpinEdit_CPUNbr->setEnabled(!on); });
  connect(HE_CheckBox_AllProcesses, &QCheckBox::toggled, this, [this](bool on) { HE_Edit_ProcessName->setEnabled(!on); });
  connect(HE_RzCheckBox_ScriptItemsLimit, &QCheckBox::toggled, this, [this](bool on) {
    HE_GroupBox_ScriptItems->setVisible(on);
    if (!on) CheckAll(HE_RzCheckList_ScriptItems);
  });
  connect(HE_RzButton_ScriptExportAll, &QPushButton::clicked, this, [this] { CheckAll(HE_RzCheckList_ScriptItems); });
  connect(HE_RzBmpButton_SetFileName, &QPushButton::clicked, this, [this] { HE_RzBmpButton_SetFileNameClick(); });
  connect(HE_Edit_OutputName, &QLineEdit::textChanged, this, [this] { Set_Script_Buttons(); });
  connect(HE_Edit_Save_Script, &QLineEdit::textChanged, this, [this] { Set_Script_Buttons(); });
  connect(HE_RzButton_Execute, &QPushButton::clicked, this, [this] { HE_RzButton_ExecuteClick(); });

  // Before the database list has arrived the first three steps wait.
  for (QGroupBox* g : {HE_GroupBox_1st, HE_GroupBox_2nd, HE_GroupBox_3rd}) g->setEnabled(Lists && Lists->G_Hist_Lists_Loaded);
  Clear_Screen_HE();
  Clear_HE_Script();
  HE_RzPanel_Script->hide();
}

// ------------------------------------------------------------ helpers

QString TKavoHistoryExport::MonitoredSystem() const {
  auto* l = qobject_cast<QLabel*>(F.FindControl("Main_Panel_System"));
  return l ? l->text().trimmed() : QString();
}

QString TKavoHistoryExport::ExportFolder() const {
  return F.G_Export_Path.isEmpty() ? F.Folders.Desktop : F.G_Export_Path;
}

QDateTime TKavoHistoryExport::PickerTime(QDateTimeEdit* date, QDateTimeEdit* time) const {
  const QString t = date->date().toString("yyyy/MM/dd") + " " + time->time().toString("hh:mm:ss");
  const QDateTime dt = LB_ConvertDateTime(t);
  return dt.isValid() ? dt : QDateTime::currentDateTime();
}

void TKavoHistoryExport::Status(const QString& text, bool red) {
  Red(HE_Panel_Status, red);
  HE_Panel_Status->setText(text);
}

void TKavoHistoryExport::StatusIfChanged(const QString& text) {
  if (HE_Panel_Status->text().compare(text, Qt::CaseInsensitive) != 0) Status(text, false);
}

void TKavoHistoryExport::SetInfo(const QString& text) {
  if (Main_RzPanel_ExportInfo) Main_RzPanel_ExportInfo->setText(text);
}

void TKavoHistoryExport::FillItems(QListWidget* list, KavoHeKind kind) {
  list->clear();
  for (const HE_Items_Array_def& c : KavoHeTable(kind)) {
    auto* it = new QListWidgetItem(c.Raw, list);
    it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
    it->setCheckState(Qt::Checked);
  }
}

void TKavoHistoryExport::SetFlagsFrom(QListWidget* list, KavoHeKind kind) {
  std::vector<HE_Items_Array_def>& t = KavoHeTable(kind);
  for (size_t i = 0; i < t.size(); ++i) {
    QListWidgetItem* it = list->item(int(i));
    t[i].Export = !it || it->checkState() == Qt::Checked;
  }
}

void TKavoHistoryExport::Progress(const QByteArray& stamp) {
  QDateTime at;
  if (!LB_BBDateTimeToTDateTime(stamp, &at)) return;
  const qint64 span = std::max<qint64>(1, Ctrl_HE.Hist_Start.secsTo(Ctrl_HE.Hist_Stop));
  const qint64 done = std::clamp<qint64>(Ctrl_HE.Hist_Start.secsTo(at), 0, span);
  HE_ProgressBar->setValue(int(done * 1000 / span));
  HE_Label_Rows->setText(QString("Rows written: %1").arg(G_Export_File.Rows));
}

QString TKavoHistoryExport::DefaultSuffixOf(const QString& filter) {
  // "HTML files (*.html)" -> "html": the first pattern's extension.
  const int open = filter.indexOf("(*.");
  if (open < 0) return "txt";
  QString ext = filter.mid(open + 3);
  const int end = ext.indexOf(QRegularExpression("[ );]"));
  if (end >= 0) ext = ext.left(end);
  return ext.isEmpty() || ext.contains('*') ? QString("txt") : ext;
}

void TKavoHistoryExport::PrepareSaveDialog(QFileDialog& d, const QString& filter) {
  d.setAcceptMode(QFileDialog::AcceptSave);
  d.setNameFilter(filter);
  d.setDefaultSuffix(DefaultSuffixOf(filter));
  QFileDialog* dialog = &d;
  QObject::connect(dialog, &QFileDialog::filterSelected, dialog,
                   [dialog](const QString& chosen) { dialog->setDefaultSuffix(DefaultSuffixOf(chosen)); });
}

// ------------------------------------------------------------ the tab

void TKavoHistoryExport::HE_RzCheckBox_SetLimitsClick() {
  if (HE_RzCheckBox_SetLimits->isChecked()) {
    HE_GroupBox_Limits->show();
    return;
  }
  HE_CheckBox_AllDays->setChecked(true);
  HE_CheckBox_AllDaysClick();
  HE_CheckBox_AllTimes->setChecked(true);
  HE_CheckBox_AllTimesClick();
  HE_GroupBox_Limits->hide();
}

void TKavoHistoryExport::HE_CheckBox_AllDaysClick() {
  const bool all = HE_CheckBox_AllDays->isChecked();
  for (QCheckBox* d : HE_CheckBox_Day) {
    if (all) d->setChecked(true);
    d->setEnabled(!all);
  }
}

void TKavoHistoryExport::HE_CheckBox_AllTimesClick() {
  const bool all = HE_CheckBox_AllTimes->isChecked();
  if (all) {
    HE_DateTimePicker_LimitStart->setTime(QTime(0, 0));
    HE_DateTimePicker_LimitStop->setTime(QTime(0, 0));
  }
  for (QWidget* w : std::initializer_list<QWidget*>{HE_DateTimePicker_LimitStart, HE_DateTimePicker_LimitStop,
                                                    HE_Label_OnlyFrom, HE_Label_Until})
    w->setEnabled(!all);
  if (all) HE_Label_Warning->hide();
  else HE_DateTimePicker_LimitChange();
}

void TKavoHistoryExport::HE_DateTimePicker_LimitChange() {
  const QTime a = HE_DateTimePicker_LimitStart->time(), b = HE_DateTimePicker_LimitStop->time();
  HE_Label_Warning->setVisible(!HE_CheckBox_AllTimes->isChecked() && QTime(a.hour(), a.minute(), a.second()) >=
                                                                         QTime(b.hour(), b.minute(), b.second()));
}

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
  if (!t.isEmpty()) Ctrl_HE.Hist_DB = t.back();
}

void TKavoHistoryExport::HE_RadioButton_TypeClick() {
  const int t = HE_TypeGroup->checkedId();
  if (t < 0) return;
  HE_GroupBox_4th->show();
  HE_GroupBox_CPU->show();
  HE_GroupBox_Process->show();
  HE_CheckBox_AllCPU->setEnabled(true);
  HE_RzButton_Export->setEnabled(true);
  HE_RzCheckBox_SetItemsLimit->show();
  const KavoHeKind kind = KavoHeKind(t);
  if (kind == KavoHeKind::CPU || kind == KavoHeKind::OssCPU) HE_GroupBox_Process->hide();
  if (kind == KavoHeKind::System) HE_GroupBox_4th->hide();
  HE_GroupBox_Items->setTitle(KavoHeKindOf(kind).ItemsCaption);
  FillItems(HE_RzCheckList_Items, kind);
}

void TKavoHistoryExport::HE_RzButton_ExportClick() {
  // 1.
  const QTime a = HE_DateTimePicker_LimitStart->time(), b = HE_DateTimePicker_LimitStop->time();
  if (QTime(a.hour(), a.minute(), a.second()) >= QTime(b.hour(), b.minute(), b.second()))
    HE_DateTimePicker_LimitStop->setTime(QTime(0, 0));
  // 2.
  const QString db = HE_RzComboBox_Exportdb->currentText();
  if (db.size() >= 2 && db[db.size() - 2] == 'D') {
    HE_CheckBox_AllTimes->setChecked(true);
    HE_CheckBox_AllTimesClick();
  }
  // 3.
  G_Export_File.Html = HE_RzRadioButton_HTML->isChecked();
  G_Export_File.Rated = HE_CheckBox_ExportRated->isChecked();
  // 4.
  Ctrl_HE.Hist_Start = PickerTime(HE_DateTimePicker_ExportStartDate, HE_DateTimePicker_ExportStartTime);
  Ctrl_HE.Hist_Stop = PickerTime(HE_DateTimePicker_ExportStopDate, HE_DateTimePicker_ExportStopTime);
  // 5.
  const int t = HE_TypeGroup->checkedId();
  if (t < 0) return;
  const KavoHeKind kind = KavoHeKind(t);
  if (kind == KavoHeKind::Process || kind == KavoHeKind::OssNs) {
    const QString name = HE_RzComboBox_Name->currentText().trimmed();
    if (!HE_CheckBox_AllProcess->isChecked()) {
      if (name.isEmpty()) return;
      F.UT_Save_Item_NoWild(HE_RzComboBox_Name, true);
    }
  }
  // 6.
  SetFlagsFrom(HE_RzCheckList_Items, kind);
  Ctrl_HE.State = 1;
  F.CtrlOf("HE").State = 1;
  if (QWidget* tab = qobject_cast<QWidget*>(F.FindControl("History_TabSheet_Export")))
    tab->setProperty("kavoCaption", "*Export Data");
  HE_RzButton_Export->setEnabled(false);
  // 7.
  UT_Export_HE(kind);
}

void TKavoHistoryExport::UT_Export_HE(KavoHeKind kind) {
  // 1.
  if (!F.Main_Timer_Socket) return;
  // 2, 3.
  const QString filter = G_Export_File.Html ? "HTML files (*.html)" : "Text files (*.txt)";
  const QString title = "Save to what Tab-separated FileName?";
  const QString suggested = KavoHeKindOf(kind).SuggestedName;
  QString path;
  if (SaveFileName) {
    path = SaveFileName(title, suggested, filter, ExportFolder());
  } else {
    QFileDialog d(&F, title, ExportFolder(), filter);
    PrepareSaveDialog(d, filter);
    d.selectFile(suggested);
    if (d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty()) path = d.selectedFiles().first();
  }
  if (path.isEmpty()) {
    HE_RzButton_Export->setEnabled(true);
    Ctrl_HE.State = 2;
    F.CtrlOf("HE").State = 2;
    if (QWidget* tab = qobject_cast<QWidget*>(F.FindControl("History_TabSheet_Export")))
      tab->setProperty("kavoCaption", "Export Data");
    return;
  }
  // 4. A script's export under way is abandoned.
  if (script_export_) ScriptExportCutOff(G_Export_File.FileName, "an export started from the page took its place");
  file_failed_ = false;
  G_Export_File.System = F.Session().SystemInfo().SysName;
  if (!G_Export_File.Create(path) || !G_Export_File.WriteLine(UT_Export_HE_Header(kind, G_Export_File.Html,
                                                                                   G_Export_File.Rated))) {
    file_failed_ = true;
    G_Export_File.Abandon();
    F.Add_Actions_Trace("History export: cannot write " + path + ": " + G_Export_File.LastError);
  }
  // 5.
  if (Ctrl_HE.Hist_Stop <= Ctrl_HE.Hist_Start) Ctrl_HE.Hist_Stop = Ctrl_HE.Hist_Start.addSecs(1);
  // 6.
  if (kind != KavoHeKind::System) {
    Ctrl_HE.CPU_Nbr = HE_CheckBox_AllCPU->isChecked() ? 16 : HE_RzSpinEdit_ExportCPU->value();
    if (kind == KavoHeKind::Process || kind == KavoHeKind::OssNs)
      Ctrl_HE.Proc_Name = HE_CheckBox_AllProcess->isChecked() ? QString("*") : HE_RzComboBox_Name->currentText().trimmed();
  }
  // 7.
  HE_ProgressBar->setValue(0);
  HE_ProgressBar->show();
  HE_Label_Rows->setText("Rows written: 0");
  HE_Label_Rows->show();
  HE_Button_Cancel->show();
  Request_HE(kind, false);
}

void TKavoHistoryExport::Request_HE(KavoHeKind kind, bool script) {
  TKavoMsgCtrl& mc = F.Session().MsgCtrl();
  mc.UT_MsgCtrl_Delete(Ctrl_HE.Req_Id);
  QObject* out = script ? F.FindControl("Nil_Panel_Out") : HE_Panel_Out;
  QObject* status = script ? F.FindControl("Nil_Panel_Status") : HE_Panel_Status;
  Ctrl_HE.Req_Id = mc.UT_MsgCtrl_Add(out, status, false, 0, false, [this, kind, script](const QByteArray& r) {
    Process_HE(kind, script, r);
  });
  F.CtrlOf("HE").Id = Ctrl_HE.Req_Id;
  const QChar db = Ctrl_HE.Hist_DB;
  mc.UT_MsgCtrl_Send_Msg(KavoHeRequest(kind, Ctrl_HE.Req_Id, Ctrl_HE.Hist_Start, db, Ctrl_HE.CPU_Nbr,
                                       kind == KavoHeKind::Process || kind == KavoHeKind::OssNs ? Ctrl_HE.Proc_Name
                                                                                                : QString()));
}

bool TKavoHistoryExport::UT_Export_Record(const QByteArray& stamp) const {
  KavoHeLimits l;
  l.AllDays = HE_CheckBox_AllDays->isChecked();
  l.AllTimes = HE_CheckBox_AllTimes->isChecked();
  for (int d = 0; d < 7; ++d) l.Days[size_t(d)] = HE_CheckBox_Day[size_t(d)]->isChecked();
  l.From = HE_DateTimePicker_LimitStart->time();
  l.Until = HE_DateTimePicker_LimitStop->time();
  return KavoHeAccept(stamp, l);
}

bool TKavoHistoryExport::UT_Export_RecordScript(const QByteArray& stamp) const {
  KavoHeLimits l;
  l.AllDays = l.AllTimes = false;
  for (int d = 0; d < 7; ++d) l.Days[size_t(d)] = HE_CheckBox_SDay[size_t(d)]->isChecked();
  l.From = HE_DateTimePicker_Start->time();
  l.Until = HE_DateTimePicker_Stop->time();
  return KavoHeAccept(stamp, l);
}

void TKavoHistoryExport::Process_HE(KavoHeKind kind, bool script, const QByteArray& reply) {
  const KavoHeKindDef& d = KavoHeKindOf(kind);
  const QByteArray b = UT_LoadLocalBuffer(reply, d.ReplyLength);
  if (KavoHeEnds(b, d.IntervalAt, Ctrl_HE.Hist_Stop)) {
    EndExport(script);
    return;
  }
  const QByteArray stamp = b.mid(d.IntervalAt, 20);
  if (!script) {
    const QString shown = LB_BBDateTimeToDateTimeDisplay(stamp);
    if (UT_Export_Record(stamp)) {
      StatusIfChanged(" Exporting Record: " + shown);
      UT_Export_HE_Write(kind, b, HE_RzCheckBox_GMT->isChecked(), HE_CheckBox_ExportRated->isChecked());
    } else {
      StatusIfChanged(" Searching Record: " + shown);
    }
  } else {
    const QByteArray at = HE_RzCheckBox_UseGMT->isChecked() ? b.mid(d.GmtAt, 14) : stamp;
    const QString date = "Date=" + LB_BBDateTimeToDateDisplay(at), time = "Time=" + LB_BBDateTimeToTimeDisplay(at);
    HE_RzPanel_InfoDate->setText(date);
    HE_RzPanel_Info->setText(time);
    SetInfo(date + " " + time);
    if (UT_Export_RecordScript(stamp))
      UT_Export_HE_Write(kind, b, HE_RzCheckBox_UseGMT->isChecked(), G_Export_File.Rated);
  }
  // A write that failed leaves the export without its file.
  if (!G_Export_File.Open && !file_failed_) {
    file_failed_ = true;
    F.Add_Actions_Trace("History export: writing " + G_Export_File.FileName + " failed: " + G_Export_File.LastError);
  }
  Progress(stamp);
}

void TKavoHistoryExport::EndExport(bool script) {
  TKavoMsgCtrl& mc = F.Session().MsgCtrl();
  mc.UT_MsgCtrl_Delete(Ctrl_HE.Req_Id);
  F.CtrlOf("HE").Id.clear();
  const QString name = G_Export_File.FileName;
  bool ok = !file_failed_;
  if (G_Export_File.Open) ok = G_Export_File.Finish() && ok;
  if (!ok && !file_failed_)
    F.Add_Actions_Trace("History export: writing " + name + " failed: " + G_Export_File.LastError);
  if (!script) {
    if (ok)
      Status(" Export finished to " + name, false);
    else
      Status(kStopped, true);
    HE_Panel_Status->setToolTip(ok ? " Export finished to " + name : QString(kStopped));
    Ctrl_HE.State = 2;
    F.CtrlOf("HE").State = 2;
    if (QWidget* tab = qobject_cast<QWidget*>(F.FindControl("History_TabSheet_Export")))
      tab->setProperty("kavoCaption", "Export Data");
    HE_RzButton_Export->setEnabled(true);
    HE_ProgressBar->setValue(1000);
    HE_Label_Rows->setText(QString("Rows written: %1").arg(G_Export_File.Rows));
    HE_Button_Cancel->hide();
    return;
  }
  // The page tells of the script's export, not of an earlier one.
  Status(ok ? " Export finished to " + name : QString(kStopped), !ok);
  HE_Panel_Status->setToolTip(ok ? " Export finished to " + name : QString(kStopped));
  HE_ProgressBar->setValue(1000);
  HE_Label_Rows->setText(QString("Rows written: %1").arg(G_Export_File.Rows));
  HE_RzPanel_Info->setText(ok ? "Finished" : "Export Failed");
  HE_RzPanel_InfoDate->clear();
  SetInfo(ok ? "Finished" : "Export Failed");
  script_export_ = false;
  if (!F.G_Script_Name.isEmpty()) {
    if (ok) {
      F.Add_Actions_Trace("Script " + F.G_Script_Name + " exported to " + name);
      EndClient(0);
    } else {
      CommandLineFailure("Script " + F.G_Script_Name + ": the export file " + name + " could not be written", 4);
    }
  }
}

void TKavoHistoryExport::StopExport(bool report) {
  F.Session().MsgCtrl().UT_MsgCtrl_Delete(Ctrl_HE.Req_Id);
  F.CtrlOf("HE").Id.clear();
  const bool was_open = G_Export_File.Open;
  const QString name = G_Export_File.FileName;
  G_Export_File.Abandon();
  if (was_open || report) {
    G_Export_File.FileName.clear();
    Status(kStopped, true);
  }
  Ctrl_HE.State = 2;
  F.CtrlOf("HE").State = 2;
  HE_RzButton_Export->setEnabled(true);
  HE_Button_Cancel->hide();
  if (script_export_) ScriptExportCutOff(name, "the export was cancelled");
}

void TKavoHistoryExport::HE_Button_ClearClick() {
  F.Session().MsgCtrl().UT_MsgCtrl_Delete(Ctrl_HE.Req_Id);
  Clear_Screen_HE();
}

void TKavoHistoryExport::HE_Button_CancelClick() {
  if (Running()) StopExport(true);
  if (QWidget* tab = qobject_cast<QWidget*>(F.FindControl("History_TabSheet_Export")))
    tab->setProperty("kavoCaption", "Export Data");
}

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
    QSignalBlocker block(HE_RzComboBox_Exportdb);
    HE_RzComboBox_Exportdb->setCurrentIndex(HE_RzComboBox_Exportdb->count() > 0 ? 0 : -1);
  }
  HE_RzCheckBox_SetLimits->setChecked(false);
  HE_RzCheckBox_SetLimitsClick();
  HE_RzCheckBox_GMT->setChecked(false);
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
  if (G_Export_File.Open) {
    G_Export_File.Abandon();
    G_Export_File.FileName.clear();
    G_Export_File.Html = G_Export_File.Rated = false;
    Status(kStopped, true);
  }
  if (script_export_) ScriptExportCutOff(name, "the export was cleared");
}

// ------------------------------------------------------------ scripts

void TKavoHistoryExport::HE_Button_ScriptClick() {
  Clear_HE_Script();
  HE_RzPanel_Script->setVisible(!HE_RzPanel_Script->isVisible());
  HE_RzPanel_Script->raise();
  HE_RzComboBox_ScriptName->setFocus();
}

void TKavoHistoryExport::Clear_HE_Script() {
  // 1.
  {
    QSignalBlocker block(HE_RzComboBox_ScriptName);
    HE_RzComboBox_ScriptName->setCurrentIndex(-1);
  }
  HE_RzButton_DeleteScript->setEnabled(false);
  // 2.
  HE_RzPanel_System->setText(MonitoredSystem());
  HE_RzLabel_System->setText(kScriptSet);
  Red(HE_RzPanel_System, false);
  Red(HE_RzLabel_System, false);
  // 3.
  HE_Date[1]->setChecked(true);
  for (QCheckBox* d : HE_CheckBox_SDay) d->setChecked(true);
  HE_GroupBox_Days->hide();
  HE_DateTimePicker_Start->setTime(QTime(0, 0));
  HE_DateTimePicker_Stop->setTime(QTime(23, 59, 59));
  // 4.
  HE_RzCheckBox_UseGMT->setChecked(false);
  HE_RzCheckBox_UseRated->setChecked(true);
  HE_RzRadioButton_STabDelimited->setChecked(true);
  HE_RzComboBox_DB->setCurrentIndex(HE_RzComboBox_DB->count() > 0 ? 0 : -1);
  // 5.
  UncheckAll(HE_STypeGroup);
  HE_GroupBox_Limits2->hide();
  HE_RzCheckBox_ScriptItemsLimit->setChecked(false);
  HE_RzCheckBox_ScriptItemsLimit->hide();
  HE_GroupBox_ScriptItems->hide();
  HE_RzCheckList_ScriptItems->clear();
  // 6.
  if (!F.G_Export_Path.isEmpty()) {
    Script_Start_Folder = F.G_Export_Path;
    HE_Edit_OutputName->setText(QDir(F.G_Export_Path).filePath("ExportFileName.txt"));
  } else {
    Script_Start_Folder = F.Folders.Desktop;
    HE_Edit_OutputName->setText(QDir(F.G_Data_Dir).filePath("ExportFileName.txt"));
  }
  // 7.
  HE_RzPanel_InfoDate->clear();
  HE_RzPanel_Info->clear();
  HE_Edit_Save_Script->setText("TempScript");
  Set_Script_Buttons();
}

KavoHeScript TKavoHistoryExport::PanelScript() const {
  KavoHeScript s;
  s.System = HE_RzPanel_System->text().trimmed();
  const int date = HE_DateGroup->checkedId();
  s.Date = date < 0 ? KavoHeDateRule::Yesterday : KavoHeDateRule(date);
  for (int d = 0; d < 7; ++d) s.Days[size_t(d)] = HE_CheckBox_SDay[size_t(d)]->isChecked();
  s.Start = HE_DateTimePicker_Start->time();
  s.Stop = HE_DateTimePicker_Stop->time();
  s.Gmt = HE_RzCheckBox_UseGMT->isChecked();
  s.Rated = HE_RzCheckBox_UseRated->isChecked();
  s.Html = HE_RzRadioButton_SHTML->isChecked();
  s.Db = HE_RzComboBox_DB->currentIndex();
  s.Type = KavoHeScriptType(HE_STypeGroup->checkedId());
  if (s.Type == KavoHeScriptType::CPU || s.Type == KavoHeScriptType::OssCPU)
    s.TypeValue = HE_CheckBox_AllCPUs->isChecked() ? QString("ALL") : QString::number(HE_RzSpinEdit_CPUNbr->value());
  else if (s.Type == KavoHeScriptType::Process || s.Type == KavoHeScriptType::OssNs)
    s.TypeValue = HE_CheckBox_AllProcesses->isChecked() ? QString("ALL") : HE_Edit_ProcessName->text().trimmed().toUpper();
  else if (s.Type == KavoHeScriptType::System)
    s.TypeValue = "ALL";
  s.Limit = HE_RzCheckBox_ScriptItemsLimit->isChecked();
  for (int i = 0; i < HE_RzCheckList_ScriptItems->count(); ++i)
    s.Items += HE_RzCheckList_ScriptItems->item(i)->checkState() == Qt::Checked ? 'E' : '.';
  s.File = HE_Edit_OutputName->text().trimmed();
  return s;
}

bool TKavoHistoryExport::Save_Script() {
  QString why;
  const QString name = KavoHeScriptName(HE_Edit_Save_Script->text(), &why);
  TKavoIni* ini = F.Ini();
  if (name.isEmpty() || !ini) {
    HE_RzPanel_Info->setText(why.isEmpty() ? QString("No settings file") : why);
    return false;
  }
  if (!KavoHeSaveScript(*ini, name, PanelScript())) {
    HE_RzPanel_Info->setText("The settings file could not be written");
    return false;
  }
  QSignalBlocker block(HE_RzComboBox_ScriptName);
  const int at = HE_RzComboBox_ScriptName->findText(name, Qt::MatchFixedString);
  if (at >= 0) HE_RzComboBox_ScriptName->removeItem(at);
  HE_RzComboBox_ScriptName->addItem(name);
  return true;
}

void TKavoHistoryExport::HE_RzButton_DeleteScriptClick() {
  HE_RzButton_DeleteScript->setEnabled(false);
  const int at = HE_RzComboBox_ScriptName->currentIndex();
  if (at < 0) return;
  const QString name = HE_RzComboBox_ScriptName->itemText(at);
  if (TKavoIni* ini = F.Ini()) ini->EraseSection(KavoHeScriptSection(name));
  {
    QSignalBlocker block(HE_RzComboBox_ScriptName);
    HE_RzComboBox_ScriptName->removeItem(at);
  }
  Clear_HE_Script();
}

bool TKavoHistoryExport::HE_RzComboBox_ScriptNameChange() {
  // 1.
  HE_RzPanel_Info->clear();
  Script_Error.clear();
  const int at = HE_RzComboBox_ScriptName->currentIndex();
  if (at < 0) {
    HE_RzButton_DeleteScript->setEnabled(false);
    return false;
  }
  // 2.
  HE_RzButton_DeleteScript->setEnabled(true);
  const QString name = HE_RzComboBox_ScriptName->itemText(at);
  KavoHeScript s;
  if (!F.Ini() || !KavoHeLoadScript(*F.Ini(), name, &s, &Script_Error)) {
    if (Script_Error.isEmpty()) Script_Error = "No settings file";
    HE_RzPanel_Info->setText(Script_Error);
    Red(HE_RzPanel_Info, true);
    HE_RzButton_Execute->setEnabled(false);
    HE_RzButton_SaveScript->setEnabled(false);
    return false;
  }
  Red(HE_RzPanel_Info, false);
  {
    QSignalBlocker block(HE_Edit_Save_Script);
    HE_Edit_Save_Script->setText(name);
  }
  // 3.
  HE_RzPanel_System->setText(s.System);
  const bool other = s.System != MonitoredSystem();
  Red(HE_RzPanel_System, other);
  Red(HE_RzLabel_System, other);
  HE_RzLabel_System->setText(other ? "Different System - View Script only" : kScriptSet);
  // 4.
  HE_Date[size_t(int(s.Date))]->setChecked(true);
  HE_RzRadioButton_TodayClick();
  for (int d = 0; d < 7; ++d) HE_CheckBox_SDay[size_t(d)]->setChecked(s.Days[size_t(d)]);
  HE_DateTimePicker_Start->setTime(s.Start);
  HE_DateTimePicker_Stop->setTime(s.Stop);
  HE_RzCheckBox_UseGMT->setChecked(s.Gmt);
  HE_RzCheckBox_UseRated->setChecked(s.Rated);
  (s.Html ? HE_RzRadioButton_SHTML : HE_RzRadioButton_STabDelimited)->setChecked(true);
  HE_RzComboBox_DB->setCurrentIndex(s.Db < HE_RzComboBox_DB->count() ? s.Db : -1);
  // 5.
  if (s.Type != KavoHeScriptType::None) {
    HE_SType[size_t(int(s.Type))]->setChecked(true);
    HE_RzRadioButton_TypeClick();
    if (s.Type == KavoHeScriptType::CPU || s.Type == KavoHeScriptType::OssCPU) {
      const bool all = s.TypeValue == "ALL";
      HE_CheckBox_AllCPUs->setChecked(all);
      HE_RzSpinEdit_CPUNbr->setValue(all ? 0 : s.TypeValue.toInt());
      HE_RzSpinEdit_CPUNbr->setEnabled(!all);
    } else if (s.Type == KavoHeScriptType::Process || s.Type == KavoHeScriptType::OssNs) {
      const bool all = s.TypeValue == "ALL";
      HE_CheckBox_AllProcesses->setChecked(all);
      HE_Edit_ProcessName->setText(all ? QString() : s.TypeValue);
      HE_Edit_ProcessName->setEnabled(!all);
    }
  }
  // 6.
  HE_Edit_OutputName->setText(s.File);
  HE_RzCheckBox_ScriptItemsLimit->setChecked(s.Limit);
  HE_GroupBox_ScriptItems->setVisible(s.Limit);
  for (int i = 0; i < HE_RzCheckList_ScriptItems->count(); ++i)
    Check(HE_RzCheckList_ScriptItems, i, KavoHeItemChecked(s.Items, i));
  Set_Script_Buttons();
  return true;
}

void TKavoHistoryExport::HE_RzRadioButton_TodayClick() {
  for (QCheckBox* d : HE_CheckBox_SDay) d->setChecked(true);
  const int r = HE_DateGroup->checkedId();
  HE_GroupBox_Days->setVisible(r > 1);
}

void TKavoHistoryExport::HE_RzRadioButton_TypeClick() {
  HE_RzCheckBox_ScriptItemsLimit->show();
  HE_RzCheckList_ScriptItems->clear();
  const int t = HE_STypeGroup->checkedId();
  if (t >= 0) {
    const KavoHeScriptType type = KavoHeScriptType(t);
    const bool cpu = type == KavoHeScriptType::CPU || type == KavoHeScriptType::OssCPU;
    const bool proc = type == KavoHeScriptType::Process || type == KavoHeScriptType::OssNs;
    HE_GroupBox_Limits2->setVisible(cpu || proc);
    HE_CheckBox_AllCPUs->setVisible(cpu);
    HE_RzSpinEdit_CPUNbr->setVisible(cpu);
    HE_CheckBox_AllProcesses->setVisible(proc);
    HE_Edit_ProcessName->setVisible(proc);
    if (cpu) {
      HE_CheckBox_AllCPUs->setChecked(true);
      HE_RzSpinEdit_CPUNbr->setValue(0);
    }
    if (proc) {
      HE_CheckBox_AllProcesses->setChecked(true);
      HE_Edit_ProcessName->clear();
    }
    FillItems(HE_RzCheckList_ScriptItems, KavoHeScriptKind(type));
  }
  Set_Script_Buttons();
}

void TKavoHistoryExport::HE_RzRadioButton_SOutputTypeClick(bool html) {
  const QString n = HE_Edit_OutputName->text().trimmed();
  if (!html && n.endsWith(".HTML", Qt::CaseInsensitive))
    HE_Edit_OutputName->setText(n.left(n.size() - 5) + ".TXT");
  else if (html && n.endsWith(".TXT", Qt::CaseInsensitive))
    HE_Edit_OutputName->setText(n.left(n.size() - 4) + ".HTML");
}

void TKavoHistoryExport::HE_RzBmpButton_SetFileNameClick() {
  const QString out = HE_Edit_OutputName->text().trimmed();
  QString part = out.mid(out.lastIndexOf('/') + 1);
  if (part.isEmpty()) part = "Export.Txt";
  const QString folder = F.G_Export_Path.isEmpty() ? F.Folders.Desktop : F.G_Export_Path;
  QString path;
  if (SaveFileName) {
    path = SaveFileName("Save to what Tab-separated FileName?", part, "Text files (*.txt)", folder);
  } else {
    QFileDialog d(&F, "Save to what Tab-separated FileName?", folder, "Text files (*.txt)");
    d.setAcceptMode(QFileDialog::AcceptSave);
    d.setOption(QFileDialog::DontConfirmOverwrite);
    d.selectFile(part);
    if (d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty()) path = d.selectedFiles().first();
  }
  if (!path.isEmpty()) HE_Edit_OutputName->setText(path);
}

void TKavoHistoryExport::Set_Script_Buttons() {
  const bool on = HE_RzComboBox_DB->currentIndex() >= 0 && !HE_Edit_OutputName->text().trimmed().isEmpty() &&
                  !HE_Edit_Save_Script->text().trimmed().isEmpty() &&
                  HE_RzPanel_System->text().trimmed() == MonitoredSystem() && HE_STypeGroup->checkedId() >= 0;
  HE_RzButton_SaveScript->setEnabled(on);
  HE_RzButton_Execute->setEnabled(on);
}

void TKavoHistoryExport::HE_RzButton_ExecuteClick() {
  // 1.
  G_Export_File.Html = HE_RzRadioButton_SHTML->isChecked();
  G_Export_File.Rated = HE_RzCheckBox_UseRated->isChecked();
  // 2.
  const int t = HE_STypeGroup->checkedId();
  if (t < 0) return;
  const KavoHeScriptType type = KavoHeScriptType(t);
  if (type == KavoHeScriptType::CPU || type == KavoHeScriptType::OssCPU) {
    Ctrl_HE.CPU_Nbr = HE_CheckBox_AllCPUs->isChecked() ? 16 : HE_RzSpinEdit_CPUNbr->value();
  } else if (type == KavoHeScriptType::OssNs || type == KavoHeScriptType::Process) {
    const QString n = HE_Edit_ProcessName->text().trimmed();
    Ctrl_HE.Proc_Name = HE_CheckBox_AllProcesses->isChecked() || n.isEmpty() ? QString("*") : n;
    Ctrl_HE.CPU_Nbr = 16;
  }
  // 3, 4.
  const int rule = HE_DateGroup->checkedId();
  const auto [from, to] =
      KavoHeScriptDates(rule < 0 ? KavoHeDateRule::Yesterday : KavoHeDateRule(rule), QDate::currentDate());
  const QTime a = HE_DateTimePicker_Start->time(), b = HE_DateTimePicker_Stop->time();
  Ctrl_HE.Hist_Start = QDateTime(from, QTime(a.hour(), a.minute(), a.second()));
  Ctrl_HE.Hist_Stop = QDateTime(to, QTime(b.hour(), b.minute(), b.second()));
  if (Ctrl_HE.Hist_Stop <= Ctrl_HE.Hist_Start) Ctrl_HE.Hist_Stop = Ctrl_HE.Hist_Start.addSecs(1);
  // 5.
  const QString db = HE_RzComboBox_DB->currentText();
  if (db.isEmpty()) {
    Script_Error = "No history database chosen";
    HE_RzPanel_Info->setText(Script_Error);
    if (!F.G_Script_Name.isEmpty()) CommandLineFailure("Script " + F.G_Script_Name + ": " + Script_Error, 2);
    return;
  }
  Ctrl_HE.Hist_DB = db.back();
  // 6.
  const KavoHeKind kind = KavoHeScriptKind(type);
  SetFlagsFrom(HE_RzCheckList_ScriptItems, kind);
  // 7.
  UT_Export_HE_Script(kind);
}

void TKavoHistoryExport::UT_Export_HE_Script(KavoHeKind kind) {
  // 1.
  if (!F.Main_Timer_Socket) return;
  // 2, 3.
  const QString name = KavoHeScriptFileName(HE_Edit_OutputName->text(), Ctrl_HE.Hist_Start.date());
  // 4. The tab's export under way is abandoned.
  if (G_Export_File.Open && !script_export_) {
    G_Export_File.Abandon();
    Status(kStopped, true);
    Ctrl_HE.State = 2;
    F.CtrlOf("HE").State = 2;
    HE_RzButton_Export->setEnabled(true);
  }
  script_export_ = true;
  file_failed_ = false;
  // The page's progress follows the script's export from here on.
  HE_ProgressBar->setValue(0);
  HE_ProgressBar->show();
  HE_Label_Rows->setText("Rows written: 0");
  HE_Label_Rows->show();
  G_Export_File.System = F.Session().SystemInfo().SysName;
  if (G_Export_File.Create(name) &&
      G_Export_File.WriteLine(UT_Export_HE_Header(kind, G_Export_File.Html, G_Export_File.Rated))) {
    HE_RzPanel_Info->setText("Exporting");
    SetInfo("Exporting");
  } else {
    // 5.
    file_failed_ = true;
    G_Export_File.Abandon();
    HE_RzPanel_Info->setText("Export Failed");
    SetInfo("Export Failed");
    F.Add_Actions_Trace("History export script: cannot create " + name + ": " + G_Export_File.LastError);
  }
  // 6.
  Request_HE(kind, true);
}

void TKavoHistoryExport::CommandLineFailure(const QString& why, int status) {
  Script_Error = why;
  F.Add_Actions_Trace(why);
  std::fprintf(stderr, "KAVO: %s\n", why.toLocal8Bit().constData());
  if (EndClient) EndClient(status);
}

void TKavoHistoryExport::Run_Script(const QString& name) {
  if (script_started_) return;
  // 1.
  const int at = HE_RzComboBox_ScriptName->findText(name, Qt::MatchFixedString);
  // 2.
  if (at < 0) {
    if (auto* notice = qobject_cast<QWidget*>(F.FindControl("Main_RzPanel_Script"))) notice->hide();
    F.Add_Actions_Trace("Script " + name + " is not defined; the client goes on without it");
    F.G_Script_Name.clear();
    return;
  }
  // 3.
  {
    QSignalBlocker block(HE_RzComboBox_ScriptName);
    HE_RzComboBox_ScriptName->setCurrentIndex(at);
  }
  if (!HE_RzComboBox_ScriptNameChange()) {
    script_started_ = true;
    CommandLineFailure(Script_Error, 2);  // the loader's text names the script
    return;
  }
  const QString system = HE_RzPanel_System->text().trimmed();
  if (system != MonitoredSystem()) {
    auto* box = qobject_cast<QComboBox*>(F.FindControl("Main_RzComboBox_System"));
    const int i = box ? box->findText(system, Qt::MatchFixedString) : -1;
    if (i < 0) {
      script_started_ = true;
      CommandLineFailure("Script " + name + ": its system " + system + " is not configured", 3);
      return;
    }
    box->setCurrentIndex(i);
    F.Main_RzComboBox_SystemChange(i);
    return;  // the new connection's database list runs the script again
  }
  script_started_ = true;
  F.Add_Actions_Trace("Script " + name + " started");
  HE_RzButton_ExecuteClick();
}

// ------------------------------------------------------------ hooks

void TKavoHistoryExport::Enter(int) {}

void TKavoHistoryExport::SystemChanged() {
  // A command-line script's export cut off by a change of system: the
  // export is abandoned (the screens' clear that follows removes nothing
  // more) and the client ends with the reason, instead of waiting for ever.
  if (!script_export_ || F.G_Script_Name.isEmpty() || !Running()) return;
  const QString name = G_Export_File.FileName;
  F.Session().MsgCtrl().UT_MsgCtrl_Delete(Ctrl_HE.Req_Id);
  Ctrl_HE.Req_Id.clear();
  F.CtrlOf("HE").Id.clear();
  G_Export_File.Abandon();
  ScriptExportCutOff(name, "the monitored system changed during the export", 5);
}

void TKavoHistoryExport::ScriptExportCutOff(const QString& name, const QString& why, int status) {
  HE_RzPanel_Info->setText("Export Failed");
  SetInfo("Export Failed");
  script_export_ = false;
  // A command-line script's export that cannot end any more ends the
  // client with the reason, instead of leaving it open for ever.
  if (F.G_Script_Name.isEmpty()) return;
  CommandLineFailure("Script " + F.G_Script_Name + ": " + why + "; " +
                         (name.isEmpty() ? QString("the export") : name) + " was not written",
                     status);
}

void TKavoHistoryExport::Clear(const QString& code, const QStringList&) {
  if (code == "HE") Clear_Screen_HE();
}

void TKavoHistoryExport::DrillDown(const QString& member, const QStringList& args) {
  if (member == "Run_Script") Run_Script(args.value(0));
}

TKavoHistoryExport* KavoHistoryExport_Install(TForm_KAVO& f, TKavoHistLists* lists) {
  auto* e = new TKavoHistoryExport(f, lists, &f);
  e->CreateControls();
  f.RegisterControl(e);
  f.InstallScreen("HistoryExport", e);
  // The hook: "exportfile <path>" answers the page's next save dialogs with
  // path (a test drives the page's exports without the dialog).
  KavoAutomation::AddCommand("exportfile", [e](const QStringList& a, QString* answer) {
    const QString path = a.mid(1).join(' ');
    e->SaveFileName = [path](const QString&, const QString&, const QString&, const QString&) { return path; };
    *answer = "ok";
  });
  if (lists) {
    // The history lists enable the first three steps and fill both database
    // boxes; a change of system disables the steps again.
    auto previous = lists->LoadedChanged;
    lists->LoadedChanged = [e, previous](bool on) {
      if (previous) previous(on);
      for (QGroupBox* g : {e->HE_GroupBox_1st, e->HE_GroupBox_2nd, e->HE_GroupBox_3rd}) g->setEnabled(on);
      if (on) e->Set_Script_Buttons();
    };
  }
  return e;
}
