// The built KAVO program's All Processes screen against the real server
// family: the test's own child with its real program file, a process, a
// CPU and a user selection narrowing the list as the host's process table
// does, the descendants tree with the grandchild under the child, VadAru
// with the server's own status page, its function keys and Page Down and
// the server's error for a plain process; the home terminal, process name
// and type selections. Then the one test that runs every part on one
// family, these and those of process_family_entity_test.cpp (Process
// Entity, ProcessH Entity, Process Detail) and process_family_top_test.cpp
// (Top Processes, Last Start/Stop).
#include "client/screens/tests/process_family_fixture.h"

namespace processfamilytest {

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
    // Children come and go (general servers): those that had joined the node
    // before the request and are still there once the list is in must be
    // listed, and every listed process is one of them or one that came or
    // went meanwhile.
    const std::set<qint64> before = JoinedChildrenOf(main_pid);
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

}  // namespace processfamilytest
