// The entity request handlers in the server's processes: what the main
// process's direct handlers read (REQ_SOURCES) and their binding, the queued
// handlers of the general server (240 logon, 242 history counters, 265
// process actions) in the general server's table, and the TMF task.
#include <algorithm>
#include <cstring>
#include <string>

#include "collect/col_history.h"
#include "collect/req_expand.h"
#include "collect/req_handlers.h"
#include "collect/req_logon.h"
#include "collect/req_mwindow.h"
#include "collect/req_mentity_cmd.h"
#include "collect/req_process.h"
#include "collect/req_register.h"
#include "collect/req_sources.h"
#include "collect/req_ems.h"
#include "collect/req_file.h"
#include "collect/req_list.h"
#include "collect/req_spool.h"
#include "collect/req_sqlmp.h"
#include "collect/req_tcpip.h"
#include "collect/req_tmf.h"
#include "core/core.h"
#include "history/req/hs_req.h"
#include "history/req/hs_hreq.h"
#include "core/core_context.h"
#include "core/core_collect.h"
#include "core/core_general.h"
#include "core/core_shared_open.h"
#include "core/core_item.h"
#include "core/core_tasks.h"
#include "platform/base/errors.h"
#include "platform/files/kskind.h"
#include "platform/io/fileio.h"
#include "platform/proc/registry.h"
#include "platform/spool/spooler.h"
#include "wire/layouts/wire_layouts.h"
#include "wire/wire_dispatch.h"
#include "wire/wire_header.h"
#include "wire/wire_pctrl.h"
#include "history/hs_batch.h"
#include "history/hs_db.h"
#include "platform/io/fileio.h"
#include "platform/proc/proc.h"
#include "platform/time/time.h"
#include "runtime/lb_logmsg.h"
#include "runtime/tds.h"
#include "util/ut_logon.h"
#include "util/ut_time.h"

namespace {

REQ_SOURCES g_sources;
REQ_TMF_STATUS g_tmf;

// The request's length from its own header (the first six digits), held to
// what one request can be.
int32_t header_length(const char* request) {
  int32_t n = 0;
  if (!WIRE_NUM_IN(request, 6, &n)) return 200;
  return std::clamp<int32_t>(n, 0, 30006);
}

int16_t logon_cmd(const char* request, char* block, int16_t* block_length) {
  int16_t accepted = 0;
  return KAVO_LOGON_CMD_CHECKED(request, header_length(request), block, block_length, &accepted);
}

int16_t hist_req_enm_cmd(CONTEXT_CONTROL* gs, const char* request, char* block, int16_t* block_length, int16_t*) {
  return KAVO_HIST_REQ_ENM_CMD(gs, request, gs->request_length, block, block_length);
}

// The logon block of the message in work: the saved state is at offset 20 of
// the message, the logon block at 840.
LOGON_BLOCK logon_of_message(const CONTEXT_CONTROL* gs) {
  LOGON_BLOCK logon{};
  if (gs->saved_state != nullptr) {
    const char* message = gs->saved_state - PM_SAVED_LENGTH;
    std::memcpy(logon.bytes, message + PM_LOGON_BLOCK, PM_LOGON_LENGTH);
    bool blank = true;
    for (int32_t i = 0; i < PM_LOGON_LENGTH && blank; ++i) blank = logon.bytes[i] == ' ' || logon.bytes[i] == 0;
    logon.valid = blank ? 0 : -1;
  }
  return logon;
}

int16_t process_alter_cmd(CONTEXT_CONTROL* gs, const char* request, char* block, int16_t* block_length, int16_t*) {
  LOGON_BLOCK logon = logon_of_message(gs);
  int16_t rc = KAVO_PROCESS_ALTER_CMD(logon.valid == -1 ? &logon : nullptr, request, gs->request_length, block,
                                      block_length);
  UT_LOGON_BLOCK_CLEAR(logon);
  return rc;
}

// The Expand alters (370 to 372) with the logged-on user of the message.
template <int16_t (*HANDLER)(CONTEXT_CONTROL*, const LOGON_BLOCK*, const char*, int32_t, char*, int16_t*)>
int16_t expand_alter_cmd(CONTEXT_CONTROL* gs, const char* request, char* block, int16_t* block_length, int16_t*) {
  LOGON_BLOCK logon = logon_of_message(gs);
  int16_t rc = HANDLER(gs, logon.valid == -1 ? &logon : nullptr, request, gs->request_length, block, block_length);
  UT_LOGON_BLOCK_CLEAR(logon);
  return rc;
}

// The TCP/IP status requests (235 to 238) on the request contexts and the
// item lists of the main process.
template <int16_t (*HANDLER)(CONTEXT_CONTROL*, const char*, int32_t, char*, int16_t*)>
int16_t tcpip_cmd(CONTEXT_CONTROL* gs, const char* request, char* block, int16_t* block_length, int16_t* room) {
  int16_t rc = HANDLER(gs, request, gs->request_length, block, block_length);
  // Blocks of one size: the general server packs while another one fits.
  if (room != nullptr && *block_length > 0) *room = *block_length;
  return rc;
}

// The process requests whose handler answers one final block per call.
template <int16_t (*HANDLER)(CONTEXT_CONTROL*, const char*, int32_t, char*, int16_t*)>
int16_t process_cmd(CONTEXT_CONTROL* gs, const char* request, char* block, int16_t* block_length) {
  return HANDLER(gs, request, gs->request_length, block, block_length);
}

// EMS event retrieval (206, 380): blocks of variable length; the general
// server packs while one more of the largest fits.
template <int16_t (*HANDLER)(CONTEXT_CONTROL*, const char*, int32_t, char*, int16_t*), int16_t LARGEST>
int16_t ems_cmd(CONTEXT_CONTROL* gs, const char* request, char* block, int16_t* block_length, int16_t* room) {
  int16_t rc = HANDLER(gs, request, gs->request_length, block, block_length);
  if (room != nullptr) *room = LARGEST;
  return rc;
}

// The history requests (243 to 246, 327, 329): blocks of one size per code,
// read without a logon as the dispatch table says. The blocks of one reply
// read the database as one read run (S_BRANCH ends it with the reply).
template <int16_t (*HANDLER)(CONTEXT_CONTROL*, const char*, int32_t, char*, int16_t*), int16_t BLOCK>
int16_t hist_cmd(CONTEXT_CONTROL* gs, const char* request, char* block, int16_t* block_length, int16_t* room) {
  FILE_READ_RUN_BEGIN_();
  int16_t rc = HANDLER(gs, request, gs->request_length, block, block_length);
  if (room != nullptr) *room = BLOCK;
  return rc;
}

void hist_hooks() {
  HIST_REQ_HOOKS h;
  h.isave = CONTEXT_CONTROL_ISAVE_STD;
  h.irestore = CONTEXT_CONTROL_IRESTORE_STD;
  h.wait_key = [](CONTEXT_CONTROL* c, int16_t kind) { c->park_queue = kind; };
  h.waiting = [](CONTEXT_CONTROL* c, const char* block, int16_t waiting) {
    CONTEXT_CONTROL_IO_MARK_STD(c, block, waiting == -1 ? CONTEXT_STATE_WAITING : CONTEXT_STATE_IN_USE);
  };
  h.ossns_load = KAVO_OSSNS_LOAD;
  h.osscpu_load = KAVO_OSSCPU_LOAD;
  h.further_blocks = GS_FURTHER_BLOCKS;
  h.blocks = [](CONTEXT_CONTROL* c, int16_t count) { c->blocks = count; };
  HIST_REQ_SET_HOOKS(h);
}

// File view and alter (306, 307) with the logon block of the message in
// work (the general server's logon check has run before).
template <int16_t (*HANDLER)(CONTEXT_CONTROL*, const LOGON_BLOCK*, const char*, int32_t, char*, int16_t*, int16_t*)>
int16_t file_cmd(CONTEXT_CONTROL* gs, const char* request, char* block, int16_t* block_length, int16_t* room) {
  LOGON_BLOCK logon{};
  if (gs->saved_state != nullptr) {
    std::memcpy(logon.bytes, gs->saved_state - PM_SAVED_LENGTH + PM_LOGON_BLOCK, PM_LOGON_LENGTH);
    logon.valid = -1;
  }
  int16_t rc = HANDLER(gs, logon.valid == -1 ? &logon : nullptr, request, gs->request_length, block, block_length, room);
  UT_LOGON_BLOCK_CLEAR(logon);
  return rc;
}

int16_t vadaru_cmd(CONTEXT_CONTROL* gs, const char* request, char* block, int16_t* block_length, int16_t* room) {
  if (room != nullptr) *room = static_cast<int16_t>(L247::LENGTH);
  return KAVO_VADARU_CMD(gs, request, gs->request_length, block, block_length);
}

void file_hooks() {
  REQ_FILE_HOOKS h;
  h.context_open = [](CONTEXT_CONTROL* c, char* block, const char* name, int16_t length, int16_t* file,
                      int16_t options) -> int16_t {
    return CONTEXT_CONTROL_FILE_OPEN_STD(c, block, 0, name, length, file, 0, 0, 0, options);
  };
  h.shared_open = [](CONTEXT_CONTROL* c, char* block, const char* name, int16_t length, int16_t* file,
                     int32_t limit) -> int16_t {
    return CCS_SHARED_FILE_OPEN(c, block, 1, name, length, file, 0, 0, 0, -1, limit);
  };
  h.shared_release = CCS_SHARED_FILE_RELEASE;
  h.shared_close = CCS_SHARED_FILE_CLOSE;
  REQ_FILE_SET_HOOKS(h);
}

// A nowait open of a process under the request context, within a time
// limit, and its close: how the TCP/IP and spooler requests reach their
// processes.
int16_t context_file_open(CONTEXT_CONTROL* c, char* block, const char* name, int16_t length, int16_t* file,
                          int32_t limit) {
  int16_t error = 0;
  CONTEXT_CONTROL_FILE_OPEN_STD(c, block, 1, name, length, file, 0, 0, 0, 0, -1, limit, &error);
  return error;
}
void context_file_close(CONTEXT_CONTROL* c, const char* block, int16_t* file) {
  CONTEXT_CONTROL_FILE_CLOSE_STD(c, block, file);
}

void tcpip_hooks() {
  REQ_TCPIP_HOOKS h;
  h.open = context_file_open;
  h.close = context_file_close;
  h.item_name = SERVER_REQUEST_ITEM_NAME;
  REQ_TCPIP_SET_HOOKS(h);
}

// The spooler requests (224 to 229, 231 to 234): blocks of one size per
// code, the logged-on user's block passed on.
template <int16_t (*HANDLER)(CONTEXT_CONTROL*, const LOGON_BLOCK*, const char*, int32_t, char*, int16_t*)>
int16_t spool_cmd(CONTEXT_CONTROL* gs, const LOGON_BLOCK* logon, const char* request, char* block,
                  int16_t* block_length, int16_t* room) {
  int16_t rc = HANDLER(gs, logon, request, gs->request_length, block, block_length);
  if (room != nullptr && *block_length > 0) *room = *block_length;
  return rc;
}

// 230: one line a block, of variable length; packed while one more of the
// largest fits.
int16_t spool_disp_cmd(CONTEXT_CONTROL* gs, const LOGON_BLOCK* logon, const char* request, char* block,
                       int16_t* block_length, int16_t* room) {
  int16_t rc = KAVO_SPOOL_DISP_JOB_CMD(gs, logon, request, gs->request_length, block, block_length);
  if (room != nullptr) *room = REQ_SPOOL_DISP_LARGEST;
  return rc;
}

// A spooler message over a file of the request context (opened nowait
// through the task runtime): the task waits for the reply, at most the
// file system's limit; a process that does not answer in time is one that
// has failed (40). A waited open (the copy's destination) answers at once.
int16_t spool_exchange(int16_t file, char* buffer, int32_t write_count, int32_t read_count, int32_t* count_read) {
  *count_read = 0;
  const int16_t item = 25;  // nowait depth
  int16_t depth = 0;
  if (FILE_GETINFOLIST_(file, &item, 1, &depth, sizeof depth) != 0) return FENOTOPEN;
  if (depth == 0) return WRITEREADX(file, buffer, write_count, read_count, count_read);
  int16_t error = 0;
  if (WRITEREADX(file, buffer, write_count, read_count) != PLAT_CCE) {
    FILE_GETINFO_(file, &error);
    if (error != 0) return error;
  }
  int16_t f = file;
  int32_t count = 0;
  TDS_AWAITIOX(&f, nullptr, &count, nullptr, SPI_UT_TIME_LIMIT_CS);
  TDS_FILE_GETINFO(f, &error);
  if (error == FETIMEDOUT) CANCEL(file);
  if (error == 0) *count_read = count;
  return error;
}

void spool_hooks() {
  PLAT_SPOOL_SET_EXCHANGE(spool_exchange);
  REQ_SPOOL_HOOKS h;
  h.open = context_file_open;
  h.close = context_file_close;
  h.item_name = SERVER_REQUEST_ITEM_NAME;
  REQ_SPOOL_SET_HOOKS(h);
}

// The measurement-window requests (216, 214, 210): their buffers are
// memory of the request context; a forced window waits as a task.
void mwindow_hooks() {
  REQ_MWINDOW_HOOKS h;
  h.memory = [](CONTEXT_CONTROL* c, const char* block, int32_t length, void** pointer) {
    CONTEXT_CONTROL_MEMORY_GET_STD(c, block, length, pointer);
  };
  h.wait = [](int32_t cs) { TDS_DELAY(cs); };
  REQ_MWINDOW_SET_HOOKS(h);
}

}  // namespace

void CORE_HANDLERS_MAIN_INIT() {
  REQ_TMF_STATUS_INIT(g_tmf);
  g_sources.store = &CORE_INFO_CPU_STORE();
  g_sources.config = SERVER_CONFIG;
  g_sources.node_name = GSTATS.system_name;
  g_sources.node_name_length = GSTATS.system_name_len;
  g_sources.node_number = GSTATS.system_number;
  std::memcpy(g_sources.version, GSTATS.version, sizeof g_sources.version);
  g_sources.local_offset_us = GSTATS.local_offset_us;
  g_sources.connected = &GSTATS.tcpip_connected;
  g_sources.connected_hw = &GSTATS.tcpip_connected_hw;
  g_sources.tmf = &g_tmf;
  g_sources.startstop = CORE_HISTORY_LISTS();
  REQ_SET_SOURCES(&g_sources);
  WIRE_INSTALL_ERROR_WRITERS();
  if (COLLECT_REGISTER_HANDLERS() != -1) LB_LOGMSG(1, "Entity request handlers not all registered");
}

void CORE_HANDLERS_GENERAL_BIND() {
  GS_REGISTER_D(240, logon_cmd);
  GS_REGISTER_B(242, hist_req_enm_cmd);
  GS_REGISTER_B(265, process_alter_cmd);
  tcpip_hooks();
  GS_REGISTER_B(235, tcpip_cmd<KAVO_TCPIP_INFO_PROCESS_CMD>);
  GS_REGISTER_B(236, tcpip_cmd<KAVO_TCPIP_INFO_SUBNET_CMD>);
  GS_REGISTER_B(237, tcpip_cmd<KAVO_TCPIP_INFO_ROUTE_CMD>);
  GS_REGISTER_B(238, tcpip_cmd<KAVO_TCPIP_STATUS_PROCESS_CMD>);
  GS_REGISTER_B(217, tcpip_cmd<KAVO_PSTATUS_CMD>);
  spool_hooks();
  GS_REGISTER_C(224, spool_cmd<KAVO_SPOOL_STATUS_CMD>);
  GS_REGISTER_C(225, spool_cmd<KAVO_SPOOL_STATUS_COLLECT_CMD>);
  GS_REGISTER_C(226, spool_cmd<KAVO_SPOOL_STATUS_DEVICE_CMD>);
  GS_REGISTER_C(227, spool_cmd<KAVO_SPOOL_STATUS_JOB_CMD>);
  GS_REGISTER_C(228, spool_cmd<KAVO_SPOOL_STATUS_LOC_CMD>);
  GS_REGISTER_C(229, spool_cmd<KAVO_SPOOL_STATUS_PRINT_CMD>);
  GS_REGISTER_C(230, spool_disp_cmd);
  GS_REGISTER_C(239, spool_cmd<KAVO_SPOOL_COPY_JOB_CMD>);
  GS_REGISTER_C(231, spool_cmd<KAVO_SPOOL_ALTER_JOB_CMD>);
  GS_REGISTER_C(232, spool_cmd<KAVO_SPOOL_ALTER_DEVICE_CMD>);
  GS_REGISTER_C(233, spool_cmd<KAVO_SPOOL_ALTER_PRINT_CMD>);
  GS_REGISTER_C(234, spool_cmd<KAVO_SPOOL_ALTER_COLLECT_CMD>);  // blocks of one size, as theirs
  GS_REGISTER_A(203, process_cmd<KAVO_PROCESS_DETAIL_CMD>);
  GS_REGISTER_A(212, process_cmd<KAVO_PROCESSH_CMD>);
  mwindow_hooks();
  GS_REGISTER_A(216, process_cmd<KAVO_DISK_FILE_CMD>);
  GS_REGISTER_A(214, process_cmd<KAVO_DISK_OPEN_CMD>);
  GS_REGISTER_A(210, process_cmd<KAVO_FILE_CMD>);
  CORE_EMS_HOOKS_INSTALL();
  GS_REGISTER_B(206, ems_cmd<KAVO_EMS_CMD, 1004>);
  GS_REGISTER_B(380, ems_cmd<KAVO_EMS2_CMD, 960>);
  GS_REGISTER_B(320, tcpip_cmd<KAVO_MDISK_CMD>);  // Measure entity rows: blocks of one size
  GS_REGISTER_B(321, tcpip_cmd<KAVO_MDISK_FILE_CMD>);
  GS_REGISTER_B(322, tcpip_cmd<KAVO_MDISK_OPEN_CMD>);
  GS_REGISTER_B(323, tcpip_cmd<KAVO_MFILE_CMD>);
  GS_REGISTER_B(324, tcpip_cmd<KAVO_MSQLSTMT_CMD>);
  GS_REGISTER_B(325, tcpip_cmd<KAVO_MPROCESS_CMD>);
  hist_hooks();
  GS_REGISTER_B(243, hist_cmd<KAVO_HIST_REQ_CMD, 422>);
  GS_REGISTER_B(244, hist_cmd<KAVO_HIST_SYSTEM_CMD, 366>);
  GS_REGISTER_B(245, hist_cmd<KAVO_HIST_CPU_CMD, 696>);
  GS_REGISTER_B(246, hist_cmd<KAVO_HIST_PROCESS_CMD, 820>);
  GS_REGISTER_B(327, hist_cmd<KAVO_HIST_OSSNS_CMD, 1610>);
  GS_REGISTER_B(329, hist_cmd<KAVO_HIST_OSSCPU_CMD, 9426>);
  file_hooks();
  GS_REGISTER_B(306, file_cmd<KAVO_FILE_VIEW_CMD>);
  GS_REGISTER_B(307, file_cmd<KAVO_FILE_ALTER_CMD>);
  GS_REGISTER_B(247, vadaru_cmd);
  // The Expand requests: the distribution's standing requests, one
  // formatter per code (entity and block length from the request table).
  int16_t n = 0;
  const EXPAND_FORMATTER_ENTRY* expand = EXPAND_FORMATTERS(&n);
  for (int16_t i = 0; i < n; ++i) GS_REGISTER_E(expand[i].code, expand[i].formatter);
  EXPAND_ALTER_HOOKS alter;
  alter.open = [](CONTEXT_CONTROL* c, char* block, const char* name, int16_t length, int16_t* file, int32_t limit) {
    return CCS_SHARED_FILE_OPEN(c, block, 1, name, length, file, 0, 0, 0, -1, limit);
  };
  alter.release = [](CONTEXT_CONTROL* c, int16_t* file) { CCS_SHARED_FILE_RELEASE(c, file); };
  alter.close = [](CONTEXT_CONTROL* c, int16_t* file) { CCS_SHARED_FILE_CLOSE(c, file); };
  EXPAND_ALTER_SET_HOOKS(alter);
  GS_REGISTER_B(370, expand_alter_cmd<KAVO_EXP_ALTER_PATH_CMD>);
  GS_REGISTER_B(371, expand_alter_cmd<KAVO_EXP_ALTER_LINE_CMD>);
  GS_REGISTER_B(372, expand_alter_cmd<KAVO_EXP_ALTER_NCP_CMD>);
  // SQL/MP catalog browsing: blocks of one size per code.
  GS_REGISTER_B(308, tcpip_cmd<KAVO_LIST_SQLMP_CATALOG_CMD>);
  GS_REGISTER_B(309, tcpip_cmd<KAVO_LIST_SQLMP_TABLES_CMD>);
  GS_REGISTER_B(310, tcpip_cmd<KAVO_LIST_SQLMP_BASETABS_CMD>);
  GS_REGISTER_B(311, tcpip_cmd<KAVO_LIST_SQLMP_FILES_CMD>);
  GS_REGISTER_B(312, tcpip_cmd<KAVO_LIST_SQLMP_PARTNS_CMD>);
  GS_REGISTER_B(313, tcpip_cmd<KAVO_LIST_SQLMP_INDEXES_CMD>);
  GS_REGISTER_B(314, tcpip_cmd<KAVO_SQLMP_INFO_CMD>);
  GS_REGISTER_B(315, tcpip_cmd<KAVO_LIST_SQLMP_PROGRAMS_CMD>);
  GS_REGISTER_B(316, tcpip_cmd<KAVO_LIST_SQLMP_USAGES_CMD>);
  // The listings: one item per block; 301 and 302 blocks of their form's size.
  GS_REGISTER_B(301, tcpip_cmd<KAVO_LIST_FILENAME_CMD>);
  GS_REGISTER_B(302, tcpip_cmd<KAVO_LIST_VOLUMENAME_CMD>);
  GS_REGISTER_B(303, tcpip_cmd<KAVO_LIST_PARTNAME_CMD>);
  GS_REGISTER_B(304, tcpip_cmd<KAVO_LIST_ALTKEYNAME_CMD>);
  GS_REGISTER_B(305, tcpip_cmd<KAVO_LIST_ALTKEY_CMD>);
  GS_REGISTER_B(317, tcpip_cmd<KAVO_LIST_OPENINFO_CMD>);
  GS_REGISTER_B(318, tcpip_cmd<KAVO_STATS_VOLUME_CMD>);
  GS_REGISTER_B(383, tcpip_cmd<KAVO_LIST_SUBVOL_CMD>);
}

void CORE_HANDLERS_GENERAL_INIT() {
  CORE_COLLECT_SERVICES_INIT();
  CORE_HISTORY_WRITER_INIT();
  CORE_HANDLERS_GENERAL_BIND();
}

// ---- The TMF task of the main process ----------------------------------------

namespace {

int16_t g_tmf_file = -1;
int16_t g_tmf_handle[10] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

// One SPI write-read on the server's open: the task waits for the reply at
// most the SPI limit; a server that is gone or does not answer in time is a
// file-system error of this exchange, never of the process.
int16_t tmf_exchange(char* buffer, int32_t write_count, int32_t read_max) {
  int16_t error = 0;
  if (WRITEREADX(g_tmf_file, buffer, write_count, read_max) != PLAT_CCE) {
    FILE_GETINFO_(g_tmf_file, &error);
    if (error != 0) return error;
  }
  int16_t f = g_tmf_file;
  int32_t count = 0;
  TDS_AWAITIOX(&f, nullptr, &count, nullptr, SPI_UT_TIME_LIMIT_CS);
  TDS_FILE_GETINFO(f, &error);
  if (error == FETIMEDOUT) CANCEL(g_tmf_file);
  return error;
}

// The server that could not be asked is stopped at once, never waited for:
// the main process's other tasks go on meanwhile.
void stop_tmf_server() {
  if (g_tmf_file >= 0) TDS_FILE_CLOSE(&g_tmf_file);
  g_tmf_file = -1;
  PLAT_PROC_REC r;
  if (g_tmf_handle[0] != -1 && PLAT_PROC_OF_HANDLE(g_tmf_handle, &r)) PLAT_PROC_KILL(r, 0);
  PROCESSHANDLE_NULLIT_(g_tmf_handle);
  LB_LOGMSG(3, "TMF figures not available");
}

int16_t start_tmf_server(TMF_EXCHANGE* exchange) {
  const std::string prog = "$SYSTEM.SYSTEM.TMFSERVE";
  int16_t h[10], detail = 0, dl = 0;
  char desc[64];
  int16_t err = TDS_PROCESS_CREATE(prog.data(), static_cast<int16_t>(prog.size()), h, &detail, 2, nullptr, 0, desc,
                                   sizeof desc, &dl);
  if (err != 0) return err;
  std::string name(desc, static_cast<size_t>(dl));
  std::string own(GSTATS.own_name, static_cast<size_t>(std::max<int16_t>(GSTATS.own_name_len, 0)));
  char st[600];
  int sl = PLAT_BUILD_STARTUP_MSG(st, "$SYSTEM.SYSTEM", own.c_str(), own.c_str(), "AUTOSTOP 0 SECS");
  err = CORE_SEND_STARTUP(name.data(), static_cast<int16_t>(name.size()), st, sl);
  if (err != 0) {
    PROCESS_STOP_(h);
    return err;
  }
  std::string spi = name + ".#ZSPI";
  err = TDS_FILE_OPEN(spi.data(), static_cast<int16_t>(spi.size()), &g_tmf_file);
  if (err != 0) {
    if (g_tmf_file >= 0) TDS_FILE_CLOSE(&g_tmf_file);
    PROCESS_STOP_(h);
    return err;
  }
  std::memcpy(g_tmf_handle, h, sizeof g_tmf_handle);
  *exchange = tmf_exchange;
  return 0;
}

}  // namespace

void TASK_TMF() {
  TDS_TASK_SETNAME_HERE();
  int16_t history = -1;
  TDS_STARTUP_MSG_READ({&history});
  TMF_TASK_HOOKS h;
  // A backup that took over has lost its primary's TMF server with it (the
  // server ended with its creator): the new one is started without the
  // start-up's minute and asked at once, not at the next interval mark, so
  // the TMF figures say "n/a" no longer than the takeover itself. It waits
  // only until the takeover has history going again: a server started
  // before that cost the interval in the adopted collectors' hands on a
  // busy host. The readings after the first keep to the interval marks.
  static bool at_once = false;
  at_once = CORE_TOOK_OVER == -1;
  h.delay = [](int32_t cs) {
    if (!at_once) return TDS_DELAY(cs);
    while (CORE_HISTORY_STARTED != -1) TDS_DELAY(10);
  };
  h.start_server = start_tmf_server;
  h.stop_server = stop_tmf_server;
  h.until_interval = [] {
    if (at_once) {
      at_once = false;
      return int32_t{0};
    }
    return UT_DTIME_UNTIL_INTERVAL(std::max<int32_t>(SC_GET32(SC_INTERVAL_CS), 100), 300);
  };
  // The system history record: one sample per reading, handed to the
  // batching task when a history interval ends.
  static TMF_HISTORY th;
  static int16_t history_queue = -1;
  history_queue = history;
  TMF_HISTORY_INIT(th);
  h.history = [](const REQ_TMF_STATUS& status) {
    TMF_HISTORY_SAMPLE(
        th, status, JULIANTIMESTAMP(),
        [] {
          if (HISTORY_CONFIG_BLOCK().history_flag != -1) return false;
          if (th.due == 0) th.due = -HISTORY_CONFIG_BLOCK().start_time;
          return HISTORY_DUMP(th.due) == -1;
        },
        [](const uint8_t* m, int16_t length) {
          if (history_queue < 0) return;
          int16_t q = history_queue;
          TDS_ITASK_WRITE(&q, const_cast<char*>(reinterpret_cast<const char*>(m)), length);
        });
  };
  TASK_TMF_RUN(h, g_tmf);
  LB_LOGMSG(3, "TMF figures not available");
  for (;;) TDS_TASK_SUSPEND("TMF", 3);
}
