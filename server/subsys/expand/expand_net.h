// The node's simulated Expand network: its description (<node>/expand/network)
// and the subsystem's records built from it, as the manager $ZEXP answers
// them: $NCP's information and line sets, and each path's and line's INFO,
// STATUS and STATS. Counters run from the configured rates on the node clock
// as unsigned 32-bit values, so they wrap as real ones do.
#pragma once

#include <cstddef>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

// A line kind: its INFO and STATS map numbers.
struct EXPAND_NET_KIND {
  const char* name;
  int16_t info_map, info_length;
  int16_t stats_map, stats_length;
};
// CSM, NCSM, NAM, UIP, ATM; nullptr for a name that is none of them.
const EXPAND_NET_KIND* EXPAND_NET_KIND_OF(const std::string& name);

struct EXPAND_NET_LINE {
  std::string name;   // "$LA1"
  std::string path;
  int16_t ldev = 0;
  const EXPAND_NET_KIND* kind = nullptr;
  uint32_t sent_rate = 0, received_rate = 0;  // packets per second
  // The running state: the simulated event last applied (sim_down,
  // failing), and whether its handler runs (up: handler running and not
  // simulated down).
  bool sim_down = false;
  bool up = true;
  bool failing = false;
  int64_t reset_time = 0;  // Julian microseconds: the counters start here
  // Alters: stopped (or aborted) by a command until a start, its counters
  // held at stopped_at; a start connects until connecting_until.
  bool stopped = false;
  int64_t stopped_at = 0;
  bool connecting = false;
  int64_t connecting_until = 0;
  // The handler's process while it runs (-1: none), as the manager last
  // looked; a handler has no backup.
  int16_t cpu = -1, pin = -1;
};

struct EXPAND_NET_PATH {
  std::string name;
  int16_t ldev = 0;
  std::string remote;       // the REMOTE-NODE it reaches
  int32_t remote_number = 0;
  bool started = true;
  bool stopped = false;  // by a command, until a start
  int16_t cpu = -1, pin = -1;  // the path's process while it runs (-1: none)
};

// The manager's resources as its STATS record keeps them: twelve rows
// (TCBS, STACKS, CPSTACK, BUFPOOL, MSGPOOL, EXTPOOL, FCBS, IOCBS, RCBS,
// BUFFERS, CPBUF, SEMAPH), the three pools in bytes.
constexpr int EXPAND_NET_RESOURCES = 12;
extern const char* const EXPAND_NET_RESOURCE_NAMES[EXPAND_NET_RESOURCES];

// The manager's own figures (its STATS record, map 37).
struct EXPAND_NET_MANAGER {
  int64_t start_time = 0;  // Julian microseconds
  int16_t cpu = 0, pin = 0;
  // Each resource's configured size: RESOURCE lines of the network file,
  // else a size from the network's paths and lines (0: from that rule).
  uint32_t configured[EXPAND_NET_RESOURCES] = {};
  // The commands answered and when the last was (Julian microseconds; 0:
  // none yet): the shotgun requests and replies and the last task's time.
  uint32_t requests = 0;
  int64_t last_task = 0;
};

// $NCP's event messages that an alter switches (43, 46, 48, 49), in the
// alter structure at 22, 24, 26, 28. $NCP's INFO holds every event message
// from 43 to 49, one int16 each from 22 (43 at 22, 46 at 28, 48 at 32, 49
// at 34).
constexpr int EXPAND_NET_SWITCHES = 4;
constexpr int16_t EXPAND_NET_SWITCH_MESSAGES[EXPAND_NET_SWITCHES] = {43, 46, 48, 49};
constexpr int16_t EXPAND_NET_SWITCH_OFFSET = 22;
constexpr size_t EXPAND_NET_INFO_MESSAGE_OFFSET(int16_t message) { return static_cast<size_t>(22 + 2 * (message - 43)); }
// How long a started line connects (microseconds of the node clock).
constexpr int64_t EXPAND_NET_CONNECT_US = 2'000'000;

// $NCP's settings as its INFO record keeps them, from `NCP name value`
// lines of the network file (these defaults otherwise): the routing
// algorithm (0 modified split horizon, 1 split horizon), the automatic map
// timer (1 on), the connect time (seconds), the frame size, the most
// timeouts and connects, the network's diameter, the abort timer
// (seconds), automatic rebalancing (1 on) and its interval (seconds).
enum EXPAND_NET_NCP_SETTING {
  NCP_ROUTING, NCP_AUTOMAPTIMER, NCP_CONNECTTIME, NCP_FRAMESIZE, NCP_MAXTIMEOUTS, NCP_MAXCONNECTS,
  NCP_NETWORKDIAMETER, NCP_ABORTTIMER, NCP_AUTOREBALANCE, NCP_REBALANCETIME, EXPAND_NET_NCP_SETTINGS
};
extern const char* const EXPAND_NET_NCP_SETTING_NAMES[EXPAND_NET_NCP_SETTINGS];

struct EXPAND_NET {
  int32_t ncp_settings[EXPAND_NET_NCP_SETTINGS] = {0, 1, 60, 4095, 10, 5, 15, 120, 1, 3600};
  bool ncp_running = true;  // $NCP runs (its information is answered)
  int16_t ncp_switches[EXPAND_NET_SWITCHES] = {-1, -1, -1, -1};  // -1 on, 0 off
  // A simulated fault: $NCP does not take an alter of this switch.
  bool ncp_switch_failing[EXPAND_NET_SWITCHES] = {};
  EXPAND_NET_MANAGER manager;
  std::vector<EXPAND_NET_PATH> paths;
  std::vector<EXPAND_NET_LINE> lines;
  const EXPAND_NET_PATH* path(const std::string& name) const;
  const EXPAND_NET_LINE* line(const std::string& name) const;
  EXPAND_NET_LINE* line(const std::string& name);
  std::vector<const EXPAND_NET_LINE*> lines_of(const std::string& path) const;
  // The name of a logical device number, empty when none.
  std::string name_of_ldev(int16_t ldev) const;
  // The manager's own logical device: the lowest that no path or line of
  // the file has. It is the CSM lines' connection manager.
  int16_t manager_ldev() const;
};

// Parses the network file. nodes: the REMOTE-NODE names of node.conf with
// their numbers. false with "line N: ..." in *error for the first bad line;
// nothing is taken from a bad file.
bool EXPAND_NET_PARSE(const std::string& text, const std::vector<std::pair<std::string, int32_t>>& nodes,
                      EXPAND_NET* net, std::string* error);

// The record of one command, built for the time now (Julian microseconds):
// 0 and the bytes (the map's length; map out for lines), or an SPI error
// (-13 no such object, -14 a command or object type the subsystem has not).
// Object types 17 ($NCP information, or its line sets when linesets; the
// manager's statistics for STATS of "$ZEXP": its start time at 0, the
// sample time at 8, its CPU and PIN at 16 and 18 (no backup: -1 at 20 and
// 22); its resources and pools, which a simulated manager has none of, -1
// from 24 to 535, each a figure it does not have; no last task time),
// 16 (paths), 13 (lines); commands 3 INFO, 7 STATS, 8 STATUS.
int16_t EXPAND_NET_RECORD(const EXPAND_NET& net, int32_t local_node, int64_t now, int16_t command,
                          int16_t object_type, const std::string& object, bool linesets, std::vector<char>* record,
                          int16_t* map);

// A line's counter from its rate: packets since the reset, as the unsigned
// 32-bit counter holds them.
uint32_t EXPAND_NET_COUNTER(uint32_t rate, int64_t reset_time, int64_t now);

// The manager's answer to one SPI command of the Expand subsystem, in place:
// the reply's length (at most read_max). The object name is the path, line
// or "$NCP"; a command with the line-sets token (0x0B020015 = 1) reads
// $NCP's line sets. A record goes out as one data list; an object the
// network has not, or a command it does not answer, gets its SPI error in
// the error list (return code 0).
// *spi_error (when given): the SPI error answered, 0 for a record.
int32_t EXPAND_NET_ANSWER(const EXPAND_NET& net, int32_t local_node, int64_t now, char* buffer, int32_t length,
                          int32_t read_max, int16_t* spi_error = nullptr);

// The simulated events of <node>/sim/expand, applied in order from the
// start of the text: "LINE $NAME DOWN", "LINE $NAME UP", "LINE $NAME
// FAILING", and "NCP MESSAGE n FAILING" / "NCP MESSAGE n UP" (n one of the
// switched messages: while failing, an alter of that switch fails as one
// to a $NCP that does not answer) (comments after '#'). Lines that name no
// line of the network or no event are skipped; their numbers go to
// *skipped when given.
void EXPAND_NET_APPLY_EVENTS(EXPAND_NET* net, const std::string& text, std::vector<int>* skipped = nullptr);

// The running state as <node>/expand/state holds it: one "LINE $NAME
// UP|DOWN|FAILING" line per line of the network, in the file's order.
std::string EXPAND_NET_STATE_TEXT(const EXPAND_NET& net);

// The state of every object of the network, one entry each in a fixed order:
// "$NCP RUNNING|STOPPED", then "PATH $NAME STARTED|STOPPED" per path, then
// "LINE $NAME UP|DOWN|FAILING" per line.
std::vector<std::string> EXPAND_NET_STATES(const EXPAND_NET& net);
// The entries of after that differ from before at the same place: the texts
// of the events of a change of state (none when before is empty: the first
// look at the network is no change).
std::vector<std::string> EXPAND_NET_CHANGES(const std::vector<std::string>& before,
                                            const std::vector<std::string>& after);

// The token in which $ZNET hands the manager the Linux uid of the account
// that sent a command (the connection's credentials, never a value the
// sender wrote: $ZNET refuses a command that carries it).
constexpr uint32_t EXPAND_NET_TKN_SENDER_UID = 0x0B04FF30;
// The SPI error of an alter from an account outside the operator group.
constexpr int16_t EXPAND_NET_NOT_AUTHORIZED = -22;
// The SPI error of a stop of a stopped object or a start of a started one.
constexpr int16_t EXPAND_NET_ALREADY = -16;

// The alter commands (5001 abort, 5015 stop, 5014 start on a path 16 or a
// line 13; 5005 alter of $NCP, object type 17, with the alter structure of
// map 18), carried out on the network at time now when the sender is an
// operator. A reply (its length) for an alter command; -1 for any other
// command, which EXPAND_NET_ANSWER answers. *spi_error: 0 or the error sent.
int32_t EXPAND_NET_ALTER_ANSWER(EXPAND_NET* net, int64_t now, bool is_operator, char* buffer, int32_t length,
                                int32_t read_max, int16_t* spi_error = nullptr);
// Whether a command's sender (the uid $ZNET put in the buffer) is one of
// the operators: a node user's account whose user is in the group (its
// number). A command without the token has no operator behind it.
bool EXPAND_NET_SENDER_IS_OPERATOR(char* buffer, int32_t length, int16_t group);
// Ends a start's connecting time when it has passed.
void EXPAND_NET_FOLLOW(EXPAND_NET* net, int64_t now);

// The manager's events, logged to the collector $0 under the Expand
// subsystem's SSID (TANDEM.30) with the text as their one text token.
constexpr int16_t EXPAND_NET_EVENT_STATE = 1;    // an object's state changed
constexpr int16_t EXPAND_NET_EVENT_RESTART = 2;  // a line handler runs again ("LINE $NAME RESTARTED")
