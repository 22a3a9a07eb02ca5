// The Process Start/Stop history screen (HS, page 77): the processes that
// started and those that stopped from a start time on, from request 246
// with both selections, one screenful at a time in two plain lists side by
// side or one above the other, paged by the times of the records shown.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QRect>
#include <QString>
#include <array>

#include "client/main/kavo_screen.h"
#include "client/screens/kavo_history.h"

class QGroupBox;
class QTableWidget;

// Where the two groups and their lists stand on a sub-page of W x H pixels
// (lists relative to their group); no size below 0.
struct KavoHsLayout {
  QRect StartGroup, StopGroup, StartList, StopList;
};
KavoHsLayout KavoHsLayoutFor(int w, int h, bool horizontal);

// Rows of one page for a list of that height: what fits below the header
// (row height 18, grid line 1), at least 1 and at most the 40 the lists hold.
int KavoHsPageRows(int list_height);

class TKavoHistoryStartStopScreen : public QObject, public TKavoScreen {
  Q_OBJECT
 public:
  static constexpr int kListEntries = 40;

  TKavoHistoryStartStopScreen(TKavoHistoryScreens& h, QObject* parent = nullptr);

  TKavoHistoryScreens& H;
  KavoHistGrid M;  // the shared controls and Req_Id/State (the window's Ctrl_def "HS")
  QGroupBox *HS_GroupBox_Start = nullptr, *HS_GroupBox_Stop = nullptr;
  QTableWidget *HS_StringAlignGrid_Start = nullptr, *HS_StringAlignGrid_Stop = nullptr;
  QLabel *HS_Start_RzPanel_NotFound = nullptr, *HS_Stop_RzPanel_NotFound = nullptr;
  QLabel *HS_Panel_FirstRec = nullptr, *HS_Panel_LastRec = nullptr;
  QPushButton* HS_BitBtn_Switch = nullptr;

  // Ctrl_HS.
  int Page_Rows = 0, Rec_Count = 0, Stop_Count = 0;
  QDateTime First_Time, Last_Time;
  // The earliest interval of the page: Backward steps from before it, so that
  // it reaches the intervals before the page's first one.
  QDateTime First_Interval;
  // A page cut short by a full list goes on, in its own direction, from the
  // interval it was cut in: the records of that interval after the cut are
  // not shown yet, and their times may lie before the page's last time.
  // Invalid when the page was not cut, or when the full list lies wholly in
  // that interval (the same page would come again).
  QDateTime Resume_Interval;
  // The interval a forward page was cut in when its full list lies wholly
  // in it: Forward goes on from the interval after it. Invalid otherwise.
  QDateTime After_Interval;
  QChar Page_Direction;
  std::array<QByteArray, kListEntries> HS_Started_List, HS_Stopped_List;
  int Displays = 0;  // tests

  void CreateControls();
  void HS_RzButton_ConnectClick();
  void Request_HS();
  void Process_HS(const QByteArray& reply);
  void Display_HS_Screen();
  void Clear_Screen_HS(bool full);
  void HS_Button_ClearClick();
  void HS_BitBtn_DirectionClick(bool back);
  void HS_RzComboBox_dbChange();
  void HS_BitBtn_SwitchClick();
  void Set_HS_Split_Horizontal();
  void Set_HS_Split_Vertical();
  void Set_HS_Split();
  // The export screen's database box changes this screen's database too (once it exists).
  void BindExportDbBox();

  void BeforeTabs(int page) override;
  void Leave(int page) override;
  void Request(const QString& code) override;
  void Clear(const QString& code, const QStringList& args) override;
  void Resized(const QString& routine) override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  QObject* bound_export_box_ = nullptr;
  void Grid_Create(QTableWidget* g);
  void FillList(QTableWidget* g, QLabel* none, const std::array<QByteArray, kListEntries>& list, int count,
                bool started);
  void FindAnchors(bool cut);
  void Layout(bool horizontal);
};
