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

// The record operations of a CNF01DB handler on its context's open file, by
// action character: '1' add the record of the keys and data, '2' change
// (rewrite) the record of the keys, '3' delete it, '4' the next record from
// the keys on (*positioned 0 before the first call; the call positions and
// sets it to -1), '5' the record of the keys. Changes, deletes and reads of
// one record find it by its exact 66-byte key. The reply block (its header
// written) gets the result text for a change, or the error: class '2' with
// code 51 for a blank key 1, 57 for another action character, 2 with the
// file-system error. A record read is copied to record (CNF01_RECORD_MAX
// bytes) with its length in *record_length (0 when none). Returns 1 when an
// add, change or delete is done, 5 with a record of '4' (ask again), 3 with
// the record of '5', at the end of '4' and after an error.
struct KAVO_UT_ACTION_ARGS {
  char action = 0;
  int16_t type = 0;
  const char* key1 = nullptr;
  int16_t key1_length = 0;
  const char* key2 = nullptr;
  int16_t key2_length = 0;
  const char* data = nullptr;
  int16_t data_length = 0;
};
int16_t KAVO_ACCESS_UT_ACTION(char* block, int16_t file, const KAVO_UT_ACTION_ARGS& args, char* record,
                              int32_t* record_length, int16_t* positioned);

// Item counts of the main process for request 300 (kind, subtype): in the
// main process its own lists, elsewhere message 1002 to the main process.
// Tests put their own counter here; nullptr restores it.
using CNF_ITEM_COUNT_FN = int32_t (*)(int16_t kind, int16_t subtype);
void CNF_SET_ITEM_COUNTER(CNF_ITEM_COUNT_FN fn);

// Registers the handlers of this file in the general server's table.
void CNF_REGISTER_HANDLERS();
