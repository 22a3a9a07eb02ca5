// Process actions: the selected process that every process grid and tree
// fills, the preparation of the process pop-up menu (captions, which items
// show, the bold default), and the Perform Action panel PA_RzPanel_Action
// with its request 265 (stop, abend, suspend, activate, alter priority).
#pragma once

#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QObject>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <functional>

class TKavoMsgCtrl;

struct Selected_Process_def {
  QString Process_Name, Cpu, Home_Term, User_Id, Object_Name, Ancestor_Name;
  int Current_Pri = 0;
};

// The rows a process pop-up opens for.
enum class TKavoPopupRow {
  Process,       // a process row of any grid
  DiskTop,       // a disk process row of Top Processes (and the overview)
  DiskAll,       // a disk process row of All Processes or Process Entity
  ProcessNode,   // a process node of a tree
  DiskNode,      // a disk process node of a tree
};

// The items of the process pop-up in their order; the routine each calls
// with the selected name, and the suffix its caption gets behind the name.
struct TKavoPopupItem {
  const char* Name;     // the item's object name
  const char* Suffix;   // caption behind the picked name
  const char* Routine;  // the main window's switch, or "" for a sub-menu
};
extern const TKavoPopupItem kKavoProcessPopupItems[11];

// What a process pop-up item asks for the selected process: the All
// Processes selections ("Switch_Page_to_AP:<selection>") with the field of
// the process they select on, every other routine with the process's name.
void KavoProcessPopupGo(const Selected_Process_def& p, const QString& routine,
                        const std::function<void(const QString&, const QStringList&)>& call);

// Fills menu with the process pop-up's items for a row of that kind: every
// caption the name followed by its suffix (the overview keeps its own
// captions: overview true), the items shown by the row kind (VadAru only
// with the configuration's VadAru option), the default (bold) item, and
// the Perform Action sub-menu whose actions call perform(action code).
// Each other item calls go(routine). Answers the menu's actions by item
// name.
QHash<QString, QAction*> KavoPrepareProcessPopup(QMenu* menu, const QString& name, TKavoPopupRow row, bool vadaru,
                                                 bool overview, const std::function<void(const QString&)>& go,
                                                 const std::function<void(int)>& perform);

class TKavoProcessActions : public QObject {
  Q_OBJECT
 public:
  // The panel is made hidden on parent (the main window's central widget).
  TKavoProcessActions(TKavoMsgCtrl& msgctrl, Selected_Process_def& selected, QWidget* parent_widget,
                      QObject* parent = nullptr);

  // What the main window gives: whether a user is logged on, and the
  // Security panel opened with a status line saying why.
  std::function<bool()> LoggedOn = [] { return false; };
  std::function<void(const QString& why)> OpenSecurity;

  // Openers: 20 STOP, 21 ABEND, 22 SUSPEND, 23 ACTIVATE, 24 ALTER PRIORITY.
  // Not logged on, the Security panel opens instead.
  void Open_Action(int action);
  void PA_RzButton_DoitClick();
  // The panel for an action another screen owns (the Expand alters 66 to
  // 71): its caption and information text; OK then calls OtherDoit.
  void Open_Other(int code, const QString& caption, const QString& info);
  std::function<bool(int code)> OtherDoit;
  // The status line: plain text, red for an error.
  void ShowStatus(const QString& text, bool error) { Status(text, error); }
  void PA_RzButton_ExitClick();
  void Request_PA();
  void Process_PA(const QByteArray& reply);
  // The request 265 for the panel's state (the name already checked).
  static QByteArray Build_265(const QString& name, int action, bool only_selected, int new_priority);

  QFrame* PA_RzPanel_Action;
  QLabel* PA_Label_Caption;
  QWidget *PA_Panel_AlterState, *PA_Panel_AlterPri;
  QLabel* PA_Panel_AlterInfo;
  QRadioButton *PA_RadioButton_Both, *PA_RadioButton_Only;
  QLabel* PA_Label_OldPri;
  QSpinBox* PA_RzSpinEdit_NewPri;
  QPushButton *PA_RzButton_Doit, *PA_RzButton_Cancel, *PA_RzButton_Exit;
  QLabel *PA_Panel_Out, *PA_Panel_Status;

  // The panel's Ctrl_def.
  int Action_Code = 0;
  QString Req_Id, Name;
  bool Option = false;
  int New_Pri = 0;
  int RequestsSent = 0;  // requests 265 sent since start

  Selected_Process_def& Selected_Process;

 private:
  void Status(const QString& text, bool error);
  void ShowPanel();
  TKavoMsgCtrl& mc_;
};
