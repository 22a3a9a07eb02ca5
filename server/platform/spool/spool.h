// The spooler's print-job reading, as a small stand-in: the jobs of the
// node's spooler are text files <node>/spool/jobs/<job number>, one record
// a line, and a print control block (1120 bytes, the caller's) follows one
// job from its first record to its end.
//
// Records of a job file:
//   ESC "C" op param     a CONTROL record (status 5123): op and param as
//                        two big-endian int16 in the buffer; op 1 (form
//                        feed) ends the page
//   ESC "S" f p1 p2      a SETMODE record (status 5124): three int16
//   anything else        a data line (status 0), without its line end
// A page also ends after 60 data lines. Pages count from 1.
//
//   ESC "D" text        a data line that itself begins with ESC
//
// The node's spooler itself (its processes, PRINTSTART2 and the writing
// procedures) is in spooler.h; PLAT_SPOOL_PRINTSTART reads a job file of
// <node>/spool/jobs/ directly, for the tests of the readers.
#pragma once

#include <cstdint>
#include <string>

constexpr int PLAT_PRINT_CONTROL_LENGTH = 1120;
constexpr int16_t PLAT_SPOOL_DATA = 0, PLAT_SPOOL_END = 5120, PLAT_SPOOL_CONTROL = 5123,
                  PLAT_SPOOL_SETMODE = 5124;
constexpr int16_t PLAT_SPOOL_BADBLOCK = 5122;  // not a control block of PLAT_SPOOL_PRINTSTART
constexpr int PLAT_SPOOL_LINES_PER_PAGE = 60;

// Starts reading job `job`: 0, or 11 when the node's spooler has no such job.
int16_t PLAT_SPOOL_PRINTSTART(char* control_block, int32_t job);
// Starts reading the job of a request buffer (SPOOLEREQUEST2) through the
// open collector file: every record is then a message to it. 0, or the
// collector's error (a job the user may not read: the spooler's refusal).
int16_t PRINTSTART2(char* control_block, const char* request_buffer, int16_t collector_file);
// Reads the next record into buffer (at most read_count bytes; a longer
// line is cut) and gives its status. A start page above 0 first moves to
// the first record of that page (past the end: 5120).
int16_t PRINTREAD(char* control_block, char* buffer, int16_t read_count, int16_t* count_read = nullptr,
                  int32_t start_page = 0);
int16_t PRINTREAD1(char* control_block, char* buffer, int16_t read_count, int16_t* count_read = nullptr,
                   int16_t start_page = 0);
// The page of the record read last (0 before the first read).
int16_t PRINTINFO(const char* control_block, int32_t* page);
int16_t PRINTINFO1(const char* control_block, int16_t* page);

// Inside the platform: one record of a job through a collector file.
int16_t PLAT_SPOOL_READ_REMOTE(int16_t file, int32_t job, int64_t offset, std::string& line, int64_t& next);
