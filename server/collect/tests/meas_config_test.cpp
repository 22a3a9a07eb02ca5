// The collectors' measurement configurations and descriptors, built by the
// utilities' builder, as the Measure subsystem reads them back: every kind
// parses to its own table index, a wildcard takes every entity, a described
// CPU (and PIN) only its own; and the master measurement answers the reads
// the collectors make of it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "collect/col_measure.h"
#include "platform/base/bigendian.h"
#include "platform/base/clock.h"
#include "platform/measure/meas.h"
#include "platform/measure/meas_internal.h"
#include "platform/proc/procinfo.h"
#include "testing/node_fixture.h"
#include "util/ut_measure.h"

namespace {

// Two entities of every kind with a layout: CPU 0 and 1 (PIN 20 and 21).
const char* kRates =
    "CPU CPU=0 rate=1000\n"
    "CPU CPU=1 rate=2000\n"
    "OSSCPU CPU=0 rate=10\n"
    "OSSCPU CPU=1 rate=20\n"
    "SQLPROC CPU=0 PIN=20 PROCESS_NAME=$SQLA rate=5\n"
    "SQLPROC CPU=1 PIN=21 PROCESS_NAME=$SQLB rate=5\n"
    "TMF CPU=0 rate=3\n"
    "TMF CPU=1 rate=4\n"
    "PROCESS CPU=0 PIN=20 PROCESS_NAME=$SQLA rate=7\n"
    "PROCESS CPU=1 PIN=21 PROCESS_NAME=$SQLB rate=7\n"
    "OSSNS CPU=0 PIN=20 NAME=$ZPNS rate=9\n"
    "OSSNS CPU=1 PIN=21 NAME=$ZPNS rate=9\n";

std::vector<uint8_t> configuration(const std::vector<std::pair<int16_t, UT_MEAS_DESCRIBE>>& kinds) {
  UT_MEAS_CBLIST list;
  UT_VMEAS_CB_INIT(list);
  for (const auto& [type, d] : kinds) EXPECT_EQ(UT_VMEAS_CB_DESCRIBE(list, type, d), -1) << "type " << type;
  std::vector<uint8_t> b(UT_MEAS_BLOCK_MAX);
  int32_t n = UT_VMEAS_CB_CONSTRUCT(list, -1, b.data(), static_cast<int32_t>(b.size()));
  EXPECT_GT(n, 0);
  b.resize(static_cast<size_t>(n > 0 ? n : 0));
  return b;
}

// The records of the node's entities of one kind, and which the specs take.
std::vector<int16_t> selected_cpus(const std::vector<MEAS_SPEC>& specs, int16_t type) {
  const MEAS_LAYOUT* l = MEAS_LAYOUT_OF(type);
  std::vector<std::vector<uint8_t>> recs;
  MEAS_COLLECT(l, MEAS_SAMPLE_TIME{PLAT_NOW_US(), PLAT_REAL_US()}, PLAT_NOW_US(), recs);
  std::vector<int16_t> cpus;
  for (const auto& r : recs)
    if (MEAS_SELECTED(specs, l, r.data())) cpus.push_back(be_get_i16(r.data(), 44));
  return cpus;
}

struct KIND {
  int16_t type;
  bool has_pin;  // a process kind: described by CPU and PIN
};
constexpr KIND kKinds[] = {{1, false}, {21, false}, {15, true}, {14, false}, {2, true}, {22, true}};

TEST(CollectorMeasConfig, EveryKindReadsBackToItsTableAndEntities) {
  TestNode node("");
  node.write_file("measure/rates", kRates);
  MEAS_SIM_RELOAD();
  for (const KIND& k : kKinds) {
    SCOPED_TRACE("entity type " + std::to_string(k.type));
    const MEAS_LAYOUT* l = MEAS_LAYOUT_OF(k.type);
    ASSERT_NE(l, nullptr);

    // The kind alone, wildcard: one spec of the layout's table, every entity.
    std::vector<MEAS_SPEC> specs;
    std::vector<uint8_t> b = configuration({{k.type, UT_MEAS_DESCRIBE{}}});
    ASSERT_EQ(MEAS_PARSE_CONFIG(b.data(), static_cast<int32_t>(b.size()), specs), 0);
    ASSERT_EQ(specs.size(), 1u);
    EXPECT_EQ(specs[0].table_index, l->table_index);
    EXPECT_FALSE(specs[0].exclude);
    EXPECT_EQ(selected_cpus(specs, k.type), (std::vector<int16_t>{0, 1}));

    // A descriptor of CPU 1 (with its PIN for a process kind), as the
    // collectors read: a bare selection of one record.
    int16_t cpu = 1, pin = 21;
    UT_MEAS_DESCRIBE d;
    d.cpu = &cpu;
    if (k.has_pin) d.pin = &pin;
    uint8_t desc[UT_MEAS_ONE_ENTITY_MAX];
    int32_t dl = UT_VMEAS_CB_DESCRIBE_Q2(k.type, desc, sizeof desc, d);
    ASSERT_GT(dl, 0);
    EXPECT_EQ(be_get_i16(desc, 2), dl);
    std::vector<MEAS_SPEC> one;
    ASSERT_EQ(MEAS_PARSE_SELECTION(desc, dl, one), 0);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(selected_cpus(one, k.type), (std::vector<int16_t>{1}));
    // The wrong PIN takes nothing.
    if (k.has_pin) {
      int16_t other = 20;
      d.pin = &other;
      dl = UT_VMEAS_CB_DESCRIBE_Q2(k.type, desc, sizeof desc, d);
      one.clear();
      ASSERT_EQ(MEAS_PARSE_SELECTION(desc, dl, one), 0);
      EXPECT_TRUE(selected_cpus(one, k.type).empty());
    }
  }

  // The master measurement's whole configuration: one spec of each kind
  // (the type-10 record has no counters here but is accepted).
  std::vector<std::pair<int16_t, UT_MEAS_DESCRIBE>> all;
  for (int16_t t : {1, 21, 15, 14, 2, 22, 10}) all.push_back({t, UT_MEAS_DESCRIBE{}});
  std::vector<uint8_t> b = configuration(all);
  std::vector<MEAS_SPEC> specs;
  ASSERT_EQ(MEAS_PARSE_CONFIG(b.data(), static_cast<int32_t>(b.size()), specs), 0);
  ASSERT_EQ(specs.size(), 7u);
  for (const KIND& k : kKinds) {
    SCOPED_TRACE("entity type " + std::to_string(k.type));
    EXPECT_EQ(selected_cpus(specs, k.type), (std::vector<int16_t>{0, 1}));
    // The slot of the kind's table points at its record.
    int16_t at = be_get_i16(b.data(), 4 + 2 * MEAS_LAYOUT_OF(k.type)->table_index);
    ASSERT_GT(at, 0);
    EXPECT_EQ(be_get_u16(b.data(), at) & 0x7FFF, MEAS_LAYOUT_OF(k.type)->table_index);
  }

  // The version record's measurement: this process by CPU and PIN.
  int16_t mycpu = PI_CPU_OF_PID(getpid()), mypin = PI_PIN_OF_PID(getpid());
  UT_MEAS_DESCRIBE me;
  me.cpu = &mycpu;
  me.pin = &mypin;
  b = configuration({{2, me}});
  specs.clear();
  ASSERT_EQ(MEAS_PARSE_CONFIG(b.data(), static_cast<int32_t>(b.size()), specs), 0);
  ASSERT_EQ(specs.size(), 1u);
  EXPECT_EQ(be_get_i16(specs[0].rec.data(), 4), mycpu);
  EXPECT_EQ(be_get_i16(specs[0].rec.data(), 6), mypin);
}

// The reads of the CPU collector against the running master measurement.
int16_t read_active(int16_t id, int16_t type, int16_t cpu, std::vector<char>& out) {
  char ctl[MEAS_CTL_AREA_LEN];
  std::memset(ctl, 0xFF, sizeof ctl);
  uint8_t desc[UT_MEAS_ONE_ENTITY_MAX];
  UT_MEAS_DESCRIBE d;
  d.cpu = &cpu;
  if (UT_VMEAS_CB_DESCRIBE_Q2(type, desc, sizeof desc, d) <= 0) return -1;
  out.assign(4000, 0);
  int32_t got = 0;
  int16_t e = MEASREADACTIVE(ctl, id, reinterpret_cast<const char*>(desc), out.data(), 4000, &got);
  out.resize(static_cast<size_t>(got));
  return e;
}

TEST(CollectorMeasConfig, MasterMeasurementAnswersTheCollectorsReads) {
  struct STOPPER {
    ~STOPPER() { UT_STOP_REGISTERED_MEASUREMENTS(); }
  };
  std::vector<char> rec;
  {
    // A simulated node answers for the entities its rate file has: CPU 1
    // has no TMF line, so it has no TMF entity (3203), which the collector
    // takes as "no TMF here".
    TestNode node("");
    node.write_file("measure/rates", "CPU CPU=0 rate=1000\nCPU CPU=1 rate=2000\nTMF CPU=0 rate=3\n");
    MEAS_SIM_RELOAD();
    STOPPER stop;
    int16_t id = -1;
    ASSERT_EQ(MEASUREMENT_START_MST(id), 0);
    ASSERT_GT(id, 0);
    ASSERT_EQ(read_active(id, 1, 1, rec), 0);
    ASSERT_EQ(rec.size(), static_cast<size_t>(MEAS_LAYOUT_OF(1)->length));
    EXPECT_EQ(be_get_i16(rec.data(), 44), 1);
    EXPECT_EQ(read_active(id, 14, 0, rec), 0);
    EXPECT_EQ(read_active(id, 14, 1, rec), MEAS_E_BADPARAM);
    EXPECT_EQ(read_active(id, 1, 2, rec), MEAS_E_BADPARAM);
  }
  {
    // A test node simulates its CPUs: without CPU lines it has no CPU at all.
    TestNode node("");
    MEAS_SIM_RELOAD();
    STOPPER stop;
    int16_t id = -1;
    ASSERT_EQ(MEASUREMENT_START_MST(id), 0);
    EXPECT_EQ(read_active(id, 1, 0, rec), MEAS_E_BADPARAM);
  }
  {
    // The host's own CPUs: every logical CPU reads, with its own number.
    TestNode node("BACKEND cpu real\nBACKEND process real");
    MEAS_SIM_RELOAD();
    STOPPER stop;
    int16_t id = -1;
    ASSERT_EQ(MEASUREMENT_START_MST(id), 0);
    for (int16_t k = 0; k < PI_CPU_COUNT(); ++k) {
      ASSERT_EQ(read_active(id, 1, k, rec), 0) << "CPU " << k;
      EXPECT_EQ(be_get_i16(rec.data(), 44), k);
    }
  }
}

}  // namespace
