// The client's command line and its folders.
#include "client/main/kavo_cmdline.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString KavoWithSlash(const QString& dir) {
  // An empty folder stays empty, so that it keeps meaning "no folder"; with the slash added it
  // would turn into the root "/".
  if (dir.isEmpty()) return dir;
  // cleanPath drops doubled and trailing slashes but leaves the root alone: "/tmp//x/" becomes
  // "/tmp/x" and then "/tmp/x/", while "/" is returned as it is.
  QString d = QDir::cleanPath(dir);
  return d.endsWith('/') ? d : d + '/';
}

// Finds or makes a folder and returns its absolute path with the slash. An empty result means that
// it could not be made, or that a plain file has the name.
static QString MadeFolder(const QString& dir) {
  QFileInfo fi(dir);
  if (fi.isDir()) return KavoWithSlash(fi.absoluteFilePath());
  if (fi.exists()) return QString();  // a file of that name
  if (!QDir().mkpath(dir)) return QString();
  return KavoWithSlash(QFileInfo(dir).absoluteFilePath());
}

KavoFolders KavoFolders::FromEnvironment() {
  KavoFolders f;
  f.Exe = KavoWithSlash(QCoreApplication::applicationDirPath());
  QString win = qEnvironmentVariable("KAVO_WINDOWS_DIR");
  if (win.isEmpty()) {
    QString cfg = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (cfg.isEmpty()) cfg = QDir::homePath() + "/.config";
    win = cfg + "/kavo";
  }
  f.Windows = MadeFolder(win);
  // A folder that cannot be made still leaves its path here, so that Windows is not empty.
  if (f.Windows.isEmpty()) f.Windows = KavoWithSlash(win);
  QString desk = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
  if (desk.isEmpty()) desk = QDir::homePath() + "/Desktop";
  f.Desktop = MadeFolder(desk);
  if (f.Desktop.isEmpty()) f.Desktop = KavoWithSlash(desk);
  QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  if (data.isEmpty()) data = QDir::homePath() + "/.local/share";
  f.User = KavoWithSlash(data + "/Greymarsh Systems/KAVO");
  return f;
}

KavoCmdLine KavoParseCommandLine(const QStringList& args, const KavoFolders& folders) {
  KavoCmdLine c;
  for (const QString& a : args) {
    // The lower-case copy serves only the comparisons. The script name and the folder are taken
    // from the argument as typed, because file names on Linux depend on case.
    QString low = a.toLower();
    if (low.left(7) == "script=") {
      c.ScriptName = a.mid(7);
      c.ScriptGiven = true;
    } else if (low == "zalarms") {
      c.ZAlarms = true;
    } else if (low == "log") {
      c.LogActions = true;
    } else if (low == "same") {
      c.SettingsDir = folders.Exe;
    } else if (low == "user") {
      c.SettingsDir = MadeFolder(folders.User);
    } else if (!a.isEmpty()) {
      c.SettingsDir = MadeFolder(a);
    }
  }
  return c;
}
