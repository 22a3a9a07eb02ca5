// The client's automation hook (test only): the shared hook's lines, the
// controls found by their table names, and
//   click <tab sheet>             -> "ok" (the sheet is selected as by the user)
//   page                          -> "ok <current page>"
//   rows <grid>                   -> "ok <row count>" (a grid frame, data grid or plain grid)
//   cell <grid> <col> <row>       -> "ok <text>"
//   cellcolor <grid> <col> <row>  -> "ok <background> <font colour>" (#rrggbb)
//   cellhint <grid> <col> <row>   -> "ok <hint>"
//   rightclick <grid> <col> <row> -> "ok" (a right press and release on the cell)
//   ctrlclick <grid> <col> <row> -> "ok" (a left press and release with Ctrl held)
//   key <object> <key> [text]     -> "ok" (a key press and release, e.g. "Return")
//   resize <width> <height>       -> "ok" (the window)
//   press <object> [left|right]   -> "ok" (a mouse press and release on the control)
//   griddump <grid> <file>        -> "ok <records>" (a grid frame's whole store into the file; screens add it)
//   place <object>                -> "ok <x> <y> <width> <height> <shown 0|1> <parent>" (in the window's
//                                    coordinates, also for a control outside the window's tree)
// A click on a menu item closes the open menus and triggers it. "widgets"
// gives a panel (TKavoPanel) its caption as text. "layout" also reports
//   legend <chart> <legend> in <plot>  a chart's legend not inside its plot
// and allows the overlaps of kavo_automation_layout.cpp's table.
#pragma once

#include <functional>

#include "client/platform/kavo_automation_hook.h"

class TForm_KAVO;

class KavoAutomation : public KavoAutomationHook {
 public:
  explicit KavoAutomation(TForm_KAVO* form, QObject* parent = nullptr);

  // A command that a screen family adds (args: the line's words, the
  // command first).
  using Command = std::function<void(const QStringList& args, QString* answer)>;
  static void AddCommand(const QString& cmd, Command command);

 protected:
  QObject* Find(const QString& name) const override;
  QStringList Names() const override;
  bool HandleOwn(const QString& cmd, const QString& line, QString* answer) override;
  bool ClickOther(QObject* o) override;
  // A panel's caption besides the Qt controls' texts.
  QString WidgetText(const QWidget* w) const override;
  kavo_hook::LayoutRules LayoutRules() const override;

 private:
  TForm_KAVO* form_;
};
