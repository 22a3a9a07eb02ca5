// The self-tests: they pass quietly, and a failed check names itself and ends
// the process.
#include <gtest/gtest.h>

#include "platform/sql/sql.h"
#include "testing/node_fixture.h"
#include "util/ut_selftest.h"

namespace {

TEST(SelfTests, PassQuietly) {
  TestNode node;
  node.write_file("sql/catalog.data", "SYSTEM-CATALOG $SYSTEM.SQL\n");
  SQL_CATALOG_RELOAD();
  UT_TEST_UT_FILL();
  UT_TEST_UT_FILTER_NULL();
  UT_TEST_UT_NFD();
  UT_TEST_TYPE_2();
  UT_TEST_SQL();
  UT_TEST_NUMOUT();
  UT_TEST_MEMORY_ALLOC(2000);
  SQL_CATALOG_RELOAD();
}

TEST(SelfTestsDeathTest, FailedCheckNamesItselfAndAbends) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A system without a catalog fails the SQL check.
  EXPECT_DEATH(
      {
        TestNode node;
        SQL_CATALOG_RELOAD();
        UT_TEST_SQL();
      },
      "DEBUG: UT_TEST_SQL execute");
}

}  // namespace
