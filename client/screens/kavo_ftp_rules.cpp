// The FTP screen's rules that need no window.
#include "client/screens/kavo_ftp_rules.h"

#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <filesystem>

// Keeps the part before the first dot, drops everything but ASCII letters and digits and stops at
// eight characters: "my-report_2024.txt" becomes "myreport". The result is empty if nothing usable
// is left.
QString UT_FTP_ValidNSKName(const QString& pc_name) {
  const QString head = pc_name.section('.', 0, 0);
  QString out;
  for (QChar c : head) {
    const ushort u = c.unicode();
    if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9')) out += c;
    if (out.size() == 8) break;
  }
  return out;
}

QString UT_FTP_ValidPCName(const QString& name) { return name; }

QString KavoFtpExtension(const QString& path) {
  QString name = path;
  // The folder part is cut off first, with either kind of slash, so a dot in a folder name is not
  // taken for an extension: "/a.b/readme" has none.
  const qsizetype slash = std::max(name.lastIndexOf('/'), name.lastIndexOf('\\'));
  if (slash >= 0) name = name.mid(slash + 1);
  const qsizetype dot = name.lastIndexOf('.');
  return dot < 0 ? QString() : name.mid(dot + 1).toUpper();
}

int KavoFtpCodeOfExtension(const QString& path) {
  bool ok = false;
  // "data.101" gives 101; a missing or non-numeric extension gives 0.
  const int v = KavoFtpExtension(path).toInt(&ok);
  return ok ? v : 0;
}

KavoFtpSniff KavoFtpSniffAscii(const QString& path) {
  KavoFtpSniff r;
  // A file that does not exist returns the default result without an error text, unlike one that
  // cannot be opened or read.
  if (!QFileInfo::exists(path)) return r;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    r.error = f.errorString();
    return r;
  }
  const QByteArray head = f.read(kKavoFtpSniffLimit);
  if (f.error() != QFileDevice::NoError) {
    r.error = f.errorString();
    return r;
  }
  int lines = 0;
  // Judging stops after ten line ends or at the end of the bytes read, whichever comes first;
  // later content has no influence.
  for (qsizetype i = 0; i < head.size() && lines < 10; ++i) {
    const unsigned char c = static_cast<unsigned char>(head[i]);
    if (c == '\n') {
      ++lines;
    } else if (c == '\r') {
      // CR LF is one line end; a CR alone ends a line too.
      if (i + 1 < head.size() && head[i + 1] == '\n') ++i;
      ++lines;
    } else if (c != '\t' && (c < 32 || c > 126)) {
      // A single control byte other than tab, or a byte above 126, settles it, so accented letters
      // in UTF-8 count as not ASCII.
      r.ascii = false;
      return r;
    }
  }
  return r;
}

bool KavoFtpRemoteNameSafe(const QString& name) {
  if (name.isEmpty() || name == "." || name == "..") return false;
  for (QChar c : name)
    if (c == '/' || c == '\\' || c.unicode() < 32 || c.unicode() == 127) return false;
  return true;
}

QString KavoFtpJoinInside(const QString& folder, const QString& name, bool sub_folders) {
  namespace fs = std::filesystem;
  if (folder.isEmpty() || name.isEmpty() || name.contains(QChar(0))) return QString();
  if (!sub_folders && !KavoFtpRemoteNameSafe(name)) return QString();
  const fs::path base = fs::path(folder.toStdString()).lexically_normal();
  const fs::path rel = fs::path(name.toStdString());
  // Joining an absolute path would discard the base folder, so such names are refused first.
  if (rel.is_absolute() || rel.has_root_name()) return QString();
  // Normalising after the join folds "..": under /d/in, "a/../b" becomes /d/in/b, while "../x"
  // becomes /d/x and fails the prefix test below. This works on the text alone, so the folder need
  // not exist.
  const fs::path joined = (base / rel).lexically_normal();
  std::string b = base.string();
  while (b.size() > 1 && b.back() == '/') b.pop_back();
  // The closing slash keeps a sibling such as /d/in2 from matching the folder /d/in.
  const std::string prefix = b == "/" ? b : b + "/";
  const std::string j = joined.string();
  if (j.rfind(prefix, 0) != 0 || j.size() == prefix.size() || j.back() == '/') return QString();
  if (!sub_folders && j.find('/', prefix.size()) != std::string::npos) return QString();
  return QString::fromStdString(joined.string());
}

int KavoFtpAutoExtent(qint64 size) {
  // Counts units of 2048 bytes, rounded to the nearest: 100000 bytes are 48.8, so 49. The result
  // is held between 16 and 65535, so an empty file gets 16.
  const double pages = std::nearbyint(double(size) / 2048.0);
  return pages < 16 ? 16 : pages > 65535 ? 65535 : int(pages);
}

QStringList KavoFtpDefaultExtensions() {
  return {"101", "1ST", "ASP", "BAT", "C",    "CFM",    "CGI",   "CPP", "CSS", "DHTML",
          "H",   "HTM", "HTML", "MAK", "ME", "PHP", "README", "SHTML", "TXT"};
}

KavoFileStamp KavoFtpStamp(const QString& path) {
  KavoFileStamp s;
  struct stat st{};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return s;
  s.ok = true;
  s.size = st.st_size;
  // Seconds are widened to 64 bits before the multiplication, and the nanoseconds are added to
  // make one comparable number.
  s.mtime_ns = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return s;
}

qint64 KavoFtpSizeOf(const QString& cell) {
  bool ok = false;
  // Thousands commas are removed first, so "1,234,567" reads as 1234567. Text that is no number
  // gives 0, the same as a real size of zero.
  const qint64 v = QString(cell).remove(',').trimmed().toLongLong(&ok);
  return ok ? v : 0;
}
