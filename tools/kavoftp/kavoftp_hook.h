// The installer's commands on the desktop programs' test-only automation
// hook (client/platform/kavo_automation_hook.h), beside get, set, click:
//   cell <grid> <col> <row>     -> "ok <text>"
//   cellred <grid> <col> <row>  -> "ok 1" when the cell's text is red, else "ok 0"
//   rows <grid>                 -> "ok <row count>" (the header row included)
//   log                         -> "ok <lines>" joined by the character 0x1e
//   logcolor                    -> "ok #rrggbb" (the log's text colour)
//   focus                       -> "ok <name of the focused control>"
//   enter <edit>                -> "ok" (Enter in that edit)
//   mouse <col> <row> left|right -> "ok" (a button on a cell of the file grid)
//   hover <edit> <text>         -> "ok" (the mouse enters the edit, the text
//                                   is typed, the mouse leaves)
//   state                       -> "ok putting=<0|1> running=<0|1> completed=N skipped=N failed=N
//                                   missing=N" (running: a connect, listing, change or Put)
// The password's text is not readable through it.
#pragma once

#include "client/platform/kavo_automation_hook.h"

class TForm_FTP;

class KavoFtpHook : public KavoAutomationHook {
 public:
  KavoFtpHook(TForm_FTP* form, QObject* parent);

 protected:
  bool HandleOwn(const QString& cmd, const QString& line, QString* answer) override;

 private:
  TForm_FTP* ftp_;
};
