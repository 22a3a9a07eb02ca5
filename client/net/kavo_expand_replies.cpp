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
  const int data = item_number.offset + item_number.width;
  if (!item->HasData() && data < r.size()) r.replace(data, r.size() - data, QByteArray(r.size() - data, ' '));
  return r;
}

}  // namespace

TKavoExpandNode KavoDecode340(const QByteArray& reply) {
  using namespace L340;
  TKavoExpandNode n;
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
