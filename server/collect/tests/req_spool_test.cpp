// The spooler requests 224 to 229 and 231 to 234 against the spooler's own
// answers (in this process, on a test node with a standard and a plus
// supervisor): every block read back through the reply layouts, the walk
// supervisor after supervisor, a supervisor that cannot be opened, the
// own-jobs filter, and the commands for the job's owner, another user and
// an operator.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "collect/req_spool.h"
#include "collect/tests/req_block_table.h"
#include "platform/base/bigendian.h"
#include "platform/proc/actions.h"
#include "platform/spool/spool_state.h"
#include "platform/spool/spooler.h"
#include "testing/node_fixture.h"
#include "util/ut_logon.h"
#include "wire/layouts/wire_layouts.h"
#include "wire/wire_dispatch.h"
#include "wire/wire_errmsg.h"
#include "wire/wire_header.h"

namespace {

// Each request handler is called directly and its replies are compared with what the spooler
// itself reports. The fixture's hooks turn an open into a fixed file number and note the account
// it was made with; exchange then maps that number back to a process name and has the spooler
// answer in memory under that account. Jobs are put in through the spooler's writing calls, run
// collects a handler's blocks until it stops asking to be called again, and the effect is read
// from the spooler's own lists, not from the reply. The hooks and the state behind them are
// global, so SetUp resets them and tests cannot run side by side in one process.
const char kConf[] =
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

// User numbers hold the group in the high byte and the member in the low byte: 0xFFFF is 255,255
// and Alice's 100,1 is 100 * 256 + 1 = 25601. The spooler's job owner is compared in this form,
// while replies show it as "100,1".
constexpr uint16_t kSuper = 0xFFFF;
constexpr uint16_t kAlice = (100 << 8) | 1;
constexpr uint16_t kCarol = (101 << 8) | 1;

// The open hooks search this map by name and exchange searches it by number, so a process missing
// here can be neither opened nor spoken to. Supervisors have 10 and 11, collectors 20 and 21;
// submit and submit_pages use the collector numbers without an open. $Z has no entry.
const std::map<int16_t, std::string> kFiles = {{10, "$SPLS"}, {11, "$SPLP"}, {20, "$S"}, {21, "$SP"}};
// The supervisors item_name walks, in this order, each with the subtype it reports: 1 for the
// standard and 2 for the plus supervisor. The order decides the order of the reply blocks the
// tests expect.
std::vector<std::pair<std::string, int16_t>> g_supervisors = {{"$SPLS", 1}, {"$SPLP", 2}};
// Matched against the whole name in the open hook; empty between tests, so that every known
// process opens.
std::string g_refuse_open;  // a supervisor whose open fails
// The account each open was made with: the logged-on user's while a request
// opens for one (as the connection's credentials carry it), else the test's.
std::map<int16_t, int32_t> g_open_uid;
// Must run while the open is being made, since the requester is asked for at that moment. A later
// exchange on the same file is then answered for this account, whoever is current by that time.
void note_open(int16_t file) {
  const PROCESS_REQUESTER* who = PROCESS_OPEN_REQUESTER();
  g_open_uid[file] = static_cast<int32_t>(who != nullptr ? who->uid : ::geteuid());
}
int g_closes = 0;

// Stands in for the message to a spooler process. An unknown file number gives error 16 and leaves
// count_read untouched; otherwise the answer overwrites the request in buf.
int16_t exchange(int16_t file, char* buf, int32_t write_count, int32_t read_count, int32_t* count_read) {
  auto it = kFiles.find(file);
  if (it == kFiles.end()) return 16;
  // The sender is the account the file was opened with.
  auto uid = g_open_uid.find(file);
  // Without a noted open, as when submit writes straight to file 20, the sender is the account the
  // test runs under.
  int32_t sender = uid != g_open_uid.end() ? uid->second : static_cast<int32_t>(::geteuid());
  *count_read = SPOOL_ANSWER(it->second, sender, buf, write_count, read_count);
  return 0;
}

// Finds the next supervisor after position that fits the pattern, which is either "*" or one exact
// name. The position is the index of the last one returned, so a caller starts with -1 and passes
// the value back unchanged. With "*" the calls give index 0, then 1, then the end.
int16_t item_name(int16_t kind, const char* pattern, int16_t pattern_length, int32_t* position, char* name,
                  int16_t, int16_t* name_length, int16_t* subtype, int16_t* end) {
  EXPECT_EQ(kind, 1);
  std::string p(pattern, static_cast<size_t>(pattern_length));
  for (int32_t i = *position + 1; i < static_cast<int32_t>(g_supervisors.size()); ++i) {
    const auto& s = g_supervisors[static_cast<size_t>(i)];
    if (p != "*" && p != s.first) continue;
    *position = i;
    *name_length = static_cast<int16_t>(s.first.size());
    // The name is copied without a terminator or padding; only name_length tells where it ends.
    std::memcpy(name, s.first.data(), s.first.size());
    *subtype = s.second;
    *end = 0;
    // Found is -1 with end 0; no more is 0 with end -1. On the second, position, name and subtype
    // keep their old values.
    return -1;
  }
  *end = -1;
  return 0;
}

// The one context all requests share. Its bytes must outlive a single handler call, because a walk
// over several blocks keeps its place there.
std::vector<char> g_context;
bool g_new = true;
// The first call after run has set g_new makes a zeroed context of the size asked for and reports
// it as new; later calls return the same bytes as an existing one. A handler therefore starts
// afresh for each request but continues between the blocks of one request. The size of later calls
// is ignored, so it must not grow within a request.
int16_t context_hook(CONTEXT_CONTROL*, void** data, int16_t size, CONTEXT_CLEANUP_FN, int16_t* new_context, char*,
                     const char*, void*) {
  if (g_new) g_context.assign(static_cast<size_t>(size), 0);
  *data = g_context.data();
  *new_context = g_new ? -1 : 0;
  g_new = false;
  return -1;
}

// Builds the logon block of a user who has already been accepted. Group and member are five digits
// each, so Alice's 100,1 becomes "0010000001" at the group offset; all other bytes stay blank.
LOGON_BLOCK logon_of(uint16_t user) {
  LOGON_BLOCK l{};
  std::memset(l.bytes, ' ', sizeof l.bytes);
  char digits[16];
  std::snprintf(digits, sizeof digits, "%05d%05d", user >> 8, user & 0xFF);
  // Ten bytes only, which leaves the terminator of snprintf out of the blank-filled block.
  std::memcpy(l.bytes + UT_LOGON_GROUP_OFFSET, digits, 10);
  l.valid = -1;
  return l;
}

// Reads one field of a reply by its layout, i being the occurrence for a repeated field. Trailing
// blanks are dropped, so a wholly blank field compares equal to "", while leading zeros stay and
// must appear in the expected text.
std::string field(const std::string& b, const WIRE_FIELD& f, int i = 0) {
  std::string s = b.substr(static_cast<size_t>(f.at(i)), static_cast<size_t>(f.width));
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Gives each test a fresh node with its own spooler files and routes every open and exchange into
// this process. A test usually submits jobs, runs a request, and checks both the blocks and the
// spooler's state. DAVE.D is given a Linux account that is not expected to exist, for the case of
// a user who cannot open a process.
class SpoolRequests : public ::testing::Test {
 protected:
  // Each user its own Linux account: the spooler tells them apart by it.
  SpoolRequests()
      : node_("USER ALICE.A 100,1 daemon\nUSER CAROL.C 101,1 nobody\nUSER DAVE.D 102,1 kavo-no-such-account\n") {
    // Written before any test body touches the spooler. The entries are chosen for their edge
    // cases: $Z is dormant, $SP has a total of 0 units, and only $SPLS has a location, so the
    // walks meet a supervisor with nothing to list.
    node_.write_file("spool/spooler.conf", kConf);
  }
  void SetUp() override {
    // These globals outlive a fixture, so what an earlier test left must go before the hooks are
    // used again.
    g_refuse_open.clear();
    g_open_uid.clear();
    g_closes = 0;
    PLAT_SPOOL_SET_EXCHANGE(exchange);
    INIT_HEADER_SET_CONTEXT_HOOK(context_hook);
    REQ_SPOOL_HOOKS h;
    // Opens a supervisor by its exact name. On failure the error is put into the reply block here
    // as well as returned, which is how a request can go on to the next supervisor and still show
    // the error in its header.
    h.open = [](CONTEXT_CONTROL*, char* block, const char* name, int16_t length, int16_t* file, int32_t) -> int16_t {
      std::string n(name, static_cast<size_t>(length));
      if (n == g_refuse_open) {
        ERRMSG_CREATE(block, Const_kavo_ei_nonfatal, ERRMSG_FS, 14);
        *file = -1;
        return 14;
      }
      for (const auto& [f, s] : kFiles)
        if (s == n) {
          *file = f;
          note_open(f);
          return 0;
        }
      ERRMSG_CREATE(block, Const_kavo_ei_nonfatal, ERRMSG_FS, 14);
      return 14;
    };
    h.close = [](CONTEXT_CONTROL*, const char*, int16_t* file) {
      ++g_closes;
      *file = -1;
    };
    h.item_name = item_name;
    // Opens the collector a copied job is written to. Unlike the open above it gets no reply
    // block, so a failure is only the returned 14 and the request has to word its own error, as
    // for "$NONE" in the copy test.
    h.destination_open = [](const char* name, int16_t length, int16_t* file) -> int16_t {
      std::string n(name, static_cast<size_t>(length));
      for (const auto& [f, s] : kFiles)
        if (s == n) {
          *file = f;
          note_open(f);
          return 0;
        }
      return 14;
    };
    h.destination_close = [](int16_t) {};
    REQ_SPOOL_SET_HOOKS(h);
  }
  // Hooks and the acting user are put back to their defaults, or the next fixture in this process
  // would still be answered by these functions.
  void TearDown() override {
    PLAT_SPOOL_SET_EXCHANGE(nullptr);
    PLAT_SPOOL_SET_USER(-1);
    INIT_HEADER_SET_CONTEXT_HOOK(nullptr);
    REQ_SPOOL_SET_HOOKS(REQ_SPOOL_HOOKS{});
  }

  using HANDLER = int16_t (*)(CONTEXT_CONTROL*, const LOGON_BLOCK*, const char*, int32_t, char*, int16_t*);
  // Every block of one request, as the general server runs it.
  std::vector<std::string> run(HANDLER h, int code, int length, const std::map<int, std::string>& fields,
                               const LOGON_BLOCK* logon = nullptr, int16_t* last = nullptr) {
    // A request is a blank-filled string of the exact length the code expects; fields not given
    // stay blank, which handlers see as not specified.
    std::string request(static_cast<size_t>(length), ' ');
    std::memcpy(request.data(), "000240000044000", 15);
    // The three digits of the code replace the last three zeros of the header, at offsets 12 to
    // 14.
    std::memcpy(request.data() + 12, std::to_string(code).c_str(), 3);
    for (const auto& [at, text] : fields) request.replace(static_cast<size_t>(at), text.size(), text);
    // Set after the fields, so that the end mark stays the last byte even if a field reaches that
    // far. Texts must fit within length, since a longer one would make the request grow.
    request.back() = '<';
    g_new = true;
    std::vector<std::string> blocks;
    std::string first;
    // Only a non-null pointer is needed here: the context hook and the open and close hooks ignore
    // it.
    auto* control = reinterpret_cast<CONTEXT_CONTROL*>(&g_context);
    // The limit ends a handler that would never finish; a request of more than 200 blocks would be
    // cut off here, with last left unset.
    for (int i = 0; i < 200; ++i) {
      std::vector<char> block(3000, 0);
      int16_t bl = 0;
      // The first call gets the request itself, each later one the first reply block, as a client
      // would send it back to ask for the rest.
      const std::string& in = first.empty() ? request : first;
      int16_t r = h(control, logon, in.data(), static_cast<int32_t>(in.size()), block.data(), &bl);
      blocks.emplace_back(block.data(), static_cast<size_t>(bl));
      if (first.empty()) first = blocks.back();
      // A return of 5 means another block follows. Any other value ends the request, and the block
      // that came with it is still kept, so the ending block is always the last one.
      if (r != 5) {
        if (last) *last = r;
        break;
      }
    }
    g_open_uid.clear();  // the request's opens end with it
    return blocks;
  }

  // A job of pages: each page's lines, a form feed after every page but the last.
  int32_t submit_pages(uint16_t owner, const std::vector<std::vector<std::string>>& pages) {
    PLAT_SPOOL_SET_USER(owner);
    char l3[PLAT_SPOOL_LEVEL3_LENGTH];
    // The location, form and report names are padded to 16 characters, as these calls take them
    // without a length.
    EXPECT_EQ(SPOOLSTART(20, l3, "#DEFAULT        ", "FORM1           ", "REP             ", 60, 1, 0, owner), 0);
    for (size_t p = 0; p < pages.size(); ++p) {
      for (const auto& l : pages[p]) {
        // The text "<SETMODE>" is a marker, not a line: it writes a setmode record with function 6
        // and parameters 1 and 2, which the display test expects back as text.
        int16_t e = l == "<SETMODE>" ? SPOOLSETMODE(l3, 6, 1, 2)
                                     : SPOOLWRITE(l3, l.data(), static_cast<int16_t>(l.size()));
        EXPECT_EQ(e, 0);
      }
      if (p + 1 < pages.size()) {
        EXPECT_EQ(SPOOLCONTROL(l3, 1, 0), 0);
      }
    }
    EXPECT_EQ(SPOOLEND(l3), 0);
    int32_t job = 0;
    SPOOLJOBNUM(l3, &job);
    PLAT_SPOOL_SET_USER(-1);
    return job;
  }

  // The lines of a 230 display: "page:kind:text" each; the closing block's page count.
  std::vector<std::string> display(int32_t job, const std::string& start, const std::string& end,
                                   const LOGON_BLOCK* logon, std::string* last = nullptr, int16_t* rc = nullptr) {
    std::string number = std::to_string(job);
    // The job field is five digits with leading zeros. The number may have no more than five
    // digits, or the unsigned count of zeros would wrap round.
    number.insert(0, 5 - number.size(), '0');
    auto blocks = run(KAVO_SPOOL_DISP_JOB_CMD, 230, 254, {{200, "$SPLS"}, {208, number}, {213, start}, {224, end}},
                      logon, rc);
    std::vector<std::string> lines;
    for (size_t i = 0; i + 1 < blocks.size(); ++i) {
      const std::string& b = blocks[i];
      int32_t n = std::stoi(b.substr(L230::LINE_LENGTH.offset, 5));
      // For a line of 2 characters: 301 + 2 = 303, raised to 304. For one of 3 it is 304 already.
      // The header's length has to name the raised value.
      EXPECT_EQ(b.size(), static_cast<size_t>((301 + n + 1) / 2 * 2)) << "301 + L, raised to even";
      // Adding 1000000 and dropping the first digit gives six digits with leading zeros: 304
      // becomes "000304".
      EXPECT_EQ(b.substr(0, 6), std::to_string(1000000 + b.size()).substr(1));
      lines.push_back(std::to_string(std::stoi(field(b, L230::PAGE))) + ":" + b[L230::KIND.offset] + ":" +
                      b.substr(301, static_cast<size_t>(n)));
    }
    if (last) *last = blocks.back();
    return lines;
  }

  // Writes a job of the given number of short lines to the collector behind the file number, 20
  // for $S and 21 for $SP, and so chooses the supervisor. With hold the job ends up in HOLD
  // instead of READY.
  int32_t submit(int16_t collector_file, uint16_t owner, int lines, bool hold = false) {
    PLAT_SPOOL_SET_USER(owner);
    char l3[PLAT_SPOOL_LEVEL3_LENGTH];
    EXPECT_EQ(SPOOLSTART(collector_file, l3, "#DEFAULT        ", "FORM1           ", "REP             ", 60, 1,
                         hold ? PLAT_SPOOL_SF_HOLD : 0, owner),
              0);
    for (int i = 0; i < lines; ++i) {
      std::string l = "line " + std::to_string(i);
      EXPECT_EQ(SPOOLWRITE(l3, l.data(), static_cast<int16_t>(l.size())), 0);
    }
    EXPECT_EQ(SPOOLEND(l3), 0);
    int32_t job = 0;
    SPOOLJOBNUM(l3, &job);
    PLAT_SPOOL_SET_USER(-1);
    return job;
  }

  // Reads the job afresh from the supervisor's list, past the request under test. A job that is
  // not there comes back as an empty record with number 0, which the delete check relies on.
  SPOOL_JOB job_of(const std::string& sup, int32_t number) {
    std::vector<SPOOL_JOB> jobs;
    SPOOL_LIST_JOBS(sup, jobs);
    for (const auto& j : jobs)
      if (j.number == number) return j;
    return {};
  }

  TestNode node_;
};

TEST_F(SpoolRequests, SupervisorsWithStateAndType) {
  auto blocks = run(KAVO_SPOOL_STATUS_CMD, 224, 249, {{200, "*"}});
  // Two supervisors and the ending block, which carries no supervisor.
  ASSERT_EQ(blocks.size(), 3u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(blocks[i].size(), static_cast<size_t>(L224::LENGTH));
    EXPECT_EQ(blocks[i].back(), '<');
    EXPECT_EQ(field(blocks[i], L224::STATE_CODE), "01");
    EXPECT_EQ(field(blocks[i], L224::STATE), "ACTIVE");
  }
  EXPECT_EQ(field(blocks[0], L224::SUPERVISOR), "$SPLS");
  EXPECT_EQ(field(blocks[0], L224::TYPE), "STANDARD");
  EXPECT_EQ(field(blocks[0], L224::TYPE_CODE), "1");
  EXPECT_EQ(field(blocks[1], L224::SUPERVISOR), "$SPLP");
  EXPECT_EQ(field(blocks[1], L224::TYPE), "PLUS");
  EXPECT_EQ(blocks[2].substr(L224::RESEND, static_cast<size_t>(L224::LENGTH - 1 - L224::RESEND)),
            std::string(static_cast<size_t>(L224::LENGTH - 1 - L224::RESEND), ' '))
      << "the ending block's data is blank";
}

TEST_F(SpoolRequests, CollectorsOfBothSupervisorsWithDormantBlanksAndAZeroTotal) {
  // Three lines take one unit of $S. With its total of 1000 that is 1 * 100 / 1000 = 0.1 percent,
  // the values checked below.
  submit(20, kAlice, 3);
  auto blocks = run(KAVO_SPOOL_STATUS_COLLECT_CMD, 225, 257, {{200, "*"}, {208, "*"}});
  ASSERT_EQ(blocks.size(), 4u);
  std::vector<std::string> seen;
  for (size_t i = 0; i < 3; ++i) seen.push_back(field(blocks[i], L225::SUPERVISOR) + " " + field(blocks[i], L225::COLLECTOR));
  EXPECT_EQ(seen, (std::vector<std::string>{"$SPLS $S", "$SPLS $Z", "$SPLP $SP"}));
  EXPECT_EQ(field(blocks[0], L225::STATE), "ACTIVE");
  EXPECT_EQ(field(blocks[0], L225::UNITS_TOTAL), "0000001000");
  EXPECT_EQ(field(blocks[0], L225::UNITS_ALLOCATED), "0000000001");
  EXPECT_EQ(field(blocks[0], L225::PERCENT_FULL), "0000.1");
  EXPECT_EQ(field(blocks[0], L225::PROGRAM_FILE), "$SYSTEM.SYSTEM.SPOOLCOL");
  EXPECT_EQ(field(blocks[1], L225::STATE), "DORMANT");
  EXPECT_EQ(field(blocks[1], L225::STATE_CODE), "05");
  // The configuration gives $Z 10 units, yet a dormant collector shows blanks for its units and
  // not zeros.
  EXPECT_EQ(field(blocks[1], L225::UNITS_ALLOCATED), "");
  EXPECT_EQ(field(blocks[1], L225::UNITS_TOTAL), "");
  EXPECT_EQ(field(blocks[1], L225::PERCENT_FULL), "");
  EXPECT_EQ(field(blocks[2], L225::PERCENT_FULL), "0000.0") << "a total of 0";
  // A named collector: one block from the supervisor that has it.
  blocks = run(KAVO_SPOOL_STATUS_COLLECT_CMD, 225, 257, {{200, "*"}, {208, "$SP"}});
  // $SPLS has no collector of that name; it adds no block and the walk goes on to $SPLP.
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(field(blocks[0], L225::SUPERVISOR), "$SPLP");
}

TEST_F(SpoolRequests, DevicesLocationsAndPrintProcesses) {
  auto devices = run(KAVO_SPOOL_STATUS_DEVICE_CMD, 226, 296, {{200, "*"}, {208, "*"}});
  ASSERT_EQ(devices.size(), 3u);
  EXPECT_EQ(field(devices[0], L226::DEVICE), "$LP1");
  EXPECT_EQ(field(devices[0], L226::STATE), "WAITING");
  EXPECT_EQ(field(devices[0], L226::PRINT_PROCESS), "$SPRT");
  EXPECT_EQ(field(devices[0], L226::CHARMAP), "No Translation");
  EXPECT_EQ(field(devices[1], L226::DEVICE), "$LP9");
  auto locations = run(KAVO_SPOOL_STATUS_LOC_CMD, 228, 266, {{200, "*"}, {208, "*"}});
  // $SPLP has no location configured, so one location and the ending block are all there is.
  ASSERT_EQ(locations.size(), 2u);
  EXPECT_EQ(field(locations[0], L228::LOCATION), "#DEFAULT.LP1");
  EXPECT_EQ(field(locations[0], L228::DEVICE), "$LP1");
  auto prints = run(KAVO_SPOOL_STATUS_PRINT_CMD, 229, 257, {{200, "*"}, {208, "*"}});
  ASSERT_EQ(prints.size(), 3u);
  EXPECT_EQ(field(prints[0], L229::PRINT_PROCESS), "$SPRT");
  EXPECT_EQ(field(prints[1], L229::PRINT_PROCESS), "$PPRT");
  EXPECT_EQ(field(prints[1], L229::STATE), "ACTIVE");
}

TEST_F(SpoolRequests, JobsOfBothKindsInOneLayoutAndTheOwnJobsFilter) {
  // Seventy lines run over one page, which makes the page count 2 and tells it apart from the
  // one-page jobs.
  int32_t a = submit(20, kAlice, 70);
  int32_t c = submit(20, kCarol, 1, true);
  int32_t p = submit(21, kAlice, 2);
  // The field at 213, the own-jobs switch, is left blank here and lists the jobs of all users.
  auto blocks = run(KAVO_SPOOL_STATUS_JOB_CMD, 227, 303, {{200, "*"}, {208, "*"}});
  ASSERT_EQ(blocks.size(), 4u);
  EXPECT_EQ(field(blocks[0], L227::JOB), std::to_string(a));
  EXPECT_EQ(field(blocks[0], L227::SUPERVISOR), "$SPLS");
  EXPECT_EQ(field(blocks[0], L227::STATE), "READY");
  EXPECT_EQ(field(blocks[0], L227::OWNER), "100,1");
  EXPECT_EQ(field(blocks[0], L227::PAGES), "0000000002");
  EXPECT_EQ(field(blocks[0], L227::LINES), "0000000070");
  EXPECT_EQ(field(blocks[0], L227::FORM), "FORM1");
  EXPECT_EQ(field(blocks[0], L227::LOCATION), "#DEFAULT");
  EXPECT_EQ(field(blocks[0], L227::COLLECTOR), "$S");
  EXPECT_EQ(field(blocks[0], L227::OPENED).size(), 20u);
  EXPECT_EQ(field(blocks[0], L227::CLOSED).size(), 20u);
  EXPECT_EQ(field(blocks[0], L227::DURATION).size(), 13u);
  EXPECT_EQ(field(blocks[1], L227::JOB), std::to_string(c));
  EXPECT_EQ(field(blocks[1], L227::STATE), "HOLD");
  EXPECT_EQ(field(blocks[1], L227::HOLD), "T");
  EXPECT_EQ(field(blocks[2], L227::SUPERVISOR), "$SPLP");
  EXPECT_EQ(field(blocks[2], L227::JOB), std::to_string(p));
  EXPECT_EQ(field(blocks[2], L227::PAGES), "0000000001") << "the plus record in the same layout";
  EXPECT_EQ(field(blocks[2], L227::OWNER), "100,1");
  // Only the logged-on user's jobs; none without a logon.
  LOGON_BLOCK alice = logon_of(kAlice);
  blocks = run(KAVO_SPOOL_STATUS_JOB_CMD, 227, 303, {{200, "*"}, {208, "*"}, {213, "1"}}, &alice);
  // Alice's jobs on both supervisors and the ending block; Carol's held job falls out.
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(field(blocks[0], L227::JOB), std::to_string(a));
  EXPECT_EQ(field(blocks[1], L227::JOB), std::to_string(p));
  blocks = run(KAVO_SPOOL_STATUS_JOB_CMD, 227, 303, {{200, "*"}, {208, "*"}, {213, "1"}});
  EXPECT_EQ(blocks.size(), 1u) << "the ending block only";
  // The collector filter.
  blocks = run(KAVO_SPOOL_STATUS_JOB_CMD, 227, 303, {{200, "*"}, {208, "*"}, {214, "$SP"}});
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(field(blocks[0], L227::JOB), std::to_string(p));
}

// The checkout's default node: its spooler holds jobs, so the Job list's
// first request with its defaults (every supervisor, every job, all users;
// the own jobs of its first user once logged on) shows rows.
TEST_F(SpoolRequests, TheDefaultNodesSpoolerListsItsJobs) {
  namespace fs = std::filesystem;
  const fs::path from = fs::path(KAVO_DEFAULT_NODE) / "spool";
  // Copies the default node's spool files into the test node under the same relative paths,
  // replacing the configuration written by the constructor if there is one. The request then works
  // on a copy and the checkout is left as it is.
  for (const auto& e : fs::recursive_directory_iterator(from)) {
    if (!e.is_regular_file()) continue;
    std::ifstream in(e.path(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    node_.write_file("spool/" + fs::relative(e.path(), from).string(), text.str());
  }
  // The default node has the standard supervisor only.
  struct ONLY_SPLS {
    // The list is saved before the constructor body replaces it and restored by the destructor, so
    // a failed ASSERT, which returns from the test at once, still puts it back for later tests.
    decltype(g_supervisors) keep = g_supervisors;
    ONLY_SPLS() { g_supervisors = {{"$SPLS", 1}}; }
    ~ONLY_SPLS() { g_supervisors = keep; }
  } only_spls;
  const LOGON_BLOCK super = logon_of(kSuper);
  struct CASE {
    const char* own;
    const LOGON_BLOCK* logon;
  } cases[] = {{"0", nullptr}, {"1", &super}};
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.own);
    int16_t rc = 0;
    auto blocks = run(KAVO_SPOOL_STATUS_JOB_CMD, 227, 303, {{200, "*"}, {208, "*"}, {213, c.own}, {214, "*"}},
                      c.logon, &rc);
    // At least one job before the ending block; without this the loop below could pass on an empty
    // list.
    ASSERT_GE(blocks.size(), 2u);
    EXPECT_EQ(blocks.back()[HS_ERROR_INDICATOR], '0');
    for (size_t i = 0; i + 1 < blocks.size(); ++i) {
      EXPECT_EQ(field(blocks[i], L227::SUPERVISOR), "$SPLS");
      // The jobs are expected to be numbered 1, 2, 3 and so on without a gap, in the order listed.
      // All belong to 255,255, so both cases must show the same rows.
      EXPECT_EQ(field(blocks[i], L227::JOB), std::to_string(i + 1));
      EXPECT_EQ(field(blocks[i], L227::STATE), "HOLD");
      EXPECT_EQ(field(blocks[i], L227::OWNER), "255,255");
      EXPECT_NE(field(blocks[i], L227::LINES), "0000000000");
    }
  }
}

TEST_F(SpoolRequests, ASupervisorThatCannotBeOpenedIsSkippedWithItsError) {
  g_refuse_open = "$SPLS";
  auto blocks = run(KAVO_SPOOL_STATUS_CMD, 224, 249, {{200, "*"}});
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(field(blocks[0], L224::SUPERVISOR), "$SPLP");
  // Byte 44 is '0' in a good reply and '2' in one with an error. Here the error of $SPLS travels
  // in the block that holds the data of $SPLP.
  EXPECT_EQ(blocks[0][44], '2') << "the open's error in the header";
}

// Walks one job through refusals, changes and deletion in turn, so each step builds on the state
// the one before left. The flags are "T" at 232 for hold, 233 for release, 213 for delete, 363 for
// copies, 248 for the owner and 329 for the report, the last three with their value in the next
// field.
TEST_F(SpoolRequests, JobCommandsForTheOwnerOnlyAndAFailedChangeReleasesTheJob) {
  int32_t job = submit(20, kAlice, 2);
  std::string number = std::to_string(job);
  number.insert(0, 5 - number.size(), '0');
  LOGON_BLOCK alice = logon_of(kAlice), carol = logon_of(kCarol);
  struct CASE {
    const char* what;
    std::map<int, std::string> fields;
  };
  // Carol is neither owner nor operator: every command is refused, the job unchanged.
  for (const CASE& c : {CASE{"hold", {{232, "T"}}}, CASE{"copies", {{363, "T"}, {364, "00003"}}},
                        CASE{"delete", {{213, "T"}}}}) {
    std::map<int, std::string> f = c.fields;
    f[200] = "$SPLS";
    f[208] = number;
    auto b = run(KAVO_SPOOL_ALTER_JOB_CMD, 231, 677, f, &carol);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0][44], '2') << c.what;
    EXPECT_NE(b[0].find("Security Violation"), std::string::npos) << c.what << ": " << b[0].substr(113, 80);
    // A change goes by way of a hold, so the state is checked along with the value: a refusal must
    // not leave the job held.
    EXPECT_EQ(job_of("$SPLS", job).state, SPOOL_JOB_READY) << c.what;
    EXPECT_EQ(job_of("$SPLS", job).copies, 1) << c.what;
  }
  // A user whose Linux account the host has not got opens no spooler process.
  LOGON_BLOCK dave = logon_of((102 << 8) | 1);
  auto refused = run(KAVO_SPOOL_ALTER_JOB_CMD, 231, 677, {{200, "$SPLS"}, {208, number}, {232, "T"}}, &dave);
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0][44], '2');
  EXPECT_NE(refused[0].find("48"), std::string::npos) << refused[0].substr(100, 100);
  EXPECT_EQ(job_of("$SPLS", job).state, SPOOL_JOB_READY);
  // The owner changes the copies of a READY job: held, changed, released.
  auto b = run(KAVO_SPOOL_ALTER_JOB_CMD, 231, 677, {{200, "$SPLS"}, {208, number}, {363, "T"}, {364, "00003"}}, &alice);
  EXPECT_EQ(b[0][44], '0');
  EXPECT_EQ(b[0].size(), 678u);
  EXPECT_EQ(job_of("$SPLS", job).copies, 3);
  EXPECT_EQ(job_of("$SPLS", job).state, SPOOL_JOB_READY);
  // A change the spooler refuses: READY again, not left on hold.
  b = run(KAVO_SPOOL_ALTER_JOB_CMD, 231, 677, {{200, "$SPLS"}, {208, number}, {363, "T"}, {364, "00000"}}, &alice);
  EXPECT_EQ(b[0][44], '2');
  EXPECT_EQ(job_of("$SPLS", job).state, SPOOL_JOB_READY);
  // Still the 3 of the good change before, so the refused value was not stored.
  EXPECT_EQ(job_of("$SPLS", job).copies, 3);
  // A bad number of copies is the request's own error.
  b = run(KAVO_SPOOL_ALTER_JOB_CMD, 231, 677, {{200, "$SPLS"}, {208, number}, {363, "T"}, {364, "x"}}, &alice);
  EXPECT_NE(b[0].find("A bad number of copies"), std::string::npos);
  EXPECT_EQ(job_of("$SPLS", job).state, SPOOL_JOB_READY);
  // Hold, release, delete.
  run(KAVO_SPOOL_ALTER_JOB_CMD, 231, 677, {{200, "$SPLS"}, {208, number}, {232, "T"}}, &alice);
  EXPECT_EQ(job_of("$SPLS", job).state, SPOOL_JOB_HOLD);
  run(KAVO_SPOOL_ALTER_JOB_CMD, 231, 677, {{200, "$SPLS"}, {208, number}, {233, "T"}}, &alice);
  EXPECT_EQ(job_of("$SPLS", job).state, SPOOL_JOB_READY);
  // "99999" is a well-formed number of no job, and the spooler answers for it; "1x" below is
  // turned down as a number before any job is looked for.
  b = run(KAVO_SPOOL_ALTER_JOB_CMD, 231, 677, {{200, "$SPLS"}, {208, "99999"}, {232, "T"}}, &alice);
  EXPECT_NE(b[0].find("Entry not found"), std::string::npos) << b[0].substr(100, 100);
  b = run(KAVO_SPOOL_ALTER_JOB_CMD, 231, 677, {{200, "$SPLS"}, {208, "1x"}, {232, "T"}}, &alice);
  EXPECT_NE(b[0].find("A bad job number"), std::string::npos);
  run(KAVO_SPOOL_ALTER_JOB_CMD, 231, 677, {{200, "$SPLS"}, {208, number}, {213, "T"}}, &alice);
  EXPECT_EQ(job_of("$SPLS", job).number, 0) << "deleted";
  // The owner gives a READY job to Carol with a new report name: both
  // changed, the job released, a good reply (the old owner may not release
  // the new owner's job).
  const int32_t given = submit(20, kAlice, 1);
  std::string gn = std::to_string(given);
  gn.insert(0, 5 - gn.size(), '0');
  // The new owner is given by name and in lower case, and is found as CAROL.C, 101,1.
  b = run(KAVO_SPOOL_ALTER_JOB_CMD, 231, 677,
          {{200, "$SPLS"}, {208, gn}, {248, "T"}, {249, "carol.c"}, {329, "T"}, {330, "NEWREP"}}, &alice);
  EXPECT_EQ(b[0][44], '0') << b[0].substr(113, 80);
  EXPECT_EQ(job_of("$SPLS", given).owner, kCarol);
  EXPECT_EQ(job_of("$SPLS", given).report, "NEWREP");
  EXPECT_EQ(job_of("$SPLS", given).state, SPOOL_JOB_READY);
  // Now Carol's: Alice's next change is refused.
  b = run(KAVO_SPOOL_ALTER_JOB_CMD, 231, 677, {{200, "$SPLS"}, {208, gn}, {232, "T"}}, &alice);
  EXPECT_EQ(b[0][44], '2');
  EXPECT_EQ(job_of("$SPLS", given).state, SPOOL_JOB_READY);
}

// Each command is followed by a new reading of the object states, as the map is only a snapshot.
// Drain is the flag at 217 for a collector and 256 for a device; start is at 216 and 255.
TEST_F(SpoolRequests, DevicesAndCollectorsAreDrainedAndStartedByOperatorsOnly) {
  LOGON_BLOCK alice = logon_of(kAlice), super = logon_of(kSuper);
  auto b = run(KAVO_SPOOL_ALTER_COLLECT_CMD, 234, 519, {{200, "$SPLS"}, {208, "$S"}, {217, "T"}}, &alice);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].size(), 520u);
  EXPECT_EQ(b[0][44], '2');
  std::map<std::string, int16_t> states;
  SPOOL_OBJECT_STATES("$SPLS", states);
  // Refused for Alice, so the collector is still in state 1, which the drain below turns into 4.
  EXPECT_EQ(states["COLLECTOR $S"], 1);
  b = run(KAVO_SPOOL_ALTER_COLLECT_CMD, 234, 519, {{200, "$SPLS"}, {208, "$S"}, {217, "T"}}, &super);
  EXPECT_EQ(b[0][44], '0');
  SPOOL_OBJECT_STATES("$SPLS", states);
  EXPECT_EQ(states["COLLECTOR $S"], 4) << "drained";
  run(KAVO_SPOOL_ALTER_COLLECT_CMD, 234, 519, {{200, "$SPLS"}, {208, "$S"}, {216, "T"}}, &super);
  SPOOL_OBJECT_STATES("$SPLS", states);
  EXPECT_EQ(states["COLLECTOR $S"], 1) << "started";
  b = run(KAVO_SPOOL_ALTER_DEVICE_CMD, 232, 558, {{200, "$SPLS"}, {208, "$LP1"}, {256, "T"}}, &super);
  EXPECT_EQ(b[0].size(), 560u);
  EXPECT_EQ(b[0][44], '0');
  SPOOL_OBJECT_STATES("$SPLS", states);
  EXPECT_EQ(states["DEVICE $LP1"], 5) << "drained: offline";
  // With both flags set the drain comes first. In the other order the device would end in state 5,
  // offline.
  b = run(KAVO_SPOOL_ALTER_DEVICE_CMD, 232, 558, {{200, "$SPLS"}, {208, "$LP1"}, {255, "T"}, {256, "T"}}, &super);
  SPOOL_OBJECT_STATES("$SPLS", states);
  EXPECT_EQ(states["DEVICE $LP1"], 1) << "drained, then started";
  b = run(KAVO_SPOOL_ALTER_PRINT_CMD, 233, 519, {{200, "$SPLS"}, {208, "$SPRT"}, {216, "T"}}, &alice);
  EXPECT_EQ(b[0][44], '2');
  // Sent by the operator, so that the name is what is refused and not the user's right to the
  // command.
  b = run(KAVO_SPOOL_ALTER_PRINT_CMD, 233, 519, {{200, "$../X"}, {208, "$SPRT"}, {216, "T"}}, &super);
  EXPECT_EQ(b[0][44], '2') << "a supervisor name that is no process name";
}

TEST_F(SpoolRequests, BlockLengthsAndResendLengthsAgreeWithTheTableAndTheLayouts) {
  // Request 230 has no entry, as its block length varies with the line. A code in the table but
  // not here would make at() throw and fail the test.
  const std::map<int, HANDLER> handlers = {
      {224, KAVO_SPOOL_STATUS_CMD},      {225, KAVO_SPOOL_STATUS_COLLECT_CMD}, {226, KAVO_SPOOL_STATUS_DEVICE_CMD},
      {227, KAVO_SPOOL_STATUS_JOB_CMD},  {228, KAVO_SPOOL_STATUS_LOC_CMD},     {229, KAVO_SPOOL_STATUS_PRINT_CMD},
      {231, KAVO_SPOOL_ALTER_JOB_CMD},   {232, KAVO_SPOOL_ALTER_DEVICE_CMD},   {233, KAVO_SPOOL_ALTER_PRINT_CMD},
      {234, KAVO_SPOOL_ALTER_COLLECT_CMD}, {239, KAVO_SPOOL_COPY_JOB_CMD}};
  // Gives the job requests something to list, change or copy; the operator's logon below keeps the
  // commands from being refused.
  submit(20, kAlice, 1);
  LOGON_BLOCK super = logon_of(kSuper);
  for (const REQ_BLOCK_CASE& c : REQ_SPOOL_BLOCK_CASES()) {
    SCOPED_TRACE(c.code);
    const DISPATCH_ENTRY* e = DISPATCH_LOOKUP(c.code);
    ASSERT_NE(e, nullptr);
    // Block and resend lengths are kept in the dispatch entry, the table and the layouts. The test
    // compares them with each other and with a block really built, so a length changed in one
    // place alone is found.
    EXPECT_EQ(e->block_length, c.block);
    EXPECT_EQ(e->resend_length, c.n);
    EXPECT_EQ(e->run, DISPATCH_QUEUED);
    std::map<int, std::string> fields = {{200, c.params}};
    if (c.code == 239) fields[295] = "$SP";  // the copy's destination
    auto blocks = run(handlers.at(c.code), c.code, c.request_length, fields, &super);
    ASSERT_FALSE(blocks.empty());
    const std::string& b = blocks[0];
    EXPECT_EQ(b.size(), static_cast<size_t>(c.block));
    EXPECT_EQ(b[44], '0') << b.substr(113, 80);
    EXPECT_EQ(b.substr(HS_RESEND_LENGTH, 6), std::to_string(1000000 + c.n).substr(1));
    EXPECT_EQ(b.back(), '<');
    EXPECT_EQ(b.substr(0, 6), std::to_string(1000000 + c.block).substr(1)) << "msg_length";
    bool laid_out = c.code >= 231 && c.code <= 234;  // the commands answer with blank data
    // A layout counts only if code, length and resend length all agree; a match of the code alone
    // is not enough.
    for (const WIRE_LAYOUT* l : WIRE_REPLY_LAYOUTS)
      laid_out = laid_out || (l->code == c.code && l->length == c.block && l->resend == c.n);
    EXPECT_TRUE(laid_out);
  }
}

TEST_F(SpoolRequests, DisplayPageByPageWithControlAndSetmodeTexts) {
  // Three pages with every kind of record: text is kind 2, control 3 and setmode 4. A form feed
  // belongs to the page it ends, and the last page has none.
  int32_t job = submit_pages(kAlice, {{"a1", "a2"}, {"b1", "<SETMODE>"}, {"c1"}});
  LOGON_BLOCK alice = logon_of(kAlice), carol = logon_of(kCarol);
  std::string last;
  int16_t rc = 0;
  auto lines = display(job, "", "", &alice, &last, &rc);
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "1:2:a1", "1:2:a2", "1:3:>*Control*  Operation 1  Param 0< (form feed)", "2:2:b1",
                       "2:4:>*Setmode*  Function     6  Param1     1  Param2     2<",
                       "2:3:>*Control*  Operation 1  Param 0< (form feed)", "3:2:c1"}));
  EXPECT_EQ(rc, 3);
  EXPECT_EQ(last.size(), 301u) << "the closing block";
  EXPECT_EQ(field(last, L230::PAGE_COUNT), "0000000003");
  EXPECT_EQ(field(last, L230::KIND), "");
  // Page limits.
  EXPECT_EQ(display(job, "l", "", &alice), (std::vector<std::string>{"3:2:c1"}));
  // "f+1" is the first page plus one, so start and end are both page 2: its text, the setmode and
  // the form feed make three lines. "l" above is the last page.
  EXPECT_EQ(display(job, "f+1", "2", &alice).front(), "2:2:b1");
  EXPECT_EQ(display(job, "f+1", "2", &alice).size(), 3u);
  EXPECT_TRUE(display(job, "3", "2", &alice).empty()) << "an end page below the start page";
  // The job has pages 1 to 3, so 4 and 0 lie just outside on either side.
  display(job, "4", "", &alice, &last);
  EXPECT_NE(last.find("Bad starting page number"), std::string::npos);
  display(job, "0", "", &alice, &last);
  EXPECT_NE(last.find("Bad starting page number"), std::string::npos);
  display(job, "", "9", &alice, &last);
  EXPECT_NE(last.find("Bad ending page number"), std::string::npos);
  // Refusals.
  EXPECT_TRUE(display(job, "", "", &carol, &last).empty());
  EXPECT_NE(last.find("Security Violation"), std::string::npos) << last.substr(113, 80);
  display(99, "", "", &alice, &last);
  EXPECT_NE(last.find("A bad job number"), std::string::npos);
  // Sent through run, since display always names $SPLS. A display needs one supervisor, so "*" is
  // refused.
  auto star = run(KAVO_SPOOL_DISP_JOB_CMD, 230, 254, {{200, "*"}, {208, "00001"}}, &alice);
  ASSERT_EQ(star.size(), 1u);
  EXPECT_NE(star[0].find("Can't use an *"), std::string::npos);
}

TEST_F(SpoolRequests, CopyMakesANewJobOfThePagesAskedForTheLoggedOnUser) {
  int32_t job = submit_pages(kAlice, {{"a1"}, {"b1", "b2"}, {"c1"}});
  LOGON_BLOCK alice = logon_of(kAlice), carol = logon_of(kCarol), super = logon_of(kSuper);
  std::string number = std::to_string(job);
  number.insert(0, 5 - number.size(), '0');
  // Copies the job made above from $SPLS, leaving who asks, the new owner, the collector and the
  // page limits to the caller. The answer is one block, good or bad; empty page limits mean the
  // whole job.
  auto copy = [&](const LOGON_BLOCK* who, const std::string& owner, const std::string& dest, const std::string& start,
                  const std::string& end) {
    auto b = run(KAVO_SPOOL_COPY_JOB_CMD, 239, 644,
                 {{200, "$SPLS"}, {208, number}, {214, owner}, {295, dest}, {342, start}, {353, end}}, who);
    EXPECT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].size(), 754u);
    return b[0];
  };
  std::string b = copy(&alice, "100,1", "$SP", "2", "2");
  ASSERT_EQ(b[44], '0') << b.substr(113, 80);
  int32_t copied = std::stoi(field(b, L239::NEW_JOB));
  EXPECT_GT(copied, 0);
  // The collector decides where the copy lives: $SP belongs to the plus supervisor, so the new
  // number is looked up there, though the original is on $SPLS.
  SPOOL_JOB j = job_of("$SPLP", copied);
  EXPECT_EQ(j.owner, kAlice);
  EXPECT_EQ(j.collector, "$SP");
  EXPECT_EQ(j.state, SPOOL_JOB_READY);
  EXPECT_EQ(j.lines, 2) << "page 2 only";
  EXPECT_EQ(j.pages, 1);
  // A copy for another owner: only an operator makes it.
  b = copy(&alice, "101,1", "$SP", "", "");
  EXPECT_NE(b.find("Security Violation"), std::string::npos) << b.substr(113, 80);
  b = copy(&super, "101,1", "$SP", "", "");
  ASSERT_EQ(b[44], '0') << b.substr(113, 80);
  EXPECT_EQ(job_of("$SPLP", std::stoi(field(b, L239::NEW_JOB))).owner, kCarol);
  // Refusals and bad fields.
  b = copy(&carol, "101,1", "$SP", "", "");
  EXPECT_NE(b.find("Security Violation"), std::string::npos) << "Carol reads no job of Alice";
  b = copy(&alice, "nobody.x", "$SP", "", "");
  EXPECT_NE(b.find("A bad User ID"), std::string::npos);
  b = copy(&alice, "100,1", "$NONE", "", "");
  EXPECT_NE(b.find("Bad collector name"), std::string::npos) << b.substr(113, 80);
  b = copy(&alice, "100,1", "../x", "", "");
  EXPECT_NE(b.find("Bad collector name"), std::string::npos) << b.substr(113, 80);
  b = copy(&alice, "100,1", "$SP", "9", "");
  EXPECT_NE(b.find("Bad starting page number"), std::string::npos);
  // A held job's copy is held.
  run(KAVO_SPOOL_ALTER_JOB_CMD, 231, 677, {{200, "$SPLS"}, {208, number}, {232, "T"}}, &alice);
  b = copy(&alice, "100,1", "$S", "", "");
  ASSERT_EQ(b[44], '0') << b.substr(113, 80);
  j = job_of("$SPLS", std::stoi(field(b, L239::NEW_JOB)));
  EXPECT_EQ(j.state, SPOOL_JOB_HOLD);
  // The whole job: pages of 1, 2 and 1 lines make 4. The two form feeds between them are not
  // counted as lines.
  EXPECT_EQ(j.pages, 3);
  EXPECT_EQ(j.lines, 4);
}

// Checks pairs of functions that turn one value into a text and a code. The code follows the text
// and not the value: a device's 6 and a print process's 3 are both PROCERROR with code 06. A value
// outside a table gives its default, "unknown" with a code of zeros.
TEST(SpoolTextTables, CodesTextsAndDefaults) {
  char f[12];
  struct CASE {
    int32_t (*text)(int16_t, char*, int32_t);
    void (*code)(int16_t, char*);
    int16_t value;
    const char* t;
    const char* c;
  } cases[] = {
      {KAVO_SPOOL_UT_ASCII_STATE, KAVO_SPOOL_UT_ASCII_STATE_CHAR, 4, "DRAIN", "04"},
      {KAVO_SPOOL_UT_ASCII_STATE, KAVO_SPOOL_UT_ASCII_STATE_CHAR, 9, "unknown", "00"},
      {KAVO_SPOOL_UT_ASCII_STATE_COLL, KAVO_SPOOL_UT_ASCII_STATE_COLLC, 2, "DORMANT", "05"},
      {KAVO_SPOOL_UT_ASCII_STATE_DEV, KAVO_SPOOL_UT_ASCII_STATE_DEVC, 6, "PROCERROR", "06"},
      {KAVO_SPOOL_UT_ASCII_STATE_JOB, KAVO_SPOOL_UT_ASCII_STATE_JOBC, 0, "UNKNOWN", "00"},
      {KAVO_SPOOL_UT_ASCII_STATE_PRT, KAVO_SPOOL_UT_ASCII_STATE_PRTC, 3, "PROCERROR", "06"},
      {KAVO_SPOOL_UT_ASCII_SPOOL_TYPE, KAVO_SPOOL_UT_ASCII_SPOOL_TYPEC, 2, "PLUS", "2"},
      {KAVO_SPOOL_UT_ASCII_CHARMAP, KAVO_SPOOL_UT_ASCII_CHARMAPC, -1, "No Translation", "1"},
      {KAVO_SPOOL_UT_ASCII_CHARMAP, KAVO_SPOOL_UT_ASCII_CHARMAPC, 3, "unknown", "0"},
  };
  for (const CASE& c : cases) {
    // Filled with 'x' so that a byte the function fails to blank shows up in the comparison.
    std::memset(f, 'x', sizeof f);
    int32_t n = c.text(c.value, f, static_cast<int32_t>(sizeof f));
    // Text longer than the buffer is cut: "No Translation" has 14 characters and is returned as
    // "No Translati" with a length of 12. Shorter text is padded with blanks, and the length
    // returned leaves the padding out.
    std::string want = std::string(c.t).substr(0, sizeof f);
    EXPECT_EQ(n, static_cast<int32_t>(want.size()));
    want.resize(sizeof f, ' ');
    EXPECT_EQ(std::string(f, sizeof f), want) << c.value;
    char code[3] = {'x', 'x', 0};
    c.code(c.value, code);
    // Codes have one or two characters and no terminator is counted on, so only as many as
    // expected are compared.
    EXPECT_EQ(std::string(code, std::strlen(c.c)), c.c);
  }
}

}  // namespace
