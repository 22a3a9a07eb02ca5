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

namespace {

std::string ssid_text(const SSID& s) {
  std::string owner(s.owner, 8);
  while (!owner.empty() && (owner.back() == ' ' || owner.back() == '\0')) owner.pop_back();
  for (char& c : owner)
    if (static_cast<unsigned char>(c) < 33 || static_cast<unsigned char>(c) > 126) c = '?';
  return owner + "." + std::to_string(s.number);
}

void append_value(std::string& out, const SPI_TOKEN& t) {
  int type = static_cast<int>(t.code >> 16);
  int type_len = type & 0xFF;
  int data_type = type >> 8;
  char tmp[32];
  if (data_type == 0x01) {
    out += '"';
    for (int i = 0; i < t.length; ++i) {
      unsigned char c = static_cast<unsigned char>(t.value[i]);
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
  if (type_len == t.length && (t.length == 1 || t.length == 2 || t.length == 4 || t.length == 8)) {
    long long v = 0;
    switch (t.length) {
      case 1: v = static_cast<signed char>(t.value[0]); break;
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
    std::snprintf(tmp, sizeof tmp, ":%04X/%d=", static_cast<unsigned>(t.code >> 16),
                  static_cast<int>(static_cast<int16_t>(t.code & 0xFFFF)));
    text += " " + ssid_text(t.ssid) + tmp;
    append_value(text, t);
  }
  return true;
}

std::string EMS_LOG_PATH() { return NODE_CURRENT().root + "/ems/collector.log"; }

int16_t EMS_COLLECTOR_SEND(const char* buffer, int32_t length) {
  std::string text;
  if (!EMS_DECODE(buffer, length, text)) return FEBADPARMVALUE;
  int64_t now = PLAT_NOW_US();
  std::time_t secs = static_cast<std::time_t>(now / 1000000);
  std::tm lt{};
  localtime_r(&secs, &lt);
  char stamp[64];
  size_t n = std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &lt);
  std::snprintf(stamp + n, sizeof stamp - n, ".%06lld ", static_cast<long long>(now % 1000000));
  std::string line = stamp + text + "\n";
  std::string dir = NODE_CURRENT().root + "/ems";
  ::mkdir(dir.c_str(), 0750);
  int fd = ::open(EMS_LOG_PATH().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0640);
  if (fd < 0) return errno == ENOSPC ? int16_t{FENOSPACE} : int16_t{FESECVIOL};
  ::flock(fd, LOCK_EX);
  ssize_t w = ::write(fd, line.data(), line.size());
  int err = errno;
  ::flock(fd, LOCK_UN);
  ::close(fd);
  if (w != static_cast<ssize_t>(line.size())) return err == ENOSPC || w >= 0 ? int16_t{FENOSPACE} : int16_t{FEINVALOP};
  return FEOK;
}
