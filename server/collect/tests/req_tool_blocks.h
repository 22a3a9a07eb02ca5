// The reply blocks as kavo-request prints them, put together again: what
// the tests of the real server family over TCP share.
#pragma once

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "wire/wire_header.h"

namespace reqtool {

inline std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// kavo-request's "\xNN" escapes undone.
inline std::string unescape(const std::string& t) {
  std::string out;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '\\' && i + 3 < t.size() + 0 && t[i + 1] == 'x') {
      out += static_cast<char>(std::stoi(t.substr(i + 2, 2), nullptr, 16));
      i += 3;
    } else {
      out += t[i];
    }
  }
  return out;
}

// One reply block as kavo-request prints it: its fields, and the block's
// bytes put together again (header fields at their places, data from 200).
struct BLOCK {
  std::map<std::string, std::string> f;
  std::string data;
  std::string bytes;  // the header fields that were printed, then the data
};

inline std::vector<BLOCK> blocks_of(const std::string& out) {
  std::vector<BLOCK> blocks;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("block ", 0) == 0) {
      blocks.emplace_back();
      continue;
    }
    if (blocks.empty()) continue;
    size_t sp = line.find(' ');
    std::string key = line.substr(0, sp), value = sp == std::string::npos ? "" : unescape(line.substr(sp + 1));
    blocks.back().f[key] = value;
    if (key == "data") blocks.back().data = value;
  }
  for (BLOCK& b : blocks) {
    b.bytes.assign(200, ' ');
    auto put = [&](const char* key, int32_t at) {
      auto it = b.f.find(key);
      if (it != b.f.end()) b.bytes.replace(static_cast<size_t>(at), it->second.size(), it->second);
    };
    put("msg_length", HS_MSG_LENGTH);
    put("error_indicator", HS_ERROR_INDICATOR);
    put("error_text", HS_ERROR_TEXT);
    b.bytes += b.data;
  }
  return blocks;
}

inline std::string padded(std::string t, size_t n) {
  t.resize(n, ' ');
  return t;
}

}  // namespace reqtool
