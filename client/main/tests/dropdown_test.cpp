// The drop-down histories: the recording limit, wildcard heads, their saving
// and reading, and what clearing keeps.
#include <gtest/gtest.h>

#include <QListWidget>

#include "client/main/tests/kavo_env.h"

namespace {

QStringList Items(QComboBox* b) {
  QStringList out;
  for (int i = 0; i < b->count(); ++i) out << b->itemText(i);
  return out;
}

class DropDown : public ::testing::Test {
 protected:
  KavoHome home;
  std::unique_ptr<TForm_KAVO> f = StartKavo();
  // The text goes in through the box's edit field, as if typed, so the box must be editable:
  // setEditText does nothing on one that is not.
  void Record(QComboBox* b, const QString& t, bool wild = false) {
    b->setEditText(t);
    wild ? f->UT_Save_Item_Wild(b, true) : f->UT_Save_Item_NoWild(b, true);
  }
};

TEST_F(DropDown, RecordingKeepsTheLimitAndSkipsWildcards) {
  auto* b = f->C<QComboBox>("FF_RzComboBox_FileName");
  // Ten names for nine places: the newest goes on top and the oldest, N1, falls out, which leaves
  // N2 at index 8.
  for (int i = 1; i <= 10; ++i) Record(b, QString("N%1").arg(i));
  EXPECT_EQ(b->count(), 9);
  EXPECT_EQ(b->itemText(0), "N10");
  EXPECT_EQ(b->itemText(8), "N2");
  Record(b, " $*.* ");
  Record(b, "  *  ");
  EXPECT_EQ(b->count(), 9);
  Record(b, "n5");  // upper-cased, already there: moved to the top and selected
  EXPECT_EQ(b->itemText(0), "N5");
  EXPECT_EQ(b->currentIndex(), 0);
  EXPECT_EQ(b->count(), 9);
}

TEST_F(DropDown, WildcardHeadStaysFirst) {
  auto* b = f->C<QComboBox>("FV_RzComboBox_Volume");
  Record(b, "$data", true);
  Record(b, "$system", true);
  // The head "$*" is there although the test never records it. New names go in below it, so the
  // newest stands at index 1.
  EXPECT_EQ(Items(b), (QStringList{"$*", "$SYSTEM", "$DATA"}));
  Record(b, "$data", true);
  EXPECT_EQ(Items(b), (QStringList{"$*", "$DATA", "$SYSTEM"}));
  EXPECT_EQ(b->currentIndex(), 1);
}

TEST_F(DropDown, SaveLeavesGapsForWildcardsAndReadTakesTheFirstKeys) {
  auto* b = f->C<QComboBox>("FF_RzComboBox_FileName");
  // addItems bypasses the recording, so the list can hold a wildcard and a duplicate that differs
  // only in case.
  b->addItems({"A", "$*", "B", "a"});
  ASSERT_TRUE(f->Ini_DropDowns_Save());
  TKavoIni& ini = *f->Ini();
  // A key's number is the entry's place in the list: A is 0, the skipped "$*" would be 1, B is 2.
  EXPECT_EQ(ini.Keys("DropDown-FF"), (QStringList{"item-0", "item-2"}));
  EXPECT_EQ(ini.ReadString("DropDown-FF", "item-2"), "B");
  EXPECT_EQ(Items(b), (QStringList{"A", "$*", "B"}));  // the duplicate went
  // Emptied first, so that what the box shows next can only come from the settings file.
  b->clear();
  f->Ini_DropDowns_Read();
  EXPECT_EQ(Items(b), (QStringList{"A", "B"}));
  // Twelve keys with a limit of 8: the first nine in file order.
  {
    TKavoIni::Batch batch(ini);
    ini.EraseSection("DropDown-FS");
    // Written from 11 down to 0, so file order runs against the numbers: the nine read are S11 to
    // S3. Reading by number would put S0 on top.
    for (int i = 11; i >= 0; --i) ini.WriteString("DropDown-FS", QString("item-%1").arg(i), QString("S%1").arg(i));
  }
  auto* s = f->C<QComboBox>("FS_RzComboBox_SubVolume");
  s->clear();
  f->Ini_DropDowns_Read();
  EXPECT_EQ(s->count(), 9);
  EXPECT_EQ(s->itemText(0), "S11");
}

TEST_F(DropDown, ClearingKeepsWildcardHeadAndBuiltInEntries) {
  auto* v = f->C<QComboBox>("FV_RzComboBox_Volume");
  v->addItems({"$*", "$DATA"});
  f->ClearDropDownList(v);
  EXPECT_EQ(Items(v), QStringList{"$*"});
  auto* ems = f->C<QComboBox>("EM_RzComboBox_Log");
  ems->addItem("$X");
  f->ClearDropDownList(ems);
  EXPECT_EQ(Items(ems), (QStringList{"$0 - EMS log", "$ZLOG - Hardware EMS log", "$ZPHI - DSM/SCM log"}));
  EXPECT_EQ(ems->currentText(), "$0 - EMS log");
  auto* el = f->C<QComboBox>("H1_RzComboBox_IDData03");
  // Clearing this box must empty the names list beside it too, so that list needs an entry to
  // lose.
  f->C<QListWidget>("H1_RzListBox_Names")->addItem("x");
  el->addItem("CPU");
  f->ClearDropDownList(el);
  EXPECT_EQ(f->C<QListWidget>("H1_RzListBox_Names")->count(), 0);
  EXPECT_TRUE(el->toolTip().endsWith("\n\n Right-click show menu to clear DropDown List"));
}

}  // namespace
