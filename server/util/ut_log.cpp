// The utilities' event line: refused input and damaged data are reported here.
#include "util/ut_log.h"

#include "platform/time/time.h"

#include <cstdio>

namespace {

void default_log(const char* text) {
  int16_t f[8];
  INTERPRETTIMESTAMP(CONVERTTIMESTAMP(JULIANTIMESTAMP(), CT_GMT_TO_LCT), f);
  std::fprintf(stderr, "%04d/%02d/%02d %02d:%02d:%02d %s\n", f[TF_YEAR], f[TF_MONTH], f[TF_DAY], f[TF_HOUR],
               f[TF_MINUTE], f[TF_SECOND], text ? text : "");
}

UT_LOG_HOOK g_hook = default_log;

}  // namespace

void UT_LOG_EVENT(const char* text) { g_hook(text); }

UT_LOG_HOOK UT_SET_LOG_HOOK(UT_LOG_HOOK hook) {
  UT_LOG_HOOK old = g_hook;
  g_hook = hook ? hook : default_log;
  return old;
}
