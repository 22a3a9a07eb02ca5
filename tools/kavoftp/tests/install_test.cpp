// KavoFTP itself against the node's FTP service started by kavo-server in a
// test node on loopback (the node user's account is the test's own): the
// program runs offscreen in an installation folder and is driven through its
// automation hook. A new installation and two updates of the server's own
// programs, an update into a subvolume it makes, a put that fails in the
// middle and its retry, refused list lines, a wrong password and a missing
// list file.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QProcess>
#include <QStringList>
#include <QThread>

#include "platform/auth/auth.h"
#include "testing/kavo_server.h"
#include "testing/proc_fixture.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kUser = "OPS.FTPU";
constexpr const char* kPassword = "Inst-Secret-0815";

std::string OwnAccount() {
  const passwd* pw = getpwuid(geteuid());
  return pw ? pw->pw_name : "root";
}

std::string Slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

void Spit(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream f(path, std::ios::binary);
  f << text;
}

bool PortAnswers(uint16_t port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(fd);
  return ok;
}

bool Until(const std::function<bool()>& cond, int ms = 120000, int step_ms = 20) {
  QDeadlineTimer d(ms);
  while (!cond()) {
    if (d.hasExpired()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(step_ms));
  }
  return true;
}

void EnsureCoreApp() {
  static int argc = 1;
  static char name[] = "kavoftp_test";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

// KavoFTP started in a folder and talked to through its hook.
class Wizard {
 public:
  Wizard(const std::string& folder, uint16_t port) : sock_(QString::fromStdString(folder + "/hook.sock")) {
    EnsureCoreApp();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KAVO_AUTOMATION", sock_);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    proc_.setProcessEnvironment(env);
    proc_.setWorkingDirectory(QString::fromStdString(folder));
    proc_.setProcessChannelMode(QProcess::ForwardedChannels);
    proc_.start(KAVOFTP_PATH, {"--port", QString::number(port)});
    proc_.waitForStarted(30000);
    Until([this] {
      hook_.connectToServer(sock_);
      return hook_.waitForConnected(200);
    }, 30000, 50);
  }
  ~Wizard() {
    if (proc_.state() != QProcess::NotRunning) {
      proc_.kill();
      proc_.waitForFinished(10000);
    }
  }
  std::string Ask(const std::string& line) {
    hook_.write(QByteArray::fromStdString(line + "\n"));
    hook_.flush();
    QDeadlineTimer d(30000);
    while (!hook_.canReadLine() && !d.hasExpired()) hook_.waitForReadyRead(100);
    return hook_.readLine().trimmed().toStdString();
  }
  std::string Get(const std::string& obj, const std::string& prop) { return Ask("get " + obj + " " + prop); }
  std::string Cell(const std::string& grid, int col, int row) {
    return Ask("cell " + grid + " " + std::to_string(col) + " " + std::to_string(row));
  }
  std::string File(int col, int row) { return Cell("StringAlignGrid_PCFiles", col, row); }
  QStringList Log() {
    std::string a = Ask("log");
    return a.size() > 3 ? QString::fromStdString(a.substr(3)).split(QChar(0x1e)) : QStringList();
  }
  void Click(const std::string& obj) { EXPECT_EQ(Ask("click " + obj), "ok") << obj; }
  void Set(const std::string& obj, const std::string& text) { EXPECT_EQ(Ask("set " + obj + " text " + text), "ok"); }
  // Logs on: true once Next is enabled.
  bool Connect(const std::string& password, const std::string& loc) {
    Set("RzEdit_Host", "127.0.0.1");
    Set("RzEdit_UserID", kUser);
    Set("RzEdit_Password", password);
    Set("RzEdit_TandemLocInit", loc);
    Click("RzButton_Connect");
    return Idle() && Get("RzButton_Next", "enabled") == "ok true";
  }
  // Waits until no connect, listing, change or Put runs.
  bool Idle() {
    return Until([this] { return Ask("state").find(" running=0 ") != std::string::npos; }, 240000);
  }
  // Next twice: page 2 with its listing, then pages 3 and 4.
  bool ToPutPage() {
    Click("RzButton_Next");
    if (!Idle()) return false;
    Click("RzButton_Next");
    return Get("RzGroupBox_Put", "visible") == "ok true";
  }
  // Put, and wait for its summary.
  bool Put() {
    Click("RzButton_Put");
    return Idle();
  }
  int Count(const QString& prefix) {
    int n = 0;
    for (const QString& l : Log())
      if (l.startsWith(prefix)) ++n;
    return n;
  }

 private:
  QString sock_;
  QProcess proc_;
  QLocalSocket hook_;
};

// The file code of a node file, as the platform's probe reads it from the sidecar.
int CodeOf(const TestProcNode& node, const std::string& name) {
  std::string out;
  if (node.run(std::string(KAVO_PROBE_PATH) + " fileinfo '" + name + "' 42", &out) != 0) return -1;
  const size_t at = out.find("0:");
  return at == std::string::npos ? -1 : std::atoi(out.c_str() + at + 2);
}

std::string CopyInstallFolder(const std::string& to) {
  fs::create_directories(to);
  fs::copy(KAVOFTP_FOLDER, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  fs::remove(to + "/stamp");
  return to;
}

class KavoFtpInstall : public ::testing::Test {
 protected:
  static TestProcNode* node;
  static TEST_KAVO_SERVER* server;
  static uint16_t ftp_port;
  static std::string log;

  static void SetUpTestSuite() {
    node = new TestProcNode("AUTH FILE\nUSER OPS.FTPU 100,2 " + OwnAccount() + "\n", "\\FTPI1");
    ASSERT_EQ(0, AUTH_SET_PASSWORD(kUser, kPassword, std::strlen(kPassword)));
    const uint16_t port = TEST_FREE_PORT();
    ftp_port = TEST_FREE_PORT();
    while (ftp_port == port) ftp_port = TEST_FREE_PORT();
    server = new TEST_KAVO_SERVER;
    log = node->root() + "/kavo-server.log";
    ASSERT_EQ(server->start(KAVO_SERVER_SCRIPT, KAVO_BUILD_DIR, node->root(), port, log,
                            node->root() + "/log/home.txt", {"--ftp-port", std::to_string(ftp_port)}),
              "");
    ASSERT_TRUE(Until([] { return PortAnswers(ftp_port); }, 60000, 100)) << Slurp(log);
  }
  static void TearDownTestSuite() {
    if (server) server->stop();
    delete server;
    server = nullptr;
    delete node;
    node = nullptr;
  }
  static std::string Vol(const std::string& subvol) { return node->root() + "/vol/DATA/" + subvol; }
  std::string Folder(const std::string& name) { return node->root() + "/pc/" + name; }
};

TestProcNode* KavoFtpInstall::node = nullptr;
TEST_KAVO_SERVER* KavoFtpInstall::server = nullptr;
uint16_t KavoFtpInstall::ftp_port = 0;
std::string KavoFtpInstall::log;

const char* const kPrograms[] = {"JQKAVO", "JQTCP", "TMFSERVE", "NSKCOM"};

// Gives every file of the installation folder new contents, as a rebuild would.
void Rebuild(const std::string& folder, const std::string& mark) {
  for (const char* p : kPrograms) {
    std::ofstream f(folder + "/Tandem/" + p, std::ios::binary | std::ios::app);
    f << mark;
  }
  Spit(folder + "/Tandem/KAVOCONF", "! new configuration " + mark + "\ninterval 15\n");
}

TEST_F(KavoFtpInstall, ANewInstallationThenTwoUpdatesKeepTheConfigAndRotateTheRest) {
  ASSERT_FALSE(HasFailure());
  const std::string pc = CopyInstallFolder(Folder("inst"));
  fs::create_directories(Vol("INST1"));
  Wizard w(pc, ftp_port);
  ASSERT_TRUE(w.Connect(kPassword, "$DATA.INST1")) << w.Log().join('\n').toStdString();
  ASSERT_TRUE(w.ToPutPage());
  EXPECT_EQ(w.Get("RzLabel_FileCount", "text"), "ok 0");
  EXPECT_EQ(w.Ask("rows StringAlignGrid_PCFiles"), "ok 6");
  w.Click("RzRadioButton_New");
  ASSERT_TRUE(w.Put());

  // Every listed file with its PC file's contents and its list line's code.
  const std::string v1[] = {Slurp(pc + "/Tandem/JQKAVO"), Slurp(pc + "/Tandem/JQTCP"), Slurp(pc + "/Tandem/TMFSERVE"),
                            Slurp(pc + "/Tandem/NSKCOM")};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(Slurp(Vol("INST1") + "/" + kPrograms[i]) == v1[i], true) << kPrograms[i];
    EXPECT_EQ(CodeOf(*node, std::string("$DATA.INST1.") + kPrograms[i]), 100) << kPrograms[i];
    EXPECT_EQ(w.File(6, i + 1), "ok Completed");
    EXPECT_EQ(w.File(0, i + 1), "ok");
  }
  // The programs can run on the node; the configuration file is plain.
  EXPECT_EQ(fs::status(Vol("INST1") + "/JQKAVO").permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
  EXPECT_EQ(fs::status(Vol("INST1") + "/KAVOCONF").permissions() & fs::perms::owner_exec, fs::perms::none);
  EXPECT_EQ(Slurp(Vol("INST1") + "/KAVOCONF"), Slurp(pc + "/Tandem/KAVOCONF"));
  EXPECT_EQ(CodeOf(*node, "$DATA.INST1.KAVOCONF"), 101);
  EXPECT_FALSE(fs::exists(Vol("INST1") + "/ZZKFTTMP"));
  QStringList log1 = w.Log();
  ASSERT_GE(log1.size(), 10);
  EXPECT_EQ(log1.mid(log1.size() - 10).join('\n').toStdString(),
            "\n***** Completed *****\n* Total Files     : 5\n*  Successful\n*   Put Completed : 5\n"
            "*   Skipped File  : 0\n*  Failure\n*   Put Failed    : 0\n*   Missing File  : 0\n***** Completed *****");
  // The remote listing shows them (Back lists the subvolume again).
  w.Click("RzButton_Back");
  ASSERT_TRUE(Until([&] { return w.Get("RzLabel_FileCount", "text") == "ok 5"; }, 60000));
  QStringList names;
  for (int r = 1; r <= 5; ++r) names << QString::fromStdString(w.Cell("StringAlignGrid_TANFiles", 0, r));
  for (const char* n : {"JQKAVO", "JQTCP", "TMFSERVE", "NSKCOM", "KAVOCONF"})
    EXPECT_TRUE(names.contains(QString("ok  ") + n)) << n << ": " << names.join('|').toStdString();
  w.Click("RzButton_Next");

  // The user edits the configuration; the programs are rebuilt; an update.
  const std::string edited = "! edited by the user\ninterval 30\n";
  Spit(Vol("INST1") + "/KAVOCONF", edited);
  Rebuild(pc, "-second");
  const std::string v2[] = {Slurp(pc + "/Tandem/JQKAVO"), Slurp(pc + "/Tandem/JQTCP"), Slurp(pc + "/Tandem/TMFSERVE"),
                            Slurp(pc + "/Tandem/NSKCOM")};
  const std::string conf2 = Slurp(pc + "/Tandem/KAVOCONF");
  w.Click("RzRadioButton_Update");
  EXPECT_EQ(w.Ask("mouse 0 0 left"), "ok");  // the header marks every row
  ASSERT_TRUE(w.Put());
  EXPECT_EQ(Slurp(Vol("INST1") + "/KAVOCONF"), edited);
  EXPECT_EQ(Slurp(Vol("INST1") + "/KAVOCON0"), conf2);
  EXPECT_EQ(w.File(7, 5), "ok KAVOCON0");

  // A second update.
  Rebuild(pc, "-third");
  const std::string conf3 = Slurp(pc + "/Tandem/KAVOCONF");
  EXPECT_EQ(w.Ask("mouse 0 0 left"), "ok");
  ASSERT_TRUE(w.Put());
  EXPECT_EQ(w.Count("*   Put Completed : 5"), 3);
  EXPECT_EQ(Slurp(Vol("INST1") + "/KAVOCONF"), edited);
  EXPECT_EQ(Slurp(Vol("INST1") + "/KAVOCON0"), conf3);
  EXPECT_FALSE(fs::exists(Vol("INST1") + "/KAVOCON1"));
  // JQKAVO (6 characters) keeps the plain rule, TMFSERVE (8) the 7-character one.
  for (int i = 0; i < 4; ++i) {
    const std::string n = kPrograms[i], base = n.size() > 7 ? n.substr(0, 7) : n;
    EXPECT_TRUE(Slurp(Vol("INST1") + "/" + n) == v2[i] + "-third") << n;
    EXPECT_TRUE(Slurp(Vol("INST1") + "/" + base + "1") == v2[i]) << n;
    EXPECT_TRUE(Slurp(Vol("INST1") + "/" + base + "2") == v1[i]) << n;
    EXPECT_EQ(CodeOf(*node, "$DATA.INST1." + n), 100) << n;
  }
  EXPECT_TRUE(fs::exists(Vol("INST1") + "/TMFSERV2"));
  EXPECT_FALSE(fs::exists(Vol("INST1") + "/ZZKFTTMP"));
  for (const QString& l : w.Log()) EXPECT_FALSE(l.contains(kPassword)) << l.toStdString();
}

TEST_F(KavoFtpInstall, ANewSubvolumeIsMadeAndAFirstUpdateLogsNoErrorForGenerationsNotThereYet) {
  ASSERT_FALSE(HasFailure());
  const std::string pc = CopyInstallFolder(Folder("fresh"));
  // What $SYSTEM.SYSTEM holds of the files an install writes (the node's own
  // programs of those names, their generations, the wizard's temporary
  // file): it stays as it is. The node's running processes write other files
  // there (the measurement's data files), which are no install's.
  const std::string system = node->root() + "/vol/SYSTEM/SYSTEM";
  auto listing = [&] {
    std::string all;
    for (const auto& e : fs::directory_iterator(system)) {
      const std::string name = e.path().filename().string();
      bool installs = false;
      for (const char* p : {"JQKAVO", "JQTCP", "TMFSERV", "NSKCOM", "KAVOCON", "ZZKFT"})
        installs = installs || name.rfind(p, 0) == 0;
      if (installs) all += name + " " + std::to_string(fs::last_write_time(e.path()).time_since_epoch().count()) + "\n";
    }
    return all;
  };
  const std::string system_before = listing();
  auto installed_in_system = [&] { return listing() == system_before ? std::string() : listing(); };
  ASSERT_FALSE(fs::exists(Vol("FRESH")));
  {
    Wizard w(pc, ftp_port);
    ASSERT_TRUE(w.Connect(kPassword, "$DATA.FRESH")) << w.Log().join('\n').toStdString();
    EXPECT_TRUE(fs::is_directory(Vol("FRESH"))) << "the subvolume is made";
    ASSERT_TRUE(w.ToPutPage());
    // An update into the empty subvolume: no generation and no config file
    // is there yet, and the log says no error of them.
    w.Click("RzRadioButton_Update");
    ASSERT_TRUE(w.Put());
    for (const char* n : {"JQKAVO", "JQTCP", "TMFSERVE", "NSKCOM", "KAVOCONF"})
      EXPECT_TRUE(fs::exists(Vol("FRESH") + "/" + n)) << n;
    EXPECT_FALSE(fs::exists(Vol("FRESH") + "/KAVOCON0")) << "no config file was there to keep";
    EXPECT_EQ(w.Count("*   Put Completed : 5"), 1) << w.Log().join('\n').toStdString();
    for (const QString& l : w.Log()) EXPECT_FALSE(l.contains("Error")) << l.toStdString();
    EXPECT_EQ(installed_in_system(), "");
    // The second update rotates what the first one put, still without errors.
    Rebuild(pc, "-again");
    EXPECT_EQ(w.Ask("mouse 0 0 left"), "ok");
    ASSERT_TRUE(w.Put());
    EXPECT_TRUE(fs::exists(Vol("FRESH") + "/JQKAVO1"));
    EXPECT_FALSE(fs::exists(Vol("FRESH") + "/JQKAVO2"));
    EXPECT_TRUE(fs::exists(Vol("FRESH") + "/KAVOCON0"));
    for (const QString& l : w.Log()) EXPECT_FALSE(l.contains("Error")) << l.toStdString();
  }
  // A subvolume the service cannot make (no such volume): said so, and
  // nothing goes anywhere else.
  Wizard w(pc, ftp_port);
  EXPECT_FALSE(w.Connect(kPassword, "$NOVOL.KAVO"));
  EXPECT_EQ(w.Count("Stopped: the subvolume $NOVOL.KAVO could not be made or entered"), 1)
      << w.Log().join('\n').toStdString();
  EXPECT_EQ(w.Get("RzButton_Put", "enabled"), "ok false");
  w.Click("RzButton_Put");
  EXPECT_TRUE(w.Idle());
  EXPECT_EQ(installed_in_system(), "");
}

TEST_F(KavoFtpInstall, ConnectRetriesAfterAFailedLocationAndASecondPutSendsEveryFileAgain) {
  ASSERT_FALSE(HasFailure());
  const std::string pc = CopyInstallFolder(Folder("retry"));
  Wizard w(pc, ftp_port);
  // A location on a volume the node does not have: the session ends, the
  // form says so and Connect is the way on (not only Enter in the box).
  EXPECT_FALSE(w.Connect(kPassword, "$NOVOL.KAVO"));
  EXPECT_EQ(w.Count("Stopped: the subvolume $NOVOL.KAVO could not be made or entered"), 1)
      << w.Log().join('\n').toStdString();
  EXPECT_EQ(w.Get("RzLabel_Connected", "text"), "ok NOT Connected");
  EXPECT_EQ(w.Get("RzButton_Connect", "enabled"), "ok true");
  EXPECT_EQ(w.Get("RzButton_Next", "enabled"), "ok false");
  EXPECT_EQ(w.Get("RzButton_Put", "enabled"), "ok false");
  EXPECT_EQ(w.Ask("focus"), "ok RzEdit_TandemLocInit");
  // The retry with a good location, by the button.
  ASSERT_TRUE(w.Connect(kPassword, "$DATA.RETRY")) << w.Log().join('\n').toStdString();
  EXPECT_EQ(w.Get("RzLabel_Connected", "text"), "ok Connected to 127.0.0.1");
  EXPECT_EQ(w.Get("RzButton_Connect", "enabled"), "ok false");
  ASSERT_TRUE(w.ToPutPage());
  ASSERT_TRUE(w.Put());
  EXPECT_EQ(w.Count("*   Put Completed : 5"), 1) << w.Log().join('\n').toStdString();
  for (int r = 1; r <= 5; ++r) EXPECT_EQ(w.File(0, r), "ok") << r;
  // A second Put in the same window, nothing marked by hand: every file
  // goes again and the first ones become generation 1.
  Rebuild(pc, "-second");
  const std::string jq = Slurp(pc + "/Tandem/JQKAVO");
  ASSERT_TRUE(w.Put());
  EXPECT_EQ(w.Count("*   Put Completed : 5"), 2) << w.Log().join('\n').toStdString();
  EXPECT_EQ(w.Count("*   Skipped File  : 0"), 2);
  for (int r = 1; r <= 5; ++r) EXPECT_EQ(w.File(6, r), "ok Completed") << r;
  EXPECT_TRUE(Slurp(Vol("RETRY") + "/JQKAVO") == jq);
  EXPECT_TRUE(fs::exists(Vol("RETRY") + "/JQKAVO1"));
  EXPECT_TRUE(fs::exists(Vol("RETRY") + "/KAVOCON0")) << "an update keeps the config file";
}

TEST_F(KavoFtpInstall, APutThatFailsInTheMiddleChangesNothingAndIsRetriedAlone) {
  ASSERT_FALSE(HasFailure());
  const std::string pc = Folder("fail");
  Spit(pc + "/TanFiles", "SMALL,SMALL,B,100\nBIG,BIGFILE,B,100\n");
  Spit(pc + "/PCFiles", "== nothing else\n");
  Spit(pc + "/Tandem/SMALL", "small one");
  Spit(pc + "/Tandem/BIG", "big one");
  fs::create_directories(Vol("INST2"));
  Wizard w(pc, ftp_port);
  ASSERT_TRUE(w.Connect(kPassword, "$DATA.INST2"));
  ASSERT_TRUE(w.ToPutPage());
  ASSERT_TRUE(w.Put());
  Spit(pc + "/Tandem/BIG", "big two");
  EXPECT_EQ(w.Ask("mouse 0 0 left"), "ok");
  ASSERT_TRUE(w.Put());
  ASSERT_EQ(Slurp(Vol("INST2") + "/BIGFILE"), "big two");
  ASSERT_EQ(Slurp(Vol("INST2") + "/BIGFILE1"), "big one");

  // A large third version; the service's session is held in the middle of
  // receiving it, then the service is stopped.
  std::string big(128 << 20, '\0');
  for (size_t i = 0; i < big.size(); i += 4096) big[i] = char(i / 4096);
  Spit(pc + "/Tandem/BIG", big);
  EXPECT_EQ(w.Ask("mouse 0 0 left"), "ok");
  w.Click("RzButton_Put");
  pid_t session = -1;
  ASSERT_TRUE(Until([&] {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(Vol("INST2"), ec)) {
      const std::string f = e.path().filename().string();
      // The large file's (the small one goes under the same name first).
      if (f.rfind(".stor.", 0) != 0 || f.find("ZZKFTTMP") == std::string::npos) continue;
      // A file gone since the listing (the small one's) has no size: its
      // error's size is the largest there is.
      const uintmax_t size = fs::file_size(e.path(), ec);
      if (!ec && size > (1 << 20)) {
        session = std::atoi(f.c_str() + 6);
        return session > 0;
      }
    }
    return false;
  }, 60000, 1));
  ASSERT_EQ(kill(session, SIGSTOP), 0);
  ASSERT_LT(fs::file_size(Vol("INST2") + "/.stor." + std::to_string(session) + ".ZZKFTTMP"), big.size())
      << "the transfer ended before it could be held";
  EXPECT_EQ(node->run(std::string(KAVO_PS_PATH) + " stop '$ZFTP' > /dev/null"), 0);
  kill(session, SIGKILL);
  ASSERT_TRUE(w.Idle());
  EXPECT_EQ(w.File(6, 1), "ok Completed");
  EXPECT_EQ(w.File(0, 1), "ok");
  EXPECT_EQ(w.File(6, 2), "ok Failed");
  EXPECT_EQ(w.Ask("cellred StringAlignGrid_PCFiles 6 2"), "ok 1");
  EXPECT_EQ(w.File(0, 2), "ok X");
  EXPECT_EQ(Slurp(Vol("INST2") + "/BIGFILE"), "big two");
  EXPECT_EQ(Slurp(Vol("INST2") + "/BIGFILE1"), "big one");
  EXPECT_FALSE(fs::exists(Vol("INST2") + "/BIGFILE2"));
  EXPECT_FALSE(fs::exists(Vol("INST2") + "/ZZKFTTMP"));
  EXPECT_EQ(w.Count("*   Put Failed    : 1 * to Retry Failed PUTs - Press \"Put Files on Tandem\" button again"), 1);
  EXPECT_EQ(w.Get("RzLabel_Connected", "text"), "ok NOT Connected");

  // The service again; log on again and Put: only the failed row goes.
  ASSERT_EQ(node->run(std::string(KAVO_RUN_PATH) + " --name '$ZFTP' '$SYSTEM.SYSTEM.FTPSERV' " +
                      std::to_string(ftp_port) + " > /dev/null"),
            0);
  ASSERT_TRUE(Until([] { return PortAnswers(ftp_port); }, 60000, 100));
  w.Click("RzButton_Back");
  ASSERT_TRUE(w.Idle());
  w.Click("RzButton_Back");
  ASSERT_TRUE(w.Connect(kPassword, "$DATA.INST2"));
  ASSERT_TRUE(w.ToPutPage());
  const int stors = w.Count(">STOR ");
  ASSERT_TRUE(w.Put());
  EXPECT_EQ(w.Count(">STOR "), stors + 1);
  EXPECT_EQ(w.Count(">STOR $DATA.INST2.ZZKFTTMP,100"), w.Count(">STOR "));
  EXPECT_EQ(w.File(6, 1), "ok Skipped");
  EXPECT_EQ(w.File(6, 2), "ok Completed");
  EXPECT_TRUE(Slurp(Vol("INST2") + "/BIGFILE") == big);
  EXPECT_EQ(Slurp(Vol("INST2") + "/BIGFILE1"), "big two");
  EXPECT_EQ(Slurp(Vol("INST2") + "/BIGFILE2"), "big one");
}

TEST_F(KavoFtpInstall, RefusedLinesAWrongPasswordAndAMissingListFile) {
  ASSERT_FALSE(HasFailure());
  const std::string pc = Folder("refuse");
  // "../outside" is a real file beside the list files: unchecked, it would go.
  Spit(pc + "/TanFiles", "../outside,OUTSIDE,B,100\nGOOD,1BAD,B,100\nGOOD,GOOD,A,101\n");
  Spit(pc + "/PCFiles", "");
  Spit(pc + "/outside", "not to be sent");
  Spit(pc + "/Tandem/GOOD", "good\n");
  fs::create_directories(Vol("INST3"));
  Wizard w(pc, ftp_port);
  // A wrong password: page 1, the focus in the host, the component's lines.
  EXPECT_FALSE(w.Connect("wrong-password", "$DATA.INST3"));
  EXPECT_EQ(w.Ask("focus"), "ok RzEdit_Host");
  EXPECT_EQ(w.Get("RzGroupBox_Connect", "visible"), "ok true");
  EXPECT_EQ(w.Get("RzButton_Next", "enabled"), "ok false");
  EXPECT_EQ(w.Count(">PASS ********"), 1);
  EXPECT_EQ(w.Count("--->530 "), 1);
  EXPECT_EQ(w.Count("--NOT CONNECTED--"), 1) << w.Log().join('\n').toStdString();
  EXPECT_EQ(w.Get("RzEdit_Password", "text").rfind("error", 0), 0u);

  ASSERT_TRUE(w.Connect(kPassword, "$DATA.INST3"));
  ASSERT_TRUE(w.ToPutPage());
  ASSERT_TRUE(w.Put());
  EXPECT_EQ(w.File(6, 1).rfind("ok Refused: the PC name holds", 0), 0u) << w.File(6, 1);
  EXPECT_EQ(w.File(6, 2), "ok Refused: the Tandem name is not a Guardian file name");
  EXPECT_EQ(w.Ask("cellred StringAlignGrid_PCFiles 6 1"), "ok 1");
  EXPECT_EQ(w.File(6, 3), "ok Completed");
  EXPECT_EQ(w.Count(">STOR "), 1);
  EXPECT_EQ(w.Count("*   Missing File  : 2"), 1);
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(Vol("INST3")))
    if (e.path().filename().string()[0] != '.') files.push_back(e.path().filename().string());
  EXPECT_EQ(files, std::vector<std::string>{"GOOD"});

  // Marking: column 0 only; a row, then the header.
  EXPECT_EQ(w.Ask("mouse 0 3 left"), "ok");
  EXPECT_EQ(w.File(0, 3), "ok X");
  EXPECT_EQ(w.Ask("mouse 2 3 right"), "ok");
  EXPECT_EQ(w.File(0, 3), "ok X");
  EXPECT_EQ(w.Ask("mouse 0 3 right"), "ok");
  EXPECT_EQ(w.File(0, 3), "ok");
  EXPECT_EQ(w.Ask("mouse 0 0 left"), "ok");
  for (int r = 1; r <= 3; ++r) EXPECT_EQ(w.File(0, r), "ok X") << r;
  EXPECT_EQ(w.Ask("mouse 0 0 right"), "ok");
  for (int r = 1; r <= 3; ++r) EXPECT_EQ(w.File(0, r), "ok") << r;

  // Changes of location: Enter to a subvolume that is not there yet (it is
  // made), to one of a volume the node does not have (said so, no Put), the
  // mouse leaving the edit with another text, a text that is no subvolume.
  w.Click("RzButton_Back");
  ASSERT_TRUE(w.Idle());
  EXPECT_EQ(w.Get("RzLabel_FileCount", "text"), "ok 1");
  w.Set("RzEdit_TandemLoc", "$DATA.NOSUCH");
  EXPECT_EQ(w.Ask("enter RzEdit_TandemLoc"), "ok");
  ASSERT_TRUE(w.Idle());
  EXPECT_TRUE(fs::is_directory(Vol("NOSUCH")));
  EXPECT_EQ(w.Get("RzButton_Put", "enabled"), "ok true");
  EXPECT_EQ(w.Get("RzLabel_FileCount", "text"), "ok 0");
  w.Set("RzEdit_TandemLoc", "$NOVOL.NOSUCH");
  EXPECT_EQ(w.Ask("enter RzEdit_TandemLoc"), "ok");
  ASSERT_TRUE(w.Idle());
  EXPECT_EQ(w.Ask("focus"), "ok RzEdit_TandemLoc");
  EXPECT_EQ(w.Get("RzButton_Put", "enabled"), "ok false");
  EXPECT_EQ(w.Count("Stopped: the subvolume $NOVOL.NOSUCH could not be made or entered"), 1);
  Spit(Vol("OTHER") + "/FIRST", "1");
  Spit(Vol("OTHER") + "/SECOND", "2");
  EXPECT_EQ(w.Ask("hover RzEdit_TandemLoc $DATA.OTHER"), "ok");
  ASSERT_TRUE(w.Idle());
  EXPECT_EQ(w.Get("RzButton_Put", "enabled"), "ok true");
  EXPECT_EQ(w.Get("RzLabel_FileCount", "text"), "ok 2");
  EXPECT_EQ(w.Cell("StringAlignGrid_TANFiles", 0, 1), "ok  FIRST");
  EXPECT_EQ(w.Get("RzGroupBox_Put", "title"), "ok 4th Put Files on Tandem at  $DATA.OTHER.*");
  w.Set("RzEdit_TandemLoc", "$DATA.INST3/../..");
  w.Click("RzButton_ChangeLoc");
  EXPECT_EQ(w.Count("Refused: $DATA.INST3/../.. is not a $Vol.SubVol name"), 1);
  EXPECT_EQ(w.Get("RzButton_Put", "enabled"), "ok false");
  // Back on page 1: Enter moves from host to user id; a blank user id
  // disables Connect.
  w.Click("RzButton_Back");
  EXPECT_EQ(w.Ask("enter RzEdit_Host"), "ok");
  EXPECT_EQ(w.Ask("focus"), "ok RzEdit_UserID");
  w.Set("RzEdit_UserID", " ");
  EXPECT_EQ(w.Get("RzButton_Connect", "enabled"), "ok false");
  EXPECT_EQ(w.Get("RzButton_Next", "enabled"), "ok false");

  // No PCFiles: the red block, page 1 disabled.
  const std::string none = Folder("nolist");
  Spit(none + "/TanFiles", "GOOD,GOOD,A,101\n");
  Wizard w2(none, ftp_port);
  ASSERT_TRUE(Until([&] { return w2.Count("***** Error - unable to locate file: PCFiles *****") == 1; }, 30000));
  EXPECT_EQ(w2.Ask("logcolor"), "ok #ff0000");
  EXPECT_EQ(w2.Get("RzGroupBox_Connect", "enabled"), "ok false");
  EXPECT_EQ(w2.Count("*****   KAVOFTP.exe must run in same         *****"), 1);
}

}  // namespace
