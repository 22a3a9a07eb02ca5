// The spooler decoders (224 to 230, 239) on blocks made here: every field
// from its own place, a blank block as the end, and 230's line of variable
// length and its closing block.
#include <gtest/gtest.h>

#include <string>

#include "client/net/tests/spool_columns.h"
#include "server/wire/layouts/wire_layouts.h"

namespace {

using namespace statuscheck;

TEST(SpoolReplies, EveryFieldDecodesFromItsOwnPlace) {
  for (int pattern = 0; pattern < 4; ++pattern) {
    SCOPED_TRACE(pattern);
    EXPECT_FALSE(expect_decoded(Distinct(L224::LAYOUT, pattern), KavoDecode224, L224::LAYOUT, columns_224()).Ending);
    EXPECT_FALSE(expect_decoded(Distinct(L225::LAYOUT, pattern), KavoDecode225, L225::LAYOUT, columns_225()).Ending);
    EXPECT_FALSE(expect_decoded(Distinct(L226::LAYOUT, pattern), KavoDecode226, L226::LAYOUT, columns_226(),
                                flags_226)
                     .Ending);
    EXPECT_FALSE(expect_decoded(Distinct(L227::LAYOUT, pattern), KavoDecode227, L227::LAYOUT, columns_227()).Ending);
    EXPECT_FALSE(expect_decoded(Distinct(L228::LAYOUT, pattern), KavoDecode228, L228::LAYOUT, columns_228()).Ending);
    EXPECT_FALSE(expect_decoded(Distinct(L229::LAYOUT, pattern), KavoDecode229, L229::LAYOUT, columns_229()).Ending);
  }
}

TEST(SpoolReplies, ABlankBlockIsTheEnd) {
  std::string b(static_cast<size_t>(L225::LENGTH), ' ');
  b.back() = '<';
  b.replace(0, 6, "000454");
  TKavoSpoolCollector c = KavoDecode225(qb(b));
  EXPECT_TRUE(c.Ending);
  EXPECT_EQ(c.UnitsTotal, -1);
  EXPECT_TRUE(c.Collector.isEmpty());
}

TEST(SpoolReplies, AJobLineOfItsOwnLengthAndTheClosingBlock) {
  // A line of 5 bytes: 301 + 5 raised to even, no '<'.
  std::string b(306, ' ');
  b.replace(0, 6, "000306");
  b.replace(static_cast<size_t>(L230::PAGE_COUNT.offset), 10, "0000000003");
  b.replace(static_cast<size_t>(L230::PAGE.offset), 10, "0000000002");
  b[static_cast<size_t>(L230::KIND.offset)] = '2';
  b[static_cast<size_t>(L230::FORM_FEED.offset)] = 'F';
  b.replace(static_cast<size_t>(L230::LINE_LENGTH.offset), 5, "00005");
  b.replace(301, 5, "p2 a!");
  TKavoSpoolJobLine l = expect_decoded(b, KavoDecode230, L230::LAYOUT, columns_230());
  EXPECT_FALSE(l.Ending);
  EXPECT_EQ(l.Text, QByteArray("p2 a!"));
  EXPECT_EQ(l.Page, 2);
  // The closing block: the fixed 301 bytes with the two page fields only.
  std::string end = b.substr(0, 301);
  end.replace(0, 6, "000301");
  end.replace(static_cast<size_t>(L230::KIND.offset), 7, std::string(7, ' '));
  TKavoSpoolJobLine e = KavoDecode230(qb(end));
  EXPECT_TRUE(e.Ending);
  EXPECT_EQ(e.PageCount, 3);
  EXPECT_TRUE(e.Text.isEmpty());
  std::string copy(static_cast<size_t>(L239::LENGTH), ' ');
  copy.replace(static_cast<size_t>(L239::NEW_JOB.offset), 5, "00042");
  EXPECT_EQ(KavoDecode239(qb(copy)).NewJob, 42);
}

}  // namespace
