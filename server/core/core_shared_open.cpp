// Shared file opens of a general server.
#include "core/core_shared_open.h"
#include "util/ut_spi.h"

#include <cstdlib>
#include <cstring>

#include "core/core_ams.h"
#include "core/core_context.h"
#include "wire/wire_errmsg.h"
#include "wire/wire_header.h"
#include "platform/io/fileio.h"
#include "platform/auth/users.h"
#include "platform/proc/actions.h"
#include "platform/proc/proc.h"
#include "runtime/lb_logmsg.h"
#include "runtime/tds.h"

namespace {

int16_t platform_access_id() {
  int16_t id = 0;
  PROCESS_GETINFO_(nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr, &id);
  return id;
}

CCS_ACCESS_ID_FN g_access = platform_access_id;

// Kind 0 is closed by the platform call and every other kind through the task runtime, matching
// how each was opened. A negative number is left alone, and the caller's number becomes -1, so a
// second call does nothing.
void close_kind(int16_t kind, int16_t* file) {
  if (*file < 0) return;
  if (kind == 0) FILE_CLOSE_(*file);
  else TDS_FILE_CLOSE(file);
  *file = -1;
}

}  // namespace

void CCS_SET_ACCESS_ID(CCS_ACCESS_ID_FN fn) { g_access = fn ? fn : platform_access_id; }

// Looks first for a released open with the same key and makes a new one only when none matches. An
// open still held is never shared: two handlers asking for the same name at once get two file
// numbers.
int16_t CCS_SHARED_FILE_OPEN(CONTEXT_CONTROL* control, char* block, int16_t kind, const char* name,
                             int16_t name_length, int16_t* file, int16_t access, int16_t buffer_length,
                             int16_t options, int32_t elections, int32_t open_limit) {
  // The length is held to 0 to 48, the size of the name field, so the compare and the copy below
  // stay inside it.
  if (name_length < 0) name_length = 0;
  if (name_length > 48) name_length = 48;
  // An open made with a requester's account (PROCESS_OPENS_AS) is that
  // user's: it is handed only to the next open of the same user.
  const PROCESS_REQUESTER* who = PROCESS_OPEN_REQUESTER();
  int16_t access_id = who ? static_cast<int16_t>(AUTH_USER_ID_OF_UID(who->uid)) : g_access();
  int32_t i = -1;
  void* a = nullptr;
  while (LB_AMS_GET_NEXT_ELEMENT(control->shared_opens, i, a)) {
    auto* s = static_cast<CCS_SHARED_FILE*>(a);
    // Lengths are compared first, so memcmp sees two names of equal length. Elections of -1 match
    // only an open also made with -1.
    if (s->released == -1 && s->name_length == name_length &&
        std::memcmp(s->name, name, static_cast<size_t>(name_length)) == 0 && s->access == access &&
        s->buffer_length == buffer_length && s->options == options && s->elections == elections &&
        s->access_id == access_id) {
      // Marked held before it is handed out, so the next identical request passes over it.
      s->released = 0;
      *file = s->file;
      return -1;
    }
  }
  *file = -1;
  int16_t error = 0;
  // The platform's open has no buffer-length or elections parameter; they
  // still tell opens apart.
  if (kind == 0) error = FILE_OPEN_(name, name_length, file, access, 0, 0, 0, options);
  else if (kind == 1) error = TDS_FILE_OPEN_NOWAIT(open_limit, name, name_length, file, access, 0, 1, 0, options);
  else {
    LB_LOGMSG(1, "UNEXPECTED OTHERWISE EXECUTED", -1, nullptr, 0, LB_OMIT, 1);
    std::abort();
  }
  // A failed open may still have left a file number; close_kind gives it back and the caller sees
  // -1.
  if (error != 0 || *file < 0) {
    close_kind(kind, file);
    ERRMSG_CREATE(block, Const_kavo_ei_nonfatal, ERRMSG_FS, error);
    return 0;
  }
  // The file number is the index, so release and close find the entry directly: file 7 sits at
  // index 7.
  int32_t index = *file;
  auto* s = CORE_AMS_NEW<CCS_SHARED_FILE>(control->shared_opens, index);
  s->index = index;
  s->released = 0;
  s->kind = kind;
  s->name_length = name_length;
  std::memcpy(s->name, name, static_cast<size_t>(name_length));
  s->file = *file;
  s->access = access;
  s->buffer_length = buffer_length;
  s->options = options;
  s->elections = elections;
  s->access_id = access_id;
  return -1;
}

int16_t CCS_SHARED_FILE_RELEASE(CONTEXT_CONTROL* control, int16_t* file) {
  auto* s = *file >= 0 ? static_cast<CCS_SHARED_FILE*>(LB_AMS_ADDRESS(control->shared_opens, *file)) : nullptr;
  if (!s) return 0;
  s->released = -1;
  *file = -1;
  return -1;
}

// Closes a held or a released open alike, in the way its stored kind asks for.
int16_t CCS_SHARED_FILE_CLOSE(CONTEXT_CONTROL* control, int16_t* file) {
  auto* s = *file >= 0 ? static_cast<CCS_SHARED_FILE*>(LB_AMS_ADDRESS(control->shared_opens, *file)) : nullptr;
  if (!s) return 0;
  int16_t f = s->file;
  close_kind(s->kind, &f);
  // The entry goes with the file, which frees the index for a later open that gets the same
  // number.
  LB_AMS_DEALLOCATE(control->shared_opens, s->index);
  *file = -1;
  return -1;
}

void ICE_UT_REMOVE_PNAME(int16_t* length, char* text) { SPI_UT_REMOVE_PNAME(length, text); }
