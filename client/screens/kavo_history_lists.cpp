// The history pages' shared lists: the item names (request 242) and the
// databases (request 241) behind the history drop-downs, with the locks and
// resets of their controls.

#include "client/screens/kavo_history.h"

#include <QComboBox>
#include <QListWidget>
#include <QSignalBlocker>

#include "client/net/kavo_lib.h"
#include "client/net/kavo_msgctrl.h"
#include "client/net/kavo_wire.h"
#include "server/wire/layouts/wire_layouts.h"

namespace {

QString Text(const QByteArray& r, const WIRE_FIELD& f) { return QString::fromLatin1(r.mid(f.offset, f.width)); }

// A null widget is passed over, so callers can hand in the result of a Control lookup unchecked.
void Enable(QWidget* w, bool on) {
  if (w) w->setEnabled(on);
}

}  // namespace

TKavoHistLists::TKavoHistLists(TKavoMsgCtrl& mc, QObject* parent) : QObject(parent), mc_(mc) {
  setObjectName("KavoHistLists");
}

// The 80 blanks push the codes behind the visible name, so one item text carries both the label
// and its keys. The group number is the untrimmed wire field, which keeps the tail the same width
// for every group.
QString TKavoHistLists::TypeItem(const Rec_Hist_Enum_def& r) {
  return r.group_text + QString(80, ' ') + r.group_nbr_text + r.key_kind;
}

// Same scheme as TypeItem, but the counter number at the end was trimmed on arrival, so the length
// of the tail varies with it.
QString TKavoHistLists::SubTypeItem(const Rec_Hist_Enum_def& r) {
  return r.counter_name + QString(80, ' ') + r.key_needed + r.counter_nbr;
}

// The item ends in a flag and the database number: 'D' for an interval of a day or more, '-'
// otherwise. Seconds of "86400" with number "2" end the item in "D2", "900" ends it in "-2", and
// seconds that don't parse also give '-'.
QString TKavoHistLists::DbItem(const QByteArray& db_nbr, const QByteArray& interval_text,
                               const QByteArray& interval_secs) {
  bool ok = false;
  const qint64 secs = interval_secs.trimmed().toLongLong(&ok);
  const QChar flag = ok && secs >= 86400 ? 'D' : '-';
  return QString::fromLatin1(interval_text).trimmed() + QString(100, ' ') + flag +
         QString::fromLatin1(db_nbr).trimmed();
}

// Cuts the flag and the number off the end, then trims the padding. This counts on a database
// number of one character; an item shorter than two characters gives an empty name.
QString TKavoHistLists::DbName(const QString& item) { return item.left(std::max<qsizetype>(0, item.size() - 2)).trimmed(); }

// Each id variable is a slot for one pending request: the old one is deleted before a new one is
// added, and the caller's id is overwritten. The item and database requests have separate slots.
void TKavoHistLists::Send(QString& id, int code, void (TKavoHistLists::*reply)(const QByteArray&)) {
  mc_.UT_MsgCtrl_Delete(id);
  QObject* out = Control ? Control("Nil_Panel_Out") : nullptr;
  QObject* status = Control ? Control("Nil_Panel_Status") : nullptr;
  id = mc_.UT_MsgCtrl_Add(out, status, false, 0, false, [this, reply](const QByteArray& r) { (this->*reply)(r); });
  // 241 is the message length here, not the request code, which comes in as code; the closing mark
  // goes into the last byte, index 240.
  QByteArray m = UT_Init_Msg(241, code);
  kavo::PutText(m, kavo::kHdrRequestContext, 20, id.toLatin1().left(20));
  m[240] = '<';
  mc_.UT_MsgCtrl_Send_Msg(m);
}

// First link of the loading chain: item names, then databases, then Request_SS_Names. G_Hist_Types
// is left alone here and replaced only when the end of the list arrives.
void TKavoHistLists::Request_Hist_Item_Names() {
  G_Hist_SubTypes.clear();
  G_Rec_Hist_Enum.clear();
  ++ItemRequests;
  Send(Items_Id, 242, &TKavoHistLists::Process_Hist_Items);
}

// Runs once per reply. Counters pile up in G_Rec_Hist_Enum, and the type and subtype lists are
// built from them only at the end of the stream.
void TKavoHistLists::Process_Hist_Items(const QByteArray& reply) {
  using namespace L242;
  const QByteArray r = UT_LoadLocalBuffer(reply, LENGTH);
  // 1. A server without history: no counters, on to the databases.
  if (r[kavo::kHdrErrorIndicator] == '2') {
    Request_Hist_DB_Names();
    return;
  }
  // 2. The end of the list.
  if (r[kavo::kHdrFlagStream] == '2') {
    QStringList types;
    for (const Rec_Hist_Enum_def& c : G_Rec_Hist_Enum) {
      const QString t = TypeItem(c);
      bool known = false;
      // Types are compared without regard to case, so the first spelling received is the one kept.
      for (const QString& x : types) known = known || x.compare(t, Qt::CaseInsensitive) == 0;
      if (!known) types << t;
    }
    types.sort(Qt::CaseInsensitive);
    G_Hist_Types = types;
    for (const Rec_Hist_Enum_def& c : G_Rec_Hist_Enum) {
      if (c.group_nbr < 1) continue;
      // Group numbers start at 1 and index the vector at number - 1. A first counter of group 3
      // grows it to 3 entries, leaving groups 1 and 2 as empty lists until their counters come.
      if (int(G_Hist_SubTypes.size()) < c.group_nbr) G_Hist_SubTypes.resize(size_t(c.group_nbr));
      G_Hist_SubTypes[size_t(c.group_nbr - 1)] << SubTypeItem(c);
    }
    Request_Hist_DB_Names();
    return;
  }
  // 3. One counter.
  Rec_Hist_Enum_def c;
  c.counter_nbr = Text(r, COUNTER_NBR).trimmed();
  bool ok = false;
  c.group_nbr = Text(r, GROUP_NBR).trimmed().toInt(&ok);
  // An unreadable or negative group becomes 0: its type is still listed, but the subtype loop
  // skips it.
  if (!ok || c.group_nbr < 0) c.group_nbr = 0;
  c.group_nbr_text = Text(r, GROUP_NBR);
  c.group_text = Text(r, GROUP_TEXT).trimmed();
  c.key_kind = Text(r, KEY_KIND);
  c.key_needed = Text(r, KEY_NEEDED);
  c.counter_name = Text(r, COUNTER_NAME).trimmed();
  G_Rec_Hist_Enum.push_back(c);
}

void TKavoHistLists::Request_Hist_DB_Names() {
  G_Hist_DB_Names.clear();
  ++DbRequests;
  Send(DBs_Id, 241, &TKavoHistLists::Process_Hist_DBs);
}

// On an error reply the chain still goes on to Request_SS_Names, but the boxes, the buttons and
// the loaded flag stay untouched.
void TKavoHistLists::Process_Hist_DBs(const QByteArray& reply) {
  using namespace L241;
  const QByteArray r = UT_LoadLocalBuffer(reply, LENGTH);
  if (r[kavo::kHdrErrorIndicator] == '2') {
    if (Request_SS_Names) Request_SS_Names();
    return;
  }
  if (r[kavo::kHdrFlagStream] != '2') {
    // Arrival order matters: UT_Set_StartTimeFromDatabase finds a database by its position in this
    // list.
    G_Hist_DB_Names << DbItem(r.mid(DB_NBR.offset, DB_NBR.width), r.mid(DB_INTERVAL_TEXT.offset, DB_INTERVAL_TEXT.width),
                              r.mid(DB_INTERVAL_SECS.offset, DB_INTERVAL_SECS.width));
    return;
  }
  // a, b. The nine lists hold the databases once (a second handshake of the
  // connection fills them again, not twice), the first one chosen.
  const QList<QComboBox*> lists = DbLists ? DbLists() : QList<QComboBox*>();
  for (QComboBox* box : lists) {
    if (!box) continue;
    // Clearing and filling would otherwise emit index changes, and handlers would read an empty or
    // half-filled box.
    QSignalBlocker block(box);
    box->clear();
    box->addItems(G_Hist_DB_Names);
  }
  for (QComboBox* box : lists)
    if (box && box->count() > 0) box->setCurrentIndex(0);
  // c.
  if (Request_SS_Names) Request_SS_Names();
  // d.
  if (Control)
    for (const char* n : {"H1_Button_Config", "HD_Button_Config", "HC_Button_Config", "HP_Button_Config",
                          "HOC_Button_Config", "HON_Button_Config", "HS_Button_Config", "HE_GroupBox_1st",
                          "HE_GroupBox_2nd", "HE_GroupBox_3rd"})
      Enable(Control(n), true);
  // e, f.
  SetLoaded(true);
  // Runs last, when the boxes are filled and the loaded flag is already set.
  if (Run_Script) Run_Script();
}

// The digit is a 1-based position in G_Hist_DB_Names, and a character that is no digit counts as
// 1. For '2' the item at index 1 is read; with 'D' as its last but one character, a start of 14:20
// moves to 00:00 of the same day. Without any databases the current time is returned.
QDateTime TKavoHistLists::UT_Set_StartTimeFromDatabase(QChar db, const QDateTime& start) const {
  if (G_Hist_DB_Names.isEmpty()) return QDateTime::currentDateTime();
  const int n = db.isDigit() ? db.digitValue() : 1;
  // A number that names no database keeps the start as it is.
  if (n < 1 || n > G_Hist_DB_Names.size()) return start;
  const QString& item = G_Hist_DB_Names[n - 1];
  if (item.size() >= 2 && item[item.size() - 2] == 'D') return QDateTime(start.date(), QTime(0, 0));
  return start;
}

void TKavoHistLists::UT_Hist_LockControl(bool lock) {
  if (!Control) return;
  for (const char* n : {"H1_RzButton_Request", "H1_Button_StartNow", "H1_DateTimePicker_Date", "H1_DateTimePicker_Time",
                        "H1_CheckBox_Stop", "H1_Button_StopNow", "H1_DateTimePicker_StopDate",
                        "H1_DateTimePicker_StopTime"})
    Enable(Control(n), !lock);
  auto* stop = qobject_cast<QCheckBox*>(Control("H1_CheckBox_Stop"));
  // Has to follow the loop above, which enables the stop controls along with the rest: they stay
  // on only while the stop box is checked.
  if (!lock && !(stop && stop->isChecked()))
    for (const char* n : {"H1_Button_StopNow", "H1_DateTimePicker_StopDate", "H1_DateTimePicker_StopTime"})
      Enable(Control(n), false);
  Enable(Control("H1_RzComboBox_db"), !lock);
  Enable(Control("H1_Button_AllCpu"), !lock);
  for (int e = 0; e < 16; ++e) {
    // The row controls carry a two-digit suffix, "00" to "15".
    const QString nn = QString("%1").arg(e, 2, 10, QChar('0'));
    for (const char* n : {"H1_RzComboBox_IDData", "H1_CheckBox_UseData", "H1_RzListBox_Type", "H1_RzListBox_SubType",
                          "H1_RadioButton_AsisData", "H1_RadioButton_Multi", "H1_RzComboBox_Multiplier"})
      Enable(Control(n + nn), !lock);
  }
}

void TKavoHistLists::Init_G_Rec_Hist_Page() {
  const qint64 now = TandemNow ? TandemNow() : QDateTime::currentMSecsSinceEpoch();
  Ctrl_H1 = Ctrl_H1_def{};
  // All four times start from one reading of the clock, so they are equal after a reset.
  Ctrl_H1.First_Time = Ctrl_H1.Last_Time = Ctrl_H1.Hist_Start = Ctrl_H1.Stop_Time = now;
  HD_Hist_DB = {'1', '1'};
}

// The flag is set before the hook runs, so a listener that reads it sees the new value.
void TKavoHistLists::SetLoaded(bool on) {
  G_Hist_Lists_Loaded = on;
  if (LoadedChanged) LoadedChanged(on);
}

// The pending requests are deleted before the lists are cleared, so that a late reply does not
// start filling them again.
void TKavoHistLists::Reset() {
  SetLoaded(false);
  Init_G_Rec_Hist_Page();
  mc_.UT_MsgCtrl_Delete(Items_Id);
  mc_.UT_MsgCtrl_Delete(DBs_Id);
  G_Rec_Hist_Enum.clear();
  G_Hist_SubTypes.clear();
  G_Hist_DB_Names.clear();
  G_Hist_Types.clear();
  if (DbLists)
    for (QComboBox* box : DbLists())
      if (box) {
        QSignalBlocker block(box);
        box->clear();
      }
  if (Control) Enable(Control("H1_Button_Config"), false);
}
