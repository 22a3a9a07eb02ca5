// kavo-probe fileinfo: items of a disk file by name (FILE_GETINFOLISTBYNAME_).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/base/bigendian.h"
#include "platform/files/fileinfo.h"
#include "platform/probe/probe.h"

namespace {

// Asks FILE_GETINFOLISTBYNAME_ for the given item numbers, or a default set, and dumps the answer
// as 16-bit words with their offsets. Items wider than a word thus appear as several rows.
int cmd_fileinfo(const std::vector<std::string>& args) {
  if (args.empty()) {
    std::fprintf(stderr, "usage: kavo-probe fileinfo NAME [ITEM...]\n");
    return 2;
  }
  std::vector<int16_t> items;
  for (size_t i = 1; i < args.size(); ++i) items.push_back(static_cast<int16_t>(std::atoi(args[i].c_str())));
  if (items.empty()) items = {41, 42, 43, 45, 46, 50, 51, 52, 53, 59, 75, 136, 137};
  char res[4096];
  int16_t len = 0, err_item = -1;
  int16_t e = FILE_GETINFOLISTBYNAME_(args[0].c_str(), static_cast<int16_t>(args[0].size()), items.data(),
                                      static_cast<int16_t>(items.size()), res, sizeof res, &len, &err_item);
  std::printf("error %d", e);
  // err_item is an index into items, not an item number, and stays -1 unless the call sets it.
  if (err_item >= 0) std::printf(" at item %d", items[static_cast<size_t>(err_item)]);
  std::printf(", %d bytes\n", len);
  // Only whole words are printed: with a length of 5 the rows are 0 and 2, and the last byte is
  // left out.
  for (int16_t off = 0; off + 1 < len; off += 2) std::printf("%5d: %6d  0x%04x\n", off, be_get_i16(res, off), be_get_u16(res, off));
  // Error 2 also ends with exit code 0.
  return e == 0 || e == 2 ? 0 : 1;
}

PROBE_COMMAND reg("fileinfo", "NAME [ITEM...]  items of a disk file by name", cmd_fileinfo);

}  // namespace
