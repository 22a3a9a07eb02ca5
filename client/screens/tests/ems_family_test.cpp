// The built KAVO's EMS Msgs screen and its LogFile screen against a
// kavo-server node whose event distributor reads the node's EMS log, read
// and driven through the automation hook. One family and one client serve
// every case, in order: events the test logs after the Request show newest
// first, one per EMS tick at the track bar's speed (the continuations the
// server receives come at least a display interval apart); a saved filter
// used as a pre-filter keeps excluded events out of the ring, and the grid
// header counts the events the ring holds; the LogFile Request sends nothing
// to a server whose handshake says it keeps no alarms (the request 409,
// asked directly, gets the server's "not recognized" error).
#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "client/screens/tests/kavo_program.h"
#include "client/screens/tests/request_relay.h"
#include "subsys/znet/tests/znet_walk_client.h"
#include "testing/kavo_server.h"
#include "testing/proc_fixture.h"
#include "wire/wire_header.h"

namespace {

using Clock = std::chrono::steady_clock;

QString Value(const QString& answer) { return KavoValue(answer); }
double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct EmsFamily : ::testing::Test {
  static inline std::unique_ptr<TestProcNode> node;
  static inline TEST_KAVO_SERVER server;
  static inline std::unique_ptr<TRequestRelay> relay;
  static inline std::unique_ptr<QTemporaryDir> dir;
  static inline std::unique_ptr<QProcess> client;
  static inline QString sock;
  static inline std::string log, home;
  static inline uint16_t port = 0;
  static inline std::string failed;  // why the suite could not start

  static void SetUpTestSuite() {
    // The server answers a quiet log within 2 seconds (10 by default).
    node = std::make_unique<TestProcNode>("BACKEND cpu real\nBACKEND process real\nSET EMS-WAIT 2\n", "\\EMS1");
    port = TEST_FREE_PORT();
    log = node->root() + "/kavo-server.log";
    home = node->root() + "/log/home.txt";
    std::string why = server.start(KAVO_SERVER_SCRIPT, KAVO_BUILD_DIR, node->root(), port, log, home, {"--conf", "interval 5"});
    if (!why.empty()) {
      failed = why;
      return;
    }
    relay = std::make_unique<TRequestRelay>(port);
    dir = std::make_unique<QTemporaryDir>();
    client = std::make_unique<QProcess>();
    client->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (!KavoStart(*client, dir->path(), relay->Port(), "EMS1", &sock)) {
      failed = "the client did not start";
      return;
    }
    // The connection's own requests come first.
    KavoAskUntil(sock, "page", 60000, [](const QString&) { return relay->Codes().size() >= 2; });
    if (relay->Codes().size() < 2) failed = "the client did not connect: " + ClientState();
  }
  // Whether the client runs, or how it ended.
  static std::string ClientState() {
    if (client->state() == QProcess::Running) return "it runs, " + std::to_string(relay->Codes().size()) + " blocks sent";
    return std::string("it ended, ") + (client->exitStatus() == QProcess::CrashExit ? "crashed" : "exit code") + " " +
           std::to_string(client->exitCode()) + " (" + client->errorString().toStdString() + ")";
  }
  static void TearDownTestSuite() {
    if (client) KavoClose(*client, sock);
    client.reset();
    relay.reset();
    if (server.pid > 0) {
      EXPECT_TRUE(server.stop()) << KavoSlurp(log);
    }
    node.reset();
    dir.reset();
  }
  void SetUp() override {
    if (!failed.empty()) FAIL() << "the family did not start: " << failed;
  }

  static QString Ask(const QString& line) { return Value(KavoAsk(sock, line)); }
  static QString Cell(int col, int row) { return Ask(QString("cell EM_StringAlignGrid %1 %2").arg(col).arg(row)); }
  // Asks line until ok() holds of its value or ms have passed; the last value.
  static QString Until(const QString& line, int ms, const std::function<bool(const QString&)>& ok) {
    return KavoValueUntil(sock, line, ms, ok);
  }
  // Logs an event with this text through the node's collector $0.
  static void LogEvent(const std::string& text) {
    ASSERT_EQ(node->run(std::string("'") + KAVO_PROBE_PATH + "' event " + text + " > /dev/null"), 0) << text;
  }
  // The node's EMS log: its lines, and those holding part.
  static int LogLines(const std::string& part = "") {
    std::istringstream in(KavoSlurp(node->root() + "/ems/collector.log"));
    int n = 0;
    for (std::string line; std::getline(in, line);)
      if (!line.empty() && (part.empty() || line.find(part) != std::string::npos)) ++n;
    return n;
  }
  // Waits until the relay has passed one more block of code than before.
  static bool SentAnother(int code, size_t before) {
    KavoAskUntil(sock, "page", 30000, [&](const QString&) { return relay->Times(code).size() > before; });
    return relay->Times(code).size() > before;
  }
  // The ring's count in the grid header "Message  (<n> of possible <m>)", -1 without one.
  static int HeaderCount(const QString& head) {
    const QRegularExpressionMatch m = QRegularExpression(R"(^Message  \((\d+) of possible (\d+)\)$)").match(head);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
  }
  // The texts of the grid's rows below the header, top first (blank rows left out).
  static QStringList Texts() {
    QStringList out;
    const int n = Ask("rows EM_StringAlignGrid").toInt();
    for (int r = 1; r < n; ++r) {
      const QString t = Cell(5, r).trimmed();
      if (!t.isEmpty()) out << t;
    }
    return out;
  }
  // The steps, in the order they run.
  void EventsShowNewestFirstOnePerTick();
  void PreFilter();
  void LogFileWithoutAlarms();
};

// Events logged after the Request show newest first, each shown on a tick of
// its own: the continuation that follows each shown event reaches the server
// a display interval after the one before.
void EmsFamily::EventsShowNewestFirstOnePerTick() {
  ASSERT_EQ(KavoAsk(sock, "click SubSys_TabSheet_EMS"), "ok");
  // Track bar 0: the slowest speed, (40 - 0) * 5 ms between events.
  ASSERT_EQ(KavoAsk(sock, "set EM_TrackBar_Speed value 0"), "ok");
  const double interval = 200;
  ASSERT_EQ(Ask("get EM_TrackBar_Speed value"), "0");

  const size_t before = relay->Times(380).size();
  ASSERT_EQ(before, 0u) << "an EMS request before the Request";
  ASSERT_EQ(KavoAsk(sock, "click EM_RzButton_Connect"), "ok");
  ASSERT_TRUE(SentAnother(380, before)) << KavoSlurp(home);
  const Clock::time_point asked = relay->Times(380).front();

  // The events are logged meanwhile the ring's count in the grid header is
  // read, until the newest event is on top, each reading with the moments
  // of its question and its answer.
  const int n = 5;
  std::atomic<int> logged{0};
  std::thread writer([&] {
    for (int i = 1; i <= n; ++i)
      if (node->run(std::string("'") + KAVO_PROBE_PATH + "' event ems-family-" + std::to_string(i) + " > /dev/null") == 0)
        ++logged;
  });
  struct Reading {
    Clock::time_point Asked, Answered;
    int Count;
  };
  std::vector<Reading> readings;
  const Clock::time_point until = Clock::now() + std::chrono::seconds(60);
  const QString newest = QString("ems-family-%1").arg(n);
  while (Clock::now() < until && Cell(5, 1).trimmed() != newest) {
    const Clock::time_point a = Clock::now();
    const int count = HeaderCount(Cell(5, 0));
    if (count >= 0) readings.push_back({a, Clock::now(), count});
    QThread::msleep(20);
  }
  writer.join();
  ASSERT_EQ(logged, n);
  ASSERT_EQ(Cell(5, 1).trimmed(), newest) << KavoSlurp(home);
  QStringList want;
  for (int i = n; i >= 1; --i) want << QString("ems-family-%1").arg(i);
  EXPECT_EQ(Texts().mid(0, n), want);
  EXPECT_EQ(Cell(2, 1).trimmed().section('.', 0, 0), "\\EMS1");
  EXPECT_GE(HeaderCount(Cell(5, 0)), n) << Cell(5, 0).toStdString();

  // One event per tick: between two readings the ring grew by no more than
  // the ticks that fit between the first question and the second answer.
  ASSERT_GE(readings.size(), 2u);
  for (size_t i = 0; i < readings.size(); ++i)
    for (size_t j = i + 1; j < readings.size(); ++j) {
      const double span = Ms(readings[j].Answered - readings[i].Asked);
      const int grown = readings[j].Count - readings[i].Count;
      ASSERT_LE(grown, static_cast<int>(span / (interval * 0.9)) + 1)
          << "readings " << i << " and " << j << ", " << span << " ms apart";
    }
  EXPECT_GE(readings.back().Count - readings.front().Count, n - 1);

  // Events logged one at a time, each once the one before is on top: each
  // comes in a reply of its own, whose continuation follows on the tick that
  // shows it, and the server's "no new event" answers that at once; its
  // continuation goes on the next tick.
  const int singles = 3;
  for (int i = 1; i <= singles; ++i) {
    LogEvent("ems-single-" + std::to_string(i));
    const QString want_top = QString("ems-single-%1").arg(i);
    ASSERT_EQ(Until("cell EM_StringAlignGrid 5 1", 60000, [&](const QString& v) { return v.trimmed() == want_top; })
                  .trimmed(),
              want_top);
  }
  // Each continuation is sent on a tick of its own, after the block that asks
  // for it is shown: the server receives them at least a display interval
  // apart (half of it for the loopback's own delays), on average a whole one.
  const size_t least_sent = 1 + 2 * static_cast<size_t>(singles);
  KavoAskUntil(sock, "page", 30000, [&](const QString&) { return relay->Times(380).size() >= least_sent; });
  const std::vector<Clock::time_point> t = relay->Times(380);
  ASSERT_GE(t.size(), least_sent) << "fewer continuations than replies";
  EXPECT_EQ(t.front(), asked);
  std::ostringstream gaps;
  double least = 1e9;
  for (size_t i = 2; i < t.size(); ++i) {
    const double g = Ms(t[i] - t[i - 1]);
    gaps << g << " ";
    least = std::min(least, g);
  }
  EXPECT_GE(least, interval / 2) << "gaps in ms: " << gaps.str();
  const double mean = Ms(t.back() - t[1]) / static_cast<double>(t.size() - 2);
  EXPECT_GE(mean, interval * 0.9) << "gaps in ms: " << gaps.str();
  std::fprintf(stderr, "%zu readings, ring %d -> %d; continuation gaps in ms: %s\n", readings.size(),
               readings.front().Count, readings.back().Count, gaps.str().c_str());
}

// A filter saved by name and chosen as a pre-filter asks again from the start
// time: excluded events never enter the ring, and the header counts what it
// holds, the events of the node's log less the excluded ones.
void EmsFamily::PreFilter() {
  ASSERT_EQ(KavoAsk(sock, "click SubSys_TabSheet_EMS"), "ok");
  ASSERT_EQ(KavoAsk(sock, "click EM_Button_Create"), "ok");
  ASSERT_EQ(KavoAsk(sock, "set EM_RzMemo_Exclude plainText drop-me"), "ok");
  ASSERT_EQ(KavoAsk(sock, "set EM_Edit_Save_Name text nodrop"), "ok");
  ASSERT_EQ(KavoAsk(sock, "click EM_RzButton_Save"), "ok");
  const QStringList names = Ask("get EM_RzComboBox_Filter items").split('|');
  const int at = int(names.indexOf("NODROP"));
  ASSERT_GE(at, 0) << Ask("get EM_RzComboBox_Filter items").toStdString();
  ASSERT_EQ(KavoAsk(sock, QString("activate EM_RzComboBox_Filter %1").arg(at)), "ok");
  ASSERT_EQ(Ask("get EM_RzMemo_Exclude plainText"), "drop-me");
  const size_t before = relay->Times(380).size();
  ASSERT_EQ(KavoAsk(sock, "click EM_Button_PreFilter"), "ok");
  ASSERT_TRUE(SentAnother(380, before));

  LogEvent("keep-first");
  LogEvent("drop-me now");
  LogEvent("keep-last");
  const QString top = Until("cell EM_StringAlignGrid 5 1", 60000, [](const QString& v) { return v.trimmed() == "keep-last"; });
  ASSERT_EQ(top.trimmed(), "keep-last");
  // Once every event of the log has been shown, the ring holds all but the
  // excluded ones.
  int want = -1;
  const QString head = Until("cell EM_StringAlignGrid 5 0", 30000, [&](const QString& v) {
    want = LogLines() - LogLines("drop-me");
    return HeaderCount(v) == want;
  });
  EXPECT_EQ(HeaderCount(head), want) << head.toStdString() << " with " << LogLines() << " events logged";
  EXPECT_GE(want, 7);  // the earlier five and the two kept
  const QStringList shown = Texts();
  ASSERT_GE(shown.size(), 2);
  EXPECT_EQ(shown.mid(0, 2), (QStringList{"keep-last", "keep-first"}));
  for (const QString& s : shown) EXPECT_FALSE(s.contains("drop-me", Qt::CaseInsensitive)) << s.toStdString();
}

// The server's handshake says it keeps no alarms: the Alarms page stays
// hidden and the LogFile Request asks nothing and leaves the screen as it
// was. The request itself, sent to the server directly, is answered with its
// "not recognized" error.
void EmsFamily::LogFileWithoutAlarms() {
  const QString status = Ask("get LF_Panel_Status text"), total = Ask("get LF_RzPanel_CountTotal text");
  ASSERT_EQ(KavoAsk(sock, "click LF_RzButton_Connect"), "ok");
  const size_t blocks = relay->Codes().size();
  // A few refresh cycles: other requests go on, none is 409.
  KavoAskUntil(sock, "page", 30000, [&](const QString&) { return relay->Codes().size() >= blocks + 3; });
  QThread::msleep(1000);
  EXPECT_TRUE(relay->Times(409).empty());
  EXPECT_EQ(Ask("get LF_Panel_Status text"), status);
  EXPECT_EQ(Ask("get LF_RzPanel_CountTotal text"), total);

  using namespace znettest;
  std::string r = request(409, std::string(65, ' '), "LF-DIRECT");
  CLIENT c;
  c.port = port;
  WALK w = c.walk(r, 30000, nullptr, [](const std::string&) { return true; });
  ASSERT_FALSE(w.blocks.empty());
  const std::string& b = w.blocks.back();
  ASSERT_GT(b.size(), static_cast<size_t>(HS_ERROR_TEXT + HS_ERROR_TEXT_LENGTH));
  EXPECT_EQ(b[HS_ERROR_INDICATOR], '2');
  EXPECT_NE(b.substr(HS_ERROR_TEXT, HS_ERROR_TEXT_LENGTH).find("The server did not recognize the request (submsgnbr)"),
            std::string::npos)
      << b.substr(HS_ERROR_TEXT, HS_ERROR_TEXT_LENGTH);
}

// One family and one client for every step (each step starts where the
// one before it left the node's log and the client).
TEST_F(EmsFamily, TheScreensFollowTheNodesEventLog) {
  struct Step {
    const char* Name;
    void (EmsFamily::*Run)();
  };
  const Step steps[] = {{"events one per tick", &EmsFamily::EventsShowNewestFirstOnePerTick},
                        {"pre-filter", &EmsFamily::PreFilter},
                        {"LogFile without alarms", &EmsFamily::LogFileWithoutAlarms}};
  for (const Step& st : steps) {
    SCOPED_TRACE(st.Name);
    (this->*st.Run)();
    if (HasFatalFailure()) return;
  }
}

}  // namespace
