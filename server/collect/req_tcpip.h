// The TCP/IP status requests of the general server: 235 process
// information, 236 subnets, 237 routes, 238 process status (the sockets).
// Each walks the TCP/IP processes of item list 3 whose name matches the
// request's pattern and asks the control point $ZNET.#ZSPI through the SPI
// request layer; every response record becomes one reply block.
#pragma once

#include <cstdint>

#include "util/ut_spi.h"
#include "wire/wire_header.h"

// What the handlers take from the server core.
struct REQ_TCPIP_HOOKS {
  // CONTEXT_CONTROL_FILE_OPEN_STD for the request context of the block,
  // through the task runtime, the open taken within limit hundredths of a
  // second: 0, or the file-system error (the error reply is in the block
  // then; 40 when the process did not take the open in time).
  int16_t (*open)(CONTEXT_CONTROL* control, char* block, const char* name, int16_t length, int16_t* file,
                  int32_t limit) = nullptr;
  // CONTEXT_CONTROL_FILE_CLOSE_STD.
  void (*close)(CONTEXT_CONTROL* control, const char* block, int16_t* file) = nullptr;
  // SERVER_REQUEST_ITEM_NAME.
  int16_t (*item_name)(int16_t kind, const char* pattern, int16_t pattern_length, int32_t* position, char* name,
                       int16_t name_max, int16_t* name_length, int16_t* subtype, int16_t* end_flag) = nullptr;
};
void REQ_TCPIP_SET_HOOKS(const REQ_TCPIP_HOOKS& hooks);

// The general-server handlers (block codes: 1 no header, 5 a block, more to
// come, 3 the ending block or an error reply; the context is released).
int16_t KAVO_TCPIP_INFO_PROCESS_CMD(CONTEXT_CONTROL* control, const char* request, int32_t request_length,
                                    char* block, int16_t* block_length);
int16_t KAVO_TCPIP_INFO_SUBNET_CMD(CONTEXT_CONTROL* control, const char* request, int32_t request_length,
                                   char* block, int16_t* block_length);
int16_t KAVO_TCPIP_INFO_ROUTE_CMD(CONTEXT_CONTROL* control, const char* request, int32_t request_length,
                                  char* block, int16_t* block_length);
int16_t KAVO_TCPIP_STATUS_PROCESS_CMD(CONTEXT_CONTROL* control, const char* request, int32_t request_length,
                                      char* block, int16_t* block_length);

// The walk: the next record of the command over the matching TCP/IP
// processes (subsystem 80), or of the named manager (other subsystems).
// 3 a record (item, record name and record filled), 0 no process left.
// context nullptr: a fresh conversation of this call alone.
int16_t KAVO_TCPIP_CMD_PROCESS(CONTEXT_CONTROL* control, char* block, CONTEXT_TCPIP* context, bool first_call,
                               int16_t subsystem, int16_t command, int16_t object_type, const SPI_TOKEN_PAIR* token1,
                               const SPI_TOKEN_PAIR* token2, const char* manager, int16_t manager_length,
                               const char* object, int16_t object_length, int16_t* error, char* item,
                               int16_t* item_length, char* record_name, int16_t* record_name_length, char* record,
                               int16_t record_length);

// The loaders: one record into one block (the process name and record name
// cut to 8). status: the STATUS record (4 bytes), nullptr when there is none.
void KAVO_TCPIP_INFO_PROCESS_LOAD(char* block, const char* item, int16_t item_length, const char* record);
void KAVO_TCPIP_INFO_SUBNET_LOAD(char* block, const char* item, int16_t item_length, const char* name,
                                 int16_t name_length, const char* record, const char* status);
void KAVO_TCPIP_INFO_ROUTE_LOAD(char* block, const char* item, int16_t item_length, const char* name,
                                int16_t name_length, const char* record, const char* status);
void KAVO_TCPIP_STATUS_PROCESS_LOAD(char* block, const char* item, int16_t item_length, const char* record);

// The text tables: the text routines blank the destination and copy the
// text cut to its width; the code routines write two characters.
void KAVO_TCPIP_UT_ASCII_STATE(int16_t state, char* field, int32_t width);
void KAVO_TCPIP_UT_ASCII_STATE_C(int16_t state, char* field);
void KAVO_TCPIP_UT_ASCII_TCP_STATE(int16_t state, char* field, int32_t width);
void KAVO_TCPIP_UT_ASCII_TCP_STATE_C(int16_t state, char* field);
void KAVO_TCPIP_UT_ASCII_PROTO(int16_t protocol, char* field, int32_t width);
void KAVO_TCPIP_UT_ASCII_TYPE(int16_t type, char* field, int32_t width);
void KAVO_TCPIP_UT_ASCII_CIDR(uint32_t mask, char* field, int32_t width);
// Dotted decimal without leading zeros; "%h" and 8 upper-case hex digits.
void KAVO_TCPIP_UT_ADDRESS(uint32_t address, char* field, int32_t width);
void KAVO_TCPIP_UT_MASK_HEX(uint32_t mask, char* field, int32_t width);
