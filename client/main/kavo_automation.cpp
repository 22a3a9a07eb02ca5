#include "client/main/kavo_automation.h"

#include <QWidget>

#include "client/main/kavo_form.h"

KavoAutomation::KavoAutomation(TForm_KAVO* form, QObject* parent) : KavoAutomationHook(form, parent), form_(form) {}

QObject* KavoAutomation::Find(const QString& name) const {
  if (QObject* o = form_->FindControl(name)) return o;
  return KavoAutomationHook::Find(name);
}

QStringList KavoAutomation::Names() const { return form_->ControlNames(); }

bool KavoAutomation::HandleOwn(const QString& cmd, const QString&, QString* answer) {
  if (cmd != "page") return false;
  *answer = "ok " + QString::number(form_->G_Current_Page);
  return true;
}

bool KavoAutomation::ClickOther(QObject* o) {
  auto* w = qobject_cast<QWidget*>(o);
  return w && form_->SelectSheetByUser(w);
}
