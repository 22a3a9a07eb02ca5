// The installer's window without a peer (offscreen): the list files in the
// grid, the first page's controls, and the form resizer.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>

#include "tools/kavoftp/kavoftp_form.h"
#include "tools/kavoftp/kavoftp_hook.h"

namespace {

// The ASSERT returns from this helper only, so a file that can't be opened marks the test failed
// but SetUp goes on. QFile closes in its destructor, so the text is on disk when the call returns.
void Write(const QString& path, const QByteArray& text) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(text);
}

// Each test gets its own temporary folder holding both list files and runs with it as the current
// directory, which is how the form finds them. TearDown leaves the folder before the QTemporaryDir
// member removes it.
class FormFtp : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  // Taken while the fixture is constructed, so it holds the directory from before SetUp changes
  // it.
  QString keep = QDir::currentPath();
  void SetUp() override {
    // Four lines that give two rows: the "==" line and the blank one are dropped, and the spaces
    // after the commas must not reach the cells.
    Write(dir.filePath("TanFiles"), "== programs\nJQKAVO, JQKAVO, B, 100\n\nTMFSERVE,TMFSERVE,B,100\n");
    Write(dir.filePath("PCFiles"), "KAVOCONF,KAVOCONF,A,101,YES\n");
    QDir::setCurrent(dir.path());
  }
  void TearDown() override { QDir::setCurrent(keep); }
  // Searches the form's whole widget tree by object name. A function that returns a value can't
  // use ASSERT, so a missing control is reported here and null is still returned.
  template <class T>
  T* C(TForm_FTP& f, const char* name) {
    T* c = f.findChild<T*>(name);
    EXPECT_NE(c, nullptr) << name;
    return c;
  }
};

TEST_F(FormFtp, TheListFilesFillTheGridMarkedAndThePageOneControlsFollowTheEdits) {
  TForm_FTP f;
  f.FormCreate();
  f.show();
  EXPECT_EQ(f.windowTitle().toStdString(), " FTP KAVO Files to Tandem (version 1.53)");
  QTableWidget* g = f.FileGrid();
  // Row 0 is the header; two rows from TanFiles and one from PCFiles make 4.
  ASSERT_EQ(g->rowCount(), 4);
  ASSERT_EQ(g->columnCount(), 8);
  EXPECT_EQ(g->item(0, 7)->text().toStdString(), "New FileName");
  EXPECT_EQ(g->item(0, 0)->toolTip().toStdString(), "X=Send this file");
  const char* want[3][6] = {{"X", "JQKAVO", "JQKAVO", "B", "100", ""},
                            {"X", "TMFSERVE", "TMFSERVE", "B", "100", ""},
                            {"X", "KAVOCONF", "KAVOCONF", "A", "101", "YES"}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 6; ++c) EXPECT_EQ(g->item(r + 1, c)->text().toStdString(), want[r][c]) << r << "," << c;
  EXPECT_TRUE(g->item(1, 0)->font().bold());
  EXPECT_EQ(f.ListingGrid()->columnCount(), 7);
  EXPECT_EQ(f.ListingGrid()->item(0, 6)->text().toStdString(), " RWEP ");
  EXPECT_TRUE(f.LogLines().isEmpty());

  auto* host = C<QLineEdit>(f, "RzEdit_Host");
  auto* user = C<QLineEdit>(f, "RzEdit_UserID");
  auto* password = C<QLineEdit>(f, "RzEdit_Password");
  auto* connect = C<QPushButton>(f, "RzButton_Connect");
  EXPECT_EQ(f.focusWidget(), host);
  EXPECT_EQ(password->echoMode(), QLineEdit::Password);
  // Connect needs both a host and a user id: the host alone leaves it disabled, and the user id
  // then enables it while the password is still empty.
  EXPECT_FALSE(connect->isEnabled());
  host->setText("127.0.0.1");
  EXPECT_FALSE(connect->isEnabled());
  user->setText("OPS.USER");
  EXPECT_TRUE(connect->isEnabled());
  f.EnterIn(host);
  EXPECT_EQ(f.focusWidget(), user);
  f.EnterIn(user);
  EXPECT_EQ(f.focusWidget(), password);
  EXPECT_TRUE(C<QGroupBox>(f, "RzGroupBox_Connect")->isVisible());
  EXPECT_FALSE(C<QGroupBox>(f, "RzGroupBox_Put")->isVisible());
  EXPECT_TRUE(C<QPushButton>(f, "RzButton_Put")->toolTip().contains("Rename <name>  to <name>1"));
}

// The hook's list of what a user sees: the first page's box with its title
// and captions, the password as bullets, nothing of the later pages.
TEST_F(FormFtp, TheHookListsTheFirstPagesWidgetsOnly) {
  TForm_FTP f;
  f.FormCreate();
  f.show();
  C<QLineEdit>(f, "RzEdit_Password")->setText("s3cret");
  KavoFtpHook hook(&f, nullptr);
  // The reply is a count line followed by that many widget lines, so the count is one less than
  // the number of lines.
  const QStringList lines = hook.Handle("widgets").split('\n');
  ASSERT_GT(lines.size(), 3);
  EXPECT_EQ(lines[0], "ok " + QString::number(lines.size() - 1));
  EXPECT_TRUE(lines[1].startsWith("Form_FTP - TForm_FTP 0,0,")) << lines[1].toStdString();
  // The anchor and the trailing space make the id match as a whole word. No match and several
  // matches both give an empty string.
  auto line = [&](const QString& id) {
    const QStringList l = lines.filter(QRegularExpression("^" + id + " "));
    return l.size() == 1 ? l[0] : QString();
  };
  EXPECT_TRUE(line("RzGroupBox_Connect").startsWith("RzGroupBox_Connect Form_FTP QGroupBox "))
      << lines.join('\n').toStdString();
  EXPECT_TRUE(line("RzGroupBox_Connect").endsWith(" no 1st Connect to Tandem"));
  EXPECT_TRUE(line("RzLabel_Host").endsWith(" Host Address"));
  // Must hold for the next check to mean something, since an empty line would not contain the
  // password either.
  EXPECT_FALSE(line("RzEdit_Password").isEmpty());
  EXPECT_FALSE(line("RzEdit_Password").contains("s3cret"));
  EXPECT_EQ(line("RzGroupBox_Put"), "");
  EXPECT_EQ(hook.Handle("get RzGroupBox_Put shown"), "ok false");
  EXPECT_EQ(hook.Handle("get RzButton_Exit shown"), "ok true");
  auto* exitButton = C<QPushButton>(f, "RzButton_Exit");
  // The hook reports positions relative to the form, while geometry() is relative to the button's
  // parent, hence mapTo.
  const QRect exit(exitButton->mapTo(&f, QPoint(0, 0)), exitButton->size());
  EXPECT_EQ(hook.Handle("get RzButton_Exit geometry"),
            QString("ok %1,%2,%3,%4").arg(exit.x()).arg(exit.y()).arg(exit.width()).arg(exit.height()));
}

TEST_F(FormFtp, TheResizerScalesControlsFontsAndGridColumnsAndKeepsTheDesignSizeAsMinimum) {
  TForm_FTP f;
  f.FormCreate();
  f.show();
  auto* put = C<QPushButton>(f, "RzButton_Put");
  // The sizes are read before the resize, as they are the base for the doubled values; the
  // tolerance of 2 pixels allows for rounding.
  const QRect design = put->geometry();
  const int font = put->font().pointSize();
  const int col = f.FileGrid()->columnWidth(1);
  f.resize(f.width() * 2, f.height() * 2);
  EXPECT_NEAR(put->geometry().width(), design.width() * 2, 2);
  EXPECT_NEAR(put->geometry().top(), design.top() * 2, 2);
  EXPECT_GT(put->font().pointSize(), font);
  EXPECT_NEAR(f.FileGrid()->columnWidth(1), col * 2, 2);
  // Far below the design size in both directions, so the form has to stop at its minimum.
  f.resize(200, 100);
  EXPECT_GE(f.width(), 820);
  EXPECT_GE(f.height(), 640);
}

TEST_F(FormFtp, AMissingListFileWritesTheRedBlockAndDisablesPageOne) {
  // SetUp has already written both lists, so this has to come before FormCreate reads them.
  QFile::remove(dir.filePath("PCFiles"));
  TForm_FTP f;
  f.FormCreate();
  f.show();
  const QStringList log = f.LogLines();
  // Ends the test on a wrong count, which keeps the index below within the list.
  ASSERT_EQ(log.size(), 7) << log.join('\n').toStdString();
  EXPECT_EQ(log[2].toStdString(), "***** Error - unable to locate file: PCFiles *****");
  EXPECT_EQ(f.LogColor(), QColor(Qt::red));
  EXPECT_FALSE(C<QGroupBox>(f, "RzGroupBox_Connect")->isEnabled());
  EXPECT_EQ(f.FileGrid()->rowCount(), 3);  // TanFiles' two lines are still read
}

}  // namespace
