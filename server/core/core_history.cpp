// The history write road in the server's processes: the main process's
// batching task and its start-up poll, the lists of started and stopped
// processes, and the HST01DB writer role of a general server.
#include <cstring>

#include "core/core.h"
#include "core/core_collect.h"
#include "core/core_config.h"
#include "core/core_general.h"
#include "core/core_tasks.h"
#include "history/hs_batch.h"
#include "history/hs_db.h"
#include "platform/proc/pair.h"
#include "runtime/lb_logmsg.h"
#include "runtime/lb_xmem.h"
#include "runtime/tds.h"

namespace {

HISTORY_STARTSTOP g_lists;
bool g_lists_ready = false;
HST01DB_WRITER g_writer;

// The batching task's history-write messages go through process control,
// which takes a pool block of its own for them.
void queue_to_pctrl(int16_t queue, int16_t type, const void* data, int32_t length) {
  char* copy = nullptr;
  if (data != nullptr && length > 0) {
    copy = static_cast<char*>(LB_XMEM_GET_TRANSIENT(length));
    std::memcpy(copy, data, static_cast<size_t>(length));
  }
  PCTRL_QUEUE_DATA(queue, type, -1, copy, copy != nullptr ? length : 0);
}

void write_history(const char* record, int32_t length) { HST01DB_WRITER_MESSAGE(g_writer, record, length); }

}  // namespace

HISTORY_STARTSTOP* CORE_HISTORY_LISTS() {
  if (!g_lists_ready) {
    HISTORY_STARTSTOP_INIT(g_lists);
    g_lists_ready = true;
  }
  return &g_lists;
}

void TASK_COLLECTOR_HISTORY() {
  TDS_TASK_SETNAME_HERE();
  int16_t pctrl = -1;
  int32_t block = 0;
  TDS_STARTUP_MSG_READ({&pctrl});
  TDS_STARTUP_MSG_READ32({&block});
  HISTORY_SET_QUEUE_DATA(queue_to_pctrl);
  // A main process with a backup keeps the backup told of the history in
  // its hands; one that took over files again what its primary had.
  if (SETTINGS.backup_wanted == -1 || CORE_TOOK_OVER == -1)
    HISTORY_SET_CHECKPOINT([](int16_t area, const void* data, int32_t length) { return CHECKPOINTX(area, data, length); },
                           CORE_TOOK_OVER == -1 ? PLAT_CHECKPOINT_STORED : nullptr);
  // Drains its queue also while history is off.
  TASK_HISTORY_BATCH_RUN(pctrl, CORE_HISTORY_LISTS());
}

int16_t HISTORY_DUMP(int64_t* due) {
  if (HISTORY_CONFIG_BLOCK().history_flag != -1) {
    HISTORY_STARTED = -1;
    return -1;
  }
  if (*due == 0) *due = -HISTORY_CONFIG_BLOCK().start_time;
  if (HISTORY_DUMP(*due) != -1) return 0;
  HISTORY_STARTED = -1;
  return -1;
}

void CORE_HISTORY_WRITER_INIT() {
  if (SETTINGS.role_history_writer != -1) return;
  HST01DB_WRITER_INIT(g_writer);
  GS_SET_HISTORY_WRITER(write_history);
}

const HST01DB_WRITER& CORE_HISTORY_WRITER() { return g_writer; }
