// kavo-probe time: the platform's time procedures from the shell.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/base/clock.h"
#include "platform/probe/probe.h"
#include "platform/time/time.h"

namespace {

// Runs the platform's time procedures on values from the command line and prints what they return.
// cmd_time picks the operation by word and exact argument count, parses each number strictly
// through parse_int64, and answers bad input with the usage text and exit code 2. An error from a
// procedure gives exit code 1. Timestamps shown to people go through print_ts, which puts the raw
// number beside its calendar form.
bool parse_int64(const std::string& s, int64_t& out) {
  // Needed because strtoll on an empty string would stop at the terminator and pass for a valid 0.
  if (s.empty()) return false;
  char* end = nullptr;
  // strtoll sets errno on overflow but does not clear it on success, so an old value would reject
  // a good number.
  errno = 0;
  long long v = std::strtoll(s.c_str(), &end, 10);
  if (errno != 0 || *end != '\0') return false;
  out = v;
  return true;
}

// Accepts a name or a number: lct-gmt and 2 both give 2. Numbers outside 0 to 3 pass as well if
// they fit in 16 bits, and reach CONVERTTIMESTAMP as they are.
bool parse_direction(const std::string& s, int16_t& out) {
  static const char* names[4] = {"gmt-lct", "gmt-lst", "lct-gmt", "lst-gmt"};
  for (int16_t i = 0; i < 4; ++i)
    if (s == names[i]) {
      out = i;
      return true;
    }
  int64_t v = 0;
  if (!parse_int64(s, v) || v < -32768 || v > 32767) return false;
  out = static_cast<int16_t>(v);
  return true;
}

std::string fields_text(int64_t julian) {
  int16_t f[8];
  int32_t jdn = INTERPRETTIMESTAMP(julian, f);
  // A negative day number means there is no valid date, so this return must come before the fields
  // are formatted and before days is indexed.
  if (jdn < 0) return "(not a timestamp of years 1 to 9999)";
  static const char* days[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  char buf[96];
  // Milliseconds and microseconds are printed as three digits each and read as one six-digit
  // fraction: 7 and 45 give .007045.
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d%03d %s (day %d)", f[0], f[1], f[2], f[3], f[4],
                f[5], f[6], f[7], days[DAYOFWEEK(jdn)], jdn);
  return buf;
}

void print_ts(const char* label, int64_t julian) {
  std::printf("%-22s %20lld  %s\n", label, static_cast<long long>(julian), fields_text(julian).c_str());
}

int cmd_now() {
  // One reading serves all three lines, so GMT and both local times show the same instant.
  const int64_t gmt = JULIANTIMESTAMP(JT_GMT);
  print_ts("GMT", gmt);
  print_ts("local civil time", CONVERTTIMESTAMP(gmt, CT_GMT_TO_LCT));
  print_ts("local standard time", CONVERTTIMESTAMP(gmt, CT_GMT_TO_LST));
  print_ts("host started (GMT)", JULIANTIMESTAMP(JT_LOAD_GMT));
  // Printed as a bare number, without the calendar text that print_ts would add.
  std::printf("%-22s %20lld\n", "processor clock", static_cast<long long>(JULIANTIMESTAMP(JT_PROCESSOR)));
  int16_t t[7];
  TIME(t);
  std::printf("%-22s %04d-%02d-%02d %02d:%02d:%02d.%02d\n", "TIME", t[0], t[1], t[2], t[3], t[4], t[5], t[6]);
  int16_t w[3];
  TIMESTAMP(w);
  // Joins three 16-bit words, highest first. The uint16_t casts keep a negative word from filling
  // the bits above it: words 1, -32768 and 2 give 6442450946.
  const unsigned long long cs = (static_cast<unsigned long long>(static_cast<uint16_t>(w[0])) << 32) |
                                (static_cast<unsigned long long>(static_cast<uint16_t>(w[1])) << 16) |
                                static_cast<uint16_t>(w[2]);
  std::printf("%-22s %20llu  (words %d %d %d)\n", "TIMESTAMP (cs)", cs, w[0], w[1], w[2]);
  std::printf("%-22s %20lld\n", "process CPU time (us)", static_cast<long long>(MYPROCESSTIME()));
  const char* tz = std::getenv("TZ");
  std::printf("%-22s %s\n", "TZ", tz != nullptr ? tz : "(unset: the host's /etc/localtime)");
  std::printf("%-22s %g\n", "clock scale", PLAT_CLOCK_SCALE());
  return 0;
}

// Returns 2 so that a caller can print the usage and leave in one statement.
int usage_error() {
  std::fprintf(stderr,
               "usage: kavo-probe time now\n"
               "       kavo-probe time convert TS DIRECTION   (0 gmt-lct, 1 gmt-lst, 2 lct-gmt, 3 lst-gmt)\n"
               "       kavo-probe time interpret TS\n"
               "       kavo-probe time compute Y M D h m s ms us\n"
               "       kavo-probe time interval US\n"
               "       kavo-probe time contime CENTISECONDS\n");
  return 2;
}

int cmd_time(const std::vector<std::string>& args) {
  if (args.empty()) return usage_error();
  const std::string& sub = args[0];
  if (sub == "now" && args.size() == 1) return cmd_now();

  if (sub == "convert" && args.size() == 3) {
    int64_t ts = 0;
    int16_t dir = 0;
    if (!parse_int64(args[1], ts) || !parse_direction(args[2], dir)) return usage_error();
    int16_t error = 0;
    int64_t out = CONVERTTIMESTAMP(ts, dir, -1, &error);
    print_ts("in", ts);
    print_ts("out", out);
    std::printf("error %d\n", error);
    return error == 0 ? 0 : 1;
  }
  if (sub == "interpret" && args.size() == 2) {
    int64_t ts = 0;
    if (!parse_int64(args[1], ts)) return usage_error();
    int16_t f[8];
    int32_t jdn = INTERPRETTIMESTAMP(ts, f);
    std::printf("day %d fields %d %d %d %d %d %d %d %d\n", jdn, f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7]);
    // The weekday is asked for only with a valid day number; a negative one makes the command
    // return 1.
    if (jdn >= 0) std::printf("day of week %d\n", DAYOFWEEK(jdn));
    return jdn < 0 ? 1 : 0;
  }
  if (sub == "compute" && args.size() == 9) {
    int16_t f[8];
    for (int i = 0; i < 8; ++i) {
      int64_t v = 0;
      // Argument i + 1 skips the operation word. The range check comes before the cast, which
      // would otherwise turn 70000 into 4464 without a word.
      if (!parse_int64(args[static_cast<size_t>(i) + 1], v) || v < -32768 || v > 32767) return usage_error();
      f[i] = static_cast<int16_t>(v);
    }
    int16_t error = 0;
    int64_t ts = COMPUTETIMESTAMP(f, &error);
    std::printf("%lld error %d\n", static_cast<long long>(ts), error);
    return error == 0 ? 0 : 1;
  }
  if (sub == "interval" && args.size() == 2) {
    int64_t us = 0;
    if (!parse_int64(args[1], us)) return usage_error();
    int16_t h, m, s, ms, u;
    // The days are the return value and the smaller units come back through the pointers:
    // 90061000001 us is 1 day, 1 h, 1 min, 1 s, 0 ms and 1 us.
    int32_t days = INTERPRETINTERVAL(us, &h, &m, &s, &ms, &u);
    std::printf("%d days %d h %d min %d s %d ms %d us\n", days, h, m, s, ms, u);
    return 0;
  }
  if (sub == "contime" && args.size() == 2) {
    int64_t cs = 0;
    if (!parse_int64(args[1], cs)) return usage_error();
    int16_t d[7];
    // Splits the count into three words, highest first, the reverse of the join in cmd_now:
    // 4294967297 becomes 1, 0, 1. Bits above the low 48 are dropped.
    CONTIME(d, static_cast<int16_t>((cs >> 32) & 0xFFFF), static_cast<int16_t>((cs >> 16) & 0xFFFF),
            static_cast<int16_t>(cs & 0xFFFF));
    std::printf("%d %d %d %d %d %d %d\n", d[0], d[1], d[2], d[3], d[4], d[5], d[6]);
    // A negative first word is taken as failure and gives exit code 1, after the words have been
    // printed.
    return d[0] < 0 ? 1 : 0;
  }
  return usage_error();
}

PROBE_COMMAND reg("time", "now|convert TS DIR|interpret TS|compute Y M D h m s ms us|interval US|contime CS",
                  cmd_time);

}  // namespace
