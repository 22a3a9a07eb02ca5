// The history export writers: headers, rows of the five kinds (rated and
// raw), HTML escaping, the file record's temporary file, the record filters
// and end test, the requests, the scripts' sections, dates and file names,
// and the tree file.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include "client/net/kavo_hist_export.h"
#include "client/net/kavo_msgctrl.h"
#include "client/platform/kavo_ini.h"

namespace {

// Tests the history export on blocks built by hand, with fixed expected texts, from headers and
// rows through the output file to filters, requests, stored scripts and the tree file. Block, Put
// and CpuBlock lay out the input bytes, and Cells splits a tabbed row so that an index is a column
// number. The column tables and G_Export_File are global, and some tests clear Export flags or
// change the default locale. SetUp therefore initializes the tables and the locale before each
// test, and TearDown abandons an export file that a failed test left open.
class HistExport : public ::testing::Test {
 protected:
  void SetUp() override {
    QLocale::setDefault(QLocale::c());
    UT_Init_G_Items_HE();
  }
  void TearDown() override {
    G_Export_File.Abandon();
    QLocale::setDefault(QLocale::system());
  }
};

// A blank block with its length as six digits in front, so 696 gives "000696", and '0' at offset
// 44, which the end test does not take as an end.
QByteArray Block(int length) {
  QByteArray b(length, ' ');
  b.replace(0, 6, QByteArray::number(length).rightJustified(6, '0'));
  b[44] = '0';
  return b;
}
// Overwrites as many bytes as the text has, so the block's length and the offsets behind it stay
// the same. The text has to end inside the block.
void Put(QByteArray& b, int at, const QByteArray& t) { b.replace(at, t.size(), t); }

// Fields not written here stay blank, and the tests use that to see how an unfilled value is
// exported.
QByteArray CpuBlock() {
  QByteArray b = Block(696);
  Put(b, 265, "20260301120000000000");
  // The GMT time is one hour before the local time above, so a row shows which of the two fields
  // it was made from.
  Put(b, 285, "20260301110000");
  Put(b, 305, "03");
  Put(b, 307, "0000000010.000000000");  // elapsed 10 s
  Put(b, 327, "0000000002.500000000");  // busy 2.5 s
  Put(b, 347, "0000000000.000000000");
  Put(b, 367, "0000000007.500000000");
  Put(b, 387, "00000000000000001234");
  Put(b, 427, "00000000000000012345");
  Put(b, 550, "0000000005.000000000");
  return b;
}

// Splitting keeps empty cells, so a blank field does not shift the columns after it.
QStringList Cells(const QString& row) {
  QStringList c = row.split('\t');
  return c;
}

TEST_F(HistExport, TablesHaveTheirRowsAndCaptions) {
  EXPECT_EQ(G_Items_HE_CPU.size(), 32u);
  EXPECT_EQ(G_Items_HE_OssCPU.size(), 46u);
  EXPECT_EQ(G_Items_HE_OssNs.size(), 39u);
  EXPECT_EQ(G_Items_HE_Process.size(), 34u);
  EXPECT_EQ(G_Items_HE_System.size(), 5u);
  EXPECT_EQ(G_Items_HE_CPU[28].Raw, "VM Reservered");
  EXPECT_EQ(G_Items_HE_CPU[31].Rated, "CPU QLen(r)");
  EXPECT_EQ(G_Items_HE_OssCPU[44].Rated, "PXS failures(r)");
  EXPECT_EQ(G_Items_HE_OssNs[38].Raw, "Window");
  EXPECT_EQ(G_Items_HE_System[3].Align, "left");
  EXPECT_EQ(G_Items_HE_CPU[3].Align, "center");
}

TEST_F(HistExport, HeadersInBothForms) {
  EXPECT_TRUE(UT_Export_HE_Header(KavoHeKind::System, false, true).startsWith("System(rated/sec)\tDate\tTime\t"));
  // The header has a tab after its last caption, unlike a row, which ends without one when its
  // last column is exported.
  EXPECT_TRUE(UT_Export_HE_Header(KavoHeKind::System, false, false).endsWith("TMF Rate\t"));
  // Clearing the flags and setting one back shows that the header is built from the selected
  // columns only, with no empty cells for the others.
  for (auto& c : G_Items_HE_System) c.Export = false;
  G_Items_HE_System[4].Export = true;
  EXPECT_EQ(UT_Export_HE_Header(KavoHeKind::System, true, false),
            "<table border=1>\r\n <tr>\r\n  <th align=right> TMF Rate </th>\r\n </tr>\r\n");
  for (auto& c : G_Items_HE_System) c.Export = false;
  // With no column selected the header is an empty text, without even a line end.
  EXPECT_EQ(UT_Export_HE_Header(KavoHeKind::System, false, false), "");
}

TEST_F(HistExport, CpuRowsRawAndRated) {
  const QByteArray b = CpuBlock();
  // The system name is passed with blanks around it and must come out trimmed.
  const QStringList raw = Cells(UT_Export_HE_Row(KavoHeKind::CPU, b, false, false, false, "  \\SYS1 "));
  ASSERT_EQ(raw.size(), 32);
  EXPECT_EQ(raw[0], "\\SYS1");
  EXPECT_EQ(raw[1], "2026/03/01");
  EXPECT_EQ(raw[2], "12:00:00");
  EXPECT_EQ(raw[3], "LCT");
  EXPECT_EQ(raw[4], "3");
  EXPECT_EQ(raw[5], "2.500000000");
  EXPECT_EQ(raw[8], "1,234");
  // Counts lose their leading zeros and get commas in the raw form as well, while the times in
  // seconds keep their nine decimals.
  EXPECT_EQ(raw[10], "12,345");
  EXPECT_EQ(raw[11], "");  // an all-blank field
  EXPECT_EQ(raw[30], "10.000000000");
  // The first flag is now true, so the time comes from the GMT field: 11:00:00 instead of
  // 12:00:00.
  const QStringList rated = Cells(UT_Export_HE_Row(KavoHeKind::CPU, b, true, true, false, "SYS1"));
  EXPECT_EQ(rated[1], "2026/03/01");
  EXPECT_EQ(rated[2], "11:00:00");
  EXPECT_EQ(rated[3], "GMT");
  // Busy 2.5 s of 10 s elapsed: 2.5 * 100 / 10 = 25.00.
  EXPECT_EQ(rated[5], "25.00");
  EXPECT_EQ(rated[6], "0.00");
  EXPECT_EQ(rated[7], "75.00");
  // 12345 page faults in 10 s are 1234.5 per second, written with two decimals and a comma.
  EXPECT_EQ(rated[10], "1,234.50");
  EXPECT_EQ(rated[11], "0");  // not a number
  EXPECT_EQ(rated[31], "0.50");
  EXPECT_EQ(rated[8], raw[8]);  // "same"
  // A zero elapsed time divides by 1; the regional separators are used.
  QByteArray z = b;
  Put(z, 307, "0000000000.000000000");
  // Setting the German locale shows that rated numbers follow the default locale: point between
  // thousands, comma before decimals.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  const QStringList de = Cells(UT_Export_HE_Row(KavoHeKind::CPU, z, false, true, false, "S"));
  // Divided by 1 instead of 0, busy is 2.5 * 100 / 1 = 250.
  EXPECT_EQ(de[5], "250,00");
  EXPECT_EQ(de[10], "12.345,00");
}

TEST_F(HistExport, RowEndsWithTabOnlyWhenTheLastColumnIsLeftOut) {
  const QByteArray b = CpuBlock();
  EXPECT_FALSE(UT_Export_HE_Row(KavoHeKind::CPU, b, false, false, false, "S").endsWith('\t'));
  // The tab is written between columns, and the exported column before this one still leaves its
  // tab when the last is skipped.
  G_Items_HE_CPU[31].Export = false;
  EXPECT_TRUE(UT_Export_HE_Row(KavoHeKind::CPU, b, false, false, false, "S").endsWith('\t'));
}

TEST_F(HistExport, ProcessRowsMarksFlagsAndEscaping) {
  QByteArray b = Block(820);
  Put(b, 288, "20260301120000000000");
  // The name holds characters that are special in HTML, so the same block tests both the unchanged
  // tabbed text and the escaped HTML cell.
  Put(b, 328, "$A<b>&\"");
  Put(b, 348, "03");
  Put(b, 350, "00123");
  Put(b, 355, "0000000004.000000000");
  Put(b, 375, "0000000001.000000000");
  // Six one-character flags in a row. The two T marks come out as "B" in column 8 and "P" in
  // column 11, and an F as a single blank.
  Put(b, 397, "FTFFFT");
  Put(b, 403, "00000000001234567.50");
  Put(b, 433, "  1,2  ");
  Put(b, 560, "2");
  Put(b, 701, "00000000000000000008");
  Put(b, 542, "<script>");
  const QStringList t = Cells(UT_Export_HE_Row(KavoHeKind::Process, b, false, false, false, "S"));
  ASSERT_EQ(t.size(), 34);
  EXPECT_EQ(t[4], "03");
  EXPECT_EQ(t[5], "00123");
  EXPECT_EQ(t[6], "$A<b>&\"");
  EXPECT_EQ(t[7], "0000000001.000000000");
  EXPECT_EQ(t[8], "B");
  EXPECT_EQ(t[11], "P");
  EXPECT_EQ(t[12], " ");
  EXPECT_EQ(t[15], "OSS");
  // Memory keeps one decimal, so 1234567.50 becomes 1,234,567.5.
  EXPECT_EQ(t[16], "1,234,567.5");
  // The field is trimmed first and then gets a no-break space in front, so the cell is "1,2" with
  // that one character before it.
  EXPECT_EQ(t[17], QString(QChar(0xA0)) + "1,2");
  // The creation time was left blank, which gives an empty cell, not one with bare separators.
  EXPECT_EQ(t[29], "");
  const QStringList r = Cells(UT_Export_HE_Row(KavoHeKind::Process, b, false, true, false, "S"));
  // 1 s busy of 4 s elapsed is 25 percent, with four decimals for a process.
  EXPECT_EQ(r[7], "25.0000");
  // 8 messages in 4 s are 2.00 per second.
  EXPECT_EQ(r[20], "2.00");
  const QString html = UT_Export_HE_Row(KavoHeKind::Process, b, false, false, true, "S");
  EXPECT_TRUE(html.contains("   <td align=left> $A&lt;b&gt;&amp;&quot; </td>\r\n"));
  EXPECT_TRUE(html.contains("> &lt;script&gt; </td>"));
  EXPECT_FALSE(html.contains("<b>"));
  EXPECT_TRUE(html.contains("   <td align=right> 3 </td>\r\n"));  // HTML CPU is zt
  EXPECT_TRUE(html.contains(QString("   <td align=left> ") + QChar(0xA0) + " </td>"));  // device text empty mark
  EXPECT_TRUE(html.startsWith(" <tr>\r\n"));
  EXPECT_TRUE(html.endsWith(" </tr>\r\n"));
  // A process without a "$" name.
  Put(b, 328, "X       ");
  // A name without '$' is shown in HTML as a no-break space, so the table cell is not empty. The
  // start of the next cell is part of the text searched for, which ties the match to the name
  // column.
  EXPECT_TRUE(UT_Export_HE_Row(KavoHeKind::Process, b, false, false, true, "S")
                  .contains(QString("   <td align=left> ") + QChar(0xA0) + " </td>\r\n   <td align=right> 0"));
}

TEST_F(HistExport, OssPairsTakeTheRatedOrRawField) {
  // Each pair takes 40 bytes, a rated field of 20 followed by a raw one of 20. For pair 35 of the
  // CPU kind the rated field starts at 307 + 40 * 35 = 1707 and the raw one at 1727.
  struct Case {
    KavoHeKind Kind;
    int Length, RatedBase, RawBase, Column, Pair;
  };
  for (const Case& c : {Case{KavoHeKind::OssCPU, 9426, 307, 327, 5, 1}, Case{KavoHeKind::OssCPU, 9426, 307, 327, 42, 0},
                        Case{KavoHeKind::OssCPU, 9426, 307, 327, 37, 35},
                        Case{KavoHeKind::OssNs, 1610, 326, 346, 11, 1}, Case{KavoHeKind::OssNs, 1610, 326, 346, 36, 14},
                        Case{KavoHeKind::OssNs, 1610, 326, 346, 21, 16}}) {
    SCOPED_TRACE(c.Column);
    QByteArray b = Block(c.Length);
    // The two fields get different numbers, so taking the wrong half of the pair, or another pair,
    // which is blank, cannot pass.
    Put(b, c.RatedBase + 40 * c.Pair, "00000000000000001000");
    Put(b, c.RawBase + 40 * c.Pair, "00000000000000000042");
    EXPECT_EQ(Cells(UT_Export_HE_Row(c.Kind, b, false, true, false, "S"))[c.Column], "1,000");
    EXPECT_EQ(Cells(UT_Export_HE_Row(c.Kind, b, false, false, false, "S"))[c.Column], "42");
  }
}

TEST_F(HistExport, FileIsRenamedOnlyAtTheNormalEnd) {
  QTemporaryDir dir;
  const QString path = dir.filePath("out.txt");
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // An older result under the target name lets the test see that an export given up halfway does
    // not touch it.
    f.write("earlier");
  }
  Export_File_def& f = G_Export_File;
  // With Html set, Finish adds the closing table lines that are part of the expected content
  // below.
  f.Html = true;
  ASSERT_TRUE(f.Create(path));
  ASSERT_TRUE(f.WriteLine("x"));
  f.Abandon();
  QFile in(path);
  ASSERT_TRUE(in.open(QIODevice::ReadOnly));
  EXPECT_EQ(in.readAll(), "earlier");
  in.close();
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"out.txt"});  // no temporary file left
  // The same global record can be used again after Abandon, without further preparation.
  ASSERT_TRUE(f.Create(path));
  ASSERT_TRUE(f.WriteLine("x"));
  ASSERT_TRUE(f.Finish());
  ASSERT_TRUE(in.open(QIODevice::ReadOnly));
  // WriteLine adds the CR LF itself. Reading the target now gives only the new content, so
  // "earlier" was replaced and not added to.
  EXPECT_EQ(in.readAll(), "x\r\n </table>\r\n\r\n");
  EXPECT_FALSE(f.Open);
  // A folder that does not exist makes Create fail, and the record must then not count as open.
  EXPECT_FALSE(f.Create(dir.filePath("no/such/folder/x.txt")));
  EXPECT_FALSE(f.Open);
}

TEST_F(HistExport, FiltersAndEnd) {
  KavoHeLimits l;
  // The default limits accept the text without needing a readable time, because neither times nor
  // days are restricted.
  EXPECT_TRUE(KavoHeAccept("garbage", l));
  l.AllTimes = false;
  l.From = QTime(8, 0);
  // An end of 00:00 means midnight at the end of the day. Otherwise a range from 08:00 to 00:00
  // would hold nothing, yet 23:59:59 is accepted below.
  l.Until = QTime(0, 0);
  EXPECT_FALSE(KavoHeAccept("20260302075959999000", l));
  EXPECT_TRUE(KavoHeAccept("20260302080000000000", l));
  EXPECT_TRUE(KavoHeAccept("20260302235959000000", l));
  l.Until = QTime(17, 0);
  // The end of the range is exclusive: a record at exactly 17:00:00 is refused, while the start at
  // 08:00:00 was accepted.
  EXPECT_FALSE(KavoHeAccept("20260302170000000000", l));
  // As soon as times are restricted, a record whose time cannot be read is refused.
  EXPECT_FALSE(KavoHeAccept("2026030212x000000000", l));
  l.AllTimes = true;
  l.AllDays = false;
  l.Days.fill(true);
  l.Days[1] = false;  // Monday; 2026-03-02 is a Monday
  EXPECT_FALSE(KavoHeAccept("20260302120000000000", l));
  EXPECT_TRUE(KavoHeAccept("20260303120000000000", l));
  EXPECT_FALSE(KavoHeAccept("20260230120000000000", l));  // no such date

  QByteArray b = CpuBlock();
  const QDateTime stop(QDate(2026, 3, 1), QTime(12, 0, 0));
  // The stop time is exclusive too: a block at 12:00:00 ends an export that stops at 12:00:00, but
  // not one that stops a second later.
  EXPECT_TRUE(KavoHeEnds(b, 265, stop));  // at the stop
  EXPECT_FALSE(KavoHeEnds(b, 265, stop.addSecs(1)));
  // A '2' at offset 35 or at offset 44 ends the export even before the stop time. Each is tried
  // alone, with the other put back.
  b[35] = '2';
  EXPECT_TRUE(KavoHeEnds(b, 265, stop.addSecs(1)));
  b[35] = ' ';
  b[44] = '2';
  EXPECT_TRUE(KavoHeEnds(b, 265, stop.addSecs(1)));
  b[44] = '0';
  Put(b, 265, "2026xx01120000000000");
  // An interval time that cannot be read also ends the export, since it cannot be compared with
  // the stop time.
  EXPECT_TRUE(KavoHeEnds(b, 265, stop.addSecs(1)));
}

TEST_F(HistExport, RequestsCarryTheirFields) {
  const QDateTime at(QDate(2026, 3, 1), QTime(12, 30, 5));
  const QByteArray c = KavoHeRequest(KavoHeKind::CPU, "ID", at, '2', 5, "*");
  EXPECT_EQ(c.size(), 265);
  EXPECT_EQ(c.mid(200, 20), "20260301123005000000");
  // The interval character passed in is the second of these; CPU 5 follows it, padded with a blank
  // to two places.
  EXPECT_EQ(c.mid(220, 4), "225 ");
  EXPECT_EQ(c[29], 'F');
  EXPECT_EQ(c.back(), '<');
  const QByteArray p = KavoHeRequest(KavoHeKind::Process, "ID", at, '1', 16, "*");
  EXPECT_EQ(p.mid(220, 3), "F21");
  EXPECT_EQ(p.mid(223, 20), QByteArray("*").leftJustified(20, ' '));
  EXPECT_EQ(p.mid(243, 2), "  ");  // a name: no CPU
  const QByteArray n = KavoHeRequest(KavoHeKind::OssNs, "ID", at, '1', 16, "");
  // CPU 16 is written as "* ", the form for all CPUs. Single CPUs are numbered 0 to 15.
  EXPECT_EQ(n.mid(200, 2), "* ");
  const QByteArray o = KavoHeRequest(KavoHeKind::OssCPU, "ID", at, '3', 16, "");
  EXPECT_EQ(o.size(), 306);
  EXPECT_EQ(o.mid(263, 2), "23");
}

TEST_F(HistExport, ScriptsRoundTripAndRefuseBadValues) {
  QTemporaryDir dir;
  TKavoIni ini(dir.filePath("KAVO.ini"));
  QString why;
  // The name is trimmed and put in upper case, and the blank inside becomes an underscore. ']' and
  // '=' are refused below because they have a meaning in an INI file.
  EXPECT_EQ(KavoHeScriptName(" daily cpu ", &why), "DAILY_CPU");
  EXPECT_EQ(KavoHeScriptName("a]b", &why), "");
  EXPECT_FALSE(why.isEmpty());
  EXPECT_EQ(KavoHeScriptName("a=b", &why), "");
  KavoHeScript s;
  s.System = "\\SYS1";
  s.Date = KavoHeDateRule::LastWeek;
  s.Days[0] = false;
  s.Start = QTime(8, 0);
  s.Stop = QTime(17, 0);
  s.Html = true;
  s.Db = 1;
  s.Type = KavoHeScriptType::OssNs;
  s.TypeValue = "$zpns";
  // One character per column: '.' at position 2 leaves that column out, and 'E' keeps it.
  // Positions past the fourth count as checked.
  s.Items = "EE.E";
  s.File = "/tmp/x<date>.html";
  ASSERT_TRUE(KavoHeSaveScript(ini, "DAILY_CPU", s));
  // The type decides the key its value is stored under, and the value is put in upper case on
  // saving.
  EXPECT_EQ(ini.ReadString("Script-DAILY_CPU", "OSS Name Server"), "$ZPNS");
  KavoHeScript r;
  ASSERT_TRUE(KavoHeLoadScript(ini, "DAILY_CPU", &r, &why)) << why.toStdString();
  EXPECT_EQ(r.System, "\\SYS1");
  EXPECT_EQ(r.Date, KavoHeDateRule::LastWeek);
  EXPECT_FALSE(r.Days[0]);
  EXPECT_TRUE(r.Days[1]);
  EXPECT_EQ(r.Start, QTime(8, 0));
  EXPECT_TRUE(r.Html);
  // The script never sets Rated, so what is read back is its default, which is true.
  EXPECT_FALSE(r.Rated == false);
  EXPECT_EQ(r.Type, KavoHeScriptType::OssNs);
  EXPECT_EQ(r.TypeValue, "$ZPNS");
  EXPECT_FALSE(KavoHeItemChecked(r.Items, 2));
  EXPECT_TRUE(KavoHeItemChecked(r.Items, 3));
  EXPECT_TRUE(KavoHeItemChecked(r.Items, 10));  // past a short value: checked
  for (auto [key, value] : {std::pair<const char*, const char*>{"CPU", "X1"}, {"CPU", "16"}, {"Start", "8 am"}}) {
    SCOPED_TRACE(key);
    // A good script is saved first and then one key is spoiled. The CPU key is checked although
    // the script is of the name server type, and 16 is refused as out of range.
    ASSERT_TRUE(KavoHeSaveScript(ini, "BAD", s));
    ini.WriteString("Script-BAD", key, value);
    EXPECT_FALSE(KavoHeLoadScript(ini, "BAD", &r, &why));
    EXPECT_FALSE(why.isEmpty());
  }
  EXPECT_FALSE(KavoHeLoadScript(ini, "NONE", &r, &why));
}

TEST_F(HistExport, ScriptDatesAndFileNames) {
  const QDate wed(2003, 1, 29);
  using R = KavoHeDateRule;
  EXPECT_EQ(KavoHeScriptDates(R::Today, wed), std::make_pair(wed, wed));
  EXPECT_EQ(KavoHeScriptDates(R::Yesterday, wed).first, QDate(2003, 1, 28));
  // Weeks run from Monday to Sunday, so the week of Wednesday 29 January ends in February.
  EXPECT_EQ(KavoHeScriptDates(R::ThisWeek, wed), std::make_pair(QDate(2003, 1, 27), QDate(2003, 2, 2)));
  EXPECT_EQ(KavoHeScriptDates(R::LastWeek, wed), std::make_pair(QDate(2003, 1, 20), QDate(2003, 1, 26)));
  EXPECT_EQ(KavoHeScriptDates(R::ThisMonth, wed), std::make_pair(QDate(2003, 1, 1), QDate(2003, 1, 31)));
  EXPECT_EQ(KavoHeScriptDates(R::LastMonth, wed), std::make_pair(QDate(2002, 12, 1), QDate(2002, 12, 31)));
  // The date mark is found in either case and replaced by year, month and day, and blanks around
  // the path are dropped.
  EXPECT_EQ(KavoHeScriptFileName(" /data/CPU<DATE>.txt ", wed), "/data/CPU20030129.txt");
  // Only the file name is cleaned of characters such as ':' and '?'. The folder part keeps its
  // colon.
  EXPECT_EQ(KavoHeScriptFileName("/da:ta/a:b?<date>.txt", wed), "/da:ta/a_b_20030129.txt");
  EXPECT_EQ(KavoHeScriptFileName("cpu.txt", wed), "cpu.txt");
}

TEST_F(HistExport, TreeFileHasOneTabPerLevel) {
  QTemporaryDir dir;
  const QString path = dir.filePath("tree.txt");
  QString why;
  // The number of each entry is its level and becomes that many tabs. The last entry goes back
  // from level 2 to 1, so the level is taken from the entry, not counted up.
  ASSERT_TRUE(KavoWriteTreeFile(path, {{0, "$A"}, {1, "$B"}, {2, "$C"}, {1, "$D"}}, &why));
  QFile in(path);
  ASSERT_TRUE(in.open(QIODevice::ReadOnly));
  EXPECT_EQ(in.readAll(), "$A\r\n\t$B\r\n\t\t$C\r\n\t$D\r\n");
  EXPECT_FALSE(KavoWriteTreeFile(dir.filePath("no/x.txt"), {{0, "a"}}, &why));
  EXPECT_FALSE(why.isEmpty());
}

}  // namespace
