// The error texts that read an SPI buffer.
#include "wire/wire_errmsg.h"
#include "wire/wire_header.h"

#include "platform/base/bigendian.h"
#include "platform/spi/spi.h"

#include <cstdio>
#include <cstring>

namespace {
// The file-system error a subsystem reports inside its SPI response.
constexpr uint32_t TKN_FS_ERROR = 0x0202000E;
}  // namespace

// Picks the text by the error number: two numbers have a fixed text, 2 hands over to the
// file-system formatter, and the rest get a generic text with the number. Only that last case
// looks at with_prefix; with 0 it leaves *length at 0 and text untouched.
void ERRMSG_UT_TEXT_FORMAT_SPI_ELIST(char* text, int16_t room, int16_t* length, int16_t with_prefix,
                                     const char* error_record, char* spi_buffer) {
  *length = 0;
  if (room <= 0 || !error_record) return;
  int16_t error = be_get_i16(error_record, 12);
  const char* s = nullptr;
  if (error == -22) s = "User not authorized";
  if (error == -16) s = "Already in the requested state";
  if (s) {
    int16_t n = static_cast<int16_t>(std::strlen(s));
    if (n > room) n = room;
    std::memcpy(text, s, static_cast<size_t>(n));
    *length = n;
    return;
  }
  if (error == 2) {
    int64_t fs = 0;
    // A result of 0 means the token was read into fs. Without a buffer or the token, the formatter
    // is called with error 0 instead.
    if (spi_buffer && SSGETTKN_INT(spi_buffer, TKN_FS_ERROR, &fs) == 0)
      ERRMSG_UT_TEXT_FORMAT_FS(text, room, length, 0, static_cast<int16_t>(fs));
    else
      ERRMSG_UT_TEXT_FORMAT_FS(text, room, length, 0, 0);
    return;
  }
  if (!with_prefix) return;
  char t[48];
  int n = std::snprintf(t, sizeof t, "Subsystem error (%d) ", static_cast<int>(error));
  // The longest number, -32768, makes 25 characters, so t holds the whole text and only room can
  // shorten it.
  if (n > room) n = room;
  std::memcpy(text, t, static_cast<size_t>(n));
  *length = static_cast<int16_t>(n);
}

// The record and the SPI buffer are read only when fs_error is 0. A null record then still sets
// the class but writes no text.
void ERRMSG_CREATE_FS_ERRLIST(char* reply, char error_class, int16_t fs_error, const char* error_record,
                              char* spi_buffer) {
  reply[HS_ERROR_INDICATOR] = error_class;
  int16_t len = 0;
  if (fs_error != 0)
    ERRMSG_UT_TEXT_FORMAT_FS(reply + HS_ERROR_TEXT, HS_ERROR_TEXT_LENGTH, &len, -1, fs_error);
  else
    ERRMSG_UT_TEXT_FORMAT_SPI_ELIST(reply + HS_ERROR_TEXT, HS_ERROR_TEXT_LENGTH, &len, -1, error_record,
                                    spi_buffer);
}
