// Process handles, PROCESS_GETINFO_ and PROCESS_STOP_.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/base/errors.h"
#include "platform/node/node.h"
#include "platform/proc/proc.h"
#include "platform/proc/procinfo.h"
#include "platform/proc/registry.h"
#include "platform/time/time.h"

namespace {

bool is_null(const int16_t* h) {
  for (int i = 0; i < 10; ++i)
    if (h[i] != -1) return false;
  return true;
}

int16_t put_text(const std::string& s, char* out, int16_t max, int16_t* len) {
  if (len) *len = static_cast<int16_t>(s.size());
  if (out == nullptr) return FEOK;
  if (static_cast<int>(s.size()) > max) return FEBUFTOOSMALL;
  std::memcpy(out, s.data(), s.size());
  return FEOK;
}

int16_t access_id_of(int32_t uid) {
  passwd pw{};
  passwd* res = nullptr;
  char buf[4096];
  if (getpwuid_r(static_cast<uid_t>(uid), &pw, buf, sizeof buf, &res) != 0 || res == nullptr) return 0;
  for (const NODE_USER& u : NODE_CURRENT().users)
    if (u.linux_user == res->pw_name)
      return static_cast<int16_t>(((u.group_id & 0xff) << 8) | (u.user_id & 0xff));
  return 0;
}

}  // namespace

int16_t PROCESSHANDLE_GETMINE_(int16_t* handle) {
  if (handle == nullptr) return FEMISSPARM;
  PLAT_PROC_HANDLE_OF(PLAT_PROC_ME(), handle);
  return FEOK;
}

int16_t PROCESSHANDLE_NULLIT_(int16_t* handle) {
  if (handle == nullptr) return FEMISSPARM;
  for (int i = 0; i < 10; ++i) handle[i] = -1;
  return FEOK;
}

int16_t PROCESSHANDLE_DECOMPOSE_(const int16_t* h, int16_t* cpu, int32_t* pin, int32_t* node_number, char* name,
                                 int16_t name_max, int16_t* name_len, int64_t* sequence) {
  if (h == nullptr || is_null(h) || (h[0] != 1 && h[0] != 2)) return FEBADPARMVALUE;
  uint64_t seq = 0;
  for (int i = 0; i < 4; ++i) seq = (seq << 16) | static_cast<uint16_t>(h[5 + i]);
  if (cpu) *cpu = h[1];
  if (pin) *pin = static_cast<uint16_t>(h[2]);
  if (node_number) *node_number = h[9];
  if (sequence) *sequence = static_cast<int64_t>(seq);
  if (name != nullptr || name_len != nullptr) {
    std::string n;
    PLAT_PROC_REC r;
    if (h[0] == 2 && PLAT_PROC_OF_HANDLE(h, &r)) n = r.name;
    return put_text(n, name, name_max, name_len);
  }
  return FEOK;
}

int16_t PROCESSHANDLE_COMPARE_(const int16_t* a, const int16_t* b) {
  if (a == nullptr || b == nullptr) return 0;
  // Type aside (a name may come or go), the same pid, sequence and node; the
  // CPU and PIN words are where the process ran when the handle was made.
  bool same = true;
  for (int i = 3; i < 10; ++i)
    if (a[i] != b[i]) same = false;
  if (same) return is_null(a) ? 0 : 2;
  if (is_null(a) || is_null(b) || a[0] != 2 || b[0] != 2) return 0;
  // The other member of a pair: a record (of a live member) names the other.
  auto names_other = [](const int16_t* x, const int16_t* y) {
    PLAT_PROC_REC r;
    if (!PLAT_PROC_OF_HANDLE(x, &r) || r.pair_role == 0) return false;
    for (int i = 3; i < 10; ++i)
      if (r.pair_other[i] != y[i]) return false;
    return true;
  };
  return names_other(a, b) || names_other(b, a) ? 1 : 0;
}

int16_t PROCESSHANDLE_TO_FILENAME_(const int16_t* h, char* name, int16_t name_max, int16_t* name_len) {
  if (name_len) *name_len = 0;
  PLAT_PROC_REC r;
  if (h == nullptr || is_null(h)) return FEBADPARMVALUE;
  if (!PLAT_PROC_OF_HANDLE(h, &r)) return FENOSUCHDEV;
  return put_text(PLAT_PROC_DESCRIPTOR(r), name, name_max, name_len);
}

int16_t FILENAME_TO_PROCESSHANDLE_(const char* name, int16_t name_len, int16_t* handle) {
  if (name == nullptr || handle == nullptr) return FEMISSPARM;
  if (name_len <= 0 || name_len > 47) return FEBADNAME;
  std::string n(name, static_cast<size_t>(name_len));
  for (char& c : n) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (n[0] == '\\') {
    size_t dot = n.find('.');
    if (dot == std::string::npos) return FEBADNAME;
    if (n.substr(0, dot) != NODE_CURRENT().node_name) return FENOSUCHDEV;
    n = n.substr(dot + 1);
  }
  size_t dot = n.find('.');
  if (dot != std::string::npos) n = n.substr(0, dot);  // qualifiers name no other process
  PLAT_PROC_REC r;
  if (n.size() > 2 && n[1] == ':') {
    int cpu = -1;
    long pin = -1;
    unsigned long long seq = 0;
    char tail = 0;
    if (std::sscanf(n.c_str(), "$:%d:%ld:%llu%c", &cpu, &pin, &seq, &tail) != 3) return FEBADNAME;
    // The descriptor names the PIN; the process is found by it.
    int32_t pid = PI_PID_OF_PIN(static_cast<int32_t>(pin));
    if (pid == getpid() && seq == PLAT_PROC_ME().start) {
      r = PLAT_PROC_ME();
    } else if (pid <= 0 || !PLAT_PROC_FIND_PID(pid, &r) || r.start != seq) {
      return FENOSUCHDEV;
    }
  } else {
    std::string pn = PLAT_PROC_CHECK_NAME(n);
    if (pn.empty()) return FEBADNAME;
    if (pn == PLAT_PROC_ME().name) {
      r = PLAT_PROC_ME();
    } else if (!PLAT_PROC_FIND_NAME(pn, &r)) {
      return FENOSUCHDEV;
    }
  }
  PLAT_PROC_HANDLE_OF(r, handle);
  return FEOK;
}

namespace {

// A host process (not of the node's registry) that a handle names, as far
// as this process may read it in /proc: the executable's path as its
// program file and its controlling terminal as its home terminal.
bool host_process(const int16_t* h, PLAT_PROC_REC* out) {
  if (h == nullptr || (h[0] != 1 && h[0] != 2)) return false;
  const int32_t pid = static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint16_t>(h[3])) << 16) |
                                           static_cast<uint16_t>(h[4]));
  uint64_t start = 0;
  for (int i = 0; i < 4; ++i) start = (start << 16) | static_cast<uint16_t>(h[5 + i]);
  if (pid <= 0 || start == 0 || PLAT_PROC_START_TIME(pid) != start) return false;
  PLAT_PROC_REC r;
  r.pid = pid;
  r.pin = pid;
  r.start = start;
  r.cpu = h[1];
  const std::string base = "/proc/" + std::to_string(pid);
  char link[4096];
  ssize_t n = ::readlink((base + "/exe").c_str(), link, sizeof link - 1);
  if (n > 0) r.program.assign(link, static_cast<size_t>(n));
  for (int fd : {0, 1, 2}) {
    n = ::readlink((base + "/fd/" + std::to_string(fd)).c_str(), link, sizeof link - 1);
    if (n > 5 && std::strncmp(link, "/dev/", 5) == 0 &&
        (std::strncmp(link, "/dev/pts/", 9) == 0 || std::strncmp(link, "/dev/tty", 8) == 0)) {
      r.hometerm.assign(link, static_cast<size_t>(n));
      break;
    }
  }
  struct stat st {};
  if (::stat(base.c_str(), &st) == 0) r.uid = static_cast<int32_t>(st.st_uid);
  *out = r;
  return true;
}

}  // namespace

int16_t PROCESS_GETINFO_(const int16_t* handle, char* proc_fname, int16_t proc_fname_max, int16_t* proc_fname_len,
                         int16_t* priority, int16_t* mom, char* hometerm, int16_t hometerm_max,
                         int16_t* hometerm_len, int64_t* process_time, int16_t* creator_access_id,
                         int16_t* process_access_id, int16_t* gmom, int32_t* jobid, char* program_file,
                         int16_t program_max, int16_t* program_len) {
  PLAT_PROC_REC r;
  bool own = handle == nullptr || is_null(handle);
  if (own) {
    r = PLAT_PROC_ME();
  } else if (!PLAT_PROC_OF_HANDLE(handle, &r)) {
    return FENOTFOUND;
  }
  int16_t err = put_text(PLAT_PROC_DESCRIPTOR(r), proc_fname, proc_fname_max, proc_fname_len);
  if (priority) *priority = r.priority;
  if (mom) std::memcpy(mom, r.mom, sizeof r.mom);
  int16_t e2 = put_text(r.hometerm, hometerm, hometerm_max, hometerm_len);
  if (process_time) *process_time = own ? MYPROCESSTIME() : -1;
  int16_t aid = access_id_of(r.uid);
  if (creator_access_id) *creator_access_id = aid;
  if (process_access_id) *process_access_id = aid;
  if (gmom) PROCESSHANDLE_NULLIT_(gmom);
  if (jobid) *jobid = 0;
  // The program file by the one rule: the name it was created from, its
  // executable's disk file name, else the executable's path.
  std::string program = PLAT_PROC_PROGRAM_FILE(r.program, r.program);
  int16_t e3 = put_text(program.empty() ? r.program : program, program_file, program_max, program_len);
  if (err == FEOK) err = e2;
  if (err == FEOK) err = e3;
  return err;
}

int16_t PLAT_PROC_HOST_INFO(const int16_t* handle, std::string& program, std::string& terminal) {
  PLAT_PROC_REC r;
  if (!host_process(handle, &r)) return FENOTFOUND;
  program = PLAT_PROC_PROGRAM_FILE(std::string(), r.program);
  if (program.empty()) program = r.program;
  terminal = r.hometerm;
  return FEOK;
}

int16_t PROCESS_STOP_(const int16_t* handle, int16_t specifier, int16_t options,
                      const PROCESS_REQUESTER* requester) {
  if (requester != nullptr) return PLAT_PROC_STOP_AS(handle, specifier, (options & 1) != 0, requester);
  bool own = handle == nullptr || is_null(handle);
  if (specifier == 1 || specifier == 2) {
    // The other member of the pair goes first, so that it takes nothing over.
    PLAT_PROC_REC r;
    if (own) {
      r = PLAT_PROC_ME();
    } else if (!PLAT_PROC_OF_HANDLE(handle, &r)) {
      return FENOTFOUND;
    }
    PLAT_PROC_REC other;
    if (r.pair_role != 0 && !is_null(r.pair_other) && PLAT_PROC_OF_HANDLE(r.pair_other, &other) &&
        other.pid != getpid())
      PLAT_PROC_KILL(other, 2000);
    // Specifier 2 stops the pair's other member only: a process that ends
    // itself with its pair asks for that first and then stops itself.
    if (specifier == 2) return FEOK;
  }
  if (!own) {
    int16_t mine[10];
    PROCESSHANDLE_GETMINE_(mine);
    own = PROCESSHANDLE_COMPARE_(mine, handle) == 2;
  }
  if (own) {
    PLAT_PROC_LEAVE();
    // An abnormal end has its own exit status, which -101 reports as abnormal.
    std::exit((options & 1) ? 250 : 0);
  }
  PLAT_PROC_REC r;
  if (!PLAT_PROC_OF_HANDLE(handle, &r)) return FENOTFOUND;
  return PLAT_PROC_KILL(r, 2000);
}
