// The Alarms page's definition store: its controls, the requests and replies
// of the four kinds of definition, and the datasets that hold them.
#include "client/screens/kavo_alarms.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimeEdit>

#include "client/grid/kavo_frame.h"
#include "client/grid/kavo_memdata.h"
#include "client/net/kavo_lib.h"
#include "client/net/kavo_msgctrl.h"
#include "client/net/kavo_wire.h"
#include "client/views/kavo_kinds.h"
#include "client/views/kavo_views.h"
#include "client/screens/kavo_alarm_fields.h"
#include "server/wire/layouts/wire_layouts.h"

using namespace kavo_alarm_fields;

namespace {

// A dataset field of a definition kind: its name and its field of the record.
KavoAlarmDefKind::F AlarmDefField(const char* name, const WIRE_FIELD& f, int i = 0) { return {name, f.at(i), f.width}; }

// Every kind's record key is as wide; the e-mail kind's operation and key lie
// one byte later than the others'.
static_assert(L401::RECORD_KEY.width == L407::RECORD_KEY.width && L403::RECORD_KEY.width == L407::RECORD_KEY.width &&
              L405::RECORD_KEY.width == L407::RECORD_KEY.width);
// ProcessDefinition and UT_mData_Load_Rec read the record key of every kind with this one width,
// which the assertion above makes valid for all four layouts.
constexpr int kAlarmKeyWidth = L407::RECORD_KEY.width;

// One entry for each kind of definition, giving the places in its record that the generic code
// below works with. The constructor makes the datasets' fields from it and UT_mData_Load_Rec fills
// them from it, so a field added here appears in both. Field names matter: UT_mData_Load_Rec
// converts names ending in "_datetime" and the field increment_interval. A new kind also needs its
// own branch wherever the code below ends in AMT or the e-mail buffer as the last choice.
const std::vector<KavoAlarmDefKind>& DefKinds() {
  static const std::vector<KavoAlarmDefKind> kinds = {
      {"AC", L407::LENGTH, L407::OPERATION.offset, L407::RECORD_KEY.offset, L407::ALTER_FROM, L407::ALTER_TO,
       {AlarmDefField("objname_alarm", L407::OBJNAME_ALARM), AlarmDefField("description", L407::DESCRIPTION),
        AlarmDefField("flag_active", L407::FLAG_ACTIVE), AlarmDefField("last_update_datetime", L407::LAST_UPDATE),
        AlarmDefField("entity_type", L407::ENTITY_TYPE), AlarmDefField("entity_subtype", L407::ENTITY_SUBTYPE),
        AlarmDefField("processing_rule", L407::PROCESSING_RULE), AlarmDefField("physical_name", L407::PHYSICAL_NAME),
        AlarmDefField("alarm_event", L407::ALARM_EVENT), AlarmDefField("probe_interval", L407::PROBE_INTERVAL),
        AlarmDefField("probe_interval_error", L407::PROBE_INTERVAL_ERROR), AlarmDefField("percentage", L407::PERCENTAGE),
        AlarmDefField("delay_alarm", L407::DELAY_ALARM), AlarmDefField("delay_interval", L407::DELAY_INTERVAL),
        AlarmDefField("objname_monitor_times", L407::OBJNAME_MONITOR_TIMES),
        AlarmDefField("objname_alarm_action", L407::OBJNAME_ALARM_ACTION),
        AlarmDefField("signal_running_stopped", L407::SIGNAL_RUNNING_STOPPED),
        AlarmDefField("decimal_positions", L407::DECIMAL_POSITIONS), AlarmDefField("value32", L407::VALUE32)},
       "objname_alarm"},
      {"AAC", L401::LENGTH, L401::OPERATION.offset, L401::RECORD_KEY.offset, L401::ALTER_FROM, L401::ALTER_TO,
       {AlarmDefField("objname_alarm_action", L401::OBJNAME_ALARM_ACTION), AlarmDefField("description", L401::DESCRIPTION),
        AlarmDefField("flag_active", L401::FLAG_ACTIVE), AlarmDefField("last_update_datetime", L401::LAST_UPDATE),
        AlarmDefField("flag_on_screen", L401::FLAG_ON_SCREEN), AlarmDefField("on_screen_appearance", L401::ON_SCREEN_APPEARANCE),
        AlarmDefField("increment_interval", L401::INCREMENT_INTERVAL), AlarmDefField("flag_log_msg", L401::FLAG_LOG_MSG),
        AlarmDefField("flag_log_ems", L401::FLAG_LOG_EMS), AlarmDefField("ems_msg_type", L401::EMS_MSG_TYPE),
        AlarmDefField("flag_send_email", L401::FLAG_SEND_EMAIL), AlarmDefField("objname_email", L401::OBJNAME_EMAIL)},
       "objname_alarm_action"},
      {"AEL", L403::LENGTH, L403::OPERATION.offset, L403::RECORD_KEY.offset, L403::ALTER_FROM, L403::ALTER_TO,
       {AlarmDefField("record_function", L403::RECORD_FUNCTION), AlarmDefField("objname_email", L403::OBJNAME_EMAIL),
        AlarmDefField("objname_email_of_group", L403::OBJNAME_EMAIL_OF_GROUP), AlarmDefField("description", L403::DESCRIPTION),
        AlarmDefField("flag_active", L403::FLAG_ACTIVE), AlarmDefField("last_update_datetime", L403::LAST_UPDATE),
        AlarmDefField("address", L403::ADDRESS), AlarmDefField("objname_monitor_times", L403::OBJNAME_MONITOR_TIMES),
        AlarmDefField("temporary_turnoff_datetime", L403::TEMPORARY_TURNOFF)},
       "objname_email"},
      {"AMT", L405::LENGTH, L405::OPERATION.offset, L405::RECORD_KEY.offset, L405::ALTER_FROM, L405::ALTER_TO,
       {AlarmDefField("objname_monitor_times", L405::OBJNAME_MONITOR_TIMES), AlarmDefField("description", L405::DESCRIPTION),
        AlarmDefField("flag_active", L405::FLAG_ACTIVE), AlarmDefField("last_update_datetime", L405::LAST_UPDATE),
        AlarmDefField("array_mon", L405::DAYS, 0), AlarmDefField("array_tue", L405::DAYS, 1), AlarmDefField("array_wed", L405::DAYS, 2),
        AlarmDefField("array_thu", L405::DAYS, 3), AlarmDefField("array_fri", L405::DAYS, 4), AlarmDefField("array_sat", L405::DAYS, 5),
        AlarmDefField("array_sun", L405::DAYS, 6)},
       "objname_monitor_times"},
  };
  return kinds;
}

// The requests of the definition store (the routines' table).
const std::vector<KavoAlarmRequest>& Requests() {
  // Each row ties a routine to its message code and length, its Ctrl, its kind of definition and
  // whether it alters. Code 402 occurs three times, so the routine name and not the code tells the
  // group steps from the change of a location. The Ctrl name is also the key under which the
  // panels enter their labels in RequestPanels. The two catalogue requests have no kind.
  static const std::vector<KavoAlarmRequest> r = {
      {"Request_AAC_Alter", 400, 944, "AAC_Alter", "AAC", true},
      {"Request_AAC_Recs", 401, 513, "AAC_Recs", "AAC", false},
      {"Request_AEG_Add", 402, 1060, "AEG_Add", "AEL", true},
      {"Request_AEG_Delete", 402, 1060, "AEG_Delete", "AEL", true},
      {"Request_AEL_Alter", 402, 1060, "AEL_Alter", "AEL", true},
      {"Request_AEL_Recs", 403, 502, "AEL_Recs", "AEL", false},
      {"Request_AMT_Recs", 405, 513, "AMT_Recs", "AMT", false},
      {"Request_AMT_Alter", 404, 1232, "AMT_Alter", "AMT", true},
      {"Request_AC_Alter", 406, 1344, "AC_Alter", "AC", true},
      {"Request_AC_Recs", 407, 513, "AC_Recs", "AC", false},
      {"Request_AET", 410, 241, "AET", "", false},
      {"Request_AES", 411, 241, "AES", "", false},
  };
  return r;
}

// Looks the routine up by its exact name. A name not in the table gives the first row, so the
// strings used by the Request routines must agree with the table.
const KavoAlarmRequest& RequestOf(const char* routine) {
  for (const KavoAlarmRequest& r : Requests())
    if (qstrcmp(r.Routine, routine) == 0) return r;
  return Requests().front();
}

// Removes the first entry equal to the whole text, so taking out "CPU" leaves "CPU1" in the list.
// A text that is not there changes nothing.
void RemoveItem(QComboBox* box, const QString& text) {
  const int i = box->findText(text, Qt::MatchExactly);
  if (i >= 0) box->removeItem(i);
}

QIcon AlarmIcon(int i) { return QIcon(QString(":/kavo/alarms/alarm%1.xpm").arg(i)); }

template <class T>
T* Make(QWidget* parent, const char* name) {
  auto* w = new T(parent);
  w->setObjectName(name);
  return w;
}

}  // namespace

// Returns a reference into the static table, which stays valid until the program ends. An unknown
// code gives the first kind, AC.
const KavoAlarmDefKind& KavoAlarmDefKindOf(const QString& code) {
  for (const KavoAlarmDefKind& k : DefKinds())
    if (code == k.Code) return k;
  return DefKinds().front();
}

TKavoAlarmsScreen::TKavoAlarmsScreen(TKavoMsgCtrl& mc, TKavoViews* views, QObject* parent)
    : QObject(parent), mc_(mc), views_(views) {
  // Qt needs this call when the resources are linked in from a static library. It comes before the
  // icons, which are read from those resources.
  Q_INIT_RESOURCE(kavo_alarms);
  for (int i = 0; i < 4; ++i) Main_ImageList_Alarms[size_t(i)] = AlarmIcon(i);
  // Stands in as the status target in Send for requests that have no panel label.
  nil_panel_ = new QObject(this);
  nil_panel_->setObjectName("Nil_Panel_Status");
  // The alter buffers have the full length of their records, so the panels can write at the
  // layout's own offsets and SendDefinition can copy the same offsets into the message.
  AC_Alter_Buffer = QByteArray(L407::LENGTH, ' ');
  AAC_Alter_Buffer = QByteArray(L401::LENGTH, ' ');
  AEmail_Alter_Buffer = QByteArray(L403::LENGTH, ' ');
  AMT_Alter_Buffer = QByteArray(L405::LENGTH, ' ');
  // Makes one dataset: the record key first, by which records are found again, then the fields of
  // the kind in table order. Only the kinds given a sort field are sorted; the others pass a null
  // pointer.
  const auto dataset = [this](const QString& kind, const char* sorted) {
    auto* m = new TKavoMemData(this);
    m->AddField("record_key", "", 10);
    for (const auto& f : KavoAlarmDefKindOf(kind).Fields) m->AddField(f.Name, "", f.Width);
    if (sorted) {
      m->SetSortedField(sorted);
      m->KeyOrder = true;
    }
    m->SetActive(true);
    return m;
  };
  AC_dxMemData = dataset("AC", nullptr);
  AAC_dxMemData = dataset("AAC", "objname_alarm_action");
  AEmail_dxMemData = dataset("AEL", "objname_email");
  AMT_dxMemData = dataset("AMT", nullptr);
  // The controls must exist before any record arrives, since loading and deleting records also
  // changes the name lists.
  BuildControls();
  if (TFrKavoGrid* al = AL_KavoGrid()) WireGrid(al);
  // Each filled AA row refreshes the durations.
  KavoAlarmDurationsHook() = [this] { UT_Set_Alarm_Durations(); };
}

TKavoAlarmsScreen::~TKavoAlarmsScreen() {
  // The objects this screen owns (its panels) go first, while the lists and
  // hooks they give back and clear still exist.
  QList<QPointer<QObject>> kids;
  // The children are copied into guarded pointers first, because each delete changes the list of
  // children and may take others down with it. A pointer whose object has gone is null by then,
  // and deleting null does nothing.
  for (QObject* c : children()) kids << c;
  for (const QPointer<QObject>& c : kids) delete c.data();
  // The hook holds a pointer to this screen, so it is emptied before the screen goes.
  KavoAlarmDurationsHook() = nullptr;
  // Takes down the controls and menus that are still its children; a control placed elsewhere
  // belongs to its new parent.
  delete Lists;
  // This panel was made without a parent, so neither the loop above nor Lists takes it down.
  delete ATO_RzPanel_AlarmOff;
  // The tab sheet is deleted here only while it has no parent; with one, the parent owns it.
  if (Alarm_TabSheet_Active && Alarm_TabSheet_Active->objectName() == "Alarm_TabSheet_Active" &&
      !Alarm_TabSheet_Active->parent())
    delete Alarm_TabSheet_Active;
}

// The catalogues live in the object KavoAlarmCatalogueOf returns and not in this screen. Callers
// get the list itself, so clearing or appending changes the one catalogue.
QList<QByteArray>& TKavoAlarmsScreen::Entity_Type_Recs() { return KavoAlarmCatalogueOf().Types; }
QList<QByteArray>& TKavoAlarmsScreen::Entity_SubType_Recs() { return KavoAlarmCatalogueOf().SubTypes; }

// Makes the controls on a hidden holder, so the store can fill lists and labels before a panel
// shows them. The definition panels take the boxes and labels over and give them back to the
// holder when they are destroyed.
void TKavoAlarmsScreen::BuildControls() {
  Lists = new QWidget;
  Lists->setObjectName("FrAlarms_Lists");
  Lists->hide();
  QWidget* p = Lists;
  AC_RzComboBox_Name = Make<QComboBox>(p, "AC_RzComboBox_Name");
  AC_RzComboBox_Action = Make<QComboBox>(p, "AC_RzComboBox_Action");
  AC_RzComboBox_MonitorTimes = Make<QComboBox>(p, "AC_RzComboBox_MonitorTimes");
  AAC_RzComboBox_Name = Make<QComboBox>(p, "AAC_RzComboBox_Name");
  AAC_RzComboBox_Email = Make<QComboBox>(p, "AAC_RzComboBox_Email");
  AEL_RzComboBox_Name = Make<QComboBox>(p, "AEL_RzComboBox_Name");
  AEL_RzComboBox_MonitorTimes = Make<QComboBox>(p, "AEL_RzComboBox_MonitorTimes");
  AEG_RzComboBox_Name = Make<QComboBox>(p, "AEG_RzComboBox_Name");
  AMT_RzComboBox_Name = Make<QComboBox>(p, "AMT_RzComboBox_Name");
  // Only an editable box has a line edit, and the panels attach their upper case rule to it, so
  // this must be set before they are made.
  for (QComboBox* b : {AC_RzComboBox_Name, AAC_RzComboBox_Name, AEL_RzComboBox_Name, AEG_RzComboBox_Name,
                       AMT_RzComboBox_Name})
    b->setEditable(true);
  AC_RzListBox_EntityType = Make<QListWidget>(p, "AC_RzListBox_EntityType");
  // The list sorts itself, so the types are shown by name in whatever order the server sends them.
  AC_RzListBox_EntityType->setSortingEnabled(true);
  AC_RzListBox_EntitySubType = Make<QListWidget>(p, "AC_RzListBox_EntitySubType");
  AC_RzLabel_DateTime = Make<QLabel>(p, "AC_RzLabel_DateTime");
  AAC_RzLabel_DateTime = Make<QLabel>(p, "AAC_RzLabel_DateTime");
  AEL_RzLabel_DateTime = Make<QLabel>(p, "AEL_RzLabel_DateTime");
  AMT_RzLabel_DateTime = Make<QLabel>(p, "AMT_RzLabel_DateTime");
  // A label otherwise guesses from its content whether it is rich text; plain text shows every
  // character as it is.
  for (QLabel* l : {AC_RzLabel_DateTime, AAC_RzLabel_DateTime, AEL_RzLabel_DateTime, AMT_RzLabel_DateTime})
    l->setTextFormat(Qt::PlainText);
  // These boxes refer to a definition of another kind and may refer to none, which is their first
  // entry. UT_mData_Delete_All_Recs puts the entry back whenever it clears them.
  for (QComboBox* b : {AC_RzComboBox_Action, AAC_RzComboBox_Email, AC_RzComboBox_MonitorTimes,
                       AEL_RzComboBox_MonitorTimes})
    b->addItem("<NONE>");

  // The List of Alarms' Define buttons and the Active Alarms' filter buttons
  // (placed on the tab sheets by the install).
  AL_RzButton_DefAlarm = Make<QPushButton>(p, "AL_RzButton_DefAlarm");
  AL_RzButton_DefAlarm->setText("Define Alarm");
  AL_RzButton_DefMonitorTimes = Make<QPushButton>(p, "AL_RzButton_DefMonitorTimes");
  AL_RzButton_DefMonitorTimes->setText("Define Times");
  AL_RzButton_DefAlarmAction = Make<QPushButton>(p, "AL_RzButton_DefAlarmAction");
  AL_RzButton_DefAlarmAction->setText("Define Actions");
  AL_RzButton_DefEmailLocations = Make<QPushButton>(p, "AL_RzButton_DefEmailLocations");
  AL_RzButton_DefEmailLocations->setText("Define Email Addresses");
  AL_RzButton_DefEmailGroups = Make<QPushButton>(p, "AL_RzButton_DefEmailGroups");
  AL_RzButton_DefEmailGroups->setText("Define Email Groups");
  // The panels connect a second slot to these buttons when they are made. Qt runs slots in the
  // order of connection, so AL_DefineClick comes first, and the panel is cleared, coloured and
  // focused after it.
  connect(AL_RzButton_DefAlarm, &QPushButton::clicked, this, [this] { AL_DefineClick("AC_RzPanel_Alarm"); });
  connect(AL_RzButton_DefMonitorTimes, &QPushButton::clicked, this,
          [this] { AL_DefineClick("AMT_RzPanel_MonitorTimes"); });
  connect(AL_RzButton_DefAlarmAction, &QPushButton::clicked, this,
          [this] { AL_DefineClick("AAC_RzPanel_AlarmAction"); });
  connect(AL_RzButton_DefEmailLocations, &QPushButton::clicked, this,
          [this] { AL_DefineClick("AEL_RzPanel_EmailLoc"); });
  connect(AL_RzButton_DefEmailGroups, &QPushButton::clicked, this,
          [this] { AL_DefineClick("AEG_RzPanel_EmailGroup"); });
  AA_SpeedButton_Display = Make<QPushButton>(p, "AA_SpeedButton_Display");
  AA_SpeedButton_Display->setText("Display Only");
  AA_SpeedButton_Display->setToolTip("Display only Alarms that a user has not temporarily turned off");
  AA_SpeedButton_All = Make<QPushButton>(p, "AA_SpeedButton_All");
  AA_SpeedButton_All->setText("All Alarms");
  AA_SpeedButton_All->setToolTip("Display all Alarms even if temporarily turned off");
  AA_SpeedButton_TempOff = Make<QPushButton>(p, "AA_SpeedButton_TempOff");
  AA_SpeedButton_TempOff->setText("Temp Off only");
  AA_SpeedButton_TempOff->setToolTip("Display only Alarms that have been temporarily turned off");
  connect(AA_SpeedButton_Display, &QPushButton::clicked, this, [this] { AA_SpeedButton_DisplayClick(); });
  connect(AA_SpeedButton_All, &QPushButton::clicked, this, [this] { AA_SpeedButton_AllClick(); });
  connect(AA_SpeedButton_TempOff, &QPushButton::clicked, this, [this] { AA_SpeedButton_TempOffClick(); });

  // Both menus are children of the holder and go with it in the destructor.
  AA_PopupMenu = new QMenu(Lists);
  AA_PopupMenu->setObjectName("AA_PopupMenu");
  AA_PopupItem_DisplayAlarmDefinition = AA_PopupMenu->addAction("Display Alarm Definition");
  AA_PopupItem_DisplayAlarmDefinition->setObjectName("AA_PopupItem_DisplayAlarmDefinition");
  AA_PopupItem_TemporaryTurnOFFAlarm = AA_PopupMenu->addAction("Temporary Turn OFF Alarm");
  AA_PopupItem_TemporaryTurnOFFAlarm->setObjectName("AA_PopupItem_TemporaryTurnOFFAlarm");
  connect(AA_PopupItem_DisplayAlarmDefinition, &QAction::triggered, this,
          [this] { AA_PopupItem_DisplayAlarmDefinitionClick(); });
  connect(AA_PopupItem_TemporaryTurnOFFAlarm, &QAction::triggered, this,
          [this] { AA_PopupItem_TemporaryTurnOFFAlarmClick(); });
  AL_PopupMenu = new QMenu(Lists);
  AL_PopupMenu->setObjectName("AL_PopupMenu");
  AL_PopupItem_DisplayAlarmDefinition = AL_PopupMenu->addAction("Display Alarm Definition");
  AL_PopupItem_DisplayAlarmDefinition->setObjectName("AL_PopupItem_DisplayAlarmDefinition");
  AL_PopupItem_DisplayAlarmMonitorTimesDefinition = AL_PopupMenu->addAction("Display Alarm Monitor Times Definition");
  AL_PopupItem_DisplayAlarmMonitorTimesDefinition->setObjectName("AL_PopupItem_DisplayAlarmMonitorTimesDefinition");
  AL_PopupItem_DisplayAlarmActionDefinition = AL_PopupMenu->addAction("Display Alarm Action Definition");
  AL_PopupItem_DisplayAlarmActionDefinition->setObjectName("AL_PopupItem_DisplayAlarmActionDefinition");
  connect(AL_PopupItem_DisplayAlarmDefinition, &QAction::triggered, this,
          [this] { AL_PopupItem_DisplayAlarmDefinitionClick(); });
  connect(AL_PopupItem_DisplayAlarmMonitorTimesDefinition, &QAction::triggered, this,
          [this] { AL_PopupItem_DisplayAlarmMonitorTimesDefinitionClick(); });
  connect(AL_PopupItem_DisplayAlarmActionDefinition, &QAction::triggered, this,
          [this] { AL_PopupItem_DisplayAlarmActionDefinitionClick(); });
  BuildTurnOff();
}

// Builds the turn-off panel hidden and without a parent. The two questions lie in group boxes of
// their own because radio buttons exclude each other among the children of one parent: a choice of
// duration must not undo the choice above it.
void TKavoAlarmsScreen::BuildTurnOff() {
  auto* panel = new QGroupBox("Temporarily Turn OFF Alarm");
  panel->setObjectName("ATO_RzPanel_AlarmOff");
  panel->setGeometry(20, 20, 420, 330);
  panel->hide();
  ATO_RzPanel_AlarmOff = panel;
  ATO_Label_record_key = Make<QLabel>(panel, "ATO_Label_record_key");
  ATO_Label_record_key->hide();
  ATO_Label_alarm_datetime = Make<QLabel>(panel, "ATO_Label_alarm_datetime");
  ATO_Label_alarm_datetime->hide();
  ATO_RzPanel_AlarmName = Make<QLabel>(panel, "ATO_RzPanel_AlarmName");
  ATO_RzPanel_AlarmName->setGeometry(10, 24, 400, 20);
  for (QLabel* l : {ATO_Label_record_key, ATO_Label_alarm_datetime, ATO_RzPanel_AlarmName})
    l->setTextFormat(Qt::PlainText);
  auto* affects = new QGroupBox("Turning off this Alarm affects:", panel);
  affects->setGeometry(10, 50, 400, 64);
  ATO_RzRadioButton_ThisOnly = Make<QRadioButton>(affects, "ATO_RzRadioButton_ThisOnly");
  ATO_RzRadioButton_ThisOnly->setText("This Alarm instance only");
  ATO_RzRadioButton_ThisOnly->setGeometry(10, 18, 380, 20);
  ATO_RzRadioButton_AllAlarms = Make<QRadioButton>(affects, "ATO_RzRadioButton_AllAlarms");
  ATO_RzRadioButton_AllAlarms->setText("All instances based on this Alarm ");
  ATO_RzRadioButton_AllAlarms->setGeometry(10, 38, 380, 20);
  // Request 413 has no field for this choice: shown, not offered.
  const QString why = "The server's turn-off request has no field for this choice:\n"
                      "only this alarm instance is turned off.";
  for (QRadioButton* b : {ATO_RzRadioButton_ThisOnly, ATO_RzRadioButton_AllAlarms}) {
    b->setEnabled(false);
    b->setToolTip(why);
  }
  affects->setToolTip(why);
  auto* howLong = new QGroupBox("Set how long Alarm will be turned off", panel);
  howLong->setGeometry(10, 120, 400, 80);
  ATO_RzRadioButton_Hours = Make<QRadioButton>(howLong, "ATO_RzRadioButton_Hours");
  ATO_RzRadioButton_Hours->setText("Turn Alarm OFF for ");
  ATO_RzRadioButton_Hours->setGeometry(10, 20, 150, 22);
  ATO_RzSpinEdit_Hours = Make<QSpinBox>(howLong, "ATO_RzSpinEdit_Hours");
  // The spin box keeps the value between 1 and 23, so zero hours or a full day cannot be entered;
  // a longer time needs the date and time below.
  ATO_RzSpinEdit_Hours->setRange(1, 23);
  ATO_RzSpinEdit_Hours->setGeometry(170, 20, 60, 22);
  // The button has no text of its own: the date, time and Now controls beside it say what it
  // chooses.
  ATO_RzRadioButton_Resume = Make<QRadioButton>(howLong, "ATO_RzRadioButton_Resume");
  ATO_RzRadioButton_Resume->setGeometry(10, 48, 20, 22);
  ATO_DateTimePicker_Date = Make<QDateEdit>(howLong, "ATO_DateTimePicker_Date");
  ATO_DateTimePicker_Date->setDisplayFormat("yyyy/MM/dd");
  ATO_DateTimePicker_Date->setGeometry(34, 48, 110, 22);
  ATO_DateTimePicker_Time = Make<QTimeEdit>(howLong, "ATO_DateTimePicker_Time");
  ATO_DateTimePicker_Time->setDisplayFormat("HH:mm:ss");
  ATO_DateTimePicker_Time->setGeometry(150, 48, 90, 22);
  ATO_Button_Now = Make<QPushButton>(howLong, "ATO_Button_Now");
  ATO_Button_Now->setText("Now");
  ATO_Button_Now->setGeometry(250, 48, 50, 22);
  ATO_RzMemo = Make<QPlainTextEdit>(panel, "ATO_RzMemo");
  ATO_RzMemo->setGeometry(10, 206, 400, 60);
  ATO_RzButton_TurnOff = Make<QPushButton>(panel, "ATO_RzButton_TurnOff");
  ATO_RzButton_TurnOff->setText("Temporarily turn OFF Alarm");
  ATO_RzButton_TurnOff->setGeometry(10, 272, 200, 24);
  ATO_RzButton_Close = Make<QPushButton>(panel, "ATO_RzButton_Close");
  ATO_RzButton_Close->setText("Close");
  ATO_RzButton_Close->setGeometry(220, 272, 80, 24);
  ATO_RzButton_Exit = Make<QPushButton>(panel, "ATO_RzButton_Exit");
  ATO_RzButton_Exit->setText("X");
  ATO_RzButton_Exit->setGeometry(392, 4, 22, 18);
  ATO_Panel_Out = Make<QLabel>(panel, "ATO_Panel_Out");
  ATO_Panel_Out->setGeometry(10, 302, 20, 20);
  ATO_Panel_Status = Make<QLabel>(panel, "ATO_Panel_Status");
  ATO_Panel_Status->setGeometry(34, 302, 376, 20);
  ATO_Panel_Status->setTextFormat(Qt::PlainText);
  connect(ATO_Button_Now, &QPushButton::clicked, this, [this] { ATO_Button_NowClick(); });
  connect(ATO_RzButton_TurnOff, &QPushButton::clicked, this, [this] { ATO_RzButton_TurnOffClick(); });
  connect(ATO_RzButton_Exit, &QPushButton::clicked, this, [this] { ATO_RzButton_ExitClick(); });
  // Close and X share one handler, so both leave the panel in the same way.
  connect(ATO_RzButton_Close, &QPushButton::clicked, this, [this] { ATO_RzButton_ExitClick(); });
}

// Takes the time from the TandemTime hook when it is set and from this computer's clock otherwise.
// The milliseconds count from the epoch, and the result is in this computer's time zone.
QDateTime TKavoAlarmsScreen::TandemNow() const {
  return QDateTime::fromMSecsSinceEpoch(TandemTime ? TandemTime() : QDateTime::currentMSecsSinceEpoch());
}

// ------------------------------------------------------------ screen hooks

void TKavoAlarmsScreen::Enter(int page) {
  // The grid of page 79 is created before anything is requested and before AA_Mark_New_Records
  // runs.
  if (page == 79) UT_KavoGrid_AA_Create();
  // Pages 79 to 81 share one load: the first of them entered requests the definitions, and the
  // flag keeps the others from asking again until SystemInfo resets it. While alarms are disabled
  // the flag stays unset, so a later entry tries again.
  if (page >= 79 && page <= 81 && !Ctrl_AA.Requested) Request_Alarm_Definitions();
  if (page == 79) AA_Mark_New_Records();
}

void TKavoAlarmsScreen::Clear(const QString& code, const QStringList&) {
  if (code == "AA") Clear_Screen_AA();
  if (code == "AL") Clear_Screen_AL();
}

void TKavoAlarmsScreen::TimerTick(const QString& timer) {
  if (timer == "Main_Timer_Icons") Main_Timer_IconsTimer();
  else if (timer == "Main_Timer_5_second") UT_Set_Alarm_Durations();
}

void TKavoAlarmsScreen::SystemChanged() {
  // The definitions held belong to the system just left, so they are dropped before the new one
  // answers. The panel hook is empty when no panels exist.
  UT_Init_Alarm_Database();
  if (Clear_Panel_AC) Clear_Panel_AC();
  UT_Set_Alarm_State(false);
}

void TKavoAlarmsScreen::SystemInfo(bool alarm_flag, bool zalarms) {
  // Both conditions must hold; otherwise the tab is switched off and nothing is requested.
  Alarms_Enabled = alarm_flag && zalarms;
  // Resetting the flags lets the definitions be loaded again and lets the end blocks of both
  // catalogues start their next requests again.
  Ctrl_AA.Requested = Ctrl_AET.Requested = Ctrl_AES.Requested = false;
  if (ShowAlarmTab) ShowAlarmTab(Alarms_Enabled);
  if (!Alarms_Enabled) return;
  UT_Set_Alarm_State(false);
  UT_Init_Alarm_Database();
  Clear_Screen_AA();
  Clear_Screen_AL();
  Request_AA_Counts();
  const int page = CurrentPage();
  // A user already on one of these pages does not enter it again, so the definitions are requested
  // here. On any other page Enter does it at the first visit.
  if (page >= 79 && page <= 81) Request_Alarm_Definitions();
}

// ------------------------------------------------------------ requests

TKavoAlarmsScreen::Ctrl& TKavoAlarmsScreen::CtrlNamed(const char* name) {
  // Maps the table's Ctrl name to the member holding that request's id, function code and flag.
  // AES is not tested but is what remains at the end, so a new Ctrl needs a line here or it would
  // share that one.
  const QString n = name;
  if (n == "AAC_Alter") return Ctrl_AAC_Alter;
  if (n == "AAC_Recs") return Ctrl_AAC_Recs;
  if (n == "AEG_Add") return Ctrl_AEG_Add;
  if (n == "AEG_Delete") return Ctrl_AEG_Delete;
  if (n == "AEL_Alter") return Ctrl_AEL_Alter;
  if (n == "AEL_Recs") return Ctrl_AEL_Recs;
  if (n == "AMT_Recs") return Ctrl_AMT_Recs;
  if (n == "AMT_Alter") return Ctrl_AMT_Alter;
  if (n == "AC_Alter") return Ctrl_AC_Alter;
  if (n == "AC_Recs") return Ctrl_AC_Recs;
  if (n == "AET") return Ctrl_AET;
  return Ctrl_AES;
}

// Registers the reply routine for a new request id, writes the id into a copy of the message and
// sends it.
void TKavoAlarmsScreen::Send(Ctrl& c, int code, const QByteArray& body, QObject* out, QObject* status,
                             void (TKavoAlarmsScreen::*reply)(const QByteArray&)) {
  // The Ctrl's former id is given up before a new one is taken, so each Ctrl has one id at a time.
  mc_.UT_MsgCtrl_Delete(c.Req_Id);
  // The answer comes back through the lambda, which calls the reply member on this screen. A
  // request without a status label uses the nil object.
  c.Req_Id = mc_.UT_MsgCtrl_Add(out, status ? status : nil_panel_, false, 0, false,
                                [this, reply](const QByteArray& b) { (this->*reply)(b); });
  QByteArray msg = body;
  // The id exists only once UT_MsgCtrl_Add has returned, so it is written into the message here
  // and not where the message is built.
  LB_StrPCopy(c.Req_Id.toLatin1(), msg, 45, 20);
  SentCodes << code;
  mc_.UT_MsgCtrl_Send_Msg(msg);
}

// Builds and sends any request of the table. An alter takes its function code from the Ctrl and
// its fields from the kind's buffer, so the caller sets both first; a list or catalogue request
// needs no preparation.
void TKavoAlarmsScreen::SendDefinition(const KavoAlarmRequest& r) {
  // The two catalogue requests go out even while alarms are disabled; the definition requests do
  // not.
  const bool catalogue = r.Code == 410 || r.Code == 411;
  if (!catalogue && !Alarms_Enabled) return;
  // Process_AES appends each block it gets, so the old entries must go before the request or a
  // second load would double them. The same holds for the types and Process_AET below.
  if (r.Code == 411) {
    Entity_SubType_Recs().clear();
    AC_RzListBox_EntitySubType->clear();
  }
  if (r.Code == 410) {
    Entity_Type_Recs().clear();
    AC_RzListBox_EntityType->clear();
  }
  Ctrl& c = CtrlNamed(r.Ctrl);
  QByteArray msg = UT_Init_Msg(r.Length, r.Code);
  if (r.Alter) {
    const KavoAlarmDefKind& k = KavoAlarmDefKindOf(r.Kind);
    const QString kind = r.Kind;
    // Locations and groups both have the kind AEL and so share the e-mail buffer, the last choice
    // here.
    const QByteArray& buf = kind == "AC"    ? AC_Alter_Buffer
                            : kind == "AAC" ? AAC_Alter_Buffer
                            : kind == "AMT" ? AMT_Alter_Buffer
                                            : AEmail_Alter_Buffer;
    msg[200] = c.Alter_Func;
    // AlterTo is the last byte and not the one after it, hence the + 1: a range from 300 to 309
    // has 10 bytes. Only this range is copied, so the header made by UT_Init_Msg stays as it is.
    msg.replace(k.AlterFrom, k.AlterTo - k.AlterFrom + 1, Field(buf, k.AlterFrom, k.AlterTo - k.AlterFrom + 1));
    msg[29] = 'T';
    // The first mark lies where the kind's shorter list request ends. Request 403 is 502 bytes
    // long with its last byte at 501, the other list requests are 513 long with theirs at 512. The
    // e-mail kind is told by its record length of 1060.
    msg[k.Size == 1060 ? 501 : 512] = '<';
    msg[k.Size - 1] = '<';
  } else {
    msg[r.Length - 1] = '<';
  }
  // Process_AES is the starting value and remains for request 411, which has no kind and matches
  // no test below.
  void (TKavoAlarmsScreen::*reply)(const QByteArray&) = &TKavoAlarmsScreen::Process_AES;
  const QString kind = r.Kind;
  if (r.Code == 410) reply = &TKavoAlarmsScreen::Process_AET;
  else if (kind == "AC") reply = &TKavoAlarmsScreen::Process_AC;
  else if (kind == "AAC") reply = &TKavoAlarmsScreen::Process_AAC;
  else if (kind == "AMT") reply = &TKavoAlarmsScreen::Process_AMT;
  else if (kind == "AEL") reply = &TKavoAlarmsScreen::Process_AEL;
  // Both group steps have the kind AEL and were given Process_AEL above, so these tests must come
  // last to replace it with the routines that continue the chain.
  if (QString(r.Routine) == "Request_AEG_Add") reply = &TKavoAlarmsScreen::Process_AEG_Add;
  if (QString(r.Routine) == "Request_AEG_Delete") reply = &TKavoAlarmsScreen::Process_AEG_Delete;
  // A request whose Ctrl has no entry gets a pair of null pointers, and Send then uses the nil
  // object for the status.
  const auto panels = RequestPanels.value(r.Ctrl);
  Send(c, r.Code, msg, panels.first, panels.second, reply);
}

// The e-mail group chain: the answer's record is kept like any e-mail
// block; unless the step failed, the group panel sends the next one.
void TKavoAlarmsScreen::Process_AEG_Add(const QByteArray& block) {
  // The answer is stored before the next member is sent, so each step starts from a dataset that
  // holds the one before it.
  ProcessDefinition("AEL", block);
  // Error indicator '2' ends the chain, and the panel shows the group as it is stored, with the
  // members that did go through. Any other answer goes on to the next member.
  if (UT_LoadLocalBuffer(block, L403::LENGTH)[kavo::kHdrErrorIndicator] == '2') {
    if (AEG_ChainError) AEG_ChainError();
  } else if (AEG_AddNextRec) {
    AEG_AddNextRec();
  }
}
void TKavoAlarmsScreen::Process_AEG_Delete(const QByteArray& block) {
  // Works as the add chain does, with the panel's delete step. The hooks are empty once the panels
  // are gone; an answer arriving then is still stored but starts nothing more.
  ProcessDefinition("AEL", block);
  if (UT_LoadLocalBuffer(block, L403::LENGTH)[kavo::kHdrErrorIndicator] == '2') {
    if (AEG_ChainError) AEG_ChainError();
  } else if (AEG_DeleteNextRec) {
    AEG_DeleteNextRec();
  }
}

void TKavoAlarmsScreen::Request_Alarm_Definitions() {
  // Leaves before the flag is set, so the load can still happen once alarms are enabled.
  if (!Alarms_Enabled) return;
  // Set when the requests go out and not when they are answered, so changing pages in between does
  // not send them twice.
  Ctrl_AA.Requested = true;
  // Starts a sequence: the end of the types requests the sub-types, and the end of those requests
  // the alarm definitions and the active alarms. The other three kinds do not depend on the
  // catalogue and are requested at once.
  Request_AET();
  Request_AEL_Recs();
  Request_AAC_Recs();
  Request_AMT_Recs();
}

void TKavoAlarmsScreen::Request_AAC_Alter() { SendDefinition(RequestOf("Request_AAC_Alter")); }
void TKavoAlarmsScreen::Request_AAC_Recs() { SendDefinition(RequestOf("Request_AAC_Recs")); }
void TKavoAlarmsScreen::Request_AEG_Add() { SendDefinition(RequestOf("Request_AEG_Add")); }
void TKavoAlarmsScreen::Request_AEG_Delete() { SendDefinition(RequestOf("Request_AEG_Delete")); }
void TKavoAlarmsScreen::Request_AEL_Alter() { SendDefinition(RequestOf("Request_AEL_Alter")); }
void TKavoAlarmsScreen::Request_AEL_Recs() { SendDefinition(RequestOf("Request_AEL_Recs")); }
void TKavoAlarmsScreen::Request_AC_Alter() { SendDefinition(RequestOf("Request_AC_Alter")); }
void TKavoAlarmsScreen::Request_AC_Recs() { SendDefinition(RequestOf("Request_AC_Recs")); }
void TKavoAlarmsScreen::Request_AET() { SendDefinition(RequestOf("Request_AET")); }
void TKavoAlarmsScreen::Request_AES() { SendDefinition(RequestOf("Request_AES")); }
void TKavoAlarmsScreen::Request_AMT_Recs() { SendDefinition(RequestOf("Request_AMT_Recs")); }
void TKavoAlarmsScreen::Request_AMT_Alter() { SendDefinition(RequestOf("Request_AMT_Alter")); }

// ------------------------------------------------------------ replies

void TKavoAlarmsScreen::ProcessDefinition(const QString& kind, const QByteArray& block) {
  const KavoAlarmDefKind& k = KavoAlarmDefKindOf(kind);
  const QByteArray rec = UT_LoadLocalBuffer(block, k.Size);
  // An error answer and the end block of a stream carry no record, so they leave before the
  // operation is looked at.
  if (rec[kavo::kHdrErrorIndicator] == '2' || rec[kavo::kHdrErrorIndicator] == '3' || rec[kavo::kHdrFlagStream] == '2') return;
  const char op = rec[k.OpAt];
  const QString key = Text(rec, k.KeyAt, kAlarmKeyWidth);
  // Only alarm definitions have a grid here. For the other kinds, or while the grid does not
  // exist, the pointer is null and only the dataset and the name lists change.
  TFrKavoGrid* al = kind == "AC" ? AL_KavoGrid() : nullptr;
  // Operation '0' adds or replaces one record, '1' deletes one and '2' deletes all of the kind.
  // The dataset is changed first and the grid follows.
  switch (op) {
    case '0':
      UT_mData_Load_Rec(kind, rec);
      // The grid's row id is the key field as it stands in the record. The delete below forms it
      // in the same way; an id made differently would not find the row.
      if (al) al->Grid->IdRowUpdateCreate(QString::fromLatin1(Field(rec, k.KeyAt, kAlarmKeyWidth)), rec, k.Size);
      break;
    case '1':
      UT_mData_Delete_One_Rec(kind, key);
      if (al) al->Grid->IdRowDelete(QString::fromLatin1(Field(rec, k.KeyAt, kAlarmKeyWidth)));
      break;
    case '2':
      UT_mData_Delete_All_Recs(kind);
      if (al) al->Grid->ClearData();
      break;
    default:
      // An unknown operation is logged and changes nothing, so the grid refresh below is skipped
      // as well.
      if (StatusLog) StatusLog(" Alarm definition block with unknown operation ignored");
      return;
  }
  if (al) AfterGridChange(al);
}

void TKavoAlarmsScreen::AfterGridChange(TFrKavoGrid* f) {
  f->Grid->AdjustColumnWides();
  f->Grid->AdjustRowHeights();
  f->Grid->UpdateSortFilter();
}

// Send takes a member that has the block as its only argument, so each of these four adds the kind
// that ProcessDefinition needs.
void TKavoAlarmsScreen::Process_AC(const QByteArray& block) { ProcessDefinition("AC", block); }
void TKavoAlarmsScreen::Process_AAC(const QByteArray& block) { ProcessDefinition("AAC", block); }
void TKavoAlarmsScreen::Process_AEL(const QByteArray& block) { ProcessDefinition("AEL", block); }
void TKavoAlarmsScreen::Process_AMT(const QByteArray& block) { ProcessDefinition("AMT", block); }

void TKavoAlarmsScreen::Process_AET(const QByteArray& block) {
  const QByteArray rec = UT_LoadLocalBuffer(block, L410::LENGTH);
  // An error block adds nothing and does not continue the sequence, so the sub-types are not
  // requested after it.
  if (rec[kavo::kHdrErrorIndicator] == '2') return;
  // Blocks are collected one by one until stream flag '2' marks the end; only then is the list
  // filled.
  if (rec[kavo::kHdrFlagStream] != '2') {
    Entity_Type_Recs().append(rec);
    return;
  }
  // Only the first end block requests the sub-types. SystemInfo resets the flag for the next load.
  if (!Ctrl_AET.Requested) {
    Ctrl_AET.Requested = true;
    Request_AES();
  }
  // The list shows the array once, also after a repeated end block.
  AC_RzListBox_EntityType->clear();
  // Each item is the name at its field width, 80 blanks and the type code. The code is thus part
  // of the item's text but lies far to the right of the name.
  for (const QByteArray& t : Entity_Type_Recs())
    AC_RzListBox_EntityType->addItem(QString::fromLatin1(Field(t, L410::NAME.offset, L410::NAME.width)) +
                                     QString(80, ' ') +
                                     QString::fromLatin1(Field(t, L410::ENTITY_TYPE.offset, L410::ENTITY_TYPE.width)));
}

void TKavoAlarmsScreen::Process_AES(const QByteArray& block) {
  const QByteArray rec = UT_LoadLocalBuffer(block, L411::LENGTH);
  if (rec[kavo::kHdrErrorIndicator] == '2') return;
  if (rec[kavo::kHdrFlagStream] != '2') {
    Entity_SubType_Recs().append(rec);
    return;
  }
  // By now both catalogues are complete, so the alarm definitions and the active alarms that
  // follow find them filled. A repeated end block requests nothing.
  if (!Ctrl_AES.Requested) {
    Ctrl_AES.Requested = true;
    Request_AC_Recs();
    Request_Alarm_Active();
  }
}

// ------------------------------------------------------------ datasets

void TKavoAlarmsScreen::NameLists(const QString& kind, char function, QList<QComboBox*>* add) const {
  // Gives the boxes that list a name of this kind: its own name box and those where another kind
  // refers to it. An action is thus offered in its own panel and in the alarm's.
  if (kind == "AC") *add << AC_RzComboBox_Name;
  if (kind == "AAC") *add << AAC_RzComboBox_Name << AC_RzComboBox_Action;
  if (kind == "AMT") *add << AMT_RzComboBox_Name << AC_RzComboBox_MonitorTimes << AEL_RzComboBox_MonitorTimes;
  // E-mail records differ by their function: '1' is listed as a location and '2' as a group, and
  // an action can mail to either. A member record, '3', goes into no list, since its name is that
  // of its group.
  if (kind == "AEL") {
    if (function == '1') *add << AEL_RzComboBox_Name;
    if (function == '1' || function == '2') *add << AAC_RzComboBox_Email;
    if (function == '2') *add << AEG_RzComboBox_Name;
  }
}

// Adds the record, or replaces the one with the same key, so a block received twice leaves one
// record.
void TKavoAlarmsScreen::UT_mData_Load_Rec(const QString& kind, const QByteArray& block) {
  const KavoAlarmDefKind& k = KavoAlarmDefKindOf(kind);
  TKavoMemData* m = kind == "AC" ? AC_dxMemData : kind == "AAC" ? AAC_dxMemData : kind == "AEL" ? AEmail_dxMemData
                                                                                                 : AMT_dxMemData;
  const QByteArray rec = UT_LoadLocalBuffer(block, k.Size);
  m->SetActive(true);
  const QString key = Text(rec, k.KeyAt, kAlarmKeyWidth);
  // Record numbers count from 1; 0 means that no record has this key.
  const int n = m->GetRecNoByFieldValue("record_key", key);
  if (n == 0) {
    m->Append();
    // Only a new record adds its name to the lists. A replaced one has its entry already and would
    // otherwise appear twice.
    QList<QComboBox*> lists;
    // The byte is read at the e-mail layout's place for every kind, but NameLists looks at it for
    // AEL only.
    NameLists(kind, rec[L403::RECORD_FUNCTION.offset], &lists);
    for (const auto& f : k.Fields)
      if (qstrcmp(f.Name, k.NameField) == 0)
        for (QComboBox* b : lists) b->addItem(Text(rec, f.Offset, f.Width));
  } else {
    m->SetRecNo(n);
    m->Edit();
  }
  m->SetField("record_key", key);
  for (const auto& f : k.Fields) {
    const QByteArray raw = Field(rec, f.Offset, f.Width);
    QString v = QString::fromLatin1(raw).trimmed();
    // The conversion gets the field's bytes untrimmed and replaces the trimmed text. It applies to
    // the last update and to the e-mail kind's turn-off time.
    if (QString(f.Name).endsWith("_datetime")) v = LB_BBDateTimeToDateTimeString(raw);
    // The record holds seconds and the dataset minutes: 600 becomes 10, and 90 becomes 1 because
    // the division drops the rest. A field that is no number counts as 300 seconds, so 5 minutes.
    if (QString(f.Name) == "increment_interval") {
      bool ok = false;
      qint64 s = raw.trimmed().toLongLong(&ok);
      if (!ok) s = 300;
      v = QString::number(s / 60);
    }
    m->SetField(f.Name, v);
  }
  // Completes the append or the edit begun above.
  m->Post();
}

void TKavoAlarmsScreen::UT_mData_Delete_One_Rec(const QString& kind, const QString& key) {
  const KavoAlarmDefKind& k = KavoAlarmDefKindOf(kind);
  TKavoMemData* m = kind == "AC" ? AC_dxMemData : kind == "AAC" ? AAC_dxMemData : kind == "AEL" ? AEmail_dxMemData
                                                                                                 : AMT_dxMemData;
  const int n = m->GetRecNoByFieldValue("record_key", key);
  // A key that is not held is logged and changes neither the dataset nor the lists.
  if (n == 0) {
    if (StatusLog) StatusLog(" Alarm definition delete for unknown key " + key + " ignored");
    return;
  }
  m->SetRecNo(n);
  // The block gives only the key, so the name is read from the record while it still exists; the
  // lists and the name box need it below.
  QString name;
  m->FieldByName(k.NameField, &name);
  QList<QComboBox*> lists;
  QComboBox* nameBox = nullptr;
  QLabel* stamp = nullptr;
  if (kind == "AC") {
    lists = {AC_RzComboBox_Name};
    nameBox = AC_RzComboBox_Name;
    stamp = AC_RzLabel_DateTime;
  } else if (kind == "AAC") {
    lists = {AAC_RzComboBox_Name, AC_RzComboBox_Action};
    nameBox = AAC_RzComboBox_Name;
    stamp = AAC_RzLabel_DateTime;
  } else if (kind == "AEL") {
    // All three e-mail lists are named whatever the record's function, since RemoveItem passes
    // over a list that lacks the name.
    lists = {AEL_RzComboBox_Name, AAC_RzComboBox_Email, AEG_RzComboBox_Name};
    nameBox = AEL_RzComboBox_Name;
    stamp = AEL_RzLabel_DateTime;
  } else {
    lists = {AMT_RzComboBox_Name, AC_RzComboBox_MonitorTimes, AEL_RzComboBox_MonitorTimes};
    nameBox = AMT_RzComboBox_Name;
    stamp = AMT_RzLabel_DateTime;
  }
  // A member record's name is its group's: the group keeps its list entry.
  QString function;
  m->FieldByName("record_function", &function);
  if (!(kind == "AEL" && function == "3"))
    for (QComboBox* b : lists) RemoveItem(b, name);
  m->Delete();
  // Removing the current entry makes the box show another one, so the deleted name is put back
  // after the removal. The panel then still names the definition that went, with "deleted" in
  // place of its date.
  nameBox->setEditText(name);
  stamp->setText("deleted");
}

// Empties the kind's dataset and every list that offers its names. It leaves the grid alone:
// ProcessDefinition and SystemInfo clear that themselves.
void TKavoAlarmsScreen::UT_mData_Delete_All_Recs(const QString& kind) {
  if (kind == "AC") {
    AC_dxMemData->DeleteAll();
    AC_RzComboBox_Name->clear();
  } else if (kind == "AAC") {
    AAC_dxMemData->DeleteAll();
    AAC_RzComboBox_Name->clear();
    AC_RzComboBox_Action->clear();
    // Clearing the box also removed this entry. It is put back and chosen, since the name chosen
    // before no longer exists.
    AC_RzComboBox_Action->addItem("<NONE>");
    AC_RzComboBox_Action->setCurrentIndex(0);
  } else if (kind == "AEL") {
    AEmail_dxMemData->DeleteAll();
    AEL_RzComboBox_Name->clear();
    AEG_RzComboBox_Name->clear();
    // This box offers locations and groups together, and both are in the one e-mail dataset, so
    // all their lists are emptied with it.
    AAC_RzComboBox_Email->clear();
    AAC_RzComboBox_Email->addItem("<NONE>");
    AAC_RzComboBox_Email->setCurrentIndex(0);
  } else {
    AMT_dxMemData->DeleteAll();
    AMT_RzComboBox_Name->clear();
    for (QComboBox* b : {AC_RzComboBox_MonitorTimes, AEL_RzComboBox_MonitorTimes}) {
      b->clear();
      b->addItem("<NONE>");
      b->setCurrentIndex(0);
    }
  }
}

// Empties the four kinds in the store only; nothing is sent to the server. The entity catalogues
// stay until they are requested again.
void TKavoAlarmsScreen::UT_Init_Alarm_Database() {
  for (const char* k : {"AC", "AAC", "AEL", "AMT"}) UT_mData_Delete_All_Recs(k);
}

// Hands over the five panels' object names in one text separated by blanks, so a panel renamed in
// its Build routine must be renamed here too. Without the hook nothing happens.
void TKavoAlarmsScreen::Hide_Alarm_Config_Panels() {
  if (HidePanels)
    HidePanels("AC_RzPanel_Alarm AMT_RzPanel_MonitorTimes AAC_RzPanel_AlarmAction AEL_RzPanel_EmailLoc "
               "AEG_RzPanel_EmailGroup");
}
