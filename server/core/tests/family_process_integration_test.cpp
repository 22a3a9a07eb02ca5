// The process requests of the real family over TCP on the host's own
// processes: 217's listing beside ps, a process the test started, the
// single-process, user and ancestor filters and the filter errors; 249's row
// beside the same process's row in 381. Runs alone (the family's collectors
// sample the whole host, and a test burns a core).
#include <sys/prctl.h>
#include <sys/resource.h>

#include <fcntl.h>

#include <ctime>
#include <fstream>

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

std::string cpupin(pid_t pid) { return std::to_string(PI_CPU_OF_PID(pid)) + "," + std::to_string(PI_PIN_OF_PID(pid)); }

// The 217 filters (209 bytes); blank filters are off.
std::string filters(const std::string& cpu = "", const std::string& user = "", const std::string& single = "",
                    const std::string& type = "", const std::string& ancestor = "", const std::string& program = "") {
  std::string f(209, ' ');
  if (!cpu.empty()) f.replace(0, 6, "T" + cpu);
  if (!user.empty()) f.replace(54, 1 + user.size(), "T" + user);
  if (!program.empty()) f.replace(102, 1 + program.size(), "T" + program);
  if (!ancestor.empty()) f.replace(150, 1 + ancestor.size(), "T" + ancestor);
  if (!single.empty()) f.replace(169, 1 + single.size(), "T" + single);
  if (!type.empty()) f.replace(187, 2, "T" + type);
  return f;
}

// A block sent back as the next request: its first n bytes and "<".
std::string again(const std::string& block, int n) {
  std::string q = block.substr(0, static_cast<size_t>(n)) + "<";
  q.replace(0, 6, digits(static_cast<long>(q.size()), 6));
  return q;
}

int ps_count() {
  FILE* p = popen("ps -e --no-headers | wc -l", "r");
  if (!p) return -1;
  int n = -1;
  if (std::fscanf(p, "%d", &n) != 1) n = -1;
  pclose(p);
  return n;
}

// Seconds between a 20-digit local date-time and now.
long seconds_from_now(const std::string& stamp) {
  if (stamp.size() < 14) return 1L << 30;
  std::tm t = tm_of(stamp);
  t.tm_isdst = -1;
  return std::labs(static_cast<long>(std::difftime(std::time(nullptr), std::mktime(&t))));
}

}  // namespace

struct ProcessRun : FamilyRun {
  // Every block of a walk. A block that says "request again" goes back (its
  // first n bytes); the general server may send continuations ahead of the
  // client, each a frame of its own, until the ending block.
  std::vector<std::string> walk(const std::string& first_request, int n) {
    std::vector<std::string> all;
    std::vector<std::string> blocks = ask_blocks(first_request);
    for (int frames = 0; frames < 5000 && !blocks.empty(); ++frames) {
      all.insert(all.end(), blocks.begin(), blocks.end());
      std::string again;
      for (const std::string& b : blocks) {
        if (b.size() <= static_cast<size_t>(HS_ERROR_INDICATOR)) return all;
        if (b[HS_FLAG_STREAM] == Const_kavo_stream_eof) return all;
        if (b[HS_FLAG_AIO] == Const_kavo_aio_request_again) again = b.substr(0, static_cast<size_t>(n)) + "<";
      }
      if (!again.empty()) {
        again.replace(0, 6, digits(static_cast<long>(again.size()), 6));
        if (!send_all(sock, frame(again))) break;
      }
      std::string body;
      if (reader.next(&body, 20000) != GOT) break;
      blocks = blocks_of(body);
    }
    ADD_FAILURE() << "the walk did not end";
    return all;
  }
  std::vector<std::string> pstatus(const std::string& f) { return walk(request(217, f), 409); }
  static void check_block(const std::string& b, int16_t code, int length, int n) {
    ASSERT_EQ(static_cast<int>(b.size()), length) << b.substr(0, 200);
    EXPECT_EQ(b.substr(HS_MSG_LENGTH, 6), digits(length, 6));
    EXPECT_EQ(b.substr(HS_SUB_MSG_NBR, 6), digits(code, 6));
    EXPECT_EQ(b.substr(HS_RESEND_LENGTH, 6), digits(n, 6));
    EXPECT_EQ(b.back(), '<');
  }
};

TEST_F(ProcessRun, ProcessStatusListsTheHostsProcessesAndLevelOneInformationTheirRows) {
  start();
  ASSERT_TRUE(all_collecting(150)) << slurp(home);
  pid_t nice_child = idle_child(5);
  REAPER r1{nice_child};
  pid_t guest_child = idle_child(0, 65534);  // OPS.GUEST is the account nobody
  REAPER r2{guest_child};
  TEST_BURNER burn;
  ASSERT_GT(burn.pid, 0);
  sleep_s(1);

  // All processes: one block per live process, then the ending block.
  int before = ps_count();
  std::vector<std::string> all = pstatus(filters());
  int after = ps_count();
  ASSERT_GE(all.size(), 2u);
  for (const std::string& b : all) {
    check_block(b, 217, 2310, 409);
    EXPECT_EQ(b[HS_ERROR_INDICATOR], '0') << error_text(b);
  }
  int listed = static_cast<int>(all.size()) - 1;
  int low = std::min(before, after), high = std::max(before, after);
  int slack = std::max(15, high / 10);
  EXPECT_GE(listed, low - slack);
  EXPECT_LE(listed, high + slack);
  EXPECT_EQ(field(all.back(), L217::PIN), "");
  std::set<std::string> pins;
  for (size_t i = 0; i + 1 < all.size(); ++i) pins.insert(field(all[i], L217::PIN));
  EXPECT_EQ(pins.count(digits(PI_PIN_OF_PID(nice_child), 5)), 1u);
  EXPECT_EQ(pins.count(digits(PI_PIN_OF_PID(1), 5)), 1u);

  // One process by cpu,pin: exactly one block, then the end.
  std::vector<std::string> one = pstatus(filters("", "", cpupin(nice_child)));
  ASSERT_EQ(one.size(), 2u);
  const std::string& b = one[0];
  EXPECT_EQ(b[HS_ERROR_INDICATOR], '0') << error_text(b);
  EXPECT_EQ(field(b, L217::PIN), digits(PI_PIN_OF_PID(nice_child), 5));
  EXPECT_EQ(field(b, L217::PRIORITY), "00125");  // 150 - 5 x nice 5
  char exe[4096] = {};
  ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
  EXPECT_EQ(field(b, L217::OBJECT), std::string(exe).substr(0, 47));
  EXPECT_EQ(field(b, L217::OSS_PID), digits(nice_child, 10));
  EXPECT_EQ(field(b, L217::OSS_PARENT_PID), digits(getpid(), 10));
  EXPECT_LE(seconds_from_now(field(b, L217::CREATED)), 120) << field(b, L217::CREATED);
  EXPECT_EQ(field(one[1], L217::PIN), "");
  EXPECT_EQ(one[1][HS_ERROR_INDICATOR], '0');
  // The burner's process time is what the host counted for it (its run
  // time in the scheduler's figures, read just before and after the
  // request): on a busy host it may have run far less than the time that
  // passed.
  sleep_s(1);
  const auto host_run_s = [&] {
    std::ifstream in("/proc/" + std::to_string(burn.pid) + "/schedstat");
    long long ns = -1;
    in >> ns;
    return ns / 1e9;
  };
  const double ran_before = host_run_s();
  std::vector<std::string> hot = pstatus(filters("", "", cpupin(burn.pid)));
  const double ran_after = host_run_s();
  ASSERT_EQ(hot.size(), 2u);
  ASSERT_GT(ran_before, 0) << "no scheduler figures for the burner";
  const double process_time = std::atof(field(hot[0], L217::PROCESS_TIME).c_str());
  EXPECT_GT(process_time, 0) << field(hot[0], L217::PROCESS_TIME);
  // The host counts user and system time apart, each in whole ticks: their
  // sum is up to two ticks short of the scheduler's run time.
  const double tick = 1.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
  EXPECT_GE(process_time, ran_before - 2 * tick) << field(hot[0], L217::PROCESS_TIME);
  EXPECT_LE(process_time, ran_after + 0.01) << field(hot[0], L217::PROCESS_TIME);

  // The user filter: only the processes of the node user's account.
  std::vector<std::string> guest = pstatus(filters("", "OPS.GUEST"));
  ASSERT_GE(guest.size(), 2u);
  bool child_seen = false;
  for (size_t i = 0; i + 1 < guest.size(); ++i) {
    EXPECT_EQ(field(guest[i], L217::ACCESS_ID), "100,2");
    child_seen = child_seen || field(guest[i], L217::PIN) == digits(PI_PIN_OF_PID(guest_child), 5);
  }
  EXPECT_TRUE(child_seen);
  // The ancestor filter: the children of the main process.
  std::vector<std::string> kids = pstatus(filters("", "", "", "", "$KAVO"));
  ASSERT_GE(kids.size(), 2u);
  for (size_t i = 0; i + 1 < kids.size(); ++i) EXPECT_EQ(field(kids[i], L217::ANCESTOR), "$KAVO");

  // The filter errors, each in a block of its own length.
  struct CASE {
    std::string filters, error;
  } errors[] = {{filters("00016"), "A bad cpu number was specified"},
                {filters("", "NO.BODY"), "A bad User ID was specified"},
                {filters("", "", "", "7"), "Bad process type specified"},
                {filters("", "", "", "", "", "/no/such/program"), "Item not found or has stopped"}};
  for (const CASE& c : errors) {
    SCOPED_TRACE(c.error);
    std::vector<std::string> e = pstatus(c.filters);
    ASSERT_EQ(e.size(), 1u);
    check_block(e[0], 217, 2310, 409);
    EXPECT_EQ(e[0][HS_ERROR_INDICATOR], '2');
    EXPECT_EQ(error_text(e[0]), c.error);
  }
  // A PIN that names no live process.
  pid_t gone = fork();
  if (gone == 0) _exit(0);
  waitpid(gone, nullptr, 0);
  std::vector<std::string> e = pstatus(filters("", "", "0," + std::to_string(PI_PIN_OF_PID(gone))));
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(error_text(e[0]).substr(0, 22), "File System error (11)");
  std::string g = ask(request(249, ("0," + std::to_string(PI_PIN_OF_PID(gone))) + std::string(40, ' ')));
  check_block(g, 249, 518, 248);
  EXPECT_EQ(error_text(g).substr(0, 22), "File System error (11)");

  // 249: the burner's row is its row in 381 (the same record).
  std::string row381;
  for (int i = 0; i < 60 && row381.empty(); ++i, sleep_s(0.5)) {
    std::string x = ask(request(381, "FF0100" + std::string(41, ' ')));
    if (x.size() != 22214u) continue;
    int n = std::atoi(x.substr(248, 2).c_str());
    for (int k = 0; k < n; ++k) {
      std::string row = x.substr(250 + 548 * static_cast<size_t>(k), 548);
      if (row.substr(3, 5) == digits(PI_PIN_OF_PID(burn.pid), 5)) row381 = row;
    }
  }
  ASSERT_FALSE(row381.empty()) << "the burner is not among the busiest";
  std::string text = cpupin(burn.pid);
  std::string l1 = ask(request(249, text + std::string(48 - text.size(), ' ')));
  check_block(l1, 249, 518, 248);
  ASSERT_EQ(l1[HS_ERROR_INDICATOR], '0') << error_text(l1);
  std::string row = l1.substr(249, 268);
  EXPECT_EQ(row.substr(0, 37), row381.substr(0, 37));  // identity, priorities, flags
  for (auto [a, b2] : {std::pair{ROW268::OBJECT, ROW548::OBJECT}, std::pair{ROW268::SHORT_OBJECT, ROW548::SHORT_OBJECT},
                       std::pair{ROW268::CREATED, ROW548::CREATED}, std::pair{ROW268::ANCESTOR, ROW548::ANCESTOR}})
    EXPECT_EQ(field(row, a), field(row381, b2)) << a.name;
  // A live process the collector tables do not hold yet: 53 naming it as
  // the request did (a child asked for at once, before the next interval).
  bool refused = false;
  for (int attempt = 0; attempt < 5 && !refused; ++attempt) {
    pid_t fresh = idle_child();
    REAPER rf{fresh};
    std::string t = cpupin(fresh);
    std::string f = ask(request(249, t + std::string(48 - t.size(), ' ')));
    if (f.size() == 518u && f[HS_ERROR_INDICATOR] == '2') {
      EXPECT_EQ(error_text(f), "Process " + t + " is not running");
      refused = true;
    }
  }
  EXPECT_TRUE(refused);
}

namespace {

// user + system time of a process, microseconds.
int64_t cpu_time_us(pid_t pid) {
  std::string s = slurp("/proc/" + std::to_string(pid) + "/stat");
  size_t close_paren = s.rfind(')');
  if (close_paren == std::string::npos) return -1;
  std::istringstream in(s.substr(close_paren + 2));
  std::string f;
  long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && in >> f; ++i) {
    if (i == 14) utime = std::atoll(f.c_str());
    if (i == 15) stime = std::atoll(f.c_str());
  }
  return (utime + stime) * 1000000LL / sysconf(_SC_CLK_TCK);
}

// The data files of the node's running measurements.
std::set<std::string> running_measurements() {
  std::set<std::string> out;
  int16_t count = 0;
  static uint8_t names[64][24];
  if (MEASMONSTATUS(&count, names, 64) != 0) return out;
  for (int i = 0; i < count && i < 64; ++i) {
    std::string n(reinterpret_cast<const char*>(names[i]), 24);
    if (n != std::string(24, ' ')) out.insert(n);
  }
  return out;
}

}  // namespace

TEST_F(ProcessRun, ProcessDetailMeasuresATestChildAndItsFiles) {
  // The node clock sixteen times as fast: the context's idle limit (240 s
  // of the node clock) passes in 15 s; the busy figures are the host's own
  // CPU time over real time whatever the clock.
  start("", 16);
  ASSERT_TRUE(all_collecting(150)) << slurp(home);
  // The child holds 22 files of the node open and burns a core.
  std::vector<std::string> paths;
  for (int f = 0; f < 22; ++f) {
    std::string rel = "vol/DATA/APP/F" + std::to_string(f);
    node.write_file(rel, "data");
    paths.push_back(node.root() + "/" + rel);
  }
  int ready[2];
  ASSERT_EQ(0, pipe(ready));
  pid_t parent = getpid();
  pid_t child = fork();
  if (child == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(0);
    for (int fd = 3; fd < 1024; ++fd)
      if (fd != ready[1]) close(fd);
    for (const std::string& p : paths)
      if (open(p.c_str(), O_RDONLY) < 0) _exit(3);
    close(ready[1]);
    alarm(600);
    volatile uint64_t spin = 0;
    for (;;) spin = spin + 1;
  }
  REAPER rc{child};
  close(ready[1]);
  char c;
  ASSERT_EQ(0, read(ready[0], &c, 1));
  close(ready[0]);
  int32_t pin = PI_PIN_OF_PID(child);
  // Busy times for the child's files (file 0 the least busy), in the rate file.
  std::string rates;
  for (int f = 0; f < 28; ++f)
    rates += "FILE OPENER_PIN=" + std::to_string(pin) + " FILE_NUMBER=" + std::to_string(f) +
             " BUSY_TIME=" + std::to_string(1000 * (f + 1)) + " READS=10\n";
  node.write_file("measure/rates", rates);
  std::set<std::string> before = running_measurements();

  std::string who = cpupin(child);
  std::string q = request(203, who + std::string(57 - who.size(), ' '));
  // The child's CPU time before and after each request: the server's
  // interval starts inside the first and ends inside the second.
  int64_t t0 = cpu_time_us(child);
  std::string first = ask(q);
  int64_t ta = cpu_time_us(child);
  check_block(first, 203, 8976, 258);
  ASSERT_EQ(first[HS_ERROR_INDICATOR], '0') << error_text(first);
  for (const WIRE_FIELD* span : {&L203::INTERVAL, &L203::SINCE_START})
    EXPECT_EQ(field(first.substr(static_cast<size_t>(span->offset), 421), ROW421::ELAPSED), "000000000001");
  EXPECT_EQ(field(first, L203::PIN), digits(pin, 5));
  std::set<std::string> during = running_measurements();
  EXPECT_EQ(during.size(), before.size() + 1);

  sleep_s(3);
  int64_t tb = cpu_time_us(child);
  std::string second = ask(again(first, 258));
  int64_t t1 = cpu_time_us(child);
  check_block(second, 203, 8976, 258);
  ASSERT_EQ(second[HS_ERROR_INDICATOR], '0') << error_text(second);
  std::string interval = second.substr(static_cast<size_t>(L203::INTERVAL.offset), 421);
  std::string since = second.substr(static_cast<size_t>(L203::SINCE_START.offset), 421);
  // The interval's busy time lies between the child's own CPU time from the
  // first reply to the second request and from before the first request to
  // after the second reply, whatever share of a core the host gives it (a
  // tick and the percentage's rounding of slack).
  double busy = std::atof(field(interval, ROW421::BUSY).c_str());
  int64_t e = std::atoll(field(interval, ROW421::ELAPSED).c_str());
  EXPECT_GT(e, 2500000);
  const double busy_us = busy / 100.0 * static_cast<double>(e), slack = 20000 + 0.01 * static_cast<double>(e);
  EXPECT_GE(busy_us, static_cast<double>(tb - ta) - slack) << field(interval, ROW421::BUSY) << " of " << e << " us";
  EXPECT_LE(busy_us, static_cast<double>(t1 - t0) + slack) << field(interval, ROW421::BUSY) << " of " << e << " us";
  // At most 20 files, the busiest first.
  EXPECT_EQ(field(second, L203::INTERVAL_FILE_COUNT), "20");
  int previous = 1 << 20;
  for (int i = 0; i < std::atoi(field(second, L203::INTERVAL_FILE_COUNT).c_str()); ++i) {
    int fd = std::atoi(field(second.substr(static_cast<size_t>(L203::INTERVAL_FILES.at(i)), 180), ROW180::FILE_NUMBER).c_str());
    if (fd == 0) {
      EXPECT_EQ(i, 0) << "file 0 leads when it is busy";
    } else {
      EXPECT_LT(fd, previous);
      previous = fd;
    }
  }
  // The since-start block only grows.
  sleep_s(1);
  const auto last_used = std::chrono::steady_clock::now();  // no later than the family's last use
  std::string third = ask(again(second, 258));
  const auto third_answered = std::chrono::steady_clock::now();  // no earlier than it
  ASSERT_EQ(third[HS_ERROR_INDICATOR], '0') << error_text(third);
  std::string since3 = third.substr(static_cast<size_t>(L203::SINCE_START.offset), 421);
  EXPECT_GT(std::atoll(field(since3, ROW421::ELAPSED).c_str()), std::atoll(field(since, ROW421::ELAPSED).c_str()));
  EXPECT_GE(std::atoll(field(since3, ROW421::BUSY).c_str()), 0);

  // Processes that cannot be measured: the error of the measurement's start.
  pid_t gone = fork();
  if (gone == 0) _exit(0);
  waitpid(gone, nullptr, 0);
  std::string g = "0," + std::to_string(PI_PIN_OF_PID(gone));
  std::string refused = ask(request(203, g + std::string(57 - g.size(), ' ')));
  check_block(refused, 203, 8976, 258);
  EXPECT_EQ(error_text(refused).substr(0, 22), "File System error (11)");

  // The context idles out (240 s of the node clock): its measurement stops
  // and its data file goes when the next context is made. (The client keeps
  // its general server busy meanwhile with another context, as a screen
  // that goes on asking would.)
  std::set<std::string> ours;
  for (const std::string& n : during)
    if (before.count(n) == 0) ours.insert(n);
  ASSERT_EQ(ours.size(), 1u);
  // Made 150 s after the last use: it is kept, unless a busy host answered
  // the new context's request only once the idle limit had passed.
  sleep_s(real_s(150));
  std::string other = ask(q);
  const bool in_limit = std::chrono::steady_clock::now() <
                        last_used + std::chrono::milliseconds(static_cast<int>(real_s(240) * 1000));
  EXPECT_EQ(other[HS_ERROR_INDICATOR], '0') << error_text(other);
  if (in_limit) {
    EXPECT_EQ(running_measurements().count(*ours.begin()), 1u) << "released before it idled out";
  }
  // Made 250 s after the last use: it has idled out.
  std::this_thread::sleep_until(third_answered + std::chrono::milliseconds(static_cast<int>(real_s(250) * 1000)));
  std::string next = ask(q);
  EXPECT_EQ(next[HS_ERROR_INDICATOR], '0') << error_text(next);
  std::set<std::string> after = running_measurements();
  EXPECT_EQ(after.count(*ours.begin()), 0u) << "the idle context's measurement still runs";
  char name[64];
  int16_t n = 0;
  ASSERT_EQ(0, OLDFILENAME_TO_FILENAME_(reinterpret_cast<const uint8_t*>(ours.begin()->data()), name, 47, &n));
  int16_t f = -1;
  EXPECT_NE(0, FILE_OPEN_(name, n, &f)) << "its data file is purged";
  if (f >= 0) FILE_CLOSE_(f);
}

// A process the rate file does not name: its profile is the host's own
// tick samples, user code under its program and system code under the
// kernel, out of every tick of the window; a burner's user share is what
// its own CPU time grew over the same time.
TEST_F(ProcessRun, CodeProfileOfABurnerFromTheHostsTicks) {
  start("", 16);  // windows of 60 s of the node clock last 3.75 s here
  ASSERT_TRUE(all_collecting(150)) << slurp(home);
  TEST_BURNER burn;
  ASSERT_GT(burn.pid, 0);
  sleep_s(0.3);
  auto ticks_of = [](pid_t pid) {
    std::istringstream in(slurp("/proc/" + std::to_string(pid) + "/stat").substr(
        slurp("/proc/" + std::to_string(pid) + "/stat").rfind(')') + 2));
    std::string w;
    long long user = 0;
    for (int i = 3; i <= 14 && in >> w; ++i)
      if (i == 14) user = std::stoll(w);
    return user;
  };
  std::string who = cpupin(burn.pid);
  std::string params = who + std::string(17 - who.size(), ' ') + "0" + std::string(40, ' ');
  const long long user_before = ticks_of(burn.pid);
  const auto sent = std::chrono::steady_clock::now();
  std::string first = ask(request(212, params));
  ASSERT_EQ(first[HS_ERROR_INDICATOR], '0') << error_text(first);
  EXPECT_EQ(field(first, L212::ROW_COUNT), "00000");
  // No busy figure yet: the request's two readings lie milliseconds apart.
  EXPECT_EQ(field(first, L212::BUSY), "");
  std::string done = first;
  for (int i = 0; i < 120 && field(done, L212::ROW_COUNT) == "00000"; ++i) {
    sleep_s(std::max(0.5, real_s(62) - std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count()));
    done = ask(again(done, 258));
    ASSERT_EQ(done[HS_ERROR_INDICATOR], '0') << error_text(done);
  }
  const long long user_after = ticks_of(burn.pid);
  const double outer_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
  ASSERT_NE(field(done, L212::ROW_COUNT), "00000") << "no samples after a whole window";
  EXPECT_EQ(field(done, L212::ROW_COUNT), "00002");
  // One thread's busy over seconds: at most its whole processor, give or
  // take a clock tick.
  const double busy = std::atof(field(done, L212::BUSY).c_str());
  EXPECT_GT(busy, 0.0) << field(done, L212::BUSY);
  EXPECT_LE(busy, 101.0) << field(done, L212::BUSY);
  const long long total = std::stoll(field(done, L212::TOTAL_SAMPLES));
  const long long tck = sysconf(_SC_CLK_TCK);
  // One sample a tick of the window: the window lies within the outer time.
  EXPECT_GT(total, 0);
  EXPECT_LE(total, static_cast<long long>(outer_s * tck) + 2);
  std::map<std::string, std::string> by_class;
  for (int r = 0; r < 2; ++r) {
    std::string row = done.substr(static_cast<size_t>(L212::ROWS.at(r)), 56);
    by_class[field(row, ROW56::CLASS).substr(0, 1)] = row;
  }
  ASSERT_EQ(by_class.count("U"), 1u) << "the user code of its program";
  ASSERT_EQ(by_class.count("S"), 1u) << "the system code";
  EXPECT_EQ(field(by_class["S"], ROW56::PROCEDURE).substr(0, 12), "LINUX-KERNEL");
  const std::string& user = by_class["U"];
  EXPECT_NE(field(user, ROW56::PROCEDURE).find_first_not_of(' '), std::string::npos);
  const long long samples = std::stoll(field(user, ROW56::SAMPLES));
  // Its user ticks of the window: no more than those of the outer time, and
  // the burner ran for the most of the window.
  EXPECT_LE(samples, user_after - user_before + 1);
  EXPECT_GT(samples, 0);
  EXPECT_NEAR(std::atof(field(user, ROW56::TOTAL_PERCENT).c_str()), 100.0 * samples / static_cast<double>(total), 0.2);
}

TEST_F(ProcessRun, CodeProfileOfAProcessWithSimulatedSamples) {
  start("", 16);  // windows of 60 s of the node clock last 3.75 s here
  ASSERT_TRUE(all_collecting(150)) << slurp(home);
  pid_t child = idle_child();
  REAPER rc{child};
  sleep_s(0.5);
  std::string cpu = std::to_string(PI_CPU_OF_PID(child)), pin = std::to_string(PI_PIN_OF_PID(child));
  node.write_file("measure/rates",
                  "PROCESSH CPU=" + cpu + " PIN=" + pin + " PROCEDURE_NAME=ALPHA CODE_RANGE=0 SAMPLES=10 "
                  "WINDOW_SAMPLES=100\nPROCESSH CPU=" + cpu + " PIN=" + pin +
                  " PROCEDURE_NAME=BETA CODE_RANGE=16384 SAMPLES=30 WINDOW_SAMPLES=100\n");
  std::string who = cpupin(child);
  std::string params = who + std::string(17 - who.size(), ' ') + "0" + std::string(40, ' ');
  const auto first_sent = std::chrono::steady_clock::now();
  std::string first = ask(request(212, params));
  check_block(first, 212, 4306, 258);
  ASSERT_EQ(first[HS_ERROR_INDICATOR], '0') << error_text(first);
  EXPECT_EQ(field(first, L212::PIN), digits(PI_PIN_OF_PID(child), 5));
  EXPECT_EQ(field(first, L212::ROW_COUNT), "00000");
  EXPECT_EQ(field(first, L212::WINDOW_STATUS).substr(0, 18), "  Time until data ");
  // Before the window ends (60 s from the first request's measurement
  // start, which came after that request was sent): the same empty
  // profile, fresh figures.
  auto early_sent = std::chrono::steady_clock::now();
  std::string early = ask(again(first, 258));
  double took_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - early_sent).count();
  if (std::chrono::steady_clock::now() < first_sent + std::chrono::milliseconds(static_cast<int>(real_s(60) * 1000))) {
    EXPECT_EQ(field(early, L212::ROW_COUNT), "00000");
  }
  // After it: the window's samples, the most first; the next window is 90 s
  // from when the request read this one (a busy host may have let the
  // first window end before the early request was answered).
  std::string done = early;
  if (field(early, L212::ROW_COUNT) == "00000") {
    sleep_s(real_s(62));
    auto done_sent = std::chrono::steady_clock::now();
    done = ask(again(early, 258));
    took_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - done_sent).count();
  }
  ASSERT_EQ(done[HS_ERROR_INDICATOR], '0') << error_text(done);
  EXPECT_EQ(field(done, L212::ROW_COUNT), "00002");
  std::string row0 = done.substr(static_cast<size_t>(L212::ROWS.at(0)), 56);
  std::string row1 = done.substr(static_cast<size_t>(L212::ROWS.at(1)), 56);
  EXPECT_EQ(field(row0, ROW56::CLASS) + field(row0, ROW56::PROCEDURE), "ULBETA");
  EXPECT_EQ(field(row1, ROW56::CLASS) + field(row1, ROW56::PROCEDURE), "UCALPHA");
  EXPECT_NEAR(std::atof(field(row0, ROW56::LISTED_PERCENT).c_str()), 75.0, 2.0);
  std::string status = field(done, L212::WINDOW_STATUS);
  ASSERT_GE(status.size(), 33u) << status;
  EXPECT_EQ(status.substr(0, 12), "  Data Time ");
  int next_s = std::atoi(status.substr(28, 2).c_str()) * 60 + std::atoi(status.substr(31, 2).c_str());
  EXPECT_GE(next_s, 89 - static_cast<int>(took_s * scale)) << status;  // a 90-second window just started
  EXPECT_LE(next_s, 90) << status;
  // A selector other than 0, 1 or 2.
  std::string bad = who + std::string(17 - who.size(), ' ') + "7" + std::string(40, ' ');
  std::string refused = ask(request(212, bad));
  check_block(refused, 212, 4306, 258);
  EXPECT_EQ(error_text(refused), "An invalid selection was made");
}

// A window whose measurement ended without the request (its sampler killed)
// gives what its data file holds, and the next window is measured: the
// profile goes on, and no later request answers a Measure error.
TEST_F(ProcessRun, CodeProfileGoesOnAfterItsMeasurementEndedWithoutIt) {
  start("", 16);  // windows of 60 s of the node clock last 3.75 s here
  ASSERT_TRUE(all_collecting(150)) << slurp(home);
  pid_t child = idle_child();
  REAPER rc{child};
  sleep_s(0.5);
  std::string cpu = std::to_string(PI_CPU_OF_PID(child)), pin = std::to_string(PI_PIN_OF_PID(child));
  node.write_file("measure/rates",
                  "PROCESSH CPU=" + cpu + " PIN=" + pin + " PROCEDURE_NAME=ALPHA CODE_RANGE=0 SAMPLES=10 "
                  "WINDOW_SAMPLES=100\nPROCESSH CPU=" + cpu + " PIN=" + pin +
                  " PROCEDURE_NAME=BETA CODE_RANGE=16384 SAMPLES=30 WINDOW_SAMPLES=100\n");
  std::string who = cpupin(child);
  std::string params = who + std::string(17 - who.size(), ' ') + "0" + std::string(40, ' ');
  const std::set<std::string> before = running_measurements();
  std::string first = ask(request(212, params));
  ASSERT_EQ(first[HS_ERROR_INDICATOR], '0') << error_text(first);
  // The sampler of the profile's measurement, from its control file.
  int sampler = 0;
  int16_t count = 0;
  static uint8_t names[64][24];
  ASSERT_EQ(MEASMONSTATUS(&count, names, 64), 0);
  for (int i = 0; i < count && i < 64 && sampler == 0; ++i) {
    std::string n(reinterpret_cast<const char*>(names[i]), 24);
    if (n == std::string(24, ' ') || before.count(n) != 0) continue;
    std::string control = slurp(node.root() + "/measure/m" + std::to_string(i + 1));
    size_t at = control.find("\nsampler ");
    if (at != std::string::npos) sampler = std::atoi(control.c_str() + at + 9);
  }
  ASSERT_GT(sampler, 0);
  ASSERT_EQ(kill(sampler, SIGKILL), 0);
  sleep_s(real_s(62));
  std::string lost = ask(again(first, 258));
  ASSERT_EQ(lost[HS_ERROR_INDICATOR], '0') << error_text(lost);
  EXPECT_EQ(field(lost, L212::ROW_COUNT), "00000") << "the lost window has no samples";
  std::string done = lost;
  for (int i = 0; i < 60 && done[HS_ERROR_INDICATOR] == '0' && field(done, L212::ROW_COUNT) == "00000"; ++i) {
    sleep_s(real_s(10));
    done = ask(again(done, 258));
  }
  ASSERT_EQ(done[HS_ERROR_INDICATOR], '0') << error_text(done);
  EXPECT_EQ(field(done, L212::ROW_COUNT), "00002") << "the next window was not measured";
  EXPECT_EQ(field(done, L212::WINDOW_STATUS).substr(0, 12), "  Data Time ");
}

namespace {

// A 325 request from the master measurement (source "1"): the process at 223.
std::string mprocess(const std::string& process) {
  std::string data(465, ' ');
  data[1] = '3';
  data[2] = 'F';
  data[3] = 'F';
  data.replace(23, process.size(), process);
  data[423] = '1';
  return request(325, data);
}

// A child running a copy of yes that lies in the node's volume $DATA.APP
// (a host process whose program is a disk file of the node); it ends with
// the test.
pid_t volume_child(const std::string& program) {
  pid_t parent = getpid();
  pid_t pid = fork();
  if (pid != 0) return pid;
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(0);
  int null = open("/dev/null", O_WRONLY);
  if (null < 0 || dup2(null, 1) != 1) _exit(3);
  alarm(600);
  execl(program.c_str(), "YES", static_cast<char*>(nullptr));
  _exit(3);
}

}  // namespace

// One process has one program file on every request that names it: the
// main process by the name it was created from, a host process running a
// program of a volume by that file's name (not the Linux path of either), in
// the top-process rows (249, 381), the process status (217) and the Measure
// process row (325); such a process is a Guardian one ("1"), without an OSS
// path in 381.
TEST_F(ProcessRun, OneProgramFileNamesAProcessOnEveryRequest) {
  const std::string program = node.root() + "/vol/DATA/APP/YES";
  ASSERT_EQ(0, system(("mkdir -p '" + node.root() + "/vol/DATA/APP' && cp /usr/bin/yes '" + program + "'").c_str()));
  pid_t child = volume_child(program);
  ASSERT_GT(child, 0);
  REAPER rc{child};
  start();
  ASSERT_TRUE(all_collecting(150)) << slurp(home);
  sleep_s(1);
  struct CASE {
    std::string process, file, short_name;
  } cases[] = {{"$KAVO", "$SYSTEM.SYSTEM.JQKAVO", "JQKAVO"}, {cpupin(child), "$DATA.APP.YES", "YES"}};
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.process);
    // 249: the row of the collector's record.
    std::string l1;
    for (int i = 0; i < 60; ++i, sleep_s(0.5)) {
      l1 = ask(request(249, c.process + std::string(48 - c.process.size(), ' ')));
      if (l1.size() == 518u && l1[HS_ERROR_INDICATOR] == '0') break;
    }
    ASSERT_EQ(l1[HS_ERROR_INDICATOR], '0') << error_text(l1);
    std::string row = l1.substr(249, 268);
    EXPECT_EQ(field(row, ROW268::OBJECT), c.file);
    EXPECT_EQ(field(row, ROW268::SHORT_OBJECT), c.short_name);
    EXPECT_EQ(field(row, ROW268::PROCESS_TYPE), "1");
    const std::string pin = row.substr(3, 5);
    // 381: the same record's wide row, among the host's processes.
    std::string wide;
    for (int i = 0; i < 60 && wide.empty(); ++i, sleep_s(0.5)) {
      std::string x = ask(request(381, "FF0100" + std::string(41, ' ')));
      if (x.size() != 22214u) continue;
      int n = std::atoi(x.substr(248, 2).c_str());
      for (int k = 0; k < n; ++k)
        if (x.substr(250 + 548 * static_cast<size_t>(k) + 3, 5) == pin) wide = x.substr(250 + 548 * static_cast<size_t>(k), 548);
      if (wide.empty() && c.process == "$KAVO") break;  // the main process is seldom among the 30 busiest
    }
    if (!wide.empty()) {
      EXPECT_EQ(field(wide, ROW548::OBJECT), c.file);
      EXPECT_EQ(field(wide, ROW548::OSS_PATH), "") << "a Guardian process has no OSS path";
      EXPECT_EQ(field(wide, ROW548::PROCESS_TYPE), "1");
    } else {
      EXPECT_EQ(c.process, "$KAVO") << "the busy child is not among the busiest";
    }
    // 217: the process status.
    std::vector<std::string> st = pstatus(filters("", "", c.process));
    ASSERT_EQ(st.size(), 2u);
    EXPECT_EQ(field(st[0], L217::OBJECT), c.file);
    EXPECT_EQ(field(st[0], L217::SHORT_OBJECT), c.short_name);
    // 325: the Measure process row.
    std::string m;
    std::vector<std::string> blocks = ask_blocks(mprocess(c.process));
    for (int i = 0; i < 400 && m.empty() && !blocks.empty(); ++i) {
      for (const std::string& b : blocks)
        if (b.size() == 3784u && b[281] == 'T' && b[HS_ERROR_INDICATOR] == '0' && field(b, L325::PIN) != "") m = b;
      const std::string& last = blocks.back();
      if (!m.empty() || last[HS_ERROR_INDICATOR] != '0' || last[HS_FLAG_AIO] == '0') break;
      std::string q = last.substr(0, 200) + "<";
      q.replace(0, 6, digits(static_cast<long>(q.size()), 6));
      blocks = ask_blocks(q);
    }
    ASSERT_FALSE(m.empty()) << (blocks.empty() ? "" : error_text(blocks[0]));
    EXPECT_EQ(field(m, L325::PROGRAM_FILE_NAME), c.file);
  }
}
