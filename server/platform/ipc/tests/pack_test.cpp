// Packed frames: what a receiver takes is the frame that was sent, byte for
// byte, alone or in a bundle; a packed frame that does not unpack whole is
// nobody's frame, and nothing after it in its datagram is taken.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/bigendian.h"
#include "platform/ipc/ipc.h"
#include "platform/ipc/socket_parts.h"

using namespace socket_parts;

namespace {

std::string data_frame(size_t n) {
  std::string f(n, '\0');
  f[0] = static_cast<char>(PLAT_FRAME_DATA);
  f[3] = 2;
  return f;
}

// Every frame each_frame hands over, or "fault" when it said the datagram
// went wrong.
std::vector<std::string> taken(std::string datagram) {
  std::vector<std::string> got;
  bool ok = each_frame(datagram.data(), datagram.size(), [&](const char* b, size_t n) {
    got.emplace_back(b, n);
    return true;
  });
  if (!ok) got.emplace_back("fault");
  return got;
}

std::string packed(const std::string& f) {
  std::vector<char> out;
  EXPECT_TRUE(pack_frame(f.data(), f.size(), out));
  return std::string(out.data(), out.size());
}

std::string item(const std::string& f) {
  std::string l(4, '\0');
  be_put_u32(l.data(), 0, static_cast<uint32_t>(f.size()));
  return l + f;
}

}  // namespace

TEST(PackedFrames, AReceiverTakesTheFrameThatWasSentAloneOrInABundle) {
  struct CASE {
    const char* what;
    std::string frame;
  };
  std::vector<CASE> cases;
  {
    // A sample of a fixed layout: figures here and there, long rows unused.
    std::string f = data_frame(12 + 14432);
    for (size_t at : {20u, 21u, 300u, 4216u, 4240u, 4263u, 10752u, 14000u, 14443u}) f[at] = static_cast<char>(at);
    cases.push_back({"a sample with unused rows", f});
  }
  cases.push_back({"nothing but the header", data_frame(PACK_MIN)});
  {
    // Runs of zeros of every length near a word, at every offset, and a
    // frame that ends in figures rather than zeros.
    std::string f = data_frame(9000);
    size_t at = 12, run = 1;
    while (at + run + 1 < f.size()) {
      f[at] = 'x';
      at += 1 + run;
      run = run % 40 + 1;
    }
    f.back() = 'y';
    cases.push_back({"short and long runs at odd offsets", f});
  }
  {
    std::string f = data_frame(static_cast<size_t>(PLAT_FRAME_MAX));
    f[PLAT_FRAME_MAX / 2] = 1;
    cases.push_back({"the longest frame", f});
  }
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string p = packed(c.frame);
    ASSERT_LT(p.size(), c.frame.size());
    EXPECT_EQ(taken(p), std::vector<std::string>{c.frame});
    const std::string small = "\x02small";
    if (c.frame.size() + p.size() + 20 <= static_cast<size_t>(PLAT_FRAME_MAX)) {
      std::string bundle = std::string(1, static_cast<char>(PLAT_FRAME_BUNDLE)) + item(small) + item(p) + item(small);
      EXPECT_EQ(taken(bundle), (std::vector<std::string>{small, c.frame, small}));
    }
  }
  // A frame that packing would not shorten by a quarter, or a short one, goes
  // as it is.
  std::string dense = data_frame(8000);
  for (size_t i = 12; i < dense.size(); ++i) dense[i] = static_cast<char>('a' + i % 26);
  std::vector<char> out;
  EXPECT_FALSE(pack_frame(dense.data(), dense.size(), out));
  EXPECT_FALSE(pack_frame(dense.data(), PACK_MIN - 1, out));
}

TEST(PackedFrames, AMalformedPackedFrameIsNobodysAndEndsItsDatagram) {
  std::string f = data_frame(6000);
  f[100] = 7;
  f[5000] = 9;
  const std::string good = packed(f);
  auto with_length = [&](uint32_t n) {
    std::string p = good;
    be_put_u32(p.data(), 1, n);
    return p;
  };
  std::string inner_bundle = f;
  inner_bundle[0] = static_cast<char>(PLAT_FRAME_BUNDLE);
  std::string inner_packed = good;
  inner_packed.resize(PACK_MIN + 10, '\0');
  inner_packed[PACK_MIN + 9] = 1;  // a frame of the packed kind, packed again
  std::string twice(1, static_cast<char>(PLAT_FRAME_PACKED));
  twice += std::string(4, '\0');
  be_put_u32(twice.data(), 1, static_cast<uint32_t>(inner_packed.size()));
  twice += std::string{'\0', '\0', static_cast<char>(inner_packed.size() >> 8), static_cast<char>(inner_packed.size())} +
           inner_packed;
  struct CASE {
    const char* what;
    std::string p;
  } cases[] = {
      {"cut short", good.substr(0, good.size() - 1)},
      {"a byte after its end", good + "z"},
      {"a length past its pieces", with_length(6001)},
      {"a length short of its pieces", with_length(5999)},
      {"a length of zero", with_length(0)},
      {"a length past the longest frame", with_length(PLAT_FRAME_MAX + 1)},
      {"only its header", good.substr(0, 5)},
      {"a bundle inside", packed(inner_bundle)},
      {"a packed frame inside", twice},
  };
  const std::string small = "\x02small";
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(taken(c.p), std::vector<std::string>{"fault"});
    std::string bundle = std::string(1, static_cast<char>(PLAT_FRAME_BUNDLE)) + item(small) + item(c.p) + item(small);
    EXPECT_EQ(taken(bundle), (std::vector<std::string>{small, "fault"}));
  }
}
