// The session definition record, the length field of the framed messages
// and the state texts.
#include <cstring>

#include "jqtcp/jqtcp.h"
#include "platform/base/bigendian.h"
#include "platform/net/socket.h"
#include "runtime/lb_number.h"

namespace {

// A text field of the definition: its length word and up to 20 characters.
// False when the length does not fit the field.
bool field(const char* record, size_t len_at, size_t text_at, int16_t& len, char* text) {
  len = be_get_i16(record, len_at);
  if (len < 0 || len > JQ_FIELD) return false;
  std::memcpy(text, record + text_at, static_cast<size_t>(len));
  text[len] = 0;
  return true;
}

}  // namespace

int16_t S_DEFINE_PARSE(const char* record, int32_t count, const PARAM_BLOCK& params, SESSION_DEFINITION& d) {
  std::memset(&d, 0, sizeof d);
  if (count < 4) return JQ_ERR_BAD_VALUE;
  if (be_get_i16(record, 0) != 100 || be_get_i16(record, 2) != 1) return JQ_ERR_SEQUENCE;
  if (count < JQ_DEFINITION_LEN) return JQ_ERR_BAD_VALUE;
  std::memcpy(d.record, record, JQ_DEFINITION_LEN);
  // Lengths beyond their 20-character fields are refused: nothing is copied
  // past a field.
  if (!field(record, 4, 6, d.name_len, d.name) || !field(record, 26, 28, d.host_len, d.host) ||
      !field(record, 48, 50, d.service_len, d.service))
    return JQ_ERR_BAD_VALUE;
  if (d.name_len == 0) {
    // The process-wide default (at most 20 characters: longer values are
    // refused at start-up).
    int16_t n = params.tcpip_name_len;
    if (n < 0) n = 0;
    if (n > JQ_FIELD) n = JQ_FIELD;
    d.name_len = n;
    std::memcpy(d.name, params.tcpip_name, static_cast<size_t>(n));
    d.name[n] = 0;
    be_put_i16(d.record, 4, n);
    std::memset(d.record + 6, 0, JQ_FIELD);
    std::memcpy(d.record + 6, d.name, static_cast<size_t>(n));
  }
  d.mode = record[70];
  d.offset = be_get_i16(record, 72);
  d.width = be_get_i16(record, 74);
  d.base = be_get_i16(record, 76);

  // The port: leading decimal digits, else a service name for "tcp".
  int16_t status = 1;
  int32_t port = 0;
  if (d.service_len > 0) LB_NUMINX(d.service, nullptr, nullptr, &port, 10, status);
  if (status != 0) {
    const NW_SERVENT* e = GRD_getservbyname_(d.service, "tcp");
    if (e == nullptr) return JQ_ERR_BAD_VALUE;
    port = e->s_port;
  }
  if (port < 0 || port > 65535) return JQ_ERR_BAD_VALUE;
  d.port = static_cast<uint16_t>(port);

  // The address: any for an empty host or one that starts with "*".
  if (d.host_len == 0 || d.host[0] == '*') {
    d.address = 0;
  } else {
    d.address = socket_inet_addr(d.host);
    if (d.address == 0xFFFFFFFFu) return JQ_ERR_BAD_VALUE;
  }
  if (d.offset < 0 || d.width < 1 || d.base < 2) return JQ_ERR_BAD_VALUE;
  if (d.mode != 'A' && d.mode != 'C') return JQ_ERR_BAD_VALUE;
  return 0;
}

int16_t S_LENGTH_FIELD(const char* msg, int32_t avail, int16_t offset, int16_t width, int16_t base,
                       int32_t* length) {
  int32_t need = static_cast<int32_t>(offset) + width;
  if (avail < need) return 1;
  // Exactly the field's characters (of a wider field the first 9), in the
  // base; a base above 16 never reads.
  int16_t w = width > 9 ? int16_t{9} : width;
  char text[10];
  std::memcpy(text, msg + offset, static_cast<size_t>(w));
  text[w] = 0;
  int16_t status = 1;
  int32_t v = 0;
  LB_NUMINX(text, nullptr, nullptr, &v, base, status, static_cast<int16_t>(-w));
  if (status != 0 || v >= 32768 || v < need) return JQ_ERR_BAD_VALUE;
  *length = v;
  return 0;
}

bool JQ_PUT_LENGTH_FIELD(char* msg, int16_t offset, int16_t width, int16_t base, int32_t length) {
  static const char digits[] = "0123456789ABCDEF";
  if (base < 2 || base > 16 || width < 1 || length < 0) return false;
  int32_t v = length;
  for (int i = width - 1; i >= 0; --i) {
    msg[offset + i] = digits[v % base];
    v /= base;
  }
  return v == 0;
}

void UT_STATE_ASCII(int16_t state, char* text, int16_t length) {
  static const char* const names[] = {"",         "NO_IO",  "RECV",       "SEND",      "ACCEPT",   "ACCEPT2",
                                      "BIND",     "OPTION", "OPEN_SETUP", "OPEN_WORK", "WAIT_LOCK"};
  char padded[19];
  std::memset(padded, ' ', 18);
  padded[18] = 0;
  const char* s = state >= 0 && state <= ST_WAIT_LOCK ? names[state] : "";
  std::memcpy(padded, s, std::strlen(s));
  if (length <= 0) return;
  int16_t n = length > 19 ? int16_t{19} : length;
  std::memcpy(text, padded, static_cast<size_t>(n));
}
