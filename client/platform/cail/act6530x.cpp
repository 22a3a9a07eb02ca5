// The 6530 emulation control module of this project (act6530x.ocx): its
// self-registration and its version text. The terminal it stands for is the
// VT100 terminal of client/platform in conversational mode, not a 6530
// block-mode terminal.
#include <dlfcn.h>

#include <QFileInfo>
#include <QString>

#include "client/platform/kavo_cail.h"

#ifndef KAVO_CAIL_VERSION
#define KAVO_CAIL_VERSION "1, 0, 0, 1"
#endif

extern "C" __attribute__((visibility("default"))) const char* KavoCailFileVersion() { return KAVO_CAIL_VERSION; }

// Writes the class entry with this module's own absolute path; 0 when done.
extern "C" __attribute__((visibility("default"))) long DllRegisterServer() {
#ifdef KAVO_CAIL_FAIL_REGISTER
  return 1;  // a module whose registration fails, for the tests
#else
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&DllRegisterServer), &info) == 0 || !info.dli_fname) return 2;
  const QString self = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absoluteFilePath();
  return KavoClassesWrite(kKavoCailClassKey, "@", self) ? 0 : 3;
#endif
}
