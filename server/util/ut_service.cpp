// Service routines: SPI buffers that keep their context token, spooler job
// records, page numbers of spooled jobs, inter-process buffer sizes and an
// exact delay.
#include "util/ut_service.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/bigendian.h"
#include "platform/base/clock.h"
#include "platform/base/errors.h"
#include "platform/io/fileio.h"
#include "platform/net/socket.h"
#include "platform/spool/spool.h"
#include "runtime/lb_xmem.h"
#include "runtime/tds.h"

namespace {
// Service routines that share little but their configuration: start-up passes in the release
// switches, which choose between an older and a newer interface or size, and callers can replace
// the block allocator and the wait and clock functions. The SPI routines work together on one
// buffer, whose first word tells whether it holds a formatted message and so whether a context
// token can be carried into the next one. The rest convert spooler data, open sockets and time
// delays.
bool g_d47 = false;
// A task waits through the task runtime, so the process's other tasks run
// meanwhile; only outside a task does the whole process sleep.
void plat_wait(int32_t cs) {
  if (TDS_CURRENT_TCB() != nullptr)
    TDS_DELAY(cs);
  else
    DELAY(cs);
}
int64_t plat_clock() { return PLAT_MONO_US(); }
UT_WAIT_FN g_wait = plat_wait;
UT_CLOCK_FN g_clock = plat_clock;
}  // namespace

// The first two bytes, read big-endian, are -28 in a formatted buffer.
int16_t UT_SPI_BUFFER_FORMATTED(const char* buffer) {
  return be_get_i16(reinterpret_cast<const uint8_t*>(buffer), 0) == -28 ? -1 : 0;
}

int16_t UT_SPI_CONTEXT_PRESENT(char* buffer) {
  if (!UT_SPI_BUFFER_FORMATTED(buffer)) return 0;
  // Moves the buffer's position back to the start, so that occurrence 1 is searched from the first
  // token. This changes the buffer, which is why it is not const.
  SSPUTTKN(buffer, TKN_RESET_BUFFER);
  char v[1];
  int16_t count = 0;
  return SSGETTKN(buffer, TKN_CONTEXT, v, 0, 1, &count) == SPI_OK ? -1 : 0;
}

// Only the first word is overwritten. That is enough: the buffer no longer counts as formatted, so
// the next UT_SPI_SSINIT carries no context over.
void UT_SPI_CLEAR_CONTEXT(char* buffer) { be_put_i16(reinterpret_cast<uint8_t*>(buffer), 0, 0); }

int16_t UT_SPI_SSINIT(char* buffer, int32_t buffer_length, const SSID& ssid, int16_t header_type,
                      const UT_SSINIT_OPT* opt) {
  UT_SSINIT_OPT none;
  const UT_SSINIT_OPT& o = opt ? *opt : none;
  std::vector<char> context;
  bool have = false;
  // The context must be copied out before SSINIT, which builds a new message in the same buffer.
  if (UT_SPI_BUFFER_FORMATTED(buffer) && buffer_length > 0) {
    context.resize(static_cast<size_t>(buffer_length));
    SSPUTTKN(buffer, TKN_RESET_BUFFER);
    int16_t count = 0;
    // The token length is an int16_t, so a larger buffer is offered as 32767.
    int16_t max = static_cast<int16_t>(buffer_length > 32767 ? 32767 : buffer_length);
    if (SSGETTKN(buffer, TKN_CONTEXT, context.data(), max, 1, &count) == SPI_OK) {
      have = true;
      context.resize(static_cast<size_t>(count));
    }
  }
  int16_t r = SSINIT(buffer, buffer_length, ssid, header_type, o.command, o.object_type, o.max_field_version,
                     o.max_responses, o.server_version, o.checksum);
  if (r != SPI_OK) return r;
  if (o.object_name) r = SSPUTTKN(buffer, TKN_OBJECT_NAME, o.object_name, o.object_name_length);
  if (have) r = SSPUTTKN(buffer, TKN_CONTEXT, context.data(), static_cast<int16_t>(context.size()));
  return r;
}

// Widens three unsigned 16-bit fields, at 60, 62 and 106, to 32 bits. Each one moves what follows
// by 2 more bytes: 64 goes to 68 and 108 to 114. The last 6 bytes of job16 have no place in the
// result. Building in a local copy lets both arguments be the same record.
void UT_SPOOL_JOB_TO_JOBP(const uint8_t job16[160], uint8_t job32[160]) {
  uint8_t out[160];
  std::memcpy(out, job16, 60);
  be_put_i32(out, 60, be_get_u16(job16, 60));
  be_put_i32(out, 64, be_get_u16(job16, 62));
  std::memcpy(out + 68, job16 + 64, 42);
  be_put_i32(out, 110, be_get_u16(job16, 106));
  std::memcpy(out + 114, job16 + 108, 46);
  std::memcpy(job32, out, 160);
}

// Reads a page as a bare number, f, l, f+n or l-n, ignoring case and blanks. With last_page 10, "F
// + 3" gives 4 and "l-2" gives 8. When it returns 0, *page is unchanged.
int16_t UT_PARSE_PAGE_NBR(const char* text, int16_t length, int32_t last_page, int32_t* page) {
  if (length >= 100 || length < 0) return 0;
  std::string s;
  for (int16_t i = 0; i < length; ++i)
    if (text[i] != ' ') s.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(text[i]))));
  if (s == "f") {
    *page = 1;
    return -1;
  }
  if (s == "l") {
    *page = last_page;
    return -1;
  }
  int mode = 0;  // 0 bare, 1 f+, 2 l-
  if (s.rfind("f+", 0) == 0) mode = 1, s = s.substr(2);
  else if (s.rfind("l-", 0) == 0) mode = 2, s = s.substr(2);
  // Ten digits hold any int32_t and cannot overflow the long long below.
  if (s.empty() || s.size() > 10) return 0;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return 0;
  long long n = std::strtoll(s.c_str(), nullptr, 10);
  if (n < 1 || n > last_page) return 0;
  *page = static_cast<int32_t>(mode == 1 ? n + 1 : mode == 2 ? last_page - n : n);
  return -1;
}

void UT_SERVICE_SET_RELEASE(bool d47_or_later) { g_d47 = d47_or_later; }
int32_t UT_RECEIVE_READ_SIZE() { return g_d47 ? 57344 : 32000; }

namespace {
UT_PCTRL_ALLOC_FN g_pctrl_alloc = nullptr;
UT_PCTRL_FREE_FN g_pctrl_free = nullptr;
bool g_g0612 = false;
}  // namespace

// The two functions are kept only as a pair; if either is null both are dropped, so a block never
// goes back to a different allocator than it came from.
void UT_SERVICE_SET_PCTRL(UT_PCTRL_ALLOC_FN allocate, UT_PCTRL_FREE_FN release) {
  g_pctrl_alloc = allocate != nullptr && release != nullptr ? allocate : nullptr;
  g_pctrl_free = allocate != nullptr && release != nullptr ? release : nullptr;
}

// Takes a block just to ask for its actual length, then gives it back at once.
int32_t UT_RECEIVE_BUFFER_SIZE() {
  char* m = g_pctrl_alloc != nullptr ? g_pctrl_alloc() : static_cast<char*>(LB_XMEM_GET_TRANSIENT(UT_PCTRL_BLOCK_BYTES));
  int32_t n = LB_XMEM_BLOCK_LENGTH(m);
  if (g_pctrl_free != nullptr)
    g_pctrl_free(m);
  else
    LB_XMEM_PUT(m);
  return n;
}

// *socket is -1 until a socket exists. Once it has a number, a later error still leaves that
// number there, and the caller has to close it.
int16_t UT_SOCKET_OPEN(const char* tcpip_name, int16_t* socket) {
  if (socket != nullptr) *socket = -1;
  if (tcpip_name == nullptr || socket == nullptr) return FEMISSPARM;
  if (socket_set_inet_name(tcpip_name) < 0) return static_cast<int16_t>(get_errno());
  int s = socket_nw(2, 1, 6, 3, 0);
  if (s < 0) return static_cast<int16_t>(get_errno());
  *socket = static_cast<int16_t>(s);
  TDS_FILE_OPEN_REGISTER(*socket);
  TDS_SETMODE(*socket, 30, 3);
  int32_t on = 1;
  if (setsockopt_nw(s, -1, 8, reinterpret_cast<const char*>(&on), 4) < 0) return static_cast<int16_t>(get_errno());
  // TDS_AWAITIOX takes the file number by address, so it gets a copy and *socket stays as it is.
  int16_t f = *socket;
  TDS_AWAITIOX(&f);
  int16_t err = 0;
  // The option was set nowait; its outcome is known only after the wait and is read from the
  // file's last error.
  TDS_FILE_GETINFO(*socket, &err);
  return err;
}

void UT_SERVICE_SET_G0612(bool g0612_or_later) { g_g0612 = g0612_or_later; }

// Reads through the 32-bit calls from G06.12 on and through the 16-bit ones before. The returned
// status is that of the read; the position afterwards comes from a separate query.
int16_t UT_PRINTREAD(char* control_block, char* buffer, int16_t read_count, int16_t* count_read, int32_t position,
                     int32_t* position_after) {
  int16_t status;
  if (g_g0612) {
    status = PRINTREAD(control_block, buffer, read_count, count_read, position);
    int32_t page = 0;
    PRINTINFO(control_block, &page);
    if (position_after) *position_after = page;
  } else {
    // The older call takes an int16_t, so a position outside 0 to 32767, such as 40000, becomes 0.
    int16_t start = position >= 0 && position < 32768 ? static_cast<int16_t>(position) : int16_t{0};
    status = PRINTREAD1(control_block, buffer, read_count, count_read, start);
    int16_t page = 0;
    PRINTINFO1(control_block, &page);
    if (position_after) *position_after = page;
  }
  return status;
}

void UT_TDS_DELAY_SET(UT_WAIT_FN wait, UT_CLOCK_FN clock) {
  g_wait = wait ? wait : plat_wait;
  g_clock = clock ? clock : plat_clock;
}

// Waits once for the full time, then again for what the clock says is missing, because a wait may
// end early. One centisecond is 10,000 µs: with 25,000 µs left it waits 2 and measures again.
void UT_TDS_DELAY_EXACT(int32_t centiseconds) {
  int64_t start = g_clock();
  g_wait(centiseconds);
  while (true) {
    // Widened before multiplying, since an int32_t product would overflow from 214,749
    // centiseconds.
    int64_t remaining = static_cast<int64_t>(centiseconds) * 10000 - (g_clock() - start);
    if (remaining <= 0) return;
    bool last = remaining <= 10000;
    // A rest below one centisecond is rounded up, as a wait of 0 would make no progress; with
    // 4,000 µs left it waits 1 and ends without measuring again.
    if (remaining < 10000) remaining = 10000;
    g_wait(static_cast<int32_t>(remaining / 10000));
    if (last) return;
  }
}
