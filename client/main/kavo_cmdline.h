// The client's command line and its folders.
#pragma once

#include <QString>
#include <QStringList>

// The folders start-up works with, each with a trailing "/".
struct KavoFolders {
  QString Exe;      // the program file's folder
  QString Windows;  // $KAVO_WINDOWS_DIR, else $XDG_CONFIG_HOME/kavo/ (made when missing)
  QString Desktop;  // the user's desktop folder (made when missing)
  QString User;     // per-user data folder + "Greymarsh Systems/KAVO/" (not made here)

  static KavoFolders FromEnvironment();
};

struct KavoCmdLine {
  QString ScriptName;      // after "script="
  bool ScriptGiven = false;
  bool ZAlarms = false;
  bool LogActions = false;
  QString SettingsDir;     // empty: the Windows folder
};

// Reads the arguments (without the program name) first to last; the first
// rule that matches an argument wins: "script=<name>" (any case), "zalarms",
// "log", "same" (the program folder), "user" (the user folder, made when
// missing), anything else a folder for the settings file (made when
// missing). A later folder choice replaces an earlier one; a folder that can
// neither be found nor made clears the choice.
KavoCmdLine KavoParseCommandLine(const QStringList& args, const KavoFolders& folders);

// "dir" with exactly one trailing "/".
QString KavoWithSlash(const QString& dir);
