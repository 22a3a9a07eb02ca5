// The client's decoders of the SQL/MP catalog replies (308 to 316) on blocks
// of the real family: a test node started by kavo-server with catalogs the
// test writes, every code sent over loopback as the client frames it and
// sent again while the server asks for it. Each block is decoded field by
// field, and its decoded values are held against the fixture's rows.
// Runs alone: it starts the family.
#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

// The server's headers before any Qt header.
#include "core/tests/tcpip_test_client.h"
#include "subsys/znet/tests/znet_walk_client.h"
#include "testing/kavo_server.h"
#include "testing/proc_fixture.h"
#include "server/wire/layouts/wire_layouts.h"
#include "wire/wire_header.h"

#include "client/net/tests/sqlmp_columns.h"

namespace {

using namespace tcpiptest;
using namespace znettest;
using namespace statuscheck;

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream t;
  t << in.rdbuf();
  return t.str();
}

std::string pad(std::string t, size_t n) {
  t.resize(n, ' ');
  return t;
}
std::string patterns(const std::string& catalog, const std::string& object) { return pad(catalog, 47) + pad(object, 47); }

// A catalog time (GMT) as the blocks carry it: local civil time, 20 digits.
std::string local(const std::string& gmt) {
  tm g{};
  strptime(gmt.c_str(), "%Y-%m-%d %H:%M:%S", &g);
  time_t t = timegm(&g);
  tm l{};
  localtime_r(&t, &l);
  char out[32];
  strftime(out, sizeof out, "%Y%m%d%H%M%S", &l);
  return std::string(out) + "000000";
}

// Three catalogs on $DATA (CATC without a VERSIONS table), a row in every
// catalog table of CATA with every column set, a row of FILES naming a file
// the node has not got, and twelve partitions of one file in CATB written
// in reverse (more blocks of 312 than one reply holds).
std::string catalogs() {
  std::string t =
      "SYSTEM-CATALOG $SYSTEM.SQL\n"
      "SYSTEM-VERSION 350\n"
      "ROW $SYSTEM.SQL CATALOGS \\TEST1.$DATA.CATA|SQL/MP|350|2024-01-01 00:00:00|U\n"
      "ROW $SYSTEM.SQL CATALOGS \\TEST1.$DATA.CATB|SQL/MP|340\n"
      "ROW $SYSTEM.SQL CATALOGS \\TEST1.$DATA.CATC|SQL/MP|330|2023-06-30 23:59:00|S\n"
      "TABLE $DATA.CATA VERSIONS\n"
      "TABLE $DATA.CATB VERSIONS\n"
      "ROW $DATA.CATA TABLES \\TEST1.$DATA.APP.ORDERS|TA|7|3|100|1|2024-01-01 00:00:00|2024-02-01 12:30:00|OOOO|G|1|"
      "ENABLE\n"
      "ROW $DATA.CATA BASETABS \\TEST1.$DATA.APP.ORDERS|Y|N|\\TEST1.$DATA.APP.ORDERF|2024-01-02 03:04:00|123456|80|Y|N\n"
      "ROW $DATA.CATA FILES \\TEST1.$DATA.APP.ORDERS|K|4096|16|32|900|2|Y|Y|N|Y|N|Y|N|Y|2024-05-06 07:08:00|5000|7|"
      "80|Y|Y|2|16|32|5000|1\n"
      "ROW $DATA.CATA FILES \\TEST1.$DATA.APP.GONE|K|4096|16|32|900\n"
      "ROW $DATA.CATA PARTNS \\TEST1.$DATA.APP.ORDERS|N|\\TEST1.$WORK.APP.ORDERS|\\TEST1.$DATA.CATA|M\n"
      "ROW $DATA.CATA PARTNS \\TEST1.$DATA.APP.ORDERS|Y|\\TEST1.$DATA.APP.ORDERS|\\TEST1.$DATA.CATA|A\n"
      "ROW $DATA.CATA INDEXES \\TEST1.$DATA.APP.ORDERS|\\TEST1.$DATA.APP.ORDERX|9|2|2024-01-01 00:00:00|65|Y|Y|N|"
      "1|40|\\TEST1.$DATA.APP.ORDERX|OOOO|G|1\n"
      "ROW $DATA.CATA PROGRAMS \\TEST1.$DATA.APP.PROG|100|1|2024-01-01 00:00:00|NUNU|2024-03-01 00:00:00|Y|Y|N|Y|"
      "G|1|1|N|Y|ALL|UNCONDITIONAL|N|Y\n"
      "ROW $DATA.CATA USAGES \\TEST1.$DATA.APP.ORDERX|IN|IX|\\TEST1.$DATA.APP.ORDERS|TA|\\TEST1.$DATA.CATA|"
      "\\TEST1.$DATA.CATA\n"
      "ROW $DATA.CATA USAGES \\TEST1.$DATA.APP.ORDERS|TA|PU|\\TEST1.$DATA.APP.PROG|PG|\\TEST1.$DATA.CATA|"
      "\\TEST1.$DATA.CATA\n";
  for (int i = 11; i >= 0; --i)
    t += "ROW $DATA.CATB PARTNS \\TEST1.$DATA.BIG.F|N|\\TEST1.$DATA.BIG.P" + std::to_string(i) + "|\\TEST1.$DATA.CATB|K" +
         (i < 10 ? "0" : "") + std::to_string(i) + "\n";
  return t;
}

// The decoded values a row must have, by field name; a field not named is
// blank (-1 for a number). "*" stands for any value but blank, "?" for any
// value, and a value ending in "..." for one that begins with the text
// before it.
using ROW = std::vector<std::pair<std::string, std::string>>;
struct CASE {
  int code;
  std::string params;
  std::vector<ROW> rows;
};

std::vector<CASE> cases() {
  const std::string cata = patterns("$DATA.CATA", "$DATA.APP.*");
  const std::string t0 = local("2024-01-01 00:00:00");
  std::vector<ROW> big;
  for (int i = 0; i < 12; ++i)
    big.push_back({{"CATALOG", "$DATA.CATB"},
                   {"FILE_NAME", "$DATA.BIG.F"},
                   {"PARTITION_NAME", "$DATA.BIG.P" + std::to_string(i)},
                   {"PARTITION_CATALOG", "$DATA.CATB"},
                   {"FIRST_KEY", std::string(i < 10 ? "K0" : "K") + std::to_string(i)}});
  return {
      {308, "",
       {{{"CATALOG", "$DATA.CATA"}, {"SUBSYSTEM", "SQL/MP"}, {"VERSION", "350"}, {"UPGRADE_TIME", t0},
         {"CATALOG_CLASS", "U"}},
        {{"CATALOG", "$DATA.CATB"}, {"SUBSYSTEM", "SQL/MP"}, {"VERSION", "340"}},
        {{"CATALOG", "$DATA.CATC"}, {"SUBSYSTEM", "SQL/MP"}, {"VERSION", "330"},
         {"UPGRADE_TIME", local("2023-06-30 23:59:00")}, {"CATALOG_CLASS", "S"},
         {"VERSIONS_ERROR", "Error SQL/MP (..."}}}},
      {309, cata,
       {{{"CATALOG", "$DATA.CATA"}, {"TABLE_NAME", "$DATA.APP.ORDERS"}, {"TABLE_TYPE", "TA"}, {"TABLE_CODE", "7"},
         {"COLUMN_COUNT", "3"}, {"OWNER", "100,1"}, {"CREATE_TIME", t0}, {"REDEF_TIME", local("2024-02-01 12:30:00")},
         {"SECURITY_VECTOR", "OOOO"}, {"SECURITY_MODE", "G"}, {"OBJECT_VERSION", "1"}, {"SIMILARITY_CHECK", "ENABLE"}}}},
      {310, cata,
       {{{"CATALOG", "$DATA.CATA"}, {"TABLE_NAME", "$DATA.APP.ORDERS"}, {"CONSTRAINTS", "Y"},
         {"FILE_NAME", "$DATA.APP.ORDERF"}, {"STATISTICS_TIME", local("2024-01-02 03:04:00")},
         {"ROW_COUNT", "123456"}, {"ROW_SIZE", "80"}, {"VALID_DEF", "Y"}}}},
      {311, cata,
       {{{"CATALOG", "$DATA.CATA"}, {"FILE_NAME", "$DATA.APP.ORDERS"}, {"FILE_TYPE", "K"}, {"BLOCK_SIZE", "4096"},
         {"PRIMARY_EXTENT", "16"}, {"SECONDARY_EXTENT", "32"}, {"MAX_EXTENTS", "900"}, {"LOCK_LENGTH", "2"},
         {"FLAGS[0]", "Y"}, {"FLAGS[1]", "Y"}, {"FLAGS[3]", "Y"}, {"FLAGS[5]", "Y"}, {"FLAGS[7]", "Y"},
         {"NO_PURGE_UNTIL", local("2024-05-06 07:08:00")}, {"CATALOG_EOF", "5000"}, {"NONEMPTY_BLOCKS", "7"},
         {"RECORD_SIZE", "80"}, {"AUDIT_COMPRESS", "Y"}, {"PARTITION_ARRAY", "Y"}, {"DCOMPRESS_TYPE", "2"},
         {"PRIMARY_EXTENT_32", "16"}, {"SECONDARY_EXTENT_32", "32"}, {"EOF_64", "5000"}, {"FILE_FORMAT", "1"},
         // The label of the node's real file.
         {"EXTENTS_NOW", "*"}, {"EOF_NOW", "5000"}, {"PERCENT_FULL_NOW", "*"}, {"MAX_SIZE_NOW", "*"},
         {"INDEX_LEVELS_NOW", "?"}},
        {{"CATALOG", "$DATA.CATA"}, {"FILE_NAME", "$DATA.APP.GONE"}, {"FILE_TYPE", "K"}, {"BLOCK_SIZE", "4096"},
         {"PRIMARY_EXTENT", "16"}, {"SECONDARY_EXTENT", "32"}, {"MAX_EXTENTS", "900"}}}},
      {312, cata,
       {{{"CATALOG", "$DATA.CATA"}, {"FILE_NAME", "$DATA.APP.ORDERS"}, {"PRIMARY_PARTITION", "Y"},
         {"PARTITION_NAME", "$DATA.APP.ORDERS"}, {"PARTITION_CATALOG", "$DATA.CATA"}, {"FIRST_KEY", "A"}},
        {{"CATALOG", "$DATA.CATA"}, {"FILE_NAME", "$DATA.APP.ORDERS"}, {"PARTITION_NAME", "$WORK.APP.ORDERS"},
         {"PARTITION_CATALOG", "$DATA.CATA"}, {"FIRST_KEY", "M"}}}},
      {312, patterns("$DATA.CATB", "$DATA.BIG.F"), big},
      {313, cata,
       {{{"CATALOG", "$DATA.CATA"}, {"TABLE_NAME", "$DATA.APP.ORDERS"}, {"INDEX_NAME", "$DATA.APP.ORDERX"},
         {"TABLE_CODE", "9"}, {"COLUMN_COUNT", "2"}, {"CREATE_TIME", t0}, {"KEY_TAG", "65"}, {"UNIQUE_VALUE", "Y"},
         {"VALID_DEF", "Y"}, {"INDEX_LEVELS", "1"}, {"ROW_SIZE", "40"}, {"FILE_NAME", "$DATA.APP.ORDERX"},
         {"SECURITY_VECTOR", "OOOO"}, {"SECURITY_MODE", "G"}, {"OBJECT_VERSION", "1"}}}},
      {314, "", {{{"VERSION", "350"}}}},
      {315, cata,
       {{{"CATALOG", "$DATA.CATA"}, {"PROGRAM_NAME", "$DATA.APP.PROG"}, {"OWNER", "100,1"}, {"CREATE_TIME", t0},
         {"SECURITY_VECTOR", "NUNU"}, {"RECOMPILE_TIME", local("2024-03-01 00:00:00")}, {"AUTO_COMPILE", "Y"},
         {"VALID", "Y"}, {"CLEAR_ON_PURGE", "Y"}, {"SECURITY_MODE", "G"}, {"FORMAT_VERSION", "1"},
         {"CATALOG_VERSION", "1"}, {"SIMILARITY_INFO", "Y"}, {"RECOMPILE_MODE", "ALL"},
         {"CHECK_MODE", "UNCONDITIONAL"}, {"OSS_FILE", "Y"}}}},
      // Used by the object, then using it.
      {316, pad("$DATA.CATA", 47) + "1" + pad("$DATA.APP.ORDERS", 47),
       {{{"CATALOG", "$DATA.CATA"}, {"USED_NAME", "$DATA.APP.ORDERS"}, {"USED_TYPE", "TA"}, {"RELATIONSHIP", "PU"},
         {"USING_NAME", "$DATA.APP.PROG"}, {"USING_TYPE", "PG"}, {"USED_CATALOG", "$DATA.CATA"},
         {"USING_CATALOG", "$DATA.CATA"}}}},
      {316, pad("$DATA.CATA", 47) + "2" + pad("$DATA.APP.ORDERS", 47),
       {{{"CATALOG", "$DATA.CATA"}, {"USED_NAME", "$DATA.APP.ORDERX"}, {"USED_TYPE", "IN"}, {"RELATIONSHIP", "IX"},
         {"USING_NAME", "$DATA.APP.ORDERS"}, {"USING_TYPE", "TA"}, {"USED_CATALOG", "$DATA.CATA"},
         {"USING_CATALOG", "$DATA.CATA"}}}},
  };
}

void expect_row(const DECODED& d, const ROW& want) {
  for (const auto& [name, value] : d.values) {
    std::string expect;
    for (const auto& [n, v] : want)
      if (n == name) expect = v;
    if (expect == "?") continue;
    if (expect == "*") {
      EXPECT_FALSE(value.empty() || value == "-1") << name;
    } else if (expect.size() > 3 && expect.ends_with("...")) {
      EXPECT_TRUE(value.starts_with(expect.substr(0, expect.size() - 3))) << name << ": " << value;
    } else if (expect.empty()) {
      EXPECT_TRUE(value.empty() || value == "-1") << name << ": " << value;
    } else {
      EXPECT_EQ(value, expect) << name;
    }
  }
  for (const auto& [n, v] : want) {
    bool known = false;
    for (const auto& [name, value] : d.values) known = known || name == n;
    EXPECT_TRUE(known) << "the fixture names no field " << n;
  }
}

class SqlmpRepliesFamily : public ::testing::Test {
 protected:
  TestProcNode node{"VOLUME $WORK\n"};
  TEST_KAVO_SERVER server;
  std::string log, home;
  CLIENT client;
  int asked = 0;

  void SetUp() override {
    node.write_file("sql/catalog.data", catalogs());
    // A real file of the node for the file-label fields of 311.
    node.write_file("vol/DATA/APP/ORDERS", std::string(5000, 'r'));
    client.port = TEST_FREE_PORT();
    ASSERT_NE(client.port, 0);
    log = node.root() + "/kavo-server.log";
    home = node.root() + "/log/home.txt";
    ASSERT_EQ(server.start(KAVO_SERVER_SCRIPT, KAVO_BUILD_DIR, node.root(), client.port, log, home,
                           {"--conf", "interval 5"}),
              "");
  }
  void TearDown() override {
    client.drop();
    if (HasFailure()) std::cerr << "--- kavo-server log\n" << slurp(log) << "--- home\n" << slurp(home);
    if (server.pid > 0) {
      EXPECT_TRUE(server.stop()) << slurp(log);
    }
  }

  // One request on the client's connection and every block that answers
  // it, sent again while a block asks for it, up to the block that ends the
  // stream or an error reply.
  std::vector<std::string> Converse(int code, const std::string& params) {
    std::vector<std::string> all;
    std::string req = request(code, params, "SQLMP-" + std::to_string(code) + "-" + std::to_string(++asked));
    if (!client.connect_now()) return all;
    for (int guard = 0; guard < 100; ++guard) {
      if (!send_all(client.sock, frame(req))) break;
      std::string again;
      bool done = false;
      while (again.empty() && !done) {
        std::string body;
        if (client.reader.next(&body, 30000) != GOT) {
          client.drop();
          return all;
        }
        for (const std::string& b : blocks_of(body)) {
          all.push_back(b);
          if (b.size() < 200) continue;
          int32_t n = 0;
          if (b[HS_ERROR_INDICATOR] != '0' || b[HS_FLAG_STREAM] == '2') done = true;
          else if (b[HS_FLAG_AIO] == '2' && WIRE_NUM_IN(b.data() + HS_RESEND_LENGTH, 6, &n) && n >= 200 &&
                   static_cast<size_t>(n) <= b.size())
            again = b.substr(0, static_cast<size_t>(n));
        }
      }
      if (done) return all;
      again.replace(0, 6, digits(static_cast<long>(again.size()), 6));
      req = again;
    }
    ADD_FAILURE() << code << ": the stream did not end";
    return all;
  }
  // The blocks of a request once a general server answers it (they start
  // after the main process; until then a request may get an error).
  std::vector<std::string> Ask(int code, const std::string& params) {
    auto until = Clock::now() + std::chrono::seconds(90);
    std::vector<std::string> b;
    do {
      b = Converse(code, params);
      if (!b.empty() && b.back().size() > HS_ERROR_INDICATOR && b.back()[HS_ERROR_INDICATOR] == '0') return b;
      client.drop();
      sleep_ms(1000);
    } while (Clock::now() < until);
    ADD_FAILURE() << code << " not answered: " << (b.empty() ? "no block" : b.back().substr(0, 200));
    return b;
  }
};

TEST_F(SqlmpRepliesFamily, EveryCodesBlocksDecodeFieldByFieldAsTheFixtureHasThem) {
  for (const CASE& c : cases()) {
    SCOPED_TRACE(std::to_string(c.code) + " " + c.params);
    const std::vector<std::string> b = Ask(c.code, c.params);
    // One block per row, then (except for 314, whose one block ends the
    // stream) the empty final block.
    const size_t rows = c.code == 314 ? c.rows.size() : c.rows.size() + 1;
    ASSERT_EQ(b.size(), rows);
    for (size_t i = 0; i < b.size(); ++i) {
      SCOPED_TRACE(i);
      const DECODED d = check_sqlmp_block(c.code, b[i]);
      if (i < c.rows.size()) {
        EXPECT_FALSE(d.ending);
        expect_row(d, c.rows[i]);
      } else {
        EXPECT_TRUE(d.ending);
        expect_row(d, {});
      }
    }
  }
}

}  // namespace
