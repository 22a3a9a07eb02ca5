// The FTP page in the window against the node's FTP service on loopback (a
// test node whose user account is the test's own; the PC folders in a
// temporary folder), and against a scripted FTP peer that lists hostile
// names and breaks off a transfer.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QToolButton>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "client/grid/kavo_frame.h"
#include "client/grid/kavo_grid.h"
#include "client/main/tests/kavo_env.h"
#include "client/net/tests/qt_env.h"
#include "client/platform/kavo_ini.h"
#include "client/platform/kavo_launcher.h"
#include "client/screens/kavo_ftp_screen.h"
#include "platform/auth/auth.h"
#include "platform/files/attrs.h"
#include "platform/files/fsname.h"
#include "testing/proc_fixture.h"

namespace {

// Drives the FTP page through its own handlers and mouse events, then checks the page's lists and
// logs, the bytes in the PC folder, and the files and attributes in the node's folders. FtpScreen
// sets up the password, files and service before a test body builds its FtpWindow, which swaps the
// page's messages, questions and folder lookups for test ones. A test connects before it
// transfers, and runs each batch through Act, which waits for the page's BatchDone signal. Faults
// that need a misbehaving server come from HostilePeer, which takes the node's place.
constexpr const char* kUser = "OPS.FTPU";
// FilesHolding searches whole folders for this text, so it must not occur in them for another
// reason.
constexpr const char* kPassword = "Ftp-Screen-Secret-93";

std::string OwnAccount() {
  const passwd* pw = getpwuid(geteuid());
  return pw ? pw->pw_name : "root";
}

// A missing or unreadable file gives an empty array, so comparing with the expected bytes also
// proves that the file exists.
QByteArray Slurp(const QString& p) {
  QFile f(p);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A bare connect that is closed at once: it shows that something listens on the port, not that a
// logon would work.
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

// Gives a file its code and owner. The file's node must be set up first, because the name is
// resolved against it. A failed ASSERT leaves only this helper, but the test is still marked as
// failed.
void Sidecar(const std::string& name, int code) {
  FS_NAME n;
  ASSERT_EQ(FS_NAME_RESOLVE(name, n), 0);
  FS_ATTRS a;
  a.file_code = static_cast<int16_t>(code);
  // Group 100 sits in the high byte and user 2 in the low one, 100 * 256 + 2 = 25602, matching the
  // 100,2 of the fixture's USER line.
  a.owner = static_cast<int16_t>((100 << 8) | 2);
  ASSERT_EQ(FS_ATTRS_STORE(n, a), 0);
}

// False when the name does not resolve or no attributes load; a is meaningful only after true.
bool Attrs(const std::string& name, FS_ATTRS& a) {
  FS_NAME n;
  return FS_NAME_RESOLVE(name, n) == 0 && FS_ATTRS_LOAD(n, a);
}

// Every file below root that holds text.
QStringList FilesHolding(const QString& root, const QByteArray& text) {
  QStringList hits;
  std::error_code ec;
  // The error_code forms report trouble through ec instead of throwing, for example when a file
  // disappears during the walk.
  for (auto it = std::filesystem::recursive_directory_iterator(root.toStdString(), ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) break;
    // is_regular_file follows links, so links need their own test to be left out.
    if (!it->is_regular_file(ec) || it->is_symlink(ec)) continue;
    if (Slurp(QString::fromStdString(it->path().string())).contains(text))
      hits << QString::fromStdString(it->path().string());
  }
  return hits;
}

// The window with only the FTP page installed, and its PC folder.
class FtpWindow {
 public:
  // Declared before the window so that it is destroyed after it: the window's settings file and PC
  // folder lie below this folder.
  KavoHome home;
  std::unique_ptr<TForm_KAVO> f;
  TKavoFtpScreen* s = nullptr;
  QString pc;
  FtpWindow() {
    f = StartKavo();
    s = KavoFtpScreen_Install(*f);
    // Messages and errors are collected as text instead of being shown, so a test does not wait
    // for someone to close a dialog.
    s->ShowMessage = [this](const QStringList& l) { messages << l.join(" | "); };
    s->ShowError = [this](const QString& t, const QString& x) { messages << t + " | " + x; };
    s->AppDataFolder = [this] { return home.Path("appdata"); };
    pc = home.Path("pc");
    QDir().mkpath(pc);
    s->DesktopFolder = [this] { return pc; };
    f->resize(1000, 700);
    f->show();
    f->Change_Page(3, 1);
    // In this window (only the FTP screen installed) the tabs holding the page
    // come up without a height: they get one as in the program, so that the
    // lists, which follow their boxes, have room.
    for (QWidget* w = s->Page; w && w != f.get(); w = w->parentWidget())
      if (w->height() == 0) w->resize(std::max(w->width(), 1000), 640);
    // Lets the pending show and layout events run, because Click later takes its position from the
    // laid-out cells.
    QApplication::processEvents();
    // Records each question and replies with answer, which is yes unless a test changes it.
    KavoSetAskProvider([this](const QString&, const QString& text) {
      asked << text;
      return answer;
    });
  }
  // The provider is set through a free function and captures this, so it must be taken away before
  // the object goes; a later question would otherwise call into a destroyed window.
  ~FtpWindow() { KavoSetAskProvider(nullptr); }
  QStringList messages, asked;
  bool answer = true;

  // Null when the page has no frame of that kind; Row copes with that by returning -1.
  TKavoGrid* Grid(const char* kind) const {
    TFrKavoGrid* fr = s->Frame(kind);
    return fr ? fr->Grid : nullptr;
  }
  // The data row whose file-name cell is name (-1 when none).
  int Row(const char* kind, const QString& name) const {
    // The OSS list has the entry type in column 1 and the name in column 2; the others have the
    // name in column 1. Row 0 is the heading, so the search starts at 1, and the comparison is
    // case-sensitive.
    TKavoGrid* g = Grid(kind);
    const int col = QString(kind) == "FTPOS" ? 2 : 1;
    for (int r = 1; g && r < g->RowCount(); ++r)
      if (g->Cells(col, r).trimmed() == name) return r;
    return -1;
  }
  // Writes the "X" straight into column 0 without a mouse event. Use Click where the page's
  // reaction to the marking itself is under test.
  void Mark(const char* kind, const QString& name) {
    const int r = Row(kind, name);
    ASSERT_GT(r, 0) << name.toStdString();
    Grid(kind)->SetCells(0, r, "X");
  }
  // A left press and release on a cell, as a user clicks it.
  void Click(const char* kind, int col, int row) {
    TKavoGrid* g = Grid(kind);
    ASSERT_TRUE(g);
    // Grid rows count the heading and model rows do not, so grid row 1 is model row 0. visualRect
    // answers in viewport coordinates, which is why the events go to the viewport and not to the
    // grid.
    const QPointF at = QRectF(g->visualRect(g->model()->index(row - 1, col))).center();
    QWidget* target = g->viewport();
    QMouseEvent press(QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // The release names the left button as its cause but lists no button as still held, as Qt
    // reports a real release.
    QMouseEvent rel(QEvent::MouseButtonRelease, at, target->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                    Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &rel);
  }
  // Runs an action of the screen and waits for its end.
  bool Act(const std::function<void()>& action, int ms = 60000) {
    // The spy must exist before the action runs: an action may finish and emit BatchDone inside
    // the call, and that signal would be lost. A new spy per call also keeps an earlier batch from
    // counting.
    QSignalSpy done(s, &TKavoFtpScreen::BatchDone);
    action();
    return done.count() > 0 || WaitFor([&] { return done.count() > 0; }, ms);
  }
  // Fills in the logon fields and presses Connect. The password is set on each call because a
  // logon empties its box. OSSPersonality chooses the box that receives remote, so a test switches
  // to OSS before calling this.
  bool Connect(uint16_t port, const QString& remote = "$DATA.KAVO") {
    s->FTP_RzComboBox_HostName->setEditText("127.0.0.1");
    s->FTP_RzNumericEdit_Port->setValue(port);
    s->FTP_RzEdit_User->setText(kUser);
    s->FTP_RzEdit_Password->setText(kPassword);
    (s->OSSPersonality ? s->FTP_RzComboBox_OSS : s->FTP_RzComboBox_NSK)->setEditText(remote);
    // BatchDone only says that the attempt ended, so the connected flag decides whether it
    // succeeded.
    return Act([this] { s->FTP_RzButton_ConnectClick(); }) && s->FTPConnected;
  }
  // Lists the PC folder again. A test that adds or removes files there calls this before it looks
  // for their rows.
  void Display_PC() { s->Display_FTPPC_KavoGrid(); }
  // What a right press on a file name of the Guardian (0) or OSS (1) list records.
  void Popup(int list, int row) {
    // Fills the fields that the pop-up's handlers read, without opening a menu, so it must come
    // before a call to such a handler. A row of -1 from Row stops at the assertion. Only the
    // Guardian list has a file code to record.
    TKavoGrid* g = Grid(list == 0 ? "FTPNS" : "FTPOS");
    ASSERT_TRUE(g && row > 0);
    s->PopupRow = row;
    s->PopupFile = g->Cells(list == 0 ? 1 : 2, row).trimmed();
    if (list == 0) {
      s->NSKRightCode = g->Cells(2, row).trimmed();
      s->NSKRightSize = KavoFtpSizeOf(g->Cells(3, row));
    } else {
      s->OSSRightSize = KavoFtpSizeOf(g->Cells(3, row));
    }
  }
  QString All() const { return s->FTP_RzMemo_Log->toPlainText(); }
  QString Errors() const { return s->FTP_RzMemo_Errors->toPlainText(); }
};

class FtpScreen : public ::testing::Test {
 protected:
  // The user name must equal kUser, since both the stored password and the logon go by it. As a
  // member, the node exists before SetUp stores the password or writes files.
  TestProcNode node{"AUTH FILE\nUSER OPS.FTPU 100,2 " + OwnAccount() + "\n", "\\FTPS1"};
  uint16_t port = 0;
  QString kavo;  // $DATA.KAVO's folder

  void SetUp() override {
    ASSERT_EQ(0, AUTH_SET_PASSWORD(kUser, kPassword, std::strlen(kPassword)));
    kavo = QString::fromStdString(node.root()) + "/vol/DATA/KAVO";
    // Two lines of 9 bytes each make the 18 that the list's size column is checked against.
    node.write_file("vol/DATA/KAVO/EDITF", "line one\nline two\n");
    // The length is given because the data starts with a zero byte; without it the string would be
    // empty. The zero, the 0xff and the CR LF would reveal a text conversion of a binary transfer.
    node.write_file("vol/DATA/KAVO/OBJF", std::string("\x00\x01\x02\xff\r\n", 6));
    Sidecar("$DATA.KAVO.EDITF", 101);
    Sidecar("$DATA.KAVO.OBJF", 100);
    node.write_file("oss/home/proj/readme.txt", "hello oss\n");
    node.write_file("oss/home/notes.txt", "12345");
    node.add_program("$SYSTEM.SYSTEM.FTPSERV", KAVO_FTPD_PATH);
    port = TEST_FREE_PORT();
    // The single quotes keep the shell from expanding $ZFTP and $SYSTEM as variables.
    const std::string start = std::string(KAVO_RUN_PATH) + " --name '$ZFTP' '$SYSTEM.SYSTEM.FTPSERV' " +
                              std::to_string(port) + " > /dev/null";
    ASSERT_EQ(node.run(start), 0);
    // The start command can return before the service listens, so the fixture polls the port for
    // up to 30 seconds; a connect made earlier could be refused.
    ASSERT_TRUE(WaitFor([&] { return PortAnswers(port); }, 30000));
  }
  void TearDown() override { node.stop_all(); }
};

TEST_F(FtpScreen, ConnectListsTheSubvolumeAndKeepsThePasswordOutOfEveryLog) {
  FtpWindow w;
  EXPECT_FALSE(w.s->FTP_RzButton_Connect->isEnabled());  // no user yet
  ASSERT_TRUE(w.Connect(port)) << w.All().toStdString();
  EXPECT_EQ(w.s->FTP_RzPanel_State->text(), "Connected");
  EXPECT_FALSE(w.s->FTP_RzButton_Connect->isEnabled());
  EXPECT_TRUE(w.s->FTP_RzBmpButton_Refresh->isEnabled());
  const int r = w.Row("FTPNS", "EDITF");
  ASSERT_GT(r, 0) << w.All().toStdString();
  EXPECT_EQ(w.Grid("FTPNS")->Cells(2, r).trimmed(), "101");
  // The size is shown with grouping commas, which are removed before comparing.
  EXPECT_EQ(w.Grid("FTPNS")->Cells(3, r).remove(',').trimmed(), "18");
  EXPECT_EQ(w.Grid("FTPNS")->Cells(2, w.Row("FTPNS", "OBJF")).trimmed(), "100");
  EXPECT_TRUE(w.All().contains("--->")) << w.All().toStdString();
  // Lines in the error memo begin with '~'. Empty parts are skipped, so an empty memo passes too.
  for (const QString& l : w.Errors().split('\n', Qt::SkipEmptyParts)) EXPECT_TRUE(l.startsWith('~')) << l.toStdString();
  EXPECT_TRUE(w.All().contains(">PASS ********"));
  // The box held the password only until the logon took it.
  EXPECT_TRUE(w.s->FTP_RzEdit_Password->text().isEmpty());
  // The lookup of names in the Guardian list is case-sensitive.
  EXPECT_TRUE(w.s->UT_FTP_FileExists_NSK("EDITF"));
  EXPECT_FALSE(w.s->UT_FTP_FileExists_NSK("editf"));

  // Quit: back to the unconnected state; nothing holds the password.
  w.s->FTP_RzButton_QuitClick();
  EXPECT_EQ(w.s->FTP_RzPanel_State->text(), "NOT Connected");
  EXPECT_TRUE(w.s->FTP_RzButton_Connect->isEnabled());
  EXPECT_FALSE(w.All().contains(kPassword));
  EXPECT_TRUE(FilesHolding(QString::fromStdString(node.root()), kPassword).isEmpty());
  // Pending events run and the settings are written out before the search, so that it covers what
  // the client leaves on disk at its end.
  QApplication::processEvents();
  w.f->Ini_Close_Write();
  EXPECT_TRUE(FilesHolding(w.home.dir.path(), kPassword).isEmpty());
}

TEST_F(FtpScreen, DownloadsTextAndBinaryAndRefusesAsciiOfOtherCodes) {
  FtpWindow w;
  ASSERT_TRUE(w.Connect(port));
  // With this set, transfers start at once under the proposed names; without it the rename panel
  // opens first and no batch runs until its button is pressed.
  w.s->FTP_RzCheckBox_NoConfirmRename->setChecked(true);
  // A real click here, because the mark and the enabling of the To PC button are both results of
  // the page's mouse handling.
  w.Click("FTPNS", 0, w.Row("FTPNS", "EDITF"));
  EXPECT_EQ(w.Grid("FTPNS")->Cells(0, w.Row("FTPNS", "EDITF")).trimmed(), "X");
  EXPECT_TRUE(w.s->FTP_RzBmpButton_ToPc->isEnabled());
  w.Mark("FTPNS", "OBJF");
  ASSERT_TRUE(w.Act([&] { w.s->FTP_RzBmpButton_ToPcClick(); })) << w.All().toStdString();
  // Code 101 is text: it gets the txt extension and its LF line ends become CR LF, so 18 bytes
  // turn into 20. Code 100 goes over byte for byte, with the code as its extension.
  EXPECT_EQ(Slurp(w.pc + "/EDITF.txt"), QByteArray("line one\r\nline two\r\n"));
  EXPECT_EQ(Slurp(w.pc + "/OBJF.100"), QByteArray("\x00\x01\x02\xff\r\n", 6));
  EXPECT_EQ(w.Grid("FTPNS")->Cells(0, w.Row("FTPNS", "EDITF")).trimmed(), "");
  EXPECT_EQ(w.Grid("FTPNS")->Cells(0, w.Row("FTPNS", "OBJF")).trimmed(), "");
  EXPECT_GT(w.Row("FTPPC", "EDITF.txt"), 0);  // the PC list shows them
  EXPECT_EQ(QDir(w.pc).entryList(QDir::Files | QDir::Hidden).size(), 2);  // no temporary left

  // ASCII mode: the code-100 file is refused, the batch goes on.
  QFile::remove(w.pc + "/EDITF.txt");
  // The record still holds the sounds of the first batch; clearing it ties the BEEP checked below
  // to the refused file.
  KavoSoundsPlayed().clear();
  w.s->FTP_RzBmpButton_Ascii->click();
  w.Mark("FTPNS", "OBJF");
  w.Mark("FTPNS", "EDITF");
  ASSERT_TRUE(w.Act([&] { w.s->FTP_RzBmpButton_ToPcClick(); }));
  // In ASCII mode the proposed PC name ends in txt even for the code-100 file, unlike the OBJF.100
  // of the Auto transfer.
  const QString line = "~<<< " + w.pc + "/OBJF.txt transfer Failed (Tandem cannot Ascii transfer FileCodes not 101) <<<";
  EXPECT_TRUE(w.All().contains(line)) << w.All().toStdString();
  EXPECT_TRUE(w.Errors().contains(line));
  EXPECT_TRUE(KavoSoundsPlayed().contains("BEEP"));
  EXPECT_EQ(Slurp(w.pc + "/EDITF.txt"), QByteArray("line one\r\nline two\r\n"));
  EXPECT_EQ(w.Grid("FTPNS")->Cells(0, w.Row("FTPNS", "OBJF")).trimmed(), "X");  // failed: stays marked
}

TEST_F(FtpScreen, UploadsCreateCodesAndExtentsAndAFailedReplaceKeepsTheOld) {
  FtpWindow w;
  // Swapping one byte for another leaves the length at 100000, from which the automatic primary
  // extent follows: 100000 / 2048 = 48.8, rounded to 49.
  KavoHome::Write(w.pc + "/notes.txt", QByteArray(100000, 'a').replace(0, 1, "b"));
  KavoHome::Write(w.pc + "/EDITF", "new text\n");
  w.s->FTP_RzComboBox_PC->setEditText(w.pc);
  // The files were written after the page was built, so the folder has to be selected again before
  // their rows can be marked.
  w.s->FTP_RzComboBox_PCSelect();
  ASSERT_TRUE(w.Connect(port));
  w.s->FTP_RzCheckBox_NoConfirmRename->setChecked(true);
  w.Mark("FTPPC", "notes.txt");
  ASSERT_TRUE(w.Act([&] { w.s->FTP_RzBmpButton_ToTandemClick(); })) << w.All().toStdString();
  FS_ATTRS a;
  ASSERT_TRUE(Attrs("$DATA.KAVO.NOTES", a)) << w.All().toStdString();
  EXPECT_EQ(a.file_code, 101);
  EXPECT_EQ(a.primary_extent, 49);
  // The file code and the primary extent travel inside the STOR command; the fields left empty
  // still keep their commas.
  EXPECT_TRUE(w.All().contains(">STOR $DATA.KAVO.NOTES,101,49,,")) << w.All().toStdString();
  EXPECT_GT(w.Row("FTPNS", "NOTES"), 0);

  // A PC name without letters or digits proposes no Guardian name: refused.
  KavoHome::Write(w.pc + "/__.txt", "x\n");
  w.Display_PC();
  KavoSoundsPlayed().clear();
  w.Mark("FTPPC", "__.txt");
  ASSERT_TRUE(w.Act([&] { w.s->FTP_RzBmpButton_ToTandemClick(); }));
  EXPECT_TRUE(w.Errors().contains("~>>> " + w.pc + "/__.txt transfer Failed (no valid name on the Tandem")) << w.Errors().toStdString();
  EXPECT_TRUE(KavoSoundsPlayed().contains("BEEP"));
  // The refusal comes before anything is sent: no STOR with an empty file name reaches the server.
  EXPECT_FALSE(w.All().contains(">STOR $DATA.KAVO.,"));
  QFile::remove(w.pc + "/__.txt");
  w.Display_PC();


  // The name exists on the node already, so this is a replace; it takes the new contents and still
  // has code 101.
  w.Mark("FTPPC", "EDITF");
  ASSERT_TRUE(w.Act([&] { w.s->FTP_RzBmpButton_ToTandemClick(); }));
  EXPECT_EQ(Slurp(kavo + "/EDITF"), QByteArray("new text\n"));
  ASSERT_TRUE(Attrs("$DATA.KAVO.EDITF", a));
  EXPECT_EQ(a.file_code, 101);

  // A replace that fails in its transfer (too small extents) leaves the old
  // file in place.
  KavoHome::Write(w.pc + "/EDITF", QByteArray(300000, 'z'));
  w.s->FTP_RzCheckBox_NoConfirmRename->setChecked(false);
  w.Display_PC();
  w.Mark("FTPPC", "EDITF");
  // Not wrapped in Act: with the confirmation on, this press only opens the panel, and no
  // BatchDone would come.
  w.s->FTP_RzBmpButton_ToTandemClick();
  ASSERT_TRUE(w.s->FTP_RzPanel_PcRenameConfirm->isVisible());
  // The panel takes the room its contents ask for, folded and unfolded:
  // the proposed name and file code can be read.
  for (int unfold = 0; unfold < 2; ++unfold) {
    QWidget* panel = w.s->FTP_RzPanel_PcRenameConfirm;
    EXPECT_GE(panel->width(), panel->sizeHint().width()) << unfold;
    EXPECT_GE(panel->height(), panel->sizeHint().height()) << unfold;
    for (QWidget* c : std::initializer_list<QWidget*>{w.s->FTP_RzEdit_PCNewTandemName, w.s->FTP_RzPanel_PCOldName,
                                                      w.s->FTP_RzNumericEdit_PCNewTandemCode})
      EXPECT_GE(c->width(), c->minimumSizeHint().width()) << c->objectName().toStdString() << " " << unfold;
    // Toggles the file structure part. Two rounds check both sizes and leave the panel as it was
    // found.
    w.s->FTP_RzButton_FileStructClick();
  }
  w.s->FTP_RzCheckBox_PCOverwrite->setChecked(true);
  w.s->FTP_RzRadioButton_Set->setChecked(true);
  w.s->FTP_RzRadioButton_TypeClick();
  // Sixteen extents of one 2048-byte page hold 32768 bytes at most, far less than the 300000 to be
  // sent, so the transfer fails after it has begun.
  w.s->FTP_RzNumericEdit_PriExt->setValue(1);
  w.s->FTP_RzNumericEdit_SecExt->setValue(1);
  w.s->FTP_RzNumericEdit_MaxExt->setValue(16);
  ASSERT_TRUE(w.Act([&] { w.s->FTP_RzButton_PCTransferClick(); }));
  EXPECT_EQ(Slurp(kavo + "/EDITF"), QByteArray("new text\n")) << w.All().toStdString();
  EXPECT_TRUE(w.All().contains("~>>> $DATA.KAVO.EDITF transfer Failed >>>"));
  // The mark stays on a file that failed, so the user can try it again.
  EXPECT_EQ(w.Grid("FTPPC")->Cells(0, w.Row("FTPPC", "EDITF")).trimmed(), "X");
}

TEST_F(FtpScreen, EditRoundTripStoresTheNewCopyBeforeTheOriginalGoes) {
  FtpWindow w;
  const QString editor = w.home.Path("editor.sh");
  // Stands in for an editor: it adds a line to the file named by its first argument and exits, so
  // the page finds a changed file when it returns.
  KavoHome::Write(editor, "#!/bin/sh\necho 'line three' >> \"$1\"\n");
  // The script needs execute permission, or it could not be started.
  QFile::setPermissions(editor, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  const QString quiet = w.home.Path("quiet.sh");
  KavoHome::Write(quiet, "#!/bin/sh\nexit 0\n");
  QFile::setPermissions(quiet, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  ASSERT_TRUE(w.Connect(port));
  w.s->FTP_RzEdit_Editor->setText(editor);
  w.Popup(0, w.Row("FTPNS", "EDITF"));
  ASSERT_TRUE(w.Act([&] { w.s->FTP_PopupItem_EditFileClick(0); })) << w.All().toStdString();
  EXPECT_EQ(Slurp(kavo + "/EDITF"), QByteArray("line one\nline two\nline three\n")) << w.All().toStdString();
  const QString all = w.All();
  // The last occurrences are compared, so the order belongs to this edit. With the STOR before the
  // DELE, the server holds the new copy before the original is deleted, and a failed upload cannot
  // lose the file.
  const qsizetype stor = all.lastIndexOf(">STOR "), dele = all.lastIndexOf(">DELE EDITF");
  // A missing command gives -1, which would make the order check pass without any STOR; both are
  // therefore required first.
  ASSERT_GE(stor, 0) << all.toStdString();
  ASSERT_GE(dele, 0) << all.toStdString();
  EXPECT_LT(stor, dele);
  EXPECT_TRUE(all.contains(">RNFR ")) << all.toStdString();
  FS_ATTRS a;
  ASSERT_TRUE(Attrs("$DATA.KAVO.EDITF", a));
  EXPECT_EQ(a.file_code, 101);
  EXPECT_FALSE(QFile::exists(w.s->FTP_Panel_tempName));

  // No change: nothing is sent.
  w.s->FTP_RzEdit_Editor->setText(quiet);
  w.Popup(0, w.Row("FTPNS", "EDITF"));
  // The log still holds the STOR of the first edit, so the number before and after is compared.
  const qsizetype before = w.All().count(">STOR ");
  ASSERT_TRUE(w.Act([&] { w.s->FTP_PopupItem_EditFileClick(0); }));
  EXPECT_EQ(w.All().count(">STOR "), before);
  EXPECT_FALSE(QFile::exists(w.s->FTP_Panel_tempName));

  // A code-100 file is not edited.
  w.Popup(0, w.Row("FTPNS", "OBJF"));
  // Called without Act, since the refusal is logged within the call itself.
  w.s->FTP_PopupItem_EditFileClick(0);
  EXPECT_TRUE(w.Errors().contains("~<<< OBJF transfer Failed (Cannot Edit FileCode \"100\") <<<"));
}

TEST_F(FtpScreen, OssFoldersDownAndUpAndAChangeOfSystemQuits) {
  FtpWindow w;
  w.s->FTP_RzRadioButton_OSS->setChecked(true);
  // setChecked changes only the button's state; the handler must be called as well so that the
  // page switches to OSS before Connect picks its box.
  w.s->FTP_RzRadioButton_OSSClick();
  ASSERT_TRUE(w.Connect(port, "/home")) << w.All().toStdString();
  EXPECT_EQ(w.s->FTP_RzComboBox_OSS->currentText(), "/home");
  const int proj = w.Row("FTPOS", "proj");
  ASSERT_GT(proj, 0) << w.All().toStdString();
  EXPECT_EQ(w.Grid("FTPOS")->Cells(1, proj), "dir");
  EXPECT_TRUE(w.s->UT_FTP_FileExists_OSS("proj"));
  // Clicking a folder's name lists that folder, so this starts a batch to wait for, as the way
  // back up does.
  ASSERT_TRUE(w.Act([&] { w.s->FTPOS_KavoGridGridFixedRowClick(2, proj); }));
  EXPECT_EQ(w.s->FTP_RzComboBox_OSS->currentText(), "/home/proj");
  EXPECT_GT(w.Row("FTPOS", "readme.txt"), 0);
  ASSERT_TRUE(w.s->FTP_RzBmpButton_OSSUp->isEnabled());
  ASSERT_TRUE(w.Act([&] { w.s->FTP_RzBmpButton_OSSUpClick(); }));
  EXPECT_EQ(w.s->FTP_RzComboBox_OSS->currentText(), "/home");
  EXPECT_GT(w.Row("FTPOS", "notes.txt"), 0);

  // The main connection closes: the FTP connection ends, the mode is Auto.
  w.s->FTP_RzBmpButton_Binary->click();
  // Raises the session's signal directly; this window has no main connection to close.
  emit w.f->Session().MainClosed();
  EXPECT_FALSE(w.s->FTPConnected);
  EXPECT_EQ(w.s->FTP_RzPanel_State->text(), "NOT Connected");
  // The mode and its button part here: the mode falls back to 0 while the Binary button still
  // looks pressed.
  EXPECT_EQ(w.s->TransferMode, 0);
  EXPECT_TRUE(w.s->FTP_RzBmpButton_Binary->isChecked());
}

TEST(FtpScreenSettings, SaveWritesEveryKeyAndTheDefaultsHoldWithoutKeys) {
  FtpWindow w;
  TKavoFtpScreen* s = w.s;
  s->FTP_RzBmpButton_ConfigClick();
  // With no extensions stored in the settings, the list shows the 19 built-in ones.
  EXPECT_EQ(s->FTP_RzListBox_Extentions->count(), 19);
  EXPECT_TRUE(s->FTP_RzPanel_Config->isVisible());
  s->FTP_RzEdit_Editor->setText("/usr/bin/true");
  s->FTP_RzEdit_Sound_Download->setText("/tmp/d.wav");
  // A sound of blanks only is saved as "BEEP", the same value an untouched sound has.
  s->FTP_RzEdit_Sound_Error->setText("  ");
  s->FTP_RzCheckBox_NoConfirmDelete->setChecked(true);
  s->FTP_RzEdit_Ext->setText("log");
  EXPECT_TRUE(s->FTP_RzButton_Add->isEnabled());
  s->FTP_RzButton_AddClick();
  s->FTP_RzEdit_Ext->setText("TxT");
  s->FTP_RzButton_AddClick();  // held already, in another case
  // 19 defaults plus "log" make 20; "TxT" adds nothing because the comparison ignores case.
  EXPECT_EQ(s->FTP_RzListBox_Extentions->count(), 20);
  s->FTP_RzButton_SaveClick();
  EXPECT_EQ(s->FTP_RzEdit_Sound_Error->text(), "BEEP");
  // A separate reader on the same path shows that Save reached the file and not just the window's
  // own settings object.
  TKavoIni ini(w.f->IniPath());
  EXPECT_EQ(ini.ReadString("User Settings", "FTP Editor"), "/usr/bin/true");
  EXPECT_EQ(ini.ReadString("User Settings", "FTP Sound-Download"), "/tmp/d.wav");
  EXPECT_EQ(ini.ReadString("User Settings", "FTP Sound-Upload"), "BEEP");
  EXPECT_EQ(ini.ReadString("User Settings", "FTP Sound-Error"), "BEEP");
  EXPECT_EQ(ini.ReadString("User Settings", "FTP NoConfirm Rename"), "FALSE");
  EXPECT_EQ(ini.ReadString("User Settings", "FTP NoConfirm Delete"), "TRUE");
  EXPECT_EQ(ini.ReadString("User Settings", "FTP No Extention is ASCII"), "FALSE");
  EXPECT_EQ(ini.Keys("FTP ASCII Extentions").size(), 20);
  // Cancel keeps what was typed; reopening reads the file again.
  s->FTP_RzBmpButton_ConfigClick();
  s->FTP_RzEdit_Editor->setText("/bin/other");
  s->FTP_RzButton_ConfigExitClick();
  EXPECT_EQ(s->FTP_RzEdit_Editor->text(), "/bin/other");
  s->FTP_RzBmpButton_ConfigClick();
  EXPECT_EQ(s->FTP_RzEdit_Editor->text(), "/usr/bin/true");
  EXPECT_TRUE(s->FTP_RzCheckBox_NoConfirmDelete->isChecked());
  EXPECT_EQ(s->FTP_RzListBox_Extentions->count(), 20);
  // One key "0" = LOG and "true" in lower case.
  TKavoIni* own = w.f->Ini();
  // The change goes through the window's own settings object, which the page reads when its panel
  // opens.
  own->EraseSection("FTP ASCII Extentions");
  own->WriteString("FTP ASCII Extentions", "0", "LOG");
  own->WriteString("User Settings", "FTP No Extention is ASCII", "true");
  s->FTP_RzBmpButton_ConfigClick();
  // A single stored key replaces the whole default list; the defaults apply only while the section
  // is empty.
  EXPECT_EQ(s->FTP_RzListBox_Extentions->count(), 1);
  EXPECT_EQ(s->FTP_RzListBox_Extentions->item(0)->text(), "LOG");
  EXPECT_TRUE(s->FTP_RzCheckBox_NoExt->isChecked());
}

// A scripted FTP peer: its Guardian listing names "../../x", an absolute
// path and a good file; RETR of BROKEN sends part of the data and breaks off.
class HostilePeer : public QObject {
 public:
  // After the heading, a row gives name, code and size. BROKEN announces 4000 bytes but its RETR
  // delivers 4, and the code 0 leads to PC names ending in ".0".
  QString listing = "heading\r\n../../x 0 10 d t 1,2 \"NUNU\"\r\n/tmp/kavo-abs 0 10 d t 1,2 \"NUNU\"\r\n"
                    "GOOD 0 4 d t 1,2 \"NUNU\"\r\nBROKEN 0 4000 d t 1,2 \"NUNU\"\r\n";
  bool answer_quit = true;  // false: a goodbye that is slow to come (never, here)
  HostilePeer() {
    // Port 0 lets the system choose a free port, which port() then reports.
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
      // A newer connection takes over ctl_, so replies go to the latest client. This lets a second
      // logon work while the first still waits for its goodbye.
      ctl_ = server_.nextPendingConnection();
      ctl_->write("220 ready\r\n");
      connect(ctl_, &QTcpSocket::readyRead, this, [this] { OnRead(); });
    });
  }
  quint16 port() const { return server_.serverPort(); }

 private:
  void Send(const QString& l) { ctl_->write((l + "\r\n").toUtf8()); }
  // Active mode: the peer opens the data connection to the address from the last PORT command. The
  // arguments are captured by value because the lambda runs after this call has returned. Closing
  // the socket marks the end of the data, and the final reply is sent only after that.
  void Data(const QByteArray& bytes, const QString& end) {
    auto* d = new QTcpSocket(this);
    connect(d, &QTcpSocket::connected, this, [this, d, bytes, end] {
      d->write(bytes);
      d->flush();
      d->disconnectFromHost();
      if (!end.isEmpty()) Send(end);
    });
    d->connectToHost(dataHost_, dataPort_);
  }
  void OnRead() {
    // One signal may bring several commands or part of one; the loop takes the complete lines and
    // leaves the rest for the next signal.
    while (ctl_->canReadLine()) {
      const QString line = QString::fromUtf8(ctl_->readLine()).trimmed();
      const QString verb = line.section(' ', 0, 0), arg = line.section(' ', 1);
      if (verb == "USER") Send("331 password");
      else if (verb == "PASS") Send("230 in");
      else if (verb == "PWD") Send("257 \"$DATA.EVIL\"");
      else if (verb == "PORT") {
        const QStringList n = arg.split(',');
        dataHost_ = QHostAddress(n.mid(0, 4).join('.'));
        dataPort_ = quint16(n[4].toInt() * 256 + n[5].toInt());
        Send("200 ok");
      } else if (verb == "LIST") {
        Send("150 here");
        Data(listing.toUtf8(), "226 done");
      } else if (verb == "RETR") {
        Send("150 here");
        // For BROKEN, four bytes arrive and then an error reply, so the client has received data
        // by the time it learns of the failure.
        if (arg.endsWith("BROKEN")) Data("part", "451 transfer aborted");
        else Data("good", "226 done");
      } else if (verb == "QUIT") {
        if (answer_quit) Send("221 bye");
      } else {
        // Other commands, such as a change of folder or type, simply succeed.
        Send("200 ok");
      }
    }
  }
  QTcpServer server_;
  QTcpSocket* ctl_ = nullptr;
  QHostAddress dataHost_;
  quint16 dataPort_ = 0;
};

TEST(FtpScreenPeer, HostileNamesStayOutOfThePcFolderAndABrokenGetKeepsTheOldFile) {
  FtpWindow w;
  HostilePeer peer;
  const QString outside = w.home.Path("x");
  // This is the name the download of BROKEN will propose, so the transfer has an existing file to
  // put at risk.
  KavoHome::Write(w.pc + "/BROKEN.0", "the old contents");
  // A file left by an earlier run would make the check for its absence fail.
  QFile::remove("/tmp/kavo-abs.0");
  ASSERT_TRUE(w.Connect(peer.port(), "$DATA.EVIL")) << w.All().toStdString();
  w.s->FTP_RzCheckBox_NoConfirmRename->setChecked(true);
  w.s->FTP_RzBmpButton_Binary->click();
  // The bad names come first, so the arrival of GOOD also shows that a refused name does not end
  // the batch.
  for (const char* n : {"../../x", "/tmp/kavo-abs", "GOOD", "BROKEN"}) w.Mark("FTPNS", n);
  ASSERT_TRUE(w.Act([&] { w.s->FTP_RzBmpButton_ToPcClick(); })) << w.All().toStdString();
  EXPECT_FALSE(QFile::exists(outside + ".0"));
  EXPECT_FALSE(QFile::exists(w.home.Path("x.0")));
  EXPECT_FALSE(QFile::exists("/tmp/kavo-abs.0"));
  EXPECT_TRUE(w.Errors().contains("~<<< ")) << w.Errors().toStdString();
  EXPECT_TRUE(w.Errors().contains("(the name does not stay inside the PC folder)")) << w.Errors().toStdString();
  EXPECT_EQ(Slurp(w.pc + "/GOOD.0"), QByteArray("good"));
  EXPECT_EQ(Slurp(w.pc + "/BROKEN.0"), QByteArray("the old contents")) << w.All().toStdString();
  // Hidden files are counted too: just GOOD.0 and BROKEN.0 may remain, so a leftover partial
  // download would show.
  const QStringList left = QDir(w.pc).entryList(QDir::Files | QDir::Hidden);
  EXPECT_EQ(left.size(), 2) << left.join(' ').toStdString();
}

// A Quit whose goodbye the server is slow to send: the screen says NOT
// Connected at once, and a Connect then opens a new connection instead of
// being passed over while the Quit is still under way.
TEST(FtpScreenPeer, AConnectRightAfterAQuitConnectsWhileTheGoodbyeIsOutstanding) {
  FtpWindow w;
  HostilePeer peer;
  peer.answer_quit = false;
  ASSERT_TRUE(w.Connect(peer.port(), "$DATA.EVIL")) << w.All().toStdString();
  w.s->FTP_RzButton_QuitClick();
  // Read right after the click with no events processed in between, so the state cannot depend on
  // a reply from the server.
  EXPECT_EQ(w.s->FTP_RzPanel_State->text(), "NOT Connected");
  EXPECT_TRUE(w.Connect(peer.port(), "$DATA.EVIL")) << w.All().toStdString();
  EXPECT_EQ(w.s->FTP_RzPanel_State->text(), "Connected");
}

}  // namespace
