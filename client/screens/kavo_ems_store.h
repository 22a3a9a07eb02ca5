// The EMS message store and the text filters of the EMS and LogFile screens,
// without widgets: the ring of the newest events (fixed capacity, newest
// first by logical position), the time window of the EMS request, the filter
// of three lists (include if any, include if all, exclude), the alarm log's
// record and its filter check, the line breaking of long texts, and the
// filters kept by name in KAVO.ini.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QtGlobal>

class TKavoIni;

// One stored EMS message.
struct Rec_EMS_def {
  quint32 Color = 0;   // $00BBGGRR: the message type as a colour
  QString DateTime;    // 10-character date, a blank, 8-character time
  QString Process;     // system "." process
  QString SystemId;    // trimmed, at most 26 characters
  QString MsgNbr;      // event number without leading zeros
  QString Text;        // at most 640 characters, trailing blanks removed
};

// Colours of the message types ($00BBGGRR).
constexpr quint32 kEmsYellow = 0x0000FFFF;
constexpr quint32 kEmsRed = 0x000000FF;
constexpr quint32 kEmsBtnFace = 0x00F0F0F0;

// Decodes one 380 reply block (at most 960 bytes read, the rest taken as
// blanks) into a message.
Rec_EMS_def KavoDecodeEmsEvent(const QByteArray& block);

class TKavoEmsRing {
 public:
  explicit TKavoEmsRing(int capacity = 500) { Resize(capacity); }

  // Sizes the ring to capacity slots (at least 1) and empties it: the count
  // and the write position both go to 0, so no slot beyond the new capacity
  // is ever written.
  void Resize(int capacity);
  // Empties the ring; its capacity stays.
  void Clear() {
    count_ = 0;
    pos_ = 0;
  }

  // The slot the caller writes the new message into; the ring advances.
  int UT_EMS_Physical_Index_Insert();
  // The slot of the n-th newest message (1 the newest .. Rec_Count()).
  int UT_EMS_Physical_Index_Get(int n) const;

  Rec_EMS_def& Slot(int i) { return ring_[i]; }
  const Rec_EMS_def& Slot(int i) const { return ring_[i]; }
  // The message at logical position n (1 the newest).
  const Rec_EMS_def& At(int n) const { return ring_[UT_EMS_Physical_Index_Get(n)]; }
  // Stores a message as the newest.
  void Insert(const Rec_EMS_def& r) { ring_[UT_EMS_Physical_Index_Insert()] = r; }

  int Rec_Count() const { return count_; }
  int Rec_Max() const { return int(ring_.size()); }
  int Rec_Pos() const { return pos_; }

  // The window of the EMS request (milliseconds since the epoch; Stop_Time 0: none).
  double Start_Time = 0;
  double Stop_Time = 0;

 private:
  QVector<Rec_EMS_def> ring_;
  int count_ = 0;
  int pos_ = 0;
};

// A filter: a name (empty: no filter) and three lists of items.
struct TKavoTextFilter {
  QString Name;
  QStringList Any, All, Exclude;

  void ClearLists() {
    Any.clear();
    All.clear();
    Exclude.clear();
  }
  // Whether a record passes, given whether an upper-cased item is present in
  // it. Blank items are ignored; a list of blank items only counts as empty.
  template <class Present>
  bool Passes(Present present) const {
    if (Name.isEmpty()) return true;
    bool any_item = false, any_hit = false;
    for (const QString& i : All)
      if (!i.trimmed().isEmpty() && !present(i.toUpper())) return false;
    for (const QString& i : Any) {
      if (i.trimmed().isEmpty()) continue;
      any_item = true;
      if (present(i.toUpper())) {
        any_hit = true;
        break;
      }
    }
    if (any_item && !any_hit) return false;
    for (const QString& i : Exclude)
      if (!i.trimmed().isEmpty() && present(i.toUpper())) return false;
    return true;
  }
};

// The item, upper-cased, occurs in the date and time or the message number as
// stored, or in the upper-cased process, system id or text.
bool UT_Passed_Filter_Check_EMS(const Rec_EMS_def& r, const QString& item);
bool UT_Passed_Filter_EMS(const TKavoTextFilter& f, const Rec_EMS_def& r);

// One alarm log record in memory (the dataset's fields, all strings).
struct Rec_LF_def {
  QString record_key;            // 14-digit message time and the 5-character sequence number
  QString on_screen_appearance;  // '1', '2' or '3'
  QString alarm_msg_datetime;    // 14 digits
  QString sequence_number;
  QString alarm_datetime;        // 14 digits
  QString objname_alarm;         // untrimmed
  QString data_area;             // untrimmed
};

// Decodes one 409 reply block (copied into 1324 bytes, cut or blank-filled).
Rec_LF_def KavoDecodeLogRecord(const QByteArray& block);
// The 20-digit stamp of the message time at [201..220] of a 409 block.
QString KavoLogRecordStamp(const QByteArray& block);

// The item (upper-cased) occurs in the alarm name as stored or in the
// upper-cased text.
bool UT_Passed_Filter_Check_LF(const Rec_LF_def& r, const QString& item);
bool UT_Passed_Filter_LF(const TKavoTextFilter& f, const Rec_LF_def& r);

// A text broken into lines of at most width characters joined by CR LF, at a
// blank, comma, period or hyphen among the last 20 characters of a line; with
// no such character there (and for any width of 20 or less) the line is cut
// at the width. single: the text on one line, trailing blanks removed.
QString KavoEmsBreakText(const QString& text, int width, bool single);

// ---------------------------------------------------------- saved filters

// The memo lines of a filter being defined or loaded.
struct TKavoFilterLines {
  QStringList Include, IncludeAll, Exclude;
  bool operator==(const TKavoFilterLines&) const = default;
};

// A filter name that can become part of a KAVO.ini section name: not blank,
// and no "]", "=", ";", line break or leading "[".
bool KavoFilterNameOk(const QString& name);

// Key numbering of a saved filter: by the line's place in its memo (blank
// lines leave gaps) or consecutive over the non-blank lines.
enum class TKavoFilterKeys { ByLine, Consecutive };

// Writes section prefix + name (the name upper-cased and trimmed) in one
// replace of the file, the old section erased first; false, with the file
// unchanged, when the name is refused or the file cannot be written.
bool KavoSaveFilter(TKavoIni& ini, const QString& prefix, const QString& name, const TKavoFilterLines& lines,
                    TKavoFilterKeys keys);
// Every "I", "A" and "E" key of the section with a number, in number order;
// blank values are passed over.
TKavoFilterLines KavoLoadFilter(const TKavoIni& ini, const QString& section);
// The names of the sections that begin with prefix (the rest, at most 100
// characters), in file order.
QStringList KavoFilterNames(const TKavoIni& ini, const QString& prefix);
