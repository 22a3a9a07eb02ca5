// The FTP screen's window-free rules: proposed names, the ASCII sniff and
// its limits, the checks of server names before they become PC paths, the
// automatic extent, and the edit's file stamp.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "client/screens/kavo_ftp_rules.h"

namespace {

// Calls the window-free FTP rules directly, with no window or server, and compares their results
// with fixed expectations. Name, size and extent checks pass literals; the sniff and stamp checks
// first create files through Write in a QTemporaryDir of their own, so the tests do not depend on
// each other's order. Write truncates, so a second call on one path replaces its contents.
void Write(const QString& p, const QByteArray& d) {
  QFile f(p);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(d);
}

TEST(FtpRules, ProposedNamesAndCodes) {
  // The name ends at the first dot, characters other than letters and digits drop out, and eight
  // are kept: "my-report_2004.txt" gives "myreport2004", cut to "myreport". Case stays as typed,
  // and "__.txt" leaves nothing.
  const struct {
    const char* pc;
    const char* nsk;
  } names[] = {{"my-report_2004.txt", "myreport"}, {"a.b.c", "a"},          {"__.txt", ""},
               {"LONGNAME12345.txt", "LONGNAME"},   {"README", "README"},    {"x y.z", "xy"}};
  for (const auto& n : names) EXPECT_EQ(UT_FTP_ValidNSKName(n.pc), n.nsk) << n.pc;
  EXPECT_EQ(UT_FTP_ValidPCName("EDITF"), "EDITF");
  // The dot belongs to the folder a.dir, so README has no extension.
  EXPECT_EQ(KavoFtpExtension("/a.dir/README"), "");
  EXPECT_EQ(KavoFtpExtension("index.html"), "HTML");
  EXPECT_EQ(KavoFtpCodeOfExtension("job.123"), 123);
  EXPECT_EQ(KavoFtpCodeOfExtension("data.bin"), 0);
  // Grouping commas are dropped; text that is no number counts as 0.
  EXPECT_EQ(KavoFtpSizeOf("1,234,567"), 1234567);
  EXPECT_EQ(KavoFtpSizeOf("n/a"), 0);
  EXPECT_EQ(KavoFtpDefaultExtensions().size(), 19);
}

TEST(FtpRules, AutoExtentRoundsHalvesToEvenAndKeeps16) {
  // 100000 / 2048 is 48.8, rounded to 49; 10000 / 2048 is 4.9, which the floor raises to 16.
  EXPECT_EQ(KavoFtpAutoExtent(100000), 49);
  EXPECT_EQ(KavoFtpAutoExtent(10000), 16);
  EXPECT_EQ(KavoFtpAutoExtent(2048 * 40 + 1024), 40);  // 40.5
  EXPECT_EQ(KavoFtpAutoExtent(2048 * 41 + 1024), 42);  // 41.5
}

TEST(FtpRules, SniffReadsTenLinesWithinItsLimit) {
  QTemporaryDir d;
  const QString text = d.filePath("text"), bin = d.filePath("data.bin"), far = d.filePath("far"),
                late = d.filePath("late");
  Write(text, "line one\r\n\tline two\n");
  // The byte 200 stands on the second line, inside both limits, so it makes the file binary.
  Write(bin, QByteArray("first\nsec") + char(200) + "ond\n");
  // A byte past the first 64 KiB of a file without line ends is not read.
  Write(far, QByteArray(kKavoFtpSniffLimit, 'a') + char(1));
  // A byte on the 11th line is not read.
  Write(late, QByteArray("x\n").repeated(10) + char(0) + "\n");
  EXPECT_TRUE(KavoFtpSniffAscii(text).ascii);
  EXPECT_FALSE(KavoFtpSniffAscii(bin).ascii);
  EXPECT_TRUE(KavoFtpSniffAscii(far).ascii);
  EXPECT_TRUE(KavoFtpSniffAscii(late).ascii);
  // A path that does not exist counts as ASCII.
  EXPECT_TRUE(KavoFtpSniffAscii(d.filePath("none")).ascii);
  // A file that cannot be read tells why.
  const KavoFtpSniff dir = KavoFtpSniffAscii(d.path());
  EXPECT_FALSE(dir.error.isEmpty());
}

TEST(FtpRules, ServerNamesStayInsideThePcFolder) {
  QTemporaryDir d;
  const QString base = d.path();
  const struct {
    const char* name;
    bool sub;
    const char* want;  // relative to base, "" refused
  } cases[] = {
      {"ok.txt", false, "ok.txt"},  {"../../x", false, ""},      {"/etc/passwd", false, ""},
      {"..", false, ""},            {".", false, ""},            {"a\\b", false, ""},
      {"a\x01", false, ""},         {"sub/x.txt", false, ""},    {"sub/x.txt", true, "sub/x.txt"},
      {"sub/../x", true, "x"},      {"sub/../../x", true, ""},   {"/tmp/x", true, ""},
      {"sub/", true, ""},
  };
  for (const auto& c : cases) {
    const QString got = KavoFtpJoinInside(base, QString::fromUtf8(c.name), c.sub);
    // An empty want expects an empty result. With sub allowed, "sub/../x" resolves to x inside
    // base, while "sub/../../x" climbs out and is refused.
    EXPECT_EQ(got, *c.want ? base + "/" + c.want : QString()) << c.name;
  }
  EXPECT_TRUE(KavoFtpJoinInside(base + "/", "f", false) == base + "/f");
  // The zero is added as a QChar because a C string literal would end there.
  EXPECT_FALSE(KavoFtpRemoteNameSafe(QString("a") + QChar(0) + "b"));
  EXPECT_TRUE(KavoFtpRemoteNameSafe("EDITF.txt"));
}

TEST(FtpRules, StampSeesAnEditWithinTheSameSecond) {
  QTemporaryDir d;
  const QString p = d.filePath("edit.txt");
  Write(p, "abc\n");
  timespec t[2] = {{1700000000, 100}, {1700000000, 100}};
  ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(p).constData(), t, 0), 0);
  const KavoFileStamp before = KavoFtpStamp(p);
  Write(p, "xyz\n");  // same size
  // Both versions are 4 bytes with the same whole second; only 100 against 900 nanoseconds tells
  // them apart.
  t[0].tv_nsec = t[1].tv_nsec = 900;
  ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(p).constData(), t, 0), 0);
  EXPECT_TRUE(before.ok);
  EXPECT_FALSE(KavoFtpStamp(p) == before);
  EXPECT_FALSE(KavoFtpStamp(d.filePath("gone")).ok);
}

}  // namespace
