// The configuration database CNF01DB and the configuration requests of a
// general server: request 300 (the server configuration in one 6344-byte
// block) and the record requests 400, 402, 404 and 406.
#pragma once

#include <cstdint>

struct CONTEXT_CONTROL;

// CNF01DB record: int16 type, key 1 (32 bytes), key 2 (32 bytes), int16
// record length (72 + data length), int16 0, int16 data length, data.
// The key is the first 66 bytes; records hold at most 4000 bytes.
constexpr int32_t CNF01_KEY1 = 2;
constexpr int32_t CNF01_KEY2 = 34;
constexpr int32_t CNF01_KEY_WIDTH = 32;
constexpr int32_t CNF01_KEY_LENGTH = 66;
constexpr int32_t CNF01_RECORD_LENGTH = 66;
constexpr int32_t CNF01_DATA_LENGTH = 70;
constexpr int32_t CNF01_DATA = 72;
constexpr int32_t CNF01_RECORD_MAX = 4000;
struct KAVO_REC_CNF01 {
  char bytes[CNF01_RECORD_MAX];
};
// Zeroes the first 72 bytes, sets the type, blanks both keys and copies the
// given ones (at most 32 characters each); with data, the data from byte 72
// (cut to the record's room) and the lengths.
void INIT_KAVO_REC_CNF01(char* record, int16_t type, const char* key1 = nullptr, int16_t key1_length = 0,
                         const char* key2 = nullptr, int16_t key2_length = 0, const char* data = nullptr,
                         int16_t data_length = 0);
// Makes the key-sequenced file when it is missing: 0, or the file error.
int16_t CNF01DB_CREATE(const char* name, int16_t length);

constexpr int16_t KAVO_CONFIG_1_LENGTH = 6344;
int16_t KAVO_CONFIG_1_CMD(CONTEXT_CONTROL* context, const char* request, char* block, int16_t* block_length,
                          int16_t* room);
int16_t KAVO_ACCESS_ALARM_ACTION_CMD(CONTEXT_CONTROL* context, const char* request, char* block,
                                     int16_t* block_length, int16_t* room);
int16_t KAVO_ACCESS_EMAIL_CMD(CONTEXT_CONTROL* context, const char* request, char* block, int16_t* block_length,
                              int16_t* room);
int16_t KAVO_ACCESS_MONITOR_TIMES_CMD(CONTEXT_CONTROL* context, const char* request, char* block,
                                      int16_t* block_length, int16_t* room);
int16_t KAVO_ACCESS_ALARM_CMD(CONTEXT_CONTROL* context, const char* request, char* block, int16_t* block_length,
                              int16_t* room);

// Item counts of the main process for request 300 (kind, subtype): in the
// main process its own lists, elsewhere message 1002 to the main process.
// Tests put their own counter here; nullptr restores it.
using CNF_ITEM_COUNT_FN = int32_t (*)(int16_t kind, int16_t subtype);
void CNF_SET_ITEM_COUNTER(CNF_ITEM_COUNT_FN fn);

// Registers the handlers of this file in the general server's table.
void CNF_REGISTER_HANDLERS();
