// The node's spooler: supervisors, collectors, devices, print processes,
// locations and jobs, as a stand-in of the project.
#include "platform/spool/spooler.h"

#include <cstring>
#include <string>

#include "platform/base/bigendian.h"
#include "platform/base/errors.h"
#include "platform/io/fileio.h"
#include "platform/spool/spool_proto.h"

namespace {

// Turns spooler calls into request messages, sends them over a file the caller has already opened,
// and unpacks the replies into the caller's buffers. A message is built on the stack in MSG, whose
// send writes the request and receives the reply in the same bytes. Writing a job needs an order:
// SPOOLSTART fills the level-3 buffer with the file number and job number, the write, control and
// mode calls read both from it, and SPOOLEND closes the job. The user id and the exchange function
// are process-wide, so a change affects the messages built or sent after it.
int32_t g_user = -1;
PLAT_SPOOL_EXCHANGE_FN g_exchange = nullptr;

// One request and then its reply. The header holds the operation at 0, the user at 2, two 16-bit
// arguments at 4 and 6, and two 32-bit arguments at 8 and 12, big-endian. Data is appended at
// length, and the callers bound its size before adding it.
struct MSG {
  char b[SPOOL_MSG_MAX];
  int32_t length = SPOOL_MSG_HDR;
  MSG(int16_t op, int16_t a = 0, int16_t b_ = 0, int32_t c = 0, int32_t d = 0) {
    std::memset(b, 0, SPOOL_MSG_HDR);
    be_put_i16(b, 0, op);
    be_put_i16(b, 2, static_cast<int16_t>(g_user));
    be_put_i16(b, 4, a);
    be_put_i16(b, 6, b_);
    be_put_i32(b, 8, c);
    be_put_i32(b, 12, d);
  }
  void add(const char* p, int32_t n) {
    std::memcpy(b + length, p, static_cast<size_t>(n));
    length += n;
  }
  // Appends a field of fixed width: blanks first, then at most width bytes of text. A null text
  // leaves the field blank, so the fields after it keep their offsets.
  void add_text(const char* p, int32_t n, int32_t width) {
    std::memset(b + length, ' ', static_cast<size_t>(width));
    if (p != nullptr) std::memcpy(b + length, p, static_cast<size_t>(n < width ? n : width));
    length += width;
  }
  // The write-read: the file-system error, else the spooler's; the reply's
  // data follows at 2.
  int16_t send(int16_t file, int32_t* got = nullptr) {
    int32_t n = 0;
    int16_t e = g_exchange ? g_exchange(file, b, length, SPOOL_MSG_MAX, &n) : WRITEREADX(file, b, length, SPOOL_MSG_MAX, &n);
    // The count is handed out before the error checks, so a caller can tell whether data came
    // along with an error.
    if (got) *got = n;
    if (e != 0) return e;
    // A reply too short for its header has no error code to read. Without this check the request's
    // own operation code, still in the buffer, could be taken for one.
    if (n < SPOOL_REPLY_HDR) return PLAT_SPOOL_E_PROTOCOL;
    return be_get_i16(b, 0);
  }
};

// The level-3 buffer: "SPL3", 4 the collector file, 8 the job.
bool level3_ok(const char* l3) { return l3 != nullptr && std::memcmp(l3, "SPL3", 4) == 0; }

}  // namespace

void PLAT_SPOOL_SET_EXCHANGE(PLAT_SPOOL_EXCHANGE_FN fn) { g_exchange = fn; }

// An id outside 0 to 65535 becomes -1, since the header has 16 bits for it.
void PLAT_SPOOL_SET_USER(int32_t user_id) { g_user = user_id < 0 || user_id > 0xFFFF ? -1 : user_id; }

int16_t SPOOLERSTATUS2(int16_t supervisor_file, int16_t command, int16_t scan_flags, char* buffer) {
  if (buffer == nullptr) return FEMISSPARM;
  MSG m(SPOOL_OP_STATUS, command, scan_flags);
  m.add(buffer, PLAT_SPOOL_STATUS_LENGTH);
  int32_t n = 0;
  int16_t e = m.send(supervisor_file, &n);
  // Copied whatever the error code is, provided the whole status block arrived; a shorter reply
  // leaves the caller's buffer as it was.
  if (n >= SPOOL_REPLY_HDR + PLAT_SPOOL_STATUS_LENGTH) std::memcpy(buffer, m.b + SPOOL_REPLY_HDR, PLAT_SPOOL_STATUS_LENGTH);
  return e;
}

int16_t SPOOLERCOMMAND(int16_t supervisor_file, int16_t kind, const char* object, int16_t object_length,
                       int16_t command, int32_t parameter, const char* parameter_text, int16_t parameter_text_length) {
  if (object == nullptr || object_length < 0 || object_length > 32 || parameter_text_length < 0 ||
      parameter_text_length > 80)
    return FEBOUNDSERR;
  int32_t number = 0;
  if (kind == PLAT_SPOOL_K_JOB || kind == PLAT_SPOOL_K_BATCH) {
    // A job's number or a batch id, as digits.
    std::string digits(object, static_cast<size_t>(object_length));
    while (!digits.empty() && digits.back() == ' ') digits.pop_back();
    // At most five digits, so stoi cannot overflow; an empty or all-blank object is refused here
    // before stoi would throw.
    if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
      return PLAT_SPOOL_E_BAD_PARAM;
    number = std::stoi(digits);
  }
  // For a batch the object is the batch id and the job number the parameter.
  MSG m(SPOOL_OP_COMMAND, kind, command, kind == PLAT_SPOOL_K_BATCH ? number : parameter,
        kind == PLAT_SPOOL_K_BATCH ? parameter : number);
  if (kind == PLAT_SPOOL_K_DEVICE) {
    // The device's internal form is copied as bytes into the same 32-byte field that a name takes,
    // so the text starts 32 bytes into the data for either kind.
    std::memset(m.b + m.length, ' ', 32);
    std::memcpy(m.b + m.length, object, static_cast<size_t>(object_length));
    m.length += 32;
  } else {
    m.add_text(object, object_length, 32);
  }
  m.add_text(parameter_text, parameter_text_length, 80);
  return m.send(supervisor_file);
}

int16_t SPOOLEREQUEST2(int16_t supervisor_file, int32_t job, char* request_buffer) {
  if (request_buffer == nullptr) return FEMISSPARM;
  MSG m(SPOOL_OP_REQUEST, 0, 0, 0, job);
  int32_t n = 0;
  int16_t e = m.send(supervisor_file, &n);
  // A reply of code 0 without the full block counts as a protocol error, so 0 means that
  // request_buffer was filled.
  if (e == 0 && n >= SPOOL_REPLY_HDR + PLAT_SPOOL_REQUEST_LENGTH)
    std::memcpy(request_buffer, m.b + SPOOL_REPLY_HDR, PLAT_SPOOL_REQUEST_LENGTH);
  else if (e == 0)
    e = PLAT_SPOOL_E_PROTOCOL;
  return e;
}

int16_t PRINTREADCOMMAND(const char* r, char* collector, int16_t collector_max, int16_t* collector_length,
                         char* location, char* form, char* report, int16_t* page_size) {
  if (r == nullptr || std::memcmp(r, "SPRQ", 4) != 0) return PLAT_SPOOL_BADBLOCK;
  // The collector name is at 8, blank padded to 8 bytes: "$S" and six blanks give length 2. It is
  // copied without a terminator, so the caller needs collector_length.
  std::string c(r + 8, 8);
  while (!c.empty() && c.back() == ' ') c.pop_back();
  if (collector != nullptr) {
    if (collector_max < static_cast<int16_t>(c.size())) return FEBUFTOOSMALL;
    std::memcpy(collector, c.data(), c.size());
  }
  if (collector_length) *collector_length = static_cast<int16_t>(c.size());
  if (location) std::memcpy(location, r + 16, 16);
  if (form) std::memcpy(form, r + 32, 16);
  if (report) std::memcpy(report, r + 48, 16);
  if (page_size) *page_size = be_get_i16(r, 64);
  return 0;
}

int16_t SPOOLSTART(int16_t collector_file, char* level3, const char* location, const char* form, const char* report,
                   int16_t page_size, int16_t copies, int16_t flags, int32_t owner) {
  if (level3 == nullptr) return FEMISSPARM;
  MSG m(SPOOL_OP_START, page_size, flags, owner, copies);
  // A given name must have 16 readable bytes, blank padded; a null one is sent as blanks.
  m.add_text(location, location ? 16 : 0, 16);
  m.add_text(form, form ? 16 : 0, 16);
  m.add_text(report, report ? 16 : 0, 16);
  int32_t n = 0;
  int16_t e = m.send(collector_file, &n);
  if (e != 0) return e;
  if (n < SPOOL_REPLY_HDR + 4) return PLAT_SPOOL_E_PROTOCOL;
  // The buffer is written after the collector has accepted the job, so a failed start leaves it
  // unchanged.
  std::memset(level3, 0, PLAT_SPOOL_LEVEL3_LENGTH);
  std::memcpy(level3, "SPL3", 4);
  be_put_i16(level3, 4, collector_file);
  be_put_i32(level3, 8, be_get_i32(m.b, SPOOL_REPLY_HDR));
  return 0;
}

int16_t SPOOLJOBNUM(const char* level3, int32_t* job) {
  if (!level3_ok(level3)) return PLAT_SPOOL_BADBLOCK;
  if (job) *job = be_get_i32(level3, 8);
  return 0;
}

int16_t SPOOLWRITE(char* level3, const char* line, int16_t length) {
  if (!level3_ok(level3)) return PLAT_SPOOL_BADBLOCK;
  if (length < 0 || length > SPOOL_LINE_MAX || (line == nullptr && length > 0)) return FEBOUNDSERR;
  // The length goes in the header too; an empty line is sent as length 0 with no data.
  MSG m(SPOOL_OP_WRITE, length, 0, 0, be_get_i32(level3, 8));
  if (length > 0) m.add(line, length);
  return m.send(be_get_i16(level3, 4));
}

int16_t SPOOLCONTROL(char* level3, int16_t operation, int16_t parameter) {
  if (!level3_ok(level3)) return PLAT_SPOOL_BADBLOCK;
  MSG m(SPOOL_OP_CONTROL, operation, parameter, 0, be_get_i32(level3, 8));
  return m.send(be_get_i16(level3, 4));
}

int16_t SPOOLSETMODE(char* level3, int16_t function, int16_t parameter1, int16_t parameter2) {
  if (!level3_ok(level3)) return PLAT_SPOOL_BADBLOCK;
  MSG m(SPOOL_OP_SETMODE, function, parameter1, parameter2, be_get_i32(level3, 8));
  return m.send(be_get_i16(level3, 4));
}

int16_t SPOOLEND(char* level3) {
  if (!level3_ok(level3)) return PLAT_SPOOL_BADBLOCK;
  MSG m(SPOOL_OP_END, 0, 0, 0, be_get_i32(level3, 8));
  return m.send(be_get_i16(level3, 4));  // the job is closed: the spooler takes no more records for it
}

// The reads of a job opened by PRINTSTART2: one record a message to the
// collector (spool.cpp keeps the control block).
int16_t PLAT_SPOOL_READ_REMOTE(int16_t file, int32_t job, int64_t offset, std::string& line, int64_t& next) {
  // The message has a signed 32-bit field for the offset, so a larger one is answered as the end
  // of the job instead of being cut by the cast.
  if (offset < 0 || offset > 0x7FFFFFFF) return PLAT_SPOOL_END;
  MSG m(SPOOL_OP_READ, 0, 0, static_cast<int32_t>(offset), job);
  int32_t n = 0;
  int16_t e = m.send(file, &n);
  if (e != 0) return e;
  if (n < SPOOL_REPLY_HDR + 4) return PLAT_SPOOL_E_PROTOCOL;
  next = be_get_i32(m.b, SPOOL_REPLY_HDR);
  // The record is what follows the 4-byte next offset: 7 bytes of reply data give a line of 3
  // characters.
  line.assign(m.b + SPOOL_REPLY_HDR + 4, static_cast<size_t>(n - SPOOL_REPLY_HDR - 4));
  return 0;
}
