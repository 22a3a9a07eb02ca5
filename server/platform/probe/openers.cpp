// kavo-probe openers / device: who has a disk file open (FILE_GETOPENINFO_),
// and what device a name stands for (DEVICE_GETINFOBYNAME_).
#include <cstdio>
#include <string>
#include <vector>

#include "platform/files/fileinfo.h"
#include "platform/probe/probe.h"

namespace {

// Answers two questions about a name: which processes have the file open, and what device it
// stands for. The openers are fetched one per call, with tag carrying the position from one call
// to the next, until the call reports the end. Both commands take exactly one name and return 2
// for wrong usage, 1 for an error and 0 otherwise.
int cmd_openers(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    std::fprintf(stderr, "usage: kavo-probe openers NAME\n");
    return 2;
  }
  const auto len = static_cast<int16_t>(args[0].size());
  int64_t tag = 0;
  int n = 0;
  for (;;) {
    int16_t h[10], access = 0, excl = 0, sync = 0, aid = 0, mask = 0, nl = 0;
    char name[48];
    int16_t e = FILE_GETOPENINFO_(args[0].c_str(), len, &tag, h, nullptr, &access, &excl, &sync, name, sizeof name,
                                  &nl, &aid, &mask);
    // 1 is the end of the list, not a failure: when the first call returns it, the command prints
    // 0 opener(s) and exits with 0.
    if (e == 1) break;
    if (e != 0) {
      std::printf("error %d\n", e);
      return 1;
    }
    // The casts to uint16_t stop a negative low word from spreading its sign over the high one:
    // words 1 and -1 give 131071.
    int32_t pid = (static_cast<int32_t>(static_cast<uint16_t>(h[3])) << 16) | static_cast<uint16_t>(h[4]);
    std::printf("%d,%d pid %d access %d exclusion %d sync %d user %d,%d as %.*s\n", h[1], h[2], pid, access, excl,
                sync, (aid >> 8) & 0xFF, aid & 0xFF, nl, name);
    ++n;
  }
  std::printf("%d opener(s)\n", n);
  return 0;
}

int cmd_device(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    std::fprintf(stderr, "usage: kavo-probe device NAME\n");
    return 2;
  }
  // Zeroed because the line below is printed after an error too.
  int16_t info[8] = {};
  int16_t e = DEVICE_GETINFOBYNAME_(args[0].c_str(), static_cast<int16_t>(args[0].size()), info);
  std::printf("error %d type %d subtype %d record length %d logical device %d\n", e, info[6], info[7], info[2],
              (static_cast<int32_t>(static_cast<uint16_t>(info[0])) << 16) | static_cast<uint16_t>(info[1]));
  return e == 0 ? 0 : 1;
}

PROBE_COMMAND reg_openers("openers", "NAME  the openers of a disk file, of every process of the node", cmd_openers);
PROBE_COMMAND reg_device("device", "NAME  the device type of a name (volume, file, process, $RECEIVE)", cmd_device);

}  // namespace
