// The history database: records through pack, store, read and unpack,
// duplicates, history off, refused messages, the entity key, and the
// messages a backup files again after a takeover.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "history/hs_batch.h"
#include "history/hs_db.h"
#include "history/hs_msg.h"
#include "history/hs_records.h"
#include "platform/base/bigendian.h"
#include "platform/files/kskind.h"
#include "platform/io/fileio.h"
#include "runtime/lb_xmem.h"
#include "testing/node_fixture.h"
#include "util/ut_time.h"

namespace {

const char* kName = "$DATA.HIST.HST01DB";

std::string run(const std::string& cmd) { return TEST_COMMAND_OUTPUT(cmd); }

int64_t at(const char* text14) {
  int64_t t = 0;
  UT_YYYYMMDDHHMMSSMMMUUU_JTIME(text14, 14, t);
  return t;
}

std::vector<std::vector<uint8_t>> read_kind(const char* name, int16_t kind) {
  std::vector<std::vector<uint8_t>> out;
  int16_t f = -1;
  if (FILE_OPEN_(name, static_cast<int16_t>(strlen(name)), &f) != 0) return out;
  char key[2];
  be_put_i16(key, 0, kind);
  FILE_SETKEY_(f, key, 2, 0, 1, 0, 2);
  uint8_t buf[4000];
  int32_t n = 0;
  while (READX(f, reinterpret_cast<char*>(buf), sizeof buf, &n) == 0) out.emplace_back(buf, buf + n);
  FILE_CLOSE_(f);
  return out;
}

// A stored record of one kind and interval with entity records of the given
// sizes (raw records of zeros but for their header, each its own entity:
// its number where a CPU or process record has its key).
std::vector<uint8_t> stored(int16_t kind, const char* start, int16_t seq, int entities = 1, int size = 200) {
  std::vector<uint8_t> r(static_cast<size_t>(24 + entities * size), 0);
  be_put_i16(r.data(), HX_KIND, kind);
  memcpy(r.data() + HX_INTERVAL_START, start, 14);
  be_put_i16(r.data(), HX_SEQUENCE, seq);
  be_put_i16(r.data(), HX_DATA_LENGTH, static_cast<int16_t>(entities * size));
  be_put_i16(r.data(), HX_RECORD_LENGTH, static_cast<int16_t>(24 + entities * size));
  for (int i = 0; i < entities; ++i) {
    be_put_i16(r.data() + 24 + i * size, 0, static_cast<int16_t>(size));
    if (size >= HC_CPU + 2) be_put_i16(r.data() + 24 + i * size, HC_CPU, static_cast<int16_t>(i));
  }
  return r;
}

HST01DB_WRITER* g_writer = nullptr;
void to_writer(int16_t, int16_t, const void* data, int32_t length) { HST01DB_WRITER_MESSAGE(*g_writer, data, length); }

class HistoryDb : public ::testing::Test {
 protected:
  // The batching's blocks go to this test's writer, with intervals of
  // interval_us (0: the default levels').
  void batching_to_writer(int64_t interval_us = 0) {
    g_writer = &w;
    HISTORY_SET_QUEUE_DATA(to_writer);
    if (interval_us > 0) HISTORY_CONFIG_BLOCK().level[0].dump_interval = interval_us;
  }
  void SetUp() override {
    HISTORY_CONFIG_DEFAULTS();
    HISTORY_CONFIG_SET_NAME(1, kName, static_cast<int16_t>(strlen(kName)));
    ASSERT_EQ(-1, HISTORY_CHECK_LEVELS());
    HISTORY_DB_SET_DELAYS(0, 0);
    HISTORY_STARTED = -1;
    HST01DB_WRITER_INIT(w);
  }
  void TearDown() override {
    HST01DB_WRITER_CLOSE(w);
    HISTORY_SET_QUEUE_DATA(nullptr);
    HISTORY_STARTED = 0;
    HISTORY_DB_SET_DELAYS(1000, 1000);
    HISTORY_CONFIG_DEFAULTS();
  }
  std::string ksfile(const std::string& cmd, const std::string& name, const std::string& args = "") {
    return run(std::string(KSFILE) + " --node '" + node.root() + "' " + cmd + " '" + name + "' " + args + " 2>&1");
  }
  TestNode node;
  HST01DB_WRITER w;
  const int64_t created = at("20240501090000");  // the tracked processes' creation
};

}  // namespace

TEST_F(HistoryDb, CpuRecordsRoundTripThroughPackStoreReadUnpack) {
  batching_to_writer();
  HISTORY_DATA_CONTEXT* c = HISTORY_DATA_INIT_CONTEXT(1000);
  HISTORY_SET_MESSAGE_CPU(0);
  const char* intervals[3] = {"20240501100000", "20240501100200", "20240501100400"};
  std::map<std::pair<std::string, int>, int64_t> busy;  // what each CPU reported per interval
  uint8_t running[4][HR_CPU_LENGTH];
  for (int cpu = 0; cpu < 4; ++cpu) INIT_KAVO_REC_HIST_CPU(running[cpu], static_cast<int16_t>(cpu));
  for (int i = 0; i < 3; ++i) {
    MSG_BLOCK b;
    UT_MSG_BLOCK_INIT(b, 1000, 0);
    for (int cpu = 0; cpu < 4; ++cpu) {
      for (int s = 0; s < 12; ++s) {  // samples of the interval
        HIST_CPU_FIGURES f{};
        f.cpu = static_cast<int16_t>(cpu);
        f.elapsed_us = 10000000;
        f.busy_us = 1000 * (i + 1) + 100 * cpu + s;
        f.page_size = 4096;
        f.disk_ios = s;
        HISTORY_CONSOL_DETAIL_CPU_S(f, running[cpu]);
        busy[{intervals[i], cpu}] += f.busy_us;
      }
      KAVO_COLLECTOR_HISTORY_ADD(HK_CPU, running[cpu], 12, 220, b);
    }
    // The main process unloads the block; the entries arrive shortly after the
    // interval's end.
    void* blk = nullptr;
    while (UT_MSG_BLOCK_READ(b, blk)) {
      int32_t pos = 0;
      const uint8_t* d = nullptr;
      int16_t len = 0;
      while (UT_MSG_BLOCK_UNLOAD(blk, pos, d, nullptr, &len))
        HISTORY_PROCESS_MESSAGE(*c, nullptr, d, len, at(intervals[i]) + 120000000 + 2000000);
      LB_XMEM_PUT(blk);
    }
    HISTORY_DATA_FLUSH(*c);
  }
  EXPECT_EQ(3, w.written);
  std::vector<std::vector<uint8_t>> recs = read_kind(kName, HK_CPU);
  ASSERT_EQ(3u, recs.size());
  for (int i = 0; i < 3; ++i) {
    const std::vector<uint8_t>& r = recs[static_cast<size_t>(i)];
    EXPECT_EQ(intervals[i], std::string(reinterpret_cast<const char*>(r.data() + 2), 14)) << "keyed by GMT start";
    EXPECT_EQ(1, be_get_i16(r.data(), HX_SEQUENCE));
    int32_t pos = 0;
    const uint8_t* e = nullptr;
    int n = 0;
    while (HSTXXDB_NEXT_ENTITY(r.data(), pos, e, nullptr, static_cast<int32_t>(r.size()))) {
      uint8_t u[HR_CPU_LENGTH];
      KAVO_REC_HIST_DTM(e, u, sizeof u);
      int cpu = be_get_i16(u, HC_CPU);
      EXPECT_EQ(n, cpu);
      EXPECT_EQ(12, be_get_i32(u, HC_SAMPLE_COUNT));
      EXPECT_EQ(120000000, be_get_i64(u, HC_ELAPSED));
      int64_t want = busy[std::make_pair(std::string(intervals[i]), cpu)];
      EXPECT_EQ(want, be_get_i64(u, HC_BUSY));
      EXPECT_EQ(66, be_get_i64(u, HC_DISK_IOS));
      ++n;
    }
    EXPECT_EQ(4, n);
  }
  EXPECT_NE(std::string::npos, ksfile("check", kName).find(": ok"));
}

TEST_F(HistoryDb, DuplicatesHistoryOffAndRefusedMessages) {
  std::vector<uint8_t> a = stored(HK_CPU, "20240501100000", 1), b = a;
  b[30] = 0x77;
  EXPECT_EQ(HX_WRITTEN, HST01DB_WRITER_MESSAGE(w, a.data(), static_cast<int32_t>(a.size())));
  EXPECT_EQ(HX_DUPLICATE, HST01DB_WRITER_MESSAGE(w, b.data(), static_cast<int32_t>(b.size())));
  std::vector<std::vector<uint8_t>> recs = read_kind(kName, HK_CPU);
  ASSERT_EQ(1u, recs.size());
  EXPECT_EQ(0, recs[0][30]) << "the first record stays";
  HISTORY_CONFIG_BLOCK().history_flag = 0;
  std::vector<uint8_t> c = stored(HK_CPU, "20240501100200", 1);
  EXPECT_EQ(HX_HISTORY_OFF, HST01DB_WRITER_MESSAGE(w, c.data(), static_cast<int32_t>(c.size())));
  HISTORY_CONFIG_BLOCK().history_flag = -1;
  std::vector<uint8_t> bad = c;
  be_put_i16(bad.data(), HX_DATA_LENGTH, 3990);
  EXPECT_EQ(-1, HST01DB_WRITER_MESSAGE(w, bad.data(), static_cast<int32_t>(bad.size())));
  EXPECT_EQ(-1, HST01DB_WRITER_MESSAGE(w, c.data(), 10));
  EXPECT_EQ(2, w.refused);
  EXPECT_EQ(1u, read_kind(kName, HK_CPU).size());
}

// A record of raw CPU entities for the given CPUs.
std::vector<uint8_t> cpu_record(const char* start, int16_t seq, const std::vector<int16_t>& cpus) {
  std::vector<uint8_t> r = stored(HK_CPU, start, seq, static_cast<int>(cpus.size()), HR_CPU_LENGTH);
  for (size_t i = 0; i < cpus.size(); ++i) be_put_i16(r.data() + 24 + i * HR_CPU_LENGTH, HC_CPU, cpus[i]);
  return r;
}

// The CPUs of the stored records of one interval, record by record.
std::vector<std::vector<int16_t>> cpus_of(const char* name, const char* start) {
  std::vector<std::vector<int16_t>> out;
  for (const std::vector<uint8_t>& r : read_kind(name, HK_CPU)) {
    if (std::memcmp(r.data() + HX_INTERVAL_START, start, 14) != 0) continue;
    std::vector<int16_t> cpus;
    int32_t pos = 0;
    const uint8_t* e = nullptr;
    while (HSTXXDB_NEXT_ENTITY(r.data(), pos, e, nullptr, static_cast<int32_t>(r.size()))) cpus.push_back(be_get_i16(e, HC_CPU));
    out.push_back(cpus);
  }
  return out;
}

TEST_F(HistoryDb, ARecordSentAgainOrRenumberedIsWrittenOnce) {
  const char* t = "20240501100000";
  std::vector<uint8_t> a = cpu_record(t, 1, {0, 1});
  EXPECT_EQ(HX_WRITTEN, HST01DB_WRITER_MESSAGE(w, a.data(), static_cast<int32_t>(a.size())));
  // Sent again (its writer died before it answered): nothing new.
  EXPECT_EQ(HX_DUPLICATE, HST01DB_WRITER_MESSAGE(w, a.data(), static_cast<int32_t>(a.size())));
  // The same interval's next record, with a CPU the first holds already.
  std::vector<uint8_t> b = cpu_record(t, 2, {1, 2});
  EXPECT_EQ(HX_WRITTEN, HST01DB_WRITER_MESSAGE(w, b.data(), static_cast<int32_t>(b.size())));
  // A new writer (the old one was killed) and a main process that took over
  // numbering the interval from 1 again: only CPU 3 is new, under sequence 3.
  HST01DB_WRITER_CLOSE(w);
  HST01DB_WRITER fresh;
  HST01DB_WRITER_INIT(fresh);
  std::vector<uint8_t> c = cpu_record(t, 1, {0, 3});
  EXPECT_EQ(HX_WRITTEN, HST01DB_WRITER_MESSAGE(fresh, c.data(), static_cast<int32_t>(c.size())));
  EXPECT_EQ(HX_DUPLICATE, HST01DB_WRITER_MESSAGE(fresh, b.data(), static_cast<int32_t>(b.size())));
  HST01DB_WRITER_CLOSE(fresh);
  std::vector<std::vector<int16_t>> want = {{0, 1}, {2}, {3}};
  EXPECT_EQ(want, cpus_of(kName, t));
  std::vector<std::vector<uint8_t>> recs = read_kind(kName, HK_CPU);
  ASSERT_EQ(3u, recs.size());
  for (int16_t i = 0; i < 3; ++i) {
    EXPECT_EQ(i + 1, be_get_i16(recs[static_cast<size_t>(i)].data(), HX_SEQUENCE));
    EXPECT_EQ(be_get_i16(recs[static_cast<size_t>(i)].data(), HX_DATA_LENGTH) + 24,
              be_get_i16(recs[static_cast<size_t>(i)].data(), HX_RECORD_LENGTH));
  }
  // Another interval is its own; a record that holds one CPU twice (its
  // collector's late entity batched with its next one) keeps the first.
  std::vector<uint8_t> d = cpu_record("20240501100200", 1, {0, 1, 0});
  EXPECT_EQ(HX_WRITTEN, HST01DB_WRITER_MESSAGE(w, d.data(), static_cast<int32_t>(d.size())));
  EXPECT_EQ((std::vector<std::vector<int16_t>>{{0, 1}}), cpus_of(kName, "20240501100200"));
  EXPECT_NE(std::string::npos, ksfile("check", kName).find(": ok"));
}

TEST(HistoryEntityKey, WhatMakesAnEntityRecordTheSame) {
  uint8_t a[HR_PROCESS_LENGTH] = {}, b[HR_PROCESS_LENGTH] = {};
  be_put_i16(a, HR_REC_LENGTH, HR_PROCESS_LENGTH);
  std::memcpy(a + HP_NAME, "$ZZZ    ", 8);
  be_put_i16(a, HP_CPU, 2);
  be_put_i16(a, HP_PIN, 300);
  be_put_i64(a, HP_CREATION_TIME, 1000);
  std::memcpy(b, a, sizeof a);
  be_put_i16(b, HP_FLAGS, 0x4000);  // flags and figures differ: the same process
  be_put_i64(b, HP_BUSY, 77);
  char ka[64], kb[64];
  int16_t la = HST01DB_ENTITY_KEY(HK_PROCESS, a, HR_PROCESS_LENGTH, ka, sizeof ka);
  int16_t lb = HST01DB_ENTITY_KEY(HK_PROCESS, b, HR_PROCESS_LENGTH, kb, sizeof kb);
  EXPECT_EQ(std::string(ka, la), std::string(kb, lb));
  be_put_i64(b, HP_CREATION_TIME, 2000);  // the PIN used again by a new process
  lb = HST01DB_ENTITY_KEY(HK_PROCESS, b, HR_PROCESS_LENGTH, kb, sizeof kb);
  EXPECT_NE(std::string(ka, la), std::string(kb, lb));
  uint8_t s[HR_SYSTEM_LENGTH] = {};
  be_put_i16(s, HR_REC_LENGTH, HR_SYSTEM_LENGTH);
  EXPECT_EQ(0, HST01DB_ENTITY_KEY(HK_SYSTEM, s, HR_SYSTEM_LENGTH, ka, sizeof ka));
}

TEST_F(HistoryDb, DeleteOnFullTakesTheKindThatReachesBackFurthest) {
  // 24 pages of 2,048 bytes: room for 12 records of 4,000 bytes.
  const char* small = "$DATA.HIST.SMALL";
  ksfile("create", small, "0 18 4000 24 24 1");
  HISTORY_CONFIG_SET_NAME(1, small, static_cast<int16_t>(strlen(small)));
  char start[15];
  for (int i = 0; i < 6; ++i) {  // CPU records from Monday, process records from Tuesday
    std::snprintf(start, sizeof start, "202405060%d0000", i);
    std::vector<uint8_t> r = stored(HK_CPU, start, 1, 19);
    EXPECT_EQ(HX_WRITTEN, HST01DB_WRITER_MESSAGE(w, r.data(), static_cast<int32_t>(r.size())));
    std::snprintf(start, sizeof start, "202405070%d0000", i);
    r = stored(HK_PROCESS, start, 1, 19);
    EXPECT_EQ(HX_WRITTEN, HST01DB_WRITER_MESSAGE(w, r.data(), static_cast<int32_t>(r.size())));
  }
  std::vector<uint8_t> r = stored(HK_PROCESS, "20240508000000", 1, 19);
  EXPECT_EQ(HX_WRITTEN, HST01DB_WRITER_MESSAGE(w, r.data(), static_cast<int32_t>(r.size())));
  std::vector<std::vector<uint8_t>> cpu = read_kind(small, HK_CPU), proc = read_kind(small, HK_PROCESS);
  EXPECT_EQ(2u, cpu.size()) << "at least 12,288 bytes of the oldest CPU records went";
  EXPECT_EQ("20240506040000", std::string(reinterpret_cast<const char*>(cpu[0].data() + 2), 14));
  EXPECT_EQ(7u, proc.size());
  EXPECT_NE(std::string::npos, ksfile("check", small).find(": ok"));
}

TEST_F(HistoryDb, AFullFileWithNothingToFreeDropsTheRecordAndGoesOn) {
  // One page: no history record fits at all.
  const char* tiny = "$DATA.HIST.TINY";
  ksfile("create", tiny, "0 18 4000 1 1 1");
  HISTORY_CONFIG_SET_NAME(1, tiny, static_cast<int16_t>(strlen(tiny)));
  std::vector<uint8_t> r = stored(HK_CPU, "20240501100000", 1, 15);
  EXPECT_EQ(HX_DROPPED, HST01DB_WRITER_MESSAGE(w, r.data(), static_cast<int32_t>(r.size())));
  EXPECT_EQ(1, w.dropped);
  // The writer goes on with the next one, which fits.
  std::vector<uint8_t> s = stored(HK_CPU, "20240501100200", 1, 1, 100);
  EXPECT_EQ(HX_WRITTEN, HST01DB_WRITER_MESSAGE(w, s.data(), static_cast<int32_t>(s.size())));
  // The next big one: the small record is freed, the big one still does not
  // fit, and it is dropped.
  EXPECT_EQ(HX_DROPPED, HST01DB_WRITER_MESSAGE(w, r.data(), static_cast<int32_t>(r.size())));
  EXPECT_EQ(0u, read_kind(tiny, HK_CPU).size());
}

TEST_F(HistoryDb, DamagedEntityLengthsEndTheWalkOverThatRecord) {
  struct Case {
    const char* what;
    int entity_offset;  // within the data, -1 the record's data length
    int16_t value;
    int sound_before;
  } cases[] = {
      {"entity length 0", 200, 0, 1},          {"entity length past the data", 200, 900, 1},
      {"entity length negative", 0, -4, 0},    {"packed length past the entity", 206, 0, 1},
      {"data length past the record", -1, 3990, 0},
  };
  for (const Case& k : cases) {
    std::vector<uint8_t> r = stored(HK_CPU, "20240501100000", 1, 3);
    if (k.entity_offset == 206) {  // a packed entity whose packed bytes pass it
      be_put_i16(r.data() + 24 + 200, HR_REC_FORM, 2);
      be_put_i16(r.data() + 24 + 200, HR_HEADER_LENGTH, 12);
      be_put_i16(r.data() + 24 + 200, HR_PACKED_LENGTH, 500);
    } else if (k.entity_offset >= 0) {
      be_put_i16(r.data() + 24 + k.entity_offset, 0, k.value);
    } else {
      be_put_i16(r.data(), HX_DATA_LENGTH, k.value);
    }
    int32_t pos = 0;
    const uint8_t* e = nullptr;
    int sound = 0, calls = 0;
    while (calls < 100 && HSTXXDB_NEXT_ENTITY(r.data(), pos, e, nullptr, static_cast<int32_t>(r.size()))) {
      ++sound;
      ++calls;
    }
    EXPECT_EQ(k.sound_before, sound) << k.what;
    EXPECT_EQ(0, HSTXXDB_NEXT_ENTITY(r.data(), pos, e, nullptr, static_cast<int32_t>(r.size())))
        << k.what << ": a walk that ended stays ended";
  }
  // Stored and read back, a damaged record is still walked safely.
  std::vector<uint8_t> r = stored(HK_CPU, "20240501100000", 1, 3);
  be_put_i16(r.data() + 24 + 200, 0, 0);
  EXPECT_EQ(HX_WRITTEN, HST01DB_WRITER_MESSAGE(w, r.data(), static_cast<int32_t>(r.size())));
  std::vector<std::vector<uint8_t>> recs = read_kind(kName, HK_CPU);
  ASSERT_EQ(1u, recs.size());
  int32_t pos = 0;
  const uint8_t* e = nullptr;
  int n = 0;
  while (n < 100 && HSTXXDB_NEXT_ENTITY(recs[0].data(), pos, e, nullptr, static_cast<int32_t>(recs[0].size()))) ++n;
  EXPECT_EQ(1, n);
}

TEST_F(HistoryDb, AgeDeleteStopsAtTheFirstYoungerRecord) {
  int64_t now = at("20240601120000");
  const char* starts[4] = {"20240510120000", "20240516120000", "20240531120000", "20240601110000"};
  for (const char* s : starts) {
    std::vector<uint8_t> r = stored(HK_CPU, s, 1);
    HST01DB_WRITER_MESSAGE(w, r.data(), static_cast<int32_t>(r.size()));
    r = stored(HK_PROCESS, s, 1);
    HST01DB_WRITER_MESSAGE(w, r.data(), static_cast<int32_t>(r.size()));
  }
  std::vector<uint8_t> bad = stored(HK_OSSCPU, "2024XX01120000", 1);
  HST01DB_WRITER_MESSAGE(w, bad.data(), static_cast<int32_t>(bad.size()));
  const HISTORY_DB_ENTRY& e = HISTORY_CONFIG_BLOCK().level[0];  // 14 days
  EXPECT_EQ(-1, HSTXXDB_DELETE(e, HK_CPU, w.file, now));
  EXPECT_EQ(-1, HSTXXDB_DELETE(e, HK_OSSCPU, w.file, now));
  std::vector<std::vector<uint8_t>> cpu = read_kind(kName, HK_CPU);
  ASSERT_EQ(2u, cpu.size());
  EXPECT_EQ("20240531120000", std::string(reinterpret_cast<const char*>(cpu[0].data() + 2), 14));
  EXPECT_EQ(4u, read_kind(kName, HK_PROCESS).size()) << "other kinds are untouched";
  EXPECT_EQ(0u, read_kind(kName, HK_OSSCPU).size()) << "a bad time is deleted";
  HISTORY_DB_ENTRY never = e;
  never.delete_age = 0;
  EXPECT_EQ(-1, HSTXXDB_DELETE(never, HK_PROCESS, w.file, now));
  EXPECT_EQ(4u, read_kind(kName, HK_PROCESS).size());
}

namespace {

// A 1008 message of a packed record of the given kind.
std::vector<uint8_t> message_of(int16_t kind, const uint8_t* r) {
  std::vector<uint8_t> m(HM_MAX_LENGTH, 0);
  be_put_i16(m.data(), 0, 44);
  be_put_i16(m.data(), 2, 1008);
  be_put_i16(m.data(), HM_KIND, kind);
  KAVO_REC_HIST_MTD(kind, r, m.data() + HM_HEADER);
  m.resize(static_cast<size_t>(HM_HEADER + be_get_i16(m.data() + HM_HEADER, 0)));
  return m;
}

// A tracked process's record of one sample over elapsed_us, and a CPU's,
// each sent by the collector of its CPU.
std::vector<uint8_t> process_message(int16_t cpu, int16_t pin, int64_t elapsed_us, int64_t created, int64_t busy,
                                     uint16_t marks = 0) {
  uint8_t r[HR_PROCESS_LENGTH];
  INIT_KAVO_REC_HIST_PROCESS(r, "", 0, cpu, pin);
  be_put_u16(r, HP_FLAGS, static_cast<uint16_t>(HPF_TRACKED | marks));
  be_put_i32(r, HP_SAMPLE_COUNT, 1);
  be_put_i64(r, HP_ELAPSED, elapsed_us);
  be_put_i64(r, HP_CREATION_TIME, created);
  be_put_i64(r, HP_BUSY, busy);
  std::vector<uint8_t> m = message_of(HK_PROCESS, r);
  be_put_i16(m.data(), HM_CPU, cpu);
  return m;
}
std::vector<uint8_t> cpu_message(int16_t cpu, int64_t elapsed_us) {
  uint8_t r[HR_CPU_LENGTH];
  INIT_KAVO_REC_HIST_CPU(r, cpu);
  be_put_i32(r, HC_SAMPLE_COUNT, 1);
  be_put_i64(r, HC_ELAPSED, elapsed_us);
  std::vector<uint8_t> m = message_of(HK_CPU, r);
  be_put_i16(m.data(), HM_CPU, cpu);
  return m;
}

}  // namespace

// A collector's interval end: its process records, then its CPU record,
// arrive together. When it is late by more than half a short interval, all
// of them belong to the interval they were sampled in; the next interval's
// on-time records keep their own, with their start and stop marks.
TEST_F(HistoryDb, ALateCollectorsProcessRecordsKeepTheIntervalTheyWereSampledIn) {
  batching_to_writer(10000000);
  struct Burst {
    double after_s;      // seconds after the case's first boundary
    int64_t cpu_elapsed_s;
    int64_t p_busy, q_busy;  // 0: no record
    uint16_t p_marks, q_marks;
  };
  struct Case {
    const char* what;
    const char* base;
    std::vector<Burst> bursts;
    // The interval each process record's busy value is filed under.
    std::map<int64_t, std::string> filed;
  } cases[] = {
      {"late by 6 s of 10",
       "20240501100000",
       {{0.1, 10, 1, 0, 0, 0}, {16, 16, 2, 20, 0, HPF_STARTED}, {20.1, 4, 3, 30, HPF_STOPPED, 0}},
       {{1, "20240501095950"}, {2, "20240501100000"}, {20, "20240501100000"}, {3, "20240501100010"},
        {30, "20240501100010"}}},
      {"a new collector's short first span: its processes stay with its CPU record",
       "20240501110000",
       {{0.1, 10, 1, 0, 0, 0}, {16, 2, 2, 20, 0, HPF_STARTED}},
       {{1, "20240501105950"}, {2, "20240501110010"}, {20, "20240501110010"}}},
  };
  for (const Case& k : cases) {
    HISTORY_DATA_CONTEXT* c = HISTORY_DATA_INIT_CONTEXT(1000);
    const int64_t base = at(k.base);
    for (const Burst& b : k.bursts) {
      const int64_t now = base + static_cast<int64_t>(b.after_s * 1000000);
      auto process = [&](int16_t pin, int64_t busy, uint16_t marks) {
        if (busy == 0) return;
        std::vector<uint8_t> m = process_message(0, pin, b.cpu_elapsed_s * 1000000, created, busy, marks);
        HISTORY_PROCESS_MESSAGE(*c, nullptr, m.data(), static_cast<int32_t>(m.size()), now);
      };
      process(7, b.p_busy, b.p_marks);
      process(8, b.q_busy, b.q_marks);
      std::vector<uint8_t> m = cpu_message(0, b.cpu_elapsed_s * 1000000);
      HISTORY_PROCESS_MESSAGE(*c, nullptr, m.data(), static_cast<int32_t>(m.size()), now + 1000);
      HISTORY_DATA_FLUSH_IDLE(*c, now + 2000000);  // the task's flush after the burst
    }
    HISTORY_DATA_FLUSH(*c);
    // What HST01DB holds of the case, by busy value: its interval and marks.
    std::map<int64_t, std::string> filed;
    std::map<int64_t, uint16_t> marks;
    std::map<std::pair<std::string, int16_t>, int> per_interval;
    char from[15] = {}, to[15] = {};
    HISTORY_INTERVAL_TEXT(base - 60000000, from);
    HISTORY_INTERVAL_TEXT(base + 60000000, to);
    for (const std::vector<uint8_t>& rec : read_kind(kName, HK_PROCESS)) {
      std::string start(reinterpret_cast<const char*>(rec.data() + HX_INTERVAL_START), 14);
      if (start < from || start > to) continue;
      int32_t pos = 0;
      const uint8_t* e = nullptr;
      int16_t n = 0;
      while (HSTXXDB_NEXT_ENTITY(rec.data(), pos, e, &n, static_cast<int32_t>(rec.size())) == -1) {
        uint8_t u[HR_MAX_LENGTH];
        KAVO_REC_HIST_DTM(e, u, HR_MAX_LENGTH, nullptr, -1, n);
        filed[be_get_i64(u, HP_BUSY)] = start;
        marks[be_get_i64(u, HP_BUSY)] = be_get_u16(u, HP_FLAGS) & (HPF_STARTED | HPF_STOPPED);
        ++per_interval[{start, be_get_i16(u, HP_PIN)}];
      }
    }
    EXPECT_EQ(k.filed, filed) << k.what;
    for (const auto& [which, count] : per_interval) EXPECT_EQ(1, count) << k.what << ": " << which.first;
    for (const Burst& b : k.bursts) {
      if (b.p_busy != 0) {
        EXPECT_EQ(b.p_marks, marks[b.p_busy]) << k.what << ": busy " << b.p_busy;
      }
      if (b.q_busy != 0) {
        EXPECT_EQ(b.q_marks, marks[b.q_busy]) << k.what << ": busy " << b.q_busy;
      }
    }
  }
}

namespace {

std::map<int16_t, std::vector<uint8_t>> g_backup_areas;  // what a backup holds of its primary's checkpoints
int16_t to_backup(int16_t area, const void* data, int32_t length) {
  const auto* d = static_cast<const uint8_t*>(data);
  g_backup_areas[area].assign(d, d + length);
  return 0;
}
int32_t from_backup(int16_t area, void* buffer, int32_t max) {
  auto it = g_backup_areas.find(area);
  if (it == g_backup_areas.end()) return -1;
  int32_t n = std::min<int32_t>(max, static_cast<int32_t>(it->second.size()));
  std::memcpy(buffer, it->second.data(), static_cast<size_t>(n));
  return n;
}

}  // namespace

// The pair's primary dies with an interval in its hands (the CPU and process
// records came, the blocks were not handed on yet): the backup that takes
// over files the checkpointed messages again, so the interval is written,
// and what the primary had written already is not written twice.
TEST_F(HistoryDb, ABackupThatTookOverFilesTheIntervalItsPrimaryDiedWith) {
  batching_to_writer(10000000);
  g_backup_areas.clear();
  const int64_t base = at("20240501120000");
  // Each CPU's collector message: its process record, then its CPU record,
  // checkpointed in one area before they are filed.
  static HISTORY_CHECKPOINT_BATCH batch;
  auto burst = [&](HISTORY_DATA_CONTEXT& c, int64_t now, int64_t busy) {
    for (int16_t cpu = 0; cpu < 3; ++cpu) {
      const std::vector<uint8_t> m[] = {
          process_message(cpu, static_cast<int16_t>(7 + cpu), 10000000, created, busy),
          cpu_message(cpu, 10000000)};
      HISTORY_CHECKPOINT_BATCH_INIT(batch);
      for (const std::vector<uint8_t>& one : m)
        ASSERT_TRUE(HISTORY_CHECKPOINT_ADD(batch, one.data(), static_cast<int32_t>(one.size())));
      HISTORY_CHECKPOINT_SEND(c, batch, now);
      for (const std::vector<uint8_t>& one : m)
        HISTORY_PROCESS_MESSAGE(c, nullptr, one.data(), static_cast<int32_t>(one.size()), now);
    }
  };
  HISTORY_SET_CHECKPOINT(to_backup, nullptr);
  HISTORY_DATA_CONTEXT* primary = HISTORY_DATA_INIT_CONTEXT(1000);
  burst(*primary, base + 100000, 1);
  HISTORY_DATA_FLUSH_IDLE(*primary, base + 2100000);  // written
  burst(*primary, base + 10100000, 2);                // the primary dies before its flush
  EXPECT_EQ(12, primary->checkpointed);
  EXPECT_EQ(6, primary->checkpoint_sends) << "one send a collector message";

  HISTORY_DATA_CONTEXT* backup = HISTORY_DATA_INIT_CONTEXT(1000);
  EXPECT_EQ(12, HISTORY_REPLAY_CHECKPOINTS(*backup, nullptr, from_backup, base + 11000000));
  HISTORY_DATA_FLUSH_IDLE(*backup, base + 12000000);
  burst(*backup, base + 20100000, 3);
  HISTORY_DATA_FLUSH(*backup);
  HISTORY_SET_CHECKPOINT(nullptr, nullptr);

  const char* starts[] = {"20240501115950", "20240501120000", "20240501120010"};
  for (const char* s : starts) {
    std::vector<int16_t> cpus;
    for (const std::vector<int16_t>& r : cpus_of(kName, s)) cpus.insert(cpus.end(), r.begin(), r.end());
    std::sort(cpus.begin(), cpus.end());
    EXPECT_EQ((std::vector<int16_t>{0, 1, 2}), cpus) << "the CPUs of " << s << ", each once";
  }
  // One record of each process per interval.
  std::map<std::string, std::vector<int64_t>> busy;
  for (const std::vector<uint8_t>& rec : read_kind(kName, HK_PROCESS)) {
    std::string start(reinterpret_cast<const char*>(rec.data() + HX_INTERVAL_START), 14);
    int32_t pos = 0;
    const uint8_t* e = nullptr;
    int16_t n = 0;
    while (HSTXXDB_NEXT_ENTITY(rec.data(), pos, e, &n, static_cast<int32_t>(rec.size())) == -1) {
      uint8_t u[HR_MAX_LENGTH];
      KAVO_REC_HIST_DTM(e, u, HR_MAX_LENGTH, nullptr, -1, n);
      busy[start].push_back(be_get_i64(u, HP_BUSY));
    }
  }
  EXPECT_EQ((std::map<std::string, std::vector<int64_t>>{
                {starts[0], {1, 1, 1}}, {starts[1], {2, 2, 2}}, {starts[2], {3, 3, 3}}}),
            busy);
  EXPECT_NE(std::string::npos, ksfile("check", kName).find(": ok"));
}

// A collector message with more process records than one area holds goes
// in the areas it fills, each message whole; an area cut short (a send the
// primary died in) gives the backup its whole messages and stops there.
TEST_F(HistoryDb, CheckpointAreasHoldWholeMessagesAndAReplayStopsAtACutOne) {
  batching_to_writer(10000000);
  g_backup_areas.clear();
  HISTORY_SET_CHECKPOINT(to_backup, nullptr);
  const int64_t now = at("20240501120005");
  static HISTORY_CHECKPOINT_BATCH batch;
  HISTORY_CHECKPOINT_BATCH_INIT(batch);
  HISTORY_DATA_CONTEXT* primary = HISTORY_DATA_INIT_CONTEXT(1000);
  int in_first = 0, sent = 0;
  for (int16_t pin = 1; primary->checkpoint_sends < 2 || batch.messages < 10; ++pin) {
    std::vector<uint8_t> m = process_message(0, pin, 10000000, created, pin);
    if (!HISTORY_CHECKPOINT_ROOM(batch)) {
      if (in_first == 0) in_first = batch.messages;
      HISTORY_CHECKPOINT_SEND(*primary, batch, now);
    }
    ASSERT_TRUE(HISTORY_CHECKPOINT_ADD(batch, m.data(), static_cast<int32_t>(m.size())));
    ++sent;
  }
  HISTORY_CHECKPOINT_SEND(*primary, batch, now);
  EXPECT_EQ(sent, primary->checkpointed);
  EXPECT_EQ(3, primary->checkpoint_sends);
  EXPECT_GT(in_first, 40) << "a full area holds as many as fit";
  for (const auto& [area, bytes] : g_backup_areas)
    EXPECT_LE(static_cast<int32_t>(bytes.size()), HISTORY_CHECKPOINT_AREA_MAX);

  HISTORY_DATA_CONTEXT* whole = HISTORY_DATA_INIT_CONTEXT(1000);
  EXPECT_EQ(sent, HISTORY_REPLAY_CHECKPOINTS(*whole, nullptr, from_backup, now + 1000000));
  std::vector<uint8_t>& second = g_backup_areas[HISTORY_CHECKPOINT_FIRST_AREA + 1];
  second.resize(second.size() - 10);  // its last message cut
  HISTORY_DATA_CONTEXT* cut = HISTORY_DATA_INIT_CONTEXT(1000);
  EXPECT_EQ(sent - 1, HISTORY_REPLAY_CHECKPOINTS(*cut, nullptr, from_backup, now + 1000000));
  HISTORY_SET_CHECKPOINT(nullptr, nullptr);
}
