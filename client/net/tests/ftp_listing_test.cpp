// The FTP component's listing side and its pure parts: the line, word and
// owner cutters, the Guardian and OSS parsers on the service's own lines
// and on hand-written edge cases, the ASCII line-size conversion, the
// transfer report, the password mask and the argument check.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "client/net/kavo_ftpclient.h"
#include "client/net/tests/qt_env.h"
#include "platform/ftp/ftp.h"

namespace {

// Feeds fixed text to the FTP client's parsers and converters and checks the results without
// opening a connection. The cutters return the front of a string and leave the rest in their
// argument, so text is consumed by calling them in turn. The listing tests pass a whole listing to
// a parser, then load its entries one at a time into the client's current entry and compare that
// field by field. The line-size conversion keeps a counter in the client between calls, so it has
// to be reset before an independent run.
TEST(FtpCutters, LinesWordsAndOwners) {
  struct Case {
    const char* text;
    const char* line;
    const char* rest;
  } lines[] = {
      {"ABC\r\nDEF\r\n", "ABC\r", "DEF\r\n"},
      {"  \r\nX\r\n", "X\r", ""},
      {"LAST", "LAST", ""},
      {"", "", ""},
      {"Z", "", "Z"},  // one character left: the text stays
      {"AB\nC", "AB", "C"},
  };
  // The cut is at the line feed, so a carriage return before it stays on the returned line. Blanks
  // and line breaks in front are skipped: "  \r\nX\r\n" yields "X\r" with nothing left over.
  for (const auto& c : lines) {
    QString t = c.text;
    EXPECT_EQ(getLinefromString(t), c.line) << c.text;
    EXPECT_EQ(t, c.rest) << c.text;
  }
  // Leading blanks are dropped, but the blank that ended the word stays at the front of the rest.
  // The next cut skips it in turn.
  QString w = "  word rest of it";
  EXPECT_EQ(getWordfromString(w), "word");
  EXPECT_EQ(w, " rest of it");
  w = "single";
  EXPECT_EQ(getWordfromString(w), "single");
  EXPECT_EQ(w, "");
  // The blank after a comma belongs to the owner, so "255, 8" is one owner and not two words. Text
  // without a comma is taken whole, which leaves nothing for a security after it.
  struct Owner {
    const char* text;
    const char* owner;
    const char* rest;
  } owners[] = {
      {"255, 8 \"NUNU\"", "255, 8", " \"NUNU\""},
      {" 100,2 \"AAAA\"", "100,2", " \"AAAA\""},
      {"SUPER.SUPER \"NUNU\"", "SUPER.SUPER \"NUNU\"", ""},
  };
  for (const auto& c : owners) {
    QString t = c.text;
    EXPECT_EQ(getUserfromString(t), c.owner) << c.text;
    EXPECT_EQ(t, c.rest) << c.text;
  }
  // One trailing slash is removed, except where it is the whole path: "/usr/" becomes "/usr",
  // while "/" stays "/".
  EXPECT_EQ(ExtractDir(""), "");
  EXPECT_EQ(ExtractDir("/"), "/");
  EXPECT_EQ(ExtractDir("\\"), "\\");
  EXPECT_EQ(ExtractDir("/usr/"), "/usr");
  EXPECT_EQ(ExtractDir("$DATA.KAVO"), "$DATA.KAVO");
}

// In each case high is the index of the last entry, one less than the number of entries, so a
// listing with no entries has -1. The strings of an entry must keep the order in which the test
// collects the fields of CurrentNSK.
struct NskCase {
  const char* what;
  QString text;
  int high;
  std::vector<std::vector<QString>> entries;  // name, code, eof, date, time, owner, security
};

TEST(FtpListings, GuardianListingsParseIntoEntries) {
  EnsureCoreApp();
  // The last argument packs four security letters, three bits each, with the first letter in the
  // highest bits. Here 4, 6, 4, 6 reads back as "NUNU", and 0 as "AAAA".
  const QString service = QString(FTP_GLIST_HEADING) + "\r\n" +
                          QString::fromStdString(FTP_GLIST_LINE("ABC", 101, 6, 1700000000, 100, 2, 0)) + "\r\n" +
                          QString::fromStdString(FTP_GLIST_LINE("BIN1", 100, 70000, 1700000000, 255, 255,
                                                                (4 << 9) | (6 << 6) | (4 << 3) | 6)) +
                          "\r\n";
  // The expected date and time come from the same formatter with the same timestamp, so the test
  // does not depend on how it prints them. They are words 3 and 4 counted from zero, after name,
  // code and eof; skipping empty parts keeps padding from shifting these positions.
  const QString date = QString::fromStdString(FTP_GLIST_LINE("X", 0, 0, 1700000000, 0, 0, 0)).split(' ', Qt::SkipEmptyParts)[3];
  const QString time = QString::fromStdString(FTP_GLIST_LINE("X", 0, 0, 1700000000, 0, 0, 0)).split(' ', Qt::SkipEmptyParts)[4];
  // The first line is dropped as a heading whatever it says, even a bare "H". One final line break
  // adds no entry, but an empty line after it adds a blank one, and a single leftover character
  // becomes an entry with only a name.
  const std::vector<NskCase> cases = {
      {"the service's own listing", service, 1,
       {{"ABC", "101", "6", date, time, "100,2", "AAAA"}, {"BIN1", "100", "70000", date, time, "255,255", "NUNU"}}},
      {"an owner with a blank after its comma", "H\r\nF1 101 12 1Jan24 10:00 255, 8 \"NUNU\"\r\n", 0,
       {{"F1", "101", "12", "1Jan24", "10:00", "255, 8", "NUNU"}}},
      {"only the heading", "File Code EOF\r\n", -1, {}},
      {"ending in an empty line", "H\r\nF1 1 2 d t 1,1 \"OOOO\"\r\n\r\n", 1,
       {{"F1", "1", "2", "d", "t", "1,1", "OOOO"}, {"", "", "", "", "", "", ""}}},
      {"one character after the last line break", "H\r\nF1 1 2 d t 1,1 \"OOOO\"\r\nZ", 1,
       {{"F1", "1", "2", "d", "t", "1,1", "OOOO"}, {"Z", "", "", "", "", "", ""}}},
      {"a security without quotes", "H\r\nF2 0 0 d t 3,4 NONE\r\n", 0, {{"F2", "0", "0", "d", "t", "3,4", "NONE"}}},
  };
  for (const NskCase& c : cases) {
    TKavoFTPClient ftp;
    ftp.PutIntoListFilesNSK(c.text);
    EXPECT_EQ(ftp.ListFilesNSKHigh, c.high) << c.what;
    ASSERT_EQ(ftp.ListFilesNSK.size(), c.entries.size()) << c.what;
    for (size_t i = 0; i < c.entries.size(); ++i) {
      // Loading fills CurrentNSK, so the fields have to be read after this call and before the
      // next one.
      ASSERT_TRUE(ftp.LoadNSKFileName(int(i))) << c.what;
      const NSK_Dir_def& e = ftp.CurrentNSK;
      EXPECT_EQ((std::vector<QString>{e.FileName, e.FileCode, e.Eof, e.ModDate, e.ModTime, e.Owner, e.Security}),
                c.entries[i])
          << c.what << " entry " << i;
    }
    // The first index past the end and a negative one are both refused. For the listing with only
    // a heading, this means that index 0 fails too.
    EXPECT_FALSE(ftp.LoadNSKFileName(int(c.entries.size()))) << c.what;
    EXPECT_FALSE(ftp.LoadNSKFileName(-1)) << c.what;
  }
}

TEST(FtpListings, OssListingsParseIntoEntries) {
  EnsureCoreApp();
  // The directory's time lies 100 seconds before the last argument, the file's more than twenty
  // years before it. That difference decides whether a line shows a time of day or a year.
  const QString service = "total 8\r\n" +
                          QString::fromStdString(FTP_OSS_LINE("src", S_IFDIR | 0755, 2, 0, 0, 4096, 1700000000,
                                                              1700000100)) +
                          "\r\n" +
                          QString::fromStdString(FTP_OSS_LINE("old.txt", S_IFREG | 0644, 1, 0, 0, 12, 1000000000,
                                                              1700000100)) +
                          "\r\n";
  // A line with a year keeps it in the date, "Dec 14 2003", and leaves the time empty; a line with
  // a time splits into "Dec 14" and "10:05".
  struct Case {
    const char* what;
    QString text;
    int high;
    std::vector<std::vector<QString>> entries;  // name, size, date, time, owner, group, attributes
    int errors;
  } cases[] = {
      {"a time and a year", "x\r\ndrwxr-xr-x 2 user grp 512 Dec 14 10:05 src\r\n-rw-r--r-- 1 user grp 9 Dec 14 2003 f\r\n",
       1,
       {{"src", "512", "Dec 14", "10:05", "user", "grp", "drwxr-xr-x"},
        {"f", "9", "Dec 14 2003", "", "user", "grp", "-rw-r--r--"}},
       0},
      {"total and not-found lines are skipped", "x\r\ntotal 4\r\nls: abc not found\r\n-r 1 u g 1 Jan 1 00:00 a\r\n", 0,
       {{"a", "1", "Jan 1", "00:00", "u", "g", "-r"}}, 2},
  };
  for (const auto& c : cases) {
    TKavoFTPClient ftp;
    int errors = 0;
    // Connected before the parse, because the skipped lines are reported while it runs. The
    // "total" line and the "not found" line count one each; the dropped first line counts nothing.
    QObject::connect(&ftp, &TKavoFTPClient::OnInformation, [&](QObject*, const QString& l) {
      if (l.startsWith("~>Error OSS File List: ")) ++errors;
    });
    ftp.PutIntoListFilesOSS(c.text);
    EXPECT_EQ(ftp.ListFilesOSSHigh, c.high) << c.what;
    EXPECT_EQ(errors, c.errors) << c.what;
    ASSERT_EQ(ftp.ListFilesOSS.size(), c.entries.size()) << c.what;
    for (size_t i = 0; i < c.entries.size(); ++i) {
      ASSERT_TRUE(ftp.LoadOSSFileName(int(i)));
      const OSS_Dir_def& e = ftp.CurrentOSS;
      EXPECT_EQ((std::vector<QString>{e.FileName, e.Size, e.ModDate, e.ModTime, e.Owner, e.Group, e.Attributes}),
                c.entries[i])
          << c.what << " entry " << i;
    }
  }
  // The service's own lines: a recent directory with its time, an old file with its year.
  TKavoFTPClient ftp;
  ftp.PutIntoListFilesOSS(service);
  ASSERT_EQ(ftp.ListFilesOSS.size(), 2u);
  EXPECT_EQ(ftp.ListFilesOSS[0].FileName, "src");
  EXPECT_EQ(ftp.ListFilesOSS[0].Attributes, "drwxr-xr-x");
  EXPECT_EQ(ftp.ListFilesOSS[0].Size, "4096");
  EXPECT_TRUE(ftp.ListFilesOSS[0].ModTime.contains(':'));
  EXPECT_EQ(ftp.ListFilesOSS[1].FileName, "old.txt");
  EXPECT_EQ(ftp.ListFilesOSS[1].Size, "12");
  // 1000000000 seconds is 9 September 2001 in UTC, far enough from either end of the year that no
  // time zone changes it.
  EXPECT_TRUE(ftp.ListFilesOSS[1].ModDate.endsWith(" 2001")) << ftp.ListFilesOSS[1].ModDate.toStdString();
  EXPECT_EQ(ftp.ListFilesOSS[1].ModTime, "");
  // A clear empties the list, the current entry and the text.
  ftp.ListText = "x";
  // Loaded first so that the clear has a filled current entry to empty.
  ftp.LoadOSSFileName(0);
  ftp.ClearListFilesOSS();
  EXPECT_TRUE(ftp.ListFilesOSS.empty());
  // After a clear the high index is 0, not the -1 of a parse without entries, so it does not show
  // by itself that an entry exists.
  EXPECT_EQ(ftp.ListFilesOSSHigh, 0);
  EXPECT_EQ(ftp.CurrentOSS.FileName, "");
  EXPECT_EQ(ftp.ListText, "");
  EXPECT_FALSE(ftp.LoadOSSFileName(0));
}

TEST(FtpTransfers, AsciiLineSizeBreaksLongLines) {
  EnsureCoreApp();
  TKavoFTPClient ftp;
  ftp.DataType = TTxTypes::ASCII;
  const QByteArray line(600, 'x');
  // 600 characters become 238 + 239 + 123. The first piece is one shorter than the next full one,
  // and each break adds "&" and a line end.
  const QByteArray out = ftp.S_ASCII_LineSize(line + "\r\n");
  EXPECT_EQ(out, QByteArray(238, 'x') + "&\r\n" + QByteArray(239, 'x') + "&\r\n" + QByteArray(123, 'x') + "\r\n");
  // The counter runs on across blocks of one transfer.
  ftp.ResetLineSize();
  // The first 200 characters pass unchanged. The next block is broken after 38, because 200 + 38
  // reaches the 238 of a first piece.
  const QByteArray a = ftp.S_ASCII_LineSize(QByteArray(200, 'y'));
  const QByteArray b = ftp.S_ASCII_LineSize(QByteArray(100, 'y'));
  EXPECT_EQ(a, QByteArray(200, 'y'));
  EXPECT_EQ(b, QByteArray(38, 'y') + "&\r\n" + QByteArray(62, 'y'));
  // Binary and Auto are sent unchanged.
  for (TTxTypes t : {TTxTypes::Binary, TTxTypes::Auto}) {
    ftp.DataType = t;
    ftp.ResetLineSize();
    EXPECT_EQ(ftp.S_ASCII_LineSize(line), line);
  }
}

TEST(FtpTransfers, ReportLinesAndTheirSpeeds) {
  const QString dot = QString(QChar(0xB7)) + ")";
  // The arguments are bytes and milliseconds: 5000 bytes in 2000 ms are 2500 a second, shown as
  // 2.5 KBytes with 1000 bytes to the KByte. The smaller rates below stay in bytes.
  EXPECT_EQ(TKavoFTPClient::TransferReport("F", 5000, 2000),
            (QStringList{">File 'F' transmitted OK.", dot + "Time needed = 2 secs.", dot + "Speed = 2.5 KBytes/sec"}));
  EXPECT_EQ(TKavoFTPClient::TransferReport("F", 500, 1000)[2], dot + "Speed = 500 Bytes/sec");
  EXPECT_EQ(TKavoFTPClient::TransferReport("F", 1, 3)[2], dot + "Speed = 333.333 Bytes/sec");
  // Zero seconds: said so, no division.
  const QStringList zero = TKavoFTPClient::TransferReport("F", 100, 0);
  EXPECT_EQ(zero[1], dot + "Time needed = 0 secs.");
  EXPECT_TRUE(zero[2].startsWith(dot + "Speed = not measured")) << zero[2].toStdString();
}

TEST(FtpArguments, PasswordMaskAndLineBreaks) {
  // The mask tells nothing of the password, not even its length.
  for (const QString& pw : {QString(""), QString("a"), QString("abcd"), QString("a-much-longer-password-of-39-characters")})
    EXPECT_EQ(PasswordToAstericks(pw), ">PASS ********") << pw.size();
  EXPECT_TRUE(KavoFTPArgumentSafe("$DATA.KAVO.FILE,101"));
  // A line break would end the command on the control connection, and the rest, such as "DELE B",
  // would be read as a command of its own. The NUL is added as a QChar because a C string literal
  // would end at it.
  for (const QString& bad : {QString("A\r\nDELE B"), QString("A\nB"), QString("A") + QChar(0) + "B"})
    EXPECT_FALSE(KavoFTPArgumentSafe(bad));
}

}  // namespace
