// Events: EMS event buffers and the node's event log.
#include "platform/ems/ems.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/base/bigendian.h"
#include "platform/base/clock.h"
#include "platform/base/errors.h"
#include "platform/node/node.h"
#include "platform/proc/proc.h"
#include "platform/time/time.h"

namespace {

// The descriptor of this process, as the collector writes it into every
// event: "\\NODE.$NAME", or "\\NODE.$:cpu:pin:seq" for an unnamed process.
std::string own_descriptor() {
  int16_t h[PLAT_PHANDLE_WORDS];
  PROCESSHANDLE_GETMINE_(h);
  char name[64];
  int16_t n = 0;
  if (PROCESSHANDLE_TO_FILENAME_(h, name, sizeof name, &n) == 0 && n > 0) return std::string(name, static_cast<size_t>(n));
  int16_t cpu = 0;
  int32_t pin = 0;
  int64_t seq = 0;
  char pname[48];
  int16_t pl = 0;
  PROCESSHANDLE_DECOMPOSE_(h, &cpu, &pin, nullptr, pname, sizeof pname, &pl, &seq);
  if (pl > 0) return NODE_CURRENT().node_name + "." + std::string(pname, static_cast<size_t>(pl));
  return NODE_CURRENT().node_name + ".$:" + std::to_string(cpu) + ":" + std::to_string(pin) + ":" +
         std::to_string(seq);
}

// Asks for the first occurrence with room for 0 bytes: only the return code counts, and the value
// is not used.
bool has_token(char* b, uint32_t code) {
  int16_t count = 0;
  char v[8];
  return SSGETTKN(b, code, v, 0, 1, &count) == SPI_OK;
}

// Takes upper-case digits only, as the collector writes them; a lower-case digit gives -1 and the
// log line is refused.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The owner is a fixed field of 8 bytes, so its trailing filler is cut. A blank or control byte
// left inside becomes '?', because blanks separate the words of a log line.
std::string ssid_text(const SSID& s) {
  std::string owner(s.owner, 8);
  while (!owner.empty() && (owner.back() == ' ' || owner.back() == '\0')) owner.pop_back();
  for (char& c : owner)
    if (static_cast<unsigned char>(c) < 33 || static_cast<unsigned char>(c) > 126) c = '?';
  return owner + "." + std::to_string(s.number);
}

// The high half of the code is the type: its high byte the data type, its low byte the declared
// length. 0x0B02FDFF has type 0x0B02, so data type 0x0B and length 2.
void append_value(std::string& out, const SPI_TOKEN& t) {
  int type = static_cast<int>(t.code >> 16);
  int type_len = type & 0xFF;
  int data_type = type >> 8;
  char tmp[32];
  if (data_type == 0x01) {
    out += '"';
    for (int i = 0; i < t.length; ++i) {
      unsigned char c = static_cast<unsigned char>(t.value[i]);
      // The quote and the backslash are escaped as well, so the closing quote stays unambiguous; a
      // line feed comes out as \x0A and cannot end the log line.
      if (c < 32 || c > 126 || c == '"' || c == '\\') {
        std::snprintf(tmp, sizeof tmp, "\\x%02X", c);
        out += tmp;
      } else {
        out += static_cast<char>(c);
      }
    }
    out += '"';
    return;
  }
  // Decimal needs a declared length equal to the real one. The reporter token (type 0x19FF)
  // declares 255 but holds at most 47 bytes, so it is written in hex.
  if (type_len == t.length && (t.length == 1 || t.length == 2 || t.length == 4 || t.length == 8)) {
    long long v = 0;
    switch (t.length) {
      case 1: v = static_cast<signed char>(t.value[0]); break;
      // Data type 0x09 is read unsigned: the bytes FF FF give 65535, where another 2-byte type
      // gives -1.
      case 2: v = data_type == 0x09 ? be_get_u16(t.value, 0) : be_get_i16(t.value, 0); break;
      case 4: v = be_get_i32(t.value, 0); break;
      default: v = be_get_i64(t.value, 0); break;
    }
    out += std::to_string(v);
    return;
  }
  out += "0x";
  for (int i = 0; i < t.length; ++i) {
    std::snprintf(tmp, sizeof tmp, "%02X", static_cast<unsigned char>(t.value[i]));
    out += tmp;
  }
}

}  // namespace

int16_t EMSINIT(char* buffer, int32_t buffer_length, const SSID& ssid, int16_t event_number,
                uint32_t subject_token, const void* subject_value, int16_t subject_length) {
  int16_t e = SSINIT(buffer, buffer_length, ssid, 0);
  if (e != SPI_OK) return e;
  // The number goes straight into the header at offset 42, after SSINIT has formatted the buffer;
  // EMS_DECODE and the collector read it from there.
  be_put_i16(buffer, 42, event_number);
  if (subject_token != 0) {
    // A subject of length 0 is still a token, so the event names its subject.
    static const char none = 0;
    e = SSPUTTKN(buffer, subject_token, subject_value ? subject_value : &none, subject_length);
  }
  return e;
}

int16_t EMSADDTOKENS(char* buffer, const SSID& ssid, uint32_t token_code, const void* value, int16_t count) {
  return SSPUTTKN(buffer, token_code, value, count, &ssid);
}

int16_t EMSGETTKN(char* buffer, uint32_t token_code, void* value, int16_t max_length, int16_t index,
                  int16_t* count) {
  return SSGETTKN(buffer, token_code, value, max_length, index, count);
}

// Replaces text rather than adding to it, and leaves it untouched when the buffer is refused.
bool EMS_DECODE(const char* b, int32_t length, std::string& text) {
  if (!SPI_BUFFER_VALID(b, length)) return false;
  SSID own;
  std::memcpy(own.owner, b + 16, 8);
  own.number = be_get_i16(b, 24);
  own.version = be_get_i16(b, 26);
  text = ssid_text(own) + "." + std::to_string(own.version) + " event " + std::to_string(be_get_i16(b, 42));
  int32_t off = 0;
  SPI_TOKEN t;
  char tmp[48];
  while (SPI_NEXT_TOKEN(b, length, &off, t)) {
    // The low half of the code is a signed number: 0x1708FDFD prints as ":1708/-515=".
    std::snprintf(tmp, sizeof tmp, ":%04X/%d=", static_cast<unsigned>(t.code >> 16),
                  static_cast<int>(static_cast<int16_t>(t.code & 0xFFFF)));
    text += " " + ssid_text(t.ssid) + tmp;
    append_value(text, t);
  }
  return true;
}

std::string EMS_LOG_PATH() { return NODE_CURRENT().root + "/ems/collector.log"; }

int16_t EMS_COLLECTOR_SEND(const char* buffer, int32_t length) {
  if (!SPI_BUFFER_VALID(buffer, length)) return FEBADPARMVALUE;
  // The event as logged: the writer's tokens and the collector's own.
  int32_t used = be_get_i32(buffer, 8);
  // Works on a copy, so the writer's buffer stays unchanged. Only the used bytes (the count at
  // offset 8) are taken, with 256 spare bytes for the collector's three tokens.
  std::string ev(static_cast<size_t>(used) + 256, '\0');
  std::memcpy(ev.data(), buffer, static_cast<size_t>(used));
  char* b = ev.data();
  // The copy differs in size from the writer's buffer, so its header is given the new length
  // before tokens are added: 300 used bytes make 556.
  SSPUTTKN_INT(b, TKN_BUFFER_LENGTH, static_cast<int64_t>(ev.size()));
  // Has to come before the puts below, which add these same three tokens.
  if (has_token(b, EMS_TKN_GENTIME) || has_token(b, EMS_TKN_EVENT_NUMBER) || has_token(b, EMS_TKN_REPORTER))
    return FEBADPARMVALUE;
  // One reading serves both the generation time token and the stamp of the line, so the two agree.
  int64_t now = PLAT_NOW_US();
  SSID zems = SSID_MAKE("TANDEM", 12, 0x4706);
  std::string who = own_descriptor();
  if (who.size() > 47) who.resize(47);
  if (SSPUTTKN_INT(b, EMS_TKN_GENTIME, now + JULIAN_1970_US, &zems) != SPI_OK ||
      SSPUTTKN_INT(b, EMS_TKN_EVENT_NUMBER, be_get_i16(b, 42), &zems) != SPI_OK ||
      SSPUTTKN(b, EMS_TKN_REPORTER, who.data(), static_cast<int16_t>(who.size()), &zems) != SPI_OK)
    return FEBADPARMVALUE;
  // Read again after the puts, so that the decoded text and the hex both cover the collector's
  // tokens.
  used = be_get_i32(b, 8);
  std::string text;
  if (!EMS_DECODE(b, used, text)) return FEBADPARMVALUE;
  std::time_t secs = static_cast<std::time_t>(now / 1000000);
  std::tm lt{};
  localtime_r(&secs, &lt);
  char stamp[64];
  size_t n = std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &lt);
  // The fraction goes right behind the seconds, zero-filled to six digits: a remainder of 12345
  // gives ".012345 ".
  std::snprintf(stamp + n, sizeof stamp - n, ".%06lld ", static_cast<long long>(now % 1000000));
  static const char kHex[] = "0123456789ABCDEF";
  std::string line = stamp + text + " buffer ";
  line.reserve(line.size() + 2 * static_cast<size_t>(used) + 1);
  for (int32_t i = 0; i < used; ++i) {
    unsigned char c = static_cast<unsigned char>(b[i]);
    line += kHex[c >> 4];
    line += kHex[c & 15];
  }
  line += "\n";
  std::string dir = NODE_CURRENT().root + "/ems";
  ::mkdir(dir.c_str(), 0750);
  // O_APPEND puts each write at the current end of the file, whichever process wrote last. With
  // O_NOFOLLOW a symbolic link in the log's place makes the open fail, which is returned as
  // FESECVIOL.
  int fd = ::open(EMS_LOG_PATH().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0640);
  if (fd < 0) return errno == ENOSPC ? int16_t{FENOSPACE} : int16_t{FESECVIOL};
  ::flock(fd, LOCK_EX);
  ssize_t w = ::write(fd, line.data(), line.size());
  // Saved at once, since the unlock and the close may change errno.
  int err = errno;
  ::flock(fd, LOCK_UN);
  ::close(fd);
  // A short write sets no errno, so it is reported as FENOSPACE whatever err holds.
  if (w != static_cast<ssize_t>(line.size())) return err == ENOSPC || w >= 0 ? int16_t{FENOSPACE} : int16_t{FEINVALOP};
  return FEOK;
}

// Works from the end of the line: the last blank starts the hex word, and " buffer" has to stand
// before it. On false, event may already hold bytes decoded so far.
bool EMS_LOG_LINE_EVENT(const std::string& line, std::string& event) {
  size_t end = line.size();
  while (end > 0 && (line[end - 1] == '\n' || line[end - 1] == '\r')) --end;
  size_t sp = line.rfind(' ', end == 0 ? 0 : end - 1);
  // sp has to be at least 7, or sp - 7 would wrap around as an unsigned position.
  if (sp == std::string::npos || sp < 7 || line.compare(sp - 7, 7, " buffer") != 0) return false;
  size_t hex = end - sp - 1;
  // Needs at least a whole header and at most 32767 bytes, two digits to a byte; an odd count is a
  // broken word.
  if (hex < 2 * SPI_HEADER_LENGTH || hex % 2 != 0 || hex > 2 * 0x7FFF) return false;
  event.assign(hex / 2, '\0');
  for (size_t i = 0; i < hex / 2; ++i) {
    int hi = hex_value(line[sp + 1 + 2 * i]), lo = hex_value(line[sp + 2 + 2 * i]);
    if (hi < 0 || lo < 0) return false;
    event[i] = static_cast<char>(hi << 4 | lo);
  }
  return SPI_BUFFER_VALID(event.data(), static_cast<int32_t>(event.size()));
}
