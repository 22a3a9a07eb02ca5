// Messages between real processes: opens with qualifiers, write-reads, the
// open and close messages, unknown names and a receiver that dies.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/bigendian.h"
#include "platform/base/clock.h"
#include "platform/base/errors.h"
#include "platform/io/fileio.h"
#include "platform/io/filetable.h"
#include "platform/ipc/ipc.h"
#include "platform/proc/proc.h"
#include "platform/proc/registry.h"
#include "platform/proc/tests/echo_helper.h"
#include "testing/proc_fixture.h"

namespace {

int16_t error_of(int16_t fn) {
  int16_t e = 0;
  FILE_GETINFO_(fn, &e);
  return e;
}

// One waited write-read; the reply text, or "error N".
std::string write_read(int16_t fn, const std::string& text, int32_t max = 57344) {
  std::vector<char> b(static_cast<size_t>(std::max<int32_t>(max, static_cast<int32_t>(text.size()))));
  std::copy(text.begin(), text.end(), b.begin());
  int32_t n = 0;
  if (WRITEREADX(fn, b.data(), static_cast<int32_t>(text.size()), max, &n) != PLAT_CCE)
    return "error " + std::to_string(error_of(fn));
  return std::string(b.data(), static_cast<size_t>(n));
}

std::string ask(const std::string& name, const std::string& text) {
  int16_t fn = -1;
  int16_t e = FILE_OPEN_(name.data(), static_cast<int16_t>(name.size()), &fn);
  if (e != FEOK) return "open error " + std::to_string(e);
  std::string r = write_read(fn, text);
  FILE_CLOSE_(fn);
  return r;
}

TEST(ProcessMessages, WriteReadWithQualifierAndTheOpenAndCloseMessages) {
  TestProcNode node;
  int16_t h[10];
  ASSERT_EQ(start_echo(node, "$ECHO", h), FEOK);
  int16_t fn = -1;
  ASSERT_EQ(FILE_OPEN_("$echo.#VADARU", 13, &fn), FEOK);
  int16_t type[5];
  FILE_GETINFO_(fn, nullptr, nullptr, 0, nullptr, type);
  EXPECT_EQ(type[0], PLAT_DEV_PROCESS);
  EXPECT_EQ(write_read(fn, "hello"), "hello");
  EXPECT_EQ(write_read(fn, "again"), "again");
  // A reply longer than the read count is cut.
  EXPECT_EQ(write_read(fn, "abcdef", 3), "abc");
  int32_t written = 0;
  EXPECT_EQ(WRITEX(fn, "plain", 5, &written), PLAT_CCE);
  EXPECT_EQ(written, 5);
  ASSERT_EQ(FILE_CLOSE_(fn), FEOK);

  std::string me = std::to_string(getpid()), uid = std::to_string(getuid());
  std::string log = ask("$ECHO", "?LOG");
  std::string want = "-103 #VADARU UID " + uid + " PID " + me + " FILE " + std::to_string(fn) +
                     "\n"
                     "DATA hello SYNC 1\nDATA again SYNC 2\nDATA abcdef SYNC 3\nDATA plain SYNC 4\n-104 FILE " +
                     std::to_string(fn) + "\n-103  UID " + uid + " PID " + me;
  EXPECT_EQ(log.substr(0, want.size()), want) << log;
}

TEST(ProcessMessages, LargestMessageTravelsWhole) {
  TestProcNode node;
  int16_t h[10];
  ASSERT_EQ(start_echo(node, "$BIG", h), FEOK);
  std::string big(57344, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('A' + i % 26);
  EXPECT_EQ(ask("$BIG", big), big);
  // Long runs of zeros (which go packed both ways) come back as they went,
  // at the longest and at a collector sample's length.
  for (size_t n : {size_t{57344}, size_t{14900}}) {
    std::string rows(n, '\0');
    for (size_t i = 0; i < rows.size(); i += 997) rows[i] = static_cast<char>(1 + i % 250);
    rows.back() = 'z';
    EXPECT_EQ(ask("$BIG", rows), rows) << n;
  }
}

TEST(ProcessMessages, NamesThatNameNoProcess) {
  TestProcNode node;
  int16_t fn = -1;
  struct {
    const char* name;
    int16_t error;
  } cases[] = {{"$NOPE", FENOSUCHDEV}, {"$NOPE.#VADARU", FENOSUCHDEV}, {"\\TEST1.$NOPE", FENOSUCHDEV},
               {"$NOPE.#BAD-Q", FEBADNAME}};
  for (const auto& c : cases) {
    EXPECT_EQ(FILE_OPEN_(c.name, static_cast<int16_t>(std::strlen(c.name)), &fn), c.error) << c.name;
    EXPECT_EQ(fn, -1);
  }
  // A process that has ended leaves a name that opens nothing.
  int16_t h[10];
  ASSERT_EQ(start_echo(node, "$GONE", h), FEOK);
  ASSERT_EQ(PROCESS_STOP_(h), FEOK);
  EXPECT_EQ(FILE_OPEN_("$GONE", 5, &fn), FENOSUCHDEV);
  EXPECT_EQ(PROCESS_STOP_(h), FENOTFOUND);
}

TEST(ProcessMessages, ReceiverDeathDuringWriteReadIsPathDown) {
  TestProcNode node;
  int16_t h[10];
  ASSERT_EQ(start_echo(node, "$DIE", h), FEOK);
  int16_t fn = -1;
  // A nowait open: its completion (tag -1) comes through AWAITIOX.
  ASSERT_EQ(FILE_OPEN_("$DIE.#X", 7, &fn, 0, 0, 2, 0, PLAT_OPEN_NOWAIT), FEOK);
  int32_t tag = 0, count = 0;
  int16_t any = fn;
  ASSERT_EQ(AWAITIOX(&any, nullptr, &count, &tag, 1000), PLAT_CCE);
  EXPECT_EQ(tag, -1);
  char buf[16] = "?HANG";
  ASSERT_EQ(WRITEREADX(fn, buf, 5, sizeof buf, nullptr, 42), PLAT_CCE);
  any = fn;
  EXPECT_EQ(AWAITIOX(&any, nullptr, &count, &tag, 0), PLAT_CCL);  // still waiting
  EXPECT_EQ(error_of(fn), FETIMEDOUT);
  PLAT_PROC_REC r;
  ASSERT_TRUE(PLAT_PROC_OF_HANDLE(h, &r));
  ASSERT_EQ(kill(r.pid, SIGKILL), 0);
  any = fn;
  EXPECT_EQ(AWAITIOX(&any, nullptr, &count, &tag, 1000), PLAT_CCL);
  EXPECT_EQ(error_of(fn), FEPATHDOWN);
  EXPECT_EQ(tag, 42);
  // Later operations fail at once.
  EXPECT_EQ(WRITEX(fn, "x", 1), PLAT_CCL);
  EXPECT_EQ(error_of(fn), FEPATHDOWN);
  FILE_CLOSE_(fn);
}

// Requests held for a batch (PLAT_IO_BATCH_MESSAGES) reach the target in
// the order they were made, each gets its own reply, and one made just
// before a close still goes before the close.
TEST(ProcessMessages, BatchedRequestsKeepTheirOrderAndGoBeforeTheClose) {
  TestProcNode node;
  int16_t h[10];
  ASSERT_EQ(start_echo(node, "$BATCH", h), FEOK);
  struct BATCHING {
    BATCHING() { PLAT_IO_BATCH_MESSAGES(true); }
    ~BATCHING() { PLAT_IO_BATCH_MESSAGES(false); }  // also when an assertion ends the test
  };
  auto batching = std::make_unique<BATCHING>();
  int16_t fn = -1;
  ASSERT_EQ(FILE_OPEN_("$BATCH.#B", 9, &fn, 0, 0, 15, 0, PLAT_OPEN_NOWAIT), FEOK);
  int16_t any = fn;
  int32_t count = 0, tag = 0;
  ASSERT_EQ(AWAITIOX(&any, nullptr, &count, &tag, 1000), PLAT_CCE);
  // More requests than one read of the target takes, one of them large,
  // and a waited one on another file after them.
  constexpr int kN = 14;
  std::vector<std::string> sent;
  std::vector<std::vector<char>> bufs(kN, std::vector<char>(57344));
  for (int i = 0; i < kN; ++i) {
    std::string t = i == 5 ? std::string(20000, static_cast<char>('a' + i)) : "m" + std::to_string(i);
    sent.push_back(t);
    std::copy(t.begin(), t.end(), bufs[static_cast<size_t>(i)].begin());
    ASSERT_EQ(WRITEREADX(fn, bufs[static_cast<size_t>(i)].data(), static_cast<int32_t>(t.size()), 57344, nullptr, i),
              PLAT_CCE);
  }
  std::vector<bool> got(kN, false);
  for (int k = 0; k < kN; ++k) {
    any = -1;
    char* addr = nullptr;
    ASSERT_EQ(AWAITIOX(&any, &addr, &count, &tag, 1000), PLAT_CCE) << error_of(fn);
    ASSERT_GE(tag, 0);
    ASSERT_LT(tag, kN);
    EXPECT_EQ(std::string(addr, static_cast<size_t>(count)), sent[static_cast<size_t>(tag)]);
    got[static_cast<size_t>(tag)] = true;
  }
  EXPECT_EQ(std::count(got.begin(), got.end(), true), kN);
  int16_t waited = -1;
  ASSERT_EQ(FILE_OPEN_("$BATCH.#W", 9, &waited), FEOK);
  EXPECT_EQ(write_read(waited, "waited"), "waited");
  FILE_CLOSE_(waited);
  ASSERT_EQ(WRITEX(fn, "last", 4, nullptr, 99), PLAT_CCE);
  ASSERT_EQ(FILE_CLOSE_(fn), FEOK);
  batching.reset();

  std::string log = ask("$BATCH", "?LOG");
  size_t at = log.find("-103 #B ");
  ASSERT_NE(at, std::string::npos) << log;
  for (int i = 0; i < kN; ++i) {
    if (i == 5) continue;  // the large one
    std::string line = "DATA m" + std::to_string(i) + " SYNC " + std::to_string(i + 1) + "\n";
    size_t next = log.find(line, at);
    ASSERT_NE(next, std::string::npos) << line << log;
    at = next;
  }
  size_t last = log.find("DATA last SYNC " + std::to_string(kN + 1), at);
  ASSERT_NE(last, std::string::npos) << log;
  size_t closed = log.find("-104 FILE " + std::to_string(fn), at);
  ASSERT_NE(closed, std::string::npos) << log;
  EXPECT_LT(last, closed) << log;
}

// Requests held for a batch while their target dies: the flush that a full
// batch forces finds the connections down, and every request that was
// started, the one that forced the flush among them, ends with an error;
// none is left waiting for a reply that cannot come.
TEST(ProcessMessages, HeldRequestsToATargetThatDiedAllEndWithAnError) {
  TestProcNode node;
  int16_t h[10];
  ASSERT_EQ(start_echo(node, "$DEAD", h), FEOK);
  struct BATCHING {
    BATCHING() { PLAT_IO_BATCH_MESSAGES(true); }
    ~BATCHING() { PLAT_IO_BATCH_MESSAGES(false); }
  } batching;
  constexpr int kFiles = 20, kEach = 14;  // more requests than a batch holds
  std::vector<int16_t> files;
  for (int i = 0; i < kFiles; ++i) {
    int16_t fn = -1;
    ASSERT_EQ(FILE_OPEN_("$DEAD.#D", 8, &fn, 0, 0, 15, 0, PLAT_OPEN_NOWAIT), FEOK);
    int16_t any = fn;
    int32_t count = 0, tag = 0;
    ASSERT_EQ(AWAITIOX(&any, nullptr, &count, &tag, 1000), PLAT_CCE) << error_of(fn);
    files.push_back(fn);
  }
  PLAT_PROC_REC r;
  ASSERT_TRUE(PLAT_PROC_OF_HANDLE(h, &r));
  ASSERT_EQ(kill(r.pid, SIGKILL), 0);
  // Gone (or a zombie, its sockets closed) before any request is made.
  const std::string stat = "/proc/" + std::to_string(r.pid) + "/stat";
  for (int i = 0; i < 1000; ++i) {
    FILE* f = std::fopen(stat.c_str(), "r");
    if (f == nullptr) break;
    char line[512] = {};
    const bool zombie = std::fgets(line, sizeof line, f) != nullptr && std::strstr(line, ") Z ") != nullptr;
    std::fclose(f);
    if (zombie) break;
    usleep(10000);
  }
  // Requests until the first refused one (a connection found down).
  int started = 0;
  for (int k = 0; k < kEach && started == k * kFiles; ++k)
    for (int16_t fn : files) {
      if (WRITEX(fn, "x", 1, nullptr, k) != PLAT_CCE) break;
      ++started;
    }
  ASSERT_GT(started, 0);
  int ended = 0;
  for (; ended < started; ++ended) {
    int16_t any = -1;
    int32_t count = 0, tag = -2;
    const int16_t cc = AWAITIOX(&any, nullptr, &count, &tag, 500);
    if (cc != PLAT_CCE && (any < 0 || tag < 0)) break;  // nothing more ended
    EXPECT_NE(cc, PLAT_CCE) << "a request to a target that died succeeded";
    if (any >= 0) {
      EXPECT_EQ(error_of(any), FEPATHDOWN);
    }
  }
  EXPECT_EQ(ended, started) << "requests still waiting on connections that are down";
  for (int16_t fn : files) FILE_CLOSE_(fn);
}

// A connection that ends in the middle of one read of its frames (a close
// frame with more frames behind it, with or without the peer's hang-up):
// the frames after the close get nothing and the connection is closed once,
// with one close message.
TEST(ProcessMessages, AConnectionEndedInTheMiddleOfARead) {
  TestProcNode node;
  int16_t rcv = -1;
  ASSERT_EQ(FILE_OPEN_("$RECEIVE", 8, &rcv, 0, 0, 1, 1), FEOK);
  const std::string path = node.root() + "/mid-batch.sock";
  int lfd = plat_ipc_listen(path);
  ASSERT_GE(lfd, 0);
  for (bool hang_up : {false, true}) {
    SCOPED_TRACE(hang_up ? "with the hang-up" : "without the hang-up");
    int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    // A reopen (no open message, no answer), the close, then a write-read:
    // all of them waiting before the listener reads any.
    char open[PLAT_FRAME_OPEN_HDR] = {};
    open[0] = static_cast<char>(PLAT_FRAME_OPEN);
    open[29] = 2;
    char close_frame[4] = {static_cast<char>(PLAT_FRAME_CLOSE), 0, 0, 0};
    char data[PLAT_FRAME_DATA_HDR + 2] = {static_cast<char>(PLAT_FRAME_DATA), 0, 0, 3, 0, 0, 0, 7, 0, 0, 0, 2, 'h', 'i'};
    ASSERT_EQ(send(fd, open, sizeof open, 0), static_cast<ssize_t>(sizeof open));
    ASSERT_EQ(send(fd, close_frame, sizeof close_frame, 0), static_cast<ssize_t>(sizeof close_frame));
    ASSERT_EQ(send(fd, data, sizeof data, 0), static_cast<ssize_t>(sizeof data));
    if (hang_up) {
      close(fd);
      for (int i = 0; i < 20; ++i) PLAT_IO_ROUND(PLAT_MONO_US());
      continue;
    }
    // The listener accepts, then reads the three frames in one go; the
    // opener sees its connection end with no reply.
    char got[64];
    ssize_t n = -1;
    for (int i = 0; i < 500; ++i) {
      PLAT_IO_ROUND(PLAT_MONO_US());
      pollfd pf{fd, POLLIN, 0};
      if (poll(&pf, 1, 10) > 0) {
        n = recv(fd, got, sizeof got, MSG_DONTWAIT);
        break;
      }
    }
    EXPECT_EQ(n, 0) << "a frame after the close was answered";
    close(fd);
  }
  plat_ipc_unlisten(lfd);
  // One close message for each connection.
  int closes = 0;
  for (;;) {
    std::vector<char> b(512);
    int16_t fn = rcv;
    int32_t n = 0, tag = 0;
    ASSERT_EQ(READUPDATEX(rcv, b.data(), 512, nullptr, 1), PLAT_CCE);
    // A system message completes with error 6; the end of the wait, 40.
    if (AWAITIOX(&fn, nullptr, &n, &tag, 50) != PLAT_CCE && error_of(rcv) != FESYSMESS) break;
    if (n >= 2 && be_get_i16(b.data(), 0) == PLAT_MSG_CLOSE) ++closes;
    REPLYX();
  }
  EXPECT_EQ(closes, 2);
  FILE_CLOSE_(rcv);
}

// Frames that come in bundles (as a batching peer sends them) are taken in
// their order as if each had come alone; a bundle whose inner length is
// wrong (zero, past its end, cut short) or that holds a bundle gives its
// frames up to the fault and nothing after it, and the listener goes on.
TEST(ProcessMessages, BundledFramesAreTakenInOrderUpToAFault) {
  TestProcNode node;
  int16_t rcv = -1;
  ASSERT_EQ(FILE_OPEN_("$RECEIVE", 8, &rcv, 0, 0, 1, 1), FEOK);
  const std::string path = node.root() + "/bundle.sock";
  int lfd = plat_ipc_listen(path);
  ASSERT_GE(lfd, 0);
  auto frame_of = [](uint8_t type, uint32_t sync, const std::string& text) {
    std::string f(PLAT_FRAME_DATA_HDR, '\0');
    f[0] = static_cast<char>(type);
    f[3] = 1;  // a write
    be_put_u32(f.data(), 4, sync);
    return f + text;
  };
  auto item = [](const std::string& f) {
    std::string l(4, '\0');
    be_put_u32(l.data(), 0, static_cast<uint32_t>(f.size()));
    return l + f;
  };
  std::string reopen(PLAT_FRAME_OPEN_HDR, '\0');
  reopen[0] = static_cast<char>(PLAT_FRAME_OPEN);
  reopen[29] = 2;
  const std::string B(1, static_cast<char>(PLAT_FRAME_BUNDLE));
  auto data = [&](uint32_t sync, const std::string& t) { return item(frame_of(PLAT_FRAME_DATA, sync, t)); };
  std::string zero_len(4, '\0');
  struct CASE {
    const char* what;
    std::string bundle;
    std::vector<std::string> taken;
  } cases[] = {
      {"three frames", B + item(reopen) + data(1, "a1") + data(2, "a2"), {"a1", "a2"}},
      {"a length past the end", B + item(reopen) + data(3, "b1") + data(4, "b2").substr(0, 10), {"b1"}},
      {"a length of zero", B + item(reopen) + data(5, "c1") + zero_len + data(6, "c2"), {"c1"}},
      {"a length cut short", B + item(reopen) + data(7, "d1") + std::string(2, '\0'), {"d1"}},
      {"a bundle inside", B + item(reopen) + item(B + data(8, "e0")) + data(9, "e1"), {}},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.what);
    int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(send(fd, c.bundle.data(), c.bundle.size(), 0), static_cast<ssize_t>(c.bundle.size()));
    // The frames expected, each given a generous time; then a short look
    // for any that should not come (the connection stays open meanwhile,
    // so no close message comes either).
    std::vector<std::string> taken;
    for (;;) {
      std::vector<char> b(512);
      int16_t fn = rcv;
      int32_t n = 0, tag = 0;
      ASSERT_EQ(READUPDATEX(rcv, b.data(), 512, nullptr, 1), PLAT_CCE);
      const int32_t limit = taken.size() < c.taken.size() ? 1000 : 30;
      const int16_t cc = AWAITIOX(&fn, nullptr, &n, &tag, limit);
      if (cc != PLAT_CCE && error_of(rcv) != FESYSMESS) break;
      if (cc == PLAT_CCE) taken.emplace_back(b.data(), static_cast<size_t>(n));
      REPLYX();
    }
    EXPECT_EQ(taken, c.taken);
    close(fd);
    for (int i = 0; i < 20; ++i) PLAT_IO_ROUND(PLAT_MONO_US());
    // Drain the close message of this connection.
    for (;;) {
      std::vector<char> b(512);
      int16_t fn = rcv;
      int32_t n = 0, tag = 0;
      ASSERT_EQ(READUPDATEX(rcv, b.data(), 512, nullptr, 1), PLAT_CCE);
      if (AWAITIOX(&fn, nullptr, &n, &tag, 20) != PLAT_CCE && error_of(rcv) != FESYSMESS) break;
      REPLYX();
    }
  }
  plat_ipc_unlisten(lfd);
  FILE_CLOSE_(rcv);
}

TEST(ProcessMessages, AnOpenersDeathIsAClose) {
  TestProcNode node;
  int16_t h[10];
  ASSERT_EQ(start_echo(node, "$SEEN", h), FEOK);
  // Another process opens and waits for a reply that never comes; it is killed.
  std::string root = node.root();
  std::string envnode = "KAVO_NODE=" + root;
  char* envp[] = {envnode.data(), nullptr};
  std::string tool = KAVO_MSG_PATH;
  char a1[] = "$SEEN.#OPENER", a2[] = "?HANG";
  char* argv[] = {tool.data(), a1, a2, nullptr};
  pid_t pid = -1;
  ASSERT_EQ(posix_spawn(&pid, tool.c_str(), nullptr, nullptr, argv, envp), 0);
  // Until the echo has the message.
  std::string log;
  for (int i = 0; i < 200 && log.find("DATA ?HANG") == std::string::npos; ++i) {
    usleep(20000);
    log = ask("$SEEN", "?LOG");
  }
  ASSERT_NE(log.find("-103 #OPENER UID " + std::to_string(getuid()) + " PID " + std::to_string(pid)),
            std::string::npos)
      << log;
  // Every open but the asking one is closed only once the opener is gone.
  auto unclosed = [](const std::string& l) {
    int opens = 0, closes = 0;
    for (size_t p = 0; (p = l.find("-103 ", p)) != std::string::npos; ++p) ++opens;
    for (size_t p = 0; (p = l.find("-104 ", p)) != std::string::npos; ++p) ++closes;
    return opens - closes;
  };
  EXPECT_EQ(unclosed(log), 2) << log;
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  for (int i = 0; i < 200 && unclosed(log) != 1; ++i) {
    usleep(20000);
    log = ask("$SEEN", "?LOG");
  }
  EXPECT_EQ(unclosed(log), 1) << log;
}

}  // namespace
