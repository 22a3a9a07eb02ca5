// The message blocks: entry lengths, empty and single batches, blocks filled to
// capacity and large blocks.
#include "util/ut_msgblock.h"

#include "platform/base/bigendian.h"
#include "runtime/lb_xmem.h"
#include "util/ut_log.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

struct Entry {
  int16_t type;
  std::vector<uint8_t> data;
  // Compares type and data bytes, which lets whole vectors of entries be checked with EXPECT_EQ.
  bool operator==(const Entry&) const = default;
};

std::vector<std::string> g_log;
void capture(const char* text) { g_log.emplace_back(text); }

struct MsgBlockTest : ::testing::Test {
  UT_LOG_HOOK old = nullptr;
  void SetUp() override {
    g_log.clear();
    old = UT_SET_LOG_HOOK(capture);
  }
  void TearDown() override { UT_SET_LOG_HOOK(old); }
};

// Unloads until the call reports no further entry, with pos carrying the place from one call to
// the next. Data is copied out, so the result outlives the block. available is the number of bytes
// received, and -1 gives none; end returns the position reached within the entries, not counting
// the 14-byte header.
std::vector<Entry> walk(const void* block, int32_t available = -1, int32_t* end = nullptr) {
  std::vector<Entry> out;
  int32_t pos = 0;
  const uint8_t* data = nullptr;
  int16_t type = 0, len = 0;
  while (UT_MSG_BLOCK_UNLOAD(block, pos, data, &type, &len, available)) out.push_back({type, {data, data + len}});
  if (end) *end = pos;
  return out;
}

TEST_F(MsgBlockTest, EntryLengths) {
  // An entry is 8 bytes plus its data rounded up to an even length, so one byte of data takes 8 +
  // 2 = 10.
  EXPECT_EQ(UT_MSG_BLOCK_ENTRY_LENGTH(0), 8);
  EXPECT_EQ(UT_MSG_BLOCK_ENTRY_LENGTH(1), 10);
  EXPECT_EQ(UT_MSG_BLOCK_ENTRY_LENGTH(288), 296);
  EXPECT_EQ(UT_MSG_BLOCK_ENTRY_LENGTH(464), 472);
  EXPECT_EQ(UT_MSG_BLOCK_ENTRY_LENGTH(14432), 14440);
}

TEST_F(MsgBlockTest, EmptyBatchAndOneEntry) {
  MSG_BLOCK c;
  UT_MSG_BLOCK_INIT(c, 1000, 3);
  void* b = nullptr;
  // A batch with no entries yields no block at all, not an empty one, and leaves the caller's
  // pointer as it was.
  EXPECT_EQ(UT_MSG_BLOCK_READ(c, b), 0);
  EXPECT_EQ(b, nullptr);

  std::vector<uint8_t> rec(464, 0x5A);
  EXPECT_EQ(UT_MSG_BLOCK_LOAD(c, 1006, rec.data(), 464), -1);
  ASSERT_EQ(UT_MSG_BLOCK_READ(c, b), -1);
  EXPECT_EQ(be_get_i16(b, 0), 44);
  EXPECT_EQ(be_get_i16(b, 2), 1000);
  // The message length counts the 14-byte header, 14 + 472 = 486, while the bytes used at 12 count
  // only the entries.
  EXPECT_EQ(be_get_u16(b, 4), 486);
  // -1 marks the last block of a batch; a block with more to follow has 0 here.
  EXPECT_EQ(be_get_i16(b, 6), -1);
  EXPECT_EQ(be_get_i32(b, 8), 3);
  EXPECT_EQ(be_get_u16(b, 12), 472);
  EXPECT_EQ(be_get_i16(b, 14), 472);
  int32_t end = 0;
  auto entries = walk(b, -1, &end);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0], (Entry{1006, rec}));
  EXPECT_EQ(end, 472);
  EXPECT_EQ(UT_MSG_BLOCK_READ(c, b), 0);
  // A block that was read belongs to the caller, who has to give it back.
  LB_XMEM_PUT(b);
}

TEST_F(MsgBlockTest, BlocksFillToCapacity) {
  MSG_BLOCK c;
  UT_MSG_BLOCK_INIT(c, 1000, 1);
  EXPECT_EQ(c.capacity, 31984);
  std::vector<uint8_t> cpu(14432, 1);
  // Each entry takes 14440 bytes. Two make 28880 and fit into 31984, but a third would reach
  // 43320, so it opens a second block.
  for (int i = 0; i < 3; ++i) UT_MSG_BLOCK_LOAD(c, 1000, cpu.data(), 14432);
  void *b1 = nullptr, *b2 = nullptr, *b3 = nullptr;
  ASSERT_EQ(UT_MSG_BLOCK_READ(c, b1), -1);
  EXPECT_EQ(be_get_i16(b1, 6), 0);
  EXPECT_EQ(be_get_u16(b1, 4), 28894);
  ASSERT_EQ(UT_MSG_BLOCK_READ(c, b2), -1);
  EXPECT_EQ(be_get_i16(b2, 6), -1);
  EXPECT_EQ(be_get_u16(b2, 4), 14440 + 14);
  EXPECT_EQ(UT_MSG_BLOCK_READ(c, b3), 0);
  EXPECT_EQ(walk(b1).size(), 2u);
  LB_XMEM_PUT(b1);
  LB_XMEM_PUT(b2);

  // An entry that brings the bytes used exactly to the capacity stays; the
  // next batch starts a new block.
  UT_MSG_BLOCK_LOAD(c, 1, cpu.data(), 14432);                                 // 14440
  // The 8 taken off is the entry's own header: 17536 bytes of data make an entry of 17544, and
  // 14440 + 17544 = 31984.
  std::vector<uint8_t> rest(31984 - 14440 - 8);
  UT_MSG_BLOCK_LOAD(c, 2, rest.data(), static_cast<int16_t>(rest.size()));    // to 31984
  ASSERT_EQ(UT_MSG_BLOCK_READ(c, b1), -1);
  EXPECT_EQ(be_get_u16(b1, 12), 31984);
  EXPECT_EQ(be_get_i16(b1, 6), -1);
  LB_XMEM_PUT(b1);
  // An entry without data is valid, takes a null pointer and still uses 8 bytes.
  UT_MSG_BLOCK_LOAD(c, 3, nullptr, 0);
  ASSERT_EQ(UT_MSG_BLOCK_READ(c, b1), -1);
  EXPECT_EQ(be_get_u16(b1, 12), 8);
  LB_XMEM_PUT(b1);
}

TEST_F(MsgBlockTest, LargeBlocksHaveAnUnsignedLength) {
  MSG_BLOCK c;
  UT_MSG_BLOCK_INIT(c, 1000, 1, UT_MSG_BLOCK_SIZE_LARGE);
  EXPECT_EQ(c.capacity, 57328);
  std::vector<uint8_t> cpu(14432, 1);
  for (int i = 0; i < 3; ++i) UT_MSG_BLOCK_LOAD(c, 1000, cpu.data(), 14432);
  void* b = nullptr;
  ASSERT_EQ(UT_MSG_BLOCK_READ(c, b), -1);
  // 3 * 14440 + 14 = 43334, which is beyond 32767; read as a signed 16-bit value the length would
  // come out negative.
  EXPECT_EQ(be_get_u16(b, 4), 3 * 14440 + 14);
  EXPECT_GT(be_get_u16(b, 4), 32767);
  EXPECT_EQ(walk(b).size(), 3u);
  LB_XMEM_PUT(b);
}

TEST_F(MsgBlockTest, OversizedEntryIsRefusedAndLogged) {
  MSG_BLOCK c;
  UT_MSG_BLOCK_INIT(c, 1000, 1);
  // One byte too many: 31977 is rounded up to 31978, and with the 8 bytes of entry header that
  // makes 31986, above the capacity of 31984.
  std::vector<uint8_t> big(31977);
  EXPECT_EQ(UT_MSG_BLOCK_LOAD(c, 9, big.data(), static_cast<int16_t>(big.size())), 0);
  EXPECT_EQ(UT_MSG_BLOCK_LOAD(c, 9, big.data(), -1), 0);
  EXPECT_EQ(g_log.size(), 2u);
  void* b = nullptr;
  // The refused entries leave nothing behind, so there is still no block to read.
  EXPECT_EQ(UT_MSG_BLOCK_READ(c, b), 0);
  // The largest that fits: 31976 data bytes make an entry of 31984.
  EXPECT_EQ(UT_MSG_BLOCK_LOAD(c, 9, big.data(), 31976), -1);
  // This batch is never read, so its block is released here and not through LB_XMEM_PUT.
  UT_MSG_BLOCK_RELEASE(c);
}

TEST_F(MsgBlockTest, DamagedBlocksStopTheWalk) {
  MSG_BLOCK c;
  UT_MSG_BLOCK_INIT(c, 1000, 1);
  uint8_t d[20] = {1, 2, 3};
  UT_MSG_BLOCK_LOAD(c, 1, d, 3);    // 12 bytes at 0
  UT_MSG_BLOCK_LOAD(c, 2, d, 20);   // 28 bytes at 12
  void* b = nullptr;
  ASSERT_EQ(UT_MSG_BLOCK_READ(c, b), -1);
  auto* blk = static_cast<uint8_t*>(b);
  // Header and both entries, 14 + 12 + 28 = 54 bytes. Each case damages its own copy, so no damage
  // carries over to the next.
  std::vector<uint8_t> good(blk, blk + 14 + 40);
  // The second entry starts at 14 + 12 = 26, where its length stands. A length of 40 there would
  // reach 12 + 40 = 52, past the 40 bytes used, so only the first entry is returned. The last two
  // cases change nothing in the block and only claim that fewer bytes arrived.
  struct Damage {
    const char* name;
    void (*apply)(uint8_t*);
    size_t entries;
    int32_t available;
  } cases[] = {
      {"second entry length below 8", [](uint8_t* x) { be_put_i16(x, 14 + 12, 6); }, 1, -1},
      {"second entry past bytes used", [](uint8_t* x) { be_put_i16(x, 14 + 12, 40); }, 1, -1},
      {"first entry length negative", [](uint8_t* x) { be_put_i16(x, 14, -2); }, 0, -1},
      {"data length past the entry", [](uint8_t* x) { be_put_i16(x, 14 + 4, 7); }, 0, -1},
      {"bytes used past the message", [](uint8_t* x) { be_put_u16(x, 12, 4000); }, 0, 54},
      {"message shorter than bytes used", [](uint8_t*) {}, 0, 40},
      {"header only", [](uint8_t*) {}, 0, 10},
  };
  for (const auto& k : cases) {
    g_log.clear();
    std::vector<uint8_t> copy = good;
    k.apply(copy.data());
    EXPECT_EQ(walk(copy.data(), k.available).size(), k.entries) << k.name;
    // Each kind of damage is logged once, whether or not entries came before it; the undamaged
    // block below logs nothing.
    EXPECT_EQ(g_log.size(), 1u) << k.name;
  }
  g_log.clear();
  EXPECT_EQ(walk(good.data(), 54).size(), 2u);
  EXPECT_TRUE(g_log.empty());
  // No entries at all.
  be_put_u16(good.data(), 12, 0);
  EXPECT_TRUE(walk(good.data(), 14).empty());
  LB_XMEM_PUT(b);
}

// The same seed gives the same entries, so sender and receiver each build the list on their own
// and nothing but the blocks has to cross the pipe.
std::vector<Entry> batch(uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> len(0, 3000), type(1000, 1008), byte(0, 255);
  std::vector<Entry> out;
  for (int i = 0; i < 200; ++i) {
    Entry e{static_cast<int16_t>(type(rng)), std::vector<uint8_t>(static_cast<size_t>(len(rng)))};
    for (auto& x : e.data) x = static_cast<uint8_t>(byte(rng));
    out.push_back(std::move(e));
  }
  out.push_back({1000, std::vector<uint8_t>(14432, 7)});
  return out;
}

bool read_all(int fd, void* buf, size_t n) {
  auto* p = static_cast<uint8_t*>(buf);
  // A read from a pipe may return fewer bytes than asked for, so it repeats until n are in. End of
  // file and errors both return false.
  while (n > 0) {
    ssize_t r = ::read(fd, p, n);
    if (r <= 0) return false;
    p += r;
    n -= static_cast<size_t>(r);
  }
  return true;
}

TEST_F(MsgBlockTest, ChainCrossesAProcessAsBytes) {
  const uint32_t seed = 4711;
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  // The child leaves through _exit on every path, so it neither runs the fixture's teardown nor
  // goes on with the remaining tests as a second test process.
  if (pid == 0) {
    ::close(fds[0]);
    MSG_BLOCK c;
    UT_MSG_BLOCK_INIT(c, 1000, 5);
    for (const auto& e : batch(seed)) UT_MSG_BLOCK_LOAD(c, e.type, e.data.data(), static_cast<int16_t>(e.data.size()));
    void* b = nullptr;
    while (UT_MSG_BLOCK_READ(c, b)) {
      size_t n = be_get_u16(b, 4);
      if (::write(fds[1], b, n) != static_cast<ssize_t>(n)) ::_exit(2);
      LB_XMEM_PUT(b);
    }
    ::close(fds[1]);
    ::_exit(0);
  }
  ::close(fds[1]);
  std::vector<Entry> got;
  int blocks = 0;
  bool last = false;
  // The parent has closed its write end, so if the child dies early the read meets end of file and
  // fails the test instead of waiting forever.
  while (!last) {
    std::vector<uint8_t> msg(14);
    ASSERT_TRUE(read_all(fds[0], msg.data(), 14));
    ASSERT_EQ(be_get_i16(msg.data(), 0), 44);
    ASSERT_EQ(be_get_i32(msg.data(), 8), 5);
    size_t n = be_get_u16(msg.data(), 4);
    // Without this a length below 14 would make n - 14 wrap to a huge size in the read that
    // follows.
    ASSERT_GE(n, 14u);
    msg.resize(n);
    ASSERT_TRUE(read_all(fds[0], msg.data() + 14, n - 14));
    auto part = walk(msg.data(), static_cast<int32_t>(n));
    got.insert(got.end(), part.begin(), part.end());
    last = be_get_i16(msg.data(), 6) == -1;
    ++blocks;
  }
  ::close(fds[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_GT(blocks, 1);
  EXPECT_EQ(got, batch(seed));
  // Covers the parent's walks only; after the fork the child appends to its own copy of g_log.
  EXPECT_TRUE(g_log.empty());
}

}  // namespace
