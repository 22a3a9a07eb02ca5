// The crash reporter: an unexpected exception or a fatal signal writes a
// time-stamped report with a call stack to the crash log; a caught exception
// is then shown in a dialog and the client ends.
#pragma once

#include <QApplication>
#include <QString>
#include <stdexcept>

// Exceptions the client treats on their own.
struct KavoSocketError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
struct KavoFileIoError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

namespace KavoCrash {
void SetLogFile(const QString& path);
QString LogFile();
void SetStackDepth(int depth);
void SetTitle(const QString& title);
QString Title();
// SIGSEGV, SIGABRT, SIGFPE, SIGBUS, SIGILL (on a stack of their own, so that
// a stack overflow is reported too) and std::terminate write the report.
void InstallHandlers();
// Appends one report (time, what, call stack); false when the log cannot be written.
bool WriteReport(const QString& what);
}  // namespace KavoCrash

// The application object: routes exceptions that escape an event handler.
class KavoApplication : public QApplication {
 public:
  KavoApplication(int& argc, char** argv) : QApplication(argc, argv) {}
  bool notify(QObject* receiver, QEvent* event) override;
  // Exit code after an unexpected exception.
  static constexpr int kCrashExit = 3;
};
