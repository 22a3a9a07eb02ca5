// Startup messages between tasks, process creation, resource locks and
// server-class sends.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/base/bigendian.h"
#include "platform/base/errors.h"
#include "platform/proc/proc.h"
#include "runtime/lb_otable.h"
#include "runtime/lb_xmem.h"
#include "runtime/tds_internal.h"

namespace {

// Lets tasks pass startup values to tasks they start, create processes, hold named locks and keep
// the outcome of a server-class send. A startup message goes to the queue of the task the writer
// started last, and that task reads its messages in the order written. A process creation suspends
// its task until the receive task passes the completion to tds_process_created. A lock exists as
// an entry in tds_g.resources exactly while it is held, with its waiters queued inside it.
TDS_STARTUP_MSG* prepare(int32_t size) {
  auto* h = static_cast<TDS_STARTUP_MSG*>(LB_XMEM_GET_FIXED(sizeof(TDS_STARTUP_MSG)));
  std::memset(h, 0, sizeof(*h));
  h->data = static_cast<char*>(LB_XMEM_GET_FIXED(std::max(size, 1)));
  std::memset(h->data, 0, static_cast<size_t>(std::max(size, 1)));
  h->sender = tds_g.current->number;
  return h;
}

void queue_it(TDS_STARTUP_MSG* h) {
  TCB* t = TDS_TCB(tds_g.current->last_started);
  if (t == nullptr) TDS_LOG_FATAL_MSG(TDS_RULE_STARTUP_MSG);
  t->startup_queue->push_back(h);
}

// next_startup counts from 1, so 1 reads entry 0. Reading more messages than were written is fatal
// rather than a wait.
TDS_STARTUP_MSG* next_message() {
  TCB* t = tds_g.current;
  size_t pos = static_cast<size_t>(t->next_startup);
  if (pos < 1 || pos > t->startup_queue->size()) TDS_LOG_FATAL_MSG(TDS_RULE_INTERNAL);
  t->next_startup++;
  return (*t->startup_queue)[pos - 1];
}

}  // namespace

void TDS_STARTUP_MSG_WRITE(std::initializer_list<int16_t> values) {
  // Checked before prepare, so that nothing is allocated when there is no task to send to.
  if (TDS_TCB(tds_g.current->last_started) == nullptr) TDS_LOG_FATAL_MSG(TDS_RULE_STARTUP_MSG);
  TDS_STARTUP_MSG* h = prepare(30);
  int i = 0;
  // Values lie two bytes apart in a zeroed area of 30 bytes, so 15 fit; further ones are dropped
  // and missing ones read as 0. The message does not record its format, so the reader must use the
  // matching call.
  for (int16_t v : values)
    if (i < 15) std::memcpy(h->data + 2 * i++, &v, 2);
  queue_it(h);
}

void TDS_STARTUP_MSG_WRITE32(std::initializer_list<int32_t> values) {
  if (TDS_TCB(tds_g.current->last_started) == nullptr) TDS_LOG_FATAL_MSG(TDS_RULE_STARTUP_MSG);
  TDS_STARTUP_MSG* h = prepare(60);
  int i = 0;
  for (int32_t v : values)
    if (i < 15) std::memcpy(h->data + 4 * i++, &v, 4);
  queue_it(h);
}

void TDS_STARTUP_MSG_WRITE_STRING(const char* buffer, int16_t length) {
  if (TDS_TCB(tds_g.current->last_started) == nullptr) TDS_LOG_FATAL_MSG(TDS_RULE_STARTUP_MSG);
  int16_t n = std::max<int16_t>(0, length);
  TDS_STARTUP_MSG* h = prepare(n);
  if (n > 0) std::memcpy(h->data, buffer, static_cast<size_t>(n));
  // Only the string form sets a length. TDS_STARTUP_MSG_READ_STRING depends on it and gets nothing
  // from a message of plain values.
  h->length = n;
  queue_it(h);
}

void TDS_STARTUP_MSG_READ(std::initializer_list<int16_t*> values) {
  TDS_STARTUP_MSG* h = next_message();
  int i = 0;
  for (int16_t* v : values) {
    // A null pointer skips its value but keeps its place, so a list of a, null and c gets the
    // first and third values.
    if (i < 15 && v != nullptr) std::memcpy(v, h->data + 2 * i, 2);
    ++i;
  }
}

void TDS_STARTUP_MSG_READ32(std::initializer_list<int32_t*> values) {
  TDS_STARTUP_MSG* h = next_message();
  int i = 0;
  for (int32_t* v : values) {
    if (i < 15 && v != nullptr) std::memcpy(v, h->data + 4 * i, 4);
    ++i;
  }
}

int16_t TDS_STARTUP_MSG_READ_STRING(char* buffer, int16_t max) {
  TDS_STARTUP_MSG* h = next_message();
  // A longer string is cut to max and its remainder cannot be read later, because next_message has
  // already moved on.
  int16_t n = std::min(max, h->length);
  if (n > 0) std::memcpy(buffer, h->data, static_cast<size_t>(n));
  return n;
}

// The creation's -102: the waiting task is -tag - 1.
void tds_process_created(const char* msg, int32_t len) {
  // Undoes the tag made in TDS_PROCESS_CREATE: task 7 sent -8, and 8 - 1 gives 7 again.
  int32_t tag = be_get_i32(msg, 2);
  TCB* t = TDS_TCB(-tag - 1);
  if (t == nullptr || t->state != TDS_ST_PROCESS_CREATE) return;
  // The message lies in the receive task's block, which is used again for the next read, so the
  // waiting task needs its own copy. It is zero-filled to 90 bytes, which covers the furthest
  // field read, a descriptor of 50 bytes at offset 40.
  char* copy = static_cast<char*>(LB_XMEM_GET_TRANSIENT(90));
  std::memset(copy, 0, 90);
  std::memcpy(copy, msg, static_cast<size_t>(std::min(len, 90)));
  t->process_create_result = copy;
  tds_ready(t);
}

int16_t TDS_PROCESS_CREATE(const char* program_file, int16_t program_len, int16_t* handle, int16_t* error_detail,
                           int16_t name_option, const char* name, int16_t name_len, char* descriptor,
                           int16_t descriptor_max, int16_t* descriptor_len, const char* hometerm,
                           int16_t hometerm_len, int16_t processor, int16_t priority) {
  TCB* t = tds_g.current;
  // Adding 1 keeps the tag negative even for task 0, and the sign is how TDS_TASK_RECEIVE
  // recognises these completions.
  int32_t tag = -(t->number + 1);
  int16_t err = PROCESS_CREATE_(program_file, program_len, nullptr, 0, nullptr, 0, nullptr, 0, priority, processor,
                                nullptr, error_detail, name_option, name, name_len, nullptr, 0, nullptr, tag,
                                hometerm, hometerm_len);
  if (err != 0) return err;
  // The result, not the wakeup, ends the wait: a task readied for another reason finds it still
  // null and waits again. The completion arrives through $RECEIVE, so the receive task must be
  // running.
  while (t->process_create_result == nullptr) {
    t->state = TDS_ST_PROCESS_CREATE;
    TDS_SAVE_CONTEXT();
  }
  const char* m = t->process_create_result;
  err = be_get_i16(m, 26);
  if (handle != nullptr)
    for (int i = 0; i < 10; ++i) handle[i] = be_get_i16(m, static_cast<size_t>(6 + 2 * i));
  if (error_detail != nullptr) *error_detail = be_get_i16(m, 28);
  int16_t dl = std::min<int16_t>(be_get_i16(m, 30), 50);
  if (descriptor != nullptr) {
    int16_t n = std::min(descriptor_max, dl);
    if (n > 0) std::memcpy(descriptor, m + 40, static_cast<size_t>(n));
    if (descriptor_len != nullptr) *descriptor_len = n;
  }
  LB_XMEM_PUT(t->process_create_result);
  // Must be cleared, or the next creation would skip its wait and read a released block.
  t->process_create_result = nullptr;
  return err;
}

namespace {

// Names match by exact length and bytes. An empty name is fatal here, while TDS_RESOURCE_FIND just
// reports it as not found.
TDS_RESOURCE* find_resource(const char* name, int16_t len) {
  if (name == nullptr || len <= 0) TDS_LOG_FATAL_MSG(TDS_RULE_BAD_RESOURCE);
  std::string n(name, static_cast<size_t>(len));
  for (TDS_RESOURCE* r : tds_g.resources)
    if (r != nullptr && r->name == n) return r;
  return nullptr;
}

void send_locked(int16_t queue, int32_t tag) {
  char m[8];
  be_put_i16(m, 0, -10);
  be_put_i16(m, 2, 1);
  be_put_i32(m, 4, tag);
  if (queue >= 0) TDS_ITASK_WRITE_SYSMSG(queue, m, 8);
}

}  // namespace

// With tag -1 the call returns once the lock is held. With another tag it returns at once, and a
// message carrying that tag arrives on the caller's queue when the lock is granted.
void TDS_RESOURCE_LOCK(const char* name, int16_t name_len, const char* text, int16_t text_len, int32_t tag) {
  TCB* t = tds_g.current;
  TDS_RESOURCE* r = find_resource(name, name_len);
  if (r == nullptr) {
    r = new TDS_RESOURCE();
    r->owner = t->number;
    r->name.assign(name, static_cast<size_t>(name_len));
    tds_g.resources.push_back(r);
    if (tag != -1) send_locked(t->own_queue, tag);
    return;
  }
  r->waiters.push_back({t->number, t->own_queue, tag});
  if (tag != -1) return;
  char st[14];
  std::memset(st, 0, sizeof(st));
  std::memcpy(st, "RS:", 3);
  // The prefix and at most 11 characters fill the 14 bytes, which the status page shows as the
  // task's wait.
  if (text != nullptr && text_len > 0) std::memcpy(st + 3, text, static_cast<size_t>(std::min<int16_t>(11, text_len)));
  TDS_TASK_SUSPEND(st, 14);
}

int16_t TDS_RESOURCE_LOCK_CHECK(const char* name, int16_t name_len) {
  return find_resource(name, name_len) != nullptr ? -1 : 0;
}

int16_t TDS_RESOURCE_UNLOCK(const char* name, int16_t name_len) {
  TCB* t = tds_g.current;
  TDS_RESOURCE* r = find_resource(name, name_len);
  if (r == nullptr) return 0;
  if (r->owner != t->number) {
    for (auto& w : r->waiters)
      if (w.task == t->number) return -1;
    return 0;
  }
  // With no waiters the entry is removed, because its mere presence means locked.
  if (r->waiters.empty()) {
    auto it = std::find(tds_g.resources.begin(), tds_g.resources.end(), r);
    tds_g.resources.erase(it);
    delete r;
    return -1;
  }
  // The lock passes straight to the first waiter, so no other task can take it in between. The
  // waiter is copied because pop_front destroys the entry.
  TDS_RESOURCE::WAITER w = r->waiters.front();
  r->waiters.pop_front();
  r->owner = w.task;
  // A waiter without a tag is suspended inside TDS_RESOURCE_LOCK and is activated; the others get
  // the message they asked for.
  if (w.tag == -1)
    TDS_TASK_ACTIVATE(w.task);
  else
    send_locked(w.queue, w.tag);
  return -1;
}

int16_t TDS_SERVERCLASS_SEND(const char*, int16_t, const char*, int16_t, char*, int32_t, int32_t, int32_t, int16_t,
                             int32_t* reply_len) {
  TCB* t = tds_g.current;
  // Time and outcome are kept in the task's own record for TDS_SERVERCLASS_SEND_INFO and
  // TDS_INFO_PATHSEND_LAST, so tasks do not overwrite each other's results.
  t->sc_time = tds_now();
  t->sc_error = FENOSUCHDEV;
  t->sc_pathway_error = 0;
  t->sc_detail = 0;
  t->sc_reply_len = 0;
  if (reply_len != nullptr) *reply_len = 0;
  return t->sc_error;
}

int16_t TDS_SERVERCLASS_SEND_INFO(int16_t* pathway_error, int16_t* fs_error) {
  TCB* t = tds_g.current;
  if (pathway_error != nullptr) *pathway_error = t->sc_pathway_error;
  if (fs_error != nullptr) *fs_error = t->sc_error;
  return 0;
}

void TDS_INFO_PATHSEND(int16_t reset, int16_t* in_progress, int16_t* peak_since_reset, int16_t* peak_ever) {
  if (in_progress != nullptr) *in_progress = tds_g.sc_in_progress;
  if (peak_since_reset != nullptr) *peak_since_reset = tds_g.sc_peak_reset;
  if (peak_ever != nullptr) *peak_ever = tds_g.sc_peak;
  // Reset comes last, so the caller still gets the peak of the period it ends.
  if (reset == -1) tds_g.sc_peak_reset = 0;
}

int16_t TDS_RESOURCE_FIND(const char* name, int16_t name_len, TDS_RESOURCE_INFO* record) {
  if (name == nullptr || name_len <= 0) return 0;
  std::string n(name, static_cast<size_t>(name_len));
  for (size_t i = 0; i < tds_g.resources.size(); ++i) {
    TDS_RESOURCE* r = tds_g.resources[i];
    if (r == nullptr || r->name != n) continue;
    // The index is the entry's present position, which shifts when an earlier lock is removed.
    if (record != nullptr)
      *record = TDS_RESOURCE_INFO{static_cast<int32_t>(i), r->owner, name_len, static_cast<int32_t>(r->waiters.size())};
    return -1;
  }
  return 0;
}

void TDS_INFO_PATHSEND_LAST(int64_t* time) {
  if (time != nullptr) *time = tds_g.current->sc_time;
}

void TDS_AUTOSTOP() { LB_OTABLE_AUTOSTOP(); }

void* C_MALLOC(size_t size) { return std::malloc(size); }
const void* C_MEMCHR(const void* area, int c, size_t n) { return std::memchr(area, c, n); }
int C_HEAP_CHECK() { return 0; }
