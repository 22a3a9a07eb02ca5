// Process information: the processes of a logical CPU from /proc (every
// Linux process of the host) or from the simulated backend's fixture
// <node>/sim/processes, and their attributes by number.
#include "platform/proc/procinfo.h"
#include "platform/proc/procinfo_parts.h"

namespace pi_parts {



// The cast to unsigned char is needed because std::toupper is undefined for negative char values,
// which bytes above 127 can be. Text comparisons here pass through this function on both sides, so
// they ignore case.
std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Reads the search list. PI_OK or PI_PARAM (detail the code).
int16_t parse_criteria(const int16_t* list, int16_t count, const int16_t* values, int16_t values_len,
                       std::vector<CRITERION>* out, int16_t* detail) {
  // The values are walked as bytes, so max is twice the word count. Each criterion takes its value
  // where the previous one ended, which means a code of unknown size has to stop the parse.
  const char* v = reinterpret_cast<const char*>(values);
  int at = 0, max = 2 * values_len;
  for (int i = 0; i < count; ++i) {
    CRITERION c;
    c.code = list[i];
    bool text = c.code == 4 || c.code == 5 || c.code == 39 || c.code == 82;
    bool word = c.code == 1 || c.code == 2 || c.code == 3 || c.code == 28;
    if ((!text && !word) || values == nullptr || at + 2 > max) {
      *detail = c.code;
      return PI_PARAM;
    }
    if (word) {
      c.value = be_get_i16(v, at);
      at += 2;
    } else {
      // A text value is a 16-bit byte count followed by that many bytes, padded to an even length.
      // A count of 5 moves at by 2 + 6 = 8 bytes. As at and max are both even, a text that fits
      // has room for its pad byte too.
      int n = be_get_u16(v, at);
      if (at + 2 + n > max) {
        *detail = c.code;
        return PI_PARAM;
      }
      // Stored in upper case because matches() raises only the process's side before comparing.
      c.text = upper(std::string(v + at + 2, static_cast<size_t>(n)));
      at += 2 + ((n + 1) & ~1);
    }
    out->push_back(c);
  }
  return PI_OK;
}

// The criteria are joined by AND, so an empty list accepts every process. p is not const because
// the real backend fills in some of its fields only when a criterion asks for them.
bool matches(PI_PROC& p, const std::vector<CRITERION>& cs, CTX& ctx) {
  for (const CRITERION& c : cs) {
    switch (c.code) {
      case 1:
      case 2: {
        int16_t id;
        // A fixture process carries its ids directly. For a real one the user ids are read first
        // and then converted, the real id for code 1 and the effective id for code 2.
        if (p.sim) {
          id = c.code == 1 ? p.creator_id : p.process_id;
        } else {
          if (c.code == 1)
            read_status(&p);
          else
            read_euid(&p);
          id = access_id_of(c.code == 1 ? p.ruid : p.euid);
        }
        if (id != c.value) return false;
        break;
      }
      case 3:
        // This is an upper limit and not an equality: a value of 150 accepts priorities 150 and
        // 120 and rejects 151.
        if (priority_of(p) > c.value) return false;
        break;
      case 28:
        if (type_of(p, ctx) != c.value) return false;
        break;
      case 4:  // the program file, or the executable's path
        if (upper(program_file_of(p, ctx)) != c.text && upper(program_of(p)) != c.text) return false;
        break;
      case 5:
        if (upper(hometerm_of(p)) != c.text) return false;
        break;
      case 39:
        // The registered details have to be read before the descriptor and name are compared. A
        // match on either one is enough.
        read_registered(&p, ctx);
        if (upper(descriptor_of(p)) != c.text && upper(p.name) != c.text) return false;
        break;
      case 82: {
        std::string l;
        if (p.sim) {
          l = p.login;
        } else {
          read_euid(&p);
          l = login_of(p.euid);
        }
        if (upper(l) != c.text) return false;
        break;
      }
      default:
        return false;
    }
  }
  return true;
}

// ---- the simulated backend ----

bool process_sim() { return !NODE_BACKEND_REAL("process"); }

std::string sim_path() { return NODE_CURRENT().root + "/sim/processes"; }

// True only if both numbers were read. With "12," the first output is already written although the
// result is false, so the outputs count only after true.
bool parse_pair(const std::string& v, int32_t* a, int32_t* b) {
  return std::sscanf(v.c_str(), "%d,%d", a, b) == 2;
}

// Reads one line of key=value words in any order. Words without = and unknown keys are skipped,
// and a repeated key keeps its last value. False means the line describes no process, and p may
// then be partly filled.
bool parse_sim_line(const std::string& raw, PI_PROC* p) {
  // A line whose first word starts with # is a comment.
  std::string line = raw;
  if (auto h = line.find_first_not_of(" \t"); h != std::string::npos && line[h] == '#') return false;
  std::istringstream w(line);
  std::string kv;
  bool any = false, have_cpu = false, have_pin = false;
  p->sim = true;
  p->type = 0;
  p->priority = 150;
  // Marks the initial priority as not given. It is settled after the loop, since priority may come
  // later in the line.
  p->initial = -1;
  p->state = 'S';
  while (w >> kv) {
    auto eq = kv.find('=');
    if (eq == std::string::npos) continue;
    std::string k = kv.substr(0, eq), v = kv.substr(eq + 1);
    for (char& c : k) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Converted before the key is known; for a text value the result is simply not used.
    long long n = std::strtoll(v.c_str(), nullptr, 10);
    int32_t a = 0, b = 0;
    any = true;
    // In the chain below, umask is read as octal, so 022 gives 18. The pairs of user and creator
    // are packed into one word, the first number in the high byte: 2,5 gives 2 * 256 + 5 = 517.
    if (k == "cpu") { p->cpu = static_cast<int16_t>(n); have_cpu = true; }
    else if (k == "pin") { p->pin = static_cast<int32_t>(n); have_pin = true; }
    else if (k == "name") p->name = upper(v);
    else if (k == "program") p->exe = v;
    else if (k == "hometerm") p->hometerm = v;
    else if (k == "login") p->login = v;
    else if (k == "priority") p->priority = static_cast<int16_t>(n);
    else if (k == "initial") p->initial = static_cast<int16_t>(n);
    else if (k == "time") p->time_us = n;
    else if (k == "created") p->created = n;
    else if (k == "pages") p->rss = n;
    else if (k == "faults") p->minflt = static_cast<uint64_t>(n);
    else if (k == "state" && !v.empty()) p->state = v[0];
    else if (k == "wait") p->wait = static_cast<int16_t>(n);
    else if (k == "type") p->type = static_cast<int16_t>(n);
    else if (k == "pair") p->pair = static_cast<int16_t>(n);
    else if (k == "umask") p->umask = static_cast<int16_t>(std::strtol(v.c_str(), nullptr, 8));
    else if (k == "user" && parse_pair(v, &a, &b)) p->process_id = static_cast<int16_t>((a << 8) | (b & 0xFF));
    else if (k == "creator" && parse_pair(v, &a, &b)) p->creator_id = static_cast<int16_t>((a << 8) | (b & 0xFF));
    else if (k == "parent" && parse_pair(v, &a, &b)) { p->parent_cpu = static_cast<int16_t>(a); p->parent_pin = b; }
    else if (k == "session" && parse_pair(v, &a, &b)) { p->sid_cpu = static_cast<int16_t>(a); p->sid_pin = b; }
    else if (k == "c55") p->c55 = static_cast<int32_t>(n);
    else if (k == "c56") p->c56 = static_cast<int32_t>(n);
    else if (k == "c57") p->c57 = static_cast<int16_t>(n);
  }
  // CPU and PIN identify a process, so a line lacking either is dropped.
  if (!any || !have_cpu || !have_pin) return false;
  if (p->initial < 0) p->initial = p->priority;
  // A fixture process has no pid of its own. Its PIN serves as pid and its creation time as
  // sequence number, which lets find_one() compare handles the same way for both backends.
  p->pid = p->pin;
  p->seq = static_cast<uint64_t>(p->created);
  p->ppid = p->parent_pin;
  if (p->name.empty() && p->state == 'S' && p->wait < 0) p->wait = 1;
  return true;
}

// The fixture is read again on each call, so a changed priority shows at the next one. A file that
// can't be opened gives an empty list.
std::vector<PI_PROC> sim_processes() {
  std::vector<PI_PROC> v;
  std::ifstream in(sim_path());
  std::string line;
  while (std::getline(in, line)) {
    PI_PROC p;
    if (parse_sim_line(line, &p)) v.push_back(p);
  }
  // Searches return processes in PIN order and continue from a PIN, which works only if the list
  // is sorted.
  std::sort(v.begin(), v.end(), [](const PI_PROC& a, const PI_PROC& b) {
    return a.cpu != b.cpu ? a.cpu < b.cpu : a.pin < b.pin;
  });
  return v;
}

// The pids of the CPU with a PIN at or above from, in PIN order.
std::vector<int32_t> real_candidates(int16_t cpu, int32_t from) {
  // The second argument tells host_pids() whether the search begins at PIN 0 or continues further
  // up. Entries at or above PIN_NONE are left out below, as they have no PIN to continue from.
  const std::vector<LISTED>& all = host_pids(cpu, from == 0);
  std::vector<LISTED> mine;
  for (const LISTED& l : all)
    if (l.cpu == cpu && l.pin >= from && l.pin < PIN_NONE) mine.push_back(l);
  std::sort(mine.begin(), mine.end(), [](const LISTED& a, const LISTED& b) { return a.pin < b.pin; });
  std::vector<int32_t> pids;
  pids.reserve(mine.size());
  for (const LISTED& l : mine) pids.push_back(l.pid);
  return pids;
}

// A process read from /proc: its CPU the one it ran on, its PIN the node's.
bool real_process(int32_t pid, PI_PROC* p, bool may_reuse) {
  // The order matters: the CPU is derived from the core that read_stat() found, and the PIN from
  // the sequence number and that CPU. False means the process could not be read, for instance
  // because it has ended.
  if (!read_stat(pid, p, may_reuse)) return false;
  // A process created in a CPU runs on that CPU's cores (whatever number of
  // CPUs a simulated node has).
  p->cpu = PI_CPU_OF_CORE(pid, p->core);
  p->pin = identity_of(pid, p->seq, p->cpu);
  p->type = 1;
  return true;
}

// The high half of the status is the number of CPUs and the low half a bit mask with CPU 0 in its
// highest bit. 0x0004B000 means four CPUs, of which 0, 2 and 3 are up and 1 is down. The range
// test comes first so that a negative number is never used as a shift count.
bool cpu_up(int16_t cpu) {
  int32_t st = PI_PROCESSORSTATUS_RECENT();
  return cpu >= 0 && cpu < (st >> 16) && (st & (0x8000 >> cpu)) != 0;
}

// A null name or a length of zero or less means this node. The name is taken by length and needs
// no terminator. Only the given name is raised to upper case, so the comparison relies on
// node_name being in upper case already.
bool other_node(const char* nodename, int16_t len) {
  if (nodename == nullptr || len <= 0) return false;
  return upper(std::string(nodename, static_cast<size_t>(len))) != NODE_CURRENT().node_name;
}

// Finds the process of single-process mode.
int16_t find_one(int16_t cpu, const int16_t* pin, const int16_t* handle, PI_PROC* out) {
  // A handle takes precedence over a PIN, and with neither the caller itself is meant. A value of
  // -1 stands for not given.
  int32_t want_pid = -1, want_pin = -1;
  int16_t want_cpu = cpu;
  uint64_t want_seq = 0;
  if (handle != nullptr) {
    if (handle[0] != 1 && handle[0] != 2) return PI_NOPROCESS;
    // After the first word the handle holds the CPU, the PIN, the pid in two words and the
    // sequence number in four, high words first. Pid words 1 and 2 give 65538. The casts to
    // uint16_t keep a word with its top bit set from spreading its sign over the higher bits.
    want_cpu = handle[1];
    want_pin = static_cast<uint16_t>(handle[2]);
    want_pid = static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint16_t>(handle[3])) << 16) |
                                    static_cast<uint16_t>(handle[4]));
    for (int i = 5; i < 9; ++i) want_seq = (want_seq << 16) | static_cast<uint16_t>(handle[i]);
  } else if (pin != nullptr) {
    want_pin = static_cast<uint16_t>(*pin);
  } else {
    want_pid = static_cast<int32_t>(getpid());
    // A negative CPU switches off the CPU comparison below, since the caller may run anywhere.
    want_cpu = -1;
  }
  if (process_sim()) {
    for (PI_PROC& p : sim_processes()) {
      if (p.pin != want_pin && p.pid != want_pid) continue;
      if (want_cpu >= 0 && p.cpu != want_cpu) continue;
      if (handle != nullptr && want_seq != 0 && p.seq != want_seq) continue;
      *out = p;
      return PI_OK;
    }
    // The node's own platform processes (this one, a pair's members) are
    // found by handle or as the caller even with the simulated backend.
    if (want_pid < 0 || (want_pid != getpid() && PLAT_PROC_REGISTERED_CPU(want_pid) < 0)) return PI_NOPROCESS;
  }
  // A process is found by its PIN (or its handle) in whatever CPU it runs
  // now; a PIN that names no live process finds nothing.
  if (want_pid < 0) want_pid = PI_PID_OF_PIN(want_pin);
  if (want_pid <= 0 || !real_process(want_pid, out)) return PI_NOPROCESS;
  // The check is needed because PI_PID_OF_PIN() answers a free PIN with the same number as pid,
  // and the process with that pid may have another PIN.
  if (handle == nullptr && pin != nullptr && out->pin != want_pin) return PI_NOPROCESS;
  // A different sequence number means the pid now belongs to another process than the one the
  // handle was made for. A sequence number of zero in the handle skips this test.
  if (handle != nullptr && want_seq != 0 && out->seq != want_seq) return PI_NOPROCESS;
  return PI_OK;
}

// Writes the attributes of one process in the order asked for. note_seen() runs once before them,
// so they all share the same initial priority and faulting state. On an error o keeps what was
// already written, so the caller must not hand it out.
int16_t encode_all(PI_PROC& p, const int16_t* attrs, int16_t count, CTX& ctx, OUT& o, int16_t* detail) {
  int16_t initial = 0;
  bool faulting = false;
  note_seen(p, &initial, &faulting);
  for (int i = 0; i < count; ++i) {
    if (!encode(o, p, attrs[i], ctx, initial, faulting)) {
      *detail = attrs[i];
      return PI_PARAM;
    }
  }
  return PI_OK;
}

}  // namespace pi_parts

using namespace pi_parts;

// Works in two modes: without a search option it returns the one process named by handle, PIN or
// caller, otherwise those of one CPU that meet the criteria. Values are collected in o and copied
// out only at the end. The detail is the offending code when an attribute is refused and the
// number of processes returned on success.
int16_t PROCESS_GETINFOLIST_(int16_t cpu, int16_t* pin, const char* nodename, int16_t nodename_len,
                             const int16_t* processhandle, const int16_t* ret_attr_list, int16_t ret_attr_count,
                             int16_t* ret_values_list, int16_t ret_values_maxlen, int16_t* ret_values_len,
                             int16_t* error_detail, int16_t srch_option, const int16_t* srch_attr_list,
                             int16_t srch_attr_count, const int16_t* srch_values_list, int16_t srch_values_len) {
  int16_t detail_local = 0;
  int16_t* detail = error_detail ? error_detail : &detail_local;
  *detail = 0;
  if (ret_values_len) *ret_values_len = 0;
  if (ret_attr_list == nullptr || ret_values_list == nullptr || ret_attr_count <= 0 || ret_values_maxlen < 0)
    return PI_BOUNDS;
  // All codes are checked before any process is read, so an unknown one is refused even if no
  // process would match.
  for (int i = 0; i < ret_attr_count; ++i)
    if (!known_attr(ret_attr_list[i])) {
      *detail = ret_attr_list[i];
      return PI_PARAM;
    }
  if (srch_option < PI_SEARCH_NONE || srch_option > PI_SEARCH_ALL) return PI_PARAM;
  if (other_node(nodename, nodename_len)) return PI_NONODE;
  size_t max_bytes = 2 * static_cast<size_t>(ret_values_maxlen);
  CTX ctx{start_cache(), own_pid()};
  OUT o;
  o.b.reserve(std::min<size_t>(max_bytes + 64, 65536));

  if (srch_option == PI_SEARCH_NONE) {
    PI_PROC p;
    int16_t err = find_one(cpu, pin, processhandle, &p);
    if (err != PI_OK) return err;
    if (!cpu_up(p.cpu)) return PI_CPUDOWN;
    err = encode_all(p, ret_attr_list, ret_attr_count, ctx, o, detail);
    if (err != PI_OK) return err;
    // A single process is returned whole or not at all: nothing is copied and the returned length
    // stays 0.
    if (o.b.size() > max_bytes) return PI_MORE;
    std::memcpy(ret_values_list, o.b.data(), o.b.size());
    if (ret_values_len) *ret_values_len = static_cast<int16_t>(o.b.size() / 2);
    *detail = 1;
    return PI_OK;
  }

  std::vector<CRITERION> criteria;
  int16_t err = parse_criteria(srch_attr_list, srch_attr_count, srch_values_list, srch_values_len, &criteria, detail);
  if (err != PI_OK) return err;
  // A negative CPU means the caller's own.
  if (cpu < 0) cpu = PI_MYCPU();
  if (!cpu_up(cpu)) return PI_CPUDOWN;
  int32_t from = pin != nullptr && *pin >= 0 ? static_cast<uint16_t>(*pin) : 0;
  if (pin != nullptr && *pin == -1) from = 0;

  std::vector<PI_PROC> sims;
  std::vector<int32_t> pids;
  bool sim = process_sim();
  if (sim) {
    for (PI_PROC& p : sim_processes())
      if (p.cpu == cpu && p.pin >= from) sims.push_back(p);
  } else {
    pids = real_candidates(cpu, from);
  }
  size_t total = sim ? sims.size() : pids.size();
  int16_t returned = 0;
  int32_t next_pin = -1;
  int16_t result = PI_OK;
  for (size_t i = 0; i < total; ++i) {
    PI_PROC p;
    if (sim) {
      p = sims[i];
    } else if (!real_process(pids[i], &p, true)) {
      continue;  // gone meanwhile
    } else {
      p.cpu = cpu;  // listed under the CPU of its last reading until the next listing
    }
    if (!matches(p, criteria, ctx)) continue;
    // With PI_SEARCH_ONE the loop goes on past the first match only to find the PIN of the next
    // one. If there is none, next_pin stays -1.
    if (srch_option == PI_SEARCH_ONE && returned == 1) {
      next_pin = p.pin;
      break;
    }
    // Remembers where this process starts so that it can be taken back whole if it does not fit.
    // With room for 100 bytes and 40 per process, the third brings the size to 120, it is cut back
    // to 80, and two are returned with PI_MORE.
    size_t before = o.b.size();
    err = encode_all(p, ret_attr_list, ret_attr_count, ctx, o, detail);
    if (err != PI_OK) return err;
    if (o.b.size() > max_bytes) {
      o.b.resize(before);
      next_pin = p.pin;
      result = PI_MORE;
      break;
    }
    ++returned;
  }
  std::memcpy(ret_values_list, o.b.data(), o.b.size());
  if (ret_values_len) *ret_values_len = static_cast<int16_t>(o.b.size() / 2);
  *detail = returned;
  if (pin != nullptr) *pin = static_cast<int16_t>(next_pin < 0 ? -1 : static_cast<int16_t>(static_cast<uint16_t>(next_pin)));
  return result;
}

void PI_SHARE_LISTING(bool share) { share_listing = share; }

bool PI_SHARES_LISTING() { return share_listing; }

// Counts the listings written in full. A sequence number of 7 gives 3: the fourth listing is
// claimed but not yet written. Without the shared area the count is 0.
uint32_t PI_SHARED_LISTINGS() {
  SHARED_LISTING* sh = shared_listing();
  if (sh == nullptr) return 0;
  // The sequence number goes up by one as a listing is claimed and by one
  // as it is written.
  return static_cast<uint32_t>(sh->state.load(std::memory_order_acquire) >> 32) / 2;
}

// The pointer itself is kept, so the variable must stay alive until another call replaces it.
void PI_SEARCH_PASS(uint64_t* pass) { current_pass = pass; }

// Holds may be nested. Only the outermost one notes the node's root and clears the readings, and
// they are cleared again when the last hold ends. A release without a hold leaves depth at 0.
void PI_READINGS_HOLD(bool hold) {
  READINGS_HOLD& h = readings_hold;
  if (hold) {
    if (h.depth++ == 0) {
      h.root = NODE_CURRENT().root;
      h.stats.clear();
    }
  } else if (h.depth > 0 && --h.depth == 0) {
    h.stats.clear();
  }
  processor_status_hold(hold);
}

// Ordinary processes stay within 1 to 199 and real-time ones lie above 200. Nice 0 gives 150, nice
// 10 gives 100, and nice -20 would give 250 but is held at 199. Real-time priority 10 gives 210,
// and 99 is held at 255.
int16_t PI_PRIORITY_OF(int nice, uint32_t policy, uint32_t rt_prio) {
  if (policy != 0 && rt_prio > 0) return static_cast<int16_t>(std::min<uint32_t>(200 + rt_prio, 255));
  return static_cast<int16_t>(std::clamp(150 - 5 * nice, 1, 199));
}

// The inverse for ordinary priorities, rounded to the nearest nice value, so several priorities
// share one: 148 and 150 both give 0. Priority 1 gives 30, which is held at 19 and reads back as
// 55.
int PI_NICE_OF_PRIORITY(int16_t priority) {
  return std::clamp(static_cast<int>(std::lround((150 - priority) / 5.0)), -20, 19);
}

// Only attribute 42, the priority, can be set, and only from 1 to 199. The old value is stored
// before the change is tried, so it is filled in even if the change then fails.
int16_t PROCESS_SETINFO_(int16_t cpu, int16_t pin, const char* nodename, int16_t nodename_len,
                         const int16_t* processhandle, int16_t set_attr_code, const int16_t* set_value,
                         int16_t set_value_len, int16_t* old_value) {
  if (set_attr_code != 42 || set_value == nullptr || set_value_len < 1) return PI_PARAM;
  int16_t prio = *set_value;
  if (prio < 1 || prio > 199) return PI_PARAM;
  if (other_node(nodename, nodename_len)) return PI_NONODE;
  PI_PROC p;
  int16_t pin_in = pin;
  // With neither a handle nor a PIN of 0 or more, find_one() gets two null pointers and picks the
  // caller.
  int16_t err = find_one(cpu, processhandle == nullptr && pin >= 0 ? &pin_in : nullptr, processhandle, &p);
  if (err != PI_OK) return err;
  if (old_value) *old_value = priority_of(p);
  if (p.sim) {
    // The fixture's line of the process gets the new priority.
    std::ifstream in(sim_path());
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
      PI_PROC q;
      // Comments and lines that don't parse fail this test and are written back as they were.
      if (parse_sim_line(line, &q) && q.cpu == p.cpu && q.pin == p.pin) {
        std::istringstream w(line);
        std::string kv, out;
        bool set = false;
        while (w >> kv) {
          std::string k = kv.substr(0, kv.find('='));
          for (char& c : k) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
          if (k == "priority") {
            kv = "priority=" + std::to_string(prio);
            set = true;
          }
          out += (out.empty() ? "" : " ") + kv;
        }
        if (!set) out += " priority=" + std::to_string(prio);
        // A line without an initial priority takes it from priority when read, so changing
        // priority alone would change both. The old value is therefore written out: "cpu=0 pin=5
        // priority=150" set to 120 becomes "cpu=0 pin=5 priority=120 initial=150".
        if (q.initial == q.priority && line.find("initial=") == std::string::npos)
          out += " initial=" + std::to_string(q.priority);
        line = out;
      }
      lines.push_back(line);
    }
    // The new text goes to a file beside the fixture, which rename() then replaces in one step, so
    // a reader sees either the old or the new file. The pid in the name keeps processes from
    // sharing a temporary file.
    std::string tmp = sim_path() + ".tmp" + std::to_string(getpid());
    {
      std::ofstream o(tmp, std::ios::trunc);
      for (const std::string& l : lines) o << l << "\n";
      if (!o) return PI_PARAM;
    }
    return std::rename(tmp.c_str(), sim_path().c_str()) == 0 ? int16_t{PI_OK} : int16_t{PI_PARAM};
  }
  int nice = PI_NICE_OF_PRIORITY(prio);
  if (setpriority(PRIO_PROCESS, static_cast<id_t>(p.pid), nice) != 0) {
    // The process can end between the lookup and this call. Other failures, such as missing
    // permission, are returned as 48.
    if (errno == ESRCH) return PI_NOPROCESS;
    return 48;
  }
  return PI_OK;
}

int16_t PI_CPU_OF_PID(int32_t pid) {
  PI_PROC p;
  // A pid that can't be read still gets a CPU: with four CPUs, pid 1234 gives 1234 % 4 = 2. Pids
  // of zero or less give 0.
  if (!real_process(pid, &p)) return static_cast<int16_t>(pid > 0 ? pid % PI_CPU_COUNT() : 0);
  return p.cpu;
}

// The CPU noted in the PIN map is preferred, as it saves reading /proc for each pid. Only pids
// without an entry go through PI_CPU_OF_PID().
void PI_CPU_OF_PIDS(const int32_t* pids, size_t count, int16_t* cpus) {
  PIN_MAP* m = PI_PINS();
  for (size_t i = 0; i < count; ++i) {
    int32_t pin = m != nullptr ? PIN_FIND_PID(*m, pids[i]) : -1;
    cpus[i] = pin >= 0 ? PIN_SLOT_OF(*m, pin)->cpu.load(std::memory_order_relaxed) : PI_CPU_OF_PID(pids[i]);
  }
}

int32_t PI_PIN_OF_PID(int32_t pid) {
  PI_PROC p;
  if (pid > 0 && real_process(pid, &p)) return p.pin;
  // An unreadable process gets its own pid as PIN if that lies in the PIN range, the same rule
  // PI_PID_OF_PIN() applies to a free PIN.
  return pid >= 0 && pid < PIN_COUNT ? pid : PIN_NONE;
}

int32_t PI_PIN_OF(int32_t pid, uint64_t start, int16_t cpu) { return identity_of(pid, start, cpu); }

// The result is only a candidate and need not be a live process. Callers read the process and
// compare its PIN before relying on it.
int32_t PI_PID_OF_PIN(int32_t pin) {
  if (pin < 0 || pin >= PIN_COUNT) return -1;
  PIN_MAP* m = PI_PINS();
  int32_t pid = 0;
  if (m != nullptr && PIN_PID(*m, pin, &pid, nullptr)) return pid;
  return pin;  // a free PIN is the pid's own
}

int16_t PI_MYCPU() {
  const PLAT_PROC_REC& me = PLAT_PROC_ME();
  // A process placed in a CPU keeps that number whatever core it is running on at the moment.
  if (me.placed) return me.cpu;
  int core = sched_getcpu();
  return logical_of_core(core);
}

// On false, first_cpu is the given CPU, moved is false and time_us is left untouched.
bool PI_PIN_ORIGIN(int16_t cpu, int32_t pin, int64_t created, int16_t* first_cpu, bool* moved, int64_t* time_us) {
  *first_cpu = cpu;
  *moved = false;
  if (process_sim()) return false;
  PIN_MAP* m = PI_PINS();
  PIN_SLOT* s = m != nullptr ? PIN_SLOT_OF(*m, pin) : nullptr;
  int32_t pid = 0;
  if (s == nullptr || !PIN_PID(*m, pin, &pid, nullptr)) return false;
  PI_PROC p;
  // The map may still name a process that has ended, so the PIN and the creation time are compared
  // with a new reading. A creation time of 0 skips that part.
  if (!real_process(pid, &p) || p.pin != pin || (created != 0 && p.created != created)) return false;
  *first_cpu = s->first_cpu.load(std::memory_order_relaxed);
  *moved = (s->flags.load(std::memory_order_relaxed) & PIN_MOVED) != 0;
  if (time_us != nullptr) *time_us = p.time_us;
  return true;
}

// Where there is no map entry to change, or the PIN now belongs to another process, it reports
// success with the requested CPU. Only a live, matching process reaches PIN_PLACE(), which decides
// the result.
bool PI_PIN_PLACE(int16_t cpu, int32_t pin, int64_t created, int16_t* placed_cpu) {
  *placed_cpu = cpu;
  if (process_sim()) return true;
  PIN_MAP* m = PI_PINS();
  int32_t pid = 0;
  if (m == nullptr || !PIN_PID(*m, pin, &pid, nullptr)) return true;
  PI_PROC p;
  if (!real_process(pid, &p) || p.pin != pin || (created != 0 && p.created != created)) return true;
  return PIN_PLACE(*m, pin, cpu, placed_cpu);
}

int64_t PI_PIN_COUNTED(int32_t pin, int64_t time_us) {
  if (process_sim()) return -1;
  PIN_MAP* m = PI_PINS();
  return m != nullptr ? PIN_COUNTED(*m, pin, time_us) : -1;
}

int16_t PI_CPU_OF_CORE(int32_t pid, int32_t core) {
  // A process created in a CPU runs on that CPU's cores (whatever number of
  // CPUs a simulated node has).
  int16_t placed = PLAT_PROC_REGISTERED_CPU(pid);
  // The placement counts only while the core belongs to that CPU: placed in 3, core 19 gives 19 %
  // 16 = 3 and keeps it, while core 4 falls back to logical_of_core(). A negative placement means
  // the pid is not registered.
  return placed >= 0 && core >= 0 && core % 16 == placed ? placed : logical_of_core(core);
}

// Maps anew only when the current node's root changes, under the slot's lock. Pointers from the
// earlier root become invalid then, because the old mapping is removed. A failed mapping is kept
// as null until the root changes again.
void* PI_NODE_SHARED_CURRENT(PI_NODE_SHARED_SLOT& slot, const char* name, size_t size) {
  std::lock_guard<std::mutex> guard(slot.mutex);
  const std::string& r = NODE_CURRENT().root;
  if (r != slot.root) {
    slot.root = r;
    slot.map = PI_NODE_SHARED_MAP(name, size, slot.map);
  }
  return slot.map;
}

void* PI_NODE_SHARED_MAP(const char* name, size_t size, void* old) {
  // The old mapping is removed with the new size, so a name must be used with the same size
  // throughout.
  if (old != nullptr) munmap(old, size);
  const std::string& r = NODE_CURRENT().root;
  mkdir((r + "/proc").c_str(), 0755);  // as the node's processes make it
  // O_NOFOLLOW refuses a symbolic link as the last part of the path, and a newly created file is
  // open to its owner only.
  int fd = open((r + "/proc/" + name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return nullptr;
  void* map = nullptr;
  struct stat st {};
  // A file that is too short is extended, since touching mapped pages past its end would raise
  // SIGBUS. The added part reads as zeros, and a longer file is never cut.
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
      (static_cast<size_t>(st.st_size) >= size || ftruncate(fd, static_cast<off_t>(size)) == 0)) {
    void* m = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (m != MAP_FAILED) map = m;
  }
  // The mapping stays valid after the descriptor is closed.
  close(fd);
  return map;
}
