// The desktop programs' profile file (KAVO.ini and its kind).
#include "client/platform/kavo_ini.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

// Keeps an INI file as a list of lines, each holding its text beside the name and value parsed
// from it, so that comments and order survive a write. Public reads and writes start with Refresh,
// which loads the file when its stamp has changed, then look for a header and for a key in that
// header's range. Writers edit a copy of the list and hand it to Save, which replaces the file and
// only then adopts the copy. While a Batch is open, Refresh does nothing and Save stores in
// memory; the outermost Commit writes the result.
TKavoIni::TKavoIni(const QString& file_name) : file_name_(file_name) { Refresh(); }

void TKavoIni::Refresh() const {
  if (batch_depth_ > 0) return;  // the copy in memory is ahead of the file
  QFileInfo fi(file_name_);
  bool exists = fi.exists();
  // The -1 that loaded_size_ starts with fails this test, so the first call loads even when the
  // file is missing. Later calls load only when existence, time or size differ.
  if (exists == loaded_exists_ && loaded_size_ >= 0 && (!exists || (fi.lastModified() == loaded_mtime_ && fi.size() == loaded_size_)))
    return;
  QByteArray data;
  if (exists) {
    QFile f(file_name_);
    if (f.open(QIODevice::ReadOnly)) data = f.readAll();
  }
  Parse(data);
  loaded_exists_ = exists;
  loaded_mtime_ = exists ? fi.lastModified() : QDateTime();
  loaded_size_ = exists ? fi.size() : 0;
}

void TKavoIni::Parse(const QByteArray& data) const {
  lines_.clear();
  // One CRLF anywhere in the file makes Save end its lines with CRLF.
  crlf_ = data.contains("\r\n");
  final_newline_ = data.isEmpty() || data.endsWith('\n');
  QString text = QString::fromUtf8(data);
  QStringList raw = text.split('\n');
  // A text that ends in a line end splits into one empty piece too many: "a\nb\n" gives "a", "b"
  // and "". Save puts that last end back from final_newline_.
  if (!raw.isEmpty() && raw.last().isEmpty()) raw.removeLast();
  for (QString s : raw) {
    if (s.endsWith('\r')) s.chop(1);
    Line l;
    l.text = s;
    QString t = s.trimmed();
    if (t.startsWith('[')) {
      int close = t.indexOf(']');
      // A '[' line without a ']' stays Other, so the keys below it still belong to the section
      // above.
      if (close > 0) {
        l.kind = Line::Section;
        l.name = t.mid(1, close - 1).trimmed();
      }
    } else if (!t.isEmpty() && t[0] != ';' && t[0] != '#') {
      // The first '=' divides the line: "a=b=c" has the name "a" and the value "b=c". A line that
      // begins with '=' stays Other.
      int eq = t.indexOf('=');
      if (eq > 0) {
        l.kind = Line::Key;
        l.name = t.left(eq).trimmed();
        l.value = t.mid(eq + 1).trimmed();
      }
    }
    lines_.append(l);
  }
}

bool TKavoIni::Save(const QList<Line>& lines) const {
  if (batch_depth_ > 0) {
    lines_ = lines;
    const_cast<TKavoIni*>(this)->batch_dirty_ = true;
    return true;
  }
  QByteArray out;
  const char* eol = crlf_ ? "\r\n" : "\n";
  for (int i = 0; i < lines.size(); ++i) {
    out += lines[i].text.toUtf8();
    if (i + 1 < lines.size() || final_newline_) out += eol;
  }
  QSaveFile f(file_name_);
  if (!f.open(QIODevice::WriteOnly)) return false;
  // Every byte must be in the new file before it takes the old one's place:
  // a short write (a full disk, a file-size limit) leaves the old file.
  if (f.write(out) != out.size() || !f.flush() || f.size() != out.size()) {
    f.cancelWriting();
    return false;
  }
  if (!f.commit()) return false;
  // Adopted only after the rename, so a failed write leaves the list as it was. The new stamp
  // keeps the next Refresh from loading what was just written.
  lines_ = lines;
  QFileInfo fi(file_name_);
  loaded_exists_ = true;
  loaded_mtime_ = fi.lastModified();
  loaded_size_ = fi.size();
  return true;
}

bool TKavoIni::Batch::Commit() {
  // A second call, such as the destructor's after an explicit Commit, must not lower the depth
  // again; it repeats the first answer.
  if (done_) return result_;
  done_ = true;
  // The depth drops before Save is called, since Save only stores in memory while it is above 0.
  // An inner scope answers true without writing, and the outermost one learns the real result.
  if (--ini_.batch_depth_ > 0) return result_ = true;
  if (!ini_.batch_dirty_) return result_ = true;
  ini_.batch_dirty_ = false;
  QList<Line> lines = ini_.lines_;
  result_ = ini_.Save(lines);
  if (!result_) {
    ini_.loaded_size_ = -1;  // read the file again
    ini_.Refresh();
  }
  return result_;
}

bool TKavoIni::ValidSectionName(const QString& section) {
  QString s = section.trimmed();
  return !s.isEmpty() && !s.contains('\n') && !s.contains('\r') && !s.contains(']');
}

// The first header of that name wins when the file repeats a section.
int TKavoIni::FindSection(const QString& section) const {
  QString s = section.trimmed();
  for (int i = 0; i < lines_.size(); ++i)
    if (lines_[i].kind == Line::Section && lines_[i].name.compare(s, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

// Gives lines_.size() for the last section, so the result is a bound and may not be an index.
int TKavoIni::SectionEnd(int header) const {
  int i = header + 1;
  while (i < lines_.size() && lines_[i].kind != Line::Section) ++i;
  return i;
}

int TKavoIni::FindKey(int header, const QString& key) const {
  if (header < 0) return -1;
  QString k = key.trimmed();
  int end = SectionEnd(header);
  for (int i = header + 1; i < end; ++i)
    if (lines_[i].kind == Line::Key && lines_[i].name.compare(k, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

QString TKavoIni::ReadString(const QString& section, const QString& key, const QString& def) const {
  Refresh();
  int k = FindKey(FindSection(section), key);
  if (k < 0) return def;
  QString v = lines_[k].value;
  // The value was trimmed before its quotes go, so blanks inside them survive: "' a '" reads as "
  // a ". The size test keeps a lone quote mark from counting as both ends.
  if (v.size() >= 2 && ((v.startsWith('"') && v.endsWith('"')) || (v.startsWith('\'') && v.endsWith('\''))))
    v = v.mid(1, v.size() - 2);
  return v;
}

int TKavoIni::ReadInteger(const QString& section, const QString& key, int def) const {
  // Read with an empty default, so a missing key and an empty value both end in def. "$1F" and
  // "0x1F" give 31; "12px" or a number too large for int gives def.
  QString v = ReadString(section, key).trimmed();
  if (v.isEmpty()) return def;
  bool ok = false;
  int n;
  if (v.startsWith("0x", Qt::CaseInsensitive))
    n = v.mid(2).toInt(&ok, 16);
  else if (v.startsWith('$'))
    n = v.mid(1).toInt(&ok, 16);
  else
    n = v.toInt(&ok, 10);
  return ok ? n : def;
}

bool TKavoIni::ReadBool(const QString& section, const QString& key, bool def) const {
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

bool TKavoIni::WriteString(const QString& section, const QString& key, const QString& value) {
  Refresh();
  QString s = section.trimmed(), k = key.trimmed(), v = value.trimmed();
  // Refuses what Parse would read back differently: a '=' would cut the key short, a leading '['
  // would make the line a header, and a line end would split it in two.
  if (!ValidSectionName(s) || k.isEmpty() || k.contains('\n') || k.contains('\r') || k.contains('=') ||
      k.startsWith('[') || v.contains('\n') || v.contains('\r'))
    return false;
  QList<Line> lines = lines_;
  Line kl;
  kl.kind = Line::Key;
  kl.value = v;
  int h = FindSection(s);
  if (h < 0) {
    // Sets a new section off with a blank line, unless the file is empty or already ends in one.
    if (!lines.isEmpty() && !lines.last().text.trimmed().isEmpty()) lines.append(Line{});
    Line sl;
    sl.kind = Line::Section;
    sl.name = s;
    sl.text = "[" + s + "]";
    lines.append(sl);
    kl.name = k;
    kl.text = k + "=" + v;
    lines.append(kl);
    return Save(lines);
  }
  int at = FindKey(h, k);
  if (at >= 0) {
    kl.name = lines[at].name;  // keeps the file's spelling of the key
    // The line is built anew, so blanks around the old '=' go: "Rate = 5" becomes "Rate=7".
    kl.text = kl.name + "=" + v;
    lines[at] = kl;
    return Save(lines);
  }
  // New key: after the section's last line that is not blank.
  int end = SectionEnd(h);
  // With the header at 3, a key at 4, a blank at 5 and the next header at 6, pos goes from 6 to 5,
  // and the blank still parts the sections.
  int pos = end;
  while (pos > h + 1 && lines[pos - 1].text.trimmed().isEmpty()) --pos;
  kl.name = k;
  kl.text = k + "=" + v;
  lines.insert(pos, kl);
  return Save(lines);
}

bool TKavoIni::WriteInteger(const QString& section, const QString& key, int value) {
  return WriteString(section, key, QString::number(value));
}

bool TKavoIni::WriteBool(const QString& section, const QString& key, bool value) {
  return WriteString(section, key, value ? "1" : "0");
}

bool TKavoIni::EraseKey(const QString& section, const QString& key) {
  Refresh();
  int at = FindKey(FindSection(section), key);
  // Nothing to erase counts as success and does not touch the file.
  if (at < 0) return true;
  QList<Line> lines = lines_;
  lines.removeAt(at);
  return Save(lines);
}

bool TKavoIni::EraseSection(const QString& section) {
  Refresh();
  int h = FindSection(section);
  if (h < 0) return true;
  QList<Line> lines = lines_;
  int end = SectionEnd(h);
  // Takes everything up to the next header, including comments and blank lines that stand just
  // above it.
  lines.erase(lines.begin() + h, lines.begin() + end);
  return Save(lines);
}

bool TKavoIni::SectionExists(const QString& section) const {
  Refresh();
  return FindSection(section) >= 0;
}

bool TKavoIni::KeyExists(const QString& section, const QString& key) const {
  Refresh();
  return FindKey(FindSection(section), key) >= 0;
}

QStringList TKavoIni::Sections() const {
  Refresh();
  QStringList out;
  for (const Line& l : lines_)
    if (l.kind == Line::Section && !out.contains(l.name, Qt::CaseInsensitive)) out << l.name;
  return out;
}

QStringList TKavoIni::Keys(const QString& section) const {
  Refresh();
  QStringList out;
  int h = FindSection(section);
  if (h < 0) return out;
  int end = SectionEnd(h);
  for (int i = h + 1; i < end; ++i)
    if (lines_[i].kind == Line::Key && !out.contains(lines_[i].name, Qt::CaseInsensitive)) out << lines_[i].name;
  return out;
}
