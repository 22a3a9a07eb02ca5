// One FTP session: logon, the Guardian and OSS personalities, listings and
// transfers. It runs in a process of its own (a child of the service), which
// takes the logged-on user's Linux identity before it touches any file.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/auth/auth.h"
#include "platform/auth/logon_tries.h"
#include "platform/base/clock.h"
#include "platform/auth/users.h"
#include "platform/base/clock.h"
#include "platform/files/attrs.h"
#include "platform/files/fsname.h"
#include "platform/ftp/ftp.h"
#include "platform/names/names.h"
#include "platform/node/node.h"
#include "platform/proc/actions.h"

namespace {

constexpr int kDataMs = 60 * 1000;    // the data connection's connect / accept / each transfer step
// Counts the characters kept of a line, its CR included: 4095 characters with CR LF still fit,
// while 4096 leave no room for the CR and the line counts as too long.
constexpr size_t kMaxLine = 4096;

// All state of one session, handed by reference to the command handlers. It lives on the stack of
// FTP_SESSION, which closes the control and data descriptors at the end.
struct SESSION {
  int ctl = -1;
  sockaddr_storage peer{};
  sockaddr_storage local{};
  // Logon.
  std::string user;  // GROUP.USER as given
  // Carries the logon from its first step to its second: USER zeroes it and passes it to the first
  // USER_AUTHENTICATE_ call, PASS passes it to the second call and then wipes it.
  int16_t auth_state[4] = {0, 0, 0, 0};
  bool user_given = false, logged_on = false;
  int logon_fd = -1;  // told of the logon (the listener's count), then closed
  // Limits, in real milliseconds: the logon must come before logon_by (the
  // monotonic clock), and a logged-on session idle for idle_ms is closed.
  int64_t logon_by_ms = 0;
  // Counted from each received byte, not from each command, since read_line starts its wait afresh
  // for every character.
  int64_t idle_ms = 0;
  uint16_t user_id = 0;
  // Personality and working directories.
  bool guardian = true;
  // Each personality keeps its own current place, so a change from GUARDIAN to OSS and back finds
  // both gdir and odir as they were.
  FTP_GDIR gdir;
  std::string odir = "/";
  bool ascii = true;
  // Data connection: a PORT address or a PASV listener.
  bool have_port = false;
  sockaddr_storage port_addr{};
  // At most one of have_port and pasv_fd is in force: PORT and PASV each call drop_data before
  // they set their own.
  int pasv_fd = -1;
  // RNFR.
  std::string rnfr_path, rnfr_full;
};

// The wipe must come before clear(), because after it size() is 0 and there would be nothing left
// to hand to AUTH_CLEAR.
void clear_string(std::string& s) {
  if (!s.empty()) AUTH_CLEAR(s.data(), s.size());
  s.clear();
}

// Sends all n bytes or returns false; a false result may leave part of them sent. The data sockets
// are non-blocking, so a full send buffer shows up as EAGAIN and is waited out here, up to kDataMs
// for each wait.
bool send_all(int fd, const char* p, size_t n) {
  while (n > 0) {
    // With MSG_NOSIGNAL a peer that has gone gives an error return; without it the SIGPIPE would
    // by default end the process.
    ssize_t w = send(fd, p, n, MSG_NOSIGNAL);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd pf{fd, POLLOUT, 0};
      if (poll(&pf, 1, kDataMs) <= 0) return false;
      continue;
    }
    if (w <= 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

// The result of the send is not looked at: when the client has gone, the next read_line sees the
// end of the connection and ends the session.
void reply(SESSION& s, int code, const std::string& text) {
  std::string line = std::to_string(code) + " " + text + "\r\n";
  send_all(s.ctl, line.data(), line.size());
}

// One command line without its CR LF; false when the connection ended or
// stayed idle too long. An over-long line is read to its end and refused.
bool read_line(SESSION& s, std::string& line, bool& too_long) {
  line.clear();
  too_long = false;
  for (;;) {
    // Worked out again on every pass. Before the logon the time left shrinks towards the fixed
    // deadline, so a client that sends one byte now and then cannot stretch it; after the logon
    // each byte earns a full idle_ms.
    int64_t wait_ms = s.idle_ms;
    if (!s.logged_on) {
      wait_ms = s.logon_by_ms - PLAT_REAL_MONO_US() / 1000;
      if (wait_ms <= 0) {
        reply(s, 421, "No logon in time: closing the connection");
        return false;
      }
    }
    pollfd pf{s.ctl, POLLIN, 0};
    // poll takes an int, so the 64-bit wait is capped at 24 hours before the cast. A logged-on
    // session is therefore closed after a day of silence even when idle_ms is larger.
    int n = poll(&pf, 1, static_cast<int>(std::min<int64_t>(wait_ms, 24LL * 3600 * 1000)));
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 && !s.logged_on) continue;  // the logon deadline is judged above
    if (n <= 0) {
      reply(s, 421, "Idle too long: closing the connection");
      return false;
    }
    // Bytes are taken singly so that nothing past the LF is consumed; commands sent in one burst
    // stay in the socket for the next call.
    char c;
    ssize_t r = recv(s.ctl, &c, 1, 0);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    if (c == '\n') {
      // The CR is optional, so a line ended by a bare LF is accepted as well.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return true;
    }
    // The excess is thrown away but reading goes on to the LF, otherwise the rest of the long line
    // would be taken for the next command.
    if (line.size() < kMaxLine) line += c;
    else too_long = true;
  }
}

// The IPv4 address of a socket address (IPv4-mapped IPv6 included); false
// for another kind.
bool v4_of(const sockaddr_storage& a, in_addr& out) {
  if (a.ss_family == AF_INET) {
    out = reinterpret_cast<const sockaddr_in&>(a).sin_addr;
    return true;
  }
  if (a.ss_family == AF_INET6) {
    const in6_addr& x = reinterpret_cast<const sockaddr_in6&>(a).sin6_addr;
    if (IN6_IS_ADDR_V4MAPPED(&x)) {
      std::memcpy(&out, x.s6_addr + 12, 4);
      return true;
    }
  }
  return false;
}

bool same_host(const sockaddr_storage& a, const sockaddr_storage& b) {
  in_addr x{}, y{};
  if (v4_of(a, x) && v4_of(b, y)) return x.s_addr == y.s_addr;
  if (a.ss_family == AF_INET6 && b.ss_family == AF_INET6)
    return std::memcmp(&reinterpret_cast<const sockaddr_in6&>(a).sin6_addr,
                       &reinterpret_cast<const sockaddr_in6&>(b).sin6_addr, sizeof(in6_addr)) == 0;
  return false;
}

// Forgets whatever PORT or PASV set up. It may be called at any time, also when nothing is set.
void drop_data(SESSION& s) {
  if (s.pasv_fd >= 0) close(s.pasv_fd);
  s.pasv_fd = -1;
  s.have_port = false;
}

// The data connection of one transfer: to the PORT address, or the one
// connection of the control connection's peer on the PASV listener. -1 when
// none could be made (the reply is the caller's).
int open_data(SESSION& s) {
  int fd = -1;
  if (s.have_port) {
    fd = socket(s.port_addr.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd >= 0) {
      socklen_t len = s.port_addr.ss_family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
      int r = connect(fd, reinterpret_cast<sockaddr*>(&s.port_addr), len);
      // A non-blocking connect usually reports EINPROGRESS. Writability then says only that the
      // attempt has ended; SO_ERROR tells whether it succeeded, so both are needed before r
      // becomes 0.
      if (r != 0 && errno == EINPROGRESS) {
        pollfd pf{fd, POLLOUT, 0};
        int err = 0;
        socklen_t el = sizeof err;
        if (poll(&pf, 1, kDataMs) == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &el) == 0 && err == 0) r = 0;
      }
      if (r != 0) {
        close(fd);
        fd = -1;
      }
    }
  } else if (s.pasv_fd >= 0) {
    for (;;) {
      pollfd pf{s.pasv_fd, POLLIN, 0};
      if (poll(&pf, 1, kDataMs) <= 0) break;
      sockaddr_storage from{};
      socklen_t fl = sizeof from;
      int c = accept4(s.pasv_fd, reinterpret_cast<sockaddr*>(&from), &fl, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (c < 0) continue;
      // A connection from another host is closed and the wait begins again with a full kDataMs, so
      // a stranger who connects first does not use up the client's one transfer.
      if (!same_host(from, s.peer)) {  // only the client's own host
        close(c);
        continue;
      }
      fd = c;
      break;
    }
  }
  // The setup serves one transfer, whether or not the connection came about, so the client must
  // send PORT or PASV again before the next one.
  drop_data(s);
  return fd;
}

bool parse_port(const std::string& arg, SESSION& s) {
  unsigned v[6];
  char tail = 0;
  // The trailing %c catches anything after the sixth number: sscanf then returns 7 instead of 6
  // and the argument is refused.
  if (std::sscanf(arg.c_str(), "%u,%u,%u,%u,%u,%u%c", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &tail) != 6)
    return false;
  for (unsigned x : v)
    if (x > 255) return false;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl((v[0] << 24) | (v[1] << 16) | (v[2] << 8) | v[3]);
  a.sin_port = htons(static_cast<uint16_t>((v[4] << 8) | v[5]));
  sockaddr_storage st{};
  std::memcpy(&st, &a, sizeof a);
  // Ports below 1024 are refused, and so is a foreign address, so the service cannot be told to
  // connect to a third machine. The form holds IPv4 only, hence a client with a true IPv6 address
  // fails here too.
  if (!same_host(st, s.peer) || ntohs(a.sin_port) < 1024) return false;
  drop_data(s);
  s.port_addr = st;
  s.have_port = true;
  return true;
}

// Listens on the local address that the client reached with its control connection and gives the
// reply text for it. False when that address is not IPv4 or a socket call fails; the earlier PORT
// or PASV is gone in either case.
bool start_pasv(SESSION& s, std::string& text) {
  drop_data(s);
  in_addr local{};
  if (!v4_of(s.local, local)) return false;
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr = local;
  socklen_t len = sizeof a;
  // sin_port is still 0, so bind lets the kernel choose a free port, and getsockname must follow
  // to learn which one it was.
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 1) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    close(fd);
    return false;
  }
  s.pasv_fd = fd;
  uint32_t h = ntohl(a.sin_addr.s_addr);
  uint16_t p = ntohs(a.sin_port);
  char buf[96];
  std::snprintf(buf, sizeof buf, "Entering Passive Mode (%u,%u,%u,%u,%u,%u)", h >> 24, (h >> 16) & 255,
                (h >> 8) & 255, h & 255, p >> 8, p & 255);
  text = buf;
  return true;
}

// ------------------------------------------------------------ names of the personality

// A file argument of either personality: its node path (and, in the
// Guardian personality, its full name). Empty, or why not.
std::string file_path(SESSION& s, const std::string& arg, std::string& path, std::string& full) {
  if (arg.empty()) return "A file name is needed";
  if (s.guardian) return FTP_GFILE_RESOLVE(s.gdir, arg, full, path);
  full.clear();
  const std::string oss = FTP_OSS_NORMAL(s.odir, arg);
  if (oss == "/") return "Not a file: /";
  return FTP_OSS_TO_PATH(oss, path);
}

// stat follows symbolic links, so a link to a directory counts as one; the same holds for files in
// is_file.
bool is_dir(const std::string& p) {
  struct stat st{};
  return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool is_file(const std::string& p) {
  struct stat st{};
  return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The path of the file that holds a Guardian file's attributes, or empty for an OSS file (full is
// empty) and for a name that does not resolve. Callers take empty as nothing to do.
std::string sidecar_of(const std::string& full) {
  FS_NAME n;
  if (full.empty() || FS_NAME_RESOLVE(full, n) != 0) return "";
  return FS_ATTR_PATH(n);
}

std::string err_text(int e) { return std::strerror(e); }

// True when an open descriptor refers to something in the node's volumes
// or its OSS tree.
bool in_node_trees(int fd) {
  const std::string& root = NODE_CURRENT().root;
  return FTP_FD_BENEATH(root + "/vol", fd) || FTP_FD_BENEATH(root + "/oss", fd);
}

// The folder of a subvolume that exists in the node's volumes. Empty, or
// why not.
std::string subvol_path(const FTP_GDIR& d, std::string& path) {
  if (PLAT_NAME_TO_PATH(d.text(), path) != 0) return "No such subvolume: " + d.text();
  if (!FTP_PATH_BENEATH(NODE_CURRENT().root + "/vol", path)) return "Outside the node's volumes: " + d.text();
  if (!is_dir(path)) return "No such subvolume: " + d.text();
  return "";
}

// ------------------------------------------------------------ commands

void do_list(SESSION& s, std::string arg) {
  // Options of ordinary clients ("-l", "-a") are not names.
  while (!arg.empty() && arg[0] == '-') {
    size_t sp = arg.find(' ');
    arg = sp == std::string::npos ? "" : arg.substr(sp + 1);
  }
  std::string text;
  if (s.guardian) {
    FTP_GDIR d = s.gdir;
    std::string why;
    if (!arg.empty()) {
      why = FTP_GDIR_RESOLVE(s.gdir, arg, d);
      if (!why.empty()) return reply(s, 550, why);
    }
    std::string path;
    why = subvol_path(d, path);
    if (!why.empty()) return reply(s, 550, why);
    text = FTP_GLIST(path);
  } else {
    const std::string oss = FTP_OSS_NORMAL(s.odir, arg);
    std::string path;
    std::string why = FTP_OSS_TO_PATH(oss, path);
    if (!why.empty()) return reply(s, 550, why);
    if (!is_dir(path)) return reply(s, 550, "No such directory: " + oss);
    text = FTP_OSS_LIST(oss, path);
  }
  // Checked after the listing is built, so a wrong name gets its 550 and leaves the client's PORT
  // or PASV in place for another try.
  if (!s.have_port && s.pasv_fd < 0) return reply(s, 425, "Use PORT or PASV first");
  reply(s, 150, "Opening data connection for the listing");
  int fd = open_data(s);
  if (fd < 0) return reply(s, 425, "Cannot open the data connection");
  // The listing goes out as text with no conversion here, whatever TYPE is set. Closing the data
  // connection marks its end, so close comes before the final reply.
  bool ok = send_all(fd, text.data(), text.size());
  close(fd);
  reply(s, ok ? 226 : 426, ok ? "Listing sent" : "The data connection failed");
}

// Sends one regular file. All checks on the file come before the 150 reply, and from there on the
// client gets a second reply: 226, 425 or 426.
void do_retr(SESSION& s, const std::string& arg) {
  std::string path, full;
  std::string why = file_path(s, arg, path, full);
  if (!why.empty()) return reply(s, 550, why);
  if (!is_file(path)) return reply(s, 550, "No such file: " + arg);
  int in = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return reply(s, 550, "Cannot open " + arg + ": " + err_text(errno));
  // What was opened is checked again: a link made after the name's check
  // leads nowhere outside either.
  if (!in_node_trees(in)) {
    close(in);
    return reply(s, 550, "Outside the node's volumes: " + arg);
  }
  if (!s.have_port && s.pasv_fd < 0) {
    close(in);
    return reply(s, 425, "Use PORT or PASV first");
  }
  reply(s, 150, std::string("Opening ") + (s.ascii ? "ASCII" : "BINARY") + " data connection for " + arg);
  int fd = open_data(s);
  if (fd < 0) {
    close(in);
    return reply(s, 425, "Cannot open the data connection");
  }
  char buf[32768];
  std::string out;
  // last_cr lives outside the read loop because a CR can be the last byte of one buffer and its LF
  // the first of the next.
  bool ok = true, last_cr = false;
  for (;;) {
    ssize_t n = read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    // A read error ends the loop like the end of the file does, but with ok false, so the client
    // hears 426 and not that a shortened file is complete.
    if (n < 0) ok = false;
    if (n <= 0) break;
    if (!s.ascii) {
      if (!send_all(fd, buf, static_cast<size_t>(n))) { ok = false; break; }
      continue;
    }
    // Lines leave with CR LF (a CR already before the LF is kept once).
    out.clear();
    for (ssize_t i = 0; i < n; ++i) {
      // "a" LF "b" CR LF leaves as "a" CR LF "b" CR LF: the first LF gains a CR, the second has
      // one already.
      if (buf[i] == '\n' && !last_cr) out += '\r';
      out += buf[i];
      last_cr = buf[i] == '\r';
    }
    if (!send_all(fd, out.data(), out.size())) { ok = false; break; }
  }
  close(in);
  close(fd);
  reply(s, ok ? 226 : 426, ok ? "Transfer complete" : "The transfer failed");
}

// Receives into a temporary file and renames it at the end, so a failed transfer leaves a file
// already stored under that name as it was. In the Guardian personality it also settles the file's
// attributes, first from the existing file and then from what the argument gives.
void do_stor(SESSION& s, const std::string& arg) {
  FTP_STOR_SPEC spec;
  std::string why;
  if (s.guardian) {
    why = FTP_STOR_SPEC_PARSE(arg, spec);
    if (!why.empty()) return reply(s, 501, why);
  } else {
    spec.name = arg;
  }
  std::string path, full;
  why = file_path(s, spec.name, path, full);
  if (!why.empty()) return reply(s, 553, why);
  if (is_dir(path)) return reply(s, 553, "A directory has that name: " + spec.name);
  const std::string dir = path.substr(0, path.rfind('/'));
  if (!is_dir(dir)) return reply(s, 553, "No such subvolume or directory for " + spec.name);
  FS_ATTRS attrs;
  FS_NAME fname;
  // False throughout the OSS personality, as full is empty there; then no attributes are loaded or
  // stored.
  const bool have_name = !full.empty() && FS_NAME_RESOLVE(full, fname) == 0;
  const bool had_attrs = have_name && FS_ATTRS_LOAD(fname, attrs);
  if (spec.has_code) attrs.file_code = spec.file_code;
  // Extents in the argument win. Without them an existing file keeps its own, unless a file code
  // was given; a new file, or one given a code alone, gets max_extents 0.
  if (spec.has_extents) {
    attrs.primary_extent = spec.primary;
    attrs.secondary_extent = spec.secondary;
    attrs.max_extents = spec.max_extents;
  } else if (!had_attrs || spec.has_code) {
    attrs.max_extents = 0;  // no quota
  }
  // The user who stores the file becomes its owner, also when the file existed and had another
  // one.
  attrs.owner = static_cast<int16_t>(s.user_id);
  const int64_t quota = s.guardian ? FS_ATTRS_MAX_BYTES(attrs) : 0;
  // Received into a file no disk name can have, put in place when complete.
  // The folder is held open and checked once more, and the file is made
  // and put in place relative to it, so what was checked is where it goes.
  const std::string leaf = path.substr(path.rfind('/') + 1);
  // The process number keeps sessions that store the same name at the same time apart, since each
  // runs in its own process; O_EXCL below refuses a leftover of that name instead of writing into
  // it.
  const std::string tmp_leaf = ".stor." + std::to_string(getpid()) + "." + leaf;
  const int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return reply(s, 553, "Cannot create " + spec.name + ": " + err_text(errno));
  // Closes the folder on each return from here on, after the renameat or unlinkat that still needs
  // it. It is set up after the check of dfd, so it never holds -1.
  struct DIR_CLOSE {
    int fd;
    ~DIR_CLOSE() { close(fd); }
  } dir_close{dfd};
  if (!in_node_trees(dfd)) return reply(s, 553, "Outside the node's volumes: " + spec.name);
  int out = openat(dfd, tmp_leaf.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (out < 0) return reply(s, 553, "Cannot create " + spec.name + ": " + err_text(errno));
  // A file of a program's code (100, 700, 800) is one the node can run.
  if (s.guardian && (attrs.file_code == 100 || attrs.file_code == 700 || attrs.file_code == 800) &&
      fchmod(out, 0755) != 0) {
    close(out);
    unlinkat(dfd, tmp_leaf.c_str(), 0);
    return reply(s, 553, "Cannot create " + spec.name + ": " + err_text(errno));
  }
  // From the creation of the temporary file onwards, each way out has to close out and remove the
  // file, as the branches here do.
  if (!s.have_port && s.pasv_fd < 0) {
    close(out);
    unlinkat(dfd, tmp_leaf.c_str(), 0);
    return reply(s, 425, "Use PORT or PASV first");
  }
  reply(s, 150, std::string("Opening ") + (s.ascii ? "ASCII" : "BINARY") + " data connection for " + spec.name);
  int fd = open_data(s);
  if (fd < 0) {
    close(out);
    unlinkat(dfd, tmp_leaf.c_str(), 0);
    return reply(s, 425, "Cannot open the data connection");
  }
  char buf[32768];
  std::string piece;
  int64_t total = 0;
  // code doubles as the state of the transfer: 226 means no failure so far. Any other value skips
  // the rename below and removes the temporary file.
  int code = 226;
  std::string text = "Transfer complete";
  bool pending_cr = false;
  for (;;) {
    pollfd pf{fd, POLLIN, 0};
    // Each wait has its own kDataMs, so a long transfer is fine as long as data keeps coming.
    int pr = poll(&pf, 1, kDataMs);
    if (pr < 0 && errno == EINTR) continue;
    if (pr <= 0) { code = 426; text = "The data connection stalled"; break; }
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n < 0) { code = 426; text = "The data connection failed"; break; }
    // The sender's close is the end of the file; no length is announced beforehand that the total
    // could be compared with.
    if (n == 0) break;
    piece.assign(buf, static_cast<size_t>(n));
    if (s.ascii) {
      // Lines are stored with LF: the CR of a CR LF is dropped.
      std::string conv;
      if (pending_cr) conv += '\r';
      pending_cr = false;
      for (size_t i = 0; i < piece.size(); ++i) {
        if (piece[i] == '\r') {
          if (i + 1 == piece.size()) { pending_cr = true; continue; }
          if (piece[i + 1] == '\n') continue;
        }
        conv += piece[i];
      }
      piece.swap(conv);
    }
    // Counted after the conversion, so the quota applies to the bytes stored, not to those
    // received. A piece that would pass the quota is not written at all.
    total += static_cast<int64_t>(piece.size());
    if (quota > 0 && total > quota) { code = 552; text = "The file's extents are full"; break; }
    size_t off = 0;
    // write may take fewer bytes than asked, hence the offset.
    while (off < piece.size()) {
      ssize_t w = write(out, piece.data() + off, piece.size() - off);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) { code = 452; text = "Cannot write " + spec.name + ": " + err_text(errno); break; }
      off += static_cast<size_t>(w);
    }
    // The break in the write loop leaves that loop alone; this one ends the transfer.
    if (code != 226) break;
  }
  if (code == 226 && pending_cr) {
    if (write(out, "\r", 1) != 1) { code = 452; text = "Cannot write " + spec.name; }
  }
  close(fd);
  // close can report a write error that came late, so its result is judged before the file is put
  // in place. An earlier failure keeps its own code and text.
  if (close(out) != 0 && code == 226) { code = 452; text = "Cannot write " + spec.name; }
  // Replaces an existing file of that name in one step: a reader finds either the old content or
  // the whole new one.
  if (code == 226 && renameat(dfd, tmp_leaf.c_str(), dfd, leaf.c_str()) != 0) {
    code = 553;
    text = "Cannot store " + spec.name + ": " + err_text(errno);
  }
  if (code != 226) {
    unlinkat(dfd, tmp_leaf.c_str(), 0);
    return reply(s, code, text);
  }
  if (have_name) {
    // The creation time is in microseconds. A file that already has one keeps it when it is stored
    // again.
    if (attrs.created_us == 0) attrs.created_us = static_cast<int64_t>(time(nullptr)) * 1000000;
    int16_t e = FS_ATTRS_STORE(fname, attrs);
    // By now the new content is in place and stays there; 451 tells the client that the attributes
    // alone are missing.
    if (e != 0) return reply(s, 451, "Stored, but its attributes could not be written: error " + std::to_string(e));
  }
  reply(s, 226, "Transfer complete");
}

void do_dele(SESSION& s, const std::string& arg) {
  std::string path, full;
  std::string why = file_path(s, arg, path, full);
  if (!why.empty()) return reply(s, 550, why);
  struct stat st{};
  // lstat looks at a symbolic link itself, and unlink removes the link and not what it points to.
  if (lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return reply(s, 550, "No such file: " + arg);
  if (unlink(path.c_str()) != 0) return reply(s, 550, "Cannot delete " + arg + ": " + err_text(errno));
  // Goes after the file, so a refused delete keeps its attributes. A failure here is not reported,
  // since the file itself is gone.
  if (const std::string side = sidecar_of(full); !side.empty()) unlink(side.c_str());
  reply(s, 250, "Deleted " + arg);
}

void do_rnfr(SESSION& s, const std::string& arg) {
  // Cleared first, so after a failed RNFR an RNTO gets 503 and cannot act on the name from an
  // earlier RNFR.
  s.rnfr_path.clear();
  std::string path, full;
  std::string why = file_path(s, arg, path, full);
  if (!why.empty()) return reply(s, 550, why);
  struct stat st{};
  if (lstat(path.c_str(), &st) != 0) return reply(s, 550, "No such file: " + arg);
  s.rnfr_path = path;
  s.rnfr_full = full;
  reply(s, 350, "Ready for the new name");
}

void do_rnto(SESSION& s, const std::string& arg) {
  if (s.rnfr_path.empty()) return reply(s, 503, "RNFR first");
  const std::string from = s.rnfr_path, from_full = s.rnfr_full;
  // The name is used up whatever the outcome; after a failed RNTO the client has to begin with
  // RNFR again.
  s.rnfr_path.clear();
  std::string path, full;
  std::string why = file_path(s, arg, path, full);
  if (!why.empty()) return reply(s, 553, why);
  struct stat st{};
  if (path == from) {
    // A rename to its own name: the installer's test that a file exists.
    if (lstat(path.c_str(), &st) == 0) return reply(s, 250, "Renamed");
    return reply(s, 550, "No such file: " + arg);
  }
  // This check gives the clear message. RENAME_NOREPLACE below still guards the case that the name
  // appears between the two calls, where a plain rename would overwrite the file.
  if (lstat(path.c_str(), &st) == 0) return reply(s, 553, "A file of that name exists: " + arg);
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) != 0)
    return reply(s, 553, "Cannot rename to " + arg + ": " + err_text(errno));
  // The attributes move along when both names are Guardian names. If the new one has none, for
  // instance after a change to OSS between RNFR and RNTO, the old attribute file is removed so
  // that it does not outlive its file.
  const std::string a = sidecar_of(from_full), b = sidecar_of(full);
  if (!a.empty() && !b.empty()) rename(a.c_str(), b.c_str());
  else if (!a.empty()) unlink(a.c_str());
  reply(s, 250, "Renamed to " + arg);
}

// The new place is stored only after it has been found to exist, so a failed CWD leaves the
// session where it was.
void do_cwd(SESSION& s, const std::string& arg) {
  if (s.guardian) {
    FTP_GDIR d;
    std::string why = FTP_GDIR_RESOLVE(s.gdir, arg, d);
    if (!why.empty()) return reply(s, 550, why);
    std::string path;
    why = subvol_path(d, path);
    if (!why.empty()) return reply(s, 550, why);
    s.gdir = d;
    return reply(s, 250, "Current subvolume is " + d.text());
  }
  const std::string oss = FTP_OSS_NORMAL(s.odir, arg);
  std::string path;
  std::string why = FTP_OSS_TO_PATH(oss, path);
  if (!why.empty()) return reply(s, 550, why);
  if (!is_dir(path)) return reply(s, 550, "No such directory: " + oss);
  s.odir = oss;
  reply(s, 250, "Current directory is " + oss);
}

// A new subvolume: its folder in the volume's, made with the session's
// identity (so the volume folder's rights apply). A subvolume already there
// is no error of a client that wants it to be there.
void do_mkd(SESSION& s, const std::string& arg) {
  if (!s.guardian) return reply(s, 502, "MKD not implemented");
  FTP_GDIR d;
  std::string why = FTP_GDIR_RESOLVE(s.gdir, arg, d);
  if (!why.empty()) return reply(s, 550, why);
  std::string path;
  if (PLAT_NAME_TO_PATH(d.text(), path) != 0) return reply(s, 550, "No such volume: " + d.volume);
  // The subvolume need not exist yet, so the checks are made on its parent, the volume's folder.
  const std::string volume = path.substr(0, path.rfind('/'));
  if (!FTP_PATH_BENEATH(NODE_CURRENT().root + "/vol", volume) || !is_dir(volume))
    return reply(s, 550, "No such volume: " + d.volume);
  if (is_dir(path)) return reply(s, 257, "\"" + d.text() + "\" is there already");
  const int vfd = open(volume.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (vfd < 0) return reply(s, 550, "Cannot make " + d.text() + ": " + err_text(errno));
  const bool inside = in_node_trees(vfd);
  // Made relative to the folder that was opened and checked, so a change to the path in between
  // cannot lead it elsewhere.
  const int made = inside ? mkdirat(vfd, d.subvol.c_str(), 0755) : -1;
  // Saved at once, because close may overwrite errno before the reply is put together.
  const int e = errno;
  close(vfd);
  if (!inside) return reply(s, 550, "Outside the node's volumes: " + d.text());
  if (made != 0) return reply(s, 550, "Cannot make " + d.text() + ": " + err_text(e));
  reply(s, 257, "\"" + d.text() + "\" created");
}

// Takes the logged-on user's identity for the rest of the session.
std::string take_identity(SESSION& s) {
  const NODE_USER* u = AUTH_FIND_USER(s.user);
  if (!u) return "The node has no user " + s.user;
  // Group in the high byte, user in the low one: group 100 and user 5 give 100 * 256 + 5 = 25605.
  s.user_id = static_cast<uint16_t>(((u->group_id & 0xFF) << 8) | (u->user_id & 0xFF));
  PROCESS_REQUESTER who;
  if (PROCESS_REQUESTER_OF_USER(s.user_id, &who) != 0) return "User " + s.user + " has no Linux account";
  // Only root can change to another account. A service run as an ordinary user can serve just the
  // users who map to its own account.
  if (geteuid() != 0 && who.uid != geteuid())
    return "The service cannot act as the account of user " + s.user;
  if (!PROCESS_REQUESTER_BECOME(who)) return "The service cannot act as the account of user " + s.user;
  return "";
}

// The client's address as the logon tries count it (an IPv4 client in its
// own form, as the monitor server's connections see it).
std::string peer_text(const sockaddr_storage& peer) {
  // Stays "?" when the address is neither IPv4 nor IPv6, so such clients are all counted under one
  // address.
  char text[INET6_ADDRSTRLEN] = "?";
  in_addr v4{};
  if (v4_of(peer, v4)) inet_ntop(AF_INET, &v4, text, sizeof text);
  else if (peer.ss_family == AF_INET6)
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(peer).sin6_addr, text, sizeof text);
  return text;
}

// The second step of the logon. The order is fixed: wait, authenticate, wipe the password, record
// the result, take the identity, and only then mark the session as logged on.
void do_pass(SESSION& s, std::string& pw) {
  if (!s.user_given) {
    clear_string(pw);
    return reply(s, 503, "USER first");
  }
  // One USER allows one PASS. After a failure the client must send USER again, which also prepares
  // a fresh auth_state.
  s.user_given = false;
  // Failed logons are slowed per name and address, node-wide (the monitor
  // server's logon request counts with the same tries); this session's
  // process alone waits.
  const std::string from = peer_text(s.peer);
  const int64_t wait_us = AUTH_LOGON_TRY(s.user, from);
  if (wait_us > 0) {
    int64_t real_us = PLAT_NODE_TO_REAL_US(wait_us);
    // Splits microseconds into seconds and nanoseconds: 1500000 gives 1 s and 500000000 ns.
    timespec t{static_cast<time_t>(real_us / 1000000), static_cast<long>(real_us % 1000000) * 1000};
    // nanosleep writes the time left back into t, so a signal does not shorten the wait.
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
  }
  int16_t detail = 0;
  // A password of more than 255 bytes is rejected without being cut, as a cut one could match a
  // shorter password. It still counts as a failed try below.
  const int16_t status = pw.size() > 255 ? int16_t{AUTH_STATUS_REJECTED}
                                         : USER_AUTHENTICATE_(pw.data(), static_cast<int16_t>(pw.size()), 0,
                                                              s.auth_state, &detail);
  clear_string(pw);
  AUTH_CLEAR(s.auth_state, sizeof s.auth_state);
  AUTH_LOGON_RESULT(s.user, from, status == AUTH_STATUS_OK, "FTP");
  // One text for both causes, so the reply does not tell whether the user exists.
  if (status != AUTH_STATUS_OK) return reply(s, 530, "Logon failed: unknown user or wrong password");
  std::string why = take_identity(s);
  if (!why.empty()) {
    reply(s, 530, why);
    return;
  }
  s.logged_on = true;
  // The listener counts the session among the logged-on ones from now on.
  if (s.logon_fd >= 0) {
    // One byte is the whole message. The descriptor is closed and set to -1 afterwards, so it is
    // sent once at most.
    const char on = 'L';
    while (write(s.logon_fd, &on, 1) < 0 && errno == EINTR) {
    }
    close(s.logon_fd);
    s.logon_fd = -1;
  }
  std::fprintf(stderr, "kavo-ftpd: %s logged on\n", s.user.c_str());
  reply(s, 230, "User " + s.user + " logged on; Guardian file system, subvolume " + s.gdir.text());
}

// Tells FTP commands that are known but not offered (502) from words that are no command here
// (500). FTP_SESSION asks after its own commands, so a name must leave this list when it gets a
// handler.
bool is_known_unsupported(const std::string& v) {
  static const char* const names[] = {"ACCT", "SMNT", "REIN", "STOU", "APPE", "ALLO", "REST", "ABOR", "RMD",
                                      "NLST", "SITE", "STAT", "HELP", "MODE", "STRU", "SIZE", "MDTM",
                                      "FEAT", "EPSV", "EPRT", "OPTS", "LPRT", "LPSV", "XMKD", "XRMD", "XPWD"};
  for (const char* n : names)
    if (v == n) return true;
  return false;
}

}  // namespace

// Runs the session from the greeting to the close of control_fd, which it owns. Each turn takes
// one line, splits it at the first space and runs one command to its end before the next line is
// read.
void FTP_SESSION(int control_fd, int logon_fd) {
  SESSION s;
  s.ctl = control_fd;
  s.logon_fd = logon_fd;
  socklen_t len = sizeof s.peer;
  getpeername(s.ctl, reinterpret_cast<sockaddr*>(&s.peer), &len);
  len = sizeof s.local;
  getsockname(s.ctl, reinterpret_cast<sockaddr*>(&s.local), &len);
  const FTP_LIMITS limits = FTP_LIMITS_GET();
  // The limits are in node time and are turned into real time; at least 1 ms is kept so that a
  // tiny value does not become a wait of 0.
  s.idle_ms = std::max<int64_t>(1, PLAT_NODE_TO_REAL_US(int64_t{limits.idle_seconds} * 1000000) / 1000);
  // Set once at the start, so repeated USER and PASS attempts all draw on the same span.
  s.logon_by_ms = PLAT_REAL_MONO_US() / 1000 + PLAT_NODE_TO_REAL_US(int64_t{FTP_LOGON_SECONDS} * 1000000) / 1000;
  const PLAT_DEFAULTS d = PLAT_DEFAULTS_GET();
  s.gdir.volume = d.volume;
  s.gdir.subvol = d.subvolume;
  reply(s, 220, "KAVO FTP service of " + NODE_CURRENT().node_name + " ready");
  std::string line;
  bool too_long = false;
  while (read_line(s, line, too_long)) {
    if (too_long) {
      // Wiped before it is dropped, since an over-long line can be a PASS with its password.
      clear_string(line);
      reply(s, 500, "Command line too long");
      continue;
    }
    size_t sp = line.find(' ');
    std::string verb = line.substr(0, sp);
    std::string arg = sp == std::string::npos ? "" : line.substr(sp + 1);
    // Only the command word is folded to upper case; the argument stays as typed, which matters
    // for passwords and OSS names.
    for (char& c : verb) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Taken before the NUL check, so a password may hold any byte but LF. The copy in line is
    // wiped here and the one in arg by do_pass.
    if (verb == "PASS") {
      clear_string(line);
      do_pass(s, arg);
      continue;
    }
    clear_string(line);
    // A NUL would cut the name short wherever it is used as a C string, so the name checked and
    // the name opened could differ.
    if (arg.find('\0') != std::string::npos) {
      reply(s, 501, "A NUL byte in the argument");
      continue;
    }
    if (verb == "QUIT") {
      reply(s, 221, "Goodbye");
      break;
    }
    if (verb == "NOOP") { reply(s, 200, "NOOP command successful"); continue; }
    if (verb == "SYST") { reply(s, 215, "NSK Type: L8"); continue; }
    if (verb == "USER") {
      if (s.logged_on) { reply(s, 503, "Already logged on"); continue; }
      s.user = arg;
      int16_t detail = 0;
      // A second USER before PASS starts the logon over, with nothing left of the first name's
      // state.
      std::memset(s.auth_state, 0, sizeof s.auth_state);
      // Every name is asked for its password (the first step answers so for
      // every name), so names cannot be probed.
      USER_AUTHENTICATE_(arg.data(), static_cast<int16_t>(std::min<size_t>(arg.size(), 255)), 0, s.auth_state,
                         &detail);
      s.user_given = true;
      reply(s, 331, "Password required for " + arg);
      continue;
    }
    // The gate for all commands below. Those above it, namely PASS, QUIT, NOOP, SYST and USER,
    // work without a logon.
    if (!s.logged_on) {
      reply(s, 530, "Please log on with USER and PASS");
      continue;
    }
    if (verb == "GUARDIAN") { s.guardian = true; reply(s, 200, "Guardian file system"); }
    else if (verb == "OSS") { s.guardian = false; reply(s, 200, "OSS file system"); }
    else if (verb == "PWD") {
      reply(s, 257, s.guardian ? "\"" + s.gdir.text() + "\" is the current subvolume"
                               : "\"" + s.odir + "\" is the current directory");
    } else if (verb == "CWD") do_cwd(s, arg);
    else if (verb == "CDUP") {
      if (s.guardian) reply(s, 550, "A subvolume has no parent directory");
      else do_cwd(s, "..");
    } else if (verb == "TYPE") {
      std::string t = arg;
      for (char& c : t) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (t == "A" || t == "A N") { s.ascii = true; reply(s, 200, "Type set to A"); }
      else if (t == "I" || t == "L 8") { s.ascii = false; reply(s, 200, "Type set to I"); }
      else reply(s, 504, "Type not supported: " + arg);
    } else if (verb == "PORT") {
      if (parse_port(arg, s)) reply(s, 200, "PORT command successful");
      else reply(s, 501, "PORT refused: only the client's own address and a port from 1024");
    } else if (verb == "PASV") {
      std::string text;
      if (start_pasv(s, text)) reply(s, 227, text);
      else reply(s, 425, "Cannot open a passive listener");
    } else if (verb == "LIST") do_list(s, arg);
    else if (verb == "RETR") do_retr(s, arg);
    else if (verb == "STOR") do_stor(s, arg);
    else if (verb == "DELE") do_dele(s, arg);
    else if (verb == "RNFR") do_rnfr(s, arg);
    else if (verb == "RNTO") do_rnto(s, arg);
    else if (verb == "MKD") do_mkd(s, arg);
    else if (is_known_unsupported(verb)) reply(s, 502, verb + " not implemented");
    else reply(s, 500, "Unknown command");
  }
  // Reached after QUIT and after a failed read alike, so a PASV listener that was never used is
  // closed too.
  drop_data(s);
  close(s.ctl);
}
