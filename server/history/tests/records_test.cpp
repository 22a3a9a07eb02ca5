// The history records' packing: every kind round trip, empty records, damaged
// headers and process names, flags and texts.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "history/hs_msg.h"
#include "history/hs_records.h"
#include "platform/base/bigendian.h"
#include "runtime/lb_xmem.h"
#include "testing/node_fixture.h"

namespace {

// Builds an unpacked record of the kind's full length. With sparse set about three bytes in four
// are zero, which packs well; without it the bytes are plain random and hardly pack at all. Bytes
// before 10 are left to the header fields set below.
std::vector<uint8_t> random_record(int16_t kind, std::mt19937& rng, bool sparse) {
  int16_t h = 0;
  int16_t l = KAVO_REC_HIST_KIND_LENGTH(kind, &h);
  std::vector<uint8_t> r(static_cast<size_t>(l), 0);
  for (int i = 10; i < l; ++i) r[static_cast<size_t>(i)] = sparse && rng() % 4 != 0 ? 0 : static_cast<uint8_t>(rng());
  // These fields describe a record that is not packed: full length, form 0 and no packed part.
  be_put_i16(r.data(), HR_REC_LENGTH, l);
  be_put_i16(r.data(), HR_REC_FORM, 0);
  be_put_i16(r.data(), HR_PACKED_LENGTH, 0);
  be_put_i16(r.data(), HR_HEADER_LENGTH, 0);
  be_put_i16(r.data(), HR_REC_FLAGS, 0);
  return r;
}

}  // namespace

TEST(HistoryRecords, PackThenUnpackGivesTheSameBytesForEveryKind) {
  // A fixed seed gives the same records on each run, so a failure can be repeated.
  std::mt19937 rng(7);
  for (int16_t kind : {HK_SYSTEM, HK_CPU, HK_PROCESS, HK_OSSCPU, HK_OSSNS}) {
    for (bool sparse : {true, false}) {  // incompressible records are kept whole too
      for (int round = 0; round < 20; ++round) {
        std::vector<uint8_t> r = random_record(kind, rng, sparse);
        // The filler is not zero, so a byte that packing leaves unset does not pass for a packed
        // zero.
        std::vector<uint8_t> p(static_cast<size_t>(KAVO_REC_HIST_PACKED_MAX(kind)), 0xEE);
        KAVO_REC_HIST_MTD(kind, r.data(), p.data());
        int16_t h = 0;
        int16_t l = KAVO_REC_HIST_KIND_LENGTH(kind, &h);
        int16_t rl = be_get_i16(p.data(), HR_REC_LENGTH);
        EXPECT_EQ(2, be_get_i16(p.data(), HR_REC_FORM));
        EXPECT_EQ(h, be_get_i16(p.data(), HR_HEADER_LENGTH));
        // The record length is the header plus the packed part, rounded up to an even number. With
        // a header of 12, a packed part of 7 gives 20, and so does one of 8.
        EXPECT_EQ((h + be_get_i16(p.data(), HR_PACKED_LENGTH) + 1) & ~1, rl);
        EXPECT_LE(rl, KAVO_REC_HIST_PACKED_MAX(kind));
        // The header from byte 8 on is copied as it is. The bytes before it are left out because
        // packing changes the length and form fields.
        EXPECT_EQ(0, memcmp(p.data() + 8, r.data() + 8, static_cast<size_t>(h - 8))) << "kept header";
        // The 16 bytes past the record's length are a guard; the last check of the round looks at
        // the first of them.
        std::vector<uint8_t> u(static_cast<size_t>(l) + 16, 0xAA);
        int16_t n = 0;
        // DTM returns -1 when it has unpacked the record and 0 when it refuses it, and sets n to
        // the unpacked length.
        EXPECT_EQ(-1, KAVO_REC_HIST_DTM(p.data(), u.data(), l, &n));
        EXPECT_EQ(l, n);
        EXPECT_EQ(l, be_get_i16(u.data(), HR_REC_LENGTH));
        EXPECT_EQ(0, memcmp(u.data() + h, r.data() + h, static_cast<size_t>(l - h))) << kind << " " << sparse;
        EXPECT_EQ(0xAA, u[static_cast<size_t>(l)]) << "nothing written past the maximum";
      }
    }
  }
  // Packing buffers are sized by these limits: the 32-byte sp in the next test relies on the
  // system record's value.
  EXPECT_EQ(272, KAVO_REC_HIST_PACKED_MAX(HK_PROCESS));
  EXPECT_EQ(32, KAVO_REC_HIST_PACKED_MAX(HK_SYSTEM));
}

TEST(HistoryRecords, EmptyRecordsPackToAFewBytesAndUnpackToZeros) {
  uint8_t r[HR_OSSCPU_LENGTH], p[1400], u[HR_OSSCPU_LENGTH];
  INIT_KAVO_REC_HIST_OSSCPU(r, 5);
  KAVO_REC_HIST_MTD(HK_OSSCPU, r, p);
  // The header of 12 bytes is not packed; a body of nothing but zeros may take 24 bytes at most.
  EXPECT_LE(be_get_i16(p, HR_REC_LENGTH), 12 + 24);
  int16_t n = 0;
  KAVO_REC_HIST_DTM(p, u, sizeof u, &n);
  EXPECT_EQ(HR_OSSCPU_LENGTH, n);
  // The CPU number lies in the kept header, so it survives while everything from byte 12 on is
  // zero.
  EXPECT_EQ(5, be_get_i16(u, HO_CPU));
  for (int i = 12; i < HR_OSSCPU_LENGTH; ++i) ASSERT_EQ(0, u[i]) << i;
  // An odd packed part is rounded up.
  bool odd_seen = false;
  // Tries different figures until one packs to an odd length. The check of odd_seen after the loop
  // makes the test fail if none did, so the rounding cannot go untested unnoticed.
  for (int64_t v = 1; v < 4000 && !odd_seen; v += 7) {
    uint8_t s[HR_SYSTEM_LENGTH], sp[32];
    INIT_KAVO_REC_HIST_SYSTEM(s);
    be_put_i32(s, HS_SAMPLE_COUNT, 1);
    be_put_i64(s, HS_ELAPSED, v);
    be_put_i64(s, HS_TMF_RATE_SUM, v * 3);
    KAVO_REC_HIST_MTD(HK_SYSTEM, s, sp);
    int16_t packed = be_get_i16(sp, HR_PACKED_LENGTH);
    if (packed & 1) {
      odd_seen = true;
      // The system record's header is 10 bytes, so a packed part of 9 gives a record length of 20.
      EXPECT_EQ(10 + packed + 1, be_get_i16(sp, HR_REC_LENGTH));
    }
  }
  EXPECT_TRUE(odd_seen);
}

TEST(HistoryRecords, UnpackingNeverPassesItsMaximumNorTrustsADamagedHeader) {
  TestNode node;  // the damaged ones are logged
  uint8_t r[HR_CPU_LENGTH], p[260];
  INIT_KAVO_REC_HIST_CPU(r, 1);
  // A rising pattern makes a shifted or misplaced byte visible in the comparison below.
  for (int i = 16; i < HR_CPU_LENGTH; ++i) r[i] = static_cast<uint8_t>(i);
  KAVO_REC_HIST_MTD(HK_CPU, r, p);
  uint8_t u[300];
  memset(u, 0xAA, sizeof u);
  int16_t n = 0;
  // Two limits are given: at most 100 bytes are unpacked, and the output is cleared up to 120. So
  // n may end below 100, the bytes from n to 119 must be zero, and byte 120 must still hold its
  // filler.
  EXPECT_EQ(-1, KAVO_REC_HIST_DTM(p, u, 100, &n, 120));
  EXPECT_LE(n, 100);
  EXPECT_EQ(0, memcmp(u + 12, r + 12, static_cast<size_t>(n - 12)));
  for (int i = n; i < 120; ++i) ASSERT_EQ(0, u[i]);
  EXPECT_EQ(0xAA, u[120]);
  struct Case {
    const char* what;
    int off;
    int16_t value;
  } cases[] = {{"unknown form", HR_REC_FORM, 7}, {"header past the record", HR_HEADER_LENGTH, 400},
               {"packed past the record", HR_PACKED_LENGTH, 300}, {"record length 0", HR_REC_LENGTH, 0}};
  // Each case damages one field in a fresh copy of a good packed record, so the refusal can come
  // from that field alone.
  for (const Case& c : cases) {
    uint8_t d[260];
    memcpy(d, p, sizeof d);
    be_put_i16(d, c.off, c.value);
    // The filler shows that a refused record leaves a cleared output, not one that was merely left
    // untouched.
    memset(u, 0xAA, sizeof u);
    EXPECT_EQ(0, KAVO_REC_HIST_DTM(d, u, HR_CPU_LENGTH, &n)) << c.what;
    EXPECT_EQ(0, n) << c.what;
    for (int i = 0; i < HR_CPU_LENGTH; ++i) ASSERT_EQ(0, u[i]) << c.what;
  }
}

TEST(HistoryRecords, ProcessNamesFlagsAndTexts) {
  uint8_t r[HR_PROCESS_LENGTH];
  // Without a name the field is built from the CPU in two digits, a comma and the process number
  // in five: CPU 3 and 125 give "03,00125".
  INIT_KAVO_REC_HIST_PROCESS(r, "", 0, 3, 125);
  EXPECT_EQ("03,00125", std::string(reinterpret_cast<char*>(r + HP_NAME), 8));
  // The name field holds 8 characters, so the 11 of this name are cut to its first 8.
  INIT_KAVO_REC_HIST_PROCESS(r, "$ABCDEFGHIJ", 11, 1, 2);
  EXPECT_EQ("$ABCDEFG", std::string(reinterpret_cast<char*>(r + HP_NAME), 8));
  INIT_KAVO_REC_HIST_PROCESS(r);
  EXPECT_EQ("        ", std::string(reinterpret_cast<char*>(r + HP_NAME), 8));

  // started OR stopped keeps both; latest clears privileged.
  uint8_t t[HR_PROCESS_LENGTH], s[HR_PROCESS_LENGTH];
  INIT_KAVO_REC_HIST_PROCESS(t, "$X", 2, 0, 9);
  INIT_KAVO_REC_HIST_PROCESS(s, "$X", 2, 0, 9);
  be_put_u16(t, HP_FLAGS, HPF_STOPPED | HPF_PRIVILEGED | HPF_NEW);
  be_put_u16(s, HP_FLAGS, HPF_STARTED | HPF_READY_LIST);
  // The first argument is joined into the second. NEW stays from t, STARTED and READY_LIST come in
  // from s, and PRIVILEGED goes because the newer part s does not have it.
  HISTORY_CONSOL_DETAIL_PROCESS(s, t);
  EXPECT_EQ(HPF_STOPPED | HPF_STARTED | HPF_NEW | HPF_READY_LIST, be_get_u16(t, HP_FLAGS));
  // A process gone in one CPU's part keeps its stop time when the part of
  // the CPU it went away from, without one, joins it after; a later stop
  // time is taken.
  be_put_u16(t, HP_FLAGS, HPF_GONE | HPF_STOPPED);
  be_put_i64(t, HP_STOP_TIME, 212345678901234567);
  be_put_u16(s, HP_FLAGS, 0);
  be_put_i64(s, HP_STOP_TIME, 0);
  HISTORY_CONSOL_DETAIL_PROCESS(s, t);
  EXPECT_EQ(HPF_GONE | HPF_STOPPED, be_get_u16(t, HP_FLAGS));
  EXPECT_EQ(212345678901234567, be_get_i64(t, HP_STOP_TIME));
  be_put_i64(s, HP_STOP_TIME, 212345678901234999);
  HISTORY_CONSOL_DETAIL_PROCESS(s, t);
  EXPECT_EQ(212345678901234999, be_get_i64(t, HP_STOP_TIME));

  HISTORY_INFO_PROCESS info{};
  info.process_type = '0';
  info.name_length = 2;
  info.primary = 1;
  info.flags = HIP_TRACKED | HIP_PRIVILEGED;
  info.busy_us = 500;
  info.priority_current = 150;
  info.priority_initial = 160;
  info.device_type = -1;
  std::string pf(50, 'P'), anc(18, 'A');
  info.program_file.length = 50 > 48 ? 48 : 50;  // the field holds 48 at most
  memcpy(info.program_file.text, pf.data(), 48);
  info.ancestor.length = 18;
  memcpy(info.ancestor.text, anc.data(), 18);
  uint8_t run[HR_PROCESS_LENGTH];
  INIT_KAVO_REC_HIST_PROCESS(run, "$X", 2, 0, 9);
  // The same sample is added twice to show which fields add up and which are replaced: busy time
  // goes from 500 to 1000, while the program file and the flags stay as after one sample.
  HISTORY_CONSOL_DETAIL_PROCESS_S(info, run);
  HISTORY_CONSOL_DETAIL_PROCESS_S(info, run);
  // A program file text of 48 characters is stored with a length of 47, while the ancestor keeps
  // its 18.
  EXPECT_EQ(47, be_get_i16(run, HP_PROGRAM_FILE));
  EXPECT_EQ(18, be_get_i16(run, HP_ANCESTOR));
  EXPECT_EQ(2, be_get_i32(run, HP_SAMPLE_COUNT));
  EXPECT_EQ(1000, be_get_i64(run, HP_BUSY));
  // Priorities are kept as a sum, 150 + 150; divided by the sample count of 2 this gives 150
  // again.
  EXPECT_EQ(300, be_get_i32(run, HP_PRIORITY_CURRENT_SUM));
  // PRIMARY comes from the separate primary field of the sample, the other two from its own flag
  // bits.
  EXPECT_EQ(HPF_TRACKED | HPF_PRIVILEGED | HPF_PRIMARY, be_get_u16(run, HP_FLAGS));
  EXPECT_EQ(0, be_get_i16(run, HP_DEVICE_TYPE)) << "-1 is stored as 0";
  // The sample has a name length but no name text, so a name copied from it would have overwritten
  // "$X" with zero bytes.
  EXPECT_EQ("$X      ", std::string(reinterpret_cast<char*>(run + HP_NAME), 8)) << "the key stays";
}

TEST(HistoryRecords, CpuAndNameServerSamplesSumAndConvert) {
  HIST_CPU_FIGURES f{};
  f.cpu = 2;
  f.elapsed_us = 1000000;
  f.busy_us = 250000;
  f.memory_free = -5;
  f.memory_pressure = -1;
  f.pcb[7] = 3;
  f.unsponsored_pages = 1000;
  // 3 MB is 768 pages of 4096 bytes, and the one page more makes it slightly over 3 MB. Each
  // sample therefore counts as 3, and two give 6.
  f.vm_allocated_pages = 3 * 1048576 / 4096 + 1;
  f.page_size = 4096;
  uint8_t run[HR_CPU_LENGTH];
  INIT_KAVO_REC_HIST_CPU(run, 2);
  HISTORY_CONSOL_DETAIL_CPU_S(f, run);
  HISTORY_CONSOL_DETAIL_CPU_S(f, run);
  EXPECT_EQ(2, be_get_i16(run, HC_CPU));
  EXPECT_EQ(2, be_get_i32(run, HC_SAMPLE_COUNT));
  EXPECT_EQ(500000, be_get_i64(run, HC_BUSY));
  EXPECT_EQ(-10, be_get_i64(run, HC_MEMORY_FREE));
  EXPECT_EQ(-2, be_get_i64(run, HC_MEMORY_PRESSURE));
  // Entry 7 of the pcb counters lies 7 * 8 = 56 bytes into the group.
  EXPECT_EQ(6, be_get_i64(run, HC_PCB + 56));
  // Unsponsored memory is kept in tenths of a megabyte: 1000 pages are 39 tenths after truncation,
  // so two samples give 78.
  EXPECT_EQ(2 * (1000LL * 4096 * 10 / 1048576), be_get_i64(run, HC_UNSPONSORED_MEMORY));
  EXPECT_EQ(6, be_get_i64(run, HC_VM_ALLOCATED)) << "megabytes truncate";

  HIST_OSSNS_FIGURES n{};
  n.name_length = 0;
  n.cpu = 4;
  n.pin = 77;
  // The counters are numbered from 75, hence the subtraction. Misses are not supplied but worked
  // out from lookups and hits: number 83 is 100 - 70 = 30, and number 87 is 9 - 9 = 0.
  n.counters[81 - 75] = 100;  // inode lookups
  n.counters[82 - 75] = 70;   // inode hits
  n.counters[85 - 75] = 9;    // link lookups
  n.counters[86 - 75] = 9;
  // Just the low 32 bits of this counter are taken, as a signed number. They are all ones, so the
  // stored value is -1.
  n.counters[76 - 75] = 0x1FFFFFFFFLL;  // a 32-bit gauge
  uint8_t o[HR_OSSNS_LENGTH];
  // The record o is not initialised first, unlike the running records above: this call sets the
  // fields and does not add to them.
  HISTORY_CONSOL_DETAIL_OSSNS_B(n, o);
  EXPECT_EQ("04,00077", std::string(reinterpret_cast<char*>(o + HN_NAME), 8));
  EXPECT_EQ(30, be_get_i64(o, HN_COUNTERS + 8 * (83 - 75)));
  EXPECT_EQ(0, be_get_i64(o, HN_COUNTERS + 8 * (87 - 75)));
  EXPECT_EQ(-1, be_get_i64(o, HN_COUNTERS + 8));
}

namespace {

struct Entry {
  int16_t type;
  std::vector<uint8_t> data;
};
// Empties the block and returns its history entries, skipping other types. The data is copied
// because d points into blk, which is given back before the function returns.
std::vector<Entry> unload(MSG_BLOCK& b) {
  std::vector<Entry> out;
  void* blk = nullptr;
  while (UT_MSG_BLOCK_READ(b, blk)) {
    int32_t pos = 0;
    const uint8_t* d = nullptr;
    int16_t type = 0, len = 0;
    while (UT_MSG_BLOCK_UNLOAD(blk, pos, d, &type, &len))
      if (type == KAVO_MSG_REC_HIST_CODE) out.push_back({type, std::vector<uint8_t>(d, d + len)});
    LB_XMEM_PUT(blk);
  }
  return out;
}

}  // namespace

TEST(HistoryMessages, CollectorMessagesAndTheirSkips) {
  // This number goes into the message header, so the first entry below shows CPU 3 although its
  // record is for CPU 1.
  HISTORY_SET_MESSAGE_CPU(3);
  MSG_BLOCK b;
  UT_MSG_BLOCK_INIT(b, 1000, 0, 4000);
  // A CPU record with all counters zero is still sent, cleared from 12.
  uint8_t cpu[HR_CPU_LENGTH];
  INIT_KAVO_REC_HIST_CPU(cpu, 1);
  EXPECT_EQ(-1, KAVO_COLLECTOR_HISTORY_ADD(HK_CPU, cpu, 12, 220, b));
  // An idle process: no message, counters cleared.
  uint8_t p[HR_PROCESS_LENGTH];
  INIT_KAVO_REC_HIST_PROCESS(p, "$IDLE", 5, 1, 10);
  be_put_i32(p, HP_SAMPLE_COUNT, 4);
  // With 0 as its second argument the call sends a packed record and clears the running one; with
  // -1 it sends a raw copy. It returns -1 if a message was added and 0 if not.
  EXPECT_EQ(0, KAVO_COLLECTOR_HISTORY_AP(p, 0, b));
  EXPECT_EQ(0, be_get_i32(p, HP_SAMPLE_COUNT));
  // A process that stopped without CPU time still sends its final record.
  be_put_u16(p, HP_FLAGS, HPF_STOPPED | HPF_TRACKED);
  EXPECT_EQ(-1, KAVO_COLLECTOR_HISTORY_AP(p, 0, b));
  EXPECT_EQ(0, be_get_u16(p, HP_FLAGS));
  // A raw copy leaves the running record as it was.
  be_put_i64(p, HP_BUSY, 42);
  be_put_u16(p, HP_FLAGS, HPF_NEW | HPF_STARTED | HPF_TRACKED);
  EXPECT_EQ(-1, KAVO_COLLECTOR_HISTORY_AP(p, -1, b));
  EXPECT_EQ(42, be_get_i64(p, HP_BUSY));
  // The raw copy flag is set in the sent record alone, not in the running one.
  EXPECT_EQ(0, be_get_u16(p, HR_REC_FLAGS));

  std::vector<Entry> e = unload(b);
  // Four calls give three entries, since the idle process added none: the CPU record, the stopped
  // process and the raw copy.
  ASSERT_EQ(3u, e.size());
  EXPECT_EQ(HK_CPU, be_get_i16(e[0].data.data(), HM_KIND));
  EXPECT_EQ(3, be_get_i16(e[0].data.data(), HM_CPU));
  // The record starts after a 24-byte message header. A CPU entry is cut to the packed record's
  // length, while the process entries keep their full fixed length.
  EXPECT_EQ(be_get_i16(e[0].data.data() + 24, 0) + 24, static_cast<int>(e[0].data.size()));
  EXPECT_EQ(HM_PROCESS_LENGTH, static_cast<int>(e[1].data.size()));
  EXPECT_LT(be_get_i16(e[1].data.data() + 24, 0), 100) << "packed, much shorter than the entry";
  EXPECT_EQ(HM_PROCESS_LENGTH, static_cast<int>(e[2].data.size()));
  EXPECT_EQ(HR_FLAG_RAW_COPY, be_get_u16(e[2].data.data() + 24, HR_REC_FLAGS));
  EXPECT_EQ(0, be_get_i16(e[2].data.data() + 24, HR_REC_FORM));
  UT_MSG_BLOCK_RELEASE(b);

  // The system record: 56 bytes, cleared from 10.
  HISTORY_SET_TMF_RATE(-3);
  uint8_t s[HR_SYSTEM_LENGTH], m[HM_SYSTEM_LENGTH];
  INIT_KAVO_REC_HIST_SYSTEM(s);
  HISTORY_CONSOL_DETAIL_SYSTEM_S(5000, s);
  HISTORY_CONSOL_DETAIL_SYSTEM_S(5000, s);
  EXPECT_EQ(-6, be_get_i64(s, HS_TMF_RATE_SUM));
  KAVO_MSG_REC_HIST_SYSTEM_INIT(m);
  KAVO_COLLECTOR_HISTORY_AS(m, s);
  EXPECT_EQ(HK_SYSTEM, be_get_i16(m, HM_KIND));
  // Sending clears the running record; the figures of both samples are found again by unpacking
  // the message from byte 24.
  EXPECT_EQ(0, be_get_i32(s, HS_SAMPLE_COUNT));
  uint8_t u[HR_SYSTEM_LENGTH];
  KAVO_REC_HIST_DTM(m + 24, u, sizeof u);
  EXPECT_EQ(2, be_get_i32(u, HS_SAMPLE_COUNT));
  EXPECT_EQ(10000, be_get_i64(u, HS_ELAPSED));
  HISTORY_SET_TMF_RATE(0);
}
