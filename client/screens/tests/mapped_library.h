// Whether a library is mapped in the test's own process (the tests of
// libraries loaded when first needed).
#pragma once

#include <QFile>

// Whether a library whose file name holds `name` is mapped in this process.
inline bool Mapped(const char* name) {
  QFile maps("/proc/self/maps");
  return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(name);
}
