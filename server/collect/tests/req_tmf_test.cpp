// The TMF task and the TMF requests: state codes from the servers' answers, a
// server started again, the task's end and the transaction figures.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "collect/col_intake.h"
#include "collect/col_process.h"
#include "collect/req_handlers.h"
#include "collect/req_tmf.h"
#include "platform/base/bigendian.h"
#include "util/ut_time.h"

namespace {

std::string S(const char* p, int n) { return std::string(p, static_cast<size_t>(n)); }

REQ_TMF_STATUS read_tmf(const std::string& sim) {
  TMF_SIM_STATE state;
  EXPECT_EQ(0, TMF_SIM_PARSE(sim, state)) << sim;
  REQ_TMF_STATUS out;
  REQ_TMF_STATUS_INIT(out);
  int exchanges = 0;
  TMF_EXCHANGE exchange = [&](char* buffer, int32_t write_count, int32_t read_max) -> int16_t {
    ++exchanges;
    TMF_SERVE_ANSWER(state, buffer, write_count, read_max);
    return 0;
  };
  std::vector<char> buffer(TMF_SPI_BUFFER_LEN);
  EXPECT_EQ(0, TMF_PROCESS(exchange, buffer.data(), out));
  EXPECT_GE(exchanges, 2);
  return out;
}

std::string text(const REQ_TMF_STATUS& s) { return S(s.state_code, 2) + " " + S(s.state_text, s.state_text_length); }

TEST(TmfTask, StateCodesFromTheServersAnswers) {
  struct CASE {
    std::string sim, expected;
  };
  const std::vector<CASE> cases = {
      {"", "01 No configuration"},
      {"STATE 3", "03 Stopped"},
      {"STATE 4\nSTARTING-STEP 155", "07 Starting Netresolve"},
      {"STATE 4\nSTARTING-STEP 1", "04 Starting"},
      {"STATE 6\nSTOPPING-STEP 160", "13 Stopping Waitfor RDF"},
      {"STATE 7", "15 *Deleting TMF*"},
      {"STATE 9", "17 Unknown"},
      // Two trails that can roll over: the fuller one.
      {"STATE 5\nTRAIL 3 40 0 0\nTRAIL 7 75 0 0", "09 Started (AUX07 at 75%)"},
      // A trail that cannot roll over wins over a fuller one.
      {"STATE 5\nTRAIL 0 90 0 0\nTRAIL 2 10 0 1", "24 CANNOT ROLLOVER AUX02"},
      {"STATE 5\nTRAIL 0 95 1 0", "23 Overflow (MAT at 95%)"},
      {"STATE 5\nTRAIL 16 20 0 0", "09 Started (????? at 20%)"},
      {"STATE 5\nTRAIL 0 5 0 0\nDISABLED OPERATOR", "19 Trans Disabled: Operator"},
      {"STATE 5\nTRAIL 0 5 0 0\nDISABLED LIBMEM 3\nDISABLED TMPMEM 1", "21 Trans Disabled: Lib Mem Cpu 03"},
      {"STATE 5\nHUNG 1", "16 Transaction hung"},
  };
  for (const CASE& c : cases) EXPECT_EQ(text(read_tmf(c.sim)), c.expected) << c.sim;
  REQ_TMF_STATUS s = read_tmf("STATE 5\nTRANSACTIONS 12345678\nTRAIL 3 40 0 0");
  EXPECT_EQ(s.transaction_count, 12345678);
  EXPECT_EQ(s.fill_percent, 40);
  EXPECT_EQ(s.trail_number, 3);
  TMF_SIM_STATE bad;
  EXPECT_EQ(2, TMF_SIM_PARSE("STATE 5\nDISABLED SOMETIMES\n", bad));
}

TEST(TmfTask, AServerThatStopsAnsweringIsStartedAgain) {
  TMF_SIM_STATE state;
  ASSERT_EQ(0, TMF_SIM_PARSE("STATE 5\nTRANSACTIONS 77\nTRAIL 0 5 0 0", state));
  REQ_TMF_STATUS status;
  REQ_TMF_STATUS_INIT(status);
  // Per interval: the server answers ('a'), is gone ('x'), or cannot be
  // started ('-'); the count each interval's history saw.
  const std::string script = "axa" "x-ax--" "aa";
  size_t at = 0;
  int starts = 0, stops = 0;
  std::vector<int32_t> seen;
  TMF_TASK_HOOKS h;
  h.delay = [](int32_t) {};
  h.start_server = [&](TMF_EXCHANGE* e) -> int16_t {
    ++starts;
    if (starts > 1 && script[at] == '-') return 12;
    *e = [&](char* buffer, int32_t write_count, int32_t read_max) -> int16_t {
      if (script[at] == 'x') return 201;
      TMF_SERVE_ANSWER(state, buffer, write_count, read_max);
      return 0;
    };
    return 0;
  };
  h.stop_server = [&] { ++stops; };
  h.history = [&](const REQ_TMF_STATUS& s) {
    seen.push_back(s.transaction_count);
    ++at;
  };
  h.go_on = [&]() -> int16_t { return at < script.size() ? -1 : 0; };
  TASK_TMF_RUN(h, status);
  // a: 77; x: stopped, the next start one interval later; a: started and
  // read at once; x: stopped; '-': the start fails, the wait doubles; a:
  // still waiting; x: started but gone again at once, stopped, the wait
  // doubles; '-' '-' a: waiting; a: started after four intervals, read.
  EXPECT_EQ(seen, (std::vector<int32_t>{77, -1, 77, -1, -1, -1, -1, -1, -1, -1, 77}));
  EXPECT_EQ(stops, 3);
  EXPECT_EQ(starts, 5);
}

// The first server ends as it starts (killed before its opens): the task
// goes on as after a later failure, the figures say so meanwhile, and the
// starts keep their growing wait until one answers.
TEST(TmfTask, AFirstStartThatFailsIsTriedAgain) {
  TMF_SIM_STATE state;
  ASSERT_EQ(0, TMF_SIM_PARSE("STATE 5\nTRANSACTIONS 77\nTRAIL 0 5 0 0", state));
  REQ_TMF_STATUS status;
  REQ_TMF_STATUS_INIT(status);
  int starts = 0;
  std::vector<int32_t> seen;
  TMF_TASK_HOOKS h;
  h.delay = [](int32_t) {};
  h.start_server = [&](TMF_EXCHANGE* e) -> int16_t {
    if (++starts <= 2) return 201;
    *e = [&](char* buffer, int32_t write_count, int32_t read_max) -> int16_t {
      TMF_SERVE_ANSWER(state, buffer, write_count, read_max);
      return 0;
    };
    return 0;
  };
  h.stop_server = [] {};
  h.history = [&](const REQ_TMF_STATUS& s) { seen.push_back(s.transaction_count); };
  h.go_on = [&]() -> int16_t { return seen.size() < 4 ? -1 : 0; };
  TASK_TMF_RUN(h, status);
  // The second start an interval after the first, the third two after it.
  EXPECT_EQ(seen, (std::vector<int32_t>{-1, -1, 77, 77}));
  EXPECT_EQ(starts, 3);
}

TEST(TmfTask, WithoutAWayToStopItTheTaskEnds) {
  REQ_TMF_STATUS status;
  REQ_TMF_STATUS_INIT(status);
  status.transaction_count = 5;
  int readings = 0;
  TMF_TASK_HOOKS h;
  h.delay = [](int32_t) {};
  h.start_server = [&](TMF_EXCHANGE* e) -> int16_t {
    *e = [&](char*, int32_t, int32_t) -> int16_t { return ++readings < 3 ? 0 : 201; };
    return 0;
  };
  // The first exchange answers garbage, which is read as a failed status.
  TASK_TMF_RUN(h, status);
  EXPECT_EQ(status.transaction_count, -1);
  EXPECT_EQ(readings, 1);
}

TEST(TmfRequests, TransactionFiguresOfTheCpusAndTheSystem) {
  INFO_CPU_STORE store;
  INFO_CPU_STORE_INIT(store);
  REQ_SOURCES sources;
  sources.store = &store;
  REQ_SET_SOURCES(&sources);
  for (int16_t c = 0; c < 2; ++c) {
    INFO_CPU* info = INIT_INFO_CPU_ALLOCATE(store, c);
    // Home: 50 transactions in 10 s taking 25 s in all; aborted: 2 taking 3 s.
    COL_INTV64_PUT(info->rec, IC_COUNTERS + CC_TMF, INTV64{50, 1, 10000000, 1});
    COL_INTV64_PUT(info->rec, IC_COUNTERS + CC_TMF + 32, INTV64{25000000, 1, 10000000, 1});
    COL_INTV64_PUT(info->rec, IC_COUNTERS + CC_TMF + 192, INTV64{2, 1, 10000000, 1});
    COL_INTV64_PUT(info->rec, IC_COUNTERS + CC_TMF + 224, INTV64{3000000, 1, 10000000, 1});
  }
  std::vector<char> reply(30000, ' ');
  int16_t length = 0;
  std::string q(243, ' ');
  std::memcpy(q.data(), "000243000044000209000200", 24);
  q.replace(200, 2, "01");
  KAVO_TMF_CPU_CMD(nullptr, q.data(), 243, reply.data(), &length);
  EXPECT_EQ(length, 316);
  EXPECT_EQ(S(reply.data() + 243, 33), "00000005.0000000000.5000000002.50");
  q.replace(200, 2, "05");
  KAVO_TMF_CPU_CMD(nullptr, q.data(), 243, reply.data(), &length);
  EXPECT_EQ(reply[44], '2');
  std::memcpy(q.data() + 12, "000208", 6);
  std::fill(reply.begin(), reply.end(), ' ');
  KAVO_TMF_SYSTEM_CMD(nullptr, q.data(), 241, reply.data(), &length);
  EXPECT_EQ(length, 416);
  EXPECT_EQ(S(reply.data() + 241, 11), "00000000.00");                 // remote
  EXPECT_EQ(S(reply.data() + 252, 20), "00000000000000000.00");        // 0 / 1
  EXPECT_EQ(S(reply.data() + 303, 31), "00000000.4000000000000000001.50");  // aborted: 6 s / 4
  EXPECT_EQ(S(reply.data() + 334, 31), "00000010.0000000000000000000.50");  // home: 50 s / 100
  EXPECT_EQ(S(reply.data() + 365, 11), "00000005.00");
  REQ_SET_SOURCES(nullptr);
}

TEST(OssRequests, CpuSummaryAndTheNameServerWalk) {
  INFO_CPU_STORE store;
  INFO_CPU_STORE_INIT(store);
  REQ_SOURCES sources;
  sources.store = &store;
  REQ_SET_SOURCES(&sources);
  for (int16_t c = 0; c < 4; ++c) INIT_INFO_CPU_ALLOCATE(store, c);
  auto ns = [](int16_t cpu, int16_t pin, const char* name) {
    std::vector<uint8_t> r(282, 0);
    std::memcpy(r.data() + 10, name, 8);
    be_put_i16(r.data(), 18, cpu);
    be_put_i16(r.data(), 20, pin);
    be_put_i32(r.data(), 22, 4);
    be_put_i64(r.data(), 26, 2000000);
    be_put_i64(r.data(), 34, 500000);  // busy: 25 %
    return r;
  };
  for (int k = 0; k < 3; ++k) store.cpus[0]->ossns[k] = ns(0, static_cast<int16_t>(100 + k), "$ZPNS   ");
  for (int k = 0; k < 2; ++k) store.cpus[3]->ossns[k] = ns(3, static_cast<int16_t>(300 + k), "NONAME  ");
  std::string q(314, ' ');
  std::memcpy(q.data(), "000314000044000328000200", 24);
  std::vector<std::string> seen;
  std::vector<char> reply(30000, ' ');
  for (int round = 0; round < 7; ++round) {
    int16_t length = 0;
    KAVO_OSSNS_CMD(nullptr, q.data(), static_cast<int32_t>(q.size()), reply.data(), &length);
    ASSERT_EQ(length, 1610);
    ASSERT_EQ(reply[44], '0');
    if (reply[34] != '2') {
      EXPECT_EQ(reply[35], '2');
      EXPECT_EQ(S(reply.data() + 291, 20), std::string(20, ' '));
      break;
    }
    EXPECT_EQ(reply[35], '0');
    EXPECT_EQ(reply[37], round == 0 ? 'T' : 'F');
    seen.push_back(S(reply.data() + 311, 15));
    if (round == 0) {
      EXPECT_EQ(S(reply.data() + 326, 20), "00000000000000025.00");
      EXPECT_EQ(S(reply.data() + 346, 20), "0000000000000.500000");
    }
    q.assign(reply.data(), 250);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"0000100$ZPNS   ", "0000101$ZPNS   ", "0000102$ZPNS   ",
                                            "0300300        ", "0300301        "}));
  // 330: blank body until a summary is there; then the window and a rate.
  std::string r330(306, ' ');
  std::memcpy(r330.data(), "000306000044000330000200", 24);
  r330.replace(200, 2, "03");
  std::fill(reply.begin(), reply.end(), ' ');
  int16_t length = 0;
  KAVO_OSSCPU_CMD(nullptr, r330.data(), 306, reply.data(), &length);
  EXPECT_EQ(length, 9426);
  EXPECT_EQ(S(reply.data() + 283, 22), std::string(22, ' '));
  uint8_t* c = store.cpus[3]->rec + IC_COUNTERS;
  be_put_i16(c, CC_OSSCPU_VALID, -1);
  be_put_i16(c, CC_OSSCPU + 10, 3);
  be_put_i32(c, CC_OSSCPU + 12, 2);
  be_put_i64(c, CC_OSSCPU + 16, 4000000);
  be_put_i64(c, CC_OSSCPU + 80, 10);  // direct reads: 2.50 per second
  KAVO_OSSCPU_CMD(nullptr, r330.data(), 306, reply.data(), &length);
  EXPECT_EQ(S(reply.data() + 283, 22), "030000000000004.000000");
  EXPECT_EQ(S(reply.data() + 587, 40), "00000000000000002.5000000000000000000010");
  r330.replace(200, 2, "xx");
  KAVO_OSSCPU_CMD(nullptr, r330.data(), 306, reply.data(), &length);
  EXPECT_EQ(reply[44], '2');
  REQ_SET_SOURCES(nullptr);
}

}  // namespace
