#include "testing/proc_fixture.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "platform/node/node.h"
#include "platform/proc/registry.h"

namespace fs = std::filesystem;

TestProcNode::TestProcNode(const std::string& extra_conf, const std::string& node_name)
    : TestNode(extra_conf, node_name) {}

TestProcNode::~TestProcNode() {
  std::string err;
  // The registry read is the node's: make it current again (another node of
  // the test may have been made current since).
  if (NODE_SET_CURRENT(root(), &err) == 0) stop_all();
}

void TestProcNode::add_program(const std::string& program_file, const std::string& exe_path) const {
  // $VOL.SUBVOL.FILE
  std::string s = program_file.substr(1);
  size_t a = s.find('.'), b = s.find('.', a + 1);
  if (a == std::string::npos || b == std::string::npos) throw std::runtime_error("bad program file name");
  fs::path dir = fs::path(root()) / "vol" / s.substr(0, a) / s.substr(a + 1, b - a - 1);
  fs::create_directories(dir);
  fs::path link = dir / s.substr(b + 1);
  std::error_code ec;
  fs::remove(link, ec);
  fs::create_symlink(exe_path, link);
}

int TestProcNode::run(const std::string& command, std::string* out) const {
  std::string cmd = "KAVO_NODE='" + root() + "' " + command;
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return -1;
  std::string text;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
  int st = pclose(p);
  if (out) *out = text;
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

int TestProcNode::stop_all() const {
  int n = 0;
  for (const PLAT_PROC_REC& r : PLAT_PROC_LIST())
    if (r.pid != getpid() && PLAT_PROC_KILL(r, 2000) == 0) ++n;
  return n;
}
