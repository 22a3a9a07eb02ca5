#include "client/net/kavo_lib.h"

#include <QLocale>
#include <cmath>

namespace {
QString S(const QByteArray& f, int from1, int n) { return QString::fromLatin1(f.mid(from1 - 1, n)); }
bool BlankFirst(const QByteArray& f) { return f.isEmpty() || f[0] == ' '; }
}  // namespace

QString LB_BBDateTimeToDateDisplay(const QByteArray& f) { return S(f, 1, 4) + "/" + S(f, 5, 2) + "/" + S(f, 7, 2); }
QString LB_BBDateTimeToTimeDisplay(const QByteArray& f) { return S(f, 9, 2) + ":" + S(f, 11, 2) + ":" + S(f, 13, 2); }

QString LB_BBDateTimeToDateTimeDisplay(const QByteArray& f) {
  if (BlankFirst(f)) return QString();
  return LB_BBDateTimeToDateDisplay(f) + " " + LB_BBDateTimeToTimeDisplay(f);
}
QString LB_BBDateTimeToDateTimeString(const QByteArray& f) { return BlankFirst(f) ? QString() : S(f, 1, 14); }
QString LB_BBDateTimeToDateTimeStringFull(const QByteArray& f) { return BlankFirst(f) ? QString() : S(f, 1, 20); }
QString LB_BBDateTimeToTimeStringExact(const QByteArray& f) { return BlankFirst(f) ? QString() : S(f, 9, 12); }

bool LB_BBDateTimeToTDateTime(const QByteArray& f, QDateTime* out) {
  int v[6];
  const int pos[6] = {1, 5, 7, 9, 11, 13}, len[6] = {4, 2, 2, 2, 2, 2};
  for (int i = 0; i < 6; ++i) {
    bool ok = false;
    v[i] = S(f, pos[i], len[i]).toInt(&ok);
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
  return kDays[dt.date().dayOfWeek() - 1];
}

void LB_DateTimeToBBDateTime(QByteArray& f, const QDateTime& dt) {
  if (f.size() < 20) f.append(QByteArray(20 - f.size(), ' '));
  QByteArray t = dt.toString("yyyyMMddhhmmss").toLatin1() + "000000";
  memcpy(f.data(), t.constData(), 20);
}

QString LB_TrimZero(const QByteArray& field, int length) {
  QByteArray f = field.left(length);
  int L = int(f.size());
  bool pct = false;
  if (L > 0 && f[L - 1] == '%') {
    pct = true;
    --L;
  }
  int p = 0;
  while (p < L - 1 && f[p] == '0') ++p;
  if (p > 0 && p < L && f[p] == '.') --p;
  QString r = QString::fromLatin1(f.mid(p, L - p));
  while (r.endsWith(' ')) r.chop(1);
  if (pct) r += "%";
  return r;
}

QString LB_TrimZeroStr(const QString& text) {
  if (text.isEmpty()) return QString();
  return LB_TrimZero(text.left(20).toLatin1(), int(std::min<qsizetype>(20, text.size())));
}

QString LB_TrimZeroComma(const QByteArray& field, int length) {
  QString t = LB_TrimZero(field, length);
  if (t.isEmpty()) return t;
  int dot = int(t.indexOf('.'));
  QString integer = dot >= 0 ? t.left(dot) : t;
  QString tail = dot >= 0 ? t.mid(dot) : QString();
  while (integer.size() > 3) {
    tail = "," + integer.right(3) + tail;
    integer.chop(3);
  }
  return integer + tail;
}

int LB_StrToInt(const QString& text) {
  bool ok = false;
  double v = text.trimmed().toDouble(&ok);
  if (!ok || std::isnan(v)) return 0;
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
  return c.toString(std::round(v), 'f', 0);
}

QString LB_IntToStrPadZeros(int width, double v) {
  QString s = QString::number(std::llround(v)).rightJustified(23, '0');
  return s.right(width);
}

QString LB_SecondsToShortText(double s) {
  long long t = (long long)std::trunc(s);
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
  for (QChar c : text.left(255)) v = v * base + kDigits.indexOf(c);
  return (unsigned long long)v;
}

QString LB_Base_DecToBase(int base, long long value) {
  static const char* kDigits = "0123456789ABCDEF";
  if (base < 2 || base > 16) return QString();  // no digits for such a base
  unsigned long long v = value < 0 ? 0ULL - (unsigned long long)value : (unsigned long long)value;
  if (v == 0) return "0";
  QString t;
  while (v != 0 && t.size() < 32) {
    t.prepend(QChar(kDigits[v % base]));
    v /= base;
  }
  return t;
}

QString LB_Str_Left(const QString& t, int n) { return t.left(std::max(n, 0)); }
QString LB_Str_Right(const QString& t, int n) { return t.right(std::max(n, 0)); }
QString LB_Str_Pad_Right(const QString& t, int n) { return (t + QString(std::max(n, 0), ' ')).left(std::max(n, 0)); }
QString LB_Str_Pad_Left(const QString& t, int n) { return (QString(std::max(n, 0), ' ') + t).right(std::max(n, 0)); }

bool LB_AllSpaces(const QString& t) {
  for (QChar c : t)
    if (c > ' ') return false;
  return true;
}

QString LB_Filter_Non_Ascii(const QString& t) {
  QString r = t;
  for (QChar& c : r)
    if (c < ' ' || c > '~') c = ' ';
  return r;
}

QString LB_ValidFileName(const QString& t) {
  QString r = t;
  for (QChar& c : r)
    if (QString("$\\/*?\"<>|:").contains(c)) c = '_';
  return r;
}

void LB_Breakdown_AddrPort(const QString& text, QString* addr, QString* port) {
  int i = int(text.indexOf(':'));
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
  if (width <= 20) return t;  // no defined cut; left whole
  QString r;
  while (t.size() > width) {
    int take = width - 20;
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
  } k[] = {{1, "Invalid function number"}, {2, "File not found"}, {3, "Path not found"},
           {4, "Too many open files (no handles)"}, {5, "Access denied"}, {6, "Invalid handle"},
           {8, "Insufficient memory"}, {15, "Invalid drive was specified"}, {100, "Disc read error"},
           {101, "Disc write error"}, {102, "File not assigned"}, {103, "File not open"},
           {104, "File not open for input"}, {105, "File not open for output"}};
  for (const auto& e : k)
    if (e.c == code) return e.t;
  return " Error code " + QString::number(code);
}

namespace {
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
  if (hi >= 32 && hi <= 126 && lo >= 32 && lo <= 126)
    return QString("\"") + QChar(hi) + QChar(lo) + "\"";
  return QString::number(v);
}

QString LB_GetShortPathName(const QString& path, int n) {
  QString t = path.trimmed();
  if (n < 3) n = 3;  // room for the dots at least
  if (t.size() > n) return "..." + t.right(n - 3);
  return t;
}
