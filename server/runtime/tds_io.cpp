// Nowait file I/O of tasks: waits with time limits, delay, opens, wrappers, cancel.
#include <algorithm>
#include <cstring>

#include "platform/base/clock.h"
#include "platform/base/errors.h"
#include "platform/files/kskind.h"
#include "platform/io/fileio.h"
#include "runtime/lb_logmsg.h"
#include "runtime/lb_proc.h"
#include "runtime/tds_internal.h"

// Lets a task do nowait file I/O as if its calls blocked: a wrapper issues the operation, then
// waits in TDS_AWAITIOX, which gives up control until a completion, an inter-task message or a
// timer readies the task. Each wait leaves its outcome in the task's current ICB, from which
// counts, condition codes and errors are read. Completions that came while the owner waited
// elsewhere stay queued in the file's FCB, with the file number in the task's file_list, and a
// later wait takes them before it gives up control. Opening registers the file to the calling
// task; closing drops the registration first.
int64_t tds_now() { return PLAT_MONO_US(); }

namespace {

// Takes the oldest queued completion for the file (for -1: of the first file
// of the task's list). false when none.
bool take_queued(TCB* t, int16_t want) {
  FCB* f = nullptr;
  if (want == -1) {
    if (t->file_list.empty()) return false;
    f = tds_fcb(t->file_list.front());
  } else {
    f = tds_fcb(want);
    // Only the owner may take a file's completions; for another task the file counts as having
    // none.
    if (f == nullptr || f->owner_tcb != t || f->queued.empty()) return false;
  }
  if (f == nullptr || f->queued.empty()) return false;
  t->current = f->queued.front();
  f->queued.pop_front();
  tds_record_error(f, t->current.error);
  // A file stays in file_list only while it has queued completions. An emptied file left at the
  // front would make a wait on -1 find nothing, although files behind it have completions.
  if (f->queued.empty()) {
    auto it = std::find(t->file_list.begin(), t->file_list.end(), f->file);
    if (it != t->file_list.end()) t->file_list.erase(it);
  }
  return true;
}

void timed_out(TCB* t, int16_t file) {
  // A time-out looks like a failed completion with no buffer and a count of 0. The timer tag needs
  // its own -1, since the cleared ICB would hold 0 there and only -1 means none.
  t->current = ICB{};
  t->current.file = file;
  t->current.error = FETIMEDOUT;
  t->current.cc = -1;
  t->current.timer_tag = -1;
}

// A wait on a file with a limit of 0 or 1 centisecond, by the platform.
void poll_file(TCB* t, int16_t file, int32_t limit) {
  FCB* f = TDS_TASK_GET_FCB(file);
  ICB icb;
  int16_t fn = file;
  char* buf = nullptr;
  int32_t count = 0, tag = 0;
  int16_t cc = AWAITIOX(&fn, &buf, &count, &tag, limit);
  icb = ICB{};
  icb.file = file;
  icb.buffer = buf;
  icb.count = count;
  icb.tag = tag;
  icb.cc = cc;
  icb.timer_tag = -1;
  // AWAITIOX gives only a condition code, so the error number is fetched separately, and only when
  // the code is not 0.
  if (cc != 0) FILE_GETINFO_(file, &icb.error);
  t->current = icb;
  tds_record_error(f, icb.error);
  // Only completions without error are counted here; a time-out is not.
  if (icb.error == 0) f->completions++;
}

// A task's wait or delay: its timer expires by a call that readies the task
// (no message through $RECEIVE and its task). 0, or 1 when the time is not
// above 0.
bool task_timer_expired(intptr_t task, int32_t tag) {
  tds_timer_expired(-1, task, tag);
  return true;
}

int16_t task_timer(int32_t timeout_cs, TCB* t, int16_t* tag) {
  for (;;) {
    int16_t cc = PLAT_TIMER_CALL(timeout_cs, task_timer_expired, static_cast<intptr_t>(t->number), tag);
    if (cc == PLAT_CCE) return 0;
    if (cc == PLAT_CCG) return 1;
    DELAY(100);  // every tag in use
  }
}

void unable(const char* text, int16_t file) { LB_LOGMSG(2, text, file, nullptr, 0, LB_OMIT, 1); }

// The shared second half of the wrappers: logs an error found right after the issue, then waits
// without a time limit and returns the wait's condition code.
int16_t after_issue(int16_t file, const char* text, int32_t* done) {
  int16_t err = 0;
  FILE_GETINFO_(file, &err);
  if (err != 0) unable(text, file);
  // A copy, because TDS_AWAITIOX overwrites the file number it is given.
  int16_t f = file;
  int32_t count = 0;
  int16_t cc = TDS_AWAITIOX(&f, nullptr, &count);
  if (done != nullptr) *done = count;
  return cc;
}

}  // namespace

int16_t TDS_AWAITIOX(int16_t* file, char** buffer, int32_t* count, int32_t* tag, int32_t time_limit) {
  if (file == nullptr) TDS_LOG_FATAL_MSG(TDS_RULE_BAD_FILE);
  TCB* t = tds_g.current;
  int16_t want = *file;
  // The awaited number itself becomes the state: -1 for anything, else a file or queue number. The
  // other states are -10 and below, so the two cannot be confused.
  t->state = want;
  bool own_queue = t->own_queue >= 0 && want == t->own_queue;
  bool done = false;
  // Inter-task messages go before file completions when the task waits for anything. A wait on the
  // task's own queue looks at messages only.
  if ((want == -1 || own_queue) && TDS_LOAD_ICB_ITASK(t)) done = true;
  if (!done && !own_queue && take_queued(t, want)) done = true;
  // A limit of 0 never gives up control: the queues were looked at above, so only a wait on one
  // particular file still has to ask the platform.
  if (!done && time_limit == 0) {
    if (want == -1 || own_queue)
      timed_out(t, want);
    else
      poll_file(t, want, 0);
    done = true;
  }
  if (!done && time_limit > 0) {
    int16_t ttag = -1;
    if (task_timer(time_limit, t, &ttag) == 0) {
      t->timer_tag = ttag;
      // Centiseconds to microseconds: a limit of 250 puts the deadline 2,500,000 microseconds from
      // now.
      t->deadline = tds_now() + static_cast<int64_t>(time_limit) * 10000;
      TDS_SAVE_CONTEXT();
      // The tag tells why the task was resumed: still set, a completion or message arrived and the
      // timer must be cancelled; -1, the time ran out.
      if (t->timer_tag != -1) {
        CANCELTIMEOUT(t->timer_tag);  // a completion came first
        t->timer_tag = -1;
      } else if (want == -1) {
        timed_out(t, -1);
      } else if (own_queue) {
        // The posted read must be withdrawn, or a later message could still be delivered to a
        // buffer the caller has stopped waiting on.
        if (t->read_kind != 0) TDS_ITASK_READ_CANCEL(t);
        timed_out(t, want);
      } else if (!take_queued(t, want)) {
        poll_file(t, want, 1);  // collects a late completion or cancels the operation
      }
      done = true;
    }
  }
  // Reached with a negative limit, or when no timer was started: the wait then has no end of its
  // own.
  if (!done) TDS_SAVE_CONTEXT();
  // Whichever way the wait ended, the outcome is now in t->current. A caller that passed -1 learns
  // from the file number which file or queue completed.
  t->state = TDS_ST_EXECUTING;
  *file = t->current.file;
  if (buffer != nullptr) *buffer = t->current.buffer;
  if (count != nullptr) *count = t->current.count;
  if (tag != nullptr) *tag = t->current.tag;
  return t->current.cc;
}

void TDS_DELAY(int32_t centiseconds) { TDS_DELAY_FROM(tds_now(), centiseconds); }

void TDS_DELAY_FROM(int64_t since_us, int32_t centiseconds) {
  // A delay of 0 or less returns without giving up control, so it does not let other tasks run.
  if (centiseconds <= 0) return;
  const int64_t now = tds_now();
  const int64_t length = static_cast<int64_t>(centiseconds) * 10000;
  // Counted from now when the instant is not a recent one of the past.
  if (since_us > now || since_us < now - TDS_DELAY_FROM_MAX_US) since_us = now;
  // With 2 centiseconds and an instant 600 microseconds ago, the delay ends 19,400 microseconds
  // from now. An instant 5,000 microseconds ago is over the 1,000 limit, so the full 20,000 count
  // from now.
  const int64_t deadline = since_us + length;
  TCB* t = tds_g.current;
  int16_t ttag = -1;
  for (;;) {
    // The deadline is absolute, so retries for want of a tag do not lengthen the delay.
    int16_t cc = PLAT_TIMER_CALL_AT(deadline, task_timer_expired, static_cast<intptr_t>(t->number), &ttag);
    if (cc == PLAT_CCE) break;
    if (cc == PLAT_CCG) return;  // over already
    DELAY(100);                  // every tag in use
  }
  t->timer_tag = ttag;
  t->deadline = deadline;
  t->state = TDS_ST_DELAY;
  TDS_SAVE_CONTEXT();
  // Clears the tag so that none is left over for the task's next wait.
  t->timer_tag = -1;
}

void TDS_FILE_OPEN_REGISTER(int16_t file) {
  if (file < 0) TDS_LOG_FATAL_MSG(TDS_RULE_INTERNAL);
  // A file number has one registration at a time; a second one ends the process.
  if (tds_fcb(file) != nullptr) TDS_LOG_FATAL_MSG(TDS_RULE_FILE_ASSIGNED);
  // The table is indexed by file number and grows on demand; numbers without a registration hold
  // nullptr.
  if (static_cast<size_t>(file) >= tds_g.files.size()) tds_g.files.resize(static_cast<size_t>(file) + 1, nullptr);
  FCB* f = new FCB();
  f->file = file;
  // The calling task becomes the owner, and take_queued serves completions to no other task.
  f->owner_tcb = tds_g.current;
  f->owner = tds_g.current->number;
  FILE_GETINFO_(file, nullptr, f->name, sizeof(f->name), &f->name_len, f->type_info);
  f->last_error = 0;
  tds_g.files[static_cast<size_t>(file)] = f;
}

void TDS_FILE_CLOSE_UNREGISTER(int16_t file) {
  FCB* f = tds_fcb(file);
  if (f == nullptr) return;
  TCB* t = f->owner_tcb;
  // The number must leave the owner's list before the FCB goes, or a wait on -1 could stop at a
  // file that no longer has one. Completions still queued are dropped with the FCB.
  auto it = std::find(t->file_list.begin(), t->file_list.end(), file);
  if (it != t->file_list.end()) t->file_list.erase(it);
  delete f;
  tds_g.files[static_cast<size_t>(file)] = nullptr;
}

int16_t TDS_FILE_OPEN_NOWAIT(int32_t open_limit, const char* name, int16_t length, int16_t* file, int16_t access,
                             int16_t exclusion, int16_t nowait, int16_t sync_or_receive_depth, int16_t options) {
  if (name == nullptr || file == nullptr || length <= 0) {
    if (file != nullptr) *file = -1;
    return FEMISSPARM;
  }
  // At least one nowait operation must be allowed, because the wrappers issue an operation and
  // then wait for its completion.
  if (nowait < 1) nowait = 1;
  // The added option makes the open itself nowait, so other tasks can run until it completes.
  int16_t err = FILE_OPEN_(name, length, file, access, exclusion, nowait, sync_or_receive_depth,
                           static_cast<int16_t>(options | PLAT_OPEN_NOWAIT));
  // Without a file number there is nothing to register or wait for.
  if (*file == -1) return err;
  TDS_FILE_OPEN_REGISTER(*file);
  int16_t f = *file;
  TDS_AWAITIOX(&f, nullptr, nullptr, nullptr, open_limit);
  // The file stays open and registered even when this error is not 0, a time-out included. The
  // caller must therefore judge by the returned error, not by *file alone, and close the file
  // itself.
  int16_t last = 0;
  TDS_FILE_GETINFO(*file, &last);
  return last;
}

int16_t TDS_FILE_OPEN(const char* name, int16_t length, int16_t* file, int16_t access, int16_t exclusion,
                      int16_t nowait, int16_t sync_or_receive_depth, int16_t options) {
  return TDS_FILE_OPEN_NOWAIT(-1, name, length, file, access, exclusion, nowait, sync_or_receive_depth, options);
}

int16_t TDS_FILE_OPEN_CHECK(const char* name, int16_t length, int16_t* file, int16_t access, int16_t exclusion,
                            int16_t nowait, int16_t sync_or_receive_depth, int16_t options) {
  // The caller must set *file negative before the first use; TDS_FILE_CLOSE sets it to -1 again,
  // so the next call reopens.
  if (file != nullptr && *file >= 0) return 0;
  return TDS_FILE_OPEN(name, length, file, access, exclusion, nowait, sync_or_receive_depth, options);
}

int16_t TDS_FILE_OPEN_CHECK_NOWAIT(int32_t open_limit, const char* name, int16_t length, int16_t* file,
                                   int16_t access, int16_t exclusion, int16_t nowait, int16_t sync_or_receive_depth,
                                   int16_t options) {
  if (file != nullptr && *file >= 0) return 0;
  return TDS_FILE_OPEN_NOWAIT(open_limit, name, length, file, access, exclusion, nowait, sync_or_receive_depth,
                              options);
}

int16_t TDS_FILE_OPEN_ABEND(const char* name, int16_t length, int16_t* file, int16_t access, int16_t exclusion,
                            int16_t nowait, int16_t sync_or_receive_depth, int16_t options) {
  int16_t err = TDS_FILE_OPEN(name, length, file, access, exclusion, nowait, sync_or_receive_depth, options);
  // Logged only when no file number was obtained; an open that got a number but completed with an
  // error just returns that error.
  if (file == nullptr || *file == -1)
    LB_LOGMSG(3, "UNABLE TO OPEN FILE", -1, name, name != nullptr ? length : 0, err, 1);
  return err;
}

int16_t TDS_FILE_CLOSE(int16_t* file) {
  if (file == nullptr || *file < 0) return 0;
  // Unregistering comes first, so no registration outlives the open file.
  TDS_FILE_CLOSE_UNREGISTER(*file);
  int16_t err = FILE_CLOSE_(*file);
  *file = -1;
  return err;
}

int16_t TDS_FILE_GETINFO(int16_t file, int16_t* last_error, char* name, int16_t name_max, int16_t* name_len,
                         int16_t* type_info) {
  // Answers from the FCB, not the platform, so only registered files are known here.
  FCB* f = tds_fcb(file);
  if (f == nullptr) return FENOTOPEN;
  if (last_error != nullptr) *last_error = f->last_error;
  if (name != nullptr) {
    // The name is cut to the caller's room and gets no terminating zero: 20 characters with a
    // name_max of 8 give 8 and a name_len of 8. Without a name buffer, name_len is the full
    // length.
    int16_t n = std::min<int16_t>(name_max, f->name_len);
    std::memcpy(name, f->name, static_cast<size_t>(std::max<int16_t>(0, n)));
    if (name_len != nullptr) *name_len = n;
  } else if (name_len != nullptr) {
    *name_len = f->name_len;
  }
  if (type_info != nullptr) std::memcpy(type_info, f->type_info, sizeof(f->type_info));
  return 0;
}

int16_t TDS_FILE_GETRECEIVEINFO(int16_t* info17) {
  const char* tr = tds_g.current->trailer;
  // Decodes the first 34 of the trailer's 44 bytes as big-endian words: bytes 0x01 0x2C give 300.
  // The unsigned casts keep a low byte of 0x80 or more from spreading its sign into the high byte.
  // The caller must provide 17 words.
  for (int i = 0; i < 17; ++i)
    info17[i] = static_cast<int16_t>((static_cast<uint8_t>(tr[2 * i]) << 8) | static_cast<uint8_t>(tr[2 * i + 1]));
  return 0;
}

int16_t TDS_FILE_GETRECEIVEINFO_TAG() {
  int16_t info[17];
  TDS_FILE_GETRECEIVEINFO(info);
  return info[2];
}

void TDS_INFO_COMPLETION(int16_t* cc) {
  if (cc != nullptr) *cc = tds_g.current->current.cc;
}

int16_t TDS_READX(int16_t file, char* buffer, int32_t count, int32_t* done) {
  TDS_TASK_GET_FCB(file);
  // The operation is nowait, so the buffer must stay valid and untouched until the wait in
  // after_issue ends; the same holds for the other transfers below.
  READX(file, buffer, count);
  return after_issue(file, "UNABLE TO READ", done);
}
int16_t TDS_READUPDATEX(int16_t file, char* buffer, int32_t count, int32_t* done) {
  TDS_TASK_GET_FCB(file);
  READUPDATEX(file, buffer, count);
  return after_issue(file, "UNABLE TO READUPDATE", done);
}
int16_t TDS_WRITEX(int16_t file, const char* buffer, int32_t count, int32_t* done) {
  TDS_TASK_GET_FCB(file);
  WRITEX(file, buffer, count);
  return after_issue(file, "UNABLE TO WRITE", done);
}
int16_t TDS_WRITEUPDATEX(int16_t file, const char* buffer, int32_t count, int32_t* done) {
  TDS_TASK_GET_FCB(file);
  WRITEUPDATEX(file, buffer, count);
  return after_issue(file, "UNABLE TO WRITEUPDATE", done);
}
int16_t TDS_WRITEREADX(int16_t file, char* buffer, int32_t write_count, int32_t read_count, int32_t* done) {
  TDS_TASK_GET_FCB(file);
  // One buffer serves both directions: the reply overwrites the request, so it must hold the
  // larger of the two counts.
  WRITEREADX(file, buffer, write_count, read_count);
  return after_issue(file, "UNABLE TO WRITEREAD", done);
}
int16_t TDS_READLOCKX(int16_t file, char* buffer, int32_t count, int32_t* done) {
  TDS_TASK_GET_FCB(file);
  READLOCKX(file, buffer, count);
  return after_issue(file, "UNABLE TO READLOCK", done);
}
int16_t TDS_READUPDATELOCKX(int16_t file, char* buffer, int32_t count, int32_t* done) {
  TDS_TASK_GET_FCB(file);
  READUPDATELOCKX(file, buffer, count);
  return after_issue(file, "UNABLE TO READUPDATELOCK", done);
}
int16_t TDS_WRITEUPDATEUNLOCKX(int16_t file, const char* buffer, int32_t count, int32_t* done) {
  TDS_TASK_GET_FCB(file);
  WRITEUPDATEUNLOCKX(file, buffer, count);
  return after_issue(file, "UNABLE TO WRITEUPDATEUNLOCK", done);
}
int16_t TDS_KEYPOSITIONX(int16_t file, const char* key, int16_t specifier, const int16_t* length_word,
                         int16_t mode) {
  return LB_KEYPOSITIONX(file, key, specifier, length_word, mode);
}
int16_t TDS_READX_FUNC(int16_t file, char* buffer, int32_t count, int32_t* done) {
  TDS_READX(file, buffer, count, done);
  // Returns the error number where TDS_READX returns the condition code. The current ICB still
  // belongs to this read, since nothing waits in between.
  return tds_g.current->current.error;
}
int16_t TDS_CONTROL(int16_t file, int16_t operation, int32_t param) {
  TDS_TASK_GET_FCB(file);
  CONTROL(file, operation, param);
  return after_issue(file, "UNABLE TO CONTROL", nullptr);
}
int16_t TDS_SETMODE(int16_t file, int16_t function, int16_t param1, int16_t param2) {
  TDS_TASK_GET_FCB(file);
  // The nowait form is used here too, so that only this task waits and not the whole process.
  SETMODENOWAIT(file, function, param1, param2);
  return after_issue(file, "UNABLE TO SETMODE", nullptr);
}
int16_t TDS_SETMODENOWAIT(int16_t file, int16_t function, int16_t param1, int16_t param2, int16_t* last_params) {
  TDS_TASK_GET_FCB(file);
  // Filled by the operation while the task waits; it lives on the task's own stack, so other tasks
  // running meanwhile do not disturb it.
  int16_t lp[2] = {0, 0};
  SETMODENOWAIT(file, function, param1, param2, lp);
  int16_t cc = after_issue(file, "UNABLE TO SETMODE", nullptr);
  // The caller's last_params is left untouched unless the operation succeeded.
  if (cc != 0) return cc;
  if (last_params != nullptr) std::memcpy(last_params, lp, sizeof(lp));
  return 0;
}

int16_t TDS_CANCELREQ(int16_t file, const int32_t* tag) {
  if (file < 0) return 0;
  TCB* t = tds_g.current;
  if (t->own_queue >= 0 && file == t->own_queue) {
    // On the task's own queue the only thing to cancel is its posted read; with none posted this
    // does nothing.
    if (t->read_kind != 0) TDS_ITASK_READ_CANCEL(t);
    return 0;
  }
  FCB* f = TDS_TASK_GET_FCB(file);
  f->last_error = 0;
  t->current.error = 0;
  // An operation whose completion is already queued is finished for the platform, so cancelling it
  // means discarding that completion. Without a tag the oldest goes.
  for (auto it = f->queued.begin(); it != f->queued.end(); ++it) {
    if (tag == nullptr || it->tag == *tag) {
      // The erase invalidates the iterator, which is harmless as the loop is left at once: one
      // call cancels one operation.
      f->queued.erase(it);
      if (f->queued.empty()) {
        auto l = std::find(t->file_list.begin(), t->file_list.end(), file);
        if (l != t->file_list.end()) t->file_list.erase(l);
      }
      return 0;
    }
  }
  // Nothing matching was queued, so the operation may still be outstanding and the platform is
  // asked to cancel it.
  int16_t cc = tag == nullptr ? CANCEL(file) : CANCELREQ(file, *tag);
  if (cc != 0) {
    int16_t err = 0;
    FILE_GETINFO_(file, &err);
    tds_record_error(f, err);
    t->current.error = err;
    return -1;
  }
  return 0;
}

int16_t TDS_CANCEL(int16_t file) { return TDS_CANCELREQ(file, nullptr); }
