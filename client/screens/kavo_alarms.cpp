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
#include "client/views/kavo_kinds.h"
#include "client/views/kavo_views.h"

namespace {

const std::vector<KavoAlarmDefKind>& DefKinds() {
  static const std::vector<KavoAlarmDefKind> kinds = {
      {"AC", 1344, 501, 502, 614, 1239,
       {{"objname_alarm", 614, 32}, {"description", 646, 80}, {"flag_active", 726, 1},
        {"last_update_datetime", 727, 20}, {"entity_type", 747, 2}, {"entity_subtype", 749, 2},
        {"processing_rule", 751, 2}, {"physical_name", 753, 47}, {"alarm_event", 800, 2},
        {"probe_interval", 802, 10}, {"probe_interval_error", 812, 10}, {"percentage", 822, 3},
        {"delay_alarm", 825, 1}, {"delay_interval", 826, 10}, {"objname_monitor_times", 836, 32},
        {"objname_alarm_action", 868, 32}, {"signal_running_stopped", 900, 1}, {"decimal_positions", 901, 5},
        {"value32", 906, 10}},
       "objname_alarm"},
      {"AAC", 944, 501, 502, 614, 839,
       {{"objname_alarm_action", 614, 32}, {"description", 646, 80}, {"flag_active", 726, 1},
        {"last_update_datetime", 727, 20}, {"flag_on_screen", 747, 1}, {"on_screen_appearance", 748, 1},
        {"increment_interval", 749, 10}, {"flag_log_msg", 759, 1}, {"flag_log_ems", 760, 1},
        {"ems_msg_type", 761, 1}, {"flag_send_email", 762, 1}, {"objname_email", 763, 32}},
       "objname_alarm_action"},
      {"AEL", 1060, 502, 503, 614, 955,
       {{"record_function", 614, 1}, {"objname_email", 615, 32}, {"objname_email_of_group", 647, 32},
        {"description", 679, 80}, {"flag_active", 759, 1}, {"last_update_datetime", 760, 20},
        {"address", 780, 80}, {"objname_monitor_times", 860, 32}, {"temporary_turnoff_datetime", 892, 20}},
       "objname_email"},
      {"AMT", 1232, 501, 502, 614, 1127,
       {{"objname_monitor_times", 614, 32}, {"description", 646, 80}, {"flag_active", 726, 1},
        {"last_update_datetime", 727, 20}, {"array_mon", 747, 48}, {"array_tue", 795, 48},
        {"array_wed", 843, 48}, {"array_thu", 891, 48}, {"array_fri", 939, 48}, {"array_sat", 987, 48},
        {"array_sun", 1035, 48}},
       "objname_monitor_times"},
  };
  return kinds;
}

// The requests of the definition store (the routines' table).
const std::vector<KavoAlarmRequest>& Requests() {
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

const KavoAlarmRequest& RequestOf(const char* routine) {
  for (const KavoAlarmRequest& r : Requests())
    if (qstrcmp(r.Routine, routine) == 0) return r;
  return Requests().front();
}

QByteArray Field(const QByteArray& rec, int off, int w) {
  QByteArray f = rec.mid(off, w);
  if (f.size() < w) f.append(QByteArray(w - f.size(), ' '));
  return f;
}
QString Text(const QByteArray& rec, int off, int w) { return QString::fromLatin1(Field(rec, off, w)).trimmed(); }

// A count text of 412: a decimal number, 0 when it is none.
qint64 Count(const QByteArray& rec, int off) {
  bool ok = false;
  const qint64 v = Field(rec, off, 10).trimmed().toLongLong(&ok);
  return ok && v >= 0 ? v : 0;
}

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

const KavoAlarmDefKind& KavoAlarmDefKindOf(const QString& code) {
  for (const KavoAlarmDefKind& k : DefKinds())
    if (code == k.Code) return k;
  return DefKinds().front();
}

TKavoAlarmsScreen::TKavoAlarmsScreen(TKavoMsgCtrl& mc, TKavoViews* views, QObject* parent)
    : QObject(parent), mc_(mc), views_(views) {
  Q_INIT_RESOURCE(kavo_alarms);
  for (int i = 0; i < 4; ++i) Main_ImageList_Alarms[size_t(i)] = AlarmIcon(i);
  nil_panel_ = new QObject(this);
  nil_panel_->setObjectName("Nil_Panel_Status");
  AC_Alter_Buffer = QByteArray(1344, ' ');
  AAC_Alter_Buffer = QByteArray(944, ' ');
  AEmail_Alter_Buffer = QByteArray(1060, ' ');
  AMT_Alter_Buffer = QByteArray(1232, ' ');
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
  BuildControls();
  if (TFrKavoGrid* al = AL_KavoGrid()) WireGrid(al);
  // Each filled AA row refreshes the durations.
  KavoAlarmDurationsHook() = [this] { UT_Set_Alarm_Durations(); };
}

TKavoAlarmsScreen::~TKavoAlarmsScreen() {
  // The objects this screen owns (its panels) go first, while the lists and
  // hooks they give back and clear still exist.
  QList<QPointer<QObject>> kids;
  for (QObject* c : children()) kids << c;
  for (const QPointer<QObject>& c : kids) delete c.data();
  KavoAlarmDurationsHook() = nullptr;
  delete Lists;
  delete ATO_RzPanel_AlarmOff;
  if (Alarm_TabSheet_Active && Alarm_TabSheet_Active->objectName() == "Alarm_TabSheet_Active" &&
      !Alarm_TabSheet_Active->parent())
    delete Alarm_TabSheet_Active;
}

QList<QByteArray>& TKavoAlarmsScreen::Entity_Type_Recs() { return KavoAlarmCatalogueOf().Types; }
QList<QByteArray>& TKavoAlarmsScreen::Entity_SubType_Recs() { return KavoAlarmCatalogueOf().SubTypes; }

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
  for (QComboBox* b : {AC_RzComboBox_Name, AAC_RzComboBox_Name, AEL_RzComboBox_Name, AEG_RzComboBox_Name,
                       AMT_RzComboBox_Name})
    b->setEditable(true);
  AC_RzListBox_EntityType = Make<QListWidget>(p, "AC_RzListBox_EntityType");
  AC_RzListBox_EntityType->setSortingEnabled(true);
  AC_RzListBox_EntitySubType = Make<QListWidget>(p, "AC_RzListBox_EntitySubType");
  AC_RzLabel_DateTime = Make<QLabel>(p, "AC_RzLabel_DateTime");
  AAC_RzLabel_DateTime = Make<QLabel>(p, "AAC_RzLabel_DateTime");
  AEL_RzLabel_DateTime = Make<QLabel>(p, "AEL_RzLabel_DateTime");
  AMT_RzLabel_DateTime = Make<QLabel>(p, "AMT_RzLabel_DateTime");
  for (QLabel* l : {AC_RzLabel_DateTime, AAC_RzLabel_DateTime, AEL_RzLabel_DateTime, AMT_RzLabel_DateTime})
    l->setTextFormat(Qt::PlainText);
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
  ATO_RzSpinEdit_Hours->setRange(1, 23);
  ATO_RzSpinEdit_Hours->setGeometry(170, 20, 60, 22);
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
  connect(ATO_RzButton_Close, &QPushButton::clicked, this, [this] { ATO_RzButton_ExitClick(); });
}

QDateTime TKavoAlarmsScreen::TandemNow() const {
  return QDateTime::fromMSecsSinceEpoch(TandemTime ? TandemTime() : QDateTime::currentMSecsSinceEpoch());
}

// ------------------------------------------------------------ screen hooks

void TKavoAlarmsScreen::Enter(int page) {
  if (page == 79) UT_KavoGrid_AA_Create();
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
  UT_Init_Alarm_Database();
  if (Clear_Panel_AC) Clear_Panel_AC();
  UT_Set_Alarm_State(false);
}

void TKavoAlarmsScreen::SystemInfo(bool alarm_flag, bool zalarms) {
  Alarms_Enabled = alarm_flag && zalarms;
  Ctrl_AA.Requested = Ctrl_AET.Requested = Ctrl_AES.Requested = false;
  if (ShowAlarmTab) ShowAlarmTab(Alarms_Enabled);
  if (!Alarms_Enabled) return;
  UT_Set_Alarm_State(false);
  UT_Init_Alarm_Database();
  Clear_Screen_AA();
  Clear_Screen_AL();
  Request_AA_Counts();
  const int page = CurrentPage();
  if (page >= 79 && page <= 81) Request_Alarm_Definitions();
}

// ------------------------------------------------------------ requests

TKavoAlarmsScreen::Ctrl& TKavoAlarmsScreen::CtrlNamed(const char* name) {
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

void TKavoAlarmsScreen::Send(Ctrl& c, int code, const QByteArray& body, QObject* out, QObject* status,
                             void (TKavoAlarmsScreen::*reply)(const QByteArray&)) {
  mc_.UT_MsgCtrl_Delete(c.Req_Id);
  c.Req_Id = mc_.UT_MsgCtrl_Add(out, status ? status : nil_panel_, false, 0, false,
                                [this, reply](const QByteArray& b) { (this->*reply)(b); });
  QByteArray msg = body;
  LB_StrPCopy(c.Req_Id.toLatin1(), msg, 45, 20);
  SentCodes << code;
  mc_.UT_MsgCtrl_Send_Msg(msg);
}

void TKavoAlarmsScreen::SendDefinition(const KavoAlarmRequest& r) {
  const bool catalogue = r.Code == 410 || r.Code == 411;
  if (!catalogue && !Alarms_Enabled) return;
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
    const QByteArray& buf = kind == "AC"    ? AC_Alter_Buffer
                            : kind == "AAC" ? AAC_Alter_Buffer
                            : kind == "AMT" ? AMT_Alter_Buffer
                                            : AEmail_Alter_Buffer;
    msg[200] = c.Alter_Func;
    msg.replace(k.AlterFrom, k.AlterTo - k.AlterFrom + 1, Field(buf, k.AlterFrom, k.AlterTo - k.AlterFrom + 1));
    msg[29] = 'T';
    msg[k.Size == 1060 ? 501 : 512] = '<';
    msg[k.Size - 1] = '<';
  } else {
    msg[r.Length - 1] = '<';
  }
  void (TKavoAlarmsScreen::*reply)(const QByteArray&) = &TKavoAlarmsScreen::Process_AES;
  const QString kind = r.Kind;
  if (r.Code == 410) reply = &TKavoAlarmsScreen::Process_AET;
  else if (kind == "AC") reply = &TKavoAlarmsScreen::Process_AC;
  else if (kind == "AAC") reply = &TKavoAlarmsScreen::Process_AAC;
  else if (kind == "AMT") reply = &TKavoAlarmsScreen::Process_AMT;
  else if (kind == "AEL") reply = &TKavoAlarmsScreen::Process_AEL;
  if (QString(r.Routine) == "Request_AEG_Add") reply = &TKavoAlarmsScreen::Process_AEG_Add;
  if (QString(r.Routine) == "Request_AEG_Delete") reply = &TKavoAlarmsScreen::Process_AEG_Delete;
  const auto panels = RequestPanels.value(r.Ctrl);
  Send(c, r.Code, msg, panels.first, panels.second, reply);
}

// The e-mail group chain: the answer's record is kept like any e-mail
// block; unless the step failed, the group panel sends the next one.
void TKavoAlarmsScreen::Process_AEG_Add(const QByteArray& block) {
  ProcessDefinition("AEL", block);
  if (UT_LoadLocalBuffer(block, 1060)[44] == '2') {
    if (AEG_ChainError) AEG_ChainError();
  } else if (AEG_AddNextRec) {
    AEG_AddNextRec();
  }
}
void TKavoAlarmsScreen::Process_AEG_Delete(const QByteArray& block) {
  ProcessDefinition("AEL", block);
  if (UT_LoadLocalBuffer(block, 1060)[44] == '2') {
    if (AEG_ChainError) AEG_ChainError();
  } else if (AEG_DeleteNextRec) {
    AEG_DeleteNextRec();
  }
}

void TKavoAlarmsScreen::Request_Alarm_Definitions() {
  if (!Alarms_Enabled) return;
  Ctrl_AA.Requested = true;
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
  if (rec[44] == '2' || rec[44] == '3' || rec[35] == '2') return;
  const char op = rec[k.OpAt];
  const QString key = Text(rec, k.KeyAt, 10);
  TFrKavoGrid* al = kind == "AC" ? AL_KavoGrid() : nullptr;
  switch (op) {
    case '0':
      UT_mData_Load_Rec(kind, rec);
      if (al) al->Grid->IdRowUpdateCreate(QString::fromLatin1(Field(rec, k.KeyAt, 10)), rec, k.Size);
      break;
    case '1':
      UT_mData_Delete_One_Rec(kind, key);
      if (al) al->Grid->IdRowDelete(QString::fromLatin1(Field(rec, k.KeyAt, 10)));
      break;
    case '2':
      UT_mData_Delete_All_Recs(kind);
      if (al) al->Grid->ClearData();
      break;
    default:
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

void TKavoAlarmsScreen::Process_AC(const QByteArray& block) { ProcessDefinition("AC", block); }
void TKavoAlarmsScreen::Process_AAC(const QByteArray& block) { ProcessDefinition("AAC", block); }
void TKavoAlarmsScreen::Process_AEL(const QByteArray& block) { ProcessDefinition("AEL", block); }
void TKavoAlarmsScreen::Process_AMT(const QByteArray& block) { ProcessDefinition("AMT", block); }

void TKavoAlarmsScreen::Process_AET(const QByteArray& block) {
  const QByteArray rec = UT_LoadLocalBuffer(block, 314);
  if (rec[44] == '2') return;
  if (rec[35] != '2') {
    Entity_Type_Recs().append(rec);
    return;
  }
  if (!Ctrl_AET.Requested) {
    Ctrl_AET.Requested = true;
    Request_AES();
  }
  // The list shows the array once, also after a repeated end block.
  AC_RzListBox_EntityType->clear();
  for (const QByteArray& t : Entity_Type_Recs())
    AC_RzListBox_EntityType->addItem(QString::fromLatin1(Field(t, 243, 10)) + QString(80, ' ') +
                                     QString::fromLatin1(Field(t, 241, 2)));
}

void TKavoAlarmsScreen::Process_AES(const QByteArray& block) {
  const QByteArray rec = UT_LoadLocalBuffer(block, 432);
  if (rec[44] == '2') return;
  if (rec[35] != '2') {
    Entity_SubType_Recs().append(rec);
    return;
  }
  if (!Ctrl_AES.Requested) {
    Ctrl_AES.Requested = true;
    Request_AC_Recs();
    Request_Alarm_Active();
  }
}

// ------------------------------------------------------------ datasets

void TKavoAlarmsScreen::NameLists(const QString& kind, char function, QList<QComboBox*>* add) const {
  if (kind == "AC") *add << AC_RzComboBox_Name;
  if (kind == "AAC") *add << AAC_RzComboBox_Name << AC_RzComboBox_Action;
  if (kind == "AMT") *add << AMT_RzComboBox_Name << AC_RzComboBox_MonitorTimes << AEL_RzComboBox_MonitorTimes;
  if (kind == "AEL") {
    if (function == '1') *add << AEL_RzComboBox_Name;
    if (function == '1' || function == '2') *add << AAC_RzComboBox_Email;
    if (function == '2') *add << AEG_RzComboBox_Name;
  }
}

void TKavoAlarmsScreen::UT_mData_Load_Rec(const QString& kind, const QByteArray& block) {
  const KavoAlarmDefKind& k = KavoAlarmDefKindOf(kind);
  TKavoMemData* m = kind == "AC" ? AC_dxMemData : kind == "AAC" ? AAC_dxMemData : kind == "AEL" ? AEmail_dxMemData
                                                                                                 : AMT_dxMemData;
  const QByteArray rec = UT_LoadLocalBuffer(block, k.Size);
  m->SetActive(true);
  const QString key = Text(rec, k.KeyAt, 10);
  const int n = m->GetRecNoByFieldValue("record_key", key);
  if (n == 0) {
    m->Append();
    QList<QComboBox*> lists;
    NameLists(kind, rec[614], &lists);
    const QString name = Text(rec, kind == "AEL" ? 615 : 614, 32);
    for (QComboBox* b : lists) b->addItem(name);
  } else {
    m->SetRecNo(n);
    m->Edit();
  }
  m->SetField("record_key", key);
  for (const auto& f : k.Fields) {
    const QByteArray raw = Field(rec, f.Offset, f.Width);
    QString v = QString::fromLatin1(raw).trimmed();
    if (QString(f.Name).endsWith("_datetime")) v = LB_BBDateTimeToDateTimeString(raw);
    if (QString(f.Name) == "increment_interval") {
      bool ok = false;
      qint64 s = raw.trimmed().toLongLong(&ok);
      if (!ok) s = 300;
      v = QString::number(s / 60);
    }
    m->SetField(f.Name, v);
  }
  m->Post();
}

void TKavoAlarmsScreen::UT_mData_Delete_One_Rec(const QString& kind, const QString& key) {
  const KavoAlarmDefKind& k = KavoAlarmDefKindOf(kind);
  TKavoMemData* m = kind == "AC" ? AC_dxMemData : kind == "AAC" ? AAC_dxMemData : kind == "AEL" ? AEmail_dxMemData
                                                                                                 : AMT_dxMemData;
  const int n = m->GetRecNoByFieldValue("record_key", key);
  if (n == 0) {
    if (StatusLog) StatusLog(" Alarm definition delete for unknown key " + key + " ignored");
    return;
  }
  m->SetRecNo(n);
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
  nameBox->setEditText(name);
  stamp->setText("deleted");
}

void TKavoAlarmsScreen::UT_mData_Delete_All_Recs(const QString& kind) {
  if (kind == "AC") {
    AC_dxMemData->DeleteAll();
    AC_RzComboBox_Name->clear();
  } else if (kind == "AAC") {
    AAC_dxMemData->DeleteAll();
    AAC_RzComboBox_Name->clear();
    AC_RzComboBox_Action->clear();
    AC_RzComboBox_Action->addItem("<NONE>");
    AC_RzComboBox_Action->setCurrentIndex(0);
  } else if (kind == "AEL") {
    AEmail_dxMemData->DeleteAll();
    AEL_RzComboBox_Name->clear();
    AEG_RzComboBox_Name->clear();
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

void TKavoAlarmsScreen::UT_Init_Alarm_Database() {
  for (const char* k : {"AC", "AAC", "AEL", "AMT"}) UT_mData_Delete_All_Recs(k);
}

void TKavoAlarmsScreen::Hide_Alarm_Config_Panels() {
  if (HidePanels)
    HidePanels("AC_RzPanel_Alarm AMT_RzPanel_MonitorTimes AAC_RzPanel_AlarmAction AEL_RzPanel_EmailLoc "
               "AEG_RzPanel_EmailGroup");
}

// ------------------------------------------------------------ active alarms

TFrKavoGrid* TKavoAlarmsScreen::AA_KavoGrid() const { return views_ ? views_->Frame("AA") : nullptr; }
TFrKavoGrid* TKavoAlarmsScreen::AL_KavoGrid() const { return views_ ? views_->Frame("AL") : nullptr; }

TFrKavoGrid* TKavoAlarmsScreen::UT_KavoGrid_AA_Create() {
  if (TFrKavoGrid* f = AA_KavoGrid()) return f;
  if (!views_) return nullptr;
  TFrKavoGrid* f = views_->UT_KavoGrid_Create("AA");
  if (!f) return nullptr;
  WireGrid(f);
  Clear_Screen_AA();
  return f;
}

void TKavoAlarmsScreen::WireGrid(TFrKavoGrid* frame) {
  const bool aa = frame->objectName() == "AA_KavoGrid";
  frame->OnMouseDown = [this, aa](TFrKavoGrid* g, Qt::MouseButton b, Qt::MouseButtons, int x, int y) {
    const QPoint cell = g->CellAt(x, y);
    if (aa) AA_KavoGridGridMouseDown(b, cell.x(), cell.y());
    else AL_KavoGridGridMouseDown(b, cell.x(), cell.y());
  };
}

void TKavoAlarmsScreen::Request_Alarm_Active() {
  if (!Alarms_Enabled) return;
  Clear_Screen_AA();
  Request_AA();
}

void TKavoAlarmsScreen::Request_AA() {
  if (!Alarms_Enabled) return;
  QByteArray msg = UT_Init_Msg(282, 408);
  msg[281] = '<';
  Send(Ctrl_AA, 408, msg, nullptr, nullptr, &TKavoAlarmsScreen::Process_AA);
}

void TKavoAlarmsScreen::Request_AA_Counts() {
  if (!Alarms_Enabled) return;
  QByteArray msg = UT_Init_Msg(282, 412);
  msg[281] = '<';
  Send(Ctrl_AA_Counts, 412, msg, nullptr, nullptr, &TKavoAlarmsScreen::Process_Alarm_Active_Counts);
}

void TKavoAlarmsScreen::Process_AA(const QByteArray& block) {
  const QByteArray rec = UT_LoadLocalBuffer(block, 414);
  if (rec[44] == '2' || rec[44] == '3' || rec[35] == '2') return;
  TFrKavoGrid* f = UT_KavoGrid_AA_Create();
  if (!f) return;
  TKavoGrid* g = f->Grid;
  g->setUpdatesEnabled(false);
  const QString key = QString::fromLatin1(Field(rec, 202, 10));
  switch (rec[201]) {
    case '0': {
      const int before = g->IdRowGetRow(key);
      const QString sev = before >= 0 ? g->Cells(0, before).left(1) : QString();
      const QString mark = before >= 0 ? g->Cells(8, before) : QString();
      g->IdRowUpdateCreate(key, rec, 414);
      // A sorted grid puts an updated row in again: its mark is carried over.
      const int r = g->IdRowGetRow(key);
      if (r >= 0) g->SetCellSetOne(8, r, before < 0 || g->Cells(0, r).left(1) != sev ? QStringLiteral("T") : mark);
      break;
    }
    case '1':
      if (g->IdRowGetRow(key) < 0 && StatusLog) StatusLog(" Active alarm remove for unknown key " + key.trimmed());
      g->IdRowDelete(key);
      break;
    case '2': g->ClearData(); break;
    default:
      if (StatusLog) StatusLog(" Active alarm block with unknown operation ignored");
      break;
  }
  UT_Set_Alarm_Durations();
  g->AdjustColWidths();
  g->SetColWidths(0, QFontMetrics(g->font()).horizontalAdvance("SS"));
  g->AdjustRowHeights();
  g->UpdateSortFilter();
  g->setUpdatesEnabled(true);
  g->viewport()->update();
}

void TKavoAlarmsScreen::UT_Set_Alarm_Durations() {
  TFrKavoGrid* f = AA_KavoGrid();
  if (!f) return;
  TKavoGrid* g = f->Grid;
  const QDateTime now = TandemNow();
  const auto since = [&](const QString& text) {
    const QDateTime t = LB_ConvertDateTime(text);
    const qint64 s = t.isValid() ? std::llabs(t.secsTo(now)) : 0;
    return LB_SecondsToShortText(double(s));
  };
  for (int r = 1; r < g->RowCount(); ++r) {
    g->GetFontCellOrig(0, r).SetColor(g->GetColorCell(0, r));
    if (!g->Cells(1, r).trimmed().isEmpty()) g->SetCellSetOne(4, r, since(g->Cells(1, r)));
    if (!g->Cells(5, r).trimmed().isEmpty()) g->SetCellSetOne(6, r, since(g->Cells(5, r)));
  }
  if (CurrentPage() == 79) AA_Mark_New_Records();
}

void TKavoAlarmsScreen::AA_Mark_New_Records() {
  TFrKavoGrid* f = AA_KavoGrid();
  if (!f) return;
  TKavoGrid* g = f->Grid;
  for (int r = 1; r < g->RowCount(); ++r)
    if (!g->Cells(1, r).trimmed().isEmpty()) g->SetCellSetOne(8, r, "F");
}

void TKavoAlarmsScreen::Process_Alarm_Active_Counts(const QByteArray& block) {
  const QByteArray rec = UT_LoadLocalBuffer(block, 316);
  if (rec[44] == '2' || rec[44] == '3') return;
  Alarm_Counts = rec;
  UT_Set_Alarm_State(true);
}

void TKavoAlarmsScreen::ShowIcon(int index) {
  ShownIcon = index;
  const QIcon& icon = Main_ImageList_Alarms[size_t(index)];
  QApplication::setWindowIcon(icon);
  if (SetWindowIcon) SetWindowIcon(icon);
}

void TKavoAlarmsScreen::SetCaptionColor(const QColor& c) {
  caption_ = c;
  if (Main_Panel_Picture)
    Main_Panel_Picture->setStyleSheet(QString("background: black; color: %1;").arg(c.name()));
}

QColor TKavoAlarmsScreen::CaptionColor() const { return caption_; }

void TKavoAlarmsScreen::UT_Set_Alarm_State(bool flag) {
  if (!flag || Alarm_Counts.size() < 316) {
    Alarm_Counts = QByteArray(316, ' ');
    for (int at = 212; at < 272; at += 10) Alarm_Counts.replace(at, 10, "0000000000");
  }
  const qint64 red = Count(Alarm_Counts, 212), yellow = Count(Alarm_Counts, 222), screen = Count(Alarm_Counts, 232);
  const qint64 off = Count(Alarm_Counts, 242) + Count(Alarm_Counts, 252) + Count(Alarm_Counts, 262);
  const QString tail = "  Left-click to go to Alarms Active screen\r\n  Right-click for Lunch";
  if (red == 0 && yellow == 0 && screen == 0) {
    Alarm_State = 0;
    if (IconsTimer) IconsTimer(false);
    if (Main_Image_Greymarsh) Main_Image_Greymarsh->show();
    ShowIcon(0);
    if (Main_Panel_Picture) Main_Panel_Picture->setToolTip("Alarms have been detected\r\n" + tail);
    return;
  }
  Alarm_State = red > 0 ? 3 : yellow > 0 ? 2 : 1;
  if (Main_Panel_Picture)
    Main_Panel_Picture->setToolTip("Alarms have been detected\r\n RED       = " + QString::number(red) +
                                   "\r\n YELLOW = " + QString::number(yellow) + "\r\n SCREEN = " +
                                   QString::number(screen) + "\r\n TURNED OFF = " + QString::number(off) +
                                   "\r\n\r\n" + tail);
  const QColor state_colour = Alarm_State == 1 ? Qt::white : Alarm_State == 2 ? Qt::yellow : Qt::red;
  switch (AlarmAction()) {
    case 0:
      if (IconsTimer) IconsTimer(false);
      if (Main_Image_Greymarsh) Main_Image_Greymarsh->show();
      ShowIcon(0);
      break;
    case 1:
      if (IconsTimer) IconsTimer(false);
      if (Main_Image_Greymarsh) Main_Image_Greymarsh->hide();
      SetCaptionColor(state_colour);
      ShowIcon(Alarm_State);
      break;
    case 2:
    case 3: {
      Alarm_Icon_Index = 2;
      if (IconsTimer) IconsTimer(true);
      if (Main_Image_Greymarsh) Main_Image_Greymarsh->hide();
      Main_Timer_IconsTimer();
      if (AlarmAction() != 3 || !ChangePage) break;
      TFrKavoGrid* f = AA_KavoGrid();
      bool jump = !f;
      if (f)
        for (int r = 1; r < f->Grid->RowCount() && !jump; ++r) jump = f->Grid->Cells(8, r) == "T";
      if (jump) ChangePage(79);
      break;
    }
    default: break;
  }
}

void TKavoAlarmsScreen::Main_Timer_IconsTimer() {
  if (blinking_) return;  // a step never runs inside another
  blinking_ = true;
  ShowIcon(Alarm_Icon_Index);
  if (++Alarm_Icon_Index >= 4) Alarm_Icon_Index = 2;
  QColor c = Qt::black;
  if (Alarm_State == 1) c = Qt::white;
  else if (Alarm_State == 2) c = Qt::yellow;
  else if (Alarm_State == 3) c = Qt::red;
  else if (Main_Image_Greymarsh) Main_Image_Greymarsh->show();
  SetCaptionColor(caption_ == QColor(Qt::black) ? c : QColor(Qt::black));
  blinking_ = false;
}

void TKavoAlarmsScreen::Clear_Screen_AA() {
  TFrKavoGrid* f = AA_KavoGrid();
  if (!f) return;
  mc_.UT_MsgCtrl_Delete(Ctrl_AA.Req_Id);
  f->Grid_Reset();
  AA_SpeedButton_DisplayClick();
  f->SortDescending(0);
}

void TKavoAlarmsScreen::Clear_Screen_AL() {
  TFrKavoGrid* f = AL_KavoGrid();
  if (!f) return;
  f->Grid_Reset();
  f->ClearmData();
  f->SortAscending(1);
}

namespace {
// The character filter on "Alarm Off until": include passes filled cells, exclude blank ones.
void OffFilter(TKavoGrid* g, bool in_use, bool include) {
  g->SetSortFilterType(5, 3);
  g->SetFilterInUse(5, in_use);
  g->SetFilterInclude(5, include);
}
void Bold(QPushButton* on, QPushButton* a, QPushButton* b) {
  for (QPushButton* x : {on, a, b}) {
    QFont fn = x->font();
    fn.setBold(x == on);
    x->setFont(fn);
  }
}
}  // namespace

// The display filter on column 5: blank rows only, all rows, or non-blank rows only.
void TKavoAlarmsScreen::AA_SpeedButton_DisplayClick() {
  Bold(AA_SpeedButton_Display, AA_SpeedButton_All, AA_SpeedButton_TempOff);
  TFrKavoGrid* f = AA_KavoGrid();
  if (!f) return;
  for (int c : {5, 6, 7}) f->Grid->SetHideCol(c, true);
  OffFilter(f->Grid, true, false);
  f->Grid_Filter_Display();
  f->Grid->AdjustColWidths();
  f->Grid->SetColWidths(0, 20);
}

void TKavoAlarmsScreen::AA_SpeedButton_AllClick() {
  Bold(AA_SpeedButton_All, AA_SpeedButton_Display, AA_SpeedButton_TempOff);
  TFrKavoGrid* f = AA_KavoGrid();
  if (!f) return;
  for (int c : {5, 6, 7}) f->Grid->SetHideCol(c, false);
  OffFilter(f->Grid, false, false);
  f->Grid_Filter_Display();
  f->Grid->AdjustColWidths();
  f->Grid->SetColWidths(0, 20);
}

void TKavoAlarmsScreen::AA_SpeedButton_TempOffClick() {
  Bold(AA_SpeedButton_TempOff, AA_SpeedButton_Display, AA_SpeedButton_All);
  TFrKavoGrid* f = AA_KavoGrid();
  if (!f) return;
  for (int c : {5, 6, 7}) f->Grid->SetHideCol(c, false);
  OffFilter(f->Grid, true, true);
  f->Grid_Filter_Display();
  f->Grid->AdjustColWidths();
  f->Grid->SetColWidths(0, 20);
}

// ------------------------------------------------------------ mouse and pop-ups

QString TKavoAlarmsScreen::AA_CellHint(int col, int row) const {
  TFrKavoGrid* f = AA_KavoGrid();
  if (!f || row < 1 || row >= f->Grid->RowCount()) return QString();
  const QString name = f->Grid->Cells(2, row).trimmed();
  if (name.isEmpty()) return QString();
  if (col == 2)
    return "Alarm " + name + "\n\nLeft-click to display/change detail for this Alarm\nRight-click to display Action Menu";
  if (col == 3) return "Alarm Detail\n  " + f->Grid->Cells(9, row) + "\n  " + f->Grid->Cells(10, row);
  return QString();
}

QString TKavoAlarmsScreen::AL_CellHint(int col, int row) const {
  TFrKavoGrid* f = AL_KavoGrid();
  if (!f || row < 1 || row >= f->Grid->RowCount() || col != 1) return QString();
  const QString name = f->Grid->Cells(1, row).trimmed();
  if (name.isEmpty()) return QString();
  return "Alarm " + name + "\n\nLeft-click to display/change detail for this Alarm\nRight-click to display Action Menu";
}

void TKavoAlarmsScreen::OpenDefinition(const QString& panel, QComboBox* box, const QString& name,
                                       const char* button, const QString& hide) {
  if (ShowPanel) ShowPanel(panel);
  box->setCurrentIndex(box->findText(name, Qt::MatchExactly));
  if (ClickButton) ClickButton(button);
  if (HidePanels) HidePanels(hide);
}

void TKavoAlarmsScreen::AA_KavoGridGridMouseDown(Qt::MouseButton button, int col, int row) {
  TFrKavoGrid* f = AA_KavoGrid();
  if (!f || col < 0 || row < 1 || row >= f->Grid->RowCount()) return;
  if (f->Grid->Cells(col, row).trimmed().isEmpty()) return;
  const QString name = f->Grid->Cells(2, row).trimmed();
  Popup_Row = row;
  if (col != 2) return;
  if (button == Qt::LeftButton) {
    AA_PopupItem_DisplayAlarmDefinitionClick();
  } else if (button == Qt::RightButton) {
    AA_PopupItem_DisplayAlarmDefinition->setText(name + " - Display Alarm Definition");
    AA_PopupItem_TemporaryTurnOFFAlarm->setText(name + " - Temporary Turn OFF Alarm");
    if (PopupAtMouse) PopupAtMouse(AA_PopupMenu);
  }
}

void TKavoAlarmsScreen::AA_PopupItem_DisplayAlarmDefinitionClick() {
  TFrKavoGrid* f = AA_KavoGrid();
  if (!f || Popup_Row < 1 || Popup_Row >= f->Grid->RowCount()) return;
  OpenDefinition("AC_RzPanel_Alarm", AC_RzComboBox_Name, f->Grid->Cells(2, Popup_Row).trimmed(),
                 "AC_RzButton_Display", "AAC_RzPanel_AlarmAction AEL_RzPanel_EmailLoc AMT_RzPanel_MonitorTimes");
}

void TKavoAlarmsScreen::AL_KavoGridGridMouseDown(Qt::MouseButton button, int col, int row) {
  TFrKavoGrid* f = AL_KavoGrid();
  if (!f || col < 0 || row < 1 || row >= f->Grid->RowCount()) return;
  if (f->Grid->Cells(col, row).trimmed().isEmpty()) return;
  const QString name = f->Grid->Cells(1, row).trimmed();
  Popup_Row = row;
  if (col != 1) return;
  if (button == Qt::LeftButton) {
    AL_PopupItem_DisplayAlarmDefinitionClick();
  } else if (button == Qt::RightButton) {
    AL_PopupItem_DisplayAlarmDefinition->setText(name + " - Display Alarm Definition");
    AL_PopupItem_DisplayAlarmMonitorTimesDefinition->setText(name + " - Display Alarm Monitor Times Definition");
    AL_PopupItem_DisplayAlarmActionDefinition->setText(name + " - Display Alarm Action Definition");
    AL_PopupMenu->setDefaultAction(AL_PopupItem_DisplayAlarmDefinition);
    if (PopupAtMouse) PopupAtMouse(AL_PopupMenu);
  }
}

void TKavoAlarmsScreen::AL_PopupItem_DisplayAlarmDefinitionClick() {
  TFrKavoGrid* f = AL_KavoGrid();
  if (!f || Popup_Row < 1 || Popup_Row >= f->Grid->RowCount()) return;
  OpenDefinition("AC_RzPanel_Alarm", AC_RzComboBox_Name, f->Grid->Cells(1, Popup_Row).trimmed(),
                 "AC_RzButton_Display", "AAC_RzPanel_AlarmAction AEL_RzPanel_EmailLoc AMT_RzPanel_MonitorTimes");
}

void TKavoAlarmsScreen::AL_PopupItem_DisplayAlarmMonitorTimesDefinitionClick() {
  TFrKavoGrid* f = AL_KavoGrid();
  if (!f || Popup_Row < 1 || Popup_Row >= f->Grid->RowCount()) return;
  OpenDefinition("AMT_RzPanel_MonitorTimes", AMT_RzComboBox_Name, f->Grid->Cells(11, Popup_Row).trimmed(),
                 "AMT_RzButton_Display", "AC_RzPanel_Alarm AAC_RzPanel_AlarmAction AEL_RzPanel_EmailLoc");
}

void TKavoAlarmsScreen::AL_PopupItem_DisplayAlarmActionDefinitionClick() {
  TFrKavoGrid* f = AL_KavoGrid();
  if (!f || Popup_Row < 1 || Popup_Row >= f->Grid->RowCount()) return;
  OpenDefinition("AAC_RzPanel_AlarmAction", AAC_RzComboBox_Name, f->Grid->Cells(12, Popup_Row).trimmed(),
                 "AAC_RzButton_Display", "AC_RzPanel_Alarm AMT_RzPanel_MonitorTimes AEL_RzPanel_EmailLoc");
}

// A Define button: its panel shown in front; only "Define Alarm" hides the
// alarm panel's four neighbours, the others leave the alarm panel under theirs.
void TKavoAlarmsScreen::AL_DefineClick(const QString& panel) {
  QStringList hide = {"AAC_RzPanel_AlarmAction", "AMT_RzPanel_MonitorTimes", "AEL_RzPanel_EmailLoc",
                      "AEG_RzPanel_EmailGroup"};
  hide.removeAll(panel);
  if (ShowPanel) ShowPanel(panel);
  if (HidePanels) HidePanels(hide.join(' '));
}

// ------------------------------------------------------------ temporary turn-off

void TKavoAlarmsScreen::AA_PopupItem_TemporaryTurnOFFAlarmClick() {
  TFrKavoGrid* f = AA_KavoGrid();
  if (!f || Popup_Row < 1 || Popup_Row >= f->Grid->RowCount()) return;
  if (Alarm_TabSheet_Active) ATO_RzPanel_AlarmOff->setParent(Alarm_TabSheet_Active);
  ATO_RzPanel_AlarmOff->move(20, 20);
  ATO_RzRadioButton_Hours->setChecked(true);
  ATO_RzRadioButton_ThisOnly->setChecked(true);
  ATO_RzSpinEdit_Hours->setValue(1);
  const QDateTime ahead = TandemNow().addSecs(3600);
  ATO_DateTimePicker_Date->setDate(ahead.date());
  ATO_DateTimePicker_Time->setTime(ahead.time());
  ATO_Panel_Status->clear();
  ATO_RzMemo->clear();
  ATO_Label_record_key->setText(f->Grid->GetRowID(Popup_Row));
  ATO_Label_alarm_datetime->setText(f->Grid->Cells(1, Popup_Row));
  ATO_RzPanel_AlarmName->setText(f->Grid->Cells(2, Popup_Row).trimmed());
  ATO_RzPanel_AlarmOff->raise();
  ATO_RzPanel_AlarmOff->show();
}

void TKavoAlarmsScreen::ATO_Button_NowClick() {
  const QDateTime now = TandemNow();
  ATO_DateTimePicker_Date->setDate(now.date());
  ATO_DateTimePicker_Time->setTime(now.time());
}

void TKavoAlarmsScreen::ATO_RzButton_ExitClick() { ATO_RzPanel_AlarmOff->hide(); }

void TKavoAlarmsScreen::ATO_RzButton_TurnOffClick() {
  Ctrl_AA_Alter.Alter_Key = ATO_Label_record_key->text();
  QString stamp = ATO_Label_alarm_datetime->text();
  stamp.remove('/').remove(':').remove(' ');
  Ctrl_AA_Alter.Alter_Stamp = stamp + "000000";
  QDateTime resume;
  if (ATO_RzRadioButton_Hours->isChecked()) {
    resume = TandemNow().addSecs(qint64(ATO_RzSpinEdit_Hours->value()) * 3600);
  } else {
    resume = LB_ConvertDateTime(ATO_DateTimePicker_Date->date().toString("yyyy/MM/dd") + " " +
                                ATO_DateTimePicker_Time->time().toString("HH:mm:ss"));
    // A picker text that does not read: the monitored system's time.
    if (!resume.isValid()) resume = TandemNow();
  }
  Ctrl_AA_Alter.Alter_Resume = resume.toString("yyyyMMddHHmmsszzz") + "000";
  Request_AA_Alter();
}

void TKavoAlarmsScreen::Request_AA_Alter() {
  QByteArray msg = UT_Init_Msg(292, 413);
  LB_StrPCopy(Ctrl_AA_Alter.Alter_Key.toLatin1(), msg, 200, 10);
  LB_StrPCopy(Ctrl_AA_Alter.Alter_Stamp.toLatin1(), msg, 210, 20);
  LB_StrPCopy(Ctrl_AA_Alter.Alter_Resume.toLatin1(), msg, 230, 20);
  msg[291] = '<';
  Send(Ctrl_AA_Alter, 413, msg, ATO_Panel_Out, ATO_Panel_Status, &TKavoAlarmsScreen::Process_Alarm_Active_Alter);
}

void TKavoAlarmsScreen::Process_Alarm_Active_Alter(const QByteArray& block) {
  const QByteArray rec = UT_LoadLocalBuffer(block, 596);
  if (rec[44] != '2' && rec[44] != '3') ATO_RzPanel_AlarmOff->hide();
}
