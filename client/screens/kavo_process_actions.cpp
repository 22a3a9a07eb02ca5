// Process actions.
#include "client/screens/kavo_process_actions.h"

#include <QHBoxLayout>
#include <array>
#include <QVBoxLayout>

#include "client/net/kavo_msgctrl.h"
#include "client/screens/kavo_replies.h"
#include "client/screens/kavo_screen_fields.h"
#include "server/wire/layouts/wire_layouts.h"

using kavo::PutText;

// Builds the process popup menu once per QMenu, adapts it to the clicked row, and runs the action
// panel that sends request 265 for a chosen process. The tables here run in one item order, so an
// index means the same item in the suffixes, the visibility table and the finished menu. A picked
// item leaves through one of two callbacks: Go with a routine name, which KavoProcessPopupGo turns
// into a page call, or Perform with an action code from 20 to 24. In the panel, Open_Action sets
// the code, OK checks it and stores the request values, Request_PA sends them and Process_PA
// handles the reply.
const TKavoPopupItem kKavoProcessPopupItems[11] = {
    {"SO_PopupItem_GotoProcessDetailScreen", " - Process Detail Screen", "Switch_Page_to_MP"},
    {"SO_PopupItem_GotoProcessHEntityScreen", " - ProcessH Entity Screen", "Switch_Page_to_MH"},
    {"SO_PopupItem_GotoVadAruScreen", " - VadAru Screen", "Switch_Page_to_PG"},
    {"SO_PopupItem_GotoDiskEntityScreen", " - Disk Entity Screen", "Switch_Page_to_DE"},
    {"SO_PopupItem_GotoDiskFileEntityScreen", " - DiskFile Entity Screen", "Switch_Page_to_DF"},
    {"SO_PopupItem_GotoFileEntityScreen", " - File Entity Screen", "Switch_Page_to_FE"},
    {"SO_PopupItem_GotoSQLStatementsScreen", " - SQL Statement Screen", "Switch_Page_to_SQS"},
    {"SO_PopupItem_GotoProcessHistoryScreen", " - Process History Screen", "Switch_Page_to_H1"},
    {"SO_PopupItem_ProcessPerformAction", " - Perform Action on Process", ""},
    {"SO_PopupItem_ProcessDisplayFromSingle", " - Display All Processes with same", ""},
    {"SO_PopupItem_DisplayDescendants", " - Display this Processes Descendants", "Switch_Page_to_AP"},
};

namespace {

// The overview's own captions, in the same item order.
const char* const kOverviewSuffix[11] = {" - View Process Detail",  " - View ProcessH Entity",
                                         " - View VadAru Screen",   " - View Disk Entity",
                                         " - View DiskFile Entity", " - View File Entity",
                                         " - View SQL Statement",   " - View Process History",
                                         " - Perform Action on Process", " - Display All Processes with same",
                                         " - Display this Processes Descendants"};

// Per item and row kind (Process, DiskTop, DiskAll, ProcessNode, DiskNode):
// 0 hidden, 1 shown, 2 shown and the default, 3 shown with the VadAru option.
const int kShow[11][5] = {
    {2, 1, 1, 1, 1},  // Process Detail
    {1, 0, 0, 1, 0},  // ProcessH Entity
    {3, 0, 0, 3, 0},  // VadAru
    {0, 1, 1, 0, 1},  // Disk Entity
    {0, 2, 2, 0, 1},  // DiskFile Entity
    {1, 1, 1, 1, 1},  // File Entity
    {1, 0, 0, 1, 0},  // SQL Statements
    {1, 1, 0, 1, 1},  // Process History
    {1, 0, 0, 1, 0},  // Perform Action
    {1, 0, 0, 1, 0},  // Display all from the same
    {1, 0, 0, 1, 0},  // Descendants
};

// Indexed by action code minus 20, so code 22 gives SUSPEND. The order must match the submenu
// texts in BuildPopup and the flag bytes in Build_265.
const char* const kActionWord[5] = {"STOP", "ABEND", "SUSPEND", "ACTIVATE", "ALTER PRIORITY"};

}  // namespace

namespace {

// The items of a prepared menu, made once and kept (their names stay valid
// for the window's registry), and what they call for the current row.
struct PopupHolder : QObject {
  // Both callbacks are replaced at each preparation, while the connections made in BuildPopup
  // stay. The connected lambdas look them up through the holder at click time, so the latest pair
  // is called.
  std::function<void(const QString&)> Go;
  std::function<void(int)> Perform;
  QHash<QString, QAction*> Items;
  std::array<QAction*, 11> Top{};
};

// Fills an empty menu and returns its holder. The holder is a child of the menu, so it dies with
// it, and it is the context object of the connections, so they end with it too. Its object name is
// how KavoPrepareProcessPopup finds it again.
PopupHolder* BuildPopup(QMenu* menu) {
  menu->clear();
  auto* h = new PopupHolder;
  h->setParent(menu);
  h->setObjectName("kavoPopupHolder");
  for (int i = 0; i < 11; ++i) {
    const TKavoPopupItem& it = kKavoProcessPopupItems[i];
    QAction* a = nullptr;
    // Items 8 and 9 are submenus. Their texts and names are picked with i - 8, so row 0 belongs to
    // the actions and row 1 to the "same as" choices.
    if (i == 8 || i == 9) {
      QMenu* sub = menu->addMenu(QString());
      sub->setObjectName(QString(it.Name) + "_Menu");
      static const char* const texts[2][5] = {
          {"Process Stop ...", "Process Abend ...", "Process Suspend ...", "Process Activate ...",
           "Process Alter Priority ..."},
          {"CPU", "Home Terminal", "UserID", "Object Name", "Ancestor"}};
      static const char* const names[2][5] = {
          {"SO_PopupItem_SubItem_Stop", "SO_PopupItem_SubItem_Abend", "SO_PopupItem_SubItem_Suspend",
           "SO_PopupItem_SubItem_Activate", "SO_PopupItem_SubItem_AlterPriority"},
          {"SO_PopupItem_SubItem_CPU", "SO_PopupItem_SubItem_HomeTerm", "SO_PopupItem_SubItem_UserID",
           "SO_PopupItem_SubItem_ObjectName", "SO_PopupItem_SubItem_Ancestor"}};
      for (int k = 0; k < 5; ++k) {
        QAction* x = sub->addAction(texts[i - 8][k]);
        x->setObjectName(names[i - 8][k]);
        if (i == 8)
          QObject::connect(x, &QAction::triggered, h, [h, k] {
            // The position in the submenu becomes the action code: k = 0 is 20 (stop) and k = 4 is
            // 24 (alter priority), the range Open_Action accepts.
            if (h->Perform) h->Perform(20 + k);
          });
        else
          QObject::connect(x, &QAction::triggered, h, [h, k] {
            // The selection number travels behind a colon in the routine name: "UserID" is k = 2
            // and gives "Switch_Page_to_AP:31", which KavoProcessPopupGo takes apart again.
            if (h->Go) h->Go("Switch_Page_to_AP:" + QString::number(29 + k));
          });
        h->Items.insert(names[i - 8][k], x);
      }
      // The submenu is represented by its menu action, so the later text, visibility and font
      // changes work on it as on a plain item.
      a = sub->menuAction();
    } else {
      a = menu->addAction(QString());
      QString routine = it.Routine;
      // The descendants item shares its page with the "same as" choices and is told apart by
      // number 35. Without the suffix KavoProcessPopupGo would pass just the process name and no
      // selection number.
      if (i == 10) routine += ":35";
      QObject::connect(a, &QAction::triggered, h, [h, routine] {
        if (h->Go) h->Go(routine);
      });
    }
    a->setObjectName(it.Name);
    h->Items.insert(it.Name, a);
    h->Top[size_t(i)] = a;
  }
  return h;
}

}  // namespace

// Turns a routine string into the page call with its arguments. A routine with the AP prefix gets
// the selection number and the matching field of the process; other routines get the process name
// alone.
void KavoProcessPopupGo(const Selected_Process_def& p, const QString& routine,
                        const std::function<void(const QString&, const QStringList&)>& call) {
  if (routine.startsWith("Switch_Page_to_AP:")) {
    const int sel = routine.section(':', 1).toInt();
    // Numbers 29 to 33 follow the submenu order in BuildPopup. Anything else, such as 35 for the
    // descendants, falls through to the process name, so "Switch_Page_to_AP:35" calls with "35"
    // and that name.
    const QString text = sel == 29   ? p.Cpu
                         : sel == 30 ? p.Home_Term
                         : sel == 31 ? p.User_Id
                         : sel == 32 ? p.Object_Name
                         : sel == 33 ? p.Ancestor_Name
                                     : p.Process_Name;
    call("Switch_Page_to_AP", {QString::number(sel), text});
    return;
  }
  call(routine, {p.Process_Name});
}

// Prepares the menu for one row before it is shown. The actions are reused and just their text,
// visibility and font change. The callbacks stay stored until the next preparation, so whatever
// they capture must live that long. The returned hash holds the top items and the submenu items by
// object name.
QHash<QString, QAction*> KavoPrepareProcessPopup(QMenu* menu, const QString& name, TKavoPopupRow row, bool vadaru,
                                                 bool overview, const std::function<void(const QString&)>& go,
                                                 const std::function<void(int)>& perform) {
  auto* h = menu->findChild<PopupHolder*>("kavoPopupHolder", Qt::FindDirectChildrenOnly);
  if (!h) h = BuildPopup(menu);
  h->Go = go;
  h->Perform = perform;
  // The enum value is used directly as the column of kShow, so the order of TKavoPopupRow and of
  // the table's columns must stay the same.
  const int k = int(row);
  const bool tree = row == TKavoPopupRow::ProcessNode || row == TKavoPopupRow::DiskNode;
  for (int i = 0; i < 11; ++i) {
    QAction* a = h->Top[size_t(i)];
    a->setText(name + (overview ? kOverviewSuffix[i] : kKavoProcessPopupItems[i].Suffix));
    const int show = kShow[i][k];
    // A 3 depends on the vadaru flag: on a Process row the VadAru item appears if it is true and
    // is hidden otherwise. It is not made bold, as that needs a 2.
    a->setVisible(show == 1 || show == 2 || (show == 3 && vadaru));
    // The default item is bold; a tree's menu has none.
    QFont f = a->font();
    f.setBold(show == 2 && !tree);
    a->setFont(f);
  }
  return h->Items;
}

TKavoProcessActions::TKavoProcessActions(TKavoMsgCtrl& msgctrl, Selected_Process_def& selected,
                                         QWidget* parent_widget, QObject* parent)
    : QObject(parent), Selected_Process(selected), mc_(msgctrl) {
  // Returns a plain QWidget pointer, so the result can be assigned directly just where the member
  // is a QWidget; the labels, buttons and boxes are assigned first and named afterwards.
  auto named = [](QWidget* w, const char* n) {
    w->setObjectName(n);
    return w;
  };
  PA_RzPanel_Action = new QFrame(parent_widget);
  named(PA_RzPanel_Action, "PA_RzPanel_Action");
  PA_RzPanel_Action->setFrameShape(QFrame::Box);
  PA_RzPanel_Action->setAutoFillBackground(true);
  auto* v = new QVBoxLayout(PA_RzPanel_Action);
  auto* top = new QHBoxLayout;
  PA_Label_Caption = new QLabel(PA_RzPanel_Action);
  named(PA_Label_Caption, "PA_Label_Caption");
  // Plain text keeps a process name in the caption from being read as markup.
  PA_Label_Caption->setTextFormat(Qt::PlainText);
  QFont bold = PA_Label_Caption->font();
  bold.setBold(true);
  PA_Label_Caption->setFont(bold);
  PA_RzButton_Exit = new QPushButton("X", PA_RzPanel_Action);
  named(PA_RzButton_Exit, "PA_RzButton_Exit");
  PA_RzButton_Exit->setToolTip("Click to Close ");
  PA_RzButton_Exit->setFixedWidth(24);
  top->addWidget(PA_Label_Caption, 1);
  top->addWidget(PA_RzButton_Exit);
  v->addLayout(top);

  PA_Panel_AlterState = named(new QWidget(PA_RzPanel_Action), "PA_Panel_AlterState");
  auto* sv = new QVBoxLayout(PA_Panel_AlterState);
  PA_RadioButton_Both = new QRadioButton("Both Primary and Backup of this Process", PA_Panel_AlterState);
  named(PA_RadioButton_Both, "PA_RadioButton_Both");
  PA_RadioButton_Both->setToolTip("Perform Action on Primary and Backup");
  PA_RadioButton_Only = new QRadioButton("Only the Process Selected", PA_Panel_AlterState);
  named(PA_RadioButton_Only, "PA_RadioButton_Only");
  PA_RadioButton_Only->setToolTip("Perform Action only on selected Process");
  // The two radio buttons share a parent widget, which makes them exclude each other, so checking
  // this one is enough to start with a valid choice.
  PA_RadioButton_Both->setChecked(true);
  sv->addWidget(PA_RadioButton_Both);
  sv->addWidget(PA_RadioButton_Only);
  v->addWidget(PA_Panel_AlterState);

  PA_Panel_AlterPri = named(new QWidget(PA_RzPanel_Action), "PA_Panel_AlterPri");
  auto* pv = new QHBoxLayout(PA_Panel_AlterPri);
  pv->addWidget(new QLabel("Change Priority from", PA_Panel_AlterPri));
  PA_Label_OldPri = new QLabel(PA_Panel_AlterPri);
  named(PA_Label_OldPri, "PA_Label_OldPri");
  pv->addWidget(PA_Label_OldPri);
  pv->addWidget(new QLabel("to", PA_Panel_AlterPri));
  PA_RzSpinEdit_NewPri = new QSpinBox(PA_Panel_AlterPri);
  named(PA_RzSpinEdit_NewPri, "PA_RzSpinEdit_NewPri");
  // The same range as the clamp in Build_265, so the number shown is the number sent.
  PA_RzSpinEdit_NewPri->setRange(1, 255);
  PA_RzSpinEdit_NewPri->setToolTip("The new Priority");
  pv->addWidget(PA_RzSpinEdit_NewPri);
  v->addWidget(PA_Panel_AlterPri);

  PA_Panel_AlterInfo = new QLabel("Info about alter", PA_RzPanel_Action);
  named(PA_Panel_AlterInfo, "PA_Panel_AlterInfo");
  PA_Panel_AlterInfo->setTextFormat(Qt::PlainText);
  v->addWidget(PA_Panel_AlterInfo);

  auto* buttons = new QHBoxLayout;
  PA_RzButton_Doit = new QPushButton("OK", PA_RzPanel_Action);
  named(PA_RzButton_Doit, "PA_RzButton_Doit");
  PA_RzButton_Doit->setToolTip("Click to Perform Action");
  PA_RzButton_Cancel = new QPushButton("Cancel", PA_RzPanel_Action);
  named(PA_RzButton_Cancel, "PA_RzButton_Cancel");
  PA_RzButton_Cancel->setToolTip("Click to Close ");
  PA_Panel_Out = new QLabel(PA_RzPanel_Action);
  named(PA_Panel_Out, "PA_Panel_Out");
  PA_Panel_Out->setToolTip("This will display green if any Process Alter I/O are outstanding");
  PA_Panel_Out->setFixedSize(14, 14);
  PA_Panel_Out->setFrameShape(QFrame::Panel);
  buttons->addWidget(PA_Panel_Out);
  buttons->addStretch(1);
  buttons->addWidget(PA_RzButton_Doit);
  buttons->addWidget(PA_RzButton_Cancel);
  v->addLayout(buttons);
  PA_Panel_Status = new QLabel(PA_RzPanel_Action);
  named(PA_Panel_Status, "PA_Panel_Status");
  PA_Panel_Status->setTextFormat(Qt::PlainText);
  PA_Panel_Status->setWordWrap(true);
  PA_Panel_Status->setMinimumWidth(320);
  PA_Panel_Status->setToolTip("This section will display detail about any error that occurs");
  v->addWidget(PA_Panel_Status);
  PA_RzPanel_Action->hide();
  PA_RzPanel_Action->setProperty("kavoRequests", 0);

  connect(PA_RzButton_Doit, &QPushButton::clicked, this, [this] { PA_RzButton_DoitClick(); });
  connect(PA_RzButton_Cancel, &QPushButton::clicked, this, [this] { PA_RzButton_ExitClick(); });
  connect(PA_RzButton_Exit, &QPushButton::clicked, this, [this] { PA_RzButton_ExitClick(); });
  // editingFinished also fires when the box loses focus. The focus test lets Enter through but
  // stops a Tab or a click on Cancel from sending the request, and the visibility test does the
  // same for a hidden panel.
  connect(PA_RzSpinEdit_NewPri, &QSpinBox::editingFinished, this, [this] {
    // Enter in the new-priority box performs the action.
    if (PA_RzSpinEdit_NewPri->hasFocus() && PA_RzPanel_Action->isVisible()) PA_RzButton_DoitClick();
  });
}

// The non-error colour is read from a fresh default palette, not from the label, so a red left by
// an earlier error is cleared.
void TKavoProcessActions::Status(const QString& text, bool error) {
  QPalette p = PA_Panel_Status->palette();
  p.setColor(QPalette::WindowText, error ? QColor(Qt::red) : QPalette().color(QPalette::WindowText));
  PA_Panel_Status->setPalette(p);
  PA_Panel_Status->setText(text);
}

// Opens the panel for a process action. Without a logon it hands a message to OpenSecurity, if
// set, and returns before touching Action_Code or the panel.
void TKavoProcessActions::Open_Action(int action) {
  if (action < 20 || action > 24) return;
  const QString name = Selected_Process.Process_Name.trimmed();
  if (!LoggedOn()) {
    if (OpenSecurity)
      OpenSecurity(" Logon required to " + QString(kActionWord[action - 20]) + " " + name +
                   " (secure function): nothing was sent");
    return;
  }
  Status("", false);
  Action_Code = action;
  if (action == 24) {
    PA_Label_Caption->setText("ALTER PRIORITY of " + name);
    PA_Label_OldPri->setText(QString::number(Selected_Process.Current_Pri));
    // The spin box limits the value to its range, so a current priority of 0 would appear as 1
    // here while the label beside it shows 0.
    PA_RzSpinEdit_NewPri->setValue(Selected_Process.Current_Pri);
    PA_Panel_AlterInfo->hide();
    PA_Panel_AlterState->hide();
    PA_Panel_AlterPri->show();
  } else {
    PA_Label_Caption->setText("Perform " + QString(kActionWord[action - 20]) + " on " + name);
    PA_Panel_AlterInfo->hide();
    PA_Panel_AlterPri->hide();
    PA_Panel_AlterState->show();
  }
  // The parts are shown or hidden before this call because the panel is sized to what is visible,
  // and the focus is set after it, once the panel is on screen.
  ShowPanel();
  if (action == 24) PA_RzSpinEdit_NewPri->setFocus();
  else PA_RadioButton_Both->setFocus();
}

// The OK button for both kinds of use: codes 20 to 24 are sent from here, any other code goes to
// OtherDoit.
void TKavoProcessActions::PA_RzButton_DoitClick() {
  if (Action_Code < 20 || Action_Code > 24) {
    // The Expand alterations are their screens' own.
    if (OtherDoit) OtherDoit(Action_Code);
    return;
  }
  // Checked again because the panel can stay open for a while after the check in Open_Action.
  if (!LoggedOn()) {
    if (OpenSecurity) OpenSecurity(" Logon required for this secure function: nothing was sent");
    return;
  }
  Name = Selected_Process.Process_Name.trimmed();
  // The request's field holds 8 characters: a cut name could name another
  // process, so a longer one is not sent.
  if (Name.isEmpty() || Name.size() > 8) {
    Status(" Process name \"" + Name + "\" does not fit the 8 characters of the request: nothing was sent", true);
    return;
  }
  // Request_PA reads Name, Option and New_Pri from the members, so they must be set before it is
  // called.
  Option = PA_RadioButton_Only->isChecked();
  New_Pri = PA_RzSpinEdit_NewPri->value();
  Request_PA();
}

// Opens the same panel for another screen's alteration. The code must lie outside 20 to 24, or OK
// would send request 265 instead of calling OtherDoit. No logon is checked here.
void TKavoProcessActions::Open_Other(int code, const QString& caption, const QString& info) {
  Status("", false);
  Action_Code = code;
  PA_Label_Caption->setText(caption);
  PA_Panel_AlterInfo->setText(info);
  PA_Panel_AlterPri->hide();
  PA_Panel_AlterState->hide();
  PA_Panel_AlterInfo->show();
  ShowPanel();
  PA_RzButton_Doit->setFocus();
}

// Just hides the panel: a request already sent is not withdrawn.
void TKavoProcessActions::PA_RzButton_ExitClick() { PA_RzPanel_Action->hide(); }

void TKavoProcessActions::ShowPanel() {
  // Sized to its contents, in the middle of the window, over the pages.
  PA_RzPanel_Action->adjustSize();
  // The lower limit of 0 keeps the caption and close button reachable in a small window: a 360
  // wide panel in a 300 wide host would otherwise start at -30. In a 1000 wide host it starts at
  // 320.
  if (QWidget* host = PA_RzPanel_Action->parentWidget())
    PA_RzPanel_Action->move(std::max(0, (host->width() - PA_RzPanel_Action->width()) / 2),
                            std::max(0, (host->height() - PA_RzPanel_Action->height()) / 2));
  PA_RzPanel_Action->raise();
  PA_RzPanel_Action->show();
}

// Builds the 300 byte request with fixed offsets. The action must be 20 to 24, as it is used to
// compute an offset. A name over 8 characters is cut here without notice, which is why
// PA_RzButton_DoitClick refuses it beforehand.
QByteArray TKavoProcessActions::Build_265(const QString& name, int action, bool only_selected, int new_priority) {
  QByteArray m = UT_Init_Msg(300, 265);
  QByteArray n = name.trimmed().toLatin1().left(8).leftJustified(8, ' ');
  memcpy(m.data() + 200, n.constData(), 8);
  // The flag means "both halves", so it is the reverse of the parameter: only the selected process
  // gives F.
  m[208] = only_selected ? 'F' : 'T';
  // One flag byte per action from 249 to 253; suspend (22) sets byte 251.
  m[249 + (action - 20)] = 'T';
  if (action == 24) {
    // Five digits with leading zeros, so 150 is written as 00150 in bytes 254 to 258, right behind
    // the action flags.
    QByteArray p = QByteArray::number(std::clamp(new_priority, 1, 255)).rightJustified(5, '0');
    memcpy(m.data() + 254, p.constData(), 5);
  }
  m[299] = '<';
  return m;
}

void TKavoProcessActions::Request_PA() {
  if (Action_Code < 20 || Action_Code > 24) return;
  // The entry of the previous request is dropped first, so this panel keeps one at a time.
  mc_.UT_MsgCtrl_Delete(Req_Id);
  Req_Id = mc_.UT_MsgCtrl_Add(PA_Panel_Out, PA_Panel_Status, false, 0, false,
                              [this](const QByteArray& r) { Process_PA(r); });
  QByteArray m = Build_265(Name, Action_Code, Option, New_Pri);
  // The id has to come from the new entry and go into the finished message, so this stands after
  // both the add and the build, and before the send.
  PutText(m, kavo::kHdrRequestContext, 20, Req_Id.toLatin1());
  ++RequestsSent;
  // Publishes the count as a widget property, readable from outside without access to this class.
  PA_RzPanel_Action->setProperty("kavoRequests", RequestsSent);
  mc_.UT_MsgCtrl_Send_Msg(m);
}

void TKavoProcessActions::Process_PA(const QByteArray& reply) {
  QByteArray r = UT_LoadLocalBuffer(reply, L265::LENGTH);
  // Error indicator 2 marks a refusal and keeps the panel open with the server's text, so the user
  // can correct and press OK again. Any other value counts as done and closes the panel.
  if (r[kavo::kHdrErrorIndicator] != '2') {
    PA_RzPanel_Action->hide();
    return;
  }
  // The request layer has shown the server's text; it is kept in plain text
  // and red also where no desktop view is installed.
  QString text = QString::fromLatin1(r.mid(kavo::kHdrErrorText, 80)).trimmed();
  // Compared without surrounding blanks because the text is displayed with a leading one; if the
  // same text is already there, it is left as it stands.
  if (PA_Panel_Status->text().trimmed() != text) Status(" " + text, true);
}
