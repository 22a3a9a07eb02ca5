// The configuration request 300 of the general server, the Measure
// version in it included.
#include "core/tests/general_fixture.h"

using namespace generaltest;

namespace {

int32_t fake_count(int16_t kind, int16_t subtype) { return kind * 10 + subtype; }

TEST_F(General, Request300ShowsTheConfiguration) {
  for (const char* l : {"interval 15", "tcpip-write-bytes-sec 123456", "client-rep on", "tcpip-info $ZTC0 2000",
                        "hst01db $DATA.KAVO.HST01DB"}) {
    ASSERT_TRUE(CONFIG_LINE_PROCESS(l, static_cast<int16_t>(std::strlen(l)))) << l;
  }
  CONFIG_NORMALIZE_INTERVAL();
  CNF_SET_ITEM_COUNTER(fake_count);
  std::vector<BLOCK> b = run(request(300));
  CNF_SET_ITEM_COUNTER(nullptr);
  ASSERT_EQ(b.size(), 1u);
  const std::string& r = b[0].bytes;
  ASSERT_EQ(r.size(), 6344u);
  EXPECT_EQ(r.substr(107, 6), "000240");
  EXPECT_EQ(r[466], 'T');
  EXPECT_EQ(r.substr(6021, 19), "0000000000000123456");
  char interval[16];
  std::snprintf(interval, sizeof interval, "%07d.%02d", SC_GET32(SC_INTERVAL_CS) / 100, SC_GET32(SC_INTERVAL_CS) % 100);
  EXPECT_EQ(r.substr(6003, 10), interval);
  std::string process = SC_GET_TEXT(SC_TCPIP_ENTRY(0) + TI_PROCESS);
  EXPECT_EQ(r.substr(615, process.size()), process);
  EXPECT_EQ(r.substr(662, 4), "2000");
  EXPECT_EQ(r.substr(615 + 158, 47), std::string(47, ' '));  // slot 1 blank
  EXPECT_EQ(r.substr(5842, 10), "0000000011");
  EXPECT_EQ(r.substr(5862, 10), "0000000030");
  EXPECT_EQ(r.substr(241, 4).find_first_not_of("0123456789"), std::string::npos);
  EXPECT_EQ(r.substr(5918, 8), std::string(8, ' '));
}

// The Measure version once the main process knows it: it goes into the
// configuration (which children get) and request 300 shows it from there.
TEST_F(General, Request300ShowsTheMeasureVersionTheMainProcessLearned) {
  MEASURE_VERSION_INFO& v = MEASURE_VERSION_INFO_RECORD();
  v.valid = -1;
  v.letter = 'G';
  v.number = 7;
  static_cast<void (*)()>(MEASURE_VERSION_INFO_INIT)();  // the main process's minute call
  EXPECT_EQ(SC_GET16(SC_MEAS_VERSION_STATE), -1);
  EXPECT_EQ(SERVER_CONFIG[SC_MEAS_VERSION + 2], 'G');
  // A general server that never measured: the configuration's copy.
  v = MEASURE_VERSION_INFO{};
  std::vector<BLOCK> b = run(request(300));
  ASSERT_EQ(b.size(), 1u);
  ASSERT_EQ(b[0].bytes.size(), 6344u);
  EXPECT_EQ(b[0].bytes.substr(5918, 3), "G07");
  EXPECT_EQ(b[0].bytes.substr(5921, 5), std::string(5, ' ')) << "no release is known";
  // Its own record, when it has one.
  v.valid = -1;
  v.letter = 'H';
  v.number = 12;
  b = run(request(300));
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].bytes.substr(5918, 3), "H12");
}

// A child started once the main process knows the version takes it from the
// configuration it was given, without a measurement of its own (which would
// hold its start up for seconds).
TEST_F(General, AChildTakesTheMeasureVersionFromItsConfiguration) {
  CORE_COLLECT_SERVICES_INIT();
  int16_t index = -1;
  ASSERT_EQ(UT_VMEAS_CTMC_CHECK(1, index), -1);
  ASSERT_GE(index, 0);
  uint8_t* rec = SERVER_CONFIG + SC_MEAS_VERSION;
  std::memset(rec, 0, MEASURE_VERSION_INFO_LEN);
  be_put_i16(rec, 0, -1);
  rec[2] = 'G';
  rec[3] = 7;
  be_put_i16(rec, 4, 200);
  be_put_i16(rec, static_cast<size_t>(8 + 2 * index), 1234);
  SC_PUT16(SC_MEAS_VERSION_STATE, -1);
  MEASURE_VERSION_INFO& v = MEASURE_VERSION_INFO_RECORD();
  v = MEASURE_VERSION_INFO{};
  int16_t length = 0;
  EXPECT_EQ(MEASURE_VERSION_INFO_GET_LENGTH(1, length), -1);
  EXPECT_EQ(length, 1234);
  EXPECT_EQ(v.valid, -1);
  EXPECT_EQ(v.letter, 'G');
  EXPECT_EQ(v.number, 7);
  v = MEASURE_VERSION_INFO{};
  SC_PUT16(SC_MEAS_VERSION_STATE, 0);
}

}  // namespace
