// The task area on Linux (see task.h).
#include "platform/task/task.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

bool (*g_is_guard)(const char*) = nullptr;
const char* g_text = "";

void segv_handler(int sig, siginfo_t* info, void*) {
  const char* addr = static_cast<const char*>(info->si_addr);
  if (g_is_guard != nullptr && g_is_guard(addr)) {
    int fd = 2;
    if (const char* p = std::getenv("KAVO_HOMETERM"); p != nullptr && *p != 0)
      fd = open(p, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) fd = 2;
    ssize_t r = write(fd, g_text, std::strlen(g_text));
    (void)r;
    _exit(134);
  }
  signal(sig, SIG_DFL);  // any other fault: the default action when it repeats
}

}  // namespace

size_t PLAT_PAGE_SIZE() {
  static size_t p = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return p;
}

int16_t PLAT_TASK_STACK_ALLOCATE(size_t bytes, char** block, size_t* total) {
  size_t ps = PLAT_PAGE_SIZE();
  size_t n = (bytes + ps - 1) / ps * ps + ps;
  void* m = mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (m == MAP_FAILED) return 0;
  if (mprotect(m, ps, PROT_NONE) != 0) {
    munmap(m, n);
    return 0;
  }
  *block = static_cast<char*>(m);
  *total = n;
  return -1;
}

int16_t PLAT_TASK_CONTEXT_SAVE(PLAT_TASK_CONTEXT* context) { return getcontext(&context->uc) == 0 ? -1 : 0; }

int16_t PLAT_TASK_CONTEXT_MAKE(PLAT_TASK_CONTEXT* context, char* low, size_t size, void (*entry)()) {
  if (getcontext(&context->uc) != 0) return 0;
  context->uc.uc_stack.ss_sp = low;
  context->uc.uc_stack.ss_size = size;
  context->uc.uc_link = nullptr;
  makecontext(&context->uc, entry, 0);
  return -1;
}

int16_t PLAT_TASK_SWITCH(PLAT_TASK_CONTEXT* save, PLAT_TASK_CONTEXT* to) {
  // The signal mask is the thread's, not a task's: swapcontext would restore
  // the mask the resumed context was saved or made with, and unblock a
  // signal blocked since (the CPU-time timer's, which then ends the process).
  if (pthread_sigmask(SIG_SETMASK, nullptr, &to->uc.uc_sigmask) != 0) return 0;
  return swapcontext(&save->uc, &to->uc) == 0 ? -1 : 0;
}

const char* PLAT_TASK_CONTEXT_SP(const PLAT_TASK_CONTEXT& context) {
#if defined(__x86_64__)
  return reinterpret_cast<const char*>(context.uc.uc_mcontext.gregs[REG_RSP]);
#elif defined(__aarch64__)
  return reinterpret_cast<const char*>(context.uc.uc_mcontext.sp);
#else
  return nullptr;
#endif
}

void PLAT_TASK_GUARD_INSTALL(bool (*is_guard)(const char* address), const char* text) {
  static bool installed = false;
  g_is_guard = is_guard;
  g_text = text;
  if (installed) return;
  installed = true;
  static char alt[64 * 1024];
  stack_t ss{};
  ss.ss_sp = alt;
  ss.ss_size = sizeof(alt);
  sigaltstack(&ss, nullptr);
  struct sigaction sa{};
  sa.sa_sigaction = segv_handler;
  sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGSEGV, &sa, nullptr);
}
