// Prints the creation time (Julian, microseconds) that a process of the node
// reads for a PIN (the node of KAVO_NODE): the process information tests run
// it as another reader of the node, one that has read nothing before.
#include <cstdio>
#include <cstdlib>

#include "platform/base/bigendian.h"
#include "platform/proc/procinfo.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kavo-creation-probe PIN\n");
    return 2;
  }
  int16_t pin = static_cast<int16_t>(std::atoi(argv[1]));
  const int16_t attrs[] = {53};
  int16_t buf[8], len = 0, detail = 0;
  if (PROCESS_GETINFOLIST_(-1, &pin, nullptr, 0, nullptr, attrs, 1, buf, 8, &len, &detail) != PI_OK) return 1;
  std::printf("%lld\n", static_cast<long long>(be_get_i64(buf, 0)));
  return 0;
}
