// Code-to-text tables: device types, processor types, file structures, SQL
// object types, Expand and SPI states, stop modes, security codes.
//
// The blank-filled routines fill the field up to the maximum with blanks
// first; the text-only ones write just the text; all write at most the
// maximum and report the text bytes written. Codes outside a table give
// "Unknown", two blanks and the code as 5 unsigned digits.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// qualifier: for device type 0 subtype 0 (-1: none).
void UT_ACTUAL_DEVICE_TYPE_ASCII(int16_t type, int16_t subtype, int16_t qualifier, char* field, int16_t maximum,
                                 int16_t* length = nullptr);
void UT_CPU_TYPE(int16_t type, int16_t subtype, char* field, int16_t maximum);
// The processor type text of a CPU for a field of width characters (blank
// filled): UT_CPU_TYPE's, except that the host's own processors
// (PI_HOST_CPU_TYPE) are described by the short form of their model name
// (model_name, length bytes) when it has one.
void UT_CPU_DESCRIPTION(int16_t type, int16_t subtype, const char* model_name, int length, char* field,
                        int16_t width);
// The short form of a processor's model name in at most width characters:
// the name before its clock speed ("@ ...") without trademark marks, the
// maker's name, "CPU", "Processor", core counts ("64-Core") and what follows
// "with"; when that is too long, its longest word holding a digit (the model
// number) if it fits; else cut to width. Unprintable bytes count as blanks.
std::string UT_CPU_SHORT_NAME(std::string_view model_name, size_t width);
void UT_ASCII_ES(int16_t state, char* field, int16_t maximum, int16_t* length = nullptr);
void UT_ASCII_FILE_TYPE(int16_t structure, char* field, int16_t maximum, int16_t* length = nullptr);
void UT_ASCII_SQL_TYPE(int16_t object_type, char* field, int16_t maximum, int16_t* length = nullptr);
void UT_ASCII_ZCOM_SUMSTATE(int16_t state, char* code, char* field, int16_t maximum, int16_t* length = nullptr);
void UT_ASCII_ZEXP_DETAILSTATE(int16_t state, char* code, char* field, int16_t maximum, int16_t* length = nullptr);
void UT_STOP_MODE_ASCII(int16_t mode, char* field, int16_t maximum, int16_t* length = nullptr);
void UT_ID_CODE_ASCII(int16_t code, char* out);
void UT_KAVO_DEVICE_TYPE(int16_t type, int16_t subtype, char* out);
