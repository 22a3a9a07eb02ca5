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
#include <ctime>
#include <algorithm>
#include <cstring>
#include <exception>
#include <vector>

#include "client/main/kavo_version.h"

namespace {
QString g_log = "KAVO.LOG";
QString g_title = KAVO_CRASH_TITLE;
int g_depth = 400;
// What the signal handler writes, kept where it needs no allocation.
char g_log_c[4096] = "KAVO.LOG";
char g_title_c[512] = KAVO_CRASH_TITLE;
long g_utc_offset = 0;  // seconds east of UTC when the handlers were set
// The handler's own stack: a stack overflow leaves none to run it on.
alignas(16) char g_alt_stack[256 * 1024];

void CopyC(char* to, size_t size, const QByteArray& from) {
  const size_t n = std::min(size - 1, size_t(from.size()));
  memcpy(to, from.constData(), n);
  to[n] = 0;
}

void SafeWrite(int fd, const char* s) {
  size_t n = strlen(s);
  while (n > 0) {
    ssize_t w = ::write(fd, s, n);
    if (w <= 0) return;
    s += w;
    n -= size_t(w);
  }
}

// "yyyy/MM/dd hh:mm:ss" of the local time, from the clock and the offset
// alone (nothing that takes a lock or allocates).
void SafeTime(char out[20]) {
  const long long t = static_cast<long long>(::time(nullptr)) + g_utc_offset;
  long long days = t / 86400, secs = t % 86400;
  if (secs < 0) {
    secs += 86400;
    --days;
  }
  // Civil date from days since 1970-01-01.
  days += 719468;
  const long long era = (days >= 0 ? days : days - 146096) / 146097;
  const long long doe = days - era * 146097;
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long long mp = (5 * doy + 2) / 153;
  const long long d = doy - (153 * mp + 2) / 5 + 1, m = mp < 10 ? mp + 3 : mp - 9;
  const long long y = yoe + era * 400 + (m <= 2);
  const long long v[] = {y, m, d, secs / 3600, secs / 60 % 60, secs % 60};
  const int width[] = {4, 2, 2, 2, 2, 2};
  const char sep[] = {'/', '/', ' ', ':', ':', 0};
  char* p = out;
  for (int i = 0; i < 6; ++i) {
    long long x = v[i];
    for (int k = width[i] - 1; k >= 0; --k) {
      p[k] = char('0' + x % 10);
      x /= 10;
    }
    p += width[i];
    *p++ = sep[i];
  }
}

const char* SignalText(int sig) {
  switch (sig) {
    case SIGSEGV: return "Segmentation fault (SIGSEGV)";
    case SIGABRT: return "Aborted (SIGABRT)";
    case SIGFPE: return "Arithmetic fault (SIGFPE)";
    case SIGILL: return "Illegal instruction (SIGILL)";
    default: return "Bus error (SIGBUS)";
  }
}

// A fatal signal: the same report as an unexpected exception's (title,
// time, what, call stack), written with async-signal-safe calls only; then
// the signal's default action ends the client.
void OnSignal(int sig) {
  int fd = ::open(g_log_c, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd >= 0) {
    char when[20];
    SafeTime(when);
    SafeWrite(fd, "\n==== ");
    SafeWrite(fd, g_title_c);
    SafeWrite(fd, " ====\nDate/Time: ");
    SafeWrite(fd, when);
    SafeWrite(fd, "\nException: ");
    SafeWrite(fd, SignalText(sig));
    SafeWrite(fd, "\nCall stack:\n");
    void* frames[400];
    int n = backtrace(frames, g_depth < 400 ? g_depth : 400);
    backtrace_symbols_fd(frames, n, fd);
    ::close(fd);
  }
  // SA_RESETHAND gave the signal its default action back.
  ::raise(sig);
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
  CopyC(g_log_c, sizeof g_log_c, QFile::encodeName(path));
  g_utc_offset = QDateTime::currentDateTime().offsetFromUtc();
}
QString LogFile() { return g_log; }
void SetStackDepth(int depth) { g_depth = std::max(1, depth); }
void SetTitle(const QString& title) {
  g_title = title;
  CopyC(g_title_c, sizeof g_title_c, title.toUtf8());
}
QString Title() { return g_title; }

void InstallHandlers() {
  g_utc_offset = QDateTime::currentDateTime().offsetFromUtc();
  // backtrace loads its unwinder on the first call: done now, not in the handler.
  void* warm[2];
  backtrace(warm, 2);
  stack_t ss{};
  ss.ss_sp = g_alt_stack;
  ss.ss_size = sizeof g_alt_stack;
  sigaltstack(&ss, nullptr);
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_ONSTACK | SA_RESETHAND;
  for (int s : {SIGSEGV, SIGABRT, SIGFPE, SIGBUS, SIGILL}) sigaction(s, &sa, nullptr);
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
