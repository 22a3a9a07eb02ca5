// Code-to-text tables: device types, processor types, file structures, SQL
// object types, Expand and SPI states, stop modes, security codes.
//
// The blank-filled routines fill the field up to the maximum with blanks
// first; the text-only ones write just the text; all write at most the
// maximum and report the text bytes written. Codes outside a table give
// "Unknown", two blanks and the code as 5 unsigned digits.
#pragma once
#include <cstdint>

// qualifier: for device type 0 subtype 0 (-1: none).
void UT_ACTUAL_DEVICE_TYPE_ASCII(int16_t type, int16_t subtype, int16_t qualifier, char* field, int16_t maximum,
                                 int16_t* length = nullptr);
void UT_CPU_TYPE(int16_t type, int16_t subtype, char* field, int16_t maximum);
void UT_ASCII_ES(int16_t state, char* field, int16_t maximum, int16_t* length = nullptr);
void UT_ASCII_FILE_TYPE(int16_t structure, char* field, int16_t maximum, int16_t* length = nullptr);
void UT_ASCII_SQL_TYPE(int16_t object_type, char* field, int16_t maximum, int16_t* length = nullptr);
void UT_ASCII_ZCOM_SUMSTATE(int16_t state, char* code, char* field, int16_t maximum, int16_t* length = nullptr);
void UT_ASCII_ZEXP_DETAILSTATE(int16_t state, char* code, char* field, int16_t maximum, int16_t* length = nullptr);
void UT_STOP_MODE_ASCII(int16_t mode, char* field, int16_t maximum, int16_t* length = nullptr);
void UT_ID_CODE_ASCII(int16_t code, char* out);
void UT_KAVO_DEVICE_TYPE(int16_t type, int16_t subtype, char* out);
