// Events: EMS event buffers and the node's event log.
//
// An event buffer is a token buffer (spi/spi.h) whose header carries the
// event number. The collector $0 appends every event it is given, decoded,
// as one line to the node's event log <node>/ems/collector.log:
//   <local date and time with microseconds> <owner>.<subsystem>.<version> event <n> <tokens...>
// each token as <owner>.<subsystem>:<type>/<number>=<value> (type in hex,
// number signed decimal); a text value in double quotes with '"', '\' and
// every byte outside 32..126 written as \xNN, an integer value in decimal,
// anything else in hex. Lines are written whole with one append, so
// processes logging at once never mix their lines.
#pragma once

#include <cstdint>
#include <string>

#include "platform/spi/spi.h"

// EMSINIT: formats the buffer for an event of the subsystem, with the
// subject token (its value of subject_length bytes) when subject_token is
// not 0. Returns an SPI error.
int16_t EMSINIT(char* buffer, int32_t buffer_length, const SSID& ssid, int16_t event_number,
                uint32_t subject_token, const void* subject_value, int16_t subject_length);
// EMSADDTOKENS: adds a token under the given SSID.
int16_t EMSADDTOKENS(char* buffer, const SSID& ssid, uint32_t token_code, const void* value, int16_t count);
// EMSGETTKN: as SSGETTKN.
int16_t EMSGETTKN(char* buffer, uint32_t token_code, void* value, int16_t max_length, int16_t index = 1,
                  int16_t* count = nullptr);

// The decoded form of an event (the log line without its time). false for
// a buffer that is not a valid event buffer.
bool EMS_DECODE(const char* buffer, int32_t length, std::string& text);

// Gives an event to the collector $0 of this node (writes and write-reads on
// a FILE_OPEN_ of "$0" come here too): checks the buffer and
// appends its decoded line to the event log. Returns 0, 590 for a buffer
// that is not a valid event buffer (nothing is logged), or the error of the
// append.
int16_t EMS_COLLECTOR_SEND(const char* buffer, int32_t length);

// The path of the node's event log.
std::string EMS_LOG_PATH();
