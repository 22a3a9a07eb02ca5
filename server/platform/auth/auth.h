// Logons: USER_AUTHENTICATE_ in two steps, and the node's password file.
//
// The password file <node>/passwd (mode 0600, owned by the server's
// account) holds one line per user, "GROUP.USER:<hash>", the hash a salted
// crypt(3) hash (yescrypt, or SHA-512 where the library lacks it). Users are
// those of the node's USER lines. With "AUTH PAM" in node.conf the password
// is checked by PAM instead (service "kavo", or SET AUTH-PAM-SERVICE name),
// for the user's Linux account.
//
// No password is logged, traced or kept: every buffer that held one is
// cleared before it is freed.
#pragma once

#include <cstdint>
#include <string>

enum : int16_t {
  AUTH_STATUS_OK = 0,
  AUTH_STATUS_REJECTED = 48,     // with detail 1: unknown user or wrong password
  AUTH_STATUS_CONTINUE = 70,     // with detail 4: send the password
};
enum : int16_t { AUTH_DETAIL_NO_SUCH_USER_OR_PASSWORD = 1, AUTH_DETAIL_SEND_PASSWORD = 4 };

// USER_AUTHENTICATE_: first with the user name and a state area of zeros,
// which answers 70 with detail 4 (for every name, so a caller cannot tell
// which names exist) and fills the state; then with the password and that
// state, which answers 0, or 48 with detail 1 for an unknown user, a wrong
// password or a state that is not (or no longer) valid (a pending logon
// lasts 60 seconds). The state is zeroed after the second step.
int16_t USER_AUTHENTICATE_(const char* text, int16_t text_length, int16_t options, int16_t state[4],
                           int16_t* status_detail);

// Sets a user's password in the node's password file (the file is made with
// mode 0600 when missing). Returns 0, 11 for a user the node does not have,
// 22 for a password of more than 255 bytes or with a NUL byte, or a file error.
int16_t AUTH_SET_PASSWORD(const std::string& user, const char* password, size_t length);

// Clears memory that held a secret (the compiler may not drop it).
void AUTH_CLEAR(void* p, size_t n);
