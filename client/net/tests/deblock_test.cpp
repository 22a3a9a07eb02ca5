// The received stream cut into frames and messages: blocks restored from
// repetition, split and joined frames, refusals and headers brought to 200
// bytes.
#include <gtest/gtest.h>

#include "client/net/kavo_socket.h"
#include "client/net/kavo_wire.h"

using namespace kavo;

namespace {

// A reply block of the given length, code and a data pattern from offset 45.
QByteArray Block(int length, int code, char fill, int diff_at = -1) {
  QByteArray m(length, ' ');
  PutNum(m, 0, 6, length);
  PutNum(m, 6, 6, 44);
  PutNum(m, 12, 6, code);
  PutNum(m, 18, 6, 200);
  m[44] = '0';
  // The letter depends on the position alone, so two blocks agree from 45 up to their diff_at, and
  // bytes restored at a shifted place show up as wrong letters. The lower-case fills never match
  // this upper-case pattern.
  for (int i = 45; i < length - 1; ++i) m[i] = char('A' + (i % 26));
  if (diff_at >= 0)
    for (int i = diff_at; i < length - 1; ++i) m[i] = fill;
  m[length - 1] = '<';
  return m;
}

// The sender's repetition encoding of b against the reference a.
QByteArray Pack(const QByteArray& a, const QByteArray& b) {
  // Counting starts at 44 because the first 44 bytes always travel; the length and repetition
  // fields rewritten below lie before it and cannot disturb the comparison.
  int r = 0;
  int lim = int(std::min(a.size(), b.size()));
  while (44 + r < lim && a[44 + r] == b[44 + r]) ++r;
  // Cuts out the shared run. For a and b1, r = 300 - 44 = 256, so 600 - 256 = 344 bytes travel.
  QByteArray p = b.left(44) + b.mid(44 + r);
  PutNum(p, 0, 6, p.size());
  PutNum(p, 39, 5, r);
  return p;
}

QByteArray Frame(const QByteArray& body) {
  QByteArray f(6, '0');
  // The frame length counts its own six digits: a 300-byte block travels under "000306".
  PutNum(f, 0, 6, body.size() + 6);
  return f + body;
}

struct Out {
  QList<QByteArray> msgs;
  int err = 0;
};

Out Feed(const QList<QByteArray>& chunks) {
  // One deblocker takes all chunks, so a frame cut between two of them can be completed.
  TKavoDeblocker d;
  Out o;
  for (const QByteArray& c : chunks) {
    d.Append(c.constData(), c.size());
    o.err = d.Process([&](const QByteArray& m) {
      o.msgs << m;
      return true;
    });
    // Stops at the first refusal, so err keeps that code and msgs holds only what was delivered up
    // to then.
    if (o.err) break;
  }
  return o;
}

TEST(Deblock, RepetitionRestoresBlocksByteForByte) {
  QByteArray a = Block(600, 210, 'x');
  QByteArray b1 = Block(600, 210, 'y', 300);  // shares 44..299 with a
  QByteArray b2 = Block(500, 210, 'z', 150);  // shorter, shares 44..149
  QByteArray b3 = Block(400, 210, 'w', 44);   // differs at once: r = 0
  // With diff_at 599 the fill loop never runs, so this block equals a to the last byte: r = 556
  // and Pack leaves just the 44 leading bytes.
  QByteArray b4 = Block(600, 210, 'v', 599);  // shares all but the "<"
  struct Case {
    const char* name;
    QList<QByteArray> sent;      // blocks as the server has them
    QList<QByteArray> encoded;   // as they travel
  } cases[] = {
      {"plain only", {a}, {a}},
      {"two blocks from one reference", {a, b1, b2}, {a, Pack(a, b1), Pack(a, b2)}},
      {"r 0 is no reference", {a, b3, b1}, {a, Pack(a, b3), Pack(a, b1)}},
      {"block equal to the reference travels as 44 bytes", {a, b4}, {a, Pack(a, b4)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QByteArray body;
    // All blocks go into one frame, since a repetition can refer only to a block of its own frame.
    for (const QByteArray& e : c.encoded) body += e;
    Out o = Feed({Frame(body)});
    ASSERT_EQ(o.err, 0);
    ASSERT_EQ(o.msgs.size(), c.sent.size());
    for (int i = 0; i < c.sent.size(); ++i) {
      QByteArray want = c.sent[i];
      // Restoring brings back the original length at offset 0 but leaves the sender's r at 39,
      // where the block as made has blanks. The first block travels unpacked and keeps its blanks.
      if (i > 0) PutNum(want, 39, 5, NumFieldOr(c.encoded[i], 39, 5, 0));  // carries its own r
      EXPECT_EQ(o.msgs[i], want) << "block " << i;
    }
  }
  // The reference counts only within its frame.
  Out o = Feed({Frame(a), Frame(Pack(a, b1))});
  EXPECT_EQ(o.err, kErrRepetition);
  EXPECT_EQ(o.msgs.size(), 1);
}

TEST(Deblock, FramesSplitJoinedAndEmpty) {
  QByteArray a = Block(300, 201, 'x'), b = Block(250, 207, 'y');
  QByteArray stream = Frame(a) + Frame(QByteArray()) + Frame(b);
  // The frames take 306, 6 and 256 bytes. The cuts fall inside and just after the first length
  // field, in the first body, at the ends of the first and the empty frame, inside the third
  // length field and one byte before the end.
  for (int cut : {1, 6, 7, 100, 306, 312, 313, int(stream.size()) - 1}) {
    SCOPED_TRACE(cut);
    Out o = Feed({stream.left(cut), stream.mid(cut)});
    EXPECT_EQ(o.err, 0);
    ASSERT_EQ(o.msgs.size(), 2);
    EXPECT_EQ(o.msgs[0], a);
    EXPECT_EQ(o.msgs[1], b);
  }
  TKavoDeblocker d;
  // Five bytes are too few for a length field: no error, and they stay pending.
  QByteArray partial = stream.left(5);
  d.Append(partial.constData(), partial.size());
  EXPECT_EQ(d.Process([](const QByteArray&) { return true; }), 0);
  EXPECT_EQ(d.Pending(), 5);
}

TEST(Deblock, Refusals) {
  QByteArray good = Block(300, 201, 'x');
  // Each replacement is as long as what it overwrites, so the block stays 300 bytes and only the
  // named field is wrong.
  auto with = [&](int off, const QByteArray& text) {
    QByteArray m = good;
    m.replace(off, text.size(), text);
    return m;
  };
  // With its six length digits this body makes a frame of 30006, the largest accepted here; 30007
  // is refused.
  QByteArray big(30000, ' ');
  big.replace(0, good.size() - 1, good.left(good.size() - 1));
  PutNum(big, 0, 6, 30000);
  // delivered counts the messages handed over before the refusal. The out-of-range cases miss by
  // one: repetition 257 needs bytes 44 to 300 of a 300-byte reference, and message length 301 does
  // not fit a body of 300.
  struct Case {
    const char* name;
    QByteArray stream;
    int err;
    int delivered;
  } cases[] = {
      {"frame length 5", "000005" + good, kErrBufferLength, 0},
      {"frame length 30007", "030007" + good, kErrBufferLength, 0},
      {"frame length not numeric", "00 300" + good, kErrBufferLength, 0},
      {"frame length 30006 accepted", Frame(big), 0, 1},
      {"msg length not numeric", Frame(with(0, "0003x0")), kErrHeaderLength, 0},
      {"msg length past the frame", Frame(with(0, "000301")), kErrHeaderLength, 0},
      {"msg length below the checked header", Frame(QByteArray("000030000044000201000200") + QByteArray(6, ' ')),
       kErrHeaderLength, 0},
      {"msg nbr 45", Frame(with(6, "000045")), kErrNotKavo, 0},
      {"old server code 100", Frame(with(12, "000100")), kErrIncompatible, 0},
      {"sub msg nbr not numeric", Frame(with(12, "0002x1")), kErrIncompatible, 0},
      {"repetition not numeric", Frame(good + with(39, "00x12")), kErrRepetition, 1},
      {"repetition without reference", Frame(with(39, "00010")), kErrRepetition, 0},
      {"repetition beyond the reference", Frame(good + with(39, "00257")), kErrRepetition, 1},
      {"header length beyond the message", Frame(with(18, "000301")), kErrHeaderLength, 0},
      {"second frame bad, first delivered", Frame(good) + "000005xxxxx", kErrBufferLength, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Out o = Feed({c.stream});
    EXPECT_EQ(o.err, c.err);
    EXPECT_EQ(o.msgs.size(), c.delivered);
  }
}

TEST(Deblock, HeaderBroughtTo200Bytes) {
  QByteArray m = Block(300, 201, 'x');
  QByteArray short_hdr = m;
  PutNum(short_hdr, 18, 6, 180);
  QByteArray out;
  ASSERT_EQ(TKavoDeblocker::AdjustHeader(short_hdr, &out), 0);
  // 20 blanks fill the header from 180 to 200, so 300 bytes become 320 and the data starts at 200.
  // The length fields inside the header keep their old values, as the comparison of the first 180
  // bytes shows.
  ASSERT_EQ(out.size(), 320);
  EXPECT_EQ(out.left(180), short_hdr.left(180));
  EXPECT_EQ(out.mid(180, 20), QByteArray(20, ' '));
  EXPECT_EQ(out.mid(200), short_hdr.mid(180));

  QByteArray long_hdr = m;
  PutNum(long_hdr, 18, 6, 220);
  ASSERT_EQ(TKavoDeblocker::AdjustHeader(long_hdr, &out), 0);
  // Header bytes 200 to 219 are dropped, so 300 - 20 = 280.
  ASSERT_EQ(out.size(), 280);
  EXPECT_EQ(out.left(200), long_hdr.left(200));
  EXPECT_EQ(out.mid(200), long_hdr.mid(220));

  QByteArray odd = m;
  odd.replace(18, 6, "  200 ");  // not numeric: taken as 200
  ASSERT_EQ(TKavoDeblocker::AdjustHeader(odd, &out), 0);
  EXPECT_EQ(out, odd);
}

}  // namespace
