// The disk request 320 on the real family over TCP: this host's whole disks
// with the figures of /proc/diskstats over a window, the status-only blocks
// around a window's rows, bad and empty selections, and with the simulated
// disk backend two clients sharing one measurement (one of them with the
// volume view), a client of another window class with its own, and nothing
// left once the request contexts are released. Runs alone.
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>

#include "core/tests/family_window.h"
#include "platform/measure/meas.h"
#include "wire/layouts/wire_layouts.h"
#include "wire/wire_header.h"

using namespace familytest;

namespace {

namespace R = L320;

std::string field(const std::string& b, const WIRE_FIELD& f, int i = 0) {
  return b.substr(static_cast<size_t>(f.at(i)), static_cast<size_t>(f.width));
}
std::string rtrim(std::string t) {
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}
int64_t count_of(const std::string& b, const WIRE_FIELD& f) { return std::stoll(field(b, f)); }

// A 320 request: window class, all records, selection, volume view.
std::string mdisk(const std::string& selection, char window = '3', char all = 'F', char volume = 'F') {
  std::string data(445, ' ');
  data[1] = window;
  data[2] = all;
  data.replace(3, selection.size(), selection);
  data[403] = volume;
  return request(320, data);
}

// /proc/diskstats: per whole disk, reads, writes, sectors read, sectors written.
struct DISKSTAT {
  int64_t reads = 0, writes = 0, read_bytes = 0, write_bytes = 0;
};
std::map<std::string, DISKSTAT> diskstats() {
  std::map<std::string, DISKSTAT> m;
  std::istringstream in(slurp("/proc/diskstats"));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream w(line);
    long major = 0, minor = 0;
    std::string name;
    int64_t v[7] = {};
    w >> major >> minor >> name;
    for (int64_t& x : v) w >> x;
    if (access(("/sys/block/" + name).c_str(), F_OK) != 0) continue;
    if (name.rfind("loop", 0) == 0 || name.rfind("ram", 0) == 0) continue;
    m[name] = {v[0], v[4], v[2] * 512, v[6] * 512};
  }
  return m;
}
std::string volume_of(const std::string& device) {
  std::string v = "$";
  for (char c : device)
    if (std::isalnum(static_cast<unsigned char>(c))) v += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  v.resize(8, ' ');
  return v.substr(0, 8);
}
// The whole disk a path lies on ("" when it is on no block device).
std::string disk_of(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || major(st.st_dev) == 0) return "";
  std::string sys = "/sys/dev/block/" + std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev));
  std::error_code ec;
  std::filesystem::path p = std::filesystem::canonical(sys, ec);
  if (ec) return "";
  if (std::filesystem::exists(p / "partition")) p = p.parent_path();
  return p.filename().string();
}

// The node's live measurements (their control files m<id>).
std::set<std::string> measurements(const TestProcNode& node) {
  std::set<std::string> out;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(node.root() + "/measure", ec))
    if (e.path().filename().string().rfind("m", 0) == 0 && e.path().filename().string() != "measure")
      out.insert(e.path().filename().string());
  return out;
}

using CLOCK = std::chrono::steady_clock;

// A row block's count-down to the next window ("Next mm:ss"), seconds of
// the node clock.
int countdown_of(const std::string& b) {
  std::string t = field(b, R::STATUS);
  return t.substr(20, 8) == " - Next " ? std::stoi(t.substr(28, 2)) * 60 + std::stoi(t.substr(31, 2)) : 0;
}

struct MdiskRun : FamilyRun {
  void backend(const std::string& line) {
    std::ofstream(node.root() + "/node.conf", std::ios::app) << line << "\n";
  }
  // When the request whose reply began the last rows was sent and when its
  // reply came.
  CLOCK::time_point rows_sent{}, rows_answered{};
  // Re-sends the block until a reply has a row block (row flag "T"); the
  // blocks of that reply, and in *statuses the status-only blocks before it.
  std::vector<std::string> until_rows(std::string& last, std::vector<std::string>* statuses = nullptr,
                                      std::map<std::string, DISKSTAT>* before = nullptr,
                                      std::map<std::string, DISKSTAT>* after = nullptr) {
    for (int i = 0; i < 600; ++i) {
      sleep_s(0.1);
      if (before) *before = diskstats();
      CLOCK::time_point sent = CLOCK::now();
      std::vector<std::string> blocks = ask_blocks(resend(last));
      CLOCK::time_point answered = CLOCK::now();
      if (after) *after = diskstats();
      if (blocks.empty()) return {};
      last = blocks.back();
      if (blocks[0][R::ROW_FLAG.at()] == 'T') {
        rows_sent = sent;
        rows_answered = answered;
        return blocks;
      }
      if (statuses) statuses->insert(statuses->end(), blocks.begin(), blocks.end());
    }
    return {};
  }
  // A client's own request that began a window's rows read that window and
  // started the next one then: the next window (class 3: 10 s of the node
  // clock) has not ended before its request was sent plus a window. A reply
  // that came before then is of a request the family answered in the
  // window, with the status alone; a later one may begin the next window.
  bool in_next_window(CLOCK::time_point answered) const {
    return answered < rows_sent + std::chrono::milliseconds(static_cast<int>(real_s(10) * 1000));
  }
  // The same for a row block answered to a request sent at `sent`, by the
  // block's own count-down: its window has not ended before sent plus that.
  bool before_end_of(const std::string& row, CLOCK::time_point sent, CLOCK::time_point answered) const {
    return answered < sent + std::chrono::milliseconds(static_cast<int>(real_s(countdown_of(row)) * 1000));
  }
  static std::vector<std::string> rows_of(const std::vector<std::string>& blocks) {
    std::vector<std::string> rows;
    for (const std::string& b : blocks)
      if (b[R::ROW_FLAG.at()] == 'T' && field(b, R::DISK_NAME) != std::string(8, ' ')) rows.push_back(b);
    return rows;
  }
};

TEST_F(MdiskRun, RealDisksGiveTheirDiskstatsDeltasOverAWindow) {
  backend("BACKEND disk real");
  start("", 10);  // windows of class 3 (10 s of the node clock) last 1 s here
  ASSERT_TRUE(all_collecting(150)) << slurp(home);
  std::map<std::string, DISKSTAT> d0 = diskstats();
  // All records: idle disks too.
  std::vector<std::string> first = ask_blocks(mdisk("$*", '3', 'T'));
  ASSERT_EQ(first.size(), 1u);
  const std::string& b = first[0];
  ASSERT_EQ(b.size(), 3924u);
  ASSERT_EQ(b[HS_ERROR_INDICATOR], '0') << b.substr(HS_ERROR_TEXT, 80);
  EXPECT_EQ(b[R::ROW_FLAG.at()], 'F');
  std::string status = field(b, R::STATUS);
  EXPECT_EQ(status.substr(0, 18), "  Time until data ") << status;
  EXPECT_TRUE(status.substr(18, 5) == "00:10" || status.substr(18, 5) == "00:09") << status;
  EXPECT_EQ(b.back(), '<');
  sleep_s(0.2);
  std::map<std::string, DISKSTAT> d0_after = diskstats();

  // A file written past the page cache during the window.
  std::string disk = disk_of(node.root());
  std::string out;
  ASSERT_EQ(0, node.run("dd if=/dev/zero of='" + node.root() + "/direct.dat' bs=65536 count=32 oflag=direct 2>&1",
                        &out))
      << out;

  std::string last = b;
  std::vector<std::string> statuses;
  std::map<std::string, DISKSTAT> d1, d1_after;
  std::vector<std::string> blocks = until_rows(last, &statuses, &d1, &d1_after);
  ASSERT_FALSE(blocks.empty()) << "no window ended";
  for (const std::string& s : statuses) {
    EXPECT_EQ(s[R::ROW_FLAG.at()], 'F');
    EXPECT_EQ(field(s, R::STATUS).substr(0, 18), "  Time until data ");
  }
  blocks = window_rest(*this, blocks, last);
  std::vector<std::string> rows = rows_of(blocks);
  // One row per whole disk, then the final block.
  std::set<std::string> want, got;
  for (const auto& [dev, s] : d1) want.insert(volume_of(dev));
  for (const std::string& r : rows) got.insert(field(r, R::DISK_NAME));
  EXPECT_EQ(got, want);
  EXPECT_EQ(rows.size(), want.size());
  ASSERT_FALSE(blocks.empty());
  const std::string& final_block = blocks.back();
  ASSERT_EQ(final_block[HS_ERROR_INDICATOR], '0') << final_block.substr(HS_ERROR_TEXT, 80);
  EXPECT_EQ(final_block[R::ROW_FLAG.at()], 'T');
  EXPECT_EQ(field(final_block, R::DISK_NAME), std::string(8, ' '));
  EXPECT_EQ(field(final_block, R::STATUS), std::string(80, ' '));
  EXPECT_EQ(rows.front()[HS_FLAG_FIRST_RESPONSE], 'T');

  // The counters lie between the deltas of the samples around the window's
  // start and end.
  for (const std::string& r : rows) {
    std::string name = field(r, R::DISK_NAME);
    SCOPED_TRACE(name);
    EXPECT_EQ(field(r, R::STATUS).substr(0, 12), "  Data Time ");
    for (const auto& [dev, s1] : d1) {
      if (volume_of(dev) != name) continue;
      const DISKSTAT &a0 = d0[dev], &a0x = d0_after[dev], &s1x = d1_after[dev];
      struct C {
        const WIRE_FIELD& f;
        int64_t low, high;
      } cases[] = {
          {R::READS, s1.reads - a0x.reads, s1x.reads - a0.reads},
          {R::WRITES, s1.writes - a0x.writes, s1x.writes - a0.writes},
          {R::REQUESTS, s1.reads + s1.writes - a0x.reads - a0x.writes, s1x.reads + s1x.writes - a0.reads - a0.writes},
          {R::READ_BYTES, s1.read_bytes - a0x.read_bytes, s1x.read_bytes - a0.read_bytes},
          {R::WRITE_BYTES, s1.write_bytes - a0x.write_bytes, s1x.write_bytes - a0.write_bytes},
      };
      for (const C& c : cases) {
        EXPECT_GE(count_of(r, c.f), c.low) << c.f.name;
        EXPECT_LE(count_of(r, c.f), c.high) << c.f.name;
      }
      if (dev == disk) {
        EXPECT_GE(count_of(r, R::WRITES), 32);
        EXPECT_GE(count_of(r, R::WRITE_BYTES), 32 * 65536);
      }
      EXPECT_GT(std::stod(field(r, R::WINDOW_SIZE)), 0.5);
    }
  }
  if (disk.empty()) std::cout << "the node folder is on no block device: the dd write is not checked\n";

  // Status-only blocks again, with the data time, until the next window
  // ends; a reply after its end may begin the next window's rows.
  std::vector<std::string> next = ask_blocks(resend(last));
  ASSERT_FALSE(next.empty());
  if (in_next_window(CLOCK::now()) || next[0][R::ROW_FLAG.at()] == 'F') {
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(next[0][R::ROW_FLAG.at()], 'F');
    EXPECT_EQ(field(next[0], R::STATUS).substr(0, 12), "  Data Time ");
    EXPECT_EQ(field(next[0], R::STATUS).substr(20, 8), " - Next ");
  } else {
    EXPECT_NE(field(next[0], R::STATUS).substr(0, 20), field(rows.front(), R::STATUS).substr(0, 20))
        << "rows again of the window already sent";
  }

  // Selections the measurement start refuses (a bad name, a name that is
  // not running): a class-2 reply with the catalogue's text, its context gone.
  struct BAD {
    const char* selection;
    const char* text;
  } refused[] = {{"$A.B.C.D.E", ""}, {"$NODISK", "Process $NODISK is not running"}};
  for (const BAD& c : refused) {
    SCOPED_TRACE(c.selection);
    std::vector<std::string> bad = ask_blocks(mdisk(c.selection));
    ASSERT_EQ(bad.size(), 1u);
    EXPECT_EQ(bad[0].size(), 3924u);
    EXPECT_EQ(bad[0][HS_ERROR_INDICATOR], '2');
    std::string text = rtrim(bad[0].substr(HS_ERROR_TEXT, 80));
    EXPECT_NE(text, "");
    if (*c.text) {
      EXPECT_EQ(text, c.text);
    }
    std::vector<std::string> gone = ask_blocks(resend(bad[0]));
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_EQ(gone[0][HS_ERROR_INDICATOR], '2');
  }
}

// A selection that matches no record (an idle disk, idle records left out):
// each window holds only its final block.
TEST_F(MdiskRun, ASelectionWithoutRecordsGivesWindowsOfTheFinalBlockOnly) {
  backend("BACKEND disk sim");
  node.write_file("measure/rates", "DISK VOLUME=$IDLE CPU=0 PIN=11\n");
  start("", 10);
  ASSERT_TRUE(all_collecting(150)) << slurp(home);
  std::string at = ask(mdisk("$*", '3', 'F'));
  ASSERT_EQ(at[HS_ERROR_INDICATOR], '0') << at.substr(HS_ERROR_TEXT, 80);
  for (int window = 0; window < 2; ++window) {
    SCOPED_TRACE(window);
    std::vector<std::string> empty = until_rows(at);
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_EQ(empty[0][R::ROW_FLAG.at()], 'T');
    EXPECT_EQ(field(empty[0], R::DISK_NAME), std::string(8, ' '));
    EXPECT_EQ(empty[0][HS_FLAG_AIO], '0');
    // Asked again in the next window: the status alone. Once that window
    // has ended too the reply is its final block.
    std::string again = ask(resend(at));
    if (in_next_window(CLOCK::now())) {
      EXPECT_EQ(again[R::ROW_FLAG.at()], 'F');
    } else if (again[R::ROW_FLAG.at()] == 'T') {
      EXPECT_EQ(field(again, R::DISK_NAME), std::string(8, ' '));
      EXPECT_EQ(again[HS_FLAG_AIO], '0');
    }
  }
  // With idle records the disk is there.
  std::string all = ask(mdisk("$*", '3', 'T'));
  std::vector<std::string> rows = until_rows(all);
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(field(rows[0], R::DISK_NAME), "$IDLE   ");
}

TEST_F(MdiskRun, ClientsShareAMeasurementAndTheVolumeViewMergesPaths) {
  backend("BACKEND disk sim");
  node.write_file("measure/rates",
                  "DISK VOLUME=$VOL1 CPU=0 PIN=11 ACCESS_PATH=0 REQUESTS=100 PHYS_READS=40 CACHE_INUSE_0=70\n"
                  "DISK VOLUME=$VOL1 CPU=1 PIN=12 ACCESS_PATH=1 REQUESTS=50 PHYS_READS=10 CACHE_INUSE_0=90 "
                  "DISK_BUSY=1000\n");
  start("", 10);
  ASSERT_TRUE(all_collecting(150)) << slurp(home);
  std::set<std::string> before = measurements(node);

  std::string a = ask(mdisk("$*", '3', 'F', 'T'));  // volume view
  std::string b = ask(mdisk("$*", '3', 'F', 'F'));
  ASSERT_EQ(a[HS_ERROR_INDICATOR], '0') << a.substr(HS_ERROR_TEXT, 80);
  ASSERT_EQ(b[HS_ERROR_INDICATOR], '0') << b.substr(HS_ERROR_TEXT, 80);
  EXPECT_EQ(measurements(node).size(), before.size() + 1) << "the two clients share one measurement";
  std::string c = ask(mdisk("$*", '2', 'F', 'F'));  // another window class
  std::string d = ask(mdisk("$*", '3', 'T', 'F'));  // all records
  EXPECT_EQ(measurements(node).size(), before.size() + 3);

  // Two windows: each client gets each window's rows once. The second
  // client, asking after the first, gets the same window when the family
  // answers it before that window's end (as its count-down tells);
  // afterwards a request of either client reads the next one.
  for (int window = 0; window < 2; ++window) {
    SCOPED_TRACE(window);
    std::vector<std::string> ra = until_rows(a);
    ASSERT_FALSE(ra.empty());
    const CLOCK::time_point a_sent = rows_sent;
    ra = window_rest(*this, ra, a);
    std::vector<std::string> va = rows_of(ra);
    ASSERT_EQ(va.size(), 1u);
    EXPECT_EQ(field(va[0], R::DISK_NAME), "$VOL1   ");
    double seconds = std::stod(field(va[0], R::WINDOW_SIZE));
    EXPECT_GE(seconds, 9.0);
    std::vector<std::string> rb = until_rows(b);
    ASSERT_FALSE(rb.empty());
    const bool b_in_time = before_end_of(va[0], a_sent, rows_answered);
    rb = window_rest(*this, rb, b);
    std::vector<std::string> vb = rows_of(rb);
    ASSERT_EQ(vb.size(), 2u);
    // Each row's counters are its rates over its window (paths X and Y: 100
    // and 50 requests, 40 and 10 reads a second); the volume's, their sums.
    double b_seconds = std::stod(field(vb[0], R::WINDOW_SIZE));
    std::map<std::string, const std::string*> by_path{{field(vb[0], R::SN_PATH), &vb[0]},
                                                     {field(vb[1], R::SN_PATH), &vb[1]}};
    ASSERT_EQ(by_path.size(), 2u);
    EXPECT_EQ(by_path.count("X") + by_path.count("Y"), 2u);
    const std::string& x = *by_path.begin()->second;
    const std::string& y = *by_path.rbegin()->second;
    EXPECT_NEAR(count_of(x, R::REQUESTS), 100 * b_seconds, 1.0);
    EXPECT_NEAR(count_of(y, R::REQUESTS), 50 * b_seconds, 1.0);
    EXPECT_NEAR(count_of(x, R::READS), 40 * b_seconds, 1.0);
    EXPECT_NEAR(count_of(va[0], R::REQUESTS), 150 * seconds, 2.0);
    EXPECT_NEAR(count_of(va[0], R::READS), 50 * seconds, 2.0);
    EXPECT_EQ(count_of(va[0], R::CACHE_IN_USE), 90);
    EXPECT_EQ(field(va[0], R::DP_PIN), "00012");
    EXPECT_EQ(field(va[0], R::SN_PATH), " ");
    const bool same = field(va[0], R::STATUS).substr(0, 20) == field(vb[0], R::STATUS).substr(0, 20);
    if (b_in_time) {
      EXPECT_TRUE(same) << "the second client was answered another window before the first one's end";
    }
    if (same) {
      // The same window, read once: the merged counters are the paths' sums.
      EXPECT_EQ(count_of(va[0], R::REQUESTS), count_of(x, R::REQUESTS) + count_of(y, R::REQUESTS));
      EXPECT_EQ(count_of(va[0], R::READS), count_of(x, R::READS) + count_of(y, R::READS));
    }
    // Asked again before the window's end: status only; once the second
    // client read a newer window, or this one has ended, its rows may come.
    std::vector<std::string> again = ask_blocks(resend(a));
    ASSERT_FALSE(again.empty());
    if (same && before_end_of(va[0], a_sent, CLOCK::now())) {
      EXPECT_EQ(again[0][R::ROW_FLAG.at()], 'F');
    } else if (again[0][R::ROW_FLAG.at()] == 'T') {
      EXPECT_NE(field(again[0], R::STATUS).substr(0, 20), field(va[0], R::STATUS).substr(0, 20));
      window_rest(*this, again, a);  // that window's rows are this client's now
    }
  }
  EXPECT_EQ(measurements(node).size(), before.size() + 3);

  // The contexts are released once idle (240 s of the node clock) when the
  // next context is made; then no measurement or sampler is left.
  sleep_s(real_s(250));
  std::string other = ask(request(320, std::string(445, ' ')));
  EXPECT_EQ(other[HS_ERROR_INDICATOR], '2');
  std::set<std::string> left;
  for (int i = 0; i < 100; ++i) {
    left = measurements(node);
    if (left == before) break;
    sleep_s(0.1);
  }
  EXPECT_EQ(left, before);
  std::string gone = ask(resend(a));
  EXPECT_EQ(gone[HS_ERROR_INDICATOR], '2');
  (void)c;
  (void)d;
}

}  // namespace
