// The total under a grid: the sum of the numbers its total column's cells show
// ("1,234", "-12.50", "7 %"), exact to the most decimals a cell has.
#include "client/grid/kavo_column_total.h"

#include <limits>

namespace {

// Adds up numbers given as cell texts without floating point, so decimal fractions stay exact. The
// sum is an integer counted in units of 10^-decimals_, and Add() rescales it when a cell brings
// more decimals than any before. Parse() decides what counts as a number; Value() and Text() only
// read the sum.
__int128 Pow10(int n) {
  __int128 p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

// Stops at the ends of qint64 where a plain cast would wrap.
qint64 Clamped(__int128 v) {
  if (v > std::numeric_limits<qint64>::max()) return std::numeric_limits<qint64>::max();
  if (v < std::numeric_limits<qint64>::min()) return std::numeric_limits<qint64>::min();
  return qint64(v);
}

// Takes no negative value, as the digits come from the remainder; Text() strips the sign first.
// The do loop gives "0" for zero.
QString Grouped(__int128 whole) {
  QString digits;
  do {
    digits.prepend(QChar('0' + int(whole % 10)));
    whole /= 10;
  } while (whole > 0);
  for (int at = int(digits.size()) - 3; at > 0; at -= 3) digits.insert(at, ',');
  return digits;
}

}  // namespace

bool TKavoColumnTotal::Parse(const QString& cell, qint64* units, int* decimals) {
  const QString t = cell.trimmed();
  int i = 0;
  const int n = int(t.size());
  bool negative = false;
  if (i < n && (t[i] == '-' || t[i] == '+')) negative = t[i++] == '-';
  qint64 v = 0;
  int digits = 0, places = 0;
  bool point = false;
  QChar last;
  for (; i < n; ++i) {
    const QChar c = t[i];
    if (c.isDigit()) {
      if (point && places == kMaxDecimals) continue;  // finer than a total shows
      // Leaves room for one more digit of up to 9; a longer number is refused.
      if (v > (std::numeric_limits<qint64>::max() - 9) / 10) return false;
      v = v * 10 + (c.unicode() - '0');
      ++digits;
      if (point) ++places;
    } else if (c == ',' && !point && digits > 0 && last != ',') {
      // a thousands separator
    } else if (c == '.' && !point && last != ',') {
      point = true;
    } else {
      break;
    }
    last = c;
  }
  // What may follow the number: a percent sign and blanks.
  while (i < n && (t[i] == ' ' || t[i] == '%')) ++i;
  if (digits == 0 || i < n || last == ',') return false;
  *units = negative ? -v : v;
  *decimals = places;
  return true;
}

void TKavoColumnTotal::Clear() {
  units_ = 0;
  decimals_ = 0;
  numbers_ = 0;
}

void TKavoColumnTotal::Add(const QString& cell) {
  qint64 u = 0;
  int d = 0;
  if (!Parse(cell, &u, &d)) return;
  ++numbers_;
  // The sum 5 meeting "1.25" becomes 500, then 625 with two decimals.
  if (d > decimals_) {
    units_ *= Pow10(d - decimals_);
    decimals_ = d;
  }
  units_ += __int128(u) * Pow10(decimals_ - d);
}

qint64 TKavoColumnTotal::Value() const {
  const __int128 p = Pow10(decimals_);
  const __int128 half = p / 2;
  // Halves go away from zero: -1250 with two decimals gives -(1300 / 100) = -13.
  const __int128 r = units_ >= 0 ? (units_ + half) / p : -((-units_ + half) / p);
  return Clamped(decimals_ == 0 ? units_ : r);
}

QString TKavoColumnTotal::Text() const {
  const __int128 p = Pow10(decimals_);
  const __int128 a = units_ < 0 ? -units_ : units_;
  QString s = (units_ < 0 ? "-" : "") + Grouped(a / p);
  // The padding keeps inner zeros: 105 with two decimals has remainder 5 and shows "1.05".
  if (decimals_ > 0) s += '.' + QString::number(qint64(a % p)).rightJustified(decimals_, '0');
  return s;
}
