// The built KAVO's Expand diagram (page 58) and its Connections grids
// (page 59) against two real server families, each in a test node whose
// simulated Expand network describes the same network from its own side:
// \EXPA (1) with one path to \EXPB, and \EXPB (2) with a path back to \EXPA
// and one to \EXPC (3), a system only \EXPB knows. Both are probed systems of
// the client; \EXPA is the monitored one. Read through the hook's model dump
// and its grid cells, driven as a user clicks. One family pair and one client
// for every step, in order: the first drawing against the servers' own
// replies; a line down in \EXPB's simulator; \EXPA's path stopped and
// started again; the Bytes, Frames, States and None captions; probing of
// \EXPB switched off; the change of the monitored system.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "client/screens/tests/kavo_program.h"
#include "platform/auth/auth.h"
#include "platform/node/node.h"
#include "testing/kavo_server.h"
#include "testing/proc_fixture.h"

namespace {

const char kPassword[] = "Diagram-op-3";
const char kNet[] = "NETX";

// \EXPA's side: one path of two lines to \EXPB.
const char kNetworkA[] =
    "PATH $PB LDEV 100 NODE \\EXPB\n"
    "LINE $LAB1 PATH $PB LDEV 101 KIND CSM RATE 120 100\n"
    "LINE $LAB2 PATH $PB LDEV 102 KIND CSM RATE 80 75\n";
// \EXPB's side: the path back (two lines) and one of a line to \EXPC.
const char kNetworkB[] =
    "PATH $PA LDEV 100 NODE \\EXPA\n"
    "LINE $LBA1 PATH $PA LDEV 101 KIND CSM RATE 60 50\n"
    "LINE $LBA2 PATH $PA LDEV 102 KIND CSM RATE 40 30\n"
    "PATH $PC LDEV 200 NODE \\EXPC\n"
    "LINE $LBC1 PATH $PC LDEV 201 KIND CSM RATE 30 30\n";

QString Value(const QString& answer) { return KavoValue(answer); }
std::string Trim(const std::string& s) {
  const size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}
long long Num(const std::string& s) {
  std::string t;
  for (char c : s)
    if (c != ',' && c != ' ') t += c;
  try {
    return t.empty() ? -1 : std::stoll(t);
  } catch (...) {
    return -1;
  }
}
std::string At(const std::string& b, size_t off, size_t w) { return b.size() >= off + w ? b.substr(off, w) : ""; }
// A whole number with thousands separators, as the captions show it.
std::string Thousands(long long v) {
  std::string d = std::to_string(v), out;
  for (size_t i = 0; i < d.size(); ++i) {
    if (i && (d.size() - i) % 3 == 0) out += ',';
    out += d[i];
  }
  return out;
}

struct Family {
  std::unique_ptr<TestProcNode> node;
  TEST_KAVO_SERVER server;
  uint16_t port = 0;
  std::string log, home;
};

// One box or connector of the model dump.
struct Item {
  std::map<std::string, std::string> f;  // key=value up to the caption
  std::string caption, bytes, frames, states;
};

struct ExpandDiagramFamily : ::testing::Test {
  static inline std::unique_ptr<Family> a, b;
  static inline std::unique_ptr<QTemporaryDir> dir;
  static inline std::unique_ptr<QProcess> client;
  static inline QString sock;
  static inline std::string failed;
  static inline long long epoch_us = 0;

  static std::string StartFamily(Family& f, const char* name, const char* conf, const char* network,
                                 uint16_t other_port = 0) {
    f.node = std::make_unique<TestProcNode>(std::string("BACKEND cpu real\nBACKEND process real\n") + conf, name);
    ::chmod(f.node->root().c_str(), 0711);
    f.node->write_file("expand/network", network);
    f.node->write_file("sim/expand", "");
    f.port = TEST_FREE_PORT();
    while (f.port == other_port) f.port = TEST_FREE_PORT();
    f.log = f.node->root() + "/kavo-server.log";
    f.home = f.node->root() + "/log/home.txt";
    // The node clock four times as fast: the diagram follows the simulated
    // network's passes and rates, which run on the node's clock. Both
    // families keep one node time (one epoch).
    f.server.clock_scale = 4;
    f.server.clock_epoch_us = epoch_us;
    return f.server.start(KAVO_SERVER_SCRIPT, KAVO_BUILD_DIR, f.node->root(), f.port, f.log, f.home,
                          {"--conf", "interval 5", "--conf", std::string("expand-network-name ") + kNet, "--conf",
                           "expand-update-interval 10", "--conf", "expand-update-interval-err 10", "--conf",
                           "expand-io-delay 0"});
  }

  static void SetUpTestSuite() {
    epoch_us = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    a = std::make_unique<Family>();
    b = std::make_unique<Family>();
    failed = StartFamily(*a, "\\EXPA", "NODE-NUMBER 1\nREMOTE-NODE 2 \\EXPB\n", kNetworkA);
    if (failed.empty()) {
      std::string err;
      NODE_SET_CURRENT(a->node->root(), &err);
      if (AUTH_SET_PASSWORD("SUPER.SUPER", kPassword, std::strlen(kPassword)) != 0) failed = "no password";
    }
    if (failed.empty())
      failed = StartFamily(*b, "\\EXPB", "NODE-NUMBER 2\nREMOTE-NODE 1 \\EXPA\nREMOTE-NODE 3 \\EXPC\n", kNetworkB, a->port);
    if (!failed.empty()) return;
    dir = std::make_unique<QTemporaryDir>();
    QString ini = "[User Settings]\r\nExist=TRUE\r\nRefresh Rate=1\r\nCollector Count=2\r\n";
    ini += QString("[Collector_Default]\r\nAddr=127.0.0.1\r\nPort=%1\r\nName=\\EXPA\r\n").arg(a->port);
    ini += QString("[Collector_1]\r\nAddr=127.0.0.1\r\nPort=%1\r\nName=\\EXPA\r\nProbe=TRUE\r\n").arg(a->port);
    ini += QString("[Collector_2]\r\nAddr=127.0.0.1\r\nPort=%1\r\nName=\\EXPB\r\nProbe=TRUE\r\n").arg(b->port);
    client = std::make_unique<QProcess>();
    client->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (!KavoStartWith(*client, dir->path(), ini.toLatin1(), {}, &sock)) failed = "the client did not start";
  }
  static void TearDownTestSuite() {
    if (client) KavoClose(*client, sock);
    client.reset();
    for (auto* f : {&a, &b})
      if (*f && (*f)->server.pid > 0) {
        EXPECT_TRUE((*f)->server.stop()) << KavoSlurp((*f)->log);
      }
    a.reset();
    b.reset();
    dir.reset();
  }
  void SetUp() override {
    if (!failed.empty()) FAIL() << "the families did not start: " << failed;
  }

  static QString Ask(const QString& line) { return Value(KavoAsk(sock, line)); }
  static void Do(const QString& line) { EXPECT_EQ(KavoAsk(sock, line), "ok") << line.toStdString(); }
  static QString Until(const QString& line, int ms, const std::function<bool(const QString&)>& ok) {
    return KavoValueUntil(sock, line, ms, ok);
  }
  // Waits (the event loop running) until ok() holds or ms have passed.
  static bool Wait(int ms, const std::function<bool()>& ok) { return KavoWaitUntil(sock, ms, ok); }
  static void Sim(Family& f, const std::string& line) {
    std::ofstream out(f.node->root() + "/sim/expand", std::ios::app);
    out << line << "\n";
  }

  // The server's first reply to a request, as kavo-request prints it: its
  // data blocks (from offset 0, the header's 200 bytes blank), the end of
  // the phase left out.
  static std::vector<std::string> Reply(const Family& f, int code) {
    QProcess run;
    run.start(KAVO_REQUEST_PATH,
              {"--port", QString::number(f.port), "--code", QString::number(code), "--wait", "10000", "--data-hex"});
    std::vector<std::string> out;
    if (!run.waitForFinished(60000)) {
      run.kill();
      run.waitForFinished(5000);
      return out;
    }
    char error = ' ', stream = ' ';
    for (const QByteArray& line : run.readAllStandardOutput().split('\n')) {
      if (line.startsWith("block ")) error = stream = ' ';
      else if (line.startsWith("error_indicator ")) error = line.size() > 16 ? line[16] : ' ';
      else if (line.startsWith("flag_stream ")) stream = line.size() > 12 ? line[12] : ' ';
      else if (line.startsWith("data ")) {
        const std::string blk = std::string(200, ' ') + QByteArray::fromHex(line.mid(5)).toStdString();
        if (blk.size() > 252 && error == '0' && stream != '1' && blk[241] == '0') out.push_back(blk);
      }
    }
    return out;
  }
  // The rows of a grid: its cells col by col, header row left out; rows
  // without any text left out.
  static std::vector<std::vector<std::string>> Rows(const QString& grid, int cols) {
    std::vector<std::vector<std::string>> rows;
    const int n = Ask("rows " + grid).toInt();
    for (int r = 1; r < n; ++r) {
      std::vector<std::string> row;
      bool any = false;
      for (int c = 0; c < cols; ++c) {
        row.push_back(Trim(Ask(QString("cell %1 %2 %3").arg(grid).arg(c).arg(r)).toStdString()));
        any = any || !row.back().empty();
      }
      if (any) rows.push_back(row);
    }
    return rows;
  }
  // The model: its boxes and connectors by name; the panel's caption.
  static std::map<std::string, Item> Dump(std::string* caption = nullptr) {
    std::map<std::string, Item> items;
    const QString file = dir->filePath("expand.dump");
    if (!KavoAsk(sock, "expanddump " + file).startsWith("ok")) return items;
    std::ifstream in(file.toStdString());
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("panel caption=", 0) == 0) {
        if (caption) *caption = line.substr(14);
        continue;
      }
      const size_t sp = line.find(' '), sp2 = line.find(' ', sp + 1);
      if (sp == std::string::npos || sp2 == std::string::npos) continue;
      Item it;
      const size_t cap = line.find(" caption=");
      std::string head = line.substr(sp2 + 1, cap == std::string::npos ? std::string::npos : cap - sp2 - 1);
      for (size_t p = 0; p < head.size();) {
        size_t e = head.find(' ', p);
        if (e == std::string::npos) e = head.size();
        const std::string kv = head.substr(p, e - p);
        const size_t eq = kv.find('=');
        if (eq != std::string::npos) it.f[kv.substr(0, eq)] = kv.substr(eq + 1);
        p = e + 1;
      }
      if (cap != std::string::npos) {
        std::string rest = line.substr(cap + 9);
        const size_t b1 = rest.find(" | bytes="), f1 = rest.find(" | frames="), s1 = rest.find(" | states=");
        if (b1 != std::string::npos && f1 != std::string::npos && s1 != std::string::npos) {
          it.caption = rest.substr(0, b1);
          it.bytes = rest.substr(b1 + 9, f1 - b1 - 9);
          it.frames = rest.substr(f1 + 10, s1 - f1 - 10);
          it.states = rest.substr(s1 + 10);
        } else {
          it.caption = rest;
        }
      }
      items[line.substr(sp + 1, sp2 - sp - 1)] = it;
    }
    return items;
  }
  static Item Con(const char* name) {
    auto d = Dump();
    return d.count(name) ? d[name] : Item{};
  }
  static bool Visible(const Item& it) { return it.f.count("visible") && it.f.at("visible") == "1"; }
  // The colour family of a connector: its list's red and green (the blue is
  // the connection's own entry).
  static std::string Hue(const Item& it) {
    const std::string c = it.f.count("color") ? it.f.at("color") : "";
    return c.size() == 7 ? c.substr(0, 5) : c;
  }
  static bool Show(std::initializer_list<const char*> sheets) {
    for (const char* s : sheets)
      if (KavoAsk(sock, QString("click ") + s) != "ok") return false;
    return true;
  }
  static void ShowDiagram() { ASSERT_TRUE(Show({"SubSys_TabSheet_Expand", "Expand_TabSheet_Diagram"})); }

  // The grids against the servers' replies.
  using Set = std::set<std::vector<std::string>>;
  static Set ServerSystems() {
    Set s;
    for (const Family* f : {a.get(), b.get()})
      for (const std::string& blk : Reply(*f, 340))
        s.insert({std::to_string(Num(At(blk, 252, 10))), Trim(At(blk, 262, 8)), At(blk, 309, 1) == "T" ? "YES" : "NO"});
    return s;
  }
  static Set GridSystems() {
    Set s;
    for (const auto& r : Rows("EDS_KavoGrid", 4))
      if (r[0] == kNet) s.insert({std::to_string(Num(r[2])), r[1], r[3]});
    return s;
  }
  static Set ServerPaths() {
    Set s;
    for (const Family* f : {a.get(), b.get()})
      for (const std::string& blk : Reply(*f, 341))
        s.insert({std::to_string(Num(At(blk, 270, 10))), Trim(At(blk, 252, 8)), std::to_string(Num(At(blk, 260, 10))),
                  Trim(At(blk, 281, 30)), std::to_string(Num(At(blk, 311, 5)))});
    return s;
  }
  static Set GridPaths(const std::string& origin = "") {
    Set s;
    for (const auto& r : Rows("EDP_KavoGrid", 8))
      if (origin.empty() || std::to_string(Num(r[3])) == origin)
        s.insert({std::to_string(Num(r[3])), r[1], std::to_string(Num(r[5])), r[6], std::to_string(Num(r[7]))});
    return s;
  }
  // 348 rows with the origin of the answering server.
  static Set ServerLines() {
    Set s;
    for (const Family* f : {a.get(), b.get()}) {
      const std::string origin = f == a.get() ? "1" : "2";
      for (const std::string& blk : Reply(*f, 348))
        s.insert({origin, Trim(At(blk, 252, 8)), Trim(At(blk, 269, 30)), Trim(At(blk, 260, 8))});
    }
    return s;
  }
  static Set GridLines() {
    Set s;
    for (const auto& r : Rows("EDL_KavoGrid", 6)) s.insert({std::to_string(Num(r[3])), r[1], r[4], r[5]});
    return s;
  }
  // 361: origin, line, path, frames and bytes sent per second.
  static Set ServerRates() {
    Set s;
    for (const Family* f : {a.get(), b.get()}) {
      const std::string origin = f == a.get() ? "1" : "2";
      for (const std::string& blk : Reply(*f, 361))
        s.insert({origin, Trim(At(blk, 252, 8)), Trim(At(blk, 260, 8)), std::to_string(Num(At(blk, 288, 19))),
                  std::to_string(Num(At(blk, 326, 19)))});
    }
    return s;
  }
  static Set GridRates() {
    Set s;
    for (const auto& r : Rows("EDMC_KavoGrid", 10))
      s.insert({std::to_string(Num(r[4])), r[2], r[7], std::to_string(Num(r[8])), std::to_string(Num(r[9]))});
    return s;
  }
  // The overview's "NOT Up" lists: their data rows (the first is the title).
  static std::vector<std::string> NotUp(const char* list) {
    std::vector<std::string> out;
    const int n = Ask(QString("rows ") + list).toInt();
    for (int r = 1; r < n; ++r) out.push_back(Trim(Ask(QString("cell %1 2 %2").arg(list).arg(r)).toStdString()));
    return out;
  }

  static bool LogOn() {
    if (KavoAsk(sock, "set Security_Edit_UserId text SUPER.SUPER") != "ok") return false;
    if (KavoAsk(sock, QString("set Security_Edit_Password text ") + kPassword) != "ok") return false;
    if (KavoAsk(sock, "click Security_Button_Logon") != "ok") return false;
    return Until("get Main_Button_Security text", 30000, [](const QString& v) { return v == "SUPER.SUPER"; }) ==
           "SUPER.SUPER";
  }
  // A path action of the Paths list's menu, confirmed in the Perform Action panel.
  static void PathAction(const std::string& path, const char* item) {
    ASSERT_TRUE(Show({"SubSys_TabSheet_Expand", "Expand_TabSheet_Paths", "ExpandPath_TabSheet_Status"}));
    int row = -1;
    Wait(60000, [&] {
      const int n = Ask("rows EPS_KavoGrid").toInt();
      for (int r = 1; r < n; ++r)
        if (Ask(QString("cell EPS_KavoGrid 0 %1").arg(r)).trimmed().toStdString() == path) row = r;
      return row > 0;
    });
    ASSERT_GT(row, 0) << path;
    ASSERT_EQ(KavoAsk(sock, QString("rightclick EPS_KavoGrid 0 %1").arg(row)), "ok");
    ASSERT_EQ(KavoAsk(sock, QString("click ") + item), "ok");
    if (Ask("get Security_Panel visible") == "true") {
      ASSERT_TRUE(LogOn());
      Until("get Security_Panel visible", 10000, [](const QString& v) { return v == "false"; });
      ASSERT_TRUE(Show({"SubSys_TabSheet_Expand", "Expand_TabSheet_Paths", "ExpandPath_TabSheet_Status"}));
      ASSERT_EQ(KavoAsk(sock, QString("rightclick EPS_KavoGrid 0 %1").arg(row)), "ok");
      ASSERT_EQ(KavoAsk(sock, QString("click ") + item), "ok");
    }
    ASSERT_EQ(Ask("get PA_RzPanel_Action visible"), "true") << item;
    ASSERT_EQ(KavoAsk(sock, "click PA_RzButton_Doit"), "ok");
    EXPECT_EQ(Until("get PA_RzPanel_Action visible", 30000, [](const QString& v) { return v == "false"; }), "false")
        << Ask("get PA_Panel_Status text").toStdString();
  }

  void FirstDrawing();
  void LineDown();
  void PathDown();
  void Captions();
  void ProbingOff();
  void ChangeOfSystem();
};

const char kAB[] = "ED_Con_001_002_NETX";
const char kBC[] = "ED_Con_002_003_NETX";

// One box per system of both servers' 340 replies, apart from each other;
// one green solid connector per joined pair with its states label; the
// Connections grids as the servers answer 340, 341, 348 and 361; nothing in
// the overview's "NOT Up" lists but the systems the 340 replies call not
// accessible.
void ExpandDiagramFamily::FirstDrawing() {
  ShowDiagram();
  ASSERT_TRUE(Wait(120000, [] {
    auto d = Dump();
    return d.count("ED_Sys_3_NETX") && Visible(Con(kAB)) && Visible(Con(kBC)) && GridPaths().size() == 3;
  })) << KavoSlurp(a->home);
  // The servers may differ on a system's accessibility: the grid holds one
  // row per system with the accessibility one of them answered.
  const Set replies = ServerSystems();
  Set systems, grid = GridSystems();
  for (const auto& s : replies) systems.insert({s[0], s[1]});
  std::string said;
  for (const auto& s : replies) said += s[0] + " " + s[1] + " " + s[2] + "; ";
  ASSERT_EQ(systems.size(), 3u) << said;
  ASSERT_EQ(grid.size(), 3u) << said;
  for (const auto& g : grid) EXPECT_TRUE(replies.count(g)) << g[0] << " " << g[1] << " " << g[2] << " / " << said;
  std::map<std::string, Item> d = Dump();
  std::vector<std::tuple<int, int, int, int>> boxes;
  for (const auto& s : systems) {
    const std::string name = "ED_Sys_" + s[0] + "_" + kNet;
    ASSERT_TRUE(d.count(name)) << name;
    const Item& box = d[name];
    EXPECT_TRUE(Visible(box)) << name;
    EXPECT_EQ(box.caption, s[1] + " on " + kNet + " Network");
    boxes.emplace_back(std::stoi(box.f.at("x")), std::stoi(box.f.at("y")), std::stoi(box.f.at("w")),
                       std::stoi(box.f.at("h")));
  }
  // Free places: no box over another.
  for (size_t i = 0; i < boxes.size(); ++i)
    for (size_t j = i + 1; j < boxes.size(); ++j) {
      auto [x1, y1, w1, h1] = boxes[i];
      auto [x2, y2, w2, h2] = boxes[j];
      EXPECT_TRUE(x1 + w1 <= x2 || x2 + w2 <= x1 || y1 + h1 <= y2 || y2 + h2 <= y1) << i << " over " << j;
    }
  // The joined pairs: \EXPA-\EXPB (a path on each side, two lines each)
  // and \EXPB-\EXPC (\EXPB's path of one line).
  int cons = 0;
  for (const auto& [name, it] : d)
    if (name.rfind("ED_Con_", 0) == 0 && Visible(it)) ++cons;
  EXPECT_EQ(cons, 2);
  for (const auto& [name, states] : {std::pair<const char*, const char*>{kAB, "UP All Paths(1) and Lines(2) are UP"},
                                     {kBC, "UP All Paths(1) and Lines(1) are UP"}}) {
    SCOPED_TRACE(name);
    const Item& c = d[name];
    EXPECT_EQ(Hue(c), "#0080");
    EXPECT_EQ(c.f.at("style"), "solid");
    EXPECT_EQ(c.states, states);
    EXPECT_EQ(c.caption, states);
  }

  // The Connections grids.
  EXPECT_EQ(GridPaths(), ServerPaths());
  EXPECT_EQ(GridPaths().size(), 3u);
  Wait(60000, [] { return GridLines().size() == 5; });
  EXPECT_EQ(GridLines(), ServerLines());
  // Rates move with every pass of the servers: the grid shows the figures
  // of one pair of answers within a minute.
  Set server;
  EXPECT_TRUE(Wait(90000, [&] {
    server = ServerRates();
    return server.size() == 5 && GridRates() == server;
  })) << "grid and servers differ";

  // The overview's lists.
  EXPECT_TRUE(NotUp("EOP_StringAlignGrid").empty());
  EXPECT_TRUE(NotUp("EOL_StringAlignGrid").empty());
  // "Systems NOT Up" lists the systems whose row says not accessible. The
  // servers tell only their own system accessible (a remote node's
  // processors cannot be read on this platform), and each row holds the
  // last answer, so the list is read with the grid.
  std::set<std::string> not_accessible, listed;
  auto lists = [&] {
    not_accessible.clear();
    listed.clear();
    for (const auto& s : GridSystems())
      if (s[2] == "NO") not_accessible.insert(s[0]);
    for (const std::string& n : NotUp("EOS_StringAlignGrid")) listed.insert(std::to_string(Num(n)));
    return listed == not_accessible;
  };
  EXPECT_TRUE(Wait(30000, lists));
  EXPECT_EQ(listed, not_accessible);
  EXPECT_TRUE(not_accessible.count("3")) << "\\EXPC answers nobody";
}

// A line down in \EXPB's simulator: the pair's connector turns orange with
// "DEGRADED" and the line shows in "Lines NOT Up"; up again, green.
void ExpandDiagramFamily::LineDown() {
  Sim(*b, "LINE $LBA1 DOWN");
  EXPECT_TRUE(Wait(90000, [] { return Hue(Con(kAB)) == "#ff80"; })) << Con(kAB).f["color"];
  const Item c = Con(kAB);
  EXPECT_EQ(c.f.at("style"), "solid");
  EXPECT_EQ(c.states.rfind("DEGRADED", 0), 0u) << c.states;
  EXPECT_EQ(c.caption, c.states);
  EXPECT_EQ(Hue(Con(kBC)), "#0080") << "the other pair as it was";
  EXPECT_TRUE(Wait(30000, [] { return NotUp("EOL_StringAlignGrid") == std::vector<std::string>{"$LBA1"}; }));
  EXPECT_EQ(NotUp("EOL_StringAlignGrid"), std::vector<std::string>{"$LBA1"});
  EXPECT_EQ(NotUp("EOP_StringAlignGrid"), std::vector<std::string>{"$PA"});
  Sim(*b, "LINE $LBA1 UP");
  EXPECT_TRUE(Wait(90000, [] { return Hue(Con(kAB)) == "#0080"; })) << Con(kAB).f["color"];
  EXPECT_TRUE(Wait(30000, [] { return NotUp("EOL_StringAlignGrid").empty(); }));
  EXPECT_EQ(Con(kAB).states, "UP All Paths(1) and Lines(2) are UP");
}

// \EXPA's only path to \EXPB stopped (as an operator, from the Paths list):
// every path of that side down makes the connector red and long-dashed;
// started again, green and solid.
void ExpandDiagramFamily::PathDown() {
  PathAction("$PB", "EP_PopupItem_StopPath");
  ShowDiagram();
  EXPECT_TRUE(Wait(90000, [] { return Hue(Con(kAB)) == "#ff00"; })) << Con(kAB).f["color"];
  Item c = Con(kAB);
  EXPECT_EQ(c.f["style"], "dash");
  EXPECT_EQ(c.states.rfind("DOWN All Paths(1)", 0), 0u) << c.states;
  EXPECT_TRUE(Wait(30000, [] {
    const auto p = NotUp("EOP_StringAlignGrid");
    return std::count(p.begin(), p.end(), "$PB") == 1;
  }));
  PathAction("$PB", "EP_PopupItem_StartPath");
  ShowDiagram();
  EXPECT_TRUE(Wait(90000, [] {
    const Item k = Con(kAB);
    return Hue(k) == "#0080" && k.states == "UP All Paths(1) and Lines(2) are UP";
  })) << Con(kAB).states;
  c = Con(kAB);
  EXPECT_EQ(c.f["style"], "solid");
  EXPECT_TRUE(Wait(30000, [] { return NotUp("EOP_StringAlignGrid").empty() && NotUp("EOL_StringAlignGrid").empty(); }));
}

// "Bytes" and "Frames": the \EXPA-\EXPB caption carries the sums of the 361
// rows of each direction, the left box's first; "States" and "None" switch
// it back.
void ExpandDiagramFamily::Captions() {
  ShowDiagram();
  auto expected = [](int col) {
    auto d = Dump();
    const int x1 = std::stoi(d["ED_Sys_1_NETX"].f["x"]), x2 = std::stoi(d["ED_Sys_2_NETX"].f["x"]);
    const std::string left = x1 < x2 ? "1" : "2";
    long long from_left = 0, from_right = 0;
    for (const auto& r : Rows("EDMC_KavoGrid", 10)) {
      const std::string o = std::to_string(Num(r[4])), t = std::to_string(Num(r[6]));
      if (!((o == "1" && t == "2") || (o == "2" && t == "1"))) continue;
      (o == left ? from_left : from_right) += Num(r[col]);
    }
    return std::make_pair(Thousands(from_left), Thousands(from_right));
  };
  for (const auto& [button, col, unit] : {std::tuple<const char*, int, const char*>{"ED_SpeedButton_Bytes", 9, "byte"},
                                          {"ED_SpeedButton_Frames", 8, "frame"}}) {
    SCOPED_TRACE(button);
    Do(QString("click ") + button);
    std::string want;
    // The grid's figures and the caption are read apart: they agree once a
    // pass has not moved them in between.
    EXPECT_TRUE(Wait(60000, [&, c = col, u = unit] {
      const auto [l, r] = expected(c);
      want = ">> " + l + " " + u + "/sec " + r + " <<";
      return Con(kAB).caption == want && expected(c) == std::make_pair(l, r);
    })) << Con(kAB).caption << " / " << want;
    EXPECT_NE(want, std::string(">> 0 ") + unit + "/sec 0 <<");
  }
  Do("click ED_SpeedButton_State");
  EXPECT_EQ(Con(kAB).caption, "UP All Paths(1) and Lines(2) are UP");
  EXPECT_EQ(Con(kBC).caption, "UP All Paths(1) and Lines(1) are UP");
  Do("click ED_SpeedButton_None");
  EXPECT_EQ(Con(kAB).caption, "");
  EXPECT_EQ(Con(kBC).caption, "");
  Do("click ED_SpeedButton_State");
}

// Probing of \EXPB switched off on the all-systems screen: its path, line
// and rate rows go, and with them the connector only \EXPB reported; the
// pair that \EXPA reports stays.
void ExpandDiagramFamily::ProbingOff() {
  Do("click Systems_TabSheet_Basic");
  ASSERT_EQ(Until("get AS_StringAlignGrid enabled", 30000, [](const QString& v) { return v == "true"; }), "true");
  ASSERT_EQ(Ask("cell AS_StringAlignGrid 1 2"), "\\EXPB");
  ASSERT_EQ(Ask("cell AS_StringAlignGrid 0 2"), "X");
  Do("leftclick AS_StringAlignGrid 0 2");
  EXPECT_EQ(Ask("cell AS_StringAlignGrid 0 2"), "");
  auto rows_of_b = [] {
    int n = 0;
    for (const char* g : {"EDP2_KavoGrid", "EDL2_KavoGrid", "EDMC_KavoGrid"})
      for (const auto& r : Rows(g, 1)) n += r[0].rfind(std::string(kNet) + "_2_", 0) == 0;
    return n;
  };
  EXPECT_TRUE(Wait(30000, [&] { return rows_of_b() == 0; }));
  QThread::msleep(6000);  // a probe cycle: nothing of \EXPB comes back
  EXPECT_EQ(rows_of_b(), 0);
  EXPECT_EQ(GridPaths(), GridPaths("1"));
  for (const auto& l : GridLines()) EXPECT_EQ(l[0], "1") << l[1];
  for (const auto& r : GridRates()) EXPECT_EQ(r[0], "1") << r[1];
  EXPECT_FALSE(Visible(Con(kBC)));
  EXPECT_TRUE(Visible(Con(kAB)));
  EXPECT_EQ(Hue(Con(kAB)), "#0080");
}

// A change of the monitored system (to \EXPB, whose probing is off): the
// diagram is reset (its scale back at 10: the empty diagram with "Requesting
// Data" lasts only until the new system's first probe replies), and the
// probes go out again: \EXPB's own rows and its connector to \EXPC come back.
void ExpandDiagramFamily::ChangeOfSystem() {
  ShowDiagram();
  Do("set ED_TrackBar value 5");
  EXPECT_TRUE(Wait(30000, [] { return Dump()["ED_Sys_1_NETX"].f["w"] == "50"; })) << Dump()["ED_Sys_1_NETX"].f["w"];
  Do("click Systems_TabSheet_Basic");
  ASSERT_EQ(Until("get AS_StringAlignGrid enabled", 30000, [](const QString& v) { return v == "true"; }), "true");
  Do("leftclick AS_StringAlignGrid 1 2");
  EXPECT_EQ(Until("get SO_Panel_Name text", 60000, [](const QString& v) { return v == "\\EXPB"; }), "\\EXPB");
  EXPECT_EQ(Until("get ED_TrackBar value", 30000, [](const QString& v) { return v == "10"; }), "10");
  ShowDiagram();  // the diagram is redrawn while its page shows
  auto rows_of_b = [] {
    int n = 0;
    for (const auto& r : Rows("EDP2_KavoGrid", 1)) n += r[0].rfind(std::string(kNet) + "_2_", 0) == 0;
    return n;
  };
  std::string caption;
  EXPECT_TRUE(Wait(120000, [&] {
    auto d = Dump(&caption);
    return rows_of_b() == 2 && d.count("ED_Sys_1_NETX") && d.count("ED_Sys_2_NETX") && d.count("ED_Sys_3_NETX") &&
           Visible(Con(kAB)) && Visible(Con(kBC)) && d["ED_Sys_1_NETX"].f["w"] == "100";
  })) << rows_of_b() << " paths of \\EXPB\n" << KavoSlurp(dir->filePath("expand.dump").toStdString());
  EXPECT_EQ(caption, "");
  EXPECT_EQ(Hue(Con(kBC)), "#0080");
}

TEST_F(ExpandDiagramFamily, TheDiagramFollowsTwoServersNetworks) {
  struct Step {
    const char* Name;
    void (ExpandDiagramFamily::*Run)();
  };
  const Step steps[] = {{"first drawing", &ExpandDiagramFamily::FirstDrawing},
                        {"line down", &ExpandDiagramFamily::LineDown},
                        {"path down", &ExpandDiagramFamily::PathDown},
                        {"captions", &ExpandDiagramFamily::Captions},
                        {"probing off", &ExpandDiagramFamily::ProbingOff},
                        {"change of system", &ExpandDiagramFamily::ChangeOfSystem}};
  for (const Step& st : steps) {
    SCOPED_TRACE(st.Name);
    (this->*st.Run)();
    if (HasFatalFailure()) return;
  }
}

}  // namespace
