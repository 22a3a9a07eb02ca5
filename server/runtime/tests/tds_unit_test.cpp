// The runtime's small services: texts by number, log message files, the backup
// CPU slot and file-open parameters.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "runtime/lb_logmsg.h"
#include "runtime/lb_proc.h"
#include "runtime/tds.h"
#include "testing/node_fixture.h"

TEST(TdsRules, TextsByNumber) {
  EXPECT_STREQ(TDS_RULE_TEXT(14), "*TDS* BAD TASK NUMBER");
  EXPECT_STREQ(TDS_RULE_TEXT(6), "*TDS* COMPLETION OF FILE NOT KNOWN");
  EXPECT_STREQ(TDS_RULE_TEXT(18), "*TDS* TASK STACK OVERFLOW");
  // Numbers without a text of their own, 0 below and 20 above, get a common fallback instead of a
  // null pointer.
  EXPECT_STREQ(TDS_RULE_TEXT(0), "*TDS* UNABLE TO PRINT CORRECT ERROR MESSAGE");
  EXPECT_STREQ(TDS_RULE_TEXT(20), "*TDS* UNABLE TO PRINT CORRECT ERROR MESSAGE");
}

TEST(LogmsgTexts, FilePartTrimmingCutAndFilter) {
  TestNode node;
  char ev[1100], line[200];
  // The trailing blanks of the message are trimmed before the file part is added; with no file
  // name the part shows the number, -1.
  LB_LOGMSG_TEXTS("SOMETHING BROKE   ", -1, nullptr, 0, 0, 1, ev, sizeof(ev), line, sizeof(line), true);
  std::string e(ev), l(line);
  EXPECT_NE(e.find("-> SOMETHING BROKE  {File = last(-1)}  * ABEND *"), std::string::npos) << e;
  EXPECT_NE(l.find(" * SOMETHING BROKE  {File = last(-1)}  * ABEND **"), std::string::npos) << l;
  EXPECT_EQ(l.rfind("** ", 0), 0u);

  LB_LOGMSG_TEXTS("X", -1, "$DATA.A.B", 9, 45, 0, ev, sizeof(ev), line, sizeof(line), true);
  EXPECT_NE(std::string(line).find("X  {File = $DATA.A.B  Err = 45}  **"), std::string::npos) << line;

  std::string longtext(70, 'L');
  longtext[3] = '\t';
  LB_LOGMSG_TEXTS(longtext.c_str(), -1, nullptr, 0, 0, 0, ev, sizeof(ev), line, sizeof(line), false);
  std::string l2(line), e2(ev);
  // The line holds 60 characters of the message, 5 + 55, while the event text holds all 70, 4 +
  // 66. The tab becomes a blank in both.
  EXPECT_NE(l2.find("LLL L" + std::string(55, 'L') + " **"), std::string::npos) << l2;
  EXPECT_NE(e2.find("-> LLL " + std::string(66, 'L')), std::string::npos) << e2;
  EXPECT_EQ(l2.find('\t'), std::string::npos);
}

TEST(Backupcpu, FillsFirstFreeSlot) {
  int16_t cpus[16];
  // A slot of -1 is free.
  for (auto& c : cpus) c = -1;
  EXPECT_EQ(LB_BACKUPCPU(cpus, "3"), -1);
  EXPECT_EQ(cpus[0], 3);
  // CPU numbers end at 15, so 16 is refused like a text that is not a number, although slots are
  // free.
  EXPECT_EQ(LB_BACKUPCPU(cpus, "16"), 0);
  EXPECT_EQ(LB_BACKUPCPU(cpus, "x"), 0);
  for (auto& c : cpus) c = 1;
  // The number is valid here, but no slot is free, so the result is 0.
  EXPECT_EQ(LB_BACKUPCPU(cpus, "2"), 0);
}

TEST(FileOpen, MissingParameters) {
  // Starts at 5 so that the -1 written by the failed open can be seen.
  int16_t f = 5;
  EXPECT_EQ(LB_FILE_OPEN(nullptr, 0, &f), 29);
  EXPECT_EQ(f, -1);
  f = 3;
  // A file number other than -1 counts as already open, so the call returns 0 and keeps it.
  EXPECT_EQ(LB_FILE_OPEN_CHECK("X", 1, &f), 0);
  EXPECT_EQ(f, 3);
}
