// Reply blocks of the monitor server's CPU, TMF and process requests (202, 204,
// 205, 207, 208, 209, 330, 381), written byte for byte as the server lays them
// out, from plain values.
#include "testing/fakeserver/kavo_fake_replies.h"

#include <cmath>
#include <cstring>

#include "client/net/kavo_wire.h"
#include "testing/fakeserver/kavo_fake_server.h"

using namespace kavo;

namespace kavo_fake {

// Turns plain structs into fixed-offset reply blocks. The number and time formatters give texts of
// an exact width, Put and Txt lay them into a block, and the row builders make process rows that
// the list replies copy into their slots. Each reply starts from TKavoFakeServer::ReplyBlock,
// which echoes the request and fills the header, so fields are written only after that call. Num
// underlies nearly all the figures: a negative value becomes zero and one too wide loses its high
// digits, so Num(3, 1234) is "234".
QByteArray Num(int w, long long v) {
  if (v < 0) v = 0;
  QByteArray s = QByteArray::number(v).rightJustified(w, '0');
  return s.right(w);
}

// The value is scaled to a whole number and the point set into its digits: Dec(11, 2, 1234.56)
// takes "0000123456" and gives "00001234.56". The point costs one character, hence w - 1 digits.
// Through Num, a negative value is written as zero and an overflow drops high digits.
QByteArray Dec(int w, int d, double v) {
  if (d <= 0) return Num(w, std::llround(v));
  long long scaled = std::llround(v * std::pow(10.0, d));
  QByteArray digits = Num(w - 1, scaled);
  return digits.left(w - 1 - d) + "." + digits.right(d);
}

// Decimals are given up as the value grows, so that at most four significant digits remain until
// none are left to drop: 12.34 gives "012.34", 123.45 gives "0123.4" and 1234.56 gives "001234".
// The dropped digits are cut by integer division, not rounded.
QByteArray AdaptiveQueue(double v) {
  long long q = std::llround(v * 100);
  int d = 2;
  if (q > 99999) {
    q /= 10;
    d = 1;
  }
  // This also catches a value already divided above: 123456 became 12345 with one decimal and now
  // becomes 1234 with none.
  if (q > 9999) {
    q /= 10;
    --d;
  }
  if (d == 0) return Num(6, q);
  QByteArray digits = Num(5, q);
  return digits.left(5 - d) + "." + digits.right(d);
}

QByteArray Elapsed13(long long seconds) {
  if (seconds < 0) seconds = 0;
  QByteArray days = Num(4, seconds / 86400);
  // The loop stops before the fourth digit, so zero days still show one "0". 90061 seconds give "
  // 1 01:01:01".
  for (int i = 0; i < 3 && days[i] == '0'; ++i) days[i] = ' ';
  long long rest = seconds % 86400;
  return days + " " + Num(2, rest / 3600) + ":" + Num(2, rest / 60 % 60) + ":" + Num(2, rest % 60);
}

QByteArray Stamp(const QString& t) {
  if (t.isEmpty()) return QByteArray(20, ' ');
  // A 14-digit text gets six zeros for the fraction; a longer one keeps its own digits and is cut
  // at 20.
  return (t.toLatin1() + "000000").left(20);
}

namespace {

// Copies the whole text with no width or bounds check, so the caller must pass a text of exactly
// the field's width that fits the block. Txt is the one for free text, as it cuts to the width
// first.
void Put(QByteArray& r, int off, const QByteArray& text) { memcpy(r.data() + off, text.constData(), size_t(text.size())); }
void Txt(QByteArray& r, int off, int w, const QByteArray& text) { PutText(r, off, w, text.left(w)); }
char TF(bool b) { return b ? 'T' : 'F'; }
// Only the low nine bits count, so the result is three digits whatever the input: 8 gives "010".
QByteArray Octal3(int v) { return QByteArray::number(v & 0777, 8).rightJustified(3, '0'); }

// Bytes 0 to 36, the same in the 268- and the 548-byte row: identity,
// priorities, state flags and wait state.
void RowHead(QByteArray& r, const TopRow& t) {
  r[0] = t.pair;
  Put(r, 1, Num(2, t.cpu));
  Put(r, 3, Num(5, t.pin));
  Txt(r, 8, 8, t.name);
  Put(r, 16, Num(2, t.cls));
  Put(r, 18, Num(5, t.cur_pri));
  Put(r, 23, Num(5, t.init_pri));
  r[28] = TF(t.privileged);
  r[29] = TF(t.ready);
  r[30] = TF(t.faulting);
  r[31] = TF(t.inspect);
  r[32] = TF(t.suspended);
  r[33] = t.ptype;
  Put(r, 34, Octal3(t.wait));
}

}  // namespace

QByteArray Reply202(const QByteArray& request, const CpuEntity& c) {
  QByteArray r = TKavoFakeServer::ReplyBlock(request, 1986, 242);
  // Offset 200 lies within the 242 echoed bytes, so this replaces the CPU the request carried
  // there.
  Put(r, 200, Num(2, c.cpu));
  r[243] = c.state;
  Txt(r, 244, 8, c.type);
  Put(r, 252, Num(3, c.busy));
  Put(r, 255, Num(3, c.irupt));
  Put(r, 258, Num(3, c.idle));
  Put(r, 261, Num(3, c.send));
  Put(r, 264, Num(3, c.ovhd));
  Put(r, 267, Num(3, c.que3));
  Put(r, 270, Num(3, c.spare));
  Put(r, 273, Num(19, c.disk_io));
  Put(r, 292, Num(19, c.cache_hits));
  Put(r, 311, Num(10, c.page_size));
  for (int i = 0; i < 6; ++i) Put(r, 321 + 10 * i, Num(10, c.mem[size_t(i)]));
  Put(r, 381, Num(10, c.page_faults));
  Put(r, 391, Num(6, c.type_nbr));
  Put(r, 397, Num(6, c.model_nbr));
  Put(r, 403, Num(5, c.mem_pressure));
  Put(r, 408, Num(5, c.mem_queue));
  Put(r, 413, Num(5, c.cpu_queue_inst));
  // Three tables of four 5-digit numbers stand one after the other, each 20 bytes long, and are
  // filled in one pass.
  for (int i = 0; i < 4; ++i) {
    Put(r, 418 + 5 * i, Num(5, c.low_pcb[size_t(i)]));
    Put(r, 438 + 5 * i, Num(5, c.high_pcb[size_t(i)]));
    Put(r, 458 + 5 * i, Num(5, c.tle[size_t(i)]));
  }
  // These three fields have no member in CpuEntity and are written as zero; they fill 478 to 516,
  // up to the table below.
  Put(r, 478, Num(10, 0));
  Put(r, 488, Num(10, 0));
  Put(r, 498, Num(19, 0));
  // Sixteen entries of 58 bytes (10 + 10 + 19 + 19) run from 517 to 1444, just before the next
  // field.
  for (int k = 0; k < 16; ++k) {
    int at = 517 + 58 * k;
    const auto& s = c.snet[size_t(k)];
    Put(r, at, Num(10, s[0]));
    Put(r, at + 10, Num(10, s[1]));
    Put(r, at + 20, Num(19, s[2]));
    Put(r, at + 39, Num(19, s[3]));
  }
  Put(r, 1445, Num(10, c.corr_errors));
  Put(r, 1455, Num(10, c.created));
  Put(r, 1465, Num(10, c.deleted));
  Put(r, 1475, Num(10, c.free_cids));
  for (int k = 0; k < 4; ++k) Put(r, 1485 + 13 * k, Elapsed13(c.times[size_t(k)]));
  Put(r, 1537, Num(10, c.breakpoints));
  // Four digits, the point and nine decimals. Dec has no sign, so a negative adjustment or drift
  // shows as zero.
  Put(r, 1547, Dec(14, 9, c.clock_res));
  Put(r, 1561, Dec(14, 9, c.clock_adj));
  Put(r, 1575, Dec(14, 9, c.clock_drift));
  Put(r, 1589, Num(10, c.clock_sets));
  Put(r, 1599, Num(10, c.loads));
  Put(r, 1609, Stamp(c.load_time));
  Txt(r, 1629, 12, c.name);
  Txt(r, 1641, 60, c.legal_name);
  Put(r, 1701, Num(10, c.dispatch));
  // The type and model numbers appear a second time, here in five digits instead of the six at 391
  // and 397.
  Put(r, 1711, Num(5, c.type_nbr));
  Put(r, 1716, Num(5, c.model_nbr));
  Put(r, 1721, Num(10, c.uncorr_errors));
  for (int i = 0; i < 7; ++i) Put(r, 1731 + 19 * i, Num(19, c.readlink[size_t(i)]));
  Put(r, 1864, Dec(11, 1, c.unsponsored_mb));
  for (int i = 0; i < 4; ++i) Put(r, 1875 + 11 * i, Num(11, c.vm[size_t(i)]));
  Put(r, 1919, Num(11, c.comp_traps));
  Put(r, 1930, AdaptiveQueue(c.cpu_queue_avg));
  Put(r, 1936, AdaptiveQueue(c.mem_queue_avg));
  Put(r, 1942, Stamp(c.sample_time));
  return r;
}

// The caller passes the length and echo size of the normal reply to the same request, so the error
// block has the same size with its record left blank.
QByteArray ReplyBadCpu(const QByteArray& request, int length, int n) {
  QByteArray r = TKavoFakeServer::ReplyBlock(request, length, n);
  r[kHdrErrorIndicator] = '2';
  PutText(r, kHdrErrorText, 80, "A bad cpu number was specified");
  return r;
}

// The fields follow each other without gaps from the end of RowHead at 37 up to 255; the last 12
// bytes stay blank. The login and the OSS path have no place in this row.
QByteArray Row268(const TopRow& t) {
  QByteArray r(268, ' ');
  RowHead(r, t);
  Put(r, 37, Dec(5, 1, t.busy));
  Put(r, 42, Dec(20, 6, t.proc_time));
  Put(r, 62, Dec(7, 1, t.mem_mb));
  Txt(r, 69, 7, t.user_id);
  Txt(r, 76, 8, t.short_object);
  Txt(r, 84, 47, t.object);
  Txt(r, 131, 47, t.home_term);
  Put(r, 178, Stamp(t.created));
  Put(r, 198, Stamp(t.last_active));
  Put(r, 218, Stamp(t.stopped));
  Txt(r, 238, 18, t.ancestor);
  return r;
}

// It shares only the first 37 bytes with Row268. Busy, memory and user id are wider here, so the
// later offsets differ, and the bytes from 345 on stay blank.
QByteArray Row548(const TopRow& t) {
  QByteArray r(548, ' ');
  RowHead(r, t);
  Put(r, 37, Dec(6, 1, t.busy));
  Put(r, 43, Dec(20, 6, t.proc_time));
  Put(r, 63, Dec(11, 1, t.mem_mb));
  Txt(r, 74, 12, t.user_id);
  Txt(r, 86, 32, t.login);
  Txt(r, 118, 8, t.short_object);
  Txt(r, 126, 47, t.object);
  Txt(r, 173, 47, t.oss_path);
  Txt(r, 220, 47, t.home_term);
  Put(r, 267, Stamp(t.created));
  Put(r, 287, Stamp(t.last_active));
  Put(r, 307, Stamp(t.stopped));
  Txt(r, 327, 18, t.ancestor);
  return r;
}

// The six fields fill the 33 bytes exactly (2 + 5 + 8 + 5 + 8 + 5).
QByteArray Short33(const TopRow& t) {
  QByteArray r(33, ' ');
  Put(r, 0, Num(2, t.cpu));
  Put(r, 2, Num(5, t.pin));
  Txt(r, 7, 8, t.name);
  Put(r, 15, Dec(5, 1, t.busy));
  Txt(r, 20, 8, t.short_object);
  Put(r, 28, Num(5, t.cur_pri));
  return r;
}

QByteArray Reply204(const QByteArray& request, const QList<TopRow>& rows) {
  QByteArray r = TKavoFakeServer::ReplyBlock(request, 8290, 246);
  // Thirty rows of 268 bytes from 249 end at 8288, leaving byte 8289 for the closing '<' of
  // ReplyBlock. Further rows are dropped, and the count tells only those written.
  int n = std::min<int>(int(rows.size()), 30);
  Put(r, 247, Num(2, n));
  for (int i = 0; i < n; ++i) Put(r, 249 + 268 * i, Row268(rows[i]));
  return r;
}

QByteArray Reply381(const QByteArray& request, const QList<TopRow>& rows) {
  QByteArray r = TKavoFakeServer::ReplyBlock(request, 22214, 247);
  int n = std::min<int>(int(rows.size()), 30);
  Put(r, 248, Num(2, n));
  for (int i = 0; i < n; ++i) Put(r, 250 + 548 * i, Row548(rows[i]));
  return r;
}

QByteArray Reply205(const QByteArray& request, const QList<TopRow>& started, const QList<TopRow>& stopped) {
  QByteArray r = TKavoFakeServer::ReplyBlock(request, 21706, 240);
  // Forty rows are the limit of each list: the started ones from 263 end at 10982, right before
  // the second count, and the stopped ones end right before the closing '<'.
  int s = std::min<int>(int(started.size()), 40), p = std::min<int>(int(stopped.size()), 40);
  Put(r, 261, Num(2, s));
  for (int i = 0; i < s; ++i) Put(r, 263 + 268 * i, Row268(started[i]));
  Put(r, 10983, Num(2, p));
  for (int i = 0; i < p; ++i) Put(r, 10985 + 268 * i, Row268(stopped[i]));
  return r;
}

QByteArray Reply207(const QByteArray& request, const SystemDyn& d) {
  QByteArray r = TKavoFakeServer::ReplyBlock(request, 4362, 240);
  Put(r, 241, Num(2, d.cpus));
  Txt(r, 243, 2, d.tmf_code);
  if (d.tmf_count < 0) {
    Txt(r, 245, 11, "n/a");
  } else {
    // The count is kept to five significant digits by dropping decimals: 12.5 gives "00000012.50",
    // while 1234.56 becomes 12345 with one decimal and gives "000001234.5".
    long long v = std::llround(d.tmf_count * 100);
    int dec = 2;
    while (v >= 100000 && dec > 0) {
      v /= 10;
      --dec;
    }
    Put(r, 245, Dec(11, dec, double(v) / std::pow(10.0, dec)));
  }
  Txt(r, 256, 30, d.tmf_text);
  Put(r, 286, Stamp(d.now));
  Put(r, 306, Num(3, d.avg_busy));
  for (int c = 0; c < 16; ++c) {
    r[309 + 24 * c] = d.state[size_t(c)];
    Put(r, 310 + 24 * c, Num(3, d.busy[size_t(c)]));
  }
  Put(r, 693, Num(5, d.conn_now));
  Put(r, 698, Num(5, d.conn_max));
  Put(r, 703, Num(5, d.conn_cfg));
  // Each CPU has 218 bytes: a 2-digit count and six slots of 36. A short row fills 33 bytes of its
  // slot and the other three stay blank. Rows are taken in the order given, so the caller decides
  // which six are shown.
  for (int c = 0; c < 16; ++c) {
    const QList<TopRow>& top = d.top[size_t(c)];
    int n = std::min<int>(int(top.size()), 6);
    Put(r, 710 + 218 * c, Num(2, n));
    for (int s = 0; s < n; ++s) Put(r, 712 + 218 * c + 36 * s, Short33(top[s]));
  }
  Put(r, 4280, Num(5, d.highest_cpu));
  r[4285] = 'T';
  Put(r, 4286, Num(5, d.audit_fill));
  return r;
}

// The figures alternate between 11 and 20 characters, all with two decimals, and end at 375.
QByteArray Reply208(const QByteArray& request, const TmfSystem& t) {
  QByteArray r = TKavoFakeServer::ReplyBlock(request, 416, 240);
  Put(r, 241, Dec(11, 2, t.remote));
  Put(r, 252, Dec(20, 2, t.remote_dur));
  Put(r, 272, Dec(11, 2, t.net));
  Put(r, 283, Dec(20, 2, t.net_dur));
  Put(r, 303, Dec(11, 2, t.aborted));
  Put(r, 314, Dec(20, 2, t.backout));
  Put(r, 334, Dec(11, 2, t.home));
  Put(r, 345, Dec(20, 2, t.home_dur));
  Put(r, 365, Dec(11, 2, t.active));
  return r;
}

QByteArray Reply209(const QByteArray& request, double begun, double time_per, double active) {
  QByteArray r = TKavoFakeServer::ReplyBlock(request, 316, 242);
  Put(r, 243, Dec(11, 2, begun));
  Put(r, 254, Dec(11, 2, time_per));
  Put(r, 265, Dec(11, 2, active));
  return r;
}

// The CPU number comes back only because the echo covers the request up to byte 241.
QByteArray Reply330(const QByteArray& request) { return TKavoFakeServer::ReplyBlock(request, 9426, 242); }

QByteArray Reply213(const QByteArray& request, const PriorityBusy& p) {
  QByteArray r = TKavoFakeServer::ReplyBlock(request, 17226, 242);
  // A busy percent of 100 or more shows as 99.99.
  auto busy = [](double v) { return Dec(5, 2, std::min(v, 99.99)); };
  Put(r, 200, Num(2, p.cpu));
  Put(r, 243, Num(5, p.count));
  Put(r, 248, busy(p.busy));
  Put(r, 253, Num(5, p.ready));
  Put(r, 258, Num(5, p.faults));
  Put(r, 263, Num(5, p.count2));
  Put(r, 268, Num(5, p.at_initial));
  // A row holds no number of its own, so its position k is all that identifies it. Only the first
  // 30 of its 66 bytes are written.
  for (int k = 0; k < 256; ++k) {
    const PriorityRow& w = p.rows[size_t(k)];
    int at = 309 + 66 * k;
    Put(r, at, Num(5, w.count));
    Put(r, at + 5, busy(w.busy));
    Put(r, at + 10, Num(5, w.ready));
    Put(r, at + 15, Num(5, w.faults));
    Put(r, at + 20, Num(5, w.count2));
    Put(r, at + 25, Num(5, w.at_initial));
  }
  return r;
}

}  // namespace kavo_fake
