// The VT100 page in the main window against the project's telnet peer.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "client/main/tests/kavo_env.h"
#include "client/platform/kavo_tnemulvt.h"
#include "client/screens/kavo_vt100_screen.h"
#include "testing/telnet_peer.h"

namespace {

// Builds the real main window inside the test process and works the page through its own widgets,
// while a telnet peer plays the host. Each Vt100Page is a fresh home and window, so settings and
// host lists do not pass from one to the next. Results that depend on the network are awaited with
// qWaitFor, which keeps the event loop running and returns as soon as the condition holds; kWaitMs
// is only the upper limit. Results read without a wait must be there when the click or call
// returns.
constexpr int kWaitMs = 15000;

// home is declared before f, so it exists before the window is built and outlives it. vt points
// into the window's object tree and is valid only as long as f is.
struct Vt100Page {
  KavoHome home;
  std::unique_ptr<TForm_KAVO> f;
  TKavoVt100Screen* vt = nullptr;
  // The terminals are installed before the lookup, since findChild finds only objects that already
  // exist; vt stays null if the page is not there.
  Vt100Page() {
    f = StartKavo();
    KavoTerminals_Install(*f);
    vt = f->findChild<TKavoVt100Screen*>("KavoVt100Screen");
    f->Change_Page(57, 0);
  }
  QString Status() const { return vt->OV_Panel_Status->text(); }
  // Goes through the button as a user would. QPushButton::click() does nothing on a disabled
  // button, so Connect must be enabled for this to start a session.
  void ConnectTo(const QString& host, const QString& port) {
    vt->OV_RzComboBox_Host->setEditText(host);
    vt->OV_Edit_Port->setText(port);
    vt->OV_Button_Connect->click();
  }
};

TEST(Vt100Page, StartsDisconnectedWithItsDesignValuesAndAReadyTerminal) {
  Vt100Page p;
  // The lines below go through vt, so a null pointer has to end the test here.
  ASSERT_NE(p.vt, nullptr);
  EXPECT_EQ(&p.f->ScreenOfPage(57), static_cast<TKavoScreen*>(p.vt));
  EXPECT_EQ(p.Status(), " Disconnected");
  EXPECT_TRUE(p.vt->OV_Button_Connect->isEnabled());
  EXPECT_FALSE(p.vt->OV_Button_Disconnect->isEnabled());
  EXPECT_FALSE(p.vt->OV_Button_RequestLocalEchoOn->isEnabled());
  EXPECT_FALSE(p.vt->OV_Button_RequestLocalEchoOff->isEnabled());
  EXPECT_EQ(p.vt->OV_RzComboBox_Host->currentText(), "localhost");
  EXPECT_EQ(p.vt->OV_Edit_Port->text(), "telnet");
  EXPECT_EQ(p.vt->OV_TnEmulVT->Terminal()->Rows(), 25);
  EXPECT_EQ(p.vt->OV_TnEmulVT->Terminal()->Cols(), 80);
  EXPECT_EQ(p.vt->OV_TnEmulVT->IniFilename(), p.f->IniPath());
  EXPECT_EQ(p.f->C("OV_TnEmulVT"), static_cast<QWidget*>(p.vt->OV_TnEmulVT));
}

TEST(Vt100Page, ConnectsToThePeerFollowsItsEchoAndStoresTheHostOnce) {
  TestTelnetPeer peer;
  Vt100Page p;
  p.ConnectTo("localhost", QString::number(peer.port()));
  // Read straight after the click: the host is stored in upper case when Connect is pressed, not
  // when the session is up.
  EXPECT_EQ(p.vt->OV_RzComboBox_Host->itemText(0), "LOCALHOST");
  ASSERT_TRUE(QTest::qWaitFor([&] { return p.Status() == " Remote will echo"; }, kWaitMs)) << p.Status().toStdString();
  EXPECT_TRUE(p.vt->OV_Button_Disconnect->isEnabled());
  EXPECT_TRUE(p.vt->OV_Button_RequestLocalEchoOn->isEnabled());
  EXPECT_FALSE(p.vt->OV_Button_Connect->isEnabled());
  EXPECT_TRUE(QTest::qWaitFor([&] { return p.vt->OV_TnEmulVT->ScreenText().contains("login:"); }, kWaitMs));
  EXPECT_TRUE(QTest::qWaitFor([&] { return peer.TerminalType() == "VT100"; }, kWaitMs));
  // Local echo on request: the status follows the host's answer.
  p.vt->OV_Button_RequestLocalEchoOn->click();
  EXPECT_TRUE(QTest::qWaitFor([&] { return p.Status() == " Remote will not echo"; }, kWaitMs));
  p.vt->OV_Button_RequestLocalEchoOff->click();
  EXPECT_TRUE(QTest::qWaitFor([&] { return p.Status() == " Remote will echo"; }, kWaitMs));
  // The box sets the terminal's own echo.
  p.vt->OV_CheckBox_LocalEcho->click();
  EXPECT_TRUE(p.vt->OV_TnEmulVT->GetLocalEcho());
  p.vt->OV_CheckBox_LocalEcho->click();
  EXPECT_FALSE(p.vt->OV_TnEmulVT->GetLocalEcho());

  p.vt->OV_Button_Disconnect->click();
  // No wait here: disconnecting updates the status and the buttons within the click.
  EXPECT_EQ(p.Status(), " Disconnected");
  EXPECT_TRUE(p.vt->OV_Button_Connect->isEnabled());
  EXPECT_FALSE(p.vt->OV_Button_Disconnect->isEnabled());
  // Again, by another spelling: the one entry moves to the top.
  p.vt->OV_RzComboBox_Host->insertItem(0, "OTHER");
  // "OTHER" has pushed the stored host to second place, so finding LOCALHOST first proves that it
  // was moved and not just left there.
  p.ConnectTo("LocalHost", QString::number(peer.port()));
  QStringList items;
  for (int i = 0; i < p.vt->OV_RzComboBox_Host->count(); ++i) items << p.vt->OV_RzComboBox_Host->itemText(i);
  EXPECT_EQ(items.first(), "LOCALHOST");
  EXPECT_EQ(items.count("LOCALHOST"), 1);
  EXPECT_FALSE(items.contains("localhost"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return p.vt->OV_Button_Disconnect->isEnabled(); }, kWaitMs));
  // A host with wildcard characters is used but not stored.
  p.ConnectTo("local*", QString::number(peer.port()));
  for (int i = 0; i < p.vt->OV_RzComboBox_Host->count(); ++i)
    EXPECT_FALSE(p.vt->OV_RzComboBox_Host->itemText(i).contains('*'));
}

TEST(Vt100Page, AFailedStartReturnsToDisconnectedWithTheReason) {
  Vt100Page p;
  p.ConnectTo("127.0.0.1", "no-such-service-kavo");
  // Connect being enabled again marks the end of the attempt; a failure reported within the click
  // passes at once.
  ASSERT_TRUE(QTest::qWaitFor([&] { return p.vt->OV_Button_Connect->isEnabled(); }, kWaitMs));
  EXPECT_TRUE(p.Status().startsWith(" Disconnected")) << p.Status().toStdString();
  EXPECT_TRUE(p.Status().contains("no-such-service-kavo")) << p.Status().toStdString();
  EXPECT_FALSE(p.vt->OV_Button_Disconnect->isEnabled());
}

TEST(Vt100Page, ASystemChangeClosesTheSessionWhenTheSettingSaysSo) {
  TestTelnetPeer peer;
  for (bool close : {false, true}) {
    // A new window for each value, so neither the box nor an open session carries over; the peer
    // serves both rounds.
    Vt100Page p;
    p.f->C<QCheckBox>("C_CheckBox_VT100")->setChecked(close);
    p.ConnectTo("127.0.0.1", QString::number(peer.port()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.vt->OV_Button_Disconnect->isEnabled(); }, kWaitMs));
    p.f->Clear_Change_Systems();
    // With the box off the session must survive the change, and with it on it must be closed by
    // the time the call returns.
    EXPECT_EQ(p.vt->OV_TnEmulVT->Connected(), !close) << close;
    EXPECT_EQ(p.Status() == " Disconnected", close) << p.Status().toStdString();
  }
}

TEST(Vt100Page, TheOptionsAreKeptInTheSettingsFile) {
  Vt100Page p;
  TTnEmulVTOptions o = p.vt->OV_TnEmulVT->Options();
  o.Rows = 43;
  p.vt->OV_TnEmulVT->SetOptions(o);
  ASSERT_TRUE(p.vt->OV_TnEmulVT->SaveOptions());
  EXPECT_TRUE(KavoHome::Read(p.f->IniPath()).contains("[VT100]"));
  // The semicolon keeps a value such as 430 from matching, and the text also fixes Rows as the
  // first option stored.
  EXPECT_TRUE(KavoHome::Read(p.f->IniPath()).contains("TnEmulVT=Rows=43;"));
  // Default options replace the 43 rows in memory, so the 43 found after RestoreOptions has to
  // come from the file.
  p.vt->OV_TnEmulVT->SetOptions(TTnEmulVTOptions{});
  p.vt->OV_TnEmulVT->RestoreOptions();
  EXPECT_EQ(p.vt->OV_TnEmulVT->Terminal()->Rows(), 43);
}

}  // namespace
