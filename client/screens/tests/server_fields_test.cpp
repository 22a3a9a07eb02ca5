// Handshake (201) and logon (240) replies as the server writes them, decoded
// by the session field by field.
#include <gtest/gtest.h>

#include "client/net/kavo_session.h"
#include "client/net/kavo_wire.h"
#include "testing/fakeserver/kavo_fake_server.h"

namespace {

QByteArray Request201() {
  QByteArray m = UT_Init_Msg(241, 201);
  m[240] = '<';
  return m;
}

TEST(ServerFields, HandshakeFlagsAreTheFirstTwoOfTheServersFlagRun) {
  TKavoFakeServer f;
  QByteArray r = f.Reply201(Request201());
  // Bytes 387 to 390 are blank; 38 flags from 391, all "F".
  EXPECT_EQ(r.mid(387, 4), "    ");
  EXPECT_EQ(r.mid(391, 38), QByteArray(38, 'F'));
  {
    TKavoSession s;
    s.Process_System_Info(r);
    EXPECT_FALSE(s.SystemInfo().TraceFlag);
    EXPECT_FALSE(s.SystemInfo().AlarmsFlag);
    EXPECT_EQ(s.SystemInfo().MaxCpu, 3);
  }
  struct Case {
    bool trace, alarms;
  };
  for (Case c : {Case{true, false}, Case{false, true}, Case{true, true}}) {
    f.trace_flag = c.trace;
    f.alarms_flag = c.alarms;
    TKavoSession s;
    s.Process_System_Info(f.Reply201(Request201()));
    EXPECT_EQ(s.SystemInfo().TraceFlag, c.trace);
    EXPECT_EQ(s.SystemInfo().AlarmsFlag, c.alarms);
  }
  // 'T' in the blank bytes before the run enables nothing.
  QByteArray old = f.Reply201(Request201());
  old[389] = old[390] = 'T';
  old[391] = old[392] = 'F';
  TKavoSession s;
  s.Process_System_Info(old);
  EXPECT_FALSE(s.SystemInfo().TraceFlag);
  EXPECT_FALSE(s.SystemInfo().AlarmsFlag);
}

TEST(ServerFields, LogonAnswersTheUsersNumbersOrTheAuthenticationError) {
  TKavoFakeServer f;
  f.SetUser("OPER.ONE", "pa55", 100, 7);
  TKavoSession s;
  QByteArray sent;
  s.MsgCtrl().SetSender([&](const QByteArray& m) {
    sent = m;
    return true;
  });
  QString text;
  bool ok = false;
  QObject::connect(&s, &TKavoSession::LogonDone, [&](bool k, const QString& t) {
    ok = k;
    text = t;
  });
  ASSERT_TRUE(s.Logon("OPER.ONE", "pa55"));
  // The request block inside the frame the sender got.
  int at = sent.indexOf("000561000044000240");
  ASSERT_GE(at, 0);
  QByteArray r = f.Reply240(sent.mid(at, 561));
  EXPECT_EQ(r.mid(66, 5), "00100");
  EXPECT_EQ(r.mid(71, 5), "00007");
  s.Process_Logon(r);
  EXPECT_TRUE(ok);
  EXPECT_EQ(s.LogonGroup(), 100);
  EXPECT_EQ(s.LogonMember(), 7);

  ASSERT_TRUE(s.Logon("OPER.ONE", "wrong"));
  at = sent.indexOf("000561000044000240");
  ASSERT_GE(at, 0);
  r = f.Reply240(sent.mid(at, 561));
  EXPECT_EQ(r[kavo::kHdrErrorIndicator], '2');
  EXPECT_EQ(r.mid(66, 10), QByteArray(10, ' '));
  s.Process_Logon(r);
  EXPECT_FALSE(ok);
  EXPECT_EQ(text, "User does not exist or password is incorrect");
  EXPECT_EQ(s.LogonGroup(), -1);
  EXPECT_EQ(s.LogonMember(), -1);
}

}  // namespace
