// The receive tasks of the run modes and the family check of internal
// messages.
#include "core/core_receive.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <set>
#include <tuple>

#include "core/core.h"
#include "core/core_psf.h"
#include "core/core_tasks.h"
#include "platform/base/bigendian.h"
#include "platform/base/clock.h"
#include "platform/base/errors.h"
#include "platform/io/fileio.h"
#include "platform/proc/proc.h"
#include "platform/proc/registry.h"
#include "runtime/lb_logmsg.h"
#include "runtime/lb_otable.h"
#include "runtime/lb_xmem.h"
#include "util/ut_item.h"
#include "util/ut_reply.h"
#include "util/ut_server.h"
#include "util/ut_service.h"

namespace {

constexpr int32_t COLLECTOR_READ_SIZE = 32000;
constexpr int32_t PCTRL_BLOCK_SIZE = 58784;
constexpr int16_t FE_SECURITY = 48;

std::set<int16_t>& reply_queues() {
  static std::set<int16_t> s;
  return s;
}

bool same(const int16_t* a, const int16_t* b) { return a[0] != -1 && b[0] != -1 && PROCESSHANDLE_COMPARE_(a, b) == 2; }

}  // namespace

void CORE_REPLY_QUEUE_ADD(int16_t q) { reply_queues().insert(q); }
void CORE_REPLY_QUEUE_REMOVE(int16_t q) { reply_queues().erase(q); }

void CORE_MSG_CLASSIFY(CORE_MSG& m) {
  std::memset(m.qual1, ' ', sizeof m.qual1);
  // The opener table's result and data-opener number, as the $RECEIVE task
  // kept them with the message.
  int16_t rc = 0;
  int32_t opener = 0;
  TDS_INFO_OTABLE(&rc, &opener);
  m.data_opener = opener;
  switch (rc) {
    case OT_RC_DATA_OPEN: m.rc = RC_OPEN; break;
    case OT_RC_DATA_CLOSE: m.rc = RC_CLOSE; break;
    case OT_RC_DATA_SYS: m.rc = RC_DATA_SYS; break;
    case OT_RC_DATA: m.rc = RC_DATA; break;
    case OT_RC_RAW: m.rc = RC_RAW; break;
    case OT_RC_SPECIAL: m.rc = RC_SPECIAL; break;
    case OT_RC_COMMAND: m.rc = RC_NONE; break;
    default: m.rc = m.info[0] == 0 ? RC_SYSMSG : RC_NONE; break;
  }
  if (m.info[2] >= 0) LB_OTABLE_OPENER_INFO(m.info[2], m.qual1);
}

int16_t CORE_MSG_TAG(const CORE_MSG& m) { return m.info[2]; }

namespace {

// A child whose creator's pair takes over: the wait (letting the other tasks
// run) until the new primary adopted it; the platform ends the process when
// none does. True when it was adopted after `since`.
bool adopted_after(int32_t since) {
  while (PLAT_PROC_AWAITS_ADOPTION()) TDS_DELAY(10);
  return PLAT_PROC_ADOPTIONS() != since;
}

}  // namespace

void MAIN_KAVO_WRITEREAD(int16_t* file, char* buffer, int32_t write_count, int32_t read_count, int32_t* done) {
  // The opens made before an adoption name the old primary's opener: the
  // message goes again on a new open to the new primary (once per adoption).
  static std::map<const int16_t*, int32_t> opened_at;
  for (;;) {
    if (*file < 0) {
      int16_t err = TDS_FILE_OPEN(SETTINGS.main_link, SETTINGS.main_link_len, file);
      if (err != 0 || *file < 0) {
        if (*file >= 0) TDS_FILE_CLOSE(file);
        *file = -1;
        int32_t before = PLAT_PROC_ADOPTIONS();
        if (adopted_after(before)) continue;
        UT_STOP_PROGRAM(0);
      }
      opened_at[file] = PLAT_PROC_ADOPTIONS();
    }
    WRITEREADX(*file, buffer, write_count, read_count);
    int16_t err = 0;
    FILE_GETINFO_(*file, &err);
    int32_t n = 0;
    if (err == 0) {
      int16_t f = *file;
      TDS_AWAITIOX(&f, nullptr, &n);
      TDS_FILE_GETINFO(*file, &err);
    }
    if (err != 0 && adopted_after(opened_at[file])) {
      TDS_FILE_CLOSE(file);
      *file = -1;
      continue;
    }
    if (err != 0) UT_STOP_PROGRAM(err);
    if (done != nullptr) *done = n;
    return;
  }
}

// ---- the family ----

int16_t CORE_FAMILY_MEMBER_PID(int32_t pid) {
  PLAT_PROC_REC sender;
  if (!PLAT_PROC_FIND_PID(pid, &sender)) return 0;
  const PLAT_PROC_REC& me = PLAT_PROC_ME();
  if (sender.uid != me.uid) return 0;
  int16_t sh[10], mine[10];
  PLAT_PROC_HANDLE_OF(sender, sh);
  PLAT_PROC_HANDLE_OF(me, mine);
  // The family's main process: this process in the main or test mode, else
  // this process's creator.
  PLAT_PROC_REC root;
  bool root_is_me = SETTINGS.run_mode == RUN_KAVO || SETTINGS.run_mode == RUN_TEST;
  if (root_is_me) root = me;
  else if (!PLAT_PROC_OF_HANDLE(me.mom, &root)) return 0;
  int16_t rh[10];
  PLAT_PROC_HANDLE_OF(root, rh);
  if (same(sh, rh)) return -1;
  if (same(sh, root.pair_other)) return -1;
  if (same(sender.mom, rh) || same(sender.mom, root.pair_other)) return -1;
  if (same(sh, root.mom)) return -1;
  return 0;
}

namespace {

// The process descriptors (pidfd) of verified senders, by pid and start
// time, kept across registry changes: a kept descriptor is that very
// process's, whoever has the pid now, and it reads as ready once the process
// has ended (a zombie included), so asking it is one cheap call where
// reading the process's stat line again would cost a formatted read. A
// descriptor is the one opened only while its device and inode are the ones
// it had; anything else drops it and the process is checked by its stat file
// afresh, as without one.
struct KEPT_PROC {
  int fd;
  dev_t dev;
  ino_t ino;
};
constexpr size_t KEPT_PROC_MAX = 256;

std::map<std::pair<int32_t, uint64_t>, KEPT_PROC>& kept_procs() {
  static std::map<std::pair<int32_t, uint64_t>, KEPT_PROC> m;
  return m;
}

bool still_the_descriptor(const KEPT_PROC& k) {
  struct stat st {};
  return fstat(k.fd, &st) == 0 && st.st_dev == k.dev && st.st_ino == k.ino;
}

bool kept_running(const KEPT_PROC& k) {
  pollfd p{k.fd, POLLIN, 0};
  int n;
  do n = poll(&p, 1, 0);
  while (n < 0 && errno == EINTR);
  return n == 0;
}

void drop_kept(std::map<std::pair<int32_t, uint64_t>, KEPT_PROC>::iterator it) {
  // A descriptor that is no longer the one opened is someone else's now.
  if (still_the_descriptor(it->second)) close(it->second.fd);
  kept_procs().erase(it);
}

void keep_process(int32_t pid, uint64_t start) {
  auto& m = kept_procs();
  if (start == 0 || m.count({pid, start}) != 0) return;
  if (m.size() >= KEPT_PROC_MAX)
    while (!m.empty()) drop_kept(m.begin());
  int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (fd < 0) return;
  fcntl(fd, F_SETFD, FD_CLOEXEC);
  struct stat st {};
  // Checked after the open: the process of that pid has that start time and
  // runs, so the descriptor opened before is that process's.
  if (fstat(fd, &st) != 0 || !PLAT_PROC_ALIVE(pid, start)) {
    close(fd);
    return;
  }
  m[{pid, start}] = KEPT_PROC{fd, st.st_dev, st.st_ino};
}

bool sender_alive(int32_t pid, uint64_t start) {
  if (pid <= 0 || start == 0) return false;
  auto& m = kept_procs();
  auto it = m.find({pid, start});
  if (it != m.end()) {
    if (still_the_descriptor(it->second) && kept_running(it->second)) return true;
    drop_kept(it);
  }
  return PLAT_PROC_ALIVE(pid, start);
}

}  // namespace

int16_t CORE_FAMILY_MEMBER(const int16_t* info) {
  // The sender is the process of the connection's credentials, which the
  // platform keeps with the message until it is answered; the handle it
  // declared must name that very process. No credentials: not ours.
  int32_t uid = -1, pid = -1;
  if (PLAT_RECEIVE_PEER_OF_TAG(info[2], &uid, &pid) != PLAT_CCE || pid < 0) return 0;
  // What the registry said of a sender is kept until the registry changes
  // (a record written or removed changes its folder); the sender must still
  // be the process of its handle (its start time).
  static std::map<std::pair<int32_t, std::array<int16_t, 10>>, int16_t> known;
  static int64_t seen = 0;
  int64_t stamp = PLAT_PROC_REGISTRY_STAMP();
  if (stamp != seen || stamp == 0) {
    known.clear();
    seen = stamp;
    // The descriptors of senders that ended go with the change.
    auto& kept = kept_procs();
    for (auto k = kept.begin(); k != kept.end();) {
      auto next = std::next(k);
      if (!still_the_descriptor(k->second) || !kept_running(k->second)) drop_kept(k);
      k = next;
    }
  }
  std::array<int16_t, 10> h;
  std::copy(info + 6, info + 16, h.begin());
  uint64_t start = 0;
  for (int i = 0; i < 4; ++i) start = (start << 16) | static_cast<uint16_t>(h[5 + i]);
  auto key = std::make_pair(pid, h);
  auto it = known.find(key);
  if (it != known.end()) {
    if (sender_alive(pid, start)) return it->second;
    known.erase(it);
    return 0;
  }
  PLAT_PROC_REC claimed;
  int16_t member = PLAT_PROC_OF_HANDLE(info + 6, &claimed) && claimed.pid == pid ? CORE_FAMILY_MEMBER_PID(pid) : 0;
  if (member != 0) {  // only members: others are asked again
    known[key] = member;
    keep_process(pid, start);
  }
  return member;
}

namespace {

// Refusals are logged at a bounded rate: any local process may send them.
constexpr int64_t REFUSAL_LOG_WINDOW_US = 60000000;
LB_LOG_BOUND g_refusals{};

void log_refusals_held(int64_t held) {
  char text[96];
  std::snprintf(text, sizeof text, "%lld more internal messages refused: sender outside the server",
                static_cast<long long>(held));
  LB_LOGMSG(1, text);
}

void refuse(CORE_MSG& m) {
  ++GSTATS.refused_messages;
  int16_t code = m.count >= 4 ? be_get_i16(m.buffer, 2) : 0;
  int64_t held = 0;
  if (LB_LOG_BOUND_EVENT(g_refusals, PLAT_MONO_US(), REFUSAL_LOG_WINDOW_US, &held)) {
    // One line a window: during a flood the window's line counts this
    // refusal with the ones held back before it.
    if (held > 0) {
      log_refusals_held(held + 1);
    } else {
      char text[80];
      std::snprintf(text, sizeof text, "Internal message %d refused: sender outside the server", code);
      LB_LOGMSG(1, text);
    }
  }
  UT_REPLYX(nullptr, 0, nullptr, &m.info[2], FE_SECURITY);
}

// ---- the common loop ----

using PROCESS_FN = void (*)(CORE_MSG&);

[[noreturn]] void receive_loop(int32_t read_size, int32_t block_size, PROCESS_FN process) {
  TDS_ITASK_INIT_RECEIVE(static_cast<uint16_t>(read_size), SETTINGS.receive_depth, block_size);
  for (;;) {
    TDS_ITASK_READ_PTR();
    int16_t q = TDS_CURRENT_TCB()->own_queue;
    CORE_MSG m{};
    // Refusals held back get their line when their window ends.
    int32_t due = LB_LOG_BOUND_DUE_CS(g_refusals, PLAT_MONO_US(), REFUSAL_LOG_WINDOW_US);
    int16_t cc = TDS_AWAITIOX(&q, &m.buffer, &m.count, nullptr, due < 0 ? -1 : std::max(due, 1));
    if (cc != 0 && TDS_CURRENT_TCB()->current.error == FETIMEDOUT && m.buffer == nullptr) {
      if (LB_LOG_BOUND_DUE_CS(g_refusals, PLAT_MONO_US(), REFUSAL_LOG_WINDOW_US) == 0)
        log_refusals_held(LB_LOG_BOUND_TAKE(g_refusals, PLAT_MONO_US()));
      continue;
    }
    m.error = TDS_CURRENT_TCB()->current.error;
    TDS_FILE_GETRECEIVEINFO(m.info);
    CORE_MSG_CLASSIFY(m);
    if (m.count > 0) process(m);
    UT_REPLYX(nullptr, 0, nullptr, &m.info[2]);
    if (!m.passed_on && m.buffer != nullptr) LB_XMEM_PUT(m.buffer);
  }
}

// A child stops when its creator closes it: the opener table names the
// closing opener the process's ancestor, and the connection's credentials
// (kept with the close even when the creator has gone) are the creator's.
// A child waiting for adoption by its creator's pair goes on.
void ancestor_check(CORE_MSG& m) {
  if (m.rc != RC_CLOSE || CORE_STOP_WITH_ANCESTOR != -1) return;
  if (UT_ANCESTOR_OTABLE(m.data_opener) != -1) return;
  int32_t uid = -1, pid = -1;
  PLAT_RECEIVE_PEER_OF_TAG(m.info[2], &uid, &pid);
  const PLAT_PROC_REC& me = PLAT_PROC_ME();
  PLAT_PROC_REC mom;
  bool mom_known = PLAT_PROC_OF_HANDLE(me.mom, &mom);
  int32_t mom_pid = static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint16_t>(me.mom[3])) << 16) |
                                         static_cast<uint16_t>(me.mom[4]));
  if (pid < 0 || pid != (mom_known ? mom.pid : mom_pid)) return;
  // The creator of a child of a pair ended: the pair's new primary adopts
  // the child, or the platform ends it when none does.
  if (PLAT_PROC_AWAITS_ADOPTION()) return;
  UT_REPLYX(nullptr, 0, nullptr, &m.info[2]);
  UT_STOP_PROGRAM(0);
}

int16_t g_pctrl_queue = -1, g_history_queue = -1, g_accept_queue = -1;
int16_t g_general_queue = -1, g_expand_queue = -1, g_nskcom_queue = -1;

void process_main(CORE_MSG& m) {
  if (m.error == FESYSMESS) {
    auto* copy = static_cast<char*>(LB_XMEM_GET_TRANSIENT(m.count));
    std::memcpy(copy, m.buffer, static_cast<size_t>(m.count));
    // Never waits: process control may itself be waiting for a completion
    // that only this task can pass on.
    PCTRL_QUEUE_DATA_NOWAIT(g_pctrl_queue, 10, -1, copy, m.count);
  }
  if (m.rc == RC_SPECIAL) {
    if (m.count >= 11 && std::memcmp(m.buffer, "COMPILE CPU", 11) == 0) {
      int16_t cpu = CORE_LOWEST_CPU();
      char r[3];
      if (cpu < 0) std::memcpy(r, "-1", 2);
      else std::snprintf(r, sizeof r, "%02d", cpu % 100);
      UT_REPLYX(r, static_cast<int16_t>(2), nullptr, &m.info[2]);
    }
    return;
  }
  if (PSF_COMMON_MESSAGE(m)) return;
  if (m.rc != RC_DATA) return;
  int16_t first = m.count >= 2 ? be_get_i16(m.buffer, 0) : 0;
  int16_t code = m.count >= 4 ? be_get_i16(m.buffer, 2) : 0;
  // The check of the sender and the intake's check that a batch comes from
  // the collector of its CPU both ask the registry's stamp: one look at the
  // registry serves the message.
  PLAT_PROC_REGISTRY_STAMP_HELD held;
  if (!CORE_FAMILY_MEMBER(m.info)) {
    refuse(m);
    return;
  }
  if (first != 44) {
    UT_REPLYX(nullptr, 0, nullptr, &m.info[2], FEINVALOP);
    return;
  }
  switch (code) {
    case 1000:
      LOAD_KAVO_COLLECTOR_CPU(g_history_queue, m.buffer, m.count, m.info);
      m.passed_on = true;
      return;
    case 1001: {
      int16_t total = m.count >= 6 ? be_get_i16(m.buffer, 4) : 0;
      int16_t task = m.count >= 10 ? be_get_i16(m.buffer, 8) : -1;
      UT_REPLYX(nullptr, 0, nullptr, &m.info[2]);
      if (total < 10 || total > m.count || reply_queues().count(task) == 0 || TDS_ITASK_FIND(task) == nullptr) {
        ++GSTATS.bad_reply_task;
        return;
      }
      // A connection task not reading its queue (a client that stopped
      // reading, or a task between clients) never holds this task up: a
      // reply past the queue's depth is dropped and counted.
      int32_t queued = 0, depth = 0;
      TDS_INFO_ITASK(task, &queued, nullptr, &depth);
      if (depth > 0 && queued >= depth) {
        ++GSTATS.replies_dropped_full;
        return;
      }
      int16_t attrs[] = {-1, task, -2, -6, -7};
      TDS_ITASK_WRITE(attrs, m.buffer, total);
      m.passed_on = true;
      return;
    }
    case 1002:
      if (UT_ITEM_MSG_1002_ANSWER(reinterpret_cast<uint8_t*>(m.buffer), m.count))
        UT_REPLYX(m.buffer, static_cast<int16_t>(UT_ITEM_MSG_1002_LENGTH), nullptr, &m.info[2]);
      else UT_REPLYX(nullptr, 0, nullptr, &m.info[2], FEINVALOP);
      return;
    case 1003:
      if (UT_ITEM_MSG_1003_ANSWER(reinterpret_cast<uint8_t*>(m.buffer), m.count))
        UT_REPLYX(m.buffer, static_cast<int16_t>(UT_ITEM_MSG_1003_LENGTH), nullptr, &m.info[2]);
      else UT_REPLYX(nullptr, 0, nullptr, &m.info[2], FEINVALOP);
      return;
    case 1004: {
      char reply[CONFIG_MSG_1004_LEN];
      be_put_i16(reply, 0, 44);
      be_put_i16(reply, 2, 1004);
      std::memcpy(reply + 4, SERVER_CONFIG, SERVER_CONFIG_LEN);
      UT_REPLYX(reply, static_cast<int16_t>(CONFIG_MSG_1004_LEN), nullptr, &m.info[2]);
      return;
    }
    default:
      LB_LOGMSG(1, "UNEXPECTED OTHERWISE EXECUTED", -1, nullptr, 0, LB_OMIT, 1);
  }
}

// The collectors' common part: -1 when the message was dealt with.
bool process_child_common(CORE_MSG& m) {
  if (m.rc == RC_CLOSE) ancestor_check(m);
  if ((m.rc == RC_CLOSE || m.rc == RC_DATA) && PSF_COMMON_MESSAGE(m)) return true;
  if (m.rc == RC_DATA && std::memcmp(m.qual1, "#KAVO   ", 8) == 0) {
    int16_t first = m.count >= 2 ? be_get_i16(m.buffer, 0) : 0;
    if (!CORE_FAMILY_MEMBER(m.info)) {
      refuse(m);
      return true;
    }
    if (first != 44) UT_REPLYX(nullptr, 0, nullptr, &m.info[2], FEINVALOP);
  }
  return false;
}

void process_collector_cpu(CORE_MSG& m) { process_child_common(m); }

void process_collector_mst(CORE_MSG& m) {
  if (process_child_common(m)) return;
  if (m.info[2] < 0 || std::memcmp(m.qual1, "#NSKCOM ", 8) != 0 || g_nskcom_queue < 0) return;
  char block[170] = {};
  for (int i = 0; i < 17; ++i) be_put_i16(block, static_cast<size_t>(2 * i), m.info[i]);
  int16_t n = static_cast<int16_t>(std::min<int32_t>(m.count, 132));
  be_put_i16(block, 34, n);
  std::memcpy(block + 36, m.buffer, static_cast<size_t>(n));
  int16_t q = g_nskcom_queue;
  TDS_ITASK_WRITE(&q, block, sizeof block);
  m.info[2] = -1;
}

void process_general(CORE_MSG& m) {
  if (m.rc == RC_SYSMSG && g_expand_queue >= 0) {
    int16_t q = g_expand_queue;
    TDS_ITASK_WRITE(&q, m.buffer, m.count);
  }
  if (m.rc == RC_CLOSE) ancestor_check(m);
  if ((m.rc == RC_SYSMSG || m.rc == RC_CLOSE || m.rc == RC_DATA) && PSF_COMMON_MESSAGE(m)) return;
  if (m.rc != RC_DATA || std::memcmp(m.qual1, "#KAVO   ", 8) != 0) return;
  if (!CORE_FAMILY_MEMBER(m.info)) {
    refuse(m);
    return;
  }
  int16_t first = m.count >= 2 ? be_get_i16(m.buffer, 0) : 0;
  int16_t code = m.count >= 4 ? be_get_i16(m.buffer, 2) : 0;
  if (first != 44 || code != 1001 || m.count < 16) {
    UT_REPLYX(nullptr, 0, nullptr, &m.info[2], FEINVALOP);
    return;
  }
  int16_t type = be_get_i16(m.buffer, 14);
  int16_t total = be_get_i16(m.buffer, 4);
  switch (type) {
    case 4: case 5: case 6: case 7: case 12:
      if (total < 16 || total > m.count || g_general_queue < 0) {
        UT_REPLYX(nullptr, 0, nullptr, &m.info[2], FEINVALOP);
        return;
      }
      be_put_i16(m.buffer, 6, m.info[2]);
      TDS_ITASK_WRITE_PTR(g_general_queue, m.buffer, total);
      m.passed_on = true;
      m.info[2] = -1;
      return;
    case 8: return;
    default: LB_LOGMSG(1, "UNEXPECTED OTHERWISE EXECUTED", -1, nullptr, 0, LB_OMIT, 1);
  }
}

}  // namespace

void TASK_RECEIVE() {
  TDS_TASK_SETNAME_HERE();
  TDS_STARTUP_MSG_READ({&g_pctrl_queue, &g_history_queue, &g_accept_queue});
  receive_loop(UT_RECEIVE_READ_SIZE(), PCTRL_BLOCK_SIZE, process_main);
}

void TASK_RECEIVE_COLLECTOR_CPU() {
  TDS_TASK_SETNAME_HERE();
  receive_loop(COLLECTOR_READ_SIZE, 0, process_collector_cpu);
}

void TASK_RECEIVE_COLLECTOR_MST() {
  TDS_TASK_SETNAME_HERE();
  TDS_STARTUP_MSG_READ({&g_nskcom_queue});
  receive_loop(COLLECTOR_READ_SIZE, 0, process_collector_mst);
}

void TASK_RECEIVE_GENERAL_SERVER() {
  TDS_TASK_SETNAME_HERE();
  TDS_STARTUP_MSG_READ({&g_general_queue, &g_expand_queue});
  receive_loop(UT_RECEIVE_READ_SIZE(), PCTRL_BLOCK_SIZE, process_general);
}
