// Desktop stand-ins of the FTP screen.
#include "client/platform/kavo_launcher.h"

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QStandardPaths>

// Starts an outside program for one file and reports its end through signals, and gives the screen
// its default editor, sounds and Yes/No question. Launch makes a new QProcess each time, and the
// handlers it connects delete that object once the program has ended or failed to start. Sounds
// and questions have a recorded or replaceable path, so they can run without a desktop.
TKavoLauncher::TKavoLauncher(QObject* parent) : QObject(parent) {}

TKavoLauncher::~TKavoLauncher() {
  // The editor outlives the screen: it is let go, not killed.
  if (proc_) proc_->setParent(nullptr);
}

bool TKavoLauncher::Running() const { return proc_ && proc_->state() != QProcess::NotRunning; }

void TKavoLauncher::Launch() {
  const QString program = FileName.trimmed();
  if (program.isEmpty()) {
    emit Error("No program to start");
    return;
  }
  auto* p = new QProcess(this);
  proc_ = p;
  p->setProgram(program);
  // A list of one item, so a path with blanks reaches the program as a single argument without
  // quoting.
  p->setArguments({Parameters});
  p->setProcessChannelMode(QProcess::ForwardedChannels);
  connect(p, &QProcess::errorOccurred, this, [this, p](QProcess::ProcessError e) {
    // After a failed start finished never comes, so the process object is given up here; a crash
    // does go on to finished.
    if (e != QProcess::FailedToStart) return;
    const QString text = p->errorString();
    p->deleteLater();
    emit Error(text);
  });
  connect(p, &QProcess::finished, this, [this, p](int, QProcess::ExitStatus) {
    p->deleteLater();
    emit Finished();
  });
  // Started after the connections are made, because a start error may be signalled from within
  // start().
  p->start();
}

QString KavoFtpDefaultEditor() {
  for (const char* v : {"VISUAL", "EDITOR"}) {
    const QString e = qEnvironmentVariable(v).trimmed();
    if (!e.isEmpty()) return e;
  }
  return "xdg-open";
}

QStringList& KavoSoundsPlayed() {
  static QStringList played;
  return played;
}

void KavoPlaySound(const QString& setting) {
  const QString s = setting.trimmed();
  const bool beep = s.isEmpty() || s.compare("BEEP", Qt::CaseInsensitive) == 0;
  if (QGuiApplication::platformName() == "offscreen") {
    KavoSoundsPlayed() << (beep ? QString("BEEP") : s);
    return;
  }
  if (!beep && QFileInfo(s).isFile()) {
    for (const char* player : {"paplay", "pw-play", "aplay"}) {
      const QString exe = QStandardPaths::findExecutable(player);
      if (exe.isEmpty()) continue;
      // True means only that the player started; a file it cannot play gives no beep.
      if (QProcess::startDetached(exe, {s})) return;
    }
  }
  QApplication::beep();
}

namespace {
KavoAskProvider& Provider() {
  static KavoAskProvider p;
  return p;
}
}  // namespace

void KavoSetAskProvider(KavoAskProvider provider) { Provider() = std::move(provider); }

bool KavoAskYesNo(const QString& caption, const QString& text) {
  // An empty provider, the initial state, leads to the message box.
  if (Provider()) return Provider()(caption, text);
  QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No);
  // Markup in the text is shown as typed.
  box.setTextFormat(Qt::PlainText);
  return box.exec() == QMessageBox::Yes;
}
