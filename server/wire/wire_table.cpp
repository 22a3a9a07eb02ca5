// The dispatch table: for every request code 0 to 383 its name, its reply
// block length and resend length, which handler answers it, where it runs,
// with which routing key and whether it needs the logged-on user.
#include "wire/wire_dispatch.h"

#include <array>

namespace {

// Holds the fixed facts about each request code and answers lookups on them. The rows are written
// by hand with the short names below and are copied once into an array indexed by code, where
// codes without a row get a not-served entry. Dispatch looks codes up there, while a general
// server uses its own lookup, which also knows a few codes beyond the array. Handlers for the
// codes that run directly are not part of the rows: they are registered at run time in a second
// array with the same index.
constexpr int8_t D = DISPATCH_DIRECT;
// Each queued row carries a process-control type of 4, 5 or 6 and a general-server form. Direct
// rows have type 0 and no form, so a code moved from one kind to the other needs both columns
// changed as well.
constexpr int8_t Q = DISPATCH_QUEUED;
// Rows such as 260 or 319 give a code a name but keep it from being dispatched.
constexpr int8_t NS = DISPATCH_NOT_SERVED;
// Used by all direct rows, and also by queued ones: 242 and the codes from 340 to 362 go out
// without a routing key.
constexpr int8_t K0 = DISPATCH_KEY_NONE;
constexpr int8_t K1 = DISPATCH_KEY_K1;
constexpr int8_t K2 = DISPATCH_KEY_K2;
constexpr int8_t K3 = DISPATCH_KEY_K3;
// In these rows K4 goes together with a logon requirement: each K4 row has LC or LU, and no row
// with another key has either. Keep the two columns in step when adding a row that acts for a
// user.
constexpr int8_t K4 = DISPATCH_KEY_K4;
constexpr int8_t L0 = DISPATCH_LOGON_NONE;
constexpr int8_t LC = DISPATCH_LOGON_CHECK;
// Only 227 uses this one; the other rows that concern the logged-on user have LC.
constexpr int8_t LU = DISPATCH_LOGON_USER_ONLY;
// A flag in the style of the -1 answers used elsewhere, not a length. A row marked with it, such
// as 206, still has a number in its block column.
constexpr int8_t V = -1;  // variable length
// DISPATCH_GS_LOOKUP treats an entry with this form as unknown, so a queued row left at F0 would
// be dispatched and then not found by the general server.
constexpr int8_t F0 = GS_FORM_NONE;
constexpr int8_t FA = GS_FORM_A;
constexpr int8_t FB = GS_FORM_B;
constexpr int8_t FC = GS_FORM_C;
// Used by the logon request 240 alone.
constexpr int8_t FD = GS_FORM_D;
// The rows with this form share one handler name and differ in their entity number, which is 0 in
// the rows of other forms. Several codes may carry the same entity: 350 to 354 all have 11.
constexpr int8_t FE = GS_FORM_E;

// code, name, handler, run, key, logon, variable, type, block, N, entity, general-server form
const DISPATCH_ENTRY kRows[] = {
    {1, "std_request_v16", "KAVO_SYSTEM_INFO_V16_CMD", D, K0, L0, 0, 0, 424, -1, 0, F0},
    {2, "system_info_v16", "KAVO_SYSTEM_INFO_V16_CMD", D, K0, L0, 0, 0, 424, -1, 0, F0},
    {9, "system_info_dyn2_v16", "KAVO_SYSTEM_INFO_V16_CMD", D, K0, L0, 0, 0, 424, -1, 0, F0},
    {17, "probe_v16", "KAVO_PROBE_V16_CMD", D, K0, L0, 0, 0, 200, -1, 0, F0},
    {100, "unknown_request2_v16", nullptr, NS, K0, L0, 0, 0, 0, -1, 0, F0},
    {200, "unknown_request", nullptr, NS, K0, L0, 0, 0, 200, -1, 0, F0},
    {201, "system_info", "KAVO_SYSTEM_INFO_CMD", D, K0, L0, 0, 0, 786, 240, 0, F0},
    {202, "cpu_entity", "KAVO_CPU_ENTITY_CMD", D, K0, L0, 0, 0, 1986, 242, 0, F0},
    {203, "process_detail", "KAVO_PROCESS_DETAIL_CMD", Q, K1, L0, 0, 4, 8976, 258, 0, FA},
    {204, "top_process_info", "KAVO_TOP_PROCESS_INFO_CMD", D, K0, L0, 0, 0, 8290, 246, 0, F0},
    {205, "process_startstop", "KAVO_PROCESS_STARTSTOP_CMD", D, K0, L0, 0, 0, 21706, 240, 0, F0},
    {206, "ems", "KAVO_EMS_CMD", Q, K1, L0, V, 4, 1004, 301, 0, FB},
    {207, "system_info_dyn", "KAVO_SYSTEM_INFO_DYN_CMD", D, K0, L0, 0, 0, 4362, 240, 0, F0},
    {208, "tmf_system", "KAVO_TMF_SYSTEM_CMD", D, K0, L0, 0, 0, 416, 240, 0, F0},
    {209, "tmf_cpu", "KAVO_TMF_CPU_CMD", D, K0, L0, 0, 0, 316, 242, 0, F0},
    {210, "file", "KAVO_FILE_CMD", Q, K1, L0, 0, 4, 16886, 442, 0, FA},
    {212, "processh", "KAVO_PROCESSH_CMD", Q, K1, L0, 0, 4, 4306, 258, 0, FA},
    {213, "cpu_relative_1", "KAVO_CPU_RELATIVE_1_CMD", D, K0, L0, 0, 0, 17226, 242, 0, F0},
    {214, "disk_open", "KAVO_DISK_OPEN_CMD", Q, K1, L0, 0, 4, 16486, 442, 0, FA},
    {215, "probe", "KAVO_PROBE_CMD", D, K0, L0, 0, 0, 396, 240, 0, F0},
    {216, "disk_file", "KAVO_DISK_FILE_CMD", Q, K1, L0, 0, 4, 20636, 442, 0, FA},
    {217, "pstatus", "KAVO_PSTATUS_CMD", Q, K2, L0, 0, 4, 2310, 409, 0, FB},
    {224, "spool_status", "KAVO_SPOOL_STATUS_CMD", Q, K3, L0, 0, 4, 352, 248, 0, FC},
    {225, "spool_status_collect", "KAVO_SPOOL_STATUS_COLLECT_CMD", Q, K3, L0, 0, 4, 454, 256, 0, FC},
    {226, "spool_status_device", "KAVO_SPOOL_STATUS_DEVICE_CMD", Q, K3, L0, 0, 4, 492, 295, 0, FC},
    {227, "spool_status_job", "KAVO_SPOOL_STATUS_JOB_CMD", Q, K4, LU, 0, 4, 636, 302, 0, FC},
    {228, "spool_status_loc", "KAVO_SPOOL_STATUS_LOC_CMD", Q, K3, L0, 0, 4, 376, 265, 0, FC},
    {229, "spool_status_print", "KAVO_SPOOL_STATUS_PRINT_CMD", Q, K3, L0, 0, 4, 374, 256, 0, FC},
    {230, "spool_disp_job", "KAVO_SPOOL_DISP_JOB_CMD", Q, K4, LC, V, 4, 301, 253, 0, FC},
    {231, "spool_alter_job", "KAVO_SPOOL_ALTER_JOB_CMD", Q, K4, LC, 0, 4, 678, 676, 0, FC},
    {232, "spool_alter_device", "KAVO_SPOOL_ALTER_DEVICE_CMD", Q, K4, LC, 0, 4, 560, 557, 0, FC},
    {233, "spool_alter_print", "KAVO_SPOOL_ALTER_PRINT_CMD", Q, K4, LC, 0, 4, 520, 518, 0, FC},
    {234, "spool_alter_collect", "KAVO_SPOOL_ALTER_COLLECT_CMD", Q, K4, LC, 0, 4, 520, 518, 0, FC},
    {235, "tcpip_info_process", "KAVO_TCPIP_INFO_PROCESS_CMD", Q, K2, L0, 0, 4, 572, 248, 0, FB},
    {236, "tcpip_info_subnet", "KAVO_TCPIP_INFO_SUBNET_CMD", Q, K2, L0, 0, 4, 2314, 256, 0, FB},
    {237, "tcpip_info_route", "KAVO_TCPIP_INFO_ROUTE_CMD", Q, K2, L0, 0, 4, 392, 256, 0, FB},
    {238, "tcpip_status_process", "KAVO_TCPIP_STATUS_PROCESS_CMD", Q, K2, L0, 0, 4, 996, 248, 0, FB},
    {239, "spool_copy_job", "KAVO_SPOOL_COPY_JOB_CMD", Q, K4, LC, 0, 4, 754, 643, 0, FC},
    {240, "kavo_logon", "KAVO_LOGON_CMD", Q, K3, L0, 0, 6, 582, 560, 0, FD},
    {241, "hist_db_enm", "KAVO_HIST_DB_ENM_CMD", D, K0, L0, 0, 0, 314, 240, 0, F0},
    {242, "hist_req_enm", "KAVO_HIST_REQ_ENM_CMD", Q, K0, L0, 0, 5, 346, 240, 0, FB},
    {243, "hist_req", "KAVO_HIST_REQ_CMD", Q, K3, L0, 0, 4, 422, 300, 0, FB},
    {244, "hist_system", "KAVO_HIST_SYSTEM_CMD", Q, K2, L0, 0, 4, 366, 262, 0, FB},
    {245, "hist_cpu", "KAVO_HIST_CPU_CMD", Q, K2, L0, 0, 4, 696, 264, 0, FB},
    {246, "hist_process", "KAVO_HIST_PROCESS_CMD", Q, K2, L0, 0, 4, 820, 287, 0, FB},
    {247, "vadaru", "KAVO_VADARU_CMD", Q, K2, L0, 0, 4, 1768, 343, 0, FB},
    {249, "process_info_l1", "KAVO_PROCESS_INFO_L1_CMD", D, K0, L0, 0, 0, 518, 248, 0, F0},
    {260, "access_alarm", nullptr, NS, K0, L0, 0, 0, 0, -1, 0, F0},
    {261, "access_alarm_action", nullptr, NS, K0, L0, 0, 0, 0, -1, 0, F0},
    {262, "access_email", nullptr, NS, K0, L0, 0, 0, 0, -1, 0, F0},
    {263, "access_monitor_times", nullptr, NS, K0, L0, 0, 0, 0, -1, 0, F0},
    {264, "log01_req", nullptr, NS, K0, L0, 0, 0, 0, -1, 0, F0},
    {265, "process_alter", "KAVO_PROCESS_ALTER_CMD", Q, K4, LC, 0, 6, 562, 560, 0, FB},
    {300, "config_1", "KAVO_CONFIG_1_CMD", Q, K2, L0, 0, 4, 6344, 240, 0, FB},
    {301, "list_filename", "KAVO_LIST_FILENAME_CMD", Q, K3, L0, V, 4, 2954, 200, 0, FB},
    {302, "list_volumename", "KAVO_LIST_VOLUMENAME_CMD", Q, K3, L0, V, 4, 494, 200, 0, FB},
    {303, "list_partname", "KAVO_LIST_PARTNAME_CMD", Q, K3, L0, 0, 4, 566, 200, 0, FB},
    {304, "list_altkeyname", "KAVO_LIST_ALTKEYNAME_CMD", Q, K3, L0, 0, 4, 326, 200, 0, FB},
    {305, "list_altkey", "KAVO_LIST_ALTKEY_CMD", Q, K3, L0, 0, 4, 276, 200, 0, FB},
    {306, "file_view", "KAVO_FILE_VIEW_CMD", Q, K4, LC, V, 4, 259, 200, 0, FB},
    {307, "file_alter", "KAVO_FILE_ALTER_CMD", Q, K4, LC, 0, 4, 724, 722, 0, FB},
    {308, "list_sqlmp_cat", "KAVO_LIST_SQLMP_CATALOG_CMD", Q, K3, L0, 0, 4, 402, 200, 0, FB},
    {309, "list_sqlmp_tables", "KAVO_LIST_SQLMP_TABLES_CMD", Q, K3, L0, 0, 4, 406, 200, 0, FB},
    {310, "list_sqlmp_basetabs", "KAVO_LIST_SQLMP_BASETABS_CMD", Q, K3, L0, 0, 4, 388, 200, 0, FB},
    {311, "list_sqlmp_files", "KAVO_LIST_SQLMP_FILES_CMD", Q, K3, L0, 0, 4, 518, 200, 0, FB},
    {312, "list_sqlmp_partns", "KAVO_LIST_SQLMP_PARTNS_CMD", Q, K3, L0, 0, 4, 3362, 200, 0, FB},
    {313, "list_sqlmp_indexes", "KAVO_LIST_SQLMP_INDEXES_CMD", Q, K3, L0, 0, 4, 432, 200, 0, FB},
    {314, "sqlmp_info", "KAVO_SQLMP_INFO_CMD", Q, K3, L0, 0, 4, 248, 200, 0, FB},
    {315, "list_sqlmp_programs", "KAVO_LIST_SQLMP_PROGRAMS_CMD", Q, K3, L0, 0, 4, 436, 200, 0, FB},
    {316, "list_sqlmp_usages", "KAVO_LIST_SQLMP_USAGES_CMD", Q, K3, L0, 0, 4, 394, 200, 0, FB},
    {317, "list_openinfo", "KAVO_LIST_OPENINFO_CMD", Q, K3, L0, 0, 4, 516, 200, 0, FB},
    {318, "stats_volume", "KAVO_STATS_VOLUME_CMD", Q, K3, L0, 0, 4, 1208, 200, 0, FB},
    {319, "sqlmp_alter", nullptr, NS, K0, L0, 0, 0, 0, -1, 0, F0},
    {320, "mdisk", "KAVO_MDISK_CMD", Q, K2, L0, 0, 4, 3924, 200, 0, FB},
    {321, "mdisk_file", "KAVO_MDISK_FILE_CMD", Q, K2, L0, 0, 4, 2274, 200, 0, FB},
    {322, "mdisk_open", "KAVO_MDISK_OPEN_CMD", Q, K2, L0, 0, 4, 1984, 200, 0, FB},
    {323, "mfile", "KAVO_MFILE_CMD", Q, K2, L0, 0, 4, 3542, 200, 0, FB},
    {324, "msqlstmt", "KAVO_MSQLSTMT_CMD", Q, K2, L0, 0, 4, 2162, 200, 0, FB},
    {325, "mprocess", "KAVO_MPROCESS_CMD", Q, K2, L0, 0, 4, 3784, 200, 0, FB},
    {326, "list_names", "KAVO_LIST_NAMES_CMD", D, K0, L0, 0, 0, 294, 201, 0, F0},
    {327, "ossns_h", "KAVO_HIST_OSSNS_CMD", Q, K2, L0, 0, 4, 1610, 250, 0, FB},
    {328, "ossns", "KAVO_OSSNS_CMD", D, K0, L0, 0, 0, 1610, 250, 0, F0},
    {329, "osscpu_h", "KAVO_HIST_OSSCPU_CMD", Q, K2, L0, 0, 4, 9426, 242, 0, FB},
    {330, "osscpu", "KAVO_OSSCPU_CMD", D, K0, L0, 0, 0, 9426, 242, 0, F0},
    {340, "exp_enm_systems", "DDF_COMMON_CMD", Q, K0, L0, 0, 5, 314, 240, 1, FE},
    {341, "exp_enm_paths", "DDF_COMMON_CMD", Q, K0, L0, 0, 5, 370, 240, 9, FE},
    {342, "exp_info_paths", "DDF_COMMON_CMD", Q, K0, L0, 0, 5, 532, 240, 6, FE},
    {343, "exp_status_paths", "DDF_COMMON_CMD", Q, K0, L0, 0, 5, 518, 240, 7, FE},
    {344, "exp_stats_paths", "DDF_COMMON_CMD", Q, K0, L0, 0, 5, 1298, 240, 8, FE},
    {345, "exp_info_ncp", "DDF_COMMON_CMD", Q, K0, L0, 0, 5, 514, 240, 3, FE},
    {346, "exp_overview", "DDF_COMMON_CMD", Q, K0, L0, 0, 5, 456, 240, 5, FE},
    {347, "exp_status_lines", "DDF_COMMON_CMD", Q, K0, L0, 0, 5, 802, 240, 10, FE},
    {348, "exp_enm_lines", "DDF_COMMON_CMD", Q, K0, L0, 0, 5, 344, 240, 14, FE},
    {349, "exp_stats_exp_mgr", "DDF_COMMON_CMD", Q, K0, L0, 0, 5, 2258, 240, 2, FE},
    {350, "exp_info_lines", "DDF_COMMON_CMD", Q, K0, L0, 0, 5, 1472, 240, 11, FE},
    {351, "exp_info_lines_uip", "DDF_COMMON_CMD", Q, K0, L0, 0, 5, 1472, 240, 11, FE},
    {352, "exp_info_lines_csm", "DDF_COMMON_CMD", Q, K0, L0, 0, 5, 1472, 240, 11, FE},
    {353, "exp_info_lines_nam", "DDF_COMMON_CMD", Q, K0, L0, 0, 5, 1472, 240, 11, FE},
    {354, "exp_info_lines_atm", "DDF_COMMON_CMD", Q, K0, L0, 0, 5, 1472, 240, 11, FE},
    {356, "exp_stats_lines", "DDF_COMMON_CMD", Q, K0, L0, 0, 5, 1472, 240, 12, FE},
    {357, "exp_stats_lines_uip", "DDF_COMMON_CMD", Q, K0, L0, 0, 5, 1472, 240, 12, FE},
    {358, "exp_stats_lines_csm", "DDF_COMMON_CMD", Q, K0, L0, 0, 5, 1472, 240, 12, FE},
    {359, "exp_stats_lines_atm", "DDF_COMMON_CMD", Q, K0, L0, 0, 5, 1472, 240, 12, FE},
    {360, "exp_stats_lines_nam", "DDF_COMMON_CMD", Q, K0, L0, 0, 5, 1472, 240, 12, FE},
    {361, "exp_stats_lines_mc1", "DDF_COMMON_CMD", Q, K0, L0, 0, 5, 454, 240, 13, FE},
    // 362 asks nothing of its own: it is the reply code of an NCSM line's
    // statistics block, which the client echoes to go on with its 356 walk.
    {362, "exp_stats_lines_ncsm", "DDF_COMMON_CMD", Q, K0, L0, 0, 5, 1472, 240, 12, FE},
    {370, "exp_alter_path", "KAVO_EXP_ALTER_PATH_CMD", Q, K4, LC, 0, 4, 596, 591, 0, FB},
    {371, "exp_alter_line", "KAVO_EXP_ALTER_LINE_CMD", Q, K4, LC, 0, 4, 596, 591, 0, FB},
    {372, "exp_alter_ncp", "KAVO_EXP_ALTER_NCP_CMD", Q, K4, LC, 0, 4, 554, 549, 0, FB},
    {380, "ems2", "KAVO_EMS2_CMD", Q, K1, L0, V, 4, 960, 200, 0, FB},
    {381, "top_process_info2", "KAVO_TOP_PROCESS_INFO2_CMD", D, K0, L0, 0, 0, 22214, 247, 0, F0},
    {382, "test_fatal_error", "KAVO_TEST_FATAL_ERROR_CMD", D, K0, L0, 0, 0, 246, 200, 0, F0},
    {383, "list_subvol", "KAVO_LIST_SUBVOL_CMD", Q, K3, L0, 0, 4, 374, 200, 0, FB},
};

// The general-server codes beyond the dispatcher's 384: a general server
// answers them when a request is routed to it; the dispatcher never routes one.
const DISPATCH_ENTRY kGeneralOnly[] = {
    {400, "access_alarm_action", "KAVO_ACCESS_ALARM_ACTION_CMD", NS, K0, L0, 0, 4, 944, 512, 0, FB},
    {402, "access_email", "KAVO_ACCESS_EMAIL_CMD", NS, K0, L0, 0, 4, 1008, 501, 0, FB},
    {404, "access_monitor_times", "KAVO_ACCESS_MONITOR_TIMES_CMD", NS, K0, L0, 0, 4, 1232, 512, 0, FB},
    {406, "access_alarm", "KAVO_ACCESS_ALARM_CMD", NS, K0, L0, 0, 4, 1004, 512, 0, FB},
};

// Two arrays with the same index, the request code: e holds what the rows say, and handler holds
// what is registered later. The size 384 must match the bound tested in DISPATCH_LOOKUP, since the
// other functions index only after that test.
struct TABLE {
  std::array<DISPATCH_ENTRY, 384> e;
  std::array<WIRE_DIRECT_HANDLER, 384> handler;
  TABLE() {
    // Gives each code an entry before the rows are copied, so gaps in the numbering, such as 211
    // or 355, yield a real entry with its own code, no name and no service. Callers therefore need
    // no special case for a gap.
    for (int16_t c = 0; c < 384; ++c) {
      e[c] = DISPATCH_ENTRY{c, nullptr, nullptr, NS, K0, L0, 0, 0, 0, -1, 0, F0};
      // Stays null until WIRE_SET_DIRECT_HANDLER stores a function, even for a code whose row says
      // direct.
      handler[c] = nullptr;
    }
    // The code in the row picks the slot, so the order of the rows does not matter, and if a code
    // appeared twice the later row would win. The index is not checked: a row with a code above
    // 383 must not go into kRows, which is why 400 to 406 have a list of their own.
    for (const DISPATCH_ENTRY& r : kRows) e[r.code] = r;
  }
};

// The table is built on the first call, and C++ guarantees that this happens once even when
// several threads arrive together. That guarantee covers the construction only. Storing a handler
// later is a plain write, so handlers should be registered before other threads begin to look them
// up.
TABLE& table() {
  static TABLE t;
  return t;
}

}  // namespace

// Null means only that the code is outside 0 to 383. A pointer does not mean that the code is
// served, so callers must look at run, or ask DISPATCH_SERVED. The entry belongs to the table and
// stays valid while the program runs.
const DISPATCH_ENTRY* DISPATCH_LOOKUP(int32_t code) {
  // The parameter is 32 bits wide because a code read from a message can be as high as 65535; it
  // is tested at full width before it becomes an index.
  if (code < 0 || code >= 384) return nullptr;
  return &table().e[code];
}

int16_t DISPATCH_SERVED(int32_t code) {
  const DISPATCH_ENTRY* e = DISPATCH_LOOKUP(code);
  // So 203 gives -1, while 260, which has a row, 211, which has none, and 400, which is out of
  // range, all give 0.
  return e && e->run != DISPATCH_NOT_SERVED ? -1 : 0;
}

// Finds the entry for a general server, which handles a different set of codes than the
// dispatcher: direct codes are left out, and those of kGeneralOnly are added.
const DISPATCH_ENTRY* DISPATCH_GS_LOOKUP(int32_t code) {
  if (code < DISPATCH_GS_FIRST || code > DISPATCH_GS_LAST) return nullptr;
  // A code below 384 is settled here, with or without a form, and never reaches the second list.
  // Thus 203 gives its entry and 201 gives null.
  if (const DISPATCH_ENTRY* e = DISPATCH_LOOKUP(code)) return e->gs_form != GS_FORM_NONE ? e : nullptr;
  // Reached only for codes from 384 up to the upper bound tested above. The list is short enough
  // to be searched in order; a number between its rows, such as 401, ends in null.
  for (const DISPATCH_ENTRY& r : kGeneralOnly)
    if (r.code == code) return &r;
  return nullptr;
}

int16_t WIRE_SET_DIRECT_HANDLER(int16_t code, WIRE_DIRECT_HANDLER handler) {
  const DISPATCH_ENTRY* e = DISPATCH_LOOKUP(code);
  // Refuses codes that are queued or not served, because WIRE_DIRECT_HANDLER_OF would never hand
  // out a handler stored for them. A 0 here tells the caller that the registration had no effect.
  if (!e || e->run != DISPATCH_DIRECT) return 0;
  // Replaces whatever was registered before; passing null takes the handler away again.
  table().handler[code] = handler;
  return -1;
}

// Null has two meanings here: the code does not run directly, or it does but no handler has been
// registered. A caller that needs to tell them apart has to look at the entry's run column.
WIRE_DIRECT_HANDLER WIRE_DIRECT_HANDLER_OF(int16_t code) {
  const DISPATCH_ENTRY* e = DISPATCH_LOOKUP(code);
  if (!e || e->run != DISPATCH_DIRECT) return nullptr;
  return table().handler[code];
}
