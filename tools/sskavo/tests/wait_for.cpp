// What the screen saver's tests wait with.
#include "tools/sskavo/tests/wait_for.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace sskavo_test {

bool WaitFor(const std::function<bool()>& done, int ms) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

}  // namespace sskavo_test
