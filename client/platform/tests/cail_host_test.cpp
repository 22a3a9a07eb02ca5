// The emulator host widget on pages and configuration files the emulator
// writers make: the page's start-up against the telnet peer, the function
// keys' sequences, the size buttons, Save Settings, and pages it refuses.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "client/platform/kavo_cail_host.h"
#include "client/platform/kavo_tnemulvt.h"
#include "client/screens/kavo_emulator_files.h"
#include "testing/telnet_peer.h"

// Each test writes a page into a temporary folder, and most then load it into a TKavoCailHost and
// check its status text, its buttons' effects and what a TestTelnetPeer received. Load settles the
// page and configuration at once, while connecting and traffic need the event loop, so those
// checks wait in qWaitFor. The pure tables for key codes and size steps are checked without a
// widget.
int main(int argc, char** argv) {
  // QApplication picks its platform plugin while it is constructed, so the variable must be set
  // before that. A value already in the environment is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

namespace {

// An upper limit for each wait, not a delay: qWaitFor returns as soon as its condition holds.
constexpr int kWaitMs = 15000;

QByteArray Read(const QString& path) {
  // A file that cannot be opened reads as empty, the same as an empty file.
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// An instance's configuration file and host page in dir, as Create writes them.
QString WritePages(const QTemporaryDir& dir, const QString& address, int port) {
  // The space, quotes and ampersand in the name make the path depend on correct escaping in the
  // page.
  const QString cfg = dir.filePath("CAIL \"A&B\"_INTERNAL.ini"), page = dir.filePath("KAVO_AB_INTERNAL.htm");
  // EXPECT, since ASSERT cannot be used in a function that returns a value; after a failure the
  // path is still returned.
  EXPECT_TRUE(UT_Write_Cail_Ini(cfg, address, port));
  EXPECT_TRUE(UT_Write_Cail_Html(page, "/opt/kavo/Cail/", UT_Cail_Script_Escape(cfg), cfg));
  return page;
}

TEST(CailHost, ThePageStartsUpConnectsAndItsKeysAndSizesWork) {
  TestTelnetPeer peer;
  QTemporaryDir d;
  // Declared last, so it is destroyed before the peer and the folder it uses.
  TKavoCailHost host;
  // The configuration path is read back from the quoted, escaped data attribute.
  ASSERT_TRUE(host.Load(WritePages(d, "127.0.0.1", peer.port()))) << host.Status().toStdString();
  EXPECT_EQ(host.ConfigFile(), d.filePath("CAIL \"A&B\"_INTERNAL.ini"));
  EXPECT_EQ(host.windowTitle(), "CTT ActiveX 6530 Emulator, ");
  EXPECT_EQ(host.StatusField()->text(), "     25 x 80");
  const std::pair<const char*, const char*> items[] = {{"EscapeFunction", "99"}, {"ShiftEscapeFunction", "109"},
                                                       {"BlinkInterval", "1000"}, {"AutoFontSize", "2"},
                                                       {"ReturnFunction", "1"}};
  for (const auto& [k, v] : items)
    EXPECT_EQ(host.GetConfigItem(k), v) << k;
  ASSERT_TRUE(QTest::qWaitFor([&] { return host.Status() == " Connected"; }, kWaitMs)) << host.Status().toStdString();
  EXPECT_TRUE(QTest::qWaitFor([&] { return host.Terminal()->ScreenText().contains("login:"); }, kWaitMs));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !peer.WindowSizes().empty(); }, kWaitMs));
  // The peer reports columns first, the status field rows first.
  EXPECT_EQ(peer.WindowSizes().front(), std::make_pair(80, 25));

  // A function-key button and a shifted one send their sequences, unechoed.
  host.Button("FONE")->click();
  host.Button("SFSIXTEEN")->click();
  // The whole of the received data is compared, so any extra byte fails the test.
  EXPECT_TRUE(QTest::qWaitFor([&] { return peer.Data() == "\x1bOP\x1b[29;2~"; }, kWaitMs)) << peer.Data();
  EXPECT_FALSE(host.SendAid(70));

  // The size buttons step 80 -> 132 -> 150 and 25 -> 43 -> 50, and the host hears each size.
  host.Button("IncreaseColumnSize")->click();
  host.Button("IncreaseColumnSize")->click();
  // The third click finds 150 already reached and changes nothing.
  host.Button("IncreaseColumnSize")->click();
  EXPECT_EQ(host.StatusField()->text(), "     25 x 150");
  host.Button("IncreaseRowSize")->click();
  host.Button("DecreaseColumnSize")->click();
  EXPECT_EQ(host.StatusField()->text(), "     43 x 132");
  EXPECT_EQ(host.Terminal()->Terminal()->SizeText(), "43x132");
  // The last size is checked, since each step may have been reported before it.
  EXPECT_TRUE(QTest::qWaitFor([&] { return peer.WindowSizes().back() == std::make_pair(132, 43); }, kWaitMs));

  // Save Settings: the file's lines in their order, the items set changed in
  // place, those it lacked after them.
  const QByteArray before = Read(host.ConfigFile());
  // The old contents must be read before this click rewrites the file.
  host.Button("SAVE")->click();
  const QByteArray after = Read(host.ConfigFile());
  QByteArray want = before;
  // Matching the line breaks too limits the replacement to this one complete line.
  want.replace("\r\nNumberColumns=80\r\n", "\r\nNumberColumns=132\r\n");
  want += "BlinkInterval=1000\r\nReturnFunction=1\r\nNumberRows=43\r\n";
  EXPECT_EQ(after, want);

  host.Button("FileTransferIXF")->click();
  EXPECT_EQ(host.Status(), " IXF file transfer is not supported by this terminal");
  host.Button("DISCONNECT")->click();
  // Waiting here keeps the earlier " Connected" from satisfying the check after the reconnect.
  EXPECT_TRUE(QTest::qWaitFor([&] { return host.Status() == " Disconnected"; }, kWaitMs));
  host.Button("CONNECT")->click();
  EXPECT_TRUE(QTest::qWaitFor([&] { return peer.connections() == 2 && host.Status() == " Connected"; }, kWaitMs));
}

TEST(CailHost, AidCodesAndSizeStepsFollowTheirTables) {
  struct Aid {
    int Code;
    QByteArray Bytes;
  };
  // Shifted codes lie 25 above the plain ones for 59 to 68 (63 gives 15~, 88 gives 15;2~) and 10
  // above for 94 to 99. Codes just outside the ranges give an empty sequence.
  const Aid aids[] = {{59, "\x1bOP"},       {62, "\x1bOS"},      {63, "\x1b[15~"},    {68, "\x1b[21~"},
                      {94, "\x1b[23~"},     {99, "\x1b[29~"},    {84, "\x1b[1;2P"},   {88, "\x1b[15;2~"},
                      {93, "\x1b[21;2~"},   {104, "\x1b[23;2~"}, {109, "\x1b[29;2~"}, {58, ""},
                      {69, ""},             {100, ""},           {103, ""},           {110, ""}};
  for (const Aid& a : aids) EXPECT_EQ(KavoCailAidSequence(a.Code), a.Bytes) << a.Code;
  EXPECT_EQ(KavoCailStepColumns("150", true), "150");
  EXPECT_EQ(KavoCailStepColumns("150", false), "132");
  // A size that is not one of the steps is returned unchanged, not moved to the nearest; 24 rows
  // below likewise.
  EXPECT_EQ(KavoCailStepColumns("100", false), "100");
  EXPECT_EQ(KavoCailStepRows("25", false), "25");
  EXPECT_EQ(KavoCailStepRows("50", false), "43");
  EXPECT_EQ(KavoCailStepRows("24", true), "24");
}

TEST(CailHost, PagesWithoutTheControlOrItsFileAreRefusedWithTheReason) {
  QTemporaryDir d;
  struct Case {
    const char* Name;
    QByteArray Page;
    const char* Why;
  };
  // Each case gets one check further than the last: no object, an object of another class, then
  // the right class with an unreadable file.
  const Case cases[] = {
      {"no object", "<HTML><BODY></BODY></HTML>", "holds no emulation control"},
      {"other control", "<OBJECT id=X classid=CLSID:00000000-0000-0000-0000-000000000000 data=/x>", "not the 6530"},
      {"missing file", "<OBJECT id=A classid=CLSID:3914E4C6-F8BF-11D2-9AA7-00609750273B data=\"/nonexistent/c.ini\">",
       "cannot read /nonexistent/c.ini"},
  };
  for (const Case& c : cases) {
    const QString page = d.filePath(QString(c.Name) + ".htm");
    QFile f(page);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(c.Page);
    // Closing flushes the page to disk before Load reads it.
    f.close();
    TKavoCailHost host;
    EXPECT_FALSE(host.Load(page)) << c.Name;
    EXPECT_TRUE(host.Status().startsWith(" Disconnected - ")) << c.Name;
    EXPECT_TRUE(host.Status().contains(c.Why)) << c.Name << " " << host.Status().toStdString();
  }
  // A closed port: back to disconnected with the reason.
  quint16 dead = 0;
  {
    TestTelnetPeer gone;
    // The number outlives the peer, which is destroyed at the end of this block.
    dead = gone.port();
  }
  TKavoCailHost host;
  // Load still succeeds, because the failed connection is only reported later through the event
  // loop.
  ASSERT_TRUE(host.Load(WritePages(d, "127.0.0.1", dead)));
  EXPECT_TRUE(QTest::qWaitFor([&] { return host.Status().startsWith(" Disconnected - "); }, kWaitMs))
      << host.Status().toStdString();
}

}  // namespace
