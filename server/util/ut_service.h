// Service routines: SPI buffers that keep their context token, spooler job
// records, page numbers of spooled jobs, inter-process buffer sizes and an
// exact delay.
// Also: opening a TCP socket as a file of the task runtime, and reading a
// spooled job's records (on the platform's spooler stand-in).
#pragma once

#include <cstdint>

#include "platform/spi/spi.h"

int16_t UT_SPI_BUFFER_FORMATTED(const char* buffer);
int16_t UT_SPI_CONTEXT_PRESENT(char* buffer);
void UT_SPI_CLEAR_CONTEXT(char* buffer);
struct UT_SSINIT_OPT {
  int16_t command = 0, object_type = 0, max_field_version = 0, max_responses = 0, server_version = 0,
          checksum = 0;
  const char* object_name = nullptr;
  int16_t object_name_length = 0;
};
int16_t UT_SPI_SSINIT(char* buffer, int32_t buffer_length, const SSID& ssid, int16_t header_type,
                      const UT_SSINIT_OPT* opt = nullptr);

constexpr int UT_SPOOL_JOB_LENGTH = 160;
void UT_SPOOL_JOB_TO_JOBP(const uint8_t job16[160], uint8_t job32[160]);

// -1 with the page ("f", "l", "f+n", "l-n", "n"; blanks ignored, any case),
// or 0 when the text is not a page.
int16_t UT_PARSE_PAGE_NBR(const char* text, int16_t length, int32_t last_page, int32_t* page);

void UT_SERVICE_SET_RELEASE(bool d47_or_later);
int32_t UT_RECEIVE_READ_SIZE();

// The usable length of one PCTRL_MSG block: one is allocated, measured with
// LB_XMEM_BLOCK_LENGTH and freed. The message belongs to the server core,
// which registers its allocator and release (UT_SERVICE_SET_PCTRL); until it
// has, a transient pool block of UT_PCTRL_BLOCK_BYTES stands for it.
constexpr int32_t UT_PCTRL_BLOCK_BYTES = 58784;
using UT_PCTRL_ALLOC_FN = char* (*)();
using UT_PCTRL_FREE_FN = void (*)(char* message);
void UT_SERVICE_SET_PCTRL(UT_PCTRL_ALLOC_FN allocate, UT_PCTRL_FREE_FN release);
int32_t UT_RECEIVE_BUFFER_SIZE();

// Opens a TCP socket on the TCP/IP process named by the NUL-ended text,
// registers it with the task runtime (the calling task owns it), lets its
// completions come in any order (SETMODE 30, 3) and switches keep-alive on
// (a nowait setsockopt awaited with TDS_AWAITIOX). 0, or the socket
// library's error number of a call refused at once, or the file-system error
// of the completion. *socket is the file number once the socket exists (the
// caller closes it after a later failure), else -1.
int16_t UT_SOCKET_OPEN(const char* tcpip_name, int16_t* socket);

// Reads the next record of a spooled job (a print control block of the
// spooler): PRINTREAD and PRINTINFO with 32-bit pages when the release has
// G0612-OR-LATER, else PRINTREAD1 with the start page as int16 (0, no start
// page, from 32768 on) and PRINTINFO1. The spooler's status (0 data, 5120 /
// 5121 end of job, 5123 control, 5124 setmode, others errors); the count
// read and the page of the record where asked.
void UT_SERVICE_SET_G0612(bool g0612_or_later);
int16_t UT_PRINTREAD(char* control_block, char* buffer, int16_t read_count, int16_t* count_read = nullptr,
                     int32_t position = 0, int32_t* position_after = nullptr);

// Returns after at least that many centiseconds of the clock. The wait and
// the clock can be replaced (tests); nullptr restores DELAY and the
// monotonic clock.
using UT_WAIT_FN = void (*)(int32_t centiseconds);
using UT_CLOCK_FN = int64_t (*)();
void UT_TDS_DELAY_SET(UT_WAIT_FN wait, UT_CLOCK_FN clock);
void UT_TDS_DELAY_EXACT(int32_t centiseconds);
