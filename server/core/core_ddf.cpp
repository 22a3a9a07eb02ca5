// Data distribution between a provider task and the requests of the
// general-server task in one process.
#include "core/core_ddf.h"

#include <cstdlib>
#include <cstring>

#include "core/core_ams.h"
#include "core/core_context.h"
#include "wire/wire_header.h"
#include "wire/wire_pctrl.h"
#include "platform/base/bigendian.h"
#include "runtime/lb_logmsg.h"
#include "runtime/lb_xmem.h"
#include "runtime/tds.h"

namespace {

// Carries change notices from a provider to the request contexts that read its data. The provider
// registers data under an id and pushes notices; each push passes a filter into the queue of each
// client context of that id and sends one held request back to the server's queue. DDF_COMMON_CMD
// answers such requests, either notice by notice or by walking all records, one per request. A
// request finds its client context through a handle copied out at connect time.
DDF_ROOT* g_root = nullptr;

void requeue_default(DDF_ROOT* root, char* message, int32_t length) {
  // The function owns the message it is given: it frees it when no task serves the queue, and
  // otherwise passes the pointer on.
  if (root->queue < 0 || TDS_ITASK_FIND(root->queue) == nullptr) {
    FREE_PCTRL_MSG(message);
    return;
  }
  TDS_ITASK_WRITE_PTR(root->queue, message, length);
  TDS_DELAY(20);
}

DDF_REQUEUE_FN g_requeue = requeue_default;

[[noreturn]] void fail(const char* text) {
  LB_LOGMSG(1, text, -1, nullptr, 0, LB_OMIT, 1);
  std::abort();
}

// Walks id, group and context by the indexes inside the handle, whose offsets count from the state
// field. A missing step gives null.
DDF_CLIENT_CONTEXT* find_context(DDF_ROOT* root, const char* handle) {
  int32_t id = 0, group = 0, index = 0;
  std::memcpy(&id, handle + 4, 4);
  std::memcpy(&group, handle + 24, 4);
  std::memcpy(&index, handle + 28, 4);
  auto* ctrl = static_cast<DDF_CTRL*>(LB_AMS_ADDRESS(root->controls, id));
  if (!ctrl) return nullptr;
  auto* g = static_cast<DDF_CLIENT_GROUP*>(LB_AMS_ADDRESS(ctrl->groups, group));
  if (!g) return nullptr;
  auto* c = static_cast<DDF_CLIENT_CONTEXT*>(LB_AMS_ADDRESS(g->contexts, index));
  // Slots are reused, so indexes alone prove nothing. Comparing all 32 bytes includes client and
  // creation time and rejects a handle whose slot now belongs to another context.
  if (!c || std::memcmp(reinterpret_cast<const char*>(c) + DDF_HANDLE_OFFSET, handle, DDF_HANDLE_LENGTH) != 0)
    return nullptr;
  return c;
}

// Held requests are separate allocations and must be freed one by one before their queue goes. The
// element itself is left to the caller, which releases the array.
void release_context(DDF_CLIENT_CONTEXT* c) {
  LB_XQUEUE_RELEASE(c->notices);
  void* p = nullptr;
  while (LB_MQUEUE_PULL(c->held, p)) LB_XMEM_PUT(p);
  LB_MQUEUE_RELEASE(c->held);
}

}  // namespace

void DDF_SET_REQUEUE(DDF_REQUEUE_FN fn) { g_requeue = fn ? fn : requeue_default; }

void DDF_ROOT_INIT(DDF_ROOT* root, int16_t queue) {
  std::memset(root, 0, sizeof *root);
  root->queue = queue;
  LB_AMS_INIT(root->controls);
  root->initialised = -1;
}

void DDF_INIT(char* block, int16_t queue) {
  auto* root = static_cast<DDF_ROOT*>(LB_XMEM_GET_FIXED(sizeof(DDF_ROOT)));
  DDF_ROOT_INIT(root, queue);
  // The start-up's block is too small for the root: it keeps the root's address.
  std::memset(block, 0, 16);
  be_put_i16(block, 0, -1);
  be_put_i16(block, 2, queue);
  // The address is stored in native form, unlike the big-endian numbers before it, so it has
  // meaning only inside this process.
  std::memcpy(block + 8, &root, sizeof root);
  g_root = root;
}

DDF_ROOT* DDF_PROCESS_ROOT() { return g_root; }

// Makes the entry on first mention, at the slot equal to the id. A reader may thus connect before
// the provider registers; data stays null until then.
void DDF_UT_INIT_CTRL_ID(DDF_ROOT* root, int32_t id, DDF_CTRL** control) {
  auto* c = static_cast<DDF_CTRL*>(LB_AMS_ADDRESS(root->controls, id));
  if (!c) {
    int32_t index = id;
    c = CORE_AMS_NEW<DDF_CTRL>(root->controls, index);
    c->id = id;
    c->data = nullptr;
    LB_AMS_INIT(c->groups);
  }
  *control = c;
}

void DDF_PROVIDER_REGISTER_DATA(DDF_ROOT* root, int32_t id, int16_t data_kind, void* data) {
  DDF_CTRL* c = nullptr;
  DDF_UT_INIT_CTRL_ID(root, id, &c);
  // An id can be registered once; a second attempt ends the process. The data is kept by address,
  // so the provider must keep it alive, and readers see its current content.
  if (c->data) fail("UNEXPECTED OTHERWISE ELSE");
  if (data_kind != 1 && data_kind != 2) fail("UNEXPECTED OTHERWISE EXECUTED");
  c->data_kind = data_kind;
  c->data = data;
}

// Merges a new notice with those still waiting, so that a slow reader does not pile up outdated
// ones. A result of 0 means that the queue, possibly rewritten here, already stands as it should.
int16_t DDF_PROVIDER_COMMAND_PUSH2(DDF_CLIENT_CONTEXT* context, const DDF_NOTICE& n) {
  XQUEUE& q = context->notices;
  if (q.count == 0) return -1;
  // A reset makes whatever waits before it pointless, so the queue is emptied and holds the reset
  // alone.
  if (n.code == DDF_RESET) {
    while (LB_XQUEUE_PULL(q)) {
    }
    return -1;
  }
  if (n.code == DDF_SEND_ALL) {
    void* newest = nullptr;
    // Removes from the newest end back to a reset, which must still reach the client first. Reset,
    // changed 5, removed 7 followed by send-all becomes reset, send-all.
    while (q.count > 0 && LB_XQUEUE_PEEK_LIFO(q, 1, newest) &&
           static_cast<DDF_NOTICE*>(newest)->code != DDF_RESET)
      LB_XQUEUE_REMOVE(newest);
    return -1;
  }
  void* t = nullptr;
  LB_XQUEUE_PEEK_LIFO(q, 1, t);
  const auto* newest = static_cast<const DDF_NOTICE*>(t);
  // The pending send-all reads the records when it runs, so it will pick up this change anyway.
  if (n.code == DDF_CHANGED && newest->code == DDF_SEND_ALL) return 0;
  // Only the newest notice is compared. The comparison is bytewise, so the zero field has to be 0
  // in both.
  if (std::memcmp(&n, newest, sizeof n) == 0) return 0;
  void* o = nullptr;
  LB_XQUEUE_PEEK(q, 1, o);
  if (n.code == DDF_REMOVED && static_cast<const DDF_NOTICE*>(o)->code == DDF_RESET) return 0;
  // With 101 notices waiting, the backlog is swapped for a reset and a send-all. The new notice is
  // dropped too, since the full resend covers it.
  if (q.count >= DDF_NOTICE_LIMIT) {
    while (LB_XQUEUE_PULL(q)) {
    }
    DDF_NOTICE reset{DDF_RESET, 0, -1, -1}, all{DDF_SEND_ALL, 0, -1, -1};
    LB_XQUEUE_PUSH(q, &reset, sizeof reset);
    LB_XQUEUE_PUSH(q, &all, sizeof all);
    return 0;
  }
  return -1;
}

void DDF_PROVIDER_COMMAND_PUSH(DDF_ROOT* root, int32_t id, int16_t code, int32_t item, int32_t value) {
  if (code < DDF_CHANGED || code > DDF_SEND_ALL) fail("UNEXPECTED OTHERWISE EXECUTED");
  DDF_NOTICE n{code, 0, item, value};
  auto* ctrl = static_cast<DDF_CTRL*>(LB_AMS_ADDRESS(root->controls, id));
  // A push needs an id that a registration or a reader has already brought into being.
  if (!ctrl) fail("UNEXPECTED OTHERWISE ELSE");
  int32_t gi = -1;
  void* ga = nullptr;
  while (LB_AMS_GET_NEXT_ELEMENT(ctrl->groups, gi, ga)) {
    auto* g = static_cast<DDF_CLIENT_GROUP*>(ga);
    int32_t ci = -1;
    void* ca = nullptr;
    while (LB_AMS_GET_NEXT_ELEMENT(g->contexts, ci, ca)) {
      auto* c = static_cast<DDF_CLIENT_CONTEXT*>(ca);
      if (DDF_PROVIDER_COMMAND_PUSH2(c, n)) LB_XQUEUE_PUSH(c->notices, &n, sizeof n);
      char* m = nullptr;
      // Runs after the notice is queued, so the woken request can find it. One held request per
      // context is released by a push, even when the filter kept the notice out.
      if (DDF_CLIENT_REQUEST_DEQUEUE(c, &m)) g_requeue(root, m, PCTRL_MSG_TOTAL_LENGTH(m));
    }
  }
  // Set for contexts made later: they missed this push and so start with a send-all.
  ctrl->pushed = -1;
}

void DDF_UT_INIT_CLIENT_CONTEXT(DDF_ROOT* root, int32_t id, int64_t client_id, int64_t creation_time,
                                DDF_CLIENT_CONTEXT** context) {
  DDF_CTRL* ctrl = nullptr;
  DDF_UT_INIT_CTRL_ID(root, id, &ctrl);
  DDF_CLIENT_GROUP* g = nullptr;
  int32_t gi = -1;
  void* ga = nullptr;
  while (LB_AMS_GET_NEXT_ELEMENT(ctrl->groups, gi, ga))
    if (static_cast<DDF_CLIENT_GROUP*>(ga)->client_id == client_id) {
      g = static_cast<DDF_CLIENT_GROUP*>(ga);
      break;
    }
  // Contexts are grouped by client so that a disconnect can drop them together; the first context
  // of a client makes its group.
  if (!g) {
    int32_t index = -1;
    g = CORE_AMS_NEW<DDF_CLIENT_GROUP>(ctrl->groups, index);
    g->index = index;
    g->client_id = client_id;
    LB_AMS_INIT(g->contexts);
  }
  int32_t index = -1;
  auto* c = CORE_AMS_NEW<DDF_CLIENT_CONTEXT>(g->contexts, index);
  c->index = index;
  c->state = -1;
  c->id = id;
  c->client_id = client_id;
  c->creation_time = creation_time;
  // These two indexes complete the handle. None of its fields may change after DDF_CLIENT_CONNECT
  // copies them, or find_context would no longer match.
  c->group_index = g->index;
  c->context_index = index;
  LB_XQUEUE_INIT(c->notices, sizeof(DDF_NOTICE));
  LB_MQUEUE_INIT(c->held);
  if (ctrl->pushed == -1) {
    DDF_NOTICE all{DDF_SEND_ALL, 0, -1, -1};
    LB_XQUEUE_PUSH(c->notices, &all, sizeof all);
  }
  *context = c;
}

void DDF_CLIENT_CONNECT(DDF_ROOT* root, int32_t id, int64_t client_id, int64_t creation_time, char* handle32) {
  DDF_CLIENT_CONTEXT* c = nullptr;
  DDF_UT_INIT_CLIENT_CONTEXT(root, id, client_id, creation_time, &c);
  std::memcpy(handle32, reinterpret_cast<const char*>(c) + DDF_HANDLE_OFFSET, DDF_HANDLE_LENGTH);
}

void DDF_CLIENT_DISCONNECT(DDF_ROOT* root, int64_t client_id) {
  int32_t i = -1;
  void* a = nullptr;
  while (LB_AMS_GET_NEXT_ELEMENT(root->controls, i, a)) {
    auto* ctrl = static_cast<DDF_CTRL*>(a);
    int32_t gi = -1;
    void* ga = nullptr;
    while (LB_AMS_GET_NEXT_ELEMENT(ctrl->groups, gi, ga)) {
      auto* g = static_cast<DDF_CLIENT_GROUP*>(ga);
      if (g->client_id != client_id) continue;
      int32_t ci = -1;
      void* ca = nullptr;
      while (LB_AMS_GET_NEXT_ELEMENT(g->contexts, ci, ca)) release_context(static_cast<DDF_CLIENT_CONTEXT*>(ca));
      // The array goes after the contents of its contexts, and the group after the array. The
      // outer loop covers all ids, as a client may read several.
      LB_AMS_RELEASE(g->contexts);
      LB_AMS_DEALLOCATE(ctrl->groups, gi);
    }
  }
}

int16_t DDF_CLIENT_REQUEST(DDF_ROOT* root, const char* handle, int16_t* code, int16_t* data_kind, void** data,
                           int32_t* item, int32_t* value) {
  DDF_CLIENT_CONTEXT* c = find_context(root, handle);
  if (!c) return 2;
  auto* ctrl = static_cast<DDF_CTRL*>(LB_AMS_ADDRESS(root->controls, c->id));
  // Notices pushed before the data is registered stay queued. On 1 and 2 the output arguments are
  // left untouched.
  if (!ctrl->data || c->notices.count == 0) return 1;
  DDF_NOTICE n{};
  // Takes the oldest notice and consumes it; it is not kept for a repeat.
  LB_XQUEUE_PULL(c->notices, &n);
  *code = n.code;
  *item = n.item;
  *value = n.value;
  *data_kind = ctrl->data_kind;
  *data = ctrl->data;
  return 0;
}

int16_t DDF_CLIENT_REQUEST_QUEUE(DDF_ROOT* root, const char* handle, const char* message, int32_t total_length) {
  DDF_CLIENT_CONTEXT* c = find_context(root, handle);
  if (!c) return 0;
  // Copied, so the caller may reuse its buffer at once. The copy is freed by
  // DDF_CLIENT_REQUEST_DEQUEUE or when the client disconnects.
  auto* copy = static_cast<char*>(LB_XMEM_GET_FIXED(total_length));
  std::memcpy(copy, message, static_cast<size_t>(total_length));
  LB_MQUEUE_PUSH(c->held, copy);
  return -1;
}

int16_t DDF_CLIENT_REQUEST_DEQUEUE(DDF_CLIENT_CONTEXT* context, char** message) {
  void* p = nullptr;
  if (!LB_MQUEUE_PULL(context->held, p)) return 0;
  auto* held = static_cast<char*>(p);
  int32_t n = PCTRL_MSG_TOTAL_LENGTH(held);
  if (n < PCTRL_HEADER_LENGTH) n = PCTRL_HEADER_LENGTH;
  if (n > PCTRL_REPLY_READ_COUNT) n = PCTRL_REPLY_READ_COUNT;
  // The held request moves into a full-size block, whatever its length, and that block then
  // belongs to the caller.
  auto* copy = static_cast<char*>(LB_XMEM_GET_TRANSIENT(PCTRL_BLOCK_SIZE));
  std::memcpy(copy, held, static_cast<size_t>(n));
  PCTRL_MSG_SET_I16(copy, PM_REPLY_TAG, -1);
  LB_XMEM_PUT(held);
  *message = copy;
  return -1;
}

// Produces one reply block per call. In mode -1 it turns the next notice into a block; in mode 0
// it sends the next record of a full pass. The work area carries mode and cursor from one request
// to the next.
int16_t DDF_COMMON_CMD(CONTEXT_CONTROL* control, DDF_RECORD_LOADER loader, int32_t id, const char* request,
                       char* block, int16_t resend_length, int16_t block_length, int16_t* block_length_out,
                       int16_t* room) {
  void* work = nullptr;
  int16_t is_new = 0;
  // A local copy, because the header hook takes the id by address; through it a new context is
  // connected to its distribution id.
  int32_t did = id;
  if (!INIT_HEADER_RESPONSE_STD(control, &work, DDF_WORK_AREA_SIZE, nullptr, &is_new, block, block_length_out,
                                request, control->request_length, block_length, resend_length, nullptr, &did))
    return 1;
  auto* st = static_cast<DDF_READ_STATE*>(work);
  CONTEXT_ELEMENT* ctx = control->current;
  *room = block_length;
  block[HS_FLAG_STREAM] = Const_kavo_stream_more;
  // Must be set for a new context, as 0 would mean that a full pass is already under way.
  if (is_new) st->mode = -1;
  DDF_ROOT* root = control->ddf;
  if (!root || !ctx) return 1;
  if (st->mode == -1) {
    // Undoes the waiting mark of an earlier call, so the idle sweep applies to this context again.
    CONTEXT_CONTROL_IO_MARK_STD(control, block, CONTEXT_STATE_IN_USE);
    int16_t code = 0, kind = 0;
    void* data = nullptr;
    int32_t item = -1, value = -1;
    int16_t r = DDF_CLIENT_REQUEST(root, ctx->ddf_handle, &code, &kind, &data, &item, &value);
    if (r == 1) {
      // Keeps the idle sweep away while the reader has nothing to receive, however long that
      // lasts.
      CONTEXT_CONTROL_IO_MARK_STD(control, block, CONTEXT_STATE_WAITING);
      return 7;
    }
    if (r == 2) return 1;
    // Kept in the work area because a send-all spans several requests, and each of its records is
    // loaded with this value.
    st->last_value = value;
    switch (code) {
      case DDF_CHANGED:
        if (kind == 1) {
          loader('0', item, value, data, block);
          st->mode = -1;
          return 5;
        }
        if (kind == 2) {
          // The record is looked up now, not when the notice was pushed, so the current content
          // goes out, and the slot may be empty by then.
          void* rec = LB_AMS_ADDRESS(*static_cast<AMS*>(data), item);
          if (!rec) return 9;
          loader('0', item, value, rec, block);
          return 5;
        }
        fail("UNEXPECTED OTHERWISE EXECUTED");
      case DDF_REMOVED: loader('1', item, value, nullptr, block); return 5;
      case DDF_RESET: loader('2', item, value, nullptr, block); return 5;
      // Leaves the switch without returning: the code below sends the first record in this same
      // call.
      case DDF_SEND_ALL:
        st->cursor = -1;
        st->mode = 0;
        st->data_kind = kind;
        st->data = data;
        break;
      default: fail("UNEXPECTED OTHERWISE EXECUTED");
    }
  }
  // Looked up afresh, since in mode 0 the call arrives here without having gone through
  // DDF_CLIENT_REQUEST.
  auto* ctrl = static_cast<DDF_CTRL*>(LB_AMS_ADDRESS(root->controls, id));
  if (!ctrl || !ctrl->data) return 1;
  if (ctrl->data_kind == 1) {
    loader('0', -1, st->last_value, ctrl->data, block);
    st->mode = -1;
    return 5;
  }
  int32_t cursor = st->cursor;
  void* rec = nullptr;
  // With records at 0 and 3, three calls send record 0, record 3 and then the end of the phase.
  // Notices pushed meanwhile stay queued until mode is -1 again.
  if (LB_AMS_GET_NEXT_ELEMENT(*static_cast<AMS*>(ctrl->data), cursor, rec)) {
    st->cursor = cursor;
    loader('0', cursor, st->last_value, rec, block);
    return 5;
  }
  // This block carries no record, as the loader is not called; it marks the end of the full pass,
  // and the next request goes back to notices.
  block[HS_FLAG_STREAM] = Const_kavo_stream_eof_phase;
  st->mode = -1;
  return 5;
}
