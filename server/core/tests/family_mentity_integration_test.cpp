// The Measure entity requests 321 to 325 on the real family over TCP: the
// process row of a child that burns a core against its own CPU time, with
// and without a SQL process record, the master measurement as the source,
// the file rows of a child's node file and listening socket against ss and
// of five files being written, each with its own figures, the disk-file
// and disk-open rows of the node file the child holds open (what the host
// has of it, the disk-process counters blank) beside those of the node's
// rate file, and the SQL statement rows of the rate file.
// Runs alone.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <fcntl.h>
#include <sys/resource.h>

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <functional>

#include "core/tests/family_window.h"
#include "wire/layouts/wire_layouts.h"
#include "wire/wire_header.h"

using namespace familytest;

namespace {

std::string field(const std::string& b, const WIRE_FIELD& f) {
  return b.substr(static_cast<size_t>(f.at()), static_cast<size_t>(f.width));
}
std::string rtrim(std::string t) {
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}
int64_t count_of(const std::string& b, const WIRE_FIELD& f) { return std::stoll(field(b, f)); }
double number_of(const std::string& b, const WIRE_FIELD& f) { return std::stod(field(b, f)); }

// A request of 321 to 324: window class, all records, selection.
std::string mentity(int16_t code, const std::string& selection, char all = 'F') {
  std::string data(445, ' ');
  data[1] = '3';
  data[2] = all;
  data.replace(3, selection.size(), selection);
  return request(code, data);
}
// A 325 request: selection at 223, the source at 623.
std::string mprocess(const std::string& selection, char source = ' ', char all = 'F') {
  std::string data(465, ' ');
  data[1] = '3';
  data[2] = 'F';
  data[3] = all;
  data.replace(23, selection.size(), selection);
  data[423] = source;
  return request(325, data);
}

// utime + stime of a pid, microseconds.
int64_t cpu_time_us(pid_t pid) {
  std::string stat = slurp("/proc/" + std::to_string(pid) + "/stat");
  size_t close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream in(stat.substr(close + 2));
  std::string w;
  int64_t utime = 0, stime = 0;
  for (int i = 3; i <= 15 && in >> w; ++i) {
    if (i == 14) utime = std::stoll(w);
    if (i == 15) stime = std::stoll(w);
  }
  return (utime + stime) * 1000000 / sysconf(_SC_CLK_TCK);
}

// A child that burns a core running a program of the node's volume ($DATA.APP.BURNER, a copy of yes
// writing to /dev/null), kept on the core it starts on; it ends with the test.
pid_t node_burner(const std::string& program) {
  pid_t parent = getpid();
  pid_t pid = fork();
  if (pid != 0) return pid;
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(0);
  cpu_set_t here;
  CPU_ZERO(&here);
  CPU_SET(sched_getcpu(), &here);
  sched_setaffinity(0, sizeof here, &here);
  int null = open("/dev/null", O_WRONLY);
  if (null < 0 || dup2(null, 1) != 1) _exit(3);
  alarm(600);
  execl(program.c_str(), "BURNER", static_cast<char*>(nullptr));
  _exit(3);
}

struct MentityRun : FamilyRun {
  // Re-sends until a reply holds row blocks; then every block of that
  // window up to its final block. before/after: called around each ask.
  // A reply that asks for the request again: the server released what the
  // request had (its context, on a busy host), and a client issues it anew.
  static bool reissue_asked(const std::string& b) {
    return b.size() > HS_ERROR_TEXT + 80 && b[HS_ERROR_INDICATOR] != '0' &&
           b.substr(HS_ERROR_TEXT, 80).find("Reissue request") != std::string::npos;
  }
  // The next window whole. With a request to issue again (reissue), a window
  // whose parts the server released half way is asked for again, as the
  // client does, until one comes whole.
  std::vector<std::string> window(std::string& last, const std::function<void()>& before = {},
                                  const std::function<void()>& after = {}, const std::string& reissue = "") {
    for (int i = 0; i < 900; ++i) {
      sleep_s(0.1);
      if (before) before();
      std::vector<std::string> blocks = ask_blocks(resend(last));
      if (after) after();
      if (blocks.empty()) return {};
      last = blocks.back();
      if (!reissue.empty() && reissue_asked(blocks[0])) {
        last = ask(reissue);
        continue;
      }
      if (blocks[0][HS_ERROR_INDICATOR] != '0' || blocks[0][281] == 'T') {
        std::vector<std::string> all = window_rest(*this, blocks, last);
        if (!reissue.empty() && reissue_asked(all.back())) {
          last = ask(reissue);
          continue;
        }
        return all;
      }
    }
    return {};
  }
  // The row blocks (row flag "T", the row's first field not blank).
  static std::vector<std::string> rows(const std::vector<std::string>& blocks, const WIRE_FIELD& key) {
    std::vector<std::string> out;
    for (const std::string& b : blocks)
      if (b[281] == 'T' && b[HS_ERROR_INDICATOR] == '0' && rtrim(field(b, key)) != "") out.push_back(b);
    return out;
  }
};

TEST_F(MentityRun, ProcessRowsOfABurnerTheirSqlRecordAndTheMasterMeasurement) {
  namespace R = L325;
  const std::string program = node.root() + "/vol/DATA/APP/BURNER";
  std::filesystem::create_directories(node.root() + "/vol/DATA/APP");
  std::filesystem::copy_file("/usr/bin/yes", program);
  pid_t burner = node_burner(program);
  ASSERT_GT(burner, 0);
  REAPER rb{burner};
  sleep_s(0.2);  // it has run, so its CPU is the core it stays on
  const int cpu = PI_CPU_OF_PID(burner), pin = PI_PIN_OF_PID(burner);
  const std::string who = std::to_string(cpu) + "," + std::to_string(pin);
  node.write_file("measure/rates", "SQLPROC CPU=15 PIN=1 SQL_OPENS=1\n");
  // Windows of class 3 (10 s of the node clock) last 2.5 s here; the
  // host's process figures are its CPU time over real time.
  start();
  ASSERT_TRUE(all_collecting(150)) << slurp(home);

  // The window's CPU time lies between the process's own CPU time deltas
  // around the request that opens the window and the one that closes it.
  int64_t t0 = cpu_time_us(burner);
  std::string last = ask(mprocess(who));
  int64_t t0x = cpu_time_us(burner);
  ASSERT_EQ(last[HS_ERROR_INDICATOR], '0') << last.substr(HS_ERROR_TEXT, 80);
  EXPECT_EQ(field(last, R::STATUS).substr(0, 18), "  Time until data ");
  int64_t t1 = 0, t1x = 0;
  std::vector<std::string> blocks =
      window(last, [&] { t1 = cpu_time_us(burner); }, [&] { t1x = cpu_time_us(burner); });
  std::vector<std::string> found = rows(blocks, R::PIN);
  ASSERT_EQ(found.size(), 1u) << (blocks.empty() ? "" : blocks[0].substr(HS_ERROR_TEXT, 80));
  const std::string& r = found[0];
  EXPECT_EQ(count_of(r, R::CPU), cpu);
  EXPECT_EQ(count_of(r, R::PIN), pin);
  EXPECT_EQ(rtrim(field(r, R::PROGRAM_FILE_NAME)), "$DATA.APP.BURNER");
  // The priority every page gives the process: 150 - 5 x nice.
  errno = 0;
  const int nice_value = getpriority(PRIO_PROCESS, static_cast<id_t>(burner));
  ASSERT_EQ(errno, 0);
  EXPECT_EQ(count_of(r, R::INITIAL_PRIORITY), 150 - 5 * nice_value);
  int64_t busy = static_cast<int64_t>(number_of(r, R::CPU_BUSY_TIME) * 1e6 + 0.5);
  const int64_t tick = 1000000 / sysconf(_SC_CLK_TCK);
  EXPECT_GE(busy, t1 - t0x - 2 * tick);
  EXPECT_LE(busy, t1x - t0 + 2 * tick);
  double seconds = number_of(r, R::WINDOW_SIZE);  // real seconds, as the host's figures
  EXPECT_GT(seconds, real_s(9.0));
  EXPECT_NEAR(number_of(r, R::CPU_BUSY_TIME_PCT), static_cast<double>(busy) / 1e6 / seconds * 100.0, 3.0);
  // No SQL process record of the burner: the SQL fields stay blank.
  EXPECT_EQ(rtrim(field(r, R::SQL_OPENS)), "");
  EXPECT_EQ(rtrim(field(r, R::SQL_OBJECT_RECOMPILATIONS)), "");

  // With one in the rate file the next window's row has them.
  node.write_file("measure/rates", "SQLPROC CPU=" + std::to_string(cpu) + " PIN=" + std::to_string(pin) +
                                       " SQL_OPENS=2 STMT_RECOMPILES=1 SQL_OPEN_TIME=1000\n");
  std::string next;
  for (int w = 0; w < 3 && next.empty(); ++w) {
    std::vector<std::string> more = rows(window(last), R::PIN);
    ASSERT_EQ(more.size(), 1u);
    if (rtrim(field(more[0], R::SQL_OPENS)) != "") next = more[0];
  }
  ASSERT_FALSE(next.empty()) << "the SQL process record was not found";
  EXPECT_GT(count_of(next, R::SQL_OPENS), 0);
  EXPECT_NE(rtrim(field(next, R::SQL_OPEN_AVERAGE_TIME)), "");
  EXPECT_NE(rtrim(field(next, R::SQL_STATEMENT_RECOMPILATIONS_RATE)), "");

  // Source "1": the first request already answers the row, from the master
  // measurement.
  std::vector<std::string> master = ask_blocks(mprocess(who, '1'));
  std::string mlast = master.empty() ? std::string() : master.back();
  master = window_rest(*this, master, mlast);
  std::vector<std::string> mrows = rows(master, R::PIN);
  ASSERT_EQ(mrows.size(), 1u) << (master.empty() ? "" : master[0].substr(HS_ERROR_TEXT, 80));
  EXPECT_EQ(count_of(mrows[0], R::PIN), pin);
  EXPECT_EQ(mrows[0][HS_FLAG_FIRST_RESPONSE], 'T');
  // A process that is not running: the process-information error.
  std::vector<std::string> gone = ask_blocks(mprocess("$NOPROC", '1'));
  ASSERT_EQ(gone.size(), 1u);
  EXPECT_EQ(gone[0].size(), 3784u);
  EXPECT_EQ(gone[0][HS_ERROR_INDICATOR], '2');
  EXPECT_NE(rtrim(gone[0].substr(HS_ERROR_TEXT, 80)), "");
}

TEST_F(MentityRun, FileRowsOfANodeFileAndASocketAndTheRateFilesRows) {
  node.write_file("vol/DATA/APP/HELD", "data");
  int ready[2];
  ASSERT_EQ(0, pipe(ready));
  pid_t parent = getpid();
  pid_t child = fork();
  if (child == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(0);
    // Kept on the core it starts on, so that the CPU the test reads for it
    // holds while a busy machine moves processes between cores.
    cpu_set_t here;
    CPU_ZERO(&here);
    CPU_SET(sched_getcpu(), &here);
    sched_setaffinity(0, sizeof here, &here);
    int fd = open((node.root() + "/vol/DATA/APP/HELD").c_str(), O_RDONLY);
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || s < 0 || bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(s, 1) != 0) _exit(3);
    if (write(ready[1], "x", 1) != 1) _exit(3);
    alarm(600);
    for (;;) pause();
  }
  REAPER rc{child};
  close(ready[1]);
  char c;
  ASSERT_EQ(1, read(ready[0], &c, 1)) << "the child could not open its file and socket";
  close(ready[0]);
  const int cpu = PI_CPU_OF_PID(child), pin = PI_PIN_OF_PID(child);
  const std::string who = std::to_string(cpu) + "," + std::to_string(pin);
  node.write_file("measure/rates",
                  "DISK_FILE CPU=1 FCB=1 FILE_NAME=$DATA.APP.F01 FILE_TYPE=3 DRIVER_INPUTS=2 DRIVER_OUTPUTS=1 "
                  "REQUESTS=10 REQUESTS_BLOCKED=0 LOCK_WAIT_TIME=2000\n"
                  "DISK_FILE CPU=0 FCB=2 FILE_NAME=$DATA.APP.F02 FILE_TYPE=0 REQUESTS=4\n"
                  "DISK_OPEN CPU=0 OPENER_CPU=0 OPENER_PIN=300 OCB=1 FILE_NAME=$DATA.APP.F01 FILE_TYPE=3 "
                  "DRIVER_INPUTS=6 DRIVER_OUTPUTS=4 REQUESTS=24\n"
                  "SQLSTMT CPU=" + std::to_string(cpu) + " PIN=" + std::to_string(pin) +
                      " STATEMENT_INDEX=1 CALLS=10 BUSY_TIME=100000\n"
                      "SQLSTMT CPU=" + std::to_string(cpu) + " PIN=" + std::to_string(pin) +
                      " STATEMENT_INDEX=2 CALLS=0 SORT_TIME=50\n"
                      "FILE BUSY_TIME=1000 READS=4\n");
  node.write_file("node.conf", slurp(node.root() + "/node.conf") + "BACKEND file real\n");
  start("", 10);  // windows of class 3 last 1 s here
  ASSERT_TRUE(all_collecting(150)) << slurp(home);

  // What ss shows the child listening on.
  std::string ss;
  ASSERT_EQ(0, node.run("ss -ltnpH 2>&1", &ss)) << ss;
  std::string local;
  {
    std::istringstream in(ss);
    std::string line;
    while (std::getline(in, line))
      if (line.find("pid=" + std::to_string(child) + ",") != std::string::npos) {
        std::istringstream w(line);
        std::string state, recvq, sendq;
        w >> state >> recvq >> sendq >> local;
      }
  }
  ASSERT_FALSE(local.empty()) << ss;
  const std::string address = local.substr(0, local.rfind(':')), port = local.substr(local.rfind(':') + 1);

  {
    namespace R = L323;
    // All records: the child's opens move no counter of their own.
    std::string last = ask(mentity(323, who, 'T'));
    ASSERT_EQ(last[HS_ERROR_INDICATOR], '0') << last.substr(HS_ERROR_TEXT, 80);
    std::vector<std::string> wb = window(last, {}, {}, mentity(323, who, 'T'));
    std::vector<std::string> opens = rows(wb, R::OPENER_PIN);
    ASSERT_FALSE(opens.empty()) << (wb.empty() ? "no reply" : wb[0].substr(HS_ERROR_TEXT, 80));
    bool held = false, socket = false;
    std::string seen;  // what the window gave, for a failure's message
    for (const std::string& r : opens) {
      seen += " [fd " + rtrim(field(r, R::OPENER_FILE_NUMBER)) + " device " + rtrim(field(r, R::DEVICE_TYPE)) + " " +
              rtrim(field(r, R::FILE_NAME)) + " " + rtrim(field(r, R::TCP_ADDRESS)) + "]";
      EXPECT_EQ(count_of(r, R::OPENER_PIN), pin);
      if (rtrim(field(r, R::FILE_NAME)) == "$DATA.APP.HELD") held = true;
      if (rtrim(field(r, R::TCP_ADDRESS)) != "") {
        socket = true;
        EXPECT_EQ(rtrim(field(r, R::TCP_ADDRESS)), address);
        EXPECT_EQ(count_of(r, R::TCP_PORT), std::stoll(port));
        EXPECT_EQ(count_of(r, R::TCP_FAMILY), AF_INET);
      } else {
        EXPECT_EQ(rtrim(field(r, R::TCP_PORT)), "");
      }
    }
    EXPECT_TRUE(held) << "the node file under its Guardian name:" << seen;
    EXPECT_TRUE(socket) << "the listening socket (" << local << "):" << seen << " last block: "
                        << (wb.empty() ? "none" : wb.back()[HS_ERROR_INDICATOR] + wb.back().substr(HS_ERROR_TEXT, 80));
  }
  {
    namespace R = L321;
    std::string last = ask(mentity(321, "$DATA.APP.*", 'T'));
    ASSERT_EQ(last[HS_ERROR_INDICATOR], '0') << last.substr(HS_ERROR_TEXT, 80);
    std::vector<std::string> files = rows(window(last), R::FILE_NAME);
    std::map<std::string, std::string> by_name;
    for (const std::string& r : files) by_name[rtrim(field(r, R::FILE_NAME))] = r;
    EXPECT_EQ(files.size(), 3u);
    ASSERT_EQ(by_name.count("$DATA.APP.F01"), 1u);
    EXPECT_EQ(by_name.count("$DATA.APP.F02"), 1u);
    // The file the child holds open, as the host has it: its type and size;
    // no disk process counts it, so its counters are blank, not zeros.
    ASSERT_EQ(by_name.count("$DATA.APP.HELD"), 1u) << "the open node file";
    const std::string& held = by_name["$DATA.APP.HELD"];
    EXPECT_EQ(count_of(held, R::FILE_TYPE), 0);
    EXPECT_EQ(count_of(held, R::FILE_SIZE), 4);
    EXPECT_EQ(rtrim(field(held, R::FILE_TYPE_DESCRIPTION)), rtrim(field(by_name["$DATA.APP.F02"], R::FILE_TYPE_DESCRIPTION)));
    for (const WIRE_FIELD* f : {&R::MEASURED_CPU, &R::FILE_CONTROL_BLOCK, &R::REQUESTS, &R::REQUESTS_RATE,
                                &R::DRIVER_INPUT_CALLS, &R::LOCK_WAIT_TIME_AVG, &R::SIZE_COUNTER})
      EXPECT_EQ(rtrim(field(held, *f)), "") << "at " << f->at();
    const std::string& f1 = by_name["$DATA.APP.F01"];
    // 10 requests a second of the node clock, over the record's interval.
    double seconds = number_of(f1, R::WINDOW_SIZE);
    ASSERT_GE(seconds, 1.0);
    EXPECT_NEAR(static_cast<double>(count_of(f1, R::REQUESTS)), 10 * seconds, 1.0);
    EXPECT_NEAR(number_of(f1, R::REQUESTS_RATE), static_cast<double>(count_of(f1, R::REQUESTS)) / std::floor(seconds),
                0.011);
    EXPECT_EQ(field(f1, R::LOCK_WAIT_TIME_AVG), "0000.000000");
    EXPECT_EQ(rtrim(field(f1, R::FILE_TYPE_DESCRIPTION)), "key-sequenced");
  }
  // One file named alone, on a volume of the node: measured, not refused as
  // a process that is not running; also on the disk-open and file requests,
  // and for the file the host holds open as for one of the rate file. The
  // host's open file has no counters to be idle by: it is there also when
  // only the active records are asked for, as the pages ask by default.
  const struct {
    int16_t code;
    std::string name;
    char all;
  } alone[] = {{321, "$DATA.APP.F01", 'T'},  {322, "$DATA.APP.F01", 'T'},  {323, "$DATA.APP.F01", 'T'},
               {321, "$DATA.APP.HELD", 'T'}, {322, "$DATA.APP.HELD", 'T'}, {321, "$DATA.APP.HELD", 'F'},
               {322, "$DATA.APP.HELD", 'F'}};
  for (const auto& [code, name, all] : alone) {
    SCOPED_TRACE(std::to_string(code) + " " + name + " all records " + all);
    std::string last = ask(mentity(code, name, all));
    ASSERT_EQ(last[HS_ERROR_INDICATOR], '0') << last.substr(HS_ERROR_TEXT, 80);
    std::vector<std::string> blocks = window(last);
    ASSERT_FALSE(blocks.empty());
    for (const std::string& b : blocks) EXPECT_EQ(b[HS_ERROR_INDICATOR], '0') << b.substr(HS_ERROR_TEXT, 80);
    if (code == 323) continue;
    const WIRE_FIELD& name_field = code == 321 ? L321::FILE_NAME : L322::FILE_NAME;
    std::vector<std::string> one = rows(blocks, name_field);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(rtrim(field(one[0], name_field)), name);
  }
  {
    namespace R = L322;
    std::string last = ask(mentity(322, "$DATA.APP.*", 'T'));
    ASSERT_EQ(last[HS_ERROR_INDICATOR], '0') << last.substr(HS_ERROR_TEXT, 80);
    std::vector<std::string> opens = rows(window(last), R::FILE_NAME);
    std::map<std::string, std::string> by_name;
    for (const std::string& r : opens) by_name[rtrim(field(r, R::FILE_NAME))] = r;
    EXPECT_EQ(opens.size(), 2u);
    // The child's open of its node file: the opener as the host has it, the
    // disk-process counters blank.
    ASSERT_EQ(by_name.count("$DATA.APP.HELD"), 1u) << "the child's open";
    const std::string& held = by_name["$DATA.APP.HELD"];
    EXPECT_EQ(count_of(held, R::OPENER_PIN), pin);
    EXPECT_EQ(count_of(held, R::OPENER_CPU), cpu);
    EXPECT_NE(rtrim(field(held, R::OPENER_PROCESS_NAME)), "");
    for (const WIRE_FIELD* f : {&R::MEASURED_CPU, &R::OPEN_CONTROL_BLOCK, &R::DRIVER_TOTAL_CALLS,
                                &R::DRIVER_TOTAL_CALLS_RATE, &R::REQUESTS, &R::LOCK_WAIT_TIME_AVG, &R::RECORD_TYPE})
      EXPECT_EQ(rtrim(field(held, *f)), "") << "at " << f->at();
    ASSERT_EQ(by_name.count("$DATA.APP.F01"), 1u);
    const std::string& o = by_name["$DATA.APP.F01"];
    EXPECT_EQ(count_of(o, R::DRIVER_TOTAL_CALLS), count_of(o, R::DRIVER_INPUT_CALLS) + count_of(o, R::DRIVER_OUTPUT_CALLS));
    EXPECT_NEAR(number_of(o, R::DRIVER_TOTAL_CALLS_RATE),
                number_of(o, R::DRIVER_INPUT_CALLS_RATE) + number_of(o, R::DRIVER_OUTPUT_CALLS_RATE), 0.011);
    EXPECT_GT(count_of(o, R::DRIVER_TOTAL_CALLS), 0);
    EXPECT_NE(rtrim(field(o, R::OPENER_PROCESS_NAME)), "");
  }
  {
    namespace R = L324;
    std::string last = ask(mentity(324, who, 'T'));
    ASSERT_EQ(last[HS_ERROR_INDICATOR], '0') << last.substr(HS_ERROR_TEXT, 80);
    std::vector<std::string> statements = rows(window(last), R::STATEMENT_INDEX);
    ASSERT_EQ(statements.size(), 2u);
    std::map<int64_t, std::string> by_index;
    for (const std::string& r : statements) by_index[count_of(r, R::STATEMENT_INDEX)] = r;
    ASSERT_EQ(by_index.count(1), 1u);
    ASSERT_EQ(by_index.count(2), 1u);
    EXPECT_EQ(count_of(by_index[1], R::PIN), pin);
    EXPECT_GT(count_of(by_index[1], R::CALLS), 0);
    EXPECT_NE(field(by_index[1], R::TIME_PER_CALL), "0000000000000.000000");
    EXPECT_EQ(field(by_index[2], R::TIME_PER_CALL), "0000000000000.000000");  // no calls
    EXPECT_EQ(field(by_index[2], R::SORT_TIME_AVG), "0000000000000.000000");
  }
}

TEST_F(MentityRun, FileRowsOfFiveFilesBeingWrittenEachHaveTheirOwnFigures) {
  namespace R = L323;
  // A child writes 100, 200, ... 500 bytes into five node files, over and
  // over, moved to another CPU during the window; each row
  // must show its own file's bytes of the window, and the counters Linux has
  // no counterpart of only where a rate line names that open.
  std::filesystem::create_directories(node.root() + "/vol/DATA/APP");
  int ready[2];
  ASSERT_EQ(0, pipe(ready));
  pid_t parent = getpid();
  pid_t child = fork();
  if (child == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(0);
    int fds[5];
    for (int i = 0; i < 5; ++i) {
      fds[i] = open((node.root() + "/vol/DATA/APP/W" + std::to_string(i + 1)).c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                    0644);
      if (fds[i] < 0) _exit(3);
    }
    if (write(ready[1], fds, sizeof fds) != static_cast<ssize_t>(sizeof fds)) _exit(3);
    alarm(600);
    const std::string bytes(500, 'w');
    for (;;) {
      for (int i = 0; i < 5; ++i)
        if (write(fds[i], bytes.data(), static_cast<size_t>(100 * (i + 1))) < 0) _exit(3);
      usleep(20000);
    }
  }
  REAPER rc{child};
  close(ready[1]);
  int fds[5];
  ASSERT_EQ(static_cast<ssize_t>(sizeof fds), read(ready[0], fds, sizeof fds)) << "the child could not open its files";
  close(ready[0]);
  // Two cores of this test's (two logical CPUs: cores below 16 are each their own).
  std::vector<int> cores;
  {
    cpu_set_t mine;
    CPU_ZERO(&mine);
    ASSERT_EQ(0, sched_getaffinity(0, sizeof mine, &mine));
    for (int c = 0; c < 16 && cores.size() < 2; ++c)
      if (CPU_ISSET(c, &mine)) cores.push_back(c);
  }
  auto move_to = [&](size_t k) {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cores[k % cores.size()], &one);
    ASSERT_EQ(0, sched_setaffinity(child, sizeof one, &one));
    sleep_s(0.1);  // it has run there
  };
  move_to(0);
  const int cpu = PI_CPU_OF_PID(child), pin = PI_PIN_OF_PID(child);
  // A line that names the fifth open, and one for every open of the host.
  node.write_file("measure/rates", "FILE OPENER_PIN=" + std::to_string(pin) + " FILE_NUMBER=" + std::to_string(fds[4]) +
                                       " BUSY_TIME=5000 MESSAGES=10\n"
                                       "FILE BUSY_TIME=1000 READS=4 WRITES=2 MESSAGES=1\n");
  node.write_file("node.conf", slurp(node.root() + "/node.conf") + "BACKEND file real\n");
  start("", 10);
  ASSERT_TRUE(all_collecting(150)) << slurp(home);

  auto written = [&] {
    std::error_code ec;
    return static_cast<double>(std::filesystem::file_size(node.root() + "/vol/DATA/APP/W1", ec));
  };
  const double before = written();
  std::string last = ask(mentity(323, std::to_string(cpu) + "," + std::to_string(pin)));
  ASSERT_EQ(last[HS_ERROR_INDICATOR], '0') << last.substr(HS_ERROR_TEXT, 80);
  // The measurement has taken its first sample: the child moves to the
  // other core, where the window's last sample finds it.
  move_to(1);
  std::vector<std::string> wb = window(last);
  const double after = written();
  std::map<std::string, std::string> by_name;
  for (const std::string& r : rows(wb, R::OPENER_PIN)) by_name[rtrim(field(r, R::FILE_NAME))] = r;
  for (int i = 1; i <= 5; ++i) ASSERT_EQ(by_name.count("$DATA.APP.W" + std::to_string(i)), 1u) << i;
  const double w1 = static_cast<double>(count_of(by_name["$DATA.APP.W1"], R::WRITE_BYTES));
  ASSERT_GT(w1, 0);
  // The window's bytes, not all the file holds: no more than were written
  // from the first request to the window's rows, wherever the child ran.
  EXPECT_LE(w1, after - before + 100) << "the file held " << before << " bytes before the measurement";
  for (int i = 1; i <= 5; ++i) {
    SCOPED_TRACE(i);
    const std::string& r = by_name["$DATA.APP.W" + std::to_string(i)];
    EXPECT_EQ(count_of(r, R::OPENER_FILE_NUMBER), fds[i - 1]);
    // Its own bytes: i times the first file's, to a round of writes.
    const double w = static_cast<double>(count_of(r, R::WRITE_BYTES));
    EXPECT_NEAR(w, i * w1, 300.0 * i + i * w1 * 0.02);
    const double seconds = number_of(r, R::WINDOW_SIZE);
    if (i < 5) {
      // No figures of one line given to every open.
      EXPECT_EQ(number_of(r, R::FILE_BUSY_TIME), 0.0);
      EXPECT_EQ(count_of(r, R::MESSAGES), 0);
      EXPECT_EQ(count_of(r, R::READS), 0);
      EXPECT_EQ(number_of(r, R::AVERAGE_OPERATION_TIME), 0.0);
    } else {
      // The named open: 5 ms a second busy, 10 messages a second, 0.5 ms each.
      EXPECT_NEAR(number_of(r, R::FILE_BUSY_TIME), 0.005 * seconds * scale, 0.0011 * scale);
      EXPECT_NEAR(static_cast<double>(count_of(r, R::MESSAGES)), 10 * seconds * scale, 1.1 * scale);
      EXPECT_NEAR(number_of(r, R::AVERAGE_OPERATION_TIME), 0.0005, 0.00006);
    }
  }
}

// A node file held open (as the history writer holds its databases): asked
// for by its name and by a pattern, the file (323), disk-file (321) and
// disk-open (322) requests have its rows in their first window, with the
// moving counters the rate file's pattern lines give the node's files; a
// file of another subvolume, which no pattern names, has no counters to be
// active by: its row comes when all records are asked for, with the host's
// figures alone.
TEST_F(MentityRun, AHeldNodeFileByNameHasRowsWithCountersInTheFirstWindow) {
  node.write_file("vol/DATA/HIST/H1DB", "data");
  node.write_file("vol/DATA/APP/OTHER", "data");
  int ready[2];
  ASSERT_EQ(0, pipe(ready));
  pid_t parent = getpid();
  pid_t child = fork();
  if (child == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(0);
    int a = open((node.root() + "/vol/DATA/HIST/H1DB").c_str(), O_RDWR);
    int b = open((node.root() + "/vol/DATA/APP/OTHER").c_str(), O_RDONLY);
    if (a < 0 || b < 0 || write(ready[1], "x", 1) != 1) _exit(3);
    alarm(600);
    for (;;) pause();
  }
  REAPER rc{child};
  close(ready[1]);
  char c;
  ASSERT_EQ(1, read(ready[0], &c, 1)) << "the child could not open its files";
  close(ready[0]);
  node.write_file("measure/rates",
                  "FILE FILE_NAME=$DATA.HIST.* READS=20 MESSAGES=10 BUSY_TIME=2000\n"
                  "DISK_FILE FILE_NAME=$DATA.HIST.* CPU=0 REQUESTS=40 DRIVER_INPUTS=4\n"
                  "DISK_OPEN FILE_NAME=$DATA.HIST.* CPU=0 REQUESTS=8 DRIVER_INPUTS=2\n");
  node.write_file("node.conf", slurp(node.root() + "/node.conf") + "BACKEND file real\n");
  start("", 10);
  ASSERT_TRUE(all_collecting(150)) << slurp(home);
  const struct {
    int16_t code;
    std::string name;
    char all;
  } asks[] = {{323, "$DATA.HIST.H1DB", 'F'}, {323, "$DATA.HIST.*", 'F'}, {321, "$DATA.HIST.H1DB", 'F'},
              {322, "$DATA.HIST.*", 'F'},    {323, "$DATA.APP.OTHER", 'T'}};
  for (const auto& [code, name, all] : asks) {
    SCOPED_TRACE(std::to_string(code) + " " + name);
    std::string last = ask(mentity(code, name, all));
    ASSERT_EQ(last[HS_ERROR_INDICATOR], '0') << last.substr(HS_ERROR_TEXT, 80);
    std::vector<std::string> blocks = window(last);
    ASSERT_FALSE(blocks.empty());
    const WIRE_FIELD& name_field = code == 323 ? L323::FILE_NAME : code == 321 ? L321::FILE_NAME : L322::FILE_NAME;
    std::vector<std::string> one = rows(blocks, name_field);
    ASSERT_EQ(one.size(), 1u) << "the held file's row in the first window";
    EXPECT_EQ(rtrim(field(one[0], name_field)), name.back() == '*' ? "$DATA.HIST.H1DB" : name);
    const bool counted = name.find("HIST") != std::string::npos;
    if (code == 323) {
      EXPECT_EQ(count_of(one[0], L323::READS) > 0, counted);
      EXPECT_EQ(count_of(one[0], L323::MESSAGES) > 0, counted);
    } else if (code == 321) {
      EXPECT_GT(count_of(one[0], L321::REQUESTS), 0);
      EXPECT_NE(rtrim(field(one[0], L321::FILE_CONTROL_BLOCK)), "");
    } else {
      EXPECT_GT(count_of(one[0], L322::REQUESTS), 0);
      EXPECT_NE(rtrim(field(one[0], L322::OPEN_CONTROL_BLOCK)), "");
    }
  }
}

}  // namespace
