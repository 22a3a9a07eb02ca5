// The transport form of the logon's user name and password: its layout, round
// trip and refusals.
#include <gtest/gtest.h>

#include "client/net/kavo_transport.h"

namespace {

TEST(LogonTransport, LayoutOfTheForm) {
  const unsigned char* t = KAVO_TRANSPORT_TABLE();
  std::string f = LB_Encrypt("OPERA", 5);
  ASSERT_EQ(f.size(), 80u);
  EXPECT_EQ(f[0], char(t['0']));
  EXPECT_EQ(f[1], char(t['5']));
  const char* u = "OPERA";
  for (int i = 0; i < 5; ++i) EXPECT_EQ(f[size_t(2 + 2 * i)], char(t[(unsigned char)u[i]])) << i;
  for (char c : f) EXPECT_TRUE(c >= 32 && c <= 126);
  EXPECT_EQ(f.find("OPERA"), std::string::npos);
  EXPECT_TRUE(LB_Encrypt(std::string(40, 'x').c_str(), 40).empty());
}

TEST(LogonTransport, RoundTripAndRefusals) {
  for (std::string s : {std::string("s3cret pass!"), std::string("a"), std::string(39, '~'), std::string()}) {
    std::string f = LB_Encrypt(s.c_str(), int(s.size()));
    std::string back;
    ASSERT_TRUE(LB_Decrypt(f.c_str(), int(f.size()), &back)) << s;
    EXPECT_EQ(back, s);
  }
  std::string back;
  std::string f = LB_Encrypt("ABCDE", 5);
  EXPECT_FALSE(LB_Decrypt(f.c_str(), 10, &back));  // the fifth character would sit at 10
  EXPECT_TRUE(LB_Decrypt(f.c_str(), 11, &back));
  EXPECT_FALSE(LB_Decrypt("xx", 2, &back));
}

}  // namespace
