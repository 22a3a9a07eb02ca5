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
int16_t LB_FILE_OPEN_CHECK_ABEND(const char* name, int16_t length, int16_t* file, int16_t access = 0,
                                 int16_t exclusion = 0, int16_t nowait = 0, int16_t sync_or_receive_depth = 0,
                                 int16_t options = 0);
int16_t LB_FILE_OPEN_CHECK_STOP(const char* name, int16_t length, int16_t* file, int16_t access = 0,
                                int16_t exclusion = 0, int16_t nowait = 0, int16_t sync_or_receive_depth = 0,
                                int16_t options = 0);
int16_t LB_FILE_OPEN_HOMETERM(int16_t* file);
// One item of FILE_GETINFOLIST_ / FILE_GETINFOLISTBYNAME_; their error.
int16_t LB_FILE_GETINFOLIST_ITEM(int16_t file, int16_t item, void* result, int16_t max,
                                 int16_t* result_len = nullptr);
int16_t LB_FILE_GETINFOLISTBYNAME_ITEM(const char* name, int16_t name_len, int16_t item, void* result, int16_t max,
                                       int16_t* result_len = nullptr);
// READX (and, with a wait flag, AWAITIOX on the file). Mode 0: -1 read, 0 end
// of file; mode 1: 0 read, 1 or 11 returned; any other error of modes 0 and
// 1 is logged ("UNABLE TO READ") and abends. Other modes: 0.
int16_t LB_READFILE(int16_t mode, const int16_t* wait, int16_t file, char* buffer, int16_t count,
                    int16_t* count_read = nullptr);
// KEYPOSITIONX with the key and length word given; without a key, the start
// of the key range. Its condition code.
int16_t LB_KEYPOSITIONX(int16_t file, const char* key = nullptr, int16_t specifier = 0,
                        const int16_t* length_word = nullptr, int16_t mode = 0);

// Names: the 12-word internal form and text.
int16_t LB_FNAMECOLLAPSEX(const uint8_t* internal24, char* text);
int16_t LB_FNAMEEXPANDX(const char* text, uint8_t* internal24, const uint8_t* defaults = nullptr);
void LB_PNAMETOLOCAL(char* name6);
void LB_PNAMETOREMOTE(char* name6, const char* system8);

int16_t LB_GET_STARTUP_MSG(char* buffer, int16_t max, int16_t* length = nullptr);
int16_t LB_GET_PARAM_MSG(char* buffer, int16_t max, int16_t* length = nullptr);
// The buffer holds a logical name (*length long); on return the ASSIGN's file
// name and its length. -1, or 0 when there is no such ASSIGN.
int16_t LB_GET_ASSIGN(char* buffer, int16_t buffer_len, int16_t* length);

// -1 when a process (or pair) of that name runs; attributes 32 (state) and 31
// (wait state) of its primary, and whether it has a backup, where asked.
int16_t LB_PROCESS_EXISTS(const char* name, int16_t name_len, int16_t* attr32 = nullptr, int16_t* attr31 = nullptr,
                          int16_t* has_backup = nullptr);
// The name of the calling procedure (levels further up), blank-padded to 31;
// blank when it cannot be told.
void LB_PROC_NAME(char* text31, int16_t levels = 0);
// Sends this process's identity through a server class to itself. There is
// no server-class facility here: the failure is logged and its error (14)
// returned.
int16_t LB_TEST_PS_MYSELF(const char* pathmon, int16_t pathmon_len, const char* server_class, int16_t class_len);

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
