// Service routines: SPI buffers that keep their context token, spooler job
// records, page numbers of spooled jobs, inter-process buffer sizes and an
// exact delay.
//
// Not here yet: UT_SOCKET_OPEN (the platform has no socket library on a
// named TCP/IP process in this build) and UT_PRINTREAD (no spooler).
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

// Returns after at least that many centiseconds of the clock. The wait and
// the clock can be replaced (tests); nullptr restores DELAY and the
// monotonic clock.
using UT_WAIT_FN = void (*)(int32_t centiseconds);
using UT_CLOCK_FN = int64_t (*)();
void UT_TDS_DELAY_SET(UT_WAIT_FN wait, UT_CLOCK_FN clock);
void UT_TDS_DELAY_EXACT(int32_t centiseconds);
