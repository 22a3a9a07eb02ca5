// The task runtime: tasks, the dispatcher, the completion wait, fatal rules.
#include "runtime/tds.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/base/clock.h"
#include "platform/base/errors.h"
#include "platform/io/fileio.h"
#include "platform/task/task.h"
#include "platform/time/time.h"
#include "runtime/lb_base.h"
#include "runtime/lb_logmsg.h"
#include "runtime/tds_internal.h"

// Runs cooperative tasks, each on its own stack, and switches between them only when the running
// one gives up control. A task blocks by setting its state and calling TDS_SAVE_CONTEXT; the
// dispatcher then takes the task readied last or, if none is ready, waits for a file completion on
// the stack of the caller. A completion goes to the owning task if it waits for that file, and
// otherwise is queued on the file's record. All of this shares tds_g, and TDS_INITIALIZE must run
// first because its start time marks the ends of the stacks.
TDS_GLOBALS tds_g;

namespace {

// The index is the rule number, so the order must match the rule constants, and the upper bound in
// TDS_RULE_TEXT must follow the length of the table.
const char* const RULE_TEXTS[] = {
    nullptr,
    "*TDS* BAD FILE NUMBER SPECIFIED",
    "*TDS* FILE NUMBER SPECIFIED NOT OWNED BY CURRENT TASK",
    "*TDS* INTERNAL ERROR",
    "*TDS* AWAITIOX COMPLETION ON FILE NOT KNOWN TO TDS",
    "*TDS* OPEN OF FILE DID NOT SPECIFY NOWAIT OPERATION",
    "*TDS* COMPLETION OF FILE NOT KNOWN",
    "*TDS* AWAITIO CALLED WITH NO I/O OUTSTANDING",
    "*TDS* ITASK READ[UPDATE][^PTR] ALREADY OUTSTANDING",
    "*TDS* NO INTER-TASK QUEUE INITIALIZED",
    "*TDS* BAD INTER-TASK REPLY TAG",
    "*TDS* BAD INTER-TASK NUMBER",
    "*TDS* INTER-TASK QUEUE ALREADY INITIALIZED",
    "*TDS* FILE ALREADY ASSIGNED TO TDS",
    "*TDS* BAD TASK NUMBER",
    "*TDS* BAD ATTRIBUTE",
    "*TDS* BAD RESOURCE NAME SPECIFIED",
    "*TDS* UNABLE TO INITIALIZE TDS",
    "*TDS* TASK STACK OVERFLOW",
    "*TDS* A TASK STARTUP MESSAGE CANNOT BE SENT",
};

// Room every stack gets beyond the requested size: C++ frames are larger
// than the requested sizes assume; untouched pages cost nothing.
constexpr size_t STACK_EXTRA = 256 * 1024;

size_t page_size() { return PLAT_PAGE_SIZE(); }

// A fault in a task's guard page is a stack overflow: the platform writes the
// rule's text to the home terminal (or standard error) and ends the process.
bool in_guard_page(const char* addr) {
  // Only the lowest page of a stack block counts. Stacks grow down, and TDS_UT_GET_STATIC_SPACE
  // puts the usable start one page above it.
  for (TCB* t : tds_g.tasks)
    if (t != nullptr && t->stack.block != nullptr && addr >= t->stack.block && addr < t->stack.block + page_size())
      return true;
  return false;
}

void install_segv_handler() { PLAT_TASK_GUARD_INSTALL(in_guard_page, "*TDS* TASK STACK OVERFLOW\n"); }

// Gives each task its own memory frame. Code that runs before the first task shares one static
// frame, set up on first use.
MEMFRAME* frame_finder() {
  static MEMFRAME outside;
  static bool init = false;
  if (tds_g.current != nullptr) return &tds_g.current->frame;
  if (!init) {
    LB_MEMFRAME_INIT(outside);
    init = true;
  }
  return &outside;
}

void fatal_hook(const char* text) { LB_LOGMSG(3, text, -1, nullptr, 0, 0, 1); }

void task_entry() {
  // The dispatcher sets current before it switches, so a new task finds its own TCB here. A
  // procedure that returns is stopped, because there is no caller to go back to.
  TCB* t = tds_g.current;
  t->proc();
  TDS_UT_FINALPROC();
}

// Runs when a task is switched away from, so the peak reflects the depth at switches and not
// deeper calls in between. A changed marker word at either end means the stack was overrun at some
// time, even if sp is back in range.
void check_stack(TCB* t, const char* sp) {
  if (t->stack.block == nullptr) return;
  int64_t in_use = t->stack.top - sp;
  if (in_use > t->stack.peak) t->stack.peak = static_cast<int32_t>(in_use);
  int64_t lo, hi;
  std::memcpy(&lo, t->stack.start, 8);
  std::memcpy(&hi, t->stack.top - 8, 8);
  if (lo != tds_g.start_time || hi != tds_g.start_time || sp < t->stack.start + 8)
    TDS_LOG_FATAL_MSG(TDS_RULE_STACK_OVERFLOW);
}

}  // namespace

const char* TDS_RULE_TEXT(int16_t rule) {
  if (rule >= 1 && rule <= 19) return RULE_TEXTS[rule];
  return "*TDS* UNABLE TO PRINT CORRECT ERROR MESSAGE";
}

void TDS_LOG_FATAL_MSG(int16_t rule, int16_t file) {
  LB_LOGMSG(2, TDS_RULE_TEXT(rule), file, nullptr, 0, LB_OMIT, 1);
  std::abort();
}

TCB* TDS_TCB(int32_t task) {
  // A task number is the index in tasks, and entries of stopped tasks stay in place, so the
  // numbers of later tasks do not shift.
  if (task < 0 || task >= static_cast<int32_t>(tds_g.tasks.size())) return nullptr;
  return tds_g.tasks[static_cast<size_t>(task)];
}
TCB* TDS_CURRENT_TCB() { return tds_g.current; }
int32_t TDS_TASK_COUNT() { return static_cast<int32_t>(tds_g.tasks.size()); }

void tds_ready(TCB* t) {
  if (t->state == TDS_ST_READY) return;  // already on the list: never twice
  t->state = TDS_ST_READY;
  tds_g.ready.push_back(t);
}

void TDS_TASK_ON_READY(int32_t task) {
  TCB* t = TDS_TCB(task);
  if (t == nullptr) TDS_LOG_FATAL_MSG(TDS_RULE_BAD_TASK);
  tds_ready(t);
}

void TDS_UT_GET_STATIC_SPACE(int32_t size, TDS_STACK& s) {
  // Adds 256 bytes and rounds up to a multiple of 8: 65535 becomes 65792, before STACK_EXTRA is
  // added. The top is set from the size actually allocated, which may be larger.
  int32_t usable = ((size + 256) + 7) / 8 * 8;
  char* block = nullptr;
  size_t bytes = 0;
  if (PLAT_TASK_STACK_ALLOCATE(static_cast<size_t>(usable) + STACK_EXTRA, &block, &bytes) != -1)
    TDS_LOG_FATAL_MSG(TDS_RULE_INTERNAL);
  s.block = block;
  s.total = static_cast<int32_t>(bytes);
  s.usable = usable;
  s.peak = 0;
  s.start = s.block + page_size();
  s.top = s.block + bytes;
  std::memcpy(s.start, &tds_g.start_time, 8);
  std::memcpy(s.top - 8, &tds_g.start_time, 8);
}

int32_t TDS_TASK_START2(TDS_TASK_PROC proc, int32_t parent, int32_t group_leader, int16_t instance,
                        std::vector<TDS_STARTUP_MSG*>* startup_queue, int16_t* queue, int32_t depth,
                        int16_t flags, int16_t stack_kind, int32_t stack_size) {
  TCB* t = new TCB();
  // The number must be taken before the push, so that it equals the index of the new entry.
  t->number = static_cast<int32_t>(tds_g.tasks.size());
  tds_g.tasks.push_back(t);
  t->timer_tag = -1;
  t->process_create_result = nullptr;
  t->last_started = -1;
  t->parent = parent;
  t->group_leader = group_leader == -1 ? t->number : group_leader;
  t->next_startup = 1;
  // Tasks of one group pass the leader's queue here and share it; a task started without one gets
  // a queue of its own.
  t->startup_queue = startup_queue != nullptr ? startup_queue : new std::vector<TDS_STARTUP_MSG*>();
  t->instance = instance;
  t->own_queue = -1;
  t->queue = nullptr;
  t->last_reply_tag = -1;
  t->proc = proc;
  LB_MEMFRAME_INIT(t->frame);
  t->stack_kind = stack_kind == 0 ? 0 : 1;
  TDS_UT_GET_STATIC_SPACE(stack_size <= 0 ? 65535 : stack_size, t->stack);
  // The context gets only the space between the two marker words, so normal use of the stack does
  // not touch them.
  if (PLAT_TASK_CONTEXT_MAKE(&t->ctx, t->stack.start + 8, static_cast<size_t>(t->stack.top - 8 - (t->stack.start + 8)),
                             task_entry) != -1)
    TDS_LOG_FATAL_MSG(TDS_RULE_INTERNAL);
  if (queue != nullptr) TDS_ITASK_INIT2(t, queue, depth, flags);
  // The new task is only put on the ready list; it first runs when the current task gives up
  // control.
  tds_ready(t);
  return t->number;
}

int32_t TDS_TASK_START(TDS_TASK_PROC proc, int16_t* queue, int32_t depth, int16_t flags, int16_t further,
                       int16_t stack_kind, int32_t stack_size) {
  int32_t me = tds_g.current != nullptr ? tds_g.current->number : -1;
  int32_t first = TDS_TASK_START2(proc, me, -1, 0, nullptr, queue, depth, flags, stack_kind, stack_size);
  TCB* f = TDS_TCB(first);
  // Each further task takes the first one as group leader and shares its startup queue. With
  // further = 2, three tasks start and the number of the first is returned.
  for (int16_t i = 0; i < further; ++i)
    TDS_TASK_START2(proc, me, first, -1, f->startup_queue, queue, depth, flags, stack_kind, stack_size);
  if (tds_g.current != nullptr) tds_g.current->last_started = first;
  return first;
}

void TDS_UT_FINALPROC() { TDS_TASK_STOP(); }

void TDS_TASK_STOP() {
  TCB* t = tds_g.current;
  if (t->read_kind != 0) TDS_ITASK_READ_CANCEL(t);
  // The state must be set before the switch. Nothing puts this task on the ready list at this
  // point, so the dispatcher moves on to others, and its TCB and stack are kept.
  t->state = TDS_ST_STOPPED;
  TDS_SAVE_CONTEXT();
  TDS_LOG_FATAL_MSG(TDS_RULE_INTERNAL);  // a stopped task is never resumed
}

void TDS_TASK_SUSPEND(const char* text, int16_t length) {
  TCB* t = tds_g.current;
  std::memset(t->suspend_text, 0, sizeof(t->suspend_text));
  // At most 14 bytes are kept, and the rest of the field is zero.
  if (text != nullptr && length > 0) std::memcpy(t->suspend_text, text, std::min<size_t>(14, static_cast<size_t>(length)));
  t->state = TDS_ST_SUSPENDED;
  TDS_SAVE_CONTEXT();
}

void TDS_TASK_ACTIVATE(int32_t task) {
  TCB* t = TDS_TCB(task);
  if (t == nullptr || t->state != TDS_ST_SUSPENDED) TDS_LOG_FATAL_MSG(TDS_RULE_BAD_TASK);
  tds_ready(t);
}

void TDS_TASK_SETNAME(const char* name, int16_t length) {
  TCB* t = tds_g.current;
  std::memset(t->name, 0, sizeof(t->name));
  if (name == nullptr) {
    t->name_len = 0;
    return;
  }
  int16_t n = std::min<int16_t>(31, std::max<int16_t>(0, length));
  std::memcpy(t->name, name, static_cast<size_t>(n));
  while (n > 0 && (t->name[n - 1] == ' ' || t->name[n - 1] == 0)) --n;
  t->name_len = n;
}

// Copies 31 bytes without adding a terminating zero, so the buffer must hold them all and a name
// of full length is not a C string.
void TDS_MYTASKNAME(char* name31) { std::memcpy(name31, tds_g.current->name, 31); }
int32_t TDS_MYTASKNBR() { return tds_g.current->number; }
int16_t TDS_INTERNAL_WAIT_FILE_IDENT() { return tds_g.current->state; }

FCB* tds_fcb(int16_t file) {
  if (file < 0 || file >= static_cast<int16_t>(tds_g.files.size())) return nullptr;
  return tds_g.files[static_cast<size_t>(file)];
}

// Unlike tds_fcb, which returns nullptr, this ends the process for an unknown file or one owned by
// another task.
FCB* TDS_TASK_GET_FCB(int16_t file) {
  FCB* f = tds_fcb(file);
  if (f == nullptr) TDS_LOG_FATAL_MSG(TDS_RULE_BAD_FILE);
  if (f->owner_tcb != tds_g.current) TDS_LOG_FATAL_MSG(TDS_RULE_NOT_OWNER);
  return f;
}

void TDS_SAVE_CONTEXT() { TDS_OPERATING_MAIN(); }

void TDS_OPERATING_MAIN() {
  TCB* prev = tds_g.current;
  TCB* next = nullptr;
  for (;;) {
    if (!tds_g.ready.empty()) {
      // The list is used as a stack: if A, B and C become ready in that order, C runs first.
      next = tds_g.ready.back();
      tds_g.ready.pop_back();
      break;
    }
    TDS_OPERATING_AWAITIO();
  }
  next->state = TDS_ST_EXECUTING;
  tds_g.current = next;
  TDS_CURRENT_TASK_NO = next->number;
  tds_g.switches++;
  // A task that waited here and was itself readied simply goes on, with no switch and no stack
  // check.
  if (next == prev) return;
  char here = 0;
  if (prev != nullptr) check_stack(prev, &here);
  PLAT_TASK_CONTEXT* save = prev != nullptr ? &prev->ctx : &tds_g.dispatcher_ctx;
  // For a task that was switched out, this call returns only when the dispatcher picks it again,
  // and execution then goes on in whatever function gave up control.
  if (PLAT_TASK_SWITCH(save, &next->ctx) != -1) TDS_LOG_FATAL_MSG(TDS_RULE_INTERNAL);
}

void tds_record_error(FCB* f, int16_t error) {
  f->last_error = error;
  // The last nonzero error outlives later successful operations, while last_error is reset by
  // them.
  if (error != 0) f->last_nonzero_error = error;
}

int16_t TDS_OPERATING_AWAITIO2(ICB& icb, int32_t time_limit) {
  icb = ICB{};
  icb.kind = 0;
  int16_t f = icb.file = -1;
  int16_t fn = -1;
  char* buf = nullptr;
  int32_t count = 0, tag = 0;
  int16_t cc = AWAITIOX(&fn, &buf, &count, &tag, time_limit);
  f = fn;
  icb.file = f;
  icb.buffer = buf;
  icb.count = count;
  icb.tag = tag;
  icb.cc = cc;
  icb.error = 0;
  if (cc != 0) FILE_GETINFO_(f, &icb.error);
  icb.timer_tag = -1;
  return cc;
}

int16_t TDS_OPERATING_AWAITIO() {
  ICB icb;
  TDS_OPERATING_AWAITIO2(icb, -1);
  // A task's timer readied it: the dispatcher looks at the ready list.
  if (icb.file == -1 && icb.error == FETIMEDOUT) return 0;
  FCB* f = tds_fcb(icb.file);
  if (f == nullptr) {
    if (icb.file < 0) TDS_LOG_FATAL_MSG(TDS_RULE_NO_IO);
    TDS_LOG_FATAL_MSG(TDS_RULE_COMPLETION_UNKNOWN, icb.file);
  }
  f->completions++;
  TCB* owner = f->owner_tcb;
  // A waiting task keeps the awaited file number in state, which is why the two are compared
  // directly; TDS_ST_ANY accepts a completion of any file it owns.
  if (owner->state == icb.file || owner->state == TDS_ST_ANY) {
    owner->current = icb;
    tds_record_error(f, icb.error);
    tds_ready(owner);
    return -1;
  }
  // The file is listed only with its first waiting completion. Two completions of file 7 give one
  // entry in file_list and two in queued, and f->last_error is left alone here.
  if (f->queued.empty()) owner->file_list.push_back(f->file);
  f->queued.push_back(icb);
  return 0;
}

void TDS_MOVEMEM(const void* source, void* destination, uint16_t count) {
  std::memmove(destination, source, count);
}
void TDS_MOVEMEM32(const void* source, void* destination, int32_t count) {
  const char* s = static_cast<const char*>(source);
  char* d = static_cast<char*>(destination);
  while (count > 0) {
    // Copies in pieces of at most 65535 bytes: 150000 goes as 65535, 65535 and 18930. A count of
    // zero or less copies nothing.
    int32_t n = std::min<int32_t>(count, 65535);
    std::memmove(d, s, static_cast<size_t>(n));
    s += n;
    d += n;
    count -= n;
  }
}

void TDS_INITIALIZE() {
  tds_g.start_time = JULIANTIMESTAMP(0);
  // Zero would be a poor marker, since fresh memory often holds it, so another clock is read. This
  // must come before the first stack is made.
  if (tds_g.start_time == 0) tds_g.start_time = PLAT_NOW_US();
  install_segv_handler();
  TDS_SET_MEMFRAME_FINDER(frame_finder);
  LB_SET_FATAL_HOOK(fatal_hook);
  if (PLAT_TASK_CONTEXT_SAVE(&tds_g.dispatcher_ctx) != -1) TDS_LOG_FATAL_MSG(TDS_RULE_INIT);
  TDS_TASK_START2(TDS_USER_MAIN, -1, -1, 0);
  // No task is current yet, so the dispatcher saves this context in dispatcher_ctx. That context
  // is not on the ready list, so coming back here is treated as an internal error.
  TDS_OPERATING_MAIN();
  TDS_LOG_FATAL_MSG(TDS_RULE_INTERNAL);
}

// A program that supplies no first task cannot start.
__attribute__((weak)) void TDS_USER_MAIN() { TDS_LOG_FATAL_MSG(TDS_RULE_INIT); }
