// The general server: dispatch, packing, repetition, acceleration and the
// parked requests of the general-server task.
#include "core/core_general.h"

#include <cstdlib>
#include <cstring>

#include "core/core.h"
#include "core/core_cnf.h"
#include "core/core_config.h"
#include "wire/wire_dispatch.h"
#include "wire/wire_errmsg.h"
#include "wire/wire_header.h"
#include "wire/wire_pctrl.h"
#include "platform/base/bigendian.h"
#include "platform/files/kskind.h"
#include "platform/time/time.h"
#include "runtime/lb_ams.h"
#include "runtime/lb_logmsg.h"
#include "runtime/lb_queue.h"
#include "runtime/lb_xmem.h"
#include "runtime/tds.h"
#include "util/ut_logon.h"
#include "util/ut_reply.h"

// Element 0 counts replies that pass the entry checks of S_PROCESS_GS_CLIENT_ACC; elements 1 to 3
// count the first, second and third request run ahead after such a reply.
int64_t GS_ACCELERATED[4] = {0, 0, 0, 0};
// Counts the blocks beyond the first that one handler call delivered: a call that returns 5 blocks
// adds 4.
int64_t GS_GROUPED_BLOCKS = 0;

namespace {

// The general server's table: one entry per code 203 to 406, made from the
// dispatch table (handler name, argument form, logon check); registration
// binds the handler and nothing else. Tests may add entries of their own.
constexpr int32_t TABLE_SIZE = GS_CODE_LAST - GS_CODE_FIRST + 1;
// Indexed by code minus GS_CODE_FIRST, so 203 is at 0 and 406 at 203. A code without a dispatch
// entry keeps the zeroed slot, and its code of 0 is how entry_of knows it is absent.
GS_ENTRY g_entries[TABLE_SIZE];
bool g_entries_ready = false;

// Runs on first use through slot_of, so handlers can be registered before anything else has set
// the table up. Later calls return at once and leave the bound handlers alone.
void entries_init() {
  if (g_entries_ready) return;
  g_entries_ready = true;
  for (int32_t code = GS_CODE_FIRST; code <= GS_CODE_LAST; ++code) {
    const DISPATCH_ENTRY* d = DISPATCH_GS_LOOKUP(code);
    if (!d) continue;
    g_entries[code - GS_CODE_FIRST] = GS_ENTRY{static_cast<int16_t>(code), d->handler, d->gs_form,
                                               static_cast<int8_t>(d->logon == DISPATCH_LOGON_CHECK ? -1 : 0),
                                               nullptr, nullptr, 0, 0};
  }
}

// Gives the slot of any code in the range, used or not, which GS_REGISTER_TEST needs to add an
// entry. Other callers go through entry_of, which also wants the slot filled.
GS_ENTRY* slot_of(int32_t code) {
  if (code < GS_CODE_FIRST || code > GS_CODE_LAST) return nullptr;
  entries_init();
  return &g_entries[code - GS_CODE_FIRST];
}

GS_ENTRY* entry_of(int32_t code) {
  GS_ENTRY* t = slot_of(code);
  return t && t->code == code ? t : nullptr;
}

// The form has to match because the handler is kept as a plain pointer and call_handler casts it
// back by the form alone. Returns -1 when bound, 0 when refused.
int16_t do_register(int16_t code, int8_t form, void* fn) {
  GS_ENTRY* e = entry_of(code);
  if (!e || e->form != form) return 0;
  e->handler = fn;
  return -1;
}

void reply_default(char* message, int32_t length, int16_t tag) {
  int16_t t = tag;
  UT_REPLYX(message, static_cast<int16_t>(length), nullptr, &t);
}

int16_t g_main_file = -1;
void main_default(char* message, int32_t length) {
  MAIN_KAVO_WRITEREAD(&g_main_file, message, length, 0);
}

GS_REPLY_FN g_reply = reply_default;
GS_MAIN_FN g_main = main_default;
GS_HISTORY_WRITE_FN g_history = nullptr;
GS_INIT_HOOK_FN g_init_hook = nullptr;

// The parked requests: one XQUEUE of message copies per park queue number.
AMS g_parked;
bool g_parked_ready = false;
// -1 makes the task's wait end after 4 s so that the parked requests run; 0 lets it wait without
// limit. S_INIT and each history message set it, and the timed run clears it.
int16_t g_timed_run = -1;
// The wait keys (record kinds) written since the parked requests last ran:
// bit k for park queue k; queue 0 and keys past 31 always run.
uint32_t g_woken = ~0u;
// When the first write not yet followed by a run of the parked requests came
// (node clock, microseconds; 0 none). A writer that is never idle for the
// 4 s of the timed run still runs them once that long has passed.
int64_t g_woken_since = 0;
constexpr int64_t kParkedRunUs = 4000000;

// With only bit 5 set, queue 5 runs and queue 6 does not, while queues 0 and 40 run whatever the
// mask. The range test also keeps the shift within 32 bits.
bool woken(uint32_t mask, int32_t queue) { return queue <= 0 || queue > 31 || (mask & (1u << queue)) != 0; }

void parked_init() {
  if (g_parked_ready) return;
  LB_AMS_INIT(g_parked);
  g_parked_ready = true;
}

[[noreturn]] void abend_unexpected() {
  LB_LOGMSG(1, "UNEXPECTED OTHERWISE EXECUTED", -1, nullptr, 0, LB_OMIT, 1);
  std::abort();
}

bool client_rep_on() { return SC_GET16(SC_CLIENT_REP) == -1; }
bool client_acc_on() { return SC_GET16(SC_CLIENT_ACC) == -1; }

// The request offset of a reply is where its last kept block starts; S_BRANCH keeps it so while
// packing.
char* last_block(char* reply) { return PCTRL_MSG_DATA(reply) + PCTRL_MSG_REQUEST_OFFSET(reply); }

// The logon block of a message. It came from process control of our own
// family, which copies the connection's block only from a logon the server
// itself accepted; the check below authenticates the user again.
void logon_of(const char* message, LOGON_BLOCK* logon) {
  // A block of nothing but spaces and zero bytes counts as no logon and gets valid 0; any other
  // byte makes it -1.
  std::memcpy(logon->bytes, message + PM_LOGON_BLOCK, PM_LOGON_LENGTH);
  bool blank = true;
  for (int32_t i = 0; i < PM_LOGON_LENGTH && blank; ++i) blank = logon->bytes[i] == ' ' || logon->bytes[i] == 0;
  logon->valid = blank ? 0 : -1;
}

// One handler call by the entry's form.
int16_t call_handler(CONTEXT_CONTROL* gs, const GS_ENTRY* e, const char* message, const char* request, char* b,
                     int16_t* blen, int16_t* room) {
  switch (e->form) {
    case GS_FORM_A: return reinterpret_cast<GS_HANDLER_A>(e->handler)(gs, request, b, blen);
    case GS_FORM_B: return reinterpret_cast<GS_HANDLER_B>(e->handler)(gs, request, b, blen, room);
    case GS_FORM_C: {
      LOGON_BLOCK logon{};
      logon_of(message, &logon);
      int16_t rc = reinterpret_cast<GS_HANDLER_C>(e->handler)(gs, &logon, request, b, blen, room);
      // The copy on the stack holds the user's logon, so it is wiped as soon as the handler is
      // done with it.
      UT_LOGON_BLOCK_CLEAR(logon);
      return rc;
    }
    case GS_FORM_D: return reinterpret_cast<GS_HANDLER_D>(e->handler)(request, b, blen);
    case GS_FORM_E:
      return DDF_COMMON_CMD(gs, e->loader, e->ddf_id, request, b, 240, e->block_length, blen, room);
    // 0 is not an outcome S_BRANCH knows, so an entry with an unknown form ends in its default
    // case with an error reply.
    default: return 0;
  }
}

// Sets L to the length of the error instead of adding to it. Called with the start of the reply's
// data, it replaces all blocks packed so far.
void error_block(char* data, const char* request, int32_t request_length, int16_t code, int32_t* L) {
  int16_t len = 0;
  ERRMSG_CREATE_FIXED(data, &len, request, request_length, Const_kavo_ei_fatal, code);
  *L = len;
}

}  // namespace

const GS_ENTRY* GS_LOOKUP(int32_t code) { return entry_of(code); }

int16_t GS_REGISTER_A(int16_t code, GS_HANDLER_A fn) { return do_register(code, GS_FORM_A, reinterpret_cast<void*>(fn)); }
int16_t GS_REGISTER_B(int16_t code, GS_HANDLER_B fn) { return do_register(code, GS_FORM_B, reinterpret_cast<void*>(fn)); }
int16_t GS_REGISTER_C(int16_t code, GS_HANDLER_C fn) { return do_register(code, GS_FORM_C, reinterpret_cast<void*>(fn)); }
int16_t GS_REGISTER_D(int16_t code, GS_HANDLER_D fn) { return do_register(code, GS_FORM_D, reinterpret_cast<void*>(fn)); }

// A negative id or block length takes the value of the dispatch table. The loader is also stored
// as the handler, though call_handler uses e->loader, because S_BRANCH answers "feature disabled"
// when the handler is null.
int16_t GS_REGISTER_E(int16_t code, DDF_RECORD_LOADER loader, int32_t id, int16_t block_length) {
  GS_ENTRY* e = entry_of(code);
  if (!e || e->form != GS_FORM_E) return 0;
  const DISPATCH_ENTRY* d = DISPATCH_GS_LOOKUP(code);
  e->loader = loader;
  e->ddf_id = id >= 0 || !d ? id : d->ddf_entity;
  e->block_length = block_length >= 0 || !d ? block_length : d->block_length;
  e->handler = loader ? reinterpret_cast<void*>(loader) : nullptr;
  return -1;
}

// Takes over an existing entry as well, turning it into form B whatever it was; registering that
// code under its former form is then refused. A code outside the table is ignored.
void GS_REGISTER_TEST(int16_t code, GS_HANDLER_B fn, int8_t logon) {
  GS_ENTRY* e = entry_of(code);
  if (!e) {
    e = slot_of(code);
    if (!e) return;
    e->code = code;
    e->name = "TEST";
  }
  e->form = GS_FORM_B;
  e->logon = logon;
  e->handler = reinterpret_cast<void*>(fn);
}

void GS_SET_OUTPUT(GS_REPLY_FN reply, GS_MAIN_FN main) {
  g_reply = reply ? reply : reply_default;
  g_main = main ? main : main_default;
}

void GS_SET_HISTORY_WRITER(GS_HISTORY_WRITE_FN fn) { g_history = fn; }

void GS_SET_INIT_HOOK(GS_INIT_HOOK_FN fn) { g_init_hook = fn; }

namespace {
bool g_block_groups = true;
}

void GS_SET_BLOCK_GROUPS(bool on) { g_block_groups = on; }

// Tells a handler how many more blocks of this length it may write in the same call. With
// pack_left 1000 and length 200, 994 / 200 gives 4, less the block already made leaves 3.
int32_t GS_FURTHER_BLOCKS(const CONTEXT_CONTROL* gs, const char* block, int16_t length) {
  if (!g_block_groups || gs == nullptr || gs->pack_left <= 0 || length <= 0) return 0;
  if (block[HS_FLAG_SINGLE_RESPONSE] == 'T' || gs->current == nullptr || gs->current->remaining > 0) return 0;
  // S_BRANCH asks for block k + 1 while the bytes left after k blocks
  // (uncounted what the repetition check takes off) hold one more and the
  // six of the packing.
  int32_t n = (gs->pack_left - 6) / length - 1;
  return n > 0 ? n : 0;
}

int16_t S_MORE_REQUESTS(const char* block) { return block[HS_FLAG_SINGLE_RESPONSE] == 'T' ? 0 : -1; }

// Drops the bytes from offset 44 on that equal the reply's first block and records their count in
// the block's header. With a first block of 300 bytes, a block of 200 and 60 equal bytes, 96 bytes
// move down and the length becomes 140. The first block is flagged even when nothing matched.
int16_t S_CHECK_REPETITION(char* first, int16_t first_length, char* block, int16_t* block_length) {
  constexpr int32_t from = HS_ERROR_INDICATOR;  // 44
  int32_t limit = first_length - from;
  // The shorter of the two bodies bounds the comparison. A block that ends before offset 44 makes
  // the limit negative, so nothing is taken off.
  if (*block_length - from < limit) limit = *block_length - from;
  int32_t r = 0;
  while (r < limit && first[from + r] == block[from + r]) ++r;
  if (r > 0)
    std::memmove(block + from, block + from + r, static_cast<size_t>(*block_length - from - r));
  *block_length = static_cast<int16_t>(*block_length - r);
  WIRE_NUM_OUT(block + HS_REPETITION_LENGTH, 5, r);
  HEADER_STD_SET_MSG_LENGTH(block, *block_length);
  first[HS_FLAG_REPETITION_USED] = 'T';
  return static_cast<int16_t>(r);
}

// Calls the handler until its return code ends the reply, packing each block at data + L, and
// returns the length of the data. A return of 0 means there is nothing to send now, as when the
// request was parked or handed to its client context.
int32_t S_BRANCH(CONTEXT_CONTROL* gs, char* message, char* request, int32_t request_length, char* reply) {
  // A read run a handler began for the blocks of this reply ends with it,
  // and so does the reply's time of its contexts.
  struct RUN_END {
    RUN_END() { CONTEXT_CONTROL_REPLY_BEGIN(); }
    ~RUN_END() {
      FILE_READ_RUN_END_();
      CONTEXT_CONTROL_REPLY_END();
    }
  } run_end;
  char* data = PCTRL_MSG_DATA(reply);
  PCTRL_MSG_SET_REQUEST_OFFSET(reply, 0);
  int32_t L = 0;
  int32_t code = 0;
  if (request_length < HS_SUB_MSG_NBR + 6 || !WIRE_NUM_IN(request + HS_SUB_MSG_NBR, 6, &code)) {
    error_block(data, request, request_length, ERRMSG_BAD_SUBMSGNBR, &L);
    return L;
  }
  gs->client_id = PCTRL_MSG_CLIENT_ID(message);
  // Points into the message, not the reply, so what a handler saves must be copied over before the
  // reply is parked or rerouted.
  gs->saved_state = message + PM_SAVED_LENGTH;
  const GS_ENTRY* e = entry_of(code);
  if (!e) {
    error_block(data, request, request_length, ERRMSG_BAD_SUBMSGNBR, &L);
    return L;
  }
  int16_t first_length = 0;
  int32_t passes = 0;
  for (;;) {
    char* B = data + L;
    gs->first_block = L == 0 ? -1 : 0;
    gs->park_queue = -1;
    gs->request_length = request_length;
    gs->pack_left = GS_PACK_LIMIT - L;
    gs->blocks = 1;
    // rc starts at 1, so a disabled feature or a refused logon, where no handler is called, goes
    // out as a final block with what B then holds.
    int16_t room = GS_ROOM_DEFAULT, blen = 0, rc = 1;
    if (!e->handler) {
      // A code of the table whose handler is not built into this server.
      ERRMSG_CREATE_FIXED(B, &blen, request, request_length, Const_kavo_ei_nonfatal, ERRMSG_FEATURE_DISABLED);
    } else if (e->logon == -1) {
      LOGON_BLOCK logon{};
      logon_of(message, &logon);
      int16_t ok = UT_LOGON(logon, request, B, &blen);
      UT_LOGON_BLOCK_CLEAR(logon);
      if (ok) rc = call_handler(gs, e, message, request, B, &blen, &room);
    } else {
      rc = call_handler(gs, e, message, request, B, &blen, &room);
    }
    // Kept for the outcomes that discard this call's block (4, 6, 7 and 9): they put the offset
    // back so that it again names the last block kept.
    int32_t previous = PCTRL_MSG_REQUEST_OFFSET(reply);
    PCTRL_MSG_SET_REQUEST_OFFSET(reply, L);
    if (blen < 0) blen = 0;
    switch (rc) {
      case 1:
        INIT_HEADER_FLAGFIRST_STD(gs, B, -1);
        return L + blen;
      case 2:
        INIT_HEADER_FLAGFIRST_STD(gs, B, -1);
        B[HS_FLAG_AIO] = Const_kavo_aio_request_again;
        return L + blen;
      case 3:
        CONTEXT_CONTROL_DEALLOCATE_STD(gs, B);
        return L + blen;
      case 4:
        if (L == 0) {
          // Nothing to send and no earlier block to ask again with: the
          // client gets an error reply rather than no answer at all.
          LB_LOGMSG(1, "State Violation");
          PCTRL_MSG_SET_REQUEST_OFFSET(reply, 0);
          error_block(data, request, request_length, ERRMSG_UNEXPECTED, &L);
          return L;
        }
        // When L is not 0, request is the reply's own first block, so the flag set below is sent
        // with the reply and the client asks again.
        INIT_HEADER_FLAGFIRST_STD(gs, blen > 0 ? B : request, -1);
        request[HS_FLAG_AIO] = Const_kavo_aio_request_again;
        PCTRL_MSG_SET_REQUEST_OFFSET(reply, previous);
        return L;
      case 5: {
        INIT_HEADER_FLAGFIRST_STD(gs, B, -1);
        // The call's blocks, each as if it came from a call of its own (the
        // handler wrote no more than these would ask for).
        const int32_t n = gs->blocks > 1 && blen % gs->blocks == 0 ? gs->blocks : 1;
        // 1000 bytes in 5 blocks give 200 each. When the length does not divide evenly, n is 1 and
        // the whole is handled as one block.
        const int16_t each = static_cast<int16_t>(blen / n);
        GS_GROUPED_BLOCKS += n - 1;
        // With blocks of 200 bytes from offset 0, taking 60 bytes off the second brings L from 400
        // to 340, so the third moves from 400 to 340. The reply has no gaps, and the offset
        // follows each block.
        for (int32_t k = 0; k < n; ++k) {
          char* b = data + L;
          if (k > 0) {
            // Moved down over what the repetition check took off before it.
            if (b != B + k * each) std::memmove(b, B + k * each, static_cast<size_t>(each));
            PCTRL_MSG_SET_REQUEST_OFFSET(reply, L);
          }
          int16_t bl = each;
          // More follows; a block that ends a phase of its stream keeps its '1'.
          if (b[HS_FLAG_STREAM] != Const_kavo_stream_eof_phase) b[HS_FLAG_STREAM] = Const_kavo_stream_more;
          int32_t start = L;
          L += bl;
          // The reply ends here when the block wants no successor or when another block of room
          // bytes plus the six of the packing would not fit. In the second case the client is told
          // to ask again.
          if (b[HS_FLAG_SINGLE_RESPONSE] == 'T' || GS_PACK_LIMIT - L < room + 6) {
            if (k + 1 < n) abend_unexpected();  // blocks the reply cannot take
            if (b[HS_FLAG_SINGLE_RESPONSE] != 'T') b[HS_FLAG_AIO] = Const_kavo_aio_request_again;
            return L;
          }
          // The first block of the reply is what the later ones are compared with, so it is never
          // shortened itself.
          if (start == 0) {
            first_length = bl;
          } else if (client_rep_on()) {
            int16_t r = S_CHECK_REPETITION(data, first_length, b, &bl);
            L -= r;
          }
        }
        // Every further block continues from the reply's first block, the
        // whole request as the client would send it again.
        request = data;
        request_length = first_length;
        // Bounds the repeated calls made after outcomes 5 and 9 together; a handler that never
        // finishes ends the process instead of holding the task forever.
        if (++passes > 100000) abend_unexpected();
        continue;
      }
      case 6:
      case 7: {
        PCTRL_MSG_SET_REQUEST_OFFSET(reply, previous);
        // Blocks already packed are sent rather than held back by the wait; the flag on the last
        // of them tells the client to ask again.
        if (L != 0) {
          data[previous + HS_FLAG_AIO] = Const_kavo_aio_request_againf;
          return L;
        }
        // Only a server with the history writer role parks requests itself. The block in B, at
        // offset 0 of the data, is the request that S_PROCESS_QUEUED later runs.
        if (rc == 6 && SETTINGS.role_history_writer == -1) {
          // The parked copy keeps what the handler saved (its follow key).
          std::memcpy(reply + PM_SAVED_LENGTH, message + PM_SAVED_LENGTH, PM_CPU - PM_SAVED_LENGTH);
          PCTRL_MSG_SET_DATA_LENGTH(reply, blen);
          S_QUEUE_REQUEST(reply, gs->park_queue);
          return 0;
        }
        // Without that role the context is given up and the request goes back marked for
        // rerouting, with the handler's saved state in its header.
        if (rc == 6) {
          CONTEXT_CONTROL_DEALLOCATE_STD(gs, B);
          std::memcpy(reply + PM_SAVED_LENGTH, message + PM_SAVED_LENGTH, PM_CPU - PM_SAVED_LENGTH);
          PCTRL_MSG_SET_I16(reply, PM_REROUTE, -1);
          return blen;
        }
        // Waits for distribution data: the request is held by its client context.
        if (gs->ddf && gs->current) {
          // The copy comes back with reply tag -1 (DDF_CLIENT_REQUEST_DEQUEUE).
          PCTRL_MSG_SET_DATA_LENGTH(reply, blen);
          DDF_CLIENT_REQUEST_QUEUE(gs->ddf, gs->current->ddf_handle, reply, PCTRL_HEADER_LENGTH + blen);
        }
        return 0;
      }
      case 8:
        B[HS_FLAG_AIO] = Const_kavo_aio_continue;
        INIT_HEADER_UPDATE_MNR_STD(gs, B);
        return L + blen;
      case 9:
        // The handler wants another call and has left its position in the block. That position is
        // copied into the request, L stays as it is, and the next call writes over B.
        std::memcpy(request + HS_BLACK_BOX, B + HS_BLACK_BOX, HS_BLACK_BOX_LENGTH);
        PCTRL_MSG_SET_REQUEST_OFFSET(reply, previous);
        if (++passes > 100000) abend_unexpected();
        continue;
      default:
        LB_LOGMSG(1, "UNEXPECTED OTHERWISE EXECUTED");
        PCTRL_MSG_SET_REQUEST_OFFSET(reply, 0);
        error_block(data, request, request_length, ERRMSG_UNEXPECTED, &L);
        return L;
    }
  }
}

void S_PROCESS_GS_CLIENT(CONTEXT_CONTROL* gs, char* message, char* reply) {
  // The header must be copied before the message's tag is set to -1: the reply takes the tag over,
  // and the message can no longer be answered with it.
  std::memcpy(reply, message, PCTRL_HEADER_LENGTH);
  PCTRL_MSG_SET_I16(reply, PM_REROUTE, 0);
  PCTRL_MSG_SET_I16(message, PM_REPLY_TAG, -1);
  int32_t offset = PCTRL_MSG_REQUEST_OFFSET(message);
  int32_t dl = PCTRL_MSG_DATA_LENGTH(message);
  if (dl > PCTRL_DATA_MAX) dl = PCTRL_DATA_MAX;
  // An offset outside the data leaves a request of length 0, which S_BRANCH answers with
  // ERRMSG_BAD_SUBMSGNBR.
  if (offset < 0 || offset > dl) offset = dl;
  // The offset lets a finished reply serve as the next message: it names the last block, which
  // then becomes the request. Acceleration relies on this.
  char* request = PCTRL_MSG_DATA(message) + offset;
  int32_t L = S_BRANCH(gs, message, request, dl - offset, reply);
  PCTRL_MSG_SET_DATA_LENGTH(reply, L);
}

void S_SEND_TO_KAVO(char* reply) {
  // Length 0 means the request is parked or waits for data, so there is nothing to pass on yet.
  if (PCTRL_MSG_DATA_LENGTH(reply) == 0) return;
  g_main(reply, PCTRL_MSG_TOTAL_LENGTH(reply));
}

// Runs up to three follow-up requests ahead, each made from the reply before it, when the last
// block of R0 asks for another request. The tag in R0 tells the caller what happened: -1 means
// this function has replied.
void S_PROCESS_GS_CLIENT_ACC(CONTEXT_CONTROL* gs, char* R0) {
  if (!client_acc_on() || PCTRL_MSG_GET_I16(R0, PM_REPLY_TAG) == -1 || PCTRL_MSG_GET_I16(R0, PM_REROUTE) == -1)
    return;
  if (PCTRL_MSG_DATA_LENGTH(R0) == 0) return;
  ++GS_ACCELERATED[0];
  char* L0 = last_block(R0);
  char* first = PCTRL_MSG_DATA(R0);
  if (L0[HS_FLAG_SINGLE_RESPONSE] == 'T' || L0[HS_FLAG_AIO] != Const_kavo_aio_request_again) return;
  // The first reply of a stream is not accelerated; its ask-again flag only moves from the last
  // block to the first. With a single block both pointers are equal, so the flag must be cleared
  // before it is set.
  if (first[HS_FLAG_FIRST_RESPONSE] == 'T') {
    L0[HS_FLAG_AIO] = Const_kavo_aio_none;
    first[HS_FLAG_AIO] = Const_kavo_aio_request_again;
    return;
  }
  int16_t tag = PCTRL_MSG_GET_I16(R0, PM_REPLY_TAG);
  // Taking the tag out of R0 makes the replies made from it carry -1 too, so that only finish
  // answers the client.
  PCTRL_MSG_SET_I16(R0, PM_REPLY_TAG, -1);
  char* R[4] = {R0, nullptr, nullptr, nullptr};
  for (int k = 1; k <= 3; ++k) R[k] = static_cast<char*>(LB_XMEM_GET_TRANSIENT(GS_REPLY_SIZE));
  // Sends the replies before k to the main process in order and then answers the waiting tag with
  // reply k. R[0] belongs to the caller and is not freed here; the other three are, whether used
  // or not.
  auto finish = [&](int k) {
    for (int i = 0; i < k; ++i) S_SEND_TO_KAVO(R[i]);
    g_reply(R[k], PCTRL_MSG_TOTAL_LENGTH(R[k]), tag);
    for (int i = 1; i <= 3; ++i) LB_XMEM_PUT(R[i]);
  };
  for (int k = 1; k <= 3; ++k) {
    ++GS_ACCELERATED[k];
    S_PROCESS_GS_CLIENT(gs, R[k - 1], R[k]);
    char* Lk = last_block(R[k]);
    // The chain stops at a reply that is rerouted, empty or does not ask for more. That reply
    // keeps its own flag, and the ones before it no longer ask for anything.
    if (PCTRL_MSG_GET_I16(R[k], PM_REROUTE) == -1 || PCTRL_MSG_DATA_LENGTH(R[k]) == 0 ||
        Lk[HS_FLAG_AIO] != Const_kavo_aio_request_again) {
      L0[HS_FLAG_AIO] = Const_kavo_aio_none;
      finish(k);
      return;
    }
    Lk[HS_FLAG_AIO] = Const_kavo_aio_none;
  }
  L0[HS_FLAG_AIO] = Const_kavo_aio_none;
  last_block(R[3])[HS_FLAG_AIO] = Const_kavo_aio_none;
  // After three follow-ups the first block of R0 carries the request to ask again. It is set after
  // the last block is cleared, as the two may be the same block.
  first[HS_FLAG_AIO] = Const_kavo_aio_request_again;
  finish(3);
}

void S_QUEUE_REQUEST(char* reply, int16_t park_queue) {
  parked_init();
  // A handler that named no queue leaves -1, and its request goes to queue 0, which every run
  // takes.
  if (park_queue < 0) park_queue = 0;
  auto* q = static_cast<XQUEUE*>(LB_AMS_ADDRESS(g_parked, park_queue));
  if (!q) {
    int32_t index = park_queue;
    void* a = nullptr;
    LB_AMS_ALLOCATE(g_parked, index, sizeof(XQUEUE), a);
    q = static_cast<XQUEUE*>(a);
    LB_XQUEUE_INIT(*q, GS_REPLY_SIZE, -1);
  }
  int32_t n = PCTRL_MSG_TOTAL_LENGTH(reply);
  if (n > GS_REPLY_SIZE) n = GS_REPLY_SIZE;
  void* stored = nullptr;
  LB_XQUEUE_PUSH(*q, reply, n, &stored);
  // Only the stored copy loses its tag. The caller's reply keeps its own and is answered empty
  // now, while the later result goes out through the main process.
  PCTRL_MSG_SET_I16(static_cast<char*>(stored), PM_REPLY_TAG, -1);
}

int32_t GS_PARKED_COUNT() {
  parked_init();
  int32_t total = 0, i = -1;
  void* a = nullptr;
  while (LB_AMS_GET_NEXT_ELEMENT(g_parked, i, a)) total += static_cast<XQUEUE*>(a)->count;
  return total;
}

void S_PROCESS_QUEUED(CONTEXT_CONTROL* gs) {
  parked_init();
  auto* message = static_cast<char*>(LB_XMEM_GET_TRANSIENT(GS_REPLY_SIZE));
  auto* scratch = static_cast<char*>(LB_XMEM_GET_TRANSIENT(GS_REPLY_SIZE));
  int32_t i = -1;
  void* a = nullptr;
  // The mask is taken and cleared before the requests run, so a wake-up that arrives meanwhile
  // counts for the next run and is not lost.
  const uint32_t run = g_woken;
  g_woken = 0;
  g_woken_since = 0;
  while (LB_AMS_GET_NEXT_ELEMENT(g_parked, i, a)) {
    auto* q = static_cast<XQUEUE*>(a);
    if (!woken(run, i)) continue;
    // The count is fixed before the loop because a request that still finds nothing parks itself
    // again, possibly at the end of this queue; following the live count might never end.
    int32_t n = q->count;
    for (int32_t k = 0; k < n; ++k) {
      int32_t len = 0;
      if (!LB_XQUEUE_PULL(*q, message, &len)) break;
      S_PROCESS_GS_CLIENT(gs, message, scratch);
      S_SEND_TO_KAVO(scratch);
      // The buffer is returned to the pool afterwards, so the logon of each request is wiped from
      // it.
      PCTRL_MSG_CLEAR_LOGON(message);
    }
  }
  PCTRL_MSG_CLEAR_LOGON(scratch);
  LB_XMEM_PUT(message);
  LB_XMEM_PUT(scratch);
}

void S_PROCESS_CLEANUP_CLIENT(CONTEXT_CONTROL* gs, int64_t client_id) {
  if (client_id == -1) return;
  parked_init();
  auto* scratch = static_cast<char*>(LB_XMEM_GET_TRANSIENT(GS_REPLY_SIZE));
  int32_t i = -1;
  void* a = nullptr;
  while (LB_AMS_GET_NEXT_ELEMENT(g_parked, i, a)) {
    auto* q = static_cast<XQUEUE*>(a);
    // Each request is pulled once and pushed back unless it belongs to the client, which keeps the
    // order of the others: A B A C without A becomes B C.
    int32_t n = q->count;
    for (int32_t k = 0; k < n; ++k) {
      int32_t len = 0;
      if (!LB_XQUEUE_PULL(*q, scratch, &len)) break;
      if (PCTRL_MSG_CLIENT_ID(scratch) != client_id) LB_XQUEUE_PUSH(*q, scratch, len);
    }
  }
  PCTRL_MSG_CLEAR_LOGON(scratch);
  LB_XMEM_PUT(scratch);
  CONTEXT_CONTROL_DEALLOCATEJ_STD(gs, client_id);
}

void S_INIT(CONTEXT_CONTROL* gs, DDF_ROOT* ddf) {
  parked_init();
  CNF_REGISTER_HANDLERS();
  WIRE_INSTALL_ERROR_WRITERS();
  CONTEXT_CONTROL_INIT(gs, ddf);
  g_timed_run = -1;
  // All bits set makes the first run take every queue, whatever has been written by then.
  g_woken = ~0u;
  // Runs last, so the hook finds the handlers registered and the context control set up.
  if (g_init_hook) g_init_hook();
}

void S_PROCESS(CONTEXT_CONTROL* gs, char* message) {
  int16_t type = PCTRL_MSG_GET_I16(message, PM_TYPE);
  int16_t tag = PCTRL_MSG_GET_I16(message, PM_REPLY_TAG);
  switch (type) {
    case PCTRL_TYPE_GENERAL:
    case PCTRL_TYPE_EXPAND:
    case PCTRL_TYPE_LOGON_ALTER: {
      auto* reply = static_cast<char*>(LB_XMEM_GET_TRANSIENT(GS_REPLY_SIZE));
      S_PROCESS_GS_CLIENT(gs, message, reply);
      // A message without a tag, such as a request that comes back after waiting for data, has no
      // one waiting on a reply; its result goes to the main process.
      if (PCTRL_MSG_GET_I16(reply, PM_REPLY_TAG) == -1) {
        S_SEND_TO_KAVO(reply);
      } else {
        S_PROCESS_GS_CLIENT_ACC(gs, reply);
        // Acceleration replied itself when it took the tag.
        if (PCTRL_MSG_GET_I16(reply, PM_REPLY_TAG) != -1)
          g_reply(reply, PCTRL_MSG_TOTAL_LENGTH(reply), PCTRL_MSG_GET_I16(reply, PM_REPLY_TAG));
      }
      PCTRL_MSG_CLEAR_LOGON(reply);
      LB_XMEM_PUT(reply);
      return;
    }
    case PCTRL_TYPE_HISTORY_RECORD: {
      int32_t n = PCTRL_MSG_DATA_LENGTH(message);
      if (n > PCTRL_DATA_MAX) n = PCTRL_DATA_MAX;
      if (g_history) g_history(PCTRL_MSG_DATA(message), n);
      // The kinds of every record of the message (one interval's batch
      // comes as several records back to back).
      for (int32_t at = 0; n - at >= 2;) {
        const char* r = PCTRL_MSG_DATA(message) + at;
        int16_t kind = be_get_i16(r, 0);
        // A kind with no bit of its own, outside 1 to 31, wakes every queue rather than none.
        g_woken |= kind > 0 && kind <= 31 ? (1u << kind) : ~0u;
        // Only the first write since the last run sets the time; later ones must not move it, or
        // steady writing would put the run off forever.
        if (g_woken_since == 0) g_woken_since = JULIANTIMESTAMP();
        if (n - at < 24) break;
        const int16_t dl = be_get_i16(r, 22);
        if (dl < 0) break;
        // A record is 24 bytes plus the length held at offset 22: one with 76 bytes of data at 0
        // puts the next at 100. A short rest or a negative length ends the walk.
        at += 24 + dl;
      }
      PCTRL_MSG_SET_DATA_LENGTH(message, 0);
      g_reply(message, PCTRL_HEADER_LENGTH, tag);
      // Turns the 4 s wait back on, so the parked requests run once the writer falls quiet.
      g_timed_run = -1;
      return;
    }
    case PCTRL_TYPE_DISCONNECT:
      S_PROCESS_CLEANUP_CLIENT(gs, PCTRL_MSG_CLIENT_ID(message));
      PCTRL_MSG_SET_DATA_LENGTH(message, 0);
      g_reply(message, PCTRL_HEADER_LENGTH, tag);
      return;
    default: abend_unexpected();
  }
}

void TASK_KAVO_GENERAL_SERVER_BODY() {
  TDS_TASK_SETNAME_HERE();
  int32_t value = 0;
  TDS_STARTUP_MSG_READ32({&value});
  // Static, so the client contexts it leads to last across all messages of the task.
  static CONTEXT_CONTROL gs;
  S_INIT(&gs, DDF_PROCESS_ROOT());
  for (;;) {
    TDS_ITASK_READ_PTR();
    int16_t q = TDS_CURRENT_TCB()->own_queue;
    char* block = nullptr;
    int32_t n = 0;
    // The limit is in hundredths of a second, so 400 is the 4 s of the timed run and -1 waits
    // until a message comes.
    int16_t cc = TDS_AWAITIOX(&q, &block, &n, nullptr, g_timed_run ? 400 : -1);
    if (cc != 0 || block == nullptr) {
      S_PROCESS_QUEUED(&gs);
      // One timed run is enough after a quiet spell; until another history message arrives the
      // parked requests would find nothing new.
      g_timed_run = 0;
      continue;
    }
    if (n < PCTRL_HEADER_LENGTH) {
      // Too short to be a process-control message: answered without data.
      int16_t tag = n >= 8 ? PCTRL_MSG_GET_I16(block, PM_REPLY_TAG) : -1;
      g_reply(block, 0, tag);
      LB_XMEM_PUT(block);
      continue;
    }
    S_PROCESS(&gs, block);
    // S_PROCESS and the functions below it use the block but do not free it, as it also serves as
    // the buffer of some replies.
    FREE_PCTRL_MSG(block);
    if (g_woken_since != 0 && JULIANTIMESTAMP() - g_woken_since >= kParkedRunUs) S_PROCESS_QUEUED(&gs);
  }
}
