// ssKAVO without its window: the command line, the settings it reads from
// KAVO.ini, the two requests it sends and the decoding of their replies.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

class TKavoIni;

namespace sskavo {

constexpr int kMaxSystems = 20;
constexpr int kCpus = 16;
constexpr int kProcessLines = 18;
constexpr int kReply207Size = 4362;
constexpr int kReply204Size = 8290;

// What the command line asks for.
struct StartAction {
  bool Preview = false;       // "/P": end at once, nothing shown
  bool FolderDialog = false;  // "/C", no argument, or "/S ASEXE"
  bool StayOpen = false;      // "ASEXE": clicks and keys do not close
  bool FullScreen = false;    // "/S": the whole screen, no frame
};
StartAction ParseCommandLine(const QStringList& args);

// One system button (or the default system).
struct System_Info_def {
  QString Addr, Port, Name;
};

struct Settings {
  int CpuYellow = 0, CpuRed = 0;
  System_Info_def Default;
  QList<System_Info_def> Systems;  // at most 20, button n = Systems[n - 1]
};
Settings ReadSettings(const TKavoIni& ini);

// The port text as a number 1 to 65535; 0 and a message for the user when it
// is missing, not a number or out of range.
int PortNumber(const System_Info_def& sys, QString* message);

// The settings folder: "Location" under the registry key, ending in "/".
// An empty value or a key that cannot be opened gives the client's own
// settings folder.
extern const char* const kRegistryKey;
QString SettingsFolder();
QString DefaultSettingsFolder();
bool WriteSettingsFolder(const QString& folder);
// KAVO.ini in the folder, in whatever letter case it exists.
QString SettingsFile(const QString& folder);

// The requests, built once at start.
QByteArray BuildRequest(int code, int length);
QByteArray Request207();
QByteArray Request204();

// The reply header as the screen saver reads it. Valid false: not a reply
// of the server (ignored). Failure: the error indicator is not '0'; the text
// is what the failure panel shows.
struct ReplyHeader {
  bool Valid = false;
  int Code = 0;
  bool Failure = false;
  QString FailureText;
};
ReplyHeader DecodeHeader(const QByteArray& message);

// One CPU record of reply 207. Redraw false: a state without a busy value
// (Code 101 no record, 102, 105, 106, 107); the bar keeps its height.
struct CpuRecord {
  int Code = 101;
  int Value = 0;
  bool Redraw = false;
};
QList<CpuRecord> DecodeCpus(const QByteArray& reply);
// Lime below CPU Yellow, yellow below CPU Red, else red; the button face
// for the value 101.
QColor BarColor(int value, int yellow, int red);

// One line of the process table from reply 204. Shown false: no row.
struct ProcessLine {
  bool Shown = false;
  QString CpuPin, Process, Pri, PFR, Object, Busy;
};
QList<ProcessLine> DecodeProcesses(const QByteArray& reply);

}  // namespace sskavo
