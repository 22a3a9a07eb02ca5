// kavo-probe io: the completion wait and timers of this process.
//   io wait CS          post a read on $RECEIVE and wait CS centiseconds for it
//   io timer CS [P1]    set a timer and read its expiry message from $RECEIVE
//   io none             wait on any file with nothing outstanding
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/io/fileio.h"
#include "platform/probe/probe.h"

namespace {

int16_t error_of(int16_t filenum) {
  int16_t e = 0;
  FILE_GETINFO_(filenum, &e);
  return e;
}

int cmd_io(const std::vector<std::string>& args) {
  std::string sub = args.empty() ? "" : args[0];
  int16_t fn = -1;
  if (sub == "none") {
    auto t0 = std::chrono::steady_clock::now();
    int16_t cc = AWAITIOX(&fn);
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("AWAITIOX(-1): file %d, condition code %d, error %d, after %.3f s\n", fn, cc, error_of(-1), s);
    return 0;
  }
  if ((sub != "wait" && sub != "timer") || args.size() < 2) {
    std::fprintf(stderr, "usage: kavo-probe io wait CS | io timer CS [P1] | io none\n");
    return 2;
  }
  long cs = std::strtol(args[1].c_str(), nullptr, 10);
  if (FILE_OPEN_("$RECEIVE", 8, &fn, 0, 0, 1, 1) != 0) {
    std::fprintf(stderr, "cannot open $RECEIVE: error %d\n", error_of(-1));
    return 1;
  }
  int16_t timer_tag = 0;
  if (sub == "timer") {
    auto p1 = static_cast<int16_t>(args.size() > 2 ? std::strtol(args[2].c_str(), nullptr, 10) : 0);
    int16_t cc = SIGNALTIMEOUT(static_cast<int32_t>(cs), p1, 0, &timer_tag);
    std::printf("SIGNALTIMEOUT(%ld, %d): condition code %d, tag %d\n", cs, p1, cc, timer_tag);
    if (cc != PLAT_CCE) return 1;
  }
  char buf[64];
  READUPDATEX(0, buf, sizeof buf, nullptr, 1);
  auto t0 = std::chrono::steady_clock::now();
  int32_t count = 0, tag = 0;
  int16_t cc = AWAITIOX(&fn, nullptr, &count, &tag, sub == "wait" ? static_cast<int32_t>(cs) : -1);
  double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("AWAITIOX(0): file %d, condition code %d, error %d, count %d, tag %d, after %.3f s\n", fn, cc,
              error_of(0), count, tag, s);
  int16_t number = 0, p1 = 0;
  intptr_t p2 = 0;
  int32_t mtag = 0;
  if (cc != PLAT_CCE && error_of(0) == 6 && PLAT_TIMEOUT_MSG_DECODE(buf, count, &number, &p1, &p2, &mtag)) {
    std::printf("system message %d: parameter 1 %d, parameter 2 %ld, tag %d\n", number, p1, static_cast<long>(p2),
                mtag);
    REPLYX();
  }
  FILE_CLOSE_(0);
  return 0;
}

PROBE_COMMAND reg("io", "wait CS | timer CS [P1] | none   the completion wait and timers", cmd_io);

}  // namespace
