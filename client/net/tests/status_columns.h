// The status and event decoders held field by field against a block: one
// decoded member per field of each layout, compared with the field's bytes
// as the layout places them. Shared by the decoder tests on made blocks and
// on the real family's blocks.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "client/net/kavo_status_replies.h"
#include "server/wire/layouts/wire_layouts.h"

namespace statuscheck {

inline std::string rtrim(std::string t) {
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

inline std::string trim(const std::string& t) {
  size_t a = t.find_first_not_of(' ');
  return a == std::string::npos ? "" : rtrim(t.substr(a));
}

inline QByteArray qb(const std::string& s) { return QByteArray(s.data(), static_cast<qsizetype>(s.size())); }
inline std::string s(const QString& t) { return t.toStdString(); }

// A field's bytes as the layout places them, read the way the test expects
// the decoded value: N digits as the number (-1 when not all digits), F as
// "T" or "F", anything else trimmed.
inline std::string raw(const std::string& b, const WIRE_FIELD& f, int i = 0) {
  std::string t = b.size() > static_cast<size_t>(f.at(i)) ? b.substr(static_cast<size_t>(f.at(i)), static_cast<size_t>(f.width)) : "";
  if (f.format == 'N') {
    if (t.size() != static_cast<size_t>(f.width) || t.find_first_not_of("0123456789") != std::string::npos) return "-1";
    return std::to_string(std::stoll(t));
  }
  if (f.format == 'F') return t == "T" ? "T" : "F";
  return trim(t);
}

// A block of the layout with every field (and entry) holding a value of its
// own: numbers and texts all differ, and the flags follow bit `pattern` of
// their order, so over four patterns any two of the first 16 flags differ.
// An event layout's text runs to the block's end.
inline std::string Distinct(const WIRE_LAYOUT& l, int pattern) {
  static const char digits62[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  const bool event = l.code == 206 || l.code == 380;
  std::string b(static_cast<size_t>(l.length), ' ');
  int counter = 1, flags = 0;
  for (int k = 0; k < l.field_count; ++k) {
    const WIRE_FIELD& f = l.fields[k];
    if (event && std::string(f.name) == "TEXT") {
      b.resize(static_cast<size_t>(f.offset));
      b += "event text " + std::to_string(pattern);
      continue;
    }
    for (int i = 0; i < f.count; ++i, ++counter) {
      std::string v;
      if (f.format == 'N') {
        long long m = 1;
        for (int w = 0; w < f.width && m < 1000000000000LL; ++w) m *= 10;
        v = std::to_string((61LL * counter + pattern) % m);
        v.insert(0, static_cast<size_t>(f.width) - std::min<size_t>(v.size(), static_cast<size_t>(f.width)), '0');
      } else if (f.format == 'F') {
        v = ((flags++ >> pattern) & 1) ? "T" : "F";
      } else {
        for (int c = counter + 62 * pattern; c > 0 && static_cast<int>(v.size()) < f.width; c /= 62) v += digits62[c % 62];
      }
      b.replace(static_cast<size_t>(f.at(i)), std::min(v.size(), static_cast<size_t>(f.width)), v);
    }
  }
  if (!event) b.back() = '<';
  b.replace(0, 6, std::to_string(1000000 + b.size()).substr(1));
  return b;
}

inline std::string num(long long v) { return std::to_string(v); }
inline std::string flag(bool v) { return v ? "T" : "F"; }

// One decoded member per field of a layout (the repeated ones by entry).
template <class R>
using GET = std::function<std::string(const R&, int)>;
template <class R>
struct COLUMN {
  const WIRE_FIELD& field;
  GET<R> get;
};

// Every field of the layout has a column, and every column's decoded value
// equals the field's bytes in the block; a repeated field's entries past the
// decoded list are blank.
template <class R>
void expect_field_by_field(const std::string& block, const R& rec, const WIRE_LAYOUT& layout,
                           const std::vector<COLUMN<R>>& columns, const std::function<int(const R&)>& entries = nullptr) {
  // (The layout's field list holds copies of the named fields.)
  for (int k = 0; k < layout.field_count; ++k) {
    const WIRE_FIELD& f = layout.fields[k];
    bool have = false;
    for (const COLUMN<R>& c : columns)
      have = have || (std::string(c.field.name) == f.name && c.field.offset == f.offset && c.field.width == f.width);
    EXPECT_TRUE(have) << layout.name << " has no decoded member for " << f.name;
  }
  for (const COLUMN<R>& c : columns) {
    int n = c.field.count == 1 ? 1 : entries(rec);
    for (int i = 0; i < n; ++i)
      EXPECT_EQ(c.get(rec, i), raw(block, c.field, i)) << layout.name << "." << c.field.name << "[" << i << "]";
    for (int i = n; i < c.field.count; ++i)
      EXPECT_EQ(raw(block, c.field, i), c.field.format == 'N' ? "-1" : "") << layout.name << "." << c.field.name << "[" << i << "]";
  }
}

#define KT_TXT(R, F, M) COLUMN<R>{F, [](const R& r, int) { return s(r.M); }}
#define KT_NUM(R, F, M) COLUMN<R>{F, [](const R& r, int) { return num(r.M); }}
#define KT_FLAG(R, F, M) COLUMN<R>{F, [](const R& r, int) { return flag(r.M); }}
#define KT_GROUP(R, F, M) COLUMN<R>{F, [](const R& r, int i) { return s(r.Groups[i].M); }}
#define KT_CHAR(R, F, M) COLUMN<R>{F, [](const R& r, int) { return trim(s(QString(r.M))); }}

inline const std::vector<COLUMN<TKavoTcpipProcessInfo>>& columns_235() {
  using R = TKavoTcpipProcessInfo;
  using namespace L235;
  static const std::vector<COLUMN<R>> c = {
      KT_TXT(R, PROCESS, Process),        KT_NUM(R, TCP_SEND_BUFFER, TcpSendBuffer),
      KT_NUM(R, TCP_RECEIVE_BUFFER, TcpReceiveBuffer), KT_NUM(R, UDP_SEND_BUFFER, UdpSendBuffer),
      KT_NUM(R, UDP_RECEIVE_BUFFER, UdpReceiveBuffer), KT_FLAG(R, DELAY_ACKS, DelayAcks),
      KT_NUM(R, ACK_DELAY, AckDelay),     KT_TXT(R, HOST_ADDRESS, HostAddress),
      KT_TXT(R, HOST_NAME, HostName),     KT_NUM(R, VALUE_78, Value78),
      KT_NUM(R, VALUE_80, Value80),       KT_NUM(R, QIO_PERCENT, QioPercent),
      KT_NUM(R, KEEPALIVE_IDLE, KeepAliveIdle), KT_NUM(R, KEEPALIVE_INTERVAL, KeepAliveInterval),
      KT_NUM(R, KEEPALIVE_COUNT, KeepAliveCount), KT_TXT(R, PROGRAM_FILE, ProgramFile),
      KT_FLAG(R, DEBUG, Debug),           KT_FLAG(R, FULL_DUMP, FullDump),
      KT_FLAG(R, MSS_1460, Mss1460),      KT_FLAG(R, BSD_42, Bsd42),
      KT_FLAG(R, EXPAND_SECURITY, ExpandSecurity), KT_NUM(R, CONNECT_WAIT, ConnectWait),
      KT_FLAG(R, PATH_MTU, PathMtu),      KT_FLAG(R, TRACE, Trace),
      KT_TXT(R, TRACE_FILE, TraceFile),   KT_FLAG(R, ARP_RESTART, ArpRestart),
      KT_FLAG(R, LARGE_WINDOW, LargeWindow), KT_NUM(R, QIO_MD_LIMIT, QioMdLimit),
      KT_NUM(R, MIN_RETRANSMIT, MinRetransmit), KT_NUM(R, INITIAL_RETRANSMIT, InitialRetransmit),
      KT_NUM(R, TTL, Ttl),                KT_NUM(R, MIN_LISTEN_QUEUE, MinListenQueue),
      KT_NUM(R, MAX_LISTEN_QUEUE, MaxListenQueue)};
  return c;
}

inline const std::vector<COLUMN<TKavoTcpipSubnet>>& columns_236() {
  using R = TKavoTcpipSubnet;
  using namespace L236;
  static const std::vector<COLUMN<R>> c = {
      KT_TXT(R, PROCESS, Process),    KT_TXT(R, SUBNET, Subnet),       KT_TXT(R, ADDRESS, Address),
      KT_TXT(R, MASK_HEX, MaskHex),   KT_TXT(R, MASK, Mask),           KT_TXT(R, DEVICE, Device),
      KT_TXT(R, TYPE, Type),          KT_TXT(R, SUBDEVICE, Subdevice), KT_FLAG(R, QIO_FORCED, QioForced),
      KT_FLAG(R, ROUTER_DISCOVERY, RouterDiscovery), KT_TXT(R, ATM_ADDRESS, AtmAddress),
      KT_FLAG(R, ARP_SERVER, ArpServer), KT_NUM(R, ATM_SELECTOR, AtmSelector), KT_NUM(R, MTU, Mtu),
      KT_FLAG(R, TRACE, Trace),       KT_TXT(R, TRACE_FILE, TraceFile),
      KT_GROUP(R, GROUP_STATE_CODE, StateCode), KT_GROUP(R, GROUP_STATE, State), KT_GROUP(R, GROUP_ADDRESS, Address),
      KT_FLAG(R, GATEWAY, Gateway),   KT_NUM(R, X25_IDLE, X25Idle),    KT_TXT(R, PREFIX, Prefix),
      KT_TXT(R, STATE_CODE, StateCode), KT_TXT(R, STATE, State)};
  return c;
}

inline const std::vector<COLUMN<TKavoTcpipRoute>>& columns_237() {
  using R = TKavoTcpipRoute;
  using namespace L237;
  static const std::vector<COLUMN<R>> c = {
      KT_TXT(R, PROCESS, Process),     KT_TXT(R, ROUTE, Route),       KT_TXT(R, DESTINATION, Destination),
      KT_TXT(R, GATEWAY_ADDRESS, GatewayAddress), KT_FLAG(R, HOST_ROUTE, HostRoute), KT_FLAG(R, GATEWAY, Gateway),
      KT_TXT(R, SUBNET, Subnet),       KT_FLAG(R, IRDP, Irdp),        KT_TXT(R, STATE_CODE, StateCode),
      KT_TXT(R, STATE, State),         KT_NUM(R, USERS, Users),       KT_TXT(R, PREFIX, Prefix),
      KT_TXT(R, MASK_HEX, MaskHex),    KT_TXT(R, MASK, Mask),         KT_NUM(R, METRIC, Metric)};
  return c;
}

inline const std::vector<COLUMN<TKavoTcpipSocket>>& columns_238() {
  using R = TKavoTcpipSocket;
  using namespace L238;
  static const std::vector<COLUMN<R>> c = {
      KT_TXT(R, PROCESS, Process),       KT_TXT(R, LOCAL_ADDRESS, LocalAddress), KT_TXT(R, FOREIGN_ADDRESS, ForeignAddress),
      KT_NUM(R, LOCAL_PORT, LocalPort),  KT_NUM(R, FOREIGN_PORT, ForeignPort),   KT_TXT(R, PROTOCOL, Protocol),
      KT_TXT(R, TCP_STATE_CODE, TcpStateCode), KT_TXT(R, TCP_STATE, TcpState),   KT_NUM(R, SEND_QUEUE, SendQueue),
      KT_NUM(R, RECEIVE_QUEUE, ReceiveQueue), KT_NUM(R, SOCKET_QUEUE, SocketQueue),
      KT_NUM(R, SOCKET_QUEUE_LENGTH, SocketQueueLength), KT_NUM(R, PCB_QUEUE, PcbQueue),
      KT_NUM(R, PCB_QUEUE_LENGTH, PcbQueueLength),
      KT_GROUP(R, GROUP_STATE_CODE, StateCode), KT_GROUP(R, GROUP_STATE, State), KT_GROUP(R, GROUP_ADDRESS, Address)};
  return c;
}

// The event fields; the text runs from its offset to msg_length.
inline std::vector<COLUMN<TKavoEmsEvent>> columns_event(const WIRE_LAYOUT& layout) {
  using R = TKavoEmsEvent;
  std::vector<COLUMN<R>> c;
  for (int k = 0; k < layout.field_count; ++k) {
    const WIRE_FIELD& f = layout.fields[k];
    std::string n = f.name;
    GET<R> get = n == "DATE"           ? GET<R>([](const R& r, int) { return s(r.Date); })
                 : n == "TIME"         ? GET<R>([](const R& r, int) { return s(r.Time); })
                 : n == "SYSTEM"       ? GET<R>([](const R& r, int) { return s(r.System); })
                 : n == "PROCESS"      ? GET<R>([](const R& r, int) { return s(r.Process); })
                 : n == "SUBSYSTEM"    ? GET<R>([](const R& r, int) { return s(r.Subsystem); })
                 : n == "EVENT_NUMBER" ? GET<R>([](const R& r, int) { return s(r.EventNumber); })
                 : n == "KIND"         ? GET<R>([](const R& r, int) { return s(QString(r.Kind)); })
                 : n == "ACTION_STATE" ? GET<R>([](const R& r, int) { return s(QString(r.ActionState)); })
                 : n == "ACTION_ID"    ? GET<R>([](const R& r, int) { return num(r.ActionId); })
                 : n == "TEXT"         ? GET<R>([](const R& r, int) { return s(r.Text); })
                                       : GET<R>();
    if (get) c.push_back({f, get});
  }
  return c;
}

}  // namespace statuscheck
