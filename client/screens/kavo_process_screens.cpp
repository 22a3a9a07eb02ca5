// The process screens of the Processes page.
#include "client/screens/kavo_process_screens.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QFileDialog>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTextDocument>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>

#include "client/grid/kavo_frame.h"
#include "client/main/kavo_automation.h"
#include "client/main/kavo_form.h"
#include "client/net/kavo_wire.h"
#include "client/screens/kavo_screen_controls.h"
#include "client/net/kavo_lib.h"
#include "client/net/kavo_msgctrl.h"
#include "client/net/kavo_util.h"
#include "client/platform/kavo_ini.h"
#include "client/screens/kavo_files_screens.h"
#include "client/screens/kavo_process_common.h"
#include "client/screens/kavo_process_actions.h"
#include "client/screens/kavo_std_requests.h"
#include "client/views/kavo_views.h"
#include "client/screens/kavo_file_locator.h"
#include "server/wire/layouts/wire_layouts.h"

namespace {

const char kPeHint[] =
    "Format: $proc1 ! $* (cpu)\nUp to 20 process names; the processes of one CPU are written as $* followed by "
    "the CPU number in parentheses (e.g. $* (2))\nAdd extra space-separated names with \"+\"\nExclude names with "
    "\"-\"";

}  // namespace

using namespace kavo_process;
using kavo_screens::Named;
using kavo_screens::Put;

// Lowers the point size until the text fits the label, less a margin of 2, first in width and then
// in height. The height loop goes on from the size the width loop reached. In a label 100 wide,
// text measuring 110 at size 10, 99 at 9 and 88 at 8 ends at 8. It stops at 6 even if the text is
// still too large.
void KavoShrinkToFit(QLabel* label, int size) {
  QFont f = label->font();
  f.setPointSize(size);
  const QString t = label->text();
  while (size > 6 && QFontMetrics(f).horizontalAdvance(t) > label->width() - 2) f.setPointSize(--size);
  while (size > 6 && QFontMetrics(f).height() > label->height() - 2) f.setPointSize(--size);
  label->setFont(f);
}

// The numbers are shared with other code: 15 is the page that Leave tests, 217 and 410 are the
// message number and length that Build_AP uses. Changing one here means changing it there. The
// static object is built once, so the returned reference stays valid.
const KavoListScreenDef& KavoApScreenDef() {
  static const KavoListScreenDef d = {"AP", "All Processes", 15, 217, 410, "", false, 2310, "", "",
                                      "All Processes Config Options", "", "Process_TabSheet_AP", "", false, false};
  return d;
}

// Page 18 is tested in Leave, and the length 666 is what the BodyOptions hook in CreatePE lays its
// fields out for.
const KavoListScreenDef& KavoPeScreenDef() {
  static const KavoListScreenDef d = {"PE", "Process Entity", 18, 325, 666, " $*", true, 3784, "Process Name",
                                      kPeHint, "Process Entity Config", "Include or Exclude Process Names",
                                      "Process_TabSheet_PE", "", false, true};
  return d;
}

// The files argument may be null: Leave, CreatePE and the cell presses test it before they use it.
// The form and the standard requests are held by reference and must outlive this object.
TKavoProcessScreens::TKavoProcessScreens(TForm_KAVO& form, TKavoStdRequests& std_req, TKavoFilesScreens* files,
                                         QObject* parent)
    : QObject(parent), F(form), Std(std_req), Files(files) {
  setObjectName("KavoProcessScreens");
  CreateAP();
  CreateTrees();
  CreatePE();
  CreateMH();
  CreatePG();
}

TKavoProcessScreens::~TKavoProcessScreens() = default;

void TKavoProcessScreens::Status(QLabel* panel, const QString& text, bool error) {
  ShowStatus(panel, text, error, QPalette().color(QPalette::WindowText));
}

// Either value of the flag ends the same way, with the label back on the default palette and no
// fill.
void TKavoProcessScreens::Lamp(QLabel* out, bool) {
  out->setAutoFillBackground(false);
  out->setPalette(QPalette());
}

// ---------------------------------------------------------------- screen interface

void TKavoProcessScreens::Leave(int page) {
  // Each page hides only its own panels; a page number without a branch is left alone.
  if (page == 15) {
    AP->RzPanel_Config->hide();
    AP_RzPanel_Tree->hide();
  } else if (page == 18) {
    PE->RzPanel_Config->hide();
  } else if (page == 19) {
    PG_RzPanel_Config->hide();
  }
  // The path panel belongs to the files screen but is opened from the AP and PE grids too, so it
  // is hidden whichever page is left.
  if (Files) Files->OSSPath_RzPanel->hide();
}

// The codes are the keys the window uses for its screens; an unknown code does nothing.
void TKavoProcessScreens::Request(const QString& code) {
  if (code == "AP") Request_AP();
  if (code == "PE") PE->Request();
  if (code == "MH") Request_MH();
  if (code == "PG") Request_PG();
}

void TKavoProcessScreens::Clear(const QString& code, const QStringList&) {
  if (code == "AP") Clear_Screen_AP();
  if (code == "PE") PE->Clear_Screen();
  if (code == "MH") {
    // AP and PE clear through their list screen, while MH has its slot deleted here by hand.
    // Without that the slot would remain, and its next reply would fill the cleared screen again.
    F.Session().MsgCtrl().UT_MsgCtrl_Delete(F.CtrlOf("MH").Id);
    Clear_Screen_MH();
  }
  if (code == "PG") {
    TKavoMsgCtrl& mc = F.Session().MsgCtrl();
    mc.UT_MsgCtrl_Delete(F.CtrlOf("PG").Id);
    // PG works with two slots, and both have to go.
    mc.UT_MsgCtrl_Delete(PG2_Id);
    Clear_Screen_PG();
  }
}

void TKavoProcessScreens::DrillDown(const QString& member, const QStringList&) {
  // The name box holds the name; the drill-down presses the Request button
  // through the window, which takes the screen's fields as its button does.
  if (member == "Switch_Page_to_PE") {
    // PrepareRequest takes over the PE fields from the name box; MH and PG below copy their names
    // themselves.
    PE->PrepareRequest();
  } else if (member == "Switch_Page_to_MH") {
    MH_Name = MH_RzComboBox_Name->currentText().trimmed();
    MH_RzButton_Connect->setEnabled(!MH_Name.isEmpty());
  } else if (member == "Switch_Page_to_PG") {
    PG_Name = PG_RzComboBox_Name->currentText().trimmed();
    // A new name starts without the scroll request left from the previous one.
    PG_Scroll = ' ';
    PG_RzButton_Connect->setEnabled(!PG_Name.isEmpty());
  }
}

bool TKavoProcessScreens::eventFilter(QObject* o, QEvent* e) {
  // The labels are refitted after a size change, and the event still goes on to the label because
  // nothing is returned here.
  if (e->type() == QEvent::Resize && (o == MH_RzLabel_Obj || o == MH_RzLabel_Guardian || o == MH_RzLabel_PathName))
    MH_FitNames();
  if (e->type() == QEvent::Resize && (o == PG_RzLabel_Name || o == PG_RzLabel_ObjectFile ||
                                      o == PG_RzLabel_Ancestor || o == PG_RzLabel_PageName))
    PG_FitTitles();
  if (e->type() == QEvent::MouseButtonPress) {
    auto* w = qobject_cast<QWidget*>(o);
    // A disabled widget gets the ordinary handling, so a press on a disabled lamp starts nothing.
    if (w && !w->isEnabled()) return QObject::eventFilter(o, e);
    // The lamp panels have no click signal of their own, so a press on one is turned into its
    // Request button here. Returning true ends the event.
    if (o == AP->RzPanel_Connect) {
      AP_RzButton_ConnectClick();
      return true;
    }
    if (o == PE->RzPanel_Connect) {
      // click() does nothing on a disabled button, so the lamp follows the button's own state.
      PE->RzButton_Connect->click();
      return true;
    }
    if (o == MH_RzPanel_Connect) {
      MH_RzButton_ConnectClick();
      return true;
    }
    if (o == PG_RzPanel_Connect) {
      PG_RzButton_ConnectClick();
      return true;
    }
    if (o == MH_RzLabel_Obj || o == MH_RzLabel_Guardian || o == MH_RzLabel_PathName) {
      MH_RzLabel_ObjClick();
      return true;
    }
    // Mouse presses on a tree view arrive at its viewport, not at the view itself. The pointer is
    // tested because it may still be null. Only the right button is taken; a left press goes on to
    // the tree, which needs it for selecting.
    if (AP_RzTreeView_Descendant && o == AP_RzTreeView_Descendant->viewport()) {
      auto* me = static_cast<QMouseEvent*>(e);
      if (me->button() == Qt::RightButton) {
        AP_RzTreeView_DescendantMouseDown(me->button(), me->position().toPoint());
        return true;
      }
    }
  }
  return QObject::eventFilter(o, e);
}

// ---------------------------------------------------------------- pop-up

void TKavoProcessScreens::Popup(TKavoListScreen& s, const QString& name, int kind) {
  // A choice comes back in one of two ways: a routine name goes to Popup_Go, an action number goes
  // to Std.Actions if there is one.
  const auto items = KavoPrepareProcessPopup(
      s.PopupMenu, name, TKavoPopupRow(kind), Std.VadAru(), false, [this](const QString& r) { Popup_Go(r); },
      [this](int action) {
        if (Std.Actions) Std.Actions->Open_Action(action);
      });
  // Registration makes the menu's entries known to the window like its other controls.
  for (QAction* a : items) F.RegisterControl(a);
  // popup() returns at once and the choice arrives later through the callbacks.
  // Std.Selected_Process must therefore be filled before this method is called, as both cell-press
  // handlers do.
  s.PopupMenu->popup(QCursor::pos());
}

void TKavoProcessScreens::Popup_Go(const QString& routine) {
  // Switch_Page_to_AP takes a selection kind and a value, the other routines a single text.
  // value() gives an empty string for an argument that is not there, so a short list is no error.
  KavoProcessPopupGo(Std.Selected_Process, routine, [this](const QString& r, const QStringList& a) {
    if (r == "Switch_Page_to_AP")
      F.Switch_Page_to_AP(a.value(0).toInt(), a.value(1));
    else
      F.Switch_Page(r, a.value(0));
  });
}

// ================================================================ All Processes

void TKavoProcessScreens::CreateAP() {
  // ap_ owns the list screen; AP is the plain pointer used everywhere else and is good only as
  // long as ap_ holds it.
  ap_ = std::make_unique<TKavoListScreen>(KavoApScreenDef(), F, this);
  AP = ap_.get();
  AP->Create();
  QWidget* page = AP->Page;
  // The list screen's name box, Name button, Rated and All records are not
  // this screen's: the selection is made in the Config panel.
  for (QWidget* w : std::initializer_list<QWidget*>{AP->RzComboBox_Name, AP->RzButton_Name, AP->CheckBox_Rated,
                                                    AP->RzCheckBox_AllRecs})
    w->hide();
  AP->Panel_Out->setToolTip("This will display green if any All Process I/O are outstanding");
  AP->Button_Config->setToolTip("Display the All Processes Config panel");
  const int top = 358;
  AP_RzPanel_Display = Named(F, PlainLabel(page), "AP_RzPanel_Display", 4, top, 300, 22);
  AP_RzPanel_Display->setText("All Processes");
  AP_RzPanel_Display->setToolTip("Display of current selection Criteria");
  AP_RzPanel_Display->setFrameShape(QFrame::Panel);
  AP_CheckBox_AutoUpdate = Named(F, new QCheckBox("AutoUpdate", page), "AP_CheckBox_AutoUpdate", 478, top, 96, 22);
  AP_CheckBox_AutoUpdate->setToolTip("Automatically request updates");
  AP_Button_Tree = Named(F, new QPushButton("Tree", page), "AP_Button_Tree", 580, top, 60, 22);
  AP_Button_Tree->setToolTip("Display Process Tree");
  // Stays off until Process_AP has a finished answer; AfterClear turns it off again.
  AP_Button_Tree->setEnabled(false);

  // The Config panel.
  QFrame* cp = AP->RzPanel_Config;
  cp->setGeometry(300, 60, 420, 290);
  cp->setToolTip("Get all processes or limited subset");
  // The list screen's own buttons are moved to suit the panel's new size: 392 + 24 = 416 leaves 4
  // of the 420 at the right.
  AP->RzButton_Exit->setGeometry(392, 2, 24, 20);
  AP->RzButton_Close->setGeometry(340, 258, 70, 24);
  AP_RzButton_Request = Named(F, new QPushButton("Request", cp), "AP_RzButton_Request", 260, 258, 70, 24);
  AP_RzButton_Request->setToolTip("Click to Request");
  AP_RzRadioButton_ALL = Named(F, new QRadioButton("All Processes", cp), "AP_RzRadioButton_ALL", 10, 26, 200, 20);
  AP_RzRadioButton_ALL->setToolTip("Retrieve all processes");
  // This button is driven by code instead of a group: AP_RzRadioButton_ALLClick ticks it, and a
  // press on any limit or type button unticks it.
  AP_RzRadioButton_ALL->setAutoExclusive(false);
  auto* limit = Named(F, new QGroupBox("Limit returned processes to Single", cp), "AP_RzGroupBox_Limit", 10, 50, 400,
                      84);
  // B is the address of the member that receives the new button, so one loop can both create the
  // six buttons and set their pointers.
  struct R {
    QRadioButton** B;
    const char *Name, *Text;
    int L, T;
  };
  const R limits[] = {{&AP_RzRadioButton_CPU, "AP_RzRadioButton_CPU", "CPU", 8, 20},
                      {&AP_RzRadioButton_HomeTerm, "AP_RzRadioButton_HomeTerm", "HomeTerm", 8, 42},
                      {&AP_RzRadioButton_User, "AP_RzRadioButton_User", "UserID/UserName", 130, 20},
                      {&AP_RzRadioButton_Object, "AP_RzRadioButton_Object", "Object name", 130, 42},
                      {&AP_RzRadioButton_Ancestor, "AP_RzRadioButton_Ancestor", "Ancestor", 270, 20},
                      {&AP_RzRadioButton_PName, "AP_RzRadioButton_PName", "Process Name", 270, 42}};
  // The limits and the types have separate groups, so one of each can be chosen together, such as
  // one CPU and OSS only.
  AP_LimitGroup = new QButtonGroup(cp);
  AP_LimitGroup->setObjectName("AP_LimitGroup");
  for (const R& r : limits) {
    *r.B = Named(F, new QRadioButton(r.Text, limit), r.Name, r.L, r.T, 124, 20);
    AP_LimitGroup->addButton(*r.B);
  }
  AP_RzRadioButton_PName->setToolTip("Limit to single Process Name or\r[\\sys.]cpu,pin");
  auto* idl = new QLabel("Element ID", cp);
  idl->setGeometry(10, 142, 80, 20);
  AP_RzComboBox_ID = Named(F, new QComboBox(cp), "AP_RzComboBox_ID", 90, 140, 280, 22);
  AP_RzComboBox_ID->setEditable(true);
  AP_RzComboBox_ID->setInsertPolicy(QComboBox::NoInsert);
  AP_RzComboBox_ID->setToolTip("Id of element type selected above \r(ie File name , CPU number or HomeTerm name)");
  // setEditText raises this signal again; the second call finds the text already in capitals and
  // stops. The cursor is saved and put back because setting the text moves it to the end, which
  // would disturb typing in the middle.
  connect(AP_RzComboBox_ID, &QComboBox::editTextChanged, this, [this](const QString& t) {
    if (t != t.toUpper()) {
      const int at = AP_RzComboBox_ID->lineEdit() ? AP_RzComboBox_ID->lineEdit()->cursorPosition() : 0;
      AP_RzComboBox_ID->setEditText(t.toUpper());
      if (AP_RzComboBox_ID->lineEdit()) AP_RzComboBox_ID->lineEdit()->setCursorPosition(at);
    }
  });
  AP_Button_Locate = Named(F, new QPushButton("...", cp), "AP_Button_Locate", 374, 140, 30, 22);
  AP_Button_Locate->setToolTip("Locate Files");
  auto* type = Named(F, new QGroupBox("Limit by Type", cp), "AP_RzGroupBox_limitType", 10, 172, 400, 76);
  AP_RzRadioButton_NSK = Named(F, new QRadioButton("Guardian NSK only", type), "AP_RzRadioButton_NSK", 8, 22, 180, 20);
  AP_RzRadioButton_OSS = Named(F, new QRadioButton("OSS only", type), "AP_RzRadioButton_OSS", 8, 46, 180, 20);
  AP_TypeGroup = new QButtonGroup(cp);
  AP_TypeGroup->setObjectName("AP_TypeGroup");
  AP_TypeGroup->addButton(AP_RzRadioButton_NSK);
  AP_TypeGroup->addButton(AP_RzRadioButton_OSS);
  AP_RzRadioButton_ALL->setChecked(true);

  // The window's File Locator: a file used there becomes the Element ID.
  connect(AP_Button_Locate, &QPushButton::clicked, this, [this] { KavoFileLocator(F).Open("File Locator", 0, 0); });

  // The Request button and its lamp send this screen's request.
  disconnect(AP->RzButton_Connect, &QPushButton::clicked, AP, nullptr);
  // One-valued rows: no Rated values to switch.
  disconnect(AP->CheckBox_Rated, &QCheckBox::toggled, AP, nullptr);
  // The list screen's own handler was disconnected above; with both connected, one press would run
  // two request paths.
  connect(AP->RzButton_Connect, &QPushButton::clicked, this, [this] { AP_RzButton_ConnectClick(); });
  AP->RzPanel_Connect->installEventFilter(this);
  connect(AP_RzButton_Request, &QPushButton::clicked, this, [this] { AP_RzButton_RequestClick(); });
  // The list screen's connection to this button is kept. Qt runs slots in the order they were
  // connected, so this one finds the panel already toggled.
  connect(AP->Button_Config, &QPushButton::clicked, this, [this] { AP_Button_ConfigClick(); });
  // clicked is used here, not toggled, so setChecked calls from code do not run these handlers.
  connect(AP_RzRadioButton_ALL, &QRadioButton::clicked, this, [this] { AP_RzRadioButton_ALLClick(); });
  for (QRadioButton* b : {AP_RzRadioButton_CPU, AP_RzRadioButton_HomeTerm, AP_RzRadioButton_User,
                          AP_RzRadioButton_Object, AP_RzRadioButton_Ancestor, AP_RzRadioButton_PName,
                          AP_RzRadioButton_NSK, AP_RzRadioButton_OSS})
    connect(b, &QRadioButton::clicked, this, [this, b] { AP_RzRadioButton_LimitClick(b); });
  // toggled also fires when code changes the box. Unticking it in Process_AP or AfterClear
  // therefore runs the handler as well, which deletes the slot.
  connect(AP_CheckBox_AutoUpdate, &QCheckBox::toggled, this, [this] { AP_CheckBox_AutoUpdateClick(); });
  connect(AP_Button_Tree, &QPushButton::clicked, this, [this] { AP_Button_TreeClick(); });
  AP->AfterClear = [this] {
    // Back to the starting selection: a single answer without refresh, and 25, which stands for no
    // type limit.
    Option = true;
    TypeLimit = 25;
    AP_RzRadioButton_ALL->setChecked(true);
    AP_RzRadioButton_ALLClick();
    if (AP_CheckBox_AutoUpdate->isChecked()) {
      // Written before the box is unticked, because the untick runs its handler and that adds the
      // "User Changed" line this text announces.
      F.Add_Actions_Trace("All-Process: Clear Screen Changed AutoUpdate OFF - user to follow");
      AP_CheckBox_AutoUpdate->setChecked(false);
    }
    AP_RzComboBox_ID->setEditText(QString());
    AP->RzPanel_Config->hide();
    AP_RzPanel_Display->setText("All Processes");
    AP_Button_Tree->setEnabled(false);
    AP->Connect_Button_State(0);
  };
  // The column numbers here must agree with AP_CellPress: 0 and 1 lead to the detail or the menu,
  // 69 to the path name.
  AP->HintRules = {
      {0, "HANDPOINTLR",
       "Process %O\n\n The name will be orange if any error occured\n  obtaining the information (i.e. a Device "
       "Info Failure)\n\nLeft-click to display Process Detail for this Process or\n           to display DiskFile "
       "Entity for this Disk\nRight-click to display Action Menu"},
      {1, "HANDPOINTLR",
       "Process %O\n\n The name will be orange if any error occured\n  obtaining the information (i.e. a Device "
       "Info Failure)\n\nLeft-click to display Process Detail for this Process or\n           to display DiskFile "
       "Entity for this Disk\nRight-click to display Action Menu"},
      {69, "HANDPOINTL", "Process %O\n\nLeft-click to display Fully expanded Path Name"},
  };
  AP->OnCellPress = [this](Qt::MouseButton b, int id, int row) { return AP_CellPress(b, id, row); };
}

void TKavoProcessScreens::AP_RzButton_ConnectClick() {
  // A press on the lamp panel reaches this method without going through the button, so the enabled
  // test is made by hand.
  if (!AP->RzButton_Connect->isEnabled()) return;
  Ctrl_def& c = F.CtrlOf("AP");
  // 1, 2.
  TypeLimit = AP_RzRadioButton_NSK->isChecked() ? 26 : AP_RzRadioButton_OSS->isChecked() ? 27 : 25;
  // The numbers 29 to 34 run without a gap in this order, and Request_AP uses them as an index
  // into its caption table.
  const std::pair<QRadioButton*, int> kinds[] = {{AP_RzRadioButton_CPU, 29},    {AP_RzRadioButton_HomeTerm, 30},
                                                 {AP_RzRadioButton_User, 31},   {AP_RzRadioButton_Object, 32},
                                                 {AP_RzRadioButton_Ancestor, 33}, {AP_RzRadioButton_PName, 34}};
  // 28 means no limit: it stays when none of the six buttons is ticked, the value is then empty,
  // and Build_AP sets no limit flag for it.
  c.Code = 28;
  QString value;
  for (const auto& [b, k] : kinds)
    if (b->isChecked()) {
      c.Code = k;
      value = AP_RzComboBox_ID->currentText().trimmed();
      break;
    }
  // Index 0 has to exist before the assignment below, because writing through the operator on an
  // empty list is not allowed.
  if (c.Items.isEmpty()) c.Items << QString();
  c.Items[0] = value;
  // 3.
  static const char* kLog[] = {"All-Process: User Requested Update", "All-Process: User Paused Updates",
                               "All-Process: User Resumed Updates"};
  // The state picks the text: 0 update, 1 pause, 2 resume. The clamp keeps any other state inside
  // the table.
  F.Add_Actions_Trace(kLog[std::clamp(c.State, 0, 2)]);
  // 4.
  AP->RzPanel_Config->hide();
  Status(AP->Panel_Status, QString(), false);
  // Request_AP reads c.Code and c.Items when this callback runs, so the selection must be stored
  // in c by now.
  F.RzButton_ConnectClick(c, [this] { Request_AP(); }, [this](int s) { AP->Connect_Button_State(s); });
}

void TKavoProcessScreens::AP_RzButton_RequestClick() {
  AP->RzPanel_Config->hide();
  // The element ID is saved by this button only; AP_RzButton_ConnectClick, which the page's own
  // Request button also uses, does not save it.
  F.UT_Save_Item_NoWild(AP_RzComboBox_ID, true);
  AP_RzButton_ConnectClick();
}

void TKavoProcessScreens::AP_Button_ConfigClick() {
  // The list screen has toggled the panel; the tree panels go.
  AP_RzPanel_Tree->hide();
  AP_RzPanel_Descendant->hide();
}

void TKavoProcessScreens::AP_RzRadioButton_ALLClick() {
  for (QButtonGroup* group : {AP_LimitGroup, AP_TypeGroup}) {
    // An exclusive group refuses to untick its checked button, so the rule is lifted while all are
    // cleared and restored afterwards.
    group->setExclusive(false);
    for (QAbstractButton* b : group->buttons()) b->setChecked(false);
    group->setExclusive(true);
  }
  // The button is not auto-exclusive, so a click on it while ticked has just unticked it; this
  // sets it again.
  AP_RzRadioButton_ALL->setChecked(true);
  AP_RzComboBox_ID->setEditText(QString());
}

void TKavoProcessScreens::AP_RzRadioButton_LimitClick(QRadioButton*) { AP_RzRadioButton_ALL->setChecked(false); }

void TKavoProcessScreens::AP_CheckBox_AutoUpdateClick() {
  const bool on = AP_CheckBox_AutoUpdate->isChecked();
  // Option true means one answer per request: Request_AP then passes a refresh time of 0,
  // otherwise AutoUpdateMs.
  Option = !on;
  F.Add_Actions_Trace(on ? "All-Process: User Changed AutoUpdate ON" : "All-Process: User Changed AutoUpdate OFF");
  if (on) {
    AP_RzButton_ConnectClick();
  } else {
    // Turning it off drops the slot, which ends the refreshes, and the button goes back to its
    // idle state.
    F.Session().MsgCtrl().UT_MsgCtrl_Delete(F.CtrlOf("AP").Id);
    AP->Connect_Button_State(0);
  }
}

// Writes two independent selections, the type limit and the element limit, each as a 'T' flag with
// its value in the bytes behind it. With neither set the request is for all processes.
QByteArray TKavoProcessScreens::Build_AP(const QString& id) const {
  QByteArray m = UT_Init_Msg(410, 217);
  Put(m, 45, 20, id);
  if (TypeLimit == 26 || TypeLimit == 27) {
    m[387] = 'T';
    m[388] = TypeLimit == 26 ? '1' : '2';
  }
  const Ctrl_def& c = F.CtrlOf("AP");
  // value(0) gives an empty string while no request has filled Items yet.
  const QString v = c.Items.value(0).trimmed();
  // The flag and the field of each kind.
  struct K {
    int Kind, Flag, Width;
  };
  // Each value starts one byte after its flag, and the next field's flag follows directly: kind 29
  // puts 'T' at 200 and the CPU in 201 to 205, and kind 30 has its flag at 206. Kind 35 has no
  // radio button and uses the same bytes as 33; only the caption tells them apart.
  static const K kinds[] = {{29, 200, 5},  {30, 206, 47}, {31, 254, 47}, {32, 302, 47},
                            {33, 350, 18}, {34, 369, 17}, {35, 350, 18}};
  for (const K& k : kinds)
    if (c.Code == k.Kind) {
      m[k.Flag] = 'T';
      Put(m, k.Flag + 1, k.Width, v);
    }
  m[409] = '<';
  return m;
}

void TKavoProcessScreens::Request_AP() {
  TKavoMsgCtrl& mc = F.Session().MsgCtrl();
  Ctrl_def& c = F.CtrlOf("AP");
  // The previous slot is released while its id is still known, because the next statement replaces
  // it.
  mc.UT_MsgCtrl_Delete(c.Id);
  c.Id = mc.UT_MsgCtrl_Add(AP->Panel_Out, AP->Panel_Status, false, Option ? 0 : F.Settings.AutoUpdateMs, false,
                           [this](const QByteArray& b) { Process_AP(b); });
  // The grid is made at the first request and kept after that. It has to exist before the message
  // goes out, since Process_AP ignores a reply that finds no grid.
  if (!AP->Grid()) F.UT_KavoGrid_Create("AP");
  static const char* kType[] = {"NSK/OSS ", "NSK only ", "OSS only "};
  static const char* kKind[] = {"Single CPU = ",         "Single HomeTerm = ",     "Single UserID/UserName = ",
                                "Single Object Name = ", "Single Ancestor = ",      "Single Process Name = ",
                                "Process Descendants = "};
  // The caption is the type followed by the limit. TypeLimit 26 with kind 31 gives "NSK only
  // Single UserID/UserName = " and the value, because 31 - 29 = 2 is the third entry. The range
  // test below keeps kind 28 out of the table.
  QString caption = kType[TypeLimit == 26 ? 1 : TypeLimit == 27 ? 2 : 0];
  if (c.Code >= 29 && c.Code <= 35)
    caption += kKind[c.Code - 29] + c.Items.value(0).trimmed();
  else
    caption += "All Processes";
  AP_RzPanel_Display->setText(caption);
  ++AP->Requests;
  mc.UT_MsgCtrl_Send_Msg(Build_AP(c.Id));
  AP->Connect_Button_State(1);
}

void TKavoProcessScreens::Process_AP(const QByteArray& block) {
  // One answer comes as several blocks: the first empties the store, each record block is added to
  // it, and the closing block displays the whole. An error block ends the exchange at once.
  const QByteArray rec = UT_LoadLocalBuffer(block, L217::LENGTH);
  TFrKavoGrid* g = AP->Grid();
  if (!g) return;
  // 1.
  if (rec[kavo::kHdrErrorIndicator] == '2') {
    g->CountsClear();
    // An error that answers the request (a selection nothing matches, a bad
    // value): the rows of the previous answer are none of its answer.
    if (rec[kavo::kHdrFirstResponse] == 'T') {
      g->ClearmData();
      g->Grid->ClearData();
      g->Grid->Repaint();
    }
    AP->Connect_Button_State(0);
    // Unticking runs AP_CheckBox_AutoUpdateClick, which deletes the slot, so a failed request is
    // not repeated at each refresh.
    if (AP_CheckBox_AutoUpdate->isChecked()) AP_CheckBox_AutoUpdate->setChecked(false);
    F.Add_Actions_Trace("All-Process: AutoUpdate unchecked - Socket non-fatal error");
    return;
  }
  // 2.
  if (rec[kavo::kHdrFirstResponse] == 'T') {
    g->CountsCollecting();
    // Emptied at the first block only. Doing it for each block would leave just the last record;
    // not doing it would add a refresh to the rows of the answer before.
    g->ClearmData();
  }
  // 3.
  if (rec[kavo::kHdrFlagStream] == '2') {
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(F.Session().UT_TandemTime());
    Status(AP->Panel_Status, " data collected " + now.toString("yyyy/MM/dd hh:mm:ss"), false);
    // A closing block with nothing stored means the selection matched no process, and the counts
    // say so.
    if (g->Grid->mData()->RecordCount() <= 0) g->CountsNoneFound();
    AP_Button_Tree->setEnabled(true);
    Display_AP_KavoGrid();
    // A single request is finished here and the button returns to idle. With AutoUpdate on it
    // keeps its running state for the next refresh.
    if (Option) AP->Connect_Button_State(0);
    return;
  }
  // 4.
  F.Views().UT_KavoGrid_SaveRecord(g, rec);
}

void TKavoProcessScreens::Display_AP_KavoGrid() {
  // Keeps the Config panel from being opened while the grid is filled.
  AP->Button_Config->setEnabled(false);
  AP->Display_KavoGrid();
  AP->Button_Config->setEnabled(true);
}

void TKavoProcessScreens::Clear_Screen_AP() { AP->Clear_Screen(); }

// Handles a press on a row and returns true on every path, also when the press leads to nothing.
// The path-name column is dealt with first, so it does not need a filled first column.
bool TKavoProcessScreens::AP_CellPress(Qt::MouseButton b, int id, int row) {
  TFrKavoGrid* f = AP->Grid();
  // 1.
  if (b == Qt::LeftButton && id == 69) {
    if (Files) Files->Show_OSSPath(*AP, row, 69, 27, 70);
    return true;
  }
  // 2.
  const QString cpupin = AP->CellText(row, 0).replace(QChar(0xA0), ' ').trimmed();
  // Hard spaces were turned into ordinary ones before the trim, so a cell holding only those
  // counts as blank and its row is ignored.
  if (cpupin.isEmpty()) return true;
  // Popup_Row is a static member, one value for all list screens, so it always names the row
  // pressed last.
  TKavoListScreen::Popup_Row = row;
  // OrigCol translates the pressed column to its original number, and only the first two original
  // columns react.
  const int shown = f->Grid->OrigCol(id);
  if (shown != 0 && shown != 1) return true;
  QString name = AP->CellText(row, 1);
  // For an unnamed process and for these three names the text of column 0 is used instead, so the
  // following screen asks for the very process that was pressed.
  if (name.isEmpty() || name == "$MONITOR" || name == "$VIRTUAL" || name == "$MSENGER") name = cpupin;
  bool ok = false;
  const int pri = AP->CellText(row, 5).toInt(&ok);
  // The pressed record's own fields.
  Std.Selected_Process = {name,
                          cpupin.left(2),
                          AP->CellText(row, 48),
                          AP->CellText(row, 34),
                          AP->CellText(row, 27),
                          AP->CellText(row, 38),
                          ok ? pri : 0};
  F.History_Save_Page(false);
  // 3.
  const int dt = AP->CellText(row, 71).toInt();
  // The same device types as in Process Detail: 2 goes to that screen or the process menu, 3 to
  // DiskFile Entity or the disk menu. Blank text reads as 0 and opens nothing.
  if (dt == 2) {
    if (b == Qt::LeftButton)
      F.Switch_Page("Switch_Page_to_MP", name);
    else
      Popup(*AP, name, int(TKavoPopupRow::Process));
  } else if (dt == 3) {
    if (b == Qt::LeftButton)
      F.Switch_Page("Switch_Page_to_DF", name);
    else
      Popup(*AP, name, int(TKavoPopupRow::DiskAll));
  }
  return true;
}


// ================================================================ Process Entity

void TKavoProcessScreens::CreatePE() {
  // The same ownership as for AP: pe_ keeps the object alive, PE is the pointer used by the rest.
  pe_ = std::make_unique<TKavoListScreen>(KavoPeScreenDef(), F, this);
  PE = pe_.get();
  PE->Create();
  // The Rated box of this screen carries its own name.
  Named(F, PE->CheckBox_Rated, "PE_RzCheckBox_Rated", PE->CheckBox_Rated->x(), PE->CheckBox_Rated->y(),
        PE->CheckBox_Rated->width(), PE->CheckBox_Rated->height());
  PE->CheckBox_Rated->setToolTip("Checked: Display values in number/second\rNot Checked : Display values as raw count");
  PE->RzButton_Name->setToolTip("Set/Get List of Processes to measure");
  // The name button keeps the place the list row gives it (as wide as its
  // caption, the rest of the row after it).
  PE->BodyOptions = [this](QByteArray& m) {
    // 666 bytes: All records at [203], the names at [223..622].
    m.replace(200, 465, QByteArray(465, ' '));
    // The blanking above covers 200 to 664 (200 + 465 = 665), so the last of the 666 bytes keeps
    // what it had. The fields must be written after it or they would be wiped.
    m[203] = PE->All_Recs ? 'T' : 'F';
    Put(m, 223, 400, PE->Name);
  };
  // With an empty name the Request button does nothing.
  disconnect(PE->RzButton_Connect, &QPushButton::clicked, PE, nullptr);
  // Replaces the list screen's direct connection, so the name is tested before
  // RzButton_ConnectClick is reached.
  connect(PE->RzButton_Connect, &QPushButton::clicked, this, [this] {
    if (PE->RzComboBox_Name->currentText().trimmed().isEmpty()) return;
    PE->RzButton_ConnectClick();
  });
  PE->RzPanel_Connect->installEventFilter(this);
  if (Files) {
    // Set only when there is a files screen, because its NameEditor does the work; the hooks would
    // otherwise reach through a null pointer.
    PE->OpenNameEditor = [this](TKavoListScreen& s) { Files->NameEditor->Open(s); };
    PE->HideNameEditor = [this] { Files->NameEditor->Hide(); };
  }
  PE->AfterClear = [this] {
    // The grid may not exist yet when the screen is cleared, hence the test.
    if (TFrKavoGrid* g = PE->Grid()) g->SortAscending(0);
  };
  // A press on the name always opens Process Detail (also for a disk
  // process), and the hint says so.
  PE->HintRules = {
      {0, "HANDPOINTLR",
       "Process %O\n\nLeft-click to display Process Detail for this Process\nRight-click to display Action Menu"},
      {1, "HANDPOINTLR",
       "Process %O\n\nLeft-click to display Process Detail for this Process\nRight-click to display Action Menu"},
      {59, "HANDPOINTL", "Process %O\n\nLeft-click to display Fully expanded Path Name"},
  };
  PE->OnCellPress = [this](Qt::MouseButton b, int id, int row) { return PE_CellPress(b, id, row); };
}

// Follows the steps of AP_CellPress with this record's own column numbers: the path is 59, the
// priority 4 and the device type 81. Changing the order of the record's fields means changing
// these numbers as well.
bool TKavoProcessScreens::PE_CellPress(Qt::MouseButton b, int id, int row) {
  TFrKavoGrid* f = PE->Grid();
  if (b == Qt::LeftButton && id == 59) {
    if (Files) Files->Show_OSSPath(*PE, row, 59, 2, 83);
    return true;
  }
  const QString cpupin = PE->CellText(row, 0).replace(QChar(0xA0), ' ').trimmed();
  if (cpupin.isEmpty()) return true;
  TKavoListScreen::Popup_Row = row;
  const int shown = f->Grid->OrigCol(id);
  if (shown != 0 && shown != 1) return true;
  QString name = PE->CellText(row, 1);
  if (name.isEmpty() || name == "$MONITOR" || name == "$VIRTUAL" || name == "$MSENGER") name = cpupin;
  if (b == Qt::LeftButton) {
    if (id == 1) F.Switch_Page("Switch_Page_to_MP", name);
    // A left press ends here, so the selected process and the history are set only on the way to a
    // menu.
    return true;
  }
  bool ok = false;
  const int pri = PE->CellText(row, 4).toInt(&ok);
  Std.Selected_Process = {name,
                          cpupin.left(2),
                          PE->CellText(row, 53),
                          PE->CellText(row, 49),
                          PE->CellText(row, 2),
                          PE->CellText(row, 52),
                          ok ? pri : 0};
  F.History_Save_Page(false);
  const int dt = PE->CellText(row, 81).toInt();
  // Unlike in AP_CellPress, the device type decides only which menu opens; other types open none.
  if (dt == 2) Popup(*PE, name, int(TKavoPopupRow::Process));
  if (dt == 3) Popup(*PE, name, int(TKavoPopupRow::DiskAll));
  return true;
}


// ================================================================ install

TKavoProcessScreens* KavoProcessScreens_Install(TForm_KAVO& f, TKavoStdRequests& std_req, TKavoFilesScreens* files) {
  // The window is the parent, so Qt deletes the screen together with it and the caller must not
  // delete the returned pointer.
  auto* s = new TKavoProcessScreens(f, std_req, files, &f);
  f.InstallScreen("Processes", s);
  // These controls are created in the constructor, so the window can take their pointers only now.
  f.AP_CheckBox_AutoUpdate = s->AP_CheckBox_AutoUpdate;
  f.AP_RzComboBox_ID = s->AP_RzComboBox_ID;
  f.AP_RzRadioButton_ALL = s->AP_RzRadioButton_ALL;
  // The hook reads a screen's displays so far ("get AP_Screen kavoDisplays").
  for (TKavoListScreen* x : {s->AP, s->PE}) {
    // Starts at 0, so a read before the first display gets a number. Each DisplayDone then copies
    // the screen's own count.
    x->setProperty("kavoDisplays", 0);
    QObject::connect(x, &TKavoListScreen::DisplayDone, x, [x] { x->setProperty("kavoDisplays", x->Displays); });
  }
  // The hook: "treedump <tree>" answers the nodes in tree order, each line
  // a tab per level in front of its text, lines joined by "|"; "switchpage
  // <member> <text>" runs a drill-down switch as a screen's press does.
  KavoAutomation::AddCommand("treedump", [&f](const QStringList& a, QString* answer) {
    // The first word is the command itself, so the tree's name is at 1. An unknown name or a
    // control of another kind both end as null and give the error answer.
    auto* t = qobject_cast<QTreeWidget*>(f.FindControl(a.value(1)));
    if (!t) {
      *answer = "error no tree";
      return;
    }
    QStringList lines;
    // Called with null the helper gives the first node, then the one after the node passed in,
    // until it returns null.
    for (QTreeWidgetItem* i = KavoTreeNext(t, nullptr); i; i = KavoTreeNext(t, i)) {
      int depth = 0;
      // The level is counted through the parents: a node with two ancestors gets two tabs in front
      // of its text.
      for (QTreeWidgetItem* p = i->parent(); p; p = p->parent()) ++depth;
      lines << QString(depth, '\t') + i->text(0);
    }
    *answer = "ok " + lines.join('|');
  });
  KavoAutomation::AddCommand("switchpage", [&f](const QStringList& a, QString* answer) {
    const QString text = a.mid(2).join(' ');
    if (a.value(1) == "Switch_Page_to_AP") {
      // This switch takes a number first: "switchpage Switch_Page_to_AP 29 2" asks for kind 29
      // with the value 2. The value is everything from the fourth word on.
      f.Switch_Page_to_AP(a.value(2).toInt(), a.mid(3).join(' '));
      *answer = "ok";
      return;
    }
    // The history grids' drill-downs (from the charts' menus) belong to their screens.
    if (a.value(1) == "Switch_Page_To_HC" || a.value(1) == "Switch_Page_To_HD" || a.value(1) == "Switch_Page_To_HP") {
      // The last two letters of the member's name are the screen's code, for example HC.
      f.ScreenFor(a.value(1).right(2)).DrillDown(a.value(1), {text});
      *answer = "ok";
      return;
    }
    *answer = f.Switch_Page(a.value(1), text) ? "ok" : "error no such switch";
  });
  // "mhprinter <file.pdf>": ProcessH's listing goes to a printer that writes
  // that PDF file, its dialog always accepted.
  KavoAutomation::AddCommand("mhprinter", [s](const QStringList& a, QString* answer) {
    if (a.size() != 2) {
      *answer = "error usage: mhprinter <file.pdf>";
      return;
    }
    const QString path = a[1];
    // The path is captured by value because the argument list is gone by the time a listing is
    // printed. The replacement stays in force for later listings until the command is given again.
    s->AskPrinter = [path](QPrinter& p) {
      p.setOutputFormat(QPrinter::PdfFormat);
      p.setOutputFileName(path);
      return true;
    };
    *answer = "ok";
  });
  return s;
}
