// Request deblocking and dispatch.
#include "wire/wire_dispatch.h"

#include "wire/wire_errmsg.h"
#include "wire/wire_header.h"
#include "wire/wire_pctrl.h"
#include "platform/base/bigendian.h"
#include "runtime/lb_xmem.h"

#include <cstring>

// Turns received bytes into routed requests and replies. TCPIP_RECEIVED_BYTES peels complete
// frames off the connection's buffer, the deblocker cuts each frame body into messages and brings
// their headers to the standard length, and the branch step checks a request, looks up its code
// and either runs a direct handler or offers it to the route's queue. Replies and errors leave
// through the route's reply receiver. The route also carries the rejected flag, which a fatal
// error sets deep in this path and the receive loop reads after each frame to end the connection.
void WIRE_FREE_NORMALISED(char* message) {
  if (message) LB_XMEM_PUT(message);
}

int16_t PROCESS_CLIENT_REQUEST_DEBLOCKH(const char* message, int32_t m, char** new_message, int32_t* new_length) {
  *new_message = nullptr;
  *new_length = m;
  int32_t h = 0;
  // A header length that cannot be read is treated like the standard one: the message passes
  // unchanged if it has room for a full header.
  if (!HEADER_STD_HEADER_LENGTH(message, &h) || h == HEADER_STD_LENGTH) return m < HEADER_STD_LENGTH ? 1 : 0;
  if (h > m) return 1;
  int32_t data = m - h;
  // The data keeps its size and only the header changes. With m 100 and h 80 there are 20 data
  // bytes, so n is 220: 80 header bytes, 120 blanks, then the data at offset 200.
  int32_t n = data + HEADER_STD_LENGTH;
  char* out = static_cast<char*>(LB_XMEM_GET_TRANSIENT(n));
  if (h > HEADER_STD_LENGTH) {
    std::memcpy(out, message, HEADER_STD_LENGTH);
  } else {
    std::memcpy(out, message, static_cast<size_t>(h));
    std::memset(out + h, ' ', static_cast<size_t>(HEADER_STD_LENGTH - h));
  }
  if (data > 0) std::memcpy(out + HEADER_STD_LENGTH, message + h, static_cast<size_t>(data));
  HEADER_STD_SET_MSG_LENGTH(out, n);
  HEADER_STD_SET_HEADER_LENGTH(out, HEADER_STD_LENGTH);
  *new_message = out;
  *new_length = n;
  return -1;
}

namespace {

char* reply_block(WIRE_ROUTE* route) { return route->block ? route->block(route) : ALLOCATE_PCTRL_MSG(); }

void send(WIRE_ROUTE* route, char* m) {
  if (route->reply)
    route->reply(route, m);
  else
    FREE_PCTRL_MSG(m);
}

}  // namespace

void ERRMSG_DIRECT_TO_ROUTE(WIRE_ROUTE* route, char error_class, int16_t code, int32_t num1, int32_t num2) {
  char* m = reply_block(route);
  PCTRL_MSG_SET_CLIENT_ID(m, route->client_id);
  ERRMSG_BARE_HEADER(PCTRL_MSG_DATA(m), error_class, code, num1, num2);
  PCTRL_MSG_SET_DATA_LENGTH(m, HEADER_STD_LENGTH);
  // Set before the reply leaves, so the flag already stands when the receiver runs. A nonfatal
  // class leaves the connection usable.
  if (error_class == Const_kavo_ei_fatal) route->rejected = -1;
  send(route, m);
}

void PROCESS_CLIENT_REQUEST_DEBLOCK_R(WIRE_ROUTE* route, const char* body, int32_t length) {
  int32_t p = 0;
  while (p < length) {
    int32_t left = length - p;
    int32_t m = 0;
    // Six digits must be there to be read at all.
    if (left < 6 || !WIRE_NUM_IN(body + p, 6, &m) || m < WIRE_MESSAGE_MIN || m > left) {
      ERRMSG_DIRECT_TO_ROUTE(route, Const_kavo_ei_fatal, ERRMSG_INVALID_LENGTH);
      return;
    }
    char* normal = nullptr;
    int32_t normal_length = 0;
    int16_t r = PROCESS_CLIENT_REQUEST_DEBLOCKH(body + p, m, &normal, &normal_length);
    if (r == 1) {
      ERRMSG_DIRECT_TO_ROUTE(route, Const_kavo_ei_fatal, ERRMSG_INVALID_LENGTH);
      return;
    }
    if (r == -1) {
      // The block is freed as soon as the branch returns, so a queue receiver that needs the
      // request later must copy it.
      PROCESS_CLIENT_REQUEST_BRANCH_R(route, normal, normal_length);
      WIRE_FREE_NORMALISED(normal);
    } else {
      PROCESS_CLIENT_REQUEST_BRANCH_R(route, body + p, m);
    }
    p += m;
  }
}

// The parts are pointers, not copies: they lead into scratch and, for K1, into the request. Both
// must stay alive and unchanged until the key has been used.
int16_t DISPATCH_KEY_PARTS(const DISPATCH_ENTRY* e, int64_t client_id, const char* request, char* scratch,
                           const char* parts[3], int32_t lengths[3], int16_t* with_logon) {
  *with_logon = 0;
  char* code = scratch;       // 2 bytes
  char* id = scratch + 8;     // 8 bytes
  be_put_i16(code, 0, e->code);
  be_put_i64(id, 0, client_id);
  int16_t n = 0;
  switch (e->key) {
    case DISPATCH_KEY_K1:
      parts[n] = id; lengths[n++] = 8;
      parts[n] = request + HS_REQUEST_CONTEXT; lengths[n++] = HS_REQUEST_CONTEXT_LENGTH;
      break;
    case DISPATCH_KEY_K2:
      parts[n] = code; lengths[n++] = 2;
      break;
    case DISPATCH_KEY_K3:
      parts[n] = code; lengths[n++] = 2;
      parts[n] = id; lengths[n++] = 8;
      break;
    case DISPATCH_KEY_K4:
      parts[n] = code; lengths[n++] = 2;
      parts[n] = id; lengths[n++] = 8;
      *with_logon = -1;
      break;
    default:
      break;
  }
  for (int16_t i = n; i < 3; ++i) {
    parts[i] = nullptr;
    lengths[i] = 0;
  }
  return n;
}

namespace {

void reply_fixed(WIRE_ROUTE* route, char* m, const char* request, int32_t length, char error_class, int16_t code) {
  int16_t len = 0;
  ERRMSG_CREATE_FIXED(PCTRL_MSG_DATA(m), &len, request, length, error_class, code);
  PCTRL_MSG_SET_DATA_LENGTH(m, len);
  send(route, m);
}

}  // namespace

void PROCESS_CLIENT_REQUEST_BRANCH_R(WIRE_ROUTE* route, const char* request, int32_t length) {
  int32_t nbr = 0, code = 0;
  if (length < HEADER_STD_LENGTH) {
    ERRMSG_DIRECT_TO_ROUTE(route, Const_kavo_ei_fatal, ERRMSG_INVALID_LENGTH);
    return;
  }
  if (!HEADER_STD_MSG_NBR(request, &nbr) || nbr != WIRE_MSG_NBR) {
    ERRMSG_DIRECT_TO_ROUTE(route, Const_kavo_ei_fatal, ERRMSG_BAD_MSGNBR);
    return;
  }
  if (!HEADER_STD_SUB_MSG_NBR(request, &code)) {
    ERRMSG_DIRECT_TO_ROUTE(route, Const_kavo_ei_fatal, ERRMSG_BAD_SUBMSGNBR);
    return;
  }
  // From here on m is owned by this call, and every way out either sends it or frees it.
  char* m = reply_block(route);
  PCTRL_MSG_SET_CLIENT_ID(m, route->client_id);
  const DISPATCH_ENTRY* e = DISPATCH_LOOKUP(code);
  if (!e || e->run == DISPATCH_NOT_SERVED) {
    reply_fixed(route, m, request, length, Const_kavo_ei_nonfatal, ERRMSG_BAD_SUBMSGNBR);
    return;
  }
  if (e->run == DISPATCH_QUEUED) {
    int16_t queued = route->queue ? route->queue(route, e, request, length) : 0;
    if (queued) {
      FREE_PCTRL_MSG(m);
      return;
    }
    // No process control to take it: the client hears of it.
    reply_fixed(route, m, request, length, Const_kavo_ei_nonfatal, ERRMSG_GS_START_FAILED);
    return;
  }
  WIRE_DIRECT_HANDLER h = WIRE_DIRECT_HANDLER_OF(static_cast<int16_t>(code));
  if (!h) {
    reply_fixed(route, m, request, length, Const_kavo_ei_nonfatal, WIRE_UNBUILT_HANDLER_ERROR);
    return;
  }
  int16_t len = 0;
  h(route->startstop, request, length, PCTRL_MSG_DATA(m), &len);
  // The length is checked before it goes into the message, and the fixed error reply is built over
  // whatever the handler wrote.
  if (len <= 0 || len > PCTRL_DATA_MAX) {
    // A handler that wrote nothing, or more than a frame holds.
    reply_fixed(route, m, request, length, Const_kavo_ei_nonfatal, ERRMSG_UNEXPECTED);
    return;
  }
  PCTRL_MSG_SET_DATA_LENGTH(m, len);
  send(route, m);
}

int16_t TCPIP_RECEIVED_BYTES(WIRE_ROUTE* route, char* buffer, int32_t* buffered) {
  int32_t start = 0;
  int16_t result = 0;
  for (;;) {
    int32_t l = 0;
    int16_t r = TCPIP_FRAME_NEXT(buffer + start, *buffered - start, &l);
    if (r < 0) {
      result = -1;
      break;
    }
    if (r == 0) break;
    PROCESS_CLIENT_REQUEST_DEBLOCK_R(route, buffer + start + WIRE_FRAME_LENGTH_WIDTH, l - WIRE_FRAME_LENGTH_WIDTH);
    start += l;
    if (route->rejected) {
      result = -1;
      break;
    }
  }
  // Frames are removed in one move after the loop, including one whose request was rejected.
  // Source and target may overlap, hence memmove. With 500 bytes buffered and 300 used, 200 move
  // to the front.
  if (start > 0) {
    std::memmove(buffer, buffer + start, static_cast<size_t>(*buffered - start));
    *buffered -= start;
  }
  return result;
}
