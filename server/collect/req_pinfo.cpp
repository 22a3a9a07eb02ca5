// The level-1 information of one process (249): its top-process row from
// the main process's process records.
#include <cstring>

#include "collect/col_intake.h"
#include "collect/req_fields.h"
#include "collect/req_process.h"
#include "collect/req_rows.h"
#include "collect/req_sources.h"
#include "platform/base/errors.h"
#include "util/ut_parse.h"
#include "util/ut_procinfo.h"
#include "wire/layouts/wire_layouts.h"
#include "wire/wire_errmsg.h"
#include "wire/wire_header.h"

namespace {

constexpr int16_t kNotRunning = 53;

}  // namespace

int16_t REQ_TRIMMED_LENGTH(const char* text, int16_t length) {
  while (length > 0 && (text[length - 1] == ' ' || text[length - 1] == 0)) --length;
  return length < 0 ? int16_t{0} : length;
}

int16_t REQ_PROCESS_RESOLVE(const char* text, int16_t length, int16_t* cpu, int16_t* pin) {
  length = REQ_TRIMMED_LENGTH(text, length);
  if (length == 0) return FEBADNAME;
  int16_t c = 0, p = 0;
  UT_TYPE2A_OUT o;
  o.cpu = &c;
  o.pin = &p;
  int16_t e = UT_PROCESSINFO_TYPE_2(text, length, o);
  // A cpu,pin whose PIN names no live process: not found.
  if (e == FENOSUCHDEV && UT_INPUT_CPUPIN(text, length)) e = FENOTFOUND;
  if (e != FEOK) return e;
  *cpu = c;
  *pin = p;
  return FEOK;
}

void KAVO_PROCESS_INFO_L1_CMD(void*, const char* request, int32_t request_length, char* reply,
                              int16_t* reply_length) {
  using namespace L249;
  static_assert(ROW.width == TOP_ROW_LEN && ROW.offset + ROW.width == LENGTH - 1);
  INIT_HEADER_RESPONSE_STD(reply, reply_length, request, request_length, LENGTH, RESEND, reply + LENGTH - 1);
  char text[8];
  REQ_REQUEST_BYTES(request, request_length, 200, 8, text);
  int16_t n = REQ_TRIMMED_LENGTH(text, 8);
  int16_t cpu = 0, pin = 0;
  int16_t e = REQ_PROCESS_RESOLVE(text, n, &cpu, &pin);
  if (e != FEOK) {
    ERRMSG_CREATE(reply, Const_kavo_ei_nonfatal, ERRMSG_FS, e);
    return;
  }
  REQ_SOURCES* s = REQ_GET_SOURCES();
  const uint8_t* rec = nullptr;
  if (s != nullptr && s->store != nullptr) {
    rec = UT_INFO_PROCESS(*s->store, cpu, pin);
    // A process that moved keeps its record under the CPU that listed it
    // until its collector lists it again: it is found by its PIN.
    for (int16_t c = 0; rec == nullptr && c < INFO_CPU_MAX; ++c)
      if (c != cpu) rec = UT_INFO_PROCESS(*s->store, c, pin);
  }
  if (rec == nullptr) {
    ERRMSG_INFO info{};
    ERRMSG_INFO_SET(&info, kNotRunning, 0, 0, text, n);
    ERRMSG_LOAD_INFO(info, reply);
    return;
  }
  KAVO_TOP_PROCESS_INFO_OUTPUT(rec, reply + ROW.offset);
}
