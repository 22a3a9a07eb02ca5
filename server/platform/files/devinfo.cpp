// Device types by name: what kind of device or file a name stands for.
//
// Device types: 0 a process, 2 $RECEIVE, 3 a disk (a volume of the node or
// a disk file on it), 6 a terminal (the home terminal), 48 a TCP/IP process
// (the kernel's TCP/IP stack, reached under the name $ZTC0 or any name that
// has a `SET NET-ADDRESS-<name>` line in node.conf). A process name answers
// only while a process of the node holds it.
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/errors.h"
#include "platform/files/fileinfo.h"
#include "platform/files/fsname.h"
#include "platform/files/keyseq.h"
#include "platform/io/fileio.h"
#include "platform/names/names.h"
#include "platform/node/node.h"
#include "platform/proc/proc.h"
#include "platform/proc/registry.h"

namespace {

struct DEVICE {
  int16_t type = 0, subtype = 0, file_type = 0, file_code = 0, record_length = 0;
  int32_t ldev = 0;
};

bool tcpip_name(const std::string& proc) {
  if (proc == "$ZTC0") return true;
  return NODE_CURRENT().settings.count("NET-ADDRESS-" + proc.substr(1)) != 0;
}

}  // namespace

std::vector<std::string> PLAT_TCPIP_PROCESS_NAMES() {
  std::vector<std::string> names{"$ZTC0"};
  const std::string key = "NET-ADDRESS-";
  for (const auto& [k, v] : NODE_CURRENT().settings)
    if (k.rfind(key, 0) == 0 && k.size() > key.size() && "$" + k.substr(key.size()) != names[0])
      names.push_back("$" + k.substr(key.size()));
  return names;
}

namespace {

int16_t classify(const char* name, int16_t length, DEVICE& d) {
  if (name == nullptr || length <= 0 || length > 47 || std::memchr(name, 0, static_cast<size_t>(length)))
    return FEBADNAME;
  std::string up(name, static_cast<size_t>(length));
  for (char& c : up) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (up == "$RECEIVE") {
    d.type = PLAT_DEV_RECEIVE;
    return FEOK;
  }
  if (up == "$0" || up == NODE_CURRENT().node_name + ".$0") return FEOK;  // the collector, a process of the platform
  if (up == PLAT_HOMETERM_NAME()) {
    d.type = PLAT_DEV_TERMINAL;
    d.record_length = 132;
    return FEOK;
  }
  std::string volume, vpath;
  int16_t ve = FS_VOLUME_OF_NAME(name, length, volume, vpath);
  if (ve == FEOK) {
    FS_VOLUME_INFO v;
    if (int16_t e = FS_VOLUME_GET(volume, vpath, v)) return e;
    d.type = PLAT_DEV_DISK;
    d.subtype = v.subtype;
    d.ldev = v.ldev;
    d.record_length = 4096;
    return FEOK;
  }
  FS_NAME n;
  if (FS_NAME_RESOLVE(name, length, n) == FEOK) {
    const int16_t items[] = {41, 42, 43};
    char res[6];
    int16_t rl = 0;
    int16_t e = FILE_GETINFOLISTBYNAME_(name, length, items, 3, res, sizeof res, &rl);
    if (e != FEOK && e != FEINVALOP) return e;
    d.type = PLAT_DEV_DISK;
    d.file_type = static_cast<int16_t>((static_cast<uint8_t>(res[0]) << 8) | static_cast<uint8_t>(res[1]));
    d.file_code = static_cast<int16_t>((static_cast<uint8_t>(res[2]) << 8) | static_cast<uint8_t>(res[3]));
    d.record_length = static_cast<int16_t>((static_cast<uint8_t>(res[4]) << 8) | static_cast<uint8_t>(res[5]));
    std::string vp;
    std::string vol;
    if (FS_VOLUME_OF_NAME(n.volume.data(), static_cast<int16_t>(n.volume.size()), vol, vp) == FEOK) {
      FS_VOLUME_INFO v;
      if (FS_VOLUME_GET(vol, vp, v) == FEOK) d.ldev = v.ldev;
    }
    return FEOK;
  }
  // A process: $NAME[:seq][.#QUAL...] or $:cpu:pin:seq, on this node.
  char full[64];
  int16_t full_len = 0;
  if (int16_t e = FILENAME_RESOLVE_(name, length, full, sizeof full, &full_len)) return e;
  std::string ext(full, static_cast<size_t>(full_len));
  size_t d1 = ext.find('.');
  if (d1 == std::string::npos || ext.substr(0, d1) != NODE_CURRENT().node_name) return FENOSUCHDEV;
  std::string proc = ext.substr(d1 + 1);
  proc = proc.substr(0, proc.find('.'));
  std::string bare = proc.substr(0, proc.find(':', 1) == std::string::npos ? proc.size() : proc.find(':', 1));
  if (proc.size() < 2 || proc[0] != '$') return FEBADNAME;
  if (proc[1] != ':' && tcpip_name(bare)) {
    d.type = 48;
    return FEOK;
  }
  int16_t handle[10];
  if (FILENAME_TO_PROCESSHANDLE_(proc.data(), static_cast<int16_t>(proc.size()), handle) != FEOK) return FENOSUCHDEV;
  d.type = PLAT_DEV_PROCESS;
  // A process that declared its device type (a spooler collector: 0, 31).
  PLAT_PROC_REC rec;
  if (PLAT_PROC_OF_HANDLE(handle, &rec)) {
    d.type = rec.device_type;
    d.subtype = rec.device_subtype;
    d.ldev = rec.device_ldev;
  }
  return FEOK;
}

}  // namespace

int16_t DEVICE_GETINFOBYNAME_(const char* name, int16_t length, int16_t* devinfo, int16_t devinfo_words,
                              int16_t* physical_record_length, int16_t /*options*/, int32_t /*timeout*/) {
  DEVICE d;
  if (int16_t e = classify(name, length, d)) return e;
  int16_t words[8] = {static_cast<int16_t>(d.ldev >> 16), static_cast<int16_t>(d.ldev & 0xFFFF),
                      d.record_length, 0, 0, 0, d.type, d.subtype};
  if (devinfo != nullptr) {
    if (devinfo_words < 0) return FEBOUNDSERR;
    std::memcpy(devinfo, words, sizeof(int16_t) * static_cast<size_t>(devinfo_words < 8 ? devinfo_words : 8));
  }
  if (physical_record_length) *physical_record_length = d.record_length;
  return FEOK;
}

namespace {

// The primary of a named pair holds the name and the device.
bool declares(const PLAT_PROC_REC& r, int32_t ldev) {
  return r.device_ldev == ldev && !r.name.empty() && r.pair_role != 2;
}

// The first record of the listing that declares each logical device, as a
// listing found them while the registry's stamp was settled (over 50 ms
// old, so that a later change shows in it however coarse the folder's
// times are) and unchanged while it was listed. Any record written or
// removed since moves the stamp, and with it the index goes. A provider
// that names its lines and paths by their devices asks once for each of
// them every pass: a listing reads every record of the node.
struct LDEV_INDEX {
  std::mutex lock;  // a process's threads may ask too
  std::string root;
  int64_t stamp = 0;  // 0: none kept
  std::map<int32_t, PLAT_PROC_REC> first;
};

LDEV_INDEX& ldev_index() {
  static LDEV_INDEX ix;
  return ix;
}

// The record that declares ldev (false: none does).
bool ldev_record(int32_t ldev, PLAT_PROC_REC* out) {
  LDEV_INDEX& ix = ldev_index();
  std::lock_guard<std::mutex> guard(ix.lock);
  const std::string& root = NODE_CURRENT().root;
  const int64_t stamp = PLAT_PROC_REGISTRY_STAMP();
  if (stamp != 0 && stamp == ix.stamp && root == ix.root) {
    // The registry is as listed: no record declares the device unless the
    // index holds one, and while that one's process runs it is the answer a
    // listing would give. When it has ended, the listing decides.
    auto it = ix.first.find(ldev);
    if (it == ix.first.end()) return false;
    if (PLAT_PROC_ALIVE(it->second.pid, it->second.start)) {
      *out = it->second;
      return true;
    }
  }
  const bool settled = PLAT_PROC_REGISTRY_SETTLED(stamp);
  std::vector<PLAT_PROC_REC> live = PLAT_PROC_LIST();
  ix.stamp = 0;
  ix.first.clear();
  if (settled && PLAT_PROC_REGISTRY_STAMP() == stamp) {
    ix.root = root;
    ix.stamp = stamp;
    for (const auto& r : live)
      if (r.device_ldev > 0 && declares(r, r.device_ldev)) ix.first.emplace(r.device_ldev, r);
  }
  for (const auto& r : live)
    if (declares(r, ldev)) {
      *out = r;
      return true;
    }
  return false;
}

}  // namespace

int16_t DEVICE_GETINFOBYLDEV_(int32_t ldev, char* name, int16_t name_max, int16_t* name_length, int16_t* devinfo,
                              int16_t devinfo_words) {
  if (name_length) *name_length = 0;
  if (devinfo_words < 0) return FEBOUNDSERR;
  if (ldev <= 0) return FENOSUCHDEV;
  PLAT_PROC_REC found;
  if (ldev_record(ldev, &found)) {
    const PLAT_PROC_REC& r = found;
    if (static_cast<size_t>(std::max<int16_t>(name_max, 0)) < r.name.size()) return FEBUFTOOSMALL;
    if (name) std::memcpy(name, r.name.data(), r.name.size());
    if (name_length) *name_length = static_cast<int16_t>(r.name.size());
    const int16_t words[8] = {static_cast<int16_t>(ldev >> 16), static_cast<int16_t>(ldev & 0xFFFF), 0, 0, 0, 0,
                              r.device_type, r.device_subtype};
    if (devinfo) std::memcpy(devinfo, words, sizeof(int16_t) * static_cast<size_t>(std::min<int16_t>(devinfo_words, 8)));
    return FEOK;
  }
  return FENOSUCHDEV;
}

int16_t FILE_GETINFOBYNAME_(const char* name, int16_t length, int16_t* type_info, int16_t* physical_record_length,
                            int16_t /*options*/, int32_t /*timeout*/, int16_t* flags) {
  DEVICE d;
  if (int16_t e = classify(name, length, d)) return e;
  if (type_info) {
    type_info[0] = d.type;
    type_info[1] = d.subtype;
    type_info[2] = 0;
    type_info[3] = d.file_type;
    type_info[4] = d.file_code;
  }
  if (physical_record_length) *physical_record_length = d.record_length;
  if (flags) *flags = 0;
  return FEOK;
}
