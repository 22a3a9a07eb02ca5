// The node description: every keyword, bad lines with their file and line, and
// the checkout's default node.
#include "platform/node/node.h"

#include <gtest/gtest.h>

#include "testing/node_fixture.h"

// Checks NODE_LOAD and the lookups built on it, using node folders whose node.conf the tests
// write. TestNode makes its folder the current node, so NODE_CURRENT and the lookups answer for
// it, while the tests of bad lines call NODE_LOAD directly and look at the message. Expected
// values that no line of a test sets, such as the name \TEST1, the first user or the simulated
// cpu, come from the fixture's own description. The last test loads the checkout's default node
// instead.
TEST(NodeDescription, ReadsEveryKeyword) {
  TestNode node(
      "REMOTE-NODE 12 \\far\n"
      "USER kavo.oper 100,3 nobody   # trailing comment\n"
      "AUTH pam\n"
      "BACKEND tmf SIM\n"
      "SET CLOCK-NOTE some words here\n"
      "VIRTUAL-DISK $vdisk pool1 $data $system $data\n");
  const NODE_DESC& n = NODE_CURRENT();
  EXPECT_EQ("\\TEST1", n.node_name);
  EXPECT_EQ(7, n.node_number);
  EXPECT_EQ(4711, n.serial_number);
  EXPECT_EQ("PAM", n.auth);
  ASSERT_EQ(2u, n.users.size());
  EXPECT_EQ("KAVO", n.users[1].group_name);
  EXPECT_EQ("OPER", n.users[1].user_name);
  EXPECT_EQ(100, n.users[1].group_id);
  EXPECT_EQ(3, n.users[1].user_id);
  EXPECT_EQ("nobody", n.users[1].linux_user);
  ASSERT_EQ(1u, n.remote_nodes.size());
  EXPECT_EQ("\\FAR", n.remote_nodes[0].name);
  EXPECT_EQ("sim", n.backends.at("tmf"));
  EXPECT_EQ("some words here", n.settings.at("CLOCK-NOTE"));
  EXPECT_FALSE(NODE_BACKEND_REAL("tmf"));
  EXPECT_FALSE(NODE_BACKEND_REAL("cpu"));
  EXPECT_EQ("T01.00", NODE_RELEASE_ID());
  EXPECT_EQ(node.root() + "/vol/DATA", NODE_VOLUME_PATH("$data"));
  EXPECT_EQ("", NODE_VOLUME_PATH("$NOPE"));
  // A virtual disk is a volume of its own, on the pool's volumes.
  EXPECT_EQ(node.root() + "/vol/VDISK", NODE_VOLUME_PATH("$VDISK"));
  const NODE_VIRTUAL_DISK* vd = NODE_VIRTUAL_DISK_OF("$vdisk");
  ASSERT_NE(vd, nullptr);
  EXPECT_EQ("POOL1", vd->pool);
  // The line names $data twice; it is kept once, at its first place, and the names are folded to
  // upper case.
  EXPECT_EQ((std::vector<std::string>{"$DATA", "$SYSTEM"}), vd->volumes);
  EXPECT_EQ(nullptr, NODE_VIRTUAL_DISK_OF("$DATA"));
}

// What a node says of its backends is answered for the node that is
// current: each node made current is asked afresh.
TEST(NodeDescription, TheBackendsAreThoseOfTheCurrentNode) {
  // Each round makes a new node current in the same process and asks for the same names. An answer
  // kept from the round before would be wrong here, as the mode changes between most rounds.
  for (const char* mode : {"sim", "real", "SIM", "REAL"}) {
    TestNode node(std::string("BACKEND process ") + mode + "\n");
    const bool real = mode[0] == 'r' || mode[0] == 'R';
    EXPECT_EQ(real, NODE_BACKEND_REAL("process")) << mode;
    // The other spelling is not found among the kept answers, so this goes through the lookup
    // again and shows that case does not matter.
    EXPECT_EQ(real, NODE_BACKEND_REAL("Process")) << mode << ", asked again";
    EXPECT_FALSE(NODE_BACKEND_REAL("disk")) << mode << ", the test node's own";
    EXPECT_FALSE(NODE_BACKEND_REAL("tmf")) << mode;
  }
}

TEST(NodeDescription, BadLinesAreRefusedWithFileAndLine) {
  TestNode node;
  struct Case {
    const char* line;
    const char* says;
  } cases[] = {
      {"NODE-NUMBER 999", "NODE-NUMBER"},
      {"NODE-NAME NOBACKSLASH", "bad node name"},
      {"VOLUME DATA", "bad volume name"},
      {"VOLUME $TOOLONGNAME", "bad volume name"},
      {"USER SUPER 1,1 root", "bad user name"},
      {"USER A.B 1;1 root", "bad user number"},
      {"USER A.B 300,1 root", "bad user number"},
      {"BACKEND cpu maybe", "real or sim"},
      {"FROB 1", "unknown keyword"},
      {"VIRTUAL-DISK $V POOL1", "VIRTUAL-DISK takes"},
      {"VIRTUAL-DISK V POOL1 $SYSTEM", "bad volume name"},
      {"VIRTUAL-DISK $V 1POOL $SYSTEM", "bad pool name"},
      {"VIRTUAL-DISK $V POOL1 $V", "no volume of its own pool"},
  };
  for (const auto& c : cases) {
    node.write_file("node.conf", std::string("NODE-NAME \\X\n") + c.line + "\n");
    NODE_DESC d;
    std::string err;
    EXPECT_EQ(-1, NODE_LOAD(node.root(), d, &err)) << c.line;
    EXPECT_NE(std::string::npos, err.find(":2: ")) << err;
    EXPECT_NE(std::string::npos, err.find(c.says)) << err;
  }
  // A pool volume the node has not got, or another virtual disk.
  for (const char* pool : {"$NOPE", "$W"}) {
    // Both faults show only once the whole file is read, so the message carries no line number. It
    // is matched by its text instead: "$V: $NOPE is" for the unknown volume, "$V: $W is" for the
    // virtual disk in a pool.
    node.write_file("node.conf", std::string("NODE-NAME \\X\nVIRTUAL-DISK $W P $SYSTEM\nVIRTUAL-DISK $V POOL1 ") + pool + "\n");
    NODE_DESC d;
    std::string err;
    EXPECT_EQ(-1, NODE_LOAD(node.root(), d, &err)) << pool;
    EXPECT_NE(std::string::npos, err.find(std::string("$V: ") + pool + " is")) << err;
  }
  // A description whose lines are all good still fails without a name.
  node.write_file("node.conf", "NODE-NUMBER 3\n");
  NODE_DESC d;
  std::string err;
  EXPECT_EQ(-1, NODE_LOAD(node.root(), d, &err));
  EXPECT_NE(std::string::npos, err.find("NODE-NAME is missing"));
}

// KAVO_SOURCE_DIR must be a string literal, since it is joined to the path at compile time. The
// load must also leave $SYSTEM as the first volume.
TEST(NodeDescription, DefaultNodeOfTheCheckoutLoads) {
  NODE_DESC d;
  std::string err;
  ASSERT_EQ(0, NODE_LOAD(KAVO_SOURCE_DIR "/node/default", d, &err)) << err;
  EXPECT_EQ("\\KAVO1", d.node_name);
  EXPECT_EQ(1, d.node_number);
  EXPECT_EQ("$SYSTEM", d.volumes.at(0));
}
