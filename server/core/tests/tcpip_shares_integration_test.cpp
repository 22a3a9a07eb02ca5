// One address against the others, as real processes of a test node on the
// node's own clock: an attacker on 127.0.0.2 holds or keeps re-opening a
// hundred connections (each silent after one request), and a user on
// 127.0.0.3 connects again and again as a client does; polling clients on
// the attacker's address and on 127.0.0.4 ask every few seconds all along.
// The user is served within 5 s at every try (also behind a hundred
// connections that each stop in the middle of a frame, through the frame
// time limit), a polling client is never cut,
// and a fresh client after a bad frame of its own address is served at once;
// a flood of connections that each queue a request and break their frame
// stops no part of the server.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/tests/tcpip_run_fixture.h"
#include "core/tests/tcpip_test_client.h"

using namespace tcpiptest;
using steady = std::chrono::steady_clock;

namespace {

double seconds_since(steady::time_point t) { return std::chrono::duration<double>(steady::now() - t).count(); }

// A hundred connections of one address, each sending one request and then
// nothing; with `reopen`, each connection the server closes is opened again
// at once. Runs in its own thread until stopped.
struct ATTACKER {
  uint16_t port;
  uint8_t host;
  bool reopen;
  struct ONE {
    int s = -1;
    bool answered = false;  // a task took it: its request was answered
    bool opened = false;
  };
  std::vector<ONE> all{100};
  std::atomic<bool> stop{false};
  std::atomic<long> opens{0}, cut{0}, cut_answered{0};
  std::atomic<int> holding{0}, most_holding{0};
  std::thread thread;

  ATTACKER(uint16_t p, uint8_t h, bool r) : port(p), host(h), reopen(r) {}
  ~ATTACKER() {
    halt();
    for (ONE& o : all)
      if (o.s >= 0) close(o.s);
  }
  void begin() {
    thread = std::thread([this] {
      while (!stop) {
        turn();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    });
  }
  void halt() {
    stop = true;
    if (thread.joinable()) thread.join();
  }
  void turn() {
    int held = 0;
    for (ONE& o : all) {
      if (o.s < 0) {
        // Without reopen, only a connection never answered (refused, or
        // reset while no task waited) is tried again.
        if (o.opened && o.answered && !reopen) continue;
        o.s = connect_from(port, host);
        if (o.s < 0) continue;
        o.opened = true;
        ++opens;
        if (!send_all(o.s, frame(request(384, "", "ATTACK")))) {
          close(o.s);
          o.s = -1;
          continue;
        }
        fcntl(o.s, F_SETFL, O_NONBLOCK);
        o.answered = false;
        continue;
      }
      char b[4096];
      ssize_t n = recv(o.s, b, sizeof b, 0);
      if (n > 0) o.answered = true;
      if (n > 0 || (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))) {
        held += o.answered;
        continue;
      }
      ++cut;
      if (o.answered) ++cut_answered;
      close(o.s);
      o.s = -1;
      if (!o.answered) o.opened = false;
    }
    holding = held;
    if (held > most_holding) most_holding = held;
  }
};

// A hundred connections of one address, each sending the first half of a
// frame and then nothing; each connection the server closes (refused, or cut
// at the frame time limit) is opened again at once. Runs in its own thread
// until stopped.
struct HALF_FRAMES {
  uint16_t port;
  uint8_t host;
  std::vector<int> all = std::vector<int>(100, -1);
  std::atomic<bool> stop{false};
  std::atomic<long> opens{0}, cut{0};
  std::atomic<int> open_now{0};
  std::thread thread;

  HALF_FRAMES(uint16_t p, uint8_t h) : port(p), host(h) {}
  ~HALF_FRAMES() {
    halt();
    for (int s : all)
      if (s >= 0) close(s);
  }
  void begin() {
    thread = std::thread([this] {
      while (!stop) {
        turn();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    });
  }
  void halt() {
    stop = true;
    if (thread.joinable()) thread.join();
  }
  void turn() {
    int n_open = 0;
    for (int& s : all) {
      if (s < 0) {
        s = connect_from(port, host);
        if (s < 0) continue;
        ++opens;
        // A frame of 300 bytes of which 100 come.
        if (!send_all(s, "000300" + std::string(94, 'h'))) {
          close(s);
          s = -1;
          continue;
        }
        fcntl(s, F_SETFL, O_NONBLOCK);
        ++n_open;
        continue;
      }
      char b[64];
      ssize_t n = recv(s, b, sizeof b, 0);
      if (n > 0 || (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))) {
        ++n_open;
        continue;
      }
      ++cut;
      close(s);
      s = -1;
    }
    open_now = n_open;
  }
};

// A hundred connections of one address, each sending `first` and a broken
// frame (length 0) at once and opened again as soon as the server has closed
// it: as many connection ends a second as the server allows. Runs in its own
// thread.
struct BAD_FRAMES {
  uint16_t port;
  uint8_t host;
  std::vector<int> all = std::vector<int>(100, -1);
  std::atomic<bool> stop{false};
  std::atomic<long> opens{0}, cut{0};
  std::thread thread;

  std::string first;  // sent before the broken frame
  BAD_FRAMES(uint16_t p, uint8_t h, std::string f = "") : port(p), host(h), first(std::move(f)) {}
  ~BAD_FRAMES() {
    halt();
    for (int s : all)
      if (s >= 0) close(s);
  }
  void begin() {
    thread = std::thread([this] {
      while (!stop) {
        turn();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
  }
  void halt() {
    stop = true;
    if (thread.joinable()) thread.join();
  }
  void turn() {
    for (int& s : all) {
      if (s < 0) {
        s = connect_from(port, host);
        if (s < 0) continue;
        ++opens;
        if (!send_all(s, first + "000000" + frame(request(201, std::string(40, ' '), "BAD")))) {
          close(s);
          s = -1;
          continue;
        }
        fcntl(s, F_SETFL, O_NONBLOCK);
        continue;
      }
      char b[256];
      ssize_t n = recv(s, b, sizeof b, 0);
      if (n > 0 || (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))) continue;
      ++cut;
      close(s);
      s = -1;
    }
  }
};

// A client that keeps its connection and asks for the dynamic system
// information every `every_ms`, as a client's standing request does.
struct POLLER {
  uint16_t port;
  uint8_t host;
  int every_ms;
  int s = -1;
  std::atomic<bool> stop{false};
  std::atomic<long> asked{0}, answered{0};
  std::atomic<bool> cut{false};
  std::thread thread;
  POLLER(uint16_t p, uint8_t h, int ms) : port(p), host(h), every_ms(ms) {}
  ~POLLER() {
    halt();
    if (s >= 0) close(s);
  }
  bool begin() {
    for (int i = 0; i < 100 && s < 0; ++i) {
      s = connect_from(port, host);
      if (s < 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (s < 0) return false;
    thread = std::thread([this] {
      READER r{s, {}};
      std::string body;
      while (!stop && !cut) {
        ++asked;
        if (!send_all(s, frame(request(207, std::string(40, ' '), "POLL"))) || r.next(&body, 15000) != GOT) {
          cut = true;
          break;
        }
        ++answered;
        for (int waited = 0; waited < every_ms && !stop; waited += 50)
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    });
    return true;
  }
  void halt() {
    stop = true;
    if (thread.joinable()) thread.join();
  }
};

// What the last try's connections saw: [c<socket> e<errno> <s>] for each
// connect, [a<bytes of 201's reply> b<of 207's> <s>] for each exchange.
std::string g_try_steps;

// One try of the user as a client makes it: connect (again after a refusal,
// every 200 ms) until the handshake 201 is answered, then the dynamic
// information 207. The seconds it took, or -1 when not served within `limit`.
double user_try(uint16_t port, uint8_t host, double limit) {
  auto t0 = steady::now();
  g_try_steps.clear();
  while (seconds_since(t0) < limit) {
    int s = connect_from(port, host);
    char d[96];
    std::snprintf(d, sizeof d, "[c%d e%d %.2f]", s, s < 0 ? errno : 0, seconds_since(t0));
    g_try_steps += d;
    if (s >= 0) {
      READER r{s, {}};
      std::string a, b;
      int left = static_cast<int>((limit - seconds_since(t0)) * 1000);
      bool ok = send_all(s, frame(request(201, std::string(40, ' '), "USER"))) && r.next(&a, std::max(left, 1)) == GOT;
      double took = seconds_since(t0);
      ok = ok && send_all(s, frame(request(207, std::string(40, ' '), "USER"))) && r.next(&b, 5000) == GOT;
      std::snprintf(d, sizeof d, "[a%zu b%zu %.2f]", a.size(), b.size(), seconds_since(t0));
      g_try_steps += d;
      close(s);
      if (ok && blocks_of(a).at(0).substr(12, 6) == "000201" && blocks_of(b).at(0).substr(12, 6) == "000207")
        return took;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  return -1;
}

struct TcpipShares : TcpipRun {
  // The user's tries, one every `every` seconds for `for_s` seconds: the
  // slowest try's seconds (-1 when one was not served) and the tries made.
  std::pair<double, int> user_tries(double for_s, double every, std::string* log) {
    auto t0 = steady::now();
    double slowest = 0;
    int tries = 0;
    while (seconds_since(t0) < for_s) {
      auto next = steady::now() + std::chrono::milliseconds(static_cast<int>(every * 1000));
      double took = user_try(port, 3, 5);
      ++tries;
      char t[32];
      std::snprintf(t, sizeof t, "%.2f ", took);
      *log += t;
      if (took < 0) slowest = -1;
      else if (slowest >= 0) slowest = std::max(slowest, took);
      std::this_thread::sleep_until(next);
    }
    return {slowest, tries};
  }
};

TEST_F(TcpipShares, AHundredIdleConnectionsOfOneAddressLeaveRoomForAnother) {
  start("tcpip-write-bytes-sec 0\n");
  POLLER near(port, 2, 3000), other(port, 4, 3000);
  ASSERT_TRUE(near.begin());
  ASSERT_TRUE(other.begin());
  ATTACKER attacker(port, 2, false);
  attacker.begin();
  // The attacker holds what it can get.
  auto t0 = steady::now();
  while (seconds_since(t0) < 20 && attacker.holding < 80) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  std::this_thread::sleep_for(std::chrono::seconds(1));
  int held = attacker.holding;
  // Tries that go on past the time after which an idle connection gives
  // room for another address.
  std::string log;
  auto [slowest, tries] = user_tries(24, 1.5, &log);
  std::printf("figures: one address held %d tasks (at most %d, of 100, with 2 pollers); the user's %d tries "
              "took at most %.2f s; %ld idle connections of the attacker were ended for room\n",
              held, attacker.most_holding.load(), tries, slowest, attacker.cut_answered.load());
  EXPECT_GE(slowest, 0) << "a try was not served within 5 s: " << log << "\n" << stats_text();
  EXPECT_LE(slowest, 5.0) << log;
  // One address alone never holds the reserve (8 of 100 tasks); the
  // attacker's held connections ended only to make room for the user's
  // tries, at most one for each.
  EXPECT_LE(attacker.most_holding.load(), 92 - 1);  // its poller holds one of its share
  EXPECT_GE(attacker.most_holding.load(), 60);
  EXPECT_GE(attacker.cut_answered.load(), 1);
  EXPECT_LE(attacker.cut_answered.load(), tries + 1);
  // The fresh client of an address whose connection before it was cut for
  // a bad frame is served at once, while the attack goes on.
  ASSERT_TRUE(bad_frame(3));
  auto t1 = steady::now();
  int fresh = answered_at_once(3, 2000);
  double fresh_s = seconds_since(t1);
  EXPECT_GE(fresh, 0) << "the fresh client after a bad frame was not served\n" << stats_text();
  std::printf("figures: a fresh client after a bad frame of its own address was served in %.3f s\n", fresh_s);
  if (fresh >= 0) close(fresh);
  attacker.halt();
  near.halt();
  other.halt();
  // The polling clients, on the attacker's address too, were never cut.
  EXPECT_FALSE(near.cut.load());
  EXPECT_FALSE(other.cut.load());
  EXPECT_GE(near.answered.load(), 8);
  EXPECT_GE(other.answered.load(), 8);
}

TEST_F(TcpipShares, AHundredConnectionsReopenedAsTheyAreCutForNinetySecondsLeaveRoomForAnother) {
  start("tcpip-write-bytes-sec 0\n");
  POLLER near(port, 2, 3000), other(port, 4, 3000);
  ASSERT_TRUE(near.begin());
  ASSERT_TRUE(other.begin());
  ATTACKER attacker(port, 2, true);
  attacker.begin();
  std::this_thread::sleep_for(std::chrono::seconds(2));
  std::string log;
  auto [slowest, tries] = user_tries(90, 2, &log);
  attacker.halt();
  near.halt();
  other.halt();
  std::printf("figures: re-opening attacker opened %ld connections in 90 s, held at most %d tasks; the user's "
              "%d tries took at most %.2f s\n",
              attacker.opens.load(), attacker.most_holding.load(), tries, slowest);
  EXPECT_GE(slowest, 0) << "a try was not served within 5 s: " << log << "\n" << stats_text();
  EXPECT_LE(slowest, 5.0) << log;
  EXPECT_GE(tries, 30);
  EXPECT_LE(attacker.most_holding.load(), 92 - 1);
  // The attack was real: the attacker kept opening connections.
  EXPECT_GE(attacker.opens.load(), 200);
  EXPECT_FALSE(near.cut.load());
  EXPECT_FALSE(other.cut.load());
}

TEST_F(TcpipShares, AFreshClientBehindAHundredHalfFramesOfOneAddressIsServed) {
  // The node's own clock and limits: a frame must be whole within 30 s, a
  // task pauses 5 s after a client.
  start("tcpip-write-bytes-sec 0\n");
  HALF_FRAMES stallers(port, 2);
  stallers.begin();
  // The stallers take what they can get before the user's first try.
  auto t0 = steady::now();
  while (seconds_since(t0) < 20 && stallers.opens < 100) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  std::this_thread::sleep_for(std::chrono::seconds(2));
  // The connection tasks the stallers hold (the page's started and
  // connected counts).
  std::vector<long> held = numbers(4);
  ASSERT_GE(held.size(), 2u) << stats_text();
  // Tries all through the frame time limit, when the stallers the tasks
  // hold are cut together, their tasks pause, and they come back at once.
  std::string log;
  auto [slowest, tries] = user_tries(45, 1.5, &log);
  stallers.halt();
  std::printf("figures: 100 half-frame stallers held %ld of %ld started tasks, opened %ld connections, %ld cut; "
              "the user's %d tries took at most %.2f s: %s\n",
              held[1], held[0], stallers.opens.load(), stallers.cut.load(), tries, slowest, log.c_str());
  // The stallers held nearly every task outside the reserve.
  EXPECT_GE(held[1], 60) << stats_text();
  EXPECT_GE(slowest, 0) << "a try was not served within 5 s: " << log << "\n" << stats_text();
  EXPECT_LE(slowest, 5.0) << log;
  // The limit was reached: the tasks cut the stallers they held (the last
  // connection error is the time-out).
  std::vector<long> after = numbers(4);
  ASSERT_GE(after.size(), 4u) << stats_text();
  EXPECT_EQ(after[3], 40) << stats_text();
}

// The main process's $RECEIVE task passes on the completions of process
// control's process creations; it once waited for room in process control's
// queue, which the connection tasks had filled while process control waited
// for such a completion, and the whole process stood still. A connection
// task once waited for that room too, to say its client had gone: with
// process control held, the tasks that served other addresses were lost
// one by one, and a fresh client found the listener closed.
TEST_F(TcpipShares, AFloodOfQueuedRequestsCutByBrokenFramesStopsNoPartOfTheServer) {
  // Every process of the node takes a quarter of a second to start, as on
  // a busy host: process control is held by the flood's creations for
  // seconds at a time, and its queue fills.
  const std::string slow = node.root() + "/slow-start";
  {
    std::ofstream f(slow);
    f << "#!/bin/bash\nsleep 0.25\nexec -a \"$0\" '" << KAVO_JQKAVO_PATH << "' \"$@\"\n";
  }
  ASSERT_EQ(chmod(slow.c_str(), 0755), 0);
  node.add_program("$SYSTEM.SYSTEM.JQKAVO", slow);
  // Ten times the node's pace, so that the tasks' pauses after a client
  // (half a second) let through ten times as many connection ends.
  start("tcpip-write-bytes-sec 0\n", kFast);
  // A user of another address keeps its connection and asks 201 every half
  // second, as a client's standing request does.
  POLLER user(port, 3, 500);
  ASSERT_TRUE(user.begin());
  // Each connection of the flood asks first for a process's details, which
  // process control gives a general server of that connection's own, and
  // then breaks its frame: a process is started for every connection and
  // released as it ends.
  BAD_FRAMES flood(port, 2, frame(request(203, std::string(40, ' '), "FLOOD")));
  flood.begin();
  // The status page of the main process is answered all through the flood
  // (its $RECEIVE task is never held), and so is a fresh client.
  auto t0 = steady::now();
  double slowest_page = 0, slowest_fresh = 0;
  int pages = 0, fresh = 0;
  std::string log;
  while (seconds_since(t0) < 60) {
    auto p0 = steady::now();
    std::atomic<bool> done{false};
    std::string text;
    std::thread reader([&] {
      text = stats_text();
      done = true;
    });
    while (!done && seconds_since(p0) < 30) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!done) {
      reader.detach();
      ADD_FAILURE() << "the status page was not answered within 30 s; " << flood.opens << " connections opened";
      flood.halt();
      user.halt();
      return;
    }
    reader.join();
    slowest_page = std::max(slowest_page, seconds_since(p0));
    ++pages;
    double took = user_try(port, 4, 10);
    char t[32];
    std::snprintf(t, sizeof t, "%.2f ", took);
    log += t;
    // A slow try says what each of its connections saw.
    if (took < 0 || took > 1) log += "{" + g_try_steps + "} ";
    if (took < 0) slowest_fresh = -1;
    else if (slowest_fresh >= 0) slowest_fresh = std::max(slowest_fresh, took);
    ++fresh;
    std::this_thread::sleep_for(std::chrono::seconds(1));
  }
  flood.halt();
  user.halt();
  std::printf("figures: queued-request and broken-frame flood opened %ld connections in 60 s (%ld cut); status page answered %d times, "
              "the slowest in %.2f s; fresh clients' 201 at most %.2f s; the polling user asked %ld, answered %ld\n",
              flood.opens.load(), flood.cut.load(), pages, slowest_page, slowest_fresh, user.asked.load(),
              user.answered.load());
  EXPECT_GE(flood.cut.load(), 1000) << "the flood was not one";
  EXPECT_GE(slowest_fresh, 0) << "a fresh client was not served within 10 s: " << log << "\n" << stats_text();
  EXPECT_FALSE(user.cut.load()) << "the polling user waited more than 15 s for a reply\n" << stats_text();
  EXPECT_GE(user.answered.load(), 20);
}

}  // namespace
