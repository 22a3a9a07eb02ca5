// The client's command line: each argument takes effect.
#include "client/main/kavo_cmdline.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Runs a table of argument lists through KavoParseCommandLine and compares the script name, the
// flags and the settings folder with what each row expects. All rows share one temporary directory
// and run in order, so a folder made for one row is still there for the later ones.
struct Case {
  const char* Name;
  QStringList Args;
  QString Script;
  bool ScriptGiven, ZAlarms, Log;
  QString Dir;  // "$EXE", "$USER", "$T/..." or empty
};

TEST(CommandLine, EachArgumentTakesEffect) {
  QTemporaryDir tmp;
  KavoFolders f;
  f.Exe = tmp.path() + "/bin/";
  f.Windows = tmp.path() + "/win/";
  f.User = tmp.path() + "/data/Greymarsh Systems/KAVO/";
  // Only the Exe folder is made beforehand. The User folder is not, so the existence check on the
  // "user" rows shows that parsing created it.
  QDir().mkpath(f.Exe);
  QString T = tmp.path();
  // A regular file can have no folder beneath it, so creating "/plainfile/sub" fails whatever the
  // rights of the user running the test.
  QFile plain(T + "/plainfile");
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.close();
  const Case cases[] = {
      {"none", {}, "", false, false, false, ""},
      {"script", {"script=Daily"}, "Daily", true, false, false, ""},
      {"script any case", {"SCRIPT=Daily"}, "Daily", true, false, false, ""},
      {"zalarms", {"ZAlarms"}, "", false, true, false, ""},
      {"log", {"LOG"}, "", false, false, true, ""},
      {"same", {"same"}, "", false, false, false, "$EXE"},
      {"user made", {"user"}, "", false, false, false, "$USER"},
      {"same then user", {"same", "user"}, "", false, false, false, "$USER"},
      {"user then folder", {"user", T + "/x/y"}, "", false, false, false, T + "/x/y/"},
      {"unknown is a folder", {T + "/cfg"}, "", false, false, false, T + "/cfg/"},
      {"folder under a file fails", {T + "/plainfile/sub"}, "", false, false, false, ""},
      {"later failure clears", {"same", T + "/plainfile/sub"}, "", false, false, false, ""},
      {"all together", {"log", "zalarms", "script=Weekly", "same"}, "Weekly", true, true, true, "$EXE"},
  };
  for (const Case& c : cases) {
    KavoCmdLine r = KavoParseCommandLine(c.Args, f);
    // The markers resolve to the folders in f; other texts are compared as they stand, closing
    // slash included.
    QString want = c.Dir == "$EXE" ? f.Exe : c.Dir == "$USER" ? f.User : c.Dir;
    EXPECT_EQ(r.ScriptName, c.Script) << c.Name;
    EXPECT_EQ(r.ScriptGiven, c.ScriptGiven) << c.Name;
    EXPECT_EQ(r.ZAlarms, c.ZAlarms) << c.Name;
    EXPECT_EQ(r.LogActions, c.Log) << c.Name;
    EXPECT_EQ(r.SettingsDir, want) << c.Name;
    if (!want.isEmpty()) {
      EXPECT_TRUE(QDir(want).exists()) << c.Name;
    }
  }
}

}  // namespace
