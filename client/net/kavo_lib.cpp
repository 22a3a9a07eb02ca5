// General routines of the client library.
#include "client/net/kavo_lib.h"
#include "client/platform/kavo_registry.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {
// Converts between the fixed-position texts of messages and the values or display texts the client
// works with, next to small helpers for buffers, bits and byte blocks. Positions in the date-time
// pieces count from 1, and the local helpers shift them to Qt's 0. LB_StrToInt tries a direct
// digit reader before the general double conversion, while LB_StrToDouble and
// LB_StrToFloatAddDecimals first rebuild the text and then pass it to LB_StrToFloat. Bad input
// mostly shows as an empty text, zero or false. Only the queue keeps state between calls, in a
// structure the caller owns.
QString S(const QByteArray& f, int from1, int n) { return QString::fromLatin1(f.mid(from1 - 1, n)); }
// The first byte alone decides that a date-time field is unset.
bool BlankFirst(const QByteArray& f) { return f.isEmpty() || f[0] == ' '; }
}  // namespace

// Blank fields are not caught here: an empty one gives "//". LB_BBDateTimeToDateTimeDisplay tests
// for that before it calls this.
QString LB_BBDateTimeToDateDisplay(const QByteArray& f) { return S(f, 1, 4) + "/" + S(f, 5, 2) + "/" + S(f, 7, 2); }
QString LB_BBDateTimeToTimeDisplay(const QByteArray& f) { return S(f, 9, 2) + ":" + S(f, 11, 2) + ":" + S(f, 13, 2); }

QString LB_BBDateTimeToDateTimeDisplay(const QByteArray& f) {
  if (BlankFirst(f)) return QString();
  return LB_BBDateTimeToDateDisplay(f) + " " + LB_BBDateTimeToTimeDisplay(f);
}
QString LB_BBDateTimeToDateTimeString(const QByteArray& f) { return BlankFirst(f) ? QString() : S(f, 1, 14); }
QString LB_BBDateTimeToDateTimeStringFull(const QByteArray& f) { return BlankFirst(f) ? QString() : S(f, 1, 20); }
// Characters 9 to 20 are the time down to microseconds, the form
// LB_BBDateTimeStringToTimeDisplayExact expects.
QString LB_BBDateTimeToTimeStringExact(const QByteArray& f) { return BlankFirst(f) ? QString() : S(f, 9, 12); }

// Reads down to the second and ignores the fraction. *out is set only on success, and out may be
// null for a mere validity test.
bool LB_BBDateTimeToTDateTime(const QByteArray& f, QDateTime* out) {
  int v[6];
  const int pos[6] = {1, 5, 7, 9, 11, 13}, len[6] = {4, 2, 2, 2, 2, 2};
  for (int i = 0; i < 6; ++i) {
    bool ok = false;
    v[i] = S(f, pos[i], len[i]).toInt(&ok);
    // The length test catches a field that ends early, where a lone "5" would otherwise pass as a
    // two-digit piece.
    if (!ok || S(f, pos[i], len[i]).size() != len[i]) return false;
  }
  QDate d(v[0], v[1], v[2]);
  QTime t(v[3], v[4], v[5]);
  if (!d.isValid() || !t.isValid()) return false;
  if (out) *out = QDateTime(d, t);
  return true;
}

QString LB_BBDateTimeToDayOfWeek(const QByteArray& f) {
  static const char* kDays[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
  QDateTime dt;
  if (!LB_BBDateTimeToTDateTime(f, &dt)) return QString();
  // Qt's day numbers start at 1 for Monday, hence the shift by one.
  return kDays[dt.date().dayOfWeek() - 1];
}

void LB_DateTimeToBBDateTime(QByteArray& f, const QDateTime& dt) {
  // A short field is widened so that the 20-byte copy stays inside it. Bytes after the twentieth
  // keep their content.
  if (f.size() < 20) f.append(QByteArray(20 - f.size(), ' '));
  // The six fraction digits are written as zeros, so any milliseconds in dt are dropped.
  QByteArray t = dt.toString("yyyyMMddhhmmss").toLatin1() + "000000";
  memcpy(f.data(), t.constData(), 20);
}

QString LB_TrimZero(const QByteArray& field, int length) {
  QByteArray f = field.left(length);
  int L = int(f.size());
  bool pct = false;
  // The percent sign is set aside so that zeros and blanks are trimmed from the number alone:
  // "0075%" gives "75%".
  if (L > 0 && f[L - 1] == '%') {
    pct = true;
    --L;
  }
  // The scan stops before the last character, so "000" still leaves "0".
  int p = 0;
  while (p < L - 1 && f[p] == '0') ++p;
  // One zero is given back in front of a decimal point: "000.50" gives "0.50", not ".50".
  if (p > 0 && p < L && f[p] == '.') --p;
  QString r = QString::fromLatin1(f.mid(p, L - p));
  while (r.endsWith(' ')) r.chop(1);
  if (pct) r += "%";
  return r;
}

QString LB_TrimZeroStr(const QString& text) {
  if (text.isEmpty()) return QString();
  // At most the first 20 characters are looked at; the rest is dropped.
  return LB_TrimZero(text.left(20).toLatin1(), int(std::min<qsizetype>(20, text.size())));
}

QString LB_TrimZeroComma(const QByteArray& field, int length) {
  QString t = LB_TrimZero(field, length);
  if (t.isEmpty()) return t;
  int dot = int(t.indexOf('.'));
  QString integer = dot >= 0 ? t.left(dot) : t;
  QString tail = dot >= 0 ? t.mid(dot) : QString();
  // Groups of three move from the right of the integer part to the tail. "0001234567.50" is
  // trimmed to 1234567.50, then grows ",567.50" and ",234,567.50", and ends as "1,234,567.50".
  while (integer.size() > 3) {
    tail = "," + integer.right(3) + tail;
    integer.chop(3);
  }
  return integer + tail;
}

namespace {
// The replies' usual figure read from its characters (bytes or UTF-16 code
// units alike): blanks around, a sign, digits, a fraction.
template <typename Ch>
bool ReadPlainFigure(const Ch* p, qsizetype n, int* out) {
  qsizetype i = 0;
  while (i < n && p[i] == Ch(' ')) ++i;
  const bool minus = i < n && p[i] == Ch('-');
  if (i < n && (p[i] == Ch('-') || p[i] == Ch('+'))) ++i;
  const qsizetype first = i;
  long long v = 0;
  int significant = 0;
  for (; i < n && p[i] >= Ch('0') && p[i] <= Ch('9'); ++i) {
    // The cap keeps a digit run of any length from overflowing, yet lies far above the int range,
    // so the clamping at the end still sees such a number as too large.
    v = std::min(v * 10 + (int(p[i]) - '0'), 1LL << 40);
    // Leading zeros do not count, because v is still 0 while they are read.
    if (v > 0) ++significant;
  }
  const qsizetype digits = i - first;
  // A fraction is cut. With at most 15 significant digits the general
  // reading's double lies below the next whole number too.
  bool cut = true;
  if (i < n && p[i] == Ch('.')) {
    const qsizetype point = ++i;
    while (i < n && p[i] >= Ch('0') && p[i] <= Ch('9')) ++i;
    // A point needs a digit after it, and a longer fraction is left to the general reading, where
    // a double might round up to the next whole number.
    cut = i > point && significant + (i - point) <= 15;
  }
  while (i < n && p[i] == Ch(' ')) ++i;
  // A lone sign, blanks only or trailing text are refused before *out is touched.
  if (digits == 0 || !cut || i != n) return false;
  if (minus)
    *out = v >= 2147483648LL ? -2147483647 - 1 : int(-v);
  else
    *out = v >= 2147483647LL ? 2147483647 : int(v);
  return true;
}
}  // namespace

bool LB_FigureToInt(const char* p, qsizetype n, int* out) { return ReadPlainFigure(p, n, out); }
bool LB_FigureToInt(const char16_t* p, qsizetype n, int* out) { return ReadPlainFigure(p, n, out); }

int LB_StrToInt(const QString& text) {
  // The replies' usual figure is read directly; anything else as a number of
  // any form.
  int figure = 0;
  if (LB_FigureToInt(QStringView(text).utf16(), text.size(), &figure)) return figure;
  bool ok = false;
  // This path serves forms such as "1.5E3", which gives 1500, or "12." with nothing after the
  // point.
  double v = text.trimmed().toDouble(&ok);
  if (!ok || std::isnan(v)) return 0;
  // The range is tested before the cast, since casting a double outside the int range is
  // undefined. Infinity ends up at the nearest end too.
  if (v >= 2147483647.0) return 2147483647;  // outside the range: the nearest end
  if (v <= -2147483648.0) return -2147483647 - 1;
  return int(std::trunc(v));
}

double LB_StrToFloat(const QString& text, int n) {
  bool ok = false;
  double v = text.left(n).trimmed().toDouble(&ok);
  return ok ? v : 0;
}

QString LB_IntToStr(double v) {
  QLocale c(QLocale::English);
  // The fixed locale gives comma grouping on any machine: 1234567.6 becomes "1,234,568".
  return c.toString(std::round(v), 'f', 0);
}

QString LB_IntToStrPadZeros(int width, double v) {
  QString s = QString::number(std::llround(v)).rightJustified(23, '0');
  // Keeps the last width characters, so 1234 at width 3 gives "234". The padded text has 23
  // characters, which is the widest result for a usual number.
  return s.right(width);
}

QString LB_SecondsToShortText(double s) {
  long long t = (long long)std::trunc(s);
  // Days, hours and minutes are taken off in turn and the rest is seconds: 93784 gives "1
  // 02:03:04". A fraction of a second is cut.
  long long d = t / 86400;
  t -= d * 86400;
  long long h = t / 3600;
  t -= h * 3600;
  long long m = t / 60;
  t -= m * 60;
  auto two = [](long long x) { return QString::number(x).rightJustified(2, '0'); };
  return QString::number(d) + " " + two(h) + ":" + two(m) + ":" + two(t);
}

unsigned long long LB_Base_BaseToDec(int base, const QString& text) {
  if (text.trimmed().isEmpty()) return 0;
  static const QString kDigits = "0123456789ABCDEF";
  long long v = 0;
  // Each step shifts the value by one digit: "1F" in base 16 gives 1, then 1 * 16 + 15 = 31. The
  // digits must be upper case and belong to the base.
  for (QChar c : text.left(255)) v = v * base + kDigits.indexOf(c);
  return (unsigned long long)v;
}

QString LB_Base_DecToBase(int base, long long value) {
  static const char* kDigits = "0123456789ABCDEF";
  if (base < 2 || base > 16) return QString();  // no digits for such a base
  // The sign is dropped, so -255 in base 16 gives "FF". Negating as unsigned also handles the
  // lowest value, which has no positive counterpart.
  unsigned long long v = value < 0 ? 0ULL - (unsigned long long)value : (unsigned long long)value;
  if (v == 0) return "0";
  QString t;
  // Digits are produced from the low end, and a longer number keeps its lowest 32.
  while (v != 0 && t.size() < 32) {
    t.prepend(QChar(kDigits[v % base]));
    v /= base;
  }
  return t;
}

// Qt's left and right take a negative count as the whole text; the lower limit of 0 makes it an
// empty one.
QString LB_Str_Left(const QString& t, int n) { return t.left(std::max(n, 0)); }
QString LB_Str_Right(const QString& t, int n) { return t.right(std::max(n, 0)); }
// The padding is added before the cut, so the result has exactly n characters; longer text loses
// its end here and its start in LB_Str_Pad_Left.
QString LB_Str_Pad_Right(const QString& t, int n) { return (t + QString(std::max(n, 0), ' ')).left(std::max(n, 0)); }
QString LB_Str_Pad_Left(const QString& t, int n) { return (QString(std::max(n, 0), ' ') + t).right(std::max(n, 0)); }

bool LB_AllSpaces(const QString& t) {
  // Control characters count as blanks too, and an empty text gives true.
  for (QChar c : t)
    if (c > ' ') return false;
  return true;
}

QString LB_Filter_Non_Ascii(const QString& t) {
  QString r = t;
  // Each character is replaced by one blank, so length and column positions stay the same.
  for (QChar& c : r)
    if (c < ' ' || c > '~') c = ' ';
  return r;
}

// Slashes and colons are replaced as well, so this takes a bare file name; a full path would lose
// its folders.
QString LB_ValidFileName(const QString& t) {
  QString r = t;
  for (QChar& c : r)
    if (QString("$\\/*?\"<>|:").contains(c)) c = '_';
  return r;
}

void LB_Breakdown_AddrPort(const QString& text, QString* addr, QString* port) {
  int i = int(text.indexOf(':'));
  // Text without a colon is taken as a port alone, and the address is emptied. Otherwise the first
  // colon splits it.
  if (i < 0) {
    addr->clear();
    *port = text;
    return;
  }
  *addr = text.left(i);
  *port = text.mid(i + 1);
}

QString LB_Break_String(const QString& text, int width, bool keep) {
  QString t = text;
  if (keep) {
    while (t.endsWith(' ')) t.chop(1);
    return t;
  }
  // The search below reaches back 20 characters from the width, so a smaller width would give
  // negative positions or a cut that takes nothing.
  if (width <= 20) return t;  // no defined cut; left whole
  QString r;
  while (t.size() > width) {
    int take = width - 20;
    // Looks for a break character in the last 20 columns of the line, from the right. At width 80
    // these are positions 79 down to 60; a blank at 71 gives a line of 72 characters, with the
    // blank kept at its end. If none is found, the cut falls at 60.
    for (int p = width - 1; p >= width - 20; --p) {
      if (QString(" ,.-").contains(t[p])) {
        take = p + 1;
        break;
      }
    }
    r += t.left(take) + "\r\n";
    t = t.mid(take);
  }
  return r + t;
}

QString LB_GetFileErrorString(int code) {
  static const struct {
    int c;
    const char* t;
  } k[] = {{1, "Invalid function number"},
           {2, "File not found"},
           {3, "Path not found"},
           {4, "Too many open files (no handles)"},
           {5, "Access denied"},
           {6, "Invalid handle"},
           {7, "Memory control blocks destroyed"},
           {8, "Insufficient memory"},
           {9, "Invalid memory block address exceeded"},
           {10, "Invalid environment"},
           {11, "Invalid format"},
           {12, "Invalid access code"},
           {13, "Invalid data"},
           {15, "Invalid drive was specified"},
           {16, "Attempt to remove current directory"},
           {17, "Not same device"},
           {18, "No more files"},
           {19, "Attempt to write on write-protected disc"},
           {20, "Unknown unit"},
           {21, "Drive not ready"},
           {22, "Unknown command"},
           {23, "Data error (CRC)"},
           {24, "Bad id request structure length"},
           {25, "Seek error"},
           {26, "Unknown media type"},
           {27, "Sector not found"},
           {28, "Printer out of paper"},
           {29, "Write fault"},
           {30, "Read fault"},
           {31, "General failure"},
           {32, "Sharing violation"},
           {33, "Lock violation"},
           {36, "Sharing buffer overflow"},
           {50, "Network request not supported"},
           {51, "Remote computer not listening"},
           {52, "Duplicate name on network"},
           {53, "Netork name not found"},
           {54, "Network busy"},
           {55, "Network device no longer exists"},
           {56, "Net BIOS command limit"},
           {57, "Network adaptor hardware error"},
           {58, "Incorrect response from netwwork"},
           {59, "Unexpected response from network"},
           {60, "Incompatible remote adapter"},
           {61, "Print queue full"},
           {62, "Not enough space for print file"},
           {63, "Print file was deleted"},
           {64, "Network name was deleted"},
           {65, "Access denied"},
           {66, "Network device type incorrect"},
           {67, "Netork name not found"},
           {68, "Network name limit exceeded"},
           {69, "NetBIOS session limit exceeded"},
           {70, "Temporarily paused"},
           {71, "Network request not accepted"},
           {72, "Print or disc redirection is paused"},
           {80, "File exists"},
           {82, "Cannot make directory entry"},
           {83, "Fail on INT 24"},
           {84, "Too many redirections"},
           {85, "Duplicate redirection"},
           {86, "Invalid password"},
           {87, "Invalid parameter (often SetLength or rewrite size)"},
           {88, "Network data fault"},
           {100, "Disc read error"},
           {101, "Disc write error"},
           {102, "File not assigned"},
           {103, "File not open"},
           {104, "File not open for input"},
           {105, "File not open for output"}};
  // The codes have gaps, so the table is searched rather than indexed. Code 14, for one, gives the
  // numbered text.
  for (const auto& e : k)
    if (e.c == code) return e.t;
  return " Error code " + QString::number(code);
}

namespace {
// Here the whole text must be blank, unlike BlankFirst, which looks at one byte.
bool LbBlank(const QString& t) { return t.trimmed().isEmpty(); }
QString LbMid(const QString& t, int pos1, int n) { return t.mid(pos1 - 1, n); }
}  // namespace

QString LB_BBDateTimeStringToDateDisplay(const QString& t) {
  if (LbBlank(t)) return QString();
  return LbMid(t, 1, 4) + "/" + LbMid(t, 5, 2) + "/" + LbMid(t, 7, 2);
}

QString LB_BBDateTimeStringToTimeDisplay(const QString& t) {
  if (LbBlank(t)) return QString();
  return LbMid(t, 9, 2) + ":" + LbMid(t, 11, 2) + ":" + LbMid(t, 13, 2);
}

QString LB_BBDateTimeStringToDateTimeDisplay(const QString& t) {
  if (LbBlank(t)) return QString();
  return LB_BBDateTimeStringToDateDisplay(t) + " " + LB_BBDateTimeStringToTimeDisplay(t);
}

QString LB_BBDateTimeStringToTimeDisplayExact(const QString& t) {
  if (LbBlank(t)) return QString();
  return LbMid(t, 1, 2) + ":" + LbMid(t, 3, 2) + ":" + LbMid(t, 5, 2) + "." + LbMid(t, 7, 3) + LbMid(t, 10, 3);
}

QString LB_StrToStrPercent(const QString& text) {
  // Unreadable text counts as 0 and so gives "000".
  QString d = QString::number(LB_StrToInt(text));
  if (d.size() == 1) return "00" + d;
  if (d.size() == 2) return "0" + d;
  return d.left(3);
}

QString LB_ConvertIntToAscii(const QString& text) {
  bool ok = false;
  qlonglong v = text.trimmed().toLongLong(&ok);
  if (!ok) return text;
  if (v == 0) return "0";
  int hi = int((v >> 8) & 0xFF), lo = int(v & 0xFF);
  // Number 16706 is hex 4142, both bytes printable, and gives "AB" in quotes. Number 65 has a zero
  // high byte and stays "65". Text that is no number comes back unchanged.
  if (hi >= 32 && hi <= 126 && lo >= 32 && lo <= 126)
    return QString("\"") + QChar(hi) + QChar(lo) + "\"";
  return QString::number(v);
}

QString LB_GetShortPathName(const QString& path, int n) {
  QString t = path.trimmed();
  if (n < 3) n = 3;  // room for the dots at least
  // The end of the path is kept because it holds the file name; with n = 10 the last seven
  // characters follow the dots.
  if (t.size() > n) return "..." + t.right(n - 3);
  return t;
}

namespace {
// A piece of a date or time: digits only (blanks around allowed).
bool DigitsOf(const QString& t, int* v) {
  QString p = t.trimmed();
  if (p.isEmpty()) return false;
  // The test by character refuses signs, which toInt alone would accept.
  for (QChar c : p)
    if (c < '0' || c > '9') return false;
  *v = p.toInt();
  return true;
}
}  // namespace

QDateTime LB_ConvertDateTime(const QString& text) {
  const int pos[6] = {1, 6, 9, 12, 15, 18}, len[6] = {4, 2, 2, 2, 2, 2};
  int v[6];
  for (int i = 0; i < 6; ++i)
    if (!DigitsOf(LbMid(text, pos[i], len[i]), &v[i])) return QDateTime();
  QDate d(v[0], v[1], v[2]);
  QTime t(v[3], v[4], v[5]);
  if (!d.isValid() || !t.isValid()) return QDateTime();
  return QDateTime(d, t);
}

bool LB_MDY_To_YMD(const QString& text, QString* display, QDate* date) {
  if (text.size() < 2) return false;
  // Takes one number off the front and pads it to two digits. "3/5/2024" gives "03" and leaves
  // "5/2024", then "05" and leaves "2024". The second call passes the same text as input and rest,
  // so p has to be taken before *rest is written.
  auto piece = [](const QString& t, QString* rest) {
    QString p;
    if (t.size() >= 2 && t[1] == '/') {
      p = "0" + t.left(1);
      *rest = t.mid(2);
    } else {
      p = t.left(2);
      *rest = t.mid(3);
    }
    return p;
  };
  QString rest;
  QString month = piece(text, &rest);
  QString day = piece(rest, &rest);
  QString year = rest;
  // The display text is set before the date is checked, so it is filled even when the result is
  // false, except for a text under two characters.
  if (display) *display = year + "/" + month + "/" + day;
  int y, m, d;
  if (!DigitsOf(year, &y) || !DigitsOf(month, &m) || !DigitsOf(day, &d)) return false;
  QDate dt(y, m, d);
  if (!dt.isValid()) return false;
  if (date) *date = dt;
  return true;
}

void LB_IntToPChar(int value, char* dest, int n) {
  if (!dest || n <= 0) return;
  char ten[16];
  // The precision pads to ten digits, and a minus sign makes it eleven characters, which ten has
  // room for.
  int k = snprintf(ten, sizeof ten, "%.10d", value);
  // The last n characters; zeros in front when n is wider than the text.
  for (int i = 0; i < n; ++i) {
    // The text is aligned to the right end of dest. Value 1234567 is "0001234567", so n = 4 starts
    // at index 6 and gives "4567"; a negative index stands for a missing leading digit.
    int from = k - n + i;
    dest[i] = from >= 0 ? ten[from] : '0';
  }
}

// Here n is the last index rather than a count, so dest needs room for n + 1 bytes.
void LB_IntToPCharBase0(int value, char* dest, int n) {
  if (n < 0) return;
  LB_IntToPChar(value, dest, n + 1);
}

QString LB_FormatStr(int decimals) {
  if (decimals >= 1 && decimals <= 5) return "#,###,###,###." + QString(decimals, '0');
  return "#,###,###,##0";
}

double LB_StrToDouble(const QString& text) {
  QString t = text.trimmed();
  t.remove(',');
  t.remove('%');
  t.remove(' ');
  double v = LB_StrToFloat(t, int(t.size()));
  // Qt reads "inf" and "nan" as numbers, so they are turned into 0 here.
  return std::isfinite(v) ? v : 0;
}

double LB_StrToFloatAddDecimals(const QString& text, int d) {
  if (d < 0) d = 0;
  // Fewer digits than decimals: the missing ones are leading zeros ("5" with
  // 2 decimals is 0.05).
  const bool minus = text.startsWith('-');
  // The sign is taken off first so that the padding zeros land behind it: "-5" with 2 decimals
  // becomes "-.05", not "0-.5".
  QString digits = minus ? text.mid(1) : text;
  if (d > 0 && digits.size() < d) digits = digits.rightJustified(d, '0');
  QString t = d == 0 ? digits : digits.left(digits.size() - d) + "." + LB_Str_Right(digits, d);
  if (minus) t.prepend('-');
  double v = LB_StrToFloat(t, int(t.size()));
  return std::isfinite(v) ? v : 0;
}

int LB_StrCommaToInt(const QString& field, int length) {
  QString t = field.left(std::max(length, 0));
  t.remove(' ');
  t.remove(',');
  bool ok = false;
  double v = t.toDouble(&ok);
  if (!ok || !std::isfinite(v)) return 0;
  // Unlike LB_StrToInt, which cuts the fraction, this rounds: 2.5 gives 2 and 3.5 gives 4.
  v = std::nearbyint(v);  // the default rounding: halves to even
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return -2147483647 - 1;
  return int(v);
}

void LB_SpaceFill(char* buffer, int count) {
  if (buffer && count > 0) memset(buffer, ' ', size_t(count));
}
void LB_SpaceFill(QByteArray& buffer, int count) {
  // The count is limited to the array's present size; the array is not enlarged.
  LB_SpaceFill(buffer.data(), std::min(count, int(buffer.size())));
}

// Length is the end of the field, not the number of blanks: length 10 with 4 used fills bytes 4 to
// 9.
void LB_FillSpace(char* buffer, int length, int used) {
  if (used < 0) used = 0;
  if (buffer && used < length) memset(buffer + used, ' ', size_t(length - used));
}
void LB_FillSpace(QByteArray& buffer, int length, int used) {
  LB_FillSpace(buffer.data(), std::min(length, int(buffer.size())), used);
}

// Neither a terminator nor padding is written, so bytes after a short text keep their old content
// until something such as LB_FillSpace blanks them.
void LB_StrPCopy(const QByteArray& text, char* dest, int n) {
  int k = std::min(n, int(text.size()));
  if (dest && k > 0) memcpy(dest, text.constData(), size_t(k));
}
void LB_StrPCopy(const QByteArray& text, QByteArray& dest, int offset, int n) {
  if (offset < 0 || offset >= dest.size()) return;
  // The room left after offset limits the copy, so a long text is cut at the end of dest.
  LB_StrPCopy(text, dest.data() + offset, std::min(n, int(dest.size()) - offset));
}

// Gives the distance from a to b in bytes; both must point into the same object.
std::ptrdiff_t LB_Offset(const void* a, const void* b) {
  return static_cast<const char*>(b) - static_cast<const char*>(a);
}

bool LB_FindString(const QString& text, const QString& part) {
  // Qt finds an empty text in every text, hence the separate test.
  return !part.isEmpty() && text.contains(part, Qt::CaseSensitive);
}

QString LB_FirstWord(const QString& text) {
  int i = 0;
  while (i < text.size() && text[i] <= ' ') ++i;
  QString t = text.mid(i);
  int b = int(t.indexOf(' '));
  // The blank after the word is part of the result: "  GET x" gives "GET " with the blank.
  return b < 0 ? t : t.left(b + 1);
}

bool LB_Not_Wildcards(const QString& pattern) {
  QString t = pattern.trimmed();
  return !(t.isEmpty() || t == "*" || t == "$*" || t == "$*.*" || t == "$*.*.*");
}

QString LB_GetParamLoc(const QString& line) {
  QString t = line;
  // Stepping past three quotes skips the quoted program and the opening quote of the folder. What
  // remains is the folder with its closing quote, which the chop below removes.
  for (int k = 0; k < 3; ++k) {
    int q = int(t.indexOf('"'));
    if (q >= 0) t = t.mid(q + 1);
  }
  t.chop(1);
  return t.isEmpty() ? QString("Default File Locations") : t;
}

QString LB_GetRegString(KavoRegRoot root, const QString& key, const QString& name) {
  TKavoRegistry reg(root);
  if (!reg.OpenKeyReadOnly(key)) return QString();
  QString v = reg.ReadString(name);
  // A value has to leave room for the final NUL in 260 characters. A longer one is given up whole
  // rather than cut.
  if (v.size() > 259) return QString();
  return v;
}

// Shifting a 32-bit word by 32 or more is undefined, so the mask wraps the number: bit 33 means
// bit 1.
std::uint32_t LB_Bit_On(std::uint32_t word, int n) { return word | (1u << (unsigned(n) & 31u)); }
bool LB_Bit_IsSet(std::uint32_t word, int n) { return (word >> (unsigned(n) & 31u)) & 1u; }
bool LB_Bit_IsNotSet(std::uint32_t word, int n) { return !LB_Bit_IsSet(word, n); }

// The count runs beside the number of blocks, so code that changes one must change the other, as
// push and pull do.
void LB_Queue_Init(LB_Queue_def* q) {
  q->blocks.clear();
  q->count = 0;
}

int LB_Queue_Length(const LB_Queue_def* q) { return q->count; }

void LB_Queue_Push(LB_Queue_def* q, const void* bytes, int length) {
  // QByteArray takes a negative length as a request to measure up to a NUL, so it is made 0. An
  // empty block still counts as an entry.
  if (length < 0) length = 0;
  q->blocks.emplace_back(static_cast<const char*>(bytes), length);
  ++q->count;
}

bool LB_Queue_Peek(const LB_Queue_def* q, void* buffer, int size) {
  if (q->blocks.empty()) return false;
  const QByteArray& b = q->blocks.front();
  // A block longer than the buffer is cut and a shorter one leaves the buffer's end untouched. The
  // block's own length is not reported.
  int k = std::min(std::max(size, 0), int(b.size()));
  if (k > 0) memcpy(buffer, b.constData(), size_t(k));
  return true;
}

bool LB_Queue_Pull(LB_Queue_def* q, void* buffer, int size) {
  // Going through the peek means an empty queue leaves both buffer and count alone. The block is
  // removed whole, even when size took only part of it.
  if (!LB_Queue_Peek(q, buffer, size)) return false;
  q->blocks.pop_front();
  --q->count;
  return true;
}
