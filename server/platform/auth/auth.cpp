// Logons: USER_AUTHENTICATE_ in two steps, and the node's password file.
#include "platform/auth/auth.h"

#include <crypt.h>
#include <fcntl.h>
#include <security/pam_appl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "platform/auth/users.h"
#include "platform/base/clock.h"
#include "platform/base/errors.h"
#include "platform/node/node.h"

namespace {

// Checks a user's password over two calls and keeps the hashes it is checked against. The first
// call of USER_AUTHENTICATE_ stores the name in g_pending and hands the caller a random id and
// check in the state array; the second must bring them back with the password, which goes to PAM
// or to the password file, as the node's auth setting says. AUTH_SET_PASSWORD writes the file that
// stored_hash reads, replacing it by rename so that a reader finds either the old or the new
// content. Plain passwords and crypt work areas are wiped after use.
struct PENDING {
  uint32_t id = 0;
  uint32_t check = 0;
  std::string user;  // upper case GROUP.USER as given
  int64_t expires_us = 0;
};

// Entries are appended and all get the same lifetime, so the first is the oldest and is the one
// dropped when the list is full.
std::vector<PENDING> g_pending;  // logons waiting for their password
constexpr size_t kMaxPending = 64;
constexpr int64_t kPendingUs = 60 * 1000000LL;

// Zero is drawn again because a state of all zeros means that a logon is starting; a pending logon
// must never look like that.
uint32_t random32() {
  static std::random_device rd;
  uint32_t v = 0;
  while (v == 0) v = rd();
  return v;
}

// Changes ASCII letters only and so does not depend on the locale. Names must pass through here
// before they are compared.
std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

std::string passwd_path() { return NODE_CURRENT().root + "/passwd"; }

// The stored hash of a user; empty when none (or the file is not private).
std::string stored_hash(const std::string& user) {
  int fd = ::open(passwd_path().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return {};
  struct stat st;
  std::string text;
  // Any permission bit for group or others leaves the text empty, so that no user has a hash: mode
  // 0600 passes, while 0640 leaves 040 and fails.
  if (::fstat(fd, &st) == 0 && (st.st_mode & 077) == 0) {
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    size_t colon = line.find(':');
    if (colon == std::string::npos || line[0] == '#') continue;
    // The first matching line wins. The argument must already be in upper case, since only the
    // file's name is converted here.
    if (upper(line.substr(0, colon)) == user) return line.substr(colon + 1);
  }
  return {};
}

// A hash to check against when the user has none, so that an unknown user
// costs the same time as a wrong password.
const std::string& dummy_hash() {
  // Made once, at the first use. The second method is tried only when the library does not offer
  // the first, and an empty result means that no hash could be made.
  static std::string h = [] {
    char setting[CRYPT_GENSALT_OUTPUT_SIZE];
    if (crypt_gensalt_rn("$y$", 0, nullptr, 0, setting, sizeof setting) == nullptr &&
        crypt_gensalt_rn("$6$", 0, nullptr, 0, setting, sizeof setting) == nullptr)
      return std::string();
    auto data = std::make_unique<crypt_data>();
    std::memset(data.get(), 0, sizeof(crypt_data));
    const char* out = crypt_rn("not a password of anyone", setting, data.get(), sizeof(crypt_data));
    std::string s = out ? out : "";
    AUTH_CLEAR(data.get(), sizeof(crypt_data));
    return s;
  }();
  return h;
}

// Goes through the whole common length instead of stopping at the first difference, so the time
// does not tell how many leading characters matched.
bool equal_const_time(const char* a, const std::string& b) {
  size_t la = std::strlen(a);
  unsigned char diff = la == b.size() ? 0 : 1;
  for (size_t i = 0; i < la && i < b.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

// Checks a password (NUL-terminated) against the password file.
bool check_file(const std::string& user, const char* password) {
  // The user must exist on the node first; a line left in the file for a removed user does not
  // count.
  std::string hash = AUTH_FIND_USER(user) ? stored_hash(user) : std::string();
  bool known = !hash.empty() && hash[0] == '$';
  // A full hash serves as the setting, because crypt reads the method and salt from its beginning.
  const std::string& setting = known ? hash : dummy_hash();
  if (setting.empty()) return false;
  auto data = std::make_unique<crypt_data>();
  std::memset(data.get(), 0, sizeof(crypt_data));
  const char* out = crypt_rn(password, setting.c_str(), data.get(), sizeof(crypt_data));
  // The known test is needed besides the comparison: without it, the password behind the dummy
  // hash would log on any user lacking a hash. The test for $ rejects the failure strings of
  // crypt, which start with an asterisk.
  bool ok = out != nullptr && out[0] == '$' && equal_const_time(out, setting) && known;
  AUTH_CLEAR(data.get(), sizeof(crypt_data));
  return ok;
}

struct PAM_SECRET {
  const char* password;
};

// PAM frees the answers, so each is a separate heap copy. The zeroed array leaves a null answer
// for messages that are only information. On failure the copies made so far are wiped and freed
// here, and resp stays unset.
int pam_conversation(int n, const pam_message** msg, pam_response** resp, void* appdata) {
  auto* secret = static_cast<PAM_SECRET*>(appdata);
  auto* r = static_cast<pam_response*>(std::calloc(static_cast<size_t>(n), sizeof(pam_response)));
  if (r == nullptr) return PAM_BUF_ERR;
  for (int i = 0; i < n; ++i) {
    if (msg[i]->msg_style == PAM_PROMPT_ECHO_OFF) {
      r[i].resp = strdup(secret->password);
      if (r[i].resp == nullptr) {
        for (int k = 0; k < i; ++k)
          if (r[k].resp) {
            AUTH_CLEAR(r[k].resp, std::strlen(r[k].resp));
            std::free(r[k].resp);
          }
        std::free(r);
        return PAM_BUF_ERR;
      }
    } else if (msg[i]->msg_style == PAM_PROMPT_ECHO_ON) {
      // Nothing but the password is ever answered.
      for (int k = 0; k < i; ++k)
        if (r[k].resp) {
          AUTH_CLEAR(r[k].resp, std::strlen(r[k].resp));
          std::free(r[k].resp);
        }
      std::free(r);
      return PAM_CONV_ERR;
    }
  }
  *resp = r;
  return PAM_SUCCESS;
}

bool check_pam(const std::string& user, const char* password) {
  const NODE_USER* u = AUTH_FIND_USER(user);
  // Under PAM the node's user needs a Linux user to stand for it; without one the logon fails.
  if (u == nullptr || u->linux_user.empty()) return false;
  const auto& settings = NODE_CURRENT().settings;
  auto it = settings.find("AUTH-PAM-SERVICE");
  std::string service = it != settings.end() && !it->second.empty() ? it->second : "kavo";
  PAM_SECRET secret{password};
  pam_conv conv{pam_conversation, &secret};
  pam_handle_t* h = nullptr;
  if (pam_start(service.c_str(), u->linux_user.c_str(), &conv, &h) != PAM_SUCCESS) return false;
  int rc = pam_authenticate(h, PAM_SILENT | PAM_DISALLOW_NULL_AUTHTOK);
  // A correct password is not enough: the account check can still refuse, for example when the
  // account has expired.
  if (rc == PAM_SUCCESS) rc = pam_acct_mgmt(h, PAM_SILENT);
  pam_end(h, rc);
  return rc == PAM_SUCCESS;
}

// Splits each number into 16-bit halves, high half first: 0x12345678 becomes 0x1234 and 0x5678.
void put_state(int16_t state[4], uint32_t id, uint32_t check) {
  state[0] = static_cast<int16_t>(id >> 16);
  state[1] = static_cast<int16_t>(id & 0xFFFF);
  state[2] = static_cast<int16_t>(check >> 16);
  state[3] = static_cast<int16_t>(check & 0xFFFF);
}

}  // namespace

void AUTH_CLEAR(void* p, size_t n) {
  // Unlike a plain memset, explicit_bzero is not dropped by the optimizer when the memory is not
  // read again.
  if (p && n) explicit_bzero(p, n);
}

int16_t USER_AUTHENTICATE_(const char* text, int16_t text_length, int16_t /*options*/, int16_t state[4],
                           int16_t* status_detail) {
  auto answer = [&](int16_t status, int16_t detail) {
    if (status_detail) *status_detail = detail;
    return status;
  };
  if (state == nullptr) return answer(AUTH_STATUS_REJECTED, AUTH_DETAIL_NO_SUCH_USER_OR_PASSWORD);
  int64_t now = PLAT_REAL_MONO_US();
  // Runs before the lookup, so a password that comes after the 60 seconds finds no entry.
  std::erase_if(g_pending, [&](const PENDING& p) { return p.expires_us < now; });
  // The cast to uint16_t prevents sign extension: a low half of 0xFFFF is held as -1 and would
  // otherwise set all the upper bits too.
  uint32_t id = static_cast<uint32_t>(static_cast<uint16_t>(state[0])) << 16 | static_cast<uint16_t>(state[1]);
  uint32_t check = static_cast<uint32_t>(static_cast<uint16_t>(state[2])) << 16 | static_cast<uint16_t>(state[3]);

  if (id == 0 && check == 0) {
    // Step 1: the user name.
    if (text == nullptr || text_length <= 0 || text_length > 64)
      return answer(AUTH_STATUS_REJECTED, AUTH_DETAIL_NO_SUCH_USER_OR_PASSWORD);
    if (g_pending.size() >= kMaxPending) g_pending.erase(g_pending.begin());
    PENDING p;
    p.id = random32();
    p.check = random32();
    // Whether the user exists is not tested here. An unknown name is also asked for a password and
    // is rejected only in step 2.
    p.user = upper(std::string(text, static_cast<size_t>(text_length)));
    p.expires_us = now + kPendingUs;
    put_state(state, p.id, p.check);
    g_pending.push_back(p);
    return answer(AUTH_STATUS_CONTINUE, AUTH_DETAIL_SEND_PASSWORD);
  }

  // Step 2: the password for a pending logon.
  put_state(state, 0, 0);
  auto it = std::find_if(g_pending.begin(), g_pending.end(),
                         [&](const PENDING& p) { return p.id == id && p.check == check; });
  if (it == g_pending.end()) return answer(AUTH_STATUS_REJECTED, AUTH_DETAIL_NO_SUCH_USER_OR_PASSWORD);
  std::string user = it->user;
  // Removed before the password is looked at, so each pending logon allows one try, even a
  // malformed one. The name is copied first because erasing invalidates the iterator.
  g_pending.erase(it);
  // 255 characters and the NUL just fill the buffer below. An embedded NUL is refused because the
  // checks would see only the part before it.
  if (text == nullptr || text_length <= 0 || text_length > 255 ||
      std::memchr(text, '\0', static_cast<size_t>(text_length)) != nullptr)
    return answer(AUTH_STATUS_REJECTED, AUTH_DETAIL_NO_SUCH_USER_OR_PASSWORD);
  char plain[256];
  std::memcpy(plain, text, static_cast<size_t>(text_length));
  plain[text_length] = '\0';
  bool ok = NODE_CURRENT().auth == "PAM" ? check_pam(user, plain) : check_file(user, plain);
  AUTH_CLEAR(plain, sizeof plain);
  return ok ? answer(AUTH_STATUS_OK, 0) : answer(AUTH_STATUS_REJECTED, AUTH_DETAIL_NO_SUCH_USER_OR_PASSWORD);
}

int16_t AUTH_SET_PASSWORD(const std::string& user_in, const char* password, size_t length) {
  std::string user = upper(user_in);
  if (AUTH_FIND_USER(user) == nullptr) return FENOTFOUND;
  // The same limits as in step 2 of the logon, so a password that is accepted here can also be
  // entered there.
  if (password == nullptr || length == 0 || length > 255 || std::memchr(password, '\0', length) != nullptr)
    return FEBOUNDSERR;
  char setting[CRYPT_GENSALT_OUTPUT_SIZE];
  if (crypt_gensalt_rn("$y$", 0, nullptr, 0, setting, sizeof setting) == nullptr &&
      crypt_gensalt_rn("$6$", 0, nullptr, 0, setting, sizeof setting) == nullptr)
    return FEINVALOP;
  char plain[256];
  std::memcpy(plain, password, length);
  plain[length] = '\0';
  auto data = std::make_unique<crypt_data>();
  std::memset(data.get(), 0, sizeof(crypt_data));
  const char* out = crypt_rn(plain, setting, data.get(), sizeof(crypt_data));
  // Copied out before the work area is wiped, because the result of crypt_rn points into it.
  std::string hash = out && out[0] == '$' ? out : "";
  AUTH_CLEAR(plain, sizeof plain);
  AUTH_CLEAR(data.get(), sizeof(crypt_data));
  if (hash.empty()) return FEINVALOP;

  // One writer at a time; the file is replaced whole.
  std::string path = passwd_path();
  // The lock is on a file of its own because the rename gives the password file a new inode, and a
  // lock on the old one would not hold off the next writer.
  int lock = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lock < 0) return FESECVIOL;
  ::flock(lock, LOCK_EX);
  std::string text, out_text;
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  // A missing file counts as empty, and the first password then creates it.
  if (fd >= 0) {
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
    ::close(fd);
  }
  bool replaced = false;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    if (line.empty()) continue;
    size_t colon = line.find(':');
    if (line[0] != '#' && colon != std::string::npos && upper(line.substr(0, colon)) == user) {
      // Further lines for the same user are dropped, leaving one. Comment lines and other users'
      // lines are kept in their order.
      if (replaced) continue;
      line = user + ":" + hash;
      replaced = true;
    }
    out_text += line + "\n";
  }
  if (!replaced) out_text += user + ":" + hash + "\n";
  std::string tmp = path + ".new";
  int16_t err = FEOK;
  fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    err = FESECVIOL;
  } else {
    ::fchmod(fd, 0600);
    ssize_t w = ::write(fd, out_text.data(), out_text.size());
    // The data is forced to disk before the rename, so that after a crash the name does not stand
    // for a file whose content was never stored.
    if (w != static_cast<ssize_t>(out_text.size()) || ::fsync(fd) != 0) err = FENOSPACE;
    ::close(fd);
    if (err == FEOK && ::rename(tmp.c_str(), path.c_str()) != 0) err = FESECVIOL;
    // On failure the old password file stays in place and only the new copy is removed.
    if (err != FEOK) ::unlink(tmp.c_str());
  }
  ::flock(lock, LOCK_UN);
  ::close(lock);
  return err;
}
