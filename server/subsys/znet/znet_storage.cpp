// The storage backend of $ZNET (manager $ZZSTO): STATS on a disk (object
// type 88), the disk-cache statistics record of one volume of the node.
//
// Real: the statistics time (now), the reset time (the host's start, btime
// of /proc/stat), the elapsed time, and the cache calls of the volume's
// block size: the reads and writes completed since the start on the block
// device that holds the volume folder (/proc/diskstats; measured
// differently: device requests, not cache calls). Linux has no per-volume
// disk cache, so the cache groups come from the node's storage state file
// <node>/storage/cache, one volume a line:
//   $VOL total-KB writes-per-control-point-x100 then 14 numbers for each of
//   the 512-, 1024-, 2048- and 4096-byte blocks (requested, allocated, in
//   use, % dirty, % reads, % hits, % misses, % writes, % write-dirty,
//   % write-clean, % write misses, cache calls, faults, audit forces)
// A volume without a line has no cache: the manager answers it without a
// record.
//
// INFO on a virtual disk (object type 88) and on a storage pool (36), from
// node.conf's VIRTUAL-DISK lines: the disk's record is named by its pool;
// the pool's records, one per volume of the pool, by their volumes, and the
// reply holds ZNET_TKN_POOL_VOLUMES with their number.
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/bigendian.h"
#include "platform/files/fileinfo.h"
#include "platform/node/node.h"
#include "platform/time/time.h"
#include "subsys/znet/znet.h"
#include "util/ut_spi.h"

namespace {

std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// The host's start as a Julian timestamp (0 when unknown).
int64_t boot_julian() {
  std::ifstream in("/proc/stat");
  std::string key;
  long long value = 0;
  while (in >> key) {
    if (key == "btime" && (in >> value)) return static_cast<int64_t>(value) * 1000000 + FS_JULIAN_EPOCH_US;
    std::string rest;
    std::getline(in, rest);
  }
  return 0;
}

// Reads and writes completed on the device of a folder (-1 when the
// device is not in /proc/diskstats, as for a file system without one).
int64_t device_requests(const std::string& folder) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return -1;
  std::ifstream in("/proc/diskstats");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream f(line);
    unsigned ma = 0, mi = 0;
    std::string name;
    long long v[8] = {};
    if (!(f >> ma >> mi >> name)) continue;
    for (long long& x : v) f >> x;
    if (ma == major(st.st_dev) && mi == minor(st.st_dev)) return v[0] + v[4];
  }
  return -1;
}

// The state file's line of the volume: true with its 58 numbers.
bool cache_line(const std::string& volume, std::vector<long long>& n) {
  std::ifstream in(NODE_CURRENT().root + "/storage/cache");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream f(line);
    std::string vol;
    if (!(f >> vol) || upper(vol) != volume) continue;
    n.assign(58, 0);
    for (long long& x : n)
      if (!(f >> x)) x = 0;
    return true;
  }
  return false;
}

}  // namespace

namespace {

// A record of an INFO answer: the name as int16 length and text.
ZNET_RECORD named_record(const std::string& record_name, const std::string& text, size_t length) {
  ZNET_RECORD r;
  r.name = record_name;
  r.key = record_name;
  r.data.assign(length, ' ');
  be_put_i16(r.data.data(), 0, static_cast<int16_t>(text.size()));
  std::memcpy(r.data.data() + 2, text.data(), std::min(text.size(), length - 2));
  return r;
}

// INFO of a virtual disk (88): one record named by the disk's storage pool,
// holding the pool's name. INFO of a storage pool (36): one record per
// volume of the pool, in node.conf's order, each named by its volume.
int16_t info_records(int16_t object_type, const std::string& object, std::vector<ZNET_RECORD>& records) {
  if (object_type == SPI_OBJ_VIRTUAL_DISK) {
    const NODE_VIRTUAL_DISK* vd = NODE_VIRTUAL_DISK_OF(object);
    if (vd == nullptr) return ZNET_ERR_NO_OBJECT;
    records.push_back(named_record(vd->pool, vd->pool, 328));
    return 0;
  }
  for (const NODE_VIRTUAL_DISK& vd : NODE_CURRENT().virtual_disks) {
    if (vd.pool != object) continue;
    for (size_t i = 0; i < vd.volumes.size(); ++i) {
      records.push_back(named_record(vd.volumes[i], vd.volumes[i], 172));
      // Records go out in key order: the line's order.
      records.back().key = std::string(1, static_cast<char>('A' + i / 26)) + static_cast<char>('A' + i % 26);
    }
    return 0;
  }
  return ZNET_ERR_NO_OBJECT;
}

}  // namespace

int16_t ZNET_STORAGE_RECORDS(int16_t command, int16_t object_type, const std::string& object,
                             std::vector<ZNET_RECORD>& records) {
  records.clear();
  std::string volume = upper(object);
  if (!volume.empty() && volume[0] == '\\') {
    // A name with its node: this node's volume, or none of the node's.
    const size_t dot = volume.find('.');
    volume = dot != std::string::npos && volume.substr(0, dot) == NODE_CURRENT().node_name ? volume.substr(dot + 1)
                                                                                             : std::string();
  } else if (size_t dot = volume.rfind('.'); dot != std::string::npos && volume.find('$') < dot) {
    volume = volume.substr(dot + 1);
  }
  if (command == SPI_CMD_INFO && (object_type == SPI_OBJ_VIRTUAL_DISK || object_type == SPI_OBJ_DISK))
    return info_records(object_type, volume, records);
  if (command != SPI_CMD_STATS || object_type != SPI_OBJ_VIRTUAL_DISK) return ZNET_ERR_BAD_COMMAND;
  const std::string folder = NODE_VOLUME_PATH(volume);
  if (folder.empty()) return ZNET_ERR_NO_OBJECT;
  std::vector<long long> n;
  if (!cache_line(volume, n)) return 0;
  ZNET_RECORD r;
  r.name = volume;
  r.key = volume;
  r.data.assign(256, 0);
  char* d = r.data.data();
  const int64_t now = JULIANTIMESTAMP();
  const int64_t reset = boot_julian();
  be_put_i64(d, 0, now);
  be_put_i64(d, 8, reset);
  be_put_i64(d, 16, reset > 0 && now > reset ? now - reset : 0);
  be_put_i32(d, 24, static_cast<int32_t>(n[0]));
  be_put_i32(d, 28, static_cast<int32_t>(n[1]));
  for (size_t i = 0; i < 56; ++i) be_put_i32(d, 32 + 4 * i, static_cast<int32_t>(n[2 + i]));
  // The cache calls of the volume's block size: the device's requests.
  struct statvfs sv {};
  int group = 3;
  if (::statvfs(folder.c_str(), &sv) == 0)
    group = sv.f_bsize <= 512 ? 0 : sv.f_bsize <= 1024 ? 1 : sv.f_bsize <= 2048 ? 2 : 3;
  const int64_t calls = device_requests(folder);
  if (calls >= 0) be_put_i32(d, 32 + 56 * static_cast<size_t>(group) + 44, static_cast<int32_t>(calls));
  records.push_back(std::move(r));
  return 0;
}
