// A history volume without space: the writer holds what it cannot write,
// writes it in order once there is room, and says so on the home terminal;
// past its bound the oldest held records go, counted. The volume is a small
// tmpfs of the test's own (mounting needs root; skipped otherwise). And a
// damaged history file, which the start-up check sets aside.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "history/hs_db.h"
#include "history/hs_records.h"
#include "platform/base/bigendian.h"
#include "platform/files/kskind.h"
#include "platform/io/fileio.h"
#include "testing/node_fixture.h"

namespace {

const char* kName = "$DATA.SMALL.HST01DB";

// The home terminal of this process: one file for all its tests (the
// terminal is opened once); each test reads what came after its start.
const std::string& home_path() {
  static const std::string path = [] {
    char name[] = "/tmp/kavo-hist-home-XXXXXX";
    int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    setenv("KAVO_HOMETERM", name, 1);
    return std::string(name);
  }();
  static const bool removed_at_exit = std::atexit([] { std::remove(path.c_str()); }) == 0;
  (void)removed_at_exit;
  return path;
}

std::string home_since(std::streamoff from) {
  std::ifstream in(home_path());
  in.seekg(from);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::streamoff home_size() { return std::filesystem::exists(home_path()) ? static_cast<std::streamoff>(std::filesystem::file_size(home_path())) : 0; }

// A CPU record of one interval: `cpus` raw entities of 200 bytes.
std::vector<uint8_t> cpu_record(int interval, int cpus = 4, int size = 200) {
  char start[16];
  HISTORY_INTERVAL_TEXT(HISTORY_INTERVAL_TIME("20240501100000") + int64_t{interval} * 1000000, start);
  std::vector<uint8_t> r(static_cast<size_t>(HX_DATA + cpus * size), 0);
  be_put_i16(r.data(), HX_KIND, HK_CPU);
  std::memcpy(r.data() + HX_INTERVAL_START, start, 14);
  be_put_i16(r.data(), HX_SEQUENCE, 1);
  be_put_i16(r.data(), HX_DATA_LENGTH, static_cast<int16_t>(cpus * size));
  for (int i = 0; i < cpus; ++i) {
    be_put_i16(r.data() + HX_DATA + i * size, 0, static_cast<int16_t>(size));
    be_put_i16(r.data() + HX_DATA + i * size, HC_CPU, static_cast<int16_t>(i));
    be_put_i32(r.data() + HX_DATA + i * size, 40, interval);  // something of its own
  }
  return r;
}

std::vector<std::string> intervals_in_file(const char* name) {
  std::vector<std::string> out;
  int16_t f = -1;
  if (FILE_OPEN_(name, static_cast<int16_t>(std::strlen(name)), &f) != 0) return out;
  char key[2];
  be_put_i16(key, 0, HK_CPU);
  FILE_SETKEY_(f, key, 2, 0, 1, 0, 2);
  uint8_t buf[4000];
  int32_t n = 0;
  while (READX(f, reinterpret_cast<char*>(buf), sizeof buf, &n) == 0)
    out.emplace_back(reinterpret_cast<const char*>(buf + HX_INTERVAL_START), 14);
  FILE_CLOSE_(f);
  return out;
}

// Fills the file system of folder with a file of its own until no byte fits.
void fill(const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  std::vector<char> block(4096, 'x');
  while (out.write(block.data(), static_cast<std::streamsize>(block.size()))) out.flush();
  out.close();
  // What is left below a block.
  std::ofstream more(path + ".tail", std::ios::binary);
  for (int i = 0; i < 4096 && more.put('x'); ++i) more.flush();
}

struct SmallVolume : ::testing::Test {
  TestNode node;
  std::string folder;
  std::streamoff home_from = home_size();
  bool mounted = false;
  HST01DB_WRITER w;
  void SetUp() override {
    folder = node.root() + "/vol/DATA/SMALL";
    std::filesystem::create_directories(folder);
    if (geteuid() != 0 || ::mount("kavo-hist", folder.c_str(), "tmpfs", 0, "size=2m") != 0)
      GTEST_SKIP() << "a tmpfs of the test's own needs root (" << std::strerror(errno) << ")";
    mounted = true;
    HISTORY_CONFIG_DEFAULTS();
    HISTORY_CONFIG_SET_NAME(1, kName, static_cast<int16_t>(std::strlen(kName)));
    ASSERT_EQ(-1, HISTORY_CHECK_LEVELS());
    HISTORY_DB_SET_DELAYS(0, 0);
    HST01DB_WRITER_INIT(w);
  }
  void TearDown() override {
    if (!mounted) return;
    HST01DB_WRITER_CLOSE(w);
    HISTORY_DB_SET_DELAYS(1000, 1000);
    HISTORY_CONFIG_DEFAULTS();
    ::umount2(folder.c_str(), MNT_DETACH);
  }
  int16_t write(int interval, int cpus = 4, int size = 200) {
    std::vector<uint8_t> r = cpu_record(interval, cpus, size);
    return HST01DB_WRITER_MESSAGE(w, r.data(), static_cast<int32_t>(r.size()));
  }
  std::string home_text() { return home_since(home_from); }
};

}  // namespace

TEST_F(SmallVolume, RecordsThatFindNoSpaceAreHeldAndWrittenInOrderOnceThereIsRoom) {
  int next = 0;
  for (; next < 20; ++next) ASSERT_EQ(HX_WRITTEN, write(next * 120));
  fill(folder + "/filler");
  // Until the volume refuses: the log and the file take what it had left.
  int held_from = -1;
  for (int i = 0; i < 400 && held_from < 0; ++i, ++next)
    if (int16_t o = write(next * 120); o == HX_HELD) held_from = next;
    else ASSERT_EQ(HX_WRITTEN, o) << next;
  ASSERT_GE(held_from, 0) << "the full volume never refused a record";
  // Several more intervals while it stays full: all held, none dropped.
  for (int i = 0; i < 30; ++i, ++next) ASSERT_EQ(HX_HELD, write(next * 120));
  EXPECT_EQ(w.held_records, next - held_from);
  EXPECT_EQ(w.dropped, 0);
  EXPECT_EQ(w.held_dropped, 0);
  std::string text = home_text();
  EXPECT_NE(text.find("History writes held in memory - no space on the volume  {File = $DATA.SMALL.HST01DB  Err = 43}"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("RECORD DROPPED"), std::string::npos) << text;
  // Room again: the next interval's record brings every held one before it.
  std::filesystem::remove(folder + "/filler");
  std::filesystem::remove(folder + "/filler.tail");
  ASSERT_EQ(HX_WRITTEN, write(next * 120));
  ++next;
  EXPECT_EQ(w.held_records, 0);
  EXPECT_EQ(w.held_bytes, 0);
  std::vector<std::string> in = intervals_in_file(kName);
  ASSERT_EQ(in.size(), static_cast<size_t>(next)) << "every interval once";
  for (int i = 0; i < next; ++i)
    EXPECT_EQ(in[static_cast<size_t>(i)], std::string(reinterpret_cast<const char*>(cpu_record(i * 120).data() + 2), 14));
  text = home_text();
  std::ostringstream caught;
  caught << "History caught up - " << (next - 1 - held_from) << " held written after ";
  EXPECT_NE(text.find(caught.str()), std::string::npos) << text;
  EXPECT_NE(text.find(", 0 dropped  {File = $DATA.SMALL.HST01DB}"), std::string::npos) << text;
  std::string out = TEST_COMMAND_OUTPUT(std::string(KSFILE) + " --node '" + node.root() + "' check '" + kName + "' 2>&1");
  EXPECT_NE(out.find(": ok"), std::string::npos) << out;
}

TEST_F(SmallVolume, PastTheBoundTheOldestHeldRecordsAreDroppedAndCounted) {
  fill(folder + "/filler");
  int next = 0, held_from = -1;
  for (; next < 400 && held_from < 0; ++next)
    if (write(next * 120) == HX_HELD) held_from = next;
  ASSERT_GE(held_from, 0);
  // Records of 3,924 bytes (12 CPUs of 325): 16 MB hold 4,275 of them.
  const int kMore = 4400;
  for (int i = 0; i < kMore; ++i, ++next) ASSERT_EQ(HX_HELD, write(next * 120, 12, 325)) << i;
  EXPECT_LE(w.held_bytes, HST01DB_HELD_MAX_BYTES);
  EXPECT_GT(w.held_bytes, HST01DB_HELD_MAX_BYTES - 4000);
  EXPECT_EQ(w.held_records + w.held_dropped, next - held_from);
  EXPECT_GT(w.held_dropped, 0);
  std::string text = home_text();
  EXPECT_NE(text.find("History held past 16 MB - oldest dropped"), std::string::npos) << text;
  // Room for all that waits: the newest are written, the dropped oldest not.
  std::filesystem::remove(folder + "/filler");
  std::filesystem::remove(folder + "/filler.tail");
  ASSERT_EQ(0, ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT, "size=64m"));
  const int64_t dropped = w.held_dropped;
  ASSERT_EQ(HX_WRITTEN, write(next * 120));
  ++next;
  std::vector<std::string> in = intervals_in_file(kName);
  ASSERT_EQ(in.size(), static_cast<size_t>(next - dropped));
  const std::string first_kept(reinterpret_cast<const char*>(cpu_record(static_cast<int>(held_from + dropped) * 120).data() + 2), 14);
  EXPECT_EQ(in[static_cast<size_t>(held_from)], first_kept) << "the oldest held went first";
  text = home_text();
  EXPECT_NE(text.find(", " + std::to_string(dropped) + " dropped"), std::string::npos) << text;
}

TEST(DamagedHistoryFile, IsSetAsideAtStartUpAndANewOneMade) {
  TestNode node;
  const std::streamoff from = home_size();
  const char* name = "$DATA.HIST.HST01DB";
  HISTORY_CONFIG_DEFAULTS();
  HISTORY_CONFIG_SET_NAME(1, name, static_cast<int16_t>(std::strlen(name)));
  ASSERT_EQ(-1, HISTORY_CHECK_LEVELS());
  HISTORY_DB_SET_DELAYS(0, 0);
  HST01DB_WRITER w;
  HST01DB_WRITER_INIT(w);
  for (int i = 0; i < 40; ++i) {
    std::vector<uint8_t> r = cpu_record(i * 120, 12, 325);
    ASSERT_EQ(HX_WRITTEN, HST01DB_WRITER_MESSAGE(w, r.data(), static_cast<int32_t>(r.size())));
  }
  HST01DB_WRITER_CLOSE(w);
  // Torn while the monitor was stopped: the file keeps its first pages.
  const std::string path = node.root() + "/vol/DATA/HIST/HST01DB";
  const auto size = std::filesystem::file_size(path);
  std::filesystem::resize_file(path, size / 3);
  int16_t f = -1;
  ASSERT_EQ(59, FILE_OPEN_(name, static_cast<int16_t>(std::strlen(name)), &f));
  // The next start: set aside, a new file made, history on.
  HISTORY_CONFIG_DEFAULTS();
  HISTORY_CONFIG_SET_NAME(1, name, static_cast<int16_t>(std::strlen(name)));
  EXPECT_EQ(-1, HISTORY_CHECK_LEVELS());
  const std::string aside = node.root() + "/vol/DATA/HIST/HST01X01";
  ASSERT_TRUE(std::filesystem::exists(aside));
  EXPECT_EQ(std::filesystem::file_size(aside), size / 3) << "the damaged file is kept whole";
  HST01DB_WRITER_INIT(w);
  std::vector<uint8_t> r = cpu_record(40 * 120);
  EXPECT_EQ(HX_WRITTEN, HST01DB_WRITER_MESSAGE(w, r.data(), static_cast<int32_t>(r.size())));
  HST01DB_WRITER_CLOSE(w);
  EXPECT_EQ(intervals_in_file(name).size(), 1u);
  std::string text = home_since(from);
  EXPECT_NE(text.find("History file damaged, not a sound database - set aside  {File = $DATA.HIST.HST01DB  Err = 59}"),
            std::string::npos) << text;
  EXPECT_NE(text.find("History goes on in a new file; the old records stay in  {File = $DATA.HIST.HST01X01}"),
            std::string::npos) << text;
  // Damaged again: the next free name.
  std::filesystem::resize_file(path, 100);
  HISTORY_CONFIG_DEFAULTS();
  HISTORY_CONFIG_SET_NAME(1, name, static_cast<int16_t>(std::strlen(name)));
  EXPECT_EQ(-1, HISTORY_CHECK_LEVELS());
  EXPECT_TRUE(std::filesystem::exists(node.root() + "/vol/DATA/HIST/HST01X02"));
  // A damaged file that cannot be set aside (every set-aside name taken):
  // history is off, and the terminal says what to do.
  std::filesystem::resize_file(path, 100);
  for (int n = 3; n <= 99; ++n) {
    char part[16];
    std::snprintf(part, sizeof part, "/HST01X%02d", n);
    std::ofstream(node.root() + "/vol/DATA/HIST" + part) << "taken";
  }
  HISTORY_CONFIG_DEFAULTS();
  HISTORY_CONFIG_SET_NAME(1, name, static_cast<int16_t>(std::strlen(name)));
  EXPECT_EQ(0, HISTORY_CHECK_LEVELS());
  text = home_since(from);
  EXPECT_NE(text.find("Could not set it aside: no free name  {File = $DATA.HIST.HST01DB}"), std::string::npos) << text;
  EXPECT_NE(text.find("History off - move the damaged file away and restart  {File = $DATA.HIST.HST01DB}"),
            std::string::npos)
      << text;
  HISTORY_DB_SET_DELAYS(1000, 1000);
  HISTORY_CONFIG_DEFAULTS();
}

TEST_F(SmallVolume, AnIntervalsBatchThatCannotCommitIsHeldWholeAndWrittenOnce) {
  // Messages of three records of one interval (CPUs 0-3, 4-7, 8-11).
  auto batch = [](int interval) {
    std::vector<uint8_t> m;
    for (int k = 0; k < 3; ++k) {
      std::vector<uint8_t> r = cpu_record(interval, 4, 200);
      be_put_i16(r.data(), HX_SEQUENCE, static_cast<int16_t>(k + 1));
      for (int i = 0; i < 4; ++i) be_put_i16(r.data() + HX_DATA + i * 200, HC_CPU, static_cast<int16_t>(4 * k + i));
      m.insert(m.end(), r.begin(), r.end());
    }
    return m;
  };
  auto send = [&](int interval) {
    std::vector<uint8_t> m = batch(interval);
    return HST01DB_WRITER_MESSAGE(w, m.data(), static_cast<int32_t>(m.size()));
  };
  int next = 0;
  for (; next < 10; ++next) ASSERT_EQ(HX_WRITTEN, send(next * 120));
  fill(folder + "/filler");
  int held_from = -1;
  for (; next < 400 && held_from < 0; ++next)
    if (int16_t o = send(next * 120); o == HX_HELD) held_from = next;
    else ASSERT_EQ(HX_WRITTEN, o);
  ASSERT_GE(held_from, 0);
  for (int i = 0; i < 10; ++i, ++next) ASSERT_EQ(HX_HELD, send(next * 120));
  EXPECT_EQ(w.held_records % 3, 0) << "whole batches wait";
  // The same message again while it waits (process control's resend after
  // a writer's death would be one): nothing new.
  EXPECT_EQ(HX_DUPLICATE, send((next - 1) * 120));
  std::filesystem::remove(folder + "/filler");
  std::filesystem::remove(folder + "/filler.tail");
  ASSERT_EQ(HX_WRITTEN, send(next * 120));
  ++next;
  EXPECT_EQ(w.held_records, 0);
  std::map<std::string, std::map<int, int>> cpus;
  int16_t f = -1;
  ASSERT_EQ(0, FILE_OPEN_(kName, static_cast<int16_t>(std::strlen(kName)), &f));
  char key[2];
  be_put_i16(key, 0, HK_CPU);
  FILE_SETKEY_(f, key, 2, 0, 1, 0, 2);
  uint8_t buf[4000];
  int32_t n = 0;
  while (READX(f, reinterpret_cast<char*>(buf), sizeof buf, &n) == 0)
    for (int i = 0; i < be_get_i16(buf, HX_DATA_LENGTH) / 200; ++i)
      ++cpus[std::string(reinterpret_cast<const char*>(buf + HX_INTERVAL_START), 14)]
            [be_get_i16(buf + HX_DATA + i * 200, HC_CPU)];
  FILE_CLOSE_(f);
  ASSERT_EQ(cpus.size(), static_cast<size_t>(next)) << "every interval";
  for (auto& [at, by_cpu] : cpus) {
    EXPECT_EQ(by_cpu.size(), 12u) << at;
    for (auto& [cpu, count] : by_cpu) EXPECT_EQ(count, 1) << at << " CPU " << cpu;
  }
}
