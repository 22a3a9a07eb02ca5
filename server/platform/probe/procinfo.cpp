// kavo-probe processes / cpus / cpu-down / cpu-up: process and processor
// information of the node, and simulated CPU events.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/base/bigendian.h"
#include "platform/proc/procinfo.h"
#include "platform/probe/probe.h"

namespace {

// Lists processes and logical CPUs from the packed attribute buffers of the platform's information
// calls, and marks a CPU down or up. For both lists the order of the attribute numbers fixes the
// byte offsets at which the values are read, so the two must change together. The two marking
// commands share set_cpu and differ only in the flag.
int cmd_processes(const std::vector<std::string>& args) {
  int first = 0, last = PI_CPU_COUNT() - 1;
  // A CPU argument sets both bounds, so the loop below runs once; otherwise it covers 0 to the
  // count minus 1.
  if (!args.empty()) first = last = std::atoi(args[0].c_str());
  // These nine attributes make one record: six 2-byte values at 0 to 10, the 8-byte time at 12,
  // pages at 20, the name length at 22 and the name from 24.
  const int16_t attrs[] = {37, 38, 42, 43, 32, 2, 30, 54, 4};
  std::printf("CPU   PIN  PRI INIT STATE  USER      TIME(us)  PAGES PROGRAM\n");
  static int16_t buf[16000];
  for (int cpu = first; cpu <= last; ++cpu) {
    int16_t pin = 0;
    // pin is passed by address and carries the position, so PI_MORE leads to another call that
    // goes on from there. It starts at 0 again for each CPU.
    for (;;) {
      int16_t len = 0, n = 0;
      int16_t err = PROCESS_GETINFOLIST_(static_cast<int16_t>(cpu), &pin, nullptr, 0, nullptr, attrs, 9, buf,
                                         16000, &len, &n, PI_SEARCH_ALL);
      if (err != PI_OK && err != PI_MORE) {
        std::printf("%3d   (error %d)\n", cpu, err);
        // An error ends only this CPU's list; the next CPU is still tried.
        break;
      }
      const char* b = reinterpret_cast<const char*>(buf);
      int at = 0;
      for (int i = 0; i < n; ++i) {
        int c = be_get_i16(b, at), p = be_get_u16(b, at + 2), pri = be_get_i16(b, at + 4),
            ini = be_get_i16(b, at + 6), st = be_get_u16(b, at + 8), user = be_get_u16(b, at + 10);
        long long t = static_cast<long long>(be_get_i64(b, at + 12));
        int pages = be_get_i16(b, at + 20);
        int plen = be_get_u16(b, at + 22);
        std::printf("%3d %5d %4d %4d %#06x %3d,%-3d %12lld %6d %.*s\n", c, p, pri, ini, st, user >> 8, user & 255, t,
                    pages, plen, b + at + 24);
        // Names are padded to an even length: a 21-byte name takes 22 bytes, so the next record
        // starts 46 bytes further on.
        at += 24 + ((plen + 1) & ~1);
      }
      if (err != PI_MORE) break;
    }
  }
  return 0;
}

int cmd_cpus(const std::vector<std::string>&) {
  int32_t st = PROCESSORSTATUS();
  const int16_t attrs[] = {4, 5, 8, 51, 52, 53, 48};
  std::printf("logical CPUs: %d\n", st >> 16);
  for (int cpu = 0; cpu < (st >> 16); ++cpu) {
    // The high half of st is the CPU count and the low half has one bit per CPU, CPU 0 in the
    // highest: 0x0002C000 means two CPUs, both up.
    bool up = (st & (0x8000 >> cpu)) != 0;
    int16_t buf[64], len = 0;
    // A CPU whose bit is off is not queried, and one whose query fails is shown as down too.
    if (!up || PROCESSOR_GETINFOLIST_(nullptr, 0, static_cast<int16_t>(cpu), attrs, 7, buf, 64, &len) != PI_OK) {
      std::printf("CPU %2d  down\n", cpu);
      continue;
    }
    const char* b = reinterpret_cast<const char*>(buf);
    // Three 4-byte values, three 8-byte times, then a length at 36 and its text at 38. The times
    // are divided by 1000000 to print seconds.
    std::printf("CPU %2d  up  page %d  memory %d pages  free %d  since load %lld s  busy %lld s  idle %lld s  %.*s\n",
                cpu, be_get_i32(b, 0), be_get_i32(b, 4), be_get_i32(b, 8),
                static_cast<long long>(be_get_i64(b, 12) / 1000000), static_cast<long long>(be_get_i64(b, 20) / 1000000),
                static_cast<long long>(be_get_i64(b, 28) / 1000000), be_get_u16(b, 36), b + 38);
  }
  return 0;
}

int set_cpu(const std::vector<std::string>& args, bool down) {
  if (args.size() != 1) {
    std::fprintf(stderr, "usage: kavo-probe cpu-%s CPU\n", down ? "down" : "up");
    return 2;
  }
  int cpu = std::atoi(args[0].c_str());
  if (PI_CPU_SET_DOWN(static_cast<int16_t>(cpu), down) != 0) {
    std::fprintf(stderr, "the node has no CPU %s\n", args[0].c_str());
    return 1;
  }
  std::printf("CPU %d marked %s\n", cpu, down ? "down" : "up");
  return 0;
}
int cmd_cpu_down(const std::vector<std::string>& a) { return set_cpu(a, true); }
int cmd_cpu_up(const std::vector<std::string>& a) { return set_cpu(a, false); }

PROBE_COMMAND r1("processes", "[CPU]        processes of each CPU (or one)", cmd_processes);
PROBE_COMMAND r2("cpus", "               logical CPUs, up or down, with their figures", cmd_cpus);
PROBE_COMMAND r3("cpu-down", "CPU         simulated event: mark a logical CPU down", cmd_cpu_down);
PROBE_COMMAND r4("cpu-up", "CPU           simulated event: the CPU is up again", cmd_cpu_up);

}  // namespace
