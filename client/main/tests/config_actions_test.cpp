// The Actions tab's settings-file export (new file, onto a file with an
// older ".old", into a folder that cannot be written), the support mail
// link with server text that tries to add fields, and what Help opens.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QUrlQuery>

#include "client/main/kavo_config_actions.h"
#include "client/main/kavo_debug_panel.h"
#include "client/main/kavo_timer.h"
#include "client/main/tests/kavo_env.h"
#include "client/net/kavo_msgctrl.h"
#include "client/net/kavo_wire.h"

namespace {

TEST(ConfigActions, IniExportKeepsTheOldCopyAndLosesNothingWhenItFails) {
  KavoHome home;
  const QString src = home.Path("settings/KAVO.ini"), dst = home.Path("out/KAVO.ini");
  KavoHome::Write(src, "[User Settings]\nRefresh Rate=5\n");
  KavoHome::Write(home.Path("out/keep"), "");
  QString s1, s2;
  // A new file.
  ASSERT_TRUE(KavoExportIniFile(src, dst, &s1, &s2));
  EXPECT_EQ(s1, " KAVO.ini Export successful to " + dst);
  EXPECT_EQ(s2, "");
  // Onto an existing file with an older ".old": the target becomes the ".old".
  KavoHome::Write(dst, "previous export");
  KavoHome::Write(dst + ".old", "oldest export");
  ASSERT_TRUE(KavoExportIniFile(src, dst, &s1, &s2));
  EXPECT_EQ(s1, " KAVO.INI Export successful to " + dst);
  EXPECT_EQ(s2, " Original KAVO.ini renamed KAVO.ini.old");
  EXPECT_EQ(KavoHome::Read(dst), KavoHome::Read(src));
  EXPECT_EQ(KavoHome::Read(dst + ".old"), "previous export");
  // A folder that cannot be written: nothing changes, the source least of all.
  if (geteuid() != 0) {
    KavoHome::Write(dst, "previous export");
    QFile::setPermissions(home.Path("out"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    EXPECT_FALSE(KavoExportIniFile(src, dst, &s1, &s2));
    EXPECT_EQ(s1, " KAVO.ini Export FAILED");
    EXPECT_EQ(s2, " Rename KAVO.ini to KAVO.ini.old failed");
    EXPECT_EQ(KavoHome::Read(dst), "previous export");
    EXPECT_EQ(KavoHome::Read(dst + ".old"), "oldest export");
    QFile::setPermissions(home.Path("out"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_FALSE(KavoExportIniFile(src, home.Path("missing/KAVO.ini"), &s1, &s2));
  }
  EXPECT_EQ(KavoHome::Read(src), "[User Settings]\nRefresh Rate=5\n");
}

TEST(ConfigActions, TheMailLinkCarriesTheServerTextsAsTheyStandAndNothingMore) {
  const QString serial = "S123&Body=evil#x", client = "3.79", server = "V1+2 =3";
  const QUrl url = KavoSupportMailUrl(serial, client, server);
  EXPECT_EQ(url.scheme(), "mailto");
  EXPECT_EQ(url.path(), kKavoMakerSupport);
  EXPECT_EQ(url.fragment(), "");
  const QUrlQuery q(url.query(QUrl::FullyEncoded));
  ASSERT_EQ(q.queryItems(QUrl::FullyDecoded).size(), 2);
  EXPECT_EQ(q.queryItemValue("Subject", QUrl::FullyDecoded), "KAVO Support Question");
  EXPECT_EQ(q.queryItemValue("Body", QUrl::FullyDecoded),
            "My System Serial Number is: " + serial + "\r\nMy Client/Server Version is: " + client + "/" + server);
  EXPECT_TRUE(url.toString(QUrl::FullyEncoded).contains("%0D%0A"));
}

TEST(ConfigActions, HelpOpensTheInstalledFileOrTheTrimmedUserLocation) {
  KavoHome home;
  const QString dir = QCoreApplication::applicationDirPath() + "/Help";
  QDir(dir).removeRecursively();
  auto f = StartKavo();
  TKavoConfigActions* a = TKavoConfigActions::Of(*f);
  ASSERT_NE(a, nullptr);
  QList<QUrl> opened;
  a->OpenUrl = [&](const QUrl& u) { opened << u; };
  // No help folder: every format off, the user location checked and opened trimmed.
  f->C<QRadioButton>("C_RzRadioButton_HTML")->setChecked(true);
  a->UT_CheckForHelp();
  for (const char* r : {"C_RzRadioButton_HTML", "C_RzRadioButton_Flash", "C_RzRadioButton_WinHelp"}) {
    EXPECT_FALSE(f->C<QRadioButton>(r)->isEnabled()) << r;
    EXPECT_FALSE(f->C<QRadioButton>(r)->isChecked()) << r;
  }
  EXPECT_TRUE(f->C<QRadioButton>("C_RzRadioButton_User")->isChecked());
  f->C<QComboBox>("C_RzComboBox_UserHelp")->setEditText("  https://help.greymarsh.example/kavo/  ");
  f->C<QPushButton>("Main_Button_Help")->click();
  ASSERT_EQ(opened.size(), 1);
  EXPECT_EQ(opened[0], QUrl("https://help.greymarsh.example/kavo/"));
  // The plain HTML help beside the program: that file, as a file URL.
  KavoHome::Write(dir + "/WebHelp/KAVO_Help.htm", "<html></html>");
  a->UT_CheckForHelp();
  EXPECT_TRUE(f->C<QRadioButton>("C_RzRadioButton_HTML")->isEnabled());
  EXPECT_FALSE(f->C<QRadioButton>("C_RzRadioButton_Flash")->isEnabled());
  f->C<QRadioButton>("C_RzRadioButton_HTML")->setChecked(true);
  f->C<QPushButton>("Main_Button_Help")->click();
  ASSERT_EQ(opened.size(), 2);
  EXPECT_EQ(opened[1], QUrl::fromLocalFile(QCoreApplication::applicationDirPath() + "/Help/WebHelp/KAVO_Help.htm"));
  QDir(dir).removeRecursively();
}

}  // namespace

namespace {

TEST(DebugPanel, SwitchesAndTheTestRequest) {
  KavoHome home;
  auto f = StartKavo();
  TKavoDebugPanel* d = TKavoDebugPanel::Of(*f);
  ASSERT_NE(d, nullptr);
  f->show();
  d->Debug_Panel_DisplayClick();
  EXPECT_TRUE(d->Debug_RzPanel->isVisible());
  EXPECT_EQ(d->Debug_RzPanel->pos(), QPoint(200, 104));
  // No Connection Timer stops the watchdog; unchecked it is armed again.
  TKavoSession& s = f->Session();
  s.UT_Set_MainSocketTimer();
  ASSERT_GT(s.WatchdogInterval(), 0);
  d->Debug_RzCheckBox_NoTimer->setChecked(true);
  EXPECT_EQ(s.WatchdogInterval(), 0);
  // The window's poll finds the watchdog off and stops; unchecked, the
  // watchdog is armed and polled again.
  TVclTimer* poll = f->Timer("Main_Timer_Socket");
  ASSERT_NE(poll, nullptr);
  poll->OnTimer(poll);
  EXPECT_EQ(poll->Interval(), 0);
  d->Debug_RzCheckBox_NoTimer->setChecked(false);
  EXPECT_GT(s.WatchdogInterval(), 0);
  EXPECT_EQ(poll->Interval(), 1000);
  // Log Export Visible shows the trace export panel.
  d->Debug_RzCheckBox_ExportLog->setChecked(true);
  EXPECT_FALSE(f->C<QWidget>("C_RzPanel_ExportTraceLog")->isHidden());
  // The Test button hides the panel and sends a 241-byte 382 in a new slot.
  QList<QByteArray> sent;
  s.MsgCtrl().SetSender([&](const QByteArray& m) {
    sent << m;
    return true;
  });
  d->Debug_RzPanel->show();
  d->Debug_RzButton_Test->click();
  EXPECT_FALSE(d->Debug_RzPanel->isVisible());
  ASSERT_EQ(sent.size(), 1);
  EXPECT_EQ(sent[0].size(), 241);
  EXPECT_EQ(sent[0].mid(12, 6), "000382");
  EXPECT_FALSE(sent[0].mid(45, 20).trimmed().isEmpty());
  // The server's fatal reply to it pauses the requests: the Pause button
  // shows "Resume", and pressing it resumes them.
  QByteArray fatal = UT_Init_Msg(246, 382);
  fatal.replace(45, 20, sent[0].mid(45, 20));
  fatal[kavo::kHdrErrorIndicator] = '1';
  fatal.replace(kavo::kHdrResendLength, 6, "000200");
  fatal.replace(kavo::kHdrErrorText, 34, "This is a test fatal error message");
  fatal[245] = '<';
  s.MsgCtrl().Route_Msg(fatal);
  auto* pause = f->C<QPushButton>("Main_SpeedButton_Connect");
  EXPECT_TRUE(s.MsgCtrl().Paused());
  EXPECT_EQ(pause->text(), "Resume");
  EXPECT_EQ(f->G_Running, 2);
  pause->click();
  EXPECT_FALSE(s.MsgCtrl().Paused());
  EXPECT_EQ(pause->text(), "Pause...");
}

}  // namespace
