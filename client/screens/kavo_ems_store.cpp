// The EMS message store and the text filters of the EMS and LogFile screens,
// without widgets.
#include "client/screens/kavo_ems_store.h"

#include <QMap>
#include <QRegularExpression>

#include <algorithm>

#include "client/net/kavo_lib.h"
#include "client/net/kavo_msgctrl.h"
#include "client/net/kavo_reply_fields.h"
#include "client/platform/kavo_ini.h"
#include "server/wire/layouts/wire_layouts.h"

namespace {
// Latin-1 turns each byte into one character, so offsets and widths in bytes hold for the text as
// well.
QString Chars(const QByteArray& r, int off, int width) { return QString::fromLatin1(r.mid(off, width)); }
QString RightTrimmed(QString s) {
  while (s.endsWith(' ')) s.chop(1);
  return s;
}
}  // namespace

// ------------------------------------------------------------ the ring

void TKavoEmsRing::Resize(int capacity) {
  // At least one slot is kept because UT_EMS_Physical_Index_Get divides by the size.
  ring_ = QVector<Rec_EMS_def>(std::max(1, capacity));
  count_ = 0;
  pos_ = 0;
}

// pos_ is the slot to be written next. With 3 slots, four inserts return 0, 1, 2 and 0: the fourth
// replaces the oldest message and the count stays at 3.
int TKavoEmsRing::UT_EMS_Physical_Index_Insert() {
  const int r = pos_;
  if (++pos_ > Rec_Max() - 1) pos_ = 0;
  if (count_ < Rec_Max()) ++count_;
  return r;
}

// Counts back from the next write slot. With 5 slots and pos_ at 2, n = 1 gives 1, and n = 3 gives
// -1, which becomes 4. The addition is needed because % keeps the sign of a negative number. n is
// not checked against the count.
int TKavoEmsRing::UT_EMS_Physical_Index_Get(int n) const {
  int i = (pos_ - n) % Rec_Max();
  if (i < 0) i += Rec_Max();
  return i;
}

// ------------------------------------------------------------ EMS events

Rec_EMS_def KavoDecodeEmsEvent(const QByteArray& block) {
  namespace f = L380;
  // The buffer has the full length even for a short block, so the fixed offsets below stay inside
  // it.
  const QByteArray r = UT_LoadLocalBuffer(block, f::LENGTH);
  Rec_EMS_def e;
  const char kind = r[f::KIND.offset];
  // Kinds other than '2' and '3' get the neutral button colour.
  e.Color = kind == '2' ? kEmsYellow : kind == '3' ? kEmsRed : kEmsBtnFace;
  e.DateTime = Chars(r, f::DATE.offset, f::DATE.width) + " " + Chars(r, f::TIME.offset, f::TIME.width);
  e.Process = kavo::reply::Txt(r, f::SYSTEM) + "." + Chars(r, f::PROCESS.offset, f::PROCESS.width);
  e.SystemId = kavo::reply::Txt(r, f::SUBSYSTEM);
  e.MsgNbr = LB_TrimZero(r.mid(f::EVENT_NUMBER.offset, f::EVENT_NUMBER.width), f::EVENT_NUMBER.width);
  e.Text = RightTrimmed(Chars(r, f::TEXT.offset, f::TEXT.width));
  return e;
}

// Date and number are searched as stored because digits have no upper case. An empty item would
// match every message; Passes skips blank items before it asks.
bool UT_Passed_Filter_Check_EMS(const Rec_EMS_def& r, const QString& item) {
  const QString i = item.toUpper();
  return r.DateTime.contains(i) || r.Process.toUpper().contains(i) || r.SystemId.toUpper().contains(i) ||
         r.MsgNbr.contains(i) || r.Text.toUpper().contains(i);
}

bool UT_Passed_Filter_EMS(const TKavoTextFilter& f, const Rec_EMS_def& r) {
  return f.Passes([&r](const QString& i) { return UT_Passed_Filter_Check_EMS(r, i); });
}

// ------------------------------------------------------------ alarm log records

QString KavoLogRecordStamp(const QByteArray& block) {
  return Chars(UT_LoadLocalBuffer(block, L409::LENGTH), L409::MESSAGE_TIME.offset, L409::MESSAGE_TIME.width);
}

Rec_LF_def KavoDecodeLogRecord(const QByteArray& block) {
  using namespace L409;
  const QByteArray r = UT_LoadLocalBuffer(block, LENGTH);
  const auto text = [&r](const WIRE_FIELD& f) { return Chars(r, f.offset, f.width); };
  // A time to the second (the stamp's first 14 digits), empty when blank.
  const auto stamp14 = [&text](const WIRE_FIELD& f) {
    // Only the first character is tested: a field that begins with a blank counts as having no
    // time.
    const QString s = text(f);
    return s.startsWith(' ') ? QString() : s.left(14);
  };
  Rec_LF_def l;
  l.alarm_msg_datetime = stamp14(MESSAGE_TIME);
  l.sequence_number = text(SEQUENCE);
  // Needs both fields above. With a blank time the key is the sequence number alone.
  l.record_key = l.alarm_msg_datetime + l.sequence_number;
  l.alarm_datetime = stamp14(ALARM_TIME);
  l.objname_alarm = text(OBJNAME_ALARM);
  l.on_screen_appearance = text(ON_SCREEN_APPEARANCE);
  l.data_area = text(DATA_AREA);
  return l;
}

bool UT_Passed_Filter_Check_LF(const Rec_LF_def& r, const QString& item) {
  const QString i = item.toUpper();
  return r.objname_alarm.contains(i) || r.data_area.toUpper().contains(i);
}

bool UT_Passed_Filter_LF(const TKavoTextFilter& f, const Rec_LF_def& r) {
  return f.Passes([&r](const QString& i) { return UT_Passed_Filter_Check_LF(r, i); });
}

// ------------------------------------------------------------ line breaking

QString KavoEmsBreakText(const QString& text, int width, bool single) {
  if (single || width > 20) return LB_Break_String(text, width, single);
  // A column too narrow for a search among the last 20 characters: hard cuts.
  const int w = std::max(1, width);
  QString t = text, out;
  // The last piece stays outside the loop, so 10 characters at width 5 give two lines and no
  // trailing break.
  while (t.size() > w) {
    out += t.left(w) + "\r\n";
    t = t.mid(w);
  }
  return out + t;
}

// ------------------------------------------------------------ saved filters

bool KavoFilterNameOk(const QString& name) {
  const QString n = name.trimmed();
  return !n.isEmpty() && !n.startsWith('[') && !n.contains(']') && !n.contains('=') && !n.contains(';') &&
         !n.contains('\n') && !n.contains('\r');
}

bool KavoSaveFilter(TKavoIni& ini, const QString& prefix, const QString& name, const TKavoFilterLines& lines,
                    TKavoFilterKeys keys) {
  if (!KavoFilterNameOk(name)) return false;
  // Names that differ only in case or outer blanks share one section, so saving one replaces the
  // other.
  const QString section = prefix + name.trimmed().toUpper();
  TKavoIni::Batch batch(ini);
  // Without the erase, a filter saved with fewer lines would keep the extra keys of the older one.
  ini.EraseSection(section);
  auto put = [&](const QStringList& memo, const QString& letter) {
    int n = 0;
    for (int i = 0; i < memo.size(); ++i) {
      const QString t = memo[i].trimmed();
      // For the lines "a", blank, "b", ByLine writes I1 and I3, while Consecutive writes I1 and
      // I2.
      if (keys == TKavoFilterKeys::ByLine) n = i + 1;
      if (t.isEmpty()) continue;
      if (keys == TKavoFilterKeys::Consecutive) ++n;
      ini.WriteString(section, letter + QString::number(n), t);
    }
  };
  put(lines.Include, "I");
  put(lines.IncludeAll, "A");
  put(lines.Exclude, "E");
  return batch.Commit();
}

TKavoFilterLines KavoLoadFilter(const TKavoIni& ini, const QString& section) {
  // Nine digits at most, so the number fits an int.
  static const QRegularExpression key("^([IAE])([0-9]{1,9})$", QRegularExpression::CaseInsensitiveOption);
  // The maps sort by number, so I10 comes after I2. I1 and I01 are the same number, and the later
  // one read wins.
  QMap<int, QString> by[3];
  for (const QString& k : ini.Keys(section)) {
    const auto m = key.match(k.trimmed());
    if (!m.hasMatch()) continue;
    const QString v = ini.ReadString(section, k, "").trimmed();
    if (v.isEmpty()) continue;
    // The position in "IAE" picks the map; the pattern lets no other letter through.
    const int which = QString("IAE").indexOf(m.captured(1).toUpper());
    by[which].insert(m.captured(2).toInt(), v);
  }
  TKavoFilterLines out;
  out.Include = by[0].values();
  out.IncludeAll = by[1].values();
  out.Exclude = by[2].values();
  return out;
}

QStringList KavoFilterNames(const TKavoIni& ini, const QString& prefix) {
  QStringList out;
  // A section named exactly like the prefix has no filter name left and is passed over.
  for (const QString& s : ini.Sections())
    if (s.startsWith(prefix, Qt::CaseInsensitive) && s.size() > prefix.size()) out << s.mid(prefix.size(), 100);
  return out;
}
