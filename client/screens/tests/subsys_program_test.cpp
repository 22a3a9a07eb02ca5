// The built KAVO's TCP/IP screens and name lists against a kavo-server node
// (which starts $ZNET with the host's network state), read through the
// automation hook: the name chain after the connection (no spooler in the
// node, so the spooler list is empty and the others still arrive), one
// Subnet row per IPv4 interface of this host with the loopback's address and
// MTU, one Route row per line of /proc/net/route, and in Process Status a
// socket the test listens on at loopback with a connection to it.
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTemporaryDir>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "client/screens/tests/kavo_program.h"
#include "testing/kavo_server.h"
#include "testing/proc_fixture.h"

namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

QString Value(const QString& answer) { return answer.startsWith("ok") ? answer.mid(3) : QString(); }

struct SubsysProgram : ::testing::Test {
  std::unique_ptr<TestProcNode> node;
  TEST_KAVO_SERVER server;
  QTemporaryDir dir;
  QString sock;
  QProcess client;
  std::string log, home;
  uint16_t port = 0;

  void SetUp() override {
    node = std::make_unique<TestProcNode>("BACKEND cpu real\nBACKEND process real\n", "\\TCPIP1");
    port = TEST_FREE_PORT();
    ASSERT_NE(port, 0);
    log = node->root() + "/kavo-server.log";
    home = node->root() + "/log/home.txt";
    ASSERT_EQ(server.start(KAVO_SERVER_SCRIPT, KAVO_BUILD_DIR, node->root(), port, log, home, {"--conf", "interval 5"}),
              "");
    client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    ASSERT_TRUE(KavoStart(client, dir.path(), port, "TEST1", &sock));
  }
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
  QString Ask(const QString& line) { return Value(KavoAsk(sock, line)); }
  QString Until(const QString& line, int ms, const std::function<bool(const QString&)>& ok) {
    return Value(KavoAskUntil(sock, line, ms, [&](const QString& v) { return ok(Value(v)); }));
  }
  // Requests the screen with process $ZTC0 until its grid has rows (the
  // general servers answer a little after the main process starts).
  int Listed(const char* code, const char* sheet) {
    EXPECT_EQ(KavoAsk(sock, QString("click ") + sheet), "ok");
    EXPECT_EQ(KavoAsk(sock, QString("set %1_RzComboBox_Process currentText $ZTC0").arg(code)), "ok");
    for (int tries = 0; tries < 30; ++tries) {
      if (Ask(QString("get %1_RzButton_Connect text").arg(code)) == "Request") {
        EXPECT_EQ(KavoAsk(sock, QString("click %1_RzButton_Connect").arg(code)), "ok");
      }
      const QString status = Until(QString("get %1_Panel_Status text").arg(code), 20000,
                                   [](const QString& v) { return !v.trimmed().isEmpty(); });
      if (status.startsWith(" data collected")) return Ask(QString("rows %1_KavoGrid").arg(code)).toInt() - 1;
      QThread::msleep(1000);
    }
    return -1;
  }
};

TEST_F(SubsysProgram, TcpipScreensShowThisHostBehindTheNodesProcessNames) {
  // The chain: spoolers (none here), collectors, then the TCP/IP processes.
  EXPECT_EQ(Until("get TPI_RzComboBox_Process count", 90000, [](const QString& v) { return v.toInt() >= 2; }), "2")
      << Slurp(home);
  EXPECT_EQ(Ask("get TPS_RzComboBox_Process currentText"), " *");
  EXPECT_EQ(Ask("get SC_RzComboBox_Spooler count"), "1");

  // Subnets: one per IPv4 interface, the loopback with its address and MTU.
  std::set<std::string> ifs;
  ifaddrs* all = nullptr;
  ASSERT_EQ(getifaddrs(&all), 0);
  for (ifaddrs* i = all; i; i = i->ifa_next)
    if (i->ifa_addr && i->ifa_addr->sa_family == AF_INET) ifs.insert(i->ifa_name);
  freeifaddrs(all);
  const int subnets = Listed("TSI", "TCPIP_TabSheet_TSI");
  EXPECT_EQ(subnets, int(ifs.size())) << Slurp(home);
  std::string mtu = Slurp("/sys/class/net/lo/mtu");
  while (!mtu.empty() && (mtu.back() == '\n' || mtu.back() == ' ')) mtu.pop_back();
  bool loopback = false;
  for (int r = 1; r <= subnets; ++r)
    if (Ask(QString("cell TSI_KavoGrid 4 %1").arg(r)).trimmed() == "127.0.0.1") {
      loopback = true;
      EXPECT_EQ(Ask(QString("cell TSI_KavoGrid 12 %1").arg(r)).trimmed().toStdString(), mtu);
      EXPECT_EQ(Ask(QString("cell TSI_KavoGrid 0 %1").arg(r)).trimmed(), "$ZTC0");
    }
  EXPECT_TRUE(loopback);

  // Routes: one per entry of the kernel's table.
  std::istringstream routes(Slurp("/proc/net/route"));
  std::string line;
  int entries = -1;  // the heading
  while (std::getline(routes, line))
    if (!line.empty()) ++entries;
  EXPECT_EQ(Listed("TR", "TCPIP_TabSheet_TR"), entries);

  // Process Status: a listening socket and a connection to it.
  QTcpServer listener;
  ASSERT_TRUE(listener.listen(QHostAddress::LocalHost, 0));
  QTcpSocket peer;
  peer.connectToHost(QHostAddress::LocalHost, listener.serverPort());
  ASSERT_TRUE(peer.waitForConnected(5000));
  ASSERT_TRUE(listener.waitForNewConnection(5000));
  ASSERT_GT(Listed("TPS", "TCPIP_TabSheet_TPS"), 0);
  // Every record of the dataset (the grid shows one page of them).
  const QString dump = dir.path() + "/tps.txt";
  ASSERT_TRUE(KavoAsk(sock, "griddump TPS_KavoGrid " + dump).startsWith("ok"));
  std::istringstream rows(Slurp(dump.toStdString()));
  const std::string want = std::to_string(listener.serverPort());
  bool listening = false, connected = false;
  int sockets = 0;
  std::getline(rows, line);  // the headers
  while (std::getline(rows, line)) {
    QStringList c = QString::fromStdString(line).split('\t');
    if (c.size() < 6) continue;
    ++sockets;
    const std::string state = c[1].trimmed().toUpper().toStdString();
    if (c[3].trimmed().toStdString() == want && state.find("LISTEN") != std::string::npos) listening = true;
    if (c[5].trimmed().toStdString() == want && state.find("ESTAB") != std::string::npos) connected = true;
  }
  EXPECT_TRUE(listening) << sockets << " rows";
  EXPECT_TRUE(connected) << sockets << " rows";
}

}  // namespace
