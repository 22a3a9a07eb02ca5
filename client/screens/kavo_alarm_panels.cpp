// The alarm screen's definition panels: their making, their colours and
// their hand-over of the store's lists, the week grid's mouse watch, and the
// alarm values' wire form and the mail-text check they share.
#include "client/screens/kavo_alarm_panels.h"
#include "client/screens/kavo_alarm_panel_parts.h"

using namespace kavo_alarm_parts;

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
