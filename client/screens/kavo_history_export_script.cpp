// The export scripts of the History tab's Export Data sub-page: the script
// panel (its controls and handlers), a script's save, load and delete in the
// settings file, its run from the panel and from the command line.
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
#include "client/screens/kavo_history_export_parts.h"

using namespace kavo_he;

// ------------------------------------------------------------ the script panel

void TKavoHistoryExport::CreateScriptPanel() {
  QWidget* page = Page;
  // Gives a control its name and place, then hands it to the form. The name is set first, since
  // ReplaceControl receives the widget alone. The helpers below return their own typed pointer
  // because this one gives back a plain QWidget.
  auto place = [this](QWidget* w, const QString& name, int l, int t, int wd, int h) {
    w->setObjectName(name);
    w->setGeometry(l, t, wd, h);
    F.ReplaceControl(w);
    return w;
  };
  auto group = [&](QWidget* parent, const QString& name, const QString& title, int l, int t, int w, int h) {
    auto* g = new QGroupBox(title, parent);
    place(g, name, l, t, w, h);
    return g;
  };
  auto check = [&](QWidget* parent, const QString& name, const QString& text, int l, int t, int w, int h = 20) {
    auto* c = new QCheckBox(text, parent);
    place(c, name, l, t, w, h);
    return c;
  };
  auto radio = [&](QWidget* parent, const QString& name, const QString& text, int l, int t, int w, int h = 20) {
    auto* r = new QRadioButton(text, parent);
    place(r, name, l, t, w, h);
    return r;
  };
  auto button = [&](QWidget* parent, const QString& name, const QString& text, int l, int t, int w) {
    auto* b = new QPushButton(text, parent);
    place(b, name, l, t, w, 24);
    return b;
  };
  auto label = [&](QWidget* parent, const QString& name, const QString& text, int l, int t, int w) {
    auto* b = new QLabel(text, parent);
    // Names from the settings file or the system are shown as typed; a label left on automatic
    // format could take text with tags as rich text.
    b->setTextFormat(Qt::PlainText);
    place(b, name, l, t, w, 20);
    return b;
  };

  // ---- the script panel
  HE_RzPanel_Script = new QFrame(page);
  HE_RzPanel_Script->setFrameShape(QFrame::Panel);
  // The panel lies over the tab's controls, and a child widget does not paint its own background
  // by default, so they would show through.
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
  // The button ids are the array positions, and PanelScript and HE_RzButton_ExecuteClick cast them
  // to KavoHeDateRule. The order of the texts must therefore stay that of the enum.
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
  // Shows the week from Monday while the array still starts at Sunday: Monday (d = 1) gets row 0
  // at y 14, Sunday (d = 0) gets row 6 at y 116.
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
  // Four lines of 16 in the group's 84: none over the next.
  HE_RzCheckBox_UseGMT = check(settings, "HE_RzCheckBox_UseGMT", "GMT Times", 6, 15, 130, 16);
  HE_RzCheckBox_UseRated = check(settings, "HE_RzCheckBox_UseRated", "Rated Values", 6, 32, 130, 16);
  HE_RzRadioButton_STabDelimited =
      radio(settings, "HE_RzRadioButton_STabDelimited", "Tab-Delimited", 6, 49, 130, 16);
  HE_RzRadioButton_SHTML = radio(settings, "HE_RzRadioButton_SHTML", "HTML Ouptut", 6, 66, 130, 16);
  QGroupBox* stype = group(def, "HE_GroupBox_ScriptType", "Export Data Type", 390, 42, 230, 140);
  // These ids are cast to KavoHeScriptType. The order differs from the tab's HE_Type, where
  // Process comes before OSS Name Server, so an index of one group must not be used for the other.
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
  // The CPU pair and the process pair lie on the same spot of the group;
  // HE_RzRadioButton_TypeClick shows the one that fits the type.
  HE_CheckBox_AllCPUs = check(HE_GroupBox_Limits2, "HE_CheckBox_AllCPUs", "All CPUs", 6, 16, 110);
  HE_RzSpinEdit_CPUNbr = new QSpinBox(HE_GroupBox_Limits2);
  // The range ends at 15 because 16 stands for all CPUs in Ctrl_HE. A loaded number outside the
  // range is brought to its nearest end by the spin box.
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
  // Made only when the form has none yet. Without the script notice as parent it would lie on the
  // main window itself, so it is then hidden.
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
  // Adding the first item to an empty combo box selects it. The selection is dropped before the
  // signal is connected below, so no script is loaded at the start.
  HE_RzComboBox_ScriptName->setCurrentIndex(-1);

  // The script panel.
  connect(HE_RzButton_Exit, &QPushButton::clicked, HE_RzPanel_Script, &QWidget::hide);
  connect(HE_RzButton_Close, &QPushButton::clicked, HE_RzPanel_Script, &QWidget::hide);
  connect(HE_RzButton_Clear, &QPushButton::clicked, this, [this] { Clear_HE_Script(); });
  // The panel closes only after a successful save; otherwise it stays open with the reason in
  // HE_RzPanel_Info.
  connect(HE_RzButton_SaveScript, &QPushButton::clicked, this, [this] {
    if (Save_Script()) HE_RzPanel_Script->hide();
  });
  connect(HE_RzButton_DeleteScript, &QPushButton::clicked, this, [this] { HE_RzButton_DeleteScriptClick(); });
  // This signal also comes when code changes the index, so code that adjusts the list without
  // wanting a load has to block it first.
  connect(HE_RzComboBox_ScriptName, &QComboBox::currentIndexChanged, this, [this] { HE_RzComboBox_ScriptNameChange(); });
  // clicked does not come from setChecked. The loader, which ticks these buttons from code,
  // therefore calls the handlers itself.
  for (QRadioButton* r : HE_Date) connect(r, &QRadioButton::clicked, this, [this] { HE_RzRadioButton_TodayClick(); });
  for (QRadioButton* r : HE_SType) connect(r, &QRadioButton::clicked, this, [this] { HE_RzRadioButton_TypeClick(); });
  connect(HE_RzRadioButton_STabDelimited, &QRadioButton::clicked, this, [this] { HE_RzRadioButton_SOutputTypeClick(false); });
  connect(HE_RzRadioButton_SHTML, &QRadioButton::clicked, this, [this] { HE_RzRadioButton_SOutputTypeClick(true); });
  // toggled does come from setChecked, but only when the state really changes.
  connect(HE_CheckBox_AllCPUs, &QCheckBox::toggled, this, [this](bool on) { HE_RzSpinEdit_CPUNbr->setEnabled(!on); });
  connect(HE_CheckBox_AllProcesses, &QCheckBox::toggled, this, [this](bool on) { HE_Edit_ProcessName->setEnabled(!on); });
  // Lifting the limit ticks the whole list again, because the hidden list is still read when a
  // script is saved or executed.
  connect(HE_RzCheckBox_ScriptItemsLimit, &QCheckBox::toggled, this, [this](bool on) {
    HE_GroupBox_ScriptItems->setVisible(on);
    if (!on) CheckAll(HE_RzCheckList_ScriptItems);
  });
  connect(HE_RzButton_ScriptExportAll, &QPushButton::clicked, this, [this] { CheckAll(HE_RzCheckList_ScriptItems); });
  connect(HE_RzBmpButton_SetFileName, &QPushButton::clicked, this, [this] { HE_RzBmpButton_SetFileNameClick(); });
  connect(HE_Edit_OutputName, &QLineEdit::textChanged, this, [this] { Set_Script_Buttons(); });
  connect(HE_Edit_Save_Script, &QLineEdit::textChanged, this, [this] { Set_Script_Buttons(); });
  connect(HE_RzButton_Execute, &QPushButton::clicked, this, [this] { HE_RzButton_ExecuteClick(); });
}

// ------------------------------------------------------------ scripts

void TKavoHistoryExport::HE_Button_ScriptClick() {
  // Cleared on each press, whether it opens or closes the panel, so an unsaved definition does not
  // outlast the button.
  Clear_HE_Script();
  HE_RzPanel_Script->setVisible(!HE_RzPanel_Script->isVisible());
  HE_RzPanel_Script->raise();
  HE_RzComboBox_ScriptName->setFocus();
}

void TKavoHistoryExport::Clear_HE_Script() {
  // 1.
  {
    // Blocked so that dropping the selection does not run the loader.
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
  // The day boxes are hidden for Yesterday, yet UT_Export_RecordScript still reads them. Ticks
  // left off by an earlier script would drop records without a visible cause.
  for (QCheckBox* d : HE_CheckBox_SDay) d->setChecked(true);
  HE_GroupBox_Days->hide();
  HE_DateTimePicker_Start->setTime(QTime(0, 0));
  // Together with midnight as the start this spans the whole day at the record limits' resolution
  // of seconds.
  HE_DateTimePicker_Stop->setTime(QTime(23, 59, 59));
  // 4.
  HE_RzCheckBox_UseGMT->setChecked(false);
  HE_RzCheckBox_UseRated->setChecked(true);
  HE_RzRadioButton_STabDelimited->setChecked(true);
  HE_RzComboBox_DB->setCurrentIndex(HE_RzComboBox_DB->count() > 0 ? 0 : -1);
  // 5.
  UncheckAll(HE_STypeGroup);
  // No type is chosen now, so the parts that depend on one are hidden, and Set_Script_Buttons
  // keeps Save and Execute off until a type is picked.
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
    // Without an export path the folder kept for dialogs is the desktop, while the suggested file
    // name lies in the data directory.
    Script_Start_Folder = F.Folders.Desktop;
    HE_Edit_OutputName->setText(QDir(F.G_Data_Dir).filePath("ExportFileName.txt"));
  }
  // 7.
  HE_RzPanel_InfoDate->clear();
  HE_RzPanel_Info->clear();
  HE_Edit_Save_Script->setText("TempScript");
  // Called outright, since textChanged stays silent when the texts set above equal the old ones.
  Set_Script_Buttons();
}

// Collects the panel into the record that KavoHeSaveScript writes; HE_RzComboBox_ScriptNameChange
// is its counterpart, and a field added to one needs the other.
KavoHeScript TKavoHistoryExport::PanelScript() const {
  KavoHeScript s;
  s.System = HE_RzPanel_System->text().trimmed();
  const int date = HE_DateGroup->checkedId();
  // checkedId is -1 when no date button is ticked; Yesterday is then taken, as in
  // HE_RzButton_ExecuteClick.
  s.Date = date < 0 ? KavoHeDateRule::Yesterday : KavoHeDateRule(date);
  for (int d = 0; d < 7; ++d) s.Days[size_t(d)] = HE_CheckBox_SDay[size_t(d)]->isChecked();
  s.Start = HE_DateTimePicker_Start->time();
  s.Stop = HE_DateTimePicker_Stop->time();
  s.Gmt = HE_RzCheckBox_UseGMT->isChecked();
  s.Rated = HE_RzCheckBox_UseRated->isChecked();
  s.Html = HE_RzRadioButton_SHTML->isChecked();
  // The position in the list is stored, not the database's text, so its meaning depends on the
  // order of the list at loading time.
  s.Db = HE_RzComboBox_DB->currentIndex();
  s.Type = KavoHeScriptType(HE_STypeGroup->checkedId());
  // One text field holds the limit of whichever type is chosen: "ALL", a CPU number such as "3",
  // or a process name in capitals. The loader must read it by the type.
  if (s.Type == KavoHeScriptType::CPU || s.Type == KavoHeScriptType::OssCPU)
    s.TypeValue = HE_CheckBox_AllCPUs->isChecked() ? QString("ALL") : QString::number(HE_RzSpinEdit_CPUNbr->value());
  else if (s.Type == KavoHeScriptType::Process || s.Type == KavoHeScriptType::OssNs)
    s.TypeValue = HE_CheckBox_AllProcesses->isChecked() ? QString("ALL") : HE_Edit_ProcessName->text().trimmed().toUpper();
  else if (s.Type == KavoHeScriptType::System)
    s.TypeValue = "ALL";
  s.Limit = HE_RzCheckBox_ScriptItemsLimit->isChecked();
  // One character for each item in list order: three items with the second unticked give "E.E".
  // The loader finds an item's tick by its position, so the order of the list is part of the
  // format.
  for (int i = 0; i < HE_RzCheckList_ScriptItems->count(); ++i)
    s.Items += HE_RzCheckList_ScriptItems->item(i)->checkState() == Qt::Checked ? 'E' : '.';
  s.File = HE_Edit_OutputName->text().trimmed();
  return s;
}

bool TKavoHistoryExport::Save_Script() {
  QString why;
  const QString name = KavoHeScriptName(HE_Edit_Save_Script->text(), &why);
  TKavoIni* ini = F.Ini();
  // An empty name comes with its reason in why; if why is empty too, the settings file is what is
  // lacking.
  if (name.isEmpty() || !ini) {
    HE_RzPanel_Info->setText(why.isEmpty() ? QString("No settings file") : why);
    return false;
  }
  if (!KavoHeSaveScript(*ini, name, PanelScript())) {
    HE_RzPanel_Info->setText("The settings file could not be written");
    return false;
  }
  // Holds to the end of the method. Removing the selected entry, or adding to an empty list, moves
  // the selection and would load a script over the panel.
  QSignalBlocker block(HE_RzComboBox_ScriptName);
  // MatchFixedString ignores case, so saving "daily" replaces an entry "Daily" and does not list
  // it twice.
  const int at = HE_RzComboBox_ScriptName->findText(name, Qt::MatchFixedString);
  if (at >= 0) HE_RzComboBox_ScriptName->removeItem(at);
  HE_RzComboBox_ScriptName->addItem(name);
  return true;
}

void TKavoHistoryExport::HE_RzButton_DeleteScriptClick() {
  HE_RzButton_DeleteScript->setEnabled(false);
  const int at = HE_RzComboBox_ScriptName->currentIndex();
  if (at < 0) return;
  // Copied before the entry goes, as the settings section is found by this name.
  const QString name = HE_RzComboBox_ScriptName->itemText(at);
  if (TKavoIni* ini = F.Ini()) ini->EraseSection(KavoHeScriptSection(name));
  {
    // Qt selects a neighbour when the current entry is removed; unblocked, that would load the
    // neighbouring script. Clear_HE_Script then empties the selection.
    QSignalBlocker block(HE_RzComboBox_ScriptName);
    HE_RzComboBox_ScriptName->removeItem(at);
  }
  Clear_HE_Script();
}

// Loads the chosen script into the panel. The order matters: the date and type handlers reset the
// fields they govern, so each runs before the script's own values are set. A false return with
// Script_Error empty means that nothing was selected.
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
  // On a failed load the definition fields keep what they showed, so Save and Execute are switched
  // off: the panel does not show the script now selected.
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
    // Unblocked, this change would set the buttons while the system and type still belong to the
    // former definition; they are judged at the end.
    QSignalBlocker block(HE_Edit_Save_Script);
    HE_Edit_Save_Script->setText(name);
  }
  // 3.
  HE_RzPanel_System->setText(s.System);
  // For a script of another system Set_Script_Buttons leaves Save and Execute off, so it can only
  // be looked at until that system is monitored.
  const bool other = s.System != MonitoredSystem();
  Red(HE_RzPanel_System, other);
  Red(HE_RzLabel_System, other);
  HE_RzLabel_System->setText(other ? "Different System - View Script only" : kScriptSet);
  // 4.
  HE_Date[size_t(int(s.Date))]->setChecked(true);
  HE_RzRadioButton_TodayClick();
  // Must follow the date handler, which ticks the whole week; before it, the script's own days
  // would be lost.
  for (int d = 0; d < 7; ++d) HE_CheckBox_SDay[size_t(d)]->setChecked(s.Days[size_t(d)]);
  HE_DateTimePicker_Start->setTime(s.Start);
  HE_DateTimePicker_Stop->setTime(s.Stop);
  HE_RzCheckBox_UseGMT->setChecked(s.Gmt);
  HE_RzCheckBox_UseRated->setChecked(s.Rated);
  (s.Html ? HE_RzRadioButton_SHTML : HE_RzRadioButton_STabDelimited)->setChecked(true);
  // A stored position beyond the present list becomes no selection, which also keeps Execute off.
  HE_RzComboBox_DB->setCurrentIndex(s.Db < HE_RzComboBox_DB->count() ? s.Db : -1);
  // 5.
  if (s.Type != KavoHeScriptType::None) {
    HE_SType[size_t(int(s.Type))]->setChecked(true);
    // Called by hand because setChecked sends no clicked. It fills the item list and resets the
    // limits to all, so the script's value and ticks come after it.
    HE_RzRadioButton_TypeClick();
    if (s.Type == KavoHeScriptType::CPU || s.Type == KavoHeScriptType::OssCPU) {
      const bool all = s.TypeValue == "ALL";
      HE_CheckBox_AllCPUs->setChecked(all);
      HE_RzSpinEdit_CPUNbr->setValue(all ? 0 : s.TypeValue.toInt());
      // Set directly, because toggled does not fire when the box already had this state. "ALL"
      // gives a ticked box, 0 and a disabled field; "3" gives an unticked box and 3.
      HE_RzSpinEdit_CPUNbr->setEnabled(!all);
    } else if (s.Type == KavoHeScriptType::Process || s.Type == KavoHeScriptType::OssNs) {
      const bool all = s.TypeValue == "ALL";
      HE_CheckBox_AllProcesses->setChecked(all);
      // The word "ALL" is kept out of the name field, where it would read as a process name.
      HE_Edit_ProcessName->setText(all ? QString() : s.TypeValue);
      HE_Edit_ProcessName->setEnabled(!all);
    }
  }
  // 6.
  HE_Edit_OutputName->setText(s.File);
  // Switching the limit off ticks the whole list through the toggled handler, so the stored ticks
  // are set after this.
  HE_RzCheckBox_ScriptItemsLimit->setChecked(s.Limit);
  HE_GroupBox_ScriptItems->setVisible(s.Limit);
  for (int i = 0; i < HE_RzCheckList_ScriptItems->count(); ++i)
    Check(HE_RzCheckList_ScriptItems, i, KavoHeItemChecked(s.Items, i));
  Set_Script_Buttons();
  return true;
}

void TKavoHistoryExport::HE_RzRadioButton_TodayClick() {
  // A new date choice starts with the whole week ticked, so a limit made for another choice does
  // not stay behind, least of all when the group is hidden.
  for (QCheckBox* d : HE_CheckBox_SDay) d->setChecked(true);
  const int r = HE_DateGroup->checkedId();
  // Ids 0 and 1 are Today and Yesterday, where a choice of weekdays has no use; from 2, This Week,
  // on the group is shown.
  HE_GroupBox_Days->setVisible(r > 1);
}

void TKavoHistoryExport::HE_RzRadioButton_TypeClick() {
  HE_RzCheckBox_ScriptItemsLimit->show();
  // The items belong to the type, so the former type's list and its ticks go first. With no type
  // checked the list stays empty.
  HE_RzCheckList_ScriptItems->clear();
  const int t = HE_STypeGroup->checkedId();
  if (t >= 0) {
    const KavoHeScriptType type = KavoHeScriptType(t);
    const bool cpu = type == KavoHeScriptType::CPU || type == KavoHeScriptType::OssCPU;
    const bool proc = type == KavoHeScriptType::Process || type == KavoHeScriptType::OssNs;
    // System has neither a CPU nor a process limit, so the group disappears for it.
    HE_GroupBox_Limits2->setVisible(cpu || proc);
    HE_CheckBox_AllCPUs->setVisible(cpu);
    HE_RzSpinEdit_CPUNbr->setVisible(cpu);
    HE_CheckBox_AllProcesses->setVisible(proc);
    HE_Edit_ProcessName->setVisible(proc);
    if (cpu) {
      // A changed type begins with all CPUs; a number chosen for the former type is not carried
      // over.
      HE_CheckBox_AllCPUs->setChecked(true);
      HE_RzSpinEdit_CPUNbr->setValue(0);
    }
    if (proc) {
      HE_CheckBox_AllProcesses->setChecked(true);
      HE_Edit_ProcessName->clear();
    }
    // The script's types and the export kinds are separate enums, so the type is converted before
    // the list is filled.
    FillItems(HE_RzCheckList_ScriptItems, KavoHeScriptKind(type));
  }
  Set_Script_Buttons();
}

// Keeps the file name's ending in step with the chosen format: "Cpu.html" becomes "Cpu.TXT" and
// the reverse gives ".HTML". Another ending is left alone. As it runs on clicks only, loading a
// script does not rewrite its stored name.
void TKavoHistoryExport::HE_RzRadioButton_SOutputTypeClick(bool html) {
  const QString n = HE_Edit_OutputName->text().trimmed();
  if (!html && n.endsWith(".HTML", Qt::CaseInsensitive))
    HE_Edit_OutputName->setText(n.left(n.size() - 5) + ".TXT");
  else if (html && n.endsWith(".TXT", Qt::CaseInsensitive))
    HE_Edit_OutputName->setText(n.left(n.size() - 4) + ".HTML");
}

void TKavoHistoryExport::HE_RzBmpButton_SetFileNameClick() {
  const QString out = HE_Edit_OutputName->text().trimmed();
  // Takes what follows the last slash. "Out/Cpu.txt" gives "Cpu.txt"; without a slash lastIndexOf
  // is -1 and the whole text remains; "Out/" gives nothing and falls back to the name below.
  QString part = out.mid(out.lastIndexOf('/') + 1);
  if (part.isEmpty()) part = "Export.Txt";
  const QString folder = F.G_Export_Path.isEmpty() ? F.Folders.Desktop : F.G_Export_Path;
  QString path;
  if (SaveFileName) {
    path = SaveFileName("Save to what Tab-separated FileName?", part, "Text files (*.txt)", folder);
  } else {
    QFileDialog d(&F, "Save to what Tab-separated FileName?", folder, "Text files (*.txt)");
    d.setAcceptMode(QFileDialog::AcceptSave);
    // No question about overwriting, since the path only goes into the edit field here and no file
    // is written yet.
    d.setOption(QFileDialog::DontConfirmOverwrite);
    d.selectFile(part);
    if (d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty()) path = d.selectedFiles().first();
  }
  // A cancelled dialog leaves the name as it was.
  if (!path.isEmpty()) HE_Edit_OutputName->setText(path);
}

// Save and Execute go on and off together: database, file name, script name and type must be
// there, and the system shown must be the monitored one. Code that changes one of these without a
// signal has to call this itself.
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
  // Format and rated values are fixed in G_Export_File before the start, as the header is written
  // from them.
  G_Export_File.Rated = HE_RzCheckBox_UseRated->isChecked();
  // 2.
  const int t = HE_STypeGroup->checkedId();
  if (t < 0) return;
  const KavoHeScriptType type = KavoHeScriptType(t);
  if (type == KavoHeScriptType::CPU || type == KavoHeScriptType::OssCPU) {
    Ctrl_HE.CPU_Nbr = HE_CheckBox_AllCPUs->isChecked() ? 16 : HE_RzSpinEdit_CPUNbr->value();
  } else if (type == KavoHeScriptType::OssNs || type == KavoHeScriptType::Process) {
    const QString n = HE_Edit_ProcessName->text().trimmed();
    // An empty name counts as all processes and is sent as "*", the same as the ticked box.
    Ctrl_HE.Proc_Name = HE_CheckBox_AllProcesses->isChecked() || n.isEmpty() ? QString("*") : n;
    // Set back to all CPUs, or a number left by an earlier CPU export would narrow this request.
    Ctrl_HE.CPU_Nbr = 16;
  }
  // 3, 4.
  const int rule = HE_DateGroup->checkedId();
  // The rule is turned into dates at each run from the current date, so a saved "Yesterday" script
  // exports another day when it is run the next day.
  const auto [from, to] =
      KavoHeScriptDates(rule < 0 ? KavoHeDateRule::Yesterday : KavoHeDateRule(rule), QDate::currentDate());
  const QTime a = HE_DateTimePicker_Start->time(), b = HE_DateTimePicker_Stop->time();
  // The window runs from the first date at the start time to the last date at the stop time;
  // milliseconds are dropped.
  Ctrl_HE.Hist_Start = QDateTime(from, QTime(a.hour(), a.minute(), a.second()));
  Ctrl_HE.Hist_Stop = QDateTime(to, QTime(b.hour(), b.minute(), b.second()));
  // A window that would be empty or reversed gets one second: 22:00 to 06:00 on the same date
  // becomes 22:00:00 to 22:00:01.
  if (Ctrl_HE.Hist_Stop <= Ctrl_HE.Hist_Start) Ctrl_HE.Hist_Stop = Ctrl_HE.Hist_Start.addSecs(1);
  // 5.
  const QString db = HE_RzComboBox_DB->currentText();
  // This check must stay before db.back() below, which needs at least one character. A run from
  // the panel only shows the text; a command-line script also ends the client, with status 2.
  if (db.isEmpty()) {
    Script_Error = "No history database chosen";
    HE_RzPanel_Info->setText(Script_Error);
    if (!F.G_Script_Name.isEmpty()) CommandLineFailure("Script " + F.G_Script_Name + ": " + Script_Error, 2);
    return;
  }
  // The database is identified by the last character of its entry, so an entry ending in 2 gives
  // '2'. The texts of the list must keep that ending.
  Ctrl_HE.Hist_DB = db.back();
  // 6.
  const KavoHeKind kind = KavoHeScriptKind(type);
  // The ticks are turned into the kind's item flags before the starter runs, which writes the
  // header at once.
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
    // Only the file is given up here; the tab's pending request is deleted when Request_HE puts
    // the script's in its place.
    G_Export_File.Abandon();
    Status(kStopped, true);
    Ctrl_HE.State = 2;
    F.CtrlOf("HE").State = 2;
    HE_RzButton_Export->setEnabled(true);
  }
  // Set before the request goes out, as StopExport and the tab's starter look at it to report a
  // script that was cut off.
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
    // The request is sent all the same. Its end reaches EndExport, which sees file_failed_, shows
    // the failure and ends a command-line client with status 4.
    G_Export_File.Abandon();
    HE_RzPanel_Info->setText("Export Failed");
    SetInfo("Export Failed");
    F.Add_Actions_Trace("History export script: cannot create " + name + ": " + G_Export_File.LastError);
  }
  // 6.
  Request_HE(kind, true);
}

// Tells of a failure in three places, Script_Error, the trace and the error stream, before the
// client ends. Callers pass 2 for a script that cannot be loaded or has no database, 3 for a
// system that is not configured and 4 for a file that could not be written.
void TKavoHistoryExport::CommandLineFailure(const QString& why, int status) {
  Script_Error = why;
  F.Add_Actions_Trace(why);
  std::fprintf(stderr, "KAVO: %s\n", why.toLocal8Bit().constData());
  if (EndClient) EndClient(status);
}

// May be called again for the same script, as after a change of system. script_started_ makes
// later calls do nothing once the script was executed or has failed.
void TKavoHistoryExport::Run_Script(const QString& name) {
  if (script_started_) return;
  // 1.
  const int at = HE_RzComboBox_ScriptName->findText(name, Qt::MatchFixedString);
  // 2.
  if (at < 0) {
    if (auto* notice = qobject_cast<QWidget*>(F.FindControl("Main_RzPanel_Script"))) notice->hide();
    F.Add_Actions_Trace("Script " + name + " is not defined; the client goes on without it");
    // With the name cleared the client is an ordinary one again: a script later run from the panel
    // does not end it.
    F.G_Script_Name.clear();
    return;
  }
  // 3.
  {
    // Blocked so that the script is loaded once, by the direct call below, whose result is needed
    // here.
    QSignalBlocker block(HE_RzComboBox_ScriptName);
    HE_RzComboBox_ScriptName->setCurrentIndex(at);
  }
  if (!HE_RzComboBox_ScriptNameChange()) {
    // Set before the failure is reported, so a further call does not report it a second time.
    script_started_ = true;
    CommandLineFailure(Script_Error, 2);  // the loader's text names the script
    return;
  }
  const QString system = HE_RzPanel_System->text().trimmed();
  if (system != MonitoredSystem()) {
    auto* box = F.Main_RzComboBox_System;
    const int i = box ? box->findText(system, Qt::MatchFixedString) : -1;
    // The script's system must be in the main window's list; the match ignores case.
    if (i < 0) {
      script_started_ = true;
      CommandLineFailure("Script " + name + ": its system " + system + " is not configured", 3);
      return;
    }
    // Switches to the script's system and leaves script_started_ false, so that the next call gets
    // past the first test and finds the systems equal.
    box->setCurrentIndex(i);
    F.Main_RzComboBox_SystemChange(i);
    return;  // the new connection's database list runs the script again
  }
  // Set before the execution, so a call that arrives while the export runs cannot start it again.
  script_started_ = true;
  F.Add_Actions_Trace("Script " + name + " started");
  HE_RzButton_ExecuteClick();
}

