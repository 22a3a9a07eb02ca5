// kavo-probe passwd / logon: set a user's password in the node's password
// file, and try a logon. The password is read from standard input (without
// echo on a terminal), never from the command line, and is cleared after use.
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/auth/auth.h"
#include "platform/base/errors.h"
#include "platform/probe/probe.h"

namespace {

// Reads one line into buf (NUL-terminated, without its newline); returns its length or -1.
int read_secret(const char* prompt, char* buf, size_t size) {
  bool tty = isatty(STDIN_FILENO);
  termios old{};
  if (tty) {
    std::fprintf(stderr, "%s", prompt);
    tcgetattr(STDIN_FILENO, &old);
    termios quiet = old;
    quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
  }
  size_t n = 0;
  int c;
  bool ok = true;
  while ((c = std::getchar()) != EOF && c != '\n') {
    if (n + 1 >= size) ok = false;
    else buf[n++] = static_cast<char>(c);
  }
  buf[n] = '\0';
  if (tty) {
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &old);
    std::fprintf(stderr, "\n");
  }
  if (!ok || (n == 0 && c == EOF)) {
    AUTH_CLEAR(buf, size);
    return -1;
  }
  return static_cast<int>(n);
}

int cmd_passwd(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    std::fprintf(stderr, "usage: kavo-probe passwd GROUP.USER   (password on standard input)\n");
    return 2;
  }
  char pw[257];
  int n = read_secret("password: ", pw, sizeof pw);
  if (n <= 0) {
    std::fprintf(stderr, "kavo-probe: no password given\n");
    return 2;
  }
  int16_t e = AUTH_SET_PASSWORD(args[0], pw, static_cast<size_t>(n));
  AUTH_CLEAR(pw, sizeof pw);
  if (e == FENOTFOUND) std::fprintf(stderr, "kavo-probe: the node has no user %s\n", args[0].c_str());
  else if (e != FEOK) std::fprintf(stderr, "kavo-probe: cannot set the password: error %d\n", e);
  else std::printf("password of %s set\n", args[0].c_str());
  return e == FEOK ? 0 : 1;
}

int cmd_logon(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    std::fprintf(stderr, "usage: kavo-probe logon GROUP.USER   (password on standard input)\n");
    return 2;
  }
  int16_t state[4] = {0, 0, 0, 0};
  int16_t detail = 0;
  int16_t status = USER_AUTHENTICATE_(args[0].data(), static_cast<int16_t>(args[0].size()), 0x016D, state, &detail);
  std::printf("step 1: status %d detail %d\n", status, detail);
  if (status != AUTH_STATUS_CONTINUE || detail != AUTH_DETAIL_SEND_PASSWORD) return 1;
  char pw[257];
  int n = read_secret("password: ", pw, sizeof pw);
  if (n < 0) n = 0;
  status = USER_AUTHENTICATE_(pw, static_cast<int16_t>(n), 0x016D, state, &detail);
  AUTH_CLEAR(pw, sizeof pw);
  std::printf("step 2: status %d detail %d (%s)\n", status, detail, status == 0 ? "accepted" : "rejected");
  return status == 0 ? 0 : 1;
}

PROBE_COMMAND reg("passwd", "GROUP.USER       set a user's password (read from standard input)", cmd_passwd);

}  // namespace

// The logon subcommand shares the secret reader; registered here.
namespace {
PROBE_COMMAND reg_logon("logon", "GROUP.USER        check a logon (password read from standard input)", cmd_logon);
}
