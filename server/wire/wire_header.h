// The client-server byte format: the frame, the 200-byte message header
// HEADER_STD, the numeric and text fields of the connection, the reply header
// that every handler starts its block with, and the old header of the early
// request codes.
//
// Everything on the connection is ASCII: numbers are zero-padded decimal
// digits in fixed-width fields, texts blank-padded, flags one character. The
// readers here never read past the length they are given.
#pragma once

#include <cstdint>

// --- Frame ---------------------------------------------------------------
constexpr int32_t WIRE_FRAME_LENGTH_WIDTH = 6;
constexpr int32_t WIRE_FRAME_MIN = 6;          // the 6 digits alone: no message
constexpr int32_t WIRE_FRAME_MAX = 30006;      // 6 digits and 30000 body bytes
constexpr int32_t WIRE_BODY_MAX = WIRE_FRAME_MAX - WIRE_FRAME_LENGTH_WIDTH;
constexpr int32_t WIRE_MESSAGE_MIN = 24;       // up to and with header_length

// --- HEADER_STD (200 bytes; offsets of the 200-byte form) -----------------
constexpr int32_t HEADER_STD_LENGTH = 200;
constexpr int32_t HS_MSG_LENGTH = 0;               // 6 digits
constexpr int32_t HS_MSG_NBR = 6;                  // 6 digits, always 44
constexpr int32_t HS_SUB_MSG_NBR = 12;             // 6 digits, the request code
constexpr int32_t HS_HEADER_LENGTH = 18;           // 6 digits, 200
constexpr int32_t HS_FILLER1 = 24;                 // 5 blanks
constexpr int32_t HS_FLAG_SINGLE_RESPONSE = 29;    // 'T' / 'F'
constexpr int32_t HS_MAXIMUM_NBR_RESPONSES = 30;   // 4 digits or blanks
constexpr int32_t HS_FLAG_AIO = 34;
constexpr int32_t HS_FLAG_STREAM = 35;
constexpr int32_t HS_DIRECTED_SERVER_INDICATOR = 36;
constexpr int32_t HS_FLAG_FIRST_RESPONSE = 37;
constexpr int32_t HS_FLAG_REPETITION_USED = 38;
constexpr int32_t HS_REPETITION_LENGTH = 39;       // 5 digits or blanks
constexpr int32_t HS_ERROR_INDICATOR = 44;
constexpr int32_t HS_REQUEST_CONTEXT = 45;         // 20 characters
constexpr int32_t HS_BLACK_BOX = 65;               // 42 bytes
constexpr int32_t HS_RESEND_LENGTH = 107;          // 6 digits
constexpr int32_t HS_ERROR_TEXT = 113;             // 80 characters
constexpr int32_t HS_FILLER2 = 193;                // 6 blanks
constexpr int32_t HS_LAST_BYTE = 199;

constexpr int32_t HS_REQUEST_CONTEXT_LENGTH = 20;
constexpr int32_t HS_BLACK_BOX_LENGTH = 42;
constexpr int32_t HS_ERROR_TEXT_LENGTH = 80;

constexpr int16_t WIRE_MSG_NBR = 44;
constexpr int16_t WIRE_CODE_UNKNOWN_REQUEST = 200;  // code of the bare error header
constexpr int16_t WIRE_CODE_COUNT = 384;            // codes 0 to 383 may be served

// Flag values.
constexpr char Const_kavo_aio_none = '0';
constexpr char Const_kavo_aio_continue = '1';
constexpr char Const_kavo_aio_request_again = '2';
constexpr char Const_kavo_aio_request_againf = '3';
constexpr char Const_kavo_stream_more = '0';
constexpr char Const_kavo_stream_eof_phase = '1';
constexpr char Const_kavo_stream_eof = '2';
constexpr char Const_kavo_dsi_none = ' ';
constexpr char Const_kavo_dsi_hst01db_writes = '1';
constexpr char Const_kavo_ei_none = '0';
constexpr char Const_kavo_ei_fatal = '1';
constexpr char Const_kavo_ei_nonfatal = '2';
constexpr char Const_kavo_ei_info = '3';

// The header as a record. Its fields are read and written through the
// accessors below; the record is only its bytes.
struct HEADER_STD {
  char bytes[HEADER_STD_LENGTH];
};

// --- Numeric fields ------------------------------------------------------
// -1 and the value when the width characters at text are all digits and the
// value is at most 65535; else 0 (value 0). Width 1 to 9.
int16_t WIRE_NUM_IN(const char* text, int32_t width, int32_t* value);
// The value as exactly width digits, zero-filled; a value that does not fit
// loses its high digits; a negative value is written as 0.
void WIRE_NUM_OUT(char* text, int32_t width, int64_t value);

// Named header readers: -1 numeric (value out), 0 not numeric.
int16_t HEADER_STD_MSG_LENGTH(const char* header, int32_t* value);
int16_t HEADER_STD_MSG_NBR(const char* header, int32_t* value);
int16_t HEADER_STD_SUB_MSG_NBR(const char* header, int32_t* value);
int16_t HEADER_STD_HEADER_LENGTH(const char* header, int32_t* value);
int16_t HEADER_STD_RESEND_LENGTH(const char* header, int32_t* value);
int16_t HEADER_STD_REPETITION_LENGTH(const char* header, int32_t* value);
int16_t HEADER_STD_MAXIMUM_NBR_RESPONSES(const char* header, int32_t* value);
// Named header writers (6 digits, 5 for repetition_length, 4 for
// maximum_nbr_responses).
void HEADER_STD_SET_MSG_LENGTH(char* header, int32_t value);
void HEADER_STD_SET_MSG_NBR(char* header, int32_t value);
void HEADER_STD_SET_SUB_MSG_NBR(char* header, int32_t value);
void HEADER_STD_SET_HEADER_LENGTH(char* header, int32_t value);
void HEADER_STD_SET_RESEND_LENGTH(char* header, int32_t value);
// Copies a text field of the header into out (no terminator); n bytes.
void HEADER_STD_GET_TEXT(const char* header, int32_t offset, int32_t n, char* out);

// Copies n bytes of a request into a reply, never past the request's end:
// bytes of the n that the request does not have are blanks.
void WIRE_COPY_REQUEST(char* reply, const char* request, int32_t request_length, int32_t n);

// --- Frame cutting ----------------------------------------------------------
// The next frame of a receive buffer holding `buffered` bytes from its start:
// 1 with *frame_length L when a whole frame is buffered (its body is the
// L - 6 bytes at offset 6); 0 when more bytes are needed (fewer than 7, or
// fewer than L); -1 when the length field is not numeric, below 6 or above
// 30006: the stream is broken and the connection ends.
int16_t TCPIP_FRAME_NEXT(const char* buffer, int32_t buffered, int32_t* frame_length);

// --- Reply headers ---------------------------------------------------------
// The request context part of INIT_HEADER_RESPONSE_STD belongs to the
// request contexts. It is reached through this hook: it finds or makes the
// context from the reply's black box (writing its reference there), sets the
// control's current context, applies maximum_nbr_responses, and returns -1
// (go on) or 0 (stop, the block is complete: an error was written or the
// response count reached 0).
struct CONTEXT_CONTROL;
using CONTEXT_CLEANUP_FN = void (*)(void* context_data);
using INIT_HEADER_CONTEXT_FN = int16_t (*)(CONTEXT_CONTROL* control, void** context_data, int16_t context_size,
                                           CONTEXT_CLEANUP_FN cleanup, int16_t* new_context, char* reply,
                                           const char* request, void* further);
void INIT_HEADER_SET_CONTEXT_HOOK(INIT_HEADER_CONTEXT_FN fn);

// The start of every reply block: the first N bytes of the request (blanks
// where the request is shorter), bytes N to block length - 1 blank,
// error_text blank, msg_length := block length, header_length 200,
// resend_length := N, error_indicator '0', flag_aio '0', flag_stream '2',
// flag_first_response 'T', flag_repetition_used 'F', repetition_length
// blank; *reply_length := block length; '<' at last_byte when given.
// The context part runs only when control, context_data, context_size (> 0)
// and new_context are all given. -1: fill the block; 0: the block is done.
// N is cut to the block length.
int16_t INIT_HEADER_RESPONSE_STD(CONTEXT_CONTROL* control, void** context_data, int16_t context_size,
                                 CONTEXT_CLEANUP_FN cleanup, int16_t* new_context, char* reply,
                                 int16_t* reply_length, const char* request, int32_t request_length,
                                 int16_t block_length, int16_t n, char* last_byte = nullptr,
                                 void* further = nullptr);
// The short form without a context.
int16_t INIT_HEADER_RESPONSE_STD(char* reply, int16_t* reply_length, const char* request, int32_t request_length,
                                 int16_t block_length, int16_t n, char* last_byte = nullptr);

// The context flags the general server changes after a block went out,
// found through the block's black box. The request contexts install the
// finder: -1 with the addresses of the context's not-first flag and
// maximum-responses count, 0 when the block names no context or the
// context is gone.
using INIT_HEADER_FIND_FN = int16_t (*)(CONTEXT_CONTROL* control, const char* block, int16_t** not_first,
                                        int16_t** count);
void INIT_HEADER_SET_FIND_HOOK(INIT_HEADER_FIND_FN fn);
// -1 when the block names a context ('I' at offset 66) that still exists:
// its not-first flag := flag. 0 otherwise.
int16_t INIT_HEADER_FLAGFIRST_STD(CONTEXT_CONTROL* control, const char* block, int16_t flag);
// -1 when the block's context exists: its maximum-responses count, when
// above 0, goes up by one (a block that only asks for a re-send uses up no
// response). 0 otherwise.
int16_t INIT_HEADER_UPDATE_MNR_STD(CONTEXT_CONTROL* control, const char* block);

// An odd length is raised by one in the caller's variable; then
// msg_length := the length.
void INIT_HEADER_MSG_LENGTH(char* block, int16_t* length);

// The old reply header: length bytes of blanks; the length at 0, the message
// number at 6, the reply code at 12 (6 digits each), "0000" at 18, and the
// request's byte 22 at 22 when the request is given (and has a byte 22).
void INIT_HEADER_RESPONSE_V16(char* reply, int16_t length, int16_t message_number, int16_t reply_code,
                              const char* request = nullptr, int32_t request_length = 200);
constexpr int16_t HEADER_V16_LENGTH_INFO = 424;    // replies to 1, 2 and 9 (data from 25)
constexpr int16_t HEADER_V16_LENGTH_PROBE = 200;   // reply to 17 (data from 45)
constexpr int32_t HEADER_V16_DATA_INFO = 25;
constexpr int32_t HEADER_V16_DATA_PROBE = 45;
// The old header as the handlers of 1, 2, 9 and 17 use it: reply code 2
// (length 424) for 1, 2 and 9, reply code 17 (length 200) for 17; '<' last.
// Answers the block length, 0 for any other code.
int16_t INIT_HEADER_RESPONSE_V16_FOR(int16_t request_code, char* reply, const char* request,
                                     int32_t request_length);

// The head of the context data of the TCP/IP and Expand SPI requests; the
// SPI buffer follows it in the same context data (5012 bytes in all).
struct CONTEXT_TCPIP {
  int32_t item_index;     // -1: start
  int16_t count;          // -1 while a reply is held and read record by record
  int16_t data_list;      // the data list being read (from 1)
  int16_t occurrence;     // the map occurrence last read in it
  int16_t buffer_length;  // 4994
  char spi_context[6];    // the SPI buffer's start (5000 bytes); first int16 0
};
constexpr int16_t CONTEXT_TCPIP_DATA_SIZE = 5012;
constexpr int16_t CONTEXT_TCPIP_BUFFER_LENGTH = 4994;
void INIT_CONTEXT_TCPIP(CONTEXT_TCPIP* context);
