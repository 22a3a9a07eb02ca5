// The FTP component against a scripted peer in this process on loopback:
// multi-line greetings, a logon without PASS, PASS answered 3xx, the wait
// limit and the cancel, and a data connection from another address.
#include <gtest/gtest.h>

#include <QHostAddress>
#include <QMap>
#include <QTcpServer>
#include <QTcpSocket>
#include <memory>

#include "client/net/kavo_ftpclient.h"
#include "client/net/tests/qt_env.h"

namespace {

// Answers each command by its verb from a table; "" in the table: no
// answer. LIST connects to the PORT address (first from `foreign` when set)
// and sends `listing`.
class ScriptedPeer : public QObject {
 public:
  QStringList greeting{"220 ready"};
  // A verb missing here is answered "500 unknown", while one with an empty list gets no answer at
  // all. LIST is not in the table because OnRead handles it itself.
  QMap<QString, QStringList> answers{{"USER", {"331 password"}},   {"PASS", {"230 in"}},
                                     {"GUARDIAN", {"200 ok"}},      {"OSS", {"200 ok"}},
                                     {"PWD", {"257 \"$DATA.KAVO\""}}, {"TYPE", {"200 ok"}},
                                     {"PORT", {"200 ok"}},          {"CWD", {"250 ok"}}};
  QString listing = "heading\r\nFILE1 101 10 d t 1,2 \"NUNU\"\r\n";
  QString foreign;  // a source address for a first, foreign data connection
  // The command lines in the order they came, without their line ends, so that a test can also
  // prove that a command was not sent.
  QStringList received;

  ScriptedPeer() {
    EnsureCoreApp();
    // Port 0 lets the system choose a free port, which port() then reports to the test.
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
      // A later connection replaces the earlier one, so one peer can serve a second OPEN, and
      // answers go to the newest connection.
      ctl_ = server_.nextPendingConnection();
      Send(greeting);
      QObject::connect(ctl_, &QTcpSocket::readyRead, this, [this] { OnRead(); });
    });
  }
  quint16 port() const { return server_.serverPort(); }

 private:
  void Send(const QStringList& lines) {
    for (const QString& l : lines) ctl_->write((l + "\r\n").toUtf8());
  }
  void OnRead() {
    // One readyRead can cover several commands or only part of one. An incomplete line stays in
    // the socket's buffer until the rest arrives.
    while (ctl_->canReadLine()) {
      const QString line = QString::fromUtf8(ctl_->readLine()).trimmed();
      received << line;
      const QString verb = line.section(' ', 0, 0);
      if (verb == "PORT") {
        const QStringList n = line.section(' ', 1).split(',');
        dataHost_ = QHostAddress(n.mid(0, 4).join('.'));
        // The last two numbers are the high and low byte of the port: "127,0,0,1,19,137" means
        // port 19 * 256 + 137 = 5001. The command then gets its answer from the table like the
        // others.
        dataPort_ = quint16(n[4].toInt() * 256 + n[5].toInt());
      }
      if (verb == "LIST") {
        Send({"150 here it comes"});
        if (!foreign.isEmpty()) {
          auto* f = new QTcpSocket(this);
          // Binding before connecting sets the source address that the client sees. This socket
          // sends nothing; it only has to arrive first.
          f->bind(QHostAddress(foreign));
          f->connectToHost(dataHost_, dataPort_);
        }
        auto* d = new QTcpSocket(this);
        QObject::connect(d, &QTcpSocket::connected, this, [this, d] {
          d->write(listing.toUtf8());
          // The close waits until the written bytes have gone out, and 226 is sent only once the
          // data connection has ended.
          d->disconnectFromHost();
        });
        QObject::connect(d, &QTcpSocket::disconnected, this, [this] { Send({"226 done"}); });
        // After the foreign one, so that the component sees it first.
        QTimer::singleShot(foreign.isEmpty() ? 0 : 300, this, [this, d] { d->connectToHost(dataHost_, dataPort_); });
        continue;
      }
      Send(answers.value(verb, {"500 unknown"}));
    }
  }
  QTcpServer server_;
  QTcpSocket* ctl_ = nullptr;
  QHostAddress dataHost_;
  quint16 dataPort_ = 0;
};

// Runs one client and records its information lines, error events and finished operations. The
// signal handlers hold a pointer to this object, so it must stay where it was built.
struct Client {
  TKavoFTPClient ftp;
  QStringList log;
  int errors = 0, done = 0;
  bool result = false;
  Client() {
    EnsureCoreApp();
    ftp.BeepHandler = [] {};
    QObject::connect(&ftp, &TKavoFTPClient::OnInformation, [this](QObject*, const QString& l) { log << l; });
    QObject::connect(&ftp, &TKavoFTPClient::OnError, [this] { ++errors; });
    QObject::connect(&ftp, &TKavoFTPClient::OperationDone, [this](TKavoFTPClient::Operation, bool r, const QString&) {
      result = r;
      ++done;
    });
  }
  bool Run(const std::function<void()>& op, int ms = 30000) {
    // The count is taken before the operation starts, because an operation may finish inside its
    // own call and would otherwise be missed.
    const int before = done;
    op();
    EXPECT_TRUE(WaitFor([&] { return done > before; }, ms)) << log.join('\n').toStdString();
    return result;
  }
  std::string Log() const { return log.join('\n').toStdString(); }
};

TEST(FtpPeer, AMultiLineGreetingIsReadWholeAndUser2xxLogsOnWithoutPass) {
  ScriptedPeer peer;
  peer.greeting = {"220-Welcome", "220-to the test", "220 ready"};
  peer.answers["USER"] = {"230 no password needed"};
  Client c;
  ASSERT_TRUE(c.Run([&] { c.ftp.OPEN("127.0.0.1", "G.U", peer.port(), "pw"); })) << c.Log();
  // The three lines directly before USER must be the whole greeting. A client that took
  // "220-Welcome" as complete would have sent USER too early. The check for at least 3 also
  // catches a missing USER line, where indexOf gives -1.
  const qsizetype user = c.log.indexOf(">USER G.U");
  ASSERT_GE(user, 3);
  EXPECT_EQ(c.log.mid(user - 3, 3), (QStringList{"--->220-Welcome", "--->220-to the test", "--->220 ready"}));
  EXPECT_TRUE(peer.received.filter("PASS").isEmpty());
  // The first listing after the logon.
  EXPECT_EQ(c.ftp.ListFilesNSKHigh, 0);
  ASSERT_TRUE(c.ftp.LoadNSKFileName(0));
  EXPECT_EQ(c.ftp.CurrentNSK.Security, "NUNU");
  // The directory is the quoted part of the peer's 257 answer to PWD.
  EXPECT_EQ(c.ftp.CurrentDir, "$DATA.KAVO");
  EXPECT_EQ(c.ftp.HostAddress, "127.0.0.1");
}

TEST(FtpPeer, PassAnswered3xxEndsNotConnectedWithoutAnErrorLine) {
  ScriptedPeer peer;
  peer.answers["PASS"] = {"332 need an account"};
  Client c;
  EXPECT_FALSE(c.Run([&] { c.ftp.OPEN("127.0.0.1", "G.U", peer.port(), "abcd"); }));
  EXPECT_TRUE(c.log.contains(">PASS ********")) << c.Log();
  EXPECT_EQ(c.log.last(), "--NOT CONNECTED-- ");
  // Lines starting with "~>" are the client's error lines. This ending is reported by one error
  // event and the final log line alone.
  EXPECT_TRUE(c.log.filter("~>").isEmpty()) << c.Log();
  EXPECT_EQ(c.errors, 1);
  for (const QString& l : c.log) EXPECT_FALSE(l.contains("abcd"));
}

TEST(FtpPeer, AWaitPastItsLimitClosesTheConnectionAndCancelEndsAWait) {
  ScriptedPeer peer;
  // The entry is emptied rather than removed, since a removed verb would be answered with "500
  // unknown" and end the wait.
  peer.answers["CWD"] = {};  // never answered
  Client c;
  ASSERT_TRUE(c.Run([&] { c.ftp.OPEN("127.0.0.1", "G.U", peer.port(), "pw"); })) << c.Log();
  // Shortened only after the logon, so that the logon itself does not run under the half-second
  // limit.
  c.ftp.WaitLimitMs = 500;
  EXPECT_FALSE(c.Run([&] { c.ftp.CWD("SUB"); }));
  EXPECT_TRUE(c.log.contains("~>Error no answer within 0.5 secs : connection closed")) << c.Log();
  EXPECT_FALSE(c.ftp.Connected());
  EXPECT_EQ(c.errors, 1);

  // Raised well above the 200 ms spent waiting below, so that it is the cancel and not the limit
  // that ends the operation.
  c.ftp.WaitLimitMs = 60000;
  ASSERT_TRUE(c.Run([&] { c.ftp.OPEN("127.0.0.1", "G.U", peer.port(), "pw"); })) << c.Log();
  const int before = c.done;
  c.ftp.CWD("SUB");
  Spin(200);
  EXPECT_EQ(c.done, before);
  c.ftp.Cancel();
  // Checked without running the event loop again: Cancel reports the operation as done before it
  // returns.
  EXPECT_EQ(c.done, before + 1);
  EXPECT_FALSE(c.result);
  EXPECT_EQ(c.log.filter("--CANCELED--").size(), 1);
}

TEST(FtpPeer, ADataConnectionFromAnotherAddressIsRefused) {
  ScriptedPeer peer;
  peer.foreign = "127.0.0.2";
  peer.listing = "heading\r\nONLY 0 1 d t 1,2 \"AAAA\"\r\n";
  Client c;
  ASSERT_TRUE(c.Run([&] { c.ftp.OPEN("127.0.0.1", "G.U", peer.port(), "pw"); })) << c.Log();
  // The refusal is logged but does not fail the OPEN, because the listing still arrives over the
  // peer's second data connection.
  EXPECT_TRUE(c.log.contains("~>Error a data connection from 127.0.0.2 refused")) << c.Log();
  ASSERT_EQ(c.ftp.ListFilesNSK.size(), 1u);
  EXPECT_EQ(c.ftp.ListFilesNSK[0].FileName, "ONLY");
}

TEST(FtpPeer, AListingPieceKeepsOnlyItsTextBeforeANul) {
  ScriptedPeer peer;
  // The NUL stands after a complete entry, so the entry before it must survive while the
  // well-formed one behind it is dropped, from the parsed list and from the raw ListText.
  peer.listing = QString("heading\r\nKEPT 1 2 d t 1,2 \"AAAA\"\r\n") + QChar(0) + "LOST 1 2 d t 1,2 \"AAAA\"\r\n";
  Client c;
  ASSERT_TRUE(c.Run([&] { c.ftp.OPEN("127.0.0.1", "G.U", peer.port(), "pw"); })) << c.Log();
  ASSERT_EQ(c.ftp.ListFilesNSK.size(), 1u);
  EXPECT_EQ(c.ftp.ListFilesNSK[0].FileName, "KEPT");
  EXPECT_FALSE(c.ftp.ListText.contains("LOST"));
}

}  // namespace
