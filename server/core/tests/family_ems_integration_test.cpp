// EMS event retrieval on the real family: events logged by a named and an
// unnamed program of the node come back through 380 and 206 in order with
// their fields; a kept request follows the log and a quiet one answers
// within the bounded wait; a filter passes one subsystem; names outside the
// node's volumes get the distributor's error; one distributor runs per live
// request context, none after the client went or the context was idle, and
// none past the cap.
#include <arpa/inet.h>
#include <netinet/in.h>

#include <atomic>
#include <thread>
#include <tuple>

#include "core/tests/family_fixture.h"
#include "core/tests/family_strays.h"
#include "platform/ems/ems.h"
#include "platform/node/node.h"
#include "wire/layouts/wire_layouts.h"
#include "wire/wire_header.h"

using namespace familytest;

namespace {

std::string rtrim(std::string t) {
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

std::string pad(const std::string& s, size_t n) {
  std::string t = s;
  t.resize(n, ' ');
  return t;
}

std::string field(const std::string& b, const WIRE_FIELD& f) {
  return b.size() >= static_cast<size_t>(f.end()) ? b.substr(static_cast<size_t>(f.offset), static_cast<size_t>(f.width))
                                                  : b.size() > static_cast<size_t>(f.offset) ? b.substr(static_cast<size_t>(f.offset)) : "";
}

// The local date-time digits of a moment some seconds ago.
std::string local_digits(int seconds_ago) {
  time_t t = time(nullptr) - seconds_ago;
  tm lt{};
  localtime_r(&t, &lt);
  char buf[32];
  strftime(buf, sizeof buf, "%Y%m%d%H%M%S", &lt);
  return buf;
}

struct EmsFamily : FamilyRun {
  void SetUp() override {
    FamilyRun::SetUp();
    node.add_program("$SYSTEM.SYSTEM.EMSDIST", KAVO_EMSDIST_PATH);
    node.add_program("$SYSTEM.SYSTEM.PROBE", KAVO_PROBE_PATH);
    // The Expand provider's event filter, a file of the program subvolume.
    node.write_file("vol/SYSTEM/SYSTEM/EMSEXPO", slurp(KAVO_EMSEXPO_PATH));
  }
  void settings(const std::string& lines) {
    node.write_file("node.conf", slurp(node.root() + "/node.conf") + lines);
  }
  std::string ems_request(int code, const std::string& time, const std::string& collector, const std::string& filter,
                          const std::string& context) {
    std::string data = pad(time, 14) + pad(collector, 47);
    if (code == 380) data += pad(filter, 47);
    return request(code, data, context);
  }
  // The node's distributors (kavo-ps) but the Expand provider's own; the
  // listing in last_listing.
  std::string last_listing;
  pid_t monitor_pid = -1;
  std::vector<pid_t> distributor_pids() {
    std::string out;
    node.run(std::string("'") + KAVO_PS_PATH + "'", &out);
    last_listing = out;
    std::vector<pid_t> pids;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream w(line);
      std::string cp, name, program;
      long pid = 0, pri = 0;
      if ((w >> cp >> name >> pid >> pri >> program) && program == "$SYSTEM.SYSTEM.EMSDIST")
        pids.push_back(static_cast<pid_t>(pid));
    }
    return pids;
  }
  int distributors() {
    int n = 0;
    for (pid_t p : distributor_pids()) n += p != monitor_pid;
    return n;
  }
  // The Expand provider of the family reads the node's events through a
  // distributor of its own with the filter emsexpo, which it opens a while
  // after the start. True once it runs, so that the ones counted after that
  // are the request contexts'.
  bool expand_monitor_running(int seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < until) {
      std::vector<pid_t> p = distributor_pids();
      if (p.size() == 1) {
        monitor_pid = p[0];
        return true;
      }
      sleep_s(0.25);
    }
    return false;
  }
  bool distributors_become(int n, int seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < until) {
      if (distributors() == n) return true;
      sleep_s(0.25);
    }
    return distributors() == n;
  }
  // One request on the test's connection and every frame that answers it,
  // up to the block that asks to be sent again (the general server may send
  // blocks it computed ahead in frames of their own) or an error reply.
  std::vector<std::string> converse(const std::string& req) {
    std::vector<std::string> all = ask_blocks(req);
    auto done = [](const std::vector<std::string>& bs) {
      for (const std::string& k : bs)
        if (k.size() > HS_ERROR_INDICATOR &&
            (k[HS_ERROR_INDICATOR] == '2' || k[HS_FLAG_AIO] == '1' || k[HS_FLAG_AIO] == '2' || k[HS_FLAG_AIO] == '3'))
          return true;
      return false;
    };
    while (!all.empty() && !done(all)) {
      std::string body;
      if (reader.next(&body, 20000) != GOT) break;
      for (const std::string& k : blocks_of(body)) all.push_back(k);
    }
    return all;
  }
  // The continuation the client sends: the first resend_length bytes of
  // the block that asks for it.
  static std::string again(const std::vector<std::string>& blocks) {
    for (const std::string& b : blocks) {
      if (b.size() <= HS_FLAG_AIO || (b[HS_FLAG_AIO] != '1' && b[HS_FLAG_AIO] != '2' && b[HS_FLAG_AIO] != '3')) continue;
      long n = std::strtol(b.substr(HS_RESEND_LENGTH, 6).c_str(), nullptr, 10);
      std::string e = b.substr(0, static_cast<size_t>(n));
      e.replace(0, 6, digits(n, 6));
      return e;
    }
    return blocks.empty() ? "" : blocks.back();
  }
  static bool has_text(const std::vector<std::string>& blocks, const std::string& text) {
    for (const std::string& k : blocks)
      if (k.size() > 316 && rtrim(k.substr(316)) == text) return true;
    return false;
  }
};

TEST_F(EmsFamily, EventsOfTheNodeFollowedFilteredAndInBothLayouts) {
  settings("SET EMS-WAIT 4\n");
  std::string since = local_digits(2);
  // An unnamed program (kavo-probe from the shell), one with a control byte
  // (this test), and a named one with emphasis and an action-needed token.
  ASSERT_EQ(0, node.run(std::string("'") + KAVO_PROBE_PATH + "' event unnamed probe event > /dev/null"));
  {
    char buf[4024];
    SSID own = SSID_MAKE("JQS", 0, 0);
    EMSINIT(buf, sizeof buf, own, 0, TKN_TEXT, nullptr, 0);
    std::string t = "bell\x07here";
    EMSADDTOKENS(buf, SSID_MAKE("TANDEM", 12, 0x4706), TKN_TEXT, t.data(), static_cast<int16_t>(t.size()));
    ASSERT_EQ(0, EMS_COLLECTOR_SEND(buf, be_get_i32(buf, 8)));
  }
  ASSERT_EQ(0, node.run(std::string("'") + KAVO_RUN_PATH +
                        "' --name '$EVT' --wait '$SYSTEM.SYSTEM.PROBE' event --emphasis --action --ssid TANDEM.12 disk "
                        "down > /dev/null"));
  start();

  std::vector<std::string> b = converse(ems_request(380, since, "$0", "", "EMS-380"));
  ASSERT_GE(b.size(), 3u) << (b.empty() ? "" : b[0].substr(113, 80));
  for (const std::string& k : b) {
    long len = std::strtol(k.substr(0, 6).c_str(), nullptr, 10);
    EXPECT_EQ(static_cast<size_t>(len), k.size());
    EXPECT_EQ(0, len % 2);
    EXPECT_LE(len, 956);
    EXPECT_EQ('3', k[HS_ERROR_INDICATOR]);
    EXPECT_EQ("Reading record at " + field(k, L380::DATE) + " " + field(k, L380::TIME), rtrim(k.substr(113, 80)));
    EXPECT_EQ(NODE_CURRENT().node_name, rtrim(field(k, L380::SYSTEM)));
  }
  EXPECT_EQ("unnamed probe event", rtrim(b[0].substr(316)));
  EXPECT_EQ("$:", field(b[0], L380::PROCESS).substr(0, 2));
  EXPECT_EQ("JQS.0.0", rtrim(field(b[0], L380::SUBSYSTEM)));
  EXPECT_EQ("000000", field(b[0], L380::EVENT_NUMBER));
  EXPECT_EQ("1", field(b[0], L380::KIND));
  EXPECT_EQ("0", field(b[0], L380::ACTION_STATE));
  EXPECT_EQ("bell~here", rtrim(b[1].substr(316)));
  EXPECT_EQ("disk down", rtrim(b[2].substr(316)));
  EXPECT_EQ("$EVT", rtrim(field(b[2], L380::PROCESS)));
  EXPECT_EQ("TANDEM.12.0", rtrim(field(b[2], L380::SUBSYSTEM)));
  EXPECT_EQ("3", field(b[2], L380::KIND));
  EXPECT_EQ("1", field(b[2], L380::ACTION_STATE));
  EXPECT_EQ("000001", field(b[2], L380::ACTION_ID));
  std::string date = field(b[0], L380::DATE);
  EXPECT_EQ(since.substr(0, 4) + "-" + since.substr(4, 2) + "-" + since.substr(6, 2), date);

  // Kept going: the continuation right after events answers at once; the
  // ones after it wait and bring an event logged meanwhile. The event may
  // come after a bounded wait has ended (kavo-probe starts slowly on a busy
  // host): the client's next continuation then brings it, so the test
  // follows the continuations as the client does until the event is there.
  std::vector<std::string> c = converse(again(b));
  ASSERT_FALSE(c.empty());
  std::thread later([&] {
    sleep_s(0.3);
    node.run(std::string("'") + KAVO_PROBE_PATH + "' event logged later > /dev/null");
  });
  std::vector<std::string> d = c;
  bool logged = false;
  for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
       !logged && std::chrono::steady_clock::now() < until;) {
    d = converse(again(d));
    if (d.empty()) break;
    logged = has_text(d, "logged later");
  }
  later.join();
  ASSERT_FALSE(d.empty());
  EXPECT_TRUE(logged) << d[0].substr(113, 80);
  // A quiet collector: the answer comes within the bounded wait (4 s of the
  // node clock) and the request goes on.
  auto t0 = std::chrono::steady_clock::now();
  std::vector<std::string> q = converse(again(d));
  double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  ASSERT_FALSE(q.empty());
  EXPECT_EQ('3', q.back()[HS_ERROR_INDICATOR]);
  EXPECT_LT(waited, 15);
  std::vector<std::string> q2 = converse(again(q));
  ASSERT_FALSE(q2.empty());
  EXPECT_EQ('3', q2.back()[HS_ERROR_INDICATOR]);

  // 206: the same events in its layout.
  std::vector<std::string> s = converse(ems_request(206, since, "$0", "", "EMS-206"));
  ASSERT_GE(s.size(), 3u);
  for (const std::string& k : s) {
    long len = std::strtol(k.substr(0, 6).c_str(), nullptr, 10);
    EXPECT_EQ(static_cast<size_t>(len), k.size());
    EXPECT_LE(len, 1003);
  }
  EXPECT_EQ("unnamed probe event", s[0].substr(L206::TEXT.offset));
  EXPECT_EQ("bell~here", s[1].substr(L206::TEXT.offset));
  EXPECT_EQ("disk down", s[2].substr(L206::TEXT.offset));
  EXPECT_EQ("$EVT", rtrim(field(s[2], L206::PROCESS)));
  EXPECT_EQ("TANDEM.12.0", rtrim(field(s[2], L206::SUBSYSTEM)));
  EXPECT_EQ("3", field(s[2], L206::KIND));
  EXPECT_EQ(field(b[2], L380::DATE), field(s[2], L206::DATE));
  EXPECT_EQ(field(b[2], L380::TIME), field(s[2], L206::TIME));

  // A filter that passes one subsystem.
  node.write_file("vol/DATA/EMS/ONLY12", "INCLUDE SUBSYSTEM TANDEM.12\n");
  std::vector<std::string> f = converse(ems_request(380, since, "$0", "$DATA.EMS.ONLY12", "EMS-FILTER"));
  ASSERT_FALSE(f.empty());
  EXPECT_EQ("disk down", rtrim(f[0].substr(316)));
  for (const std::string& k : f) {
    if (k.size() > 316) {
      EXPECT_EQ("TANDEM.12.0", rtrim(field(k, L380::SUBSYSTEM)));
    }
  }
  // Names outside the node's volumes: the distributor's error reply.
  for (auto [collector, filter] : {std::pair<std::string, std::string>{"/etc/passwd", ""},
                                   {"$0", "/etc/passwd"},
                                   {"$0", "\\OTHER.$DATA.EMS.ONLY12"}}) {
    std::vector<std::string> x = converse(ems_request(380, since, collector, filter, "EMS-BAD"));
    ASSERT_FALSE(x.empty());
    EXPECT_EQ('2', x[0][HS_ERROR_INDICATOR]) << collector << filter;
    EXPECT_NE(std::string::npos, x[0].substr(113, 80).find("EMS Distributor error")) << x[0].substr(113, 80);
  }
}

TEST_F(EmsFamily, OneDistributorPerLiveContextNoneAfterReleaseAndNonePastTheCap) {
  settings("SET EMS-WAIT 1\nSET EMS-CONSUMERS-CLIENT 2\n");
  start("", 16);
  ASSERT_TRUE(expand_monitor_running(60)) << slurp(home) << last_listing;
  std::string now = local_digits(0);
  // Two contexts, each answered without an error (a failed one would be
  // released and free its claim).
  for (auto [code, name, n] : {std::tuple<int, const char*, int>{206, "EMS-A", 1}, {380, "EMS-B", 2}}) {
    std::vector<std::string> r = converse(ems_request(code, now, "$0", "", name));
    ASSERT_FALSE(r.empty()) << name;
    EXPECT_NE('2', r[0][HS_ERROR_INDICATOR]) << name << ": " << r[0].substr(113, 80);
    EXPECT_TRUE(distributors_become(n, 30)) << name << "\n" << last_listing;
  }
  // Past the client's cap: an error reply and no process.
  std::vector<std::string> x = converse(ems_request(206, now, "$0", "", "EMS-C"));
  ASSERT_FALSE(x.empty());
  EXPECT_EQ('2', x[0][HS_ERROR_INDICATOR]);
  EXPECT_NE(std::string::npos, x[0].find("Maximum entities allowed has been exceeded")) << x[0].substr(113, 80);
  sleep_s(1);
  EXPECT_EQ(2, distributors()) << last_listing;
  // The client goes: its contexts' distributors end.
  close(sock);
  sock = -1;
  EXPECT_TRUE(distributors_become(0, 30)) << last_listing;
  // A new connection; its context, once idle, is released with its distributor.
  ASSERT_FALSE(converse(ems_request(206, now, "$0", "", "EMS-D")).empty());
  EXPECT_TRUE(distributors_become(1, 30)) << last_listing;
  // 180 s idle and the minute check of the node clock, 16 times as fast.
  EXPECT_TRUE(distributors_become(0, 60)) << last_listing;
  // The Expand provider's distributor killed: it opens a new one.
  std::vector<pid_t> before = distributor_pids();
  ASSERT_EQ(before.size(), 1u) << last_listing;
  ASSERT_EQ(before[0], monitor_pid);
  kill(monitor_pid, SIGKILL);
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  std::vector<pid_t> after;
  while (std::chrono::steady_clock::now() < until) {
    after = distributor_pids();
    if (after.size() == 1 && after[0] != monitor_pid) break;
    sleep_s(0.25);
  }
  ASSERT_EQ(after.size(), 1u) << last_listing << slurp(home);
  EXPECT_NE(after[0], monitor_pid);
  EXPECT_NE(slurp(home).find("Expand EMS distributor lost"), std::string::npos) << slurp(home);
}

// One connect attempt from 127.0.0.host; the socket or -1.
int connect_from(uint16_t port, uint8_t host) {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in from{};
  from.sin_family = AF_INET;
  from.sin_addr.s_addr = htonl(0x7f000000u | host);
  if (bind(s, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0) {
    close(s);
    return -1;
  }
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(s);
    return -1;
  }
  return s;
}

// Floods of clients that each ask for events and go (some before the
// answer), and a hostile client on 127.0.0.2 that connects, asks and cuts
// off as fast as it can: every distributor started meanwhile is known to
// the node's process list and to its creator until it ends (one whose
// creator ended before it started does not start).
TEST_F(EmsFamily, NoDistributorOutlivesItsCreatorThroughFloodsAndAHostileClient) {
  settings("SET EMS-WAIT 1\n");
  start("", 8);
  ASSERT_TRUE(expand_monitor_running(60)) << slurp(home) << last_listing;
  const std::string now = local_digits(0);
  std::atomic<bool> stop{false};
  std::atomic<long> asked{0};
  std::vector<std::thread> clients;
  // Users on 127.0.0.3: a request context each, waiting up to 0 to 1.5 s
  // for the answer before they go.
  for (int t = 0; t < 6; ++t)
    clients.emplace_back([&, t] {
      for (long k = 0; !stop; ++k) {
        int s = connect_from(port, 3);
        if (s < 0) {
          sleep_s(0.05);
          continue;
        }
        const std::string ctx = "EMS-U" + std::to_string(t) + "-" + std::to_string(k % 50);
        if (send_all(s, frame(ems_request(k % 2 ? 380 : 206, now, "$0", "", ctx)))) {
          ++asked;
          READER r{s, {}};
          std::string body;
          r.next(&body, static_cast<int>((t * 250 + k * 170) % 1500));
        }
        close(s);
      }
    });
  // The hostile client: asks and cuts off at once.
  for (int t = 0; t < 2; ++t)
    clients.emplace_back([&] {
      while (!stop) {
        int s = connect_from(port, 2);
        if (s < 0) {
          sleep_s(0.01);
          continue;
        }
        (void)send_all(s, frame(ems_request(206, now, "$0", "", "EMS-HOSTILE")));
        close(s);
      }
    });
  std::string found;
  for (int round = 0; round < 8 && found.empty(); ++round) {
    sleep_s(2.5);
    found = strays(node, -1);
  }
  stop = true;
  for (std::thread& c : clients) c.join();
  EXPECT_GT(asked, 20);
  EXPECT_EQ(found, "") << "during the flood\n" << last_listing;
  sleep_s(3);
  EXPECT_EQ(strays(node, -1), "") << "after the flood";
  // Every client has gone: the contexts and distributors of each go with
  // its disconnect, at the latest with the idle release (180 s and the
  // minute check: 30 s here) of a server that missed it.
  EXPECT_TRUE(distributors_become(0, 60)) << distributors() << " distributors left\n" << last_listing;
}

}  // namespace
