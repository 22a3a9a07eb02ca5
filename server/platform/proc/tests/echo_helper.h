// Starting the echo program in a test's node.
#pragma once

#include <string>

#include "platform/proc/proc.h"
#include "testing/proc_fixture.h"

// Creates the echo program (waited), named when name is not empty, and writes
// its startup sequence with the text. Returns the creation error; *handle and
// *descriptor the new process's.
inline int16_t start_echo(const TestProcNode& node, const std::string& name, int16_t* handle,
                          std::string* descriptor = nullptr, const std::string& text = "") {
  node.add_program("$SYSTEM.SYSTEM.ECHO", KAVO_ECHO_PATH);
  int16_t detail = 0, dlen = 0;
  char desc[64];
  int16_t err = PROCESS_CREATE_("$SYSTEM.SYSTEM.ECHO", 19, nullptr, 0, nullptr, 0, nullptr, 0, -1, -1, handle,
                                &detail, name.empty() ? 0 : 1, name.data(), static_cast<int16_t>(name.size()), desc,
                                sizeof desc, &dlen);
  if (err != 0) return err;
  if (descriptor) descriptor->assign(desc, static_cast<size_t>(dlen));
  char st[594];
  int sl = PLAT_BUILD_STARTUP_MSG(st, "$DATA.KAVO", "$HOME", "$HOME", text.c_str());
  return PLAT_SEND_STARTUP_SEQUENCE(desc, dlen, st, sl, nullptr, nullptr, 0, nullptr, 0);
}
