// Task stacks and contexts: a task runs on its own stack and comes back to
// the caller; a write into a stack's guard page ends the process with the
// overflow text.
#include <gtest/gtest.h>

#include <signal.h>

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

// A signal blocked after a task was made stays blocked while that task runs,
// and what a task blocks stays blocked when it switches back: the mask is the
// thread's. (A task resumed with the mask it was made with would take the
// CPU-time timer's signal unblocked, whose default action ends the process.)
PLAT_TASK_CONTEXT g_mask_main, g_mask_task;
bool g_blocked_in_task = false;

bool blocked(int sig) {
  sigset_t now;
  pthread_sigmask(SIG_SETMASK, nullptr, &now);
  return sigismember(&now, sig) == 1;
}

void mask_task_body() {
  g_blocked_in_task = blocked(SIGRTMIN + 6);
  sigset_t s;
  sigemptyset(&s);
  sigaddset(&s, SIGRTMIN + 7);
  pthread_sigmask(SIG_BLOCK, &s, nullptr);
  PLAT_TASK_SWITCH(&g_mask_task, &g_mask_main);
}

TEST(PlatformTask, ASwitchKeepsTheThreadsSignalMask) {
  char* block = nullptr;
  size_t total = 0;
  ASSERT_EQ(-1, PLAT_TASK_STACK_ALLOCATE(100000, &block, &total));
  size_t ps = PLAT_PAGE_SIZE();
  sigset_t before;
  pthread_sigmask(SIG_SETMASK, nullptr, &before);
  ASSERT_EQ(-1, PLAT_TASK_CONTEXT_MAKE(&g_mask_task, block + ps, total - ps, mask_task_body));
  sigset_t s;
  sigemptyset(&s);
  sigaddset(&s, SIGRTMIN + 6);
  pthread_sigmask(SIG_BLOCK, &s, nullptr);
  ASSERT_EQ(-1, PLAT_TASK_SWITCH(&g_mask_main, &g_mask_task));
  EXPECT_TRUE(g_blocked_in_task) << "the task ran with the mask it was made with";
  EXPECT_TRUE(blocked(SIGRTMIN + 6));
  EXPECT_TRUE(blocked(SIGRTMIN + 7)) << "the mask the task set was lost on the way back";
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

// Two tasks that hand over to each other many times keep their locals, in
// registers or on their stacks, and their floating-point state.
PLAT_TASK_CONTEXT g_ping_main, g_ping[2];
uint64_t g_ping_sum[2] = {0, 0};
double g_ping_real[2] = {0, 0};

template <int N>
void ping_body() {
  uint64_t a = N + 1, b = 3 * (N + 1), c = 7, d = 11, e = 13, f = 17;
  double x = 0.5 * (N + 1);
  for (int i = 0; i < 20000; ++i) {
    a += b ^ c;
    b = b * 3 + d;
    c += e;
    d ^= f + static_cast<uint64_t>(i);
    x = x * 1.000001 + 0.25;
    PLAT_TASK_SWITCH(&g_ping[N], &g_ping[1 - N]);
  }
  g_ping_sum[N] = a + b + c + d + e + f;
  g_ping_real[N] = x;
  PLAT_TASK_SWITCH(&g_ping[N], &g_ping_main);
}

uint64_t expected_sum(int n, double* real) {
  uint64_t a = n + 1, b = 3 * (n + 1), c = 7, d = 11, e = 13, f = 17;
  double x = 0.5 * (n + 1);
  for (int i = 0; i < 20000; ++i) {
    a += b ^ c;
    b = b * 3 + d;
    c += e;
    d ^= f + static_cast<uint64_t>(i);
    x = x * 1.000001 + 0.25;
  }
  *real = x;
  return a + b + c + d + e + f;
}

TEST(PlatformTask, TasksHandingOverToEachOtherKeepTheirState) {
  size_t ps = PLAT_PAGE_SIZE();
  char* blocks[2] = {nullptr, nullptr};
  size_t totals[2] = {0, 0};
  for (int n = 0; n < 2; ++n) ASSERT_EQ(-1, PLAT_TASK_STACK_ALLOCATE(65536, &blocks[n], &totals[n]));
  ASSERT_EQ(-1, PLAT_TASK_CONTEXT_MAKE(&g_ping[0], blocks[0] + ps, totals[0] - ps, ping_body<0>));
  ASSERT_EQ(-1, PLAT_TASK_CONTEXT_MAKE(&g_ping[1], blocks[1] + ps, totals[1] - ps, ping_body<1>));
  ASSERT_EQ(-1, PLAT_TASK_CONTEXT_SAVE(&g_ping_main));
  // Task 0 ends first and comes back here; task 1 still waits for its last turn.
  ASSERT_EQ(-1, PLAT_TASK_SWITCH(&g_ping_main, &g_ping[0]));
  ASSERT_EQ(-1, PLAT_TASK_SWITCH(&g_ping_main, &g_ping[1]));
  for (int n = 0; n < 2; ++n) {
    double real = 0;
    EXPECT_EQ(g_ping_sum[n], expected_sum(n, &real)) << "task " << n;
    EXPECT_EQ(g_ping_real[n], real) << "task " << n;
  }
}

TEST(PlatformTask, AContextNeitherMadeNorLeftCannotBeResumed) {
  PLAT_TASK_CONTEXT fresh{}, here{};
  ASSERT_EQ(-1, PLAT_TASK_CONTEXT_SAVE(&fresh));
#if defined(__x86_64__)
  EXPECT_EQ(0, PLAT_TASK_SWITCH(&here, &fresh));
#endif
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
