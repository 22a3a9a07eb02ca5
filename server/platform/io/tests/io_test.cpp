// The file table, $RECEIVE and the completion wait.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/errors.h"
#include "platform/io/fileio.h"
#include "platform/io/filetable.h"
#include "testing/node_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;

// With -1 it gives the error of a call that had no open file to record it on, such as a wait on
// any file.
int16_t last_error(int16_t filenum) {
  int16_t e = -99;
  FILE_GETINFO_(filenum, &e);
  return e;
}

// nowait also sets how many operations the file may have outstanding, so tests that issue several
// pass 2 or 3. depth is the receive depth when the name is $RECEIVE.
int16_t open_name(const std::string& name, int16_t nowait = 1, int16_t depth = 1, int16_t exclusion = 0,
                  int16_t options = 0, int16_t* err = nullptr) {
  int16_t fn = -2;
  int16_t e = FILE_OPEN_(name.data(), static_cast<int16_t>(name.size()), &fn, 0, exclusion, nowait, depth, options);
  if (err) *err = e;
  return fn;
}

// Both files are written afresh for each test. F1 has ten bytes, so up to five reads of 2 succeed
// on one open; F2 has three.
class IoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    node.write_file("vol/DATA/SUB/F1", "0123456789");
    node.write_file("vol/DATA/SUB/F2", "abc");
  }
  void TearDown() override { PLAT_IO_RESET(); }
  TestNode node;
};

// $RECEIVE gets 0 whenever it is opened, here after file 1. Closing 2 while 3 stays open leaves a
// gap, and the next open must fill it rather than take 4.
TEST_F(IoTest, ReceiveIsFileZeroAndOthersTakeTheLowestFreeNumber) {
  EXPECT_EQ(open_name("$DATA.SUB.F1"), 1);
  EXPECT_EQ(open_name("$receive"), 0);
  EXPECT_EQ(open_name("$DATA.SUB.F2"), 2);
  EXPECT_EQ(open_name("$DATA.SUB.F1"), 3);
  EXPECT_EQ(FILE_CLOSE_(2), FEOK);
  EXPECT_EQ(open_name("$DATA.SUB.F2"), 2);
  int16_t err = 0;
  EXPECT_EQ(open_name("$RECEIVE", 1, 1, 0, 0, &err), -1);
  EXPECT_EQ(err, FEINUSE);

  int16_t items19[] = {19};
  int16_t hi = 0;
  // Asked of file -1, item 19 gives the highest open number: 3, although four files are open.
  ASSERT_EQ(FILE_GETINFOLIST_(-1, items19, 1, &hi, 2), FEOK);
  EXPECT_EQ(hi, 3);
}

// The limit counts centiseconds, so 100 is one second. The lower bound allows for a little
// rounding, the upper one for a slow machine. A limit that runs out on a named file cancels its
// read and still returns that read's tag.
TEST_F(IoTest, WaitOnReceiveWithALimitTimesOutAfterAboutASecond) {
  ASSERT_EQ(open_name("$RECEIVE"), 0);
  char buf[64];
  ASSERT_EQ(READUPDATEX(0, buf, sizeof buf, nullptr, 5), PLAT_CCE);
  int16_t fn = 0;
  int32_t tag = 0;
  auto t0 = Clock::now();
  EXPECT_EQ(AWAITIOX(&fn, nullptr, nullptr, &tag, 100), PLAT_CCL);
  double s = std::chrono::duration<double>(Clock::now() - t0).count();
  EXPECT_EQ(last_error(0), FETIMEDOUT);
  EXPECT_EQ(tag, 5);
  EXPECT_GE(s, 0.95);
  EXPECT_LT(s, 10.0);
  // The read was cancelled: nothing is outstanding any more.
  int16_t items[] = {34};
  int16_t out = -1;
  ASSERT_EQ(FILE_GETINFOLIST_(0, items, 1, &out, 2), FEOK);
  EXPECT_EQ(out, 0);
}

// Tells two refusals apart: FENONEOUT when no operation exists to wait for, FETIMEDOUT when one
// exists but did not complete within the limit.
TEST_F(IoTest, WaitOnAnyFileWithNothingOutstandingReturnsAtOnce) {
  int16_t fn = -1;
  EXPECT_EQ(AWAITIOX(&fn), PLAT_CCL);
  EXPECT_EQ(fn, -1);
  EXPECT_EQ(last_error(-1), FENONEOUT);

  // A running timer is not I/O: with no read posted on $RECEIVE there is
  // nothing to wait for.
  ASSERT_EQ(open_name("$RECEIVE"), 0);
  int16_t tag = 0;
  // This timer runs for ten seconds, so a return in under five shows that the wait did not stay
  // for it.
  ASSERT_EQ(SIGNALTIMEOUT(1000, 0, 0, &tag), PLAT_CCE);
  auto t0 = Clock::now();
  fn = -1;
  EXPECT_EQ(AWAITIOX(&fn), PLAT_CCL);
  EXPECT_EQ(fn, -1);
  EXPECT_EQ(last_error(-1), FENONEOUT);
  EXPECT_LT(std::chrono::duration<double>(Clock::now() - t0).count(), 5.0);

  // A limit on any file that runs out cancels nothing.
  char buf[16];
  ASSERT_EQ(READX(0, buf, sizeof buf), PLAT_CCE);
  fn = -1;
  // Unlike a wait on a named file, this one has no single operation to cancel, so the read
  // survives both this limit and the poll after it; the count of 1 below shows that.
  EXPECT_EQ(AWAITIOX(&fn, nullptr, nullptr, nullptr, 2), PLAT_CCL);
  EXPECT_EQ(fn, -1);
  EXPECT_EQ(last_error(-1), FETIMEDOUT);
  fn = -1;
  EXPECT_EQ(AWAITIOX(&fn, nullptr, nullptr, nullptr, 0), PLAT_CCL);
  EXPECT_EQ(last_error(-1), FETIMEDOUT);
  int16_t items[] = {34};
  int16_t out = -1;
  ASSERT_EQ(FILE_GETINFOLIST_(0, items, 1, &out, 2), FEOK);
  EXPECT_EQ(out, 1);
}

// Two reads are outstanding, which needs nowait 2. When the limit runs out, AWAITIOX returns the
// tag and buffer of the read it cancelled, which must be the one issued first.
TEST_F(IoTest, OneCentisecondLimitCancelsTheOldestOperationOnly) {
  ASSERT_EQ(open_name("$RECEIVE", 2, 2), 0);
  char a[32], b[32];
  ASSERT_EQ(READUPDATEX(0, a, sizeof a, nullptr, 7), PLAT_CCE);
  ASSERT_EQ(READUPDATEX(0, b, sizeof b, nullptr, 8), PLAT_CCE);
  int16_t fn = 0;
  int32_t tag = 0;
  char* addr = nullptr;
  EXPECT_EQ(AWAITIOX(&fn, &addr, nullptr, &tag, 1), PLAT_CCL);
  EXPECT_EQ(last_error(0), FETIMEDOUT);
  EXPECT_EQ(tag, 7);
  EXPECT_EQ(addr, a);

  // The second read is still there and takes the next message.
  auto* m = new PLAT_RECEIVE_MSG;
  m->data = {'h', 'i'};
  // Posting hands the message to the waiting read at once, so the completion exists before the
  // wait begins. It must land in b: the cancelled read has left the list of waiting reads and a is
  // no longer written to.
  PLAT_RECEIVE_POST(m);
  fn = 0;
  int32_t count = 0;
  EXPECT_EQ(AWAITIOX(&fn, &addr, &count, &tag, 1), PLAT_CCE);
  EXPECT_EQ(tag, 8);
  EXPECT_EQ(addr, b);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(std::string(b, 2), "hi");
}

// A limit of 0 looks without waiting and cancels nothing, whereas any longer limit on a named file
// does cancel when it runs out. The read must therefore still be counted.
TEST_F(IoTest, PollOnAFileLeavesItsOperationOutstanding) {
  ASSERT_EQ(open_name("$RECEIVE"), 0);
  char buf[8];
  ASSERT_EQ(READX(0, buf, sizeof buf, nullptr, 3), PLAT_CCE);
  int16_t fn = 0;
  EXPECT_EQ(AWAITIOX(&fn, nullptr, nullptr, nullptr, 0), PLAT_CCL);
  EXPECT_EQ(last_error(0), FETIMEDOUT);
  int16_t items[] = {34};
  int16_t out = -1;
  ASSERT_EQ(FILE_GETINFOLIST_(0, items, 1, &out, 2), FEOK);
  EXPECT_EQ(out, 1);
}

// A wait on file 0 must pass over the disk completion that is already there, and keep it for a
// later wait on the disk file.
TEST_F(IoTest, CompletionArrivingWhileWaitingOnAnotherFileIsKept) {
  ASSERT_EQ(open_name("$RECEIVE"), 0);
  int16_t disk = open_name("$DATA.SUB.F1");
  ASSERT_EQ(disk, 1);
  char dbuf[4], rbuf[64];
  ASSERT_EQ(READX(disk, dbuf, 4, nullptr, 55), PLAT_CCE);  // completes at once
  ASSERT_EQ(READUPDATEX(0, rbuf, sizeof rbuf, nullptr, 66), PLAT_CCE);
  ASSERT_EQ(SIGNALTIMEOUT(2, 1, 2), PLAT_CCE);

  int16_t fn = 0;
  int32_t tag = 0;
  // The limit -1 waits for as long as it takes. The result is CCL although a message was
  // delivered, because a system message completes the read with its own error, FESYSMESS.
  EXPECT_EQ(AWAITIOX(&fn, nullptr, nullptr, &tag, -1), PLAT_CCL);  // the timer message
  EXPECT_EQ(fn, 0);
  EXPECT_EQ(tag, 66);
  EXPECT_EQ(last_error(0), FESYSMESS);
  // With no arguments the reply goes to the message read last, which frees the slot it held.
  EXPECT_EQ(REPLYX(), PLAT_CCE);

  // The disk completion waited for the next wait on its file.
  fn = disk;
  int32_t count = 0;
  auto t0 = Clock::now();
  EXPECT_EQ(AWAITIOX(&fn, nullptr, &count, &tag, 0), PLAT_CCE);
  EXPECT_LT(std::chrono::duration<double>(Clock::now() - t0).count(), 1.0);
  EXPECT_EQ(fn, disk);
  EXPECT_EQ(tag, 55);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(std::string(dbuf, 4), "0123");
}

// The reads alternate between the files, so neither file order nor number order would pass: tags 1
// and 3 belong to f2 and tag 2 to f1. f2 needs two outstanding operations.
TEST_F(IoTest, WaitOnAnyFileReturnsCompletionsOldestFirst) {
  int16_t f1 = open_name("$DATA.SUB.F1", 2);
  int16_t f2 = open_name("$DATA.SUB.F2", 2);
  char b1[2], b2[2], b3[2];
  ASSERT_EQ(READX(f2, b1, 2, nullptr, 1), PLAT_CCE);
  ASSERT_EQ(READX(f1, b2, 2, nullptr, 2), PLAT_CCE);
  ASSERT_EQ(READX(f2, b3, 2, nullptr, 3), PLAT_CCE);
  for (int32_t want : {1, 2, 3}) {
    int16_t fn = -1;
    int32_t tag = 0;
    EXPECT_EQ(AWAITIOX(&fn, nullptr, nullptr, &tag), PLAT_CCE);
    EXPECT_EQ(tag, want);
    EXPECT_EQ(fn, want == 2 ? f1 : f2);
  }
}

// A wait on any file goes by the order of completion across files, so a completion that leaves by
// another way must drop out of that order too. Of tags 1 to 5, 1 is collected, 2 cancelled and 3
// closed, which leaves 4 and 5.
TEST_F(IoTest, WaitOnAnyFileGivesNoCompletionCollectedDroppedOrClosedElsewhere) {
  // 3000 reads of 2 bytes take 6000 of these 8000, so none of them meets the end of the file.
  node.write_file("vol/DATA/SUB/F3", std::string(8000, 'x'));
  int16_t f1 = open_name("$DATA.SUB.F1", 3);
  int16_t f2 = open_name("$DATA.SUB.F2", 2);
  int16_t f3 = open_name("$DATA.SUB.F3", 1);
  char b[5][2];
  int16_t fn = f1;
  int32_t tag = 0;
  // Many completions collected on their own file, never by a wait on any.
  for (int i = 0; i < 3000; ++i) {
    ASSERT_EQ(READX(f3, b[0], 2, nullptr, 100), PLAT_CCE);
    fn = f3;
    ASSERT_EQ(AWAITIOX(&fn, nullptr, nullptr, &tag), PLAT_CCE);
  }
  ASSERT_EQ(READX(f1, b[0], 2, nullptr, 1), PLAT_CCE);  // collected on its file
  ASSERT_EQ(READX(f1, b[1], 2, nullptr, 2), PLAT_CCE);  // cancelled
  ASSERT_EQ(READX(f2, b[2], 2, nullptr, 3), PLAT_CCE);  // its file closed
  ASSERT_EQ(READX(f1, b[3], 2, nullptr, 4), PLAT_CCE);
  fn = f1;
  ASSERT_EQ(AWAITIOX(&fn, nullptr, nullptr, &tag), PLAT_CCE);
  EXPECT_EQ(tag, 1);
  EXPECT_EQ(CANCELREQ(f1, 2), PLAT_CCE);
  ASSERT_EQ(FILE_CLOSE_(f2), FEOK);
  // Closing made this the lowest free number, so the new open gets it back. Tag 3 belonged to the
  // earlier open and must not turn up under the same number.
  ASSERT_EQ(open_name("$DATA.SUB.F2", 2), f2);  // the number again, for another file
  ASSERT_EQ(READX(f2, b[4], 2, nullptr, 5), PLAT_CCE);
  for (int32_t want : {4, 5}) {
    fn = -1;
    EXPECT_EQ(AWAITIOX(&fn, nullptr, nullptr, &tag), PLAT_CCE);
    EXPECT_EQ(tag, want);
    EXPECT_EQ(fn, want == 4 ? f1 : f2);
  }
  // Nothing may be left over from the 3000 reads either, or this wait would return one of them.
  fn = -1;
  EXPECT_EQ(AWAITIOX(&fn), PLAT_CCL);
  EXPECT_EQ(last_error(-1), FENONEOUT);
}

// The disk reads have already completed when they are cancelled, so both calls must also drop
// finished results nobody has collected. Tag 11 alone is left, and the wait after it finds
// nothing.
TEST_F(IoTest, CancelDropsTheOldestAndCancelreqTheTaggedOperation) {
  int16_t f = open_name("$DATA.SUB.F1", 3);
  char b[3][2];
  for (int i = 0; i < 3; ++i) ASSERT_EQ(READX(f, b[i], 2, nullptr, 10 + i), PLAT_CCE);
  EXPECT_EQ(CANCEL(f), PLAT_CCE);            // drops tag 10
  EXPECT_EQ(CANCELREQ(f, 12), PLAT_CCE);     // drops tag 12
  EXPECT_EQ(CANCELREQ(f, 99), PLAT_CCE);     // no such tag: nothing happens
  int16_t fn = f;
  int32_t tag = 0;
  EXPECT_EQ(AWAITIOX(&fn, nullptr, nullptr, &tag), PLAT_CCE);
  EXPECT_EQ(tag, 11);
  fn = f;
  EXPECT_EQ(AWAITIOX(&fn), PLAT_CCL);
  EXPECT_EQ(last_error(f), FENONEOUT);
}

// These errors come back from the call itself and start no operation, so no wait would ever report
// them. Calls without an open file leave their error under -1.
TEST_F(IoTest, IssueTimeErrorsAreReportedThroughTheLastError) {
  char buf[8];
  // A file that is not open: 16, and nothing else changes.
  EXPECT_EQ(READX(5, buf, 8), PLAT_CCL);
  EXPECT_EQ(last_error(-1), FENOTOPEN);
  EXPECT_EQ(FILE_GETINFO_(5), FENOTOPEN);
  int16_t fn = 5;
  EXPECT_EQ(AWAITIOX(&fn), PLAT_CCL);
  EXPECT_EQ(last_error(-1), FENOTOPEN);
  EXPECT_EQ(CANCEL(5), PLAT_CCL);
  EXPECT_EQ(FILE_CLOSE_(5), FENOTOPEN);
  EXPECT_EQ(AWAITIOX(nullptr), PLAT_CCL);
  EXPECT_EQ(last_error(-1), FEMISSPARM);

  int16_t f = open_name("$DATA.SUB.F1", 1);
  ASSERT_EQ(READX(f, buf, 2, nullptr, 1), PLAT_CCE);
  // The first read has completed but not been collected, and it counts against the limit until it
  // is collected or cancelled. The CANCEL below makes room, so the next two refusals are about
  // their arguments and not about the limit.
  EXPECT_EQ(READX(f, buf, 2, nullptr, 2), PLAT_CCL);  // depth 1 is used
  EXPECT_EQ(last_error(f), FETOOMANY);
  EXPECT_EQ(CANCEL(f), PLAT_CCE);
  EXPECT_EQ(READX(f, buf, -1), PLAT_CCL);
  EXPECT_EQ(last_error(f), FEBADCOUNT);
  EXPECT_EQ(READX(f, nullptr, 4), PLAT_CCL);
  EXPECT_EQ(last_error(f), FEBOUNDSERR);
  int16_t items[] = {34};
  int16_t out = -1;
  ASSERT_EQ(FILE_GETINFOLIST_(f, items, 1, &out, 2), FEOK);
  EXPECT_EQ(out, 0);  // none of them was started

  // With receive depth 0 there are no slots: the update read is refused at once instead of waiting
  // for one, and REPLYX finds no message for its default tag.
  ASSERT_EQ(open_name("$RECEIVE", 1, 0), 0);
  EXPECT_EQ(WRITEX(0, "x", 1), PLAT_CCL);
  EXPECT_EQ(last_error(0), FEINVALOP);
  EXPECT_EQ(READUPDATEX(0, buf, 8), PLAT_CCL);  // receive depth 0 allows plain reads only
  EXPECT_EQ(last_error(0), FEINVALOP);
  EXPECT_EQ(REPLYX(), PLAT_CCL);  // nothing to answer
  EXPECT_EQ(last_error(0), FEINVALOP);
}

// Each refusal must both give its error and set the number to -1.
TEST_F(IoTest, OpenRefusals) {
  struct Case {
    const char* name;
    int16_t nowait;
    int16_t options;
    int16_t error;
  };
  // An ill-formed name gives FEBADNAME: 1SUB starts with a digit and FILENAME9 has nine
  // characters. A well-formed name that leads nowhere gives FENOTFOUND or FENOSUCHDEV. The last
  // two rows name a file that exists, so there the refusal comes from nowait or the options.
  const Case cases[] = {
      {"$DATA.SUB.NOFILE", 0, 0, FENOTFOUND},
      {"$DATA.NOSUB.F1", 0, 0, FENOTFOUND},
      {"$NOVOL.SUB.F1", 0, 0, FENOSUCHDEV},
      {"\\OTHER.$DATA.SUB.F1", 0, 0, FENOTFOUND},  // not a node of the network
      {"$DATA.SUB/X.F1", 0, 0, FEBADNAME},
      {"$DATA.SUB..", 0, 0, FEBADNAME},
      {"$DATA.SUB.F1.X", 0, 0, FEBADNAME},
      {"$DATA.1SUB.F1", 0, 0, FEBADNAME},
      {"$DATA.SUB.FILENAME9", 0, 0, FEBADNAME},
      {"F1", 0, 0, FENOTFOUND},  // $SYSTEM.SYSTEM.F1 by the defaults
      {"$DATA.SUB.F1", 16, 0, FEBADPARMVALUE},
      {"$DATA.SUB.F1", 0, PLAT_OPEN_NOWAIT, FEBADPARMVALUE},
  };
  for (const Case& c : cases) {
    int16_t err = 0;
    EXPECT_EQ(open_name(c.name, c.nowait, 0, 0, c.options, &err), -1) << c.name;
    EXPECT_EQ(err, c.error) << c.name;
  }
  // Starts at a plausible file number, so the -1 below shows that the refused open overwrote it.
  int16_t fn = 4;
  EXPECT_EQ(FILE_OPEN_(nullptr, 3, &fn), FEMISSPARM);
  EXPECT_EQ(fn, -1);
  EXPECT_EQ(FILE_OPEN_("$RECEIVE", 8, nullptr), FEMISSPARM);
}

// The file number is returned at once, but the open itself counts as an operation to be collected.
// It has no tag from the caller and completes with -1.
TEST_F(IoTest, NowaitOpenCompletesThroughTheWait) {
  int16_t err = 0;
  int16_t f = open_name("\\TEST1.$DATA.SUB.F1", 1, 0, 0, PLAT_OPEN_NOWAIT, &err);
  ASSERT_EQ(err, FEOK);
  ASSERT_GE(f, 1);
  int16_t fn = -1;
  int32_t tag = 0;
  EXPECT_EQ(AWAITIOX(&fn, nullptr, nullptr, &tag), PLAT_CCE);
  EXPECT_EQ(fn, f);
  EXPECT_EQ(tag, -1);
}

TEST_F(IoTest, FileInformationForTheRuntimePages) {
  ASSERT_EQ(open_name("$RECEIVE", 1, 750), 0);
  int16_t items24[] = {24};
  int16_t depth = 0;
  ASSERT_EQ(FILE_GETINFOLIST_(0, items24, 1, &depth, 2), FEOK);
  EXPECT_EQ(depth, 750);

  int16_t f = 0;
  ASSERT_EQ(FILE_OPEN_("$data.sub.f1", 12, &f, PLAT_ACCESS_READ, PLAT_EXCL_EXCLUSIVE, 1), FEOK);
  // The results are packed in the order asked. The first six items take one word each, so the name
  // starts at res[6], byte 12. It has 19 characters and is padded to an even 20, which makes the
  // total length 32.
  int16_t items[] = {24, 21, 22, 30, 31, 1, 2};
  int16_t res[30] = {};
  int16_t len = 0;
  ASSERT_EQ(FILE_GETINFOLIST_(f, items, 7, res, sizeof res, &len), FEOK);
  const std::string name = "\\TEST1.$DATA.SUB.F1";
  EXPECT_EQ(res[0], 0);
  EXPECT_EQ(res[1], PLAT_ACCESS_READ);
  EXPECT_EQ(res[2], PLAT_EXCL_EXCLUSIVE);
  EXPECT_EQ(res[3], PLAT_DEV_DISK);
  EXPECT_EQ(res[4], 0);
  EXPECT_EQ(res[5], static_cast<int16_t>(name.size()));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&res[6]), name.size()), name);
  EXPECT_EQ(len, 12 + static_cast<int16_t>((name.size() + 1) / 2 * 2));

  // Six bytes hold the first three items, so the one at index 3 is the first that does not fit.
  // bad_item counts from 0, as the unknown item at index 1 shows too.
  int16_t small[3];
  int16_t bad_item = -1;
  EXPECT_EQ(FILE_GETINFOLIST_(f, items, 7, small, sizeof small, &len, &bad_item), FEBUFTOOSMALL);
  EXPECT_EQ(bad_item, 3);
  int16_t unknown[] = {21, 999};
  EXPECT_EQ(FILE_GETINFOLIST_(f, unknown, 2, res, sizeof res, &len, &bad_item), FEINVALOP);
  EXPECT_EQ(bad_item, 1);
  EXPECT_EQ(FILE_GETINFOLIST_(9, items, 1, res, sizeof res), FENOTOPEN);

  char nbuf[47];
  int16_t nlen = 0;
  int16_t type[5] = {};
  ASSERT_EQ(FILE_GETINFO_(f, nullptr, nbuf, sizeof nbuf, &nlen, type), FEOK);
  EXPECT_EQ(std::string(nbuf, static_cast<size_t>(nlen)), name);
  EXPECT_EQ(type[0], PLAT_DEV_DISK);
  ASSERT_EQ(FILE_GETINFO_(0, nullptr, nullptr, 0, nullptr, type), FEOK);
  EXPECT_EQ(type[0], PLAT_DEV_RECEIVE);
}

// A message posted by another area, answered through REPLYX.
struct REPLY_SEEN {
  std::string data;
  // Starts at -1, so an FEOK seen later must have come from the callback.
  int16_t error = -1;
  int calls = 0;
};

// data is null with a count of 0 when a plain read or a close answers the message, hence the empty
// string in its place.
void record_reply(PLAT_RECEIVE_MSG* m, const char* data, int32_t count, int16_t error) {
  auto* seen = static_cast<REPLY_SEEN*>(m->ctx);
  seen->data.assign(data ? data : "", static_cast<size_t>(count));
  seen->error = error;
  ++seen->calls;
}

// The caller gives the message away by posting it, while seen must outlive it. ctx does double
// duty: it leads the callback to its record and is the key PLAT_RECEIVE_WITHDRAW looks for.
PLAT_RECEIVE_MSG* request(const std::string& text, int16_t max_reply, REPLY_SEEN* seen) {
  auto* m = new PLAT_RECEIVE_MSG;
  m->data.assign(text.begin(), text.end());
  m->receive_info[0] = 3;
  m->receive_info[1] = max_reply;
  m->on_reply = record_reply;
  m->ctx = seen;
  return m;
}

// Each message ends in a different way: the first by reply, the second by closing $RECEIVE, the
// third by withdrawal with no callback at all, and the fourth by a plain read.
TEST_F(IoTest, ReceiveMessagesAreAnsweredOnce) {
  ASSERT_EQ(open_name("$RECEIVE", 1, 1), 0);
  REPLY_SEEN s1, s2, s3;
  PLAT_RECEIVE_POST(request("first", 4, &s1));
  PLAT_RECEIVE_POST(request("second", 10, &s2));
  PLAT_RECEIVE_POST(request("third", 10, &s3));
  EXPECT_EQ(PLAT_RECEIVE_WITHDRAW(&s3), 1);

  char buf[3];
  int32_t n = 0;
  ASSERT_EQ(READUPDATEX(0, buf, sizeof buf), PLAT_CCE);
  int16_t fn = 0;
  ASSERT_EQ(AWAITIOX(&fn, nullptr, &n), PLAT_CCE);
  EXPECT_EQ(std::string(buf, static_cast<size_t>(n)), "fir");  // cut to the read count
  int16_t info[17];
  ASSERT_EQ(FILE_GETRECEIVEINFO_(info), FEOK);
  EXPECT_EQ(info[0], 3);
  EXPECT_EQ(info[2], 0);  // message tag

  // The receive depth is 1: the next READUPDATEX waits for the reply.
  ASSERT_EQ(READUPDATEX(0, buf, sizeof buf), PLAT_CCE);
  fn = 0;
  EXPECT_EQ(AWAITIOX(&fn, nullptr, nullptr, nullptr, 0), PLAT_CCL);
  int32_t written = 0;
  // The message allows a reply of 4 bytes, so 6 are cut to "answ" and written reports 4. The same
  // call frees slot 0 and passes the second message to the waiting read, which is why the poll
  // below already finds it.
  EXPECT_EQ(REPLYX("answer", 6, &written, 0, 0), PLAT_CCE);
  EXPECT_EQ(written, 4);
  EXPECT_EQ(s1.data, "answ");
  EXPECT_EQ(s1.calls, 1);
  fn = 0;
  EXPECT_EQ(AWAITIOX(&fn, nullptr, &n, nullptr, 0), PLAT_CCE);
  EXPECT_EQ(std::string(buf, static_cast<size_t>(n)), "sec");

  // Closing $RECEIVE answers what is still unanswered with 201.
  EXPECT_EQ(FILE_CLOSE_(0), FEOK);
  EXPECT_EQ(s2.error, FEPATHDOWN);
  EXPECT_EQ(s2.calls, 1);
  EXPECT_EQ(s3.calls, 0);

  // A plain read answers at once with an empty reply.
  ASSERT_EQ(open_name("$RECEIVE", 0, 1), 0);
  REPLY_SEEN s4;
  // Filled beforehand so that the empty reply is seen to replace it.
  s4.data = "x";
  PLAT_RECEIVE_POST(request("fourth", 10, &s4));
  char big[16];
  ASSERT_EQ(READX(0, big, sizeof big, &n), PLAT_CCE);  // waited open
  EXPECT_EQ(std::string(big, static_cast<size_t>(n)), "fourth");
  EXPECT_EQ(s4.calls, 1);
  EXPECT_EQ(s4.error, FEOK);
  EXPECT_EQ(s4.data, "");
  ASSERT_EQ(FILE_GETRECEIVEINFO_(info), FEOK);
  // A plain read takes no slot, so there is no tag to reply to.
  EXPECT_EQ(info[2], -1);
}

// A kind whose operations complete only when the test says so.
std::vector<std::pair<PLAT_FILE*, PLAT_IO_OP*>> g_held;
// FEOK without completing leaves the operation outstanding; the test finishes it later through
// PLAT_IO_COMPLETE, in whatever order it likes.
int16_t held_start(PLAT_FILE* f, PLAT_IO_OP* op) {
  g_held.push_back({f, op});
  return FEOK;
}
// The held pointers are dropped with the file, so a later round cannot complete an operation of a
// closed one.
void held_close(PLAT_FILE*) { g_held.clear(); }
const PLAT_FILE_OPS HELD_OPS = {"held", held_start, nullptr, held_close};
int16_t held_open(const PLAT_OPEN_ARGS& a, PLAT_FILE** out) {
  if (a.name != "$DATA.HELD.OPS") return -1;
  auto* f = new PLAT_FILE;
  f->ops = &HELD_OPS;
  *out = f;
  return FEOK;
}

// Each round issues tags 1 and 2 and completes 2 first. Mode 0 hands completions out in the order
// of issue, so 1 comes first; modes 1 and 3, and a file where it was not set, hand out 2 first.
TEST_F(IoTest, SetmodeThirtyChoosesTheOrderOfCompletions) {
  PLAT_IO_ADD_OPENER(held_open);
  struct Case {
    int16_t mode;  // -1: never set
    int32_t first_tag;
  };
  // The second operation completes first; in issue order the first is still taken first.
  for (const Case c : {Case{-1, 2}, Case{1, 2}, Case{3, 2}, Case{0, 1}}) {
    g_held.clear();
    int16_t fn = open_name("$DATA.HELD.OPS", 2);
    ASSERT_GE(fn, 1);
    int16_t last[2] = {-5, -5};
    if (c.mode >= 0) {
      // Set twice because SETMODE returns the previous value: first the initial 0, then the mode
      // just set.
      ASSERT_EQ(SETMODE(fn, 30, c.mode, 0, last), PLAT_CCE);
      EXPECT_EQ(last[0], 0);
      ASSERT_EQ(SETMODE(fn, 30, c.mode, 0, last), PLAT_CCE);
      EXPECT_EQ(last[0], c.mode);
    }
    char b1[4], b2[4];
    ASSERT_EQ(READX(fn, b1, 4, nullptr, 1), PLAT_CCE);
    ASSERT_EQ(READX(fn, b2, 4, nullptr, 2), PLAT_CCE);
    ASSERT_EQ(g_held.size(), 2u);
    PLAT_IO_COMPLETE(g_held[1].first, g_held[1].second, 0, FEOK);
    int16_t any = -1;
    int32_t tag = 0;
    // Under issue order the finished tag 2 is held back while tag 1 is outstanding, so the poll
    // times out although a completion exists.
    if (c.first_tag == 1) {
      EXPECT_EQ(AWAITIOX(&any, nullptr, nullptr, &tag, 0), PLAT_CCL);  // nothing to take yet
      EXPECT_EQ(last_error(-1), FETIMEDOUT);
      any = -1;
    }
    PLAT_IO_COMPLETE(g_held[0].first, g_held[0].second, 0, FEOK);
    ASSERT_EQ(AWAITIOX(&any, nullptr, nullptr, &tag, 0), PLAT_CCE);
    EXPECT_EQ(tag, c.first_tag) << c.mode;
    any = -1;
    ASSERT_EQ(AWAITIOX(&any, nullptr, nullptr, &tag, 0), PLAT_CCE);
    // The tags are 1 and 2, so 3 minus the first is the other one: 2 gives 1, and 1 gives 2.
    EXPECT_EQ(tag, 3 - c.first_tag) << c.mode;
    ASSERT_EQ(FILE_CLOSE_(fn), FEOK);
  }
}

}  // namespace
