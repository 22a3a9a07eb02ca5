// The built KAVO program, started on an empty settings folder, defines two
// monitor servers that kavo-server starts in two test nodes on loopback,
// through the automation hook as a new user would: the first start, the
// refused adds, rename, default and delete, the thresholds acting on the
// overview's live busy bars, and the chart colours. Runs alone (it starts
// two server families).
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <algorithm>
#include <fstream>
#include <sstream>

#include "client/platform/kavo_ini.h"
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

int HostCpus() { return int(std::min<long>(sysconf(_SC_NPROCESSORS_ONLN), 16)); }
QString Value(const QString& answer) { return answer.startsWith("ok") ? answer.mid(3) : QString(); }
QString NN(int n) { return QString("%1").arg(n, 2, 10, QChar('0')); }
QByteArray ReadFile(const QString& p) {
  QFile f(p);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct Family {
  TestProcNode node;
  TEST_KAVO_SERVER server;
  int port = 0;
  std::string log, home;
  explicit Family(const char* name) : node("BACKEND cpu real\nBACKEND process real\n", name) {}
  std::string Start() {
    port = TEST_FREE_PORT();
    if (port == 0) return "no free port";
    log = node.root() + "/kavo-server.log";
    home = node.root() + "/log/home.txt";
    return server.start(KAVO_SERVER_SCRIPT, KAVO_BUILD_DIR, node.root(), uint16_t(port), log, home,
                        {"--conf", "interval 5"});
  }
};

class ConfigureAgainstTheServers : public ::testing::Test {
 protected:
  Family one{"\\CFG1"}, two{"\\CFG2"};
  QTemporaryDir dir;
  QProcess client;
  QString sock;

  void SetUp() override {
    ASSERT_EQ(one.Start(), "");
    ASSERT_EQ(two.Start(), "");
    ASSERT_TRUE(dir.isValid());
    client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    ASSERT_TRUE(KavoStartWith(client, dir.path(), QByteArray(), {}, &sock));
  }
  void TearDown() override {
    if (client.state() != QProcess::NotRunning) {
      KavoAsk(sock, "close");
      if (!client.waitForFinished(20000)) client.kill();
      client.waitForFinished(5000);
    }
    for (Family* f : {&one, &two})
      if (f->server.pid > 0) EXPECT_TRUE(f->server.stop()) << Slurp(f->log);
  }
  QString Ini() const { return dir.path() + "/windows/KAVO.ini"; }
  QString Ask(const QString& line) { return KavoAsk(sock, line); }
  QString Get(const QString& what) { return Value(Ask("get " + what)); }
  QString Status() { return Get("Main_Panel_Status text"); }
  // Address and port typed, Add pressed; the test's end: a status text or the confirmation panel.
  void Add(const QString& addr, int port) {
    ASSERT_EQ(Ask("set Main_Panel_Status text waiting"), "ok");
    ASSERT_EQ(Ask("set C_Edit_Collector_Addr text " + addr), "ok");
    ASSERT_EQ(Ask("set C_Edit_Collector_Port text " + QString::number(port)), "ok");
    ASSERT_EQ(Ask("click C_Button_Add"), "ok");
    // A server's connection task may be pausing after another connection: tried again, as a user would.
    QDeadlineTimer until(60000);
    for (;;) {
      const QString a = KavoAskUntil(sock, "get Main_Panel_Status text", 40000, [&](const QString& s) {
        return Value(s) != "waiting" || Get("C_RzPanel_ConfirmName visible") == "true";
      });
      if (Value(a) != " Error: New System Collector Process Not Found" || port == closed_port || until.hasExpired())
        break;
      ASSERT_EQ(Ask("set Main_Panel_Status text waiting"), "ok");
      ASSERT_EQ(Ask("set C_Edit_Collector_Addr text " + addr), "ok");
      ASSERT_EQ(Ask("set C_Edit_Collector_Port text " + QString::number(port)), "ok");
      ASSERT_EQ(Ask("click C_Button_Add"), "ok");
    }
  }
  void Confirm(const QString& name) {
    ASSERT_EQ(Get("C_RzPanel_ConfirmName visible"), "true") << Status().toStdString();
    ASSERT_EQ(Ask("set C_Edit_ConfirmName text " + name), "ok");
    ASSERT_EQ(Ask("click C_RzButton_ConfirmSave"), "ok");
  }
  int closed_port = -1;
};

TEST_F(ConfigureAgainstTheServers, ANewUserDefinesTwoSystemsAndTunesTheScreen) {
  const int cpus = HostCpus();
  // First start: the Define Systems page.
  ASSERT_EQ(KavoAskUntil(sock, "page", 30000, [](const QString& a) { return a == "ok 83"; }), "ok 83");
  Add("127.0.0.1", one.port);
  ASSERT_EQ(Get("C_RzPanel_ConfirmName visible"), "true") << Status().toStdString() << Slurp(one.log);
  EXPECT_EQ(Get("C_Edit_ConfirmName text"), "\\CFG1");
  EXPECT_FALSE(Get("C_Panel_ConfirmDescription text").trimmed().isEmpty());
  Confirm("\\CFG1");
  {
    TKavoIni ini(Ini());
    EXPECT_EQ(ini.ReadString("Collector_1", "Port"), QString::number(one.port));
    EXPECT_EQ(ini.ReadString("Collector_1", "Name"), "\\CFG1");
    EXPECT_EQ(ini.ReadString("Collector_Default", "Addr"), "127.0.0.1");
    EXPECT_EQ(ini.ReadString("Collector_Default", "Port"), QString::number(one.port));
  }
  // The client connects: one CPU per logical CPU of this host on the overview.
  for (int c = 0; c < cpus; ++c)
    EXPECT_EQ(KavoAskUntil(sock, "get SO_RzLabel_Busy" + NN(c) + " visible", 120000,
                           [](const QString& a) { return a == "ok true"; }),
              "ok true")
        << c << Slurp(one.log);
  for (int c = cpus; c < 16; ++c) EXPECT_EQ(Get("SO_RzLabel_Busy" + NN(c) + " visible"), "false") << c;

  // The second system: only its section and the count are written.
  QStringList before;
  {
    TKavoIni ini(Ini());
    for (const QString& s : ini.Sections())
      for (const QString& k : ini.Keys(s)) before << s + "/" + k + "=" + ini.ReadString(s, k);
  }
  Add("127.0.0.1", two.port);
  Confirm("\\CFG2");
  {
    TKavoIni ini(Ini());
    QStringList after, added;
    for (const QString& s : ini.Sections())
      for (const QString& k : ini.Keys(s)) after << s + "/" + k + "=" + ini.ReadString(s, k);
    for (const QString& l : after)
      if (!before.contains(l)) added << l;
    EXPECT_EQ(added, (QStringList{"User Settings/Collector Count=2", "Collector_2/Addr=127.0.0.1",
                                  "Collector_2/Port=" + QString::number(two.port), "Collector_2/Name=\\CFG2"}));
  }

  // Refused adds leave KAVO.ini as it is.
  const QByteArray file = ReadFile(Ini());
  {
    QTcpServer s;
    ASSERT_TRUE(s.listen(QHostAddress::LocalHost));
    closed_port = s.serverPort();
  }
  ASSERT_EQ(Ask("click Config_TabSheet_Systems"), "ok");
  Add("127.0.0.1", closed_port);
  EXPECT_EQ(Status(), " Error: New System Collector Process Not Found");
  QTcpServer foreign;
  ASSERT_TRUE(foreign.listen(QHostAddress::LocalHost));
  QObject::connect(&foreign, &QTcpServer::newConnection, [&] {
    QTcpSocket* c = foreign.nextPendingConnection();
    c->write("HELLO this is not a monitor server at all, ");
    c->write(QByteArray(400, 'x'));
  });
  Add("127.0.0.1", foreign.serverPort());
  EXPECT_EQ(Status(), " Error: Resetting connection (invalid buffer length)");
  Add("127.0.0.1", one.port);
  EXPECT_EQ(Status(), " Collector Process already defined");
  Add("localhost", one.port);  // another address text for the same server
  ASSERT_EQ(Get("C_RzPanel_ConfirmName visible"), "true") << Status().toStdString();
  ASSERT_EQ(Ask("set C_Edit_ConfirmName text \\cfg2"), "ok");
  ASSERT_EQ(Ask("click C_RzButton_ConfirmSave"), "ok");
  EXPECT_EQ(Status(), " System Name already defined");
  EXPECT_EQ(ReadFile(Ini()), file);
  // ... and under a name of its own it is the third system.
  Confirm("THIRD");

  // Rename the connected default system.
  ASSERT_EQ(Ask("rightclick C_StringAlignGrid_Collectors 1 1"), "ok");
  ASSERT_EQ(Get("C_RzPanel_ChangeName visible"), "true");
  ASSERT_EQ(Ask("set C_Edit_ChangeName text FIRST"), "ok");
  ASSERT_EQ(Ask("click C_RzButton_ChangeSave"), "ok");
  EXPECT_EQ(Value(Ask("cell C_StringAlignGrid_Collectors 1 1")), "FIRST");
  EXPECT_EQ(Get("Main_RzComboBox_System items"), "FIRST|\\CFG2|THIRD");
  EXPECT_TRUE(Get("C_Panel_Default text").startsWith("FIRST - 127.0.0.1:")) << Get("C_Panel_Default text").toStdString();
  EXPECT_EQ(Get("Main_Panel_System text"), "FIRST");
  {
    TKavoIni ini(Ini());
    EXPECT_EQ(ini.ReadString("Collector_1", "Name"), "FIRST");
    EXPECT_EQ(ini.ReadString("Collector_Default", "Name"), "FIRST");
  }
  // The current system cannot go; the default cannot either.
  ASSERT_EQ(Ask("leftclick C_StringAlignGrid_Collectors 0 1"), "ok");
  ASSERT_EQ(Ask("click C_Button_Delete"), "ok");
  EXPECT_EQ(Status(), " Cannot delete CURRENT system");
  ASSERT_EQ(Ask("leftclick C_StringAlignGrid_Collectors 0 3"), "ok");
  ASSERT_EQ(Ask("click C_Button_Default"), "ok");
  EXPECT_TRUE(Get("C_Panel_Default text").startsWith("THIRD - localhost:"));
  ASSERT_EQ(Ask("leftclick C_StringAlignGrid_Collectors 0 3"), "ok");
  ASSERT_EQ(Ask("click C_Button_Delete"), "ok");
  EXPECT_EQ(Status(), " Cannot delete DEFAULT system");
  // Another one goes: sections renumbered in grid order, the rest unchanged.
  ASSERT_EQ(Ask("leftclick C_StringAlignGrid_Collectors 0 2"), "ok");
  ASSERT_EQ(Ask("click C_Button_Delete"), "ok");
  {
    TKavoIni ini(Ini());
    EXPECT_EQ(ini.ReadInteger("User Settings", "Collector Count", 0), 2);
    EXPECT_EQ(ini.ReadString("Collector_1", "Name"), "FIRST");
    EXPECT_EQ(ini.ReadString("Collector_2", "Name"), "THIRD");
    EXPECT_EQ(ini.ReadString("Collector_2", "Addr"), "localhost");
    EXPECT_FALSE(ini.SectionExists("Collector_3"));
    EXPECT_EQ(ini.ReadString("Collector_Default", "Name"), "THIRD");
  }
  EXPECT_EQ(Get("Main_RzComboBox_System items"), "FIRST|THIRD");

  // Thresholds act on the live figures: below every busy figure the bars are
  // yellow (0) and red (1 and more); raised back, the usual colours return.
  auto colours_match = [&](int yellow, int red) {
    const QStringList v = Get("SO_Chart_CPU_Busy kavoSeries_CPU").split(',');
    const QStringList c = Get("SO_Chart_CPU_Busy kavoSeries_CPUColors").split(',');
    if (v.size() != 16 || c.size() != 16) return false;
    for (int k = 0; k < cpus; ++k) {
      const int b = int(v[k].toDouble());
      const QString want = b < yellow ? "#00ff00" : b < red ? "#ffff00" : "#ff0000";
      if (c[k] != want) return false;
    }
    return true;
  };
  ASSERT_EQ(Ask("set C_RzSpinEdit_Cpu_Yellow value 0"), "ok");
  ASSERT_EQ(Ask("set C_RzSpinEdit_Cpu_Red value 1"), "ok");
  EXPECT_EQ(Get("C_RzSpinEdit_Cpu_Red value"), "1");
  QDeadlineTimer until(30000);
  bool low = false;
  while (!until.hasExpired() && !(low = colours_match(0, 1))) KavoAsk(sock, "page");
  EXPECT_TRUE(low) << Get("SO_Chart_CPU_Busy kavoSeries_CPUColors").toStdString();
  ASSERT_EQ(Ask("set C_RzSpinEdit_Cpu_Red value 90"), "ok");
  ASSERT_EQ(Ask("set C_RzSpinEdit_Cpu_Yellow value 80"), "ok");
  until = QDeadlineTimer(30000);
  bool back = false;
  while (!until.hasExpired() && !(back = colours_match(80, 90))) KavoAsk(sock, "page");
  EXPECT_TRUE(back) << Get("SO_Chart_CPU_Busy kavoSeries_CPUColors").toStdString();

  // Chart colours: CPU 2 in blue on its panel and on the overview; reset.
  ASSERT_EQ(Ask("click C_RzPanel_Color02"), "ok");
  EXPECT_EQ(Get("C_RzColorComboBoxColor visible"), "true");
  ASSERT_EQ(Ask("set C_RzColorComboBoxColor SelectedColor 16711680"), "ok");  // 0x00FF0000: blue
  EXPECT_EQ(Get("C_RzColorComboBoxColor visible"), "false");
  EXPECT_EQ(Get("C_RzPanel_Color02 kavoColor"), "#0000ff");
  EXPECT_EQ(Get("SO_Label_02 kavoFore"), "#0000ff");
  ASSERT_EQ(Ask("click C_RzPanel_Color05"), "ok");
  ASSERT_EQ(Ask("click C_Button_ColorReset"), "ok");
  EXPECT_EQ(Get("C_RzColorComboBoxColor visible"), "false");
  EXPECT_EQ(Get("C_RzPanel_Color02 kavoColor"), "#ffff00");
  EXPECT_EQ(Get("SO_Label_02 kavoFore"), "#ffff00");
  EXPECT_EQ(Get("C_RzPanel_Color06 kavoColor"), "#ff80ff");
  EXPECT_EQ(Get("C_RzPanel_Color07 kavoColor"), "#ff8000");
}

}  // namespace
