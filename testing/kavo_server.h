// The monitor server started the way people start it (the kavo-server
// script) for a test: in a process group of its own, its output in a log,
// stopped with SIGTERM to that group.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

struct TEST_KAVO_SERVER {
  pid_t pid = -1;  // the script, leader of its group; -1 when not running
  // The family's node clock scale (KAVO_CLOCK_SCALE, tests only): above 1
  // every process of the family runs its timers and timestamps that many
  // times as fast, all from one epoch (the moment of start), so processes
  // started later by the family keep the same node time.
  double clock_scale = 1;
  // That epoch in real microseconds when not 0 (families that share one
  // node time, or a test whose own processes keep it).
  long long clock_epoch_us = 0;

  // Runs `bash script --node root --port port --build build [extra...]`
  // with its output in log and waits (60 s at most) until the home
  // terminal file home says "Started - ". Empty when started, else what
  // went wrong with the log's text.
  std::string start(const std::string& script, const std::string& build, const std::string& root, uint16_t port,
                    const std::string& log, const std::string& home, const std::vector<std::string>& extra = {});
  // SIGCONT (a stopped member ends too) and SIGTERM to the group; true when
  // the script ended within 30 s, else the group is killed.
  bool stop();
};
