// The probe: a small shell tool whose subcommands exercise the platform
// calls, for tests and for people. Each subcommand is one source file in this
// folder that registers itself with a static PROBE_COMMAND object.
#pragma once

#include <string>
#include <vector>

using PROBE_FN = int (*)(const std::vector<std::string>& args);

struct PROBE_COMMAND {
  PROBE_COMMAND(const char* name, const char* usage, PROBE_FN fn);
};

// Loads the node named by --node or KAVO_NODE; prints the error and returns
// false when there is none.
bool probe_load_node(const std::string& node_option);
