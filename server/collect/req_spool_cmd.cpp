// The spooler commands 231 to 234 for the logged-on user. The spooler's
// processes are opened with the user's Linux account and decide themselves
// what that user may do: a refusal comes back as a spooler error (error
// code 6).
#include <algorithm>
#include <cstring>
#include <string>

#include "collect/req_fields.h"
#include "collect/req_spool.h"
#include "collect/req_spool_common.h"
#include "platform/base/bigendian.h"
#include "platform/base/errors.h"
#include "platform/names/names.h"
#include "platform/spool/spooler.h"
#include "util/ut_logon.h"
#include "util/ut_parse.h"
#include "wire/layouts/wire_layouts.h"
#include "wire/wire_errmsg.h"

namespace {

// Turns each alter request into commands to the spooler's supervisor. Every handler first sets up
// its one response block, then creates an AS_USER for the logged-on user, opens the supervisor
// named in the request and sends a command for the flags that are set. That order matters: the
// AS_USER must exist before the open, because the open takes its identity from the state AS_USER
// sets. Collector, device and print process share one routine; a job has its own, which changes it
// only while it is held. A handler returns 1 when the block could not be set up and 3 otherwise,
// with success or an error in the block.
constexpr int32_t kOpenLimitCs = 1000;

}  // namespace

// Packs group and user into one 16-bit number, group in the high byte: "00010" and "00200" give 10
// * 256 + 200 = 2760. A missing or invalid logon, or a non-digit in either number, gives -1.
int32_t REQ_SPOOL_LOGON_USER(const LOGON_BLOCK* logon) {
  if (logon == nullptr || logon->valid != -1) return -1;
  int32_t g = 0, u = 0;
  for (int i = 0; i < 5; ++i) {
    char a = logon->bytes[UT_LOGON_GROUP_OFFSET + i], b = logon->bytes[UT_LOGON_USER_OFFSET + i];
    if (a < '0' || a > '9' || b < '0' || b > '9') return -1;
    g = g * 10 + (a - '0');
    u = u * 10 + (b - '0');
  }
  // Five digits can reach 99999, so the range is checked before packing; a user above 255 would
  // otherwise spill into the group's byte.
  return g > 255 || u > 255 ? -1 : (g << 8 | u);
}

namespace spool_req {

namespace {
// One state for the whole process, set and cleared by AS_USER, so two AS_USER objects must not
// overlap: the first to end would clear the other's identity.
bool g_refused = false, g_as_user = false;
PROCESS_REQUESTER g_requester;
}  // namespace

// Clears what an earlier request left, then looks up the user's account. A failed lookup sets the
// refusal that open_supervisor turns into FESECVIOL.
AS_USER::AS_USER(int32_t user) {
  g_refused = g_as_user = false;
  if (user < 0) return;
  if (PROCESS_REQUESTER_OF_USER(static_cast<uint16_t>(user), &g_requester) != 0) g_refused = true;
  else g_as_user = true;
}
AS_USER::~AS_USER() { g_refused = g_as_user = false; }
bool AS_USER::refused() { return g_refused; }
const PROCESS_REQUESTER* AS_USER::opens_as() { return g_as_user ? &g_requester : nullptr; }

std::string field(const char* request, int32_t request_length, int32_t offset, int32_t width) {
  // No width may exceed this buffer; the widest field read here is the 80-byte owner.
  char b[128];
  REQ_REQUEST_BYTES(request, request_length, offset, width, b);
  std::string s(b, static_cast<size_t>(width));
  while (!s.empty() && (s.back() == ' ' || s.back() == 0)) s.pop_back();
  return s;
}

// A request too short to reach the flag counts as not having it set, so shorter requests stay
// valid.
bool flagged(const char* request, int32_t request_length, int32_t offset) {
  return request_length > offset && request[offset] == 'T';
}

// The supervisor of the request (200-207), checked by the name scan and
// opened through the request context: 0 or -1 when the block has its error.
int16_t open_supervisor(CONTEXT_CONTROL* control, char* block, const char* request, int32_t request_length,
                        int16_t* file) {
  std::string name = field(request, request_length, 200, 8);
  UT_FILE_NAME fn{};
  int16_t e = UT_INPUT_FILE_NAME(name.c_str(), 47, fn);
  // A process name needs the '$' and at least one more character, so "$" alone is a bad name.
  if (e == 0 && (fn.length < 2 || fn.name[0] != '$')) e = FEBADNAME;
  if (e != 0) {
    ERRMSG_CREATE(block, '2', 2, e);
    return -1;
  }
  if (AS_USER::refused()) {
    ERRMSG_CREATE(block, '2', 2, FESECVIOL);
    return -1;
  }
  const REQ_SPOOL_HOOKS& h = REQ_SPOOL_GET_HOOKS();
  // The scope lasts until the return, so the identity covers just this open.
  PROCESS_OPENS_AS as_user(AS_USER::opens_as());
  if (!h.open || h.open(control, block, fn.name, fn.length, file, kOpenLimitCs) != 0) return -1;
  return 0;
}

bool open_request(CONTEXT_CONTROL* control, char* block, int16_t* block_length, const char* request,
                  int32_t request_length, int16_t length, int16_t resend) {
  // The request context holds the opens of the request (released with its
  // ending block).
  void* data = nullptr;
  int16_t new_context = 0;
  // The context data and the new-context mark are dropped because these commands finish within one
  // block.
  return INIT_HEADER_RESPONSE_STD(control, &data, sizeof(SPOOL_CONTEXT), nullptr, &new_context, block, block_length,
                                  request, request_length, length, resend, block + length - 1) != 0;
}

// Returns the handlers' end code 3, so a caller can write the error and leave in one statement.
int16_t spooler_error(char* block, int16_t e) {
  ERRMSG_CREATE(block, '2', 6, e);
  return 3;
}

// Leading zeros are accepted, "00012" gives 12, while an empty text, a sixth character or a
// non-digit fails. On failure the caller's value stays as it was.
bool digits5(const std::string& s, int32_t* value) {
  if (s.empty() || s.size() > 5) return false;
  int32_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  *value = v;
  return true;
}

}  // namespace spool_req

namespace {

using namespace spool_req;

// 232, 233, 234: drain first, then start.
int16_t alter_object(CONTEXT_CONTROL* control, const LOGON_BLOCK* logon, const char* request, int32_t request_length,
                     char* block, int16_t* block_length, int16_t length, int16_t resend, int16_t kind,
                     int32_t name_width, int32_t start_at, int32_t drain_at) {
  if (!open_request(control, block, block_length, request, request_length, length, resend)) return 1;
  AS_USER as(REQ_SPOOL_LOGON_USER(logon));
  int16_t file = -1;
  if (open_supervisor(control, block, request, request_length, &file) != 0) return 3;
  std::string name = field(request, request_length, 208, name_width);
  char object[32];
  int16_t object_length = 0;
  // Devices are addressed by the 32-byte expanded name, the other kinds by eight blank-padded
  // characters. FNAME32EXPAND returns 0 for a name it cannot expand.
  if (kind == PLAT_SPOOL_K_DEVICE) {
    uint8_t in[32];
    if (FNAME32EXPAND(name.data(), static_cast<int16_t>(name.size()), in) == 0) {
      ERRMSG_CREATE(block, '2', 2, FEBADNAME);
      return 3;
    }
    std::memcpy(object, in, sizeof in);
    object_length = 32;
  } else {
    std::memset(object, ' ', 8);
    std::memcpy(object, name.data(), std::min<size_t>(name.size(), 8));
    object_length = 8;
  }
  // A drain_at of 0 means the kind has no drain flag. When both flags are set, a failed drain
  // returns at once and the start is not sent.
  if (drain_at > 0 && flagged(request, request_length, drain_at)) {
    int16_t e = SPOOLERCOMMAND(file, kind, object, object_length, PLAT_SPOOL_C_DRAIN);
    if (e != 0) return spooler_error(block, e);
  }
  if (flagged(request, request_length, start_at)) {
    int16_t e = SPOOLERCOMMAND(file, kind, object, object_length, PLAT_SPOOL_C_START);
    if (e != 0) return spooler_error(block, e);
  }
  return 3;
}

// A text field of the request, up to its last non-blank, blank-padded to 16.
std::string padded16(const char* request, int32_t request_length, int32_t offset) {
  std::string s = field(request, request_length, offset, 16);
  s.resize(16, ' ');
  return s;
}

}  // namespace

int16_t KAVO_SPOOL_ALTER_COLLECT_CMD(CONTEXT_CONTROL* c, const LOGON_BLOCK* l, const char* r, int32_t n, char* b,
                                     int16_t* bl) {
  // The flags follow the name directly: an 8-byte name at 208 ends before 216, and the device's
  // 47-byte name ends before 255.
  return alter_object(c, l, r, n, b, bl, 520, 518, PLAT_SPOOL_K_COLLECTOR, 8, 216, 217);
}

int16_t KAVO_SPOOL_ALTER_DEVICE_CMD(CONTEXT_CONTROL* c, const LOGON_BLOCK* l, const char* r, int32_t n, char* b,
                                    int16_t* bl) {
  return alter_object(c, l, r, n, b, bl, 560, 557, PLAT_SPOOL_K_DEVICE, 47, 255, 256);
}

int16_t KAVO_SPOOL_ALTER_PRINT_CMD(CONTEXT_CONTROL* c, const LOGON_BLOCK* l, const char* r, int32_t n, char* b,
                                   int16_t* bl) {
  return alter_object(c, l, r, n, b, bl, 520, 518, PLAT_SPOOL_K_PRINT, 8, 216, 0);
}

int16_t KAVO_SPOOL_ALTER_JOB_CMD(CONTEXT_CONTROL* control, const LOGON_BLOCK* logon, const char* request,
                                 int32_t request_length, char* block, int16_t* block_length) {
  if (!open_request(control, block, block_length, request, request_length, 678, 676)) return 1;
  AS_USER as(REQ_SPOOL_LOGON_USER(logon));
  int16_t file = -1;
  if (open_supervisor(control, block, request, request_length, &file) != 0) return 3;
  int32_t job = 0;
  std::string job_text = field(request, request_length, 208, 5);
  if (!digits5(job_text, &job) || job == 0) {
    ERRMSG_CREATE(block, '2', 19);
    return 3;
  }
  auto cmd = [&](int16_t command, int32_t parameter = 0, const std::string& text = std::string()) {
    return SPOOLERCOMMAND(file, PLAT_SPOOL_K_JOB, job_text.data(), static_cast<int16_t>(job_text.size()), command,
                          parameter, text.data(), static_cast<int16_t>(text.size()));
  };
  auto f = [&](int32_t at) { return flagged(request, request_length, at); };
  // The one-command actions.
  int16_t single = f(233) ? PLAT_SPOOL_C_START : f(232) ? PLAT_SPOOL_C_HOLD : f(234) || f(235) ? PLAT_SPOOL_C_HOLD_AFTER : 0;
  if (single != 0) {
    int16_t e = cmd(single, single == PLAT_SPOOL_C_HOLD_AFTER ? (f(234) ? 1 : 0) : 0);
    return e != 0 ? spooler_error(block, e) : 3;
  }
  // The job's state: a change is made while it is held.
  char status[PLAT_SPOOL_STATUS_LENGTH] = {};
  // The first word selects the job; the call puts the job's record in the same buffer, with its
  // state in the second word.
  be_put_i16(status, 0, static_cast<int16_t>(job));
  int16_t e = SPOOLERSTATUS2(file, PLAT_SPOOL_ST_JOB, 0, status);
  if (e != 0) {
    ERRMSG_CREATE(block, '2', 19);
    return 3;
  }
  // State 3 is HOLD. The answer is kept because it decides whether the job is released at the end.
  bool was_held = be_get_i16(status, 2) == 3;
  if (!was_held) {
    e = cmd(PLAT_SPOOL_C_HOLD);
    if (e != 0) return spooler_error(block, e);
  }
  // A delete ends the request here, so change flags sent along with it are ignored.
  if (f(213)) {
    e = cmd(PLAT_SPOOL_C_DELETE);
    return e != 0 ? spooler_error(block, e) : 3;
  }
  // The changes in order; the first error stops them. A job that was not
  // held before is released again whatever happened, so that a failed
  // change never leaves it on hold; the owner changes after that.
  int16_t code = 0;  // an error code of the request's own (19 to 25)
  if (e == 0 && f(214)) {
    UT_SUBVOLFILE loc;
    std::string t = field(request, request_length, 215, 17);
    UT_INPUT_SUBVOLFILE(t.data(), static_cast<int16_t>(t.size()), loc);
    // The two parts travel as 16 characters without the dot between them.
    e = cmd(PLAT_SPOOL_C_LOCATION, 0, std::string(loc.subvolume, 8) + std::string(loc.file, 8));
  }
  // Batch commands address the batch and carry the job as parameter. Unlinking comes before
  // linking, so one request can move a job from one batch to another.
  if (e == 0 && code == 0 && f(236)) {
    int32_t batch = 0;
    if (!digits5(field(request, request_length, 237, 5), &batch)) code = 20;
    else if (batch < 1) code = 22;
    else e = SPOOLERCOMMAND(file, PLAT_SPOOL_K_BATCH, std::to_string(batch).c_str(),
                            static_cast<int16_t>(std::to_string(batch).size()), PLAT_SPOOL_C_UNLINK, job);
  }
  if (e == 0 && code == 0 && f(242)) {
    int32_t batch = 0;
    if (!digits5(field(request, request_length, 243, 5), &batch)) code = 20;
    else e = SPOOLERCOMMAND(file, PLAT_SPOOL_K_BATCH, std::to_string(batch).c_str(),
                            static_cast<int16_t>(std::to_string(batch).size()), PLAT_SPOOL_C_LINK, job);
  }
  if (e == 0 && code == 0 && f(329)) e = cmd(PLAT_SPOOL_C_REPORT, 0, padded16(request, request_length, 330));
  if (e == 0 && code == 0 && f(346)) e = cmd(PLAT_SPOOL_C_FORM, 0, padded16(request, request_length, 347));
  if (e == 0 && code == 0 && f(363)) {
    int32_t copies = 0;
    if (!digits5(field(request, request_length, 364, 5), &copies)) code = 24;
    else e = cmd(PLAT_SPOOL_C_COPIES, copies);
  }
  if (e == 0 && code == 0 && f(369)) {
    int32_t priority = 0;
    if (!digits5(field(request, request_length, 370, 5), &priority)) code = 25;
    else e = cmd(PLAT_SPOOL_C_PRIORITY, priority);
  }
  if (!was_held) {
    int16_t r = cmd(PLAT_SPOOL_C_START);
    // The release's own error counts only if nothing failed earlier, so the first error is the one
    // reported.
    if (e == 0 && code == 0) e = r;
  }
  // The owner last, after the release: once the job is another user's, its
  // old owner may no longer release it.
  if (e == 0 && code == 0 && f(248)) {
    std::string owner = field(request, request_length, 249, 80);
    uint16_t id = 0;
    // This parser returns -1 for success.
    if (UT_INPUT_USER_ID(owner.data(), static_cast<int16_t>(owner.size()), id) != -1) code = 21;
    else e = cmd(PLAT_SPOOL_C_OWNER, id);
  }
  // At most one of the two errors is set: a code is only set while e is 0, and later steps then
  // leave e alone.
  if (code != 0) {
    ERRMSG_CREATE(block, '2', code);
    return 3;
  }
  return e != 0 ? spooler_error(block, e) : 3;
}
