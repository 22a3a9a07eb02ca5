// The Expand provider of the general server with the EXPAND role and the
// formatters of the Expand information replies.
//
// The provider keeps a picture of the node's Expand network: the nodes, the
// manager's statistics, $NCP's information and line sets, and every path and
// line with its INFO, STATUS and STATS records. A pass (EXPAND_OBTAININFO)
// reads them through the source hooks (SPI to $ZEXP by way of $ZNET in the
// server), compares each record with the copy last published and pushes a
// notice for every one that changed. The requests 340 to 361 are served by
// the data distribution from the same records: each code has one formatter
// (EXPAND_FORMATTERS) that turns one record into one reply block behind the
// common frame (EXPAND_BLOCK_FRAME). A line block carries its kind's reply
// code, and the client goes on by echoing the block it got last, so every
// such code is served as well: 357 to 360 and 362 (an NCSM line's
// statistics) go on with the line statistics walk.
//
// Records that come from the subsystem are the subsystem's byte-exact,
// big-endian structures; the provider's own entries are native records.
#pragma once

#include <cstdint>

#include "runtime/lb_ams.h"

struct CONTEXT_TCPIP;
struct CONTEXT_CONTROL;
struct LOGON_BLOCK;
struct SPI_MAP;

// ---- Records -----------------------------------------------------------------

constexpr int32_t EXPAND_MGR_STATS_LENGTH = 544;   // map 37
constexpr int32_t EXPAND_NCP_INFO_LENGTH = 74;     // map 26
constexpr int32_t EXPAND_LINESETS_LENGTH = 4296;   // map 16
constexpr int32_t EXPAND_PATH_INFO_LENGTH = 74;    // map 5
constexpr int32_t EXPAND_PATH_STATUS_LENGTH = 60;  // map 12
constexpr int32_t EXPAND_PATH_STATS_LENGTH = 404;  // map 9
constexpr int32_t EXPAND_LINE_STATUS_LENGTH = 120;  // map 13
constexpr int32_t EXPAND_LINE_RECORD_ROOM = 4996;   // the largest INFO or STATS structure
constexpr int32_t EXPAND_LINESET_STRIDE = 62;
constexpr int32_t EXPAND_NAME_ROOM = 48;
constexpr int32_t EXPAND_SINGLE_ITEM = -1;  // written as 4294967295

// Notice entities.
enum : int32_t {
  EXPAND_E_NODES = 1,
  EXPAND_E_MGR_STATS = 2,
  EXPAND_E_NCP_INFO = 3,
  EXPAND_E_LINESETS = 4,
  EXPAND_E_OVERVIEW = 5,
  EXPAND_E_PATH_INFO = 6,
  EXPAND_E_PATH_STATUS = 7,
  EXPAND_E_PATH_STATS = 8,
  EXPAND_E_PATH_SUMMARY = 9,
  EXPAND_E_LINE_STATUS = 10,
  EXPAND_E_LINE_INFO = 11,
  EXPAND_E_LINE_STATS = 12,
  EXPAND_E_LINE_RATES = 13,
  EXPAND_E_LINE_SUMMARY = 14,
};

// Notice codes (those of the data distribution).
enum : int16_t { EXPAND_N_CHANGED = 1, EXPAND_N_REMOVED = 2, EXPAND_N_SEND_ALL = 4 };

// Line and path states.
constexpr char EXPAND_UP = '0', EXPAND_DOWN = '1', EXPAND_DEGRADED = '2', EXPAND_CONNECTING = '3';

struct EXPAND_OVERVIEW {
  int16_t marker;        // -1
  int16_t pass_state;    // -1 the pass read the manager and $NCP; 0 it failed
  int16_t zexp_running;  // -1 yes, 0 no
  int16_t ncp_running;
  int16_t paths_seen;
  int16_t paths_down;      // DOWN or CONNECTING
  int16_t paths_degraded;
  int16_t lines_seen;
  int16_t lines_down;
  int16_t lines_degraded;  // DEGRADED or CONNECTING
  char error_text[80];     // zero bytes after the text
};

struct EXPAND_NODE_ENTRY {
  int32_t node;
  int16_t name_length;
  char name[47];
  int16_t type_code;  // '1', '2' or '0'
  int16_t type_length;
  char type_text[30];
  char type_read;     // 'T' or 'F'
};

struct EXPAND_DETAIL_PATH {
  int32_t item;
  int64_t sequence;
  int16_t name_length;
  char name[EXPAND_NAME_ROOM];
  char state;
  int16_t lines_seen, lines_down, lines_connecting;
  char info[2][EXPAND_PATH_INFO_LENGTH];  // current, published
  char status[2][EXPAND_PATH_STATUS_LENGTH];
  char stats[2][EXPAND_PATH_STATS_LENGTH];
  int16_t published_name_length;
  char published_name[EXPAND_NAME_ROOM];
};

struct EXPAND_RATE_BLOCK {
  int64_t sample_time;
  int64_t marker;  // -1 in its first 16 bits after the entry's creation
  int64_t a, b, c, d;
  int32_t e;
};

struct EXPAND_DETAIL_LINE {
  int32_t item;
  int64_t sequence;
  int16_t name_length;
  char name[EXPAND_NAME_ROOM];
  int16_t path_length;
  char path[EXPAND_NAME_ROOM];
  char state;
  char status[2][EXPAND_LINE_STATUS_LENGTH];
  int16_t info_map, info_length;
  char info[2][EXPAND_LINE_RECORD_ROOM];
  int16_t stats_map, stats_length;
  char stats[2][EXPAND_LINE_RECORD_ROOM];
  EXPAND_RATE_BLOCK rate[2];
  int16_t published_name_length;
  char published_name[EXPAND_NAME_ROOM];
  char published_state;
};

// What the provider reads and where it publishes. The task fills these with
// the server's services; tests put their own (every hook is needed).
struct EXPAND_SOURCE {
  // UT_PROCESS_RUNNING: -1 running (its sequence number out), 0 not.
  int16_t (*process_running)(const char* name, int16_t length, int64_t* sequence);
  // NODENUMBER_TO_NODENAME_: 0 and the name, or an error.
  int16_t (*node_name)(int32_t node, char* name, int16_t room, int16_t* length);
  // Processor type of a CPU of a node: -1 and the type, 0 no answer.
  int16_t (*processor_type)(int32_t node, int16_t cpu, int16_t* type);
  // DEVICE_GETINFOBYLDEV_ (the name only): 0 and the name, or an error.
  int16_t (*ldev_name)(int16_t ldev, char* name, int16_t room, int16_t* length);
  // One SPI command to the manager (context 0 or 1; reset before it):
  // the record of a map into record (room bytes). For the line INFO and
  // STATS maps is the list of maps tried in order (count of them), and
  // *map / *length say which one came; otherwise maps is nullptr and the
  // length is room. extra: the two extra tokens of the line-sets read (the
  // local node number). -1 true, 0 false with *error the file-system error
  // (0 when the subsystem answered with an error).
  int16_t (*spi)(void* user, int16_t context, int16_t command, int16_t object_type, const char* object,
                 int16_t object_length, bool linesets, int32_t local_node, const int16_t* maps, int16_t map_count,
                 int16_t* map, int16_t* length, char* record, int16_t room, int16_t* error);
  // The I/O delay before an exchange (centiseconds).
  void (*delay)(int32_t cs);
  // The data distribution: register an entity's data (kind 1 one record, 2
  // an AMS) and push a notice (item and value -1 when none).
  void (*register_data)(void* user, int32_t entity, int16_t kind, void* data);
  void (*push)(void* user, int32_t entity, int16_t code, int32_t item, int32_t value);
  void* user;
};

struct EXPAND_CONTEXT {
  EXPAND_SOURCE source;
  char manager[EXPAND_NAME_ROOM];  // "$ZEXP"
  int16_t manager_length;
  char ncp[EXPAND_NAME_ROOM];      // "$NCP"
  int16_t ncp_length;
  int32_t local_node;
  char local_name[8];
  int16_t local_name_length;
  char network_name[8];            // EXPAND-NETWORK-NAME, blank-padded
  int16_t g0612;                   // -1: the manager's statistics are read
  EXPAND_OVERVIEW overview;        // as last published
  char mgr_stats[2][EXPAND_MGR_STATS_LENGTH];
  char ncp_info[2][EXPAND_NCP_INFO_LENGTH];
  char linesets[2][EXPAND_LINESETS_LENGTH];
  AMS nodes;
  AMS paths;
  AMS lines;
  int32_t next_path_item;  // a removed path or line that comes back gets a new number
  int32_t next_line_item;
};

// Set up a context: the names, the three lists, nothing registered yet.
void EXPAND_CONTEXT_INIT(EXPAND_CONTEXT* ctx, const EXPAND_SOURCE& source, int32_t local_node,
                         const char* local_name, const char* network_name);
// Registers entities 2 to 14 with the distribution.
void EXPAND_REGISTER_ENTITIES(EXPAND_CONTEXT* ctx);
// Builds the node list from nodes 0 to 254 (no notices), registers entity 1
// and pushes its full refresh.
void EXPAND_LOAD_AMS_NODES(EXPAND_CONTEXT* ctx);
// Refreshes the entry of one node number (with notices when push is true).
void EXPAND_LOAD_AMS_NODES_UPDATE(EXPAND_CONTEXT* ctx, bool push, int32_t node);
// A system message (codes -110 and -111 carry the node number at 8-11).
void EXPAND_SYSMSG(EXPAND_CONTEXT* ctx, const char* message, int32_t length);
// One pass, with d centiseconds of delay before each exchange.
void EXPAND_OBTAININFO(EXPAND_CONTEXT* ctx, int32_t d);
// Whether the next wait is the error interval.
bool EXPAND_WAIT_IS_ERROR(const EXPAND_CONTEXT* ctx);
void EXPAND_CONTEXT_RELEASE(EXPAND_CONTEXT* ctx);

// Entries by name (created zero-filled with a new item number when missing).
EXPAND_DETAIL_PATH* EXPAND_UT_DETAIL_PATH_GET(EXPAND_CONTEXT* ctx, const char* name, int16_t length);
EXPAND_DETAIL_LINE* EXPAND_UT_DETAIL_LINE_GET(EXPAND_CONTEXT* ctx, const char* name, int16_t length);
EXPAND_DETAIL_PATH* EXPAND_UT_DETAIL_PATH_SEARCH(EXPAND_CONTEXT* ctx, const char* name, int16_t length);
EXPAND_DETAIL_LINE* EXPAND_UT_DETAIL_LINE_SEARCH(EXPAND_CONTEXT* ctx, const char* name, int16_t length);
bool EXPAND_UT_DETAIL_PATH_PUT(EXPAND_CONTEXT* ctx, const char* name, int16_t length, int32_t* item);
bool EXPAND_UT_DETAIL_LINE_PUT(EXPAND_CONTEXT* ctx, const char* name, int16_t length, int32_t* item);

// The length of a line's INFO or STATS structure by its map number (0 for a
// map that is none of the line kinds').
int16_t EXPAND_LINE_MAP_LENGTH(int16_t map);

// One command to the manager $ZEXP through the SPI request layer on the
// open control point (file), in the context c (reset first): the spi hook
// of EXPAND_SOURCE on the server's services. Records of a known map are
// extracted by SPI_TCPIP; the line INFO and STATS (maps given) are sent once
// and the first of the maps the reply holds is taken.
int16_t EXPAND_SPI_EXCHANGE(int16_t file, CONTEXT_TCPIP* c, int16_t command, int16_t object_type, const char* object,
                            int16_t object_length, bool linesets, int32_t local_node, const int16_t* maps,
                            int16_t map_count, int16_t* map, int16_t* length, char* record, int16_t room,
                            int16_t* error);

// The line STATUS normalisation with the path INFO words at 20 and 22.
void EXPAND_OBTAININFO_ASL(char* status, int16_t a, int16_t b);
// The state character of a line from its normalised STATUS.
char EXPAND_LINE_STATE(const char* status);
// The rate block of a line from its new STATS and the published one; the
// path's current STATS gives the block sizes of rates C and D. Counters are
// unsigned 32-bit: a drop with the same reset time is a wrap; a changed
// reset time gives rates of 0 for that sample.
void EXPAND_OBTAININFO3_UPD_STATS(int16_t stats_map, const char* stats, const char* published, const char* path_stats,
                                  EXPAND_RATE_BLOCK* rate);

// ---- Replies -----------------------------------------------------------------

// A formatter writes one block behind the header already in it: action
// '0' the record's data, '1' the item was removed, '2' reset.
using EXPAND_FORMATTER = void (*)(char action, int32_t item, int32_t value, const void* record, char* block);

// The frame of every block: [240] blank, [241] the action, [242-251] the item
// number (4294967295 for a single record).
void EXPAND_BLOCK_FRAME(char action, int32_t item, char* block);

// The context whose local system the path and line blocks show
// (EXPAND_CONTEXT_INIT sets it).
void EXPAND_FORMATTER_SET_CONTEXT(const EXPAND_CONTEXT* ctx);
const EXPAND_CONTEXT* EXPAND_FORMATTER_CONTEXT();

void KAVO_EXP_ENM_SYSTEMS_LOAD(char action, int32_t item, int32_t value, const void* record, char* block);
void KAVO_EXP_ENM_PATHS_LOAD(char action, int32_t item, int32_t value, const void* record, char* block);
void KAVO_EXP_OVERVIEW_LOAD(char action, int32_t item, int32_t value, const void* record, char* block);
void KAVO_EXP_ENM_LINES_LOAD(char action, int32_t item, int32_t value, const void* record, char* block);
// The detail replies (req_expand_detail.cpp).
void KAVO_EXP_INFO_PATHS_LOAD(char action, int32_t item, int32_t value, const void* record, char* block);
void KAVO_EXP_STATUS_PATHS_LOAD(char action, int32_t item, int32_t value, const void* record, char* block);
void KAVO_EXP_STATS_PATHS_LOAD(char action, int32_t item, int32_t value, const void* record, char* block);
void KAVO_EXP_INFO_NCP_LOAD(char action, int32_t item, int32_t value, const void* record, char* block);
void KAVO_EXP_STATUS_LINES_LOAD(char action, int32_t item, int32_t value, const void* record, char* block);
void KAVO_EXP_STATS_EXP_MGR_LOAD(char action, int32_t item, int32_t value, const void* record, char* block);
// The line information replies: the member of the line's kind (the
// notice's map number when it is not -1, else the entry's) writes the
// kind's reply code into [12-17] and its fields; INFO kind 6 has no member.
void KAVO_EXP_INFO_LINES_LOAD(char action, int32_t item, int32_t value, const void* record, char* block);
void KAVO_EXP_STATS_LINES_LOAD(char action, int32_t item, int32_t value, const void* record, char* block);
void KAVO_EXP_STATS_LINES_MC1_LOAD(char action, int32_t item, int32_t value, const void* record, char* block);

// The code-to-formatter binding of the Expand requests (the entity and the
// block length are the request-code table's).
struct EXPAND_FORMATTER_ENTRY {
  int16_t code;
  EXPAND_FORMATTER formatter;
};
const EXPAND_FORMATTER_ENTRY* EXPAND_FORMATTERS(int16_t* count);

// ---- Alters ------------------------------------------------------------------

// The manager's commands.
constexpr int16_t EXPAND_CMD_ABORT = 5001;
constexpr int16_t EXPAND_CMD_ALTER = 5005;
constexpr int16_t EXPAND_CMD_START = 5014;
constexpr int16_t EXPAND_CMD_STOP = 5015;
// $NCP's alter structure (map 18, version C20): every field an int16, null
// 0x8080 (not a value a switch takes); the switches of the event messages 43, 46, 48 and 49 at 22 to 29.
constexpr int16_t EXPAND_NCP_ALTER_LENGTH = 40;
constexpr int16_t EXPAND_NCP_SWITCH_OFFSET = 22;
const SPI_MAP& EXPAND_NCP_ALTER_MAP();

// The general server's shared opens (nowait kind) of the control point: -1
// and the file, or 0 with the error written into the block; release keeps
// the open for the next request of the same user, close ends it.
struct EXPAND_ALTER_HOOKS {
  int16_t (*open)(CONTEXT_CONTROL* control, char* block, const char* name, int16_t length, int16_t* file,
                  int32_t open_limit) = nullptr;
  void (*release)(CONTEXT_CONTROL* control, int16_t* file) = nullptr;
  void (*close)(CONTEXT_CONTROL* control, int16_t* file) = nullptr;
};
void EXPAND_ALTER_SET_HOOKS(const EXPAND_ALTER_HOOKS& hooks);

// 370, 371, 372 (after the connection's logon check): 1 when the reply
// header could not be set up, 3 otherwise (one block; its error indicator
// '2' and text on a failure). They act with the logged-on user's account.
int16_t KAVO_EXP_ALTER_PATH_CMD(CONTEXT_CONTROL* control, const LOGON_BLOCK* logon, const char* request,
                                int32_t request_length, char* reply, int16_t* reply_length);
int16_t KAVO_EXP_ALTER_LINE_CMD(CONTEXT_CONTROL* control, const LOGON_BLOCK* logon, const char* request,
                                int32_t request_length, char* reply, int16_t* reply_length);
int16_t KAVO_EXP_ALTER_NCP_CMD(CONTEXT_CONTROL* control, const LOGON_BLOCK* logon, const char* request,
                               int32_t request_length, char* reply, int16_t* reply_length);
