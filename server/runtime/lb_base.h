// What every routine of the base library shares: the mark of an omitted
// optional parameter, the fatal-rule hook and the running task's number.
#pragma once

#include <cstdint>

// An optional int16 parameter that was not given (its default applies).
constexpr int16_t LB_OMIT = INT16_MIN;

// A broken internal rule ends the process: the rule's text goes to the home
// terminal and the process abends. The event log replaces the hook when it
// starts, so that the text also becomes an event.
using LB_FATAL_HOOK = void (*)(const char* text);
[[noreturn]] void LB_FATAL_RULE(const char* text);
// Installs a hook (nullptr restores the default); returns the previous one.
// Should the hook return, the process abends all the same.
LB_FATAL_HOOK LB_SET_FATAL_HOOK(LB_FATAL_HOOK hook);

// The number of the task that runs now (0 until the task runtime sets it).
// The runtime's dispatcher sets it at every switch.
extern int32_t TDS_CURRENT_TASK_NO;
