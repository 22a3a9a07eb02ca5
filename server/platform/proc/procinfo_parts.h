// What the parts of process information share: one process's figures as
// read (PI_PROC), the /proc files kept open, the value lists and their
// context, the shared listing's records, their limits, and the routines each
// part offers the others. Used inside server/platform/proc only.
#pragma once

#include <dirent.h>
#include <linux/futex.h>
#include <pthread.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <pwd.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <list>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/base/bigendian.h"
#include "platform/base/clock.h"
#include "platform/node/node.h"
#include "platform/proc/procinfo.h"
#include "platform/proc/pair.h"
#include "platform/proc/pins.h"
#include "platform/proc/registry.h"

namespace pi_parts {

inline constexpr int64_t JULIAN_1970_US = 210866760000000000LL;
// Descriptors left for everything else the process opens.
inline constexpr long kKeptReserve = 256;
inline constexpr int64_t kStatusMaxAgeUs = 10000000;
inline constexpr int64_t kStatusOneMaxAgeUs = 300000000;
inline constexpr int64_t kStatMaxAgeUs = 30000000;
// PF_KTHREAD of the flags in /proc/<pid>/stat.
inline constexpr uint32_t kKernelThreadFlag = 0x00200000;

// This process's pid, asked for at every process search: kept, and taken
// afresh in a forked child.
inline std::atomic<int32_t> g_own_pid{0};

inline constexpr int64_t kListingFreshUs = 20000;
// The collectors of a node start their intervals together, but each reads
// its CPU's figures first and on a busy host wakes late: a listing serves
// the first calls of the other CPUs for this long (each CPU's once).
inline constexpr int64_t kSharedFreshUs = 250000;
// A search goes from CPU to CPU upwards: a process's own listing also
// serves the rest of its pass (first calls above every CPU it served, and
// the calls that go on from a PIN) up to this age, so that a process that
// moves to a CPU the pass has already done is not missed.
inline constexpr int64_t kListingPassUs = 1000000;
inline constexpr uint32_t kSharedPidsMax = 65536;

inline bool share_listing = false;

// The PINs of processes a whole listing no longer names are released: at
// most once a second by a process of its own, at most every kReleaseEveryS
// by one of the processes that share listings (the walk of the whole table
// is what costs).
inline constexpr uint32_t kReleaseEveryS = 10;
inline constexpr size_t kPassesKept = 16;
inline thread_local uint64_t* current_pass = nullptr;


struct LISTED;
struct SHARED_LISTING;

// The text of /proc/<pid>/schedstat (run time, wait time, run count), held
// in place: it is read and compared for every process of every search.
struct SCHED_TEXT {
  uint8_t n = 0;
  char s[95];
  bool empty() const { return n == 0; }
  void clear() { n = 0; }
  void set(const char* text) {
    size_t len = std::strlen(text);
    n = static_cast<uint8_t>(std::min(len, sizeof s));
    std::memcpy(s, text, n);
  }
  // Without the wait time: what moves only when the process has run.
  SCHED_TEXT ran() const {
    SCHED_TEXT r = *this;
    const char* sp1 = static_cast<const char*>(std::memchr(r.s, ' ', r.n));
    if (sp1 == nullptr) return r;
    size_t a = static_cast<size_t>(sp1 - r.s);
    const char* sp2 = static_cast<const char*>(std::memchr(r.s + a + 1, ' ', r.n - a - 1));
    if (sp2 == nullptr) return r;
    size_t b = static_cast<size_t>(sp2 - r.s);
    std::memmove(r.s + a, r.s + b, r.n - b);
    r.n = static_cast<uint8_t>(r.n - (b - a));
    return r;
  }
  bool operator==(const SCHED_TEXT& o) const { return n == o.n && std::memcmp(s, o.s, n) == 0; }
};

// One process's figures, from /proc or from the fixture.
struct PI_PROC {
  int32_t pid = 0;
  int16_t cpu = 0;
  int32_t pin = 0;
  int32_t core = -1;  // the core it last ran on (field 39 of stat)
  uint64_t seq = 0;  // start time in clock ticks after the host's start (fixture: its creation time)
  char state = 'S';
  int32_t ppid = 0, sid = 0, tty = 0;
  uint32_t flags = 0;
  uint64_t minflt = 0, majflt = 0;
  int64_t time_us = 0;
  int32_t nice = 0;
  uint32_t rt_prio = 0, policy = 0;
  int64_t created = 0;  // Julian timestamp
  int64_t rss = 0;
  uint64_t startstack = 0, start_data = 0, end_data = 0, start_brk = 0;
  SCHED_TEXT sched;  // /proc/<pid>/schedstat as read with stat (when it was)
  bool status_read = false;
  bool euid_read = false;  // euid alone is known (read_euid)
  int32_t ruid = -1, euid = -1;
  int16_t umask = 0;
  int64_t vm_data = 0, vm_stk = 0;  // bytes
  bool exe_read = false;
  std::string exe;
  // Fixture processes carry these directly.
  bool sim = false;
  std::string name, hometerm, login;
  bool registered_read = false;
  std::string registered_program;  // the program file of its registry record
  int16_t pair_member = 0;  // attribute 62
  int16_t stop_mode = 1;    // attribute 63
  int16_t priority = 0, initial = 0, type = 1, pair = 1, wait = -1, process_id = 0, creator_id = 0;
  int32_t c55 = 0, c56 = 0;
  int16_t c57 = 0;
  int16_t parent_cpu = -1, sid_cpu = -1;
  int32_t parent_pin = -1, sid_pin = -1;
};

// ---- /proc files of processes kept open ----
//
// The stat and status files of the processes a process reads again and
// again (a collector reads its CPU's processes every interval) stay open and
// are read with pread. A kept file of a process that has ended reads as an
// error (the pid may be someone else's by now), so it is opened afresh.
// As many files are kept as the process's file limit leaves room for (the
// soft limit is raised to the hard one at the first use); beyond that they
// are opened for each read.

struct KEPT_PROC {
  int stat_fd = -1;
  int status_fd = -1;
  int sched_fd = -1;
  // The process's /proc folder (O_PATH): its owner is the process's
  // effective user, asked with an fstat (read_euid).
  int dir_fd = -1;
  // The stat figures of a process of one thread and the schedstat they were
  // read at: while its run time, wait time and run count stay as they were
  // it has not been on a CPU (nor waited for one), so nothing it does itself
  // has changed them. What others can change (its priority, its resident
  // memory as pages are reclaimed, its parent when that ends) is read again
  // after kStatMaxAgeUs at the latest.
  int64_t stat_read_us = 0;
  int32_t threads = 0;  // at the last reading of stat
  PI_PROC stat;  // its schedstat in stat.sched (none: nothing kept)
  // The status figures and when they were read: they change only by what
  // the process itself does, so they are read again when it has been on a
  // CPU since (its run time or run count in schedstat moved), or at the
  // latest after kStatusOneMaxAgeUs (one thread) or kStatusMaxAgeUs
  // (schedstat is its first thread's only).
  bool status_known = false;
  uint64_t status_seq = 0;
  SCHED_TEXT status_sched;
  int64_t status_read_us = 0;
  int32_t ruid = -1, euid = -1;
  int16_t umask = 0;
  int64_t vm_data = 0, vm_stk = 0;
  bool status_taken = false;  // read with the opening of stat, not yet placed
  // The effective user alone, by the folder's owner (read_euid), kept under
  // the status figures' rule.
  bool euid_known = false;
  uint64_t euid_seq = 0;
  SCHED_TEXT euid_sched;
  int64_t euid_read_us = 0;
  int32_t folder_euid = -1;
};

struct KEPT_TABLE {
  std::unordered_map<int32_t, KEPT_PROC> procs;
  size_t files = 0;
};

// A thread's hold of its readings (PI_READINGS_HOLD): the stat figures read
// in it by pid, for the node they were read in.
struct READINGS_HOLD {
  int depth = 0;
  std::string root;
  std::unordered_map<int32_t, PI_PROC> stats;
};
inline thread_local READINGS_HOLD readings_hold;

struct SEEN {
  uint64_t seq;
  int16_t initial;
  uint64_t majflt;
};

// ---- value lists ----

struct OUT {
  std::vector<char> b;
  void w16(int64_t v) {
    size_t at = b.size();
    b.resize(at + 2);
    be_put_i16(b.data(), static_cast<int>(at), static_cast<int16_t>(v));
  }
  void w32(int64_t v) {
    size_t at = b.size();
    b.resize(at + 4);
    be_put_i32(b.data(), static_cast<int>(at), static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)));
  }
  void w64(int64_t v) {
    size_t at = b.size();
    b.resize(at + 8);
    be_put_i64(b.data(), static_cast<int>(at), v);
  }
  void text(const std::string& t) {
    size_t n = std::min<size_t>(t.size(), 1024);
    size_t at = b.size();
    b.resize(at + 2 + ((n + 1) & ~size_t{1}), 0);
    be_put_u16(b.data(), static_cast<int>(at), static_cast<uint16_t>(n));
    std::memcpy(b.data() + at + 2, t.data(), n);
  }
  void zero(int words) { b.resize(b.size() + 2 * static_cast<size_t>(words), 0); }
  // A process handle: type (1 unnamed, 2 named), CPU, PIN, pid (2 words),
  // sequence number (4 words), node number.
  void handle(bool named, int16_t cpu, int32_t pin, int32_t pid, uint64_t seq) {
    w16(named ? 2 : 1);
    w16(cpu);
    w16(static_cast<int16_t>(static_cast<uint16_t>(pin)));
    w32(pid);
    w64(static_cast<int64_t>(seq));
    w16(NODE_CURRENT().node_number);
  }
  void null_handle() {
    for (int i = 0; i < 10; ++i) w16(-1);
  }
};

// Start times of parents and session leaders, for their handles; kept for
// a second so that a scan of every CPU reads each one once.
struct CTX {
  std::unordered_map<int32_t, uint64_t>& starts;
  int32_t me;  // this process's pid
  // The registry's stamp, asked for at the first record a call reads, and
  // whether it had settled then.
  int64_t registry_stamp = -1;
  bool registry_settled = false;
};

// The registry records of registered processes as read while the registry
// stood still: they hold while its stamp stays, since every record written
// or removed moves it. (That a process has no record costs no reading: the
// registry's pids are known.)
struct REGISTERED_SEEN {
  uint64_t start;
  PLAT_PROC_REC rec;
};

struct REGISTERED_KEPT {
  std::string root;
  int64_t stamp = 0;
  std::unordered_map<int32_t, REGISTERED_SEEN> by_pid;
};

// ---- search criteria ----

struct CRITERION {
  int16_t code;
  int16_t value = 0;
  std::string text;
};

// One process of a listing: its pid, PIN and the logical CPU it ran on at
// its last reading (the CPU it is listed under until the next listing).
struct LISTED {
  int32_t pid;
  int16_t cpu;
  uint16_t pin;
};

struct SHARED_LISTING {
  std::atomic<uint64_t> state;
  std::atomic<int64_t> listed_us;
  std::atomic<uint32_t> count;
  // When one of the node's processes last released the PINs of processes
  // no listing names (monotonic seconds).
  std::atomic<uint32_t> released_s;
  LISTED pids[kSharedPidsMax];
};

// The listings of this process's named searches (PI_SEARCH_PASS), the most
// recently used first; a search keeps its listing from its first call to
// its last, however long it takes, while it is among the last kPassesKept.
struct PASS_LISTING {
  uint64_t id;
  std::vector<LISTED> pids;
};

int64_t boot_real_us();
long clk_tck();
size_t kept_max();
KEPT_TABLE& kept();
void kept_close(int& fd);
void kept_forget(int32_t pid);
void own_pid_forget();
int32_t own_pid();
int64_t mono_us();
int read_proc_file(int32_t pid, const char* what, int& fd, char* buf, size_t max, bool* opened = nullptr);
bool group_leader(int32_t pid, KEPT_PROC& k);
bool group_leader_only(int32_t pid, KEPT_PROC& k);
bool read_stat(int32_t pid, PI_PROC* p, bool may_reuse = false);
void read_status(PI_PROC* p);
void read_euid(PI_PROC* p);
// The processors' status's part of PI_READINGS_HOLD (processor.cpp).
void processor_status_hold(bool hold);
void processor_status_seed(int32_t status);
void read_exe(PI_PROC* p);
uint64_t start_of(int32_t pid, std::unordered_map<int32_t, uint64_t>& cache);
int16_t access_id_of(int32_t uid);
const std::string& login_of(int32_t uid);
int16_t priority_of(const PI_PROC& p);
std::unordered_map<int32_t, SEEN>& seen();
void note_seen(const PI_PROC& p, int16_t* initial, bool* faulting);
int16_t state_word(PI_PROC& p, bool faulting);
int16_t wait_state(const PI_PROC& p);
std::string hometerm_of(const PI_PROC& p);
std::string program_of(PI_PROC& p);
std::string descriptor_of(const PI_PROC& p);
std::unordered_map<int32_t, uint64_t>& start_cache();
void related_handle(OUT& o, PI_PROC& p, bool session, CTX& ctx);
bool read_record_of(const PI_PROC& p, PLAT_PROC_REC* r);
void read_registered(PI_PROC* p, CTX& ctx);
std::string program_file_of(PI_PROC& p, CTX& ctx);
int16_t type_of(PI_PROC& p, CTX& ctx);
bool encode(OUT& o, PI_PROC& p, int16_t code, CTX& ctx, int16_t initial, bool faulting);
bool known_attr(int16_t code);
std::string upper(std::string s);
int16_t parse_criteria(const int16_t* list, int16_t count, const int16_t* values, int16_t values_len,
                       std::vector<CRITERION>* out, int16_t* detail);
bool matches(PI_PROC& p, const std::vector<CRITERION>& cs, CTX& ctx);
bool process_sim();
std::string sim_path();
bool parse_pair(const std::string& v, int32_t* a, int32_t* b);
bool parse_sim_line(const std::string& raw, PI_PROC* p);
std::vector<PI_PROC> sim_processes();
int16_t logical_of_core(int32_t core);
bool pid_live(int32_t pid);
int32_t identity_of(int32_t pid, uint64_t seq, int16_t cpu);
SHARED_LISTING* shared_listing();
bool take_shared(SHARED_LISTING* sh, uint32_t bit, bool first_call, int64_t now_us, std::vector<LISTED>& pids,
                 int64_t* listed_at);
bool claim_shared(SHARED_LISTING* sh, int64_t now_us, uint32_t* writing);
uint32_t* sequence_word(SHARED_LISTING* sh);
void publish_shared(SHARED_LISTING* sh, uint32_t writing, uint32_t served, int64_t listed_us,
                    const std::vector<LISTED>& pids);
bool being_written(SHARED_LISTING* sh, int64_t now_us);
void wait_published(SHARED_LISTING* sh, int64_t us);
int64_t now_mono_us();
void forget_unlisted(const std::vector<LISTED>& pids);
void identify(std::vector<LISTED>& pids);
void release_unlisted(const std::vector<LISTED>& pids, int64_t now_us, SHARED_LISTING* sh);
std::list<PASS_LISTING>& pass_listings();
const std::vector<LISTED>& host_pids(int16_t cpu, bool first_call);
const std::vector<LISTED>& host_pids_listed(int16_t cpu, bool first_call, bool anew = false);
std::vector<int32_t> real_candidates(int16_t cpu, int32_t from);
bool real_process(int32_t pid, PI_PROC* p, bool may_reuse = false);
bool cpu_up(int16_t cpu);
bool other_node(const char* nodename, int16_t len);
int16_t find_one(int16_t cpu, const int16_t* pin, const int16_t* handle, PI_PROC* out);
int16_t encode_all(PI_PROC& p, const int16_t* attrs, int16_t count, CTX& ctx, OUT& o, int16_t* detail);

}  // namespace pi_parts
