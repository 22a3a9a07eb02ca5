// The Expand summary decoders on blocks made here: every field from its own
// place, and the removal and reset blocks that carry no data.
#include <gtest/gtest.h>

#include <string>

#include "client/net/kavo_expand_replies.h"
#include "client/net/tests/expand_columns.h"

namespace {

using namespace expandcheck;

// A block of distinct values with the data action '0'.
std::string DataBlock(const WIRE_LAYOUT& l, int pattern) {
  std::string b = Distinct(l, pattern);
  b[static_cast<size_t>(L340::ACTION.offset)] = '0';
  b.back() = ' ';  // the Expand blocks end blank
  return b;
}

TEST(ExpandReplies, EveryFieldDecodesFromItsOwnPlace) {
  for (int pattern = 0; pattern < 4; ++pattern) {
    SCOPED_TRACE("pattern " + std::to_string(pattern));
    std::string b = DataBlock(L340::LAYOUT, pattern);
    TKavoExpandNode n = KavoDecode340(qb(b));
    EXPECT_TRUE(n.HasData());
    expect_field_by_field(b, n, L340::LAYOUT, columns_340());
    b = DataBlock(L341::LAYOUT, pattern);
    expect_field_by_field(b, KavoDecode341(qb(b)), L341::LAYOUT, columns_341());
    b = DataBlock(L346::LAYOUT, pattern);
    expect_field_by_field(b, KavoDecode346(qb(b)), L346::LAYOUT, columns_346());
    b = DataBlock(L348::LAYOUT, pattern);
    expect_field_by_field(b, KavoDecode348(qb(b)), L348::LAYOUT, columns_348());
  }
}

// A removal or reset block carries its item number and nothing else: any
// bytes after the frame are no item's data.
TEST(ExpandReplies, ARemovalOrResetBlockCarriesOnlyItsItem) {
  for (char action : {'1', '2'}) {
    std::string b = DataBlock(L348::LAYOUT, 1);
    b[static_cast<size_t>(L348::ACTION.offset)] = action;
    b.replace(static_cast<size_t>(L348::ITEM.offset), 10, "0000000042");
    TKavoExpandLineSummary l = KavoDecode348(qb(b));
    EXPECT_FALSE(l.HasData());
    EXPECT_EQ(l.Removed(), action == '1');
    EXPECT_EQ(l.Item, 42);
    EXPECT_TRUE(l.LineName.isEmpty());
    EXPECT_TRUE(l.PathName.isEmpty());
    EXPECT_EQ(l.StateCode, QChar(' '));
    TKavoExpandPathSummary p = KavoDecode341(qb(DataBlock(L341::LAYOUT, 2).replace(241, 1, 1, action)));
    EXPECT_EQ(p.Lines, -1);
    EXPECT_TRUE(p.PathName.isEmpty());
  }
  // A single record's item number, and a block cut short reads blank.
  std::string o = DataBlock(L346::LAYOUT, 0);
  o.replace(static_cast<size_t>(L346::ITEM.offset), 10, "4294967295");
  EXPECT_EQ(KavoDecode346(qb(o)).Item, 4294967295LL);
  TKavoExpandOverview cut = KavoDecode346(qb(o.substr(0, 300)));
  EXPECT_EQ(cut.Item, 4294967295LL);
  EXPECT_TRUE(cut.ErrorText.isEmpty());
  EXPECT_EQ(cut.Lines, -1);
}

}  // namespace
