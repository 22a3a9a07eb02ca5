// The formatters of the Expand replies (340 to 362) on the provider's
// records: the summary, detail and line blocks through their layouts, the
// member of each line kind and its reply code, removals and resets, and the
// block lengths and entities of every code. The provider's pass that fills
// the records: req_expand_test.cpp.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "collect/req_expand.h"
#include "collect/req_fields.h"
#include "collect/tests/expand_test_source.h"
#include "collect/tests/req_block_table.h"
#include "collect/tests/req_expand_net.h"
#include "platform/base/bigendian.h"
#include "util/ut_spi.h"
#include "wire/layouts/wire_layouts.h"
#include "wire/wire_dispatch.h"
#include "wire/wire_errmsg.h"
#include "wire/wire_header.h"

using namespace expand_provider_test;

namespace {

// ---- Formatters -------------------------------------------------------------

std::string at(const std::string& b, const WIRE_FIELD& f) { return b.substr(static_cast<size_t>(f.offset), f.width); }

// Checks the path, line, overview and node summaries after a provider pass, with one line of $PA
// down so that the states and counts differ from each other.
TEST_F(ExpandProvider, TheSummaryBlocksThroughTheirLayouts) {
  // Set before pass(), which carries the network's state into the records that the formatters
  // read.
  net.line("$LA2")->summary = 5;
  pass();
  const auto* p = path("$PA");
  std::string b = EXPAND_TEST_BLOCK(KAVO_EXP_ENM_PATHS_LOAD, '0', p->item, p, L341::LENGTH);
  EXPECT_EQ(at(b, L341::ACTION), "0");
  EXPECT_EQ(at(b, L341::ITEM), "0000000000");
  EXPECT_EQ(at(b, L341::PATH_NAME), "$PA     ");
  EXPECT_EQ(at(b, L341::NEXT_SYSTEM), "0000000002");
  EXPECT_EQ(at(b, L341::LOCAL_SYSTEM), "0000000001");
  // A one-digit code followed by a 30-byte text, "DEGRADED" and 22 blanks, because one of the
  // path's two lines is down.
  EXPECT_EQ(at(b, L341::STATE_CODE) + at(b, L341::STATE), "2DEGRADED" + std::string(22, ' '));
  // Three five-digit counts run together: 00002 lines, 00001 down, 00000 connecting.
  EXPECT_EQ(at(b, L341::LINES) + at(b, L341::LINES_DOWN) + at(b, L341::LINES_CONNECTING), "000020000100000");
  EXPECT_EQ(b[240], ' ');
  EXPECT_EQ(b.back(), ' ') << "no end mark";

  const auto* l = line("$LA2");
  b = EXPAND_TEST_BLOCK(KAVO_EXP_ENM_LINES_LOAD, '0', l->item, l, L348::LENGTH);
  EXPECT_EQ(at(b, L348::ITEM), "0000000001");
  EXPECT_EQ(at(b, L348::LINE_NAME) + at(b, L348::PATH_NAME), "$LA2    $PA     ");
  EXPECT_EQ(at(b, L348::STATE_CODE) + at(b, L348::STATE), "1DOWN" + std::string(26, ' '));

  b = EXPAND_TEST_BLOCK(KAVO_EXP_OVERVIEW_LOAD, '0', -1, ctx, L346::LENGTH);
  // The overview has no item of its own; its -1 is written as an unsigned 32-bit number in ten
  // digits.
  EXPECT_EQ(at(b, L346::ITEM), "4294967295");
  EXPECT_EQ(at(b, L346::PASS_OK) + at(b, L346::ZEXP_RUNNING) + at(b, L346::NCP_RUNNING), "TTT");
  EXPECT_EQ(at(b, L346::LOCAL_SYSTEM) + at(b, L346::LOCAL_NAME), "0000000001\\LOCAL  ");
  // Two paths, none down, one degraded: a path with one line still up counts as degraded, not as
  // down.
  EXPECT_EQ(at(b, L346::PATHS) + at(b, L346::PATHS_DOWN) + at(b, L346::PATHS_DEGRADED), "000020000000001");
  EXPECT_EQ(at(b, L346::LINES) + at(b, L346::LINES_DOWN) + at(b, L346::LINES_DEGRADED), "000030000100000");
  EXPECT_EQ(at(b, L346::NETWORK_NAME), "NETWORK1");
  EXPECT_EQ(at(b, L346::ERROR_TEXT), std::string(80, ' ')) << "an empty error text is blank";
  net.ncp_error = 14;
  // The error reaches the overview only through another pass; the block is then built from the
  // same context.
  pass();
  b = EXPAND_TEST_BLOCK(KAVO_EXP_OVERVIEW_LOAD, '0', -1, ctx, L346::LENGTH);
  EXPECT_EQ(at(b, L346::PASS_OK), "F");
  // The message takes 45 bytes, the error number right-aligned within it, and 35 blanks fill the
  // field to 80.
  EXPECT_EQ(at(b, L346::ERROR_TEXT), "Error obtaining info from $NCP - Error -   14" + std::string(35, ' '));

  // Entry 1 of the node table is the local system, whose number is also 1, so item and system
  // number read the same.
  const auto* n = static_cast<const EXPAND_NODE_ENTRY*>(LB_AMS_ADDRESS(ctx->nodes, 1));
  b = EXPAND_TEST_BLOCK(KAVO_EXP_ENM_SYSTEMS_LOAD, '0', 1, n, L340::LENGTH);
  EXPECT_EQ(at(b, L340::ITEM) + at(b, L340::SYSTEM_NUMBER), "00000000010000000001");
  EXPECT_EQ(at(b, L340::SYSTEM_NAME), "\\LOCAL  ");
  EXPECT_EQ(at(b, L340::SYSTEM_TYPE_CODE) + at(b, L340::SYSTEM_TYPE), "2S-Series" + std::string(22, ' '));
  EXPECT_EQ(at(b, L340::TYPE_READ), "T");
}

// The record pointer is null for both actions, so a formatter must finish the frame before it
// touches a record. Codes 340 to 349 are covered here; the line codes from 350 up choose their
// reply code by line kind and have their own test.
TEST(ExpandFrame, RemovalAndResetBlocksCarryOnlyTheFrame) {
  for (const WIRE_LAYOUT* l : {&L340::LAYOUT, &L341::LAYOUT, &L342::LAYOUT, &L343::LAYOUT, &L344::LAYOUT,
                               &L345::LAYOUT, &L346::LAYOUT, &L347::LAYOUT, &L348::LAYOUT, &L349::LAYOUT}) {
    SCOPED_TRACE(l->name);
    int16_t n = 0;
    const EXPAND_FORMATTER_ENTRY* f = EXPAND_FORMATTERS(&n);
    EXPAND_FORMATTER fn = nullptr;
    // Finds the formatter by code, so the order of the table does not matter.
    for (int16_t i = 0; i < n; ++i)
      if (f[i].code == l->code) fn = f[i].formatter;
    ASSERT_NE(fn, nullptr);
    for (char action : {'1', '2'}) {
      std::string b = EXPAND_TEST_BLOCK(fn, action, 17, nullptr, l->length);
      // The frame is 12 bytes: a blank at 240, the action at 241 and the item in ten digits from
      // 242. The fields of the record start at 252.
      EXPECT_EQ(b.substr(240, 12), std::string(" ") + action + "0000000017");
      EXPECT_EQ(b.substr(252), std::string(static_cast<size_t>(l->length - 252), ' '));
    }
  }
}

}  // namespace

namespace {

// The block lengths of the shared table against the request table and the
// layouts, and the entity each code reads.
TEST(ExpandFrame, BlockLengthsAndEntitiesOfEveryCode) {
  // Codes 350 to 354 read one entity, line info, and 356 to 360 with 362 read line statistics,
  // because the line's kind decides which layout is filled. 361 alone reads the rates. There is no
  // 355.
  const std::map<int16_t, std::pair<const WIRE_LAYOUT*, int32_t>> layouts = {
      {340, {&L340::LAYOUT, EXPAND_E_NODES}},         {341, {&L341::LAYOUT, EXPAND_E_PATH_SUMMARY}},
      {342, {&L342::LAYOUT, EXPAND_E_PATH_INFO}},     {343, {&L343::LAYOUT, EXPAND_E_PATH_STATUS}},
      {344, {&L344::LAYOUT, EXPAND_E_PATH_STATS}},    {345, {&L345::LAYOUT, EXPAND_E_NCP_INFO}},
      {346, {&L346::LAYOUT, EXPAND_E_OVERVIEW}},      {347, {&L347::LAYOUT, EXPAND_E_LINE_STATUS}},
      {348, {&L348::LAYOUT, EXPAND_E_LINE_SUMMARY}},  {349, {&L349::LAYOUT, EXPAND_E_MGR_STATS}},
      {350, {&L350::LAYOUT, EXPAND_E_LINE_INFO}},     {351, {&L351::LAYOUT, EXPAND_E_LINE_INFO}},
      {352, {&L352::LAYOUT, EXPAND_E_LINE_INFO}},     {353, {&L353::LAYOUT, EXPAND_E_LINE_INFO}},
      {354, {&L354::LAYOUT, EXPAND_E_LINE_INFO}},     {356, {&L356::LAYOUT, EXPAND_E_LINE_STATS}},
      {357, {&L357::LAYOUT, EXPAND_E_LINE_STATS}},    {358, {&L358::LAYOUT, EXPAND_E_LINE_STATS}},
      {359, {&L359::LAYOUT, EXPAND_E_LINE_STATS}},    {360, {&L360::LAYOUT, EXPAND_E_LINE_STATS}},
      {361, {&L361::LAYOUT, EXPAND_E_LINE_RATES}},    {362, {&L362::LAYOUT, EXPAND_E_LINE_STATS}}};
  int16_t n = 0;
  EXPAND_FORMATTERS(&n);
  // Both counts must be 22, so a code added to the formatters but not to the shared table, or the
  // reverse, fails here.
  EXPECT_EQ(static_cast<size_t>(n), REQ_EXPAND_BLOCK_CASES().size());
  for (const REQ_BLOCK_CASE& c : REQ_EXPAND_BLOCK_CASES()) {
    SCOPED_TRACE(c.code);
    const DISPATCH_ENTRY* e = DISPATCH_LOOKUP(c.code);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->block_length, c.block);
    EXPECT_EQ(e->resend_length, c.n);
    // at() throws for a code without an entry, so a new code in the shared table also needs a line
    // in this map.
    const auto& [layout, entity] = layouts.at(c.code);
    EXPECT_EQ(layout->length, c.block);
    EXPECT_EQ(e->ddf_entity, entity);
  }
}

}  // namespace

// ---- The detail and line information replies ----------------------------------------

namespace {

// Reads element i of a repeated field; the layout's at(i) gives the element's offset and each
// element has the same width.
std::string at_i(const std::string& b, const WIRE_FIELD& f, int32_t i) {
  return b.substr(static_cast<size_t>(f.at(i)), static_cast<size_t>(f.width));
}
// The count must not be negative: the cast would make it huge and the string constructor would
// throw.
std::string blanks(int32_t n) { return std::string(static_cast<size_t>(n), ' '); }
// The reply code is the six-digit header field at offset 12, the place where the line tests first
// put the code asked with.
std::string code_of(const std::string& b) { return b.substr(12, 6); }

// A line entry of the test, zero records, its name and path.
std::unique_ptr<EXPAND_DETAIL_LINE> line_entry(const std::string& name, int16_t info_map, int16_t stats_map) {
  auto l = std::make_unique<EXPAND_DETAIL_LINE>();
  // Zeroes the whole entry, so a test sets just the values it checks and the rest read as 0.
  std::memset(l.get(), 0, sizeof *l);
  l->item = 4;
  l->name_length = static_cast<int16_t>(name.size());
  // Copied without a bound, so the name must fit the entry's array. It may exceed 8 characters, as
  // the formatters cut it in the block.
  std::memcpy(l->name, name.data(), name.size());
  l->path_length = 3;
  std::memcpy(l->path, "$PA", 3);
  // The two maps give the line's kind, from which the formatters pick the member to write, for
  // instance 8 for info with 36 for statistics on a NAM line.
  l->info_map = info_map;
  l->stats_map = stats_map;
  return l;
}

}  // namespace

// The path records through 342, 343 and 344: values at the record offsets
// the layouts name land in their fields and formats.
TEST_F(ExpandProvider, PathDetailBlocksTakeTheirRecordsFields) {
  pass();
  // The provider's records are handed out as const. The test writes into them after the pass and
  // formats them before another pass could fill them again.
  auto* p = const_cast<EXPAND_DETAIL_PATH*>(path("$PA"));
  char* info = p->info[0];
  be_put_i16(info, 0, 1);
  be_put_i16(info, 2, 7);
  be_put_i32(info, 6, 12345);  // hundredths: 123.45 s
  be_put_i16(info, 20, 63);
  be_put_i16(info, 44, 11);
  be_put_i16(info, 62, 55);
  // 0x2020 is two ASCII blanks in the place of a flag word, which must come out as a blank and not
  // as true.
  be_put_i16(info, 64, 0x2020);
  // -1 marks a missing value: the field becomes five blanks, while its neighbour at 72 still
  // prints 00009.
  be_put_i16(info, 70, -1);
  be_put_i16(info, 72, 9);
  std::string b = EXPAND_TEST_BLOCK(KAVO_EXP_INFO_PATHS_LOAD, '0', p->item, p, L342::LENGTH);
  EXPECT_EQ(at(b, L342::PATH_NAME) + at(b, L342::LOCAL_SYSTEM), "$PA     0000000001");
  EXPECT_EQ(at(b, L342::COMPRESSED) + at(b, L342::NEXT_SYSTEM), "T0000000007");
  // One value in two forms: 12345 hundredths are 123.45 seconds, and also 2 minutes 3.45 seconds.
  EXPECT_EQ(at(b, L342::OOS_TIMEOUT_DD) + at(b, L342::OOS_TIMEOUT), "0000123.4500:02:03.45");
  EXPECT_EQ(at(b, L342::PATH_TYPE), "00063");
  EXPECT_NE(at(b, L342::PATH_TYPE_TEXT), blanks(40)) << "the device type's text";
  EXPECT_EQ(at_i(b, L342::BLOCK_BYTES, 0) + at_i(b, L342::PACKET_BYTES, 4), "0001100055");
  EXPECT_EQ(at(b, L342::SUPERPATH), " ") << "two blanks leave the flag blank";
  EXPECT_EQ(at(b, L342::RESP_VERS) + at(b, L342::PATH_TIMEFACTOR), "     00009");
  EXPECT_EQ(b.back(), ' ');

  // STATUS: a path of three lines lists those three devices, the other five blank.
  char* st = p->status[0];
  be_put_i16(st, 0, 3);
  be_put_i16(st, 6, 3);
  be_put_i16(st, 8, 11);
  be_put_i16(st, 10, 12);
  be_put_i16(st, 12, 20);
  be_put_i16(st, 24, 1);
  be_put_i16(st, 26, 345);
  b = EXPAND_TEST_BLOCK(KAVO_EXP_STATUS_PATHS_LOAD, '0', p->item, p, L343::LENGTH);
  EXPECT_EQ(at(b, L343::STATE_CODE) + at(b, L343::STATE), "3STARTED" + blanks(23));
  EXPECT_EQ(at(b, L343::TOTAL_LINES), "00003");
  // Eight slots of five digits: three devices take 15 bytes and the five unused slots 25 blanks.
  EXPECT_EQ(b.substr(static_cast<size_t>(L343::LDEV.offset), 40), "000110001200020" + blanks(25));
  // The device numbers are turned into names in the same order, 11 to $LA1, 12 to $LA2 and 20 to
  // $PB, in eight slots of 8 bytes.
  EXPECT_EQ(b.substr(static_cast<size_t>(L343::LDEV_NAME.offset), 64), "$LA1    $LA2    $PB     " + blanks(40));
  // The CPU takes two digits and the pin five, so 1 and 345 give "01" and "00345".
  EXPECT_EQ(at(b, L343::PRIMARY_CPU) + at(b, L343::PRIMARY_PIN), "0100345");
  EXPECT_EQ(at(b, L343::TRACE) + at(b, L343::TRACE_FILE), "F" + blanks(47)) << "no trace: no file name";

  // STATS: runs of counters, the ones that read 0 for -1, the dd fields.
  char* ss = p->stats[0];
  be_put_i32(ss, 16, 1);
  // Counter 33 of the run that starts at 16: 16 + 33 * 4 = 148. Checking the first and this one
  // shows that the run is stepped in four-byte units.
  be_put_i32(ss, 148, 34);
  // In this record -1 prints as ten zeros, unlike the NCP and manager records, where it leaves the
  // field blank.
  be_put_i32(ss, 328, -1);
  be_put_i32(ss, 204, 250);
  be_put_i32(ss, 400, 17);
  b = EXPAND_TEST_BLOCK(KAVO_EXP_STATS_PATHS_LOAD, '0', p->item, p, L344::LENGTH);
  EXPECT_EQ(at_i(b, L344::L4_COUNTERS, 0) + at_i(b, L344::L4_COUNTERS, 33), "00000000010000000034");
  EXPECT_EQ(at_i(b, L344::LARGE_FRAMES, 0), "0000000000");
  // 250 hundredths print as 2.50.
  EXPECT_EQ(at(b, L344::PBS_PACKETS), "0000002.50");
  EXPECT_EQ(at_i(b, L344::L3_COUNTERS, 16), "0000000017");
  // The time itself changes from run to run, so just the field's width is checked.
  EXPECT_EQ(at(b, L344::LAST_UPDATED).size(), 20u);
}

TEST_F(ExpandProvider, NcpAndManagerBlocks) {
  pass();
  char* n = ctx->ncp_info[0];
  // Clears what the pass read, so that the flags and words not set below are known to be 0.
  std::memset(n, 0, EXPAND_NCP_INFO_LENGTH);
  be_put_i16(n, 0, 1);
  be_put_i16(n, 2, 1);
  be_put_i16(n, 34, 1);
  be_put_i32(n, 40, 90061);  // 1 day 1:01:01
  std::string b = EXPAND_TEST_BLOCK(KAVO_EXP_INFO_NCP_LOAD, '0', -1, ctx, L345::LENGTH);
  EXPECT_EQ(at(b, L345::ITEM) + at(b, L345::NCP_NAME), "4294967295$NCP    ");
  EXPECT_EQ(at(b, L345::ROUTING_METHOD) + at(b, L345::ROUTING_TEXT), "00001Split Horizon (MSH)" + blanks(11));
  // Seven flag words stand from 22 to 34, two bytes each; the one set at 34 is the seventh, so the
  // last flag alone is T.
  EXPECT_EQ(b.substr(static_cast<size_t>(L345::FLAGS22.offset), 7), "FFFFFFT");
  // 90061 = 86400 + 3600 + 60 + 1, with the day count right-aligned before the time.
  EXPECT_EQ(at(b, L345::ELAPSED40), "   1 01:01:01");
  // A value $NCP does not have (-1) is blank; a flag word of two blanks too.
  be_put_i16(n, 10, -1);
  be_put_i32(n, 18, -1);
  be_put_u16(n, 38, 0x2020);
  b = EXPAND_TEST_BLOCK(KAVO_EXP_INFO_NCP_LOAD, '0', -1, ctx, L345::LENGTH);
  // The widths are those of the three fields: 5 for the word, 11 for the timer and 1 for the flag.
  EXPECT_EQ(at_i(b, L345::WORDS10, 0) + at(b, L345::TIMER18) + at(b, L345::FLAG38), blanks(5 + 11 + 1));
  // The next word is still 0 and prints as digits, so blanking works word by word and not for the
  // whole run.
  EXPECT_EQ(at_i(b, L345::WORDS10, 1), "00000");

  char* m = ctx->mgr_stats[0];
  be_put_i32(m, 24, 5);
  be_put_i16(m, 44, 6);
  be_put_i32(m, 166, 7);
  be_put_i16(m, 350, 8);
  be_put_i32(m, 532, 9);
  b = EXPAND_TEST_BLOCK(KAVO_EXP_STATS_EXP_MGR_LOAD, '0', -1, ctx, L349::LENGTH);
  EXPECT_EQ(at(b, L349::MANAGER_NAME), "$ZEXP   ");
  EXPECT_EQ(at_i(b, L349::A1_COUNTERS, 0) + at_i(b, L349::A1_WORDS, 0), "00000000050000000006");
  // The values at 166 and 350 each print in ten digits, although the second is a two-byte word.
  EXPECT_EQ(at(b, L349::B1_VALUE) + at(b, L349::B3_WORD3), "00000000070000000008");
  EXPECT_EQ(at_i(b, L349::TAIL_COUNTERS, 1), "0000000009");
  EXPECT_EQ(b.substr(394, 24), blanks(24)) << "the gaps stay blank";
  // A figure the manager does not have (-1) is blank, never a number.
  be_put_i32(m, 28, -1);
  be_put_i16(m, 46, -1);
  be_put_i32(m, 528, -1);
  b = EXPAND_TEST_BLOCK(KAVO_EXP_STATS_EXP_MGR_LOAD, '0', -1, ctx, L349::LENGTH);
  EXPECT_EQ(at_i(b, L349::A1_COUNTERS, 1) + at_i(b, L349::A1_WORDS, 1) + at_i(b, L349::TAIL_COUNTERS, 0), blanks(30));
  EXPECT_EQ(at_i(b, L349::A1_COUNTERS, 0), "0000000005");
}

TEST_F(ExpandProvider, LineStatusDetailTexts) {
  pass();
  auto* l = const_cast<EXPAND_DETAIL_LINE*>(line("$LA1"));
  char* s = l->status[0];
  be_put_i16(s, 12, 10);  // the path's device
  be_put_i16(s, 28, 32767);
  be_put_i16(s, 24, 4);
  // An IPv4 address held as one big-endian number: 7F 00 00 01 reads 127.0.0.1.
  be_put_i32(s, 70, 0x7F000001);
  // Each row is a detail type with its values and the expected text. The information value prints
  // as eight hex digits and the location as six octal digits, so location 8 reads 000010. A type
  // 40 row has no detail text and shows just the text of its not-ready error.
  struct CASE {
    int16_t type, code, not_ready;
    int32_t info;
    int16_t loc;
    std::string detail;
    int16_t fs;  // the error whose text is in the second field, -1 none
  } cases[] = {
      {20, 7, 0, 0, 0, "PVC unavailable, error 7", -1},
      {8, 5, 0, 0xABC, 8, "Internal error 5, Info %H00000ABC, Loc% 000010", -1},
      {11, 40, 0, 1, 1, "TCP error 40, Info %H00000001, Loc% 000001", 40},
      {40, 3, 66, 0, 0, "", 66},
  };
  // All rows share one record, so each pass of the loop rewrites the five values and nothing stays
  // from the row before.
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.type);
    be_put_i16(s, 80, c.type);
    be_put_i16(s, 82, c.code);
    be_put_i32(s, 84, c.info);
    be_put_i16(s, 88, c.loc);
    be_put_i16(s, 94, c.not_ready);
    std::string b = EXPAND_TEST_BLOCK(KAVO_EXP_STATUS_LINES_LOAD, '0', l->item, l, L347::LENGTH);
    EXPECT_EQ(at(b, L347::DETAIL_TEXT), c.detail + blanks(80 - static_cast<int32_t>(c.detail.size())));
    if (c.fs < 0) {
      EXPECT_EQ(at(b, L347::DETAIL_ERROR), blanks(80));
    } else {
      char e[128];
      int16_t n = 0;
      // The expected text comes from the error formatter itself, so this checks that the right
      // error number is chosen, not the wording. The text must fit in 80 bytes, or the blank count
      // below turns negative.
      ERRMSG_UT_TEXT_FORMAT_FS(e, sizeof e, &n, 0, c.fs);
      EXPECT_EQ(at(b, L347::DETAIL_ERROR), std::string(e, static_cast<size_t>(n)) + blanks(80 - n));
    }
    EXPECT_EQ(at(b, L347::PATH_LDEV) + at(b, L347::PATH_LDEV_NAME), "0000000010$PA     ");
    // A stored value of 32767 stands for no address and leaves the field blank.
    EXPECT_EQ(at_i(b, L347::IO_ADDRESSES, 0), "     ") << "32767 at 28: no I/O addresses";
    EXPECT_EQ(at(b, L347::IP_ADDRESS), "127.0.0.1      ");
    EXPECT_EQ(at(b, L347::ACCESS_PATH), "A");
  }
}

// The member of the line's kind writes its reply code whatever code asked.
TEST(ExpandLines, TheKindsMemberAndItsReplyCode) {
  // In each row but the last the code asked differs from the reply. Info kind 7 asked with 350
  // answers 352, and a kind without a member of its own, 99, falls back to 350 for info and 356
  // for statistics, whichever code was asked.
  struct CASE {
    EXPAND_FORMATTER f;
    int16_t info, stats;
    int16_t asked;
    const char* reply;
  } cases[] = {
      {KAVO_EXP_INFO_LINES_LOAD, 7, 10, 350, "000352"},  {KAVO_EXP_INFO_LINES_LOAD, 8, 36, 352, "000353"},
      {KAVO_EXP_INFO_LINES_LOAD, 28, 29, 350, "000351"}, {KAVO_EXP_INFO_LINES_LOAD, 34, 35, 350, "000354"},
      {KAVO_EXP_INFO_LINES_LOAD, 99, 99, 352, "000350"}, {KAVO_EXP_STATS_LINES_LOAD, 7, 10, 356, "000358"},
      {KAVO_EXP_STATS_LINES_LOAD, 6, 11, 356, "000362"}, {KAVO_EXP_STATS_LINES_LOAD, 28, 29, 356, "000357"},
      {KAVO_EXP_STATS_LINES_LOAD, 34, 35, 358, "000359"}, {KAVO_EXP_STATS_LINES_LOAD, 8, 36, 356, "000360"},
      {KAVO_EXP_STATS_LINES_LOAD, 99, 98, 357, "000356"}, {KAVO_EXP_STATS_LINES_MC1_LOAD, 7, 10, 361, "000361"},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(std::to_string(c.info) + "/" + std::to_string(c.stats));
    auto l = line_entry("$LONGNAME123", c.info, c.stats);
    std::string b(1472, '\0');
    std::string request(240, ' ');
    std::memcpy(request.data(), "000240", 6);
    // The formatter writes into a block that already has its header, so the header is built first
    // and the asked code stored at 12, where the member replaces it.
    INIT_HEADER_RESPONSE_STD(b.data(), nullptr, request.data(), 240, 1472, 240);
    REQ_NUM(b.data(), 12, 6, c.asked);
    // The kind argument is -1 because the record is given: the kind then comes from the maps of
    // the entry. Removals, which have no record, pass the kind here.
    c.f('0', 4, -1, l.get(), b.data());
    EXPECT_EQ(code_of(b), c.reply);
    EXPECT_EQ(at(b, L350::ACTION) + at(b, L350::ITEM), "00000000004");
    EXPECT_EQ(at(b, L350::LINE_NAME) + at(b, L350::PATH_NAME), "$LONGNAM$PA     ") << "names cut to 8";
  }
}

TEST(ExpandLines, RemovalResetAndKindSixBlocks) {
  std::string request(240, ' ');
  std::memcpy(request.data(), "000240", 6);
  // Builds a block as it stands before a formatter runs, with the asked code in place, so that a
  // reply code left alone can be told from one rewritten.
  auto fresh = [&](int16_t asked) {
    std::string b(1472, '\0');
    INIT_HEADER_RESPONSE_STD(b.data(), nullptr, request.data(), 240, 1472, 240);
    REQ_NUM(b.data(), 12, 6, asked);
    return b;
  };
  // A NAM line's removal: its kind's code, '1' and the item number, nothing else.
  std::string b = fresh(350);
  // Kind 8 must come in as an argument, since a removed line has no record to take it from; asked
  // with 350, the removal still answers 353.
  KAVO_EXP_INFO_LINES_LOAD('1', 9, 8, nullptr, b.data());
  EXPECT_EQ(code_of(b), "000353");
  EXPECT_EQ(b.substr(240, 12), " 10000000009");
  EXPECT_EQ(b.substr(252), blanks(1472 - 252));
  b = fresh(356);
  // Statistics kind 11 answers with its own code 362, the same as for a live record of that kind.
  KAVO_EXP_STATS_LINES_LOAD('1', 9, 11, nullptr, b.data());
  EXPECT_EQ(code_of(b), "000362");
  // A reset names no line: the code asked with stays.
  b = fresh(357);
  KAVO_EXP_STATS_LINES_LOAD('2', 0, -1, nullptr, b.data());
  EXPECT_EQ(code_of(b), "000357");
  // The action stands at 241, then item 0 in ten digits.
  EXPECT_EQ(b.substr(241, 11), "20000000000");
  // INFO kind 6 has no member: the frame as the server core built it.
  auto l = line_entry("$LN6", 6, 11);
  b = fresh(350);
  KAVO_EXP_INFO_LINES_LOAD('0', 4, -1, l.get(), b.data());
  EXPECT_EQ(code_of(b), "000350");
  // Not even the action or the item is written for this kind, so the block stays blank from 240 to
  // its end.
  EXPECT_EQ(b.substr(240), blanks(1472 - 240));
}

TEST(ExpandLines, MemberFieldsOfTheKinds) {
  // TCP/IP with IP version 1: "IPV6" and both addresses; the IPv4 fields as held.
  auto u = line_entry("$LU", 28, 29);
  be_put_i16(u->info[0], 20, 512);
  // 0A 00 00 01 is 10.0.0.1. The IPv4 address and port are still written although the version word
  // at 650 selects IPv6.
  be_put_i32(u->info[0], 354, 0x0A000001);
  be_put_i16(u->info[0], 358, 3000);
  be_put_i16(u->info[0], 650, 1);
  u->info[0][652 + 15] = 1;  // ::1
  // The second address begins at 668, 16 bytes after the first at 652; its leading bytes 20 01
  // make it 2001::.
  u->info[0][668] = 0x20;
  u->info[0][669] = 0x01;
  std::string b = EXPAND_TEST_BLOCK(KAVO_EXP_INFO_LINES_LOAD, '0', 4, u.get(), 1472);
  EXPECT_EQ(at(b, L351::FRAME_SIZE), "00512");
  EXPECT_EQ(at(b, L351::DESTINATION_IPV4) + at(b, L351::DESTINATION_PORT), "10.0.0.1       03000");
  EXPECT_EQ(at(b, L351::IP_VERSION), "IPV6");
  EXPECT_NE(at(b, L351::SOURCE_IPV6), blanks(39));
  EXPECT_NE(at(b, L351::DESTINATION_IPV6), blanks(39));
  // Nothing set this value: it is the text for the 0 left by the zeroed record.
  EXPECT_EQ(at(b, L351::STATE_AFTER_RETRIES), "Down" + blanks(16));
  EXPECT_EQ(b.substr(448, 20), blanks(20)) << "the connect type is not written";

  // NAM: a response version of -1 stays blank; the five timers in pairs.
  auto n = line_entry("$LN", 8, 36);
  be_put_i16(n->info[0], 118, -1);
  be_put_i16(n->info[0], 120, 4);
  // The last of the five timers: 100 hundredths give 1.00 second in both forms.
  be_put_i32(n->info[0], 48, 100);
  be_put_i16(n->info[0], 58, 0);
  b = EXPAND_TEST_BLOCK(KAVO_EXP_INFO_LINES_LOAD, '0', 4, n.get(), 1472);
  EXPECT_EQ(at(b, L353::RESPONSE_VERSION) + at(b, L353::LINE_TF), "     00004");
  EXPECT_EQ(at_i(b, L353::TIMERS_DD, 4) + at_i(b, L353::TIMERS, 4), "0000001.0000:00:01.00");
  EXPECT_EQ(at(b, L353::CONNECT_TYPE), "ActiveandPassive" + blanks(4));

  // CSM statistics: the layer 2 counters out of the record's order, the modem bytes.
  auto c = line_entry("$LC", 7, 10);
  // The block takes the counters at 60, 68 and 64 in that order, so the values 1, 2 and 3 would
  // come out as 1, 3, 2 if they were copied straight through.
  be_put_i32(c->stats[0], 60, 1);
  be_put_i32(c->stats[0], 68, 2);
  be_put_i32(c->stats[0], 64, 3);
  be_put_i32(c->stats[0], 176, 6);
  be_put_i16(c->stats[0], 184, 2);
  // A single modem byte is set, so a shift by one byte would move the T to CTS or DSR.
  c->stats[0][181] = 1;
  b = EXPAND_TEST_BLOCK(KAVO_EXP_STATS_LINES_LOAD, '0', 4, c.get(), 1472);
  EXPECT_EQ(at_i(b, L358::L2_COUNTERS, 0) + at_i(b, L358::L2_COUNTERS, 1) + at_i(b, L358::L2_COUNTERS, 2),
            "000000000100000000020000000003");
  EXPECT_EQ(at_i(b, L358::L2_MORE, 5), "0000000006");
  EXPECT_EQ(at(b, L358::PRIMARY_CPU), "02");
  EXPECT_EQ(at(b, L358::CTS) + at(b, L358::DCD) + at(b, L358::DSR), "FTF");

  // NAM statistics: five counters per message type.
  auto s = line_entry("$LS", 8, 36);
  be_put_i32(s->stats[0], 36, 11);         // active connect sent
  be_put_i32(s->stats[0], 36 + 112, 12);   // and its last error
  be_put_i32(s->stats[0], 200, 13);
  b = EXPAND_TEST_BLOCK(KAVO_EXP_STATS_LINES_LOAD, '0', 4, s.get(), 1472);
  // The two values 112 bytes apart in the record land 40 bytes apart in the block, at 416 and 456,
  // which is four ten-digit fields further on. The third goes to 954.
  EXPECT_EQ(b.substr(416, 10) + b.substr(456, 10) + b.substr(954, 10), "000000001100000000120000000013");
  EXPECT_EQ(b.substr(392, 24), blanks(24));
}

TEST(ExpandLines, RatesAreNeverNegativeInTheirDigits) {
  auto l = line_entry("$LR", 7, 10);
  // The fourth value is negative on purpose: -5 must print as 19 zeros, because a minus sign would
  // break the all-digit field.
  l->rate[0] = EXPAND_RATE_BLOCK{1, 0, 1000, -5, 64000, 0, 77};
  std::string b = EXPAND_TEST_BLOCK(KAVO_EXP_STATS_LINES_MC1_LOAD, '0', 4, l.get(), L361::LENGTH);
  EXPECT_EQ(at(b, L361::FRAMES_SENT), "0000000000000001000");
  EXPECT_EQ(at(b, L361::FRAMES_RECEIVED), std::string(19, '0'));
  EXPECT_EQ(at(b, L361::BYTES_SENT), "0000000000000064000");
  EXPECT_EQ(at(b, L361::LINE_QUALITY), "00077");
  EXPECT_EQ(b.back(), ' ');
}

// A line whose records cannot be read keeps the ones last read; nothing of
// the failed read reaches them.
TEST_F(ExpandProvider, AnUnreadableLineKeepsItsLastRecords) {
  pass();
  const EXPAND_DETAIL_LINE* l = line("$LA1");
  ASSERT_NE(l, nullptr);
  // Copies, because l points to the live record that the second pass works on.
  const std::string status(l->status[0], EXPAND_LINE_STATUS_LENGTH);
  const std::string info(l->info[0], 198);
  net.line("$LA1")->unreadable = true;
  // Needs the flag set above. The entry is read through the same pointer afterwards, so the line
  // must also keep its place in the provider's table.
  auto n = pass();
  EXPECT_EQ(std::string(l->status[0], EXPAND_LINE_STATUS_LENGTH), status);
  EXPECT_EQ(std::string(l->info[0], 198), info);
  // Element 0 of a notification is the entity and element 2 the item: a failed read must not
  // report a status change for this line.
  for (const N& x : n) EXPECT_FALSE(std::get<2>(x) == l->item && std::get<0>(x) == EXPAND_E_LINE_STATUS);
  // The kept record still formats as a normal block, with the line's name and its last known
  // state.
  const std::string b = EXPAND_TEST_BLOCK(KAVO_EXP_STATUS_LINES_LOAD, '0', l->item, l, L347::LENGTH);
  EXPECT_EQ(at(b, L347::LINE_NAME), "$LA1    ");
  EXPECT_EQ(at(b, L347::STATE_CODE), "3");
}
