// The startup sequence: what a new process takes from its creator before
// main, and the SMU procedures that serve it later.
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/bigendian.h"
#include "platform/base/clock.h"
#include "platform/base/errors.h"
#include "platform/io/fileio.h"
#include "platform/io/filetable.h"
#include "platform/ipc/ipc.h"
#include "platform/proc/proc.h"
#include "platform/proc/registry.h"

namespace {

// Messages are kept as they arrived, with their two-byte kind in front, and are cut into parts
// only when an SMU procedure asks. The assigns stay in order of arrival, so message number n is
// assigns[n - 1]. The have flags tell a message that came from one that never did, and closed ends
// the wait in plat_proc_premain.
struct STARTUP {
  std::vector<char> startup;
  std::vector<std::vector<char>> assigns;
  std::vector<char> param;
  bool have_startup = false, have_param = false;
  bool closed = false;
};

// A local static is built at first use, so the state exists even when it is needed before main has
// begun.
STARTUP& su() {
  static STARTUP s;
  return s;
}

// A null pointer or a negative length gives an empty string. The cast to unsigned char is needed
// because toupper is undefined for negative char values.
std::string upper(const char* s, int16_t len) {
  std::string r(s == nullptr ? "" : std::string(s, static_cast<size_t>(std::max<int16_t>(len, 0))));
  for (char& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return r;
}

// Undoes the blank padding of put_field; leading blanks stay.
std::string trimmed(const char* p, size_t n) {
  std::string s(p, n);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

// Text longer than max gives -3 and writes nothing, so a caller never gets a cut value. No NUL is
// added: "ECHO" fits a max of 4 and returns 4.
int16_t copy_out(const std::string& s, char* text, int16_t max) {
  if (static_cast<int>(s.size()) > max || text == nullptr) return -3;
  std::memcpy(text, s.data(), s.size());
  return static_cast<int16_t>(s.size());
}

// A longer value is cut to width, a null one leaves the field all blanks, and no NUL ends it.
void put_field(char* out, size_t off, size_t width, const char* s) {
  std::memset(out + off, ' ', width);
  if (s != nullptr) std::memcpy(out + off, s, std::min(width, std::strlen(s)));
}

// Binds the process to the cores of its logical CPU: k, k+16, ...
void set_affinity(int cpu) {
  cpu_set_t set;
  // When the host has none of the CPU's cores, the inherited mask stays as it is.
  if (PLAT_PROC_CPU_CORES(cpu, &set)) sched_setaffinity(0, sizeof set, &set);
}

// Whether pid has ended and waits to be reaped (a zombie), or is gone.
bool process_ended(pid_t pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  FILE* f = std::fopen(path, "re");
  if (f == nullptr) return true;
  char line[512];
  size_t n = std::fread(line, 1, sizeof line - 1, f);
  std::fclose(f);
  line[n] = '\0';
  // The program name stands in parentheses and may itself hold a ')', so the last one is sought:
  // in "12 (a) b) S 1" the state letter S is two characters after it.
  const char* close = std::strrchr(line, ')');
  return close == nullptr || close[1] == '\0' || close[2] == 'Z' || close[2] == 'X';
}

}  // namespace

PLAT_STARTUP_HOOK& plat_startup_hook() {
  static PLAT_STARTUP_HOOK h;
  return h;
}

// A second startup or param message replaces the first, while assigns add up. A message under two
// bytes or of another kind is answered FEOK and dropped. The size limits are the most the builders
// below produce.
int16_t plat_startup_take(const char* data, int32_t len) {
  STARTUP& s = su();
  if (len < 2) return FEOK;
  int16_t kind = be_get_i16(data, 0);
  if (kind == -1) {
    if (len > 594) return FEBADCOUNT;
    s.startup.assign(data, data + len);
    s.have_startup = true;
  } else if (kind == -2) {
    if (len > 108) return FEBADCOUNT;
    s.assigns.emplace_back(data, data + len);
  } else if (kind == -3) {
    if (len > 1028) return FEBADCOUNT;
    s.param.assign(data, data + len);
    s.have_param = true;
  }
  return FEOK;
}

void plat_startup_closed() { su().closed = true; }

void plat_proc_premain() {
  static bool done = false;
  if (done) return;
  done = true;
  // Runs in every process, before the test that sends home those no platform creator made.
  plat_ipc_init();
  const char* ready = std::getenv("KAVO_PROC_READY_FD");
  const char* mom_pid = std::getenv("KAVO_PROC_MOM_PID");
  if (ready == nullptr || mom_pid == nullptr) return;
  if (const pid_t mom = static_cast<pid_t>(std::strtol(mom_pid, nullptr, 10)); mom != getppid()) {
    // Created by a process of the node that has ended before this start
    // (its pid is free, or another process's that started after this one):
    // a process bound to its creator does not start. Left to run, it would
    // wait for an opener that never comes, known to no process list and to
    // no creator, and reparented to the host's first process. Anything
    // else of the node with such an environment is not the one created
    // (a program a child runs before its own start-up): its own.
    const char* bond = std::getenv("KAVO_PROC_ENDS_WITH_MOM");
    // A start time later than this process's own shows that the creator's pid has passed to
    // another process, since a creator is always older than its child.
    const bool gone = getppid() == 1 || (kill(mom, 0) != 0 && errno == ESRCH) || process_ended(mom) ||
                      PLAT_PROC_START_TIME(mom) > PLAT_PROC_START_TIME(getpid());
    if (bond != nullptr && std::atoi(bond) >= 1 && gone) _exit(1);
    return;
  }
  // A process bound to its creator: the kernel ends it with its creator;
  // one whose creator has already gone does not start.
  // One bound to its creator's pair waits, when its creator ends, for the
  // pair's new primary to adopt it (adopt.cpp).
  if (const char* bond = std::getenv("KAVO_PROC_ENDS_WITH_MOM"); bond != nullptr && std::atoi(bond) >= 1) {
    // The kernel's signal is also the fallback for a process bound to a pair (2) whose wait for
    // adoption could not be armed.
    if (std::atoi(bond) != 2 || !plat_proc_adopt_arm()) prctl(PR_SET_PDEATHSIG, SIGTERM);
    // Asked again after the arming: a creator that ended just before it would set off no signal,
    // and the child would live on unbound.
    if (std::strtol(mom_pid, nullptr, 10) != getppid()) _exit(1);
  }
  int fd = std::atoi(ready);
  // Must come before the variables are unset below, as the identity is fixed at this first use.
  const PLAT_PROC_REC& me = PLAT_PROC_ME();  // takes the identity from the environment
  if (const char* c = std::getenv("KAVO_PROC_CPU")) set_affinity(std::atoi(c));
  if (const char* n = std::getenv("KAVO_PROC_NICE")) {
    int want = std::atoi(n);
    // getpriority may rightly return -1, so only errno, cleared beforehand, tells a failure.
    errno = 0;
    int now = getpriority(PRIO_PROCESS, 0);
    // A higher nice value is a lower priority: from 0, a wanted 5 is set and a wanted -5 is
    // ignored.
    if (errno == 0 && want > now) setpriority(PRIO_PROCESS, 0, want);  // lowering only
  }
  // Read now, because the loop below removes the variable.
  bool take_startup = std::getenv("KAVO_PROC_STARTUP") != nullptr;
  // Programs this process starts itself must not take this identity.
  for (const char* v : {"KAVO_PROC_READY_FD", "KAVO_PROC_MOM_PID", "KAVO_PROC_MOM", "KAVO_PROC_CPU",
                        "KAVO_PROC_NAME", "KAVO_PROC_PRIORITY", "KAVO_PROC_NICE", "KAVO_PROC_PROGRAM",
                        "KAVO_PROC_STARTUP", "KAVO_PROC_PAIR", "KAVO_PROC_ENDS_WITH_MOM", "KAVO_PROC_CPU_CHOSEN",
                        "KAVO_PROC_ADOPT_WAIT_MS"})
    unsetenv(v);
  // The hook is set before the join binds the sockets, so that a creator connecting at once
  // already finds it active.
  PLAT_STARTUP_HOOK& hook = plat_startup_hook();
  hook.active = take_startup;
  hook.creator_pid = static_cast<int32_t>(getppid());
  int16_t err = PLAT_PROC_JOIN();
  // The answer to the creator is always three bytes: 'R' and two zeros, or 'E' and the error, so
  // error 43 goes out as 'E', 0, 43.
  char b[3] = {'R', 0, 0};
  if (err != FEOK) {
    b[0] = 'E';
    be_put_i16(b, 1, err);
  }
  ssize_t w = write(fd, b, sizeof b);
  (void)w;
  close(fd);
  if (err != FEOK) {
    std::fprintf(stderr, "%s: cannot join the node (error %d)\n", me.name.empty() ? "process" : me.name.c_str(),
                 err);
    // Leaves without running exit handlers or main; the creator has its answer by now.
    _exit(1);
  }
  if (!take_startup) return;
  // The creator opens this process and writes its startup sequence, then
  // closes; without it (or once the creator is gone) main starts after 10 s.
  int64_t until = PLAT_REAL_MONO_US() + 10000000;
  while (!su().closed && PLAT_REAL_MONO_US() < until && getppid() == hook.creator_pid) {
    // The ten-second limit runs on the real clock, but the round takes a deadline on the node's
    // clock, hence the conversion. Slices of 100 ms let the loop look again at the limit and at
    // whether the creator still lives.
    int64_t slice = PLAT_MONO_US() + PLAT_REAL_TO_NODE_US(100000);
    PLAT_IO_ROUND(slice);
  }
  hook.active = false;
}

// ---- builders ----

int PLAT_BUILD_STARTUP_MSG(char* out, const char* volume_subvol, const char* in_file, const char* out_file,
                           const char* param_text) {
  // The whole 594 bytes are cleared, so out must have that room even when the message returned is
  // shorter.
  std::memset(out, 0, 594);
  be_put_i16(out, 0, -1);
  put_field(out, 2, 16, volume_subvol);
  put_field(out, 18, 24, in_file);
  put_field(out, 42, 24, out_file);
  // At most 526 bytes of text are kept, which leaves room for the two closing NULs: 66 + 526 + 2 =
  // 594. The text "AB" gives a message of 70 bytes.
  size_t n = param_text ? std::min<size_t>(std::strlen(param_text), 594 - 66 - 2) : 0;
  if (n) std::memcpy(out + 66, param_text, n);
  out[66 + n] = 0;
  out[67 + n] = 0;
  return static_cast<int>(66 + n + 2);
}

int PLAT_BUILD_ASSIGN_MSG(char* out, const char* logical_name, const char* file_name) {
  std::memset(out, 0, 108);
  be_put_i16(out, 0, -2);
  // The name is cut to 31 bytes so that it ends at offset 33, just before the file name's length
  // at 34.
  size_t ln = std::min<size_t>(std::strlen(logical_name), 31);
  out[2] = static_cast<char>(ln);
  std::memcpy(out + 3, logical_name, ln);
  size_t fn = std::min<size_t>(std::strlen(file_name), 48);
  be_put_u16(out, 34, static_cast<uint16_t>(fn));
  std::memcpy(out + 36, file_name, fn);
  return 108;
}

// Each pair is a length byte and the name, then a length byte and the value: "A" with "12" takes 5
// bytes after the 4 of the header, 9 in all. An empty value is allowed, an empty name is not.
int PLAT_BUILD_PARAM_MSG(char* out, int count, const char* const* names, const char* const* values) {
  size_t pos = 4;
  for (int i = 0; i < count; ++i) {
    size_t nl = std::strlen(names[i]), vl = std::strlen(values[i]);
    // Tested before the pair is written, so out never needs more than 1028 bytes. After -1 it may
    // hold earlier pairs but no header, and must not be sent.
    if (nl == 0 || nl > 255 || vl > 255 || pos + 2 + nl + vl > 1028) return -1;
    out[pos++] = static_cast<char>(nl);
    std::memcpy(out + pos, names[i], nl);
    pos += nl;
    out[pos++] = static_cast<char>(vl);
    std::memcpy(out + pos, values[i], vl);
    pos += vl;
  }
  be_put_i16(out, 0, -3);
  be_put_i16(out, 2, static_cast<int16_t>(count));
  return static_cast<int>(pos);
}

// Sends startup, assigns and param in that order and stops at the first error, which is returned.
int16_t PLAT_SEND_STARTUP_SEQUENCE(const char* descriptor, int16_t descriptor_len, const char* startup,
                                   int startup_len, const char* const* assigns, const int* assign_lens,
                                   int assign_count, const char* param, int param_len) {
  int16_t fn = -1;
  int16_t err = FILE_OPEN_(descriptor, descriptor_len, &fn);
  if (err != FEOK) return err;
  auto write_one = [&](const char* b, int n) -> int16_t {
    if (WRITEX(fn, b, n) == PLAT_CCE) return FEOK;
    int16_t e = 0;
    FILE_GETINFO_(fn, &e);
    // Error 70 counts as a message delivered, so the sequence goes on.
    return e == 70 ? int16_t{FEOK} : e;
  };
  if (startup != nullptr && startup_len > 0) err = write_one(startup, startup_len);
  for (int i = 0; err == FEOK && i < assign_count; ++i) err = write_one(assigns[i], assign_lens[i]);
  if (err == FEOK && param != nullptr && param_len > 0) err = write_one(param, param_len);
  // Reached after a failed write too, so the file is never left open.
  FILE_CLOSE_(fn);
  return err;
}

// ---- SMU ----

int16_t SMU_STARTUP_GETTEXT_(const char* portion, int16_t portion_len, char* text, int16_t max) {
  STARTUP& s = su();
  std::string p = upper(portion, portion_len);
  // The keyword is checked first, so an unknown one gives -2 whether or not a startup message
  // came; -1 means that there is nothing to read.
  if (p != "*ALL*" && p != "STRING" && p != "VOLUME" && p != "IN" && p != "OUT") return -2;
  if (!s.have_startup) return -1;
  const std::vector<char>& m = s.startup;
  if (p == "*ALL*") return copy_out(std::string(m.begin(), m.end()), text, max);
  // A message too short for its three fixed fields has no parts to give, though *ALL* still
  // returns it.
  if (m.size() < 66) return -1;
  if (p == "VOLUME") return copy_out(trimmed(m.data() + 2, 16), text, max);
  if (p == "IN") return copy_out(trimmed(m.data() + 18, 24), text, max);
  if (p == "OUT") return copy_out(trimmed(m.data() + 42, 24), text, max);
  const char* t = m.data() + 66;
  // The text ends at its first NUL or with the message, so a sender that left out the NULs causes
  // no read past the end.
  size_t n = 0;
  while (66 + n < m.size() && t[n] != '\0') ++n;
  return copy_out(std::string(t, n), text, max);
}

int16_t SMU_PARAM_GETTEXT_(const char* portion, int16_t portion_len, char* text, int16_t max) {
  STARTUP& s = su();
  std::string p = upper(portion, portion_len);
  if (p.empty()) return -2;
  if (!s.have_param) return -1;
  const std::vector<char>& m = s.param;
  if (p == "*ALL*") return copy_out(std::string(m.begin(), m.end()), text, max);
  if (m.size() < 4) return -1;
  int count = be_get_i16(m.data(), 2);
  size_t pos = 4;
  // The count is the sender's word, so the position is checked against the real size as well.
  for (int i = 0; i < count && pos < m.size(); ++i) {
    size_t nl = static_cast<unsigned char>(m[pos++]);
    // Here >= is right, since the value's length byte must still follow the name; below, a value
    // may end exactly with the message.
    if (pos + nl >= m.size()) break;
    std::string name = upper(m.data() + pos, static_cast<int16_t>(nl));
    pos += nl;
    size_t vl = static_cast<unsigned char>(m[pos++]);
    if (pos + vl > m.size()) break;
    if (name == p) return copy_out(std::string(m.data() + pos, vl), text, max);
    pos += vl;
  }
  return -1;
}

int16_t SMU_ASSIGN_GETTEXT_(const char* portion, int16_t portion_len, int16_t message_number, char* text,
                            int16_t max) {
  STARTUP& s = su();
  std::string p = upper(portion, portion_len);
  if (p != "*ALL*" && p != "TANDEMNAME" && p != "LOGICALNAME") return -2;
  // Message numbers start at 1, in order of arrival.
  if (message_number < 1 || static_cast<size_t>(message_number) > s.assigns.size()) return -1;
  const std::vector<char>& m = s.assigns[static_cast<size_t>(message_number - 1)];
  if (p == "*ALL*") return copy_out(std::string(m.begin(), m.end()), text, max);
  if (m.size() < 36) return -1;
  if (p == "LOGICALNAME")
    return copy_out(std::string(m.data() + 3, std::min<size_t>(static_cast<unsigned char>(m[2]), 31)), text, max);
  // The stated length is held to 48 and to the bytes present: a 40-byte message yields at most 4.
  size_t fl = std::min<size_t>(be_get_u16(m.data(), 34), std::min<size_t>(48, m.size() - 36));
  return copy_out(std::string(m.data() + 36, fl), text, max);
}

// Returns the number of the first assign with this logical name, in any letter case, ready for
// SMU_ASSIGN_GETTEXT_, or 0 when none has it.
int16_t SMU_ASSIGN_CHECKNAME_(const char* logical_name, int16_t name_len) {
  std::string want = upper(logical_name, name_len);
  auto& as = su().assigns;
  for (size_t i = 0; i < as.size(); ++i) {
    const std::vector<char>& m = as[i];
    // 34 bytes hold the longest name, 3 + 31, so the read below stays inside the message.
    if (m.size() < 34) continue;
    size_t ln = std::min<size_t>(static_cast<unsigned char>(m[2]), 31);
    if (upper(m.data() + 3, static_cast<int16_t>(ln)) == want) return static_cast<int16_t>(i + 1);
  }
  return 0;
}

// Answers how many messages of a kind are held: 0 or 1 for startup and param, any number for
// assigns, and -1 for an unknown kind.
int16_t SMU_MESSAGE_CHECKNUMBER_(int16_t message_number) {
  STARTUP& s = su();
  switch (message_number) {
    case -1: return s.have_startup ? 1 : 0;
    case -2: return static_cast<int16_t>(s.assigns.size());
    case -3: return s.have_param ? 1 : 0;
    default: return -1;
  }
}
