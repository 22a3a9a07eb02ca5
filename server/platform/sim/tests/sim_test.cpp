// The node's simulated state: a subsystem's text is read from the node
// folder; a missing state or a name that could leave the folder reads none.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/sim/sim.h"
#include "testing/node_fixture.h"

TEST(PlatformSim, ASubsystemsStateIsTheTextOfItsFileInTheNode) {
  TestNode node;
  std::string text = "left over";
  EXPECT_FALSE(PLAT_SIM_STATE_READ("tmf", &text));
  EXPECT_EQ(text, "");
  node.write_file("sim/tmf", "STATE STARTED\nTRANSACTIONS 12\n");
  ASSERT_TRUE(PLAT_SIM_STATE_READ("tmf", &text));
  EXPECT_EQ(text, "STATE STARTED\nTRANSACTIONS 12\n");
  for (const char* bad : {"", "../node.conf", "sim/tmf", "tmf/", ".", "a b"}) {
    EXPECT_FALSE(PLAT_SIM_STATE_READ(bad, &text)) << bad;
    EXPECT_EQ(text, "") << bad;
  }
}
