// The computations the Measure entity rows share.
#include "collect/req_mentity_row.h"

#include "util/ut_codes.h"
#include "util/ut_filename.h"
#include "util/ut_procinfo.h"

// The text is built in a local buffer, limited to the smaller of the field width and 64 bytes, so
// a failed conversion returns with the field untouched. On success only n bytes are copied and the
// rest of the field keeps what it held.
void MENTITY_FILE_NAME(const uint8_t internal[24], char* block, const WIRE_FIELD& f) {
  char text[64];
  int16_t n = 0;
  if (UT_OLDFILENAME_TO_FILENAME_LOC(internal, text, static_cast<int16_t>(std::min<int>(f.width, sizeof text)), &n) !=
      0)
    return;
  std::memcpy(block + f.at(), text, static_cast<size_t>(std::clamp<int>(n, 0, f.width)));
}

void MENTITY_PATH_NAME(const uint8_t internal[24], char* block, const WIRE_FIELD& f) {
  char path[1024];
  int16_t n = 0;
  if (UT_FILENAME_TO_PATHNAME_OLD(internal, path, static_cast<int16_t>(std::min<int>(f.width, sizeof path)), &n) != 0)
    return;
  // The clamp keeps a negative or oversized length from copying outside the field.
  std::memcpy(block + f.at(), path, static_cast<size_t>(std::clamp<int>(n, 0, f.width)));
}

void MENTITY_FILE_TYPE_TEXT(int16_t type, char* block, const WIRE_FIELD& f) {
  UT_ASCII_FILE_TYPE(type, block + f.at(), static_cast<int16_t>(f.width));
}

void MENTITY_USER_ID(int group, int user, char* block, const WIRE_FIELD& f) {
  // Group in the high byte, user in the low one, each cut to 8 bits: group 255, user 12 gives
  // 65292.
  UT_FORMAT_USERID(static_cast<uint16_t>(((group & 0xFF) << 8) | (user & 0xFF)), block + f.at(),
                   static_cast<int16_t>(f.width));
}

void MENTITY_PROCESS_NAME3(int16_t cpu, int16_t pin, const uint8_t* node, int16_t node_length, const uint8_t* name,
                           int16_t name_length, char* block, const WIRE_FIELD& f) {
  char text[64];
  int16_t n = 0;
  UT_PROCESS_NAME3(&cpu, &pin, reinterpret_cast<const char*>(node), node_length, reinterpret_cast<const char*>(name),
                   name_length, text, static_cast<int16_t>(std::min<int>(f.width, sizeof text)), &n);
  // If n is still 0 after the call, nothing is copied and the field stays as it was.
  std::memcpy(block + f.at(), text, static_cast<size_t>(std::clamp<int>(n, 0, f.width)));
}
