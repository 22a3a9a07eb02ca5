// The History tab's test fixture: the window with the history family
// installed, its sends recorded, and reply blocks written through the
// shared reply layouts (the list chain of a server with two databases).
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "client/grid/kavo_format.h"
#include "client/grid/kavo_frame.h"
#include "client/main/tests/kavo_env.h"
#include "client/net/kavo_msgctrl.h"
#include "client/screens/kavo_history.h"
#include "client/views/kavo_kinds.h"
#include "client/views/kavo_views.h"
#include "server/wire/layouts/wire_layouts.h"
#include "testing/fakeserver/kavo_fake_server.h"

namespace histtest {

using Fields = std::vector<std::pair<int, QByteArray>>;

// A reply block of the request: its header echoed, the fields put in.
inline QByteArray Block(const QByteArray& req, const WIRE_LAYOUT& l, char stream, bool first, const Fields& f = {}) {
  QByteArray r = TKavoFakeServer::ReplyBlock(req, l.length, l.resend, '0', stream);
  // Offset 37 marks the first block of a reply; a chain sets it once, as Load does with i == 0.
  r[37] = first ? 'T' : 'F';
  // Each value overwrites as many bytes as it has, so the block keeps its length while the value
  // ends inside it. A value longer than its field would run into the next one, hence the padding
  // helpers below.
  for (const auto& [o, v] : f) r.replace(o, v.size(), v);
  return r;
}
// An error is a whole reply in one block: it is both the first block and, with stream '2', the
// closing one.
inline QByteArray Error(const QByteArray& req, const WIRE_LAYOUT& l) {
  QByteArray r = Block(req, l, '2', true);
  r[44] = '2';
  r.replace(113, 20, QByteArray("HISTORY NOT ENABLED ").left(20));
  return r;
}
// Zero-padded on the left, so Num(10, 10) gives 0000000010. A number wider than w is not cut.
inline QByteArray Num(long long v, int w) { return QByteArray::number(v).rightJustified(w, '0'); }
// Padded with blanks and cut at w, so the result is exactly w bytes.
inline QByteArray Txt(const char* t, int w) { return QByteArray(t).leftJustified(w, ' ', true); }

class History : public ::testing::Test {
 protected:
  void SetUp() override {
    f = StartKavo();
    ASSERT_TRUE(f->Started());
    h = KavoHistory_Install(*f);
    // Requests end up in sent instead of going out, and true tells the caller that the send
    // worked.
    f->Session().MsgCtrl().SetSender([this](const QByteArray& m) {
      sent << m;
      return true;
    });
    KavoCpuStateSource() = [](int) { return 1; };
    f->resize(1000, 700);
    f->show();
  }
  // The CPU state source outlives the fixture, so it is reset here to keep it from the next test.
  void TearDown() override { KavoCpuStateSource() = nullptr; }
  void Reply(const QByteArray& b) { f->Session().MsgCtrl().UT_MsgCtrl_Check(b); }
  static int Code(const QByteArray& m) { return m.mid(12, 6).toInt(); }

  // The chain as a server with two databases (the second daily) answers it.
  void Load() {
    sent.clear();
    h->Lists->Request_Hist_Item_Names();
    ASSERT_EQ(sent.size(), 1);
    // A copy, because the closing block makes the client append its next request to sent, while
    // replies must echo this one.
    const QByteArray q242 = sent.last();
    // Groups 2, 3, 2, 2 as they arrive.
    const int groups[] = {2, 3, 2, 2};
    // The second counter is in group 3, between counters of group 2, so the groups do not arrive
    // sorted.
    for (int i = 0; i < 4; ++i)
      Reply(Block(q242, L242::LAYOUT, '0', i == 0,
                  {{L242::COUNTER_NBR.offset, Num(i + 1, 5)},
                   {L242::COUNTER_NAME.offset, Txt(QByteArray("Counter " + QByteArray::number(i)).constData(), 40)},
                   {L242::GROUP_NBR.offset, Num(groups[i], 2)},
                   {L242::GROUP_TEXT.offset, Txt(groups[i] == 2 ? "CPU" : "Process", 16)},
                   {L242::KEY_NEEDED.offset, "T"},
                   {L242::KEY_KIND.offset, "01"}}));
    // Only this closing block lets the chain go on to the database request.
    Reply(Block(q242, L242::LAYOUT, '2', false));
    ASSERT_EQ(sent.size(), 2);
    const QByteArray q241 = sent.last();
    Reply(Block(q241, L241::LAYOUT, '0', true,
                {{L241::DB_NBR.offset, "1"}, {L241::DB_INTERVAL_TEXT.offset, Txt("HST01DB 10 Seconds", 40)},
                 {L241::DB_INTERVAL_SECS.offset, Num(10, 10)}}));
    Reply(Block(q241, L241::LAYOUT, '0', false,
                {{L241::DB_NBR.offset, "2"}, {L241::DB_INTERVAL_TEXT.offset, Txt("HST02DB Daily", 40)},
                 {L241::DB_INTERVAL_SECS.offset, Num(86400, 10)}}));
    Reply(Block(q241, L241::LAYOUT, '2', false));
  }

  // One CPU record of 245 for the request.
  static QByteArray Cpu(const QByteArray& req, const char* interval, const QByteArray& cpu, bool first,
                        const char* elapsed = "0000000010.000000", const char* busy = "0000000002.500000") {
    using namespace L245;
    // The interval and CPU go in unpadded, so callers pass them at field width. The default times
    // are 2.5 busy seconds in 10, or 25 percent. Stream '0' leaves the reply open until a closing
    // block.
    return Block(req, LAYOUT, '0', first,
                 {{INTERVAL_TIME.offset, interval},
                  {CPU.offset, cpu},
                  {ELAPSED.offset, Txt(elapsed, 20)},
                  {BUSY.offset, Txt(busy, 20)},
                  {PAGE_FAULTS.offset, Num(1234567, 20)},
                  {MEMORY_FREE.offset, Num(4096, 20)}});
  }

  KavoHome home;
  std::unique_ptr<TForm_KAVO> f;
  TKavoHistoryScreens* h = nullptr;
  QList<QByteArray> sent;
};

inline const char kSat[] = "20040925143000000000";  // Saturday 25 September 2004, 14:30:00
// Ten seconds after kSat, matching Cpu's default elapsed time.
inline const char kSatNext[] = "20040925143010000000";

}  // namespace histtest
