// The counter history request 243 against the real family with history on:
// forward and backward over what the writer stored from this host's
// figures, and follow mode delivering each new interval as it is written.
// Runs alone (the collectors sample the host).
#include <ctime>
#include <set>

#include "collect/tests/req_block_table.h"
#include "core/tests/family_fixture.h"
#include "history/hs_db.h"
#include "history/hs_records.h"
#include "wire/wire_header.h"

using namespace familytest;

namespace {

std::string text14(int64_t s) {
  std::time_t t = static_cast<std::time_t>(s);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char b[16];
  std::strftime(b, sizeof b, "%Y%m%d%H%M%S", &tm);
  return b;
}

// Intervals of 10 s of the node clock, which runs eight times as fast here
// (an interval every 1.25 s of real time): the request's walk and follow
// are checked against what the writer stored, no rate against the host.
const std::string kHistoryOn = "hst01db $DATA.HIST.HST01DB\nhistory-dump-hst01db 10\ninterval 10\n";
constexpr double kScale = 8;

// 243's request: start (local, 20 digits), direction, follow, database 1,
// counter 2 (CPU busy percent) of CPU 0.
std::string r243(const std::string& start, char direction, char follow) {
  std::string d = start;
  d.resize(20, '0');
  d += direction;
  d += follow;
  d += "100002";
  d += std::string("0") + std::string(19, ' ');
  d += std::string(52, ' ');
  d.resize(99, ' ');
  return request(243, d);
}

// The client's echo of a block: its first resend_length bytes.
std::string echo(const std::string& b) {
  std::string r = b.substr(0, static_cast<size_t>(std::atoi(b.substr(107, 6).c_str())));
  r.replace(0, 6, digits(static_cast<long>(r.size()), 6));
  return r;
}

struct VALUE {
  int64_t gmt;  // seconds
  std::string value;
};

}  // namespace

TEST_F(FamilyRun, CounterHistoryReadsWhatTheWriterStoredAndFollowsNewIntervals) {
  start(kHistoryOn, kScale);
  ASSERT_TRUE(all_collecting(150)) << slurp(home);
  std::string sys = ask(request(201, std::string(40, ' ')));
  ASSERT_EQ(sys.size(), 786u);
  int64_t offset = (std::atoi(sys.substr(603, 2).c_str()) * 3600 + std::atoi(sys.substr(605, 2).c_str()) * 60) *
                   (sys[602] == '-' ? -1 : 1);
  // The request reads CPU 0: the intervals stored with CPU 0's entity (an
  // interval whose collector of CPU 0 was late on a busy host holds the
  // other CPUs only).
  auto cpu0_intervals = [&] {
    std::set<int64_t> at;
    for (const auto& [interval, cpus] : cpu_entities(node))
      if (cpus.count(0)) at.insert(seconds_of(interval));
    return at;
  };
  for (int i = 0; i < 240 && cpu0_intervals().size() < 3; ++i) sleep_s(0.5);
  const std::set<int64_t> before = cpu0_intervals();
  ASSERT_GE(before.size(), 3u);

  // One request walked as the client walks it: every value, in order.
  auto walk = [&](const std::string& first, char* last_aio, std::string* last) {
    std::vector<VALUE> out;
    std::string rq = first;
    for (int round = 0; round < 200; ++round) {
      auto b = ask_blocks(rq);
      if (b.empty()) break;
      for (const std::string& x : b) {
        EXPECT_EQ(x.size(), 422u);
        EXPECT_EQ(x[HS_ERROR_INDICATOR], Const_kavo_ei_none) << x.substr(HS_ERROR_TEXT, 80);
        if (x.substr(311, 20) == std::string(20, ' ')) continue;
        out.push_back({seconds_of(x.substr(311, 14)) - offset, x.substr(361, 20)});
      }
      *last_aio = b.back()[HS_FLAG_AIO];
      *last = b.back();
      if (*last_aio != Const_kavo_aio_request_again && *last_aio != Const_kavo_aio_continue) break;
      rq = echo(b.back());
    }
    return out;
  };
  // The value of CPU 0 in each stored interval: busy x 100 / elapsed.
  auto stored = [&]() {
    std::map<int64_t, std::string> m;
    for (const KS_RECORD& r : ks_records(node, "$DATA.HIST.HST01DB")) {
      if (kind_of(r) != HK_CPU) continue;
      for (const std::vector<uint8_t>& e : entities_of(r)) {
        if (e.size() < static_cast<size_t>(HR_CPU_LENGTH) || be_get_i16(e.data(), HC_CPU) != 0) continue;
        int64_t v = be_get_i64(e.data(), HC_BUSY) * 10000 / be_get_i64(e.data(), HC_ELAPSED);
        char t[32];
        std::snprintf(t, sizeof t, "%017lld.%02lld", static_cast<long long>(v / 100), static_cast<long long>(v % 100));
        m[seconds_of(interval_of(r))] = t;
      }
    }
    return m;
  };

  char aio = 0;
  std::string last;
  std::vector<VALUE> forward = walk(r243("2000", '2', ' '), &aio, &last);
  std::map<int64_t, std::string> db = stored();
  // Every interval stored before the walk is in it; later ones may be too.
  ASSERT_GE(forward.size(), before.size());
  {
    std::set<int64_t> walked;
    for (const VALUE& v : forward) walked.insert(v.gmt);
    for (int64_t t : before) EXPECT_TRUE(walked.count(t)) << "stored before the walk, not in it: " << text14(t);
  }
  EXPECT_EQ(forward.front().gmt, db.begin()->first) << "starts at the oldest interval";
  for (size_t i = 0; i < forward.size(); ++i) {
    ASSERT_TRUE(db.count(forward[i].gmt)) << text14(forward[i].gmt);
    EXPECT_EQ(forward[i].value, db[forward[i].gmt]) << text14(forward[i].gmt);
    if (i > 0) {
      EXPECT_GT(forward[i].gmt, forward[i - 1].gmt);
    }
  }
  EXPECT_EQ(last[HS_FLAG_STREAM], Const_kavo_stream_eof);

  // Backward from the newest: newest first, down to the oldest.
  std::string newest_local = text14(forward.back().gmt + offset + 1);
  std::vector<VALUE> backward = walk(r243(newest_local, '1', ' '), &aio, &last);
  ASSERT_GE(backward.size(), forward.size());
  EXPECT_EQ(backward.front().gmt, forward.back().gmt);
  EXPECT_EQ(backward.back().gmt, db.begin()->first);
  for (size_t i = 1; i < backward.size(); ++i) EXPECT_LT(backward[i].gmt, backward[i - 1].gmt);

  // Every history code's first block, as the family answers it.
  for (const REQ_BLOCK_CASE& c : REQ_HISTORY_BLOCK_CASES()) {
    SCOPED_TRACE(c.code);
    std::string rq = request(c.code, c.params);
    ASSERT_EQ(rq.size(), static_cast<size_t>(c.request_length));
    auto b = ask_blocks(rq);
    ASSERT_FALSE(b.empty());
    EXPECT_EQ(b[0].size(), static_cast<size_t>(c.block));
    EXPECT_EQ(std::atoi(b[0].substr(107, 6).c_str()), c.n);
    EXPECT_EQ(b[0].back(), '<');
    EXPECT_EQ(b[0][HS_ERROR_INDICATOR], Const_kavo_ei_none) << b[0].substr(HS_ERROR_TEXT, 80);
    EXPECT_EQ(b[0][HS_FLAG_FIRST_RESPONSE], 'T');
  }

  // Follow: from the newest interval on, each new interval once, as the
  // writer stores it.
  std::vector<VALUE> followed = walk(r243(text14(forward.back().gmt + offset), '2', '2'), &aio, &last);
  ASSERT_FALSE(followed.empty());
  ASSERT_EQ(aio, Const_kavo_aio_request_againf);
  for (int k = 0; k < 3; ++k) {
    auto t0 = std::chrono::steady_clock::now();
    auto b = ask_blocks(echo(last));
    double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ASSERT_FALSE(b.empty()) << "no new interval delivered";
    for (const std::string& x : b) {
      if (x.substr(311, 20) == std::string(20, ' ')) continue;
      followed.push_back({seconds_of(x.substr(311, 14)) - offset, x.substr(361, 20)});
    }
    last = b.back();
    // An interval is 1.25 s of real time here: a new one comes well within
    // a few of them.
    EXPECT_LT(waited, 15.0);
  }
  db = stored();
  for (size_t i = 0; i < followed.size(); ++i) {
    ASSERT_TRUE(db.count(followed[i].gmt)) << text14(followed[i].gmt);
    EXPECT_EQ(followed[i].value, db[followed[i].gmt]);
    if (i > 0) {
      EXPECT_GT(followed[i].gmt, followed[i - 1].gmt) << "no interval twice";
    }
  }
  EXPECT_GE(followed.size(), 4u);
}
