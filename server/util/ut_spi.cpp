// The SPI request layer: one command to a subsystem's control point
// ($ZNET.#ZSPI) and its answer read back one response record at a time,
// following the subsystem's continuation (the context token).
#include "util/ut_spi.h"

#include <cstring>

#include "platform/base/bigendian.h"
#include "platform/base/errors.h"
#include "platform/io/fileio.h"
#include "platform/names/names.h"
#include "runtime/lb_logmsg.h"
#include "runtime/tds.h"
#include "util/ut_service.h"

namespace {

// Callers use this for combinations the tables do not hold. It logs the event first and then ends
// the process, and because it does not return, code after the call may rely on the tested
// condition, as SPI_TCPIP does with its map.
[[noreturn]] void internal_error() {
  LB_LOGMSG(1, "UNEXPECTED OTHERWISE EXECUTED", -1, nullptr, 0, LB_OMIT, 1);
  std::abort();
}

// The letter goes in the high byte and the number in the low one, so version('C', 20) is 0x4314.
// The number has to stay below 256 or it would run into the letter.
constexpr int16_t version(char letter, int number) {
  return static_cast<int16_t>((static_cast<uint8_t>(letter) << 8) | number);
}

// The subsystems' structures. Their field lists are ours: every field reads
// 0 when it has no value.
struct MAP_ROW {
  // These three codes form the lookup key of SPI_UT_MAP; extra only separates rows whose key is
  // the same.
  int16_t subsystem, command, object_type;
  int16_t extra;  // 1: only with the extra token 0x0B020015 = 1; -1: only without it; 0: either
  SPI_MAP map;
};
// The first matching row wins. The two Expand INFO rows for a process share one key and are told
// apart by extra 1 and -1, so exactly one of them fits a given command. A new row with an existing
// key needs the same kind of split, or it is never reached.
const MAP_ROW kMaps[] = {
    {SPI_SUBSYS_EXPAND, SPI_CMD_INFO, SPI_OBJ_PATH, 0, {SPI_MAP_TOKEN(5), 74, version('C', 0), nullptr, 0}},
    {SPI_SUBSYS_EXPAND, SPI_CMD_INFO, SPI_OBJ_PROCESS, 1, {SPI_MAP_TOKEN(16), 4296, version('C', 20), nullptr, 0}},
    {SPI_SUBSYS_EXPAND, SPI_CMD_INFO, SPI_OBJ_PROCESS, -1, {SPI_MAP_TOKEN(26), 74, version('C', 20), nullptr, 0}},
    {SPI_SUBSYS_EXPAND, SPI_CMD_STATUS, SPI_OBJ_LINE, 0, {SPI_MAP_TOKEN(13), 120, version('C', 0), nullptr, 0}},
    {SPI_SUBSYS_EXPAND, SPI_CMD_STATUS, SPI_OBJ_PATH, 0, {SPI_MAP_TOKEN(12), 60, version('C', 0), nullptr, 0}},
    {SPI_SUBSYS_EXPAND, SPI_CMD_STATS, SPI_OBJ_LINE, 0, {SPI_MAP_TOKEN(10), 192, version('C', 0), nullptr, 0}},
    {SPI_SUBSYS_EXPAND, SPI_CMD_STATS, SPI_OBJ_PATH, 0, {SPI_MAP_TOKEN(9), 404, version('C', 0), nullptr, 0}},
    {SPI_SUBSYS_EXPAND, SPI_CMD_STATS, SPI_OBJ_PROCESS, 0, {SPI_MAP_TOKEN(37), 544, version('G', 7), nullptr, 0}},
    {SPI_SUBSYS_TCPIP, SPI_CMD_INFO, SPI_OBJ_PROCESS, 0, {SPI_MAP_TOKEN(13), 190, version('C', 0), nullptr, 0}},
    {SPI_SUBSYS_TCPIP, SPI_CMD_INFO, SPI_OBJ_SUBNET, 0, {SPI_MAP_TOKEN(14), 482, version('C', 0), nullptr, 0}},
    {SPI_SUBSYS_TCPIP, SPI_CMD_INFO, SPI_OBJ_ROUTE, 0, {SPI_MAP_TOKEN(15), 28, version('C', 0), nullptr, 0}},
    {SPI_SUBSYS_TCPIP, SPI_CMD_STATUS, SPI_OBJ_PROCESS, 0, {SPI_MAP_TOKEN(24), 158, version('C', 0), nullptr, 0}},
    {SPI_SUBSYS_TCPIP, SPI_CMD_STATUS, SPI_OBJ_SUBNET, 0, {SPI_MAP_TOKEN(25), 4, version('C', 0), nullptr, 0}},
    {SPI_SUBSYS_TCPIP, SPI_CMD_STATUS, SPI_OBJ_ROUTE, 0, {SPI_MAP_TOKEN(26), 4, version('C', 0), nullptr, 0}},
    {SPI_SUBSYS_STORAGE, SPI_CMD_INFO, SPI_OBJ_VIRTUAL_DISK, 0, {SPI_MAP_TOKEN(307), 328, version('F', 40), nullptr, 0}},
    {SPI_SUBSYS_STORAGE, SPI_CMD_INFO, SPI_OBJ_DISK, 0, {SPI_MAP_TOKEN(26), 172, version('F', 40), nullptr, 0}},
    {SPI_SUBSYS_STORAGE, SPI_CMD_STATS, SPI_OBJ_VIRTUAL_DISK, 0, {SPI_MAP_TOKEN(91), 256, version('G', 7), nullptr, 0}},
};

constexpr uint32_t kTokenLineSets = 0x0B020015;

// Starts the nowait operation and waits for its completion. *count_read is 0 unless the completion
// reports no error, so a failed exchange never passes on a length.
int16_t default_exchange(int16_t file, char* buffer, int32_t write_count, int32_t read_count, int32_t* count_read) {
  int16_t error = 0;
  *count_read = 0;
  // A condition other than CCE is not yet a failure: only a nonzero file error ends the exchange
  // here. With error 0 the operation is awaited like any other.
  if (WRITEREADX(file, buffer, write_count, read_count) != PLAT_CCE) {
    FILE_GETINFO_(file, &error);
    if (error != 0) return error;
  }
  int16_t f = file;
  int32_t count = 0;
  TDS_AWAITIOX(&f, nullptr, &count, nullptr, SPI_UT_TIME_LIMIT_CS);
  TDS_FILE_GETINFO(f, &error);
  if (error == 0) *count_read = count;
  return error;
}
// Shared by the whole process. It is never null, since SPI_UT_SET_EXCHANGE turns nullptr back into
// the default, and so it is called without a test.
SPI_EXCHANGE_FN g_exchange = default_exchange;

// A missing pair counts as success, which lets perform_io put both optional tokens without testing
// them. A non-null bytes pointer selects the byte form; otherwise value is put as an integer.
int16_t put_pair(char* buffer, const SPI_TOKEN_PAIR* pair) {
  if (pair == nullptr) return SPI_OK;
  if (pair->bytes != nullptr) return SSPUTTKN(buffer, pair->code, pair->bytes, pair->value_length);
  return SSPUTTKN_INT(buffer, pair->code, pair->value);
}

// The record name of the data list the reads are in.
bool get_record_name(char* buffer, char* name, int16_t* length) {
  int16_t n = 0;
  if (SSGETTKN(buffer, TKN_OBJECT_NAME, name, SPI_UT_MAX_NAME + 1, 1, &n) != SPI_OK) return false;
  // Holds the length to the 48 bytes of the name buffer, so that the scan for the qualifier stays
  // inside it.
  if (n > SPI_UT_MAX_NAME + 1) n = SPI_UT_MAX_NAME + 1;
  *length = n;
  SPI_UT_REMOVE_PNAME(length, name);
  return true;
}

// Both resets come before the search, so the index (from 1) does not depend on what was read
// earlier. Record names, records and the error list are read from the list selected here, so this
// has to succeed before any of those reads.
bool position_on_list(char* buffer, int16_t index) {
  SSPUTTKN_INT(buffer, TKN_RESET_BUFFER, 0);
  SSPUTTKN_INT(buffer, TKN_RESET_BUFFER, -1);
  return SSGETTKN(buffer, TKN_DATA_LIST, nullptr, 0, index) == SPI_OK;
}

// Formats the command and exchanges it. max_name: the longest object-name
// value; direct: the SPI_TCPIP_DIRECT form.
int16_t perform_io(int16_t file, int16_t subsystem, int16_t command, int16_t object_type, const SSID& ssid,
                   const SPI_TOKEN_PAIR* token1, const SPI_TOKEN_PAIR* token2, CONTEXT_TCPIP* context,
                   const char* manager, int16_t manager_length, const char* object, int16_t object_length,
                   int16_t max_name, bool direct, const void* structure, const SPI_MAP* map, int16_t* error,
                   char spi_error[14]) {
  // Large enough for the longest name either form accepts (47 or 20 bytes), because the length
  // checks below run before anything is copied.
  char name[64];
  int16_t name_length = 0;
  // The manager token is a fixed 32-byte field: the system name in the first 8 bytes, the
  // manager's name in the other 24, both padded with blanks.
  char manager_value[32];
  std::memset(manager_value, ' ', sizeof manager_value);
  // A null pointer makes its length 0, so the tests below need to look at lengths only.
  manager_length = manager ? manager_length : 0;
  object_length = object ? object_length : 0;
  if (subsystem == SPI_SUBSYS_TCPIP) {
    // The manager's name, and "." and the object when there is one. A name
    // that does not fit is refused: cut, it would name another object (or,
    // without its object part, every object of the process).
    int32_t whole = manager_length + (object_length > 0 ? 1 + object_length : 0);
    // The sum is 32-bit and includes the dot. With a limit of 47, a 6-byte manager and a 40-byte
    // object give 6 + 1 + 40 = 47 and pass; one byte more is refused.
    if (whole > max_name) {
      *error = SPI_UT_NAME_TOO_LONG;
      return 0;
    }
    if (manager_length) std::memcpy(name, manager, static_cast<size_t>(manager_length));
    name_length = manager_length;
    if (object_length > 0) {
      name[name_length++] = '.';
      std::memcpy(name + name_length, object, static_cast<size_t>(object_length));
      name_length = static_cast<int16_t>(name_length + object_length);
    }
  } else {
    // 24 is what the 32-byte manager field leaves after the system name.
    if (object_length > max_name || manager_length > 24) {
      *error = SPI_UT_NAME_TOO_LONG;
      return 0;
    }
    if (object_length) std::memcpy(name, object, static_cast<size_t>(object_length));
    name_length = object_length;
    // The system of the object's name (this node's when it names none, and
    // always this node's for the direct form).
    char system[16];
    int16_t system_length = 0;
    // The order of the tests matters: the object is decomposed only when it is present and the
    // form is not direct. A failed decomposition or an empty system part also falls back to this
    // node.
    if (direct || object_length == 0 ||
        FILENAME_DECOMPOSE_(object, object_length, system, sizeof system, &system_length, -1) != 0 ||
        system_length == 0)
      NODENUMBER_TO_NODENAME_(-1, system, sizeof system, &system_length);
    // Cut to 8 bytes so that the system name cannot reach the manager's part at offset 8.
    std::memcpy(manager_value, system, static_cast<size_t>(system_length > 8 ? 8 : system_length));
    if (manager_length) std::memcpy(manager_value + 8, manager, static_cast<size_t>(manager_length));
  }
  char* buffer = SPI_CONTEXT_BUFFER(context);
  UT_SSINIT_OPT opt;
  opt.command = command;
  opt.object_type = object_type;
  opt.max_responses = -1;
  // The buffer must be initialised before any token is put. It is the same buffer that held the
  // previous reply, which is how a repeated command can go on from that reply's context token.
  if (UT_SPI_SSINIT(buffer, context->buffer_length, ssid, 0, &opt) != SPI_OK) return 0;
  if (structure != nullptr && map != nullptr) {
    // The only put whose status is handed back in *error. When another put fails, the result is 0
    // with *error still 0 as the caller set it, so callers have to test the result and not the
    // error alone.
    int16_t st = SSPUT(buffer, *map, structure);
    if (st != SPI_OK) {
      *error = st;
      return 0;
    }
  }
  if (SSPUTTKN(buffer, TKN_OBJECT_NAME, name, name_length) != SPI_OK) return 0;
  if (subsystem != SPI_SUBSYS_TCPIP && SSPUTTKN(buffer, TKN_MANAGER, manager_value, 32) != SPI_OK) return 0;
  if (subsystem == SPI_SUBSYS_STORAGE && SSPUTTKN_INT(buffer, TKN_STORAGE_VERSION, 0x4705) != SPI_OK) return 0;
  if (put_pair(buffer, token1) != SPI_OK || put_pair(buffer, token2) != SPI_OK) return 0;
  if (!SPI_BUFFER_WRITEREAD(file, buffer, SPI_UT_READ_COUNT, context->buffer_length, error, spi_error)) return 0;
  // A nonzero count marks a reply waiting to be extracted, and SPI_TCPIP sends only when it is 0.
  // The occurrence starts at 0 because get_data adds 1 before it reads.
  context->count = -1;
  context->data_list = 1;
  context->occurrence = 0;
  return -1;
}

// One step of the extraction: 3 a record is stored, 2 go on (next data
// list), 0 no record left in the buffer.
int16_t get_data(const SPI_MAP& map, CONTEXT_TCPIP* context, char* record_name, int16_t* record_name_length,
                 char* record, int16_t record_length) {
  char* buffer = SPI_CONTEXT_BUFFER(context);
  // The position is set again on each step, since the place in the reply is kept in the context
  // and not in the buffer. When no further list or name is found, count 0 makes the next round
  // send a command.
  if (!position_on_list(buffer, context->data_list) ||
      !get_record_name(buffer, record_name, record_name_length)) {
    context->count = 0;
    return 0;
  }
  // Records are numbered from 1 within a list. With two records in list 1, occurrences 1 and 2
  // return 3; occurrence 3 fails, the context moves to list 2 with occurrence 0, and 2 is
  // returned.
  context->occurrence = static_cast<int16_t>(context->occurrence + 1);
  // A copy is shortened, as the table's map is constant and shared. The shorter length keeps SSGET
  // within the caller's record.
  SPI_MAP asked = map;
  if (record_length < asked.length) asked.length = record_length;
  if (SSGET(buffer, asked, record, context->occurrence) == SPI_OK) return 3;
  context->data_list = static_cast<int16_t>(context->data_list + 1);
  context->occurrence = 0;
  return 2;
}

}  // namespace

// The number in the SSID is not always the subsystem code: storage has code 189 but SSID number
// 31. The code must therefore not be used as the SSID number directly.
void SPI_UT_LOAD_SSID(int16_t subsystem, SSID* ssid) {
  switch (subsystem) {
    case SPI_SUBSYS_TMF: *ssid = SSID_MAKE("TANDEM", 10, version('G', 2)); return;
    case SPI_SUBSYS_EXPAND: *ssid = SSID_MAKE("TANDEM", 30, version('G', 11)); return;
    case SPI_SUBSYS_TCPIP: *ssid = SSID_MAKE("TANDEM", 80, version('G', 6)); return;
    case SPI_SUBSYS_STORAGE: *ssid = SSID_MAKE("TANDEM", 31, version('G', 5)); return;
    default: internal_error();
  }
}

const SPI_MAP* SPI_UT_MAP(int16_t subsystem, int16_t command, int16_t object_type, const SPI_TOKEN_PAIR* extra) {
  // Only an integer pair with value 1 counts; the same token given as bytes does not select the
  // line sets row.
  bool line_sets = extra != nullptr && extra->bytes == nullptr && extra->code == kTokenLineSets && extra->value == 1;
  for (const MAP_ROW& r : kMaps) {
    if (r.subsystem != subsystem || r.command != command || r.object_type != object_type) continue;
    if ((r.extra == 1 && !line_sets) || (r.extra == -1 && line_sets)) continue;
    return &r.map;
  }
  return nullptr;
}

void SPI_UT_SET_EXCHANGE(SPI_EXCHANGE_FN fn) { g_exchange = fn ? fn : default_exchange; }

int16_t SPI_BUFFER_WRITEREAD(int16_t file, char* buffer, int16_t read_count, int16_t buffer_length, int16_t* error,
                             char spi_error[14]) {
  *error = 0;
  int64_t used = 0;
  // Only the used part of the buffer is sent, not its full size.
  if (SSGETTKN_INT(buffer, TKN_USED_LENGTH, &used) != SPI_OK) return 0;
  int32_t count = 0;
  *error = g_exchange(file, buffer, static_cast<int32_t>(used), read_count, &count);
  if (*error != 0) return 0;
  // The reply came from another process: only a well-formed buffer is read.
  if (!SPI_BUFFER_VALID(buffer, count)) return 0;
  // The reply has overwritten the buffer with its header, so the length token is set again to the
  // size the caller owns. This has to wait until the buffer has been found valid.
  if (SSPUTTKN_INT(buffer, TKN_BUFFER_LENGTH, buffer_length) != SPI_OK) return 0;
  // Starts at -1 so that it cannot pass for success by itself. A nonzero return code gives false
  // while *error stays 0.
  int64_t rc = -1;
  if (SSGETTKN_INT(buffer, TKN_RETCODE, &rc) != SPI_OK || rc != 0) return 0;
  if (!position_on_list(buffer, 1)) return 0;
  // A reply without an error list, or with a list that holds no error token, is a success. Any
  // error token makes the result false, and its bytes are copied when the caller asked for them.
  if (SSGETTKN(buffer, TKN_ERROR_LIST, nullptr, 0, 1) != SPI_OK) return -1;
  char e[14];
  if (SSGETTKN(buffer, TKN_ERROR, e, sizeof e, 1) != SPI_OK) return -1;
  if (spi_error) std::memcpy(spi_error, e, sizeof e);
  return 0;
}

int16_t SPI_TCPIP(int16_t file, int16_t subsystem, int16_t command, int16_t object_type, const SPI_TOKEN_PAIR* token1,
                  const SPI_TOKEN_PAIR* token2, CONTEXT_TCPIP* context, const char* manager, int16_t manager_length,
                  const char* object, int16_t object_length, int16_t* error, char* record_name,
                  int16_t* record_name_length, char* record, int16_t record_length) {
  *error = 0;
  SSID ssid;
  SPI_UT_LOAD_SSID(subsystem, &ssid);
  // Looked up on each call, so the caller must repeat the same command, object type and first
  // token while it reads through one answer.
  const SPI_MAP* map = SPI_UT_MAP(subsystem, command, object_type, token1);
  if (map == nullptr) internal_error();
  char spi_error[14];
  for (;;) {
    // Sends at the start of a conversation, and again when the last reply is used up but carried a
    // context token.
    if (context->count == 0 &&
        !perform_io(file, subsystem, command, object_type, ssid, token1, token2, context, manager, manager_length,
                    object, object_length, SPI_UT_MAX_NAME, false, nullptr, nullptr, error, spi_error))
      return 0;
    int16_t r;
    do {
      r = get_data(*map, context, record_name, record_name_length, record, record_length);
    } while (r == 2);
    if (r == 3) return -1;
    // Here count is already 0. With a context token the loop sends the follow-up command; without
    // one the answer is complete. A caller has to stop at false, since another call would send the
    // command again.
    if (!UT_SPI_CONTEXT_PRESENT(SPI_CONTEXT_BUFFER(context))) return 0;
  }
}

int16_t SPI_TCPIP_DIRECT(int16_t file, int16_t subsystem, int16_t command, int16_t object_type,
                         const void* structure, const SPI_MAP* map, const SPI_TOKEN_PAIR* token1,
                         const SPI_TOKEN_PAIR* token2, CONTEXT_TCPIP* context, const char* manager,
                         int16_t manager_length, const char* object, int16_t object_length, int16_t* error,
                         char spi_error[14], char* record_name, int16_t* record_name_length) {
  *error = 0;
  SSID ssid;
  SPI_UT_LOAD_SSID(subsystem, &ssid);
  // Sends whatever count says. On success count stays -1 and the position is at the first list,
  // from where the caller can read on.
  if (!perform_io(file, subsystem, command, object_type, ssid, token1, token2, context, manager, manager_length,
                  object, object_length, SPI_UT_MAX_DIRECT_NAME, true, structure, map, error, spi_error)) {
    context->count = 0;
    return 0;
  }
  char* buffer = SPI_CONTEXT_BUFFER(context);
  if (!position_on_list(buffer, 1) || !get_record_name(buffer, record_name, record_name_length)) {
    context->count = 0;
    return 0;
  }
  return -1;
}

// For "$AB.#C" (length 6) the dot is at 3, so 4 bytes go and "#C" with length 2 remains. A bare
// "$AB" becomes empty.
void SPI_UT_REMOVE_PNAME(int16_t* length, char* text) {
  if (*length <= 0 || text[0] != '$') return;
  const void* dot = std::memchr(text, '.', static_cast<size_t>(*length));
  if (!dot) {
    *length = 0;
    return;
  }
  int16_t cut = static_cast<int16_t>(static_cast<const char*>(dot) - text + 1);
  // Source and target overlap, which rules out memcpy.
  std::memmove(text, text + cut, static_cast<size_t>(*length - cut));
  *length = static_cast<int16_t>(*length - cut);
}
