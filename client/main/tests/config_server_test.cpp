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
#include <QThread>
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
// Every key of the file as "section/key=value".
QStringList IniLines(const QString& path) {
  TKavoIni ini(path);
  QStringList all;
  for (const QString& s : ini.Sections())
    for (const QString& k : ini.Keys(s)) all << s + "/" + k + "=" + ini.ReadString(s, k);
  return all;
}

struct Family {
  TestProcNode node;
  TEST_KAVO_SERVER server;
  int port = 0;
  std::string log;
  std::string name;  // the node's name without its "\"
  explicit Family(const char* n) : node("BACKEND cpu real\nBACKEND process real\n", n), name(n + 1) {}
  std::string Start() {
    port = TEST_FREE_PORT();
    if (port == 0) return "no free port";
    log = node.root() + "/kavo-server.log";
    // The definitions and the colours, whatever the rates: the node clock
    // runs four times as fast (the collectors' start-up in a quarter of the
    // time), its 20-second intervals one every 5 s.
    server.clock_scale = 4;
    return server.start(KAVO_SERVER_SCRIPT, KAVO_BUILD_DIR, node.root(), uint16_t(port), log,
                        node.root() + "/log/home.txt",
                        {"--conf", "interval 20", "--conf", "system-description 'Test system " + name + "'"});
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
    KavoClose(client, sock);
    for (Family* f : {&one, &two})
      if (f->server.pid > 0) {
        EXPECT_TRUE(f->server.stop()) << Slurp(f->log);
      }
  }
  QString Ini() const { return dir.path() + "/windows/KAVO.ini"; }
  QString Ask(const QString& line) { return KavoAsk(sock, line); }
  void Do(const QString& line) { ASSERT_EQ(Ask(line), "ok") << line.toStdString(); }
  QString Get(const QString& what) { return Value(Ask("get " + what)); }
  QString Status() { return Get("Main_Panel_Status text"); }
  bool Confirming() { return Get("C_RzPanel_ConfirmName visible") == "true"; }
  // On the Define Systems page: address and port typed, Add pressed; the
  // test's end is a status text or the confirmation panel. The server
  // listens only while one of its connection tasks waits, and a task pauses
  // after each connection: a server that did not answer is tried again, as
  // a user would, for up to a minute.
  void Add(const QString& addr, int port, bool retry = true) {
    Do("click Config_TabSheet_Systems");
    QDeadlineTimer until(60000);
    for (;;) {
      Do("set Main_Panel_Status text waiting");
      Do("set C_Edit_Collector_Addr text " + addr);
      Do("set C_Edit_Collector_Port text " + QString::number(port));
      Do("click C_Button_Add");
      KavoAskUntil(sock, "get Main_Panel_Status text", 40000,
                   [&](const QString& s) { return Value(s) != "waiting" || Confirming(); });
      if (!retry || Status() != " Error: New System Collector Process Not Found" || until.hasExpired()) return;
    }
  }
  // The proposed name saved, or the one given typed in its place.
  void Confirm(const QString& name = QString()) {
    ASSERT_TRUE(Confirming()) << Status().toStdString();
    if (!name.isNull()) Do("set C_Edit_ConfirmName text " + name);
    Do("click C_RzButton_ConfirmSave");
  }
};

TEST_F(ConfigureAgainstTheServers, ANewUserDefinesTwoSystemsAndTunesTheScreen) {
  const int cpus = HostCpus();
  // ---- first start: the Define Systems page; the first server's handshake
  // proposes its node name (with its "\\") and shows its description.
  ASSERT_EQ(KavoAskUntil(sock, "page", 30000, [](const QString& a) { return a == "ok 83"; }), "ok 83");
  Add("127.0.0.1", one.port);
  ASSERT_TRUE(Confirming()) << Status().toStdString() << Slurp(one.log);
  EXPECT_EQ(Get("C_Edit_ConfirmName text"), "\\CFG1");
  EXPECT_EQ(Get("C_Panel_ConfirmDescription text"), "Test system CFG1");
  EXPECT_EQ(Get("C_Panel_ConfirmAddr text"), "127.0.0.1:" + QString::number(one.port));
  Confirm();
  {
    TKavoIni ini(Ini());
    EXPECT_EQ(ini.ReadString("Collector_1", "Addr"), "127.0.0.1");
    EXPECT_EQ(ini.ReadString("Collector_1", "Port"), QString::number(one.port));
    EXPECT_EQ(ini.ReadString("Collector_1", "Name"), "\\CFG1");
    EXPECT_EQ(ini.ReadString("Collector_Default", "Addr"), "127.0.0.1");
    EXPECT_EQ(ini.ReadString("Collector_Default", "Port"), QString::number(one.port));
    EXPECT_EQ(ini.ReadString("Collector_Default", "Name"), "\\CFG1");
  }
  // The client connects: one CPU per logical CPU of this host on the overview.
  EXPECT_EQ(KavoAskUntil(sock, "get SO_Panel_Name text", 60000, [](const QString& a) { return a == "ok \\CFG1"; }),
            "ok \\CFG1");
  for (int c = 0; c < cpus; ++c)
    EXPECT_EQ(KavoAskUntil(sock, "get SO_RzLabel_Busy" + NN(c) + " visible", 120000,
                           [](const QString& a) { return a == "ok true"; }),
              "ok true")
        << c << Slurp(one.log);
  for (int c = cpus; c < 16; ++c) EXPECT_EQ(Get("SO_RzLabel_Busy" + NN(c) + " visible"), "false") << c;

  // ---- the second system: only its section and the count are written.
  const QStringList before = IniLines(Ini());
  Add("127.0.0.1", two.port);
  Confirm();
  {
    QStringList added;
    for (const QString& l : IniLines(Ini()))
      if (!before.contains(l)) added << l;
    EXPECT_EQ(added, (QStringList{"User Settings/Collector Count=2", "Collector_2/Addr=127.0.0.1",
                                  "Collector_2/Port=" + QString::number(two.port), "Collector_2/Name=\\CFG2"}));
  }

  // ---- refused adds leave KAVO.ini as it is.
  const QByteArray file = ReadFile(Ini());
  int closed = 0;
  {
    QTcpServer s;
    ASSERT_TRUE(s.listen(QHostAddress::LocalHost));
    closed = s.serverPort();
  }
  Add("127.0.0.1", closed, false);
  EXPECT_EQ(Status(), " Error: New System Collector Process Not Found");
  // A peer sending bytes that are no frame of this protocol: the frame's
  // length field is not a number.
  QTcpServer foreign;
  ASSERT_TRUE(foreign.listen(QHostAddress::LocalHost));
  QObject::connect(&foreign, &QTcpServer::newConnection, [&] {
    QTcpSocket* c = foreign.nextPendingConnection();
    c->write("HELLO this is not a monitor server at all, ");
    c->write(QByteArray(400, 'x'));
  });
  Add("127.0.0.1", foreign.serverPort(), false);
  EXPECT_EQ(Status(), " Error: Resetting connection (invalid buffer length)");
  Add("127.0.0.1", one.port);
  EXPECT_EQ(Status(), " Collector Process already defined");
  Add("localhost", one.port);  // another address text for the same server
  Confirm("\\cfg2");
  EXPECT_EQ(Status(), " System Name already defined");
  EXPECT_TRUE(Confirming());
  EXPECT_EQ(ReadFile(Ini()), file);
  // ... and under a name of its own it is the third system.
  Confirm("THIRD");
  EXPECT_EQ(IniLines(Ini()).filter("Collector_3/Name=THIRD").size(), 1);

  // ---- rename the connected default system.
  Do("click Config_TabSheet_Systems");
  Do("rightclick C_StringAlignGrid_Collectors 1 1");
  ASSERT_TRUE(Get("C_RzPanel_ChangeName visible") == "true");
  Do("set C_Edit_ChangeName text FIRST");
  Do("click C_RzButton_ChangeSave");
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
  Do("leftclick C_StringAlignGrid_Collectors 0 1");
  Do("click C_Button_Delete");
  EXPECT_EQ(Status(), " Cannot delete CURRENT system");
  Do("leftclick C_StringAlignGrid_Collectors 0 3");
  Do("click C_Button_Default");
  EXPECT_TRUE(Get("C_Panel_Default text").startsWith("THIRD - localhost:"));
  Do("leftclick C_StringAlignGrid_Collectors 0 3");
  Do("click C_Button_Delete");
  EXPECT_EQ(Status(), " Cannot delete DEFAULT system");
  // Another one goes: the sections renumbered in grid order, the rest unchanged.
  QStringList kept = IniLines(Ini());
  Do("leftclick C_StringAlignGrid_Collectors 0 2");
  Do("click C_Button_Delete");
  {
    QStringList want;
    for (const QString& l : kept) {
      if (l.startsWith("Collector_2/")) continue;
      QString w = l;
      if (w.startsWith("Collector_3/")) w.replace(0, 11, "Collector_2");
      if (w == "User Settings/Collector Count=3") w = "User Settings/Collector Count=2";
      want << w;
    }
    QStringList got = IniLines(Ini());
    want.sort();
    got.sort();
    EXPECT_EQ(got, want);
  }
  EXPECT_EQ(Get("Main_RzComboBox_System items"), "FIRST|THIRD");

  // ---- thresholds act on the live figures. CPU Red at 100 and CPU Yellow
  // at 0 turn every bar below 100 yellow; CPU Red then at 1 (yellow's
  // coupling lowered its minimum) turns every bar of 1 and more red; raised
  // back, the usual colours return. Each check reads the figures and the
  // colours of one published chart, on the overview (it draws while shown)
  // after the thresholds are set on the Settings page.
  auto colours_follow = [&](int yellow, int red, QString* seen) {
    const QStringList v = Get("SO_Chart_CPU_Busy kavoSeries_CPU").split(',');
    const QStringList c = Get("SO_Chart_CPU_Busy kavoSeries_CPUColors").split(',');
    *seen = v.join(',') + " / " + c.join(',');
    if (v.size() != 16 || c.size() != 16) return false;
    for (int k = 0; k < cpus; ++k) {
      const int b = int(v[k].toDouble());
      if (c[k] != (b < yellow ? "#00ff00" : b < red ? "#ffff00" : "#ff0000")) return false;
    }
    return true;
  };
  auto set_then_look = [&](const QStringList& sets, int yellow, int red) {
    Do("click Config_TabSheet_Settings_System");
    for (const QString& line : sets) Do("set " + line);
    EXPECT_EQ(Get("C_RzSpinEdit_Cpu_Yellow value"), QString::number(yellow));
    EXPECT_EQ(Get("C_RzSpinEdit_Cpu_Red value"), QString::number(red));
    Do("click Main_TabSheet_Overview");
    QString seen;
    QDeadlineTimer until(60000);
    bool ok = false;
    while (!until.hasExpired() && !(ok = colours_follow(yellow, red, &seen))) {
      QDeadlineTimer pause(200);
      while (!pause.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
      }
    }
    EXPECT_TRUE(ok) << yellow << "/" << red << ": " << seen.toStdString();
  };
  set_then_look({}, 80, 90);
  set_then_look({"C_RzSpinEdit_Cpu_Red value 100", "C_RzSpinEdit_Cpu_Yellow value 0"}, 0, 100);
  set_then_look({"C_RzSpinEdit_Cpu_Red value 1"}, 0, 1);
  set_then_look({"C_RzSpinEdit_Cpu_Red value 90", "C_RzSpinEdit_Cpu_Yellow value 80"}, 80, 90);

  // ---- chart colours: CPU 2 in blue on its panel and on the overview; reset.
  Do("click Config_TabSheet_Settings_Misc");
  Do("click C_RzPanel_Color02");
  EXPECT_EQ(Get("C_RzColorComboBoxColor visible"), "true");
  Do("set C_RzColorComboBoxColor SelectedColor 16711680");  // 0x00FF0000: blue
  EXPECT_EQ(Get("C_RzColorComboBoxColor visible"), "false");
  EXPECT_EQ(Get("C_RzPanel_Color02 kavoColor"), "#0000ff");
  EXPECT_EQ(Get("SO_Label_02 kavoFore"), "#0000ff");
  Do("click C_RzPanel_Color05");
  Do("click C_Button_ColorReset");
  EXPECT_EQ(Get("C_RzColorComboBoxColor visible"), "false");
  EXPECT_EQ(Get("C_RzPanel_Color02 kavoColor"), "#ffff00");
  EXPECT_EQ(Get("SO_Label_02 kavoFore"), "#ffff00");
  EXPECT_EQ(Get("C_RzPanel_Color06 kavoColor"), "#ff80ff");
  EXPECT_EQ(Get("C_RzPanel_Color07 kavoColor"), "#ff8000");
}

}  // namespace
