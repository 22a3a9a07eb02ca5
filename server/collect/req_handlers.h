// The entity request handlers of the main process and the general servers.
//
// Direct handlers (run in the connection task of the main process) have the
// dispatcher's form: (start/stop block, request, request length, reply,
// reply length); each writes one complete reply block or error reply. They
// read the records named by REQ_SET_SOURCES (req_sources.h) and change
// nothing there.
//
// Queued handlers (240, 265, 242: run in a general server) have the same
// reply-writing form with the connection's logon block; they answer the
// general server's block code (1 no block could be set up, 3 one final
// block written).
#pragma once

#include <cstdint>

struct LOGON_BLOCK;

// System information (201, 207), the old header (1, 2, 9), probes (215, 17).
void KAVO_SYSTEM_INFO_CMD(void* startstop, const char* request, int32_t request_length, char* reply,
                          int16_t* reply_length);
void KAVO_SYSTEM_INFO_DYN_CMD(void* startstop, const char* request, int32_t request_length, char* reply,
                              int16_t* reply_length);
void KAVO_SYSTEM_INFO_V16_CMD(void* startstop, const char* request, int32_t request_length, char* reply,
                              int16_t* reply_length);
void KAVO_PROBE_CMD(void* startstop, const char* request, int32_t request_length, char* reply,
                    int16_t* reply_length);
void KAVO_PROBE_V16_CMD(void* startstop, const char* request, int32_t request_length, char* reply,
                        int16_t* reply_length);

// CPU figures (202, 213).
void KAVO_CPU_ENTITY_CMD(void* startstop, const char* request, int32_t request_length, char* reply,
                         int16_t* reply_length);
void KAVO_CPU_RELATIVE_1_CMD(void* startstop, const char* request, int32_t request_length, char* reply,
                             int16_t* reply_length);

// Busiest processes (204, 381) and the start/stop list (205). The start/stop
// block of 205 is the main process's HISTORY_STARTSTOP (nullptr: the one of
// the sources).
void KAVO_TOP_PROCESS_INFO_CMD(void* startstop, const char* request, int32_t request_length, char* reply,
                               int16_t* reply_length);
void KAVO_TOP_PROCESS_INFO2_CMD(void* startstop, const char* request, int32_t request_length, char* reply,
                                int16_t* reply_length);
void KAVO_PROCESS_STARTSTOP_CMD(void* startstop, const char* request, int32_t request_length, char* reply,
                                int16_t* reply_length);

// TMF figures (208, 209).
void KAVO_TMF_SYSTEM_CMD(void* startstop, const char* request, int32_t request_length, char* reply,
                         int16_t* reply_length);
void KAVO_TMF_CPU_CMD(void* startstop, const char* request, int32_t request_length, char* reply,
                      int16_t* reply_length);

// OSS figures (330, 328).
void KAVO_OSSCPU_CMD(void* startstop, const char* request, int32_t request_length, char* reply,
                     int16_t* reply_length);
void KAVO_OSSNS_CMD(void* startstop, const char* request, int32_t request_length, char* reply,
                    int16_t* reply_length);
// The formatters (shared with the history requests 329 and 327).
void KAVO_OSSCPU_LOAD(const uint8_t* summary, char* reply);
void KAVO_OSSNS_LOAD(const uint8_t* record, char* reply);

// 241 is the history store's (history/req/hs_req.h). 326: the names of an
// item list of the main process (req_list_names.cpp).
void KAVO_LIST_NAMES_CMD(void* startstop, const char* request, int32_t request_length, char* reply,
                         int16_t* reply_length);

// --- Queued handlers ------------------------------------------------------
using COLLECT_QUEUED_HANDLER = int16_t (*)(const LOGON_BLOCK* logon, const char* request, int32_t request_length,
                                           char* reply, int16_t* reply_length);
int16_t KAVO_LOGON_CMD(const LOGON_BLOCK* logon, const char* request, int32_t request_length, char* reply,
                       int16_t* reply_length);
int16_t KAVO_PROCESS_ALTER_CMD(const LOGON_BLOCK* logon, const char* request, int32_t request_length, char* reply,
                               int16_t* reply_length);
// 242 without a general server's request contexts: "Feature not available -
// history" when history is off, else the context error of the history
// store's handler (history/req/hs_req.h), which the general server runs.
int16_t KAVO_HIST_REQ_ENM_CMD(const LOGON_BLOCK* logon, const char* request, int32_t request_length, char* reply,
                              int16_t* reply_length);

// The error code of a history request when history is off ("Feature not
// available - history").
constexpr int16_t REQ_E_HISTORY_NOT_AVAILABLE = 37;
constexpr int16_t REQ_E_BAD_CPU = 26;
constexpr int16_t REQ_E_BAD_PRIORITY = 58;
