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

#if defined(__x86_64__)

// The switch saves what the calling convention says a call keeps (rbx, rbp,
// r12-r15, the x87 control word and MXCSR) on the running stack, stores the
// stack pointer in *save and takes up `to`'s. It touches neither the signal
// mask nor anything else of the kernel's: a switch is a few dozen
// instructions, no system call.
extern "C" void kavo_task_swap(void** save_sp, void* to_sp);
extern "C" void kavo_task_start();
asm(R"(
  .text
  .globl kavo_task_swap
  .type kavo_task_swap, @function
  .p2align 4
kavo_task_swap:
  .cfi_startproc
  pushq %rbp
  pushq %rbx
  pushq %r12
  pushq %r13
  pushq %r14
  pushq %r15
  subq $16, %rsp
  stmxcsr 8(%rsp)
  fnstcw (%rsp)
  movq %rsp, (%rdi)
  movq %rsi, %rsp
  ldmxcsr 8(%rsp)
  fldcw (%rsp)
  addq $16, %rsp
  popq %r15
  popq %r14
  popq %r13
  popq %r12
  popq %rbx
  popq %rbp
  ret
  .cfi_endproc
  .size kavo_task_swap, .-kavo_task_swap

  .globl kavo_task_start
  .type kavo_task_start, @function
  .p2align 4
kavo_task_start:
  .cfi_startproc
  .cfi_undefined rip
  xorl %ebp, %ebp
  callq *%r12
  ud2
  .cfi_endproc
  .size kavo_task_start, .-kavo_task_start
)");

int16_t PLAT_TASK_CONTEXT_SAVE(PLAT_TASK_CONTEXT* context) {
  // The caller's registers are taken when it first switches away.
  context->sp = nullptr;
  return -1;
}

int16_t PLAT_TASK_CONTEXT_MAKE(PLAT_TASK_CONTEXT* context, char* low, size_t size, void (*entry)()) {
  if (low == nullptr || entry == nullptr || size < 1024) return 0;
  uintptr_t top = (reinterpret_cast<uintptr_t>(low) + size) & ~uintptr_t{15};
  // The frame kavo_task_swap pops: control words, r15..r12, rbx, rbp, and
  // the return into kavo_task_start, which calls entry (kept in r12) on a
  // 16-byte aligned stack.
  auto* slot = reinterpret_cast<uint64_t*>(top);
  *--slot = reinterpret_cast<uint64_t>(&kavo_task_start);
  *--slot = 0;                                      // rbp
  *--slot = 0;                                      // rbx
  *--slot = reinterpret_cast<uint64_t>(entry);      // r12
  *--slot = 0;                                      // r13
  *--slot = 0;                                      // r14
  *--slot = 0;                                      // r15
  uint32_t mxcsr = 0;
  uint16_t fpucw = 0;
  asm volatile("stmxcsr %0" : "=m"(mxcsr));
  asm volatile("fnstcw %0" : "=m"(fpucw));
  *--slot = mxcsr;
  *--slot = fpucw;
  context->sp = slot;
  return -1;
}

int16_t PLAT_TASK_SWITCH(PLAT_TASK_CONTEXT* save, PLAT_TASK_CONTEXT* to) {
  if (to->sp == nullptr) return 0;  // never made nor switched away from
  void* target = to->sp;
  kavo_task_swap(&save->sp, target);
  return -1;
}

const char* PLAT_TASK_CONTEXT_SP(const PLAT_TASK_CONTEXT& context) {
  return static_cast<const char*>(context.sp);
}

#else  // other machines: the C library's contexts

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
#if defined(__aarch64__)
  return reinterpret_cast<const char*>(context.uc.uc_mcontext.sp);
#else
  (void)context;
  return nullptr;
#endif
}

#endif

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
