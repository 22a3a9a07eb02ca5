// The history store's request handlers that need the wire library: the
// enumeration of the history databases (241, direct) and of the counter
// catalogue (242, queued to a general server).
#include "history/req/hs_req.h"

#include <cstring>

#include "history/hs_catalog.h"
#include "history/hs_db.h"
#include "util/ut_field.h"
#include "util/ut_request.h"
#include "wire/layouts/wire_layouts.h"
#include "wire/wire_errmsg.h"
#include "wire/wire_header.h"

namespace {

constexpr int16_t kHistoryNotAvailable = 37;
// Used only when the very first counter cannot be fetched; a later failure is the normal end of
// the list.
constexpr int16_t kEnumerationFailed = 38;

// The flag is on only at -1; any other value, 1 included, counts as off.
bool history_on() { return HISTORY_CONFIG_BLOCK().history_flag == -1; }

}  // namespace

void KAVO_HIST_DB_ENM_CMD(void*, const char* request, int32_t request_length, char* reply, int16_t* reply_length) {
  // The header is prepared before any check, so each early return below leaves a complete reply,
  // with or without an error in it.
  INIT_HEADER_RESPONSE_STD(reply, reply_length, request, request_length, L241::LENGTH, L241::RESEND,
                           reply + L241::LENGTH - 1);
  if (!history_on()) {
    ERRMSG_CREATE(reply, Const_kavo_ei_nonfatal, kHistoryNotAvailable);
    return;
  }
  int16_t first = 0, index = 0;
  if (UT_CONTEXT_INIT_INDEX(reply, first, index) != -1) {
    ERRMSG_CREATE(reply, Const_kavo_ei_nonfatal, ERRMSG_RELEASED);
    return;
  }
  // The index counts from 0 and the databases from 1: index 0 is database 1, held in level[0] and
  // written as '1'.
  int db = index + 1;
  if (db < 1 || db > 4) return;  // the prepared header ends the list
  const HISTORY_DB_ENTRY& e = HISTORY_CONFIG_BLOCK().level[db - 1];
  // The first database that is not enabled ends the list, even if a later one is: with 1, 2 and 4
  // enabled, only 1 and 2 are listed.
  if (e.enabled != -1) return;
  // These flags make the client ask again, so they are set only once there is a database to
  // report.
  reply[HS_FLAG_AIO] = Const_kavo_aio_request_again;
  reply[HS_FLAG_STREAM] = Const_kavo_stream_more;
  reply[L241::DB_NBR.offset] = static_cast<char>('0' + db);
  // The interval is kept in microseconds; 120000000 is written as 120.
  UT_H64OUT(reply + L241::DB_INTERVAL_SECS.offset, e.dump_interval / 1000000, L241::DB_INTERVAL_SECS.width);
  UT_FORMAT_INTERVAL(e.dump_interval, 1, reply + L241::DB_INTERVAL_TEXT.offset, L241::DB_INTERVAL_TEXT.width);
}

int16_t KAVO_HIST_REQ_ENM_CMD(CONTEXT_CONTROL* control, const char* request, int32_t request_length, char* reply,
                              int16_t* reply_length) {
  void* data = nullptr;
  int16_t fresh = 0;
  if (INIT_HEADER_RESPONSE_STD(control, &data, sizeof(int16_t), nullptr, &fresh, reply, reply_length, request,
                               request_length, L242::LENGTH, L242::RESEND, reply + L242::LENGTH - 1) != -1)
    return 1;
  *reply_length = L242::LENGTH;
  if (data == nullptr) {
    ERRMSG_CREATE(reply, Const_kavo_ei_nonfatal, ERRMSG_RELEASED);
    return 1;
  }
  if (!history_on()) {
    ERRMSG_CREATE(reply, Const_kavo_ei_nonfatal, kHistoryNotAvailable);
    return 3;
  }
  int16_t* last = static_cast<int16_t*>(data);
  // The context holds the number of the last counter delivered. A fresh one starts at 0, so the
  // first call fetches counter 1.
  if (fresh == -1) *last = 0;
  int16_t n = static_cast<int16_t>(*last + 1);
  // The output pointers aim straight into the reply block, so the catalogue lookup fills its
  // fields in place, each within the width given beside it.
  HIST_DTC_OUT o;
  o.name = reply + L242::COUNTER_NAME.offset, o.name_length = static_cast<int16_t>(L242::COUNTER_NAME.width);
  o.group_nbr = reply + L242::GROUP_NBR.offset, o.group_nbr_width = static_cast<int16_t>(L242::GROUP_NBR.width);
  o.group_text = reply + L242::GROUP_TEXT.offset, o.group_text_width = static_cast<int16_t>(L242::GROUP_TEXT.width);
  o.units_nbr = reply + L242::UNITS_NBR.offset, o.units_nbr_width = static_cast<int16_t>(L242::UNITS_NBR.width);
  o.units_text = reply + L242::UNITS_TEXT.offset, o.units_text_width = static_cast<int16_t>(L242::UNITS_TEXT.width);
  o.key_needed = reply + L242::KEY_NEEDED.offset;
  o.key_kind = reply + L242::KEY_KIND.offset, o.key_kind_width = static_cast<int16_t>(L242::KEY_KIND.width);
  // The context is advanced only after a successful lookup, so a failed one does not move the
  // position.
  if (!KAVO_HIST_REQ_UT_DTC(n, o)) {
    if (fresh == -1) ERRMSG_CREATE(reply, Const_kavo_ei_nonfatal, kEnumerationFailed);
    return 3;
  }
  *last = n;
  UT_H16OUT(reply + L242::COUNTER_NBR.offset, n, static_cast<int16_t>(L242::COUNTER_NBR.width));
  return 5;
}
