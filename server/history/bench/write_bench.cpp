// What the history writer writes to disk for what it stores: a few hundred
// intervals of records shaped as this host's family makes them (the system
// record, one CPU record of every CPU of the host, the process records of
// the busy processes; noisy figures, so packing saves what it saves on real
// ones) go through the HST01DB writer as the batching task sends them, and
// the process's write_bytes (/proc/self/io, the file and its write-ahead log
// and index, the last checkpoint at the close included) is divided by the
// bytes of the records stored.
//
//   history_write_bench [INTERVALS [PROCESSES [SAMPLES [record|interval]]]]
//   (300, 20, 2, interval: one message, one transaction, per interval)
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "history/hs_db.h"
#include "history/hs_records.h"
#include "platform/base/bigendian.h"
#include "platform/proc/procinfo.h"
#include "testing/node_fixture.h"

namespace {

int64_t write_bytes() {
  std::ifstream in("/proc/self/io");
  std::string key;
  int64_t v = 0;
  while (in >> key >> v)
    if (key == "write_bytes:") return v;
  return -1;
}

// The records of one kind and interval, packed, as the batching makes them.
struct Records {
  int16_t kind;
  char start[14];
  std::vector<std::vector<uint8_t>> out;
  void add(const uint8_t* unpacked) {
    uint8_t packed[HR_MAX_LENGTH + 64];
    KAVO_REC_HIST_MTD(kind, unpacked, packed);
    const int16_t pl = be_get_i16(packed, HR_REC_LENGTH);
    if (out.empty() || be_get_i16(out.back().data(), HX_DATA_LENGTH) + pl > HX_DATA_MAX) {
      out.emplace_back(HX_DATA, 0);
      be_put_i16(out.back().data(), HX_KIND, kind);
      std::memcpy(out.back().data() + HX_INTERVAL_START, start, 14);
      be_put_i16(out.back().data(), HX_SEQUENCE, static_cast<int16_t>(out.size()));
    }
    std::vector<uint8_t>& r = out.back();
    r.insert(r.end(), packed, packed + pl);
    be_put_i16(r.data(), HX_DATA_LENGTH, static_cast<int16_t>(r.size() - HX_DATA));
  }
};

}  // namespace

int main(int argc, char** argv) {
  const int intervals = argc > 1 ? std::atoi(argv[1]) : 300;
  const int processes = argc > 2 ? std::atoi(argv[2]) : 20;
  const int samples = argc > 3 ? std::atoi(argv[3]) : 2;
  const bool batched = argc <= 4 || std::string(argv[4]) != "record";
  TestNode node("BACKEND cpu real\n");
  const int cpus = PI_CPU_COUNT();
  const char* name = "$DATA.HIST.HST01DB";
  HISTORY_CONFIG_DEFAULTS();
  HISTORY_CONFIG_SET_NAME(1, name, static_cast<int16_t>(std::strlen(name)));
  if (HISTORY_CHECK_LEVELS() != -1) return 1;
  HISTORY_DB_SET_DELAYS(0, 0);
  HST01DB_WRITER w;
  HST01DB_WRITER_INIT(w);
  std::mt19937 rng(1);
  const int64_t base = HISTORY_INTERVAL_TIME("20240501000000"), step = 10000000;
  int64_t stored = 0, records = 0;
  ::sync();
  const int64_t before = write_bytes();
  for (int i = 0; i < intervals; ++i) {
    char start[16];
    HISTORY_INTERVAL_TEXT(base + i * step, start);
    std::vector<Records> batch;
    uint8_t r[HR_MAX_LENGTH];
    batch.push_back({HK_SYSTEM, {}, {}});
    std::memcpy(batch.back().start, start, 14);
    INIT_KAVO_REC_HIST_SYSTEM(r);
    for (int s = 0; s < samples; ++s) HISTORY_CONSOL_DETAIL_SYSTEM_S(step / samples, r);
    batch.back().add(r);
    batch.push_back({HK_CPU, {}, {}});
    std::memcpy(batch.back().start, start, 14);
    for (int16_t c = 0; c < cpus; ++c) {
      INIT_KAVO_REC_HIST_CPU(r, c);
      for (int s = 0; s < samples; ++s) {
        HIST_CPU_FIGURES f{};
        f.cpu = c;
        f.elapsed_us = step / samples;
        f.busy_us = static_cast<int64_t>(rng() % static_cast<unsigned>(f.elapsed_us));
        f.interrupt_us = static_cast<int64_t>(rng() % 100000);
        f.idle_us = f.elapsed_us - f.busy_us;
        f.memory_free = static_cast<int32_t>(rng() % 1000000);
        f.page_faults = rng() % 500;
        f.processes_created = i * 3 + rng() % 3;
        f.processes_deleted = i * 3;
        f.disk_ios = rng() % 2000;
        f.disk_cache_hits = rng() % 1000;
        f.dispatches = rng() % 50000;
        f.queue_length_us = static_cast<int64_t>(rng() % 20000000);
        f.pcb[1] = static_cast<int16_t>(200 + rng() % 50);
        f.pcb[2] = static_cast<int16_t>(800 - f.pcb[1]);
        f.vm_allocated_pages = 1000000 + rng() % 1000;
        f.vm_available_pages = 3000000 + rng() % 1000;
        f.page_size = 4096;
        HISTORY_CONSOL_DETAIL_CPU_S(f, r);
      }
      batch.back().add(r);
    }
    batch.push_back({HK_PROCESS, {}, {}});
    std::memcpy(batch.back().start, start, 14);
    for (int p = 0; p < processes; ++p) {
      HISTORY_INFO_PROCESS info{};
      info.cpu = static_cast<int16_t>(p % cpus);
      info.pin = static_cast<int16_t>(100 + p);
      info.process_type = '2';
      info.primary = 1;
      std::snprintf(info.program_file.text, sizeof info.program_file.text, "$SYSTEM.SYSTEM.PROG%04d", p);
      info.program_file.length = static_cast<int16_t>(std::strlen(info.program_file.text));
      std::snprintf(info.oss_path.text, sizeof info.oss_path.text, "/usr/lib/host/program-%d", p);
      info.oss_path.length = static_cast<int16_t>(std::strlen(info.oss_path.text));
      info.creation_time = base - 1000000LL * p;
      info.priority_current = info.priority_initial = 150;
      INIT_KAVO_REC_HIST_PROCESS(r, "", 0, info.cpu, info.pin);
      for (int s = 0; s < samples; ++s) {
        info.elapsed_us = step / samples;
        info.busy_us = static_cast<int64_t>(rng() % 5000000);
        info.memory_used = static_cast<int32_t>(1000 + rng() % 100000);
        info.messages_sent = rng() % 1000;
        info.messages_received = rng() % 1000;
        HISTORY_CONSOL_DETAIL_PROCESS_S(info, r);
      }
      batch.back().add(r);
    }
    // As the batching hands them on: one message per record, or the
    // interval's records together in messages of up to seven records.
    std::vector<uint8_t> message;
    auto send = [&]() {
      if (message.empty()) return true;
      const bool ok = HST01DB_WRITER_MESSAGE(w, message.data(), static_cast<int32_t>(message.size())) == HX_WRITTEN;
      message.clear();
      return ok;
    };
    for (Records& k : batch)
      for (size_t n = 0; n < k.out.size(); ++n) {
        std::vector<uint8_t>& rec = k.out[n];
        if (n + 1 == k.out.size()) be_put_u16(rec.data(), HX_RECORD_FLAGS, HX_FLAG_LAST);
        be_put_i16(rec.data(), HX_RECORD_LENGTH, static_cast<int16_t>(rec.size()));
        if (!batched || message.size() + rec.size() > static_cast<size_t>(HST01DB_MESSAGE_MAX))
          if (!send()) return 2;
        message.insert(message.end(), rec.begin(), rec.end());
        stored += static_cast<int64_t>(rec.size());
        ++records;
      }
    if (!send()) return 2;
  }
  HST01DB_WRITER_CLOSE(w);
  ::sync();
  const int64_t written = write_bytes() - before;
  std::printf("intervals %d, CPUs %d, processes %d, samples %d, %s: %lld records, %lld bytes stored (%.0f an "
              "interval)\n",
              intervals, cpus, processes, samples, batched ? "a message an interval" : "a message a record",
              static_cast<long long>(records), static_cast<long long>(stored), static_cast<double>(stored) / intervals);
  std::printf("written %lld bytes: %.1f times the bytes stored (goal at most 4)\n", static_cast<long long>(written),
              static_cast<double>(written) / static_cast<double>(stored));
  return 0;
}
