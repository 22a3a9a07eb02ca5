// The cell formatter that every grid of the main window uses as its
// OnFormatCell: the value of a column turned into the cell's text by the
// column's format code.
#include "client/grid/kavo_format.h"

#include <QDateTime>

#include "client/net/kavo_lib.h"
#include "client/net/kavo_util.h"

namespace {
// Turns a raw column value into display text, chosen by the column's format code. Codes from 0 up
// give text, numbers, flags, dates or paths, and the negative ones give a gauge string with a
// percentage and a colour. An unknown code returns the value unchanged.
QString RightTrimmed(const QString& s) {
  qsizetype n = s.size();
  while (n > 0 && s[n - 1].isSpace()) --n;
  return s.left(n);
}
QString Gauge(const QString& data, TColor (*color)(int)) {
  QString p = LB_StrToStrPercent(data.trimmed());
  return "GAUGE " + p + " " + QString::number(color(p.toInt()));
}
}  // namespace

QString KavoGridFormatCell(TKavoGrid*, int colFmt, const QString& colHeader, const QString& data) {
  // The flag formats read data[0], so an empty value has to leave before the switch.
  if (data.isEmpty()) return QString();
  switch (colFmt) {
    case 0: return data;
    case 1:
    case 5: return data.trimmed();
    case 2: return RightTrimmed(data);
    case 3: {
      QByteArray f = data.left(1025).toLatin1();
      return LB_TrimZero(f, int(f.size()));
    }
    case 4: {
      QByteArray f = data.left(1025).toLatin1();
      return LB_TrimZeroComma(f, int(f.size()));
    }
    case 6: return UT_Display_Flag(data[0], colHeader.trimmed());
    case 7: return UT_Display_FlagYN(data[0], colHeader.trimmed());
    case 8: return LB_BBDateTimeStringToDateTimeDisplay(data);
    case 9: {
      QString full = LB_BBDateTimeStringToDateTimeDisplay(data);
      // Reads the finished display text back to learn its date. A time stamp of today shows its
      // time only; another day, or a text that does not read as a date, shows in full.
      QDateTime t = QDateTime::fromString(full, "yyyy/MM/dd HH:mm:ss");
      if (t.isValid() && t.date() == UT_TandemTime().date()) return LB_BBDateTimeStringToTimeDisplay(data);
      return full;
    }
    case 10: return LB_BBDateTimeStringToDateDisplay(data);
    case 11: return LB_BBDateTimeStringToTimeDisplay(data);
    case 12: return LB_BBDateTimeStringToTimeDisplayExact(data);
    case 13: return LB_ConvertIntToAscii(data);
    case 14: return LB_GetShortPathName(data, 50);
    // The three gauges differ only in the function that picks the colour.
    case -1: return Gauge(data, UT_GetBusyColor);
    case -2: return Gauge(data, UT_GetVolumeFullColor);
    case -3: return Gauge(data, UT_GetFileFullColor);
    default: return data;
  }
}
