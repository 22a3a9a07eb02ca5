// 326: the names of an item list of the main process, one per reply,
// answered in the connection task. The position travels in the black box
// of each echoed request, so the server keeps nothing between requests.
#include <cstring>

#include "collect/req_handlers.h"
#include "util/ut_item.h"
#include "util/ut_request.h"
#include "wire/layouts/wire_layouts.h"
#include "wire/wire_errmsg.h"
#include "wire/wire_header.h"

void KAVO_LIST_NAMES_CMD(void*, const char* request, int32_t request_length, char* reply, int16_t* reply_length) {
  INIT_HEADER_RESPONSE_STD(reply, reply_length, request, request_length, static_cast<int16_t>(L326::LENGTH),
                           static_cast<int16_t>(L326::RESEND), reply + L326::LENGTH - 1);
  int16_t first = 0, index = 0;
  if (!UT_CONTEXT_INIT_INDEX(reply, first, index)) {
    ERRMSG_CREATE(reply, '2', ERRMSG_RELEASED);
    return;
  }
  const char selector = reply[L326::SELECTOR.at()];
  if (selector < '0' || selector > '3') return;
  const int32_t kind = selector - '0' + 1;
  const int32_t before = static_cast<int32_t>(index) - 1;
  int32_t position = before;
  char name[48];
  int16_t length = 0, subtype = 0, end = -1;
  UT_ITEM_GET_NEXT(kind, position, name, static_cast<int16_t>(L326::PROCESS_NAME.width), length, subtype, end);
  // The list ends when it has no further element, and also when the
  // position would not move on (a list that changed under the exchange) or
  // no longer fits the black box: never the same name for ever.
  if (end == -1 || position <= before || position > 99998) return;
  std::memcpy(reply + L326::PROCESS_NAME.at(), name, static_cast<size_t>(length));
  UT_CONTEXT_INIT_INDEX_SET(reply, static_cast<int16_t>(position));
  reply[HS_FLAG_AIO] = '2';
  reply[HS_FLAG_STREAM] = '0';
}
