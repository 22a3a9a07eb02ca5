// The reply to a $RECEIVE message, as every server role sends it: through the
// opener table, so a repeated request gets the same reply again.
#include "util/ut_reply.h"

#include "runtime/lb_otable.h"

void UT_REPLYX(const char* buffer, int16_t write_count, int16_t* count_written, int16_t* tag, int16_t error) {
  if (tag == nullptr || *tag < 0) return;
  if (buffer == nullptr || write_count < 0) write_count = 0;
  int32_t written = 0;
  LB_OTABLE_REPLY(write_count > 0 ? buffer : nullptr, write_count, count_written ? &written : nullptr, tag, error);
  if (count_written) *count_written = static_cast<int16_t>(written);
  *tag = -1;
}
