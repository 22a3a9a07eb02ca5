// The server's reply bytes, as the fake server's encoder writes them, decode
// in the client to the values put in, field by field.
#include <gtest/gtest.h>

#include <cstring>

#include "client/net/kavo_lib.h"
#include "client/net/kavo_msgctrl.h"
#include "client/net/kavo_session.h"
#include "client/net/kavo_wire.h"
#include "client/screens/kavo_replies.h"
#include "client/screens/tests/kavo_expect.h"
#include "testing/fakeserver/kavo_fake_replies.h"

namespace {

// Builds the request block that a fake reply starts from: the body is copied in at byte 200 and
// the last byte becomes '<'. Nothing checks the body's size, so 200 plus its length must stay
// below length. For Request(202, 243, "07") the body fills bytes 200 and 201 and the mark lands at
// 242.
QByteArray Request(int code, int length, const QByteArray& body = QByteArray()) {
  QByteArray m = UT_Init_Msg(length, code);
  memcpy(m.data() + 200, body.constData(), size_t(body.size()));
  m[length - 1] = '<';
  return m;
}

// One record goes the whole way round: c is encoded by Reply202, a few raw bytes are checked at
// their offsets, then KavoDecode202's result is compared with want. A field added to the record
// needs a value in both c and want, in the form each side uses.
TEST(Replies, CpuEntityDecodesEveryFieldTheServerWrites) {
  kavo_fake::CpuEntity c;
  c.cpu = 7;
  c.state = '1';
  c.type = "NSR-Y";
  c.busy = 42, c.irupt = 3, c.idle = 55, c.send = 2, c.ovhd = 1, c.spare = 4;
  c.disk_io = 123456789012LL, c.cache_hits = 98765;
  c.page_size = 16384;
  c.mem = {32768, 30000, 1234, 56, 8000, 99};
  c.page_faults = 4321;
  c.type_nbr = 12, c.model_nbr = 34;
  c.mem_pressure = 6, c.mem_queue = 2, c.cpu_queue_inst = 9;
  c.low_pcb = {10, 11, 12, 13};
  c.high_pcb = {20, 21, 22, 23};
  c.tle = {300, 301, 4096, 0};
  // Each column grows at its own rate, so swapped columns or rows show up. The last one starts at
  // 3000000000, past the signed 32-bit limit of 2147483647, so it must be carried in 64 bits.
  for (int k = 0; k < 16; ++k) c.snet[size_t(k)] = {k, 2 * k, 1000LL * k, 3000000000LL + k};
  c.corr_errors = 1, c.created = 17, c.deleted = 16, c.free_cids = 444;
  // Seconds, in the order up, busy, idle and interrupt time. The first is 12 days, 3 hours, 4
  // minutes and 5 seconds; the last, 61, is one minute and one second.
  c.times = {12 * 86400 + 3 * 3600 + 4 * 60 + 5, 0, 1234 * 86400 + 23 * 3600 + 59 * 60 + 59, 61};
  c.breakpoints = 2;
  c.clock_res = 0.000001, c.clock_adj = 0.5, c.clock_drift = 1.25;
  c.clock_sets = 3, c.loads = 5;
  c.load_time = "20240315101112";
  c.name = "CPU07", c.legal_name = "Logical CPU seven";
  c.dispatch = 87654;
  c.uncorr_errors = 0;
  c.readlink = {1, 2, 3, 4, 5, 6, 7};
  c.unsponsored_mb = 12.5;
  c.vm = {4096, 2000, 1500, 2596};
  c.comp_traps = 8;
  c.cpu_queue_avg = 1234.56;  // 123456 with 2 decimals: written with none
  c.mem_queue_avg = 12.34;
  c.sample_time = "20240316111213";
  QByteArray r = kavo_fake::Reply202(Request(202, 243, "07"), c);
  ASSERT_EQ(r.size(), kRec202);
  // The field has six characters. 1234.56 loses its decimals and is not rounded up to 1235, while
  // 12.34 fits with its point and a leading zero.
  EXPECT_EQ(r.mid(1930, 6), "001234");
  EXPECT_EQ(r.mid(1936, 6), "012.34");
  // The four times since load are "dddd hh:mm:ss", the days' leading zeros blank.
  EXPECT_EQ(r.mid(1485, 13), "  12 03:04:05");
  EXPECT_EQ(r.mid(1498, 13), "   0 00:00:00");
  EXPECT_EQ(r.mid(1511, 13), "1234 23:59:59");
  EXPECT_EQ(r.mid(1524, 13), "   0 00:01:01");
  // The expected values are in the decoder's form, not the encoder's: state '1' becomes the number
  // 1, and 14-digit times gain slashes, a blank and colons.
  TKavoCpuEntity want;
  want.Cpu = 7, want.State = 1, want.Type = "NSR-Y";
  want.Busy = 42, want.Irupt = 3, want.Idle = 55, want.Send = 2, want.Ovhd = 1, want.Spare = 4;
  want.DiskIO = 123456789012LL, want.CacheHits = 98765, want.PageSize = 16384;
  want.Mem = {32768, 30000, 1234, 56, 8000, 99};
  want.PageFaults = 4321, want.MemPressure = 6, want.MemQueue = 2, want.CpuQueueInst = 9;
  want.LowPcb = {10, 11, 12, 13}, want.HighPcb = {20, 21, 22, 23}, want.Tle = {300, 301, 4096, 0};
  for (int k = 0; k < 16; ++k) want.SNet[size_t(k)] = {k, 2 * k, 1000LL * k, 3000000000LL + k};
  want.CorrErrors = 1, want.Created = 17, want.Deleted = 16, want.FreeCids = 444;
  // The blanks that pad the day count in the record are gone after decoding: "  12 03:04:05" gives
  // "12 03:04:05".
  want.UpTime = "12 03:04:05", want.BusyTime = "0 00:00:00", want.IdleTime = "1234 23:59:59";
  want.IruptTime = "0 00:01:01";
  want.Breakpoints = 2, want.ClockRes = 0.000001, want.ClockAdj = 0.5, want.ClockDrift = 1.25;
  want.ClockSets = 3, want.Loads = 5, want.LoadTime = "2024/03/15 10:11:12";
  want.Name = "CPU07", want.LegalName = "Logical CPU seven";
  want.Dispatch = 87654, want.TypeNbr = 12, want.ModelNbr = 34, want.UncorrErrors = 0;
  want.ReadLink = {1, 2, 3, 4, 5, 6, 7};
  want.Unsponsored = 12.5, want.VMem = {4096, 2000, 1500, 2596}, want.CompTraps = 8;
  // The decimals dropped by the encoder cannot come back, so 1234 is expected here although
  // 1234.56 was put in.
  want.CpuQueueAvg = 1234, want.MemQueueAvg = 12.34;
  want.SampleTime = "2024/03/16 11:12:13";
  KavoExpectCpuEntity(KavoDecode202(r), want);
}

}  // namespace

// Gives a row in which only cpu, pin, name and busy vary; the tests below assert many of the fixed
// values, so a change here must be matched there. It stands outside the unnamed namespaces and so
// has external linkage: its name must be unique in the linked program.
kavo_fake::TopRow KavoTestRow(int cpu, int pin, const char* name, double busy) {
  kavo_fake::TopRow t;
  t.pair = 'B';
  t.cpu = cpu, t.pin = pin, t.name = name, t.cls = 3;
  t.cur_pri = 148, t.init_pri = 150;
  t.privileged = true, t.ready = false, t.faulting = true, t.inspect = true, t.suspended = true;
  t.ptype = '2';
  // An octal literal, 69 in decimal. The decoded text shows the octal digits, "105".
  t.wait = 0105;
  t.busy = busy, t.proc_time = 1234.5, t.mem_mb = 64.5;
  t.user_id = "255,12";
  t.login = "SUPER.OPER";
  t.short_object = "TSYSDP2";
  t.object = "$SYSTEM.SYS00.TSYSDP2";
  t.oss_path = "/usr/bin/sleep";
  t.home_term = "$ZTN0.#PTY01";
  t.created = "20240101020304";
  t.last_active = "20240101030405";
  t.stopped = "20240101040506";
  t.ancestor = "$ZPM";
  return t;
}

namespace {

// The same input row is sent through three replies, 204, 381 and 205, because the rows are read by
// two decoders: KavoDecodeRow268 for 204 and 205, KavoDecodeRow548 for 381.
TEST(Replies, TopProcessRowsOfBothWidthsDecodeTheServerFields) {
  kavo_fake::TopRow in = KavoTestRow(5, 321, "$DATA1", 12.5);
  // 204: 268-byte rows from 249, count at 247.
  QByteArray r204 = kavo_fake::Reply204(Request(204, 247, "050100"), {in, KavoTestRow(5, 322, "$DATA2", 3.0)});
  ASSERT_EQ(r204.size(), kRec204);
  TKavoTopReply t204 = KavoDecode204(r204);
  // The request body "050100" comes back in the reply and is cut into pairs: 05, 01 and 00.
  EXPECT_EQ(t204.CpuSel, "05");
  EXPECT_EQ(t204.TypeSel, "01");
  EXPECT_EQ(t204.SortSel, "00");
  // An ASSERT, since the rows indexed below exist only if the count is right.
  ASSERT_EQ(t204.Count, 2);
  TKavoRow268 a = KavoDecodeRow268(t204.Rows[0]);
  EXPECT_TRUE(a.Backup);
  EXPECT_EQ(a.Cpu, "05");
  EXPECT_EQ(a.Pin, "00321");
  EXPECT_EQ(a.Name, "$DATA1");
  EXPECT_EQ(a.Type, 3);
  EXPECT_EQ(a.CurPri, "148");
  EXPECT_EQ(a.InitPri, "150");
  EXPECT_TRUE(a.Priv);
  EXPECT_FALSE(a.Ready);
  EXPECT_TRUE(a.Faulting);
  EXPECT_TRUE(a.Inspect);
  EXPECT_TRUE(a.Suspended);
  EXPECT_EQ(a.PType, '2');
  EXPECT_EQ(a.Wait, "105");
  EXPECT_EQ(a.Busy, "12.5");
  EXPECT_EQ(a.ProcTime, "1234.500000");
  EXPECT_EQ(a.Mem, "64.5");
  EXPECT_EQ(a.UserId, "255,12");
  EXPECT_EQ(a.ShortObject, "TSYSDP2");
  EXPECT_EQ(a.Object, "$SYSTEM.SYS00.TSYSDP2");
  EXPECT_EQ(a.HomeTerm, "$ZTN0.#PTY01");
  EXPECT_EQ(a.Started, "2024/01/01 02:03:04");
  EXPECT_EQ(a.LastActive, "2024/01/01 03:04:05");
  EXPECT_EQ(a.Stopped, "2024/01/01 04:05:06");
  EXPECT_EQ(a.Ancestor, "$ZPM");
  EXPECT_EQ(KavoDecodeRow268(t204.Rows[1]).Pin, "00322");

  // 381: 548-byte rows from 250, count at 248, at most 30 filled.
  QList<kavo_fake::TopRow> many;
  // Pins run from 100 to 134. With 30 rows kept, the last is pin 129 at index 29, and pins 130 to
  // 134 are dropped.
  for (int i = 0; i < 35; ++i) many << KavoTestRow(1, 100 + i, "$P", 50 - i);
  QByteArray r381 = kavo_fake::Reply381(Request(381, 248, "FF0100"), many);
  ASSERT_EQ(r381.size(), kRec381);
  TKavoTopReply t381 = KavoDecode381(r381);
  EXPECT_EQ(t381.CpuSel, "FF");
  ASSERT_EQ(t381.Count, 30);
  TKavoTopRow b = KavoDecodeRow548(t381.Rows[0]);
  EXPECT_EQ(b.Pin, "00100");
  EXPECT_EQ(b.Busy, "50.0");
  EXPECT_EQ(b.BusyInt, 50);
  EXPECT_EQ(b.Mem, "64.5");
  EXPECT_EQ(b.UserId, "255,12");
  EXPECT_EQ(b.Login, "SUPER.OPER");
  EXPECT_EQ(b.ShortObject, "TSYSDP2");
  EXPECT_EQ(b.Object, "$SYSTEM.SYS00.TSYSDP2");
  EXPECT_EQ(b.OssPath, "/usr/bin/sleep");
  EXPECT_EQ(b.HomeTerm, "$ZTN0.#PTY01");
  EXPECT_EQ(b.Created, "2024/01/01 02:03:04");
  EXPECT_EQ(b.Ancestor, "$ZPM");
  EXPECT_TRUE(b.Priv && b.Faulting && b.Inspect && !b.Ready);
  EXPECT_EQ(KavoDecodeRow548(t381.Rows[29]).Pin, "00129");

  // 205: started and stopped lists.
  QByteArray r205 = kavo_fake::Reply205(Request(205, 241), {in}, {KavoTestRow(2, 9, "$GONE", 0), KavoTestRow(2, 8, "$GONE2", 0)});
  ASSERT_EQ(r205.size(), kRec205);
  TKavoStartStop s = KavoDecode205(r205);
  ASSERT_EQ(s.Started.size(), 1);
  ASSERT_EQ(s.Stopped.size(), 2);
  EXPECT_EQ(KavoDecodeRow268(s.Started[0]).Name, "$DATA1");
  EXPECT_EQ(KavoDecodeRow268(s.Stopped[1]).Name, "$GONE2");
}

// Starts from a valid reply of 30 rows and overwrites only its two count digits. Rows are 548
// bytes from byte 250, so 30 of them end at 16690, while 40 would run on to 22170.
TEST(Replies, TopProcessesNeverReadMoreThanThirtyRows) {
  QList<kavo_fake::TopRow> rows;
  for (int i = 0; i < 30; ++i) rows << KavoTestRow(0, 200 + i, "$Q", 1);
  QByteArray r = kavo_fake::Reply381(Request(381, 248, "FF0100"), rows);
  // A count above 30 is taken as 30: rows past the 30th are no rows.
  memcpy(r.data() + 248, "40", 2);
  TKavoTopReply t = KavoDecode381(r);
  EXPECT_EQ(t.Count, 30);
  EXPECT_EQ(KavoDecodeRow548(t.Rows[29]).Pin, "00229");
}

// A busy field is five characters, two digits on each side of the point, so 99.99 is its ceiling.
// The decoder returns hundredths as a whole number: 47.25 becomes 4725.
TEST(Replies, PriorityBusyKeepsTheDecimalPointOfItsBusyFields) {
  kavo_fake::PriorityBusy p;
  p.cpu = 3, p.count = 120, p.busy = 47.25, p.ready = 4, p.faults = 2;
  // The values are count, busy, ready and faults, then two more that this test does not check.
  p.rows[0] = {3, 0.5, 0, 0, 3, 3};
  p.rows[150] = {12, 12.34, 2, 1, 12, 10};
  p.rows[199] = {1, 99.99, 1, 0, 1, 1};
  p.rows[255] = {2, 150, 0, 7, 2, 2};  // more than a whole CPU: 99.99
  QByteArray r = kavo_fake::Reply213(Request(213, 243, "03"), p);
  ASSERT_EQ(r.size(), kRec213);
  EXPECT_EQ(r.mid(248, 5), "47.25");
  // Rows are 66 bytes each from byte 309, with busy 5 bytes in. Row 150 starts at 309 + 9900 =
  // 10209, so its busy field is at 10214.
  EXPECT_EQ(r.mid(309 + 66 * 150 + 5, 5), "12.34");
  EXPECT_EQ(r.mid(309 + 5, 5), "00.50");
  TKavoPriorityBusy d = KavoDecode213(r);
  EXPECT_EQ(d.Error, '0');
  EXPECT_EQ(d.Cpu, 3);
  EXPECT_EQ(d.Count, 120);
  EXPECT_EQ(d.Busy, 4725);
  EXPECT_EQ(d.Ready, 4);
  EXPECT_EQ(d.Faults, 2);
  struct Case {
    int p, count, busy, ready, faults;
  };
  // The first member is the index into d.Rows. Row 1 was never filled and must decode as zeros;
  // row 255 shows the cap, 150 becoming 9999.
  for (const Case& c : {Case{0, 3, 50, 0, 0}, Case{150, 12, 1234, 2, 1}, Case{199, 1, 9999, 1, 0},
                        Case{255, 2, 9999, 0, 7}, Case{1, 0, 0, 0, 0}}) {
    const TKavoPriorityRow& w = d.Rows[size_t(c.p)];
    EXPECT_EQ(w.Count, c.count) << c.p;
    EXPECT_EQ(w.Busy, c.busy) << c.p;
    EXPECT_EQ(w.Ready, c.ready) << c.p;
    EXPECT_EQ(w.Faults, c.faults) << c.p;
  }
}

// The request is 306 bytes long, but only its first 242 may return in the reply. The X bytes
// planted at 250 to 269 would show an echo that went too far.
TEST(Replies, OssCpuEchoesTheRequestUpToItsResendLength) {
  QByteArray q = Request(330, 306, "05");
  memset(q.data() + 250, 'X', 20);  // request bytes past 242 are not echoed
  QByteArray r = kavo_fake::Reply330(q);
  ASSERT_EQ(r.size(), kRec330);
  EXPECT_EQ(r.mid(200, 2), "05");
  EXPECT_EQ(kavo::NumFieldOr(r, kavo::kHdrResendLength, 6, -1), 242);
  // Bytes 242 to 305 are blank, which covers both the planted bytes and the request's own '<' at
  // 305.
  EXPECT_EQ(r.mid(242, 64), QByteArray(64, ' '));
  EXPECT_EQ(r[kRec330 - 1], '<');
}

}  // namespace

// A figure read in place is the number the general reading gives its text:
// zero-padded, signed, blank-padded, past the int range, and texts that are
// no plain figure (read the general way).
TEST(Replies, FieldIntReadsAsTheGeneralReading) {
  // No results are listed, because LB_StrToInt supplies the expected number for each text. The
  // long figures sit on both sides of the int limits, 2147483647 and -2147483648.
  const char* const texts[] = {"00000000000000012345", "            12345   ", "-0000000000000000042", "+7",
                               "00000000002147483647", "00000000002147483648", "99999999999999999999",
                               "-0000000002147483648", "-0000000002147483649", "-99999999999999999999",
                               "                    ", "-", "+ 5", "12 34", "12.9", "1e3", "\t12", "0x10", "000",
                               "-0", "0000000000000012.345", "-000000000000012.999", "-0.5", "12.", ".5", "1.2.3",
                               "00002147483647.99999", "5.99999999999999999999", "999999999999999.9",
                               "0000000000000000.000"};
  for (const char* t : texts) {
    // The letters on both sides are not part of the field; a reading that starts early or runs
    // past the given length would take them in.
    const QByteArray rec = QByteArray("ab") + t + "cd";
    EXPECT_EQ(KavoFieldInt(rec, 2, int(strlen(t))), LB_StrToInt(QString::fromLatin1(t))) << '"' << t << '"';
  }
  // A field past the record's end reads as blanks.
  EXPECT_EQ(KavoFieldInt("12", 1, 5), LB_StrToInt("2    "));
  // This field begins beyond the two-byte record, so no character of it exists and the result is
  // 0.
  EXPECT_EQ(KavoFieldInt("12", 4, 5), 0);
}
