// kavo-msg: opens a process by name (with a qualifier: $KAVO.#VADARU),
// write-reads it with the text, prints the reply.
//   kavo-msg [--node DIR] NAME TEXT...
// Exit status 0, or 1 with the error on standard error.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/io/fileio.h"
#include "platform/proc/tools/tool_common.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!tool_node(args)) return 2;
  if (args.empty()) {
    std::fprintf(stderr, "usage: kavo-msg [--node DIR] NAME [TEXT...]\n");
    return 2;
  }
  std::string text;
  for (size_t i = 1; i < args.size(); ++i) text += (i > 1 ? " " : "") + args[i];
  int16_t fn = -1;
  int16_t err = FILE_OPEN_(args[0].data(), static_cast<int16_t>(args[0].size()), &fn);
  if (err != 0) {
    std::fprintf(stderr, "kavo-msg: open %s: error %d\n", args[0].c_str(), err);
    return 1;
  }
  std::vector<char> buf(57344);
  std::copy(text.begin(), text.end(), buf.begin());
  int32_t n = 0;
  if (WRITEREADX(fn, buf.data(), static_cast<int32_t>(text.size()), static_cast<int32_t>(buf.size()), &n) !=
      PLAT_CCE) {
    FILE_GETINFO_(fn, &err);
    std::fprintf(stderr, "kavo-msg: write-read %s: error %d\n", args[0].c_str(), err);
    return 1;
  }
  std::fwrite(buf.data(), 1, static_cast<size_t>(n), stdout);
  if (n > 0 && buf[static_cast<size_t>(n - 1)] != '\n') std::fputc('\n', stdout);
  FILE_CLOSE_(fn);
  return 0;
}
