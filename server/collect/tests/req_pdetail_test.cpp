// The process detail request (203) on a child of the test that holds files
// of the node open: the two spans, the busiest files, a broken context, the
// clean-up, processes that cannot be measured. The node measures the host's
// own processes (a read lists every open file of the host).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "collect/req_process.h"
#include "collect/tests/req_test_util.h"
#include "platform/io/fileio.h"
#include "platform/measure/meas.h"
#include "platform/names/names.h"
#include "platform/proc/pins.h"
#include "platform/proc/procinfo.h"
#include "platform/time/time.h"
#include "collect/col_measure.h"
#include "testing/node_fixture.h"
#include "util/ut_filename.h"
#include "util/ut_measure.h"

using namespace reqtest;

namespace {

bool measurement_running() {
  int16_t count = 0;
  uint8_t names[MEAS_MAX_MEASUREMENTS][24];
  if (MEASMONSTATUS(&count, names, MEAS_MAX_MEASUREMENTS) != 0) return false;
  for (int i = 0; i < count; ++i)
    for (uint8_t b : names[i])
      if (b != ' ') return true;
  return false;
}

// A child of the test that holds 24 files of the node open and idles; the
// node measures the host's processes and files, the files' busy times and
// counters from the rate file.
struct DetailRequests : ::testing::Test {
  TestNode node{"BACKEND process real\nBACKEND cpu real\nBACKEND file real\n"};
  pid_t child = -1;
  std::string who;  // its cpu,pin

  void SetUp() override {
    UT_NAMES_RESET();
    INIT_HEADER_SET_CONTEXT_HOOK(context_hook);
    std::vector<std::string> paths;
    for (int f = 0; f < 24; ++f) {
      node.write_file("vol/DATA/APP/F" + std::to_string(f), "data");
      paths.push_back(node.root() + "/vol/DATA/APP/F" + std::to_string(f));
    }
    int ready[2];
    ASSERT_EQ(0, pipe(ready));
    pid_t parent = getpid();
    child = fork();
    if (child == 0) {
      // It lives as long as the test (each read lists the host's open
      // files, which on a busy host takes minutes in all).
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (getppid() != parent) _exit(0);
      close(ready[0]);
      for (int fd = 3; fd < 1024; ++fd)
        if (fd != ready[1]) close(fd);
      for (const std::string& p : paths)
        if (open(p.c_str(), O_RDONLY) < 0) _exit(3);
      close(ready[1]);
      alarm(600);
      for (;;) pause();
    }
    close(ready[1]);
    char c;
    ASSERT_EQ(0, read(ready[0], &c, 1));  // the child holds its files
    close(ready[0]);
    int32_t pin = PI_PIN_OF_PID(child);
    who = std::to_string(PI_CPU_OF_PID(child)) + "," + std::to_string(pin);
    // File 0 has 100 reads and the least busy time; the others are the
    // busier the higher their number.
    std::string rates;
    for (int f = 0; f < 28; ++f)
      rates += "FILE OPENER_PIN=" + std::to_string(pin) + " FILE_NUMBER=" + std::to_string(f) + " BUSY_TIME=" +
               std::to_string(f == 0 ? 1000 : 1000 * (f + 1)) + " READS=" + std::to_string(f == 0 ? 100 : 10) + "\n";
    node.write_file("measure/rates", rates);
  }
  void TearDown() override {
    if (g_cleanup && !g_context.empty()) g_cleanup(g_context.data());
    g_cleanup = nullptr;
    UT_STOP_REGISTERED_MEASUREMENTS();
    INIT_HEADER_SET_CONTEXT_HOOK(nullptr);
    if (child > 0) {
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
    }
  }
  std::string ask(const std::string& in, bool fresh) {
    if (fresh) g_new = true;
    std::string out;
    EXPECT_EQ(1, run_general(KAVO_PROCESS_DETAIL_CMD, in, out));
    return out;
  }
};

TEST_F(DetailRequests, IntervalAndSinceStartBlocksWithTheBusiestFiles) {
  using namespace L203;
  using CLOCK = std::chrono::steady_clock;
  auto us_between = [](CLOCK::time_point a, CLOCK::time_point b) {
    return std::chrono::duration_cast<std::chrono::microseconds>(b - a).count();
  };
  const CLOCK::time_point first_asked = CLOCK::now();
  std::string first = ask(request(203, 259, who), true);
  const CLOCK::time_point first_answered = CLOCK::now();
  ASSERT_EQ(first.size(), 8976u);
  ASSERT_EQ(first[HS_ERROR_INDICATOR], '0') << error_text(first);
  EXPECT_EQ(first.substr(HS_RESEND_LENGTH, 6), "000258");
  EXPECT_EQ(first.back(), '<');
  EXPECT_TRUE(measurement_running());
  // The first reply reads at once: both spans are 1 microsecond, no file
  // has a busy difference yet.
  for (const WIRE_FIELD* span : {&INTERVAL, &SINCE_START}) {
    std::string block = first.substr(static_cast<size_t>(span->offset), 421);
    EXPECT_EQ(field(block, ROW421::ELAPSED), "000000000001");
    EXPECT_EQ(field(block, ROW421::BUSY), "0000000.00");
  }
  EXPECT_EQ(field(first, INTERVAL_FILE_COUNT) + field(first, SINCE_START_FILE_COUNT), "0000");
  EXPECT_EQ(field(first, NAME), who);
  EXPECT_EQ(std::atoi(field(first, PIN).c_str()), PI_PIN_OF_PID(child));
  EXPECT_EQ(field(first, BACKUP_CPU) + field(first, BACKUP_PIN), "-1-0001");
  EXPECT_EQ(field(first, PRIORITY), "00150");

  // The next read once the first is 1.2 s old on the host's clock, whatever
  // the first read's own time was. The interval the reply gives is the host's
  // time between the two reads: at least the time between the two requests,
  // at most the time from the first request to the second answer.
  std::this_thread::sleep_until(first_answered + std::chrono::milliseconds(1200));
  const CLOCK::time_point second_asked = CLOCK::now();
  std::string second = ask(first.substr(0, 258) + "<", false);
  const CLOCK::time_point second_answered = CLOCK::now();
  ASSERT_EQ(second[HS_ERROR_INDICATOR], '0') << error_text(second);
  std::string interval = second.substr(INTERVAL.offset, 421), since = second.substr(SINCE_START.offset, 421);
  int64_t e = std::atoll(field(interval, ROW421::ELAPSED).c_str());
  EXPECT_GE(e, us_between(first_answered, second_asked));
  EXPECT_LE(e, us_between(first_asked, second_answered));
  // The child sleeps: its busy time is its own (next to none).
  EXPECT_LT(std::atof(field(interval, ROW421::BUSY).c_str()), 5.0) << field(interval, ROW421::BUSY);
  EXPECT_GE(std::atoll(field(since, ROW421::ELAPSED).c_str()), e);
  // At most 20 files per list, the busiest first; file 0, busy, leads.
  EXPECT_EQ(field(second, INTERVAL_FILE_COUNT), "20");
  EXPECT_EQ(field(second, SINCE_START_FILE_COUNT), "20");
  std::string row0 = second.substr(static_cast<size_t>(INTERVAL_FILES.at(0)), 180);
  EXPECT_EQ(field(row0, ROW180::FILE_NUMBER), "00000");
  EXPECT_NE(field(row0, ROW180::FILE_NAME).find(" (Avg Resp="), std::string::npos) << field(row0, ROW180::FILE_NAME);
  // Then the others by busy time: the child's last files first. Each file's
  // busy time is of its own interval between the two reads (each read of a
  // file lists the host's open files, so a busy host stretches one file's
  // interval and not its neighbour's). A row shows that interval through
  // its reads, 10 a second (one either way): its busy time is its
  // percentage times its reads, and the list goes down in it.
  std::vector<int> numbers;
  std::set<int> distinct;
  int top = -1;
  std::string top_name;
  double prev_pct = 0;
  int64_t prev_reads = 0;
  for (int i = 1; i < 20; ++i) {
    std::string row = second.substr(static_cast<size_t>(INTERVAL_FILES.at(i)), 180);
    int fd = std::atoi(field(row, ROW180::FILE_NUMBER).c_str());
    double pct = std::atof(field(row, ROW180::BUSY).c_str());
    int64_t reads = std::atoll(field(row, ROW180::READS).c_str());
    EXPECT_NEAR(pct, (fd + 1) / 10.0, 0.05) << "file " << fd;
    if (i > 1) {
      EXPECT_GE(prev_pct * static_cast<double>(prev_reads + 1), pct * static_cast<double>(reads - 1))
          << "place " << i + 1 << " has file " << fd << ", " << pct << " % of " << reads << " reads' time";
    }
    prev_pct = pct;
    prev_reads = reads;
    numbers.push_back(fd);
    distinct.insert(fd);
    if (fd > top) top = fd, top_name = field(row, ROW180::FILE_NAME);
  }
  EXPECT_EQ(top_name, "$DATA.APP.F23");
  EXPECT_EQ(distinct.size(), numbers.size());
  // The since-start span only grows; the interval is the time since the last read.
  std::this_thread::sleep_until(second_answered + std::chrono::milliseconds(300));
  std::string third = ask(second.substr(0, 258) + "<", false);
  ASSERT_EQ(third[HS_ERROR_INDICATOR], '0') << error_text(third);
  int64_t e3 = std::atoll(field(third.substr(INTERVAL.offset, 421), ROW421::ELAPSED).c_str());
  int64_t s3 = std::atoll(field(third.substr(SINCE_START.offset, 421), ROW421::ELAPSED).c_str());
  EXPECT_LT(e3, s3);
  EXPECT_GT(s3, std::atoll(field(since, ROW421::ELAPSED).c_str()));

  // A broken context state is answered with the code-0 error and logged;
  // nothing ends.
  reinterpret_cast<PROCESS_DETAIL_CONTEXT*>(g_context.data())->state = 7;
  std::string broken = ask(third.substr(0, 258) + "<", false);
  EXPECT_EQ(broken[HS_ERROR_INDICATOR], '2');
  EXPECT_EQ(error_text(broken), "Internal error - Unexpected otherwise");
  reinterpret_cast<PROCESS_DETAIL_CONTEXT*>(g_context.data())->state = 1;

  // Releasing the context stops the measurement and purges its data file.
  uint8_t file[24];
  std::memcpy(file, reinterpret_cast<PROCESS_DETAIL_CONTEXT*>(g_context.data())->data_file, 24);
  char name[64];
  int16_t n = 0;
  ASSERT_EQ(OLDFILENAME_TO_FILENAME_(file, name, 47, &n), 0);
  int16_t f = -1;
  ASSERT_EQ(FILE_OPEN_(name, n, &f), 0);
  FILE_CLOSE_(f);
  ASSERT_NE(g_cleanup, nullptr);
  g_cleanup(g_context.data());
  g_cleanup = nullptr;
  EXPECT_FALSE(measurement_running());
  EXPECT_NE(FILE_OPEN_(name, n, &f), 0) << "the data file is purged";
}

// A cpu,pin that names no live process on this host. A fixed PIN could be
// a live process's (a PIN is its pid where that is free, and low pids are
// kernel threads on many hosts), so one is looked for below the last pid
// the kernel handed out: it hands pids out upwards, so a free one there
// stays free until the counter wraps.
std::string cpu_pin_of_nobody() {
  long last = 0;
  if (FILE* f = std::fopen("/proc/sys/kernel/ns_last_pid", "r")) {
    if (std::fscanf(f, "%ld", &last) != 1) last = 0;
    std::fclose(f);
  }
  for (long pin = std::min<long>(last - 1, PIN_COUNT - 1); pin > 300; --pin) {
    int32_t pid = PI_PID_OF_PIN(static_cast<int32_t>(pin));
    if (pid > 0 && kill(pid, 0) != 0 && errno == ESRCH) return "3," + std::to_string(pin);
  }
  return "3,99";
}

TEST_F(DetailRequests, ProcessesThatCannotBeMeasured) {
  struct CASE {
    std::string text, error;
  } cases[] = {{cpu_pin_of_nobody(), "File System error (11)"}, {"$NOPE", "File System error (14)"}};
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.text);
    std::string b = ask(request(203, 259, c.text), true);
    ASSERT_EQ(b.size(), 8976u);
    EXPECT_EQ(b[HS_ERROR_INDICATOR], '2');
    EXPECT_EQ(error_text(b).substr(0, c.error.size()), c.error);
    EXPECT_FALSE(measurement_running());
  }
}


// 212 on the same child: the PROCESSH records come from the rate file.
struct ProfileRequests : DetailRequests {
  void SetUp() override {
    DetailRequests::SetUp();
    MEASURE_VERSION_INFO_INIT([](int32_t cs) { usleep(static_cast<useconds_t>(cs) * 10000); });
    std::string cpu = std::to_string(PI_CPU_OF_PID(child)), pin = std::to_string(PI_PIN_OF_PID(child));
    std::string rates;
    struct {
      const char* name;
      int range, samples;
    } procs[] = {{"ALPHA", 0, 1000}, {"BETA", 16384, 3000}, {"GAMMA", 32768, 2000}};
    for (const auto& p : procs)
      rates += "PROCESSH CPU=" + cpu + " PIN=" + pin + " PROCEDURE_NAME=" + p.name + " CODE_RANGE=" +
               std::to_string(p.range) + " SAMPLES=" + std::to_string(p.samples) + " WINDOW_SAMPLES=10000\n";
    node.write_file("measure/rates", rates);
  }
  PROCESSH_CONTEXT* context() { return reinterpret_cast<PROCESSH_CONTEXT*>(g_context.data()); }
  std::string profile(const std::string& in, bool fresh) {
    if (fresh) g_new = true;
    std::string out;
    EXPECT_EQ(1, run_general(KAVO_PROCESSH_CMD, in, out));
    return out;
  }
};

TEST_F(ProfileRequests, WindowsAddTheirSamplesToTheProfile) {
  using namespace L212;
  std::string params = who + std::string(17 - who.size(), ' ') + "0";
  std::string first = profile(request(212, 259, params), true);
  ASSERT_EQ(first.size(), 4306u);
  ASSERT_EQ(first[HS_ERROR_INDICATOR], '0') << error_text(first);
  EXPECT_EQ(first.substr(HS_RESEND_LENGTH, 6), "000258");
  EXPECT_EQ(first.back(), '<');
  // The process figures and a window status, no rows yet.
  EXPECT_EQ(std::atoi(field(first, PIN).c_str()), PI_PIN_OF_PID(child));
  EXPECT_EQ(field(first, ROW_COUNT), "00000");
  EXPECT_EQ(field(first, WINDOW_STATUS).substr(0, 18), "  Time until data ");
  EXPECT_EQ(field(first, TOTAL_SAMPLES), "");
  // Windows of 60, 90, ... 300, 300 seconds; each finished one adds its
  // samples, the rows by samples, the most first.
  std::string last = first;
  int64_t expected = 60000000;
  for (int window = 0; window < 10; ++window) {
    SCOPED_TRACE(window);
    EXPECT_EQ(context()->window_end - context()->window_start, expected);
    expected = std::min<int64_t>(expected + 30000000, 300000000);
    usleep(200000);
    context()->window_end = CONVERTTIMESTAMP(JULIANTIMESTAMP(), CT_GMT_TO_LCT) - 1;  // the window is over
    last = profile(last.substr(0, 258) + "<", false);
    ASSERT_EQ(last[HS_ERROR_INDICATOR], '0') << error_text(last);
  }
  EXPECT_EQ(field(last, ROW_COUNT), "00003");
  std::vector<std::string> names;
  int64_t sum = 0, previous = INT64_MAX;
  for (int i = 0; i < 3; ++i) {
    std::string row = last.substr(static_cast<size_t>(ROWS.at(i)), 56);
    names.push_back(field(row, ROW56::CLASS) + field(row, ROW56::PROCEDURE));
    int64_t samples = std::atoll(field(row, ROW56::SAMPLES).c_str());
    EXPECT_LE(samples, previous);
    previous = samples;
    sum += samples;
  }
  EXPECT_EQ(names, (std::vector<std::string>{"ULBETA", "SCGAMMA", "UCALPHA"}));
  EXPECT_EQ(std::atoll(field(last, LISTED_SAMPLES).c_str()), sum);
  EXPECT_GT(std::atoll(field(last, TOTAL_SAMPLES).c_str()), 0);
  std::string beta = last.substr(static_cast<size_t>(ROWS.at(0)), 56);
  EXPECT_NEAR(std::atof(field(beta, ROW56::LISTED_PERCENT).c_str()), 50.0, 1.5);
  EXPECT_EQ(field(last, WINDOW_STATUS).substr(0, 12), "  Data Time ");

  // Releasing the context stops the window's measurement.
  ASSERT_NE(g_cleanup, nullptr);
  g_cleanup(g_context.data());
  g_cleanup = nullptr;
  EXPECT_FALSE(measurement_running());
}

TEST_F(ProfileRequests, ABadSelectorIsRefused) {
  std::string params = who + std::string(17 - who.size(), ' ') + "3";
  std::string b = profile(request(212, 259, params), true);
  ASSERT_EQ(b.size(), 4306u);
  EXPECT_EQ(b[HS_ERROR_INDICATOR], '2');
  EXPECT_EQ(error_text(b), "An invalid selection was made");
  EXPECT_FALSE(measurement_running());
  // The context stays; its later calls answer with an error, not a profile.
  std::string again = profile(b.substr(0, 258) + "<", false);
  EXPECT_EQ(again[HS_ERROR_INDICATOR], '2');
}
}  // namespace
