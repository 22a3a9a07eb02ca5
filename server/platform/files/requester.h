// Disk-file operations on behalf of a requester: a node user's Linux
// account, never the server's own.
//
// While a requester is set (FS_ACTING_FOR), the disk-file operations that
// open a file or change it ask the kernel first, in a short-lived child
// process that takes the requester's uid and gid (no other groups, no
// capabilities) as the process actions do (platform/proc/actions.h):
//   - an open (FS_DISK_OPEN, so FILE_OPEN_ of a disk file) is made by the
//     child with the open's access, and its descriptor comes back over a
//     socket (SCM_RIGHTS): the server reads and writes through the
//     descriptor the kernel gave the user;
//   - a change of the file's attributes, security, owner, name, or its
//     purge, is allowed only when the child may change the file's mode (the
//     kernel allows that to the file's Linux owner alone);
//   - an owner change (SETMODE 2, item 58) is first made by the child itself,
//     so the kernel decides whom the file may be given to;
//   - a rename (FILE_RENAME_) and a purge (FILE_PURGE_) are made by the child
//     itself, after the owner's check, so the folders' rights apply too: a
//     user who may not write a subvolume's folder can neither move a file
//     into it nor take one out of it.
// The file the child checked is pinned by device and inode: when the name
// stands for another file by the time the server acts, the answer is 48.
// Every refusal is 48. A server that is not root can act only for its own
// account: every other requester gets 48 without a try.
//
// Without a requester the operations are the process's own.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

struct PROCESS_REQUESTER;

// The requester of this process's disk-file operations (nullptr: its own).
// One at a time: the operations run to completion without a task switch.
void FS_SET_REQUESTER(const PROCESS_REQUESTER* who);
const PROCESS_REQUESTER* FS_REQUESTER();

// Sets a requester for as long as it lives, then restores the one before.
class FS_ACTING_FOR {
 public:
  explicit FS_ACTING_FOR(const PROCESS_REQUESTER* who) : saved_(FS_REQUESTER()) { FS_SET_REQUESTER(who); }
  ~FS_ACTING_FOR() { FS_SET_REQUESTER(saved_); }
  FS_ACTING_FOR(const FS_ACTING_FOR&) = delete;
  FS_ACTING_FOR& operator=(const FS_ACTING_FOR&) = delete;

 private:
  const PROCESS_REQUESTER* saved_;
};

// The kernel's answers for the current requester (each in its own child).
// The open: the descriptor the requester gets for open(2) flags (O_NOFOLLOW
// is always added). 0, 11 no such file, 48 refused, another error.
int16_t FS_REQUESTER_OPEN(const std::string& path, int flags, int* fd);
// 0 when the requester may change the file (owns it), 48 when not, 11 when
// there is no such regular file.
int16_t FS_REQUESTER_OWNS(const std::string& path);
// Gives the file to uid and gid as the requester. 0, 48 when the kernel
// refuses, 11.
int16_t FS_REQUESTER_CHOWN(const std::string& path, uid_t uid, gid_t gid);

// Renames from to to (never over another file; to's folder is made when
// missing) as the requester, the file's own. 0, 48 when the kernel refuses,
// 10 when to exists, 11.
int16_t FS_REQUESTER_RENAME(const std::string& from, const std::string& to);
// Removes the file's name as the requester, the file's own. 0 and an
// O_PATH descriptor of the file that was removed (the caller closes it),
// 48 when the kernel refuses, 11.
int16_t FS_REQUESTER_UNLINK(const std::string& path, int* fd);

// What the files area asks before it changes a file: with a requester,
// FS_REQUESTER_OWNS; without one, 0 for root or the file's Linux owner,
// else 48.
int16_t FS_MAY_ALTER(const std::string& path, uid_t file_uid);
