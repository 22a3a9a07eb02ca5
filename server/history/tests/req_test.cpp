// The history requests: the database list and the counter catalogue, with their
// errors.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "history/hs_catalog.h"
#include "history/hs_db.h"
#include "history/req/hs_req.h"
#include "testing/node_fixture.h"
#include "wire/layouts/wire_layouts.h"
#include "wire/wire_errmsg.h"
#include "wire/wire_header.h"

namespace {

const char* kNames[4] = {"$DATA.HIST.HST01DB", "$DATA.HIST.HST02DB", "$DATA.HIST.HST03DB", "$DATA.HIST.HST04DB"};

// Builds a request of 240 blanks and sets just the header fields the handlers need, as six digits
// with leading zeros. Fields not set here stay blank.
std::string request(int code) {
  std::string r(240, ' ');
  char digits[7];
  snprintf(digits, sizeof digits, "%06d", 240);
  r.replace(HS_MSG_LENGTH, 6, digits);
  r.replace(HS_MSG_NBR, 6, "000044");
  snprintf(digits, sizeof digits, "%06d", code);
  r.replace(HS_SUB_MSG_NBR, 6, digits);
  r.replace(HS_HEADER_LENGTH, 6, "000200");
  return r;
}

// A reader of the reply through the shared layout, as a client decoder reads it.
std::string field(const std::string& reply, const WIRE_FIELD& f) { return reply.substr(f.offset, f.width); }
std::string trimmed(std::string s) {
  // For a string of blanks find_last_not_of gives npos, and npos + 1 is 0, so the whole string is
  // erased.
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// The history configuration is shared by the whole process, so it is put back to its defaults
// after each test. The node member gives each test a node of its own.
class HistoryRequests : public ::testing::Test {
 protected:
  void configure(std::vector<bool> levels) {
    // Starting from the defaults removes names set by an earlier call, so a test may configure
    // several times. The levels are checked last, once the names are in place.
    HISTORY_CONFIG_DEFAULTS();
    for (int l = 0; l < 4; ++l)
      if (levels[l]) HISTORY_CONFIG_SET_NAME(static_cast<int16_t>(l + 1), kNames[l], static_cast<int16_t>(strlen(kNames[l])));
    HISTORY_CHECK_LEVELS();
  }
  // The 241 walk as the client does it: each reply's first 240 bytes go back.
  std::vector<std::string> walk241() {
    std::vector<std::string> out;
    std::string req = request(241);
    // The limit of 10 ends the walk even if the handler keeps asking to be called again; a full
    // list needs 5 replies.
    for (int i = 0; i < 10; ++i) {
      char reply[L241::LENGTH + 8];
      int16_t len = 0;
      KAVO_HIST_DB_ENM_CMD(nullptr, req.data(), static_cast<int32_t>(req.size()), reply, &len);
      out.emplace_back(reply, static_cast<size_t>(len));
      if (reply[HS_FLAG_AIO] != Const_kavo_aio_request_again) break;
      // No context is passed, so the position in the list travels in these 240 bytes, and the next
      // request is the reply's own start.
      req.assign(reply, 240);
    }
    return out;
  }
  void TearDown() override { HISTORY_CONFIG_DEFAULTS(); }
  TestNode node;
};

}  // namespace

TEST_F(HistoryRequests, DatabaseListEndsAtTheFirstDisabledLevel) {
  struct Case {
    std::vector<bool> levels;
    // In the second case level 4 has a name but level 3 does not, so the list stops after 2
    // databases and level 4 is not reported.
    size_t databases;
  } cases[] = {{{true, true, false, false}, 2}, {{true, true, false, true}, 2}, {{true, true, true, true}, 4}};
  const char* secs[4] = {"0000000120", "0000000600", "0000003600", "0000086400"};
  for (const Case& c : cases) {
    configure(c.levels);
    auto blocks = walk241();
    // One block per database and a last one that ends the list: four databases give five replies.
    ASSERT_EQ(c.databases + 1, blocks.size());
    for (size_t i = 0; i < blocks.size(); ++i) {
      const std::string& b = blocks[i];
      ASSERT_EQ(static_cast<size_t>(L241::LENGTH), b.size());
      EXPECT_EQ('<', b[L241::LENGTH - 1]);
      EXPECT_EQ("I", field(b, L241::ENUM_MARK));
      char idx[24];
      snprintf(idx, sizeof idx, "%05zu", i);
      EXPECT_EQ(idx, field(b, L241::ENUM_INDEX));
      // The index counts from 00000, and the first reply alone carries the first-response flag.
      EXPECT_EQ(i == 0 ? 'T' : 'F', b[HS_FLAG_FIRST_RESPONSE]);
      EXPECT_EQ(Const_kavo_ei_none, b[HS_ERROR_INDICATOR]);
      if (i < c.databases) {
        EXPECT_EQ('0', b[HS_FLAG_STREAM]);
        EXPECT_EQ(std::to_string(i + 1), field(b, L241::DB_NBR));
        EXPECT_EQ(secs[i], field(b, L241::DB_INTERVAL_SECS));
        EXPECT_NE("", trimmed(field(b, L241::DB_INTERVAL_TEXT)));
      } else {
        EXPECT_EQ('2', b[HS_FLAG_STREAM]);  // the bare header ends the list
        EXPECT_EQ(" ", field(b, L241::DB_NBR));
      }
    }
  }
}

TEST_F(HistoryRequests, DatabaseListErrors) {
  configure({false, false, false, false});
  auto off = walk241();
  ASSERT_EQ(1u, off.size());
  EXPECT_EQ(Const_kavo_ei_nonfatal, off[0][HS_ERROR_INDICATOR]);
  EXPECT_EQ("Feature not available - history", trimmed(off[0].substr(HS_ERROR_TEXT, HS_ERROR_TEXT_LENGTH)));
  configure({true, false, false, false});
  std::string req = request(241);
  // Puts a letter inside the five-digit index that follows the mark at offset 65. The handler must
  // answer with the reissue text and not go on from a misread position.
  req.replace(65, 6, "I12x45");
  char reply[L241::LENGTH];
  int16_t len = 0;
  KAVO_HIST_DB_ENM_CMD(nullptr, req.data(), 240, reply, &len);
  EXPECT_EQ("Resources have been released (Reissue request)",
            trimmed(std::string(reply + HS_ERROR_TEXT, HS_ERROR_TEXT_LENGTH)));
}

namespace {

// A request-context keeper for one context of one int16, as the general
// server's contexts are for this handler.
int16_t g_context_value = 0;
bool g_context_exists = false;
// Stands in for the context keeper: it hands out the same int16 each time and sets fresh to -1 on
// the first call and to 0 after that, which tells the handler when to start anew.
int16_t fake_context(CONTEXT_CONTROL*, void** data, int16_t size, CONTEXT_CLEANUP_FN, int16_t* fresh, char* reply,
                     const char*, void*) {
  EXPECT_EQ(2, size);
  *fresh = g_context_exists ? 0 : -1;
  g_context_exists = true;
  reply[65] = 'I';
  *data = &g_context_value;
  return -1;
}

}  // namespace

TEST_F(HistoryRequests, CounterCatalogueOneBlockPerCounterThenAnEndBlock) {
  configure({true, false, false, false});
  // The hook is shared by the whole process, so it is taken out again after the walk.
  INIT_HEADER_SET_CONTEXT_HOOK(fake_context);
  g_context_exists = false;
  g_context_value = 77;  // a new context starts at 0 whatever the memory held
  // The control only has to be something other than null, since fake_context does not look at it.
  auto* control = reinterpret_cast<CONTEXT_CONTROL*>(&g_context_value);
  // The same request is sent each time; unlike the 241 walk, the position is kept in the context
  // value between calls.
  std::string req = request(242);
  std::vector<std::string> blocks;
  int16_t rc = 0;
  for (int i = 0; i < 200; ++i) {
    char reply[L242::LENGTH];
    int16_t len = 0;
    rc = KAVO_HIST_REQ_ENM_CMD(control, req.data(), 240, reply, &len);
    ASSERT_EQ(L242::LENGTH, len);
    blocks.emplace_back(reply, static_cast<size_t>(len));
    // A result of 5 means that more blocks follow; 3 ends the exchange.
    if (rc != 5) break;
  }
  INIT_HEADER_SET_CONTEXT_HOOK(nullptr);
  EXPECT_EQ(3, rc);
  // 105 counters and the end block. Counter n is in block n - 1.
  ASSERT_EQ(106u, blocks.size());
  for (int n = 1; n <= 105; ++n) {
    const std::string& b = blocks[n - 1];
    const HIST_COUNTER_DEF* d = HIST_COUNTER(static_cast<int16_t>(n));
    EXPECT_EQ('<', b[L242::LENGTH - 1]);
    char num[16];
    snprintf(num, sizeof num, "%05d", n);
    EXPECT_EQ(num, field(b, L242::COUNTER_NBR));
    // The reply field holds 40 characters, so longer names are cut. Counter 80, checked below, is
    // one of them.
    EXPECT_EQ(std::string(d->counter_name).substr(0, 40), trimmed(field(b, L242::COUNTER_NAME)));
    snprintf(num, sizeof num, "%02d", d->units_nbr);
    EXPECT_EQ(num, field(b, L242::UNITS_NBR));
    snprintf(num, sizeof num, "%02d", d->group_nbr);
    EXPECT_EQ(num, field(b, L242::GROUP_NBR));
    EXPECT_EQ(std::string(1, d->key_needed), field(b, L242::KEY_NEEDED));
  }
  EXPECT_EQ("Redirected name resolution requested pro", field(blocks[79], L242::COUNTER_NAME));
  EXPECT_EQ("F", field(blocks[0], L242::KEY_NEEDED));
  // A counter that needs no key has a blank key kind; counters 2 and 28 show the kinds 01 and 02.
  EXPECT_EQ("  ", field(blocks[0], L242::KEY_KIND));
  EXPECT_EQ("SYSTEM", trimmed(field(blocks[0], L242::GROUP_TEXT)));
  EXPECT_EQ("TPS", trimmed(field(blocks[0], L242::UNITS_TEXT)));
  EXPECT_EQ("01", field(blocks[1], L242::KEY_KIND));
  EXPECT_EQ("02", field(blocks[27], L242::KEY_KIND));
  EXPECT_EQ("PROCESS", trimmed(field(blocks[27], L242::GROUP_TEXT)));
  // The end block carries no counter and no error.
  EXPECT_EQ("     ", field(blocks[105], L242::COUNTER_NBR));
  EXPECT_EQ(Const_kavo_ei_none, blocks[105][HS_ERROR_INDICATOR]);
}

TEST_F(HistoryRequests, CounterCatalogueErrors) {
  char reply[L242::LENGTH];
  int16_t len = 0;
  std::string req = request(242);
  configure({true, false, false, false});
  // No context keeper: the request cannot go on.
  EXPECT_EQ(1, KAVO_HIST_REQ_ENM_CMD(nullptr, req.data(), 240, reply, &len));
  EXPECT_EQ("Resources have been released (Reissue request)",
            trimmed(std::string(reply + HS_ERROR_TEXT, HS_ERROR_TEXT_LENGTH)));
  configure({false, false, false, false});
  // The keeper is in place this time, so the error must come from the history levels being off and
  // not from a missing context.
  INIT_HEADER_SET_CONTEXT_HOOK(fake_context);
  g_context_exists = false;
  EXPECT_EQ(3, KAVO_HIST_REQ_ENM_CMD(reinterpret_cast<CONTEXT_CONTROL*>(&g_context_value), req.data(), 240, reply,
                                     &len));
  INIT_HEADER_SET_CONTEXT_HOOK(nullptr);
  EXPECT_EQ("Feature not available - history", trimmed(std::string(reply + HS_ERROR_TEXT, HS_ERROR_TEXT_LENGTH)));
}
