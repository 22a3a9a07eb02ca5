// The built KAVO program's OSS screens against the real server family in a
// test node whose rate file gives every CPU pair its own pipe-server figures
// and whose description names two OSS name servers (idle processes of the
// node): CPU Info against 330 as kavo-request fetches it, the CPU charts and
// the map's detail panel, the name servers, and a CPU taken down and up. Read
// through the automation hook; KAVO_SCREENSHOT_DIR (with KAVO_TEST_QPA=xcb
// under xvfb-run) saves pictures of the charts.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <algorithm>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <cmath>
#include <fstream>
#include <iostream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "client/screens/tests/kavo_program.h"
#include "platform/proc/procinfo.h"
#include "testing/proc_fixture.h"

namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

QString Value(const QString& answer) { return answer.startsWith("ok") ? answer.mid(3) : QString(); }
QString NN(int n) { return QString("%1").arg(n, 2, 10, QChar('0')); }

// A number as a cell or a reply field shows it (thousands separators and
// leading zeros aside); NaN when it is none.
double Num(QString t) {
  t.remove(',');
  bool ok = false;
  const double v = t.trimmed().toDouble(&ok);
  return ok ? v : std::nan("");
}

// The pipe-server rate of entry i, figure k of CPU c in the rate file.
long long PipeRate(int c, int i, int k) { return c * 100000 + i * 1000 + k * 100 + 1; }
const char* const kEntryFields[7] = {"0", "4", "8", "16", "24", "28", "32"};

struct OssFamily : ::testing::Test {
  TestProcNode node{"BACKEND cpu real\nBACKEND process real\nSET OSS-NAME-SERVERS $ZPNS $ZPNS1\n"};
  QTemporaryDir dir;
  QString sock;
  QProcess client;
  std::string home;
  int port = 0;
  int cpus = 0;
  std::map<std::string, std::pair<int, int>> servers;  // name -> CPU, PIN

  void SetUp() override {
    cpus = PI_CPU_COUNT();
    node.add_program("$SYSTEM.SYSTEM.JQKAVO", KAVO_JQKAVO_PATH);
    node.add_program("$SYSTEM.SYSTEM.NSKCOM", KAVO_NSKCOM_PATH);
    node.add_program("$SYSTEM.SYSTEM.TMFSERVE", KAVO_TMFSERVE_PATH);
    node.add_program("$SYSTEM.SYSTEM.IDLE", KAVO_IDLE_PATH);
    home = node.root() + "/home.txt";
  }
  void TearDown() override {
    if (client.state() != QProcess::NotRunning) {
      KavoAsk(sock, "close");
      if (!client.waitForFinished(20000)) client.kill();
      client.waitForFinished(5000);
    }
    node.stop_all();
  }
  // The two name servers, pinned to a CPU each; then the rate file with
  // their figures and every CPU's OSS figures.
  void StartNameServersAndRates() {
    const char* names[2] = {"$ZPNS", "$ZPNS1"};
    for (int n = 0; n < 2; ++n) {
      const int cpu = n % cpus;
      std::string out;
      ASSERT_EQ(node.run(std::string("'") + KAVO_RUN_PATH + "' --name '" + names[n] + "' --cpu " +
                             std::to_string(cpu) + " '$SYSTEM.SYSTEM.IDLE'",
                         &out),
                0)
          << out;
    }
    std::string ps;
    ASSERT_EQ(node.run(std::string("'") + KAVO_PS_PATH + "'", &ps), 0);
    std::istringstream in(ps);
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream w(line);
      std::string cp, name;
      w >> cp >> name;
      if (name == "$ZPNS" || name == "$ZPNS1")
        servers[name] = {std::stoi(cp.substr(0, cp.find(','))), std::stoi(cp.substr(cp.find(',') + 1))};
    }
    ASSERT_EQ(servers.size(), 2u) << ps;
    std::string rates;
    for (int c = 0; c < cpus; ++c) {
      rates += "OSSCPU CPU=" + std::to_string(c) + " rate=" + std::to_string(3 + c) + " gauge=" + std::to_string(40 + c);
      for (int i = 0; i < 17; ++i)
        for (int k = 0; k < 7; ++k)
          rates += " ENTRY_" + std::to_string(i) + "_" + kEntryFields[k] + "=" + std::to_string(PipeRate(c, i, k));
      rates += "\n";
    }
    int n = 0;
    for (const auto& [name, cp] : servers) {
      rates += "OSSNS CPU=" + std::to_string(cp.first) + " PIN=" + std::to_string(cp.second) + " NAME=" + name +
               " rate=" + std::to_string(10 + 20 * n) + " gauge=" + std::to_string(7 + n) + "\n";
      ++n;
    }
    node.write_file("measure/rates", rates);
  }
  void StartServer() {
    port = TEST_FREE_PORT();
    ASSERT_NE(port, 0);
    ASSERT_TRUE(node.start_kavo(KAVO_RUN_PATH, static_cast<uint16_t>(port), home)) << Slurp(home);
  }
  void StartClient() {
    ASSERT_TRUE(dir.isValid());
    client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    ASSERT_TRUE(KavoStart(client, dir.path(), port, "TEST1", &sock));
  }
  QString Ask(const QString& line) { return Value(KavoAsk(sock, line)); }
  QString Until(const QString& line, int ms, const std::function<bool(const QString&)>& ok) {
    return KavoValueUntil(sock, line, ms, ok);
  }
  void Show(const char* sheet) { EXPECT_EQ(KavoAsk(sock, QString("click ") + sheet), "ok") << sheet; }
  void Shot(const char* name) {
    const QString d = qEnvironmentVariable("KAVO_SCREENSHOT_DIR");
    if (!d.isEmpty()) {
      EXPECT_EQ(KavoAsk(sock, "grab " + d + "/" + name + ".png"), "ok");
    }
  }
  // The data of every block of one request of kavo-request (offset 200 on).
  std::vector<std::string> Request(int code, const std::string& ascii) {
    std::string out;
    // A connection the listener has no free task for yet is tried again.
    for (int tries = 0; tries < 10; ++tries) {
      out.clear();
      node.run(std::string("'") + KAVO_REQUEST_PATH + "' --port " + std::to_string(port) + " --code " +
                   std::to_string(code) + (ascii.empty() ? "" : " --ascii '" + ascii + "'") +
                   " --continue 20 --wait 10000 2>&1",
               &out);
      if (out.find("cannot connect") == std::string::npos) break;
      QThread::msleep(500);
    }
    std::vector<std::string> blocks;
    std::istringstream in(out);
    std::string line;
    std::string error;
    while (std::getline(in, line)) {
      if (line.rfind("error_indicator ", 0) == 0) error = line.substr(16);
      if (line.rfind("data ", 0) == 0 && error != "2") blocks.push_back(line.substr(5));
    }
    return blocks;
  }
  // 330 of CPU c: the reply's text from offset 200 (empty when none came).
  std::string Oss(int c) {
    auto b = Request(330, NN(c).toStdString());
    return b.empty() ? std::string() : b[0];
  }
  // Until matches(the 330 of CPU c) holds, 30 tries; false when it never did.
  // The CPU's last 330 is tried first: the rate file's rates stand from one
  // interval to the next, so the rated figures the client shows mostly agree
  // with it, and a new 330 (a request of its own) is asked for only when they
  // do not.
  std::map<int, std::string> last330;
  bool Agree(int c, const std::function<bool(const std::string& rep)>& matches) {
    if (c < cpus) {
      auto it = last330.find(c);
      if (it != last330.end() && matches(it->second)) return true;
    }
    for (int t = 0; t < 30; ++t) {
      if (c < cpus) last330[c] = Oss(c);
      if (matches(c < cpus ? last330[c] : std::string())) return true;
      QThread::msleep(300);
    }
    return false;
  }
  static QString Field(const std::string& data, int at, int width = 20) {
    return at - 200 + width <= int(data.size()) ? QString::fromStdString(data.substr(size_t(at - 200), size_t(width)))
                                                : QString();
  }
};

TEST_F(OssFamily, CpuInfoAndChartsFollowTheServersFigures) {
  ASSERT_GE(cpus, 1);
  ASSERT_LE(cpus, 16);
  StartNameServersAndRates();
  StartServer();
  StartClient();
  Show("OSS_TabSheet_OC");
  EXPECT_EQ(Ask("page"), "53");

  // ---- CPU Info: one row per CPU of this host, every cell its 330 field,
  // once every CPU has its first whole interval.
  for (int c = 0; c < cpus; ++c)
    EXPECT_FALSE(std::isnan(Num(Until("get SO_RzLabel_Busy" + NN(c) + " text", 120000,
                                      [](const QString& v) { return !std::isnan(Num(v)); }))))
        << "cpu " << c << Slurp(home);
  const int last = cpus;  // row of the last CPU
  EXPECT_FALSE(Until(QString("cell OC_KavoGrid 1 %1").arg(last), 120000, [](const QString& v) {
                 return !std::isnan(Num(v));
               }).isEmpty())
      << Slurp(home);
  EXPECT_EQ(Ask("rows OC_KavoGrid"), "17");
  // The rows of CPUs the host lacks have no figures (and are hidden).
  for (int r = cpus + 1; r <= 16; ++r) EXPECT_EQ(Ask(QString("cell OC_KavoGrid 1 %1").arg(r)), "") << r;
  // The rated figures, then the raw counts ("Rated Values" off, no request).
  // Column: rated offset (the raw count follows 20 bytes on).
  const int cols[][2] = {{1, 347}, {3, 587}, {5, 667}, {9, 827}, {25, 1467}, {31, 427}, {38, 307}, {40, 547}};
  for (int set = 0; set < 2; ++set) {
    for (int c = 0; c < cpus; ++c) {
      SCOPED_TRACE(QString("cpu %1 set %2").arg(c).arg(set).toStdString());
      QString why;
      EXPECT_TRUE(Agree(c, [&](const std::string& rep) {
        if (Field(rep, 283, 2) != NN(c)) return (why = "no 330 of the CPU"), false;
        for (const auto& col : cols) {
          // Two-valued columns show the raw count with "Rated Values" off.
          const bool two = col[0] != 31 && col[0] != 38;
          const double want = Num(Field(rep, col[1] + (set == 1 && two ? 20 : 0)));
          const QString cell = Ask(QString("cell OC_KavoGrid %1 %2").arg(col[0]).arg(c + 1));
          if (Num(cell) != want) return (why = QString("column %1 '%2' for %3").arg(col[0]).arg(cell).arg(want)), false;
        }
        return true;
      })) << why.toStdString();
    }
    if (set == 0) {
      EXPECT_EQ(KavoAsk(sock, "click OC_CheckBox_Rated"), "ok");
    }
  }
  EXPECT_EQ(KavoAsk(sock, "click OC_CheckBox_Rated"), "ok");

  // ---- CPU Charts: every selector's figure.
  Show("OSS_TabSheet_OCH");
  // The client and kavo-request may see different intervals: each CPU's
  // figures are compared until both show the same one.
  const char* sel3d[7] = {"ProxyRead", "ProxyWrite", "ReadByte", "WriteByte", "SelectRcvd", "SelectSent", "SelectReady"};
  std::set<long long> distinct;
  for (int k = 0; k < 7; ++k) {
    EXPECT_EQ(KavoAsk(sock, QString("click OC_SpeedButton_") + sel3d[k]), "ok");
    for (int b = 0; b < 16; ++b) {
      QString why;
      const bool same = Agree(b, [&](const std::string& rep) {
        const QStringList v = Ask("get OC_Chart_OSS3D kavoSeries_OSS" + NN(b)).split(',');
        if (v.size() != 16) return (why = "no 16 values"), false;
        for (int i = 0; i < 16; ++i) {
          const long long want = b < cpus ? (long long)std::trunc(Num(Field(rep, 1908 + 442 * i + 40 * k))) : 0;
          if (v[i].toLongLong() != want) return (why = QString("from %1: %2 for %3").arg(i).arg(v[i]).arg(want)), false;
        }
        if (b < cpus)
          for (int i = 0; i < 16; ++i) distinct.insert((long long)std::trunc(Num(Field(rep, 1908 + 442 * i + 40 * k))));
        return true;
      });
      EXPECT_TRUE(same) << sel3d[k] << " reporting " << b << " " << why.toStdString();
    }
  }
  // The rate file gives every pair and figure its own rate; the server's
  // rated values of different pairs may meet.
  EXPECT_GT(int(distinct.size()), cpus * 16 * 7 * 9 / 10);
  EXPECT_EQ(KavoAsk(sock, "click OC_SpeedButton_ProxyRead"), "ok");
  Shot("oss-cpu-charts-map");
  // A press on a bar: the pair and its value; on an empty place "Missed".
  // Drawn in 3D (a display with OpenGL) the bar is picked as a press on it
  // picks it; flat, the press lands on the map's cell.
  const bool in3d = Ask("get OC_Chart_OSS3D kavo3D") == "true";
  auto press = [&](int from, int to) {
    return KavoAsk(sock, in3d ? QString("set OC_Chart_OSS3D kavoSelectedBar %1,%2").arg(to).arg(from)
                              : QString("chartpress OC_Chart_OSS3D %1 %2").arg(from).arg(to));
  };
  auto release = [&] {
    return KavoAsk(sock, in3d ? QString("set OC_Chart_OSS3D kavoSelectedBar ") : QString("chartrelease OC_Chart_OSS3D"));
  };
  const int b = cpus - 1, i = 7;
  QString hint;
  EXPECT_TRUE(Agree(b, [&](const std::string& rep) {
    const long long v = (long long)std::trunc(Num(Field(rep, 1908 + 442 * i)));
    press(i, b);
    const bool shown = Ask("get OC_Panel_Hint visible") == "true";
    hint = Ask("get OC_Panel_HintInfo text");
    release();
    return shown && hint == QString(" From CPU %1 To CPU %2 reported : %3")
                                .arg(NN(i), NN(b), QLocale(QLocale::English).toString(v));
  })) << hint.toStdString();
  EXPECT_EQ(Ask("get OC_Panel_Hint visible"), "false");
  if (cpus < 16) {
    EXPECT_EQ(press(3, cpus), "ok");
    EXPECT_EQ(Ask("get OC_Panel_HintInfo text"), "Missed");
    EXPECT_EQ(release(), "ok");
  }
  // Remote traffic and the file-system figures: selector, series, field.
  struct Bars {
    const char* button;
    const char* chart;
    const char* series;
    int field;
  };
  const Bars bars[] = {
      {"RemProxyRead", "OC_Chart_OSS2D", "Series_OSSCpuInfo", 8980},  {"RemProxyWrite", "OC_Chart_OSS2D", "Series_OSSCpuInfo", 9020},
      {"RemReadByte", "OC_Chart_OSS2D", "Series_OSSCpuInfo", 9060},   {"RemWriteByte", "OC_Chart_OSS2D", "Series_OSSCpuInfo", 9100},
      {"RemSelectRcvd", "OC_Chart_OSS2D", "Series_OSSCpuInfo", 9140}, {"RemSelectSent", "OC_Chart_OSS2D", "Series_OSSCpuInfo", 9180},
      {"RemSelectReady", "OC_Chart_OSS2D", "Series_OSSCpuInfo", 9220}, {"FSDirectWR", "OC_Chart_Misc", "Series_OSSMisc1", 667},
      {"FSDirectWR", "OC_Chart_Misc", "Series_OSSMisc2", 587},        {"FSDirectWR", "OC_Chart_Misc", "Series_OSSMisc3", 707},
      {"FSDirectWR", "OC_Chart_Misc", "Series_OSSMisc4", 627},        {"FSCacheWR", "OC_Chart_Misc", "Series_OSSMisc1", 827},
      {"FSCacheWR", "OC_Chart_Misc", "Series_OSSMisc2", 747},         {"FSCacheWR", "OC_Chart_Misc", "Series_OSSMisc3", 867},
      {"FSCacheWR", "OC_Chart_Misc", "Series_OSSMisc4", 787},         {"POSIXExtSeg", "OC_Chart_Misc", "Series_OSSMisc4", 307},
      {"POSIXExtSeg", "OC_Chart_Misc", "Series_OSSMisc2", 507},       {"FSCacheBlocks", "OC_Chart_Misc", "Series_OSSMisc4", 947},
      {"FSCacheBlocks", "OC_Chart_Misc", "Series_OSSMisc3", 1027},    {"FSCacheBlocks", "OC_Chart_Misc", "Series_OSSMisc2", 1107},
  };
  for (const Bars& x : bars) {
    EXPECT_EQ(KavoAsk(sock, QString("click OC_SpeedButton_") + x.button), "ok");
    for (int c = 0; c < 16; ++c) {
      QString got;
      const bool same = Agree(c, [&](const std::string& rep) {
        got = Ask(QString("get %1 kavo%2").arg(x.chart, x.series)).split(',').value(c);
        const long long want = c < cpus ? std::max(0LL, (long long)std::trunc(Num(Field(rep, x.field)))) : 0;
        return got == QString::number(want);
      });
      EXPECT_TRUE(same) << x.button << " " << x.series << " cpu " << c << " shows " << got.toStdString();
    }
    if (QString(x.button) == "RemProxyRead") Shot("oss-cpu-charts-remote");
    if (QString(x.button) == "FSDirectWR" && QString(x.series) == "Series_OSSMisc4") Shot("oss-cpu-charts-misc");
  }

  // ---- Name Servers: the node's two name servers, with the figures of
  // their rate lines.
  Show("OSS_TabSheet_ON");
  EXPECT_EQ(Until("rows ON_KavoGrid", 120000, [](const QString& v) { return v.toInt() >= 3; }), "3") << Slurp(home);
  std::map<std::string, std::string> listed;  // name -> CPU,PIN
  double resolutions[2] = {0, 0};
  for (int r = 1; r <= 2; ++r) {
    const std::string name = Ask(QString("cell ON_KavoGrid 0 %1").arg(r)).trimmed().toStdString();
    listed[name] = Ask(QString("cell ON_KavoGrid 1 %1").arg(r)).trimmed().toStdString();
    auto it = servers.find(name);
    ASSERT_NE(it, servers.end()) << name;
    const int n = name == "$ZPNS" ? 0 : 1;
    EXPECT_EQ(Num(Until(QString("cell ON_KavoGrid 6 %1").arg(r), 30000, [&](const QString& v) { return Num(v) == 7 + n; })),
              7 + n)
        << name << ": INode cache available is the rate line's gauge";
    // The first interval after the server's start is its baseline (no
    // count yet): the count of a whole interval follows.
    resolutions[n] = Num(Until(QString("cell ON_KavoGrid 3 %1").arg(r), 30000, [](const QString& v) { return Num(v) > 0; }));
  }
  // Name resolutions are counted per interval: the two servers' counts stand
  // as their rates do (10 and 30 a second).
  EXPECT_GT(resolutions[0], 0);
  EXPECT_NEAR(resolutions[1], 3 * resolutions[0], 0.05 * resolutions[1]);
  for (const auto& [name, cp] : servers) {
    const QStringList l = QString::fromStdString(listed[name]).split(',');
    EXPECT_TRUE(l.size() == 2 && l[0].toInt() == cp.first && l[1].toInt() == cp.second) << name << " " << listed[name];
  }

  // ---- A CPU taken down (the node's simulated event ends the processes
  // created in it, its collector among them): its row shows the state text
  // and the three charts show 0 for it; up again, its figures come back.
  if (cpus >= 2) {
    Show("OSS_TabSheet_OCH");
    EXPECT_EQ(KavoAsk(sock, "click OC_SpeedButton_ProxyRead"), "ok");
    const int d = cpus - 1;
    std::string out;
    ASSERT_EQ(node.run(std::string("'") + KAVO_PROBE_PATH + "' cpu-down " + std::to_string(d) + " 2>&1", &out), 0) << out;
    // The CPU Info rows are filled on their page (the replies that came
    // while it was hidden as it shows).
    Show("OSS_TabSheet_OC");
    EXPECT_EQ(Until(QString("cell OC_KavoGrid 1 %1").arg(d + 1), 60000, [](const QString& v) { return v == "DOWN"; }),
              "DOWN");
    Show("OSS_TabSheet_OCH");
    auto zero = [&](const QString& chart, const QString& series, bool whole) {
      const QStringList v = Ask("get " + chart + " kavo" + series).split(',');
      if (whole) return v.size() == 16 && std::all_of(v.begin(), v.end(), [](const QString& x) { return x.toDouble() == 0; });
      return v.value(d).toDouble() == 0;
    };
    EXPECT_TRUE(zero("OC_Chart_OSS3D", "Series_OSS" + NN(d), true));
    EXPECT_TRUE(zero("OC_Chart_OSS2D", "Series_OSSCpuInfo", false));
    for (int m = 1; m <= 4; ++m) EXPECT_TRUE(zero("OC_Chart_Misc", QString("Series_OSSMisc%1").arg(m), false)) << m;
    ASSERT_EQ(node.run(std::string("'") + KAVO_PROBE_PATH + "' cpu-up " + std::to_string(d) + " 2>&1", &out), 0) << out;
    // The minute check starts its collector again.
    Show("OSS_TabSheet_OC");
    EXPECT_FALSE(std::isnan(Num(Until(QString("cell OC_KavoGrid 1 %1").arg(d + 1), 180000,
                                      [](const QString& v) { return !std::isnan(Num(v)); }))))
        << Slurp(home);
    Show("OSS_TabSheet_OCH");
    auto some = [](const QString& v) {
      const QStringList l = v.split(',');
      return std::any_of(l.begin(), l.end(), [](const QString& x) { return x.toDouble() > 0; });
    };
    EXPECT_TRUE(some(Until("get OC_Chart_OSS3D kavoSeries_OSS" + NN(d), 60000, some))) << "CPU " << d << "'s figures";
  }
}

}  // namespace
