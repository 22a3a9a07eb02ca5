// The screen saver's one window: the monitored system's CPU busy bars, its
// busiest processes and up to 20 buttons that switch between the systems of
// the client's settings file.
#pragma once

#include <functional>

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QWidget>

#include "tools/sskavo/sskavo_core.h"

class QCPBars;
class QCustomPlot;
class QFileDialog;
class QLabel;
class QPushButton;
class QTimer;
class QToolButton;
class TKavoSocket;

class TMain_Form : public QWidget {
  Q_OBJECT
  // Read by tests through the automation hook.
  Q_PROPERTY(int BarCount READ BarCount)
  Q_PROPERTY(int DrawnBars READ DrawnBars)
  Q_PROPERTY(QString BarValues READ BarValues)
  Q_PROPERTY(QString BarColors READ BarColors)
  Q_PROPERTY(int Ticks READ Ticks)
  Q_PROPERTY(int ProcessRows READ ProcessRows)
  Q_PROPERTY(int ProcessFills READ ProcessFills)
  Q_PROPERTY(QString SettingsPath READ SettingsPath)
  Q_PROPERTY(bool StayOpen READ StayOpen)

 public:
  explicit TMain_Form(const sskavo::StartAction& action, QWidget* parent = nullptr);
  ~TMain_Form() override;

  // Runs the start: the folder dialog when asked for, then the display.
  void FormCreate();
  // Shows the window; called when the display starts (after the folder
  // dialog, when there is one). Without it the window shows as it is.
  std::function<void()> ShowDisplay;
  void SetInterval(int ms);

  int BarCount() const { return bar_span_; }
  // The bars of the span whose last record had a busy value.
  int DrawnBars() const;
  QString BarValues() const;
  QString BarColors() const;
  int Ticks() const { return ticks_; }
  int ProcessRows() const;
  int ProcessFills() const { return process_fills_; }
  QString SettingsPath() const { return settings_path_; }
  bool StayOpen() const { return action_.StayOpen; }
  const sskavo::Settings& CurrentSettings() const { return settings_; }

  // The socket's events (public for the tests).
  void KavoSocketConnect();
  void KavoSocketError(int code, const QString& text);
  void KavoSocketMsgRecv(const QByteArray& message);
  void SpeedButtonClick(int tag);
  void TimerTimer();

 signals:
  // The window was closed (a tool window does not end the program by itself).
  void Closed();

 protected:
  void closeEvent(QCloseEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void BuildControls();
  void StartDisplay();
  void ReadSettingsFile();
  void SendRequests();
  void ConnectSystem();
  void ShowFailure(const QString& text);
  void ShowData();
  void ClearBars();
  void ClearProcesses();
  void SetBar(int cpu, int value);
  void LayoutButtonRows();
  void FormClick();

  sskavo::StartAction action_;
  sskavo::Settings settings_;
  QString settings_path_;
  QByteArray req207_, req204_;
  TKavoSocket* KavoSocket = nullptr;
  QTimer* Timer = nullptr;
  QTimer* ClockTimer = nullptr;
  QFileDialog* folder_dialog_ = nullptr;
  QLabel *Image_Logo = nullptr, *Panel_System = nullptr, *Label_Clock = nullptr, *Panel_Failure = nullptr;
  QPushButton* Button_Exit = nullptr;
  QWidget *Panel_Chart = nullptr, *Panel_Process = nullptr;
  QCustomPlot* Chart = nullptr;
  QList<QCPBars*> bars_;
  QList<int> bar_values_;
  QList<QColor> bar_colors_;
  QList<sskavo::CpuRecord> cpu_;
  int bar_span_ = sskavo::kCpus;
  QList<QWidget*> button_rows_;
  QList<QToolButton*> SpeedButtons;
  QList<QList<QLabel*>> process_cells_;  // [line][column]
  QString port_problem_;
  int ticks_ = 0;
  int process_fills_ = 0;  // process tables shown so far
};
