// The real backend's disk files (DISK_FILE) and disk opens (DISK_OPEN): the
// node's files that processes of the host hold open (their descriptors'
// links, read without opening anything of another process). What Linux has of them is
// the host's: the file's name, type, code and end of file, its openers and
// their names. The disk-process figures (control blocks, requests, cache
// hits, lock waits and the rest) have no counterpart on Linux: a host
// record says so with control block -1, and its row leaves them blank.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/base/bigendian.h"
#include "platform/files/fileinfo.h"
#include "platform/files/keyseq.h"
#include "platform/measure/meas_internal.h"
#include "platform/measure/meas_layout.h"
#include "platform/names/names.h"
#include "platform/node/node.h"
#include "platform/proc/procinfo.h"
#include "platform/proc/registry.h"

namespace {

void put(uint8_t* r, const MEAS_LAYOUT* l, const char* name, int64_t v) {
  if (const MEAS_FIELD* f = MEAS_FIELD_NAMED(l, name)) MEAS_PUT(r, *f, v);
}

// A record of the layout with its texts blank.
std::vector<uint8_t> blank_record(const MEAS_LAYOUT* l) {
  std::vector<uint8_t> rec(static_cast<size_t>(l->length), 0);
  for (int i = 0; i < l->field_count; ++i)
    if (l->fields[i].kind == 'T') std::memset(rec.data() + l->fields[i].offset, ' ', l->fields[i].width);
  return rec;
}

// The file code and end of file of a node file (0 where it has none).
void code_and_size(const std::string& name, int16_t& code, int64_t& size) {
  code = 0;
  size = 0;
  const int16_t items[] = {42, 199};
  char got[16] = {};
  int16_t got_length = 0;
  if (FILE_GETINFOLISTBYNAME_(name.c_str(), static_cast<int16_t>(name.size()), items, 2, got, sizeof got,
                              &got_length) > 2 ||
      got_length < 10)
    return;
  code = be_get_i16(got, 0);
  size = be_get_i64(got, 2);
}

// An opener: its CPU and PIN by the identity rule, from a reading of its
// stat now, and its registered name (blank when it has none).
struct OPENER {
  int16_t cpu = 0;
  int32_t pin = 0;
  std::string name;
};

bool opener_of(int pid, OPENER& o) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/stat", pid);
  FILE* f = std::fopen(path, "re");
  if (f == nullptr) return false;
  char text[1024] = {};
  size_t n = std::fread(text, 1, sizeof text - 1, f);
  std::fclose(f);
  const char* p = n > 0 ? std::strrchr(text, ')') : nullptr;
  if (p == nullptr) return false;
  // Field 22 is the start time, 39 the core it ran on last (field 3 is
  // the first after the command).
  unsigned long long start = 0;
  long core = -1;
  int field = 3;
  for (const char* at = p + 2; *at != 0 && field <= 39; ++field) {
    if (field == 22) start = std::strtoull(at, nullptr, 10);
    if (field == 39) core = std::strtol(at, nullptr, 10);
    while (*at != 0 && *at != ' ') ++at;
    while (*at == ' ') ++at;
  }
  if (core < 0) return false;
  o.cpu = PI_CPU_OF_CORE(pid, static_cast<int32_t>(core));
  o.pin = PI_PIN_OF(pid, start, o.cpu);
  PLAT_PROC_REC reg;
  o.name = PLAT_PROC_FIND_PID(pid, &reg) && !reg.name.empty() && reg.name[0] == '$' ? reg.name.substr(0, 8) : "";
  return true;
}

}  // namespace

bool MEAS_REAL_DISK_FILES(const MEAS_LAYOUT* l, std::vector<std::vector<uint8_t>>& out) {
  if (l->entity_type != 6 && l->entity_type != 20) return false;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return false;
  const bool per_opener = l->entity_type == 6;
  const std::string volumes = NODE_CURRENT().root + "/vol/";
  std::set<std::string> seen;
  std::vector<char> target(4096);
  while (dirent* pe = readdir(proc)) {
    if (!std::isdigit(static_cast<unsigned char>(pe->d_name[0]))) continue;
    const int pid = std::atoi(pe->d_name);
    const std::string base = std::string("/proc/") + pe->d_name;
    DIR* fds = opendir((base + "/fd").c_str());
    if (fds == nullptr) continue;  // gone, or another user's process
    // Only the link of each descriptor is read: the host has many, and few
    // name a file of the node's volumes.
    std::vector<std::string> files;
    while (dirent* fe = readdir(fds)) {
      if (!std::isdigit(static_cast<unsigned char>(fe->d_name[0]))) continue;
      ssize_t n = readlinkat(dirfd(fds), fe->d_name, target.data(), target.size() - 1);
      if (n <= static_cast<ssize_t>(volumes.size()) || std::memcmp(target.data(), volumes.data(), volumes.size()) != 0)
        continue;
      files.emplace_back(target.data(), static_cast<size_t>(n));
    }
    closedir(fds);
    if (files.empty()) continue;
    OPENER who;
    bool have_opener = false;
    for (const std::string& path : files) {
      const std::string node_file = PLAT_PROC_NODE_FILE_OF_PATH(path);
      uint8_t internal[24];
      struct stat st {};
      if (node_file.empty() || FILENAME_TO_OLDFILENAME_(node_file.c_str(), static_cast<int16_t>(node_file.size()),
                                                        internal) != 0)
        continue;
      if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
      if (per_opener && !have_opener) {
        if (!opener_of(pid, who)) break;  // gone
        have_opener = true;
      }
      // One opener of a file however many of its descriptors name it.
      std::string key(reinterpret_cast<const char*>(internal), 24);
      if (per_opener) key += std::to_string(who.pin);
      if (!seen.insert(key).second) continue;
      std::vector<uint8_t> rec = blank_record(l);
      uint8_t* r = rec.data();
      if (const MEAS_FIELD* f = MEAS_FIELD_NAMED(l, "FILE_NAME")) std::memcpy(r + f->offset, internal, 24);
      put(r, l, "FILE_TYPE", KS_IS_KEYSEQ_FILE(path) ? 3 : 0);
      put(r, l, "CPU", -1);
      if (per_opener) {
        put(r, l, "OPENER_CPU", who.cpu);
        put(r, l, "OPENER_PIN", who.pin);
        if (const MEAS_FIELD* f = MEAS_FIELD_NAMED(l, "OPENER_NAME"))
          std::memcpy(r + f->offset, who.name.data(), std::min<size_t>(who.name.size(), f->width));
        put(r, l, "OCB", -1);
      } else {
        int16_t code = 0;
        int64_t size = 0;
        code_and_size(node_file, code, size);
        put(r, l, "FCB", -1);
        put(r, l, "FILE_CODE", code);
        put(r, l, "FILE_SIZE", size);
      }
      out.push_back(std::move(rec));
    }
  }
  closedir(proc);
  return true;
}
