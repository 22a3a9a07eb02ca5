// The probe's entry point: the table the subcommands register in, the usage
// text, the node folder option and the run of one subcommand.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/node/node.h"
#include "platform/proc/proc.h"
#include "platform/probe/probe.h"

namespace {

// Static PROBE_COMMAND objects in the command sources fill a map from name to function before main
// runs. main then takes its words from the command line or, without any, from the startup text,
// strips the node option and looks up the first word. The node is loaded only once the command is
// known, and the command's return value becomes the exit code.
struct Entry {
  const char* usage;
  PROBE_FN fn;
};

// The map is a local static, created by the first call, because C++ leaves the order of static
// constructors across source files open and a registration may run before this file's own statics.
std::map<std::string, Entry>& table() {
  static std::map<std::string, Entry> t;
  return t;
}

void usage() {
  std::fprintf(stderr, "usage: kavo-probe [--node DIR] COMMAND [ARGS]\ncommands:\n");
  for (const auto& [name, e] : table()) std::fprintf(stderr, "  %s %s\n", name.c_str(), e.usage);
}

}  // namespace

PROBE_COMMAND::PROBE_COMMAND(const char* name, const char* usage, PROBE_FN fn) { table()[name] = {usage, fn}; }

bool probe_load_node(const std::string& node_option) {
  std::string err;
  if (!node_option.empty()) {
    if (NODE_SET_CURRENT(node_option, &err) != 0) {
      std::fprintf(stderr, "%s\n", err.c_str());
      return false;
    }
    return true;
  }
  const char* env = std::getenv("KAVO_NODE");
  if (env == nullptr || *env == '\0') {
    std::fprintf(stderr, "no node: give --node DIR or set KAVO_NODE\n");
    return false;
  }
  if (NODE_SET_CURRENT(env, &err) != 0) {
    std::fprintf(stderr, "%s\n", err.c_str());
    return false;
  }
  return true;
}

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // Run as a process of the node (kavo-run PROGRAM TEXT...), the command
  // comes in the startup text, blank-separated.
  if (args.empty()) {
    char text[600];
    int16_t n = SMU_STARTUP_GETTEXT_("STRING", 6, text, sizeof text);
    std::string word;
    // The extra step at i == n closes the last word without reading text[n]. Empty words are
    // dropped, so two blanks in a row separate just like one, and a negative n leaves args empty.
    for (int16_t i = 0; i <= n; ++i) {
      if (i == n || text[i] == ' ') {
        if (!word.empty()) args.push_back(word);
        word.clear();
      } else {
        word += text[i];
      }
    }
  }
  std::string node;
  if (args.size() >= 2 && args[0] == "--node") {
    node = args[1];
    args.erase(args.begin(), args.begin() + 2);
  }
  if (args.empty() || args[0] == "help" || args[0] == "--help") {
    usage();
    return args.empty() ? 2 : 0;
  }
  auto it = table().find(args[0]);
  if (it == table().end()) {
    std::fprintf(stderr, "kavo-probe: unknown command %s\n", args[0].c_str());
    usage();
    return 2;
  }
  if (!probe_load_node(node)) return 2;
  args.erase(args.begin());
  return it->second.fn(args);
}
