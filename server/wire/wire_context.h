// Request contexts: the state a multi-block answer keeps between the
// requests of a client in a general server, and the general-server context
// (CONTEXT_CONTROL) every handler gets.
//
// A request context is named in each reply block's black box: 'I' at
// offset 66, the element's index as 4 NFD characters at 67 and its creation
// time as 16 NFD characters at 71. The client sends a block back as its
// next request, so the next run finds the context again. Contexts idle for
// 240 seconds (in state 1) are released when the next context is made.
//
// These are the records alone, so that the request handlers of every layer
// can read the context they are given; the procedures that make, find and
// release contexts belong to the general server (core/core_context.h).
#pragma once

#include <cstdint>

#include "wire/wire_header.h"
#include "runtime/lb_ams.h"
#include "runtime/lb_queue.h"

struct DDF_ROOT;
struct FARRAY;

constexpr int32_t CONTEXT_REF_FLAG = 66;     // 'I'
constexpr int32_t CONTEXT_REF_INDEX = 67;    // 4 NFD characters
constexpr int32_t CONTEXT_REF_CREATED = 71;  // 16 NFD characters
constexpr int64_t CONTEXT_IDLE_LIMIT_US = 240000000;
constexpr int16_t CONTEXT_STATE_IN_USE = 1;
constexpr int16_t CONTEXT_STATE_WAITING = 2;  // waits for events: exempt from the idle release

// One file a request context opened.
struct CONTEXT_OPEN_FILE {
  int32_t index;
  int16_t kind;  // 0 waited open, 1 through the task runtime
  int16_t name_length;
  char name[48];
  int16_t file;
  int16_t mark;
  int16_t options;
};

// One request context.
struct CONTEXT_ELEMENT {
  int32_t index;
  void* work_area;            // nullptr: none
  int64_t client_id;          // -1 none
  int64_t creation_time;      // microseconds
  int64_t last_use;
  char creation_text[16];
  int16_t state;              // CONTEXT_STATE_*
  XQUEUE memory_blocks;       // pointers to fixed pool blocks
  XQUEUE record_arrays;       // pointers to FARRAYs
  AMS open_files;             // CONTEXT_OPEN_FILE
  int16_t remaining;          // responses still allowed; 0 or less: no limit
  int16_t cleanup_present;
  CONTEXT_CLEANUP_FN cleanup;
  int16_t first_sent;         // -1 once a first reply block went out
  char ddf_handle[32];        // zero: none
};

// The general-server context: one per process, given to every handler.
struct CONTEXT_CONTROL {
  int16_t first_block;        // -1 while the handler produces the reply's first block
  int64_t client_id;          // of the message in work
  CONTEXT_ELEMENT* current;   // the request context of the block in work
  AMS contexts;               // CONTEXT_ELEMENT
  void* item_context;         // the open to the main process for item requests
  char* saved_state;          // offset 20 of the message in work (length, then 200 bytes)
  int16_t park_queue;         // -1 before each handler call
  AMS counter_contexts;
  AMS shared_opens;           // CCS_SHARED_FILE
  DDF_ROOT* ddf;              // the process's data-distribution root, or nullptr
  int32_t request_length;     // bytes of the request in work (a short request is never read past)
  // Packing several blocks in one handler call: the reply's bytes left
  // before the handler's first block (0: the handler writes one block), and
  // how many equal blocks it wrote end to end (1 unless it says more).
  int32_t pack_left;
  int16_t blocks;
};
