// The Measure entity requests (320 disks, 321 disk files, 322 disk opens, 323
// files, 324 SQL statements, 325 processes): one handler procedure for all six,
// driven by a table of members.
#include "collect/req_mentity.h"

#include <algorithm>
#include <cstring>

#include "wire/wire_context.h"
#include "platform/base/bigendian.h"
#include "platform/base/clock.h"
#include "platform/files/openers.h"
#include "platform/measure/meas.h"
#include "platform/node/node.h"
#include "platform/time/time.h"
#include "util/ut_field.h"
#include "util/ut_measure.h"
#include "wire/wire_errmsg.h"
#include "wire/wire_header.h"

namespace {

constexpr char kPrimary[] = "*primary ";
constexpr int16_t kPrimaryLength = 9;
constexpr int32_t kRecordInterval = 18;  // int64 microseconds, every counter record

// 320: the disk rows, and the volume view after each read.
void mdisk_row(const uint8_t* record, UT_CMEAS&, const MENTITY_STATE& state, int64_t, char* block) {
  KAVO_MDISK_LOAD_ITEM(record, state.volume_view, block);
}

int16_t mdisk_post_read(const MENTITY_MEMBER&, UT_CMEAS& shared, MENTITY_STATE&, ERRMSG_INFO&) {
  KAVO_MDISK_BUILD_SHORTHAND(shared);
  return -1;
}

// 325: the process rows with the window's SQL process records. The row
// divides by each record's own interval; the window's length, node time,
// stands in only for a record without one, and for the host's real
// processes it is the real time the window lasted (they differ under a test
// clock scale).
void mprocess_row(const uint8_t* record, UT_CMEAS& shared, const MENTITY_STATE&, int64_t window_length,
                  char* block) {
  if (NODE_BACKEND_REAL("process")) window_length = PLAT_NODE_TO_REAL_US(window_length);
  const uint8_t* sql = KAVO_MPROCESS_SQL_RECORD(shared, record);
  KAVO_MPROCESS_LOAD_ITEM(record, sql != nullptr ? -1 : 0, sql, window_length, block);
}

int16_t mprocess_post_read(const MENTITY_MEMBER&, UT_CMEAS& shared, MENTITY_STATE&, ERRMSG_INFO&) {
  KAVO_MPROCESS_BUILD_XREF(shared);
  return -1;
}

void mfile_row(const uint8_t* record, UT_CMEAS&, const MENTITY_STATE&, int64_t, char* block) {
  KAVO_MFILE_LOAD_ITEM(record, block);
}
void mdisk_file_row(const uint8_t* record, UT_CMEAS&, const MENTITY_STATE&, int64_t, char* block) {
  KAVO_MDISK_FILE_LOAD_ITEM(record, block);
}
void mdisk_open_row(const uint8_t* record, UT_CMEAS&, const MENTITY_STATE&, int64_t, char* block) {
  KAVO_MDISK_OPEN_LOAD_ITEM(record, block);
}
void msqlstmt_row(const uint8_t* record, UT_CMEAS&, const MENTITY_STATE&, int64_t window_length, char* block) {
  KAVO_MSQLSTMT_LOAD_ITEM(record, window_length, block);
}

// The members of the table: the request fields are the client's, the block
// lengths the dispatch table's. 325's sorted array is the SQL process
// cross-reference: 4-byte key (CPU and PIN) at 44, copies of the records.
const MENTITY_MEMBER g_members[] = {
    // code kind read 2nd  block  all  sel  width vol  prim src  opt  sorted array  row post
    {320, 7, 7, 0, 3924, 202, 203, 400, 603, 0, 0, 0, -8, 48, 746, mdisk_row, mdisk_post_read},
    {321, 20, 20, 0, 2274, 202, 203, 400, 0, 0, 0, 1, 0, 0, 0, mdisk_file_row, nullptr},
    {322, 6, 6, 0, 1984, 202, 203, 400, 0, 0, 0, 0, 0, 0, 0, mdisk_open_row, nullptr},
    {323, 5, 5, 0, 3542, 202, 203, 400, 0, 0, 0, 0, 0, 0, 0, mfile_row, nullptr},
    {324, 16, 16, 0, 2162, 202, 203, 400, 0, 0, 0, 0, 0, 0, 0, msqlstmt_row, nullptr},
    {325, 101, 2, 15, 3784, 203, 223, 400, 0, 202, 623, 0, -4, 44, 212, mprocess_row, mprocess_post_read},
};

const MENTITY_MEMBER* member_slot(int16_t code) {
  for (const MENTITY_MEMBER& m : g_members)
    if (m.code == code) return &m;
  return nullptr;
}

// A request byte; a blank past the request's end.
char byte_at(const char* request, int32_t request_length, int32_t offset) {
  return offset < request_length ? request[offset] : ' ';
}

// The request state of a new request context from the request fields.
void fill_state(const MENTITY_MEMBER& m, CONTEXT_CONTROL* control, const char* request, int32_t request_length,
                MENTITY_STATE& s) {
  std::memset(&s, 0, sizeof s);
  s.key.window_kind = byte_at(request, request_length, 201);
  s.key.source = m.source_offset > 0 ? byte_at(request, request_length, m.source_offset) : '\0';
  s.all_flag = byte_at(request, request_length, m.all_offset) == 'T' ? -1 : 0;
  s.volume_view = m.volume_offset > 0 && byte_at(request, request_length, m.volume_offset) == 'T' ? -1 : 0;
  int32_t n = std::clamp<int32_t>(request_length - m.selection_offset, 0, m.selection_width);
  const char* selection = request + m.selection_offset;
  while (n > 0 && selection[n - 1] == ' ') --n;
  int32_t at = 0;
  if (m.primary_offset > 0 && byte_at(request, request_length, m.primary_offset) == 'T') {
    std::memcpy(s.key.name, kPrimary, kPrimaryLength);
    at = kPrimaryLength;
  }
  int32_t take = std::min<int32_t>(n, UT_CMEAS_NAME_MAX - at);
  if (take > 0) std::memcpy(s.key.name + at, selection, static_cast<size_t>(take));
  s.key.name_length = static_cast<int16_t>(at + take);
  s.last_sent = 0;
  s.sending = 0;
  s.position = -1;
  s.anchor = &control->counter_contexts;
}

// The finished window's counter records into the shared context's arrays,
// then the finished measurement is deleted and the member's step runs.
int16_t read_window(const MENTITY_MEMBER& m, UT_CMEAS& shared, MENTITY_STATE& s, ERRMSG_INFO& info) {
  bool master = shared.key.source == '1';
  uint8_t option[UT_MEAS_IF_LEN];
  const uint8_t* pass_on = nullptr;
  if (m.read_option > 0) {
    UT_VMEAS_IF(m.read_option, option);
    pass_on = option;
  }
  if (!UT_CMEAS_READ_DATA(shared, shared.readings_a, master ? &shared.previous_a : nullptr, m.read_kind, info,
                          nullptr, -1, pass_on))
    return 0;
  if (m.second_kind > 0 &&
      !UT_CMEAS_READ_DATA(shared, shared.readings_b, master ? &shared.previous_b : nullptr, m.second_kind, info)) {
    // The master measurement has a SQL process record only for a process
    // that uses SQL: the process just read has none, and its row shows no
    // SQL figures (as a window of its own would).
    if (!master || info.code != 3 || info.num1 != MEAS_E_PROCSTOPPED) return 0;
    info = ERRMSG_INFO{};
  }
  UT_CMEAS_DELETE_PREV(shared);
  return m.post_read ? m.post_read(m, shared, s, info) : -1;
}

// The next record of this request context's walk: the volume view in key
// order when the context asked for it, else the entity array.
const uint8_t* next_record(UT_CMEAS& shared, MENTITY_STATE& s) {
  if (s.volume_view != 0) {
    int32_t next = s.position < 0 ? 0 : s.position + 1;
    if (next >= shared.records.record_count) return nullptr;
    s.position = next;
    return static_cast<const uint8_t*>(UT_FARRAY_UT_RECORD_ADDRESS(shared.records, next));
  }
  int32_t index = s.position;
  void* p = nullptr;
  if (!LB_AMS_GET_NEXT_ELEMENT(shared.readings_a, index, p)) return nullptr;
  s.position = index;
  return static_cast<const uint8_t*>(p);
}

void window_status(const UT_CMEAS& shared, int64_t now, char* block) {
  UT_FORMAT_WINDOW_STATUS(shared.last_restart, std::max<int64_t>(shared.due - now, 0), block + MENTITY_STATUS,
                          MENTITY_STATUS_WIDTH);
}

}  // namespace

const MENTITY_MEMBER* MENTITY_MEMBER_OF(int16_t code) { return member_slot(code); }

void MENTITY_CLEANUP(void* state) {
  auto* s = static_cast<MENTITY_STATE*>(state);
  if (s == nullptr || s->counted != -1 || s->anchor == nullptr) return;
  s->counted = 0;
  UT_CMEAS_DEALLOCATE_CLEANUP(*s->anchor, s->key);
}

int16_t KAVO_MENTITY_CMD(const MENTITY_MEMBER& m, CONTEXT_CONTROL* control, const char* request,
                         int32_t request_length, char* block, int16_t* block_length) {
  // A window's end asks twice whether the data file it closed is still
  // held open (Measure's wait for its sampler, then its purge): the host's
  // descriptors are read once for both.
  const FS_HOST_READING_SHARE one_reading;
  ERRMSG_INFO info{};
  void* data = nullptr;
  int16_t fresh = 0;
  if (INIT_HEADER_RESPONSE_STD(control, &data, MENTITY_STATE_LENGTH, MENTITY_CLEANUP, &fresh, block, block_length,
                               request, request_length, m.block_length, HEADER_STD_LENGTH,
                               block + m.block_length - 1) != -1)
    return 1;
  block[MENTITY_ROW_FLAG] = 'F';
  if (data == nullptr) return 1;
  auto& s = *static_cast<MENTITY_STATE*>(data);
  if (fresh == -1) fill_state(m, control, request, request_length, s);

  UT_CMEAS* shared = nullptr;
  int16_t created = 0;
  int16_t ok = UT_CMEAS_ALLOCATE(control->counter_contexts, m.kind, fresh == -1 ? -1 : 0, s.key, s.all_flag,
                                 m.sorted_key_rule, m.sorted_key_offset, m.sorted_record_length, shared, created,
                                 info);
  // A shared context made for this request stays in the list even when its
  // measurement could not start: this context's release takes it away.
  if (created == -1 || (fresh == -1 && ok)) s.counted = -1;
  if (!ok || shared == nullptr) {
    ERRMSG_LOAD_INFO(info, block);
    return 3;
  }

  // A window ends when its end has come: a master-source context's first
  // window ends when it is made, which the clock may give as this same time.
  // A request that goes on with a window's rows gets the rest of that
  // window: it does not end the running one (the next request does).
  int64_t now = JULIANTIMESTAMP();
  const bool continuing = s.sending != 0 && s.sending_window == shared->last_restart;
  if (now >= shared->due && !continuing) {
    if (!UT_CMEAS_RESTART(*shared, info) || !read_window(m, *shared, s, info)) {
      ERRMSG_LOAD_INFO(info, block);
      return 3;
    }
    now = JULIANTIMESTAMP();
  }

  if (shared->last_restart != 0 && shared->last_restart != s.last_sent) {
    // Another client's request read a newer window while this one's rows
    // were being sent: the rows start again with the new window, so that
    // no client gets rows of two windows as one.
    if (s.sending != 0 && s.sending_window != shared->last_restart) s.sending = 0;
    if (s.sending == 0) {
      s.sending_window = shared->last_restart;
      s.position = -1;
      s.sending = -1;
      block[HS_FLAG_FIRST_RESPONSE] = 'T';
    }
    block[MENTITY_ROW_FLAG] = 'T';
    const uint8_t* record = m.row != nullptr ? next_record(*shared, s) : nullptr;
    if (record != nullptr) {
      window_status(*shared, now, block);
      UT_FORMAT_OUTPUT_DECIMAL(be_get_i64(record, kRecordInterval), block + MENTITY_WINDOW_SIZE, 20, 6);
      m.row(record, *shared, s, shared->previous_length, block);
      return 5;
    }
    s.last_sent = shared->last_restart;
    s.sending = 0;
    return 1;
  }
  window_status(*shared, now, block);
  return 1;
}
