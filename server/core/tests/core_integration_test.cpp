// The monitor server as real processes of a test node: started by the
// launcher, its children, its status pages, its answers to strangers, and
// publish/subscribe across processes.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/bigendian.h"
#include "platform/io/fileio.h"
#include "platform/proc/pair.h"
#include "platform/proc/proc.h"
#include "platform/proc/registry.h"
#include "testing/proc_fixture.h"

namespace {

std::string slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Waits until the file holds the text (generous upper bound).
bool wait_for(const std::string& path, const std::string& text, int seconds = 20) {
  for (int i = 0; i < seconds * 20; ++i) {
    if (slurp(path).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

struct CoreRun : ::testing::Test {
  TestProcNode node;
  std::string home;
  void SetUp() override {
    node.add_program("$SYSTEM.SYSTEM.JQKAVO", KAVO_JQKAVO_PATH);
    node.add_program("$SYSTEM.SYSTEM.PSFPEER", KAVO_PSFPEER_PATH);
    home = node.root() + "/home.txt";
  }
  // Starts a program with the launcher; returns its exit status (with --wait)
  // or 0 once it runs.
  int launch(const std::string& options, const std::string& text, const std::string& env = "") {
    std::string cmd = env + " KAVO_HOMETERM='" + home + "' '" + KAVO_RUN_PATH + "' " + options + " " + text +
                      " 2>>'" + node.root() + "/stderr.txt'";
    return node.run(cmd);
  }
  int16_t open(const std::string& name) {
    int16_t f = -1;
    for (int i = 0; i < 200; ++i) {
      if (FILE_OPEN_(name.data(), static_cast<int16_t>(name.size()), &f) == 0) return f;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
  }
  std::string page(const std::string& process, int16_t number) {
    int16_t f = open(process + ".#VADARU");
    if (f < 0) return "";
    char buf[1600] = {};
    be_put_i16(buf, 0, 9);
    be_put_i16(buf, 2, number);
    be_put_i16(buf, 6, 1);
    int32_t n = 0;
    WRITEREADX(f, buf, 68, 1504, &n);
    FILE_CLOSE_(f);
    return std::string(buf, static_cast<size_t>(n));
  }
  static std::string line(const std::string& p, int k) {
    return p.size() < 1504 ? "" : p.substr(134 + 76 * static_cast<size_t>(k - 1), 76);
  }
  // The children of a process, by the registry.
  std::vector<PLAT_PROC_REC> children(const std::string& name) {
    PLAT_PROC_REC parent;
    std::vector<PLAT_PROC_REC> out;
    if (!PLAT_PROC_FIND_NAME(name, &parent)) return out;
    int16_t h[10];
    PLAT_PROC_HANDLE_OF(parent, h);
    for (const PLAT_PROC_REC& r : PLAT_PROC_LIST())
      if (PROCESSHANDLE_COMPARE_(r.mom, h) == 2) out.push_back(r);
    return out;
  }
};

TEST_F(CoreRun, MainProcessStartsWithItsConfigurationAndChildrenCopyIt) {
  node.write_file("vol/DATA/KAVO/CONF", "! the test configuration\ninterval 15\ntcpip-write-bytes-sec 123456\n"
                                        "CLIENT-ACC off\ncpu-limit 90\n");
  ASSERT_EQ(launch("--name '$KAVO' --param 'CONFIG-FILE=$DATA.KAVO.CONF' '$SYSTEM.SYSTEM.JQKAVO'", "KAVO"), 0);
  ASSERT_TRUE(wait_for(home, "Started - Version")) << slurp(home);
  EXPECT_TRUE(wait_for(node.root() + "/ems/collector.log", "Started - Version"));

  std::string menu = page("$KAVO", 6);
  EXPECT_EQ(menu.substr(68, 18), "SF1-User page menu");
  EXPECT_EQ(line(menu, 3).substr(0, 24), "    SF2  - General stats");
  std::string stats = page("$KAVO", 7);
  EXPECT_EQ(stats.substr(68, 13), "General stats");
  EXPECT_NE(line(stats, 6).find("Write bytes per sec limit     123,456"), std::string::npos) << line(stats, 6);
  EXPECT_NE(line(stats, 7).find("TCP/IP I/O writes                  0"), std::string::npos) << line(stats, 7);
  // The configured CPU limit is in force (the opener table's general page).
  EXPECT_NE(line(page("$KAVO", 2), 15).find("Limit      90%"), std::string::npos) << line(page("$KAVO", 2), 15);

  // The Measure collector, the Expand server ("SERVER-GENERAL,EXPAND") and
  // the CPU collectors of the node's CPUs ask the main process for its
  // configuration when they start.
  std::vector<PLAT_PROC_REC> kids;
  for (int i = 0; i < 200 && kids.size() < 2; ++i) {
    kids = children("$KAVO");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_GE(kids.size(), 2u);
  // The first two are the Measure collector and the Expand server (the CPU
  // collectors of a simulated node end when their CPU has no figures).
  std::sort(kids.begin(), kids.end(), [](const PLAT_PROC_REC& a, const PLAT_PROC_REC& b) { return a.pid < b.pid; });
  kids.resize(2);
  for (const PLAT_PROC_REC& k : kids) {
    ASSERT_FALSE(k.name.empty());
    std::string p;
    for (int i = 0; i < 100 && line(p, 6).find("123,456") == std::string::npos; ++i) {
      p = page(k.name, 7);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_NE(line(p, 6).find("123,456"), std::string::npos) << k.name << ": " << line(p, 6);
    EXPECT_NE(line(page(k.name, 2), 15).find("Limit      90%"), std::string::npos) << k.name;
  }
  // The children stop with the main process.
  PLAT_PROC_REC main;
  ASSERT_TRUE(PLAT_PROC_FIND_NAME("$KAVO", &main));
  PLAT_PROC_KILL(main, 2000);
  bool gone = false;
  for (int i = 0; i < 200 && !gone; ++i) {
    gone = true;
    for (const PLAT_PROC_REC& k : kids) gone = gone && !PLAT_PROC_ALIVE(k.pid, k.start);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(gone);
}

// Any local process may send internal messages by the thousand: each is
// refused, but the event log gets the first and then one line a minute that
// counts the rest.
TEST_F(CoreRun, AFloodOfRefusedMessagesAddsABoundedNumberOfEventLines) {
  // The node clock fifty times as fast: a minute is 1.2 seconds.
  ASSERT_EQ(launch("--name '$KAVO' '$SYSTEM.SYSTEM.JQKAVO'", "KAVO", "KAVO_CLOCK_SCALE=50"), 0);
  ASSERT_TRUE(wait_for(home, "Started - "));
  const std::string log = node.root() + "/ems/collector.log";
  int16_t f = open("$KAVO.#KAVO");
  ASSERT_GE(f, 0);
  constexpr int kFlood = 10000;
  auto t0 = std::chrono::steady_clock::now();
  int refused = 0;
  for (int i = 0; i < kFlood; ++i) {
    char b[64] = {};
    be_put_i16(b, 0, 44);
    be_put_i16(b, 2, 1004);
    int32_t n = -1;
    WRITEREADX(f, b, 4, sizeof b, &n);
    int16_t err = 0;
    FILE_GETINFO_(f, &err);
    refused += err == 48;
  }
  double flood_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  FILE_CLOSE_(f);
  EXPECT_EQ(refused, kFlood);
  // Every refusal is accounted for once its last minute has ended: single
  // lines count one, the count lines what they say. Only the main process's
  // lines of internal messages count (another process's refusal of another
  // kind of message is not part of this flood).
  auto tally = [&](int* lines) {
    std::istringstream in(slurp(log));
    std::string l;
    long total = 0;
    *lines = 0;
    while (std::getline(in, l)) {
      if (l.find("refused: sender outside the server") == std::string::npos) continue;
      if (l.find("Internal message ") == std::string::npos && l.find(" more internal messages refused") == std::string::npos)
        continue;
      ++*lines;
      size_t more = l.find(" more internal messages refused");
      if (more == std::string::npos) {
        ++total;
        continue;
      }
      size_t start = l.rfind(' ', more - 1);
      total += std::atol(l.substr(start + 1, more - start - 1).c_str());
    }
    return total;
  };
  int lines = 0;
  long total = 0;
  for (int i = 0; i < 400 && (total = tally(&lines)) < kFlood; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(total, kFlood);
  // The first, then at most one count line per node minute from the first
  // refusal until the last count was read (on a busy host the flood and the
  // wait for its last minute take longer, and so have more minutes).
  double window_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_LE(lines, 3 + static_cast<int>(window_s * 50 / 60))
      << "the flood took " << flood_s << " s, the window " << window_s << " s";
  EXPECT_EQ(page("$KAVO", 7).substr(68, 13), "General stats");
}

// The consolidation server the main process asks for after its first minute
// runs with its own CPU limit and the configured priority of its kind.
TEST_F(CoreRun, TheConsolidationServerHasItsCpuLimitAndPriority) {
  node.write_file("vol/DATA/KAVO/CONF", "cpu-limit-hstxxdb-consol 7\npriority-db-hstxxdb-con 100\n");
  ASSERT_EQ(launch("--name '$KAVO' --param 'CONFIG-FILE=$DATA.KAVO.CONF' '$SYSTEM.SYSTEM.JQKAVO'", "KAVO",
                   "KAVO_CLOCK_SCALE=50"),
            0);
  ASSERT_TRUE(wait_for(home, "Started - Version")) << slurp(home);
  // No cpu-limit of its own: the main process runs unlimited.
  EXPECT_NE(line(page("$KAVO", 2), 15).find("Limit    NONE "), std::string::npos) << line(page("$KAVO", 2), 15);
  PLAT_PROC_REC consol;
  bool found = false;
  for (int i = 0; i < 1200 && !found; ++i) {
    for (const PLAT_PROC_REC& k : children("$KAVO"))
      if (!k.name.empty() && line(page(k.name, 2), 15).find("Limit       7%") != std::string::npos) {
        consol = k;
        found = true;
      }
    if (!found) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (!found) {
    std::string seen;
    for (const PLAT_PROC_REC& k : children("$KAVO"))
      seen += k.name + " pid " + std::to_string(k.pid) + ": " + line(page(k.name, 2), 15) + "\n";
    FAIL() << "no child with the consolidation CPU limit; children:\n" << seen << slurp(home);
  }
  EXPECT_EQ(consol.priority, 100);
  // The limit is the consolidation server's alone.
  for (const PLAT_PROC_REC& k : children("$KAVO")) {
    if (k.pid != consol.pid && !k.name.empty()) {
      EXPECT_EQ(line(page(k.name, 2), 15).find("Limit       7%"), std::string::npos) << k.name;
    }
  }
}

TEST_F(CoreRun, AProcessOutsideTheFamilyGetsError48AndTheServerGoesOn) {
  ASSERT_EQ(launch("--name '$KAVO' '$SYSTEM.SYSTEM.JQKAVO'", "KAVO"), 0);
  ASSERT_TRUE(wait_for(home, "Started - "));
  int16_t f = open("$KAVO.#KAVO");
  ASSERT_GE(f, 0);
  struct CASE {
    int16_t first, code;
  } cases[] = {{44, 1004}, {44, 1005}, {44, 1001}, {44, 1012}, {7, 1004}, {44, 999}};
  for (const CASE& c : cases) {
    char b[5000] = {};
    be_put_i16(b, 0, c.first);
    be_put_i16(b, 2, c.code);
    int32_t n = -1;
    WRITEREADX(f, b, 72, sizeof b, &n);
    int16_t err = 0;
    FILE_GETINFO_(f, &err);
    EXPECT_EQ(err, 48) << c.first << "/" << c.code;
    EXPECT_EQ(n, 0) << c.code;
  }
  FILE_CLOSE_(f);
  EXPECT_TRUE(wait_for(node.root() + "/ems/collector.log", "refused: sender outside the server"));
  // Still there and answering.
  EXPECT_EQ(page("$KAVO", 7).substr(68, 13), "General stats");
}

TEST_F(CoreRun, UnknownRunWordOrNoNameShowsTheHelpAndStops) {
  struct CASE {
    const char* options;
    const char* text;
  } cases[] = {{"--name '$KH1' --wait", "BOGUS"}, {"--name '$KH2' --wait", "kavo"}, {"--wait", "KAVO"}};
  for (const CASE& c : cases) {
    std::remove(home.c_str());
    int st = launch(std::string(c.options) + " '$SYSTEM.SYSTEM.JQKAVO'", c.text, "KAVO_CLOCK_SCALE=50");
    EXPECT_EQ(st, 0) << c.text;
    std::string h = slurp(home);
    EXPECT_NE(h.find("|JQKAVO - performance and health monitor server"), std::string::npos) << c.text << h;
    EXPECT_NE(h.find("|PARAMs"), std::string::npos);
    EXPECT_NE(h.find("The process must be named to run."), std::string::npos);
    EXPECT_EQ(h.find("Started - "), std::string::npos);
  }
}

TEST_F(CoreRun, ABadConfigurationLineEndsTheProcessNamingTheLine) {
  node.write_file("vol/DATA/KAVO/CONF", "interval 10\npriority-ems 200\ninterval 20\n");
  int st = launch("--name '$KAVO' --wait --param 'CONFIG-FILE=$DATA.KAVO.CONF' '$SYSTEM.SYSTEM.JQKAVO'", "KAVO");
  EXPECT_NE(st, 0);
  EXPECT_NE(slurp(home).find("Line of data in Config file bad : priority-ems 200"), std::string::npos) << slurp(home);
  EXPECT_EQ(slurp(home).find("Started - "), std::string::npos);
  EXPECT_TRUE(wait_for(node.root() + "/ems/collector.log", "Line of data in Config file bad : priority-ems 200"));
}

TEST_F(CoreRun, APublishedValueReachesASubscriberInAnotherProcess) {
  // Subscriber first: it waits until the value arrives. Publisher first: the
  // master's notice makes the publisher send its newest value at once.
  struct CASE {
    const char* name;
    const char* order;
    const char* value;
  } cases[] = {{"$PSFA", "SUBFIRST", "hello"}, {"$PSFB", "PUBFIRST", "again"}};
  for (const CASE& c : cases) {
    ASSERT_EQ(launch(std::string("--name '") + c.name + "' '$SYSTEM.SYSTEM.PSFPEER'",
                     std::string("MASTER ") + c.order + " 7 " + c.value),
              0);
    EXPECT_TRUE(wait_for(home, std::string("VALUE 7 ") + c.value)) << c.order << "\n" << slurp(home);
  }
}

// A subscriber's value stays in one block updated in place, also for a
// longer value; a subscriber whose send timed out (its process held past the
// 30-second limit) is kept and gets the next publication. Node clock 20
// times as fast.
TEST_F(CoreRun, ASubscriberKeepsItsValueBlockAndOutlivesATimedOutSend) {
  ASSERT_EQ(launch("--name '$PSFC' '$SYSTEM.SYSTEM.PSFPEER'", "MASTER STEPS 8", "KAVO_CLOCK_SCALE=20"), 0);
  EXPECT_TRUE(wait_for(home, "VALUE 8 hello")) << slurp(home);
  EXPECT_TRUE(wait_for(home, "SECOND same 5000", 30)) << slurp(home);
  EXPECT_TRUE(wait_for(home, "FOURTH yes", 60)) << slurp(home);
}

int32_t pid_of(const int16_t* h) {
  return static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint16_t>(h[3])) << 16) | static_cast<uint16_t>(h[4]));
}

// Waits until the pair $KAVO has a live backup other than not_pid.
bool wait_backup(int32_t not_pid, int16_t* primary, int16_t* backup, int seconds = 20) {
  for (int i = 0; i < seconds * 20; ++i) {
    if (PROCESS_GETPAIRINFO_(nullptr, nullptr, 0, nullptr, primary, backup, "$KAVO", 5) == 0 && backup[0] != -1 &&
        pid_of(backup) != not_pid)
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

TEST_F(CoreRun, WithABackupCpuThePairGoesOnAfterItsPrimaryDies) {
  if (PLAT_PROC_CPU_COUNT() < 2) GTEST_SKIP() << "a pair needs two logical CPUs";
  node.write_file("vol/DATA/KAVO/CONF", "tcpip-write-bytes-sec 123456\n");
  ASSERT_EQ(launch("--name '$KAVO' --cpu 0 --param 'CONFIG-FILE=$DATA.KAVO.CONF' --param 'BACKUPCPU=1' "
                   "'$SYSTEM.SYSTEM.JQKAVO'",
                   "KAVO"),
            0);
  ASSERT_TRUE(wait_for(home, "Started - Version"));
  int16_t p[10], b[10];
  ASSERT_TRUE(wait_backup(-1, p, b)) << "the primary made its backup";
  EXPECT_EQ(b[1], 1) << "in the CPU the PARAM names";
  int32_t old_primary = pid_of(p), old_backup = pid_of(b);
  EXPECT_NE(line(page("$KAVO", 7), 6).find("123,456"), std::string::npos);

  ASSERT_EQ(kill(old_primary, SIGKILL), 0);
  // The backup takes over with the configuration by checkpoint and answers
  // the status pages under the pair's name.
  std::string stats;
  int16_t p2[10], b2[10];
  for (int i = 0; i < 200; ++i) {
    stats = page("$KAVO", 7);
    if (line(stats, 6).find("123,456") != std::string::npos &&
        PROCESS_GETPAIRINFO_(nullptr, nullptr, 0, nullptr, p2, b2, "$KAVO", 5) <= 4 && pid_of(p2) == old_backup)
      break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_NE(line(stats, 6).find("Write bytes per sec limit     123,456"), std::string::npos) << line(stats, 6);
  EXPECT_EQ(pid_of(p2), old_backup);

  // Internal messages: the new primary's children get the configuration from
  // it (message 1004), and a stranger still gets error 48.
  std::vector<PLAT_PROC_REC> kids;
  for (int i = 0; i < 200 && kids.size() < 2; ++i) {
    kids.clear();
    for (const PLAT_PROC_REC& k : children("$KAVO"))
      if (k.pid != old_backup && !k.name.empty() && k.name != "$KAVO") kids.push_back(k);  // the new backup is a child too
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_GE(kids.size(), 2u);
  // The first two children besides the backup: the Measure collector and
  // the Expand server (a simulated node's CPU collectors end at once).
  std::sort(kids.begin(), kids.end(), [](const PLAT_PROC_REC& a, const PLAT_PROC_REC& b) { return a.pid < b.pid; });
  int configured = 0, looked = 0;
  std::string seen;
  for (const PLAT_PROC_REC& k : kids) {
    if (k.name.empty() || k.name == "$KAVO" || looked >= 2) continue;
    ++looked;
    std::string kp;
    for (int i = 0; i < 100 && line(kp, 6).find("123,456") == std::string::npos; ++i) {
      kp = page(k.name, 7);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (line(kp, 6).find("123,456") != std::string::npos) ++configured;
    else seen += k.name + ": " + line(kp, 6) + "\n";
  }
  EXPECT_GE(configured, 2) << seen;
  int16_t f = open("$KAVO.#KAVO");
  ASSERT_GE(f, 0);
  char m[64] = {};
  be_put_i16(m, 0, 44);
  be_put_i16(m, 2, 1004);
  int32_t n = -1;
  WRITEREADX(f, m, 4, sizeof m, &n);
  int16_t err = 0;
  FILE_GETINFO_(f, &err);
  EXPECT_EQ(err, 48);
  FILE_CLOSE_(f);

  // The new primary has a backup of its own, in the old primary's CPU.
  int16_t p3[10], b3[10];
  ASSERT_TRUE(wait_backup(old_primary, p3, b3));
  EXPECT_EQ(pid_of(p3), old_backup);
  EXPECT_EQ(b3[1], p[1]);
}

}  // namespace
