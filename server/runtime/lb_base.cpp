// What every routine of the base library shares: the mark of an omitted
// optional parameter, the fatal-rule hook and the running task's number.
#include "runtime/lb_base.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

int32_t TDS_CURRENT_TASK_NO = 0;

namespace {

void default_fatal(const char* text) {
  // Plain write(2): the process may be short of memory.
  const char* t = text ? text : "";
  (void)!::write(2, t, std::strlen(t));
  (void)!::write(2, "\n", 1);
}

LB_FATAL_HOOK g_hook = default_fatal;

}  // namespace

void LB_FATAL_RULE(const char* text) {
  LB_FATAL_HOOK h = g_hook;
  h(text);
  std::abort();
}

LB_FATAL_HOOK LB_SET_FATAL_HOOK(LB_FATAL_HOOK hook) {
  LB_FATAL_HOOK old = g_hook;
  g_hook = hook ? hook : default_fatal;
  return old;
}
