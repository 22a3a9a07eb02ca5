// The files of an emulator instance: the configuration file and the host and
// selection pages against golden files made from the line lists they must
// hold, the escaping of the paths they carry, and the instance rules.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "client/screens/kavo_emulator_files.h"

namespace {

QByteArray Read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray Golden(const char* name) { return Read(QString(KAVO_GOLDEN_DIR) + "/" + name); }

// The first line where two texts part, for a readable failure.
std::string FirstDifference(const QByteArray& a, const QByteArray& b) {
  const QList<QByteArray> la = a.split('\n'), lb = b.split('\n');
  for (qsizetype i = 0; i < std::max(la.size(), lb.size()); ++i) {
    const QByteArray x = i < la.size() ? la[i] : "<none>", y = i < lb.size() ? lb[i] : "<none>";
    if (x != y) return "line " + std::to_string(i + 1) + ": got [" + x.toStdString() + "] want [" + y.toStdString() + "]";
  }
  return "";
}

TEST(EmulatorFiles, TheWrittenFilesEqualTheirGoldenFiles) {
  QTemporaryDir d;
  const QString ini = d.filePath("CAIL_MY_SYS_INTERNAL.ini");
  QString why;
  ASSERT_TRUE(UT_Write_Cail_Ini(ini, "kavo-host.example", 2323, &why)) << why.toStdString();
  const QByteArray got = Read(ini);
  EXPECT_EQ(got, Golden("CAIL_MY_SYS_INTERNAL.ini")) << FirstDifference(got, Golden("CAIL_MY_SYS_INTERNAL.ini"));
  EXPECT_EQ(got.count("\r\n"), 249);
  EXPECT_EQ(got.count('\n'), 249);  // every line ends CR LF, no bare LF

  const QString cfg = "/home/kavo/KavoData/Cail/CAIL_MY_SYS_INTERNAL.ini";
  const QString page = d.filePath("KAVO_MY_SYS_INTERNAL.htm");
  ASSERT_TRUE(UT_Write_Cail_Html(page, "/opt/kavo/Cail/", UT_Cail_Script_Escape(cfg), cfg, &why)) << why.toStdString();
  EXPECT_EQ(Read(page), Golden("KAVO_MY_SYS_INTERNAL.htm")) << FirstDifference(Read(page), Golden("KAVO_MY_SYS_INTERNAL.htm"));

  const QString sel = d.filePath("KAVO_MY_SYS_EXTERNAL.htm");
  const QDateTime at(QDate(2026, 12, 17), QTime(6, 5, 9));
  ASSERT_TRUE(UT_Write_Cail_Html_Ext(sel, "/opt/kavo/Cail/", "CAIL_MY_SYS_EXTERNAL.htm", at, &why));
  QByteArray s = Read(sel);
  // The window name depends on the locale: its stamp is compared apart.
  const QByteArray stamp = UT_Cail_Start_Stamp(at).toLatin1();
  EXPECT_FALSE(stamp.isEmpty());
  s.replace("Started_" + stamp + "\"", "Started_STAMP\"");
  EXPECT_EQ(s, Golden("KAVO_MY_SYS_EXTERNAL.htm")) << FirstDifference(s, Golden("KAVO_MY_SYS_EXTERNAL.htm"));
  // Two starts in the same second name the same window.
  EXPECT_EQ(UT_Cail_Start_Stamp(at), UT_Cail_Start_Stamp(at.addMSecs(400)));
}

TEST(EmulatorFiles, PathsAreEscapedWhereTheyGo) {
  QTemporaryDir d;
  // A Windows-style control folder turns into slashes; a path with quotes,
  // a backslash and markup cannot leave its attribute or script string.
  const QString cfg = d.filePath("odd \"dir\" <b>&\\x/CAIL_A_INTERNAL.ini");
  const QString page = d.filePath("KAVO_A_INTERNAL.htm");
  ASSERT_TRUE(UT_Write_Cail_Html(page, "C:\\Prog\\Cail\\", UT_Cail_Script_Escape(cfg), cfg));
  const QString text = QString::fromUtf8(Read(page));
  EXPECT_TRUE(text.contains("src=\"C:/Prog/Cail/jpgs/setup.jpg\""));
  EXPECT_TRUE(text.contains("&#39;C:/Prog/Cail/help/CAIL_Emulator.htm&#39;"));  // a script string in an attribute
  EXPECT_FALSE(text.contains("\\Prog"));
  const QString data = text.section("   data=", 1, 1).section("\r\n", 0, 0);
  EXPECT_EQ(data, "\"" + UT_Cail_Html_Escape(cfg) + "\"");
  EXPECT_FALSE(data.mid(1, data.size() - 2).contains('"'));
  EXPECT_FALSE(data.contains('<'));
  const QString save = text.section("Act6530x1.SaveConfig(\"", 1, 1).section("\");\r\n", 0, 0);
  EXPECT_EQ(save, UT_Cail_Script_Escape(cfg));
  EXPECT_TRUE(save.contains("\\\"dir\\\""));
  EXPECT_TRUE(save.contains("&\\\\x"));
  EXPECT_FALSE(save.contains('<'));

  struct Esc {
    QString In, Script, Html;
  };
  const Esc cases[] = {
      {"C:\\a\\b", "C:\\\\a\\\\b", "C:\\a\\b"},
      {"say \"hi\" 'x'", "say \\\"hi\\\" \\'x\\'", "say &quot;hi&quot; &#39;x&#39;"},
      {"</script>&", "\\x3c/script>&", "&lt;/script&gt;&amp;"},
      {"a\r\nb", "a\\u000d\\u000ab", "a\r\nb"},
  };
  for (const Esc& c : cases) {
    EXPECT_EQ(UT_Cail_Script_Escape(c.In), c.Script) << c.In.toStdString();
    EXPECT_EQ(UT_Cail_Html_Escape(c.In), c.Html) << c.In.toStdString();
  }
}

TEST(EmulatorFiles, AnAddressThatWouldAddLinesIsRefusedAndNothingWritten) {
  QTemporaryDir d;
  for (const char* bad : {"host\r\nCommMethod=1", "host\nx", "a=b", "host\r"}) {
    const QString f = d.filePath("CAIL_X_INTERNAL.ini");
    QString why;
    EXPECT_FALSE(UT_Write_Cail_Ini(f, bad, 23, &why)) << bad;
    EXPECT_FALSE(why.isEmpty());
    EXPECT_FALSE(QFile::exists(f)) << bad;
  }
  // An empty address gives empty values, as typed.
  const QString f = d.filePath("CAIL_E_INTERNAL.ini");
  ASSERT_TRUE(UT_Write_Cail_Ini(f, "", 23));
  EXPECT_TRUE(Read(f).contains("\r\nTCPAddress32=\r\nTCPPort32=23\r\n"));
  // A file that cannot be made is an error with its reason.
  QString why;
  EXPECT_FALSE(UT_Write_Cail_Ini(d.filePath("no/such/dir/x.ini"), "h", 23, &why));
  EXPECT_TRUE(why.contains("x.ini"));
}

TEST(EmulatorFiles, InstanceRules) {
  struct Pos {
    int N, Top, Left;
  };
  for (const Pos& p : {Pos{1, 40, 14}, Pos{2, 40, 266}, Pos{3, 40, 518}, Pos{4, 90, 14}, Pos{21, 340, 518},
                       Pos{0, 40, 14}, Pos{22, 40, 14}, Pos{-3, 40, 14}}) {
    int top = -1, left = -1;
    UT_Position_Emulator_Button(p.N, top, left);
    EXPECT_EQ(top, p.Top) << p.N;
    EXPECT_EQ(left, p.Left) << p.N;
  }
  EXPECT_EQ(KavoEmulatorSection("MY_SYS", "INTERNAL"), "Cail-Emulator-MY-SYS-INTERNAL");
  EXPECT_EQ(KavoEmulatorSection("A_B", "EXTERNAL"), "Cail-Emulator-A-B-EXTERNAL");
  for (const char* ok : {"A", "my_Sys9", "_"}) EXPECT_TRUE(KavoEmulatorNameOk(ok)) << ok;
  for (const char* bad : {"", "a#b", "a b", "a.b", "a/b", "a=b", "\xc3\xa9t\xc3\xa9", "a\nb"})
    EXPECT_FALSE(KavoEmulatorNameOk(QString::fromUtf8(bad))) << bad;
}

}  // namespace
