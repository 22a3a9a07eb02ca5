// The definition record, the length field and the PARAMs of JQTCP.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "jqtcp/jqtcp.h"
#include "platform/base/bigendian.h"
#include "platform/proc/proc.h"
#include "testing/node_fixture.h"

namespace {

// INT16_MIN marks a length that record() takes from the text. Any other value, such as 21 or -2,
// goes into the record as it stands, so a case can claim a length its text does not have.
constexpr int16_t kOwn = INT16_MIN;  // the text's own length

struct DEF {
  int16_t type = 100, version = 1;
  std::string name, host = "127.0.0.1", service = "7001";
  int16_t name_len = kOwn, host_len = kOwn, service_len = kOwn;
  char mode = 'C';
  int16_t offset = 0, width = 4, base = 10;
  int32_t count = JQ_DEFINITION_LEN;
};

// Lays the record out big-endian, each text as a length word and 20 bytes: name at 4 and 6, host
// at 26 and 28, service at 48 and 50. The buffer stays 200 zeroed bytes whatever d.count says; the
// tests pass the count to the parser themselves.
std::vector<char> record(const DEF& d) {
  std::vector<char> r(200, 0);
  be_put_i16(r.data(), 0, d.type);
  be_put_i16(r.data(), 2, d.version);
  auto text = [&](size_t at, const std::string& s, int16_t len) {
    be_put_i16(r.data(), at, len != kOwn ? len : static_cast<int16_t>(s.size()));
    // At most 20 bytes are copied, since the name's room, 6 to 25, ends where the host's length
    // word begins.
    std::memcpy(r.data() + at + 2, s.data(), std::min<size_t>(s.size(), 20));
  };
  text(4, d.name, d.name_len);
  text(26, d.host, d.host_len);
  text(48, d.service, d.service_len);
  r[70] = d.mode;
  be_put_i16(r.data(), 72, d.offset);
  be_put_i16(r.data(), 74, d.width);
  be_put_i16(r.data(), 76, d.base);
  return r;
}

// A block of the test's own, so the definition tests do not depend on what the PARAM tests leave
// in PARAM_BLOCK_REC.
PARAM_BLOCK defaults() {
  PARAM_BLOCK p;
  PARAM_BLOCK_DEFAULTS(p);
  return p;
}

TEST(JqtcpDefinition, ErrorsOfTheDefinitionRecord) {
  struct CASE {
    const char* what;
    DEF d;
    int16_t error;
  };
  std::vector<CASE> cases;
  // Every case starts from a fresh good DEF and changes one field, so the error it gets can only
  // come from that field.
  auto add = [&](const char* what, int16_t error, auto change) {
    DEF d;
    change(d);
    cases.push_back({what, d, error});
  };
  add("good", 0, [](DEF&) {});
  add("129 bytes", 179, [](DEF& d) { d.count = 129; });
  add("3 bytes", 179, [](DEF& d) { d.count = 3; });
  // A wrong type or version answers 2; the other refusals in this table answer 179.
  add("record type 101", 2, [](DEF& d) { d.type = 101; });
  add("version 2", 2, [](DEF& d) { d.version = 2; });
  add("host not an address", 179, [](DEF& d) { d.host = "nohost"; });
  add("host * is any", 0, [](DEF& d) { d.host = "*"; });
  add("empty host is any", 0, [](DEF& d) { d.host = ""; });
  add("unknown service", 179, [](DEF& d) { d.service = "no-such-service"; });
  add("service by name", 0, [](DEF& d) { d.service = "echo"; });
  add("port above 65535", 179, [](DEF& d) { d.service = "70000"; });
  // The name is still empty here: the length word alone, one more than the 20-byte field, is what
  // gets refused.
  add("name length 21", 179, [](DEF& d) { d.name_len = 21; });
  add("host length 300", 179, [](DEF& d) { d.host_len = 300; });
  add("negative service length", 179, [](DEF& d) { d.service_len = -2; });
  add("negative offset", 179, [](DEF& d) { d.offset = -1; });
  add("width 0", 179, [](DEF& d) { d.width = 0; });
  add("base 1", 179, [](DEF& d) { d.base = 1; });
  add("mode X", 179, [](DEF& d) { d.mode = 'X'; });
  add("mode A", 0, [](DEF& d) { d.mode = 'A'; });
  PARAM_BLOCK p = defaults();
  for (const CASE& c : cases) {
    std::vector<char> r = record(c.d);
    SESSION_DEFINITION out;
    EXPECT_EQ(S_DEFINE_PARSE(r.data(), c.d.count, p, out), c.error) << c.what;
  }
}

TEST(JqtcpDefinition, FieldsDefaultNameAndServiceNames) {
  PARAM_BLOCK p = defaults();
  DEF d;
  d.service = "8123abc";  // leading digits
  d.host = "127.0.0.2";
  d.offset = 3;
  d.width = 5;
  d.base = 16;
  std::vector<char> r = record(d);
  SESSION_DEFINITION out;
  ASSERT_EQ(S_DEFINE_PARSE(r.data(), 130, p, out), 0);
  EXPECT_EQ(out.port, 8123);
  EXPECT_EQ(out.address, 0x7F000002u);
  EXPECT_STREQ(out.name, "$ZTC0") << "an empty name takes the default";
  // The default is also put into the kept record: its name length was sent as 0 and reads back as
  // 5, the length of "$ZTC0".
  EXPECT_EQ(be_get_i16(out.record, 4), 5);
  EXPECT_EQ(out.offset, 3);
  EXPECT_EQ(out.width, 5);
  EXPECT_EQ(out.base, 16);

  // The same out is parsed into again, so port 8123 and the default name must both be replaced.
  d.service = "echo";
  d.name = "$ZTC1";
  r = record(d);
  ASSERT_EQ(S_DEFINE_PARSE(r.data(), 130, p, out), 0);
  EXPECT_EQ(out.port, 7) << "echo/tcp from the service table";
  EXPECT_STREQ(out.name, "$ZTC1");
}

TEST(JqtcpFraming, LengthFieldCases) {
  // A result of 0 is a good length, 1 asks for more bytes and 179 is a bad field. The length
  // counts the whole message: in "HHH00Aabcd" the 3 bytes before the field, its 3 digits and 4 of
  // text make 10, which is 00A in base 16.
  struct CASE {
    std::string bytes;
    int16_t offset, width, base;
    int16_t result;
    int32_t length;
  };
  const CASE cases[] = {
      {"0010abcdef", 0, 4, 10, 0, 10},
      {"001", 0, 4, 10, 1, 0},             // the field is not complete
      {"0003abc", 0, 4, 10, 179, 0},       // smaller than the field itself
      {"00x9abcdef", 0, 4, 10, 179, 0},    // not a number
      {"32768", 0, 5, 10, 179, 0},         // too long a message
      {"32767", 0, 5, 10, 0, 32767},
      {"HHH00Aabcd", 3, 3, 16, 0, 10},     // offset 3, width 3, base 16
      {"HHH00aabcd", 3, 3, 16, 0, 10},     // lower-case digits read as well
      {"HHH005", 3, 3, 16, 179, 0},        // 5 < offset + width
      {"0000000000012", 0, 13, 10, 179, 0},// of a wider field only 9 are read: 0 < 13
      {"0010abcdef", 0, 4, 17, 179, 0},    // a base above 16 never reads
      {"1010xxxxxx", 0, 4, 2, 0, 10},      // base 2
  };
  for (const CASE& c : cases) {
    int32_t len = 0;
    int16_t r = S_LENGTH_FIELD(c.bytes.data(), static_cast<int32_t>(c.bytes.size()), c.offset, c.width, c.base, &len);
    EXPECT_EQ(r, c.result) << c.bytes;
    // Only a good field has its length compared; the 0 in the other rows is not checked.
    if (c.result == 0) {
      EXPECT_EQ(len, c.length) << c.bytes;
    }
  }
}

TEST(JqtcpFraming, WrittenFieldsReadBack) {
  for (int16_t base : {2, 8, 10, 16})
    for (int32_t len : {11, 99, 511, 4095}) {
      std::string m(static_cast<size_t>(len), 'x');
      bool fits = JQ_PUT_LENGTH_FIELD(m.data(), 2, 9, base, len);
      // Nine binary digits reach 511, while 4095 needs twelve. In base 8 it needs only four, so
      // the other bases fit every length here.
      EXPECT_EQ(fits, base != 2 || len <= 511) << base << " " << len;
      if (!fits) continue;
      int32_t got = 0;
      EXPECT_EQ(S_LENGTH_FIELD(m.data(), len, 2, 9, base, &got), 0) << base << " " << len;
      EXPECT_EQ(got, len);
    }
  char small[4];
  EXPECT_FALSE(JQ_PUT_LENGTH_FIELD(small, 0, 2, 10, 100)) << "100 needs three digits";
}

TEST(JqtcpStates, StateTexts) {
  char t[19];
  UT_STATE_ASCII(ST_WAIT_LOCK, t, 19);
  EXPECT_EQ(std::string(t, 18), "WAIT_LOCK         ");
  EXPECT_EQ(t[18], 0);
  // An unknown state gives blanks over the full width, not an error.
  UT_STATE_ASCII(99, t, 19);
  EXPECT_EQ(std::string(t, 18), std::string(18, ' '));
  char s[5] = "xxxx";
  // A size of 3 cuts the text to "REC" and writes no terminating zero, so the fourth byte keeps
  // its x.
  UT_STATE_ASCII(ST_RECV, s, 3);
  EXPECT_EQ(std::string(s, 4), "RECx");
}

// PARAMs as the launcher sends them.
struct JqtcpParams : ::testing::Test {
  TestNode node;
  // Goes back to the defaults before each message, so nothing set by an earlier apply carries
  // over. The pointers in n and v refer to the strings of params, which outlive the call.
  void apply(const std::vector<std::pair<std::string, std::string>>& params) {
    PARAM_BLOCK_DEFAULTS(PARAM_BLOCK_REC);
    std::vector<const char*> n, v;
    for (const auto& [a, b] : params) {
      n.push_back(a.c_str());
      v.push_back(b.c_str());
    }
    char msg[1028];
    int len = PLAT_BUILD_PARAM_MSG(msg, static_cast<int>(n.size()), n.data(), v.data());
    // A failure here returns from apply only; the calling test goes on with the defaults.
    ASSERT_GT(len, 0);
    INITIALIZE_PARAM(msg, static_cast<int16_t>(len));
  }
  // A log that does not exist reads as an empty string, the same as one without events.
  std::string events() {
    std::ifstream f(node.root() + "/ems/collector.log");
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  std::string name() {
    return std::string(PARAM_BLOCK_REC.tcpip_name, static_cast<size_t>(PARAM_BLOCK_REC.tcpip_name_len));
  }
};

TEST_F(JqtcpParams, DefaultsAndComparisonRules) {
  apply({});
  // A reference, not a copy: each apply below shows through b.
  const PARAM_BLOCK& b = PARAM_BLOCK_REC;
  EXPECT_EQ(b.receive_depth, 4047);
  EXPECT_EQ(name(), "$ZTC0");
  EXPECT_EQ(b.backup_requested, 0);
  EXPECT_EQ(b.armtrap, -1);
  EXPECT_EQ(b.setstop, 0);

  apply({{"ARMTRAP", "off"}, {"SETSTOP-ZERO", "on"}});
  EXPECT_EQ(b.armtrap, -1) << "off in lower case leaves it on";
  EXPECT_EQ(b.setstop, 0) << "on in lower case does not";
  apply({{"ARMTRAP", "OFF"}, {"SETSTOP-ZERO", "ONX"}});
  EXPECT_EQ(b.armtrap, 0);
  EXPECT_EQ(b.setstop, -1) << "two characters are compared";
  // With OFFX the trap stays on, so ARMTRAP is not matched on its first three characters as
  // SETSTOP-ZERO is on its first two.
  apply({{"ARMTRAP", "OFFX"}});
  EXPECT_EQ(b.armtrap, -1);

  apply({{"BACKUPCPU", "x1"}});
  EXPECT_EQ(b.backup_requested, 0) << "not a number: no backup";
  apply({{"BACKUPCPU", "1"}, {"RECEIVE-DEPTH", "20"}, {"TCPIP-PROCESS-NAMEXYZ", "$ZTC9"}});
  EXPECT_EQ(b.backup_requested, -1);
  EXPECT_EQ(b.backup_cpu, 1);
  EXPECT_EQ(b.receive_depth, 20);
  EXPECT_EQ(name(), "$ZTC9") << "any name that begins with TCPIP-PROCESS-NAME";
  apply({{"RECEIVE-DEPTH", "abc"}, {"OTHER", "1"}});
  EXPECT_EQ(b.receive_depth, 4047);
  // The log is read once, so this covers every apply of the test.
  EXPECT_EQ(events(), "") << "a value that is not a number, or an unknown PARAM, is ignored quietly";
}

TEST_F(JqtcpParams, ValuesThatDoNotFitAreRefusedWithAnEvent) {
  // 40000 is more than a signed 16-bit word holds, and 0 is refused as well; both leave the
  // default.
  apply({{"RECEIVE-DEPTH", "40000"}});
  EXPECT_EQ(PARAM_BLOCK_REC.receive_depth, 4047);
  apply({{"RECEIVE-DEPTH", "0"}});
  EXPECT_EQ(PARAM_BLOCK_REC.receive_depth, 4047);
  apply({{"TCPIP-PROCESS-NAME", std::string(21, 'Z')}});
  EXPECT_EQ(name(), "$ZTC0");
  apply({{"TCPIP-PROCESS-NAME", "$" + std::string(19, 'Z')}});
  EXPECT_EQ(name(), "$" + std::string(19, 'Z')) << "20 characters fit";
  std::string log = events();
  // The log gathers the events of all four applies. Finding the text proves at least one refusal
  // of that PARAM, not which value caused it.
  EXPECT_NE(log.find("PARAM RECEIVE-DEPTH REFUSED"), std::string::npos) << log;
  EXPECT_NE(log.find("PARAM TCPIP-PROCESS-NAME REFUSED"), std::string::npos) << log;
}

TEST(JqtcpHelp, ThirtyEightLinesOfSeventyFive) {
  // Stops the test when the count is wrong, before any line is asked for by its index, which
  // starts at 0.
  ASSERT_EQ(JQ_HELP_LINES(), 38);
  for (int i = 0; i < JQ_HELP_LINES(); ++i) EXPECT_EQ(std::strlen(JQ_HELP_LINE(i)), 75u) << i;
}

}  // namespace
