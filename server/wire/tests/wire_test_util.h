// Requests and frames for the wire tests.
#pragma once

#include "wire/wire_header.h"

#include <cstdio>
#include <string>

namespace wiretest {

inline std::string digits(long v, int width) {
  char t[32];
  std::snprintf(t, sizeof t, "%0*ld", width, v);
  return t;
}

// A request as the client writes it: 200-byte header (msg_length, 44, code,
// header_length 200, request_context), then data, '<' last.
inline std::string request(int code, const std::string& data = "", const std::string& context = "CTX-0001") {
  std::string h(200, ' ');
  std::string ctx = context;
  ctx.resize(20, ' ');
  h.replace(HS_REQUEST_CONTEXT, 20, ctx);
  h.replace(HS_MSG_NBR, 6, "000044");
  h.replace(HS_SUB_MSG_NBR, 6, digits(code, 6));
  h.replace(HS_HEADER_LENGTH, 6, "000200");
  h[HS_FLAG_SINGLE_RESPONSE] = 'F';
  std::string r = h + data + "<";
  r.replace(0, 6, digits(static_cast<long>(r.size()), 6));
  return r;
}

inline std::string frame(const std::string& body) { return digits(static_cast<long>(body.size()) + 6, 6) + body; }

inline std::string field(const std::string& block, int offset, int width) { return block.substr(offset, width); }

inline std::string error_text(const std::string& block) {
  std::string t = block.substr(HS_ERROR_TEXT, HS_ERROR_TEXT_LENGTH);
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

}  // namespace wiretest
