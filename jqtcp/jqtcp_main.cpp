// JQTCP's first task: the process pair, the startup message and the PARAMs,
// the help text, the shared tables and the two long-lived tasks.
#include <cstdio>
#include <cstring>
#include <string>

#include "jqtcp/jqtcp.h"
#include "platform/base/bigendian.h"
#include "platform/io/fileio.h"
#include "platform/io/filetable.h"
#include "platform/proc/pair.h"
#include "platform/proc/proc.h"
#include "platform/proc/registry.h"
#include "runtime/lb_logmsg.h"
#include "runtime/lb_number.h"
#include "runtime/lb_otable.h"
#include "runtime/lb_proc.h"
#include "runtime/tds.h"

AMS OPENER_MAP;
XQUEUE FREE_CONTROL_BLOCKS;
AMS SESSION_TABLE;
int32_t JQ_SESSION_TASKS = 0;

namespace {

constexpr int16_t CKPT_PARAMS = 1;

// Allocates a one-byte element at the index and frees it: the array's index
// table then reaches that far.
void pre_extend(AMS& array, int32_t index) {
  void* e = nullptr;
  int32_t i = index;
  if (LB_AMS_ALLOCATE(array, i, 1, e) != 0) LB_AMS_DEALLOCATE(array, i);
}

}  // namespace

// The program's release (3.3) and date; never called.
extern "C" void T0000G06___V3_3_____09_04_2003() {}

[[noreturn]] void S_DISPLAY_HELP() {
  int16_t f = -1;
  if (LB_FILE_OPEN_HOMETERM(&f) != 0 || f < 0) PROCESS_STOP_(nullptr, 0, 1);
  for (int i = 0; i < JQ_HELP_LINES(); ++i)
    WRITEX(f, JQ_HELP_LINE(i), static_cast<int32_t>(std::strlen(JQ_HELP_LINE(i))));
  FILE_CLOSE_(f);
  PROCESS_STOP_();
  for (;;) {}
}

void INITIALIZE() {
  PARAM_BLOCK_DEFAULTS(PARAM_BLOCK_REC);
  if (LB_NAMED_PROCESS() == 0) S_DISPLAY_HELP();
  char startup[594] = {};
  int16_t slen = 0;
  if (LB_GET_STARTUP_MSG(startup, sizeof startup, &slen) != 0)
    for (int16_t i = 66; i < slen; ++i) {
      if (startup[i] == 0) break;
      if (startup[i] != ' ') S_DISPLAY_HELP();  // the process takes no startup text
    }
  char param[1028] = {};
  int16_t plen = 0;
  if (LB_GET_PARAM_MSG(param, sizeof param, &plen) != 0) INITIALIZE_PARAM(param, plen);
  if (PARAM_BLOCK_REC.backup_requested == -1) LB_OTABLE_BACKUPCPU(PARAM_BLOCK_REC.backup_cpu);
  std::string started = std::string("Started - ") + JQ_VERSION_TEXT;
  LB_LOGMSG(1, started.c_str());
}

void S_INIT() {
  // The platform has no per-process limit of outstanding messages to set:
  // the receive depth of $RECEIVE bounds them.
  if (PARAM_BLOCK_REC.setstop == -1) SETSTOP(0);
  LB_AMS_INIT(OPENER_MAP);
  LB_XQUEUE_INIT(FREE_CONTROL_BLOCKS, sizeof(OPENER_CONTROL_BLOCK));
  LB_AMS_INIT(SESSION_TABLE, AMS_FIRST_INDEX_1);
  pre_extend(OPENER_MAP, PARAM_BLOCK_REC.receive_depth);
  pre_extend(SESSION_TABLE, PARAM_BLOCK_REC.receive_depth);
}

void LB_CHECKPOINT_BACKUP() { CHECKPOINTX(CKPT_PARAMS, &PARAM_BLOCK_REC, sizeof PARAM_BLOCK_REC); }

// A process that is to serve for long has a larger pool: each session keeps
// a 60,080-byte receive buffer while it is open.
int32_t LB_XMEM_INITIAL_SIZE() { return 32000000; }

void TDS_USER_MAIN() {
  PLAT_CHECKPOINT_AREA(CKPT_PARAMS, &PARAM_BLOCK_REC, sizeof PARAM_BLOCK_REC);
  if (LB_OTABLE_NORMAL_STARTUP() != 0) INITIALIZE();
  TDS_TASK_SETNAME();
  S_INIT();
  // Every wait of the program is the runtime's: the replies of one round go
  // to each opener together.
  PLAT_IO_BATCH_MESSAGES(true);
  // A session's WRITEs that came in one round go in one send, once every
  // message and completion already there has been taken (and before any
  // wait).
  PLAT_IO_ADD_IDLE(JQ_SEND_HELD);
  PLAT_IO_ADD_PREWAIT(JQ_SEND_HELD);
  int16_t listener = -1;
  TDS_TASK_START(TASK_TCPIP_ACCEPT, &listener, JQ_LISTENER_QUEUE_DEPTH, 0, 0, 0, 65535);
  TDS_TASK_START(TASK_RECEIVE, nullptr, 0, 0, 0, 0, 65535);
  TDS_STARTUP_MSG_WRITE({listener});
  TDS_TASK_STOP();
}
