// Disk file names and the node-folder paths they stand for.
//
// A disk file name is $VOLUME.SUBVOL.FILE (optionally with the local node
// name in front, or partial and completed from the process defaults); upper
// and lower case are the same. It stands for <node>/vol/VOLUME/SUBVOL/FILE,
// as the name procedures map it (PLAT_NAME_TO_PATH): only checked
// identifiers reach the path, so '/', '..', blanks and every other
// character are refused.
#pragma once

#include <cstdint>
#include <string>

struct FS_NAME {
  std::string volume;   // "$DATA"
  std::string subvol;   // "HIST"
  std::string file;     // "HST01DB"
  std::string path;     // <node>/vol/DATA/HIST/HST01DB
  std::string dir;      // <node>/vol/DATA/HIST
  std::string external; // \NODE.$DATA.HIST.HST01DB (upper case)
};

// Resolves a disk file name. Returns 0; 13 (bad name) for a name that is not
// a three-level disk file name or names another node; 14 when the node has
// no such volume.
int16_t FS_NAME_RESOLVE(const char* name, int16_t length, FS_NAME& out);
int16_t FS_NAME_RESOLVE(const std::string& name, FS_NAME& out);

// The path of a file's attribute sidecar (kept beside the file, under a name
// no disk file can have).
std::string FS_ATTR_PATH(const FS_NAME& n);
// The record-lock file of a disk file (beside it, under a name no disk file
// can have): byte-range locks on it stand for the file's record locks.
std::string FS_LOCK_PATH(const FS_NAME& n);
