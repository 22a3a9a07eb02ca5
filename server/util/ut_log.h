// The utilities' event line: refused input and damaged data are reported
// here. Until the event log exists the default hook writes a time-stamped
// line to the home terminal (stderr); the event log installs its own hook.
#pragma once

using UT_LOG_HOOK = void (*)(const char* text);

void UT_LOG_EVENT(const char* text);
// Installs a hook (nullptr restores the default); returns the previous one.
UT_LOG_HOOK UT_SET_LOG_HOOK(UT_LOG_HOOK hook);
