// The process status request (217): the processes of the node in batches of
// the process search, filtered, one block per process.
#include <algorithm>
#include <cstring>
#include <string>

#include "collect/req_fields.h"
#include "collect/req_process.h"
#include "platform/base/bigendian.h"
#include "platform/base/errors.h"
#include "platform/names/names.h"
#include "platform/proc/pair.h"
#include "platform/proc/proc.h"
#include "util/ut_codes.h"
#include "util/ut_cpuinfo.h"
#include "util/ut_field.h"
#include "util/ut_fileinfo.h"
#include "util/ut_parse.h"
#include "util/ut_procinfo.h"
#include "util/ut_server.h"
#include "wire/layouts/wire_layouts.h"
#include "wire/wire_errmsg.h"
#include "wire/wire_header.h"

namespace {

constexpr int16_t kBatch = 60;
constexpr int16_t kBadUser = 21;
constexpr int16_t kBadCpu = 26;
constexpr int16_t kNotFound = 65;
constexpr int16_t kBadType = 71;

struct TEXT_FILTER {
  int16_t flag;  // -1 on
  int16_t length;
  char text[48];
};

// The request context of a walk (at most 19,980 bytes).
struct PSTATUS_CONTEXT {
  int16_t cpu, pin;    // the search position
  int16_t batch_cpu;   // the CPU of the current batch
  int16_t index;       // the next entry of the batch
  int16_t count;       // entries in the batch
  int32_t blocks;      // blocks written
  TEXT_FILTER hometerm, program, ancestor;
  int16_t user_flag;
  uint16_t user_id;
  int16_t cpu_flag, cpu_value;
  int16_t single_flag;
  int16_t single_length;  // int16 length then the text, as the search takes it
  char single[48];
  int16_t type_flag;
  char type;
  uint64_t pass;  // the search's listing of the host's processes
  uint8_t entries[kBatch * UT_PROCSTATUS_LEN];
};
static_assert(sizeof(PSTATUS_CONTEXT) <= 19980);

// Words of a status record (the attributes in the order the search gives them).
enum : int {
  W_CREATOR = 0, W_ACCESS = 1, W_JOB = 2, W_TYPE = 3, W_TIME = 4, W_WAIT = 8, W_STATE = 9, W_DEFINES = 10,
  W_CPU = 11,  // attribute 37: the platform's CPU of the process
  W_PIN = 12, W_SECURITY = 13, W_PRIORITY = 14, W_INITIAL = 15, W_REMOTE = 16, W_LOGGED_ON = 17, W_PAIR = 18,
  W_HANDLE = 19, W_QUALIFIER = 29, W_SAFEGUARD = 30, W_FORCED_LOW = 31, W_CREATED = 32, W_PAGES = 36,
  W_RECEIVE_QUEUE = 37, W_FAULTS = 38, W_STOP_MODE = 40, W_STOP_QUEUE = 41, W_PARENT = 42, W_JOB_ANCESTOR = 52,
  W_OSS_PID = 62, W_OSS_PARENT = 64,
};
// Bytes of the further attributes (76, 77, 100, 102 to 113, 119).
constexpr int B_PFS_CURRENT = UT_PS_FURTHER, B_PFS_HIGH = UT_PS_FURTHER + 4, B_PFS_CONFIGURED = UT_PS_FURTHER + 8,
              B_SPACES = UT_PS_FURTHER + 12, B_SWAP = UT_PS_FURTHER + 12 + 4 * 11, B_NATIVE = UT_PS_FURTHER + 60;

int16_t w16(const uint8_t* r, int word) { return be_get_i16(r, word * 2); }
char flag(bool on) { return on ? 'T' : 'F'; }
bool bit(int16_t v, int n) { return (static_cast<uint16_t>(v) >> n) & 1; }

void handle_at(const uint8_t* r, int word, int16_t* h) {
  for (int i = 0; i < UT_PHANDLE_WORDS; ++i) h[i] = w16(r, word + i);
}

bool null_handle(const int16_t* h) {
  for (int i = 0; i < UT_PHANDLE_WORDS; ++i)
    if (h[i] != -1) return false;
  return true;
}

// A process of a handle: its name, or its cpu,pin when it has none; empty
// for a null handle.
std::string name_or_cpupin(const int16_t* h) {
  if (null_handle(h)) return "";
  char name[64];
  int16_t n = 0;
  if (UT_PROCESSHANDLE_TO_PROCESSNAME(h, name, 47, &n) == FEOK && n > 0) return std::string(name, size_t(n));
  int16_t cpu = 0;
  int32_t pin = 0;
  if (PROCESSHANDLE_DECOMPOSE_(h, &cpu, &pin) != FEOK) return "";
  UT_FORMAT_OUTPUT_CPUPIN5(cpu, static_cast<int16_t>(pin), name, 47, &n);
  return std::string(name, static_cast<size_t>(n));
}

// The process name and the ancestor of an entry.
void names_of(const uint8_t* r, std::string& name, std::string& ancestor) {
  int16_t h[UT_PHANDLE_WORDS];
  handle_at(r, W_HANDLE, h);
  char buf[64];
  int16_t n = 0;
  name.clear();
  ancestor.clear();
  if (UT_PROCESSHANDLE_TO_PROCESSNAME(h, buf, 47, &n) == FEOK) name.assign(buf, static_cast<size_t>(n));
  // The ancestor is asked by the process's own descriptor (an unnamed
  // process has no name to ask by).
  if (PROCESSHANDLE_TO_FILENAME_(h, buf, 47, &n) != FEOK || n == 0) return;
  char anc[64];
  int16_t al = 0;
  if (UT_PROCESSINFO_ANCESTOR_CP(buf, n, anc, 18, &al) == -1) ancestor.assign(anc, static_cast<size_t>(al));
}

void text(char* block, const WIRE_FIELD& f, const std::string& s) {
  REQ_TEXT(block, f, s.data(), static_cast<int32_t>(s.size()));
}

bool blank(const char* field) { return field[0] == ' '; }

void load(const uint8_t* r, const std::string& name, const std::string& ancestor, char* block) {
  using namespace L217;
  static const int32_t page_size = UT_PROCESSOR_MEMPAGESIZE();
  int16_t state = w16(r, W_STATE);
  int16_t low = state & 0x1F;
  REQ_NUM(block, CPU, w16(r, W_CPU));
  REQ_NUM(block, PIN, be_get_u16(r, W_PIN * 2));
  text(block, NAME, name);
  text(block, NAME17, name);
  // Linux processes are no devices: every one has the process class.
  std::memcpy(REQ_AT(block, CLASS), "02", 2);
  REQ_NUM(block, PRIORITY, w16(r, W_PRIORITY));
  REQ_NUM(block, INITIAL_PRIORITY, w16(r, W_INITIAL));
  block[PRIVILEGED.offset] = flag(bit(state, 15));
  block[READY.offset] = flag(bit(state, 13));
  block[FAULTING.offset] = flag(bit(state, 14));
  block[INSPECT.offset] = flag(low >= 5 && low <= 11);
  block[SUSPENDED.offset] = flag(low == 3);
  UT_BACKUP(static_cast<int16_t>(name.size()), w16(r, W_PAIR), block[BACKUP.offset]);
  // Attribute 37 is the process's CPU on this platform: no licensing.
  block[LICENSED.offset] = 'F';
  block[DEFINES.offset] = flag(w16(r, W_DEFINES) != 0);
  block[REMOTE_CREATOR.offset] = flag(w16(r, W_REMOTE) != 0);
  block[QUALIFIER_INFO.offset] = flag(w16(r, W_QUALIFIER) != 0);
  block[NATIVE.offset] = flag(be_get_i16(r, B_NATIVE) != 0);
  block[SAFEGUARD_LOGON.offset] = flag(w16(r, W_SAFEGUARD) != 0);
  block[SYSTEM_PROCESS.offset] = flag(bit(state, 12));
  block[TEMPORARY_SYSTEM.offset] = flag(bit(state, 7));
  block[NO_MESSAGES.offset] = flag(bit(state, 8));
  int64_t pages = be_get_u16(r, W_PAGES * 2);
  REQ_DEC(block, MEMORY_MB, 1, pages * 10 * page_size / 1048576);
  UT_FORMAT_USERID(static_cast<uint16_t>(w16(r, W_ACCESS)), REQ_AT(block, ACCESS_ID), ACCESS_ID.width);
  UT_FORMAT_USERID(static_cast<uint16_t>(w16(r, W_CREATOR)), REQ_AT(block, CREATOR_ID), CREATOR_ID.width);
  std::string program(reinterpret_cast<const char*>(r) + UT_PS_PROGRAM + 2,
                      static_cast<size_t>(std::clamp<int16_t>(be_get_i16(r, UT_PS_PROGRAM), 0, 47)));
  text(block, OBJECT, program);
  // The file part: the last component of a path, else of a file name.
  size_t cut = program.find_last_of(program.empty() || program[0] == '/' ? "/" : ".");
  text(block, SHORT_OBJECT, cut == std::string::npos ? program : program.substr(cut + 1));
  REQ_STAMP(block, CREATED, be_get_i64(r, W_CREATED * 2));
  text(block, ANCESTOR, ancestor);
  int16_t h[UT_PHANDLE_WORDS];
  handle_at(r, W_PARENT, h);
  text(block, PARENT, name_or_cpupin(h));
  handle_at(r, W_JOB_ANCESTOR, h);
  text(block, JOB_ANCESTOR, name_or_cpupin(h));
  UT_STOP_MODE_ASCII(w16(r, W_STOP_MODE), REQ_AT(block, STOP_MODE), STOP_MODE.width);
  int16_t type = 0, subtype = 0;
  if (!name.empty() && UT_DEVICE_INFO(name.data(), static_cast<int16_t>(name.size()), &type, &subtype, nullptr) != FEOK)
    type = 0, subtype = 0;
  REQ_NUM(block, DEVICE_TYPE, std::max<int16_t>(type, 0));
  REQ_NUM(block, DEVICE_SUBTYPE, subtype);
  UT_ACTUAL_DEVICE_TYPE_ASCII(std::max<int16_t>(type, 0), subtype, -1, REQ_AT(block, DEVICE_TEXT), DEVICE_TEXT.width);
  int16_t error = UT_DEVICE_INFO_SENDMSG(name.data(), static_cast<int16_t>(name.size()), &type, &subtype, nullptr);
  if (error != FEOK) type = 0, subtype = 0;
  REQ_NUM(block, DEVICE_TYPE_NOW, std::max<int16_t>(type, 0));
  REQ_NUM(block, DEVICE_SUBTYPE_NOW, subtype);
  UT_ACTUAL_DEVICE_TYPE_ASCII(std::max<int16_t>(type, 0), subtype, -1, REQ_AT(block, DEVICE_TEXT_NOW),
                              DEVICE_TEXT_NOW.width);
  if (error != FEOK) REQ_NUM(block, DEVICE_ERROR, error);
  REQ_NUM(block, STOP_QUEUE, std::clamp<int16_t>(w16(r, W_STOP_QUEUE), 0, 9));
  UT_FORMAT_WAIT_STATE_OCTAL(w16(r, W_WAIT), REQ_AT(block, WAIT_STATE));
  block[FORCED_LOW.offset] = flag(w16(r, W_FORCED_LOW) != 0);
  block[LOGGED_ON.offset] = flag(bit(w16(r, W_LOGGED_ON), 0));
  int16_t security = w16(r, W_SECURITY);
  for (int i = 0; i < 4; ++i)
    UT_ID_CODE_ASCII(static_cast<int16_t>((security >> (9 - 3 * i)) & 7), REQ_AT(block, FILE_SECURITY) + i);
  UT_PROCESS_STATE_ASCII(state, REQ_AT(block, STATE_TEXT), STATE_TEXT.width);
  REQ_NUM(block, JOB_ID, w16(r, W_JOB));
  std::string home(reinterpret_cast<const char*>(r) + UT_PS_HOMETERM + 2,
                   static_cast<size_t>(std::clamp<int16_t>(be_get_i16(r, UT_PS_HOMETERM), 0, 47)));
  text(block, HOME_TERMINAL, home);
  UT_PROCESS_TYPE(w16(r, W_TYPE), block[PROCESS_TYPE.offset]);
  REQ_NUM(block, SWAP_GUARANTEED, be_get_u32(r, B_SWAP));
  std::string login(reinterpret_cast<const char*>(r) + UT_PS_LOGIN + 2,
                    static_cast<size_t>(std::clamp<int16_t>(be_get_i16(r, UT_PS_LOGIN), 0, 32)));
  text(block, LOGIN, login);
  REQ_NUM(block, PFS_CURRENT, be_get_u32(r, B_PFS_CURRENT));
  REQ_NUM(block, PFS_HIGH, be_get_u32(r, B_PFS_HIGH));
  REQ_NUM(block, PFS_CONFIGURED, be_get_u32(r, B_PFS_CONFIGURED));
  REQ_DEC(block, PROCESS_TIME, 6, be_get_i64(r, W_TIME * 2));
  for (int i = 0; i < SPACES.count; ++i) REQ_NUM(block, SPACES, be_get_u32(r, B_SPACES + 4 * i), i);
  UT_PROCESS_STATE_ASCII_CHAR(state, REQ_AT(block, STATE_CODE));
  // The backup of a primary: the other member of its pair while it has one.
  // A process without a backup (unnamed, a named one alone, a backup itself)
  // leaves the fields blank; its own handle would read as a backup of itself.
  handle_at(r, W_HANDLE, h);
  int16_t backup[UT_PHANDLE_WORDS];
  int16_t hcpu = -1;
  int32_t hpin = -1;
  if (block[BACKUP.offset] == 'F' && !name.empty() && !null_handle(h) &&
      PROCESS_GETPAIRINFO_(h, nullptr, 0, nullptr, nullptr, backup) == FEOK && !null_handle(backup) &&
      PROCESSHANDLE_DECOMPOSE_(backup, &hcpu, &hpin) == FEOK && hcpu != -1 && hpin != -1) {
    REQ_NUM(block, HANDLE_CPU, hcpu);
    REQ_NUM(block, HANDLE_PIN, hpin);
  }
  REQ_NUM(block, MEMORY_BYTES, pages * page_size);
  REQ_NUM(block, RECEIVE_QUEUE, w16(r, W_RECEIVE_QUEUE));
  // The OSS fields, for every process with an OSS process id, whatever its
  // process type: every Linux process has one, the pid, as in the Measure
  // records (a process of a program the node names is a Guardian one).
  int32_t oss_pid = be_get_i32(r, W_OSS_PID * 2);
  if (oss_pid != 0) {
    REQ_NUM(block, OSS_PID, oss_pid);
    int32_t parent = be_get_i32(r, W_OSS_PARENT * 2);
    if (parent != 0) REQ_NUM(block, OSS_PARENT_PID, parent);
    if (!program.empty() && program[0] == '/') {
      text(block, OSS_PATH, program);
    } else if (!program.empty()) {
      char path[1024];
      int16_t pl = 0;
      if (FILENAME_TO_PATHNAME_(program.data(), static_cast<int16_t>(program.size()), path, sizeof path, &pl) == FEOK)
        REQ_TEXT(block, OSS_PATH, path, pl);
    }
  }
  block[MEMORY_BREAKPOINT.offset] = flag(bit(state, 9));
  block[PENDING.offset] = flag(bit(state, 5));
  REQ_NUM(block, PAGE_FAULTS, be_get_u32(r, W_FAULTS * 2));
  // The tree names.
  if (block[BACKUP.offset] != 'F' || block[NO_MESSAGES.offset] != 'F') return;
  char* tree = REQ_AT(block, TREE_NAME);
  char* tree_anc = REQ_AT(block, TREE_ANCESTOR);
  if (!blank(REQ_AT(block, OSS_PID))) {
    std::memcpy(tree, REQ_AT(block, OSS_PID), 10);
    std::memcpy(tree_anc, REQ_AT(block, OSS_PARENT_PID), 10);
  } else {
    if (!blank(REQ_AT(block, NAME))) {
      std::memcpy(tree, REQ_AT(block, NAME), 8);
    } else {
      UT_FORMAT_OUTPUT_CPUPIN5(w16(r, W_CPU), w16(r, W_PIN), tree, TREE_NAME.width);
    }
    if (!blank(REQ_AT(block, ANCESTOR)))
      std::memcpy(tree_anc, REQ_AT(block, ANCESTOR), ANCESTOR.width);
    else if (!blank(REQ_AT(block, PARENT)))
      std::memcpy(tree_anc, REQ_AT(block, PARENT), PARENT.width);
    else
      std::memcpy(tree_anc, REQ_AT(block, JOB_ANCESTOR), JOB_ANCESTOR.width);
  }
  if (std::memcmp(tree, tree_anc, static_cast<size_t>(TREE_NAME.width)) == 0)
    std::memset(tree_anc, ' ', static_cast<size_t>(TREE_ANCESTOR.width));
  if (std::memcmp(tree, "$SYSTEM", 7) == 0 ||
      (blank(tree_anc) && !program.empty() && UT_IN_SYSNN(program.data(), static_cast<int16_t>(program.size())) == -1)) {
    std::memset(tree_anc, ' ', static_cast<size_t>(TREE_ANCESTOR.width));
    std::memcpy(tree_anc, "SYSGEN'ed", 9);
  }
}

void read_text_filter(const char* request, int32_t request_length, int32_t at, int32_t width, TEXT_FILTER& f) {
  char buf[48];
  REQ_REQUEST_BYTES(request, request_length, at, 1 + width, buf);
  f.flag = buf[0] == 'T' ? -1 : 0;
  f.length = REQ_TRIMMED_LENGTH(buf + 1, static_cast<int16_t>(std::min<int32_t>(width, 47)));
  std::memcpy(f.text, buf + 1, static_cast<size_t>(f.length));
  if (f.length == 0) f.flag = 0;
}

// The filters of a new walk, in the order the request lists its errors:
// 0, or the block holds the error reply.
int16_t read_filters(PSTATUS_CONTEXT* c, const char* request, int32_t request_length, char* block) {
  read_text_filter(request, request_length, 206, 47, c->hometerm);
  read_text_filter(request, request_length, 302, 47, c->program);
  char buf[48];
  REQ_REQUEST_BYTES(request, request_length, 254, 48, buf);
  c->user_flag = 0;
  if (buf[0] == 'T') {
    int16_t n = REQ_TRIMMED_LENGTH(buf + 1, 47);
    uint16_t id = 0;
    if (n == 0 || UT_INPUT_USER_ID(buf + 1, n, id) != -1) {
      ERRMSG_CREATE(block, Const_kavo_ei_nonfatal, kBadUser);
      return -1;
    }
    c->user_flag = -1;
    c->user_id = id;
  }
  REQ_REQUEST_BYTES(request, request_length, 200, 6, buf);
  c->cpu_flag = 0;
  if (buf[0] == 'T') {
    int32_t cpu = 0;
    // The CPU number as the client writes it: its digits, then blanks.
    const int16_t n = REQ_TRIMMED_LENGTH(buf + 1, 5);
    if (n == 0 || WIRE_NUM_IN(buf + 1, n, &cpu) != -1 || cpu > 15) {
      ERRMSG_CREATE(block, Const_kavo_ei_nonfatal, kBadCpu);
      return -1;
    }
    c->cpu_flag = -1;
    c->cpu_value = static_cast<int16_t>(cpu);
  }
  // The ancestor filter is applied only when its flag is on.
  REQ_REQUEST_BYTES(request, request_length, 350, 19, buf);
  c->ancestor.flag = buf[0] == 'T' ? -1 : 0;
  c->ancestor.length = REQ_TRIMMED_LENGTH(buf + 1, 18);
  std::memcpy(c->ancestor.text, buf + 1, static_cast<size_t>(c->ancestor.length));
  if (c->ancestor.flag == -1) {
    int16_t e = UT_PROCESS_NAME_SCAN(c->ancestor.text, c->ancestor.length);
    if (e != FEOK) {
      ERRMSG_CREATE(block, Const_kavo_ei_nonfatal, ERRMSG_FS, e);
      return -1;
    }
  }
  REQ_REQUEST_BYTES(request, request_length, 369, 18, buf);
  c->single_flag = 0;
  if (buf[0] == 'T') {
    int16_t n = REQ_TRIMMED_LENGTH(buf + 1, 17);
    int16_t cpu = 0, pin = 0;
    int16_t e = REQ_PROCESS_RESOLVE(buf + 1, n, &cpu, &pin);
    if (e != FEOK) {
      ERRMSG_CREATE(block, Const_kavo_ei_nonfatal, ERRMSG_FS, e);
      return -1;
    }
    c->single_flag = -1;
    c->single_length = n;
    std::memcpy(c->single, buf + 1, static_cast<size_t>(n));
  }
  REQ_REQUEST_BYTES(request, request_length, 387, 2, buf);
  c->type_flag = 0;
  if (buf[0] == 'T') {
    if (buf[1] != '1' && buf[1] != '2') {
      ERRMSG_CREATE(block, Const_kavo_ei_nonfatal, kBadType);
      return -1;
    }
    c->type_flag = -1;
    c->type = buf[1];
  }
  c->cpu = 0;
  c->pin = 0;
  c->pass = 0;
  c->index = 0;
  c->count = 0;
  c->blocks = 0;
  return 0;
}

// The next batch: 0, or -1 at the end of the search.
int16_t next_batch(PSTATUS_CONTEXT* c) {
  UT_TYPE3_SEARCH s;
  if (c->hometerm.flag == -1) s.hometerm = c->hometerm.text, s.hometerm_length = c->hometerm.length;
  if (c->program.flag == -1) s.program = c->program.text, s.program_length = c->program.length;
  if (c->user_flag == -1) s.access_flag = -1, s.access_value = static_cast<int16_t>(c->user_id);
  if (c->cpu_flag == -1) s.cpu_flag = -1, s.cpu = c->cpu_value;
  if (c->single_flag == -1) s.process_flag = -1, s.process_text = reinterpret_cast<const char*>(&c->single_length);
  if (c->type_flag == -1) s.type_flag = -1, s.type_value = c->type == '1' ? 0 : 1;
  s.pass = &c->pass;
  // A search whose position is past the last CPU, or that keeps its CPU,
  // ends when its CPU is done.
  for (int guard = 0; guard < 64; ++guard) {
    if (UT_PROCESSINFO_TYPE_3(c->cpu, c->pin, nullptr, 0, c->batch_cpu, c->entries, kBatch, c->count, &s) != 0)
      return -1;
    c->index = 0;
    if (c->count > 0) return 0;
    // After a single process or a CPU of its own the search position says
    // where it ends; a CPU with nothing that matches moves on.
    if (c->cpu >= 16) return -1;
    if (c->single_flag == -1) return -1;
  }
  return -1;
}

}  // namespace

void KAVO_PSTATUS_LOAD_ITEM(const uint8_t* record, char* block) {
  std::string name, ancestor;
  names_of(record, name, ancestor);
  load(record, name, ancestor, block);
}

int16_t KAVO_PSTATUS_CMD(CONTEXT_CONTROL* control, const char* request, int32_t request_length, char* block,
                         int16_t* block_length) {
  using namespace L217;
  void* data = nullptr;
  int16_t fresh = 0;
  if (INIT_HEADER_RESPONSE_STD(control, &data, static_cast<int16_t>(sizeof(PSTATUS_CONTEXT)), nullptr, &fresh, block,
                               block_length, request, request_length, LENGTH, RESEND, block + LENGTH - 1) != -1)
    return 1;
  auto* c = static_cast<PSTATUS_CONTEXT*>(data);
  if (fresh == -1) {
    if (read_filters(c, request, request_length, block) != 0) return 3;
  } else if (c->single_flag == -1) {
    return 3;  // one block is all a single process gives
  }
  if (c->index >= c->count && next_batch(c) != 0) {
    if (c->blocks == 0) ERRMSG_CREATE(block, Const_kavo_ei_nonfatal, kNotFound);
    return 3;
  }
  const uint8_t* r = c->entries + UT_PROCSTATUS_LEN * c->index;
  ++c->index;
  if (c->type_flag == -1 && c->type == '1' && w16(r, W_TYPE) != 0) return 9;
  std::string name, ancestor;
  names_of(r, name, ancestor);
  if (c->ancestor.flag == -1 &&
      (ancestor.empty() || FILENAME_COMPARE_(ancestor.data(), static_cast<int16_t>(ancestor.size()), c->ancestor.text,
                                             c->ancestor.length) != -1))
    return 9;
  load(r, name, ancestor, block);
  ++c->blocks;
  return 5;
}
