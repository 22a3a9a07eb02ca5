// The Expand summary replies on the real family: a test node with a
// three-node network file started by kavo-server (which starts $ZNET and the
// manager $ZEXP), the node clock four times as fast, the standing requests
// 340, 341, 346 and 348 sent over TCP on loopback and re-sent after every
// reply as a client re-sends them. The timed passes are made rare (an
// interval of 600 s, an error interval of 300 s), so what arrives within a
// few seconds of a change came by the EMS monitor's wake-up. Every block is
// held against its length in the request table and decoded by the client's
// decoders field by field. Runs alone (it starts the family).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "client/net/kavo_expand_replies.h"
#include "client/net/kavo_transport.h"
#include "client/net/tests/expand_columns.h"
#include "client/net/tests/expand_network.h"
#include "platform/auth/auth.h"
#include "platform/files/fileinfo.h"
#include "subsys/znet/tests/znet_walk_client.h"
#include "testing/kavo_server.h"
#include "testing/proc_fixture.h"
#include "wire/layouts/wire_layouts.h"
#include "wire/wire_dispatch.h"
#include "wire/wire_header.h"

namespace {

using namespace znettest;

const char kPassword[] = "Expand-1";

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

QByteArray qb(const std::string& s) { return QByteArray(s.data(), static_cast<qsizetype>(s.size())); }

// The request as the client sends it: the 200-byte header alone.
std::string expand_request(int code) {
  std::string r = request(code, "", "EXPAND-TEST");
  r.pop_back();
  r.replace(0, 6, digits(static_cast<long>(r.size()), 6));
  return r;
}

// One client's standing request: sent once, then re-sent after each reply
// with the reply's last block's first resend_length bytes.
struct STANDING {
  CLIENT c;
  int code = 0;
  std::string last;  // the last block of the last reply

  // The next reply's blocks (empty when none came within the time).
  std::vector<std::string> next(int timeout_ms) {
    std::string body;
    if (c.reader.next(&body, timeout_ms) != GOT) return {};
    std::vector<std::string> b = blocks_of(body);
    if (!b.empty()) last = b.back();
    return b;
  }
  std::vector<std::string> start(int c_code, int timeout_ms = 30000) {
    code = c_code;
    if (!c.connect_now() || !send_all(c.sock, frame(expand_request(code)))) return {};
    return next(timeout_ms);
  }
  bool resend() {
    int32_t n = 0;
    if (last.size() < 200 || !WIRE_NUM_IN(last.data() + HS_RESEND_LENGTH, 6, &n) || n < 200) return false;
    std::string again = last.substr(0, static_cast<size_t>(n));
    again.replace(0, 6, digits(static_cast<long>(again.size()), 6));
    return send_all(c.sock, frame(again));
  }
  // Re-sends and collects the replies' data blocks until want says enough
  // or the time is out.
  std::vector<std::string> until(const std::function<bool(const std::vector<std::string>&)>& want, int seconds) {
    std::vector<std::string> got;
    auto end = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < end) {
      if (!resend()) break;
      int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
      for (const std::string& b : next(std::max(left, 1)))
        if (b.size() > 241 && b[HS_FLAG_STREAM] != '1') got.push_back(b);
      if (want(got)) break;
    }
    return got;
  }
};

char stream(const std::string& b) { return b.size() > HS_FLAG_STREAM ? b[HS_FLAG_STREAM] : '?'; }

// Every block has its code's length in the request table, its code, the
// standard header, no error and a blank last byte; the data blocks decode
// in the client's decoders field by field.
void expect_blocks(const std::vector<std::string>& blocks, int code) {
  using namespace expandcheck;
  const DISPATCH_ENTRY* e = DISPATCH_LOOKUP(code);
  ASSERT_NE(e, nullptr);
  for (const std::string& b : blocks) {
    SCOPED_TRACE("request " + std::to_string(code));
    ASSERT_EQ(b.size(), static_cast<size_t>(e->block_length));
    EXPECT_EQ(b.substr(HS_SUB_MSG_NBR, 6), digits(code, 6));
    EXPECT_EQ(b.substr(HS_RESEND_LENGTH, 6), digits(e->resend_length, 6));
    EXPECT_EQ(b[HS_ERROR_INDICATOR], '0');
    EXPECT_EQ(b.back(), ' ');
    if (stream(b) == '1' || b[241] != '0') continue;
    switch (code) {
      case 340: expect_field_by_field(b, KavoDecode340(qb(b)), L340::LAYOUT, columns_340()); break;
      case 341: expect_field_by_field(b, KavoDecode341(qb(b)), L341::LAYOUT, columns_341()); break;
      case 346: expect_field_by_field(b, KavoDecode346(qb(b)), L346::LAYOUT, columns_346()); break;
      case 348: expect_field_by_field(b, KavoDecode348(qb(b)), L348::LAYOUT, columns_348()); break;
    }
  }
}

// The detail and line information blocks: the length, resend length and
// blank last byte of the code asked with; each data block decodes through
// the layout of the code it carries, field by field.
void expect_detail_blocks(const std::vector<std::string>& blocks, int asked) {
  const DISPATCH_ENTRY* e = DISPATCH_LOOKUP(asked);
  ASSERT_NE(e, nullptr);
  for (const std::string& b : blocks) {
    SCOPED_TRACE("request " + std::to_string(asked));
    ASSERT_EQ(b.size(), static_cast<size_t>(e->block_length));
    EXPECT_EQ(b.substr(HS_RESEND_LENGTH, 6), digits(e->resend_length, 6));
    EXPECT_EQ(b[HS_ERROR_INDICATOR], '0');
    EXPECT_EQ(b.back(), ' ');
    if (stream(b) == '1' || b[241] != '0') continue;
    TKavoExpandDetail d = KavoDecodeExpandDetail(qb(b));
    ASSERT_NE(d.Layout, nullptr) << b.substr(12, 6);
    for (int32_t k = 0; k < d.Layout->field_count; ++k) {
      const WIRE_FIELD& f = d.Layout->fields[k];
      for (int32_t i = 0; i < f.count; ++i)
        EXPECT_EQ(d.Text(f.name, i).toStdString(), statuscheck::trim(b.substr(f.at(i), f.width))) << f.name;
    }
  }
}

// Whether 345 shows $NCP's event message (43 to 49) enabled.
bool message_on(const TKavoExpandDetail& n, int message) { return n.Flag("FLAGS22", message - 43); }

// The name and the device words of a logical device of the node (the
// name empty and the error when none).
struct LDEV_DEVICE {
  int16_t error = 0;
  std::string name;
  int16_t words[8] = {};
};
LDEV_DEVICE device_of(int32_t ldev) {
  LDEV_DEVICE d;
  char name[16];
  int16_t nl = 0;
  d.error = DEVICE_GETINFOBYLDEV_(ldev, name, static_cast<int16_t>(sizeof name), &nl, d.words);
  if (d.error == 0) d.name.assign(name, static_cast<size_t>(nl));
  return d;
}

// The reply code a line block carries.
int code_of(const std::string& b) { return std::stoi(b.substr(12, 6)); }

// A 370 or 371 request (a path or line name, the stop, abort and start
// bytes), or a 372 of four switch pairs.
std::string alter_request(int code, const std::string& name, const std::string& flags) {
  std::string data(code == 372 ? 549 - 200 : 591 - 200, ' ');
  if (code == 372) {
    data.replace(40, flags.size(), flags);
  } else {
    data.replace(0, name.size(), name);
    data.replace(87, flags.size(), flags);
  }
  return request(code, data);
}
std::string error_of(const WALK& w) { return w.blocks.empty() ? "no reply" : statuscheck::trim(w.blocks[0].substr(HS_ERROR_TEXT, 80)); }
bool ok(const WALK& w) { return !w.blocks.empty() && w.blocks[0][HS_ERROR_INDICATOR] == '0'; }

class ExpandFamily : public ::testing::Test {
 protected:
  std::unique_ptr<TestProcNode> node;
  TEST_KAVO_SERVER server;
  std::string log, home;
  uint16_t port = 0;

  void SetUp() override {
    // The node clock four times as fast, from one epoch for the family and
    // for what this test starts in the node itself (a handler run again).
    const long long epoch =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    setenv("KAVO_CLOCK_SCALE", "4", 1);
    setenv("KAVO_CLOCK_EPOCH_US", std::to_string(epoch).c_str(), 1);
    // CAROL.C (the account nobody) is no operator; SUPER.SUPER (root) is.
    node = std::make_unique<TestProcNode>(
        std::string("BACKEND cpu real\nBACKEND process real\n") + kExpandTestNodes + "USER CAROL.C 101,1 nobody\n",
        "\\EXP1");
    // Carol's account reaches the control point's socket in the node folder.
    ASSERT_EQ(::chmod(node->root().c_str(), 0711), 0);
    for (const char* u : {"CAROL.C", "SUPER.SUPER"}) ASSERT_EQ(0, AUTH_SET_PASSWORD(u, kPassword, std::strlen(kPassword)));
    node->write_file("expand/network", kExpandTestNetwork);
    node->write_file("sim/expand", "");
    port = TEST_FREE_PORT();
    ASSERT_NE(port, 0);
    log = node->root() + "/kavo-server.log";
    home = node->root() + "/log/home.txt";
    ASSERT_EQ(server.start(KAVO_SERVER_SCRIPT, KAVO_BUILD_DIR, node->root(), port, log, home,
                           {"--conf", "interval 5", "--conf", "expand-update-interval 600", "--conf",
                            "expand-update-interval-err 300", "--conf", "expand-io-delay 0"}),
              "");
  }

  void TearDown() override {
    if (server.pid > 0) {
      EXPECT_TRUE(server.stop()) << "kavo-server did not end on SIGTERM\n" << slurp(log);
    }
    unsetenv("KAVO_CLOCK_SCALE");
    unsetenv("KAVO_CLOCK_EPOCH_US");
  }

  // An event of the Expand subsystem from outside, as any would wake the
  // provider (its first pass would otherwise wait for the 600-second mark).
  void nudge() {
    node->run(std::string("'") + KAVO_PROBE_PATH + "' event --ssid TANDEM.30 test nudge > /dev/null 2>&1");
  }

  void sim(const std::string& line) {
    std::ofstream out(node->root() + "/sim/expand", std::ios::app);
    out << line << "\n";
  }

  // Whether the node runs an event distributor (the Expand server's EMS
  // monitor starts its own some seconds after the server's start; the
  // events from then on wake the provider).
  bool distributor_running() {
    std::string out;
    node->run(std::string("'") + KAVO_PS_PATH + "' list 2>/dev/null", &out);
    return out.find("$SYSTEM.SYSTEM.EMSDIST") != std::string::npos;
  }

  // The overview once the provider has run a pass and its EMS monitor
  // reads the node's events: asked again (on a new connection) and nudged
  // until then. Until the EXPAND general server runs, a request may get an
  // error reply; before the first pass the overview waits.
  TKavoExpandOverview first_overview(STANDING* s) {
    auto end = Clock::now() + std::chrono::seconds(120);
    while (Clock::now() < end) {
      s->c.drop();
      s->c.port = port;
      s->last.clear();
      nudge();
      for (const std::string& x : s->start(346, 3000))
        if (x.size() > 241 && x[HS_ERROR_INDICATOR] == '0' && x[241] == '0') {
          TKavoExpandOverview o = KavoDecode346(qb(x));
          if (o.PassOk && distributor_running()) return o;
        }
      sleep_ms(1000);
    }
    ADD_FAILURE() << "no pass and event distributor within 120 s\n" << slurp(home);
    return {};
  }

  // A request after a logon (request 240) on a connection of its own; a
  // request with no user at all when user is empty.
  WALK as(const std::string& user, const std::string& req) {
    CLIENT c;
    c.port = port;
    if (!user.empty()) {
      WALK l = c.walk(logon_request(user), 30000, nullptr, [](const std::string&) { return true; });
      if (!ok(l)) {
        ADD_FAILURE() << user << ": " << error_of(l);
        return l;
      }
    }
    return c.walk(req, 30000, nullptr, [](const std::string&) { return true; });
  }
  static std::string logon_request(const std::string& user) {
    std::string q = request(240, std::string(360, ' '));
    std::string u = LB_Encrypt(user.data(), int(user.size()));
    std::string p = LB_Encrypt(kPassword, int(std::strlen(kPassword)));
    q.replace(200, u.size(), u);
    q.replace(360, p.size(), p);
    return q;
  }

  int ps(const std::string& args) { return node->run(std::string("'") + KAVO_PS_PATH + "' " + args + " > /dev/null 2>&1"); }
  int run_named(const std::string& name) {
    return node->run(std::string("'") + KAVO_RUN_PATH + "' --name '" + name + "' '$SYSTEM.SYSTEM.EXPAND' > /dev/null 2>&1");
  }
};

// The data blocks of a walk by the name in their first text field.
std::map<std::string, std::string> by_name(const std::vector<std::string>& blocks, const WIRE_FIELD& name) {
  std::map<std::string, std::string> out;
  for (const std::string& b : blocks)
    if (b.size() > 241 && b[241] == '0' && stream(b) != '1') out[statuscheck::trim(b.substr(name.offset, name.width))] = b;
  return out;
}

// A new request's whole walk, asked again every second until want says
// enough or the time is out: the last walk.
std::vector<std::string> walk_until(uint16_t port, int code,
                                    const std::function<bool(const std::vector<std::string>&)>& want, int seconds) {
  std::vector<std::string> b;
  auto end = Clock::now() + std::chrono::seconds(seconds);
  while (Clock::now() < end) {
    STANDING s;
    s.c.port = port;
    b = s.start(code, 10000);
    if (want(b)) break;
    sleep_ms(1000);
  }
  return b;
}

// A client that asks for the overview as soon as the family has started
// gets its figures within the client's 30-s time-out, with nothing to wake
// the provider (here the timed passes come on the 600-s marks alone): the
// Expand server's first pass follows its start-up. A connection closed or
// an error reply before then is asked again, as the client does on its next
// refresh. Bound: 30 s of the node clock (four times as fast) and 8 s of the
// host's own for the family's starts and a pass's exchanges on a busy host.
TEST_F(ExpandFamily, FromTheFamilysStartTheOverviewIsAnsweredWithinTheClientsTimeOut) {
  const auto t0 = Clock::now();
  const double bound_s = 30.0 / 4 + 8;
  std::vector<std::string> errors;
  TKavoExpandOverview o;
  bool answered = false;
  while (!answered && seconds_since(t0) < 120) {
    CLIENT c;
    c.port = port;
    if (!c.connect_now(5) || !send_all(c.sock, frame(expand_request(346)))) continue;
    std::string body;
    const READ_END end = c.reader.next(&body, 60000);
    if (end == TIMEOUT) break;
    for (const std::string& b : end == GOT ? blocks_of(body) : std::vector<std::string>{}) {
      if (b.size() <= 241) continue;
      if (b[HS_ERROR_INDICATOR] != '0') {
        errors.push_back(statuscheck::trim(b.substr(HS_ERROR_TEXT, 80)));
      } else if (b[241] == '0') {
        expect_blocks({b}, 346);
        o = KavoDecode346(qb(b));
        answered = true;
      }
    }
    if (!answered) sleep_ms(1000);
  }
  const double waited = seconds_since(t0);
  std::string seen;
  for (const std::string& e : errors) seen += "\n  " + e;
  ASSERT_TRUE(answered) << "no overview within " << waited << " s; error replies:" << seen << "\n" << slurp(home);
  EXPECT_LT(waited, bound_s) << "error replies before it:" << seen;
  EXPECT_TRUE(o.PassOk) << o.ErrorText.toStdString();
  EXPECT_EQ(o.Paths, 2);
  EXPECT_EQ(o.Lines, 6);
  std::cout << "the first overview " << waited << " s after the family's start, " << errors.size()
            << " error replies before it\n";
}

TEST_F(ExpandFamily, FullWalkThenAnEventWakesThePassWithinSeconds) {
  STANDING overview;
  overview.c.port = port;
  TKavoExpandOverview o = first_overview(&overview);
  ASSERT_TRUE(o.PassOk);
  EXPECT_TRUE(o.ZexpRunning);
  EXPECT_TRUE(o.NcpRunning);
  EXPECT_EQ(o.Paths, 2);
  EXPECT_EQ(o.Lines, 6);
  EXPECT_EQ(o.LinesDown, 0);
  EXPECT_EQ(o.LocalName, "\\EXP1");

  // Every process of the network declared its device in its registry
  // record, each path and line handler with its logical device.
  struct Dev {
    int32_t ldev;
    const char* name;
    int16_t type, subtype;
  };
  for (const Dev& d : {Dev{100, "$PEX2", 63, 1}, Dev{203, "$LEX33", 63, 0}, Dev{101, "$LEX21", 63, 0}}) {
    LDEV_DEVICE got = device_of(d.ldev);
    ASSERT_EQ(got.error, 0) << d.name;
    EXPECT_EQ(got.name, d.name);
    EXPECT_EQ(got.words[1], d.ldev) << d.name;
    EXPECT_EQ(got.words[6], d.type) << d.name;
    EXPECT_EQ(got.words[7], d.subtype) << d.name;
  }
  EXPECT_EQ(device_of(999).error, 14) << "no such device";
  int16_t ncp_device[8] = {};
  ASSERT_EQ(DEVICE_GETINFOBYNAME_("$NCP", 4, ncp_device), 0);
  EXPECT_EQ(ncp_device[6], 62);

  // 340: the network's nodes.
  STANDING nodes;
  nodes.c.port = port;
  std::vector<std::string> nb = nodes.start(340);
  expect_blocks(nb, 340);
  std::map<long long, QString> names;
  for (const std::string& b : nb)
    if (b[241] == '0' && stream(b) != '1') names[KavoDecode340(qb(b)).SystemNumber] = KavoDecode340(qb(b)).SystemName;
  EXPECT_EQ(names, (std::map<long long, QString>{{o.LocalSystem, "\\EXP1"}, {2, "\\EXP2"}, {3, "\\EXP3"}}));

  // The detail replies from the network file.
  auto walk_of = [&](int code) {
    STANDING d;
    d.c.port = port;
    std::vector<std::string> b = d.start(code);
    expect_detail_blocks(b, code);
    return b;
  };
  auto pi = by_name(walk_of(342), L342::PATH_NAME);
  ASSERT_EQ(pi.size(), 2u);
  EXPECT_EQ(KavoDecodeExpandDetail(qb(pi["$PEX2"])).Number("NEXT_SYSTEM"), 2);
  EXPECT_EQ(KavoDecodeExpandDetail(qb(pi["$PEX3"])).Number("NEXT_SYSTEM"), 3);
  EXPECT_EQ(KavoDecodeExpandDetail(qb(pi["$PEX3"])).Number("LOCAL_SYSTEM"), o.LocalSystem);
  // A path of three lines lists exactly those three devices.
  auto ps3 = by_name(walk_of(343), L343::PATH_NAME);
  ASSERT_EQ(ps3.count("$PEX3"), 1u);
  TKavoExpandDetail st = KavoDecodeExpandDetail(qb(ps3["$PEX3"]));
  EXPECT_EQ(st.Text("STATE"), "STARTED");
  EXPECT_EQ(st.Number("TOTAL_LINES"), 3);
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(st.Number("LDEV", i), i < 3 ? 201 + i : -1);
    EXPECT_EQ(st.Text("LDEV_NAME", i), i < 3 ? QString("$LEX3%1").arg(i + 1) : QString());
  }
  // The figures agree with each other and name what is known: a path's
  // packets are its lines', its times are this year's (GMT Julian records
  // written in local time), its process named, no backup.
  auto raw = [](const std::string& b, const WIRE_FIELD& f) { return b.substr(size_t(f.offset), size_t(f.width)); };
  const std::string year = [] {
    std::time_t t = std::time(nullptr);
    char y[8];
    std::strftime(y, sizeof y, "%Y", std::localtime(&t));
    return std::string(y);
  }();
  auto pt = by_name(walk_of(344), L344::PATH_NAME);
  EXPECT_EQ(pt.size(), 2u);
  ASSERT_EQ(pt.count("$PEX2"), 1u);
  const std::string& p2 = pt["$PEX2"];
  EXPECT_EQ(raw(p2, L344::LAST_UPDATED).substr(0, 4), year) << raw(p2, L344::LAST_UPDATED);
  EXPECT_EQ(raw(p2, L344::LAST_RESET).substr(0, 4), year) << raw(p2, L344::LAST_RESET);
  EXPECT_NE(raw(p2, L344::PRIMARY_CPU), "  ");
  EXPECT_EQ(raw(p2, L344::BACKUP_CPU) + raw(p2, L344::BACKUP_PIN), std::string(7, ' '));
  std::vector<std::string> ncp = walk_of(345);
  ASSERT_FALSE(ncp.empty());
  TKavoExpandDetail n = KavoDecodeExpandDetail(qb(ncp[0]));
  EXPECT_EQ(n.Text("NCP_NAME"), "$NCP");
  EXPECT_EQ(n.Number("NCP_SYSTEM"), o.LocalSystem);
  for (int m = 43; m <= 49; ++m) EXPECT_TRUE(message_on(n, m)) << "message " << m << " on";
  std::vector<std::string> mgr = walk_of(349);
  ASSERT_FALSE(mgr.empty());
  EXPECT_EQ(KavoDecodeExpandDetail(qb(mgr[0])).Text("MANAGER_NAME"), "$ZEXP");
  EXPECT_EQ(raw(mgr[0], L349::STARTED).substr(0, 4), year) << raw(mgr[0], L349::STARTED);
  EXPECT_EQ(raw(mgr[0], L349::BACKUP_CPU) + raw(mgr[0], L349::BACKUP_PIN), std::string(7, ' '));
  auto ls = by_name(walk_of(347), L347::LINE_NAME);
  ASSERT_EQ(ls.size(), 6u);
  TKavoExpandDetail l21 = KavoDecodeExpandDetail(qb(ls["$LEX21"]));
  EXPECT_EQ(l21.Text("STATE"), "STARTED");
  EXPECT_EQ(l21.Number("PATH_LDEV"), 100);
  EXPECT_EQ(l21.Text("PATH_LDEV_NAME"), "$PEX2");
  // One standing 350 and one 356 serve every line kind, each block with its
  // kind's code; NCSM has no configuration member (its block has no item).
  auto li = by_name(walk_of(350), L350::LINE_NAME);
  const std::map<std::string, int> info_codes = {
      {"$LEX21", 352}, {"$LEX22", 352}, {"$LEX31", 353}, {"$LEX32", 351}, {"$LEX33", 354}};
  EXPECT_EQ(li.size(), info_codes.size());
  for (const auto& [name, code] : info_codes) {
    ASSERT_EQ(li.count(name), 1u) << name;
    EXPECT_EQ(code_of(li[name]), code) << name;
  }
  EXPECT_EQ(KavoDecodeExpandDetail(qb(li["$LEX32"])).Number("LDEV"), 202);
  EXPECT_EQ(KavoDecodeExpandDetail(qb(li["$LEX31"])).Number("LDEV"), 201);
  EXPECT_EQ(KavoDecodeExpandDetail(qb(li["$LEX21"])).Text("PATH_NAME"), "$PEX2");
  auto lt = by_name(walk_of(356), L356::LINE_NAME);
  const std::map<std::string, int> stats_codes = {
      {"$LEX21", 358}, {"$LEX22", 358}, {"$LEX23", 362}, {"$LEX31", 360}, {"$LEX32", 357}, {"$LEX33", 359}};
  ASSERT_EQ(lt.size(), stats_codes.size());
  for (const auto& [name, code] : stats_codes) EXPECT_EQ(code_of(lt[name]), code) << name;
  // A running line handler is named by its CPU and PIN, without a backup;
  // its unset texts are blank, never zero bytes.
  const std::string& l21s = lt["$LEX21"];
  EXPECT_NE(raw(l21s, L358::PRIMARY_PIN), "00000");
  EXPECT_NE(raw(l21s, L358::PRIMARY_PIN), "     ");
  EXPECT_EQ(raw(l21s, L358::BACKUP_CPU) + raw(l21s, L358::BACKUP_PIN), std::string(7, ' '));
  EXPECT_EQ(raw(li["$LEX21"], L352::L2_PROCESS).find('\0'), std::string::npos);
  // A CSM line's simulated configuration: SpeedK the thousands of its speed.
  EXPECT_EQ(raw(li["$LEX21"], L352::SPEEDK).find('\0'), std::string::npos);
  EXPECT_NE(raw(li["$LEX21"], L352::SPEEDK), std::string(10, ' '));
  // 361 after two passes: the configured rates.
  nudge();
  std::vector<std::string> rb = walk_until(
      port, 361,
      [&](const std::vector<std::string>& w) {
        auto m = by_name(w, L361::LINE_NAME);
        if (!m.count("$LEX21") || KavoDecodeExpandDetail(qb(m["$LEX21"])).Number("FRAMES_SENT") <= 0) {
          nudge();
          return false;
        }
        return true;
      },
      60);
  expect_detail_blocks(rb, 361);
  auto rates = by_name(rb, L361::LINE_NAME);
  ASSERT_EQ(rates.count("$LEX21"), 1u) << "no rates within 60 s";
  TKavoExpandDetail r21 = KavoDecodeExpandDetail(qb(rates["$LEX21"]));
  // The rate divides by the interval's whole seconds, so it may stand a
  // little above the configured one (by 1/s); both rates by the same s.
  // A CSM line's frames are its I-frames at the configured rates (120 and
  // 100 a second) and the receive-ready frames that acknowledge about every
  // fourth I-frame of the other way: 120 + 25 sent, 100 + 30 received.
  const long long sent = r21.Number("FRAMES_SENT"), received = r21.Number("FRAMES_RECEIVED");
  EXPECT_GE(sent, 143);
  EXPECT_LE(sent, 290);
  EXPECT_NEAR(static_cast<double>(sent) / static_cast<double>(received), 145.0 / 130.0, 0.05) << sent << "/" << received;

  // 341 for two clients: each gets every path, then the end of the phase,
  // and its re-send waits.
  STANDING paths[2];
  long long item = -1;
  for (STANDING& p : paths) {
    p.c.port = port;
    std::vector<std::string> b = p.start(341);
    ASSERT_GE(b.size(), 3u) << slurp(home);
    expect_blocks(b, 341);
    EXPECT_EQ(stream(b.back()), '1');
    auto m = by_name(b, L341::PATH_NAME);
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(KavoDecode341(qb(m["$PEX2"])).Lines, 3);
    EXPECT_EQ(KavoDecode341(qb(m["$PEX2"])).NextSystem, 2);
    EXPECT_EQ(KavoDecode341(qb(m["$PEX3"])).State, "UP");
    item = KavoDecode341(qb(m["$PEX2"])).Item;
    ASSERT_TRUE(p.resend());
  }
  for (STANDING& p : paths) EXPECT_TRUE(p.next(3000).empty()) << "the re-send waits for a change";

  // A line down: the path is DEGRADED within seconds (the EMS monitor's
  // wake-up: the timed pass is 150 s away, the error interval 75 s).
  auto t0 = Clock::now();
  sim("LINE $LEX21 DOWN");
  std::vector<std::string> b = walk_until(
      port, 341,
      [](const std::vector<std::string>& w) {
        auto m = by_name(w, L341::PATH_NAME);
        return m.count("$PEX2") && KavoDecode341(qb(m["$PEX2"])).State == "DEGRADED";
      },
      60);
  double waited = seconds_since(t0);
  expect_blocks(b, 341);
  auto m = by_name(b, L341::PATH_NAME);
  ASSERT_EQ(m.count("$PEX2"), 1u);
  TKavoExpandPathSummary s = KavoDecode341(qb(m["$PEX2"]));
  EXPECT_EQ(s.State, "DEGRADED");
  EXPECT_EQ(s.LinesDown, 1);
  EXPECT_EQ(s.Item, item);
  EXPECT_LT(waited, 30.0) << "woken by the event, not by a timed pass";

  // 348 and 346 count the down line.
  STANDING lines;
  lines.c.port = port;
  std::vector<std::string> lb = lines.start(348);
  expect_blocks(lb, 348);
  auto lm = by_name(lb, L348::LINE_NAME);
  ASSERT_EQ(lm.size(), 6u);
  EXPECT_EQ(KavoDecode348(qb(lm["$LEX21"])).State, "DOWN");
  EXPECT_EQ(KavoDecode348(qb(lm["$LEX22"])).State, "UP");
  EXPECT_EQ(KavoDecode348(qb(lm["$LEX31"])).PathName, "$PEX3");
  STANDING o2;
  o2.c.port = port;
  std::vector<std::string> ob = o2.start(346);
  expect_blocks(ob, 346);
  ASSERT_FALSE(ob.empty());
  EXPECT_EQ(KavoDecode346(qb(ob[0])).LinesDown, 1);
  EXPECT_EQ(KavoDecode346(qb(ob[0])).PathsDegraded, 1);
}

// Two clients' waiting 341s: each gets the change once (only what changed),
// within seconds of the event, and then waits again.
TEST_F(ExpandFamily, AWaitingRequestGetsTheChangeOncePerClient) {
  STANDING overview;
  overview.c.port = port;
  ASSERT_TRUE(first_overview(&overview).PassOk);
  STANDING paths[2];
  for (STANDING& p : paths) {
    p.c.port = port;
    ASSERT_GE(p.start(341).size(), 3u);
    ASSERT_TRUE(p.resend());
  }
  auto t0 = Clock::now();
  sim("LINE $LEX21 DOWN");
  for (STANDING& p : paths) {
    std::vector<std::string> b = p.next(40000);
    EXPECT_LT(seconds_since(t0), 30.0) << "woken by the event, not by a timed pass";
    expect_blocks(b, 341);
    auto m = by_name(b, L341::PATH_NAME);
    ASSERT_EQ(m.count("$PEX2"), 1u) << "no change within 40 s";
    EXPECT_EQ(m.count("$PEX3"), 0u) << "only what changed";
    EXPECT_EQ(KavoDecode341(qb(m["$PEX2"])).State, "DEGRADED");
    ASSERT_TRUE(p.resend());
    EXPECT_TRUE(p.next(3000).empty()) << "each change once";
  }

  // Alters. Without a logon: the logon check's error reply.
  auto line_state = [&](const std::string& name) {
    auto m = by_name(walk_until(port, 348, [](const std::vector<std::string>&) { return true; }, 20), L348::LINE_NAME);
    return m.count(name) ? KavoDecode348(qb(m[name])).State.toStdString() : std::string("none");
  };
  WALK w = as("", alter_request(371, "$LEX22", "T  "));
  EXPECT_FALSE(ok(w)) << "no logon, no alter";
  // A logged-on user outside the operator group: the error reply, the line stays up.
  w = as("carol.c", alter_request(371, "$LEX22", "T  "));
  EXPECT_FALSE(ok(w));
  EXPECT_NE(error_of(w).find("not authorized"), std::string::npos) << error_of(w);
  // A name the command would cut: its error.
  w = as("super.super", alter_request(371, "$LEX22.#ABCDEFGHIJKLMNOPQRSTUVWX", "T  "));
  EXPECT_FALSE(ok(w));
  EXPECT_EQ(line_state("$LEX22"), "UP");

  // The operator stops the line: 348 and 347 show it down, 346 counts it;
  // a start brings it back up.
  w = as("super.super", alter_request(371, "$LEX22", "T T"));
  ASSERT_TRUE(ok(w)) << error_of(w);
  auto down = by_name(walk_until(
                          port, 348,
                          [](const std::vector<std::string>& x) {
                            auto m = by_name(x, L348::LINE_NAME);
                            return m.count("$LEX22") && KavoDecode348(qb(m["$LEX22"])).State == "DOWN";
                          },
                          40),
                      L348::LINE_NAME);
  ASSERT_EQ(KavoDecode348(qb(down["$LEX22"])).State, "DOWN") << "not down within 40 s";
  auto st = by_name(walk_until(port, 347, [](const std::vector<std::string>&) { return true; }, 20), L347::LINE_NAME);
  EXPECT_EQ(KavoDecodeExpandDetail(qb(st["$LEX22"])).Text("STATE"), "STOPPED");
  // The overview counts lines at the monitor's pass after the stop, which
  // on a busy host may come a refresh after the line's own request shows it.
  std::vector<std::string> ov = walk_until(
      port, 346,
      [](const std::vector<std::string>& x) { return !x.empty() && KavoDecode346(qb(x[0])).LinesDown == 2; }, 40);
  ASSERT_FALSE(ov.empty());
  EXPECT_EQ(KavoDecode346(qb(ov[0])).LinesDown, 2) << "the stopped line and the simulated one, within 40 s";
  w = as("super.super", alter_request(371, "$LEX22", "  T"));
  ASSERT_TRUE(ok(w)) << error_of(w);
  auto up = by_name(walk_until(
                        port, 348,
                        [](const std::vector<std::string>& x) {
                          auto m = by_name(x, L348::LINE_NAME);
                          return m.count("$LEX22") && KavoDecode348(qb(m["$LEX22"])).State == "UP";
                        },
                        40),
                    L348::LINE_NAME);
  EXPECT_EQ(KavoDecode348(qb(up["$LEX22"])).State, "UP") << "not up again within 40 s";

  // A path stopped: its summary is down.
  w = as("super.super", alter_request(370, "$PEX3", "T  "));
  ASSERT_TRUE(ok(w)) << error_of(w);
  auto pd = by_name(walk_until(
                        port, 341,
                        [](const std::vector<std::string>& x) {
                          auto m = by_name(x, L341::PATH_NAME);
                          return m.count("$PEX3") && KavoDecode341(qb(m["$PEX3"])).State == "DOWN";
                        },
                        40),
                    L341::PATH_NAME);
  EXPECT_EQ(KavoDecode341(qb(pd["$PEX3"])).State, "DOWN");
  EXPECT_EQ(KavoDecode341(qb(pd["$PEX2"])).State, "DEGRADED") << "the other path as it was";

  // Two of $NCP's messages switched off (46 and 49): exactly those, in 345.
  w = as("super.super", alter_request(372, "", "FFTFFFTF"));
  ASSERT_TRUE(ok(w)) << error_of(w);
  std::vector<std::string> nb = walk_until(
      port, 345,
      [](const std::vector<std::string>& x) {
        return !x.empty() && x[0][241] == '0' && !message_on(KavoDecodeExpandDetail(qb(x[0])), 49);
      },
      40);
  ASSERT_FALSE(nb.empty());
  TKavoExpandDetail n = KavoDecodeExpandDetail(qb(nb[0]));
  for (int m = 43; m <= 49; ++m) EXPECT_EQ(message_on(n, m), m != 46 && m != 49) << "message " << m;

  // A 372 of all four whose third switch fails ($NCP does not take message
  // 48, simulated): the error reply, 43 and 46 changed, 48 as it was, and
  // no fourth command (49 would have gone on).
  sim("NCP MESSAGE 48 FAILING");
  w = as("super.super", alter_request(372, "", "TFTTTFTT"));
  EXPECT_FALSE(ok(w)) << "a failed switch is the request's error";
  // A pass can be taken between two of the request's commands: wait for
  // one after both switches that went through.
  nb = walk_until(
      port, 345,
      [](const std::vector<std::string>& x) {
        if (x.empty() || x[0][241] != '0') return false;
        TKavoExpandDetail d = KavoDecodeExpandDetail(qb(x[0]));
        return !message_on(d, 43) && message_on(d, 46);
      },
      40);
  ASSERT_FALSE(nb.empty());
  n = KavoDecodeExpandDetail(qb(nb[0]));
  EXPECT_FALSE(message_on(n, 43)) << "43 switched off";
  EXPECT_TRUE(message_on(n, 46)) << "46 switched on";
  EXPECT_TRUE(message_on(n, 48)) << "48, the failed one, unchanged";
  EXPECT_FALSE(message_on(n, 49)) << "49 never sent";
  sim("NCP MESSAGE 48 UP");
}

TEST_F(ExpandFamily, ARestartedHandlerIsANewLineAndAStoppedNcpFailsThePass) {
  STANDING overview;
  overview.c.port = port;
  ASSERT_TRUE(first_overview(&overview).PassOk);
  STANDING lines;
  lines.c.port = port;
  auto lm = by_name(lines.start(348), L348::LINE_NAME);
  ASSERT_EQ(lm.size(), 6u);
  const long long old_item = KavoDecode348(qb(lm["$LEX22"])).Item;

  // A standing 350 waits over the stop.
  STANDING info;
  info.c.port = port;
  auto ib = by_name(info.start(350), L350::LINE_NAME);
  ASSERT_EQ(ib.count("$LEX22"), 1u);
  const std::string info_item = ib["$LEX22"].substr(L350::ITEM.offset, L350::ITEM.width);

  // Stopping the handler removes its line; starting it again makes a new
  // line with a new item number.
  ASSERT_EQ(ps("stop '$LEX22'"), 0);
  // The waiting 350 gets the line's removal block: its kind's reply code,
  // '1' and the item number, nothing of any line's figures.
  auto removal = [](const std::string& b) { return b[L350::ACTION.offset] == '1'; };
  std::vector<std::string> rb = info.until(
      [&](const std::vector<std::string>& w) { return std::any_of(w.begin(), w.end(), removal); }, 40);
  auto r = std::find_if(rb.begin(), rb.end(), removal);
  ASSERT_NE(r, rb.end()) << "no removal block within 40 s";
  expect_detail_blocks({*r}, 350);
  EXPECT_EQ(code_of(*r), 352) << "the CSM information code";
  EXPECT_EQ(r->substr(L350::ITEM.offset, L350::ITEM.width), info_item);
  EXPECT_EQ(r->find_first_not_of(' ', L350::ITEM.offset + L350::ITEM.width), std::string::npos)
      << "the removal block carries nothing after the item number";
  auto gone = by_name(walk_until(
                          port, 348,
                          [](const std::vector<std::string>& w) {
                            auto m = by_name(w, L348::LINE_NAME);
                            return m.size() == 5 && !m.count("$LEX22");
                          },
                          40),
                      L348::LINE_NAME);
  EXPECT_EQ(gone.size(), 5u);
  ASSERT_EQ(gone.count("$LEX22"), 0u) << "the stopped handler's line is still listed";
  EXPECT_EQ(device_of(102).error, 14) << "the stopped handler's device ended with it";
  ASSERT_EQ(run_named("$LEX22"), 0);
  auto back = by_name(walk_until(
                          port, 348,
                          [](const std::vector<std::string>& w) { return by_name(w, L348::LINE_NAME).count("$LEX22") > 0; },
                          40),
                      L348::LINE_NAME);
  ASSERT_EQ(back.count("$LEX22"), 1u) << "the line did not come back within 40 s";
  EXPECT_NE(KavoDecode348(qb(back["$LEX22"])).Item, old_item);
  EXPECT_EQ(device_of(102).name, "$LEX22") << "declared again by the new handler";
  EXPECT_EQ(KavoDecode348(qb(back["$LEX22"])).State, "UP");

  // A stopped $NCP fails the pass with the error text and its flag off;
  // started again, the overview comes back.
  auto overview_is = [](bool ok) {
    return [ok](const std::vector<std::string>& w) {
      return !w.empty() && w[0].size() > 241 && w[0][241] == '0' && KavoDecode346(qb(w[0])).PassOk == ok;
    };
  };
  // The first failed pass still counts both processes as running (the last
  // pass was good); the next one looks at them again.
  ASSERT_EQ(ps("stop '$NCP'"), 0);
  QString error_text;
  std::vector<std::string> got = walk_until(
      port, 346,
      [&](const std::vector<std::string>& w) {
        if (!overview_is(false)(w)) return false;
        TKavoExpandOverview x = KavoDecode346(qb(w[0]));
        if (!x.ErrorText.isEmpty()) error_text = x.ErrorText;
        if (x.NcpRunning) nudge();  // the next pass, sooner than the error interval
        return !x.NcpRunning;
      },
      60);
  ASSERT_FALSE(got.empty());
  expect_blocks(got, 346);
  TKavoExpandOverview f = KavoDecode346(qb(got[0]));
  EXPECT_FALSE(f.PassOk) << "no failed pass within 60 s";
  EXPECT_FALSE(f.NcpRunning);
  EXPECT_TRUE(f.ZexpRunning);
  EXPECT_TRUE(error_text.startsWith("Error obtaining info from $NCP")) << error_text.toStdString();
  ASSERT_EQ(run_named("$NCP"), 0);
  got = walk_until(port, 346, overview_is(true), 40);
  ASSERT_FALSE(got.empty());
  TKavoExpandOverview b = KavoDecode346(qb(got[0]));
  EXPECT_TRUE(b.PassOk) << "the overview did not come back within 40 s";
  EXPECT_TRUE(b.NcpRunning);
  EXPECT_EQ(b.Lines, 6);
}

}  // namespace
