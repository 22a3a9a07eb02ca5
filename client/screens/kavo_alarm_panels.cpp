#include "client/screens/kavo_alarm_panels.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTextDocument>
#include <QCursor>
#include <algorithm>
#include <cmath>

#include "client/grid/kavo_frame.h"
#include "client/grid/kavo_memdata.h"
#include "client/net/kavo_lib.h"
#include "client/screens/kavo_alarms.h"

namespace {

const QColor kBlue(0, 0, 255);  // $00FF0000: a monitored half hour
const char* const kNone = "<NONE>";
const QString kCrLf = "\r\n";

template <class T>
T* Make(QWidget* parent, const char* name, int x, int y, int w, int h) {
  auto* c = new T(parent);
  c->setObjectName(name);
  c->setGeometry(x, y, w, h);
  return c;
}
QLabel* Label(QWidget* parent, const QString& text, int x, int y, int w) {
  auto* l = new QLabel(text, parent);
  l->setGeometry(x, y, w, 20);
  return l;
}
QLabel* StatusLabel(QWidget* parent, const char* name, int x, int y, int w) {
  auto* l = Make<QLabel>(parent, name, x, y, w, 20);
  l->setTextFormat(Qt::PlainText);
  l->setFrameShape(QFrame::Panel);
  l->setFrameShadow(QFrame::Sunken);
  return l;
}
QPushButton* Button(QWidget* parent, const char* name, const QString& text, int x, int y, int w = 84) {
  auto* b = Make<QPushButton>(parent, name, x, y, w, 24);
  b->setText(text);
  return b;
}
QComboBox* List(QWidget* parent, const char* name, const QStringList& items, int x, int y, int w) {
  auto* c = Make<QComboBox>(parent, name, x, y, w, 22);
  c->addItems(items);
  c->setCurrentIndex(-1);
  return c;
}
QSpinBox* Spin(QWidget* parent, const char* name, int lo, int hi, int value, int x, int y) {
  auto* s = Make<QSpinBox>(parent, name, x, y, 80, 22);
  s->setRange(lo, hi);
  s->setValue(value);
  return s;
}
// A name box or list: reparented from the store's holder into its panel.
template <class T>
T* Take(T* w, QWidget* panel, int x, int y, int width, int height = 22) {
  w->setParent(panel);
  w->setGeometry(x, y, width, height);
  w->show();
  return w;
}

// Blank-fill and field writes of an alter buffer (the field's width at most).
void Put(QByteArray& buf, int at, int width, const QString& text) { LB_StrPCopy(text.toLatin1(), buf, at, width); }
void PutNum(QByteArray& buf, int at, int width, qint64 v) {
  Put(buf, at, width, QString::number(v).rightJustified(width, '0'));
}

// A field of a dataset record.
QString Val(const TKavoMemData* m, int rec, const char* field) { return m->FieldText(rec, m->FieldIndex(field)); }
int Find(const TKavoMemData* m, const char* field, const QString& value) {
  return m->GetRecNoByFieldValue(field, value);
}
// A number of a record's field, the fallback when it is none.
int NumOr(const QString& text, int fallback) {
  bool ok = false;
  const int v = text.trimmed().toInt(&ok);
  return ok ? v : fallback;
}
void Select(QComboBox* box, const QString& text) { box->setCurrentIndex(box->findText(text, Qt::MatchExactly)); }
void Status(QLabel* l, const QString& text) {
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, QPalette().color(QPalette::WindowText));
  l->setPalette(p);
  l->setText(text);
}

// The trimmed name of a panel's name box; empty after " No Name entered"
// in the status line, with the focus on the box.
QString NameOr(QComboBox* box, QLabel* status) {
  const QString name = box->currentText().trimmed();
  if (name.isEmpty()) {
    Status(status, " No Name entered");
    box->setFocus();
  }
  return name;
}
// A Display's record: its number, or 0 after " Record Not Found"; the
// description, the Disable box and the "Last Update" label filled from it.
int ShowRecord(const TKavoMemData* m, const char* field, const QString& name, QLabel* status, QLineEdit* description,
               QCheckBox* disable, QLabel* stamp) {
  status->clear();
  const int n = Find(m, field, name);
  if (n == 0) {
    Status(status, " Record Not Found");
    return 0;
  }
  description->setText(Val(m, n, "description"));
  disable->setChecked(Val(m, n, "flag_active") == "F");
  stamp->setText(LB_BBDateTimeStringToDateTimeDisplay(Val(m, n, "last_update_datetime")));
  return n;
}
// The end of every Clear: the name box, the status line, the description and the date.
void ClearNamed(QComboBox* box, QLabel* status, QLineEdit* description, QLabel* stamp) {
  box->setCurrentIndex(-1);
  box->setEditText(QString());
  status->clear();
  description->clear();
  stamp->clear();
}

// A panel's row of buttons "Save New", "Change", "Display", "Delete",
// "Clear Screen" and "Close" (named <code>_RzButton_Save ...), from x along y,
// each w wide; Close hides the panel, Save New and Change go to save with
// their button as the sender.
struct PanelButtons {
  QPushButton *Save, *Change, *Display, *Delete, *Clear, *Close;
};
PanelButtons ButtonRow(QObject* ctx, QWidget* panel, const QString& code, int x, int y, int w,
                       const std::function<void()>& display, const std::function<void(QPushButton*)>& save,
                       const std::function<void()>& del, const std::function<void()>& clear) {
  PanelButtons b{};
  QPushButton** at[] = {&b.Save, &b.Change, &b.Display, &b.Delete, &b.Clear, &b.Close};
  const char* const names[] = {"Save", "Change", "Display", "Delete", "Clear", "Close"};
  const char* const texts[] = {"Save New", "Change", "Display", "Delete", "Clear Screen", "Close"};
  for (int i = 0; i < 6; ++i) {
    const QByteArray name = (code + "_RzButton_" + names[i]).toLatin1();
    *at[i] = Button(panel, name.constData(), texts[i], x + i * (w + 4), y, w);
  }
  QObject::connect(b.Display, &QPushButton::clicked, ctx, display);
  QObject::connect(b.Save, &QPushButton::clicked, ctx, [save, s = b.Save] { save(s); });
  QObject::connect(b.Change, &QPushButton::clicked, ctx, [save, c = b.Change] { save(c); });
  QObject::connect(b.Delete, &QPushButton::clicked, ctx, del);
  QObject::connect(b.Clear, &QPushButton::clicked, ctx, clear);
  QObject::connect(b.Close, &QPushButton::clicked, panel, &QWidget::hide);
  return b;
}

// A hint that holds server text: shown as that text, never as markup.
QString PlainTip(const QString& text) { return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal); }

// The week grid's cells: each filled with its colour, its text centred.
class TimeCellDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const override {
    const QVariant bg = i.data(Qt::BackgroundRole);
    p->fillRect(o.rect, bg.isValid() ? bg.value<QBrush>() : o.palette.base());
    p->setPen(o.palette.color(QPalette::Text));
    p->drawRect(o.rect.adjusted(0, 0, -1, -1));
    p->drawText(o.rect, Qt::AlignCenter, i.data().toString());
  }
};

}  // namespace

bool KavoAlarmValueToWire(double value, int decimals, QByteArray* field) {
  const double scaled = std::round(value * std::pow(10.0, decimals));
  if (!std::isfinite(scaled) || scaled > 9999999999.0 || scaled < -999999999.0) return false;
  const qint64 v = qint64(scaled);
  *field = v < 0 ? "-" + QByteArray::number(-v).rightJustified(9, '0') : QByteArray::number(v).rightJustified(10, '0');
  return true;
}

double KavoAlarmValueFromWire(const QString& field, int decimals) {
  QString t = field.trimmed();
  const bool neg = t.startsWith('-');
  if (neg) t.remove(0, 1);
  const double v = LB_StrToFloatAddDecimals(t, decimals);
  return neg ? -v : v;
}

bool KavoMailSafe(const QString& text) {
  for (const QChar c : text)
    if (c.category() == QChar::Other_Control || c == QChar(0x2028) || c == QChar(0x2029)) return false;
  return true;
}

TKavoAlarmPanels::TKavoAlarmPanels(TKavoAlarmsScreen& store, QWidget* sheet, QObject* parent)
    : QObject(parent), A(store), sheet_(sheet) {
  BuildAC();
  BuildAAC();
  BuildAEL();
  BuildAEG();
  BuildAMT();
  for (QWidget* p : Panels()) p->hide();
  // The name boxes keep their text in upper case, typed or set.
  for (QComboBox* c : {A.AC_RzComboBox_Name, A.AAC_RzComboBox_Name, A.AEL_RzComboBox_Name, A.AEG_RzComboBox_Name,
                       AEG_RzComboBox_Emails})
    if (QLineEdit* e = c->lineEdit())
      connect(e, &QLineEdit::textChanged, e, [e](const QString& t) {
        if (t == t.toUpper()) return;
        const int at = e->cursorPosition();
        e->setText(t.toUpper());
        e->setCursorPosition(at);
      });
  // A name typed into a name box is no choice from its list: the box would
  // take the focus leaving it as one (and run Display over what the user
  // has entered in the panel, a refusal's message with it). Only a choice
  // from the list displays a record; Return adds no name to the list, which
  // holds only what the server has stored.
  for (QComboBox* c : {A.AC_RzComboBox_Name, A.AAC_RzComboBox_Name, A.AEL_RzComboBox_Name, A.AEG_RzComboBox_Name,
                       A.AMT_RzComboBox_Name}) {
    c->setInsertPolicy(QComboBox::NoInsert);
    if (QLineEdit* e = c->lineEdit()) disconnect(e, &QLineEdit::editingFinished, c, nullptr);
  }
  A.RequestPanels = {{"AC_Alter", {AC_Panel_Out, AC_Panel_Status}},   {"AAC_Alter", {AAC_Panel_Out, AAC_Panel_Status}},
                     {"AEL_Alter", {AEL_Panel_Out, AEL_Panel_Status}}, {"AEG_Add", {AEG_Panel_Out, AEG_Panel_Status}},
                     {"AEG_Delete", {AEG_Panel_Out, AEG_Panel_Status}}, {"AMT_Alter", {AMT_Panel_Out, AMT_Panel_Status}}};
  A.AEG_AddNextRec = [this] { AEG_AddNextRec(); };
  A.AEG_DeleteNextRec = [this] { AEG_DeleteNextRec(); };
  A.AEG_ChainError = [this] { AEG_ShowStored(aeg_group_); };
  A.Clear_Panel_AC = [this] { Clear_Panel_AC(); };
  // The lists' pop-up items and left presses run a panel's Display.
  A.ClickButton = [this](const QString& name) {
    for (QWidget* p : Panels())
      if (auto* b = p->findChild<QPushButton*>(name)) {
        b->click();
        Colour(p);
      }
  };
  // The Define buttons: the panel cleared, coloured and its name box focused
  // (the store has shown it and hidden the others).
  const auto define = [this](QPushButton* b, std::function<void()> clear, QWidget* panel, QWidget* focus) {
    connect(b, &QPushButton::clicked, this, [this, clear, panel, focus] {
      clear();
      Colour(panel);
      panel->show();
      focus->setFocus();
    });
  };
  define(A.AL_RzButton_DefAlarm, [this] { Clear_Panel_AC(); }, AC_RzPanel_Alarm, A.AC_RzComboBox_Name);
  define(A.AL_RzButton_DefMonitorTimes, [this] { Clear_Panel_AMT(); }, AMT_RzPanel_MonitorTimes, A.AMT_RzComboBox_Name);
  define(A.AL_RzButton_DefAlarmAction, [this] { Clear_Panel_AAC(); }, AAC_RzPanel_AlarmAction, A.AAC_RzComboBox_Name);
  define(A.AL_RzButton_DefEmailLocations, [this] { Clear_Panel_AEL(); }, AEL_RzPanel_EmailLoc, A.AEL_RzComboBox_Name);
  define(A.AL_RzButton_DefEmailGroups, [this] { Clear_Panel_AEG(); }, AEG_RzPanel_EmailGroup, A.AEG_RzComboBox_Name);
  // Watched, not owned: when the window goes, its pages (and these with
  // them) may go before this object does.
  for (QWidget* w : std::initializer_list<QWidget*>{
           A.AC_RzComboBox_Name, A.AC_RzComboBox_Action, A.AC_RzComboBox_MonitorTimes, A.AAC_RzComboBox_Name,
           A.AAC_RzComboBox_Email, A.AEL_RzComboBox_Name, A.AEL_RzComboBox_MonitorTimes, A.AEG_RzComboBox_Name,
           A.AMT_RzComboBox_Name, A.AC_RzListBox_EntityType, A.AC_RzListBox_EntitySubType, A.AC_RzLabel_DateTime,
           A.AAC_RzLabel_DateTime, A.AEL_RzLabel_DateTime, A.AMT_RzLabel_DateTime})
    lent_ << QPointer<QWidget>(w);
  for (QWidget* p : Panels()) panels_ << QPointer<QWidget>(p);
}

TKavoAlarmPanels::~TKavoAlarmPanels() {
  A.AEG_AddNextRec = nullptr;
  A.AEG_DeleteNextRec = nullptr;
  A.AEG_ChainError = nullptr;
  A.Clear_Panel_AC = nullptr;
  A.ClickButton = nullptr;
  A.RequestPanels.clear();
  // The store's lists live in the panels now: give them back before the
  // panels go (those the window has not taken down already).
  for (const QPointer<QWidget>& w : lent_)
    if (w && A.Lists) w->setParent(A.Lists);
  for (const QPointer<QWidget>& p : panels_) delete p.data();
}

QList<QWidget*> TKavoAlarmPanels::Panels() const {
  return {AC_RzPanel_Alarm, AAC_RzPanel_AlarmAction, AEL_RzPanel_EmailLoc, AEG_RzPanel_EmailGroup,
          AMT_RzPanel_MonitorTimes};
}

void TKavoAlarmPanels::Front(QWidget* panel) {
  panel->raise();
}

void TKavoAlarmPanels::Colour(QWidget* panel) {
  if (!PopupColor) return;
  QPalette p = panel->palette();
  p.setColor(QPalette::Window, PopupColor());
  panel->setPalette(p);
  panel->setAutoFillBackground(true);
}

QString TKavoAlarmPanels::Stamp() const {
  const qint64 ms = A.TandemTime ? A.TandemTime() : QDateTime::currentMSecsSinceEpoch();
  return QDateTime::fromMSecsSinceEpoch(ms).toString("yyyy/MM/dd HH:mm:ss");
}

// ============================================================ alarm definition

void TKavoAlarmPanels::BuildAC() {
  auto* p = AC_RzPanel_Alarm = new TKavoPanel(sheet_, "AC_RzPanel_Alarm", "Alarm Config       ");
  p->setGeometry(8, 30, 770, 420);
  p->setAutoFillBackground(true);
  Label(p, "Alarm Name", 8, 26, 90);
  Take(A.AC_RzComboBox_Name, p, 100, 26, 250)->setToolTip("Name of Alarm (Must be unique)");
  AC_RzEdit_Description = Make<QLineEdit>(p, "AC_RzEdit_Description", 100, 52, 420, 22);
  AC_RzEdit_Description->setToolTip("Description of Alarm ");
  AC_RzEdit_Description->setMaxLength(80);
  Take(A.AC_RzLabel_DateTime, p, 530, 52, 160, 20);
  Label(p, "Last Update", 530, 30, 100);
  AC_CheckBox_Disable = Make<QCheckBox>(p, "AC_CheckBox_Disable", 360, 26, 160, 22);
  AC_CheckBox_Disable->setText("Disable this Alarm ");

  AC_GroupBox_Entity = Make<QGroupBox>(p, "AC_GroupBox_Entity", 8, 80, 360, 250);
  AC_GroupBox_Entity->setTitle("Entity Type");
  Take(A.AC_RzListBox_EntityType, AC_GroupBox_Entity, 8, 20, 120, 120)->setToolTip("Entity Type");
  A.AC_RzListBox_EntityType->setSortingEnabled(true);
  Take(A.AC_RzListBox_EntitySubType, AC_GroupBox_Entity, 132, 20, 220, 120)->setToolTip("Entity SubType");
  A.AC_RzListBox_EntitySubType->setSortingEnabled(true);
  // The codes after the 80 blanks stay out of sight.
  for (QListWidget* l : {A.AC_RzListBox_EntityType, A.AC_RzListBox_EntitySubType})
  {
    l->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    l->setTextElideMode(Qt::ElideNone);
  }
  AC_Panel_Numbers = StatusLabel(AC_GroupBox_Entity, "AC_Panel_Numbers", 8, 146, 160);
  AC_Panel_Numbers->setToolTip("Type - SubType - Rule");
  AC_Button_Locate = Button(AC_GroupBox_Entity, "AC_Button_Locate", "Entity Name", 8, 172, 100);
  AC_Button_Locate->setToolTip("Locate Files/Processes");
  AC_RzEdit_Name = Make<QLineEdit>(AC_GroupBox_Entity, "AC_RzEdit_Name", 112, 172, 240, 22);
  AC_RzEdit_Name->setToolTip("Name of Entity to monitor");

  const int ex = 380, ey = 80;
  AC_GroupBox_Event_StateUpDown = Make<QGroupBox>(p, "AC_GroupBox_Event_StateUpDown", ex, ey, 380, 60);
  AC_RzComboBox_EventUpDn = List(AC_GroupBox_Event_StateUpDown, "AC_RzComboBox_EventUpDn",
                                 {"Entity is Running (UP)", "Entity is Stopped (DOWN)"}, 8, 22, 220);
  AC_GroupBox_Event_percentage = Make<QGroupBox>(p, "AC_GroupBox_Event_percentage", ex, ey, 380, 60);
  AC_RzComboBox_EventPct =
      List(AC_GroupBox_Event_percentage, "AC_RzComboBox_EventPct", {"Over Percent", "Under Percent"}, 8, 22, 160);
  AC_RzLabel_Percent = Label(AC_GroupBox_Event_percentage, "Value", 180, 22, 40);
  AC_RzLabel_Percent->setObjectName("AC_RzLabel_Percent");
  AC_RzSpinEdit_Percent = Spin(AC_GroupBox_Event_percentage, "AC_RzSpinEdit_Percent", 0, 100, 0, 224, 22);
  AC_GroupBox_Event_Value32 = Make<QGroupBox>(p, "AC_GroupBox_Event_Value32", ex, ey, 380, 60);
  AC_RzComboBox_EventVal =
      List(AC_GroupBox_Event_Value32, "AC_RzComboBox_EventVal", {"Over Value", "Under Value"}, 8, 22, 160);
  AC_RzLabel_Value = Label(AC_GroupBox_Event_Value32, "Value", 180, 22, 40);
  AC_RzLabel_Value->setObjectName("AC_RzLabel_Value");
  AC_RzNumericEdit_Value = Make<QDoubleSpinBox>(AC_GroupBox_Event_Value32, "AC_RzNumericEdit_Value", 224, 22, 140, 22);
  AC_RzNumericEdit_Value->setRange(-999999999.0, 9999999999.0);
  AC_GroupBox_Event_exceeds_percent = Make<QGroupBox>(p, "AC_GroupBox_Event_exceeds_percent", ex, ey, 380, 60);
  Label(AC_GroupBox_Event_exceeds_percent, "Alarm if Percent used is over", 8, 22, 200);
  AC_RzSpinEdit_OverPct = Spin(AC_GroupBox_Event_exceeds_percent, "AC_RzSpinEdit_OverPct", 0, 100, 0, 224, 22);
  for (QGroupBox* g : {AC_GroupBox_Event_StateUpDown, AC_GroupBox_Event_percentage, AC_GroupBox_Event_Value32,
                       AC_GroupBox_Event_exceeds_percent}) {
    g->setTitle("Event");
    g->hide();
  }
  AC_GroupBox_Delay = Make<QGroupBox>(p, "AC_GroupBox_Delay", ex, ey + 64, 380, 84);
  AC_GroupBox_Delay->setTitle("Delay Alarm");
  AC_RzComboBox_Delay = List(AC_GroupBox_Delay, "AC_RzComboBox_Delay",
                             {"Do NOT Delay Alarm", "Delay for Alarm Averaged over period of Time",
                              "Delay for Consecutive Alarms over period of Time"},
                             8, 22, 360);
  AC_RzLabel_DelayInterval = Label(AC_GroupBox_Delay, "Delay Interval", 8, 52, 100);
  AC_RzLabel_DelayInterval->setObjectName("AC_RzLabel_DelayInterval");
  AC_RzSpinEdit_DelayInterval = Spin(AC_GroupBox_Delay, "AC_RzSpinEdit_DelayInterval", 1, 3600, 60, 112, 52);
  AC_GroupBox_Delay->hide();
  AC_GroupBox_Interval = Make<QGroupBox>(p, "AC_GroupBox_Interval", ex, ey + 150, 380, 60);
  AC_GroupBox_Interval->setTitle("Check Intervals");
  AC_RzSpinEdit_CheckInterval = Spin(AC_GroupBox_Interval, "AC_RzSpinEdit_CheckInterval", 5, 3600, 60, 8, 24);
  AC_RzSpinEdit_AlarmInterval = Spin(AC_GroupBox_Interval, "AC_RzSpinEdit_AlarmInterval", 1, 3600, 5, 100, 24);
  AC_GroupBox_Interval->hide();

  AC_GroupBox_Action = Make<QGroupBox>(p, "AC_GroupBox_Action", 8, 334, 752, 52);
  AC_GroupBox_Action->setTitle("Monitor Times / Alarm Action");
  Take(A.AC_RzComboBox_MonitorTimes, AC_GroupBox_Action, 8, 22, 220);
  AC_RzButton_ViewTimes = Button(AC_GroupBox_Action, "AC_RzButton_ViewTimes", "View", 232, 21, 50);
  Take(A.AC_RzComboBox_Action, AC_GroupBox_Action, 300, 22, 220);
  AC_RzButton_ViewAction = Button(AC_GroupBox_Action, "AC_RzButton_ViewAction", "View", 524, 21, 50);

  const PanelButtons row = ButtonRow(
      this, p, "AC", 8, 390, 84, [this] { AC_RzButton_DisplayClick(); },
      [this](QPushButton* b) { AC_RzButton_SaveClick(b); }, [this] { AC_RzButton_DeleteClick(); },
      [this] { Clear_Panel_AC(); });
  AC_RzButton_Save = row.Save;
  AC_RzButton_Change = row.Change;
  AC_RzButton_Display = row.Display;
  AC_RzButton_Delete = row.Delete;
  AC_RzButton_Clear = row.Clear;
  AC_RzButton_Close = row.Close;
  AC_RzButton_Exit2 = Button(p, "AC_RzButton_Exit2", "X", 740, 2, 24);
  AC_Panel_Out = StatusLabel(p, "AC_Panel_Out", 540, 392, 16);
  AC_Panel_Status = StatusLabel(p, "AC_Panel_Status", 560, 392, 200);

  connect(A.AC_RzListBox_EntityType, &QListWidget::currentRowChanged, this, [this] { AC_RzListBox_EntityTypeClick(); });
  connect(A.AC_RzListBox_EntitySubType, &QListWidget::currentRowChanged, this,
          [this] { AC_RzListBox_EntitySubTypeClick(); });
  connect(AC_RzComboBox_EventPct, &QComboBox::currentIndexChanged, this, [this](int i) {
    AC_RzSpinEdit_Percent->setVisible(i >= 0);
    AC_RzLabel_Percent->setVisible(i >= 0);
  });
  for (QComboBox* c : {AC_RzComboBox_EventVal, AC_RzComboBox_EventUpDn})
    connect(c, &QComboBox::currentIndexChanged, this, [this] {
      const bool on = AC_RzComboBox_EventVal->currentIndex() >= 0;
      AC_RzNumericEdit_Value->setVisible(on);
      AC_RzLabel_Value->setVisible(on);
    });
  connect(AC_RzComboBox_Delay, &QComboBox::currentIndexChanged, this, [this](int i) {
    AC_RzSpinEdit_DelayInterval->setVisible(i != 0);
    AC_RzLabel_DelayInterval->setVisible(i != 0);
  });
  connect(A.AC_RzComboBox_MonitorTimes, &QComboBox::currentTextChanged, this,
          [this] { AC_RzComboBox_MonitorTimesChange(); });
  connect(A.AC_RzComboBox_Action, &QComboBox::currentTextChanged, this, [this] { AC_RzComboBox_ActionChange(); });
  connect(A.AC_RzComboBox_Name, &QComboBox::activated, this, [this] { AC_RzButton_DisplayClick(); });
  connect(AC_RzButton_Exit2, &QPushButton::clicked, AC_RzPanel_Alarm, &QWidget::hide);
  connect(AC_RzButton_ViewAction, &QPushButton::clicked, this, [this] { AC_RzButton_ViewActionClick(); });
  connect(AC_RzButton_ViewTimes, &QPushButton::clicked, this, [this] { AC_RzButton_ViewTimesClick(); });
  connect(AC_Button_Locate, &QPushButton::clicked, this, [this] {
    if (OpenNameEditor) OpenNameEditor(AC_RzEdit_Name);
  });
}

void TKavoAlarmPanels::Clear_Panel_AC() {
  Front(AC_RzPanel_Alarm);
  AC_CheckBox_Disable->setChecked(false);
  {
    const QSignalBlocker b1(A.AC_RzListBox_EntityType), b2(A.AC_RzListBox_EntitySubType);
    A.AC_RzListBox_EntityType->setToolTip("Entity Type");
    A.AC_RzListBox_EntityType->setCurrentRow(-1);
    A.AC_RzListBox_EntityType->clearSelection();
    A.AC_RzListBox_EntitySubType->clear();
    A.AC_RzListBox_EntitySubType->setToolTip("Entity SubType");
  }
  AC_TypeTag = AC_SubTypeTag = AC_RuleTag = AC_Decimals = 0;
  AC_Panel_Numbers->clear();
  AC_RzEdit_Name->clear();
  for (QComboBox* c : {AC_RzComboBox_EventUpDn, AC_RzComboBox_EventPct, AC_RzComboBox_EventVal})
    c->setCurrentIndex(-1);
  AC_RzSpinEdit_Percent->setValue(0);
  AC_RzSpinEdit_Percent->hide();
  AC_RzLabel_Percent->hide();
  AC_RzNumericEdit_Value->setValue(0);
  AC_RzNumericEdit_Value->hide();
  AC_RzLabel_Value->hide();
  AC_RzSpinEdit_CheckInterval->setValue(60);
  AC_RzSpinEdit_AlarmInterval->setValue(5);
  AC_RzComboBox_Delay->setCurrentIndex(0);
  AC_RzSpinEdit_DelayInterval->setValue(60);
  AC_RzSpinEdit_DelayInterval->hide();
  AC_RzLabel_DelayInterval->hide();
  Select(A.AC_RzComboBox_MonitorTimes, kNone);
  Select(A.AC_RzComboBox_Action, kNone);
  A.AC_RzComboBox_MonitorTimes->setToolTip("Monitor Times record name");
  A.AC_RzComboBox_Action->setToolTip("Name of alarm action type");
  A.AC_RzComboBox_Name->setCurrentIndex(-1);
  A.AC_RzComboBox_Name->setEditText(QString());
  AC_RzEdit_Description->clear();
  A.AC_RzLabel_DateTime->clear();
  AC_Panel_Status->clear();
  AC_Button_Locate->show();
  AC_RzEdit_Name->show();
}

void TKavoAlarmPanels::AC_RzListBox_EntityTypeClick() {
  {
    const QSignalBlocker b(A.AC_RzListBox_EntitySubType);
    A.AC_RzListBox_EntitySubType->clear();
  }
  // A new type has no sub-type chosen yet: Save asks for one.
  AC_SubTypeTag = AC_RuleTag = 0;
  AC_Panel_Numbers->clear();
  QListWidgetItem* it = A.AC_RzListBox_EntityType->currentItem();
  if (!it || A.AC_RzListBox_EntityType->currentRow() < 0) return;
  const QString code = it->text().mid(80).trimmed();
  for (const QByteArray& t : A.Entity_Type_Recs())
    if (QString::fromLatin1(t.mid(241, 2)) == code) {
      A.AC_RzListBox_EntityType->setToolTip(PlainTip("Entity Type" + kCrLf + kCrLf + " Current selection: " +
                                            it->text().left(80).trimmed() + kCrLf + " (" +
                                            QString::fromLatin1(t.mid(253, 40)).trimmed() + ")"));
      break;
    }
  bool ok = false;
  AC_TypeTag = code.toInt(&ok);
  if (!ok) AC_TypeTag = -1;
  const QSignalBlocker b(A.AC_RzListBox_EntitySubType);
  for (const QByteArray& s : A.Entity_SubType_Recs())
    if (QString::fromLatin1(s.mid(241, 2)) == code)
      A.AC_RzListBox_EntitySubType->addItem(QString::fromLatin1(s.mid(245, 40)) + QString(80, ' ') +
                                            QString::fromLatin1(s.mid(243, 2)) + "~" +
                                            QString::fromLatin1(s.mid(365, 2)) + "~" +
                                            QString::fromLatin1(s.mid(367, 5)) + "~" + QChar(s.at(410)));
  A.AC_RzListBox_EntitySubType->setCurrentRow(-1);
}

void TKavoAlarmPanels::AC_RzListBox_EntitySubTypeClick() {
  QListWidgetItem* it = A.AC_RzListBox_EntitySubType->currentItem();
  if (!it || A.AC_RzListBox_EntitySubType->currentRow() < 0) return;
  const QString text = it->text();
  const QString flag = text.right(1);
  const int t2 = int(text.lastIndexOf('~')), t1 = int(text.indexOf('~'));
  const QString decimals = text.mid(t2 - 5, 5), rule = text.mid(t2 - 8, 2), sub = text.mid(t1 - 2, 2);
  const QString type = QString::number(AC_TypeTag).rightJustified(2, '0');
  const QByteArray* rec = nullptr;
  for (const QByteArray& s : A.Entity_SubType_Recs())
    if (QString::fromLatin1(s.mid(241, 2)) == type && QString::fromLatin1(s.mid(243, 2)) == sub) rec = &s;
  if (rec)
    A.AC_RzListBox_EntitySubType->setToolTip(PlainTip("Entity SubType" + kCrLf + kCrLf + " Current selection: " +
                                             text.left(80).trimmed() + kCrLf + " (" +
                                             QString::fromLatin1(rec->mid(285, 80)).trimmed() + ")"));
  AC_Button_Locate->setVisible(flag != "F");
  AC_RzEdit_Name->setVisible(flag != "F");
  AC_SubTypeTag = NumOr(sub, -1);
  AC_RuleTag = NumOr(rule, -1);
  AC_Decimals = std::clamp(NumOr(decimals, 0), 0, 5);
  AC_Panel_Numbers->setText(type + " ~ " + sub + " ~ " + rule);
  AC_GroupBox_Entity->setToolTip(PlainTip("Type ~ SubType ~ Rule" + kCrLf + AC_Panel_Numbers->text()));
  for (QGroupBox* g : {AC_GroupBox_Event_StateUpDown, AC_GroupBox_Event_percentage, AC_GroupBox_Event_Value32,
                       AC_GroupBox_Event_exceeds_percent, AC_GroupBox_Interval, AC_GroupBox_Delay}) {
    g->hide();
    g->move(AC_GroupBox_Action->x() + 372, g->y());
  }
  for (QComboBox* c : {AC_RzComboBox_EventPct, AC_RzComboBox_EventVal, AC_RzComboBox_EventUpDn})
    c->setCurrentIndex(-1);
  AC_RzSpinEdit_Percent->setValue(0);
  AC_RzNumericEdit_Value->setValue(0);
  AC_RzNumericEdit_Value->setDecimals(AC_Decimals);
  QGroupBox* ev = AC_RuleTag == 2   ? AC_GroupBox_Event_StateUpDown
                  : AC_RuleTag == 3 ? AC_GroupBox_Event_percentage
                  : AC_RuleTag == 4 ? AC_GroupBox_Event_Value32
                  : AC_RuleTag == 5 ? AC_GroupBox_Event_exceeds_percent
                                    : nullptr;
  if (AC_RuleTag == 4) {
    const double lo = rec ? LB_StrToDouble(QString::fromLatin1(rec->mid(372, 19))) : 0;
    const double hi = rec ? LB_StrToDouble(QString::fromLatin1(rec->mid(391, 19))) : 0;
    // Equal limits set none; the value must still fit its 10 characters.
    if (lo < hi) AC_RzNumericEdit_Value->setRange(lo, hi);
    else AC_RzNumericEdit_Value->setRange(-999999999.0, 9999999999.0);
    AC_RzNumericEdit_Value->setToolTip(lo == hi ? QString("Value to monitor for")
                                                : "Value to monitor for" + kCrLf + " Min=" + QString::number(lo, 'f', 0) +
                                                      kCrLf + " Max=" + QString::number(hi, 'f', 0));
  }
  if (!ev) return;
  ev->move(ev->x(), AC_GroupBox_Entity->y());
  ev->show();
  if (AC_RuleTag >= 3) {
    AC_GroupBox_Delay->move(ev->x(), ev->y() + ev->height() + 4);
    AC_GroupBox_Delay->show();
  }
}

void TKavoAlarmPanels::AC_RzButton_DisplayClick() {
  const QString name = NameOr(A.AC_RzComboBox_Name, AC_Panel_Status);
  if (name.isEmpty()) return;
  const TKavoMemData* m = A.AC_dxMemData;
  const int n = ShowRecord(m, "objname_alarm", name,
                             AC_Panel_Status, AC_RzEdit_Description, AC_CheckBox_Disable, A.AC_RzLabel_DateTime);
  if (n == 0) return;
  const auto f = [&](const char* field) { return Val(m, n, field); };
  // The type, then the sub-type, each as a user's choice.
  QListWidget* types = A.AC_RzListBox_EntityType;
  int row = -1;
  for (int i = 0; i < types->count() && row < 0; ++i)
    if (types->item(i)->text().mid(80).trimmed() == f("entity_type")) row = i;
  {
    const QSignalBlocker b(types);
    types->setCurrentRow(row);
  }
  AC_RzListBox_EntityTypeClick();
  QListWidget* subs = A.AC_RzListBox_EntitySubType;
  row = -1;
  for (int i = 0; i < subs->count() && row < 0; ++i) {
    const QString t = subs->item(i)->text();
    if (t.mid(int(t.indexOf('~')) - 2, 2) == f("entity_subtype")) row = i;
  }
  {
    const QSignalBlocker b(subs);
    subs->setCurrentRow(row);
  }
  AC_RzListBox_EntitySubTypeClick();
  const QString event = f("alarm_event");
  switch (AC_RuleTag) {
    case 2:
      AC_RzComboBox_EventUpDn->setCurrentIndex(f("signal_running_stopped") == "1"   ? 0
                                               : f("signal_running_stopped") == "2" ? 1
                                                                                     : -1);
      break;
    case 3:
      AC_RzComboBox_EventPct->setCurrentIndex(event == "01" ? 0 : event == "02" ? 1 : -1);
      AC_RzSpinEdit_Percent->setValue(NumOr(f("percentage"), 100));
      break;
    case 4:
      AC_RzComboBox_EventVal->setCurrentIndex(event == "01" ? 0 : event == "02" ? 1 : -1);
      AC_Decimals = std::clamp(NumOr(f("decimal_positions"), 0), 0, 5);
      AC_RzNumericEdit_Value->setDecimals(AC_Decimals);
      AC_RzNumericEdit_Value->setValue(KavoAlarmValueFromWire(f("value32"), AC_Decimals));
      break;
    case 5: AC_RzSpinEdit_OverPct->setValue(NumOr(f("percentage"), 100)); break;
    default: break;
  }
  AC_RzEdit_Name->setText(f("physical_name"));
  AC_RzSpinEdit_CheckInterval->setValue(NumOr(f("probe_interval"), 60));
  AC_RzSpinEdit_AlarmInterval->setValue(NumOr(f("probe_interval_error"), 60));
  AC_RzSpinEdit_DelayInterval->setValue(NumOr(f("delay_interval"), 60));
  const QString delay = f("delay_alarm");
  AC_RzComboBox_Delay->setCurrentIndex(delay == "1" ? 0 : delay == "2" ? 1 : delay == "3" ? 2 : -1);
  const bool interval = delay == "2" || delay == "3";
  AC_RzSpinEdit_DelayInterval->setVisible(interval);
  AC_RzLabel_DelayInterval->setVisible(interval);
  Select(A.AC_RzComboBox_MonitorTimes, f("objname_monitor_times").isEmpty() ? kNone : f("objname_monitor_times"));
  AC_RzComboBox_MonitorTimesChange();
  Select(A.AC_RzComboBox_Action, f("objname_alarm_action").isEmpty() ? kNone : f("objname_alarm_action"));
  AC_RzComboBox_ActionChange();
}

void TKavoAlarmPanels::AC_RzButton_SaveClick(QPushButton* sender) {
  const QString name = A.AC_RzComboBox_Name->currentText().trimmed();
  const auto refuse = [this](const char* text, QWidget* focus) {
    Status(AC_Panel_Status, text);
    focus->setFocus();
  };
  if (name.isEmpty()) return refuse(" No Name entered", A.AC_RzComboBox_Name);
  AC_Panel_Status->clear();
  QByteArray& b = A.AC_Alter_Buffer;
  b.fill(' ');
  b[726] = AC_CheckBox_Disable->isChecked() ? 'F' : 'T';
  Put(b, 614, 32, name);
  Put(b, 646, 80, AC_RzEdit_Description->text().trimmed());
  if (AC_TypeTag <= 0) return refuse(" No Entity Type selected", A.AC_RzListBox_EntityType);
  PutNum(b, 747, 2, AC_TypeTag);
  if (AC_SubTypeTag <= 0) return refuse(" No Entity SubType selected", A.AC_RzListBox_EntitySubType);
  PutNum(b, 749, 2, AC_SubTypeTag);
  PutNum(b, 751, 2, std::max(AC_RuleTag, 0));
  const auto event = [&](QComboBox* c) {
    if (c->currentIndex() < 0) return false;
    Put(b, 800, 2, c->currentIndex() == 0 ? "01" : "02");
    return true;
  };
  switch (AC_RuleTag) {
    case 2:
      if (AC_RzComboBox_EventUpDn->currentIndex() < 0) return refuse(" No Event Selected", AC_RzComboBox_EventUpDn);
      b[900] = AC_RzComboBox_EventUpDn->currentIndex() == 0 ? '1' : '2';
      break;
    case 3:
      if (!event(AC_RzComboBox_EventPct)) return refuse(" No Event Selected", AC_RzComboBox_EventPct);
      PutNum(b, 822, 3, AC_RzSpinEdit_Percent->value());
      break;
    case 4: {
      if (!event(AC_RzComboBox_EventVal)) return refuse(" No Event Selected", AC_RzComboBox_EventVal);
      QByteArray v;
      if (!KavoAlarmValueToWire(AC_RzNumericEdit_Value->value(), AC_Decimals, &v))
        return refuse(" Value out of range", AC_RzNumericEdit_Value);
      PutNum(b, 901, 5, AC_Decimals);
      Put(b, 906, 10, QString::fromLatin1(v));
      break;
    }
    case 5:
      Put(b, 800, 2, "01");
      PutNum(b, 822, 3, AC_RzSpinEdit_OverPct->value());
      break;
    default: break;
  }
  Put(b, 753, 47, AC_RzEdit_Name->text().trimmed().toUpper());
  PutNum(b, 802, 10, AC_RzSpinEdit_CheckInterval->value());
  PutNum(b, 812, 10, AC_RzSpinEdit_AlarmInterval->value());
  const int delay = AC_RzComboBox_Delay->currentIndex();
  b[825] = delay == 1 ? '2' : delay == 2 ? '3' : '1';
  PutNum(b, 826, 10, AC_RzSpinEdit_DelayInterval->value());
  for (auto [box, at] : {std::pair{A.AC_RzComboBox_MonitorTimes, 836}, std::pair{A.AC_RzComboBox_Action, 868}})
    if (box->currentText().trimmed() != kNone) Put(b, at, 32, box->currentText().trimmed());
  if (sender != AC_RzButton_Save && sender != AC_RzButton_Change) return;
  A.Ctrl_AC_Alter.Alter_Func = sender == AC_RzButton_Save ? '1' : '2';
  A.AC_RzLabel_DateTime->setText(Stamp());
  A.Request_AC_Alter();
}

void TKavoAlarmPanels::AC_RzButton_DeleteClick() {
  const QString name = NameOr(A.AC_RzComboBox_Name, AC_Panel_Status);
  if (name.isEmpty()) return;
  AC_Panel_Status->clear();
  A.AC_Alter_Buffer.fill(' ');
  Put(A.AC_Alter_Buffer, 614, 32, name);
  A.Ctrl_AC_Alter.Alter_Func = '3';
  A.Request_AC_Alter();
}

void TKavoAlarmPanels::AC_RzComboBox_ActionChange() {
  QComboBox* c = A.AC_RzComboBox_Action;
  const int n = Find(A.AAC_dxMemData, "objname_alarm_action", c->currentText().trimmed());
  c->setToolTip(PlainTip("Name of alarm action type" +
                (n ? kCrLf + kCrLf + Val(A.AAC_dxMemData, n, "description") : QString())));
}

void TKavoAlarmPanels::AC_RzComboBox_MonitorTimesChange() {
  QComboBox* c = A.AC_RzComboBox_MonitorTimes;
  const int n = Find(A.AMT_dxMemData, "objname_monitor_times", c->currentText().trimmed());
  c->setToolTip(PlainTip("Monitor Times record name" +
                (n ? kCrLf + kCrLf + Val(A.AMT_dxMemData, n, "description") : QString())));
}

void TKavoAlarmPanels::AC_RzButton_ViewActionClick() {
  Clear_Panel_AAC();
  AAC_RzPanel_AlarmAction->show();
  Front(AAC_RzPanel_AlarmAction);
  Select(A.AAC_RzComboBox_Name, A.AC_RzComboBox_Action->currentText().trimmed());
  AAC_RzButton_DisplayClick();
  Colour(AAC_RzPanel_AlarmAction);
  AMT_RzPanel_MonitorTimes->hide();
  AEL_RzPanel_EmailLoc->hide();
}

void TKavoAlarmPanels::AC_RzButton_ViewTimesClick() {
  Clear_Panel_AMT();
  AMT_RzPanel_MonitorTimes->show();
  Front(AMT_RzPanel_MonitorTimes);
  Select(A.AMT_RzComboBox_Name, A.AC_RzComboBox_MonitorTimes->currentText().trimmed());
  AMT_RzButton_DisplayClick();
  Colour(AMT_RzPanel_MonitorTimes);
  AAC_RzPanel_AlarmAction->hide();
  AEL_RzPanel_EmailLoc->hide();
}

// ============================================================ alarm action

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
  AAC_RzComboBox_EMS = List(g, "AAC_RzComboBox_EMS", {"Normal Message", "Emphasis Message", "Action Message"}, 160, 86, 160);
  AAC_RzComboBox_EMS->setToolTip("EMS Emphasis/Action settings");
  AAC_CheckBox_SendEmail = Make<QCheckBox>(g, "AAC_CheckBox_SendEmail", 8, 120, 140, 22);
  AAC_CheckBox_SendEmail->setText("Send to EMAIL");
  AAC_CheckBox_SendEmail->setToolTip("Send Email");
  Take(A.AAC_RzComboBox_Email, g, 160, 120, 220);
  AAC_RzButton_ViewEmail = Button(g, "AAC_RzButton_ViewEmail", "View", 386, 119, 50);
  AAC_RzButton_ViewEmail->setToolTip("View Email Locations");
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

  for (QCheckBox* c : {AAC_CheckBox_SendToScreen, AAC_CheckBox_SendToLog})
    connect(c, &QCheckBox::clicked, this, [this] { AAC_CheckBox_SendToScreenLogClick(); });
  connect(AAC_CheckBox_SendToEMS, &QCheckBox::clicked, this, [this] { AAC_CheckBox_SendToEMSClick(); });
  connect(AAC_CheckBox_SendEmail, &QCheckBox::clicked, this, [this] { AAC_CheckBox_SendEmailClick(); });
  connect(AAC_RzComboBox_Severity, &QComboBox::currentIndexChanged, this, [this] { AAC_RzComboBox_SeveritySelect(); });
  connect(A.AAC_RzComboBox_Name, &QComboBox::activated, this, [this] { AAC_RzButton_DisplayClick(); });
  connect(AAC_RzButton_Exit, &QPushButton::clicked, AAC_RzPanel_AlarmAction, &QWidget::hide);
  connect(AAC_RzButton_ViewEmail, &QPushButton::clicked, this, [this] { AAC_RzButton_ViewEmailClick(); });
}

void TKavoAlarmPanels::Clear_Panel_AAC() {
  Front(AAC_RzPanel_AlarmAction);
  AAC_CheckBox_Disable->setChecked(false);
  AAC_CheckBox_SendToLog->setChecked(true);
  AAC_CheckBox_SendToScreen->setChecked(true);
  AAC_RzComboBox_Severity->setCurrentIndex(0);
  AAC_RzComboBox_Severity->show();
  AAC_RzLabel_SevInterval->hide();
  AAC_RzSpinEdit_SevInterval->hide();
  AAC_RzSpinEdit_SevInterval->setValue(60);
  AAC_CheckBox_SendToEMS->setChecked(false);
  AAC_RzComboBox_EMS->setCurrentIndex(0);
  AAC_RzComboBox_EMS->hide();
  AAC_CheckBox_SendEmail->setChecked(false);
  Select(A.AAC_RzComboBox_Email, kNone);
  A.AAC_RzComboBox_Email->setToolTip("Email settings" + kCrLf + "NOTE: If not set default is no email will be sent" +
                                     kCrLf + "NOTE: a name starting with '*GRP-' is a email group");
  A.AAC_RzComboBox_Email->hide();
  AAC_RzButton_ViewEmail->hide();
  ClearNamed(A.AAC_RzComboBox_Name, AAC_Panel_Status, AAC_RzEdit_Description, A.AAC_RzLabel_DateTime);
}

void TKavoAlarmPanels::AAC_CheckBox_SendToScreenLogClick() {
  const bool any = AAC_CheckBox_SendToScreen->isChecked() || AAC_CheckBox_SendToLog->isChecked();
  AAC_RzComboBox_Severity->setVisible(any);
  if (!any) {
    AAC_RzLabel_SevInterval->hide();
    AAC_RzSpinEdit_SevInterval->hide();
  }
  AAC_RzComboBox_Severity->setCurrentIndex(0);
}

void TKavoAlarmPanels::AAC_CheckBox_SendToEMSClick() {
  AAC_RzComboBox_EMS->setCurrentIndex(0);
  AAC_RzComboBox_EMS->setVisible(AAC_CheckBox_SendToEMS->isChecked());
}

void TKavoAlarmPanels::AAC_CheckBox_SendEmailClick() {
  const bool on = AAC_CheckBox_SendEmail->isChecked();
  A.AAC_RzComboBox_Email->setVisible(on);
  AAC_RzButton_ViewEmail->setVisible(on);
  if (!on) Select(A.AAC_RzComboBox_Email, kNone);
}

void TKavoAlarmPanels::AAC_RzComboBox_SeveritySelect() {
  const bool inc = AAC_RzComboBox_Severity->currentIndex() == 3;
  AAC_RzLabel_SevInterval->setVisible(inc);
  AAC_RzSpinEdit_SevInterval->setVisible(inc);
}

void TKavoAlarmPanels::AAC_RzButton_DisplayClick() {
  const QString name = NameOr(A.AAC_RzComboBox_Name, AAC_Panel_Status);
  if (name.isEmpty()) return;
  const TKavoMemData* m = A.AAC_dxMemData;
  const int n = ShowRecord(m, "objname_alarm_action", name,
                             AAC_Panel_Status, AAC_RzEdit_Description, AAC_CheckBox_Disable, A.AAC_RzLabel_DateTime);
  if (n == 0) return;
  const auto f = [&](const char* field) { return Val(m, n, field); };
  for (QWidget* w : std::initializer_list<QWidget*>{AAC_RzComboBox_EMS, AAC_RzComboBox_Severity, AAC_RzLabel_SevInterval,
                                                    AAC_RzSpinEdit_SevInterval, A.AAC_RzComboBox_Email,
                                                    AAC_RzButton_ViewEmail})
    w->hide();
  AAC_CheckBox_SendToScreen->setChecked(f("flag_on_screen") == "T");
  AAC_CheckBox_SendToLog->setChecked(f("flag_log_msg") == "T");
  if (AAC_CheckBox_SendToScreen->isChecked() || AAC_CheckBox_SendToLog->isChecked()) {
    AAC_RzComboBox_Severity->show();
    const int sev = NumOr(f("on_screen_appearance"), 0);
    AAC_RzComboBox_Severity->setCurrentIndex(sev >= 1 && sev <= 4 ? sev - 1 : -1);
    if (sev == 4) {
      AAC_RzLabel_SevInterval->show();
      AAC_RzSpinEdit_SevInterval->show();
      AAC_RzSpinEdit_SevInterval->setValue(NumOr(f("increment_interval"), 60));
    }
  }
  AAC_CheckBox_SendToEMS->setChecked(f("flag_log_ems") == "T");
  if (AAC_CheckBox_SendToEMS->isChecked()) {
    AAC_RzComboBox_EMS->show();
    const int t = NumOr(f("ems_msg_type"), 0);
    AAC_RzComboBox_EMS->setCurrentIndex(t >= 1 && t <= 3 ? t - 1 : -1);
  }
  AAC_CheckBox_SendEmail->setChecked(f("flag_send_email") == "T");
  if (AAC_CheckBox_SendEmail->isChecked()) {
    A.AAC_RzComboBox_Email->show();
    AAC_RzButton_ViewEmail->show();
    Select(A.AAC_RzComboBox_Email, f("objname_email"));
  }
}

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
  b.fill(' ');
  b[726] = AAC_CheckBox_Disable->isChecked() ? 'F' : 'T';
  Put(b, 614, 32, name);
  Put(b, 646, 80, AAC_RzEdit_Description->text().trimmed());
  const bool screen = AAC_CheckBox_SendToScreen->isChecked(), log = AAC_CheckBox_SendToLog->isChecked();
  b[747] = screen ? 'T' : 'F';
  b[759] = log ? 'T' : 'F';
  if (screen || log) {
    const int sev = AAC_RzComboBox_Severity->currentIndex();
    b[748] = char('1' + (sev >= 0 && sev <= 3 ? sev : 0));
    if (sev == 3) PutNum(b, 749, 10, qint64(AAC_RzSpinEdit_SevInterval->value()) * 60);
  }
  const int ems = AAC_RzComboBox_EMS->currentIndex();
  const char ems_type = char('1' + (ems >= 0 && ems <= 2 ? ems : 0));
  if (log) b[761] = ems_type;
  b[760] = AAC_CheckBox_SendToEMS->isChecked() ? 'T' : 'F';
  if (AAC_CheckBox_SendToEMS->isChecked()) b[761] = ems_type;
  b[762] = AAC_CheckBox_SendEmail->isChecked() ? 'T' : 'F';
  if (AAC_CheckBox_SendEmail->isChecked()) Put(b, 763, 32, A.AAC_RzComboBox_Email->currentText().trimmed());
  A.Ctrl_AAC_Alter.Alter_Func = sender == AAC_RzButton_Save ? '1' : '2';
  A.AAC_RzLabel_DateTime->setText(Stamp());
  A.Request_AAC_Alter();
}

void TKavoAlarmPanels::AAC_RzButton_DeleteClick() {
  const QString name = NameOr(A.AAC_RzComboBox_Name, AAC_Panel_Status);
  if (name.isEmpty()) return;
  AAC_Panel_Status->clear();
  A.AAC_Alter_Buffer.fill(' ');
  Put(A.AAC_Alter_Buffer, 614, 32, name);
  A.Ctrl_AAC_Alter.Alter_Func = '3';
  A.Request_AAC_Alter();
}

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

// ============================================================ e-mail location

void TKavoAlarmPanels::BuildAEL() {
  auto* p = AEL_RzPanel_EmailLoc = new TKavoPanel(sheet_, "AEL_RzPanel_EmailLoc", "Email Locations Config                ");
  p->setGeometry(60, 60, 560, 220);
  p->setAutoFillBackground(true);
  Label(p, "Location Name", 8, 26, 90);
  Take(A.AEL_RzComboBox_Name, p, 100, 26, 250)->setToolTip("Name of Email Location (Must be unique)");
  AEL_RzEdit_Description = Make<QLineEdit>(p, "AEL_RzEdit_Description", 100, 52, 440, 22);
  AEL_RzEdit_Description->setToolTip("Description of Email Location");
  AEL_RzEdit_Description->setMaxLength(80);
  Label(p, "Email Address", 8, 78, 90);
  AEL_RzEdit_Address = Make<QLineEdit>(p, "AEL_RzEdit_Address", 100, 78, 440, 22);
  AEL_RzEdit_Address->setMaxLength(80);
  Label(p, "Monitor Times", 8, 104, 90);
  Take(A.AEL_RzComboBox_MonitorTimes, p, 100, 104, 220);
  AEL_RzButton_ViewTimes = Button(p, "AEL_RzButton_ViewTimes", "View", 326, 103, 50);
  AEL_RzButton_ViewTimes->setToolTip("View Monitor Times");
  AEL_CheckBox_Disable = Make<QCheckBox>(p, "AEL_CheckBox_Disable", 100, 130, 220, 22);
  AEL_CheckBox_Disable->setText("Disable this Email Location");
  Label(p, "Last Update", 360, 26, 76);
  Take(A.AEL_RzLabel_DateTime, p, 436, 26, 118, 20);
  const PanelButtons row = ButtonRow(
      this, p, "AEL", 8, 186, 82, [this] { AEL_RzButton_DisplayClick(); },
      [this](QPushButton* b) { AEL_RzButton_SaveClick(b); }, [this] { AEL_RzButton_DeleteClick(); },
      [this] { Clear_Panel_AEL(); });
  AEL_RzButton_Save = row.Save;
  AEL_RzButton_Change = row.Change;
  AEL_RzButton_Display = row.Display;
  AEL_RzButton_Delete = row.Delete;
  AEL_RzButton_Clear = row.Clear;
  AEL_RzButton_Close = row.Close;
  AEL_RzButton_Exit = Button(p, "AEL_RzButton_Exit", "X", 532, 2, 24);
  AEL_Panel_Out = StatusLabel(p, "AEL_Panel_Out", 8, 158, 16);
  AEL_Panel_Status = StatusLabel(p, "AEL_Panel_Status", 28, 158, 520);

  connect(A.AEL_RzComboBox_Name, &QComboBox::activated, this, [this] { AEL_RzButton_DisplayClick(); });
  connect(AEL_RzButton_Exit, &QPushButton::clicked, AEL_RzPanel_EmailLoc, &QWidget::hide);
  connect(AEL_RzButton_ViewTimes, &QPushButton::clicked, this, [this] { AEL_RzButton_ViewTimesClick(); });
  connect(A.AEL_RzComboBox_MonitorTimes, &QComboBox::currentTextChanged, this,
          [this] { AEL_RzComboBox_MonitorTimesChange(); });
}

void TKavoAlarmPanels::Clear_Panel_AEL() {
  Front(AEL_RzPanel_EmailLoc);
  AEL_CheckBox_Disable->setChecked(false);
  AEL_RzEdit_Address->clear();
  Select(A.AEL_RzComboBox_MonitorTimes, kNone);
  A.AEL_RzComboBox_MonitorTimes->setToolTip("Name of Monitor Times settings" + kCrLf +
                                            "NOTE: if not set ('<NONE>') default is send email at all times");
  ClearNamed(A.AEL_RzComboBox_Name, AEL_Panel_Status, AEL_RzEdit_Description, A.AEL_RzLabel_DateTime);
}

void TKavoAlarmPanels::AEL_RzButton_DisplayClick() {
  const QString name = NameOr(A.AEL_RzComboBox_Name, AEL_Panel_Status);
  if (name.isEmpty()) return;
  const TKavoMemData* m = A.AEmail_dxMemData;
  const int n = ShowRecord(m, "objname_email", name,
                             AEL_Panel_Status, AEL_RzEdit_Description, AEL_CheckBox_Disable, A.AEL_RzLabel_DateTime);
  if (n == 0) return;
  AEL_RzEdit_Address->setText(Val(m, n, "address"));
  const QString times = Val(m, n, "objname_monitor_times");
  Select(A.AEL_RzComboBox_MonitorTimes, times.isEmpty() ? kNone : times);
}

void TKavoAlarmPanels::AEL_RzButton_SaveClick(QPushButton* sender) {
  QString name = A.AEL_RzComboBox_Name->currentText().trimmed();
  if (name.startsWith("*GRP-")) name.remove(0, 5);
  A.AEL_RzComboBox_Name->setEditText(name);
  if (name.isEmpty()) {
    Status(AEL_Panel_Status, " No Name entered");
    A.AEL_RzComboBox_Name->setFocus();
    return;
  }
  const QString address = AEL_RzEdit_Address->text().trimmed();
  if (address.isEmpty()) {
    Status(AEL_Panel_Status, " No Address entered");
    AEL_RzEdit_Address->setFocus();
    return;
  }
  // Names and addresses go into mail headers on the server: no line breaks.
  if (!KavoMailSafe(name)) {
    Status(AEL_Panel_Status, " Name holds a line break or control character");
    A.AEL_RzComboBox_Name->setFocus();
    return;
  }
  if (!KavoMailSafe(address)) {
    Status(AEL_Panel_Status, " Email Address holds a line break or control character");
    AEL_RzEdit_Address->setFocus();
    return;
  }
  if (sender != AEL_RzButton_Save && sender != AEL_RzButton_Change) return;
  AEL_Panel_Status->clear();
  QByteArray& b = A.AEmail_Alter_Buffer;
  b.fill(' ');
  b[759] = AEL_CheckBox_Disable->isChecked() ? 'F' : 'T';
  Put(b, 615, 32, name);
  Put(b, 679, 80, AEL_RzEdit_Description->text().trimmed());
  Put(b, 780, 80, address);
  if (A.AEL_RzComboBox_MonitorTimes->currentText().trimmed() != kNone)
    Put(b, 860, 32, A.AEL_RzComboBox_MonitorTimes->currentText().trimmed());
  b[614] = '1';
  A.Ctrl_AEL_Alter.Alter_Func = sender == AEL_RzButton_Save ? '1' : '2';
  A.AEL_RzLabel_DateTime->setText(Stamp());
  A.Request_AEL_Alter();
}

void TKavoAlarmPanels::AEL_RzButton_DeleteClick() {
  const QString name = NameOr(A.AEL_RzComboBox_Name, AEL_Panel_Status);
  if (name.isEmpty()) return;
  AEL_Panel_Status->clear();
  QByteArray& b = A.AEmail_Alter_Buffer;
  b.fill(' ');
  Put(b, 615, 32, name);
  b[614] = '1';
  A.Ctrl_AEL_Alter.Alter_Func = '3';
  A.Request_AEL_Alter();
}

void TKavoAlarmPanels::AEL_RzComboBox_MonitorTimesChange() {
  QComboBox* c = A.AEL_RzComboBox_MonitorTimes;
  const int n = Find(A.AMT_dxMemData, "objname_monitor_times", c->currentText().trimmed());
  c->setToolTip(PlainTip(n ? c->currentText().trimmed() + kCrLf + kCrLf + Val(A.AMT_dxMemData, n, "description")
                  : QString("Monitor Times record name")));
}

void TKavoAlarmPanels::AEL_RzButton_ViewTimesClick() {
  Clear_Panel_AMT();
  AMT_RzPanel_MonitorTimes->show();
  Front(AMT_RzPanel_MonitorTimes);
  Select(A.AMT_RzComboBox_Name, A.AEL_RzComboBox_MonitorTimes->currentText().trimmed());
  AMT_RzButton_DisplayClick();
  Colour(AMT_RzPanel_MonitorTimes);
  AAC_RzPanel_AlarmAction->hide();
}

// ============================================================ e-mail group

void TKavoAlarmPanels::BuildAEG() {
  auto* p = AEG_RzPanel_EmailGroup = new TKavoPanel(sheet_, "AEG_RzPanel_EmailGroup", "Email Groups Config                ");
  p->setGeometry(20, 36, 730, 410);
  p->setAutoFillBackground(true);
  Label(p, "Group Name", 8, 26, 90);
  Take(A.AEG_RzComboBox_Name, p, 100, 26, 250)
      ->setToolTip("Name of Email Group (Must be unique)" + kCrLf +
                   "NOTE: the prefix '*GRP-' will be added to the given name");
  AEG_RzEdit_Description = Make<QLineEdit>(p, "AEG_RzEdit_Description", 100, 52, 440, 22);
  AEG_RzEdit_Description->setToolTip("Description of Email Group");
  AEG_RzEdit_Description->setMaxLength(80);
  AEG_CheckBox_Disable = Make<QCheckBox>(p, "AEG_CheckBox_Disable", 100, 78, 220, 22);
  AEG_CheckBox_Disable->setText("Disable this Email Group");
  Label(p, "Last Update", 360, 26, 76);
  AEG_RzLabel_DateTime = StatusLabel(p, "AEG_RzLabel_DateTime", 436, 26, 160);
  AEG_RzLabel_DateTime->setFrameShape(QFrame::NoFrame);
  AEG_RzGroupBox = Make<QGroupBox>(p, "AEG_RzGroupBox", 8, 104, 714, 240);
  AEG_RzGroupBox->setTitle("User Emails included in this Group");
  AEG_RzComboBox_Emails = Make<QComboBox>(AEG_RzGroupBox, "AEG_RzComboBox_Emails", 8, 20, 220, 22);
  AEG_RzComboBox_Emails->setEditable(true);
  AEG_RzComboBox_Emails->setToolTip("Name of Email Location");
  AEG_RzButton_UserAdd = Button(AEG_RzGroupBox, "AEG_RzButton_UserAdd", "Add User to Group", 234, 19, 130);
  AEG_RzButton_UserAdd->setEnabled(false);
  AEG_RzButton_View = Button(AEG_RzGroupBox, "AEG_RzButton_View", "View", 370, 19, 50);
  auto* g = AEG_StringAlignGrid_Users = Make<QTableWidget>(AEG_RzGroupBox, "AEG_StringAlignGrid_Users", 8, 48, 685, 181);
  g->setColumnCount(6);
  g->setRowCount(2);
  g->horizontalHeader()->hide();
  g->verticalHeader()->hide();
  g->verticalHeader()->setDefaultSectionSize(18);
  g->setEditTriggers(QAbstractItemView::NoEditTriggers);
  g->setContextMenuPolicy(Qt::NoContextMenu);
  const QStringList head = {"Disabled", "Email Name", "Description", "Email Address", "Monitor Times", ""};
  const QStringList tips = {"Alarm Disabled", "Email entity name", "Email entity description", "Email entity address",
                            "Monitor Times", ""};
  for (int c = 0; c < 6; ++c) {
    auto* it = new QTableWidgetItem(head[c]);
    it->setToolTip(tips[c]);
    it->setBackground(QPalette().color(QPalette::Button));
    g->setItem(0, c, it);
  }
  g->setColumnHidden(5, true);
  AEG_ResetGrid();
  AEG_PopupMenu = new QMenu(p);
  AEG_PopupMenu->setObjectName("AEG_PopupMenu");
  AEG_PopupItem_DeleteThisEmailfromGroup = AEG_PopupMenu->addAction("Delete This Email from Group");
  AEG_PopupItem_DeleteThisEmailfromGroup->setObjectName("AEG_PopupItem_DeleteThisEmailfromGroup");
  const PanelButtons row = ButtonRow(
      this, p, "AEG", 8, 376, 82, [this] { AEG_RzButton_DisplayClick(); },
      [this](QPushButton* b) { AEG_RzButton_SaveClick(b); }, [this] { AEG_RzButton_DeleteClick(); },
      [this] { Clear_Panel_AEG(); });
  AEG_RzButton_Save = row.Save;
  AEG_RzButton_Change = row.Change;
  AEG_RzButton_Display = row.Display;
  AEG_RzButton_Delete = row.Delete;
  AEG_RzButton_Clear = row.Clear;
  AEG_RzButton_Close = row.Close;
  AEG_RzButton_Exit = Button(p, "AEG_RzButton_Exit", "X", 702, 2, 24);
  AEG_Panel_Out = StatusLabel(p, "AEG_Panel_Out", 8, 350, 16);
  AEG_Panel_Status = StatusLabel(p, "AEG_Panel_Status", 28, 350, 690);

  connect(A.AEG_RzComboBox_Name, &QComboBox::activated, this, [this] { AEG_RzButton_DisplayClick(); });
  connect(AEG_RzButton_Exit, &QPushButton::clicked, AEG_RzPanel_EmailGroup, &QWidget::hide);
  connect(AEG_RzButton_UserAdd, &QPushButton::clicked, this, [this] { AEG_RzButton_UserAddClick(); });
  connect(AEG_RzButton_View, &QPushButton::clicked, this, [this] { AEG_RzButton_ViewClick(); });
  connect(AEG_RzComboBox_Emails, &QComboBox::currentTextChanged, this, [this] { AEG_RzComboBox_EmailsChange(); });
  connect(AEG_PopupItem_DeleteThisEmailfromGroup, &QAction::triggered, this,
          [this] { AEG_PopupItem_DeleteThisEmailfromGroupClick(); });
  g->viewport()->installEventFilter(this);
}

void TKavoAlarmPanels::AEG_ResetGrid() {
  QTableWidget* g = AEG_StringAlignGrid_Users;
  g->setRowCount(2);
  for (int c = 0; c < 6; ++c) g->setItem(1, c, new QTableWidgetItem);
  g->item(0, 5)->setText(QString());
  g->item(0, 4)->setToolTip("Monitor Times" + kCrLf + " \"-\" = not set (default = always monitored)");
  // The locations not yet in the grid: all of them.
  AEG_RzComboBox_Emails->clear();
  for (int i = 0; i < A.AEL_RzComboBox_Name->count(); ++i) AEG_RzComboBox_Emails->addItem(A.AEL_RzComboBox_Name->itemText(i));
  AEG_RzComboBox_Emails->setCurrentIndex(-1);
}

void TKavoAlarmPanels::Clear_Panel_AEG() {
  Front(AEG_RzPanel_EmailGroup);
  A.AEG_RzComboBox_Name->setCurrentIndex(-1);
  A.AEG_RzComboBox_Name->setEditText(QString());
  AEG_CheckBox_Disable->setChecked(false);
  AEG_RzButton_UserAdd->setEnabled(false);
  AEG_Panel_Status->clear();
  AEG_RzEdit_Description->clear();
  AEG_RzLabel_DateTime->clear();
  AEG_ResetGrid();
  AEG_RzComboBox_Emails->setEditText(QString());
  AEG_RzButton_UserAdd->setEnabled(false);
}

int TKavoAlarmPanels::AEG_FindRow(const QString& member) const {
  QTableWidget* g = AEG_StringAlignGrid_Users;
  for (int r = 1; r < g->rowCount(); ++r)
    if (g->item(r, 1) && g->item(r, 1)->text().trimmed() == member) return r;
  return -1;
}

void TKavoAlarmPanels::AEG_NewRowIfUsed() {
  QTableWidget* g = AEG_StringAlignGrid_Users;
  const int last = g->rowCount() - 1;
  if (last >= 1 && g->item(last, 1) && g->item(last, 1)->text().isEmpty()) return;
  g->setRowCount(last + 2);
  for (int c = 0; c < 6; ++c) g->setItem(last + 1, c, new QTableWidgetItem);
}

// The location of dataset record rec into the grid's last row (S_Addit).
void TKavoAlarmPanels::AEG_Addit(int rec, bool dash_when_empty) {
  const TKavoMemData* m = A.AEmail_dxMemData;
  AEG_NewRowIfUsed();
  QTableWidget* g = AEG_StringAlignGrid_Users;
  const int r = g->rowCount() - 1;
  const QString name = Val(m, rec, "objname_email"), times = Val(m, rec, "objname_monitor_times");
  const auto cell = [&](int c, const QString& text) {
    g->item(r, c)->setText(text);
    QFont f = g->item(r, c)->font();
    f.setPointSize(8);
    g->item(r, c)->setFont(f);
  };
  cell(0, Val(m, rec, "flag_active").trimmed() == "T" ? QString() : QString("Disabled"));
  cell(1, " " + name + " ");
  cell(2, " " + Val(m, rec, "description") + " ");
  cell(3, " " + Val(m, rec, "address") + " ");
  cell(4, times.isEmpty() && dash_when_empty ? QString(" - ") : " " + times + " ");
  cell(5, QString());
  g->resizeColumnsToContents();
  g->setColumnHidden(5, true);
  const int i = AEG_RzComboBox_Emails->findText(name, Qt::MatchExactly);
  if (i >= 0) AEG_RzComboBox_Emails->removeItem(i);
}

// The group's stored members, the grid emptied first so that no other
// group's rows stay (and are sent again by "Change").
void TKavoAlarmPanels::AEG_ShowStored(const QString& group) {
  AEG_ResetGrid();
  const TKavoMemData* m = A.AEmail_dxMemData;
  for (int n = 1; n <= m->RecordCount(); ++n) {
    if (Val(m, n, "objname_email") != group) continue;
    const QString member = Val(m, n, "objname_email_of_group").trimmed();
    if (member.isEmpty()) continue;
    for (int l = 1; l <= m->RecordCount(); ++l)
      if (Val(m, l, "objname_email") == member && Val(m, l, "objname_email_of_group").isEmpty() &&
          Val(m, l, "record_function") == "1") {
        if (AEG_FindRow(member) < 0) AEG_Addit(l, true);
        break;
      }
  }
  AEG_RzComboBox_Emails->setCurrentIndex(-1);
  AEG_RzButton_UserAdd->setEnabled(false);
}

void TKavoAlarmPanels::AEG_RzButton_DisplayClick() {
  const QString name = NameOr(A.AEG_RzComboBox_Name, AEG_Panel_Status);
  if (name.isEmpty()) return;
  AEG_Panel_Status->clear();
  const TKavoMemData* m = A.AEmail_dxMemData;
  int n = 0;
  for (int i = 1; i <= m->RecordCount() && !n; ++i)
    if (Val(m, i, "objname_email") == name && Val(m, i, "objname_email_of_group").isEmpty()) n = i;
  if (n == 0) {
    Status(AEG_Panel_Status, " Record Not Found");
    return;
  }
  AEG_RzEdit_Description->setText(Val(m, n, "description"));
  AEG_CheckBox_Disable->setChecked(Val(m, n, "flag_active") == "F");
  AEG_RzLabel_DateTime->setText(LB_BBDateTimeStringToDateTimeDisplay(Val(m, n, "last_update_datetime")));
  AEG_ShowStored(name);
}

void TKavoAlarmPanels::AEG_RzButton_UserAddClick() {
  AEG_NewRowIfUsed();
  const QString location = AEG_RzComboBox_Emails->currentText().trimmed();
  if (location.isEmpty()) {
    Status(AEG_Panel_Status, " No Name entered");
    AEG_RzComboBox_Emails->setFocus();
    return;
  }
  AEG_Panel_Status->clear();
  const int n = Find(A.AEmail_dxMemData, "objname_email", location);
  if (n == 0) {
    Status(AEG_Panel_Status, " Record Not Found");
    return;
  }
  AEG_Addit(n, false);
  // The added location leaves the list, and its text with it.
  AEG_RzComboBox_Emails->setCurrentIndex(-1);
  AEG_RzComboBox_Emails->setEditText(QString());
  if (AEG_RzComboBox_Emails->currentText().trimmed().isEmpty()) AEG_RzButton_UserAdd->setEnabled(false);
}

void TKavoAlarmPanels::AEG_RzComboBox_EmailsChange() {
  AEG_RzButton_UserAdd->setEnabled(!AEG_RzComboBox_Emails->currentText().trimmed().isEmpty());
}

void TKavoAlarmPanels::AEG_RzButton_ViewClick() {
  Front(AEL_RzPanel_EmailLoc);
  Select(A.AEL_RzComboBox_Name, AEG_RzComboBox_Emails->currentText().trimmed());
  Colour(AEL_RzPanel_EmailLoc);
  AEL_RzPanel_EmailLoc->show();
  AEL_RzButton_DisplayClick();
}

void TKavoAlarmPanels::AEG_StringAlignGrid_UsersMouseDown(Qt::MouseButton button, int col, int row) {
  QTableWidget* g = AEG_StringAlignGrid_Users;
  if (row < 1 || row >= g->rowCount() || col < 0 || !g->item(row, col) || g->item(row, col)->text().trimmed().isEmpty())
    return;
  Popup_Row = row;
  if (col != 1 || button != Qt::RightButton) return;
  AEG_PopupItem_DeleteThisEmailfromGroup->setText(g->item(row, 1)->text().trimmed() + " - Delete This Email from Group");
  if (PopupAtMouse) PopupAtMouse(AEG_PopupMenu);
  else AEG_PopupMenu->popup(QCursor::pos());
}

void TKavoAlarmPanels::AEG_RzButton_SaveClick(QPushButton* sender) {
  QString name = A.AEG_RzComboBox_Name->currentText().trimmed();
  if (name.isEmpty()) {
    Status(AEG_Panel_Status, " No Name entered");
    A.AEG_RzComboBox_Name->setFocus();
    return;
  }
  if (!name.startsWith("*GRP-")) name = "*GRP-" + name;
  A.AEG_RzComboBox_Name->setEditText(name);
  if (!KavoMailSafe(name)) {
    Status(AEG_Panel_Status, " Name holds a line break or control character");
    A.AEG_RzComboBox_Name->setFocus();
    return;
  }
  if (sender != AEG_RzButton_Save && sender != AEG_RzButton_Change) return;
  AEG_Panel_Status->clear();
  AEG_RzLabel_DateTime->setText(Stamp());
  QByteArray& b = A.AEmail_Alter_Buffer;
  b.fill(' ');
  b[759] = AEG_CheckBox_Disable->isChecked() ? 'F' : 'T';
  Put(b, 615, 32, name);
  Put(b, 679, 80, AEG_RzEdit_Description->text().trimmed());
  b[614] = '2';
  A.Ctrl_AEG_Add.Alter_Func = sender == AEG_RzButton_Save ? '1' : '2';
  aeg_group_ = name;
  QTableWidget* g = AEG_StringAlignGrid_Users;
  for (int r = 0; r < g->rowCount(); ++r) g->item(r, 5)->setText(QString());
  A.Request_AEG_Add();
}

void TKavoAlarmPanels::AEG_AddNextRec() {
  QTableWidget* g = AEG_StringAlignGrid_Users;
  for (int r = 1; r < g->rowCount(); ++r) {
    if (g->item(r, 1)->text().isEmpty() || !g->item(r, 5)->text().isEmpty()) continue;
    QByteArray& b = A.AEmail_Alter_Buffer;
    b.fill(' ');
    b[759] = 'T';
    Put(b, 615, 32, aeg_group_);
    Put(b, 647, 32, g->item(r, 1)->text().trimmed());
    b[614] = '3';
    A.Ctrl_AEG_Add.Alter_Func = '6';
    g->item(r, 5)->setText("A");
    A.Request_AEG_Add();
    return;
  }
}

void TKavoAlarmPanels::AEG_RzButton_DeleteClick() {
  if (A.AEG_RzComboBox_Name->currentText().trimmed().isEmpty()) {
    Status(AEG_Panel_Status, " No Name entered");
    A.AEG_RzComboBox_Name->setFocus();
    return;
  }
  AEG_Panel_Status->clear();
  aeg_group_ = A.AEG_RzComboBox_Name->currentText().trimmed();
  QTableWidget* g = AEG_StringAlignGrid_Users;
  for (int r = 0; r < g->rowCount(); ++r) g->item(r, 5)->setText(QString());
  AEG_DeleteNextRec();
}

void TKavoAlarmPanels::AEG_DeleteNextRec() {
  QTableWidget* g = AEG_StringAlignGrid_Users;
  const QString group = aeg_group_;
  QByteArray& b = A.AEmail_Alter_Buffer;
  for (int r = 1; r < g->rowCount(); ++r) {
    if (g->item(r, 1)->text().isEmpty() || !g->item(r, 5)->text().isEmpty()) continue;
    b.fill(' ');
    b[759] = 'T';
    Put(b, 615, 32, group);
    Put(b, 647, 32, g->item(r, 1)->text().trimmed());
    A.Ctrl_AEG_Delete.Alter_Func = '3';
    b[614] = '3';
    g->item(r, 5)->setText("D");
    A.Request_AEG_Delete();
    return;
  }
  const QString head = g->item(0, 5)->text();
  if (head.isEmpty()) {
    b.fill(' ');
    Put(b, 615, 32, group);
    A.Ctrl_AEG_Delete.Alter_Func = '3';
    b[614] = '2';
    g->item(0, 5)->setText("D");
    A.Request_AEG_Delete();
  } else if (head == "D") {
    const int i = A.AEG_RzComboBox_Name->findText(group, Qt::MatchExactly);
    if (i >= 0) A.AEG_RzComboBox_Name->removeItem(i);
    A.AEG_RzComboBox_Name->setEditText(group);
  }
}

void TKavoAlarmPanels::AEG_PopupItem_DeleteThisEmailfromGroupClick() {
  QTableWidget* g = AEG_StringAlignGrid_Users;
  if (Popup_Row < 1 || Popup_Row >= g->rowCount()) return;
  aeg_group_ = A.AEG_RzComboBox_Name->currentText().trimmed();
  for (int r = 0; r < g->rowCount(); ++r) g->item(r, 5)->setText("S");
  g->item(Popup_Row, 5)->setText(QString());
  AEG_DeleteNextRec();
  if (g->rowCount() > 2) {
    g->removeRow(Popup_Row);
  } else {
    for (int c = 0; c < 6; ++c) g->item(1, c)->setText(QString());
  }
  AEG_RzLabel_DateTime->setText(Stamp());
  QByteArray& b = A.AEmail_Alter_Buffer;
  b.fill(' ');
  b[759] = AEG_CheckBox_Disable->isChecked() ? 'F' : 'T';
  Put(b, 615, 32, aeg_group_);
  Put(b, 679, 80, AEG_RzEdit_Description->text().trimmed());
  b[614] = '2';
  A.Ctrl_AEL_Alter.Alter_Func = '2';
  A.Request_AEL_Alter();
}

QStringList TKavoAlarmPanels::AEG_Members() const {
  QStringList out;
  QTableWidget* g = AEG_StringAlignGrid_Users;
  for (int r = 1; r < g->rowCount(); ++r) {
    if (!g->item(r, 1) || g->item(r, 1)->text().trimmed().isEmpty()) continue;
    QStringList cells;
    for (int c = 1; c <= 4; ++c) cells << g->item(r, c)->text().trimmed();
    out << cells.join('|');
  }
  return out;
}

// ============================================================ monitor times

void TKavoAlarmPanels::BuildAMT() {
  auto* p = AMT_RzPanel_MonitorTimes = new TKavoPanel(sheet_, "AMT_RzPanel_MonitorTimes", "Monitor Times Config");
  p->setGeometry(20, 36, 740, 380);
  p->setAutoFillBackground(true);
  Label(p, "Name", 16, 26, 80);
  Take(A.AMT_RzComboBox_Name, p, 100, 26, 250)->setToolTip("Name of Monitor Times (Must be unique)");
  AMT_RzEdit_Description = Make<QLineEdit>(p, "AMT_RzEdit_Description", 100, 52, 440, 22);
  AMT_RzEdit_Description->setMaxLength(80);
  Label(p, "Last Update", 560, 6, 80);
  Take(A.AMT_RzLabel_DateTime, p, 560, 26, 160, 20);
  AMT_CheckBox_Disable = Make<QCheckBox>(p, "AMT_CheckBox_Disable", 100, 76, 220, 22);
  AMT_CheckBox_Disable->setText("Disable this Monitor Time");
  auto* g = AMT_StringAlignGrid_MonitorTimes = Make<QTableWidget>(p, "AMT_StringAlignGrid_MonitorTimes", 16, 100, 701, 208);
  g->setColumnCount(49);
  g->setRowCount(9);
  g->horizontalHeader()->hide();
  g->verticalHeader()->hide();
  g->setEditTriggers(QAbstractItemView::NoEditTriggers);
  g->setSelectionMode(QAbstractItemView::NoSelection);
  g->setFocusPolicy(Qt::NoFocus);
  g->setItemDelegate(new TimeCellDelegate(g));
  g->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  g->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  g->setMouseTracking(true);
  g->horizontalHeader()->setMinimumSectionSize(4);
  g->verticalHeader()->setMinimumSectionSize(4);
  QFont small = g->font();
  small.setPointSize(7);
  g->setFont(small);
  static const char* const days[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
  for (int r = 0; r < 9; ++r)
    for (int c = 0; c < 49; ++c) {
      auto* it = new QTableWidgetItem;
      if (c == 0 && r == 0) {
        it->setText("Sel/Clear All");
        it->setToolTip("Toggle Monitoring ON/OFF for all days and times");
      } else if (c == 0 && r >= 2) {
        it->setText(days[r - 2]);
        it->setToolTip("Day-of-Week");
      } else if (c > 0 && r < 2) {
        const int hour = (c - 1) / 2;
        it->setText(r == 1 ? (c % 2 ? QString::number(hour % 10) : QString::fromUtf8("\xC2\xBD"))
                           : (hour >= 10 && c % 2 ? QString::number(hour / 10) : QString()));
        it->setToolTip("Time-of-Day");
      }
      if (c == 0 || r < 2) it->setBackground(QPalette().color(QPalette::Button));
      else it->setBackground(QPalette().color(QPalette::Base));
      g->setItem(r, c, it);
    }
  g->setColumnWidth(0, 70);
  for (int c = 1; c < 49; ++c) g->setColumnWidth(c, c == 5 ? 13 : 12);
  for (int r = 0; r < 9; ++r) g->setRowHeight(r, r < 2 ? 20 : 23);
  const PanelButtons row = ButtonRow(
      this, p, "AMT", 16, 346, 72, [this] { AMT_RzButton_DisplayClick(); },
      [this](QPushButton* b) { AMT_RzButton_SaveClick(b); }, [this] { AMT_RzButton_DeleteClick(); },
      [this] { Clear_Panel_AMT(); });
  AMT_RzButton_Save = row.Save;
  AMT_RzButton_Change = row.Change;
  AMT_RzButton_Display = row.Display;
  AMT_RzButton_Delete = row.Delete;
  AMT_RzButton_Clear = row.Clear;
  AMT_RzButton_Close = row.Close;
  // "Select All Times" and "Clear All Times" before "Close".
  AMT_RzButton_SelectAll = Button(p, "AMT_RzButton_SelectAll", "Select All Times", 396, 346, 110);
  AMT_RzButton_ClearAll = Button(p, "AMT_RzButton_ClearAll", "Clear All Times", 510, 346, 110);
  AMT_RzButton_Close->move(624, 346);
  AMT_RzButton_Exit = Button(p, "AMT_RzButton_Exit", "X", 712, 2, 24);
  AMT_Panel_Out = StatusLabel(p, "AMT_Panel_Out", 16, 318, 16);
  AMT_Panel_Status = StatusLabel(p, "AMT_Panel_Status", 36, 318, 680);

  connect(A.AMT_RzComboBox_Name, &QComboBox::activated, this, [this] { AMT_RzButton_DisplayClick(); });
  connect(AMT_RzButton_SelectAll, &QPushButton::clicked, this, [this] { AMT_SetAll(true); });
  connect(AMT_RzButton_ClearAll, &QPushButton::clicked, this, [this] { AMT_SetAll(false); });
  connect(AMT_RzButton_Exit, &QPushButton::clicked, AMT_RzPanel_MonitorTimes, &QWidget::hide);
  g->viewport()->installEventFilter(this);
}

bool TKavoAlarmPanels::AMT_Monitored(int col, int row) const {
  const QTableWidgetItem* it = AMT_StringAlignGrid_MonitorTimes->item(row, col);
  return it && it->background().color() == kBlue;
}

void TKavoAlarmPanels::AMT_SetCell(int col, int row, bool monitored) {
  if (QTableWidgetItem* it = AMT_StringAlignGrid_MonitorTimes->item(row, col))
    it->setBackground(monitored ? kBlue : QPalette().color(QPalette::Base));
}

void TKavoAlarmPanels::AMT_SetAll(bool monitored) {
  for (int r = 2; r < 9; ++r)
    for (int c = 1; c < 49; ++c) AMT_SetCell(c, r, monitored);
}

QByteArray TKavoAlarmPanels::AMT_DayText(int day) const {
  QByteArray t(48, 'F');
  for (int c = 1; c < 49; ++c)
    if (AMT_Monitored(c, day + 2)) t[c - 1] = 'T';
  return t;
}

void TKavoAlarmPanels::Clear_Panel_AMT() {
  Front(AMT_RzPanel_MonitorTimes);
  AMT_CheckBox_Disable->setChecked(false);
  AMT_SetAll(false);
  ClearNamed(A.AMT_RzComboBox_Name, AMT_Panel_Status, AMT_RzEdit_Description, A.AMT_RzLabel_DateTime);
}

void TKavoAlarmPanels::AMT_RzButton_DisplayClick() {
  const QString name = NameOr(A.AMT_RzComboBox_Name, AMT_Panel_Status);
  if (name.isEmpty()) return;
  const TKavoMemData* m = A.AMT_dxMemData;
  const int n = ShowRecord(m, "objname_monitor_times", name,
                             AMT_Panel_Status, AMT_RzEdit_Description, AMT_CheckBox_Disable, A.AMT_RzLabel_DateTime);
  if (n == 0) return;
  static const char* const days[] = {"array_mon", "array_tue", "array_wed", "array_thu",
                                     "array_fri", "array_sat", "array_sun"};
  for (int d = 0; d < 7; ++d) {  // S_Display_Day
    const QString t = Val(m, n, days[d]);
    for (int c = 1; c < 49; ++c) AMT_SetCell(c, d + 2, c <= t.size() && t[c - 1] == 'T');
  }
}

void TKavoAlarmPanels::AMT_RzButton_SaveClick(QPushButton* sender) {
  const QString name = NameOr(A.AMT_RzComboBox_Name, AMT_Panel_Status);
  if (name.isEmpty()) return;
  if (sender != AMT_RzButton_Save && sender != AMT_RzButton_Change) return;
  AMT_Panel_Status->clear();
  QByteArray& b = A.AMT_Alter_Buffer;
  b.fill(' ');
  b[726] = AMT_CheckBox_Disable->isChecked() ? 'F' : 'T';
  Put(b, 614, 32, name);
  Put(b, 646, 80, AMT_RzEdit_Description->text().trimmed());
  for (int d = 0; d < 7; ++d) b.replace(747 + 48 * d, 48, AMT_DayText(d));
  A.Ctrl_AMT_Alter.Alter_Func = sender == AMT_RzButton_Save ? '1' : '2';
  A.AMT_RzLabel_DateTime->setText(Stamp());
  A.Request_AMT_Alter();
}

void TKavoAlarmPanels::AMT_RzButton_DeleteClick() {
  const QString name = NameOr(A.AMT_RzComboBox_Name, AMT_Panel_Status);
  if (name.isEmpty()) return;
  AMT_Panel_Status->clear();
  A.AMT_Alter_Buffer.fill(' ');
  Put(A.AMT_Alter_Buffer, 614, 32, name);
  A.Ctrl_AMT_Alter.Alter_Func = '3';
  A.Request_AMT_Alter();
}

void TKavoAlarmPanels::AMT_StringAlignGrid_MonitorTimesMouseDown(Qt::MouseButton button, int col, int row) {
  if (col < 0 || row < 0 || col > 48 || row > 8) return;
  const bool on = button == Qt::LeftButton;
  if (col == 0 && row == 0) {
    AMT_SetAll(on);
  } else if (col == 0 && row >= 2) {
    for (int c = 1; c < 49; ++c) AMT_SetCell(c, row, on);
  } else if (col >= 1 && row < 2) {
    for (int r = 2; r < 9; ++r) AMT_SetCell(col, r, on);
  } else if (col >= 1 && row >= 2) {
    if (button == Qt::LeftButton) AMT_SetCell(col, row, true);
    else if (button == Qt::RightButton) AMT_SetCell(col, row, false);
  }
}

void TKavoAlarmPanels::AMT_StringAlignGrid_MonitorTimesMouseMove(Qt::MouseButtons buttons, int col, int row) {
  if (col < 1 || row < 2 || col > 48 || row > 8) return;
  if (buttons == Qt::LeftButton && !AMT_Monitored(col, row)) AMT_SetCell(col, row, true);
  else if (buttons == Qt::RightButton && AMT_Monitored(col, row)) AMT_SetCell(col, row, false);
}

bool TKavoAlarmPanels::eventFilter(QObject* o, QEvent* e) {
  // Only mouse events look at the grids: other events come while the window
  // takes its widgets down.
  if (e->type() != QEvent::MouseButtonPress && e->type() != QEvent::MouseMove) return QObject::eventFilter(o, e);
  const bool amt = o == AMT_StringAlignGrid_MonitorTimes->viewport();
  const bool aeg = o == AEG_StringAlignGrid_Users->viewport();
  if (amt || aeg) {
    auto* me = static_cast<QMouseEvent*>(e);
    QTableWidget* g = amt ? AMT_StringAlignGrid_MonitorTimes : AEG_StringAlignGrid_Users;
    const QModelIndex i = g->indexAt(me->position().toPoint());
    const int col = i.isValid() ? i.column() : -1, row = i.isValid() ? i.row() : -1;
    if (amt) {
      g->viewport()->setCursor(Qt::PointingHandCursor);
      if (e->type() == QEvent::MouseButtonPress) AMT_StringAlignGrid_MonitorTimesMouseDown(me->button(), col, row);
      else AMT_StringAlignGrid_MonitorTimesMouseMove(me->buttons(), col, row);
      return e->type() == QEvent::MouseButtonPress;
    }
    if (e->type() == QEvent::MouseButtonPress) {
      AEG_StringAlignGrid_UsersMouseDown(me->button(), col, row);
    } else if (row >= 1 && g->item(row, 1) && !g->item(row, 1)->text().trimmed().isEmpty()) {
      g->viewport()->setCursor(col == 1 ? Qt::PointingHandCursor : Qt::ArrowCursor);
      if (col == 1)
        g->item(row, 1)->setToolTip(PlainTip("Alarm " + g->item(row, 1)->text().trimmed() + kCrLf + kCrLf +
                                    "Right-click to display Action Menu"));
    }
  }
  return QObject::eventFilter(o, e);
}
