// The main window's debug panel.
#include "client/main/kavo_debug_panel.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include "client/main/kavo_form.h"
#include "client/main/kavo_timer.h"
#include "client/net/kavo_msgctrl.h"
#include "client/net/kavo_wire.h"

using namespace kavo;

// Builds a small panel over the main window out of a label the form already has, fills it with
// switches and buttons, and keeps it hidden until it is called for. The constructor stores the
// object in the form, where Of() finds it, and gives up if the label is missing, which leaves the
// control pointers null. Signals then lead to the handlers: the close button and the form's own
// debug button share one toggle, while the switches and the test button act on the form's session.
TKavoDebugPanel::TKavoDebugPanel(TForm_KAVO& f) : QObject(&f), f_(f) {
  setObjectName("KavoDebugPanel");
  f.DebugPanel = this;
  Debug_RzPanel = f_.C<QLabel>("Debug_RzPanel");
  if (!Debug_RzPanel) return;
  QLabel* p = Debug_RzPanel;
  p->setParent(&f_);
  p->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  p->setMargin(4);
  p->setAutoFillBackground(true);
  p->setGeometry(200, 104, 260, 250);
  // Takes over a control the form already has, or creates and registers one when given null.
  // setParent() hides a widget, hence the show() for both cases.
  auto check = [&](QCheckBox* b, const QString& name, const QString& text, int y) {
    if (!b) {
      b = new QCheckBox(p);
      b->setObjectName(name);
      f_.RegisterControl(b);
    }
    b->setParent(p);
    b->setText(text);
    b->setGeometry(6, y, 200, 20);
    b->show();
    return b;
  };
  Debug_RzCheckBox_NoTimer = check(nullptr, "Debug_RzCheckBox_NoTimer", "No Connection Timer", 150);
  Debug_RzCheckBox_ExportLog =
      check(f_.C<QCheckBox>("Debug_RzCheckBox_ExportLog"), "Debug_RzCheckBox_ExportLog", "Log Export Visible", 172);
  Debug_RzCheckBox_PcTime = check(nullptr, "Debug_RzCheckBox_PcTime", "Log uses PC time", 194);
  Debug_RzButton_Test = new QPushButton("Test", p);
  Debug_RzButton_Test->setObjectName("Debug_RzButton_Test");
  Debug_RzButton_Test->setGeometry(6, 220, 60, 24);
  Debug_RzButton_Close = new QPushButton("Close", p);
  Debug_RzButton_Close->setObjectName("Debug_RzButton_Close");
  Debug_RzButton_Close->setGeometry(190, 220, 60, 24);
  for (QObject* o : {static_cast<QObject*>(Debug_RzButton_Test), static_cast<QObject*>(Debug_RzButton_Close)})
    f_.RegisterControl(o);
  connect(Debug_RzCheckBox_NoTimer, &QCheckBox::toggled, this, &TKavoDebugPanel::Debug_RzCheckBox_NoTimerClick);
  connect(Debug_RzCheckBox_PcTime, &QCheckBox::toggled, this,
          [this](bool on) { f_.Session().TraceLog().SetUsePcTime(on); });
  connect(Debug_RzButton_Test, &QPushButton::clicked, this, &TKavoDebugPanel::Debug_RzButton_TestClick);
  connect(Debug_RzButton_Close, &QPushButton::clicked, this, &TKavoDebugPanel::Debug_Panel_DisplayClick);
  if (auto* b = f_.C<QAbstractButton>("Debug_Image_Button"))
    connect(b, &QAbstractButton::clicked, this, &TKavoDebugPanel::Debug_Panel_DisplayClick);
  p->hide();
}

TKavoDebugPanel* TKavoDebugPanel::Of(TForm_KAVO& f) {
  return f.DebugPanel;
}

void TKavoDebugPanel::Debug_Panel_DisplayClick() {
  if (!Debug_RzPanel) return;
  // Back to the starting place and to the front on each toggle, in case it was moved or covered.
  Debug_RzPanel->move(200, 104);
  Debug_RzPanel->raise();
  Debug_RzPanel->setVisible(!Debug_RzPanel->isVisible());
}

void TKavoDebugPanel::Debug_RzCheckBox_NoTimerClick(bool on) {
  TKavoSession& s = f_.Session();
  s.SetNoConnectionTimer(on);
  if (on)
    s.UT_Set_MainSocketTimer_Off();
  else
    s.UT_Set_MainSocketTimer();
  // The window's poll of the watchdog stops once it finds it off: armed
  // again, it is polled again.
  if (TVclTimer* t = f_.Main_Timer_Socket) t->SetInterval(s.WatchdogInterval() > 0 ? 1000 : 0);
}

void TKavoDebugPanel::Debug_RzButton_TestClick() {
  if (Debug_RzPanel) Debug_RzPanel->hide();
  TKavoSession& s = f_.Session();
  TKavoMsgCtrl& mc = s.MsgCtrl();
  // Drops the slot of the previous test first, so that repeated clicks leave at most one behind;
  // on the first click the id is still empty.
  mc.UT_MsgCtrl_Delete(id_382_);
  id_382_ = mc.UT_MsgCtrl_Add(nullptr, nullptr, false, 0, false, [&s](const QByteArray& r) { s.Process_Logon(r); });
  QByteArray m = UT_Init_Msg(241, 382);
  // The new slot's id travels in the request context field, so the slot has to be added before the
  // message can be filled.
  PutText(m, kHdrRequestContext, 20, id_382_.toLatin1());
  m[240] = '<';
  mc.UT_MsgCtrl_Send_Msg(m);
}
