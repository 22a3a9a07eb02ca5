// The logon check of requests that change the monitored system, the user
// authentication behind it, and the transport form of the logon fields.
#include "util/ut_logon.h"

#include <cctype>
#include <cstring>
#include <string>

#include "platform/auth/auth.h"
#include "platform/auth/users.h"
#include "platform/node/node.h"
#include "runtime/lb_memframe.h"
#include "util/ut_field.h"
#include "util/ut_filename.h"
#include "util/ut_log.h"
#include "util/ut_parse.h"

namespace {

// The built-in table: a fixed permutation of the printable characters "!"
// to "~"; the blank and everything outside that range travel as they are.
void default_table(unsigned char t[257]) {
  // Starts as the identity, so the blank, control codes and bytes above 126 map to themselves;
  // entry 256 first becomes 256 & 0xFF, which is 0.
  for (int c = 0; c < 257; ++c) t[c] = static_cast<unsigned char>(c & 0xFF);
  // 37 shares no factor with 94, so no two characters get the same transport byte and decoding has
  // one answer. "A" (65): 32 * 37 + 11 = 1195, remainder 67, giving byte 100.
  for (int c = 33; c <= 126; ++c) t[c] = static_cast<unsigned char>(33 + ((c - 33) * 37 + 11) % 94);
  t[256] = 0;
}

// The cached table. While loaded is false the bytes in t mean nothing, and the next
// UT_TRANSPORT_TABLE call fills them.
struct TABLE {
  bool loaded = false;
  unsigned char t[257];
};
TABLE g_table;

// The value 0 to 15 of a hexadecimal digit in either case, -1 for anything else. The cast to
// unsigned char matters because toupper is undefined for negative values.
int hexval(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The built-in table goes in first and is marked loaded before the setting is read, so every early
// return leaves a usable table and a bad setting is reported once per load, not on each call.
void load_table() {
  default_table(g_table.t);
  g_table.loaded = true;
  const auto& s = NODE_CURRENT().settings;
  auto it = s.find("LOGON-TRANSPORT-TABLE");
  if (it == s.end()) return;
  const std::string& v = it->second;
  // Decoded into a local copy, so a bad digit halfway through can't leave a mixture of two tables.
  // 257 entries of two digits make the 514 characters.
  unsigned char t[257];
  bool ok = v.size() == 514;
  for (size_t i = 0; ok && i < 257; ++i) {
    int hi = hexval(v[2 * i]), lo = hexval(v[2 * i + 1]);
    if (hi < 0 || lo < 0) ok = false;
    else t[i] = static_cast<unsigned char>(hi * 16 + lo);
  }
  if (!ok) {
    UT_LOG_EVENT("LOGON-TRANSPORT-TABLE is not 514 hexadecimal digits - the built-in table is used");
    return;
  }
  std::memcpy(g_table.t, t, sizeof t);
}

bool g_disabled = false;

// Adapts the platform call to the hook's signature. It always returns 0, so error 31 can only come
// from an installed hook.
int16_t platform_access_id(uint16_t* id) {
  *id = AUTH_PROCESS_ACCESS_ID();
  return 0;
}
UT_AUTHENTICATE_FN g_auth = USER_AUTHENTICATE_;
UT_ACCESS_ID_FN g_access = platform_access_id;

// Each "#####" is a slot that default_error fills with a number, in order. An unknown code gives
// an empty text, which leaves the text field blank.
const char* error_text(int16_t code) {
  switch (code) {
    case 30: return "User not logged on";
    case 31: return "Unexpected problem - process access id not available";
    case 39: return "Commands requiring Logon have been disabled";
    case 7: return "User authentication error - status #####, detail #####";
    default: return "";
  }
}

// The reply buffer must hold 200 bytes, and a request that is not null must have 200 readable
// bytes, whatever its real length.
void default_error(char* reply, int16_t* reply_length, const char* request, char error_class, int16_t code,
                   int16_t num1, int16_t num2) {
  std::memset(reply, ' ', 200);
  if (request) std::memcpy(reply, request, 200);
  std::memcpy(reply, "000200", 6);
  reply[44] = error_class;
  std::string text = error_text(code);
  int16_t nums[2] = {num1, num2};
  // Each pass fills the first slot still open, so num1 goes to the status and num2 to the detail:
  // 48 and 1 give "status 00048, detail 00001". Texts without slots leave at once.
  for (int k = 0; k < 2; ++k) {
    size_t p = text.find("#####");
    if (p == std::string::npos) break;
    char f[6];
    UT_H16OUT(f, nums[k], 5);
    text.replace(p, 5, f, 5);
  }
  // Blanked first because the field still holds the request's bytes, which would show behind a
  // shorter text.
  std::memset(reply + 113, ' ', 80);
  std::memcpy(reply + 113, text.data(), text.size() < 80 ? text.size() : 80);
  reply[199] = '<';
  *reply_length = 200;
}
UT_LOGON_ERROR_FN g_error = default_error;

}  // namespace

void UT_LOGON_SET_DISABLED(bool disabled) { g_disabled = disabled; }
// The two hooks are restored independently: a null for one doesn't affect the other.
void UT_LOGON_SET_PLATFORM(UT_AUTHENTICATE_FN authenticate, UT_ACCESS_ID_FN access_id) {
  g_auth = authenticate ? authenticate : USER_AUTHENTICATE_;
  g_access = access_id ? access_id : platform_access_id;
}
void UT_LOGON_SET_ERROR_WRITER(UT_LOGON_ERROR_FN fn) { g_error = fn ? fn : default_error; }

// The pointer leads to the shared table itself, so a later reload changes the bytes under a caller
// that kept it.
const unsigned char* UT_TRANSPORT_TABLE() {
  if (!g_table.loaded) load_table();
  return g_table.t;
}
// Only marks the table stale; the node's setting is read at the next UT_TRANSPORT_TABLE call.
void UT_TRANSPORT_TABLE_RELOAD() { g_table.loaded = false; }

void UT_LOGON_BLOCK_CLEAR(LOGON_BLOCK& block) {
  AUTH_CLEAR(block.bytes, sizeof block.bytes);
  block.valid = 0;
}

void UT_LOGON_BLOCK_SAVE(LOGON_BLOCK& block, int16_t request_code, const char* reply, int32_t reply_length,
                         int16_t accepted) {
  if (request_code != 240) return;
  // Cleared before the reply is judged, so a refused, missing or short reply to 240 also ends the
  // earlier logon.
  UT_LOGON_BLOCK_CLEAR(block);
  if (accepted != -1 || reply == nullptr || reply_length < UT_LOGON_BLOCK_LENGTH) return;
  std::memcpy(block.bytes, reply, UT_LOGON_BLOCK_LENGTH);
  block.valid = -1;
}

// The decoded form is a two-digit count followed by the characters at every second position:
// "03AxByC" gives n = 3 and takes positions 2, 4 and 6, "ABC". What stands between them is
// ignored.
int16_t UT_DECODE(const char* text, int16_t length, char* out, int16_t out_maximum, int16_t* plain_length) {
  *plain_length = 0;
  if (length < 1) return -1;
  const unsigned char* t = UT_TRANSPORT_TABLE();
  TDS_MEMFRAME_PUSH();
  char* work = static_cast<char*>(TDS_MEMFRAME_MEMGET(length));
  for (int16_t i = 0; i < length; ++i) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    int pos = -1;
    // Looks the byte up in reverse, as the table maps plain to transport. The first match wins if
    // a configured table repeats a byte, and a byte found nowhere is kept as it is.
    for (int c = 0; c < 257; ++c)
      if (t[c] == b) {
        pos = c;
        break;
      }
    work[i] = pos >= 0 ? static_cast<char>(pos) : static_cast<char>(b);
  }
  int16_t n = 0;
  int16_t r = 0;
  if (length >= 2 && std::isdigit(static_cast<unsigned char>(work[0])) &&
      std::isdigit(static_cast<unsigned char>(work[1]))) {
    n = static_cast<int16_t>((work[0] - '0') * 10 + (work[1] - '0'));
    // The last character sits at position 2n.
    if (n <= out_maximum && 2 * n < length) {
      for (int16_t i = 0; i < n; ++i) out[i] = work[2 + 2 * i];
      *plain_length = n;
      r = -1;
    }
  }
  // The work area holds the plain text, possibly a password, so it is wiped before the frame gives
  // the memory back, whether or not decoding succeeded.
  AUTH_CLEAR(work, static_cast<size_t>(length));
  TDS_MEMFRAME_POP();
  return r;
}

int16_t UT_BLACK_BOX_USER_ID(const LOGON_BLOCK& block, uint16_t* user_id) {
  *user_id = 0;
  // The flag is tested before the bytes, since only UT_LOGON_BLOCK_SAVE sets it; digits at the
  // right offsets don't count by themselves.
  if (block.valid != -1) return 0;
  auto five_digits = [](const char* p) {
    for (int i = 0; i < 5; ++i)
      if (!std::isdigit(static_cast<unsigned char>(p[i]))) return false;
    return true;
  };
  const char* g = block.bytes + UT_LOGON_GROUP_OFFSET;
  const char* u = block.bytes + UT_LOGON_USER_OFFSET;
  if (!five_digits(g) || !five_digits(u)) return 0;
  int16_t gv = 0, uv = 0;
  UT_H16IN(g, 5, gv);
  UT_H16IN(u, 5, uv);
  *user_id = static_cast<uint16_t>(((gv & 0xFF) << 8) | (uv & 0xFF));
  return -1;
}

// The first platform call sends the name, the second the password, and the state array links the
// two. The preset status and detail are what the caller sees when the name does not decode.
int16_t UT_USER_AUTHENTICATE(const char* name, int16_t name_length, const char* password, int16_t password_length,
                             int16_t flag, int16_t* status, int16_t* status_detail, uint16_t* user_id) {
  *status = AUTH_STATUS_REJECTED;
  *status_detail = AUTH_DETAIL_NO_SUCH_USER_OR_PASSWORD;
  if (name_length < 0) name_length = 0;
  if (password_length < 0) password_length = 0;
  int16_t size = name_length > password_length ? name_length : password_length;
  TDS_MEMFRAME_PUSH();
  // One buffer serves both fields in turn, so it takes the longer length; the extra byte keeps the
  // request above zero when both are empty.
  char* buf = static_cast<char*>(TDS_MEMFRAME_MEMGET(size + 1));
  int16_t options = flag != 0 ? 0x016D : 0x010D;
  int16_t state[4] = {0, 0, 0, 0};
  int16_t plain = 0;
  int16_t result = 0;
  // An empty name decodes successfully with length 0, so the length is tested too and the platform
  // is never asked about it.
  if (UT_DECODE(name, name_length, buf, size, &plain) == -1 && plain > 0) {
    *status = g_auth(buf, plain, options, state, status_detail);
    if (user_id) {
      *user_id = 0;
      // Must come before the wipe below, while the buffer still holds the plain name.
      USER_GETINFO_(buf, plain, user_id);
    }
    AUTH_CLEAR(buf, static_cast<size_t>(size));
    // Only a request for the password leads on. Any other answer to the name, even an acceptance,
    // returns 0 with the platform's status.
    if (*status == AUTH_STATUS_CONTINUE && *status_detail == AUTH_DETAIL_SEND_PASSWORD) {
      if (UT_DECODE(password, password_length, buf, size, &plain) == -1) {
        *status = g_auth(buf, plain, options, state, status_detail);
        result = *status == AUTH_STATUS_OK ? -1 : 0;
      } else {
        *status = AUTH_STATUS_REJECTED;
        *status_detail = AUTH_DETAIL_NO_SUCH_USER_OR_PASSWORD;
      }
      AUTH_CLEAR(buf, static_cast<size_t>(size));
    }
  }
  AUTH_CLEAR(buf, static_cast<size_t>(size) + 1);
  AUTH_CLEAR(state, sizeof state);
  TDS_MEMFRAME_POP();
  return result;
}

// Checks run in order: commands disabled, no logon block, no process access id, then the user. The
// first that fails writes its error reply and ends the check.
int16_t UT_LOGON(const LOGON_BLOCK& block, const char* request, char* reply, int16_t* reply_length) {
  if (g_disabled) {
    g_error(reply, reply_length, request, '2', 39, 0, 0);
    return 0;
  }
  uint16_t user = 0;
  if (!UT_BLACK_BOX_USER_ID(block, &user)) {
    g_error(reply, reply_length, request, '2', 30, 0, 0);
    return 0;
  }
  uint16_t own = 0;
  if (g_access(&own) != 0) {
    g_error(reply, reply_length, request, '2', 31, 0, 0);
    return 0;
  }
  // A user equal to the process's own access id passes here without the password being checked
  // again; any other user is authenticated anew for each request.
  if (user == own) return -1;
  const char* name = block.bytes + UT_LOGON_NAME_OFFSET;
  const char* pw = block.bytes + UT_LOGON_PASSWORD_OFFSET;
  int16_t nl = UT_FIND_ACTUAL_LENGTH(name, UT_LOGON_FIELD_LENGTH);
  int16_t pl = UT_FIND_ACTUAL_LENGTH(pw, UT_LOGON_FIELD_LENGTH);
  int16_t status = 0, detail = 0;
  uint16_t authenticated = 0;
  if (!UT_USER_AUTHENTICATE(name, nl, pw, pl, 0, &status, &detail, &authenticated)) {
    g_error(reply, reply_length, request, '1', 7, status, detail);
    return 0;
  }
  // The name must be the user whose numbers the block carries.
  if (authenticated != user) {
    g_error(reply, reply_length, request, '1', 7, AUTH_STATUS_REJECTED, AUTH_DETAIL_NO_SUCH_USER_OR_PASSWORD);
    return 0;
  }
  return -1;
}

void UT_LOG_ERRMSG_PROCESS_CREATE(const char* program, int16_t length, int16_t error, int16_t detail) {
  char text[80];
  std::memcpy(text, "Can't start program:  ", 22);
  UT_H16OUT(text + 22, error, 5);
  std::memcpy(text + 27, "   ", 3);
  UT_H16OUT(text + 30, detail, 5);
  // The array has no terminating null, so the length is given: 22 + 5 + 3 + 5 = 35 characters.
  std::string line(text, 35);
  if (program && length > 0) line += " " + std::string(program, static_cast<size_t>(length));
  UT_LOG_EVENT(line.c_str());
}
