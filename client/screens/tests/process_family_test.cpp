// The built KAVO program's process screens against the real server family in
// a test node, read through the automation hook: All Processes lists the
// test's own child with its real program file, a process, a CPU and a user
// selection narrow the list as the host's process table does, the
// descendants tree hangs the grandchild under the child, and VadAru shows
// the server's own status page and the server's error for a plain process;
// Process Detail of a child holding two files, idle and then burning its
// core (pinned; the tests run alone).
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <fstream>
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

struct ProcessFamily : ::testing::Test {
  TestProcNode node{"BACKEND cpu real\nBACKEND process real\n"};
  QTemporaryDir dir;
  QString sock;
  QProcess client, child;
  std::string home;
  int port = 0;

  void SetUp() override {
    node.add_program("$SYSTEM.SYSTEM.JQKAVO", KAVO_JQKAVO_PATH);
    node.add_program("$SYSTEM.SYSTEM.NSKCOM", KAVO_NSKCOM_PATH);
    node.add_program("$SYSTEM.SYSTEM.TMFSERVE", KAVO_TMFSERVE_PATH);
    home = node.root() + "/home.txt";
    port = TEST_FREE_PORT();
    ASSERT_NE(port, 0);
    ASSERT_TRUE(node.start_kavo(KAVO_RUN_PATH, static_cast<uint16_t>(port), home, "", 30)) << Slurp(home);
    ASSERT_TRUE(dir.isValid());
    client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    ASSERT_TRUE(KavoStart(client, dir.path(), port, "TEST1", &sock));
  }
  void TearDown() override {
    if (child.state() != QProcess::NotRunning) {
      child.kill();
      child.waitForFinished(5000);
    }
    if (client.state() != QProcess::NotRunning) {
      KavoAsk(sock, "close");
      if (!client.waitForFinished(20000)) client.kill();
      client.waitForFinished(5000);
    }
    node.stop_all();
  }
  // The All Processes store: the header, then one row of cells per record.
  std::vector<QStringList> Dump() {
    const QString file = dir.path() + "/ap.dump";
    if (!KavoAsk(sock, "griddump AP_KavoGrid " + file).startsWith("ok")) return {};
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return {};
    std::vector<QStringList> rows;
    for (const QByteArray& l : f.readAll().split('\n'))
      if (!l.isEmpty()) rows.push_back(QString::fromUtf8(l).split('\t'));
    return rows;
  }
  // Asks for a selection and waits for an answer that holds a row of want
  // (an OSS pid), or for the displays to move on.
  std::vector<QStringList> Ask(const QString& kind, const QString& value, qint64 want) {
    const int before = Value(KavoAsk(sock, "get AP_Screen kavoDisplays")).toInt();
    EXPECT_EQ(KavoAsk(sock, "switchpage Switch_Page_to_AP " + kind + " " + value), "ok");
    std::vector<QStringList> d;
    KavoAskUntil(sock, "page", 60000, [&](const QString&) {
      if (Value(KavoAsk(sock, "get AP_Screen kavoDisplays")).toInt() <= before) return false;
      d = Dump();
      return want < 0 || Row(d, want) != nullptr;
    });
    return d;
  }
  static const QStringList* Row(const std::vector<QStringList>& d, qint64 pid) {
    for (size_t i = 1; i < d.size(); ++i)
      if (d[i].value(67).trimmed().toLongLong() == pid) return &d[i];
    return nullptr;
  }
};

TEST_F(ProcessFamily, AllProcessesTreesAndVadAruOnTheHostsProcesses) {
  // Connected once the overview shows CPU 0 (a figure, or the state letter
  // of a node without CPU measurements).
  KavoAskUntil(sock, "get SO_RzLabel_Busy00 text", 120000,
               [](const QString& a) { return !Value(a).trimmed().isEmpty(); });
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
  // The server's main process: the node's JQKAVO whose parent is none.
  qint64 main_pid = -1;
  const auto comm = [](qint64 pid) { return QString::fromStdString(Slurp("/proc/" + std::to_string(pid) + "/comm")).trimmed(); };
  const auto parent = [](qint64 pid) {
    const std::string stat = Slurp("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    long long ppid = -1;
    if (close != std::string::npos) {
      std::istringstream w(stat.substr(close + 2));
      std::string state;
      w >> state >> ppid;
    }
    return ppid;
  };
  for (pid_t p : TEST_NODE_PIDS(node.root()))
    if (comm(p) == "JQKAVO" && comm(parent(p)) != "JQKAVO") main_pid = p;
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
    KavoAskUntil(sock, "page", 60000, [&](const QString&) {
      listed.clear();
      missing.clear();
      for (const QStringList& row : Dump()) listed.insert(row.value(67).trimmed().toLongLong());
      const std::set<qint64> now = ChildrenOf(main_pid);
      for (qint64 p : before)
        if (now.count(p) && !listed.count(p)) missing.insert(p);
      return missing.empty();
    });
    EXPECT_TRUE(missing.empty()) << "selection " << kind << ": " << missing.size() << " of the children not listed";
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

  // VadAru: the server's own status page, then a plain process's error.
  ASSERT_EQ(KavoAsk(sock, "switchpage Switch_Page_to_PG $KAVO"), "ok");
  const QString title = KavoAskUntil(sock, "get PG_RzLabel_PageName text", 60000,
                                     [](const QString& a) { return !Value(a).trimmed().isEmpty(); });
  EXPECT_FALSE(Value(title).trimmed().isEmpty()) << Slurp(home);
  ASSERT_EQ(KavoAsk(sock, "switchpage Switch_Page_to_PG " + cpupin), "ok");
  const QString err = KavoAskUntil(sock, "get PG_Panel_Status text", 60000,
                                   [](const QString& a) { return !Value(a).trimmed().isEmpty(); });
  EXPECT_FALSE(Value(err).trimmed().isEmpty());
  EXPECT_TRUE(Value(KavoAsk(sock, "get PG_RzLabel_PageName text")).trimmed().isEmpty());
}

// Process Detail of a test child that holds two files of the node's $DATA
// volume open: its header as /proc gives it, the sub-grid requests its first
// header reply sends, and once the child burns its core, the process
// counters moving with it (busy and dispatches up from the idle child's),
// rated or raw at the Rated box with no new request.
TEST_F(ProcessFamily, ProcessDetailShowsTheChildsHeaderAndCounters) {
  KavoAskUntil(sock, "get SO_RzLabel_Busy00 text", 120000,
               [](const QString& a) { return !Value(a).trimmed().isEmpty(); });
  const std::string sub = node.root() + "/vol/DATA/PDTEST";
  QDir().mkpath(QString::fromStdString(sub));
  for (const char* n : {"ONE", "TWO"}) std::ofstream(sub + "/" + n) << "data\n";
  // Pinned to one CPU of this test's own; it burns once it reads a line.
  cpu_set_t mine;
  ASSERT_EQ(sched_getaffinity(0, sizeof mine, &mine), 0);
  int core = 0;
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &mine)) core = c;
  child.start("taskset", {"-c", QString::number(core), "/bin/sh", "-c",
                          "exec 3<\"$0/ONE\" 4<\"$0/TWO\"; read go; while :; do :; done", QString::fromStdString(sub)});
  ASSERT_TRUE(child.waitForStarted());
  const qint64 pid = child.processId();
  // The child's cpu,pin from All Processes, once it runs the shell.
  std::vector<QStringList> d;
  const QStringList* r = nullptr;
  for (int i = 0; i < 20 && (r == nullptr || !r->value(70).contains("sh")); ++i) {
    d = Ask("28", "", pid);
    r = Row(d, pid);
  }
  ASSERT_NE(r, nullptr);
  const QString cpupin = r->value(0).trimmed();
  ASSERT_EQ(KavoAsk(sock, "switchpage Switch_Page_to_MP " + cpupin), "ok");
  const QString got = KavoAskUntil(sock, "get MP_RzLabel_CpuPin text", 60000,
                                   [](const QString& a) { return !Value(a).trimmed().isEmpty(); });
  EXPECT_EQ(Value(got).remove(' '), cpupin);
  EXPECT_EQ(Value(KavoAsk(sock, "get MP_RzLabel_Guardian text")).trimmed().isEmpty(), false);
  EXPECT_EQ(Value(KavoAsk(sock, "get MP_RzLabel_ProcType text")).trimmed(), "O");
  EXPECT_FALSE(Value(KavoAsk(sock, "get MP_RzLabel_Pri text")).trimmed().isEmpty());
  EXPECT_EQ(Value(KavoAsk(sock, "get MP_RzLabel_User text")).trimmed(), r->value(34).trimmed());
  EXPECT_FALSE(Value(KavoAsk(sock, "get MP_RzLabel_PState text")).trimmed().isEmpty());

  // The files-open sub-grid was requested by the first header reply.
  KavoAskUntil(sock, "get MPFE_Panel_Status text", 60000,
               [](const QString& a) { return !Value(a).trimmed().isEmpty(); });
  EXPECT_FALSE(Value(KavoAsk(sock, "get MPFE_Panel_Status text")).trimmed().isEmpty());

  // Idle, then burning: busy and dispatches rise while the host counts
  // the child's CPU time and its dispatches rising too.
  auto label = [&](const char* n) { return Value(KavoAsk(sock, QString("get ") + n + " text")).trimmed(); };
  auto number = [](QString t) { return t.remove('%').remove(',').toDouble(); };
  KavoAskUntil(sock, "get MP_RzLabel_cpu_busy_time text", 60000,
               [](const QString& a) { return Value(a).trimmed().endsWith('%'); });
  const double idle = number(label("MP_RzLabel_cpu_busy_time"));
  const std::string stat = "/proc/" + std::to_string(pid) + "/schedstat";
  long long run0 = 0, wait0 = 0, slices0 = 0;
  std::istringstream(Slurp(stat)) >> run0 >> wait0 >> slices0;
  child.write("go\n");
  double busy = 0, dispatches = 0;
  KavoAskUntil(sock, "page", 60000, [&](const QString&) {
    busy = number(label("MP_RzLabel_cpu_busy_time"));
    dispatches = std::max(dispatches, number(label("MP_RzLabel_dispatches")));
    return busy > idle && busy >= 10 && dispatches > 0;
  });
  long long run1 = 0, wait1 = 0, slices1 = 0;
  std::istringstream(Slurp(stat)) >> run1 >> wait1 >> slices1;
  ASSERT_GT(run1 - run0, 100000000) << "the host gave the child under 0.1 s of CPU";
  EXPECT_GT(busy, idle);
  EXPECT_GE(busy, 10.0);
  // The window's ends and the reads of the child's CPU time are not one
  // instant: on a busy host a read late at the window's end counts a few
  // per cent more CPU time than the window's span.
  EXPECT_LE(busy, 110.0);
  if (slices1 > slices0) {
    EXPECT_GT(dispatches, 0) << "the host counted " << slices1 - slices0;
  }

  // Rated off: the same record shows its raw counts (seconds of busy time,
  // no percent sign) at once; on again, the rates.
  ASSERT_EQ(KavoAsk(sock, "click MP_RzCheckBox_Rated"), "ok");
  const QString raw = label("MP_RzLabel_cpu_busy_time");
  EXPECT_FALSE(raw.endsWith('%')) << raw.toStdString();
  EXPECT_FALSE(raw.isEmpty());
  ASSERT_EQ(KavoAsk(sock, "click MP_RzCheckBox_Rated"), "ok");
  EXPECT_TRUE(label("MP_RzLabel_cpu_busy_time").endsWith('%'));
}

}  // namespace
