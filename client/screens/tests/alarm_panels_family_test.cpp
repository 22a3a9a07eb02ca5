// The built KAVO program's alarm definition panels against the real server
// family (kavo-server in a test node on loopback), driven and read through
// the automation hook. The server builds none of the alarm requests and says
// so in its handshake (alarm flag "F"), so the client would send none of
// them: a relay of this test between them passes every byte unchanged but
// that flag, set to "T", so that the panels' requests reach the server. A
// Save New from each panel then shows the server's error 14 text in that
// panel's status line and changes nothing on screen: no name in any list,
// no row in the List of Alarms, the panel's fields as they were. The
// definition panel stops before sending, at its missing entity type: the
// server has no entity catalogue to choose from.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <fstream>
#include <memory>
#include <sstream>

#include "client/screens/tests/kavo_program.h"
#include "testing/kavo_server.h"
#include "testing/proc_fixture.h"

namespace {

const QString kUnknown = "The server did not recognize the request (submsgnbr)";

std::string Slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void Pause(int ms) {
  QDeadlineTimer until(ms);
  while (!until.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
}

// A loopback relay in this test's event loop: each client connection joined
// to a new one to the server; the client's bytes pass unchanged (their
// request codes noted), the server's frames too except the alarm flag of the
// handshake reply (201), which is set to "T" (its value as sent is noted).
class AlarmFlagRelay : public QObject {
 public:
  explicit AlarmFlagRelay(quint16 server_port) : server_port_(server_port) {
    connect(&listener_, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* c = listener_.nextPendingConnection()) Join(c);
    });
    listener_.listen(QHostAddress::LocalHost);
  }
  quint16 Port() const { return listener_.serverPort(); }
  QList<int> codes;      // the client's request codes, in the order sent
  QByteArray flags_sent;  // the server's alarm flag of each handshake reply

 private:
  static constexpr int kAlarmFlag = 390;  // the handshake's alarms flag
  void Join(QTcpSocket* c) {
    auto* s = new QTcpSocket(c);
    auto up = std::make_shared<QByteArray>(), down = std::make_shared<QByteArray>();
    connect(c, &QTcpSocket::readyRead, this, [this, c, s, up] {
      const QByteArray d = c->readAll();
      s->write(d);
      up->append(d);
      for (const QByteArray& f : Frames(*up))
        for (int at = 6; at + 18 <= f.size();) {
          codes << f.mid(at + 12, 6).toInt();
          const int len = f.mid(at, 6).toInt();
          if (len < 18) break;
          at += len;
        }
    });
    connect(s, &QTcpSocket::readyRead, this, [this, c, s, down] {
      down->append(s->readAll());
      for (QByteArray f : Frames(*down)) {
        for (int at = 6; at + 18 <= f.size();) {
          const int len = f.mid(at, 6).toInt();
          if (len < 18) break;
          if (f.mid(at + 12, 6).toInt() == 201 && len > kAlarmFlag && at + kAlarmFlag < f.size()) {
            flags_sent += f[at + kAlarmFlag];
            f[at + kAlarmFlag] = 'T';
          }
          at += len;
        }
        c->write(f);
      }
    });
    connect(c, &QTcpSocket::disconnected, s, &QTcpSocket::disconnectFromHost);
    connect(c, &QTcpSocket::disconnected, c, &QObject::deleteLater);
    connect(s, &QTcpSocket::disconnected, c, &QTcpSocket::disconnectFromHost);
    connect(s, &QTcpSocket::errorOccurred, c, &QTcpSocket::disconnectFromHost);  // refused: the client sees it go
    s->connectToHost(QHostAddress::LocalHost, server_port_);
  }
  // The whole frames at the front of a stream (6 digits of length with
  // themselves, then blocks), taken out of it.
  static QList<QByteArray> Frames(QByteArray& stream) {
    QList<QByteArray> out;
    while (stream.size() >= 6) {
      const int len = stream.left(6).toInt();
      if (len < 6) {  // no frame: passed on as it is
        out << stream;
        stream.clear();
        break;
      }
      if (stream.size() < len) break;
      out << stream.left(len);
      stream.remove(0, len);
    }
    return out;
  }

  quint16 server_port_;
  QTcpServer listener_;
};

struct AlarmPanelsFamily : ::testing::Test {
  TestProcNode node;
  TEST_KAVO_SERVER server;
  QTemporaryDir dir;
  QProcess client;
  QString sock;
  std::string log, home;

  void TearDown() override {
    if (client.state() != QProcess::NotRunning) {
      KavoAsk(sock, "close");
      if (!client.waitForFinished(20000)) client.kill();
      client.waitForFinished(5000);
    }
    if (server.pid > 0) {
      EXPECT_TRUE(server.stop()) << Slurp(log);
    }
  }
  QString Get(const QString& what) { return KavoValue(KavoAsk(sock, "get " + what)); }
  void Do(const QString& line) { ASSERT_EQ(KavoAsk(sock, line), "ok") << line.toStdString(); }
  QString Until(const QString& line, int ms, const std::function<bool(const QString&)>& ok) {
    return KavoValueUntil(sock, line, ms, ok);
  }
};

TEST_F(AlarmPanelsFamily, ASaveNewFromEachPanelShowsTheServersErrorAndChangesNothing) {
  const uint16_t port = TEST_FREE_PORT();
  ASSERT_NE(port, 0);
  log = node.root() + "/kavo-server.log";
  home = node.root() + "/log/home.txt";
  ASSERT_EQ(server.start(KAVO_SERVER_SCRIPT, KAVO_BUILD_DIR, node.root(), port, log, home, {"--conf", "interval 5"}),
            "");
  // The listener opens a little after the main process has started.
  bool listening = false;
  for (QDeadlineTimer until(60000); !listening && !until.hasExpired();) {
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, port);
    listening = probe.waitForConnected(1000);
    if (!listening) QThread::msleep(200);
  }
  ASSERT_TRUE(listening) << Slurp(log);
  AlarmFlagRelay relay(port);
  ASSERT_NE(relay.Port(), 0);
  client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  ASSERT_TRUE(KavoStartWith(client, dir.path(),
                            QString("[User Settings]\r\nExist=TRUE\r\nRefresh Rate=1\r\n[Collector_Default]\r\n"
                                    "Addr=127.0.0.1\r\nPort=%1\r\nName=TEST1\r\n")
                                .arg(relay.Port())
                                .toLatin1(),
                            {"zalarms"}, &sock));
  const QString a = KavoAskUntil(sock, "alarms", 60000, [](const QString& x) { return x.contains(" tab=1 "); });
  ASSERT_TRUE(a.contains(" tab=1 ")) << a.toStdString() << Slurp(log);
  ASSERT_FALSE(relay.flags_sent.isEmpty());
  EXPECT_NE(relay.flags_sent[0], 'T');  // the server's own word: no alarms
  Do("click Alarm_TabSheet_List");
  // The definitions' fetch starts with the entity types, which the server
  // does not know either.
  KavoAskUntil(sock, "alarms", 20000, [](const QString& x) { return x.section(" sent=", 1).contains("410"); });
  Pause(1000);
  EXPECT_TRUE(relay.codes.contains(410));

  // What the screen shows of the stored definitions, before and after.
  const QStringList lists = {"AC_RzComboBox_Name",       "AC_RzComboBox_Action",        "AC_RzComboBox_MonitorTimes",
                             "AAC_RzComboBox_Name",      "AAC_RzComboBox_Email",        "AEL_RzComboBox_Name",
                             "AEL_RzComboBox_MonitorTimes", "AEG_RzComboBox_Name",      "AMT_RzComboBox_Name"};
  const auto shown = [&] {
    QStringList s;
    for (const QString& l : lists) s << l + "=" + Get(l + " items");
    s << "AL=" + KavoValue(KavoAsk(sock, "rows AL_KavoGrid"));
    return s;
  };
  const QStringList before = shown();
  EXPECT_TRUE(before.contains("AC_RzComboBox_Action=<NONE>")) << before.join(' ').toStdString();
  EXPECT_TRUE(before.contains("AMT_RzComboBox_Name=")) << before.join(' ').toStdString();

  struct Case {
    const char* define;
    QStringList fill;
    const char* save;
    const char* status;
    int code;  // the request sent
    const char* name_box;
    const char* name_shown;
  };
  const std::vector<Case> cases = {
      {"AL_RzButton_DefMonitorTimes",
       {"leftclick AMT_StringAlignGrid_MonitorTimes 0 4", "set AMT_RzComboBox_Name currentText WEDNESDAYS",
        "set AMT_RzEdit_Description text Wednesday"},
       "AMT_RzButton_Save", "AMT_Panel_Status", 404, "AMT_RzComboBox_Name", "WEDNESDAYS"},
      {"AL_RzButton_DefAlarmAction",
       {"set AAC_RzComboBox_Name currentText page-ops", "set AAC_RzEdit_Description text Page the operators"},
       "AAC_RzButton_Save", "AAC_Panel_Status", 400, "AAC_RzComboBox_Name", "PAGE-OPS"},
      {"AL_RzButton_DefEmailLocations",
       {"set AEL_RzComboBox_Name currentText ops", "set AEL_RzEdit_Address text ops@example.org"},
       "AEL_RzButton_Save", "AEL_Panel_Status", 402, "AEL_RzComboBox_Name", "OPS"},
      {"AL_RzButton_DefEmailGroups", {"set AEG_RzComboBox_Name currentText night"}, "AEG_RzButton_Save",
       "AEG_Panel_Status", 402, "AEG_RzComboBox_Name", "*GRP-NIGHT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.save);
    Do(QString("click ") + c.define);
    for (const QString& f : c.fill) Do(f);
    const qsizetype sent = relay.codes.count(c.code);
    Do(QString("click ") + c.save);
    const QString status = Until(QString("get %1 text").arg(c.status), 20000,
                                 [](const QString& v) { return !v.trimmed().isEmpty(); });
    EXPECT_EQ(status.trimmed(), kUnknown);
    EXPECT_EQ(relay.codes.count(c.code), sent + 1);
    EXPECT_EQ(Get(QString(c.name_box) + " currentText"), c.name_shown);
    EXPECT_EQ(shown(), before);
  }
  // The week grid and the group's member grid as they were.
  EXPECT_TRUE(KavoValue(KavoAsk(sock, "cellcolor AMT_StringAlignGrid_MonitorTimes 1 4")).startsWith("#0000ff"));
  EXPECT_EQ(Get("AEG_RzComboBox_Name currentText"), "*GRP-NIGHT");
  EXPECT_EQ(KavoValue(KavoAsk(sock, "rows AEG_StringAlignGrid_Users")), "2");
  EXPECT_EQ(KavoValue(KavoAsk(sock, "cell AEG_StringAlignGrid_Users 1 1")), "");

  // The definition panel: no entity type to choose, so Save New stops
  // before sending with the panel's own message.
  Do("click AL_RzButton_DefAlarm");
  EXPECT_EQ(Get("AC_RzListBox_EntityType count"), "0");
  Do("set AC_RzComboBox_Name currentText cpu-busy");
  const qsizetype defs = relay.codes.count(406);
  Do("click AC_RzButton_Save");
  EXPECT_EQ(Get("AC_Panel_Status text"), " No Entity Type selected");
  Pause(500);
  EXPECT_EQ(relay.codes.count(406), defs);
  EXPECT_EQ(shown(), before);
}

}  // namespace
