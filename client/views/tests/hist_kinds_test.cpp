// The history kinds HC, HD, HP, HOC and HON decode the blocks that the
// server's own history handlers (245, 246, 329, 327) write from databases
// the history tool fills: every column of a row, both values.
// The server's headers come before Qt's (whose "slots" keyword they use as a name).
#include "core/core.h"
#include "core/core_collect.h"
#include "core/core_config.h"
#include "core/core_context.h"
#include "core/core_general.h"
#include "history/hs_db.h"
#include "history/tools/hs_fill.h"
#include "platform/time/time.h"
#include "runtime/lb_xmem.h"
#include "testing/node_fixture.h"
#include "util/ut_time.h"
#include "wire/layouts/wire_layouts.h"
#include "wire/wire_header.h"
#include "wire/wire_pctrl.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLocale>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "client/grid/kavo_format.h"
#include "client/views/kavo_views.h"

namespace {

const char kDb[] = "$DATA.HIST.HST01DB";
constexpr int64_t kStep = 10000000;

void EnsureApp() {
  static int argc = 1;
  static char name[] = "kavo_views_hist_tests";
  static char* argv[] = {name, nullptr};
  if (!QApplication::instance()) new QApplication(argc, argv);
}

// These two take the server's output and drop it; First reads the answer from its own reply
// buffer.
void ignore_main(char*, int32_t) {}
void ignore_reply(char*, int32_t, int16_t) {}

// Turns a GMT timestamp into the local 20-digit form the requests carry: 14 digits down to the
// second, then three of milliseconds and three of microseconds. The buffer has no room for a
// terminator, so the string is built with an explicit length.
std::string local20(int64_t gmt) {
  char t[20];
  UT_YYYYMMDDHHMMSSMMMUUU(CONVERTTIMESTAMP(gmt, CT_GMT_TO_LCT), t, 20);
  return std::string(t, 20);
}

// Builds a blank-filled request with its header numbers, then lays the given fields over it by
// offset. A field must end before the last byte, which is set to '<' afterwards, and one running
// past the end would lengthen the string. A 20-digit stamp at 200 fills 200 to 219, so the next
// field starts at 220.
std::string request(int code, int length, std::initializer_list<std::pair<int, std::string>> fields) {
  std::string r(static_cast<size_t>(length), ' ');
  WIRE_NUM_OUT(r.data() + HS_MSG_LENGTH, 6, length);
  WIRE_NUM_OUT(r.data() + HS_MSG_NBR, 6, 44);
  WIRE_NUM_OUT(r.data() + HS_SUB_MSG_NBR, 6, code);
  WIRE_NUM_OUT(r.data() + HS_HEADER_LENGTH, 6, 200);
  WIRE_NUM_OUT(r.data() + HS_RESEND_LENGTH, 6, length);
  r[HS_FLAG_SINGLE_RESPONSE] = 'F';
  for (auto& [o, v] : fields) r.replace(static_cast<size_t>(o), v.size(), v);
  r[static_cast<size_t>(length) - 1] = '<';
  return r;
}

// A number with grouping and a fixed count of decimals, as the pictures show it.
QString Grouped(double v, int decimals) {
  QLocale c(QLocale::C);
  // The C locale leaves out group separators by default; resetting the options turns them on, so
  // 1234.5 with two decimals gives 1,234.50.
  c.setNumberOptions(QLocale::DefaultNumberOptions);
  return c.toString(v, 'f', decimals);
}

// Runs the server's handlers inside the test process: SetUp fills a history database, First sends
// a request and returns the first block of the answer, and Decode loads that block into row 1 of a
// client grid. The tests then compare the cells with values worked out from the same bytes.
class ServerRecords : public ::testing::Test {
 protected:
  TestNode node;
  CONTEXT_CONTROL gs{};
  int64_t start = 0;
  std::unique_ptr<QWidget> owner;
  std::unique_ptr<TKavoViews> views;

  void SetUp() override {
    EnsureApp();
    // Defaults are set before the values this fixture changes, since setting them later would undo
    // the changes. The same holds for the history defaults and the database name below.
    CONFIG_SET_DEFAULTS();
    SETTINGS.role_history_writer = -1;
    HISTORY_DB_SET_DELAYS(0, 0);
    HISTORY_CONFIG_DEFAULTS();
    HISTORY_CONFIG_SET_NAME(1, kDb, static_cast<int16_t>(std::strlen(kDb)));
    HISTORY_CHECK_LEVELS();
    // The same start goes to HS_FILL and, through local20, into the requests, so the tests ask for
    // a time that was filled.
    start = HISTORY_INTERVAL_TIME("20260301120000");
    HS_FILL(kDb, start, kStep, 2, {});
    S_INIT(&gs, nullptr);
    CORE_HANDLERS_GENERAL_BIND();
    GS_SET_OUTPUT(ignore_reply, ignore_main);
    owner = std::make_unique<QWidget>();
    KavoViewEnv env;
    env.Owner = owner.get();
    views = std::make_unique<TKavoViews>(env);
    // This hook is reached through a free function and outlives the fixture, so TearDown has to
    // reset it.
    KavoCpuStateSource() = [](int) { return 1; };
  }
  // Resets the process-wide state that SetUp changed, so that a later test does not inherit the
  // hook, the output routines or the history settings.
  void TearDown() override {
    KavoCpuStateSource() = nullptr;
    GS_SET_OUTPUT(nullptr, nullptr);
    SETTINGS.role_history_writer = 0;
    HISTORY_CONFIG_DEFAULTS();
  }
  // The first record block the server answers to the request.
  QByteArray First(const std::string& rq) {
    char* m = ALLOCATE_PCTRL_MSG();
    PCTRL_MSG_SET_I16(m, PM_TYPE, PCTRL_TYPE_GENERAL);
    PCTRL_MSG_SET_CLIENT_ID(m, 77);
    PCTRL_MSG_SET_DATA(m, rq.data(), static_cast<int32_t>(rq.size()));
    auto* reply = static_cast<char*>(LB_XMEM_GET_TRANSIENT(GS_REPLY_SIZE));
    S_PROCESS_GS_CLIENT(&gs, m, reply);
    const char* d = PCTRL_MSG_DATA(reply);
    int32_t len = 0;
    QByteArray out;
    // The six bytes must be there before the length is read from them. The QByteArray copies its
    // bytes, so it stays valid after the buffers are released below. With no usable answer the
    // result is empty, and the size checks in the tests fail.
    if (PCTRL_MSG_DATA_LENGTH(reply) >= 6 && HEADER_STD_MSG_LENGTH(d, &len) && len > 0) out = QByteArray(d, len);
    FREE_PCTRL_MSG(m);
    LB_XMEM_PUT(reply);
    return out;
  }
  // Row 1 of the kind's frame decoded from the record.
  TKavoGrid* Decode(const QString& kind, const QByteArray& rec) {
    TFrKavoGrid* f = views->UT_KavoGrid_Create(kind);
    EXPECT_NE(f, nullptr);
    // Two rows are the header row and the one record row.
    f->Grid->SetRowCount(2);
    EXPECT_TRUE(views->KavoGrid_LoadRow(kind, 1, rec, int(rec.size())));
    return f->Grid;
  }
};

QString F(const QByteArray& r, const WIRE_FIELD& f) { return QString::fromLatin1(r.mid(f.offset, f.width)); }
// Text that is not a number gives 0, which is why the tests require some counters to be above
// zero.
double V(const QByteArray& r, const WIRE_FIELD& f) { return r.mid(f.offset, f.width).trimmed().toDouble(); }

// The wanted texts of one column, before cell formatting: P for the primary value and S for the
// secondary.
struct Expect {
  int Col;
  QString P, S;
};

// The text as the grid's cell formatter stores it in the column.
QString Shown(TKavoGrid* g, int id, const QString& t) {
  // The wanted text passes through the same formatter as the cell, with the format and header of
  // the column's present position. A mismatch therefore points to the bytes or the arithmetic
  // behind a cell, not to its formatting.
  const int col = g->OrigCol(id);
  return KavoGridFormatCell(g, g->GetColFormat(col), g->GetColHeader(col), t);
}

void Check(TKavoGrid* g, const std::vector<Expect>& want, int cols) {
  // The count makes sure no column is forgotten in the list. A failed ASSERT leaves this function
  // but not the calling test.
  ASSERT_EQ(int(want.size()), cols);
  for (const Expect& e : want) {
    SCOPED_TRACE(e.Col);
    EXPECT_EQ(g->GetCellSetPri(e.Col, 1), Shown(g, e.Col, e.P));
    EXPECT_EQ(g->GetCellSetSec(e.Col, 1), Shown(g, e.Col, e.S));
  }
}

TEST_F(ServerRecords, CpuRowShowsEveryFieldOfTheServersBlock) {
  const QByteArray r = First(request(245, 265, {{200, local20(start)}, {220, "2"}, {221, "1"}, {222, "* "}}));
  // An empty answer stops here, before byte 44 is indexed.
  ASSERT_EQ(r.size(), L245::LENGTH);
  ASSERT_EQ(r[44], '0');
  using namespace L245;
  // Rates are divided by the elapsed time; 1 stands in for zero to keep the division defined.
  const double w = V(r, ELAPSED) == 0 ? 1 : V(r, ELAPSED);
  // With a busy time of zero, the percentage and the raw value would both be zero and prove
  // nothing about the division.
  ASSERT_GT(V(r, BUSY), 0);
  // The index picks one occurrence of a repeated field; columns 14 to 21 use it to show PCB
  // occurrences 0 to 7.
  auto same = [&](int col, const WIRE_FIELD& f, int i = 0) {
    const QString t = QString::fromLatin1(r.mid(f.at(i), f.width));
    return Expect{col, t, t};
  };
  // A busy time of 0.5 over an elapsed 10 gives 5.00% as primary and 0.500000 as secondary.
  auto pct = [&](int col, const WIRE_FIELD& f) {
    return Expect{col, Grouped(V(r, f) * 100 / w, 2) + "%", Grouped(V(r, f), 6)};
  };
  // A count of 250 over an elapsed 10 gives 25.00 as primary and 250 as secondary.
  auto rate = [&](int col, const WIRE_FIELD& f) {
    return Expect{col, Grouped(V(r, f) / w, 2), Grouped(V(r, f), 0)};
  };
  TKavoGrid* g = Decode("HC", r);
  Check(g,
        {same(0, CPU), pct(1, BUSY), pct(2, INTERRUPT), pct(3, IDLE),
         {4, Grouped(V(r, QUEUE_LENGTH) / w, 2), Grouped(V(r, QUEUE_LENGTH), 6)}, same(5, MEMORY_FREE),
         same(6, MEMORY_LOCKED), rate(7, PAGE_FAULTS), same(8, MEMORY_PRESSURE), rate(9, PROCESSES_CREATED),
         rate(10, PROCESSES_DELETED), rate(11, DISK_IOS), rate(12, DISK_CACHE_HITS), rate(13, DISPATCHES),
         same(14, PCB, 0), same(15, PCB, 1), same(16, PCB, 2), same(17, PCB, 3), same(18, PCB, 4), same(19, PCB, 5),
         same(20, PCB, 6), same(21, PCB, 7), same(22, UNSPONSORED_MEMORY), same(23, VM_ALLOCATED),
         same(24, VM_RESERVED_HW), same(25, VM_RESERVED), same(26, VM_AVAILABLE), same(27, ELAPSED)},
        28);
}

TEST_F(ServerRecords, ProcessRowShowsEveryFieldInBothProcessGrids) {
  const QByteArray r = First(request(246, 288, {{200, local20(start)}, {220, "T"}, {221, "2"}, {222, "1"},
                                                {223, "*"}, {243, "* "}}));
  ASSERT_EQ(r.size(), L246::LENGTH);
  ASSERT_EQ(r[44], '0');
  using namespace L246;
  const double w = V(r, ELAPSED) == 0 ? 1 : V(r, ELAPSED);
  auto same = [&](int col, const WIRE_FIELD& f) { return Expect{col, F(r, f), F(r, f)}; };
  auto rate = [&](int col, const WIRE_FIELD& f) { return Expect{col, Grouped(V(r, f) / w, 2), Grouped(V(r, f), 0)}; };
  const QString name = QString::fromLatin1(r.mid(PROCESS_NAME.offset, 20));
  // A name that does not begin with $ is expected as an empty cell, whatever its bytes hold.
  const QString shownName = name.startsWith('$') ? name : QString();
  const QString cpuPin = F(r, CPU).trimmed() + "," + F(r, PIN).trimmed();
  const QString pt = F(r, PROCESS_TYPE) == "1" ? "G" : F(r, PROCESS_TYPE) == "2" ? "O" : "?";
  // The first 14 digits are kept, down to the second; a stamp beginning with a blank means an
  // empty cell.
  const QString created = F(r, CREATION_TIME).startsWith(' ') ? QString() : F(r, CREATION_TIME).left(14);
  const std::vector<Expect> want = {
      {0, shownName, shownName}, {1, cpuPin, cpuPin},
      {2, Grouped(V(r, BUSY) * 100 / w, 4) + "%", Grouped(V(r, BUSY), 4)},
      same(3, BACKUP), same(4, PRIORITY_INITIAL), same(5, PRIORITY_CURRENT), same(6, PRIVILEGED),
      same(7, PAGE_FAULTING), same(8, READY_LIST), same(9, IN_INSPECT), {10, pt, pt},
      {11, Grouped(V(r, MEMORY_USED), 1), Grouped(V(r, MEMORY_USED), 1)}, same(12, USER_ID), same(13, LOGIN_NAME),
      same(14, PROGRAM_FILE), rate(15, MESSAGES_SENT), rate(16, MESSAGES_RECEIVED), rate(17, RECEIVE_QUEUE),
      same(18, DEVICE_TYPE), same(19, DEVICE_SUBTYPE), same(20, DEVICE_TEXT), same(21, STARTED_DEVICE_TYPE),
      same(22, STARTED_DEVICE_SUBTYPE), same(23, STARTED_DEVICE_TEXT), {24, created, created}, same(25, ANCESTOR),
      same(26, JOB_ID), same(27, HOME_TERMINAL), same(28, ELAPSED)};
  ASSERT_GT(V(r, MESSAGES_SENT), 0);
  // One record and one list of wanted values serve both kinds, so the two grids must decode the
  // block alike.
  for (const char* kind : {"HP", "HD"}) {
    SCOPED_TRACE(kind);
    Check(Decode(kind, r), want, 29);
  }
  EXPECT_EQ(views->Frame("HD")->objectName(), "HD_KavoGrid");
}

// The OSS kinds: each two-valued column shows a counter's rated text and
// its raw text, which the reply keeps 20 bytes apart.
void CheckOss(TKavoGrid* g, const KavoKindRow& k, const QByteArray& r, const WIRE_FIELD& rated) {
  // Walks the kind's own column table, leaving out columns without an offset, with a single value
  // or marked internal. The cell checks read the reply at the table's offsets, so the stride check
  // is what ties those offsets to the server's layout.
  for (const KavoColumnRow& c : k.Columns) {
    if (c.Offset < 0 || !c.TwoValued || c.Internal) continue;
    SCOPED_TRACE(c.Col);
    // With a first counter at 300 and a stride of 40, for example, 380 is the start of a counter
    // and 390 is not.
    EXPECT_EQ((c.Offset - rated.offset) % rated.stride, 0);
    EXPECT_EQ(c.SecOffset, c.Offset + 20);
    EXPECT_EQ(g->GetCellSetPri(c.Col, 1), Shown(g, c.Col, QString::fromLatin1(r.mid(c.Offset, c.Width))));
    EXPECT_EQ(g->GetCellSetSec(c.Col, 1), Shown(g, c.Col, QString::fromLatin1(r.mid(c.SecOffset, c.SecWidth))));
  }
}

TEST_F(ServerRecords, OssRowsDecodeWithTheOssKinds) {
  const QByteArray oc = First(request(329, 306, {{200, "* "}, {243, local20(start)}, {263, "2"}, {264, "1"}}));
  ASSERT_EQ(oc.size(), L329::LENGTH);
  ASSERT_EQ(oc[44], '0');
  TKavoGrid* g = Decode("HOC", oc);
  EXPECT_EQ(g->GetCellSetPri(0, 1), Shown(g, 0, F(oc, L329::SAMPLE_CPU)));
  // The columns come from the OC row although the grid is that of HOC, so the history grid must
  // decode as OC describes; HON and ON pair up the same way below.
  CheckOss(g, *KavoKindOf("OC"), oc, L329::COUNTER_RATED);
  const QByteArray ns =
      First(request(327, 314, {{200, "* "}, {202, "*       "}, {251, local20(start)}, {271, "2"}, {272, "1"}}));
  ASSERT_EQ(ns.size(), L327::LENGTH);
  ASSERT_EQ(ns[44], '0');
  g = Decode("HON", ns);
  EXPECT_EQ(g->GetCellSetPri(0, 1), Shown(g, 0, F(ns, L327::SERVER_NAME)));
  EXPECT_EQ(g->GetCellSetPri(1, 1), F(ns, L327::SERVER_CPU).trimmed() + "," + F(ns, L327::SERVER_PIN).trimmed());
  CheckOss(g, *KavoKindOf("ON"), ns, L327::COUNTER_RATED);
}

}  // namespace
