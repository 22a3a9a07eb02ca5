// The screen saver's command line, settings, requests and reply decoding;
// the decoding is checked against blocks in the server's layouts.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "client/platform/kavo_ini.h"
#include "tools/sskavo/sskavo_core.h"
#include "tools/sskavo/tests/canned_server.h"

using namespace sskavo;

// Checks the parts of the screen saver that need no window or connection: start modes, settings,
// port numbers, the stored folder, request bytes and reply decoding. CannedServer never listens
// here; it only builds reply blocks from the figures set, which the decoders then read back. Some
// tests overwrite bytes of such a block to reach input the builder cannot produce. Tests that
// touch files use a fixture that redirects the registry and Windows folder into a temporary
// directory.
TEST(SsKavoCommandLine, ModesByFirstAndSecondArgument) {
  // A switch letter counts in either case and with "/", "-" or, for P, nothing before it. The word
  // asexe is also seen as second argument, where it turns the dialog on: "/S" alone is only full
  // screen, "/S asexe" adds FolderDialog and StayOpen.
  struct Case {
    QStringList args;
    bool preview, dialog, stay, full;
  } cases[] = {
      {{}, false, true, false, false},
      {{"/p", "1234"}, true, false, false, false},
      {{"-P"}, true, false, false, false},
      {{"P"}, true, false, false, false},
      {{"/c:5678"}, false, true, false, false},
      {{"-c"}, false, true, false, false},
      {{"/s"}, false, false, false, true},
      {{"/S", "asexe"}, false, true, true, true},
      {{"ASEXE"}, false, false, true, false},
      {{"asexe"}, false, false, true, false},
      {{"/x"}, false, false, false, false},
  };
  for (const Case& c : cases) {
    StartAction a = ParseCommandLine(c.args);
    SCOPED_TRACE(c.args.join(' ').toStdString());
    EXPECT_EQ(a.Preview, c.preview);
    EXPECT_EQ(a.FolderDialog, c.dialog);
    EXPECT_EQ(a.StayOpen, c.stay);
    EXPECT_EQ(a.FullScreen, c.full);
  }
}

// Points the stored registry values and the Windows folder at a temporary directory, so a test
// neither reads nor changes the user's own settings. The variables are removed afterwards, because
// the directory they name goes away with the fixture.
class SsKavoFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    qputenv("KAVO_REGISTRY_FILE", (dir_.path() + "/registry.ini").toLocal8Bit());
    qputenv("KAVO_WINDOWS_DIR", (dir_.path() + "/win").toLocal8Bit());
  }
  void TearDown() override {
    qunsetenv("KAVO_REGISTRY_FILE");
    qunsetenv("KAVO_WINDOWS_DIR");
  }
  QString Write(const QString& name, const QByteArray& text) {
    QString p = dir_.path() + "/" + name;
    QFile f(p);
    // EXPECT rather than ASSERT, since a fatal assertion can only be used in a function returning
    // void.
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    return p;
  }
  QTemporaryDir dir_;
};

TEST_F(SsKavoFiles, SettingsKeysDefaultsAndInheritance) {
  // "CPU Red = 90" tests blanks around the equals sign, and Collector_3 leaves out its port on
  // purpose.
  QByteArray ini =
      "[User Settings]\nCPU Yellow=70\nCPU Red = 90\nCollector Count=25\n"
      "[Collector_Default]\nAddr=10.0.0.5\nPort=7000\nName=\\PROD\n"
      "[Collector_1]\nAddr=host1\nPort=7001\nName=\\ONE\n"
      "[Collector_2]\nAddr=host2\nPort=7002\nName=\\TWO\n"
      "[Collector_3]\nAddr=host3\nName=\\THREE\n";
  TKavoIni f(Write("KAVO.ini", ini));
  Settings s = ReadSettings(f);
  EXPECT_EQ(s.CpuYellow, 70);
  EXPECT_EQ(s.CpuRed, 90);
  EXPECT_EQ(s.Default.Addr, "10.0.0.5");
  EXPECT_EQ(s.Default.Name, "\\PROD");
  // Must be fatal, as the lines below index up to element 19.
  ASSERT_EQ(s.Systems.size(), 20);  // 25 asked, 20 buttons
  EXPECT_EQ(s.Systems[2].Addr, "host3");
  EXPECT_EQ(s.Systems[2].Port, "7002");  // Collector_2's port
  // Sections that are missing repeat the last one that was there.
  EXPECT_EQ(s.Systems[19].Name, "\\THREE");

  // This file is never created, so reading it must give defaults and not fail.
  TKavoIni empty(dir_.path() + "/none.ini");
  Settings e = ReadSettings(empty);
  EXPECT_EQ(e.CpuYellow, 80);  // the client's first-use thresholds
  EXPECT_EQ(e.CpuRed, 90);
  EXPECT_TRUE(e.Systems.isEmpty());
  EXPECT_TRUE(e.Default.Addr.isEmpty());
}

TEST(SsKavoPort, NumbersAndClearMessages) {
  struct Case {
    const char* port;
    int expect;
    const char* message_part;
  } cases[] = {
      {"7000", 7000, ""},       {" 7000 ", 7000, ""},
      {"70x0", 0, "\"70x0\""},  {"", 0, "No port"},
      {"0", 0, "not a port"},   {"65536", 0, "not a port"},
      {"-5", 0, "not a port"},  {"99999999999999", 0, "not a port"},
  };
  // An expected 0 means refusal, and then the message must hold the given part and the system's
  // name. 65536 is one above the highest port, and the fourteen-digit number does not fit an int.
  for (const Case& c : cases) {
    QString msg;
    System_Info_def sys{"host", c.port, "\\SYS"};
    SCOPED_TRACE(c.port);
    EXPECT_EQ(PortNumber(sys, &msg), c.expect);
    if (c.expect) EXPECT_TRUE(msg.isEmpty());
    else {
      EXPECT_TRUE(msg.contains(c.message_part)) << msg.toStdString();
      EXPECT_TRUE(msg.contains("\\SYS")) << msg.toStdString();
    }
  }
}

TEST_F(SsKavoFiles, SettingsFolderFromTheRegistryValue) {
  // Nothing stored: the client's own folder.
  EXPECT_EQ(SettingsFolder(), dir_.path() + "/win/");
  // Passed without a trailing slash; the checks below show that one is added when it is stored.
  ASSERT_TRUE(WriteSettingsFolder(dir_.path() + "/elsewhere"));
  EXPECT_EQ(SettingsFolder(), dir_.path() + "/elsewhere/");
  // The value is kept under the screen saver's key, with the separator.
  TKavoIni reg(dir_.path() + "/registry.ini");
  EXPECT_EQ(reg.ReadString("\\Software\\Greymarsh Systems, Inc.\\ssKAVO\\KAVO INI File", "Location"),
            dir_.path() + "/elsewhere/");
  // A settings file in another letter case is found.
  Write("kavo.INI", "[User Settings]\n");
  EXPECT_EQ(SettingsFile(dir_.path() + "/"), dir_.path() + "/kavo.INI");
  // No such folder exists, so the result is the path where the file would be, under its default
  // spelling.
  EXPECT_EQ(SettingsFile(dir_.path() + "/elsewhere/"), dir_.path() + "/elsewhere/KAVO.ini");
}

TEST(SsKavoRequests, HeadersAndBodies) {
  QByteArray r = Request207();
  // The size is settled first because the checks below index up to the last byte. It also equals
  // the first six digits of the request.
  ASSERT_EQ(r.size(), 241);
  EXPECT_EQ(r.left(18), "000241000044000207");
  EXPECT_EQ(r.mid(18, 11), QByteArray(11, ' '));
  EXPECT_EQ(r[29], 'F');
  EXPECT_EQ(r.mid(30, 210), QByteArray(210, ' '));
  EXPECT_EQ(r[240], '<');

  QByteArray t = Request204();
  ASSERT_EQ(t.size(), 247);
  EXPECT_EQ(t.left(18), "000247000044000204");
  EXPECT_EQ(t[29], 'T');
  // The body of 204 starts at byte 200: six characters, then blanks up to the "<" at 246.
  EXPECT_EQ(t.mid(200, 6), "FF0100");
  EXPECT_EQ(t.mid(206, 40), QByteArray(40, ' '));
  EXPECT_EQ(t[246], '<');
}

TEST(SsKavoReplies, HeaderChecksAndFailureTexts) {
  CannedServer s;
  QByteArray ok = s.Reply207(Request207());
  ReplyHeader h = DecodeHeader(ok);
  EXPECT_TRUE(h.Valid);
  EXPECT_EQ(h.Code, 207);
  EXPECT_FALSE(h.Failure);

  QByteArray bad_nbr = ok;
  // The second header field must read 000044; one digit off makes the reply invalid even though
  // its code is still 207.
  bad_nbr.replace(6, 6, "000045");
  EXPECT_FALSE(DecodeHeader(bad_nbr).Valid);
  QByteArray bad_code = ok;
  bad_code.replace(12, 6, "00x207");
  EXPECT_FALSE(DecodeHeader(bad_code).Valid);
  EXPECT_FALSE(DecodeHeader("000044").Valid);  // short: padded with blanks

  ReplyHeader e = DecodeHeader(CannedServer::ErrorReply(Request204(), '2', "  A bad cpu number was specified  "));
  EXPECT_TRUE(e.Valid);
  EXPECT_TRUE(e.Failure);
  EXPECT_EQ(e.FailureText, "A bad cpu number was specified");
  // Indicator 1 gives a fixed text of the client's own, while indicator 2 above passes on the
  // server's text with its outer blanks trimmed.
  ReplyHeader old = DecodeHeader(CannedServer::ErrorReply(Request204(), '1', ""));
  EXPECT_EQ(old.FailureText, "Old KAVO version - unable to get info");
}

TEST(SsKavoReplies, CpuRecordsOfTheServersBlock) {
  CannedServer s;
  s.SetCpu(0, '1', 85);
  s.SetCpu(1, '1', 0);
  s.SetCpu(2, '4');
  s.SetCpu(3, '2');
  s.SetCpu(5, '1', 100);
  QList<CpuRecord> r = DecodeCpus(s.Reply207(Request207()));
  ASSERT_EQ(r.size(), 16);
  EXPECT_TRUE(r[0].Redraw);
  EXPECT_EQ(r[0].Value, 85);
  EXPECT_TRUE(r[1].Redraw);
  EXPECT_EQ(r[1].Value, 0);
  EXPECT_FALSE(r[2].Redraw);
  // A state without a busy value gives a code instead of a bar: 2 gives 102, 3 gives 105, 4 gives
  // 106 and 5 gives 107. State 0 and unknown characters give 101.
  EXPECT_EQ(r[2].Code, 106);
  EXPECT_EQ(r[3].Code, 102);
  EXPECT_EQ(r[4].Code, 101);  // no record
  EXPECT_FALSE(r[4].Redraw);
  EXPECT_EQ(r[5].Value, 100);

  // States 3 and 5, a non-digit state, a busy text that does not read, and
  // a reply cut short (blank-padded: no records).
  QByteArray b = s.Reply207(Request207());
  b[309 + 24 * 6] = '3';
  b[309 + 24 * 7] = '5';
  b[309 + 24 * 8] = 'X';
  // The four bytes are the state and the three-character busy text, so "17.6" is state 1 with 7.6
  // busy, which rounds to 8. Replacing exactly four bytes keeps the later records in place.
  b.replace(309 + 24 * 9, 4, "1 7 ");
  b.replace(309 + 24 * 11, 4, "17.6");
  b.replace(309 + 24 * 10, 4, "1abc");
  // Over 100 (the real server's 101 in a busy interval) is a full bar, never
  // the code 101 of "no record".
  b.replace(309 + 24 * 12, 4, "1101");
  b.replace(309 + 24 * 13, 4, "1999");
  r = DecodeCpus(b);
  for (int c : {12, 13}) {
    EXPECT_TRUE(r[c].Redraw) << c;
    EXPECT_EQ(r[c].Value, 100) << c;
    EXPECT_EQ(r[c].Code, 100) << c;
  }
  EXPECT_EQ(r[6].Code, 105);
  EXPECT_EQ(r[7].Code, 107);
  EXPECT_EQ(r[8].Code, 101);
  EXPECT_EQ(r[9].Value, 7);   // blanks around the digits are trimmed
  EXPECT_EQ(r[11].Value, 8);  // taken to the nearest whole number
  // Unreadable busy text in state 1 still draws a bar, at 0.
  EXPECT_TRUE(r[10].Redraw);
  EXPECT_EQ(r[10].Value, 0);
  // CPU 1's record starts at 333, beyond the 320 bytes kept, so its earlier 0 % bar must not come
  // back.
  r = DecodeCpus(b.left(320));
  EXPECT_FALSE(r[1].Redraw);
}

TEST(SsKavoReplies, ProcessRowsOfTheServersBlock) {
  CannedServer s;
  CannedProcess a;
  a.Cpu = 3;
  a.Pin = 245;
  a.Name = "$ZSSP";
  a.Priority = 149;
  a.Privileged = true;
  a.PageFault = true;
  // Sent as "012.5" and shown as "12.5 ": leading zeros go, but "000.4" keeps one as "0.4 ".
  a.Busy = "012.5";
  a.Object = "ZSSPOBJ";
  CannedProcess b;
  b.Cpu = 0;
  b.Pin = 7;
  b.Priority = 1;
  b.ReadyList = true;
  b.Busy = "000.4";
  b.Object = "MYAPP";
  s.SetProcesses({a, b});
  QList<ProcessLine> l = DecodeProcesses(s.Reply204(Request204()));
  ASSERT_EQ(l.size(), 18);
  EXPECT_TRUE(l[0].Shown);
  EXPECT_EQ(l[0].CpuPin, "03,00245");
  EXPECT_EQ(l[0].Process, "$ZSSP");
  EXPECT_EQ(l[0].Pri, "149 ");
  // A set flag adds its letter and an unset one adds two blanks, so P and F without R make four
  // characters, and R alone makes five.
  EXPECT_EQ(l[0].PFR, "PF  ");
  EXPECT_EQ(l[0].Object, "ZSSPOBJ");
  EXPECT_EQ(l[0].Busy, "12.5 ");
  EXPECT_TRUE(l[1].Shown);
  EXPECT_EQ(l[1].CpuPin, "00,00007");
  EXPECT_EQ(l[1].Process, "");
  EXPECT_EQ(l[1].Pri, "1 ");
  EXPECT_EQ(l[1].PFR, "    R");
  EXPECT_EQ(l[1].Busy, "0.4 ");
  for (int i = 2; i < 18; ++i) EXPECT_FALSE(l[i].Shown) << i;
}

TEST(SsKavoReplies, EighteenRowsOfThirty) {
  CannedServer s;
  QList<CannedProcess> p;
  // The block carries all 30 rows and the decoder keeps the first 18. The last one kept is i = 17,
  // with CPU 17 % 16 = 1 and pin 17.
  for (int i = 0; i < 30; ++i) {
    CannedProcess q;
    q.Cpu = i % 16;
    q.Pin = i;
    p << q;
  }
  s.SetProcesses(p);
  QList<ProcessLine> l = DecodeProcesses(s.Reply204(Request204()));
  ASSERT_EQ(l.size(), 18);
  EXPECT_EQ(l[17].CpuPin, "01,00017");
}
