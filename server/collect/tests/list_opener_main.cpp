// kavo-listopener: a node process that holds the disk file named in its
// startup text open for writing only, for the openers listing of the
// family test, and then stays until it is stopped.
//   kavo-run --name '$WOPN' '$SYSTEM.SYSTEM.LISTOPEN' '$DATA.PLAIN.GAMMA'
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/base/errors.h"
#include "platform/io/fileio.h"
#include "platform/proc/proc.h"

int main() {
  char name[64] = {};
  const int16_t n = SMU_STARTUP_GETTEXT_("STRING", 6, name, sizeof name - 1);
  if (n <= 0) {
    std::fprintf(stderr, "kavo-listopener: no file name in the startup text\n");
    return 2;
  }
  int16_t file = -1;
  if (int16_t e = FILE_OPEN_(name, n, &file, 2)) {
    std::fprintf(stderr, "kavo-listopener: cannot open %s: error %d\n", name, e);
    return 1;
  }
  int16_t rcv = -1;
  if (FILE_OPEN_("$RECEIVE", 8, &rcv, 0, 0, 0, 8) != FEOK) return 1;
  std::vector<char> buf(4096);
  for (;;) {
    int32_t got = 0;
    READUPDATEX(rcv, buf.data(), static_cast<int32_t>(buf.size()), &got);
    REPLYX(nullptr, 0, nullptr, -1);
  }
}
