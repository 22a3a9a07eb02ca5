// Starts the ssKAVO program as a user would, in a folder of its own (registry
// stand-in, settings folder, lock), and talks to it through its automation
// hook.
#include "tools/sskavo/tests/sskavo_driver.h"

#include <QFile>
#include <QProcessEnvironment>

namespace sskavo_test {

// Starts programs in one folder and exchanges text lines with them over a local socket there.
// Launch passes the folder, interval and socket path through the environment, HookUp retries until
// the socket accepts, and Ask sends a line and reads one back. Widgets and AskNumber build on Ask.
// One socket serves the whole driver, so it talks to one program at a time.
bool Ended(QProcess* p) { return WaitFor([p] { return p->state() == QProcess::NotRunning; }, 10000); }

SsKavoDriver::SsKavoDriver(const QString& folder, int timer_ms)
    : folder_(folder), sock_(folder + "/hook"), timer_ms_(timer_ms) {}

SsKavoDriver::~SsKavoDriver() {
  hook_.abort();
  for (QProcess* p : procs_) {
    if (p->state() != QProcess::NotRunning) {
      p->kill();
      p->waitForFinished(5000);
    }
    delete p;
  }
}

bool SsKavoDriver::WriteIni(const QByteArray& text) const {
  QFile f(folder_ + "/KAVO.ini");
  return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

QProcess* SsKavoDriver::Launch(const QStringList& args, bool hook) {
  auto* p = new QProcess;
  procs_ << p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // A platform chosen by the caller's environment wins; otherwise no display is needed.
  if (!env.contains("QT_QPA_PLATFORM")) env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("KAVO_REGISTRY_FILE", folder_ + "/registry.ini");
  env.insert("KAVO_WINDOWS_DIR", folder_);
  env.insert("XDG_RUNTIME_DIR", folder_);
  env.insert("SSKAVO_TIMER_MS", QString::number(timer_ms_));
  // A program started without the hook gets no socket path from here, so it does not compete for
  // the one in use.
  if (hook) env.insert("KAVO_AUTOMATION", sock_);
  p->setProcessEnvironment(env);
  p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p->start(SSKAVO_BIN, args);
  return p;
}

bool SsKavoDriver::HookUp() {
  return WaitFor([&] {
    if (hook_.state() == QLocalSocket::ConnectedState) return true;
    hook_.connectToServer(sock_);
    hook_.waitForConnected(100);
    return hook_.state() == QLocalSocket::ConnectedState;
  });
}

QString SsKavoDriver::Ask(const QString& line) {
  if (hook_.state() != QLocalSocket::ConnectedState) {
    hook_.connectToServer(sock_);
    if (!WaitFor([&] { return hook_.state() == QLocalSocket::ConnectedState; }, 3000)) return "no hook";
  }
  hook_.write((line + "\n").toUtf8());
  hook_.flush();
  if (!WaitFor([&] { return hook_.canReadLine(); }, 5000)) return "no answer";
  return QString::fromUtf8(hook_.readLine()).trimmed();
}

QStringList SsKavoDriver::Widgets() {
  const QString first = Ask("widgets");
  if (!first.startsWith("ok ")) return {};
  QStringList lines{first};
  // An answer "ok 3" means three more lines follow, so four are returned.
  for (int n = first.mid(3).toInt(); n > 0; --n) {
    if (!WaitFor([&] { return hook_.canReadLine(); }, 5000)) return {};
    // Cuts only the newline, so trailing blanks of a widget's text survive, unlike in Ask.
    lines << QString::fromUtf8(hook_.readLine()).chopped(1);
  }
  return lines;
}

int SsKavoDriver::AskNumber(const QString& line) {
  const QString a = Ask(line);
  bool ok = false;
  const int n = a.startsWith("ok ") ? a.mid(3).toInt(&ok) : -1;
  // "ok 3" gives 3; "ok true" fails in toInt and "no answer" never reaches it, so both give -1.
  return ok ? n : -1;
}

}  // namespace sskavo_test
