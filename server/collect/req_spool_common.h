// What the spooler command, display and copy handlers share (inside this
// folder).
#pragma once

#include <cstdint>
#include <string>

#include "platform/proc/actions.h"

#include "platform/spool/spooler.h"
#include "wire/wire_header.h"

namespace spool_req {

// The spooler calls of one request act as its user, and only those: the
// opens of the spooler's processes are made with the user's Linux account
// (opens_as() in a PROCESS_OPENS_AS scope around each), so the supervisor
// reads the user's uid in the connection's credentials and authorises by it
// (the messages name nobody). Other opens of the request (the main process
// for the item lists) stay the server's own. A user without a Linux account
// has no opens at all (refused()).
class AS_USER {
 public:
  explicit AS_USER(int32_t user);
  ~AS_USER();
  AS_USER(const AS_USER&) = delete;
  AS_USER& operator=(const AS_USER&) = delete;
  static bool refused();
  static const PROCESS_REQUESTER* opens_as();
};

// A request field up to its last non-blank byte (blanks where the request is shorter).
std::string field(const char* request, int32_t request_length, int32_t offset, int32_t width);
bool flagged(const char* request, int32_t request_length, int32_t offset);
// The supervisor of the request (200-207), checked by the name scan and
// opened through the request context: 0, or -1 when the block has its error.
int16_t open_supervisor(CONTEXT_CONTROL* control, char* block, const char* request, int32_t request_length,
                        int16_t* file);
// The header of a command's one block, with the spooler request context.
bool open_request(CONTEXT_CONTROL* control, char* block, int16_t* block_length, const char* request,
                  int32_t request_length, int16_t length, int16_t resend);
// Error code 6 with the spooler error; 3.
int16_t spooler_error(char* block, int16_t e);
// Up to five digits.
bool digits5(const std::string& s, int32_t* value);

}  // namespace spool_req
