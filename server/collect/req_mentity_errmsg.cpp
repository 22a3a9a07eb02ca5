/*
 * Packs the loose error fields into a fresh error record, then has that record written into the
 * reply block.
 */
#include "collect/req_mentity_errmsg.h"

#include "wire/wire_errmsg.h"

void MENTITY_ERROR_REPLY(int16_t code, int16_t num1, int16_t num2, const char* detail, int16_t detail_length,
                         char* block) {
  ERRMSG_INFO info{};
  ERRMSG_INFO_SET(&info, code, num1, num2, detail, detail_length);
  ERRMSG_LOAD_INFO(info, block);
}
