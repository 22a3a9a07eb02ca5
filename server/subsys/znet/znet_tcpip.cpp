// The TCP/IP backend: the host's network state from /proc, /sys and
// getifaddrs, and the subsystem's records made from it.
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <net/route.h>
#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "platform/base/bigendian.h"
#include "subsys/znet/znet.h"
#include "util/ut_spi.h"

namespace {

// Returns at most the first 255 bytes of the file. A file that cannot be opened gives an empty
// string, which sysctl_num turns into 0 and object_state into state 8.
std::string read_text(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "r");
  if (f == nullptr) return {};
  char buf[256];
  size_t n = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  buf[n] = 0;
  return buf;
}

// The first (or n-th) number of a /proc/sys file; 0 when there is none.
int64_t sysctl_num(const char* path, int n = 0) {
  std::string t = read_text(path);
  const char* p = t.c_str();
  char* end = nullptr;
  int64_t v = 0;
  // Each pass reads one number and leaves p behind it; strtoll skips the blanks and tabs between
  // them. For "4096 16384 4194304" and n = 1 the second pass returns 16384.
  for (int i = 0; i <= n; ++i) {
    v = std::strtoll(p, &end, 10);
    // No digits at this place: the file is missing, empty or has fewer than n + 1 numbers.
    if (end == p) return 0;
    p = end;
  }
  return v;
}

// Values outside the field stop at its ends instead of wrapping: 7200 stays 7200, 100000 becomes
// 32767 and -1 becomes 0.
int16_t clamp16(int64_t v) { return static_cast<int16_t>(std::clamp<int64_t>(v, 0, 0x7FFF)); }

// The lines of a /proc file read whole (one read loop, large chunks).
std::string read_all(const char* path) {
  std::string out;
  FILE* f = std::fopen(path, "r");
  if (f == nullptr) return out;
  char buf[65536];
  // Files in /proc report a size of 0, so the length cannot be asked for beforehand; the loop
  // appends chunks until a read returns nothing.
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  std::fclose(f);
  return out;
}

// Linux TCP states (include/net/tcp_states.h) onto the subsystem's table.
int16_t tcp_state(unsigned linux_state) {
  switch (linux_state) {
    case 1: return 4;    // ESTABLISHED
    case 2: return 2;    // SYN_SENT
    case 3: return 3;    // SYN_RECV
    case 4: return 6;    // FIN_WAIT1
    case 5: return 9;    // FIN_WAIT2
    case 6: return 10;   // TIME_WAIT
    case 7: return 0;    // CLOSE
    case 8: return 5;    // CLOSE_WAIT
    case 9: return 8;    // LAST_ACK
    case 10: return 1;   // LISTEN
    case 11: return 7;   // CLOSING
    default: return -2;  // no such state: "UNKNOWN"
  }
}

// Appends one socket per line that parses and leaves what out already holds, so the TCP and UDP
// tables can go into one list. Repeated sockets are kept here; ZNET_TCPIP_RECORDS removes them.
void read_sockets(const char* path, int16_t protocol, std::vector<ZNET_SOCKET>& out) {
  std::string text = read_all(path);
  const char* p = text.c_str();
  const char* nl = std::strchr(p, '\n');  // the heading
  // Without a line end p goes to the closing zero byte, and an empty or unreadable table gives no
  // sockets.
  p = nl ? nl + 1 : p + text.size();
  while (*p) {
    unsigned la, lp, fa, fp, st;
    unsigned long tx, rx;
    unsigned long long inode = 0;
    int used = 0;
    // sl: local rem st tx_queue:rx_queue tr:tm->when retrnsmt uid timeout inode
    if (std::sscanf(p, " %*d: %8X:%4X %8X:%4X %2X %8lX:%8lX %*x:%*x %*x %*u %*d %llu%n", &la, &lp, &fa, &fp, &st,
                    &tx, &rx, &inode, &used) >= 8) {
      ZNET_SOCKET s;
      s.protocol = protocol;
      s.local = ntohl(la);
      s.foreign = ntohl(fa);
      s.local_port = static_cast<uint16_t>(lp);
      s.foreign_port = static_cast<uint16_t>(fp);
      // The state table is for TCP; a UDP socket carries 0 whatever the kernel lists for it.
      s.state = protocol == 6 ? tcp_state(st) : 0;
      s.send_queue = static_cast<uint32_t>(tx);
      s.receive_queue = static_cast<uint32_t>(rx);
      s.inode = inode;
      out.push_back(s);
    }
    // The step to the next line does not depend on the scan, so a line that does not parse is
    // passed over and cannot stall the loop.
    nl = std::strchr(p, '\n');
    if (nl == nullptr) break;
    p = nl + 1;
  }
}

// The state comes from the interface's operstate text; flags decide only when that text is
// "unknown". A missing file gives 8, and a text not listed here, such as "down", gives 5.
int16_t object_state(const std::string& ifname, unsigned flags) {
  std::string op = read_text("/sys/class/net/" + ifname + "/operstate");
  while (!op.empty() && (op.back() == '\n' || op.back() == ' ')) op.pop_back();
  if (op == "up") return 3;
  if (op == "dormant") return 7;
  if (op == "unknown") return (flags & IFF_UP) ? 3 : 5;  // loop-back and tunnels say "unknown" while up
  if (op.empty()) return 8;
  return 5;
}

// Adds one entry per IPv4 address, not per interface. It has to run before read_routes and
// read_info, which look up subnets and the host address in host.subnets. If getifaddrs fails, no
// subnet is added.
void read_subnets(ZNET_HOST& host) {
  // Multicast groups per interface: /proc/net/igmp lists an interface line
  // ("idx name : count state") and then one line per group (hex address in
  // the kernel's byte order).
  std::map<std::string, std::vector<uint32_t>> groups;
  {
    std::string text = read_all("/proc/net/igmp");
    // The interface whose group lines are being read. While it is empty, as at the heading, no
    // line is taken for a group.
    std::string current;
    size_t at = 0;
    while (at < text.size()) {
      size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(at, end - at);
      at = end + 1;
      char name[64];
      unsigned addr;
      // Interface lines start in the first column with their index, group lines are indented; that
      // is how the two are told apart.
      if (!line.empty() && line[0] != '\t' && line[0] != ' ' &&
          std::sscanf(line.c_str(), "%*d %63s", name) == 1 && std::strcmp(name, "Device") != 0) {
        current = name;
      } else if (!current.empty() && std::sscanf(line.c_str(), " %8X", &addr) == 1) {
        groups[current].push_back(ntohl(addr));
      }
    }
  }
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return;
  std::map<std::string, int> seen;
  for (ifaddrs* a = list; a; a = a->ifa_next) {
    // An interface without an address has a null ifa_addr, and the list also holds link-level and
    // IPv6 entries; both are passed over.
    if (a->ifa_addr == nullptr || a->ifa_addr->sa_family != AF_INET) continue;
    ZNET_SUBNET s;
    s.ifname = a->ifa_name;
    // An alias label is "eth0:1"; the interface is the part before the colon.
    size_t colon = s.ifname.find(':');
    std::string dev = colon == std::string::npos ? s.ifname : s.ifname.substr(0, colon);
    // Several addresses can carry the same label. The first keeps it as its name, the second on
    // eth0 becomes "eth0:2", so they stay apart when asked for by name.
    int n = ++seen[s.ifname];
    s.name = n == 1 ? s.ifname : s.ifname + ":" + std::to_string(n);
    s.address = ntohl(reinterpret_cast<sockaddr_in*>(a->ifa_addr)->sin_addr.s_addr);
    if (a->ifa_netmask) s.mask = ntohl(reinterpret_cast<sockaddr_in*>(a->ifa_netmask)->sin_addr.s_addr);
    int type = static_cast<int>(sysctl_num(("/sys/class/net/" + dev + "/type").c_str()));
    // The loop-back flag or the hardware type 772 gives 2, the value by which read_info passes
    // over loop-back addresses. Type 1 gives 1, and others, or a type that cannot be read, give 0.
    s.type = (a->ifa_flags & IFF_LOOPBACK) || type == 772 ? 2 : type == 1 ? 1 : 0;
    s.mtu = static_cast<uint32_t>(std::clamp<int64_t>(sysctl_num(("/sys/class/net/" + dev + "/mtu").c_str()), 0, 0x7FFFFFFF));
    s.state = object_state(dev, a->ifa_flags);
    // From here on ifname is the device without the alias part, because read_routes compares it
    // with the interface column of the route table. The name above still has the full label.
    s.ifname = dev;
    auto g = groups.find(dev);
    // Groups are listed by device, so addresses on the same device each get the same list.
    if (g != groups.end()) s.groups = g->second;
    host.subnets.push_back(s);
  }
  freeifaddrs(list);
}

// Needs host.subnets filled, as each route is tied to one of them by name.
void read_routes(ZNET_HOST& host) {
  std::string text = read_all("/proc/net/route");
  // at stands on the line end before the line to be read. Starting at the first one skips the
  // heading; a text without a line end gives no routes.
  size_t at = text.find('\n');
  int n = 0;
  while (at != std::string::npos && at + 1 < text.size()) {
    size_t end = text.find('\n', at + 1);
    std::string line = text.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
    at = end;
    char iface[64];
    unsigned dest, gw, flags, mask;
    int refcnt, use, metric;
    if (std::sscanf(line.c_str(), "%63s %8X %8X %X %d %d %d %8X", iface, &dest, &gw, &flags, &refcnt, &use, &metric,
                    &mask) != 8)
      continue;
    ZNET_ROUTE r;
    // n counts only lines that parsed, so the names run from ROUTE1 without gaps. They follow the
    // place in this reading of the table, not a lasting identity of the route.
    r.name = "ROUTE" + std::to_string(++n);
    r.destination = ntohl(dest);
    r.gateway = ntohl(gw);
    r.mask = ntohl(mask);
    r.flags = static_cast<uint16_t>(flags);
    r.refcnt = refcnt;
    r.metric = metric;
    // The route's subnet: the interface's address that the route's
    // destination (or gateway) lies in, else its first one.
    for (const ZNET_SUBNET& s : host.subnets) {
      if (s.ifname != iface) continue;
      // The interface's first address is noted as the fallback and replaced if a later one fits.
      if (r.subnet.empty()) r.subnet = s.name;
      uint32_t probe = r.gateway ? r.gateway : r.destination;
      if ((probe & s.mask) == (s.address & s.mask)) {
        r.subnet = s.name;
        break;
      }
    }
    // An interface with no IPv4 address has no entry in host.subnets; the route then shows the
    // interface name.
    if (r.subnet.empty()) r.subnet = iface;
    host.routes.push_back(r);
  }
}

// Reads host.subnets for the primary address, so read_subnets must have run. A setting whose file
// is missing counts as 0.
void read_info(ZNET_HOST& host) {
  ZNET_PROCESS_INFO& i = host.info;
  // tcp_wmem and tcp_rmem hold minimum, default and maximum; index 1 takes the default.
  i.tcp_send = static_cast<int32_t>(sysctl_num("/proc/sys/net/ipv4/tcp_wmem", 1));
  i.tcp_receive = static_cast<int32_t>(sysctl_num("/proc/sys/net/ipv4/tcp_rmem", 1));
  i.udp_send = static_cast<int32_t>(sysctl_num("/proc/sys/net/core/wmem_default"));
  i.udp_receive = static_cast<int32_t>(sysctl_num("/proc/sys/net/core/rmem_default"));
  // Linux always delays acknowledgements, by at least 40 ms (4 hundredths).
  i.delay_acks = 1;
  i.ack_delay = 4;
  i.keepalive_idle = clamp16(sysctl_num("/proc/sys/net/ipv4/tcp_keepalive_time"));
  i.keepalive_interval = clamp16(sysctl_num("/proc/sys/net/ipv4/tcp_keepalive_intvl"));
  i.keepalive_count = clamp16(sysctl_num("/proc/sys/net/ipv4/tcp_keepalive_probes"));
  // The kernel's setting switches discovery off, hence the reversed test: 0 gives 1.
  i.path_mtu = sysctl_num("/proc/sys/net/ipv4/ip_no_pmtu_disc") == 0 ? 1 : 0;
  i.large_window = sysctl_num("/proc/sys/net/ipv4/tcp_window_scaling") != 0 ? 1 : 0;
  i.ttl = clamp16(sysctl_num("/proc/sys/net/ipv4/ip_default_ttl"));
  // This field is an unsigned 16-bit one and may go up to 65535, so clamp16, which stops at 32767,
  // does not fit.
  i.max_listen = static_cast<uint16_t>(std::clamp<int64_t>(sysctl_num("/proc/sys/net/core/somaxconn"), 0, 0xFFFF));
  char hn[256] = {};
  if (gethostname(hn, sizeof hn - 1) == 0) i.host_name = hn;
  // The primary address: the first IPv4 address that is not a loop-back one.
  i.host_address = 0x7F000001;
  for (const ZNET_SUBNET& s : host.subnets)
    if (s.type != 2) {
      i.host_address = s.address;
      break;
    }
}

ZNET_HOST_READER g_reader = ZNET_READ_HOST;

// Copies without a closing zero or padding. The rest of the field keeps the zeros of the buffer,
// and a text longer than width is cut. Offset plus width must lie within d.
void put_text(std::vector<char>& d, size_t offset, size_t width, const std::string& t) {
  std::memcpy(d.data() + offset, t.data(), std::min(width, t.size()));
}

// High byte first, so that comparing the strings byte by byte gives the order of the numbers: 1 is
// 00 00 00 01 and sorts before 256, 00 00 01 00.
std::string key32(uint32_t v) {
  char b[4];
  be_put_u32(b, 0, v);
  return std::string(b, 4);
}

// Fields are written big-endian at fixed offsets; bytes not set here stay zero.
std::vector<char> process_info(const ZNET_PROCESS_INFO& i, bool older) {
  std::vector<char> d(190, 0);
  be_put_i32(d.data(), 0, i.tcp_send);
  be_put_i32(d.data(), 4, i.tcp_receive);
  be_put_i32(d.data(), 8, i.udp_send);
  be_put_i32(d.data(), 12, i.udp_receive);
  be_put_i16(d.data(), 16, i.delay_acks);
  be_put_i16(d.data(), 18, i.ack_delay);
  be_put_u32(d.data(), 20, i.host_address);
  put_text(d, 24, 49, i.host_name);  // up to the first zero byte
  be_put_i16(d.data(), 114, i.keepalive_idle);
  be_put_i16(d.data(), 116, i.keepalive_interval);
  be_put_i16(d.data(), 118, i.keepalive_count);
  be_put_i16(d.data(), 134, i.path_mtu);
  be_put_i16(d.data(), 172, i.large_window);
  be_put_i16(d.data(), 184, i.ttl);
  be_put_u16(d.data(), 188, i.max_listen);
  if (!older) return d;
  // The older form: four 16-bit sizes, then the 174 bytes from 16 on.
  std::vector<char> o(182, 0);
  // A size over 65535 is written as 65535: 131072 would otherwise lose its high half and read 0.
  for (int k = 0; k < 4; ++k)
    be_put_u16(o.data(), static_cast<size_t>(2 * k),
               static_cast<uint16_t>(std::min<uint32_t>(be_get_u32(d.data(), static_cast<size_t>(4 * k)), 0xFFFF)));
  std::memcpy(o.data() + 8, d.data() + 16, 174);
  return o;
}

std::vector<char> subnet_info(const ZNET_SUBNET& s) {
  std::vector<char> d(482, 0);
  be_put_u32(d.data(), 0, s.address);
  be_put_u32(d.data(), 4, s.mask);
  be_put_i16(d.data(), 40, s.type);
  // The field has 8 bytes; a longer name is cut, "enp0s31f6" to "enp0s31f".
  put_text(d, 42, 8, s.ifname);
  // The 16-bit MTU field, and the whole figure in the spare bytes at 110.
  be_put_u16(d.data(), 82, static_cast<uint16_t>(std::min<uint32_t>(s.mtu, 0xFFFF)));
  be_put_u32(d.data(), 110, s.mtu);
  // Sixty addresses fill bytes 118 to 357 and the 16-bit values beside them 358 to 477. A 61st
  // address would run into those values, so further groups are left out.
  for (size_t g = 0; g < s.groups.size() && g < 60; ++g) {
    be_put_u32(d.data(), 118 + 4 * g, s.groups[g]);
    be_put_i16(d.data(), 358 + 2 * g, 3);
  }
  return d;
}

std::vector<char> route_info(const ZNET_ROUTE& r) {
  std::vector<char> d(28, 0);
  be_put_u32(d.data(), 0, r.destination);
  be_put_u32(d.data(), 4, r.gateway);
  be_put_i16(d.data(), 8, (r.flags & RTF_HOST) ? 1 : 0);
  be_put_i16(d.data(), 10, (r.flags & RTF_GATEWAY) ? 1 : 0);
  // Also 8 bytes wide, so a long subnet name is cut here, while the record's own name is not
  // affected.
  put_text(d, 12, 8, r.subnet);
  be_put_u32(d.data(), 22, r.mask);
  be_put_i16(d.data(), 26, clamp16(r.metric));
  return d;
}

// The short STATUS answer for subnets and routes. The count is held at 65535 instead of wrapping,
// so 70000 does not show as 4464.
std::vector<char> status(int16_t state, int32_t count) {
  std::vector<char> d(4, 0);
  be_put_i16(d.data(), 0, state);
  be_put_u16(d.data(), 2, static_cast<uint16_t>(std::clamp<int32_t>(count, 0, 0xFFFF)));
  return d;
}

// The inode is not part of the data; it only goes into the record's key.
std::vector<char> socket_status(const ZNET_SOCKET& s) {
  std::vector<char> d(158, 0);
  be_put_u32(d.data(), 0, s.local);
  be_put_u32(d.data(), 4, s.foreign);
  be_put_u16(d.data(), 8, s.local_port);
  be_put_u16(d.data(), 10, s.foreign_port);
  be_put_i16(d.data(), 12, s.protocol);
  be_put_i16(d.data(), 14, s.state);
  be_put_u32(d.data(), 28, s.send_queue);
  be_put_u32(d.data(), 32, s.receive_queue);
  return d;
}

}  // namespace

void ZNET_READ_HOST(ZNET_HOST& host, int parts) {
  // Routes and process information are worked out from the subnets, so asking for either reads the
  // subnets first. The lists are appended to: a host that already holds a reading keeps it.
  if (parts & (ZNET_READ_SUBNETS | ZNET_READ_ROUTES | ZNET_READ_INFO)) read_subnets(host);
  if (parts & ZNET_READ_ROUTES) read_routes(host);
  if (parts & ZNET_READ_INFO) read_info(host);
  if (parts & ZNET_READ_SOCKETS) {
    // IPv4 sockets only: the subsystem's records have 32-bit addresses.
    read_sockets("/proc/net/tcp", 6, host.sockets);
    read_sockets("/proc/net/udp", 17, host.sockets);
  }
}

// A null fn puts the standard reader back.
void ZNET_SET_HOST_READER(ZNET_HOST_READER fn) { g_reader = fn ? fn : ZNET_READ_HOST; }

ZNET_HOST_READER ZNET_UT_HOST_READER() { return g_reader; }

// Compares without regard to case; ? stands for one character and * for any number, including
// none. The whole name must match.
bool ZNET_MATCH(const std::string& name, const std::string& pattern) {
  size_t n = 0, p = 0, star = std::string::npos, mark = 0;
  auto eq = [](char a, char b) { return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b)); };
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || eq(pattern[p], name[n]))) {
      ++n;
      ++p;
    } else if (p < pattern.size() && pattern[p] == '*') {
      // Remembers the star and the place in the name, and first lets the star stand for nothing.
      star = p++;
      mark = n;
    } else if (star != std::string::npos) {
      // On a mismatch the last star takes one more character and the comparison resumes behind it.
      // For "ROUTE12" and "R*2" the star grows to "OUTE1" before the 2 matches.
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

int16_t ZNET_TCPIP_RECORDS(const ZNET_HOST& host, int16_t command, int16_t object_type, const std::string& process,
                           const std::string& object, bool older, std::vector<ZNET_RECORD>& records) {
  // No object name means every object; otherwise the name may be a pattern.
  auto wanted = [&](const std::string& name) { return object.empty() || ZNET_MATCH(name, object); };
  const std::string prefix = process + ".";
  if (object_type == SPI_OBJ_PROCESS && command == SPI_CMD_INFO) {
    if (!object.empty()) return ZNET_ERR_NO_OBJECT;
    records.push_back({process, std::string(), process_info(host.info, older)});
  } else if (object_type == SPI_OBJ_PROCESS && command == SPI_CMD_STATUS) {
    if (!object.empty()) return ZNET_ERR_NO_OBJECT;
    for (const ZNET_SOCKET& s : host.sockets) {
      // 21 bytes: protocol, local address and port, foreign address and port, inode. The numbers
      // are big-endian, so the sort gives TCP (6) before UDP (17), then local address and port.
      char k[1 + 4 + 2 + 4 + 2 + 8];
      k[0] = static_cast<char>(s.protocol);
      be_put_u32(k, 1, s.local);
      be_put_u16(k, 5, s.local_port);
      be_put_u32(k, 7, s.foreign);
      be_put_u16(k, 11, s.foreign_port);
      // Keeps apart sockets that share addresses and ports but have different inodes.
      be_put_i64(k, 13, static_cast<int64_t>(s.inode));
      records.push_back({process, std::string(k, sizeof k), socket_status(s)});
    }
  } else if (object_type == SPI_OBJ_SUBNET) {
    for (const ZNET_SUBNET& s : host.subnets) {
      if (!wanted(s.name)) continue;
      // The key is the place in the list, so the sort keeps the order in which the subnets were
      // read.
      records.push_back({prefix + s.name, key32(static_cast<uint32_t>(records.size())),
                         command == SPI_CMD_INFO ? subnet_info(s) : status(s.state, 0)});
    }
  } else if (object_type == SPI_OBJ_ROUTE) {
    for (const ZNET_ROUTE& r : host.routes) {
      if (!wanted(r.name)) continue;
      // Keyed by place and not by name; by name ROUTE10 would come before ROUTE2.
      records.push_back({prefix + r.name, key32(static_cast<uint32_t>(records.size())),
                         command == SPI_CMD_INFO ? route_info(r)
                                                 : status((r.flags & RTF_UP) ? 3 : 5, r.refcnt)});
    }
  } else {
    return ZNET_ERR_BAD_COMMAND;
  }
  // Subnet and route records may already be in the list at this point, so a caller must go by the
  // result and not by whether records is empty.
  if (command != SPI_CMD_INFO && command != SPI_CMD_STATUS) return ZNET_ERR_BAD_COMMAND;
  // Besides giving the order, this brings equal socket keys side by side, which std::unique below
  // depends on.
  std::stable_sort(records.begin(), records.end(),
                   [](const ZNET_RECORD& a, const ZNET_RECORD& b) { return a.key < b.key; });
  // The kernel's socket listing is read a page at a time and resumes by
  // its place in a hash chain, so a socket can come twice (or more) when
  // other sockets of that chain open or close while it is read. A socket
  // is its addresses, ports and inode: each comes once.
  if (object_type == SPI_OBJ_PROCESS && command == SPI_CMD_STATUS)
    records.erase(std::unique(records.begin(), records.end(),
                              [](const ZNET_RECORD& a, const ZNET_RECORD& b) { return a.key == b.key; }),
                  records.end());
  // A pattern that fits no subnet or route also ends here: result 0 with no records added.
  return 0;
}
