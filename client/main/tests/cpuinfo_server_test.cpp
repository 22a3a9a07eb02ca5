// The built KAVO program against the monitor server started by kavo-server
// in a test node on loopback: the CPU Info grid has one row per logical CPU
// of this host, and every cell is the field of that CPU's CPU entity reply,
// fetched with kavo-request, as the column shows it. Read through the
// automation hook. Runs alone (it starts the server family).
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <fstream>
#include <sstream>

#include "client/grid/kavo_format.h"
#include "client/screens/tests/kavo_program.h"
#include "client/views/kavo_views.h"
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

// The reply record (header included) of kavo-request's first data block,
// its escapes undone; empty when the server did not answer.
QByteArray Fetch202Once(int port, int cpu) {
  QProcess p;
  p.start(KAVO_REQUEST_PATH, {"--port", QString::number(port), "--code", "202", "--ascii",
                              QString("%1").arg(cpu, 2, 10, QChar('0')).leftJustified(42, ' ')});
  if (!p.waitForFinished(30000)) {
    p.kill();
    p.waitForFinished();
    return {};
  }
  for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
    if (!line.startsWith("data ")) continue;
    QByteArray d;
    const QByteArray t = line.mid(5);
    for (qsizetype i = 0; i < t.size(); ++i)
      if (t[i] == '\\' && i + 3 < t.size() && t[i + 1] == 'x') {
        d += char(t.mid(i + 2, 2).toInt(nullptr, 16));
        i += 3;
      } else {
        d += t[i];
      }
    if (d.size() > 1000) return QByteArray(200, ' ') + d;
  }
  return {};
}

// The server listens only while one of its connection tasks waits for a
// client, and a task pauses after each connection: a request right after
// another may find no listener, and is tried again, as clients do, for up
// to 30 s.
QByteArray Fetch202(int port, int cpu) {
  QDeadlineTimer until(30000);
  QByteArray r = Fetch202Once(port, cpu);
  while (r.isEmpty() && !until.hasExpired()) {
    QThread::msleep(500);
    r = Fetch202Once(port, cpu);
  }
  return r;
}

class CpuInfoAgainstTheServer : public ::testing::Test {
 protected:
  TestProcNode node{"BACKEND cpu real\nBACKEND process real\n", "\\CIT1"};
  TEST_KAVO_SERVER server;
  QTemporaryDir dir;
  QProcess client;
  QString sock;
  std::string log, home;
  int port = 0;

  void SetUp() override {
    port = TEST_FREE_PORT();
    ASSERT_NE(port, 0);
    log = node.root() + "/kavo-server.log";
    home = node.root() + "/log/home.txt";
    // The grid's cells are the replies' fields, whatever the rates: the
    // node clock runs four times as fast (the collectors' start-up in a
    // quarter of the time), its 20-second intervals one every 5 s, as long
    // as a client's and kavo-request's replies take to agree on one.
    server.clock_scale = 4;
    ASSERT_EQ(server.start(KAVO_SERVER_SCRIPT, KAVO_BUILD_DIR, node.root(), uint16_t(port), log, home,
                           {"--conf", "interval 20"}),
              "");
    ASSERT_TRUE(dir.isValid());
    client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    ASSERT_TRUE(KavoStart(client, dir.path(), port, "CIT1", &sock));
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
  QString Cell(int col, int row) { return Value(KavoAsk(sock, QString("cell CI_KavoGrid %1 %2").arg(col).arg(row))); }
};

TEST_F(CpuInfoAgainstTheServer, OneRowPerCpuAndEveryCellIsItsReplysField) {
  const int cpus = HostCpus();
  const KavoKindRow* ci = KavoKindOf("CI");
  ASSERT_NE(ci, nullptr);
  ASSERT_EQ(KavoAsk(sock, "click Cpus_TabSheet_CI"), "ok");
  // Rows: the header, then CPU n in row n + 1, none beyond; each filled once
  // its CPU's reply has come (its name is never blank).
  const QString want = "ok " + QString::number(cpus + 1);
  ASSERT_EQ(KavoAskUntil(sock, "rows CI_KavoGrid", 180000, [&](const QString& a) { return a == want; }), want)
      << Slurp(log);
  for (int cpu = 0; cpu < cpus; ++cpu)
    EXPECT_FALSE(Value(KavoAskUntil(sock, QString("cell CI_KavoGrid 1 %1").arg(cpu + 1), 60000, [](const QString& a) {
                   return !Value(a).trimmed().isEmpty();
                 })).trimmed().isEmpty())
        << "CPU " << cpu;

  for (int cpu = 0; cpu < cpus; ++cpu) {
    SCOPED_TRACE(cpu);
    EXPECT_EQ(Cell(0, cpu + 1), QString::number(cpu));
    // The times come from the server's last interval: the client's reply and
    // this one agree once both are of the same interval; asked again until then.
    QStringList diffs;
    for (int attempt = 0; attempt < 20; ++attempt) {
      diffs.clear();
      const QByteArray rec = Fetch202(port, cpu);
      ASSERT_FALSE(rec.isEmpty()) << "no 202 reply for CPU " << cpu;
      for (const KavoColumnRow& c : ci->Columns) {
        if (c.Shown == KavoShown::None) continue;
        const QString expect = KavoGridFormatCell(nullptr, c.Format, c.Header, TKavoViews::FieldText(c, rec));
        const QString got = Cell(c.Col, cpu + 1);
        if (got != expect) diffs << QString("%1: shown \"%2\", reply \"%3\"").arg(c.Header, got, expect);
      }
      if (diffs.isEmpty()) break;
      QThread::msleep(700);
    }
    EXPECT_TRUE(diffs.isEmpty()) << diffs.join("\n").toStdString();
  }
  // No row past the last CPU.
  EXPECT_TRUE(KavoAsk(sock, QString("cell CI_KavoGrid 0 %1").arg(cpus + 1)).startsWith("error"));
}

// The system labels below the grid show what the handshake tells, as the
// headless client prints it from its own handshake with the same server.
TEST_F(CpuInfoAgainstTheServer, SystemLabelsShowTheHandshakesFields) {
  ASSERT_EQ(KavoAsk(sock, "click Cpus_TabSheet_CI"), "ok");
  QString said;
  for (QDeadlineTimer until(60000); !until.hasExpired() && !said.contains("cold load "); QThread::msleep(500)) {
    QProcess net;
    net.start(KAVO_NET_PATH, {"--port", QString::number(port), "--replies", "1"});
    if (!net.waitForFinished(30000)) net.kill();
    net.waitForFinished();
    said = QString::fromLatin1(net.readAllStandardOutput());
  }
  // "  highest CPU n, GMT offset +hh:mm, system time ..." and
  // "  cold load X, sysgen Y, expand number Z".
  const QRegularExpression gmt("GMT offset ([^,]*),"), rest("cold load (.*), sysgen (.*), expand number (.*)\\n");
  const QRegularExpressionMatch g = gmt.match(said), r = rest.match(said);
  ASSERT_TRUE(g.hasMatch() && r.hasMatch()) << said.toStdString();
  QString offset = g.captured(1);
  if (offset.startsWith(' ')) offset.remove(0, 1);
  const struct {
    const char* Label;
    QString Want;
  } labels[] = {{"CI_RzLabel_Offset", offset},
                {"CI_RzLabel_Coldload", r.captured(1)},
                {"CI_RzLabel_Sysgen", r.captured(2)},
                {"CI_RzLabel_Expand", r.captured(3)}};
  for (const auto& l : labels) {
    SCOPED_TRACE(l.Label);
    // The client's own handshake may come after the headless one.
    EXPECT_EQ(Value(KavoAskUntil(sock, QString("get %1 text").arg(l.Label), 30000,
                                 [&](const QString& a) { return Value(a) == l.Want; })),
              l.Want);
    EXPECT_EQ(KavoAsk(sock, QString("get %1 visible").arg(l.Label)), "ok true");
  }
  EXPECT_FALSE(r.captured(1).trimmed().isEmpty());
}

}  // namespace
