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

  QString RowName(int row) const;  // the name of a started row, or its CPU,PIN
  void Request_LP();
  void Process_LP(const QByteArray& reply);
  void Display_LP_Processes();
  void Clear_Screen_LP();
  void Set_LP_Split(bool horizontal);
  // The started grid: a press on a filled cell opens the screen's pop-up for
  // that row's process; over its CPU,PIN and name the hand and a hint.
  void LP_StringAlignGrid_StartMouseDown(int row, int col, const QPoint& global);
  void LP_StringAlignGrid_StartMouseMove(int row, int col);
  void LP_PopupItem_ViewProcessDetailClick();
  void LP_PopupItem_ViewProcessHClick();
  void LP_PopupItem_ViewVadAruClick();
  bool eventFilter(QObject* o, QEvent* e) override;
  int LP_Popup_Row = -1;
  QAction* LP_PopupItem_ViewProcessDetail = nullptr;
  QAction* LP_PopupItem_ViewProcessH = nullptr;
  QAction* LP_PopupItem_ViewVadAru = nullptr;

  std::array<std::array<QByteArray, 40>, 2> LP_Table;  // started, stopped; empty = absent

  TKavoStdRequests& Std;
  TFrProcesses* const PR;
};
