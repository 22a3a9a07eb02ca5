// Shared Measure reading contexts: requests for the same entity with the
// same options share one context, one running measurement and one window
// schedule. A context runs a measurement of its own per window (read as
// differences once the window is closed) or, with source '1', reads the
// Measure collector's master measurement and forms the differences of two
// successive readings itself.
//
// Results are -1 (success) / 0 (failure, the error information says why:
// code 2 a file-system error, 3 a Measure error, 63 no counter-record length
// for the entity type; the measurement start sets its own codes).
//
// Two services come from other parts of the server and are registered by
// them with UT_CMEAS_SET_HOOKS: the measurement start of the collector and
// the publish/subscribe subscription (topic 1, the master measurement).
#pragma once

#include <cstdint>

#include "runtime/lb_ams.h"
#include "util/ut_farray.h"

// An error saved for later, turned into an error reply by the request handler.
struct ERRMSG_INFO {
  int16_t code;
  int16_t num1;
  int16_t num2;
  int16_t detail_length;
  char detail[48];
};
static_assert(sizeof(ERRMSG_INFO) == 56);

constexpr int UT_CMEAS_NAME_MAX = 1000;
constexpr int32_t UT_CMEAS_PASS_MAX = 32000;  // bytes read per pass
constexpr int32_t UT_CMEAS_TOPIC_MASTER = 1;

// The key a context is found again by (1006 bytes).
struct UT_CMEAS_KEY {
  char window_kind;    // '1', '2', '3' or another: the window schedule
  char source;         // '1': the master measurement; else own measurements
  int16_t option_flag; // 1 or 0, set by UT_CMEAS_ALLOCATE
  int16_t name_length; // 0 to 1000
  char name[UT_CMEAS_NAME_MAX];
};
static_assert(sizeof(UT_CMEAS_KEY) == 1006);

struct UT_CMEAS_MEASUREMENT {
  int16_t number;   // -1 none
  int16_t filenum;  // -1 none
  uint8_t file[24]; // the data file, internal form
};

struct UT_CMEAS {
  int32_t slot;
  UT_CMEAS_KEY key;
  int16_t users;
  const char* master;  // topic 1 data; its second int16 is the measurement to read
  int16_t kind;
  UT_CMEAS_MEASUREMENT current;
  UT_CMEAS_MEASUREMENT previous;
  int16_t option_flag;
  int64_t window_start;
  int64_t due;
  int64_t interval;
  int64_t increment;
  int64_t interval_max;
  int64_t previous_length;
  int64_t last_restart;
  AMS readings_a, previous_a, readings_b, previous_b;
  FARRAY records;
};

// The services the contexts use.
struct UT_CMEAS_HOOKS {
  // Configures and starts a measurement of that kind on the named entity
  // and registers it for the program's stop; -1 with its number, Measure
  // file number and data file; 0 with the error information set.
  int16_t (*measurement_start)(ERRMSG_INFO& info, int16_t kind, const char* name, int16_t name_length,
                               int16_t* number, int16_t* filenum, uint8_t file[24]) = nullptr;
  // Subscribes to a topic; returns once the topic has a value, with the
  // address of the stored value (replaced in place by later publications).
  void (*subscribe)(int32_t topic, const char** value, int16_t* value_length) = nullptr;
  // The running Measure version's counter-record length of an entity type;
  // nullptr: read once from the Measure version (MEASGETVERSION) of the
  // data file being read.
  int16_t (*version_length)(int16_t entity_type, int16_t& length) = nullptr;
};
void UT_CMEAS_SET_HOOKS(const UT_CMEAS_HOOKS& hooks);

// The stored counter-record length of an entity type (0 outside the table).
int32_t UT_CMEAS_STORED_LENGTH(int16_t entity_type);
// The window schedule of a window kind, microseconds.
void UT_CMEAS_SCHEDULE(char window_kind, int64_t& first, int64_t& increment, int64_t& maximum);

int16_t UT_CMEAS_ALLOCATE(AMS& anchor, int16_t kind, int16_t count_flag, UT_CMEAS_KEY& key, int16_t option_flag,
                          int16_t key_rule, int16_t key_offset, int16_t record_length, UT_CMEAS*& context,
                          int16_t& created, ERRMSG_INFO& info);
int16_t UT_CMEAS_SEARCH(const AMS& contexts, const UT_CMEAS_KEY& key, UT_CMEAS*& context);
int16_t UT_CMEAS_CONFIG(UT_CMEAS& context, ERRMSG_INFO& info, int16_t first);
int16_t UT_CMEAS_RESTART(UT_CMEAS& context, ERRMSG_INFO& info);
// selection nullptr: the entity type's default selection; selection_length
// -1: up to its zero word. pass_on: a counter-selection block (UT_VMEAS_IF)
// handed to the difference read.
int16_t UT_CMEAS_READ_DATA(UT_CMEAS& context, AMS& readings, AMS* previous, int16_t entity_type,
                           ERRMSG_INFO& info, const uint8_t* selection = nullptr, int16_t selection_length = -1,
                           const uint8_t* pass_on = nullptr);
void UT_CMEAS_READ_DATA_INTERVAL(int16_t entity_type, int32_t element_length, AMS& readings, AMS& previous);
void UT_CMEAS_DELETE_PREV(UT_CMEAS& context);
int16_t UT_CMEAS_DEALLOCATE_CLEANUP(AMS& anchor, const UT_CMEAS_KEY& key);
