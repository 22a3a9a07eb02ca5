// The history chart in the window over reply blocks of 243 written through
// the shared reply layout: the requests by direction, the element queues and
// the playback tick (one stamp of all elements, zeros where one has none),
// the throttle, the stop time, the speed bar, the pre-configured chart, the
// drill-down, bad blocks and the value panel.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <qcustomplot.h>

#include "client/grid/kavo_resizer.h"
#include "client/main/tests/kavo_env.h"
#include "client/net/kavo_msgctrl.h"
#include "client/screens/kavo_history.h"
#include "client/screens/kavo_history_chart.h"
#include "server/wire/layouts/wire_layouts.h"
#include "testing/fakeserver/kavo_fake_server.h"

namespace {

using Fields = std::vector<std::pair<int, QByteArray>>;

// Builds one reply to a captured request, taking length and resend form from the message's layout.
// Stream '0' is used for blocks that carry data and '2' for the block that ends a stream. Each
// field overwrites exactly as many bytes as its value holds, so the block keeps its length and a
// value must already have its field's full width.
QByteArray Block(const QByteArray& req, const WIRE_LAYOUT& l, char stream, bool first, const Fields& f = {}) {
  QByteArray r = TKavoFakeServer::ReplyBlock(req, l.length, l.resend, '0', stream);
  // Byte 37 is the first-block flag; Load sets it on the opening block of each list alone.
  r[37] = first ? 'T' : 'F';
  for (const auto& [o, v] : f) r.replace(o, v.size(), v);
  return r;
}
// Zero-filled on the left: Num(10, 10) gives "0000000010". A number with more than w digits is not
// cut and would run into the next field of a block.
QByteArray Num(long long v, int w) { return QByteArray::number(v).rightJustified(w, '0'); }
// Blank-filled on the right and cut at w, so the result is exactly w bytes: "CPU Busy" at 40 gets
// 32 blanks.
QByteArray Txt(const char* t, int w) { return QByteArray(t).leftJustified(w, ' ', true); }

// Drives the real window without a server or a running clock. Outgoing messages are collected in
// sent, replies are built from those requests and handed back through Reply, and playback moves
// only when Tick fires its timer. A usual test calls Load, sets its elements, connects, replies
// and then ticks, so each state between two steps can be checked.
class HistoryChart : public ::testing::Test {
 protected:
  void SetUp() override {
    f = StartKavo();
    // A fatal failure in SetUp keeps the test body from running, so no test reaches the screen
    // pointers while they are still null.
    ASSERT_TRUE(f->Started());
    h = KavoHistory_Install(*f);
    c = KavoHistoryChart_Install(*f, *h);
    // Messages end up in the list instead of on a connection. The replies echo these captured
    // requests, which is how they find the slot that waits for them.
    f->Session().MsgCtrl().SetSender([this](const QByteArray& m) {
      sent << m;
      return true;
    });
    f->resize(1000, 700);
    f->show();
    // The handshake: highest CPU 3, the CPU and process busy counters named.
    QByteArray info(L201::LENGTH, ' ');
    // Highest CPU 3 means four CPUs, 0 to 3. The counter numbers 1 and 3 below are the ones Load
    // gives to CPU Busy and Process Busy, and the tests expect them back in the requests as
    // "00001" and "00003".
    info.replace(L201::HIGHEST_CPU.offset, 5, "00003");
    info.replace(508, 5, "00001");
    info.replace(513, 40, Txt("CPU Busy", 40));
    info.replace(555, 5, "00003");
    info.replace(560, 40, Txt("Process Busy", 40));
    f->Session().Process_System_Info(info);
  }
  // The block is handled before the call returns, so a test can check queues, slots and new
  // requests on the next line.
  void Reply(const QByteArray& b) { f->Session().MsgCtrl().UT_MsgCtrl_Check(b); }
  // Picks the history value requests by the six-digit message number at byte 12, in the order they
  // were sent. It sees everything since sent was last cleared, so a test clears the list before it
  // counts the requests of a later step.
  QList<QByteArray> Sent243() const {
    QList<QByteArray> l;
    for (const QByteArray& m : sent)
      if (m.mid(12, 6).toInt() == 243) l << m;
    return l;
  }

  // Counters: CPU Busy (CPU, key CPU number), Process Busy (PROCESS, key name), Cpu Queue.
  void Load() {
    // Plays the server's side of the list loading: the counter names (242) first, then the
    // databases (241). Both must end before the screens count the lists as loaded.
    sent.clear();
    h->Lists->Request_Hist_Item_Names();
    const QByteArray q242 = sent.last();
    struct C {
      int nbr;
      const char* name;
      int group;
      const char* text;
      const char* kind;
    } cs[] = {{1, "CPU Busy", 2, "CPU", "01"}, {2, "CPU Queue", 2, "CPU", "01"}, {3, "Process Busy", 3, "PROCESS", "02"}};
    // One block per counter, the first flagged as such. Group and key kind return in the type
    // list's text: group 2 with kind "01" is the "0201" that Element searches for.
    for (const C& x : cs)
      Reply(Block(q242, L242::LAYOUT, '0', x.nbr == 1,
                  {{L242::COUNTER_NBR.offset, Num(x.nbr, 5)},
                   {L242::COUNTER_NAME.offset, Txt(x.name, 40)},
                   {L242::GROUP_NBR.offset, Num(x.group, 2)},
                   {L242::GROUP_TEXT.offset, Txt(x.text, 16)},
                   {L242::KEY_NEEDED.offset, "T"},
                   {L242::KEY_KIND.offset, x.kind}}));
    // The end of the counter names makes the screen ask for the databases, so the newest message
    // in sent is now the 241 request.
    Reply(Block(q242, L242::LAYOUT, '2', false));
    const QByteArray q241 = sent.last();
    Reply(Block(q241, L241::LAYOUT, '0', true,
                {{L241::DB_NBR.offset, "1"}, {L241::DB_INTERVAL_TEXT.offset, Txt("HST01DB 10 Seconds", 40)},
                 {L241::DB_INTERVAL_SECS.offset, Num(10, 10)}}));
    Reply(Block(q241, L241::LAYOUT, '2', false));
    ASSERT_TRUE(h->Lists->G_Hist_Lists_Loaded);
    // The list requests are dropped so that the tests count their own messages from zero.
    sent.clear();
  }
  // A value block of the request at stamp "hhmmss" of 2004/09/25.
  static QByteArray Value(const QByteArray& req, const char* hhmmss, const char* value, const char* units = "03") {
    using namespace L243;
    // The stamp is 20 digits: date, time and six zeros for the fraction, as in
    // "20040925100000000000". Units "03" is what the value panel shows as percent.
    return Block(req, LAYOUT, '0', false,
                 {{INTERVAL_TIME.offset, QByteArray("20040925") + hhmmss + "000000"},
                  {UNITS_NBR.offset, units},
                  {VALUE.offset, Txt(value, 20)}});
  }
  // Ends the request's stream without an interval of its own.
  static QByteArray End(const QByteArray& req) { return Block(req, L243::LAYOUT, '2', false); }
  // Element n set to CPU Busy of CPU cpu through its lists.
  void Element(int n, int cpu, const char* counter = "CPU Busy") {
    // Follows the order of a user's choice: type, then counter, then CPU number, with the screen's
    // handler called after each. A text that is not found yields a null item, which leaves the
    // list without a selection.
    H1_Element_def& e = c->G_H1_Elements[size_t(n)];
    // The type's numbers stand behind 80 blanks in the item's text, so an exact match needs the
    // blanks and the "0201" too.
    e.Type->setCurrentItem(e.Type->findItems("CPU" + QString(80, ' ') + "0201", Qt::MatchExactly).value(0));
    c->H1_RzListBox_TypeClick(n);
    e.SubType->setCurrentItem(e.SubType->findItems(counter, Qt::MatchStartsWith).value(0));
    c->H1_RzListBox_SubTypeClick(n);
    e.IDData->setEditText(QString::number(cpu));
    c->H1_RzComboBox_IDDataExit(n);
  }
  // Each Fire is one playback step, run at once without waiting for the timer's interval.
  void Tick(int times = 1) {
    for (int i = 0; i < times; ++i) f->Main_Timer_MsgCtrl_H1->Fire();
  }
  std::vector<double> Values(int n) const {
    std::vector<double> v;
    const TKavoH1Series* s = c->G_H1_Elements[size_t(n)].Series;
    for (int i = 0; i < s->Count(); ++i) v.push_back(s->Value(i));
    return v;
  }
  QStringList Labels(int n) const {
    QStringList l;
    const TKavoH1Series* s = c->G_H1_Elements[size_t(n)].Series;
    // A label is the date, a carriage return and the time; dropping 11 characters from
    // "2004/09/25\r10:00:00" leaves "10:00:00".
    for (int i = 0; i < s->Count(); ++i) l << s->Label(i).mid(11);
    return l;
  }

  // Declared before the window, so it is constructed first and destroyed after it.
  KavoHome home;
  std::unique_ptr<TForm_KAVO> f;
  TKavoHistoryScreens* h = nullptr;
  TKavoHistoryChartScreen* c = nullptr;
  QList<QByteArray> sent;
};

// A clear of the chart (a change of system clears every screen after the
// lists' reset) opens its Config only once the database list has arrived.
TEST_F(HistoryChart, AClearEnablesConfigOnlyWithTheDatabaseList) {
  c->Clear_Screen_H1();
  EXPECT_FALSE(c->H1_Button_Config->isEnabled());
  Load();
  // Switched off by hand, so that the enabled state checked below can come from the clear alone
  // and not from Load.
  c->H1_Button_Config->setEnabled(false);
  c->Clear_Screen_H1();
  EXPECT_TRUE(c->H1_Button_Config->isEnabled());
}

TEST_F(HistoryChart, AllCpusForCpuBusyFillsOneElementPerCpuAndStartsACentredChart) {
  Load();
  // Highest CPU 3 gives elements 0 to 3. The even requests run forward and the odd ones backward,
  // so request 5 is the backward half for CPU 2 (5 / 2 = 2).
  c->H1_Button_AllCpuClick();
  // Two requests per CPU 0..3: forward then backward, 100 intervals each.
  const QList<QByteArray> q = Sent243();
  ASSERT_EQ(q.size(), 8);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(q[i].size(), 301);
    EXPECT_EQ(q[i].mid(220, 2), i % 2 == 0 ? "21" : "11");
    EXPECT_EQ(q[i].mid(30, 4), "0100");
    EXPECT_EQ(q[i].mid(223, 5), "00001");
    EXPECT_EQ(q[i].mid(228, 20).trimmed(), QByteArray::number(i / 2));
    EXPECT_EQ(q[i][222], '1');
    EXPECT_EQ(q[i][300], '<');
  }
  EXPECT_EQ(c->Ctrl_H1.Elements_Requested, 4);
  EXPECT_FALSE(c->G_H1_Elements[4].UseData->isChecked());
  EXPECT_EQ(f->CtrlOf("H1").State, 1);
  EXPECT_EQ(c->H1_Edit_Title->text(), "Chart of all CPUs for CPU Busy");
  // Each element: forward 10:00, 10:10, then its end; backward 09:50, then its end.
  for (int n = 0; n < 4; ++n) {
    // Two streams feed one queue. The values arrive as 10:00, 09:50, 10:10, yet the chart must
    // show them in time order. The forward end comes while the backward stream is still open, so
    // three values and no end marker are queued at that point.
    const QByteArray fwd = q[2 * n], back = q[2 * n + 1];
    Reply(Value(fwd, "100000", QByteArray::number(10 + n).constData()));
    Reply(Value(back, "095000", "5"));
    Reply(Value(fwd, "101000", "7"));
    Reply(End(fwd));
    EXPECT_EQ(c->Ctrl_H1.Queues[size_t(n)].size(), 3u) << "the first end marker of a centred start is not queued";
    Reply(End(back));
  }
  // More ticks than the three stamps and the end need; the surplus ones must add no points.
  Tick(10);
  for (int n = 0; n < 4; ++n) {
    EXPECT_EQ(Labels(n), QStringList({"09:50:00", "10:00:00", "10:10:00"})) << n;
    EXPECT_EQ(Values(n), (std::vector<double>{5, double(10 + n), 7}));
  }
  EXPECT_EQ(c->H1_Panel_FirstRec->text(), "First= 2004/09/25 09:50:00");
  EXPECT_EQ(c->H1_Panel_LastRec->text(), "Last= 2004/09/25 10:10:00");
  EXPECT_TRUE(c->H1_Panel_FirstRec->toolTip().endsWith("This day was a Saturday"));
  EXPECT_EQ(c->H1_Panel_Status->text().startsWith(" "), true);
  // Blank means neither forward nor backward: the centred chart is complete and stands still until
  // the speed bar sets a direction.
  EXPECT_EQ(c->Ctrl().Direction, ' ');
  EXPECT_TRUE(c->H1_RzTrackBar_Speed->isEnabled());
}

TEST_F(HistoryChart, EachTickDrawsOneStampInEverySeriesWithZeroWhereAnElementHasNone) {
  Load();
  Element(0, 0);
  Element(1, 1);
  // With a stop time each element sends a single forward request with a blank page count, instead
  // of the centred pair. The stop at 23:00 lies well past the values, so it cuts none of them.
  c->H1_CheckBox_Stop->setChecked(true);
  c->H1_DateTimePicker_StopDate->setDate(QDate(2004, 9, 25));
  c->H1_DateTimePicker_StopTime->setTime(QTime(23, 0));
  c->H1_RzButton_ConnectClick();
  QList<QByteArray> q = Sent243();
  ASSERT_EQ(q.size(), 2);
  EXPECT_EQ(q[0].mid(220, 2), "21");
  EXPECT_EQ(q[0].mid(30, 4), "    ");
  for (const char* t : {"100000", "100200", "100400"}) Reply(Value(q[0], t, "4"));
  Reply(Value(q[1], "100000", "8"));
  // B has nothing queued past 10:00: the playback waits for it.
  Tick(3);
  EXPECT_EQ(Labels(0), QStringList({"10:00:00"}));
  // A queued 10:04 shows that the second element has no 10:02. The next tick can therefore draw
  // 10:02 with 4 in the first series and 0 in the second, which keeps both series at the same
  // stamps.
  Reply(Value(q[1], "100400", "8"));
  Tick();
  EXPECT_EQ(Labels(0), QStringList({"10:00:00", "10:02:00"}));
  EXPECT_EQ(Labels(1), QStringList({"10:00:00", "10:02:00"}));
  EXPECT_EQ(Values(1), (std::vector<double>{8, 0}));
  Tick();
  EXPECT_EQ(Values(0), (std::vector<double>{4, 4, 4}));
  EXPECT_EQ(Values(1), (std::vector<double>{8, 0, 8}));
  // Both ended: the end text in the window's text colour.
  Reply(End(q[0]));
  Reply(End(q[1]));
  Tick();
  EXPECT_EQ(c->H1_Panel_Status->text(), " Last Record reached");
  EXPECT_FALSE(c->H1_Panel_Status->property("kavoRed").toBool());
}

TEST_F(HistoryChart, AStopTimeChartDrawsUpToAndIncludingTheStopAndThenEndsTheElement) {
  Load();
  Element(0, 2);
  c->H1_CheckBox_Stop->setChecked(true);
  c->H1_DateTimePicker_StopDate->setDate(QDate(2004, 9, 25));
  c->H1_DateTimePicker_StopTime->setTime(QTime(10, 4));
  c->H1_RzButton_ConnectClick();
  EXPECT_EQ(c->Ctrl().Page_Size, 0);
  const QByteArray q = Sent243().value(0);
  // 10:04 equals the stop and still counts. 10:06 is the first block past it and gives up the
  // slot, so 10:08 finds no request to belong to. The page size then becomes 3, the number of
  // intervals kept.
  for (const char* t : {"100000", "100200", "100400", "100600", "100800"}) Reply(Value(q, t, "1"));
  EXPECT_TRUE(c->Ctrl_H1.Element_Ids[0].isEmpty()) << "the block past the stop frees the slot";
  EXPECT_EQ(c->Ctrl().Page_Size, 3);
  Tick(6);
  EXPECT_EQ(Labels(0), QStringList({"10:00:00", "10:02:00", "10:04:00"}));
  EXPECT_EQ(c->H1_Panel_Status->text(), " Last Record reached");
}

TEST_F(HistoryChart, AQueuePast200ThrottlesItsRequestUntilThePlaybackCatchesUp) {
  Load();
  Element(0, 0);
  c->H1_CheckBox_Stop->setChecked(true);
  // A stop on the next day keeps all 202 blocks inside the period: at 10 seconds apart the last is
  // 201 * 10 = 2010 seconds after midnight, 00:33:30.
  c->H1_DateTimePicker_StopDate->setDate(QDate(2004, 9, 26));
  c->H1_RzButton_ConnectClick();
  const QByteArray q = Sent243().value(0);
  TKavoMsgCtrl& mc = f->Session().MsgCtrl();
  const QString id = c->Ctrl_H1.Element_Ids[0];
  QDateTime t(QDate(2004, 9, 25), QTime(0, 0));
  for (int i = 0; i < 202; ++i) Reply(Value(q, t.addSecs(10 * i).toString("HHmmss").toLatin1().constData(), "1"));
  // The limit is more than 200 queued: 202 throttles the request, the first tick leaves 201 and it
  // stays so, the second leaves 200 and releases it.
  EXPECT_TRUE(mc.Slots()[mc.SlotIndex(id)].Throttled);
  Tick();
  EXPECT_TRUE(mc.Slots()[mc.SlotIndex(id)].Throttled) << "201 queued";
  Tick();
  EXPECT_FALSE(mc.Slots()[mc.SlotIndex(id)].Throttled);
}

TEST_F(HistoryChart, TheSpeedBarRestartsTheStreamOnlyWhenItCrossesToTheOtherSide) {
  Load();
  Element(0, 0);
  // Without a stop time this is a centred start, so the first request runs forward and the second
  // backward. Both must end and be drawn before the speed bar is enabled.
  c->H1_RzButton_ConnectClick();
  QList<QByteArray> q = Sent243();
  Reply(Value(q[0], "100000", "1"));
  Reply(Value(q[1], "095000", "2"));
  Reply(End(q[0]));
  Reply(End(q[1]));
  Tick(3);
  ASSERT_TRUE(c->H1_RzTrackBar_Speed->isEnabled());
  sent.clear();
  // Crossing from rest to the negative side sends a new backward request. The intervals checked
  // here fit 99 - 10 * speed: 69 at speed 3 and 49 at speed 5.
  c->H1_RzTrackBar_Speed->setValue(-3);
  q = Sent243();
  ASSERT_EQ(q.size(), 1);
  EXPECT_EQ(q[0].mid(220, 2), "12");
  EXPECT_EQ(q[0].mid(200, 14), "20040925095000") << "from the first point on the chart";
  EXPECT_EQ(f->Main_Timer_MsgCtrl_H1->Interval(), 69);
  EXPECT_EQ(c->Ctrl().Direction, '-');
  c->H1_RzTrackBar_Speed->setValue(-5);
  EXPECT_EQ(Sent243().size(), 1) << "the same side: only the pace";
  EXPECT_EQ(f->Main_Timer_MsgCtrl_H1->Interval(), 49);
  // Backward: the older point drawn removes nothing (200 kept) and goes first.
  Reply(Value(q[0], "094000", "3"));
  Reply(End(q[0]));
  Tick(2);
  EXPECT_EQ(Labels(0).first(), "09:40:00");
  EXPECT_EQ(c->H1_Panel_Status->text(), " First Record reached");
  // From -5 to 2 the sign changes, so a second request joins the backward one in sent. It starts
  // at 10:00, still the newest point because nothing was trimmed.
  c->H1_RzTrackBar_Speed->setValue(2);
  q = Sent243();
  ASSERT_EQ(q.size(), 2);
  EXPECT_EQ(q[1].mid(220, 2), "22");
  EXPECT_EQ(q[1].mid(200, 14), "20040925100000") << "from the last point on the chart";
  // Zero stops playback: the timer's interval becomes 0 and the direction blank.
  c->H1_RzTrackBar_Speed->setValue(0);
  EXPECT_EQ(f->Main_Timer_MsgCtrl_H1->Interval(), 0);
  EXPECT_EQ(c->Ctrl().Direction, ' ');
}

TEST_F(HistoryChart, BadBlocksAreDroppedOrReadAsZero) {
  Load();
  Element(0, 0);
  c->H1_CheckBox_Stop->setChecked(true);
  c->H1_DateTimePicker_StopDate->setDate(QDate(2004, 9, 26));
  c->H1_RzButton_ConnectClick();
  const QByteArray q = Sent243().value(0);
  QByteArray stray = Value(q, "100000", "1");
  // The 20 bytes at 45 hold the request's id. One that no slot carries must not reach a queue.
  stray.replace(45, 20, Txt("99999", 20));
  Reply(stray);  // no slot of that id: the layer drops it
  QByteArray bad = Value(q, "100000", "1");
  // Without a readable stamp the value has no place on the time axis, so the whole block is
  // dropped.
  bad.replace(L243::INTERVAL_TIME.offset, 14, "2004XX25100000");
  Reply(bad);
  // The stamp is good but value and units are not numbers. The interval is kept with 0 for both,
  // which makes it the single entry in the queue.
  Reply(Value(q, "100000", "abc", "x1"));
  ASSERT_EQ(c->Ctrl_H1.Queues[0].size(), 1u);
  EXPECT_EQ(c->Ctrl_H1.Queues[0].front().Value, 0);
  EXPECT_EQ(c->Ctrl_H1.Queues[0].front().Units, 0);
  // An error reply sets the chart idle, so the playback stops.
  QByteArray err = Value(q, "100200", "1");
  // Byte 44 set to '2' turns an otherwise good value block into an error reply.
  err[44] = '2';
  Reply(err);
  EXPECT_EQ(f->CtrlOf("H1").State, 0);
}

TEST_F(HistoryChart, SeriesTrimAtTheEndTheEntryDirectionNamesAndKeepLabelsInStep) {
  Load();
  TKavoH1Series* s = c->G_H1_Elements[0].Series;
  // A page of two points makes the third one push another out. Display_H1_Chart is called
  // directly, so the entry's direction alone decides which end loses a point.
  c->Ctrl().Page_Size = 2;
  H1_Queue_Entry_def e;
  e.Data = 1;
  // The third step leaves 10:01 and 10:02; the fourth puts 09:59 in front and takes 10:02 off the
  // back.
  const struct {
    const char* stamp;
    char dir;
  } steps[] = {{"20040925100000", '2'}, {"20040925100100", '2'}, {"20040925100200", '2'}, {"20040925095900", '1'}};
  for (const auto& x : steps) {
    e.Stamp = x.stamp;
    e.Reply_Direction = x.dir;
    e.Value = 1;
    c->Display_H1_Chart(e, 0);
  }
  // Forward drops the oldest (10:00); the backward 09:59 drops the newest (10:02).
  EXPECT_EQ(Labels(0), QStringList({"09:59:00", "10:01:00"}));
  EXPECT_EQ(s->Label(0), "2004/09/25\r09:59:00");
}

TEST_F(HistoryChart, SwitchPageToH1WaitsForTheListsThenChartsTheProcessBusyCounter) {
  // Before the lists are loaded the call neither sends a request nor changes the page.
  c->DrillDown("Switch_Page_to_H1", {"$ZSERV", "B", "0", "2004/09/25 10:00:00"});
  EXPECT_TRUE(Sent243().isEmpty());
  EXPECT_NE(f->UT_GetPageNbr(), 71);
  Load();
  // With a time given, the chart is centred on it, hence two requests. The process name becomes
  // the key, and the counter number 3 is the one the handshake named for Process Busy.
  c->DrillDown("Switch_Page_to_H1", {"$ZSERV", "B", "0", "2004/09/25 10:00:00"});
  EXPECT_EQ(f->UT_GetPageNbr(), 71);
  const QList<QByteArray> q = Sent243();
  ASSERT_EQ(q.size(), 2);
  EXPECT_EQ(q[0].mid(223, 5), "00003");
  EXPECT_EQ(q[0].mid(228, 20).trimmed(), "$ZSERV");
  EXPECT_EQ(q[0].mid(200, 20), "20040925100000000000");
  EXPECT_EQ(f->CtrlOf("H1").State, 1);
  EXPECT_TRUE(c->G_H1_Elements[0].UseData->isChecked());
  EXPECT_EQ(c->H1_Edit_Title->text(), "Chart for Process Busy for $ZSERV");
  // From a live screen: one backward page from now.
  sent.clear();
  // Without a time there is no centre, so a single backward request for 200 intervals is enough.
  c->DrillDown("Switch_Page_to_H1", {"$ZSERV"});
  ASSERT_EQ(Sent243().size(), 1);
  EXPECT_EQ(Sent243()[0].mid(220, 2), "12");
  EXPECT_EQ(Sent243()[0].mid(30, 4), "0200");
}

TEST_F(HistoryChart, TheValuePanelStaysInsideTheHistoryPage) {
  Load();
  Element(0, 1);
  H1_Queue_Entry_def e;
  e.Data = 1;
  e.Stamp = "20040925100000";
  e.Value = 42.5;
  e.Units = 3;
  c->Display_H1_Chart(e, 0);
  // Near the bottom right corner a panel placed at the pointer would stick out of the page; the
  // top left corner checks the opposite edges. The second click comes while the first panel is
  // still up.
  for (QPoint at : {QPoint(c->H1_Chart->width() - 2, c->H1_Chart->height() - 2), QPoint(2, 2)}) {
    c->H1_ChartClickSeries(0, 0, Qt::LeftButton, at);
    ASSERT_TRUE(c->ValuePanel);
    EXPECT_TRUE(c->Page->rect().contains(c->ValuePanel->geometry()));
    auto* line = c->ValuePanel->findChild<QLabel*>("H1_Panel_Value2");
    ASSERT_TRUE(line);
    EXPECT_EQ(line->text(), "Sat-2004/09/25 at 10:00:00 = 42.500 percent");
  }
  c->H1_ChartMouseUp();
  EXPECT_FALSE(c->ValuePanel);
  // A right click on a CPU element opens the menu with the drill-downs.
  c->H1_ChartClickSeries(0, 0, Qt::RightButton, QPoint(5, 5));
  EXPECT_TRUE(c->Main_PopupItem_GotoCPU->isVisible());
  EXPECT_FALSE(c->Main_PopupItem_CopyCharttoClipboard->isVisible());
  // An open popup would otherwise outlast the checks.
  c->H1_PopupMenu_Chart->hide();
}

TEST_F(HistoryChart, TheValuePanelFollowsTheWindowsScaleAndSeriesShowTheirHandCursors) {
  Load();
  Element(0, 1);
  Element(1, 2);
  // Changing the kind alone is enough here, because the cursor depends on the element's key kind
  // and not on the counter chosen in its lists.
  c->Ctrl_H1.Key_Kinds[1] = 2;  // a process element
  H1_Queue_Entry_def e;
  e.Data = 1;
  e.Stamp = "20040925100000";
  e.Units = 3;
  e.Value = 80;
  // Draws two level lines, at 80 and at 20, from 10:00:00 to 10:00:10, so that a pointer halfway
  // between the points still lies on a line.
  c->Display_H1_Chart(e, 0);
  e.Value = 20;
  c->Display_H1_Chart(e, 1);
  e.Stamp = "20040925100010";
  e.Value = 80;
  c->Display_H1_Chart(e, 0);
  e.Value = 20;
  c->Display_H1_Chart(e, 1);
  // The panel's design sizes scaled by the window's ratios.
  const double w0 = ResizeWidthRatio, h0 = ResizeHeightRatio;
  // The ratios are globals. They are put back right after the click, before any assertion can
  // leave the test and pass the changed scale on to the next one.
  ResizeWidthRatio = 1.5;
  ResizeHeightRatio = 0.5;
  c->H1_ChartClickSeries(0, 0, Qt::LeftButton, QPoint(2, 2));
  ResizeWidthRatio = w0;
  ResizeHeightRatio = h0;
  ASSERT_TRUE(c->ValuePanel);
  // The design size is 390 by 108: 390 * 1.5 = 585 and 108 * 0.5 = 54. The line's design place (8,
  // 36, 374, 28) becomes (12, 18, 561, 14) the same way.
  EXPECT_EQ(c->ValuePanel->size(), QSize(585, 54));
  auto* line = c->ValuePanel->findChild<QLabel*>("H1_Panel_Value2");
  ASSERT_TRUE(line);
  EXPECT_EQ(line->geometry(), QRect(12, 18, 561, 14));
  c->H1_ChartMouseUp();
  // Over a CPU series the hand points both ways (a right click drills down),
  // over a process series left only, elsewhere the chart's own cursor.
  QCPGraph* g = c->G_H1_Elements[0].Series->Graph;
  // The pixel heights below come from the first graph's axis, so they hit the second series only
  // if both share it.
  ASSERT_EQ(g->valueAxis(), c->G_H1_Elements[1].Series->Graph->valueAxis());
  g->keyAxis()->setRange(TKavoH1Series::KeyOf("20040925095959"), TKavoH1Series::KeyOf("20040925100011"));
  g->valueAxis()->setRange(0, 100);
  f->Change_Page(71, 1);
  c->H1_Chart->resize(700, 400);
  c->H1_Chart->replot();
  // Over a range of 0 to 100 this leaves more than 30 pixels between the heights 80, 50 and 20, so
  // a pointer at 50 is near neither line.
  ASSERT_GT(g->valueAxis()->axisRect()->height(), 100) << "the chart has room for the three heights";
  const double mid = TKavoH1Series::KeyOf("20040925100005");
  // The last case returns to the first series to check that the hand comes back after the cursor
  // was dropped.
  const struct {
    double value;
    const char* cursor;
  } cases[] = {{80, "HANDPOINTLR"}, {20, "HANDPOINTL"}, {50, ""}, {80, "HANDPOINTLR"}};
  for (const auto& k : cases) {
    const QPointF at(g->keyAxis()->coordToPixel(mid), g->valueAxis()->coordToPixel(k.value));
    c->H1_ChartMouseMove(at);
    EXPECT_EQ(c->H1_Chart->property("kavoCursor").toString(), k.cursor) << k.value;
    // Qt keeps this attribute while a widget has a cursor of its own, so the empty case checks
    // that the cursor was unset and not just replaced by an arrow.
    EXPECT_EQ(c->H1_Chart->testAttribute(Qt::WA_SetCursor), *k.cursor != 0) << k.value;
  }
}

}  // namespace

// A chart of 15 CPUs at the first-use size: the legend stands beside the
// plot, inside the chart, every entry whole; the Config panel's colour
// boxes show colours, and its pre-configured buttons lie below their
// group's caption.
TEST_F(HistoryChart, AFifteenCpuLegendStaysBesideThePlotAndTheConfigReadsAsItShows) {
  // A second handshake replaces the four CPUs of SetUp: highest CPU 14 gives the 15 legend entries
  // expected below.
  QByteArray info(L201::LENGTH, ' ');
  info.replace(L201::HIGHEST_CPU.offset, 5, "00014");
  info.replace(508, 5, "00001");
  info.replace(513, 40, Txt("CPU Busy", 40));
  f->Session().Process_System_Info(info);
  Load();
  f->Change_Page(71, 1);
  f->resize(796, 568);
  QApplication::processEvents();
  c->H1_Button_AllCpuClick();
  QCPLegend* lg = c->H1_Chart->legend;
  // The chart is not filled again for the larger size, so the same legend has to be laid out anew
  // by the resize.
  for (const QSize size : {QSize(796, 568), QSize(1280, 800)}) {
    f->resize(size);
    QApplication::processEvents();
    // The rectangles read below come from the plot's layout, which a replot brings up to date.
    c->H1_Chart->replot();
    ASSERT_EQ(lg->itemCount(), 15);
    EXPECT_TRUE(lg->visible());
    const QRect chart = c->H1_Chart->rect(), plot = c->H1_Chart->axisRect()->outerRect();
    EXPECT_TRUE(chart.contains(lg->outerRect())) << size.width();
    EXPECT_FALSE(plot.intersects(lg->outerRect())) << size.width();
    for (int i = 0; i < lg->itemCount(); ++i) {
      QCPAbstractLegendItem* it = lg->item(i);
      EXPECT_TRUE(chart.contains(it->outerRect())) << size.width() << " entry " << i;
      // Fifteen rows could also be made to fit by squeezing them; each must keep at least its
      // minimum height.
      EXPECT_GE(it->outerRect().height(), it->minimumOuterSizeHint().height()) << size.width() << " entry " << i;
    }
    QCPPlottableLegendItem* first = lg->itemWithPlottable(c->G_H1_Elements[0].Series->Graph);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->outerRect().top(), lg->item(0)->outerRect().top());
  }
  c->H1_Button_ClearClick();
  EXPECT_EQ(lg->itemCount(), 0);
  EXPECT_FALSE(lg->visible()) << "an empty legend draws no box";
  for (const H1_Element_def& e : c->G_H1_Elements) {
    // A colour box has no text: the colour is in the item's data and is shown by its icon.
    EXPECT_EQ(e.Color->currentText(), QString());
    EXPECT_FALSE(e.Color->itemIcon(e.Color->currentIndex()).isNull());
    EXPECT_TRUE(e.Color->currentData().value<QColor>().isValid());
  }
  const int caption = c->H1_GroupBox_PreConfig->fontMetrics().height();
  for (QPushButton* b : {c->H1_Button_AllCpu, c->H1_Button_AllCpuBySubT}) {
    EXPECT_GE(b->y(), caption) << b->objectName().toStdString();
    EXPECT_LE(b->geometry().bottom(), c->H1_GroupBox_PreConfig->height()) << b->objectName().toStdString();
  }
}

// An empty chart's time axis spans the period its pickers ask for (at first
// the ten minutes up to now), never the key 0 of the epoch; the stream's
// points take the axis over, and a clear gives it back to the pickers.
TEST_F(HistoryChart, AnEmptyChartsTimeAxisSpansThePickersPeriodUntilPointsTakeItOver) {
  QCPAxis* x = c->H1_Chart->xAxis;
  auto picked = [this](bool stop) {
    const QDateTime t = stop ? QDateTime(c->H1_DateTimePicker_StopDate->date(), c->H1_DateTimePicker_StopTime->time())
                             : QDateTime(c->H1_DateTimePicker_Date->date(), c->H1_DateTimePicker_Time->time());
    return TKavoH1Series::KeyOf(t);
  };
  // Pending events and a replot come first, because the tick labels are computed while the plot is
  // drawn.
  auto labels = [this, x] {
    QApplication::processEvents();
    c->H1_Chart->replot();
    const QVector<QString> l = x->tickVectorLabels();
    return QStringList(l.begin(), l.end()).join(' ');
  };
  auto at = [](const char* hhmm) { return TKavoH1Series::KeyOf(QByteArray("20040925") + hhmm + "00"); };
  f->Change_Page(71, 1);
  const QString first = labels();
  EXPECT_FALSE(first.isEmpty());
  // Keys count seconds from the epoch, so an axis left around 0 would be labelled 1970.
  EXPECT_FALSE(first.contains("1970")) << first.toStdString();
  EXPECT_EQ(x->range().lower, picked(false));
  EXPECT_EQ(x->range().upper, picked(true));
  EXPECT_EQ(x->range().size(), 600);
  // The pickers moved: the axis follows; a stop not after the start gives
  // the ten minutes from the start.
  const struct {
    // A stop before the start and one equal to it are treated alike: a start at 10:00 gives 10:00
    // to 10:10 in both cases.
    const char *start, *stop, *lower, *upper;
  } periods[] = {{"0900", "1100", "0900", "1100"}, {"1000", "0900", "1000", "1010"}, {"1000", "1000", "1000", "1010"}};
  for (const auto& p : periods) {
    c->H1_DateTimePicker_Date->setDate(QDate(2004, 9, 25));
    c->H1_DateTimePicker_Time->setTime(QTime::fromString(p.start, "HHmm"));
    c->H1_DateTimePicker_StopDate->setDate(QDate(2004, 9, 25));
    c->H1_DateTimePicker_StopTime->setTime(QTime::fromString(p.stop, "HHmm"));
    EXPECT_EQ(x->range().lower, at(p.lower)) << p.start << "-" << p.stop;
    EXPECT_EQ(x->range().upper, at(p.upper)) << p.start << "-" << p.stop;
    EXPECT_TRUE(labels().contains("2004/09/25")) << p.start << "-" << p.stop;
  }
  // Points: the axis is theirs, whatever the pickers do meanwhile.
  Load();
  Element(0, 0);
  c->H1_CheckBox_Stop->setChecked(true);
  // The pickers still hold 2004/09/25 and a 10:00 start from the last period. A stop at 23:00
  // makes it a valid one, with a single forward request.
  c->H1_DateTimePicker_StopTime->setTime(QTime(23, 0));
  c->H1_RzButton_ConnectClick();
  const QByteArray q = Sent243().value(0);
  for (const char* t : {"100000", "100200", "100400"}) Reply(Value(q, t, "4"));
  Reply(End(q));
  // Three points and the end marker take four ticks. The axis then runs from the first point to
  // the last, 10:00 to 10:04, and no longer to the stop at 23:00.
  Tick(4);
  labels();
  EXPECT_EQ(x->range().lower, at("1000"));
  EXPECT_EQ(x->range().upper, at("1004"));
  c->H1_DateTimePicker_Time->setTime(QTime(8, 0));
  EXPECT_EQ(x->range().lower, at("1000"));
  // Cleared: the pickers' new period again, ten minutes up to now.
  c->H1_Button_ClearClick();
  const QString cleared = labels();
  EXPECT_FALSE(cleared.contains("1970")) << cleared.toStdString();
  EXPECT_EQ(x->range().lower, picked(false));
  EXPECT_EQ(x->range().upper, picked(true));
  EXPECT_EQ(x->range().size(), 600);
}
