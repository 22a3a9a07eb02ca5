// The built KAVO program at its design size: the grids that a screen makes
// after start-up (the FTP page's lists) fill their boxes with their counts
// row inside, and the hook's clicks on them act (a mark, the pop-up, a rename
// through the window's shared "Change Single Item" panel). No server is
// needed.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QProcess>
#include <QRect>
#include <QTemporaryDir>
#include <tuple>

#include "client/screens/tests/kavo_program.h"

namespace {

QString Value(const QString& answer) { return answer.startsWith("ok") ? answer.mid(3) : QString(); }

// "place" answers: left top width height shown parent.
QRect RectOf(const QString& v) {
  const QStringList p = v.split(' ');
  return p.size() < 4 ? QRect() : QRect(p[0].toInt(), p[1].toInt(), p[2].toInt(), p[3].toInt());
}

TEST(ProgramLayout, FtpListsLieInTheirBoxesAndAnswerClicks) {
  QTemporaryDir dir;
  ASSERT_TRUE(QDir().mkpath(dir.path() + "/Desktop"));
  for (const char* n : {"a.txt", "b.txt"}) {
    QFile f(dir.path() + "/Desktop/" + n);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("text\n");
  }
  QProcess client;
  client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  QString sock;
  // A port nobody answers: the window runs without a server.
  ASSERT_TRUE(KavoStart(client, dir.path(), 1, "\\LAYOUT", &sock));
  auto ask = [&](const QString& line) { return Value(KavoAsk(sock, line)); };
  auto doit = [&](const QString& line) { EXPECT_EQ(KavoAsk(sock, line), "ok") << line.toStdString(); };
  EXPECT_EQ(Value(KavoAskUntil(sock, "page", 30000, [](const QString& a) { return a.startsWith("ok"); })), "6");
  doit("click Systems_TabSheet_FTP");
  const QString rows =
      Value(KavoAskUntil(sock, "rows FTPPC_KavoGrid", 30000, [](const QString& a) { return a == "ok 3"; }));
  ASSERT_EQ(rows, "3");
  for (const char* list : {"FTPPC", "FTPNS"}) {
    const QString grid = ask(QString("place %1_KavoGrid").arg(list));
    const QString box = ask(QString(list) == "FTPPC" ? "place FTP_RzPanel_PC" : "place FTP_RzPanel_NSK");
    const QRect g = RectOf(grid), b = RectOf(box);
    EXPECT_GT(g.width(), 100) << list << " " << grid.toStdString();
    EXPECT_GT(g.height(), 60) << list << " " << grid.toStdString();
    // The whole grid lies in its box, with the counts row below it.
    EXPECT_TRUE(b.contains(g)) << list << " grid " << grid.toStdString() << " box " << box.toStdString();
    EXPECT_GE(b.bottom() - g.bottom(), 18) << list << " grid " << grid.toStdString() << " box " << box.toStdString();
    EXPECT_GE(g.width(), b.width() - 2) << list << " grid " << grid.toStdString() << " box " << box.toStdString();
    EXPECT_TRUE(grid.section(' ', 4, 4) == "1") << grid.toStdString();
  }
  // A left click on the mark column marks the row; a right click on a name opens the pop-up.
  int a_row = ask("cell FTPPC_KavoGrid 1 1").trimmed() == "a.txt" ? 1 : 2;
  doit(QString("leftclick FTPPC_KavoGrid 0 %1").arg(a_row));
  EXPECT_EQ(ask(QString("cell FTPPC_KavoGrid 0 %1").arg(a_row)).trimmed(), "X");
  doit(QString("rightclick FTPPC_KavoGrid 1 %1").arg(a_row));
  EXPECT_EQ(ask("get FTP_PopupMenu_PC visible"), "true");
  // Rename through the shared panel (the page has no panel of its own).
  doit("click FTP_PopupItem_PC_RenameFile");
  EXPECT_EQ(ask("get Main_RzPanel_ChangeOne visible"), "true");
  EXPECT_EQ(ask("get Main_Edit_ChangeOne text"), "a.txt");
  EXPECT_TRUE(KavoAsk(sock, "get FTP_RzPanel_ChangeItem visible").startsWith("error"));
  doit("set Main_Edit_ChangeOne text c.txt");
  doit("click Main_RzButton_ChangeOne");
  EXPECT_TRUE(QFile::exists(dir.path() + "/Desktop/c.txt"));
  EXPECT_FALSE(QFile::exists(dir.path() + "/Desktop/a.txt"));
  EXPECT_EQ(ask("get Main_RzPanel_ChangeOne visible"), "false");
  KavoAsk(sock, "close");
  if (!client.waitForFinished(20000)) client.kill();
  client.waitForFinished(5000);
}

// At the first-use size and enlarged, without a server: the VT100 page
// shows the whole screen it tells the host (every row and column inside the
// window), and the CPU Detail page its CPU's figures above the process grid.
TEST(ProgramLayout, TheTerminalAndTheCpuDetailFiguresAreSeenWhole) {
  QTemporaryDir dir;
  QProcess client;
  client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  QString sock;
  ASSERT_TRUE(KavoStart(client, dir.path(), 1, "\\LAYOUT", &sock));
  auto ask = [&](const QString& line) { return Value(KavoAsk(sock, line)); };
  auto doit = [&](const QString& line) { EXPECT_EQ(KavoAsk(sock, line), "ok") << line.toStdString(); };
  auto rect = [&](const QString& name) {
    const QStringList p = ask("get " + name + " geometry").split(',');
    return p.size() == 4 ? QRect(p[0].toInt(), p[1].toInt(), p[2].toInt(), p[3].toInt()) : QRect();
  };
  for (const QSize size : {QSize(796, 568), QSize(1280, 800)}) {
    doit(QString("resize %1 %2").arg(size.width()).arg(size.height()));
    const QRect window(QPoint(0, 0), size);
    doit("page 57");
    EXPECT_EQ(ask("get OV_TnEmulVT_Screen kavoSize"), "25x80");
    const QRect term = rect("OV_TnEmulVT_Screen");
    EXPECT_TRUE(term.isValid());
    EXPECT_TRUE(window.contains(term)) << size.width() << ": " << ask("get OV_TnEmulVT_Screen geometry").toStdString();
    EXPECT_EQ(ask("get OV_TnEmulVT_Screen shown"), "true") << size.width();
    doit("page 72");
    EXPECT_EQ(ask("get HD_GroupBox_CPU shown"), "true") << size.width();
    EXPECT_EQ(ask("get HD_RzLabel_Busy shown"), "true") << size.width();
    EXPECT_TRUE(window.contains(rect("HD_GroupBox_CPU"))) << size.width();
  }
  KavoClose(client, sock);
}

// The FTP page's connection row at the first-use size and enlarged: the
// host box shows a whole IPv4 address beside its arrow, and the user box
// the node's user (at 796 by 568 the host box was 79 points wide and showed
// "27.0.0.1" of 127.0.0.1).
TEST(ProgramLayout, TheFtpConnectionRowShowsTheWholeAddressAndUser) {
  QTemporaryDir dir;
  QProcess client;
  client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  QString sock;
  ASSERT_TRUE(KavoStart(client, dir.path(), 1, "\\LAYOUT", &sock));
  auto ask = [&](const QString& line) { return Value(KavoAsk(sock, line)); };
  auto doit = [&](const QString& line) { EXPECT_EQ(KavoAsk(sock, line), "ok") << line.toStdString(); };
  EXPECT_EQ(Value(KavoAskUntil(sock, "page", 30000, [](const QString& a) { return a.startsWith("ok"); })), "6");
  doit("click Main_TabSheet_Systems");
  doit("click Systems_TabSheet_FTP");
  doit("set FTP_RzComboBox_HostName currentText 255.255.255.255");
  doit("set FTP_RzEdit_User text SUPER.SUPER");
  for (const QSize size : {QSize(796, 568), QSize(1400, 1000)}) {
    SCOPED_TRACE(size.width());
    doit(QString("resize %1 %2").arg(size.width()).arg(size.height()));
    for (const auto& [name, text, room] : {std::tuple{"FTP_RzComboBox_HostName", "255.255.255.255", 26},
                                           std::tuple{"FTP_RzEdit_User", "SUPER.SUPER", 6}}) {
      SCOPED_TRACE(name);
      QFont font;
      ASSERT_TRUE(font.fromString(ask(QString("get %1 font").arg(name))));
      const QStringList g = ask(QString("get %1 geometry").arg(name)).split(',');
      ASSERT_EQ(g.size(), 4);
      // The text, the frame's and margins' points and (a combo box) its arrow.
      EXPECT_GE(g[2].toInt(), QFontMetrics(font).horizontalAdvance(text) + room);
      EXPECT_EQ(ask(QString("get %1 shown").arg(name)), "true");
    }
    EXPECT_EQ(KavoAsk(sock, "layout").section('\n', 0, 0), "ok 0");
  }
  KavoClose(client, sock);
}

// The hands of the clickable controls: a left-click hand on the CPU labels
// and panels that lead to details, a left-or-right-click hand on the alarm
// picture and the print button, a right-click hand on the controls whose
// right click opens a menu or a colour choice. Read at start-up and after
// every page has been shown once (a screen may make its controls then).
TEST(ProgramCursors, EveryControlOfTheCursorTableShowsItsHand) {
  struct Case {
    const char* names;  // "##" stands for the 16 CPUs
    const char* hand;
  };
  const Case cases[] = {
      {"SO_RzLabel_Busy## SO_RzLabel_Que## SO_RzLabel_Mem## SO_RzLabel_Disk## CS_RzLabel_TIO## CS_RzLabel_IO## "
       "CS_RzLabel_Cache## CS_RzLabel_C## Main_Image_Greymarsh Main_Panel_Date Main_Panel_Time SO_Panel_Rate "
       "EM_StringAlignGrid MP_RzLabel_oss_pgm_pathname_Short C_SpeedButton_Web C_SpeedButton_EMail",
       "HANDPOINTL"},
      {"Main_Panel_Picture Main_Button_Print", "HANDPOINTLR"},
      {"Calendar_YearPlanner Calendar_Panel_Aqua Calendar_Panel_Blue Calendar_Panel_Green Calendar_Panel_Lime "
       "Calendar_Panel_Orange Calendar_Panel_Pink Calendar_Panel_Yellow EN_RzLabel_Msg43 EN_RzLabel_Msg46 "
       "EN_RzLabel_Msg48 EN_RzLabel_Msg49 EM_Panel_Yellow EM_Panel_Orange EM_Panel_Green EM_Panel_Blue "
       "EM_Panel_Red EM_Panel_Purple EM_Panel_YellowB EM_Panel_OrangeB EM_Panel_GreenB EM_Panel_BlueB "
       "EM_Panel_RedB EM_Panel_PurpleB AP_RzTreeView_Descendant H1_Chart",
       "HANDPOINTR"},
  };
  QTemporaryDir dir;
  QProcess client;
  client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  QString sock;
  ASSERT_TRUE(KavoStart(client, dir.path(), 1, "\\CURSORS", &sock));
  auto check = [&](const char* when) {
    for (const Case& c : cases)
      for (const QString& name : QString(c.names).split(' ')) {
        QStringList names{name};
        if (name.endsWith("##")) {
          names.clear();
          for (int cpu = 0; cpu < 16; ++cpu) names << name.chopped(2) + QString::number(cpu).rightJustified(2, '0');
        }
        for (const QString& one : names) {
          EXPECT_EQ(KavoAsk(sock, "cursor " + one), QString("ok ") + c.hand) << when << " " << one.toStdString();
        }
      }
  };
  check("at start-up");
  for (int page = 1; page <= 87; ++page) KavoAsk(sock, QString("page %1").arg(page));
  EXPECT_EQ(KavoAsk(sock, "page 82"), "ok");
  check("after every page");
  // A control with none of the hands answers "ok" alone.
  EXPECT_EQ(KavoAsk(sock, "cursor Main_BitBtn_Back"), "ok");
  KavoClose(client, sock);
}

}  // namespace
