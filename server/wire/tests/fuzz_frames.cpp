// Fuzz target: arbitrary bytes from a client through frame cutting,
// message cutting, header normalisation and routing. Every reply must be a
// sound block; nothing may read or write out of bounds.
//
// The first input byte sets the size of the chunks in which the rest
// arrives (as a socket may deliver it); the rest is the byte stream.
#include "wire/wire_dispatch.h"
#include "wire/wire_header.h"
#include "wire/wire_pctrl.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void check(bool ok) {
  if (!ok) __builtin_trap();
}

void on_reply(WIRE_ROUTE* route, char* m) {
  int32_t n = PCTRL_MSG_DATA_LENGTH(m);
  check(n >= HEADER_STD_LENGTH && n <= PCTRL_DATA_MAX);
  check(PCTRL_MSG_TOTAL_LENGTH(m) == PCTRL_HEADER_LENGTH + n);
  check(PCTRL_MSG_CLIENT_ID(m) == route->client_id);
  const char* d = PCTRL_MSG_DATA(m);
  int32_t l = 0;
  check(HEADER_STD_MSG_LENGTH(d, &l) && l == n);
  check(d[HS_MSG_NBR + 4] == '4' && d[HS_MSG_NBR + 5] == '4');
  check(d[n - 1] == '<' || d[HS_ERROR_INDICATOR] == '1');
  int32_t f = 0;
  PCTRL_MSG_SET_FRAME(m, &f);
  check(f == n + 6);
  FREE_PCTRL_MSG(m);
}

int16_t on_queue(WIRE_ROUTE*, const DISPATCH_ENTRY* e, const char* request, int32_t length) {
  check(length >= HEADER_STD_LENGTH);
  check(e && e->run == DISPATCH_QUEUED);
  // Read every byte, so a bad length shows.
  unsigned sum = 0;
  for (int32_t i = 0; i < length; ++i) sum += static_cast<unsigned char>(request[i]);
  return (sum & 1) ? -1 : 0;
}

// Handlers that copy the request into blocks of their table length.
void block_handler(void*, const char* request, int32_t length, char* reply, int16_t* reply_length) {
  int32_t code = 0;
  HEADER_STD_SUB_MSG_NBR(request, &code);
  const DISPATCH_ENTRY* e = DISPATCH_LOOKUP(code);
  int16_t n = e->resend_length > 0 ? e->resend_length : 200;
  INIT_HEADER_RESPONSE_STD(reply, reply_length, request, length, e->block_length, n,
                           reply + e->block_length - 1);
}
void old_handler(void*, const char* request, int32_t length, char* reply, int16_t* reply_length) {
  int32_t code = 0;
  HEADER_STD_SUB_MSG_NBR(request, &code);
  *reply_length = INIT_HEADER_RESPONSE_V16_FOR(static_cast<int16_t>(code), reply, request, length);
  // The old header has no msg_length at 0 in the new sense, but it is 6 digits.
}

bool bound = false;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!bound) {
    for (int16_t c : {201, 202, 204, 207, 213, 381}) WIRE_SET_DIRECT_HANDLER(c, block_handler);
    for (int16_t c : {1, 2, 9, 17}) WIRE_SET_DIRECT_HANDLER(c, old_handler);
    bound = true;
  }
  if (size < 1) return 0;
  size_t chunk = static_cast<size_t>(data[0] % 64) + 1;
  const char* bytes = reinterpret_cast<const char*>(data + 1);
  size_t left = size - 1;

  WIRE_ROUTE route{};
  route.client_id = 123456789;
  route.own_queue = 1000;
  route.pctrl_queue = 1001;
  route.reply = on_reply;
  route.queue = on_queue;

  // The stream as a connection task receives it.
  std::vector<char> buffer(WIRE_FRAME_MAX);
  int32_t buffered = 0;
  size_t p = 0;
  while (p < left) {
    size_t room = static_cast<size_t>(WIRE_FRAME_MAX - buffered);
    size_t n = chunk < left - p ? chunk : left - p;
    if (n > room) n = room;
    check(n > 0);
    std::memcpy(buffer.data() + buffered, bytes + p, n);
    buffered += static_cast<int32_t>(n);
    p += n;
    if (TCPIP_RECEIVED_BYTES(&route, buffer.data(), &buffered) < 0) break;
    check(buffered >= 0 && buffered < WIRE_FRAME_MAX);
  }

  // The same bytes as one frame body, in a block of exactly their size.
  size_t body = left < static_cast<size_t>(WIRE_BODY_MAX) ? left : static_cast<size_t>(WIRE_BODY_MAX);
  char* exact = static_cast<char*>(std::malloc(body ? body : 1));
  if (body) std::memcpy(exact, bytes, body);
  PROCESS_CLIENT_REQUEST_DEBLOCK_R(&route, exact, static_cast<int32_t>(body));
  std::free(exact);
  return 0;
}
