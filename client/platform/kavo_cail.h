// The 6530 emulation control's registration, in place of the Windows class
// entries: the control module act6530x.ocx is a shared object of this
// project in the folder "Cail/" beside the program. Its DllRegisterServer
// writes the class entry (the default value "@" of the key below under the
// user's \SOFTWARE\Classes) with the module's own absolute path; its
// KavoCailFileVersion answers its FileVersion text.
//
// A module is code: it is loaded only by its absolute path, only from the
// control folder given, and only when neither the file nor that folder is
// writable by others than its owner.
#pragma once

#include <QString>

inline constexpr const char* kKavoCailClassKey = "CLSID\\{3914E4C6-F8BF-11D2-9AA7-00609750273B}\\InprocServer32";
inline constexpr const char* kKavoCailModule = "act6530x.ocx";

// The class entries: the user's \SOFTWARE\Classes over the machine's.
// name "@" is a key's default value.
QString KavoClassesRead(const QString& key, const QString& name = "@");
bool KavoClassesWrite(const QString& key, const QString& name, const QString& data);

// Whether the module file may be loaded from control_folder; *why says why not.
bool KavoCailModuleSafe(const QString& module, const QString& control_folder, QString* why = nullptr);

// The version number of a FileVersion text: its last field (blanks removed,
// at most three characters after the last comma); -1 when not a number.
int KavoCailVersionFromText(const QString& file_version);

// The registered control's version: the last field of its FileVersion text;
// -1 when none is registered, the file is missing or outside the control
// folder, or its version cannot be read.
int UT_CailInstalledVersion(const QString& control_folder);

enum class KavoCailState {
  Registered,      // a registered control of version 0..99 serves the pages
  NoModule,        // none registered and no module in the control folder: the tab is hidden
  RegisterFailed,  // the module could not be loaded or its registration failed: warning, tab hidden
  RegisteredNow,   // the module in the control folder registered itself
};

// The start-up check of the control (without the colour depth part).
// *version is the version read after it (-1 when none).
KavoCailState KavoCailValidate(const QString& control_folder, int* version = nullptr, QString* why = nullptr);
