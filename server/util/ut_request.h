// Request limits, the continuation index of the reply header, the write
// statistics, the release id, the client-buffer check and the Measure
// error mapping.
#pragma once
#include <cstdint>

// -1 at the 502nd call after UT_IO_INIT (the counter starts again from 0).
void UT_IO_INIT(int32_t* counter);
int16_t UT_IO_LIMIT(int32_t* counter);

// Header offsets (200-byte request header): byte 37 the first-response
// flag; 65 'I' when an index is present; 66..70 the index; 65..106 black_box.
constexpr int UT_HDR_FIRST_RESPONSE = 37;
constexpr int UT_HDR_BLACK_BOX = 65;
constexpr int UT_HDR_BLACK_BOX_LENGTH = 42;

int16_t UT_CONTEXT_INIT_INDEX(char* header, int16_t& first_flag, int16_t& index);
int16_t UT_CONTEXT_INIT_INDEX2(const char* header, int16_t& first_flag, int16_t& index);
void UT_CONTEXT_INIT_INDEX_SET(char* header, int16_t index);
void UT_CONTEXT_INIT_INDEX_CLEAR(char* header);

// Bytes written to clients per one-second window. The _AT form takes the
// clock time (µs); the plain form reads the monotonic clock.
void UT_GSTATS_ADD_WRITE_BYTES(int64_t count);
void UT_GSTATS_ADD_WRITE_BYTES_AT(int64_t count, int64_t now);
int64_t UT_GSTATS_WRITE_BYTES_SEC();
void UT_GSTATS_RESET();

// The release id of the node ("G06.24": 'G', 6, 24). -1 read, 0 not (the
// outputs unchanged). The _TEXT form reads a given first line.
int16_t UT_GET_VERSION_RLSEID(char* letter, int16_t* major, int16_t* minor);
int16_t UT_GET_VERSION_RLSEID_TEXT(const char* line, int16_t length, char* letter, int16_t* major, int16_t* minor);

// The "debug1" flag of the configuration; when set, a zero byte in a client
// buffer is reported as an event. Never ends the process.
void UT_DEBUG1_SET(bool on);
void UT_DEBUG_BUFFER_CHECK(const void* buffer, uint16_t count);

// 0 for Measure errors 0 and -1; else -1 with the error-reply code and detail.
int16_t UT_ERROR_MEAS_RECORD(int16_t measure_error, int16_t* code_and_detail);
