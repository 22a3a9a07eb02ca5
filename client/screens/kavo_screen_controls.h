// Small helpers the screens that build their own controls share.
#pragma once

#include <QByteArray>
#include <QString>
#include <QWidget>

#include "client/main/kavo_form.h"

namespace kavo_screens {

// Puts text into the message at off, cut to width (the message is blank-filled).
inline void Put(QByteArray& m, int off, int width, const QString& text) {
  const QByteArray t = text.toLatin1().left(width);
  m.replace(off, t.size(), t);
}

// A control of the screen in the window's registry under its name; the
// window's placeholder of that name is hidden.
template <class W>
W* Named(TForm_KAVO& f, W* w, const QString& name, int l, int t, int wd, int h) {
  w->setObjectName(name);
  w->setGeometry(l, t, wd, h);
  if (auto* old = qobject_cast<QWidget*>(f.FindControl(name)); old && old != w) old->hide();
  f.RegisterControl(w);
  return w;
}

// Hides the captions the window's placeholder page shows beside the
// placeholders of a screen's controls (their hint is the control's name).
inline void HidePlaceholderCaptions(QWidget* page, const QString& prefix) {
  for (QObject* o : page->children())
    if (auto* w = qobject_cast<QWidget*>(o);
        w && w->inherits("QLabel") && w->objectName().isEmpty() && w->toolTip().startsWith(prefix))
      w->hide();
}

}  // namespace kavo_screens
