// Reply blocks of the monitor server's CPU, TMF and process requests (202,
// 204, 205, 207, 208, 209, 330, 381), written byte for byte as the server
// lays them out, from plain values. The fake server answers with them and the
// client's decoding tests compare field by field against the values put in.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <array>

namespace kavo_fake {

// Zero-padded decimal of exactly w digits (the last w digits).
QByteArray Num(int w, long long v);
// A number with d decimals in w characters, the point before the last d
// digits, zero-padded: Dec(5, 1, 12.5) is "012.5".
QByteArray Dec(int w, int d, double v);
// The queue form with adaptive decimals of the CPU entity reply (6 characters).
QByteArray AdaptiveQueue(double v);
// An interval of whole seconds as "dddd hh:mm:ss" (13 characters), the
// days' leading zeros blank but the last.
QByteArray Elapsed13(long long seconds);
// A 20-digit date-time text (YYYYMMDDHHMMSSmmmuuu); blank text when empty.
QByteArray Stamp(const QString& yyyymmddhhmmss);

// One CPU as the CPU entity reply tells it.
struct CpuEntity {
  int cpu = 0;
  char state = '1';
  QByteArray type = "NSR-X";
  int busy = 0, irupt = 0, idle = 100, send = 0, ovhd = 0, que3 = 0, spare = 0;
  long long disk_io = 0, cache_hits = 0;
  int page_size = 4096;
  std::array<int, 6> mem{};  // installed, swappable, free, locked, lockable, max locked (MB)
  int page_faults = 0;
  int type_nbr = 0, model_nbr = 0;
  int mem_pressure = 0, mem_queue = 0, cpu_queue_inst = 0;
  std::array<int, 4> low_pcb{}, high_pcb{}, tle{};
  std::array<std::array<long long, 4>, 16> snet{};
  int corr_errors = 0, created = 0, deleted = 0, free_cids = 0;
  // Since the CPU was loaded, in seconds: up, busy, idle, interrupt time
  // (each written "dddd hh:mm:ss", the days' leading zeros blank).
  std::array<long long, 4> times{};
  int breakpoints = 0;
  double clock_res = 0, clock_adj = 0, clock_drift = 0;
  int clock_sets = 0, loads = 0;
  QString load_time = "20240101000000";
  QByteArray name = "CPU", legal_name = "Logical CPU";
  long long dispatch = 0;
  int uncorr_errors = 0;
  std::array<long long, 7> readlink{};
  double unsponsored_mb = 0;
  std::array<long long, 4> vm{};  // allocated, reserved peak, reserved in use, available
  long long comp_traps = 0;
  double cpu_queue_avg = 0, mem_queue_avg = 0;
  QString sample_time = "20240101000000";
};
QByteArray Reply202(const QByteArray& request, const CpuEntity& c);
// The nonfatal error of a bad CPU number (202, 204, 209, 381).
QByteArray ReplyBadCpu(const QByteArray& request, int length, int n);

// One process as the top-process rows tell it.
struct TopRow {
  char pair = 'P';
  int cpu = 0, pin = 0;
  QByteArray name;  // blank for an unnamed process
  int cls = 2;      // 2 process, 3 disk, 4 tape
  int cur_pri = 0, init_pri = 0;
  bool privileged = false, ready = false, faulting = false, inspect = false, suspended = false;
  char ptype = '1';
  int wait = 0;  // the low 9 bits, written as three octal digits
  double busy = 0, proc_time = 0, mem_mb = 0;
  QByteArray user_id = "255,255", login, short_object, object, oss_path, home_term;
  QString created, last_active, stopped;  // YYYYMMDDHHMMSS or empty
  QByteArray ancestor;
};
QByteArray Row268(const TopRow& r);  // the 268-byte row (204, 205)
QByteArray Row548(const TopRow& r);  // the extended 548-byte row (381)
QByteArray Short33(const TopRow& r);  // the short row inside 207
QByteArray Reply204(const QByteArray& request, const QList<TopRow>& rows);
QByteArray Reply381(const QByteArray& request, const QList<TopRow>& rows);
QByteArray Reply205(const QByteArray& request, const QList<TopRow>& started, const QList<TopRow>& stopped);

// The changing system figures.
struct SystemDyn {
  int cpus = 0;
  QByteArray tmf_code = "09";
  double tmf_count = 0;  // negative: "n/a"
  QByteArray tmf_text = "STARTED";
  QString now = "20240101000000";
  int avg_busy = 0;
  std::array<char, 16> state{};  // '0' no record
  std::array<int, 16> busy{};
  int conn_now = 1, conn_max = 1, conn_cfg = 10;
  std::array<QList<TopRow>, 16> top;  // at most 6 used per CPU
  int highest_cpu = 0;
  int audit_fill = 0;
  SystemDyn() { state.fill('0'); }
};
QByteArray Reply207(const QByteArray& request, const SystemDyn& d);

struct TmfSystem {
  double remote = 0, remote_dur = 0, net = 0, net_dur = 0, aborted = 0, backout = 0, home = 0, home_dur = 0,
         active = 0;
};
QByteArray Reply208(const QByteArray& request, const TmfSystem& t);
QByteArray Reply209(const QByteArray& request, double begun, double time_per, double active);
// The OSS CPU reply: its block with the CPU echoed, figures blank.
QByteArray Reply330(const QByteArray& request);

// One priority of the priority-busy reply (213).
struct PriorityRow {
  int count = 0;
  double busy = 0;  // percent, written with 2 decimals and its point ("12.34")
  int ready = 0, faults = 0, count2 = 0, at_initial = 0;
};
struct PriorityBusy {
  int cpu = 0;
  int count = 0;
  double busy = 0;  // the CPU's busy percent, 2 decimals
  int ready = 0, faults = 0, count2 = 0, at_initial = 0;
  std::array<PriorityRow, 256> rows{};
};
QByteArray Reply213(const QByteArray& request, const PriorityBusy& p);

}  // namespace kavo_fake
