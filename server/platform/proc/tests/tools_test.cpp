// The launcher, the message tool and the process list from the shell, and a
// teardown that stops only its own node's processes.
#include <gtest/gtest.h>

#include <string>

#include "platform/node/node.h"
#include "platform/proc/registry.h"
#include "testing/proc_fixture.h"

namespace {

// Runs the launcher, message and process list programs as shell commands against temporary nodes,
// and checks their exit status and printed text. An echo process started by the launcher is the
// partner: it returns ordinary text unchanged and answers queries about its startup data.
const std::string RUN = KAVO_RUN_PATH, PS = KAVO_PS_PATH, MSG = KAVO_MSG_PATH;

TEST(ProcessTools, LaunchListAskAndStop) {
  TestProcNode node;
  node.add_program("$SYSTEM.SYSTEM.ECHO", KAVO_ECHO_PATH);
  std::string out;
  // Single quotes keep the shell from expanding $ECHO and the other $ names as variables.
  ASSERT_EQ(node.run(RUN + " --name '$ECHO' --param TRACE=ON --assign CONF='$DATA.A.B' '$SYSTEM.SYSTEM.ECHO' "
                           "hello world",
                     &out),
            0);
  EXPECT_EQ(out, "\\TEST1.$ECHO\n");
  ASSERT_EQ(node.run(MSG + " '$ECHO.#VADARU' '?STARTUP'", &out), 0);
  EXPECT_EQ(out, "hello world\n");
  ASSERT_EQ(node.run(MSG + " '$ECHO' '?PARAM TRACE'", &out), 0);
  EXPECT_EQ(out, "ON\n");
  ASSERT_EQ(node.run(MSG + " '$ECHO' '?ASSIGN CONF'", &out), 0);
  EXPECT_EQ(out, "$DATA.A.B\n");
  EXPECT_EQ(node.run(MSG + " '$NOPE' x 2>&1", &out), 1);
  EXPECT_NE(out.find("error 14"), std::string::npos) << out;

  ASSERT_EQ(node.run(PS, &out), 0);
  EXPECT_NE(out.find("$ECHO"), std::string::npos) << out;
  EXPECT_NE(out.find("$SYSTEM.SYSTEM.ECHO"), std::string::npos) << out;
  ASSERT_EQ(node.run(PS + " stop '$ECHO'"), 0);
  ASSERT_EQ(node.run(PS, &out), 0);
  EXPECT_EQ(out.find("$ECHO"), std::string::npos) << out;
  EXPECT_EQ(node.run(PS + " stop '$ECHO' 2>/dev/null"), 1);
  // A missing program file is refused with its error.
  EXPECT_EQ(node.run(RUN + " '$SYSTEM.SYSTEM.NOSUCH' 2>&1", &out), 1);
  EXPECT_NE(out.find("error 1, detail 11"), std::string::npos) << out;
}

TEST(ProcessTools, TeardownStopsOnlyItsOwnNode) {
  // Both nodes run a process called $KEEP, so a teardown that went by name alone would stop this
  // one too.
  TestProcNode other("", "\\OTHER");
  other.add_program("$SYSTEM.SYSTEM.ECHO", KAVO_ECHO_PATH);
  ASSERT_EQ(other.run(RUN + " --name '$KEEP' '$SYSTEM.SYSTEM.ECHO'"), 0);
  {
    TestProcNode mine;
    mine.add_program("$SYSTEM.SYSTEM.ECHO", KAVO_ECHO_PATH);
    ASSERT_EQ(mine.run(RUN + " --name '$KEEP' '$SYSTEM.SYSTEM.ECHO'"), 0);
    ASSERT_EQ(mine.run(RUN + " '$SYSTEM.SYSTEM.ECHO'"), 0);
    // The process list covers the current node, so that is set first; the named and the unnamed
    // process make two.
    ASSERT_EQ(NODE_SET_CURRENT(mine.root()), 0);
    EXPECT_EQ(PLAT_PROC_LIST().size(), 2u);
  }
  std::string out;
  // The inner node is gone by now, and an echoed reply proves the outer process still runs.
  ASSERT_EQ(other.run(MSG + " '$KEEP' alive", &out), 0);
  EXPECT_EQ(out, "alive\n");
  // The current node was last set to the inner one, so it must be switched before listing.
  ASSERT_EQ(NODE_SET_CURRENT(other.root()), 0);
  EXPECT_EQ(other.stop_all(), 1);
  EXPECT_TRUE(PLAT_PROC_LIST().empty());
}

}  // namespace
