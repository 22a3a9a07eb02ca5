// The TCP/IP status replies (235 to 238) and the EMS event replies (206, 380)
// as the client reads them: every field of the block through the named reply
// layout shared with the server.
#include "client/net/kavo_status_replies.h"

#include <algorithm>

#include "client/net/kavo_reply_fields.h"
#include "client/net/kavo_wire.h"
#include "server/wire/layouts/wire_layouts.h"

namespace {

using namespace kavo::reply;

// The multicast entries up to the first blank one.
QList<TKavoMulticastGroup> Groups(const QByteArray& r, const WIRE_FIELD& code, const WIRE_FIELD& state,
                                  const WIRE_FIELD& address) {
  QList<TKavoMulticastGroup> out;
  // The state code's count drives the loop for the three fields, so the layout must give state and
  // address at least as many entries.
  for (int i = 0; i < code.count; ++i) {
    TKavoMulticastGroup g{Txt(r, code, i), Txt(r, state, i), Txt(r, address, i)};
    // An entry counts as blank only when its three texts are all empty, so one with just an
    // address is kept. Reading stops there: with entries 0, 1 and 3 filled and 2 blank, the list
    // gets two entries.
    if (g.StateCode.isEmpty() && g.State.isEmpty() && g.Address.isEmpty()) break;
    out << g;
  }
  return out;
}

}  // namespace

// The fields are read whether or not Record set Ending, so a caller tests Ending first. The same
// holds for the subnet, route and socket decoders below.
TKavoTcpipProcessInfo KavoDecode235(const QByteArray& reply) {
  using namespace L235;
  TKavoTcpipProcessInfo p;
  const QByteArray r = Record(reply, LAYOUT, &p.Ending);
  p.Process = Txt(r, PROCESS);
  p.TcpSendBuffer = Num(r, TCP_SEND_BUFFER);
  p.TcpReceiveBuffer = Num(r, TCP_RECEIVE_BUFFER);
  p.UdpSendBuffer = Num(r, UDP_SEND_BUFFER);
  p.UdpReceiveBuffer = Num(r, UDP_RECEIVE_BUFFER);
  // Read independently of AckDelay: a delay figure can be present while the flag is off.
  p.DelayAcks = Flag(r, DELAY_ACKS);
  p.AckDelay = Num(r, ACK_DELAY);
  p.HostAddress = Txt(r, HOST_ADDRESS);
  p.HostName = Txt(r, HOST_NAME);
  p.Value78 = Num(r, VALUE_78);
  p.Value80 = Num(r, VALUE_80);
  p.QioPercent = Num(r, QIO_PERCENT);
  p.KeepAliveIdle = Num(r, KEEPALIVE_IDLE);
  p.KeepAliveInterval = Num(r, KEEPALIVE_INTERVAL);
  p.KeepAliveCount = Num(r, KEEPALIVE_COUNT);
  p.ProgramFile = Txt(r, PROGRAM_FILE);
  p.Debug = Flag(r, DEBUG);
  p.FullDump = Flag(r, FULL_DUMP);
  p.Mss1460 = Flag(r, MSS_1460);
  p.Bsd42 = Flag(r, BSD_42);
  p.ExpandSecurity = Flag(r, EXPAND_SECURITY);
  p.ConnectWait = Num(r, CONNECT_WAIT);
  p.PathMtu = Flag(r, PATH_MTU);
  p.Trace = Flag(r, TRACE);
  p.TraceFile = Txt(r, TRACE_FILE);
  p.ArpRestart = Flag(r, ARP_RESTART);
  p.LargeWindow = Flag(r, LARGE_WINDOW);
  p.QioMdLimit = Num(r, QIO_MD_LIMIT);
  p.MinRetransmit = Num(r, MIN_RETRANSMIT);
  p.InitialRetransmit = Num(r, INITIAL_RETRANSMIT);
  p.Ttl = Num(r, TTL);
  p.MinListenQueue = Num(r, MIN_LISTEN_QUEUE);
  p.MaxListenQueue = Num(r, MAX_LISTEN_QUEUE);
  return p;
}

TKavoTcpipSubnet KavoDecode236(const QByteArray& reply) {
  using namespace L236;
  TKavoTcpipSubnet s;
  const QByteArray r = Record(reply, LAYOUT, &s.Ending);
  s.Process = Txt(r, PROCESS);
  s.Subnet = Txt(r, SUBNET);
  s.Address = Txt(r, ADDRESS);
  // Both forms of the mask come from the block; neither is worked out from the other. The hex form
  // has to be text, as Num gives -1 for letters: FFFFFF00 would be lost.
  s.MaskHex = Txt(r, MASK_HEX);
  s.Mask = Txt(r, MASK);
  s.Device = Txt(r, DEVICE);
  s.Type = Txt(r, TYPE);
  s.Subdevice = Txt(r, SUBDEVICE);
  s.QioForced = Flag(r, QIO_FORCED);
  s.RouterDiscovery = Flag(r, ROUTER_DISCOVERY);
  s.AtmAddress = Txt(r, ATM_ADDRESS);
  s.ArpServer = Flag(r, ARP_SERVER);
  s.AtmSelector = Num(r, ATM_SELECTOR);
  s.Mtu = Num(r, MTU);
  s.Trace = Flag(r, TRACE);
  s.TraceFile = Txt(r, TRACE_FILE);
  // The three fields are parallel arrays in the same block. Groups pairs them by index, and the
  // list is empty when the first entry is blank.
  s.Groups = Groups(r, GROUP_STATE_CODE, GROUP_STATE, GROUP_ADDRESS);
  s.Gateway = Flag(r, GATEWAY);
  s.X25Idle = Num(r, X25_IDLE);
  s.Prefix = Txt(r, PREFIX);
  s.StateCode = Txt(r, STATE_CODE);
  s.State = Txt(r, STATE);
  return s;
}

TKavoTcpipRoute KavoDecode237(const QByteArray& reply) {
  using namespace L237;
  TKavoTcpipRoute t;
  const QByteArray r = Record(reply, LAYOUT, &t.Ending);
  t.Process = Txt(r, PROCESS);
  t.Route = Txt(r, ROUTE);
  t.Destination = Txt(r, DESTINATION);
  t.GatewayAddress = Txt(r, GATEWAY_ADDRESS);
  t.HostRoute = Flag(r, HOST_ROUTE);
  // A flag, not an address: the address went into GatewayAddress above.
  t.Gateway = Flag(r, GATEWAY);
  t.Subnet = Txt(r, SUBNET);
  t.Irdp = Flag(r, IRDP);
  t.StateCode = Txt(r, STATE_CODE);
  t.State = Txt(r, STATE);
  t.Users = Num(r, USERS);
  t.Prefix = Txt(r, PREFIX);
  t.MaskHex = Txt(r, MASK_HEX);
  t.Mask = Txt(r, MASK);
  t.Metric = Num(r, METRIC);
  return t;
}

TKavoTcpipSocket KavoDecode238(const QByteArray& reply) {
  using namespace L238;
  TKavoTcpipSocket k;
  const QByteArray r = Record(reply, LAYOUT, &k.Ending);
  k.Process = Txt(r, PROCESS);
  k.LocalAddress = Txt(r, LOCAL_ADDRESS);
  k.ForeignAddress = Txt(r, FOREIGN_ADDRESS);
  k.LocalPort = Num(r, LOCAL_PORT);
  k.ForeignPort = Num(r, FOREIGN_PORT);
  k.Protocol = Txt(r, PROTOCOL);
  k.TcpStateCode = Txt(r, TCP_STATE_CODE);
  k.TcpState = Txt(r, TCP_STATE);
  k.SendQueue = Num(r, SEND_QUEUE);
  k.ReceiveQueue = Num(r, RECEIVE_QUEUE);
  k.SocketQueue = Num(r, SOCKET_QUEUE);
  k.SocketQueueLength = Num(r, SOCKET_QUEUE_LENGTH);
  k.PcbQueue = Num(r, PCB_QUEUE);
  k.PcbQueueLength = Num(r, PCB_QUEUE_LENGTH);
  // The same helper as for the subnet, but with the fields of L238: the using directive in each
  // function decides which layout these names mean.
  k.Groups = Groups(r, GROUP_STATE_CODE, GROUP_STATE, GROUP_ADDRESS);
  return k;
}

namespace {

// The fields both event layouts have, by their names in each.
struct EVENT_FIELDS {
  // References, so building the set copies no field description, and the layout constants they
  // bind to must outlive it. The callers' braces fill them by position; since they share one type,
  // a swapped pair compiles and misplaces the fields.
  const WIRE_FIELD &date, &time, &system, &process, &subsystem, &number, &kind, &text;
};

// An event block ends at its msg_length (no '<'); an information reply
// without an event is no longer than its resend length.
TKavoEmsEvent DecodeEvent(const QByteArray& reply, const EVENT_FIELDS& l) {
  TKavoEmsEvent e;
  long long length = kavo::NumFieldOr(reply, kavo::kHdrMsgLength, 6, -1);
  // Clamping covers both ends: a length of -1 becomes 0 and leaves b empty, and one beyond the
  // received bytes is cut to them. For a reply of 700 bytes, 650 gives 650 and 900 gives 700.
  const QByteArray b = reply.left(int(std::clamp<long long>(length, 0, reply.size())));
  // The size test keeps the index inside b, which can be empty; a blank stands in then.
  e.ErrorIndicator = b.size() > kavo::kHdrErrorIndicator ? QChar(b[kavo::kHdrErrorIndicator]) : QChar(' ');
  e.Info = QString::fromLatin1(kavo::Field(b, kavo::kHdrErrorText, 80)).trimmed();
  // A block that ends right at the text's offset still counts as an event, with empty text.
  e.HasEvent = b.size() >= l.text.offset;
  // ErrorIndicator and Info are set before this return, as a reply without an event still carries
  // them.
  if (!e.HasEvent) return e;
  e.Date = Txt(b, l.date);
  e.Time = Txt(b, l.time);
  e.System = Txt(b, l.system);
  e.Process = Txt(b, l.process);
  e.Subsystem = Txt(b, l.subsystem);
  e.EventNumber = Txt(b, l.number);
  e.Kind = Char(b, l.kind);
  // Read without Txt so that leading blanks survive; the loop below cuts just the trailing ones,
  // and "  A B  " becomes "  A B". When b ends before the full width, mid returns what is there.
  QString text = QString::fromLatin1(b.mid(l.text.offset, l.text.width));
  while (text.endsWith(' ')) text.chop(1);
  e.Text = text;
  return e;
}

}  // namespace

TKavoEmsEvent KavoDecode206(const QByteArray& reply) {
  using namespace L206;
  // The names resolve to the constants of L206 and must stand in the order of EVENT_FIELDS.
  return DecodeEvent(reply, {DATE, TIME, SYSTEM, PROCESS, SUBSYSTEM, EVENT_NUMBER, KIND, TEXT});
}

TKavoEmsEvent KavoDecode380(const QByteArray& reply) {
  using namespace L380;
  TKavoEmsEvent e = DecodeEvent(reply, {DATE, TIME, SYSTEM, PROCESS, SUBSYSTEM, EVENT_NUMBER, KIND, TEXT});
  // Without an event ActionState stays null and ActionId stays -1, whatever bytes lie at those
  // offsets.
  if (!e.HasEvent) return e;
  e.ActionState = Char(reply, ACTION_STATE);
  e.ActionId = Num(reply, ACTION_ID);
  return e;
}
