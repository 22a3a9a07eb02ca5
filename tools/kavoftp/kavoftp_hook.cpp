// The installer's commands on the desktop programs' test-only automation hook
// (client/platform/kavo_automation_hook.h), beside get, set, click.
#include "tools/kavoftp/kavoftp_hook.h"

#include <QLineEdit>
#include <QTableWidget>

#include "tools/kavoftp/kavoftp_form.h"

// The same form goes to the base, where Form() serves the lookups by object name, and into ftp_,
// whose type gives access to the installer's own methods.
KavoFtpHook::KavoFtpHook(TForm_FTP* form, QObject* parent) : KavoAutomationHook(form, parent), ftp_(form) {}

// Returns true once a command is answered here, even with an error text; false leaves *answer
// untouched.
bool KavoFtpHook::HandleOwn(const QString& cmd, const QString& line, QString* answer) {
  const QStringList a = line.split(' ');
  // A missing argument reads as an empty string, so a missing number becomes 0 through toInt.
  auto arg = [&a](int i) { return i < a.size() ? a[i] : QString(); };
  auto cellOf = [&](bool* found) -> QTableWidgetItem* {
    // Reported apart from the item, because a cell without an item also gives a null pointer
    // although its grid exists.
    auto* g = Form()->findChild<QTableWidget*>(arg(1));
    *found = g != nullptr;
    // The command names the column first, item() takes the row first: "cell G 2 5" reads item(5,
    // 2).
    return g ? g->item(arg(3).toInt(), arg(2).toInt()) : nullptr;
  };
  // Must be answered before the final return false, which would hand the password's get back to
  // the caller as not handled.
  if (cmd == "get" && arg(1) == "RzEdit_Password" && arg(2) == "text") {
    *answer = "error the password is not readable";
  } else if (cmd == "cell" || cmd == "cellred") {
    bool found = false;
    QTableWidgetItem* it = cellOf(&found);
    if (!found) *answer = "error no grid " + arg(1);
    else if (cmd == "cell") *answer = "ok " + (it ? it->text() : QString());
    else *answer = QString("ok ") + (it && it->foreground().color() == QColor(Qt::red) ? "1" : "0");
  } else if (cmd == "rows") {
    auto* g = Form()->findChild<QTableWidget*>(arg(1));
    *answer = g ? "ok " + QString::number(g->rowCount()) : "error no grid " + arg(1);
  } else if (cmd == "log") {
    *answer = "ok " + ftp_->LogLines().join(QChar(0x1e));
  } else if (cmd == "logcolor") {
    *answer = "ok " + ftp_->LogColor().name();
  } else if (cmd == "focus") {
    // The window's focus child, active window or not (offscreen).
    QWidget* w = Form()->focusWidget();
    *answer = "ok " + (w ? w->objectName() : QString());
  } else if (cmd == "enter" || cmd == "hover") {
    auto* e = Form()->findChild<QLineEdit*>(arg(1));
    if (!e) {
      *answer = "error no edit " + arg(1);
    } else if (cmd == "enter") {
      ftp_->EnterIn(e);
      *answer = "ok";
    } else {
      ftp_->RzEdit_TandemLocMouseEnter(e);
      // Takes all from the third field on, so spaces inside the typed text survive.
      e->setText(line.section(' ', 2));
      ftp_->RzEdit_TandemLocMouseLeave(e);
      *answer = "ok";
    }
  } else if (cmd == "mouse") {
    // Every word other than "right", and a missing one too, counts as the left button.
    const Qt::MouseButton b = arg(3) == "right" ? Qt::RightButton : Qt::LeftButton;
    ftp_->StringAlignGrid_PCFilesMouseDown(b, arg(1).toInt(), arg(2).toInt());
    *answer = "ok";
  } else if (cmd == "state") {
    *answer = QString("ok putting=%1 running=%6 completed=%2 skipped=%3 failed=%4 missing=%5")
                  .arg(ftp_->PutRunning() ? 1 : 0)
                  .arg(ftp_->Completed())
                  .arg(ftp_->Skipped())
                  .arg(ftp_->Failed())
                  .arg(ftp_->Missing())
                  .arg(ftp_->FlowRunning() ? 1 : 0);
  } else {
    return false;
  }
  return true;
}
