// TASK_EXPAND: the Expand provider of the general server with the EXPAND
// role, and TASK_EMS_MONITOR, its wake-up on the Expand subsystem's events. Its records, its pass and the reply formatters are in
// collect/req_expand*; here it is bound to the server's services: the SPI
// request layer to $ZEXP by way of $ZNET.#ZSPI, the node's names, the data
// distribution of the process, and its waits and system messages.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "collect/req_ems.h"
#include "collect/req_expand.h"
#include "core/core_config.h"
#include "core/core_ddf.h"
#include "core/core_tasks.h"
#include "platform/base/bigendian.h"
#include "platform/files/fileinfo.h"
#include "platform/names/names.h"
#include "platform/node/node.h"
#include "platform/time/time.h"
#include "runtime/lb_logmsg.h"
#include "runtime/lb_time.h"
#include "runtime/lb_xmem.h"
#include "subsys/ems/emsdist_protocol.h"
#include "subsys/expand/expand_net.h"
#include "runtime/tds.h"
#include "util/ut_cpuinfo.h"
#include "util/ut_filename.h"
#include "util/ut_procinfo.h"
#include "util/ut_server_config.h"
#include "util/ut_spi.h"
#include "util/ut_time.h"
#include "wire/wire_header.h"

namespace {

const char kControlPoint[] = "$ZNET.#ZSPI";

struct TASK_STATE {
  DDF_ROOT* root;
  int16_t file;  // the control point, -1 until opened
  CONTEXT_TCPIP* spi[2];
};
TASK_STATE g_task{nullptr, -1, {nullptr, nullptr}};

int16_t process_running(const char* name, int16_t length, int64_t* sequence) {
  return UT_PROCESS_RUNNING(name, length, sequence);
}

int16_t node_name(int32_t node, char* name, int16_t room, int16_t* length) {
  return NODENUMBER_TO_NODENAME_(node, name, room, length);
}

int16_t processor_type(int32_t node, int16_t cpu, int16_t* type) {
  char name[48];
  int16_t nl = 0;
  if (NODENUMBER_TO_NODENAME_(node, name, sizeof name, &nl) != 0) return 0;
  int16_t values[4] = {};
  if (UT_PROCESSOR_GETINFOLIST_ITEM(name, nl, &cpu, 2, values, 4) != 0) return 0;
  *type = values[0];
  return -1;
}

// The name of a logical device of the node: the path or line handler
// process that declared it, while it runs (a stopped one has no device, as
// its declaration ended with it).
int16_t ldev_name(int16_t ldev, char* name, int16_t room, int16_t* length) {
  int16_t devinfo[8];
  return DEVICE_GETINFOBYLDEV_(ldev, name, room, length, devinfo, 8) == 0 ? 0 : 2;
}

bool open_control_point() {
  if (g_task.file >= 0) return true;
  int16_t f = -1;
  // A control point that does not take the open within the exchange's limit
  // (a stopped $ZNET) fails this pass; the next one tries again.
  if (TDS_FILE_OPEN_NOWAIT(SPI_UT_TIME_LIMIT_CS, kControlPoint, static_cast<int16_t>(sizeof kControlPoint - 1), &f) !=
      0)
    return false;
  g_task.file = f;
  return true;
}

int16_t spi(void*, int16_t context, int16_t command, int16_t object_type, const char* object, int16_t object_length,
            bool linesets, int32_t local_node, const int16_t* maps, int16_t map_count, int16_t* map, int16_t* length,
            char* record, int16_t room, int16_t* error) {
  if (!open_control_point()) {
    *error = 14;
    return 0;
  }
  int16_t r = EXPAND_SPI_EXCHANGE(g_task.file, g_task.spi[context == 0 ? 0 : 1], command, object_type, object,
                                  object_length, linesets, local_node, maps, map_count, map, length, record, room,
                                  error);
  // A file-system error leaves the open in doubt: the next exchange opens
  // the control point again.
  if (!r && *error != 0 && g_task.file >= 0) TDS_FILE_CLOSE(&g_task.file);
  return r;
}

void delay(int32_t cs) { TDS_DELAY(cs); }

void register_data(void*, int32_t entity, int16_t kind, void* data) {
  DDF_PROVIDER_REGISTER_DATA(g_task.root, entity, kind, data);
}

void push(void*, int32_t entity, int16_t code, int32_t item, int32_t value) {
  DDF_PROVIDER_COMMAND_PUSH(g_task.root, entity, code, item, value);
}

// The wait before the next timed pass (centiseconds).
int32_t next_wait(const EXPAND_CONTEXT* ctx) {
  if (EXPAND_WAIT_IS_ERROR(ctx)) return std::max<int32_t>(SC_GET32(SC_EXPAND_UPDATE_ERR), 1);
  return UT_DTIME_UNTIL_INTERVAL(std::max<int32_t>(SC_GET32(SC_EXPAND_UPDATE), 1), 300);
}

constexpr int16_t kDistributorError = 1;  // the error code of a distributor's own answer

// A distributor that failed: why in the log, the distributor stopped, and
// the wait before a new one.
void monitor_lost(KAVO_EMS_CONTEXT* c, const char* step, int32_t wait_cs) {
  char text[200];
  std::snprintf(text, sizeof text, "Expand EMS distributor lost (%s %d,%d) - new in %d s", step, c->error.code,
                c->error.num1, static_cast<int>(wait_cs / 100));
  LB_LOGMSG(2, text);
  KAVO_EMS_CLEANUP(c);
  KAVO_EMS_CONTEXT_EMS_INIT(c);
  TDS_DELAY(wait_cs);
}

// A new distributor with the collector $0 and the filter, events from now
// on: nullptr, or the step that failed.
const char* monitor_open(KAVO_EMS_CONTEXT* c, const char* filter, int16_t filter_length) {
  char start[21];
  LB_YYYYMMDDHHMMSSMMMUUU(CONVERTTIMESTAMP(JULIANTIMESTAMP(), CT_GMT_TO_LCT), start);
  if (!KAVO_EMS_START_EMSDIST(c)) return "start";
  if (!KAVO_EMS_ADDCOLLECTOR(c, "$0", 2)) return "collector";
  if (!KAVO_EMS_COLLECTORSETTIME(c, start, 20)) return "time";
  if (!KAVO_EMS_ADDFILTER(c, filter, filter_length)) return "filter";
  return nullptr;
}

// Wakes the provider unless a message already waits on its queue.
void wake(int16_t provider) {
  int32_t queued = 0;
  TDS_INFO_ITASK(provider, &queued);
  if (queued == 0) {
    char none = 0;
    TDS_ITASK_WRITE(&provider, &none, 0);
  }
}

}  // namespace

// Reads the node's events through a distributor with the filter emsexpo and
// wakes the provider with an empty message on its queue when one passes
// (none when a message already waits there). The wait for an event is the
// distributor's bounded one: a quiet log only makes the monitor ask again.
// A distributor that fails is replaced after 15 seconds, the wait doubling up
// to two minutes while new ones keep failing; the provider's timed passes go
// on meanwhile, and a pass follows each new distributor (for the events of
// the gap).
void TASK_EMS_MONITOR() {
  TDS_TASK_SETNAME_HERE();
  int16_t provider = -1;
  TDS_STARTUP_MSG_READ({&provider});
  auto* c = static_cast<KAVO_EMS_CONTEXT*>(LB_XMEM_GET_FIXED(sizeof(KAVO_EMS_CONTEXT)));
  KAVO_EMS_CONTEXT_EMS_INIT(c);
  TDS_DELAY(3000);
  char filter[48] = "EMSEXPO";
  int16_t filter_length = 7;
  if (UT_QUALIFY_TO_KAVO_SUBVOL(filter, sizeof filter, &filter_length) != 0) filter_length = 7;
  constexpr int32_t kFirstWaitCs = 1500, kLongestWaitCs = 12000;
  int32_t wait_cs = 0;
  for (;;) {
    if (const char* step = monitor_open(c, filter, filter_length)) {
      wait_cs = wait_cs == 0 ? kFirstWaitCs : std::min(wait_cs * 2, kLongestWaitCs);
      monitor_lost(c, step, wait_cs);
      continue;
    }
    if (wait_cs != 0) wake(provider);
    for (;;) {
      if (!KAVO_EMS_GETEVENTBUF(c, -1)) {
        if (c->error.code == kDistributorError && c->error.num1 == EMSDIST_NO_EVENT) {
          wait_cs = 0;
          continue;
        }
        break;
      }
      wait_cs = 0;
      wake(provider);
    }
    wait_cs = wait_cs == 0 ? kFirstWaitCs : std::min(wait_cs * 2, kLongestWaitCs);
    monitor_lost(c, "event", wait_cs);
  }
}

void TASK_EXPAND() {
  TDS_TASK_SETNAME_HERE();
  int32_t block = 0;
  TDS_STARTUP_MSG_READ32({&block});
  g_task.root = DDF_PROCESS_ROOT();
  for (auto*& c : g_task.spi) c = static_cast<CONTEXT_TCPIP*>(LB_XMEM_GET_FIXED(CONTEXT_TCPIP_DATA_SIZE));
  auto* ctx = static_cast<EXPAND_CONTEXT*>(LB_XMEM_GET_FIXED(sizeof(EXPAND_CONTEXT)));
  EXPAND_SOURCE source{};
  source.process_running = process_running;
  source.node_name = node_name;
  source.processor_type = processor_type;
  source.ldev_name = ldev_name;
  source.spi = spi;
  source.delay = delay;
  source.register_data = register_data;
  source.push = push;
  const NODE_DESC& node = NODE_CURRENT();
  EXPAND_CONTEXT_INIT(ctx, source, node.node_number, node.node_name.c_str(), SC_GET_TEXT(SC_EXPAND_NETWORK).c_str());
  ctx->g0612 = SC_GET16(SC_G0612_OR_LATER) == -1 ? -1 : 0;
  EXPAND_REGISTER_ENTITIES(ctx);
  int16_t own = TDS_CURRENT_TCB()->own_queue;
  TDS_TASK_START(TASK_EMS_MONITOR, nullptr, 0);
  TDS_STARTUP_MSG_WRITE({own});
  TDS_ITASK_READ_PTR();
  // The first pass runs as soon as the node list is built, with no delay
  // between its I/Os: a client's requests wait until the provider has
  // published, and the next whole interval may be a minute away, past the
  // client's time-out. A server started again after a failure leaves out
  // the start-up's ten seconds as well: its clients, cut off at the
  // failure, asked again at once, and one that died soon after its start
  // comes back only after the whole retry time, which leaves their
  // time-out little more.
  if (SETTINGS.restarted != -1) TDS_DELAY(1000);
  EXPAND_LOAD_AMS_NODES(ctx);
  EXPAND_OBTAININFO(ctx, 0);
  for (;;) {
    int16_t q = -1;
    char* message = nullptr;
    int32_t n = 0;
    TDS_AWAITIOX(&q, &message, &n, nullptr, next_wait(ctx));
    if (q == own) {
      // A system message, or the EMS monitor's empty wake-up: a pass with
      // no delay, then a short rest.
      if (message != nullptr) {
        if (n > 0) EXPAND_SYSMSG(ctx, message, n);
        LB_XMEM_PUT(message);
      }
      TDS_ITASK_READ_PTR();
      EXPAND_OBTAININFO(ctx, 0);
      TDS_DELAY(300);
      continue;
    }
    EXPAND_OBTAININFO(ctx, std::max<int32_t>(SC_GET32(SC_EXPAND_IO_DELAY), 0));
  }
}
