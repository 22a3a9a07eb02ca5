// The node's simulated state (see sim.h).
#include "platform/sim/sim.h"

#include <fstream>
#include <sstream>

#include "platform/node/node.h"

namespace {

// Reads a subsystem's state text from the current node's folder; this check refuses names with '/'
// or '.' before a path is built from them.
bool plain_word(const std::string& s) {
  if (s.empty() || s.size() > 32) return false;
  for (char c : s)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
      return false;
  return true;
}

}  // namespace

bool PLAT_SIM_STATE_READ(const std::string& subsystem, std::string* text) {
  // Cleared first, so that each false return leaves an empty text.
  text->clear();
  if (!plain_word(subsystem)) return false;
  std::ifstream in(NODE_CURRENT().root + "/sim/" + subsystem);
  if (!in) return false;
  std::stringstream all;
  all << in.rdbuf();
  *text = all.str();
  return true;
}
