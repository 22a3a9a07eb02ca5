// The built KAVO's TCP/IP and spooler screens and name lists against a
// kavo-server node, read through the automation hook. TCP/IP ($ZNET with the
// host's network state): the name chain after the connection (no spooler in
// that node, so the spooler list is empty and the others still arrive), one
// Subnet row per IPv4 interface of this host with the loopback's address and
// MTU, one Route row per line of /proc/net/route, and in Process Status a
// socket the test listens on at loopback with a connection to it. Spooler (a
// node with two supervisors, as root): the boxes hold the node's names, each
// screen's cells are the fields kavo-request gets for the same request, a
// job added meanwhile shows under AutoUpdate, and a logged-on user with "All
// Users" unchecked sees only that user's jobs.
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <sys/stat.h>
#include <unistd.h>
#include <netinet/in.h>

#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTemporaryDir>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "client/screens/tests/kavo_program.h"
#include "client/views/kavo_kinds.h"
#include "platform/auth/auth.h"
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

  // The node (its description extra, prepare run before the server
  // starts) and kavo-server on it.
  void StartNode(const std::string& extra, const std::string& name,
                 const std::function<void(TestProcNode&)>& prepare = nullptr) {
    node = std::make_unique<TestProcNode>(extra, name);
    if (prepare) prepare(*node);
    port = TEST_FREE_PORT();
    ASSERT_NE(port, 0);
    log = node->root() + "/kavo-server.log";
    home = node->root() + "/log/home.txt";
    ASSERT_EQ(server.start(KAVO_SERVER_SCRIPT, KAVO_BUILD_DIR, node->root(), port, log, home, {"--conf", "interval 5"}),
              "");
  }
  // The built client, its default system the node; settings added to its "User Settings".
  void StartClient(const QString& settings = QString()) {
    client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    ASSERT_TRUE(KavoStartWith(client, dir.path(),
                              QString("[User Settings]\r\nExist=TRUE\r\nRefresh Rate=1\r\nCPU Yellow=80\r\n"
                                      "CPU Red=90\r\n%1[Collector_Default]\r\nAddr=127.0.0.1\r\nPort=%2\r\n"
                                      "Name=TEST1\r\n")
                                  .arg(settings)
                                  .arg(port)
                                  .toLatin1(),
                              {}, &sock));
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
  StartNode("BACKEND cpu real\nBACKEND process real\n", "\\TCPIP1");
  StartClient();
  if (HasFatalFailure()) return;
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

// ------------------------------------------------------------ the spooler

const char kSpoolConf[] =
    "SUPERVISOR $SPLS STANDARD\n"
    "SUPERVISOR $SPLP PLUS\n"
    "COLLECTOR $SPLS $S 1000\n"
    "COLLECTOR $SPLS $Z 10 DORMANT\n"
    "COLLECTOR $SPLP $SP 0\n"
    "PRINT $SPLS $SPRT\n"
    "PRINT $SPLP $PPRT\n"
    "DEVICE $SPLS $LP1 $SPRT\n"
    "DEVICE $SPLP $LP9 $PPRT\n"
    "LOCATION $SPLS #DEFAULT.LP1 $LP1\n"
    "OPERATORS 255\n";
const char kSpoolPassword[] = "Spool-Program-1";

// A node with a standard and a plus supervisor (collectors, devices, print
// processes, a location) and two users whose Linux accounts are daemon and
// nobody, which needs root.
struct SpoolProgram : SubsysProgram {
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "the node users' Linux accounts are other accounts, which needs root";
    StartNode("BACKEND cpu real\nBACKEND process real\nUSER ALICE.A 100,1 daemon\nUSER CAROL.C 101,1 nobody\n",
              "\\SPOOL1", [](TestProcNode& n) {
                // Those accounts reach the spooler's sockets in the node folder.
                ASSERT_EQ(::chmod(n.root().c_str(), 0711), 0);
                n.write_file("spool/spooler.conf", kSpoolConf);
                for (const char* u : {"ALICE.A", "CAROL.C"})
                  ASSERT_EQ(0, AUTH_SET_PASSWORD(u, kSpoolPassword, std::strlen(kSpoolPassword)));
              });
  }
  // kavo-request of one request (data from offset 200, blank-filled to the
  // request's length): the data of every record block.
  std::vector<std::string> Request(int code, int length, const std::vector<std::pair<int, std::string>>& fields) {
    std::string data(size_t(length - 200), ' ');
    for (const auto& [at, text] : fields) data.replace(size_t(at - 200), text.size(), text);
    std::string out;
    for (int tries = 0; tries < 10; ++tries) {
      out.clear();
      node->run(std::string("'") + KAVO_REQUEST_PATH + "' --port " + std::to_string(port) + " --code " +
                    std::to_string(code) + " --ascii '" + data + "' --continue 50 --wait 10000 2>&1",
                &out);
      if (out.find("cannot connect") == std::string::npos) break;
      QThread::msleep(500);
    }
    std::vector<std::string> blocks;
    std::istringstream in(out);
    // The records: blocks without an error; the last block of the stream ends it.
    std::string line, error, stream;
    while (std::getline(in, line)) {
      if (line.rfind("error_indicator ", 0) == 0) error = line.substr(16);
      if (line.rfind("flag_stream ", 0) == 0) stream = line.substr(12);
      if (line.rfind("data ", 0) == 0 && error == "0" && stream != "2") blocks.push_back(line.substr(5));
    }
    return blocks;
  }
  std::vector<std::string> Names(char list) {
    std::vector<std::string> names;
    for (const std::string& b : Request(326, 201, {{200, std::string(1, list)}})) {
      std::string n = b.size() > 2 ? b.substr(2, 47) : std::string();
      while (!n.empty() && n.back() == ' ') n.pop_back();
      if (!n.empty()) names.push_back(n);
    }
    return names;
  }
  int32_t Submit(const std::string& owner, const std::string& collector, const std::string& text) {
    const std::string file = node->root() + "/job.txt";
    std::ofstream(file) << text;
    std::string out;
    node->run(std::string("'") + KAVO_SPOOL_TOOL + "' --node '" + node->root() + "' --user " + owner + " submit '" +
                  collector + "' '" + file + "'",
              &out);
    return std::atoi(out.c_str());
  }
  // Presses the screen's Request and waits for its end; the rows of its
  // whole store (the grid's, or the dataset's), the headers first.
  std::vector<QStringList> Listed(const char* code) {
    EXPECT_EQ(Until(QString("get %1_RzButton_Connect text").arg(code), 30000,
                    [](const QString& v) { return v == "Request"; }),
              "Request");
    EXPECT_EQ(KavoAsk(sock, QString("click %1_RzButton_Connect").arg(code)), "ok");
    const QString status = Until(QString("get %1_Panel_Status text").arg(code), 30000,
                                 [](const QString& v) { return !v.trimmed().isEmpty(); });
    EXPECT_TRUE(status.startsWith(" data collected ")) << code << ": " << status.toStdString();
    return Dump(code);
  }
  std::vector<QStringList> Dump(const char* code) {
    const QString file = dir.path() + "/" + code + ".txt";
    EXPECT_TRUE(KavoAsk(sock, QString("griddump %1_KavoGrid %2").arg(code, file)).startsWith("ok"));
    std::vector<QStringList> rows;
    std::istringstream in(Slurp(file.toStdString()));
    std::string line;
    while (std::getline(in, line)) rows.push_back(QString::fromStdString(line).split('\t'));
    // A grid without records keeps its one empty row.
    if (rows.size() == 2 && rows[1].join("").trimmed().isEmpty()) rows.pop_back();
    return rows;
  }
};

// Each cell of a spooler screen against the field of the server's block
// that its column shows: texts as they stand, numbers by their value.
void ExpectCellsAreTheServersFields(const char* code, const std::vector<QStringList>& rows,
                                    const std::vector<std::string>& blocks) {
  const KavoKindRow* kind = KavoKindOf(code);
  ASSERT_TRUE(kind) << code;
  ASSERT_EQ(rows.size(), blocks.size() + 1) << code;
  int compared = 0;
  for (size_t r = 0; r < blocks.size(); ++r)
    for (const KavoColumnRow& c : kind->Columns) {
      const bool raw = c.Shown == KavoShown::Raw, number = c.SortFilter == 2 && c.Shown == KavoShown::TrimZero;
      if ((!raw && !number) || c.Offset < 200 || c.Col >= rows[r + 1].size()) continue;
      std::string f = blocks[r].size() >= size_t(c.Offset - 200 + c.Width) ? blocks[r].substr(size_t(c.Offset - 200), size_t(c.Width))
                                                                          : std::string("<short>");
      const QString field = QString::fromStdString(f).trimmed(), cell = rows[r + 1][c.Col].trimmed();
      SCOPED_TRACE(std::string(code) + " row " + std::to_string(r + 1) + " " + c.Header);
      if (c.SortFilter == 1 && raw) {
        EXPECT_EQ(cell.toStdString(), field.toStdString());
        ++compared;
      } else if (c.SortFilter == 2) {
        bool a = false, b = false;
        const double v = QString(cell).remove(',').toDouble(&a), w = field.toDouble(&b);
        if (a && b) {
          EXPECT_NEAR(v, w, 0.05) << cell.toStdString() << " / " << field.toStdString();
          ++compared;
        }
      }
    }
  EXPECT_GT(compared, int(blocks.size())) << code;
}

int Column(const std::vector<QStringList>& rows, const QString& title) {
  if (rows.empty()) return -1;
  for (int i = 0; i < rows[0].size(); ++i)
    if (rows[0][i].section(':', 1, 1) == title) return i;
  return -1;
}

TEST_F(SpoolProgram, SpoolerScreensShowTheNodesSpoolerAutoUpdateAndOwnJobs) {
  const int32_t ja = Submit("100,1", "$S", "alice\n"), jc = Submit("101,1", "$S", "carol\n"),
                jp = Submit("100,1", "$SP", "plus\n");
  ASSERT_GT(ja, 0);
  ASSERT_GT(jc, 0);
  ASSERT_GT(jp, 0);
  // The supervisors enter the node's spooler list with their collectors' first samples.
  std::vector<std::string> spoolers;
  for (int t = 0; t < 120 && spoolers.size() < 2; ++t) {
    spoolers = Names('0');
    if (spoolers.size() < 2) QThread::msleep(1000);
  }
  ASSERT_EQ(spoolers.size(), 2u) << Slurp(home);
  StartClient("AutoUpdate Rate=2\r\n");
  ASSERT_FALSE(HasFatalFailure());

  // The name chain: the spooler and collector boxes hold " *" and the node's names.
  QStringList want = {" *"};
  for (const std::string& n : spoolers) want << QString::fromStdString(n);
  EXPECT_EQ(Until("get SC_RzComboBox_Spooler items", 90000, [&](const QString& v) { return v == want.join('|'); }),
            want.join('|'))
      << Slurp(home);
  for (const char* box : {"SD_RzComboBox_Spooler", "SJ_RzComboBox_Spooler", "SL_RzComboBox_Spooler",
                          "SP_RzComboBox_Spooler"})
    EXPECT_EQ(Ask(QString("get %1 items").arg(box)), want.join('|')) << box;
  // The collector boxes hold what the server's collector list holds; the
  // chain asks for that list after the spoolers', so it may still be on its way.
  QStringList collectors = {" *"};
  for (const std::string& n : Names('1')) collectors << QString::fromStdString(n);
  for (const char* box : {"SC_RzComboBox_Collector", "SJ_RzComboBox_Collector"})
    EXPECT_EQ(Until(QString("get %1 items").arg(box), 90000, [&](const QString& v) { return v == collectors.join('|'); }),
              collectors.join('|'))
        << box;

  // Every screen: the node's objects, field by field as the server sends them.
  const struct {
    const char* code;
    const char* sheet;
    int request, length;
    std::vector<std::pair<int, std::string>> fields;
    size_t objects;
  } screens[] = {
      {"SS", "Spool_TabSheet_SS", 224, 248, {{200, "*"}}, 2},
      {"SC", "Spool_TabSheet_SC", 225, 256, {{200, "*"}, {208, "*"}}, 3},
      {"SD", "Spool_TabSheet_SD", 226, 295, {{200, "*"}, {208, "*"}}, 2},
      {"SJ", "Spool_TabSheet_SJ", 227, 302, {{200, "*"}, {208, "*"}, {213, "0"}, {214, "*"}}, 3},
      {"SL", "Spool_TabSheet_SL", 228, 265, {{200, "*"}, {208, "*"}}, 1},
      {"SP", "Spool_TabSheet_SP", 229, 256, {{200, "*"}, {208, "*"}}, 2},
  };
  for (const auto& x : screens) {
    SCOPED_TRACE(x.code);
    EXPECT_EQ(KavoAsk(sock, QString("click ") + x.sheet), "ok");
    const std::vector<QStringList> rows = Listed(x.code);
    const std::vector<std::string> blocks = Request(x.request, x.length, x.fields);
    EXPECT_EQ(blocks.size(), x.objects);
    ExpectCellsAreTheServersFields(x.code, rows, blocks);
    // Without AutoUpdate the screen is idle again after the last block.
    EXPECT_EQ(Ask(QString("get %1_RzButton_Connect text").arg(x.code)), "Request");
  }

  // AutoUpdate: a job added meanwhile shows at a following refresh.
  EXPECT_EQ(KavoAsk(sock, "click Spool_TabSheet_SJ"), "ok");
  EXPECT_EQ(KavoAsk(sock, "click SJ_CheckBox_AutoUpdate"), "ok");
  const int32_t jn = Submit("101,1", "$S", "later\n");
  ASSERT_GT(jn, 0);
  bool seen = false;
  for (int t = 0; t < 60 && !seen; ++t) {
    const std::vector<QStringList> rows = Dump("SJ");
    const int job = Column(rows, "Job#");
    for (size_t r = 1; r < rows.size(); ++r) seen = seen || rows[r].value(job).trimmed() == QString::number(jn);
    if (!seen) QThread::msleep(500);
  }
  EXPECT_TRUE(seen) << "job " << jn << " never showed";
  EXPECT_EQ(Ask("get SJ_CheckBox_AutoUpdate checked"), "true");
  EXPECT_EQ(KavoAsk(sock, "click SJ_CheckBox_AutoUpdate"), "ok");
  EXPECT_EQ(Until("get SJ_RzButton_Connect text", 30000, [](const QString& v) { return v == "Request"; }), "Request");

  // Own jobs: nobody logged on, every user's; Alice logged on with "All
  // Users" unchecked, only hers; checked again, everyone's.
  EXPECT_EQ(Ask("get SJ_CheckBox_AllJobs visible"), "false");
  auto owners = [&](const std::vector<QStringList>& rows) {
    QStringList o;
    const int col = Column(rows, "OwnerId");
    for (size_t r = 1; r < rows.size(); ++r) o << rows[r].value(col).trimmed();
    o.sort();
    return o.join(' ');
  };
  EXPECT_EQ(owners(Listed("SJ")), "100,1 100,1 101,1 101,1");
  EXPECT_EQ(KavoAsk(sock, "click Main_Button_Security"), "ok");
  EXPECT_EQ(KavoAsk(sock, "set Security_Edit_UserId text ALICE.A"), "ok");
  EXPECT_EQ(KavoAsk(sock, QString("set Security_Edit_Password text ") + kSpoolPassword), "ok");
  EXPECT_EQ(KavoAsk(sock, "click Security_Button_Logon"), "ok");
  EXPECT_EQ(Until("get Main_Button_Security text", 30000, [](const QString& v) { return v == "ALICE.A"; }), "ALICE.A");
  EXPECT_EQ(KavoAsk(sock, "click Spool_TabSheet_SJ"), "ok");
  EXPECT_EQ(Until("get SJ_CheckBox_AllJobs visible", 10000, [](const QString& v) { return v == "true"; }), "true");
  EXPECT_EQ(KavoAsk(sock, "set SJ_CheckBox_AllJobs checked false"), "ok");
  EXPECT_EQ(owners(Listed("SJ")), "100,1 100,1");
  EXPECT_EQ(KavoAsk(sock, "set SJ_CheckBox_AllJobs checked true"), "ok");
  EXPECT_EQ(owners(Listed("SJ")), "100,1 100,1 101,1 101,1");
}

}  // namespace
