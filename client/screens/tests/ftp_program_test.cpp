// The built KAVO program's FTP page against the node's FTP service started by
// kavo-server in a test node on loopback (the node user's account is the
// test's own), driven and read through the automation hook: the logon, the
// subvolume's list with its codes, Quit, and the password in no file of the
// client or the node.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <cstring>
#include <fstream>
#include <sstream>

#include "client/screens/tests/kavo_program.h"
#include "platform/auth/auth.h"
#include "platform/files/attrs.h"
#include "platform/files/fsname.h"
#include "testing/kavo_server.h"
#include "testing/proc_fixture.h"

namespace {

constexpr const char* kUser = "OPS.FTPU";
constexpr const char* kPassword = "Ftp-Program-Secret-57";

std::string OwnAccount() {
  const passwd* pw = getpwuid(geteuid());
  return pw ? pw->pw_name : "root";
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

QByteArray Read(const QString& p) {
  QFile f(p);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool PortAnswers(uint16_t port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(fd);
  return ok;
}

void Pause(int ms) {
  QDeadlineTimer until(ms);
  while (!until.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
}

bool Eventually(const std::function<bool()>& cond, int ms) {
  QDeadlineTimer until(ms);
  while (!until.hasExpired()) {
    if (cond()) return true;
    Pause(100);
  }
  return cond();
}

QStringList FilesHolding(const QString& root, const QByteArray& text) {
  QStringList hits;
  QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString p = it.next();
    if (Read(p).contains(text)) hits << p;
  }
  return hits;
}

void Sidecar(const std::string& name, int code) {
  FS_NAME n;
  ASSERT_EQ(FS_NAME_RESOLVE(name, n), 0);
  FS_ATTRS a;
  a.file_code = static_cast<int16_t>(code);
  ASSERT_EQ(FS_ATTRS_STORE(n, a), 0);
}

QString Value(const QString& answer) { return answer.startsWith("ok") ? answer.mid(3) : QString(); }

TEST(FtpProgram, LogsOnAndListsThroughTheHookAndKeepsNoPassword) {
  TestProcNode node("AUTH FILE\nUSER OPS.FTPU 100,2 " + OwnAccount() + "\n", "\\FTPP1");
  ASSERT_EQ(0, AUTH_SET_PASSWORD(kUser, kPassword, std::strlen(kPassword)));
  node.write_file("vol/DATA/KAVO/EDITF", "line one\nline two\n");
  node.write_file("vol/DATA/KAVO/OBJF", std::string("\x00\x01\x02\xff\r\n", 6));
  Sidecar("$DATA.KAVO.EDITF", 101);
  Sidecar("$DATA.KAVO.OBJF", 100);
  const uint16_t port = TEST_FREE_PORT();
  uint16_t ftp_port = TEST_FREE_PORT();
  while (ftp_port == port) ftp_port = TEST_FREE_PORT();
  TEST_KAVO_SERVER server;
  const std::string log = node.root() + "/kavo-server.log", home = node.root() + "/log/home.txt";
  ASSERT_EQ(server.start(KAVO_SERVER_SCRIPT, KAVO_BUILD_DIR, node.root(), port, log, home,
                         {"--ftp-port", std::to_string(ftp_port)}),
            "");
  ASSERT_TRUE(Eventually([&] { return PortAnswers(ftp_port); }, 60000)) << Slurp(log);

  QTemporaryDir dir;
  QProcess client;
  client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  QString sock;
  ASSERT_TRUE(KavoStart(client, dir.path(), port, "\\FTPP1", &sock));
  auto ask = [&](const QString& line) { return Value(KavoAsk(sock, line)); };
  auto doit = [&](const QString& line) { EXPECT_EQ(KavoAsk(sock, line), "ok") << line.toStdString(); };
  auto until = [&](const QString& line, int ms, const std::function<bool(const QString&)>& ok) {
    return Value(KavoAskUntil(sock, line, ms, [&](const QString& v) { return ok(Value(v)); }));
  };
  doit("click Systems_TabSheet_FTP");
  EXPECT_EQ(until("get FTP_RzPanel_State text", 30000, [](const QString& v) { return v == "NOT Connected"; }),
            "NOT Connected");
  doit("set FTP_RzComboBox_HostName currentText 127.0.0.1");
  doit("set FTP_RzNumericEdit_Port value " + QString::number(ftp_port));
  doit("set FTP_RzEdit_User text " + QString(kUser));
  doit("set FTP_RzEdit_Password text " + QString(kPassword));
  doit("set FTP_RzComboBox_NSK currentText $DATA.KAVO");
  doit("click FTP_RzButton_Connect");
  EXPECT_EQ(until("get FTP_RzPanel_State text", 60000, [](const QString& v) { return v == "Connected"; }),
            "Connected");
  // The Guardian list: both files with their codes.
  int editf = -1, objf = -1;
  ASSERT_TRUE(Eventually(
      [&] {
        const int rows = ask("rows FTPNS_KavoGrid").toInt();
        for (int r = 1; r < rows; ++r) {
          const QString n = ask(QString("cell FTPNS_KavoGrid 1 %1").arg(r)).trimmed();
          if (n == "EDITF") editf = r;
          if (n == "OBJF") objf = r;
        }
        return editf > 0 && objf > 0;
      },
      60000));
  EXPECT_EQ(ask(QString("cell FTPNS_KavoGrid 2 %1").arg(editf)).trimmed(), "101");
  EXPECT_EQ(ask(QString("cell FTPNS_KavoGrid 2 %1").arg(objf)).trimmed(), "100");

  doit("click FTP_RzButton_Quit");
  EXPECT_EQ(until("get FTP_RzPanel_State text", 30000, [](const QString& v) { return v == "NOT Connected"; }),
            "NOT Connected");
  KavoAsk(sock, "close");
  if (!client.waitForFinished(20000)) client.kill();
  client.waitForFinished(5000);
  EXPECT_TRUE(server.stop()) << Slurp(log);
  EXPECT_TRUE(FilesHolding(dir.path(), kPassword).isEmpty()) << FilesHolding(dir.path(), kPassword).join(' ').toStdString();
  EXPECT_TRUE(FilesHolding(QString::fromStdString(node.root()), kPassword).isEmpty());
}

}  // namespace
