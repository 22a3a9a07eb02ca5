// A Measure window's blocks as the client reads them, for the family tests
// of the Measure requests: the screen's re-send of a block, and the rest of
// a window's rows after the reply that began them.
#pragma once

#include <string>
#include <vector>

#include "core/tests/family_fixture.h"
#include "wire/wire_header.h"

namespace familytest {

// The screen's re-send: the block's first 200 bytes with its context reference.
inline std::string resend(const std::string& block) {
  std::string q = block.substr(0, 200) + "<";
  q.replace(0, 6, digits(static_cast<long>(q.size()), 6));
  return q;
}

// The block of a reply that says more rows are to come (its AIO flag), the
// one whose header asks for them: the reply's first, when the server packed
// several blocks into it. nullptr when the window is whole.
inline const std::string* more_to_come(const std::vector<std::string>& reply) {
  for (const std::string& b : reply)
    if (b.size() > HS_FLAG_AIO && b[HS_ERROR_INDICATOR] == '0' &&
        (b[HS_FLAG_AIO] == Const_kavo_aio_continue || b[HS_FLAG_AIO] == Const_kavo_aio_request_again ||
         b[HS_FLAG_AIO] == Const_kavo_aio_request_againf))
      return &b;
  return nullptr;
}

// The rest of a window's rows after the reply that began them (blocks):
// every block up to and with the final one, asked for through the block
// that says more are to come, as the client echoes it. last: the final
// block.
inline std::vector<std::string> window_rest(FamilyRun& run, std::vector<std::string> blocks, std::string& last) {
  std::vector<std::string> all = blocks;
  for (const std::string* b = more_to_come(blocks); b != nullptr && all.size() < 400; b = more_to_come(blocks)) {
    blocks = run.ask_blocks(resend(*b));
    if (blocks.empty()) break;
    all.insert(all.end(), blocks.begin(), blocks.end());
  }
  if (!all.empty()) last = all.back();
  return all;
}

}  // namespace familytest
