// Disk-file operations for a requester: the kernel's answer for the
// requester's account, never the server's, and a server that is not root
// lends no other identity.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/base/errors.h"
#include "platform/files/disk.h"
#include "platform/files/requester.h"
#include "platform/proc/actions.h"
#include "testing/node_fixture.h"

namespace {

namespace fs = std::filesystem;
constexpr uid_t NOBODY = 65534;

struct Requester : ::testing::Test {
  TestNode node;
  std::string dir = node.root() + "/vol/DATA/SUB";
  PROCESS_REQUESTER root{0, 0}, nobody{NOBODY, NOBODY};
  void SetUp() override {
    fs::permissions(node.root(), fs::perms(0755));
    fs::create_directories(dir);
  }
  std::string make(const std::string& f, uid_t owner, mode_t mode) {
    std::string p = dir + "/" + f;
    std::ofstream(p) << "data";
    EXPECT_EQ(0, chown(p.c_str(), owner, owner));
    EXPECT_EQ(0, chmod(p.c_str(), mode));
    return p;
  }
  // What a child of this test that runs as nobody gets, asking for a requester.
  int16_t as_nobody_server(const std::string& path, const PROCESS_REQUESTER& who) {
    int fds[2];
    if (pipe(fds) != 0) return -2;
    pid_t c = fork();
    if (c == 0) {
      close(fds[0]);
      int16_t r = -3;
      if (setresgid(NOBODY, NOBODY, NOBODY) == 0 && setresuid(NOBODY, NOBODY, NOBODY) == 0) {
        FS_ACTING_FOR as(&who);
        r = FS_REQUESTER_OWNS(path);
      }
      if (write(fds[1], &r, sizeof r) != sizeof r) _exit(1);
      _exit(0);
    }
    close(fds[1]);
    int16_t r = -4;
    if (read(fds[0], &r, sizeof r) != sizeof r) r = -4;
    close(fds[0]);
    waitpid(c, nullptr, 0);
    return r;
  }
};

TEST_F(Requester, TheKernelDecidesForTheRequestersAccount) {
  std::string mine = make("MINE", NOBODY, 0600), roots = make("ROOTS", 0, 0644), secret = make("SECRET", 0, 0600);
  {
    FS_ACTING_FOR as(&nobody);
    EXPECT_EQ(FS_REQUESTER(), &nobody);
    EXPECT_EQ(FEOK, FS_REQUESTER_OWNS(mine));
    EXPECT_EQ(FESECVIOL, FS_REQUESTER_OWNS(roots));
    EXPECT_EQ(FENOTFOUND, FS_REQUESTER_OWNS(dir + "/NONE"));
    int fd = -1;
    EXPECT_EQ(FEOK, FS_REQUESTER_OPEN(roots, O_RDONLY, &fd));
    EXPECT_GE(fd, 0);
    if (fd >= 0) close(fd);
    EXPECT_EQ(FESECVIOL, FS_REQUESTER_OPEN(roots, O_RDWR, &fd));
    EXPECT_EQ(FESECVIOL, FS_REQUESTER_OPEN(secret, O_RDONLY, &fd));
    // A symbolic link is never followed.
    fs::create_symlink(mine, dir + "/LINK");
    EXPECT_EQ(FESECVIOL, FS_REQUESTER_OPEN(dir + "/LINK", O_RDONLY, &fd));
    // The disk open of the platform is the requester's.
    FS_DISK* d = nullptr;
    EXPECT_EQ(FESECVIOL, FS_DISK_OPEN("$DATA.SUB.SECRET", 16, &d, 1));
    EXPECT_EQ(FEOK, FS_DISK_OPEN("$DATA.SUB.MINE", 14, &d, 1));
    if (d) FS_DISK_CLOSE(d);
    // Giving a file away is not the user's to do; keeping it is.
    EXPECT_EQ(FESECVIOL, FS_REQUESTER_CHOWN(mine, 0, 0));
    EXPECT_EQ(FEOK, FS_REQUESTER_CHOWN(mine, NOBODY, NOBODY));
  }
  EXPECT_EQ(FS_REQUESTER(), nullptr);
  struct stat st{};
  ASSERT_EQ(0, stat(mine.c_str(), &st));
  EXPECT_EQ(st.st_uid, NOBODY);
}

TEST_F(Requester, AServerThatIsNotRootActsOnlyForItsOwnAccount) {
  std::string mine = make("MINE", NOBODY, 0600);
  EXPECT_EQ(FEOK, as_nobody_server(mine, nobody));
  // Root would own nothing less, but a server running as nobody lends no
  // identity it has not got.
  EXPECT_EQ(FESECVIOL, as_nobody_server(mine, root));
}

}  // namespace
