// The registry of open disk files (internal to the files area).
//
// Every open of a disk file leaves an entry in <node>/run/opens/<dev>-<ino>/,
// a small file holding the opener's pid, access and exclusion, sync depth,
// process handle, access id and the name it opened, locked with flock for as
// long as the open lasts. An entry whose lock can be taken
// belongs to a process that has gone and is removed by whoever sees it, so
// a killed process never leaves its files open.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

struct FS_OPENER {
  int32_t pid = 0;
  int16_t access = 0;     // 0 read-write, 1 read, 2 write
  int16_t exclusion = 0;  // 0 shared, 1 exclusive, 3 protected
  int64_t opened_us = 0;
  int16_t sync_depth = 0;
  uint16_t access_id = 0;  // the opener's process access id (group << 8 | user)
  int16_t handle[10] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};  // the opener's process handle
  std::string name;        // the file's name as the opener gave it, resolved
  bool host = false;       // a host process (FS_HOST_OPENERS): no access id
};

struct FS_OPEN_ENTRY {
  int fd = -1;
  int pid = 0;  // the registering process: a forked copy never removes its entry
  std::string path;  // the entry file
  std::string dir;
};

// Registers an open of the file at path (12 when an exclusion conflicts).
// sync_depth and name (the resolved name the opener gave) are kept for
// FILE_GETOPENINFO_.
int16_t FS_OPENS_REGISTER(const std::string& file_path, int16_t access, int16_t exclusion, FS_OPEN_ENTRY& e,
                          int16_t sync_depth = 0, const std::string& name = std::string());
void FS_OPENS_UNREGISTER(FS_OPEN_ENTRY& e);
// The live openers of the file at path, oldest first. It writes nothing:
// the entry folder is made by the first registration and, emptied, stays.
std::vector<FS_OPENER> FS_OPENS_LIST(const std::string& file_path);

// One reading of the host's open descriptors: for each file (device, inode)
// that a host process readable in /proc holds open, its descriptors (pid,
// descriptor number) in pid order. Only each descriptor's link and, for a
// link to a file, its device and inode are read: nothing of another process
// is kept open, and no record is made of a descriptor that names no file.
struct FS_HOST_READING {
  std::map<std::pair<uint64_t, uint64_t>, std::vector<std::pair<int32_t, int32_t>>> files;
  int64_t at_us = 0;  // when it was read (the real monotonic clock)
};
std::shared_ptr<const FS_HOST_READING> FS_HOST_READ();
// The readings of the host's descriptors this process has made.
int64_t FS_HOST_READINGS_MADE();

// While one lives in a thread, the host openers of FILE_GETOPENINFO_ come
// from its reading instead of a new one: a request that asks of many files
// reads the host once (nullptr: a reading of its own at each walk, as
// without one).
struct FS_HOST_READING_USE {
  explicit FS_HOST_READING_USE(std::shared_ptr<const FS_HOST_READING> reading);
  ~FS_HOST_READING_USE();
  FS_HOST_READING_USE(const FS_HOST_READING_USE&) = delete;
  FS_HOST_READING_USE& operator=(const FS_HOST_READING_USE&) = delete;
  std::shared_ptr<const FS_HOST_READING> previous;
};
// While one lives in a thread (one step of a request), the host openers its
// questions ask for come from one reading, made at the first question and
// taken again only after a second (a wait of a second or more between two
// questions, as for openers to close, sees the host anew). A request that
// asks of a file twice in a step reads the host's descriptors once.
struct FS_HOST_READING_SHARE {
  FS_HOST_READING_SHARE();
  ~FS_HOST_READING_SHARE();
  FS_HOST_READING_SHARE(const FS_HOST_READING_SHARE&) = delete;
  FS_HOST_READING_SHARE& operator=(const FS_HOST_READING_SHARE&) = delete;
  bool outer = false;
};

// The reading a question of this thread takes its host openers from: the
// one in use, else the shared one of the step (made now when it has none or
// when it is a second old); nullptr outside both: the caller reads the host.
std::shared_ptr<const FS_HOST_READING> FS_HOST_READING_IN_USE();

// The host processes of a reading that hold the file at path open, one
// entry per descriptor, in pid order, leaving out skip_pids (the node's own
// openers). name: the file's resolved name.
std::vector<FS_OPENER> FS_HOST_OPENERS(const FS_HOST_READING& reading, const std::string& file_path,
                                       const std::string& name, const std::vector<int32_t>& skip_pids);
