// The desktop programs' profile file (KAVO.ini and its kind).
//
// Profile rules: section and key names match without regard to case, the
// blanks around a name or a value are not part of it, blanks inside a key
// ("Refresh Rate") are kept, a value in double quotes loses its quotes on
// read. Comments, blank lines, unknown lines and the order of everything are
// kept. Every write goes through to the file at once by writing a temporary
// file beside it and renaming it over the old one, so a reader never sees
// half a file. Before each read or write the file is loaded again when another
// program changed it, so the programs that share it do not undo each other.
#pragma once

#include <QString>
#include <QStringList>
#include <QDateTime>

class TKavoIni {
 public:
  explicit TKavoIni(const QString& file_name);

  const QString& FileName() const { return file_name_; }

  QString ReadString(const QString& section, const QString& key, const QString& def = QString()) const;
  // Decimal, or hexadecimal with "0x" or "$" in front; the default when the
  // value is missing or does not read.
  int ReadInteger(const QString& section, const QString& key, int def) const;
  // 0 is false, any other number true; the default when missing or not a number.
  bool ReadBool(const QString& section, const QString& key, bool def) const;

  // Each answers false (and leaves the file as it was) when the file cannot be
  // written.
  bool WriteString(const QString& section, const QString& key, const QString& value);
  bool WriteInteger(const QString& section, const QString& key, int value);
  bool WriteBool(const QString& section, const QString& key, bool value);
  bool EraseKey(const QString& section, const QString& key);
  bool EraseSection(const QString& section);

  // A run of writes that lands in the file as one replace: inside the scope
  // every write changes only the copy in memory, and the last scope to end
  // writes the file once. Commit() answers whether that write succeeded (true
  // when nothing changed); when it failed the file is as before the scope and
  // the copy in memory is read again from it.
  class Batch {
   public:
    explicit Batch(TKavoIni& ini) : ini_(ini) {
      ini_.Refresh();
      ++ini_.batch_depth_;
    }
    ~Batch() { Commit(); }
    bool Commit();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

   private:
    TKavoIni& ini_;
    bool done_ = false;
    bool result_ = true;
  };
  bool InBatch() const { return batch_depth_ > 0; }

  // A section name the file can hold: not empty, and no line end or ']'.
  static bool ValidSectionName(const QString& section);

  bool SectionExists(const QString& section) const;
  bool KeyExists(const QString& section, const QString& key) const;
  // Names as the file spells them, in file order, each once.
  QStringList Sections() const;
  QStringList Keys(const QString& section) const;

 private:
  struct Line {
    enum Kind { Other, Section, Key } kind = Other;
    QString text;   // the line as in the file (without its end)
    QString name;   // section or key name, trimmed
    QString value;  // key lines: the value, trimmed
  };

  void Refresh() const;
  void Parse(const QByteArray& data) const;
  bool Save(const QList<Line>& lines) const;
  int FindSection(const QString& section) const;                  // header line index or -1
  int SectionEnd(int header) const;                               // first line after the section
  int FindKey(int header, const QString& key) const;             // key line index or -1

  QString file_name_;
  mutable QList<Line> lines_;
  mutable bool crlf_ = false;
  mutable bool final_newline_ = true;
  mutable QDateTime loaded_mtime_;
  mutable qint64 loaded_size_ = -1;
  mutable bool loaded_exists_ = false;
  int batch_depth_ = 0;
  bool batch_dirty_ = false;
};
