// The Expand summary replies as the client reads them.
#include "client/net/kavo_expand_replies.h"

#include "client/net/kavo_reply_fields.h"
#include "client/net/kavo_wire.h"
#include "server/wire/layouts/wire_layouts.h"

namespace {

using namespace kavo::reply;

// The block taken into a record of the layout's length with its frame
// read; a block without data reads as a blank record past the frame.
QByteArray Frame(const QByteArray& reply, const WIRE_LAYOUT& l, const WIRE_FIELD& action, const WIRE_FIELD& item_number,
                 TKavoExpandItem* item) {
  bool ending = false;
  QByteArray r = Record(reply, l, &ending);
  item->Action = Char(r, action);
  item->Item = Num(r, item_number);
  // The action and the item number form the frame. Everything behind the item number counts as
  // data, so both frame fields have to stand ahead of the fields that must be blanked.
  const int data = item_number.offset + item_number.width;
  if (!item->HasData() && data < r.size()) r.replace(data, r.size() - data, QByteArray(r.size() - data, ' '));
  return r;
}

}  // namespace

TKavoExpandNode KavoDecode340(const QByteArray& reply) {
  using namespace L340;
  TKavoExpandNode n;
  // Frame fills Action and Item through the base class. The fields have to be read from r and not
  // from reply: only r has the layout's full length and blanked data. An action of '1' thus gives
  // SystemNumber -1, an empty name and TypeRead false.
  const QByteArray r = Frame(reply, LAYOUT, ACTION, ITEM, &n);
  n.SystemNumber = Num(r, SYSTEM_NUMBER);
  n.SystemName = Txt(r, SYSTEM_NAME);
  n.SystemTypeCode = Char(r, SYSTEM_TYPE_CODE);
  n.SystemType = Txt(r, SYSTEM_TYPE);
  n.TypeRead = Flag(r, TYPE_READ);
  return n;
}

TKavoExpandPathSummary KavoDecode341(const QByteArray& reply) {
  using namespace L341;
  TKavoExpandPathSummary p;
  const QByteArray r = Frame(reply, LAYOUT, ACTION, ITEM, &p);
  p.PathName = Txt(r, PATH_NAME);
  p.NextSystem = Num(r, NEXT_SYSTEM);
  p.LocalSystem = Num(r, LOCAL_SYSTEM);
  p.StateCode = Char(r, STATE_CODE);
  p.State = Txt(r, STATE);
  p.Lines = Num(r, LINES);
  p.LinesDown = Num(r, LINES_DOWN);
  p.LinesConnecting = Num(r, LINES_CONNECTING);
  return p;
}

TKavoExpandOverview KavoDecode346(const QByteArray& reply) {
  using namespace L346;
  TKavoExpandOverview o;
  const QByteArray r = Frame(reply, LAYOUT, ACTION, ITEM, &o);
  o.PassOk = Flag(r, PASS_OK);
  o.ZexpRunning = Flag(r, ZEXP_RUNNING);
  o.NcpRunning = Flag(r, NCP_RUNNING);
  o.LocalSystem = Num(r, LOCAL_SYSTEM);
  o.LocalName = Txt(r, LOCAL_NAME);
  o.Paths = Num(r, PATHS);
  o.PathsDown = Num(r, PATHS_DOWN);
  o.PathsDegraded = Num(r, PATHS_DEGRADED);
  o.Lines = Num(r, LINES);
  o.LinesDown = Num(r, LINES_DOWN);
  o.LinesDegraded = Num(r, LINES_DEGRADED);
  o.NetworkName = Txt(r, NETWORK_NAME);
  o.ErrorText = Txt(r, ERROR_TEXT);
  return o;
}

TKavoExpandLineSummary KavoDecode348(const QByteArray& reply) {
  using namespace L348;
  TKavoExpandLineSummary l;
  const QByteArray r = Frame(reply, LAYOUT, ACTION, ITEM, &l);
  l.LineName = Txt(r, LINE_NAME);
  l.PathName = Txt(r, PATH_NAME);
  l.StateCode = Char(r, STATE_CODE);
  l.State = Txt(r, STATE);
  return l;
}

const WIRE_LAYOUT* KavoExpandDetailLayout(int reply_code) {
  static const WIRE_LAYOUT* const layouts[] = {
      &L342::LAYOUT, &L343::LAYOUT, &L344::LAYOUT, &L345::LAYOUT, &L347::LAYOUT, &L349::LAYOUT,
      &L350::LAYOUT, &L351::LAYOUT, &L352::LAYOUT, &L353::LAYOUT, &L354::LAYOUT, &L356::LAYOUT,
      &L357::LAYOUT, &L358::LAYOUT, &L359::LAYOUT, &L360::LAYOUT, &L361::LAYOUT};
  // 362 is matched ahead of the table. The codes 340, 341, 346 and 348 are in neither place and
  // give nullptr, as they have decoders of their own; a new detail reply has to be added to the
  // table to be decoded with fields.
  if (reply_code == 362) return &L362::LAYOUT;  // answers 356 to 360
  for (const WIRE_LAYOUT* l : layouts)
    if (l->code == reply_code) return l;
  return nullptr;
}

TKavoExpandDetail KavoDecodeExpandDetail(const QByteArray& reply) {
  TKavoExpandDetail d;
  // A code that cannot be read becomes 0, which takes the branch without a layout below.
  d.ReplyCode = static_cast<int>(kavo::NumFieldOr(reply, kavo::kHdrSubMsgNbr, 6, 0));
  d.Layout = KavoExpandDetailLayout(d.ReplyCode);
  if (!d.Layout) {
    // Without a layout there is no record of known length, so the offset is checked against the
    // raw block. A block too short for it gets a blank action, for which HasData() and Removed()
    // are both false.
    d.Action = reply.size() > L340::ACTION.offset ? QChar(reply[L340::ACTION.offset]) : QChar(' ');
    d.Item = kavo::NumFieldOr(reply, L340::ITEM.offset, L340::ITEM.width, -1);
    return d;
  }
  // The frame fields of 340 serve for each detail layout, so a layout added to the table must keep
  // its action and item number at the same offsets and widths.
  const QByteArray r = Frame(reply, *d.Layout, L340::ACTION, L340::ITEM, &d);
  for (int32_t k = 0; k < d.Layout->field_count; ++k) {
    const WIRE_FIELD& f = d.Layout->fields[k];
    QStringList values;
    // The list always gets f.count entries, blank ones included, so an index into it is the
    // repetition's index in the block.
    for (int32_t i = 0; i < f.count; ++i) values << Txt(r, f, i);
    d.Fields.insert(QString::fromLatin1(f.name), values);
  }
  return d;
}

QString TKavoExpandDetail::Text(const char* name, int i) const {
  // An unknown field name yields an empty list, so it ends like an index out of range: with an
  // empty text.
  const QStringList v = Fields.value(QString::fromLatin1(name));
  return i >= 0 && i < v.size() ? v[i] : QString();
}

long long TKavoExpandDetail::Number(const char* name, int i) const {
  const QString t = Text(name, i);
  bool ok = false;
  const long long v = t.toLongLong(&ok);
  // The first character is tested because toLongLong also takes a leading plus sign: "+5" converts
  // but returns -1 here, while "-12" returns -12. A field that really holds -1 looks the same as a
  // bad one.
  return ok && !t.isEmpty() && (t[0].isDigit() || t[0] == QChar('-')) ? v : -1;
}
