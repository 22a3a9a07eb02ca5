// The ENV settings of a test target reach its test cases whole: every one
// of them, a value with blanks and '=' as written, and the gui label's own
// setting beside them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "<unset>";
}

TEST(TestEnvironment, EverySettingOfTheTargetIsSet) {
  EXPECT_EQ(Env("KAVO_ENV_FIRST"), "one");
  EXPECT_EQ(Env("KAVO_ENV_SECOND"), "two");
  EXPECT_EQ(Env("KAVO_ENV_THIRD"), "a b=c");
  EXPECT_EQ(Env("QT_QPA_PLATFORM"), "offscreen");
}

}  // namespace
