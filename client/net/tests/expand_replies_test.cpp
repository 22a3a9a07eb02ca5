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

namespace {

// Every detail layout: each field (each repetition) reads the bytes of its
// own place, by the reply code the block carries.
TEST(ExpandDetailReplies, EveryFieldOfEveryDetailLayoutDecodesFromItsOwnPlace) {
  const int codes[] = {342, 343, 344, 345, 347, 349, 350, 351, 352, 353, 354, 356, 357, 358, 359, 360, 361, 362};
  for (int code : codes) {
    const WIRE_LAYOUT* l = KavoExpandDetailLayout(code);
    ASSERT_NE(l, nullptr) << code;
    SCOPED_TRACE(l->name);
    for (int pattern = 0; pattern < 2; ++pattern) {
      std::string b = DataBlock(*l, pattern);
      const std::string c = std::to_string(code);
      b.replace(12, 6, std::string(6 - c.size(), '0') + c);
      TKavoExpandDetail d = KavoDecodeExpandDetail(qb(b));
      ASSERT_EQ(d.Layout, l);
      EXPECT_TRUE(d.HasData());
      for (int32_t k = 0; k < l->field_count; ++k) {
        const WIRE_FIELD& f = l->fields[k];
        for (int32_t i = 0; i < f.count; ++i) {
          const QString want = QString::fromLatin1(b.substr(static_cast<size_t>(f.at(i)), static_cast<size_t>(f.width)).c_str()).trimmed();
          EXPECT_EQ(d.Text(f.name, i), want) << f.name << "[" << i << "]";
        }
      }
    }
  }
}

TEST(ExpandDetailReplies, KindCodesRemovalsAndBlocksWithoutALayout) {
  // A removal of a NAM line: its code, the item, no data.
  std::string b = DataBlock(L353::LAYOUT, 1);
  b.replace(12, 6, "000353");
  b[241] = '1';
  b.replace(242, 10, "0000000007");
  TKavoExpandDetail d = KavoDecodeExpandDetail(qb(b));
  EXPECT_EQ(d.ReplyCode, 353);
  EXPECT_TRUE(d.Removed());
  EXPECT_EQ(d.Item, 7);
  EXPECT_TRUE(d.Text("LINE_NAME").isEmpty());
  EXPECT_EQ(d.Number("LDEV"), -1);
  // A signed number and a block whose code has no layout (INFO kind 6).
  b = DataBlock(L343::LAYOUT, 0);
  b.replace(12, 6, "000343");
  b.replace(static_cast<size_t>(L343::PRIMARY_CPU.offset), 2, "-1");
  EXPECT_EQ(KavoDecodeExpandDetail(qb(b)).Number("PRIMARY_CPU"), -1);
  b.replace(static_cast<size_t>(L343::LAST_ERROR.offset), 5, "-0012");
  EXPECT_EQ(KavoDecodeExpandDetail(qb(b)).Number("LAST_ERROR"), -12);
  b.replace(12, 6, "000355");
  d = KavoDecodeExpandDetail(qb(b));
  EXPECT_EQ(d.Layout, nullptr);
  EXPECT_TRUE(d.Fields.isEmpty());
}

}  // namespace
