// The node's simulated Expand network.
#include "subsys/expand/expand_net.h"

#include "subsys/expand/expand_line.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <initializer_list>
#include <map>
#include <sstream>

#include "platform/auth/users.h"
#include "platform/base/bigendian.h"
#include "platform/names/names.h"
#include "platform/proc/registry.h"
#include "platform/spi/spi.h"
#include "util/ut_spi.h"

namespace {

// The lengths size the records that EXPAND_NET_RECORD builds and the map numbers choose the
// offsets it writes at, so a length must cover the highest offset used for its kind. The CSM
// statistics record, for example, ends with the process block at 184 to 191, exactly its 192
// bytes. Lines keep pointers into this table.
const EXPAND_NET_KIND kKinds[] = {
    {"CSM", 7, 198, 10, 192}, {"NCSM", 6, 122, 11, 170}, {"NAM", 8, 122, 36, 204},
    {"UIP", 28, 684, 29, 102}, {"ATM", 34, 206, 35, 102},
};

// Entries of a line set are 6 bytes apart from offset 18, so seven end at 60 of the 62 bytes a set
// takes, and an eighth would run into the next set.
constexpr int32_t kMaxLinesPerPath = 7;  // the room of a line set
// The line-sets record is 4296 bytes with a set every 62. A 70th set would start at 4278 and its
// first line's device would land at 4296, past the end of the record.
constexpr int32_t kMaxPaths = 69;
constexpr int16_t kNoObject = -13, kBadCommand = -14;

// The cast to unsigned char is needed because toupper is undefined for negative char values, which
// bytes above 127 can be.
std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Only plain digits pass, so a sign, a blank or a decimal point is refused. *out is written on
// success alone.
bool number(const std::string& s, int64_t lo, int64_t hi, int64_t* out) {
  // Ten digits at most keep the value far inside 64 bits, so the stoll below can neither overflow
  // nor throw. Leading zeros count towards the ten.
  if (s.empty() || s.size() > 10) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  int64_t v = std::stoll(s);
  if (v < lo || v > hi) return false;
  *out = v;
  return true;
}

// KEY value pairs after the name; false when one is missing or repeated.
bool pairs(const std::vector<std::string>& w, std::map<std::string, std::vector<std::string>>* out,
           const std::map<std::string, int>& arity) {
  // Words 0 and 1 are the keyword and the name, which the caller has already taken.
  for (size_t i = 2; i < w.size();) {
    std::string key = upper(w[i]);
    auto a = arity.find(key);
    if (a == arity.end() || out->count(key)) return false;
    const size_t k = static_cast<size_t>(a->second);
    // All k values must follow the key. With five words and LDEV as the last one, i is 4 and k is
    // 1, and 5 >= 5 refuses the line before the copy reads past the end.
    if (i + k >= w.size()) return false;
    (*out)[key] = std::vector<std::string>(w.begin() + static_cast<long>(i + 1), w.begin() + static_cast<long>(i + 1 + k));
    i += 1 + k;
  }
  // Every key of arity is compulsory, so after a true result the caller may index kv["LDEV"][0]
  // and the like without a check.
  for (const auto& [k, n] : arity)
    if (!out->count(k)) return false;
  return true;
}

}  // namespace

// The position of a name here is its index in ncp_settings and is compared with the NCP_ constants
// by the parser, so the order must stay that of those constants.
const char* const EXPAND_NET_NCP_SETTING_NAMES[EXPAND_NET_NCP_SETTINGS] = {
    "ROUTING",         "AUTOMAPTIMER", "CONNECTTIME",   "FRAMESIZE",     "MAXTIMEOUTS",
    "MAXCONNECTS",     "NETWORKDIAMETER", "ABORTTIMER", "AUTOREBALANCE", "REBALANCETIME"};

// The order ties three places together: the index into the manager's configured sizes, and the
// row_at and by_size tables of put_manager_resources, which also takes entries 3 to 5 as the
// pools.
const char* const EXPAND_NET_RESOURCE_NAMES[EXPAND_NET_RESOURCES] = {
    "TCBS", "STACKS", "CPSTACK", "BUFPOOL", "MSGPOOL", "EXTPOOL", "FCBS", "IOCBS", "RCBS", "BUFFERS", "CPBUF", "SEMAPH"};

// Case does not matter. The result points into the static table, so it stays valid when the
// network is copied or moved; nullptr means an unknown kind.
const EXPAND_NET_KIND* EXPAND_NET_KIND_OF(const std::string& name) {
  for (const EXPAND_NET_KIND& k : kKinds)
    if (upper(name) == k.name) return &k;
  return nullptr;
}

// The comparison is exact, so callers bring the name to upper case first. The pointer goes into
// the vector and holds only until paths is added to or replaced.
const EXPAND_NET_PATH* EXPAND_NET::path(const std::string& name) const {
  for (const auto& p : paths)
    if (p.name == name) return &p;
  return nullptr;
}
const EXPAND_NET_LINE* EXPAND_NET::line(const std::string& name) const {
  for (const auto& l : lines)
    if (l.name == name) return &l;
  return nullptr;
}
EXPAND_NET_LINE* EXPAND_NET::line(const std::string& name) {
  for (auto& l : lines)
    if (l.name == name) return &l;
  return nullptr;
}
// The lines come in the order of the network file, which is also the order the path's records list
// them in. An unknown path gives an empty list.
std::vector<const EXPAND_NET_LINE*> EXPAND_NET::lines_of(const std::string& path) const {
  std::vector<const EXPAND_NET_LINE*> out;
  for (const auto& l : lines)
    if (l.path == path) out.push_back(&l);
  return out;
}
// The lowest device number from 1 that no path or line uses: with 1, 2 and 4 taken it is 3. The
// parser's limits (69 paths of 7 lines) leave at most 552 numbers taken, so the search ends long
// before int16 runs out.
int16_t EXPAND_NET::manager_ldev() const {
  std::set<int16_t> used;
  for (const auto& p : paths) used.insert(p.ldev);
  for (const auto& l : lines) used.insert(l.ldev);
  int16_t ldev = 1;
  while (used.count(ldev) != 0) ++ldev;
  return ldev;
}

// The manager's number is by construction one that no path or line has, so testing it first hides
// nobody. A number that nothing uses gives an empty string.
std::string EXPAND_NET::name_of_ldev(int16_t ldev) const {
  if (ldev == manager_ldev()) return "$ZEXP";
  for (const auto& p : paths)
    if (p.ldev == ldev) return p.name;
  for (const auto& l : lines)
    if (l.ldev == ldev) return l.name;
  return {};
}

// The network is built in a local object and moved to *out after the last line has passed, so a
// refused file leaves *out as it was. One pass is enough because a line must name a path that
// stands above it.
bool EXPAND_NET_PARSE(const std::string& text, const std::vector<std::pair<std::string, int32_t>>& nodes,
                      EXPAND_NET* out, std::string* error) {
  EXPAND_NET net;
  std::set<std::string> names;
  std::set<int64_t> ldevs;
  std::istringstream in(text);
  std::string raw;
  int n = 0;
  // n is captured by reference, so the message carries the line being read at the time. The false
  // result lets each check end the parse in one return statement.
  auto fail = [&](const std::string& why) {
    *error = "line " + std::to_string(n) + ": " + why;
    return false;
  };
  while (std::getline(in, raw)) {
    ++n;
    // Without a # the find gives npos and substr keeps the whole line. A # cuts the line even in
    // the middle of a word.
    std::string s = raw.substr(0, raw.find('#'));
    std::istringstream ws(s);
    std::vector<std::string> w;
    for (std::string x; ws >> x;) w.push_back(x);
    if (w.empty()) continue;
    std::string what = upper(w[0]);
    if (what == "RESOURCE") {
      // RESOURCE name size: the configured size of one of the manager's
      // resources.
      int64_t size = 0;
      const char* const* end = EXPAND_NET_RESOURCE_NAMES + EXPAND_NET_RESOURCES;
      const char* const* it = w.size() == 3 ? std::find_if(EXPAND_NET_RESOURCE_NAMES, end,
                                                            [&](const char* r) { return upper(w[1]) == r; })
                                            : end;
      // A line that is not three words long has set it to end, so this test stops before w[2] is
      // touched. The size starts at 1 because put_manager_resources reads 0 as not configured.
      if (it == end || !number(w[2], 1, 0x7FFFFFFF, &size))
        return fail("expected RESOURCE name size (TCBS, STACKS, CPSTACK, BUFPOOL, MSGPOOL, EXTPOOL, FCBS, IOCBS, "
                    "RCBS, BUFFERS, CPBUF or SEMAPH; a size of 1 to 2147483647)");
      // A resource named again simply replaces its earlier size, unlike a repeated path or line
      // name, which is refused.
      net.manager.configured[it - EXPAND_NET_RESOURCE_NAMES] = static_cast<uint32_t>(size);
      continue;
    }
    if (what == "NCP") {
      // NCP name value: one of $NCP's settings.
      int64_t value = 0;
      const char* const* end = EXPAND_NET_NCP_SETTING_NAMES + EXPAND_NET_NCP_SETTINGS;
      const char* const* it = w.size() == 3 ? std::find_if(EXPAND_NET_NCP_SETTING_NAMES, end,
                                                            [&](const char* n) { return upper(w[1]) == n; })
                                            : end;
      // For an unknown name k is one past the last setting; the it == end test below refuses it
      // before k is used as an index.
      const int k = static_cast<int>(it - EXPAND_NET_NCP_SETTING_NAMES);
      const bool flag = k == NCP_ROUTING || k == NCP_AUTOMAPTIMER || k == NCP_AUTOREBALANCE;
      const bool word = k == NCP_FRAMESIZE || k == NCP_MAXTIMEOUTS || k == NCP_MAXCONNECTS || k == NCP_NETWORKDIAMETER;
      // The bounds follow from where the values go: words are written as int16, hence 32767, and
      // timers are multiplied by 100 into 32 bits, where 4000000 seconds become 400000000
      // centiseconds and still fit.
      if (it == end || !number(w[2], 0, flag ? 1 : word ? 32767 : 4'000'000, &value))
        return fail("expected NCP name value (ROUTING 0|1, AUTOMAPTIMER 0|1, CONNECTTIME s, FRAMESIZE n, "
                    "MAXTIMEOUTS n, MAXCONNECTS n, NETWORKDIAMETER n, ABORTTIMER s, AUTOREBALANCE 0|1, "
                    "REBALANCETIME s)");
      net.ncp_settings[k] = static_cast<int32_t>(value);
      continue;
    }
    if (what != "PATH" && what != "LINE") return fail("expected PATH, LINE, RESOURCE or NCP, not \"" + w[0] + "\"");
    if (w.size() < 2) return fail("no name");
    std::string name = PLAT_PROC_CHECK_NAME(w[1]);
    if (name.empty()) return fail("\"" + w[1] + "\" is not a process name");
    // Paths and lines share one set of names, since each name is also that of a process. $NCP and
    // $ZEXP count as taken from the start.
    if (name == "$NCP" || name == "$ZEXP" || !names.insert(name).second) return fail(name + " is named twice");
    std::map<std::string, std::vector<std::string>> kv;
    int64_t ldev = 0;
    if (what == "PATH") {
      if (!pairs(w, &kv, {{"LDEV", 1}, {"NODE", 1}})) return fail("expected PATH $NAME LDEV n NODE \\NODE");
      // Device numbers are unique across paths and lines together, which name_of_ldev depends on
      // to give one answer. The upper bound is what an int16 holds.
      if (!number(kv["LDEV"][0], 1, 32767, &ldev) || !ldevs.insert(ldev).second)
        return fail("a bad or repeated logical device \"" + kv["LDEV"][0] + "\"");
      if (static_cast<int32_t>(net.paths.size()) >= kMaxPaths) return fail("more paths than a line-sets record holds");
      EXPAND_NET_PATH p;
      p.name = name;
      p.ldev = static_cast<int16_t>(ldev);
      p.remote = upper(kv["NODE"][0]);
      // The remote system must be among the nodes passed in, compared without regard to case; its
      // number is taken from there and not from the network file.
      auto it = std::find_if(nodes.begin(), nodes.end(), [&](const auto& x) { return upper(x.first) == p.remote; });
      if (it == nodes.end()) return fail(p.remote + " is no REMOTE-NODE of the node");
      p.remote_number = it->second;
      net.paths.push_back(p);
    } else {
      if (!pairs(w, &kv, {{"PATH", 1}, {"LDEV", 1}, {"KIND", 1}, {"RATE", 2}}))
        return fail("expected LINE $NAME PATH $PATH LDEV n KIND k RATE sent received");
      EXPAND_NET_LINE l;
      l.name = name;
      l.path = PLAT_PROC_CHECK_NAME(kv["PATH"][0]);
      // The path has to be declared already, so in a parsed network the path of a line can be
      // found by its name.
      if (l.path.empty() || !net.path(l.path)) return fail("no PATH " + kv["PATH"][0] + " above this line");
      if (static_cast<int32_t>(net.lines_of(l.path).size()) >= kMaxLinesPerPath)
        return fail("more than 7 lines on " + l.path);
      if (!number(kv["LDEV"][0], 1, 32767, &ldev) || !ldevs.insert(ldev).second)
        return fail("a bad or repeated logical device \"" + kv["LDEV"][0] + "\"");
      l.ldev = static_cast<int16_t>(ldev);
      l.kind = EXPAND_NET_KIND_OF(kv["KIND"][0]);
      if (!l.kind) return fail("unknown line kind \"" + kv["KIND"][0] + "\" (CSM, NCSM, NAM, UIP or ATM)");
      int64_t a = 0, b = 0;
      // A rate may use the full unsigned 32-bit range; its largest value, 4294967295, is just
      // within the ten digits number accepts.
      if (!number(kv["RATE"][0], 0, 0xFFFFFFFF, &a) || !number(kv["RATE"][1], 0, 0xFFFFFFFF, &b))
        return fail("bad rates");
      l.sent_rate = static_cast<uint32_t>(a);
      l.received_rate = static_cast<uint32_t>(b);
      net.lines.push_back(l);
    }
  }
  *out = std::move(net);
  error->clear();
  return true;
}

// Counts at a steady rate from the reset: a rate of 10 after 2500000 microseconds gives 10 x
// 2500000 / 1000000 = 25. Multiplying before dividing lets parts of a second count.
uint32_t EXPAND_NET_COUNTER(uint32_t rate, int64_t reset_time, int64_t now) {
  // Besides giving 0 at the reset itself, this keeps a negative difference from becoming a huge
  // unsigned number in the product below.
  if (now <= reset_time) return 0;
  // rate x seconds, kept exact in 128 bits before it is cut to 32.
  unsigned __int128 v = static_cast<unsigned __int128>(rate) * static_cast<uint64_t>(now - reset_time) / 1000000u;
  // The cast keeps the low 32 bits, so a counter wraps as a 32-bit one does: 5000000000 packets
  // show as 705032704.
  return static_cast<uint32_t>(v);
}

namespace {

// A process's CPU and PIN at at and at + 2 (-1 both while it does not run),
// then its backup's at at + 4 and at + 6: none (-1).
void put_process(char* r, size_t at, int16_t cpu, int16_t pin) {
  // A process that does not run has cpu below 0, and its PIN is then forced to -1 whatever the
  // caller passed. The block takes 8 bytes from at.
  be_put_i16(r, at, cpu);
  be_put_i16(r, at + 2, cpu < 0 ? int16_t{-1} : pin);
  be_put_i16(r, at + 4, -1);
  be_put_i16(r, at + 6, -1);
}

// The text fields of a line kind's INFO record (offset, length), none of
// which the network file gives (the associated devices, the layer 2
// process, SpeedK, the program, the address and interface names).
std::vector<std::pair<size_t, size_t>> unset_texts(int16_t map) {
  // Each pair must lie inside the kind's info_length, because the caller blanks the range without
  // a check. The last ATM text ends at 194 + 12 = 206, the very end of its record.
  switch (map) {
    case 7: return {{24, 24}, {118, 34}, {172, 10}};                                      // CSM
    case 8: return {{0, 16}, {62, 34}, {104, 10}};                                        // NAM
    case 28: return {{0, 16}, {58, 34}, {98, 256}, {360, 256}, {624, 10}};                // UIP
    case 34: return {{0, 16}, {58, 34}, {114, 22}, {136, 34}, {172, 10}, {194, 12}};      // ATM
    default: return {};
  }
}

// The flag words of a line kind's INFO record.
std::vector<size_t> unset_flags(int16_t map) {
  // An empty list has a second meaning for EXPAND_NET_RECORD: it then leaves the record zeroed and
  // does not fill it with -1. That is the case for map 6.
  switch (map) {
    case 7: return {4, 76, 156, 184};  // CSM
    case 8: return {100};              // NAM
    case 28: return {96, 636};         // UIP
    case 34: return {96, 184};         // ATM
    default: return {};
  }
}

// The manager's resources, simulated from the network: each configured
// as the file says or by the network's size, a part of it allocated that
// moves with the node clock (a quarter to under a half, a step every five
// seconds), its allocations counted at a rate from the lines' packets, no
// waits and no failures. Rows of 28 bytes (configured, allocated, most
// allocated, allocations, waits as int32; waiters now and at most as
// int16; failures as int32); each pool's row is followed by 56 bytes of
// its allocation figures.
void put_manager_resources(const EXPAND_NET& net, int64_t now, char* r) {
  // Plain rows are 28 bytes apart and the three pools 28 + 56 = 84, as in 108, 192, 276, 360. The
  // last row ends at 500 + 28 = 528, where the manager's request counts begin.
  static const size_t row_at[EXPAND_NET_RESOURCES] = {24, 52, 80, 108, 192, 276, 360, 388, 416, 444, 472, 500};
  // Sizes the file does not give grow with this number: a network of 1 path and 2 lines has n = 3
  // and so 32 + 8 x 3 = 56 TCBS.
  const uint32_t n = static_cast<uint32_t>(net.paths.size() + net.lines.size());
  const uint32_t by_size[EXPAND_NET_RESOURCES] = {32 + 8 * n,  32 + 8 * n,  8,          262144, 131072, 65536,
                                                  16 + 4 * n,  64 + 16 * n, 32 + 8 * n, 128 + 32 * n, 16, 8 + 2 * n};
  uint64_t packets = 0;  // per second, every line both ways
  // Widening before the addition matters, as two rates near the top of 32 bits would otherwise
  // wrap.
  for (const EXPAND_NET_LINE& l : net.lines) packets += uint64_t{l.sent_rate} + l.received_rate;
  // A clock reading before the manager's start counts as 0 seconds, so phase and the counts below
  // cannot go negative.
  const int64_t seconds = std::max<int64_t>(0, (now - net.manager.start_time) / 1'000'000);
  for (int k = 0; k < EXPAND_NET_RESOURCES; ++k) {
    const uint32_t configured = net.manager.configured[k] != 0 ? net.manager.configured[k] : by_size[k];
    // At 100 seconds row 2 has (20 + 14) % 21 = 13, so 25 + 13 = 38 percent is allocated. The 7 x
    // k sets neighbouring rows apart; rows three apart move together, since 21 is 3 x 7.
    const int64_t phase = (seconds / 5 + 7 * k) % 21;  // 0 to 20
    // The product is taken in 64 bits because a configured size of up to 2147483647 times 45 does
    // not fit in 32.
    const auto part = [&](int64_t percent) { return static_cast<uint32_t>(int64_t{configured} * percent / 100); };
    const bool pool = k >= 3 && k <= 5;
    // Allocations: a pool's per packet, a block's per ten.
    const uint64_t rate = pool ? packets : std::max<uint64_t>(1, packets / 10) * static_cast<uint64_t>(k % 3 + 1);
    // Both the rate and the seconds are functions of the clock and the network file, so no count
    // is stored between answers. The result is cut to 32 bits and wraps like the packet counters.
    const auto tries = static_cast<uint32_t>(rate * static_cast<uint64_t>(seconds));
    char* a = r + row_at[k];
    be_put_u32(a, 0, configured);
    be_put_u32(a, 4, part(25 + phase));
    // The peak is the fixed 45 percent that phase reaches at 20, so the amount allocated now can
    // never exceed it.
    be_put_u32(a, 8, part(45));
    be_put_u32(a, 12, tries);
    be_put_u32(a, 16, 0);
    be_put_i16(a, 20, 0);
    be_put_i16(a, 22, 0);
    be_put_u32(a, 24, 0);
    if (!pool) continue;
    char* b = a + 28;
    be_put_u32(b, 0, part(25 + phase));  // bytes allocated now
    be_put_u32(b, 4, tries);             // asked and given
    be_put_u32(b, 8, tries);
    be_put_u32(b, 12, 0);
    be_put_u32(b, 16, 4096);  // the largest asked and given
    be_put_u32(b, 20, 4096);
    be_put_i16(b, 24, 0);  // no error, check or detail
    be_put_i16(b, 26, 0);
    be_put_i16(b, 28, 0);
    be_put_u32(b, 30, 0);  // no failed size
    be_put_i16(b, 34, static_cast<int16_t>(phase));  // fragments now and at most
    be_put_i16(b, 36, 20);
    be_put_i16(b, 38, 8);  // alignment
    be_put_i16(b, 40, 0);
    be_put_u32(b, 42, 64);  // blocks of 64 bytes
    be_put_i16(b, 46, 64);
    be_put_u32(b, 48, 0);  // nothing corrupt, no tag check failed
    be_put_u32(b, 52, 0);
  }
}

// A configuration record of which the network file gives only a few
// values: every other number -1 and every flag word two blanks (set, not
// set: neither is known), which the replies leave blank; the caller then
// puts what the file gives.
void unknown_config(std::vector<char>* r, std::initializer_list<size_t> flags) {
  // All bits set reads as -1 at any integer width, so one fill serves the int16 and int32 fields
  // alike. The record must have its final size before this call, as r->size() is the range filled.
  std::memset(r->data(), 0xFF, r->size());
  for (size_t at : flags) be_put_u16(r->data(), at, 0x2020);
}

}  // namespace

// Chooses first by object type, then by command, and returns 0 or a negative error. *map is set
// only for a line's configuration and statistics, whose layout depends on the kind; otherwise it
// keeps the caller's value, and EXPAND_NET_ANSWER takes 0 as the sign to look the map up by
// command.
int16_t EXPAND_NET_RECORD(const EXPAND_NET& net, int32_t local_node, int64_t now, int16_t command,
                          int16_t object_type, const std::string& object, bool linesets, std::vector<char>* r,
                          int16_t* map) {
  // Assigning zeros also discards what r held before, so any field not written below goes out as
  // 0.
  auto sized = [&](size_t n) { r->assign(n, 0); };
  if (object_type == 17 && upper(object) == "$ZEXP") {
    if (command != 7) return kBadCommand;
    sized(544);
    be_put_i64(r->data(), 0, net.manager.start_time);
    be_put_i64(r->data(), 8, now);
    be_put_i16(r->data(), 16, net.manager.cpu);
    be_put_i16(r->data(), 18, net.manager.pin);
    be_put_i16(r->data(), 20, -1);
    be_put_i16(r->data(), 22, -1);
    put_manager_resources(net, now, r->data());
    // The manager raises this count after an answer is built, so a reply does not include the
    // command it answers.
    be_put_u32(r->data(), 528, net.manager.requests);
    be_put_u32(r->data(), 532, net.manager.requests);
    be_put_i64(r->data(), 536, net.manager.last_task);
    return 0;
  }
  if (object_type == 17) {
    // While $NCP is not running it is answered as an object that does not exist, and this is
    // decided before the command is looked at.
    if (upper(object) != "$NCP" || !net.ncp_running) return kNoObject;
    if (command != 3) return kBadCommand;
    if (!linesets) {
      sized(74);
      unknown_config(r, {4, 38, 48});
      std::memset(r->data() + 50, ' ', 24);  // no trace file
      be_put_i16(r->data(), 0, static_cast<int16_t>(local_node));
      // The settings of the network file (or their defaults): timers in
      // centiseconds at 6 and 18, the rebalancing interval and the time to
      // the next rebalancing (from the manager's start) in seconds at 40
      // and 44; no trace (48 clear).
      const int32_t* c = net.ncp_settings;
      be_put_i16(r->data(), 2, static_cast<int16_t>(c[NCP_ROUTING]));
      be_put_i16(r->data(), 4, c[NCP_AUTOMAPTIMER] != 0 ? -1 : 0);
      be_put_u32(r->data(), 6, static_cast<uint32_t>(c[NCP_CONNECTTIME]) * 100u);
      be_put_i16(r->data(), 10, static_cast<int16_t>(c[NCP_FRAMESIZE]));
      be_put_i16(r->data(), 12, static_cast<int16_t>(c[NCP_MAXTIMEOUTS]));
      be_put_i16(r->data(), 14, static_cast<int16_t>(c[NCP_MAXCONNECTS]));
      be_put_i16(r->data(), 16, static_cast<int16_t>(c[NCP_NETWORKDIAMETER]));
      be_put_u32(r->data(), 18, static_cast<uint32_t>(c[NCP_ABORTTIMER]) * 100u);
      be_put_i16(r->data(), 38, c[NCP_AUTOREBALANCE] != 0 ? -1 : 0);
      // The file may set the interval to 0; at least 1 here keeps the remainder below from
      // dividing by zero. The configured value itself is still reported at 40.
      const int64_t every = std::max<int32_t>(1, c[NCP_REBALANCETIME]);
      const int64_t since = std::max<int64_t>(0, (now - net.manager.start_time) / 1'000'000);
      be_put_u32(r->data(), 40, static_cast<uint32_t>(c[NCP_REBALANCETIME]));
      // With an interval of 3600 and 4000 seconds since the start, 4000 % 3600 = 400 and 3200
      // remain. On an exact multiple the full interval shows, not 0. With rebalancing off the
      // field is -1.
      be_put_u32(r->data(), 44, c[NCP_AUTOREBALANCE] != 0 ? static_cast<uint32_t>(every - since % every) : 0xFFFFFFFFu);
      be_put_i16(r->data(), 48, 0);
      // The event messages 43 to 49, one int16 each from 22: the four that
      // an alter switches as they stand, the others always enabled.
      for (int16_t m = 43; m <= 49; ++m) be_put_i16(r->data(), EXPAND_NET_INFO_MESSAGE_OFFSET(m), -1);
      // This has to follow the loop above, which marks all seven messages enabled, or the
      // switches' real values would be overwritten.
      for (int k = 0; k < EXPAND_NET_SWITCHES; ++k)
        be_put_i16(r->data(), EXPAND_NET_INFO_MESSAGE_OFFSET(EXPAND_NET_SWITCH_MESSAGES[k]), net.ncp_switches[k]);
      return 0;
    }
    sized(4296);
    // The path count lies in the first 10 bytes of the record, which set 0 leaves free because its
    // own fields start at 10.
    be_put_i16(r->data(), 2, static_cast<int16_t>(net.paths.size()));
    for (size_t i = 0; i < net.paths.size(); ++i) {
      // For the second path the set starts at 62, so its device is at 72, its line count at 78 and
      // its first line's device at 80.
      char* set = r->data() + 62 * i;
      be_put_i16(set, 10, net.paths[i].ldev);
      auto lines = net.lines_of(net.paths[i].name);
      be_put_i16(set, 16, static_cast<int16_t>(lines.size()));
      for (size_t j = 0; j < lines.size(); ++j) be_put_i16(set, 18 + 6 * j, lines[j]->ldev);
    }
    return 0;
  }
  if (object_type == 16) {
    const EXPAND_NET_PATH* p = net.path(upper(object));
    if (!p) return kNoObject;
    auto lines = net.lines_of(p->name);
    switch (command) {
      case 3:
        sized(74);
        unknown_config(r, {0, 32, 38, 42, 64});
        be_put_i16(r->data(), 2, static_cast<int16_t>(p->remote_number));
        return 0;
      case 8:
        sized(60);
        be_put_i16(r->data(), 0, p->started ? 3 : 5);
        be_put_i16(r->data(), 6, static_cast<int16_t>(lines.size()));
        for (size_t i = 0; i < lines.size(); ++i) be_put_i16(r->data(), 8 + 2 * i, lines[i]->ldev);
        put_process(r->data(), 24, p->cpu, p->pin);
        return 0;
      case 7: {
        sized(404);
        // The path's packets are those its lines carried: their counters
        // summed (cut to 32 bits as each is), counted from the earliest
        // reset among them.
        int64_t reset = 0;
        uint32_t sent = 0, received = 0;
        for (const EXPAND_NET_LINE* l : lines) {
          // A reset time of 0 means the handler has not been seen running yet. Such a line is
          // passed over, or it would always win as the earliest reset.
          if (l->reset_time != 0 && (reset == 0 || l->reset_time < reset)) reset = l->reset_time;
          const int64_t until = l->stopped ? std::max(l->reset_time, l->stopped_at) : now;
          sent += EXPAND_NET_COUNTER(l->sent_rate, l->reset_time, until);
          received += EXPAND_NET_COUNTER(l->received_rate, l->reset_time, until);
        }
        be_put_i64(r->data(), 0, reset);
        be_put_i64(r->data(), 8, now);
        be_put_u32(r->data(), 16, sent);
        be_put_u32(r->data(), 20, received);
        put_process(r->data(), 188, p->cpu, p->pin);
        be_put_i32(r->data(), 208, 64);  // bytes per packet sent and received
        be_put_i32(r->data(), 216, 64);
        return 0;
      }
      default: return kBadCommand;
    }
  }
  if (object_type != 13) return kBadCommand;
  const EXPAND_NET_LINE* l = net.line(upper(object));
  if (!l) return kNoObject;
  const EXPAND_NET_PATH* p = net.path(l->path);
  switch (command) {
    case 8:
      sized(120);
      put_process(r->data(), 14, l->cpu, l->pin);
      // The order of these tests is the order of precedence: down, then connecting, then failing.
      // A line whose path is not started is reported down here, while EXPAND_NET_STATES judges the
      // line by itself.
      if (!l->up || !p || !p->started) {
        be_put_i16(r->data(), 0, 5);
      } else if (l->connecting) {
        be_put_i16(r->data(), 0, 3);
        be_put_i16(r->data(), 62, 2);
        be_put_i16(r->data(), 94, 1);  // not ready yet: CONNECTING
      } else if (l->failing) {
        be_put_i16(r->data(), 0, 3);
        be_put_i16(r->data(), 62, 1);
        be_put_i16(r->data(), 64, 9);  // DOWN WAIT
      } else {
        be_put_i16(r->data(), 0, 3);
        be_put_i16(r->data(), 62, 2);
      }
      be_put_i16(r->data(), 12, p ? p->ldev : 0);
      // Called last because it works over the state, process and path device already in the
      // record.
      EXPAND_LINE_STATUS(*l, p, local_node, net.manager_ldev(), now, r->data());
      return 0;
    case 3: {
      sized(static_cast<size_t>(l->kind->info_length));
      *map = l->kind->info_map;
      // The network file gives a line's logical device alone: every other
      // number of its configuration is one the line does not have (-1),
      // every flag neither set nor clear (two blanks), every text blank, as
      // unset texts of a line's configuration are; the replies show them
      // blank. The logical device where its kind's structure keeps it (the
      // NCSM structure, map 6, is no reply's: at 0).
      const std::vector<size_t> flags = unset_flags(*map);
      // The order from here on matters: the -1 fill covers the whole record, flags and texts are
      // blanked over it, then the configured values and the logical device go on top. Moving the
      // fill later would wipe them.
      if (!flags.empty()) unknown_config(r, {});
      for (size_t at : flags) be_put_u16(r->data(), at, 0x2020);
      for (const auto& [at, n] : unset_texts(*map)) std::memset(r->data() + at, ' ', n);
      EXPAND_LINE_CONFIG(*l, p, local_node, *map, r->data());
      be_put_i16(r->data(), *map == 7 || *map == 34 ? 192 : *map == 8 ? 116 : *map == 28 ? 644 : 0, l->ldev);
      return 0;
    }
    case 7: {
      sized(static_cast<size_t>(l->kind->stats_length));
      *map = l->kind->stats_map;
      be_put_i64(r->data(), 0, l->reset_time);
      be_put_i64(r->data(), 8, now);
      // The process block sits at 16 for most kinds, but CSM and NCSM records keep their packet
      // counters at 16 and 20, so theirs goes near the end of the record.
      put_process(r->data(), *map == 10 ? 184 : *map == 11 ? 156 : 16, l->cpu, l->pin);
      // A stopped line counts no more.
      const int64_t until = l->stopped ? std::max(l->reset_time, l->stopped_at) : now;
      EXPAND_LINE_STATS(*l, *map, now, until, r->data());
      return 0;
    }
    default: return kBadCommand;
  }
}

namespace {

std::string trimmed(const char* p, size_t n) {
  std::string s(p, n);
  while (!s.empty() && (s.back() == ' ' || s.back() == 0)) s.pop_back();
  return s;
}

}  // namespace

// The reply is built in the buffer that holds the request, so everything needed from the request
// is read out before SSINIT. Returns the length of the reply, or 0 when the buffer is not a valid
// SPI buffer; an error of the command still gives a reply.
int32_t EXPAND_NET_ANSWER(const EXPAND_NET& net, int32_t local_node, int64_t now, char* b, int32_t length,
                          int32_t read_max, int16_t* spi_error) {
  if (spi_error) *spi_error = SPI_BAD_BUFFER;
  if (!SPI_BUFFER_VALID(b, length)) return 0;
  SSID ssid = SSID_MAKE("", 0, 0);
  std::memcpy(ssid.owner, b + 16, 8);
  ssid.number = be_get_i16(b, 24);
  ssid.version = be_get_i16(b, 26);
  int16_t command = be_get_i16(b, 30), object_type = be_get_i16(b, 32);
  int32_t room = std::min(be_get_i32(b, 4), read_max);
  // A small buffer length in the request is raised to 512, but not beyond what the caller can
  // read: a request of 300 with read_max 4096 gets 512, with read_max 200 it gets 200.
  if (room < 512) room = std::min<int32_t>(read_max, 512);
  SSPUTTKN(b, TKN_RESET_BUFFER);
  char name[64] = {};
  int16_t nl = 0;
  // A request without an object name goes on with an empty one, which matches no path or line and
  // ends in an error reply.
  if (SSGETTKN(b, TKN_OBJECT_NAME, name, sizeof name, 1, &nl) != SPI_OK) nl = 0;
  std::string object = upper(trimmed(name, static_cast<size_t>(std::clamp<int16_t>(nl, 0, sizeof name))));
  int64_t sets = 0;
  bool linesets = SSGETTKN_INT(b, 0x0B020015u, &sets) == SPI_OK && sets == 1;
  std::vector<char> record;
  int16_t map = 0;
  int16_t err = ssid.number == 30 ? EXPAND_NET_RECORD(net, local_node, now, command, object_type, object, linesets,
                                                      &record, &map)
                                  : kBadCommand;
  if (spi_error) *spi_error = err;
  if (err != 0) {
    SSPUT_ERROR_REPLY(b, room, ssid, command, object_type, err);
    return be_get_i32(b, 8);
  }
  SPI_MAP m{};
  // The line-sets request shares command and object type with the plain $NCP configuration, so the
  // extra token value is what tells their maps apart in the lookup.
  if (map == 0) {
    SPI_TOKEN_PAIR extra{0x0B020015u, 1};
    const SPI_MAP* known = SPI_UT_MAP(30, command, object_type, linesets ? &extra : nullptr);
    if (known) m = *known;
  } else {
    m.token = SPI_MAP_TOKEN(map);
  }
  // m is a copy, so setting its length and clearing its field list leaves the map that was looked
  // up unchanged. The largest record, 4296 bytes, fits in int16.
  m.length = static_cast<int16_t>(record.size());
  m.fields = nullptr;
  m.field_count = 0;
  SSINIT(b, room, ssid, 1, command, object_type);
  SSPUTTKN_INT(b, TKN_RETCODE, 0);
  SSPUTTKN(b, TKN_DATA_LIST);
  SSPUTTKN(b, TKN_OBJECT_NAME, object.data(), static_cast<int16_t>(object.size()));
  SSPUT(b, m, record.data());
  SSPUTTKN(b, TKN_END_LIST);
  return be_get_i32(b, 8);
}

namespace {
// The switch an "NCP MESSAGE n <event>" names, -1 for any other line.
int ncp_switch_of(const std::vector<std::string>& w) {
  // Expects words already in upper case, as EXPAND_NET_APPLY_EVENTS passes them. The event in the
  // fourth word is left for the caller to judge.
  if (w.size() != 4 || w[0] != "NCP" || w[1] != "MESSAGE") return -1;
  for (int k = 0; k < EXPAND_NET_SWITCHES; ++k)
    if (w[2] == std::to_string(EXPAND_NET_SWITCH_MESSAGES[k])) return k;
  return -1;
}
}  // namespace

// The events text is replayed from its beginning each time, over flags that were cleared first.
// The last entry for a line or switch therefore wins, and taking an entry out of the text undoes
// its effect. The switches' own on and off values are not touched.
void EXPAND_NET_APPLY_EVENTS(EXPAND_NET* net, const std::string& text, std::vector<int>* skipped) {
  for (EXPAND_NET_LINE& l : net->lines) {
    l.sim_down = false;
    l.failing = false;
  }
  for (bool& f : net->ncp_switch_failing) f = false;
  std::istringstream in(text);
  std::string raw;
  int n = 0;
  while (std::getline(in, raw)) {
    ++n;
    std::istringstream ws(raw.substr(0, raw.find('#')));
    std::vector<std::string> w;
    for (std::string x; ws >> x;) w.push_back(upper(x));
    if (w.empty()) continue;
    // An unknown line name or a wrong number of words leaves l null, so the text falls through to
    // the switch test and then counts as skipped.
    EXPAND_NET_LINE* l = w.size() == 3 && w[0] == "LINE" ? net->line(w[1]) : nullptr;
    if (l && w[2] == "DOWN") {
      l->sim_down = true;
      l->failing = false;
    } else if (l && w[2] == "UP") {
      l->sim_down = false;
      l->failing = false;
    } else if (l && w[2] == "FAILING") {
      l->sim_down = false;
      l->failing = true;
    } else if (int k = ncp_switch_of(w); k >= 0 && (w[3] == "FAILING" || w[3] == "UP")) {
      net->ncp_switch_failing[k] = w[3] == "FAILING";
    } else if (skipped) {
      // Lines that could not be understood do not stop the replay; their numbers, counted from 1,
      // are collected when the caller asks for them.
      skipped->push_back(n);
    }
  }
}

// A connecting line is written as UP here, so the end of its connecting time changes the logged
// states but not this text.
std::string EXPAND_NET_STATE_TEXT(const EXPAND_NET& net) {
  std::string out;
  for (const EXPAND_NET_LINE& l : net.lines)
    out += "LINE " + l.name + (!l.up ? " DOWN" : l.failing ? " FAILING" : " UP") + "\n";
  return out;
}

// The entries keep a fixed order and number for a given network, and EXPAND_NET_CHANGES relies on
// that to compare them by position.
std::vector<std::string> EXPAND_NET_STATES(const EXPAND_NET& net) {
  std::vector<std::string> out;
  out.push_back(std::string("$NCP ") + (net.ncp_running ? "RUNNING" : "STOPPED"));
  for (const EXPAND_NET_PATH& p : net.paths) out.push_back("PATH " + p.name + (p.started ? " STARTED" : " STOPPED"));
  for (const EXPAND_NET_LINE& l : net.lines)
    out.push_back("LINE " + l.name + (!l.up ? " DOWN" : l.connecting ? " CONNECTING" : l.failing ? " FAILING" : " UP"));
  for (int k = 0; k < EXPAND_NET_SWITCHES; ++k)
    out.push_back("$NCP MESSAGE " + std::to_string(EXPAND_NET_SWITCH_MESSAGES[k]) +
                  (net.ncp_switches[k] != 0 ? " ON" : " OFF"));
  return out;
}

std::vector<std::string> EXPAND_NET_CHANGES(const std::vector<std::string>& before,
                                            const std::vector<std::string>& after) {
  std::vector<std::string> out;
  // An empty list means there was no earlier look, so the states found at the start are taken as
  // the base and not reported as changes.
  if (before.empty()) return out;
  for (size_t i = 0; i < after.size(); ++i)
    if (i >= before.size() || before[i] != after[i]) out.push_back(after[i]);
  return out;
}

namespace {

int32_t alter_reply(char* b, int32_t room, const SSID& ssid, int16_t command, int16_t object_type,
                    const std::string& object) {
  SSINIT(b, room, ssid, 1, command, object_type);
  SSPUTTKN_INT(b, TKN_RETCODE, 0);
  SSPUTTKN(b, TKN_DATA_LIST);
  SSPUTTKN(b, TKN_OBJECT_NAME, object.data(), static_cast<int16_t>(object.size()));
  SSPUTTKN(b, TKN_END_LIST);
  return be_get_i32(b, 8);
}

int16_t alter_line(EXPAND_NET_LINE* l, int16_t command, int64_t now) {
  // 5014 starts the line; the other commands that get here, 5001 and 5015, both stop it. Asking
  // for the state it already has changes nothing and returns EXPAND_NET_ALREADY.
  if (command == 5014) {
    if (!l->stopped) return EXPAND_NET_ALREADY;
    l->stopped = false;
    l->reset_time = now;  // its counters start again
    l->connecting = true;
    l->connecting_until = now + EXPAND_NET_CONNECT_US;
  } else {
    if (l->stopped) return EXPAND_NET_ALREADY;
    l->stopped = true;
    // The counters are worked out up to this moment while the line is stopped, which is what
    // freezes them.
    l->stopped_at = now;
    l->connecting = false;
  }
  // The manager's next look at the handler's process settles it.
  l->up = !l->stopped && !l->sim_down;
  return 0;
}

// Starting only lifts the stop: started turns true at the next look that finds the path's process
// running. Stopping shows at once. The path's lines keep their own state.
int16_t alter_path(EXPAND_NET_PATH* p, int16_t command) {
  const bool stop = command != 5014;
  if (p->stopped == stop) return EXPAND_NET_ALREADY;
  p->stopped = stop;
  if (stop) p->started = false;
  return 0;
}

}  // namespace

// A result of -1 means the request is no alter and the buffer is still untouched, so the caller
// can hand it to EXPAND_NET_ANSWER. Otherwise the length of a reply is returned, for a refused
// alter too.
int32_t EXPAND_NET_ALTER_ANSWER(EXPAND_NET* net, int64_t now, bool is_operator, char* b, int32_t length,
                                int32_t read_max, int16_t* spi_error) {
  if (!SPI_BUFFER_VALID(b, length)) return -1;
  const int16_t command = be_get_i16(b, 30), object_type = be_get_i16(b, 32);
  if (command != 5001 && command != 5005 && command != 5014 && command != 5015) return -1;
  SSID ssid = SSID_MAKE("", 0, 0);
  std::memcpy(ssid.owner, b + 16, 8);
  ssid.number = be_get_i16(b, 24);
  ssid.version = be_get_i16(b, 26);
  int32_t room = std::min(be_get_i32(b, 4), read_max);
  if (room < 512) room = std::min<int32_t>(read_max, 512);
  SSPUTTKN(b, TKN_RESET_BUFFER);
  char name[64] = {};
  int16_t nl = 0;
  if (SSGETTKN(b, TKN_OBJECT_NAME, name, sizeof name, 1, &nl) != SPI_OK) nl = 0;
  std::string object = upper(trimmed(name, static_cast<size_t>(std::clamp<int16_t>(nl, 0, sizeof name))));
  // The alter structure: int16 fields, null 0x8080.
  char structure[40];
  // Filling every byte with 0x80 makes each int16 the null 0x8080, so a field the request does not
  // set is later recognised as leave alone.
  std::memset(structure, 0x80, sizeof structure);
  if (command == 5005) {
    SPI_MAP m{SPI_MAP_TOKEN(18), 40, 0, nullptr, 0};
    SSPUTTKN(b, TKN_RESET_BUFFER);
    // If the structure cannot be read it is made all null again, and the alter then succeeds
    // without changing a switch.
    if (SSGET(b, m, structure) != SPI_OK) std::memset(structure, 0x80, sizeof structure);
  }
  int16_t err = 0;
  // The subsystem is checked first, then the sender, then the object, so someone who is not an
  // operator gets the same refusal whether or not the object exists.
  if (ssid.number != 30) {
    err = kBadCommand;
  } else if (!is_operator) {
    err = EXPAND_NET_NOT_AUTHORIZED;
  } else if (command == 5005) {
    if (object_type != 17 || object != "$NCP") err = object_type == 17 ? kNoObject : kBadCommand;
    else if (!net->ncp_running) err = kNoObject;
    else
      for (int k = 0; k < EXPAND_NET_SWITCHES; ++k) {
        const int16_t v = be_get_i16(structure, static_cast<size_t>(EXPAND_NET_SWITCH_OFFSET + 2 * k));
        if (static_cast<uint16_t>(v) == 0x8080) continue;
        // A failing switch ends the loop with an error; switches earlier in the table have already
        // taken their new values and keep them.
        if (net->ncp_switch_failing[k]) {
          err = kNoObject;
          break;
        }
        // Any non-zero value is stored as -1, the form the configuration record reports for an
        // enabled message.
        net->ncp_switches[k] = v != 0 ? int16_t{-1} : int16_t{0};
      }
  } else if (object_type == 13) {
    EXPAND_NET_LINE* l = net->line(object);
    err = l ? alter_line(l, command, now) : kNoObject;
  } else if (object_type == 16) {
    auto it = std::find_if(net->paths.begin(), net->paths.end(), [&](const EXPAND_NET_PATH& p) { return p.name == object; });
    err = it != net->paths.end() ? alter_path(&*it, command) : kNoObject;
  } else {
    err = kBadCommand;
  }
  if (spi_error) *spi_error = err;
  if (err != 0) {
    SSPUT_ERROR_REPLY(b, room, ssid, command, object_type, err);
    return be_get_i32(b, 8);
  }
  return alter_reply(b, room, ssid, command, object_type, object);
}

// A missing or negative uid answers false, as does an account that is no user of the node. The
// group is the high byte of the user ID: group 255, user 12 is 255 x 256 + 12 = 65292, and
// shifting right by 8 gives back 255.
bool EXPAND_NET_SENDER_IS_OPERATOR(char* b, int32_t length, int16_t group) {
  if (!SPI_BUFFER_VALID(b, length)) return false;
  SSPUTTKN(b, TKN_RESET_BUFFER);
  int64_t uid = -1;
  if (SSGETTKN_INT(b, EXPAND_NET_TKN_SENDER_UID, &uid) != SPI_OK || uid < 0) return false;
  const auto u = static_cast<uid_t>(uid);
  return AUTH_UID_IS_NODE_USER(u) && (AUTH_USER_ID_OF_UID(u) >> 8) == static_cast<uint16_t>(group);
}

// Time alone ends the connecting state, so this can run without looking at any process. The flag
// drops at the exact moment connecting_until is reached.
void EXPAND_NET_FOLLOW(EXPAND_NET* net, int64_t now) {
  for (EXPAND_NET_LINE& l : net->lines)
    if (l.connecting && now >= l.connecting_until) l.connecting = false;
}
