// Users of the node: group.user names, 16-bit user ids and Linux accounts.
#include "platform/auth/users.h"

#include <pwd.h>
#include <unistd.h>

#include <cctype>
#include <vector>

#include "platform/base/errors.h"

namespace {

// The cast to unsigned char matters: toupper is undefined for negative values, which a plain char
// above 127 can have.
std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// An unknown account makes getpwnam_r return 0 with a null result, hence the two checks. An entry
// whose strings do not fit the buffer counts as no account. uid and gid are written only on
// success.
bool account_ids(const std::string& account, uid_t& uid, gid_t& gid) {
  if (account.empty()) return false;
  passwd pw{};
  passwd* res = nullptr;
  std::vector<char> buf(16384);
  if (getpwnam_r(account.c_str(), &pw, buf.data(), buf.size(), &res) != 0 || res == nullptr) return false;
  uid = pw.pw_uid;
  gid = pw.pw_gid;
  return true;
}

}  // namespace

// Only the argument is put in upper case, so the node's own names match only if they are held that
// way. The result points into the node's user list and is not a copy.
const NODE_USER* AUTH_FIND_USER(const std::string& name) {
  std::string n = upper(name);
  for (const NODE_USER& u : NODE_CURRENT().users)
    if (u.group_name + "." + u.user_name == n) return &u;
  return nullptr;
}

const NODE_USER* AUTH_FIND_USER_ID(uint16_t user_id) {
  for (const NODE_USER& u : NODE_CURRENT().users)
    if (((u.group_id & 0xFF) << 8 | (u.user_id & 0xFF)) == user_id) return &u;
  return nullptr;
}

int16_t USER_GETINFO_(const char* name, int16_t name_length, uint16_t* user_id, std::string* linux_account) {
  if (name == nullptr || name_length <= 0 || name_length > 17) return FEBADNAME;
  std::string n(name, static_cast<size_t>(name_length));
  size_t dot = n.find('.');
  // Both parts must be non-empty: ".MANAGER" and "OPS." are bad names, not unknown users.
  if (dot == std::string::npos || dot == 0 || dot + 1 == n.size()) return FEBADNAME;
  const NODE_USER* u = AUTH_FIND_USER(n);
  if (u == nullptr) return FENOTFOUND;
  if (user_id) *user_id = static_cast<uint16_t>((u->group_id & 0xFF) << 8 | (u->user_id & 0xFF));
  if (linux_account) *linux_account = u->linux_user;
  return FEOK;
}

// The first match in list order wins when several users share an account. With no match the uid is
// split: 1000 gives group 3, user 232.
uint16_t AUTH_USER_ID_OF_UID(uid_t uid) {
  for (const NODE_USER& u : NODE_CURRENT().users) {
    uid_t a = 0;
    gid_t g = 0;
    if (account_ids(u.linux_user, a, g) && a == uid)
      return static_cast<uint16_t>((u.group_id & 0xFF) << 8 | (u.user_id & 0xFF));
  }
  return static_cast<uint16_t>(((uid / 256) & 0xFF) << 8 | (uid % 256));
}

// Unlike AUTH_USER_ID_OF_UID there is no fallback, so this tells a configured account from an id
// merely derived from the uid.
bool AUTH_UID_IS_NODE_USER(uid_t uid) {
  for (const NODE_USER& u : NODE_CURRENT().users) {
    uid_t a = 0;
    gid_t g = 0;
    if (account_ids(u.linux_user, a, g) && a == uid) return true;
  }
  return false;
}

uint16_t AUTH_PROCESS_ACCESS_ID() { return AUTH_USER_ID_OF_UID(geteuid()); }

bool AUTH_UID_OF_USER_ID(uint16_t user_id, uid_t& uid, gid_t& gid) {
  const NODE_USER* u = AUTH_FIND_USER_ID(user_id);
  return u != nullptr && account_ids(u->linux_user, uid, gid);
}
