// The internal forms of names: the twelve-word form, unnamed processes, refused
// old forms and the expansion with defaults.
#include "platform/base/bigendian.h"
#include "platform/names/tests/name_helpers.h"

namespace {

// Turns names into their fixed-width internal forms and back, and compares the exact bytes, blanks
// included. The small wrappers turn a call's result into a string holding either the bytes or name
// it gave, or an error text such as "E13", so one comparison covers success and refusal. The tests
// go through the twelve-word form in both directions, the unnamed process form that cannot be
// turned back, bytes that are not a name, expansion with defaults, and the 32-byte form. They rely
// on the fixture's node 7, its remote node 3 and the defaults $DATA.MYSUB.
std::string bytes(const uint8_t* b, size_t n) { return std::string(reinterpret_cast<const char*>(b), n); }

// The buffer is filled with 0xEE first, so a byte the conversion leaves unwritten shows up in the
// comparison instead of passing as a blank. An error comes back as a short text that cannot equal
// a 24-byte form; err gives the plain number when the caller wants that.
std::string to_old(const std::string& s, int16_t* err = nullptr) {
  uint8_t old[24];
  std::memset(old, 0xEE, sizeof old);
  int16_t e = FILENAME_TO_OLDFILENAME_(s.data(), static_cast<int16_t>(s.size()), old);
  if (err) *err = e;
  return e ? err_text(e) : bytes(old, 24);
}

// The procedure gets a pointer without a length, so the string must hold at least 24 bytes.
std::string from_old(const std::string& old24) {
  char out[64];
  int16_t len = 0;
  int16_t e = OLDFILENAME_TO_FILENAME_(reinterpret_cast<const uint8_t*>(old24.data()), out, sizeof out, &len);
  return e ? err_text(e) : std::string(out, len);
}

TEST_F(NamesTest, TwelveWordFormRoundTrips) {
  struct Case {
    const char* name;
    // Where the volume name begins with a hex digit, the literal is split after "\x03": a hex
    // escape takes as many hex digits as follow, and would swallow the D and A of "DATA".
    const char* internal;  // 24 bytes; "\x03" is the node number of \FAR
    const char* back;
  } cases[] = {
      {"$DATA.SUB.FILE", "$DATA   SUB     FILE    ", "$DATA.SUB.FILE"},
      {"$data.sub.file", "$DATA   SUB     FILE    ", "$DATA.SUB.FILE"},
      {"$SYSTEM", "$SYSTEM                 ", "$SYSTEM"},
      {"$ABCDEF.ABCDEFGH.ABCDEFGH", "$ABCDEF ABCDEFGHABCDEFGH", "$ABCDEF.ABCDEFGH.ABCDEFGH"},
      {"$KAVO.#VADARU", "$KAVO   #VADARU         ", "$KAVO.#VADARU"},
      {"$KAVO.#NSKCOM.Q2", "$KAVO   #NSKCOM Q2      ", "$KAVO.#NSKCOM.Q2"},
      {"$DATA.#1234", "$DATA   #1234           ", "$DATA.#1234"},
      {"$DATA.*.*", "$DATA   *       *       ", "$DATA.*.*"},
      // The sequence number has no room in this form.
      {"$KAVO:1234.#A", "$KAVO   #A              ", "$KAVO.#A"},
      // This node's name gives the local form; another node the network form.
      {"\\TEST1.$DATA.S.F", "$DATA   S       F       ", "$DATA.S.F"},
      {"\\FAR.$DATA.SUB.F", "\\\x03" "DATA  SUB     F       ", "\\FAR.$DATA.SUB.F"},
      {"\\FAR.$ABCDEF", "\\\x03" "ABCDEF                ", "\\FAR.$ABCDEF"},
      // A partial name is completed from the defaults.
      {"F", "$DATA   MYSUB   F       ", "$DATA.MYSUB.F"},
  };
  for (const auto& c : cases) {
    // The length is given so that exactly 24 bytes are compared, without depending on where a C
    // string ends.
    std::string want(c.internal, 24);
    std::string got = to_old(c.name);
    EXPECT_EQ(want, got) << c.name;
    // The way back need not give the input: lower case, the sequence number, this node's name and
    // the shortness of a partial name are lost, so each case has its own expected text.
    EXPECT_EQ(c.back, from_old(got)) << c.name;
  }
  // An unknown node gives 11. A node alone or a node pattern gives 13, although patterns in the
  // subvolume and file slots are accepted above.
  int16_t e = 0;
  to_old("\\NOWHERE.$DATA.S.F", &e);
  EXPECT_EQ(11, e);
  to_old("\\SYS1", &e);
  EXPECT_EQ(13, e);
  to_old("\\*.$DATA.S.F", &e);
  EXPECT_EQ(13, e);
  to_old("$DATA.S F", &e);
  EXPECT_EQ(13, e);
}

TEST_F(NamesTest, UnnamedProcessFormHasNoExternalForm) {
  // Word 0: top two bits 2 and the node number; word 3: CPU and PIN (255 when
  // the PIN is in word 2).
  struct Case {
    const char* name;
    // For "$:2:34:100" on node 7, w0 is 0x8000 | 7, w2 is 34 and w3 is 2 << 8 | 34 = 0x0222; the
    // 100 is dropped. PIN 254 still fits in the low byte (0x0FFE), while PIN 300 puts 255 there
    // (0x03FF) and is read from w2.
    uint16_t w0, w2, w3;
  } cases[] = {
      {"$:2:34:100", 0x8007, 34, 0x0222},
      {"\\FAR.$:3:300", 0x8003, 300, 0x03FF},
      {"\\FAR.$:15:254", 0x8003, 254, 0x0FFE},
  };
  for (const auto& c : cases) {
    std::string old = to_old(c.name);
    // Stops the test on an error text, which would be too short for the word reads below.
    ASSERT_EQ(24u, old.size()) << c.name << " " << old;
    EXPECT_EQ(c.w0, be_get_u16(old.data(), 0)) << c.name;
    // Offsets are in bytes, so word 2 is at 4 and word 3 at 6.
    EXPECT_EQ(c.w2, be_get_u16(old.data(), 4)) << c.name;
    EXPECT_EQ(c.w3, be_get_u16(old.data(), 6)) << c.name;
    EXPECT_EQ("E13", from_old(old)) << c.name;
    // What a Measure record's reader falls back to: the node's name and the CPU,PIN.
    char node[16];
    int16_t len = 0;
    // The low byte of word 0 is the node number: 0x8007 & 255 is 7.
    ASSERT_EQ(0, NODENUMBER_TO_NODENAME_(be_get_u16(old.data(), 0) & 255, node, sizeof node, &len));
  }
}

TEST_F(NamesTest, OldFormsThatAreNotNamesAreRefused) {
  // Bytes 6 and 7 of the volume slot hold two binary values here instead of blanks. They must not
  // become part of the name, so "$KAVO" ends at the blank before them.
  std::string pid = std::string("$KAVO ") + '\x02' + '\x22' + "#VADARU                 ";
  EXPECT_EQ("$KAVO.#VADARU", from_old(pid.substr(0, 24)));
  // In the network form the name starts at byte 2 and has no '$', which the conversion puts back.
  std::string net_pid = std::string("\\\x03KAVO") + '\x02' + '\x22' + std::string(16, ' ');
  EXPECT_EQ("\\FAR.$KAVO", from_old(net_pid));
  // The node byte 0x63 is 99, a number the fixture does not describe, so the error is 11 and not
  // 13.
  EXPECT_EQ("E11", from_old(std::string("\\\x63" "DATA  SUB     F       ", 24)));
  EXPECT_EQ("E13", from_old("XDATA   SUB     F       "));
  // A file identifier behind a blank subvolume is a gap, not a shorter name.
  EXPECT_EQ("E13", from_old("$DATA           F       "));
  EXPECT_EQ("E13", from_old("                        "));
  // The explicit length keeps the zero byte and what follows it; without it the string would end
  // after "$DA".
  EXPECT_EQ("E13", from_old(std::string("$DA\0A   SUB     F       ", 24)));
  EXPECT_EQ("E13", from_old("$DATA   S.B     F       "));
  EXPECT_EQ("E13", from_old("$DATA   1SUB    F       "));
  char small[4];
  int16_t len = 0;
  EXPECT_EQ(563, OLDFILENAME_TO_FILENAME_(reinterpret_cast<const uint8_t*>("$DATA   SUB     F       "), small,
                                          sizeof small, &len));
}

TEST_F(NamesTest, ExpandTakesDefaultsAndGivesTheLengthTaken) {
  uint8_t out[24];
  const uint8_t* defs = reinterpret_cast<const uint8_t*>("$DEF    DSUB    ");
  // The result counts characters of the text, not of the completed name: 4 for "FILE", and 3 for
  // "S.F X", where the blank ends the name.
  EXPECT_EQ(4, FNAMEEXPAND("FILE", 4, out, defs));
  EXPECT_EQ("$DEF    DSUB    FILE    ", bytes(out, 24));
  EXPECT_EQ(3, FNAMEEXPAND("S.F X", 5, out, defs));
  EXPECT_EQ("$DEF    S       F       ", bytes(out, 24));
  EXPECT_EQ(1, FNAMEEXPAND("A", 1, out));
  EXPECT_EQ("$DATA   MYSUB   A       ", bytes(out, 24));
  EXPECT_EQ(16, FNAMEEXPAND("\\FAR.$DATA.SUB.F", 16, out, defs));
  EXPECT_EQ("\\\x03" "DATA  SUB     F       ", bytes(out, 24));
  // A name that starts with its volume or process misses no leading piece, so the defaults leave
  // no trace in it.
  EXPECT_EQ(5, FNAMEEXPAND("$KAVO", 5, out, defs));
  EXPECT_EQ("$KAVO                   ", bytes(out, 24));
  // The fill shows that a refused text leaves the output as it was. Blank defaults count as a
  // refusal too, since they cannot complete "FILE".
  std::memset(out, 'Z', 24);
  EXPECT_EQ(0, FNAMEEXPAND("1X", 2, out, defs));
  EXPECT_EQ(0, FNAMEEXPAND("FILE", 4, out, reinterpret_cast<const uint8_t*>("                ")));
  EXPECT_EQ(std::string(24, 'Z'), bytes(out, 24));
}

TEST_F(NamesTest, ThirtyTwoByteForm) {
  uint8_t f32[32];
  EXPECT_EQ(14, FNAME32EXPAND("\\FAR.$DATA.S.F X", 16, f32));
  EXPECT_EQ("\\FAR    $DATA   S       F       ", bytes(f32, 32));
  char text[48];
  int16_t n = FNAME32COLLAPSE(f32, text, sizeof text);
  // The guard keeps a result that is not positive from being used as a string length.
  EXPECT_EQ("\\FAR.$DATA.S.F", std::string(text, n > 0 ? n : 0));

  // Blank defaults leave a partial name partial; a blank node is this node.
  EXPECT_EQ(4, FNAME32EXPAND("FILE", 4, f32));
  EXPECT_EQ(std::string(24, ' ') + "FILE    ", bytes(f32, 32));
  n = FNAME32COLLAPSE(f32, text, sizeof text);
  EXPECT_EQ("FILE", std::string(text, n > 0 ? n : 0));
  EXPECT_EQ(4, FNAME32EXPAND("FILE", 4, f32, reinterpret_cast<const uint8_t*>("$V      S       ")));
  EXPECT_EQ("        $V      S       FILE    ", bytes(f32, 32));
  // The count of 10 includes ":1", though the sequence number is not stored.
  EXPECT_EQ(10, FNAME32EXPAND("$KAVO:1.#Q", 10, f32));
  EXPECT_EQ("        $KAVO   #Q              ", bytes(f32, 32));
  // An unnamed process is refused in this form, unlike in the twelve-word form.
  EXPECT_EQ(0, FNAME32EXPAND("$:1:2", 5, f32));

  std::memset(f32, ' ', 32);
  EXPECT_EQ(0, FNAME32COLLAPSE(f32, text, sizeof text));
  std::memcpy(f32, "        $DATA           F       ", 32);
  EXPECT_EQ(0, FNAME32COLLAPSE(f32, text, sizeof text));
  std::memcpy(f32, "\\TEST1  $DATA   S       F       ", 32);
  // A buffer that is too small also gives 0, since the result is a length and has no place for an
  // error number.
  EXPECT_EQ(0, FNAME32COLLAPSE(f32, text, 5));

  // A process name sent to another node: 12 words -> 32 bytes, new node, back.
  uint8_t old[24];
  std::memcpy(old, "$KAVO                   ", 24);
  ASSERT_EQ(0, FNAMETOFNAME32(old, f32));
  EXPECT_EQ("\\TEST1  $KAVO                   ", bytes(f32, 32));
  // Overwriting the first 8 bytes alone moves the name to another node; the process name behind
  // them stays.
  std::memcpy(f32, "\\FAR    ", 8);
  ASSERT_EQ(0, FNAME32TOFNAME(f32, old));
  EXPECT_EQ("\\\x03KAVO  ", bytes(old, 8));
  ASSERT_EQ(0, FNAMETOFNAME32(old, f32));
  EXPECT_EQ("\\FAR    $KAVO                   ", bytes(f32, 32));
  // This node name fills its 8 bytes with no blank after it, so the lookup must work without a
  // padding blank to end it.
  std::memcpy(f32, "\\NOWHERE", 8);
  EXPECT_EQ(11, FNAME32TOFNAME(f32, old));
}

}  // namespace
