// The measurement-window requests 216, 214 and 210 on the real family over
// TCP, the node clock sixteen times as fast (twice, with the host's file
// records), with the default node's rate file (60 active disk files, 2 idle
// ones, disk opens of this node and of \FAR):
// the count-down to the first window, the 50 largest rows by the request's
// sort code, a forced window under a new data file, the disk opens' openers,
// a file a child of the test holds open with its busy percentage, a refused
// name list, and a released context's measurement, data file and sampler.
// Runs alone (the family's collectors sample the whole host).
#include <fcntl.h>
#include <sys/prctl.h>

#include <dirent.h>

#include <cctype>
#include <filesystem>

#include "collect/tests/req_block_table.h"
#include "core/tests/family_fixture.h"
#include "platform/measure/meas.h"
#include "platform/names/names.h"
#include "wire/layouts/wire_layouts.h"
#include "wire/wire_header.h"

using namespace familytest;

namespace {

std::string trim(std::string t) {
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}
std::string field(const std::string& b, const WIRE_FIELD& f, int i = 0) {
  return b.size() < static_cast<size_t>(f.end()) ? "" : trim(b.substr(static_cast<size_t>(f.at(i)), size_t(f.width)));
}
std::string error_text(const std::string& b) {
  return b.size() < 193 ? "" : trim(b.substr(HS_ERROR_TEXT, HS_ERROR_TEXT_LENGTH));
}

// The request body: the name list, the sort code, 40 bytes echoed.
std::string body(const std::string& names, const std::string& code) {
  std::string p(242, ' ');
  p.replace(0, names.size(), names);
  p.replace(200, 2, code);
  p.replace(202, 9, "ECHO-TEST");
  return p;
}
// A block sent back as the next request (its first 442 bytes) with a code.
std::string again(const std::string& block, const std::string& code) {
  std::string q = block.substr(0, 442) + "<";
  q.replace(400, 2, code);
  q.replace(0, 6, digits(static_cast<long>(q.size()), 6));
  return q;
}

// The running measurements of the node from its control files: data file
// path -> sampler pid.
std::map<std::string, pid_t> measurements(const std::string& root) {
  std::map<std::string, pid_t> out;
  DIR* d = opendir((root + "/measure").c_str());
  if (d == nullptr) return out;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n.size() < 2 || n[0] != 'm' || n.find('.') != std::string::npos ||
        n.find_first_not_of("0123456789", 1) != std::string::npos)
      continue;
    std::istringstream in(slurp(root + "/measure/" + n));
    std::string k, v, path, state;
    pid_t sampler = 0;
    while (in >> k && std::getline(in, v)) {
      v = v.empty() ? v : v.substr(1);
      if (k == "path") path = v;
      if (k == "state") state = v;
      if (k == "sampler") sampler = std::atoi(v.c_str());
    }
    // The requests' own data files (D, two hex digits, the process's name),
    // not the family's master and version measurements.
    std::string base = path.substr(path.rfind('/') + 1);
    bool request = base.size() >= 3 && (base[0] == 'D' || base[0] == 'd') &&
                   std::isxdigit(static_cast<unsigned char>(base[1])) &&
                   std::isxdigit(static_cast<unsigned char>(base[2]));
    if (state == "running" && request) out[path] = sampler;
  }
  closedir(d);
  return out;
}

bool alive(pid_t pid) { return pid > 0 && kill(pid, 0) == 0; }

std::string row_of(const std::string& b, const WIRE_FIELD& rows, int i) {
  return b.substr(static_cast<size_t>(rows.at(i)), static_cast<size_t>(rows.width));
}

}  // namespace

struct MWindowRun : FamilyRun {
  std::string rates;
  void SetUp() override {
    FamilyRun::SetUp();
    rates = slurp(std::string(KAVO_SOURCE_DIR) + "/server/platform/measure/tests/app_files.rates");
    ASSERT_FALSE(rates.empty());
    // The fixture names the default node: this node here.
    for (size_t at = rates.find("\\KAVO1"); at != std::string::npos; at = rates.find("\\KAVO1", at))
      rates.replace(at, 6, "\\TEST1");
  }
  static void check_block(const std::string& b, int16_t code, int length, int n) {
    ASSERT_EQ(static_cast<int>(b.size()), length) << b.substr(0, 200);
    EXPECT_EQ(b.substr(HS_MSG_LENGTH, 6), digits(length, 6));
    EXPECT_EQ(b.substr(HS_SUB_MSG_NBR, 6), digits(code, 6));
    EXPECT_EQ(b.substr(HS_RESEND_LENGTH, 6), digits(n, 6));
    EXPECT_EQ(b.substr(HS_FLAG_AIO, 1), "0");
    EXPECT_EQ(b.back(), '<');
  }
  // The first reply of a request once a general server answers it.
  std::string first(int16_t code, const std::string& params) {
    std::string b;
    for (int i = 0; i < 90; ++i) {
      b = ask(request(code, params));
      if (b.size() > static_cast<size_t>(HS_ERROR_INDICATOR) && b[HS_ERROR_INDICATOR] == '0') return b;
      sleep_s(1);
    }
    ADD_FAILURE() << code << " not answered: " << error_text(b) << "\n" << slurp(home);
    return b;
  }
  // Repeats the request a window apart until it has rows (a few windows at
  // most). Until then the status counts down to the first data, or, once a
  // minute of the node clock has passed without data (the host's file
  // records of a busy host may come late), tells of a forced window.
  // When the request whose reply until_rows returned was sent.
  std::chrono::steady_clock::time_point rows_sent{};
  std::string until_rows(std::string b, const std::string& code) {
    for (int i = 0; i < 8 && b.size() > 485 && field(b, L216::ROW_COUNT) == "00"; ++i) {
      std::string status = field(b, L216::WINDOW_STATUS);
      EXPECT_TRUE(status.substr(0, 18) == "  Time until data " || status.substr(0, 12) == "  Data Time ")
          << i << ": " << status;
      sleep_s(real_s(16));
      rows_sent = std::chrono::steady_clock::now();
      b = ask(again(b, code));
      if (b.size() <= static_cast<size_t>(HS_ERROR_INDICATOR) || b[HS_ERROR_INDICATOR] != '0') break;
    }
    return b;
  }
};

TEST_F(MWindowRun, DiskFileWindowsForcedWindowAndRelease) {
  node.write_file("measure/rates", rates);
  // The node clock sixteen times as fast: a window (15 s of the node clock)
  // lasts about a second, the forced window (60 s) and the release (240 s)
  // come within 20 s.
  start("", 16);
  using namespace L216;
  const std::map<std::string, pid_t> before = measurements(node.root());
  std::string b = first(216, body("$DATA.APP.*", "34"));
  check_block(b, 216, 20636, 442);
  EXPECT_EQ(b.substr(200, 242), body("$DATA.APP.*", "34"));
  EXPECT_EQ(field(b, ROW_COUNT), "00");
  EXPECT_EQ(field(b, WINDOW_STATUS).substr(0, 21), "  Time until data 01:");
  // The request started one measurement of its own (one the family's
  // processes had running before it may have ended meanwhile).
  std::map<std::string, pid_t> running = measurements(node.root());
  std::string data_file, started;
  for (const auto& [path, pid] : running)
    if (before.count(path) == 0) {
      data_file = path;
      started += " " + path;
    }
  ASSERT_EQ(started, " " + data_file) << "running before the request:" << [&] {
    std::string t;
    for (const auto& [path, pid] : before) t += " " + path;
    return t;
  }();
  namespace fs = std::filesystem;
  EXPECT_EQ(fs::status(data_file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write)
      << data_file;

  // The window's 60 active files, the 50 largest by driver input calls.
  b = until_rows(b, "34");
  ASSERT_EQ(b[HS_ERROR_INDICATOR], '0') << error_text(b);
  check_block(b, 216, 20636, 442);
  ASSERT_EQ(field(b, ROW_COUNT), "50");
  EXPECT_EQ(field(b, WINDOW_STATUS).substr(0, 12), "  Data Time ");
  EXPECT_EQ(field(row_of(b, ROWS, 0), ROW403::FILE_NAME), "$DATA.APP.F60");
  EXPECT_EQ(field(row_of(b, ROWS, 49), ROW403::FILE_NAME), "$DATA.APP.F11");
  EXPECT_EQ(field(row_of(b, ROWS, 0), ROW403::FILE_TYPE), "Key sequenced");
  EXPECT_EQ(field(row_of(b, ROWS, 0), ROW403::STORAGE_POOL), "POOL1");
  // 60 a second over a 15-second window of the node clock.
  EXPECT_EQ(field(row_of(b, ROWS, 0), ROW403::DRIVER_INPUTS), "0000000900");
  // Repeats inside the window: the same records by the repeat's code
  // (requests: F01 has the most), and in selection order for a code that
  // does not sort (the last selected first).
  // The window ends no sooner than its count-down after the request that
  // read it was sent; a repeat answered later may read the next window.
  const std::string status = field(b, WINDOW_STATUS);
  ASSERT_EQ(status.substr(20, 8), " - Next ") << status;
  const auto window_end =
      rows_sent + std::chrono::milliseconds(static_cast<int>(
                      real_s(std::stoi(status.substr(28, 2)) * 60 + std::stoi(status.substr(31, 2))) * 1000));
  std::string by_requests = ask(again(b, "40"));
  ASSERT_EQ(field(by_requests, ROW_COUNT), "50");
  EXPECT_EQ(field(row_of(by_requests, ROWS, 0), ROW403::FILE_NAME), "$DATA.APP.F01");
  EXPECT_EQ(field(row_of(by_requests, ROWS, 49), ROW403::FILE_NAME), "$DATA.APP.F50");
  std::string unsorted = ask(again(by_requests, "36"));
  ASSERT_EQ(field(unsorted, ROW_COUNT), "50");
  EXPECT_EQ(field(row_of(unsorted, ROWS, 0), ROW403::FILE_NAME), "$DATA.APP.F60");
  if (std::chrono::steady_clock::now() < window_end) {
    EXPECT_EQ(field(unsorted, WINDOW_STATUS).substr(0, 20), field(b, WINDOW_STATUS).substr(0, 20));
  }

  // A request of the idle files alone: no data, so after 60 s of the node
  // clock its window is forced and its measurement runs on a new data file.
  std::map<std::string, pid_t> with_first = measurements(node.root());
  std::string idle = first(216, body("$DATA.APP.IDLE*", "34"));
  std::map<std::string, pid_t> with_idle = measurements(node.root());
  std::string idle_file;
  for (const auto& [path, pid] : with_idle)
    if (with_first.count(path) == 0) idle_file = path;
  ASSERT_FALSE(idle_file.empty());
  const pid_t idle_sampler = with_idle[idle_file];
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(static_cast<int>(real_s(140)) + 30);
  std::string renewed;
  while (renewed.empty() && std::chrono::steady_clock::now() < until) {
    sleep_s(real_s(16));
    idle = ask(again(idle, "34"));
    ASSERT_EQ(idle[HS_ERROR_INDICATOR], '0') << error_text(idle);
    EXPECT_EQ(field(idle, ROW_COUNT), "00");
    for (const auto& [path, pid] : measurements(node.root()))
      if (with_idle.count(path) == 0) renewed = path;
  }
  ASSERT_FALSE(renewed.empty()) << "no window was forced";
  EXPECT_EQ(field(idle, WINDOW_STATUS).substr(0, 12), "  Data Time ");
  EXPECT_FALSE(std::filesystem::exists(idle_file)) << "the old data file is purged";
  EXPECT_EQ(measurements(node.root()).count(idle_file), 0u);
  EXPECT_FALSE(alive(idle_sampler));

  // Release: the first request idles out (240 s of the node clock; the
  // client keeps asking with the other one), its measurement stops, its data
  // file goes and its sampler with them.
  const pid_t first_sampler = with_first[data_file];
  ASSERT_TRUE(alive(first_sampler));
  auto idle_until = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int>(real_s(250) * 1000));
  while (std::chrono::steady_clock::now() < idle_until) {
    sleep_s(real_s(16));
    idle = ask(again(idle, "34"));
  }
  std::string other = first(214, body("$DATA.APP.*", "34"));  // a new context releases the idle ones
  auto gone_until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (measurements(node.root()).count(data_file) != 0 && std::chrono::steady_clock::now() < gone_until)
    sleep_s(0.2);
  EXPECT_EQ(measurements(node.root()).count(data_file), 0u) << "the released context's measurement still runs";
  EXPECT_FALSE(std::filesystem::exists(data_file)) << "its data file is purged";
  while (alive(first_sampler) && std::chrono::steady_clock::now() < gone_until) sleep_s(0.2);
  EXPECT_FALSE(alive(first_sampler)) << "its sampler is left";
}

TEST_F(MWindowRun, DiskOpenAndFileRowsAndRefusedNames) {
  // A child holds two files of the node open: one busy, one with reads but
  // no busy time.
  node.write_file("vol/DATA/APP/BUSY", "data");
  node.write_file("vol/DATA/APP/READONLY", "data");
  int ready[2];
  ASSERT_EQ(0, pipe(ready));
  pid_t parent = getpid();
  pid_t child = fork();
  if (child == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(0);
    // The files as descriptors 3 and 4, the pipe out of their way; the
    // parent hears a byte once both are open.
    int w = dup2(ready[1], 200);
    for (int fd = 3; fd < 1024; ++fd)
      if (fd != w) close(fd);
    if (open((node.root() + "/vol/DATA/APP/BUSY").c_str(), O_RDONLY) != 3) _exit(3);
    if (open((node.root() + "/vol/DATA/APP/READONLY").c_str(), O_RDONLY) != 4) _exit(3);
    if (write(w, "x", 1) != 1) _exit(3);
    close(w);
    alarm(600);
    for (;;) pause();
  }
  REAPER rc{child};
  close(ready[1]);
  char c;
  ASSERT_EQ(1, read(ready[0], &c, 1)) << "the child could not open its files";
  close(ready[0]);
  const std::string pin = std::to_string(PI_PIN_OF_PID(child));
  // The child's lines first: the first matching line gives a record its figures.
  node.write_file("measure/rates", "FILE OPENER_PIN=" + pin + " FILE_NUMBER=3 BUSY_TIME=50000 READS=7\n" +
                                       "FILE OPENER_PIN=" + pin + " FILE_NUMBER=4 BUSY_TIME=0 READS=50\n" + rates);
  node.write_file("node.conf", slurp(node.root() + "/node.conf") + "BACKEND file real\nREMOTE-NODE 12 \\FAR\n");
  // The node clock twice as fast: each sample of the host's file records
  // lists every open file of the host, which a busy host makes slow, and a
  // 15-second window of the node clock still holds one.
  start("", 2);

  // 214: every open of $DATA.APP files; the remote opener with its system.
  std::string opens = until_rows(first(214, body("$DATA.APP.*", "34")), "34");
  check_block(opens, 214, 16486, 442);
  ASSERT_EQ(opens[HS_ERROR_INDICATOR], '0') << error_text(opens);
  ASSERT_EQ(field(opens, L214::ROW_COUNT), "04");
  std::map<std::string, std::string> openers;  // file -> opener
  std::map<std::string, std::string> systems;
  for (int i = 0; i < 4; ++i) {
    std::string row = row_of(opens, L214::ROWS, i);
    openers[field(row, ROW320::FILE_NAME)] = field(row, ROW320::OPENER_NAME);
    systems[field(row, ROW320::FILE_NAME)] = field(row, ROW320::OPENER_SYSTEM);
  }
  EXPECT_EQ(field(row_of(opens, L214::ROWS, 0), ROW320::FILE_NAME), "$DATA.APP.F10");  // the most inputs
  EXPECT_EQ(openers["$DATA.APP.F40"], "\\FAR.01,00303");
  EXPECT_EQ(systems["$DATA.APP.F40"], "\\FAR");
  EXPECT_EQ(systems["$DATA.APP.F10"], "");

  // 210: the child's busy file with the child as its opener; the file with
  // reads and no busy time is not listed.
  std::string files = until_rows(first(210, body("$DATA.APP.*", "05")), "05");
  check_block(files, 210, 16886, 442);
  ASSERT_EQ(files[HS_ERROR_INDICATOR], '0') << error_text(files);
  int rows = std::atoi(field(files, L210::ROW_COUNT).c_str());
  ASSERT_GE(rows, 1) << field(files, L210::WINDOW_STATUS);
  std::string busy_row;
  for (int i = 0; i < rows; ++i) {
    std::string row = row_of(files, L210::ROWS, i);
    EXPECT_NE(field(row, ROW328::FILE_NAME), "$DATA.APP.READONLY") << "a file without busy time";
    if (field(row, ROW328::FILE_NAME) == "$DATA.APP.BUSY") busy_row = row;
  }
  ASSERT_FALSE(busy_row.empty()) << "the child's file is not listed";
  EXPECT_EQ(field(row_of(files, L210::ROWS, 0), ROW328::FILE_NAME), "$DATA.APP.BUSY") << "the busiest first";
  EXPECT_EQ(field(busy_row, ROW328::FILE_NUMBER), "00003");
  std::string cpupin = field(busy_row, ROW328::OPENER);
  EXPECT_EQ(std::atoi(cpupin.substr(cpupin.find(',') + 1).c_str()), PI_PIN_OF_PID(child)) << cpupin;
  // 50 ms a second of the node clock over the record's interval, which is
  // real time on the host's file records: 5 % times the clock's speed.
  EXPECT_NEAR(std::atof(field(busy_row, ROW328::BUSY).c_str()), 5.0 * scale, 5.0 * scale * 0.25)
      << field(busy_row, ROW328::BUSY);
  EXPECT_GT(std::atoi(field(busy_row, ROW328::READS).c_str()), 0);

  // Every code's block and resend length as the shared table has them.
  for (const REQ_BLOCK_CASE& t : REQ_MWINDOW_BLOCK_CASES()) {
    SCOPED_TRACE(t.code);
    std::string q = request(t.code, body("$DATA.APP.F0*", "34"));
    ASSERT_EQ(static_cast<int>(q.size()), t.request_length);
    std::string r = ask(q);
    check_block(r, t.code, t.block, t.n);
    EXPECT_EQ(r[HS_ERROR_INDICATOR], '0') << error_text(r);
  }

  // A name list MEASUREMENT_START refuses: a class-2 error reply; the next
  // request starts over.
  std::string refused = ask(request(216, body("$*", "34")));
  check_block(refused, 216, 20636, 442);
  EXPECT_EQ(refused[HS_ERROR_INDICATOR], '2');
  EXPECT_FALSE(error_text(refused).empty());
  std::string fresh = ask(request(216, body("$DATA.APP.*", "34")));
  EXPECT_EQ(fresh[HS_ERROR_INDICATOR], '0') << error_text(fresh);
  EXPECT_EQ(field(fresh, L216::ROW_COUNT), "00");
}
