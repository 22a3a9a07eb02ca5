// The built KAVO program's process screens against one real server family
// in a test node (every case shares it), read through the automation hook:
// All Processes lists the test's own child with its real program file, a
// process, a CPU and a user selection narrow the list as the host's process
// table does, the descendants tree hangs the grandchild under the child, and
// VadAru shows the server's own status page, follows its function keys and
// Page Down, and shows the server's error for a plain process; Process
// Entity and ProcessH Entity of a child that starts idle and then burns its
// core, faulting pages as it goes; Process Detail of a child holding two
// files, idle and then burning its core (pinned; the tests run alone); Top
// Processes and Last Start/Stop of a burning child, clicked and their menus
// used as a user does.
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
#include "testing/proc_fixture.h"

namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
QString Value(const QString& answer) { return answer.startsWith("ok") ? answer.mid(3) : QString(); }

// The children of pid in the host's process table.
std::set<qint64> ChildrenOf(qint64 pid) {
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
Shared* g_family = nullptr;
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

void ProcessFamily::AllProcessesTreesAndVadAru() {
  // The test's child, with a child of its own.
  child.start("/bin/sh", {"-c", "sleep 300 & wait"});
  ASSERT_TRUE(child.waitForStarted());
  const qint64 sh = child.processId();
  std::set<qint64> kids;
  for (int i = 0; i < 100 && kids.empty(); ++i) {
    kids = ChildrenOf(sh);
    if (kids.empty()) usleep(50000);
  }
  ASSERT_EQ(kids.size(), 1u);
  const qint64 sleeper = *kids.begin();

  // Every process: the child with its program file and its cpu,pin.
  std::vector<QStringList> d = Ask("28", "", sh);
  const QStringList* r = Row(d, sh);
  ASSERT_NE(r, nullptr) << "rows: " << d.size() << " status: "
                        << KavoAsk(sock, "get AP_Panel_Status text").toStdString() << " displays: "
                        << KavoAsk(sock, "get AP_Screen kavoDisplays").toStdString() << " dump: "
                        << KavoAsk(sock, "griddump AP_KavoGrid " + dir.path() + "/x").toStdString() << Slurp(home);
  EXPECT_EQ(r->value(70).trimmed(), QFileInfo("/proc/" + QString::number(sh) + "/exe").canonicalFilePath());
  const QString cpupin = r->value(0).trimmed(), user = r->value(34).trimmed();
  const QString program = r->value(70).trimmed();
  const qint64 main_pid = MainPid();
  EXPECT_TRUE(cpupin.contains(',')) << cpupin.toStdString();
  ASSERT_NE(Row(d, sleeper), nullptr);
  EXPECT_GT(d.size(), 3u);

  // One process by its cpu,pin: that process alone.
  d = Ask("34", cpupin, sh);
  ASSERT_EQ(d.size(), 2u);
  EXPECT_NE(Row(d, sh), nullptr);

  // One CPU: every row runs there.
  const QString cpu = cpupin.section(',', 0, 0);
  d = Ask("29", QString::number(cpu.toInt()), -1);
  ASSERT_GT(d.size(), 1u);
  for (size_t i = 1; i < d.size(); ++i) EXPECT_EQ(d[i].value(0).section(',', 0, 0).toInt(), cpu.toInt());

  // One user: every row is that user's, the test's processes among them.
  d = Ask("31", user, sh);
  ASSERT_GT(d.size(), 1u);
  for (size_t i = 1; i < d.size(); ++i) EXPECT_EQ(d[i].value(34).trimmed(), user);
  EXPECT_NE(Row(d, sleeper), nullptr);

  // One object file: every row runs the shell's program, the child among them.
  d = Ask("32", program, sh);
  ASSERT_GT(d.size(), 1u);
  for (size_t i = 1; i < d.size(); ++i) EXPECT_EQ(d[i].value(70).trimmed(), program);
  EXPECT_NE(Row(d, sh), nullptr);

  // One ancestor and the descendants of the server's main process: the
  // processes it created, as the host's process table has them.
  ASSERT_GT(main_pid, 0);
  for (const char* kind : {"33", "35"}) {
    // Children come and go (general servers): those there before the request
    // and still there once the list is in must be listed, and every listed
    // process is one of them or one that came or went meanwhile.
    const std::set<qint64> before = ChildrenOf(main_pid);
    ASSERT_FALSE(before.empty());
    d = Ask(kind, "$KAVO", *before.begin());
    std::set<qint64> listed, missing;
    AskUntil("page", 60000, [&](const QString&) {
      listed.clear();
      missing.clear();
      for (const QStringList& row : Dump()) listed.insert(row.value(67).trimmed().toLongLong());
      const std::set<qint64> now = ChildrenOf(main_pid);
      for (qint64 p : before)
        if (now.count(p) && !listed.count(p)) missing.insert(p);
      return missing.empty();
    });
    EXPECT_TRUE(missing.empty()) << "selection " << kind << ": " << missing.size() << " of the children not listed:" << [&] {
      std::string o;
      for (qint64 p : missing) {
        const std::string status = Slurp("/proc/" + std::to_string(p) + "/status");
        const size_t at = status.find("Cpus_allowed_list:");
        o += " " + std::to_string(p) + " (" + status.substr(6, status.find('\n') - 6) + ", cores " +
             (at == std::string::npos ? "?" : status.substr(at + 19, status.find('\n', at) - at - 19)) + ")";
      }
      return o;
    }();
    const std::set<qint64> now = ChildrenOf(main_pid);
    for (qint64 p : listed)
      EXPECT_TRUE(now.count(p) || !before.count(p) || !QFileInfo::exists("/proc/" + QString::number(p)))
          << "selection " << kind << " lists " << p << ", no child of the server's main process";
    EXPECT_FALSE(listed.count(sh)) << "selection " << kind << " lists the test's own child";
  }
  EXPECT_EQ(Value(KavoAsk(sock, "get AP_RzPanel_Display text")).trimmed(), "NSK/OSS Process Descendants = $KAVO");

  // The descendants tree of every process hangs the sleeper under the child.
  d = Ask("28", "", sleeper);
  ASSERT_EQ(KavoAsk(sock, "click AP_Button_Tree"), "ok");
  ASSERT_EQ(KavoAsk(sock, "click AP_RzButton_Tree_Request"), "ok");
  const QStringList tree = Value(KavoAsk(sock, "treedump AP_RzTreeView_Descendant")).split('|');
  ASSERT_NE(Row(d, sh), nullptr);
  ASSERT_NE(Row(d, sleeper), nullptr);
  const QString sh_name = Row(d, sh)->value(72).trimmed(), sleeper_name = Row(d, sleeper)->value(72).trimmed();
  int at = -1, depth = -1;
  for (int i = 0; i < tree.size(); ++i) {
    const QString t = tree[i];
    const int dep = int(t.size() - QString(t).remove(QRegularExpression("^\\t+")).size());
    if (at < 0 && t.trimmed().startsWith(sh_name + " ")) {
      at = i;
      depth = dep;
    } else if (at >= 0 && dep <= depth) {
      break;
    } else if (at >= 0 && dep == depth + 1 && t.trimmed().startsWith(sleeper_name)) {
      at = -2;  // found under it
      break;
    }
  }
  EXPECT_EQ(at, -2) << tree.join('\n').toStdString();

  // VadAru: the server's own status page; its function keys and Page Down
  // through the main window's keys while the page is shown; then a plain
  // process's error.
  ASSERT_EQ(KavoAsk(sock, "switchpage Switch_Page_to_PG $KAVO"), "ok");
  const QString title = AskUntil("get PG_RzLabel_PageName text", 60000,
                                     [](const QString& a) { return !Value(a).trimmed().isEmpty(); });
  EXPECT_FALSE(Value(title).trimmed().isEmpty()) << Slurp(home);
  EXPECT_EQ(Value(KavoAsk(sock, "page")), "19");
  auto pg_title = [&] { return Value(KavoAsk(sock, "get PG_RzLabel_PageName text")).trimmed(); };
  auto pg_line = [&](int k) { return Value(KavoAsk(sock, QString("cell PG_StringAlignGrid 0 %1").arg(k))); };
  // F1: the menu page of the server's main process, its lines as the server wrote them.
  ASSERT_EQ(KavoAsk(sock, "key Form_KAVO F1"), "ok");
  EXPECT_EQ(Value(AskUntil("get PG_RzLabel_PageName text", 60000,
                               [](const QString& a) { return Value(a).trimmed() == "F1-Menu"; }))
                .trimmed(),
            "F1-Menu");
  EXPECT_EQ(Value(KavoAsk(sock, "get PG_SpeedButton_F1 checked")), "true");
  EXPECT_EQ(pg_line(3).trimmed(), "F2  - General info 1");  // the page's line 4
  EXPECT_EQ(pg_line(4).trimmed(), "F3  - Openers");
  // Shift+F3: the program's third user page (this server defines none).
  ASSERT_EQ(KavoAsk(sock, "key Form_KAVO Shift+F3"), "ok");
  EXPECT_EQ(Value(AskUntil("get PG_RzLabel_PageName text", 60000,
                               [](const QString& a) { return Value(a).trimmed() == "SF3-UNDEFINED"; }))
                .trimmed(),
            "SF3-UNDEFINED");
  // F4: the process's open files, numbered from 0 on the page's third line;
  // Page Down moves the list on.
  ASSERT_EQ(KavoAsk(sock, "key Form_KAVO F4"), "ok");
  AskUntil("get PG_RzLabel_PageName text", 60000,
               [](const QString& a) { return Value(a).trimmed() == "F4-Files"; });
  ASSERT_EQ(pg_title(), "F4-Files");
  const auto first_file = [&] { return pg_line(2).trimmed().section(' ', 0, 0); };
  AskUntil("get PG_BitBtn_PageDown enabled", 60000, [](const QString& a) { return Value(a) == "true"; });
  EXPECT_EQ(first_file(), "0") << pg_line(2).toStdString();
  ASSERT_EQ(Value(KavoAsk(sock, "get PG_BitBtn_PageDown enabled")), "true");
  ASSERT_EQ(KavoAsk(sock, "key Form_KAVO PgDown"), "ok");
  AskUntil("page", 60000, [&](const QString&) { return first_file().toInt() > 0; });
  EXPECT_GT(first_file().toInt(), 0) << pg_line(2).toStdString();
  EXPECT_EQ(pg_title(), "F4-Files");

  ASSERT_EQ(KavoAsk(sock, "switchpage Switch_Page_to_PG " + cpupin), "ok");
  const QString err = AskUntil("get PG_Panel_Status text", 60000,
                                   [](const QString& a) { return !Value(a).trimmed().isEmpty(); });
  EXPECT_FALSE(Value(err).trimmed().isEmpty());
  EXPECT_TRUE(Value(KavoAsk(sock, "get PG_RzLabel_PageName text")).trimmed().isEmpty());
}

// The selections of the Config panel the drill-downs above do not make:
// one home terminal (a child whose controlling terminal is a pseudo
// terminal of the test's own), one process by name, and Guardian or OSS
// processes only (every Linux process is an OSS process: of one terminal,
// the Guardian list is empty, the OSS one lists its process).
void ProcessFamily::AllProcessesSelections() {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string slave = ptsname(master);
  const pid_t tty_child = fork();
  if (tty_child == 0) {
    // A session of its own whose controlling terminal is the slave.
    setsid();
    const int fd = open(slave.c_str(), O_RDWR);
    if (fd < 0 || ioctl(fd, TIOCSCTTY, 0) != 0) _exit(127);
    execl("/bin/sleep", "sleep", "300", static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(tty_child, 0);
  struct END {
    pid_t pid;
    int fd;
    ~END() {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      close(fd);
    }
  } end{tty_child, master};
  // Its terminal once it runs sleep: the device of the slave.
  struct stat st {};
  ASSERT_EQ(stat(slave.c_str(), &st), 0);
  const qint64 tty = static_cast<qint64>(st.st_rdev);
  for (int i = 0; i < 250 && !(StatField(tty_child, 7).toLongLong() == tty &&
                               QFileInfo("/proc/" + QString::number(tty_child) + "/exe").canonicalFilePath().endsWith("sleep"));
       ++i)
    usleep(20000);
  ASSERT_EQ(StatField(tty_child, 7).toLongLong(), tty);
  const QString term = "$TTY.#PTS" + QString::fromStdString(slave.substr(slave.rfind('/') + 1));

  // One home terminal: exactly the processes of that terminal in the host's
  // process table (the child alone).
  std::vector<QStringList> d = Ask("30", term, tty_child);
  std::set<qint64> listed, on_term;
  for (size_t i = 1; i < d.size(); ++i) {
    EXPECT_EQ(d[i].value(48).trimmed(), term);
    listed.insert(d[i].value(67).trimmed().toLongLong());
  }
  for (const QString& e : QDir("/proc").entryList(QDir::Dirs)) {
    bool ok = false;
    const qint64 p = e.toLongLong(&ok);
    if (ok && StatField(p, 7).toLongLong() == tty) on_term.insert(p);
  }
  EXPECT_EQ(listed, on_term);
  EXPECT_EQ(listed, std::set<qint64>{tty_child});
  EXPECT_EQ(Caption(), "NSK/OSS Single HomeTerm = " + term);

  // One process by name through the Config panel: the server's main process alone.
  const qint64 main_pid = MainPid();
  ASSERT_GT(main_pid, 0);
  d = AskPanel({"AP_RzRadioButton_ALL", "AP_RzRadioButton_PName"}, "$KAVO", main_pid);
  ASSERT_EQ(d.size(), 2u);
  EXPECT_NE(Row(d, main_pid), nullptr);
  EXPECT_EQ(d[1].value(1).trimmed(), "$KAVO");
  EXPECT_EQ(Caption(), "NSK/OSS Single Process Name = $KAVO");

  // OSS only, of the same terminal: the child, of type O.
  d = AskPanel({"AP_RzRadioButton_ALL", "AP_RzRadioButton_HomeTerm", "AP_RzRadioButton_OSS"}, term, tty_child);
  ASSERT_EQ(d.size(), 2u);
  EXPECT_NE(Row(d, tty_child), nullptr);
  EXPECT_EQ(d[1].value(6).trimmed(), "O");
  EXPECT_EQ(Caption(), "OSS only Single HomeTerm = " + term);

  // Guardian only, of the same terminal: none, with the server's "not
  // found" in the status panel and no rows of the answer before.
  for (const char* b : {"AP_RzRadioButton_ALL", "AP_RzRadioButton_HomeTerm", "AP_RzRadioButton_NSK"})
    ASSERT_EQ(KavoAsk(sock, QString("click ") + b), "ok");
  ASSERT_EQ(KavoAsk(sock, "set AP_RzComboBox_ID currentText " + term), "ok");
  ASSERT_EQ(KavoAsk(sock, "click AP_RzButton_Request"), "ok");
  const QString status = AskUntil("get AP_Panel_Status text", 60000, [](const QString& a) {
    return Value(a).contains("not found", Qt::CaseInsensitive);
  });
  EXPECT_TRUE(Value(status).contains("not found", Qt::CaseInsensitive)) << status.toStdString();
  EXPECT_EQ(Dump().size(), 1u);  // the header alone
  EXPECT_EQ(Caption(), "NSK only Single HomeTerm = " + term);
}

// Process Entity and ProcessH Entity of a child pinned to one core that
// starts idle and, once told, burns it while faulting pages (awk building a
// 32 MB string over and over): Process Entity shows its busy rising, and its
// page faults and dispatches as counts per second of the same window as its
// busy figure; Rated unchecked shows the raw counts of that record at once.
// ProcessH fills its grid from the node's histogram for the child (three
// procedures in the rate file, most samples first), leaves the rows after
// them empty, and prints its listing to an injected PDF printer.
void ProcessFamily::ProcessEntityAndProcessH() {
  child.start("taskset", {"-c", QString::number(OwnCore()), "/bin/sh", "-c",
                          "read go; exec awk 'BEGIN { while (1) { s = \"x\"; for (i = 0; i < 25; i++) s = s s } }'"});
  ASSERT_TRUE(child.waitForStarted());
  const qint64 pid = child.processId();
  const QStringList row = RowOnceItRuns(pid, "sh");
  ASSERT_FALSE(row.isEmpty());
  const QString cpupin = row.value(0).trimmed();
  const int cpu = cpupin.section(',', 0, 0).toInt(), pin = cpupin.section(',', 1, 1).toInt();
  // The node's histogram of the child: samples per second of the node clock.
  const std::string who = "PROCESSH CPU=" + std::to_string(cpu) + " PIN=" + std::to_string(pin);
  node.write_file("measure/rates", std::string(kFileRates) + who +
                                       " CODE_RANGE=1 PROCEDURE_NAME=KV_SORT SAMPLES=20 WINDOW_SAMPLES=100\n" + who +
                                       " CODE_RANGE=2 PROCEDURE_NAME=KV_MAIN SAMPLES=40\n" + who +
                                       " CODE_RANGE=3 PROCEDURE_NAME=KV_IO SAMPLES=10\n");

  // ProcessH first: its first window is the longest to wait for.
  ASSERT_EQ(KavoAsk(sock, "switchpage Switch_Page_to_MH " + cpupin), "ok");
  EXPECT_EQ(Value(KavoAsk(sock, "page")), "17");
  // Process Entity of the same child: the idle child's first window.
  ASSERT_EQ(KavoAsk(sock, "switchpage Switch_Page_to_PE " + cpupin), "ok");
  EXPECT_EQ(Value(KavoAsk(sock, "page")), "18");
  // A window reports only the records that moved: to see the idle child,
  // the request is stopped and made again with "Display All records".
  const QString asking = Value(KavoAsk(sock, "get PE_RzButton_Connect text"));
  ASSERT_EQ(KavoAsk(sock, "click PE_RzButton_Connect"), "ok");
  EXPECT_NE(Value(KavoAsk(sock, "get PE_RzButton_Connect text")), asking);
  ASSERT_EQ(KavoAsk(sock, "set PE_RzCheckBox_AllRecs checked true"), "ok");
  ASSERT_EQ(KavoAsk(sock, "click PE_RzButton_Connect"), "ok");
  EXPECT_EQ(Value(KavoAsk(sock, "get PE_RzButton_Connect text")), asking);
  auto pe_row = [&] {
    for (const QStringList& r : DumpOf("PE_KavoGrid"))
      if (r.value(0).trimmed() == cpupin) return r;
    return QStringList();
  };
  auto number = [](QString t) { return t.remove('%').remove(',').trimmed().toDouble(); };
  QStringList pe;
  AskUntil("page", 60000, [&](const QString&) { return (pe = pe_row()).value(5).endsWith('%'); });
  // The idle child's row (every record asked for); without it, its busy is 0.
  if (!pe.value(5).endsWith('%'))
    ADD_FAILURE() << "no row of the idle child " << cpupin.toStdString() << ": status "
                  << Value(KavoAsk(sock, "get PE_Panel_Status text")).toStdString() << ", all records "
                  << Value(KavoAsk(sock, "get PE_RzCheckBox_AllRecs checked")).toStdString() << ", rows " << [&] {
                       std::string o;
                       for (const QStringList& r : DumpOf("PE_KavoGrid")) o += " " + r.value(0).toStdString();
                       return o;
                     }();
  const double idle = number(pe.value(5));
  const std::string stat = "/proc/" + std::to_string(pid) + "/stat";
  const auto cpu_ticks = [&] {
    std::string t = Slurp(stat);
    std::istringstream w(t.substr(t.rfind(')') + 2));
    std::string v;
    long long u = 0, s = 0;
    for (int i = 3; i <= 15 && w >> v; ++i) {
      if (i == 14) u = std::stoll(v);
      if (i == 15) s = std::stoll(v);
    }
    return u + s;
  };
  const long long ticks0 = cpu_ticks();
  child.write("go\n");
  double busy = 0;
  AskUntil("page", 90000, [&](const QString&) {
    pe = pe_row();
    busy = number(pe.value(5));
    return pe.value(5).endsWith('%') && busy > idle && busy >= 10 && number(pe.value(11)) > 0;
  });
  ASSERT_GT(cpu_ticks() - ticks0, sysconf(_SC_CLK_TCK) / 10) << "the host gave the child under 0.1 s of CPU";
  EXPECT_GT(busy, idle);
  EXPECT_GE(busy, 10.0);
  EXPECT_LE(busy, 110.0);  // the reads' skew at the window's ends, as in Process Detail below
  // One record rated and raw: the busy figure is its time over the window's
  // length, the rates are its counts over the whole seconds of that length
  // (a count per second with two decimals).
  QStringList rated, raw;
  for (int i = 0; i < 10; ++i) {
    const QString shown = Value(KavoAsk(sock, "get PE_Screen kavoDisplays"));
    rated = pe_row();
    ASSERT_EQ(KavoAsk(sock, "click PE_RzCheckBox_Rated"), "ok");
    raw = pe_row();
    ASSERT_EQ(KavoAsk(sock, "click PE_RzCheckBox_Rated"), "ok");
    if (Value(KavoAsk(sock, "get PE_Screen kavoDisplays")) == shown && number(rated.value(5)) > 0) break;
  }
  EXPECT_FALSE(raw.value(5).endsWith('%')) << raw.value(5).toStdString();
  const double window = number(raw.value(5)) / (number(rated.value(5)) / 100);
  ASSERT_GE(window, 1.0) << rated.value(5).toStdString() << " " << raw.value(5).toStdString();
  // A count over whole seconds: one of the whole numbers next to the
  // window (rounding of the shown busy figures) gives it.
  auto per_second = [&](int column) {
    const double count = number(raw.value(column)), rate = number(rated.value(column));
    for (double whole : {std::floor(window - 0.01), std::floor(window + 0.01)})
      if (std::fabs(rate * whole - count) <= 0.01 * whole + 1) return true;
    ADD_FAILURE() << "column " << column << ": rated " << rated.value(column).toStdString() << " raw "
                  << raw.value(column).toStdString() << " over a window of " << window << " s";
    return false;
  };
  EXPECT_GT(number(raw.value(11)), 0);
  per_second(11);  // page faults
  if (number(raw.value(10)) > 0) per_second(10);  // dispatches
  EXPECT_TRUE(pe_row().value(5).endsWith('%'));

  // ProcessH: the histogram's procedures, most samples first, then empty rows.
  const auto mh_cell = [&](int c, int r) { return Value(KavoAsk(sock, QString("cell MH_StringAlignGrid %1 %2").arg(c).arg(r))); };
  AskUntil("cell MH_StringAlignGrid 1 5", 120000, [](const QString& a) { return Value(a).trimmed() == "KV_IO"; });
  EXPECT_EQ(Value(KavoAsk(sock, "get MH_RzLabel_CpuPin text")).remove(' '), cpupin);
  const QStringList names = {"KV_MAIN", "KV_SORT", "KV_IO"};
  const double listed[] = {400.0 / 7, 200.0 / 7, 100.0 / 7}, total[] = {40, 20, 10};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(mh_cell(1, 3 + i).trimmed(), names[i]) << "row " << 3 + i;
    EXPECT_EQ(mh_cell(0, 3 + i).trimmed(), "UC");
    EXPECT_NEAR(number(mh_cell(2, 3 + i)), listed[i], 0.11) << names[i].toStdString();
    EXPECT_NEAR(number(mh_cell(3, 3 + i)), total[i], 0.11) << names[i].toStdString();
  }
  EXPECT_NEAR(number(mh_cell(4, 3)) / number(mh_cell(4, 4)), 2.0, 0.01);
  for (int r = 6; r < 12; ++r)
    for (int c = 0; c < 5; ++c) EXPECT_EQ(mh_cell(c, r), "") << "cell " << c << "," << r;
  // Printed to a PDF printer the test puts in.
  const QString pdf = dir.path() + "/processh.pdf";
  ASSERT_EQ(KavoAsk(sock, "mhprinter " + pdf), "ok");
  ASSERT_EQ(KavoAsk(sock, "click MH_Button_PrintList"), "ok");
  ASSERT_TRUE(QFileInfo(pdf).size() > 0);
  if (!QStandardPaths::findExecutable("pdftotext").isEmpty()) {
    QProcess p;
    p.start("pdftotext", {"-layout", pdf, "-"});
    ASSERT_TRUE(p.waitForFinished(20000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(text.contains("KAVO ProcessH Procedure Listing for ")) << text.toStdString();
    for (const QString& n : names) EXPECT_TRUE(text.contains(n)) << n.toStdString();
  }
}

// Process Detail of a test child that holds two files of the node's $DATA
// volume open: its header as /proc gives it, the sub-grid requests its first
// header reply sends, and once the child burns its core, the process
// counters moving with it (busy and dispatches up from the idle child's),
// rated or raw at the Rated box with no new request.
void ProcessFamily::ProcessDetail() {
  const std::string sub = node.root() + "/vol/DATA/PDTEST";
  QDir().mkpath(QString::fromStdString(sub));
  for (const char* n : {"ONE", "TWO"}) std::ofstream(sub + "/" + n) << "data\n";
  // Pinned to one CPU of this test's own, one step nicer than the test (a
  // priority of its own); it burns once it reads a line.
  child.start("taskset", {"-c", QString::number(OwnCore()), "nice", "-n", "1", "/bin/sh", "-c",
                          "exec 3<\"$0/ONE\" 4<\"$0/TWO\"; read go; while :; do :; done", QString::fromStdString(sub)});
  ASSERT_TRUE(child.waitForStarted());
  const qint64 pid = child.processId();
  // The child's cpu,pin from All Processes, once it runs the shell.
  const QStringList row = RowOnceItRuns(pid, "sh");
  ASSERT_FALSE(row.isEmpty());
  const QStringList* r = &row;
  const QString cpupin = r->value(0).trimmed();
  // Its two opens (descriptors 3 and 4) get simulated counters from lines
  // that name them, so that each finished window reports them.
  {
    const std::string pin = QString::number(cpupin.section(QChar(44), 1).trimmed().toInt()).toStdString();
    std::string rates = kFileRates;
    for (const char* fd : {"3", "4"})
      rates += std::string("FILE OPENER_PIN=") + pin + " FILE_NUMBER=" + fd + " BUSY_TIME=1000 READS=4\n";
    node.write_file("measure/rates", rates);
  }
  ASSERT_EQ(KavoAsk(sock, "switchpage Switch_Page_to_MP " + cpupin), "ok");
  const QString got = AskUntil("get MP_RzLabel_CpuPin text", 60000,
                                   [](const QString& a) { return !Value(a).trimmed().isEmpty(); });
  EXPECT_EQ(Value(got).remove(' '), cpupin);
  EXPECT_EQ(Value(KavoAsk(sock, "get MP_RzLabel_Guardian text")).trimmed().isEmpty(), false);
  EXPECT_EQ(Value(KavoAsk(sock, "get MP_RzLabel_ProcType text")).trimmed(), "O");
  EXPECT_EQ(Value(KavoAsk(sock, "get MP_RzLabel_User text")).trimmed(), r->value(34).trimmed());
  // The priority as the host's nice value gives it (150 less 5 a step).
  const int nice = StatField(pid, 19).toInt();
  EXPECT_EQ(nice, getpriority(PRIO_PROCESS, 0) + 1);
  EXPECT_EQ(Value(KavoAsk(sock, "get MP_RzLabel_Pri text")).trimmed(), QString::number(150 - 5 * nice));
  // The program file: the child's executable, in the object label and in
  // full from the detail reply.
  const QString exe = QFileInfo("/proc/" + QString::number(pid) + "/exe").canonicalFilePath();
  ASSERT_FALSE(exe.isEmpty());
  EXPECT_EQ(Value(KavoAsk(sock, "get MP_RzLabel_Guardian text")).trimmed(), exe);
  EXPECT_EQ(Value(AskUntil("get MP_RzLabel_oss_program_path_name text", 60000,
                               [](const QString& a) { return !Value(a).trimmed().isEmpty(); }))
                .trimmed(),
            exe);
  // (The object label of an OSS process takes the path of the detail
  // reply at the next header reply.)
  EXPECT_EQ(Value(AskUntil("get MP_RzLabel_Obj text", 60000,
                               [&](const QString& a) { return Value(a).trimmed() == exe; }))
                .trimmed(),
            exe);
  // The state: the child waiting for its line is runnable (sleeping, S);
  // stopped (T) it is suspended at the next refresh, and runnable again
  // once it goes on.
  auto pstate = [&] { return Value(KavoAsk(sock, "get MP_RzLabel_PState text")).trimmed(); };
  auto pstate_becomes = [&](const QString& want) {
    return Value(AskUntil("get MP_RzLabel_PState text", 60000,
                              [&](const QString& a) { return Value(a).trimmed() == want; }))
        .trimmed();
  };
  EXPECT_EQ(StatField(pid, 3), "S");
  EXPECT_EQ(pstate(), "Runnable");
  ASSERT_EQ(kill(static_cast<pid_t>(pid), SIGSTOP), 0);
  for (int i = 0; i < 250 && StatField(pid, 3) != "T"; ++i) usleep(20000);
  EXPECT_EQ(StatField(pid, 3), "T");
  EXPECT_EQ(pstate_becomes("Suspended"), "Suspended");
  ASSERT_EQ(kill(static_cast<pid_t>(pid), SIGCONT), 0);
  EXPECT_EQ(pstate_becomes("Runnable"), "Runnable");

  // The files-open sub-grid was requested by the first header reply; it
  // lists exactly the child's two files of the node (its other opens, the
  // pipes to this test, have no file name), window after window.
  AskUntil("get MPFE_Panel_Status text", 60000,
               [](const QString& a) { return !Value(a).trimmed().isEmpty(); });
  EXPECT_FALSE(Value(KavoAsk(sock, "get MPFE_Panel_Status text")).trimmed().isEmpty());
  const std::set<QString> two = {"$DATA.PDTEST.ONE", "$DATA.PDTEST.TWO"};
  auto files = [&] {
    std::set<QString> out;
    const std::vector<QStringList> rows = DumpOf("MPFE_KavoGrid");
    for (size_t i = 1; i < rows.size(); ++i)
      if (!rows[i].value(0).trimmed().isEmpty()) out.insert(rows[i].value(0).trimmed());
    return out;
  };
  std::set<QString> held;
  AskUntil("page", 180000, [&](const QString&) { return (held = files()) == two; });
  EXPECT_EQ(held, two) << "status: " << Value(KavoAsk(sock, "get MPFE_Panel_Status text")).toStdString() << " displays "
                       << Value(KavoAsk(sock, "get MPFE_Screen kavoDisplays")).toStdString();
  // One more answer: the stream goes on, with the same files and no error.
  // Under the node's fast clock a window of the process-detail form ends
  // within a second, so a window also ends while its rows are being sent,
  // and the next row waits for that window's restart (the finished
  // measurement stopped, its data file closed): on a busy host an answer of
  // a few rows takes tens of seconds.
  const int shown = Value(KavoAsk(sock, "get MPFE_Screen kavoDisplays")).toInt();
  AskUntil("get MPFE_Screen kavoDisplays", 180000,
               [&](const QString& a) { return Value(a).toInt() >= shown + 1; });
  EXPECT_GE(Value(KavoAsk(sock, "get MPFE_Screen kavoDisplays")).toInt(), shown + 1);
  EXPECT_EQ(files(), two);
  EXPECT_FALSE(Value(KavoAsk(sock, "get MPFE_Panel_Status text")).contains("error", Qt::CaseInsensitive))
      << Value(KavoAsk(sock, "get MPFE_Panel_Status text")).toStdString();

  // Idle, then burning: busy and dispatches rise while the host counts
  // the child's CPU time and its dispatches rising too.
  auto label = [&](const char* n) { return Value(KavoAsk(sock, QString("get ") + n + " text")).trimmed(); };
  auto number = [](QString t) { return t.remove('%').remove(',').toDouble(); };
  AskUntil("get MP_RzLabel_cpu_busy_time text", 60000,
               [](const QString& a) { return Value(a).trimmed().endsWith('%'); });
  const double idle = number(label("MP_RzLabel_cpu_busy_time"));
  const std::string stat = "/proc/" + std::to_string(pid) + "/schedstat";
  long long run0 = 0, wait0 = 0, slices0 = 0;
  std::istringstream(Slurp(stat)) >> run0 >> wait0 >> slices0;
  child.write("go\n");
  double busy = 0, dispatches = 0;
  AskUntil("page", 60000, [&](const QString&) {
    busy = number(label("MP_RzLabel_cpu_busy_time"));
    dispatches = std::max(dispatches, number(label("MP_RzLabel_dispatches")));
    return busy > idle && busy >= 10 && dispatches > 0;
  });
  long long run1 = 0, wait1 = 0, slices1 = 0;
  std::istringstream(Slurp(stat)) >> run1 >> wait1 >> slices1;
  ASSERT_GT(run1 - run0, 100000000) << "the host gave the child under 0.1 s of CPU";
  EXPECT_GT(busy, idle);
  EXPECT_GE(busy, 10.0);
  // No upper bound on the rate: these figures are the differences of two
  // readings of the running measurement, divided by the window's length
  // (close minus start), and under the node's fast clock a window lasts a
  // third of a second, so a reading late by a tenth of a second on a busy
  // host shows well over 100 %. The raw busy time is held against the
  // host's own count instead (below).
  if (slices1 > slices0) {
    EXPECT_GT(dispatches, 0) << "the host counted " << slices1 - slices0;
  }

  // Rated off: the same record shows its raw counts (seconds of busy time,
  // no percent sign) at once; on again, the rates.
  ASSERT_EQ(KavoAsk(sock, "click MP_RzCheckBox_Rated"), "ok");
  const QString raw = label("MP_RzLabel_cpu_busy_time");
  EXPECT_FALSE(raw.endsWith('%')) << raw.toStdString();
  EXPECT_FALSE(raw.isEmpty());
  // One window's busy time is at most what the host counted for the child
  // from before it started to burn until now (the tick rounding allowed).
  long long run2 = 0;
  std::istringstream(Slurp(stat)) >> run2;
  EXPECT_LE(number(raw), (run2 - run0) / 1e9 + 0.05) << raw.toStdString();
  ASSERT_EQ(KavoAsk(sock, "click MP_RzCheckBox_Rated"), "ok");
  EXPECT_TRUE(label("MP_RzLabel_cpu_busy_time").endsWith('%'));
}

void ProcessFamily::TopProcessesAndLastStartStop() {
  // A child that burns its core from the start: among the busiest of its CPU.
  child.start("taskset", {"-c", QString::number(OwnCore()), "/bin/sh", "-c",
                          "exec awk 'BEGIN { while (1) { s = \"x\"; for (i = 0; i < 25; i++) s = s s } }'"});
  ASSERT_TRUE(child.waitForStarted());
  const qint64 pid = child.processId();
  const QStringList row = RowOnceItRuns(pid, "awk");
  ASSERT_FALSE(row.isEmpty());
  const QString cpupin = row.value(0).trimmed();
  const int cpu = cpupin.section(',', 0, 0).toInt();
  const auto pin_of = [](const QString& cp) { return cp.section(',', 1, 1).trimmed().toLongLong(); };
  // The grid's row whose cpu,pin in column col has PIN pin (-1 none).
  const auto row_of = [&](const QString& grid, int col, qint64 pin) {
    const int rows = Value(KavoAsk(sock, "rows " + grid)).toInt();
    for (int r = 0; r < rows; ++r) {
      const QString cp = Value(KavoAsk(sock, QString("cell %1 %2 %3").arg(grid).arg(col).arg(r))).trimmed();
      if (cp.contains(',') && pin_of(cp) == pin) return r;
    }
    return -1;
  };
  const auto same = [](QString a, const QString& b) { return a.remove(' ') == QString(b).remove(' '); };
  // A pop-up menu is a window of its own, outside the main window.
  const auto shown = [&](const QString& n) { return Value(KavoAsk(sock, "get " + n + " visible")) == "true"; };
  // Top Processes of the child's CPU, with the child's row in it.
  const auto top = [&] {
    EXPECT_EQ(KavoAsk(sock, "page 13"), "ok");
    EXPECT_EQ(KavoAsk(sock, QString::asprintf("click TP_RadioButton_%02d", cpu)), "ok");
    int at = -1;
    AskUntil("page", 60000, [&](const QString&) { return (at = row_of("TP_StringAlignGrid", 0, pin_of(cpupin))) >= 0; });
    return at;
  };

  // A left click on the child's row shows its Process Detail.
  int at = top();
  ASSERT_GE(at, 0) << "the burning child is not among the busiest processes of CPU " << cpu;
  ASSERT_EQ(KavoAsk(sock, QString("leftclick TP_StringAlignGrid 1 %1").arg(at)), "ok");
  EXPECT_EQ(Value(KavoAsk(sock, "page")), "16");
  EXPECT_TRUE(same(Value(AskUntil("get MP_RzLabel_CpuPin text", 60000,
                                  [&](const QString& a) { return same(Value(a).trimmed(), cpupin); })),
                   cpupin));
  // A right click opens the process menu; its ProcessH item shows the child there.
  at = top();
  ASSERT_GE(at, 0);
  ASSERT_EQ(KavoAsk(sock, QString("rightclick TP_StringAlignGrid 0 %1").arg(at)), "ok");
  EXPECT_TRUE(shown("SO_PopupMenu"));
  EXPECT_TRUE(Value(KavoAsk(sock, "get SO_PopupItem_GotoProcessDetailScreen text")).endsWith(" - Process Detail Screen"))
      << KavoAsk(sock, "get SO_PopupItem_GotoProcessDetailScreen text").toStdString();
  ASSERT_EQ(KavoAsk(sock, "click SO_PopupItem_GotoProcessHEntityScreen"), "ok");
  EXPECT_EQ(Value(KavoAsk(sock, "page")), "17");
  EXPECT_FALSE(shown("SO_PopupMenu"));
  EXPECT_EQ(KavoAsk(sock, "click TP_RadioButton_All"), "ok");
  EndChild();

  // Last Start/Stop: the started row of a child started just before; its
  // menu's Process Detail item shows that child. The list holds the node's
  // last 40 starts: when it is full and the child is not among them, the
  // host started 40 processes since, and a new child is started.
  QProcess sleeper;
  int lp = -1;
  qint64 spid = 0;
  for (int round = 0; round < 5 && lp < 0; ++round) {
    if (sleeper.state() != QProcess::NotRunning) {
      sleeper.kill();
      sleeper.waitForFinished(5000);
    }
    sleeper.start("sleep", {"300"});
    ASSERT_TRUE(sleeper.waitForStarted());
    spid = sleeper.processId();
    const int before = Value(KavoAsk(sock, "get LP_StringAlignGrid_Start kavoDisplays")).toInt();
    ASSERT_EQ(KavoAsk(sock, "page 14"), "ok");
    bool full = false;
    AskUntil("page", 60000, [&](const QString&) {
      // A display of an answer asked after the child started.
      if (Value(KavoAsk(sock, "get LP_StringAlignGrid_Start kavoDisplays")).toInt() < before + 2) return false;
      lp = row_of("LP_StringAlignGrid_Start", 1, spid);
      full = !Value(KavoAsk(sock, "cell LP_StringAlignGrid_Start 1 39")).trimmed().isEmpty();
      return lp >= 0 || full;
    });
    if (lp < 0 && !full) break;
  }
  ASSERT_GE(lp, 0) << "the child " << spid << " is not among the started processes";
  ASSERT_EQ(KavoAsk(sock, QString("rightclick LP_StringAlignGrid_Start 1 %1").arg(lp)), "ok");
  EXPECT_TRUE(shown("LP_PopupMenu"));
  ASSERT_EQ(KavoAsk(sock, "click LP_PopupItem_ViewProcessDetail"), "ok");
  EXPECT_EQ(Value(KavoAsk(sock, "page")), "16");
  EXPECT_EQ(pin_of(Value(AskUntil("get MP_RzLabel_CpuPin text", 60000,
                                  [&](const QString& a) { return pin_of(Value(a)) == spid; }))),
            spid);
  sleeper.kill();
  sleeper.waitForFinished(5000);
}

// Every part on the one family (a family costs its start-up once).
TEST_F(ProcessFamily, AllProcessesProcessEntityProcessHVadAruAndProcessDetail) {
  const std::pair<const char*, void (ProcessFamily::*)()> parts[] = {
      {"All Processes, the trees and VadAru", &ProcessFamily::AllProcessesTreesAndVadAru},
      {"All Processes by home terminal, process name and type", &ProcessFamily::AllProcessesSelections},
      {"Process Entity and ProcessH Entity", &ProcessFamily::ProcessEntityAndProcessH},
      {"Process Detail", &ProcessFamily::ProcessDetail},
      {"Top Processes and Last Start/Stop", &ProcessFamily::TopProcessesAndLastStartStop},
  };
  for (const auto& [name, part] : parts) {
    SCOPED_TRACE(name);
    QElapsedTimer took;
    took.start();
    (this->*part)();
    EndChild();
    std::fprintf(stderr, "%s: %.1f s\n", name, took.elapsed() / 1000.0);
  }
}

}  // namespace
