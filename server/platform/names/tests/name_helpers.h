// String wrappers around the name procedures for the tests: each gives the
// result text, or "E<n>" for an error n.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/names/names.h"
#include "testing/node_fixture.h"

// Lets the tests compare one string or number per call instead of handling buffers, lengths and
// error codes. The wrappers pass the text with its explicit length, so zero bytes and empty texts
// reach the procedures unchanged. The fixture supplies the node and process defaults on which the
// expected results depend.
inline std::string err_text(int e) { return "E" + std::to_string(e); }

// An empty defaults text is passed as nullptr, which selects the process defaults.
inline std::string resolve(const std::string& s, int16_t options = 0, const std::string& defaults = "") {
  char out[128];
  int16_t len = 0;
  int16_t e = FILENAME_RESOLVE_(s.data(), static_cast<int16_t>(s.size()), out, sizeof out, &len, options,
                                defaults.empty() ? nullptr : defaults.data(), static_cast<int16_t>(defaults.size()));
  return e ? err_text(e) : std::string(out, len);
}

// The length starts at -1, so a success that forgets to set it makes the string constructor throw
// instead of looking like an empty piece. maxlen may be below the real buffer to provoke 563, but
// not above 128.
inline std::string decompose(const std::string& s, int16_t level, int16_t options = 0, int16_t subpart = 0,
                             int16_t maxlen = 64) {
  char out[128];
  int16_t len = -1;
  int16_t e = FILENAME_DECOMPOSE_(s.data(), static_cast<int16_t>(s.size()), out, maxlen, &len, level, options, subpart);
  return e ? err_text(e) : std::string(out, len);
}

// The name is edited in place, so it is copied first and must fit in the 128 bytes.
inline std::string edit(const std::string& s, const std::string& piece, int16_t level, int16_t options = 0,
                        int16_t subpart = 0, int16_t maxlen = 64) {
  char buf[128];
  std::memcpy(buf, s.data(), s.size());
  int16_t len = static_cast<int16_t>(s.size());
  int16_t e = FILENAME_EDIT_(buf, maxlen, &len, piece.data(), static_cast<int16_t>(piece.size()), level, options,
                             subpart);
  if (e) {
    // On an error the name is unchanged.
    EXPECT_EQ(static_cast<int16_t>(s.size()), len);
    EXPECT_EQ(s, std::string(buf, s.size()));
    return err_text(e);
  }
  return std::string(buf, len);
}

inline int16_t match(const std::string& name, const std::string& pattern) {
  return FILENAME_MATCH_(name.data(), static_cast<int16_t>(name.size()), pattern.data(),
                         static_cast<int16_t>(pattern.size()));
}

inline int16_t compare(const std::string& a, const std::string& b) {
  return FILENAME_COMPARE_(a.data(), static_cast<int16_t>(a.size()), b.data(), static_cast<int16_t>(b.size()));
}

// A node \TEST1 (number 7, serial 4711, volumes $SYSTEM and $DATA) with the
// remote node 3 \FAR, and process defaults $DATA.MYSUB.
class NamesTest : public ::testing::Test {
 protected:
  NamesTest() : node_("REMOTE-NODE 3 \\FAR\n") {}
  // Defaults belong to the process, not to the fixture object. They are set before each test and
  // dropped after it, so a test that changes them does not affect the next.
  void SetUp() override { ASSERT_EQ(0, PLAT_DEFAULTS_SET("$DATA.MYSUB")); }
  void TearDown() override { PLAT_DEFAULTS_RESET(); }
  TestNode node_;
};
