// The request slots and reply dispatch: slot ids and their reuse, re-sends by
// flags, dropped replies and fatal replies.
#include <gtest/gtest.h>

#include "client/net/kavo_msgctrl.h"
#include "client/net/kavo_trace.h"
#include "client/net/kavo_wire.h"
#include "qt_env.h"

using namespace kavo;

namespace {

// Runs the message layer without a network or real waiting: sent collects what would go out,
// delivered what reaches a slot's callback, and time moves only when a test advances the clock.
class MsgCtrlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureCoreApp();
    mc.SetClock(clock.Fn());
    mc.SetSender([this](const QByteArray& r) {
      sent << r;
      return true;
    });
  }
  QString Add(int interval, bool resend_on_error = false) {
    return mc.UT_MsgCtrl_Add(nullptr, nullptr, false, interval, resend_on_error,
                             [this](const QByteArray& r) { delivered << r; });
  }
  static QByteArray Request(const QString& id, int code = 207) {
    QByteArray m = UT_Init_Msg(241, code);
    PutText(m, kHdrRequestContext, 20, id.toLatin1());
    m[240] = '<';
    return m;
  }
  // A reply to the request: its first 240 bytes, resend length 240.
  static QByteArray Reply(const QString& id, char aio, char stream, char ei = '0', int length = 400, int n = 240) {
    // The request is padded to the full length, so its header, with the slot's id in it, comes
    // back in the reply.
    QByteArray r = Request(id).leftJustified(length, ' ');
    PutNum(r, 0, 6, length);
    r[kHdrFlagAio] = aio;
    r[kHdrFlagStream] = stream;
    r[kHdrErrorIndicator] = ei;
    // n is only written into the header and need not fit the reply, which lets a test ask for more
    // bytes than there are.
    PutNum(r, kHdrResendLength, 6, n);
    PutText(r, kHdrErrorText, 80, ei == '0' ? "" : "Something went wrong");
    // Overwrites the request's own '<' at 240. For a length of 400, 'd' fills 240 to 398 and the
    // closing '<' is at 399.
    for (int i = 240; i < length - 1; ++i) r[i] = 'd';
    r[length - 1] = '<';
    return r;
  }
  // Declared before mc and so destroyed after it, since mc reads its time from this clock.
  TKavoManualClock clock;
  TKavoMsgCtrl mc;
  QList<QByteArray> sent, delivered;
};

TEST_F(MsgCtrlTest, SlotIdsAndReuse) {
  QString a = Add(0), b = Add(0);
  EXPECT_EQ(a, "1                   ");
  EXPECT_EQ(b.trimmed(), "2");
  // Delete also empties the caller's id, so a deleted slot cannot be addressed by mistake through
  // the same variable.
  mc.UT_MsgCtrl_Delete(a);
  EXPECT_TRUE(a.isEmpty());
  QString c = Add(0), d = Add(0);
  EXPECT_EQ(mc.SlotIndex(c), 0);  // the freed place
  EXPECT_EQ(mc.SlotIndex(d), 2);  // appended
  // Places are reused but ids count on: if c had been given 1 again, d would have to be 2, which b
  // still holds.
  EXPECT_EQ(c.trimmed().toInt() + 1, d.trimmed().toInt());
  EXPECT_EQ(mc.NowCount(), 3);
}

TEST_F(MsgCtrlTest, ReSendsByFlags) {
  // Each row gives the slot's settings, the reply's flags and the three outcomes expected:
  // delivery, an echo at once, or an echo queued for the interval.
  struct Case {
    const char* name;
    int interval;
    bool resend_on_error;
    char aio, stream, ei;
    bool delivered;
    bool echo_now;
    bool echo_queued;
  } cases[] = {
      {"aio 0: delivered only", 0, false, '0', '0', '0', true, false, false},
      {"aio 1: not delivered, re-sent at once", 0, false, '1', '0', '0', false, true, false},
      {"aio 2: delivered and re-sent", 0, false, '2', '0', '0', true, true, false},
      {"aio 3: delivered and re-sent", 0, false, '3', '0', '0', true, true, false},
      {"stream 2 on periodic: after interval", 5000, false, '0', '2', '0', true, false, true},
      {"aio 1 + stream 2 on periodic: queued, not delivered", 5000, false, '1', '2', '0', false, false, true},
      {"stream 2 without interval: no echo", 0, false, '0', '2', '0', true, false, false},
      {"error 2 stops the echo", 0, false, '2', '0', '2', true, false, false},
      {"error 2 with resend on error", 0, true, '2', '0', '2', true, true, false},
      {"other aio character: neither", 0, false, 'x', '0', '0', false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sent.clear();
    delivered.clear();
    // Clears the slots and queue of the previous row, so that each count starts from nothing.
    mc.UT_MsgCtrl_Init();
    QString id = Add(c.interval, c.resend_on_error);
    QByteArray reply = Reply(id, c.aio, c.stream, c.ei);
    mc.Route_Msg(reply);
    EXPECT_EQ(delivered.size(), c.delivered ? 1 : 0);
    if (c.delivered && !delivered.isEmpty()) {
      EXPECT_EQ(delivered[0], reply);
    }
    ASSERT_EQ(sent.size(), c.echo_now ? 1 : 0);
    if (c.echo_now) {
      // The echo is the reply cut from 400 to 240 bytes with its length field rewritten to match;
      // the reply handed to the callback stays whole.
      QByteArray want = reply.left(240);
      PutNum(want, 0, 6, 240);
      EXPECT_EQ(sent[0], want);  // exactly N bytes, msg_length N
    }
    EXPECT_EQ(mc.Queue().size(), c.echo_queued ? 1 : 0);
    if (c.echo_queued) {
      EXPECT_EQ(mc.TimerInterval(), c.interval);
      // One millisecond short of the interval nothing may go out, and the next millisecond
      // releases the echo. The emptied queue then sets the timer back to 0.
      clock.Advance(c.interval - 1);
      mc.UT_MsgCtrl_Send_Delayed();
      EXPECT_TRUE(sent.isEmpty());
      clock.Advance(1);
      mc.UT_MsgCtrl_Send_Delayed();
      ASSERT_EQ(sent.size(), 1);
      EXPECT_EQ(sent[0].size(), 240);
      EXPECT_EQ(mc.TimerInterval(), 0);
    }
  }
}

TEST_F(MsgCtrlTest, DroppedReplies) {
  // Three replies must vanish without delivery or echo: one for an unknown id, one with a
  // malformed resend length, and one for a slot switched off by State_Local.
  QString id = Add(0);
  QByteArray r = Reply(id, '2', '0');
  QByteArray unknown = Reply("99                  ", '2', '0');
  mc.Route_Msg(unknown);
  QByteArray bad_n = r;
  // Same number, but padded with spaces instead of leading zeros. The whole reply is refused, not
  // just its echo.
  bad_n.replace(kHdrResendLength, 6, "  240 ");
  mc.Route_Msg(bad_n);
  mc.UT_MsgCtrl_State_Local(id, 0);
  mc.Route_Msg(r);
  EXPECT_TRUE(delivered.isEmpty());
  EXPECT_TRUE(sent.isEmpty());
  // A resend length beyond the reply is not echoed (and does not read past it).
  mc.UT_MsgCtrl_State_Local(id, 1);
  // The reply has 400 bytes and asks for 900 back. It is still delivered; only the echo is left
  // out.
  mc.Route_Msg(Reply(id, '2', '0', '0', 400, 900));
  EXPECT_EQ(delivered.size(), 1);
  EXPECT_TRUE(sent.isEmpty());
}

TEST_F(MsgCtrlTest, FatalReplyPausesAndIsNotDelivered) {
  QString id = Add(0);
  QString fatal_text;
  QObject::connect(&mc, &TKavoMsgCtrl::FatalReply, [&](const QString& t) { fatal_text = t; });
  // Error indicator 1 overrides the '2' that would otherwise deliver and echo. The signal runs the
  // lambda directly, so fatal_text is set before Route_Msg returns.
  mc.Route_Msg(Reply(id, '2', '0', '1'));
  EXPECT_TRUE(delivered.isEmpty());
  EXPECT_TRUE(sent.isEmpty());
  EXPECT_TRUE(mc.Paused());
  EXPECT_EQ(fatal_text.trimmed(), "Something went wrong");
  mc.UT_MsgCtrl_Send_Msg(Request(id));
  EXPECT_TRUE(sent.isEmpty());  // nothing goes out while paused
}

TEST_F(MsgCtrlTest, DelayedQueueOrderAndTimer) {
  QString a = Add(2000), b = Add(1000), c = Add(1000);
  mc.UT_MsgCtrl_Send(Request(a), mc.SlotIndex(a), false);
  EXPECT_EQ(mc.TimerInterval(), 2000);
  clock.Advance(10);
  mc.UT_MsgCtrl_Send(Request(b), mc.SlotIndex(b), false);
  // The timer follows the earliest entry, not the first one queued: b is due at 1010 and a at
  // 2000, so the wait drops to 1000.
  EXPECT_EQ(mc.TimerInterval(), 1000);
  mc.UT_MsgCtrl_Send(Request(c), mc.SlotIndex(c), false);
  clock.Advance(1000);
  mc.UT_MsgCtrl_Send_Delayed();
  ASSERT_EQ(sent.size(), 2);
  EXPECT_EQ(Field(sent[0], 45, 20), b.toLatin1());
  EXPECT_EQ(Field(sent[1], 45, 20), c.toLatin1());
  // The clock is at 1010, so a has 2000 - 1010 = 990 left. Entries due at the same moment went out
  // in the order they were queued.
  EXPECT_EQ(mc.TimerInterval(), 990);
  clock.Advance(50);
  mc.UT_MsgCtrl_Send_Delayed();
  EXPECT_EQ(mc.TimerInterval(), 940);
  clock.Advance(900);
  mc.UT_MsgCtrl_Send_Recompute();
  // At 1960 only 40 ms remain, and the floor raises that to 100.
  EXPECT_EQ(mc.TimerInterval(), 100);  // never below 100 ms
  clock.Advance(100);
  // A slot deleted while its echo waits: the entry is dropped when due.
  mc.UT_MsgCtrl_Delete(a);
  mc.UT_MsgCtrl_Send_Delayed();
  EXPECT_EQ(sent.size(), 2);
  EXPECT_TRUE(mc.Queue().isEmpty());
}

TEST_F(MsgCtrlTest, EchoHeldWhilePausedAndSuspended) {
  QString id = Add(0);
  mc.SetPaused(true);
  mc.Route_Msg(Reply(id, '2', '0'));
  // Pausing holds back what is sent, not what is received, unlike a slot switched off by
  // State_Local, whose replies are dropped.
  EXPECT_EQ(delivered.size(), 1);  // replies still arrive
  EXPECT_TRUE(sent.isEmpty());
  mc.SetPaused(false);
  mc.UT_MsgCtrl_State_Global(true);
  ASSERT_EQ(sent.size(), 1);
  EXPECT_EQ(sent[0].size(), 240);
  mc.UT_MsgCtrl_State_Global(true);
  EXPECT_EQ(sent.size(), 1);  // sent once

  // Throttle collects echoes and sends them when lifted.
  mc.UT_MsgCtrl_Throttle(id, true);
  mc.Route_Msg(Reply(id, '2', '0'));
  EXPECT_EQ(sent.size(), 1);
  mc.UT_MsgCtrl_Throttle(id, false);
  EXPECT_EQ(sent.size(), 2);
}

TEST_F(MsgCtrlTest, EmsQueueOnePerTick) {
  QString id = mc.UT_MsgCtrl_Add(nullptr, nullptr, true, 0, false, [this](const QByteArray& r) { delivered << r; });
  mc.SetEmsScreenId(id);
  // Replies for the EMS screen are queued even though their flags ask for plain delivery; each
  // Display_Delayed call then handles at most one.
  for (int i = 0; i < 3; ++i) mc.Route_Msg(Reply(id, '0', '0'));
  EXPECT_TRUE(delivered.isEmpty());
  EXPECT_EQ(mc.EmsTimerInterval(), 100);
  mc.UT_MsgCtrl_Display_Delayed();
  EXPECT_EQ(delivered.size(), 1);
  mc.UT_MsgCtrl_State_Local(id, 0);
  mc.UT_MsgCtrl_Display_Delayed();
  EXPECT_EQ(delivered.size(), 1);  // waits while suspended
  EXPECT_EQ(mc.QueueEMS().size(), 2);
  mc.UT_MsgCtrl_Delete(id);
  mc.UT_MsgCtrl_Display_Delayed();
  // The tick after the deletion uses up one of the two waiting replies, so the other stays queued
  // until a later tick.
  EXPECT_EQ(mc.QueueEMS().size(), 1);  // dropped, not shown
  EXPECT_EQ(delivered.size(), 1);
}

TEST_F(MsgCtrlTest, SendTracesAndMasksLogon) {
  TKavoTrace trace(10);
  trace.SetPauseFlag(mc.PauseFlag());
  mc.SetTrace(&trace);
  QString id = Add(0);
  QByteArray logon = UT_Init_Msg(561, 240);
  PutText(logon, 45, 20, id.toLatin1());
  // Both form fields are filled with readable text, so a mask that missed either one would leave
  // SECRET in the trace line.
  PutText(logon, 200, 160, "SECRETUSERFORM");
  PutText(logon, 360, 160, "SECRETPASSFORM");
  logon[560] = '<';
  mc.UT_MsgCtrl_Send_Msg(logon);
  ASSERT_EQ(sent.size(), 1);
  EXPECT_EQ(sent[0], logon);  // the wire gets the real fields
  QString line = trace.LastLine();
  EXPECT_TRUE(line.contains("Send> 000561000044000240"));
  EXPECT_FALSE(line.contains("SECRET"));
  // The prefix "Send> " takes 6 characters and the unmasked part before the first form field 200,
  // which leaves 500 - 206 = 294 for asterisks.
  EXPECT_TRUE(line.contains(QString(294, '*')));  // the line keeps 500 characters
}

}  // namespace

namespace {

// A window that owns the two timers gets every interval change, 0 when the
// queue empties, and the layer's own timers stay off.
TEST_F(MsgCtrlTest, TimerHookTakesBothIntervals) {
  QList<std::pair<bool, int>> set;
  // Setting the hook reports both timers at once, so a window starts with the right state without
  // waiting for a change.
  mc.SetTimerHook([&](bool ems, int ms) { set << std::make_pair(ems, ms); });
  ASSERT_EQ(set.size(), 2);  // the current intervals, both stopped
  EXPECT_EQ(set[0], std::make_pair(false, 0));
  EXPECT_EQ(set[1], std::make_pair(true, 0));
  set.clear();
  QString a = Add(1500);
  mc.UT_MsgCtrl_Send(Request(a), mc.SlotIndex(a), false);
  ASSERT_FALSE(set.isEmpty());
  EXPECT_EQ(set.last(), std::make_pair(false, 1500));
  clock.Advance(1500);
  mc.UT_MsgCtrl_Send_Delayed();
  EXPECT_EQ(sent.size(), 1);
  EXPECT_EQ(set.last(), std::make_pair(false, 0));
  QString e = mc.UT_MsgCtrl_Add(nullptr, nullptr, true, 0, false, [](const QByteArray&) {});
  mc.SetEmsScreenId(e);
  mc.Route_Msg(Reply(e, '0', '0'));
  EXPECT_EQ(set.last(), std::make_pair(true, 100));
  mc.UT_MsgCtrl_Display_Delayed();
  // The first call shows the only queued reply. The stop is checked after the second, so the test
  // allows the timer to end on either call.
  mc.UT_MsgCtrl_Display_Delayed();
  EXPECT_EQ(set.last(), std::make_pair(true, 0));
}

}  // namespace
