// The TCP/IP status replies (235 to 238) and the EMS event replies (206,
// 380) as the client reads them: every field of the block through the named
// reply layout shared with the server. Text fields are trimmed of their
// blank padding; a numeric field that is blank or holds anything but digits
// reads -1 (so "no figure" stays apart from 0); a flag is on when it holds
// "T".
#pragma once

#include <QByteArray>
#include <QChar>
#include <QList>
#include <QString>

// A multicast group entry of the subnet and socket replies.
struct TKavoMulticastGroup {
  QString StateCode, State, Address;
};

// 235: the information of one TCP/IP process.
struct TKavoTcpipProcessInfo {
  bool Ending = false;  // the ending block: no record
  QString Process;
  long long TcpSendBuffer = -1, TcpReceiveBuffer = -1, UdpSendBuffer = -1, UdpReceiveBuffer = -1;
  bool DelayAcks = false;
  long long AckDelay = -1;
  QString HostAddress, HostName;
  long long Value78 = -1, Value80 = -1, QioPercent = -1;
  long long KeepAliveIdle = -1, KeepAliveInterval = -1, KeepAliveCount = -1;
  QString ProgramFile;
  bool Debug = false, FullDump = false, Mss1460 = false, Bsd42 = false, ExpandSecurity = false;
  long long ConnectWait = -1;
  bool PathMtu = false, Trace = false;
  QString TraceFile;
  bool ArpRestart = false, LargeWindow = false;
  long long QioMdLimit = -1, MinRetransmit = -1, InitialRetransmit = -1;
  long long Ttl = -1, MinListenQueue = -1, MaxListenQueue = -1;
};
TKavoTcpipProcessInfo KavoDecode235(const QByteArray& reply);

// 236: one subnet of a TCP/IP process.
struct TKavoTcpipSubnet {
  bool Ending = false;
  QString Process, Subnet, Address, MaskHex, Mask, Device, Type, Subdevice;
  bool QioForced = false, RouterDiscovery = false;
  QString AtmAddress;
  bool ArpServer = false;
  long long AtmSelector = -1, Mtu = -1;
  bool Trace = false;
  QString TraceFile;
  QList<TKavoMulticastGroup> Groups;  // up to the first blank entry
  bool Gateway = false;
  long long X25Idle = -1;
  QString Prefix, StateCode, State;
};
TKavoTcpipSubnet KavoDecode236(const QByteArray& reply);

// 237: one route of a TCP/IP process.
struct TKavoTcpipRoute {
  bool Ending = false;
  QString Process, Route, Destination, GatewayAddress;
  bool HostRoute = false, Gateway = false;
  QString Subnet;
  bool Irdp = false;
  QString StateCode, State;
  long long Users = -1;  // -1: blank (the route's status was not known)
  QString Prefix, MaskHex, Mask;
  long long Metric = -1;
};
TKavoTcpipRoute KavoDecode237(const QByteArray& reply);

// 238: one socket of a TCP/IP process.
struct TKavoTcpipSocket {
  bool Ending = false;
  QString Process, LocalAddress, ForeignAddress;
  long long LocalPort = -1, ForeignPort = -1;
  QString Protocol, TcpStateCode, TcpState;  // the state blank for UDP
  long long SendQueue = -1, ReceiveQueue = -1, SocketQueue = -1, SocketQueueLength = -1;
  long long PcbQueue = -1, PcbQueueLength = -1;
  QList<TKavoMulticastGroup> Groups;
};
TKavoTcpipSocket KavoDecode238(const QByteArray& reply);

// 206 and 380: one event of the event log, or none (an information reply
// asking to be sent again).
struct TKavoEmsEvent {
  bool HasEvent = false;
  QChar ErrorIndicator;
  QString Info;  // the reply's error text ("Reading record at ...", "No new event ...")
  QString Date, Time, System, Process, Subsystem, EventNumber;
  QChar Kind;
  QChar ActionState;       // 380 only
  long long ActionId = -1;  // 380 only; -1 when the event has none
  QString Text;             // as far as msg_length, trailing blanks cut
};
TKavoEmsEvent KavoDecode206(const QByteArray& reply);
TKavoEmsEvent KavoDecode380(const QByteArray& reply);
