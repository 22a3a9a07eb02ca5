// The busiest processes of a busiest-list category (204, 381) and the
// lists of started and stopped processes (205).
#include <algorithm>
#include <cstring>

#include "collect/col_busiest.h"
#include "collect/col_intake.h"
#include "collect/col_process.h"
#include "collect/req_fields.h"
#include "collect/req_handlers.h"
#include "collect/req_rows.h"
#include "collect/req_sources.h"
#include "platform/base/bigendian.h"
#include "wire/wire_errmsg.h"
#include "wire/wire_header.h"
#include "history/hs_batch.h"
#include "runtime/lb_queue.h"

namespace {

// The category of a process type and column; -1 when the pair selects none.
int16_t category_of(const char* type2, const char* column2) {
  int32_t type = 0, column = 0;
  if (WIRE_NUM_IN(type2, 2, &type) != -1) return -1;
  switch (type) {
    case 4: return BUSIEST_K_BUSY_TAPE;
    case 5: return BUSIEST_K_BELOW_INITIAL;
    case 6: return BUSIEST_K_DEBUG;
    case 7: return BUSIEST_K_SUSPENDED;
    default: break;
  }
  if (type < 1 || type > 3 || WIRE_NUM_IN(column2, 2, &column) != -1) return -1;
  static const int16_t table[3][5] = {
      // column 00 busy, 01 memory, 02 none, 03 ready list, 04 page faulting
      {BUSIEST_K_BUSY, BUSIEST_K_MEMORY, -1, BUSIEST_K_READY, BUSIEST_K_FAULT},
      {BUSIEST_K_BUSY_PROCESS, BUSIEST_K_MEMORY_USER, -1, BUSIEST_K_READY_USER, BUSIEST_K_FAULT_USER},
      {BUSIEST_K_BUSY_DISK, BUSIEST_K_MEMORY_DISK, -1, BUSIEST_K_READY_DISK, -1},
  };
  if (column < 0 || column > 4) return -1;
  return table[type - 1][column];
}

void top_processes(const char* request, int32_t request_length, char* reply, int16_t* reply_length,
                   int16_t block, int16_t n, int32_t count_at, int32_t rows_at, int32_t row_length,
                   void (*write)(const uint8_t*, char*)) {
  INIT_HEADER_RESPONSE_STD(reply, reply_length, request, request_length, block, n, reply + block - 1);
  char fields[6];
  REQ_REQUEST_BYTES(request, request_length, 200, 6, fields);
  int16_t k = category_of(fields + 2, fields + 4);
  if (k < 0) return;
  REQ_SOURCES* s = REQ_GET_SOURCES();
  INFO_CPU_STORE* store = s ? s->store : nullptr;
  const uint8_t* list = nullptr;
  if (fields[0] == 'F' && fields[1] == 'F') {
    if (store) list = store->busiest.system[k];
  } else if (fields[0] == 'F' && fields[1] == 'E') {
    if (store && store->busiest.busiest_cpu >= 0 && store->busiest.busiest_cpu < INFO_CPU_MAX)
      list = store->busiest.cpu_lists[k] + BUSIEST_LIST_LEN * store->busiest.busiest_cpu;
  } else {
    int32_t cpu = 0;
    if (WIRE_NUM_IN(fields, 2, &cpu) != -1 || cpu > 15) {
      ERRMSG_CREATE(reply, Const_kavo_ei_nonfatal, REQ_E_BAD_CPU);
      return;
    }
    if (store) list = store->busiest.cpu_lists[k] + BUSIEST_LIST_LEN * cpu;
  }
  int16_t rows = 0;
  if (list != nullptr) {
    int16_t entries = std::min<int16_t>(std::max<int16_t>(BUSIEST_COUNT(list), 0), BUSIEST_MAX);
    for (int16_t e = 0; e < entries; ++e) {
      int16_t cpu = 0, pin = 0;
      int32_t value = 0;
      BUSIEST_ENTRY(list, e, &cpu, &pin, &value);
      const uint8_t* rec = UT_INFO_PROCESS(*store, cpu, static_cast<uint16_t>(pin));
      if (rec == nullptr) continue;
      // A process that went to another CPU since the list was made is held
      // with that CPU's figures now, not those that ranked it here: shown,
      // its row would break the list's order (an idle row above busy ones).
      // The other CPU's list ranks it by those figures.
      if (be_get_i16(rec, PR_CPU) != cpu) continue;
      write(rec, reply + rows_at + row_length * rows);
      ++rows;
    }
  }
  REQ_NUM(reply, count_at, 2, rows);
}

// The newest 40 of a start/stop list into its count and the rows after it.
void startstop_rows(const XQUEUE& queue, char* reply, const WIRE_FIELD& count) {
  int16_t rows = 0;
  for (int32_t n = 1; n <= L205::STARTED_ROWS.count; ++n) {
    void* data = nullptr;
    int32_t length = 0;
    if (LB_XQUEUE_PEEK_LIFO(queue, n, data, &length) != -1 || data == nullptr) break;
    if (length < static_cast<int32_t>(sizeof(HISTORY_INFO_PROCESS))) break;
    REQ_ROW row;
    REQ_ROW_FROM_INFO(*static_cast<const HISTORY_INFO_PROCESS*>(data), row);
    REQ_ROW_WRITE(row, reply + count.end() + TOP_ROW_LEN * rows);
    ++rows;
  }
  REQ_NUM(reply, count, rows);
}

}  // namespace

void KAVO_TOP_PROCESS_INFO_CMD(void*, const char* request, int32_t request_length, char* reply,
                               int16_t* reply_length) {
  static_assert(L204::ROWS.width == TOP_ROW_LEN && L204::ROWS.offset == L204::ROW_COUNT.end());
  top_processes(request, request_length, reply, reply_length, L204::LENGTH, L204::RESEND, L204::ROW_COUNT.offset,
                L204::ROWS.offset, L204::ROWS.width, KAVO_TOP_PROCESS_INFO_OUTPUT);
}

void KAVO_TOP_PROCESS_INFO2_CMD(void*, const char* request, int32_t request_length, char* reply,
                                int16_t* reply_length) {
  static_assert(L381::ROWS.width == TOP_ROW2_LEN && L381::ROWS.offset == L381::ROW_COUNT.end());
  top_processes(request, request_length, reply, reply_length, L381::LENGTH, L381::RESEND, L381::ROW_COUNT.offset,
                L381::ROWS.offset, L381::ROWS.width, KAVO_TOP_PROCESS_INFO2_OUTPUT);
}

void KAVO_PROCESS_STARTSTOP_CMD(void* startstop, const char* request, int32_t request_length, char* reply,
                                int16_t* reply_length) {
  using namespace L205;
  static_assert(STARTED_ROWS.offset == STARTED_COUNT.end() && STOPPED_ROWS.offset == STOPPED_COUNT.end());
  static_assert(STARTED_ROWS.width == TOP_ROW_LEN && STOPPED_ROWS.width == TOP_ROW_LEN);
  INIT_HEADER_RESPONSE_STD(reply, reply_length, request, request_length, LENGTH, RESEND, reply + LENGTH - 1);
  // The main process's lists are its sources'; what the connection task
  // hands over is its start/stop block, whose first field is process
  // control's and not a list. A caller without sources passes the lists.
  auto* lists = REQ_GET_SOURCES() != nullptr ? REQ_GET_SOURCES()->startstop : nullptr;
  if (lists == nullptr) lists = static_cast<HISTORY_STARTSTOP*>(startstop);
  if (lists == nullptr) {
    REQ_NUM(reply, STARTED_COUNT, 0);
    REQ_NUM(reply, STOPPED_COUNT, 0);
    return;
  }
  startstop_rows(lists->started, reply, STARTED_COUNT);
  startstop_rows(lists->stopped, reply, STOPPED_COUNT);
}
