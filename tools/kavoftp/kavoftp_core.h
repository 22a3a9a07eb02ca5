// The installer's rules without widgets: the list files and their lines, the
// name checks, the Guardian names of a file's generations and kept copy, and
// the texts the form writes.
#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

namespace kavoftp {

constexpr double kVersion = 1.53;
// The name every file is put under before it is moved into place.
inline const QString kTempName = QStringLiteral("ZZKFTTMP");

// One line of a list file.
struct ListLine {
  QString PcName, TandemName, Type, FileCode, Config;
};

// Cuts a list line: trimmed; an empty one or one that begins with "==" is
// skipped (false). The first four fields end at the first four commas (each
// trimmed; one whose comma is missing takes the rest, the later ones stay
// empty), the fifth is the trimmed rest.
bool CutListLine(const QString& raw, ListLine* out);

// The lines of a list file; found is false when it cannot be read.
QVector<ListLine> ReadListFile(const QString& path, bool* found);

// Why a PC name from a list file cannot be used (empty: it can): a path
// separator, "..", or a control character.
QString PcNameProblem(const QString& name);
// A Guardian file name: a letter, then letters and digits, 8 at most.
bool IsGuardianFileName(const QString& name);
// A subvolume as typed: $VOL.SUBVOL ("$" and a letter, then letters and
// digits, 7 characters at most with the "$"; the subvolume a Guardian file
// name).
bool IsGuardianSubvolume(const QString& loc);
// Why a list line cannot be sent (empty: it can): the PC name's problem, a
// Tandem name that is not a Guardian name or is the installer's own
// temporary name, or a file code that is not a number up to 65535.
QString ListLineProblem(const ListLine& line);

// The Guardian names of a file N in the subvolume L.
struct TandemNames {
  QString Current;  // L.N
  QString Gen1;     // L.N1 (longer names: their first 7 characters and 1)
  QString Gen2;     // L.N2 (likewise)
  QString KeptName; // N0 (longer names: their first 7 characters and 0)
  QString Kept;     // L.KeptName
  QString Temp;     // L.kTempName
};
TandemNames NamesOf(const QString& loc, const QString& name);

// The caption: " FTP KAVO Files to Tandem (version 1.53)".
QString Caption();
// The log block of a list file that does not exist.
QStringList MissingListBlock(const QString& file);
// The summary block of one Put.
QStringList SummaryLines(int total, int completed, int skipped, int failed, int missing);
// The Put button's hint.
QString PutHint();

}  // namespace kavoftp
