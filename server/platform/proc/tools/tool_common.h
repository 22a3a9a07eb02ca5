// What the process tools share: the --node option.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/node/node.h"

// Takes "--node DIR" from the front of args (else KAVO_NODE) and makes that
// node current. False with a message when there is none.
inline bool tool_node(std::vector<std::string>& args) {
  std::string root;
  if (args.size() >= 2 && args[0] == "--node") {
    root = args[1];
    args.erase(args.begin(), args.begin() + 2);
  } else if (const char* e = std::getenv("KAVO_NODE")) {
    root = e;
  }
  if (root.empty()) {
    std::fprintf(stderr, "no node: give --node DIR or set KAVO_NODE\n");
    return false;
  }
  std::string err;
  if (NODE_SET_CURRENT(root, &err) != 0) {
    std::fprintf(stderr, "%s\n", err.c_str());
    return false;
  }
  setenv("KAVO_NODE", NODE_CURRENT().root.c_str(), 1);
  return true;
}
