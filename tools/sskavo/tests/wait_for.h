// What the screen saver's tests wait with.
#pragma once

#include <functional>

namespace sskavo_test {

// Runs the event loop until done() or ms have passed; false on the timeout.
bool WaitFor(const std::function<bool()>& done, int ms = 15000);

}  // namespace sskavo_test
