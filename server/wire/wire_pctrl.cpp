// Messages between the server's processes and tasks.
#include "wire/wire_pctrl.h"

#include "wire/wire_header.h"
#include "platform/base/bigendian.h"
#include "runtime/lb_xmem.h"

#include <cstring>

// Builds, fills and takes apart the big-endian byte blocks that travel between tasks. A block
// comes from the pool with its defaults set, receives key, logon bytes and data through the
// setters, and goes back through FREE_PCTRL_MSG, which blanks the logon bytes first. Data length
// and total length are written together in one setter, so the two agree. For the client connection
// the frame digits are set once, and further replies may then be joined behind the data.
void INTERNAL_MSG_INIT(char* message, int16_t code) {
  be_put_i16(message, 0, INTERNAL_MSG_NBR);
  be_put_i16(message, 2, code);
}

int16_t INTERNAL_MSG_CHECK(const char* message, int32_t length, int16_t* code) {
  *code = 0;
  if (!message || length < INTERNAL_MSG_HEADER_LENGTH) return 0;
  if (be_get_i16(message, 0) != INTERNAL_MSG_NBR) return 0;
  *code = be_get_i16(message, 2);
  return -1;
}

char* ALLOCATE_PCTRL_MSG() {
  char* m = static_cast<char*>(LB_XMEM_GET_TRANSIENT(PCTRL_BLOCK_SIZE));
  INIT_PCTRL_MSG(m);
  // INIT_PCTRL_MSG zeroes only up to byte 237 and does not reach the logon block, so it is blanked
  // here.
  std::memset(m + PM_LOGON_BLOCK, ' ', PM_LOGON_LENGTH);
  return m;
}

void INIT_PCTRL_MSG(char* m) {
  std::memset(m, 0, 238);
  be_put_i16(m, PM_NBR, INTERNAL_MSG_NBR);
  be_put_i16(m, PM_CODE, IMSG_PCTRL);
  be_put_i16(m, PM_REPLY_TASK, -1);
  be_put_i16(m, PM_REQUEST_CODE, -1);
  be_put_i16(m, PM_CPU, -2);
  be_put_i64(m, PM_CLIENT_ID, -1);
  PCTRL_MSG_SET_DATA_LENGTH(m, 0);
}

void PCTRL_MSG_CLEAR_LOGON(char* m) {
  // One fill, then a barrier that tells the compiler the bytes are read, so
  // the wipe is not dropped before the block is freed (a byte-wise volatile
  // loop costs a store per byte on every message freed).
  char* p = m + PM_LOGON_BLOCK;
  std::memset(p, ' ', PM_LOGON_LENGTH);
  __asm__ __volatile__("" : : "r"(p) : "memory");
}

void FREE_PCTRL_MSG(char* m) {
  if (!m) return;
  PCTRL_MSG_CLEAR_LOGON(m);
  LB_XMEM_PUT(m);
}

int16_t PCTRL_MSG_GET_I16(const char* m, int32_t offset) { return be_get_i16(m, static_cast<size_t>(offset)); }
void PCTRL_MSG_SET_I16(char* m, int32_t offset, int16_t v) { be_put_i16(m, static_cast<size_t>(offset), v); }
int64_t PCTRL_MSG_CLIENT_ID(const char* m) { return be_get_i64(m, PM_CLIENT_ID); }
void PCTRL_MSG_SET_CLIENT_ID(char* m, int64_t id) { be_put_i64(m, PM_CLIENT_ID, id); }

int32_t PCTRL_MSG_DATA_LENGTH(const char* m) { return be_get_u16(m, PM_DATA_LENGTH); }

void PCTRL_MSG_SET_DATA_LENGTH(char* m, int32_t length) {
  if (length < 0) length = 0;
  // At the full 57352 bytes the total is 58784, which still fits the unsigned 16-bit field.
  if (length > PCTRL_ROOM) length = PCTRL_ROOM;
  be_put_u16(m, PM_DATA_LENGTH, static_cast<uint16_t>(length));
  be_put_u16(m, PM_TOTAL_LENGTH, static_cast<uint16_t>(PCTRL_HEADER_LENGTH + length));
}

int32_t PCTRL_MSG_TOTAL_LENGTH(const char* m) { return be_get_u16(m, PM_TOTAL_LENGTH); }

int32_t PCTRL_MSG_SET_DATA(char* m, const char* data, int32_t length) {
  if (!data || length < 0) length = 0;
  if (length > PCTRL_DATA_MAX) length = PCTRL_DATA_MAX;
  // memmove allows the source to lie inside this same message.
  if (length > 0) std::memmove(m + PM_DATA, data, static_cast<size_t>(length));
  PCTRL_MSG_SET_DATA_LENGTH(m, length);
  return length;
}

int32_t PCTRL_MSG_SET_KEY(char* m, const char* p1, int32_t l1, const char* p2, int32_t l2, const char* p3,
                          int32_t l3, const uint16_t* user_id) {
  int32_t n = 0;
  auto add = [&](const char* p, int32_t l) {
    if (!p || l <= 0) return;
    // Cuts the part to the space left: with 590 bytes in place a part of 20 keeps 10, and later
    // parts add nothing.
    if (l > PCTRL_ROUTING_KEY_MAX - n) l = PCTRL_ROUTING_KEY_MAX - n;
    std::memcpy(m + PM_ROUTING_KEY + n, p, static_cast<size_t>(l));
    n += l;
  };
  add(p1, l1);
  add(p2, l2);
  add(p3, l3);
  if (user_id) {
    char u[2];
    be_put_u16(u, 0, *user_id);
    add(u, 2);
  }
  be_put_i16(m, PM_KEY_LENGTH, static_cast<int16_t>(n));
  return n;
}

void PCTRL_MSG_SET_LOGON(char* m, const char* logon582) {
  if (logon582)
    std::memcpy(m + PM_LOGON_BLOCK, logon582, PM_LOGON_LENGTH);
  else
    std::memset(m + PM_LOGON_BLOCK, ' ', PM_LOGON_LENGTH);
}

// With 200 data bytes this writes 000206 at 1426. The digits end at 1432, where the data begins,
// so digits and data can be sent as one run.
char* PCTRL_MSG_SET_FRAME(char* m, int32_t* send_length) {
  int32_t d = PCTRL_MSG_DATA_LENGTH(m);
  int32_t frame = d + WIRE_FRAME_LENGTH_WIDTH;
  be_put_u16(m, PM_FRAME_LENGTH, static_cast<uint16_t>(frame));
  WIRE_NUM_OUT(m + PM_FRAME_TEXT, WIRE_FRAME_LENGTH_WIDTH, frame);
  if (send_length) *send_length = frame;
  return m + PM_FRAME_TEXT;
}

int16_t PCTRL_MSG_JOIN(char* m, const char* next, int32_t send_limit) {
  int32_t md = PCTRL_MSG_DATA_LENGTH(m);
  int32_t nd = PCTRL_MSG_DATA_LENGTH(next);
  int32_t joined = md + nd + WIRE_FRAME_LENGTH_WIDTH;
  // The count in joined already holds next's 6 digits; the 6 added here are those of the first
  // frame. With 200 and 300 data bytes joined is 506 and 512 bytes go out, so a limit of 512
  // passes and 511 does not. Both tests come before the first write, which leaves m unchanged on
  // 0.
  if (joined + WIRE_FRAME_LENGTH_WIDTH > send_limit) return 0;
  if (joined > PCTRL_ROOM) return 0;
  char* at = m + PM_DATA + md;
  WIRE_NUM_OUT(at, WIRE_FRAME_LENGTH_WIDTH, nd + WIRE_FRAME_LENGTH_WIDTH);
  std::memcpy(at + WIRE_FRAME_LENGTH_WIDTH, next + PM_DATA, static_cast<size_t>(nd));
  PCTRL_MSG_SET_DATA_LENGTH(m, joined);
  return -1;
}

int32_t PCTRL_MSG_SEND_LENGTH(const char* m) { return PCTRL_MSG_DATA_LENGTH(m) + WIRE_FRAME_LENGTH_WIDTH; }

int64_t CLIENT_ID_NEXT_AT(int64_t now, int64_t* last) {
  // With last at 1000, a now of 1000 or less gives 1001, so a clock set back does not repeat an
  // id.
  int64_t id = now > *last ? now : *last + 1;
  *last = id;
  return id;
}
