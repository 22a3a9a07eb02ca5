// A chart copied to the clipboard as a picture, its title line telling which
// system it shows and when: "<title> for <system> at <time>", with the legend
// shown.
#include "client/screens/kavo_chart_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QLocale>
#include <qcustomplot.h>

QString UT_DateTimeDisplay(const QDateTime& at) {
  const QLocale loc = QLocale::system();
  return loc.toString(at.date(), QLocale::ShortFormat) + " " + loc.toString(at.time(), QLocale::LongFormat);
}

QImage UT_CopyChartToClipboard(QCustomPlot* chart, const QString& system_name, const QDateTime& server_time) {
  if (!chart) return {};
  QCPLayoutGrid* layout = chart->plotLayout();
  // The title is the text element above the axes, where the chart has one;
  // a chart without a title gets one for the picture only.
  auto* title = layout->rowCount() > 0 && layout->hasElement(0, 0) ? qobject_cast<QCPTextElement*>(layout->element(0, 0))
                                                                    : nullptr;
  const bool added = title == nullptr;
  if (added) {
    layout->insertRow(0);
    QFont f = chart->font();
    f.setBold(true);
    title = new QCPTextElement(chart, QString(), f);
    layout->addElement(0, 0, title);
  }
  const QString text = title->text();
  const bool title_shown = !added && title->visible();
  const bool legend_shown = chart->legend && chart->legend->visible();
  QString first = text.section('\n', 0, 0);
  if (first.isEmpty()) first = " ";
  title->setText(first + " for " + system_name + " at " + UT_DateTimeDisplay(server_time));
  title->setVisible(true);
  if (chart->legend) chart->legend->setVisible(true);
  chart->replot(QCustomPlot::rpImmediateRefresh);
  const QImage picture = chart->toPixmap().toImage();
  QGuiApplication::clipboard()->setImage(picture);
  // The chart as it was.
  if (chart->legend) chart->legend->setVisible(legend_shown);
  if (added) {
    layout->remove(title);
    layout->simplify();
  } else {
    title->setText(text);
    title->setVisible(title_shown);
  }
  chart->replot();
  return picture;
}
