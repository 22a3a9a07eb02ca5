// A small key/value store in place of the Windows registry, and the auto-start
// entries that the "Run" key stands for.
#include "client/platform/kavo_registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include "client/platform/kavo_ini.h"

namespace {

// A variable set to an empty string counts as unset and gives the default.
QString EnvOr(const char* var, const QString& def) {
  QString v = qEnvironmentVariable(var);
  return v.isEmpty() ? def : v;
}

QString ConfigHome() {
  QString v = qEnvironmentVariable("XDG_CONFIG_HOME");
  if (v.isEmpty()) v = QDir::homePath() + "/.config";
  return v;
}

// Profile and auto-start entry are both stored line by line, so a line end inside a key, name or
// data would start a line of its own.
bool HasLineEnd(const QString& s) { return s.contains('\n') || s.contains('\r'); }

// Whether a file could be created or replaced in its folder (the folder is
// made when missing).
bool CanWriteBeside(const QString& file) {
  QFileInfo fi(file);
  QDir dir = fi.absoluteDir();
  // Asking has a side effect: a missing folder is created, and stays even if nothing is written
  // afterwards.
  if (!dir.exists() && !QDir().mkpath(dir.absolutePath())) return false;
  QFileInfo d(dir.absolutePath());
  // The folder must be writable even for an existing file, because a replacement through a
  // temporary file creates a new file beside the old one.
  return d.isDir() && d.isWritable() && (!fi.exists() || fi.isWritable());
}

// The arguments of a command line whose arguments may be in double quotes.
QStringList SplitArgs(const QString& data) {
  QStringList out;
  QString cur;
  // have marks that an argument has begun even if cur is empty, so "" yields an empty argument
  // while a run of blanks yields none.
  bool quoted = false, have = false;
  for (QChar c : data) {
    if (c == '"') {
      // Quotes switch the meaning of blanks and are dropped, so a"b c"d becomes the single
      // argument ab cd. An unclosed quote takes in the rest of the data.
      quoted = !quoted;
      have = true;
    } else if (c == ' ' && !quoted) {
      if (have) out << cur;
      cur.clear();
      have = false;
    } else {
      cur += c;
      have = true;
    }
  }
  // The last argument has no blank after it to push it out.
  if (have) out << cur;
  return out;
}

// The auto-start entry as a small profile of its own.
struct Entry {
  QString Name, Data;
  bool Exists = false;
};

// Picks the two X-KAVO lines out of the entry; 12 and 11 are the lengths of their prefixes. Exists
// means that the file could be opened, so an entry without these lines gives Exists with an empty
// Name.
Entry ReadEntry(const QString& path) {
  Entry e;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return e;
  for (const QByteArray& raw : f.readAll().split('\n')) {
    QString line = QString::fromUtf8(raw).trimmed();
    if (line.startsWith("X-KAVO-Name=")) e.Name = line.mid(12);
    if (line.startsWith("X-KAVO-Run=")) e.Data = line.mid(11);
  }
  e.Exists = true;
  return e;
}

}  // namespace

const QString& TKavoRegistry::RunKey() {
  static const QString k = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
  return k;
}

QString TKavoRegistry::FileFor(KavoRegRoot root) {
  if (root == KavoRegRoot::CurrentUser) return EnvOr("KAVO_REGISTRY_FILE", ConfigHome() + "/kavo/registry.ini");
  return EnvOr("KAVO_SYSTEM_REGISTRY_FILE", "/etc/xdg/kavo/registry.ini");
}

QString TKavoRegistry::AutoStartDirFor(KavoRegRoot root) {
  if (root == KavoRegRoot::CurrentUser) return EnvOr("KAVO_USER_AUTOSTART_DIR", ConfigHome() + "/autostart");
  return EnvOr("KAVO_SYSTEM_AUTOSTART_DIR", "/etc/xdg/autostart");
}

QString KavoAutoStart::EntryPath(KavoRegRoot root) {
  return TKavoRegistry::AutoStartDirFor(root) + "/kavo-client.desktop";
}

// Splits the data into arguments and quotes each one again, including those that came without
// quotes. Empty data gives an empty line.
QString KavoAutoStart::ExecLine(const QString& data) {
  QStringList args;
  for (const QString& a : SplitArgs(data)) {
    QString q;
    for (QChar c : a) {
      if (c == '"' || c == '`' || c == '$' || c == '\\') q += '\\';
      q += c;
    }
    args << "\"" + q + "\"";
  }
  QString line = args.join(' ');
  // Must follow the quoting, since the backslashes added there need doubling too. The argument
  // C:\x is first quoted as "C:\\x" and then becomes "C:\\\\x"; a$b becomes "a\\$b", and 50%
  // becomes "50%%".
  line.replace("\\", "\\\\");
  line.replace("%", "%%");
  return line;
}

// A ']' could end the section header early. Blanks at either end are refused, not trimmed away.
bool TKavoRegistry::ValidKey(const QString& key) {
  return !key.trimmed().isEmpty() && !HasLineEnd(key) && !key.contains(']') && key == key.trimmed();
}

// An '=' would move the border between name and data, and a leading ';', '#' or '[' could make the
// line read as a comment or a section. The same rule holds for the name kept in the auto-start
// entry.
bool TKavoRegistry::ValidValueName(const QString& name) {
  QString t = name.trimmed();
  return !t.isEmpty() && t == name && !HasLineEnd(name) && !name.contains('=') && !name.startsWith(';') &&
         !name.startsWith('[') && !name.startsWith('#');
}

TKavoRegistry::TKavoRegistry(KavoRegRoot root) : root_(root) {}
TKavoRegistry::~TKavoRegistry() = default;

// The profile object is made on first use and kept, so work on the Run key alone does not create
// one. ini_ is mutable because const readers come through here too.
TKavoIni& TKavoRegistry::Ini() const {
  if (!ini_) ini_ = std::make_unique<TKavoIni>(FileFor(root_));
  return *ini_;
}

// Judges key_, so it is meaningful after key_ has been set; CloseKey clears it.
bool TKavoRegistry::IsRun() const { return key_.compare(RunKey(), Qt::CaseInsensitive) == 0; }

// Needs no open key. The Run key exists as soon as the auto-start folder does, even with no entry
// in it.
bool TKavoRegistry::KeyExists(const QString& key) const {
  if (key.compare(RunKey(), Qt::CaseInsensitive) == 0) return QFileInfo(AutoStartDirFor(root_)).isDir();
  return ValidKey(key) && Ini().SectionExists(key);
}

bool TKavoRegistry::Writable() const {
  if (IsRun()) return CanWriteBeside(KavoAutoStart::EntryPath(root_));
  return CanWriteBeside(FileFor(root_));
}

bool TKavoRegistry::OpenKey(const QString& key, bool can_create) {
  CloseKey();
  if (!ValidKey(key)) return false;
  // Set before the checks because Writable and IsRun read it. If a later check fails, key_ stays
  // filled but open_ stays false, and the value methods go by open_.
  key_ = key;
  bool exists = KeyExists(key);
  if (!exists && !can_create) return false;
  // Holds for existing keys as well: without write access, OpenKeyReadOnly is the way in.
  if (!Writable()) return false;  // opened for writing
  if (!exists && IsRun() && !QDir().mkpath(AutoStartDirFor(root_))) return false;
  open_ = true;
  read_only_ = false;
  return true;
}

// Skips the write check, so a profile the user may not change can still be read.
bool TKavoRegistry::OpenKeyReadOnly(const QString& key) {
  CloseKey();
  if (!ValidKey(key) || !KeyExists(key)) return false;
  key_ = key;
  open_ = true;
  read_only_ = true;
  return true;
}

void TKavoRegistry::CloseKey() {
  open_ = false;
  read_only_ = false;
  key_.clear();
}

bool TKavoRegistry::ValueExists(const QString& name) const {
  if (!open_ || !ValidValueName(name)) return false;
  if (IsRun()) {
    Entry e = ReadEntry(KavoAutoStart::EntryPath(root_));
    return e.Exists && e.Name.compare(name, Qt::CaseInsensitive) == 0;
  }
  return Ini().KeyExists(key_, name);
}

// An empty result means either a missing value or empty data; ValueExists tells them apart.
QString TKavoRegistry::ReadString(const QString& name) const {
  if (!ValueExists(name)) return QString();
  if (IsRun()) return ReadEntry(KavoAutoStart::EntryPath(root_)).Data;
  // The profile drops the quotes around a value; the store keeps its data as
  // written, so the data is written with a pair of quotes around it.
  return Ini().ReadString(key_, name);
}

QStringList TKavoRegistry::ValueNames() const {
  if (!open_) return {};
  if (IsRun()) {
    Entry e = ReadEntry(KavoAutoStart::EntryPath(root_));
    return e.Exists && !e.Name.isEmpty() ? QStringList{e.Name} : QStringList{};
  }
  return Ini().Keys(key_);
}

bool TKavoRegistry::WriteString(const QString& name, const QString& data) {
  if (!open_ || read_only_ || !ValidValueName(name) || HasLineEnd(data)) return false;
  if (IsRun()) {
    // QSaveFile puts the new entry in place at commit, so a failed write leaves the previous one
    // as it was.
    QSaveFile f(KavoAutoStart::EntryPath(root_));
    if (!f.open(QIODevice::WriteOnly)) return false;
    // The data is stored a second time, unescaped, in X-KAVO-Run, because ReadEntry takes it from
    // there and does not undo the escapes of Exec.
    QString text = "[Desktop Entry]\nType=Application\nName=KAVO\nComment=KAVO client\nExec=" +
                   KavoAutoStart::ExecLine(data) + "\nX-KAVO-Name=" + name + "\nX-KAVO-Run=" + data + "\n";
    f.write(text.toUtf8());
    return f.commit();
  }
  return Ini().WriteString(key_, name, "\"" + data + "\"");
}

bool TKavoRegistry::DeleteValue(const QString& name) {
  if (!open_ || read_only_) return false;
  // For the Run key this also compares the name, so an entry held under another name is not
  // removed with the file below.
  if (!ValueExists(name)) return false;
  if (IsRun()) return QFile::remove(KavoAutoStart::EntryPath(root_));
  return Ini().EraseKey(key_, name);
}
