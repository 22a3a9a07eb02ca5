// Events: EMS event buffers and the node's event log.
//
// An event buffer is a token buffer (spi/spi.h) whose header carries the
// event number. The collector $0 adds its own tokens to every event it is
// given (the generation time, the event number and the reporting process,
// taken from the writing process itself) and appends the event as one line
// to the node's event log <node>/ems/collector.log:
//   <local date and time with microseconds> <owner>.<subsystem>.<version> event <n> <tokens...> buffer <hex>
// each token as <owner>.<subsystem>:<type>/<number>=<value> (type in hex,
// number signed decimal); a text value in double quotes with '"', '\' and
// every byte outside 32..126 written as \xNN, an integer value in decimal,
// anything else in hex. The last word is the whole event buffer in hex, as
// the distributor gives it back. Lines are written whole with one append, so
// processes logging at once never mix their lines, and no token text can
// hold a line end or pass for the last word.
#pragma once

#include <cstdint>
#include <string>

#include "platform/spi/spi.h"

// The tokens the collector adds to every event (an event that already
// carries one of them is refused: they are the collector's to set).
constexpr uint32_t EMS_TKN_GENTIME = 0x1708FDFD;       // int64 GMT Julian timestamp of the logging (-515)
constexpr uint32_t EMS_TKN_EVENT_NUMBER = 0x0B02FDFF;  // int16 event number (-513)
constexpr uint32_t EMS_TKN_REPORTER = 0x19FFFE02;      // the reporting process's descriptor (-510)
// Tokens of an event that its writer sets.
constexpr uint32_t EMS_TKN_EMPHASIS = 0x0A02FDF6;      // boolean int16, -1 emphasised (-522)
constexpr uint32_t EMS_TKN_ACTION_NEEDED = 0x0A020066; // boolean int16 under the EMS SSID (102)
constexpr uint32_t EMS_TKN_ACTION_ID = 0x02020065;     // int16 action id (101)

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

// The event buffer of a log line (its last word); false for a line that
// has none or whose buffer is not a valid event.
bool EMS_LOG_LINE_EVENT(const std::string& line, std::string& event);

// EMSTEXT: the event's text as a line of words:
//   <YYYY-MM-DD> <HH:MM:SS> <reporter> <owner>.<number>.<version> <event number> <texts...>
// date and time the generation time in local civil time; the reporter
// "\NODE.$NAME", or "\NODE.$:cpu:pin:seq" for an unnamed process; the
// version a letter and two digits ("G06") when its high byte is a letter,
// else a number; the event number six digits; then every text token of the
// event (type 0x01xx), blank-separated, as it stands. The text is laid out in
// lines of line_length characters (lines at most: a line ends at a blank
// where it can, every line but the last is blank-padded): line_length 2000
// and lines 1 give one line. control (9 int16): word 0 the text length, word
// 1 the characters left out (the text did not fit), word 2 the lines used.
// Returns 0, or an SPI error for a buffer that is not an event.
int16_t EMSTEXT(const char* event, int32_t event_length, char* text, int16_t line_length, int16_t lines,
                int16_t* control);

// Following a log: the events of a log file from its start, and a wait for
// more. The file may not exist yet.
struct EMS_LOG_READER {
  std::string path;
  int fd = -1;
  int notify = -1;
  int64_t offset = 0;
  std::string partial;
};
// 0, or a file-system error for a path whose folder cannot be watched.
int16_t EMS_READER_OPEN(EMS_LOG_READER& r, const std::string& path);
void EMS_READER_CLOSE(EMS_LOG_READER& r);
// Back to the log's first event.
void EMS_READER_REWIND(EMS_LOG_READER& r);
// The next whole line's event (lines without one are passed over); false
// when no whole line is there now.
bool EMS_READER_NEXT(EMS_LOG_READER& r, std::string& event);
// Waits until the log may have grown, at most timeout_ms (node clock);
// false when the time ran out.
bool EMS_READER_WAIT(EMS_LOG_READER& r, int32_t timeout_ms);

// Consumers of the node's events: one claim per live distributor, made by
// the process that owns it and held for as long as it keeps it (a claim of
// a process that has ended counts no more). EMS_CONSUMER_CLAIM refuses a
// claim when the owner already holds per_owner or the owners with the same
// group prefix hold total: 0 claimed (*claim set), 1 the owner's limit, 2
// the group's limit, or a file-system error.
int16_t EMS_CONSUMER_CLAIM(const std::string& group, const std::string& owner, int32_t per_owner, int32_t total,
                           int* claim);
void EMS_CONSUMER_RELEASE(int* claim);
// The live claims of a group (of an owner in it, when given).
int32_t EMS_CONSUMER_COUNT(const std::string& group, const std::string& owner = "");
