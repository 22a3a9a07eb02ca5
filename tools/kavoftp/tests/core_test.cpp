// The installer's rules without widgets: list lines, name checks, the
// generation and kept-copy names, the texts of the log.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "tools/kavoftp/kavoftp_core.h"

using namespace kavoftp;

namespace {

// Lets the checks compare by content with plain literals and print readable text when they fail.
std::string S(const QString& s) { return s.toStdString(); }

// The first four commas separate fields and later ones are plain text: "a,b,c,d,e,f , g" gives a,
// b, c, d and "e,f , g". Blanks around a field go, and fields that are not there stay empty.
TEST(KavoFtpCore, ListLinesAreCutAtTheFirstFourCommas) {
  struct Case {
    const char* line;
    bool kept;
    const char *pc, *tandem, *type, *code, *config;
  } cases[] = {
      {"  JQKAVO , JQKAVO , B , 100 , YES  ", true, "JQKAVO", "JQKAVO", "B", "100", "YES"},
      // Three commas: the file code is the rest, the config field empty.
      {"CONF,KAVOCONF,A,101", true, "CONF", "KAVOCONF", "A", "101", ""},
      // The fifth field is the whole rest, commas and all.
      {"a,b,c,d,e,f , g", true, "a", "b", "c", "d", "e,f , g"},
      {"one,two", true, "one", "two", "", "", ""},
      {"lonely", true, "lonely", "", "", "", ""},
      {",,,,", true, "", "", "", "", ""},
      {"== a heading, with commas", false, "", "", "", "", ""},
      {"   ==indented heading", false, "", "", "", "", ""},
      {"   ", false, "", "", "", "", ""},
      {"", false, "", "", "", "", ""},
  };
  for (const Case& c : cases) {
    ListLine l;
    ASSERT_EQ(CutListLine(c.line, &l), c.kept) << c.line;
    // For a line that is not kept only the verdict counts; the fields of l are not looked at.
    if (!c.kept) continue;
    EXPECT_EQ(S(l.PcName), c.pc) << c.line;
    EXPECT_EQ(S(l.TandemName), c.tandem) << c.line;
    EXPECT_EQ(S(l.Type), c.type) << c.line;
    EXPECT_EQ(S(l.FileCode), c.code) << c.line;
    EXPECT_EQ(S(l.Config), c.config) << c.line;
  }
}

// The file mixes CRLF and LF endings and holds a heading and an empty line, so four lines must
// come back as two entries.
TEST(KavoFtpCore, AListFileIsReadInOrderAndAMissingOneSaysSo) {
  QTemporaryDir dir;
  QFile f(dir.filePath("TanFiles"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("== programs\r\nJQKAVO,JQKAVO,B,100\r\n\r\nNSKCOM,NSKCOM,B,100\n");
  // Closing writes out the buffered text before ReadListFile opens the same path.
  f.close();
  bool found = false;
  QVector<ListLine> lines = ReadListFile(dir.filePath("TanFiles"), &found);
  EXPECT_TRUE(found);
  // An ASSERT, because the indexing below needs both entries.
  ASSERT_EQ(lines.size(), 2);
  EXPECT_EQ(S(lines[0].PcName), "JQKAVO");
  EXPECT_EQ(S(lines[1].FileCode), "100");
  // found is still true from the first call, so the check below holds only if ReadListFile itself
  // sets it to false.
  lines = ReadListFile(dir.filePath("PCFiles"), &found);
  EXPECT_FALSE(found);
  EXPECT_TRUE(lines.isEmpty());
}

// Each refused row breaks one rule, so the fragment in problem tells which check spoke. A Guardian
// name of eight characters passes and one of ten does not; an empty file code passes, while 70000
// is refused. ZZKFTTMP is refused because the transfer uses that name for its temporary file.
TEST(KavoFtpCore, NamesFromTheListsAndTypedLocationsAreChecked) {
  struct Case {
    const char *pc, *tandem, *code;
    const char* problem;  // a part of the reason; "" when fine
  } cases[] = {
      {"JQKAVO", "JQKAVO", "100", ""},
      {"kavo.conf", "KAVOCONF", "101", ""},
      {"x", "A1234567", "", ""},
      {"../etc/passwd", "PASSWD", "0", "path separator"},
      {"..", "UP", "0", "\"..\""},
      {"a..b", "UP", "0", "\"..\""},
      {"sub\\file", "F", "0", "path separator"},
      {"bell\x07", "F", "0", "control character"},
      {"ok", "A123456789", "0", "Guardian"},
      {"ok", "1ABC", "0", "Guardian"},
      {"ok", "AB.C", "0", "Guardian"},
      {"ok", "", "0", "Guardian"},
      {"ok", "ZZKFTTMP", "0", "temporary"},
      {"ok", "GOOD", "10a", "file code"},
      {"ok", "GOOD", "70000", "file code"},
      {"ok", "GOOD", "100,1,1,1", "file code"},
  };
  for (const Case& c : cases) {
    // The type stays "B" and the config field empty, so only the names and the file code decide
    // the result.
    const QString why = ListLineProblem({c.pc, c.tandem, "B", c.code, ""});
    // A refusal must open with "Refused: " and contain the fragment; the rest of its wording is
    // free to change.
    if (*c.problem == 0) EXPECT_TRUE(why.isEmpty()) << c.pc << " " << c.tandem << ": " << S(why);
    else EXPECT_TRUE(why.startsWith("Refused: ") && why.contains(c.problem)) << c.pc << " " << c.tandem << ": " << S(why);
  }
  // The last one sits at the upper limits: six characters after the $ and eight in the subvolume.
  for (const char* good : {"$DATA.KAVO", "$data.kavo", "$SYSTEM.SYSTEM", "$D12345.S1234567"})
    EXPECT_TRUE(IsGuardianSubvolume(good)) << good;
  // Here the volume has seven characters after the $, one too many. The entry with the line break
  // matters because FTP ends a command at CRLF, so the text after it would go out as a command of
  // its own.
  for (const char* bad : {"DATA.KAVO", "$DATA", "$DATA.", "$.KAVO", "$DATA.KAVO.FILE", "$DATA.A/../..", "$DATA.KA VO",
                          "$D123456.S", "$DATA.S123456789", "$1DATA.KAVO", "$DATA.KAVO\r\nDELE X"})
    EXPECT_FALSE(IsGuardianSubvolume(bad)) << bad;
}

// Checks that the derived names stay within Guardian's eight characters, which is why long names
// lose their last letter before the digit is added.
TEST(KavoFtpCore, GenerationAndKeptNamesForShortAndEightCharacterNames) {
  TandemNames n = NamesOf("$DATA.KAVO", "JQKAVO");
  EXPECT_EQ(S(n.Current), "$DATA.KAVO.JQKAVO");
  EXPECT_EQ(S(n.Gen1), "$DATA.KAVO.JQKAVO1");
  EXPECT_EQ(S(n.Gen2), "$DATA.KAVO.JQKAVO2");
  EXPECT_EQ(S(n.KeptName), "JQKAVO0");
  EXPECT_EQ(S(n.Kept), "$DATA.KAVO.JQKAVO0");
  // The temporary name does not depend on the file's name; it is the one that the list check
  // refuses.
  EXPECT_EQ(S(n.Temp), "$DATA.KAVO.ZZKFTTMP");
  // Seven characters still take the plain rule.
  n = NamesOf("$DATA.KAVO", "ABCDEFG");
  // Seven characters and the digit make exactly eight, so nothing is cut yet.
  EXPECT_EQ(S(n.Gen2), "$DATA.KAVO.ABCDEFG2");
  EXPECT_EQ(S(n.KeptName), "ABCDEFG0");
  // Eight: the first seven and the digit.
  n = NamesOf("$DATA.KAVO", "KAVOCONF");
  // The current file keeps its full name; only the derived ones are shortened, KAVOCONF to
  // KAVOCON1, KAVOCON2 and KAVOCON0.
  EXPECT_EQ(S(n.Current), "$DATA.KAVO.KAVOCONF");
  EXPECT_EQ(S(n.Gen1), "$DATA.KAVO.KAVOCON1");
  EXPECT_EQ(S(n.Gen2), "$DATA.KAVO.KAVOCON2");
  EXPECT_EQ(S(n.KeptName), "KAVOCON0");
  EXPECT_EQ(S(n.Kept), "$DATA.KAVO.KAVOCON0");
}

TEST(KavoFtpCore, TheTextsOfTheCaptionTheMissingListAndTheSummary) {
  EXPECT_EQ(S(Caption()), " FTP KAVO Files to Tandem (version 1.53)");
  const QStringList m = MissingListBlock("PCFiles");
  ASSERT_EQ(m.size(), 7);
  EXPECT_EQ(S(m[0]), "");
  EXPECT_EQ(S(m[2]), "***** Error - unable to locate file: PCFiles *****");
  EXPECT_EQ(S(m[5]), "*****       PCFiles and TanFiles             *****");

  // The arguments are total, completed, skipped, failed and missing; here 3 + 1 + 0 + 1 gives the
  // total of 5.
  QStringList s = SummaryLines(5, 3, 1, 0, 1);
  ASSERT_EQ(s.size(), 10);
  EXPECT_EQ(S(s[1]), "***** Completed *****");
  EXPECT_EQ(S(s[2]), "* Total Files     : 5");
  EXPECT_EQ(S(s[4]), "*   Put Completed : 3");
  EXPECT_EQ(S(s[5]), "*   Skipped File  : 1");
  EXPECT_EQ(S(s[7]), "*   Put Failed    : 0");
  EXPECT_EQ(S(s[8]), "*   Missing File  : 1");
  // With two failures the same line also carries the advice to press the button again; with none,
  // as above, it ends after the number.
  s = SummaryLines(5, 3, 0, 2, 0);
  EXPECT_EQ(S(s[7]), "*   Put Failed    : 2 * to Retry Failed PUTs - Press \"Put Files on Tandem\" button again");

  // Only the opening, one rename step and the mention of the temporary name are pinned, so the
  // other steps can be reworded without breaking this test.
  const QString hint = PutHint();
  EXPECT_TRUE(hint.startsWith("Send the selected files to the Tandem\nNote the move sequence is:\n"));
  EXPECT_TRUE(hint.contains("\n    Rename <name>1 to <name>2 \n"));
  EXPECT_TRUE(hint.contains("temporary name"));
}

}  // namespace
