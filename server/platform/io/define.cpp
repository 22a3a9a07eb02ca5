// DEFINEs: named sets of attributes a process inherits at start.
#include "platform/io/define.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

// Turns a checked DEFINE name and an attribute into one environment variable name and looks it up
// afresh on each call; only when that fails does DEFINEREADATTR scan environ, to tell a missing
// attribute from a missing DEFINE.
extern char** environ;

namespace {

// Names differing only in case, or in '-' against '_', end up at the same variable.
std::string env_part(const std::string& s) {
  std::string r;
  for (char c : s) r += (c == '-') ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return r;
}

bool valid_define_name(const std::string& n) {
  // The size counts the '=', so 1 to 23 characters may follow it.
  if (n.size() < 2 || n.size() > 24 || n[0] != '=') return false;
  for (size_t i = 1; i < n.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(n[i]);
    if (!std::isalnum(c) && c != '_' && c != '-' && c != '^') return false;
  }
  return true;
}

}  // namespace

bool PLAT_DEFINE_GET(const std::string& define_name, const std::string& attribute, std::string& value) {
  if (!valid_define_name(define_name)) return false;
  std::string var = "PLAT_DEFINE_" + env_part(define_name.substr(1)) + "_" + env_part(attribute);
  const char* v = std::getenv(var.c_str());
  if (v == nullptr) return false;
  // A variable set to nothing still counts as present; on failure value keeps its old content.
  value = v;
  return true;
}

int16_t DEFINEREADATTR(const char* define_name, const char* attribute, char* value, int16_t max_len,
                       int16_t* value_len) {
  if (define_name == nullptr || !valid_define_name(define_name)) return 2058;
  std::string got;
  if (attribute != nullptr && PLAT_DEFINE_GET(define_name, attribute, got)) {
    size_t n = got.size();
    // No NUL is added: "1000" with max_len 2 copies "10" and reports length 4.
    if (value != nullptr && max_len > 0) std::memcpy(value, got.data(), std::min<size_t>(n, static_cast<size_t>(max_len)));
    if (value_len) *value_len = static_cast<int16_t>(n > 32767 ? 32767 : n);
    return 0;
  }
  // Is there any attribute of this DEFINE at all?
  std::string prefix = "PLAT_DEFINE_" + env_part(std::string(define_name).substr(1)) + "_";
  // The prefix ends in '_', so =XMEM does not match PLAT_DEFINE_XMEMPOOL_SEGMENT. A null attribute
  // also ends up here.
  for (char** e = environ; e && *e; ++e)
    if (std::strncmp(*e, prefix.c_str(), prefix.size()) == 0) return 2051;
  return 2049;
}
