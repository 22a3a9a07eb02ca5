// The SPI request layer against a control point of the test's own: records
// across data lists and continued replies, error lists, names that do not
// fit, and the time-out of the exchange.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/base/bigendian.h"
#include "platform/base/errors.h"
#include "testing/node_fixture.h"
#include "util/ut_spi.h"

namespace {

// What the fake control point answers and what it saw.
struct FAKE {
  int records = 0;          // route records in all
  int per_list = 2;         // map occurrences per data list
  // With the defaults a reply holds at most 3 x 2 = 6 records.
  int lists_per_reply = 3;  // data lists per reply; more go on with a context token
  int16_t retcode = 0;
  int16_t spi_error = 0;    // an error token in the first data list
  int16_t fs_error = 0;     // the exchange fails with it
  // Counted before fs_error is looked at, so failed exchanges are included.
  int exchanges = 0;
  // This list and the two below gain one entry for each command that gets past fs_error, so the
  // same index means the same command in all three.
  std::vector<std::string> names;     // object names of the commands
  std::vector<int> contexts;          // context value of each command (-1 none)
  std::vector<std::string> managers;  // manager tokens (non-TCP/IP)
} g;

// The reply is built in the buffer that holds the command. Whatever the fake needs from the
// command must therefore be read before SSINIT formats the buffer again.
int16_t fake_exchange(int16_t, char* buf, int32_t write_count, int32_t read_count, int32_t* count_read) {
  ++g.exchanges;
  EXPECT_TRUE(SPI_BUFFER_VALID(buf, write_count));
  if (g.fs_error) return g.fs_error;
  char v[64];
  int16_t n = 0;
  SSPUTTKN(buf, TKN_RESET_BUFFER);
  g.names.push_back(SSGETTKN(buf, TKN_OBJECT_NAME, v, sizeof v, 1, &n) == SPI_OK ? std::string(v, n) : "?");
  g.managers.push_back(SSGETTKN(buf, TKN_MANAGER, v, 32, 1, &n) == SPI_OK ? std::string(v, 32) : "");
  int start = 0;
  // The -1 is replaced if a context token is found, so the list has an entry for a command either
  // way.
  g.contexts.push_back(-1);
  if (SSGETTKN(buf, TKN_CONTEXT, v, sizeof v, 1, &n) == SPI_OK) {
    // The context is the number of the next record, as the fake put it into the reply before.
    start = be_get_i32(v, 0);
    g.contexts.back() = start;
  }
  SSID ssid = SSID_MAKE("TANDEM", be_get_i16(buf, 24), be_get_i16(buf, 26));
  int16_t command = be_get_i16(buf, 30), object = be_get_i16(buf, 32);
  const SPI_MAP* map = SPI_UT_MAP(80, command, object);
  SSINIT(buf, read_count - 6, ssid, 0, command, object);
  SSPUTTKN_INT(buf, TKN_RETCODE, g.retcode);
  int at = start;
  // The first list is written even when there are no records, so an empty answer still has a data
  // list with a name, and an error list has a place to go.
  for (int l = 0; l < g.lists_per_reply && (at < g.records || l == 0); ++l) {
    SSPUTTKN(buf, TKN_DATA_LIST);
    std::string name = "$ZTC0.R" + std::to_string(at);
    SSPUTTKN(buf, TKN_OBJECT_NAME, name.data(), static_cast<int16_t>(name.size()));
    if (g.spi_error && l == 0) {
      SSPUTTKN(buf, TKN_ERROR_LIST);
      char e[14] = {};
      // The number fills the last two of the 14 bytes; the write-read test takes it from the same
      // offset.
      be_put_i16(e, 12, g.spi_error);
      SSPUTTKN(buf, TKN_ERROR, e, 14);
      SSPUTTKN(buf, TKN_END_LIST);
    }
    for (int k = 0; k < g.per_list && at < g.records; ++k, ++at) {
      std::vector<char> rec(static_cast<size_t>(map->length), 0);
      // The record's own number is all it holds, so a caller can check both completeness and
      // order.
      be_put_i32(rec.data(), 0, at);
      SSPUT(buf, *map, rec.data());
    }
    SSPUTTKN(buf, TKN_END_LIST);
  }
  // Records are left over: the token tells the caller to ask again and where to go on. With 17
  // records the replies hold 0 to 5, 6 to 11 and 12 to 16, and the last has no token.
  if (at < g.records) {
    char c[4];
    be_put_i32(c, 0, at);
    SSPUTTKN(buf, TKN_CONTEXT, c, 4);
  }
  // The length is read back after the last token is in, so that count_read covers the whole reply.
  int64_t used = 0;
  SSGETTKN_INT(buf, TKN_USED_LENGTH, &used);
  *count_read = static_cast<int32_t>(used);
  return 0;
}

// Gives each test a fresh fake and a newly initialised context. The exchange hook is global, so
// TearDown takes it out again.
class SpiLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    g = FAKE{};
    SPI_UT_SET_EXCHANGE(fake_exchange);
    INIT_CONTEXT_TCPIP(ctx());
  }
  void TearDown() override { SPI_UT_SET_EXCHANGE(nullptr); }
  // The context is a plain block of CONTEXT_TCPIP_DATA_SIZE bytes that mem owns, viewed as its
  // structure.
  CONTEXT_TCPIP* ctx() { return reinterpret_cast<CONTEXT_TCPIP*>(mem.data()); }
  // Reads every route record of "$ZTC0": their first int32s.
  std::vector<int> routes(const std::string& manager = "$ZTC0", const std::string& object = "") {
    std::vector<int> got;
    char name[48], rec[28];
    int16_t nl = 0;
    // A call hands out one record and keeps its place in the context, so the same ctx must go in
    // each time. False ends the loop both at the end of the data and on an error.
    while (SPI_TCPIP(1, 80, SPI_CMD_INFO, SPI_OBJ_ROUTE, nullptr, nullptr, ctx(), manager.data(),
                     static_cast<int16_t>(manager.size()), object.data(), static_cast<int16_t>(object.size()),
                     &error, name, &nl, rec, sizeof rec)) {
      EXPECT_EQ('R', name[0]);  // the process qualifier is removed
      got.push_back(be_get_i32(rec, 0));
      // Stops a loop that would otherwise not end if the layer kept handing out records.
      if (got.size() > 1000) break;
    }
    return got;
  }
  std::vector<char> mem = std::vector<char>(CONTEXT_TCPIP_DATA_SIZE);
  // Starts at -1 so that a 0 afterwards shows that the layer set it.
  int16_t error = -1;
};

// The record numbers the fake gives out for n records: upto(3) is 0, 1, 2.
std::vector<int> upto(int n) {
  std::vector<int> v;
  for (int i = 0; i < n; ++i) v.push_back(i);
  return v;
}

TEST_F(SpiLayer, ThreeListsOfTwoGiveSixRecordsThenTheEnd) {
  g.records = 6;
  EXPECT_EQ(upto(6), routes());
  EXPECT_EQ(0, error);
  // The sixth record fills the reply exactly, so there is no context token and no second exchange.
  EXPECT_EQ(1, g.exchanges);
  EXPECT_EQ(0, ctx()->count);
  EXPECT_EQ("$ZTC0", g.names[0]);
  EXPECT_EQ("", g.managers[0]);  // no manager token for TCP/IP
}

TEST_F(SpiLayer, ContextTokenContinuesInOrderAcrossExchanges) {
  g.records = 17;  // 6 a reply: three exchanges
  EXPECT_EQ(upto(17), routes());
  ASSERT_EQ(3, g.exchanges);
  // The first command carries no context; the others carry the first record number not yet sent.
  EXPECT_EQ((std::vector<int>{-1, 6, 12}), g.contexts);
}

// The reply still has one data list with an object name in it, which must not pass for a record.
TEST_F(SpiLayer, ReplyWithoutRecordsEnds) {
  EXPECT_TRUE(routes().empty());
  EXPECT_EQ(0, error);
  EXPECT_EQ(1, g.exchanges);
}

TEST_F(SpiLayer, ErrorsEndWithFalse) {
  struct {
    // An error inside the reply, by token or by return code, ends the reading with error at 0.
    // Only a failure of the exchange itself puts its number there.
    int16_t retcode, spi_error, fs_error, want_error;
  } cases[] = {{0, 7, 0, 0}, {-2, 0, 0, 0}, {0, 0, FETIMEDOUT, FETIMEDOUT}, {0, 0, 201, 201}};
  for (auto c : cases) {
    g = FAKE{};
    // Records are there in each case, so an empty result comes from the error alone.
    g.records = 4;
    g.retcode = c.retcode;
    g.spi_error = c.spi_error;
    g.fs_error = c.fs_error;
    INIT_CONTEXT_TCPIP(ctx());
    EXPECT_TRUE(routes().empty()) << c.retcode << " " << c.spi_error << " " << c.fs_error;
    EXPECT_EQ(c.want_error, error);
    EXPECT_EQ(0, ctx()->count);
  }
}

// Calls the step below SPI_TCPIP directly, so the command has to be built by hand in the context's
// own buffer.
TEST_F(SpiLayer, WriteReadHandsTheErrorTokenBack) {
  g.records = 1;
  g.spi_error = 1234;
  char* b = SPI_CONTEXT_BUFFER(ctx());
  SSINIT(b, CONTEXT_TCPIP_BUFFER_LENGTH, SSID_MAKE("TANDEM", 80, 0), 0, SPI_CMD_INFO, SPI_OBJ_ROUTE);
  SSPUTTKN(b, TKN_OBJECT_NAME, "$ZTC0", 5);
  char e[14] = {};
  int16_t err = -1;
  // The exchange itself went well, so err is 0 and the failure shows only in the result and in the
  // token copied to e.
  EXPECT_EQ(0, SPI_BUFFER_WRITEREAD(1, b, 5000, CONTEXT_TCPIP_BUFFER_LENGTH, &err, e));
  EXPECT_EQ(0, err);
  EXPECT_EQ(1234, be_get_i16(e, 12));
}

TEST_F(SpiLayer, NamesThatDoNotFitAreRefusedNotCut) {
  g.records = 2;
  // 40 + "." + 10 would reach 51 characters: refused, nothing sent.
  TestNode node;  // the direct form names this node's system
  EXPECT_TRUE(routes("$" + std::string(39, 'M'), std::string(10, 'O')).empty());
  EXPECT_EQ(SPI_UT_NAME_TOO_LONG, error);
  EXPECT_EQ(0, g.exchanges);
  // 47 characters in all are sent whole.
  INIT_CONTEXT_TCPIP(ctx());
  EXPECT_EQ(upto(2), routes("$" + std::string(34, 'M'), std::string(11, 'O')));
  ASSERT_EQ(1, g.exchanges);
  EXPECT_EQ(47u, g.names[0].size());

  // The direct form: 30 characters are refused, 20 go whole, with this
  // node's system in the manager token.
  char spi_error[14], name[48];
  int16_t nl = 0;
  INIT_CONTEXT_TCPIP(ctx());
  std::string obj30(30, 'P'), obj20(20, 'P');
  EXPECT_EQ(0, SPI_TCPIP_DIRECT(1, 80, SPI_CMD_INFO, SPI_OBJ_ROUTE, nullptr, nullptr, nullptr, nullptr, ctx(),
                                obj30.data(), 30, nullptr, 0, &error, spi_error, name, &nl));
  EXPECT_EQ(SPI_UT_NAME_TOO_LONG, error);
  EXPECT_EQ(1, g.exchanges);
  // The context is not initialised again after the refusal: a refused name leaves it fit for the
  // next request.
  EXPECT_EQ(-1, SPI_TCPIP_DIRECT(1, 80, SPI_CMD_INFO, SPI_OBJ_ROUTE, nullptr, nullptr, nullptr, nullptr, ctx(),
                                 obj20.data(), 20, nullptr, 0, &error, spi_error, name, &nl));
  EXPECT_EQ(obj20, g.names.back());
  EXPECT_EQ("R0", std::string(name, nl));
}

TEST(SpiMapsTable, CombinationsAndSsids) {
  struct {
    int16_t subsystem, command, object;
    int16_t number, length, version;
  } rows[] = {{80, 3, 17, 13, 190, 0x4300}, {80, 3, 22, 14, 482, 0x4300}, {80, 3, 30, 15, 28, 0x4300},
              {80, 8, 17, 24, 158, 0x4300}, {80, 8, 22, 25, 4, 0x4300},   {80, 8, 30, 26, 4, 0x4300},
              {30, 7, 17, 37, 544, 0x4707}, {189, 3, 88, 307, 328, 0x4628}, {30, 3, 17, 26, 74, 0x4314}};
  for (auto r : rows) {
    const SPI_MAP* m = SPI_UT_MAP(r.subsystem, r.command, r.object);
    ASSERT_NE(nullptr, m) << r.subsystem << " " << r.command << " " << r.object;
    // A map number is unique only within its subsystem: 26 appears in the table for both 80 and
    // 30.
    EXPECT_EQ(SPI_MAP_TOKEN(r.number), m->token);
    EXPECT_EQ(r.length, m->length);
    EXPECT_EQ(r.version, m->version);
  }
  // The extra token pair selects another map for the same combination: 30, 3, 17 gives map 26
  // without it and map 16 with it.
  SPI_TOKEN_PAIR line_sets{0x0B020015, 1};
  EXPECT_EQ(SPI_MAP_TOKEN(16), SPI_UT_MAP(30, 3, 17, &line_sets)->token);
  EXPECT_EQ(nullptr, SPI_UT_MAP(80, 7, 17));
  SSID s;
  // The key and the number in the SSID can differ: 189 loads number 31. The owner is filled with
  // blanks to 8 characters.
  SPI_UT_LOAD_SSID(189, &s);
  EXPECT_EQ(0, std::memcmp(s.owner, "TANDEM  ", 8));
  EXPECT_EQ(31, s.number);
  EXPECT_EQ(0x4705, s.version);
  SPI_UT_LOAD_SSID(80, &s);
  EXPECT_EQ(0x4706, s.version);
}

// EXPECT_DEATH runs the call in a child process, so the test program outlives the abort. An
// unknown combination, by contrast, just gives a null map.
TEST(SpiMapsTableDeath, UnknownSubsystemIsAnInternalError) {
  SSID s;
  EXPECT_DEATH(SPI_UT_LOAD_SSID(81, &s), "");
}

}  // namespace
