// Process identity, standard opens, startup texts, timers that wait for a
// timer block, backup CPU lists.
#pragma once

#include <cstdint>

int16_t LB_MYCPU();
int16_t LB_MYPIN();
int32_t LB_MYNODENUMBER();
int16_t LB_MYPNAME(char* buffer, int16_t max, int16_t* length);
// -1 with the name (at most 6 characters, blank-padded) for a named process.
int16_t LB_NAMED_PROCESS(char* name6 = nullptr);
// The program file's last part, blank-padded to 8.
void LB_PROGRAM_NAME(char* name8);

int16_t LB_FILE_OPEN(const char* name, int16_t length, int16_t* file, int16_t access = 0, int16_t exclusion = 0,
                     int16_t nowait = 0, int16_t sync_or_receive_depth = 0, int16_t options = 0);
int16_t LB_FILE_OPEN_ABEND(const char* name, int16_t length, int16_t* file, int16_t access = 0,
                           int16_t exclusion = 0, int16_t nowait = 0, int16_t sync_or_receive_depth = 0,
                           int16_t options = 0);
int16_t LB_FILE_OPEN_STOP(const char* name, int16_t length, int16_t* file, int16_t access = 0,
                          int16_t exclusion = 0, int16_t nowait = 0, int16_t sync_or_receive_depth = 0,
                          int16_t options = 0);
int16_t LB_FILE_OPEN_CHECK(const char* name, int16_t length, int16_t* file, int16_t access = 0,
                           int16_t exclusion = 0, int16_t nowait = 0, int16_t sync_or_receive_depth = 0,
                           int16_t options = 0);
int16_t LB_FILE_OPEN_HOMETERM(int16_t* file);

int16_t LB_GET_STARTUP_MSG(char* buffer, int16_t max, int16_t* length = nullptr);
int16_t LB_GET_PARAM_MSG(char* buffer, int16_t max, int16_t* length = nullptr);

// SIGNALTIMEOUT that waits a second and tries again while no timer block is
// free. 0 (and the tag), or 1 for a bad value.
int16_t LB_SIGNALTIMEOUT(int32_t timeout_cs, int16_t param1 = -1, intptr_t param2 = -1, int16_t* tag = nullptr);

// The same with SIGNALPROCESSTIMEOUT: the time-out counts this process's own
// CPU time.
int16_t LB_SIGNALPROCESSTIMEOUT(int32_t timeout_cs, int16_t param1 = -1, intptr_t param2 = -1,
                                int32_t* tag = nullptr);

// -1 when the text starts with a CPU number 0..15 that went into the first
// free (-1) slot of the 16-entry list.
int16_t LB_BACKUPCPU(int16_t* cpus16, const char* text);
