// Task stacks and contexts: a task runs on its own stack and comes back to
// the caller; a write into a stack's guard page ends the process with the
// overflow text.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/task/task.h"

namespace {

PLAT_TASK_CONTEXT g_main, g_task;
char* g_block = nullptr;
size_t g_total = 0;
const char* g_seen_sp = nullptr;
int g_steps = 0;

void task_body() {
  char here = 0;
  g_seen_sp = &here;
  ++g_steps;
  PLAT_TASK_SWITCH(&g_task, &g_main);
  ++g_steps;
  PLAT_TASK_SWITCH(&g_task, &g_main);
}

TEST(PlatformTask, ATaskRunsOnItsOwnStackAndSwitchesBack) {
  ASSERT_EQ(-1, PLAT_TASK_STACK_ALLOCATE(100000, &g_block, &g_total));
  size_t ps = PLAT_PAGE_SIZE();
  EXPECT_EQ(g_total % ps, 0u);
  EXPECT_GE(g_total, 100000 + ps);
  ASSERT_EQ(-1, PLAT_TASK_CONTEXT_MAKE(&g_task, g_block + ps, g_total - ps, task_body));
  ASSERT_EQ(-1, PLAT_TASK_SWITCH(&g_main, &g_task));
  EXPECT_EQ(g_steps, 1);
  EXPECT_GE(g_seen_sp, g_block + ps);
  EXPECT_LT(g_seen_sp, g_block + g_total);
  const char* sp = PLAT_TASK_CONTEXT_SP(g_task);
  if (sp != nullptr) {
    EXPECT_GE(sp, g_block + ps);
    EXPECT_LT(sp, g_block + g_total);
  }
  ASSERT_EQ(-1, PLAT_TASK_SWITCH(&g_main, &g_task));
  EXPECT_EQ(g_steps, 2);
}

bool guard_of_block(const char* a) { return g_block != nullptr && a >= g_block && a < g_block + PLAT_PAGE_SIZE(); }

TEST(PlatformTaskDeathTest, AWriteIntoTheGuardPageEndsTheProcessWithTheText) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        char* block = nullptr;
        size_t total = 0;
        if (PLAT_TASK_STACK_ALLOCATE(8192, &block, &total) != -1) std::_Exit(1);
        g_block = block;
        PLAT_TASK_GUARD_INSTALL(guard_of_block, "*TDS* TASK STACK OVERFLOW\n");
        volatile char* guard = block;
        guard[10] = 1;
      },
      ::testing::ExitedWithCode(134), "TASK STACK OVERFLOW");
}

}  // namespace
