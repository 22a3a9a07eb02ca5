// The built KAVO's Expand screens against a kavo-server node whose simulated
// Expand network has two paths and a line of every kind, read and driven
// through the automation hook. One family and one client serve every case,
// in order: the first visit of an Expand page and its nine standing
// requests; the overview, $NCP and $ZEXP labels against the server's own
// replies; the line and path lists; a line taken down in the simulator; the
// line and $NCP alters through the Perform Action panel, first without and
// then with a logon; the nine again after the client reconnects; and the
// only line of a type removed from the network, which hides that type's tabs.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "client/net/tests/expand_network.h"
#include "client/screens/tests/kavo_program.h"
#include "client/screens/tests/request_relay.h"
#include "platform/auth/auth.h"
#include "subsys/znet/tests/znet_walk_client.h"
#include "testing/kavo_server.h"
#include "testing/proc_fixture.h"
#include "wire/layouts/wire_layouts.h"
#include "wire/wire_header.h"

namespace {

const char kPassword[] = "Expand-op-7";
const std::vector<int> kNine = {346, 342, 343, 344, 347, 350, 356, 345, 349};
const std::set<std::string> kLines = {"$LEX21", "$LEX22", "$LEX23", "$LEX31", "$LEX32", "$LEX33"};

std::string Slurp(const std::string& path) { return KavoSlurp(path); }
QString Value(const QString& answer) { return KavoValue(answer); }
std::string Trim(const std::string& s) {
  const size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}
// A number field as the screens show it: without its leading zeros.
std::string Number(const std::string& s) {
  std::string t = Trim(s);
  const size_t nz = t.find_first_not_of('0');
  return nz == std::string::npos ? (t.empty() ? t : "0") : t.substr(nz);
}
std::string Field(const std::string& block, const WIRE_FIELD& f, int i = 0) {
  return block.size() >= static_cast<size_t>(f.at(i) + f.width) ? block.substr(f.at(i), f.width) : std::string();
}
bool IsExpand(int code) { return code >= 340 && code <= 372; }

struct ExpandProgram : ::testing::Test {
  static inline std::unique_ptr<TestProcNode> node;
  static inline std::unique_ptr<TEST_KAVO_SERVER> server;
  static inline std::unique_ptr<TRequestRelay> relay;
  static inline std::unique_ptr<QTemporaryDir> dir;
  static inline std::unique_ptr<QProcess> client;
  static inline QString sock;
  static inline std::string log, home;
  static inline uint16_t port = 0;
  static inline std::string failed;  // why the suite could not start

  static void SetUpTestSuite() {
    node = std::make_unique<TestProcNode>(
        std::string("BACKEND cpu real\nBACKEND process real\n") + kExpandTestNodes, "\\EXP1");
    ::chmod(node->root().c_str(), 0711);
    if (AUTH_SET_PASSWORD("SUPER.SUPER", kPassword, std::strlen(kPassword)) != 0) failed = "no password";
    node->write_file("expand/network", kExpandTestNetwork);
    node->write_file("sim/expand", "");
    port = TEST_FREE_PORT();
    log = node->root() + "/kavo-server.log";
    home = node->root() + "/log/home.txt";
    server = std::make_unique<TEST_KAVO_SERVER>();
    // The node clock four times as fast: the screens follow the node's
    // passes and states, not the host's rates.
    server->clock_scale = 4;
    // Timed passes every 10 s (2.5 s of real time); the EMS monitor wakes
    // the provider sooner.
    std::string why = server->start(KAVO_SERVER_SCRIPT, KAVO_BUILD_DIR, node->root(), port, log, home,
                                    {"--conf", "interval 5", "--conf", "expand-update-interval 10", "--conf",
                                     "expand-update-interval-err 10", "--conf", "expand-io-delay 0"});
    if (!why.empty()) {
      failed = why;
      return;
    }
    relay = std::make_unique<TRequestRelay>(port);
    dir = std::make_unique<QTemporaryDir>();
    client = std::make_unique<QProcess>();
    client->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (!KavoStart(*client, dir->path(), relay->Port(), "EXP1", &sock)) failed = "the client did not start";
  }
  static void TearDownTestSuite() {
    if (client && client->state() != QProcess::NotRunning) {
      KavoAsk(sock, "close");
      if (!client->waitForFinished(20000)) client->kill();
      client->waitForFinished(5000);
    }
    client.reset();
    relay.reset();
    if (server && server->pid > 0) {
      EXPECT_TRUE(server->stop()) << Slurp(log);
    }
    server.reset();
    node.reset();
    dir.reset();
  }
  void SetUp() override {
    if (!failed.empty()) FAIL() << "the family did not start: " << failed;
  }

  static QString Ask(const QString& line) { return Value(KavoAsk(sock, line)); }
  static QString Until(const QString& line, int ms, const std::function<bool(const QString&)>& ok) {
    return Value(KavoAskUntil(sock, line, ms, [&](const QString& v) { return ok(Value(v)); }));
  }
  static bool Visible(const QString& name) { return Ask("get " + name + " visible") == "true"; }
  static void Sim(const std::string& line) {
    std::ofstream out(node->root() + "/sim/expand", std::ios::app);
    out << line << "\n";
  }
  // The server's first reply to a standing request of its own connection:
  // its blocks (the data blocks, the end-of-phase block left out).
  static std::vector<std::string> Reply(int code) {
    using namespace znettest;
    std::string r = request(code, "", "EXPAND-PROGRAM");
    r.pop_back();
    r.replace(0, 6, digits(static_cast<long>(r.size()), 6));
    CLIENT c;
    c.port = port;
    WALK w = c.walk(r, 30000, nullptr, [](const std::string&) { return true; });
    std::vector<std::string> out;
    for (const std::string& b : w.blocks)
      if (b.size() > 241 && b[HS_ERROR_INDICATOR] == '0' && b[HS_FLAG_STREAM] != '1' && b[241] == '0') out.push_back(b);
    return out;
  }
  // The rows of a grid by the name in its first column.
  static std::map<std::string, int> RowsByName(const QString& grid) {
    std::map<std::string, int> rows;
    const int n = Ask("rows " + grid).toInt();
    for (int r = 1; r < n; ++r) {
      const std::string name = Ask(QString("cell %1 0 %2").arg(grid).arg(r)).trimmed().toStdString();
      if (!name.empty()) rows[name] = r;
    }
    return rows;
  }
  static std::set<std::string> Names(const QString& grid) {
    std::set<std::string> s;
    for (const auto& [name, row] : RowsByName(grid)) s.insert(name);
    return s;
  }
  // The text and the font colour of a named row's cell (empty when the row is not there).
  static std::pair<QString, QString> CellOf(const QString& grid, const std::string& name, int col) {
    auto rows = RowsByName(grid);
    if (!rows.count(name)) return {};
    const int r = rows[name];
    return {Ask(QString("cell %1 %2 %3").arg(grid).arg(col).arg(r)).trimmed(),
            Ask(QString("cellcolor %1 %2 %3").arg(grid).arg(col).arg(r)).section(' ', 1)};
  }
  static bool Show(std::initializer_list<const char*> sheets) {
    for (const char* s : sheets)
      if (KavoAsk(sock, QString("click ") + s) != "ok") return false;
    return true;
  }
  // The steps, in the order they run.
  void FirstVisit();
  void Lists();
  void LineDown();
  void Alters();
  void Reconnection();
  void TypeRemoved();

  static std::vector<int> ExpandCodes() {
    std::vector<int> c;
    for (int code : relay->Codes())
      if (IsExpand(code)) c.push_back(code);
    return c;
  }
  // The Expand requests the client built itself (the echoes that park the
  // standing requests again left out).
  static std::vector<int> OwnExpandCodes() {
    std::vector<int> c;
    for (int code : relay->OwnCodes())
      if (IsExpand(code)) c.push_back(code);
    return c;
  }
};

// Nothing of Expand is asked before its pages are shown; the first visit
// sends the nine standing requests in order, and the overview, $NCP and
// $ZEXP labels show the fields of the server's replies.
void ExpandProgram::FirstVisit() {
  // The connection's own requests come first, then a quiet moment.
  KavoAskUntil(sock, "page", 60000, [](const QString&) { return relay->Codes().size() >= 2; });
  QThread::msleep(3000);
  EXPECT_TRUE(ExpandCodes().empty()) << "an Expand request before any Expand page was shown";

  ASSERT_TRUE(Show({"SubSys_TabSheet_Expand", "Expand_TabSheet_Overview"}));
  const QString lines = Until("get EO_RzLabel_LineCount text", 90000, [](const QString& v) { return v.trimmed() == "6"; });
  ASSERT_EQ(lines.trimmed(), "6") << Slurp(home);
  std::vector<int> sent = ExpandCodes();
  ASSERT_GE(sent.size(), kNine.size());
  EXPECT_EQ(std::vector<int>(sent.begin(), sent.begin() + 9), kNine);

  // The overview against 346.
  std::vector<std::string> eo = Reply(346);
  ASSERT_FALSE(eo.empty());
  struct Row {
    const char* Label;
    const WIRE_FIELD& Field;
  };
  const Row counts[] = {{"EO_RzLabel_SystemNumber", L346::LOCAL_SYSTEM}, {"EO_RzLabel_PathCount", L346::PATHS},
                        {"EO_RzLabel_PathDown", L346::PATHS_DOWN},       {"EO_RzLabel_PathDegraded", L346::PATHS_DEGRADED},
                        {"EO_RzLabel_LineCount", L346::LINES},           {"EO_RzLabel_LineDown", L346::LINES_DOWN},
                        {"EO_RzLabel_LineNotConnected", L346::LINES_DEGRADED}};
  for (const Row& r : counts)
    EXPECT_EQ(Ask(QString("get %1 text").arg(r.Label)).trimmed().toStdString(), Number(Field(eo[0], r.Field))) << r.Label;
  EXPECT_EQ(Ask("get EO_RzLabel_SystemName text").toStdString(), Trim(Field(eo[0], L346::LOCAL_NAME)));
  EXPECT_EQ(Ask("get EO_RzLabel_SystemName text"), "\\EXP1");
  EXPECT_EQ(Ask("get EO_RzLabel_ExpandAvailabel text"), "Expand is Available");
  EXPECT_EQ(Ask("get EO_RzLabel_ZexpRunning text"), "$ZEXP is Running");
  EXPECT_EQ(Ask("get EO_RzLabel_NcpRunning text"), "$NCP is Running");
  EXPECT_EQ(Ask("get EO_RzLabel_LineDown kavoFore"), Ask("get EO_RzLabel_LineCount kavoFore")) << "nothing down";

  // $NCP against 345: numbers without their zeros, texts trimmed, switches ON/OFF.
  std::vector<std::string> en = Reply(345);
  ASSERT_FALSE(en.empty());
  struct NcpRow {
    const char* Label;
    const WIRE_FIELD& Field;
    int Index;
    char How;  // N number, T text, F flag
  };
  const NcpRow ncp[] = {{"EN_RzLabel_MaxSystemNbr", L345::NCP_SYSTEM, 0, 'N'},
                        {"EN_RzLabel_Algorithm", L345::ROUTING_TEXT, 0, 'T'},
                        {"EN_RzLabel_AutoMapTimer", L345::FLAG4, 0, 'F'},
                        {"EN_RzLabel_ConnectTime", L345::TIMER6, 0, 'T'},
                        {"EN_RzLabel_FrameSize", L345::WORDS10, 0, 'N'},
                        {"EN_RzLabel_MaxTimeouts", L345::WORDS10, 1, 'N'},
                        {"EN_RzLabel_MaxConnects", L345::WORDS10, 2, 'N'},
                        {"EN_RzLabel_NetworkDiameter", L345::WORDS10, 3, 'N'},
                        {"EN_RzLabel_AbortTimer", L345::TIMER18, 0, 'T'},
                        {"EN_RzLabel_Msg43", L345::FLAGS22, 0, 'F'},
                        {"EN_RzLabel_Msg46", L345::FLAGS22, 3, 'F'},
                        {"EN_RzLabel_Msg48", L345::FLAGS22, 5, 'F'},
                        {"EN_RzLabel_Msg49", L345::FLAGS22, 6, 'F'},
                        {"EN_RzLabel_AutRebal", L345::FLAG38, 0, 'F'},
                        {"EN_RzLabel_TraceFile", L345::FILE_NAME, 0, 'T'}};
  Until("get EN_RzLabel_Msg43 text", 30000, [](const QString& v) { return !v.isEmpty(); });
  for (const NcpRow& r : ncp) {
    const std::string f = Field(en[0], r.Field, r.Index);
    const std::string want = r.How == 'N' ? Number(f) : r.How == 'T' ? Trim(f)
                             : (f == "T" ? "ON" : f == " " ? "" : "OFF");  // a flag not known stays blank
    EXPECT_EQ(Ask(QString("get %1 text").arg(r.Label)).trimmed().toStdString(), want) << r.Label;
  }

  // $ZEXP against 349: the manager's CPU,PIN.
  std::vector<std::string> ez = Reply(349);
  ASSERT_FALSE(ez.empty());
  const QString ppid = Until("get EZ_RzLabel_PPID text", 30000, [](const QString& v) { return v.size() > 1; });
  EXPECT_EQ(ppid.toStdString(), Number(ez[0].substr(300, 2)) + "," + Number(ez[0].substr(302, 5)));
  EXPECT_FALSE(Ask("get EZ_RzLabel_SampleTime text").trimmed().isEmpty());
  // The stand-in's resources fill the table: a plain row, a pool's own
  // figures and the request count.
  for (const char* label : {"EZ_RzLabel_Tcbs_Configured", "EZ_RzLabel_BufPool_Allocated",
                            "EZ_RzLabel_MsgPool_BlockSz", "EZ_RzLabel_Requests"})
    EXPECT_FALSE(Ask(QString("get %1 text").arg(label)).trimmed().isEmpty()) << label;
}

// The line and path lists hold exactly the node's lines and paths (as the
// server's 347, 350 and 342 list them), one grid per line type that has
// lines, and the states in their colours.
void ExpandProgram::Lists() {
  ASSERT_TRUE(Show({"SubSys_TabSheet_Expand", "Expand_TabSheet_Lines", "ExpandLine_TabSheet_Status"}));
  Until("rows ELS_KavoGrid", 60000, [](const QString& v) { return v.toInt() == 7; });
  EXPECT_EQ(Names("ELS_KavoGrid"), kLines);
  std::set<std::string> server_lines;
  for (const std::string& b : Reply(347)) server_lines.insert(Trim(Field(b, L347::LINE_NAME)));
  EXPECT_EQ(Names("ELS_KavoGrid"), server_lines);
  for (const std::string& name : kLines) {
    auto [state, fore] = CellOf("ELS_KavoGrid", name, 2);
    EXPECT_EQ(state, "STARTED") << name;
    EXPECT_NE(fore, "#ff0000") << name;
  }
  // Info and Stats: a grid per kind, each with its lines (NCSM has no
  // information member, so it has Stats only). The NCSM line comes before
  // the NAM, TCP/IP and ATM ones: their statistics come in the same walk.
  ASSERT_TRUE(Show({"ExpandLine_TabSheet_Info"}));
  const std::map<QString, std::set<std::string>> kinds = {
      {"ELI_CSM_KavoGrid", {"$LEX21", "$LEX22"}}, {"ELI_NAM_KavoGrid", {"$LEX31"}},
      {"ELI_TCP_KavoGrid", {"$LEX32"}},           {"ELI_ATM_KavoGrid", {"$LEX33"}},
      {"ELT_CSM_KavoGrid", {"$LEX21", "$LEX22"}}, {"ELT_NCSM_KavoGrid", {"$LEX23"}},
      {"ELT_NAM_KavoGrid", {"$LEX31"}},           {"ELT_TCP_KavoGrid", {"$LEX32"}},
      {"ELT_ATM_KavoGrid", {"$LEX33"}}};
  for (const auto& [grid, names] : kinds) {
    KavoAskUntil(sock, "page", 30000, [&, g = grid, n = names](const QString&) { return Names(g) == n; });
    EXPECT_EQ(Names(grid), names) << grid.toStdString();
  }
  std::set<std::string> info;
  for (const std::string& b : Reply(350)) info.insert(Trim(Field(b, L350::LINE_NAME)));
  EXPECT_EQ(info, (std::set<std::string>{"$LEX21", "$LEX22", "$LEX31", "$LEX32", "$LEX33"}));

  // Paths.
  ASSERT_TRUE(Show({"Expand_TabSheet_Paths", "ExpandPath_TabSheet_Status"}));
  Until("rows EPS_KavoGrid", 30000, [](const QString& v) { return v.toInt() == 3; });
  std::set<std::string> paths;
  for (const std::string& b : Reply(342)) paths.insert(Trim(Field(b, L342::PATH_NAME)));
  EXPECT_EQ(paths, (std::set<std::string>{"$PEX2", "$PEX3"}));
  EXPECT_EQ(Names("EPS_KavoGrid"), paths);
  // The information and statistics lists come with replies of their own.
  for (const QString grid : {"EPI_KavoGrid", "EPT_KavoGrid"}) {
    KavoAskUntil(sock, "page", 60000, [&](const QString&) { return Names(grid) == paths; });
    EXPECT_EQ(Names(grid), paths) << grid.toStdString();
  }
  for (const std::string& p : paths) EXPECT_EQ(CellOf("EPS_KavoGrid", p, 1).first, "STARTED") << p;
  // The line drop-down of the detail page holds every line once.
  EXPECT_EQ(Ask("get ELD_RzComboBox_LineName count").toInt(), 6);
}

// A line taken down in the simulator shows in the status list in red and in
// the overview's down count, from the standing requests alone; up again, it
// goes back.
void ExpandProgram::LineDown() {
  ASSERT_TRUE(Show({"SubSys_TabSheet_Expand", "Expand_TabSheet_Lines", "ExpandLine_TabSheet_Status"}));
  Until("rows ELS_KavoGrid", 60000, [](const QString& v) { return v.toInt() == 7; });
  Sim("LINE $LEX21 DOWN");
  auto down = [] { return CellOf("ELS_KavoGrid", "$LEX21", 2); };
  KavoAskUntil(sock, "page", 60000, [&](const QString&) { return !down().first.isEmpty() && down().first != "STARTED"; });
  auto [state, fore] = down();
  EXPECT_NE(state, "STARTED") << "not down within 60 s";
  EXPECT_EQ(fore, "#ff0000");
  EXPECT_EQ(CellOf("ELS_KavoGrid", "$LEX22", 2).first, "STARTED") << "only the line taken down";
  EXPECT_EQ(Until("get EO_RzLabel_LineDown text", 30000, [](const QString& v) { return v.trimmed() == "1"; }).trimmed(), "1");
  EXPECT_EQ(Ask("get EO_RzLabel_LineDown kavoFore"), "#ff0000");
  Sim("LINE $LEX21 UP");
  KavoAskUntil(sock, "page", 60000, [&](const QString&) { return down().first == "STARTED"; });
  EXPECT_EQ(down().first, "STARTED") << "not up again within 60 s";
  EXPECT_EQ(Until("get EO_RzLabel_LineDown text", 30000, [](const QString& v) { return v.trimmed() == "0"; }).trimmed(), "0");
}

// Alters: without a logon the Security panel opens and nothing reaches the
// server; logged on as an operator, "Stop Line" and "Start Line" from the
// line grid's menu, confirmed in the Perform Action panel, change the
// line's state in the grid; a refused alter keeps the panel with the
// server's text; a $NCP message switched off and on shows in its label.
void ExpandProgram::Alters() {
  ASSERT_TRUE(Show({"SubSys_TabSheet_Expand", "Expand_TabSheet_Lines", "ExpandLine_TabSheet_Status"}));
  Until("rows ELS_KavoGrid", 60000, [](const QString& v) { return v.toInt() == 7; });
  auto menu_on = [](const std::string& name) {
    auto rows = RowsByName("ELS_KavoGrid");
    return rows.count(name) && KavoAsk(sock, QString("rightclick ELS_KavoGrid 0 %1").arg(rows[name])) == "ok";
  };
  auto state = [] { return CellOf("ELS_KavoGrid", "$LEX22", 2).first; };
  ASSERT_TRUE(menu_on("$LEX22"));
  EXPECT_EQ(Ask("get EL_PopupItem_StopLine text"), "$LEX22 - Stop Line");

  // Not logged on.
  ASSERT_EQ(KavoAsk(sock, "click EL_PopupItem_StopLine"), "ok");
  EXPECT_TRUE(Visible("Security_Panel"));
  EXPECT_FALSE(Visible("PA_RzPanel_Action"));
  ASSERT_TRUE(Show({"Expand_TabSheet_NCP"}));
  ASSERT_EQ(KavoAsk(sock, "press EN_RzLabel_Msg46 right"), "ok");
  ASSERT_EQ(KavoAsk(sock, "click EN_PopupItem_DisableMessage46"), "ok");
  QThread::msleep(1000);
  for (int code : {370, 371, 372}) EXPECT_EQ(relay->Count(code), 0) << code;

  // Logged on as SUPER.SUPER (the operator group).
  ASSERT_EQ(KavoAsk(sock, "set Security_Edit_UserId text SUPER.SUPER"), "ok");
  ASSERT_EQ(KavoAsk(sock, QString("set Security_Edit_Password text ") + kPassword), "ok");
  ASSERT_EQ(KavoAsk(sock, "click Security_Button_Logon"), "ok");
  ASSERT_EQ(Until("get Main_Button_Security text", 30000, [](const QString& v) { return v == "SUPER.SUPER"; }),
            "SUPER.SUPER");
  Until("get Security_Panel visible", 10000, [](const QString& v) { return v == "false"; });

  // Stop, confirmed in the panel: the line stops.
  ASSERT_TRUE(Show({"Expand_TabSheet_Lines", "ExpandLine_TabSheet_Status"}));
  auto act = [&](const char* item) {
    EXPECT_TRUE(menu_on("$LEX22"));
    EXPECT_EQ(KavoAsk(sock, QString("click ") + item), "ok");
    EXPECT_TRUE(Visible("PA_RzPanel_Action")) << item;
    EXPECT_EQ(KavoAsk(sock, "click PA_RzButton_Doit"), "ok");
  };
  act("EL_PopupItem_StopLine");
  EXPECT_EQ(Until("get PA_RzPanel_Action visible", 30000, [](const QString& v) { return v == "false"; }), "false")
      << Ask("get PA_Panel_Status text").toStdString();
  KavoAskUntil(sock, "page", 60000, [&](const QString&) { return state() == "STOPPED"; });
  EXPECT_EQ(state(), "STOPPED");
  EXPECT_EQ(CellOf("ELS_KavoGrid", "$LEX22", 2).second, "#ff0000");
  EXPECT_EQ(relay->Count(371), 1);

  // Stopped again: the server refuses; the panel stays with its text in red.
  act("EL_PopupItem_StopLine");
  const QString why = Until("get PA_Panel_Status text", 30000, [](const QString& v) { return !v.trimmed().isEmpty(); });
  EXPECT_TRUE(why.contains("Already in the requested state")) << why.toStdString();
  EXPECT_TRUE(Visible("PA_RzPanel_Action"));
  ASSERT_EQ(KavoAsk(sock, "click PA_RzButton_Cancel"), "ok");

  // Started again.
  act("EL_PopupItem_StartLine");
  Until("get PA_RzPanel_Action visible", 30000, [](const QString& v) { return v == "false"; });
  KavoAskUntil(sock, "page", 60000, [&](const QString&) { return state() == "STARTED"; });
  EXPECT_EQ(state(), "STARTED");

  // $NCP message 46 off, then on, each shown after the next $NCP reply.
  ASSERT_TRUE(Show({"Expand_TabSheet_NCP"}));
  for (const char* word : {"Disable", "Enable"}) {
    const QString want = QString(word) == "Disable" ? "OFF" : "ON";
    ASSERT_EQ(KavoAsk(sock, "press EN_RzLabel_Msg46 right"), "ok");
    ASSERT_EQ(KavoAsk(sock, QString("click EN_PopupItem_%1Message46").arg(word)), "ok");
    EXPECT_EQ(Until("get EN_RzLabel_Msg46 text", 60000, [&](const QString& v) { return v.trimmed() == want; }).trimmed(),
              want);
  }
  EXPECT_EQ(Ask("get EN_RzLabel_Msg43 text").trimmed(), "ON") << "the other switches as they were";
  EXPECT_EQ(relay->Count(372), 2);
}

// A reconnection sends the nine standing requests again.
void ExpandProgram::Reconnection() {
  const size_t before = ExpandCodes().size();
  const long handshakes = relay->Count(201);
  relay->Cut();
  KavoAskUntil(sock, "page", 90000, [&](const QString&) { return relay->Count(201) > handshakes; });
  KavoAskUntil(sock, "page", 30000, [&](const QString&) { return ExpandCodes().size() >= before + 9; });
  std::vector<int> after = ExpandCodes();
  std::vector<int> fresh(after.begin() + static_cast<long>(before), after.end());
  // The re-sends of the old connection may stand among them; the nine in order.
  std::vector<int> nine;
  for (int c : fresh)
    if (nine.size() < kNine.size() && c == kNine[nine.size()]) nine.push_back(c);
  EXPECT_EQ(nine, kNine);
}

// The handler of the network's only NAM line stopped: the line leaves the
// network, and with it the NAM tabs of the information and statistics lists
// (one of them the shown tab), from the standing requests alone; the other
// types' tabs stay.
void ExpandProgram::TypeRemoved() {
  auto tab = [](const char* sheet) { return KavoAsk(sock, QString("tabvisible ") + sheet).toStdString(); };
  const char* const kNam[] = {"ExpandLine_dxTabSheet_ELI_NAM", "ExpandLine_dxTabSheet_ELT_NAM"};
  const char* const kStay[] = {"ExpandLine_dxTabSheet_ELI_CSM",  "ExpandLine_dxTabSheet_ELI_TCP",
                               "ExpandLine_dxTabSheet_ELI_ATM",  "ExpandLine_dxTabSheet_ELT_CSM",
                               "ExpandLine_dxTabSheet_ELT_NCSM", "ExpandLine_dxTabSheet_ELT_TCP",
                               "ExpandLine_dxTabSheet_ELT_ATM"};
  // The lists as the reconnection left them.
  ASSERT_TRUE(Show({"SubSys_TabSheet_Expand", "Expand_TabSheet_Lines", "ExpandLine_TabSheet_Status"}));
  Until("rows ELS_KavoGrid", 60000, [](const QString& v) { return v.toInt() == 7; });
  ASSERT_EQ(Names("ELS_KavoGrid"), kLines);
  KavoAskUntil(sock, "page", 60000, [&](const QString&) {
    for (const char* t : kNam)
      if (tab(t) != "ok true") return false;
    return Names("ELI_NAM_KavoGrid").count("$LEX31") && Names("ELT_NAM_KavoGrid").count("$LEX31");
  });
  for (const char* t : kNam) ASSERT_EQ(tab(t), "ok true") << t;
  for (const char* t : kStay) ASSERT_EQ(tab(t), "ok true") << t;
  ASSERT_TRUE(Show({"ExpandLine_TabSheet_Info", "ExpandLine_dxTabSheet_ELI_NAM"}));
  ASSERT_TRUE(Visible("ExpandLine_dxTabSheet_ELI_NAM"));
  // The client's own requests so far, after a quiet moment once the
  // reconnection's requests are sent.
  std::vector<int> own = OwnExpandCodes();
  for (int quiet = 0; quiet < 30; ++quiet) {
    QThread::msleep(1000);
    const std::vector<int> now = OwnExpandCodes();
    if (now == own && quiet >= 2) break;
    own = now;
  }
  ASSERT_GE(own.size(), kNine.size());
  ASSERT_EQ(std::vector<int>(own.begin(), own.begin() + 9), kNine) << "the first visit's nine are the client's own";
  const size_t echoes = ExpandCodes().size();

  ASSERT_EQ(node->run(std::string("'") + KAVO_PS_PATH + "' stop '$LEX31' > /dev/null 2>&1"), 0);
  KavoAskUntil(sock, "page", 60000, [&](const QString&) {
    for (const char* t : kNam)
      if (tab(t) != "ok false") return false;
    return !Names("ELS_KavoGrid").count("$LEX31");
  });
  for (const char* t : kNam) EXPECT_EQ(tab(t), "ok false") << t << ": not hidden within 60 s";
  EXPECT_FALSE(Names("ELS_KavoGrid").count("$LEX31"));
  EXPECT_TRUE(Names("ELI_NAM_KavoGrid").empty());
  EXPECT_TRUE(Names("ELT_NAM_KavoGrid").empty());
  for (const char* t : kStay) EXPECT_EQ(tab(t), "ok true") << t;
  // The information list shows another type's tab in place of the hidden one.
  EXPECT_FALSE(Visible("ExpandLine_dxTabSheet_ELI_NAM"));
  EXPECT_NE(Ask("get SubSys_dxPageControl_ELI currentIndex"), "-1");
  EXPECT_EQ(Names("ELS_KavoGrid"), (std::set<std::string>{"$LEX21", "$LEX22", "$LEX23", "$LEX32", "$LEX33"}));
  EXPECT_EQ(OwnExpandCodes(), own) << "a new request from the client";
  EXPECT_GT(ExpandCodes().size(), echoes) << "the standing requests answered and parked again";
}

// One family and one client for every step (each step starts where the
// one before it left the network and the client).
TEST_F(ExpandProgram, TheScreensFollowTheSimulatedNetwork) {
  struct Step {
    const char* Name;
    void (ExpandProgram::*Run)();
  };
  const Step steps[] = {{"first visit", &ExpandProgram::FirstVisit}, {"lists", &ExpandProgram::Lists},
                        {"line down", &ExpandProgram::LineDown},     {"alters", &ExpandProgram::Alters},
                        {"reconnection", &ExpandProgram::Reconnection}, {"type removed", &ExpandProgram::TypeRemoved}};
  for (const Step& st : steps) {
    SCOPED_TRACE(st.Name);
    (this->*st.Run)();
    if (HasFatalFailure()) return;
  }
}

}  // namespace
