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
#include <QDir>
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

bool Attrs(const std::string& name, FS_ATTRS& a) {
  FS_NAME n;
  return FS_NAME_RESOLVE(name, n) == 0 && FS_ATTRS_LOAD(n, a);
}

// A node with the test's own account as its FTP user, two files of
// $DATA.KAVO (a code-101 text and a code-100 binary) and an OSS tree; its
// FTP service started by kavo-server; the built client with dir as its home
// (its PC folder dir/Desktop) on the FTP page.
class FtpProgram : public ::testing::Test {
 protected:
  TestProcNode node{"AUTH FILE\nUSER OPS.FTPU 100,2 " + OwnAccount() + "\n", "\\FTPP1"};
  TEST_KAVO_SERVER server;
  QTemporaryDir dir;
  QProcess client;
  QString sock, desktop, kavo;
  std::string log;
  uint16_t ftp_port = 0;

  void SetUp() override {
    ASSERT_EQ(0, AUTH_SET_PASSWORD(kUser, kPassword, std::strlen(kPassword)));
    node.write_file("vol/DATA/KAVO/EDITF", "line one\nline two\n");
    node.write_file("vol/DATA/KAVO/OBJF", std::string("\x00\x01\x02\xff\r\n", 6));
    Sidecar("$DATA.KAVO.EDITF", 101);
    Sidecar("$DATA.KAVO.OBJF", 100);
    node.write_file("oss/home/proj/readme.txt", "hello oss\n");
    node.write_file("oss/home/notes.txt", "12345");
    kavo = QString::fromStdString(node.root()) + "/vol/DATA/KAVO";
    const uint16_t port = TEST_FREE_PORT();
    ftp_port = TEST_FREE_PORT();
    while (ftp_port == port) ftp_port = TEST_FREE_PORT();
    log = node.root() + "/kavo-server.log";
    const std::string home = node.root() + "/log/home.txt";
    ASSERT_EQ(server.start(KAVO_SERVER_SCRIPT, KAVO_BUILD_DIR, node.root(), port, log, home,
                           {"--ftp-port", std::to_string(ftp_port)}),
              "");
    ASSERT_TRUE(Eventually([&] { return PortAnswers(ftp_port); }, 60000)) << Slurp(log);
    desktop = dir.path() + "/Desktop";
    ASSERT_TRUE(QDir().mkpath(desktop));
    client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // As make run starts the client: the node's FTP port named to it.
    qputenv("KAVO_FTP_PORT", QByteArray::number(ftp_port));
    ASSERT_TRUE(KavoStart(client, dir.path(), port, "\\FTPP1", &sock));
    qunsetenv("KAVO_FTP_PORT");
    // The hook listens before the window is built and the settings are read,
    // and answers once that start-up (one run of the GUI thread) is done; on
    // a busy host it outlasts one request's wait, so the first click waits
    // for the start-up's end first.
    ASSERT_TRUE(
        KavoAskUntil(sock, "page", 180000, [](const QString& a) { return a.startsWith("ok"); }).startsWith("ok"));
    Do("click Systems_TabSheet_FTP");
    EXPECT_EQ(Until("get FTP_RzPanel_State text", 30000, [](const QString& v) { return v == "NOT Connected"; }),
              "NOT Connected");
  }
  void TearDown() override { Finish(); }
  // Closes the client and stops the node's server (once).
  void Finish() {
    if (client.state() != QProcess::NotRunning) {
      KavoAsk(sock, "close");
      if (!client.waitForFinished(20000)) client.kill();
      client.waitForFinished(5000);
    }
    if (server.pid > 0) {
      EXPECT_TRUE(server.stop()) << Slurp(log);
    }
  }
  QString Ask(const QString& line) { return Value(KavoAsk(sock, line)); }
  void Do(const QString& line) { EXPECT_EQ(KavoAsk(sock, line), "ok") << line.toStdString(); }
  QString Until(const QString& line, int ms, const std::function<bool(const QString&)>& ok) {
    return Value(KavoAskUntil(sock, line, ms, [&](const QString& v) { return ok(Value(v)); }));
  }
  // The grid row whose cell in col reads name (-1 when none does).
  int Row(const char* grid, int col, const QString& name) {
    const int rows = Ask(QString("rows %1").arg(grid)).toInt();
    for (int r = 1; r < rows; ++r)
      if (Ask(QString("cell %1 %2 %3").arg(grid).arg(col).arg(r)).trimmed() == name) return r;
    return -1;
  }
  int RowUntil(const char* grid, int col, const QString& name, int ms = 30000) {
    int r = -1;
    Eventually([&] { return (r = Row(grid, col, name)) > 0; }, ms);
    return r;
  }
  bool Connect(const QString& remoteBox, const QString& remote) {
    Do("set FTP_RzComboBox_HostName currentText 127.0.0.1");
    Do("set FTP_RzNumericEdit_Port value " + QString::number(ftp_port));
    Do("set FTP_RzEdit_User text " + QString(kUser));
    Do("set FTP_RzEdit_Password text " + QString(kPassword));
    Do(QString("set %1 currentText %2").arg(remoteBox, remote));
    Do("click FTP_RzButton_Connect");
    return Until("get FTP_RzPanel_State text", 60000, [](const QString& v) { return v == "Connected"; }) ==
           "Connected";
  }
  bool Quit() {
    Do("click FTP_RzButton_Quit");
    return Until("get FTP_RzPanel_State text", 30000, [](const QString& v) { return v == "NOT Connected"; }) ==
           "NOT Connected";
  }
};

TEST_F(FtpProgram, LogsOnAndListsThroughTheHookAndKeepsNoPassword) {
  ASSERT_TRUE(Connect("FTP_RzComboBox_NSK", "$DATA.KAVO")) << Slurp(log);
  // The Guardian list: both files with their codes.
  const int editf = RowUntil("FTPNS_KavoGrid", 1, "EDITF", 60000), objf = RowUntil("FTPNS_KavoGrid", 1, "OBJF");
  ASSERT_GT(editf, 0);
  ASSERT_GT(objf, 0);
  EXPECT_EQ(Ask(QString("cell FTPNS_KavoGrid 2 %1").arg(editf)).trimmed(), "101");
  EXPECT_EQ(Ask(QString("cell FTPNS_KavoGrid 2 %1").arg(objf)).trimmed(), "100");
  EXPECT_TRUE(Quit());
  Finish();
  EXPECT_TRUE(FilesHolding(dir.path(), kPassword).isEmpty()) << FilesHolding(dir.path(), kPassword).join(' ').toStdString();
  EXPECT_TRUE(FilesHolding(QString::fromStdString(node.root()), kPassword).isEmpty());
}

// The port box opens on the node's FTP port the launcher names; the upload
// rename panel's edits leave Connect disabled while connected, so no second
// logon (with the emptied password box) ends the session and counts a failed
// try against the user.
TEST_F(FtpProgram, ThePortBoxShowsTheNodesPortAndConnectStaysDisabledWhileConnected) {
  {
    QFile up(desktop + "/upload.txt");
    ASSERT_TRUE(up.open(QIODevice::WriteOnly));
    up.write("up one\r\n");
  }
  EXPECT_EQ(Ask("get FTP_RzNumericEdit_Port value"), QString::number(ftp_port));
  ASSERT_TRUE(Connect("FTP_RzComboBox_NSK", "$DATA.KAVO")) << Slurp(log);
  ASSERT_GT(RowUntil("FTPNS_KavoGrid", 1, "EDITF", 60000), 0);
  EXPECT_EQ(Ask("get FTP_RzButton_Connect enabled"), "false");
  // The PC list again (the file came after the page listed its folder).
  Do("key FTP_RzComboBox_PC Return");
  const int up = RowUntil("FTPPC_KavoGrid", 1, "upload.txt");
  ASSERT_GT(up, 0);
  Do(QString("leftclick FTPPC_KavoGrid 0 %1").arg(up));
  Do("click FTP_RzBmpButton_ToTandem");
  EXPECT_EQ(Until("get FTP_RzPanel_PcRenameConfirm visible", 30000, [](const QString& v) { return v == "true"; }),
            "true");
  EXPECT_EQ(Ask("get FTP_RzEdit_PCNewTandemName text"), "UPLOAD");
  EXPECT_EQ(Ask("get FTP_RzButton_Connect enabled"), "false");
  Do("set FTP_RzEdit_PCNewTandemName text UPLOAD2");
  EXPECT_EQ(Ask("get FTP_RzButton_Connect enabled"), "false");
  // A press of Connect (the hook presses it as a user does) sends nothing:
  // the log has no new line.
  const QString lines = Ask("get FTP_RzMemo_Log blockCount");
  Do("click FTP_RzButton_Connect");
  QThread::msleep(1000);
  EXPECT_EQ(Ask("get FTP_RzMemo_Log blockCount"), lines);
  EXPECT_EQ(Ask("get FTP_RzPanel_State text"), "Connected");
  Do("click FTP_RzButton_PCCancel");
  // The session still serves the user.
  Do("click FTP_RzBmpButton_Refresh");
  EXPECT_GT(RowUntil("FTPNS_KavoGrid", 1, "OBJF", 60000), 0);
  EXPECT_EQ(Ask("get FTP_RzPanel_State text"), "Connected");
  // Not connected, Connect is there again.
  ASSERT_TRUE(Quit());
  EXPECT_EQ(Ask("get FTP_RzButton_Connect enabled"), "true");
}

// What a user does with the page's clicks: marks and To PC, a mark on the
// PC side and To Tandem, a rename and a delete through the Guardian list's
// pop-up, and the OSS folder clicks down and back up.
TEST_F(FtpProgram, TransfersRenameDeleteAndOssFoldersByTheUsersClicks) {
  {
    QFile up(desktop + "/upload.txt");
    ASSERT_TRUE(up.open(QIODevice::WriteOnly));
    up.write("up one\r\nup two\r\n");
  }
  ASSERT_TRUE(Connect("FTP_RzComboBox_NSK", "$DATA.KAVO")) << Slurp(log);
  Do("set FTP_RzCheckBox_NoConfirmRename checked true");
  Do("set FTP_RzCheckBox_NoConfirmDelete checked true");
  const int editf = RowUntil("FTPNS_KavoGrid", 1, "EDITF", 60000), objf = RowUntil("FTPNS_KavoGrid", 1, "OBJF");
  ASSERT_GT(editf, 0);
  ASSERT_GT(objf, 0);

  // Download: the text with CR LF lines and "txt", an identical binary with "100"; the marks clear.
  Do(QString("leftclick FTPNS_KavoGrid 0 %1").arg(editf));
  Do(QString("leftclick FTPNS_KavoGrid 0 %1").arg(objf));
  EXPECT_EQ(Ask(QString("cell FTPNS_KavoGrid 0 %1").arg(editf)).trimmed(), "X");
  Do("click FTP_RzBmpButton_ToPc");
  EXPECT_TRUE(Eventually([&] { return Read(desktop + "/OBJF.100").size() == 6; }, 60000));
  EXPECT_EQ(Read(desktop + "/EDITF.txt"), QByteArray("line one\r\nline two\r\n"));
  EXPECT_EQ(Read(desktop + "/OBJF.100"), QByteArray("\x00\x01\x02\xff\r\n", 6));
  EXPECT_GT(RowUntil("FTPPC_KavoGrid", 1, "OBJF.100"), 0);
  EXPECT_EQ(Ask(QString("cell FTPNS_KavoGrid 0 %1").arg(Row("FTPNS_KavoGrid", 1, "EDITF"))).trimmed(), "");
  EXPECT_EQ(Ask(QString("cell FTPNS_KavoGrid 0 %1").arg(Row("FTPNS_KavoGrid", 1, "OBJF"))).trimmed(), "");

  // Upload in Auto mode: a Guardian text file of code 101 with LF lines.
  const int up = RowUntil("FTPPC_KavoGrid", 1, "upload.txt");
  ASSERT_GT(up, 0);
  Do(QString("leftclick FTPPC_KavoGrid 0 %1").arg(up));
  Do("click FTP_RzBmpButton_ToTandem");
  ASSERT_GT(RowUntil("FTPNS_KavoGrid", 1, "UPLOAD", 60000), 0);
  EXPECT_EQ(Read(kavo + "/UPLOAD"), QByteArray("up one\nup two\n"));
  FS_ATTRS a;
  ASSERT_TRUE(Attrs("$DATA.KAVO.UPLOAD", a));
  EXPECT_EQ(a.file_code, 101);
  EXPECT_EQ(Ask(QString("cell FTPNS_KavoGrid 2 %1").arg(Row("FTPNS_KavoGrid", 1, "UPLOAD"))).trimmed(), "101");

  // Rename through the window's shared panel, then delete, from the pop-up.
  Do(QString("rightclick FTPNS_KavoGrid 1 %1").arg(Row("FTPNS_KavoGrid", 1, "UPLOAD")));
  EXPECT_EQ(Ask("get FTP_PopupMenu_NSK visible"), "true");
  Do("click FTP_PopupItem_NSK_RenameFile");
  EXPECT_EQ(Ask("get Main_RzPanel_ChangeOne visible"), "true");
  EXPECT_EQ(Ask("get Main_Edit_ChangeOne text"), "UPLOAD");
  Do("set Main_Edit_ChangeOne text MOVED");
  Do("click Main_RzButton_ChangeOne");
  ASSERT_GT(RowUntil("FTPNS_KavoGrid", 1, "MOVED", 60000), 0);
  EXPECT_EQ(Read(kavo + "/MOVED"), QByteArray("up one\nup two\n"));
  EXPECT_FALSE(QFile::exists(kavo + "/UPLOAD"));
  EXPECT_EQ(Row("FTPNS_KavoGrid", 1, "UPLOAD"), -1);
  Do(QString("rightclick FTPNS_KavoGrid 1 %1").arg(Row("FTPNS_KavoGrid", 1, "MOVED")));
  Do("click FTP_PopupItem_NSK_DeleteFile");
  EXPECT_TRUE(Eventually([&] { return !QFile::exists(kavo + "/MOVED"); }, 60000));
  EXPECT_TRUE(Eventually([&] { return Row("FTPNS_KavoGrid", 1, "MOVED") == -1; }, 30000));
  EXPECT_GT(Row("FTPNS_KavoGrid", 1, "EDITF"), 0);

  // OSS: a folder click moves down, "Move UP one Folder" back.
  ASSERT_TRUE(Quit());
  Do("click FTP_RzRadioButton_OSS");
  ASSERT_TRUE(Connect("FTP_RzComboBox_OSS", "/home")) << Slurp(log);
  const int proj = RowUntil("FTPOS_KavoGrid", 2, "proj", 60000);
  ASSERT_GT(proj, 0);
  EXPECT_EQ(Ask(QString("cell FTPOS_KavoGrid 1 %1").arg(proj)).trimmed(), "dir");
  Do(QString("leftclick FTPOS_KavoGrid 2 %1").arg(proj));
  EXPECT_EQ(Until("get FTP_RzComboBox_OSS currentText", 30000, [](const QString& v) { return v == "/home/proj"; }),
            "/home/proj");
  EXPECT_GT(RowUntil("FTPOS_KavoGrid", 2, "readme.txt"), 0);
  Do("click FTP_RzBmpButton_OSSUp");
  EXPECT_EQ(Until("get FTP_RzComboBox_OSS currentText", 30000, [](const QString& v) { return v == "/home"; }), "/home");
  EXPECT_GT(RowUntil("FTPOS_KavoGrid", 2, "notes.txt"), 0);
  EXPECT_TRUE(Quit());
}

// The window's File Locator through its two openers of this family: the
// FTP page's Guardian locate button ("SubVolume Locator": a subvolume is used
// at once and the page changes to it and lists it) and the All Processes
// Config panel's locate button (a file's name becomes the Element ID).
TEST_F(FtpProgram, TheFileLocatorFillsTheGuardianBoxAndTheAllProcessesElementId) {
  node.write_file("vol/DATA/OTHER/NOTE", "a note\n");
  Sidecar("$DATA.OTHER.NOTE", 101);
  const QString tree = "FL_RzTreeView_TandemFiles";
  auto children = [&](const QString& path) { return Ask("treechildren " + tree + (path.isEmpty() ? "" : " " + path)); };
  auto children_until = [&](const QString& path, const std::function<bool(const QString&)>& ok) {
    QString got;
    Eventually([&] { return ok(got = children(path)); }, 30000);
    return got;
  };
  EXPECT_EQ(Ask("get FTP_RzBmpButton_NSKLocate enabled"), "false") << "not connected";
  // The locator asks the monitor server: the main connection is up first
  // (the overview shows CPU 0).
  KavoAskUntil(sock, "get SO_RzLabel_Busy00 text", 120000, [](const QString& a) { return !Value(a).trimmed().isEmpty(); });
  ASSERT_TRUE(Connect("FTP_RzComboBox_NSK", "$DATA.KAVO")) << Slurp(log);
  ASSERT_GT(RowUntil("FTPNS_KavoGrid", 1, "EDITF", 60000), 0);
  EXPECT_EQ(Until("get FTP_RzBmpButton_NSKLocate enabled", 30000, [](const QString& v) { return v == "true"; }), "true");
  Do("click FTP_RzBmpButton_NSKLocate");
  EXPECT_EQ(Ask("get FL_RzPanel_LocateFile visible"), "true");
  // The volumes sorted, a volume's subvolumes (no "#" ones).
  EXPECT_EQ(children_until("", [](const QString& v) { return v.contains("$SYSTEM"); }).toStdString(), "$DATA|$SYSTEM");
  Do("treepress " + tree + " $DATA");
  const QString subs = children_until("$DATA", [](const QString& v) { return v.contains("$DATA.OTHER"); });
  EXPECT_TRUE(subs.split('|').contains("$DATA.KAVO")) << subs.toStdString();
  EXPECT_FALSE(subs.contains('#')) << subs.toStdString();
  EXPECT_EQ(Ask("get FL_Button_LocateFileUseIt enabled"), "false");
  // On the FTP page a subvolume is used as it is: nothing is listed under it.
  Do("treepress " + tree + " $DATA/$DATA.OTHER");
  EXPECT_EQ(Ask("get FL_Button_LocateFileUseIt enabled"), "true");
  Do("click FL_Button_LocateFileUseIt");
  EXPECT_EQ(Ask("get FL_RzPanel_LocateFile visible"), "false");
  EXPECT_EQ(Ask("get FTP_RzComboBox_NSK currentText"), "$DATA.OTHER");
  EXPECT_TRUE(Ask("get FTP_RzComboBox_NSK items").split('|').contains("$DATA.OTHER"));
  EXPECT_GT(RowUntil("FTPNS_KavoGrid", 1, "NOTE", 60000), 0) << "the page changed to the subvolume and listed it";
  EXPECT_EQ(Row("FTPNS_KavoGrid", 1, "EDITF"), -1);
  EXPECT_EQ(children("$DATA/$DATA.OTHER"), "");
  EXPECT_TRUE(Quit());
  EXPECT_EQ(Ask("get FTP_RzBmpButton_NSKLocate enabled"), "false");

  // All Processes: a subvolume lists its files but cannot be used; a file can.
  Do("click Process_TabSheet_AP");
  EXPECT_EQ(Until("page", 30000, [](const QString& v) { return v == "15"; }), "15");
  Do("click AP_Button_Config");
  Do("click AP_Button_Locate");
  EXPECT_EQ(Ask("get FL_RzPanel_LocateFile visible"), "true");
  EXPECT_EQ(children_until("", [](const QString& v) { return v.contains("$SYSTEM"); }).toStdString(), "$DATA|$SYSTEM");
  Do("treepress " + tree + " $DATA");
  children_until("$DATA", [](const QString& v) { return v.contains("$DATA.KAVO"); });
  Do("treepress " + tree + " $DATA/$DATA.KAVO");
  EXPECT_EQ(Ask("get FL_Button_LocateFileUseIt enabled"), "false");
  // The subvolume's files, as its folder holds them.
  QStringList files;
  for (const QString& f : QDir(kavo).entryList(QDir::Files, QDir::Name)) files << "$DATA.KAVO." + f;
  EXPECT_TRUE(files.contains("$DATA.KAVO.EDITF"));
  EXPECT_EQ(children_until("$DATA/$DATA.KAVO", [](const QString& v) { return v.contains("OBJF"); }).toStdString(),
            files.join('|').toStdString());
  Do("treepress " + tree + " $DATA/$DATA.KAVO/$DATA.KAVO.EDITF");
  EXPECT_EQ(Until("get FL_Panel_LocateFileCode text", 30000, [](const QString& v) { return v == "101"; }), "101");
  EXPECT_EQ(Ask("get FL_Panel_LocateFileSize text"), "18");
  EXPECT_EQ(Ask("get FL_Button_LocateFileUseIt enabled"), "true");
  Do("click FL_Button_LocateFileUseIt");
  EXPECT_EQ(Ask("get FL_RzPanel_LocateFile visible"), "false");
  EXPECT_EQ(Ask("get AP_RzComboBox_ID currentText"), "$DATA.KAVO.EDITF");
  EXPECT_EQ(Ask("page"), "15") << "nothing else changes";
}

}  // namespace
