// The crash reporter: an unexpected exception or a fatal signal writes a time-
// stamped report with a call stack to the crash log.
#include "client/main/kavo_crash.h"

#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

#include <QDateTime>
#include <QFile>
#include <QMessageBox>
#include <QTimer>
#include <csignal>
#include <cstring>
#include <exception>
#include <vector>

#include "client/main/kavo_version.h"

namespace {
QString g_log = "KAVO.LOG";
QString g_title = KAVO_CRASH_TITLE;
int g_depth = 400;
char g_log_c[4096] = "KAVO.LOG";  // for the signal handler

void SafeWrite(int fd, const char* s) {
  size_t n = strlen(s);
  while (n > 0) {
    ssize_t w = ::write(fd, s, n);
    if (w <= 0) return;
    s += w;
    n -= size_t(w);
  }
}

void OnSignal(int sig) {
  int fd = ::open(g_log_c, O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (fd >= 0) {
    SafeWrite(fd, "\n==== KAVO fatal signal ");
    const char* name = sig == SIGSEGV ? "SIGSEGV" : sig == SIGABRT ? "SIGABRT" : sig == SIGFPE ? "SIGFPE" : "SIGBUS";
    SafeWrite(fd, name);
    SafeWrite(fd, " ====\nCall stack:\n");
    void* frames[400];
    int n = backtrace(frames, g_depth < 400 ? g_depth : 400);
    backtrace_symbols_fd(frames, n, fd);
    ::close(fd);
  }
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

void OnTerminate() {
  QString what = "std::terminate";
  if (auto e = std::current_exception()) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& x) {
      what = QString("Unhandled exception: ") + x.what();
    } catch (...) {
      what = "Unhandled exception of unknown type";
    }
  }
  KavoCrash::WriteReport(what);
  std::_Exit(KavoApplication::kCrashExit);
}
}  // namespace

namespace KavoCrash {
void SetLogFile(const QString& path) {
  g_log = path;
  QByteArray b = QFile::encodeName(path);
  size_t n = std::min(sizeof(g_log_c) - 1, size_t(b.size()));
  memcpy(g_log_c, b.constData(), n);
  g_log_c[n] = 0;
}
QString LogFile() { return g_log; }
void SetStackDepth(int depth) { g_depth = std::max(1, depth); }
void SetTitle(const QString& title) { g_title = title; }
QString Title() { return g_title; }

void InstallHandlers() {
  for (int s : {SIGSEGV, SIGABRT, SIGFPE, SIGBUS}) std::signal(s, OnSignal);
  std::set_terminate(OnTerminate);
}

bool WriteReport(const QString& what) {
  QFile f(g_log);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) return false;
  QByteArray out;
  out += "\n==== " + g_title.toUtf8() + " ====\n";
  out += "Date/Time: " + QDateTime::currentDateTime().toString("yyyy/MM/dd hh:mm:ss.zzz").toUtf8() + "\n";
  out += "Exception: " + what.toUtf8() + "\n";
  out += "Call stack:\n";
  std::vector<void*> frames(static_cast<size_t>(g_depth), nullptr);
  int n = backtrace(frames.data(), g_depth);
  char** sym = backtrace_symbols(frames.data(), n);
  for (int i = 0; i < n; ++i) out += QByteArray("  ") + (sym ? sym[i] : "?") + "\n";
  free(sym);
  f.write(out);
  return f.error() == QFileDevice::NoError;
}
}  // namespace KavoCrash

bool KavoApplication::notify(QObject* receiver, QEvent* event) {
  QString what;
  try {
    return QApplication::notify(receiver, event);
  } catch (const KavoSocketError&) {
    return false;  // socket errors are reported by the socket's own events
  } catch (const KavoFileIoError& e) {
    QMessageBox::warning(nullptr, "Data Export Failed", QString("PC File I/O Error occured:\n") + e.what());
    return false;
  } catch (const std::exception& e) {
    what = e.what();
  } catch (...) {
    what = "exception of unknown type";
  }
  KavoCrash::WriteReport(what);
  QMessageBox box(QMessageBox::Critical, KavoCrash::Title(), what);
  bool ok = false;
  int ms = qEnvironmentVariableIntValue("KAVO_DIALOG_AUTOCLOSE_MS", &ok);
  if (ok) QTimer::singleShot(ms, &box, [&box] { box.done(0); });
  box.exec();
  std::_Exit(kCrashExit);
}
