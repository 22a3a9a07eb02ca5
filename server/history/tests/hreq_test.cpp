// The history requests 243 to 246, 327 and 329 through the general server's
// handler loop (dispatch, packing, continuation, parking), over databases
// the history tool fills.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/core.h"
#include "core/core_collect.h"
#include "core/core_config.h"
#include "core/core_context.h"
#include "core/core_general.h"
#include "history/hs_db.h"
#include "history/hs_records.h"
#include "history/tools/hs_fill.h"
#include "platform/base/bigendian.h"
#include "platform/time/time.h"
#include "runtime/lb_xmem.h"
#include "collect/tests/req_block_table.h"
#include "testing/node_fixture.h"
#include "util/ut_time.h"
#include "wire/layouts/wire_layouts.h"
#include "wire/wire_header.h"
#include "wire/wire_pctrl.h"

namespace {

const char* kNames[4] = {"$DATA.HIST.HST01DB", "$DATA.HIST.HST02DB", "$DATA.HIST.HST03DB", "$DATA.HIST.HST04DB"};
constexpr int64_t kStep = 10000000;  // 10-second intervals
constexpr int kIntervals = 6;

std::vector<std::string> g_main;
void capture_main(char* m, int32_t) {
  int32_t n = PCTRL_MSG_DATA_LENGTH(m);
  g_main.emplace_back(PCTRL_MSG_DATA(m), static_cast<size_t>(n));
}
void capture_reply(char*, int32_t, int16_t) {}

std::string trimmed(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}
std::string at(const std::string& b, const WIRE_FIELD& f, int i = 0) {
  return b.substr(static_cast<size_t>(f.at(i)), static_cast<size_t>(f.width));
}
std::string error_text(const std::string& b) { return trimmed(b.substr(HS_ERROR_TEXT, HS_ERROR_TEXT_LENGTH)); }

// The blocks of a reply's data, cut by their msg_length.
std::vector<std::string> blocks_of(const char* data, int32_t n) {
  std::vector<std::string> out;
  for (int32_t p = 0; p + 6 <= n;) {
    int32_t len = 0;
    if (!HEADER_STD_MSG_LENGTH(data + p, &len) || len <= 0) break;
    out.emplace_back(data + p, static_cast<size_t>(len));
    p += len;
  }
  return out;
}

std::string local20(int64_t gmt) {
  char t[20];
  UT_YYYYMMDDHHMMSSMMMUUU(CONVERTTIMESTAMP(gmt, CT_GMT_TO_LCT), t, 20);
  return std::string(t, 20);
}

// A request of a code with its fields at their offsets (the rest blank).
std::string request(int code, int length, std::initializer_list<std::pair<int, std::string>> fields,
                    const char* mnr = "    ") {
  std::string r(static_cast<size_t>(length), ' ');
  WIRE_NUM_OUT(r.data() + HS_MSG_LENGTH, 6, length);
  WIRE_NUM_OUT(r.data() + HS_MSG_NBR, 6, 44);
  WIRE_NUM_OUT(r.data() + HS_SUB_MSG_NBR, 6, code);
  WIRE_NUM_OUT(r.data() + HS_HEADER_LENGTH, 6, 200);
  WIRE_NUM_OUT(r.data() + HS_RESEND_LENGTH, 6, length);
  std::memcpy(r.data() + HS_MAXIMUM_NBR_RESPONSES, mnr, 4);
  r[HS_FLAG_SINGLE_RESPONSE] = 'F';
  for (auto& [o, v] : fields) r.replace(static_cast<size_t>(o), v.size(), v);
  r[static_cast<size_t>(length) - 1] = '<';
  return r;
}

// One database record of a kind and interval holding the given unpacked
// entities (packed as the writer packs them).
void write_record(int16_t kind, int64_t start, int16_t sequence, const std::vector<std::vector<uint8_t>>& entities,
                  int16_t& file) {
  uint8_t rec[HX_RECORD_MAX] = {};
  be_put_i16(rec, HX_KIND, kind);
  char text[14];
  HISTORY_INTERVAL_TEXT(start, text);
  std::memcpy(rec + HX_INTERVAL_START, text, 14);
  be_put_i16(rec, HX_SEQUENCE, sequence);
  be_put_u16(rec, HX_RECORD_FLAGS, HX_FLAG_LAST);
  int16_t dl = 0;
  for (const auto& e : entities) {
    uint8_t packed[HR_MAX_LENGTH + 64];
    KAVO_REC_HIST_MTD(kind, e.data(), packed);
    int16_t pl = be_get_i16(packed, HR_REC_LENGTH);
    std::memcpy(rec + HX_DATA + dl, packed, static_cast<size_t>(pl));
    dl = static_cast<int16_t>(dl + pl);
  }
  be_put_i16(rec, HX_DATA_LENGTH, dl);
  HSTXXDB_WRITE(kNames[0], static_cast<int16_t>(std::strlen(kNames[0])), file, rec);
}

std::vector<uint8_t> cpu_entity(int16_t cpu, int64_t elapsed, int64_t busy) {
  std::vector<uint8_t> e(HR_CPU_LENGTH);
  INIT_KAVO_REC_HIST_CPU(e.data(), cpu);
  be_put_i32(e.data(), HC_SAMPLE_COUNT, 10);
  be_put_i64(e.data(), HC_ELAPSED, elapsed);
  be_put_i64(e.data(), HC_BUSY, busy);
  return e;
}

class HistoryRead : public ::testing::Test {
 protected:
  TestNode node;
  CONTEXT_CONTROL gs{};
  int64_t start = 0;  // GMT start of the first interval
  int16_t file = -1;

  void SetUp() override {
    CONFIG_SET_DEFAULTS();
    SC_PUT16(SC_CLIENT_REP, 0);
    SETTINGS.role_history_writer = -1;
    HISTORY_DB_SET_DELAYS(0, 0);
    configure({true, true, false, false});
    start = HISTORY_INTERVAL_TIME("20260301120000");
    S_INIT(&gs, nullptr);
    CORE_HANDLERS_GENERAL_BIND();
    GS_SET_OUTPUT(capture_reply, capture_main);
    GS_SET_HISTORY_WRITER(nullptr);
    g_main.clear();
  }
  void TearDown() override {
    HSTXXDB_CLOSE(file);
    GS_SET_OUTPUT(nullptr, nullptr);
    GS_SET_HISTORY_WRITER(nullptr);
    SETTINGS.role_history_writer = 0;
    HISTORY_CONFIG_DEFAULTS();
  }
  void configure(std::vector<bool> levels) {
    HISTORY_CONFIG_DEFAULTS();
    for (int l = 0; l < 4; ++l)
      if (levels[l])
        HISTORY_CONFIG_SET_NAME(static_cast<int16_t>(l + 1), kNames[l], static_cast<int16_t>(strlen(kNames[l])));
    HISTORY_CHECK_LEVELS();
  }
  void fill(int count = kIntervals, HS_FILL_SHAPE shape = {}) { HS_FILL(kNames[0], start, kStep, count, shape); }

  // One message through the general server; the reply's blocks. The reply
  // message is kept in *keep when asked.
  std::vector<std::string> run(const std::string& rq, int64_t client = 77, std::string* keep = nullptr) {
    char* m = ALLOCATE_PCTRL_MSG();
    PCTRL_MSG_SET_I16(m, PM_TYPE, PCTRL_TYPE_GENERAL);
    PCTRL_MSG_SET_CLIENT_ID(m, client);
    PCTRL_MSG_SET_DATA(m, rq.data(), static_cast<int32_t>(rq.size()));
    auto* reply = static_cast<char*>(LB_XMEM_GET_TRANSIENT(GS_REPLY_SIZE));
    S_PROCESS_GS_CLIENT(&gs, m, reply);
    auto b = blocks_of(PCTRL_MSG_DATA(reply), PCTRL_MSG_DATA_LENGTH(reply));
    if (keep) keep->assign(reply, static_cast<size_t>(PCTRL_MSG_TOTAL_LENGTH(reply)));
    FREE_PCTRL_MSG(m);
    LB_XMEM_PUT(reply);
    return b;
  }
  static std::string resend(const std::string& b) {
    int32_t n = 0;
    HEADER_STD_RESEND_LENGTH(b.data(), &n);
    std::string r = b.substr(0, static_cast<size_t>(n));
    WIRE_NUM_OUT(r.data(), 6, n);
    return r;
  }
  // The client's walk: it echoes a block marked to continue or to ask again,
  // and keeps the delivered blocks (continue blocks are counted apart).
  std::vector<std::string> walk(std::string rq, int* progress = nullptr, char* last_aio = nullptr) {
    std::vector<std::string> out;
    for (int round = 0; round < 10000; ++round) {
      auto b = run(rq);
      if (b.empty()) break;
      for (const auto& x : b) {
        // A block marked to continue goes back at once; the client does not deliver it.
        if (x[HS_FLAG_AIO] == Const_kavo_aio_continue) {
          if (progress) ++*progress;
        } else {
          out.push_back(x);
        }
      }
      char aio = b.back()[HS_FLAG_AIO];
      if (last_aio) *last_aio = aio;
      if (aio != Const_kavo_aio_continue && aio != Const_kavo_aio_request_again) break;
      rq = resend(b.back());
    }
    return out;
  }
  // A history-write message reaching the writer's process.
  void history_written(int16_t kind) {
    char* m = ALLOCATE_PCTRL_MSG();
    PCTRL_MSG_SET_I16(m, PM_TYPE, PCTRL_TYPE_HISTORY_RECORD);
    char data[HX_DATA] = {};
    be_put_i16(data, HX_KIND, kind);
    PCTRL_MSG_SET_DATA(m, data, HX_DATA);
    S_PROCESS(&gs, m);
    FREE_PCTRL_MSG(m);
  }
  std::string r243(const std::string& time, char direction, char follow, char db, const char* counter,
                   const std::string& key, const char* mnr = "    ") {
    return request(243, 300, {{200, time}, {220, std::string(1, direction)}, {221, std::string(1, follow)},
                              {222, std::string(1, db)}, {223, counter}, {228, key}}, mnr);
  }
};

// The value 243 shows for CPU busy percent: busy x 100 / elapsed, 2 decimals.
std::string busy_text(int64_t busy, int64_t elapsed) {
  char t[32];
  int64_t v = busy * 10000 / elapsed;
  std::snprintf(t, sizeof t, "%017lld.%02lld", static_cast<long long>(v / 100), static_cast<long long>(v % 100));
  return t;
}

}  // namespace

TEST_F(HistoryRead, CounterForwardGivesEveryIntervalWithItsValueThenTheEnd) {
  fill();
  auto dump = HS_READ_ALL(kNames[0], HK_CPU);
  ASSERT_EQ(static_cast<size_t>(kIntervals), dump.size());
  auto b = walk(r243(local20(start), '2', ' ', '1', "00002", "0"));
  ASSERT_EQ(static_cast<size_t>(kIntervals + 1), b.size());
  for (int i = 0; i < kIntervals; ++i) {
    SCOPED_TRACE(i);
    const std::string& x = b[static_cast<size_t>(i)];
    ASSERT_EQ(static_cast<size_t>(L243::LENGTH), x.size());
    EXPECT_EQ('<', x.back());
    EXPECT_EQ(Const_kavo_ei_none, x[HS_ERROR_INDICATOR]);
    EXPECT_EQ(local20(start + i * kStep), at(x, L243::INTERVAL_TIME));
    const auto& cpu0 = dump[static_cast<size_t>(i)].entities[0];
    EXPECT_EQ(busy_text(be_get_i64(cpu0.data(), HC_BUSY), be_get_i64(cpu0.data(), HC_ELAPSED)), at(x, L243::VALUE));
    EXPECT_EQ("03", at(x, L243::UNITS_NBR));
  }
  const std::string& end = b.back();
  EXPECT_EQ(Const_kavo_stream_eof, end[HS_FLAG_STREAM]);
  EXPECT_EQ(std::string(20, ' '), at(end, L243::INTERVAL_TIME));
  EXPECT_EQ(std::string(20, ' '), at(end, L243::VALUE));
  // CPU 3 has its own figures.
  auto c3 = walk(r243(local20(start), '2', ' ', '1', "00002", "3"));
  ASSERT_EQ(static_cast<size_t>(kIntervals + 1), c3.size());
  const auto& cpu3 = dump[0].entities[3];
  EXPECT_EQ(busy_text(be_get_i64(cpu3.data(), HC_BUSY), be_get_i64(cpu3.data(), HC_ELAPSED)), at(c3[0], L243::VALUE));
}

// The packing can run one literal item from the counter's last bytes into
// the next field (here an interrupt time with its high bytes set): the
// value still comes from the whole counter, not from zeros.
TEST_F(HistoryRead, CounterValueIsWholeWhereAPackedItemRunsPastIt) {
  struct Case {
    int64_t busy, interrupt;
  } cases[] = {{5000000, 0x0102030405060708LL}, {123456789, 0x7F00000000000001LL}, {7, 0x0000000100000000LL}};
  int64_t t = start;
  for (const auto& k : cases) {
    auto e = cpu_entity(0, kStep, k.busy);
    be_put_i64(e.data(), HC_INTERRUPT, k.interrupt);
    write_record(HK_CPU, t, 1, {e, cpu_entity(1, kStep, 1)}, file);
    t += kStep;
  }
  HSTXXDB_CLOSE(file);
  file = -1;
  auto b = walk(r243(local20(start), '2', ' ', '1', "00002", "0"));
  ASSERT_EQ(std::size(cases) + 1, b.size());
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(busy_text(cases[i].busy, kStep), at(b[i], L243::VALUE));
  }
}

TEST_F(HistoryRead, CounterBackwardGivesNewestFirstAndPassesOverAnIntervalStartingAtTheStart) {
  fill();
  struct Case {
    int64_t from;
    std::vector<int> intervals;
  } cases[] = {
      {start + 3 * kStep + kStep / 2, {3, 2, 1, 0}},  // inside interval 3
      {start + 3 * kStep, {2, 1, 0}},                 // exactly at its start: passed over
      {start + 100 * kStep, {5, 4, 3, 2, 1, 0}},
  };
  for (const Case& c : cases) {
    auto b = walk(r243(local20(c.from), '1', ' ', '1', "00002", "0"));
    ASSERT_EQ(c.intervals.size() + 1, b.size());
    for (size_t k = 0; k < c.intervals.size(); ++k)
      EXPECT_EQ(local20(start + c.intervals[k] * kStep), at(b[k], L243::INTERVAL_TIME)) << k;
    EXPECT_EQ(std::string(20, ' '), at(b.back(), L243::INTERVAL_TIME));
  }
  // Forward from exactly an interval start includes it.
  auto f = walk(r243(local20(start + 3 * kStep), '2', ' ', '1', "00002", "0"));
  ASSERT_EQ(4u, f.size());
  EXPECT_EQ(local20(start + 3 * kStep), at(f[0], L243::INTERVAL_TIME));
}

// A reply reads the database as one read run: intervals another open
// writes between two replies, ahead of where the first stopped, are in the
// next reply, each once and in order.
TEST_F(HistoryRead, CounterGoesOnWithWhatWasWrittenBetweenItsReplies) {
  constexpr int kCount = 200, kGapsFrom = 80;
  auto busy = [](int i) { return static_cast<int64_t>(i + 1) * 40000; };
  auto put = [&](int i) {
    write_record(HK_CPU, start + i * kStep, 1, {cpu_entity(0, kStep, busy(i)), cpu_entity(1, kStep, 7)}, file);
  };
  for (int i = 0; i < kCount; ++i)
    if (i < kGapsFrom || i % 2 == 0) put(i);
  auto first = run(r243(local20(start), '2', ' ', '1', "00002", "0"));
  ASSERT_FALSE(first.empty());
  ASSERT_EQ(Const_kavo_aio_request_again, first.back()[HS_FLAG_AIO]);
  ASSERT_LT(first.size(), static_cast<size_t>(kGapsFrom));
  for (int i = kGapsFrom + 1; i < kCount; i += 2) put(i);
  auto rest = walk(resend(first.back()));
  std::vector<std::string> b = first;
  b.insert(b.end(), rest.begin(), rest.end());
  ASSERT_EQ(static_cast<size_t>(kCount + 1), b.size());
  for (int i = 0; i < kCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(local20(start + i * kStep), at(b[static_cast<size_t>(i)], L243::INTERVAL_TIME));
    EXPECT_EQ(busy_text(busy(i), kStep), at(b[static_cast<size_t>(i)], L243::VALUE));
  }
  EXPECT_EQ(std::string(20, ' '), at(b.back(), L243::INTERVAL_TIME));
}

TEST_F(HistoryRead, CounterMaximumResponsesLimitsTheBlocks) {
  fill();
  // Two values, then the end block that the used-up count gives.
  auto b = walk(r243(local20(start), '2', ' ', '1', "00002", "0", "0002"));
  ASSERT_EQ(3u, b.size());
  EXPECT_EQ(local20(start + kStep), at(b[1], L243::INTERVAL_TIME));
  EXPECT_EQ(std::string(20, ' '), at(b[2], L243::INTERVAL_TIME));
  EXPECT_EQ(Const_kavo_stream_eof, b[2][HS_FLAG_STREAM]);
}

TEST_F(HistoryRead, CounterErrorsEndTheRequestWithTheirTexts) {
  fill(2);
  struct Case {
    std::string rq;
    const char* text;
  } cases[] = {
      {r243(local20(start), '2', ' ', '1', "ABCDE", "0"), "Internal error - Bad Data-type-code"},
      {r243(local20(start), '2', ' ', '1', "00999", "0"), "Internal error - Bad Data-type-code"},
      {r243(local20(start), '2', ' ', '1', "00002", "X1"), "Bad data qualifier specified"},
      {r243(local20(start), '2', ' ', '1', "00002", "70000"), "Bad data qualifier specified"},
      {r243(local20(start), '2', ' ', '7', "00002", "0"), "Bad database indicator specified"},
      {r243(local20(start), '2', ' ', '3', "00002", "0"), "Requested database is not available"},
  };
  for (const Case& c : cases) {
    auto b = walk(c.rq);
    ASSERT_EQ(1u, b.size()) << c.text;
    EXPECT_EQ(Const_kavo_ei_nonfatal, b[0][HS_ERROR_INDICATOR]) << c.text;
    EXPECT_EQ(c.text, error_text(b[0]));
    EXPECT_EQ(static_cast<size_t>(L243::LENGTH), b[0].size());
  }
  // 300 fits a two-byte key: accepted, and no entity has it.
  auto none = walk(r243(local20(start), '2', ' ', '1', "00002", "300"));
  ASSERT_EQ(1u, none.size());
  EXPECT_EQ(Const_kavo_ei_none, none[0][HS_ERROR_INDICATOR]);
  configure({false, false, false, false});
  auto off = walk(r243(local20(start), '2', ' ', '1', "00002", "0"));
  ASSERT_EQ(1u, off.size());
  EXPECT_EQ("Feature not available - history", error_text(off[0]));
}

TEST_F(HistoryRead, ProcessCounterByNameGivesThePrimaryOnly) {
  auto process = [](const char* name, int16_t cpu, int16_t pin, bool primary, int64_t busy) {
    std::vector<uint8_t> e(HR_PROCESS_LENGTH);
    INIT_KAVO_REC_HIST_PROCESS(e.data(), name, static_cast<int16_t>(std::strlen(name)), cpu, pin);
    be_put_u16(e.data(), HP_FLAGS, primary ? HPF_PRIMARY : 0);
    be_put_i32(e.data(), HP_SAMPLE_COUNT, 10);
    be_put_i64(e.data(), HP_ELAPSED, kStep);
    be_put_i64(e.data(), HP_BUSY, busy);
    return e;
  };
  for (int i = 0; i < 3; ++i)
    write_record(HK_PROCESS, start + i * kStep, 1,
                 {process("$APP", 1, 30, false, 1000000), process("$APP", 0, 20, true, 2500000 + i),
                  process("$OTHER", 0, 21, true, 9000000)},
                 file);
  HSTXXDB_CLOSE(file);
  for (const char* key : {"$app", "$APP"}) {
    auto b = walk(r243(local20(start), '2', ' ', '1', "00028", key));
    ASSERT_EQ(4u, b.size()) << key;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(busy_text(2500000 + i, kStep), at(b[static_cast<size_t>(i)], L243::VALUE));
  }
  // "cpu,pin" names a process without a name: none here.
  EXPECT_EQ(1u, walk(r243(local20(start), '2', ' ', '1', "00028", "0,20")).size());
}

TEST_F(HistoryRead, FollowWaitsAtTheEndAndDeliversEachNewIntervalOnce) {
  fill(2);
  char aio = 0;
  auto b = walk(r243(local20(start), '2', '2', '1', "00002", "0"), nullptr, &aio);
  // Two values; the last block asks the client to send again (waiting).
  ASSERT_EQ(2u, b.size());
  EXPECT_EQ(Const_kavo_aio_request_againf, aio);
  // The echo finds nothing new: parked, nothing sent.
  EXPECT_TRUE(run(resend(b.back())).empty());
  EXPECT_EQ(1, GS_PARKED_COUNT());
  // A write of another kind does not wake it.
  write_record(HK_PROCESS, start + 2 * kStep, 1, {}, file);
  history_written(HK_PROCESS);
  S_PROCESS_QUEUED(&gs);
  EXPECT_TRUE(g_main.empty());
  // A CPU record without CPU 0 wakes it; it finds nothing and parks again
  // without an empty block.
  write_record(HK_CPU, start + 2 * kStep, 1, {cpu_entity(1, kStep, 5)}, file);
  history_written(HK_CPU);
  S_PROCESS_QUEUED(&gs);
  EXPECT_TRUE(g_main.empty());
  EXPECT_EQ(1, GS_PARKED_COUNT());
  // Each new interval of CPU 0 comes once.
  for (int i = 3; i < 6; ++i) {
    write_record(HK_CPU, start + i * kStep, 1, {cpu_entity(0, kStep, 1000000 * i)}, file);
    history_written(HK_CPU);
    S_PROCESS_QUEUED(&gs);
    ASSERT_EQ(1u, g_main.size()) << i;
    auto got = blocks_of(g_main[0].data(), static_cast<int32_t>(g_main[0].size()));
    ASSERT_EQ(1u, got.size());
    EXPECT_EQ(local20(start + i * kStep), at(got[0], L243::INTERVAL_TIME));
    EXPECT_EQ(busy_text(1000000 * i, kStep), at(got[0], L243::VALUE));
    g_main.clear();
    // The client echoes it: nothing new, parked again.
    EXPECT_TRUE(run(resend(got[0])).empty());
    EXPECT_EQ(1, GS_PARKED_COUNT());
  }
  // The client goes away: its parked request goes too.
  char* m = ALLOCATE_PCTRL_MSG();
  PCTRL_MSG_SET_I16(m, PM_TYPE, PCTRL_TYPE_DISCONNECT);
  PCTRL_MSG_SET_CLIENT_ID(m, 77);
  S_PROCESS(&gs, m);
  FREE_PCTRL_MSG(m);
  EXPECT_EQ(0, GS_PARKED_COUNT());
  // Past the data without follow: one empty final block.
  auto past = walk(r243(local20(start + 50 * kStep), '2', ' ', '1', "00002", "0"));
  ASSERT_EQ(1u, past.size());
  EXPECT_EQ(Const_kavo_stream_eof, past[0][HS_FLAG_STREAM]);
  EXPECT_EQ(std::string(20, ' '), at(past[0], L243::VALUE));
}

TEST_F(HistoryRead, FollowMovesToTheWriterWithItsKeyAndGoesOnFromThere) {
  fill(3);
  SETTINGS.role_history_writer = 0;
  auto b = walk(r243(local20(start), '2', '2', '1', "00002", "0"));
  ASSERT_EQ(3u, b.size());
  std::string rerouted;
  EXPECT_TRUE(run(resend(b.back()), 77, &rerouted).size() == 1);
  ASSERT_EQ(-1, PCTRL_MSG_GET_I16(rerouted.data(), PM_REROUTE));
  EXPECT_EQ(0, CONTEXT_CONTROL_COUNT(&gs));
  // The writer's process (a fresh general server) takes it with the saved key.
  CONTEXT_CONTROL writer{};
  S_INIT(&writer, nullptr);
  SETTINGS.role_history_writer = -1;
  char* m = ALLOCATE_PCTRL_MSG();
  std::memcpy(m, rerouted.data(), rerouted.size());
  PCTRL_MSG_SET_I16(m, PM_TYPE, PCTRL_TYPE_GENERAL);
  PCTRL_MSG_SET_I16(m, PM_REROUTE, 0);
  auto* reply = static_cast<char*>(LB_XMEM_GET_TRANSIENT(GS_REPLY_SIZE));
  S_PROCESS_GS_CLIENT(&writer, m, reply);
  EXPECT_EQ(0, PCTRL_MSG_DATA_LENGTH(reply));
  FREE_PCTRL_MSG(m);
  LB_XMEM_PUT(reply);
  EXPECT_EQ(1, GS_PARKED_COUNT());
  write_record(HK_CPU, start + 3 * kStep, 1, {cpu_entity(0, kStep, 3333333)}, file);
  history_written(HK_CPU);
  S_PROCESS_QUEUED(&writer);
  ASSERT_EQ(1u, g_main.size());
  auto got = blocks_of(g_main[0].data(), static_cast<int32_t>(g_main[0].size()));
  ASSERT_EQ(1u, got.size());
  EXPECT_EQ(local20(start + 3 * kStep), at(got[0], L243::INTERVAL_TIME));
  S_PROCESS_CLEANUP_CLIENT(&writer, 77);
  EXPECT_EQ(0, GS_PARKED_COUNT());
}

// A CPU whose host measures no queue time (its record's sum negative) shows
// the queue blank, as the live CPU pages do; a measured one its time.
TEST_F(HistoryRead, CpuHistoryLeavesAnUnmeasuredQueueTimeBlank) {
  auto unmeasured = cpu_entity(0, kStep, 5000000);
  be_put_i64(unmeasured.data(), HC_QUEUE_LENGTH, -10);
  auto measured = cpu_entity(1, kStep, 5000000);
  be_put_i64(measured.data(), HC_QUEUE_LENGTH, 1500000);
  write_record(HK_CPU, start, 1, {unmeasured, measured}, file);
  HSTXXDB_CLOSE(file);
  file = -1;
  auto b = walk(request(245, 264, {{200, local20(start)}, {220, "2"}, {221, "1"}, {222, "* "}}));
  ASSERT_EQ(3u, b.size());
  EXPECT_EQ(std::string(20, ' '), at(b[0], L245::QUEUE_LENGTH));
  EXPECT_EQ("0000000000001.500000", at(b[1], L245::QUEUE_LENGTH));
}

TEST_F(HistoryRead, CpuHistoryGivesEveryCpuOfEveryIntervalWithItsFigures) {
  fill(3);
  auto dump = HS_READ_ALL(kNames[0], HK_CPU);
  for (const char* cpu : {"* ", "42"}) {
    auto b = walk(request(245, 264, {{200, local20(start)}, {220, "2"}, {221, "1"}, {222, cpu}}));
    ASSERT_EQ(13u, b.size()) << cpu;
    for (int i = 0; i < 3; ++i)
      for (int c = 0; c < 4; ++c) {
        const std::string& x = b[static_cast<size_t>(i * 4 + c)];
        const auto& e = dump[static_cast<size_t>(i)].entities[static_cast<size_t>(c)];
        ASSERT_EQ(static_cast<size_t>(L245::LENGTH), x.size());
        EXPECT_EQ('<', x.back());
        EXPECT_EQ(local20(start + i * kStep), at(x, L245::INTERVAL_TIME));
        EXPECT_EQ(dump[static_cast<size_t>(i)].start, at(x, L245::INTERVAL_GMT));
        char num[8];
        std::snprintf(num, sizeof num, "%02d", c);
        EXPECT_EQ(num, at(x, L245::CPU));
        long long busy = be_get_i64(e.data(), HC_BUSY);
        char t[32];
        std::snprintf(t, sizeof t, "%013lld.%06lld", busy / 1000000, busy % 1000000);
        EXPECT_EQ(t, at(x, L245::BUSY));
        EXPECT_EQ("0000000000010.000000", at(x, L245::ELAPSED));
      }
  }
  auto one = walk(request(245, 264, {{200, local20(start)}, {220, "2"}, {221, "1"}, {222, "02"}}));
  ASSERT_EQ(4u, one.size());
  EXPECT_EQ("02", at(one[2], L245::CPU));
  // The same CPU left-aligned and blank-padded, as the client writes it.
  auto padded = walk(request(245, 264, {{200, local20(start)}, {220, "2"}, {221, "1"}, {222, "2 "}}));
  ASSERT_EQ(4u, padded.size());
  EXPECT_EQ("02", at(padded[2], L245::CPU));
  for (const char* bad : {"  ", "x1", " 1", "1x"}) {
    auto e = walk(request(245, 264, {{200, local20(start)}, {220, "2"}, {221, "1"}, {222, bad}}));
    ASSERT_EQ(1u, e.size());
    EXPECT_EQ("A bad cpu number was specified", error_text(e[0])) << bad;
  }
}

TEST_F(HistoryRead, ProcessHistorySelectsByCpuOrNameAndByStartAndStop) {
  fill(4);
  auto names = [](const std::vector<std::string>& b) {
    std::vector<std::string> out;
    for (const auto& x : b)
      if (at(x, L246::INTERVAL_TIME) != std::string(20, ' ')) out.push_back(trimmed(at(x, L246::PROCESS_NAME)));
    return out;
  };
  auto r246 = [&](int64_t from, const std::string& process, const std::string& cpu, char single = 'F',
                  char started = 'F', char stopped = 'F') {
    return request(246, 287, {{200, local20(from)}, {220, std::string(1, single)}, {221, "2"}, {222, "1"},
                              {223, process}, {243, cpu}, {245, std::string(1, started)},
                              {246, std::string(1, stopped)}});
  };
  // The name and '*' of the CPU are alternatives: every process.
  auto all = names(walk(r246(start, "$P001", "* ")));
  EXPECT_EQ(5u + 6u + 6u + 5u, all.size());
  // The name alone (blank CPU), lower case upshifted.
  auto p1 = names(walk(r246(start, "$p001", "  ")));
  EXPECT_EQ(std::vector<std::string>(4, "$P001"), p1);
  // Started only: the filler starts process i in interval i.
  auto started = names(walk(r246(start, "*", "  ", 'F', 'T')));
  EXPECT_EQ((std::vector<std::string>{"$P000", "$P001", "$P002", "$P003"}), started);
  EXPECT_TRUE(names(walk(r246(start, "*", "  ", 'F', 'F', 'T'))).empty());
  // One interval, exactly at its start; a start that is not one ends at once.
  auto single = walk(r246(start + 2 * kStep, "*", "  ", 'T'));
  EXPECT_EQ(7u, single.size());
  EXPECT_EQ(std::string(8, ' '), at(single.back(), L246::PROCESS_NAME));
  auto off = walk(r246(start + 2 * kStep + 1000000, "*", "  ", 'T'));
  EXPECT_EQ(1u, off.size());
  const std::string x = walk(r246(start, "$P002", "  "))[0];
  EXPECT_EQ("02", at(x, L246::CPU));
  EXPECT_EQ("00102", at(x, L246::PIN));
  EXPECT_EQ("F", at(x, L246::BACKUP));
  EXPECT_EQ(static_cast<size_t>(L246::LENGTH), x.size());
  auto bad = walk(r246(start, "*", "9x"));
  ASSERT_EQ(1u, bad.size());
  EXPECT_EQ("A bad cpu number was specified", error_text(bad[0]));
}

TEST_F(HistoryRead, SystemAndOssHistoryGiveTheirKinds) {
  fill(2);
  auto sys = walk(request(244, 262, {{200, local20(start)}, {220, "2"}, {221, "1"}}));
  ASSERT_EQ(3u, sys.size());
  // tmf_rate_sum 1001 over 12 samples: 83 shown with 2 decimals.
  EXPECT_EQ("00000000.83", at(sys[0], L244::TMF_RATE));
  EXPECT_EQ(static_cast<size_t>(L244::LENGTH), sys[0].size());
  auto ns = walk(request(327, 274, {{200, "02"}, {202, "$ZPN0"}, {251, local20(start)}, {271, "2"}, {272, "1"}}));
  ASSERT_EQ(5u, ns.size());  // $ZPN0 and CPU 2's name server, each interval
  EXPECT_EQ("$ZPN0", trimmed(at(ns[0], L327::SERVER_NAME)));
  EXPECT_EQ("$ZPN2", trimmed(at(ns[1], L327::SERVER_NAME)));
  EXPECT_EQ("00202", at(ns[1], L327::SERVER_PIN));
  EXPECT_EQ(local20(start + kStep), at(ns[2], L327::INTERVAL_TIME));
  EXPECT_EQ(static_cast<size_t>(L327::LENGTH), ns[0].size());
  auto oc = walk(request(329, 266, {{200, "01"}, {243, local20(start)}, {263, "2"}, {264, "1"}}));
  ASSERT_EQ(3u, oc.size());
  EXPECT_EQ("01", at(oc[0], L329::SAMPLE_CPU));
  EXPECT_EQ("0000000000010.000000", at(oc[0], L329::ELAPSED));
  EXPECT_EQ(static_cast<size_t>(L329::LENGTH), oc[0].size());
  EXPECT_EQ('<', oc[0].back());
}

TEST_F(HistoryRead, LongStretchesWithoutASelectedEntityGoOnThroughProgressBlocks) {
  HS_FILL_SHAPE shape;
  shape.cpus = 1, shape.processes = 1, shape.samples = 1;
  fill(520, shape);
  int progress = 0;
  auto cpu = walk(request(245, 264, {{200, local20(start)}, {220, "2"}, {221, "1"}, {222, "07"}}), &progress);
  EXPECT_EQ(1, progress);
  ASSERT_EQ(1u, cpu.size());
  EXPECT_EQ(Const_kavo_stream_eof, cpu[0][HS_FLAG_STREAM]);
  // The progress block names where it reads.
  auto first = run(request(245, 264, {{200, local20(start)}, {220, "2"}, {221, "1"}, {222, "07"}}));
  ASSERT_EQ(1u, first.size());
  EXPECT_EQ(Const_kavo_aio_continue, first[0][HS_FLAG_AIO]);
  EXPECT_EQ(0u, error_text(first[0]).find("Reading record at 20"));
  progress = 0;
  auto counter = walk(r243(local20(start), '2', ' ', '1', "00002", "9"), &progress);
  EXPECT_EQ(1u, counter.size());
  EXPECT_EQ(1, progress);
  // 243's own block at the I/O limit carries no value and goes on.
  auto first243 = run(r243(local20(start), '2', ' ', '1', "00002", "9"));
  ASSERT_EQ(1u, first243.size());
  EXPECT_EQ(Const_kavo_aio_continue, first243[0][HS_FLAG_AIO]);
}

TEST_F(HistoryRead, DamagedEntityLengthsEndThatRecordAndTheReadGoesOn) {
  // Interval 0: a good entity, then one whose length runs past the data.
  uint8_t rec[HX_RECORD_MAX] = {};
  be_put_i16(rec, HX_KIND, HK_CPU);
  char text[14];
  HISTORY_INTERVAL_TEXT(start, text);
  std::memcpy(rec + HX_INTERVAL_START, text, 14);
  be_put_i16(rec, HX_SEQUENCE, 1);
  auto good = cpu_entity(0, kStep, 1000000);
  uint8_t packed[HR_MAX_LENGTH + 64];
  KAVO_REC_HIST_MTD(HK_CPU, good.data(), packed);
  int16_t pl = be_get_i16(packed, HR_REC_LENGTH);
  std::memcpy(rec + HX_DATA, packed, static_cast<size_t>(pl));
  std::memcpy(rec + HX_DATA + pl, packed, static_cast<size_t>(pl));
  be_put_i16(rec + HX_DATA + pl, HR_REC_LENGTH, 3000);  // past the data
  be_put_i16(rec, HX_DATA_LENGTH, static_cast<int16_t>(2 * pl));
  HSTXXDB_WRITE(kNames[0], static_cast<int16_t>(std::strlen(kNames[0])), file, rec);
  // Interval 1: a record of one entity whose length is 0.
  HISTORY_INTERVAL_TEXT(start + kStep, text);
  std::memcpy(rec + HX_INTERVAL_START, text, 14);
  be_put_i16(rec + HX_DATA, HR_REC_LENGTH, 0);
  be_put_i16(rec, HX_DATA_LENGTH, pl);
  HSTXXDB_WRITE(kNames[0], static_cast<int16_t>(std::strlen(kNames[0])), file, rec);
  write_record(HK_CPU, start + 2 * kStep, 1, {cpu_entity(0, kStep, 2000000)}, file);
  HSTXXDB_CLOSE(file);
  auto b = walk(request(245, 264, {{200, local20(start)}, {220, "2"}, {221, "1"}, {222, "* "}}));
  ASSERT_EQ(3u, b.size());
  EXPECT_EQ(local20(start), at(b[0], L245::INTERVAL_TIME));
  EXPECT_EQ(local20(start + 2 * kStep), at(b[1], L245::INTERVAL_TIME));
  auto v = walk(r243(local20(start), '2', ' ', '1', "00002", "0"));
  ASSERT_EQ(3u, v.size());
  EXPECT_EQ(busy_text(2000000, kStep), at(v[1], L243::VALUE));
}

TEST_F(HistoryRead, EveryCodesFirstBlockHasItsLengthResendLengthFlagsAndLastByte) {
  fill(2);
  for (const REQ_BLOCK_CASE& c : REQ_HISTORY_BLOCK_CASES()) {
    SCOPED_TRACE(c.code);
    std::string rq = request(c.code, c.request_length, {{200, c.params}});
    ASSERT_EQ(static_cast<size_t>(c.request_length), rq.size());
    auto b = run(rq);
    ASSERT_FALSE(b.empty());
    const std::string& x = b[0];
    ASSERT_EQ(static_cast<size_t>(c.block), x.size());
    int32_t n = 0;
    ASSERT_TRUE(HEADER_STD_RESEND_LENGTH(x.data(), &n));
    EXPECT_EQ(c.n, n);
    EXPECT_EQ('<', x.back());
    EXPECT_EQ(Const_kavo_ei_none, x[HS_ERROR_INDICATOR]) << error_text(x);
    EXPECT_EQ('T', x[HS_FLAG_FIRST_RESPONSE]);
    // More follows: later blocks in the same reply, or the client asks again.
    EXPECT_EQ(Const_kavo_stream_more, x[HS_FLAG_STREAM]);
  }
}

// A call may write the further values of its reply as blocks of their own.
// Every reply is then what one call per block gives, byte for byte (the
// context's reference aside): through an I/O limit between two values, the
// end of the data, following, a maximum of responses and the repetition
// check.
TEST_F(HistoryRead, BlocksWrittenInOneCallAreTheBlocksOfOneCallEach) {
  constexpr int kCount = 560;
  for (int i = 0; i < kCount; ++i) {
    // CPU 9 only at both ends: over 500 records without it in between.
    const bool nine = i < 40 || i >= 545;
    write_record(HK_CPU, start + i * kStep, 1,
                 {cpu_entity(1, kStep, 10000 * (i + 1)), cpu_entity(nine ? 9 : 2, kStep, 7 * i)}, file);
  }
  HSTXXDB_CLOSE(file);
  file = -1;
  // Every reply of a client's walk, each block's context reference blanked.
  auto replies = [&](std::string rq) {
    std::vector<std::vector<std::string>> out;
    for (int round = 0; round < 1000; ++round) {
      auto b = run(rq);
      if (b.empty()) break;
      const std::string last = b.back();
      for (std::string& x : b) x.replace(CONTEXT_REF_INDEX, CONTEXT_REF_CREATED + 16 - CONTEXT_REF_INDEX, 20, '.');
      out.push_back(b);
      char aio = last[HS_FLAG_AIO];
      if (aio != Const_kavo_aio_continue && aio != Const_kavo_aio_request_again) break;
      rq = resend(last);
    }
    return out;
  };
  struct Case {
    const char* what;
    std::string rq;
    bool repetition;
    bool packs;  // some call writes more than one block
  } cases[] = {
      {"forward", r243(local20(start), '2', ' ', '1', "00002", "1"), false, true},
      {"repetition", r243(local20(start), '2', ' ', '1', "00002", "1"), true, true},
      {"I/O limit", r243(local20(start), '2', ' ', '1', "00002", "9"), false, true},
      {"backward", r243(local20(start + 2 * kCount * kStep), '1', ' ', '1', "00002", "9"), false, true},
      {"follow", r243(local20(start + 400 * kStep), '2', '2', '1', "00002", "1"), false, true},
      {"maximum", r243(local20(start), '2', ' ', '1', "00002", "1", "0090"), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SC_PUT16(SC_CLIENT_REP, c.repetition ? -1 : 0);
    GS_SET_BLOCK_GROUPS(false);
    auto single = replies(c.rq);
    GS_SET_BLOCK_GROUPS(true);
    const int64_t grouped = GS_GROUPED_BLOCKS;
    auto packed = replies(c.rq);
    EXPECT_EQ(c.packs, GS_GROUPED_BLOCKS > grouped);
    ASSERT_GT(single.size(), 1u);
    ASSERT_EQ(single.size(), packed.size());
    for (size_t r = 0; r < single.size(); ++r) {
      ASSERT_EQ(single[r].size(), packed[r].size()) << r;
      for (size_t k = 0; k < single[r].size(); ++k) EXPECT_EQ(single[r][k], packed[r][k]) << r << " " << k;
    }
  }
  SC_PUT16(SC_CLIENT_REP, 0);
}
