// The item lists: updates, walks and messages, patterns and the node's OSS name
// servers.
#include "util/ut_item.h"

#include "testing/node_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

// The names the lookup below reports as running. Tests start and stop a process by changing this
// set, without touching the item lists.
std::set<std::string> g_running;

// Answers -1 with a CPU and PIN for a running name and 0, leaving both untouched, for another. The
// PIN is ten times the name's length, so a test can tell which name was looked up: $ZTC2 gives 50.
int16_t lookup(const char* name, int16_t length, int16_t* cpu, int16_t* pin) {
  if (!g_running.count(std::string(name, static_cast<size_t>(length)))) return 0;
  *cpu = 2;
  *pin = static_cast<int16_t>(length * 10);
  return -1;
}

// Builds a process record that counts as a primary unless the last argument is 0, which makes it a
// backup.
UT_ITEM_PROCESS proc(const char* name, int16_t kind, int16_t subtype, uint16_t flags, int16_t primary = 1) {
  return {flags, static_cast<int16_t>(std::strlen(name)), name, kind, subtype, 12345, primary};
}

// The item lists and the process lookup are shared by the whole process. Each test starts with
// empty lists, no running names and the stub lookup, and the previous lookup is put back at the
// end.
struct ItemTest : ::testing::Test {
  UT_ITEM_PROCESS_LOOKUP old = nullptr;
  void SetUp() override {
    UT_ITEM_RESET();
    g_running.clear();
    old = UT_ITEM_SET_PROCESS_LOOKUP(lookup);
  }
  void TearDown() override {
    UT_ITEM_SET_PROCESS_LOOKUP(old);
    UT_ITEM_RESET();
  }
};

TEST_F(ItemTest, UpdateAddsAndRemoves) {
  UT_ITEM_UPDATE(proc("$SPLS", 1, 1, UT_ITEM_FIRST_SEEN));
  UT_ITEM_UPDATE(proc("$SPLP", 1, 2, UT_ITEM_FIRST_SEEN));
  UT_ITEM_UPDATE(proc("$SPLS", 1, 1, UT_ITEM_FIRST_SEEN));   // seen first again: nothing
  UT_ITEM_UPDATE(proc("$BACK", 1, 1, UT_ITEM_FIRST_SEEN, 0)); // a backup never enters
  UT_ITEM_UPDATE(proc("$NONE", 0, 0, UT_ITEM_FIRST_SEEN));
  // Items are counted by kind and subtype together, so the two spooler records, subtypes 1 and 2,
  // count one each.
  EXPECT_EQ(UT_ITEM_COUNT(1, 1), 1);
  EXPECT_EQ(UT_ITEM_COUNT(1, 2), 1);
  {
    // No TCP/IP process record yet: the list is the node's TCP/IP names.
    TestNode node("SET NET-ADDRESS-ZTC9 127.0.0.1\n");
    // The description names just $ZTC9; $ZTC0 is in the list without being described, which makes
    // two.
    EXPECT_EQ(UT_ITEM_COUNT(3, 0), 2);
    // A walk starts at -1, and each call moves the position on. The end is reported by a call of
    // its own, after the last name.
    int32_t pos = -1;
    char name[47];
    int16_t nl = 0, st = 0, end = 0;
    UT_ITEM_GET_NEXT(3, pos, name, 47, nl, st, end);
    EXPECT_EQ("$ZTC0", std::string(name, static_cast<size_t>(nl)));
    UT_ITEM_GET_NEXT(3, pos, name, 47, nl, st, end);
    EXPECT_EQ("$ZTC9", std::string(name, static_cast<size_t>(nl)));
    UT_ITEM_GET_NEXT(3, pos, name, 47, nl, st, end);
    EXPECT_EQ(-1, end);
  }

  // A running record of a kind without the first-seen mark (named after
  // the collector first read it) enters too, once; a backup's never does.
  UT_ITEM_UPDATE(proc("$ZPNS", 4, 0, 0));
  UT_ITEM_UPDATE(proc("$ZPNS", 4, 0, 0));
  UT_ITEM_UPDATE(proc("$ZPNB", 4, 0, 0, 0));
  EXPECT_EQ(UT_ITEM_COUNT(4, 0), 1);

  g_running.insert("$SPLS");  // a new process runs under the name
  // A stop record removes the item only if the lookup no longer finds the name. Here a successor
  // is running, so the entry stays; after the set is cleared the same record removes it.
  UT_ITEM_UPDATE(proc("$SPLS", 1, 1, UT_ITEM_STOPPED));
  EXPECT_EQ(UT_ITEM_COUNT(1, 1), 1);
  g_running.clear();
  UT_ITEM_UPDATE(proc("$SPLS", 1, 1, UT_ITEM_STOPPED));
  EXPECT_EQ(UT_ITEM_COUNT(1, 1), 0);

  UT_ITEM_UPDATE(proc("$ZTC0", 3, 0, UT_ITEM_FIRST_SEEN));
  UT_ITEM_UPDATE(proc("$ZTC1", 3, 0, UT_ITEM_FIRST_SEEN));
  g_running.insert("$ZTC1");
  // Looks at the items of all kinds again and keeps those still running: $ZTC1 remains, while
  // $ZTC0 and the spooler item $SPLP go.
  UT_ITEM_CPU_DOWN();
  EXPECT_EQ(UT_ITEM_COUNT(3, 0), 1);
  EXPECT_EQ(UT_ITEM_COUNT(1, 2), 0);
}

TEST_F(ItemTest, WalksAndMessages) {
  UT_ITEM_UPDATE(proc("$ZTC001", 3, 0, UT_ITEM_FIRST_SEEN));
  UT_ITEM_UPDATE(proc("$LONGNAME9", 3, 0, UT_ITEM_FIRST_SEEN));  // cut to 8
  UT_ITEM_UPDATE(proc("$ZTC2", 3, 0, UT_ITEM_FIRST_SEEN));
  int32_t pos = -1;
  char name[8];
  int16_t len = 0, sub = 0, end = 0;
  // A buffer of 4 cuts $ZTC001 to $ZTC. The position still moves on, so the next call gives the
  // second item and not the rest of this one.
  UT_ITEM_GET_NEXT(3, pos, name, 4, len, sub, end);
  EXPECT_EQ(end, 0);
  EXPECT_EQ(len, 4);
  EXPECT_EQ(std::string(name, 4), "$ZTC");
  UT_ITEM_GET_NEXT(3, pos, name, 8, len, sub, end);
  EXPECT_EQ(std::string(name, static_cast<size_t>(len)), "$LONGNAM");
  UT_ITEM_GET_NEXT(3, pos, name, 8, len, sub, end);
  UT_ITEM_GET_NEXT(3, pos, name, 8, len, sub, end);
  EXPECT_EQ(end, -1);
  pos = -1;
  // An empty list reports its end on the first call.
  UT_ITEM_GET_NEXT(4, pos, name, 8, len, sub, end);
  EXPECT_EQ(end, -1);

  g_running.insert("$ZTC2");
  pos = -1;
  int16_t cpu = 0, pin = 0;
  // This walk skips items that are not running, so it passes over the first two names and returns
  // $ZTC2, the third.
  EXPECT_EQ(UT_ITEM_GET_NEXT_CPUPIN(3, pos, name, 8, len, sub, cpu, pin), -1);
  EXPECT_EQ(std::string(name, static_cast<size_t>(len)), "$ZTC2");
  EXPECT_EQ(pin, 50);
  EXPECT_EQ(UT_ITEM_GET_NEXT_CPUPIN(3, pos, name, 8, len, sub, cpu, pin), 0);

  // A child's requests answered by the main process, as bytes.
  uint8_t m2[UT_ITEM_MSG_1002_LENGTH];
  UT_ITEM_MSG_1002_REQUEST(m2, 3, 0);
  // The answer is written into the request's own buffer, from which the count is then read.
  EXPECT_EQ(UT_ITEM_MSG_1002_ANSWER(m2, sizeof m2), -1);
  EXPECT_EQ(UT_ITEM_MSG_1002_COUNT(m2), 3);
  // A message shorter than its layout is refused with 0.
  EXPECT_EQ(UT_ITEM_MSG_1002_ANSWER(m2, 8), 0);
  std::string names;
  int32_t p = -1;
  for (;;) {
    uint8_t m3[UT_ITEM_MSG_1003_LENGTH];
    // The list position travels in the message, so the answering side keeps no walk state.
    // Decoding updates p for the next request and returns 0 at the end.
    UT_ITEM_MSG_1003_REQUEST(m3, 3, p);
    ASSERT_EQ(UT_ITEM_MSG_1003_ANSWER(m3, sizeof m3), -1);
    char nm[47];
    if (!UT_ITEM_MSG_1003_DECODE(m3, sizeof m3, p, nm, 47, len, sub)) break;
    names += std::string(nm, static_cast<size_t>(len)) + " ";
  }
  // The names come in the order they entered the list, with the long one already cut to 8
  // characters.
  EXPECT_EQ(names, "$ZTC001 $LONGNAM $ZTC2 ");
}

TEST_F(ItemTest, Patterns) {
  TestNode node;
  UT_PATTERN_LIST list{};
  // An empty list matches nothing.
  EXPECT_EQ(UT_ITEM_FOUND(list, "$SYSTEM.SYSTEM.CSPOOL", 21), 0);
  // The word is accepted as input but adds no entry, so the result -1 does not mean that the list
  // grew.
  EXPECT_EQ(UT_ITEM_INPUT("omit", 4, list), -1);
  EXPECT_EQ(list.count, 0);
  EXPECT_EQ(UT_ITEM_INPUT("$SYSTEM.SYSTEM.CSPOOL", 21, list), -1);
  EXPECT_EQ(std::string(list.entries[0].name, static_cast<size_t>(list.entries[0].length)), "$SYSTEM.SYSTEM.CSPOOL");
  EXPECT_EQ(UT_ITEM_INPUT("$SYS*.SPL.*", 11, list), -1);
  EXPECT_EQ(UT_ITEM_INPUT("$bad name!", 10, list), 0);
  EXPECT_EQ(UT_ITEM_FOUND(list, "$SYSTEM.SYSTEM.CSPOOL", 21), -1);
  // This name matches through the second entry, $SYS*.SPL.*; the next one has the same subvolume
  // and file but fails on the volume.
  EXPECT_EQ(UT_ITEM_FOUND(list, "$SYS1.SPL.PERUSE", 16), -1);
  EXPECT_EQ(UT_ITEM_FOUND(list, "$DATA.SPL.PERUSE", 16), 0);
  while (list.count < 10) ASSERT_EQ(UT_ITEM_INPUT("$A.B.C", 6, list), -1);
  // Two entries came from the inputs above and eight from the loop, so the list is full at 10. An
  // eleventh is refused and the count stays as it was.
  EXPECT_EQ(UT_ITEM_INPUT("$A.B.D", 6, list), 0);
  EXPECT_EQ(list.count, 10);
}


// The node's OSS name servers by name: a running primary process of such a
// name enters list 4 (classified by the process records) and is walked with
// its CPU and PIN; a name not in the description is none.
TEST_F(ItemTest, OssNameServersOfTheNode) {
  // The second name is in lower case on purpose: the test below finds it in upper case.
  TestNode node("SET OSS-NAME-SERVERS $ZPNS $zpns1\n");
  EXPECT_TRUE(UT_ITEM_OSS_NAME_SERVER("$ZPNS", 5));
  EXPECT_TRUE(UT_ITEM_OSS_NAME_SERVER("$ZPNS1", 6));
  // The whole name has to match: neither a shorter beginning of a described name nor a longer name
  // that starts with one is accepted.
  EXPECT_FALSE(UT_ITEM_OSS_NAME_SERVER("$ZPN", 4));
  EXPECT_FALSE(UT_ITEM_OSS_NAME_SERVER("$ZPNS12", 7));
  EXPECT_FALSE(UT_ITEM_OSS_NAME_SERVER("", 0));
  g_running = {"$ZPNS", "$ZPNS1"};
  UT_ITEM_UPDATE(proc("$ZPNS", UT_ITEM_KIND_OSSNS, 0, UT_ITEM_FIRST_SEEN));
  UT_ITEM_UPDATE(proc("$ZPNS1", UT_ITEM_KIND_OSSNS, 0, UT_ITEM_FIRST_SEEN));
  EXPECT_EQ(UT_ITEM_COUNT(UT_ITEM_KIND_OSSNS, 0), 2);
  int32_t position = -1;
  char name[48];
  int16_t nl = 0, subtype = 0, cpu = 0, pin = 0;
  std::set<std::string> seen;
  while (UT_ITEM_GET_NEXT_CPUPIN(UT_ITEM_KIND_OSSNS, position, name, sizeof name, nl, subtype, cpu, pin) == -1) {
    seen.insert(std::string(name, static_cast<size_t>(nl)));
    EXPECT_EQ(cpu, 2);
    // Ties the PIN to the name returned with it: 50 for $ZPNS and 60 for $ZPNS1.
    EXPECT_EQ(pin, nl * 10);
  }
  EXPECT_EQ(seen, (std::set<std::string>{"$ZPNS", "$ZPNS1"}));
  // A name server that stops is no longer walked.
  g_running.erase("$ZPNS1");
  position = -1;
  seen.clear();
  while (UT_ITEM_GET_NEXT_CPUPIN(UT_ITEM_KIND_OSSNS, position, name, sizeof name, nl, subtype, cpu, pin) == -1)
    seen.insert(std::string(name, static_cast<size_t>(nl)));
  EXPECT_EQ(seen, (std::set<std::string>{"$ZPNS"}));
}

}  // namespace
