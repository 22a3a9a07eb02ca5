// The built KAVO's spooler job actions and View Job against a kavo-server
// node whose spooler has two collectors and jobs of two users, driven
// through the automation hook, the user logged on through the Security
// panel. The client reaches the server through a relay that counts the
// requests it sends; the node's spooler is read with kavo-request (the job
// and collector lists) and kavo-spool (the objects' states), apart from the
// client. One node, one server and one client for the cases of a run (ctest
// runs each case alone); as root: the node users' Linux accounts are other
// accounts. The cases log on as they need and spool their own jobs.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "client/screens/tests/kavo_program.h"
#include "client/screens/tests/request_relay.h"
#include "platform/auth/auth.h"
#include "server/wire/layouts/wire_layouts.h"
#include "testing/kavo_server.h"
#include "testing/proc_fixture.h"

namespace {

const char kConf[] =
    "SUPERVISOR $SPLS STANDARD\n"
    "COLLECTOR $SPLS $S 1000\n"
    "COLLECTOR $SPLS $S2 20\n"
    "PRINT $SPLS $SPRT\n"
    "DEVICE $SPLS $LP1 $SPRT\n"
    "LOCATION $SPLS #DEFAULT.LP1 $LP1\n"
    "OPERATORS 255\n";
const char kPassword[] = "Spool-Actions-1";

std::string Trim(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\n' || s.back() == '\r')) s.pop_back();
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  return s.substr(i);
}

// The node, its server, the relay and the client, started once a run.
struct Rig {
  std::unique_ptr<TestProcNode> node;
  TEST_KAVO_SERVER server;
  std::unique_ptr<TRequestRelay> relay;
  QTemporaryDir dir;
  QString sock;
  QProcess client;
  std::string log, home;
  uint16_t port = 0;
  std::string failure;  // why the start failed
};
Rig* rig = nullptr;

class SpoolActionsProgram : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    if (::geteuid() != 0) return;
    rig = new Rig;
    Rig& r = *rig;
    r.node = std::make_unique<TestProcNode>(
        "BACKEND cpu real\nBACKEND process real\nUSER ALICE.A 100,1 daemon\nUSER CAROL.C 101,1 nobody\n",
        "\\SPOOLA");
    // The accounts reach the spooler's sockets in the node folder.
    if (::chmod(r.node->root().c_str(), 0711) != 0) r.failure = "chmod";
    r.node->write_file("spool/spooler.conf", kConf);
    for (const char* u : {"ALICE.A", "CAROL.C", "SUPER.SUPER"})
      if (AUTH_SET_PASSWORD(u, kPassword, std::strlen(kPassword)) != 0) r.failure = "password";
    r.port = TEST_FREE_PORT();
    r.log = r.node->root() + "/kavo-server.log";
    r.home = r.node->root() + "/log/home.txt";
    // The actions and the screens' rows, whatever the rates: the node clock
    // runs four times as fast (the collectors' first samples in a quarter of
    // the time), its 20-second intervals one every 5 s.
    r.server.clock_scale = 4;
    const std::string e =
        r.server.start(KAVO_SERVER_SCRIPT, KAVO_BUILD_DIR, r.node->root(), r.port, r.log, r.home, {"--conf", "interval 20"});
    if (!e.empty()) r.failure = e;
  }
  static void TearDownTestSuite() {
    if (!rig) return;
    KavoClose(rig->client, rig->sock);
    rig->relay.reset();
    if (rig->server.pid > 0) {
      EXPECT_TRUE(rig->server.stop()) << KavoSlurp(rig->log);
    }
    delete rig;
    rig = nullptr;
  }
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "the node users' Linux accounts are other accounts, which needs root";
    ASSERT_TRUE(rig);
    ASSERT_EQ(rig->failure, "");
    if (rig->client.state() == QProcess::NotRunning) StartClient();
  }

  // ------------------------------------------------------------ the node

  std::string Run(const std::string& command) {
    std::string out;
    rig->node->run(command, &out);
    return out;
  }
  int32_t Submit(const std::string& owner, const std::string& collector, const std::string& text) {
    const std::string file = rig->node->root() + "/job.txt";
    std::ofstream(file) << text;
    return std::atoi(Run(std::string("'") + KAVO_SPOOL_TOOL + "' --node '" + rig->node->root() + "' --user " + owner +
                         " submit '" + collector + "' '" + file + "'")
                         .c_str());
  }
  // kavo-spool's state of an object ("COLLECTOR $S"), its number.
  std::string State(const std::string& object) {
    std::istringstream in(Run(std::string("'") + KAVO_SPOOL_TOOL + "' --node '" + rig->node->root() +
                              "' status '$SPLS'"));
    std::string line;
    while (std::getline(in, line))
      if (line.rfind(object + " ", 0) == 0) return line.substr(object.size() + 1);
    return "";
  }
  // kavo-request of one request, not logged on: the blocks of its records.
  std::vector<std::string> Request(int code, int length, const std::vector<std::pair<int, std::string>>& fields) {
    std::string data(size_t(length - 200), ' ');
    for (const auto& [at, text] : fields) data.replace(size_t(at - 200), text.size(), text);
    std::string out;
    for (int tries = 0; tries < 20; ++tries) {
      out = Run(std::string("'") + KAVO_REQUEST_PATH + "' --port " + std::to_string(rig->port) + " --code " +
                std::to_string(code) + " --ascii '" + data + "' --continue 50 --wait 10000 2>&1");
      if (out.find("cannot connect") == std::string::npos) break;
      QThread::msleep(250);
    }
    std::vector<std::string> blocks;
    std::istringstream in(out);
    std::string line, error, stream;
    while (std::getline(in, line)) {
      if (line.rfind("error_indicator ", 0) == 0) error = line.substr(16);
      if (line.rfind("flag_stream ", 0) == 0) stream = line.substr(12);
      // The data from byte 200 on.
      if (line.rfind("data ", 0) == 0 && error == "0" && stream != "2") blocks.push_back(line.substr(5));
    }
    return blocks;
  }
  // A job's field; "<none>" for a job or field that is not there.
  static std::string Of(const std::map<int32_t, std::map<std::string, std::string>>& jobs, int32_t job,
                        const std::string& field) {
    auto j = jobs.find(job);
    if (j == jobs.end()) return "<none>";
    auto f = j->second.find(field);
    return f == j->second.end() ? "<none>" : f->second;
  }
  static std::string Field(const std::string& data, const WIRE_FIELD& f) {
    const size_t at = size_t(f.offset - 200);
    return data.size() >= at + size_t(f.width) ? Trim(data.substr(at, size_t(f.width))) : "<short>";
  }
  // The node's jobs, by number: the fields of their 227 blocks.
  using Job = std::map<std::string, std::string>;
  std::map<int32_t, Job> Jobs() {
    std::map<int32_t, Job> jobs;
    for (const std::string& b : Request(227, 302, {{200, "*"}, {208, "*"}})) {
      using namespace L227;
      Job j;
      for (const WIRE_FIELD* f : {&STATE, &LOCATION, &FORM, &REPORT, &HOLD_AFTER, &PRIORITY, &OWNER, &COPIES,
                                  &PAGES, &LINES, &COLLECTOR})
        j[f->name] = Field(b, *f);
      for (const char* n : {"PRIORITY", "COPIES", "PAGES", "LINES"}) j[n] = std::to_string(std::atoi(j[n].c_str()));
      jobs[std::atoi(Field(b, JOB).c_str())] = j;
    }
    return jobs;
  }

  // ------------------------------------------------------------ the client

  void StartClient() {
    rig->relay = std::make_unique<TRequestRelay>(rig->port);
    ASSERT_NE(rig->relay->Port(), 0);
    // The supervisor enters the node's spooler list with its collectors' first samples.
    bool listed = false;
    for (int t = 0; t < 120 && !listed; ++t) {
      listed = Request(224, 248, {{200, "*"}}).size() == 1;
      if (!listed) QThread::msleep(1000);
    }
    ASSERT_TRUE(listed) << KavoSlurp(rig->home);
    rig->client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    ASSERT_TRUE(KavoStart(rig->client, rig->dir.path(), rig->relay->Port(), "TEST1", &rig->sock));
    // Room for every job of the cases on the Job screen's first page.
    EXPECT_TRUE(Do("resize 1400 1000"));
    EXPECT_EQ(Until("get SJ_RzComboBox_Spooler items", 90000, [](const QString& v) { return v == " *|$SPLS"; }),
              " *|$SPLS")
        << KavoSlurp(rig->home);
  }
  QString Ask(const QString& line) { return KavoValue(KavoAsk(rig->sock, line)); }
  bool Do(const QString& line) { return KavoAsk(rig->sock, line) == "ok"; }
  QString Until(const QString& line, int ms, const std::function<bool(const QString&)>& ok) {
    return KavoValue(KavoAskUntil(rig->sock, line, ms, [&](const QString& v) { return ok(KavoValue(v)); }));
  }
  bool Shown(const QString& name) { return Ask("get " + name + " visible") == "true"; }
  bool UntilHidden(const QString& name) {
    return Until("get " + name + " visible", 30000, [](const QString& v) { return v == "false"; }) == "false";
  }
  long Count(int code) { return rig->relay->Count(code); }
  // Waits until more than n requests of code were sent.
  bool Beyond(int code, long n, int ms = 30000) {
    QElapsedTimer t;
    t.start();
    while (Count(code) <= n && t.elapsed() < ms) Ask("page");
    return Count(code) > n;
  }
  // The codes sent since the first mark of Codes() position from, of these codes only.
  std::vector<int> CodesSince(size_t from, const std::vector<int>& of) {
    const std::vector<int> all = rig->relay->Codes();
    std::vector<int> out;
    for (size_t i = from; i < all.size(); ++i)
      if (std::find(of.begin(), of.end(), all[i]) != of.end()) out.push_back(all[i]);
    return out;
  }
  // Logs on through the Security panel.
  void Logon(const QString& user) {
    if (Ask("get Main_Button_Security text") == user) return;
    if (!Shown("Security_Panel")) {
      ASSERT_TRUE(Do("click Main_Button_Security"));
    }
    ASSERT_TRUE(Do("set Security_Edit_UserId text " + user));
    ASSERT_TRUE(Do(QString("set Security_Edit_Password text ") + kPassword));
    ASSERT_TRUE(Do("click Security_Button_Logon"));
    ASSERT_EQ(Until("get Main_Button_Security text", 30000, [&](const QString& v) { return v == user; }), user);
  }
  void Logoff() {
    if (Ask("get Main_Button_Security text") == "Not Logged On") return;
    if (!Shown("Security_Panel")) {
      ASSERT_TRUE(Do("click Main_Button_Security"));
    }
    ASSERT_TRUE(Do("click Security_Button_Logoff"));
    ASSERT_EQ(Until("get Main_Button_Security text", 30000, [](const QString& v) { return v == "Not Logged On"; }),
              "Not Logged On");
    Do("click Security_Button_Exit");
  }
  // The screen's Request pressed once it is idle, and its end.
  void Listed(const char* code) {
    ASSERT_EQ(Until(QString("get %1_RzButton_Connect text").arg(code), 30000,
                    [](const QString& v) { return v == "Request"; }),
              "Request");
    const long before = Count(code[1] == 'J' ? 227 : code[1] == 'C' ? 225 : 226);
    ASSERT_TRUE(Do(QString("click %1_RzButton_Connect").arg(code)));
    ASSERT_TRUE(Beyond(code[1] == 'J' ? 227 : code[1] == 'C' ? 225 : 226, before));
    Idle(code);
  }
  void Idle(const char* code) {
    EXPECT_EQ(Until(QString("get %1_RzButton_Connect text").arg(code), 30000,
                    [](const QString& v) { return v == "Request"; }),
              "Request");
  }
  // The grid row showing a value in a column; -1 when none.
  int RowOf(const char* grid, int col, const QString& value) {
    const int rows = Ask(QString("rows %1").arg(grid)).toInt();
    for (int r = 1; r < rows; ++r)
      if (Ask(QString("cell %1 %2 %3").arg(grid).arg(col).arg(r)).trimmed() == value) return r;
    return -1;
  }
  // The Job screen listed with every user's jobs; the row of a job.
  int JobRow(int32_t job) {
    Do("click Spool_TabSheet_SJ");
    if (Shown("SJ_CheckBox_AllJobs")) Do("set SJ_CheckBox_AllJobs checked true");
    Listed("SJ");
    return RowOf("SJ_KavoGrid", 3, QString::number(job));
  }
  int Marks() {
    const int rows = Ask("rows SJ_KavoGrid").toInt();
    int n = 0;
    for (int r = 1; r < rows; ++r) n += Ask(QString("cell SJ_KavoGrid 0 %1").arg(r)).trimmed() == "X";
    return n;
  }
  // The job menu opened on a row and one of its items chosen.
  void Choose(int row, const QString& item) {
    ASSERT_GT(row, 0);
    ASSERT_TRUE(Do(QString("rightclick SJ_KavoGrid 3 %1").arg(row)));
    ASSERT_TRUE(Do("click " + item)) << item.toStdString();
  }
  // The parts of the cases (below).
  void OwnerActions();  // each action of a job's owner, then marked jobs
  void Refusals();      // another user's jobs, and no logon
  void Copies();        // the collector list, delete-original, a page range
  void ObjectAlters();  // an operator's collector and device start and drain
  void ViewJob();       // the spooled lines, with and without controls; a bad number
  // The exported rows of View Job.
  QStringList ViewJobRows() {
    const QString path = rig->dir.path() + "/viewjob.txt";
    QFile::remove(path);
    EXPECT_TRUE(Do("svexport " + path));
    EXPECT_TRUE(Do("click SV_Button_ExportJob"));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {"<no export>"};
    QStringList rows = QString::fromLatin1(f.readAll()).split("\r\n");
    if (!rows.isEmpty() && rows.last().isEmpty()) rows.removeLast();
    return rows;
  }
};

// ------------------------------------------------------------ one job, then marked jobs

void SpoolActionsProgram::OwnerActions() {
  const int32_t job = Submit("100,1", "$S", "alice one\n");
  ASSERT_GT(job, 0);
  Logon("ALICE.A");
  ASSERT_FALSE(HasFatalFailure());

  const auto text = [this](const char* t) {
    return [this, t] {
      EXPECT_TRUE(Do(QString("set Main_Edit_ChangeOne text ") + t));
      EXPECT_TRUE(Do("click Main_RzButton_ChangeOne"));
    };
  };
  const auto number = [this](int v) {
    return [this, v] {
      EXPECT_TRUE(Do(QString("set Main_RzSpinEdit_ChangeNbr value %1").arg(v)));
      EXPECT_TRUE(Do("click Main_RzButton_ChangeNbr"));
    };
  };
  const struct {
    const char* Item;
    std::function<void()> Fill;  // the input panel's value and its Change
    const char* Field;
    const char* Want;  // the job's field in the node's spooler afterwards
  } cases[] = {
      {"SJ_PopupItem_JobHold", {}, "STATE", "HOLD"},
      {"SJ_PopupItem_JobStart", {}, "STATE", "READY"},
      {"SJ_PopupItem_HoldAfterON", {}, "HOLD_AFTER", "T"},
      {"SJ_PopupItem_HoldAfterOFF", {}, "HOLD_AFTER", "F"},
      {"SJ_PopupItem_SubItem_ChangeNbrCopies", number(3), "COPIES", "3"},
      {"SJ_PopupItem_SubItem_ChangeSelPriority", number(6), "PRIORITY", "6"},
      {"SJ_PopupItem_SubItem_ChangeReport", text("newrep"), "REPORT", "NEWREP"},
      {"SJ_PopupItem_SubItem_ChangeForm", text("wide"), "FORM", "WIDE"},
      {"SJ_PopupItem_SubItem_JobLocation",
       [this] {
         EXPECT_TRUE(Do("set Main_RzComboBox_Location currentText #proof.one"));
         EXPECT_TRUE(Do("click Main_RzButton_Change"));
       },
       "LOCATION", "#PROOF.ONE"},
      // Last: the job is Carol's afterwards.
      {"SJ_PopupItem_SubItem_JobOwner", text("CAROL.C"), "OWNER", "101,1"},
  };
  std::map<int32_t, Job> before = Jobs();
  ASSERT_TRUE(before.count(job));
  // Listed once: each action's reply asks for the list again.
  JobRow(job);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Item);
    const int row = RowOf("SJ_KavoGrid", 3, QString::number(job));
    const long sent = Count(231), lists = Count(227);
    Choose(row, c.Item);
    if (c.Fill) c.Fill();
    ASSERT_TRUE(Shown("Main_RzPanel_Confirm"));
    EXPECT_EQ(Ask("get Main_RzButton_ChangeSingle text").endsWith("Job #" + QString::number(job)), true)
        << Ask("get Main_RzButton_ChangeSingle text").toStdString();
    ASSERT_TRUE(Do("click Main_RzButton_ChangeSingle"));
    ASSERT_TRUE(Beyond(227, lists)) << "the Job list was not asked for again: " << Ask("get SJ_Panel_Status text").toStdString();
    EXPECT_EQ(Count(231), sent + 1);
    EXPECT_TRUE(UntilHidden("Main_RzPanel_Working"));
    Idle("SJ");
    const std::map<int32_t, Job> after = Jobs();
    EXPECT_EQ(Of(after, job, c.Field), c.Want);
    // Nothing else of the job changed.
    for (const auto& [k, v] : before.at(job))
      if (k != c.Field) {
        EXPECT_EQ(Of(after, job, k), v) << k;
      }
    before = after;
    ASSERT_TRUE(before.count(job));
  }

  // Three marked jobs held by one choice: one 231 each, the list at the end.
  const int32_t marked[] = {Submit("100,1", "$S", "b\n"), Submit("100,1", "$S", "c\n"), Submit("100,1", "$S", "d\n")};
  JobRow(marked[0]);
  for (int32_t j : marked) {
    const int row = RowOf("SJ_KavoGrid", 3, QString::number(j));
    ASSERT_GT(row, 0) << j;
    ASSERT_TRUE(Do(QString("leftclick SJ_KavoGrid 0 %1").arg(row)));
  }
  EXPECT_EQ(Marks(), 3);
  const size_t from = rig->relay->Codes().size();
  const long sent = Count(231), lists = Count(227);
  Choose(RowOf("SJ_KavoGrid", 3, QString::number(marked[1])), "SJ_PopupItem_JobHold");
  ASSERT_TRUE(Shown("Main_RzPanel_Confirm"));
  EXPECT_EQ(Ask("get Main_RzButton_ChangeAll text"), "Hold All Selected Jobs");
  EXPECT_EQ(Ask("get Main_RzButton_ChangeAll enabled"), "true");
  ASSERT_TRUE(Do("click Main_RzButton_ChangeAll"));
  ASSERT_TRUE(Beyond(227, lists));
  EXPECT_TRUE(UntilHidden("Main_RzPanel_Working"));
  Idle("SJ");
  EXPECT_EQ(Count(231), sent + 3);
  EXPECT_EQ(CodesSince(from, {227, 231}), (std::vector<int>{231, 231, 231, 227}));
  std::map<int32_t, Job> jobs = Jobs();
  for (int32_t j : marked) EXPECT_EQ(Of(jobs, j, "STATE"), "HOLD") << j;
  EXPECT_EQ(Marks(), 0);
}

// ------------------------------------------------------------ refusals and the logon

void SpoolActionsProgram::Refusals() {
  const int32_t a = Submit("100,1", "$S", "a\n"), b = Submit("100,1", "$S", "b\n");
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  Logon("CAROL.C");
  ASSERT_FALSE(HasFatalFailure());
  JobRow(a);
  for (int32_t j : {a, b}) ASSERT_TRUE(Do(QString("leftclick SJ_KavoGrid 0 %1").arg(RowOf("SJ_KavoGrid", 3, QString::number(j)))));
  ASSERT_EQ(Marks(), 2);
  const long sent = Count(231), lists = Count(227);
  Choose(RowOf("SJ_KavoGrid", 3, QString::number(a)), "SJ_PopupItem_JobHold");
  ASSERT_TRUE(Do("click Main_RzButton_ChangeAll"));
  EXPECT_EQ(Until("fore SJ_Panel_Status", 30000, [](const QString& v) { return v == "#ff0000"; }), "#ff0000");
  const QString status = Ask("get SJ_Panel_Status text");
  EXPECT_TRUE(status.contains("Security Violation")) << status.toStdString();
  EXPECT_TRUE(UntilHidden("Main_RzPanel_Working"));
  EXPECT_EQ(Count(231), sent + 1) << "the walk stops at the refusal";
  EXPECT_EQ(Count(227), lists);
  EXPECT_EQ(Marks(), 2);
  std::map<int32_t, Job> jobs = Jobs();
  EXPECT_EQ(Of(jobs, a, "STATE"), "READY");
  EXPECT_EQ(Of(jobs, b, "STATE"), "READY");

  // Not logged on: the Security panel opens with its reason, nothing is sent.
  Logoff();
  ASSERT_FALSE(HasFatalFailure());
  const int row = JobRow(a);
  const long alters = Count(231), copies = Count(239), views = Count(230);
  for (const char* item : {"SJ_PopupItem_JobHold", "SJ_PopupItem_SubItem_JobOwner", "SJ_PopupItem_CopyJob",
                           "SJ_PopupItem_JobDisplay"}) {
    SCOPED_TRACE(item);
    Do("click Security_Button_Exit");
    Choose(row, item);
    EXPECT_TRUE(Shown("Security_Panel"));
    EXPECT_TRUE(Ask("get Security_Panel_Status text").contains("Logon required"));
    EXPECT_FALSE(Shown("Main_RzPanel_Confirm"));
    EXPECT_FALSE(Shown("Main_RzPanel_ChangeOne"));
    EXPECT_FALSE(Shown("Main_RzPanel_CopyJob"));
  }
  Do("click Security_Button_Exit");
  QThread::msleep(1000);
  Ask("page");
  EXPECT_EQ(Count(231), alters);
  EXPECT_EQ(Count(239), copies);
  EXPECT_EQ(Count(230), views);
  EXPECT_EQ(Of(Jobs(), a, "STATE"), "READY");
}

// ------------------------------------------------------------ copies

void SpoolActionsProgram::Copies() {
  const std::string pages = "p1 a\np1 b\n\fp2 a\n\fp3 a\n";
  const int32_t job = Submit("100,1", "$S", pages), ranged = Submit("100,1", "$S", pages);
  ASSERT_GT(job, 0);
  ASSERT_GT(ranged, 0);
  Submit("101,1", "$S2", "fills the small collector\n");
  Logon("ALICE.A");
  ASSERT_FALSE(HasFatalFailure());
  const auto new_jobs = [this](const std::map<int32_t, Job>& before) {
    std::vector<int32_t> out;
    for (const auto& [n, j] : Jobs())
      if (!before.count(n)) out.push_back(n);
    return out;
  };
  // The copy panel, and the collector list of the "..." button: every
  // collector of the node, fullest first.
  auto open_copy = [&](int32_t j) {
    Choose(JobRow(j), "SJ_PopupItem_CopyJob");
    EXPECT_TRUE(Shown("Main_RzPanel_CopyJob"));
  };
  open_copy(job);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(Ask("get Main_Edit_CopyJobUserID text"), "100,1");
  const long collectors = Count(225);
  ASSERT_TRUE(Do("click Main_Button_Collectors"));
  ASSERT_TRUE(Beyond(225, collectors));
  std::vector<std::pair<double, std::string>> full;
  for (const std::string& b : Request(225, 256, {{200, "*"}, {208, "*"}}))
    full.push_back({-std::atof(Field(b, L225::PERCENT_FULL).c_str()), Field(b, L225::COLLECTOR)});
  std::stable_sort(full.begin(), full.end());
  ASSERT_EQ(full.size(), 2u);
  EXPECT_LT(full[0].first, full[1].first) << "the small collector is the fuller";
  EXPECT_EQ(Until("rows SCC_StringAlignGrid", 30000, [](const QString& v) { return v == "2"; }), "2");
  for (int r = 0; r < 2; ++r) EXPECT_EQ(Ask(QString("cell SCC_StringAlignGrid 0 %1").arg(r)).trimmed().toStdString(), full[size_t(r)].second);
  const int s2 = full[0].second == "$S2" ? 0 : 1;
  ASSERT_TRUE(Do(QString("leftclick SCC_StringAlignGrid 0 %1").arg(s2)));
  EXPECT_EQ(Ask("get Main_RzComboBox_CopyJobCollector currentText"), "$S2");
  EXPECT_EQ(Ask("get Main_RzButton_CopyJob enabled"), "true");
  auto copy = [&](int32_t j, bool delete_original) {
    if (delete_original) {
      EXPECT_TRUE(Do("set Main_RzCheckBox_CopyJobDelete checked true"));
    }
    EXPECT_TRUE(Do("click Main_RzButton_CopyJob"));
    EXPECT_TRUE(Shown("Main_RzPanel_Confirm"));
    EXPECT_TRUE(Ask("get Main_RzButton_ChangeSingle text").endsWith("#" + QString::number(j)));
    EXPECT_TRUE(Do("click Main_RzButton_ChangeSingle"));
  };
  // A plain copy: a new job in $S2 holding the job's pages; the original stays.
  std::map<int32_t, Job> before = Jobs();
  long lists = Count(227);
  copy(job, false);
  ASSERT_TRUE(Beyond(227, lists));
  Idle("SJ");
  std::vector<int32_t> made = new_jobs(before);
  ASSERT_EQ(made.size(), 1u);
  std::map<int32_t, Job> now = Jobs();
  EXPECT_EQ(Of(now, made[0], "COLLECTOR"), "$S2");
  EXPECT_EQ(Of(now, made[0], "PAGES"), "3");
  EXPECT_EQ(Of(now, made[0], "LINES"), Of(before, job, "LINES"));
  EXPECT_EQ(Of(now, made[0], "OWNER"), "100,1");
  EXPECT_TRUE(now.count(job));

  // With "Delete original" to a collector that is not there: refused, the
  // original stays and no delete is sent.
  open_copy(job);
  long alters = Count(231), copies = Count(239);
  ASSERT_TRUE(Do("set Main_RzComboBox_CopyJobCollector currentText $NOSUCH"));
  copy(job, true);
  ASSERT_TRUE(Beyond(239, copies));
  EXPECT_EQ(Until("fore SJ_Panel_Status", 30000, [](const QString& v) { return v == "#ff0000"; }), "#ff0000");
  EXPECT_TRUE(UntilHidden("Main_RzPanel_Working"));
  QThread::msleep(500);
  Ask("page");
  EXPECT_EQ(Count(231), alters);
  EXPECT_TRUE(Jobs().count(job));
  // To $S2: the copy first, the delete after its good reply, then the list.
  open_copy(job);
  before = Jobs();
  const size_t from = rig->relay->Codes().size();
  lists = Count(227);
  ASSERT_TRUE(Do("set Main_RzComboBox_CopyJobCollector currentText $S2"));
  copy(job, true);
  ASSERT_TRUE(Beyond(227, lists));
  Idle("SJ");
  EXPECT_EQ(CodesSince(from, {227, 231, 239}), (std::vector<int>{239, 231, 227}));
  made = new_jobs(before);
  ASSERT_EQ(made.size(), 1u);
  now = Jobs();
  EXPECT_EQ(Of(now, made[0], "COLLECTOR"), "$S2");
  EXPECT_EQ(Of(now, made[0], "PAGES"), "3");
  EXPECT_FALSE(now.count(job)) << "the original went";

  // A page range: delete-original cannot be chosen; the copy holds page 2 only.
  open_copy(ranged);
  EXPECT_TRUE(Do("set Main_RzCheckBox_CopyJobDelete checked true"));
  ASSERT_TRUE(Do("click Main_RzCheckBox_LimitPages"));
  EXPECT_EQ(Ask("get Main_RzCheckBox_LimitPages checked"), "true");
  EXPECT_EQ(Ask("get Main_RzCheckBox_CopyJobDelete checked"), "false");
  EXPECT_EQ(Ask("get Main_RzCheckBox_CopyJobDelete enabled"), "false");
  ASSERT_TRUE(Do("set Main_RzEdit_StartPage text 2"));
  ASSERT_TRUE(Do("set Main_RzEdit_StopPage text 2"));
  ASSERT_TRUE(Do("set Main_RzComboBox_CopyJobCollector currentText $S2"));
  before = Jobs();
  alters = Count(231);
  lists = Count(227);
  copy(ranged, false);
  ASSERT_TRUE(Beyond(227, lists));
  Idle("SJ");
  EXPECT_EQ(Count(231), alters);
  made = new_jobs(before);
  ASSERT_EQ(made.size(), 1u);
  now = Jobs();
  EXPECT_EQ(Of(now, made[0], "PAGES"), "1");
  EXPECT_TRUE(now.count(ranged));
  // Its lines: page 2's.
  const long views = Count(230);
  Choose(JobRow(made[0]), "SJ_PopupItem_JobDisplay");
  EXPECT_EQ(Until("page", 10000, [](const QString& v) { return v == "48"; }), "48");
  ASSERT_TRUE(Beyond(230, views));
  Idle("SV");
  const QStringList rows = ViewJobRows();
  EXPECT_EQ(rows.value(0), "p2 a") << rows.join('|').toStdString();
  for (const char* other : {"p1 a", "p1 b", "p3 a"}) EXPECT_FALSE(rows.contains(other)) << other;
}

// ------------------------------------------------------------ collectors and devices

void SpoolActionsProgram::ObjectAlters() {
  Logon("SUPER.SUPER");
  ASSERT_FALSE(HasFatalFailure());
  const struct {
    const char* Code;
    const char* Sheet;
    const char* Name;
    const char* Item;
    int List;
    const char* Object;
    const char* Want;
  } cases[] = {
      {"SC", "Spool_TabSheet_SC", "$S2", "SC_PopupItem_CollectorDrain", 225, "COLLECTOR $S2", "4"},
      {"SC", "Spool_TabSheet_SC", "$S2", "SC_PopupItem_CollectorStart", 225, "COLLECTOR $S2", "1"},
      {"SD", "Spool_TabSheet_SD", "$LP1", "SD_PopupItem_DeviceDrain", 226, "DEVICE $LP1", "5"},
      {"SD", "Spool_TabSheet_SD", "$LP1", "SD_PopupItem_DeviceStart", 226, "DEVICE $LP1", "1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Item);
    ASSERT_TRUE(Do(QString("click ") + c.Sheet));
    Listed(c.Code);
    const int row = RowOf(QString("%1_KavoGrid").arg(c.Code).toLatin1().constData(), 1, c.Name);
    ASSERT_GT(row, 0);
    const long lists = Count(c.List);
    ASSERT_TRUE(Do(QString("rightclick %1_KavoGrid 1 %2").arg(c.Code).arg(row)));
    ASSERT_TRUE(Do(QString("click ") + c.Item));
    ASSERT_TRUE(Shown("Main_RzPanel_Confirm"));
    EXPECT_TRUE(Ask("get Main_RzButton_ChangeSingle text").endsWith(c.Name));
    ASSERT_TRUE(Do("click Main_RzButton_ChangeSingle"));
    ASSERT_TRUE(Beyond(c.List, lists)) << "the list was not asked for again";
    Idle(c.Code);
    EXPECT_EQ(State(c.Object), c.Want);
  }
}

// ------------------------------------------------------------ View Job

void SpoolActionsProgram::ViewJob() {
  const int32_t job = Submit("100,1", "$S", "v1 a\nv1 b\n\fv2 a\nv2 b\n\fv3 a\n");
  ASSERT_GT(job, 0);
  Logon("ALICE.A");
  ASSERT_FALSE(HasFatalFailure());
  const long views = Count(230);
  Choose(JobRow(job), "SJ_PopupItem_JobDisplay");
  EXPECT_EQ(Until("page", 10000, [](const QString& v) { return v == "48"; }), "48");
  ASSERT_TRUE(Beyond(230, views));
  Idle("SV");
  EXPECT_EQ(Ask("get SV_Edit_Job text"), QString::number(job));
  QStringList rows = ViewJobRows();
  EXPECT_EQ(rows, (QStringList{"v1 a", "v1 b", ">*FormFeed*<", "v2 a", "v2 b", ">*FormFeed*<", "v3 a"}));
  EXPECT_EQ(Ask("get SV_Panel_Count text").trimmed(), QString::number(rows.size()));

  // Every record with the controls shown.
  ASSERT_TRUE(Do("set SV_RzCheckBox_Ctrl checked true"));
  const long again = Count(230);
  ASSERT_TRUE(Do("click SV_RzButton_Connect"));
  ASSERT_TRUE(Beyond(230, again));
  Idle("SV");
  rows = ViewJobRows();
  const QString ff = ">*Control*  Operation 1  Param 0< (form feed)";
  EXPECT_EQ(rows, (QStringList{"v1 a", "v1 b", ff, "v2 a", "v2 b", ff, "v3 a"}));
  EXPECT_EQ(Ask("get SV_Panel_Count text").trimmed(), QString::number(rows.size()));
  ASSERT_TRUE(Do("set SV_RzCheckBox_Ctrl checked false"));

  // An invalid job number: the status in red, nothing sent.
  for (const char* bad : {"12a", "-1", "100000"}) {
    SCOPED_TRACE(bad);
    const long before = Count(230);
    ASSERT_TRUE(Do(QString("set SV_Edit_Job text ") + bad));
    ASSERT_TRUE(Do("click SV_RzButton_Connect"));
    EXPECT_EQ(Ask("get SV_Panel_Status text"), " Invalid Spooler Name or Job Number");
    EXPECT_EQ(Ask("fore SV_Panel_Status"), "#ff0000");
    QThread::msleep(300);
    Ask("page");
    EXPECT_EQ(Count(230), before);
  }
}

// ------------------------------------------------------------ the cases

// Request 231 and its refusals: one node for both.
TEST_F(SpoolActionsProgram, JobActionsChangeTheOwnersJobsInTheSpoolerAndOthersOrNoLogonAreRefused) {
  OwnerActions();
  if (HasFatalFailure()) return;
  Refusals();
}

// Requests 239, 234, 232 and 230.
TEST_F(SpoolActionsProgram, CopiesCollectorAndDeviceAltersAndViewJobOnTheNodesSpooler) {
  Copies();
  if (HasFatalFailure()) return;
  ObjectAlters();
  if (HasFatalFailure()) return;
  ViewJob();
}

}  // namespace
