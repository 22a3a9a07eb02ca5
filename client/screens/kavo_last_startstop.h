// Last Start/Stop (page 14): the processes started and stopped last, in two
// grids laid side by side or one above the other.
#pragma once

#include <QObject>
#include <array>
#include <functional>

#include "client/main/kavo_screen.h"
#include "client/screens/kavo_std_requests.h"

class TKavoLastStartStopScreen : public QObject, public TKavoScreen {
  Q_OBJECT
 public:
  explicit TKavoLastStartStopScreen(TKavoStdRequests& std_requests, QObject* parent = nullptr);

  // Before the page shows, the split follows the setting; entering asks.
  void BeforeTabs(int page) override;
  void Enter(int page) override;
  void Clear(const QString& code, const QStringList& args) override;
  // After a resize of the window the split follows the setting again.
  void Resized(const QString& routine) override {
    if (routine == "Set_LP_Split") Set_LP_Split(SplitHorizontal());
  }

  // The "LP Split Horizontal" setting (the configuration's check box).
  std::function<bool()> SplitHorizontal = [] { return false; };

  void Request_LP();
  void Process_LP(const QByteArray& reply);
  void Display_LP_Processes();
  void Clear_Screen_LP();
  void Set_LP_Split(bool horizontal);

  std::array<std::array<QByteArray, 40>, 2> LP_Table;  // started, stopped; empty = absent

  TKavoStdRequests& Std;
  TFrProcesses* const PR;
};
