// The real backend: CPU, process and disk figures from /proc and /sys.
//
// Process identity: the process area's (CPU, PIN) rule of a pid; the records
// also carry the pid itself as the OSS process id.
#include <dirent.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/base/bigendian.h"
#include "platform/measure/meas_internal.h"
#include "platform/proc/procinfo.h"

namespace {

int64_t ticks_to_us(int64_t ticks) {
  static const int64_t tck = std::max<long>(1, sysconf(_SC_CLK_TCK));
  return ticks * 1000000 / tck;
}

std::string slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void put(uint8_t* rec, const MEAS_LAYOUT* l, const char* name, int64_t v) {
  const MEAS_FIELD* f = MEAS_FIELD_NAMED(l, name);
  if (f != nullptr) MEAS_PUT(rec, *f, v);
}

void put_text(uint8_t* rec, const MEAS_LAYOUT* l, const char* name, const std::string& v) {
  const MEAS_FIELD* f = MEAS_FIELD_NAMED(l, name);
  if (f == nullptr) return;
  std::memset(rec + f->offset, ' ', f->width);
  std::memcpy(rec + f->offset, v.data(), std::min<size_t>(v.size(), f->width));
}

void blank_texts(uint8_t* rec, const MEAS_LAYOUT* l) {
  for (int i = 0; i < l->field_count; ++i)
    if (l->fields[i].kind == 'T') std::memset(rec + l->fields[i].offset, ' ', l->fields[i].width);
}

bool cpu_records(const MEAS_LAYOUT* l, std::vector<std::vector<uint8_t>>& out) {
  std::ifstream in("/proc/stat");
  if (!in) return false;
  int n = MEAS_CPU_COUNT();
  std::vector<std::vector<uint8_t>> recs(n, std::vector<uint8_t>(l->length, 0));
  std::vector<int64_t> busy(n), irq(n), iowait(n), steal(n), qtime(n), disp(n);
  std::string line;
  while (std::getline(in, line)) {
    if (line.compare(0, 3, "cpu") != 0 || !std::isdigit(static_cast<unsigned char>(line[3]))) continue;
    std::istringstream ls(line);
    std::string name;
    int64_t v[10] = {};
    ls >> name;
    for (int64_t& x : v) ls >> x;
    int core = std::atoi(name.c_str() + 3);
    int k = core % 16;
    if (k >= n) continue;
    // user nice system idle iowait irq softirq steal guest guest_nice
    busy[k] += v[0] + v[1] + v[2] + v[5] + v[6] + v[7];
    irq[k] += v[5] + v[6];
    iowait[k] += v[4];
    steal[k] += v[7];
  }
  bool have_sched = false;
  std::ifstream ss("/proc/schedstat");
  while (std::getline(ss, line)) {
    if (line.compare(0, 3, "cpu") != 0) continue;
    std::istringstream ls(line);
    std::string name;
    int64_t v[9] = {};
    ls >> name;
    for (int64_t& x : v) ls >> x;
    int k = std::atoi(name.c_str() + 3) % 16;
    if (k >= n) continue;
    qtime[k] += v[7] / 1000;
    disp[k] += v[8];
    have_sched = true;
  }
  for (int k = 0; k < n; ++k) {
    uint8_t* r = recs[k].data();
    put(r, l, "CPU", k);
    put(r, l, "BUSY_TIME", ticks_to_us(busy[k]));
    put(r, l, "INTERRUPT_TIME", ticks_to_us(irq[k]));
    put(r, l, "IDLE_ADJUST", ticks_to_us(iowait[k]));
    put(r, l, "PCT_TIME", ticks_to_us(steal[k]));
    if (have_sched) {
      put(r, l, "QUEUE_TIME", qtime[k]);
      put(r, l, "DISPATCHES", disp[k]);
    }
    out.push_back(std::move(recs[k]));
  }
  return true;
}

bool process_records(const MEAS_LAYOUT* l, std::vector<std::vector<uint8_t>>& out) {
  DIR* d = opendir("/proc");
  if (d == nullptr) return false;
  static const int64_t page = sysconf(_SC_PAGESIZE);
  while (dirent* e = readdir(d)) {
    if (!std::isdigit(static_cast<unsigned char>(e->d_name[0]))) continue;
    int pid = std::atoi(e->d_name);
    std::string base = std::string("/proc/") + e->d_name;
    std::string st = slurp(base + "/stat");
    auto rp = st.rfind(')');
    if (rp == std::string::npos) continue;
    std::istringstream ts(st.substr(rp + 2));
    std::vector<std::string> t;
    std::string w;
    while (ts >> w) t.push_back(w);
    if (t.size() < 40) continue;
    auto fld = [&](int n1) { return std::atoll(t[n1 - 3].c_str()); };
    std::vector<uint8_t> rec(l->length, 0);
    uint8_t* r = rec.data();
    blank_texts(r, l);
    put(r, l, "CPU", PI_CPU_OF_PID(pid));
    put(r, l, "PIN", PI_PIN_OF_PID(pid));
    put(r, l, "OSS_PID", pid);
    put(r, l, "CPU_BUSY_TIME", ticks_to_us(fld(14) + fld(15)));
    put(r, l, "NATIVE_BUSY_TIME", ticks_to_us(fld(14) + fld(15)));
    put(r, l, "PAGE_FAULTS", fld(10) + fld(12));
    put(r, l, "MEMQ_TIME", ticks_to_us(fld(42)));
    int64_t prio = fld(18);  // 0..39 for normal tasks, lower is more urgent
    put(r, l, "INITIAL_PRIORITY", std::clamp<int64_t>(199 - prio * 4, 1, 199));
    put(r, l, "NATIVE_FLAG", -1);
    put(r, l, "PAGE_SIZE", page);
    int ppid = static_cast<int>(fld(4));
    put(r, l, "ANCESTOR_CPU", ppid > 0 ? PI_CPU_OF_PID(ppid) : -1);
    put(r, l, "ANCESTOR_PIN", ppid > 0 ? PI_PIN_OF_PID(ppid) : -1);
    std::istringstream ss(slurp(base + "/schedstat"));
    int64_t run = 0, wait = 0, slices = 0;
    if (ss >> run >> wait >> slices) {
      put(r, l, "READY_TIME", wait / 1000);
      put(r, l, "DISPATCHES", slices);
    } else {
      std::istringstream sts(slurp(base + "/status"));
      std::string line;
      int64_t cs = 0;
      while (std::getline(sts, line))
        if (line.find("ctxt_switches:") != std::string::npos) cs += std::atoll(line.c_str() + line.find(':') + 1);
      put(r, l, "DISPATCHES", cs);
    }
    std::istringstream sm(slurp(base + "/statm"));
    int64_t size = 0, resident = 0;
    if (sm >> size >> resident) put(r, l, "CURRENT_PAGES", resident);
    out.push_back(std::move(rec));
  }
  closedir(d);
  return true;
}

bool disk_records(const MEAS_LAYOUT* l, std::vector<std::vector<uint8_t>>& out) {
  std::ifstream in("/proc/diskstats");
  if (!in) return false;
  std::string mounts = slurp("/proc/mounts");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    int64_t major = 0, minor = 0;
    std::string name;
    int64_t v[11] = {};
    ls >> major >> minor >> name;
    for (int64_t& x : v) ls >> x;
    // Whole devices only, without loop and RAM disks.
    if (access(("/sys/block/" + name).c_str(), F_OK) != 0) continue;
    if (name.compare(0, 4, "loop") == 0 || name.compare(0, 3, "ram") == 0) continue;
    std::vector<uint8_t> rec(l->length, 0);
    uint8_t* r = rec.data();
    blank_texts(r, l);
    std::string vol = "$";
    for (char c : name)
      if (std::isalnum(static_cast<unsigned char>(c))) vol += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    put_text(r, l, "VOLUME", vol.substr(0, 8));
    put(r, l, "LDEV", minor);
    put(r, l, "CONTROLLER", major);
    put(r, l, "DEVICE_TYPE", 3);
    std::string rot = slurp("/sys/block/" + name + "/queue/rotational");
    put(r, l, "DEVICE_SUBTYPE", rot.empty() || rot[0] == '1' ? 0 : 1);
    // reads rmerged sectors_read ms_read writes wmerged sectors_written ms_write inflight io_ticks weighted
    put(r, l, "REQUESTS", v[0] + v[4]);
    put(r, l, "PHYS_READS", v[0]);
    put(r, l, "PHYS_WRITES", v[4]);
    put(r, l, "BYTES_READ", v[2] * 512);
    put(r, l, "BYTES_WRITTEN", v[6] * 512);
    put(r, l, "READ_BUSY", v[3] * 1000);
    put(r, l, "WRITE_BUSY", v[7] * 1000);
    put(r, l, "READQ_BUSY", v[3] * 1000);
    put(r, l, "READQ_TIME", v[3] * 1000);
    put(r, l, "WRITEQ_BUSY", v[7] * 1000);
    put(r, l, "WRITEQ_TIME", v[7] * 1000);
    put(r, l, "DISK_BUSY", v[9] * 1000);
    put(r, l, "REQUEST_QTIME", v[10] * 1000);
    put(r, l, "REQUEST_QMAX", v[8]);
    put(r, l, "CAPACITY", std::atoll(slurp("/sys/block/" + name + "/size").c_str()) * 512);
    std::string model = slurp("/sys/block/" + name + "/device/model");
    while (!model.empty() && std::isspace(static_cast<unsigned char>(model.back()))) model.pop_back();
    put_text(r, l, "LOGICAL_CONFIG", model);
    std::istringstream ms(mounts);
    std::string mline;
    while (std::getline(ms, mline)) {
      std::istringstream mls(mline);
      std::string dev, dir;
      mls >> dev >> dir;
      if (dev.compare(0, 5 + name.size(), "/dev/" + name) != 0) continue;
      struct statvfs sv {};
      if (statvfs(dir.c_str(), &sv) != 0) continue;
      put(r, l, "SPACE_288", static_cast<int64_t>(sv.f_blocks) * sv.f_frsize);
      put(r, l, "FREE_BYTES", static_cast<int64_t>(sv.f_bavail) * sv.f_frsize);
      put(r, l, "SPACE_304", static_cast<int64_t>(sv.f_files));
      put(r, l, "FREE_ENTRIES", static_cast<int64_t>(sv.f_favail));
      break;
    }
    out.push_back(std::move(rec));
  }
  return true;
}

}  // namespace

int MEAS_CPU_COUNT() { return std::max<int>(1, PI_CPU_COUNT()); }

bool MEAS_REAL_ENTITIES(const MEAS_LAYOUT* l, std::vector<std::vector<uint8_t>>& out) {
  switch (l->entity_type) {
    case 1: return cpu_records(l, out);
    case 2: return process_records(l, out);
    case 7: return disk_records(l, out);
    default: return false;
  }
}
