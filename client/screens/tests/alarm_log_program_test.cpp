// The built KAVO program's LogFile screen against the fake server's alarm
// log: the Request asks from before the monitored system's time and leaves
// out older records, the records show newest first, the playback steps
// forwards and backwards no faster than the track bar's speed, each change
// of direction asks again with the new direction, a record added later
// arrives on the open request, and a saved "FilterLF-" filter is still
// there after a restart and selects the same records. The controls under
// the grid lie below it and inside the window, as started and after a
// resize. Read through the automation hook.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QRect>
#include <QTemporaryDir>

#include "client/net/kavo_wire.h"
#include "client/screens/tests/kavo_program.h"
#include "testing/fakeserver/kavo_fake_server.h"

namespace {

QList<QByteArray> Sent409(const TKavoFakeServer& s) {
  QList<QByteArray> r;
  for (const QByteArray& m : s.Requests())
    if (kavo::NumFieldOr(m, 12, 6, -1) == 409) r << m;
  return r;
}

// The sequence numbers of the grid's rows, top first, read at one moment:
// the grid moves on while playback runs.
QList<int> Shown(const QString& sock) {
  QList<int> out;
  for (const QString& cell : KavoValue(KavoAsk(sock, "column LF_KavoGrid 5")).split('\t')) {
    const QString k = cell.trimmed();
    if (!k.isEmpty()) out << k.right(5).toInt();
  }
  return out;
}

QString Text(const QList<int>& l) {
  QStringList s;
  for (int n : l) s << QString::number(n);
  return s.join(',');
}

// Waits until the shown sequence numbers satisfy ok; the last ones seen.
QList<int> ShownUntil(const QString& sock, int ms, const std::function<bool(const QList<int>&)>& ok) {
  QList<int> last;
  KavoAskUntil(sock, "page", ms, [&](const QString&) { return ok(last = Shown(sock)); });
  return last;
}

// "place" answers: left top width height shown parent, in the window.
QRect PlaceOf(const QString& sock, const QString& name, bool* shown = nullptr) {
  const QStringList p = KavoValue(KavoAsk(sock, "place " + name)).split(' ');
  if (shown) *shown = p.size() > 4 && p[4] == "1";
  return p.size() < 4 ? QRect() : QRect(p[0].toInt(), p[1].toInt(), p[2].toInt(), p[3].toInt());
}

// The row under the grid (Request, its lamps, Clear, Config, the filter box)
// and the status panels: shown, inside the window, none under the grid.
void ExpectRowBelowTheGrid(const QString& sock, const char* when) {
  bool shown = false;
  const QRect grid = PlaceOf(sock, "LF_KavoGrid", &shown);
  const QRect window = PlaceOf(sock, "Form_KAVO");
  ASSERT_TRUE(shown) << when;
  ASSERT_GT(grid.height(), 100) << when;
  for (const char* n : {"LF_RzButton_Connect", "LF_RzPanel_Connect", "LF_Panel_Out", "LF_Button_Clear",
                        "LF_Button_Config", "LF_GroupBox_Filter", "LF_RzTrackBar_Speed", "LF_Panel_Status",
                        "LF_RzPanel_CountTotal"}) {
    const QRect r = PlaceOf(sock, n, &shown);
    const auto at = [&](const QRect& q) {
      return QString("%1,%2 %3x%4").arg(q.x()).arg(q.y()).arg(q.width()).arg(q.height()).toStdString();
    };
    EXPECT_TRUE(shown) << when << " " << n;
    EXPECT_FALSE(r.intersects(grid)) << when << " " << n << " " << at(r) << " grid " << at(grid);
    EXPECT_TRUE(window.contains(r)) << when << " " << n << " " << at(r) << " window " << at(window);
  }
}

bool NewestFirst(const QList<int>& l) {
  for (qsizetype i = 1; i < l.size(); ++i)
    if (l[i] >= l[i - 1]) return false;
  return !l.isEmpty();
}

}  // namespace

TEST(AlarmLogProgram, TheFakeServersLogPlaysBackAndASavedFilterSurvivesARestart) {
  TKavoFakeServer server;
  ASSERT_TRUE(server.Listen());
  server.alarms_flag = true;
  TKavoFakeAlarms& m = server.alarms;
  m.AddType("01", "CPU", "Processor");
  // Two records from before the window the first Request asks for, then 40
  // over the last five and a half minutes (every tenth "PROC-DOWN").
  const QDateTime now = QDateTime::currentDateTime();
  for (int k = 1; k <= 2; ++k)
    m.AddLog({now.addSecs(-1800 + 60 * k), 90000 + k, now.addSecs(-1900), "OLD-ONE", "from before the window", '3'});
  m.SeedLog(now.addSecs(-10), 40);

  QTemporaryDir d;
  QString sock;
  QProcess p;
  const QByteArray ini = QString("[User Settings]\r\nExist=TRUE\r\nRefresh Rate=1\r\n"
                                 "[Collector_Default]\r\nAddr=127.0.0.1\r\nPort=%1\r\nName=FAKE1\r\n")
                             .arg(server.Port())
                             .toLatin1();
  const auto open_log = [&] {
    const QString a = KavoAskUntil(sock, "alarms", 30000, [](const QString& x) { return x.contains("tab=1"); });
    ASSERT_TRUE(a.contains("tab=1")) << a.toStdString();
    // At the design size and after a resize the grid leaves the screen's
    // controls below it free to press.
    ASSERT_EQ(KavoAsk(sock, "click Alarm_TabSheet_LogFile"), "ok");
    ASSERT_EQ(KavoAskUntil(sock, "page", 10000, [](const QString& x) { return x == "ok 81"; }), "ok 81");
    ExpectRowBelowTheGrid(sock, "as started");
    ASSERT_EQ(KavoAsk(sock, "resize 1000 700"), "ok");
    ExpectRowBelowTheGrid(sock, "1000 by 700");
  };
  ASSERT_TRUE(KavoStartWith(p, d.path(), ini, {"zalarms"}, &sock));
  open_log();

  // The Request: from ten minutes before the system's time, so the two old
  // records stay out; at track bar 0 the first page fills, newest on top.
  ASSERT_EQ(KavoAsk(sock, "click LF_RzButton_Connect"), "ok");
  EXPECT_EQ(KavoAskUntil(sock, "get LF_RzPanel_CountTotal text", 20000, [](const QString& x) { return x == "ok 40"; }),
            "ok 40");
  ASSERT_EQ(Sent409(server).size(), 1);
  const QByteArray first = Sent409(server).last();
  const QString start = QString::fromLatin1(first.mid(200, 14));
  EXPECT_LT(start, now.toString("yyyyMMddHHmmss"));
  EXPECT_GT(start, now.addSecs(-660).toString("yyyyMMddHHmmss"));
  EXPECT_EQ(first[220], ' ');
  EXPECT_EQ(first[221], '2');
  QList<int> shown = ShownUntil(sock, 20000, [](const QList<int>& l) { return l.size() > 3 && l.last() == 2; });
  const int page = int(shown.size());
  ASSERT_GT(page, 3) << Text(shown).toStdString() << KavoAsk(sock, "rows LF_KavoGrid").toStdString();
  ASSERT_LT(page, 36) << "the page must leave records to play forwards";
  EXPECT_TRUE(NewestFirst(shown) && shown.first() == page + 1) << Text(shown).toStdString();
  // A press on the top row shows that record in the detail panel.
  ASSERT_EQ(KavoAsk(sock, "leftclick LF_KavoGrid 3 1"), "ok");
  EXPECT_EQ(KavoAsk(sock, "get LF_RzPanel_Detail visible"), "ok true");
  EXPECT_EQ(KavoAsk(sock, "get LF_Edit_Name text"),
            (page + 1) % 10 == 0 ? "ok PROC-DOWN" : (page + 1) % 2 ? "ok CPU-BUSY" : "ok DISK-QUEUE");
  ASSERT_EQ(KavoAsk(sock, "click LF_RzButton_DetailExit"), "ok");

  // Forwards and backwards: no faster than the track bar's interval
  // (299 - 30 |p| ms), each change of direction a new request with it.
  const auto paced = [&](int speed, int steps) {
    const int top = Shown(sock).first();
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(KavoAsk(sock, QString("set LF_RzTrackBar_Speed value %1").arg(speed)), "ok");
    const int want = speed > 0 ? top + steps : top - steps;
    const QList<int> l =
        ShownUntil(sock, 30000, [&](const QList<int>& x) { return speed > 0 ? x.first() >= want : x.first() <= want; });
    const qint64 ms = t.elapsed();
    const int moved = std::abs(l.first() - top);
    EXPECT_GE(moved, steps) << Text(l).toStdString();
    EXPECT_LE(moved, ms / (299 - 30 * std::abs(speed)) + 1) << moved << " records in " << ms << " ms";
    EXPECT_TRUE(NewestFirst(l)) << Text(l).toStdString();
    EXPECT_EQ(KavoAsk(sock, "set LF_RzTrackBar_Speed value 0"), "ok");
    return l;
  };
  paced(2, 3);
  ASSERT_EQ(Sent409(server).size(), 2);
  EXPECT_EQ(Sent409(server).last()[220], '+');
  EXPECT_EQ(Sent409(server).last().mid(200, 20), first.mid(200, 20));
  paced(-1, 2);
  ASSERT_EQ(Sent409(server).size(), 3);  // back to 0 asks nothing; '-' asks again
  EXPECT_EQ(Sent409(server).last()[220], '-');
  // Backwards to the start: the oldest page of the window, no old record.
  ASSERT_EQ(KavoAsk(sock, "set LF_RzTrackBar_Speed value -10"), "ok");
  EXPECT_EQ(KavoAskUntil(sock, "get LF_Panel_Status text", 20000,
                         [](const QString& x) { return x == "ok  Start Time reached"; }),
            "ok  Start Time reached");
  shown = Shown(sock);
  EXPECT_EQ(shown.last(), 1) << Text(shown).toStdString();
  EXPECT_TRUE(NewestFirst(shown) && shown.first() < 90000) << Text(shown).toStdString();
  // Forwards to the end; a record made now arrives on the open request and
  // is shown on top.
  ASSERT_EQ(KavoAsk(sock, "set LF_RzTrackBar_Speed value 10"), "ok");
  EXPECT_EQ(ShownUntil(sock, 20000, [](const QList<int>& l) { return !l.isEmpty() && l.first() == 40; }).first(), 40);
  const int before = int(Sent409(server).size());
  server.Push(m.AddLog({QDateTime::currentDateTime(), 41, QDateTime::currentDateTime(), "LATE-ONE", "made now", '2'}));
  EXPECT_EQ(ShownUntil(sock, 20000, [](const QList<int>& l) { return !l.isEmpty() && l.first() == 41; }).first(), 41);
  EXPECT_EQ(Sent409(server).size(), before);

  // A filter saved by name, used from the start of the seeded records: the
  // "PROC-DOWN" records, the same after a restart of the client.
  ASSERT_EQ(KavoAsk(sock, "set LF_Edit_Save_Name text proc"), "ok");
  ASSERT_EQ(KavoAsk(sock, "set LF_RzMemo_Include plainText PROC-DOWN"), "ok");
  ASSERT_EQ(KavoAsk(sock, "click LF_RzButton_Save"), "ok");
  const QDateTime from = now.addSecs(-10 - 40 * 8);
  const auto filtered = [&] {
    EXPECT_EQ(KavoAsk(sock, "set LF_DateTimePicker_Date date " + from.date().toString(Qt::ISODate)), "ok");
    EXPECT_EQ(KavoAsk(sock, "set LF_DateTimePicker_Time time " + from.time().toString("HH:mm:ss")), "ok");
    const QStringList items = KavoValue(KavoAsk(sock, "get LF_RzComboBox_Filter items")).split('|');
    EXPECT_TRUE(items.contains("PROC")) << items.join('|').toStdString();
    EXPECT_EQ(KavoAsk(sock, QString("activate LF_RzComboBox_Filter %1").arg(items.indexOf("PROC"))), "ok");
    const qsizetype asked = Sent409(server).size();
    EXPECT_EQ(KavoAsk(sock, "click LF_Button_Filter"), "ok");
    KavoAskUntil(sock, "page", 10000, [&](const QString&) { return Sent409(server).size() > asked; });
    EXPECT_EQ(Sent409(server).size(), asked + 1);
    EXPECT_EQ(Sent409(server).last()[220], '2');
    return ShownUntil(sock, 20000, [](const QList<int>& l) { return l.size() >= 4; });
  };
  const QList<int> want{40, 30, 20, 10};
  EXPECT_EQ(filtered(), want);
  KavoClose(p, sock);
  ASSERT_TRUE(KavoStartWith(p, d.path(), QByteArray(), {"zalarms"}, &sock));
  open_log();
  EXPECT_EQ(filtered(), want);
  EXPECT_EQ(KavoAsk(sock, "get LF_RzMemo_Include plainText"), "ok PROC-DOWN");
  KavoClose(p, sock);
}
