// What the process request tests share: requests as the client frames them,
// fields of a reply, and one request context as the general server keeps it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/time/time.h"
#include "util/ut_time.h"
#include "wire/layouts/wire_layouts.h"
#include "wire/wire_header.h"

namespace reqtest {

// A request as the client frames it: header, parameters from 200, '<' last.
// Request parameters (from offset 200) with text placed at offset `at`,
// blanks between.
inline std::string put(int at, const std::string& text, std::string params = "") {
  if (params.size() < static_cast<size_t>(at - 200) + text.size())
    params.resize(static_cast<size_t>(at - 200) + text.size(), ' ');
  params.replace(static_cast<size_t>(at - 200), text.size(), text);
  return params;
}

inline std::string request(int code, int length, const std::string& params = "") {
  std::string r(static_cast<size_t>(length), ' ');
  auto num = [&](int at, int w, long v) {
    std::string d = std::to_string(v);
    r.replace(static_cast<size_t>(at), static_cast<size_t>(w), std::string(static_cast<size_t>(w) - d.size(), '0') + d);
  };
  num(0, 6, length);
  num(6, 6, 44);
  num(12, 6, code);
  num(18, 6, 200);
  r[29] = 'F';
  r.replace(45, 20, "CTX-0000000000000001");
  r.replace(200, params.size(), params);
  r[static_cast<size_t>(length) - 1] = '<';
  return r;
}

inline std::string field(const std::string& b, const WIRE_FIELD& f, int i = 0) {
  std::string s = b.substr(static_cast<size_t>(f.at(i)), static_cast<size_t>(f.width));
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}
inline std::string error_text(const std::string& b) { return field(b, WIRE_FIELD{"E", HS_ERROR_TEXT, 80, 'T', 1, 0}); }

// The 20-digit local date-time text of a GMT "YYYY-MM-DD HH:MM".
inline std::string local_time(const std::string& gmt) {
  int16_t f[8] = {};
  f[0] = static_cast<int16_t>(std::stoi(gmt.substr(0, 4)));
  f[1] = static_cast<int16_t>(std::stoi(gmt.substr(5, 2)));
  f[2] = static_cast<int16_t>(std::stoi(gmt.substr(8, 2)));
  f[3] = static_cast<int16_t>(std::stoi(gmt.substr(11, 2)));
  f[4] = static_cast<int16_t>(std::stoi(gmt.substr(14, 2)));
  char out[21] = {};
  int16_t error = 0;
  UT_KAVO_DATETIME_SET(CONVERTTIMESTAMP(COMPUTETIMESTAMP(f), 0, -1, &error), out);
  return std::string(out, 20);
}

// One request context as the general server keeps it.
inline std::vector<char> g_context;
inline bool g_new = true;
inline CONTEXT_CLEANUP_FN g_cleanup = nullptr;
inline int16_t context_hook(CONTEXT_CONTROL*, void** data, int16_t size, CONTEXT_CLEANUP_FN cleanup, int16_t* new_context,
                     char*, const char*, void*) {
  if (g_new) g_context.assign(static_cast<size_t>(size), 0);
  *data = g_context.data();
  *new_context = g_new ? -1 : 0;
  g_new = false;
  g_cleanup = cleanup;
  return -1;
}

// One call of a general-server handler on the context.
inline int16_t run_general(int16_t (*h)(CONTEXT_CONTROL*, const char*, int32_t, char*, int16_t*), const std::string& in,
                           std::string& out) {
  std::vector<char> block(9000, 0);
  int16_t length = 0;
  auto* control = reinterpret_cast<CONTEXT_CONTROL*>(&g_context);  // the hook ignores it
  int16_t r = h(control, in.data(), static_cast<int32_t>(in.size()), block.data(), &length);
  out.assign(block.data(), static_cast<size_t>(length));
  return r;
}

}  // namespace reqtest
