// The built KAVO's SQL/MP screens against the real server family in a test
// node whose SQL catalog stand-in holds the test's catalogs: Catalog (314,
// then 308) with its system and user catalog grids, count and version; the
// seven listing screens for a catalog and pattern, each answered once, and
// the drill-downs and Table Detail names that are refused with nothing sent;
// Table Detail of a table the test adds to the running stand-in, its five
// requests in chain order on the wire, by its Request button and from a Base
// Table row; and the Statement screen on the server's own process, whose SQL
// statement counters the node simulates. The client talks to the server
// through a relay that logs the blocks both ways. One family and one client
// serve every case; read through the automation hook.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <unistd.h>

#include <QFile>
#include <QStringList>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "client/screens/tests/kavo_family_client.h"
#include "testing/proc_fixture.h"

namespace {

// A loopback relay between the client and the server that logs every block
// passing either way, in the order the relay passes them on: a request's
// code, a reply block's code with its stream flag [35] and error flag [44].
// A reply is logged before it goes on to the client, so a request that
// the client sends on a reply is logged after it.
class TWireLog {
 public:
  struct Block {
    bool Request;
    int Code;
    char Stream, Error;
  };
  explicit TWireLog(int server_port) : server_port_(server_port) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        listen(listener_, 16) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      return;
    port_ = ntohs(a.sin_port);
    accepter_ = std::thread([this] { AcceptLoop(); });
  }
  ~TWireLog() {
    stop_ = true;
    if (accepter_.joinable()) accepter_.join();
    for (std::thread& t : pumps_)
      if (t.joinable()) t.join();
    if (listener_ >= 0) close(listener_);
  }
  int Port() const { return port_; }
  std::vector<Block> Since(size_t from) {
    std::lock_guard<std::mutex> g(m_);
    return from < log_.size() ? std::vector<Block>(log_.begin() + long(from), log_.end()) : std::vector<Block>{};
  }
  size_t Size() {
    std::lock_guard<std::mutex> g(m_);
    return log_.size();
  }

 private:
  void AcceptLoop() {
    while (!stop_) {
      pollfd p{listener_, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      int c = accept(listener_, nullptr, nullptr);
      if (c < 0) continue;
      int s = socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_port = htons(static_cast<uint16_t>(server_port_));
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (s < 0 || connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        if (s >= 0) close(s);
        close(c);
        continue;
      }
      pumps_.emplace_back([this, c, s] { Pump(c, s); });
    }
  }
  // Frames of a stream: 6 digits of length (with themselves), then blocks,
  // each with its 6-digit length and its code at 12.
  void Parse(std::string& pending, bool request) {
    for (;;) {
      if (pending.size() < 6) return;
      const long len = std::strtol(pending.substr(0, 6).c_str(), nullptr, 10);
      if (len < 6) {
        pending.clear();
        return;
      }
      if (pending.size() < size_t(len)) return;
      const std::string body = pending.substr(6, size_t(len) - 6);
      pending.erase(0, size_t(len));
      // A block whose repetition length [39..43] is a number leaves out that
      // many bytes from [44] on, the frame's reference block's (the last one
      // with a blank repetition length).
      char reference_error = ' ';
      for (size_t at = 0; at + 18 <= body.size();) {
        const long blen = std::strtol(body.substr(at, 6).c_str(), nullptr, 10);
        Block b{request, std::atoi(body.substr(at + 12, 6).c_str()), ' ', ' '};
        if (at + 45 <= body.size()) {
          const std::string rl = body.substr(at + 39, 5);
          b.Stream = body[at + 35];
          b.Error = rl != "     " && std::atoi(rl.c_str()) > 0 ? reference_error : body[at + 44];
          if (rl == "     ") reference_error = body[at + 44];
        }
        {
          std::lock_guard<std::mutex> g(m_);
          log_.push_back(b);
        }
        if (blen < 18) break;
        at += size_t(blen);
      }
    }
  }
  void Pump(int client, int server) {
    std::string pending[2];
    char buf[65536];
    bool done = false;
    while (!stop_ && !done) {
      pollfd p[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
      if (poll(p, 2, 100) <= 0) continue;
      for (int i = 0; i < 2 && !done; ++i) {
        if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        const ssize_t n = recv(p[i].fd, buf, sizeof buf, 0);
        if (n <= 0) {
          done = true;
          break;
        }
        pending[i].append(buf, size_t(n));
        Parse(pending[i], i == 0);
        const int to = i == 0 ? server : client;
        for (ssize_t sent = 0; sent < n && !done;) {
          const ssize_t k = send(to, buf + sent, size_t(n - sent), MSG_NOSIGNAL);
          if (k <= 0) done = true;
          sent += k;
        }
      }
    }
    close(client);
    close(server);
  }

  int server_port_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread accepter_;
  std::vector<std::thread> pumps_;
  std::mutex m_;
  std::vector<Block> log_;
};

bool IsSql(int code) { return code >= 308 && code <= 316; }

// The catalogs of the stand-in: the system catalog and three user catalogs
// (the one on $WORK has no VERSIONS table), and rows in every catalog table
// of CATA.
const char kCatalogs[] = R"(SYSTEM-CATALOG $SYSTEM.SQL
SYSTEM-VERSION 350
ROW $SYSTEM.SQL CATALOGS \TEST1.$SYSTEM.SQL|SQL/MP|350|2023-06-30 23:59:00|S
ROW $SYSTEM.SQL CATALOGS \TEST1.$DATA.CATA|SQL/MP|350|2024-01-01 00:00:00|U
ROW $SYSTEM.SQL CATALOGS \TEST1.$DATA.CATB|SQL/MP|340||U
ROW $SYSTEM.SQL CATALOGS \TEST1.$WORK.OTHER|SQL/MP|330||U
TABLE $SYSTEM.SQL VERSIONS
TABLE $DATA.CATA VERSIONS
TABLE $DATA.CATB VERSIONS
ROW $DATA.CATA TABLES \TEST1.$DATA.APP.ORDERS|TA|0|3|100|1|2024-01-01 00:00:00|2024-02-01 12:30:00|OOOO|G|1
ROW $DATA.CATA TABLES \TEST1.$DATA.OTHER.T9|TA
ROW $DATA.CATA TABLES \TEST1.$DATA.APP.ITEMS|VI|0|7|255|255
ROW $DATA.CATB TABLES \TEST1.$DATA.APP.PARTS|TA|0|2|100|2
ROW $DATA.CATA BASETABS \TEST1.$DATA.APP.ORDERS|Y|N|\TEST1.$DATA.APP.ORDERS|2024-01-01 00:00:00|123456|80|Y|N
ROW $DATA.CATA FILES \TEST1.$DATA.APP.ORDERS|K|4096|16|32|900|0|N|Y|Y|N|Y|N|Y|Y||5000|7|80|N||1|16|32|5000|1
ROW $DATA.CATA FILES \TEST1.$DATA.APP.GONE|K|4096|16|32|900
ROW $DATA.CATA PARTNS \TEST1.$DATA.APP.ORDERS|N|\TEST1.$WORK.APP.ORDERS|\TEST1.$DATA.CATA|M
ROW $DATA.CATA PARTNS \TEST1.$DATA.APP.ORDERS|Y|\TEST1.$DATA.APP.ORDERS|\TEST1.$DATA.CATA|A
ROW $DATA.CATA INDEXES \TEST1.$DATA.APP.ORDERS|\TEST1.$DATA.APP.ORDERS|0|3|2024-01-01 00:00:00|0|Y|Y|Y|1|80|\TEST1.$DATA.APP.ORDERS|OOOO|G|1
ROW $DATA.CATA INDEXES \TEST1.$DATA.APP.ORDERS|\TEST1.$DATA.APP.ORDERX|0|2|2024-01-01 00:00:00|65|Y|Y|N|1|40|\TEST1.$DATA.APP.ORDERX|OOOO|G|1
ROW $DATA.CATA PROGRAMS \TEST1.$DATA.APP.PROG|100|1|2024-01-01 00:00:00|NUNU|2024-03-01 00:00:00|Y|Y|N|Y|G|1|1|N|Y|ALL|UNCONDITIONAL|N|Y
ROW $DATA.CATA USAGES \TEST1.$DATA.APP.ORDERX|IN|IX|\TEST1.$DATA.APP.ORDERS|TA|\TEST1.$DATA.CATA|\TEST1.$DATA.CATA
ROW $DATA.CATA USAGES \TEST1.$DATA.APP.ORDERS|TA|PU|\TEST1.$DATA.APP.PROG|PG|\TEST1.$DATA.CATA|\TEST1.$DATA.CATA
)";

// A table the test adds to CATB while the server runs: its table and base
// table entries, two partitions, its primary key and one secondary index,
// two programs and a view that use it, and an index usage of another object.
const char kStock[] = R"(ROW $DATA.CATB TABLES \TEST1.$DATA.SHOP.STOCK|TA|0|4|100|1|2024-04-01 08:00:00|2024-04-02 09:00:00|NNNN|G|1
ROW $DATA.CATB BASETABS \TEST1.$DATA.SHOP.STOCK|N|Y|\TEST1.$DATA.SHOP.STOCK|2024-04-03 10:00:00|4242|120|Y|Y
ROW $DATA.CATB PARTNS \TEST1.$DATA.SHOP.STOCK|N|\TEST1.$WORK.SHOP.STOCK|\TEST1.$DATA.CATB|N
ROW $DATA.CATB PARTNS \TEST1.$DATA.SHOP.STOCK|Y|\TEST1.$DATA.SHOP.STOCK|\TEST1.$DATA.CATB|A
ROW $DATA.CATB INDEXES \TEST1.$DATA.SHOP.STOCK|\TEST1.$DATA.SHOP.STOCK|0|4|2024-04-01 08:00:00|0|Y|Y|Y|1|120|\TEST1.$DATA.SHOP.STOCK|NNNN|G|1
ROW $DATA.CATB INDEXES \TEST1.$DATA.SHOP.STOCK|\TEST1.$DATA.SHOP.STOCKX|0|2|2024-04-01 08:00:00|66|N|Y|Y|1|30|\TEST1.$DATA.SHOP.STOCKX|NNNN|G|1
ROW $DATA.CATB USAGES \TEST1.$DATA.SHOP.STOCK|TA|PU|\TEST1.$DATA.SHOP.PROGA|PG|\TEST1.$DATA.CATB|\TEST1.$DATA.CATB
ROW $DATA.CATB USAGES \TEST1.$DATA.SHOP.STOCK|TA|DP|\TEST1.$DATA.SHOP.STOCKV|VI|\TEST1.$DATA.CATB|\TEST1.$DATA.CATB
ROW $DATA.CATB USAGES \TEST1.$DATA.SHOP.STOCK|TA|PU|\TEST1.$DATA.SHOP.PROGB|PG|\TEST1.$DATA.CATB|\TEST1.$DATA.CATB
ROW $DATA.CATB USAGES \TEST1.$DATA.SHOP.STOCKX|IN|IX|\TEST1.$DATA.SHOP.STOCK|TA|\TEST1.$DATA.CATB|\TEST1.$DATA.CATB
)";

std::string Slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The node with its family, the relay and the client of every case.
struct Family {
  TestProcNode node{"VOLUME $WORK\n"};
  std::string home;
  uint16_t port = 0;
  std::unique_ptr<TWireLog> wire;
  KavoFamilyClient kavo;
  int kavo_cpu = -1, kavo_pin = -1;  // the server's main process
  std::string failed;

  std::string Start() {
    node.add_program("$SYSTEM.SYSTEM.JQKAVO", KAVO_JQKAVO_PATH);
    node.add_program("$SYSTEM.SYSTEM.NSKCOM", KAVO_NSKCOM_PATH);
    node.add_program("$SYSTEM.SYSTEM.TMFSERVE", KAVO_TMFSERVE_PATH);
    node.write_file("sql/catalog.data", kCatalogs);
    // A real file of the node for the File screen's current EOF.
    node.write_file("vol/DATA/APP/ORDERS", std::string(5000, 'r'));
    home = node.root() + "/home.txt";
    port = TEST_FREE_PORT();
    if (port == 0) return "no free port";
    // The measuring screens' window class lasts 30 s of the node clock: 1 s here.
    if (!node.start_kavo(KAVO_RUN_PATH, port, home, "", 30)) return "the family did not start: " + Slurp(home);
    // The server's own process and the simulated counters of two of its SQL statements.
    std::string ps;
    node.run(std::string("'") + KAVO_PS_PATH + "'", &ps);
    std::istringstream in(ps);
    for (std::string line; std::getline(in, line);) {
      std::istringstream w(line);
      std::string cp, name;
      if (w >> cp >> name && name == "$KAVO" && cp.find(',') != std::string::npos) {
        kavo_cpu = std::stoi(cp.substr(0, cp.find(',')));
        kavo_pin = std::stoi(cp.substr(cp.find(',') + 1));
      }
    }
    if (kavo_cpu < 0) return "no $KAVO in the process list: " + ps;
    const std::string who = "CPU=" + std::to_string(kavo_cpu) + " PIN=" + std::to_string(kavo_pin);
    node.write_file("measure/rates", "SQLSTMT " + who + " PROCESS_NAME=$KAVO RUN_UNIT=SHOP.STOCKQ STATEMENT_INDEX=1 CALLS=10 "
                                         "BUSY_TIME=100000 DISK_READS=3\n" +
                                         "SQLSTMT " + who +
                                         " PROCESS_NAME=$KAVO RUN_UNIT=SHOP.STOCKU STATEMENT_INDEX=2 CALLS=4 RECORDS_USED=8\n");
    // The catalog requests are answered once a general server runs.
    bool answered = false;
    for (int i = 0; i < 90 && !answered; ++i) {
      std::string out;
      node.run(std::string("'") + KAVO_REQUEST_PATH + "' --port " + std::to_string(port) + " --code 314 --wait 10000 2>&1",
               &out);
      answered = out.find("error_indicator 0\n") != std::string::npos;
      if (!answered) QThread::msleep(1000);
    }
    if (!answered) return "314 not answered: " + Slurp(home);
    wire = std::make_unique<TWireLog>(port);
    if (wire->Port() == 0) return "no relay";
    if (!kavo.Start(wire->Port())) return "the client did not start";
    // Connected: the overview shows CPU 0.
    if (kavo.Until("SO_RzLabel_Busy00 text", 120000, [](const QString& v) { return !v.trimmed().isEmpty(); })
            .trimmed()
            .isEmpty())
      return "the client did not connect";
    return std::string();
  }
};
Family* g_family = nullptr;

// A grid dump: the header, then one row of cells by column id per record.
using Dump = std::vector<QStringList>;
using Lines = std::vector<std::string>;

class SqlmpFamily : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    g_family = new Family;
    g_family->failed = g_family->Start();
  }
  static void TearDownTestSuite() {
    g_family->kavo.Close();
    g_family->wire.reset();
    g_family->node.stop_all();
    delete g_family;
    g_family = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(g_family->failed.empty()) << g_family->failed; }
  void TearDown() override {
    if (HasFailure()) std::cerr << "--- home\n" << Slurp(g_family->home);
  }

  KavoFamilyClient& kavo() { return g_family->kavo; }
  TWireLog& wire() { return *g_family->wire; }
  void Do(const QString& line) { ASSERT_EQ(kavo().Ask(line), "ok") << line.toStdString(); }
  QString Get(const QString& what) { return kavo().Get(what); }
  int Displays(const QString& code) { return Get(code + "_Screen kavoDisplays").toInt(); }
  // Waits until the screen has shown one more answer than before (60 s at most).
  bool Shown(const QString& code, int before) {
    return kavo().Until(code + "_Screen kavoDisplays", 60000, [&](const QString& v) { return v.toInt() > before; })
               .toInt() > before;
  }
  Dump GridDump(const QString& grid) {
    const QString file = kavo().dir.filePath(grid + ".dump");
    if (!kavo().Ask("griddump " + grid + " " + file).startsWith("ok")) return {};
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return {};
    Dump rows;
    for (const QByteArray& l : f.readAll().split('\n'))
      if (!l.isEmpty()) rows.push_back(QString::fromUtf8(l).split('\t'));
    return rows;
  }
  // The data rows of a dump as the cells of the column ids, trimmed, joined
  // by "|" (a flag set shows its column's caption); rows without a first
  // named cell are left out.
  static Lines Rows(const Dump& d, const std::vector<int>& ids) {
    Lines out;
    for (size_t r = 1; r < d.size(); ++r) {
      QStringList cells;
      for (int id : ids) cells << d[r].value(id).trimmed();
      if (!cells.value(0).isEmpty()) out.push_back(cells.join('|').toStdString());
    }
    return out;
  }
  // The SQL/MP requests logged since from, in order.
  std::vector<int> SqlRequests(size_t from) {
    std::vector<int> out;
    for (const TWireLog::Block& b : wire().Since(from))
      if (b.Request && IsSql(b.Code)) out.push_back(b.Code);
    return out;
  }
  static std::string Codes(const std::vector<int>& v) {
    std::string s;
    for (int c : v) s += (s.empty() ? "" : " ") + std::to_string(c);
    return s;
  }
  // The Table Detail chain on the wire since from: the request codes in
  // order (a request sent again while its reply asks for it counted once),
  // each new code only after the end block or error block of the one
  // before. The codes, or a text saying where the order broke.
  std::string Chain(size_t from) {
    std::string out;
    int current = 0;
    bool ended = true;
    for (const TWireLog::Block& b : wire().Since(from)) {
      if (!IsSql(b.Code)) continue;
      if (b.Request) {
        if (b.Code == current && !ended) continue;  // asked again for the rest of its reply
        if (!ended) return out + " | " + std::to_string(b.Code) + " sent before the end of " + std::to_string(current);
        out += (out.empty() ? "" : " ") + std::to_string(b.Code);
        current = b.Code;
        ended = false;
      } else if (b.Code == current && (b.Stream == '2' || b.Error == '2')) {
        ended = true;
      }
    }
    return out;
  }
  // Waits until the chain on the wire since from has ended after its 316 (60 s at most).
  std::string ChainUntilEnd(size_t from) {
    std::string c;
    for (int i = 0; i < 300; ++i) {
      c = Chain(from);
      bool end316 = false;
      for (const TWireLog::Block& b : wire().Since(from))
        if (!b.Request && b.Code == 316 && (b.Stream == '2' || b.Error == '2')) end316 = true;
      if (end316 || c.find('|') != std::string::npos) break;
      QThread::msleep(200);
    }
    // The window has taken the end block in.
    kavo().Until("SQTD_Panel_Status text", 10000, [](const QString& v) { return v.startsWith(" data collected "); });
    return c;
  }
  // The cases, in the order they run on the one family.
  void CatalogAsksTheVersionThenTheCatalogsAndShowsTheNodesCatalogs();
  void EachListingScreenShowsTheStandInsRowsOnceAndRefusedNamesSendNothing();
  void TableDetailOfAnAddedTableChainsItsFiveRequestsAndABaseTableRowOpensIt();
  void StatementOfTheServersProcessRefreshesTheSimulatedStatementsAndRatedTogglesAtOnce();
  // The five detail grids hold the added table's catalog rows.
  void ExpectStockDetail() {
    EXPECT_EQ(Rows(GridDump("SQTDB_KavoGrid"), {1, 0, 2, 3, 6, 7}),
              Lines{"$DATA.SHOP.STOCK|$DATA.CATB||TI|4,242|120"});
    EXPECT_EQ(Rows(GridDump("SQTDT_KavoGrid"), {1, 0, 2, 4, 8}), Lines{"$DATA.SHOP.STOCK|$DATA.CATB|TA|4|NNNN"});
    EXPECT_EQ(Rows(GridDump("SQTDP_KavoGrid"), {3, 1, 2, 5}),
              (Lines{"$DATA.SHOP.STOCK|$DATA.SHOP.STOCK|Y|A", "$WORK.SHOP.STOCK|$DATA.SHOP.STOCK||N"}));
    // The primary key (key tag 0) is left out.
    EXPECT_EQ(Rows(GridDump("SQTDI_KavoGrid"), {2, 1}), Lines{"$DATA.SHOP.STOCKX|$DATA.SHOP.STOCK"});
    // Only the programs among the objects that use it.
    EXPECT_EQ(Rows(GridDump("SQTDU_KavoGrid"), {4, 1, 5}),
              (Lines{"$DATA.SHOP.PROGA|$DATA.SHOP.STOCK|PG", "$DATA.SHOP.PROGB|$DATA.SHOP.STOCK|PG"}));
  }
};

void SqlmpFamily::CatalogAsksTheVersionThenTheCatalogsAndShowsTheNodesCatalogs() {
  Do("click File_TabSheet_SQLMP");
  Do("click SQLMP_TabSheet_Catalog");
  ASSERT_EQ(kavo().Ask("page"), "ok 27");
  const size_t mark = wire().Size();
  const int before = Displays("SQC");
  Do("click SQC_RzButton_Connect");
  ASSERT_TRUE(Shown("SQC", before));
  EXPECT_EQ(Get("SQC_RzButton_Connect text"), "Request");
  EXPECT_TRUE(Get("SQC_Panel_Status text").startsWith(" data collected ")) << Get("SQC_Panel_Status text").toStdString();
  EXPECT_EQ(Codes(SqlRequests(mark)), "314 308");
  EXPECT_EQ(Rows(GridDump("SQCS_KavoGrid"), {0, 1, 2, 4}), Lines{"$SYSTEM.SQL|SQL/MP|0350|"});
  const Lines users = Rows(GridDump("SQCU_KavoGrid"), {0, 1, 2});
  EXPECT_EQ(users, (Lines{"$DATA.CATA|SQL/MP|0350", "$DATA.CATB|SQL/MP|0340", "$WORK.OTHER|SQL/MP|0330"}));
  // The catalog without a VERSIONS table says so in its status column.
  const Lines status = Rows(GridDump("SQCU_KavoGrid"), {0, 4});
  ASSERT_EQ(status.size(), 3u);
  EXPECT_EQ(status[0], "$DATA.CATA|");
  EXPECT_EQ(status[2].rfind("$WORK.OTHER|Error SQL/MP (", 0), 0u) << status[2];
  // The count panel: the user catalogs the grid shows (the system catalog
  // has a grid of its own); the version without its leading zeros.
  EXPECT_EQ(Get("SQC_Screen kavoCount"), "3");
  EXPECT_EQ(Get("SQC_Panel_Version text"), "350");
}

void SqlmpFamily::EachListingScreenShowsTheStandInsRowsOnceAndRefusedNamesSendNothing() {
  struct Case {
    const char* Code;
    const char* Sheet;
    int Page;
    int RequestCode;
    const char* ObjectBox;
    const char *Catalog, *Object;
    int Type;  // Usage type item (-1 none)
    std::vector<int> Ids;  // the columns compared
    Lines Want;
  };
  const std::vector<Case> cases = {
      {"SQB", "SQLMP_TabSheet_BaseTable", 28, 310, "Table", "$DATA.CATA", "$DATA.APP.*", -1, {0, 1, 2, 3, 4, 6, 7},
       {"$DATA.CATA|$DATA.APP.ORDERS|TC||$DATA.APP.ORDERS|123,456|80"}},
      {"SQT", "SQLMP_TabSheet_Table", 29, 309, "Table", "$DATA.CAT*", "$DATA.APP.*", -1, {0, 1, 2, 4, 5},
       {"$DATA.CATA|$DATA.APP.ORDERS|TA|3|100,1", "$DATA.CATA|$DATA.APP.ITEMS|VI|7|255,255",
        "$DATA.CATB|$DATA.APP.PARTS|TA|2|100,2"}},
      // The current EOF is the node file's.
      {"SQF", "SQLMP_TabSheet_File", 30, 311, "FileName", "$DATA.CATA", "$DATA.APP.*", -1, {2, 1, 3, 6, 8, 24},
       {"$DATA.APP.ORDERS|$DATA.CATA|5,000|K|4,096|5,000", "$DATA.APP.GONE|$DATA.CATA||K|4,096|"}},
      {"SQP", "SQLMP_TabSheet_Partitions", 31, 312, "FileName", "$DATA.CATA", "$DATA.APP.ORDERS", -1, {3, 1, 2, 4, 5},
       {"$DATA.APP.ORDERS|$DATA.APP.ORDERS|Y|$DATA.CATA|A", "$WORK.APP.ORDERS|$DATA.APP.ORDERS||$DATA.CATA|M"}},
      // The primary key's entry (key tag 0) is never shown.
      {"SQI", "SQLMP_TabSheet_Indexes", 32, 313, "Table", "$DATA.CATA", "$DATA.APP.*", -1, {2, 1, 13},
       {"$DATA.APP.ORDERX|$DATA.APP.ORDERS|$DATA.APP.ORDERX"}},
      {"SQPG", "SQLMP_TabSheet_Programs", 34, 315, "Program", "$DATA.CATA", "$DATA.APP.P*", -1, {1, 0, 2, 3, 16},
       {"$DATA.APP.PROG|$DATA.CATA|100,1|NUNU|UNCONDITIONAL"}},
      // Used by: the rows whose used object is the table.
      {"SQU", "SQLMP_TabSheet_Usages", 35, 316, "Object", "$DATA.CATA", "$DATA.APP.ORDERS", 1, {1, 2, 3, 4, 5},
       {"$DATA.APP.ORDERS|TA|PU|$DATA.APP.PROG|PG"}},
      // Using: the rows whose using object is the table.
      {"SQU", "SQLMP_TabSheet_Usages", 35, 316, "Object", "$DATA.CATA", "$DATA.APP.ORDERS", 2, {1, 2, 3, 4, 5},
       {"$DATA.APP.ORDERX|IN|IX|$DATA.APP.ORDERS|TA"}},
  };
  Do("click File_TabSheet_SQLMP");
  const size_t first = wire().Size();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Code) + " " + c.Catalog + " " + c.Object);
    const QString code = c.Code;
    Do(QString("click ") + c.Sheet);
    ASSERT_EQ(kavo().Ask("page"), "ok " + QString::number(c.Page));
    if (c.Type >= 0) Do(QString("activate SQU_RzComboBox_Type %1").arg(c.Type));
    Do(QString("set %1_RzComboBox_Catalog currentText %2").arg(code, c.Catalog));
    Do(QString("set %1_RzComboBox_%2 currentText %3").arg(code, c.ObjectBox, c.Object));
    const size_t mark = wire().Size();
    const int before = Displays(code);
    Do("click " + code + "_RzButton_Connect");
    ASSERT_TRUE(Shown(code, before));
    EXPECT_EQ(Get(code + "_RzButton_Connect text"), "Request");
    EXPECT_TRUE(Get(code + "_Panel_Status text").startsWith(" data collected ")) << Get(code + "_Panel_Status text").toStdString();
    EXPECT_EQ(Codes(SqlRequests(mark)), std::to_string(c.RequestCode));
    EXPECT_EQ(Rows(GridDump(code + "_KavoGrid"), c.Ids), c.Want);
  }
  // Answered once: a few refreshes later no listing has been asked again.
  QThread::msleep(2500);
  EXPECT_EQ(Codes(SqlRequests(first)), "310 309 311 312 313 315 316 316");

  // Refused: a drill-down with an empty name stops after the clear, and
  // Table Detail refuses names that would list everything; none of them
  // sends anything. A listing asked for after them is the first request.
  struct Refusal {
    const char* Line;
    int Page;
  };
  const Refusal refusals[] = {
      {"switchpage Switch_Page_to_SQB_All", 28},  {"switchpage Switch_Page_to_SQT_Exact", 29},
      {"switchpage Switch_Page_to_SQF_All", 30},  {"switchpage Switch_Page_to_SQP_Exact", 31},
      {"switchpage Switch_Page_to_SQI_All", 32},  {"switchpage Switch_Page_to_SQPG", 34},
      {"switchpage Switch_Page_to_SQU_Uses", 35},
  };
  const size_t mark = wire().Size();
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.Line);
    Do(r.Line);
    EXPECT_EQ(kavo().Ask("page"), "ok " + QString::number(r.Page));
  }
  Do("click SQLMP_TabSheet_TableDetail");
  const std::pair<const char*, const char*> detail[] = {{"$*.*", "$DATA.APP.ORDERS"}, {"$DATA.CATA", "$*.*.*"}, {"*", "*"}};
  for (const auto& [catalog, table] : detail) {
    SCOPED_TRACE(std::string(catalog) + " " + table);
    Do(QString("set SQTD_RzComboBox_Catalog currentText %1").arg(catalog));
    Do(QString("set SQTD_RzComboBox_Table currentText %1").arg(table));
    Do("click SQTD_RzButton_Connect");
    EXPECT_EQ(Get("SQTD_RzButton_Connect text"), "Request");
    EXPECT_EQ(Get("SQTD_Panel_Status text"), "");
  }
  Do("click SQLMP_TabSheet_BaseTable");
  Do("set SQB_RzComboBox_Catalog currentText $DATA.CATA");
  Do("set SQB_RzComboBox_Table currentText $DATA.APP.ORDERS");
  const int before = Displays("SQB");
  Do("click SQB_RzButton_Connect");
  ASSERT_TRUE(Shown("SQB", before));
  EXPECT_EQ(Codes(SqlRequests(mark)), "310");
}

void SqlmpFamily::TableDetailOfAnAddedTableChainsItsFiveRequestsAndABaseTableRowOpensIt() {
  // The table goes into the running stand-in.
  g_family->node.write_file("sql/catalog.data", std::string(kCatalogs) + kStock);
  Do("click File_TabSheet_SQLMP");
  Do("click SQLMP_TabSheet_TableDetail");
  ASSERT_EQ(kavo().Ask("page"), "ok 33");
  Do("set SQTD_RzComboBox_Catalog currentText  $DATA.CATB ");
  Do("set SQTD_RzComboBox_Table currentText $DATA.SHOP.STOCK");
  size_t mark = wire().Size();
  Do("click SQTD_RzButton_Connect");
  EXPECT_EQ(ChainUntilEnd(mark), "310 309 312 313 316");
  EXPECT_EQ(Get("SQTD_Screen kavoChain"), "310 309 312 313 316");
  EXPECT_EQ(Get("SQTD_RzButton_Connect text"), "Request");
  ExpectStockDetail();
  // Nothing more is asked.
  QThread::msleep(2000);
  EXPECT_EQ(Codes(SqlRequests(mark)), "310 309 312 313 316");

  // From the Base Table screen: a left click on the table's name.
  Do("click SQLMP_TabSheet_BaseTable");
  Do("set SQB_RzComboBox_Catalog currentText $DATA.CATB");
  Do("set SQB_RzComboBox_Table currentText $DATA.SHOP.*");
  const int before = Displays("SQB");
  Do("click SQB_RzButton_Connect");
  ASSERT_TRUE(Shown("SQB", before));
  ASSERT_EQ(Rows(GridDump("SQB_KavoGrid"), {1, 0}), Lines{"$DATA.SHOP.STOCK|$DATA.CATB"});
  mark = wire().Size();
  Do("leftclick SQB_KavoGrid 1 1");
  EXPECT_EQ(kavo().Ask("page"), "ok 33");
  EXPECT_EQ(ChainUntilEnd(mark), "310 309 312 313 316");
  EXPECT_EQ(Get("SQTD_RzComboBox_Catalog currentText"), "$DATA.CATB");
  EXPECT_EQ(Get("SQTD_RzComboBox_Table currentText"), "$DATA.SHOP.STOCK");
  ExpectStockDetail();
}

void SqlmpFamily::StatementOfTheServersProcessRefreshesTheSimulatedStatementsAndRatedTogglesAtOnce() {
  Do("click File_TabSheet_SQLMP");
  Do("click SQLMP_TabSheet_Statement");
  ASSERT_EQ(kavo().Ask("page"), "ok 36");
  Do("set SQS_RzComboBox_Name currentText $KAVO");
  const size_t mark = wire().Size();
  const int before = Displays("SQS");
  Do("click SQS_RzButton_Connect");
  // The statements of the rate file, from one measurement to the next.
  Dump d;
  Lines shown;
  const auto rows = [&] {
    d = GridDump("SQS_KavoGrid");
    Lines r = Rows(d, {0, 2, 1});
    std::sort(r.begin(), r.end());
    return r;
  };
  kavo().Until("SQS_Screen kavoDisplays", 60000, [&](const QString& v) {
    return v.toInt() > before && (shown = rows()).size() == 2;
  });
  ASSERT_EQ(shown, (Lines{"$KAVO|1|SHOP.STOCKQ", "$KAVO|2|SHOP.STOCKU"}));
  // The button reads "Request" while the screen keeps refreshing; the status line says so.
  EXPECT_EQ(Get("SQS_RzButton_Connect text"), "Request");
  const int first = Displays("SQS");
  const int later = kavo().Until("SQS_Screen kavoDisplays", 60000, [&](const QString& v) { return v.toInt() >= first + 2; }).toInt();
  EXPECT_GE(later, first + 2);
  EXPECT_EQ(rows(), (Lines{"$KAVO|1|SHOP.STOCKQ", "$KAVO|2|SHOP.STOCKU"}));
  EXPECT_TRUE(Get("SQS_Panel_Status text").contains("refreshing every")) << Get("SQS_Panel_Status text").toStdString();
  int sent = 0;
  for (const TWireLog::Block& b : wire().Since(mark)) sent += b.Request && b.Code == 324;
  EXPECT_GE(sent, 3);

  // Rated: calls a second of the simulated rates; unchecked, at once, the
  // counts of the measure period (the rate times the window's seconds).
  auto number = [](QString t) { return t.remove(',').remove('%').trimmed().toDouble(); };
  d = GridDump("SQS_KavoGrid");
  ASSERT_GE(d.size(), 3u);
  const QStringList r1 = d[1].value(2).trimmed() == "1" ? d[1] : d[2];
  EXPECT_NEAR(number(r1.value(3)), 10.0, 0.5) << r1.value(3).toStdString();
  Do("click SQS_CheckBox_Rated");
  d = GridDump("SQS_KavoGrid");
  ASSERT_GE(d.size(), 3u);
  const QStringList c1 = d[1].value(2).trimmed() == "1" ? d[1] : d[2];
  const double window = number(c1.value(27));
  ASSERT_GT(window, 0) << c1.value(27).toStdString();
  EXPECT_NEAR(number(c1.value(3)), 10.0 * window, 10.0 * window * 0.05 + 1) << c1.value(3).toStdString();
  Do("click SQS_CheckBox_Rated");
  d = GridDump("SQS_KavoGrid");
  ASSERT_GE(d.size(), 3u);
  const QStringList again = d[1].value(2).trimmed() == "1" ? d[1] : d[2];
  EXPECT_NEAR(number(again.value(3)), 10.0, 0.5) << again.value(3).toStdString();

  // Clear stops the refresh.
  Do("click SQS_Button_Clear");
  QThread::msleep(300);
  const size_t cleared = wire().Size();
  QThread::msleep(3000);
  int after = 0;
  for (const TWireLog::Block& b : wire().Since(cleared)) after += b.Request && b.Code == 324;
  EXPECT_EQ(after, 0);
}

TEST_F(SqlmpFamily, CatalogListingsTableDetailAndStatementOnTheStandIn) {
  {
    SCOPED_TRACE("CatalogAsksTheVersionThenTheCatalogsAndShowsTheNodesCatalogs");
    CatalogAsksTheVersionThenTheCatalogsAndShowsTheNodesCatalogs();
  }
  {
    SCOPED_TRACE("EachListingScreenShowsTheStandInsRowsOnceAndRefusedNamesSendNothing");
    EachListingScreenShowsTheStandInsRowsOnceAndRefusedNamesSendNothing();
  }
  {
    SCOPED_TRACE("TableDetailOfAnAddedTableChainsItsFiveRequestsAndABaseTableRowOpensIt");
    TableDetailOfAnAddedTableChainsItsFiveRequestsAndABaseTableRowOpensIt();
  }
  {
    SCOPED_TRACE("StatementOfTheServersProcessRefreshesTheSimulatedStatementsAndRatedTogglesAtOnce");
    StatementOfTheServersProcessRefreshesTheSimulatedStatementsAndRatedTogglesAtOnce();
  }
}

}  // namespace
