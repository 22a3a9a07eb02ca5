// What the tests of the Expand provider share, in this folder and beside the
// simulated network (server/subsys/expand/tests): a provider source on a
// test's own hooks, a context started on it as the collector starts one,
// and the reply block a formatter writes for one record.
#pragma once

#include <cstring>
#include <string>

#include "collect/req_expand.h"
#include "wire/wire_header.h"

// A source on the hooks of a test; its I/O delay waits for nothing and it
// has no user.
inline EXPAND_SOURCE EXPAND_TEST_SOURCE(decltype(EXPAND_SOURCE::process_running) process_running,
                                        decltype(EXPAND_SOURCE::node_name) node_name,
                                        decltype(EXPAND_SOURCE::processor_type) processor_type,
                                        decltype(EXPAND_SOURCE::ldev_name) ldev_name,
                                        decltype(EXPAND_SOURCE::spi) spi,
                                        decltype(EXPAND_SOURCE::register_data) register_data,
                                        decltype(EXPAND_SOURCE::push) push) {
  return EXPAND_SOURCE{.process_running = process_running,
                       .node_name = node_name,
                       .processor_type = processor_type,
                       .ldev_name = ldev_name,
                       .spi = spi,
                       .delay = [](int32_t) {},
                       .register_data = register_data,
                       .push = push,
                       .user = nullptr};
}

// A provider context of the local node on the source, started as the
// collector starts it: its entities registered (when asked), then the
// nodes loaded. Given back with EXPAND_TEST_RELEASE.
inline EXPAND_CONTEXT* EXPAND_TEST_CONTEXT(const EXPAND_SOURCE& s, const char* local_node, const char* network,
                                           bool register_entities) {
  auto* ctx = new EXPAND_CONTEXT;
  EXPAND_CONTEXT_INIT(ctx, s, 1, local_node, network);
  if (register_entities) EXPAND_REGISTER_ENTITIES(ctx);
  EXPAND_LOAD_AMS_NODES(ctx);
  return ctx;
}

inline void EXPAND_TEST_RELEASE(EXPAND_CONTEXT* ctx) {
  EXPAND_CONTEXT_RELEASE(ctx);
  delete ctx;
}

// The block of `length` bytes a formatter writes for a record (nullptr for
// a removal or a reset), behind the header of a reply to a 240-byte request.
inline std::string EXPAND_TEST_BLOCK(EXPAND_FORMATTER f, char action, int32_t item, const void* record,
                                     int32_t length) {
  std::string b(static_cast<size_t>(length), '\0');
  std::string request(240, ' ');
  std::memcpy(request.data(), "000240", 6);
  INIT_HEADER_RESPONSE_STD(b.data(), nullptr, request.data(), 240, static_cast<int16_t>(length), 240);
  f(action, item, -1, record, b.data());
  return b;
}
