// kavo-ftpd: the node's FTP service ($SYSTEM.SYSTEM.FTPSERV).
//
//   kavo-ftpd [--port N]
//
// Without --port the port is the startup text (kavo-run ... FTPSERV N).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/ftp/ftp.h"
#include "platform/proc/proc.h"

// Takes the port from --port or, when that gave none, from the process's startup text, then hands
// it to FTP_SERVE, whose result becomes the exit status. Bad arguments or a bad port exit with 2.
int main(int argc, char** argv) {
  std::string port_text;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--port") == 0 && i + 1 < argc) port_text = argv[++i];
    else {
      std::fprintf(stderr, "usage: kavo-ftpd [--port N]\n");
      return 2;
    }
  }
  if (port_text.empty()) {
    char text[600];
    int16_t n = SMU_STARTUP_GETTEXT_("STRING", 6, text, sizeof text - 1);
    if (n > 0) port_text.assign(text, static_cast<size_t>(n));
    while (!port_text.empty() && port_text.back() == ' ') port_text.pop_back();
    while (!port_text.empty() && port_text.front() == ' ') port_text.erase(0, 1);
  }
  char* end = nullptr;
  long port = port_text.empty() ? 0 : std::strtol(port_text.c_str(), &end, 10);
  // Empty text gives port 0 with end still null, so the range test refuses it. "80x" parses as 80
  // but leaves end at the x.
  if (port < 1 || port > 65535 || (end && *end)) {
    std::fprintf(stderr, "kavo-ftpd: no port given (a number 1 to 65535)\n");
    return 2;
  }
  return FTP_SERVE(static_cast<uint16_t>(port));
}
