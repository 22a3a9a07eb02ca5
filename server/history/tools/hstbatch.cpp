// kavo-hstbatch on NAME INTERVALS | off SAMPLES: the history batching task
// in a task-runtime process, fed as the main process feeds it.
//
// on: four simulated CPU collectors sample every 10 seconds (node clock),
// merge their CPU samples and, when HISTORY_DUMP ends an interval, send
// their records in a collector message block; every 1008 entry goes to the
// batching task's queue (depth 4000), whose history-write messages go to a
// writer task standing in for process control and the HST01DB writer.
// Prints "sent <interval> <cpu> <busy> <samples>" per record sent and, at the
// end, "written N", "peak P".
// off: history disabled (no HST01DB, dump interval 0, so every sample ends
// an interval): 16 CPUs x 50 processes send every sample. Prints "sent N",
// "handled N", "backlog_max B" (messages still queued when a sample
// begins), "peak P", "stalled S" (writes that had to wait for room).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "history/hs_batch.h"
#include "history/hs_msg.h"
#include "platform/base/bigendian.h"
#include "platform/base/clock.h"
#include "platform/time/time.h"
#include "runtime/lb_xmem.h"
#include "runtime/tds.h"

namespace {

HST01DB_WRITER g_writer;
int16_t g_history_queue = -1;

void writer_task() {
  TDS_TASK_SETNAME("DB-HST01DB", 10);
  static char buf[HX_RECORD_MAX];
  for (;;) {
    TDS_ITASK_READ(buf, sizeof buf);
    int16_t q = TDS_CURRENT_TCB()->own_queue;
    int32_t n = 0;
    TDS_AWAITIOX(&q, nullptr, &n);
    HST01DB_WRITER_MESSAGE(g_writer, buf, n);
  }
}

int16_t start_history(int16_t writer_queue, HISTORY_STARTSTOP* lists) {
  int16_t q = -1;
  TDS_TASK_START(TASK_HISTORY_BATCH, &q, HISTORY_TASK_QUEUE_DEPTH, 0, 0, 0, HISTORY_TASK_STACK);
  TDS_STARTUP_MSG_WRITE({writer_queue});
  auto a = reinterpret_cast<uintptr_t>(lists);
  TDS_STARTUP_MSG_WRITE32({static_cast<int32_t>(a & 0xFFFFFFFFu), static_cast<int32_t>(a >> 32)});
  return q;
}

// The main process's unloading of a collector's blocks.
int32_t unload_to_history(MSG_BLOCK& b) {
  int32_t sent = 0;
  void* blk = nullptr;
  while (UT_MSG_BLOCK_READ(b, blk)) {
    int32_t pos = 0;
    const uint8_t* d = nullptr;
    int16_t type = 0, len = 0;
    while (UT_MSG_BLOCK_UNLOAD(blk, pos, d, &type, &len)) {
      if (type != KAVO_MSG_REC_HIST_CODE) continue;
      int16_t q = g_history_queue;
      TDS_ITASK_WRITE(&q, const_cast<char*>(reinterpret_cast<const char*>(d)), len);
      ++sent;
    }
    LB_XMEM_PUT(blk);
  }
  return sent;
}

void on(const char* name, int intervals) {
  HISTORY_CONFIG_SET_NAME(1, name, static_cast<int16_t>(std::strlen(name)));
  if (HISTORY_CHECK_LEVELS() != -1) std::exit(1);
  HISTORY_DB_SET_DELAYS(0, 100);
  HISTORY_STARTED = -1;
  int16_t wq = -1;
  TDS_TASK_START(writer_task, &wq, 100);
  static HISTORY_STARTSTOP lists;
  HISTORY_STARTSTOP_INIT(lists);
  g_history_queue = start_history(wq, &lists);
  int64_t i = HISTORY_CONFIG_BLOCK().level[0].dump_interval;
  int64_t due = (JULIANTIMESTAMP() / i + 1) * i;
  uint8_t running[4][HR_CPU_LENGTH];
  int64_t busy[4] = {0, 0, 0, 0};
  for (int16_t c = 0; c < 4; ++c) INIT_KAVO_REC_HIST_CPU(running[c], c);
  int sample = 0;
  for (int done = 0; done < intervals;) {
    TDS_DELAY(1000);
    ++sample;
    for (int16_t c = 0; c < 4; ++c) {
      HIST_CPU_FIGURES f{};
      f.cpu = c;
      f.elapsed_us = 10000000;
      f.busy_us = sample * 10 + c;
      f.page_size = 4096;
      HISTORY_CONSOL_DETAIL_CPU_S(f, running[c]);
      busy[c] += f.busy_us;
    }
    if (HISTORY_DUMP(due) != -1) continue;
    MSG_BLOCK b;
    UT_MSG_BLOCK_INIT(b, 1000, 0);
    char t[15] = {0};
    HISTORY_INTERVAL_TEXT(HISTORY_INTERVAL_OF(JULIANTIMESTAMP(), i), t);
    for (int16_t c = 0; c < 4; ++c) {
      std::printf("sent %s %d %lld %d\n", t, c, static_cast<long long>(busy[c]), be_get_i32(running[c], HC_SAMPLE_COUNT));
      KAVO_COLLECTOR_HISTORY_ADD(HK_CPU, running[c], 12, 220, b);
      busy[c] = 0;
    }
    unload_to_history(b);
    ++done;
  }
  TDS_DELAY(600);  // the 2-second idle flush and the writes
  int32_t peak = 0;
  TDS_INFO_ITASK(g_history_queue, nullptr, &peak);
  std::printf("written %lld\npeak %d\n", static_cast<long long>(g_writer.written), peak);
}

void off(int samples) {
  HISTORY_CONFIG_BLOCK().level[0].dump_interval = 0;  // every sample ends an interval
  HISTORY_CONFIG_BLOCK().history_flag = 0;
  HISTORY_STARTED = -1;
  int16_t wq = -1;
  TDS_TASK_START(writer_task, &wq, 100);
  static HISTORY_STARTSTOP lists;
  HISTORY_STARTSTOP_INIT(lists);
  g_history_queue = start_history(wq, &lists);
  static uint8_t procs[16][50][HR_PROCESS_LENGTH];
  for (int16_t c = 0; c < 16; ++c)
    for (int16_t p = 0; p < 50; ++p) INIT_KAVO_REC_HIST_PROCESS(procs[c][p], "", 0, c, static_cast<int16_t>(p + 1));
  int64_t sent = 0, stalled = 0;
  int32_t backlog_max = 0;
  int64_t due = 0;
  for (int s = 0; s < samples; ++s) {
    TDS_DELAY(1);
    int32_t queued = 0;
    TDS_INFO_ITASK(g_history_queue, &queued);
    if (queued > backlog_max) backlog_max = queued;
    if (HISTORY_DUMP(due) != -1) continue;
    for (int16_t c = 0; c < 16; ++c) {
      MSG_BLOCK b;
      UT_MSG_BLOCK_INIT(b, 1000, 0);
      uint8_t cpu[HR_CPU_LENGTH];
      INIT_KAVO_REC_HIST_CPU(cpu, c);
      KAVO_COLLECTOR_HISTORY_ADD(HK_CPU, cpu, 12, 220, b);
      for (int p = 0; p < 50; ++p) {
        be_put_i64(procs[c][p], HP_BUSY, 1000 + p);
        KAVO_COLLECTOR_HISTORY_AP(procs[c][p], 0, b);
      }
      int64_t before = PLAT_REAL_MONO_US();
      int32_t n = unload_to_history(b);
      sent += n;
      if (TDS_CURRENT_TCB()->state == TDS_ST_ITASK_FULL || PLAT_REAL_MONO_US() - before > 1000000) ++stalled;
    }
  }
  TDS_DELAY(50);
  HISTORY_DATA_CONTEXT* c = HISTORY_TASK_CONTEXT();
  int32_t peak = 0, queued = 0;
  TDS_INFO_ITASK(g_history_queue, &queued, &peak);
  std::printf("sent %lld\nhandled %lld\nstored %lld\nbacklog_max %d\nqueued_end %d\npeak %d\nstalled %lld\n",
              static_cast<long long>(sent), static_cast<long long>(c->ignored + c->saved + c->refused),
              static_cast<long long>(c->saved), backlog_max, queued, peak, static_cast<long long>(stalled));
}

}  // namespace

void TDS_USER_MAIN() {
  std::string s = TDS_MAIN_ARGC > 1 ? TDS_MAIN_ARGV[1] : "";
  TDS_TASK_START(TDS_TASK_RECEIVE_THROWAWAY);
  HISTORY_CONFIG_DEFAULTS();
  HST01DB_WRITER_INIT(g_writer);
  if (s == "on" && TDS_MAIN_ARGC > 3) {
    on(TDS_MAIN_ARGV[2], std::atoi(TDS_MAIN_ARGV[3]));
  } else if (s == "off" && TDS_MAIN_ARGC > 2) {
    off(std::atoi(TDS_MAIN_ARGV[2]));
  } else {
    std::fprintf(stderr, "usage: kavo-hstbatch on NAME INTERVALS | off SAMPLES\n");
    std::exit(2);
  }
  std::fflush(stdout);
  std::exit(0);
}
