// The in-memory dataset: find by a field's value, key order on post, edit in
// place, delete one and delete all.
#include <gtest/gtest.h>

#include "client/grid/kavo_memdata.h"

namespace {

QStringList Names(const TKavoMemData& m) {
  QStringList r;
  for (int n = 1; n <= m.RecordCount(); ++n) r << m.FieldText(n, m.FieldIndex("name"));
  return r;
}

void Add(TKavoMemData& m, const QString& key, const QString& name) {
  m.Append();
  m.SetField("record_key", key);
  m.SetField("name", name);
  m.Post();
}

}  // namespace

TEST(MemData, KeyOrderFindEditAndDelete) {
  TKavoMemData m;
  m.AddField("record_key", "", 10);
  m.AddField("name", "", 32);
  m.SetSortedField("name");
  m.KeyOrder = true;
  Add(m, "1", "delta");
  Add(m, "2", "alpha");
  Add(m, "3", "charlie");
  EXPECT_EQ(Names(m), (QStringList{"alpha", "charlie", "delta"}));
  // The posted record stays current.
  EXPECT_EQ(m.RecNo(), 2);

  // Found by an exact match only.
  EXPECT_EQ(m.GetRecNoByFieldValue("record_key", "1"), 3);
  EXPECT_EQ(m.GetRecNoByFieldValue("record_key", "1 "), 0);
  EXPECT_EQ(m.GetRecNoByFieldValue("no_field", "1"), 0);

  // An edit that renames moves the record to its new place.
  ASSERT_TRUE(m.SetRecNo(m.GetRecNoByFieldValue("record_key", "1")));
  m.Edit();
  m.SetField("name", "bravo");
  m.Post();
  EXPECT_EQ(Names(m), (QStringList{"alpha", "bravo", "charlie"}));
  EXPECT_EQ(m.RecordCount(), 3);

  ASSERT_TRUE(m.SetRecNo(m.GetRecNoByFieldValue("record_key", "2")));
  EXPECT_TRUE(m.Delete());
  EXPECT_EQ(Names(m), (QStringList{"bravo", "charlie"}));
  m.DeleteAll();
  EXPECT_EQ(m.RecordCount(), 0);
  EXPECT_FALSE(m.Delete());
}

TEST(MemData, WithoutKeyOrderAppendsStayInPlace) {
  TKavoMemData m;
  m.AddField("name", "", 32);
  m.SetSortedField("name");
  for (const char* n : {"b", "a"}) {
    m.Append();
    m.SetField("name", n);
    m.Post();
  }
  EXPECT_EQ(Names(m), (QStringList{"b", "a"}));
}

TEST(MemData, FieldsByIndexAndTheLayoutThatNamesThem) {
  TKavoMemData m, other;
  m.AddField("record_key", "", 3);
  const quint64 one = m.Layout();
  m.AddField("name", "", 0);
  EXPECT_NE(m.Layout(), one);  // a field added
  EXPECT_NE(other.Layout(), m.Layout());
  EXPECT_FALSE(m.SetFieldAt(0, "x"));  // no current record yet
  m.Append();
  EXPECT_TRUE(m.SetFieldAt(0, "12345"));
  EXPECT_TRUE(m.SetFieldAt(1, "a long name"));
  EXPECT_FALSE(m.SetFieldAt(2, "no such field"));
  EXPECT_FALSE(m.SetFieldAt(-1, "no such field"));
  m.Post();
  EXPECT_EQ(m.FieldText(1, 0), "123");  // cut to the field's size
  EXPECT_EQ(m.FieldText(1, 1), "a long name");
}
