// The FTP screen's rules that need no window: the names proposed for the
// other side, the transfer-type sniff of a PC file, the checks of names
// that come from the server before they become PC paths, the automatic
// extent size, the default settings, and the file stamp of the edit round
// trip.
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include "client/platform/kavo_launcher.h"  // KavoFtpDefaultEditor

// The Guardian name proposed for a PC file: the part before the first ".",
// only its ASCII letters and digits, at most 8 of them (may be empty).
QString UT_FTP_ValidNSKName(const QString& pc_name);
// The PC name proposed for a remote file: the name unchanged.
QString UT_FTP_ValidPCName(const QString& name);

// The extension of the file name of a path, upper-cased, without its dot;
// empty when the name has none.
QString KavoFtpExtension(const QString& path);
// The extension read as a whole number (the file code proposed for a
// binary upload); 0 when it is not one.
int KavoFtpCodeOfExtension(const QString& path);

// The sniff of a PC file: ascii false when one of its first 10 lines (read
// from at most its first 64 KiB) holds a character below 32 or above 126
// (CR, LF and tab count as blanks). A file that does not exist is ASCII.
// error holds the reason when the file exists but cannot be read.
struct KavoFtpSniff {
  bool ascii = true;
  QString error;
};
KavoFtpSniff KavoFtpSniffAscii(const QString& path);
constexpr qint64 kKavoFtpSniffLimit = 64 * 1024;

// A file name from the server that may become a PC file name: not empty,
// not "." or "..", without "/", "\", NUL or control characters.
bool KavoFtpRemoteNameSafe(const QString& name);
// folder joined with name (std::filesystem, lexically normalised); empty
// when the result does not lie inside folder or names no file. A name with
// sub-folders is taken only when sub_folders is true.
QString KavoFtpJoinInside(const QString& folder, const QString& name, bool sub_folders);

// The primary extent of "Auto Size": the size in 2048-byte pages, halves
// to even, at least 16.
int KavoFtpAutoExtent(qint64 size);

// Settings defaults.
QStringList KavoFtpDefaultExtensions();  // the 19 ASCII extensions

// A PC file's size and modification time in nanoseconds (ok false when it
// cannot be read): an edit saved within the same second still differs.
struct KavoFileStamp {
  bool ok = false;
  qint64 size = 0;
  qint64 mtime_ns = 0;
  bool operator==(const KavoFileStamp& o) const { return ok == o.ok && size == o.size && mtime_ns == o.mtime_ns; }
};
KavoFileStamp KavoFtpStamp(const QString& path);

// A size cell without its thousands commas as a whole number (0 when not one).
qint64 KavoFtpSizeOf(const QString& cell);
