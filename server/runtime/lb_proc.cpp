// Process, file and environment routines.
#include "runtime/lb_proc.h"

#include <cctype>
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/base/errors.h"
#include "platform/io/fileio.h"
#include "platform/node/node.h"
#include "platform/proc/proc.h"
#include "runtime/lb_logmsg.h"

int16_t LB_MYCPU() {
  int16_t h[10], cpu = 0;
  PROCESSHANDLE_GETMINE_(h);
  PROCESSHANDLE_DECOMPOSE_(h, &cpu);
  return cpu;
}

int16_t LB_MYPIN() {
  int16_t h[10];
  int32_t pin = 0;
  PROCESSHANDLE_GETMINE_(h);
  PROCESSHANDLE_DECOMPOSE_(h, nullptr, &pin);
  return static_cast<int16_t>(pin);
}

int32_t LB_MYNODENUMBER() { return NODE_CURRENT().node_number; }

int16_t LB_MYPNAME(char* buffer, int16_t max, int16_t* length) {
  char d[64];
  int16_t dl = 0;
  if (PROCESS_GETINFO_(nullptr, d, sizeof(d), &dl) != 0) return 0;
  if (dl > max) return 0;
  std::memcpy(buffer, d, static_cast<size_t>(dl));
  if (length != nullptr) *length = dl;
  return -1;
}

int16_t LB_NAMED_PROCESS(char* name6) {
  char d[64];
  int16_t dl = 0;
  if (PROCESS_GETINFO_(nullptr, d, sizeof(d), &dl) != 0) return 0;
  std::string s(d, static_cast<size_t>(dl));
  size_t dot = s.find('.');
  std::string p = dot != std::string::npos && s[0] == '\\' ? s.substr(dot + 1) : s;
  if (p.empty() || p[0] != '$') return 0;
  size_t end = p.find_first_of(":.");
  if (end != std::string::npos) p = p.substr(0, end);
  if (p.size() < 2) return 0;  // "$:cpu:pin" is an unnamed process
  if (name6 != nullptr) {
    std::memset(name6, ' ', 6);
    std::memcpy(name6, p.data(), std::min<size_t>(6, p.size()));
  }
  return -1;
}

void LB_PROGRAM_NAME(char* name8) {
  std::memset(name8, ' ', 8);
  char prog[64];
  int16_t pl = 0;
  if (PROCESS_GETINFO_(nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr,
                       nullptr, nullptr, nullptr, prog, sizeof(prog), &pl) != 0)
    return;
  std::string s(prog, static_cast<size_t>(pl));
  size_t dot = s.rfind('.');
  if (dot != std::string::npos) s = s.substr(dot + 1);
  size_t slash = s.rfind('/');
  if (slash != std::string::npos) s = s.substr(slash + 1);
  std::memcpy(name8, s.data(), std::min<size_t>(8, s.size()));
}

namespace {

int16_t open_with(int16_t action, bool check, const char* name, int16_t length, int16_t* file, int16_t access,
                  int16_t exclusion, int16_t nowait, int16_t depth, int16_t options) {
  if (check && file != nullptr && *file >= 0) return 0;
  int16_t err = FEMISSPARM;
  if (name == nullptr || file == nullptr) {
    if (file != nullptr) *file = -1;
  } else {
    err = FILE_OPEN_(name, length, file, access, exclusion, nowait, depth, options);
  }
  if ((file == nullptr || *file == -1) && action != 0)
    LB_LOGMSG(3, "UNABLE TO OPEN FILE", -1, name, name != nullptr ? length : 0, err, action);
  return err;
}

}  // namespace

int16_t LB_FILE_OPEN(const char* n, int16_t l, int16_t* f, int16_t a, int16_t e, int16_t w, int16_t d, int16_t o) {
  return open_with(0, false, n, l, f, a, e, w, d, o);
}
int16_t LB_FILE_OPEN_ABEND(const char* n, int16_t l, int16_t* f, int16_t a, int16_t e, int16_t w, int16_t d,
                           int16_t o) {
  return open_with(1, false, n, l, f, a, e, w, d, o);
}
int16_t LB_FILE_OPEN_STOP(const char* n, int16_t l, int16_t* f, int16_t a, int16_t e, int16_t w, int16_t d,
                          int16_t o) {
  return open_with(2, false, n, l, f, a, e, w, d, o);
}
int16_t LB_FILE_OPEN_CHECK(const char* n, int16_t l, int16_t* f, int16_t a, int16_t e, int16_t w, int16_t d,
                           int16_t o) {
  return open_with(0, true, n, l, f, a, e, w, d, o);
}

int16_t LB_FILE_OPEN_HOMETERM(int16_t* file) {
  const char* n = PLAT_HOMETERM_NAME();
  return FILE_OPEN_(n, static_cast<int16_t>(std::strlen(n)), file);
}

int16_t LB_GET_STARTUP_MSG(char* buffer, int16_t max, int16_t* length) {
  int16_t n = SMU_STARTUP_GETTEXT_("*ALL*", 5, buffer, max);
  if (n <= 0) return 0;
  if (length != nullptr) *length = n;
  return -1;
}

int16_t LB_GET_PARAM_MSG(char* buffer, int16_t max, int16_t* length) {
  int16_t n = SMU_PARAM_GETTEXT_("*ALL*", 5, buffer, max);
  if (n <= 0) {
    if (max >= 4) buffer[2] = buffer[3] = 0;
    return 0;
  }
  if (length != nullptr) *length = n;
  return -1;
}

int16_t LB_SIGNALTIMEOUT(int32_t timeout_cs, int16_t param1, intptr_t param2, int16_t* tag) {
  for (;;) {
    int16_t cc = SIGNALTIMEOUT(timeout_cs, param1, param2, tag);
    if (cc == PLAT_CCE) return 0;
    if (cc == PLAT_CCG) return 1;
    DELAY(100);
  }
}

int16_t LB_SIGNALPROCESSTIMEOUT(int32_t timeout_cs, int16_t param1, intptr_t param2, int32_t* tag) {
  for (;;) {
    int16_t cc = SIGNALPROCESSTIMEOUT(timeout_cs, param1, param2, tag);
    if (cc == PLAT_CCE) return 0;
    if (cc == PLAT_CCG) return 1;
    DELAY(100);
  }
}

int16_t LB_BACKUPCPU(int16_t* cpus16, const char* text) {
  if (text == nullptr || !std::isdigit(static_cast<unsigned char>(text[0]))) return 0;
  int slot = -1;
  for (int i = 0; i < 16; ++i)
    if (cpus16[i] == -1) {
      slot = i;
      break;
    }
  if (slot < 0) return 0;
  int v = 0, n = 0;
  while (std::isdigit(static_cast<unsigned char>(text[n])) && n < 6) v = v * 10 + (text[n++] - '0');
  if (v > 15) return 0;
  cpus16[slot] = static_cast<int16_t>(v);
  return -1;
}
