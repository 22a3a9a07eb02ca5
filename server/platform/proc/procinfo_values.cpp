// Process information's values: users, the derived figures (priority, state,
// wait, home terminal, program), and the value lists of the attributes asked for.
#include "platform/proc/procinfo_parts.h"

namespace pi_parts {

// ---- users ----

int16_t access_id_of(int32_t uid) {
  if (uid < 0) return 0;
  static std::string root;
  static std::unordered_map<int32_t, int16_t> mapped;
  const NODE_DESC& n = NODE_CURRENT();
  // The map is built for one node at a time: entering a node with another root drops it and looks
  // the users up again, while later calls under the same root only search it.
  if (root != n.root) {
    root = n.root;
    mapped.clear();
    for (const NODE_USER& u : n.users) {
      if (u.linux_user.empty()) continue;
      passwd pw{}, *res = nullptr;
      char buf[4096];
      // A user name the host does not know is passed over. Where several node users share one
      // Linux uid, the first listed keeps it.
      if (getpwnam_r(u.linux_user.c_str(), &pw, buf, sizeof buf, &res) == 0 && res != nullptr &&
          !mapped.count(static_cast<int32_t>(pw.pw_uid)))
        mapped[static_cast<int32_t>(pw.pw_uid)] = static_cast<int16_t>((u.group_id << 8) | (u.user_id & 0xFF));
    }
  }
  auto it = mapped.find(uid);
  if (it != mapped.end()) return it->second;
  // A uid that no node user maps to gives its own low 16 bits, split as group and user: 1000
  // becomes group 3, user 232, which is 1000 again as a word. From 32768 up the word is negative,
  // and bits above the sixteenth are lost.
  uint32_t low = static_cast<uint32_t>(uid) & 0xFFFF;
  return static_cast<int16_t>(((low / 256) << 8) | (low % 256));
}

const std::string& login_of(int32_t uid) {
  static std::unordered_map<int32_t, std::string> names;
  auto it = names.find(uid);
  if (it != names.end()) return it->second;
  std::string name;
  passwd pw{}, *res = nullptr;
  char buf[4096];
  if (uid >= 0 && getpwuid_r(static_cast<uid_t>(uid), &pw, buf, sizeof buf, &res) == 0 && res != nullptr)
    name = pw.pw_name;
  // A failed lookup is kept too, as an empty name, so it is not tried again. The returned
  // reference stays good as the map grows, since an unordered_map does not move its elements.
  return names[uid] = name;
}

// ---- derived figures ----

int16_t priority_of(const PI_PROC& p) {
  if (p.sim) return p.priority;
  return PI_PRIORITY_OF(p.nice, p.policy, p.rt_prio);
}
std::unordered_map<int32_t, SEEN>& seen() {
  static std::unordered_map<int32_t, SEEN> m;
  return m;
}

// The initial priority and whether the process took major faults since the
// last look.
void note_seen(const PI_PROC& p, int16_t* initial, bool* faulting) {
  if (p.sim) {
    *initial = p.initial;
    *faulting = false;
    return;
  }
  auto& m = seen();
  auto it = m.find(p.pid);
  // A pid met with another seq is a new process on a reused pid, so it starts afresh instead of
  // inheriting the old priority and fault count.
  if (it == m.end() || it->second.seq != p.seq) {
    m[p.pid] = SEEN{p.seq, priority_of(p), p.majflt};
    *initial = priority_of(p);
    *faulting = false;
    return;
  }
  *initial = it->second.initial;
  *faulting = p.majflt > it->second.majflt;
  // Each look moves the baseline, so the answer depends on the call before: major fault counts of
  // 10, 12 and 12 on successive looks give false, true, false. A second call for the same process
  // within one request would lose the flag.
  it->second.majflt = p.majflt;
}

// Packs a state code in the low bits with flags from bit 12 up; the largest code is 13, so the two
// cannot overlap. A running process with euid 0 and no new faults gives 2 + 0x2000 + 0x8000 =
// 0xA002, negative as int16_t.
int16_t state_word(PI_PROC& p, bool faulting) {
  int16_t code;
  switch (p.state) {
    case 'T': code = 3; break;
    case 't': code = 7; break;
    case 'Z': code = 1; break;
    case 'X': code = 13; break;
    default: code = 2; break;
  }
  uint16_t w = static_cast<uint16_t>(code);
  if (p.flags & 0x00200000u) w |= 1u << 12;  // a kernel thread
  if (p.state == 'R') w |= 1u << 13;
  if (faulting) w |= 1u << 14;
  if (p.sim) {
    if (p.process_id == static_cast<int16_t>(0xFFFF)) w |= 1u << 15;
  } else {
    // The euid is read on demand, so this must come before the test of p.euid.
    read_euid(&p);
    if (p.euid == 0) w |= 1u << 15;
  }
  return static_cast<int16_t>(w);
}

int16_t wait_state(const PI_PROC& p) {
  // A wait set beforehand wins; a negative one means that it is to be derived from the state
  // letter.
  if (p.wait >= 0) return p.wait;
  switch (p.state) {
    case 'R': return 0;
    case 'D': return 2;
    default: return 1;
  }
}

std::string hometerm_of(const PI_PROC& p) {
  if (p.sim) return p.hometerm;
  if (p.tty == 0) return {};
  // The device number holds the major in bits 8 to 19 and the minor in two pieces, bits 0 to 7 and
  // 20 to 31. For 34817 (0x8801) that is major 136, minor 1, hence $TTY.#PTS1.
  unsigned major = (static_cast<unsigned>(p.tty) >> 8) & 0xFFF;
  unsigned minor = (static_cast<unsigned>(p.tty) & 0xFF) | ((static_cast<unsigned>(p.tty) >> 12) & 0xFFF00);
  // Linux gives pseudo-terminals the majors 136 to 143 with 256 minors each, so major 137, minor 4
  // is number 260.
  if (major >= 136 && major <= 143) return "$TTY.#PTS" + std::to_string(minor + (major - 136) * 256);
  return "$TTY.#TTY" + std::to_string(minor);
}

std::string program_of(PI_PROC& p) {
  if (p.sim) return p.exe;
  read_exe(&p);
  return p.exe;
}

// Uses p.name as it stands, so read_registered has to run first for a registered name to show, as
// attribute 39 does.
std::string descriptor_of(const PI_PROC& p) {
  const std::string& node = NODE_CURRENT().node_name;
  if (!p.name.empty()) return node + "." + p.name;
  return node + ".$:" + std::to_string(p.cpu) + ":" + std::to_string(p.pin) + ":" + std::to_string(p.seq);
}
std::unordered_map<int32_t, uint64_t>& start_cache() {
  static std::unordered_map<int32_t, uint64_t> m;
  static timespec filled{};
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // Whole seconds are compared, so entries live for less than a second and sometimes far less: a
  // map filled at 10.9 s is emptied by a call at 11.0 s.
  if (now.tv_sec - filled.tv_sec >= 1) {
    m.clear();
    filled = now;
  }
  return m;
}

void related_handle(OUT& o, PI_PROC& p, bool session, CTX& ctx) {
  if (p.sim) {
    int16_t c = session ? p.sid_cpu : p.parent_cpu;
    int32_t n = session ? p.sid_pin : p.parent_pin;
    if (c < 0 || n < 0)
      o.null_handle();
    else
      o.handle(false, c, n, n, 0);
    return;
  }
  int32_t pid = session ? p.sid : p.ppid;
  uint64_t s = pid > 0 ? start_of(pid, ctx.starts) : 0;
  if (pid <= 0 || s == 0)
    o.null_handle();
  else
  {
    PI_PROC q;
    // The process is read after its start time was taken, and the two must agree; if the pid ended
    // or was reused in between, the handle is null rather than one of a stranger.
    if (real_process(pid, &q) && q.seq == s)
      o.handle(false, q.cpu, q.pin, pid, s);
    else
      o.null_handle();
  }
}

bool read_record_of(const PI_PROC& p, PLAT_PROC_REC* r) {
  int16_t cpu = PLAT_PROC_REGISTERED_CPU(p.pid);
  // The file is found by the CPU of registration, which may differ from p.cpu. Pid and start must
  // both match, so a record left by an earlier process with this pid is refused; *r may then
  // already hold that record and must not be used.
  return cpu >= 0 && PLAT_PROC_READ(PLAT_PROC_DIR() + "/reg/" + std::to_string(cpu) + "." + std::to_string(p.pid), r) &&
         r->pid == p.pid && r->start == p.seq;
}

void read_registered(PI_PROC* p, CTX& ctx) {
  if (p->registered_read) return;
  // Set before the lookup, so a process without a record is not searched for again by the next
  // attribute.
  p->registered_read = true;
  if (p->sim) {
    p->pair_member = p->pair == 0 ? 1 : 0;
    return;
  }
  PLAT_PROC_REC r;
  bool found = false;
  if (p->pid == ctx.me) {
    // Its own record comes from memory, so it is found even before this process has joined the
    // registry.
    r = PLAT_PROC_ME();
    found = true;
  } else {
    static REGISTERED_KEPT k;
    // The stamp is asked for once per context, so every process looked up through it is held
    // against the same state of the registry.
    if (ctx.registry_stamp < 0) {
      ctx.registry_stamp = PLAT_PROC_REGISTRY_STAMP();
      ctx.registry_settled = PLAT_PROC_REGISTRY_SETTLED(ctx.registry_stamp);
    }
    const int64_t stamp = ctx.registry_stamp;
    const std::string& root = NODE_CURRENT().root;
    // A zero stamp means the folder could not be read, so nothing kept can be matched to it.
    if (stamp == 0 || stamp != k.stamp || root != k.root) {
      k.by_pid.clear();
      k.stamp = 0;
    }
    auto it = k.by_pid.find(p->pid);
    if (it != k.by_pid.end() && it->second.start == p->seq) {
      found = true;
      r = it->second.rec;
    } else {
      found = read_record_of(*p, &r);
      // Kept only when the registry had settled before this call asked for
      // its stamp and has not moved since.
      if (found && ctx.registry_settled && PLAT_PROC_REGISTRY_STAMP() == stamp) {
        k.root = root;
        k.stamp = stamp;
        k.by_pid[p->pid] = REGISTERED_SEEN{p->seq, r};
      }
    }
  }
  if (!found) return;
  p->registered_program = r.program;
  // A named process (and the backup of a named pair) goes by its name.
  if (!r.name.empty()) p->name = upper(r.name);
  if (r.stop_mode >= 0 && r.stop_mode <= 2) p->stop_mode = r.stop_mode;
  // This process's own record may still say backup when it no longer acts as one; it then falls
  // through to the branch below and counts as primary.
  if (r.pair_role == 2 && !(p->pid == ctx.me && !PLAT_PAIR_IS_BACKUP())) {
    p->pair = 0;
    p->pair_member = 1;
  } else if (r.pair_role != 0) {
    p->pair = 1;
    p->pair_member = 1;
  }
}

// The program file (attribute 4) by the process area's one rule
// (PLAT_PROC_PROGRAM_FILE), else the executable's path; the process type
// (28) 0 for a program the node names, 1 for a program of the host.
std::string program_file_of(PI_PROC& p, CTX& ctx) {
  if (p.sim) return p.exe;
  read_registered(&p, ctx);
  std::string named = PLAT_PROC_PROGRAM_FILE(p.registered_program, program_of(p));
  // p.exe is filled by the program_of call above, so that call has to come first.
  return named.empty() ? p.exe : named;
}
int16_t type_of(PI_PROC& p, CTX& ctx) {
  if (p.sim) return p.type;
  const std::string f = program_file_of(p, ctx);
  return !f.empty() && f[0] == '$' ? int16_t{0} : int16_t{1};
}

// Appends one attribute; false for a code it does not know.
bool encode(OUT& o, PI_PROC& p, int16_t code, CTX& ctx, int16_t initial, bool faulting) {
  // The initial priority and the fault flag come in as arguments because note_seen changes its
  // baseline on each call; asking it here, per attribute, would spoil the flag.
  switch (code) {
    case 1:
      if (p.sim) {
        o.w16(p.creator_id);
      } else {
        read_status(&p);
        o.w16(access_id_of(p.ruid));
      }
      return true;
    case 2:
      if (p.sim) {
        o.w16(p.process_id);
      } else {
        read_euid(&p);
        o.w16(access_id_of(p.euid));
      }
      return true;
    case 4: o.text(program_file_of(p, ctx)); return true;
    case 93: o.text(program_of(p)); return true;
    case 5: o.text(hometerm_of(p)); return true;
    case 6: related_handle(o, p, true, ctx); return true;
    case 40: related_handle(o, p, false, ctx); return true;
    case 28: o.w16(type_of(p, ctx)); return true;
    case 30: o.w64(p.time_us); return true;
    case 31: o.w16(wait_state(p)); return true;
    case 32: o.w16(state_word(p, faulting)); return true;
    case 63: read_registered(&p, ctx); o.w16(p.stop_mode); return true;
    case 7: case 36: case 44: case 45: case 49: case 50: case 51: case 64: case 119: o.w16(0); return true;
    case 57: o.w16(p.c57); return true;
    case 37: o.w16(p.cpu); return true;
    // Only the low 16 bits of the pin fit: 70000 goes out as 4464.
    case 38: o.w16(static_cast<int16_t>(static_cast<uint16_t>(p.pin))); return true;
    case 39: read_registered(&p, ctx); o.text(descriptor_of(p)); return true;
    case 41:
      read_status(&p);
      o.w16(p.umask);
      return true;
    case 42: o.w16(priority_of(p)); return true;
    case 43: o.w16(initial); return true;
    case 47: read_registered(&p, ctx); o.w16(p.pair); return true;
    case 62: read_registered(&p, ctx); o.w16(p.pair_member); return true;
    // The record is read first because it may supply the name, which decides the kind of handle.
    case 48: read_registered(&p, ctx); o.handle(!p.name.empty(), p.cpu, p.pin, p.pid, p.seq); return true;
    case 53: o.w64(p.created); return true;
    case 54: o.w16(std::clamp<int64_t>(p.rss, 0, 32767)); return true;
    case 55: o.w32(p.c55); return true;
    case 56: o.w32(p.c56); return true;
    case 59: o.w32(static_cast<int64_t>(p.minflt + p.majflt)); return true;
    case 76: case 77: case 100: o.w32(0); return true;
    case 82:
      if (p.sim) {
        o.text(p.login);
      } else {
        read_euid(&p);
        o.text(login_of(p.euid));
      }
      return true;
    // The OSS process id and its parent's: every Linux process has one (its
    // pid); a simulated Guardian process (type 0) has the null id 0.
    case 90: o.w32(p.sim && p.type == 0 ? 0 : p.pid); return true;
    case 94: o.w32(p.sim && p.type == 0 ? 0 : p.ppid); return true;
    case 102: o.w32(static_cast<int64_t>(p.startstack & 0xFFFFFFFFu)); return true;
    case 103: read_status(&p); o.w32(p.vm_stk); return true;
    case 104: o.w32(static_cast<int64_t>(p.start_data & 0xFFFFFFFFu)); return true;
    // Taking the smaller of the two as the start keeps the unsigned subtraction from wrapping: an
    // end below the start gives 0.
    case 105: o.w32(static_cast<int64_t>(p.end_data - std::min(p.start_data, p.end_data))); return true;
    case 106: o.w32(static_cast<int64_t>(p.start_brk & 0xFFFFFFFFu)); return true;
    case 107: {
      read_status(&p);
      int64_t global = static_cast<int64_t>(p.end_data - std::min(p.start_data, p.end_data));
      // What remains of vm_data after the global data, held at 0 when the global data is the
      // larger.
      o.w32(std::max<int64_t>(p.vm_data - global, 0));
      return true;
    }
    case 108: case 109: case 110: case 111: case 112: case 113: o.w32(0); return true;
    default: return false;
  }
}

bool known_attr(int16_t code) {
  // Holds the same codes as the cases of encode, so a code can be checked without reading anything
  // of a process. A code added to one must be added to the other.
  static const int16_t known[] = {1,  2,  4,  5,  6,  7,  28, 30, 31, 32, 36, 37, 38,  39,  40,  41,  42,  43,  44,
                                  45, 47, 48, 49, 50, 51, 53, 62, 54, 55, 56, 57, 59, 63,  64,  76,  77,  82,  90,  93,
                                  94, 100, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 119};
  return std::find(std::begin(known), std::end(known), code) != std::end(known);
}

}  // namespace pi_parts
