// Request contexts of a general server and the context part of the reply
// header.
#include "core/core_context.h"

#include <cstring>

#include "core/core_ams.h"
#include "core/core_config.h"
#include "core/core_ddf.h"
#include "wire/wire_errmsg.h"
#include "platform/base/clock.h"
#include "platform/io/fileio.h"
#include "runtime/lb_logmsg.h"
#include "runtime/lb_xmem.h"
#include "runtime/tds.h"
#include "util/ut_farray.h"
#include "util/ut_field.h"
#include "util/ut_parse.h"

namespace {

// Keeps server-side state alive between the requests of a client, found again through a reference
// written into each reply block. CONTEXT_CONTROL_HEADER_PART runs as the header hook: it finds or
// makes the context through CONTEXT_CONTROL_ALLOCATE_STD and leaves it in control->current for the
// handler. Handlers then attach files, memory and record arrays to it, and
// CONTEXT_CONTROL_UT_RELEASE_STD takes all of these down together. Idle contexts are swept when a
// new one is made, so lookups refresh last_use. The clock and the last creation time are shared by
// the whole process, the reply time by one thread.
CONTEXT_CLOCK_FN g_clock = nullptr;
// Shared by all controls of the process, so creation times differ between their contexts too.
int64_t g_last_created = 0;

int64_t now_us() { return g_clock ? g_clock() : PLAT_NOW_US(); }

// While a reply is packed, the time it began (0 otherwise): the contexts its
// blocks find take that as their last use, one clock reading a reply.
thread_local int64_t t_reply_time = 0;

// Gives the value for last_use; creation times come from now_us instead, as they must not repeat
// within a reply.
int64_t use_time() { return t_reply_time != 0 ? t_reply_time : now_us(); }

// A context reference's index: four characters of a nibble each (as
// UT_NFD_32IN reads them).
int32_t ref_index(const char* block) {
  // The mask keeps the low nibble of each character, so nibbles 0, 1, 2, 12 give 256 + 32 + 12 =
  // 300. The result is 0 to 65535, never negative.
  const auto* t = reinterpret_cast<const unsigned char*>(block + CONTEXT_REF_INDEX);
  return ((t[0] & 15) << 12) | ((t[1] & 15) << 8) | ((t[2] & 15) << 4) | (t[3] & 15);
}

[[noreturn]] void unexpected() {
  LB_LOGMSG(1, "UNEXPECTED OTHERWISE EXECUTED", -1, nullptr, 0, LB_OMIT, 1);
  std::abort();
}

// For callers that cannot go on without a context: a stale reference ends the process, so the
// result needs no null check. The search also refreshes last_use.
CONTEXT_ELEMENT* must_find(CONTEXT_CONTROL* control, const char* block) {
  CONTEXT_ELEMENT* c = nullptr;
  if (!CONTEXT_CONTROL_UT_SEARCH(control->contexts, block, &c)) unexpected();
  return c;
}

void close_file(int16_t kind, int16_t* file) {
  // A negative number means not open, which lets the failure path of an open call this without
  // knowing how far the open got.
  if (*file < 0) return;
  if (kind == 0) FILE_CLOSE_(*file);
  else if (kind == 1) TDS_FILE_CLOSE(file);
  else unexpected();
  *file = -1;
}

// Hands out pointers into the element itself, so the caller reads and changes first_sent and
// remaining in place. They hold until the context is released; on 0 both are left unset.
int16_t find_hook(CONTEXT_CONTROL* control, const char* block, int16_t** not_first, int16_t** count) {
  CONTEXT_ELEMENT* c = nullptr;
  // Most often the block is the one whose context the handler just used.
  if (control->current != nullptr && block[CONTEXT_REF_FLAG] == 'I' &&
      ref_index(block) == control->current->index &&
      std::memcmp(control->current->creation_text, block + CONTEXT_REF_CREATED, 16) == 0 &&
      LB_AMS_ADDRESS(control->contexts, control->current->index) == control->current) {
    c = control->current;
    // This path bypasses CONTEXT_CONTROL_UT_SEARCH, so it has to refresh the last use itself or a
    // busy context would look idle.
    c->last_use = use_time();
  } else if (!CONTEXT_CONTROL_UT_SEARCH(control->contexts, block, &c)) {
    return 0;
  }
  *not_first = &c->first_sent;
  *count = &c->remaining;
  return -1;
}

}  // namespace

void CONTEXT_CONTROL_SET_CLOCK(CONTEXT_CLOCK_FN fn) { g_clock = fn; }

// Must be paired with CONTEXT_CONTROL_REPLY_END on the same thread. Without the END, later lookups
// there would keep stamping the old time, and contexts in use would age into the idle sweep.
void CONTEXT_CONTROL_REPLY_BEGIN() { t_reply_time = now_us(); }
void CONTEXT_CONTROL_REPLY_END() { t_reply_time = 0; }

void CONTEXT_CONTROL_INSTALL_HOOKS() {
  INIT_HEADER_SET_CONTEXT_HOOK(CONTEXT_CONTROL_HEADER_PART);
  INIT_HEADER_SET_FIND_HOOK(find_hook);
}

void CONTEXT_CONTROL_INIT(CONTEXT_CONTROL* control, DDF_ROOT* ddf) {
  // The fill comes before the other settings and leaves saved_state null, which the save and
  // restore calls take as having no place to save, and current null, which find_hook tests.
  std::memset(control, 0, sizeof *control);
  control->client_id = -1;
  control->park_queue = -1;
  LB_AMS_INIT(control->contexts);
  LB_AMS_INIT(control->counter_contexts);
  LB_AMS_INIT(control->shared_opens);
  control->ddf = ddf;
  CONTEXT_CONTROL_INSTALL_HOOKS();
}

// The index picks the slot and the creation text proves that the slot still holds the same context
// and not a later one. On failure *context is null; on success the lookup counts as a use.
int16_t CONTEXT_CONTROL_UT_SEARCH(AMS& contexts, const char* block, CONTEXT_ELEMENT** context) {
  if (context) *context = nullptr;
  if (block[CONTEXT_REF_FLAG] != 'I') return 0;
  const int32_t index = ref_index(block);
  auto* c = static_cast<CONTEXT_ELEMENT*>(LB_AMS_ADDRESS(contexts, index));
  if (!c) return 0;
  // The creation text, sixteen bytes, as two words.
  uint64_t mine[2], theirs[2];
  // Copied into aligned words because the text in the block need not lie on an eight-byte
  // boundary. The OR of the two XORs is zero just when all sixteen bytes agree.
  std::memcpy(mine, c->creation_text, 16);
  std::memcpy(theirs, block + CONTEXT_REF_CREATED, 16);
  if (((mine[0] ^ theirs[0]) | (mine[1] ^ theirs[1])) != 0) return 0;
  c->last_use = use_time();
  if (context) *context = c;
  return -1;
}

// The flag in the block chooses the path. With 'I' the named context must exist: a stale reference
// returns 0 and is not replaced by a fresh context, so the caller can report the loss. Length,
// cleanup and distribution id matter only when a context is made.
int16_t CONTEXT_CONTROL_ALLOCATE_STD(CONTEXT_CONTROL* control, char* block, int16_t* new_context,
                                     int64_t client_id, int32_t work_area_length, void** work_area,
                                     CONTEXT_ELEMENT** context, CONTEXT_CLEANUP_FN cleanup,
                                     int32_t distribution_id) {
  *new_context = 0;
  if (block[CONTEXT_REF_FLAG] == 'I') {
    CONTEXT_ELEMENT* c = nullptr;
    if (!CONTEXT_CONTROL_UT_SEARCH(control->contexts, block, &c)) return 0;
    if (work_area) *work_area = c->work_area;
    if (context) *context = c;
    return -1;
  }
  int64_t now = now_us();
  // Contexts nobody used for 240 seconds go first.
  int32_t i = -1;
  void* a = nullptr;
  while (LB_AMS_GET_NEXT_ELEMENT(control->contexts, i, a)) {
    auto* old = static_cast<CONTEXT_ELEMENT*>(a);
    // The state test spares contexts marked as waiting, however old. The limit is strict: at 300
    // seconds, a last use at 59 is released and one at 60 stays.
    if (old->state == CONTEXT_STATE_IN_USE && old->last_use < now - CONTEXT_IDLE_LIMIT_US)
      CONTEXT_CONTROL_UT_RELEASE_STD(control, old);
  }
  block[CONTEXT_REF_FLAG] = 'I';
  *new_context = -1;
  int32_t index = -1;
  auto* c = CORE_AMS_NEW<CONTEXT_ELEMENT>(control->contexts, index);
  c->index = index;
  c->work_area = nullptr;
  // Without both a length and a place for the address no area is made, and a cleanup function
  // later receives null.
  if (work_area_length > 0 && work_area) {
    c->work_area = LB_XMEM_GET_TRANSIENT(work_area_length);
    UT_NULL_INIT32(c->work_area, work_area_length);
    *work_area = c->work_area;
  }
  c->client_id = client_id;
  // Two contexts never share a creation time, so a reused slot is told apart.
  int64_t created = now > g_last_created ? now : g_last_created + 1;
  // A clock that stands still or steps back still gives a new value: with 1000 handed out last and
  // a reading of 990, the next is 1001.
  g_last_created = created;
  c->creation_time = created;
  // The clock reading, not the creation time, which may have been pushed ahead of the clock.
  c->last_use = now;
  UT_NFD_32OUT(index & 0xFFFF, block + CONTEXT_REF_INDEX, 4);
  UT_NFD_64OUT(created, c->creation_text, 16);
  // Block and element hold identical text, so a search compares bytes and never decodes the time.
  std::memcpy(block + CONTEXT_REF_CREATED, c->creation_text, 16);
  c->state = CONTEXT_STATE_IN_USE;
  LB_XQUEUE_INIT(c->memory_blocks, sizeof(void*));
  LB_XQUEUE_INIT(c->record_arrays, sizeof(void*));
  LB_AMS_INIT(c->open_files);
  if (cleanup) {
    c->cleanup_present = -1;
    c->cleanup = cleanup;
  }
  // The handle stored here is what DDF_COMMON_CMD later presents to fetch notices. It carries the
  // same creation time as the context.
  if (distribution_id >= 0 && control->ddf)
    DDF_CLIENT_CONNECT(control->ddf, distribution_id, client_id, created, c->ddf_handle);
  if (context) *context = c;
  return -1;
}

// The file is closed before its slot is given up, because the slot holds the file number. The
// pointer passed in must not be used afterwards.
void CONTEXT_CONTROL_UT_FILE_CLOSE(CONTEXT_ELEMENT* context, CONTEXT_OPEN_FILE* file) {
  close_file(file->kind, &file->file);
  LB_AMS_DEALLOCATE(context->open_files, file->index);
}

void CONTEXT_CONTROL_UT_RELEASE_STD(CONTEXT_CONTROL* control, CONTEXT_ELEMENT* c) {
  // Otherwise find_hook could follow a pointer to a released element.
  if (control->current == c) control->current = nullptr;
  // Runs before anything is torn down, so the cleanup function still finds the work area, the
  // files and the memory blocks in place.
  if (c->cleanup_present == -1 && c->cleanup) c->cleanup(c->work_area);
  int32_t i = -1;
  void* a = nullptr;
  while (LB_AMS_GET_NEXT_ELEMENT(c->open_files, i, a)) CONTEXT_CONTROL_UT_FILE_CLOSE(c, static_cast<CONTEXT_OPEN_FILE*>(a));
  LB_AMS_RELEASE(c->open_files);
  void* p = nullptr;
  while (LB_XQUEUE_PULL(c->memory_blocks, &p)) LB_XMEM_PUT(p);
  while (LB_XQUEUE_PULL(c->record_arrays, &p)) UT_FARRAY_RELEASE(*static_cast<FARRAY*>(p));
  LB_XQUEUE_RELEASE(c->memory_blocks);
  LB_XQUEUE_RELEASE(c->record_arrays);
  // Freed after the record arrays, so an FARRAY that lies in the work area is still intact when
  // its storage is released.
  if (c->work_area) LB_XMEM_PUT(c->work_area);
  LB_AMS_DEALLOCATE(control->contexts, c->index);
}

// A stale reference returns 0 and leaves the block as it was. On success the blanked flag makes a
// later allocation with this block start a new context.
int16_t CONTEXT_CONTROL_DEALLOCATE_STD(CONTEXT_CONTROL* control, char* block) {
  CONTEXT_ELEMENT* c = nullptr;
  if (!CONTEXT_CONTROL_UT_SEARCH(control->contexts, block, &c)) return 0;
  CONTEXT_CONTROL_UT_RELEASE_STD(control, c);
  std::memset(block + CONTEXT_REF_FLAG, ' ', 40);
  return -1;
}

void CONTEXT_CONTROL_DEALLOCATEJ_STD(CONTEXT_CONTROL* control, int64_t client_id) {
  int32_t i = -1;
  void* a = nullptr;
  while (LB_AMS_GET_NEXT_ELEMENT(control->contexts, i, a)) {
    auto* c = static_cast<CONTEXT_ELEMENT*>(a);
    // Neither state nor age counts here: waiting contexts of the client go as well.
    if (c->client_id == client_id) CONTEXT_CONTROL_UT_RELEASE_STD(control, c);
  }
  // Releasing a context does not touch its distribution side, so that is dropped here for the
  // whole client at once.
  if (control->ddf) DDF_CLIENT_DISCONNECT(control->ddf, client_id);
}

int16_t CONTEXT_CONTROL_IO_MARK(AMS& contexts, const char* block, int64_t client_id, int16_t state) {
  (void)client_id;
  CONTEXT_ELEMENT* c = nullptr;
  if (!CONTEXT_CONTROL_UT_SEARCH(contexts, block, &c)) return 0;
  // The state decides whether the idle sweep may take the context; a reader waiting for a notice
  // is marked so that it survives.
  c->state = state;
  return -1;
}

int16_t CONTEXT_CONTROL_IO_MARK_STD(CONTEXT_CONTROL* control, const char* block, int16_t state) {
  return CONTEXT_CONTROL_IO_MARK(control->contexts, block, control->client_id, state);
}

void CONTEXT_CONTROL_ISAVE_STD(CONTEXT_CONTROL* control, const char* data, int16_t length) {
  if (length < 0 || length > 200) {
    LB_LOGMSG(1, "Internal error - buffer length too large", -1, nullptr, 0, LB_OMIT, 1);
    std::abort();
  }
  // With no message area the data is dropped silently; the length check above still applies.
  if (!control->saved_state) return;
  // The saved state is part of a message that crosses processes: big-endian length.
  control->saved_state[0] = static_cast<char>((length >> 8) & 0xFF);
  control->saved_state[1] = static_cast<char>(length & 0xFF);
  // A length of 0 writes just the two length bytes, which a restore reports as nothing saved.
  if (length > 0) std::memcpy(control->saved_state + 2, data, static_cast<size_t>(length));
}

int16_t CONTEXT_CONTROL_IRESTORE_STD(CONTEXT_CONTROL* control, char* buffer, int16_t maximum, int16_t* length) {
  if (!control->saved_state) return 0;
  // The unsigned casts matter: a low byte of 200 read as a signed char would be -56 and spoil the
  // length.
  int16_t saved = static_cast<int16_t>((static_cast<uint8_t>(control->saved_state[0]) << 8) |
                                       static_cast<uint8_t>(control->saved_state[1]));
  if (saved <= 0) return 0;
  // The length was read from a message, so it is capped at the size the save allows before it
  // steers a copy.
  if (saved > 200) saved = 200;
  // A short buffer gets a truncated copy and still -1: 200 bytes saved with a maximum of 80 give
  // 80 bytes and *length 80.
  int16_t n = saved < maximum ? saved : maximum;
  if (n > 0) std::memcpy(buffer, control->saved_state + 2, static_cast<size_t>(n));
  if (length) *length = n;
  return -1;
}

// Opens a file on behalf of the context, which then owns it and closes it on release. Asking again
// with the same name, kind and options returns the file already open; access and mark take no part
// in that match.
int16_t CONTEXT_CONTROL_FILE_OPEN_STD(CONTEXT_CONTROL* control, char* block, int16_t kind, const char* name,
                                      int16_t name_length, int16_t* file, int16_t mark, int16_t access,
                                      int16_t buffer_length, int16_t options, int32_t elections,
                                      int32_t open_limit, int16_t* fs_error) {
  (void)buffer_length;
  if (fs_error) *fs_error = 0;
  (void)elections;  // the platform's open has no elections parameter
  CONTEXT_ELEMENT* c = must_find(control, block);
  if (name_length < 0) name_length = 0;
  // Clipped before both the comparison and the open, so the stored name and the name searched for
  // stay comparable.
  if (name_length > 48) name_length = 48;
  int32_t i = -1;
  void* a = nullptr;
  while (LB_AMS_GET_NEXT_ELEMENT(c->open_files, i, a)) {
    auto* f = static_cast<CONTEXT_OPEN_FILE*>(a);
    if (f->name_length == name_length && std::memcmp(f->name, name, static_cast<size_t>(name_length)) == 0 &&
        f->kind == kind && f->options == options) {
      *file = f->file;
      return 0;
    }
  }
  *file = -1;
  int16_t error = 0;
  if (kind == 0) error = FILE_OPEN_(name, name_length, file, access, 0, 0, 0, options);
  else if (kind == 1) error = TDS_FILE_OPEN_NOWAIT(open_limit, name, name_length, file, access, 0, 1, 0, options);
  else unexpected();
  if (error != 0) {
    if (fs_error) *fs_error = error;
    // A failed open may still have left a file number behind; close_file skips a negative one.
    // Nothing is entered in open_files, so a later call tries again.
    close_file(kind, file);
    *file = -1;
    ERRMSG_CREATE(block, Const_kavo_ei_nonfatal, ERRMSG_FS, error);
    return 2;
  }
  int32_t index = -1;
  auto* f = CORE_AMS_NEW<CONTEXT_OPEN_FILE>(c->open_files, index);
  f->index = index;
  f->kind = kind;
  f->options = options;
  f->name_length = name_length;
  std::memcpy(f->name, name, static_cast<size_t>(name_length));
  f->file = *file;
  f->mark = mark;
  return 0;
}

// Closes by file number, but only among this context's own files; a number it does not hold is
// left open and *file unchanged.
void CONTEXT_CONTROL_FILE_CLOSE_STD(CONTEXT_CONTROL* control, const char* block, int16_t* file) {
  CONTEXT_ELEMENT* c = must_find(control, block);
  int32_t i = -1;
  void* a = nullptr;
  while (LB_AMS_GET_NEXT_ELEMENT(c->open_files, i, a)) {
    auto* f = static_cast<CONTEXT_OPEN_FILE*>(a);
    if (f->file == *file) {
      CONTEXT_CONTROL_UT_FILE_CLOSE(c, f);
      *file = -1;
      return;
    }
  }
}

void CONTEXT_CONTROL_MEMORY_GET_STD(CONTEXT_CONTROL* control, const char* block, int32_t length, void** pointer) {
  CONTEXT_ELEMENT* c = must_find(control, block);
  *pointer = LB_XMEM_GET_FIXED(length);
  // The queue stores the address of the block, and the release of the context frees it, so the
  // handler must not free it itself.
  LB_XQUEUE_PUSH(c->memory_blocks, pointer, sizeof(void*));
}

void CONTEXT_CONTROL_FARRAY_INIT_STD(CONTEXT_CONTROL* control, const char* block, FARRAY* array,
                                     int32_t record_length, int32_t key_offset, int32_t key_length) {
  CONTEXT_ELEMENT* c = must_find(control, block);
  // UT_FARRAY_INIT takes key length, key offset, record length: the reverse of this function's
  // order.
  UT_FARRAY_INIT(*array, static_cast<int16_t>(key_length), static_cast<int16_t>(key_offset),
                 static_cast<int16_t>(record_length));
  // What is queued is the address of the caller's FARRAY, not a copy. The structure must therefore
  // stay in place until the context is released.
  LB_XQUEUE_PUSH(c->record_arrays, &array, sizeof(void*));
}

int16_t CONTEXT_CONTROL_HEADER_PART(CONTEXT_CONTROL* control, void** context_data, int16_t context_size,
                                    CONTEXT_CLEANUP_FN cleanup, int16_t* new_context, char* reply,
                                    const char* request, void* further) {
  // Cleared first, so that a failed lookup does not leave the handler with the context of an
  // earlier request.
  control->current = nullptr;
  int32_t id = further ? *static_cast<const int32_t*>(further) : -1;
  CONTEXT_ELEMENT* c = nullptr;
  if (!CONTEXT_CONTROL_ALLOCATE_STD(control, reply, new_context, control->client_id, context_size, context_data,
                                    &c, cleanup, id)) {
    ERRMSG_CREATE(reply, Const_kavo_ei_nonfatal, ERRMSG_RELEASED);
    return 0;
  }
  control->current = c;
  if (*new_context) {
    // The limit comes with the request; a field that is not 4 digits means none.
    int32_t limit = 0;
    // The length is checked first so that the four digits are read only if the request reaches
    // that far.
    if (control->request_length >= HS_MAXIMUM_NBR_RESPONSES + 4 &&
        WIRE_NUM_IN(request + HS_MAXIMUM_NBR_RESPONSES, 4, &limit))
      c->remaining = static_cast<int16_t>(limit);
    return -1;
  }
  if (c->first_sent == -1) reply[HS_FLAG_FIRST_RESPONSE] = 'F';
  // Zero means no limit. Counting down from a limit of 3 with nothing else changing it, the next
  // replies carry 2 and 1; the one after reaches 0, releases the context and returns 0.
  if (c->remaining > 0) {
    c->remaining = static_cast<int16_t>(c->remaining - 1);
    WIRE_NUM_OUT(reply + HS_MAXIMUM_NBR_RESPONSES, 4, c->remaining);
    if (c->remaining < 1) {
      CONTEXT_CONTROL_DEALLOCATE_STD(control, reply);
      return 0;
    }
  }
  return -1;
}

int32_t CONTEXT_CONTROL_COUNT(const CONTEXT_CONTROL* control) {
  int32_t n = 0;
  LB_AMS_INFO(control->contexts, &n);
  return n;
}
