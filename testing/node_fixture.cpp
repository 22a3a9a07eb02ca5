// A node folder for one test: made in a fresh temporary folder, made the
// current node of the test process (and KAVO_NODE for the processes it starts),
// removed again when the fixture goes.
#include "testing/node_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "platform/node/node.h"

namespace fs = std::filesystem;

TestNode::TestNode(const std::string& extra_conf, const std::string& node_name) {
  // mkdtemp replaces the six X's in place, so after the call templ holds the name of the folder it
  // made.
  std::string templ = (fs::temp_directory_path() / "kavo-node-XXXXXX").string();
  if (mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  root_ = templ;
  fs::create_directories(root_ + "/vol/SYSTEM/SYS00");
  fs::create_directories(root_ + "/vol/DATA");
  write_file("vol/SYSTEM/SYS00/RLSEID", "T01.00\n");
  write_file("node.conf",
             "NODE-NAME " + node_name +
                 "\n"
                 "NODE-NUMBER 7\n"
                 "SYSTEM-SERIAL 4711\n"
                 "VOLUME $SYSTEM\n"
                 "VOLUME $DATA\n"
                 "USER SUPER.SUPER 255,255 root\n"
                 "BACKEND cpu sim\nBACKEND memory sim\nBACKEND process sim\nBACKEND disk sim\n"
                 "BACKEND file sim\nBACKEND net sim\n" +
                 extra_conf + "\n");
  // The old value is copied before setenv replaces it; had_env_ keeps a variable that was set but
  // empty apart from one that was unset.
  if (const char* e = std::getenv("KAVO_NODE")) {
    had_env_ = true;
    saved_env_ = e;
  }
  setenv("KAVO_NODE", root_.c_str(), 1);
  std::string err;
  if (NODE_SET_CURRENT(root_, &err) != 0) throw std::runtime_error(err);
}

// Fixtures that overlap must go in reverse order of creation, since each puts back the KAVO_NODE
// it found.
TestNode::~TestNode() {
  if (had_env_)
    setenv("KAVO_NODE", saved_env_.c_str(), 1);
  else
    unsetenv("KAVO_NODE");
  // With an error_code, remove_all reports a failed removal there instead of throwing out of the
  // destructor.
  std::error_code ec;
  fs::remove_all(root_, ec);
}

// rel must not start with a slash: joining an absolute path would drop root_. An existing file is
// overwritten.
void TestNode::write_file(const std::string& rel, const std::string& text) const {
  fs::path p = fs::path(root_) / rel;
  fs::create_directories(p.parent_path());
  std::ofstream(p) << text;
}

std::string TEST_COMMAND_OUTPUT(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return out;
  // A line over 511 characters arrives in several pieces, which the appends join again.
  char buf[512];
  while (fgets(buf, sizeof buf, p)) out += buf;
  pclose(p);
  return out;
}
