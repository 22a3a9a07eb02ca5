// What the two halves of the opener table share: its records (the entries,
// the request record of each message tag, the data openers and the index by
// opener) in one table of the process, and the routines one half offers the
// other. Used inside server/runtime only: lb_otable.cpp keeps the table,
// lb_otable_pair.cpp answers the system messages and keeps the process pair.
#pragma once

#include <cstdint>
#include <map>
#include <tuple>
#include <vector>

#include "runtime/lb_otable.h"

namespace otable_parts {

struct REQ {
  bool used;
  int32_t entry;
  int32_t sync_id;
  int16_t close;
  int16_t open;
};

using IKEY = std::tuple<int32_t, int16_t, int32_t, int16_t>;

struct OTABLE {
  bool ready = false;
  std::vector<OT_ENTRY*> entries{nullptr};   // from 1
  std::vector<REQ> requests;                  // by message tag
  int32_t requests_in_use = 0;                // of them, with used set
  std::vector<int32_t> data_openers{0};       // from 1: the entry number, 0 free
  std::map<IKEY, OT_ENTRY*> index;
  OT_COUNTERS c{};
  int32_t preset_limit = 0;
  OT_REPLY_FN reply = nullptr;
  OT_PAIR pair{0, 0, -1, -1, 0};
};

// The opener table of this process.
extern OTABLE ot;

// Closes one half of an opener (the primary half when primary_half).
int16_t close_which(OT_ENTRY* e, bool primary_half, int32_t* data_opener);

// A system message about a CPU, a node, the process's CPU time or the other
// member of the pair (-2, -3, -26, -100, -101, -102, -110), acted on; the
// result as LB_OTABLE_CHECK gives it.
int16_t pair_sysmsg(const char* msg, int16_t count, int16_t tag, int32_t* data_opener, int16_t* last_pass);
// One step of closing the openers that ran in a failed CPU (or node): one
// half per call, last pass 0; when nothing is left to close, the closed
// entries without requests go, last pass -1 and result 1.
int16_t cpu_failure(const char* msg, int16_t count, int32_t* data_opener, int16_t* last_pass);

}  // namespace otable_parts
