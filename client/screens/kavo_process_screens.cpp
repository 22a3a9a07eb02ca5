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
#include "client/screens/kavo_screen_controls.h"
#include "client/net/kavo_lib.h"
#include "client/net/kavo_msgctrl.h"
#include "client/net/kavo_util.h"
#include "client/platform/kavo_ini.h"
#include "client/screens/kavo_files_screens.h"
#include "client/screens/kavo_process_actions.h"
#include "client/screens/kavo_std_requests.h"
#include "client/views/kavo_views.h"
#include "client/screens/kavo_file_locator.h"
#include "server/wire/layouts/wire_layouts.h"

namespace {

const char kStatusHint[] = "This section will display detail about any error that occurs on this page";
const char kPeHint[] =
    "Format: $proc1 ! $* (cpu)\nUp to 20 process names; the processes of one CPU are written as $* followed by "
    "the CPU number in parentheses (e.g. $* (2))\nAdd extra space-separated names with \"+\"\nExclude names with "
    "\"-\"";

QString Field(const QByteArray& rec, int off, int w) { return QString::fromLatin1(rec.mid(off, w)); }
QString Trim(const QByteArray& rec, int off, int w) { return Field(rec, off, w).trimmed(); }
// Text from a reply shown as it stands: control characters become blanks.
QString Plain(QString s) {
  for (QChar& c : s)
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = ' ';
  return s;
}
using kavo_screens::Put;

using kavo_screens::Named;

QLabel* PlainLabel(QWidget* parent) {
  auto* l = new QLabel(parent);
  l->setTextFormat(Qt::PlainText);
  return l;
}

const std::pair<const char*, TColor> kColours[] = {
    {"Button Face", clBtnFace}, {"Window Text", clWindowText}, {"Window", clWindow}, {"Black", clBlack},
    {"White", clWhite},         {"Navy", 0x800000},            {"Yellow", clYellow}, {"Lime", clLime},
    {"Aqua", clAqua},           {"Silver", clSilver},          {"Red", clRed},       {"Blue", clBlue},
};

void SetColourBox(QComboBox* box, int value) {
  int i = box->findData(value);
  if (i < 0) {
    box->addItem(KavoColorToText(value), value);
    i = box->count() - 1;
  }
  box->setCurrentIndex(i);
}

}  // namespace

void KavoShrinkToFit(QLabel* label, int size) {
  QFont f = label->font();
  f.setPointSize(size);
  const QString t = label->text();
  while (size > 6 && QFontMetrics(f).horizontalAdvance(t) > label->width() - 2) f.setPointSize(--size);
  while (size > 6 && QFontMetrics(f).height() > label->height() - 2) f.setPointSize(--size);
  label->setFont(f);
}

const KavoListScreenDef& KavoApScreenDef() {
  static const KavoListScreenDef d = {"AP", "All Processes", 15, 217, 410, "", false, 2310, "", "",
                                      "All Processes Config Options", "", "Process_TabSheet_AP", "", false, false};
  return d;
}

const KavoListScreenDef& KavoPeScreenDef() {
  static const KavoListScreenDef d = {"PE", "Process Entity", 18, 325, 666, " $*", true, 3784, "Process Name",
                                      kPeHint, "Process Entity Config", "Include or Exclude Process Names",
                                      "Process_TabSheet_PE", "", false, true};
  return d;
}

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
  QPalette pal = panel->palette();
  pal.setColor(QPalette::WindowText, error ? QColor(Qt::red) : QPalette().color(QPalette::WindowText));
  panel->setPalette(pal);
  panel->setText(text);
  panel->setToolTip(text.trimmed().isEmpty() ? QString(kStatusHint) : kStatusHint + QString("\n\n") + text.trimmed());
}

void TKavoProcessScreens::Lamp(QLabel* out, bool) {
  out->setAutoFillBackground(false);
  out->setPalette(QPalette());
}

// ---------------------------------------------------------------- screen interface

void TKavoProcessScreens::Leave(int page) {
  if (page == 15) {
    AP->RzPanel_Config->hide();
    AP_RzPanel_Tree->hide();
  } else if (page == 18) {
    PE->RzPanel_Config->hide();
  } else if (page == 19) {
    PG_RzPanel_Config->hide();
  }
  if (Files) Files->OSSPath_RzPanel->hide();
}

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
    F.Session().MsgCtrl().UT_MsgCtrl_Delete(F.CtrlOf("MH").Id);
    Clear_Screen_MH();
  }
  if (code == "PG") {
    TKavoMsgCtrl& mc = F.Session().MsgCtrl();
    mc.UT_MsgCtrl_Delete(F.CtrlOf("PG").Id);
    mc.UT_MsgCtrl_Delete(PG2_Id);
    Clear_Screen_PG();
  }
}

void TKavoProcessScreens::DrillDown(const QString& member, const QStringList&) {
  // The name box holds the name; the drill-down presses the Request button
  // through the window, which takes the screen's fields as its button does.
  if (member == "Switch_Page_to_PE") {
    PE->PrepareRequest();
  } else if (member == "Switch_Page_to_MH") {
    MH_Name = MH_RzComboBox_Name->currentText().trimmed();
    MH_RzButton_Connect->setEnabled(!MH_Name.isEmpty());
  } else if (member == "Switch_Page_to_PG") {
    PG_Name = PG_RzComboBox_Name->currentText().trimmed();
    PG_Scroll = ' ';
    PG_RzButton_Connect->setEnabled(!PG_Name.isEmpty());
  }
}

bool TKavoProcessScreens::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::MouseButtonPress) {
    auto* w = qobject_cast<QWidget*>(o);
    if (w && !w->isEnabled()) return QObject::eventFilter(o, e);
    if (o == AP->RzPanel_Connect) {
      AP_RzButton_ConnectClick();
      return true;
    }
    if (o == PE->RzPanel_Connect) {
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
  const auto items = KavoPrepareProcessPopup(
      s.PopupMenu, name, TKavoPopupRow(kind), Std.VadAru(), false, [this](const QString& r) { Popup_Go(r); },
      [this](int action) {
        if (Std.Actions) Std.Actions->Open_Action(action);
      });
  for (QAction* a : items) F.RegisterControl(a);
  s.PopupMenu->popup(QCursor::pos());
}

void TKavoProcessScreens::Popup_Go(const QString& routine) {
  KavoProcessPopupGo(Std.Selected_Process, routine, [this](const QString& r, const QStringList& a) {
    if (r == "Switch_Page_to_AP")
      F.Switch_Page_to_AP(a.value(0).toInt(), a.value(1));
    else
      F.Switch_Page(r, a.value(0));
  });
}

// ================================================================ All Processes

void TKavoProcessScreens::CreateAP() {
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
  AP_Button_Tree->setEnabled(false);

  // The Config panel.
  QFrame* cp = AP->RzPanel_Config;
  cp->setGeometry(300, 60, 420, 290);
  cp->setToolTip("Get all processes or limited subset");
  AP->RzButton_Exit->setGeometry(392, 2, 24, 20);
  AP->RzButton_Close->setGeometry(340, 258, 70, 24);
  AP_RzButton_Request = Named(F, new QPushButton("Request", cp), "AP_RzButton_Request", 260, 258, 70, 24);
  AP_RzButton_Request->setToolTip("Click to Request");
  AP_RzRadioButton_ALL = Named(F, new QRadioButton("All Processes", cp), "AP_RzRadioButton_ALL", 10, 26, 200, 20);
  AP_RzRadioButton_ALL->setToolTip("Retrieve all processes");
  AP_RzRadioButton_ALL->setAutoExclusive(false);
  auto* limit = Named(F, new QGroupBox("Limit returned processes to Single", cp), "AP_RzGroupBox_Limit", 10, 50, 400,
                      84);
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
  auto* limit_group = new QButtonGroup(cp);
  limit_group->setObjectName("AP_LimitGroup");
  for (const R& r : limits) {
    *r.B = Named(F, new QRadioButton(r.Text, limit), r.Name, r.L, r.T, 124, 20);
    limit_group->addButton(*r.B);
  }
  AP_RzRadioButton_PName->setToolTip("Limit to single Process Name or\r[\\sys.]cpu,pin");
  auto* idl = new QLabel("Element ID", cp);
  idl->setGeometry(10, 142, 80, 20);
  AP_RzComboBox_ID = Named(F, new QComboBox(cp), "AP_RzComboBox_ID", 90, 140, 280, 22);
  AP_RzComboBox_ID->setEditable(true);
  AP_RzComboBox_ID->setInsertPolicy(QComboBox::NoInsert);
  AP_RzComboBox_ID->setToolTip("Id of element type selected above \r(ie File name , CPU number or HomeTerm name)");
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
  auto* type_group = new QButtonGroup(cp);
  type_group->setObjectName("AP_TypeGroup");
  type_group->addButton(AP_RzRadioButton_NSK);
  type_group->addButton(AP_RzRadioButton_OSS);
  AP_RzRadioButton_ALL->setChecked(true);

  // The window's File Locator: a file used there becomes the Element ID.
  connect(AP_Button_Locate, &QPushButton::clicked, this, [this] { KavoFileLocator(F).Open("File Locator", 0, 0); });

  // The Request button and its lamp send this screen's request.
  disconnect(AP->RzButton_Connect, &QPushButton::clicked, AP, nullptr);
  // One-valued rows: no Rated values to switch.
  disconnect(AP->CheckBox_Rated, &QCheckBox::toggled, AP, nullptr);
  connect(AP->RzButton_Connect, &QPushButton::clicked, this, [this] { AP_RzButton_ConnectClick(); });
  AP->RzPanel_Connect->installEventFilter(this);
  connect(AP_RzButton_Request, &QPushButton::clicked, this, [this] { AP_RzButton_RequestClick(); });
  connect(AP->Button_Config, &QPushButton::clicked, this, [this] { AP_Button_ConfigClick(); });
  connect(AP_RzRadioButton_ALL, &QRadioButton::clicked, this, [this] { AP_RzRadioButton_ALLClick(); });
  for (QRadioButton* b : {AP_RzRadioButton_CPU, AP_RzRadioButton_HomeTerm, AP_RzRadioButton_User,
                          AP_RzRadioButton_Object, AP_RzRadioButton_Ancestor, AP_RzRadioButton_PName,
                          AP_RzRadioButton_NSK, AP_RzRadioButton_OSS})
    connect(b, &QRadioButton::clicked, this, [this, b] { AP_RzRadioButton_LimitClick(b); });
  connect(AP_CheckBox_AutoUpdate, &QCheckBox::toggled, this, [this] { AP_CheckBox_AutoUpdateClick(); });
  connect(AP_Button_Tree, &QPushButton::clicked, this, [this] { AP_Button_TreeClick(); });
  AP->AfterClear = [this] {
    Option = true;
    TypeLimit = 25;
    AP_RzRadioButton_ALL->setChecked(true);
    AP_RzRadioButton_ALLClick();
    if (AP_CheckBox_AutoUpdate->isChecked()) {
      F.Add_Actions_Trace("All-Process: Clear Screen Changed AutoUpdate OFF - user to follow");
      AP_CheckBox_AutoUpdate->setChecked(false);
    }
    AP_RzComboBox_ID->setEditText(QString());
    AP->RzPanel_Config->hide();
    AP_RzPanel_Display->setText("All Processes");
    AP_Button_Tree->setEnabled(false);
    AP->Connect_Button_State(0);
  };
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
  if (!AP->RzButton_Connect->isEnabled()) return;
  Ctrl_def& c = F.CtrlOf("AP");
  // 1, 2.
  TypeLimit = AP_RzRadioButton_NSK->isChecked() ? 26 : AP_RzRadioButton_OSS->isChecked() ? 27 : 25;
  const std::pair<QRadioButton*, int> kinds[] = {{AP_RzRadioButton_CPU, 29},    {AP_RzRadioButton_HomeTerm, 30},
                                                 {AP_RzRadioButton_User, 31},   {AP_RzRadioButton_Object, 32},
                                                 {AP_RzRadioButton_Ancestor, 33}, {AP_RzRadioButton_PName, 34}};
  c.Code = 28;
  QString value;
  for (const auto& [b, k] : kinds)
    if (b->isChecked()) {
      c.Code = k;
      value = AP_RzComboBox_ID->currentText().trimmed();
      break;
    }
  if (c.Items.isEmpty()) c.Items << QString();
  c.Items[0] = value;
  // 3.
  static const char* kLog[] = {"All-Process: User Requested Update", "All-Process: User Paused Updates",
                               "All-Process: User Resumed Updates"};
  F.Add_Actions_Trace(kLog[std::clamp(c.State, 0, 2)]);
  // 4.
  AP->RzPanel_Config->hide();
  Status(AP->Panel_Status, QString(), false);
  F.RzButton_ConnectClick(c, [this] { Request_AP(); }, [this](int s) { AP->Connect_Button_State(s); });
}

void TKavoProcessScreens::AP_RzButton_RequestClick() {
  AP->RzPanel_Config->hide();
  F.UT_Save_Item_NoWild(AP_RzComboBox_ID, true);
  AP_RzButton_ConnectClick();
}

void TKavoProcessScreens::AP_Button_ConfigClick() {
  // The list screen has toggled the panel; the tree panels go.
  AP_RzPanel_Tree->hide();
  AP_RzPanel_Descendant->hide();
}

void TKavoProcessScreens::AP_RzRadioButton_ALLClick() {
  for (const char* g : {"AP_LimitGroup", "AP_TypeGroup"}) {
    auto* group = AP->RzPanel_Config->findChild<QButtonGroup*>(g);
    group->setExclusive(false);
    for (QAbstractButton* b : group->buttons()) b->setChecked(false);
    group->setExclusive(true);
  }
  AP_RzRadioButton_ALL->setChecked(true);
  AP_RzComboBox_ID->setEditText(QString());
}

void TKavoProcessScreens::AP_RzRadioButton_LimitClick(QRadioButton*) { AP_RzRadioButton_ALL->setChecked(false); }

void TKavoProcessScreens::AP_CheckBox_AutoUpdateClick() {
  const bool on = AP_CheckBox_AutoUpdate->isChecked();
  Option = !on;
  F.Add_Actions_Trace(on ? "All-Process: User Changed AutoUpdate ON" : "All-Process: User Changed AutoUpdate OFF");
  if (on) {
    AP_RzButton_ConnectClick();
  } else {
    F.Session().MsgCtrl().UT_MsgCtrl_Delete(F.CtrlOf("AP").Id);
    AP->Connect_Button_State(0);
  }
}

QByteArray TKavoProcessScreens::Build_AP(const QString& id) const {
  QByteArray m = UT_Init_Msg(410, 217);
  Put(m, 45, 20, id);
  if (TypeLimit == 26 || TypeLimit == 27) {
    m[387] = 'T';
    m[388] = TypeLimit == 26 ? '1' : '2';
  }
  const Ctrl_def& c = F.CtrlOf("AP");
  const QString v = c.Items.value(0).trimmed();
  // The flag and the field of each kind.
  struct K {
    int Kind, Flag, Width;
  };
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
  mc.UT_MsgCtrl_Delete(c.Id);
  c.Id = mc.UT_MsgCtrl_Add(AP->Panel_Out, AP->Panel_Status, false, Option ? 0 : F.Settings.AutoUpdateMs, false,
                           [this](const QByteArray& b) { Process_AP(b); });
  if (!AP->Grid()) F.UT_KavoGrid_Create("AP");
  static const char* kType[] = {"NSK/OSS ", "NSK only ", "OSS only "};
  static const char* kKind[] = {"Single CPU = ",         "Single HomeTerm = ",     "Single UserID/UserName = ",
                                "Single Object Name = ", "Single Ancestor = ",      "Single Process Name = ",
                                "Process Descendants = "};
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
  const QByteArray rec = UT_LoadLocalBuffer(block, L217::LENGTH);
  TFrKavoGrid* g = AP->Grid();
  if (!g) return;
  // 1.
  if (rec[44] == '2') {
    g->CountsClear();
    // An error that answers the request (a selection nothing matches, a bad
    // value): the rows of the previous answer are none of its answer.
    if (rec[37] == 'T') {
      g->ClearmData();
      g->Grid->ClearData();
      g->Grid->Repaint();
    }
    AP->Connect_Button_State(0);
    if (AP_CheckBox_AutoUpdate->isChecked()) AP_CheckBox_AutoUpdate->setChecked(false);
    F.Add_Actions_Trace("All-Process: AutoUpdate unchecked - Socket non-fatal error");
    return;
  }
  // 2.
  if (rec[37] == 'T') {
    g->CountsCollecting();
    g->ClearmData();
  }
  // 3.
  if (rec[35] == '2') {
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(F.Session().UT_TandemTime());
    Status(AP->Panel_Status, " data collected " + now.toString("yyyy/MM/dd hh:mm:ss"), false);
    if (g->Grid->mData()->RecordCount() <= 0) g->CountsNoneFound();
    AP_Button_Tree->setEnabled(true);
    Display_AP_KavoGrid();
    if (Option) AP->Connect_Button_State(0);
    return;
  }
  // 4.
  F.Views().UT_KavoGrid_SaveRecord(g, rec);
}

void TKavoProcessScreens::Display_AP_KavoGrid() {
  AP->Button_Config->setEnabled(false);
  AP->Display_KavoGrid();
  AP->Button_Config->setEnabled(true);
}

void TKavoProcessScreens::Clear_Screen_AP() { AP->Clear_Screen(); }

bool TKavoProcessScreens::AP_CellPress(Qt::MouseButton b, int id, int row) {
  TFrKavoGrid* f = AP->Grid();
  // 1.
  if (b == Qt::LeftButton && id == 69) {
    if (Files) Files->Show_OSSPath(*AP, row, 69, 27, 70);
    return true;
  }
  // 2.
  const QString cpupin = AP->CellText(row, 0).replace(QChar(0xA0), ' ').trimmed();
  if (cpupin.isEmpty()) return true;
  TKavoListScreen::Popup_Row = row;
  const int shown = f->Grid->OrigCol(id);
  if (shown != 0 && shown != 1) return true;
  QString name = AP->CellText(row, 1);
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

// ---------------------------------------------------------------- the trees

void TKavoProcessScreens::CreateTrees() {
  QWidget* page = AP->Page;
  AP_RzPanel_Tree = Named(F, new QFrame(page), "AP_RzPanel_Tree", 420, 150, 300, 200);
  AP_RzPanel_Tree->setFrameShape(QFrame::Panel);
  AP_RzPanel_Tree->setAutoFillBackground(true);
  AP_RzPanel_Tree->setToolTip("Display a Tree of processes based on the selected item");
  (new QLabel("Tree Display Selections", AP_RzPanel_Tree))->setGeometry(6, 4, 200, 18);
  struct R {
    QRadioButton** B;
    const char *Name, *Text;
  };
  const R radios[] = {{&AP_RzRadioButton_Tree_Descendant, "AP_RzRadioButton_Tree_Descendant", "Descendants"},
                      {&AP_RzRadioButton_Tree_Priority, "AP_RzRadioButton_Tree_Priority", "Current Priority"},
                      {&AP_RzRadioButton_Tree_HomeTerm, "AP_RzRadioButton_Tree_HomeTerm", "Home Terminal"},
                      {&AP_RzRadioButton_Tree_Object, "AP_RzRadioButton_Tree_Object", "Object Name"},
                      {&AP_RzRadioButton_Tree_User, "AP_RzRadioButton_Tree_User", "User ID"},
                      {&AP_RzRadioButton_Tree_Login, "AP_RzRadioButton_Tree_Login", "Login Name"}};
  int t = 26;
  for (const R& r : radios) {
    *r.B = Named(F, new QRadioButton(r.Text, AP_RzPanel_Tree), r.Name, 12, t, 180, 20);
    t += 24;
  }
  AP_RzRadioButton_Tree_Descendant->setToolTip("Display Descendants Tree");
  AP_RzRadioButton_Tree_Descendant->setChecked(true);
  AP_RzButton_Tree_Request =
      Named(F, new QPushButton("Request", AP_RzPanel_Tree), "AP_RzButton_Tree_Request", 200, 140, 90, 24);
  AP_RzButton_Tree_Exit = Named(F, new QPushButton("X", AP_RzPanel_Tree), "AP_RzButton_Tree_Exit", 272, 2, 24, 20);
  AP_RzButton_Tree_Close =
      Named(F, new QPushButton("Close", AP_RzPanel_Tree), "AP_RzButton_Tree_Close", 200, 170, 90, 24);
  AP_RzPanel_Tree->hide();

  AP_RzPanel_Descendant = Named(F, new QFrame(page), "AP_RzPanel_Descendant", 0, 0, 770, 350);
  AP_RzPanel_Descendant->setFrameShape(QFrame::Panel);
  AP_RzPanel_Descendant->setAutoFillBackground(true);
  AP_RzPanel_Descendant->setToolTip("Display Process Decendant Tree derived from data collected on All Process Screen");
  AP_RzPanel_Descendant_Caption = Named(F, PlainLabel(AP_RzPanel_Descendant), "AP_RzPanel_Descendant_Caption", 6, 2,
                                        700, 18);
  AP_RzPanel_Descendant_Caption->setText("Process Descendants Tree");
  AP_RzTreeView_Descendant = Named(F, new QTreeWidget(AP_RzPanel_Descendant), "AP_RzTreeView_Descendant", 4, 22, 762,
                                   294);
  AP_RzTreeView_Descendant->setHeaderHidden(true);
  AP_RzTreeView_Descendant->setIndentation(19);
  AP_RzTreeView_Descendant->setEditTriggers(QAbstractItemView::NoEditTriggers);
  AP_RzTreeView_Descendant->setUniformRowHeights(true);
  QFont mono("DejaVu Sans Mono");
  mono.setStyleHint(QFont::Monospace);
  AP_RzTreeView_Descendant->setFont(mono);
  AP_RzTreeView_Descendant->viewport()->installEventFilter(this);
  AP_RzEdit_Descendant_Find = Named(F, new QLineEdit(AP_RzPanel_Descendant), "AP_RzEdit_Descendant_Find", 4, 322, 160,
                                    22);
  AP_RzEdit_Descendant_Find->setToolTip("Find a key value");
  auto button = [&](QPushButton** b, const char* name, const char* text, int l, int w) {
    *b = Named(F, new QPushButton(text, AP_RzPanel_Descendant), name, l, 322, w, 22);
  };
  button(&AP_RzButton_Descendant_Find, "AP_RzButton_Descendant_Find", "Find", 168, 50);
  button(&AP_RzButton_Descendant_Next, "AP_RzButton_Descendant_Next", "Next", 220, 50);
  button(&AP_RzButton_Descendant_Expand, "AP_RzButton_Descendant_Expand", "+ Expand +", 330, 90);
  button(&AP_RzButton_Descendant_Collapse, "AP_RzButton_Descendant_Collapse", "- Collapse -", 424, 90);
  button(&AP_Button_Descendants_Export, "AP_Button_Descendants_Export", "Export", 520, 70);
  button(&AP_RzButton_Descendant_Close, "AP_RzButton_Descendant_Close", "Close", 680, 70);
  AP_RzButton_Descendant_Exit = Named(F, new QPushButton("X", AP_RzPanel_Descendant), "AP_RzButton_Descendant_Exit",
                                      742, 2, 24, 18);
  AP_RzButton_Descendant_Find->setEnabled(false);
  AP_RzButton_Descendant_Next->setEnabled(false);
  AP_Button_Descendants_Export->setToolTip("Export the Descendant Tree to a text file");
  connect(AP_Button_Descendants_Export, &QPushButton::clicked, this, [this] { AP_Button_Descendants_ExportClick(); });
  AP_RzLabel_DescendantNotFound = Named(F, PlainLabel(AP_RzPanel_Descendant), "AP_RzLabel_DescendantNotFound", 274,
                                        322, 54, 22);
  AP_RzLabel_DescendantNotFound->setText("Not Found");
  AP_RzLabel_DescendantNotFound->setToolTip("Process was not found");
  AP_RzLabel_DescendantNotFound->setStyleSheet("color: red");
  AP_RzLabel_DescendantNotFound->hide();
  AP_RzPanel_Descendant->hide();

  connect(AP_RzButton_Tree_Request, &QPushButton::clicked, this, [this] { AP_RzButton_Tree_RequestClick(); });
  connect(AP_RzButton_Tree_Exit, &QPushButton::clicked, AP_RzPanel_Tree, &QWidget::hide);
  connect(AP_RzButton_Tree_Close, &QPushButton::clicked, AP_RzPanel_Tree, &QWidget::hide);
  connect(AP_RzButton_Descendant_Exit, &QPushButton::clicked, AP_RzPanel_Descendant, &QWidget::hide);
  connect(AP_RzButton_Descendant_Close, &QPushButton::clicked, AP_RzPanel_Descendant, &QWidget::hide);
  connect(AP_RzEdit_Descendant_Find, &QLineEdit::textChanged, this, [this] { AP_RzEdit_Descendant_FindChange(); });
  connect(AP_RzEdit_Descendant_Find, &QLineEdit::returnPressed, this, [this] {
    if (AP_RzButton_Descendant_Find->isEnabled()) AP_RzButton_Descendant_FindClick();
  });
  connect(AP_RzButton_Descendant_Find, &QPushButton::clicked, this, [this] { AP_RzButton_Descendant_FindClick(); });
  connect(AP_RzButton_Descendant_Next, &QPushButton::clicked, this, [this] { AP_RzButton_Descendant_NextClick(); });
  auto top = [this] {
    if (AP_RzTreeView_Descendant->topLevelItemCount() > 0)
      AP_RzTreeView_Descendant->scrollToItem(AP_RzTreeView_Descendant->topLevelItem(0),
                                             QAbstractItemView::PositionAtTop);
  };
  connect(AP_RzButton_Descendant_Expand, &QPushButton::clicked, this, [this, top] {
    AP_RzTreeView_Descendant->expandAll();
    top();
  });
  connect(AP_RzButton_Descendant_Collapse, &QPushButton::clicked, this, [this, top] {
    AP_RzTreeView_Descendant->collapseAll();
    top();
  });
}

void TKavoProcessScreens::AP_Button_TreeClick() {
  AP->RzPanel_Config->hide();
  if (AP_RzPanel_Descendant->isVisible()) {
    AP_RzPanel_Descendant->hide();
    return;
  }
  AP_RzPanel_Tree->setVisible(!AP_RzPanel_Tree->isVisible());
  AP_RzPanel_Tree->raise();
}

std::vector<KavoTreeRow> TKavoProcessScreens::TreeRows() const {
  std::vector<KavoTreeRow> rows;
  TFrKavoGrid* f = AP->Grid();
  if (!f) return rows;
  const TKavoMemData* m = f->Grid->mData();
  auto idx = [m](int id) { return m->FieldIndex("Col_" + QString::number(id)); };
  const int i3 = idx(3), i5 = idx(5), i6 = idx(6), i27 = idx(27), i34 = idx(34), i35 = idx(35), i48 = idx(48),
            i70 = idx(70), i71 = idx(71), i72 = idx(72), i73 = idx(73);
  rows.reserve(size_t(std::max(0, m->RecordCount())));
  for (int r = 1; r <= m->RecordCount(); ++r) {
    auto v = [m, r](int i) { return i < 0 ? QString() : Plain(m->FieldText(r, i)).trimmed(); };
    rows.push_back({v(i3), v(i5), v(i6), v(i27), v(i34), v(i35), v(i48), v(i70), v(i71), v(i72), v(i73)});
  }
  return rows;
}

KavoTreeContext TKavoProcessScreens::TreeContext() const {
  KavoTreeContext c;
  if (auto* sys = qobject_cast<QLabel*>(F.FindControl("Main_Panel_System"))) c.SystemName = sys->text().trimmed();
  c.StatusText = AP->Panel_Status->text();
  c.DisplayCaption = AP_RzPanel_Display->text();
  return c;
}

void TKavoProcessScreens::AP_RzButton_Tree_RequestClick() {
  AP_RzPanel_Tree->hide();
  AP_RzPanel_Descendant->move(0, 0);
  AP_RzPanel_Descendant->raise();
  if (AP_RzPanel_Descendant->isVisible()) {
    AP_RzPanel_Descendant->hide();
    return;
  }
  AP_RzPanel_Descendant->show();
  AP_RzEdit_Descendant_Find->clear();
  QString caption;
  const std::pair<QRadioButton*, int> keys[] = {{AP_RzRadioButton_Tree_Priority, 5},
                                                {AP_RzRadioButton_Tree_HomeTerm, 48},
                                                {AP_RzRadioButton_Tree_User, 34},
                                                {AP_RzRadioButton_Tree_Object, 27},
                                                {AP_RzRadioButton_Tree_Login, 35}};
  if (AP_RzRadioButton_Tree_Descendant->isChecked()) {
    caption = Display_AP_Descendants(AP_RzTreeView_Descendant, TreeRows(), TreeContext());
  } else {
    for (const auto& [b, k] : keys)
      if (b->isChecked()) caption = Display_AP_Tree(AP_RzTreeView_Descendant, k, TreeRows(), TreeContext());
  }
  if (!caption.isEmpty()) AP_RzPanel_Descendant_Caption->setText(caption);
  AP_RzEdit_Descendant_Find->setFocus();
}

void TKavoProcessScreens::AP_RzEdit_Descendant_FindChange() {
  AP_RzLabel_DescendantNotFound->hide();
  AP_RzButton_Descendant_Find->setEnabled(!AP_RzEdit_Descendant_Find->text().trimmed().isEmpty());
}

namespace {
void ShowFound(QTreeWidget* tree, QTreeWidgetItem* item) {
  for (QTreeWidgetItem* p = item->parent(); p; p = p->parent()) p->setExpanded(true);
  item->setExpanded(true);
  tree->scrollToItem(item, QAbstractItemView::PositionAtTop);
  tree->clearSelection();
  tree->setCurrentItem(item);
  item->setSelected(true);
  tree->setFocus();
}
}  // namespace

void TKavoProcessScreens::AP_RzButton_Descendant_FindClick() {
  QTreeWidget* t = AP_RzTreeView_Descendant;
  if (t->topLevelItemCount() == 0) return;
  t->collapseAll();
  if (QTreeWidgetItem* i = KavoTreeFind(t, AP_RzEdit_Descendant_Find->text())) {
    ShowFound(t, i);
    AP_RzButton_Descendant_Next->setEnabled(true);
    return;
  }
  t->scrollToItem(t->topLevelItem(0), QAbstractItemView::PositionAtTop);
  AP_RzLabel_DescendantNotFound->show();
  AP_RzButton_Descendant_Next->setEnabled(false);
}

void TKavoProcessScreens::AP_RzButton_Descendant_NextClick() {
  QTreeWidget* t = AP_RzTreeView_Descendant;
  if (t->topLevelItemCount() == 0) return;
  if (QTreeWidgetItem* i = KavoTreeFind(t, AP_RzEdit_Descendant_Find->text(), t->currentItem())) {
    ShowFound(t, i);
    return;
  }
  t->scrollToItem(t->topLevelItem(0), QAbstractItemView::PositionAtTop);
  AP_RzLabel_DescendantNotFound->show();
  AP_RzButton_Descendant_Next->setEnabled(false);
}

void TKavoProcessScreens::AP_RzTreeView_DescendantMouseDown(Qt::MouseButton b, const QPoint& pos) {
  if (b != Qt::RightButton) return;
  QTreeWidget* t = AP_RzTreeView_Descendant;
  QTreeWidgetItem* item = t->itemAt(pos);
  if (!item) return;
  t->clearSelection();
  t->setCurrentItem(item);
  item->setSelected(true);
  const QString text = item->text(0);
  const bool disk = text.endsWith(kKavoDiskMark);
  const QString name = KavoTreePickedName(text);
  if (name.isEmpty()) return;
  Std.Selected_Process.Process_Name = name;
  const auto items = KavoPrepareProcessPopup(
      AP->PopupMenu, name, disk ? TKavoPopupRow::DiskNode : TKavoPopupRow::ProcessNode, Std.VadAru(), false,
      [this](const QString& r) { Popup_Go(r); },
      [this](int action) {
        if (Std.Actions) Std.Actions->Open_Action(action);
      });
  for (QAction* a : items) F.RegisterControl(a);
  AP->PopupMenu->popup(t->viewport()->mapToGlobal(pos));
}

// ================================================================ Process Entity

void TKavoProcessScreens::CreatePE() {
  pe_ = std::make_unique<TKavoListScreen>(KavoPeScreenDef(), F, this);
  PE = pe_.get();
  PE->Create();
  // The Rated box of this screen carries its own name.
  Named(F, PE->CheckBox_Rated, "PE_RzCheckBox_Rated", PE->CheckBox_Rated->x(), PE->CheckBox_Rated->y(),
        PE->CheckBox_Rated->width(), PE->CheckBox_Rated->height());
  PE->CheckBox_Rated->setToolTip("Checked: Display values in number/second\rNot Checked : Display values as raw count");
  PE->RzButton_Name->setToolTip("Set/Get List of Processes to measure");
  PE->RzButton_Name->setGeometry(238, 358, 84, 22);
  PE->BodyOptions = [this](QByteArray& m) {
    // 666 bytes: All records at [203], the names at [223..622].
    m.replace(200, 465, QByteArray(465, ' '));
    m[203] = PE->All_Recs ? 'T' : 'F';
    Put(m, 223, 400, PE->Name);
  };
  // With an empty name the Request button does nothing.
  disconnect(PE->RzButton_Connect, &QPushButton::clicked, PE, nullptr);
  connect(PE->RzButton_Connect, &QPushButton::clicked, this, [this] {
    if (PE->RzComboBox_Name->currentText().trimmed().isEmpty()) return;
    PE->RzButton_ConnectClick();
  });
  PE->RzPanel_Connect->installEventFilter(this);
  if (Files) {
    PE->OpenNameEditor = [this](TKavoListScreen& s) { Files->NameEditor->Open(s); };
    PE->HideNameEditor = [this] { Files->NameEditor->Hide(); };
  }
  PE->AfterClear = [this] {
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
  if (dt == 2) Popup(*PE, name, int(TKavoPopupRow::Process));
  if (dt == 3) Popup(*PE, name, int(TKavoPopupRow::DiskAll));
  return true;
}

// ================================================================ ProcessH Entity

void TKavoProcessScreens::CreateMH() {
  QWidget* page = F.GridHost("Process_TabSheet_MH");
  if (!page) page = &F;
  MH_RzComboBox_Name = Named(F, new QComboBox(page), "MH_RzComboBox_Name", 4, 4, 200, 22);
  MH_RzComboBox_Name->setEditable(true);
  MH_RzComboBox_Name->setInsertPolicy(QComboBox::NoInsert);
  MH_RzComboBox_Name->setToolTip("Process Name to measure");
  auto* group = Named(F, new QGroupBox("Measurement Code Type ", page), "MH_RzGroupBox_CodeType", 4, 56, 250, 46);
  group->setToolTip("What type of code to measure");
  MH_RadioButton_User = Named(F, new QRadioButton("User", group), "MH_RadioButton_User", 8, 20, 70, 20);
  MH_RadioButton_User->setToolTip("Measure User code only");
  MH_RadioButton_System = Named(F, new QRadioButton("System", group), "MH_RadioButton_System", 80, 20, 80, 20);
  MH_RadioButton_System->setToolTip("Measure System code only");
  MH_RadioButton_Both = Named(F, new QRadioButton("Both", group), "MH_RadioButton_Both", 166, 20, 70, 20);
  MH_RadioButton_Both->setToolTip("Measure both User and System code");
  MH_RadioButton_User->setChecked(true);
  MH_RzButton_Connect = Named(F, new QPushButton("Request", page), "MH_RzButton_Connect", 4, 30, 70, 22);
  MH_RzPanel_Connect = Named(F, new QLabel(page), "MH_RzPanel_Connect", 76, 30, 14, 22);
  MH_RzPanel_Connect->setAutoFillBackground(true);
  MH_RzPanel_Connect->setToolTip("Dark Green = currently active / Maroon = currently not active");
  MH_RzPanel_Connect->installEventFilter(this);
  MH_Panel_Out = Named(F, new QLabel(page), "MH_Panel_Out", 94, 30, 14, 22);
  MH_Panel_Out->setFrameShape(QFrame::Panel);
  MH_Panel_Out->setToolTip("This will display green if any ProcessH Entity I/O are outstanding");
  MH_Button_Clear = Named(F, new QPushButton("Clear", page), "MH_Button_Clear", 112, 30, 54, 22);
  MH_Button_Clear->setToolTip("Clear screen and reset");
  MH_Button_PrintList = Named(F, new QPushButton("Print List", page), "MH_Button_PrintList", 170, 30, 80, 22);
  MH_Button_PrintList->setToolTip("Print all procedures visible in the scrollable window");
  MH_Panel_Status = Named(F, PlainLabel(page), "MH_Panel_Status", 4, 384, 760, 20);
  MH_Panel_Status->setFrameShape(QFrame::Panel);
  MH_Panel_Status->setToolTip(kStatusHint);
  struct L {
    QLabel** Label;
    const char *Name, *Caption;
  };
  const L labels[] = {{&MH_RzLabel_Process, "MH_RzLabel_Process", "Process"},
                      {&MH_RzLabel_Obj, "MH_RzLabel_Obj", "Object"},
                      {&MH_RzLabel_Guardian, "MH_RzLabel_Guardian", "Guardian"},
                      {&MH_RzLabel_CpuPin, "MH_RzLabel_CpuPin", "Cpu,Pin"},
                      {&MH_RzLabel_Pri, "MH_RzLabel_Pri", "Priority"},
                      {&MH_RzLabel_CodeType, "MH_RzLabel_CodeType", "CodeType"},
                      {&MH_RzLabel_User, "MH_RzLabel_User", "UserID"},
                      {&MH_RzLabel_Memory, "MH_RzLabel_Memory", "Mem Used"},
                      {&MH_RzLabel_PFS_Used, "MH_RzLabel_PFS_Used", "PFS Used"},
                      {&MH_RzLabel_PFS_Max, "MH_RzLabel_PFS_Max", "PFS Max"},
                      {&MH_RzLabel_Session, "MH_RzLabel_Session", "Session"},
                      {&MH_RzLabel_CPUbusy, "MH_RzLabel_CPUbusy", "CPU Busy"},
                      {&MH_RzLabel_ProcType, "MH_RzLabel_ProcType", "ProcType"},
                      {&MH_RzLabel_PathName, "MH_RzLabel_PathName", "OSS Path"}};
  // The name, the Request row and the code type above the process's
  // labels, all left of the grid.
  int t = 108;
  for (const L& l : labels) {
    (new QLabel(l.Caption, page))->setGeometry(4, t, 70, 18);
    *l.Label = Named(F, PlainLabel(page), l.Name, 76, t, 178, 18);
    (*l.Label)->setFrameShape(QFrame::Panel);
    t += 19;
  }
  for (QLabel* l : {MH_RzLabel_Obj, MH_RzLabel_Guardian, MH_RzLabel_PathName}) l->installEventFilter(this);
  MH_StringAlignGrid = Named(F, new QTableWidget(53, 5, page), "MH_StringAlignGrid", 260, 4, 514, 375);
  MH_StringAlignGrid->setToolTip("Files used");
  MH_StringAlignGrid->horizontalHeader()->hide();
  MH_StringAlignGrid->verticalHeader()->hide();
  MH_StringAlignGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  MH_StringAlignGrid->setFont(QFont("Verdana"));
  const int widths[] = {40, 244, 82, 57, 68};
  for (int c = 0; c < 5; ++c) MH_StringAlignGrid->setColumnWidth(c, widths[c]);
  for (int r = 0; r < 53; ++r)
    for (int c = 0; c < 5; ++c) {
      auto* it = new QTableWidgetItem;
      if (r < 3) it->setBackground(QApplication::palette().button());
      if (c >= 2) it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      MH_StringAlignGrid->setItem(r, c, it);
    }
  auto set = [this](int c, int r, const QString& t) { MH_StringAlignGrid->item(r, c)->setText(t); };
  set(2, 0, "Measured-Code");
  set(3, 0, "Total");
  set(4, 0, "Sample");
  set(0, 1, "Code");
  set(1, 1, " Process");
  set(0, 2, "Space");
  set(1, 2, " Measured Code");
  MH_StringAlignGrid->item(1, 1)->setToolTip("Stats for entire process");
  MH_StringAlignGrid->item(2, 1)->setToolTip("Stats for Measured code only");
  MH_StringAlignGrid->item(2, 3)->setToolTip("Percent of time spent in Measured Code");
  MH_StringAlignGrid->item(1, 4)->setToolTip("Entire process sample count");
  MH_StringAlignGrid->item(2, 4)->setToolTip("Measured Code sample count");

  connect(MH_RzButton_Connect, &QPushButton::clicked, this, [this] { MH_RzButton_ConnectClick(); });
  connect(MH_RzComboBox_Name, &QComboBox::editTextChanged, this, [this] { MH_RzComboBox_NameChange(); });
  connect(MH_RzComboBox_Name->lineEdit(), &QLineEdit::returnPressed, this, [this] {
    if (MH_RzButton_Connect->isEnabled()) MH_RzButton_ConnectClick();
  });
  connect(MH_Button_Clear, &QPushButton::clicked, this, [this] { MH_Button_ClearClick(); });
  connect(MH_Button_PrintList, &QPushButton::clicked, this, [this] { MH_Button_PrintListClick(); });
  MH_RzButton_Connect->setEnabled(false);
  F.Connect_Button_State("MH", 0);
}

void TKavoProcessScreens::MH_RzComboBox_NameChange() {
  MH_RzButton_Connect->setEnabled(!MH_RzComboBox_Name->currentText().trimmed().isEmpty());
}

void TKavoProcessScreens::MH_RzButton_ConnectClick() {
  MH_Name = MH_RzComboBox_Name->currentText().trimmed();
  if (MH_Name.isEmpty()) return;
  F.UT_Save_Item_NoWild(MH_RzComboBox_Name, true);
  MH_Name = MH_RzComboBox_Name->currentText().trimmed();
  Status(MH_Panel_Status, QString(), false);
  F.RzButton_ConnectClick(F.CtrlOf("MH"), [this] { Request_MH(); }, [this](int s) { F.Connect_Button_State("MH", s); });
}

QByteArray TKavoProcessScreens::Build_MH(const QString& id) const {
  QByteArray m = UT_Init_Msg(259, 212);
  Put(m, 45, 20, id);
  Put(m, 200, 17, MH_Name.trimmed());
  m[217] = MH_RadioButton_System->isChecked() ? '2' : MH_RadioButton_Both->isChecked() ? '0' : '1';
  m[258] = '<';
  return m;
}

void TKavoProcessScreens::Request_MH() {
  for (QRadioButton* b : {MH_RadioButton_User, MH_RadioButton_System, MH_RadioButton_Both}) b->setEnabled(false);
  TKavoMsgCtrl& mc = F.Session().MsgCtrl();
  Ctrl_def& c = F.CtrlOf("MH");
  mc.UT_MsgCtrl_Delete(c.Id);
  c.Id = mc.UT_MsgCtrl_Add(MH_Panel_Out, MH_Panel_Status, false, F.Settings.RefreshMs, false,
                           [this](const QByteArray& b) { Process_MH(b); });
  mc.UT_MsgCtrl_Send_Msg(Build_MH(c.Id));
  F.Connect_Button_State("MH", 1);
}

void TKavoProcessScreens::Process_MH(const QByteArray& block) {
  const QByteArray rec = UT_LoadLocalBuffer(block, L212::LENGTH);
  if (rec[44] == '2') {
    F.Connect_Button_State("MH", 0);
    return;
  }
  MH_Record = rec;
  Display_MH_Process();
}

void TKavoProcessScreens::Display_MH_Process() {
  const QByteArray& r = MH_Record;
  if (r.size() < L212::LENGTH) return;
  const QString cpu = Trim(r, 306, 2), pin = Trim(r, 308, 5);
  const QString name = Plain(Trim(r, 200, 17)).toUpper();
  MH_RzLabel_Process->setText(name.isEmpty() ? cpu + "," + pin : name);
  const QString guardian = Plain(Trim(r, 259, 47)), path = Plain(Trim(r, 3280, 1024));
  MH_RzLabel_Guardian->setText(guardian);
  const bool oss = r[430] == '2';
  MH_RzLabel_Obj->setText(oss ? LB_GetShortPathName(path, 50) : guardian);
  MH_RzLabel_Obj->setCursor(oss ? QCursor(Qt::PointingHandCursor) : QCursor());
  MH_RzLabel_CpuPin->setText(cpu + "," + pin);
  MH_RzLabel_Pri->setText(LB_TrimZero(r.mid(313, 5), 5));
  MH_RzLabel_CodeType->setText(Plain(Trim(r, 319, 20)));
  MH_RzLabel_User->setText(Plain(Trim(r, 339, 12)));
  MH_RzLabel_Memory->setText(LB_TrimZeroComma(r.mid(351, 10), 10));
  MH_RzLabel_PFS_Used->setText(LB_TrimZeroComma(r.mid(361, 10), 10));
  MH_RzLabel_PFS_Max->setText(LB_TrimZeroComma(r.mid(371, 10), 10));
  MH_RzLabel_Session->setText(Plain(Field(r, 391, 9)));
  MH_RzLabel_CPUbusy->setText(LB_TrimZero(r.mid(400, 5), 5) + "%");
  MH_RzLabel_ProcType->setText(r[430] == '1' ? "G" : r[430] == '2' ? "O" : "?");
  MH_RzLabel_PathName->setText(path);
  Status(MH_Panel_Status, " " + Plain(Trim(r, 435, 40)), false);
  auto set = [this](int c, int row, const QString& t) { MH_StringAlignGrid->item(row, c)->setText(t); };
  set(4, 1, LB_TrimZero(r.mid(405, 10), 10) + " ");
  set(4, 2, LB_TrimZero(r.mid(415, 10), 10) + " ");
  set(3, 2, LB_TrimZero(r.mid(425, 5), 5) + " ");
  // The entry count is held to what the record holds (0 to 50).
  bool ok = false;
  const int count = std::clamp(Trim(r, 475, 5).toInt(&ok), 0, 50);
  QTableWidgetItem* note = MH_StringAlignGrid->item(4, 1);
  if (!ok || count <= 0) {
    note->setText(" * No ProcessH samples found yet *");
    note->setForeground(QColor(Qt::red));
    return;
  }
  note->setForeground(QApplication::palette().windowText());
  for (int i = 0; i < 50; ++i) {
    const int row = 3 + i;
    if (i >= count) {
      for (int c = 0; c < 5; ++c) set(c, row, QString());
      continue;
    }
    const QByteArray e = r.mid(480 + 56 * i, 56);
    set(0, row, Plain(Trim(e, 0, 4)));
    set(1, row, " " + Plain(Trim(e, 4, 32)));
    set(2, row, LB_TrimZero(e.mid(36, 5), 5) + " ");
    set(3, row, LB_TrimZero(e.mid(41, 5), 5) + " ");
    set(4, row, LB_TrimZeroComma(e.mid(46, 10), 10) + " ");
  }
}

void TKavoProcessScreens::MH_Button_ClearClick() {
  F.Session().MsgCtrl().UT_MsgCtrl_Delete(F.CtrlOf("MH").Id);
  Clear_Screen_MH();
}

void TKavoProcessScreens::Clear_Screen_MH() {
  for (QRadioButton* b : {MH_RadioButton_User, MH_RadioButton_System, MH_RadioButton_Both}) b->setEnabled(true);
  MH_RadioButton_User->setChecked(true);
  MH_RzComboBox_Name->setEditText(QString());
  Lamp(MH_Panel_Out, false);
  for (QLabel* l : {MH_RzLabel_Process, MH_RzLabel_Guardian, MH_RzLabel_Obj, MH_RzLabel_CpuPin, MH_RzLabel_Pri,
                    MH_RzLabel_CodeType, MH_RzLabel_User, MH_RzLabel_Memory, MH_RzLabel_PFS_Used, MH_RzLabel_PFS_Max,
                    MH_RzLabel_Session, MH_RzLabel_CPUbusy, MH_RzLabel_ProcType, MH_RzLabel_PathName})
    l->clear();
  Status(MH_Panel_Status, QString(), false);
  for (int r = 3; r < 53; ++r)
    for (int c = 0; c < 5; ++c) MH_StringAlignGrid->item(r, c)->setText(QString());
  MH_StringAlignGrid->item(1, 4)->setText(QString());
  MH_StringAlignGrid->item(2, 4)->setText(QString());
  MH_StringAlignGrid->item(2, 3)->setText(QString());
  MH_StringAlignGrid->item(4, 1)->setForeground(QApplication::palette().windowText());
  // The grid's own top: its three heading rows (captions, whole process,
  // measured code) scroll with it, so the first data row follows them.
  MH_StringAlignGrid->scrollToTop();
  MH_Record.clear();
  F.Connect_Button_State("MH", 0);
}

void TKavoProcessScreens::MH_RzLabel_ObjClick() {
  if (!Files || MH_RzLabel_PathName->text().isEmpty()) return;
  QWidget* p = Files->OSSPath_RzPanel;
  if (p->isVisible()) {
    p->hide();
    return;
  }
  Files->OSSPath_RzPanel->SetCaption(MH_RzLabel_Obj->text());
  Files->OSSPath_RzPanel_Guardian->setText(MH_RzLabel_Guardian->text());
  Files->OSSPath_RzMemo->setPlainText(MH_RzLabel_PathName->text());
  p->show();
  p->raise();
}

QStringList TKavoProcessScreens::MH_Listing(const QDateTime& now) const {
  QStringList l;
  l << "KAVO ProcessH Procedure Listing for " + MH_RzLabel_Process->text() + " at " +
           now.toString("yyyy/MM/dd hh:mm:ss")
    << QString();
  const std::pair<const char*, QLabel*> fields[] = {
      {"Object  : ", MH_RzLabel_Obj},       {"Cpu,Pin : ", MH_RzLabel_CpuPin},  {"Priority: ", MH_RzLabel_Pri},
      {"UserID  : ", MH_RzLabel_User},      {"CodeType: ", MH_RzLabel_CodeType}, {"ProcType: ", MH_RzLabel_ProcType},
      {"Mem Used: ", MH_RzLabel_Memory},    {"PFS Used: ", MH_RzLabel_PFS_Used}, {"PFS Max : ", MH_RzLabel_PFS_Max},
      {"Session : ", MH_RzLabel_Session}};
  for (const auto& [t, lab] : fields) l << QString(t) + lab->text();
  l << (MH_RadioButton_System->isChecked() ? "Measure : System Code only"
        : MH_RadioButton_Both->isChecked() ? "Measure : Both User and System Code"
                                           : "Measure : User Code only")
    << QString();
  const QString pad(51, ' ');
  l << pad + " Percent of" + " Percent ";
  l << pad + " Measured  " + " of Total" + " Sample  ";
  l << pad + " Code      " + " Time    " + " Count   ";
  const QString sep = QString(10, '-') + " " + QString(40, '-') + " " + QString(10, '-') + " " + QString(8, '-') +
                      " " + QString(8, '-');
  l << sep;
  int last = 0;
  for (int r = 1; r < 53; ++r)
    if (!MH_StringAlignGrid->item(r, 1)->text().trimmed().isEmpty()) last = r;
  auto cell = [this](int c, int r) { return MH_StringAlignGrid->item(r, c)->text(); };
  auto right = [](const QString& s, int n) { return s.size() >= n ? s : QString(n - s.size(), ' ') + s; };
  auto left = [](const QString& s, int n) { return s.size() >= n ? s : s + QString(n - s.size(), ' '); };
  for (int r = 1; r <= last; ++r) {
    QString name = cell(1, r);
    while (name.endsWith(' ')) name.chop(1);
    l << right(cell(0, r), 10) + " " + left(name, 40) + " " + right(cell(2, r), 10) + " " + right(cell(3, r), 8) +
             " " + right(cell(4, r), 8);
  }
  l << sep;
  return l;
}

void TKavoProcessScreens::MH_Button_PrintListClick() {
  QPrinter printer;
  printer.setCopyCount(1);
  printer.setPageOrientation(QPageLayout::Portrait);
  const bool go = AskPrinter ? AskPrinter(printer) : [&] {
    if (QPrinterInfo::availablePrinters().isEmpty()) return false;
    QPrintDialog dialog(&printer, &F);
    return dialog.exec() == QDialog::Accepted;
  }();
  if (!go) return;
  QTextDocument doc;
  QFont font(F.Settings.FontPrinter.isEmpty() ? QString("Courier New") : F.Settings.FontPrinter);
  font.setStyleHint(QFont::Monospace);
  font.setPointSize(8);
  doc.setDefaultFont(font);
  doc.setPlainText(MH_Listing(QDateTime::currentDateTime()).join('\n'));
  doc.print(&printer);
}

// ================================================================ VadAru

QString TKavoProcessScreens::PG_KeyCode(int index) {
  return QString::asprintf("%02d", index < 14 ? index + 1 : index + 3);
}

void TKavoProcessScreens::CreatePG() {
  QWidget* page = F.GridHost("Process_TabSheet_PG");
  if (!page) page = &F;
  PG_RzComboBox_Name = Named(F, new QComboBox(page), "PG_RzComboBox_Name", 4, 4, 200, 22);
  PG_RzComboBox_Name->setEditable(true);
  PG_RzComboBox_Name->setInsertPolicy(QComboBox::NoInsert);
  PG_RzComboBox_Name->setToolTip("Process Name or [sys.]cpu,pin to display");
  PG_RzButton_Connect = Named(F, new QPushButton("Request", page), "PG_RzButton_Connect", 4, 30, 70, 22);
  PG_RzPanel_Connect = Named(F, new QLabel(page), "PG_RzPanel_Connect", 76, 30, 14, 22);
  PG_RzPanel_Connect->setAutoFillBackground(true);
  PG_RzPanel_Connect->setToolTip("Dark Green = currently active / Maroon = currently not active");
  PG_RzPanel_Connect->installEventFilter(this);
  PG_Panel_Out = Named(F, new QLabel(page), "PG_Panel_Out", 94, 30, 14, 22);
  PG_Panel_Out->setFrameShape(QFrame::Panel);
  PG_Panel_Out->setToolTip("This will display green if any VadAru I/O are outstanding");
  PG_Button_Clear = Named(F, new QPushButton("Clear", page), "PG_Button_Clear", 112, 30, 44, 22);
  PG_Button_Clear->setToolTip("Clear the screen and reset");
  PG_Button_Config = Named(F, new QPushButton("Config", page), "PG_Button_Config", 158, 30, 48, 22);
  PG_Button_Config->setToolTip("Display the VadAru Config panel");
  PG_Panel_Status = Named(F, PlainLabel(page), "PG_Panel_Status", 4, 384, 760, 20);
  PG_Panel_Status->setFrameShape(QFrame::Panel);
  PG_Panel_Status->setToolTip(kStatusHint);
  auto* pg = Named(F, new QGroupBox("Page", page), "PG_GroupBox_Page", 4, 56, 100, 50);
  auto* ln = Named(F, new QGroupBox("Line", page), "PG_GroupBox_Line", 106, 56, 100, 50);
  auto scroll = [&](QPushButton** b, QWidget* parent, const char* name, const char* text, const char* hint, int l) {
    *b = Named(F, new QPushButton(text, parent), name, l, 20, 44, 24);
    (*b)->setToolTip(hint);
    (*b)->setEnabled(false);
  };
  scroll(&PG_BitBtn_PageUp, pg, "PG_BitBtn_PageUp", "Up", "Move up 1 page", 4);
  scroll(&PG_BitBtn_PageDown, pg, "PG_BitBtn_PageDown", "Down", "Move down 1 page", 50);
  scroll(&PG_BitBtn_LineUp, ln, "PG_BitBtn_LineUp", "Up", "Move Up 1 line", 4);
  scroll(&PG_BitBtn_LineDown, ln, "PG_BitBtn_LineDown", "Down", "Move down 1 line", 50);
  auto* keys = new QButtonGroup(page);
  keys->setExclusive(true);
  for (int i = 0; i < 28; ++i) {
    const QString cap = (i < 14 ? "F" : "SF") + QString::number(i % 14 + 1);
    auto* b = Named(F, new QToolButton(page), "PG_SpeedButton_" + cap, 4 + (i % 7) * 29,
                    112 + (i / 7) * 26, 28, 24);
    b->setText(cap);
    // "SF10" to "SF14" in a smaller font where the key is narrower than its name.
    QFont kf = b->font();
    while (kf.pointSizeF() > 6 && QFontMetrics(kf).horizontalAdvance(cap) > b->width() - 4)
      kf.setPointSizeF(kf.pointSizeF() - 0.5);
    b->setFont(kf);
    b->setCheckable(true);
    keys->addButton(b, i);
    PG_SpeedButton[size_t(i)] = b;
    connect(b, &QToolButton::clicked, this, [this, i] { PG_SpeedButton_KeyClick(i); });
  }
  PG_SpeedButton[15]->setChecked(true);
  struct L {
    QLabel** Label;
    const char *Name, *Caption;
  };
  const L labels[] = {{&PG_RzLabel_CpuPin, "PG_RzLabel_CpuPin", "Cpu,Pin"},
                      {&PG_RzLabel_CPriority, "PG_RzLabel_CPriority", "CPri"},
                      {&PG_RzLabel_IPriority, "PG_RzLabel_IPriority", "IPri"},
                      {&PG_RzLabel_PFRI, "PG_RzLabel_PFRI", "PFRI"},
                      {&PG_RzLabel_Memory, "PG_RzLabel_Memory", "Memory"},
                      {&PG_RzLabel_UserId, "PG_RzLabel_UserId", "UserId"},
                      {&PG_RzLabel_CreateTime, "PG_RzLabel_CreateTime", "Created"},
                      {&PG_RzLabel_Wait, "PG_RzLabel_Wait", "Wait"},
                      {&PG_RzLabel_HomeTerm, "PG_RzLabel_HomeTerm", "HomeTerm"},
                      {&PG_RzLabel_Busy, "PG_RzLabel_Busy", "Busy"}};
  int t = 220;
  for (const L& l : labels) {
    auto* cap = new QLabel(l.Caption, page);
    // The wait state's caption is the one the page's hints name.
    if (QString(l.Name) == "PG_RzLabel_Wait") Named(F, cap, "PG_Label_WaitState", 4, t, 60, 16);
    else cap->setGeometry(4, t, 60, 16);
    QFont cf = cap->font();  // a caption wider than its place in a smaller font
    while (cf.pointSizeF() > 6 && QFontMetrics(cf).horizontalAdvance(cap->text()) > cap->width() - 1)
      cf.setPointSizeF(cf.pointSizeF() - 0.5);
    cap->setFont(cf);
    *l.Label = Named(F, PlainLabel(page), l.Name, 66, t, 140, 16);
    t += 16;
  }
  PG_RzLabel_Name = Named(F, PlainLabel(page), "PG_RzLabel_Name", 210, 322, 300, 36);
  PG_RzLabel_ObjectFile = Named(F, PlainLabel(page), "PG_RzLabel_ObjectFile", 210, 358, 280, 22);
  PG_RzLabel_Ancestor = Named(F, PlainLabel(page), "PG_RzLabel_Ancestor", 500, 358, 264, 22);
  PG_RzLabel_PageName = Named(F, PlainLabel(page), "PG_RzLabel_PageName", 210, 0, 555, 13);
  PG_RzLabel_PageName->setToolTip("Name of screen displayed");
  PG_RzLabel_PageName->setAutoFillBackground(true);
  PG_StringAlignGrid = Named(F, new QTableWidget(18, 1, page), "PG_StringAlignGrid", 210, 13, 555, 310);
  PG_StringAlignGrid->setToolTip("VADARU page");
  PG_StringAlignGrid->horizontalHeader()->hide();
  PG_StringAlignGrid->verticalHeader()->hide();
  PG_StringAlignGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  PG_StringAlignGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  PG_StringAlignGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  PG_StringAlignGrid->setShowGrid(false);
  PG_StringAlignGrid->setColumnWidth(0, 617);
  PG_StringAlignGrid->verticalHeader()->setDefaultSectionSize(17);
  for (int r = 0; r < 18; ++r) PG_StringAlignGrid->setItem(r, 0, new QTableWidgetItem);
  PG_StringAlignGrid->setContextMenuPolicy(Qt::CustomContextMenu);
  PG_PopupMenu = new QMenu(page);
  PG_PopupMenu->setObjectName("PG_PopupMenu");
  F.RegisterControl(PG_PopupMenu);
  QAction* copy = PG_PopupMenu->addAction("Copy To Clipboard");
  copy->setObjectName("PG_PopupItem_CopyToClipboard");
  F.RegisterControl(copy);
  connect(copy, &QAction::triggered, this, [this] { PG_PopupItem_CopyToClipboardClick(); });
  connect(PG_StringAlignGrid, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { PG_PopupMenu->popup(PG_StringAlignGrid->viewport()->mapToGlobal(p)); });

  PG_RzPanel_Config = Named(F, new QFrame(page), "PG_RzPanel_Config", 220, 60, 300, 150);
  PG_RzPanel_Config->setFrameShape(QFrame::Panel);
  PG_RzPanel_Config->setAutoFillBackground(true);
  (new QLabel("VadAru Config options", PG_RzPanel_Config))->setGeometry(6, 4, 200, 18);
  (new QLabel("Background color", PG_RzPanel_Config))->setGeometry(8, 30, 110, 20);
  (new QLabel("Text color", PG_RzPanel_Config))->setGeometry(8, 56, 110, 20);
  PG_RzColorComboBox_Back = Named(F, new QComboBox(PG_RzPanel_Config), "PG_RzColorComboBox_Back", 120, 30, 170, 22);
  PG_RzColorComboBox_Fore = Named(F, new QComboBox(PG_RzPanel_Config), "PG_RzColorComboBox_Fore", 120, 56, 170, 22);
  for (QComboBox* b : {PG_RzColorComboBox_Back, PG_RzColorComboBox_Fore})
    for (const auto& [n, c] : kColours) b->addItem(n, c);
  PG_RzButton_Apply = Named(F, new QPushButton("Apply", PG_RzPanel_Config), "PG_RzButton_Apply", 8, 88, 80, 24);
  PG_RzButton_Apply->setToolTip("Click to Apply Changes");
  PG_RzButton_Reset =
      Named(F, new QPushButton("Reset Default Colors", PG_RzPanel_Config), "PG_RzButton_Reset", 92, 88, 140, 24);
  PG_RzButton_Reset->setToolTip("Click to Reset to Default colors");
  auto* x = Named(F, new QPushButton("X", PG_RzPanel_Config), "PG_RzButton_Exit", 272, 2, 24, 20);
  auto* close = Named(F, new QPushButton("Close", PG_RzPanel_Config), "PG_RzButton_Close", 220, 120, 70, 24);
  PG_RzPanel_Config->hide();
  connect(x, &QPushButton::clicked, PG_RzPanel_Config, &QWidget::hide);
  connect(close, &QPushButton::clicked, PG_RzPanel_Config, &QWidget::hide);
  connect(PG_Button_Config, &QPushButton::clicked, this, [this] {
    PG_RzPanel_Config->setVisible(!PG_RzPanel_Config->isVisible());
    PG_RzPanel_Config->raise();
  });
  connect(PG_RzButton_Apply, &QPushButton::clicked, this, [this] { PG_RzButton_ApplyClick(); });
  connect(PG_RzButton_Reset, &QPushButton::clicked, this, [this] { PG_RzButton_ResetClick(); });
  connect(PG_RzButton_Connect, &QPushButton::clicked, this, [this] { PG_RzButton_ConnectClick(); });
  connect(PG_RzComboBox_Name, &QComboBox::editTextChanged, this, [this] {
    PG_RzButton_Connect->setEnabled(!PG_RzComboBox_Name->currentText().trimmed().isEmpty());
  });
  connect(PG_RzComboBox_Name->lineEdit(), &QLineEdit::returnPressed, this, [this] {
    if (PG_RzButton_Connect->isEnabled()) PG_RzButton_ConnectClick();
  });
  const std::pair<QPushButton*, char> scrolls[] = {
      {PG_BitBtn_PageUp, '4'}, {PG_BitBtn_PageDown, '2'}, {PG_BitBtn_LineUp, '1'}, {PG_BitBtn_LineDown, '3'}};
  for (const auto& [b, code] : scrolls) connect(b, &QPushButton::clicked, this, [this, c = code] { PG_BitBtn_ScrollClick(c); });
  connect(PG_Button_Clear, &QPushButton::clicked, this, [this] { PG_Button_ClearClick(); });
  // The colours of the settings file.
  SetColourBox(PG_RzColorComboBox_Back, F.Settings.VadAruBack);
  SetColourBox(PG_RzColorComboBox_Fore, F.Settings.VadAruText);
  ApplyPgColours(F.Settings.VadAruBack, F.Settings.VadAruText);
  PG_RzButton_Connect->setEnabled(false);
  F.Connect_Button_State("PG", 0);
}

void TKavoProcessScreens::ApplyPgColours(int back, int text) {
  const QColor b = UT_ColorToQColor(back), t = UT_ColorToQColor(text);
  QPalette pal = PG_StringAlignGrid->palette();
  pal.setColor(QPalette::Base, b);
  pal.setColor(QPalette::Window, b);
  pal.setColor(QPalette::Highlight, b);
  pal.setColor(QPalette::Text, t);
  pal.setColor(QPalette::HighlightedText, t);
  PG_StringAlignGrid->setPalette(pal);
  QPalette lp = PG_RzLabel_PageName->palette();
  lp.setColor(QPalette::Window, b);
  lp.setColor(QPalette::WindowText, t);
  PG_RzLabel_PageName->setPalette(lp);
  QFont mono("Courier New");
  mono.setStyleHint(QFont::Monospace);
  for (int r = 0; r < 18; ++r) {
    PG_StringAlignGrid->item(r, 0)->setFont(mono);
    PG_StringAlignGrid->item(r, 0)->setForeground(t);
  }
  PG_StringAlignGrid->setProperty("kavoBack", b.name());
  PG_StringAlignGrid->setProperty("kavoFore", t.name());
  PG_StringAlignGrid->viewport()->update();
}

void TKavoProcessScreens::PG_RzButton_ApplyClick() {
  const int back = PG_RzColorComboBox_Back->currentData().toInt(), text = PG_RzColorComboBox_Fore->currentData().toInt();
  ApplyPgColours(back, text);
  F.Settings.VadAruBack = back;
  F.Settings.VadAruText = text;
  if (TKavoIni* ini = F.Ini()) {
    ini->WriteInteger("User Settings", "VadAru Back", back);
    ini->WriteInteger("User Settings", "VadAru Text", text);
  }
}

void TKavoProcessScreens::PG_RzButton_ResetClick() {
  SetColourBox(PG_RzColorComboBox_Back, clBtnFace);
  SetColourBox(PG_RzColorComboBox_Fore, clWindowText);
  PG_RzButton_ApplyClick();
}

void TKavoProcessScreens::PG_RzButton_ConnectClick() {
  if (!PG_RzButton_Connect->isEnabled()) return;
  PG_Name = PG_RzComboBox_Name->currentText().trimmed();
  if (PG_Name.isEmpty()) return;
  F.UT_Save_Item_NoWild(PG_RzComboBox_Name, true);
  PG_Name = PG_RzComboBox_Name->currentText().trimmed();
  PG_Scroll = ' ';
  Status(PG_Panel_Status, QString(), false);
  Ctrl_def& c = F.CtrlOf("PG");
  F.RzButton_ConnectClick(c, [this] { Request_PG(); }, [this](int s) { F.Connect_Button_State("PG", s); });
  F.Session().MsgCtrl().UT_MsgCtrl_State_Local(PG2_Id, c.State);
}

QByteArray TKavoProcessScreens::Build_PG(const QString& id) const {
  QByteArray m = UT_Init_Msg(344, 247);
  Put(m, 45, 20, id);
  Put(m, 200, 47, PG_Name.trimmed());
  Put(m, 247, 2, PG_Key);
  m[249] = PG_Scroll;
  m.replace(252, 50, PG_Context.leftJustified(50, ' ', true));
  m[343] = '<';
  return m;
}

QByteArray TKavoProcessScreens::Build_PG2(const QString& id) const {
  QByteArray m = UT_Init_Msg(410, 217);
  Put(m, 45, 20, id);
  m[369] = 'T';
  Put(m, 370, 17, PG_Name.trimmed());
  m[409] = '<';
  return m;
}

void TKavoProcessScreens::Request_PG() {
  TKavoMsgCtrl& mc = F.Session().MsgCtrl();
  Ctrl_def& c = F.CtrlOf("PG");
  mc.UT_MsgCtrl_Delete(c.Id);
  c.Id = mc.UT_MsgCtrl_Add(PG_Panel_Out, PG_Panel_Status, false, F.Settings.RefreshMs, true,
                           [this](const QByteArray& b) { Process_PG(b); });
  mc.UT_MsgCtrl_Send_Msg(Build_PG(c.Id));
  F.Connect_Button_State("PG", 1);
  Request_PG2();
}

void TKavoProcessScreens::Request_PG2() {
  TKavoMsgCtrl& mc = F.Session().MsgCtrl();
  mc.UT_MsgCtrl_Delete(PG2_Id);
  PG2_Id = mc.UT_MsgCtrl_Add(F.FindControl("Nil_Panel_Out"), F.FindControl("Nil_Panel_Status"), false,
                             F.Settings.RefreshMs, true, [this](const QByteArray& b) { Process_PG2(b); });
  mc.UT_MsgCtrl_Send_Msg(Build_PG2(PG2_Id));
}

void TKavoProcessScreens::Process_PG(const QByteArray& block) {
  const QByteArray rec = UT_LoadLocalBuffer(block, L247::LENGTH);
  if (rec[44] == '2') {
    Lamp(PG_Panel_Out, false);
    return;
  }
  PG_Record = rec;
  PG_Context = rec.mid(252, 50);
  Display_PG_Screen();
}

void TKavoProcessScreens::Display_PG_Screen() {
  const QByteArray& r = PG_Record;
  // 1.
  PG_BitBtn_PageUp->setEnabled(r[375] == 'T');
  PG_BitBtn_PageDown->setEnabled(r[377] == 'T');
  PG_BitBtn_LineUp->setEnabled(r[374] == 'T');
  PG_BitBtn_LineDown->setEnabled(r[376] == 'T');
  // 2.
  PG_RzLabel_PageName->setText(" " + Plain(Trim(r, 344, 30)));
  KavoShrinkToFit(PG_RzLabel_PageName, 12);
  // 3. The 18 lines of 76 characters the record holds.
  for (int i = 0; i < 18; ++i) PG_StringAlignGrid->item(i, 0)->setText(" " + Plain(Field(r, 399 + 76 * i, 76)));
  // 4.
  Status(PG_Panel_Status, QString(), false);
  PG_RzLabel_Busy->setText(LB_TrimZero(r.mid(378, 6), 6) + "%");
}

void TKavoProcessScreens::Process_PG2(const QByteArray& block) {
  const QByteArray rec = UT_LoadLocalBuffer(block, L217::LENGTH);
  if (rec[35] == '2') return;
  PG2_Record = rec;
  Display_PG2_Screen();
}

void TKavoProcessScreens::Display_PG2_Screen() {
  const QByteArray& r = PG2_Record;
  if (r.size() < L217::LENGTH || r[44] == '2') return;
  PG_RzLabel_Name->setText(Plain(Trim(r, 2264, 17)));
  KavoShrinkToFit(PG_RzLabel_Name, 24);
  PG_RzLabel_ObjectFile->setText(Plain(Trim(r, 479, 47)));
  KavoShrinkToFit(PG_RzLabel_ObjectFile, 12);
  PG_RzLabel_Ancestor->setText(Plain(Trim(r, 546, 18)));
  KavoShrinkToFit(PG_RzLabel_Ancestor, 12);
  PG_RzLabel_CpuPin->setText(Trim(r, 410, 2) + "," + Trim(r, 412, 5));
  PG_RzLabel_UserId->setText(Plain(Trim(r, 459, 12)));
  PG_RzLabel_Wait->setText(Plain(Trim(r, 771, 3)));
  PG_RzLabel_HomeTerm->setText(Plain(Trim(r, 819, 47)));
  PG_RzLabel_CreateTime->setText(LB_BBDateTimeToDateTimeDisplay(r.mid(526, 20)));
  PG_RzLabel_Memory->setText(LB_TrimZero(r.mid(452, 7), 7));
  const QString ip = LB_TrimZero(r.mid(432, 5), 5), cp = LB_TrimZero(r.mid(427, 5), 5);
  PG_RzLabel_IPriority->setText(ip);
  PG_RzLabel_CPriority->setText(cp);
  const QColor c = ip != cp ? QColor(0x80, 0x80, 0x00) : QApplication::palette().color(QPalette::WindowText);
  for (QLabel* l : {PG_RzLabel_IPriority, PG_RzLabel_CPriority}) {
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, c);
    l->setPalette(p);
    l->setProperty("kavoFore", c.name());
  }
  PG_RzLabel_PFRI->setText(QString(r[437] == 'T' ? "P " : "   ") + (r[439] == 'T' ? " F " : "   ") +
                           (r[438] == 'T' ? " R " : "   ") + (r[440] == 'T' ? " I" : "   "));
}

void TKavoProcessScreens::PG_BitBtn_ScrollClick(char code) {
  TKavoMsgCtrl& mc = F.Session().MsgCtrl();
  Ctrl_def& c = F.CtrlOf("PG");
  mc.UT_MsgCtrl_Delete(c.Id);
  mc.UT_MsgCtrl_Delete(PG2_Id);
  PG_Scroll = code;
  const int state = c.State;
  c.State = 0;
  if (state == 1)
    F.RzButton_ConnectClick(c, [this] { Request_PG(); }, [this](int s) { F.Connect_Button_State("PG", s); });
}

void TKavoProcessScreens::PG_SpeedButton_KeyClick(int index) {
  TKavoMsgCtrl& mc = F.Session().MsgCtrl();
  Ctrl_def& c = F.CtrlOf("PG");
  mc.UT_MsgCtrl_Delete(c.Id);
  mc.UT_MsgCtrl_Delete(PG2_Id);
  PG_Context = QByteArray(50, ' ');
  PG_Scroll = ' ';
  PG_SpeedButton[size_t(index)]->setChecked(true);
  PG_Key = PG_KeyCode(index);
  const int state = c.State;
  c.State = 0;
  if (state == 1)
    F.RzButton_ConnectClick(c, [this] { Request_PG(); }, [this](int s) { F.Connect_Button_State("PG", s); });
}

void TKavoProcessScreens::PG_Button_ClearClick() {
  TKavoMsgCtrl& mc = F.Session().MsgCtrl();
  mc.UT_MsgCtrl_Delete(F.CtrlOf("PG").Id);
  mc.UT_MsgCtrl_Delete(PG2_Id);
  PG_Context = QByteArray(50, ' ');
  PG_Scroll = ' ';
  Clear_Screen_PG();
}

void TKavoProcessScreens::Clear_Screen_PG() {
  PG_SpeedButton[15]->setChecked(true);
  PG_Key = "18";
  PG_Context = QByteArray(50, ' ');
  PG_Scroll = ' ';
  PG_RzComboBox_Name->setEditText(QString());
  PG_RzLabel_PageName->clear();
  for (QLabel* l : {PG_RzLabel_Name, PG_RzLabel_ObjectFile, PG_RzLabel_Ancestor, PG_RzLabel_CpuPin,
                    PG_RzLabel_CPriority, PG_RzLabel_IPriority, PG_RzLabel_PFRI, PG_RzLabel_Memory, PG_RzLabel_UserId,
                    PG_RzLabel_CreateTime, PG_RzLabel_Wait, PG_RzLabel_HomeTerm, PG_RzLabel_Busy})
    l->clear();
  Status(PG_Panel_Status, QString(), false);
  Lamp(PG_Panel_Out, false);
  for (int r = 0; r < 18; ++r) PG_StringAlignGrid->item(r, 0)->setText(QString());
  PG_Record.clear();
  PG2_Record.clear();
  F.Connect_Button_State("PG", 0);
}

QString TKavoProcessScreens::PG_ClipboardText(const QDateTime& now) const {
  QString t = "Copied from KAVO VadAru at " + now.toString("yyyy/MM/dd hh:mm:ss") + "\r\n\r\n" +
              "Process Name : " + PG_RzLabel_Name->text() + QString(8, ' ') + "Object Name : " +
              PG_RzLabel_ObjectFile->text() + "\r\n\r\n" + "VadAru Page  : " + PG_RzLabel_PageName->text() +
              "\r\n\r\n" + "VadAru Screen: " + PG_StringAlignGrid->item(0, 0)->text();
  for (int r = 1; r < 18; ++r) t += "\r\n" + QString(15, ' ') + PG_StringAlignGrid->item(r, 0)->text();
  return t;
}

void TKavoProcessScreens::PG_PopupItem_CopyToClipboardClick() {
  QApplication::clipboard()->setText(PG_ClipboardText(QDateTime::currentDateTime()));
}

// ================================================================ install

TKavoProcessScreens* KavoProcessScreens_Install(TForm_KAVO& f, TKavoStdRequests& std_req) {
  auto* files = f.findChild<TKavoFilesScreens*>("KavoFilesScreens");
  auto* s = new TKavoProcessScreens(f, std_req, files, &f);
  f.InstallScreen("Processes", s);
  // The hook reads a screen's displays so far ("get AP_Screen kavoDisplays").
  for (TKavoListScreen* x : {s->AP, s->PE}) {
    x->setProperty("kavoDisplays", 0);
    QObject::connect(x, &TKavoListScreen::DisplayDone, x, [x] { x->setProperty("kavoDisplays", x->Displays); });
  }
  // The hook: "treedump <tree>" answers the nodes in tree order, each line
  // a tab per level in front of its text, lines joined by "|"; "switchpage
  // <member> <text>" runs a drill-down switch as a screen's press does.
  KavoAutomation::AddCommand("treedump", [&f](const QStringList& a, QString* answer) {
    auto* t = qobject_cast<QTreeWidget*>(f.FindControl(a.value(1)));
    if (!t) {
      *answer = "error no tree";
      return;
    }
    QStringList lines;
    for (QTreeWidgetItem* i = KavoTreeNext(t, nullptr); i; i = KavoTreeNext(t, i)) {
      int depth = 0;
      for (QTreeWidgetItem* p = i->parent(); p; p = p->parent()) ++depth;
      lines << QString(depth, '\t') + i->text(0);
    }
    *answer = "ok " + lines.join('|');
  });
  KavoAutomation::AddCommand("switchpage", [&f](const QStringList& a, QString* answer) {
    const QString text = a.mid(2).join(' ');
    if (a.value(1) == "Switch_Page_to_AP") {
      f.Switch_Page_to_AP(a.value(2).toInt(), a.mid(3).join(' '));
      *answer = "ok";
      return;
    }
    // The history grids' drill-downs (from the charts' menus) belong to their screens.
    if (a.value(1) == "Switch_Page_To_HC" || a.value(1) == "Switch_Page_To_HD" || a.value(1) == "Switch_Page_To_HP") {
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
    s->AskPrinter = [path](QPrinter& p) {
      p.setOutputFormat(QPrinter::PdfFormat);
      p.setOutputFileName(path);
      return true;
    };
    *answer = "ok";
  });
  return s;
}

// ------------------------------------------------------------ descendants export

void TKavoProcessScreens::AP_Button_Descendants_ExportClick() {
  UT_Export_Descendants(AP_RzPanel_Descendant_Caption ? AP_RzPanel_Descendant_Caption->text() : QString());
}

void TKavoProcessScreens::UT_Export_Descendants(const QString& title) {
  const QString folder = F.G_Export_Path.isEmpty() ? F.Folders.Desktop : F.G_Export_Path;
  const QString name = LB_ValidFileName(title);
  const QString filter = "Text files (*.txt)";
  const QString caption = "Save to what Text FileName?";
  QString path;
  if (SaveFileName) {
    path = SaveFileName(caption, name, filter, folder);
  } else {
    QFileDialog d(&F, caption, folder, filter);
    d.setAcceptMode(QFileDialog::AcceptSave);
    d.setDefaultSuffix("txt");
    d.selectFile(name);
    if (d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty()) path = d.selectedFiles().first();
  }
  if (path.isEmpty()) return;
  QString why;
  Descendants_Export_Error.clear();
  if (!KavoSaveTreeText(AP_RzTreeView_Descendant, path, &why)) {
    Descendants_Export_Error = "Export Failed: " + path + ": " + why;
    AP_Button_Descendants_Export->setToolTip(Descendants_Export_Error);
    F.Add_Actions_Trace(Descendants_Export_Error);
  } else {
    AP_Button_Descendants_Export->setToolTip("Export the Descendant Tree to a text file");
  }
}
