// kavo-probe edit NAME: the lines of an EDIT file of the node, numbered.
#include <cstdio>
#include <string>

#include "platform/io/fileio.h"
#include "platform/probe/probe.h"

namespace {

// Opens the named file for reading, prepares it with EDITREADINIT and prints what EDITREAD returns
// until it gives a negative result. The exit code is 2 for a missing name, 1 for an error and 0
// otherwise.
int cmd_edit(const std::vector<std::string>& args) {
  if (args.empty()) {
    std::fprintf(stderr, "usage: kavo-probe edit $VOL.SUBVOL.FILE\n");
    return 2;
  }
  const std::string& name = args[0];
  int16_t fn = -1;
  int16_t err = FILE_OPEN_(name.data(), static_cast<int16_t>(name.size()), &fn, PLAT_ACCESS_READ);
  if (err != 0) {
    std::fprintf(stderr, "cannot open %s: error %d\n", name.c_str(), err);
    return 1;
  }
  int16_t r = EDITREADINIT(fn, 2048);
  if (r < 0) {
    std::fprintf(stderr, "EDITREADINIT: %d\n", r);
    return 1;
  }
  char line[240];
  int32_t seq = 0;
  // seq counts thousandths, so 1500 prints as 1.500. r is the line's length and bounds the print;
  // -1 ends the loop quietly, anything lower is reported below.
  while ((r = EDITREAD(fn, line, 239, &seq)) >= 0)
    std::printf("%5d.%03d %.*s\n", seq / 1000, seq % 1000, r, line);
  FILE_CLOSE_(fn);
  if (r < -1) {
    std::fprintf(stderr, "EDITREAD: %d\n", r);
    return 1;
  }
  return 0;
}

PROBE_COMMAND reg("edit", "NAME                  the lines of an EDIT file", cmd_edit);

}  // namespace
