// The process's file table, its one epoll set and the completion wait.
#include <sys/epoll.h>
#include <sys/prctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstring>
#include <vector>

#include "platform/base/clock.h"
#include "platform/base/errors.h"
#include "platform/base/spares.h"
#include "platform/io/fileio.h"
#include "platform/io/filetable.h"

namespace {

struct WATCH {
  PLAT_WATCH_FN fn = nullptr;  // null: the fd is not watched
  void* ctx = nullptr;
};

// A completion of a nowait operation as the wait on any file meets it: the
// operation's completion number and its file. Kept in the order of
// completion; an entry whose operation was collected, dropped or completed
// again is stale and goes when it is met.
struct DONE_ENTRY {
  uint64_t seq;
  int16_t file;
};

struct IO_STATE {
  std::vector<PLAT_FILE*> files;  // index = file number
  std::vector<PLAT_OPENER> openers;
  int epfd = -1;
  std::vector<WATCH> watches;  // by fd
  uint64_t seq = 0;
  // Bumped by every completion and every operation taken off a list: while
  // it keeps the value of the last scan of all files that found nothing
  // completed, nothing has completed since.
  uint64_t changes = 0;
  uint64_t none_done_at = UINT64_MAX;
  int16_t last_error_any = 0;  // the last error of a call without a valid file
  std::vector<bool (*)()> prewait;  // run before every wait for readiness
  std::vector<bool (*)()> idle;     // run when the wait on any file finds nothing
  std::deque<DONE_ENTRY> done;      // oldest first
  size_t done_tidy_at = 1024;       // the stale entries go when there are more
  bool woken = false;               // a timer's call readied work: the wait on any file returns
  // Completed operations on the files' lists not yet collected or dropped
  // (never fewer than there are): while 0 the look over every file is
  // skipped.
  int64_t done_on_lists = 0;
  int64_t round_us = 0;  // the node clock as the latest round's wait returned
};

IO_STATE* io_state = nullptr;
IO_STATE& io() {
  if (__builtin_expect(io_state == nullptr, 0)) {
    static IO_STATE s;
    io_state = &s;
  }
  return *io_state;
}

// Nowait operations come and go at every send and receive.
PLAT_SPARES<PLAT_IO_OP>& spare_ops() {
  static PLAT_SPARES<PLAT_IO_OP> s;
  return s;
}

PLAT_IO_OP* op_new() { return spare_ops().take(); }

void op_free(PLAT_IO_OP* op) { spare_ops().give(op); }

int epoll_fd() {
  IO_STATE& s = io();
  if (s.epfd < 0) {
    s.epfd = epoll_create1(EPOLL_CLOEXEC);
    // Timers here are centiseconds the callers wait on purpose (a reply's
    // pause before its send, a task's delay): the kernel's default slack of
    // 50 us on every wake-up only lengthens them.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  }
  return s.epfd;
}

// Waits for readiness at most real_us (-1: no limit) to the microsecond,
// where the kernel has the call for it; else to the next millisecond.
int wait_ready(epoll_event* ev, int max, int64_t real_us) {
  static bool precise = true;
  if (precise && real_us > 0) {
    timespec ts{static_cast<time_t>(real_us / 1000000), static_cast<long>(real_us % 1000000) * 1000};
    int n = epoll_pwait2(epoll_fd(), ev, max, &ts, nullptr);
    if (n >= 0 || errno != ENOSYS) return n;
    precise = false;
  }
  int timeout_ms = -1;
  if (real_us == 0) timeout_ms = 0;
  else if (real_us > 0) timeout_ms = static_cast<int>(std::min<int64_t>(std::max<int64_t>((real_us + 999) / 1000, 1), INT_MAX));
  return epoll_wait(epoll_fd(), ev, max, timeout_ms);
}

int16_t cc_of(int16_t error) {
  if (error == FEOK) return PLAT_CCE;
  if (error == FEEOF) return PLAT_CCG;
  return PLAT_CCL;
}

// How late a timed wait wakes beyond the instant it asked for (the time a
// halted processor takes to be given back its work, which the timer slack
// does not cover), as a low quantile of the recent wake-ups: a timed wait
// asks to wake that much sooner and waits out what is left on the clock, so
// a deadline is kept on time rather than that much late, and never early.
struct WAKE_LEAD {
  // Steps of the estimate: it settles where 30 % of the wake-ups are
  // earlier than it.
  static constexpr int64_t UP_US = 3, DOWN_US = 7, MAX_US = 200;
  int64_t lead_us = 0;
  void learn(int64_t late_us) {
    if (late_us > lead_us)
      lead_us = std::min(lead_us + UP_US, MAX_US);
    else
      lead_us = std::max<int64_t>(lead_us - DOWN_US, 0);
  }
};
WAKE_LEAD& wake_lead() {
  static WAKE_LEAD w;
  return w;
}

// Waits out the rest of a timed wait that woke before its node-clock
// deadline (at most the lead in real time).
// woke_real: the real clock as the wait returned.
void wait_out(int64_t deadline_node_us, int64_t woke_real_us, int64_t limit_real_us) {
  // The node clock runs as the real one but in tests (a scaled clock): the
  // deadline in real time is read off once, and one clock is read per turn.
  const bool real = PLAT_CLOCK_SCALE() == 1.0;
  int64_t left_node = deadline_node_us - (real ? woke_real_us : PLAT_MONO_US());
  if (left_node <= 0) return;
  int64_t left_real = PLAT_NODE_TO_REAL_US(left_node) + (real ? 0 : 1);  // never early
  int64_t until = std::min(limit_real_us, (real ? woke_real_us : PLAT_REAL_MONO_US()) + left_real);
  while (PLAT_REAL_MONO_US() < until) {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }
}

// One round of the loop: waits for readiness until the node-clock instant
// (INT64_MAX: no limit) or the next timer, runs the callbacks, then posts the
// timer expiries that are due.
void io_round(int64_t until_node_us) {
  int64_t next = std::min(until_node_us, plat_timers_next_deadline());
  int64_t wait_us = -1;
  int64_t lead_us = 0;
  int64_t now_node = 0;
  if (next != INT64_MAX) {
    now_node = PLAT_MONO_US();
    int64_t d = next - now_node;
    wait_us = d <= 0 ? 0 : std::max<int64_t>(PLAT_NODE_TO_REAL_US(d), 1);
    if (wait_us > 1) {
      lead_us = std::min(wake_lead().lead_us, wait_us - 1);
      wait_us -= lead_us;
    }
  }
  // Work held back goes now; when it completed an operation the round only
  // polls.
  bool completed = false;
  for (auto fn : io().prewait) completed = fn() || completed;
  if (completed) wait_us = 0;
  epoll_event ev[16];
  // (The node clock is the real one but under a test's clock scale: the
  // instant read for the wait's length serves for its start.)
  int64_t asked_real = 0;
  if (wait_us > 0) asked_real = (PLAT_CLOCK_SCALE() == 1.0 ? now_node : PLAT_REAL_MONO_US()) + wait_us;
  int n = wait_ready(ev, 16, wait_us);
  if (n == 0 && asked_real != 0) {
    int64_t woke = PLAT_REAL_MONO_US();
    wake_lead().learn(woke - asked_real);
    if (lead_us > 0) wait_out(next, woke, woke + lead_us);
  }
  io().round_us = PLAT_MONO_US();
  for (int i = 0; i < n; ++i) {
    int fd = ev[i].data.fd;
    auto& ws = io().watches;
    if (fd < 0 || static_cast<size_t>(fd) >= ws.size() || ws[static_cast<size_t>(fd)].fn == nullptr)
      continue;  // unwatched by an earlier callback
    WATCH w = ws[static_cast<size_t>(fd)];
    w.fn(w.ctx, fd, ev[i].events);
  }
  plat_timers_due();
}

PLAT_FILE* file_or_error(int16_t filenum) {
  PLAT_FILE* f = PLAT_IO_FILE(filenum);
  if (f == nullptr) io().last_error_any = FENOTOPEN;
  return f;
}

// The oldest completion on f (on any file when f is null).
bool find_completed(PLAT_FILE* f, PLAT_FILE** of, PLAT_IO_OP** oop) {
  PLAT_IO_OP* best = nullptr;
  PLAT_FILE* bf = nullptr;
  auto scan = [&](PLAT_FILE* x) {
    if (x->completion_order >= 0 && (x->completion_order & 1) == 0) {
      // In the order of issue: only the oldest operation can be taken.
      PLAT_IO_OP* op = x->ops_list.empty() ? nullptr : x->ops_list.front();
      if (op != nullptr && op->done && (best == nullptr || op->seq < best->seq)) {
        best = op;
        bf = x;
      }
      return;
    }
    for (PLAT_IO_OP* op : x->ops_list)
      if (op->done && (best == nullptr || op->seq < best->seq)) {
        best = op;
        bf = x;
      }
  };
  if (f != nullptr) {
    scan(f);
  } else if (io().done_on_lists > 0 && io().none_done_at != io().changes) {
    for (PLAT_FILE* x : io().files)
      if (x != nullptr) scan(x);
    if (best == nullptr) io().none_done_at = io().changes;
  }
  *of = bf;
  *oop = best;
  return best != nullptr;
}

// The operation of a completion entry, while it is still there to collect.
PLAT_IO_OP* done_op(const DONE_ENTRY& e, PLAT_FILE** of, bool* front) {
  PLAT_FILE* x = PLAT_IO_FILE(e.file);
  if (x == nullptr) return nullptr;
  for (size_t k = 0; k < x->ops_list.size(); ++k) {
    PLAT_IO_OP* op = x->ops_list[k];
    if (op->done && op->seq == e.seq) {
      *of = x;
      *front = k == 0;
      return op;
    }
  }
  return nullptr;
}

// The oldest completion on any file, from the completion entries: the same
// one find_completed finds by looking over every file, without the look.
bool take_done(PLAT_FILE** of, PLAT_IO_OP** oop) {
  auto& d = io().done;
  for (size_t i = 0; i < d.size();) {
    PLAT_FILE* x = nullptr;
    bool front = false;
    PLAT_IO_OP* op = done_op(d[i], &x, &front);
    if (op != nullptr && !front && x->completion_order >= 0 && (x->completion_order & 1) == 0) {
      ++i;  // in the order of issue: waits for the older operations of its file
      continue;
    }
    if (i == 0)
      d.pop_front();
    else
      d.erase(d.begin() + static_cast<std::ptrdiff_t>(i));
    if (op != nullptr) {
      *of = x;
      *oop = op;
      return true;
    }
  }
  return false;
}

// Keeps the completion of a nowait operation for the wait on any file (a
// waited operation is its caller's: it is on no file's list).
void note_done(PLAT_FILE* f, PLAT_IO_OP* op, bool first) {
  if (f == nullptr) return;
  if (std::find(f->ops_list.begin(), f->ops_list.end(), op) == f->ops_list.end()) return;
  IO_STATE& s = io();
  if (first) ++s.done_on_lists;
  if (PLAT_IO_FILE(f->number) != f) return;  // found by the look over the files
  s.done.push_back(DONE_ENTRY{op->seq, f->number});
  if (s.done.size() <= s.done_tidy_at) return;
  // Completions collected from their own file or dropped leave entries
  // behind: they go here, so a program that never waits on any file keeps
  // no more than it has outstanding.
  std::deque<DONE_ENTRY> kept;
  for (const DONE_ENTRY& e : s.done) {
    PLAT_FILE* x = nullptr;
    bool front = false;
    if (done_op(e, &x, &front) != nullptr) kept.push_back(e);
  }
  s.done.swap(kept);
  s.done_tidy_at = std::max<size_t>(1024, 2 * s.done.size());
}

bool has_outstanding(PLAT_FILE* f) {
  if (f != nullptr) return !f->ops_list.empty();
  for (PLAT_FILE* x : io().files)
    if (x != nullptr && !x->ops_list.empty()) return true;
  return false;
}

void remove_op(PLAT_FILE* f, PLAT_IO_OP* op) {
  auto it = std::find(f->ops_list.begin(), f->ops_list.end(), op);
  if (it != f->ops_list.end()) {
    f->ops_list.erase(it);
    if (op->done) --io().done_on_lists;
  }
  ++io().changes;
}

void drop_op(PLAT_FILE* f, PLAT_IO_OP* op) {
  if (!op->done && f->ops->cancel != nullptr) f->ops->cancel(f, op);
  remove_op(f, op);
  op_free(op);
}

// Issues one operation. Waited (depth 0, or force_wait): runs it to its end
// and returns its condition code, *count_out its count. Nowait: starts it.
int16_t issue(int16_t filenum, PLAT_OP_KIND kind, char* buffer, int32_t write_count, int32_t read_count,
              int32_t tag, int32_t* count_out, bool force_wait = false, const int32_t* params = nullptr,
              int16_t* last_params = nullptr) {
  if (count_out) *count_out = 0;
  PLAT_FILE* f = file_or_error(filenum);
  if (f == nullptr) return PLAT_CCL;
  int16_t err = FEOK;
  if (write_count < 0 || read_count < 0 || write_count > 57344 || read_count > 57344)
    err = FEBADCOUNT;
  else if (buffer == nullptr && (write_count > 0 || read_count > 0))
    err = FEBOUNDSERR;
  bool waited = force_wait || f->nowait_depth == 0;
  if (err == FEOK && !waited && static_cast<int>(f->ops_list.size()) >= f->nowait_depth) err = FETOOMANY;
  if (err != FEOK) {
    f->last_error = err;
    return PLAT_CCL;
  }
  // A waited operation lives only for this call (it completes before the
  // call returns and no list holds it): on the stack, with no allocation.
  PLAT_IO_OP waited_op;
  PLAT_IO_OP* op = waited ? &waited_op : op_new();
  op->kind = kind;
  op->buffer = buffer;
  op->write_count = write_count;
  op->read_count = read_count;
  op->tag = tag;
  if (params)
    for (int i = 0; i < 3; ++i) op->param[i] = params[i];
  if (!waited) f->ops_list.push_back(op);
  if (kind == PLAT_OP_SETMODE && op->param[0] == 30) {
    // The completion order is the table's, the same for every kind of file.
    op->last_params[0] = f->completion_order < 0 ? int16_t{0} : f->completion_order;
    op->last_params[1] = 0;
    f->completion_order = static_cast<int16_t>(op->param[1]);
    PLAT_IO_COMPLETE(f, op, 0, FEOK);
    err = FEOK;
  } else {
    err = f->ops->start(f, op);
  }
  if (err != FEOK) {
    if (!waited) {
      remove_op(f, op);
      op_free(op);
    }
    f->last_error = err;
    return PLAT_CCL;
  }
  if (!waited) {
    if (last_params && op->done) std::memcpy(last_params, op->last_params, sizeof op->last_params);
    f->last_error = FEOK;
    return PLAT_CCE;
  }
  while (!op->done) io_round(INT64_MAX);
  if (count_out) *count_out = op->count;
  if (last_params) std::memcpy(last_params, op->last_params, sizeof op->last_params);
  f->last_error = op->error;
  return op->cc;
}

std::string upper(const char* s, int16_t len) {
  std::string r(s, static_cast<size_t>(len));
  for (char& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return r;
}

}  // namespace

// ---- the internal interface ----

void PLAT_IO_ROUND(int64_t until_node_us) { io_round(until_node_us); }

int64_t PLAT_IO_ROUND_US() { return io().round_us; }

void PLAT_IO_WAKE() { io().woken = true; }

void PLAT_IO_ADD_PREWAIT(bool (*fn)()) {
  auto& w = io().prewait;
  if (std::find(w.begin(), w.end(), fn) == w.end()) w.push_back(fn);
}

void PLAT_IO_ADD_IDLE(bool (*fn)()) {
  auto& w = io().idle;
  if (std::find(w.begin(), w.end(), fn) == w.end()) w.push_back(fn);
}

void PLAT_IO_ADD_OPENER(PLAT_OPENER opener) {
  auto& o = io().openers;
  if (std::find(o.begin(), o.end(), opener) == o.end()) o.push_back(opener);
}

PLAT_FILE* PLAT_IO_FILE(int16_t filenum) {
  auto& fs = io().files;
  if (filenum < 0 || static_cast<size_t>(filenum) >= fs.size()) return nullptr;
  return fs[static_cast<size_t>(filenum)];
}

void PLAT_IO_COMPLETE(PLAT_FILE* f, PLAT_IO_OP* op, int32_t count, int16_t error, int16_t cc) {
  const bool first = !op->done;
  op->done = true;
  op->count = count;
  op->error = error;
  op->cc = (cc == 2) ? cc_of(error) : cc;
  op->seq = ++io().seq;
  note_done(f, op, first);
  ++io().changes;
}

int PLAT_IO_WATCH(int fd, uint32_t events, PLAT_WATCH_FN fn, void* ctx) {
  int ep = epoll_fd();
  if (ep < 0) return -1;
  epoll_event ev{};
  ev.events = events;
  ev.data.fd = fd;
  if (fd < 0 || fn == nullptr) return -1;
  auto& ws = io().watches;
  bool known = static_cast<size_t>(fd) < ws.size() && ws[static_cast<size_t>(fd)].fn != nullptr;
  if (epoll_ctl(ep, known ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, fd, &ev) != 0) return -1;
  if (static_cast<size_t>(fd) >= ws.size()) ws.resize(static_cast<size_t>(fd) + 1);
  ws[static_cast<size_t>(fd)] = WATCH{fn, ctx};
  return 0;
}

void PLAT_IO_UNWATCH(int fd) {
  auto& ws = io().watches;
  if (fd < 0 || static_cast<size_t>(fd) >= ws.size() || ws[static_cast<size_t>(fd)].fn == nullptr) return;
  epoll_ctl(epoll_fd(), EPOLL_CTL_DEL, fd, nullptr);
  ws[static_cast<size_t>(fd)] = WATCH{};
}

void PLAT_IO_RESET() {
  auto& fs = io().files;
  for (size_t i = 0; i < fs.size(); ++i)
    if (fs[i] != nullptr) FILE_CLOSE_(static_cast<int16_t>(i));
  fs.clear();
  plat_timers_reset();
  plat_receive_reset();
  io().last_error_any = FEOK;
}

// ---- opens ----

int16_t FILE_OPEN_(const char* name, int16_t length, int16_t* filenum, int16_t access, int16_t exclusion,
                   int16_t nowait, int16_t sync_or_receive_depth, int16_t options) {
  if (filenum == nullptr) return FEMISSPARM;
  *filenum = -1;
  int16_t err = FEOK;
  if (name == nullptr)
    err = FEMISSPARM;
  else if (length <= 0 || length > 47 || std::memchr(name, '\0', static_cast<size_t>(length)) != nullptr)
    err = FEBADNAME;
  else if (access < 0 || access > 2 || (exclusion != 0 && exclusion != 1 && exclusion != 3) || nowait < 0 ||
           nowait > 15 || sync_or_receive_depth < 0 || ((options & PLAT_OPEN_NOWAIT) && nowait == 0))
    err = FEBADPARMVALUE;
  if (err != FEOK) {
    io().last_error_any = err;
    return err;
  }
  PLAT_OPEN_ARGS a{upper(name, length), access, exclusion, nowait, sync_or_receive_depth, options};
  PLAT_FILE* f = nullptr;
  bool receive = a.name == "$RECEIVE";
  if (receive) {
    err = PLAT_IO_FILE(0) != nullptr ? int16_t{FEINUSE} : plat_open_receive(a, &f);
  } else if (a.name == PLAT_HOMETERM_NAME()) {
    err = plat_open_hometerm(a, &f);
  } else {
    err = -1;
    for (PLAT_OPENER o : io().openers) {
      err = o(a, &f);
      if (err != -1) break;
    }
    if (err == -1) err = plat_open_disk(a, &f);
  }
  if (err != FEOK) {
    io().last_error_any = err;
    return err;
  }
  auto& fs = io().files;
  size_t n = 0;
  if (!receive) {
    n = 1;
    while (n < fs.size() && fs[n] != nullptr) ++n;
  }
  if (n >= fs.size()) fs.resize(n + 1, nullptr);
  fs[n] = f;
  f->number = static_cast<int16_t>(n);
  if (f->name.empty()) f->name = a.name;
  f->access = access;
  f->exclusion = exclusion;
  f->nowait_depth = nowait;
  f->sync_depth = sync_or_receive_depth;
  f->options = options;
  f->last_error = FEOK;
  *filenum = f->number;
  if (options & PLAT_OPEN_NOWAIT) {
    PLAT_IO_OP* op = op_new();
    op->kind = PLAT_OP_OPEN;
    op->tag = -1;
    f->ops_list.push_back(op);
    int16_t oerr = f->ops->start_open != nullptr ? f->ops->start_open(f, op) : int16_t{FEOK};
    if (f->ops->start_open == nullptr || oerr != FEOK) PLAT_IO_COMPLETE(f, op, 0, oerr);
  }
  return FEOK;
}

int16_t FILE_CLOSE_(int16_t filenum) {
  PLAT_FILE* f = file_or_error(filenum);
  if (f == nullptr) return FENOTOPEN;
  while (!f->ops_list.empty()) drop_op(f, f->ops_list.front());
  f->ops->close(f);
  io().files[static_cast<size_t>(filenum)] = nullptr;
  delete f;
  return FEOK;
}

// ---- operations ----

int16_t READX(int16_t filenum, char* buffer, int32_t read_count, int32_t* count_read, int32_t tag) {
  return issue(filenum, PLAT_OP_READ, buffer, 0, read_count, tag, count_read);
}

int16_t READUPDATEX(int16_t filenum, char* buffer, int32_t read_count, int32_t* count_read, int32_t tag) {
  return issue(filenum, PLAT_OP_READUPDATE, buffer, 0, read_count, tag, count_read);
}

int16_t WRITEX(int16_t filenum, const char* buffer, int32_t write_count, int32_t* count_written, int32_t tag) {
  return issue(filenum, PLAT_OP_WRITE, const_cast<char*>(buffer), write_count, 0, tag, count_written);
}

int16_t WRITEUPDATEX(int16_t filenum, const char* buffer, int32_t write_count, int32_t* count_written,
                     int32_t tag) {
  return issue(filenum, PLAT_OP_WRITEUPDATE, const_cast<char*>(buffer), write_count, 0, tag, count_written);
}

int16_t WRITEREADX(int16_t filenum, char* buffer, int32_t write_count, int32_t read_count, int32_t* count_read,
                   int32_t tag) {
  return issue(filenum, PLAT_OP_WRITEREAD, buffer, write_count, read_count, tag, count_read);
}

int16_t SETMODE(int16_t filenum, int16_t function, int16_t param1, int16_t param2, int16_t* last_params) {
  int32_t p[3] = {function, param1, param2};
  return issue(filenum, PLAT_OP_SETMODE, nullptr, 0, 0, 0, nullptr, true, p, last_params);
}

int16_t SETMODENOWAIT(int16_t filenum, int16_t function, int16_t param1, int16_t param2, int16_t* last_params,
                      int32_t tag) {
  int32_t p[3] = {function, param1, param2};
  return issue(filenum, PLAT_OP_SETMODE, nullptr, 0, 0, tag, nullptr, false, p, last_params);
}

int16_t CONTROL(int16_t filenum, int16_t operation, int32_t param, int32_t tag) {
  int32_t p[3] = {operation, param, 0};
  return issue(filenum, PLAT_OP_CONTROL, nullptr, 0, 0, tag, nullptr, false, p);
}

// ---- the completion wait ----

int16_t AWAITIOX(int16_t* filenum, char** buffer_addr, int32_t* count, int32_t* tag, int32_t time_limit) {
  if (filenum == nullptr) {
    io().last_error_any = FEMISSPARM;
    return PLAT_CCL;
  }
  PLAT_FILE* f = nullptr;
  if (*filenum != -1) {
    f = file_or_error(*filenum);
    if (f == nullptr) return PLAT_CCL;
  }
  auto fail = [&](int16_t err) {
    if (f != nullptr) f->last_error = err;
    io().last_error_any = err;
    if (count) *count = 0;
    return PLAT_CCL;
  };
  // A limit of 0 is one look (and one poll when nothing is there): no clock
  // is read for it.
  int64_t deadline = time_limit < 0 ? INT64_MAX : time_limit == 0 ? 0 : PLAT_MONO_US() + int64_t{time_limit} * 10000;
  bool polled = false;
  if (f == nullptr) io().woken = false;
  for (;;) {
    PLAT_FILE* of = nullptr;
    PLAT_IO_OP* op = nullptr;
    // On any file the completion entries give the oldest; the look over
    // every file finds one that has none (before the round's wait only).
    if ((f == nullptr && take_done(&of, &op)) || find_completed(f, &of, &op)) {
      remove_op(of, op);
      *filenum = of->number;
      if (buffer_addr) *buffer_addr = op->buffer;
      if (count) *count = op->count;
      if (tag) *tag = op->tag;
      of->last_error = op->error;
      io().last_error_any = op->error;
      int16_t cc = op->cc;
      op_free(op);
      return cc;
    }
    if (f == nullptr) {
      bool started = false;
      for (auto fn : io().idle) started = fn() || started;
      if (started) continue;
      if (io().woken) {
        io().woken = false;
        *filenum = -1;
        return fail(FETIMEDOUT);
      }
    }
    if (!has_outstanding(f) && (f != nullptr || !plat_timer_calls_pending())) return fail(FENONEOUT);
    if (polled && time_limit >= 0 && (time_limit == 0 || PLAT_MONO_US() >= deadline)) {
      if (f != nullptr && time_limit > 0) {
        // The limit ran out on a specific file: its oldest operation goes.
        PLAT_IO_OP* oldest = f->ops_list.front();
        if (buffer_addr) *buffer_addr = oldest->buffer;
        if (tag) *tag = oldest->tag;
        drop_op(f, oldest);
      }
      return fail(FETIMEDOUT);
    }
    io_round(time_limit < 0 ? INT64_MAX : deadline);
    polled = true;
  }
}

int16_t CANCEL(int16_t filenum) {
  PLAT_FILE* f = file_or_error(filenum);
  if (f == nullptr) return PLAT_CCL;
  if (!f->ops_list.empty()) drop_op(f, f->ops_list.front());
  f->last_error = FEOK;
  return PLAT_CCE;
}

int16_t CANCELREQ(int16_t filenum, int32_t tag) {
  PLAT_FILE* f = file_or_error(filenum);
  if (f == nullptr) return PLAT_CCL;
  for (PLAT_IO_OP* op : f->ops_list)
    if (op->tag == tag) {
      drop_op(f, op);
      break;
    }
  f->last_error = FEOK;
  return PLAT_CCE;
}

// ---- file information ----

int16_t FILE_GETINFO_(int16_t filenum, int16_t* last_error, char* name, int16_t name_max, int16_t* name_len,
                      int16_t* type_info, int16_t* flags) {
  if (filenum == -1) {
    if (last_error) *last_error = io().last_error_any;
    if (name_len) *name_len = 0;
    return FEOK;
  }
  PLAT_FILE* f = PLAT_IO_FILE(filenum);
  if (f == nullptr) return FENOTOPEN;
  if (last_error) *last_error = f->last_error;
  int16_t err = FEOK;
  if (name != nullptr || name_len != nullptr) {
    auto n = static_cast<int16_t>(f->name.size());
    if (name != nullptr) {
      if (n > name_max) {
        err = FEBUFTOOSMALL;
      } else {
        std::memcpy(name, f->name.data(), static_cast<size_t>(n));
      }
    }
    if (name_len) *name_len = n;
  }
  if (type_info) std::memcpy(type_info, f->type_info, sizeof f->type_info);
  if (flags) *flags = f->nowait_depth > 0 ? 1 : 0;
  return err;
}

int16_t FILE_GETINFOLIST_(int16_t filenum, const int16_t* items, int16_t item_count, int16_t* result,
                          int16_t result_max_bytes, int16_t* result_len, int16_t* error_item) {
  if (result_len) *result_len = 0;
  if (items == nullptr || result == nullptr || item_count < 0) return FEMISSPARM;
  PLAT_FILE* f = nullptr;
  if (filenum != -1) {
    f = PLAT_IO_FILE(filenum);
    if (f == nullptr) return FENOTOPEN;
  }
  auto* out = reinterpret_cast<char*>(result);
  int used = 0;
  for (int i = 0; i < item_count; ++i) {
    int16_t item = items[i];
    std::vector<int16_t> words;
    std::string bytes;
    bool ok = true;
    if (f == nullptr) {
      if (item == 19) {
        int16_t hi = -1;
        const auto& fs = io().files;
        for (size_t k = 0; k < fs.size(); ++k)
          if (fs[k] != nullptr) hi = static_cast<int16_t>(k);
        words.push_back(hi);
      } else if (item == 5) {
        words.push_back(io().last_error_any);
      } else {
        ok = false;
      }
    } else {
      switch (item) {
        case 1: words.push_back(static_cast<int16_t>(f->name.size())); break;
        case 2: bytes = f->name; break;
        case 5: words.push_back(f->last_error); break;
        case 21: words.push_back(f->access); break;
        case 22: words.push_back(f->exclusion); break;
        case 24: words.push_back(f->sync_depth); break;
        case 25: words.push_back(f->nowait_depth); break;
        case 30: words.push_back(f->type_info[0]); break;
        case 31: words.push_back(f->type_info[1]); break;
        case 34: words.push_back(static_cast<int16_t>(f->ops_list.size())); break;
        default: ok = false;
      }
    }
    if (!ok) {
      if (error_item) *error_item = static_cast<int16_t>(i);
      return FEINVALOP;
    }
    int need = words.empty() ? static_cast<int>((bytes.size() + 1) / 2 * 2) : static_cast<int>(words.size() * 2);
    if (used + need > result_max_bytes) {
      if (error_item) *error_item = static_cast<int16_t>(i);
      return FEBUFTOOSMALL;
    }
    if (words.empty()) {
      std::memset(out + used, 0, static_cast<size_t>(need));
      std::memcpy(out + used, bytes.data(), bytes.size());
    } else {
      std::memcpy(out + used, words.data(), static_cast<size_t>(need));
    }
    used += need;
  }
  if (result_len) *result_len = static_cast<int16_t>(used);
  return FEOK;
}
