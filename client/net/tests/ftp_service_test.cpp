// The FTP component and kavo-ftp against the node's FTP service on
// loopback: started by kavo-server in a test node (--ftp-port), and by the
// test alone through the launcher. The node user's account is the test's
// own. Logon and listings of both file systems, transfers in both types
// with their file codes and extents, the refusals, the closed event and a
// new logon after a restart, and no password in any file of the node.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <QRegularExpression>

#include "client/net/kavo_ftpclient.h"
#include "client/net/tests/qt_env.h"
#include "platform/auth/auth.h"
#include "platform/files/attrs.h"
#include "platform/files/fsname.h"
#include "testing/kavo_server.h"
#include "testing/proc_fixture.h"

namespace {

constexpr const char* kUser = "OPS.FTPU";
constexpr const char* kPassword = "Ftp-Secret-4711";

std::string OwnAccount() {
  const passwd* pw = getpwuid(geteuid());
  return pw ? pw->pw_name : "root";
}

// OPS.NOACCT has a password but no Linux account the service could take.
std::string NodeConf() {
  return "AUTH FILE\nUSER OPS.FTPU 100,2 " + OwnAccount() + "\nUSER OPS.NOACCT 100,3 kavo-no-such-account\n";
}

std::string Slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

void Spit(const std::string& path, const std::string& text) {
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

bool WaitPort(uint16_t port, int ms = 60000) {
  for (int waited = 0; waited < ms; waited += 100) {
    if (PortAnswers(port)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

struct FtpRun {
  int status = -1;
  std::string out;
  std::vector<std::string> lines;
  bool has(const std::string& line) const {
    for (const std::string& l : lines)
      if (l == line) return true;
    return false;
  }
  bool starts(const std::string& prefix) const {
    for (const std::string& l : lines)
      if (l.rfind(prefix, 0) == 0) return true;
    return false;
  }
  // The fields of the entry lines of a kind ("NSK" / "OSS") named name.
  std::vector<std::string> entry(const std::string& kind, const std::string& name) const {
    for (const std::string& l : lines) {
      std::vector<std::string> f;
      std::stringstream s(l);
      for (std::string x; std::getline(s, x, '|');) f.push_back(x);
      if (l.back() == '|') f.push_back("");
      if (f.size() == 8 && f[0] == kind && f[1] == name) return f;
    }
    return {};
  }
};

// Runs kavo-ftp with the password on standard input; its output in a file
// of the node folder (so that the password search sees it too).
FtpRun KavoFtp(const std::string& root, uint16_t port, const std::string& password, const std::vector<std::string>& cmds) {
  std::string cmd = std::string(KAVO_FTP_PATH) + " --host 127.0.0.1 --port " + std::to_string(port) +
                    " --user " + kUser + " --limit 30";
  for (const std::string& c : cmds) cmd += " '" + c + "'";
  const std::string out = root + "/kavo-ftp.out";
  cmd += " > " + out + " 2>&1";
  FtpRun r;
  FILE* p = popen(cmd.c_str(), "w");
  if (!p) return r;
  std::fprintf(p, "%s\n", password.c_str());
  r.status = pclose(p);
  r.out = Slurp(out);
  std::stringstream s(r.out);
  for (std::string l; std::getline(s, l);) r.lines.push_back(l);
  return r;
}

void Sidecar(const std::string& name, int code, int owner, int security) {
  FS_NAME n;
  ASSERT_EQ(FS_NAME_RESOLVE(name, n), 0);
  FS_ATTRS a;
  a.file_code = static_cast<int16_t>(code);
  a.owner = static_cast<int16_t>(owner);
  a.security = static_cast<int16_t>(security);
  a.max_extents = 0;
  ASSERT_EQ(FS_ATTRS_STORE(n, a), 0);
}

int CodeOf(const std::string& name) {
  FS_NAME n;
  FS_ATTRS a;
  if (FS_NAME_RESOLVE(name, n) != 0 || !FS_ATTRS_LOAD(n, a)) return -1;
  return static_cast<uint16_t>(a.file_code);
}

// Every file below the folder that holds the text.
std::vector<std::string> FilesHolding(const std::string& root, const std::string& text) {
  std::vector<std::string> hits;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) break;
    if (!it->is_regular_file(ec) || it->is_symlink(ec)) continue;
    if (Slurp(it->path().string()).find(text) != std::string::npos) hits.push_back(it->path().string());
  }
  return hits;
}

class FtpService : public ::testing::Test {
 protected:
  TestProcNode node{NodeConf(), "\\FTPT1"};
  std::string kavo_dir;

  void SetUp() override {
    ASSERT_EQ(0, AUTH_SET_PASSWORD(kUser, kPassword, std::strlen(kPassword)));
    ASSERT_EQ(0, AUTH_SET_PASSWORD("OPS.NOACCT", kPassword, std::strlen(kPassword)));
    kavo_dir = node.root() + "/vol/DATA/KAVO";
    node.write_file("vol/DATA/KAVO/EDITF", "line one\nline two\n");
    node.write_file("vol/DATA/KAVO/OBJF", std::string("\x00\x01\x02\xff\r\n", 6));
    Sidecar("$DATA.KAVO.EDITF", 101, (100 << 8) | 2, (4 << 9) | (6 << 6) | (4 << 3) | 6);
    Sidecar("$DATA.KAVO.OBJF", 100, (255 << 8) | 255, 0);
    node.write_file("oss/home/proj/readme.txt", "hello oss\n");
    node.write_file("oss/home/notes.txt", "12345");
  }
};

// The service as kavo-server starts it.
TEST_F(FtpService, KavoServerStartsItAndKavoFtpLogsOnListsAndTransfers) {
  const uint16_t port = TEST_FREE_PORT();
  uint16_t ftp_port = TEST_FREE_PORT();
  while (ftp_port == port) ftp_port = TEST_FREE_PORT();
  TEST_KAVO_SERVER server;
  const std::string log = node.root() + "/kavo-server.log", home = node.root() + "/log/home.txt";
  ASSERT_EQ(server.start(KAVO_SERVER_SCRIPT, KAVO_BUILD_DIR, node.root(), port, log, home,
                         {"--ftp-port", std::to_string(ftp_port)}),
            "");
  ASSERT_TRUE(WaitPort(ftp_port)) << Slurp(log);

  // Logon and the listing of $DATA.KAVO.
  FtpRun r = KavoFtp(node.root(), ftp_port, kPassword, {"ls $DATA.KAVO"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(r.has(">PASS ********")) << r.out;
  std::vector<std::string> e = r.entry("NSK", "EDITF");
  ASSERT_EQ(e.size(), 8u) << r.out;
  EXPECT_EQ(e[2], "101");
  EXPECT_EQ(e[3], "18");
  EXPECT_EQ(e[6], "100,2");
  EXPECT_EQ(e[7], "NUNU");
  e = r.entry("NSK", "OBJF");
  ASSERT_EQ(e.size(), 8u) << r.out;
  EXPECT_EQ(e[2], "100");
  EXPECT_EQ(e[3], "6");
  EXPECT_EQ(e[6], "255,255");
  EXPECT_EQ(e[7], "AAAA");

  // A wrong password: the service's 530, then not connected.
  FtpRun bad = KavoFtp(node.root(), ftp_port, "wrong-pass", {"ls"});
  EXPECT_NE(bad.status, 0);
  EXPECT_TRUE(bad.starts("--->530 ")) << bad.out;
  EXPECT_TRUE(bad.has("--NOT CONNECTED-- ")) << bad.out;

  // Transfers: ASCII with code 101, binary with code 100, back again, and
  // a put past its extents.
  const std::string text = "first line\nsecond line\n", bytes = std::string("\x00\x7f\x80\xff\r\n\n\r", 8);
  const std::string big(5000, 'b');
  const std::string lt = node.root() + "/local.txt", lb = node.root() + "/local.bin", lbig = node.root() + "/big.txt";
  Spit(lt, "first line\r\nsecond line\r\n");
  Spit(lb, bytes);
  Spit(lbig, big);
  const std::string back_t = node.root() + "/back.txt", back_b = node.root() + "/back.bin";
  r = KavoFtp(node.root(), ftp_port, kPassword,
              {"cd $DATA.KAVO", "type ascii", "put " + lt + " TEXT1,101", "type binary", "put " + lb + " BIN1,100",
               "type ascii", "get TEXT1 " + back_t, "type binary", "get BIN1 " + back_b});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(Slurp(kavo_dir + "/TEXT1"), text);
  EXPECT_EQ(Slurp(kavo_dir + "/BIN1"), bytes);
  EXPECT_EQ(CodeOf("$DATA.KAVO.TEXT1"), 101);
  EXPECT_EQ(CodeOf("$DATA.KAVO.BIN1"), 100);
  EXPECT_EQ(Slurp(back_t), "first line\r\nsecond line\r\n");
  EXPECT_EQ(Slurp(back_b), bytes);
  EXPECT_TRUE(r.has(">File '" + back_b + "' transmitted OK.")) << r.out;
  EXPECT_TRUE(r.starts("\xC2\xB7)Time needed = ")) << r.out;

  r = KavoFtp(node.root(), ftp_port, kPassword, {"cd $DATA.KAVO", "type binary", "put " + lbig + " SMALL,101,1,1,1"});
  EXPECT_NE(r.status, 0);
  EXPECT_TRUE(r.starts("--->552 ")) << r.out;
  EXPECT_TRUE(r.has("=> put " + lbig + " SMALL,101,1,1,1 false")) << r.out;
  EXPECT_FALSE(std::filesystem::exists(kavo_dir + "/SMALL"));
  for (const auto& f : std::filesystem::directory_iterator(kavo_dir))
    EXPECT_EQ(f.path().filename().string().find(".stor."), std::string::npos) << f.path();

  // OSS: a folder's listing, CDUP, and back to Guardian.
  r = KavoFtp(node.root(), ftp_port, kPassword, {"oss", "cd /home", "pwd", "ls", "cdup", "pwd", "guardian", "pwd"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(r.has("== directory /home")) << r.out;
  e = r.entry("OSS", "proj");
  ASSERT_EQ(e.size(), 8u) << r.out;
  EXPECT_EQ(e[7].substr(0, 1), "d");
  e = r.entry("OSS", "notes.txt");
  ASSERT_EQ(e.size(), 8u) << r.out;
  EXPECT_EQ(e[2], "5");
  EXPECT_FALSE(e[3].empty());
  EXPECT_EQ(e[7].substr(0, 1), "-");
  EXPECT_TRUE(r.has("== directory /")) << r.out;
  EXPECT_TRUE(r.starts("== directory $")) << r.out;

  // Refusals: no such subvolume, a path out of the volumes, a missing
  // file, a rename onto an existing name.
  for (const char* d : {"$DATA.NOSUCH", "$DATA.A/../.."}) {
    const std::string dir = d;
    r = KavoFtp(node.root(), ftp_port, kPassword, {"cd " + dir});
    EXPECT_TRUE(r.starts("--->550 ")) << r.out;
    EXPECT_TRUE(r.has("=> cd " + dir + " false")) << r.out;
  }
  r = KavoFtp(node.root(), ftp_port, kPassword, {"cd $DATA.KAVO", "del NOFILE", "ren TEXT1 BIN1", "ren TEXT1 TEXT1"});
  EXPECT_TRUE(r.has("=> del NOFILE false")) << r.out;
  EXPECT_TRUE(r.has("~>Error (DELE) Deleting file : NOFILE")) << r.out;
  EXPECT_TRUE(r.has("== error event")) << r.out;
  EXPECT_TRUE(r.has("=> ren TEXT1 BIN1 false")) << r.out;
  EXPECT_TRUE(r.has("=> ren TEXT1 TEXT1 true")) << r.out;
  EXPECT_EQ(Slurp(kavo_dir + "/BIN1"), bytes);
  EXPECT_EQ(Slurp(kavo_dir + "/TEXT1"), text);

  EXPECT_TRUE(server.stop()) << Slurp(log);
  EXPECT_TRUE(FilesHolding(node.root(), kPassword).empty());
  EXPECT_FALSE(PortAnswers(ftp_port)) << "the service outlived kavo-server";
}

// The service started by the test alone; the component in this process.
TEST_F(FtpService, TheClosedEventComesAndANewOpenLogsOnAfterARestart) {
  EnsureCoreApp();
  node.add_program("$SYSTEM.SYSTEM.FTPSERV", KAVO_FTPD_PATH);
  const uint16_t port = TEST_FREE_PORT();
  const std::string start = std::string(KAVO_RUN_PATH) + " --name '$ZFTP' '$SYSTEM.SYSTEM.FTPSERV' " +
                            std::to_string(port) + " > /dev/null";
  ASSERT_EQ(node.run(start), 0);
  ASSERT_TRUE(WaitPort(port));

  TKavoFTPClient ftp;
  ftp.WaitLimitMs = 30000;
  ftp.BeepHandler = [] {};
  QStringList log;
  int closed = 0, errors = 0, done = 0;
  bool result = false;
  QObject::connect(&ftp, &TKavoFTPClient::OnInformation, [&](QObject*, const QString& l) { log << l; });
  QObject::connect(&ftp, &TKavoFTPClient::OnConnectionClosed, [&] { ++closed; });
  QObject::connect(&ftp, &TKavoFTPClient::OnError, [&] { ++errors; });
  QObject::connect(&ftp, &TKavoFTPClient::OperationDone, [&](TKavoFTPClient::Operation, bool r, const QString&) {
    result = r;
    ++done;
  });
  auto run = [&](const std::function<void()>& op) {
    const int before = done;
    op();
    EXPECT_TRUE(WaitFor([&] { return done > before; }, 60000)) << log.join('\n').toStdString();
    return result;
  };
  // A user whose account the service cannot take: 530 with the reason.
  EXPECT_FALSE(run([&] { ftp.OPEN("127.0.0.1", "OPS.NOACCT", port, kPassword); }));
  EXPECT_TRUE(log.contains("--->530 User OPS.NOACCT has no Linux account")) << log.join('\n').toStdString();
  EXPECT_EQ(log.last(), "--NOT CONNECTED-- ");
  errors = 0;
  ASSERT_TRUE(run([&] { ftp.OPEN("127.0.0.1", kUser, port, kPassword); })) << log.join('\n').toStdString();
  EXPECT_EQ(ftp.CurrentDir, "$SYSTEM.SYSTEM");
  // A name with a line break never reaches the service.
  const int sent_before = int(log.filter(QRegularExpression("^>")).size());
  EXPECT_FALSE(run([&] { ftp.DELETEFILE("$DATA.KAVO.X\r\nDELE $DATA.KAVO.EDITF"); }));
  EXPECT_EQ(errors, 1);
  EXPECT_EQ(int(log.filter(QRegularExpression("^>")).size()), sent_before);
  EXPECT_TRUE(std::filesystem::exists(kavo_dir + "/EDITF"));
  // A second operation while one runs answers false at once.
  bool second = true;
  int seconds = 0;
  QObject::connect(&ftp, &TKavoFTPClient::OperationDone, [&](TKavoFTPClient::Operation op, bool r, const QString&) {
    if (op == TKavoFTPClient::OpCDUP) {
      second = r;
      ++seconds;
    }
  });
  const int before = done;
  ftp.LIST("$DATA.KAVO");
  ftp.CDUP();
  EXPECT_EQ(seconds, 1);
  EXPECT_FALSE(second);
  EXPECT_TRUE(WaitFor([&] { return done > before + 1; }, 60000));
  EXPECT_EQ(ftp.CurrentDir, "$DATA.KAVO");

  // The service stops: the closed event, and the next operation fails.
  EXPECT_GE(node.stop_all(), 1);
  EXPECT_TRUE(WaitFor([&] { return closed == 1; }, 30000)) << log.join('\n').toStdString();
  EXPECT_FALSE(run([&] { ftp.CWD("$DATA.KAVO"); }));

  // Restarted: a new OPEN logs on (the closed flag no longer cancels it).
  ASSERT_EQ(node.run(start), 0);
  ASSERT_TRUE(WaitPort(port));
  EXPECT_TRUE(run([&] { ftp.OPEN("127.0.0.1", kUser, port, kPassword); })) << log.join('\n').toStdString();
  EXPECT_TRUE(run([&] { ftp.QUIT(); }));
  EXPECT_EQ(closed, 1);
  for (const QString& l : log) EXPECT_FALSE(l.contains(kPassword)) << l.toStdString();
  node.stop_all();
}

}  // namespace
