// Test-only automation hook of the desktop programs: with KAVO_AUTOMATION set
// to a socket name a program listens on a local socket and answers one line
// per request:
//   get <object> <property>       -> "ok <value>" (a combo box's "items":
//                                    its texts joined by "|")
//   set <object> <property> <v>   -> "ok"
//   click <object>                -> "ok" (a button is clicked)
//   grab <file.png>               -> "ok" (a picture of the window, with what a
//                                    control's own KavoPicture() draws, e.g. a 3D view)
//   get <object> geometry         -> "ok x,y,width,height" (in the window's coordinates)
//   get <object> shown            -> "ok true|false" (whether a user sees some of it)
//   names [prefix]                -> "ok <name> <name> ..." (named objects)
//   widgets                       -> "ok <n>" and n more lines: the shown widgets
//                                    (client/platform/kavo_automation_widgets.h)
//   layout                        -> "ok <n>" and n more lines: what a user cannot
//                                    read on the window as shown
//                                    (client/platform/kavo_layout_check.h)
//   close                         -> "ok" (closes the window)
// Anything else answers "error ...". A program finds its objects, lists its
// names, clicks what is not a button and adds commands of its own by
// overriding the protected members.
#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>

#include "client/platform/kavo_layout_check.h"

class QLocalServer;
class QWidget;

class KavoAutomationHook : public QObject {
 public:
  explicit KavoAutomationHook(QWidget* form, QObject* parent = nullptr);
  bool Listen(const QString& name);
  QString Handle(const QString& line);

 protected:
  // The object of a name: the window itself or a named child of it.
  virtual QObject* Find(const QString& name) const;
  // The names "names" lists (before the prefix is applied).
  virtual QStringList Names() const;
  // A command of the program's own; false when cmd is none of them.
  virtual bool HandleOwn(const QString& cmd, const QString& line, QString* answer);
  // "click" on an object that is not a button; false: it cannot be clicked.
  virtual bool ClickOther(QObject* o);
  // The text "widgets" gives for a widget (a program's own controls that
  // draw a caption).
  virtual QString WidgetText(const QWidget* w) const;
  // The rules of "layout": the shown texts, a program's own checks and the
  // overlaps it allows.
  virtual kavo_hook::LayoutRules LayoutRules() const;

  QWidget* Form() const { return form_; }
  // The window's picture as "grab" saves it.
  QImage Picture() const;

 private:
  QWidget* form_;
  QLocalServer* server_;
};
