// Binding the entity request handlers: every direct handler into the
// dispatcher's table, and the queued ones (run in general servers) in a
// table of their own that the general server looks codes up in. A binding
// is a code and its handler; everything else about a code (its name,
// lengths, where it runs, its logon rule and form) is the dispatch table's.
#pragma once

#include <cstdint>

#include "collect/req_handlers.h"
#include "wire/wire_dispatch.h"

// Binds 1, 2, 9, 17, 201, 202, 204, 205, 207, 208, 209, 213, 215, 241, 326,
// 328, 330 and 381 with WIRE_SET_DIRECT_HANDLER. -1 when every code took
// its handler.
int16_t COLLECT_REGISTER_HANDLERS();

struct COLLECT_DIRECT_ENTRY {
  int16_t code;
  WIRE_DIRECT_HANDLER handler;
};
// The direct bindings that COLLECT_REGISTER_HANDLERS makes.
const COLLECT_DIRECT_ENTRY* COLLECT_DIRECT_TABLE(int16_t* count);

struct COLLECT_QUEUED_ENTRY {
  int16_t code;
  COLLECT_QUEUED_HANDLER handler;
};
// The queued handlers: 240 (logon), 242 (history counters: error 37) and
// 265 (process actions). nullptr for any other code.
COLLECT_QUEUED_HANDLER COLLECT_QUEUED_HANDLER_OF(int16_t code);
const COLLECT_QUEUED_ENTRY* COLLECT_QUEUED_TABLE(int16_t* count);
