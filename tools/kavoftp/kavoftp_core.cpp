// The installer's rules without widgets: the list files and their lines, the
// name checks, the Guardian names of a file's generations and kept copy, and
// the texts the form writes.
#include "tools/kavoftp/kavoftp_core.h"

#include <QFile>
#include <QTextStream>

namespace kavoftp {

namespace {

// Holds the installer's rules as plain functions over strings, apart from ReadListFile, which
// reads a file. List lines are cut into five fields by CutListLine and later judged by
// ListLineProblem, which combines the PC name, Guardian name and file code checks. The checks
// return an empty string or true when the value may be used. NamesOf derives the names a Put moves
// files between, and the remaining functions build the fixed texts of the log and the hint.
bool IsAlnum(QChar c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }
bool IsAlpha(QChar c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A letter, then letters and digits; max characters at most.
bool IsIdentifier(const QString& s, int max) {
  // The empty test comes first because s[0] needs a character. The letter tests cover ASCII alone,
  // so an accented letter is refused.
  if (s.isEmpty() || s.size() > max || !IsAlpha(s[0])) return false;
  for (QChar c : s)
    if (!IsAlnum(c)) return false;
  return true;
}

}  // namespace

bool CutListLine(const QString& raw, ListLine* out) {
  const QString line = raw.trimmed();
  if (line.isEmpty() || line.startsWith("==")) return false;
  // A field whose comma is missing takes the rest of the line, and the
  // fields after it stay empty: a line of three commas is a line without a
  // config field.
  QString fields[5];
  QString rest = line;
  // Stops early once nothing is left. "A,B,C" fills three fields and leaves two empty, while
  // "A,B,C,D,E,F" leaves "E,F" as the fifth, its comma kept.
  for (int i = 0; i < 4 && !rest.isEmpty(); ++i) {
    const int comma = rest.indexOf(',');
    fields[i] = (comma < 0 ? rest : rest.left(comma)).trimmed();
    rest = comma < 0 ? QString() : rest.mid(comma + 1);
  }
  fields[4] = rest.trimmed();
  *out = ListLine{fields[0], fields[1], fields[2], fields[3], fields[4]};
  return true;
}

QVector<ListLine> ReadListFile(const QString& path, bool* found) {
  QVector<ListLine> lines;
  QFile f(path);
  *found = f.open(QIODevice::ReadOnly | QIODevice::Text);
  // An empty result therefore has two meanings, and found tells an unreadable file from one
  // without usable lines.
  if (!*found) return lines;
  QTextStream in(&f);
  while (!in.atEnd()) {
    ListLine l;
    if (CutListLine(in.readLine(), &l)) lines << l;
  }
  return lines;
}

QString PcNameProblem(const QString& name) {
  // The form appends this name to its Tandem folder, so a separator or ".." could lead to a file
  // elsewhere.
  if (name.contains('/') || name.contains('\\')) return "Refused: the PC name holds a path separator";
  if (name.contains("..")) return "Refused: the PC name holds \"..\"";
  for (QChar c : name)
    if (c.unicode() < 0x20 || c.unicode() == 0x7f) return "Refused: the PC name holds a control character";
  return {};
}

bool IsGuardianFileName(const QString& name) { return IsIdentifier(name, 8); }

bool IsGuardianSubvolume(const QString& loc) {
  const int dot = loc.indexOf('.');
  if (dot < 0 || !loc.startsWith('$')) return false;
  // For "$DATA.KAVO" the dot is at 5, so mid(1, 4) gives "DATA" and the rest is "KAVO". "$.KAVO"
  // fails on its empty volume, and a second dot fails in the subvolume part.
  return IsIdentifier(loc.mid(1, dot - 1), 6) && IsGuardianFileName(loc.mid(dot + 1));
}

QString ListLineProblem(const ListLine& line) {
  if (QString why = PcNameProblem(line.PcName); !why.isEmpty()) return why;
  if (!IsGuardianFileName(line.TandemName)) return "Refused: the Tandem name is not a Guardian file name";
  if (line.TandemName.compare(kTempName, Qt::CaseInsensitive) == 0)
    return "Refused: the Tandem name is the installer's temporary name";
  // An empty file code is allowed; the line then simply names none.
  if (!line.FileCode.isEmpty()) {
    bool ok = false;
    const int code = line.FileCode.toInt(&ok);
    // toInt also accepts a sign, so "+5" or "-1" would pass without this digit check. A number too
    // large for int has already set ok to false.
    for (QChar c : line.FileCode)
      if (c < '0' || c > '9') ok = false;
    if (!ok || code > 65535) return "Refused: the file code is not a number";
  }
  return {};
}

// Cutting to 7 characters leaves room for the digit within the limit of 8. ABC gives ABC1, ABC2
// and ABC0; ABCDEFGH gives ABCDEFG1, ABCDEFG2 and ABCDEFG0.
TandemNames NamesOf(const QString& loc, const QString& name) {
  TandemNames n;
  const QString base = loc + "." + (name.size() > 7 ? name.left(7) : name);
  n.Current = loc + "." + name;
  n.Gen1 = base + "1";
  n.Gen2 = base + "2";
  n.KeptName = (name.size() > 7 ? name.left(7) : name) + "0";
  n.Kept = loc + "." + n.KeptName;
  n.Temp = loc + "." + kTempName;
  return n;
}

// Fixed notation with two decimals keeps a trailing zero, so 1.5 would read 1.50.
QString Caption() { return " FTP KAVO Files to Tandem (version " + QString::number(kVersion, 'f', 2) + ")"; }

QStringList MissingListBlock(const QString& file) {
  return {"",
          "**************************************************",
          "***** Error - unable to locate file: " + file + " *****",
          "*****   KAVOFTP.exe must run in same         *****",
          "*****   directory as the 2 config Files      *****",
          "*****       PCFiles and TanFiles             *****",
          "**************************************************"};
}

QStringList SummaryLines(int total, int completed, int skipped, int failed, int missing) {
  QString failedLine = "*   Put Failed    : " + QString::number(failed);
  // The retry advice appears only with failures, and it works because failed rows keep their mark
  // in the form.
  if (failed != 0) failedLine += " * to Retry Failed PUTs - Press \"Put Files on Tandem\" button again";
  return {"",
          "***** Completed *****",
          "* Total Files     : " + QString::number(total),
          "*  Successful",
          "*   Put Completed : " + QString::number(completed),
          "*   Skipped File  : " + QString::number(skipped),
          "*  Failure",
          failedLine,
          "*   Missing File  : " + QString::number(missing),
          "***** Completed *****"};
}

QString PutHint() {
  return QStringList{"Send the selected files to the Tandem",
                     "Note the move sequence is:",
                     " If file is a config file NOT to be overwritten  ",
                     "     move <name> to <name>0",
                     " else",
                     "    Purge  <name>2 ",
                     "    Rename <name>1 to <name>2 ",
                     "    Rename <name>  to <name>1 ",
                     "    Move <name> to <name>",
                     "Each file is first put under a temporary name and moved into place only once it arrived whole."}
      .join('\n');
}

}  // namespace kavoftp
