// The formatters of the Expand information replies and their binding to the
// request codes. The records are the provider's (req_expand_provider.cpp);
// the blocks' header is already written by the data distribution.
#include "collect/req_expand.h"

#include <cstring>

#include "collect/req_fields.h"
#include "platform/base/bigendian.h"
#include "util/ut_codes.h"
#include "wire/layouts/wire_layouts.h"

namespace {

// The local system of the provider's context (the path and line entries do
// not carry it).
const EXPAND_CONTEXT* g_context = nullptr;

// A formatter that runs before a context is set gets system number 0 instead of a null
// dereference.
int32_t local_node() { return g_context ? g_context->local_node : 0; }

// Writes one state in two forms: for EXPAND_DOWN the code field gets the character '1', and the
// text field gets what UT_ASCII_ES makes of that character's numeric value, within the field's
// width.
void state_fields(char* block, const WIRE_FIELD& code, const WIRE_FIELD& text, char state) {
  block[code.offset] = state;
  // The cast keeps a byte of 0x80 or above from going in as a negative number where char is
  // signed.
  UT_ASCII_ES(static_cast<unsigned char>(state), REQ_AT(block, text), static_cast<int16_t>(text.width));
}

// The bound n matters because a text that fills its field has no zero byte after it. Blanks count
// as text, so a blank-padded 8-byte name gives 8, while a field that starts with a zero byte gives
// 0.
int32_t text_length(const char* p, int32_t n) {
  int32_t k = 0;
  while (k < n && p[k] != 0) ++k;
  return k;
}

// The rows are not in code order (346 and 348 come before 342) and 355 has no row, so find a row
// by comparing its code, not by index or binary search.
const EXPAND_FORMATTER_ENTRY kFormatters[] = {
    {340, KAVO_EXP_ENM_SYSTEMS_LOAD},
    {341, KAVO_EXP_ENM_PATHS_LOAD},
    {346, KAVO_EXP_OVERVIEW_LOAD},
    {348, KAVO_EXP_ENM_LINES_LOAD},
    {342, KAVO_EXP_INFO_PATHS_LOAD},
    {343, KAVO_EXP_STATUS_PATHS_LOAD},
    {344, KAVO_EXP_STATS_PATHS_LOAD},
    {345, KAVO_EXP_INFO_NCP_LOAD},
    {347, KAVO_EXP_STATUS_LINES_LOAD},
    {349, KAVO_EXP_STATS_EXP_MGR_LOAD},
    {350, KAVO_EXP_INFO_LINES_LOAD},
    {351, KAVO_EXP_INFO_LINES_LOAD},
    {352, KAVO_EXP_INFO_LINES_LOAD},
    {353, KAVO_EXP_INFO_LINES_LOAD},
    {354, KAVO_EXP_INFO_LINES_LOAD},
    {356, KAVO_EXP_STATS_LINES_LOAD},
    {357, KAVO_EXP_STATS_LINES_LOAD},
    {358, KAVO_EXP_STATS_LINES_LOAD},
    {359, KAVO_EXP_STATS_LINES_LOAD},
    {360, KAVO_EXP_STATS_LINES_LOAD},
    {361, KAVO_EXP_STATS_LINES_MC1_LOAD},
    {362, KAVO_EXP_STATS_LINES_LOAD},  // an NCSM line's block, echoed to go on
};

}  // namespace

// Keeps the pointer without copying, and one context serves the whole process. The context must
// stay alive while path blocks are formatted, or be replaced here first.
void EXPAND_FORMATTER_SET_CONTEXT(const EXPAND_CONTEXT* ctx) { g_context = ctx; }
const EXPAND_CONTEXT* EXPAND_FORMATTER_CONTEXT() { return g_context; }

void EXPAND_BLOCK_FRAME(char action, int32_t item, char* block) {
  block[240] = ' ';
  block[L340::ACTION.offset] = action;
  // Every negative item becomes 4294967295, not just EXPAND_SINGLE_ITEM. Both arms are 64-bit
  // because that value does not fit an int32_t.
  REQ_NUM(block, L340::ITEM, item < 0 ? int64_t{4294967295} : int64_t{item});
}

void KAVO_EXP_ENM_SYSTEMS_LOAD(char action, int32_t item, int32_t, const void* record, char* block) {
  EXPAND_BLOCK_FRAME(action, item, block);
  // The frame is already written here, so a removal ('1') or reset ('2') still yields a block
  // naming its action and item, and its record may be null. The data fields are then left as the
  // caller had them.
  if (action != '0' || !record) return;
  const auto* n = static_cast<const EXPAND_NODE_ENTRY*>(record);
  REQ_NUM(block, L340::SYSTEM_NUMBER, n->node);
  REQ_TEXT(block, L340::SYSTEM_NAME, n->name, n->name_length);
  block[L340::SYSTEM_TYPE_CODE.offset] = static_cast<char>(n->type_code);
  REQ_TEXT(block, L340::SYSTEM_TYPE, n->type_text, n->type_length);
  block[L340::TYPE_READ.offset] = n->type_read == 'T' ? 'T' : 'F';
}

void KAVO_EXP_ENM_PATHS_LOAD(char action, int32_t item, int32_t, const void* record, char* block) {
  EXPAND_BLOCK_FRAME(action, item, block);
  if (action != '0' || !record) return;
  const auto* p = static_cast<const EXPAND_DETAIL_PATH*>(record);
  REQ_TEXT(block, L341::PATH_NAME, p->name, p->name_length);
  // The record holds the subsystem's big-endian bytes, hence the explicit read; index 0 is the
  // current copy and 1 the published one.
  REQ_NUM(block, L341::NEXT_SYSTEM, be_get_i16(p->info[0], 2));
  REQ_NUM(block, L341::LOCAL_SYSTEM, local_node());
  state_fields(block, L341::STATE_CODE, L341::STATE, p->state);
  REQ_NUM(block, L341::LINES, p->lines_seen);
  REQ_NUM(block, L341::LINES_DOWN, p->lines_down);
  REQ_NUM(block, L341::LINES_CONNECTING, p->lines_connecting);
}

void KAVO_EXP_OVERVIEW_LOAD(char action, int32_t item, int32_t, const void* record, char* block) {
  EXPAND_BLOCK_FRAME(action, item, block);
  if (action != '0' || !record) return;
  // The record is the whole context, not just its overview, because the local system and the names
  // are kept outside the overview. Passing an EXPAND_OVERVIEW pointer would compile and read wrong
  // memory.
  const auto* ctx = static_cast<const EXPAND_CONTEXT*>(record);
  const EXPAND_OVERVIEW& o = ctx->overview;
  block[L346::PASS_OK.offset] = o.pass_state != 0 ? 'T' : 'F';
  block[L346::ZEXP_RUNNING.offset] = o.zexp_running != 0 ? 'T' : 'F';
  block[L346::NCP_RUNNING.offset] = o.ncp_running != 0 ? 'T' : 'F';
  REQ_NUM(block, L346::LOCAL_SYSTEM, ctx->local_node);
  REQ_TEXT(block, L346::LOCAL_NAME, ctx->local_name, ctx->local_name_length);
  REQ_NUM(block, L346::PATHS, o.paths_seen);
  REQ_NUM(block, L346::PATHS_DOWN, o.paths_down);
  REQ_NUM(block, L346::PATHS_DEGRADED, o.paths_degraded);
  REQ_NUM(block, L346::LINES, o.lines_seen);
  REQ_NUM(block, L346::LINES_DOWN, o.lines_down);
  REQ_NUM(block, L346::LINES_DEGRADED, o.lines_degraded);
  REQ_TEXT(block, L346::NETWORK_NAME, ctx->network_name, text_length(ctx->network_name, 8));
  REQ_TEXT(block, L346::ERROR_TEXT, o.error_text, text_length(o.error_text, 80));
}

void KAVO_EXP_ENM_LINES_LOAD(char action, int32_t item, int32_t, const void* record, char* block) {
  EXPAND_BLOCK_FRAME(action, item, block);
  if (action != '0' || !record) return;
  const auto* l = static_cast<const EXPAND_DETAIL_LINE*>(record);
  REQ_TEXT(block, L348::LINE_NAME, l->name, l->name_length);
  REQ_TEXT(block, L348::PATH_NAME, l->path, l->path_length);
  state_fields(block, L348::STATE_CODE, L348::STATE, l->state);
}

// The caller may pass null for count. The table is static, so the pointer stays valid and is not
// to be freed, and the count follows the rows when one is added.
const EXPAND_FORMATTER_ENTRY* EXPAND_FORMATTERS(int16_t* count) {
  if (count) *count = static_cast<int16_t>(sizeof kFormatters / sizeof kFormatters[0]);
  return kFormatters;
}
