// The node's simulated state: the subsystems that Linux has no counterpart
// of keep their state in the node folder, one text file per subsystem
// (sim/<subsystem>). Their stand-ins and the tasks that report on them read
// it through here, never by opening the file themselves.
#pragma once

#include <string>

// The state text of a subsystem ("tmf", ...) of the current node: true and
// the text, or false (and an empty text) when the node has none. A name
// that is not one plain word (letters, digits, '-', '_') reads none.
bool PLAT_SIM_STATE_READ(const std::string& subsystem, std::string* text);
