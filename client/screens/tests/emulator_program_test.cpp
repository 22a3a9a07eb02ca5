// The built program's start-up check of the emulation control: without the
// module beside it the Emulators tab is hidden; with a module whose
// registration fails the tab is hidden and the failure reported; with the
// project's module it is registered and its version read.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "client/screens/tests/kavo_program.h"

namespace {

QString ReadAllIn(const QString& dir, const QString& name) {
  QString out;
  for (QDirIterator it(dir, {name}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
    QFile f(it.next());
    if (f.open(QIODevice::ReadOnly)) out += QString::fromLocal8Bit(f.readAll());
  }
  return out;
}

// A copy of the program in folder/bin (a hard link where the file system
// allows), with module_dir's act6530x.ocx in folder/bin/Cail when given.
QString ProgramIn(const QString& folder, const QString& module_dir) {
  const QString bin = folder + "/bin";
  QDir().mkpath(bin);
  const QString exe = bin + "/KAVO";
  if (::link(KAVO_BIN, QFile::encodeName(exe).constData()) != 0) {
    EXPECT_TRUE(QFile::copy(KAVO_BIN, exe));
  }
  if (!module_dir.isEmpty()) {
    QDir().mkpath(bin + "/Cail");
    EXPECT_TRUE(QFile::copy(module_dir + "/act6530x.ocx", bin + "/Cail/act6530x.ocx"));
  }
  return exe;
}

TEST(EmulatorProgram, TheControlCheckHidesOrKeepsTheEmulatorsTab) {
  // Beside the build's program, so that a hard link works.
  QTemporaryDir d(QFileInfo(KAVO_BIN).absolutePath() + "/emulator-test-XXXXXX");
  ASSERT_TRUE(d.isValid());
  struct Case {
    const char* Name;
    QString Module;  // "" none; the program's own folder: the project's module
    bool Shown;
    int Version;
  };
  const QString own = QFileInfo(KAVO_BIN).absolutePath() + "/Cail";
  const Case cases[] = {
      {"none", "", false, -1},
      {"failing", KAVO_CAIL_FAIL_DIR, false, -1},
      {"registered", own, true, 1},
  };
  for (const Case& c : cases) {
    const QString home = d.filePath(c.Name);
    const QString exe = ProgramIn(home, c.Module);
    QProcess p;
    QString sock;
    // "LOG": the actions log, where a failed registration leaves its reason.
    ASSERT_TRUE(KavoStartWith(p, home, QByteArray(), {"LOG"}, &sock, exe)) << c.Name;
    EXPECT_EQ(KavoAsk(sock, "tabvisible Systems_TabSheet_Emulators"), c.Shown ? "ok true" : "ok false") << c.Name;
    EXPECT_EQ(KavoAsk(sock, "get Systems_TabSheet_Emulators kavoCailVersion"), "ok " + QString::number(c.Version))
        << c.Name;
    KavoClose(p, sock);
    const QString registry = ReadAllIn(home + "/config", "registry.ini");
    EXPECT_EQ(registry.contains(QDir(home + "/bin/Cail").absoluteFilePath("act6530x.ocx")), c.Shown)
        << c.Name << registry.toStdString();
    if (QString(c.Name) == "failing") {
      EXPECT_TRUE(ReadAllIn(home, "KAVO-Actions.Log").contains("Emulation control not registered")) << c.Name;
    }
  }
}

}  // namespace
