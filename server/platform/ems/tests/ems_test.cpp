// Events written by processes of the node show up, decoded, in its event log.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/base/bigendian.h"
#include "platform/base/clock.h"
#include "platform/time/time.h"

#include "platform/base/errors.h"
#include "platform/ems/ems.h"
#include "platform/io/fileio.h"
#include "platform/io/filetable.h"
#include "platform/node/node.h"
#include "testing/node_fixture.h"

namespace {

// Reads the whole log from its start at each call, so a test can count the lines again after every
// step. A log that does not exist yet gives an empty vector, because getline fails at once on a
// stream that did not open.
std::vector<std::string> log_lines() {
  std::vector<std::string> lines;
  std::ifstream in(EMS_LOG_PATH());
  std::string l;
  while (std::getline(in, l)) lines.push_back(l);
  return lines;
}

// The event a server process logs for a file error: the shape LB^LOGMSG builds.
int32_t build_event(char* buf, const std::string& text) {
  // The event belongs to one subsystem and carries tokens of another, so the tests can see that
  // the decoded line names the subsystem of each token.
  SSID jqs = SSID_MAKE("JQS", 0, 0);
  SSID tandem = SSID_MAKE("TANDEM", 12, 0x4706);
  // EMSINIT puts an empty text token in under JQS. It is the first TKN_TEXT of the event and shows
  // up in the log as JQS.0:01FF/100="".
  EXPECT_EQ(SPI_OK, EMSINIT(buf, 4024, jqs, 0, TKN_TEXT, nullptr, 0));
  const char v[2] = {'\xFF', '\xFF'};  // int16 -1
  // The low half of the token code is a signed 16-bit number: 0xFDF6 is 65014 - 65536 = -522. The
  // log prints it after the high half, as 0A02/-522.
  EXPECT_EQ(SPI_OK, EMSADDTOKENS(buf, tandem, 0x0A02FDF6, v, 2));  // number -522
  EXPECT_EQ(SPI_OK, EMSADDTOKENS(buf, tandem, 0x0A020066, v, 2));  // number 102
  // This is the second TKN_TEXT of the event, after the empty one from EMSINIT, so tests that read
  // the text back ask SSGETTKN for index 2.
  EXPECT_EQ(SPI_OK, EMSADDTOKENS(buf, tandem, TKN_TEXT, text.data(), static_cast<int16_t>(text.size())));
  unsigned char used[2] = {};
  EXPECT_EQ(SPI_OK, EMSGETTKN(buf, TKN_USED_LENGTH, used, 2));
  // The used length comes back as two bytes, high byte first: 0x01 and 0x2C give 300. The bytes
  // are unsigned so that one of 0x80 or more is not sign-extended into a negative length.
  return used[0] << 8 | used[1];
}

TEST(EventLog, EventOfAnotherProcessIsLoggedDecoded) {
  TestNode node;
  pid_t pid = fork();
  if (pid == 0) {
    char buf[4024];
    int32_t used = build_event(buf, "KAVO    -> UNABLE TO OPEN FILE  {File = $DATA.A.B  Err = 11} ");
    // _exit ends the child without running destructors, so the TestNode that the parent still uses
    // is not torn down from here. The exit status carries the result, 0 for FEOK.
    _exit(EMS_COLLECTOR_SEND(buf, used));
  }
  int status = 0;
  ASSERT_EQ(pid, waitpid(pid, &status, 0));
  // WEXITSTATUS has a meaning only for a process that exited by itself, so a child killed by a
  // signal must fail here first.
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(0, WEXITSTATUS(status));
  auto lines = log_lines();
  ASSERT_EQ(1u, lines.size());
  const std::string& l = lines[0];
  EXPECT_NE(std::string::npos, l.find(" JQS.0.0 event 0 JQS.0:01FF/100=\"\" ")) << l;
  EXPECT_NE(std::string::npos, l.find(" TANDEM.12:0A02/-522=-1 TANDEM.12:0A02/102=-1 ")) << l;
  EXPECT_NE(std::string::npos,
            l.find("TANDEM.12:01FF/100=\"KAVO    -> UNABLE TO OPEN FILE  {File = $DATA.A.B  Err = 11} \""))
      << l;
  // The line starts with the local date and time.
  ASSERT_GT(l.size(), 27u);
  // The stamp looks like 2024-01-01 00:00:00.000000: the first dash is at index 4, the point at
  // index 19, and 26 characters come before the blank.
  EXPECT_EQ('-', l[4]);
  EXPECT_EQ('.', l[19]);
}

// The collector as the server's processes reach it: FILE_OPEN_ of $0 and a
// write-read of the used length with read count 0, from another process.
TEST(EventLog, EventWrittenToTheCollectorProcessIsLoggedDecoded) {
  TestNode node;
  pid_t pid = fork();
  if (pid == 0) {
    char buf[4024];
    int32_t used = build_event(buf, "written to $0");
    int16_t fn = -1;
    // Each step of the child has its own exit code, 10 to 15. A failed assertion in the child
    // would not reach the parent's test result, while the status does and tells which step failed.
    if (FILE_OPEN_("$0", 2, &fn) != FEOK) _exit(10);
    // Starts at -1, so that a 0 afterwards proves the call stored the count.
    int32_t n = -1;
    if (WRITEREADX(fn, buf, used, 0, &n) != PLAT_CCE || n != 0) _exit(11);
    // A buffer that is not an event is refused, and nothing is logged.
    char junk[64] = {};
    int16_t e = 0;
    if (WRITEREADX(fn, junk, sizeof junk, 0) == PLAT_CCE) _exit(12);
    // The condition code tells only that the write failed. The error number has to be fetched from
    // the open file, so this comes before FILE_CLOSE_.
    FILE_GETINFO_(fn, &e);
    if (e != FEBADPARMVALUE) _exit(13);
    FILE_CLOSE_(fn);
    // The node-qualified name is the same collector.
    std::string full = NODE_CURRENT().node_name + ".$0";
    if (FILE_OPEN_(full.data(), static_cast<int16_t>(full.size()), &fn) != FEOK) _exit(14);
    if (WRITEREADX(fn, buf, used, 0) != PLAT_CCE) _exit(15);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(pid, waitpid(pid, &status, 0));
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(0, WEXITSTATUS(status));
  auto lines = log_lines();
  // Two events were accepted, one under each form of the name; the refused junk between them added
  // no line.
  ASSERT_EQ(2u, lines.size());
  for (const auto& l : lines) {
    EXPECT_NE(std::string::npos, l.find(" JQS.0.0 event 0 JQS.0:01FF/100=\"\" ")) << l;
    EXPECT_NE(std::string::npos, l.find("TANDEM.12:01FF/100=\"written to $0\"")) << l;
  }
  // Another node's $0 is not ours.
  int16_t fn = -1;
  // The length 9 counts the characters of \OTHER.$0, where the doubled backslash of the literal is
  // one.
  EXPECT_NE(FEOK, FILE_OPEN_("\\OTHER.$0", 9, &fn));
}

TEST(EventLog, ControlCharactersCannotBreakALineAndBadBuffersAreRefused) {
  TestNode node;
  char buf[4024];
  int32_t used = build_event(buf, "first\nforged line \"quoted\" \\ end");
  ASSERT_EQ(FEOK, EMS_COLLECTOR_SEND(buf, used));
  auto lines = log_lines();
  ASSERT_EQ(1u, lines.size());
  // The newline becomes \x0A, which keeps the event on one line. The quote becomes \x22 and the
  // backslash \x5C, so a text can neither end its quoted value nor imitate an escape.
  EXPECT_NE(std::string::npos, lines[0].find("\"first\\x0Aforged line \\x22quoted\\x22 \\x5C end\"")) << lines[0];

  // The text alone has 32 characters, so 30 bytes cannot hold the event that the buffer describes.
  EXPECT_EQ(FEBADPARMVALUE, EMS_COLLECTOR_SEND(buf, 30));  // cut short
  char junk[100];
  std::memset(junk, 'x', sizeof junk);
  EXPECT_EQ(FEBADPARMVALUE, EMS_COLLECTOR_SEND(junk, sizeof junk));
  // Still the one line of the good event: a refused buffer leaves nothing behind, not even part of
  // a line.
  EXPECT_EQ(1u, log_lines().size());
}

TEST(EventLog, ProcessesLoggingAtOnceKeepTheirLinesWhole) {
  TestNode node;
  std::vector<pid_t> kids;
  for (int k = 0; k < 4; ++k) {
    pid_t pid = fork();
    if (pid == 0) {
      char buf[4024];
      // Each writer fills its text with a letter of its own, writer 2 with 1500 times 'c', so that
      // a piece of another writer's line inside the run would show.
      int32_t used = build_event(buf, "writer " + std::to_string(k) + " " + std::string(1500, 'a' + k));
      for (int i = 0; i < 50; ++i)
        if (EMS_COLLECTOR_SEND(buf, used) != FEOK) _exit(1);
      _exit(0);
    }
    kids.push_back(pid);
  }
  // The log is read only after all writers have ended; before that the count of lines could still
  // grow.
  for (pid_t p : kids) {
    int status = 0;
    ASSERT_EQ(p, waitpid(p, &status, 0));
    ASSERT_EQ(0, WEXITSTATUS(status));
  }
  auto lines = log_lines();
  // Four writers with 50 events each.
  ASSERT_EQ(200u, lines.size());
  for (const auto& l : lines) {
    size_t w = l.find("\"writer ");
    ASSERT_NE(std::string::npos, w);
    // The searched text is 8 characters long with its quote and blank, so the writer's digit
    // follows at w + 8. One character is enough for up to ten writers.
    char k = l[w + 8];
    // The letter is derived from the digit, '2' giving 'c'. The closing quote belongs to the
    // search, so the run must also end where the text ends.
    EXPECT_NE(std::string::npos, l.find(std::string(1500, static_cast<char>('a' + (k - '0'))) + "\""));
  }
}

// The line carries the reporter, the generation time and the whole buffer:
// the event comes back as it was logged, and no text can pass for them.
TEST(EventLog, TheLineGivesBackTheEventWithTheCollectorsTokens) {
  TestNode node;
  char buf[4024];
  // The text holds hex digits and a control byte, to show that neither is taken for the buffer the
  // line carries. The blank after \x01 is needed: a hex escape takes in all hex digits that follow
  // it.
  int32_t used = build_event(buf, "forged buffer 00FF\x01 end");
  // Taken before the send, so the generation time must lie between this moment and the check
  // below.
  int64_t before = JULIANTIMESTAMP();
  ASSERT_EQ(FEOK, EMS_COLLECTOR_SEND(buf, used));
  auto lines = log_lines();
  ASSERT_EQ(1u, lines.size());
  std::string ev;
  ASSERT_TRUE(EMS_LOG_LINE_EVENT(lines[0], ev)) << lines[0];
  // Points into ev, so it holds only until ev is changed; the calls at the end that pass ev again
  // come after its last use.
  char* e = ev.data();
  int64_t gen = 0, number = -1;
  ASSERT_EQ(SPI_OK, SSGETTKN_INT(e, EMS_TKN_GENTIME, &gen));
  EXPECT_GE(gen, before);
  EXPECT_LE(gen, JULIANTIMESTAMP());
  ASSERT_EQ(SPI_OK, SSGETTKN_INT(e, EMS_TKN_EVENT_NUMBER, &number));
  EXPECT_EQ(0, number);
  char who[64] = {};
  int16_t wl = 0;
  ASSERT_EQ(SPI_OK, SSGETTKN(e, EMS_TKN_REPORTER, who, sizeof who, 1, &wl));
  // This test process is unnamed: the $-form of its handle.
  std::string me(who, static_cast<size_t>(wl));
  EXPECT_EQ(0u, me.find(NODE_CURRENT().node_name + ".$:")) << me;
  // The colons on both sides keep a process id such as 12 from matching inside 123.
  EXPECT_NE(std::string::npos, me.find(":" + std::to_string(getpid()) + ":")) << me;
  char text[200] = {};
  int16_t tl = 0;
  ASSERT_EQ(SPI_OK, SSGETTKN(e, TKN_TEXT, text, sizeof text, 2, &tl));
  EXPECT_EQ("forged buffer 00FF\x01 end", std::string(text, static_cast<size_t>(tl)));

  // An event that brings the collector's tokens itself is refused.
  int64_t fake = 0;
  // The buffer was accepted a moment ago, so the added reporter token is the only reason left for
  // a refusal.
  ASSERT_EQ(SPI_OK, EMSADDTOKENS(buf, SSID_MAKE("TANDEM", 12, 0), EMS_TKN_REPORTER, "\\X.$KAVO", 8));
  unsigned char u[2];
  // The added token made the event longer, so the used length is read again; the old one would cut
  // the event short.
  EMSGETTKN(buf, TKN_USED_LENGTH, u, 2);
  EXPECT_EQ(FEBADPARMVALUE, EMS_COLLECTOR_SEND(buf, u[0] << 8 | u[1]));
  (void)fake;
  EXPECT_EQ(1u, log_lines().size());

  // Lines without a buffer of their own are no events.
  EXPECT_FALSE(EMS_LOG_LINE_EVENT("2024-01-01 00:00:00.000000 JQS.0.0 event 0", ev));
  // One character too many here and two too few below: the buffer in the line has to be complete
  // and exact.
  EXPECT_FALSE(EMS_LOG_LINE_EVENT(lines[0] + "0", ev));
  EXPECT_FALSE(EMS_LOG_LINE_EVENT(lines[0].substr(0, lines[0].size() - 2), ev));
}

TEST(EventText, WordsOfTheEventInLinesOfTheWidth) {
  TestNode node;
  char buf[4024];
  SSID own = SSID_MAKE("TANDEM", 12, 0x4706);
  ASSERT_EQ(SPI_OK, EMSINIT(buf, sizeof buf, own, 123, TKN_TEXT, nullptr, 0));
  std::string words = "alpha beta gamma delta";
  ASSERT_EQ(SPI_OK, EMSADDTOKENS(buf, own, TKN_TEXT, words.data(), static_cast<int16_t>(words.size())));
  unsigned char u[2];
  EMSGETTKN(buf, TKN_USED_LENGTH, u, 2);
  ASSERT_EQ(FEOK, EMS_COLLECTOR_SEND(buf, u[0] << 8 | u[1]));
  std::string ev;
  ASSERT_TRUE(EMS_LOG_LINE_EVENT(log_lines().at(0), ev));
  char text[2000];
  int16_t control[9];
  // control[0] is the number of characters placed in text, which is not taken to end in a zero
  // byte.
  ASSERT_EQ(SPI_OK, EMSTEXT(ev.data(), static_cast<int32_t>(ev.size()), text, 2000, 1, control));
  std::string t(text, static_cast<size_t>(control[0]));
  // date, time, reporter, subsystem id, event number, text.
  ASSERT_GT(t.size(), 20u);
  EXPECT_EQ('-', t[4]);
  EXPECT_EQ(':', t[13]);
  EXPECT_NE(std::string::npos, t.find(" " + NODE_CURRENT().node_name + ".$:")) << t;
  // Version 0x4706 is shown as G06: 0x47 is the letter G and 06 follows as two digits. The event
  // number 123 is padded to six digits.
  EXPECT_NE(std::string::npos, t.find(" TANDEM.12.G06 000123 alpha beta gamma delta")) << t;
  EXPECT_EQ(0, control[1]);
  EXPECT_EQ(1, control[2]);
  // In lines of 20: each line blank-padded, broken at blanks.
  ASSERT_EQ(SPI_OK, EMSTEXT(ev.data(), static_cast<int32_t>(ev.size()), text, 20, 2, control));
  EXPECT_EQ(40, control[0]);
  // Two lines of 20 cannot hold the whole event, so control[1] is above 0, where it was 0 with
  // everything in one line.
  EXPECT_GT(control[1], 0);
  // Date and time take 19 characters, and the reporter no longer fits, so one blank fills the line
  // to 20.
  EXPECT_EQ(std::string(t.substr(0, 19)) + " ", std::string(text, 20));
  char junk[64] = {};
  EXPECT_NE(SPI_OK, EMSTEXT(junk, sizeof junk, text, 2000, 1, control));
}

TEST(EventLog, AReaderFollowsTheLogAsItGrows) {
  TestNode node;
  EMS_LOG_READER r;
  ASSERT_EQ(FEOK, EMS_READER_OPEN(r, EMS_LOG_PATH()));
  std::string ev;
  EXPECT_FALSE(EMS_READER_NEXT(r, ev));  // no log yet
  // A quiet log: the wait ends when its time is up.
  int64_t t0 = PLAT_MONO_US();
  EXPECT_FALSE(EMS_READER_WAIT(r, 200));
  // The wait is given in milliseconds and the clock in microseconds; asking for 150 ms out of 200
  // leaves room for an early wake-up.
  EXPECT_GE(PLAT_MONO_US() - t0, 150000);
  pid_t pid = fork();
  if (pid == 0) {
    // The delay lets the parent start waiting while there is still no log.
    usleep(300000);
    char buf[4024];
    int32_t used = build_event(buf, "later");
    _exit(EMS_COLLECTOR_SEND(buf, used));
  }
  bool got = false;
  // The log is read before each wait, and only that read decides, so the result of the wait is not
  // needed. The limit of 50 rounds ends the test when the event never comes.
  for (int k = 0; k < 50 && !got; ++k) {
    got = EMS_READER_NEXT(r, ev);
    if (!got) EMS_READER_WAIT(r, 1000);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(got);
  char text[64] = {};
  int16_t tl = 0;
  ASSERT_EQ(SPI_OK, SSGETTKN(ev.data(), TKN_TEXT, text, sizeof text, 2, &tl));
  EXPECT_EQ("later", std::string(text, static_cast<size_t>(tl)));
  // The single event has been consumed; after the rewind the same reader delivers it again.
  EXPECT_FALSE(EMS_READER_NEXT(r, ev));
  EMS_READER_REWIND(r);
  EXPECT_TRUE(EMS_READER_NEXT(r, ev));
  EMS_READER_CLOSE(r);
}

TEST(EventConsumers, ClaimsAreCappedPerOwnerAndGroupAndEndWithTheirProcess) {
  TestNode node;
  int a = -1, b = -1, c = -1;
  // The limits are 2 claims for a client and 3 for the owner name over all its clients.
  ASSERT_EQ(0, EMS_CONSUMER_CLAIM("\\N.$KAVO", "client-1", 2, 3, &a));
  ASSERT_EQ(0, EMS_CONSUMER_CLAIM("\\N.$KAVO", "client-1", 2, 3, &b));
  // The third claim of client-1 meets the client limit, reported as 1, and leaves c at -1.
  EXPECT_EQ(1, EMS_CONSUMER_CLAIM("\\N.$KAVO", "client-1", 2, 3, &c));
  EXPECT_EQ(-1, c);
  // Another process's claim counts for as long as that process lives.
  int pipefd[2];
  ASSERT_EQ(0, pipe(pipefd));
  pid_t pid = fork();
  if (pid == 0) {
    int mine = -1;
    int16_t rc = EMS_CONSUMER_CLAIM("\\N.$KAVO", "client-2", 2, 3, &mine);
    char x = static_cast<char>(rc);
    (void)!write(pipefd[1], &x, 1);
    char y;
    (void)!read(pipefd[0], &y, 1);
    _exit(0);
  }
  char x = 1;
  ASSERT_EQ(1, read(pipefd[0], &x, 1));
  EXPECT_EQ(0, x);
  EXPECT_EQ(3, EMS_CONSUMER_COUNT("\\N.$KAVO"));
  // client-3 holds nothing yet, but the owner has its 3 claims, two here and one in the child. The
  // owner limit is reported as 2.
  EXPECT_EQ(2, EMS_CONSUMER_CLAIM("\\N.$KAVO", "client-3", 2, 3, &c));
  EXPECT_EQ(0, EMS_CONSUMER_COUNT("\\OTHER.$KAVO"));
  // SIGKILL gives the child no chance to release its claim, and waitpid makes sure it is gone
  // before the claims are counted again.
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  EXPECT_EQ(2, EMS_CONSUMER_COUNT("\\N.$KAVO"));
  EMS_CONSUMER_RELEASE(&a);
  EXPECT_EQ(-1, a);
  // Of the two claims of client-1 only b is left; the second argument narrows the count to one
  // client.
  EXPECT_EQ(1, EMS_CONSUMER_COUNT("\\N.$KAVO", "client-1"));
  EXPECT_EQ(0, EMS_CONSUMER_CLAIM("\\N.$KAVO", "client-3", 2, 3, &c));
  EMS_CONSUMER_RELEASE(&b);
  EMS_CONSUMER_RELEASE(&c);
  close(pipefd[0]);
  close(pipefd[1]);
}

}  // namespace
