// The EMS message store without widgets: the ring over inserts past its
// capacity and resizes, the three filter lists (blank items included), line
// breaking, and filters saved by name in KAVO.ini.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "client/platform/kavo_ini.h"
#include "client/screens/kavo_ems_store.h"

namespace {

// The message's number is its text, so the order and the age of ring entries can be read back as
// integers.
Rec_EMS_def Msg(int n) {
  Rec_EMS_def r;
  r.Text = QString::number(n);
  return r;
}

// The texts at logical positions 1 .. count (newest first).
QStringList Newest(const TKavoEmsRing& ring) {
  QStringList out;
  for (int n = 1; n <= ring.Rec_Count(); ++n) out << ring.At(n).Text;
  return out;
}

// Numbered messages go in oldest first, and the ring is then read by logical position, where 1 is
// the newest. Each expected position is the number of inserts modulo the capacity: 1234 inserts
// into 500 slots end at 234 and keep messages 735 to 1234.
TEST(EmsStore, RingKeepsTheNewestPastItsCapacityAndThroughResizes) {
  struct Case {
    int capacity, inserts;
    int count, pos;
    int newest, oldest;  // the message numbers at positions 1 and count (0: none)
  } cases[] = {
      {500, 0, 0, 0, 0, 0},     {500, 1, 1, 1, 1, 1},      {500, 500, 500, 0, 500, 1},
      {500, 501, 500, 1, 501, 2}, {500, 1234, 500, 234, 1234, 735}, {1, 3, 1, 0, 3, 3},
      {0, 2, 1, 0, 2, 2},       {-7, 5, 1, 0, 5, 5},      {3, 7, 3, 1, 7, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "capacity " << c.capacity << " inserts " << c.inserts);
    TKavoEmsRing ring(c.capacity);
    for (int i = 1; i <= c.inserts; ++i) ring.Insert(Msg(i));
    EXPECT_EQ(ring.Rec_Count(), c.count);
    EXPECT_EQ(ring.Rec_Pos(), c.pos);
    // Capacities 0 and -7 are raised to 1, so such a ring still keeps the latest message.
    EXPECT_GE(ring.Rec_Max(), 1);
    // An empty ring has no position 1, so nothing may be read from it.
    if (c.count == 0) continue;
    EXPECT_EQ(ring.At(1).Text.toInt(), c.newest);
    EXPECT_EQ(ring.At(ring.Rec_Count()).Text.toInt(), c.oldest);
    const QStringList all = Newest(ring);
    // Each message must be exactly one older than the one before it, which shows up gaps, repeats
    // and a wrong turn at the wrap.
    for (int k = 1; k < all.size(); ++k) EXPECT_EQ(all[k - 1].toInt(), all[k].toInt() + 1);
  }
  // After 501 inserts into 500 slots: position 1 is slot 0, position 500 slot 1;
  // position Rec_Pos is slot 0 and the one after it the last slot.
  TKavoEmsRing ring(500);
  for (int i = 1; i <= 501; ++i) ring.Insert(Msg(i));
  EXPECT_EQ(ring.UT_EMS_Physical_Index_Get(1), 0);
  EXPECT_EQ(ring.UT_EMS_Physical_Index_Get(500), 1);
  // Rec_Pos is the slot written next, here 1. Position n lies n slots before it, wrapping below 0:
  // position 1 is slot 0, position 2 is slot 499, and position 500 is slot 1.
  EXPECT_EQ(ring.UT_EMS_Physical_Index_Get(ring.Rec_Pos()), 0);
  EXPECT_EQ(ring.UT_EMS_Physical_Index_Get(ring.Rec_Pos() + 1), 499);

  // Smaller and larger: the ring empties, its write position goes to 0, and
  // the inserts that follow stay within the new capacity.
  for (int capacity : {10, 2000, 1}) {
    SCOPED_TRACE(capacity);
    ring.Resize(capacity);
    EXPECT_EQ(ring.Rec_Max(), capacity);
    EXPECT_EQ(ring.Rec_Count(), 0);
    EXPECT_EQ(ring.Rec_Pos(), 0);
    // Three inserts more than fit force a wrap at each size. With capacity 10, messages 1 to 3 are
    // overwritten and 4 to 13 remain.
    for (int i = 1; i <= capacity + 3; ++i) {
      // Takes the next slot and advances the count and the write position; the caller then has to
      // fill the slot. This is the two-step form of Insert.
      const int slot = ring.UT_EMS_Physical_Index_Insert();
      ASSERT_GE(slot, 0);
      ASSERT_LT(slot, capacity);
      ring.Slot(slot) = Msg(i);
    }
    EXPECT_EQ(ring.Rec_Count(), capacity);
    EXPECT_EQ(ring.At(1).Text.toInt(), capacity + 3);
    EXPECT_EQ(ring.At(capacity).Text.toInt(), 4);
  }
  // Clear keeps the capacity.
  ring.Resize(700);
  // Makes the count and the write position nonzero, so the zeros after Clear mean something.
  for (int i = 1; i <= 5; ++i) ring.Insert(Msg(i));
  ring.Clear();
  EXPECT_EQ(ring.Rec_Max(), 700);
  EXPECT_EQ(ring.Rec_Count(), 0);
  EXPECT_EQ(ring.Rec_Pos(), 0);
}

// Each case gives the three lists against one fixed message. A message passes when it holds at
// least one "any" item, all the "all" items and no "exclude" item; a list without usable items
// sets no condition. An empty name switches the whole filter off.
TEST(EmsStore, TheThreeFilterListsWithBlankItemsAndCase) {
  Rec_EMS_def r;
  r.DateTime = "2026-12-16 10:11:12";
  r.Process = "\\NODE.$ZEXP";
  r.SystemId = "TANDEM.EXPAND.G06";
  r.MsgNbr = "5012";
  r.Text = "Path to \\REMOTE is down, line $LEX22";
  struct Case {
    const char* what;
    QString name;
    // A blank item is ignored, not matched. Otherwise {"", "absent"} would pass every message, and
    // a blank line in the exclude list would hide them all.
    QStringList any, all, exclude;
    bool passes;
  } cases[] = {
      {"no name: no filter", "", {"nothing"}, {}, {}, true},
      {"a name and no items", "temp", {}, {}, {}, true},
      {"any: one of two present", "f", {"absent", "remote"}, {}, {}, true},
      {"any: none present", "f", {"absent", "other"}, {}, {}, false},
      {"any: only blank items counts as empty", "f", {"", "  "}, {}, {}, true},
      {"any: blank items beside an absent one", "f", {"", "absent"}, {}, {}, false},
      {"all: both present", "f", {}, {"expand", "lex22"}, {}, true},
      {"all: one missing", "f", {}, {"expand", "absent"}, {}, false},
      {"all: blank items ignored", "f", {}, {"", "zexp"}, {}, true},
      {"exclude: present", "f", {}, {}, {"down"}, false},
      {"exclude: blank never excludes", "f", {}, {}, {"", " "}, true},
      {"exclude wins over any", "f", {"remote"}, {}, {"lex22"}, false},
      {"message number as stored", "f", {"5012"}, {}, {}, true},
      {"date and time as stored", "f", {"10:11"}, {}, {}, true},
      {"lower case matches the upper-cased text", "f", {"path to"}, {}, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The initialiser follows the member order name, any, all, exclude. Three of these have the
    // same type, so a swap would compile unnoticed.
    TKavoTextFilter f{c.name, c.any, c.all, c.exclude};
    EXPECT_EQ(UT_Passed_Filter_EMS(f, r), c.passes);
  }
  // The alarm log's check looks in the alarm name as stored and the upper-cased text.
  Rec_LF_def l;
  // The name is padded with blanks, and the item "cpu-busy" must still be found in it.
  l.objname_alarm = "CPU-BUSY                        ";
  l.data_area = "Cpu 3 busy at 97 percent";
  // Mixed case in both the item and the text: they meet only because both are brought to upper
  // case.
  TKavoTextFilter any{"f", {"busy AT"}, {}, {}};
  EXPECT_TRUE(UT_Passed_Filter_LF(any, l));
  TKavoTextFilter name{"f", {"cpu-busy"}, {}, {}};
  EXPECT_TRUE(UT_Passed_Filter_LF(name, l));
  TKavoTextFilter ex{"f", {}, {}, {"97"}};
  EXPECT_FALSE(UT_Passed_Filter_LF(ex, l));
}

TEST(EmsStore, LongTextsBreakWithoutLosingTextAndNarrowColumnsCutHard) {
  const QString words = QString("abcdefghij ").repeated(20);  // 220 characters
  const QString solid(100, 'x');
  struct Case {
    QString text;
    int width;
    // A width of 0 or less works as 1, so those cases expect lines of one character rather than an
    // endless loop.
    int longest;  // no line longer than this
  } cases[] = {{words, 80, 80}, {words, 21, 21}, {solid, 40, 40}, {solid, 20, 20},
               {solid, 7, 7},   {solid, 1, 1},   {solid, 0, 1},   {words, -5, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    const QString out = KavoEmsBreakText(c.text, c.width, false);
    QString joined = out;
    // Taking the breaks out must give back the exact text, blanks at the line ends included. The
    // removal changes joined, so it works on a copy and out can still be split below.
    EXPECT_EQ(joined.remove("\r\n"), c.text);
    for (const QString& line : out.split("\r\n")) EXPECT_LE(line.size(), c.longest);
  }
  // With true as the last argument trailing blanks are dropped, and they leave no empty second
  // line behind.
  EXPECT_EQ(KavoEmsBreakText("abc   ", 3, true), "abc");
}

// Gives each test its own ini file in a temporary directory, removed with the fixture. file_ is
// built from dir_, so dir_ has to stay declared first.
class EmsFilters : public testing::Test {
 protected:
  QTemporaryDir dir_;
  QString file_ = dir_.filePath("KAVO.ini");
  // A file that does not exist or can not be opened reads as empty.
  QByteArray Bytes() const {
    QFile f(file_);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
};

TEST_F(EmsFilters, SavedFiltersLoadBackTheirLinesInOrder) {
  TKavoIni ini(file_);
  // A section that is no filter; KavoFilterNames must not list it below.
  ini.WriteString("User Settings", "EMS count", "500");
  // Empty and blank-only lines are mixed in to separate the two ways of numbering. They are not
  // saved as items, so both ways load back the same lists.
  const TKavoFilterLines memo{{"abc", "", "def", "  ", "ghi"}, {"one"}, {"", "x;y"}};
  const TKavoFilterLines loaded{{"abc", "def", "ghi"}, {"one"}, {"x;y"}};
  // The EMS screen numbers by line (I1, I3, I5), the log screen consecutively.
  ASSERT_TRUE(KavoSaveFilter(ini, "Filter-", " mine ", memo, TKavoFilterKeys::ByLine));
  // "def" is the third line of the box, so it gets I3. The name was given as " mine " and is
  // trimmed and put in upper case for the section.
  EXPECT_EQ(ini.ReadString("Filter-MINE", "I3", ""), "def");
  // A semicolon is allowed in an item, though not in a filter name.
  EXPECT_EQ(ini.ReadString("Filter-MINE", "E2", ""), "x;y");
  EXPECT_EQ(KavoLoadFilter(ini, "Filter-MINE"), loaded);
  ASSERT_TRUE(KavoSaveFilter(ini, "FilterLF-", "mine", memo, TKavoFilterKeys::Consecutive));
  // Here blank lines do not use up a number: abc, def and ghi become I1, I2 and I3.
  EXPECT_EQ(ini.ReadString("FilterLF-MINE", "I2", ""), "def");
  EXPECT_EQ(ini.ReadString("FilterLF-MINE", "I3", ""), "ghi");
  // A new TKavoIni reads the file afresh, so this shows that the filter has reached the disk.
  EXPECT_EQ(KavoLoadFilter(TKavoIni(file_), "FilterLF-MINE"), loaded);
  // Saving again replaces the section.
  ASSERT_TRUE(KavoSaveFilter(ini, "FilterLF-", "MINE", {{"only"}, {}, {}}, TKavoFilterKeys::Consecutive));
  // The second save has a single item; I2, I3 and the old A and E keys must be gone, or they would
  // load along with it.
  EXPECT_EQ(KavoLoadFilter(ini, "FilterLF-MINE"), (TKavoFilterLines{{"only"}, {}, {}}));
  // The dash belongs to the prefix, so "Filter-" does not pick up the FilterLF- sections.
  EXPECT_EQ(KavoFilterNames(ini, "Filter-"), QStringList{"MINE"});
  EXPECT_EQ(KavoFilterNames(ini, "FilterLF-"), QStringList{"MINE"});
}

TEST_F(EmsFilters, AFileWrittenWithGapsLoadsEveryItem) {
  QFile f(file_);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // The numbers have gaps, and A10 stands before A2. Items are ordered by the number in the key,
  // neither by file order nor as text, so "two" comes before "ten". X1 belongs to none of the
  // three lists and is ignored.
  f.write("[FilterLF-OLD]\nI1=first\nI4=fourth\nI12=twelfth\nA10=ten\nA2=two\nE20=last\nX1=other\n");
  f.close();
  TKavoIni ini(file_);
  EXPECT_EQ(KavoLoadFilter(ini, "FilterLF-OLD"),
            (TKavoFilterLines{{"first", "fourth", "twelfth"}, {"two", "ten"}, {"last"}}));
}

TEST_F(EmsFilters, ANameThatWouldBreakTheFileIsRefusedAndTheFileStaysAsItWas) {
  TKavoIni ini(file_);
  // Gives the file a valid filter first, so the comparison below is with real content.
  ini.WriteString("Filter-KEEP", "I1", "kept");
  const QByteArray before = Bytes();
  // These characters would end or split the section's header line or be read as ini syntax. A name
  // of blanks only counts as empty.
  for (const QString& bad : {QString("a]b"), QString("a=b"), QString("a;b"), QString("[ab"), QString("a\nb"),
                             QString("a\rb"), QString("   "), QString()}) {
    SCOPED_TRACE(bad.toStdString());
    EXPECT_FALSE(KavoFilterNameOk(bad));
    EXPECT_FALSE(KavoSaveFilter(ini, "Filter-", bad, {{"x"}, {}, {}}, TKavoFilterKeys::ByLine));
    EXPECT_EQ(Bytes(), before);
  }
  // An opening bracket is refused only as the first character; inside a name it is accepted.
  EXPECT_TRUE(KavoFilterNameOk("a[b-c.d"));
}

}  // namespace
