// The export writers on the blocks that the server's own history handlers
// (244, 245, 246, 327, 329) write from a database the history tool fills:
// every cell of a row of each kind, raw and rated, against the block's fields.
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

#include <QLocale>
#include <cstring>
#include <functional>
#include <string>

#include "client/net/kavo_hist_export.h"
#include "client/net/kavo_lib.h"

namespace {

// Fills a history database with generated measurements, fetches one block of each kind through the
// server's own request handling, and compares the exported row with texts worked out from that
// block. The fixture sets up the configuration, the database and the handler context, and First
// turns a request text into a reply block. CheckRow then exports the block raw and rated and
// compares the cells column by column. Expected texts are computed from the block's fields instead
// of being fixed, so they follow whatever values the fill produced.
const char kDb[] = "$DATA.HIST.HST01DB";
constexpr int64_t kStep = 10000000;

// The output hooks can drop what they get, because First reads the answer from the reply buffer it
// hands to S_PROCESS_GS_CLIENT.
void ignore_main(char*, int32_t) {}
void ignore_reply(char*, int32_t, int16_t) {}

// Requests carry local time while the fixture keeps GMT, so the time is converted first. The 20
// characters are taken by count and do not rely on a terminator in the array.
std::string local20(int64_t gmt) {
  char t[20];
  UT_YYYYMMDDHHMMSSMMMUUU(CONVERTTIMESTAMP(gmt, CT_GMT_TO_LCT), t, 20);
  return std::string(t, 20);
}

// Starts from blanks, so a position that no field covers stays a space. The header numbers go in
// first, then the caller's fields at their absolute offsets, and the closing '<' last.
std::string request(int code, int length, std::initializer_list<std::pair<int, std::string>> fields) {
  std::string r(static_cast<size_t>(length), ' ');
  WIRE_NUM_OUT(r.data() + HS_MSG_LENGTH, 6, length);
  WIRE_NUM_OUT(r.data() + HS_MSG_NBR, 6, 44);
  WIRE_NUM_OUT(r.data() + HS_SUB_MSG_NBR, 6, code);
  WIRE_NUM_OUT(r.data() + HS_HEADER_LENGTH, 6, 200);
  WIRE_NUM_OUT(r.data() + HS_RESEND_LENGTH, 6, length);
  r[HS_FLAG_SINGLE_RESPONSE] = 'F';
  // Replacing as many characters as the value has keeps the length unchanged, provided the field
  // ends inside the message. A field running past the end would lengthen the text, and the '<'
  // would no longer be its last character.
  for (auto& [o, v] : fields) r.replace(static_cast<size_t>(o), v.size(), v);
  r[static_cast<size_t>(length) - 1] = '<';
  return r;
}

class ServerBlocks : public ::testing::Test {
 protected:
  TestNode node;
  CONTEXT_CONTROL gs{};
  // Given to HS_FILL as the start of the data and, through local20, to each request, so that the
  // requested interval is one the database holds.
  int64_t start = 0;

  void SetUp() override {
    // The expected texts are built with QLocale::c(), so the export's default locale has to be the
    // same one.
    QLocale::setDefault(QLocale::c());
    UT_Init_G_Items_HE();
    CONFIG_SET_DEFAULTS();
    // SETTINGS outlives the fixture object, so TearDown has to set this field back for tests that
    // run later in the same process.
    SETTINGS.role_history_writer = -1;
    HISTORY_DB_SET_DELAYS(0, 0);
    HISTORY_CONFIG_DEFAULTS();
    HISTORY_CONFIG_SET_NAME(1, kDb, static_cast<int16_t>(std::strlen(kDb)));
    HISTORY_CHECK_LEVELS();
    start = HISTORY_INTERVAL_TIME("20260301120000");
    HS_FILL(kDb, start, kStep, 2, {});
    S_INIT(&gs, nullptr);
    CORE_HANDLERS_GENERAL_BIND();
    GS_SET_OUTPUT(ignore_reply, ignore_main);
  }
  void TearDown() override {
    GS_SET_OUTPUT(nullptr, nullptr);
    SETTINGS.role_history_writer = 0;
    HISTORY_CONFIG_DEFAULTS();
  }
  // Returns a block of the length its own header gives, or an empty array when the reply has under
  // 6 bytes of data or no usable length. Callers therefore compare the size with LENGTH before
  // they read a field.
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
    // QByteArray copies the bytes here, which it must do before the reply buffer is given back
    // below. The pointer d is not valid after that.
    if (PCTRL_MSG_DATA_LENGTH(reply) >= 6 && HEADER_STD_MSG_LENGTH(d, &len) && len > 0) out = QByteArray(d, len);
    FREE_PCTRL_MSG(m);
    LB_XMEM_PUT(reply);
    return out;
  }
};

// Cuts out occurrence i of a field as raw bytes. The helpers below build on it, so i only matters
// for repeated fields such as PCB or the counter pairs.
QByteArray F(const QByteArray& r, const WIRE_FIELD& f, int i = 0) { return r.mid(f.at(i), f.width); }
double V(const QByteArray& r, const WIRE_FIELD& f, int i = 0) { return F(r, f, i).trimmed().toDouble(); }
QString Zt(const QByteArray& r, const WIRE_FIELD& f, int i = 0) { return LB_TrimZero(F(r, f, i), f.width); }
QString Zc(const QByteArray& r, const WIRE_FIELD& f, int i = 0) { return LB_TrimZeroComma(F(r, f, i), f.width); }
QString T(const QByteArray& r, const WIRE_FIELD& f) { return QString::fromLatin1(F(r, f)).trimmed(); }
QString G(double v, int d) { return QLocale::c().toString(v, 'f', d); }
// QString::number ignores the default locale. It agrees with the export only because SetUp chose
// the C locale, whose decimal sign is also a point.
QString P(double v, int d) { return QString::number(v, 'f', d); }

// One expected column: its index in the row split at tabs, and its text in the raw and in the
// rated export.
struct Want {
  int Col;
  QString Raw, Rated;
};

// Checks the four leading columns itself and the others from the caller's list. A column that
// neither covers fails at the end, so a column added to a table cannot go unnoticed.
void CheckRow(KavoHeKind kind, const QByteArray& r, const WIRE_FIELD& interval, const std::vector<Want>& want) {
  // The three flags choose GMT instead of local time, rated instead of raw values, and HTML
  // instead of tabbed text. Only the second differs between the two rows.
  const QStringList raw = UT_Export_HE_Row(kind, r, false, false, false, "SYS").split('\t');
  const QStringList rated = UT_Export_HE_Row(kind, r, false, true, false, "SYS").split('\t');
  // The size must be right before cells are indexed. Splitting gives one cell per column because a
  // row whose last column is exported has no tab after it.
  ASSERT_EQ(raw.size(), int(KavoHeTable(kind).size()));
  ASSERT_EQ(rated.size(), raw.size());
  const QByteArray at = F(r, interval);
  for (const QStringList* row : {&raw, &rated}) {
    EXPECT_EQ((*row)[0], "SYS");
    EXPECT_EQ((*row)[1], LB_BBDateTimeToDateDisplay(at));
    EXPECT_EQ((*row)[2], LB_BBDateTimeToTimeDisplay(at));
    EXPECT_EQ((*row)[3], "LCT");
  }
  std::vector<bool> seen(size_t(raw.size()), false);
  seen[0] = seen[1] = seen[2] = seen[3] = true;
  for (const Want& w : want) {
    SCOPED_TRACE(w.Col);
    EXPECT_EQ(raw[w.Col], w.Raw);
    EXPECT_EQ(rated[w.Col], w.Rated);
    seen[size_t(w.Col)] = true;
  }
  for (size_t c = 0; c < seen.size(); ++c) EXPECT_TRUE(seen[c]) << "column " << c << " not checked";
}

// Each kind has its own scope because the layout namespaces share names such as ELAPSED and
// INTERVAL_TIME. A failed ASSERT directly in the body ends the test, so the kinds after it are not
// run.
TEST_F(ServerBlocks, EveryCellOfEachKindRawAndRated) {
  {
    SCOPED_TRACE("CPU");
    using namespace L245;
    const QByteArray r = First(request(245, 265, {{200, local20(start)}, {220, "2"}, {221, "1"}, {222, "* "}}));
    ASSERT_EQ(r.size(), LENGTH);
    // KavoHeEnds takes '2' at this offset as the end of the data, so '0' is required before the
    // fields are compared.
    ASSERT_EQ(r[44], '0');
    // A busy time of zero would look alike in many wrong calculations, so the filled data must
    // show some activity.
    ASSERT_GT(V(r, BUSY), 0);
    // Rated values are divided by the elapsed seconds, and a zero elapsed time counts as 1, the
    // same rule the export follows.
    const double w = V(r, ELAPSED) == 0 ? 1 : V(r, ELAPSED);
    auto same = [&](int c, const WIRE_FIELD& f, int i = 0) { return Want{c, Zc(r, f, i), Zc(r, f, i)}; };
    // Busy seconds become a share of the interval: 2.5 s in 10 s gives 2.5 * 100 / 10 = "25.00".
    auto pct = [&](int c, const WIRE_FIELD& f) { return Want{c, Zc(r, f), P(V(r, f) * 100 / w, 2)}; };
    // Counts become a rate per second with two decimals: 5 in 10 s gives "0.50".
    auto ps = [&](int c, const WIRE_FIELD& f) { return Want{c, Zc(r, f), G(V(r, f) / w, 2)}; };
    std::vector<Want> want = {{4, Zt(r, CPU), Zt(r, CPU)}, pct(5, BUSY), pct(6, INTERRUPT), pct(7, IDLE),
                              same(8, MEMORY_FREE), same(9, MEMORY_LOCKED), ps(10, PAGE_FAULTS), ps(11, DISK_IOS),
                              ps(12, DISK_CACHE_HITS), ps(13, DISPATCHES), ps(14, PROCESSES_CREATED),
                              ps(15, PROCESSES_DELETED), {16, Zt(r, MEMORY_PRESSURE), Zt(r, MEMORY_PRESSURE)},
                              same(25, UNSPONSORED_MEMORY), same(26, VM_ALLOCATED), same(27, VM_RESERVED_HW),
                              same(28, VM_RESERVED), same(29, VM_AVAILABLE), {30, Zt(r, ELAPSED), Zt(r, ELAPSED)},
                              ps(31, QUEUE_LENGTH)};
    // PCB is a field repeated eight times; occurrences 0 to 7 fill columns 17 to 24, which the
    // list above leaves out.
    for (int k = 0; k < 8; ++k) want.push_back(same(17 + k, PCB, k));
    CheckRow(KavoHeKind::CPU, r, INTERVAL_TIME, want);
  }
  {
    SCOPED_TRACE("Process");
    using namespace L246;
    const QByteArray r = First(request(246, 288, {{200, local20(start)}, {220, "F"}, {221, "2"}, {222, "1"},
                                                  {223, "*"}}));
    ASSERT_EQ(r.size(), LENGTH);
    ASSERT_EQ(r[44], '0');
    const double w = V(r, ELAPSED) == 0 ? 1 : V(r, ELAPSED);
    auto same = [&](int c, const QString& t) { return Want{c, t, t}; };
    // A flag shows its letter for "T" and a single blank for anything else, so the cell is not an
    // empty text.
    auto flag = [&](int c, const WIRE_FIELD& f, const char* letter) {
      return same(c, F(r, f) == "T" ? QString(letter) : QString(" "));
    };
    const QByteArray name = r.mid(PROCESS_NAME.offset, 20);
    const QString pt = F(r, PROCESS_TYPE) == "1" ? "Guardian" : F(r, PROCESS_TYPE) == "2" ? "OSS" : "unknown";
    // CPU and PIN keep their leading zeros in tabbed text. The user ID gets a no-break space in
    // front, busy time has four decimals where the CPU kind has two, and a name that does not
    // start with '$' becomes one blank.
    const std::vector<Want> want = {
        same(4, QString::fromLatin1(F(r, CPU))), same(5, QString::fromLatin1(F(r, PIN))),
        same(6, name.startsWith('$') ? QString::fromLatin1(name).trimmed() : QString(" ")),
        {7, T(r, BUSY), P(V(r, BUSY) * 100 / w, 4)}, flag(8, BACKUP, "B"),
        same(9, Zt(r, PRIORITY_INITIAL)), same(10, Zt(r, PRIORITY_CURRENT)), flag(11, PRIVILEGED, "P"),
        flag(12, PAGE_FAULTING, "F"), flag(13, READY_LIST, "R"), flag(14, IN_INSPECT, "I"), same(15, pt),
        same(16, G(V(r, MEMORY_USED), 1)), same(17, QString(QChar(0xA0)) + T(r, USER_ID)), same(18, T(r, LOGIN_NAME)),
        same(19, T(r, PROGRAM_FILE)), {20, Zc(r, MESSAGES_SENT), G(V(r, MESSAGES_SENT) / w, 2)},
        {21, Zc(r, MESSAGES_RECEIVED), G(V(r, MESSAGES_RECEIVED) / w, 2)}, same(22, Zc(r, RECEIVE_QUEUE)),
        same(23, Zt(r, DEVICE_TYPE)), same(24, Zt(r, DEVICE_SUBTYPE)), same(25, T(r, DEVICE_TEXT)),
        same(26, Zt(r, STARTED_DEVICE_TYPE)), same(27, Zt(r, STARTED_DEVICE_SUBTYPE)),
        same(28, T(r, STARTED_DEVICE_TEXT)), same(29, LB_BBDateTimeToDateTimeDisplay(F(r, CREATION_TIME))),
        same(30, T(r, ANCESTOR)), same(31, Zt(r, JOB_ID)), same(32, T(r, HOME_TERMINAL)), same(33, Zt(r, ELAPSED))};
    CheckRow(KavoHeKind::Process, r, INTERVAL_TIME, want);
  }
  {
    SCOPED_TRACE("OSS CPU");
    using namespace L329;
    const QByteArray r = First(request(329, 306, {{200, "* "}, {243, local20(start)}, {263, "2"}, {264, "1"}}));
    ASSERT_EQ(r.size(), LENGTH);
    ASSERT_EQ(r[44], '0');
    std::vector<Want> want = {{4, Zt(r, SAMPLE_CPU), Zt(r, SAMPLE_CPU)}, {45, Zt(r, ELAPSED), Zt(r, ELAPSED)}};
    // Columns do not follow the order of the pairs in the block. The position in this list plus 5
    // is the column, so pair 0, at position 37, belongs to column 42, and the 40 entries cover
    // columns 5 to 44.
    std::vector<int> pairs = {1, 2};
    for (int p = 7; p <= 34; ++p) pairs.push_back(p);
    for (int p : {3, 4, 35, 36, 37, 38, 39, 0, 5, 6}) pairs.push_back(p);
    // Nothing is divided here: the block carries a raw and a rated field for each counter, and the
    // export picks one of them.
    for (size_t i = 0; i < pairs.size(); ++i)
      want.push_back({int(5 + i), Zc(r, COUNTER_RAW, pairs[i]), Zc(r, COUNTER_RATED, pairs[i])});
    CheckRow(KavoHeKind::OssCPU, r, INTERVAL_TIME, want);
  }
  {
    SCOPED_TRACE("OSS Name Server");
    using namespace L327;
    const QByteArray r =
        First(request(327, 314, {{200, "* "}, {202, "*       "}, {251, local20(start)}, {271, "2"}, {272, "1"}}));
    ASSERT_EQ(r.size(), LENGTH);
    ASSERT_EQ(r[44], '0');
    std::vector<Want> want = {{4, T(r, SERVER_NAME), T(r, SERVER_NAME)},
                              {5, Zt(r, SERVER_CPU), Zt(r, SERVER_CPU)},
                              {6, Zt(r, SERVER_PIN), Zt(r, SERVER_PIN)},
                              {38, Zt(r, ELAPSED), Zt(r, ELAPSED)}};
    // The same scheme, starting at column 7: pair 1 is at position 4 and so in column 11, and pair
    // 14 at position 29 is in column 36. The 31 pairs end at column 37, just before the elapsed
    // time.
    std::vector<int> pairs = {0, 3, 4, 5, 1, 6, 7, 8, 9, 2, 10, 11, 12, 13};
    for (int p = 16; p <= 30; ++p) pairs.push_back(p);
    pairs.push_back(14);
    pairs.push_back(15);
    for (size_t i = 0; i < pairs.size(); ++i)
      want.push_back({int(7 + i), Zc(r, COUNTER_RAW, pairs[i]), Zc(r, COUNTER_RATED, pairs[i])});
    CheckRow(KavoHeKind::OssNs, r, INTERVAL_TIME, want);
  }
  {
    SCOPED_TRACE("System");
    using namespace L244;
    const QByteArray r = First(request(244, 263, {{200, local20(start)}, {220, "2"}, {221, "1"}}));
    ASSERT_EQ(r.size(), LENGTH);
    ASSERT_EQ(r[44], '0');
    // Column 4 is the only one besides the four that CheckRow tests itself, and its text is the
    // same raw and rated.
    CheckRow(KavoHeKind::System, r, INTERVAL_TIME, {{4, Zt(r, TMF_RATE), Zt(r, TMF_RATE)}});
  }
}

}  // namespace
