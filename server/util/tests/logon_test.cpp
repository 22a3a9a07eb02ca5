// The logon: the transport table shared with the client, its node setting,
// decode refusals and the password check.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "client/net/kavo_transport.h"
#include "platform/auth/auth.h"
#include "testing/node_fixture.h"
#include "util/ut_log.h"
#include "util/ut_logon.h"

namespace {

// Builds the string from a pointer and a count, because decoded output and reply fields carry no
// terminating zero. A negative n would turn into a huge size_t, so callers must check that
// decoding succeeded first.
std::string S(const char* p, int n) { return std::string(p, static_cast<size_t>(n)); }

// A logon reply as the server's logon handler keeps it.
LOGON_BLOCK make_block(const char* group, const char* user, const std::string& name, const std::string& password) {
  char reply[UT_LOGON_BLOCK_LENGTH];
  std::memset(reply, ' ', sizeof reply);
  // Exactly five characters are copied and no terminator, so group and user must each hold at
  // least five characters, such as "00100".
  std::memcpy(reply + UT_LOGON_GROUP_OFFSET, group, 5);
  std::memcpy(reply + UT_LOGON_USER_OFFSET, user, 5);
  std::string n = LB_Encrypt(name.data(), int(name.size()));
  std::string p = LB_Encrypt(password.data(), int(password.size()));
  std::memcpy(reply + UT_LOGON_NAME_OFFSET, n.data(), n.size());
  std::memcpy(reply + UT_LOGON_PASSWORD_OFFSET, p.data(), p.size());
  LOGON_BLOCK b;
  UT_LOGON_BLOCK_CLEAR(b);
  // Request 240, the full length and result -1 together make the block count as a logon;
  // BlocksThatAreNotALogonReplyCarryNoUser changes one of them at a time and gets no user.
  UT_LOGON_BLOCK_SAVE(b, 240, reply, sizeof reply, -1);
  return b;
}

struct ERR {
  char cls = 0;
  int16_t code = 0, n1 = 0, n2 = 0;
  int calls = 0;
};
// record_error has no context argument, so what it receives is kept here. SetUp and the loop in
// ChecksInOrder reset it, since calls would otherwise add up across logons.
ERR g_err;
void record_error(char* reply, int16_t* len, const char*, char cls, int16_t code, int16_t n1, int16_t n2) {
  g_err.cls = cls, g_err.code = code, g_err.n1 = n1, g_err.n2 = n2;
  ++g_err.calls;
  // Fills 200 bytes without asking for the buffer's size; the fixture's reply of 600 bytes leaves
  // room. The tests check the length 200 to see that it came through to the caller.
  std::memset(reply, 'E', 200);
  *len = 200;
}

class Logon : public ::testing::Test {
 protected:
  TestNode node{"USER OPS.MANAGER 100,1 nobody\nUSER OPS.OTHER 100,2 nobody\n"};
  char request[200];
  char reply[600];
  int16_t reply_len = 0;
  // The node member is built before SetUp runs, so the table reload and the password both apply to
  // this test's node. The password is set with strlen, which leaves the terminating zero out of
  // it.
  void SetUp() override {
    g_err = ERR();
    UT_TRANSPORT_TABLE_RELOAD();
    UT_LOGON_SET_ERROR_WRITER(record_error);
    UT_LOGON_SET_DISABLED(false);
    std::memset(request, 'R', sizeof request);
    const char pw[] = "Secret-1";
    ASSERT_EQ(0, AUTH_SET_PASSWORD("OPS.MANAGER", pw, std::strlen(pw)));
  }
  // The error writer, the platform calls and the disabled switch are set through free functions
  // and would outlast the fixture, so each is put back for the tests that follow.
  void TearDown() override {
    UT_LOGON_SET_ERROR_WRITER(nullptr);
    UT_LOGON_SET_PLATFORM(nullptr, nullptr);
    UT_LOGON_SET_DISABLED(false);
  }
};

TEST(LogonTransport, ServerTableIsTheClientTable) {
  TestNode node;
  UT_TRANSPORT_TABLE_RELOAD();
  EXPECT_EQ(0, std::memcmp(UT_TRANSPORT_TABLE(), KAVO_TRANSPORT_TABLE(), 257));
  // Whatever the client encodes, the server decodes.
  for (std::string text : {std::string(""), std::string("OPS.MANAGER"), std::string("p@ss w0rd~!"),
                           std::string(39, 'z')}) {
    std::string field = LB_Encrypt(text.data(), int(text.size()));
    char out[100];
    // Starts at -1 so that the empty text proves something: n must have been set to 0 for S to
    // return an empty string.
    int16_t n = -1;
    ASSERT_EQ(-1, UT_DECODE(field.data(), int16_t(field.size()), out, 100, &n)) << text;
    EXPECT_EQ(S(out, n), text);
  }
}

TEST(LogonTransport, TableFromTheNodeSetting) {
  // A table that swaps 'A' and 'B' only.
  std::string hex;
  // Writes 257 entries of two hex digits each, 514 digits in all. Every character maps to itself
  // except 'A' and 'B', and entry 256, past the last character value, is 0.
  for (int c = 0; c < 257; ++c) {
    int v = c == 'A' ? 'B' : c == 'B' ? 'A' : (c & 0xFF);
    if (c == 256) v = 0;
    char h[3];
    std::snprintf(h, sizeof h, "%02X", v);
    hex += h;
  }
  TestNode node("SET LOGON-TRANSPORT-TABLE " + hex + "\n");
  UT_TRANSPORT_TABLE_RELOAD();
  EXPECT_EQ(UT_TRANSPORT_TABLE()['A'], 'B');
  char out[10];
  int16_t n = 0;
  // Two length digits come first, then each character is followed by a filler. With length 02 the
  // characters are taken from positions 2 and 4, so 'B' and 'A' are swapped to "AB" and each 'x'
  // is skipped.
  ASSERT_EQ(-1, UT_DECODE("02BxAx", 6, out, 10, &n));
  EXPECT_EQ(S(out, n), "AB");
  UT_TRANSPORT_TABLE_RELOAD();
}

TEST(LogonTransport, DecodeRefusals) {
  TestNode node;
  UT_TRANSPORT_TABLE_RELOAD();
  const unsigned char* t = UT_TRANSPORT_TABLE();
  // Passes every character through the table, the length digits included, so that each case fails
  // for the reason noted beside it and not because its digits are unreadable.
  auto enc = [&](const std::string& plain) {
    std::string s;
    for (unsigned char c : plain) s.push_back(char(t[c]));
    return s;
  };
  char out[10];
  int16_t n = 7;
  // Result -1 means decoded and 0 means refused. Character k of the text, counted from 1, sits at
  // position 2k, so five characters need at least 11 bytes; the filler after the last one may be
  // absent. The empty text must stay the last case, because the check after the loop reads the n
  // it leaves.
  struct Case {
    std::string text;
    int16_t max;
    int16_t result;
  } cases[] = {
      {enc("05a.b.c.d."), 10, 0},   // the fifth character would sit at position 10
      {enc("05a.b.c.d.e"), 10, -1},
      {enc("xxa."), 10, 0},         // length digits that are not digits
      {enc("03a.b.c"), 2, 0},       // more than the output takes
      {"", 10, -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.result, UT_DECODE(c.text.data(), int16_t(c.text.size()), out, c.max, &n)) << c.text;
  EXPECT_EQ(S(out, n), "");  // the empty text: length 0
}

TEST_F(Logon, RightPasswordInThePasswordFileIsAccepted) {
  LOGON_BLOCK b = make_block("00100", "00001", "OPS.MANAGER", "Secret-1");
  EXPECT_EQ(-1, UT_LOGON(b, request, reply, &reply_len));
  EXPECT_EQ(0, g_err.calls);
  UT_LOGON_BLOCK_CLEAR(b);
}

// The password differs from the stored one only in the case of its first letter. The last two
// values, 48 and 1, are the error and detail of the authentication call, as ChecksInOrder shows
// with its fakes.
TEST_F(Logon, WrongPasswordGivesTheAuthenticationError) {
  LOGON_BLOCK b = make_block("00100", "00001", "OPS.MANAGER", "secret-1");
  EXPECT_EQ(0, UT_LOGON(b, request, reply, &reply_len));
  EXPECT_EQ(g_err.cls, '1');
  EXPECT_EQ(g_err.code, 7);
  EXPECT_EQ(g_err.n1, 48);
  EXPECT_EQ(g_err.n2, 1);
  EXPECT_EQ(reply_len, 200);
}

TEST_F(Logon, TheNumbersMustBeTheUserAuthenticated) {
  // A right password of OPS.MANAGER does not log on OPS.OTHER (100,2).
  LOGON_BLOCK b = make_block("00100", "00002", "OPS.MANAGER", "Secret-1");
  EXPECT_EQ(0, UT_LOGON(b, request, reply, &reply_len));
  EXPECT_EQ(g_err.code, 7);
}

TEST_F(Logon, BlocksThatAreNotALogonReplyCarryNoUser) {
  char reply240[UT_LOGON_BLOCK_LENGTH];
  std::memset(reply240, ' ', sizeof reply240);
  std::memcpy(reply240 + 66, "0010000001", 10);
  LOGON_BLOCK b;
  UT_LOGON_BLOCK_CLEAR(b);
  // A value that is neither 0 nor the expected id, so the later check for 0 shows that a block
  // without a user clears the caller's variable.
  uint16_t id = 99;
  // Another request's reply, a refused logon, or a short block.
  UT_LOGON_BLOCK_SAVE(b, 241, reply240, sizeof reply240, -1);
  EXPECT_EQ(0, UT_BLACK_BOX_USER_ID(b, &id));
  UT_LOGON_BLOCK_SAVE(b, 240, reply240, sizeof reply240, 0);
  EXPECT_EQ(0, UT_BLACK_BOX_USER_ID(b, &id));
  UT_LOGON_BLOCK_SAVE(b, 240, reply240, 100, -1);
  EXPECT_EQ(0, UT_BLACK_BOX_USER_ID(b, &id));
  EXPECT_EQ(id, 0);
  EXPECT_EQ(0, UT_LOGON(b, request, reply, &reply_len));
  EXPECT_EQ(g_err.cls, '2');
  EXPECT_EQ(g_err.code, 30);
  UT_LOGON_BLOCK_SAVE(b, 240, reply240, sizeof reply240, -1);
  EXPECT_EQ(-1, UT_BLACK_BOX_USER_ID(b, &id));
  // The group is the high byte and the user the low byte: 100 * 256 + 1 = 0x6401.
  EXPECT_EQ(id, 0x6401);
  // A refused logon afterwards logs the user off.
  UT_LOGON_BLOCK_SAVE(b, 240, reply240, sizeof reply240, 0);
  EXPECT_EQ(0, UT_BLACK_BOX_USER_ID(b, &id));
}

// Name and password are right here, yet blank numbers end in error 30, the same as a block with no
// user, and not in the authentication error 7.
TEST_F(Logon, BlankNumbersAreNotLoggedOn) {
  LOGON_BLOCK b = make_block("     ", "     ", "OPS.MANAGER", "Secret-1");
  EXPECT_EQ(0, UT_LOGON(b, request, reply, &reply_len));
  EXPECT_EQ(g_err.code, 30);
  // The default writer: class at 44, the text at 113, '<' at 199.
  UT_LOGON_SET_ERROR_WRITER(nullptr);
  EXPECT_EQ(0, UT_LOGON(b, request, reply, &reply_len));
  EXPECT_EQ(reply_len, 200);
  EXPECT_EQ(reply[44], '2');
  EXPECT_EQ(S(reply + 113, 18), "User not logged on");
  EXPECT_EQ(reply[199], '<');
}

// Fakes of the platform calls.
struct CALLS {
  std::vector<std::string> texts;
  // The answers for the first and second authentication call. After 70 with detail 4 UT_LOGON goes
  // on to a second call with the password; after 48 with detail 1 it stops at the first.
  int16_t first = 70, first_detail = 4, second = 0, second_detail = 0;
};
CALLS g_calls;
// Tells the two calls apart by how many texts are recorded, so g_calls must be reset before each
// logon; otherwise the name of the next logon would get the answer meant for a password.
int16_t fake_auth(const char* text, int16_t len, int16_t, int16_t*, int16_t* detail) {
  g_calls.texts.emplace_back(text, size_t(len));
  if (g_calls.texts.size() == 1) {
    *detail = g_calls.first_detail;
    return g_calls.first;
  }
  *detail = g_calls.second_detail;
  return g_calls.second;
}
int16_t own_is_100_1(uint16_t* id) {
  *id = 0x6401;
  return 0;
}
// A result other than 0 reports failure, and the id is left unset.
int16_t no_access_id(uint16_t*) { return 11; }

// Each case meets the condition of one check while later ones would give another result. Being
// disabled wins over the own-user shortcut, for example: 100,1 is the own id, yet the logon ends
// with error 39 and no platform call.
TEST_F(Logon, ChecksInOrder) {
  struct Case {
    const char* what;
    bool disabled;
    UT_ACCESS_ID_FN access;
    const char* group;
    int16_t first, first_detail, second, second_detail;
    int16_t result;
    char cls;
    int16_t code;
    size_t platform_calls;
  } cases[] = {
      {"disabled, even for the own user", true, own_is_100_1, "00100", 70, 4, 0, 0, 0, '2', 39, 0},
      {"own user: no authentication", false, own_is_100_1, "00100", 70, 4, 0, 0, -1, 0, 0, 0},
      {"no access id", false, no_access_id, "00100", 70, 4, 0, 0, 0, '2', 31, 0},
      {"wrong password", false, own_is_100_1, "00101", 70, 4, 48, 1, 0, '1', 7, 2},
      {"unknown user: password never decoded", false, own_is_100_1, "00101", 48, 1, 0, 0, 0, '1', 7, 1},
  };
  for (const auto& c : cases) {
    g_err = ERR();
    g_calls = CALLS();
    g_calls.first = c.first, g_calls.first_detail = c.first_detail;
    g_calls.second = c.second, g_calls.second_detail = c.second_detail;
    UT_LOGON_SET_DISABLED(c.disabled);
    UT_LOGON_SET_PLATFORM(fake_auth, c.access);
    // The user number stays 00001, so group 00100 gives the own id 100,1, which needs no
    // authentication, and group 00101 gives 101,1, which does.
    LOGON_BLOCK b = make_block(c.group, "00001", "OPS.MANAGER", "pw");
    EXPECT_EQ(c.result, UT_LOGON(b, request, reply, &reply_len)) << c.what;
    EXPECT_EQ(c.cls, g_err.cls) << c.what;
    EXPECT_EQ(c.code, g_err.code) << c.what;
    // This has to stop the test on a mismatch, because the lines below index texts by the expected
    // count.
    ASSERT_EQ(c.platform_calls, g_calls.texts.size()) << c.what;
    if (c.platform_calls > 0) {
      EXPECT_EQ(g_calls.texts[0], "OPS.MANAGER");
    }
    if (c.platform_calls > 1) {
      EXPECT_EQ(g_calls.texts[1], "pw");
    }
    if (c.code == 7) {
      // The error carries the answer of the last call made: the second one when the password was
      // tried, otherwise the first.
      EXPECT_EQ(g_err.n1, c.platform_calls == 2 ? c.second : c.first);
      EXPECT_EQ(g_err.n2, c.platform_calls == 2 ? c.second_detail : c.first_detail);
    }
  }
}

TEST(LogonLog, ProcessCreateMessage) {
  // Static, so that the lambda can use it without a capture; a lambda with captures would not
  // convert to a plain function pointer.
  static std::string line;
  UT_LOG_HOOK old = UT_SET_LOG_HOOK([](const char* t) { line = t; });
  UT_LOG_ERRMSG_PROCESS_CREATE("$SYSTEM.SYSTEM.NSKCOM", 21, 12, 3);
  UT_SET_LOG_HOOK(old);
  // The numbers 12 and 3 come out as five digits with leading zeros. Only the first 35 characters
  // are compared, which ends right after 00003.
  EXPECT_EQ(line.substr(0, 35), "Can't start program:  00012   00003");
}

}  // namespace
