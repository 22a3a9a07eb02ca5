// The client's connection to the monitor server.
#include "client/net/kavo_socket.h"

#include <QHostAddress>
#include <QTcpSocket>

#include "client/net/kavo_lib.h"
#include "client/net/kavo_wire.h"

using namespace kavo;

namespace {
// The limit counts the six length digits too, so a frame body is at most 30000 bytes; SendStr
// holds outgoing text to the same bound.
constexpr int kMaxFrame = 30006;
constexpr int kRebuildSize = 30000;
constexpr int kDeliverData = 59800;
constexpr int kRecvStep = 256000;
constexpr int kRecvBuf = 256000;
constexpr int kSendBuf = 64000;
}  // namespace

// ---------------------------------------------------------------- deblocker

int TKavoDeblocker::Process(const Deliver& deliver) {
  // p marks how far whole frames were consumed; the bytes are removed once at the end rather than
  // frame by frame. The length field includes its own six digits: "000050" announces a 44-byte
  // body.
  qsizetype p = 0;
  int err = 0;
  bool open = true;
  while (buffer_.size() - p > 6 && open) {
    long long len;
    // The range is checked before waiting for the rest of the frame, so a senseless length is
    // reported at once and not taken as a reason to wait for more bytes.
    if (!NumField(buffer_, int(p), 6, &len) || len < 6 || len > kMaxFrame) {
      err = kErrBufferLength;
      break;
    }
    // An incomplete frame is no error: it stays in the buffer and is tried again after the next
    // Append.
    if (buffer_.size() - p < len) break;
    QByteArray body = buffer_.mid(p + 6, len - 6);
    // Moved on before delivery, so a frame whose delivery is broken off still counts as consumed
    // and is not delivered twice.
    p += len;
    err = DeblockBody(body, [&](const QByteArray& m) {
      open = deliver(m);
      return open;
    });
    if (err) break;
  }
  if (err) return err;  // the buffer stays; the next connect resets it
  buffer_.remove(0, p);
  return 0;
}

// Walks the messages lying back to back in one frame body, each starting with its own six-digit
// length. Messages already handed out before a bad one stay delivered; the error only stops the
// rest.
int TKavoDeblocker::DeblockBody(const QByteArray& body, const Deliver& deliver) {
  QByteArray plain;  // the last plain message of this frame (the reference)
  int o = 0;
  const int blen = int(body.size());
  while (o < blen) {
    QByteArray m;
    long long ml;
    if (!NumField(body, o, 6, &ml) || ml < kHdrErrorIndicator || ml > blen - o) return kErrHeaderLength;
    m = body.mid(o, ml);
    long long nbr;
    if (!NumField(m, kHdrMsgNbr, 6, &nbr) || nbr != 44) return kErrNotKavo;
    long long sub;
    if (!NumField(m, kHdrSubMsgNbr, 6, &sub) || sub == const_kavo_unknown_request2_v16) return kErrIncompatible;
    QByteArray out;
    if (m[kHdrRepetitionLen] == ' ') {
      plain = m;
      int e = AdjustHeader(m, &out);
      if (e) return e;
    } else {
      long long r;
      if (!NumField(m, kHdrRepetitionLen, 5, &r)) return kErrRepetition;
      // A block with a repetition length never becomes the reference, also
      // when the length is 0: the sender encodes every block against the
      // frame's first plain block.
      if (r > 0 && (plain.isEmpty() || 44 + r > plain.size() || ml + r > kRebuildSize)) return kErrRepetition;
      // Restores a packed block: its own first 39 bytes, then 5 + r bytes from the reference, then
      // its remainder from byte 44 on. With ml = 120 and r = 80 that is 39 + 85 + 76 = 200 bytes,
      // which is ml + r.
      QByteArray b;
      b.reserve(ml + r);
      b.append(m.constData(), 39);
      b.append(plain.constData() + 39, 5 + r);
      b.append(m.constData() + 44, ml - 44);
      // The copied header still holds the packed length, and bytes 39 to 43 came from the
      // reference, so both the length and the repetition field are written anew.
      LB_IntToPChar(int(ml + r), b.data() + kHdrMsgLength, 6);
      PutNum(b, kHdrRepetitionLen, 5, r);
      int e = AdjustHeader(b, &out);
      if (e) return e;
    }
    // A refusal means that the connection went away, not that the data was bad; hence 0, and the
    // remaining messages of the frame are dropped.
    if (!deliver(out)) return 0;
    o += int(ml);
  }
  return 0;
}

int TKavoDeblocker::AdjustHeader(const QByteArray& m, QByteArray* out) {
  const int length = int(m.size());
  // A header length that cannot be read counts as 200, and the message then passes unchanged.
  long long h = NumFieldOr(m, kHdrHeaderLength, 6, 200);
  if (h == 200) {
    *out = m;
    return 0;
  }
  if (h > length) return kErrHeaderLength;  // would count data the message does not have
  // A shorter header is padded with blanks, a longer one loses its tail, and the data always
  // starts at byte 200. For a 500-byte message, h = 180 gives 200 + 320 bytes and h = 220 gives
  // 200 + 280.
  QByteArray d(kHeaderSize, ' ');
  memcpy(d.data(), m.constData(), size_t(h < 200 ? h : 200));
  int n = int(std::min<long long>(length - h, kDeliverData));
  d.append(m.constData() + h, n);
  *out = d;
  return 0;
}

// ---------------------------------------------------------------- socket

TKavoSocket::TKavoSocket(QObject* owner) : QObject(owner), sockt_(new QTcpSocket(this)) {
  // Both objects live in the same thread, so these handlers run directly inside the socket call
  // that raises the signal; abort(), for one, can run Sockt_OnDisconnect before it returns.
  connect(sockt_, &QTcpSocket::connected, this, &TKavoSocket::Sockt_OnConnect);
  connect(sockt_, &QTcpSocket::disconnected, this, &TKavoSocket::Sockt_OnDisconnect);
  connect(sockt_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) { Sockt_OnError(int(e)); });
  connect(sockt_, &QTcpSocket::readyRead, this, &TKavoSocket::Sockt_OnRead);
}

TKavoSocket::~TKavoSocket() {
  // Detached first, so that abort() cannot call handlers, and through them the owner's slots,
  // while this object is being destroyed.
  sockt_->disconnect(this);
  sockt_->abort();
}

bool TKavoSocket::IsOpen() const { return sockt_->state() == QAbstractSocket::ConnectedState; }

void TKavoSocket::Connect() {
  if (sockt_->state() != QAbstractSocket::UnconnectedState) {
    // Dropping a live connection runs Sockt_OnDisconnect, which clears is_opening_ and
    // sys_addr_port_. Both must therefore be set after this call.
    sockt_->abort();
  }
  is_opening_ = true;
  if (host_addr_.isEmpty() || host_port_ == 0) return;
  sys_addr_port_ = host_addr_ + ":" + QString::number(host_port_);
  QHostAddress addr;
  // A numeric address is used directly. A host name that merely begins with a digit fails
  // setAddress and takes the lookup path below.
  if (host_addr_[0].isDigit() && addr.setAddress(host_addr_))
    sockt_->connectToHost(addr, quint16(host_port_));
  else
    sockt_->connectToHost(host_addr_, quint16(host_port_));
}

void TKavoSocket::DisConnect() {
  is_opening_ = false;
  if (sockt_->state() != QAbstractSocket::UnconnectedState) {
    // What was sent before the close still goes out (the write buffer is
    // handed to the kernel, not dropped): a logoff right before a close
    // reaches the server.
    if (sockt_->state() == QAbstractSocket::ConnectedState) sockt_->flush();
    // A close that the peer did not start: the disconnect event still runs.
    sockt_->abort();
  }
}

bool TKavoSocket::SendMsg(const char* buffer, int length) {
  if (length <= 0) return false;
  return SendStr(QByteArray(buffer, length));
}

bool TKavoSocket::SendStr(const QByteArray& text) {
  // IsOpen() is false while connecting or closing, so nothing is queued for a connection that is
  // not yet up.
  if (text.isEmpty() || text.size() > kMaxFrame - 6 || !IsOpen()) return false;
  QByteArray frame(6, '0');
  // The length written includes the field itself: 44 bytes of text go out as "000050" followed by
  // the text.
  LB_IntToPChar(int(text.size() + 6), frame.data(), 6);
  frame += text;
  // The socket keeps what the kernel does not take at once and writes it
  // when it can, so the frame reaches the server whole.
  bool ok = sockt_->write(frame) == frame.size();
  frame.fill('\0');
  // After a partial write the server would take later bytes for the rest of this frame, so the
  // connection is given up. A true result means that the socket accepted the frame, not that the
  // server received it.
  if (!ok) DisConnect();
  return ok;
}

void TKavoSocket::Sockt_OnConnect() {
  if (!IsOpen()) return;
  is_opening_ = false;
  is_active_ = true;
  // Bytes left from the previous connection would otherwise be read as the start of the first new
  // frame. All state of the connection is renewed before OnConnect is emitted, since a slot may
  // send at once.
  deblock_.Reset();
  in_read_ = false;
  is_ready_to_stop_ = false;
  pending_reads_ = 0;
  sockt_->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, kRecvBuf);
  // The system may grant another size than requested, so the actual value is read back.
  recv_buf_size_ = sockt_->socketOption(QAbstractSocket::ReceiveBufferSizeSocketOption).toInt();
  sockt_->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, kSendBuf);
  send_buf_size_ = sockt_->socketOption(QAbstractSocket::SendBufferSizeSocketOption).toInt();
  // Turns off Nagle's algorithm, so small request frames are not held back to be joined with later
  // ones.
  sockt_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
  emit OnConnect(this);
}

void TKavoSocket::Sockt_OnDisconnect() {
  // During a read the messages are still being worked on further up the call stack; Sockt_OnRead
  // then sets these two flags itself when it ends.
  if (!in_read_) {
    is_active_ = false;
    is_ready_to_stop_ = true;
  }
  is_opening_ = false;
  emit OnDisconnect(this);
  // Cleared after the signal, so that slots can still ask which address was lost.
  sys_addr_port_.clear();
  recv_buf_size_ = 0;
  send_buf_size_ = 0;
}

int TKavoSocket::WinsockCode(int qt_error, bool opening) {
  switch (QAbstractSocket::SocketError(qt_error)) {
    case QAbstractSocket::ConnectionRefusedError: return 10061;
    case QAbstractSocket::HostNotFoundError: return 11001;
    case QAbstractSocket::SocketTimeoutError: return 10060;
    // The same Qt error reads as "No route to host" during an attempt and as "Network is down" on
    // an established connection.
    case QAbstractSocket::NetworkError: return opening ? 10065 : 10050;
    case QAbstractSocket::SocketAccessError: return 10013;
    case QAbstractSocket::SocketResourceError: return 10055;
    case QAbstractSocket::AddressInUseError: return 10048;
    case QAbstractSocket::SocketAddressNotAvailableError: return 10049;
    case QAbstractSocket::UnsupportedSocketOperationError: return 10045;
    case QAbstractSocket::DatagramTooLargeError: return 10040;
    case QAbstractSocket::RemoteHostClosedError: return 10054;
    default: return 10022;
  }
}

void TKavoSocket::Sockt_OnError(int qt_error) {
  // The peer's close arrives as the disconnect event.
  if (qt_error == QAbstractSocket::RemoteHostClosedError) return;
  int code = WinsockCode(qt_error, is_opening_);
  // A timeout reported while the connection still stands has not ended it; only one that ends an
  // attempt is passed on.
  if (code == 10060 && IsOpen()) return;
  Sockt_KavoError(code);
}

void TKavoSocket::Sockt_KavoError(int code) {
  QString text = Get_ErrorText(code);
  // A connection that never opened gets no disconnect event: it is ready to
  // be tried again at once (a server that is not listening yet).
  if (is_opening_ && !is_active_) is_ready_to_stop_ = true;
  is_active_ = false;
  is_opening_ = false;
  // Slots run before the close, so after a protocol error they can still find the socket
  // connected. A Connect() called from such a slot would be aborted by the DisConnect() below; a
  // new attempt has to start later.
  emit OnError(this, code, text);
  DisConnect();
}

void TKavoSocket::Sockt_OnRead() {
  // A call arriving while messages are being delivered only leaves a count, which keeps messages
  // in order and the deblocker from being entered twice. The outer loop does the reading: a count
  // raised from 1 to 2 falls to 1 and causes one more round.
  if (in_read_) {
    ++pending_reads_;
    return;
  }
  in_read_ = true;
  ++pending_reads_;
  bool stop = false;
  while (!stop) {
    if (!IsOpen()) {
      in_read_ = false;
      is_active_ = false;
      is_ready_to_stop_ = true;
      return;
    }
    QByteArray chunk = sockt_->readAll();
    deblock_.Append(chunk.constData(), chunk.size());
    // A reported figure, rounded up to the next step: 300000 pending bytes give 512000.
    buffer_len_max_ = int(((deblock_.Pending() / kRecvStep) + 1) * kRecvStep);
    int err = deblock_.Process([this](const QByteArray& m) {
      // Asked before and after the signal, because a slot may close the connection; a false answer
      // ends the cutting.
      if (!IsOpen()) return false;
      emit OnMsgRecv(this, m);
      return IsOpen();
    });
    if (err) {
      Sockt_KavoError(err);
      break;
    }
    if (--pending_reads_ <= 0) stop = true;
  }
  pending_reads_ = 0;
  // However many messages set the flag, one OnChange follows the whole read. The flag may belong
  // to the owner (SetisChangingPtr), and it is cleared before the signal so that a change noted by
  // a slot is kept for the next read.
  if (*is_changing_) {
    *is_changing_ = false;
    emit OnChange(this);
  }
  in_read_ = false;
  if (!IsOpen()) {
    is_active_ = false;
    is_ready_to_stop_ = true;
  }
}

QString TKavoSocket::Get_ErrorText(int code) {
  static const struct {
    int code;
    const char* text;
  } kTexts[] = {
      {10004, " - Interrupted function call"}, {10013, " - Permission denied"}, {10014, " - Bad address"},
      {10022, " - Invalid argument"}, {10024, " - Too many open files"},
      {10035, " - Resource temporarily unavailable"}, {10036, " - Operation now in progress"},
      {10037, " - Operation already in progress"}, {10038, " - Socket operation on non-socket"},
      {10039, " - Destination address required"}, {10040, " - Message too long"},
      {10041, " - Protocol wrong type for socket"}, {10042, " - Bad protocol option"},
      {10043, " - Protocol not supported"}, {10044, " - Socket type not supported"},
      {10045, " - Operation not supported"}, {10046, " - Protocol family not supported"},
      {10047, " - Address family not supported by protocol family"}, {10048, " - Address already in use"},
      {10049, " - Cannot assign requested address"}, {10050, " - Network is down"},
      {10051, " - Network is unreachable"}, {10052, " - Network dropped connection on reset"},
      {10053, " - Software caused connection abort"}, {10054, " - Connection reset by peer"},
      {10055, " - No buffer space available"}, {10056, " - Socket is already connected"},
      {10057, " - Socket is not connected"}, {10058, " - Cannot send after socket shutdown"},
      {10060, " - Connection timed out"}, {10061, " - Connection refused"}, {10064, " - Host is down"},
      {10065, " - No route to host"}, {10067, " - Too many processes"},
      {10091, " - Network subsystem is unavailable"}, {10092, " - WINSOCK.DLL version out of range"},
      {10093, " - Successful WSAStartup not yet performed"}, {10094, " - Graceful shutdown in progress"},
      {11001, " - Host not found"}, {11002, " - Non-authoritative host not found"},
      {11003, " - This is a non-recoverable error"}, {11004, " - Valid name, no data Record of requested type"},
      {22222, " Resetting connection (invalid header length)"},
      {22223, " Resetting connection (invalid buffer length)"},
      {22224, " Invalid Message received (message not from KAVO)"},
      {22225, " Invalid Message received (bad repetition length)"},
      {22226, " KAVO Server version not compatible with this client"},
  };
  QString t;
  for (const auto& e : kTexts)
    if (e.code == code) t = QString::fromLatin1(e.text);
  // Codes from 22000 up are the client's own protocol errors and show no number; the others do, as
  // in " WinSock error #10061 - Connection refused". A code absent from the table gets the prefix
  // without a description.
  if (code > 21999) return " Error:" + t;
  return " WinSock error #" + QString::number(code) + t;
}
