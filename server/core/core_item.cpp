// The item lists of the main process as a child process reads them.
#include "core/core_item.h"

#include <cstring>
#include <map>
#include <string>
#include <utility>

#include "core/core.h"
#include "core/core_config.h"
#include "platform/base/clock.h"
#include "platform/names/names.h"
#include "util/ut_item.h"

namespace {
// A pattern of a process name without its "$" ("*") is the pattern of
// every process name.
bool matches(const char* name, int16_t length, const char* pattern, int16_t pattern_length) {
  std::string p(pattern, static_cast<size_t>(pattern_length > 0 ? pattern_length : 0));
  if (p.empty()) return false;
  if (p[0] != '$' && p[0] != '\\' && name[0] == '$') p = "$" + p;
  return FILENAME_MATCH_(name, length, p.data(), static_cast<int16_t>(p.size())) == 2;
}

struct CACHED {
  int64_t at = 0;
  uint8_t msg[UT_ITEM_MSG_1003_LENGTH];
};
std::map<std::pair<int16_t, int32_t>, CACHED> g_cache;
constexpr int64_t kCacheUs = 2 * 1000000;
}  // namespace

int16_t SERVER_REQUEST_ITEM_NAME(int16_t kind, const char* pattern, int16_t pattern_length, int32_t* position,
                                 char* name, int16_t name_max, int16_t* name_length, int16_t* subtype,
                                 int16_t* end_flag) {
  static int16_t file = -1;
  *end_flag = -1;
  *name_length = 0;
  for (;;) {
    char item[48];
    int16_t n = 0, st = 0;
    int32_t pos = *position;
    if (SETTINGS.run_mode == RUN_KAVO) {
      int16_t end = -1;
      UT_ITEM_GET_NEXT(kind, pos, item, 47, n, st, end);
      if (end != 0) return 0;
    } else {
      // The main process's answers are kept a while per kind and position:
      // a walk asks the same position again for every block.
      CACHED& c = g_cache[{kind, pos}];
      int64_t now = PLAT_MONO_US();
      if (c.at == 0 || now - c.at > kCacheUs) {
        UT_ITEM_MSG_1003_REQUEST(c.msg, kind, pos);
        MAIN_KAVO_WRITEREAD(&file, reinterpret_cast<char*>(c.msg), UT_ITEM_MSG_1003_LENGTH, UT_ITEM_MSG_1003_LENGTH);
        c.at = now;
      }
      if (!UT_ITEM_MSG_1003_DECODE(c.msg, UT_ITEM_MSG_1003_LENGTH, pos, item, 47, n, st)) return 0;
    }
    if (pos == *position) return 0;  // no progress: the list ended
    *position = pos;
    if (!matches(item, n, pattern, pattern_length)) continue;
    int16_t cut = n > name_max ? name_max : n;
    std::memcpy(name, item, static_cast<size_t>(cut));
    *name_length = cut;
    *subtype = st;
    *end_flag = 0;
    return -1;
  }
}
