// kavo-probe measure: measures CPUs (type 1) and processes (type 2) of the
// node for some seconds and prints each record's busy time over the window.
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/bigendian.h"
#include "platform/base/clock.h"
#include "platform/measure/meas.h"
#include "platform/measure/meas_layout.h"
#include "platform/names/names.h"
#include "platform/probe/probe.h"
#include "platform/time/time.h"

namespace {

// Builds a big-endian configuration block with one CPU entry and one process entry, then opens,
// configures and starts a measurement with it. After sleeping through the window it stops the
// measurement, reads the difference records in batches and prints busy time against elapsed time.
// Finally it closes the measurement and removes its data file.
void add_record(std::vector<uint8_t>& b, int16_t index, int16_t len) {
  std::vector<uint8_t> r(len, ' ');
  be_put_i16(r.data(), 0, index);
  be_put_i16(r.data(), 2, len);
  be_put_i16(r.data(), 4, -1);
  if (len >= 8) {
    be_put_i16(r.data(), 6, -1);
    std::memcpy(r.data() + 8, "$*      ", 8);
  }
  // From byte 4 the block holds a two-byte offset per index, and only the first entry of an index
  // sets it. This must run before the insert, while b.size() is still the new entry's start: 62
  // for the CPU entry, 68 for the process entry.
  if (be_get_i16(b.data(), 4 + 2 * index) == 0) be_put_i16(b.data(), 4 + 2 * index, static_cast<int16_t>(b.size()));
  b.insert(b.end(), r.begin(), r.end());
}

int cmd_measure(const std::vector<std::string>& args) {
  int seconds = args.empty() ? 2 : std::max(1, std::atoi(args[0].c_str()));
  std::vector<uint8_t> b(62, 0);
  be_put_i16(b.data(), 0, 50);
  add_record(b, MEAS_INDEX_CPU, 6);
  add_record(b, MEAS_INDEX_PROCESS, 40);
  b.resize(b.size() + 4);
  be_put_i16(b.data(), b.size() - 4, 51);
  be_put_i16(b.data(), b.size() - 2, 4);
  // The total length goes in last, when the block has stopped growing: 62 + 6 + 40 + 4 = 112
  // bytes.
  be_put_i16(b.data(), 2, static_cast<int16_t>(b.size()));
  char ctl[200];
  std::memset(ctl, 0xFF, sizeof ctl);
  int16_t fn = -1, id = -1;
  int16_t e = MEASOPEN("$SYSTEM.SYSTEM.DPROBE", 21, &fn);
  // A step runs only while e is still 0, so the number printed below belongs to the first step
  // that failed.
  if (e == 0) e = MEASCONFIGURE(ctl, fn, &id, reinterpret_cast<const char*>(b.data()));
  if (e == 0) e = MEASCONTROL(ctl, id, 0);
  if (e != 0) {
    std::printf("Measure error %d\n", e);
    return 1;
  }
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  MEASCONTROL(ctl, id, -1, 0);
  std::vector<char> buf(32000);
  int64_t cont = 0;
  // cont starts at 0 and carries the read position between calls; a 0 handed back ends the loop.
  do {
    int32_t got = 0;
    e = MEASREAD_DIFF_(fn, nullptr, 0, buf.data(), 32000, &got, &cont);
    if (e != 0) break;
    for (int32_t pos = 0; pos < got;) {
      int16_t idx = be_get_i16(buf.data(), pos);
      int64_t delta = be_get_i64(buf.data(), pos + 18);
      // Only two record types were configured, so what is not a CPU record is read as a process
      // record. Each branch must advance pos by its own record length.
      if (idx == MEAS_INDEX_CPU) {
        std::printf("CPU %2d      busy %10lld us of %lld us\n", be_get_i16(buf.data(), pos + MEAS_CPU_CPU),
                    static_cast<long long>(be_get_i64(buf.data(), pos + MEAS_CPU_BUSY_TIME)),
                    static_cast<long long>(delta));
        pos += MEAS_LEN_CPU;
      } else {
        std::printf("%2d,%-5d pid %-7d busy %10lld us of %lld us\n", be_get_i16(buf.data(), pos + MEAS_PROCESS_CPU),
                    be_get_i16(buf.data(), pos + MEAS_PROCESS_PIN), be_get_i32(buf.data(), pos + MEAS_PROCESS_OSS_PID),
                    static_cast<long long>(be_get_i64(buf.data(), pos + MEAS_PROCESS_CPU_BUSY_TIME)),
                    static_cast<long long>(delta));
        pos += MEAS_LEN_PROCESS;
      }
    }
  } while (cont != 0);
  MEASCLOSE(fn);
  std::string path;
  if (PLAT_NAME_TO_PATH("$SYSTEM.SYSTEM.DPROBE", path) == 0) std::remove(path.c_str());
  return e == 0 ? 0 : 1;
}

PROBE_COMMAND reg("measure", "measure [SECONDS]: CPU and process busy time over a window", cmd_measure);

}  // namespace
