// Process pairs: the pair channel, checkpoints, the backup's monitor and
// takeover, pair information, and the CPU and node events.
#include "platform/proc/pair.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/base/bigendian.h"
#include "platform/base/clock.h"
#include "platform/base/errors.h"
#include "platform/io/filetable.h"
#include "platform/node/node.h"
#include "platform/proc/proc.h"
#include "platform/proc/procinfo.h"
#include "platform/proc/registry.h"

namespace {

// Moves memory areas from one member to the other as single packets, and turns CPU and node
// changes into queued system messages. On the sending side, plat_pair_prepare and
// plat_pair_started set up the channel that CHECKPOINTX writes to. On the receiving side,
// CHECKMONITOR collects frames into the kept map until the primary is gone, then takes the lock
// and name and copies the kept bytes into the registered areas. Areas must therefore be registered
// before CHECKMONITOR is called. Separately, an inotify watch on the sim directory drives
// check_events. Both halves keep their state in per-process singletons that take no lock.
constexpr int BACKUP_CHANNEL_FD = 4;
constexpr uint8_t FRAME_CHECKPOINT = 1;
// Byte 0 is the frame type, bytes 2-3 the area id and bytes 4-7 the payload length, big-endian; a
// 16-byte area makes a 24-byte packet.
constexpr int FRAME_HDR = 8;

struct AREA {
  // Points into the caller's memory, which must stay valid: CHECKPOINTX reads through it and
  // CHECKMONITOR writes through it long after registration.
  void* address = nullptr;
  int32_t length = 0;
};

struct PAIR {
  std::map<int16_t, AREA> areas;              // registered
  std::map<int16_t, std::vector<char>> kept;  // stored in the backup
  int backup_fd = -1;                         // primary: the channel to the backup
  // Stays open after it is taken, because closing the descriptor would give up the flock.
  int lock_fd = -1;                           // primary: the name lock
  // The backup's monitor.
  int channel = -1;
  // Also set when fd 4 was not open at the first look, so that take_channel does not try again.
  bool channel_eof = false;
  bool primary_gone = false;
  bool taken_over = false;
};

PAIR& pair() {
  static PAIR p;
  return p;
}

bool is_null(const int16_t* h) {
  for (int i = 0; i < 10; ++i)
    if (h[i] != -1) return false;
  return true;
}

// Drops the first character, so "$ABC" gives names/ABC.lock; the name must not be empty, or substr
// throws.
std::string lock_path(const std::string& name) {
  return PLAT_PROC_DIR() + "/names/" + name.substr(1) + ".lock";
}

// Takes the name lock; waits at most wait_ms for it. The fd, or -1.
int take_lock(const std::string& name, int wait_ms) {
  mkdir(PLAT_PROC_DIR().c_str(), 0755);
  mkdir((PLAT_PROC_DIR() + "/names").c_str(), 0755);
  int fd = open(lock_path(name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return -1;
  // The deadline is tested after an attempt, so a wait of 0 still tries the lock once.
  int64_t until = PLAT_REAL_MONO_US() + int64_t{wait_ms} * 1000;
  for (;;) {
    // flock has no timeout of its own, hence the non-blocking attempts 20 ms apart.
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
    if (errno != EWOULDBLOCK && errno != EINTR) break;
    if (PLAT_REAL_MONO_US() >= until) break;
    usleep(20000);
  }
  close(fd);
  return -1;
}

// Reads the frames waiting on the backup's channel.
void drain_channel() {
  PAIR& p = pair();
  if (p.channel < 0) return;
  // Sized for the largest frame: each recv takes one whole packet, and bytes that do not fit would
  // be lost.
  std::vector<char> b(FRAME_HDR + PAIR_AREA_MAX);
  for (;;) {
    ssize_t n = recv(p.channel, b.data(), b.size(), MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return;  // nothing more for now
    // Frames carry at least a header, so zero bytes can only mean that the other end is closed.
    if (n == 0) {
      p.channel_eof = true;
      return;
    }
    if (n < FRAME_HDR || static_cast<uint8_t>(b[0]) != FRAME_CHECKPOINT) continue;
    int16_t id = be_get_i16(b.data(), 2);
    uint32_t len = be_get_u32(b.data(), 4);
    if (len != static_cast<uint32_t>(n - FRAME_HDR)) continue;  // not a whole frame: ignored
    // Replaces the earlier bytes entirely, so a shorter checkpoint also shortens what is stored.
    p.kept[id].assign(b.data() + FRAME_HDR, b.data() + n);
  }
}

void channel_ready(void*, int, uint32_t events) {
  drain_channel();
  if (events & (EPOLLHUP | EPOLLRDHUP)) {
    // Frames queued before the other end closed can still be read after the hangup.
    drain_channel();
    pair().channel_eof = true;
  }
}

void primary_pidfd_ready(void*, int, uint32_t) { pair().primary_gone = true; }

// The high half of the status is the number of CPUs, the low half a mask with CPU 0 in bit 15:
// 0x0004A000 means four CPUs, of which 0 and 2 are up.
bool cpu_is_up(int16_t cpu) {
  int32_t st = PROCESSORSTATUS();
  return cpu >= 0 && cpu < (st >> 16) && (st & (0x8000 >> cpu)) != 0;
}

// ---- CPU and node events ----

struct EVENTS {
  int ifd = -1;
  uint16_t cpu_mask = 0;
  int16_t own_cpu = -1;  // the CPU this process was created in, when it fails with it
  bool net = false;
  int32_t last_status = 0;
  long net_offset = 0;
};

EVENTS& events() {
  static EVENTS e;
  return e;
}

std::string sim_dir() { return NODE_CURRENT().root + "/sim"; }
std::string net_path() { return sim_dir() + "/net"; }

long file_size(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : 0;
}

void post_system(const std::vector<char>& d) {
  auto* m = new PLAT_RECEIVE_MSG;
  m->error = FESYSMESS;
  m->receive_info[3] = -1;
  m->data = d;
  PLAT_RECEIVE_POST(m);
}

void check_events() {
  EVENTS& e = events();
  int32_t st = PROCESSORSTATUS();
  // A process created in a CPU ends with it, as it would on a CPU failure;
  // the members of a pair are left to the pair's own takeover.
  if (e.own_cpu >= 0 && e.own_cpu < 16 && e.own_cpu < (st >> 16) && (st & (0x8000 >> e.own_cpu)) == 0 &&
      PLAT_PROC_ME().pair_role == 0)
    raise(SIGKILL);
  if (e.cpu_mask != 0 && st != e.last_status) {
    int n = st >> 16;
    for (int k = 0; k < n && k < 16; ++k) {
      bool was = (e.last_status & (0x8000 >> k)) != 0, now = (st & (0x8000 >> k)) != 0;
      // Only a change in a requested CPU is reported: with mask 0x4000, a status going from 0xF000
      // to 0xB000 in its low half posts one message, down for CPU 1.
      if (was == now || !(e.cpu_mask & (0x8000u >> k))) continue;
      std::vector<char> d(4, 0);
      be_put_i16(d.data(), 0, now ? PLAT_MSG_CPU_UP : PLAT_MSG_CPU_DOWN);
      be_put_i16(d.data(), 2, static_cast<int16_t>(k));
      post_system(d);
    }
  }
  // Updated even when no CPU is asked for, so that old changes are not reported later.
  e.last_status = st;
  if (e.net) {
    std::ifstream in(net_path());
    if (!in) return;
    in.seekg(e.net_offset);
    std::string line;
    while (std::getline(in, line)) {
      // The offset has not moved yet, so the next call reads this line again from its start.
      if (in.eof()) break;  // a line still being written
      // Moved before parsing, so a malformed line is skipped once and not met again.
      e.net_offset = static_cast<long>(in.tellg());
      int kind = 0;
      long node = 0;
      int cpu = 0;
      // Two numbers are enough, as only the remote CPU event uses the third; it stays 0 when
      // missing.
      if (std::sscanf(line.c_str(), "%d %ld %d", &kind, &node, &cpu) < 2) continue;
      std::vector<char> d(12, 0);
      be_put_i16(d.data(), 0, static_cast<int16_t>(kind));
      if (kind == PLAT_MSG_REMOTE_CPU_DOWN) {
        be_put_i32(d.data(), 2, static_cast<int32_t>(node));
        be_put_i16(d.data(), 6, static_cast<int16_t>(cpu));
      } else if (kind == PLAT_MSG_NODE_DOWN) {
        be_put_i32(d.data(), 8, static_cast<int32_t>(node));
      } else {
        continue;
      }
      post_system(d);
    }
  }
}

void inotify_ready(void*, int fd, uint32_t) {
  char buf[4096];
  // The events' contents do not matter, only that something changed; the descriptor is
  // non-blocking, so the loop ends once the queue is empty.
  while (read(fd, buf, sizeof buf) > 0) {
  }
  check_events();
}

// Does nothing once the watch exists; after a failure ifd is -1 again, so a later call retries.
void watch_events() {
  EVENTS& e = events();
  if (e.ifd >= 0) return;
  mkdir(sim_dir().c_str(), 0755);
  e.last_status = PROCESSORSTATUS();
  e.ifd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (e.ifd < 0) return;
  // Watches the directory, not the files, so they may be created later or replaced by a rename.
  if (inotify_add_watch(e.ifd, sim_dir().c_str(), IN_CLOSE_WRITE | IN_MOVED_TO | IN_MODIFY) < 0 ||
      PLAT_IO_WATCH(e.ifd, EPOLLIN, inotify_ready, nullptr) != 0) {
    close(e.ifd);
    e.ifd = -1;
  }
}

void take_channel() {
  PAIR& p = pair();
  if (p.channel >= 0 || p.channel_eof) return;
  if (fcntl(BACKUP_CHANNEL_FD, F_GETFD) < 0) {
    p.channel_eof = true;
    return;
  }
  // The descriptor had to survive exec to get here; from now on it must not pass to programs this
  // process starts.
  fcntl(BACKUP_CHANNEL_FD, F_SETFD, FD_CLOEXEC);
  fcntl(BACKUP_CHANNEL_FD, F_SETFL, O_NONBLOCK);
  p.channel = BACKUP_CHANNEL_FD;
}

}  // namespace

int16_t PLAT_CHECKPOINT_AREA(int16_t area_id, void* address, int32_t length) {
  if (area_id <= 0 || address == nullptr || length < 0 || length > PAIR_AREA_MAX) return FEINVALOP;
  // Registering an id again replaces its earlier address and length.
  pair().areas[area_id] = AREA{address, length};
  return FEOK;
}

int16_t CHECKPOINTX(int16_t area_id, const void* buffer, int32_t count) {
  PAIR& p = pair();
  if (area_id <= 0) return FEINVALOP;
  // The registered length replaces count here, whereas a caller's own buffer with the default
  // count of -1 is refused below.
  if (buffer == nullptr) {
    auto it = p.areas.find(area_id);
    if (it == p.areas.end()) return FEINVALOP;
    buffer = it->second.address;
    count = it->second.length;
  }
  if (count < 0 || count > PAIR_AREA_MAX) return FEINVALOP;
  if (p.backup_fd < 0) return FEPATHDOWN;
  std::vector<char> b(FRAME_HDR + static_cast<size_t>(count), 0);
  b[0] = static_cast<char>(FRAME_CHECKPOINT);
  be_put_i16(b.data(), 2, area_id);
  be_put_u32(b.data(), 4, static_cast<uint32_t>(count));
  if (count > 0) std::memcpy(b.data() + FRAME_HDR, buffer, static_cast<size_t>(count));
  int64_t until = PLAT_REAL_MONO_US() + 5000000;
  for (;;) {
    // Without MSG_NOSIGNAL, sending to a backup that has ended would raise SIGPIPE and could end
    // the primary.
    ssize_t n = send(p.backup_fd, b.data(), b.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n == static_cast<ssize_t>(b.size())) return FEOK;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      int64_t left = (until - PLAT_REAL_MONO_US()) / 1000;
      if (left <= 0) return FETIMEDOUT;
      pollfd q{p.backup_fd, POLLOUT, 0};
      // Waits in slices of at most 250 ms, and the loop rechecks the 5 s deadline after each.
      poll(&q, 1, static_cast<int>(std::min<int64_t>(left, 250)));
      continue;
    }
    return FEPATHDOWN;
  }
}

bool PLAT_PAIR_IS_BACKUP() { return PLAT_PROC_ME().pair_role == 2 && !pair().taken_over; }

int16_t CHECKMONITOR() {
  if (!PLAT_PAIR_IS_BACKUP()) return -1;
  PAIR& p = pair();
  PLAT_PROC_JOIN();
  take_channel();
  PLAT_PROC_REC me = PLAT_PROC_ME();
  PLAT_PROC_REC primary;
  bool known = PLAT_PROC_OF_HANDLE(me.pair_other, &primary);
  int pidfd = known ? static_cast<int>(syscall(SYS_pidfd_open, primary.pid, 0)) : -1;
  // Comparing the start time catches a pid that was reused before the pidfd was opened.
  if (pidfd < 0 || !PLAT_PROC_ALIVE(primary.pid, primary.start)) p.primary_gone = true;
  if (p.channel >= 0) PLAT_IO_WATCH(p.channel, EPOLLIN | EPOLLRDHUP, channel_ready, nullptr);
  if (pidfd >= 0) PLAT_IO_WATCH(pidfd, EPOLLIN, primary_pidfd_ready, nullptr);
  int16_t reason = PAIR_TAKEOVER_PRIMARY_DIED;
  while (!p.primary_gone) {
    // CPU states are polled here, so a round lasts at most about 50 ms before they are looked at
    // again.
    PLAT_IO_ROUND(PLAT_MONO_US() + PLAT_REAL_TO_NODE_US(50000));
    // Checked again so that a primary that died during the round is reported as died, not as a CPU
    // failure.
    if (p.primary_gone) break;
    if (!cpu_is_up(me.cpu)) {
      // Our own CPU failed: a backup does not outlive it.
      std::fprintf(stderr, "%s: backup ends, its CPU %d is down\n", me.name.c_str(), me.cpu);
      PLAT_PROC_LEAVE();
      _exit(251);
    }
    if (known && !cpu_is_up(primary.cpu)) {
      // The primary's CPU failed: it ends with its CPU.
      reason = PAIR_TAKEOVER_CPU_DOWN;
      // Signalling through the pidfd cannot hit another process that has since received the same
      // pid.
      if (pidfd >= 0) syscall(SYS_pidfd_send_signal, pidfd, SIGKILL, nullptr, 0);
      pollfd q{pidfd, POLLIN, 0};
      // A pidfd becomes readable when its process ends; the lock and name are wanted next, so up
      // to 2 s are given for that.
      if (pidfd >= 0) poll(&q, 1, 2000);
      break;
    }
  }
  if (pidfd >= 0) {
    PLAT_IO_UNWATCH(pidfd);
    close(pidfd);
  }
  // Checkpoints sent just before the primary ended may still be queued, and closing the channel
  // would discard them.
  drain_channel();
  if (p.channel >= 0) {
    PLAT_IO_UNWATCH(p.channel);
    close(p.channel);
    p.channel = -1;
  }
  // The name: the lock (free once the primary has ended), then the socket.
  p.lock_fd = take_lock(me.name, 2000);
  int16_t e = PLAT_PROC_TAKE_NAME();
  // Up to 20 more tries 50 ms apart, about one second, while the name is still in use.
  for (int tries = 0; e == FEINUSE && tries < 20; ++tries) {
    usleep(50000);
    e = PLAT_PROC_TAKE_NAME();
  }
  if (e != FEOK) std::fprintf(stderr, "%s: takeover cannot bind the name (error %d)\n", me.name.c_str(), e);
  p.taken_over = true;
  for (auto& [id, bytes] : p.kept) {
    auto it = p.areas.find(id);
    if (it == p.areas.end()) continue;
    // The smaller length wins: 100 stored bytes for a 64-byte area copy 64, and 40 stored bytes
    // leave the area's last 24 untouched.
    size_t n = std::min(bytes.size(), static_cast<size_t>(it->second.length));
    if (n > 0) std::memcpy(it->second.address, bytes.data(), n);
  }
  return reason;
}

int32_t PLAT_CHECKPOINT_STORED(int16_t area_id, void* buffer, int32_t max) {
  PAIR& p = pair();
  // A backup may call this before CHECKMONITOR, so waiting frames are fetched first; after the
  // takeover the kept bytes alone answer.
  if (PLAT_PAIR_IS_BACKUP()) {
    take_channel();
    drain_channel();
  }
  auto it = p.kept.find(area_id);
  if (it == p.kept.end()) return -1;
  // A negative max counts as 0, so 0 can mean "stored, but no room", while -1 means nothing is
  // stored.
  auto n = static_cast<int32_t>(std::min(it->second.size(), static_cast<size_t>(std::max(max, 0))));
  if (n > 0 && buffer != nullptr) std::memcpy(buffer, it->second.data(), static_cast<size_t>(n));
  return n;
}

int16_t PROCESS_GETPAIRINFO_(const int16_t* processhandle, char* pairname, int16_t maxlen, int16_t* pair_len,
                             int16_t* primary, int16_t* backup, const char* name, int16_t name_len) {
  // Outputs are cleared first, so that the early error returns leave defined values.
  if (pair_len) *pair_len = 0;
  if (primary) PROCESSHANDLE_NULLIT_(primary);
  if (backup) PROCESSHANDLE_NULLIT_(backup);
  PLAT_PROC_REC r;
  if (processhandle != nullptr && !is_null(processhandle)) {
    if (!PLAT_PROC_OF_HANDLE(processhandle, &r)) return 9;
  } else if (name != nullptr && name_len > 0) {
    std::string n = PLAT_PROC_CHECK_NAME(std::string(name, static_cast<size_t>(name_len)));
    if (n.empty()) return 2;
    if (!PLAT_PROC_FIND_NAME(n, &r)) return 9;
  } else {
    r = PLAT_PROC_ME();
  }
  if (r.name.empty()) {
    if (primary) PLAT_PROC_HANDLE_OF(r, primary);
    return 5;
  }
  if (pairname != nullptr) {
    std::string full = NODE_CURRENT().node_name + "." + r.name;
    // A longer name is cut to maxlen without an error, and no terminating zero is written.
    size_t n = std::min(full.size(), static_cast<size_t>(std::max<int16_t>(maxlen, 0)));
    std::memcpy(pairname, full.data(), n);
    if (pair_len) *pair_len = static_cast<int16_t>(n);
  }
  PLAT_PROC_REC prim = r, back;
  bool have_backup = false;
  if (r.pair_role == 2) {
    have_backup = true;
    back = r;
    // The primary's record cannot be found: the backup's handle is still given, with the code for
    // no complete pair.
    if (!PLAT_PROC_OF_HANDLE(r.pair_other, &prim)) {
      if (primary) PROCESSHANDLE_NULLIT_(primary);
      if (backup) PLAT_PROC_HANDLE_OF(back, backup);
      return 4;
    }
  } else if (r.pair_role == 1 && PLAT_PROC_OF_HANDLE(r.pair_other, &back) && back.pair_role == 2) {
    // The other record must still have the backup role; finding a process under the handle is not
    // enough.
    have_backup = true;
  }
  if (primary) PLAT_PROC_HANDLE_OF(prim, primary);
  if (!have_backup) return 4;
  if (backup) PLAT_PROC_HANDLE_OF(back, backup);
  return 0;
}

void PLAT_PROC_FAIL_WITH_CPU(int16_t cpu) {
  watch_events();
  events().own_cpu = cpu;
  // Checked at once, since a CPU that is already down would cause no further event.
  check_events();
}

void MONITORCPUS(uint16_t cpu_mask) {
  watch_events();
  events().cpu_mask = cpu_mask;
  // Starts from the present state, so only later changes are reported.
  events().last_status = PROCESSORSTATUS();
}

void MONITORNET(int16_t enable) {
  watch_events();
  EVENTS& e = events();
  // Events already in the file are skipped, but enabling again while enabled keeps the offset, so
  // unread lines are not lost.
  if (enable && !e.net) e.net_offset = file_size(net_path());
  e.net = enable != 0;
}

int PLAT_SIM_NET_EVENT(int16_t kind, int32_t node_number, int16_t cpu) {
  if (kind != PLAT_MSG_REMOTE_CPU_DOWN && kind != PLAT_MSG_NODE_DOWN) return -1;
  mkdir(sim_dir().c_str(), 0755);
  int fd = open(net_path().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return -1;
  char line[64];
  int n = std::snprintf(line, sizeof line, "%d %d %d\n", kind, node_number, cpu);
  // One appending write per line keeps lines of several writers apart.
  bool ok = write(fd, line, static_cast<size_t>(n)) == n;
  close(fd);
  return ok ? 0 : -1;
}

int16_t plat_pair_prepare(int* child_end, int* own_end) {
  const PLAT_PROC_REC& me = PLAT_PROC_ME();
  if (me.name.empty() || PLAT_PAIR_IS_BACKUP()) return FEINVALOP;
  PAIR& p = pair();
  // Taken for the first backup and kept for later ones; with no wait, a lock held elsewhere gives
  // FEINUSE at once.
  if (p.lock_fd < 0) {
    p.lock_fd = take_lock(me.name, 0);
    if (p.lock_fd < 0) return FEINUSE;
  }
  int sv[2];
  // SOCK_SEQPACKET keeps packet boundaries, which drain_channel relies on to read one frame per
  // recv.
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sv) != 0) return FENOSPACE;
  // Asks for 262144 bytes, so several large checkpoints can queue while the backup is busy; the
  // kernel may grant less.
  int sz = 4 * PAIR_AREA_MAX;
  for (int fd : sv) {
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &sz, sizeof sz);
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &sz, sizeof sz);
  }
  *own_end = sv[0];
  *child_end = sv[1];
  return FEOK;
}

void plat_pair_started(int own_end, const int16_t* backup_handle) {
  PAIR& p = pair();
  // Closes the channel of an earlier backup, but not the descriptor about to be stored.
  if (p.backup_fd >= 0 && p.backup_fd != own_end) close(p.backup_fd);
  p.backup_fd = own_end;
  PLAT_PROC_SET_PAIR(1, backup_handle);
}

void plat_pair_ended(int own_end) {
  PAIR& p = pair();
  if (own_end < 0) return;
  // The end given may belong to a failed creation or an older backup; the current channel is
  // forgotten only if it is the same one.
  if (p.backup_fd == own_end) p.backup_fd = -1;
  close(own_end);
}
