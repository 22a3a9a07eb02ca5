// Error replies and their texts: the catalogue of 72 error codes, the
// formatters that turn another subsystem's error number into text, and the
// entry points that put an error into a reply, build a whole 200-byte error
// reply from a request, or build the bare error header.
//
// error_indicator is byte 44 of a reply, error_text the 80 characters at 113.
// A text is written from 113 and not padded: the rest of the 80 characters
// keeps what it held (blanks after INIT_HEADER_RESPONSE_STD). Texts longer
// than 80 are cut.
#pragma once

#include <cstdint>

#include "util/ut_errinfo.h"

// An omitted number (num1, num2). Numbers are 16-bit values.
constexpr int32_t ERRMSG_NONE = INT32_MIN;

constexpr int16_t ERRMSG_CODE_MAX = 72;

// Codes the server core uses by name.
constexpr int16_t ERRMSG_UNEXPECTED = 0;            // "Internal error - Unexpected otherwise"
constexpr int16_t ERRMSG_FS = 2;
constexpr int16_t ERRMSG_BAD_HEADER_LENGTH = 11;
constexpr int16_t ERRMSG_INVALID_LENGTH = 12;
constexpr int16_t ERRMSG_BAD_MSGNBR = 13;
constexpr int16_t ERRMSG_BAD_SUBMSGNBR = 14;
constexpr int16_t ERRMSG_GS_START_FAILED = 16;
constexpr int16_t ERRMSG_GS_OPEN_FAILED = 17;
constexpr int16_t ERRMSG_NOT_LOGGED_ON = 30;
constexpr int16_t ERRMSG_RELEASED = 32;
constexpr int16_t ERRMSG_MAX_ENTITIES = 46;
constexpr int16_t ERRMSG_FEATURE_DISABLED = 70;
constexpr int16_t ERRMSG_TEST_FATAL = 72;

// Fills an ERRMSG_INFO (util/ut_errinfo.h), an error saved for later and
// turned into text by ERRMSG_LOAD_INFO; the detail is cut to its room.
void ERRMSG_INFO_SET(ERRMSG_INFO* info, int16_t code, int16_t num1 = 0, int16_t num2 = 0,
                     const char* detail = nullptr, int16_t detail_length = 0);

// The work of the entry points: byte 44 := error_class, the code's text at
// 113, then num1 into the first '#' run left in the text (leading blanks)
// and num2 into the next (leading zeros). A '-' just before a run is its
// sign position. The other header bytes are not touched.
void ERRMSG_UT_TEXT_FORMAT(char* reply, char error_class, int16_t code, int32_t num1 = ERRMSG_NONE,
                           int32_t num2 = ERRMSG_NONE, const char* detail = nullptr, int16_t detail_length = 0);

// Class and text into a reply the handler is building.
void ERRMSG_CREATE(char* reply, char error_class, int16_t code, int32_t num1 = ERRMSG_NONE,
                   int32_t num2 = ERRMSG_NONE);

// The full error reply (200 bytes): the request's first 200 bytes (blanks
// where the request is shorter), msg_length, header_length and
// resend_length "000200", flags '0' '2' 'T' 'F', repetition_length blank,
// '<' at 199, then class and text. *reply_length := 200.
void ERRMSG_CREATE_FIXED(char* reply, int16_t* reply_length, const char* request, int32_t request_length,
                         char error_class, int16_t code, int32_t num1 = ERRMSG_NONE, int32_t num2 = ERRMSG_NONE);

// The bare error header (200 bytes): blanks, msg_length "000200", msg_nbr
// "000044", sub_msg_nbr "000200", header_length "000200", class and text.
void ERRMSG_BARE_HEADER(char* reply, char error_class, int16_t code, int32_t num1 = ERRMSG_NONE,
                        int32_t num2 = ERRMSG_NONE);

// Class '2' and the saved code's text with its numbers and detail.
void ERRMSG_LOAD_INFO(const ERRMSG_INFO& info, char* reply);

// The catalogue's own text of a code (with its '#' runs and placeholders),
// nullptr for the codes whose text a formatter makes and for codes outside
// 1 to 72.
const char* ERRMSG_CATALOGUE_TEXT(int16_t code);

// Formatters: each writes at most `room` characters at text and answers the
// length written in *length.
void ERRMSG_UT_TEXT_FORMAT_FS(char* text, int16_t room, int16_t* length, int16_t with_prefix, int16_t error);
void ERRMSG_UT_TEXT_FORMAT_EMSDIST(char* text, int16_t room, int16_t* length, int16_t error);
void ERRMSG_UT_TEXT_FORMAT_MEAS(char* text, int16_t room, int16_t* length, int16_t error);
void ERRMSG_UT_TEXT_FORMAT_SPI(char* text, int16_t room, int16_t* length, int16_t error);
void ERRMSG_UT_TEXT_FORMAT_SPOOLER(char* text, int16_t room, int16_t* length, int16_t error);
void ERRMSG_UT_TEXT_FORMAT_USERAUTH(char* text, int16_t room, int16_t* length, int16_t error, int16_t status);
void ERRMSG_UT_TEXT_FORMAT_PI(char* text, int16_t room, int16_t* length, int16_t error, int16_t detail);
void ERRMSG_UT_TEXT_FORMAT_OPENEDIT(char* text, int16_t room, int16_t* length, int16_t error);
void ERRMSG_UT_TEXT_FORMAT_PCREATE(char* text, int16_t room, int16_t* length, const char* program,
                                   int16_t program_length, int16_t error, int16_t detail);
void ERRMSG_UT_TEXT_FORMAT_SQLMP(char* text, int16_t room, int16_t* length, int16_t error);
// The SPI error record: the 12-byte subsystem id, then the int16 error
// (big-endian). Error 2 takes the file-system error of the SPI buffer.
void ERRMSG_UT_TEXT_FORMAT_SPI_ELIST(char* text, int16_t room, int16_t* length, int16_t with_prefix,
                                     const char* error_record, char* spi_buffer);
// Class; a file-system error other than 0 its text with prefix, else the
// text of the SPI error record with prefix.
void ERRMSG_CREATE_FS_ERRLIST(char* reply, char error_class, int16_t fs_error, const char* error_record,
                              char* spi_buffer);

// The file-system error numbers that have a text (for tests and pages).
int16_t ERRMSG_FS_TEXT_COUNT();
const char* ERRMSG_FS_TEXT(int16_t error);  // nullptr when the number has none
