// What the listing tests share about volume statistics (318): the storage
// state file's line for $DATA and the figures it gives, and the node's
// control point answering in the test process.
#pragma once

#include <string>
#include <vector>

#include "collect/req_tcpip.h"
#include "subsys/znet/znet.h"
#include "util/ut_spi.h"
#include "wire/layouts/wire_layouts.h"

namespace reqtest {

// $DATA with 4096 KB of cache, 1.50 writes per control point, and four
// groups of 14 figures: group g's figure i is 100 (g + 1) + i.
inline std::string STORAGE_CACHE_LINE() {
  std::string line = "$DATA 4096 150";
  for (int g = 0; g < 4; ++g)
    for (int i = 0; i < 14; ++i) line += " " + std::to_string(100 * (g + 1) + i);
  return line + "\n";
}

// Some of the fields that line gives, by section.
struct CACHE_FIGURE {
  const WIRE_FIELD& field;
  int section;
  const char* value;
};
inline const std::vector<CACHE_FIGURE>& CACHE_FIGURES() {
  static const std::vector<CACHE_FIGURE> f = {
      {L318::TOTAL_CACHE_KB, 0, "0000000000000004096"}, {L318::WRITES_PER_CP, 0, "00000000000000001.50"},
      {L318::BLOCK_SIZE, 0, "0000000512"},              {L318::BLOCKS_REQUESTED, 1, "0000000000000000200"},
      {L318::PCT_HITS, 2, "00305"},                     {L318::AUDIT_FORCES, 3, "0000000000000000413"}};
  return f;
}

// While it lives, the control point's answers come from this process and
// its opens and closes always work.
class STORAGE_ANSWER_IN_PROCESS {
 public:
  STORAGE_ANSWER_IN_PROCESS() {
    SPI_UT_SET_EXCHANGE(exchange);
    REQ_TCPIP_HOOKS h;
    h.open = [](CONTEXT_CONTROL*, char*, const char*, int16_t, int16_t* file, int32_t) -> int16_t {
      *file = 7;
      return 0;
    };
    h.close = [](CONTEXT_CONTROL*, const char*, int16_t* file) { *file = -1; };
    REQ_TCPIP_SET_HOOKS(h);
  }
  ~STORAGE_ANSWER_IN_PROCESS() {
    SPI_UT_SET_EXCHANGE(nullptr);
    REQ_TCPIP_SET_HOOKS(REQ_TCPIP_HOOKS{});
  }
  STORAGE_ANSWER_IN_PROCESS(const STORAGE_ANSWER_IN_PROCESS&) = delete;
  STORAGE_ANSWER_IN_PROCESS& operator=(const STORAGE_ANSWER_IN_PROCESS&) = delete;

 private:
  static int16_t exchange(int16_t, char* buf, int32_t write_count, int32_t read_count, int32_t* count_read) {
    *count_read = ZNET_ANSWER(buf, write_count, read_count);
    return 0;
  }
};

}  // namespace reqtest
