// The server's own reply writers (the entity request handlers of the main
// process, on CPU records and process records with known contents) against
// the client's decoders: every field the client reads of 202, 204, 381 and
// 207 decodes to the value put into the server's records.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

// The server's headers come before any Qt header: they have fields named
// "slots", which Qt's headers make a keyword.
#include "collect/col_busiest.h"
#include "collect/col_intake.h"
#include "collect/col_process.h"
#include "collect/req_handlers.h"
#include "collect/req_register.h"
#include "collect/req_sources.h"
#include "util/ut_server_config.h"
#include "wire/wire_dispatch.h"
#include "history/hs_batch.h"
#include "platform/base/bigendian.h"
#include "platform/time/time.h"
#include "runtime/lb_queue.h"
#include "testing/node_fixture.h"

#include "client/net/kavo_session.h"
#include "client/net/kavo_wire.h"
#include "client/screens/kavo_replies.h"
#include "client/screens/tests/kavo_expect.h"

namespace {

// A request as the client frames it.
QByteArray Request(int code, int length, const QByteArray& params = QByteArray()) {
  QByteArray m = UT_Init_Msg(length, code);
  memcpy(m.data() + 200, params.constData(), size_t(params.size()));
  m[length - 1] = '<';
  return m;
}

// The server's reply block to a request, from its own handler.
QByteArray Serve(int16_t code, const QByteArray& request) {
  std::vector<char> out(30000, ' ');
  int16_t length = 0;
  WIRE_DIRECT_HANDLER h = WIRE_DIRECT_HANDLER_OF(code);
  EXPECT_NE(h, nullptr) << code;
  if (h) h(nullptr, request.constData(), int32_t(request.size()), out.data(), &length);
  return QByteArray(out.data(), length);
}

// A GMT Julian timestamp of a civil date and time.
int64_t Stamp(int y, int mo, int d, int h, int mi, int s) {
  const int16_t f[8] = {int16_t(y), int16_t(mo), int16_t(d), int16_t(h), int16_t(mi), int16_t(s), 0, 0};
  return COMPUTETIMESTAMP(f);
}

void PutCounter(uint8_t* rec, int at, int64_t delta, int64_t interval_us) {
  COL_INTV64_PUT(rec, at, INTV64{delta, 1000, interval_us, 5000});
}

void PutText(uint8_t* rec, int length_at, const std::string& text) {
  be_put_i16(rec, length_at, int16_t(text.size()));
  memcpy(rec + length_at + 2, text.data(), text.size());
}

// What a process record of the collectors holds, as the test sets it.
struct Proc {
  int16_t cpu;
  int32_t pin;
  std::string name, program, object, oss_path, home_term, login, ancestor;
  int busy_tenths;
  bool backup = false, oss = false;
  uint16_t flags = 0;
  int16_t pri = 150, init_pri = 150, wait = 0;
  int64_t time_us = 0;
  int32_t mem_tenths = 0;
  uint16_t user = 0;
  int64_t created = 0, last_active = 0, stopped = 0;
};

std::vector<uint8_t> Record(const Proc& p) {
  std::vector<uint8_t> rec(PROCESS_RECORD_LEN, 0);
  uint8_t* r = rec.data();
  be_put_i32(r, PR_KEY, p.pin);
  be_put_i16(r, PR_CPU, p.cpu);
  be_put_u16(r, PR_PIN, uint16_t(p.pin));
  r[PR_TYPE] = p.oss ? '2' : '1';
  be_put_u16(r, PR_FLAGS, p.flags);
  PutText(r, PR_NAME_LEN, p.name);
  PutText(r, PR_MEASNAME_LEN, p.name);
  PutText(r, PR_PROGRAM_LEN, p.program);
  PutText(r, PR_OBJECT_LEN, p.object);
  PutText(r, PR_OSSPATH_LEN, p.oss_path);
  PutText(r, PR_HOMETERM_LEN, p.home_term);
  PutText(r, PR_LOGIN_LEN, p.login);
  PutText(r, PR_ANCESTOR_LEN, p.ancestor);
  r[PR_CLASS] = '0';
  r[PR_CLASS + 1] = '2';
  COL_INTV64_PUT(r, PR_BUSY, INTV64{int64_t(p.busy_tenths) * 1000, 1, 1000000, 1});
  uint8_t* e = r + PR_ENTRY;
  be_put_i16(e, GE_PRIORITY, p.pri);
  be_put_i16(e, GE_INITIAL, p.init_pri);
  be_put_i16(e, GE_WAIT, p.wait);
  be_put_i16(e, GE_PAIR, p.backup ? 2 : 1);
  be_put_i64(e, GE_TIME, p.time_us);
  be_put_i64(e, GE_CREATED, p.created);
  be_put_u16(e, GE_USER, p.user);
  be_put_i64(r, PR_LAST_ACTIVE, p.last_active);
  be_put_i64(r, PR_STOP_TIME, p.stopped);
  be_put_i32(r, PR_MEMORY, p.mem_tenths);
  return rec;
}

// The main process's records and sources, as the server's start-up sets
// them, with four CPUs.
class ServerBytes : public ::testing::Test {
 protected:
  TestNode node;
  INFO_CPU_STORE store;
  std::vector<uint8_t> config = std::vector<uint8_t>(SERVER_CONFIG_LEN, 0);
  REQ_SOURCES sources;
  REQ_TMF_STATUS tmf;
  HISTORY_STARTSTOP lists;
  int16_t connected = 2, connected_hw = 5;
  static constexpr int64_t kInterval = 10000000;  // 10 s

  void SetUp() override {
    INFO_CPU_STORE_INIT(store);
    store.hooks.cpu_up = [](int16_t) { return true; };
    for (int16_t c = 0; c < 4; ++c) {
      INFO_CPU* info = INIT_INFO_CPU_ALLOCATE(store, c);
      be_put_i16(info->rec, IC_COUNTERS + CC_STATE, CPU_STATE_COLLECTING);
      PutCounter(info->rec, IC_COUNTERS + CC_BUSY, 1000000LL * (c + 1), kInterval);
      be_put_i32(info->rec + IC_PEEK, 0, 16384);
    }
    COMPUTE_BUSIEST_CPU(store);
    be_put_i16(config.data(), SC_TCPIP_THREADS, 7);
    REQ_TMF_STATUS_INIT(tmf);
    HISTORY_STARTSTOP_INIT(lists);
    sources.store = &store;
    sources.config = config.data();
    sources.node_name = "\\TEST1";
    sources.node_name_length = 6;
    sources.node_number = 7;
    memcpy(sources.version, " 1.00", 5);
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
  uint8_t* Counters(int16_t cpu) { return store.cpus[cpu]->rec + IC_COUNTERS; }
  uint8_t* Peek(int16_t cpu) { return store.cpus[cpu]->rec + IC_PEEK; }
  void Add(const Proc& p) {
    store.cpus[p.cpu]->processes[p.pin] = Record(p);
    COMPUTE_BUSIEST(store.busiest.cpu_lists[BUSIEST_K_BUSY] + BUSIEST_LIST_LEN * p.cpu, p.cpu, int16_t(p.pin),
                    p.busy_tenths);
    COMPUTE_BUSIEST(store.busiest.system[BUSIEST_K_BUSY], p.cpu, int16_t(p.pin), p.busy_tenths);
  }
};

TEST_F(ServerBytes, CpuEntityDecodesToTheCpuRecordsFigures) {
  const int16_t cpu = 2;
  uint8_t* c = Counters(cpu);
  uint8_t* p = Peek(cpu);
  // Percentages and rates over the 10-second interval.
  PutCounter(c, CC_BUSY, 3700000, kInterval);       // 37 %
  PutCounter(c, CC_INTERRUPT, 400000, kInterval);   // 4 %
  PutCounter(c, CC_IDLE, 5500000, kInterval);       // 55 %
  PutCounter(c, CC_M106, 200000, kInterval);        // 2 %
  PutCounter(c, CC_M98, 100000, kInterval);         // 1 %
  PutCounter(c, CC_QUEUE, 32500000, kInterval);     // 3.25 waiting on average
  PutCounter(c, CC_QUEUE2, 12300000, kInterval);    // 1.23
  PutCounter(c, CC_DISK_IOS, 123450, kInterval);    // 12,345 a second
  PutCounter(c, CC_CACHE_HITS, 98760, kInterval);   // 9,876
  PutCounter(c, CC_DISPATCHES, 876540, kInterval);  // 87,654
  PutCounter(c, CC_COMPILER_TRAPS, 80, kInterval);  // 8
  for (int k = 0; k < 7; ++k) PutCounter(c, CC_READLINK + 32 * k, 10 * (k + 1), kInterval);
  for (int g = 0; g < 16; ++g) {
    int at = CC_GROUPS + 128 * g;
    PutCounter(c, at, 10 * g, kInterval);
    PutCounter(c, at + 32, 20 * g, kInterval);
    PutCounter(c, at + 64, 10000LL * g, kInterval);
    PutCounter(c, at + 96, 30000000000LL + 10 * g, kInterval);
  }
  be_put_i16(c, CC_PTYPE, 9);
  be_put_i16(c, CC_PMODEL, 4);
  be_put_i32(c, CC_STARTED, 17);
  be_put_i32(c, CC_STOPPED, 16);
  be_put_i32(c, CC_FREE_CIDS, 444);
  be_put_i32(c, CC_GAUGE194, 3);
  be_put_i64(c, CC_UNSPONSORED, 800);  // pages: 12.5 MB of 16-KB pages
  be_put_i32(p, 0, 16384);
  const int32_t mem[6] = {32768, 30000, 1234, 56, 8000, 99};
  for (int k = 0; k < 6; ++k) be_put_i32(p, 4 + 4 * k, mem[k]);
  be_put_i32(p, 28, 4321);
  be_put_i16(p, 36, 6);
  be_put_i16(p, 42, 2);
  be_put_i16(p, 52, 9);
  for (int k = 0; k < 4; ++k) {
    be_put_i16(p, 56 + 2 * k, int16_t(10 + k));
    be_put_i16(p, 66 + 2 * k, int16_t(20 + k));
    be_put_i32(p, 76 + 4 * k, 300 + k);
  }
  be_put_i32(p, 116, 1);
  const int64_t sec = 1000000;
  const int64_t times[4] = {(12 * 86400 + 3 * 3600 + 4 * 60 + 5) * sec, 0, (1234 * 86400LL + 86399) * sec, 61 * sec};
  for (int k = 0; k < 4; ++k) be_put_i64(p, 128 + 8 * k, times[k]);
  be_put_i16(p, 160, 2);
  be_put_i64(p, 162, 1000);        // 0.000001000 s
  be_put_i64(p, 170, 500000000);   // 0.5
  be_put_i64(p, 178, 1250000000);  // 1.25
  be_put_i16(p, 186, 3);
  be_put_i16(p, 188, 5);
  // The load time is kept from the end of 1974.
  be_put_i64(p, 190, Stamp(2024, 3, 15, 10, 11, 12) - Stamp(1974, 12, 31, 0, 0, 0));
  PutText(p, 198, "CPU02");
  PutText(p, 212, "Logical CPU two");
  const int64_t vm_pages[4] = {262144, 128000, 96000, 166144};
  for (int k = 0; k < 4; ++k) be_put_i64(store.cpus[cpu]->rec, IC_NSKCOM + 8 * k, vm_pages[k]);
  be_put_i64(store.cpus[cpu]->rec, IC_TIME, Stamp(2024, 3, 16, 11, 12, 13));

  QByteArray r = Serve(202, Request(202, 243, "02"));
  ASSERT_EQ(r.size(), kRec202);
  ASSERT_EQ(r[kavo::kHdrErrorIndicator], '0');
  TKavoCpuEntity want;
  want.Cpu = 2, want.State = 1, want.Type = "S86,000", want.TypeNbr = 9, want.ModelNbr = 4;
  want.Busy = 37, want.Irupt = 4, want.Idle = 55, want.Send = 2, want.Ovhd = 1, want.Spare = 1;
  want.DiskIO = 12345, want.CacheHits = 9876, want.PageSize = 16384;
  want.Mem = {32768, 30000, 1234, 56, 8000, 99};
  want.PageFaults = 4321, want.MemPressure = 6, want.MemQueue = 2, want.CpuQueueInst = 9;
  want.LowPcb = {10, 11, 12, 13}, want.HighPcb = {20, 21, 22, 23}, want.Tle = {300, 301, 302, 303};
  for (int g = 0; g < 16; ++g) want.SNet[size_t(g)] = {g, 2 * g, 1000LL * g, 3000000000LL + g};
  want.CorrErrors = 1, want.Created = 17, want.Deleted = 16, want.FreeCids = 444, want.UncorrErrors = 3;
  want.UpTime = "12 03:04:05", want.BusyTime = "0 00:00:00", want.IdleTime = "1234 23:59:59";
  want.IruptTime = "0 00:01:01";
  want.Breakpoints = 2, want.ClockRes = 0.000001, want.ClockAdj = 0.5, want.ClockDrift = 1.25;
  want.ClockSets = 3, want.Loads = 5, want.LoadTime = "2024/03/15 10:11:12";
  want.Name = "CPU02", want.LegalName = "Logical CPU two", want.Dispatch = 87654;
  want.ReadLink = {1, 2, 3, 4, 5, 6, 7};
  want.Unsponsored = 12.5, want.VMem = {4096, 2000, 1500, 2596}, want.CompTraps = 8;
  want.CpuQueueAvg = 3.25, want.MemQueueAvg = 1.23;
  // The sample time is written in local civil time (the test runs in UTC).
  want.SampleTime = "2024/03/16 11:12:13";
  KavoExpectCpuEntity(KavoDecode202(r), want);

  // A CPU the server has no record of is an error reply, decoded as nothing.
  QByteArray bad = Serve(202, Request(202, 243, "09"));
  EXPECT_EQ(bad[kavo::kHdrErrorIndicator], '2');
  EXPECT_EQ(KavoDecode202(bad).Busy, 0);
}

// A backup OSS process with every flag and every time, and a plain primary
// Guardian process without a name.
TEST_F(ServerBytes, TopProcessRowsDecodeToTheProcessRecords) {
  Proc burn{1, 4002, "$BURN", "/usr/lib/burner/burnit", "burnit", "/usr/lib/burner/burnit", "/dev/pts/3",
            "OPS.GUEST", "$ZPM", 973};
  burn.backup = true;
  burn.oss = true;
  burn.flags = PRF_PRIVILEGED | PRF_READY | PRF_FAULTING | PRF_DEBUG | PRF_SUSPENDED;
  burn.pri = 148, burn.init_pri = 160, burn.wait = 0105;
  burn.time_us = 2500000;
  burn.mem_tenths = 645;
  burn.user = (100 << 8) | 2;
  burn.created = Stamp(2024, 1, 1, 2, 3, 4);
  burn.last_active = Stamp(2024, 1, 1, 3, 4, 5);
  burn.stopped = Stamp(2024, 1, 1, 4, 5, 6);
  Proc quiet{3, 77, "", "/usr/bin/sleep", "sleep", "", "", "SUPER.SUPER", "", 125};
  quiet.pri = 100, quiet.init_pri = 100;
  quiet.time_us = 12;
  quiet.mem_tenths = 5;
  quiet.user = (255 << 8) | 255;
  Add(quiet);
  Add(burn);

  // 204: rows of 268 bytes, the busiest first.
  TKavoTopReply t = KavoDecode204(Serve(204, Request(204, 247, "FF0100")));
  EXPECT_EQ(t.CpuSel, "FF");
  EXPECT_EQ(t.TypeSel, "01");
  EXPECT_EQ(t.SortSel, "00");
  ASSERT_EQ(t.Count, 2);
  TKavoRow268 a;
  a.Backup = true, a.Cpu = "01", a.Pin = "04002", a.Name = "$BURN", a.Type = 2, a.CurPri = "148", a.InitPri = "160";
  a.Priv = a.Ready = a.Faulting = a.Inspect = a.Suspended = true;
  a.PType = '2', a.Wait = "105", a.Busy = "97.3", a.ProcTime = "2.500000", a.Mem = "64.5", a.UserId = "100,2";
  a.ShortObject = "burnit", a.Object = "/usr/lib/burner/burnit", a.HomeTerm = "/dev/pts/3";
  a.Started = "2024/01/01 02:03:04", a.LastActive = "2024/01/01 03:04:05", a.Stopped = "2024/01/01 04:05:06";
  a.Ancestor = "$ZPM";
  KavoExpectRow268(KavoDecodeRow268(t.Rows[0]), a);
  // Times the process does not have stay blank.
  TKavoRow268 b;
  b.Cpu = "03", b.Pin = "00077", b.Type = 2, b.CurPri = b.InitPri = "100", b.PType = '1', b.Wait = "000";
  b.Busy = "12.5", b.ProcTime = "0.000012", b.Mem = "0.5", b.UserId = "255,255", b.ShortObject = "sleep";
  b.Object = "/usr/bin/sleep";
  KavoExpectRow268(KavoDecodeRow268(t.Rows[1]), b);

  // 381: the wide rows of the same processes.
  TKavoTopReply w = KavoDecode381(Serve(381, Request(381, 248, "FF0100")));
  EXPECT_EQ(w.CpuSel, "FF");
  ASSERT_EQ(w.Count, 2);
  TKavoTopRow x;
  static_cast<TKavoRowHead&>(x) = a;
  x.Busy = "97.3", x.BusyInt = 97, x.Mem = "64.5", x.UserId = "100,2", x.Login = "OPS.GUEST";
  x.ShortObject = "burnit", x.Object = "/usr/lib/burner/burnit", x.OssPath = "/usr/lib/burner/burnit";
  x.HomeTerm = "/dev/pts/3", x.Created = "2024/01/01 02:03:04", x.Ancestor = "$ZPM";
  KavoExpectRow548(KavoDecodeRow548(w.Rows[0]), x);
  // A Guardian process has no OSS path.
  TKavoTopRow y;
  static_cast<TKavoRowHead&>(y) = b;
  y.Busy = "12.5", y.BusyInt = 12, y.Mem = "0.5", y.UserId = "255,255", y.Login = "SUPER.SUPER";
  y.ShortObject = "sleep", y.Object = "/usr/bin/sleep";
  KavoExpectRow548(KavoDecodeRow548(w.Rows[1]), y);
}

TEST_F(ServerBytes, ProbeDecodesInTheSessionToTheCpuRecordsAndLists) {
  be_put_i16(Counters(1), CC_STATE, CPU_STATE_DOWN);
  be_put_i16(Counters(2), CC_STATE, CPU_STATE_COLLECTOR_DOWN);
  PutCounter(Counters(3), CC_BUSY, 9900000, kInterval);
  memcpy(tmf.state_code, "03", 2);
  const char text[] = "Started";
  memset(tmf.state_text, ' ', sizeof tmf.state_text);
  memcpy(tmf.state_text, text, sizeof text - 1);
  tmf.state_text_length = int16_t(sizeof text - 1);
  tmf.fill_percent = 42;
  tmf.transaction_count = 12345;  // 123.45 a second
  Proc a{3, 500, "$BIG", "/usr/bin/big", "big", "", "", "", "", 803};
  a.pri = 170;
  Proc b{3, 501, "", "/usr/bin/small", "small", "", "", "", "", 51};
  b.pri = 1;
  Add(b);
  Add(a);

  TKavoSession s;
  s.Process_System_Info_Dyn(Serve(207, Request(207, 241)));
  const TKavoSystemDyn& d = s.SystemDyn();
  EXPECT_EQ(d.MaxCpu, 3);
  EXPECT_EQ(s.MaxCpu(), 3);
  EXPECT_EQ(d.TmfStateNumber, 3);
  EXPECT_EQ(d.TmfRateText, "123.45");
  EXPECT_DOUBLE_EQ(d.TmfRate, 123.45);
  EXPECT_EQ(d.TmfStateText, "Started");
  EXPECT_EQ(d.TmfPercent, 42);
  EXPECT_EQ(d.ConnectionsNow, "2");
  EXPECT_EQ(d.ConnectionsHighest, "5");
  EXPECT_EQ(d.ConnectionsConfigured, "7");
  const int state[4] = {1, 2, 5, 1}, busy[4] = {10, 20, 30, 99}, shown[4] = {10, 192, 195, 99};
  for (int c = 0; c < 16; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(d.CpuState[size_t(c)], c < 4 ? state[c] : 0);
    EXPECT_EQ(d.CpuShown[size_t(c)], c < 4 ? shown[c] : 191);
    if (c < 4) {
      EXPECT_EQ(d.CpuBusy[size_t(c)], busy[c]);
    }
  }
  EXPECT_EQ(s.History().Busy[3][0], 99);
  // CPU 3's busiest processes, the busiest first; the others have none.
  const auto& top = d.Top[3];
  EXPECT_EQ(top[0].Cpu(), 3);
  EXPECT_EQ(top[0].Pin(), 500);
  EXPECT_EQ(top[0].Name(), "$BIG");
  EXPECT_EQ(top[0].Busy(), "080.3");
  EXPECT_EQ(top[0].Object(), "big");
  EXPECT_EQ(top[0].Priority(), 170);
  EXPECT_EQ(top[1].Pin(), 501);
  EXPECT_EQ(top[1].Name(), "");
  EXPECT_EQ(top[1].Busy(), "005.1");
  EXPECT_EQ(top[1].Object(), "small");
  EXPECT_EQ(top[1].Priority(), 1);
  EXPECT_EQ(top[2].Cpu(), -1);
  EXPECT_EQ(d.Top[0][0].Cpu(), -1);

  // No TMF figures: "n/a" for the rate and the state text.
  tmf.transaction_count = -1;
  s.Process_System_Info_Dyn(Serve(207, Request(207, 241)));
  EXPECT_EQ(s.SystemDyn().TmfRateText, "n/a");
  EXPECT_DOUBLE_EQ(s.SystemDyn().TmfRate, 0);
  EXPECT_EQ(s.SystemDyn().TmfStateText, "n/a");
}

}  // namespace
