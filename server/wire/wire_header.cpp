// The client-server byte format.
#include "wire/wire_header.h"

#include "platform/base/digits.h"
#include "wire/wire_errmsg.h"

#include <cstddef>
#include <cstring>

// Turns the fixed-width decimal fields of message headers into integers and back, cuts a byte
// stream into frames, and builds reply headers in the standard and V16 layouts. Reading and
// writing of numbers goes through WIRE_NUM_IN and WIRE_NUM_OUT, with the header accessors
// supplying offset and width. Standard replies start as a copy of the request, which is then
// overwritten field by field. Request contexts are reached through two process-wide hooks, which
// must be set before a call that needs them. The assertions pin the struct layouts at compile
// time.
static_assert(sizeof(HEADER_STD) == HEADER_STD_LENGTH);
static_assert(offsetof(CONTEXT_TCPIP, spi_context) == 12);

namespace {

// Unsigned: a non-digit only sets the flag (the sum may wrap, unused).
template <int W>
inline bool digits_in(const char* text, uint32_t& v) {
  unsigned not_digit = 0;
  v = 0;
  for (int i = 0; i < W; ++i) {
    // Characters below '0' wrap to a huge unsigned value, so the one test d > 9 catches them as
    // well as those above '9'. A blank is refused this way.
    const unsigned d = static_cast<unsigned>(static_cast<unsigned char>(text[i])) - '0';
    not_digit |= d > 9u;
    v = v * 10 + d;
  }
  return not_digit == 0;
}

// Six digits four and two bytes at a time, then paired by multiplying (the
// first text byte is the word's low byte).
inline bool digits6_in(const char* text, uint32_t& v) {
  uint32_t a;
  uint16_t b;
  std::memcpy(&a, text, 4);
  std::memcpy(&b, text + 4, 2);
  // Both words must be all digits before the subtraction, otherwise bytes would borrow from each
  // other and spoil the pairs.
  if (!DIGITS_WORD(a) || !DIGITS_WORD(b)) return false;
  a -= 0x30303030u;
  b = static_cast<uint16_t>(b - 0x3030u);
  // Bytes d0 d1 d2 d3: d0 * 10 + d1 in byte 0, d2 * 10 + d3 in byte 2.
  const uint32_t pairs = (a * 10u + (a >> 8)) & 0x00FF00FFu;
  // No pair exceeds 99, so nothing carries into the next byte. For "000200" the pairs are 0 and 2
  // and the last two digits 0 and 0: (0 * 100 + 2) * 100 + 0 + 0 = 200.
  v = ((pairs & 0xFFu) * 100u + (pairs >> 16)) * 100u + (b & 0xFFu) * 10u + (b >> 8);
  return true;
}

}  // namespace

// Answers -1 for a good number and 0 for a refused one, with *value left at 0. Because 0 is also a
// valid number, callers must test the result and not the value. Widths outside 1 to 9 are refused.
int16_t WIRE_NUM_IN(const char* text, int32_t width, int32_t* value) {
  *value = 0;
  uint32_t v = 0;
  bool ok = false;
  switch (width) {
    // The header's numbers are six digits; a whole field in line.
    case 6: ok = digits6_in(text, v); break;
    case 1: ok = digits_in<1>(text, v); break;
    case 2: ok = digits_in<2>(text, v); break;
    case 3: ok = digits_in<3>(text, v); break;
    case 4: ok = digits_in<4>(text, v); break;
    case 5: ok = digits_in<5>(text, v); break;
    case 7: ok = digits_in<7>(text, v); break;
    case 8: ok = digits_in<8>(text, v); break;
    case 9: ok = digits_in<9>(text, v); break;
    default: return 0;
  }
  // The limit is the unsigned 16-bit range: "065535" is accepted, "065536" refused. Nine digits
  // still fit in 32 bits, so v has not wrapped when ok is set.
  if (!ok || v > 65535) return 0;
  *value = static_cast<int32_t>(v);
  return -1;
}

// A negative value is written as zero, since the field has no place for a sign.
void WIRE_NUM_OUT(char* text, int32_t width, int64_t value) {
  DIGITS_OUT(text, value < 0 ? 0 : static_cast<uint64_t>(value), width);
}

int16_t HEADER_STD_MSG_LENGTH(const char* h, int32_t* v) { return WIRE_NUM_IN(h + HS_MSG_LENGTH, 6, v); }
int16_t HEADER_STD_MSG_NBR(const char* h, int32_t* v) { return WIRE_NUM_IN(h + HS_MSG_NBR, 6, v); }
int16_t HEADER_STD_SUB_MSG_NBR(const char* h, int32_t* v) { return WIRE_NUM_IN(h + HS_SUB_MSG_NBR, 6, v); }
int16_t HEADER_STD_HEADER_LENGTH(const char* h, int32_t* v) { return WIRE_NUM_IN(h + HS_HEADER_LENGTH, 6, v); }
int16_t HEADER_STD_RESEND_LENGTH(const char* h, int32_t* v) { return WIRE_NUM_IN(h + HS_RESEND_LENGTH, 6, v); }
int16_t HEADER_STD_REPETITION_LENGTH(const char* h, int32_t* v) {
  return WIRE_NUM_IN(h + HS_REPETITION_LENGTH, 5, v);
}
int16_t HEADER_STD_MAXIMUM_NBR_RESPONSES(const char* h, int32_t* v) {
  return WIRE_NUM_IN(h + HS_MAXIMUM_NBR_RESPONSES, 4, v);
}
void HEADER_STD_SET_MSG_LENGTH(char* h, int32_t v) { WIRE_NUM_OUT(h + HS_MSG_LENGTH, 6, v); }
void HEADER_STD_SET_MSG_NBR(char* h, int32_t v) { WIRE_NUM_OUT(h + HS_MSG_NBR, 6, v); }
void HEADER_STD_SET_SUB_MSG_NBR(char* h, int32_t v) { WIRE_NUM_OUT(h + HS_SUB_MSG_NBR, 6, v); }
void HEADER_STD_SET_HEADER_LENGTH(char* h, int32_t v) { WIRE_NUM_OUT(h + HS_HEADER_LENGTH, 6, v); }
void HEADER_STD_SET_RESEND_LENGTH(char* h, int32_t v) { WIRE_NUM_OUT(h + HS_RESEND_LENGTH, 6, v); }

// Copies the raw bytes without a terminator, so out needs room for n characters and the caller
// must keep the length itself.
void HEADER_STD_GET_TEXT(const char* header, int32_t offset, int32_t n, char* out) {
  std::memcpy(out, header + offset, static_cast<size_t>(n));
}

// Fills exactly n bytes of reply. With n 200 and a request of 150 bytes, 150 are copied and 50
// become blanks.
void WIRE_COPY_REQUEST(char* reply, const char* request, int32_t request_length, int32_t n) {
  if (n <= 0) return;
  int32_t have = request_length < 0 ? 0 : request_length;
  if (have > n) have = n;
  // memmove allows the two buffers to overlap. When they are the same the bytes are already in
  // place, and only the tail is blanked.
  if (have > 0 && request != nullptr && request != reply) std::memmove(reply, request, static_cast<size_t>(have));
  if (request == nullptr) have = 0;
  if (have < n) std::memset(reply + have, ' ', static_cast<size_t>(n - have));
}

// Answers 1 for a complete frame, 0 when more bytes must arrive and -1 when the length field is
// not a number or is out of range. *frame_length is nonzero only with 1.
int16_t TCPIP_FRAME_NEXT(const char* buffer, int32_t buffered, int32_t* frame_length) {
  *frame_length = 0;
  if (buffered < WIRE_FRAME_LENGTH_WIDTH + 1) return 0;
  int32_t l = 0;
  // The length is judged as soon as it can be read, so a bad one is reported without waiting for
  // the rest of the frame.
  if (!WIRE_NUM_IN(buffer, WIRE_FRAME_LENGTH_WIDTH, &l) || l < WIRE_FRAME_MIN || l > WIRE_FRAME_MAX) return -1;
  // The length counts from the start of buffer, so it includes its own digits.
  if (buffered < l) return 0;
  *frame_length = l;
  return 1;
}

// --- Reply headers ---------------------------------------------------------
static INIT_HEADER_CONTEXT_FN g_context_hook = nullptr;

void INIT_HEADER_SET_CONTEXT_HOOK(INIT_HEADER_CONTEXT_FN fn) { g_context_hook = fn; }

// Builds the header first and deals with the context last, so reply is a usable header even when
// the context step answers 0. The result is -1 when no context is asked for, otherwise the hook's
// answer.
int16_t INIT_HEADER_RESPONSE_STD(CONTEXT_CONTROL* control, void** context_data, int16_t context_size,
                                 CONTEXT_CLEANUP_FN cleanup, int16_t* new_context, char* reply,
                                 int16_t* reply_length, const char* request, int32_t request_length,
                                 int16_t block_length, int16_t n, char* last_byte, void* further) {
  if (block_length < HEADER_STD_LENGTH) block_length = HEADER_STD_LENGTH;
  // n is limited after block_length was raised to its minimum, so the copy never passes the block:
  // block_length 500 with n 600 copies 500 bytes.
  if (n > block_length) n = block_length;
  if (n < 0) n = 0;
  WIRE_COPY_REQUEST(reply, request, request_length, n);
  if (block_length > n) std::memset(reply + n, ' ', static_cast<size_t>(block_length - n));
  // The copied request may hold bytes in this area, and error texts are written without padding,
  // so old characters would show behind a short text.
  std::memset(reply + HS_ERROR_TEXT, ' ', HS_ERROR_TEXT_LENGTH);
  HEADER_STD_SET_MSG_LENGTH(reply, block_length);
  HEADER_STD_SET_HEADER_LENGTH(reply, HEADER_STD_LENGTH);
  // Records how many bytes of the request were taken over, after the limits above.
  HEADER_STD_SET_RESEND_LENGTH(reply, n);
  reply[HS_ERROR_INDICATOR] = Const_kavo_ei_none;
  reply[HS_FLAG_AIO] = Const_kavo_aio_none;
  reply[HS_FLAG_STREAM] = Const_kavo_stream_eof;
  reply[HS_FLAG_FIRST_RESPONSE] = 'T';
  reply[HS_FLAG_REPETITION_USED] = 'F';
  std::memset(reply + HS_REPETITION_LENGTH, ' ', 5);
  if (reply_length) *reply_length = block_length;
  if (last_byte) *last_byte = '<';
  // A context needs all four of these arguments; if one is lacking, the call ends here as a plain
  // header build.
  if (!control || !context_data || context_size <= 0 || !new_context) return -1;
  *new_context = 0;
  *context_data = nullptr;
  if (!g_context_hook) {
    // Nothing keeps request contexts in this process: the handler cannot go on.
    ERRMSG_CREATE(reply, Const_kavo_ei_nonfatal, ERRMSG_FEATURE_DISABLED);
    return 0;
  }
  return g_context_hook(control, context_data, context_size, cleanup, new_context, reply, request, further);
}

// Passes no control, so the context step is skipped and the answer is always -1.
int16_t INIT_HEADER_RESPONSE_STD(char* reply, int16_t* reply_length, const char* request, int32_t request_length,
                                 int16_t block_length, int16_t n, char* last_byte) {
  return INIT_HEADER_RESPONSE_STD(nullptr, nullptr, 0, nullptr, nullptr, reply, reply_length, request,
                                  request_length, block_length, n, last_byte, nullptr);
}

static INIT_HEADER_FIND_FN g_find_hook = nullptr;

void INIT_HEADER_SET_FIND_HOOK(INIT_HEADER_FIND_FN fn) { g_find_hook = fn; }

namespace {

// Answers -1 only when the hook succeeds and supplies both pointers, so callers may dereference
// them without further tests. A block without 'I' at this position is turned down before the hook
// is called.
int16_t find_flags(CONTEXT_CONTROL* control, const char* block, int16_t** not_first, int16_t** count) {
  if (!control || !block || !g_find_hook || block[HS_BLACK_BOX + 1] != 'I') return 0;
  *not_first = nullptr;
  *count = nullptr;
  if (!g_find_hook(control, block, not_first, count) || !*not_first || !*count) return 0;
  return -1;
}

}  // namespace

int16_t INIT_HEADER_FLAGFIRST_STD(CONTEXT_CONTROL* control, const char* block, int16_t flag) {
  int16_t *not_first = nullptr, *count = nullptr;
  if (!find_flags(control, block, &not_first, &count)) return 0;
  *not_first = flag;
  return -1;
}

int16_t INIT_HEADER_UPDATE_MNR_STD(CONTEXT_CONTROL* control, const char* block) {
  int16_t *not_first = nullptr, *count = nullptr;
  if (!find_flags(control, block, &not_first, &count)) return 0;
  // A count of zero or below is left alone, and the call still answers -1 because the context was
  // found.
  if (*count > 0) *count = static_cast<int16_t>(*count + 1);
  return -1;
}

// Rounds an odd length up to even, 201 to 202, and changes the caller's variable too, so the
// header and the length sent agree.
void INIT_HEADER_MSG_LENGTH(char* block, int16_t* length) {
  if (*length & 1) *length = static_cast<int16_t>(*length + 1);
  HEADER_STD_SET_MSG_LENGTH(block, *length);
}

void INIT_HEADER_RESPONSE_V16(char* reply, int16_t length, int16_t message_number, int16_t reply_code,
                              const char* request, int32_t request_length) {
  // The fixed part takes 23 bytes: three numbers of six digits, four zeros and the byte at 22.
  if (length < 23) length = 23;
  std::memset(reply, ' ', static_cast<size_t>(length));
  WIRE_NUM_OUT(reply + 0, 6, length);
  WIRE_NUM_OUT(reply + 6, 6, message_number);
  WIRE_NUM_OUT(reply + 12, 6, reply_code);
  std::memcpy(reply + 18, "0000", 4);
  // Byte 22 is handed back from the request; a request too short to have it leaves the blank.
  if (request && request_length > 22) reply[22] = request[22];
}

// Answers the reply's length, or 0 for a request code it does not serve, in which case reply is
// untouched.
int16_t INIT_HEADER_RESPONSE_V16_FOR(int16_t request_code, char* reply, const char* request,
                                     int32_t request_length) {
  int16_t length = 0, code = 0;
  switch (request_code) {
    case 1:
    case 2:
    case 9: length = HEADER_V16_LENGTH_INFO; code = 2; break;
    case 17: length = HEADER_V16_LENGTH_PROBE; code = 17; break;
    default: return 0;
  }
  INIT_HEADER_RESPONSE_V16(reply, length, WIRE_MSG_NBR, code, request, request_length);
  // Must follow the build, which blanks the whole reply.
  reply[length - 1] = '<';
  return length;
}

// Sets each field by itself because the starting values are not all zero: item_index begins at -1
// and buffer_length at its constant.
void INIT_CONTEXT_TCPIP(CONTEXT_TCPIP* c) {
  c->item_index = -1;
  c->count = 0;
  c->data_list = 0;
  c->occurrence = 0;
  c->buffer_length = CONTEXT_TCPIP_BUFFER_LENGTH;
  std::memset(c->spi_context, 0, sizeof c->spi_context);
}
