// The monitor server's listener and connection tasks as a real process of a
// test node on a loopback port: frame lengths, requests cut from frames, the
// error replies a client gets, joined replies, the connection-task limit, a
// client that stops reading, clients that stop in the middle of a frame, and
// the send-rate limit.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>

#include <atomic>
#include <map>
#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/tests/tcpip_run_fixture.h"
#include "core/tests/tcpip_test_client.h"
#include "platform/base/bigendian.h"
#include "platform/base/clock.h"
#include "platform/io/fileio.h"
#include "platform/proc/proc.h"
#include "platform/proc/registry.h"
#include "testing/proc_fixture.h"

using namespace tcpiptest;

namespace {

TEST_F(TcpipRun, FrameLengthsAndTheRequestsCutFromFrames) {
  // On the node's own clock: each task pauses its 5 s after a client, as
  // the tasks that cut the bad frames do while a client tries again.
  start("tcpip-write-bytes-sec 0\n");
  struct CASE {
    const char* name;
    std::string bytes;
    std::vector<std::string> expect;
    bool closes;
  };
  std::string big = request(384, std::string(30000 - 201, 'b'));
  std::string h180 = request(384, "DATA-AFTER-HEADER", "H180").substr(0, 180) + "DATA-AFTER-HEADER<";
  h180.replace(0, 6, digits(static_cast<long>(h180.size()), 6));
  h180.replace(18, 6, "000180");
  std::string h300 = request(384, std::string(100, 'x'), "H300").substr(0, 250);
  h300.replace(0, 6, "000250");
  h300.replace(18, 6, "000300");
  std::vector<CASE> cases = {
      {"length 6 alone, then a request", "000006" + frame(request(384)), {"full:384:" + kUnknown}, false},
      {"length 0", "000000" + frame(request(384)), {}, true},
      {"length 5", "000005" + frame(request(384)), {}, true},
      {"length 30007", "030007" + std::string(30001, ' '), {}, true},
      {"length not numeric", "00x006" + frame(request(384)), {}, true},
      {"30006 with 30000 body bytes", frame(big), {"full:384:" + kUnknown}, false},
      {"two requests in one frame", frame(request(384) + request(355)),
       {"full:384:" + kUnknown, "full:355:" + kUnknown}, false},
      // A frame the server refuses ends the connection at once.
      {"second length not numeric", frame(request(400) + "00x300" + std::string(300, ' ')), {}, true},
      {"header_length 180", frame(h180), {"full:384:" + kUnknown}, false},
      {"header_length 300 in 250 bytes", frame(h300), {}, true},
      {"msg_nbr not 44", frame(request(384).replace(6, 6, "000045")) + frame(request(355)), {}, true},
      {"codes 384, 355, 400", frame(request(384)) + frame(request(355)) + frame(request(400)),
       {"full:384:" + kUnknown, "full:355:" + kUnknown, "full:400:" + kUnknown}, false},
      // The client's handshake and its standing request, as a client sends
      // them after it connected again.
      {"system information 201", frame(request(201, std::string(40, ' '))), {"201"}, false},
      {"dynamic system information 207", frame(request(207, std::string(40, ' '))), {"207"}, false},
  };
  // The server serves (its listener opens once its tasks have started).
  int first = connected();
  ASSERT_GE(first, 0);
  close(first);
  // Every case runs on a fresh connection right after the same address's
  // connection before it was cut for a bad frame, as a client that tries
  // again does: the bad frame locks nobody of its address out.
  for (const CASE& c : cases) {
    bool closed = false;
    std::vector<std::string> got = exchange(c.bytes, &closed, 1500, true);
    std::vector<std::string> out;
    for (const std::string& b : got) out.push_back(outcome(b));
    EXPECT_EQ(out, c.expect) << c.name;
    EXPECT_EQ(closed, c.closes) << c.name;
    if (c.name == std::string("header_length 180") && got.size() == 1) {
      // The header was brought to 200 bytes: the reply copies it with
      // header_length 200 and the request's own context.
      EXPECT_EQ(got[0].substr(18, 6), "000200");
      EXPECT_EQ(got[0].substr(45, 20), "H180                ");
    }
    if (c.name == std::string("system information 201") && got.size() == 1) {
      EXPECT_EQ(got[0].size(), 786u);
    }
    if (c.name == std::string("dynamic system information 207") && got.size() == 1) {
      EXPECT_EQ(got[0].size(), 4362u);
    }
    if (c.name == std::string("codes 384, 355, 400"))
      for (const std::string& b : got) {
        ASSERT_EQ(b.size(), 200u);
        EXPECT_EQ(b[199], '<');
        EXPECT_EQ(b.substr(45, 10), "TCPIP-TEST");
      }
  }
  // Two replies waiting together left in one send.
  EXPECT_GE(stat(8, "TCP/IP I/O writes saved"), 1);
  EXPECT_GE(stat(7, "TCP/IP I/O writes"), 10);
}

TEST_F(TcpipRun, RepliesSentTogetherAreARowOfCompleteFrames) {
  start("tcpip-write-bytes-sec 0\n", kFast);
  int s = connected();
  ASSERT_GE(s, 0);
  // Three replies that wait together for one client: every frame in the
  // bytes that come keeps its own length, whether they were joined or not.
  ASSERT_TRUE(send_all(s, frame(request(384) + request(355) + request(384, std::string(50, 'x')))));
  std::string raw;
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (raw.size() < 3 * 206 && std::chrono::steady_clock::now() < until) {
    pollfd p{s, POLLIN, 0};
    if (poll(&p, 1, 200) <= 0) continue;
    char buf[4096];
    ssize_t n = recv(s, buf, sizeof buf, 0);
    if (n <= 0) break;
    raw.append(buf, static_cast<size_t>(n));
  }
  ASSERT_EQ(raw.size(), 3u * 206);
  for (size_t at = 0; at < raw.size(); at += 206) {
    EXPECT_EQ(raw.substr(at, 6), "000206") << at;
    EXPECT_EQ(raw.substr(at + 6, 6), "000200") << at;
  }
  EXPECT_GE(stat(8, "TCP/IP I/O writes saved"), 1);
  close(s);
}

TEST_F(TcpipRun, RepliesTheTaskGivesItselfComeInTheOrderOfTheirRequestsEachWithItsOwnLength) {
  start("tcpip-write-bytes-sec 0\n", kFast);
  int s = connected();
  ASSERT_GE(s, 0);
  READER r{s, {}};
  // Long and short replies in turn, so a block that carried a long reply
  // carries a short one next.
  struct ASK {
    int code;
    size_t size;
  };
  const std::vector<ASK> asks = {{207, 4362}, {384, 200}, {201, 786}, {355, 200}, {207, 4362}, {201, 786}};
  const std::string blanks(40, ' ');
  // All requests in one frame; a frame each, sent at once; a frame each,
  // the next sent when its reply came.
  for (int round = 0; round < 3; ++round) {
    std::vector<std::string> got;
    auto read_replies = [&](size_t until_count) {
      std::string body;
      while (got.size() < until_count && r.next(&body, 10000) == GOT)
        for (const std::string& b : blocks_of(body)) got.push_back(b);
    };
    std::string one_frame, frames;
    for (size_t i = 0; i < asks.size(); ++i) {
      const std::string data = asks[i].code == 201 || asks[i].code == 207 ? blanks : "";
      const std::string req = request(asks[i].code, data, "ORDER-" + std::to_string(round) + "-" + std::to_string(i));
      one_frame += req;
      frames += frame(req);
      if (round == 2) {
        ASSERT_TRUE(send_all(s, frame(req)));
        read_replies(i + 1);
      }
    }
    if (round == 0) {
      ASSERT_TRUE(send_all(s, frame(one_frame)));
    } else if (round == 1) {
      ASSERT_TRUE(send_all(s, frames));
    }
    read_replies(asks.size());
    ASSERT_EQ(got.size(), asks.size()) << "round " << round;
    for (size_t i = 0; i < asks.size(); ++i) {
      const std::string& b = got[i];
      std::string context = "ORDER-" + std::to_string(round) + "-" + std::to_string(i);
      context.resize(20, ' ');
      EXPECT_EQ(b.substr(12, 6), digits(asks[i].code, 6)) << "round " << round << " reply " << i;
      EXPECT_EQ(b.size(), asks[i].size) << "round " << round << " reply " << i;
      EXPECT_EQ(b.substr(45, 20), context) << "round " << round << " reply " << i;
      EXPECT_EQ(b.back(), '<') << "round " << round << " reply " << i;
    }
  }
  close(s);
}

TEST_F(TcpipRun, AsManyClientsAsTheThreadsAllowAreServedAndOneMoreIsTurnedAway) {
  start("tcpip-threads 5\ntcpip-write-bytes-sec 0\n", kFast);
  // Five clients of five addresses (one address alone leaves a few tasks
  // for others).
  std::vector<int> clients;
  for (int i = 0; i < 5; ++i) {
    int s = connected(static_cast<uint8_t>(10 + i));
    ASSERT_GE(s, 0) << "client " << i;
    clients.push_back(s);
  }
  // Every one of them is still served.
  for (int s : clients) {
    READER r{s, {}};
    ASSERT_TRUE(send_all(s, frame(request(355))));
    std::string body;
    ASSERT_EQ(r.next(&body, 10000), GOT);
    EXPECT_EQ(outcome(blocks_of(body).at(0)), "full:355:" + kUnknown);
  }
  // The sixth is refused, or dropped without an answer: never left hanging.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  for (int attempt = 0; attempt < 3; ++attempt) {
    int s = connect_once(port);
    if (s < 0) continue;
    READER r{s, {}};
    send_all(s, frame(request(384)));
    std::string body;
    EXPECT_EQ(r.next(&body, 20000), CLOSED) << "attempt " << attempt;
    close(s);
  }
  EXPECT_EQ(stat(4, "Ports"), 5);  // started
  // When one leaves, its task takes the next client.
  close(clients.back());
  clients.pop_back();
  int s = connected();
  EXPECT_GE(s, 0);
  if (s >= 0) close(s);
  for (int c : clients) close(c);
}

TEST_F(TcpipRun, AHundredClientsAtOnceAreAllServed) {
  // Time runs ten times as fast: the tasks' pause before they take a client
  // is half a second.
  start("tcpip-write-bytes-sec 0\n", "KAVO_CLOCK_SCALE=10");
  constexpr int kClients = 100;
  std::vector<int> sockets(kClients, -1);
  std::vector<std::thread> threads;
  for (int i = 0; i < kClients; ++i)
    threads.emplace_back([&, i] {
      std::string body;
      // Each of its own address: one address alone leaves a few tasks for others.
      auto until = std::chrono::steady_clock::now() + std::chrono::seconds(240);
      int s = -1;
      while (s < 0 && std::chrono::steady_clock::now() < until) {
        s = connect_from(port, static_cast<uint8_t>(10 + i));
        if (s < 0) {
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
          continue;
        }
        READER r{s, {}};
        if (!send_all(s, frame(request(384, "", "C" + std::to_string(i)))) || r.next(&body, 15000) != GOT) {
          close(s);
          s = -1;
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
      }
      sockets[static_cast<size_t>(i)] = s;
    });
  for (std::thread& t : threads) t.join();
  int served = 0;
  for (int s : sockets) served += s >= 0;
  EXPECT_EQ(served, kClients);
  // All hold a connection now: one more is refused or dropped.
  int extra = connect_once(port);
  if (extra >= 0) {
    READER r{extra, {}};
    send_all(extra, frame(request(384)));
    std::string body;
    EXPECT_EQ(r.next(&body, 20000), CLOSED);
    close(extra);
  }
  for (int s : sockets)
    if (s >= 0) close(s);
}

// Clients that connect, send the first half of a frame and wait: 100 of
// them against the default 100 connection tasks, connected again while they
// are not held by a task.
struct STALLERS {
  uint16_t port;
  double scale;  // node seconds per real second
  struct ONE {
    int s = -1;
    std::chrono::steady_clock::time_point since;
  };
  std::vector<ONE> all;
  long cut = 0;          // closed by the server after they sent their half frame
  double longest = 0;    // node seconds the longest such connection lasted
  double shortest = 1e18;  // and the shortest, counted from the connect
  bool reconnect = true;  // connect again when a connection is gone

  STALLERS(uint16_t p, double sc, int n) : port(p), scale(sc), all(static_cast<size_t>(n)) {}
  ~STALLERS() {
    for (ONE& o : all)
      if (o.s >= 0) close(o.s);
  }
  // One pass: connects the ones without a connection, sends the half frame,
  // and notes the connections the server has closed.
  void turn() {
    auto now = std::chrono::steady_clock::now();
    for (ONE& o : all) {
      if (o.s < 0) {
        if (!reconnect) continue;
        // Each of its own address, so that every task can be held.
        o.s = connect_from(port, static_cast<uint8_t>(20 + (&o - all.data())));
        if (o.s < 0) continue;
        // A frame of 300 bytes of which 100 come.
        if (!send_all(o.s, "000300" + std::string(94, 'h'))) {
          close(o.s);
          o.s = -1;
          continue;
        }
        fcntl(o.s, F_SETFL, O_NONBLOCK);
        o.since = now;
        continue;
      }
      char b[64];
      ssize_t n = recv(o.s, b, sizeof b, 0);
      if (n > 0 || (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))) continue;
      double lasted = std::chrono::duration<double>(now - o.since).count() * scale;
      // A task that ends a connection closes it (the end of the stream); a
      // connection no task took (the listener closed with it still waiting)
      // is reset.
      if (n == 0) {
        ++cut;
        longest = std::max(longest, lasted);
        shortest = std::min(shortest, lasted);
      }
      close(o.s);
      o.s = -1;
    }
  }
  // Node seconds the oldest connection still open has lasted.
  double oldest_open() const {
    double most = 0;
    auto now = std::chrono::steady_clock::now();
    for (const ONE& o : all)
      if (o.s >= 0) most = std::max(most, std::chrono::duration<double>(now - o.since).count() * scale);
    return most;
  }
};

TEST_F(TcpipRun, SilentConnectionsAreCutAtTheFrameLimitAndAFreshClientIsServed) {
  // Time runs ten times as fast: the frame limit of 30 s is three seconds,
  // the tasks' pause before they take a client half a second.
  constexpr double kScale = 10, kLimit = 30, kPause = 5;
  constexpr int kTasks = 6;
  start("tcpip-threads 6\ntcpip-write-bytes-sec 0\ntcpip-frame-timeout 30\n", "KAVO_CLOCK_SCALE=10");
  using clock = std::chrono::steady_clock;
  auto node_s = [&](clock::time_point since) { return std::chrono::duration<double>(clock::now() - since).count() * kScale; };
  // Connections that never send a byte, each of its own address.
  struct SILENT {
    int s = -1;
    clock::time_point since;
    double lasted = -1;  // node seconds until the server closed it
  };
  std::vector<SILENT> silent(kTasks);
  std::vector<long> ports;
  auto until = clock::now() + std::chrono::seconds(20);
  // Every task holds one of them (those no task took yet are connected again).
  while (clock::now() < until) {
    for (SILENT& o : silent) {
      if (o.s >= 0) {
        pollfd p{o.s, POLLIN, 0};
        if (poll(&p, 1, 0) <= 0) continue;
        close(o.s);
        o.s = -1;
      }
      o.s = connect_from(port, static_cast<uint8_t>(30 + (&o - silent.data())));
      o.since = clock::now();
    }
    ports = numbers(4);
    if (ports.size() >= 2 && ports[0] == kTasks && ports[1] == kTasks) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(ports.size() >= 2 && ports[0] == kTasks && ports[1] == kTasks) << stats_text();
  // A fresh client tries until it is served: once the silent ones are cut at
  // the limit and their tasks have made their pause.
  auto t0 = clock::now();
  std::string body;
  int fresh = -1;
  while (fresh < 0 && node_s(t0) < (kLimit + kPause) * 3) {
    for (SILENT& o : silent) {
      if (o.s < 0 || o.lasted >= 0) continue;
      pollfd p{o.s, POLLIN, 0};
      char b[16];
      if (poll(&p, 1, 0) > 0 && recv(o.s, b, sizeof b, MSG_DONTWAIT) <= 0) o.lasted = node_s(o.since);
    }
    int s = connect_once(port);
    if (s >= 0) {
      READER r{s, {}};
      if (send_all(s, frame(request(384, "", "FRESH"))) && r.next(&body, 1000) == GOT) fresh = s;
      else close(s);
    }
    if (fresh < 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  double waited = node_s(t0);
  ASSERT_GE(fresh, 0) << "not served in " << waited << " node seconds\n" << stats_text();
  EXPECT_LE(waited, (kLimit + kPause) * 1.5) << "node seconds until the fresh client was served";
  EXPECT_EQ(outcome(blocks_of(body).at(0)), "full:384:" + kUnknown);
  close(fresh);
  // Each silent connection was cut by the server at the limit, not before.
  for (size_t i = 0; i < silent.size(); ++i) {
    if (silent[i].s < 0) continue;
    if (silent[i].lasted < 0) {
      READER r{silent[i].s, {}};
      EXPECT_EQ(r.next(&body, 5000), CLOSED) << "silent " << i;
      silent[i].lasted = node_s(silent[i].since);
    }
    EXPECT_GE(silent[i].lasted, kLimit * 0.95) << "silent " << i;
    EXPECT_LE(silent[i].lasted, kLimit * 2.5) << "silent " << i;
    close(silent[i].s);
  }
  std::vector<long> after = numbers(4);
  ASSERT_GE(after.size(), 4u);
  EXPECT_EQ(after[3], 40) << "last connection error: the time-out";
}

TEST_F(TcpipRun, AFloodOfBadFramesLeavesAWayInForAFreshClient) {
  // Time runs five times as fast: the tasks' pause is a second.
  start("tcpip-threads 10\ntcpip-write-bytes-sec 0\n", "KAVO_CLOCK_SCALE=5");
  // The server serves before the flood comes.
  {
    std::string body;
    int s = serve_once(port, frame(request(384, "", "FIRST")), &body);
    ASSERT_GE(s, 0);
    close(s);
  }
  std::atomic<bool> stop{false};
  std::atomic<long> sent{0}, cut_at_once{0}, answered{0};
  // Bad peers on 127.0.0.2: connect, send a broken frame, connect again, as
  // fast as they can.
  const std::vector<std::string> bad = {
      frame(request(384).replace(6, 6, "000045")),           // msg_nbr not 44
      frame(request(384).replace(12, 6, "00x384")),          // code not numeric
      frame("00x300" + std::string(300, 'z')),               // message length broken
      "00x006" + std::string(20, 'q'),                       // frame length broken
      frame(request(384).replace(18, 6, "000900")),          // header longer than the message
  };
  std::vector<std::thread> flooders;
  for (int t = 0; t < 6; ++t)
    flooders.emplace_back([&, t] {
      for (long k = t; !stop; ++k) {
        int s = connect_from(port, 2);
        if (s < 0) {
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
          continue;
        }
        if (send_all(s, bad[static_cast<size_t>(k) % bad.size()])) {
          ++sent;
          READER r{s, {}};
          std::string body;
          READ_END e = r.next(&body, 1000);
          if (e == CLOSED) ++cut_at_once;
          if (e == GOT) ++answered;
        }
        close(s);
      }
    });
  // Let the flood take hold first.
  std::this_thread::sleep_for(std::chrono::seconds(3));
  // A fresh client on 127.0.0.1 tries once a second: connect, one request,
  // the reply within two seconds.
  constexpr int kTries = 20;
  int served = 0;
  std::string tries;  // per try: s served, c closed, t no answer in time, r refused, e/b no connection
  for (int i = 0; i < kTries; ++i) {
    auto next = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    int s = connect_from(port, 1);
    char how = s == -2 ? 'b' : errno == ECONNREFUSED ? 'r' : 'e';
    if (s >= 0) {
      READER r{s, {}};
      std::string body;
      READ_END e = send_all(s, frame(request(384, "", "FRESH"))) ? r.next(&body, 2000) : CLOSED;
      how = e == GOT ? 's' : e == CLOSED ? 'c' : 't';
      if (e == GOT && outcome(blocks_of(body).at(0)) == "full:384:" + kUnknown) ++served;
      close(s);
    }
    tries += how;
    std::this_thread::sleep_until(next);
  }
  stop = true;
  for (std::thread& t : flooders) t.join();
  EXPECT_GE(served, kTries * 3 / 4) << "fresh client served " << served << " of " << kTries << ": " << tries
                                    << " (flood: " << sent << " sent, " << cut_at_once << " cut)\n" << stats_text()
                                    << slurp(home) << slurp(node.root() + "/stderr.txt");
  // The flood was real, and no bad frame was ever answered as if served.
  EXPECT_GE(sent.load(), 50);
  EXPECT_EQ(answered.load(), 0);
  EXPECT_GE(cut_at_once.load(), sent.load() * 9 / 10);
}

TEST_F(TcpipRun, ClientsThatStopInTheMiddleOfAFrameAreCutAndANormalClientIsServedAgain) {
  // Time runs 20 times as fast: the tasks' pause before they take a client
  // is a quarter of a second, the frame time limit of 400 s twenty seconds,
  // longer than the start of all 100 tasks takes (about 165 s of the node
  // clock, 3 tasks every pause).
  constexpr double kScale = 20;
  constexpr double kLimit = 400, kPause = 5;
  start("tcpip-write-bytes-sec 0\ntcpip-frame-timeout 400\n", "KAVO_CLOCK_SCALE=20");
  auto real_s = [&](double node_s) { return node_s / kScale; };
  // A client that stays connected, idle between its requests.
  int idle = connected();
  ASSERT_GE(idle, 0);
  auto idle_since = std::chrono::steady_clock::now();
  STALLERS stallers(port, kScale, 100);
  auto poll_for = [&](double seconds, const std::function<bool()>& done) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
    while (std::chrono::steady_clock::now() < until) {
      stallers.turn();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  };
  // Every task is started and holds a connection: the idle client and 99
  // stallers. Without a frame time limit nobody else would get in again.
  std::vector<long> ports;
  ASSERT_TRUE(poll_for(real_s(kLimit) * 0.9, [&] {
    ports = numbers(4);
    return ports.size() >= 3 && ports[0] == 100 && ports[1] == 100;
  })) << "started, connected: " << (ports.size() >= 2 ? std::to_string(ports[0]) + ", " + std::to_string(ports[1]) : "?");
  // On a busy host starting every task can take longer than the limit, and
  // the first stallers are then cut on time before the last task starts:
  // none may be cut before it was held for the limit (counted from its
  // connect, which is earlier than the task took it).
  if (stallers.cut > 0) {
    EXPECT_GE(stallers.shortest, kLimit * 0.95)
        << "a staller was cut before the limit; general stats:\n" << stats_text() << "events:\n"
        << slurp(node.root() + "/ems/collector.log");
  }
  // From now on the stallers stay away once cut (clients that come back at
  // once would race the normal client for every freed task).
  stallers.reconnect = false;

  // A normal client now: served once a task has cut its staller and made
  // its pause, within the limit and the pause (generously, for a busy host).
  auto t0 = std::chrono::steady_clock::now();
  int normal = -1;
  std::string body;
  ASSERT_TRUE(poll_for(real_s(kLimit + kPause) * 1.5 + 10, [&] {
    int s = connect_once(port);
    if (s < 0) return false;
    READER r{s, {}};
    if (send_all(s, frame(request(384, "", "NORMAL"))) && r.next(&body, 2000) == GOT) {
      normal = s;
      return true;
    }
    close(s);
    return false;
  }));
  double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() * kScale;
  EXPECT_LE(waited, (kLimit + kPause) * 1.5) << "node seconds until the normal client was served";
  ASSERT_FALSE(blocks_of(body).empty());
  EXPECT_EQ(outcome(blocks_of(body)[0]), "full:384:" + kUnknown);
  close(normal);

  // Every staller that a task held is cut after the limit, not much later;
  // none stays connected for ever.
  ASSERT_TRUE(poll_for(real_s(kLimit) * 2, [&] { return stallers.cut >= 99; })) << "cut " << stallers.cut;
  EXPECT_GE(stallers.longest, kLimit * 0.95);
  EXPECT_LE(stallers.longest, kLimit * 1.5) << "node seconds a staller stayed connected";
  EXPECT_LE(stallers.oldest_open(), kLimit * 1.5);

  // The idle client, connected all along without a frame begun, is served.
  double idle_for = std::chrono::duration<double>(std::chrono::steady_clock::now() - idle_since).count() * kScale;
  EXPECT_GT(idle_for, kLimit);
  READER r{idle, {}};
  ASSERT_TRUE(send_all(idle, frame(request(355))));
  ASSERT_EQ(r.next(&body, 20000), GOT);
  EXPECT_EQ(outcome(blocks_of(body).at(0)), "full:355:" + kUnknown);
  close(idle);
  std::vector<long> after = numbers(4);
  ASSERT_GE(after.size(), 4u);
  EXPECT_EQ(after[3], 40) << "last connection error: the time-out";
}

// When the Expand server fails, the clients connected before it are cut off
// at their next request; a client connecting after it is served.
TEST_F(TcpipRun, AnExpandServerFailureCutsOffTheClientsConnectedBeforeIt) {
  start("tcpip-write-bytes-sec 0\n", kFast);
  int before = connected();
  ASSERT_GE(before, 0);
  // The Expand server is one of the first children of the main process
  // (with the Measure collector): the event log names the one killed.
  PLAT_PROC_REC main;
  ASSERT_TRUE(PLAT_PROC_FIND_NAME("$KAVO", &main));
  int16_t h[10];
  PLAT_PROC_HANDLE_OF(main, h);
  std::vector<PLAT_PROC_REC> kids;
  for (int i = 0; i < 200 && kids.size() < 2; ++i) {
    kids.clear();
    for (const PLAT_PROC_REC& r : PLAT_PROC_LIST())
      if (PROCESSHANDLE_COMPARE_(r.mom, h) == 2) kids.push_back(r);
    if (kids.size() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_GE(kids.size(), 2u);
  std::sort(kids.begin(), kids.end(), [](const PLAT_PROC_REC& a, const PLAT_PROC_REC& b) { return a.pid < b.pid; });
  const std::string events = node.root() + "/ems/collector.log";
  bool logged = false;
  for (size_t k = 0; k < kids.size() && !logged; ++k) {
    ASSERT_EQ(kill(kids[k].pid, SIGKILL), 0);
    for (int i = 0; i < 100 && !logged; ++i) {
      logged = slurp(events).find("Expand Server failed - will autorestart - clients disconnected") != std::string::npos;
      if (!logged) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  ASSERT_TRUE(logged) << slurp(events);
  // The earlier client's next request ends its connection.
  READER r{before, {}};
  std::string body;
  ASSERT_TRUE(send_all(before, frame(request(384))));
  EXPECT_EQ(r.next(&body, 15000), CLOSED);
  close(before);
  // A new client is served.
  int after = connected();
  EXPECT_GE(after, 0);
  if (after >= 0) {
    READER a{after, {}};
    ASSERT_TRUE(send_all(after, frame(request(384))));
    EXPECT_EQ(a.next(&body, 15000), GOT);
    close(after);
  }
}

TEST_F(TcpipRun, AClientThatStopsReadingHoldsUpNobodyAndIsCutOff) {
  start("tcpip-write-bytes-sec 0\n");
  int slow = -1;
  for (int i = 0; i < 600 && slow < 0; ++i) {
    slow = connect_once(port, 4096);
    if (slow < 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_GE(slow, 0);
  int fast = connected();
  ASSERT_GE(fast, 0);
  // The slow client sends 14,000 requests and reads nothing.
  std::string many;
  for (int i = 0; i < 140; ++i) many += request(384);
  std::thread writer([&] {
    std::string f = frame(many);
    for (int i = 0; i < 100; ++i)
      if (!send_all(slow, f)) break;
  });
  // Whatever ends the test, the writer is released (its send fails once the
  // socket is shut down) and joined, and both sockets are closed.
  struct CLEANUP {
    int slow, fast;
    std::thread& writer;
    ~CLEANUP() {
      shutdown(slow, SHUT_RDWR);
      if (writer.joinable()) writer.join();
      close(slow);
      close(fast);
    }
  } cleanup{slow, fast, writer};
  // The fast client is answered all along. The bound is for a loaded host:
  // the server also cuts the slow connection's thousands of requests.
  READER r{fast, {}};
  for (int i = 0; i < 30; ++i) {
    ASSERT_TRUE(send_all(fast, frame(request(355, "", "FAST" + std::to_string(i)))));
    std::string body;
    ASSERT_EQ(r.next(&body, 30000), GOT) << "request " << i << slurp(home) << slurp(node.root() + "/stderr.txt");
    std::string ctx = "FAST" + std::to_string(i);
    ctx.resize(20, ' ');
    std::vector<std::string> blocks = blocks_of(body);
    ASSERT_FALSE(blocks.empty()) << "request " << i;
    ASSERT_GE(blocks[0].size(), 65u) << "request " << i;
    EXPECT_EQ(blocks[0].substr(45, 20), ctx);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // The server ended the slow connection: reading it now gives fewer
  // replies than were asked for, then the end.
  READER s{slow, {}};
  long replies = 0;
  std::string body;
  READ_END e;
  while ((e = s.next(&body, 20000)) == GOT) replies += static_cast<long>(blocks_of(body).size());
  EXPECT_EQ(e, CLOSED);
  EXPECT_LT(replies, 14000);
}

TEST_F(TcpipRun, TheSendRateIsLimited) {
  start("tcpip-write-bytes-sec 2000\n");
  int s = connected();
  ASSERT_GE(s, 0);
  READER r{s, {}};
  // 20 replies of 206 bytes each are twice the second's allowance: at most
  // 9 fit into one second's window, so the last ones go out only in the
  // third window, two seconds after the first.
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(send_all(s, frame(request(384))));
    std::string body;
    ASSERT_EQ(r.next(&body, 20000), GOT);
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_GE(seconds, 1.9);
  EXPECT_GE(stat(8, "Write limitations"), 2);
  // A completed window never holds more than the limit and the send that
  // began it.
  long window = stat(7, "Write bytes per second");
  EXPECT_GT(window, 0);
  EXPECT_LE(window, 2000 + 206);
  close(s);
}

}  // namespace
