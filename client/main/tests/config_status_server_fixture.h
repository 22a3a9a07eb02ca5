// The two server families of the Status page test against the built KAVO
// program: test nodes on loopback each with a monitor server started by
// kavo-server (the second node's clock ahead of the host's), the program
// driven through its automation hook, and the helpers that read the
// server's replies with kavo-request, files, the transport's form of a
// password, desktop entries and the node's time.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDirIterator>
#include <QFileInfo>
#include <QUrlQuery>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include "client/main/kavo_config_report.h"
#include "client/main/kavo_config_status.h"
#include "client/net/kavo_msgctrl.h"
#include "client/net/kavo_transport.h"
#include "client/screens/tests/kavo_program.h"
#include "platform/auth/auth.h"
#include "platform/base/clock.h"
#include "platform/node/node.h"
#include "testing/kavo_server.h"
#include "testing/proc_fixture.h"

namespace statusservertest {

constexpr const char* kPassword = "Pw-Sec4711x";
// How far the second node's clock runs ahead of the host's: 2 days, 3 hours
// and 25 minutes.
constexpr long long kTwoAheadS = 2 * 86400 + 3 * 3600 + 25 * 60;

inline std::string Slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
inline QString Value(const QString& answer) { return answer.startsWith("ok") ? answer.mid(3) : QString(); }
inline QByteArray ReadFile(const QString& p) {
  QFile f(p);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The escapes of kavo-request's hex data undone.
inline QByteArray FromHex(const QByteArray& h) { return QByteArray::fromHex(h.trimmed()); }

// The first reply block of request code with data, header included; empty
// when the server did not answer. The server listens only while one of its
// connection tasks waits and pauses after each connection: tried again for
// up to 30 s, as clients do.
inline QByteArray Fetch(int port, int code, const QByteArray& data = QByteArray()) {
  QDeadlineTimer until(30000);
  for (;;) {
    QProcess p;
    QStringList args{"--port", QString::number(port), "--code", QString::number(code), "--data-hex"};
    if (!data.isEmpty()) args << "--ascii" << QString::fromLatin1(data);
    p.start(KAVO_REQUEST_PATH, args);
    if (!p.waitForFinished(30000)) {
      p.kill();
      p.waitForFinished();
    }
    for (const QByteArray& line : p.readAllStandardOutput().split('\n'))
      if (line.startsWith("data ") && line.size() > 5) return QByteArray(200, ' ') + FromHex(line.mid(5));
    if (until.hasExpired()) return {};
    QThread::msleep(500);
  }
}

// The password as the logon request carries it: its characters through
// the transport table at every second position (random filler between),
// as a pattern; and the plain text.
inline QRegularExpression TransportForm(const QByteArray& pw) {
  const unsigned char* t = KAVO_TRANSPORT_TABLE();
  QString re;
  for (char c : pw) {
    if (!re.isEmpty()) re += ".";
    re += QRegularExpression::escape(QString(QChar::fromLatin1(char(t[static_cast<unsigned char>(c)]))));
  }
  return QRegularExpression(re, QRegularExpression::DotMatchesEverythingOption);
}
// Where a text shows the password, plain or in transport form; empty when it does not.
inline QString Leak(const QString& where, const QString& text) {
  if (text.contains(kPassword)) return where + " holds the password";
  if (TransportForm(kPassword).match(text).hasMatch()) return where + " holds the password's transport form";
  return QString();
}

// The arguments of a desktop entry's Exec value: the string escapes undone
// first, then the arguments split at blanks outside double quotes, where \",
// \`, \$ and \\ stand for the character; "%%" is a "%".
inline QStringList ExecArgs(const QString& value) {
  QString v;
  for (int i = 0; i < value.size(); ++i) {
    if (value[i] != '\\' || i + 1 == value.size()) {
      v += value[i];
      continue;
    }
    const QChar n = value[++i];
    v += n == 's' ? QChar(' ') : n == 'n' ? QChar('\n') : n == 't' ? QChar('\t') : n == 'r' ? QChar('\r') : n;
  }
  QStringList args;
  QString arg;
  bool quoted = false, any = false;
  for (int i = 0; i < v.size(); ++i) {
    const QChar c = v[i];
    if (c == '%' && i + 1 < v.size() && v[i + 1] == '%') {
      arg += '%';
      ++i;
    } else if (quoted && c == '\\' && i + 1 < v.size() && QString("\"`$\\").contains(v[i + 1])) {
      arg += v[++i];
    } else if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if (c == ' ' && !quoted) {
      if (any || !arg.isEmpty()) args << arg;
      arg.clear();
      any = false;
    } else {
      arg += c;
    }
  }
  if (any || !arg.isEmpty()) args << arg;
  return args;
}

// The value of a key of a desktop entry, null when it has none.
inline QString EntryValue(const QByteArray& entry, const QString& key) {
  for (const QString& l : QString::fromUtf8(entry).split('\n'))
    if (l.startsWith(key + "=")) return l.mid(key.size() + 1);
  return QString();
}

// The node's own date and time as its system information reply gives them.
inline QDateTime NodeTime(const QByteArray& info) {
  return QDateTime::fromString(QString::fromLatin1(info.mid(487, 14)), "yyyyMMddhhmmss");
}

struct Family {
  TestProcNode node;
  TEST_KAVO_SERVER server;
  int port = 0;
  std::string log;
  Family(const char* name) : node("AUTH FILE\nBACKEND cpu real\nBACKEND process real\n", name) {}
  std::string Start(const std::vector<std::string>& conf) {
    port = TEST_FREE_PORT();
    if (port == 0) return "no free port";
    log = node.root() + "/kavo-server.log";
    std::vector<std::string> extra;
    for (const std::string& c : conf) extra.insert(extra.end(), {"--conf", c});
    return server.start(KAVO_SERVER_SCRIPT, KAVO_BUILD_DIR, node.root(), uint16_t(port), log,
                        node.root() + "/log/home.txt", extra);
  }
};

class ConfigPagesAgainstTheServer : public ::testing::Test {
 protected:
  Family one{"\\CST1"}, two{"\\CST2"};
  QTemporaryDir dir;
  QProcess client;
  QString sock;
  QProcess xserver;  // the private X server of the second start
  // The test's time from its start, and the time of the last mark: each
  // part says on stderr how long it took, so that a slow one is seen.
  QElapsedTimer clock;
  qint64 lastMark = 0;

  void Mark(const char* what) {
    const qint64 now = clock.elapsed();
    std::cerr << "config status " << now / 1000.0 << " s (+" << (now - lastMark) / 1000.0 << " s) " << what << "\n";
    lastMark = now;
  }

  void SetUp() override {
    clock.start();
    // The logon user's password in the first node's password file.
    std::string error;
    ASSERT_EQ(0, NODE_SET_CURRENT(one.node.root(), &error)) << error;
    ASSERT_EQ(0, AUTH_SET_PASSWORD("SUPER.SUPER", kPassword, std::strlen(kPassword)));
    ASSERT_EQ(one.Start({"interval 5", "hst01db $DATA.HIST.HST01DB", "history-dump-hst01db 10",
                         "hst02db $DATA.HIST.HST02DB", "history-dump-hst02db 60", "hst03db $DATA.HIST.HST03DB",
                         "history-dump-hst03db 600", "hst04db $DATA.HIST.HST04DB", "history-dump-hst04db 3600"}),
              "");
    Mark("the first family started");
    // The second node's clock runs ahead of the host's (its processes take
    // the offset from their environment; this process forgets it again).
    setenv("PLAT_CLOCK_OFFSET_US", std::to_string(kTwoAheadS * 1000000).c_str(), 1);
    const std::string started = two.Start({"interval 5", "disable-logon-commands on"});
    unsetenv("PLAT_CLOCK_OFFSET_US");
    PLAT_CLOCK_RELOAD();
    ASSERT_EQ(started, "");
    Mark("the second family started");
    ASSERT_TRUE(dir.isValid());
    const QByteArray ini = QString("[User Settings]\r\nExist=TRUE\r\nRefresh Rate=2\r\nCollector Count=2\r\n"
                                   "[Collector_Default]\r\nAddr=127.0.0.1\r\nPort=%1\r\nName=ST1\r\n"
                                   "[Collector_1]\r\nAddr=127.0.0.1\r\nPort=%1\r\nName=ST1\r\n"
                                   "[Collector_2]\r\nAddr=127.0.0.1\r\nPort=%2\r\nName=ST2\r\n")
                               .arg(one.port)
                               .arg(two.port)
                               .toLatin1();
    client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // "log": the actions log on the desktop.
    ASSERT_TRUE(KavoStartWith(client, dir.path(), ini, {"log"}, &sock));
    Mark("the client's hook answers");
  }
  void TearDown() override {
    KavoClose(client, sock);
    if (xserver.state() != QProcess::NotRunning) {
      xserver.terminate();
      if (!xserver.waitForFinished(10000)) xserver.kill();
      xserver.waitForFinished();
    }
    for (Family* f : {&one, &two})
      if (f->server.pid > 0) {
        EXPECT_TRUE(f->server.stop()) << Slurp(f->log);
      }
  }
  QString Ask(const QString& line) { return KavoAsk(sock, line); }
  void Do(const QString& line) { ASSERT_EQ(Ask(line), "ok") << line.toStdString(); }
  QString Get(const QString& what) { return Value(Ask("get " + what)); }
  QString Until(const QString& what, int ms, const std::function<bool(const QString&)>& ok) {
    return KavoValueUntil(sock, "get " + what, ms, ok);
  }
  QString Cell(const QString& grid, int col, int row) {
    return Value(Ask(QString("cell %1 %2 %3").arg(grid).arg(col).arg(row)));
  }
  // Update on the Status page; true once its reply is shown.
  bool Update() {
    if (Ask("set C_Panel_ServerStatus text waiting") != "ok" || Ask("click C_RzButton_Update") != "ok") return false;
    return Until("C_Panel_ServerStatus text", 60000, [](const QString& v) { return v.startsWith(" data collected"); })
        .startsWith(" data collected");
  }
  // The logon through the Security panel with the node user's password.
  void Logon() {
    Do("click Main_Button_Security");
    Do("set Security_Edit_UserId text SUPER.SUPER");
    Do(QString("set Security_Edit_Password text ") + kPassword);
    Do("click Security_Button_Logon");
    ASSERT_EQ(Until("Main_Button_Security text", 30000, [](const QString& v) { return v == "SUPER.SUPER"; }),
              "SUPER.SUPER")
        << Get("Security_Panel_Status text").toStdString();
  }
  // Whether a tab sheet's tab is shown in its tab row.
  bool TabShown(const QString& sheet) { return Ask("tabvisible " + sheet) == "ok true"; }
  // Every row of the trace grid.
  QStringList TraceRows() {
    QStringList out;
    const int n = Value(Ask("rows C_StringAlignGrid_Log")).toInt();
    for (int r = 0; r < n; ++r) out << Cell("C_StringAlignGrid_Log", 0, r);
    return out;
  }
  // The request code of a Send or Recv trace row or export line, -1 for
  // other rows (a row written before the clock difference was known has one
  // blank more in front).
  static int CodeOf(QString row) {
    if (row.startsWith(' ')) row.remove(0, 1);
    const QString kind = row.mid(16, 4);
    if (kind != "Send" && kind != "Recv") return -1;
    bool ok = false;
    const int c = row.mid(34, 6).toInt(&ok);
    return ok ? c : -1;
  }
};

}  // namespace statusservertest
