// $RECEIVE: the process's message queue as file 0.
//
// Messages (the process's own system messages such as timer expiries, and
// messages other areas post) wait in one queue for the process's life. A read
// takes the oldest. A message read with READUPDATEX holds one of the receive
// depth's slots, numbered from 0 (its message tag), until REPLYX answers it;
// while every slot is held, further READUPDATEX reads wait.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <vector>

#include "platform/base/bigendian.h"
#include "platform/base/errors.h"
#include "platform/io/fileio.h"
#include "platform/io/filetable.h"
#include "platform/proc/proc.h"

namespace {

// One state for the whole process joins the three places a message can be: queue for unread
// messages, reads for reads still waiting for one, slots for messages read for update and not yet
// answered. It owns the messages in queue and slots and deletes them, but holds the reads as plain
// pointers.
struct RECV_STATE {
  std::deque<PLAT_RECEIVE_MSG*> queue;
  std::deque<PLAT_IO_OP*> reads;
  std::vector<PLAT_RECEIVE_MSG*> slots;
  PLAT_FILE* file = nullptr;
  int16_t last_info[17] = {0, 0, -1, 0, 0, 0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0};
  int16_t last_tag = -1;
  int32_t last_uid = -1, last_pid = -1;
};

RECV_STATE* recv_state = nullptr;
// The pointer is constant-initialised and the object is built on first use, so a call made during
// another file's static initialisation still finds a valid state.
RECV_STATE& rs() {
  if (__builtin_expect(recv_state == nullptr, 0)) {
    static RECV_STATE s;
    recv_state = &s;
  }
  return *recv_state;
}

// Pairs the oldest read with the oldest message until one list runs out. Posting, starting a read
// and replying call it, since each can make a pair possible. The front read is not overtaken: with
// depth 1 and slot 0 held, a READUPDATEX at the front also keeps a plain read behind it waiting.
void deliver() {
  RECV_STATE& s = rs();
  while (s.file != nullptr && !s.reads.empty() && !s.queue.empty()) {
    PLAT_IO_OP* op = s.reads.front();
    int16_t slot = -1;
    if (op->kind == PLAT_OP_READUPDATE) {
      for (size_t i = 0; i < s.slots.size(); ++i)
        if (s.slots[i] == nullptr) {
          slot = static_cast<int16_t>(i);
          break;
        }
      if (slot < 0) return;  // every slot awaits its reply
    }
    PLAT_RECEIVE_MSG* m = s.queue.front();
    s.queue.pop_front();
    s.reads.pop_front();
    auto n = static_cast<int32_t>(std::min<size_t>(m->data.size(), static_cast<size_t>(op->read_count)));
    if (n > 0) std::memcpy(op->buffer, m->data.data(), static_cast<size_t>(n));
    m->receive_info[2] = slot;
    std::memcpy(s.last_info, m->receive_info, sizeof s.last_info);
    s.last_uid = m->sender_uid;
    s.last_pid = m->sender_pid;
    // Copied now because a plain read deletes the message before the completion below needs its
    // error.
    int16_t error = m->error;
    if (slot >= 0) {
      s.slots[static_cast<size_t>(slot)] = m;
      s.last_tag = slot;
    } else {
      // A plain read answers the message at once.
      if (m->on_reply) m->on_reply(m, nullptr, 0, FEOK);
      delete m;
    }
    PLAT_IO_COMPLETE(s.file, op, n, error);
  }
}

// The read joins the list before a message is looked for, so it may complete inside this call;
// FEOK means accepted, not finished. Depth 0 has no slots, so an update read could find none and
// is refused.
int16_t recv_start(PLAT_FILE* f, PLAT_IO_OP* op) {
  if (op->kind != PLAT_OP_READ && op->kind != PLAT_OP_READUPDATE) return FEINVALOP;
  if (op->kind == PLAT_OP_READUPDATE && f->sync_depth == 0) return FEINVALOP;
  rs().reads.push_back(op);
  deliver();
  return FEOK;
}

void recv_cancel(PLAT_FILE*, PLAT_IO_OP* op) {
  auto& r = rs().reads;
  r.erase(std::remove(r.begin(), r.end(), op), r.end());
}

// Messages read but unanswered get FEPATHDOWN, so their callbacks still run once. The queue is
// left alone: unread messages stay for the next open.
void recv_close(PLAT_FILE*) {
  RECV_STATE& s = rs();
  for (PLAT_RECEIVE_MSG*& m : s.slots) {
    if (m != nullptr) {
      if (m->on_reply) m->on_reply(m, nullptr, 0, FEPATHDOWN);
      delete m;
    }
  }
  s.slots.clear();
  s.reads.clear();
  s.file = nullptr;
  s.last_tag = -1;
}

const PLAT_FILE_OPS RECEIVE_OPS = {"receive", recv_start, recv_cancel, recv_close};

}  // namespace

int16_t plat_open_receive(const PLAT_OPEN_ARGS& a, PLAT_FILE** out) {
  auto* f = new PLAT_FILE;
  f->ops = &RECEIVE_OPS;
  f->type_info[0] = PLAT_DEV_RECEIVE;
  rs().file = f;
  rs().slots.assign(static_cast<size_t>(a.sync_depth), nullptr);
  *out = f;
  return FEOK;
}

// Takes ownership: msg must come from new, since withdrawal, delivery to a plain read, reply or
// close deletes it. With no open file or no waiting read it stays queued.
void PLAT_RECEIVE_POST(PLAT_RECEIVE_MSG* msg) {
  rs().queue.push_back(msg);
  deliver();
}

// Drops unread messages with this ctx without calling on_reply. A message already in a slot is not
// touched and still gets its callback.
int PLAT_RECEIVE_WITHDRAW(void* ctx) {
  auto& q = rs().queue;
  int n = 0;
  for (auto it = q.begin(); it != q.end();) {
    if ((*it)->ctx == ctx) {
      delete *it;
      it = q.erase(it);
      ++n;
    } else {
      ++it;
    }
  }
  return n;
}

// Stops at the first match, since erase invalidates the iterator. 0 means no such message was
// waiting unread, for instance because a read already took it.
int16_t plat_receive_withdraw_timer(int32_t tag) {
  auto& q = rs().queue;
  for (auto it = q.begin(); it != q.end(); ++it)
    if ((*it)->timer_tag == tag) {
      delete *it;
      q.erase(it);
      return 1;
    }
  return 0;
}

void plat_receive_reset() {
  RECV_STATE& s = rs();
  for (PLAT_RECEIVE_MSG* m : s.queue) delete m;
  s.queue.clear();
}

// Tag -1 means the latest update read, and works once: after reading tags 0 and 1, a reply to -1
// frees 1, and tag 0 must then be named. A refused reply leaves the message in its slot, so it can
// be answered again.
int16_t REPLYX(const char* buffer, int32_t write_count, int32_t* count_written, int16_t message_tag,
               int16_t error) {
  if (count_written) *count_written = 0;
  RECV_STATE& s = rs();
  PLAT_FILE* f = PLAT_IO_FILE(0);
  if (f == nullptr) return PLAT_CCL;  // FILE_GETINFO_(0) gives 16
  int16_t tag = message_tag == -1 ? s.last_tag : message_tag;
  if (tag < 0 || static_cast<size_t>(tag) >= s.slots.size() || s.slots[static_cast<size_t>(tag)] == nullptr) {
    f->last_error = FEINVALOP;
    return PLAT_CCL;
  }
  if (write_count < 0 || (buffer == nullptr && write_count > 0)) {
    f->last_error = write_count < 0 ? FEBADCOUNT : FEBOUNDSERR;
    return PLAT_CCL;
  }
  PLAT_RECEIVE_MSG* m = s.slots[static_cast<size_t>(tag)];
  // Emptied before on_reply runs, so the callback already sees the slot free.
  s.slots[static_cast<size_t>(tag)] = nullptr;
  if (tag == s.last_tag) s.last_tag = -1;
  // The maximum reply count is an unsigned word (up to 57344).
  int32_t n = std::min<int32_t>(write_count, static_cast<uint16_t>(m->receive_info[1]));
  if (m->on_reply) m->on_reply(m, buffer, n, error);
  delete m;
  if (count_written) *count_written = n;
  f->last_error = FEOK;
  deliver();  // a slot is free again
  return PLAT_CCE;
}

int16_t FILE_GETRECEIVEINFO_(int16_t* receive_info) {
  if (receive_info == nullptr) return FEMISSPARM;
  std::memcpy(receive_info, rs().last_info, sizeof rs().last_info);
  return FEOK;
}

int16_t PLAT_RECEIVE_PEER(int32_t* uid, int32_t* pid) {
  if (uid) *uid = rs().last_uid;
  if (pid) *pid = rs().last_pid;
  return rs().last_pid >= 0 ? PLAT_CCE : PLAT_CCG;
}

// The outputs start at -1, so a refused tag leaves no older sender in them. Unlike in REPLYX, -1
// does not stand for the last message.
int16_t PLAT_RECEIVE_PEER_OF_TAG(int16_t tag, int32_t* uid, int32_t* pid) {
  RECV_STATE& s = rs();
  if (uid) *uid = -1;
  if (pid) *pid = -1;
  if (tag < 0 || static_cast<size_t>(tag) >= s.slots.size() || s.slots[static_cast<size_t>(tag)] == nullptr)
    return PLAT_CCL;
  const PLAT_RECEIVE_MSG* m = s.slots[static_cast<size_t>(tag)];
  if (uid) *uid = m->sender_uid;
  if (pid) *pid = m->sender_pid;
  return m->sender_pid >= 0 ? PLAT_CCE : PLAT_CCG;
}

int PLAT_RECEIVE_SERVE(const char* program, int32_t buffer_size,
                       int32_t (*answer)(void* ctx, char* buffer, int32_t length, int32_t reply_max), void* ctx,
                       bool until_last_close) {
  int16_t rcv = -1;
  if (FILE_OPEN_("$RECEIVE", 8, &rcv, 0, 0, 0, 8) != FEOK) {
    std::fprintf(stderr, "%s: cannot open $RECEIVE\n", program);
    return 1;
  }
  std::vector<char> buf(static_cast<size_t>(buffer_size));
  int32_t opens = 0;
  for (;;) {
    int32_t n = 0;
    int16_t cc = READUPDATEX(rcv, buf.data(), buffer_size, &n);
    int16_t err = 0;
    FILE_GETINFO_(rcv, &err);
    int16_t info[17];
    FILE_GETRECEIVEINFO_(info);
    int16_t tag = info[2];
    if (cc != PLAT_CCE && err != FESYSMESS) continue;
    // A system message arrives with this error yet holds a slot like a request, so it is answered,
    // with nothing, before the loop goes on or returns. With two opens counted, the first close
    // leaves 1 and the second reaches 0 and ends the loop.
    if (err == FESYSMESS) {
      int16_t kind = n >= 2 ? be_get_i16(buf.data(), 0) : 0;
      REPLYX(nullptr, 0, nullptr, tag);
      if (kind == PLAT_MSG_OPEN) ++opens;
      if (until_last_close && kind == PLAT_MSG_CLOSE && --opens <= 0) return 0;
      continue;
    }
    int32_t reply_max = info[1] > 0 ? info[1] : 0;
    if (reply_max > buffer_size) reply_max = buffer_size;
    // Request and answer share buf, so answer must read what it needs before writing. Its result
    // has to lie in 0 to reply_max; REPLYX refuses a negative length and the slot stays held.
    int32_t length = answer(ctx, buf.data(), n, reply_max);
    REPLYX(buf.data(), length, nullptr, tag);
  }
}
