// The SQL catalog helpers: the catalog list, a system without catalogs, the
// selections, and client text never run as SQL.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/sql/sql.h"
#include "testing/node_fixture.h"
#include "util/ut_sql.h"

namespace {

// Runs the SQL helpers against a simulated catalog that the fixture writes to sql/catalog.data on
// a test node. Statements go in as text, and a result comes back as linked entries: next_entry
// leads along the columns of a row, next_row down the rows. The fixture holds the current result
// in head and releases it before each run and at the end of the test. The helpers keep the catalog
// they have read, so tests that replace the file call SQL_CATALOG_RELOAD before the next
// statement, except where a refused file is mended.
std::string S(const char* p, int n) { return std::string(p, static_cast<size_t>(n)); }

// A ROW line names the catalog and the table, then gives the column values with bars between them;
// a row may stop early, and the columns it lacks are null. Two table names hold a quote and a
// semicolon on purpose, for the test of literal matching.
const char* kData =
    "# the simulated catalogs\n"
    "SYSTEM-CATALOG $SYSTEM.SQL\n"
    "ROW $SYSTEM.SQL CATALOGS $DATA.CAT1|SQL|350\n"
    "ROW $SYSTEM.SQL CATALOGS \\TEST1.$DATA.CAT2|SQL|350\n"
    "ROW $DATA.CAT1 TABLES $DATA.APP.ORDERS|TA|0|3|100|1|211024440000000000\n"
    "ROW $DATA.CAT1 TABLES $DATA.APP.O'BRIEN|TA|0|1|-5|2|0\n"
    "ROW $DATA.CAT1 TABLES $DATA.APP.X; DROP TABLE TABLES|TA|0|1|2\n"
    "ROW $DATA.CAT2 TABLES $DATA.OTHER.T1|VI|0|1|1\n";

class Catalog : public ::testing::Test {
 protected:
  TestNode node{"VOLUME $DATA\n"};
  UT_SQL_ENTRY* head = nullptr;
  void SetUp() override {
    node.write_file("sql/catalog.data", kData);
    // The catalog in memory outlives a test, so it is dropped here and again in TearDown.
    SQL_CATALOG_RELOAD();
  }
  void TearDown() override {
    sql_execute_select_release(&head);
    SQL_CATALOG_RELOAD();
  }
  int rows() {
    int n = 0;
    for (UT_SQL_ENTRY* r = head; r; r = r->next_row) ++n;
    return n;
  }
  int16_t run(const std::string& text, const std::string& sel = "") {
    // The old chain has to go first, since head is about to point to a new one.
    sql_execute_select_release(&head);
    return sql_execute_select(text.data(), int16_t(text.size()), sel.data(), int16_t(sel.size()), &head);
  }
};

TEST_F(Catalog, ListOfCatalogs) {
  int16_t status = 1;
  ASSERT_EQ(-1, UT_SQLMP_LIST_OF_CATALOGS(&head, &status));
  ASSERT_EQ(2, rows());
  // VARCHAR values come without their length prefix, with their actual length.
  EXPECT_EQ(head->type, 64);
  EXPECT_EQ(S(head->data, head->length), "$DATA.CAT1");
  EXPECT_EQ(S(head->next_row->data, head->next_row->length), "\\TEST1.$DATA.CAT2");
}

// An empty file is a valid catalog: the call succeeds with -1 and gives no rows, unlike a file
// that cannot be read as a catalog.
TEST_F(Catalog, SystemWithoutCatalogs) {
  node.write_file("sql/catalog.data", "");
  SQL_CATALOG_RELOAD();
  int16_t status = 1;
  EXPECT_EQ(-1, UT_SQLMP_LIST_OF_CATALOGS(&head, &status));
  EXPECT_EQ(head, nullptr);
}

TEST_F(Catalog, SelectionsAndOutput) {
  ASSERT_EQ(0, run("select * from $DATA.CAT1.tables for browse access"));
  ASSERT_EQ(3, rows());
  // All columns in result order.
  int n = 0;
  // The loop ends by count and not at a null pointer, so the row must have at least five entries.
  for (UT_SQL_ENTRY* e = head; n < 5; e = e->next_entry) {
    ++n;
    EXPECT_EQ(e->found, -1);
  }
  // The entries follow the order of this list. A name the table does not have keeps its place as
  // an entry that was not found, so the columns after it stay in step.
  ASSERT_EQ(0, run("select * from $DATA.CAT1.tables", "TABLES.TABLENAME,TABLES.NOSUCH,TABLES.GROUPID,"
                                                        "TABLES.USERID,TABLES.CREATETIME"));
  char f[60];
  std::memset(f, ' ', sizeof f);
  UT_SQL_ENTRY* c = head;
  // Each output call writes one column and moves c on, so the calls must follow the order of the
  // selection. Format 1001 below uses up two columns, the group and the user.
  UT_SQL_OUTPUT_STD(&c, f, 20);
  EXPECT_EQ(S(f, 20), "$DATA.APP.ORDERS    ");
  std::memset(f, '.', sizeof f);
  UT_SQL_OUTPUT_STD(&c, f, 5);  // a column the result does not have: untouched
  EXPECT_EQ(S(f, 5), ".....");
  std::memset(f, ' ', sizeof f);
  UT_SQL_OUTPUT_STD(&c, f, 8, 1001);  // group and user together
  EXPECT_NE(S(f, 8), "        ");
  std::memset(f, ' ', sizeof f);
  UT_SQL_OUTPUT_STD(&c, f, 20);
  EXPECT_NE(S(f, 20), std::string(20, ' '));
  // The second row: a negative number with option 1, a timestamp of 0.
  c = head->next_row;
  // These two calls only step past the table name and the missing column; what they write is
  // blanked before the next check.
  UT_SQL_OUTPUT_STD(&c, f, 20);
  UT_SQL_OUTPUT_STD(&c, f, 5);
  std::memset(f, ' ', sizeof f);
  // The group is -5 in this row, and with option 1 the field stays blank.
  UT_SQL_OUTPUT_STD(&c, f, 5, 130, 1);
  EXPECT_EQ(S(f, 5), "     ");
  // Format 1002 takes the user alone and fills the number 2 with zeros to the width of the field.
  UT_SQL_OUTPUT_STD(&c, f, 5, 1002);
  EXPECT_EQ(S(f, 5), "00002");
  std::memset(f, ' ', sizeof f);
  UT_SQL_OUTPUT_STD(&c, f, 20);
  EXPECT_EQ(S(f, 20), std::string(20, ' '));
  // Releasing a result that is already empty must be harmless, as the first run of each test does
  // it.
  UT_SQL_ENTRY* none = nullptr;
  sql_execute_select_release(&none);
  EXPECT_EQ(none, nullptr);
}

TEST_F(Catalog, ClientTextIsNeverRunAsSql) {
  // Names and values holding quotes or semicolons are matched literally.
  char text[1100];
  int16_t len = 0;
  std::string head_text = "select tablename from $DATA.CAT1.tables where tablename = ";
  std::memcpy(text, head_text.data(), head_text.size());
  len = int16_t(head_text.size());
  // len is both the place to write and the length of the statement; the append moves it on. The
  // quote inside the name has to arrive as part of the value.
  ASSERT_EQ(-1, UT_SQL_APPEND_LITERAL(text, &len, "$DATA.APP.O'BRIEN", 17));
  EXPECT_EQ(0, sql_execute_select(text, len, "", 0, &head));
  ASSERT_EQ(1, rows());
  EXPECT_EQ(S(head->data, 17), "$DATA.APP.O'BRIEN");
  EXPECT_EQ(0, run("select tablename from $DATA.CAT1.tables where tablename = '$DATA.APP.X; DROP TABLE TABLES'"));
  EXPECT_EQ(1, rows());
  // Two quotes inside a literal stand for one, so this looks for a table named ' or '1'='1. The
  // wanted 100 means no match, where a broken literal would give a syntax error.
  EXPECT_EQ(100, run("select tablename from $DATA.CAT1.tables where tablename = ''' or ''1''=''1'"));
  EXPECT_EQ(100, run("select tablename from $DATA.CAT1.tables where tablename = 'x''; delete from tables; --'"));
  // Statements that are not a catalog query are refused.
  struct Case {
    const char* text;
  } refused[] = {
      {"select * from $DATA.CAT1.tables; drop table tables"},
      {"select * from $DATA.CA'T1.tables"},
      {"select * from $DATA.CAT1.tables where tablename = 'x' or 1 = 1"},
      {"select * from $DATA.CAT1.sqlite_master"},
      {"select secret from $DATA.CAT1.tables"},
      {"select * from $DATA.CAT1.tables -- comment"},
      {"delete from $DATA.CAT1.tables"},
      {"select * from $DATA.CAT1.tables where tablename = 'unclosed"},
      {"select * from ($DATA.CAT1.tables)"},
  };
  // A second statement, an unknown table or column, a comment and an open quote all give the same
  // error.
  for (const auto& c : refused) EXPECT_EQ(SQL_ERR_SYNTAX, run(c.text)) << c.text;
  // The table is still whole.
  EXPECT_EQ(0, run("select * from $DATA.CAT1.tables"));
  EXPECT_EQ(3, rows());
  EXPECT_EQ(0, run("select * from $DATA.CAT2.tables"));
  EXPECT_EQ(1, rows());
  // Name checks and the length limit.
  EXPECT_EQ(-1, UT_SQL_CHECK_NAME("$DATA.CAT1", 10));
  EXPECT_EQ(0, UT_SQL_CHECK_NAME("$DATA.CA'T1", 11));
  EXPECT_EQ(0, UT_SQL_CHECK_NAME("$DATA.C;1", 9));
  // A pattern is not a name either, even though it holds no quote or semicolon.
  EXPECT_EQ(0, UT_SQL_CHECK_NAME("$DATA.*", 7));
  std::string big(1100, 'a');
  // Thirty more characters would still fit the 1100 bytes of text, so it is the helper's own limit
  // that refuses them. A refusal leaves len as it was.
  len = 1000;
  EXPECT_EQ(0, UT_SQL_APPEND_LITERAL(text, &len, big.data(), 30));
  EXPECT_EQ(len, 1000);
  EXPECT_EQ(SQL_ERR_SYNTAX, run(std::string(1025, ' ')));
}

TEST_F(Catalog, TablesVersionOrderAndNulls) {
  // A TABLE line declares a table that has no rows. The three PARTNS rows stand in the reverse of
  // the wanted order, so a result in file order would fail.
  node.write_file("sql/catalog.data",
                  "SYSTEM-CATALOG $SYSTEM.SQL\n"
                  "SYSTEM-VERSION 350\n"
                  "TABLE $SYSTEM.SQL CATALOGS\n"
                  "TABLE $DATA.CAT1 PARTNS\n"
                  "ROW $DATA.CAT2 PARTNS $DATA.A.F2|Y|$DATA.P.F2|$DATA.CAT2|20\n"
                  "ROW $DATA.CAT2 PARTNS $DATA.A.F1|N|$DATA.P.F1B|$DATA.CAT2|50\n"
                  "ROW $DATA.CAT2 PARTNS $DATA.A.F1|Y|$DATA.P.F1A|$DATA.CAT2|10\n"
                  "ROW $DATA.CAT2 TABLES $DATA.A.T|TA||7|||2024-01-01 00:00:00\n");
  SQL_CATALOG_RELOAD();
  int16_t status = 0;
  // The system catalog has its CATALOGS table without rows: no catalogs.
  EXPECT_EQ(-1, UT_SQLMP_LIST_OF_CATALOGS(&head, &status));
  EXPECT_EQ(head, nullptr);
  EXPECT_EQ(0, run("get version of system"));
  ASSERT_EQ(1, rows());
  EXPECT_EQ(head->type, 130);
  char f[8];
  UT_SQL_ENTRY* c = head;
  UT_SQL_OUTPUT_STD(&c, f, 5);
  EXPECT_EQ(S(f, 5), "00350");
  // A table the catalog has without rows, and one it has not got.
  EXPECT_EQ(SQL_NO_ROW, run("select * from $DATA.CAT1.partns for browse access"));
  EXPECT_EQ(SQL_ERR_NO_TABLE, run("select * from $DATA.CAT1.tables for browse access"));
  EXPECT_EQ(SQL_ERR_NO_TABLE, run("select * from $DATA.NONE.partns"));
  // Ordered by file name, then first key.
  ASSERT_EQ(0, run("select * from $DATA.CAT2.partns order by partns.filename, firstkey for browse access",
                   "PARTNS.PARTITIONNAME"));
  std::string order;
  // F2's name has ten characters, so the eleventh is blank fill, which gives the two blanks at the
  // end. The sort columns need not be in the selection.
  for (UT_SQL_ENTRY* r = head; r; r = r->next_row) order += S(r->data, 11) + " ";
  EXPECT_EQ(order, "$DATA.P.F1A $DATA.P.F1B $DATA.P.F2  ");
  EXPECT_EQ(SQL_ERR_SYNTAX, run("select * from $DATA.CAT2.partns order by nosuch"));
  EXPECT_EQ(SQL_ERR_SYNTAX, run("select * from $DATA.CAT2.partns order by filename; drop"));
  // Empty and missing values are nulls: absent, their fields stay blank.
  ASSERT_EQ(0, run("select * from $DATA.CAT2.tables",
                   "TABLES.TABLECODE,TABLES.COLCOUNT,TABLES.GROUPID,TABLES.CREATETIME,TABLES.SIMILARITYCHECK"));
  c = head;
  std::string out;
  // Each field adds its width and a bar, so the fields begin at 0, 6, 12, 18 and 39, the offsets
  // used below.
  for (int w : {5, 5, 5, 20, 30}) {
    std::string field(static_cast<size_t>(w), ' ');
    UT_SQL_OUTPUT_STD(&c, field.data(), int16_t(w));
    out += field + "|";
  }
  EXPECT_EQ(out.substr(0, 18), "     |00007|     |");
  EXPECT_EQ(out.substr(18, 8), "20240101") << "a GMT date in a timestamp column, shown in local time: " << out;
  EXPECT_EQ(out.substr(39), std::string(30, ' ') + "|");
}

TEST_F(Catalog, ADataFileTheStandInCannotTakeIsRefusedWhole) {
  const char* bad[] = {
      "ROW $DATA.CAT1 TABLES a|b|1|2|3|4|5|6|7|8|9|10|11\n",  // too many values
      "ROW $DATA.CAT1 NOSUCH a\n",
      "ROW $DATA.C'1 TABLES a\n",
      "ROW $DATA.CAT1 TABLES a|TA|x\n",  // not a number
      "ROW $DATA.CAT1 TABLES a|TAB\n",   // longer than its column
      "DROP TABLE TABLES\n",
      "SYSTEM-VERSION 35x\n",
  };
  for (const char* line : bad) {
    SCOPED_TRACE(line);
    // The bad line comes after the valid data, so this shows that one such line refuses the rows
    // before it too.
    node.write_file("sql/catalog.data", std::string(kData) + line);
    SQL_CATALOG_RELOAD();
    int16_t status = 0;
    // Here the result is 0 and the reason is in status; a catalog that is merely empty gives -1.
    EXPECT_EQ(0, UT_SQLMP_LIST_OF_CATALOGS(&head, &status));
    EXPECT_EQ(status, SQL_ERR_CATALOG_DATA);
    EXPECT_EQ(SQL_ERR_CATALOG_DATA, run("select * from $DATA.CAT2.tables"));
    EXPECT_EQ(SQL_ERR_CATALOG_DATA, run("get version of system"));
  }
  // The file mended: read again at the next statement, without a reload.
  node.write_file("sql/catalog.data", kData);
  EXPECT_EQ(0, run("select * from $DATA.CAT2.tables"));
  EXPECT_EQ(1, rows());
}

}  // namespace
