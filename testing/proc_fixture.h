// A node folder for tests that start real processes: program files linked
// into the node, tools run from the shell, and a teardown that stops every
// process registered in this node (and only those) before the folder goes.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "testing/node_fixture.h"

class TestProcNode : public TestNode {
 public:
  explicit TestProcNode(const std::string& extra_conf = "", const std::string& node_name = "\\TEST1");
  ~TestProcNode();

  // Makes a program file of the node: "$SYSTEM.SYSTEM.ECHO" becomes a
  // symlink vol/SYSTEM/SYSTEM/ECHO to the executable.
  void add_program(const std::string& program_file, const std::string& exe_path) const;
  // Runs a shell command line with KAVO_NODE set to this node; returns its
  // exit status, standard output in *out.
  int run(const std::string& command, std::string* out = nullptr) const;
  // Stops every live process registered in this node except the calling one.
  // Returns how many it stopped.
  int stop_all() const;
  // Starts the monitor server's main process $KAVO of this node through the
  // launcher run_path, with a configuration file $DATA.KAVO.CONF that listens
  // on port with 5-second intervals (and the conf lines after), the node
  // clock four times as fast (an interval every 1.25 s; clock_scale another
  // speed) and its home terminal written to home; options go to the
  // launcher (e.g. "--param 'BACKUPCPU=1'"). True once that says "Started - "
  // (within 20 s). A node with the program $SYSTEM.SYSTEM.ZNET gets its $ZNET
  // started first.
  bool start_kavo(const std::string& run_path, uint16_t port, const std::string& home,
                  const std::string& conf = "", double clock_scale = 4, const std::string& options = "") const;
};

// The live processes (zombies left out) started with this node in their
// environment, KAVO_NODE=root: every process of a family inherits it,
// registered or not yet. The test process itself is left out.
std::vector<pid_t> TEST_NODE_PIDS(const std::string& root);

// A port that no socket holds now on any address, outside the range the
// kernel hands out on its own (so that no client socket takes it meanwhile)
// and different for tests that run at once; 0 when none could be had.
uint16_t TEST_FREE_PORT();

// The path of the running test program.
std::string TEST_OWN_EXE();
