// EMS event retrieval in a general server: the distributor's start through
// the task runtime (PRIORITY-EMS), the request context's state while a
// block waits, and the consumer claims that cap the distributors of a client
// connection and of the server.
#include <cstring>
#include <string>

#include "collect/req_ems.h"
#include "core/core.h"
#include "core/core_config.h"
#include "core/core_collect.h"
#include "core/core_context.h"
#include "platform/ems/ems.h"
#include "platform/io/fileio.h"
#include "platform/proc/proc.h"
#include "runtime/tds.h"
#include "util/ut_server_config.h"
#include "wire/wire_errmsg.h"

namespace {

// These tell which step of start failed. The step goes into c->error with the return code of the
// failing call, and creation adds the detail and the program name.
constexpr int16_t E_CREATE = 4, E_OPEN = 42, E_STARTUP = 43;

// Each step needs the one before it: the process is created, gets its startup sequence under the
// name creation returned, and then its #ZSPI is opened. A failure at the last two steps stops the
// process again.
bool start(KAVO_EMS_CONTEXT* c) {
  int16_t detail = 0, dl = 0;
  char desc[64];
  int16_t err = TDS_PROCESS_CREATE(c->program, c->program_length, c->handle, &detail, 2, nullptr, 0, desc,
                                   sizeof desc, &dl, nullptr, 0, -1, SC_GET16(SC_PRIORITY_EMS));
  if (err != 0 || dl <= 0 || dl > 47) {
    PROCESSHANDLE_NULLIT_(c->handle);
    ERRMSG_INFO_SET(&c->error, E_CREATE, err, detail, c->program, c->program_length);
    return false;
  }
  // The name is stored by length, at most 47 bytes, with no terminator added.
  c->name_length = dl;
  std::memcpy(c->name, desc, static_cast<size_t>(dl));
  std::string name(desc, static_cast<size_t>(dl));
  std::string own(GSTATS.own_name, static_cast<size_t>(GSTATS.own_name_len > 0 ? GSTATS.own_name_len : 0));
  c->startup_length = static_cast<int16_t>(
      PLAT_BUILD_STARTUP_MSG(c->startup, "$SYSTEM.SYSTEM", own.c_str(), own.c_str(), "TYPE CONSUMER"));
  err = PLAT_SEND_STARTUP_SEQUENCE(name.data(), static_cast<int16_t>(name.size()), c->startup, c->startup_length,
                                   nullptr, nullptr, 0, nullptr, 0);
  if (err != 0) {
    ERRMSG_INFO_SET(&c->error, E_STARTUP, err);
    // The stop must come before the handle is set to null, as the handle is what identifies the
    // process to stop.
    PROCESS_STOP_(c->handle);
    PROCESSHANDLE_NULLIT_(c->handle);
    return false;
  }
  std::string spi = name + ".#ZSPI";
  err = TDS_FILE_OPEN(spi.data(), static_cast<int16_t>(spi.size()), &c->file);
  if (err != 0) {
    // A failed open can still leave a file number behind, so it is closed before the field goes
    // back to -1.
    if (c->file >= 0) TDS_FILE_CLOSE(&c->file);
    c->file = -1;
    ERRMSG_INFO_SET(&c->error, E_OPEN, err);
    PROCESS_STOP_(c->handle);
    PROCESSHANDLE_NULLIT_(c->handle);
    return false;
  }
  return true;
}

// The server's processes share one group: the descriptor of the main
// process (this general server's creator).
const std::string& group() {
  // Worked out on the first call and kept for the life of the process. The fixed name stands in
  // when the creator's handle gives no name.
  static std::string g;
  if (g.empty()) {
    int16_t mom[PLAT_PHANDLE_WORDS];
    PROCESSHANDLE_NULLIT_(mom);
    PROCESS_GETINFO_(nullptr, nullptr, 0, nullptr, nullptr, mom);
    char name[64];
    int16_t n = 0;
    if (PROCESSHANDLE_TO_FILENAME_(mom, name, sizeof name, &n) == 0 && n > 0) g.assign(name, static_cast<size_t>(n));
    else g = "\\?.$KAVO";
  }
  return g;
}

int16_t claim(CONTEXT_CONTROL* control, KAVO_EMS_CONTEXT* c) {
  // Client 17 gets the owner "<group>:17". Calls without a control block share the owner
  // "<group>:-1", and so share one client's limit.
  std::string owner = group() + ":" + std::to_string(control ? control->client_id : -1);
  int fd = -1;
  int16_t rc = EMS_CONSUMER_CLAIM(group(), owner, KAVO_EMS_CONSUMERS_CLIENT(), KAVO_EMS_CONSUMERS(), &fd);
  if (rc == 1 || rc == 2) return ERRMSG_MAX_ENTITIES;
  if (rc != 0) return ERRMSG_FS;
  // The descriptor is stored only when the claim succeeds; a refusal leaves c->claim as it was.
  c->claim = fd;
  return 0;
}

}  // namespace

void CORE_EMS_HOOKS_INSTALL() {
  KAVO_EMS_HOOKS h;
  h.start = start;
  h.mark = [](CONTEXT_CONTROL* control, const char* block, int16_t state) {
    CONTEXT_CONTROL_IO_MARK_STD(control, block, state);
  };
  h.claim = claim;
  KAVO_EMS_SET_HOOKS(h);
}
