// The built KAVO program's Alarms page against the fake server with its
// alarm flag set, started with "zalarms": the tab shows, 412 follows the
// handshake, page 79 runs the fetch chain in order, active-alarm blocks of
// several severities leave the model's alarms sorted by severity with the
// indicator's counts and blink, "Jump to Alarm Screen" moves to page 79,
// and the List of Alarms opens the pressed row's definition (the turn-off
// is shown by the screen's own test, kavo_alarms_screen_gui_tests). Read through the automation hook.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include "client/net/kavo_wire.h"
#include "client/screens/tests/kavo_program.h"
#include "testing/fakeserver/kavo_fake_server.h"

namespace {

using Alarm = TKavoFakeAlarms::Alarm;

Alarm A(const char* key, char sev, int minutes, const char* name) {
  Alarm a;
  a.key = QByteArray(key).leftJustified(10, ' ');
  a.severity = sev;
  a.start = QDateTime(QDate(2004, 9, 25), QTime(13, 5, 7)).addSecs(minutes * 60);
  a.name = name;
  a.info = "info";
  return a;
}

// The field of the hook's "alarms" answer.
QString Part(const QString& answer, const QString& name) {
  if (name == "rows") return answer.section(" rows=", 1);
  for (const QString& p : answer.split(' '))
    if (p.startsWith(name + "=")) return p.mid(name.size() + 1);
  return QString();
}

QList<int> AlarmCodes(const TKavoFakeServer& s) {
  QList<int> c;
  for (const QByteArray& r : s.Requests()) {
    const int code = int(kavo::NumFieldOr(r, 12, 6, -1));
    if (code >= 400 && code <= 413) c << code;
  }
  return c;
}

}  // namespace

TEST(AlarmsProgram, TheFakeServersAlarmsThroughTheWholePage) {
  TKavoFakeServer server;
  ASSERT_TRUE(server.Listen());
  server.alarms_flag = true;
  TKavoFakeAlarms& m = server.alarms;
  m.AddType("01", "CPU", "Processor");
  m.AddSubType("01", "01", "Busy", "CPU busy percentage", "03");
  m.AddDefinition("AC", "0000000011",
                  {{614, "CPU-BUSY"}, {726, "T"}, {747, "01"}, {749, "01"}, {751, "03"}, {800, "01"}, {822, "090"},
                   {825, "1"}});
  m.AddDefinition("AC", "0000000012", {{614, "PROC-DOWN"}, {726, "T"}, {751, "01"}});

  QTemporaryDir d;
  QString sock;
  QProcess p;
  ASSERT_TRUE(KavoStartWith(p, d.path(),
                            QString("[User Settings]\r\nExist=TRUE\r\nRefresh Rate=1\r\nAlarm Action=2\r\n"
                                    "[Collector_Default]\r\nAddr=127.0.0.1\r\nPort=%1\r\nName=FAKE1\r\n")
                                .arg(server.Port())
                                .toLatin1(),
                            {"zalarms"}, &sock));
  const auto until = [&](const std::function<bool(const QString&)>& ok) {
    return KavoAskUntil(sock, "alarms", 30000, ok);
  };
  QString a = until([](const QString& x) { return Part(x, "tab") == "1" && Part(x, "sent") == "412"; });
  ASSERT_EQ(Part(a, "tab"), "1") << a.toStdString();
  EXPECT_EQ(AlarmCodes(server), QList<int>{412});
  EXPECT_EQ(Part(a, "state"), "0");

  // Page 79: the fetch chain, each step after the previous end block, once.
  ASSERT_EQ(KavoAsk(sock, "click Alarm_TabSheet_Active"), "ok");
  EXPECT_EQ(KavoAskUntil(sock, "page", 10000, [](const QString& x) { return x == "ok 79"; }), "ok 79");
  a = until([](const QString& x) { return Part(x, "sent").endsWith("408"); });
  EXPECT_EQ(Part(a, "sent"), "412,410,403,401,405,411,407,408");
  EXPECT_EQ(AlarmCodes(server), (QList<int>{412, 410, 403, 401, 405, 411, 407, 408}));

  // Active alarms of several severities; one replaced, one removed.
  server.Push(m.Add(A("K1", '1', 0, "SCREEN-ONE")));
  server.Push(m.Add(A("K2", '3', 1, "RED-ONE")));
  server.Push(m.Add(A("K3", '2', 2, "YELLOW-ONE")));
  server.Push(m.Add(A("K4", '2', 3, "YELLOW-TWO")));
  server.Push(m.Add(A("K1", '3', 0, "SCREEN-NOW-RED")));
  server.Push(m.Remove("K4        "));
  const QString want = "3-2004/09/25 13:06:07|RED-ONE|;3-2004/09/25 13:05:07|SCREEN-NOW-RED|;"
                       "2-2004/09/25 13:07:07|YELLOW-ONE|";
  a = until([&](const QString& x) { return Part(x, "rows") == want; });
  EXPECT_EQ(Part(a, "rows"), want) << a.toStdString();
  // The grid lies on its page with a size, and a right press on an alarm's
  // name opens the pop-up for that row.
  const QStringList place = KavoAsk(sock, "place AA_KavoGrid").split(' ');
  ASSERT_GE(place.size(), 6) << place.join(' ').toStdString();
  EXPECT_GT(place[3].toInt(), 100) << place.join(' ').toStdString();
  EXPECT_GT(place[4].toInt(), 40) << place.join(' ').toStdString();
  EXPECT_EQ(place[5], "1");
  ASSERT_EQ(KavoAsk(sock, "rightclick AA_KavoGrid 2 1"), "ok");
  EXPECT_EQ(KavoAsk(sock, "get AA_PopupMenu visible"), "ok true");
  EXPECT_EQ(KavoAsk(sock, "get AA_PopupItem_TemporaryTurnOFFAlarm text"), "ok RED-ONE - Temporary Turn OFF Alarm");
  ASSERT_EQ(KavoAsk(sock, "key AA_PopupMenu Escape"), "ok");

  // The counts: red 2, yellow 1; the icons blink, the hint counts them.
  server.Push(m.Counts());
  a = until([](const QString& x) { return Part(x, "state") == "3"; });
  EXPECT_EQ(Part(a, "blink"), "1");
  const QString hint = KavoAsk(sock, "alarmhint");
  EXPECT_TRUE(hint.contains(" RED       = 2")) << hint.toStdString();
  EXPECT_TRUE(hint.contains(" YELLOW = 1"));
  EXPECT_TRUE(hint.contains(" SCREEN = 0"));
  // The icon alternates between images 2 and 3 while it blinks.
  QString icons;
  KavoAskUntil(sock, "alarms", 10000, [&](const QString& x) {
    if (!icons.contains(Part(x, "icon"))) icons += Part(x, "icon");
    return icons.contains('2') && icons.contains('3');
  });
  EXPECT_TRUE(icons.contains('2') && icons.contains('3')) << icons.toStdString();

  // The List of Alarms: the definitions with their rule texts; the pop-up opens the pressed row's.
  ASSERT_EQ(KavoAsk(sock, "click Alarm_TabSheet_List"), "ok");
  int busy = -1;
  for (int r = 1; r < 4 && busy < 0; ++r)
    if (KavoAsk(sock, QString("cell AL_KavoGrid 1 %1").arg(r)).startsWith("ok CPU-BUSY")) busy = r;
  ASSERT_GE(busy, 1);
  EXPECT_EQ(KavoAsk(sock, QString("cell AL_KavoGrid 6 %1").arg(busy)), "ok Over 90%");
  EXPECT_EQ(KavoAsk(sock, QString("cell AL_KavoGrid 9 %1").arg(busy)), "ok No Delay");
  ASSERT_EQ(KavoAsk(sock, QString("rightclick AL_KavoGrid 1 %1").arg(busy)), "ok");
  ASSERT_EQ(KavoAsk(sock, "click AL_PopupItem_DisplayAlarmDefinition"), "ok");
  EXPECT_EQ(KavoAsk(sock, "get AC_RzComboBox_Name currentText"), "ok CPU-BUSY");
  EXPECT_EQ(KavoAsk(sock, "get AC_RzPanel_Alarm visible"), "ok true");

  // "Jump to Alarm Screen": a new alarm, then counts, moves to page 79.
  ASSERT_EQ(KavoAsk(sock, "click Main_TabSheet_Overview"), "ok");
  ASSERT_EQ(KavoAsk(sock, "set C_RzComboBox_AlarmAction currentIndex 3"), "ok");
  server.Push(m.Add(A("K5", '2', 9, "NEW-YELLOW")));
  server.Push(m.Counts());
  EXPECT_EQ(KavoAskUntil(sock, "page", 10000, [](const QString& x) { return x == "ok 79"; }), "ok 79");
  // No alarm left: the blink stops, the normal icon shows.
  server.Push(m.RemoveAll());
  server.Push(m.Counts());
  a = until([](const QString& x) { return Part(x, "state") == "0"; });
  EXPECT_EQ(Part(a, "blink"), "0");
  EXPECT_EQ(Part(a, "icon"), "0");

  KavoAsk(sock, "close");
  if (!p.waitForFinished(20000)) p.kill();
}
