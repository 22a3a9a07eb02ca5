// The built KAVO's Expand line and path detail screens (pages 65 and 61)
// against a kavo-server node whose simulated Expand network has a line of
// every kind and two paths, read and driven through the automation hook.
// One family and one client serve every step, in order: each line chosen
// in turn, every value label against the cells of its grids by the label
// table's rules; each path likewise with its state's colour; a line taken
// down in the simulator while shown; the left click and the menu of the
// line and path grids; a path stopped while shown; the print of the shown
// line to a PDF file; and a line whose handler is stopped, so that it
// leaves the network while shown.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "client/net/tests/expand_network.h"
#include "client/screens/tests/kavo_family_client.h"
#include "platform/auth/auth.h"
#include "testing/kavo_server.h"
#include "testing/proc_fixture.h"

namespace {

// The detail screens' label table as the screens read it: box, inner box,
// caption, label, grid column (original number), second column, rule, the
// column's header.
enum Rule { kValue, kValueBlank, kEmpty, kOnOff, kAddress, kCpuPin, kError, kLoaded, kTrace, kStateColor };
struct Label {
  const char* Box;
  const char* Inner;
  const char* Caption;
  const char* Name;
  int Col, Col2;
  Rule How;
  const char* Header;
};
const Label kLabels[] = {
#include "client/screens/kavo_expand_detail_labels.inc"
};

// The grid kind each box shows.
const std::map<std::string, QString> kBoxKind = {
    {"ELD_RzGroupBox_InfoTCP", "ELI_TCP"},   {"ELD_RzGroupBox_InfoCSM", "ELI_CSM"},
    {"ELD_RzGroupBox_InfoNAM", "ELI_NAM"},   {"ELD_RzGroupBox_InfoATM", "ELI_ATM"},
    {"ELD_RzGroupBox_Status", "ELS"},        {"ELD_RzGroupBox_StatsTCP", "ELT_TCP"},
    {"ELD_RzGroupBox_StatsCSM", "ELT_CSM"},  {"ELD_RzGroupBox_StatsNCSM", "ELT_NCSM"},
    {"ELD_RzGroupBox_StatsNAM", "ELT_NAM"},  {"ELD_RzGroupBox_StatsATM", "ELT_ATM"},
    {"EPD_RzGroupBox_Info", "EPI"},          {"EPD_RzGroupBox_Status", "EPS"},
    {"EPD_RzGroupBox_Stats", "EPT"}};
// The boxes of a group in the order the screen looks for the line in them.
const std::vector<std::string> kInfo = {"ELD_RzGroupBox_InfoTCP", "ELD_RzGroupBox_InfoCSM", "ELD_RzGroupBox_InfoNAM",
                                        "ELD_RzGroupBox_InfoATM"};
const std::vector<std::string> kStats = {"ELD_RzGroupBox_StatsTCP", "ELD_RzGroupBox_StatsCSM",
                                         "ELD_RzGroupBox_StatsNCSM", "ELD_RzGroupBox_StatsNAM",
                                         "ELD_RzGroupBox_StatsATM"};

// The lines of the network, the boxes of their kinds (no information box
// for NCSM).
struct LineKind {
  const char* Name;
  const char* Info;
  const char* Stats;
};
const LineKind kLines[] = {{"$LEX21", "ELD_RzGroupBox_InfoCSM", "ELD_RzGroupBox_StatsCSM"},
                           {"$LEX22", "ELD_RzGroupBox_InfoCSM", "ELD_RzGroupBox_StatsCSM"},
                           {"$LEX23", "", "ELD_RzGroupBox_StatsNCSM"},
                           {"$LEX31", "ELD_RzGroupBox_InfoNAM", "ELD_RzGroupBox_StatsNAM"},
                           {"$LEX32", "ELD_RzGroupBox_InfoTCP", "ELD_RzGroupBox_StatsTCP"},
                           {"$LEX33", "ELD_RzGroupBox_InfoATM", "ELD_RzGroupBox_StatsATM"}};
const char* const kPaths[] = {"$PEX2", "$PEX3"};
// The network of the Expand family tests (client/net/tests/expand_network.h)
// with its NCSM line last: the standing statistics request's walk ends at
// an NCSM block (the block's echo carries its own reply code, 362, which
// the server does not take as a continuation of 356), so lines after it
// would never get their statistics.
const char kNetwork[] =
    "PATH $PEX2 LDEV 100 NODE \\EXP2\n"
    "LINE $LEX21 PATH $PEX2 LDEV 101 KIND CSM RATE 120 100\n"
    "LINE $LEX22 PATH $PEX2 LDEV 102 KIND CSM RATE 80 75\n"
    "PATH $PEX3 LDEV 200 NODE \\EXP3\n"
    "LINE $LEX31 PATH $PEX3 LDEV 201 KIND NAM RATE 40 40\n"
    "LINE $LEX32 PATH $PEX3 LDEV 202 KIND UIP RATE 30 30\n"
    "LINE $LEX33 PATH $PEX3 LDEV 203 KIND ATM RATE 50 50\n"
    "LINE $LEX23 PATH $PEX3 LDEV 204 KIND NCSM RATE 20 20\n";
const char kPassword[] = "Expand-det-7";

// The hook's answers lose their trailing blanks: texts are compared without them.
QString Tail(const QString& s) {
  int n = int(s.size());
  while (n > 0 && s[n - 1].isSpace()) --n;
  return s.left(n);
}

// The text a label shows by its rule, from its cells as the grid shows them.
QString Expected(const Label& l, const QString& a, const QString& b) {
  const bool blank = a.trimmed().isEmpty();
  switch (l.How) {
    case kValue:
    case kValueBlank:
    case kStateColor:
      return Tail(a);
    case kEmpty:
      return QString();
    case kOnOff:
      return blank ? "OFF" : "ON";
    case kAddress:
      return "(" + a + "," + b + ")";
    case kCpuPin:
      return blank ? QString() : a + "," + Tail(b);
    case kError:
      return blank || a.trimmed() == "0" ? QString() : "Error " + Tail(a);
    case kLoaded:
      return blank ? QString() : b.trimmed().isEmpty() ? "UNLOADED" : "LOADED";
    case kTrace:
      return blank ? QString() : b.trimmed().isEmpty() ? "OFF" : "ON";
  }
  return QString();
}

struct ExpandDetailFamily : ::testing::Test {
  static inline std::unique_ptr<TestProcNode> node;
  static inline std::unique_ptr<TEST_KAVO_SERVER> server;
  static inline std::unique_ptr<KavoFamilyClient> kavo;
  static inline std::string log, home;
  static inline uint16_t port = 0;
  static inline std::string failed;  // why the suite could not start

  static void SetUpTestSuite() {
    node = std::make_unique<TestProcNode>(
        std::string("BACKEND cpu real\nBACKEND process real\n") + kExpandTestNodes, "\\EXP1");
    ::chmod(node->root().c_str(), 0711);
    if (AUTH_SET_PASSWORD("SUPER.SUPER", kPassword, std::strlen(kPassword)) != 0) failed = "no password";
    node->write_file("expand/network", kNetwork);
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
    const std::string why = server->start(KAVO_SERVER_SCRIPT, KAVO_BUILD_DIR, node->root(), port, log, home,
                                          {"--conf", "interval 5", "--conf", "expand-update-interval 10", "--conf",
                                           "expand-update-interval-err 10", "--conf", "expand-io-delay 0"});
    if (!why.empty()) {
      failed = why;
      return;
    }
    kavo = std::make_unique<KavoFamilyClient>();
    if (!kavo->Start(port, "EXP1")) failed = "the client did not start";
  }
  static void TearDownTestSuite() {
    kavo.reset();
    if (server && server->pid > 0) {
      EXPECT_TRUE(server->stop()) << KavoSlurp(log);
    }
    server.reset();
    node.reset();
  }
  void SetUp() override {
    if (!failed.empty()) FAIL() << "the family did not start: " << failed;
  }

  static QString Ask(const QString& line) { return KavoFamilyClient::Value(kavo->Ask(line)); }
  static QString Get(const QString& what) { return kavo->Get(what); }
  static bool Wait(int ms, const std::function<bool()>& ok) { return KavoWaitUntil(kavo->sock, ms, ok); }
  static bool Show(std::initializer_list<const char*> sheets) {
    for (const char* s : sheets)
      if (const QString a = kavo->Ask(QString("click ") + s); a != "ok") {
        ADD_FAILURE() << "click " << s << ": " << a.toStdString();
        return false;
      }
    return true;
  }
  static void Sim(const std::string& line) {
    std::ofstream out(node->root() + "/sim/expand", std::ios::app);
    out << line << "\n";
  }
  static QString Grid(const QString& kind) { return kind + "_KavoGrid"; }
  static QString Cell(const QString& kind, int col, int row) {
    return Ask(QString("cell %1 %2 %3").arg(Grid(kind)).arg(col).arg(row));
  }
  // The data rows of a grid whose first column holds name.
  static std::vector<int> RowsOf(const QString& kind, const std::string& name) {
    std::vector<int> rows;
    const int n = Ask("rows " + Grid(kind)).toInt();
    for (int r = 1; r < n; ++r)
      if (Cell(kind, 0, r).trimmed().toStdString() == name) rows.push_back(r);
    return rows;
  }
  static std::set<std::string> Names(const QString& kind) {
    std::set<std::string> s;
    const int n = Ask("rows " + Grid(kind)).toInt();
    for (int r = 1; r < n; ++r)
      if (const std::string v = Cell(kind, 0, r).trimmed().toStdString(); !v.empty()) s.insert(v);
    return s;
  }
  static QStringList Items(const char* combo) { return Get(QString(combo) + " items").split('|', Qt::SkipEmptyParts); }
  // Chooses name in a detail screen's drop-down, as the user does.
  static bool Choose(const char* combo, const std::string& name) {
    const int i = int(Items(combo).indexOf(QString::fromStdString(name)));
    return i >= 0 && kavo->Ask(QString("activate %1 %2").arg(combo).arg(i)) == "ok";
  }
  static QString Front(const char* side, const char* part) { return Ask(QString("detailfront %1 %2").arg(side, part)); }

  // Every label of box against its grid's row (-1: none, every label
  // empty). The cells are read before and after the labels: a refresh in
  // between is read again. Says the first differences.
  static std::string BoxDiffers(const std::string& box, int row) {
    const QString kind = kBoxKind.at(box);
    std::vector<const Label*> labels;
    for (const Label& l : kLabels)
      if (box == l.Box) labels.push_back(&l);
    auto cells = [&] {
      std::vector<std::pair<QString, QString>> c;
      for (const Label* l : labels)
        c.emplace_back(row < 0 ? QString() : Cell(kind, l->Col, row),
                       row < 0 || l->Col2 < 0 ? QString() : Cell(kind, l->Col2, row));
      return c;
    };
    std::string diff;
    for (int attempt = 0; attempt < 5; ++attempt) {
      const auto before = cells();
      std::vector<QString> shown;
      for (const Label* l : labels) shown.push_back(Get(QString(l->Name) + " text"));
      if (cells() != before) continue;  // refreshed meanwhile
      diff.clear();
      for (size_t i = 0; i < labels.size(); ++i) {
        const QString want = row < 0 ? QString() : Expected(*labels[i], before[i].first, before[i].second);
        if (Tail(shown[i]) != want && diff.size() < 2000)
          diff += std::string(labels[i]->Name) + ": shown '" + shown[i].toStdString() + "', cells say '" +
                  want.toStdString() + "'\n";
      }
      return diff;
    }
    return box + ": the grid changed on every reading";
  }
  // The row of a grid that the screen takes for name (first or last).
  static int RowFor(const QString& kind, const std::string& name, bool last) {
    const std::vector<int> rows = RowsOf(kind, name);
    return rows.empty() ? -1 : last ? rows.back() : rows.front();
  }

  // The steps, in the order they run.
  void Ready();
  void EachLine();
  void EachPath();
  void LineDown();
  void Clicks();
  void PathStopped();
  void Print();
  void LineRemoved();
};

// The lists hold the node's lines and paths in every grid of their kinds.
void ExpandDetailFamily::Ready() {
  // The window may take a while to come up on a busy host.
  ASSERT_TRUE(KavoAskUntil(kavo->sock, "page", 120000, [](const QString& a) { return a.startsWith("ok"); })
                  .startsWith("ok"))
      << "the client's hook does not answer";
  ASSERT_TRUE(Show({"SubSys_TabSheet_Expand", "Expand_TabSheet_Lines", "ExpandLine_TabSheet_Status"}));
  ASSERT_EQ(kavo->Until("ELD_RzComboBox_LineName count", 120000, [](const QString& v) { return v.toInt() == 6; }),
            "6")
      << KavoSlurp(home);
  const std::map<QString, std::set<std::string>> kinds = {
      {"ELS", {"$LEX21", "$LEX22", "$LEX23", "$LEX31", "$LEX32", "$LEX33"}},
      {"ELI_CSM", {"$LEX21", "$LEX22"}},
      {"ELI_NAM", {"$LEX31"}},
      {"ELI_TCP", {"$LEX32"}},
      {"ELI_ATM", {"$LEX33"}},
      {"ELT_CSM", {"$LEX21", "$LEX22"}},
      {"ELT_NCSM", {"$LEX23"}},
      {"ELT_NAM", {"$LEX31"}},
      {"ELT_TCP", {"$LEX32"}},
      {"ELT_ATM", {"$LEX33"}},
      {"EPI", {"$PEX2", "$PEX3"}},
      {"EPS", {"$PEX2", "$PEX3"}},
      {"EPT", {"$PEX2", "$PEX3"}}};
  for (const auto& [kind, names] : kinds) {
    Wait(60000, [&, k = kind, n = names] { return Names(k) == n; });
    EXPECT_EQ(Names(kind), names) << kind.toStdString();
  }
  // The cells are read by their original column numbers: nobody has moved
  // a column here, so the headers stand where the table says.
  for (const Label& l : kLabels) {
    const QString header = QString(l.Header).section(", ", 0, 0);
    // (The hook gives a header's first line.)
    const QString grid = Tail(Cell(kBoxKind.at(l.Box), l.Col, 0)).simplified();
    if (QString(l.Name) != "EPD_RzLabel_SentTrace") {
      EXPECT_TRUE(!grid.isEmpty() && header.startsWith(grid)) << l.Name << ": " << grid.toStdString();
    }
  }
}

// Each line in turn: the captions with its name, its type's boxes in front,
// every label of every line box as the label table says from its grids'
// cells; the boxes of the other types empty.
void ExpandDetailFamily::EachLine() {
  ASSERT_TRUE(Show({"ExpandLine_TabSheet_Detail"}));
  EXPECT_EQ(Ask("page"), "65");
  for (const LineKind& lk : kLines) {
    SCOPED_TRACE(lk.Name);
    ASSERT_TRUE(Choose("ELD_RzComboBox_LineName", lk.Name));
    const QString name = lk.Name;
    if (*lk.Info) {
      EXPECT_EQ(Front("ELD", "Info"), lk.Info);
      EXPECT_EQ(Get(QString(lk.Info) + " title"), "Info Line " + name);
    }
    EXPECT_EQ(Front("ELD", "Stats"), lk.Stats);
    EXPECT_EQ(Get("ELD_RzGroupBox_Status title"), "Status Line " + name);
    for (const std::string& b : kStats)
      EXPECT_EQ(Get(QString::fromStdString(b) + " title"), b.ends_with("NCSM") ? "Stats NCSM" : "Stats Line " + name);
    for (const std::string& b : kInfo) EXPECT_EQ(Get(QString::fromStdString(b) + " title"), "Info Line " + name);
    // Information and statistics: the last row of the line's own grid;
    // status: the first row.
    if (*lk.Info) {
      ASSERT_GT(RowFor(kBoxKind.at(lk.Info), lk.Name, true), 0);
    }
    ASSERT_GT(RowFor(kBoxKind.at(lk.Stats), lk.Name, true), 0);
    for (const std::string& b : kInfo)
      EXPECT_EQ(BoxDiffers(b, b == lk.Info ? RowFor(kBoxKind.at(b), lk.Name, true) : -1), "") << b;
    for (const std::string& b : kStats)
      EXPECT_EQ(BoxDiffers(b, b == lk.Stats ? RowFor(kBoxKind.at(b), lk.Name, true) : -1), "") << b;
    const int status = RowFor("ELS", lk.Name, false);
    ASSERT_GT(status, 0);
    EXPECT_EQ(BoxDiffers("ELD_RzGroupBox_Status", status), "");
    EXPECT_EQ(Get("ELD_RzLabel_LineState text"), "STARTED");
    EXPECT_FALSE(Get("ELD_RzLabel_PPID text").isEmpty()) << "a started line's handler";
  }
}

// Each path in turn: its three boxes from the first information and status
// rows and the last statistics row, the state in the window's text colour
// (the path is started, state 3).
void ExpandDetailFamily::EachPath() {
  ASSERT_TRUE(Show({"Expand_TabSheet_Paths", "ExpandPath_TabSheet_Detail"}));
  EXPECT_EQ(Ask("page"), "61");
  const QString text = Get("EPD_RzLabel_Lines kavoFore");
  ASSERT_FALSE(text.isEmpty());
  for (const char* p : kPaths) {
    SCOPED_TRACE(p);
    ASSERT_TRUE(Choose("EPD_RzComboBox_PathName", p));
    for (const char* b : {"Info", "Status", "Stats"})
      EXPECT_EQ(Get(QString("EPD_RzGroupBox_%1 title").arg(b)), QString("%1 Path %2").arg(b, p));
    ASSERT_GT(RowFor("EPI", p, false), 0);
    ASSERT_GT(RowFor("EPT", p, true), 0);
    EXPECT_EQ(BoxDiffers("EPD_RzGroupBox_Info", RowFor("EPI", p, false)), "");
    const int status = RowFor("EPS", p, false);
    ASSERT_GT(status, 0);
    EXPECT_EQ(BoxDiffers("EPD_RzGroupBox_Status", status), "");
    EXPECT_EQ(BoxDiffers("EPD_RzGroupBox_Stats", RowFor("EPT", p, true)), "");
    EXPECT_EQ(Cell("EPS", 2, status).trimmed(), "3");
    EXPECT_EQ(Get("EPD_RzLabel_State text"), "STARTED");
    EXPECT_EQ(Get("EPD_RzLabel_State kavoFore"), text);
    EXPECT_NE(text, "#ff0000");
  }
}

// A line taken down in the simulator while it is shown: its status labels
// follow from the standing requests alone; up again, they go back.
void ExpandDetailFamily::LineDown() {
  ASSERT_TRUE(Show({"Expand_TabSheet_Lines", "ExpandLine_TabSheet_Detail"}));
  ASSERT_TRUE(Choose("ELD_RzComboBox_LineName", "$LEX22"));
  ASSERT_EQ(Get("ELD_RzLabel_LineState text"), "STARTED");
  const QString page = Ask("page");
  Sim("LINE $LEX22 DOWN");
  const QString down =
      kavo->Until("ELD_RzLabel_LineState text", 60000, [](const QString& v) { return !v.isEmpty() && v != "STARTED"; });
  EXPECT_NE(down, "STARTED") << "not down within 60 s";
  EXPECT_EQ(Ask("page"), page);
  EXPECT_EQ(Get("ELD_RzComboBox_LineName currentText"), "$LEX22") << "the line still chosen";
  const int row = RowFor("ELS", "$LEX22", false);
  ASSERT_GT(row, 0);
  EXPECT_EQ(Cell("ELS", 2, row).trimmed(), down) << "the screen shows the grid's state";
  EXPECT_EQ(BoxDiffers("ELD_RzGroupBox_Status", row), "");
  Sim("LINE $LEX22 UP");
  EXPECT_EQ(kavo->Until("ELD_RzLabel_LineState text", 60000, [](const QString& v) { return v == "STARTED"; }),
            "STARTED")
      << "not up again within 60 s";
  EXPECT_EQ(BoxDiffers("ELD_RzGroupBox_Status", RowFor("ELS", "$LEX22", false)), "");
}

// A left click on a name in a line or path grid, and "Display Line Detail"
// or "Display Path Detail" from the grid's menu, open the detail page with
// that line or path.
void ExpandDetailFamily::Clicks() {
  struct Click {
    std::vector<const char*> Sheets;
    const char* Kind;
    const char* Name;
    const char* MenuItem;  // null: a left click
    const char* Page;
    const char* Combo;
    const char* Box;  // a box that carries the name
    const char* Title;
  };
  const Click clicks[] = {
      {{"Expand_TabSheet_Lines", "ExpandLine_TabSheet_Status"}, "ELS", "$LEX31", nullptr, "65",
       "ELD_RzComboBox_LineName", "ELD_RzGroupBox_InfoNAM", "Info Line $LEX31"},
      {{"Expand_TabSheet_Lines", "ExpandLine_TabSheet_Info", "ExpandLine_dxTabSheet_ELI_ATM"}, "ELI_ATM", "$LEX33",
       nullptr, "65", "ELD_RzComboBox_LineName", "ELD_RzGroupBox_InfoATM", "Info Line $LEX33"},
      {{"Expand_TabSheet_Lines", "ExpandLine_TabSheet_Stats", "ExpandLine_dxTabSheet_ELT_TCP"}, "ELT_TCP", "$LEX32",
       nullptr, "65", "ELD_RzComboBox_LineName", "ELD_RzGroupBox_StatsTCP", "Stats Line $LEX32"},
      {{"Expand_TabSheet_Lines", "ExpandLine_TabSheet_Status"}, "ELS", "$LEX21", "EL_PopupItem_DisplayLineDetail",
       "65", "ELD_RzComboBox_LineName", "ELD_RzGroupBox_InfoCSM", "Info Line $LEX21"},
      {{"Expand_TabSheet_Paths", "ExpandPath_TabSheet_Status"}, "EPS", "$PEX3", nullptr, "61",
       "EPD_RzComboBox_PathName", "EPD_RzGroupBox_Info", "Info Path $PEX3"},
      {{"Expand_TabSheet_Paths", "ExpandPath_TabSheet_Status"}, "EPS", "$PEX2", "EP_PopupItem_DisplayPathDetail",
       "61", "EPD_RzComboBox_PathName", "EPD_RzGroupBox_Info", "Info Path $PEX2"},
  };
  for (const Click& c : clicks) {
    SCOPED_TRACE(std::string(c.Kind) + " " + c.Name + (c.MenuItem ? " menu" : " left click"));
    for (const char* s : c.Sheets) ASSERT_EQ(kavo->Ask(QString("click ") + s), "ok") << s;
    ASSERT_NE(Ask("page"), c.Page);
    const int row = RowFor(c.Kind, c.Name, false);
    ASSERT_GT(row, 0);
    if (c.MenuItem) {
      ASSERT_EQ(kavo->Ask(QString("rightclick %1 0 %2").arg(Grid(c.Kind)).arg(row)), "ok");
      ASSERT_EQ(kavo->Ask(QString("click ") + c.MenuItem), "ok");
    } else {
      ASSERT_EQ(kavo->Ask(QString("leftclick %1 0 %2").arg(Grid(c.Kind)).arg(row)), "ok");
    }
    EXPECT_EQ(Ask("page"), c.Page);
    EXPECT_EQ(Get(QString(c.Combo) + " currentText"), c.Name);
    EXPECT_EQ(Get(QString(c.Box) + " title"), c.Title);
    EXPECT_EQ(Get(QString(c.Box) + " visible"), "true") << "the detail page is shown";
    const QString kind = kBoxKind.at(c.Box);
    EXPECT_EQ(BoxDiffers(c.Box, RowFor(kind, c.Name, kind != "EPI" && kind != "EPS")), "");
  }
}

// A path stopped by an operator while it is shown: the state label takes
// the grid's text in red.
void ExpandDetailFamily::PathStopped() {
  ASSERT_TRUE(Show({"Expand_TabSheet_Paths", "ExpandPath_TabSheet_Status"}));
  const int row = RowFor("EPS", "$PEX3", false);
  ASSERT_GT(row, 0);
  // The menu's Stop Path asks for a logon first.
  ASSERT_EQ(kavo->Ask(QString("rightclick EPS_KavoGrid 0 %1").arg(row)), "ok");
  ASSERT_EQ(kavo->Ask("click EP_PopupItem_StopPath"), "ok");
  if (Get("Security_Panel visible") == "true") {
    ASSERT_EQ(kavo->Ask("set Security_Edit_UserId text SUPER.SUPER"), "ok");
    ASSERT_EQ(kavo->Ask(QString("set Security_Edit_Password text ") + kPassword), "ok");
    ASSERT_EQ(kavo->Ask("click Security_Button_Logon"), "ok");
    ASSERT_EQ(kavo->Until("Main_Button_Security text", 30000, [](const QString& v) { return v == "SUPER.SUPER"; }),
              "SUPER.SUPER");
    kavo->Until("Security_Panel visible", 10000, [](const QString& v) { return v == "false"; });
    ASSERT_TRUE(Show({"Expand_TabSheet_Paths", "ExpandPath_TabSheet_Status"}));
    ASSERT_EQ(kavo->Ask(QString("rightclick EPS_KavoGrid 0 %1").arg(RowFor("EPS", "$PEX3", false))), "ok");
    ASSERT_EQ(kavo->Ask("click EP_PopupItem_StopPath"), "ok");
  }
  ASSERT_EQ(Get("PA_RzPanel_Action visible"), "true");
  ASSERT_EQ(kavo->Ask("click PA_RzButton_Doit"), "ok");
  EXPECT_EQ(kavo->Until("PA_RzPanel_Action visible", 30000, [](const QString& v) { return v == "false"; }), "false")
      << Get("PA_Panel_Status text").toStdString();
  // Shown on the detail page while the stop reaches the grid.
  ASSERT_TRUE(Show({"ExpandPath_TabSheet_Detail"}));
  ASSERT_TRUE(Choose("EPD_RzComboBox_PathName", "$PEX3"));
  ASSERT_TRUE(Wait(60000, [] {
    const int r = RowFor("EPS", "$PEX3", false);
    return r > 0 && Cell("EPS", 2, r).trimmed() != "3" && Get("EPD_RzLabel_State text") != "STARTED";
  })) << "not stopped within 60 s";
  const int now = RowFor("EPS", "$PEX3", false);
  EXPECT_EQ(Get("EPD_RzLabel_State kavoFore"), "#ff0000");
  EXPECT_EQ(Get("EPD_RzLabel_State text"), Cell("EPS", 1, now).trimmed());
  EXPECT_EQ(BoxDiffers("EPD_RzGroupBox_Status", now), "");
  // The other path as it was.
  ASSERT_TRUE(Choose("EPD_RzComboBox_PathName", "$PEX2"));
  EXPECT_EQ(Get("EPD_RzLabel_State text"), "STARTED");
  EXPECT_NE(Get("EPD_RzLabel_State kavoFore"), "#ff0000");
}

// The shown line printed to a PDF file: one page with the title and values
// of boxes below the visible part of the panel; the panel as before.
void ExpandDetailFamily::Print() {
  ASSERT_TRUE(Show({"Expand_TabSheet_Lines", "ExpandLine_TabSheet_Detail"}));
  ASSERT_TRUE(Choose("ELD_RzComboBox_LineName", "$LEX33"));
  QTemporaryDir dir;
  const QString pdf = dir.filePath("eld.pdf");
  const QString place = Ask("place ELD_RzPanel_Scroll");
  ASSERT_EQ(kavo->Ask("detailprinter " + pdf), "ok");
  ASSERT_EQ(kavo->Ask("click ELD_Button_Print"), "ok");
  EXPECT_EQ(kavo->Until("ELD_RzPanel_Page enabled", 30000, [](const QString& v) { return v == "true"; }), "true");
  ASSERT_TRUE(Wait(30000, [&] { return QFile::exists(pdf) && Get("ELD_RzPanel_Page enabled") == "true"; }));
  EXPECT_EQ(Ask("place ELD_RzPanel_Scroll"), place);
  if (QStandardPaths::findExecutable("pdftotext").isEmpty()) return;
  QProcess p;
  p.start("pdftotext", {"-layout", pdf, "-"});
  ASSERT_TRUE(p.waitForFinished(20000));
  const QString text = QString::fromUtf8(p.readAllStandardOutput());
  EXPECT_TRUE(text.contains("Kavo Expand Line Detail for $LEX33")) << text.toStdString();
  EXPECT_EQ(text.count('\f'), 1);
  for (const char* l : {"ELD_RzLabel_A_ldev", "ELD_RzLabel_PathName", "ELD_RzLabel_PathLdev"}) {
    const QString v = Get(QString(l) + " text").trimmed();
    ASSERT_FALSE(v.isEmpty()) << l;
    EXPECT_TRUE(text.contains(v)) << l << " " << v.toStdString();
  }
  EXPECT_TRUE(text.contains("Stats Line $LEX33")) << "the statistics box below the visible part";
}

// The handler of the shown line stopped: the line leaves the network, the
// screen empties with its design captions and the drop-down loses the name.
void ExpandDetailFamily::LineRemoved() {
  ASSERT_TRUE(Show({"Expand_TabSheet_Lines", "ExpandLine_TabSheet_Detail"}));
  ASSERT_TRUE(Choose("ELD_RzComboBox_LineName", "$LEX21"));
  ASSERT_EQ(Get("ELD_RzGroupBox_InfoCSM title"), "Info Line $LEX21");
  QStringList left = Items("ELD_RzComboBox_LineName");
  ASSERT_EQ(left.removeAll("$LEX21"), 1);
  ASSERT_EQ(node->run(std::string("'") + KAVO_PS_PATH + "' stop '$LEX21' > /dev/null 2>&1"), 0);
  ASSERT_TRUE(Wait(60000, [] { return !Items("ELD_RzComboBox_LineName").contains("$LEX21"); }))
      << "the line not removed within 60 s";
  EXPECT_EQ(Items("ELD_RzComboBox_LineName"), left) << "the other lines stay, in their order";
  // The status row goes with the information and statistics rows: the
  // screen is empty once the status row has gone.
  Wait(30000, [] { return RowFor("ELS", "$LEX21", false) < 0; });
  EXPECT_EQ(Get("ELD_RzComboBox_LineName currentIndex"), "-1");
  for (const Label& l : kLabels)
    if (QString(l.Box).startsWith("ELD")) {
      EXPECT_EQ(Get(QString(l.Name) + " text"), "") << l.Name;
    }
  for (const std::string& b : kInfo) EXPECT_EQ(Get(QString::fromStdString(b) + " title"), "Info");
  EXPECT_EQ(Get("ELD_RzGroupBox_Status title"), "Status");
  for (const std::string& b : kStats)
    EXPECT_EQ(Get(QString::fromStdString(b) + " title"), b.ends_with("NCSM") ? "Stats NCSM" : "Stats");
}

// One family and one client for every step (each step starts where the
// one before it left the network and the client).
TEST_F(ExpandDetailFamily, TheDetailScreensShowTheSimulatedNetworksLinesAndPaths) {
  struct Step {
    const char* Name;
    void (ExpandDetailFamily::*Run)();
  };
  const Step steps[] = {{"ready", &ExpandDetailFamily::Ready},          {"each line", &ExpandDetailFamily::EachLine},
                        {"each path", &ExpandDetailFamily::EachPath},   {"line down", &ExpandDetailFamily::LineDown},
                        {"clicks", &ExpandDetailFamily::Clicks},        {"path stopped", &ExpandDetailFamily::PathStopped},
                        {"print", &ExpandDetailFamily::Print},          {"line removed", &ExpandDetailFamily::LineRemoved}};
  for (const Step& st : steps) {
    SCOPED_TRACE(st.Name);
    (this->*st.Run)();
    if (HasFatalFailure()) return;
  }
}

}  // namespace
