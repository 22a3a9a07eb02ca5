// Logons against the node's password file, and user ids.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/auth/auth.h"
#include "platform/auth/users.h"
#include "platform/base/errors.h"
#include "testing/node_fixture.h"

namespace {

const char* kRight = "Right-Pass-7734";
const char* kWrong = "Wrong-Pass-9921";

struct RESULT {
  int16_t first, first_detail, second, second_detail;
};

// Both steps run on the same state array, because the second one accepts only what the first one
// filled in. The array must start as zeros: that is what marks a call as the first step.
RESULT logon(const std::string& user, const std::string& password) {
  int16_t state[4] = {0, 0, 0, 0};
  RESULT r{};
  r.first = USER_AUTHENTICATE_(user.data(), static_cast<int16_t>(user.size()), 0x010D, state, &r.first_detail);
  r.second = USER_AUTHENTICATE_(password.data(), static_cast<int16_t>(password.size()), 0x010D, state,
                                &r.second_detail);
  // Checked on every logon through this helper, so accepted and rejected second steps alike must
  // leave the state zeroed.
  for (int16_t s : state) EXPECT_EQ(0, s);
  return r;
}

// Joins the bytes of all regular files under the root, subdirectories included, so that one find()
// covers the whole node directory.
std::string all_files_of(const std::string& root) {
  std::string all;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    if (!e.is_regular_file()) continue;
    std::ifstream in(e.path(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    all += ss.str();
  }
  return all;
}

// The USER line names only OPS.MANAGER, yet SUPER.SUPER is expected to exist on the node too,
// since setting its password must succeed.
TEST(Logon, RightWrongAndUnknown) {
  TestNode node("USER OPS.MANAGER 100,1 root\n");
  ASSERT_EQ(FEOK, AUTH_SET_PASSWORD("ops.manager", kRight, strlen(kRight)));
  ASSERT_EQ(FEOK, AUTH_SET_PASSWORD("SUPER.SUPER", "other-secret-1", 14));
  struct CASE {
    const char* what;
    std::string user, password;
    int16_t status;
  };
  const CASE cases[] = {
      {"right password", "OPS.MANAGER", kRight, 0},
      {"name in lower case", "ops.manager", kRight, 0},
      {"wrong password", "OPS.MANAGER", kWrong, 48},
      {"password of another user", "OPS.MANAGER", "other-secret-1", 48},
      {"password with a longer tail", "OPS.MANAGER", std::string(kRight) + "x", 48},
      {"unknown user", "OPS.NOBODY", kRight, 48},
      {"user without a password", "SUPER.NONE", kRight, 48},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.what);
    RESULT r = logon(c.user, c.password);
    // Every name is asked for its password, so names cannot be probed.
    EXPECT_EQ(70, r.first);
    EXPECT_EQ(4, r.first_detail);
    EXPECT_EQ(c.status, r.second);
    // A rejection has detail 1 whatever its cause, so the caller cannot tell an unknown user from
    // a wrong password.
    EXPECT_EQ(c.status == 0 ? 0 : 1, r.second_detail);
  }

  // A changed password replaces the old one.
  ASSERT_EQ(FEOK, AUTH_SET_PASSWORD("OPS.MANAGER", kWrong, strlen(kWrong)));
  EXPECT_EQ(0, logon("OPS.MANAGER", kWrong).second);
  // From here on the two constants have swapped roles: kWrong is the password in force and kRight
  // the outdated one.
  EXPECT_EQ(48, logon("OPS.MANAGER", kRight).second);
  EXPECT_EQ(FENOTFOUND, AUTH_SET_PASSWORD("OPS.NOBODY", kRight, strlen(kRight)));

  // The password file is private and holds salted hashes only; no file of
  // the node (the event log included) holds either password.
  struct stat st;
  ASSERT_EQ(0, stat((node.root() + "/passwd").c_str(), &st));
  EXPECT_EQ(0600u, st.st_mode & 0777);
  // Read after all the logons and password changes, so anything these wrote to the node's files is
  // searched as well.
  std::string everything = all_files_of(node.root());
  EXPECT_EQ(std::string::npos, everything.find(kRight));
  EXPECT_EQ(std::string::npos, everything.find(kWrong));
  EXPECT_EQ(std::string::npos, everything.find("other-secret-1"));
  // Shows that the search really reached the password file, without which the three checks above
  // would prove nothing. It also shows that the name is stored in upper case, although it was
  // first set as "ops.manager".
  EXPECT_NE(std::string::npos, everything.find("OPS.MANAGER:$"));
}

TEST(Logon, StateMustComeFromTheFirstStep) {
  TestNode node("USER OPS.MANAGER 100,1 root\n");
  ASSERT_EQ(FEOK, AUTH_SET_PASSWORD("OPS.MANAGER", kRight, strlen(kRight)));
  int16_t detail = 0;
  // A state that is not all zeros makes the call a second step, so the text is taken as a password
  // and the answer is 48, not 70.
  int16_t forged[4] = {1, 2, 3, 4};
  EXPECT_EQ(48, USER_AUTHENTICATE_(kRight, static_cast<int16_t>(strlen(kRight)), 0x010D, forged, &detail));
  EXPECT_EQ(1, detail);
  // A state is good for one try only.
  int16_t state[4] = {};
  ASSERT_EQ(70, USER_AUTHENTICATE_("OPS.MANAGER", 11, 0x016D, state, &detail));
  int16_t copy[4];
  // The copy is needed because the next call zeroes state. With zeros, the last try would count as
  // a first step and its password as a user name.
  std::memcpy(copy, state, sizeof copy);
  EXPECT_EQ(48, USER_AUTHENTICATE_(kWrong, static_cast<int16_t>(strlen(kWrong)), 0x016D, state, &detail));
  // The password is right this time, so only the used-up state can be the cause of the 48.
  EXPECT_EQ(48, USER_AUTHENTICATE_(kRight, static_cast<int16_t>(strlen(kRight)), 0x016D, copy, &detail));
  // A password file that others can read is not trusted.
  ASSERT_EQ(0, chmod((node.root() + "/passwd").c_str(), 0644));
  // Nothing but the file's mode has changed, so the right password now fails on that alone.
  EXPECT_EQ(48, logon("OPS.MANAGER", kRight).second);
  // Empty and oversized fields.
  std::memset(state, 0, sizeof state);
  EXPECT_EQ(48, USER_AUTHENTICATE_("", 0, 0x010D, state, &detail));
  EXPECT_EQ(FEBOUNDSERR, AUTH_SET_PASSWORD("OPS.MANAGER", "", 0));
  // The length is given as 3 because strlen would stop at the NUL byte and pass just "a", which
  // would not test the NUL rule.
  EXPECT_EQ(FEBOUNDSERR, AUTH_SET_PASSWORD("OPS.MANAGER", "a\0b", 3));
}

TEST(Logon, PamNodeRejectsWrongPasswords) {
  TestNode node("AUTH PAM\nSET AUTH-PAM-SERVICE kavo-test-none\nUSER OPS.MANAGER 100,1 root\n");
  EXPECT_EQ(48, logon("OPS.MANAGER", kWrong).second);
  EXPECT_EQ(48, logon("OPS.NOBODY", kWrong).second);
}

TEST(Users, NamesIdsAndAccounts) {
  TestNode node("USER OPS.MANAGER 100,1 root\n");
  uint16_t id = 0;
  std::string account;
  ASSERT_EQ(FEOK, USER_GETINFO_("ops.manager", 11, &id, &account));
  // Group 100 in the high byte and user 1 in the low byte: 100 * 256 + 1 = 25601.
  EXPECT_EQ(100 << 8 | 1, id);
  EXPECT_EQ("root", account);
  EXPECT_EQ(FENOTFOUND, USER_GETINFO_("OPS.NOBODY", 10, &id));
  EXPECT_EQ(FEBADNAME, USER_GETINFO_("OPSMANAGER", 10, &id));
  // The first node user with the account is its user id (SUPER.SUPER is root's).
  EXPECT_EQ(255 << 8 | 255, AUTH_USER_ID_OF_UID(0));
  // Relies on no node user's account having uid 4660. The id then comes from the uid itself: group
  // 18, user 52, which packs back into 4660.
  EXPECT_EQ((4660 / 256 % 256) << 8 | 4660 % 256, AUTH_USER_ID_OF_UID(4660));
}

}  // namespace
