// The name procedures: scan, resolve, decompose and edit.
#include <cstdlib>

#include "platform/names/tests/name_helpers.h"

namespace {

// Exercises the name procedures with tables of inputs and expected results, from scanning a text
// to resolving, splitting, editing, matching and comparing names. Later tests chain the calls as
// callers do: a scan gives the level a name reaches, an edit adds what is missing, and decompose
// takes the parts out. Much of the outcome depends on the process defaults and on the fixture's
// node, which fill in whatever a partial name leaves out. The last tests check where these come
// from: the node description and the environment.
struct ScanCase {
  const char* text;
  int16_t options;
  // For a refused text count, kind and level are not compared, so those rows just hold zeros.
  int16_t error, count, kind, level;
};

// A name ends where a character cannot continue it: "$DATA.SUB.F1(2,34)" gives 12 because of the
// parenthesis. If what was read so far is not a complete name, as in "$DATA.", the text is refused
// instead of being cut back to "$DATA". Partial names count from the right, so "SUB" is level 2,
// but level 1 with option 2.
TEST_F(NamesTest, ScanTakesTheNameAtTheStartOfTheText) {
  const ScanCase cases[] = {
      {"$DATA.SUB.FILE", 0, 0, 14, 0, 2},
      {"$DATA.SUB.FILE REST", 0, 0, 14, 0, 2},
      {"$DATA.SUB.F1(2,34)", 0, 0, 12, 0, 2},
      {"\\KAVO1.$DATA.SUB.F", 0, 0, 18, 0, 2},
      {"$data.sub.file", 0, 0, 14, 0, 2},
      {"$DATA", 0, 0, 5, 0, 0},
      {"$DATA.SUB", 0, 0, 9, 0, 1},
      {"\\SYS1", 0, 0, 5, 0, -1},
      {"FILE", 0, 0, 4, 0, 2},
      {"SUB.FILE", 0, 0, 8, 0, 2},
      {"SUB", 2, 0, 3, 0, 1},
      {"$DATA.SUB.FILE", 2, 0, 14, 0, 2},
      {"$KAVO.#VADARU", 0, 0, 13, 0, 1},
      {"$KAVO:1234.#VADARU.Q2", 0, 0, 21, 0, 2},
      {"$:2:34:567", 0, 0, 10, 0, 0},
      {"\\FAR.$:15:300.#A", 0, 0, 16, 0, 1},
      {"$DATA.#1234", 0, 0, 11, 0, 1},
      {"$DATA.#1AB", 0, 0, 10, 0, 1},
      {"$ABCDEF.ABCDEFGH.ABCDEFGH", 0, 0, 25, 0, 2},
      {"$*.*.*", 1, 0, 6, 1, 2},
      {"$*.*.*", 3, 0, 6, 1, 2},
      {"$D?TA.S*", 1, 0, 8, 1, 1},
      {"\\*.$DATA", 1, 0, 8, 1, 0},
      {"*", 1, 0, 1, 1, 2},
      {"*", 3, 0, 1, 1, 1},
      // Not names.
      {"$*.*.*", 0, 13, 0, 0, 0},
      {"$DATA.S*", 0, 13, 0, 0, 0},
      {"", 0, 13, 0, 0, 0},
      {"2,34", 0, 13, 0, 0, 0},
      {"1FILE", 0, 13, 0, 0, 0},
      {"$", 0, 13, 0, 0, 0},
      {"$1DATA", 0, 13, 0, 0, 0},
      {"$ABCDEFG", 0, 13, 0, 0, 0},
      {"$DATA.", 0, 13, 0, 0, 0},
      {"$DATA.SUBVOLUME", 0, 13, 0, 0, 0},
      {"$DATA.SUB.FILENAME9", 0, 13, 0, 0, 0},
      {"$DATA.SUB.F.G", 0, 13, 0, 0, 0},
      {"$DATA.SUB.#F", 0, 13, 0, 0, 0},
      {"$DATA.#ABCDEFGH", 0, 13, 0, 0, 0},
      {"$KAVO:12.SUB", 0, 13, 0, 0, 0},
      {"$ABCDEF:1", 0, 13, 0, 0, 0},
      {"$:16:1", 0, 13, 0, 0, 0},
      {"$:1", 0, 13, 0, 0, 0},
      {"\\NODE.SUB.F", 0, 13, 0, 0, 0},
      {"\\TOOLONGN", 0, 13, 0, 0, 0},
      {"\\1NODE", 0, 13, 0, 0, 0},
      {"A.B.C", 0, 13, 0, 0, 0},
      {"=DEFINE", 0, 13, 0, 0, 0},
      // 48 characters.
      {"\\ABCDEFG.$:15:65535:1234567890.#ABCDEFG.ABCDEFGH", 0, 22, 0, 0, 0},
  };
  for (const auto& c : cases) {
    // The start values cannot be real results, so an output that was not set is noticed; level
    // starts at -9 because -1 is the level of a node.
    int16_t count = -1, kind = -1, level = -9;
    int16_t e = FILENAME_SCAN_(c.text, static_cast<int16_t>(std::strlen(c.text)), &count, &kind, &level, c.options);
    EXPECT_EQ(c.error, e) << c.text << " options " << c.options;
    // Outputs are compared when success was both expected and given, so one wrong error does not
    // cause three more failures.
    if (e == 0 && c.error == 0) {
      EXPECT_EQ(c.count, count) << c.text;
      EXPECT_EQ(c.kind, kind) << c.text;
      EXPECT_EQ(c.level, level) << c.text;
    }
  }
  int16_t count = 0;
  // An unknown option bit is refused even with a valid text.
  EXPECT_EQ(590, FILENAME_SCAN_("$A", 2, &count, nullptr, nullptr, 8));
}

TEST_F(NamesTest, ResolveCompletesPartialNamesWithNodeAndDefaults) {
  struct Case {
    const char* in;
    int16_t options;
    // An empty text stands for the process defaults. A given one must have a volume and a
    // subvolume: "$V" alone makes the call fail with 13 and is not filled up from the process
    // defaults.
    const char* defaults;
    const char* out;
  } cases[] = {
      {"FILE", 0, "", "\\TEST1.$DATA.MYSUB.FILE"},
      {"sub.file", 0, "", "\\TEST1.$DATA.SUB.FILE"},
      {"$SYSTEM.SYS00.OSIMAGE", 0, "", "\\TEST1.$SYSTEM.SYS00.OSIMAGE"},
      {"\\far.$x.y.z", 0, "", "\\FAR.$X.Y.Z"},
      {"$KAVO", 0, "", "\\TEST1.$KAVO"},
      {"$KAVO:12.#VADARU", 0, "", "\\TEST1.$KAVO:12.#VADARU"},
      {"\\SYS1", 0, "", "\\SYS1"},
      {"*", 0, "", "\\TEST1.$DATA.MYSUB.*"},
      {"$*.*.*", 1, "", "\\TEST1.$*.*.*"},
      {"SUB", 2, "", "\\TEST1.$DATA.SUB"},
      {"S*", 3, "", "\\TEST1.$DATA.S*"},
      {"$CAT.SUB", 2, "", "\\TEST1.$CAT.SUB"},
      {"FILE", 0, "$V.S", "\\TEST1.$V.S.FILE"},
      {"NEWNAME", 0, "\\FAR.$V.S", "\\FAR.$V.S.NEWNAME"},
      {"$DATA.SUB.FILE   ", 0, "", "\\TEST1.$DATA.SUB.FILE"},
      {"$DATA SUB", 0, "", "E13"},
      {"", 0, "", "E13"},
      {"FILE", 0, "$V", "E13"},
      {"FILE", 0, "$KAVO:1.#X", "E13"},
      {"FILE", 8, "", "E590"},
  };
  // Blanks after the name are accepted, but "$DATA SUB" is refused, since here the whole text must
  // be one name, unlike in a scan. Patterns resolve with or without the pattern option, as "*"
  // with option 0 shows.
  for (const auto& c : cases) EXPECT_EQ(c.out, resolve(c.in, c.options, c.defaults)) << c.in;

  char small[10];
  int16_t len = 0;
  // The limit applies to the completed name: "FILE" would fit in 10 characters, but
  // "\TEST1.$DATA.MYSUB.FILE" needs 23.
  EXPECT_EQ(563, FILENAME_RESOLVE_("FILE", 4, small, sizeof small, &len));
}

TEST_F(NamesTest, DecomposeGivesPiecesWithOrWithoutDefaults) {
  struct Case {
    const char* name;
    // Options add up: 6 is prefix (2) and no defaults (4). Subparts other than 0 are refused with
    // 590 at level 1 and together with the prefix option.
    int16_t level, options, subpart;
    const char* out;
  } cases[] = {
      {"\\KAVO1.$DATA.SUB.F", -1, 0, 0, "\\KAVO1"},
      {"\\KAVO1.$DATA.SUB.F", 0, 0, 0, "$DATA"},
      {"\\KAVO1.$DATA.SUB.F", 1, 0, 0, "SUB"},
      {"\\KAVO1.$DATA.SUB.F", 2, 0, 0, "F"},
      {"\\KAVO1.$DATA.SUB.F", 1, 2, 0, "\\KAVO1.$DATA.SUB"},
      {"\\KAVO1.$DATA.SUB.F", 0, 6, 0, "\\KAVO1.$DATA"},
      // A name without node: the node level is this node unless defaults are off.
      {"$DATA.SUB.F", -1, 0, 0, "\\TEST1"},
      {"$DATA.SUB.F", -1, 4, 0, ""},
      {"$A.S1.F", 1, 2, 0, "\\TEST1.$A.S1"},
      {"$A.S1.F", 0, 6, 0, "$A"},
      {"$A.S1.F", 1, 6, 0, "$A.S1"},
      // Partial names take the defaults for their missing leading pieces.
      {"F", 0, 0, 0, "$DATA"},
      {"F", 1, 0, 0, "MYSUB"},
      {"F", 1, 2, 0, "\\TEST1.$DATA.MYSUB"},
      {"F", 0, 4, 0, ""},
      {"F", 1, 4, 0, ""},
      {"S.F", 1, 4, 0, "S"},
      // Missing trailing pieces are empty.
      {"$KAVO", 1, 0, 0, ""},
      {"$KAVO", 2, 2, 0, ""},
      {"$KAVO", 2, 4, 0, ""},
      // Qualifiers and temporary files.
      {"$KAVO.#VADARU", 1, 4, 0, "#VADARU"},
      {"$DUMMY.#KAVO.Q2", 2, 4, 0, "Q2"},
      {"$DATA.#1AB", 1, 4, 0, "#1AB"},
      {"$DATA.#ABC", 1, 4, 0, "#ABC"},
      // Subparts of a process name.
      {"\\FAR.$KAVO:123.#X", 0, 0, 0, "$KAVO:123"},
      {"\\FAR.$KAVO:123.#X", 0, 4, 4, "$KAVO"},
      {"\\FAR.$KAVO:123.#X", 0, 4, 3, "123"},
      {"$KAVO", 0, 4, 3, ""},
      {"$:2:34:567", 0, 4, 1, "2"},
      {"$:2:34:567", 0, 4, 2, "34"},
      {"$:2:34:567", 0, 4, 3, "567"},
      {"$:2:34:567", 0, 4, 4, ""},
      {"$:2:34:567", 0, 4, 0, "$:2:34:567"},
      // Patterns decompose like names.
      {"$*.*.*", 0, 4, 0, "$*"},
      {"$*.*.*", 2, 4, 0, "*"},
      // Errors.
      {"$DATA.SUB.F", 3, 0, 0, "E590"},
      {"$DATA.SUB.F", -2, 0, 0, "E590"},
      {"$DATA.SUB.F", 1, 0, 3, "E590"},
      {"$DATA.SUB.F", 0, 2, 3, "E590"},
      {"$DATA.SUB.F", 0, 1, 0, "E590"},
      {"$DATA..F", 0, 0, 0, "E13"},
  };
  // A level the name does not reach gives an empty text even with the prefix option: "$KAVO" at
  // level 2 gives "" and not "\TEST1.$KAVO". Without a prefix, level 1 of "F" is MYSUB from the
  // defaults, and with option 4 it is empty.
  for (const auto& c : cases)
    EXPECT_EQ(c.out, decompose(c.name, c.level, c.options, c.subpart))
        << c.name << " level " << c.level << " options " << c.options << " subpart " << c.subpart;
  // "\KAVO1.$DATA.SUB" has 16 characters and the limit is 8. The next line has a piece of exactly
  // 8, which fits because no room for a closing zero is needed.
  EXPECT_EQ("E563", decompose("\\KAVO1.$DATA.SUB.F", 1, 2, 0, 8));
  EXPECT_EQ("ABCDEFGH", decompose("$D.S.ABCDEFGH", 2, 0, 0, 8));
}

TEST_F(NamesTest, EditReplacesAddsAndRemovesPieces) {
  struct Case {
    const char* name;
    const char* piece;
    // With the prefix option, pieces missing on the left of the new text keep their old value:
    // "\FAR.$OTHER.S.HIST1" with "$KVOL.KSUB" stays on \FAR, and "KSUB" alone leaves the volume as
    // it is.
    int16_t level, options, subpart;
    const char* out;
  } cases[] = {
      // Removing the node, the file part, a sequence number.
      {"\\TEST1.$DATA.SUB.FILE", "", -1, 0, 0, "$DATA.SUB.FILE"},
      {"$DATA.SUB.FILE", "", -1, 0, 0, "$DATA.SUB.FILE"},
      {"$SYSTEM.SYS00.OSIMAGE", "", 2, 0, 0, "$SYSTEM.SYS00"},
      {"\\FAR.$KAVO:123.#X", "", 0, 0, 3, "\\FAR.$KAVO.#X"},
      {"$KAVO", "", 0, 0, 3, "$KAVO"},
      // Replacing and adding.
      {"$SYSTEM.SYS00.OSIMAGE", "RLSEID", 2, 0, 0, "$SYSTEM.SYS00.RLSEID"},
      {"$KAVO:123", "#VADARU", 1, 0, 0, "$KAVO:123.#VADARU"},
      {"$KAVO", "#nskcom", 1, 0, 0, "$KAVO.#NSKCOM"},
      {"$DATA.SUB.FILE", "\\FAR", -1, 0, 0, "\\FAR.$DATA.SUB.FILE"},
      {"$DATA.SUB.FILE", "$OTHER", 0, 0, 0, "$OTHER.SUB.FILE"},
      {"$KAVO:123", "456", 0, 0, 3, "$KAVO:456"},
      {"$KAVO:123", "$JQTCP", 0, 0, 4, "$JQTCP:123"},
      // Completing patterns.
      {"$DATA", "*", 1, 1, 0, "$DATA.*"},
      {"$DATA.*", "*", 2, 1, 0, "$DATA.*.*"},
      {"$DATA.SUB", "*", 2, 1, 0, "$DATA.SUB.*"},
      {"$VOL.*", "", 1, 1, 0, "$VOL"},
      // A prefix of levels (the server's own subvolume).
      {"HIST1", "$KVOL.KSUB", 1, 2, 0, "$KVOL.KSUB.HIST1"},
      {"$OTHER.S.HIST1", "$KVOL.KSUB", 1, 2, 0, "$KVOL.KSUB.HIST1"},
      {"\\FAR.$OTHER.S.HIST1", "$KVOL.KSUB", 1, 2, 0, "\\FAR.$KVOL.KSUB.HIST1"},
      {"$OTHER.S.HIST1", "KSUB", 1, 2, 0, "$OTHER.KSUB.HIST1"},
      {"$OTHER.S.HIST1", "\\FAR.$KVOL.KSUB", 1, 2, 0, "\\FAR.$KVOL.KSUB.HIST1"},
      // Results that would not be names.
      {"$KAVO", "X", 2, 0, 0, "E13"},
      {"$DATA.SUB.FILE", "A.B", 1, 0, 0, "E13"},
      {"$DATA.SUB.FILE", "FILENAME9", 2, 0, 0, "E13"},
      {"$KAVO:123", "SUB", 1, 0, 0, "E13"},
      {"\\FAR.$DATA.S.F", "", 0, 0, 0, "E13"},
      {"$KAVO:1", "12X", 0, 0, 3, "E13"},
      {"$DATA.S.F", "$KVOL.KSUB", 2, 2, 0, "E13"},
      {"FILE", "$V", 2, 0, 0, "E13"},
      {"$DATA.S.F", "X", 3, 0, 0, "E590"},
      {"$DATA.S.F", "X", 1, 0, 4, "E590"},
  };
  // The result is judged as a whole name. "X" at level 2 of "$KAVO" is refused because level 1
  // would be missing, and "SUB" cannot follow "$KAVO:123" because a process takes qualifiers.
  // Removing a piece that is not there is no error.
  for (const auto& c : cases)
    EXPECT_EQ(c.out, edit(c.name, c.piece, c.level, c.options, c.subpart))
        << c.name << " <- '" << c.piece << "' level " << c.level << " options " << c.options;
  // The result "$DATA.SUB.FILE" needs 14 characters, more than the 12 allowed; the helper also
  // checks that the name is left as it was.
  EXPECT_EQ("E563", edit("$DATA.SUB", "FILE", 2, 0, 0, 12));
}

TEST_F(NamesTest, MatchGivesFullPartialOrNoMatch) {
  struct Case {
    const char* name;
    const char* pattern;
    // 1 is kept for a name that ends before its pattern does: "$DATA" against "$D*.*.*" fits as
    // far as it goes. The reverse, a pattern shorter than the name, is 0.
    int16_t result;
  } cases[] = {
      {"$DATA.SUB.F1", "$DATA.SUB.F1", 2},
      {"$DATA.SUB.F1", "$DATA.SUB.*", 2},
      {"$DATA.SUB.F1", "$*.*.*", 2},
      {"$DATA.SUB.F1", "$D?TA.S*.F1", 2},
      {"$DATA.SUB.ABC", "$DATA.SUB.*C", 2},
      {"$DATA.SUB.ABC", "$DATA.SUB.*B", 0},
      {"$DATA.SUB.F1", "$DATA.SUB.F1X", 0},
      {"$DATA.SUB.F1", "$DATA.SUB.F?", 2},
      {"$DATA.SUB.F1", "$DATA.SUB.F??", 0},
      {"$data.sub.f1", "$DATA.SUB.F*", 2},
      // A name with fewer pieces than the pattern matches partly.
      {"$DATA.SUB", "$DATA.SUB.*", 1},
      {"$DATA", "$D*.*.*", 1},
      {"$DATA", "$X*.*.*", 0},
      // A pattern with fewer pieces than the name does not match.
      {"$DATA.SUB.F1", "$DATA.*", 0},
      {"$DATA.SUB.F1", "$SYSTEM.*.*", 0},
      // Nodes: none is this node.
      {"\\TEST1.$DATA.S.F", "$DATA.S.F", 2},
      {"$DATA.S.F", "\\TEST1.$DATA.*.*", 2},
      {"\\FAR.$DATA.S.F", "$DATA.*.*", 0},
      {"\\FAR.$DATA.S.F", "\\*.$DATA.*.*", 2},
      {"\\FAR.$DATA.S.F", "\\F?R.$*.*.*", 2},
      // Partial names are completed from the defaults.
      {"F1", "$DATA.MYSUB.F*", 2},
      {"$DATA.MYSUB.F1", "F*", 2},
      // Processes: a pattern without a sequence number matches any.
      {"$KAVO:123", "$KAVO", 2},
      {"$KAVO:123", "$KAVO:123", 2},
      {"$KAVO:123", "$KAVO:124", 0},
      {"$KAVO.#X", "$KAVO.#*", 2},
      {"$KAVO.#X", "$K*", 0},
      // Not valid.
      {"$DATA.S F", "$*.*.*", -1},
      {"$DATA.S.F", "$*..*", -1},
      {"", "$*", -1},
  };
  // A '*' does not reach across a period, so "$DATA.*" does not match "$DATA.SUB.F1". A pattern
  // without a node means this node; names on \FAR need a node in the pattern, such as "\*". A
  // partial pattern is completed too, so "F*" stands for the files of $DATA.MYSUB.
  for (const auto& c : cases) EXPECT_EQ(c.result, match(c.name, c.pattern)) << c.name << " vs " << c.pattern;
}

TEST_F(NamesTest, CompareResolvesBothNames) {
  // The sense is unlike strcmp: -1 means the same entity and 0 means different.
  EXPECT_EQ(-1, compare("$DATA.S.F", "\\TEST1.$data.s.f"));
  EXPECT_EQ(-1, compare("F", "$DATA.MYSUB.F"));
  EXPECT_EQ(-1, compare("$SYSTEM.SYS00", "\\TEST1.$SYSTEM.SYS00"));
  // One name has no sequence number, so the number in the other is ignored.
  EXPECT_EQ(-1, compare("$KAVO:1", "$KAVO"));
  // Leading zeros do not make a different sequence number.
  EXPECT_EQ(-1, compare("$KAVO:0001", "$KAVO:1"));
  EXPECT_EQ(0, compare("$KAVO:1", "$KAVO:2"));
  // A subvolume and a file in it are different entities; there is no partial match as in
  // FILENAME_MATCH_.
  EXPECT_EQ(0, compare("$A.S", "$A.S.F"));
  EXPECT_EQ(0, compare("\\FAR.$A.S.F", "$A.S.F"));
  EXPECT_EQ(0, compare("$:1:20", "$:1:21"));
  EXPECT_EQ(13, compare("$A.", "$A"));
}

// What the utility layer above builds from these calls.
TEST_F(NamesTest, CallsTheUtilitiesMakeGiveTheirResults) {
  // Completing a pattern to three levels: scan (subvolume with patterns),
  // then add "*" at the missing levels.
  auto to_full = [](std::string s) {
    // Each round adds one level until the scan reports level 2: "$DATA" (0), "$DATA.*" (1),
    // "$DATA.*.*" (2).
    for (;;) {
      int16_t count = 0, kind = 0, level = 0;
      // Option 3 allows patterns and reads a single piece as a subvolume. Patterns are needed from
      // the second round on, because the text then holds the "*" added by the first.
      if (FILENAME_SCAN_(s.data(), static_cast<int16_t>(s.size()), &count, &kind, &level, 3) != 0) return s;
      if (level >= 2) return s;
      s = edit(s, "*", static_cast<int16_t>(level + 1), 1);
    }
  };
  EXPECT_EQ("$DATA.*.*", to_full("$DATA"));
  EXPECT_EQ("$DATA.SUB.*", to_full("$DATA.SUB"));
  EXPECT_EQ("#VADARU", decompose("$KAVO.#VADARU", 1, 4));

  // Temporary file test: the second level starts with '#' and a digit.
  EXPECT_EQ("#1AB", decompose("$DATA.#1AB", 1, 4));
  EXPECT_EQ("#ABC", decompose("$DATA.#ABC", 1, 4));

  // Same subvolume: first level with option 6, second with option 4.
  EXPECT_EQ(decompose("$A.#X", 0, 6), decompose("$A.#Y", 0, 6));
  EXPECT_NE(decompose("$A.S1.F", 0, 6), decompose("$B.S1.F", 0, 6));
  // Leaving out the defaults does not drop a node that is written in the name.
  EXPECT_EQ("\\FAR.$A", decompose("\\FAR.$A.S1.F", 0, 6));

  // An entity list's items.
  int16_t count = 0, kind = 0, level = 0;
  // The scan ends at the blank after 12 characters, which leaves " -2,34" for the caller.
  EXPECT_EQ(0, FILENAME_SCAN_("$DATA.SUB.F1 -2,34", 18, &count, &kind, &level, 1));
  EXPECT_EQ(12, count);
  // An item that starts with a digit is refused, which lets a caller tell number lists from names.
  EXPECT_EQ(13, FILENAME_SCAN_("2,34", 4, &count, &kind, &level, 1));
  EXPECT_EQ(0, FILENAME_SCAN_("$*.*.*", 6, &count, &kind, &level, 1));
  EXPECT_EQ(1, kind);
  EXPECT_EQ("$*", decompose("$*.*.*", 0, 4));
  // With defaults turned off, an absent node stays empty instead of becoming \TEST1.
  EXPECT_EQ("", decompose("$*.*.*", -1, 4));

  // The process part of a name: empty for an unnamed process.
  EXPECT_EQ("$KAVO", decompose("\\FAR.$KAVO:77.#A", 0, 4, 4));
  EXPECT_EQ("", decompose("$:2:34:567", 0, 4, 4));

  // The release file beside process 0's program file.
  EXPECT_EQ("$SYSTEM.SYS00.RLSEID", edit("$SYSTEM.SYS00.OSIMAGE", "RLSEID", 2));
}

TEST_F(NamesTest, NodesComeFromTheNodeDescription) {
  char buf[16];
  int16_t len = 0;
  // -1 and the node's own number 7 must give the same name.
  ASSERT_EQ(0, NODENUMBER_TO_NODENAME_(-1, buf, sizeof buf, &len));
  EXPECT_EQ("\\TEST1", std::string(buf, len));
  ASSERT_EQ(0, NODENUMBER_TO_NODENAME_(7, buf, sizeof buf, &len));
  EXPECT_EQ("\\TEST1", std::string(buf, len));
  ASSERT_EQ(0, NODENUMBER_TO_NODENAME_(3, buf, sizeof buf, &len));
  EXPECT_EQ("\\FAR", std::string(buf, len));
  EXPECT_EQ(11, NODENUMBER_TO_NODENAME_(99, buf, sizeof buf, &len));
  // "\TEST1" has 6 characters, so a limit of 3 is refused even though the buffer itself is larger.
  EXPECT_EQ(563, NODENUMBER_TO_NODENAME_(7, buf, 3, &len));

  // Starts at a value that is no node number, so the first lookup has to set it.
  int32_t n = -5;
  EXPECT_EQ(0, NODENAME_TO_NODENUMBER_("\\far", 4, &n));
  EXPECT_EQ(3, n);
  // The name is found without its '\', and the lookup above shows that case does not matter.
  EXPECT_EQ(0, NODENAME_TO_NODENUMBER_("TEST1", 5, &n));
  EXPECT_EQ(7, n);
  // No name at all means this node.
  EXPECT_EQ(0, NODENAME_TO_NODENUMBER_(nullptr, 0, &n));
  EXPECT_EQ(7, n);
  EXPECT_EQ(11, NODENAME_TO_NODENUMBER_("\\NOWHERE", 8, &n));

  ASSERT_EQ(0, GETSYSTEMSERIALNUMBER(buf, sizeof buf, &len));
  EXPECT_EQ("4711", std::string(buf, len));
}

TEST_F(NamesTest, DefaultsComeFromTheDefaultsDefine) {
  struct Case {
    const char* define;  // nullptr: no DEFINE
    const char* file_resolves_to;
  } cases[] = {
      {"$DATA.SUBA", "\\TEST1.$DATA.SUBA.F"},
      {"\\FAR.$V.S", "\\FAR.$V.S.F"},
      {"$data.low", "\\TEST1.$DATA.LOW.F"},
      {nullptr, "\\TEST1.$SYSTEM.SYSTEM.F"},
      {"$DATA", "\\TEST1.$SYSTEM.SYSTEM.F"},
      {"$DATA.S.F", "\\TEST1.$SYSTEM.SYSTEM.F"},
      {"$KAVO:1.#X", "\\TEST1.$SYSTEM.SYSTEM.F"},
      {"junk", "\\TEST1.$SYSTEM.SYSTEM.F"},
  };
  // The DEFINE's VOLUME attribute is supplied through this environment variable.
  const char* var = "PLAT_DEFINE__DEFAULTS_VOLUME";
  for (const auto& c : cases) {
    if (c.define)
      setenv(var, c.define, 1);
    else
      unsetenv(var);
    // The defaults are kept after their first use, so without the reset each round would still see
    // those of the round before.
    PLAT_DEFAULTS_RESET();
    // A DEFINE that is not exactly a volume and subvolume is dropped as a whole: "$DATA" gives
    // $SYSTEM.SYSTEM, not $DATA.SYSTEM.
    EXPECT_EQ(c.file_resolves_to, resolve("F")) << (c.define ? c.define : "(none)");
  }
  // The environment outlives the test, so the variable is removed for those that follow.
  unsetenv(var);

  EXPECT_EQ(0, PLAT_DEFAULTS_SET("$DATA.NEW"));
  // A refused text leaves the earlier defaults in force, which is why NEW is still found below.
  EXPECT_EQ(13, PLAT_DEFAULTS_SET("$DATA.*"));
  PLAT_DEFAULTS d = PLAT_DEFAULTS_GET();
  // The node stays empty when the text names none; \TEST1 is filled in when a name is resolved.
  EXPECT_EQ("", d.node);
  EXPECT_EQ("$DATA", d.volume);
  EXPECT_EQ("NEW", d.subvolume);
}

}  // namespace
