// The alarm action panel (AAC): its controls, Display, Save, Delete and its choices.
#include "client/screens/kavo_alarm_panels.h"
#include "client/screens/kavo_alarm_panel_parts.h"

using namespace kavo_alarm_parts;

// Edits one alarm action, moving it between the panel's controls, the records in A.AAC_dxMemData
// and the fixed-width A.AAC_Alter_Buffer. BuildAAC creates the controls and connects them to the
// handlers. Display fills the controls from a record, while Save and Delete fill the buffer and
// set Alter_Func before calling Request_AAC_Alter. The severity, EMS and email choices are visible
// while their check boxes are ticked, so Clear, Display and the click handlers each have to keep
// the two in step.
void TKavoAlarmPanels::BuildAAC() {
  auto* p = AAC_RzPanel_AlarmAction =
      new TKavoPanel(sheet_, "AAC_RzPanel_AlarmAction", "Action Config                   ");
  p->setGeometry(40, 40, 560, 330);
  p->setAutoFillBackground(true);
  Label(p, "Action Name", 8, 26, 90);
  Take(A.AAC_RzComboBox_Name, p, 100, 26, 250)->setToolTip("Name of Alarm Action Must be unique)");
  AAC_RzEdit_Description = Make<QLineEdit>(p, "AAC_RzEdit_Description", 100, 52, 440, 22);
  AAC_RzEdit_Description->setToolTip("Description of Alarm Action");
  AAC_RzEdit_Description->setMaxLength(80);
  Label(p, "Last Update", 360, 26, 76);
  Take(A.AAC_RzLabel_DateTime, p, 436, 26, 118, 20);
  AAC_CheckBox_Disable = Make<QCheckBox>(p, "AAC_CheckBox_Disable", 100, 78, 200, 22);
  AAC_CheckBox_Disable->setText("Disable this Action");
  auto* g = Make<QGroupBox>(p, "AAC_GroupBox_Action", 8, 104, 544, 180);
  g->setTitle("Alarm Action to perform");
  AAC_CheckBox_SendToScreen = Make<QCheckBox>(g, "AAC_CheckBox_SendToScreen", 8, 22, 140, 22);
  AAC_CheckBox_SendToScreen->setText("Send to Screen");
  AAC_CheckBox_SendToScreen->setToolTip("Send Alarm to KAVO Screen");
  AAC_CheckBox_SendToLog = Make<QCheckBox>(g, "AAC_CheckBox_SendToLog", 8, 48, 140, 22);
  AAC_CheckBox_SendToLog->setText("Send to LOG");
  AAC_CheckBox_SendToLog->setToolTip("Send Alarm to KAVO Log");
  // The order of entries matters: the record holds the index plus one, and index 3 is the one that
  // brings up the escalation interval.
  AAC_RzComboBox_Severity =
      List(g, "AAC_RzComboBox_Severity", {"Screen Alarm", "Yellow Alarm", "Red Alarm", "Incrementing Alarm"}, 160, 22, 160);
  AAC_RzComboBox_Severity->setToolTip("Log/Screen severity setting");
  AAC_RzLabel_SevInterval = Label(g, "Severity Escalation Interval in minutess", 160, 48, 250);
  AAC_RzLabel_SevInterval->setObjectName("AAC_RzLabel_SevInterval");
  AAC_RzSpinEdit_SevInterval = Spin(g, "AAC_RzSpinEdit_SevInterval", 1, 6000, 5, 420, 48);
  AAC_RzSpinEdit_SevInterval->setToolTip("Number of minutes before escalating to next severity level");
  AAC_CheckBox_SendToEMS = Make<QCheckBox>(g, "AAC_CheckBox_SendToEMS", 8, 86, 140, 22);
  AAC_CheckBox_SendToEMS->setText("Send to EMS");
  AAC_CheckBox_SendToEMS->setToolTip("Send Alarm to EMS Log");
  // Stored as the index plus one as well, so entries must keep their places.
  AAC_RzComboBox_EMS = List(g, "AAC_RzComboBox_EMS", {"Normal Message", "Emphasis Message", "Action Message"}, 160, 86, 160);
  AAC_RzComboBox_EMS->setToolTip("EMS Emphasis/Action settings");
  AAC_CheckBox_SendEmail = Make<QCheckBox>(g, "AAC_CheckBox_SendEmail", 8, 120, 140, 22);
  AAC_CheckBox_SendEmail->setText("Send to EMAIL");
  AAC_CheckBox_SendEmail->setToolTip("Send Email");
  Take(A.AAC_RzComboBox_Email, g, 160, 120, 220);
  AAC_RzButton_ViewEmail = Button(g, "AAC_RzButton_ViewEmail", "View", 386, 119, 50);
  AAC_RzButton_ViewEmail->setToolTip("View Email Locations");
  // The save callback receives the button pressed, because Save and Change share one handler that
  // tells them apart by pointer.
  const PanelButtons row = ButtonRow(
      this, p, "AAC", 8, 290, 82, [this] { AAC_RzButton_DisplayClick(); },
      [this](QPushButton* b) { AAC_RzButton_SaveClick(b); }, [this] { AAC_RzButton_DeleteClick(); },
      [this] { Clear_Panel_AAC(); });
  AAC_RzButton_Save = row.Save;
  AAC_RzButton_Change = row.Change;
  AAC_RzButton_Display = row.Display;
  AAC_RzButton_Delete = row.Delete;
  AAC_RzButton_Clear = row.Clear;
  AAC_RzButton_Close = row.Close;
  AAC_RzButton_Exit = Button(p, "AAC_RzButton_Exit", "X", 532, 2, 24);
  AAC_Panel_Out = StatusLabel(p, "AAC_Panel_Out", 8, 78, 16);
  AAC_Panel_Status = StatusLabel(p, "AAC_Panel_Status", 300, 78, 250);

  // clicked comes from the user and not from setChecked, so Clear and Display can set these boxes
  // without the handler putting the severity back to its first entry.
  for (QCheckBox* c : {AAC_CheckBox_SendToScreen, AAC_CheckBox_SendToLog})
    connect(c, &QCheckBox::clicked, this, [this] { AAC_CheckBox_SendToScreenLogClick(); });
  connect(AAC_CheckBox_SendToEMS, &QCheckBox::clicked, this, [this] { AAC_CheckBox_SendToEMSClick(); });
  connect(AAC_CheckBox_SendEmail, &QCheckBox::clicked, this, [this] { AAC_CheckBox_SendEmailClick(); });
  // currentIndexChanged also fires when code changes the index, so a setCurrentIndex elsewhere in
  // the panel updates the interval controls too. It stays silent when the index is already the one
  // asked for.
  connect(AAC_RzComboBox_Severity, &QComboBox::currentIndexChanged, this, [this] { AAC_RzComboBox_SeveritySelect(); });
  // activated fires on a user's choice, so selecting a name from code does not load a record by
  // itself.
  connect(A.AAC_RzComboBox_Name, &QComboBox::activated, this, [this] { AAC_RzButton_DisplayClick(); });
  connect(AAC_RzButton_Exit, &QPushButton::clicked, AAC_RzPanel_AlarmAction, &QWidget::hide);
  connect(AAC_RzButton_ViewEmail, &QPushButton::clicked, this, [this] { AAC_RzButton_ViewEmailClick(); });
}

// Puts the panel into the state for a new action: enabled, sent to screen and log at the lowest
// severity, with no EMS message and no email.
void TKavoAlarmPanels::Clear_Panel_AAC() {
  Front(AAC_RzPanel_AlarmAction);
  AAC_CheckBox_Disable->setChecked(false);
  AAC_CheckBox_SendToLog->setChecked(true);
  AAC_CheckBox_SendToScreen->setChecked(true);
  AAC_RzComboBox_Severity->setCurrentIndex(0);
  AAC_RzComboBox_Severity->show();
  // Hidden explicitly, since setting index 0 sends no signal when the box already stood at 0.
  AAC_RzLabel_SevInterval->hide();
  AAC_RzSpinEdit_SevInterval->hide();
  AAC_RzSpinEdit_SevInterval->setValue(60);
  AAC_CheckBox_SendToEMS->setChecked(false);
  AAC_RzComboBox_EMS->setCurrentIndex(0);
  AAC_RzComboBox_EMS->hide();
  AAC_CheckBox_SendEmail->setChecked(false);
  // kNone is the entry Save tests for when email is ticked, so a cleared panel cannot pass for one
  // with a location chosen.
  Select(A.AAC_RzComboBox_Email, kNone);
  A.AAC_RzComboBox_Email->setToolTip("Email settings" + kCrLf + "NOTE: If not set default is no email will be sent" +
                                     kCrLf + "NOTE: a name starting with '*GRP-' is a email group");
  A.AAC_RzComboBox_Email->hide();
  AAC_RzButton_ViewEmail->hide();
  ClearNamed(A.AAC_RzComboBox_Name, AAC_Panel_Status, AAC_RzEdit_Description, A.AAC_RzLabel_DateTime);
}

// Serves both boxes, as they share one severity. It stays visible while either is ticked, and a
// click on either returns it to Screen Alarm.
void TKavoAlarmPanels::AAC_CheckBox_SendToScreenLogClick() {
  const bool any = AAC_CheckBox_SendToScreen->isChecked() || AAC_CheckBox_SendToLog->isChecked();
  AAC_RzComboBox_Severity->setVisible(any);
  if (!any) {
    AAC_RzLabel_SevInterval->hide();
    AAC_RzSpinEdit_SevInterval->hide();
  }
  // If Incrementing Alarm was chosen, this change of index runs AAC_RzComboBox_SeveritySelect,
  // which hides the interval even while a box remains ticked.
  AAC_RzComboBox_Severity->setCurrentIndex(0);
}

void TKavoAlarmPanels::AAC_CheckBox_SendToEMSClick() {
  AAC_RzComboBox_EMS->setCurrentIndex(0);
  AAC_RzComboBox_EMS->setVisible(AAC_CheckBox_SendToEMS->isChecked());
}

// Unticking puts kNone back, so ticking again later does not bring back the former location, and
// Save asks for a choice.
void TKavoAlarmPanels::AAC_CheckBox_SendEmailClick() {
  const bool on = AAC_CheckBox_SendEmail->isChecked();
  A.AAC_RzComboBox_Email->setVisible(on);
  AAC_RzButton_ViewEmail->setVisible(on);
  if (!on) Select(A.AAC_RzComboBox_Email, kNone);
}

// The interval belongs to Incrementing Alarm, index 3. An index of -1, which Display sets for a
// code out of range, hides it as well.
void TKavoAlarmPanels::AAC_RzComboBox_SeveritySelect() {
  const bool inc = AAC_RzComboBox_Severity->currentIndex() == 3;
  AAC_RzLabel_SevInterval->setVisible(inc);
  AAC_RzSpinEdit_SevInterval->setVisible(inc);
}

void TKavoAlarmPanels::AAC_RzButton_DisplayClick() {
  const QString name = NameOr(A.AAC_RzComboBox_Name, AAC_Panel_Status);
  if (name.isEmpty()) return;
  const TKavoMemData* m = A.AAC_dxMemData;
  // A result of 0 ends the display before the choice controls are touched; otherwise it is the
  // record number the field reads below use.
  const int n = ShowRecord(m, "objname_alarm_action", name,
                             AAC_Panel_Status, AAC_RzEdit_Description, AAC_CheckBox_Disable, A.AAC_RzLabel_DateTime);
  if (n == 0) return;
  const auto f = [&](const char* field) { return Val(m, n, field); };
  // Everything optional is hidden first and shown again as the record's flags require, so nothing
  // lingers from the record displayed before.
  for (QWidget* w : std::initializer_list<QWidget*>{AAC_RzComboBox_EMS, AAC_RzComboBox_Severity, AAC_RzLabel_SevInterval,
                                                    AAC_RzSpinEdit_SevInterval, A.AAC_RzComboBox_Email,
                                                    AAC_RzButton_ViewEmail})
    w->hide();
  AAC_CheckBox_SendToScreen->setChecked(f("flag_on_screen") == "T");
  AAC_CheckBox_SendToLog->setChecked(f("flag_log_msg") == "T");
  if (AAC_CheckBox_SendToScreen->isChecked() || AAC_CheckBox_SendToLog->isChecked()) {
    AAC_RzComboBox_Severity->show();
    const int sev = NumOr(f("on_screen_appearance"), 0);
    // Turns the stored code 1 to 4 into an index: 3 selects index 2, Red Alarm. A code outside the
    // range, such as 0 or 7, leaves the box without a selection.
    AAC_RzComboBox_Severity->setCurrentIndex(sev >= 1 && sev <= 4 ? sev - 1 : -1);
    if (sev == 4) {
      // Shown here and not left to the index signal, which does not fire if the box already stood
      // at Incrementing Alarm when the controls were hidden above.
      AAC_RzLabel_SevInterval->show();
      AAC_RzSpinEdit_SevInterval->show();
      AAC_RzSpinEdit_SevInterval->setValue(NumOr(f("increment_interval"), 60));
    }
  }
  AAC_CheckBox_SendToEMS->setChecked(f("flag_log_ems") == "T");
  if (AAC_CheckBox_SendToEMS->isChecked()) {
    AAC_RzComboBox_EMS->show();
    const int t = NumOr(f("ems_msg_type"), 0);
    // Codes 1 to 3 map to indexes 0 to 2 in the same way: 2 selects Emphasis Message, and 5
    // selects nothing.
    AAC_RzComboBox_EMS->setCurrentIndex(t >= 1 && t <= 3 ? t - 1 : -1);
  }
  AAC_CheckBox_SendEmail->setChecked(f("flag_send_email") == "T");
  if (AAC_CheckBox_SendEmail->isChecked()) {
    A.AAC_RzComboBox_Email->show();
    AAC_RzButton_ViewEmail->show();
    Select(A.AAC_RzComboBox_Email, f("objname_email"));
  }
}

// Handles Save and Change alike; they differ in the function code alone. The checks come before
// the buffer is touched, so a refused save leaves its contents as they were.
void TKavoAlarmPanels::AAC_RzButton_SaveClick(QPushButton* sender) {
  const QString name = NameOr(A.AAC_RzComboBox_Name, AAC_Panel_Status);
  if (name.isEmpty()) return;
  if (AAC_CheckBox_SendEmail->isChecked() && A.AAC_RzComboBox_Email->currentText().trimmed() == kNone) {
    Status(AAC_Panel_Status, " No Email entered");
    A.AAC_RzComboBox_Email->setFocus();
    return;
  }
  if (sender != AAC_RzButton_Save && sender != AAC_RzButton_Change) return;
  QByteArray& b = A.AAC_Alter_Buffer;
  // Blanks the whole buffer, which Delete uses too, so fields skipped below go out as spaces and
  // not as values from an earlier request. fill keeps the size, which the offsets written below
  // depend on.
  b.fill(' ');
  using namespace L401;
  // The sense is reversed: the box says disabled and the field says active, so a ticked box writes
  // 'F'.
  b[FLAG_ACTIVE.offset] = AAC_CheckBox_Disable->isChecked() ? 'F' : 'T';
  Put(b, OBJNAME_ALARM_ACTION, name);
  Put(b, DESCRIPTION, AAC_RzEdit_Description->text().trimmed());
  const bool screen = AAC_CheckBox_SendToScreen->isChecked(), log = AAC_CheckBox_SendToLog->isChecked();
  b[FLAG_ON_SCREEN.offset] = screen ? 'T' : 'F';
  b[FLAG_LOG_MSG.offset] = log ? 'T' : 'F';
  if (screen || log) {
    const int sev = AAC_RzComboBox_Severity->currentIndex();
    // Back from index to code: index 2 becomes '3'. With nothing selected the index is -1 and '1'
    // is written.
    b[ON_SCREEN_APPEARANCE.offset] = char('1' + (sev >= 0 && sev <= 3 ? sev : 0));
    if (sev == 3) PutNum(b, INCREMENT_INTERVAL, qint64(AAC_RzSpinEdit_SevInterval->value()) * 60);
  }
  const int ems = AAC_RzComboBox_EMS->currentIndex();
  // The same conversion for three entries: index 1 becomes '2', and no selection becomes '1'.
  const char ems_type = char('1' + (ems >= 0 && ems <= 2 ? ems : 0));
  if (log) b[EMS_MSG_TYPE.offset] = ems_type;
  b[FLAG_LOG_EMS.offset] = AAC_CheckBox_SendToEMS->isChecked() ? 'T' : 'F';
  if (AAC_CheckBox_SendToEMS->isChecked()) b[EMS_MSG_TYPE.offset] = ems_type;
  b[FLAG_SEND_EMAIL.offset] = AAC_CheckBox_SendEmail->isChecked() ? 'T' : 'F';
  if (AAC_CheckBox_SendEmail->isChecked()) Put(b, OBJNAME_EMAIL, A.AAC_RzComboBox_Email->currentText().trimmed());
  // The function code tells the requests apart: '1' for Save, '2' for Change, and '3' in the
  // delete handler. It must be set before the request call.
  A.Ctrl_AAC_Alter.Alter_Func = sender == AAC_RzButton_Save ? '1' : '2';
  A.AAC_RzLabel_DateTime->setText(Stamp());
  A.Request_AAC_Alter();
}

// A delete is identified by its name alone, so the rest of the buffer stays blank and the other
// controls are not read.
void TKavoAlarmPanels::AAC_RzButton_DeleteClick() {
  const QString name = NameOr(A.AAC_RzComboBox_Name, AAC_Panel_Status);
  if (name.isEmpty()) return;
  AAC_Panel_Status->clear();
  A.AAC_Alter_Buffer.fill(' ');
  Put(A.AAC_Alter_Buffer, L401::OBJNAME_ALARM_ACTION, name);
  A.Ctrl_AAC_Alter.Alter_Func = '3';
  A.Request_AAC_Alter();
}

// Chooses the panel from the name's prefix: "*GRP-NIGHT" opens the email group panel, "NIGHT" the
// email location panel. The target is cleared before the name is selected, and its display handler
// runs last, once the name is in its box.
void TKavoAlarmPanels::AAC_RzButton_ViewEmailClick() {
  const QString e = A.AAC_RzComboBox_Email->currentText().trimmed();
  const bool group = e.startsWith("*GRP-");
  QWidget* panel = group ? static_cast<QWidget*>(AEG_RzPanel_EmailGroup) : AEL_RzPanel_EmailLoc;
  if (group) Clear_Panel_AEG();
  else Clear_Panel_AEL();
  Select(group ? A.AEG_RzComboBox_Name : A.AEL_RzComboBox_Name, e);
  Colour(panel);
  Front(panel);
  panel->show();
  if (group) AEG_RzButton_DisplayClick();
  else AEL_RzButton_DisplayClick();
}
