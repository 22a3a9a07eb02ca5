// kavo-probe hometerm TEXT...: writes a line to the home terminal (the path
// in KAVO_HOMETERM, else standard error); with "read", reads one line back.
#include <cstdio>
#include <string>

#include "platform/io/fileio.h"
#include "platform/probe/probe.h"

namespace {

int cmd_hometerm(const std::vector<std::string>& args) {
  int16_t fn = -1;
  const char* name = PLAT_HOMETERM_NAME();
  int16_t err = FILE_OPEN_(name, static_cast<int16_t>(std::string(name).size()), &fn);
  if (err != 0) {
    std::fprintf(stderr, "cannot open the home terminal: error %d\n", err);
    return 1;
  }
  if (args.size() == 1 && args[0] == "read") {
    char buf[256];
    int32_t n = 0;
    int16_t cc = READX(fn, buf, sizeof buf, &n);
    int16_t e = 0;
    FILE_GETINFO_(fn, &e);
    std::printf("READX: condition code %d, error %d, line \"%.*s\"\n", cc, e, n, buf);
  } else {
    std::string text;
    for (size_t i = 0; i < args.size(); ++i) text += (i > 0 ? " " : "") + args[i];
    int32_t n = 0;
    int16_t cc = WRITEX(fn, text.data(), static_cast<int32_t>(text.size()), &n);
    std::printf("WRITEX: condition code %d, %d bytes\n", cc, n);
  }
  FILE_CLOSE_(fn);
  return 0;
}

PROBE_COMMAND reg("hometerm", "TEXT... | read    a line to or from the home terminal", cmd_hometerm);

}  // namespace
