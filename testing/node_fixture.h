// A node folder for one test: made in a fresh temporary folder, made the
// current node of the test process (and KAVO_NODE for the processes it
// starts), removed again when the fixture goes.
#pragma once

#include <string>

class TestNode {
 public:
  // extra_conf: node.conf lines added after the defaults (they may repeat a
  // keyword; the later line wins for single-valued keywords).
  explicit TestNode(const std::string& extra_conf = "", const std::string& node_name = "\\TEST1");
  ~TestNode();
  TestNode(const TestNode&) = delete;
  TestNode& operator=(const TestNode&) = delete;

  const std::string& root() const { return root_; }
  // Writes a file below the node folder (relative path), making its folders.
  void write_file(const std::string& rel, const std::string& text) const;

 private:
  std::string root_;
  std::string saved_env_;
  bool had_env_ = false;
};

// Runs a shell command of the test and gives what it printed on standard
// output (empty when it cannot be started).
std::string TEST_COMMAND_OUTPUT(const std::string& command);
