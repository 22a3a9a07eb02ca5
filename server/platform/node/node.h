// The node description.
//
// A node is a folder. Its description, node.conf, holds keyword lines (see
// server/platform/README.md); the rest of the folder holds the volumes, the
// named-process sockets, the simulated subsystems' state and the event log.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct NODE_USER {
  std::string group_name;   // "SUPER"
  std::string user_name;    // "SUPER"
  int16_t group_id = 0;     // 255
  int16_t user_id = 0;      // 255
  std::string linux_user;   // the Linux account whose identity the user's actions take
};

struct NODE_REMOTE {
  int32_t number = 0;
  std::string name;         // with its leading '\'
};

// A virtual disk: a volume of the node whose space is that of a storage pool
// of other volumes (VIRTUAL-DISK $NAME POOL $VOL ...).
struct NODE_VIRTUAL_DISK {
  std::string name;                  // "$VDISK", also one of the volumes
  std::string pool;                  // the storage pool's name, upper case
  std::vector<std::string> volumes;  // the pool's volumes, in the line's order
};

struct NODE_DESC {
  std::string root;                        // absolute path of the node folder
  std::string node_name;                   // with its leading '\', upper case
  int32_t node_number = 0;
  int32_t serial_number = 0;               // system serial number
  std::string release_id;                  // empty: read from $SYSTEM.SYS00.RLSEID
  std::string os_image = "$SYSTEM.SYS00.OSIMAGE";
  std::string auth = "FILE";               // FILE (salted-hash password file) or PAM
  std::vector<std::string> volumes;        // "$SYSTEM", "$DATA", ... upper case
  std::vector<NODE_VIRTUAL_DISK> virtual_disks;
  std::vector<NODE_USER> users;
  std::vector<NODE_REMOTE> remote_nodes;
  std::map<std::string, std::string> backends;  // subsystem -> "real" | "sim"
  std::map<std::string, std::string> settings;  // SET key value lines, keys upper case
};

// Reads <root>/node.conf. Returns 0, or -1 with a message naming the file and line.
int NODE_LOAD(const std::string& root, NODE_DESC& out, std::string* error = nullptr);

// The node of this process: the folder named by KAVO_NODE, loaded on first use.
// A missing or bad description is reported on stderr and ends the process,
// since nothing of the platform can work without it.
const NODE_DESC& NODE_CURRENT();

// Replaces the node of this process (tests, tools that take a node folder).
// Returns 0 or -1 with the error.
int NODE_SET_CURRENT(const std::string& root, std::string* error = nullptr);

// True when the backend of the subsystem is "real" (the default for
// subsystems Linux has a counterpart of: cpu, memory, process, disk, file, net).
bool NODE_BACKEND_REAL(const std::string& subsystem);

// The virtual disk of that name (a volume name, any case); nullptr when the
// volume is none (or the node has no such volume).
const NODE_VIRTUAL_DISK* NODE_VIRTUAL_DISK_OF(const std::string& volume);

// The node-folder path of a volume ("$DATA" -> <root>/vol/DATA); empty when
// the node has no such volume.
std::string NODE_VOLUME_PATH(const std::string& volume);

// The node's release id: release_id when set, else the first line of the
// text file $SYSTEM.SYS00.RLSEID (vol/SYSTEM/SYS00/RLSEID); empty when neither.
std::string NODE_RELEASE_ID();
