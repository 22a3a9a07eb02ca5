// The History tab: the frame TFrHistory (object name "FrHistory_") whose
// eight sub-pages are the history screens, the history lists of the
// connected server (its counter catalogue, 242, and its databases, 241),
// fetched once per connection and spread over the screens' lists, and the
// grid screens CPU (HC, page 73), OSS CPU (HOC, 75) and OSS Name Server
// (HON, 76), one family driven by the member table.
#pragma once

#include <QByteArray>
#include <QCursor>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <vector>

#include "client/main/kavo_screen.h"

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QFrame;
class QLabel;
class QPushButton;
class QWidget;
class TForm_KAVO;
class TFrKavoGrid;
class TKavoMsgCtrl;
class TKavoHistoryStartStopScreen;

// One history counter as the client keeps it (from one block of 242).
struct Rec_Hist_Enum_def {
  QString counter_nbr;     // 5 digits as received, trimmed
  int group_nbr = 0;       // 0 when not numeric
  QString group_nbr_text;  // 2 characters as received
  QString group_text;      // trimmed
  QString key_kind;        // "01" CPU number, "02" name
  QString key_needed;      // 'F' no entity key needed
  QString counter_name;    // trimmed
};

// The chart's control record as far as the history lists reset it.
struct Ctrl_H1_def {
  QChar Hist_DB = '1';
  QChar Direction = ' ';
  int Page_Size = 200;
  qint64 First_Time = 0, Last_Time = 0, Hist_Start = 0, Stop_Time = 0;  // ms since the epoch
};

// The history lists of one connection: owned by the history family, reset
// by a change of system.
class TKavoHistLists : public QObject {
  Q_OBJECT
 public:
  TKavoHistLists(TKavoMsgCtrl& mc, QObject* parent = nullptr);

  std::vector<Rec_Hist_Enum_def> G_Rec_Hist_Enum;
  std::vector<QStringList> G_Hist_SubTypes;  // per group g, index g - 1
  QStringList G_Hist_DB_Names;
  bool G_Hist_Lists_Loaded = false;
  // The distinct type items of the counters (what each chart element's Type list holds), sorted.
  QStringList G_Hist_Types;
  Ctrl_H1_def Ctrl_H1;
  std::array<QChar, 2> HD_Hist_DB{{'1', '1'}};
  QString Items_Id, DBs_Id;  // the two requests' slots

  // What the lists reach of the window: the nine database lists in their
  // order, the Config buttons and the export group boxes, the chart's
  // configuration controls (by name; null when absent), the monitored
  // system's time, the spooler-names step and the pending script (the
  // screens that own them; nothing while none does).
  std::function<QList<QComboBox*>()> DbLists;
  std::function<QWidget*(const QString& name)> Control;
  std::function<qint64()> TandemNow;
  std::function<void()> Request_SS_Names;
  std::function<void()> Run_Script;
  std::function<void(bool loaded)> LoadedChanged;

  // Item texts: the name in front, the codes at the end behind a run of blanks.
  static QString TypeItem(const Rec_Hist_Enum_def& r);
  static QString SubTypeItem(const Rec_Hist_Enum_def& r);
  static QString DbItem(const QByteArray& db_nbr, const QByteArray& interval_text, const QByteArray& interval_secs);
  // The database's readable name (the item without its codes).
  static QString DbName(const QString& item);

  void Request_Hist_Item_Names();
  void Process_Hist_Items(const QByteArray& reply);
  void Request_Hist_DB_Names();
  void Process_Hist_DBs(const QByteArray& reply);
  // The start time to ask of database db: midnight of its date for a daily
  // database; unchanged for a number past the list; now with no databases.
  QDateTime UT_Set_StartTimeFromDatabase(QChar db, const QDateTime& start) const;
  void UT_Hist_LockControl(bool lock);
  void Init_G_Rec_Hist_Page();
  // The change of system: every list and the nine database lists emptied.
  void Reset();
  // Counts (tests): 242 and 241 sent.
  int ItemRequests = 0, DbRequests = 0;

 private:
  TKavoMsgCtrl& mc_;
  void Send(QString& id, int code, void (TKavoHistLists::*reply)(const QByteArray&));
  void SetLoaded(bool on);
};

// The member table of the grid screens.
struct KavoHistGridDef {
  const char* Code;         // "HC"
  int Page;                 // 73
  const char* Caption;      // the sub-page's caption, restored on every clear
  const char* TabSheet;     // "History_TabSheet_CPU"
  int RequestCode, RequestLength, ReplyLength;
  int IntervalAt;           // interval_time of a reply (20 characters)
  int StartAt, DirectionAt, DbAt, CpuAt, NameAt;  // request fields (-1 none: left blank)
  int ListLength;           // record list made at least this long at a first reply
  const char* RatedPrefix;
  const char* RawPrefix;
  const char* EndText;      // window text at the end of data
  bool EndEcho;             // the request's start time follows the end text
  bool ErrorClearsCounts, FirstCollecting, EmptyPageNoneFound, WindowTextCleared;
  int SortCol;
  bool SortAscending;
  const char* ConfigCaption;
};
const std::vector<KavoHistGridDef>& KavoHistGridDefs();

// One member's controls and control record.
struct KavoHistGrid {
  const KavoHistGridDef* Def = nullptr;
  QWidget* Page = nullptr;
  QPushButton *RzButton_Connect = nullptr, *Button_Clear = nullptr, *Button_Config = nullptr,
              *BitBtn_Back = nullptr, *BitBtn_Forward = nullptr, *Button_Now = nullptr, *RzButton_Request = nullptr,
              *RzButton_Close = nullptr, *RzButton_Exit = nullptr;
  QLabel *RzPanel_Connect = nullptr, *Panel_Window = nullptr, *Panel_Status = nullptr, *Panel_Out = nullptr;
  QCheckBox* CheckBox_Rated = nullptr;
  QFrame* RzPanel_Config = nullptr;
  QDateTimeEdit *DateTimePicker_Date = nullptr, *DateTimePicker_Time = nullptr;
  QComboBox* RzComboBox_DB = nullptr;
  // The control record (Req_Id and State are the window's Ctrl_def of the code).
  QChar Hist_DB = '1';
  QChar Direction = '2';
  QDateTime Hist_Start;
  int Rec_Count = 0;
  QString Window_Text;
  // Counts (tests): requests sent, pages displayed.
  int Requests = 0, Displays = 0;
};

// The History tab's frame: the hidden item stores and the sub-pages' hosts.
class TFrHistory : public QObject {
  Q_OBJECT
 public:
  explicit TFrHistory(QObject* parent = nullptr);
  QWidget* H1_RzListBox_CPU = nullptr;
  QWidget* H1_RzListBox_Names = nullptr;
};

class TKavoHistoryScreens : public QObject, public TKavoScreen {
  Q_OBJECT
 public:
  TKavoHistoryScreens(TForm_KAVO& form, QObject* parent = nullptr);

  TForm_KAVO& F;
  TFrHistory* Frame = nullptr;
  TKavoHistLists* Lists = nullptr;
  // The family's Process Start/Stop screen (HS), made by the install.
  TKavoHistoryStartStopScreen* StartStop = nullptr;
  std::vector<KavoHistGrid> Grids;  // in the member table's order
  // The interval_time of the first record of the reply sequence being
  // received (one for all history grid screens).
  QByteArray Last_Interval_Stamp;

  KavoHistGrid* Member(const QString& code);
  TFrKavoGrid* GridFrame(const KavoHistGrid& m) const;

  // Creates the members' controls on their sheets and registers them.
  void CreateControls();
  // One member's controls (no handlers): the database box under its name
  // (HD and HS spell it "RzComboBox_db"), the Rated box when it has one.
  void CreateMemberControls(KavoHistGrid& m, const QString& db_name = "RzComboBox_DB", bool rated = true);

  // Screen hooks.
  void Enter(int page) override;
  void Leave(int page) override;
  void Request(const QString& code) override;
  void Clear(const QString& code, const QStringList& args) override;
  void SystemChanged() override;
  void DrillDown(const QString& member, const QStringList& args) override;

  // The family's routines (Request_HC, Process_HC, ... for each member).
  void RzButton_ConnectClick(KavoHistGrid& m);
  void Request_Grid(KavoHistGrid& m);
  QByteArray BuildRequest(const KavoHistGrid& m, const QString& id) const;
  void Process_Grid(KavoHistGrid& m, const QByteArray& reply);
  void Display_Grid(KavoHistGrid& m);
  // The grid fill of the display (the member's stored records into its grid, in one pass).
  void Fill_Grid(KavoHistGrid& m);
  void Clear_Screen(KavoHistGrid& m, bool full);
  void BitBtn_DirectionClick(KavoHistGrid& m, bool back);
  void CheckBox_RatedClick(KavoHistGrid& m);
  void Button_ConfigClick(KavoHistGrid& m);
  void Button_NowClick(KavoHistGrid& m);
  void RzComboBox_DBChange(KavoHistGrid& m);
  // The drill-down from the chart pop-up ("yyyy/MM/dd hh:mm:ss").
  void Switch_Page_To_HC(const QString& at);
  // The start time of the pickers (to whole seconds); now when they hold none.
  QDateTime PickerStart(const KavoHistGrid& m) const;
  void StatusText(KavoHistGrid& m, const QString& text, bool red);
  void SetIdle(KavoHistGrid& m);
  void EnableDirections(KavoHistGrid& m, bool on);

 private:
  void WindowPanel(KavoHistGrid& m);
};

// A press on a panel runs on_press (the Request indicator beside its button).
void KavoHistOnPress(QWidget* w, std::function<void()> on_press);
// The hand cursors of the history screens by name ("HANDPOINTL" a hand
// pointing left, "HANDPOINTLR" left and right); the arrow for an empty name.
QCursor KavoHistHandCursor(const QString& name);

// Puts the history family into the window: its controls, the page registry
// rows of pages 73, 75 and 76, the handshake's start of the list chain.
TKavoHistoryScreens* KavoHistory_Install(TForm_KAVO& f);
