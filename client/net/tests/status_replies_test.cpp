// The TCP/IP status and EMS event decoders on blocks made here: blank and
// broken numbers, multicast entries up to the first blank one, the ending
// block, short blocks, and event blocks that end at their msg_length.
#include <gtest/gtest.h>

#include <string>

#include "client/net/kavo_status_replies.h"
#include "client/net/kavo_wire.h"
#include "client/net/tests/status_columns.h"
#include "server/wire/layouts/wire_layouts.h"

namespace {

using namespace statuscheck;

TEST(StatusReplies, EveryFieldDecodesFromItsOwnPlace) {
  for (int pattern = 0; pattern < 4; ++pattern) {
    SCOPED_TRACE("pattern " + std::to_string(pattern));
    std::string b = Distinct(L235::LAYOUT, pattern);
    TKavoTcpipProcessInfo p = KavoDecode235(qb(b));
    EXPECT_FALSE(p.Ending);
    expect_field_by_field(b, p, L235::LAYOUT, columns_235());
    b = Distinct(L236::LAYOUT, pattern);
    TKavoTcpipSubnet n = KavoDecode236(qb(b));
    EXPECT_EQ(n.Groups.size(), L236::GROUP_ADDRESS.count);
    expect_field_by_field<TKavoTcpipSubnet>(b, n, L236::LAYOUT, columns_236(),
                                            [](const TKavoTcpipSubnet& r) { return int(r.Groups.size()); });
    b = Distinct(L237::LAYOUT, pattern);
    expect_field_by_field(b, KavoDecode237(qb(b)), L237::LAYOUT, columns_237());
    b = Distinct(L238::LAYOUT, pattern);
    TKavoTcpipSocket k = KavoDecode238(qb(b));
    EXPECT_EQ(k.Groups.size(), L238::GROUP_ADDRESS.count);
    expect_field_by_field<TKavoTcpipSocket>(b, k, L238::LAYOUT, columns_238(),
                                            [](const TKavoTcpipSocket& r) { return int(r.Groups.size()); });
    for (const WIRE_LAYOUT* l : {&L206::LAYOUT, &L380::LAYOUT}) {
      b = Distinct(*l, pattern);
      TKavoEmsEvent e = l->code == 206 ? KavoDecode206(qb(b)) : KavoDecode380(qb(b));
      EXPECT_TRUE(e.HasEvent);
      EXPECT_EQ(s(e.Text), "event text " + std::to_string(pattern));
      expect_field_by_field(b, e, *l, columns_event(*l));
    }
  }
}

// A blank block of a layout with its header's length and code and '<' last.
QByteArray Block(const WIRE_LAYOUT& l) {
  QByteArray b(l.length, ' ');
  kavo::PutNum(b, kavo::kHdrMsgLength, 6, l.length);
  kavo::PutNum(b, kavo::kHdrSubMsgNbr, 6, l.code);
  b[l.length - 1] = '<';
  return b;
}

void Put(QByteArray& b, const WIRE_FIELD& f, const QByteArray& text, int i = 0) {
  kavo::PutText(b, f.at(i), f.width, text);
}

TEST(StatusReplies, NumbersReadMinusOneUnlessAllDigits) {
  struct {
    const char* text;
    long long want;
  } cases[] = {{"0000000042", 42}, {"0000000000", 0}, {"", -1}, {"   12     ", -1}, {"00000-0001", -1}, {"9999999999", 9999999999LL}};
  for (auto c : cases) {
    QByteArray b = Block(L237::LAYOUT);
    Put(b, L237::ROUTE, "ROUTE1");
    Put(b, L237::USERS, c.text);
    TKavoTcpipRoute r = KavoDecode237(b);
    EXPECT_EQ(r.Users, c.want) << c.text;
    EXPECT_FALSE(r.Ending);
  }
}

TEST(StatusReplies, EndingBlockShortBlockAndFlags) {
  // The ending block: header and echoed request only.
  QByteArray end = Block(L235::LAYOUT);
  kavo::PutText(end, 200, 8, "$ZTC0");  // the request's process pattern
  EXPECT_TRUE(KavoDecode235(end).Ending);
  // A block cut short reads its missing fields blank, never past its end.
  QByteArray b = Block(L235::LAYOUT);
  Put(b, L235::PROCESS, "$ZTC0");
  Put(b, L235::KEEPALIVE_IDLE, "07200");
  Put(b, L235::DELAY_ACKS, "T");
  Put(b, L235::DEBUG, "F");
  Put(b, L235::MAX_LISTEN_QUEUE, "04096");
  TKavoTcpipProcessInfo p = KavoDecode235(b.left(L235::KEEPALIVE_INTERVAL.offset));
  EXPECT_FALSE(p.Ending);
  EXPECT_EQ(p.Process, "$ZTC0");
  EXPECT_EQ(p.KeepAliveIdle, 7200);
  EXPECT_TRUE(p.DelayAcks);
  EXPECT_EQ(p.KeepAliveInterval, -1);
  EXPECT_FALSE(p.Debug);
  EXPECT_EQ(p.MaxListenQueue, -1);
  EXPECT_EQ(KavoDecode235(b).MaxListenQueue, 4096);
}

TEST(StatusReplies, MulticastGroupsEndAtTheFirstBlankEntry) {
  QByteArray s = Block(L236::LAYOUT);
  Put(s, L236::SUBNET, "#LOOP0");
  Put(s, L236::GROUP_STATE_CODE, "04", 0);
  Put(s, L236::GROUP_STATE, "JOINED", 0);
  Put(s, L236::GROUP_ADDRESS, "224.0.0.1", 0);
  Put(s, L236::GROUP_ADDRESS, "224.0.0.251", 1);
  // Entry 2 blank: entry 3 is not read.
  Put(s, L236::GROUP_ADDRESS, "239.1.1.1", 3);
  TKavoTcpipSubnet n = KavoDecode236(s);
  ASSERT_EQ(n.Groups.size(), 2);
  EXPECT_EQ(n.Groups[0].StateCode, "04");
  EXPECT_EQ(n.Groups[0].State, "JOINED");
  EXPECT_EQ(n.Groups[0].Address, "224.0.0.1");
  EXPECT_EQ(n.Groups[1].State, "");
  EXPECT_EQ(n.Groups[1].Address, "224.0.0.251");
  // The last entry of the socket reply is read too.
  QByteArray k = Block(L238::LAYOUT);
  for (int i = 0; i < L238::GROUP_ADDRESS.count; ++i) Put(k, L238::GROUP_ADDRESS, "224.0.0." + QByteArray::number(i), i);
  TKavoTcpipSocket t = KavoDecode238(k);
  ASSERT_EQ(t.Groups.size(), L238::GROUP_ADDRESS.count);
  EXPECT_EQ(t.Groups.back().Address, "224.0.0." + QString::number(L238::GROUP_ADDRESS.count - 1));
}

// An event block as the server sends it: msg_length at the text's end (made
// even for 380), no '<'.
QByteArray Event(const WIRE_LAYOUT& l, const WIRE_FIELD& text_field, const QByteArray& text, bool even) {
  QByteArray b(text_field.offset, ' ');
  kavo::PutNum(b, kavo::kHdrSubMsgNbr, 6, l.code);
  b[kavo::kHdrErrorIndicator] = '3';
  kavo::PutText(b, kavo::kHdrErrorText, 80, "Reading record at 2026-12-16 02:30:00");
  b += text;
  if (even && b.size() % 2) b += ' ';
  kavo::PutNum(b, kavo::kHdrMsgLength, 6, b.size());
  return b;
}

TEST(StatusReplies, EventTextEndsAtMsgLength) {
  struct {
    const char* name;
    bool v2;
    QByteArray text, want;
  } cases[] = {{"206 odd", false, "disk down", "disk down"},
               {"380 odd, its pad cut", true, "disk down", "disk down"},
               {"380 even", true, "disk up!", "disk up!"},
               {"empty text", true, "", ""},
               {"text of the maximum", false, QByteArray(640, 'x'), QByteArray(640, 'x')}};
  for (const auto& c : cases) {
    QByteArray b = c.v2 ? Event(L380::LAYOUT, L380::TEXT, c.text, true) : Event(L206::LAYOUT, L206::TEXT, c.text, false);
    const WIRE_FIELD& number = c.v2 ? L380::EVENT_NUMBER : L206::EVENT_NUMBER;
    const WIRE_FIELD& kind = c.v2 ? L380::KIND : L206::KIND;
    kavo::PutText(b, number.offset, number.width, "004711");
    b[kind.offset] = '3';
    // A second block of the same frame behind this one is not its text.
    QByteArray two = b + Event(L380::LAYOUT, L380::TEXT, "next", true);
    TKavoEmsEvent e = c.v2 ? KavoDecode380(two) : KavoDecode206(two);
    EXPECT_TRUE(e.HasEvent) << c.name;
    EXPECT_EQ(e.Text, QString::fromLatin1(c.want)) << c.name;
    EXPECT_EQ(e.EventNumber, "004711") << c.name;
    EXPECT_EQ(e.Kind, QChar('3')) << c.name;
    EXPECT_EQ(e.Info, "Reading record at 2026-12-16 02:30:00") << c.name;
  }
}

TEST(StatusReplies, InformationReplyWithoutEvent) {
  // "No new event": the resend length only, asking to be sent again.
  for (const WIRE_LAYOUT* l : {&L206::LAYOUT, &L380::LAYOUT}) {
    QByteArray b(l->resend, ' ');
    kavo::PutNum(b, kavo::kHdrMsgLength, 6, l->resend);
    b[kavo::kHdrErrorIndicator] = '3';
    kavo::PutText(b, kavo::kHdrErrorText, 80, "No new event (waited 10 seconds)");
    TKavoEmsEvent e = l->code == 206 ? KavoDecode206(b) : KavoDecode380(b);
    EXPECT_FALSE(e.HasEvent) << l->code;
    EXPECT_EQ(e.ErrorIndicator, QChar('3'));
    EXPECT_EQ(e.Info, "No new event (waited 10 seconds)");
    EXPECT_TRUE(e.Text.isEmpty());
    EXPECT_EQ(e.ActionId, -1);
  }
  // A msg_length that is no number: nothing is read as an event.
  QByteArray bad = Event(L380::LAYOUT, L380::TEXT, "text", true);
  kavo::PutText(bad, kavo::kHdrMsgLength, 6, "00x316");
  EXPECT_FALSE(KavoDecode380(bad).HasEvent);
}

}  // namespace
