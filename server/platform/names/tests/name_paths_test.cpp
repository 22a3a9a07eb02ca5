// Disk names mapped into the node's volumes and back, the refusals, and the OSS
// path form.
#include <random>

#include "platform/names/tests/name_helpers.h"

namespace {

// Checks how names become paths: disk names to folders and files below the node's vol folder, and
// file names to the OSS form. Both wrappers give the path or an error text, so accepted and
// refused names share one kind of table. Besides the tables, a run of random texts checks that no
// accepted name leads out of the volumes. The identifier test covers the opposite direction,
// deciding which folder entries may count as names.
std::string to_path(const std::string& name) {
  std::string p;
  int16_t e = PLAT_NAME_TO_PATH(name, p);
  return e ? err_text(e) : p;
}

// maxlen is what the procedure is told and must stay within the 256 bytes of the buffer.
std::string oss_path(const std::string& name, int16_t maxlen = 200) {
  char out[256];
  int16_t len = 0;
  int16_t e = FILENAME_TO_PATHNAME_(name.data(), static_cast<int16_t>(name.size()), out, maxlen, &len);
  return e ? err_text(e) : std::string(out, len);
}

TEST_F(NamesTest, DiskNamesMapIntoTheNodesVolumes) {
  const std::string vol = node_.root() + "/vol";
  struct Case {
    std::string name, path;
  } cases[] = {
      {"$DATA.SUB.FILE", vol + "/DATA/SUB/FILE"},
      {"$data.sub.file", vol + "/DATA/SUB/FILE"},
      {"\\TEST1.$DATA.SUB.FILE", vol + "/DATA/SUB/FILE"},
      {"$DATA.SUB", vol + "/DATA/SUB"},
      {"$SYSTEM", vol + "/SYSTEM"},
      {"$DATA.#1234", vol + "/DATA/#1234"},
      {"FILE", vol + "/DATA/MYSUB/FILE"},
      {"S.F", vol + "/DATA/S/F"},
  };
  // Different spellings lead to one path: lower case, this node's name in front and partial names
  // are settled before the path is built.
  for (const auto& c : cases) EXPECT_EQ(c.path, to_path(c.name)) << c.name;
}

TEST_F(NamesTest, PathMappingRefusesWhatIsNotALocalDiskName) {
  struct Case {
    // The name is a std::string so that a case can hold a zero byte: "$DATA.SUB.F\0X" is passed
    // with its length of 13 and must not be cut to a valid name.
    std::string name, result;
  } cases[] = {
      {"$DATA.SUB/../../X", "E13"},
      {"$DATA.SUB..", "E13"},
      {"$DATA.../etc", "E13"},
      {"..", "E13"},
      {"/etc/passwd", "E13"},
      {"$DATA.SUB.F/G", "E13"},
      {"$DATA.SUB.*", "E13"},
      {"$DATA.S?B.F", "E13"},
      {"$DATA.SUB.FILE.X", "E13"},
      {"$DATA.SUB.F\n", "E13"},
      {std::string("$DATA.SUB.F\0X", 13), "E13"},
      {"$DATA.SUB.F;rm", "E13"},
      {"$DATA.#ABC", "E13"},
      {"$DATA.#1234.F", "E13"},
      {"$KAVO:12", "E13"},
      {"$KAVO:12.#VADARU", "E13"},
      {"$:1:2", "E13"},
      {"\\TEST1", "E13"},
      {"", "E13"},
      {"$NOVOL.S.F", "E14"},
      {"\\FAR.$DATA.S.F", "E11"},
      {"\\NOWHERE.$DATA.S.F", "E11"},
  };
  // The error tells the reasons apart: 13 for the form of the text, 14 for a well-formed name on
  // an absent volume, and 11 for another node, whether it is known or not.
  for (const auto& c : cases) EXPECT_EQ(c.result, to_path(c.name)) << c.name;

  // Defaults on another node make a partial name remote.
  ASSERT_EQ(0, PLAT_DEFAULTS_SET("\\FAR.$DATA.S"));
  EXPECT_EQ("E11", to_path("F"));
}

// Whatever text comes in, a path that comes out lies in the node's volumes
// and is made of name characters only.
TEST_F(NamesTest, NoTextMapsOutsideTheVolumes) {
  const std::string vol = node_.root() + "/vol/";
  // Separators are repeated to make valid names more likely. The bounds of pick include the
  // array's closing zero as well as the written one, so zero bytes are drawn too.
  const char alphabet[] = "$$$\\.#/*?:aZ09 .-~\0";
  // A fixed seed makes a failing text come up again on the next run.
  std::mt19937 rng(2108);
  std::uniform_int_distribution<size_t> pick(0, sizeof alphabet - 1), len(1, 24);
  int mapped = 0;
  for (int i = 0; i < 20000; ++i) {
    std::string s;
    size_t n = len(rng);
    for (size_t k = 0; k < n; ++k) s += alphabet[pick(rng)];
    // A third of the texts start with an existing volume; otherwise few would get far enough to
    // test the later pieces.
    if (i % 3 == 0) s = "$DATA." + s;
    std::string p;
    if (PLAT_NAME_TO_PATH(s, p) != 0) continue;
    ++mapped;
    // rfind from position 0 tests for the prefix, and the ASSERT protects the substr below.
    ASSERT_EQ(0u, p.rfind(vol, 0)) << s;
    std::string tail = p.substr(vol.size());
    // With no dot among the permitted characters, ".." cannot occur in the path.
    EXPECT_EQ(std::string::npos, tail.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789#/")) << s;
    EXPECT_EQ(std::string::npos, tail.find("//")) << s;
  }
  // Without this, refusing the whole input would pass the test.
  EXPECT_GT(mapped, 0);
}

TEST_F(NamesTest, OssPathForm) {
  struct Case {
    const char* name;
    const char* path;
  } cases[] = {
      {"$DATA.SUB.FILE", "/G/data/sub/file"},
      {"\\TEST1.$SYSTEM.SYS00.OSIMAGE", "/G/system/sys00/osimage"},
      {"$DATA.SUB", "/G/data/sub"},
      {"FILE", "/G/data/mysub/file"},
      {"\\FAR.$DATA.S.F", "/E/far/G/data/s/f"},
      {"$KAVO:1", "E13"},
      {"$KAVO.#VADARU", "E13"},
      {"$DATA.#1234", "E13"},
      {"$DATA.S.*", "E13"},
      {"$NOVOL.S.F", "E14"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.path, oss_path(c.name)) << c.name;
  // "/G/data/sub/file" needs 16 characters, so 10 are too few.
  EXPECT_EQ("E563", oss_path("$DATA.SUB.FILE", 10));
}

// Knows a single file and compares the completed name, node included, which shows that
// "$DATA.ZYQ00000.Z0000001" has been resolved before the resolver sees it.
int16_t test_oss_resolver(const std::string& full, std::string& path) {
  if (full != "\\TEST1.$DATA.ZYQ00000.Z0000001") return 11;
  path = "/usr/bin/ls";
  return 0;
}

TEST_F(NamesTest, OssResolverIsAskedFirst) {
  PLAT_OSS_RESOLVER_SET(test_oss_resolver);
  EXPECT_EQ("/usr/bin/ls", oss_path("$DATA.ZYQ00000.Z0000001"));
  // The resolver's error 11 is not passed on; the ordinary path form is used instead.
  EXPECT_EQ("/G/data/s/f", oss_path("$DATA.S.F"));
  // The resolver is shared by the process, so it is taken out again here; the same name then gets
  // its ordinary path.
  PLAT_OSS_RESOLVER_SET(nullptr);
  EXPECT_EQ("/G/data/zyq00000/z0000001", oss_path("$DATA.ZYQ00000.Z0000001"));
}

// Needs no node or defaults. Lower case is refused here, although name procedures accept it, and
// "#12A" fails because a temporary identifier takes digits after '#'.
TEST(NameIdentifiers, ValidFolderEntries) {
  EXPECT_TRUE(PLAT_NAME_IDENTIFIER_VALID("SUB"));
  EXPECT_TRUE(PLAT_NAME_IDENTIFIER_VALID("A1234567"));
  EXPECT_FALSE(PLAT_NAME_IDENTIFIER_VALID("A12345678"));
  EXPECT_FALSE(PLAT_NAME_IDENTIFIER_VALID("sub"));
  EXPECT_FALSE(PLAT_NAME_IDENTIFIER_VALID("1SUB"));
  EXPECT_FALSE(PLAT_NAME_IDENTIFIER_VALID(".."));
  EXPECT_FALSE(PLAT_NAME_IDENTIFIER_VALID(""));
  EXPECT_FALSE(PLAT_NAME_IDENTIFIER_VALID("#1234"));
  EXPECT_TRUE(PLAT_NAME_IDENTIFIER_VALID("#1234", true));
  EXPECT_FALSE(PLAT_NAME_IDENTIFIER_VALID("#12A", true));
}

}  // namespace
