// The spooler requests on the real family: a test node with a standard and
// a "plus" supervisor started by kavo-server (each starting its
// collectors), jobs submitted with kavo-spool, the requests sent over TCP
// on loopback and continued as a client continues them, for users logged
// on by request 240. The supervisor's state printed by kavo-spool shows
// each change. Runs alone (the family's collectors sample the whole host).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "collect/tests/req_block_table.h"
#include "core/tests/family_fixture.h"
#include "subsys/znet/tests/znet_walk_client.h"
#include "testing/kavo_server.h"
#include "wire/layouts/wire_layouts.h"
#include "wire/wire_dispatch.h"

// The client's decoders after the server's headers.
#include "client/net/tests/spool_columns.h"

namespace {

using namespace znettest;
using namespace statuscheck;

// A status block decoded in the client's decoder of its code and held field
// by field against its bytes.
void expect_decodes(int code, const std::string& b) {
  switch (code) {
    case 224: expect_decoded(b, KavoDecode224, L224::LAYOUT, columns_224()); break;
    case 225: expect_decoded(b, KavoDecode225, L225::LAYOUT, columns_225()); break;
    case 226: expect_decoded(b, KavoDecode226, L226::LAYOUT, columns_226(), flags_226); break;
    case 227: expect_decoded(b, KavoDecode227, L227::LAYOUT, columns_227()); break;
    case 228: expect_decoded(b, KavoDecode228, L228::LAYOUT, columns_228()); break;
    case 229: expect_decoded(b, KavoDecode229, L229::LAYOUT, columns_229()); break;
    default: ADD_FAILURE() << "no decoder for " << code;
  }
}
using familytest::logon_request;
using familytest::slurp;

const char kSpoolConf[] =
    "SUPERVISOR $SPLS STANDARD\n"
    "SUPERVISOR $SPLP PLUS\n"
    "COLLECTOR $SPLS $S 1000\n"
    "COLLECTOR $SPLS $Z 10 DORMANT\n"
    "COLLECTOR $SPLP $SP 0\n"
    "PRINT $SPLS $SPRT\n"
    "PRINT $SPLP $PPRT\n"
    "DEVICE $SPLS $LP1 $SPRT\n"
    "DEVICE $SPLP $LP9 $PPRT\n"
    "LOCATION $SPLS #DEFAULT.LP1 $LP1\n"
    "OPERATORS 255\n";

std::string trimmed(std::string t) {
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}
std::string at(const std::string& b, const WIRE_FIELD& f) {
  if (b.size() < static_cast<size_t>(f.at() + f.width)) return "<short>";
  return trimmed(b.substr(static_cast<size_t>(f.at()), static_cast<size_t>(f.width)));
}

// A request of N + 1 bytes with its fields from 200 and '<' last.
std::string spool_request(int code, int n, const std::vector<std::pair<int, std::string>>& fields) {
  std::string data(static_cast<size_t>(n + 1 - 200 - 1), ' ');
  for (const auto& [offset, text] : fields) data.replace(static_cast<size_t>(offset - 200), text.size(), text);
  return request(code, data);
}

std::string five(int32_t v) { return digits(v, 5); }

class SpoolFamily : public ::testing::Test {
 protected:
  std::unique_ptr<TestProcNode> node;
  TEST_KAVO_SERVER server;
  std::string log, home;
  CLIENT alice, carol, super, anyone;
  const std::string pw = "Spool-1";

  void TearDown() override {
    for (CLIENT* c : {&alice, &carol, &super, &anyone}) c->drop();
    if (server.pid > 0) {
      EXPECT_TRUE(server.stop()) << "kavo-server did not end on SIGTERM\n" << slurp(log);
    }
  }

  void Start() {
    // The server opens the spooler's processes with each user's Linux
    // account, and the supervisor decides by the connection's uid: Alice is
    // the account daemon, Carol nobody, SUPER.SUPER (the operator) root.
    if (::geteuid() != 0) GTEST_SKIP() << "the users' Linux accounts are other accounts, which needs root";
    node = std::make_unique<TestProcNode>(
        "BACKEND cpu real\nBACKEND process real\nUSER ALICE.A 100,1 daemon\nUSER CAROL.C 101,1 nobody\n",
        "\\SPOOL1");
    // Those accounts reach the spooler's sockets in the node folder.
    ASSERT_EQ(::chmod(node->root().c_str(), 0711), 0);
    node->write_file("spool/spooler.conf", kSpoolConf);
    for (const char* u : {"ALICE.A", "CAROL.C", "SUPER.SUPER"})
      ASSERT_EQ(0, AUTH_SET_PASSWORD(u, pw.data(), pw.size()));
    uint16_t port = TEST_FREE_PORT();
    ASSERT_NE(port, 0);
    for (CLIENT* c : {&alice, &carol, &super, &anyone}) c->port = port;
    log = node->root() + "/kavo-server.log";
    home = node->root() + "/log/home.txt";
    // The node clock four times as fast: the spooler's states and the
    // collectors' first samples come sooner; no figure here is a rate.
    server.clock_scale = 4;
    ASSERT_EQ(server.start(KAVO_SERVER_SCRIPT, KAVO_BUILD_DIR, node->root(), port, log, home, {"--conf", "interval 5"}),
              "");
    // The supervisors enter item list 1 with the collectors' first samples.
    auto until = Clock::now() + std::chrono::seconds(120);
    WALK w;
    do {
      w = plain(spool_request(224, 248, {{200, "*"}}));
      if (w.ended && !w.error() && w.data().size() == 2) break;
      sleep_ms(1000);
    } while (Clock::now() < until);
    ASSERT_EQ(w.data().size(), 2u) << "224 did not list both supervisors\n" << slurp(log) << slurp(home);
  }

  // A request without a logon, on a connection of its own.
  WALK plain(const std::string& req) {
    anyone.drop();
    return anyone.walk(req);
  }

  // A request of a logged-on user: the logon (request 240) and the request
  // on one connection of its own.
  WALK as(CLIENT& c, const std::string& req, const std::function<bool(const std::string&)>& ends = nullptr) {
    const char* user = &c == &alice ? "alice.a" : &c == &carol ? "carol.c" : "super.super";
    c.drop();
    WALK l = c.walk(logon_request(user, pw));
    EXPECT_FALSE(l.blocks.empty());
    if (l.blocks.empty() || l.blocks[0][HS_ERROR_INDICATOR] != '0') {
      ADD_FAILURE() << user << ": " << (l.blocks.empty() ? "no logon reply" : l.blocks[0].substr(HS_ERROR_TEXT, 80));
      return l;
    }
    return c.walk(req, 30000, nullptr, ends);
  }

  // kavo-spool of the node: its output.
  std::string spool(const std::string& args) {
    std::string out;
    node->run(std::string("'") + KAVO_SPOOL_TOOL + "' --node '" + node->root() + "' " + args, &out);
    return out;
  }
  int32_t submit(const std::string& user, const std::string& collector, const std::string& text) {
    std::string file = node->root() + "/job.txt";
    std::ofstream(file) << text;
    std::string out = spool("--user " + user + " submit '" + collector + "' '" + file + "'");
    return std::atoi(out.c_str());
  }
  std::string job_line(const std::string& sup, int32_t job) {
    std::istringstream in(spool("status '" + sup + "'"));
    std::string line;
    while (std::getline(in, line))
      if (line.rfind("JOB " + std::to_string(job) + " ", 0) == 0) return line;
    return "";
  }
  std::string state_of(const std::string& sup, const std::string& object) {
    std::istringstream in(spool("status '" + sup + "'"));
    std::string line;
    while (std::getline(in, line))
      if (line.rfind(object + " ", 0) == 0) return line.substr(object.size() + 1);
    return "";
  }
  static std::string error_text(const WALK& w) {
    return w.blocks.empty() ? "no block" : w.blocks.back().substr(HS_ERROR_TEXT, 80);
  }
};

TEST_F(SpoolFamily, StatusCommandsDisplayAndCopyForTheLoggedOnUser) {
  Start();
  if (HasFatalFailure() || IsSkipped()) return;
  std::string pages = "p1 a\np1 b\n\fp2 a\n\fp3 a\n";
  int32_t ja = submit("100,1", "$S", pages);
  int32_t jc = submit("101,1", "$S", "carol\n");
  int32_t jp = submit("100,1", "$SP", "plus\n");
  ASSERT_GT(ja, 0);
  ASSERT_GT(jc, 0);
  ASSERT_GT(jp, 0);
  EXPECT_NE(job_line("$SPLS", ja).find("READY owner 100,1"), std::string::npos) << job_line("$SPLS", ja);

  // Status: supervisors, collectors, jobs; blocks as the table and layouts say.
  WALK w = plain(spool_request(224, 248, {{200, "*"}}));
  ASSERT_EQ(w.data().size(), 2u);
  EXPECT_EQ(at(w.data()[0], L224::SUPERVISOR) + at(w.data()[0], L224::TYPE), "$SPLSSTANDARD");
  EXPECT_EQ(at(w.data()[1], L224::SUPERVISOR) + at(w.data()[1], L224::TYPE), "$SPLPPLUS");
  for (const REQ_BLOCK_CASE& c : REQ_SPOOL_BLOCK_CASES()) {
    if (c.code > 229) continue;
    SCOPED_TRACE(c.code);
    WALK s = plain(spool_request(c.code, c.n, {{200, c.params}}));
    ASSERT_TRUE(s.ended);
    ASSERT_FALSE(s.error()) << error_text(s);
    for (const std::string& b : s.blocks) {
      EXPECT_EQ(b.size(), static_cast<size_t>(c.block));
      EXPECT_EQ(b.substr(HS_RESEND_LENGTH, 6), digits(c.n, 6));
      EXPECT_EQ(b.back(), '<');
      expect_decodes(c.code, b);
    }
  }
  // The decoded values of every object of both supervisors, supervisor after supervisor.
  TKavoSpoolSupervisor plus = KavoDecode224(qb(w.data()[1]));
  EXPECT_EQ(s(plus.Supervisor) + " " + s(plus.Type), "$SPLP PLUS");
  auto decoded_names = [&](int code, int n, const std::vector<std::pair<int, std::string>>& f) {
    std::vector<std::string> out;
    for (const std::string& b : plain(spool_request(code, n, f)).data()) {
      expect_decodes(code, b);
      if (code == 226) out.push_back(s(KavoDecode226(qb(b)).Supervisor) + " " + s(KavoDecode226(qb(b)).Device) + " " +
                                     s(KavoDecode226(qb(b)).PrintProcess));
      if (code == 228) out.push_back(s(KavoDecode228(qb(b)).Location) + " " + s(KavoDecode228(qb(b)).Device));
      if (code == 229) out.push_back(s(KavoDecode229(qb(b)).Supervisor) + " " + s(KavoDecode229(qb(b)).PrintProcess));
    }
    return out;
  };
  EXPECT_EQ(decoded_names(226, 295, {{200, "*"}, {208, "*"}}),
            (std::vector<std::string>{"$SPLS $LP1 $SPRT", "$SPLP $LP9 $PPRT"}));
  EXPECT_EQ(decoded_names(228, 265, {{200, "*"}, {208, "*"}}), (std::vector<std::string>{"#DEFAULT.LP1 $LP1"}));
  EXPECT_EQ(decoded_names(229, 256, {{200, "*"}, {208, "*"}}),
            (std::vector<std::string>{"$SPLS $SPRT", "$SPLP $PPRT"}));
  w = plain(spool_request(225, 256, {{200, "*"}, {208, "*"}}));
  ASSERT_EQ(w.data().size(), 3u);
  EXPECT_EQ(at(w.data()[1], L225::COLLECTOR) + at(w.data()[1], L225::STATE), "$ZDORMANT");
  EXPECT_EQ(at(w.data()[1], L225::PERCENT_FULL), "");
  EXPECT_EQ(at(w.data()[2], L225::COLLECTOR) + at(w.data()[2], L225::PERCENT_FULL), "$SP0000.0");
  w = plain(spool_request(227, 302, {{200, "*"}, {208, "*"}}));
  ASSERT_EQ(w.data().size(), 3u);
  EXPECT_EQ(at(w.data()[0], L227::JOB), std::to_string(ja));
  EXPECT_EQ(at(w.data()[0], L227::PAGES), "0000000003");
  EXPECT_EQ(at(w.data()[0], L227::OWNER), "100,1");
  EXPECT_EQ(at(w.data()[2], L227::SUPERVISOR) + " " + at(w.data()[2], L227::JOB), "$SPLP " + std::to_string(jp));
  {
    TKavoSpoolJob a = KavoDecode227(qb(w.data()[0])), p = KavoDecode227(qb(w.data()[2]));
    EXPECT_EQ(s(a.Owner) + " " + num(a.Pages) + " " + num(a.Lines) + " " + s(a.Collector), "100,1 3 4 $S");
    EXPECT_EQ(s(p.Owner) + " " + num(p.Pages) + " " + s(p.Collector), "100,1 1 $SP");
    EXPECT_FALSE(a.Opened.isEmpty());
    EXPECT_FALSE(a.Closed.isEmpty());
    TKavoSpoolCollector dormant = KavoDecode225(qb(plain(spool_request(225, 256, {{200, "*"}, {208, "*"}})).data()[1]));
    EXPECT_EQ(s(dormant.Collector) + " " + s(dormant.State) + " " + num(dormant.UnitsTotal), "$Z DORMANT -1");
  }
  w = as(alice, spool_request(227, 302, {{200, "*"}, {208, "*"}, {213, "1"}}));
  ASSERT_EQ(w.data().size(), 2u) << "only Alice's jobs";
  w = plain(spool_request(227, 302, {{200, "*"}, {208, "*"}, {213, "1"}}));
  EXPECT_TRUE(w.data().empty()) << "no logon, no own jobs";

  // Commands: refused for Carol, done for Alice, READY again after a failed change.
  auto job_cmd = [&](CLIENT& c, std::vector<std::pair<int, std::string>> f) {
    f.push_back({200, "$SPLS"});
    f.push_back({208, five(ja)});
    return as(c, spool_request(231, 676, f));
  };
  w = job_cmd(carol, {{232, "T"}});
  EXPECT_NE(error_text(w).find("Security Violation"), std::string::npos) << error_text(w);
  EXPECT_NE(job_line("$SPLS", ja).find("READY"), std::string::npos);
  w = job_cmd(alice, {{232, "T"}});
  EXPECT_FALSE(w.error()) << error_text(w);
  EXPECT_NE(job_line("$SPLS", ja).find("HOLD"), std::string::npos) << job_line("$SPLS", ja);
  job_cmd(alice, {{233, "T"}});
  EXPECT_NE(job_line("$SPLS", ja).find("READY"), std::string::npos) << job_line("$SPLS", ja);
  w = job_cmd(alice, {{363, "T"}, {364, "00003"}});
  EXPECT_FALSE(w.error()) << error_text(w);
  EXPECT_NE(job_line("$SPLS", ja).find("READY owner 100,1 copies 3"), std::string::npos) << job_line("$SPLS", ja);
  w = job_cmd(alice, {{363, "T"}, {364, "00000"}});
  EXPECT_TRUE(w.error());
  EXPECT_NE(job_line("$SPLS", ja).find("READY owner 100,1 copies 3"), std::string::npos) << job_line("$SPLS", ja);

  // Display page by page, and a copy of page 2 to the plus supervisor's collector.
  // The display's closing block (301 bytes, its page fields set) ends it.
  auto closing = [](const std::string& b) { return b.size() == 301; };
  w = as(alice, spool_request(230, 253, {{200, "$SPLS"}, {208, five(ja)}}), closing);
  ASSERT_FALSE(w.blocks.empty()) << slurp(log) << slurp(home);
  ASSERT_FALSE(w.error()) << error_text(w);
  std::vector<std::string> lines;
  for (const std::string& b : w.blocks) {
    int32_t n = std::atoi(b.substr(296, 5).c_str());
    if (b.size() == 301) continue;  // the closing block
    EXPECT_EQ(b.size(), static_cast<size_t>((301 + n + 1) / 2 * 2));
    lines.push_back(std::to_string(std::atoi(at(b, L230::PAGE).c_str())) + ":" + b.substr(301, static_cast<size_t>(n)));
    TKavoSpoolJobLine d = expect_decoded(b, KavoDecode230, L230::LAYOUT, columns_230());
    EXPECT_EQ(d.Text.toStdString(), b.substr(301, static_cast<size_t>(n)));
    EXPECT_EQ(d.PageCount, 3);
  }
  {
    TKavoSpoolJobLine end = KavoDecode230(qb(w.blocks.back()));
    EXPECT_TRUE(end.Ending);
    EXPECT_EQ(end.PageCount, 3);
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"1:p1 a", "1:p1 b", "1:>*Control*  Operation 1  Param 0< (form feed)",
                                             "2:p2 a", "2:>*Control*  Operation 1  Param 0< (form feed)", "3:p3 a"}));
  EXPECT_EQ(w.blocks.back().size(), 301u);
  w = as(carol, spool_request(230, 253, {{200, "$SPLS"}, {208, five(ja)}}));
  EXPECT_TRUE(w.error());
  w = as(alice, spool_request(230, 253, {{200, "*"}, {208, five(ja)}}));
  EXPECT_NE(error_text(w).find("Can't use an *"), std::string::npos);
  w = as(alice, spool_request(230, 253, {{200, "$SPLS"}, {208, five(ja)}, {213, "4"}}));
  EXPECT_NE(error_text(w).find("Bad starting page number"), std::string::npos);
  // The copy's one reply is its final block by its flags (the stream's end,
  // nothing to send again), as the client takes it: not a wait for more.
  auto final_block = [](const std::string& b) { return b[HS_FLAG_STREAM] == '2' && b[HS_FLAG_AIO] == '0'; };
  w = as(alice,
         spool_request(239, 643, {{200, "$SPLS"}, {208, five(ja)}, {214, "alice.a"}, {295, "$SP"}, {342, "2"}, {353, "2"}}),
         final_block);
  ASSERT_FALSE(w.error()) << error_text(w);
  ASSERT_EQ(w.blocks.size(), 1u);
  EXPECT_EQ(w.blocks[0].size(), 754u);
  int32_t copied = std::atoi(at(w.blocks[0], L239::NEW_JOB).c_str());
  EXPECT_EQ(KavoDecode239(qb(w.blocks[0])).NewJob, copied);
  EXPECT_NE(job_line("$SPLP", copied).find("READY owner 100,1 copies 1 priority 4 pages 1 lines 1 collector $SP"),
            std::string::npos)
      << job_line("$SPLP", copied);

  // Operators drain and start a collector and a device; others may not.
  auto object_cmd = [&](CLIENT& c, int code, int n, const std::string& name, int start, int drain, bool s, bool d) {
    std::vector<std::pair<int, std::string>> f = {{200, "$SPLS"}, {208, name}};
    if (s) f.push_back({start, "T"});
    if (d) f.push_back({drain, "T"});
    return as(c, spool_request(code, n, f));
  };
  w = object_cmd(alice, 234, 518, "$S", 216, 217, false, true);
  EXPECT_TRUE(w.error());
  EXPECT_EQ(state_of("$SPLS", "COLLECTOR $S"), "1");
  w = object_cmd(super, 234, 518, "$S", 216, 217, false, true);
  EXPECT_FALSE(w.error()) << error_text(w);
  EXPECT_EQ(state_of("$SPLS", "COLLECTOR $S"), "4");
  object_cmd(super, 234, 518, "$S", 216, 217, true, false);
  EXPECT_EQ(state_of("$SPLS", "COLLECTOR $S"), "1");
  object_cmd(super, 232, 557, "$LP1", 255, 256, false, true);
  EXPECT_EQ(state_of("$SPLS", "DEVICE $LP1"), "5");
  object_cmd(super, 232, 557, "$LP1", 255, 256, true, false);
  EXPECT_EQ(state_of("$SPLS", "DEVICE $LP1"), "1");

  // Collectors are devices of type 0, subtype 31; the print processes run,
  // and a ready job at a location of a started device is printed to the
  // device's file and leaves the spooler.
  std::string probe;
  node->run(std::string("'") + KAVO_PROBE_PATH + "' device '$S'", &probe);
  EXPECT_NE(probe.find("error 0 type 0 subtype 31"), std::string::npos) << probe;
  node->run(std::string("'") + KAVO_PROBE_PATH + "' device '$SPLS'", &probe);
  EXPECT_NE(probe.find("error 0 type 0 subtype 0"), std::string::npos) << probe;
  std::string ps;
  node->run(std::string("'") + KAVO_PS_PATH + "' list", &ps);
  EXPECT_NE(ps.find("$SPRT"), std::string::npos) << ps;
  EXPECT_NE(ps.find("$PPRT"), std::string::npos) << ps;
  std::string file = node->root() + "/printed.txt";
  std::ofstream(file) << "to the printer\n\fpage two\n";
  int32_t jl = std::atoi(spool("--user 100,1 submit '$S' '" + file + "' --location '#DEFAULT.LP1'").c_str());
  ASSERT_GT(jl, 0);
  const std::string device_file = node->root() + "/spool/devices/LP1.out";
  auto until = Clock::now() + std::chrono::seconds(30);
  while (Clock::now() < until && (slurp(device_file).empty() || !job_line("$SPLS", jl).empty())) sleep_ms(200);
  EXPECT_EQ(slurp(device_file), "to the printer\n\fpage two\n");
  EXPECT_EQ(job_line("$SPLS", jl), "") << "a printed job is deleted";
  EXPECT_NE(job_line("$SPLS", ja), "") << "a job at no device's location stays";

  // A supervisor that has been stopped is skipped; the scan goes on.
  std::string out;
  node->run(std::string("'") + KAVO_PS_PATH + "' stop '$SPLS' 2>&1", &out);
  w = plain(spool_request(224, 248, {{200, "*"}}));
  ASSERT_TRUE(w.ended);
  std::vector<std::string> names;
  for (const std::string& b : w.blocks)
    if (!at(b, L224::SUPERVISOR).empty()) names.push_back(at(b, L224::SUPERVISOR));
  EXPECT_EQ(names, (std::vector<std::string>{"$SPLP"})) << out;
}

}  // namespace
