// kavo-page: reads one status page of a server process and prints its title
// and lines.
//   kavo-page '$KAVO' [PAGE]      (PAGE 6: the program's page 1, 7: page 2)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/base/bigendian.h"
#include "platform/io/fileio.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: kavo-page $NAME [PAGE]\n");
    return 2;
  }
  std::string name = std::string(argv[1]) + ".#VADARU";
  int16_t page = static_cast<int16_t>(argc > 2 ? std::atoi(argv[2]) : 1);
  int16_t f = -1;
  int16_t err = FILE_OPEN_(name.data(), static_cast<int16_t>(name.size()), &f);
  if (err != 0) {
    std::fprintf(stderr, "kavo-page: open %s: error %d\n", name.c_str(), err);
    return 1;
  }
  char buf[1600] = {};
  be_put_i16(buf, 0, 9);
  be_put_i16(buf, 2, page);
  be_put_i16(buf, 6, 1);
  int32_t n = 0;
  WRITEREADX(f, buf, 68, 1504, &n);
  FILE_GETINFO_(f, &err);
  if (err != 0 || n < 1504) {
    std::fprintf(stderr, "kavo-page: error %d, %d bytes\n", err, n);
    return 1;
  }
  std::printf("%.30s\n", buf + 68);
  for (int k = 0; k < 18; ++k) std::printf("%.76s\n", buf + 134 + 76 * k);
  return 0;
}
