// The process detail request (203) on the real server family as the host
// holds more and more open descriptors: for each count given (default
// 0 25000 50000 100000), processes of this program hold that many open, and
// 203 for a child holding six files of the node is asked with two resends a
// second apart. One line per count: the host's descriptors, the time of
// each reply after the first (request to reply), and the descriptors of the
// general server that measured at the last reply; then the time of the
// listing of the openers (317) of the six files ("$DATA.APP.*", through to
// its last block) and the rows it gave.
//   pdetail_bench [counts...]
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "collect/tests/pdetail_family.h"
#include "collect/tests/req_tool_blocks.h"
#include "platform/proc/procinfo.h"
#include "testing/kavo_server.h"
#include "testing/node_fixture.h"
#include "testing/proc_fixture.h"

using namespace pdfamily;

int main(int argc, char** argv) {
  std::vector<long> counts;
  for (int i = 1; i < argc; ++i) counts.push_back(std::atol(argv[i]));
  if (counts.empty()) counts = {0, 25000, 50000, 100000};
  TestProcNode node("BACKEND cpu real\nBACKEND process real\nBACKEND file real\n");
  for (int f = 0; f < 6; ++f) node.write_file("vol/DATA/APP/F" + std::to_string(f), "data");
  uint16_t port = TEST_FREE_PORT();
  TEST_KAVO_SERVER server;
  std::string log = node.root() + "/kavo-server.log";
  std::string started = server.start(KAVO_SERVER_SCRIPT, KAVO_BUILD_DIR, node.root(), port, log,
                                     node.root() + "/log/home.txt", {"--conf", "interval 5"});
  if (!started.empty()) {
    std::fprintf(stderr, "pdetail_bench: the family did not start: %s\n", started.c_str());
    return 1;
  }
  std::string probe = "'" + std::string(KAVO_REQUEST_PATH) + "' --port " + std::to_string(port) +
                      " --code 382 --wait 15000 2>&1";
  for (int i = 0; i < 120 && reqtool::blocks_of(TEST_COMMAND_OUTPUT(probe)).empty(); ++i) usleep(500000);
  pid_t child = fork();
  if (child == 0) {
    for (int f = 0; f < 6; ++f) open((node.root() + "/vol/DATA/APP/F" + std::to_string(f)).c_str(), O_RDONLY);
    alarm(3600);
    for (;;) pause();
  }
  usleep(200000);
  const std::string who = std::to_string(PI_CPU_OF_PID(child)) + "," + std::to_string(PI_PIN_OF_PID(child));
  // 317 for the six files: the resolve level and the pattern.
  std::string openers(49, ' ');
  openers.replace(0, 12, "1$DATA.APP.*");
  std::ofstream(node.root() + "/openers.txt", std::ios::binary) << openers;
  const std::string list317 = "'" + std::string(KAVO_REQUEST_PATH) + "' --port " + std::to_string(port) +
                              " --code 317 --file '" + node.root() + "/openers.txt' --wait 120000 --continue 100 2>&1";
  std::printf("%10s %10s %10s %10s %12s %10s %8s\n", "held", "host fds", "reply 2 s", "reply 3 s", "server fds",
              "317 s", "openers");
  for (long n : counts) {
    HOLDERS holders;
    if (!holders.hold(n)) {
      std::printf("%10ld could not be held\n", n);
      continue;
    }
    const long host = host_descriptors();
    std::vector<DETAIL_MEASUREMENT> had = detail_measurements(node.root());
    int server_fds = -1;
    auto at_reply = [&](int r) {
      if (r != 3) return;
      for (const DETAIL_MEASUREMENT& m : detail_measurements(node.root())) {
        bool old = false;
        for (const DETAIL_MEASUREMENT& h : had) old = old || h.control == m.control;
        if (!old) server_fds = descriptors_of(m.owner);
      }
    };
    DETAIL_RUN run = ask_detail(KAVO_REQUEST_PATH, port, node.root() + "/params.txt", who, 2, at_reply);
    double r2 = run.resend_seconds.size() > 0 ? run.resend_seconds[0] : -1;
    double r3 = run.resend_seconds.size() > 1 ? run.resend_seconds[1] : -1;
    const auto asked = std::chrono::steady_clock::now();
    const std::vector<reqtool::BLOCK> rows = reqtool::blocks_of(TEST_COMMAND_OUTPUT(list317));
    const double s317 = std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
    std::printf("%10ld %10ld %10.3f %10.3f %12d %10.3f %8zu\n", n, host, r2, r3, server_fds, s317,
                rows.empty() ? size_t{0} : rows.size() - 1);
    std::fflush(stdout);
  }
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  server.stop();
  return 0;
}
