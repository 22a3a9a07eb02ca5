// The profile file: reads without regard to case, writes that keep comments,
// order and line ends, erasures, new files, booleans and hex values.
#include "client/platform/kavo_ini.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Runs TKavoIni on real files: a test writes known bytes, changes them through the class and
// compares the whole file byte for byte. IniTest gives each test a fresh folder and a path whose
// file does not exist until something writes it. ReadAll and WriteAll open without text
// translation, so the line ends compared are the ones on disk. Where two TKavoIni objects share a
// path, they play two programs using one file.
QByteArray ReadAll(const QString& p) {
  QFile f(p);
  f.open(QIODevice::ReadOnly);
  return f.readAll();
}

void WriteAll(const QString& p, const QByteArray& d) {
  QFile f(p);
  f.open(QIODevice::WriteOnly | QIODevice::Truncate);
  f.write(d);
}

class IniTest : public ::testing::Test {
 protected:
  // dir must stay declared before path, whose initializer calls it; members are built in the order
  // of declaration. The folder is removed with the fixture.
  QTemporaryDir dir;
  QString path = dir.filePath("KAVO.ini");
};

// Mixes blanks around '=', blanks inside key names, a comment between keys and a quoted value.
// After C++ escaping, the last value holds two backslashes before PROD.
const QByteArray kSample =
    "; KAVO settings\r\n"
    "[User Settings]\r\n"
    "Refresh Rate = 5\r\n"
    "; seconds\r\n"
    "Connection Timeout=30\r\n"
    "\r\n"
    "[Collector_1]\r\n"
    "Addr=10.0.0.1\r\n"
    "Name=\"  \\\\PROD  \"\r\n";

TEST_F(IniTest, ReadsWithoutRegardToCaseAndKeepsBlanksInKeys) {
  WriteAll(path, kSample);
  TKavoIni ini(path);
  EXPECT_EQ(ini.ReadString("user settings", "REFRESH RATE"), "5");
  EXPECT_EQ(ini.ReadInteger("User Settings", "Connection Timeout", 0), 30);
  // Blanks inside a key name count, so this is a different key from "Refresh Rate" and the default
  // comes back.
  EXPECT_EQ(ini.ReadString("User Settings", "RefreshRate", "none"), "none");
  EXPECT_EQ(ini.ReadString("Collector_1", "Name"), "  \\\\PROD  ");  // quotes removed, inner blanks kept
  EXPECT_EQ(ini.ReadInteger("Collector_1", "Addr", -7), -7);         // not a number
  EXPECT_EQ(ini.Sections(), (QStringList{"User Settings", "Collector_1"}));
  EXPECT_EQ(ini.Keys("USER SETTINGS"), (QStringList{"Refresh Rate", "Connection Timeout"}));
  EXPECT_TRUE(ini.KeyExists("collector_1", "addr"));
  EXPECT_FALSE(ini.SectionExists("General"));
}

TEST_F(IniTest, WritesKeepCommentsOrderAndLineEnds) {
  WriteAll(path, kSample);
  TKavoIni ini(path);
  // Only the line of the changed key is written anew, so it loses the blanks around '=': "Refresh
  // Rate = 5" becomes "Refresh Rate=10".
  ASSERT_TRUE(ini.WriteInteger("USER SETTINGS", "refresh rate", 10));      // existing key, file spelling kept
  // The new key goes before the blank line that separates the sections, not after it.
  ASSERT_TRUE(ini.WriteString("User Settings", "Collector Count", "2"));  // new key after the last one
  // A new section gets a blank line in front and takes over the file's \r\n.
  ASSERT_TRUE(ini.WriteString("Collector_2", "Port", "2000"));            // new section at the end
  EXPECT_EQ(ReadAll(path),
            "; KAVO settings\r\n"
            "[User Settings]\r\n"
            "Refresh Rate=10\r\n"
            "; seconds\r\n"
            "Connection Timeout=30\r\n"
            "Collector Count=2\r\n"
            "\r\n"
            "[Collector_1]\r\n"
            "Addr=10.0.0.1\r\n"
            "Name=\"  \\\\PROD  \"\r\n"
            "\r\n"
            "[Collector_2]\r\n"
            "Port=2000\r\n");
  // No [General], no escaped blanks.
  EXPECT_FALSE(ReadAll(path).contains("General"));
}

TEST_F(IniTest, EraseKeyAndSection) {
  WriteAll(path, kSample);
  TKavoIni ini(path);
  ASSERT_TRUE(ini.EraseKey("user settings", "CONNECTION TIMEOUT"));
  // The blank line above the header stays in the file, which is why the expected text ends in two
  // line ends.
  ASSERT_TRUE(ini.EraseSection("COLLECTOR_1"));
  ASSERT_TRUE(ini.EraseKey("Nowhere", "x"));  // nothing to do is not an error
  EXPECT_EQ(ReadAll(path), "; KAVO settings\r\n[User Settings]\r\nRefresh Rate = 5\r\n; seconds\r\n\r\n");
}

TEST_F(IniTest, NewFileAndBoolAndHex) {
  TKavoIni ini(path);
  EXPECT_EQ(ini.ReadInteger("A", "B", 3), 3);
  ASSERT_TRUE(ini.WriteBool("Debug", "No Connection Timer", true));
  ASSERT_TRUE(ini.WriteString("Debug", "Mask", "0x1F"));
  // With no earlier line ends to follow, a new file gets plain \n.
  EXPECT_EQ(ReadAll(path), "[Debug]\nNo Connection Timer=1\nMask=0x1F\n");
  EXPECT_TRUE(ini.ReadBool("debug", "no connection timer", false));
  // The 0x prefix is understood on reading: 0x1F is 1 * 16 + 15 = 31.
  EXPECT_EQ(ini.ReadInteger("Debug", "Mask", 0), 31);
  // An '=' in a key would move the point where the line splits into key and value, and a line
  // break in a value would start a new line of the file.
  EXPECT_FALSE(ini.WriteString("Debug", "bad=key", "1"));
  EXPECT_FALSE(ini.WriteString("Debug", "Key", "two\nlines"));
}

TEST_F(IniTest, SeesChangesOfAnotherProgramBeforeWriting) {
  WriteAll(path, "[S]\nA=1\n");
  TKavoIni one(path);
  TKavoIni two(path);
  ASSERT_TRUE(two.WriteString("S", "B", "2"));
  ASSERT_TRUE(one.WriteString("S", "C", "3"));  // must not drop B
  EXPECT_EQ(ReadAll(path), "[S]\nA=1\nB=2\nC=3\n");
  // B was never written through this object, so its value must have come from the file.
  EXPECT_EQ(one.ReadString("s", "b"), "2");
}

TEST_F(IniTest, WriteThatCannotReachTheFileFails) {
  TKavoIni ini(dir.filePath("missing/KAVO.ini"));
  EXPECT_FALSE(ini.WriteString("S", "A", "2"));
  // A value whose write failed must not live on in memory either.
  EXPECT_EQ(ini.ReadString("S", "A", "none"), "none");
  EXPECT_FALSE(QDir(dir.filePath("missing")).exists());
}

TEST_F(IniTest, BatchLandsAsOneReplace) {
  WriteAll(path, "[User Settings]\nCollector Count=2\n\n[Collector_1]\nAddr=a\n\n[Collector_2]\nAddr=b\n");
  TKavoIni ini(path);
  TKavoIni other(path);
  {
    // Inside a batch, writes change the copy in memory, and the outermost Commit puts them in the
    // file together. The steps remove the first of two collectors: the second one's address moves
    // into Collector_1, Collector_2 goes and the count drops from 2 to 1.
    TKavoIni::Batch outer(ini);
    ASSERT_TRUE(ini.EraseSection("Collector_1"));
    {
      TKavoIni::Batch inner(ini);
      ASSERT_TRUE(ini.WriteString("Collector_1", "Addr", "b"));
      EXPECT_TRUE(inner.Commit());  // an inner scope writes nothing yet
    }
    ASSERT_TRUE(ini.EraseSection("Collector_2"));
    ASSERT_TRUE(ini.WriteInteger("User Settings", "Collector Count", 1));
    // Inside the scope the copy in memory answers; the file is untouched.
    EXPECT_EQ(ini.ReadString("Collector_1", "Addr"), "b");
    // The second object reads the file, so it must see the old state until the outer Commit.
    EXPECT_EQ(other.ReadString("Collector_2", "Addr"), "b");
    EXPECT_EQ(other.ReadInteger("User Settings", "Collector Count", 0), 2);
    EXPECT_TRUE(outer.Commit());
  }
  EXPECT_EQ(ReadAll(path), "[User Settings]\nCollector Count=1\n\n[Collector_1]\nAddr=b\n");
  EXPECT_FALSE(other.SectionExists("Collector_2"));
}

TEST_F(IniTest, FailedBatchLeavesTheFileAndReadsItAgain) {
  TKavoIni ini(dir.filePath("missing/KAVO.ini"));
  TKavoIni::Batch b(ini);
  // Writes in a batch succeed even though the folder is missing; the failure first shows at
  // Commit.
  ASSERT_TRUE(ini.WriteString("S", "A", "1"));
  ASSERT_TRUE(ini.WriteString("S", "B", "2"));
  EXPECT_FALSE(b.Commit());
  // After a failed Commit the pending values are dropped, so the default comes back.
  EXPECT_EQ(ini.ReadString("S", "A", "none"), "none");
}

TEST_F(IniTest, SectionNamesThatWouldBreakTheFileAreRefused) {
  TKavoIni ini(path);
  ASSERT_TRUE(ini.WriteString("Filter-ok", "I", "1"));
  // A ']' would end the header early, a line break would split it, and a name of blanks names
  // nothing.
  for (const char* bad : {"Filter-a]b", "Filter-a\nb", "Filter-a\rb", "  "})
    EXPECT_FALSE(ini.WriteString(bad, "I", "1")) << bad;
  EXPECT_FALSE(ini.WriteString("S", "[Key", "1"));
  EXPECT_FALSE(ini.WriteString("S", "Key", "a\rb"));
  // The refused writes to "S" must not leave an empty section behind.
  EXPECT_EQ(ini.Sections(), QStringList{"Filter-ok"});
}

}  // namespace
