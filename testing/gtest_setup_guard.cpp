// Every test program of the project links this listener. A test suite
// whose SetUpTestSuite fails has its tests reported as skipped by
// GoogleTest, and ctest reads "[  SKIPPED ]" as a skip, not a failure:
// the failure would pass unseen. So when a suite's set-up has failed, the
// program ends with a failure at its first test, before anything is
// reported as skipped.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

class TEST_SETUP_GUARD : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo& info) override {
    const ::testing::TestSuite* suite = ::testing::UnitTest::GetInstance()->current_test_suite();
    if (suite == nullptr || !suite->ad_hoc_test_result().Failed()) return;
    std::printf("[  FAILED  ] %s.%s: the test suite's set-up failed\n", info.test_suite_name(), info.name());
    std::fflush(stdout);
    std::_Exit(1);
  }
};

const bool g_installed = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new TEST_SETUP_GUARD);
  return true;
}();

}  // namespace
