// Events written by processes of the node show up, decoded, in its event log.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/base/errors.h"
#include "platform/ems/ems.h"
#include "platform/io/fileio.h"
#include "platform/io/filetable.h"
#include "platform/node/node.h"
#include "testing/node_fixture.h"

namespace {

std::vector<std::string> log_lines() {
  std::vector<std::string> lines;
  std::ifstream in(EMS_LOG_PATH());
  std::string l;
  while (std::getline(in, l)) lines.push_back(l);
  return lines;
}

// The event a server process logs for a file error: the shape LB^LOGMSG builds.
int32_t build_event(char* buf, const std::string& text) {
  SSID jqs = SSID_MAKE("JQS", 0, 0);
  SSID tandem = SSID_MAKE("TANDEM", 12, 0x4706);
  EXPECT_EQ(SPI_OK, EMSINIT(buf, 4024, jqs, 0, TKN_TEXT, nullptr, 0));
  const char v[2] = {'\xFF', '\xFF'};  // int16 -1
  EXPECT_EQ(SPI_OK, EMSADDTOKENS(buf, tandem, 0x0A02FDF6, v, 2));  // number -522
  EXPECT_EQ(SPI_OK, EMSADDTOKENS(buf, tandem, 0x0A020066, v, 2));  // number 102
  EXPECT_EQ(SPI_OK, EMSADDTOKENS(buf, tandem, TKN_TEXT, text.data(), static_cast<int16_t>(text.size())));
  unsigned char used[2] = {};
  EXPECT_EQ(SPI_OK, EMSGETTKN(buf, TKN_USED_LENGTH, used, 2));
  return used[0] << 8 | used[1];
}

TEST(EventLog, EventOfAnotherProcessIsLoggedDecoded) {
  TestNode node;
  pid_t pid = fork();
  if (pid == 0) {
    char buf[4024];
    int32_t used = build_event(buf, "KAVO    -> UNABLE TO OPEN FILE  {File = $DATA.A.B  Err = 11} ");
    _exit(EMS_COLLECTOR_SEND(buf, used));
  }
  int status = 0;
  ASSERT_EQ(pid, waitpid(pid, &status, 0));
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
    if (FILE_OPEN_("$0", 2, &fn) != FEOK) _exit(10);
    int32_t n = -1;
    if (WRITEREADX(fn, buf, used, 0, &n) != PLAT_CCE || n != 0) _exit(11);
    // A buffer that is not an event is refused, and nothing is logged.
    char junk[64] = {};
    int16_t e = 0;
    if (WRITEREADX(fn, junk, sizeof junk, 0) == PLAT_CCE) _exit(12);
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
  ASSERT_EQ(2u, lines.size());
  for (const auto& l : lines) {
    EXPECT_NE(std::string::npos, l.find(" JQS.0.0 event 0 JQS.0:01FF/100=\"\" ")) << l;
    EXPECT_NE(std::string::npos, l.find("TANDEM.12:01FF/100=\"written to $0\"")) << l;
  }
  // Another node's $0 is not ours.
  int16_t fn = -1;
  EXPECT_NE(FEOK, FILE_OPEN_("\\OTHER.$0", 9, &fn));
}

TEST(EventLog, ControlCharactersCannotBreakALineAndBadBuffersAreRefused) {
  TestNode node;
  char buf[4024];
  int32_t used = build_event(buf, "first\nforged line \"quoted\" \\ end");
  ASSERT_EQ(FEOK, EMS_COLLECTOR_SEND(buf, used));
  auto lines = log_lines();
  ASSERT_EQ(1u, lines.size());
  EXPECT_NE(std::string::npos, lines[0].find("\"first\\x0Aforged line \\x22quoted\\x22 \\x5C end\"")) << lines[0];

  EXPECT_EQ(FEBADPARMVALUE, EMS_COLLECTOR_SEND(buf, 30));  // cut short
  char junk[100];
  std::memset(junk, 'x', sizeof junk);
  EXPECT_EQ(FEBADPARMVALUE, EMS_COLLECTOR_SEND(junk, sizeof junk));
  EXPECT_EQ(1u, log_lines().size());
}

TEST(EventLog, ProcessesLoggingAtOnceKeepTheirLinesWhole) {
  TestNode node;
  std::vector<pid_t> kids;
  for (int k = 0; k < 4; ++k) {
    pid_t pid = fork();
    if (pid == 0) {
      char buf[4024];
      int32_t used = build_event(buf, "writer " + std::to_string(k) + " " + std::string(1500, 'a' + k));
      for (int i = 0; i < 50; ++i)
        if (EMS_COLLECTOR_SEND(buf, used) != FEOK) _exit(1);
      _exit(0);
    }
    kids.push_back(pid);
  }
  for (pid_t p : kids) {
    int status = 0;
    ASSERT_EQ(p, waitpid(p, &status, 0));
    ASSERT_EQ(0, WEXITSTATUS(status));
  }
  auto lines = log_lines();
  ASSERT_EQ(200u, lines.size());
  for (const auto& l : lines) {
    size_t w = l.find("\"writer ");
    ASSERT_NE(std::string::npos, w);
    char k = l[w + 8];
    EXPECT_NE(std::string::npos, l.find(std::string(1500, static_cast<char>('a' + (k - '0'))) + "\""));
  }
}

}  // namespace
