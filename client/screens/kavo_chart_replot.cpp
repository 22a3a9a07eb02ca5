// A chart's drawing after its figures changed: a chart that shows is drawn
// with the next queued replot; a hidden chart notes that it owes a drawing
// and draws when it shows or is painted.
#include "client/screens/kavo_chart_replot.h"

#include <QCoreApplication>
#include <QEvent>
#include <QResizeEvent>
#include <QHash>
#include <QObject>
#include <qcustomplot.h>

namespace {

// The drawing a hidden chart owes: made on the chart's show or paint. One
// per chart, the chart's child (it goes with it).
class TKavoReplotOnShow final : public QObject {
 public:
  explicit TKavoReplotOnShow(QCustomPlot* chart) : QObject(chart), chart_(chart) { chart->installEventFilter(this); }
  bool Due = false;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (Due && o == chart_ && (e->type() == QEvent::Show || e->type() == QEvent::Paint)) {
      Due = false;
      // Before the paint: the buffers drawn now are what it shows.
      chart_->replot(e->type() == QEvent::Paint ? QCustomPlot::rpQueuedRefresh : QCustomPlot::rpRefreshHint);
    }
    return false;
  }

 private:
  QCustomPlot* chart_;
};

QHash<const QCustomPlot*, TKavoReplotOnShow*>& ReplotOwed() {
  static QHash<const QCustomPlot*, TKavoReplotOnShow*> owed;
  return owed;
}

TKavoReplotOnShow* OwedOf(QCustomPlot* chart) {
  auto& owed = ReplotOwed();
  auto it = owed.find(chart);
  if (it != owed.end()) return it.value();
  auto* r = new TKavoReplotOnShow(chart);
  owed.insert(chart, r);
  QObject::connect(chart, &QObject::destroyed, [chart] { ReplotOwed().remove(chart); });
  return r;
}

}  // namespace

void KavoReplot(QCustomPlot* chart) {
  if (!chart) return;
  // The chart is painted with the window's next paint pass, with the rest of
  // what changed, not at once in a pass (and a flush) of its own, which would
  // also paint everything of the window waiting to be painted then.
  if (chart->plottingHints().testFlag(QCP::phImmediateRefresh)) chart->setPlottingHint(QCP::phImmediateRefresh, false);
  if (chart->isVisible()) {
    auto it = ReplotOwed().constFind(chart);
    if (it != ReplotOwed().constEnd()) it.value()->Due = false;
    chart->replot(QCustomPlot::rpQueuedReplot);
    return;
  }
  OwedOf(chart)->Due = true;
}

bool KavoReplotDue(const QCustomPlot* chart) {
  auto it = ReplotOwed().constFind(chart);
  return it != ReplotOwed().constEnd() && it.value()->Due;
}

namespace {
class TKavoEmptyChartResize final : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() != QEvent::Resize) return false;
    return static_cast<QResizeEvent*>(e)->size().isEmpty() && qobject_cast<QCustomPlot*>(o);
  }
};
}  // namespace

void KavoQuietEmptyCharts(QCoreApplication* app) {
  if (app) app->installEventFilter(new TKavoEmptyChartResize(app));
}
