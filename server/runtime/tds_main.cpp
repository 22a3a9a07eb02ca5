// The program entry of a program on the task runtime.
#include "runtime/tds.h"

int TDS_MAIN_ARGC = 0;
char** TDS_MAIN_ARGV = nullptr;

namespace {
[[noreturn]] void tds_start() { TDS_INITIALIZE(); }
}  // namespace

int main(int argc, char** argv) {
  TDS_MAIN_ARGC = argc;
  TDS_MAIN_ARGV = argv;
  tds_start();
}
