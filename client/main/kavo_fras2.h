// The detail frame of one probed system on the all-systems screen: the
// system button, a bar chart of the busy percentage of each CPU, an overall
// busy bar (for servers too old to report their CPUs) and a comment line.
#pragma once

#include <QFrame>
#include <QString>
#include <array>

#include "client/net/kavo_util.h"

class QCustomPlot;
class QCPBars;
class QLabel;
class QProgressBar;
class QToolButton;

class TFrAS2 : public QFrame {
  Q_OBJECT
 public:
  static constexpr int kCpus = 16;
  static constexpr int kDesignWidth = 397, kDesignHeight = 97;

  explicit TFrAS2(QWidget* parent = nullptr);

  QFrame* RzPanel = nullptr;             // the border panel
  QToolButton* SpeedButton_System = nullptr;
  QCustomPlot* Chart = nullptr;          // one bar per CPU
  QFrame* RzPanel_Overall = nullptr;
  QLabel* RzLabel_Overall = nullptr;
  QProgressBar* RzProgressBar = nullptr;
  QLabel* RzPanel_Comment = nullptr;

  // The row of the table of monitored systems (the button's and the chart
  // series' tag).
  int Row() const { return row_; }
  void SetRow(int row);

  // One CPU's bar: a value and its colour (an invalid colour: not drawn).
  void SetBar(int cpu, double value, TColor colour, bool coloured = true);
  double BarValue(int cpu) const { return values_[size_t(cpu)]; }
  TColor BarColor(int cpu) const { return colours_[size_t(cpu)]; }
  bool BarColoured(int cpu) const { return coloured_[size_t(cpu)]; }

  // Caption and border colour of the frame (client colour values).
  void SetAlert(TColor caption, TColor border);
  TColor CaptionColor() const { return caption_; }
  TColor BorderColor() const { return border_; }

  // Sizes of the frame at a given half of the movable panel's width.
  void SetHalfWidth(int half);

  // The CPU whose bar a point of the chart is on, -1 when none.
  int CpuAt(const QPointF& pos) const;

 signals:
  void CpuClicked(int cpu, Qt::MouseButton button);  // a bar of the chart
  void ChartMouseUp();
  void SystemClicked();
  void SystemHover();  // the mouse moves over the system button

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  int row_ = 0;
  std::array<QCPBars*, kCpus> bars_{};
  std::array<double, kCpus> values_{};
  std::array<TColor, kCpus> colours_{};
  std::array<bool, kCpus> coloured_{};
  TColor caption_ = clWindowText, border_ = clBtnFace;
};
