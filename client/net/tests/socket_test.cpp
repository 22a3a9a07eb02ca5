// The client's socket: frames over the wire, a protocol error closing the
// connection, and refused connections with their error texts.
#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>

#include "client/net/kavo_socket.h"
#include "client/net/kavo_wire.h"
#include "qt_env.h"

using namespace kavo;

namespace {

// Builds a block of exactly `length` bytes: dots as filler, four 6-digit numbers at 0, 6, 12 and
// 18, 20 bytes of text at 24, and '<' as the last byte. The fields take up bytes 0 to 43, so
// `length` must be at least 45 or the '<' lands inside them.
QByteArray Msg(int length, int code) {
  QByteArray m(length, '.');
  PutNum(m, 0, 6, length);
  PutNum(m, 6, 6, 44);
  PutNum(m, 12, 6, code);
  PutNum(m, 18, 6, 200);
  PutText(m, 24, 20, "");
  m[length - 1] = '<';
  return m;
}

// The 6-digit prefix counts itself as well as the block: a block of 241 bytes goes out as "000247"
// and then the block, 247 bytes in all.
QByteArray Frame(const QByteArray& b) {
  QByteArray f(6, '0');
  PutNum(f, 0, 6, b.size() + 6);
  return f + b;
}

class SocketTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureCoreApp();
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&sock, &TKavoSocket::OnMsgRecv, [this](TKavoSocket*, const QByteArray& m) { msgs << m; });
    QObject::connect(&sock, &TKavoSocket::OnError, [this](TKavoSocket*, int c, const QString& t) {
      err = c;
      err_text = t;
    });
    sock.SetHostAddr("127.0.0.1");
    sock.SetHostPort(server.serverPort());
  }
  // Waits for both ends, since the listener and the client learn of the connection separately. The
  // returned socket belongs to the listener, so tests must not delete it; it is null if nothing
  // connected, which callers check first.
  QTcpSocket* Accept() {
    sock.Connect();
    EXPECT_TRUE(WaitFor([&] { return server.hasPendingConnections() && sock.IsActive(); }));
    return server.nextPendingConnection();
  }
  QTcpServer server;
  TKavoSocket sock;
  QList<QByteArray> msgs;
  int err = 0;
  QString err_text;
};

TEST_F(SocketTest, FramesOverTheWire) {
  QTcpSocket* peer = Accept();
  ASSERT_NE(peer, nullptr);
  EXPECT_EQ(sock.SysAddrPort(), "127.0.0.1:" + QString::number(server.serverPort()));
  EXPECT_GE(sock.RecvBufSize(), 256000);  // Linux doubles what was asked
  // A request goes out as one frame.
  ASSERT_TRUE(sock.SendStr(Msg(241, 201)));
  ASSERT_TRUE(WaitFor([&] { return peer->bytesAvailable() >= 247; }));
  QByteArray got = peer->readAll();
  EXPECT_EQ(got, Frame(Msg(241, 201)));
  // A frame split over two writes is delivered once whole.
  QByteArray f = Frame(Msg(300, 207)) + Frame(Msg(250, 207));
  // The cut falls inside the first frame of 306 bytes. The second write brings its other 206 bytes
  // and the whole 256-byte frame behind it, so one arrival has to yield two messages.
  peer->write(f.left(100));
  peer->flush();
  Spin(50);
  EXPECT_TRUE(msgs.isEmpty());
  peer->write(f.mid(100));
  ASSERT_TRUE(WaitFor([&] { return msgs.size() == 2; }));
  EXPECT_EQ(msgs[0], Msg(300, 207));
  EXPECT_EQ(sock.BufferLenNow(), 0);
  // The shared flag set: the batch ends in one change event.
  int changes = 0;
  QObject::connect(&sock, &TKavoSocket::OnChange, [&] { ++changes; });
  sock.SetisChanging(true);
  peer->write(Frame(Msg(300, 207)));
  ASSERT_TRUE(WaitFor([&] { return changes == 1; }));
  // The test never resets the flag; the socket drops it itself once the batch is done.
  EXPECT_FALSE(sock.GetisChanging());
}

TEST_F(SocketTest, ProtocolErrorClosesTheConnection) {
  QTcpSocket* peer = Accept();
  ASSERT_NE(peer, nullptr);
  bool down = false;
  QObject::connect(&sock, &TKavoSocket::OnDisconnect, [&] { down = true; });
  // The good frame ahead of the bad prefix must still be delivered. The prefix claims 30007 bytes
  // but only 26 are sent, so the error has to come from the length alone, without waiting for the
  // rest.
  peer->write(Frame(Msg(300, 207)) + "030007" + QByteArray(20, 'x'));
  ASSERT_TRUE(WaitFor([&] { return err != 0 && down; }));
  EXPECT_EQ(msgs.size(), 1);
  EXPECT_EQ(err, 22223);
  EXPECT_EQ(err_text, " Error: Resetting connection (invalid buffer length)");
  EXPECT_FALSE(sock.IsActive());
  EXPECT_TRUE(sock.IsReadyToStop());
  EXPECT_FALSE(sock.SendStr("x"));  // nothing is queued while down
}

TEST_F(SocketTest, RefusedConnectionAndErrorTexts) {
  // Read before the close, because a closed listener reports port 0.
  quint16 port = server.serverPort();
  server.close();
  sock.SetHostPort(port);
  sock.Connect();
  ASSERT_TRUE(WaitFor([&] { return err != 0; }));
  EXPECT_EQ(err, 10061);
  EXPECT_EQ(err_text, " WinSock error #10061 - Connection refused");
  EXPECT_FALSE(sock.IsOpening());
  // Three forms of text: a known socket code has its number and a description, an unknown one such
  // as 12345 just the number, and the client's own code 22226 a plain message without a number.
  EXPECT_EQ(TKavoSocket::Get_ErrorText(10060), " WinSock error #10060 - Connection timed out");
  EXPECT_EQ(TKavoSocket::Get_ErrorText(12345), " WinSock error #12345");
  EXPECT_EQ(TKavoSocket::Get_ErrorText(22226), " Error: KAVO Server version not compatible with this client");
}

}  // namespace
