// Objects of the main window made at run time (sockets, timers, lists), the
// timer handlers, and the window's key, mouse and pop-up events.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeZone>

#include "client/grid/kavo_frame.h"
#include "client/main/kavo_debug_panel.h"
#include "client/main/kavo_form.h"
#include "client/main/kavo_job_panels.h"
#include "client/main/kavo_page_hints.h"
#include "client/main/kavo_paint_hold.h"
#include "client/main/kavo_timezone.h"

#include <malloc.h>

namespace {
// The heap's blocks in use and their bytes.
QString HeapFigures() {
  struct mallinfo2 m = mallinfo2();
  return "Heap " + QString::number(qulonglong(m.ordblks + m.hblks)) + " " + QString::number(qulonglong(m.uordblks + m.hblkhd)) + " ";
}
}  // namespace

// ------------------------------------------------------------ creation

void TForm_KAVO::Create_Dynamic_Controls() {
  if (Main_Timer_1_second) return;  // once
  // The main socket lives in the session; its events go to the session.
  G_Test_Socket = new TKavoSocket(this);
  G_Test_Socket->setObjectName("G_Test_Socket");
  // The test socket's events belong to the screen that tests a connection.
  auto make = [this](const char* name, int ms, void (TForm_KAVO::*fn)(TVclTimer*)) {
    auto* t = new TVclTimer(name, ms, this);
    t->OnTimer = [this, fn](TVclTimer* s) { (this->*fn)(s); };
    return t;
  };
  Main_Timer_1_second = make("Main_Timer_1_second", 1000, &TForm_KAVO::Main_Timer_1_secondTimer);
  Main_Timer_5_second = make("Main_Timer_5_second", 5000, &TForm_KAVO::Main_Timer_5_secondTimer);
  Main_Timer_MsgCtrl = make("Main_Timer_MsgCtrl", 0, &TForm_KAVO::Main_Timer_MsgCtrlTimer);
  Main_Timer_MsgCtrl_EMS = make("Main_Timer_MsgCtrl_EMS", 0, &TForm_KAVO::Main_Timer_MsgCtrl_EMSTimer);
  Main_Timer_MsgCtrl_H1 = make("Main_Timer_MsgCtrl_H1", 1, &TForm_KAVO::Main_Timer_MsgCtrl_H1Timer);
  Main_Timer_LF = make("Main_Timer_LF", 1, &TForm_KAVO::Main_Timer_LFTimer);
  Main_Timer_Socket = make("Main_Timer_Socket", 0, &TForm_KAVO::Main_Timer_SocketTimer);
  Main_Timer_Icons = new TVclTimer("Main_Timer_Icons", 200, this);
  // The alarm indicator's blink (the active alarms' screen) and the overview's smoothing.
  Main_Timer_Icons->OnTimer = [this](TVclTimer* t) { ScreenFor("AA").TimerTick(t->objectName()); };
  Main_Timer_SO = new TVclTimer("Main_Timer_SO", 200, this);
  Main_Timer_SO->OnTimer = [this](TVclTimer* t) { ScreenFor("SO").TimerTick(t->objectName()); };
  // The request layer sets the intervals of its two timers.
  session_->MsgCtrl().SetTimerHook([this](bool ems, int ms) {
    (ems ? Main_Timer_MsgCtrl_EMS : Main_Timer_MsgCtrl)->SetInterval(ms);
  });
  EMS_Include_Item.clear();
  EMS_Include_All.clear();
  EMS_Exclude.clear();
  LF_Include_Item.clear();
  LF_Include_All.clear();
  LF_Exclude.clear();
  Expand_Hidden.clear();
  // The watchdog polls once a second while the session has it armed.
  auto mirror = [this] { Main_Timer_Socket->SetInterval(session_->WatchdogInterval() > 0 ? 1000 : 0); };
  connect(session_.get(), &TKavoSession::Connected, this, mirror);
  connect(session_.get(), &TKavoSession::Connected, this, [this] { Set_Probe_CurrentSystem(); });
  connect(session_.get(), &TKavoSession::Disconnected, this, mirror);
  connect(session_.get(), &TKavoSession::StatusChanged, this, [this](const QString& t) {
    Main_Panel_Status->setText(t);
  });
}

TVclTimer* TForm_KAVO::Timer(const QString& name) const { return findChild<TVclTimer*>(name); }

void TForm_KAVO::SetClock(TKavoClock c) {
  clock_ = c;
  session_->SetClock(c);
}

void TForm_KAVO::Start_Timers() {
  Main_Timer_1_second->SetEnabled(true);
  Main_Timer_5_second->SetEnabled(true);
  Main_Timer_MsgCtrl->SetEnabled(true);
  Main_Timer_MsgCtrl_EMS->SetEnabled(true);
  Main_Timer_SO->SetEnabled(Settings.Smoothing);
  Main_Timer_Socket->SetEnabled(true);
  session_->UT_Set_MainSocketTimer();
  Main_Timer_Socket->SetInterval(session_->WatchdogInterval() > 0 ? 1000 : 0);
}

// ------------------------------------------------------------ handlers

void TForm_KAVO::Main_Timer_1_secondTimer(TVclTimer* sender) {
  TTagGuard guard(sender);
  if (!guard.Held()) return;
  const QString dt = "yyyy/MM/dd hh:mm:ss";
  QDateTime pc = QDateTime::fromMSecsSinceEpoch(clock_());
  QDateTime sys = QDateTime::fromMSecsSinceEpoch(session_->UT_TandemTime());
  const GMT_Offset_def& g = session_->SystemInfo().Gmt;
  qint64 off_s = qint64(g.Hours) * 3600 + qint64(g.Minutes) * 60;
  QDateTime sys_gmt = g.Sign == "-" ? sys.addSecs(off_s) : sys.addSecs(-off_s);
  QDateTime base, base_gmt;
  TKavoTimeZone* tz = TimeZone;
  QRadioButton* tndm = tz ? tz->TZ_RzRadioButton_Tndm : nullptr;
  QGroupBox* local = tz ? tz->TZ_RzGroupBox_Local : nullptr;
  if (tndm && tndm->isChecked()) {
    if (local) local->setTitle("Tandem Time");
    base = sys;
    base_gmt = sys_gmt;
  } else {
    if (local) local->setTitle("Local PC Time");
    base = pc;
    // The PC's UTC time shown as a plain date and time.
    QDateTime u = pc.toUTC();
    base_gmt = QDateTime(u.date(), u.time());
  }
  auto text = [](QLabel* l, const QString& t) {
    if (l) l->setText(t);
  };
  Main_Panel_Time->setToolTip("Time on Monitored System\nGMT Time = " + sys_gmt.toString("hh:mm:ss") +
                              "\nClick to toggle TimeZone display");
  Main_Panel_Date->setText(sys.toString("yyyy/MM/dd"));
  Main_Panel_Time->setText(sys.toString("hh:mm:ss"));
  text(tz ? tz->TZ_RzPanel_LocalTime : nullptr, base.toString(dt));
  text(tz ? tz->TZ_RzPanel_GMTTime : nullptr, base_gmt.toString(dt));
  // The selected zone: whole hours and a half hour in the direction of the sign.
  QString minutes = G_TZ_Half ? "30" : "00";
  qint64 zone_s = qint64(std::abs(G_TZ_Offset)) * 3600 + (G_TZ_Half ? 1800 : 0);
  QDateTime selected;
  QString caption;
  if (G_TZ_Offset < 0) {
    selected = base_gmt.addSecs(-zone_s);
    caption = "Time in selected TimeZone (" + QString::number(G_TZ_Offset) + ":" + minutes + ")";
  } else {
    selected = base_gmt.addSecs(zone_s);
    caption = "Time in selected TimeZone (+" + QString::number(G_TZ_Offset) + ":" + minutes + ")";
  }
  if (QGroupBox* s = tz ? tz->TZ_RzGroupBox_Select : nullptr) s->setTitle(caption);
  // A dropped connection is opened again (every fourth tick tries).
  session_->Main_Timer_1_second();
  text(tz ? tz->TZ_RzPanel_SelectTime : nullptr, selected.toString(dt));
  Update_Tabs();
  Main_Timer_Socket->SetInterval(session_->WatchdogInterval() > 0 ? 1000 : 0);
  // The second shows when it comes, with whatever replies wait to be painted.
  if (paint_hold_) paint_hold_->Release();
  guard.Release();
  // The page shown gets the second too (the Expand diagram redraws on it),
  // except while the diagram is being edited.
  if (!G_Expand_Editing) ScreenOfPage(G_Current_Page).TimerTick(sender->objectName());
  if (QLabel* d = DebugPanel ? DebugPanel->Debug_RzPanel : nullptr; d && d->isVisible()) {
    TKavoMsgCtrl& mc = session_->MsgCtrl();
    TKavoSocket& so = session_->Socket();
    QStringList l;
    l << "MsgCtrl " + QString::number(mc.Slots().size()) + " " + QString::number(mc.NowCount()) + " "
      << "Queue " + QString::number(mc.Queue().size()) + " "
      << "EMS " + QString::number(mc.QueueEMS().size()) + " "
      << "Buffer " + QString::number(so.BufferLenNow()) + " " + QString::number(so.BufferLenMax()) + " "
      << "Socket " + QString::number(so.RecvBufSize()) + " " + QString::number(so.SendBufSize()) + " "
      << HeapFigures()
      << "Components " + QString::number(findChildren<QObject*>().size()) + " ";
    d->setText(l.join("\n"));
  }
}

void TForm_KAVO::Main_Timer_5_secondTimer(TVclTimer* sender) {
  TTagGuard guard(sender);
  if (!guard.Held()) return;
  ScreenFor("AA").TimerTick(sender->objectName());  // the alarms' durations
  if (G_Paused || CtrlOf("AS").ProbePaused) return;
  Prober->Simultaneous = C_CheckBox_Systems && C_CheckBox_Systems->isChecked();
  Prober->KavoSocket_Probe_Select();
}

void TForm_KAVO::Main_Timer_MsgCtrlTimer(TVclTimer* sender) {
  TTagGuard guard(sender);
  if (!guard.Held()) return;
  session_->MsgCtrl().UT_MsgCtrl_Send_Delayed();
}

void TForm_KAVO::Main_Timer_MsgCtrl_EMSTimer(TVclTimer* sender) {
  TTagGuard guard(sender);
  if (!guard.Held()) return;
  session_->MsgCtrl().UT_MsgCtrl_Display_Delayed();
}

// The playback timers stop themselves while a step runs and start again
// with the interval they had, unless the step set one of its own.
void TForm_KAVO::Main_Timer_MsgCtrl_H1Timer(TVclTimer* sender) {
  if (G_Paused) return;
  TTagGuard guard(sender);
  if (!guard.Held()) return;
  int iv = sender->Interval();
  sender->SetInterval(0);
  if (CtrlOf("H1").State == 1) ScreenFor("H1").TimerTick(sender->objectName());
  if (sender->Interval() == 0) sender->SetInterval(iv);
}

void TForm_KAVO::Main_Timer_LFTimer(TVclTimer* sender) {
  if (G_Paused) return;
  TTagGuard guard(sender);
  if (!guard.Held()) return;
  int iv = sender->Interval();
  sender->SetInterval(0);
  ScreenFor("LF").TimerTick(sender->objectName());
  if (sender->Interval() == 0 && CtrlOf("LF").State != 2) sender->SetInterval(iv);
}

void TForm_KAVO::Main_Timer_SocketTimer(TVclTimer* sender) {
  if (G_Paused || G_No_Connection_Timer) return;
  TTagGuard guard(sender);
  if (!guard.Held()) return;
  session_->Main_Timer_SocketTimer();
  sender->SetInterval(session_->WatchdogInterval() > 0 ? 1000 : 0);
}

// ------------------------------------------------------------ events

bool TForm_KAVO::FormKeyDown(QObject* focus, int key, Qt::KeyboardModifiers mods) {
  mods &= ~Qt::KeypadModifier;
  const bool vertical = key == Qt::Key_PageUp || key == Qt::Key_PageDown || key == Qt::Key_Up || key == Qt::Key_Down;
  if (G_Current_Page == 19) {
    if (vertical) {
      const char* n = key == Qt::Key_PageUp     ? "PG_BitBtn_PageUp"
                      : key == Qt::Key_PageDown ? "PG_BitBtn_PageDown"
                      : key == Qt::Key_Up       ? "PG_BitBtn_LineUp"
                                                : "PG_BitBtn_LineDown";
      if (auto* b = C<QAbstractButton>(n); b && b->isEnabled()) b->click();
      return true;
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F14) {
      int f = key - Qt::Key_F1 + 1;
      QString n = (mods == Qt::ShiftModifier ? "PG_SpeedButton_SF" : "PG_SpeedButton_F") + QString::number(f);
      if (auto* b = qobject_cast<QAbstractButton*>(FindControl(n))) {
        b->setDown(true);
        b->click();
      }
      return true;
    }
    return false;
  }
  auto* sys = Main_RzComboBox_System;
  QObject* w = focus;
  bool in_sys = false, in_list = false;
  for (QObject* o = w; o; o = o->parent()) {
    if (o == sys) in_sys = true;
    if (qobject_cast<QComboBox*>(o) || qobject_cast<QListWidget*>(o)) in_list = true;
  }
  if (in_sys && sys) {
    if (key == Qt::Key_Return || key == Qt::Key_Enter) return false;
    int i = sys->currentIndex();
    if ((key == Qt::Key_PageUp || key == Qt::Key_Up) && i > 0) sys->setCurrentIndex(i - 1);
    if ((key == Qt::Key_PageDown || key == Qt::Key_Down) && i < sys->count() - 1) sys->setCurrentIndex(i + 1);
    if (sys->currentIndex() != i) Main_RzComboBox_SystemChange(sys->currentIndex());
    return true;
  }
  if (in_list) return false;
  if (vertical) return true;
  if (mods == Qt::AltModifier && key == Qt::Key_Left) {
    Main_BitBtn_BackClick();
    return true;
  }
  if (mods == Qt::AltModifier && key == Qt::Key_Right) {
    Main_BitBtn_ForwardClick();
    return true;
  }
  return false;
}

bool TForm_KAVO::eventFilter(QObject* o, QEvent* e) {
  auto* w = qobject_cast<QWidget*>(o);
  bool mine = w && (w == this || isAncestorOf(w));
  // Hints switched off on the configuration screen show nowhere.
  // (While the calendar is open its day items show whatever the setting.)
  if (e->type() == QEvent::ToolTip && !Settings.HintsShown && !qApp->property("kavoHintsForced").toBool()) return true;
  if (!mine || !started_) return QMainWindow::eventFilter(o, e);
  if (e->type() == QEvent::KeyPress) {
    // The window sees a key once, at its first receiver, not again while an
    // unhandled key travels up to the parents.
    auto* k = static_cast<QKeyEvent*>(e);
    bool travelling = e == last_key_event_ && k->key() == last_key_ && last_key_receiver_ &&
                      last_key_receiver_->parentWidget() == w;
    last_key_event_ = e;
    last_key_ = k->key();
    last_key_receiver_ = w;
    if (travelling) return QMainWindow::eventFilter(o, e);
    if (FormKeyDown(o, k->key(), k->modifiers())) return true;
  } else if (e->type() == QEvent::MouseButtonRelease) {
    // A side button with no other button or key held.
    auto* m = static_cast<QMouseEvent*>(e);
    if (m->buttons() == Qt::NoButton && m->modifiers() == Qt::NoModifier) {
      if (m->button() == Qt::BackButton) {
        Main_BitBtn_BackClick();
        return true;
      }
      if (m->button() == Qt::ForwardButton) {
        Main_BitBtn_ForwardClick();
        return true;
      }
    }
  }
  return QMainWindow::eventFilter(o, e);
}

void TForm_KAVO::wmFreeClick(QWidget* control) {
  // Freed after the event that asked for it has returned.
  if (control) control->deleteLater();
}

void TForm_KAVO::Main_RzButton_ExitClick() {
  if (JobPanels && JobPanels->Main_RzPanel_Location) JobPanels->Main_RzPanel_Location->hide();
}

void TForm_KAVO::Main_RzButton_HelpExitClick() {
  if (PageHints && PageHints->Main_RzPanel_Hint) PageHints->Main_RzPanel_Hint->hide();
}
