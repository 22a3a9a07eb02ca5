// The main window's debug panel: the internal counters the one-second timer
// writes into it, and its switches "No Connection Timer", "Log Export
// Visible" and "Log uses PC time", and the Test button (request 382, which
// the server answers with a fatal error reply).
#pragma once

#include <QObject>
#include <QString>

class QCheckBox;
class QLabel;
class QPushButton;
class TForm_KAVO;

class TKavoDebugPanel final : public QObject {
  Q_OBJECT
 public:
  explicit TKavoDebugPanel(TForm_KAVO& f);
  static TKavoDebugPanel* Of(TForm_KAVO& f);

  void Debug_Panel_DisplayClick();
  void Debug_RzCheckBox_NoTimerClick(bool on);
  void Debug_RzButton_TestClick();

  QLabel* Debug_RzPanel = nullptr;
  QCheckBox *Debug_RzCheckBox_NoTimer = nullptr, *Debug_RzCheckBox_ExportLog = nullptr,
            *Debug_RzCheckBox_PcTime = nullptr;
  QPushButton *Debug_RzButton_Test = nullptr, *Debug_RzButton_Close = nullptr;

 private:
  TForm_KAVO& f_;
  QString id_382_;
};
