// The collection requests' reply blocks: lengths, resend lengths and flags, the
// system information and the CPU figures.
#include <gtest/gtest.h>
#include <sched.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "client/net/kavo_transport.h"
#include "collect/col_busiest.h"
#include "collect/col_intake.h"
#include "collect/col_process.h"
#include "collect/req_handlers.h"
#include "collect/req_logon.h"
#include "collect/req_register.h"
#include "collect/req_rows.h"
#include "collect/req_sources.h"
#include "collect/tests/req_block_table.h"
#include "collect/tests/req_test_util.h"
#include "util/ut_server_config.h"
#include "wire/wire_dispatch.h"
#include "wire/wire_header.h"
#include "wire/wire_pctrl.h"
#include "history/hs_batch.h"
#include "platform/auth/auth.h"
#include "platform/base/bigendian.h"
#include "platform/node/node.h"
#include "platform/proc/procinfo.h"
#include "platform/proc/registry.h"
#include "platform/time/time.h"
#include "runtime/lb_queue.h"
#include "testing/node_fixture.h"
#include "util/ut_logon.h"

namespace {

std::string S(const char* p, int n) { return std::string(p, static_cast<size_t>(n)); }

using reqtest::request;

struct Reply {
  std::vector<char> bytes = std::vector<char>(PCTRL_ROOM_TEST, ' ');
  int16_t length = 0;
  static constexpr int PCTRL_ROOM_TEST = 30000;
  std::string at(int offset, int n) const { return S(bytes.data() + offset, n); }
  char operator[](int i) const { return bytes[static_cast<size_t>(i)]; }
};

Reply call(int16_t code, const std::string& req, void* startstop = nullptr) {
  Reply r;
  WIRE_DIRECT_HANDLER h = WIRE_DIRECT_HANDLER_OF(code);
  EXPECT_NE(h, nullptr) << code;
  if (h) h(startstop, req.data(), static_cast<int32_t>(req.size()), r.bytes.data(), &r.length);
  return r;
}

void put_counter(INFO_CPU& info, int counter, int64_t delta, int64_t interval) {
  INTV64 v{delta, 1000, interval, 5000};
  COL_INTV64_PUT(info.rec, IC_COUNTERS + counter, v);
}

void put_text(uint8_t* rec, int length_at, const std::string& text) {
  be_put_i16(rec, length_at, static_cast<int16_t>(text.size()));
  std::memcpy(rec + length_at + 2, text.data(), text.size());
}

// A process record of a running process with the given busy tenths of a percent.
std::vector<uint8_t> process(int16_t cpu, int32_t pin, int busy_tenths, const std::string& program,
                             const std::string& name = "") {
  std::vector<uint8_t> rec(PROCESS_RECORD_LEN, 0);
  be_put_i32(rec.data(), PR_KEY, pin);
  be_put_i16(rec.data(), PR_CPU, cpu);
  be_put_u16(rec.data(), PR_PIN, static_cast<uint16_t>(pin));
  rec[PR_TYPE] = '1';
  put_text(rec.data(), PR_NAME_LEN, name);
  put_text(rec.data(), PR_MEASNAME_LEN, name);
  put_text(rec.data(), PR_PROGRAM_LEN, program);
  std::string last = program.substr(program.rfind('/') + 1).substr(0, 8);
  put_text(rec.data(), PR_OBJECT_LEN, last);
  rec[PR_CLASS] = '0';
  rec[PR_CLASS + 1] = '2';
  INTV64 busy{busy_tenths * 1000, 1, 1000000, 1};
  COL_INTV64_PUT(rec.data(), PR_BUSY, busy);
  be_put_i16(rec.data(), PR_ENTRY + GE_PRIORITY, 150);
  be_put_i16(rec.data(), PR_ENTRY + GE_INITIAL, 150);
  be_put_i16(rec.data(), PR_ENTRY + GE_PAIR, 1);
  be_put_i64(rec.data(), PR_ENTRY + GE_TIME, 2500000);
  be_put_i64(rec.data(), PR_ENTRY + GE_CREATED, JULIANTIMESTAMP() - 60000000);
  be_put_i32(rec.data(), PR_MEMORY, 123);
  return rec;
}

class Requests : public ::testing::Test {
 protected:
  TestNode node{"USER OPS.MANAGER 100,1 root\nUSER OPS.GUEST 100,2 nobody\nBACKEND process real\n"};
  INFO_CPU_STORE store;
  std::vector<uint8_t> config = std::vector<uint8_t>(SERVER_CONFIG_LEN, 0);
  REQ_SOURCES sources;
  REQ_TMF_STATUS tmf;
  HISTORY_STARTSTOP lists;
  int16_t connected = 1, connected_hw = 3;
  static constexpr int kCpus = 4;

  void SetUp() override {
    INFO_CPU_STORE_INIT(store);
    store.hooks.cpu_up = [](int16_t) { return true; };
    for (int16_t c = 0; c < kCpus; ++c) {
      INFO_CPU* info = INIT_INFO_CPU_ALLOCATE(store, c);
      be_put_i16(info->rec, IC_COUNTERS + CC_STATE, CPU_STATE_COLLECTING);
      // CPU c is 10 (c + 1) percent busy over a 10-second interval.
      put_counter(*info, CC_BUSY, 1000000LL * (c + 1), 10000000);
      be_put_i32(info->rec + IC_PEEK, 0, 16384);
    }
    COMPUTE_BUSIEST_CPU(store);
    be_put_i16(config.data(), SC_TCPIP_THREADS, 3);
    const char desc[] = "Test system for the entity requests";  // longer than 30
    be_put_i16(config.data(), SC_SYSTEM_DESCRIPTION, 30);
    std::memcpy(config.data() + SC_SYSTEM_DESCRIPTION + 2, desc, 30);
    be_put_i16(config.data(), SC_OS_VERSION_LEN, 6);
    std::memcpy(config.data() + SC_OS_VERSION, "L25.01", 6);
    be_put_i16(config.data(), SC_SERIAL_LEN, 6);
    std::memcpy(config.data() + SC_SERIAL, "123456", 6);
    REQ_TMF_STATUS_INIT(tmf);
    HISTORY_STARTSTOP_INIT(lists);
    sources.store = &store;
    sources.config = config.data();
    sources.node_name = "\\TEST1";
    sources.node_name_length = 6;
    sources.node_number = 7;
    std::memcpy(sources.version, " 1.00", 5);
    sources.local_offset_us = -(5 * 3600LL + 30 * 60) * 1000000;
    sources.connected = &connected;
    sources.connected_hw = &connected_hw;
    sources.tmf = &tmf;
    sources.startstop = &lists;
    REQ_SET_SOURCES(&sources);
    ASSERT_EQ(-1, COLLECT_REGISTER_HANDLERS());
  }
  void TearDown() override {
    REQ_SET_SOURCES(nullptr);
    LB_XQUEUE_RELEASE(lists.started);
    LB_XQUEUE_RELEASE(lists.stopped);
  }
  void add_process(const std::vector<uint8_t>& rec) {
    int16_t cpu = be_get_i16(rec.data(), PR_CPU);
    int32_t pin = be_get_u16(rec.data(), PR_PIN);
    store.cpus[cpu]->processes[pin] = rec;
    int32_t busy = static_cast<int32_t>(UT_INTV64_PERCENT(COL_INTV64_GET(rec.data(), PR_BUSY), 1));
    COMPUTE_BUSIEST(store.busiest.cpu_lists[BUSIEST_K_BUSY] + BUSIEST_LIST_LEN * cpu, cpu,
                    static_cast<int16_t>(pin), busy);
    COMPUTE_BUSIEST(store.busiest.system[BUSIEST_K_BUSY], cpu, static_cast<int16_t>(pin), busy);
  }
};

// Every code of these requests: the block length, N, the flags and the
// closing byte of its reply, against the dispatcher's table.
TEST_F(Requests, EveryReplyBlockHasItsLengthResendLengthAndFlags) {
  for (const REQ_BLOCK_CASE& c : REQ_BLOCK_CASES()) {
    SCOPED_TRACE(c.code);
    const DISPATCH_ENTRY* e = DISPATCH_LOOKUP(c.code);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->block_length, c.block);
    EXPECT_EQ(e->resend_length, c.n);
    Reply r = call(c.code, request(c.code, c.request_length, c.params));
    EXPECT_EQ(r.length, c.block);
    EXPECT_EQ(r.at(0, 6), std::string(6 - std::to_string(c.block).size(), '0') + std::to_string(c.block));
    EXPECT_EQ(r.at(HS_SUB_MSG_NBR, 6), "000" + std::to_string(c.code));
    EXPECT_EQ(r.at(HS_RESEND_LENGTH, 6), "000" + std::to_string(c.n));
    EXPECT_EQ(r[HS_ERROR_INDICATOR], '0');
    EXPECT_EQ(r.at(HS_FLAG_AIO, 5), "02 TF");
    EXPECT_EQ(r.at(HS_REQUEST_CONTEXT, 20), "CTX-0000000000000001");
    EXPECT_EQ(r[c.block - 1], '<');
  }
  // The old header: 424 bytes with reply code 2 for 1, 2 and 9; 200 bytes with 17.
  for (const REQ_OLD_CASE& c : REQ_OLD_CASES()) {
    int16_t code = c.code;
    SCOPED_TRACE(code);
    std::string q = request(code, 200);
    q[22] = 'Q';
    Reply r = call(code, q);
    int length = c.length;
    EXPECT_EQ(r.length, length);
    EXPECT_EQ(r.at(0, 24), "000" + std::to_string(length) + "000044" + c.reply_code + "0000Q ");
    EXPECT_EQ(r[length - 1], '<');
    EXPECT_EQ(r.at(code == 17 ? 45 : 25, 8), "\\TEST1  ");
  }
  // History off: the error in the block.
  for (auto [code, error, length, n] : {std::tuple<int16_t, const char*, int, const char*>{
                                            241, "Feature not available - history", 314, "000240"}}) {
    SCOPED_TRACE(code);
    Reply r = call(code, request(code, 241));
    EXPECT_EQ(r.length, length);
    EXPECT_EQ(r[HS_ERROR_INDICATOR], '2');
    EXPECT_EQ(r.at(HS_ERROR_TEXT, static_cast<int>(std::strlen(error))), error);
    EXPECT_EQ(r.at(HS_RESEND_LENGTH, 6), n);
  }
  std::string q = request(242, 241);
  Reply r;
  ASSERT_NE(COLLECT_QUEUED_HANDLER_OF(242), nullptr);
  EXPECT_EQ(3, COLLECT_QUEUED_HANDLER_OF(242)(nullptr, q.data(), 241, r.bytes.data(), &r.length));
  EXPECT_EQ(r.at(HS_ERROR_TEXT, 31), "Feature not available - history");
  EXPECT_NE(COLLECT_QUEUED_HANDLER_OF(240), nullptr);
  EXPECT_NE(COLLECT_QUEUED_HANDLER_OF(265), nullptr);
  EXPECT_EQ(COLLECT_QUEUED_HANDLER_OF(201), nullptr);
}

TEST_F(Requests, SystemInformationCarriesNodeVersionAndOffsets) {
  std::string q = request(201, 241);
  q.replace(200, 10, "ECHO-BYTES");
  Reply r = call(201, q);
  EXPECT_EQ(r.at(200, 10), "ECHO-BYTES");
  EXPECT_EQ(r.at(241, 8), "\\TEST1  ");  // the node name with its "\\"
  EXPECT_EQ(r.at(249, 5), "19.72");
  EXPECT_EQ(r.at(254, 6), "L25.01");
  EXPECT_EQ(r.at(260, 5), " 1.00");
  EXPECT_EQ(r.at(265, 8), "123456  ");
  EXPECT_EQ(r.at(357, 30), "Test system for the entity req");
  EXPECT_EQ(r.at(391, 38), std::string(38, 'F'));
  EXPECT_EQ(r.at(429, 3), "-05");
  EXPECT_EQ(r.at(472, 10), "0000000007");
  EXPECT_EQ(r.at(482, 5), "00003");
  EXPECT_EQ(r[507], 'T');
  EXPECT_EQ(r.at(602, 5), "-0530");
  connected = 3;  // as many as the configured connection tasks
  EXPECT_EQ(call(201, q)[507], 'F');
  EXPECT_EQ(call(215, request(215, 241))[298], 'F');
}

// 202's figures that this platform has no counterpart of (the PCBs, the
// TLEs, the memory queue) are blank, never zeros that read as measured; the
// CPU queue (the run-queue wait) is shown where the host measures it per CPU
// (/proc/schedstat) and blank where it does not; the instant CPU queue is
// the CPU's processes on the ready list at the last sample.
TEST_F(Requests, CpuFiguresWithoutACounterpartAreBlank) {
  INFO_CPU& info = *store.cpus[1];
  uint8_t* peek = info.rec + IC_PEEK;
  for (int k = 0; k < 4; ++k) {
    be_put_i16(peek, 56 + 2 * k, 7);
    be_put_i16(peek, 66 + 2 * k, 8);
    be_put_i32(peek, 76 + 4 * k, 9);
  }
  be_put_i16(peek, 42, 5);
  be_put_i16(peek, 52, 6);
  be_put_i16(info.rec + IC_COUNTERS + CC_PRIORITY_TOTAL, 16, 3);  // three processes ready
  put_counter(info, CC_QUEUE, 25000000, 10000000);                   // 2.5 processes waiting
  Reply r = call(202, request(202, 243, "01"));
  ASSERT_EQ(r[HS_ERROR_INDICATOR], '0');
  EXPECT_EQ(r.at(408, 5), "     ") << "memory queue";
  EXPECT_EQ(r.at(418, 40), std::string(40, ' ')) << "low and high PCBs";
  EXPECT_EQ(r.at(458, 20), std::string(20, ' ')) << "TLEs";
  EXPECT_EQ(r.at(413, 5), "00003") << "the CPU's processes on the ready list";
  // The simulated CPUs' queue is measured.
  EXPECT_EQ(r.at(267, 3), "002");
  EXPECT_EQ(r.at(1930, 6), "002.50");
  // The host's: as its scheduler statistics allow.
  {
    std::ofstream conf(node.root() + "/node.conf", std::ios::app);
    conf << "BACKEND cpu real\n";
  }
  ASSERT_EQ(NODE_SET_CURRENT(node.root()), 0);
  r = call(202, request(202, 243, "01"));
  EXPECT_EQ(r.at(418, 40), std::string(40, ' '));
  EXPECT_EQ(r.at(1936, 6), "      ") << "the host's second queue time is CPU 0's alone";
  // CPU 0's second queue is the host's CPU pressure: no memory queue, so the
  // memory queue average ("MQ") stays blank there too.
  put_counter(*store.cpus[0], CC_QUEUE2, 200000, 10000000);
  EXPECT_EQ(call(202, request(202, 243, "00")).at(1936, 6), "      ") << "CPU pressure is no memory queue";
  if (access("/proc/schedstat", R_OK) == 0) {
    EXPECT_EQ(r.at(267, 3), "002");
    EXPECT_EQ(r.at(1930, 6), "002.50");
  } else {
    EXPECT_EQ(r.at(267, 3), "   ") << "this host keeps no per-CPU run-queue figures";
    EXPECT_EQ(r.at(1930, 6), "      ");
  }
}

TEST_F(Requests, CpuFiguresOneRowPerCpu) {
  // 202: the busy percent of the CPU asked for; 207: one row per CPU record.
  // The processor type text: a host processor's model name in short, a type
  // of the platform's table its text.
  const std::string model = "Intel(R) Xeon(R) CPU E5-2680 v4 @ 2.40GHz";
  for (int c = 0; c < 2; ++c) {
    be_put_i16(store.cpus[c]->rec + IC_COUNTERS, CC_PTYPE, c == 0 ? 10 : 9);
    be_put_i16(store.cpus[c]->rec + IC_PEEK, 212, static_cast<int16_t>(model.size()));
    std::memcpy(store.cpus[c]->rec + IC_PEEK + 214, model.data(), model.size());
  }
  EXPECT_EQ(call(202, request(202, 243, "00")).at(244, 8), "E5-2680 ");
  EXPECT_EQ(call(202, request(202, 243, "01")).at(244, 8), "S70,000 ");
  EXPECT_EQ(call(202, request(202, 243, "01")).at(1641, 41), model);
  for (int c = 0; c < kCpus; ++c) {
    char cpu[3];
    std::snprintf(cpu, sizeof cpu, "%02d", c);
    Reply r = call(202, request(202, 243, cpu));
    EXPECT_EQ(r.at(200, 2), cpu);
    EXPECT_EQ(r[243], '1');
    EXPECT_EQ(r.at(252, 3), "0" + std::to_string(10 * (c + 1)));
    EXPECT_EQ(r.at(311, 10), "0000016384");
  }
  Reply bad = call(202, request(202, 243, "07"));
  EXPECT_EQ(bad[HS_ERROR_INDICATOR], '2');
  EXPECT_EQ(bad.at(HS_ERROR_TEXT, 30), "A bad cpu number was specified");
  EXPECT_EQ(bad.at(243, 10), std::string(10, ' '));
  EXPECT_EQ(call(213, request(213, 243, "ab"))[HS_ERROR_INDICATOR], '2');

  Reply d = call(207, request(207, 241));
  EXPECT_EQ(d.at(241, 2), "04");
  EXPECT_EQ(d.at(245, 3), "n/a");
  EXPECT_EQ(d.at(306, 3), "025");  // (10 + 20 + 30 + 40) / 4
  for (int c = 0; c < 16; ++c) {
    SCOPED_TRACE(c);
    if (c < kCpus) {
      EXPECT_EQ(d.at(309 + 24 * c, 4), "10" + std::to_string(c + 1) + "0");
    } else {
      EXPECT_EQ(d.at(309 + 24 * c, 4), "0000");
    }
    EXPECT_EQ(d.at(710 + 218 * c, 2), "00");
  }
  EXPECT_EQ(d.at(693, 15), "000010000300003");
  EXPECT_EQ(d.at(4280, 6), "00003T");
  // A TMF count of 123,456.78 is written with no decimals after two divisions.
  tmf.transaction_count = 12345678;
  std::memcpy(tmf.state_code, "09", 2);
  EXPECT_EQ(call(207, request(207, 241)).at(243, 13), "0900000123456");
}

TEST_F(Requests, BusiestProcessesListTheBusiestFirst) {
  add_process(process(1, 4001, 125, "/usr/bin/quiet"));
  add_process(process(2, 4002, 973, "/usr/lib/burner/burnit", "$BURN"));
  add_process(process(1, 4003, 400, "/bin/middle"));
  // A process that stopped after the list was built is skipped.
  add_process(process(3, 4004, 300, "/bin/gone"));
  store.cpus[3]->processes.erase(4004);
  Reply r = call(204, request(204, 247, "FF0100"));
  EXPECT_EQ(r.at(247, 2), "03");
  const int row = 249;
  EXPECT_EQ(r.at(row, 16), "P0204002$BURN   ");
  EXPECT_EQ(r.at(row + 37, 5), "097.3");
  EXPECT_EQ(r.at(row + 76, 8), "burnit  ");
  EXPECT_EQ(r.at(row + 84, 22), "/usr/lib/burner/burnit");
  EXPECT_EQ(r.at(row + 268 + 1, 7), "0104003");
  EXPECT_EQ(r.at(row + 536 + 1, 7), "0104001");
  EXPECT_EQ(r.at(row + 3 * 268, 268), std::string(268, ' '));

  Reply x = call(381, request(381, 248, "FF0100"));
  EXPECT_EQ(x.at(248, 2), "03");
  EXPECT_EQ(x.at(250, 8), "P0204002");
  EXPECT_EQ(x.at(250 + 37, 6), "0097.3");
  EXPECT_EQ(x.at(250 + 126, 22), "/usr/lib/burner/burnit");
  // One CPU's list, the busiest CPU's, an unknown pair and bad CPU numbers.
  EXPECT_EQ(call(381, request(381, 248, "010100")).at(248, 2), "02");
  // The busiest CPU is CPU 3, whose only process has stopped.
  EXPECT_EQ(call(381, request(381, 248, "FE0100")).at(248, 10), "00        ");
  Reply none = call(204, request(204, 247, "FF0102"));
  EXPECT_EQ(none.at(247, 2), "  ");
  EXPECT_EQ(none[HS_ERROR_INDICATOR], '0');
  for (const char* cpu : {"16", "-1", "AB"}) {
    SCOPED_TRACE(cpu);
    Reply b = call(204, request(204, 247, std::string(cpu) + "0100"));
    EXPECT_EQ(b[HS_ERROR_INDICATOR], '2');
    EXPECT_EQ(b.at(247, 2), "  ");
  }
  // The short rows of 207.
  Reply d = call(207, request(207, 241));
  EXPECT_EQ(d.at(710 + 218 * 1, 2), "02");
  EXPECT_EQ(d.at(712 + 218 * 1, 33), "0104003        040.0middle  00150");
  EXPECT_EQ(d.at(712 + 218 * 2, 20), "0204002$BURN   097.3");

  // A process that went to another CPU after the list was made is skipped
  // too: its record now holds that CPU's interval, which did not rank it
  // here (idle there, it would stand above a busy row).
  store.cpus[1]->processes.erase(4003);
  store.cpus[0]->processes[4003] = process(0, 4003, 0, "/bin/middle");
  for (int code : {204, 381}) {
    SCOPED_TRACE(code);
    const int at = code == 204 ? 247 : 248;
    Reply m = call(code, request(code, at, "FF0100"));
    EXPECT_EQ(m.at(at, 2), "02");
    EXPECT_EQ(m.at(at + 2 + 1, 7), "0204002");
    EXPECT_EQ(m.at(at + 2 + (code == 204 ? 268 : TOP_ROW2_LEN) + 1, 7), "0104001");
  }
  // 207's rows of CPU 1 (36 bytes apart): none for the one that went, then
  // the one that stayed.
  Reply moved = call(207, request(207, 241));
  EXPECT_EQ(moved.at(710 + 218 * 1, 2), "02");
  EXPECT_EQ(moved.at(712 + 218 * 1, 7), std::string(7, ' '));
  EXPECT_EQ(moved.at(712 + 218 * 1 + 36, 7), "0104001");
}

TEST_F(Requests, StartStopListsNewestFirst) {
  Reply empty = call(205, request(205, 241));
  EXPECT_EQ(empty.at(261, 2), "00");
  EXPECT_EQ(empty.at(10983, 2), "00");
  auto info = [](int16_t pin, const char* program) {
    HISTORY_INFO_PROCESS p;
    std::memset(&p, 0, sizeof p);
    p.cpu = 1;
    p.pin = pin;
    p.primary = 1;
    p.process_type = '1';
    p.program_file.length = static_cast<int16_t>(std::strlen(program));
    std::memcpy(p.program_file.text, program, std::strlen(program));
    p.creation_time = JULIANTIMESTAMP();
    return p;
  };
  HISTORY_INFO_PROCESS a = info(501, "/bin/first"), b = info(502, "/bin/second"), c = info(503, "/bin/ended");
  c.stop_time = JULIANTIMESTAMP();
  LB_XQUEUE_PUSH(lists.started, &a, sizeof a);
  LB_XQUEUE_PUSH(lists.started, &b, sizeof b);
  LB_XQUEUE_PUSH(lists.stopped, &c, sizeof c);
  Reply r = call(205, request(205, 241), &lists);
  EXPECT_EQ(r.at(261, 2), "02");
  EXPECT_EQ(r.at(263, 8), "P0100502");
  EXPECT_EQ(r.at(263 + 84, 11), "/bin/second");
  EXPECT_EQ(r.at(263 + 268, 8), "P0100501");
  EXPECT_EQ(r.at(10983, 2), "01");
  EXPECT_EQ(r.at(10985 + 84, 10), "/bin/ended");
  EXPECT_NE(r.at(10985 + 218, 20), std::string(20, ' '));  // its stop time
}

TEST_F(Requests, ProbesAnswerNodeVersionDescriptionAndBusy) {
  Reply r = call(215, request(215, 241));
  EXPECT_EQ(r.at(241, 18), "\\TEST1  19.72 1.00");
  EXPECT_EQ(r.at(261, 30), "Test system for the entity req");
  EXPECT_EQ(r.at(291, 5), "025.0");
  EXPECT_EQ(r[298], 'T');
  Reply v = call(17, request(17, 200));
  EXPECT_EQ(v.at(45, 18), "\\TEST1  19.72 1.00");
  EXPECT_EQ(v.at(95, 5), "025.0");
  // No CPU reporting: 000.0.
  for (int16_t c = 0; c < kCpus; ++c) be_put_i16(store.cpus[c]->rec, IC_COUNTERS + CC_STATE, CPU_STATE_WAITING);
  EXPECT_EQ(call(215, request(215, 241)).at(291, 5), "000.0");
}

std::string logon_request(const std::string& user, const std::string& password) {
  std::string q = request(240, 561);
  std::string u = LB_Encrypt(user.data(), int(user.size()));
  std::string p = LB_Encrypt(password.data(), int(password.size()));
  q.replace(200, u.size(), u);
  q.replace(360, p.size(), p);
  q.replace(66, 10, "9999999999");  // whatever the client had there
  return q;
}

TEST_F(Requests, LogonWithTheNodesPasswordFile) {
  UT_TRANSPORT_TABLE_RELOAD();
  const char pw[] = "Right-1";
  ASSERT_EQ(0, AUTH_SET_PASSWORD("OPS.GUEST", pw, std::strlen(pw)));
  struct CASE {
    std::string user, password;
    char indicator;
    std::string numbers;
    int16_t accepted;
  };
  for (const CASE& c : std::vector<CASE>{{"ops.guest", "Right-1", '0', "0010000002", -1},
                                          {"OPS.GUEST", "wrong", '2', std::string(10, ' '), 0},
                                          {"OPS.NOBODY", "Right-1", '2', std::string(10, ' '), 0},
                                          {"", "", '0', std::string(10, ' '), 0}}) {
    SCOPED_TRACE(c.user + "/" + c.password);
    std::string q = logon_request(c.user, c.password);
    Reply r;
    int16_t accepted = 5;
    EXPECT_EQ(1, KAVO_LOGON_CMD_CHECKED(q.data(), 561, r.bytes.data(), &r.length, &accepted));
    EXPECT_EQ(r.length, 582);
    EXPECT_EQ(r.at(HS_RESEND_LENGTH, 6), "000560");
    EXPECT_EQ(r[581], '<');
    EXPECT_EQ(r[HS_ERROR_INDICATOR], c.indicator);
    EXPECT_EQ(r.at(66, 10), c.numbers);
    EXPECT_EQ(accepted, c.accepted);
    if (c.indicator == '2') {
      EXPECT_NE(r.at(HS_ERROR_TEXT, 10), std::string(10, ' '));
    }
  }
  // Disabled logon commands: error 39, but a log-off still goes through.
  be_put_i16(config.data(), SC_DISABLE_LOGON_COMMANDS, -1);
  Reply r;
  int16_t accepted = 0;
  std::string q = logon_request("ops.guest", "Right-1");
  KAVO_LOGON_CMD_CHECKED(q.data(), 561, r.bytes.data(), &r.length, &accepted);
  EXPECT_EQ(r.at(HS_ERROR_TEXT, 43), "Commands requiring Logon have been disabled");
  EXPECT_EQ(accepted, 0);
  q = logon_request("", "");
  KAVO_LOGON_CMD_CHECKED(q.data(), 561, r.bytes.data(), &r.length, &accepted);
  EXPECT_EQ(r[HS_ERROR_INDICATOR], '0');
}

LOGON_BLOCK logged_on(const char* group, const char* user) {
  char reply[UT_LOGON_BLOCK_LENGTH];
  std::memset(reply, ' ', sizeof reply);
  std::memcpy(reply + UT_LOGON_GROUP_OFFSET, group, 5);
  std::memcpy(reply + UT_LOGON_USER_OFFSET, user, 5);
  LOGON_BLOCK b;
  UT_LOGON_BLOCK_CLEAR(b);
  UT_LOGON_BLOCK_SAVE(b, 240, reply, sizeof reply, -1);
  return b;
}

std::string alter_request(pid_t pid, int flag, const std::string& priority = "00100") {
  std::string q = request(265, 300);
  std::string who = "," + std::to_string(pid);
  // The CPU of a foreign process follows the node's identity rule.
  who = std::to_string(PI_CPU_OF_PID(pid)) + who;
  q.replace(200, who.size(), who);
  q[208] = 'F';
  q.replace(249, 5, "FFFFF");
  q[249 + flag] = 'T';
  q.replace(254, 5, priority);
  return q;
}

TEST_F(Requests, ProcessActionsTakeTheUsersIdentity) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run as another user";
  pid_t target = fork();
  if (target == 0) {
    for (;;) pause();
  }
  ASSERT_GT(target, 0);
  LOGON_BLOCK guest = logged_on("00100", "00002");    // account nobody
  LOGON_BLOCK manager = logged_on("00100", "00001");  // account root
  Reply r;
  // An ordinary user cannot stop the server account's process: 48.
  std::string q = alter_request(target, 0);
  EXPECT_EQ(3, KAVO_PROCESS_ALTER_CMD(&guest, q.data(), 300, r.bytes.data(), &r.length));
  EXPECT_EQ(r.length, 562);
  EXPECT_EQ(r[HS_ERROR_INDICATOR], '2');
  EXPECT_NE(r.at(HS_ERROR_TEXT, 80).find("48"), std::string::npos) << r.at(HS_ERROR_TEXT, 80);
  EXPECT_EQ(0, kill(target, 0));
  // A letter among the priority digits: error 58, nothing done.
  q = alter_request(target, 4, "001x0");
  KAVO_PROCESS_ALTER_CMD(&manager, q.data(), 300, r.bytes.data(), &r.length);
  EXPECT_EQ(r.at(HS_ERROR_TEXT, 31), "Requested priority is not valid");
  // Suspend and activate by its own account's user.
  q = alter_request(target, 2);
  KAVO_PROCESS_ALTER_CMD(&manager, q.data(), 300, r.bytes.data(), &r.length);
  EXPECT_EQ(r[HS_ERROR_INDICATOR], '0') << r.at(HS_ERROR_TEXT, 80);
  int status = 0;
  EXPECT_EQ(target, waitpid(target, &status, WUNTRACED));
  EXPECT_TRUE(WIFSTOPPED(status));
  // Nor can it wake it, though the process is of the server's session.
  q = alter_request(target, 3);
  KAVO_PROCESS_ALTER_CMD(&guest, q.data(), 300, r.bytes.data(), &r.length);
  EXPECT_EQ(r[HS_ERROR_INDICATOR], '2');
  EXPECT_NE(r.at(HS_ERROR_TEXT, 80).find("48"), std::string::npos) << r.at(HS_ERROR_TEXT, 80);
  EXPECT_EQ(0, waitpid(target, &status, WCONTINUED | WNOHANG));
  KAVO_PROCESS_ALTER_CMD(&manager, q.data(), 300, r.bytes.data(), &r.length);
  EXPECT_EQ(r[HS_ERROR_INDICATOR], '0');
  // The stop.
  q = alter_request(target, 0);
  KAVO_PROCESS_ALTER_CMD(&manager, q.data(), 300, r.bytes.data(), &r.length);
  EXPECT_EQ(r[HS_ERROR_INDICATOR], '0') << r.at(HS_ERROR_TEXT, 80);
  EXPECT_EQ(target, waitpid(target, &status, 0));
  EXPECT_TRUE(WIFSIGNALED(status));
  // Not logged on, or a process that does not exist.
  q = alter_request(target, 0);
  EXPECT_EQ(3, KAVO_PROCESS_ALTER_CMD(nullptr, q.data(), 300, r.bytes.data(), &r.length));
  EXPECT_EQ(r.at(HS_ERROR_TEXT, 18), "User not logged on");
  KAVO_PROCESS_ALTER_CMD(&manager, q.data(), 300, r.bytes.data(), &r.length);
  EXPECT_EQ(r[HS_ERROR_INDICATOR], '2');
}

// A child that idles on the core it starts on, returned once it runs
// there: the CPU its handle names holds still (a child that has not run yet
// reports its parent's CPU, and an unpinned one may move).
pid_t idle_child() {
  int ready[2];
  if (pipe(ready) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    close(ready[0]);
    cpu_set_t here;
    CPU_ZERO(&here);
    CPU_SET(sched_getcpu(), &here);
    sched_setaffinity(0, sizeof here, &here);
    (void)!write(ready[1], "r", 1);
    close(ready[1]);
    for (;;) pause();
  }
  close(ready[1]);
  char c = 0;
  if (pid > 0) (void)!read(ready[0], &c, 1);
  close(ready[0]);
  return pid;
}

// Two idle children registered as the primary and backup of $PAIR.
void register_pair(pid_t primary, pid_t backup) {
  std::filesystem::create_directories(PLAT_PROC_DIR() + "/reg");
  PLAT_PROC_REC p, b;
  for (auto [rec, pid] : {std::pair{&p, primary}, std::pair{&b, backup}}) {
    rec->name = "$PAIR";
    rec->pid = pid;
    rec->pin = PI_PIN_OF_PID(pid);
    rec->cpu = PI_CPU_OF_PID(pid);
    rec->start = PLAT_PROC_START_TIME(pid);
    rec->uid = static_cast<int32_t>(geteuid());
  }
  PLAT_PROC_HANDLE_OF(b, p.pair_other);
  PLAT_PROC_HANDLE_OF(p, b.pair_other);
  p.pair_role = 1;
  b.pair_role = 2;
  PLAT_PROC_WRITE(p);
  PLAT_PROC_WRITE(b);
}

TEST_F(Requests, ProcessActionsOnOneOrBothMembersOfAPair) {
  if (geteuid() != 0) GTEST_SKIP() << "the node's manager account is root";
  pid_t primary = idle_child(), backup = idle_child();
  ASSERT_GT(primary, 0);
  ASSERT_GT(backup, 0);
  register_pair(primary, backup);
  LOGON_BLOCK manager = logged_on("00100", "00001");
  Reply r;
  int status = 0;
  // [208] "F": the primary alone is suspended.
  std::string q = alter_request(primary, 2);
  KAVO_PROCESS_ALTER_CMD(&manager, q.data(), 300, r.bytes.data(), &r.length);
  EXPECT_EQ(r[HS_ERROR_INDICATOR], '0') << r.at(HS_ERROR_TEXT, 80);
  EXPECT_EQ(primary, waitpid(primary, &status, WUNTRACED));
  EXPECT_EQ(0, waitpid(backup, &status, WUNTRACED | WNOHANG));
  // [208] "T": both are stopped.
  q = alter_request(primary, 0);
  q[208] = 'T';
  KAVO_PROCESS_ALTER_CMD(&manager, q.data(), 300, r.bytes.data(), &r.length);
  EXPECT_EQ(r[HS_ERROR_INDICATOR], '0') << r.at(HS_ERROR_TEXT, 80);
  for (pid_t pid : {primary, backup}) {
    pid_t ended = 0;
    for (int waited = 0; waited < 3000 && ended == 0; waited += 10) {
      ended = waitpid(pid, &status, WNOHANG);
      if (ended == 0) usleep(10000);
    }
    EXPECT_EQ(pid, ended);
    if (ended != pid) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    } else {
      EXPECT_TRUE(WIFSIGNALED(status));
    }
  }
}

}  // namespace
