// The spooler and TCP/IP kinds read every field where the server's reply
// layouts put it: one row per column and field (offset equal, width
// covering the field), and each kind row is sound.
#include <gtest/gtest.h>

#include "client/views/kavo_kinds.h"
#include "server/wire/layouts/wire_layouts.h"

namespace {

// One expectation: the column at this position of the kind reads this field. Field points at the
// server's own layout constant, so a moved field shows up here without any change to the table.
struct Case {
  const char* Kind;
  int Col;
  const WIRE_FIELD* Field;
};

TEST(SubsysKinds, ColumnsReadTheServersFields) {
  // Columns not listed get no offset check, such as SD 5 to 11 or SJ 27, so a new column that
  // reads a reply field needs its own entry. Two columns may share a field: SC 3 and 4 both read
  // PERCENT_FULL.
  const Case cases[] = {
      {"SS", 0, &L224::SUPERVISOR}, {"SS", 1, &L224::TYPE}, {"SS", 2, &L224::STATE}, {"SS", 3, &L224::LOG_FILE},
      {"SS", 4, &L224::LAST_ERROR},
      {"SC", 0, &L225::SUPERVISOR}, {"SC", 1, &L225::COLLECTOR}, {"SC", 2, &L225::STATE},
      {"SC", 3, &L225::PERCENT_FULL}, {"SC", 4, &L225::PERCENT_FULL}, {"SC", 5, &L225::LAST_ERROR},
      {"SC", 6, &L225::UNITS_PER_JOB}, {"SC", 7, &L225::UNITS_ALLOCATED}, {"SC", 8, &L225::UNITS_TOTAL},
      {"SC", 9, &L225::PAGE_SIZE}, {"SC", 10, &L225::DATA_FILE}, {"SC", 11, &L225::PRIMARY_CPU},
      {"SC", 12, &L225::BACKUP_CPU}, {"SC", 13, &L225::PRIORITY}, {"SC", 14, &L225::PROGRAM_FILE},
      {"SD", 0, &L226::SUPERVISOR}, {"SD", 1, &L226::DEVICE}, {"SD", 2, &L226::STATE}, {"SD", 3, &L226::LAST_ERROR},
      {"SD", 4, &L226::FLAGS}, {"SD", 12, &L226::FORM}, {"SD", 13, &L226::RETRY_INTERVAL},
      {"SD", 14, &L226::TIMEOUT_ATTEMPTS}, {"SD", 15, &L226::SPEED}, {"SD", 16, &L226::PRINT_PROCESS},
      {"SD", 17, &L226::JOB}, {"SD", 18, &L226::PARAMETER}, {"SD", 19, &L226::WIDTH}, {"SD", 20, &L226::RETRIES},
      {"SD", 21, &L226::SECONDS_LEFT}, {"SD", 22, &L226::RESTART_INTERVAL}, {"SD", 23, &L226::CHARMAP},
      {"SD", 24, &L226::PRETRANSLATE},
      {"SJ", 2, &L227::SUPERVISOR}, {"SJ", 3, &L227::JOB}, {"SJ", 4, &L227::STATE}, {"SJ", 5, &L227::LOCATION},
      {"SJ", 6, &L227::COLLECTOR}, {"SJ", 7, &L227::REPORT}, {"SJ", 8, &L227::ABNORMAL}, {"SJ", 9, &L227::HOLD},
      {"SJ", 10, &L227::HOLD_AFTER}, {"SJ", 11, &L227::PRIORITY}, {"SJ", 12, &L227::PAGE_SIZE},
      {"SJ", 13, &L227::OWNER}, {"SJ", 14, &L227::COPIES}, {"SJ", 15, &L227::PAGES}, {"SJ", 16, &L227::LINES},
      {"SJ", 17, &L227::OPENED}, {"SJ", 18, &L227::CLOSED}, {"SJ", 19, &L227::DURATION}, {"SJ", 20, &L227::UNITS},
      {"SJ", 21, &L227::JOB_ID}, {"SJ", 22, &L227::MAX_LINES}, {"SJ", 23, &L227::MAX_PAGES}, {"SJ", 24, &L227::FORM},
      {"SJ", 25, &L227::BATCH_NAME}, {"SJ", 26, &L227::BATCH_ID}, {"SJ", 28, &L227::DATA_FILE},
      {"SJ", 29, &L227::STATE_CODE},
      {"SL", 0, &L228::SUPERVISOR}, {"SL", 1, &L228::LOCATION}, {"SL", 2, &L228::BROADCAST}, {"SL", 3, &L228::DEVICE},
      {"SL", 4, &L228::FONT},
      {"SP", 0, &L229::SUPERVISOR}, {"SP", 1, &L229::PRINT_PROCESS}, {"SP", 2, &L229::STATE},
      {"SP", 3, &L229::ASSOCIATE}, {"SP", 4, &L229::DEBUG}, {"SP", 6, &L229::PROGRAM_FILE},
      {"SP", 7, &L229::PRIMARY_CPU}, {"SP", 8, &L229::BACKUP_CPU}, {"SP", 9, &L229::PRIORITY},
      {"SP", 10, &L229::PARAMETER},
      {"TPI", 0, &L235::PROCESS}, {"TPI", 1, &L235::HOST_ADDRESS}, {"TPI", 2, &L235::HOST_NAME},
      {"TPI", 3, &L235::TCP_SEND_BUFFER}, {"TPI", 6, &L235::UDP_RECEIVE_BUFFER}, {"TPI", 9, &L235::QIO_PERCENT},
      {"TPI", 13, &L235::MIN_LISTEN_QUEUE}, {"TPI", 14, &L235::MAX_LISTEN_QUEUE}, {"TPI", 24, &L235::TRACE},
      {"TPI", 25, &L235::TRACE_FILE}, {"TPI", 29, &L235::TTL}, {"TPI", 30, &L235::PROGRAM_FILE},
      {"TSI", 0, &L236::PROCESS}, {"TSI", 1, &L236::SUBNET}, {"TSI", 2, &L236::STATE}, {"TSI", 3, &L236::TYPE},
      {"TSI", 4, &L236::ADDRESS}, {"TSI", 5, &L236::PREFIX}, {"TSI", 6, &L236::MASK_HEX}, {"TSI", 7, &L236::MASK},
      {"TSI", 8, &L236::GATEWAY}, {"TSI", 12, &L236::MTU}, {"TSI", 13, &L236::SUBDEVICE}, {"TSI", 14, &L236::TRACE},
      {"TSI", 15, &L236::TRACE_FILE}, {"TSI", 16, &L236::DEVICE}, {"TSI", 17, &L236::X25_IDLE},
      {"TR", 0, &L237::PROCESS}, {"TR", 1, &L237::ROUTE}, {"TR", 2, &L237::STATE}, {"TR", 3, &L237::DESTINATION},
      {"TR", 4, &L237::GATEWAY_ADDRESS}, {"TR", 5, &L237::PREFIX}, {"TR", 6, &L237::MASK_HEX}, {"TR", 7, &L237::MASK},
      {"TR", 8, &L237::HOST_ROUTE}, {"TR", 9, &L237::GATEWAY}, {"TR", 10, &L237::IRDP}, {"TR", 11, &L237::SUBNET},
      {"TR", 12, &L237::USERS}, {"TR", 13, &L237::METRIC},
      {"TPS", 0, &L238::PROCESS}, {"TPS", 1, &L238::TCP_STATE}, {"TPS", 2, &L238::LOCAL_ADDRESS},
      {"TPS", 3, &L238::LOCAL_PORT}, {"TPS", 4, &L238::FOREIGN_ADDRESS}, {"TPS", 5, &L238::FOREIGN_PORT},
      {"TPS", 6, &L238::PROTOCOL}, {"TPS", 7, &L238::SEND_QUEUE}, {"TPS", 12, &L238::PCB_QUEUE_LENGTH},
  };
  for (const Case& c : cases) {
    const KavoKindRow* k = KavoKindOf(c.Kind);
    // Leaves the whole test when a kind is missing, so the second loop can use its rows without a
    // null check: every kind listed there also has entries in this table.
    ASSERT_NE(k, nullptr) << c.Kind;
    // The column number is used as a position in Columns, which holds as long as the columns are
    // numbered from 0 without gaps. A number past the end throws from at(), which the test
    // framework reports as a failure.
    const KavoColumnRow& col = k->Columns.at(size_t(c.Col));
    // The start must match exactly, while the width may be larger. For a field of 8 bytes at 200,
    // a column at 200 with width 10 passes; one at 201 would lose the first byte, and one with
    // width 6 would lose the last two.
    EXPECT_EQ(col.Offset, c.Field->offset) << c.Kind << " column " << c.Col;
    EXPECT_GE(col.Width, c.Field->width) << c.Kind << " column " << c.Col;
  }
  // What each kind must agree on as a whole: the layout that gives its record length, and whether
  // its rows are kept in a dataset. SJ and TPS are the two dataset kinds.
  const struct {
    const char* Kind;
    const WIRE_LAYOUT* Layout;
    bool Dataset;
  } kinds[] = {{"SS", &L224::LAYOUT, false}, {"SC", &L225::LAYOUT, false}, {"SD", &L226::LAYOUT, false},
               {"SJ", &L227::LAYOUT, true},  {"SL", &L228::LAYOUT, false}, {"SP", &L229::LAYOUT, false},
               {"TPI", &L235::LAYOUT, false}, {"TSI", &L236::LAYOUT, false}, {"TR", &L237::LAYOUT, false},
               {"TPS", &L238::LAYOUT, true}};
  for (const auto& k : kinds) {
    const KavoKindRow* row = KavoKindOf(k.Kind);
    // The check returns its findings as a list of texts, empty for a sound row; they are joined
    // into the failure message so that all of them show at once.
    EXPECT_TRUE(KavoCheckKindRow(*row).isEmpty()) << k.Kind << ": " << KavoCheckKindRow(*row).join("; ").toStdString();
    // The kind's record has to end where the server's block ends, so a layout that grows or
    // shrinks needs the kind row changed with it.
    EXPECT_EQ(row->RecordSize, k.Layout->length) << k.Kind;
    EXPECT_EQ(row->DatasetMode, k.Dataset) << k.Kind;
  }
}

}  // namespace
