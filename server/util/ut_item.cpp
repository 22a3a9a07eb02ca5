// Item lists (ITEM_LIST): the running named processes of four kinds, kept from
// the collectors' process records, and the counted pattern lists of spooler
// program files used to classify processes.
#include "util/ut_item.h"


#include <algorithm>
#include <string>
#include <vector>

#include "platform/files/fileinfo.h"

#include "platform/base/bigendian.h"
#include "platform/names/names.h"
#include "platform/node/node.h"
#include "platform/spool/spool_state.h"
#include "runtime/lb_ams.h"

#include <cctype>
#include <cstring>
#include <string>

namespace {


// Starts as UT_PROCESS_LOOKUP and is replaced only through UT_ITEM_SET_PROCESS_LOOKUP, which turns
// null into the default, so the code below calls it without a null test.
UT_ITEM_PROCESS_LOOKUP g_lookup = UT_PROCESS_LOOKUP;
AMS g_kinds;  // per kind: an AMS* of items
// False until list_of has initialised g_kinds, and false again after UT_ITEM_RESET, so the next
// use initialises it anew.
bool g_ready = false;

// The kind itself is the index in g_kinds. Without create, a kind that has no list yet gives null,
// and a kind of 0 or less gives null in either case. The first call also initialises g_kinds,
// which is why some callers pass kind 0 and ignore the result.
AMS* list_of(int32_t kind, bool create) {
  if (!g_ready) {
    LB_AMS_INIT(g_kinds, AMS_FREE_MEMORY);
    g_ready = true;
  }
  if (kind <= 0) return nullptr;
  void* e = LB_AMS_ADDRESS(g_kinds, kind);
  if (e || !create) return static_cast<AMS*>(e);
  int32_t index = kind;
  LB_AMS_ALLOCATE(g_kinds, index, sizeof(AMS), e);
  LB_AMS_INIT(*static_cast<AMS*>(e), AMS_FREE_MEMORY);
  return static_cast<AMS*>(e);
}

// Stored names are cut to 8 characters, so the name asked for is cut the same way before
// comparing; a 10-character name matches on its first 8. Letter case counts.
bool same_name(const UT_ITEM& it, const char* name, int16_t length) {
  int16_t n = length > 8 ? 8 : length;
  return it.name_length == n && std::memcmp(it.name, name, static_cast<size_t>(n)) == 0;
}

// Asks the lookup afresh at each call; nothing about the running state is kept in the item. The
// locals give the lookup somewhere to write when the caller wants no CPU or PIN.
bool running(const UT_ITEM& it, int16_t* cpu = nullptr, int16_t* pin = nullptr) {
  int16_t c = 0, p = 0;
  return g_lookup(it.name, it.name_length, cpu ? cpu : &c, pin ? pin : &p) != 0;
}

}  // namespace

// Looks for the name as a whole word in the blank-separated setting OSS-NAME-SERVERS, ignoring
// letter case. A missing setting means no name matches.
bool UT_ITEM_OSS_NAME_SERVER(const char* name, int16_t length) {
  if (name == nullptr || length <= 0 || length > 8) return false;
  const auto& settings = NODE_CURRENT().settings;
  auto it = settings.find("OSS-NAME-SERVERS");
  if (it == settings.end()) return false;
  std::string want(name, static_cast<size_t>(length));
  for (char& c : want) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  size_t at = 0;
  const std::string& v = it->second;
  while (at < v.size()) {
    size_t end = v.find(' ', at);
    if (end == std::string::npos) end = v.size();
    std::string one = v.substr(at, end - at);
    for (char& c : one) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (!one.empty() && one == want) return true;
    // Steps over the blank. In "$AB $CD" the first word ends at 3 and the next starts at 4; after
    // the last word this passes the end of the text and stops the loop. Two blanks in a row give
    // an empty word, which the test above passes over.
    at = end + 1;
  }
  return false;
}

// The previous lookup is returned so that a caller can put it back later; null restores the
// default.
UT_ITEM_PROCESS_LOOKUP UT_ITEM_SET_PROCESS_LOOKUP(UT_ITEM_PROCESS_LOOKUP fn) {
  UT_ITEM_PROCESS_LOOKUP old = g_lookup;
  g_lookup = fn ? fn : UT_PROCESS_LOOKUP;
  return old;
}

// Entry point for a collector's process record. Records without a kind, or whose primary field is
// not 1, change nothing. First-seen is tested before stopped, so a record with both flags is
// loaded, not deleted.
void UT_ITEM_UPDATE(const UT_ITEM_PROCESS& process) {
  if (process.kind == 0 || process.primary != 1) return;
  if (process.flags & UT_ITEM_FIRST_SEEN) {
    UT_ITEM_LOAD_NEW(process);
  } else if (process.flags & UT_ITEM_STOPPED) {
    int16_t c = 0, p = 0;
    // The item is kept by name, not by CPU and PIN: while a process of that name still runs, the
    // stop record leaves it in the list.
    if (!g_lookup(process.name, process.name_length, &c, &p)) UT_ITEM_DELETE(process);
  } else {
    // A running process of the kind that was not in it when first seen: a
    // process takes its name, and with it its kind, in its start-up, which
    // may come after the collector's first reading of it.
    UT_ITEM_LOAD_NEW(process);
  }
}

// Safe to repeat for the same process: when the name is already listed the call returns, and the
// subtype and creation value stored first stay as they are.
void UT_ITEM_LOAD_NEW(const UT_ITEM_PROCESS& process) {
  if (process.kind <= 0 || process.name_length <= 0) return;
  AMS* list = list_of(process.kind, true);
  int32_t index = -1;
  void* e = nullptr;
  while (LB_AMS_GET_NEXT_ELEMENT(*list, index, e)) {
    if (same_name(*static_cast<UT_ITEM*>(e), process.name, process.name_length)) return;
  }
  int32_t slot = -1;
  LB_AMS_ALLOCATE(*list, slot, sizeof(UT_ITEM), e);
  auto* it = static_cast<UT_ITEM*>(e);
  std::memset(it, 0, sizeof *it);
  it->slot = slot;
  it->name_length = process.name_length > 8 ? 8 : process.name_length;
  std::memcpy(it->name, process.name, static_cast<size_t>(it->name_length));
  it->subtype = process.subtype;
  it->created = process.created;
}

// Stopping at the first match is enough, because UT_ITEM_LOAD_NEW lets a name into a list once.
// The emptied list itself stays allocated.
void UT_ITEM_DELETE(const UT_ITEM_PROCESS& process) {
  AMS* list = list_of(process.kind, false);
  if (!list) return;
  int32_t index = -1;
  void* e = nullptr;
  while (LB_AMS_GET_NEXT_ELEMENT(*list, index, e)) {
    if (same_name(*static_cast<UT_ITEM*>(e), process.name, process.name_length)) {
      LB_AMS_DEALLOCATE(*list, index);
      return;
    }
  }
}

// No CPU number is needed: each listed name is looked up again, and those that no longer run go.
void UT_ITEM_CPU_DOWN() { UT_ITEM_DROP_ENDED(); }

void UT_ITEM_DROP_ENDED() {
  // Called only so that g_kinds is initialised before the walk.
  list_of(0, false);
  int32_t k = -1;
  void* l = nullptr;
  while (LB_AMS_GET_NEXT_ELEMENT(g_kinds, k, l)) {
    AMS* list = static_cast<AMS*>(l);
    int32_t index = -1;
    void* e = nullptr;
    while (LB_AMS_GET_NEXT_ELEMENT(*list, index, e)) {
      // The walk goes on from the index of the element just freed, so index must not be changed
      // here.
      if (!running(*static_cast<UT_ITEM*>(e))) LB_AMS_DEALLOCATE(*list, index);
    }
  }
}

namespace {
// A list can exist and still be empty, after its last item was deleted, so a null test alone would
// not do.
bool list_empty(AMS* list) {
  if (list == nullptr) return true;
  int32_t index = -1;
  void* e = nullptr;
  return !LB_AMS_GET_NEXT_ELEMENT(*list, index, e);
}
// The stand-in lists of kinds that no process record has entered yet: the
// node's TCP/IP process names (kind 3, subtype 0), and the node's spooler
// supervisors (kind 1, subtype 1 standard or 2 plus) and collectors (kind 2,
// subtype 31, each name once), from its spooler configuration (one that
// does not run is one that cannot be opened).
// Empty for any other kind.
std::vector<std::pair<std::string, int16_t>> stand_in_items(int32_t kind) {
  // Built anew at each call, so a change in the configuration shows at the next one. When the
  // configuration cannot be loaded the result is empty, the same as having no such processes.
  std::vector<std::pair<std::string, int16_t>> out;
  if (kind == UT_ITEM_KIND_TCPIP) {
    for (const std::string& n : PLAT_TCPIP_PROCESS_NAMES()) out.emplace_back(n, int16_t{0});
  } else if (kind == UT_ITEM_KIND_SPOOLER) {
    SPOOL_CONF conf;
    if (SPOOL_CONF_LOAD(conf) == 0)
      for (const SPOOL_CONF_SUP& sup : conf.supervisors) out.emplace_back(sup.name, sup.type);
  } else if (kind == UT_ITEM_KIND_COLLECTOR) {
    SPOOL_CONF conf;
    if (SPOOL_CONF_LOAD(conf) == 0)
      for (const SPOOL_CONF_OBJ& col : conf.collectors) {
        bool seen = false;
        // Keeps the first place of a repeated name: collectors $S, $T, $S give $S, $T.
        for (const auto& o : out) seen = seen || o.first == col.name;
        if (!seen) out.emplace_back(col.name, int16_t{31});
      }
  }
  return out;
}

// Must name the same kinds as stand_in_items; a kind added only there would never be served from
// it.
bool has_stand_in(int32_t kind) {
  return kind == UT_ITEM_KIND_TCPIP || kind == UT_ITEM_KIND_SPOOLER || kind == UT_ITEM_KIND_COLLECTOR;
}
}  // namespace

int32_t UT_ITEM_COUNT(int16_t kind, int16_t subtype) {
  AMS* list = list_of(kind, false);
  if (has_stand_in(kind) && list_empty(list)) {
    int32_t n = 0;
    for (const auto& item : stand_in_items(kind)) n += item.second == subtype ? 1 : 0;
    return n;
  }
  if (!list) return 0;
  int32_t n = 0, index = -1;
  void* e = nullptr;
  while (LB_AMS_GET_NEXT_ELEMENT(*list, index, e)) {
    if (static_cast<UT_ITEM*>(e)->subtype == subtype) ++n;
  }
  return n;
}

// Start with position -1 and pass it back unchanged for each next item. end_flag is 0 with an item
// and -1 at the end, when name, name_length and subtype are left untouched. The name is cut to the
// buffer without notice and gets no terminating null.
void UT_ITEM_GET_NEXT(int32_t kind, int32_t& position, char* name, int16_t buffer_length, int16_t& name_length,
                      int16_t& subtype, int16_t& end_flag) {
  end_flag = -1;
  if (has_stand_in(kind) && list_empty(list_of(kind, false))) {
    // The host's processes are no TCP/IP devices, and the records of the
    // node's named processes may not say their kind: while no process record
    // enters the list, it is the stand-in list (position: the index of the
    // last one given).
    std::vector<std::pair<std::string, int16_t>> items = stand_in_items(kind);
    int32_t next = position < 0 ? 0 : position + 1;
    if (next >= static_cast<int32_t>(items.size())) return;
    const std::string& it = items[static_cast<size_t>(next)].first;
    int16_t n = static_cast<int16_t>(std::min<size_t>(it.size(), 47));
    if (n > buffer_length) n = buffer_length < 0 ? 0 : buffer_length;
    std::memcpy(name, it.data(), static_cast<size_t>(n));
    name_length = n;
    subtype = items[static_cast<size_t>(next)].second;
    position = next;
    end_flag = 0;
    return;
  }
  AMS* list = list_of(kind, false);
  if (!list) return;
  void* e = nullptr;
  if (!LB_AMS_GET_NEXT_ELEMENT(*list, position, e)) return;
  const auto* it = static_cast<UT_ITEM*>(e);
  int16_t n = it->name_length;
  if (n > buffer_length) n = buffer_length < 0 ? 0 : buffer_length;
  std::memcpy(name, it->name, static_cast<size_t>(n));
  name_length = n;
  subtype = it->subtype;
  end_flag = 0;
}

int16_t UT_ITEM_GET_NEXT_CPUPIN(int32_t kind, int32_t& position, char* name, int16_t buffer_length,
                                int16_t& name_length, int16_t& subtype, int16_t& cpu, int16_t& pin) {
  AMS* list = list_of(kind, false);
  if (!list) return 0;
  void* e = nullptr;
  while (LB_AMS_GET_NEXT_ELEMENT(*list, position, e)) {
    const auto* it = static_cast<UT_ITEM*>(e);
    int16_t c = 0, p = 0;
    // Items that have ended are passed over but stay listed; removing them is left to
    // UT_ITEM_DELETE and UT_ITEM_DROP_ENDED.
    if (!running(*it, &c, &p)) continue;
    int16_t n = it->name_length;
    if (n > buffer_length) n = buffer_length < 0 ? 0 : buffer_length;
    std::memcpy(name, it->name, static_cast<size_t>(n));
    name_length = n;
    subtype = it->subtype;
    cpu = c;
    pin = p;
    return -1;
  }
  return 0;
}

// The inner lists are released before g_kinds, because their control blocks lie in its elements.
void UT_ITEM_RESET() {
  list_of(0, false);
  int32_t k = -1;
  void* l = nullptr;
  while (LB_AMS_GET_NEXT_ELEMENT(g_kinds, k, l)) LB_AMS_RELEASE(*static_cast<AMS*>(l));
  LB_AMS_RELEASE(g_kinds);
  g_ready = false;
}

// Adds one pattern in full or local form; -1 means accepted, 0 refused. A text starting with OMIT,
// in all capitals or all small letters, is accepted without adding an entry, even when the ten
// entries are taken.
int16_t UT_ITEM_INPUT(const char* text, int16_t length, UT_PATTERN_LIST& list) {
  if (length >= 4 && (std::memcmp(text, "OMIT", 4) == 0 || std::memcmp(text, "omit", 4) == 0)) return -1;
  if (list.count >= 10 || list.count < 0) return 0;
  int16_t count = 0;
  // The scan must use up the whole text, so a valid name followed by other characters is refused.
  if (FILENAME_SCAN_(text, length, &count, nullptr, nullptr, FILENAME_SCAN_PATTERNS) != 0 || count != length) return 0;
  char full[64];
  int16_t full_len = 0;
  if (FILENAME_RESOLVE_(text, length, full, FILENAME_MAXLEN, &full_len, FILENAME_RESOLVE_PATTERNS) != 0) return 0;
  // The local form: the node part goes when the name is on this node.
  std::string name(full, static_cast<size_t>(full_len));
  // The dot belongs to the comparison: with node \NODE the prefix is "\NODE.", so
  // "\NODE.$DATA.SUB.F1" becomes "$DATA.SUB.F1" while a name on \NODE2 keeps its node.
  std::string node = NODE_CURRENT().node_name + ".";
  if (name.size() > node.size()) {
    bool local = true;
    for (size_t i = 0; i < node.size(); ++i) {
      local = local && std::toupper(static_cast<unsigned char>(name[i])) == node[i];
    }
    if (local) name = name.substr(node.size());
  }
  if (name.size() > 47) return 0;
  UT_PATTERN_ENTRY& e = list.entries[list.count];
  std::memset(&e, 0, sizeof e);
  e.length = static_cast<int16_t>(name.size());
  std::memcpy(e.name, name.data(), name.size());
  ++list.count;
  return -1;
}

// Result 2 is a match of the complete name; a partial match, 1, does not count. The count is held
// to 10 so that a wrong one cannot lead past the entries.
int16_t UT_ITEM_FOUND(const UT_PATTERN_LIST& list, const char* name, int16_t length) {
  int16_t n = list.count > 10 ? 10 : list.count;
  for (int16_t i = 0; i < n; ++i) {
    if (FILENAME_MATCH_(name, length, list.entries[i].name, list.entries[i].length) == 2) return -1;
  }
  return 0;
}

// Request and answer share one buffer: kind at byte 4, subtype at 6, and the count at 8, which is
// zero until UT_ITEM_MSG_1002_ANSWER fills it in.
void UT_ITEM_MSG_1002_REQUEST(uint8_t* msg, int16_t kind, int16_t subtype) {
  std::memset(msg, 0, UT_ITEM_MSG_1002_LENGTH);
  be_put_i16(msg, 0, 44);
  be_put_i16(msg, 2, 1002);
  be_put_i16(msg, 4, kind);
  be_put_i16(msg, 6, subtype);
}

// Returns 0 and leaves the message as it was when its length or first two words do not fit.
int16_t UT_ITEM_MSG_1002_ANSWER(uint8_t* msg, int32_t length) {
  if (length < UT_ITEM_MSG_1002_LENGTH || be_get_i16(msg, 0) != 44 || be_get_i16(msg, 2) != 1002) return 0;
  be_put_i32(msg, 8, UT_ITEM_COUNT(be_get_i16(msg, 4), be_get_i16(msg, 6)));
  return -1;
}

int32_t UT_ITEM_MSG_1002_COUNT(const uint8_t* msg) { return be_get_i32(msg, 8); }

// The position at byte 8 travels both ways: the answer overwrites it with that of the item given,
// ready for the next request. The kind takes four bytes here, against two in message 1002.
void UT_ITEM_MSG_1003_REQUEST(uint8_t* msg, int32_t kind, int32_t position) {
  std::memset(msg, 0, UT_ITEM_MSG_1003_LENGTH);
  be_put_i16(msg, 0, 44);
  be_put_i16(msg, 2, 1003);
  be_put_i32(msg, 4, kind);
  be_put_i32(msg, 8, position);
}

int16_t UT_ITEM_MSG_1003_ANSWER(uint8_t* msg, int32_t length) {
  if (length < UT_ITEM_MSG_1003_LENGTH || be_get_i16(msg, 0) != 44 || be_get_i16(msg, 2) != 1003) return 0;
  int32_t pos = be_get_i32(msg, 8);
  char name[47];
  int16_t name_len = 0, subtype = 0, end = -1;
  UT_ITEM_GET_NEXT(be_get_i32(msg, 4), pos, name, 47, name_len, subtype, end);
  be_put_i32(msg, 8, pos);
  be_put_i16(msg, 12, end);
  // At the end the subtype and name length are sent as zero and the name field as blanks.
  be_put_i16(msg, 14, end ? 0 : subtype);
  be_put_i16(msg, 16, end ? 0 : name_len);
  std::memset(msg + 18, ' ', 50);
  if (!end) std::memcpy(msg + 18, name, static_cast<size_t>(name_len));
  return -1;
}

// Returns 0 both for a message that does not fit and at the end of the list, and changes none of
// the outputs then, so a caller can loop while it returns -1.
int16_t UT_ITEM_MSG_1003_DECODE(const uint8_t* msg, int32_t length, int32_t& position, char* name,
                                int16_t buffer_length, int16_t& name_length, int16_t& subtype) {
  if (length < UT_ITEM_MSG_1003_LENGTH || be_get_i16(msg, 0) != 44 || be_get_i16(msg, 2) != 1003) return 0;
  if (be_get_i16(msg, 12) != 0) return 0;
  int16_t n = be_get_i16(msg, 16);
  // The length comes from the message, so it is checked against the 47-character limit before it
  // governs the copy.
  if (n < 0 || n > 47) return 0;
  if (n > buffer_length) n = buffer_length < 0 ? 0 : buffer_length;
  std::memcpy(name, msg + 18, static_cast<size_t>(n));
  name_length = n;
  subtype = be_get_i16(msg, 14);
  position = be_get_i32(msg, 8);
  return -1;
}
