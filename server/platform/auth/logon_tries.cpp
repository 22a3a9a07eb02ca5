// Failed logons are slowed: the logon request of the monitor server and the
// node's FTP service both go through here.
#include "platform/auth/logon_tries.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/base/bigendian.h"
#include "platform/base/clock.h"
#include "platform/ems/ems.h"
#include "platform/node/node.h"
#include "platform/spi/spi.h"

namespace {

// One record of the file, big-endian: hash (8), tries (4), 4 zero bytes,
// node-clock time of the last try (8).
constexpr size_t kRecord = 24;
constexpr size_t kMaxRecords = 1024;

struct TRIES {
  uint64_t key = 0;
  int32_t tries = 0;
  int64_t last_us = 0;
};

std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// FNV-1a over a kind letter and the text: the file never holds the text.
uint64_t key_of(char kind, const std::string& text) {
  uint64_t h = 14695981039346656037ULL;
  auto add = [&](unsigned char b) {
    h ^= b;
    h *= 1099511628211ULL;
  };
  add(static_cast<unsigned char>(kind));
  add(0);
  for (char c : text) add(static_cast<unsigned char>(c));
  return h == 0 ? 1 : h;
}

std::string tries_path() { return NODE_CURRENT().root + "/logon-tries"; }

// The file, locked for the caller: -1 when it cannot be had.
int open_locked() {
  int fd = ::open(tries_path().c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return -1;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::flock(fd, LOCK_EX) != 0) {
    ::close(fd);
    return -1;
  }
  if ((st.st_mode & 077) != 0) ::fchmod(fd, 0600);
  return fd;
}

std::vector<TRIES> read_all(int fd, int64_t now) {
  std::vector<TRIES> out;
  std::vector<char> bytes(kRecord * kMaxRecords);
  ssize_t n = ::pread(fd, bytes.data(), bytes.size(), 0);
  for (ssize_t at = 0; n > 0 && at + static_cast<ssize_t>(kRecord) <= n; at += kRecord) {
    TRIES t;
    t.key = static_cast<uint64_t>(be_get_i64(bytes.data(), static_cast<int32_t>(at)));
    t.tries = be_get_i32(bytes.data(), static_cast<int32_t>(at + 8));
    t.last_us = be_get_i64(bytes.data(), static_cast<int32_t>(at + 16));
    // Forgotten after a long quiet; a time ahead of the clock is not kept.
    if (t.key == 0 || t.tries <= 0 || now - t.last_us >= AUTH_TRY_FORGET_US || t.last_us > now + AUTH_TRY_WAIT_CAP_US * 64)
      continue;
    out.push_back(t);
  }
  return out;
}

void write_all(int fd, std::vector<TRIES>& all) {
  if (all.size() > kMaxRecords) {
    // The most recent ones stay.
    std::sort(all.begin(), all.end(), [](const TRIES& a, const TRIES& b) { return a.last_us > b.last_us; });
    all.resize(kMaxRecords);
  }
  std::vector<char> bytes(kRecord * all.size(), 0);
  for (size_t i = 0; i < all.size(); ++i) {
    int32_t at = static_cast<int32_t>(i * kRecord);
    be_put_i64(bytes.data(), at, static_cast<int64_t>(all[i].key));
    be_put_i32(bytes.data(), at + 8, all[i].tries);
    be_put_i64(bytes.data(), at + 16, all[i].last_us);
  }
  if (!bytes.empty()) (void)!::pwrite(fd, bytes.data(), bytes.size(), 0);
  (void)!::ftruncate(fd, static_cast<off_t>(bytes.size()));
}

TRIES& record(std::vector<TRIES>& all, uint64_t key) {
  for (TRIES& t : all)
    if (t.key == key) return t;
  all.push_back(TRIES{key, 0, 0});
  return all.back();
}

// Text from a client as an event shows it: printable, bounded.
std::string shown(const std::string& s, size_t most) {
  std::string out;
  for (char c : s.substr(0, most)) out += (c >= 32 && c < 127) ? c : '?';
  if (s.size() > most) out += "...";
  return out;
}

void log_event(const std::string& text) {
  char buf[2048];
  SSID own = SSID_MAKE("JQS", 0, 0);
  SSID sys = SSID_MAKE("TANDEM", 12, 0x4706);
  if (EMSINIT(buf, sizeof buf, own, 0, TKN_TEXT, "", 0) != SPI_OK) return;
  const char minus_one[2] = {'\xFF', '\xFF'};
  EMSADDTOKENS(buf, sys, EMS_TKN_EMPHASIS, minus_one, 2);
  EMSADDTOKENS(buf, sys, TKN_TEXT, text.data(), static_cast<int16_t>(text.size()));
  char used[2];
  EMSGETTKN(buf, TKN_USED_LENGTH, used, 2);
  EMS_COLLECTOR_SEND(buf, be_get_u16(used, 0));
}

}  // namespace

int64_t AUTH_TRY_WAIT_US(int32_t tries) {
  if (tries < AUTH_FREE_TRIES) return 0;
  int32_t doublings = std::min(tries - AUTH_FREE_TRIES, 30);
  int64_t wait = AUTH_TRY_WAIT_FIRST_US << doublings;
  return std::min(wait, AUTH_TRY_WAIT_CAP_US);
}

int64_t AUTH_LOGON_TRY(const std::string& user, const std::string& address) {
  int64_t now = PLAT_NOW_US();
  int fd = open_locked();
  if (fd < 0) {
    // Without the file every try waits as if at the cap: no guessing at
    // full speed because the file cannot be written.
    return AUTH_TRY_WAIT_CAP_US;
  }
  std::vector<TRIES> all = read_all(fd, now);
  TRIES& u = record(all, key_of('U', upper(user)));
  TRIES& a = record(all, key_of('A', address));
  // This try's turn: after the wait its name's and its address's tries ask
  // for, counted from the try before it (tries that come together queue up).
  int64_t turn = now;
  for (const TRIES* t : {&u, &a})
    if (t->tries > 0) turn = std::max(turn, t->last_us + AUTH_TRY_WAIT_US(t->tries));
  // Never more than the cap from now: tries taken together on many
  // connections cannot push the real user's turn far away.
  turn = std::min(turn, now + AUTH_TRY_WAIT_CAP_US);
  for (TRIES* t : {&u, &a}) {
    t->tries = std::min(t->tries + 1, 1000000);
    t->last_us = turn;
  }
  write_all(fd, all);
  ::close(fd);
  return turn - now;
}

void AUTH_LOGON_RESULT(const std::string& user, const std::string& address, bool accepted, const char* service) {
  if (!accepted) {
    log_event(AUTH_LOGON_FAILED_TEXT(user, address, service));
    return;
  }
  int64_t now = PLAT_NOW_US();
  int fd = open_locked();
  if (fd < 0) return;
  std::vector<TRIES> all = read_all(fd, now);
  uint64_t ku = key_of('U', upper(user)), ka = key_of('A', address);
  std::erase_if(all, [&](const TRIES& t) { return t.key == ku || t.key == ka; });
  write_all(fd, all);
  ::close(fd);
}

std::string AUTH_LOGON_FAILED_TEXT(const std::string& user, const std::string& address, const char* service) {
  return "Logon failed: user " + shown(user, 64) + " from " + shown(address, 64) + " (" +
         (service ? service : "logon") + ")";
}
