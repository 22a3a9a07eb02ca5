// The history chart at week size: 4 series of a week of 10-second data
// (60,480 points each) loaded through the chart's own series code, replotted
// offscreen, beside a plain QCustomPlot holding the same points; and one
// playback step on that chart (one stamp into each full series, the point at
// the other end removed, the replot queued).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDateTime>
#include <QTimeZone>
#include <memory>
#include <qcustomplot.h>

#include "client/screens/kavo_history_chart.h"

namespace {

// Compares the cost of redrawing the same points held in two ways, then measures a sliding window.
// StampAt and ValueAt feed both charts and MakePlot gives both the same size, ticker and legend,
// so the data loading path is what differs. Loading happens before the timed loops. main creates
// the QApplication first, because the benchmarks build widgets.
constexpr int kPoints = 60480, kSeries = 4;
const QDateTime kStart(QDate(2026, 1, 5), QTime(0, 0), QTimeZone::utc());

// Stamps are ten seconds apart: i = 1 gives 20260105000010, and i = 60480, the first playback
// step, gives 20260112000000.
QByteArray StampAt(int i) { return kStart.addSecs(10LL * i).toString("yyyyMMddHHmmss").toLatin1(); }
// The remainder lies between 0 and 49. For s = 1 and i = 1 it is 112648 % 50 = 48, so the value is
// 20 + 10 + 48 = 78.
double ValueAt(int s, int i) { return 20 + 10 * s + (i * 7919 + s * 104729) % 50; }

QCustomPlot* MakePlot() {
  auto* p = new QCustomPlot;
  p->resize(780, 290);
  auto ticker = QSharedPointer<QCPAxisTickerDateTime>::create();
  ticker->setDateTimeFormat("yyyy/MM/dd\nhh:mm:ss");
  p->xAxis->setTicker(ticker);
  p->legend->setVisible(true);
  return p;
}

// The graphs belong to the plot and the series refer to them. Members are destroyed in reverse
// order, so declaring plot first lets the series go before their graphs.
struct ScreenChart {
  std::unique_ptr<QCustomPlot> plot{MakePlot()};
  std::vector<std::unique_ptr<TKavoH1Series>> series;
  ScreenChart() {
    for (int s = 0; s < kSeries; ++s) {
      series.push_back(std::make_unique<TKavoH1Series>(plot->addGraph()));
      series.back()->Graph->setPen(QPen(QColor::fromHsv(s * 80, 255, 200)));
      for (int i = 0; i < kPoints; ++i) {
        const QByteArray st = StampAt(i);
        series.back()->Add(TKavoH1Series::KeyOf(st), ValueAt(s, i), st);
      }
    }
    plot->rescaleAxes();
  }
};

void BM_ScreenSeriesReplot(benchmark::State& state) {
  ScreenChart c;
  for (auto _ : state) c.plot->replot(QCustomPlot::rpImmediateRefresh);
}
BENCHMARK(BM_ScreenSeriesReplot)->Unit(benchmark::kMillisecond);

void BM_PlainQCustomPlotReplot(benchmark::State& state) {
  std::unique_ptr<QCustomPlot> p(MakePlot());
  for (int s = 0; s < kSeries; ++s) {
    QVector<double> x(kPoints), y(kPoints);
    for (int i = 0; i < kPoints; ++i) {
      x[i] = double(kStart.addSecs(10LL * i).toSecsSinceEpoch());
      y[i] = ValueAt(s, i);
    }
    QCPGraph* g = p->addGraph();
    g->setPen(QPen(QColor::fromHsv(s * 80, 255, 200)));
    // The last argument says the keys are already sorted; x rises with i, so QCustomPlot can skip
    // its sort.
    g->setData(x, y, true);
  }
  p->rescaleAxes();
  for (auto _ : state) p->replot(QCustomPlot::rpImmediateRefresh);
}
BENCHMARK(BM_PlainQCustomPlotReplot)->Unit(benchmark::kMillisecond);

void BM_PlaybackStep(benchmark::State& state) {
  ScreenChart c;
  // Index 60480 follows the last loaded point, so new keys keep rising.
  int i = kPoints;
  for (auto _ : state) {
    const QByteArray st = StampAt(i);
    const double key = TKavoH1Series::KeyOf(st);
    for (int s = 0; s < kSeries; ++s) {
      c.series[size_t(s)]->Add(key, ValueAt(s, i), st);
      c.series[size_t(s)]->RemoveFirst();
    }
    // No events run inside the loop, so the timed step covers the data change and the queueing,
    // not the drawing. The pending replot is handled by processEvents after timing ends, while the
    // chart still exists.
    c.plot->replot(QCustomPlot::rpQueuedReplot);
    ++i;
  }
  QCoreApplication::processEvents();
}
BENCHMARK(BM_PlaybackStep)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
