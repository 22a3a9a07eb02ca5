// The process screens' test family: one real server family in a test node
// that every case shares, the children the cases start (idle, burning
// their core, holding files, on a pseudo terminal), and the ProcessFamily
// fixture that drives the built KAVO program through its automation hook.
#pragma once

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "client/screens/tests/kavo_program.h"
#include "platform/proc/registry.h"
#include "testing/proc_fixture.h"

namespace processfamilytest {

inline std::string Slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
inline QString Value(const QString& answer) { return answer.startsWith("ok") ? answer.mid(3) : QString(); }

// The children of pid in the host's process table.
inline std::set<qint64> ChildrenOf(qint64 pid) {
  std::set<qint64> out;
  for (const QString& d : QDir("/proc").entryList(QDir::Dirs)) {
    bool ok = false;
    const qint64 p = d.toLongLong(&ok);
    if (!ok) continue;
    const std::string stat = Slurp("/proc/" + d.toStdString() + "/stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream w(stat.substr(close + 2));
    std::string state;
    long long ppid = 0;
    w >> state >> ppid;
    if (ppid == pid && state != "Z") out.insert(p);
  }
  return out;
}

// The children of pid that have joined the node: those the host shows as
// its children that have their record in the node's registry. A child that
// has been created but not joined yet (a general server starting on a busy
// host) is no node process: no listing of the server names it yet.
inline std::set<qint64> JoinedChildrenOf(qint64 pid) {
  const std::set<qint64> host = ChildrenOf(pid);
  std::set<qint64> out;
  for (const PLAT_PROC_REC& r : PLAT_PROC_LIST())
    if (host.count(r.pid)) out.insert(r.pid);
  return out;
}

// The node, its server family and the client every case of the suite uses
// (a family costs its start-up once). The node measures the host's CPUs,
// processes and open files; a file open of a test child has simulated
// counters from a FILE line of the rate file that names it, so each finished
// window reports it.
struct Shared {
  TestProcNode node{"BACKEND cpu real\nBACKEND process real\nBACKEND file real\n"};
  QTemporaryDir dir;
  QString sock;
  QProcess client;
  std::string home;
  int port = 0;
  bool up = false;
};
inline Shared* g_family = nullptr;
constexpr char kFileRates[] = "FILE BUSY_TIME=1000 READS=4\n";

struct ProcessFamily : ::testing::Test {
  static void SetUpTestSuite() {
    g_family = new Shared;
    Shared& f = *g_family;
    f.node.add_program("$SYSTEM.SYSTEM.JQKAVO", KAVO_JQKAVO_PATH);
    f.node.add_program("$SYSTEM.SYSTEM.NSKCOM", KAVO_NSKCOM_PATH);
    f.node.add_program("$SYSTEM.SYSTEM.TMFSERVE", KAVO_TMFSERVE_PATH);
    f.node.write_file("measure/rates", kFileRates);
    f.home = f.node.root() + "/home.txt";
    f.port = TEST_FREE_PORT();
    ASSERT_NE(f.port, 0);
    ASSERT_TRUE(f.node.start_kavo(KAVO_RUN_PATH, static_cast<uint16_t>(f.port), f.home, "", 30)) << Slurp(f.home);
    ASSERT_TRUE(f.dir.isValid());
    f.client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    ASSERT_TRUE(KavoStart(f.client, f.dir.path(), f.port, "TEST1", &f.sock));
    // Connected once the overview shows CPU 0 (a figure, or the state letter
    // of a node without CPU measurements).
    KavoAskUntil(f.sock, "get SO_RzLabel_Busy00 text", 120000,
                 [](const QString& a) { return !Value(a).trimmed().isEmpty(); });
    f.up = true;
  }
  static void TearDownTestSuite() {
    if (g_family == nullptr) return;
    Shared& f = *g_family;
    if (f.client.state() != QProcess::NotRunning) {
      KavoAsk(f.sock, "close");
      if (!f.client.waitForFinished(20000)) f.client.kill();
      f.client.waitForFinished(5000);
    }
    f.node.stop_all();
    delete g_family;
    g_family = nullptr;
  }

  TestProcNode& node = g_family->node;
  QTemporaryDir& dir = g_family->dir;
  const QString& sock = g_family->sock;
  const std::string& home = g_family->home;
  QProcess child;

  void SetUp() override { ASSERT_TRUE(g_family->up) << "the family did not start"; }
  void TearDown() override { EndChild(); }
  // Asks until ok() holds of the answer, or until ms have passed in which
  // the family had its CPUs: the time its processes (the node's and the
  // client) waited for a CPU meanwhile, by the host's run-queue figures,
  // is added to the limit (at most ten times ms in all). The last answer.
  QString AskUntil(const QString& line, int ms, const std::function<bool(const QString&)>& ok) {
    std::map<qint64, long long> waited;  // ns by pid, when first seen
    long long lost_ns = 0;
    const auto look = [&] {
      std::vector<pid_t> pids = TEST_NODE_PIDS(node.root());
      pids.push_back(static_cast<pid_t>(g_family->client.processId()));
      for (pid_t p : pids) {
        long long run = 0, wait = -1;
        std::istringstream(Slurp("/proc/" + std::to_string(p) + "/schedstat")) >> run >> wait;
        if (wait < 0) continue;
        auto [at, fresh] = waited.emplace(p, wait);
        if (!fresh && wait > at->second) {
          lost_ns += wait - at->second;
          at->second = wait;
        }
      }
    };
    look();
    QElapsedTimer wall;
    wall.start();
    QString a;
    for (;;) {
      a = KavoAsk(sock, line);
      if (ok(a)) return a;
      look();
      const qint64 limit = std::min<qint64>(ms + lost_ns / 1000000, 10LL * ms);
      if (wall.elapsed() >= limit) {
        std::fprintf(stderr, "wait ran out after %lld ms (%lld ms of it waiting for a CPU): %s -> %s\n",
                     static_cast<long long>(wall.elapsed()), lost_ns / 1000000, line.toUtf8().constData(),
                     a.left(200).toUtf8().constData());
        return a;
      }
      QDeadlineTimer pause(200);
      while (!pause.hasExpired()) {
        QCoreApplication::processEvents();
        QThread::msleep(10);
      }
    }
  }
  // A grid's store through the hook: the header, then one row of cells per record.
  std::vector<QStringList> DumpOf(const QString& grid) {
    const QString file = dir.path() + "/" + grid + ".dump";
    if (!KavoAsk(sock, "griddump " + grid + " " + file).startsWith("ok")) return {};
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return {};
    std::vector<QStringList> rows;
    for (const QByteArray& l : f.readAll().split('\n'))
      if (!l.isEmpty()) rows.push_back(QString::fromUtf8(l).split('\t'));
    return rows;
  }
  std::vector<QStringList> Dump() { return DumpOf("AP_KavoGrid"); }
  // The last core of this test's own: a child pinned there keeps its CPU.
  static int OwnCore() {
    cpu_set_t mine;
    CPU_ZERO(&mine);
    if (sched_getaffinity(0, sizeof mine, &mine) != 0) return 0;
    int core = 0;
    for (int c = 0; c < CPU_SETSIZE; ++c)
      if (CPU_ISSET(c, &mine)) core = c;
    return core;
  }
  // The child's All Processes row once it runs program (its exec done) and
  // its CPU is settled. A process is listed under the CPU of its last
  // reading until the next listing: the first answer after the child's
  // pinning may still give the CPU it was forked on, the next one gives
  // the CPU it runs on now. So two answers in a row must agree.
  QStringList RowOnceItRuns(qint64 pid, const QString& program) {
    QString before;
    for (int i = 0; i < 20; ++i) {
      const std::vector<QStringList> d = Ask("28", "", pid);
      const QStringList* r = Row(d, pid);
      const bool runs = r != nullptr && r->value(70).contains(program);
      const QString cpupin = runs ? r->value(0).trimmed() : QString();
      if (runs && cpupin == before) return *r;
      before = cpupin;
    }
    return {};
  }
  // Asks for a selection and waits for an answer that holds a row of want
  // (an OSS pid), or for the displays to move on.
  std::vector<QStringList> Ask(const QString& kind, const QString& value, qint64 want) {
    const int before = Displays();
    EXPECT_EQ(KavoAsk(sock, "switchpage Switch_Page_to_AP " + kind + " " + value), "ok");
    return AnswerAfter(before, want);
  }
  // Asks through the Config panel (its buttons clicked in turn, then
  // Request) and waits as Ask does.
  std::vector<QStringList> AskPanel(const QStringList& clicks, const QString& id, qint64 want) {
    const int before = Displays();
    for (const QString& b : clicks) EXPECT_EQ(KavoAsk(sock, "click " + b), "ok") << b.toStdString();
    EXPECT_EQ(KavoAsk(sock, "set AP_RzComboBox_ID currentText " + id), "ok");
    EXPECT_EQ(KavoAsk(sock, "click AP_RzButton_Request"), "ok");
    return AnswerAfter(before, want);
  }
  int Displays() { return Value(KavoAsk(sock, "get AP_Screen kavoDisplays")).toInt(); }
  // The rows of the first display after display number before that holds a
  // row of want (any display when want < 0).
  std::vector<QStringList> AnswerAfter(int before, qint64 want) {
    std::vector<QStringList> d;
    AskUntil("page", 60000, [&](const QString&) {
      if (Displays() <= before) return false;
      d = Dump();
      return want < 0 || Row(d, want) != nullptr;
    });
    return d;
  }
  QString Caption() { return Value(KavoAsk(sock, "get AP_RzPanel_Display text")).trimmed(); }
  // The server's main process: the node's JQKAVO whose parent is none.
  qint64 MainPid() {
    const auto comm = [](qint64 pid) {
      return QString::fromStdString(Slurp("/proc/" + std::to_string(pid) + "/comm")).trimmed();
    };
    for (pid_t p : TEST_NODE_PIDS(node.root()))
      if (comm(p) == "JQKAVO" && comm(StatField(p, 4).toLongLong()) != "JQKAVO") return p;
    return -1;
  }
  // Field n (from 1, as proc(5) numbers them) of a process's stat.
  static QString StatField(qint64 pid, int n) {
    const std::string stat = Slurp("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return {};
    std::istringstream w(stat.substr(close + 2));
    std::string v;
    for (int i = 3; i <= n && w >> v; ++i)
      if (i == n) return QString::fromStdString(v);
    return {};
  }
  static const QStringList* Row(const std::vector<QStringList>& d, qint64 pid) {
    for (size_t i = 1; i < d.size(); ++i)
      if (d[i].value(67).trimmed().toLongLong() == pid) return &d[i];
    return nullptr;
  }
  void EndChild() {
    if (child.state() != QProcess::NotRunning) {
      child.kill();
      child.waitForFinished(5000);
    }
  }
  // The parts of the one test, each with a child of its own.
  void AllProcessesTreesAndVadAru();
  void AllProcessesSelections();
  void ProcessEntityAndProcessH();
  void ProcessDetail();
  void TopProcessesAndLastStartStop();
};

}  // namespace processfamilytest
