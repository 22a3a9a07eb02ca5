// File information with partition and alternate-key lists, and the volume
// figures: the platform's result is stood in by a lister double, so files
// with 20 partitions and wide figures can be shown.
#include "util/ut_fileinfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <sys/statvfs.h>

#include <climits>

#include "platform/base/bigendian.h"
#include "platform/files/fileinfo.h"
#include "platform/io/fileio.h"
#include "platform/node/node.h"
#include "platform/spi/spi.h"
#include "testing/node_fixture.h"

namespace {

// The reply the lister hands out next. A test builds it before the call; g_items below keeps the
// item codes of the latest call.
std::vector<char> g_result;
std::vector<int16_t> g_items;

// Stands in for the platform's call: it ignores the file name, notes the items asked for and
// answers 0, no error, with whatever bytes the test prepared.
int16_t lister(const char*, int16_t, const int16_t* items, int16_t count, char* result, int16_t max, int16_t* rl,
               int16_t*) {
  g_items.assign(items, items + count);
  // Cut to the caller's room, so a long prepared reply cannot overrun the result buffer; the
  // length given back is the cut one.
  int16_t n = static_cast<int16_t>(std::min<size_t>(g_result.size(), static_cast<size_t>(max)));
  std::memcpy(result, g_result.data(), static_cast<size_t>(n));
  *rl = n;
  return 0;
}

// Puts a reply together in big-endian order on any host, the order in which be_get_i16 and its
// relatives read. i32 writes the high word first, so -2 becomes FF FF FF FE.
struct Builder {
  std::vector<char> b;
  void i16(int v) { b.push_back(static_cast<char>(v >> 8)), b.push_back(static_cast<char>(v)); }
  void i32(int32_t v) { i16(v >> 16), i16(v & 0xffff); }
  void bytes(const std::string& s) { b.insert(b.end(), s.begin(), s.end()); }
};

// The lister and the release settings outlive a single test, so TearDown puts them back even after
// a failed assertion. Without that the tests on real files further down would get the prepared
// replies.
struct Lists : ::testing::Test {
  void SetUp() override { UT_FILEINFO_SET_LISTER(lister); }
  void TearDown() override {
    UT_FILEINFO_SET_LISTER(nullptr);
    UT_FILEINFO_SET_RELEASE(false, false);
  }
};

// Lengths from 3 to 5 characters, so a name's place can be found only by adding up the lengths
// before it.
std::string partition_name(int i) { return i == 19 ? "$PART" : "$P" + std::to_string(i); }

TEST_F(Lists, TwentyPartitionsListSixteenAndKeepTheirCount) {
  // The reply has no item codes in it, only values one after another: the partition count, the key
  // length, 20 name lengths, the names end to end and then the keys.
  Builder r;
  r.i16(20);
  r.i16(3);
  for (int i = 0; i < 20; ++i) r.i16(static_cast<int>(partition_name(i).size()));
  for (int i = 0; i < 20; ++i) r.bytes(partition_name(i));
  // The filler is needed here: 4 bytes of counts, 40 of lengths and 71 of names make 115, so the
  // keys start at 116.
  if (r.b.size() & 1) r.b.push_back('\0');  // the keys start at the next even byte
  for (int i = 0; i < 20; ++i) r.bytes("K" + std::string(1, static_cast<char>('a' + i)) + "!");
  g_result = r.b;
  int16_t pair[2], e = -1;
  std::vector<char> names(UT_PARTITION_LIST_LENGTH), keys(UT_PARTITION_KEYS_LENGTH);
  ASSERT_EQ(UT_FILEINFO_TYPE_3("$DATA.A.B", 9, pair, names.data(), keys.data(), &e), -1);
  // The order matters as much as the codes, because the reply is laid out in the order of asking.
  EXPECT_EQ(g_items, (std::vector<int16_t>{90, 94, 92, 93, 95}));
  EXPECT_EQ(pair[0], 20);
  EXPECT_EQ(pair[1], 3);
  const uint8_t* n = reinterpret_cast<const uint8_t*>(names.data());
  EXPECT_EQ(be_get_i16(n, 0), 20);
  for (int i = 0; i < 16; ++i) {
    // Names stand 50 bytes apart after the count word, each with its length in front, and keys 255
    // bytes apart from offset 4. There are places for 16, while the count above still says 20.
    int16_t l = be_get_i16(n, static_cast<size_t>(2 + 50 * i));
    EXPECT_EQ(std::string(names.data() + 4 + 50 * i, static_cast<size_t>(l)), partition_name(i));
    EXPECT_EQ(std::string(keys.data() + 4 + 255 * i, 3), "K" + std::string(1, static_cast<char>('a' + i)) + "!");
  }
  EXPECT_EQ(be_get_i16(reinterpret_cast<const uint8_t*>(keys.data()), 2), 3);

  // A result that ends before the names it announces: nothing is read past it.
  g_result.resize(50);
  // 50 bytes hold the counts, the lengths and only 6 characters of names. The call still succeeds
  // and keeps the count, and the 'K' left in keys[4] by the first call must be cleared.
  ASSERT_EQ(UT_FILEINFO_TYPE_3("$DATA.A.B", 9, pair, names.data(), keys.data(), &e), -1);
  EXPECT_EQ(pair[0], 20);
  EXPECT_EQ(keys[4], 0);
}

TEST_F(Lists, AlternateKeysWidenTheirOffsetWithoutTheLaterRelease) {
  Builder r;
  r.i16(2);
  for (int k = 0; k < 2; ++k) {  // item 101: 6 words each
    // The third word is the offset. 0xFFFF is chosen for the first key because reading it as
    // signed would give -1.
    r.i16(0x4100 + k), r.i16(7), r.i16(k == 0 ? 0xFFFF : 12), r.i16(4), r.i16(0), r.i16(-1);
  }
  g_result = r.b;
  int16_t count = 0, e = -1;
  std::vector<char> list(UT_ALTKEY_LIST_LENGTH);
  ASSERT_EQ(UT_FILEINFO_TYPE_5("$DATA.A.B", 9, &count, list.data(), &e), -1);
  EXPECT_EQ(g_items, (std::vector<int16_t>{100, 101}));
  const uint8_t* l = reinterpret_cast<const uint8_t*>(list.data());
  EXPECT_EQ(count, 2);
  EXPECT_EQ(be_get_u16(l, 2), 0x4100);
  // In the list an entry takes 14 bytes after the count word, since the offset has grown to 32
  // bits: the first starts at 2 with its offset at 6, the second at 16 with its offset at 20.
  EXPECT_EQ(be_get_i32(l, 6), 65535) << "an unsigned word widened";
  EXPECT_EQ(be_get_i32(l, 16 + 4), 12);
  EXPECT_EQ(be_get_i16(l, 16 + 12), -1);

  // The second setting makes the call ask for item 106 instead of 101. That item already carries a
  // 32-bit offset, so 100000 can come through, which no single word could hold.
  UT_FILEINFO_SET_RELEASE(false, true);
  Builder w;
  w.i16(1);
  w.i16(0x4100), w.i16(7), w.i32(100000), w.i16(4), w.i16(0), w.i16(1);  // item 106: 7 words
  g_result = w.b;
  ASSERT_EQ(UT_FILEINFO_TYPE_5("$DATA.A.B", 9, &count, list.data(), &e), -1);
  EXPECT_EQ(g_items, (std::vector<int16_t>{100, 106}));
  EXPECT_EQ(be_get_i32(l, 6), 100000);

  Builder f;
  // Two names of 9 and 60 characters without a separator: the first ends after "$DATA.ALT", and
  // the second begins with ".FILE0A" and goes on into the X's.
  f.i16(2), f.i16(9), f.i16(60), f.bytes("$DATA.ALT.FILE0A");
  f.bytes(std::string(60, 'X'));
  g_result = f.b;
  std::vector<char> files(UT_ALTKEY_FILE_LIST_LENGTH);
  ASSERT_EQ(UT_FILEINFO_TYPE_4("$DATA.A.B", 9, &count, files.data(), &e), -1);
  EXPECT_EQ(count, 2);
  const uint8_t* fl = reinterpret_cast<const uint8_t*>(files.data());
  EXPECT_EQ(std::string(files.data() + 4, static_cast<size_t>(be_get_i16(fl, 2))), "$DATA.ALT");
  // Entries are 50 bytes apart, so the second length is at 2 + 50.
  EXPECT_EQ(be_get_i16(fl, 52), 47) << "a name is cut to 47 characters";
}

TEST_F(Lists, VolumeFiguresAreWidenedToSixtyFourBits) {
  Builder r;
  // The reply has 32-bit figures. In the 72-byte record the first 8 bytes keep their form, the
  // four figures become 64-bit values from offset 8, the 16 characters follow at 40 and the last
  // two figures at 56 and 64.
  r.i16(3), r.i16(1), r.i32(-2);
  for (int32_t v : {1000000, 2000000, -1, 4}) r.i32(v);
  r.bytes("ABCDEFGHIJKLMNOP");
  r.i32(7), r.i32(8);
  g_result = r.b;
  char rec[72];
  int16_t e = -1;
  ASSERT_EQ(UT_FILEINFO_TYPE_2("$DATA", 5, rec, &e), -1);
  const uint8_t* p = reinterpret_cast<const uint8_t*>(rec);
  EXPECT_EQ(be_get_i16(p, 0), 3);
  EXPECT_EQ(be_get_i32(p, 4), -2);
  EXPECT_EQ(be_get_i64(p, 8), 1000000);
  EXPECT_EQ(be_get_i64(p, 16), 2000000);
  // These figures are widened with their sign, so -1 stays -1; the key offsets above are widened
  // without it.
  EXPECT_EQ(be_get_i64(p, 24), -1);
  EXPECT_EQ(be_get_i64(p, 32), 4);
  EXPECT_EQ(std::string(rec + 40, 16), "ABCDEFGHIJKLMNOP");
  EXPECT_EQ(be_get_i64(p, 56), 7);
  EXPECT_EQ(be_get_i64(p, 64), 8);
}

// On the platform's own files: no alternate keys; a volume's figures come
// from the host's file system.
TEST(ListsOnThePlatform, AFileHasNoAlternateKeys) {
  TestNode node;
  node.write_file("vol/DATA/A/B", "x");
  // Starts at -1 so that the 0 expected below must have been written by the call.
  int16_t count = -1, e = -1;
  std::vector<char> list(UT_ALTKEY_LIST_LENGTH);
  ASSERT_EQ(UT_FILEINFO_TYPE_5("$DATA.A.B", 9, &count, list.data(), &e), -1) << e;
  EXPECT_EQ(count, 0);
  std::vector<char> files(UT_ALTKEY_FILE_LIST_LENGTH);
  ASSERT_EQ(UT_FILEINFO_TYPE_4("$DATA.A.B", 9, &count, files.data(), &e), -1) << e;
  EXPECT_EQ(count, 0);
  char rec[72];
  ASSERT_EQ(UT_FILEINFO_TYPE_2("$DATA", 5, rec, &e), -1) << e;
  EXPECT_EQ(e, 0);
  bool any = false;
  for (int i = 0; i < 4; ++i) any = any || be_get_i64(reinterpret_cast<unsigned char*>(rec), 8 + 8 * i) > 0;
  EXPECT_TRUE(any) << "a real volume has some capacity";
}

// Types 2 and 3 on the platform's real volume and files: the capacity is the
// host file system's, the logical device the volume's place in the node, and
// a file (unstructured or key-sequenced) has no partitions.
TEST(ListsOnThePlatform, VolumeFiguresAreTheHostsAndFilesHaveNoPartitions) {
  TestNode node;
  node.write_file("vol/DATA/A/B", "x");
  char rec[72];
  int16_t e = -1;
  ASSERT_EQ(UT_FILEINFO_TYPE_2("$DATA", 5, rec, &e), -1) << e;
  EXPECT_EQ(e, 0);
  const uint8_t* p = reinterpret_cast<const uint8_t*>(rec);
  struct statvfs sv {};
  ASSERT_EQ(statvfs(NODE_VOLUME_PATH("$DATA").c_str(), &sv), 0);
  // As df counts it: the used blocks and those free to users.
  int64_t pages = static_cast<int64_t>(sv.f_blocks - sv.f_bfree + sv.f_bavail) * static_cast<int64_t>(sv.f_frsize) / 2048;
  // The platform gives these figures as 32-bit numbers, so a volume beyond about 4 TB shows the
  // largest one; the expected value needs the same limit.
  if (pages > INT32_MAX) pages = INT32_MAX;
  EXPECT_EQ(be_get_i16(p, 0), 0) << "not demountable";
  EXPECT_EQ(be_get_i16(p, 2), 0) << "not audited";
  EXPECT_GE(be_get_i32(p, 4), 0) << "logical device";
  EXPECT_EQ(be_get_i64(p, 8), pages) << "capacity in 2048-byte pages";
  EXPECT_LE(be_get_i64(p, 16), pages) << "free space";
  EXPECT_GT(be_get_i64(p, 16), 0);
  EXPECT_EQ(be_get_i64(p, 32), be_get_i64(p, 16)) << "the free space seen as one piece";
  EXPECT_EQ(be_get_i64(p, 56), pages) << "the primary's capacity";
  EXPECT_EQ(be_get_i64(p, 64), 0) << "no mirror";
  EXPECT_EQ(std::string(rec + 48, 8), std::string(8, ' ')) << "the mirror's product blank";

  const char* ks = "$DATA.A.KS";
  ASSERT_EQ(FILE_CREATE_(ks, 10, 0, 10, 10, 16, 3, 0, 100, 4096, 8, 0), 0);
  for (const char* f : {"$DATA.A.B", ks}) {
    // Filled with 9 and 'x' beforehand, so that zeros show the call wrote them for a file without
    // partitions.
    int16_t pair[2] = {9, 9};
    std::vector<char> names(UT_PARTITION_LIST_LENGTH, 'x'), keys(UT_PARTITION_KEYS_LENGTH, 'x');
    ASSERT_EQ(UT_FILEINFO_TYPE_3(f, static_cast<int16_t>(strlen(f)), pair, names.data(), keys.data(), &e), -1)
        << f << " " << e;
    EXPECT_EQ(pair[0], 0) << f;
    EXPECT_EQ(pair[1], 0) << f;
    EXPECT_EQ(be_get_i16(reinterpret_cast<uint8_t*>(names.data()), 0), 0);
  }
  int16_t pair[2];
  std::vector<char> names(UT_PARTITION_LIST_LENGTH), keys(UT_PARTITION_KEYS_LENGTH);
  // A missing file gives 0 instead of -1, with the reason, 11, in e.
  EXPECT_EQ(UT_FILEINFO_TYPE_3("$DATA.A.NONE", 12, pair, names.data(), keys.data(), &e), 0);
  EXPECT_EQ(e, 11);
}

}  // namespace

namespace {

TEST(DeviceInfo, DiskFilesAreDisksAndAMissingNameHasNoType) {
  TestNode node;
  node.write_file("vol/DATA/A/B", "x");
  int16_t type = 0, subtype = 9;
  char text[2];
  // Here 0 means success, unlike the UT_FILEINFO calls, which return -1 for it.
  EXPECT_EQ(UT_DEVICE_INFO("$DATA.A.B", 9, &type, &subtype, text), 0);
  EXPECT_EQ(type, 3);
  EXPECT_EQ(subtype, 0);
  EXPECT_EQ(std::string(text, 2), "03");
  EXPECT_NE(UT_DEVICE_INFO("$DATA.A.NONE", 12, &type, &subtype, text), 0);
  // On failure the outputs are set as well: type -1, subtype 0 and the text "02".
  EXPECT_EQ(type, -1);
  EXPECT_EQ(subtype, 0);
  EXPECT_EQ(std::string(text, 2), "02");
}

TEST(DeviceInfo, BothFormsKnowEveryKindOfNameAndTheAskingFormTakesAnEmptyName) {
  TestNode node;
  node.write_file("vol/DATA/A/B", "x");
  struct CASE {
    std::string name;
    int16_t type;
  } cases[] = {{"$DATA.A.B", 3}, {"$DATA", 3}, {"$RECEIVE", 2}, {PLAT_HOMETERM_NAME(), 6}, {"$ZTC0", 48},
               {"$0", 0}, {"$NOSUCH", -1}};
  // Both forms must agree on type, error and text for each name. The error is 0 exactly when a
  // type was found; $0, a process, has type 0, so only a negative type means unknown.
  for (const CASE& c : cases) {
    int16_t l = static_cast<int16_t>(c.name.size());
    int16_t t1 = 9, s1 = 9, t2 = 9, s2 = 9;
    char x1[2], x2[2];
    int16_t e1 = UT_DEVICE_INFO(c.name.data(), l, &t1, &s1, x1);
    int16_t e2 = UT_DEVICE_INFO_SENDMSG(c.name.data(), l, &t2, &s2, x2);
    EXPECT_EQ(t1, c.type) << c.name;
    EXPECT_EQ(t2, c.type) << c.name;
    EXPECT_EQ(e1, e2) << c.name;
    EXPECT_EQ(e1 == 0, c.type >= 0) << c.name;
    EXPECT_EQ(std::string(x1, 2), std::string(x2, 2)) << c.name;
  }
  int16_t t = 9, st = 9;
  char x[2] = {'?', '?'};
  // An empty name is no error in this form, so a caller has to look at the type, -1, to see that
  // nothing was found. The text keeps what it held before.
  EXPECT_EQ(UT_DEVICE_INFO_SENDMSG("", 0, &t, &st, x), 0);
  EXPECT_EQ(t, -1);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(std::string(x, 2), "??") << "no text for an empty name";
}

}  // namespace

namespace {

// A storage manager that knows one virtual disk $VDISK in pool POOL1 on the
// physical volumes $DATA and $SYSTEM.
int g_commands = 0;
// When false, the pool reply leaves out its 0x0202013B token, which UT_INFO_VIRTUAL_DISK must
// treat as a failure.
bool g_pool_mark = true;
// Answers the two questions that lead from the disk to its volumes: object type 88 with the disk's
// name gives the pool, and type 36 with the pool's name gives the physical volumes. Other objects
// get an initialised reply without tokens and the result 0.
int16_t fake_storage(void*, int16_t subsystem, const char* manager, int16_t command, int16_t object_type,
                     const char* object, int16_t object_length, char* reply, int32_t reply_length) {
  ++g_commands;
  if (subsystem != 189 || std::string(manager) != "$ZZSTO" || command != 3) return 0;
  SSID id{};
  // The reply buffer must be initialised before the SSPUTTKN calls can add tokens to it.
  SSINIT(reply, reply_length, id, 0);
  std::string obj(object, static_cast<size_t>(object_length));
  if (object_type == 88 && obj == "$VDISK") {
    SSPUTTKN(reply, TKN_OBJECT_NAME, "POOL1", 5);
    return 3;
  }
  if (object_type == 36 && obj == "POOL1") {
    if (g_pool_mark) SSPUTTKN_INT(reply, 0x0202013B, 2);
    // The same token is put twice, once for each volume; the reader has to go through the
    // occurrences.
    SSPUTTKN(reply, TKN_OBJECT_NAME, "$DATA", 5);
    SSPUTTKN(reply, TKN_OBJECT_NAME, "$SYSTEM", 7);
    return 3;
  }
  return 0;
}

// Reads one 64-bit figure of a type 2 record at a byte offset: 8 is the capacity, 16 the free
// space, 32 the largest free piece and 56 the primary's capacity.
int64_t field(const char* r, int at) { return be_get_i64(reinterpret_cast<const uint8_t*>(r), at); }

TEST(VirtualDisk, FiguresAreSummedOverThePhysicalVolumes) {
  // The VOLUME line makes $VDISK known to the node, so UT_FILEINFO_TYPE_2 can answer for the
  // virtual disk too.
  TestNode node("VOLUME $VDISK\n");
  char vd[72], d1[72], d2[72], rec[72];
  int16_t e = 0;
  UT_FILEINFO_SET_SPI_COMMAND(nullptr);
  EXPECT_EQ(UT_INFO_VIRTUAL_DISK(nullptr, "$VDISK", 6, rec), 0) << "no SPI command procedure";
  UT_FILEINFO_SET_SPI_COMMAND(fake_storage);
  ASSERT_EQ(UT_INFO_VIRTUAL_DISK(nullptr, "$VDISK", 6, rec), -1);
  ASSERT_EQ(UT_FILEINFO_TYPE_2("$VDISK", 6, vd, &e), -1);
  ASSERT_EQ(UT_FILEINFO_TYPE_2("$DATA", 5, d1, &e), -1);
  ASSERT_EQ(UT_FILEINFO_TYPE_2("$SYSTEM", 7, d2, &e), -1);
  EXPECT_EQ(std::string(rec, 8), std::string(vd, 8)) << "the virtual disk's own words";
  // The capacity is compared exactly, since it does not move with other programs' writing as the
  // free space does.
  EXPECT_EQ(field(rec, 8), field(d1, 8) + field(d2, 8)) << "capacity";
  // The volumes share the host's file system, whose free space moves while
  // other programs write: allow a hundredth of it.
  double free_sum = static_cast<double>(field(d1, 16) + field(d2, 16));
  EXPECT_NEAR(static_cast<double>(field(rec, 16)), free_sum, 4096.0 + free_sum / 100)
      << "free space";
  EXPECT_EQ(field(rec, 56), field(d1, 56) + field(d2, 56));
  // The larger of the two and not their sum, because one free piece lies on a single volume.
  double largest = static_cast<double>(std::max(field(d1, 32), field(d2, 32)));
  EXPECT_NEAR(static_cast<double>(field(rec, 32)), largest, 4096.0 + largest / 100) << "the largest free piece";
  EXPECT_EQ(std::string(rec + 40, 16), std::string(16, ' '));
  // Failures: another disk, a pool reply without its mark, a missing volume.
  EXPECT_EQ(UT_INFO_VIRTUAL_DISK(nullptr, "$DATA", 5, rec), 0);
  g_pool_mark = false;
  EXPECT_EQ(UT_INFO_VIRTUAL_DISK(nullptr, "$VDISK", 6, rec), 0);
  g_pool_mark = true;
  EXPECT_EQ(UT_INFO_VIRTUAL_DISK(nullptr, "$NONE", 5, rec), 0);
  // The procedure is set for the whole process and would otherwise stay in force for later tests.
  UT_FILEINFO_SET_SPI_COMMAND(nullptr);
}

}  // namespace
