// Texts, names and the point-label reader the History Chart screen shares between the file that
// builds its page and the file that runs it.
#pragma once

#include <QChar>
#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QString>

namespace kavo_h1_texts {

inline constexpr char kStatusHint[] = "This section will display detail about any error that occurs on this page";
inline constexpr char kAllCpuBySubT[] = "Chart All CPUs for Element SubType (D-0) selected below";

// An element's number as its controls' names end ("00" to "15").
inline QString Nn(int n) { return QString("%1").arg(n, 2, 10, QChar('0')); }

// "yyyy/mm/dd" + CR + "hh:nn:ss" -> the date-time it names (invalid when not).
inline QDateTime FromLabel(const QString& label) {
  const QString date = label.mid(0, 10), time = label.mid(11, 8);
  bool ok[6];
  const int y = date.mid(0, 4).toInt(&ok[0]), mo = date.mid(5, 2).toInt(&ok[1]), d = date.mid(8, 2).toInt(&ok[2]);
  const int h = time.mid(0, 2).toInt(&ok[3]), mi = time.mid(3, 2).toInt(&ok[4]), s = time.mid(6, 2).toInt(&ok[5]);
  for (bool b : ok)
    if (!b) return QDateTime();
  const QDate dd(y, mo, d);
  const QTime tt(h, mi, s);
  if (!dd.isValid() || !tt.isValid()) return QDateTime();
  return QDateTime(dd, tt);
}

}  // namespace kavo_h1_texts
