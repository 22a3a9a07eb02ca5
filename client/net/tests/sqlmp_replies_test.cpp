// The SQL/MP catalog decoders (308 to 316) on blocks made here: every field
// from its own place, the empty final block, and a block cut short.
#include <gtest/gtest.h>

#include <string>

#include "client/net/tests/sqlmp_columns.h"
#include "server/wire/layouts/wire_layouts.h"

namespace {

using namespace statuscheck;

const WIRE_LAYOUT* const kLayouts[] = {&L308::LAYOUT, &L309::LAYOUT, &L310::LAYOUT, &L311::LAYOUT, &L312::LAYOUT,
                                       &L313::LAYOUT, &L314::LAYOUT, &L315::LAYOUT, &L316::LAYOUT};

std::string blank_block(const WIRE_LAYOUT& l) {
  std::string b(static_cast<size_t>(l.length), ' ');
  b.back() = '<';
  b.replace(0, 6, std::to_string(1000000 + b.size()).substr(1));
  return b;
}

TEST(SqlmpReplies, EveryFieldDecodesFromItsOwnPlace) {
  for (const WIRE_LAYOUT* l : kLayouts) {
    for (int pattern = 0; pattern < 4; ++pattern) {
      SCOPED_TRACE(std::to_string(l->code) + " pattern " + std::to_string(pattern));
      EXPECT_FALSE(check_sqlmp_block(l->code, Distinct(*l, pattern)).ending);
    }
  }
}

TEST(SqlmpReplies, TheFinalBlockAndAShortBlockReadBlank) {
  for (const WIRE_LAYOUT* l : kLayouts) {
    SCOPED_TRACE(l->code);
    DECODED d = check_sqlmp_block(l->code, blank_block(*l));
    EXPECT_TRUE(d.ending);
    for (const auto& [name, value] : d.values) EXPECT_TRUE(value.empty() || value == "-1") << name << " " << value;
    // A block that ends inside its second field: the first decodes, the
    // rest reads blank, and the record is no final block.
    if (l->field_count < 2) continue;
    const std::string full = Distinct(*l, 1);
    const WIRE_FIELD& second = l->fields[1];
    const std::string cut = full.substr(0, static_cast<size_t>(second.offset + second.width / 2));
    d = check_sqlmp_block(l->code, cut);
    EXPECT_FALSE(d.ending);
    EXPECT_EQ(d.values[0].second, raw(full, l->fields[0]));
    for (size_t k = 2; k < d.values.size(); ++k)
      EXPECT_TRUE(d.values[k].second.empty() || d.values[k].second == "-1") << d.values[k].first;
  }
}

}  // namespace
