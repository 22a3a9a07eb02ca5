// Binding the entity request handlers: every direct handler into the
// dispatcher's table, and the queued ones (run in general servers) in a table
// of their own that the general server looks codes up in.
#include "collect/req_register.h"

#include "collect/req_file.h"
#include "collect/req_process.h"

#include "history/hs_db.h"
#include "history/req/hs_req.h"

#include "wire/wire_dispatch.h"
#include "wire/wire_errmsg.h"
#include "wire/wire_header.h"

namespace {

// None of these codes appears in kDirect, so COLLECT_REGISTER_HANDLERS never gives them to the
// dispatcher; they are reached through COLLECT_QUEUED_HANDLER_OF.
const COLLECT_QUEUED_ENTRY kQueued[] = {
    {240, KAVO_LOGON_CMD},
    {242, KAVO_HIST_REQ_ENM_CMD},
    {265, KAVO_PROCESS_ALTER_CMD},
};

const COLLECT_DIRECT_ENTRY kDirect[] = {
    {1, KAVO_SYSTEM_INFO_V16_CMD},      {2, KAVO_SYSTEM_INFO_V16_CMD},   {9, KAVO_SYSTEM_INFO_V16_CMD},
    {17, KAVO_PROBE_V16_CMD},           {201, KAVO_SYSTEM_INFO_CMD},     {202, KAVO_CPU_ENTITY_CMD},
    {204, KAVO_TOP_PROCESS_INFO_CMD},   {205, KAVO_PROCESS_STARTSTOP_CMD}, {207, KAVO_SYSTEM_INFO_DYN_CMD},
    {208, KAVO_TMF_SYSTEM_CMD},         {209, KAVO_TMF_CPU_CMD},         {213, KAVO_CPU_RELATIVE_1_CMD},
    {215, KAVO_PROBE_CMD},              {241, KAVO_HIST_DB_ENM_CMD},     {326, KAVO_LIST_NAMES_CMD},
    {328, KAVO_OSSNS_CMD},              {330, KAVO_OSSCPU_CMD},          {381, KAVO_TOP_PROCESS_INFO2_CMD},
    {249, KAVO_PROCESS_INFO_L1_CMD},
    {382, KAVO_TEST_FATAL_ERROR_CMD},
};

}  // namespace

int16_t COLLECT_REGISTER_HANDLERS() {
  // Starts as success (-1) and drops to 0 at the first refused code. The loop still goes on, so
  // one refusal does not leave the later codes unbound.
  int16_t all = -1;
  for (const COLLECT_DIRECT_ENTRY& d : kDirect)
    if (WIRE_SET_DIRECT_HANDLER(d.code, d.handler) != -1) all = 0;
  return all;
}

COLLECT_QUEUED_HANDLER COLLECT_QUEUED_HANDLER_OF(int16_t code) {
  // A linear scan, first match wins. Code 242 returns its handler, while 241 is bound directly and
  // gives nullptr, so the caller must test the result before calling it.
  for (const auto& e : kQueued)
    if (e.code == code) return e.handler;
  return nullptr;
}

const COLLECT_DIRECT_ENTRY* COLLECT_DIRECT_TABLE(int16_t* count) {
  // The count comes from the array itself, so it follows added entries; a null count is allowed
  // and skipped.
  if (count) *count = static_cast<int16_t>(sizeof kDirect / sizeof kDirect[0]);
  return kDirect;
}

const COLLECT_QUEUED_ENTRY* COLLECT_QUEUED_TABLE(int16_t* count) {
  if (count) *count = static_cast<int16_t>(sizeof kQueued / sizeof kQueued[0]);
  return kQueued;
}

int16_t KAVO_HIST_REQ_ENM_CMD(const LOGON_BLOCK*, const char* request, int32_t request_length, char* reply,
                              int16_t* reply_length) {
  // Only -1 means history is on. Any other value ends here with an error reply, before the history
  // handler is entered.
  if (HISTORY_CONFIG_BLOCK().history_flag != -1) {
    ERRMSG_CREATE_FIXED(reply, reply_length, request, request_length, Const_kavo_ei_nonfatal,
                        REQ_E_HISTORY_NOT_AVAILABLE);
    return 3;
  }
  // The cast selects the overload taking a CONTEXT_CONTROL; a bare nullptr would fit either
  // pointer type.
  return KAVO_HIST_REQ_ENM_CMD(static_cast<CONTEXT_CONTROL*>(nullptr), request, request_length, reply, reply_length);
}
