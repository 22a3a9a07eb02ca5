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

TEST(ServerFields, HandshakeFlagsStandBeforeTheServersFlagRun) {
  TKavoFakeServer f;
  QByteArray r = f.Reply201(Request201());
  // As the server writes it: bytes 387 to 390 blank, 38 "F" from 391. A
  // blank trace flag lets the trace decode; no cursor, no alarms.
  EXPECT_EQ(r.mid(387, 4), "    ");
  EXPECT_EQ(r.mid(391, 38), QByteArray(38, 'F'));
  {
    TKavoSession s;
    s.Process_System_Info(r);
    EXPECT_FALSE(s.SystemInfo().TraceFlag);
    EXPECT_TRUE(s.SystemInfo().TraceDecode);
    EXPECT_FALSE(s.SystemInfo().AlarmsFlag);
    EXPECT_EQ(s.SystemInfo().MaxCpu, 3);
  }
  struct Case {
    char trace, alarms;
    bool cursor, decode, alarms_on;
  };
  for (Case c : {Case{'T', ' ', true, true, false}, Case{' ', 'T', false, true, true},
                 Case{'F', 'F', false, false, false}, Case{'T', 'T', true, true, true}}) {
    SCOPED_TRACE((std::string{c.trace, c.alarms}));
    QByteArray m = f.Reply201(Request201());
    m[389] = c.trace;
    m[390] = c.alarms;
    TKavoSession s;
    s.Process_System_Info(m);
    EXPECT_EQ(s.SystemInfo().TraceFlag, c.cursor);
    EXPECT_EQ(s.SystemInfo().TraceDecode, c.decode);
    EXPECT_EQ(s.SystemInfo().AlarmsFlag, c.alarms_on);
  }
  // The fake server's switches set those two bytes.
  f.trace_flag = f.alarms_flag = true;
  TKavoSession s;
  s.Process_System_Info(f.Reply201(Request201()));
  EXPECT_TRUE(s.SystemInfo().TraceFlag);
  EXPECT_TRUE(s.SystemInfo().AlarmsFlag);
  // "T" in the run from 391 enables nothing.
  QByteArray run = f.Reply201(Request201());
  run[389] = run[390] = ' ';
  run[391] = run[392] = 'T';
  TKavoSession t;
  t.Process_System_Info(run);
  EXPECT_FALSE(t.SystemInfo().TraceFlag);
  EXPECT_FALSE(t.SystemInfo().AlarmsFlag);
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
