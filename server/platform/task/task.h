// The task area: what the task runtime needs of the machine to run many
// tasks on one thread. Every task has its own stack (anonymous memory with a
// guard page below it); a context holds a task's registers between switches;
// a fault in a guard page ends the process with a stack-overflow text.
//
// On Linux: mmap/mprotect for the stacks; on x86-64 a switch of our own that
// saves the callee-saved registers on the task's stack and makes no system
// call (elsewhere getcontext/makecontext/swapcontext); an alternate signal stack and a SIGSEGV handler for the
// guard pages.
#pragma once

#include <ucontext.h>

#include <cstddef>
#include <cstdint>

// A task's saved registers (opaque above this area).
struct PLAT_TASK_CONTEXT {
#if defined(__x86_64__)
  void* sp = nullptr;  // the saved registers are on the task's own stack, here
#else
  ucontext_t uc;
#endif
};

// The machine's memory page size.
size_t PLAT_PAGE_SIZE();

// A stack of at least `bytes` usable bytes with one guard page below it:
// -1 and *block (the guard page's start) and *total (guard page included,
// whole pages), or 0 when the memory is not there.
int16_t PLAT_TASK_STACK_ALLOCATE(size_t bytes, char** block, size_t* total);

// Readies a context for the caller (the dispatcher's own), to be filled by
// its first switch away: -1 done. A context neither made nor switched away
// from cannot be resumed (the switch to it returns 0).
int16_t PLAT_TASK_CONTEXT_SAVE(PLAT_TASK_CONTEXT* context);
// A context that starts entry() on the stack [low, low + size): -1 done.
int16_t PLAT_TASK_CONTEXT_MAKE(PLAT_TASK_CONTEXT* context, char* low, size_t size, void (*entry)());
// Saves the running context into `save` and resumes `to`: -1 when the
// switch happened (it returns when something switches back to `save`). The
// thread's signal mask stays as it is: a task resumes with the mask of the
// task that switched to it.
int16_t PLAT_TASK_SWITCH(PLAT_TASK_CONTEXT* save, PLAT_TASK_CONTEXT* to);
// The stack pointer a saved context resumes with.
const char* PLAT_TASK_CONTEXT_SP(const PLAT_TASK_CONTEXT& context);

// Installs the guard-page handler once: a SIGSEGV whose address
// is_guard(address) accepts writes `text` to the file named by the
// environment variable KAVO_HOMETERM (else standard error) and ends the
// process with status 134; any other fault takes the default action.
// is_guard runs in the signal handler: it may only read memory.
void PLAT_TASK_GUARD_INSTALL(bool (*is_guard)(const char* address), const char* text);
