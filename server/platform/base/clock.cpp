// The node's clock.
#include "platform/base/clock.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {

struct ClockVars {
  bool loaded = false;
  double scale = 1.0;
  int64_t epoch_us = 0;
  int64_t offset_us = 0;
};

ClockVars& vars() {
  static ClockVars v;
  return v;
}

int64_t read_clock(clockid_t id) {
  timespec ts{};
  clock_gettime(id, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

// Leaves out untouched on failure, so callers can preset a default. The whole text must be a
// number in range: "12x" is refused.
bool env_int64(const char* name, int64_t& out) {
  const char* s = std::getenv(name);
  if (s == nullptr || *s == '\0') return false;
  char* end = nullptr;
  errno = 0;
  long long v = std::strtoll(s, &end, 10);
  if (errno != 0 || *end != '\0') return false;
  out = v;
  return true;
}

// Reads the environment once and caches it until PLAT_CLOCK_RELOAD. A scale that is not a positive
// number falls back to 1.
const ClockVars& load() {
  ClockVars& v = vars();
  if (v.loaded) return v;
  v.loaded = true;
  v.scale = 1.0;
  if (const char* s = std::getenv("KAVO_CLOCK_SCALE"); s && *s) {
    char* end = nullptr;
    double d = std::strtod(s, &end);
    if (end != s && *end == '\0' && d > 0.0) v.scale = d;
  }
  v.offset_us = 0;
  env_int64("PLAT_CLOCK_OFFSET_US", v.offset_us);
  if (v.scale != 1.0 && !env_int64("KAVO_CLOCK_EPOCH_US", v.epoch_us)) {
    v.epoch_us = read_clock(CLOCK_REALTIME);
    // Published in the environment so that processes started from this one, and a later reload
    // here, scale from the same epoch.
    setenv("KAVO_CLOCK_EPOCH_US", std::to_string(v.epoch_us).c_str(), 1);
  }
  return v;
}

}  // namespace

double PLAT_CLOCK_SCALE() { return load().scale; }

int64_t PLAT_REAL_US() { return read_clock(CLOCK_REALTIME); }
int64_t PLAT_REAL_MONO_US() { return read_clock(CLOCK_MONOTONIC); }

// Only the time since the epoch is scaled: at scale 10, 3 real seconds after the epoch read as 30
// node seconds after it, plus the offset.
int64_t PLAT_NOW_US() {
  const ClockVars& v = load();
  int64_t real = read_clock(CLOCK_REALTIME);
  if (v.scale == 1.0) return real + v.offset_us;
  return v.epoch_us + static_cast<int64_t>(static_cast<double>(real - v.epoch_us) * v.scale) + v.offset_us;
}

int64_t PLAT_MONO_US() {
  const ClockVars& v = load();
  int64_t mono = read_clock(CLOCK_MONOTONIC);
  if (v.scale == 1.0) return mono;
  return static_cast<int64_t>(static_cast<double>(mono) * v.scale);
}

// Converts a duration, not a point in time, so neither epoch nor offset enters: at scale 10,
// 5000000 node microseconds are 500000 real ones.
int64_t PLAT_NODE_TO_REAL_US(int64_t node_us) {
  const ClockVars& v = load();
  if (v.scale == 1.0) return node_us;
  return static_cast<int64_t>(static_cast<double>(node_us) / v.scale);
}

int64_t PLAT_REAL_TO_NODE_US(int64_t real_us) {
  const ClockVars& v = load();
  if (v.scale == 1.0) return real_us;
  return static_cast<int64_t>(static_cast<double>(real_us) * v.scale);
}

// Converts a point in time. Times up to the epoch are not scaled, only shifted by the offset, and
// both branches agree at the epoch itself.
int64_t PLAT_REAL_TO_NODE_TIME_US(int64_t real_us) {
  const ClockVars& v = load();
  if (v.scale == 1.0 || real_us <= v.epoch_us) return real_us + v.offset_us;
  return v.epoch_us + static_cast<int64_t>(static_cast<double>(real_us - v.epoch_us) * v.scale) + v.offset_us;
}

void PLAT_CLOCK_RELOAD() { vars().loaded = false; }
