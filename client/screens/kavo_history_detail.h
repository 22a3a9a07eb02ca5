// The history screens over the process records of one interval: CPU Detail
// (HD, page 72: one CPU record of 245 in labels, then the processes of that
// CPU in exactly that interval from 246) and Process (HP, page 74: every
// process of an interval, with the "If Process Exists" search). A left
// click on a process name or cpu,pin opens the history chart of that
// process. Both are members of the history family (kavo_history.h) and use
// its controls and grid routines.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>

#include "client/main/kavo_form.h"
#include "client/main/kavo_screen.h"
#include "client/screens/kavo_history.h"

class QGroupBox;
class QSpinBox;

// The history chart of a process, centred on start ('B'): page 71 and the
// chart's drill-down. Nothing while the history lists are loading.
void KavoHist_Switch_Page_to_H1(TKavoHistoryScreens& h, const QString& name, QChar state, int db_index,
                                const QDateTime& start);
// The process of a grid row under (x, y) that a click opens (empty: none):
// the cpu,pin or name column only; the name is replaced by the cpu,pin
// when empty or one of the names every CPU has.
QString KavoHistProcessAt(TFrKavoGrid* frame, int x, int y, bool* in_column = nullptr);

// The grid mouse handlers of HD and HP (on the member's grid frame).
void KavoHistWireProcessGrid(TKavoHistoryScreens& h, TFrKavoGrid* frame, std::function<void(const QString& name)> open);

class TKavoHistoryDetailScreen : public QObject, public TKavoScreen {
  Q_OBJECT
 public:
  TKavoHistoryDetailScreen(TKavoHistoryScreens& h, QObject* parent = nullptr);

  TKavoHistoryScreens& H;
  KavoHistGrid M;  // the controls and Ctrl_HD_CPU's family fields
  QGroupBox* HD_GroupBox_CPU = nullptr;
  QSpinBox* HD_RzSpinEdit_CPU = nullptr;
  // The value labels in the order of the table (Busy .. Dispatches).
  std::vector<QLabel*> Values;

  // Ctrl_HD_CPU (slot: the window's Ctrl_def "HD") and Ctrl_HD_Process.
  int CPU_Nbr = 0;
  double Elapsed_Secs = 1;
  struct {
    QString Req_Id;
    QDateTime Hist_Start;
    int Rec_Count = 0;
  } Ctrl_HD_Process;
  // Both records' database digits live with the lists (the chart sets them).
  QChar& Hist_DB_CPU() const { return H.Lists->HD_Hist_DB[0]; }
  QChar& Hist_DB_Process() const { return H.Lists->HD_Hist_DB[1]; }
  // Rec_HD_CPU: the last CPU reply accepted and its interval as "yyyy/mm/dd hh:mm:ss".
  QByteArray Rec_HD_CPU;
  QString Rec_HD_CPU_Time;
  int ProcessRequests = 0;  // tests: 246 sent

  void CreateControls();
  TFrKavoGrid* Frame() const;

  void HD_RzButton_ConnectClick();
  void Request_HD_CPU();
  void Request_HD_Process();
  void Process_HD_CPU(const QByteArray& reply);
  void Process_HD_Process(const QByteArray& reply);
  void Display_HD_CPU_Screen();
  void Display_HD_CPU_Labels(bool rated);
  void Display_HD_KavoGrid();
  void Clear_Screen_HD(bool full);
  void HD_BitBtn_DirectionClick(bool back);
  void HD_CheckBox_RatedClick();
  void HD_ConfigItemChange();
  // at "yyyy/MM/dd hh:mm:ss"; cpu the chart point's CPU (empty: the spin edit's)
  void Switch_Page_To_HD(const QString& at, const QString& cpu);

  void Enter(int page) override;
  void Leave(int page) override;
  void Request(const QString& code) override;
  void Clear(const QString& code, const QStringList& args) override;
  void DrillDown(const QString& member, const QStringList& args) override;
};

class TKavoHistoryProcessScreen : public QObject, public TKavoScreen {
  Q_OBJECT
 public:
  TKavoHistoryProcessScreen(TKavoHistoryScreens& h, QObject* parent = nullptr);

  TKavoHistoryScreens& H;
  KavoHistGrid M;  // the controls and Ctrl_HP's fields (slot and state: the window's Ctrl_def "HP")
  QCheckBox* HP_RzCheckBox_ProcExists = nullptr;
  QComboBox* HP_RzComboBox_ProcName = nullptr;
  // Ctrl_HP1, the search (its state stays idle: every Request starts a new search).
  struct {
    Ctrl_def Ctrl;
    QChar Hist_DB = '1';
    QChar Direction = '2';
    QDateTime Hist_Start;
    QString Proc_Name;
  } Ctrl_HP1;
  int Searches = 0;  // tests: searches sent

  void CreateControls();
  TFrKavoGrid* Frame() const;

  void HP_RzButton_ConnectClick();
  void Request_HP();
  void Request_HP1();
  void Process_HP1(const QByteArray& reply);
  void Clear_Screen_HP(bool full);
  void HP_RzComboBox_DBChange();
  void HP_RzCheckBox_ProcExistsClick();
  void Switch_Page_To_HP(const QString& at);

  void Enter(int page) override;
  void Leave(int page) override;
  void Request(const QString& code) override;
  void Clear(const QString& code, const QStringList& args) override;
  void DrillDown(const QString& member, const QStringList& args) override;
};
