// The server's own reply writers (the entity request handlers of the main
// process, on CPU records and process records with known contents) against
// the client's decoders: every field the client reads of each reply code
// decodes to the value put into the server's records. Both sides go through
// the named reply layouts; the layouts themselves are checked against the
// dispatch table.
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
#include "collect/req_logon.h"
#include "collect/req_register.h"
#include "collect/req_sources.h"
#include "util/ut_server_config.h"
#include "wire/layouts/wire_layouts.h"
#include "wire/wire_dispatch.h"
#include "history/hs_batch.h"
#include "platform/base/bigendian.h"
#include "platform/time/time.h"
#include "platform/auth/auth.h"
#include "runtime/lb_queue.h"
#include "util/ut_logon.h"
#include "testing/node_fixture.h"

#include "client/net/kavo_session.h"
#include "client/net/kavo_transport.h"
#include "client/net/kavo_wire.h"
#include "client/screens/kavo_replies.h"
#include "client/screens/tests/kavo_expect.h"

namespace {

// A request as the client frames it.
QByteArray Request(int code, int length, const QByteArray& params = QByteArray()) {
  // The parameters start at byte 200, after the header, and the last byte is the end mark '<'. The
  // copy has no bound of its own, so params must be shorter than length - 200. Request(202, 243,
  // "02") fills bytes 200 and 201 and puts the mark at 242; a 200-byte request has room for the
  // header alone, with its mark at 199.
  QByteArray m = UT_Init_Msg(length, code);
  memcpy(m.data() + 200, params.constData(), size_t(params.size()));
  m[length - 1] = '<';
  return m;
}

// The server's reply block to a request, from its own handler.
QByteArray Serve(int16_t code, const QByteArray& request) {
  // The block starts as blanks, so a byte the handler leaves alone reads as a blank. The handler
  // reports how much it wrote through length, and the result is cut to that. For a code with no
  // handler the expectation fails, length stays 0 and an empty array comes back, so callers assert
  // the size before they index the reply.
  std::vector<char> out(30000, ' ');
  int16_t length = 0;
  WIRE_DIRECT_HANDLER h = WIRE_DIRECT_HANDLER_OF(code);
  EXPECT_NE(h, nullptr) << code;
  if (h) h(nullptr, request.constData(), int32_t(request.size()), out.data(), &length);
  return QByteArray(out.data(), length);
}

// A GMT Julian timestamp of a civil date and time.
int64_t Stamp(int y, int mo, int d, int h, int mi, int s) {
  // The last two fields, the parts below a second, are zero, so each stamp lies on a whole second
  // and can be compared with the decoded civil times, which show no fraction.
  const int16_t f[8] = {int16_t(y), int16_t(mo), int16_t(d), int16_t(h), int16_t(mi), int16_t(s), 0, 0};
  return COMPUTETIMESTAMP(f);
}

// The decoded figure is the delta over the interval, both put in here. A delta of 123450 over 10 s
// becomes 12,345 a second; for a time counter, 3700000 microseconds out of 10000000 is 37 %.
void PutCounter(uint8_t* rec, int at, int64_t delta, int64_t interval_us) {
  COL_INTV64_PUT(rec, at, INTV64{delta, 1000, interval_us, 5000});
}

// A text is a big-endian 16-bit length followed directly by its bytes, without a terminator. Empty
// text writes a length of 0 and nothing else. The length is not checked against the room in the
// record, so the caller must keep the text within its field.
void PutText(uint8_t* rec, int length_at, const std::string& text) {
  be_put_i16(rec, length_at, int16_t(text.size()));
  memcpy(rec + length_at + 2, text.data(), text.size());
}

// What a process record of the collectors holds, as the test sets it.
struct Proc {
  // The members from here to busy_tenths have no default and are given by position in the tests'
  // braces, so a change in their order shifts those initializers. The members after them have
  // defaults and are set by name.
  int16_t cpu;
  int32_t pin;
  std::string name, program, object, oss_path, home_term, login, ancestor;
  // Tenths of a percent: 973 is shown as 97.3.
  int busy_tenths;
  bool backup = false, oss = false;
  uint16_t flags = 0;
  // The wait flags are shown as three octal digits, so tests write them as octal literals.
  int16_t pri = 150, init_pri = 150, wait = 0;
  // Processor time in microseconds: 2500000 is shown as 2.500000 seconds.
  int64_t time_us = 0;
  int32_t mem_tenths = 0;
  // The group is the high byte and the member the low byte: (100 << 8) | 2 is shown as 100,2.
  uint16_t user = 0;
  // Timestamps as Stamp makes them. Zero means the process has no such time, and the row then
  // leaves the field blank.
  int64_t created = 0, last_active = 0, stopped = 0;
};

// Turns a Proc into the raw bytes a collector would have stored. The record starts as zeros, so
// anything not set below reads as zero or as an empty text.
std::vector<uint8_t> Record(const Proc& p) {
  std::vector<uint8_t> rec(PROCESS_RECORD_LEN, 0);
  uint8_t* r = rec.data();
  // The PIN goes in twice, as the 32-bit key and as the unsigned 16-bit PIN field, and Add files
  // the record under the same number. The three must agree.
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
  // The delta is scaled to an interval of one second: 973 tenths give 973000 of 1000000
  // microseconds, which is 97.3 %.
  COL_INTV64_PUT(r, PR_BUSY, INTV64{int64_t(p.busy_tenths) * 1000, 1, 1000000, 1});
  // The GE_ offsets count from this embedded entry, the PR_ offsets from the start of the record.
  // The last-active and stop times and the memory belong to the outer record, so they are written
  // through r again.
  uint8_t* e = r + PR_ENTRY;
  be_put_i16(e, GE_PRIORITY, p.pri);
  be_put_i16(e, GE_INITIAL, p.init_pri);
  be_put_i16(e, GE_WAIT, p.wait);
  // 2 marks the backup of a pair; a process that is not a backup gets 1.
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
  // Holds pointers to the other members of this fixture, not copies. A test can therefore change
  // tmf, config or a counter after SetUp and the next Serve sees it.
  REQ_SOURCES sources;
  REQ_TMF_STATUS tmf;
  HISTORY_STARTSTOP lists;
  int16_t connected = 2, connected_hw = 5;
  static constexpr int64_t kInterval = 10000000;  // 10 s

  // Builds the server's state from the inside out: the store, its four CPUs and their counters,
  // then the busiest-CPU figures worked out from those counters, then the sources that point to it
  // all. The handlers are registered last, so Serve finds them with their data in place.
  void SetUp() override {
    INFO_CPU_STORE_INIT(store);
    store.hooks.cpu_up = [](int16_t) { return true; };
    for (int16_t c = 0; c < 4; ++c) {
      INFO_CPU* info = INIT_INFO_CPU_ALLOCATE(store, c);
      be_put_i16(info->rec, IC_COUNTERS + CC_STATE, CPU_STATE_COLLECTING);
      // CPUs 0 to 3 are 10, 20, 30 and 40 % busy. Several tests rely on these figures, such as the
      // average of 25 % in the old probes.
      PutCounter(info->rec, IC_COUNTERS + CC_BUSY, 1000000LL * (c + 1), kInterval);
      // The first four bytes of the peek area are the page size, which turns page counts into
      // megabytes.
      be_put_i32(info->rec + IC_PEEK, 0, 16384);
    }
    COMPUTE_BUSIEST_CPU(store);
    be_put_i16(config.data(), SC_TCPIP_THREADS, 7);
    REQ_TMF_STATUS_INIT(tmf);
    HISTORY_STARTSTOP_INIT(lists);
    sources.store = &store;
    sources.config = config.data();
    sources.node_name = "\\TEST1";
    // The length counts the leading backslash as well: one backslash and five characters.
    sources.node_name_length = 6;
    sources.node_number = 7;
    // Exactly five bytes with a leading blank and no terminator. Raw fields show the blank; the
    // session trims it to "1.00".
    memcpy(sources.version, " 1.00", 5);
    sources.connected = &connected;
    sources.connected_hw = &connected_hw;
    sources.tmf = &tmf;
    sources.startstop = &lists;
    REQ_SET_SOURCES(&sources);
    // The registration returns -1 for success, so this is not a check for an error.
    ASSERT_EQ(-1, COLLECT_REGISTER_HANDLERS());
  }
  void TearDown() override {
    // The sources point into this fixture, which is about to be destroyed, so they are withdrawn
    // before the queues they lead to are released.
    REQ_SET_SOURCES(nullptr);
    LB_XQUEUE_RELEASE(lists.started);
    LB_XQUEUE_RELEASE(lists.stopped);
  }
  uint8_t* Counters(int16_t cpu) { return store.cpus[cpu]->rec + IC_COUNTERS; }
  uint8_t* Peek(int16_t cpu) { return store.cpus[cpu]->rec + IC_PEEK; }
  // Files the record under its CPU and PIN, replacing one already there, and then enters the
  // process in the busiest lists that the top and probe replies are ordered by. The CPU must be
  // one of the four that SetUp allocated.
  void Add(const Proc& p) {
    store.cpus[p.cpu]->processes[p.pin] = Record(p);
    // The per-CPU lists lie one after another in a single array, so the list of CPU 3 starts at 3
    // * BUSIEST_LIST_LEN.
    COMPUTE_BUSIEST(store.busiest.cpu_lists[BUSIEST_K_BUSY] + BUSIEST_LIST_LEN * p.cpu, p.cpu, int16_t(p.pin),
                    p.busy_tenths);
    COMPUTE_BUSIEST(store.busiest.system[BUSIEST_K_BUSY], p.cpu, int16_t(p.pin), p.busy_tenths);
  }
};

// Nearly every figure gets a value of its own, so that a field read from the wrong place shows up
// as a wrong number. The whole decoded structure is then compared with one filled in by hand.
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
  // Counters are 32 bytes apart. Deltas of 10 to 70 over 10 s decode to the rates 1 to 7.
  for (int k = 0; k < 7; ++k) PutCounter(c, CC_READLINK + 32 * k, 10 * (k + 1), kInterval);
  // Each group is four counters of 32 bytes, hence the step of 128. Group 3 gets 30, 60, 30000 and
  // 30000000030, which decode to 3, 6, 3000 and 3000000003 a second. The last is beyond a signed
  // 32-bit number, so the decoder must keep it in a wider one.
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
  be_put_i16(c, CC_PRIORITY_TOTAL + 16, 4);  // four processes on the ready list
  for (int k = 0; k < 4; ++k) {
    // These three runs are filled with nonzero values on purpose: the reply must leave them blank,
    // which an empty record could not show.
    be_put_i16(p, 56 + 2 * k, int16_t(10 + k));
    be_put_i16(p, 66 + 2 * k, int16_t(20 + k));
    be_put_i32(p, 76 + 4 * k, 300 + k);
  }
  be_put_i32(p, 116, 1);
  const int64_t sec = 1000000;
  // Microseconds, shown as days and a time of day. 86399 s is one second short of a day, so the
  // third reads 1234 23:59:59, and 61 s reads 0 00:01:01. A zero duration is shown as 0 00:00:00,
  // not as a blank.
  const int64_t times[4] = {(12 * 86400 + 3 * 3600 + 4 * 60 + 5) * sec, 0, (1234 * 86400LL + 86399) * sec, 61 * sec};
  for (int k = 0; k < 4; ++k) be_put_i64(p, 128 + 8 * k, times[k]);
  be_put_i16(p, 160, 2);
  // The clock figures are kept in billionths, so 1000 is 0.000001 and 1250000000 is 1.25.
  be_put_i64(p, 162, 1000);        // 0.000001000 s
  be_put_i64(p, 170, 500000000);   // 0.5
  be_put_i64(p, 178, 1250000000);  // 1.25
  be_put_i16(p, 186, 3);
  be_put_i16(p, 188, 5);
  // The load time is kept from the end of 1974.
  be_put_i64(p, 190, Stamp(2024, 3, 15, 10, 11, 12) - Stamp(1974, 12, 31, 0, 0, 0));
  PutText(p, 198, "CPU02");
  PutText(p, 212, "Logical CPU two");
  // Pages of 16 KB, 64 to the megabyte: 262144 pages are 4096 MB, 128000 are 2000, 96000 are 1500
  // and 166144 are 2596.
  const int64_t vm_pages[4] = {262144, 128000, 96000, 166144};
  for (int k = 0; k < 4; ++k) be_put_i64(store.cpus[cpu]->rec, IC_NSKCOM + 8 * k, vm_pages[k]);
  be_put_i64(store.cpus[cpu]->rec, IC_TIME, Stamp(2024, 3, 16, 11, 12, 13));

  // The parameter is the CPU number as two digits.
  QByteArray r = Serve(202, Request(202, 243, "02"));
  ASSERT_EQ(r.size(), kRec202);
  ASSERT_EQ(r[kavo::kHdrErrorIndicator], '0');
  TKavoCpuEntity want;
  // The test puts only the numbers 9 and 4 into the record and no type text, so the text is
  // derived on the way to the client.
  want.Cpu = 2, want.State = 1, want.Type = "S86,000", want.TypeNbr = 9, want.ModelNbr = 4;
  // Spare has no counter above. It is what the other shares leave of 100: 37 + 4 + 55 + 2 + 1 is
  // 99, so 1 remains.
  want.Busy = 37, want.Irupt = 4, want.Idle = 55, want.Send = 2, want.Ovhd = 1, want.Spare = 1;
  want.DiskIO = 12345, want.CacheHits = 9876, want.PageSize = 16384;
  want.Mem = {32768, 30000, 1234, 56, 8000, 99};
  // The memory queue, PCBs and TLEs have no counterpart on Linux: blank,
  // whatever the record holds; the instant CPU queue is the ready list.
  want.PageFaults = 4321, want.MemPressure = 6, want.MemQueue = 0, want.CpuQueueInst = 4;
  want.LowPcb = {0, 0, 0, 0}, want.HighPcb = {0, 0, 0, 0}, want.Tle = {0, 0, 0, 0};
  // The raw bytes are checked as well, because a blank field and a written zero both decode to 0.
  EXPECT_EQ(r.mid(408, 5), QByteArray(5, ' '));
  EXPECT_EQ(r.mid(418, 60), QByteArray(60, ' '));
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
  // The debug flag is the one the client shows as Inspect.
  burn.flags = PRF_PRIVILEGED | PRF_READY | PRF_FAULTING | PRF_DEBUG | PRF_SUSPENDED;
  // 0105 is an octal literal, 69 in decimal. The row shows its octal digits, "105".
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
  // The quiet process is added first, so the rows can come out busiest first only if the server
  // orders them.
  Add(quiet);
  Add(burn);

  // 204: rows of 268 bytes, the busiest first.
  TKavoTopReply t = KavoDecode204(Serve(204, Request(204, 247, "FF0100")));
  // The reply echoes the selections of the request "FF0100" two characters at a time: the CPU, the
  // type and the sort order.
  EXPECT_EQ(t.CpuSel, "FF");
  EXPECT_EQ(t.TypeSel, "01");
  EXPECT_EQ(t.SortSel, "00");
  // A fatal check, since both rows are indexed below.
  ASSERT_EQ(t.Count, 2);
  TKavoRow268 a;
  // The CPU and PIN are texts padded with zeros to two and five digits.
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
  // Both row formats share this head, so the values expected of the 268-byte row are copied and
  // only the rest is set for the wide one.
  static_cast<TKavoRowHead&>(x) = a;
  x.Busy = "97.3", x.BusyInt = 97, x.Mem = "64.5", x.UserId = "100,2", x.Login = "OPS.GUEST";
  x.ShortObject = "burnit", x.Object = "/usr/lib/burner/burnit", x.OssPath = "/usr/lib/burner/burnit";
  x.HomeTerm = "/dev/pts/3", x.Created = "2024/01/01 02:03:04", x.Ancestor = "$ZPM";
  KavoExpectRow548(KavoDecodeRow548(w.Rows[0]), x);
  // A Guardian process has no OSS path.
  TKavoTopRow y;
  static_cast<TKavoRowHead&>(y) = b;
  // The whole-number busy figure drops the fraction: 12.5 gives 12, as 97.3 gave 97 above.
  y.Busy = "12.5", y.BusyInt = 12, y.Mem = "0.5", y.UserId = "255,255", y.Login = "SUPER.SUPER";
  y.ShortObject = "sleep", y.Object = "/usr/bin/sleep";
  KavoExpectRow548(KavoDecodeRow548(w.Rows[1]), y);
}

// One 207 reply carries the state of each CPU, its busiest processes, the TMF figures and the
// connection counts. It goes through the session rather than a plain decoder, so what the session
// keeps from it is checked too.
TEST_F(ServerBytes, ProbeDecodesInTheSessionToTheCpuRecordsAndLists) {
  be_put_i16(Counters(1), CC_STATE, CPU_STATE_DOWN);
  be_put_i16(Counters(2), CC_STATE, CPU_STATE_COLLECTOR_DOWN);
  PutCounter(Counters(3), CC_BUSY, 9900000, kInterval);
  // Two digits without a terminator; the client reads them as the number 3.
  memcpy(tmf.state_code, "03", 2);
  const char text[] = "Started";
  // The text field is padded with blanks, and its length leaves out the terminator of the literal.
  memset(tmf.state_text, ' ', sizeof tmf.state_text);
  memcpy(tmf.state_text, text, sizeof text - 1);
  tmf.state_text_length = int16_t(sizeof text - 1);
  tmf.fill_percent = 42;
  tmf.transaction_count = 12345;  // 123.45 a second
  Proc a{3, 500, "$BIG", "/usr/bin/big", "big", "", "", "", "", 803};
  a.pri = 170;
  Proc b{3, 501, "", "/usr/bin/small", "small", "", "", "", "", 51};
  b.pri = 1;
  // Added in the opposite order to the one expected, so that the ranking is tested.
  Add(b);
  Add(a);

  TKavoSession s;
  s.Process_System_Info_Dyn(Serve(207, Request(207, 241)));
  const TKavoSystemDyn& d = s.SystemDyn();
  // The highest CPU number, not the number of CPUs, which is four.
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
  // A collecting CPU shows its busy figure. One in state 2 shows 192 and one in state 5 shows 195,
  // although their busy figures of 20 and 30 still decode. The 12 CPUs without a record have state
  // 0 and show 191.
  const int state[4] = {1, 2, 5, 1}, busy[4] = {10, 20, 30, 99}, shown[4] = {10, 192, 195, 99};
  for (int c = 0; c < 16; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(d.CpuState[size_t(c)], c < 4 ? state[c] : 0);
    EXPECT_EQ(d.CpuShown[size_t(c)], c < 4 ? shown[c] : 191);
    if (c < 4) {
      EXPECT_EQ(d.CpuBusy[size_t(c)], busy[c]);
    }
  }
  // The session also files the sample in its history, indexed by CPU and then by sample.
  EXPECT_EQ(s.History().Busy[3][0], 99);
  // CPU 3's busiest processes, the busiest first; the others have none.
  const auto& top = d.Top[3];
  EXPECT_EQ(top[0].Cpu(), 3);
  EXPECT_EQ(top[0].Pin(), 500);
  EXPECT_EQ(top[0].Name(), "$BIG");
  // The probe pads the figure with zeros to five characters, unlike the top rows, which show
  // "97.3".
  EXPECT_EQ(top[0].Busy(), "080.3");
  EXPECT_EQ(top[0].Object(), "big");
  EXPECT_EQ(top[0].Priority(), 170);
  EXPECT_EQ(top[1].Pin(), 501);
  EXPECT_EQ(top[1].Name(), "");
  EXPECT_EQ(top[1].Busy(), "005.1");
  EXPECT_EQ(top[1].Object(), "small");
  EXPECT_EQ(top[1].Priority(), 1);
  // An unused place in the list answers CPU -1.
  EXPECT_EQ(top[2].Cpu(), -1);
  EXPECT_EQ(d.Top[0][0].Cpu(), -1);

  // No TMF figures: "n/a" for the rate and the state text.
  tmf.transaction_count = -1;
  s.Process_System_Info_Dyn(Serve(207, Request(207, 241)));
  EXPECT_EQ(s.SystemDyn().TmfRateText, "n/a");
  EXPECT_DOUBLE_EQ(s.SystemDyn().TmfRate, 0);
  // The record still holds "Started"; a negative count alone makes the state text "n/a" as well.
  EXPECT_EQ(s.SystemDyn().TmfStateText, "n/a");
}

// ---- Every reply code through its named layout ----------------------------------

// A field of a block as the client reads it.
QByteArray At(const QByteArray& r, const WIRE_FIELD& f, int i = 0) { return kavo::Field(r, f.at(i), f.width); }
// Reads repetition i of a numeric field as an integer.
long long NumberAt(const QByteArray& r, const WIRE_FIELD& f, int i = 0) { return KavoInt(r, f.at(i), f.width); }

// First compares each reply layout's length and resend length with the dispatch table, then checks
// the fields of the reply, row and alarm layouts for sensible widths, bounds and overlaps.
TEST(ReplyLayouts, EveryLayoutAgreesWithTheDispatchTableAndNoFieldsOverlap) {
  for (const WIRE_LAYOUT* l : WIRE_REPLY_LAYOUTS) {
    SCOPED_TRACE(l->name);
    const DISPATCH_ENTRY* e = DISPATCH_LOOKUP(l->code);
    ASSERT_NE(e, nullptr);
    EXPECT_NE(e->run, DISPATCH_NOT_SERVED);
    EXPECT_EQ(l->length, e->block_length);
    EXPECT_EQ(l->resend, e->resend_length);
  }
  std::vector<const WIRE_LAYOUT*> all(std::begin(WIRE_REPLY_LAYOUTS), std::end(WIRE_REPLY_LAYOUTS));
  all.insert(all.end(), std::begin(WIRE_ROW_LAYOUTS), std::end(WIRE_ROW_LAYOUTS));
  // The alarm store's blocks lie beyond the dispatch table: their fields alone.
  all.insert(all.end(), std::begin(WIRE_ALARM_LAYOUTS), std::end(WIRE_ALARM_LAYOUTS));
  for (const WIRE_LAYOUT* l : all) {
    SCOPED_TRACE(l->name);
    // A standard reply's body starts after the header; the logon, the
    // process actions, the file alter and the test reply answer in the
    // header itself.
    const bool in_header = l->code == 240 || l->code == 265 || l->code == 307 || l->code == 382;
    // The lowest offset a field may have. Layouts with code 0, those with a negative resend length
    // and the in-header replies may start at byte 0; the others must leave the 200 header bytes
    // alone.
    const int32_t first = l->code == 0 || l->resend < 0 || in_header ? 0 : 200;
    std::vector<std::pair<int32_t, int32_t>> spans;  // every byte range, each repetition
    for (int32_t k = 0; k < l->field_count; ++k) {
      const WIRE_FIELD& f = l->fields[k];
      SCOPED_TRACE(f.name);
      EXPECT_GT(f.width, 0);
      EXPECT_GE(f.count, 1);
      EXPECT_GE(f.offset, first);
      // 306's and 230's data follows their fields and ends the block (no end mark).
      const bool no_mark = l->code == 0 || l->code == 306 || l->code == 230;
      EXPECT_LE(f.end(), l->length - (no_mark ? 0 : 1)) << "the last byte is the end mark";
      // The stride matters only for a repeated field, where a step smaller than the width would
      // make a repetition run into the next.
      if (f.count > 1) {
        EXPECT_GE(f.stride, f.width);
      }
      if (f.format == 'R') {
        bool known = false;
        for (const WIRE_LAYOUT* row : WIRE_ROW_LAYOUTS) known = known || row->length == f.width;
        EXPECT_TRUE(known) << "a row field has a row layout of its width";
      }
      for (int32_t i = 0; i < f.count; ++i) spans.push_back({f.at(i), f.at(i) + f.width});
    }
    // Fields may nest (a run of flags and its first flag) but never cross.
    for (size_t a = 0; a < spans.size(); ++a)
      for (size_t b = a + 1; b < spans.size(); ++b) {
        auto [a0, a1] = spans[a];
        auto [b0, b1] = spans[b];
        // The ranges exclude their end, so 200..205 and 205..210 are apart. 200..210 and 205..207
        // nest, and equal ranges count as nested, while 200..210 and 205..215 cross and fail.
        bool apart = a1 <= b0 || b1 <= a0;
        bool nested = (a0 <= b0 && b1 <= a1) || (b0 <= a0 && a1 <= b1);
        EXPECT_TRUE(apart || nested) << a0 << ".." << a1 << " crosses " << b0 << ".." << b1;
      }
  }
}

TEST_F(ServerBytes, SystemInfoDecodesInTheSession) {
  const char serial[] = "S1234";
  // The length and the text of the serial number have separate offsets, so they are written one by
  // one; PutText fits only where the text directly follows its length.
  be_put_i16(config.data(), SC_SERIAL_LEN, 5);
  memcpy(config.data() + SC_SERIAL, serial, 5);
  PutText(config.data(), SC_SYSTEM_DESCRIPTION, "Test node one");
  QByteArray r = Serve(201, Request(201, 241));
  ASSERT_EQ(r.size(), L201::LENGTH);
  TKavoSession s;
  s.Process_System_Info(r);
  const TKavoSystemInfo& i = s.SystemInfo();
  EXPECT_EQ(i.SysName, "\\TEST1");
  EXPECT_EQ(i.BufferVersion, "19.72");
  EXPECT_EQ(i.ServerVersion, "1.00");
  EXPECT_EQ(i.SerialNumber, "S1234");
  EXPECT_EQ(i.Description, "Test node one");
  EXPECT_EQ(i.ExpandNumber, "7");
  EXPECT_EQ(i.MaxCpu, 3);
  EXPECT_TRUE(i.ThreadsFree);  // 2 connections of 7
  // Bytes 389 and 390 are blank: the trace decodes, without its cursor; no alarms.
  EXPECT_FALSE(i.TraceFlag);
  EXPECT_TRUE(i.TraceDecode);
  EXPECT_FALSE(i.AlarmsFlag);
  EXPECT_EQ(i.Gmt.Sign, "+");  // the test runs in UTC
  EXPECT_EQ(i.Gmt.Hours, 0);
  // The test sets no system time, so only its presence can be checked.
  EXPECT_FALSE(i.SystemTime.isEmpty());
  // Handling the 201 reply is what completes the session's handshake.
  EXPECT_TRUE(s.Handshaken());
}

TEST_F(ServerBytes, OldFormatInformationAndProbesReadThroughTheirLayouts) {
  PutText(config.data(), SC_SYSTEM_DESCRIPTION, "Probe node");
  // The three codes answer with the same layout, so one set of checks serves them all.
  for (int code : {1, 2, 9}) {
    SCOPED_TRACE(code);
    QByteArray r = Serve(int16_t(code), Request(code, 200));
    ASSERT_EQ(r.size(), L2::LENGTH);
    EXPECT_EQ(At(r, L2::NODE_NAME).trimmed(), "\\TEST1");
    EXPECT_EQ(At(r, L2::LAYOUT_VERSION), "19.72");
    EXPECT_EQ(At(r, L2::SERVER_VERSION), " 1.00");
    EXPECT_EQ(At(r, L2::DESCRIPTION).trimmed(), "Probe node");
    EXPECT_EQ(At(r, L2::GMT_SIGN), "+");
    EXPECT_EQ(NumberAt(r, L2::EXPAND_NUMBER), 7);
  }
  // Busy over the four CPUs: 10, 20, 30 and 40 %.
  QByteArray p17 = Serve(17, Request(17, 200));
  ASSERT_EQ(p17.size(), L17::LENGTH);
  EXPECT_EQ(At(p17, L17::NODE_NAME).trimmed(), "\\TEST1");
  EXPECT_EQ(At(p17, L17::SERVER_VERSION), " 1.00");
  // The average of 10, 20, 30 and 40 %, padded with zeros to five characters.
  EXPECT_EQ(At(p17, L17::BUSY), "025.0");
  QByteArray p215 = Serve(215, Request(215, 241));
  ASSERT_EQ(p215.size(), L215::LENGTH);
  EXPECT_EQ(At(p215, L215::NODE_NAME).trimmed(), "\\TEST1");
  EXPECT_EQ(At(p215, L215::LAYOUT_VERSION), "19.72");
  EXPECT_EQ(At(p215, L215::DESCRIPTION).trimmed(), "Probe node");
  EXPECT_DOUBLE_EQ(KavoFloat(p215, L215::BUSY.offset, L215::BUSY.width), 25.0);
  // Two of the seven configured connections are in use, so threads are free.
  EXPECT_EQ(At(p215, L215::THREADS_FREE), "T");
}

TEST_F(ServerBytes, PriorityBusyAndTmfDecodeToTheCpuRecordsFigures) {
  uint8_t* c = Counters(1);
  // The totals and the record of each priority share their offsets: the process count at 0, the
  // ready ones at 16 and the faulting ones at 18.
  uint8_t* t = c + CC_PRIORITY_TOTAL;
  be_put_i16(t, 0, 12);
  be_put_i16(t, 16, 3);
  be_put_i16(t, 18, 1);
  PutCounter(c, CC_BUSY, 4567000, kInterval);  // 45.67 %
  // The time of a priority is measured against this elapsed time, so the test must set it along
  // with the counter's own interval.
  COL_INTV64_PUT(store.cpus[1]->rec, IC_ELAPSED, INTV64{kInterval, 1, kInterval, 1});
  // The records are indexed directly by priority, so priority 150 lies 150 record lengths in.
  uint8_t* p150 = c + CC_PRIORITY + PRIORITY_INFO_LEN * 150;
  be_put_i16(p150, 0, 4);
  be_put_i64(p150, 8, 1234000);  // 12.34 % of the interval
  be_put_i16(p150, 16, 2);
  be_put_i16(p150, 18, 1);
  TKavoPriorityBusy b = KavoDecode213(Serve(213, Request(213, 243, "01")));
  EXPECT_EQ(b.Error, '0');
  EXPECT_EQ(b.Cpu, 1);
  EXPECT_EQ(b.Count, 12);
  // Hundredths of a percent: 4567000 of 10000000 microseconds is 45.67 %, sent as 4567.
  EXPECT_EQ(b.Busy, 4567);
  EXPECT_EQ(b.Ready, 3);
  EXPECT_EQ(b.Faults, 1);
  EXPECT_EQ(b.Rows[150].Count, 4);
  EXPECT_EQ(b.Rows[150].Busy, 1234);
  EXPECT_EQ(b.Rows[150].Ready, 2);
  EXPECT_EQ(b.Rows[150].Faults, 1);
  // The neighbouring priority must stay empty, which catches an index that is off by one.
  EXPECT_EQ(b.Rows[149].Count, 0);

  // TMF: 25 home transactions in the 10 s (2.50 a second), 5 s in them.
  PutCounter(c, CC_TMF, 25, kInterval);
  // The time counter follows the transaction counter, 32 bytes on. 5 s within a 10 s interval
  // means 0.5 transactions active on average.
  PutCounter(c, CC_TMF + 32, 5000000, kInterval);
  TKavoTmfCpu tc = KavoDecode209(Serve(209, Request(209, 243, "01")));
  EXPECT_EQ(tc.Cpu, 1);
  EXPECT_DOUBLE_EQ(tc.Begin, 2.5);
  EXPECT_DOUBLE_EQ(tc.Active, 0.5);
  QByteArray sys = Serve(208, Request(208, 241));
  ASSERT_EQ(sys.size(), L208::LENGTH);
  EXPECT_DOUBLE_EQ(KavoFloat(sys, L208::HOME_RATE.offset, L208::HOME_RATE.width), 2.5);
  // The time for one transaction: 5 s shared among 25 transactions is 0.2 s. CPU 1 alone has TMF
  // figures, so the system's rate and active count equal that CPU's.
  EXPECT_DOUBLE_EQ(KavoFloat(sys, L208::HOME_TIME.offset, L208::HOME_TIME.width), 0.2);
  EXPECT_DOUBLE_EQ(KavoFloat(sys, L208::ACTIVE.offset, L208::ACTIVE.width), 0.5);
  EXPECT_DOUBLE_EQ(KavoFloat(sys, L208::ABORT_RATE.offset, L208::ABORT_RATE.width), 0);
}

TEST_F(ServerBytes, StartStopAndOssRepliesKeepTheirLayouts) {
  // Both lists are initialized but hold nothing, and the reply must decode to two empty lists.
  TKavoStartStop ss = KavoDecode205(Serve(205, Request(205, 241)));
  EXPECT_TRUE(ss.Started.isEmpty());
  EXPECT_TRUE(ss.Stopped.isEmpty());
  // A CPU without OSS figures answers blank figures; the CPU is echoed.
  QByteArray oss = Serve(330, Request(330, 243, "02"));
  ASSERT_EQ(oss.size(), L330::LENGTH);
  EXPECT_EQ(oss[kavo::kHdrErrorIndicator], '0');
  EXPECT_EQ(NumberAt(oss, L330::CPU), 2);
  EXPECT_EQ(At(oss, L330::COUNTER_RATED, 0).trimmed(), "");
  QByteArray ns = Serve(328, Request(328, 251));
  ASSERT_EQ(ns.size(), L328::LENGTH);
  EXPECT_EQ(At(ns, L328::SERVER_NAME).trimmed(), "");
}

// Uses no fixture: the logon and alter handlers are called directly, and the node's user file is
// the one given here.
TEST(ServerBytesLogon, TheLogonReplyDecodesToTheUserInTheSession) {
  TestNode node{"USER OPS.GUEST 100,2 nobody\n"};
  UT_TRANSPORT_TABLE_RELOAD();
  const char pw[] = "Right-1";
  // The password must be on file before the first logon is tried.
  ASSERT_EQ(0, AUTH_SET_PASSWORD("OPS.GUEST", pw, std::strlen(pw)));
  auto logon = [](const char* user, const char* password) {
    QByteArray q = Request(240, 561);
    // The user name and the password are each encrypted on their own and go to bytes 200 and 360
    // of the request, so the name has 160 bytes before it would run into the password.
    std::string u = LB_Encrypt(user, int(std::strlen(user)));
    std::string p = LB_Encrypt(password, int(std::strlen(password)));
    memcpy(q.data() + 200, u.data(), u.size());
    memcpy(q.data() + 360, p.data(), p.size());
    std::vector<char> out(30000, ' ');
    int16_t length = 0, accepted = 0;
    // The accepted flag is not looked at; the reply block alone must tell the client the outcome.
    KAVO_LOGON_CMD_CHECKED(q.constData(), int32_t(q.size()), out.data(), &length, &accepted);
    return QByteArray(out.data(), length);
  };
  // The name is given in lower case although the user is defined in upper case, so the logon must
  // not depend on case.
  QByteArray ok = logon("ops.guest", pw);
  ASSERT_EQ(ok.size(), L240::LENGTH);
  TKavoSession s;
  s.Logon("ops.guest", QByteArray(pw));
  s.Process_Logon(ok);
  EXPECT_TRUE(s.LogonActive());
  EXPECT_EQ(s.LogonGroup(), 100);
  EXPECT_EQ(s.LogonMember(), 2);
  QByteArray refused = logon("ops.guest", "wrong");
  ASSERT_EQ(refused.size(), L240::LENGTH);
  QString text;
  // Connected only after the first reply was handled, so the text caught is that of the refusal.
  QObject::connect(&s, &TKavoSession::LogonDone, [&](bool, const QString& t) { text = t; });
  s.Process_Logon(refused);
  // The session was logged on until now: a refused reply also ends the earlier logon and sets the
  // group back to -1.
  EXPECT_FALSE(s.LogonActive());
  EXPECT_EQ(s.LogonGroup(), -1);
  EXPECT_FALSE(text.isEmpty());
  EXPECT_EQ(At(refused, L240::GROUP_ID).trimmed(), "");

  // Process actions without a logged-on user: the header alone, refused.
  QByteArray alter = Request(265, 561);
  std::vector<char> out(30000, ' ');
  int16_t length = 0;
  KAVO_PROCESS_ALTER_CMD(nullptr, alter.constData(), int32_t(alter.size()), out.data(), &length);
  QByteArray a(out.data(), length);
  ASSERT_EQ(a.size(), L265::LENGTH);
  EXPECT_EQ(At(a, L265::ERROR_INDICATOR), "2");
}

}  // namespace
