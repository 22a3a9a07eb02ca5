// EMSTEXT: an event's text as the distributor's consumers show it.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/bigendian.h"
#include "platform/ems/ems.h"
#include "platform/time/time.h"

namespace {

// Each part gives exactly one word, with "?" for an empty owner, so the fields after it keep their
// place in the line.
std::string ssid_words(const char* b) {
  std::string owner(b + 16, 8);
  while (!owner.empty() && (owner.back() == ' ' || owner.back() == '\0')) owner.pop_back();
  for (char& c : owner)
    if (static_cast<unsigned char>(c) < 33 || static_cast<unsigned char>(c) > 126) c = '?';
  int16_t number = be_get_i16(b, 24);
  int16_t version = be_get_i16(b, 26);
  int hi = (version >> 8) & 0xFF;
  char v[16];
  // 0x4706 has high byte 0x47, the letter G, and low byte 6, so it gives "G06"; version 12 has
  // high byte 0 and stays "12".
  if (hi >= 'A' && hi <= 'Z')
    std::snprintf(v, sizeof v, "%c%02d", hi, version & 0xFF);
  else
    std::snprintf(v, sizeof v, "%d", version);
  return (owner.empty() ? "?" : owner) + "." + std::to_string(number) + "." + v;
}

// Lays the words out in lines of the width, at most `lines` of them.
void lay_out(const std::string& all, int32_t width, int32_t lines, std::string& out, int32_t* left_out,
             int32_t* used_lines) {
  out.clear();
  *left_out = 0;
  *used_lines = 0;
  size_t at = 0;
  while (at < all.size()) {
    // Text remains but no line is free: the rest is counted, not laid out. Blanks skipped at
    // earlier line ends are not in the count.
    if (*used_lines == lines) {
      *left_out = static_cast<int32_t>(all.size() - at);
      return;
    }
    size_t take = all.size() - at;
    if (take > static_cast<size_t>(width)) {
      take = static_cast<size_t>(width);
      // The search begins one character past the width, so a word that just fills the line stays
      // whole: "hello world" at width 5 breaks at blank 5. With no blank after the line's start
      // the word is cut at the width, so every round moves forward.
      size_t blank = all.rfind(' ', at + take);
      if (blank != std::string::npos && blank > at) take = blank - at;
    }
    std::string line = all.substr(at, take);
    at += take;
    while (at < all.size() && all[at] == ' ') ++at;
    ++*used_lines;
    if (at < all.size() && *used_lines < lines) line.resize(static_cast<size_t>(width), ' ');
    out += line;
  }
}

}  // namespace

int16_t EMSTEXT(const char* event, int32_t event_length, char* text, int16_t line_length, int16_t lines,
                int16_t* control) {
  // Cleared before the checks, so a refused call leaves nine zero words.
  if (control) std::memset(control, 0, 9 * sizeof(int16_t));
  if (!SPI_BUFFER_VALID(event, event_length) || text == nullptr || line_length <= 0 || lines <= 0)
    return SPI_BAD_PARAM;
  // The token getters take a non-const buffer, so they are given a copy of the event.
  std::vector<char> b(event, event + event_length);
  char* p = b.data();
  int64_t gen = 0;
  // An event without the collector's time token falls back on the header's time at offset 44,
  // moved from the 1970 to the Julian count.
  if (SSGETTKN_INT(p, EMS_TKN_GENTIME, &gen) != SPI_OK) gen = be_get_i64(p, 44) + JULIAN_1970_US;
  int16_t err = 0;
  int64_t local = CONVERTTIMESTAMP(gen, 0, -1, &err);
  int16_t f[8] = {};
  INTERPRETTIMESTAMP(local, f);
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d", f[0] < 0 ? 0 : f[0] % 10000, f[1] % 100,
                f[2] % 100, f[3] % 100, f[4] % 100, f[5] % 100);
  char who[64] = {};
  int16_t wl = 0;
  if (SSGETTKN(p, EMS_TKN_REPORTER, who, sizeof who - 1, 1, &wl) != SPI_OK) wl = 0;
  std::string reporter = wl > 0 ? std::string(who, static_cast<size_t>(wl > 47 ? 47 : wl)) : "?";
  for (char& c : reporter)
    if (c == ' ') c = '?';
  // The header's number is the starting value; the collector's token, where present, is read over
  // it.
  int64_t number = be_get_i16(p, 42);
  SSGETTKN_INT(p, EMS_TKN_EVENT_NUMBER, &number);
  char num[16];
  std::snprintf(num, sizeof num, "%06d", static_cast<int>(number < 0 ? 0 : number % 1000000));
  std::string all = std::string(stamp) + " " + reporter + " " + ssid_words(p) + " " + num;
  int32_t off = 0;
  SPI_TOKEN t;
  while (SPI_NEXT_TOKEN(p, event_length, &off, t)) {
    // Empty texts are passed over, or they would leave two blanks in a row.
    if ((t.code >> 24) != 0x01 || t.length <= 0) continue;
    all += ' ';
    all.append(t.value, static_cast<size_t>(t.length));
  }
  std::string out;
  int32_t left = 0, used = 0;
  lay_out(all, line_length, lines, out, &left, &used);
  // The caller's text needs room for line_length * lines bytes, 1920 for 24 lines of 80. No
  // terminating zero is written; the length is in control word 0.
  int32_t room = static_cast<int32_t>(line_length) * lines;
  if (static_cast<int32_t>(out.size()) > room) out.resize(static_cast<size_t>(room));
  std::memcpy(text, out.data(), out.size());
  if (control) {
    control[0] = static_cast<int16_t>(out.size());
    control[1] = static_cast<int16_t>(left > 32767 ? 32767 : left);
    control[2] = static_cast<int16_t>(used);
  }
  return SPI_OK;
}
