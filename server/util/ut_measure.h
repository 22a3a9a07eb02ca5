// The Measure interface of the server: configuration blocks and selections
// built from lists of entity specs, the counter-selection block, the stop of
// a measurement (stop, close, wait for no openers, purge), and the
// difference of two cumulative counter readings.
//
// Blocks are big-endian words. Results are -1 (true) / 0 (false) unless a
// routine says otherwise.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

constexpr int UT_MEAS_BLOCK_MAX = 32000;
constexpr int UT_MEAS_ONE_ENTITY_MAX = 202;

struct UT_MEAS_SPEC {
  int16_t entity_type = 0;
  int16_t table_index = 0;
  int16_t sign = '+';
  int16_t cpu_given = 0, cpu = 0;
  int16_t pin_given = 0, pin = 0;
  int16_t name_given = 0, name_length = 0;
  char name[48] = {};
  int16_t file_number_given = 0, file_number = 0;
  int16_t opener_cpu_given = 0, opener_cpu = 0;
  int16_t opener_pin_given = 0, opener_pin = 0;
  int16_t opener_name_given = 0, opener_name_length = 0;
  char opener_name[48] = {};
};

// The counter-block list: the specs of each entity type, by type.
struct UT_MEAS_CBLIST {
  int16_t marker = -1;
  std::map<int16_t, std::vector<UT_MEAS_SPEC>> types;
};

// The optional fields of a spec (nullptr: not given).
struct UT_MEAS_DESCRIBE {
  int16_t sign = '+';
  const int16_t* cpu = nullptr;
  const int16_t* pin = nullptr;
  const char* name = nullptr;
  int16_t name_length = 0;
  const int16_t* file_number = nullptr;
  const int16_t* opener_cpu = nullptr;
  const int16_t* opener_pin = nullptr;
  const char* opener_name = nullptr;
  int16_t opener_name_length = 0;
};

// The layout follows the running Measure version: the later layout (29 index
// slots, types 21, 22 and 105, longer disk records) from version G10 on.
// Read once from the platform; tests may set it.
void UT_VMEAS_SET_VERSION(char letter, int16_t number);
bool UT_VMEAS_LATER_LAYOUT();
// The system library file of the code-range records (start-up records it).
void UT_VMEAS_SET_SYSLIB(const char* name, int16_t length);

int16_t UT_VMEAS_CTMC_CHECK(int16_t entity_type, int16_t& table_index);
void UT_VMEAS_CB_INIT(UT_MEAS_CBLIST& list);
int16_t UT_VMEAS_CB_DESCRIBE(UT_MEAS_CBLIST& list, int16_t entity_type, const UT_MEAS_DESCRIBE& d = {});
// Builds a configuration buffer (header flag -1) or a bare selection into
// out (at most maximum bytes copied); returns the built length, or -1 when
// the records do not fit in one block (nothing is copied then).
int32_t UT_VMEAS_CB_CONSTRUCT(const UT_MEAS_CBLIST& list, int16_t header_flag, uint8_t* out, int32_t maximum,
                              std::vector<uint8_t>* block = nullptr);
void UT_VMEAS_CB_RELEASE(UT_MEAS_CBLIST& list);
int32_t UT_VMEAS_CB_DESCRIBE_Q1(int16_t entity_type, uint8_t* buffer, int32_t maximum);
// 0 when the type has no table index, else the selection's length.
int32_t UT_VMEAS_CB_DESCRIBE_Q2(int16_t entity_type, uint8_t* buffer, int32_t maximum, const UT_MEAS_DESCRIBE& d = {});

// The 76-byte counter-selection block: kind 1 "REQUESTS", 2 "FILE-BUSY-TIME",
// 3 "CODE-RANGE-BUSY-SAMPLES"; another kind is a fault of the caller
// (logged; the process ends).
constexpr int UT_MEAS_IF_LEN = 76;
void UT_VMEAS_IF(int16_t kind, uint8_t block[UT_MEAS_IF_LEN]);

// 0 with the flag 1 when the file holds native object code (file code 700),
// else the flag 0; a file-system error of reading the code is returned.
int16_t UT_MEASURE_CODE_SPACE(const char* name, int16_t length, int16_t& flag);

// The measurements this program started: Measure file number and data file.
void UT_MEAS_REGISTER(int16_t meas_filenum, const uint8_t data_file[24]);
int UT_MEAS_REGISTERED_COUNT();
// Stops the measurement that writes the data file (when one does), closes
// it, waits for the file to lose its openers and purges it.
void UT_STOP_MEASUREMENT(const uint8_t data_file[24]);
// Stops every registered measurement as above (the server's stop).
void UT_STOP_REGISTERED_MEASUREMENTS();

// One record's difference of two cumulative readings (entity types 2 and
// 15; another type is a fault of the caller). previous nullptr: none. The
// delta time is the difference of the readings' times since the
// measurement started (the clock their counters count in), or of their end
// stamps when they carry none.
void UT_CMEAS_READ_DATA_INTERVAL2(int16_t entity_type, int32_t element_length, const uint8_t* reading,
                                  const uint8_t* previous, uint8_t* result);
