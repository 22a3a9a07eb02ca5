// A chart copied to the clipboard as a picture, its title line telling
// which system it shows and when: "<title> for <system> at <time>", with the
// legend shown. The chart looks as before once the picture is taken.
#pragma once

#include <QDateTime>
#include <QString>

class QCustomPlot;
class QImage;

// The client's date-time display text: the locale's short date, a blank and
// its long time.
QString UT_DateTimeDisplay(const QDateTime& at);

// Copies `chart` with the caption line for `system_name` at the monitored
// system's time `server_time`; returns the picture put on the clipboard.
QImage UT_CopyChartToClipboard(QCustomPlot* chart, const QString& system_name, const QDateTime& server_time);
