// Inter-task queues, the $RECEIVE task and the timers it routes.
#include <algorithm>
#include <climits>
#include <cstring>

#include "platform/base/bigendian.h"
#include "platform/base/errors.h"
#include "platform/io/fileio.h"
#include "runtime/lb_logmsg.h"
#include "runtime/lb_otable.h"
#include "runtime/lb_proc.h"
#include "runtime/lb_xmem.h"
#include "runtime/tds_internal.h"

namespace {

// Moves messages between tasks through numbered queues and feeds $RECEIVE requests into one of
// them. A writer passes its message to write_detail, which hands it to a waiting reader or queues
// it, perhaps with a timer and perhaps suspending the writer. A read only posts a request in the
// task's record; deliver_tcb completes it once the task waits on its queue, called from a later
// write or from TDS_LOAD_ICB_ITASK. Messages that may need an answer hold a reply slot until
// reply_for empties it. TDS_TASK_RECEIVE runs as its own task and routes timer expiries back to
// tasks and queues.
bool can_take(TCB* r) {
  return r->read_kind != 0 && (r->state == r->own_queue || r->state == TDS_ST_ANY);
}

void remove_reader(ITASK* q, TCB* r) {
  auto it = std::find(q->readers.begin(), q->readers.end(), r);
  if (it != q->readers.end()) q->readers.erase(it);
}

// The slot's index is the reply tag. The first empty slot is reused, so with slots 0 and 2 taken
// the new tag is 1. The slot copies r->current, which must therefore be filled in before the call.
int16_t new_reply_slot(TCB* r) {
  for (size_t i = 0; i < r->reply_slots.size(); ++i)
    if (r->reply_slots[i] == nullptr) {
      r->reply_slots[i] = new ICB(r->current);
      return static_cast<int16_t>(i);
    }
  r->reply_slots.push_back(new ICB(r->current));
  return static_cast<int16_t>(r->reply_slots.size() - 1);
}

// Answers a reply slot of the replier.
void reply_for(TCB* replier, const char* buffer, int32_t count, int32_t* written, int16_t tag, int16_t error) {
  // Tag -1 means the message taken last. Answering that message resets last_reply_tag, so a second
  // reply with -1 finds no slot and ends in the fatal message.
  if (tag == -1) tag = replier->last_reply_tag;
  if (tag == replier->last_reply_tag) replier->last_reply_tag = -1;
  if (tag < 0 || static_cast<size_t>(tag) >= replier->reply_slots.size() ||
      replier->reply_slots[static_cast<size_t>(tag)] == nullptr)
    TDS_LOG_FATAL_MSG(TDS_RULE_BAD_REPLY_TAG);
  // The message is copied out first because the slot is freed here, which makes its tag available
  // for the next message.
  ICB s = *replier->reply_slots[static_cast<size_t>(tag)];
  delete replier->reply_slots[static_cast<size_t>(tag)];
  replier->reply_slots[static_cast<size_t>(tag)] = nullptr;
  if (written != nullptr) *written = 0;
  if (s.kind != 2) return;  // a plain message needs no answer
  TCB* w = TDS_TCB(s.sender);
  if (w == nullptr) return;
  int32_t n = (buffer != nullptr && count >= 0) ? count : 0;
  // The reply is cut to what the writer has room for: 100 bytes against a limit of 40 copies 40
  // and reports 40 in written. A null buffer or a negative count sends an empty reply.
  n = std::min(n, s.reply_limit);
  // s.data is the buffer the writer passed to TDS_ITASK_WRITEREAD, so the reply overwrites the
  // request in place. A replier that read by pointer may have built its answer right there, and
  // then there is nothing to copy.
  if (n > 0 && buffer != s.data) std::memcpy(s.data, buffer, static_cast<size_t>(n));
  // TDS_ITASK_WRITEREAD picks up its count and error from the writer's current message, so both
  // must be stored before the writer is made ready.
  w->current = s;
  w->current.buffer = s.data;
  w->current.count = n;
  w->current.error = error;
  w->current.cc = error != 0 ? -1 : 0;
  if (written != nullptr) *written = n;
  if (w->state == TDS_ST_ITASK_WR) tds_ready(w);
}

// Hands the message to the reader when it can take it now.
bool deliver_tcb(ITASK* q, const ICB& m, TCB* r) {
  // Posting a read is not enough: the task must also be waiting on its queue or on any file.
  // Otherwise the message stays with the caller, and nothing has been changed.
  if (!can_take(r)) return false;
  r->current = m;
  // Blocks from queue_block end in a trailer, which is kept in the task's record because the block
  // may be released below. The error and condition code come from it and must be set after the
  // assignment of m, which would overwrite them.
  if (q->receive != 0 && m.data != nullptr && tds_g.recv_block >= TDS_TRAILER_LEN) {
    const char* tr = m.data + tds_g.recv_block - TDS_TRAILER_LEN;
    std::memcpy(r->trailer, tr, TDS_TRAILER_LEN);
    r->current.error = be_get_i16(tr, 40);
    r->current.cc = be_get_i16(tr, 42);
  }
  // A read by pointer gets the message's own block. If the runtime allocated that block, it now
  // belongs to the reader.
  if (r->read_buffer == nullptr) {
    r->current.buffer = m.data;
  } else {
    // A copying read gets at most read_max bytes and the count says how many: a message of 100
    // bytes read with a maximum of 2 gives 2. The rest is lost, since a block owned by the runtime
    // is released here.
    int32_t n = std::min(m.count, r->read_max);
    if (n > 0) std::memcpy(r->read_buffer, m.data, static_cast<size_t>(n));
    r->current.buffer = r->read_buffer;
    r->current.count = n;
    if (m.runtime_owned != 0 && m.data != nullptr) LB_XMEM_PUT(m.data);
  }
  r->current.tag = r->read_tag;
  r->current.file = q->number;
  // The kind is saved before read_kind is cleared, because the reply handling below still needs
  // it. Clearing it lets the task post its next read.
  int16_t kind = r->read_kind;
  remove_reader(q, r);
  r->read_kind = 0;
  q->delivered++;
  // The running task gets here by taking from its own queue and must not be put on the ready list
  // again.
  if (r != tds_g.current) tds_ready(r);
  // Only a plain message taken by a plain read does without a reply slot. A read for update gets
  // one even for a plain message, and the later reply then merely frees it.
  if (m.kind == 1 && kind == 1) return true;
  r->last_reply_tag = new_reply_slot(r);
  if (kind == 1) reply_for(r, nullptr, 0, nullptr, r->last_reply_tag, 0);  // write-read taken by a read
  return true;
}

// Offers the message to the readers in list order and stops at the first that can take it; a
// reader that has posted but is not yet waiting is passed over. It walks a copy because
// deliver_tcb takes the served reader off the real list.
bool deliver_queue(ITASK* q, const ICB& m) {
  std::vector<TCB*> readers = q->readers;
  for (TCB* r : readers)
    if (deliver_tcb(q, m, r)) return true;
  return false;
}

// Direct delivery is tried first, so a message taken at once has no time in queue, starts no timer
// and cannot suspend its writer. With depth_rule false the caller is not suspended here, whatever
// the length of the queue.
void write_detail(ITASK* q, ICB m, bool depth_rule) {
  int64_t now = tds_now();
  m.time_in_queue = 0;
  m.queued_at = now;
  if (deliver_queue(q, m)) return;
  m.queue = q;
  m.timer_tag = -1;
  // A busy period begins when the queue stops being empty; TDS_LOAD_ICB_ITASK closes it when it
  // takes the last message.
  if (q->messages.empty()) q->busy_since = now;
  // A deadline counts only on a queue that has a time limit. Deadline 0 takes the queue's limit
  // and -1 means none for this message.
  if (q->time_limit > 0 && m.deadline != -1) {
    if (m.deadline == 0) m.deadline = now + static_cast<int64_t>(q->time_limit) * 10000;
    // Clock units become hundredths of a second: a limit of 250 sets the deadline 2,500,000
    // microseconds ahead and gives 250 back. A deadline already past, as on a message moved by
    // itask_timeout, still gets a timer of 1.
    int32_t cs = static_cast<int32_t>(std::max<int64_t>(1, (m.deadline - now) / 10000));
    int16_t tag = -1;
    // The -2 and the queue number come back with the expiry and lead tds_timer_expired to this
    // queue. If no timer can be started, timer_tag stays -1 and the message waits without a limit.
    if (LB_SIGNALTIMEOUT(cs, -2, q->number, &tag) == 0) m.timer_tag = tag;
  }
  q->messages.push_back(m);
  q->peak = std::max<int64_t>(q->peak, static_cast<int64_t>(q->messages.size()));
  TCB* w = tds_g.current;
  // The message is already queued when its writer is suspended: with depth 3 the fourth message
  // goes in and its writer then waits. A task that has this queue as its own is exempt, since it
  // could be the one that must read. read_process or itask_timeout wakes the writer.
  if (depth_rule && static_cast<int64_t>(q->messages.size()) > q->depth && m.no_flow == 0 && w->queue != q) {
    q->writers.push_back(w);
    w->target_queue = q->number;
    w->state = TDS_ST_ITASK_FULL;
    TDS_SAVE_CONTEXT();
  }
}

// Callers use the result without checking it, so an unknown number has to end in the fatal
// message.
ITASK* find_or_fatal(int16_t queue) {
  ITASK* q = TDS_ITASK_FIND(queue);
  if (q == nullptr) TDS_LOG_FATAL_MSG(TDS_RULE_BAD_QUEUE);
  return q;
}

// The default marks the data as owned by the runtime, so a copying read releases it. Callers that
// pass memory of their own must set runtime_owned to 0 before write_detail. The zeroed deadline
// selects the queue's time limit.
ICB new_message(ITASK* q, char* data, int32_t count) {
  ICB m{};
  m.kind = 1;
  m.file = q->number;
  m.count = count;
  m.sender = tds_g.current->number;
  m.runtime_owned = -1;
  m.timer_tag = -1;
  m.data = data;
  m.buffer = data;
  return m;
}

char* copy_block(const char* buffer, int32_t count) {
  char* b = static_cast<char*>(LB_XMEM_GET_TRANSIENT(std::max(count, 1)));
  if (count > 0) std::memcpy(b, buffer, static_cast<size_t>(count));
  return b;
}

// Posts the read and returns without looking for a message. One read may be outstanding per task,
// because its buffer, limit and tag are held in single fields of the task's record.
void read_process(int16_t kind, char* buffer, int32_t max, int32_t tag) {
  TCB* t = tds_g.current;
  if (t->queue == nullptr) TDS_LOG_FATAL_MSG(TDS_RULE_NO_QUEUE);
  if (t->read_kind != 0) TDS_LOG_FATAL_MSG(TDS_RULE_READ_OUTSTANDING);
  ITASK* q = t->queue;
  // Ordered readers stand by task number: task 7 joining 2, 5 and 9 goes in before 9. Other
  // readers are served in the order they posted.
  if (t->ordered_readers != 0) {
    auto it = std::find_if(q->readers.begin(), q->readers.end(), [t](TCB* r) { return r->number >= t->number; });
    q->readers.insert(it, t);
  } else {
    q->readers.push_back(t);
  }
  t->read_kind = kind;
  t->read_tag = tag;
  t->read_max = max;
  t->read_buffer = buffer;
  // Suspended writers are released when a read is posted, not when a message is taken, and then
  // all of them together, provided the queue is back within its depth.
  if (static_cast<int64_t>(q->messages.size()) <= q->depth)
    while (!q->writers.empty()) {
      TCB* w = q->writers.front();
      q->writers.pop_front();
      tds_ready(w);
    }
}

}  // namespace

// A queue's number is 1000 plus its index, so 1003 is entry 3 and file numbers below 1000 give
// null. Entries must keep their places in the vector for the numbers to stay valid.
ITASK* TDS_ITASK_FIND(int16_t queue) {
  int32_t i = queue - 1000;
  if (i < 0 || i >= static_cast<int32_t>(tds_g.queues.size())) return nullptr;
  return tds_g.queues[static_cast<size_t>(i)];
}

void TDS_ITASK_INIT2(TCB* tcb, int16_t* queue, int32_t depth, int16_t flags) {
  if (tcb->queue != nullptr) TDS_LOG_FATAL_MSG(TDS_RULE_QUEUE_EXISTS);
  tcb->ordered_readers = (flags & 1) != 0 ? -1 : 0;
  ITASK* q = nullptr;
  // With -1 a new queue is made and its number returned through the same argument. Otherwise the
  // task joins an existing queue, whose depth stays as it was, so that several tasks can read from
  // one queue.
  if (*queue == -1) {
    q = new ITASK();
    q->number = static_cast<int16_t>(1000 + tds_g.queues.size());
    q->depth = depth;
    q->period_start = tds_now();
    tds_g.queues.push_back(q);
  } else {
    q = find_or_fatal(*queue);
  }
  tcb->queue = q;
  tcb->own_queue = q->number;
  tcb->last_reply_tag = -1;
  *queue = q->number;
}

void TDS_ITASK_INIT(int16_t* queue, uint16_t depth, int16_t flags) {
  TDS_ITASK_INIT2(tds_g.current, queue, depth, flags);
}

// A positive first word is simply the queue number. Otherwise attrs is a list of codes ended by
// -7, each code followed by its operand, if any: -1, 1002, -2, -7 writes to queue 1002 without
// flow control. A list with no -1 entry leaves the queue at -1, which is fatal.
void TDS_ITASK_WRITE(const int16_t* attrs, char* buffer, int32_t count) {
  int16_t queue = -1;
  bool no_flow = false, sysmsg = false, by_ptr = false;
  int64_t deadline = 0;
  if (attrs[0] > 0) {
    queue = attrs[0];
  } else {
    const int16_t* p = attrs;
    for (bool end = false; !end;) {
      switch (*p++) {
        case -1: queue = *p++; break;
        case -2: no_flow = true; break;
        case -3: no_flow = sysmsg = true; break;
        // The 32-bit operand fills two words and is copied bytewise, as the list guarantees only
        // 16-bit alignment. It counts hundredths of a second from now, so 500 means 5,000,000
        // microseconds ahead. The pointer must step over the operand, or its halves would be read
        // as codes.
        case -4: {
          int32_t cs;
          std::memcpy(&cs, p, 4);
          p += 2;
          deadline = cs == -1 ? -1 : tds_now() + static_cast<int64_t>(cs) * 10000;
          break;
        }
        case -5: std::memcpy(&deadline, p, 8); p += 4; break;
        case -6: by_ptr = true; break;
        case -7: end = true; break;
        default: TDS_LOG_FATAL_MSG(TDS_RULE_BAD_ATTRIBUTE);
      }
    }
  }
  ITASK* q = find_or_fatal(queue);
  ICB m = new_message(q, by_ptr ? buffer : copy_block(buffer, count), count);
  m.no_flow = no_flow ? -1 : 0;
  m.sysmsg = sysmsg ? -1 : 0;
  m.deadline = deadline;
  if (by_ptr) m.runtime_owned = 0;
  write_detail(q, m, true);
}

// The block is neither copied nor released by the delivery, so it must stay valid until the
// receiver has finished with it.
void TDS_ITASK_WRITE_PTR(int16_t queue, char* block, int32_t count) {
  ITASK* q = find_or_fatal(queue);
  ICB m = new_message(q, block, count);
  m.runtime_owned = 0;
  write_detail(q, m, true);
}

// Written without flow control, so the caller is not suspended even when the queue is over its
// depth.
void TDS_ITASK_WRITE_SYSMSG(int16_t queue, const char* buffer, int32_t count) {
  ITASK* q = find_or_fatal(queue);
  ICB m = new_message(q, copy_block(buffer, count), count);
  m.no_flow = -1;
  m.sysmsg = -1;
  write_detail(q, m, true);
}

// The buffer is passed uncopied and also receives the reply, so it must have room for the larger
// of write_count and reply_limit.
int16_t TDS_ITASK_WRITEREAD(int16_t queue, char* buffer, int32_t write_count, int32_t reply_limit,
                            int32_t* reply_count) {
  ITASK* q = find_or_fatal(queue);
  TCB* t = tds_g.current;
  ICB m = new_message(q, buffer, write_count);
  m.kind = 2;
  m.runtime_owned = 0;
  m.reply_limit = reply_limit;
  // The state is set before the write because a reader with a plain read answers inside
  // write_detail, and reply_for readies only a task in this state. The depth rule is off since it
  // would replace this state with the one for a full queue.
  t->state = TDS_ST_ITASK_WR;
  t->target_queue = q->number;
  write_detail(q, m, false);
  TDS_SAVE_CONTEXT();
  if (reply_count != nullptr) *reply_count = t->current.count;
  return t->current.error;
}

void TDS_ITASK_READ(char* buffer, int32_t max, int32_t tag) { read_process(1, buffer, max, tag); }
// The null buffer tells deliver_tcb to hand over the block itself instead of copying it.
void TDS_ITASK_READ_PTR(int32_t tag) { read_process(1, nullptr, 0, tag); }
void TDS_ITASK_READUPDATE(char* buffer, int32_t max, int32_t tag) { read_process(2, buffer, max, tag); }
void TDS_ITASK_READUPDATE_PTR(int32_t tag) { read_process(2, nullptr, 0, tag); }

void TDS_ITASK_REPLY(const char* buffer, int32_t count, int32_t* written, int16_t reply_tag, int16_t error) {
  reply_for(tds_g.current, buffer, count, written, reply_tag, error);
}

// Also harmless for a task with no read posted. Clearing read_kind lets the task post again
// without the fatal message for an outstanding read.
void TDS_ITASK_READ_CANCEL(TCB* tcb) {
  if (tcb->queue != nullptr) remove_reader(tcb->queue, tcb);
  tcb->read_kind = 0;
}

// Returns -1 with the oldest message left in the queue, or 0 with the outputs untouched. The data
// pointer refers to the message's own block, which a copying read may release.
int16_t TDS_ITASK_PEEK(char** data, int32_t* count) {
  ITASK* q = tds_g.current->queue;
  if (q == nullptr || q->messages.empty()) return 0;
  if (data != nullptr) *data = q->messages.front().data;
  if (count != nullptr) *count = q->messages.front().count;
  return -1;
}

// can_take is checked before the message leaves the queue, because the result of deliver_tcb is
// not looked at below and a refused message would be lost.
bool TDS_LOAD_ICB_ITASK(TCB* t) {
  ITASK* q = t->queue;
  if (q == nullptr || q->messages.empty() || !can_take(t)) return false;
  int64_t now = tds_now();
  ICB m = q->messages.front();
  m.time_in_queue = now - m.queued_at;
  // The timer is cancelled once the message is on its way out, so that a later expiry does not
  // look for it.
  if (m.timer_tag != -1) CANCELTIMEOUT(m.timer_tag);
  m.timer_tag = -1;
  q->delivered_from_queue++;
  q->queue_time += m.time_in_queue;
  q->messages.pop_front();
  if (q->messages.empty()) {
    q->busy_periods++;
    q->busy_time += now - q->busy_since;
    q->busy_since = 0;
  }
  deliver_tcb(q, m, t);
  return true;
}

void TDS_ITASK_TIMER2(int16_t queue, int32_t limit, int16_t timeout_queue) {
  ITASK* q = TDS_ITASK_FIND(queue);
  if (q == nullptr) TDS_LOG_FATAL_MSG(TDS_RULE_NO_QUEUE);
  find_or_fatal(timeout_queue);
  // A negative limit counts as 0, which switches timing off. The new limit applies to messages
  // queued from now on; those already queued keep the timers they have.
  q->time_limit = std::max(0, limit);
  q->timeout_queue = timeout_queue;
}

void TDS_ITASK_TIMER(int32_t limit, int16_t timeout_queue) {
  TDS_ITASK_TIMER2(tds_g.current->own_queue, limit, timeout_queue);
}

int16_t TDS_INFO_ITASK_NBR(int32_t task) {
  TCB* t = task == -1 ? tds_g.current : TDS_TCB(task);
  if (t == nullptr) return 0;
  return t->own_queue;
}

int16_t TDS_INFO_ITASK_PFULL(int16_t queue) {
  ITASK* q = TDS_ITASK_FIND(queue == -1 ? tds_g.current->own_queue : queue);
  if (q == nullptr) return -1;
  int64_t n = static_cast<int64_t>(q->messages.size());
  // Depth 4 with 3 messages gives 75, and 5 messages give 101. The overfull case is answered
  // first, so a depth of 0 reaches the next line only with an empty queue and never the division.
  if (n > q->depth) return 101;
  if (q->depth == 0) return 0;
  return static_cast<int16_t>(n * 100 / q->depth);
}

int16_t TDS_INFO_ITASK_READ_POSTED(int16_t queue) {
  ITASK* q = TDS_ITASK_FIND(queue == -1 ? tds_g.current->own_queue : queue);
  return q != nullptr && !q->readers.empty() ? -1 : 0;
}

int16_t TDS_INFO_TASK_ITASK_READ_POSTED() { return tds_g.current->read_kind != 0 ? -1 : 0; }

void TDS_INFO_ITASK(int16_t queue, int32_t* queued, int32_t* peak, int32_t* depth, int32_t* timeouts,
                    int32_t* delivered, int32_t* from_queue, int64_t* avg_queue_time, int32_t* busy_periods,
                    int64_t* busy_time, int64_t* period_length) {
  ITASK* q = TDS_ITASK_FIND(queue == -1 ? tds_g.current->own_queue : queue);
  if (q == nullptr) return;
  if (queued != nullptr) *queued = static_cast<int32_t>(q->messages.size());
  if (peak != nullptr) *peak = static_cast<int32_t>(q->peak);
  if (depth != nullptr) *depth = q->depth;
  if (timeouts != nullptr) *timeouts = static_cast<int32_t>(q->timeouts);
  if (delivered != nullptr) *delivered = static_cast<int32_t>(q->delivered);
  if (from_queue != nullptr) *from_queue = static_cast<int32_t>(q->delivered_from_queue);
  // The average covers only messages that waited in the queue, not those handed straight to a
  // reader.
  if (avg_queue_time != nullptr)
    *avg_queue_time = q->delivered_from_queue != 0 ? q->queue_time / q->delivered_from_queue : 0;
  if (busy_periods != nullptr) *busy_periods = static_cast<int32_t>(q->busy_periods);
  // The clock only for the figures of time (a look at the depth alone
  // reads none).
  if (busy_time == nullptr && period_length == nullptr) return;
  int64_t now = tds_now();
  // A busy period still running is added in: 500 stored, begun at 1000 and now 1300, gives 800.
  if (busy_time != nullptr) *busy_time = q->busy_time + (q->busy_since != 0 ? now - q->busy_since : 0);
  if (period_length != nullptr) *period_length = now - q->period_start;
}

int32_t TDS_ITASK_QUEUED(int16_t queue) {
  ITASK* q = queue == -1 ? tds_g.current->queue : TDS_ITASK_FIND(queue);
  return q == nullptr ? 0 : static_cast<int32_t>(q->messages.size());
}

// The peak restarts at the present length, as those messages are still queued. When they are taken
// later, their whole waiting time counts in the new period.
void TDS_INFO_ITASK_RESET(int16_t queue) {
  ITASK* q = TDS_ITASK_FIND(queue == -1 ? tds_g.current->own_queue : queue);
  if (q == nullptr) return;
  int64_t now = tds_now();
  q->peak = static_cast<int64_t>(q->messages.size());
  q->timeouts = 0;
  q->delivered = 0;
  q->delivered_from_queue = 0;
  q->queue_time = 0;
  q->busy_periods = 0;
  q->busy_time = 0;
  if (q->busy_since != 0) q->busy_since = now;  // a busy period goes on into the new period
  q->period_start = now;
}

// Reads what queue_block stored in the trailer. The task's copy stays until its next message that
// carries a trailer.
void TDS_INFO_OTABLE(int16_t* result, int32_t* data_opener) {
  const char* tr = tds_g.current->trailer;
  if (result != nullptr) *result = be_get_i16(tr, 34);
  if (data_opener != nullptr) *data_opener = be_get_i32(tr, 36);
}

int16_t TDS_INFO_OTABLE_OCOMMAND() {
  int16_t r = 0;
  TDS_INFO_OTABLE(&r);
  return r;
}

void TDS_INFO_ITASK_LASTMSG(int16_t* reply_tag, int32_t* sender, int64_t* queued_at, int32_t* reply_limit,
                            int16_t* sysmsg, int16_t* sender_queue, int64_t* time_in_queue) {
  TCB* t = tds_g.current;
  if (sender_queue != nullptr) {
    TCB* from = TDS_TCB(t->current.sender);
    *sender_queue = from != nullptr ? from->own_queue : int16_t{-1};
  }
  if (time_in_queue != nullptr) *time_in_queue = t->current.time_in_queue;
  if (reply_tag != nullptr) *reply_tag = t->last_reply_tag;
  if (sender != nullptr) *sender = t->current.sender;
  if (queued_at != nullptr) *queued_at = t->current.queued_at;
  if (reply_limit != nullptr) *reply_limit = t->current.reply_limit;
  if (sysmsg != nullptr) *sysmsg = t->current.sysmsg;
}

// A queued message whose time limit ran out moves to the time-out queue.
static void itask_timeout(ITASK* q, int32_t tag) {
  // The message is found by its timer tag, so an expiry for a message already taken matches
  // nothing and does no harm.
  for (auto it = q->messages.begin(); it != q->messages.end(); ++it) {
    if (it->timer_tag != tag) continue;
    ICB m = *it;
    q->messages.erase(it);
    q->timeouts++;
    m.timer_tag = -1;
    TCB* s = TDS_TCB(m.sender);
    // The sender may still be suspended because the queue was full. It leaves the writers list
    // before it is readied, or the next posted read would ready it a second time.
    if (s != nullptr && s->state == TDS_ST_ITASK_FULL && s->target_queue == q->number) {
      auto w = std::find(q->writers.begin(), q->writers.end(), s);
      if (w != q->writers.end()) q->writers.erase(w);
      tds_ready(s);
    }
    if (ITASK* to = TDS_ITASK_FIND(q->timeout_queue); to != nullptr) {
      m.file = to->number;
      // The depth rule is off because the running task here is the one handling the expiry, not
      // the sender, and it must not be suspended.
      write_detail(to, m, false);
    }
    return;
  }
}

// param1 names the kind of timer: -1 for a task's wait, -2 for a queued message, with the task or
// queue number in param2. Other values are ignored.
void tds_timer_expired(int16_t param1, intptr_t param2, int32_t tag) {
  if (param1 == -1) {
    // The task's wait or delay, by the task's number (tasks keep theirs for
    // the life of the process). A stale expiry (a wait that already ended,
    // or a later wait with another timer) has another tag and wakes nobody.
    TCB* t = param2 >= 0 && param2 <= INT32_MAX ? TDS_TCB(static_cast<int32_t>(param2)) : nullptr;
    if (t == nullptr || t->timer_tag != tag || tag < 0) return;
    if (t->state == TDS_ST_READY || t->state == TDS_ST_EXECUTING || t->state == TDS_ST_STOPPED) return;
    t->timer_tag = -1;
    tds_ready(t);
    return;
  } else if (param1 == -2) {
    if (ITASK* q = TDS_ITASK_FIND(static_cast<int16_t>(param2)); q != nullptr) itask_timeout(q, tag);
  }
}

int16_t TDS_ITASK_INIT_RECEIVE(uint16_t buffer_size, int16_t receive_depth, int32_t block_size) {
  // A size of 2 is raised to 1504, and the block is made large enough for buffer and trailer
  // together. These values must be set before the task starts, since TDS_TASK_RECEIVE takes a zero
  // recv_buffer to mean it was started alone.
  tds_g.recv_buffer = std::max<int32_t>(buffer_size, 1504);
  tds_g.recv_depth = receive_depth != 0 ? receive_depth : 1;
  tds_g.recv_block = std::max<int32_t>(block_size, tds_g.recv_buffer + TDS_TRAILER_LEN);
  int16_t q = -1;
  TCB* t = tds_g.current;
  if (t->queue == nullptr) TDS_ITASK_INIT2(t, &q, 1, 0);
  t->queue->receive = -1;
  tds_g.recv_queue = t->own_queue;
  TDS_TASK_START(TDS_TASK_RECEIVE, nullptr, 0, 0, 0, 0, 65535);
  return t->own_queue;
}

namespace {
// Queues a $RECEIVE message block (with its trailer) for the receiver, who
// owns it from then on.
void queue_block(char* block, int32_t n, const int16_t* info, int16_t rc, int32_t data_opener) {
  ITASK* q = TDS_ITASK_FIND(tds_g.recv_queue);
  // The trailer holds the 17 info words in bytes 0 to 33, the table's result at 34 and the opener
  // at 36. Bytes 40 to 43 were filled by TDS_TASK_RECEIVE and are left alone.
  char* tr = block + tds_g.recv_block - TDS_TRAILER_LEN;
  for (int i = 0; i < 17; ++i) be_put_i16(tr, static_cast<size_t>(2 * i), info[i]);
  be_put_i16(tr, 34, rc);
  be_put_i32(tr, 36, data_opener);
  ICB m = new_message(q, block, n);
  m.runtime_owned = -1;  // a copying read frees it; a read by pointer takes it
  // With the depth rule on, a full queue suspends the receive task, so no more is read from
  // $RECEIVE until the application posts a read.
  write_detail(q, m, true);
}
}  // namespace

void TDS_TASK_RECEIVE() {
  TDS_TASK_SETNAME_HERE();
  if (tds_g.recv_buffer == 0) {  // started alone: timers and system messages only
    tds_g.recv_buffer = 1504;
    tds_g.recv_block = 1504 + TDS_TRAILER_LEN;
  }
  int16_t f = -1;
  int16_t err = TDS_FILE_OPEN("$RECEIVE", 8, &f, 0, 0, 1, tds_g.recv_depth, 0);
  if (f < 0 || err != 0) LB_LOGMSG(3, "UNABLE TO OPEN FILE", -1, "$RECEIVE", 8, err, 1);
  char* block = static_cast<char*>(LB_XMEM_GET_TRANSIENT(tds_g.recv_block));
  for (;;) {
    int32_t n = 0;
    int16_t cc = TDS_READUPDATEX(f, block, tds_g.recv_buffer, &n);
    int16_t error = tds_g.current->current.error;
    char* tr = block + tds_g.recv_block - TDS_TRAILER_LEN;
    std::memset(tr, 0, TDS_TRAILER_LEN);
    be_put_i16(tr, 40, error);
    be_put_i16(tr, 42, cc);
    int16_t info[17];
    FILE_GETRECEIVEINFO_(info);
    // Kept apart because info[2] is set to -1 below once the message counts as answered.
    int16_t msg_tag = info[2];
    if (error == FESYSMESS && n >= 2) {
      int16_t num = be_get_i16(block, 0);
      int16_t p1 = 0;
      intptr_t p2 = 0;
      int32_t ttag = 0;
      int16_t mnum = 0;
      if (num == PLAT_MSG_TIMEOUT && PLAT_TIMEOUT_MSG_DECODE(block, n, &mnum, &p1, &p2, &ttag) &&
          (p1 == -1 || p1 == -2)) {
        REPLYX(nullptr, 0, nullptr, msg_tag);
        tds_timer_expired(p1, p2, ttag);
        continue;
      }
      // A negative tag marks a creation begun by TDS_PROCESS_CREATE. Creation messages with other
      // tags go on to the application.
      if (num == -102 && n >= 6 && be_get_i32(block, 2) < 0) {
        REPLYX(nullptr, 0, nullptr, msg_tag);
        tds_process_created(block, n);
        continue;
      }
    }
    // The opener table first: it answers what needs no application (status
    // pages, repeated requests, unknown senders, its own opens and closes).
    int32_t data_opener = 0;
    int16_t last_pass = -1;
    int16_t rc = LB_OTABLE_CHECK(block, static_cast<int16_t>(std::min<int32_t>(n, 32767)), info, error,
                                 &data_opener, &last_pass);
    // A CPU or node failure closes the openers that ran there one half at a
    // time: each closed half goes to the application as a copy of the
    // message (already answered, so without a tag), then the table is asked
    // again.
    while (last_pass == 0) {
      info[2] = -1;
      if (rc != OT_RC_DONE && tds_g.recv_queue >= 0 && TDS_ITASK_FIND(tds_g.recv_queue) != nullptr) {
        // Each pass queues a copy, as the receiver owns what it is given and the table still needs
        // the original block for the next check.
        char* copy = static_cast<char*>(LB_XMEM_GET_TRANSIENT(tds_g.recv_block));
        std::memcpy(copy, block, static_cast<size_t>(tds_g.recv_block));
        queue_block(copy, n, info, rc, data_opener);
      }
      rc = LB_OTABLE_CHECK(block, static_cast<int16_t>(std::min<int32_t>(n, 32767)), info, error, &data_opener,
                           &last_pass);
    }
    if (rc == OT_RC_DONE) {
      if (LB_OTABLE_TAG_OUTSTANDING(msg_tag)) {
        int16_t t = msg_tag;
        LB_OTABLE_REPLY(nullptr, 0, nullptr, &t, 0);
      }
      continue;
    }
    if (tds_g.recv_queue >= 0 && TDS_ITASK_FIND(tds_g.recv_queue) != nullptr) {
      queue_block(block, n, info, rc, data_opener);
      // The old block now belongs to the receiver, so the next read needs a new one.
      block = static_cast<char*>(LB_XMEM_GET_TRANSIENT(tds_g.recv_block));
    } else if (info[2] >= 0) {
      // With no queue to take the request, the requester gets an error instead of being left
      // waiting. Tag -1 means there is nothing left to answer.
      REPLYX(nullptr, 0, nullptr, info[2], FEINVALOP);
    }
  }
}

// The two-byte buffer makes deliver_tcb cut each message short, and the reply after each wait
// frees its requester.
void TDS_TASK_RECEIVE_THROWAWAY() {
  TDS_TASK_SETNAME_HERE();
  TDS_ITASK_INIT_RECEIVE(2, 50);
  char buf[2];
  for (;;) {
    TDS_ITASK_READ(buf, 2);
    int16_t f = tds_g.current->own_queue;
    TDS_AWAITIOX(&f);
    REPLYX(nullptr, 0, nullptr, TDS_FILE_GETRECEIVEINFO_TAG());
  }
}
