// The spooler's answers from its state: the configuration's name checks,
// the scans of the status records, who may act on what, and a job written,
// closed, read and changed through the messages.
#include "platform/spool/spool_state.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/base/bigendian.h"
#include "platform/names/names.h"
#include "platform/spool/spool_proto.h"
#include "platform/spool/spooler.h"
#include "testing/node_fixture.h"

namespace {

// Builds request messages by hand and gives them to SPOOL_ANSWER inside the test process, so the
// spooler's answers are checked without starting a supervisor or collector. The fixture writes the
// users and this configuration to a temporary node, and its helpers submit jobs, ask for statuses
// and send job commands through ask. Results are checked both in the reply bytes and in the stored
// state, read with SPOOL_LIST_JOBS and SPOOL_OBJECT_STATES. The configuration has a standard and a
// plus supervisor, because some answers depend on that kind, and two devices served by one print
// process.
const char kConf[] =
    "SUPERVISOR $SPLS STANDARD\n"
    "SUPERVISOR $SPLP PLUS\n"
    "COLLECTOR $SPLS $S 1000\n"
    "COLLECTOR $SPLS $Z 0 DORMANT\n"
    "COLLECTOR $SPLP $SP 0\n"
    "PRINT $SPLS $SPRT\n"
    "DEVICE $SPLS $LP1 $SPRT\n"
    "DEVICE $SPLS $LP2 $SPRT\n"
    "LOCATION $SPLS #DEFAULT.LP1 $LP1\n"
    "OPERATORS 255\n";

// A user id has the group in its high byte and the user in the low one: 100,1 is 100 * 256 + 1 =
// 25601.
constexpr uint16_t kSuper = 0xFFFF;        // 255,255: the operator group
constexpr uint16_t kAlice = (100 << 8) | 1;  // 100,1
constexpr uint16_t kBob = (100 << 8) | 2;    // 100,2: same group, no manager
constexpr uint16_t kManager = (100 << 8) | 255;
constexpr uint16_t kCarol = (101 << 8) | 1;

// Gives a test its own node, with the users and the configuration in place before the first
// message, so jobs and drained objects of one test do not reach another.
class SpoolState : public ::testing::Test {
 protected:
  // Three users share group 100 and one is in group 101, which lets the tests tell apart the
  // owner, a colleague, the group's manager and a stranger.
  SpoolState()
      : node_("USER ALICE.A 100,1 root\nUSER ALICE.B 100,2 root\nUSER ALICE.MGR 100,255 root\n"
              "USER CAROL.C 101,1 root\n") {
    node_.write_file("spool/spooler.conf", kConf);
  }

  // One message to a process, as the server's own account naming a user.
  int16_t ask(const std::string& self, uint16_t user, int16_t op, int16_t a, int16_t b, int32_t c, int32_t d,
              const std::string& data = "", std::string* out = nullptr) {
    // The buffer is zeroed and serves for request and reply alike, so the request is gone once
    // SPOOL_ANSWER returns.
    char buf[SPOOL_MSG_MAX] = {};
    be_put_i16(buf, 0, op);
    be_put_i16(buf, 2, static_cast<int16_t>(user));
    be_put_i16(buf, 4, a);
    be_put_i16(buf, 6, b);
    be_put_i32(buf, 8, c);
    be_put_i32(buf, 12, d);
    std::memcpy(buf + SPOOL_MSG_HDR, data.data(), data.size());
    // The sender's uid is that of the test process itself, the spooler's own account here, which
    // is why the user named in the header is believed.
    int32_t n = SPOOL_ANSWER(self, static_cast<int32_t>(::geteuid()), buf, SPOOL_MSG_HDR + static_cast<int32_t>(data.size()),
                             SPOOL_MSG_MAX);
    // The reply data without its header; the error code is returned separately, so out may be
    // filled for a refused request too.
    if (out) out->assign(buf + SPOOL_REPLY_HDR, static_cast<size_t>(n - SPOOL_REPLY_HDR));
    return be_get_i16(buf, 0);
  }

  // Writes a whole job to collector $S and closes it, and returns its number. The line "<FF>"
  // stands for a form feed and goes out as control operation 1 instead of as data.
  int32_t submit(uint16_t user, const std::vector<std::string>& lines, int16_t flags = 0) {
    std::string out;
    // Location, form and report name, 16 bytes each: a blank location, then 5 + 11 and 3 + 13
    // characters.
    std::string names = std::string(16, ' ') + "FORM1" + std::string(11, ' ') + "REP" + std::string(13, ' ');
    // The arguments are page size 60, the flags, the owner and 2 copies. The print test relies on
    // the two copies.
    EXPECT_EQ(ask("$S", user, SPOOL_OP_START, 60, flags, user, 2, names, &out), 0);
    // The reply to a start carries the job number in its first four data bytes, as SPOOLSTART
    // reads it.
    int32_t job = be_get_i32(out.data(), 0);
    for (const auto& l : lines) {
      if (l == "<FF>") {
        EXPECT_EQ(ask("$S", user, SPOOL_OP_CONTROL, 1, 0, 0, job), 0);
      } else {
        EXPECT_EQ(ask("$S", user, SPOOL_OP_WRITE, static_cast<int16_t>(l.size()), 0, 0, job, l), 0);
      }
    }
    EXPECT_EQ(ask("$S", user, SPOOL_OP_END, 0, 0, 0, job), 0);
    return job;
  }

  // Asks for one status as Alice, who is no operator. The caller puts the object's name or number
  // at the start of b512, the resize pads it to the full block, and the reply then replaces it.
  int16_t status(const std::string& sup, int16_t command, int16_t scan, std::string& b512) {
    b512.resize(PLAT_SPOOL_STATUS_LENGTH, '\0');
    std::string out;
    int16_t e = ask(sup, kAlice, SPOOL_OP_STATUS, command, scan, 0, 0, b512, &out);
    b512 = out;
    return e;
  }

  // Sends a job command with 112 blank data bytes, the 32 of the object and the 80 of the text, as
  // SPOOLERCOMMAND lays them out. The job is found by the number in the header.
  int16_t job_cmd(uint16_t user, int32_t job, int16_t command, int32_t param = 0) {
    return ask("$SPLS", user, SPOOL_OP_COMMAND, PLAT_SPOOL_K_JOB, command, param, job,
               std::string(32 + 80, ' '));
  }

  // A location command's text: group and destination, 8 bytes each.
  static std::string ask_location(const std::string& group, const std::string& dest) {
    // "#DEFAULT" fills its 8 bytes exactly, so "LP1" starts at offset 8; the rest is blank up to
    // the 80 bytes of a command's text.
    std::string t = group;
    t.resize(8, ' ');
    t += dest;
    t.resize(80, ' ');
    return t;
  }

  // Reads the job from the stored state instead of asking for its status. A job that is gone comes
  // back as an empty record with number 0, which the tests use to see a deletion.
  SPOOL_JOB job_of(int32_t number) {
    std::vector<SPOOL_JOB> jobs;
    SPOOL_LIST_JOBS("$SPLS", jobs);
    for (const auto& j : jobs)
      if (j.number == number) return j;
    return {};
  }

  TestNode node_;
};

// Uses a plain node instead of the fixture, because each case replaces the configuration file. The
// refused cases cover a path step or slash inside a name, a missing dollar sign, an unknown kind,
// a collector before its supervisor, and an operator group of 256, which does not fit the one byte
// of a group.
TEST(SpoolConf, NamesAreCheckedBeforeTheyArePaths) {
  TestNode node;
  struct CASE {
    const char* text;
    bool ok;
  } cases[] = {
      {"SUPERVISOR $SPLS STANDARD\n", true},
      {"SUPERVISOR $SPLS PLUS\nCOLLECTOR $SPLS $S 10 DORMANT\n", true},
      {"SUPERVISOR $../x STANDARD\n", false},
      {"SUPERVISOR SPLS STANDARD\n", false},
      {"SUPERVISOR $SPLS OTHER\n", false},
      {"SUPERVISOR $SPLS STANDARD\nDEVICE $SPLS $LP/1 $P\n", false},
      {"SUPERVISOR $SPLS STANDARD\nLOCATION $SPLS #A.B/C $LP1\n", false},
      {"COLLECTOR $SPLS $S\n", false},  // its supervisor first
      {"SUPERVISOR $SPLS STANDARD\nOPERATORS 256\n", false},
  };
  for (const CASE& c : cases) {
    node.write_file("spool/spooler.conf", c.text);
    SPOOL_CONF conf;
    std::string error;
    EXPECT_EQ(SPOOL_CONF_LOAD(conf, &error), c.ok ? 0 : -1) << c.text << error;
  }
}

// Scan flag 1 asks for the object after the one named in the buffer, and flag 0 for the named one
// itself. The loop feeds each reply back as the next request until 6150 comes.
TEST_F(SpoolState, ScansGoObjectAfterObjectAndEndWith6150) {
  std::string b;
  std::vector<std::string> names;
  std::string buffer(PLAT_SPOOL_STATUS_LENGTH, '\0');
  for (;;) {
    std::string out;
    int16_t e = ask("$SPLS", kAlice, SPOOL_OP_STATUS, PLAT_SPOOL_ST_COLLECTOR, 1, 0, 0, buffer, &out);
    if (e != 0) {
      EXPECT_EQ(e, PLAT_SPOOL_E_NO_MORE);
      break;
    }
    // The name ends at the first zero byte, so the c_str conversion drops the rest of the 512-byte
    // record.
    names.push_back(std::string(out.c_str()));
    buffer = out;
  }
  EXPECT_EQ(names, (std::vector<std::string>{"$S", "$Z"})) << "the plus supervisor's collector is not listed";
  b.assign(PLAT_SPOOL_STATUS_LENGTH, '\0');
  // With flag 0 the same buffer names the wanted object, here the collector that the configuration
  // marks DORMANT.
  std::memcpy(b.data(), "$Z", 2);
  ASSERT_EQ(status("$SPLS", PLAT_SPOOL_ST_COLLECTOR, 0, b), 0);
  EXPECT_EQ(be_get_i16(b.data(), 6), 2) << "dormant";
  EXPECT_EQ(be_get_i32(b.data(), 70), 0);
  b.assign(PLAT_SPOOL_STATUS_LENGTH, '\0');
  std::memcpy(b.data(), "$NONE", 5);
  EXPECT_EQ(status("$SPLS", PLAT_SPOOL_ST_COLLECTOR, 0, b), PLAT_SPOOL_E_NOT_FOUND);
  b.assign(PLAT_SPOOL_STATUS_LENGTH, '\0');
  ASSERT_EQ(status("$SPLP", PLAT_SPOOL_ST_SPOOLER, 0, b), 0);
  EXPECT_EQ(be_get_i16(b.data(), 0), 1) << "active";
}

// Follows one job from its records to its two kinds of status. Three data lines and one form feed
// give 3 lines and 2 pages: the control record is not counted as a line.
TEST_F(SpoolState, AJobIsWrittenClosedAndReadRecordByRecord) {
  // The literal is split after \x1b because C is a hexadecimal digit and would otherwise become
  // part of the escape.
  int32_t job = submit(kAlice, {"one", "\x1b" "C not a control", "<FF>", "two"});
  SPOOL_JOB j = job_of(job);
  EXPECT_EQ(j.state, SPOOL_JOB_READY);
  EXPECT_EQ(j.owner, kAlice);
  EXPECT_EQ(j.pages, 2);
  EXPECT_EQ(j.lines, 3);
  EXPECT_EQ(j.form, "FORM1");
  // The records, as the reader gets them: an ESC data line stays data.
  std::string out;
  int32_t offset = 0;
  std::vector<std::string> records;
  while (ask("$S", kAlice, SPOOL_OP_READ, 0, 0, offset, job, "", &out) == 0) {
    int32_t next = be_get_i32(out.data(), 0);
    // The end of the job is a reply of code 0 whose next offset equals the one asked for; without
    // this test the loop would not stop there.
    if (next == offset) break;
    records.push_back(out.substr(4));
    offset = next;
  }
  // A data line that begins with ESC is stored behind ESC D, so it cannot be mistaken for the
  // control record, which is stored as ESC C with its operation and parameter.
  EXPECT_EQ(records, (std::vector<std::string>{"one", "\x1b" "D\x1b" "C not a control", "\x1b" "C 1 0", "two"}));
  EXPECT_EQ(ask("$S", kCarol, SPOOL_OP_READ, 0, 0, 0, job), PLAT_SPOOL_E_NOT_ALLOWED)
      << "another group's user reads no job of Alice";
  // The standard record and the plus record of the same job.
  std::string b(PLAT_SPOOL_STATUS_LENGTH, '\0');
  // A job is named by its number in the first two bytes of the status buffer, not by text.
  be_put_i16(b.data(), 0, static_cast<int16_t>(job));
  ASSERT_EQ(status("$SPLS", PLAT_SPOOL_ST_JOB, 0, b), 0);
  EXPECT_EQ(be_get_u16(b.data(), 60), 2) << "16-bit pages";
  EXPECT_EQ(be_get_u16(b.data(), 56), kAlice);
  EXPECT_EQ(std::string(b.data() + 100, 2), "$S");
  b.assign(PLAT_SPOOL_STATUS_LENGTH, '\0');
  EXPECT_EQ(status("$SPLS", PLAT_SPOOL_ST_JOB_PLUS, 0, b), PLAT_SPOOL_E_BAD_COMMAND) << "plus only";
}

// Checks first who may act on a job, then in which state it can be changed, and last that the
// rights follow the owner when the job is given away.
TEST_F(SpoolState, JobCommandsOnlyForOwnerManagerAndOperators) {
  int32_t job = submit(kAlice, {"a"});
  struct CASE {
    uint16_t user;
    int16_t expect;
  } cases[] = {{kCarol, PLAT_SPOOL_E_NOT_ALLOWED}, {kBob, PLAT_SPOOL_E_NOT_ALLOWED}, {kAlice, 0},
               {kManager, 0}, {kSuper, 0}};
  // Hold and start are sent in pairs, so a permitted user leaves the job READY for the next case
  // and a refused one has not changed it.
  for (const CASE& c : cases) {
    EXPECT_EQ(job_cmd(c.user, job, PLAT_SPOOL_C_HOLD), c.expect) << c.user;
    EXPECT_EQ(job_cmd(c.user, job, PLAT_SPOOL_C_START), c.expect) << c.user;
  }
  EXPECT_EQ(job_of(job).state, SPOOL_JOB_READY);
  // Changes only while held; a bad value is refused and changes nothing.
  EXPECT_EQ(job_cmd(kAlice, job, PLAT_SPOOL_C_COPIES, 3), PLAT_SPOOL_E_JOB_STATE);
  ASSERT_EQ(job_cmd(kAlice, job, PLAT_SPOOL_C_HOLD), 0);
  EXPECT_EQ(job_cmd(kAlice, job, PLAT_SPOOL_C_COPIES, 0), PLAT_SPOOL_E_BAD_PARAM);
  EXPECT_EQ(job_cmd(kAlice, job, PLAT_SPOOL_C_COPIES, 3), 0);
  // 0x1234 is user 18,52, which the fixture's USER lines do not have.
  EXPECT_EQ(job_cmd(kAlice, job, PLAT_SPOOL_C_OWNER, 0x1234), PLAT_SPOOL_E_BAD_PARAM) << "no such user";
  EXPECT_EQ(job_of(job).copies, 3);
  // The owner changes in any state (its old owner could not release it
  // else): given to Carol while READY, then back by her.
  ASSERT_EQ(job_cmd(kAlice, job, PLAT_SPOOL_C_START), 0);
  EXPECT_EQ(job_cmd(kAlice, job, PLAT_SPOOL_C_OWNER, kCarol), 0);
  EXPECT_EQ(job_of(job).owner, kCarol);
  EXPECT_EQ(job_of(job).state, SPOOL_JOB_READY);
  // Alice lost her rights with the ownership: the job is now Carol's, whose group is 101.
  EXPECT_EQ(job_cmd(kAlice, job, PLAT_SPOOL_C_HOLD), PLAT_SPOOL_E_NOT_ALLOWED);
  EXPECT_EQ(job_cmd(kCarol, job, PLAT_SPOOL_C_OWNER, kAlice), 0);
  // Carol has just given the job back, so she can no longer delete it.
  EXPECT_EQ(job_cmd(kCarol, job, PLAT_SPOOL_C_DELETE), PLAT_SPOOL_E_NOT_ALLOWED);
  EXPECT_EQ(job_cmd(kAlice, job, PLAT_SPOOL_C_DELETE), 0);
  EXPECT_EQ(job_cmd(kAlice, job, PLAT_SPOOL_C_START), PLAT_SPOOL_E_NOT_FOUND);
}

TEST_F(SpoolState, DevicesAndCollectorsOnlyForOperators) {
  // The object field of 32 bytes and the text of 80, with the collector's name blank padded.
  std::string collector = "$S" + std::string(30, ' ') + std::string(80, ' ');
  EXPECT_EQ(ask("$SPLS", kAlice, SPOOL_OP_COMMAND, PLAT_SPOOL_K_COLLECTOR, PLAT_SPOOL_C_DRAIN, 0, 0, collector),
            PLAT_SPOOL_E_NOT_ALLOWED);
  EXPECT_EQ(ask("$SPLS", kSuper, SPOOL_OP_COMMAND, PLAT_SPOOL_K_COLLECTOR, PLAT_SPOOL_C_DRAIN, 0, 0, collector), 0);
  std::map<std::string, int16_t> states;
  ASSERT_EQ(SPOOL_OBJECT_STATES("$SPLS", states), 0);
  EXPECT_EQ(states["COLLECTOR $S"], 4);
  // A drained collector takes no job.
  EXPECT_EQ(ask("$S", kAlice, SPOOL_OP_START, 60, 0, kAlice, 1, std::string(48, ' ')), PLAT_SPOOL_E_BUSY);
  // The collector must run again, otherwise the operator's start below would be answered as busy.
  EXPECT_EQ(ask("$SPLS", kSuper, SPOOL_OP_COMMAND, PLAT_SPOOL_K_COLLECTOR, PLAT_SPOOL_C_START, 0, 0, collector), 0);
  // A job for another owner: operators only.
  EXPECT_EQ(ask("$S", kAlice, SPOOL_OP_START, 60, 0, kCarol, 1, std::string(48, ' ')), PLAT_SPOOL_E_NOT_ALLOWED);
  EXPECT_EQ(ask("$S", kSuper, SPOOL_OP_START, 60, 0, kCarol, 1, std::string(48, ' ')), 0);
}

// The header claims the operator's id, but the uid passed to SPOOL_ANSWER is not the spooler's
// account. The claim must be ignored, so the delete is refused and the job is still there.
TEST_F(SpoolState, ASenderOfAnotherAccountIsTheUserOfItsOwnUid) {
  int32_t job = submit(kAlice, {"a"});
  char buf[SPOOL_MSG_MAX] = {};
  be_put_i16(buf, 0, SPOOL_OP_COMMAND);
  be_put_i16(buf, 2, static_cast<int16_t>(kSuper));  // claims to be the operator
  be_put_i16(buf, 4, PLAT_SPOOL_K_JOB);
  be_put_i16(buf, 6, PLAT_SPOOL_C_DELETE);
  be_put_i32(buf, 12, job);
  std::memset(buf + SPOOL_MSG_HDR, ' ', 112);
  int32_t other = ::geteuid() == 54321 ? 54322 : 54321;  // neither root nor the spooler's account
  SPOOL_ANSWER("$SPLS", other, buf, SPOOL_MSG_HDR + 112, SPOOL_MSG_MAX);
  EXPECT_EQ(be_get_i16(buf, 0), PLAT_SPOOL_E_NOT_ALLOWED);
  EXPECT_EQ(job_of(job).number, job);
}

}  // namespace

namespace {

// A file that cannot be opened reads as an empty string, so a missing print file shows up as a
// failed comparison.
std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream t;
  t << in.rdbuf();
  return t.str();
}

// Sets up three jobs, of which one is both READY and at the device's location, and checks that a
// print pass takes that one alone, and not while the device is drained.
TEST_F(SpoolState, APrintProcessPrintsTheReadyJobsOfItsStartedDevices) {
  const std::string out = node_.root() + "/spool/devices/LP1.out";
  std::string lp1 = "$LP1" + std::string(28, ' ') + std::string(80, ' ');
  uint8_t internal[32];
  // A device is named by its 32-byte internal form, which overwrites the external name put there
  // at first.
  ASSERT_NE(FNAME32EXPAND("$LP1", 4, internal), 0);
  std::memcpy(lp1.data(), internal, 32);
  // A job at the device's location; one elsewhere; one held.
  auto at_lp1 = [&](const std::vector<std::string>& lines) {
    int32_t job = submit(kAlice, lines);
    EXPECT_EQ(job_cmd(kAlice, job, PLAT_SPOOL_C_HOLD), 0);
    std::string text = ask_location("#DEFAULT", "LP1");
    EXPECT_EQ(ask("$SPLS", kAlice, SPOOL_OP_COMMAND, PLAT_SPOOL_K_JOB, PLAT_SPOOL_C_LOCATION, 0, job,
                  std::string(32, ' ') + text),
              0);
    return job;
  };
  int32_t printed = at_lp1({"one", "<FF>", "two"});
  int32_t held = at_lp1({"held"});
  int32_t elsewhere = submit(kAlice, {"not here"});
  ASSERT_EQ(job_cmd(kAlice, printed, PLAT_SPOOL_C_START), 0);
  // A drained device prints nothing; started, the job goes to its file
  // (both copies) and is gone.
  ASSERT_EQ(ask("$SPLS", kSuper, SPOOL_OP_COMMAND, PLAT_SPOOL_K_DEVICE, PLAT_SPOOL_C_DRAIN, 0, 0, lp1), 0);
  // The result is the number of jobs printed: 0 while the device is drained, 1 once it is started,
  // and -1 for a print process that is not configured.
  EXPECT_EQ(SPOOL_PRINT_READY("$SPRT"), 0);
  EXPECT_EQ(job_of(printed).number, printed);
  ASSERT_EQ(ask("$SPLS", kSuper, SPOOL_OP_COMMAND, PLAT_SPOOL_K_DEVICE, PLAT_SPOOL_C_START, 0, 0, lp1), 0);
  EXPECT_EQ(SPOOL_PRINT_READY("$SPRT"), 1);
  // One copy is "one", a form feed before "two", and a line end after each data line; the text
  // appears twice because submit asks for 2 copies.
  EXPECT_EQ(read_all(out), "one\n\ftwo\none\n\ftwo\n");
  EXPECT_EQ(job_of(printed).number, 0) << "a printed job is deleted";
  EXPECT_EQ(job_of(held).state, SPOOL_JOB_HOLD);
  EXPECT_EQ(job_of(elsewhere).state, SPOOL_JOB_READY);
  EXPECT_EQ(SPOOL_PRINT_READY("$SPRT"), 0);
  EXPECT_EQ(SPOOL_PRINT_READY("$NOPRT"), -1);
}

}  // namespace
