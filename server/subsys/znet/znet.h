// ZNET: the node's SPI control point, run as the named process $ZNET and
// answering write-reads on the qualifier #ZSPI. A command is routed by its
// subsystem id and manager to a backend:
//   TCP/IP (80)    the host's own network state, read per command (a
//                  conversation reads one picture of it: the continuation of
//                  a reply goes on in the picture its first reply was cut
//                  from)
//   storage (31)   manager $ZZSTO: volume statistics (znet_storage.cpp)
//   Expand (30)    forwarded to the manager $ZEXP as it came; "no such
//                  manager" when $ZEXP is not there or does not answer
// Records that do not fit one reply go on through the context token; a reply
// holds as many as fit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// SPI errors of the control point (return code and the error token).
constexpr int16_t ZNET_ERR_NO_MANAGER = -12;     // no such manager (or subsystem)
constexpr int16_t ZNET_ERR_NO_OBJECT = -13;      // the TCP/IP process is not one of the node's
constexpr int16_t ZNET_ERR_BAD_COMMAND = -14;    // a command or object type the backend has not
constexpr int16_t ZNET_ERR_BAD_BUFFER = -1;

// One record of a reply: the object's name, a sort key (records go out in
// key order; a continuation starts after the last key sent) and the
// structure of the command's map.
struct ZNET_RECORD {
  std::string name;
  std::string key;
  std::vector<char> data;
};

// The host's network figures (read by the TCP/IP backend; tests put their
// own picture in its place).
struct ZNET_SUBNET {
  std::string name;       // the address's label (interface name, ":n" for a second address)
  std::string ifname;
  uint32_t address = 0, mask = 0;  // host order
  int16_t type = 0;       // 1 ethernet, 2 loop-back, 0 other
  uint32_t mtu = 0;
  int16_t state = 8;      // object state (3 started, 5 stopped, ...)
  std::vector<uint32_t> groups;  // multicast groups of the interface
};
struct ZNET_ROUTE {
  std::string name;       // ROUTE1, ROUTE2, ... in the kernel table's order
  std::string subnet;     // the subnet of the route's interface
  uint32_t destination = 0, gateway = 0, mask = 0;
  uint16_t flags = 0;     // RTF_ flags
  int32_t refcnt = 0, metric = 0;
};
struct ZNET_SOCKET {
  int16_t protocol = 6;   // 6 TCP, 17 UDP
  uint32_t local = 0, foreign = 0;
  uint16_t local_port = 0, foreign_port = 0;
  int16_t state = 0;      // the TCP state table's code
  uint32_t send_queue = 0, receive_queue = 0;
  uint64_t inode = 0;
};
struct ZNET_PROCESS_INFO {
  int32_t tcp_send = 0, tcp_receive = 0, udp_send = 0, udp_receive = 0;
  int16_t delay_acks = 0, ack_delay = 0;
  uint32_t host_address = 0;
  std::string host_name;
  int16_t keepalive_idle = 0, keepalive_interval = 0, keepalive_count = 0;
  int16_t path_mtu = 0, large_window = 0, ttl = 0;
  uint16_t max_listen = 0;
};
struct ZNET_HOST {
  ZNET_PROCESS_INFO info;
  std::vector<ZNET_SUBNET> subnets;
  std::vector<ZNET_ROUTE> routes;
  std::vector<ZNET_SOCKET> sockets;
};

// Which parts of the host a command needs.
enum : int {
  ZNET_READ_INFO = 1,
  ZNET_READ_SUBNETS = 2,
  ZNET_READ_ROUTES = 4,
  ZNET_READ_SOCKETS = 8,
};
// Reads the host (only the parts asked for).
void ZNET_READ_HOST(ZNET_HOST& host, int parts);
// The reader the control point asks (tests put their own; nullptr restores
// ZNET_READ_HOST).
using ZNET_HOST_READER = void (*)(ZNET_HOST& host, int parts);
void ZNET_SET_HOST_READER(ZNET_HOST_READER fn);

// The records of a TCP/IP command (object type 17, 22, 30; command INFO or
// STATUS) for the object pattern (empty: every object). older: the older
// process-information form. Answers an SPI error (0 with the records).
int16_t ZNET_TCPIP_RECORDS(const ZNET_HOST& host, int16_t command, int16_t object_type, const std::string& process,
                           const std::string& object, bool older, std::vector<ZNET_RECORD>& records);

// The node's TCP/IP process names (upper case); tests put their own list.
void ZNET_SET_PROCESS_NAMES(const std::vector<std::string>* names);

// Answers one command in place: the reply's length (at most read_max), 0
// for a message that is no SPI buffer (answered empty).
int32_t ZNET_ANSWER(char* buffer, int32_t length, int32_t read_max);

// Where an Expand command goes (the manager's name, the buffer, its length
// and the reply's room): the reply's length, or -1 when the manager is not
// there or does not answer in time. Tests put their own; nullptr restores the
// write-read to the named process.
using ZNET_FORWARD_FN = int32_t (*)(const char* manager, char* buffer, int32_t length, int32_t read_max);
void ZNET_SET_FORWARD(ZNET_FORWARD_FN fn);

// The storage manager's records: STATS of a disk (object type 88), one
// statistics record of the volume, none for a volume without a cache line
// in <node>/storage/cache; INFO of a virtual disk (88), one record named by
// its storage pool (int16 length and the pool's name), and INFO of a storage
// pool (36), one record per volume of the pool named by it (int16 length and
// the volume's name), in node.conf's order. An SPI error, 0 with the records.
constexpr uint32_t ZNET_TKN_POOL_VOLUMES = 0x0202013B;  // int16: a pool reply's number of volumes
int16_t ZNET_STORAGE_RECORDS(int16_t command, int16_t object_type, const std::string& object,
                             std::vector<ZNET_RECORD>& records);

// Case-blind match of '*' and '?' patterns.
bool ZNET_MATCH(const std::string& name, const std::string& pattern);
