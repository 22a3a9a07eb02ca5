// PROCESS_CREATE_: program files, spawning, the creation-done message -102
// and the deletion message -101 when a child ends, or when another process
// this one watches ends (PLAT_PROC_WATCH_END).
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/base/bigendian.h"
#include "platform/base/clock.h"
#include "platform/base/errors.h"
#include "platform/io/filetable.h"
#include "platform/node/node.h"
#include "platform/proc/pair.h"
#include "platform/proc/proc.h"
#include "platform/proc/procinfo.h"
#include "platform/proc/registry.h"

extern char** environ;

namespace {

// The pids of this process's live children (their ends are posted anyway).
std::set<int32_t>& own_children() {
  static std::set<int32_t> s;
  return s;
}

struct CHILD {
  pid_t pid = -1;
  int pidfd = -1;
  int rfd = -1;
  bool nowait = false;
  int32_t tag = 0;
  bool ready = false;
  bool failed = false;
  int16_t fail_detail = 0;
  int pair_fd = -1;  // the channel to a backup we create
  PLAT_PROC_REC rec;
};

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool part_ok(const std::string& p, size_t max) {
  if (p.empty() || p.size() > max || !std::isalpha(static_cast<unsigned char>(p[0]))) return false;
  for (char c : p)
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  return true;
}

// "[\NODE.]$VOL.SUBVOL.FILE" -> its path in the node; *detail 13 a bad name,
// 14 no such volume or node.
std::string program_path(std::string name, int16_t* detail) {
  name = upper(name);
  if (!name.empty() && name[0] == '\\') {
    size_t dot = name.find('.');
    if (dot == std::string::npos || name.substr(0, dot) != NODE_CURRENT().node_name) {
      *detail = FENOSUCHDEV;
      return {};
    }
    name = name.substr(dot + 1);
  }
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t dot = name.find('.', start);
    parts.push_back(name.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  if (parts.size() != 3 || parts[0].size() < 2 || parts[0][0] != '$' || !part_ok(parts[0].substr(1), 6) ||
      !part_ok(parts[1], 8) || !part_ok(parts[2], 8)) {
    *detail = FEBADNAME;
    return {};
  }
  std::string vol = NODE_VOLUME_PATH(parts[0]);
  if (vol.empty()) {
    *detail = FENOSUCHDEV;
    return {};
  }
  return vol + "/" + parts[1] + "/" + parts[2];
}

std::string handle_hex(const int16_t* h) {
  std::string s;
  char b[8];
  for (int i = 0; i < 10; ++i) {
    std::snprintf(b, sizeof b, "%s%04x", i ? "," : "", static_cast<uint16_t>(h[i]));
    s += b;
  }
  return s;
}

std::string generated_name() {
  static unsigned counter = 0;
  const char* digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  for (int tries = 0; tries < 2000; ++tries) {
    unsigned v = (static_cast<unsigned>(getpid()) * 7919u + counter++) % (36u * 36u * 36u);
    std::string n = "$Z";
    n += digits[v / 1296];
    n += digits[(v / 36) % 36];
    n += digits[v % 36];
    if (!PLAT_PROC_FIND_NAME(n, nullptr)) return n;
  }
  return {};
}

void post_system(std::vector<char> data) {
  auto* m = new PLAT_RECEIVE_MSG;
  m->error = FESYSMESS;
  m->receive_info[3] = -1;  // the null sender: no opener has it
  m->data = std::move(data);
  PLAT_RECEIVE_POST(m);
}

void post_create_done(CHILD* c, int16_t error, int16_t detail) {
  std::vector<char> d(40, 0);
  be_put_i16(d.data(), 0, PLAT_MSG_CREATE_DONE);
  be_put_i32(d.data(), 2, c->tag);
  int16_t h[10];
  PROCESSHANDLE_NULLIT_(h);
  std::string desc;
  if (error == FEOK) {
    PLAT_PROC_HANDLE_OF(c->rec, h);
    desc = PLAT_PROC_DESCRIPTOR(c->rec);
  }
  for (int i = 0; i < 10; ++i) be_put_i16(d.data(), 6 + 2 * static_cast<size_t>(i), h[i]);
  be_put_i16(d.data(), 26, error);
  be_put_i16(d.data(), 28, detail);
  be_put_i16(d.data(), 30, static_cast<int16_t>(desc.size()));
  d.insert(d.end(), desc.begin(), desc.end());
  post_system(std::move(d));
}

// status: a wait status; -1 for a process that is no child of this one,
// whose status only its parent learns: an abnormal end of status -1.
void post_deletion(const PLAT_PROC_REC& rec, int status) {
  std::vector<char> d(80, 0);
  be_put_i16(d.data(), 0, PLAT_MSG_DELETION);
  int16_t h[10];
  PLAT_PROC_HANDLE_OF(rec, h);
  for (int i = 0; i < 10; ++i) be_put_i16(d.data(), 2 + 2 * static_cast<size_t>(i), h[i]);
  int code = 0;
  bool abnormal = false;
  if (status == -1) {
    code = -1;
    abnormal = true;
  } else if (WIFEXITED(status)) {
    code = WEXITSTATUS(status);
    abnormal = code != 0;
  } else if (WIFSIGNALED(status)) {
    code = 128 + WTERMSIG(status);
    // A stop asked for (SIGTERM) is a normal end; another signal is not.
    abnormal = WTERMSIG(status) != SIGTERM;
  }
  be_put_i16(d.data(), 22, abnormal ? 1 : 0);
  be_put_i32(d.data(), 24, code);
  std::string desc = PLAT_PROC_DESCRIPTOR(rec);
  be_put_i16(d.data(), 70, 80);
  be_put_i16(d.data(), 72, static_cast<int16_t>(desc.size()));
  d.insert(d.end(), desc.begin(), desc.end());
  post_system(std::move(d));
}

// Reads the child's readiness report: 'R' ready, 'E' + detail failed; EOF
// without a report is a child that died first. True when the report is in.
bool read_ready(CHILD* c, bool block) {
  for (;;) {
    if (block) {
      pollfd p{c->rfd, POLLIN, 0};
      if (poll(&p, 1, -1) < 0 && errno == EINTR) continue;
    }
    char b[3] = {0, 0, 0};
    ssize_t n = read(c->rfd, b, sizeof b);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return false;
    if (n >= 1 && b[0] == 'R') {
      c->ready = true;
      c->rec.start = PLAT_PROC_START_TIME(c->pid);
      if (c->pair_fd >= 0) {
        int16_t h[10];
        PLAT_PROC_HANDLE_OF(c->rec, h);
        plat_pair_started(c->pair_fd, h);
      }
    } else {
      c->failed = true;
      c->fail_detail = n >= 3 && b[0] == 'E' ? be_get_i16(b, 1) : int16_t{FEPATHDOWN};
    }
    return true;
  }
}

void child_ended(CHILD* c);

void pidfd_ready(void* ctx, int, uint32_t) { child_ended(static_cast<CHILD*>(ctx)); }

void finish_ready(CHILD* c) {
  PLAT_IO_UNWATCH(c->rfd);
  close(c->rfd);
  c->rfd = -1;
  if (c->nowait) post_create_done(c, c->failed ? int16_t{1} : int16_t{FEOK}, c->failed ? c->fail_detail : 0);
}

void rfd_ready(void* ctx, int, uint32_t) {
  auto* c = static_cast<CHILD*>(ctx);
  if (read_ready(c, false)) finish_ready(c);
}

void child_ended(CHILD* c) {
  if (c->rfd >= 0 && read_ready(c, false)) finish_ready(c);
  int status = 0;
  if (waitpid(c->pid, &status, WNOHANG) != c->pid) return;  // not yet
  PLAT_IO_UNWATCH(c->pidfd);
  close(c->pidfd);
  c->pidfd = -1;
  if (c->rfd >= 0) {
    c->failed = true;
    c->fail_detail = FEPATHDOWN;
    finish_ready(c);
  }
  if (c->ready) post_deletion(c->rec, status);
  plat_pair_ended(c->pair_fd);
  own_children().erase(c->pid);
  delete c;
}

// A watched process that is no child of this one.
struct WATCHED {
  int pidfd = -1;
  PLAT_PROC_REC rec;
};

std::set<int32_t>& watched_pids() {
  static std::set<int32_t> s;
  return s;
}

void watched_ended(void* ctx, int, uint32_t) {
  auto* w = static_cast<WATCHED*>(ctx);
  PLAT_IO_UNWATCH(w->pidfd);
  close(w->pidfd);
  watched_pids().erase(w->rec.pid);
  post_deletion(w->rec, -1);
  delete w;
}

// Priority p is carried out as nice (150 - p) / 5 (so 150 and above run at
// nice 0, and the process list reads back 150 - 5 x nice), never below the
// creator's own nice value: a child never runs ahead of its creator.
int nice_for(int16_t priority) {
  errno = 0;
  int now = getpriority(PRIO_PROCESS, 0);
  if (errno != 0) now = 0;
  int want = priority < 150 ? (150 - priority + 4) / 5 : 0;
  return std::min(19, std::max(now, want));
}

bool g_children_end_with_me = false;
int32_t g_children_wait_ms = 0;

}  // namespace

void PLAT_PROC_SET_CHILDREN_END_WITH_ME(bool on) { g_children_end_with_me = on; }

void PLAT_PROC_SET_CHILDREN_WAIT_FOR_PAIR(int32_t wait_ms) { g_children_wait_ms = std::max<int32_t>(wait_ms, 0); }

int16_t PLAT_PROC_WATCH_END(const int16_t* handle) {
  PLAT_PROC_REC r;
  if (handle == nullptr || !PLAT_PROC_OF_HANDLE(handle, &r)) return FENOTFOUND;
  if (r.pid == getpid()) return FEINVALOP;
  if (own_children().count(r.pid) != 0 || watched_pids().count(r.pid) != 0) return FEOK;
  int fd = static_cast<int>(syscall(SYS_pidfd_open, r.pid, 0));
  if (fd < 0) return errno == ESRCH ? int16_t{FENOTFOUND} : int16_t{FENOSPACE};
  // The pid may have been reused between the record's read and the open.
  if (!PLAT_PROC_ALIVE(r.pid, r.start)) {
    close(fd);
    return FENOTFOUND;
  }
  fcntl(fd, F_SETFD, FD_CLOEXEC);
  auto* w = new WATCHED;
  w->pidfd = fd;
  w->rec = r;
  if (PLAT_IO_WATCH(fd, EPOLLIN, watched_ended, w) != 0) {
    close(fd);
    delete w;
    return FENOSPACE;
  }
  watched_pids().insert(r.pid);
  return FEOK;
}

int16_t PROCESS_CREATE_(const char* program_file, int16_t program_len, const char*, int16_t, const char*, int16_t,
                        const char*, int16_t, int16_t priority, int16_t processor, int16_t* handle,
                        int16_t* error_detail, int16_t name_option, const char* name, int16_t name_len,
                        char* descriptor, int16_t descriptor_max, int16_t* descriptor_len, int32_t nowait_tag,
                        const char* hometerm, int16_t hometerm_len) {
  int16_t dummy = 0;
  if (error_detail == nullptr) error_detail = &dummy;
  *error_detail = 0;
  if (descriptor_len) *descriptor_len = 0;
  if (handle) PROCESSHANDLE_NULLIT_(handle);
  auto param_error = [&](int16_t position) {
    *error_detail = position;
    return int16_t{2};
  };
  if (program_file == nullptr || program_len <= 0 || program_len > 47) return param_error(1);
  if (priority != -1 && (priority < 1 || priority > 199)) return param_error(5);
  if (processor < -1 || processor >= PLAT_PROC_CPU_COUNT()) return param_error(6);
  if (name_option < 0 || name_option > 3) return param_error(9);
  if (int32_t st = PROCESSORSTATUS(); processor >= 0 && processor < (st >> 16) && !(st & (0x8000 >> processor))) {
    *error_detail = FEPATHDOWN;  // that CPU is down
    return 1;
  }
  // A process created in no CPU in particular still runs in one: the CPU
  // it is listed in is the one whose cores it runs on (its creator's when
  // the creator runs in one, else the CPUs in turn). It is not ended by
  // that CPU's failure as one created in its CPU is.
  bool chosen = false;
  if (processor == -1) {
    int16_t c = PLAT_PROC_CHOOSE_CPU();
    int32_t st = PROCESSORSTATUS();
    if (c >= 0 && c < PLAT_PROC_CPU_COUNT() && !(c < (st >> 16) && !(st & (0x8000 >> c)))) {
      processor = c;
      chosen = true;
    }
  }
  std::string pname;
  if (name_option == 1) {
    if (name == nullptr || name_len <= 0) return param_error(10);
    pname = PLAT_PROC_CHECK_NAME(std::string(name, static_cast<size_t>(name_len)));
    if (pname.empty()) return param_error(10);
    if (!NODE_VOLUME_PATH(pname).empty() || PLAT_PROC_FIND_NAME(pname, nullptr)) {
      *error_detail = FEINUSE;
      return 1;
    }
  } else if (name_option == 3) {
    // The backup of the caller's named pair.
    pname = PLAT_PROC_ME().name;
    if (pname.empty() || PLAT_PAIR_IS_BACKUP()) return param_error(9);
  } else if (name_option == 2) {
    pname = generated_name();
    if (pname.empty()) {
      *error_detail = FEINUSE;
      return 1;
    }
  }
  std::string program(program_file, static_cast<size_t>(program_len));
  int16_t detail = 0;
  std::string path = program_path(program, &detail);
  if (path.empty()) {
    *error_detail = detail;
    return 1;
  }
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0 || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    *error_detail = FENOTFOUND;
    return 1;
  }
  if (access(path.c_str(), X_OK) != 0) {
    *error_detail = FESECVIOL;
    return 1;
  }
  // The creator is a member of the node, so the child can name its mom.
  if (int16_t e = PLAT_PROC_JOIN(); e != FEOK) {
    *error_detail = e;
    return 1;
  }
  int pair_own = -1, pair_child = -1;
  if (name_option == 3) {
    if (int16_t e = plat_pair_prepare(&pair_child, &pair_own); e != FEOK) {
      *error_detail = e;
      return 1;
    }
  }
  auto drop_pair = [&] {
    if (pair_own >= 0) close(pair_own);
    if (pair_child >= 0) close(pair_child);
    pair_own = pair_child = -1;
  };
  int pfd[2];
  if (pipe2(pfd, O_CLOEXEC) != 0) {
    drop_pair();
    *error_detail = FENOSPACE;
    return 1;
  }
  // The write end goes to fd 3 of the child; keep it off 3 here so that the
  // dup2 really happens (and clears close-on-exec).
  int wfd = fcntl(pfd[1], F_DUPFD_CLOEXEC, 10);
  close(pfd[1]);
  int16_t mom[10];
  PROCESSHANDLE_GETMINE_(mom);
  int16_t prio = priority == -1 ? PLAT_PROC_ME().priority : priority;
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e)
    if (std::strncmp(*e, "KAVO_PROC_", 10) != 0 && std::strncmp(*e, "KAVO_NODE=", 10) != 0 &&
        (hometerm == nullptr || std::strncmp(*e, "KAVO_HOMETERM=", 14) != 0))
      env.emplace_back(*e);
  env.push_back("KAVO_NODE=" + NODE_CURRENT().root);
  env.push_back("KAVO_PROC_MOM_PID=" + std::to_string(getpid()));
  env.push_back("KAVO_PROC_MOM=" + handle_hex(mom));
  env.push_back("KAVO_PROC_READY_FD=3");
  env.push_back("KAVO_PROC_STARTUP=1");
  env.push_back("KAVO_PROC_PRIORITY=" + std::to_string(prio));
  env.push_back("KAVO_PROC_NICE=" + std::to_string(nice_for(prio)));
  env.push_back("KAVO_PROC_PROGRAM=" + upper(program));
  if (!pname.empty()) env.push_back("KAVO_PROC_NAME=" + pname);
  if (name_option == 3) env.push_back("KAVO_PROC_PAIR=2");
  else if (g_children_end_with_me && g_children_wait_ms > 0 && !PLAT_PROC_ME().name.empty()) {
    env.push_back("KAVO_PROC_ENDS_WITH_MOM=2");
    env.push_back("KAVO_PROC_ADOPT_WAIT_MS=" + std::to_string(g_children_wait_ms));
  } else if (g_children_end_with_me) {
    env.push_back("KAVO_PROC_ENDS_WITH_MOM=1");
  }
  if (processor >= 0) env.push_back("KAVO_PROC_CPU=" + std::to_string(processor));
  if (chosen) env.push_back("KAVO_PROC_CPU_CHOSEN=1");
  if (hometerm != nullptr && hometerm_len > 0)
    env.push_back("KAVO_HOMETERM=" + std::string(hometerm, static_cast<size_t>(hometerm_len)));
  std::vector<char*> envp;
  for (auto& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::string arg0 = path;
  char* argv[] = {arg0.data(), nullptr};
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, wfd, 3);
  int pair_fd4 = -1;
  if (pair_child >= 0) {
    // The backup's end of the pair channel is its fd 4.
    pair_fd4 = fcntl(pair_child, F_DUPFD_CLOEXEC, 10);
    close(pair_child);
    pair_child = pair_fd4;
    posix_spawn_file_actions_adddup2(&fa, pair_child, 4);
  }
  // A process has no standard input or output of its own: what it prints goes
  // where its creator's errors go (the home terminal without KAVO_HOMETERM),
  // and it holds no pipe its creator's caller may be reading to its end.
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&fa, 2, 1);
  // A process created in a CPU starts on that CPU's cores: the spawning
  // thread takes their mask for the spawn (the child inherits it), so no
  // listing sees the new process on another core before its start-up binds
  // it.
  cpu_set_t was, cores;
  bool moved = processor >= 0 && PLAT_PROC_CPU_CORES(processor, &cores) &&
               sched_getaffinity(0, sizeof was, &was) == 0 && sched_setaffinity(0, sizeof cores, &cores) == 0;
  // The child starts with no signal blocked and SIGTERM at its default,
  // whatever the spawning task had: a stop, or its creator's end, reaches it.
  posix_spawnattr_t sa;
  posix_spawnattr_init(&sa);
  sigset_t none, term;
  sigemptyset(&none);
  sigemptyset(&term);
  sigaddset(&term, SIGTERM);
  posix_spawnattr_setsigmask(&sa, &none);
  posix_spawnattr_setsigdefault(&sa, &term);
  posix_spawnattr_setflags(&sa, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, path.c_str(), &fa, &sa, argv, envp.data());
  posix_spawnattr_destroy(&sa);
  if (moved) sched_setaffinity(0, sizeof was, &was);
  posix_spawn_file_actions_destroy(&fa);
  close(wfd);
  if (pair_child >= 0) close(pair_child);
  pair_child = -1;
  if (rc != 0) {
    drop_pair();
    close(pfd[0]);
    *error_detail = rc == EACCES ? int16_t{FESECVIOL} : int16_t{FENOTFOUND};
    return 1;
  }
  auto* c = new CHILD;
  c->pid = pid;
  own_children().insert(pid);
  c->rfd = pfd[0];
  c->pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  c->rec.pid = pid;
  c->rec.pin = pid;
  c->rec.cpu = processor >= 0 ? processor : PLAT_PROC_DEFAULT_CPU(pid);
  c->rec.name = pname;
  c->rec.priority = prio;
  c->rec.program = upper(program);
  if (name_option == 3) {
    c->rec.pair_role = 2;
    c->pair_fd = pair_own;
    PROCESSHANDLE_GETMINE_(c->rec.pair_other);
  }
  if (nowait_tag != PLAT_CREATE_WAITED) {
    c->nowait = true;
    c->tag = nowait_tag;
    fcntl(c->rfd, F_SETFL, O_NONBLOCK);
    PLAT_IO_WATCH(c->rfd, EPOLLIN, rfd_ready, c);
    if (c->pidfd >= 0) PLAT_IO_WATCH(c->pidfd, EPOLLIN, pidfd_ready, c);
    return FEOK;
  }
  read_ready(c, true);
  close(c->rfd);
  c->rfd = -1;
  if (c->failed) {
    *error_detail = c->fail_detail;
    if (c->pidfd >= 0) {
      PLAT_IO_WATCH(c->pidfd, EPOLLIN, pidfd_ready, c);  // reaps it
    } else {
      own_children().erase(c->pid);
      delete c;
    }
    return 1;
  }
  if (handle) PLAT_PROC_HANDLE_OF(c->rec, handle);
  std::string desc = PLAT_PROC_DESCRIPTOR(c->rec);
  if (descriptor != nullptr) {
    size_t n = std::min<size_t>(desc.size(), static_cast<size_t>(std::max<int16_t>(descriptor_max, 0)));
    std::memcpy(descriptor, desc.data(), n);
    if (descriptor_len) *descriptor_len = static_cast<int16_t>(n);
  } else if (descriptor_len) {
    *descriptor_len = static_cast<int16_t>(desc.size());
  }
  if (c->pidfd >= 0) PLAT_IO_WATCH(c->pidfd, EPOLLIN, pidfd_ready, c);
  return FEOK;
}
