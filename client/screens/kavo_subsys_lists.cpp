// The spooler list screens of the Spool tab and the TCP/IP list screens of the
// TCP/IP tab, as one family of list screens.
#include "client/screens/kavo_cursors.h"
#include "client/net/kavo_wire.h"
#include "client/screens/kavo_subsys_lists.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDateTime>
#include <QEvent>
#include <QHash>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>

#include "client/grid/kavo_frame.h"
#include "client/main/kavo_form.h"
#include "client/net/kavo_lib.h"
#include "client/net/kavo_msgctrl.h"
#include "client/views/kavo_views.h"
#include "server/wire/layouts/wire_layouts.h"

// Builds ten list screens, six for the spooler and four for TCP/IP, from one table and runs them
// all through the same methods. A request turns the selection boxes into a fixed-length message on
// the screen's own slot. Its replies arrive block by block, are stored, and reach the grid only
// with the end block. Mouse rules kept in tables turn a cell into a hint, a page switch or a menu.
// A separate chain of three name requests fills the boxes. Each screen keeps one slot, so a new
// request deletes the previous one first.
int TKavoSubsysLists::Popup_Row = 0;
// Both popup values are class-wide, not per screen: OpenMenu writes them as a menu opens, and
// MenuItemClick reads Popup_Row once an item is chosen.
int TKavoSubsysLists::Popup_TopRow = 0;

namespace {

const char kStatusHint[] = "This section will display detail about any error that occurs on this page";

}  // namespace

// The table is built on the first call and lives until the program ends. Each screen keeps a
// pointer to its entry, so the vector must not grow or be reordered afterwards.
const std::vector<KavoSubsysListDef>& KavoSubsysListDefs() {
  // The numbers after the tab sheet are the request code, the request length and the reply record
  // size. A box gives its field's offset and width in the request: on SJ the spooler takes bytes
  // 200 to 207, the job number 208 to 212 and the collector 214 to 221, which leaves byte 213 free
  // for the all-users flag.
  static const std::vector<KavoSubsysListDef> d = {
      {"SS", 42, "Spool_TabSheet_SS", 224, 249, 352, false, false, {}},
      {"SC", 43, "Spool_TabSheet_SC", 225, 257, 454, false, false,
       {{"SC_RzComboBox_Spooler", 200, 8, false, "Select Spooler"},
        {"SC_RzComboBox_Collector", 208, 8, false, "Select Collector"}}},
      {"SD", 44, "Spool_TabSheet_SD", 226, 296, 492, false, false,
       {{"SD_RzComboBox_Spooler", 200, 8, false, "Select Spooler"},
        {"SD_RzComboBox_Device", 208, 47, true, "Select Device"}}},
      {"SJ", 45, "Spool_TabSheet_SJ", 227, 303, 636, true, false,
       {{"SJ_RzComboBox_Spooler", 200, 8, false, "Select Spooler"},
        {"SJ_RzComboBox_Job", 208, 5, false, "Select Job Number"},
        {"SJ_RzComboBox_Collector", 214, 8, false, "Select Collector"}}},
      {"SL", 46, "Spool_TabSheet_SL", 228, 266, 376, false, false,
       {{"SL_RzComboBox_Spooler", 200, 8, false, "Select Spooler"},
        {"SL_RzComboBox_Loc", 208, 17, true, "Select Location"}}},
      {"SP", 47, "Spool_TabSheet_SP", 229, 257, 374, false, false,
       {{"SP_RzComboBox_Spooler", 200, 8, false, "Select Spooler"},
        {"SP_RzComboBox_Print", 208, 8, true, "Select Print Process"}}},
      {"TPI", 49, "TCPIP_TabSheet_TPI", 235, 249, 572, false, true,
       {{"TPI_RzComboBox_Process", 200, 8, false, "Select Tcpip Processes"}}},
      {"TPS", 50, "TCPIP_TabSheet_TPS", 238, 249, 996, true, true,
       {{"TPS_RzComboBox_Process", 200, 8, false, "Select Tcpip Processes"}}},
      {"TSI", 51, "TCPIP_TabSheet_TSI", 236, 257, 2314, false, true,
       {{"TSI_RzComboBox_Process", 200, 8, false, "Select Tcpip Processes"},
        {"TSI_RzComboBox_Subnet", 208, 8, true, "Select Tcpip SubNet"}}},
      {"TR", 52, "TCPIP_TabSheet_TR", 237, 257, 392, false, true,
       {{"TR_RzComboBox_Process", 200, 8, false, "Select Tcpip Processes"},
        {"TR_RzComboBox_Route", 208, 8, true, "Select Tcpip Route"}}},
  };
  return d;
}

namespace {

// ------------------------------------------------------------ hints and presses

// A hint rule: over column Col (-1 any other column) the cursor and the hint
// lines; %1 is the text of column ValueCol of the row.
struct HintRule {
  const char* Code;
  // A column id, not a place on the screen: it is compared with what IdAt returns, so a rule still
  // fits after columns have been moved.
  int Col;
  const char* Cursor;  // "HANDPOINTLR" (5), "HANDPOINTL" (6), "HANDPOINTR" (7), "" (0, hint unchanged)
  int ValueCol;
  // Null changes the cursor only and leaves the hint as it was.
  const char* Hint;
};
// The key cell of a screen: a row whose key cell is empty has no hint.
struct KeyCell {
  const char* Code;
  int Col;
};
// SJ and SL test column 3 and SP column 1. A code missing here would fall back to column 0.
const KeyCell kKeys[] = {{"SS", 0}, {"SC", 0}, {"SD", 0}, {"SJ", 3}, {"SL", 3}, {"SP", 1},
                         {"TPI", 0}, {"TPS", 0}, {"TSI", 0}, {"TR", 0}};

const char kProcInfo[] = "Process %1\n\nLeft-click to display Process Info for this Process\nRight-click to display Actions menu";
// A rule for the exact column wins over the -1 rule of the same code, wherever it stands in the
// table. On SC, column 1 offers both buttons, while any other column offers only the right one,
// still with the collector's name from column 1. A screen without a -1 rule, such as SL, shows no
// hint outside its listed columns.
const HintRule kHints[] = {
    {"SS", 0, "HANDPOINTLR", 0,
     "Spooler %1\n\nLeft-click to display Collectors for this Spooler\nRight-click to display Actions menu"},
    {"SS", -1, "", 0, nullptr},
    {"SC", 1, "HANDPOINTLR", 1,
     "Collector %1\n\nLeft-click to display Jobs for this Collector\nRight-click to display Actions menu"},
    {"SC", -1, "HANDPOINTR", 1, "Collector %1\n\nRight-click to display Actions menu"},
    {"SD", -1, "HANDPOINTR", 1, "Device %1\n\nRight-click to display Actions menu"},
    {"SJ", 3, "HANDPOINTLR", 3, "Job # %1\n\nLeft-click to View Job\nRight-click to display Actions menu"},
    {"SJ", -1, "HANDPOINTR", 3, "Job # %1\n\nRight-click to display Actions menu"},
    {"SL", 3, "HANDPOINTL", 3, "Device %1\n\nLeft-click to display Device Detail for this Device"},
    {"SP", -1, "HANDPOINTR", 1, "Print %1\n\nRight-click to display Actions menu"},
    {"TPI", 0, "HANDPOINTLR", 0,
     "Process %1\n\nLeft-click to display Process Status for this Process\nRight-click to display Actions menu"},
    {"TPS", 0, "HANDPOINTLR", 0, kProcInfo},
    {"TSI", 0, "HANDPOINTLR", 0, kProcInfo},
    {"TR", 11, "HANDPOINTL", 11, "Subnet %1\n\nLeft-click to display Status for this Subnet"},
    {"TR", 0, "HANDPOINTLR", 0, kProcInfo},
};

// A left click: on column Col (-1 any other column) the switch with the
// row's texts of columns A1 and A2 (-1 none).
struct PressRule {
  const char* Code;
  int Col;
  const char* Switch;
  int A1, A2;
};
// The exact column goes before -1 here too: on TR, column 11 opens the subnet page with the texts
// of columns 0 and 11, and any other filled cell opens the process page. SD and SP have no rule,
// so a left click does nothing there.
const PressRule kPresses[] = {
    {"SS", 0, "Switch_Page_to_SC", 0, -1},   {"SC", 1, "Switch_Page_to_SJ", 0, 1},
    {"SJ", 3, "Switch_Page_to_SV", 2, 3},    {"SL", 3, "Switch_Page_to_SD", 0, 3},
    {"TPI", 0, "Switch_Page_to_TPS", 0, -1}, {"TPS", 0, "Switch_Page_to_TPI", 0, -1},
    {"TSI", 0, "Switch_Page_to_TPI", 0, -1}, {"TR", 11, "Switch_Page_to_TSI", 0, 11},
    {"TR", -1, "Switch_Page_to_TPI", 0, -1},
};

// The action menus: opened on column Col (-1 anywhere) by the right button
// (and the middle one where Middle), captions the row's text of NameCol and
// the item's text.
struct MenuDef {
  const char* Code;
  int Col;
  bool Middle;
  int NameCol;
};
// SL has no entry, so no menu opens there. SJ has one although kItems lists nothing for it,
// because its menu is filled from elsewhere.
const MenuDef kMenus[] = {{"SS", 0, false, 0},  {"SC", -1, true, 1},  {"SD", -1, true, 1},  {"SJ", -1, false, 3},
                          {"SP", -1, true, 1},  {"TPI", 0, false, 0}, {"TPS", 0, false, 0}, {"TSI", 0, false, 0},
                          {"TR", -1, false, 0}};
// An item: a switch with the texts of columns A1 and A2 (-1 "*", -2 none),
// or the spooler action of that code (the job actions' screen runs it).
struct MenuItem {
  const char* Code;
  const char* Name;
  const char* Text;
  const char* Switch;
  int A1, A2;
  // Read only when Switch is null; the switching items carry 0.
  int Action;
};
// A position in this table is an item's identity: Create hands each menu action its index, and
// MenuItemClick looks the row up by it. "Start Collector", for instance, is index 6. The rows of
// one code must also stay in menu order, because OpenMenu pairs them with the menu's actions one
// after another.
const MenuItem kItems[] = {
    {"SS", "SS_PopupItem_ViewCollectors", " - View Collectors", "Switch_Page_to_SC", 0, -2, 0},
    {"SS", "SS_PopupItems_ViewDevices", " - View Devices", "Switch_Page_to_SD", 0, -1, 0},
    {"SS", "SS_PopupItem_ViewJobs", " - View Jobs", "Switch_Page_to_SJ", 0, -1, 0},
    {"SS", "ss_PopupItem_ViewLocations", " - View Locations", "Switch_Page_to_SL", 0, -1, 0},
    {"SS", "ss_PopupItem_ViewPrints", " - View Print Processes", "Switch_Page_to_SP", 0, -1, 0},
    {"SC", "SC_PopupItem_CollectorJobs", " - View Collector Jobs", "Switch_Page_to_SJ", 0, 1, 0},
    {"SC", "SC_PopupItem_CollectorStart", " - Start Collector", nullptr, 0, 1, 15},
    {"SC", "SC_PopupItem_CollectorDrain", " - Drain Collector", nullptr, 0, 1, 16},
    {"SD", "SD_PopupItem_DeviceStart", " - Start Device", nullptr, 0, 1, 17},
    {"SD", "SD_PopupItem_DeviceDrain", " - Drain Device", nullptr, 0, 1, 18},
    {"SP", "SP_PopupItem_PrintStart", " - Start Device", nullptr, 0, 1, 19},
    {"TPI", "TPI_PopupItem_ViewProcessStatus", " - View Process Status", "Switch_Page_to_TPS", 0, -2, 0},
    {"TPI", "TPI_PopupItem_ViewSubnets", " - View Subnets", "Switch_Page_to_TSI", 0, -1, 0},
    {"TPI", "TPI_PopupItem_ViewRoutes", " - View Routes", "Switch_Page_to_TR", 0, -1, 0},
    {"TPS", "TPS_PopupItem_ViewProcessInfo", " - View Process Info", "Switch_Page_to_TPI", 0, -2, 0},
    {"TPS", "TPS_PopupItem_ViewSubnets", " - View Subnets", "Switch_Page_to_TSI", 0, -1, 0},
    {"TPS", "TPS_PopupItem_ViewRoutes", " - View Routes", "Switch_Page_to_TR", 0, -1, 0},
    {"TSI", "TSI_PopupItem_ViewProcessInfo", " - View Process Info", "Switch_Page_to_TPI", 0, -2, 0},
    {"TSI", "TSI_PopupItem_ViewProcessStatus", " - View Process Status", "Switch_Page_to_TPS", 0, -2, 0},
    {"TSI", "TSI_PopupItem_ViewRoutes", " - View Routes", "Switch_Page_to_TR", 0, -1, 0},
    {"TR", "TR_PopupItem_ViewProcessInfo", " - View Process Info", "Switch_Page_to_TPI", 0, -2, 0},
    {"TR", "TR_PopupItem_ViewProcessStatus", " - View Process Status", "Switch_Page_to_TPS", 0, -2, 0},
    {"TR", "TR_PopupItem_ViewSubnets", " - View Subnets", "Switch_Page_to_TSI", 0, -1, 0},
};

QCursor HandCursor(const QString& name) {
  return KavoHandCursor(name);
}

// Text shown in a tooltip as it stands (never as rich text).
QString PlainTip(const QString& text) {
  // An empty text must stay empty: wrapped in tags it would no longer be, and an empty tooltip
  // would be shown.
  if (text.isEmpty()) return text;
  // Escaping comes before the line breaks are put in; the other way round, the break tags
  // themselves would be escaped and shown as text.
  return "<p style='white-space:pre'>" + text.toHtmlEscaped().replace("\n", "<br>") + "</p>";
}

// Takes the text colour back to the application's default first, so that a colour given to the
// panel by an earlier message does not carry over to this one.
void Status(QLabel* panel, const QString& text) {
  QPalette pal = panel->palette();
  pal.setColor(QPalette::WindowText, QPalette().color(QPalette::WindowText));
  panel->setPalette(pal);
  panel->setText(text);
  panel->setToolTip(kStatusHint);
}

// The column id shown in visual column col.
int IdAt(TKavoGrid* g, int col) {
  // The reverse of OrigCol, found by trying each id. If the column with id 3 has been moved to
  // place 1, IdAt(1) gives 3. A place that no id maps to is returned unchanged.
  for (int id = 0; id < g->ColCount(); ++id)
    if (g->OrigCol(id) == col) return id;
  return col;
}

// Accepts a null box. Because a name already listed is skipped, the same name may arrive twice
// without showing twice.
void AddOnce(QComboBox* box, const QString& name) {
  if (box && box->findText(name) < 0) box->addItem(name);
}

// With wild the box keeps one item that selects everything; without it the box is left empty, for
// places where a single real name has to be picked.
void ResetBox(QComboBox* box, bool wild) {
  if (!box) return;
  box->clear();
  if (wild) box->addItem(" *");
}

}  // namespace

// ------------------------------------------------------------ the family

TKavoSubsysLists::TKavoSubsysLists(TForm_KAVO& form, QObject* parent) : QObject(parent), F(form) {
  setObjectName("SubSysLists_Screen");
  // Def is set before Create, which reads it throughout. Each screen is a heap object of its own,
  // so the pointers and references that Create puts into its handlers stay valid while screens_
  // grows.
  for (const KavoSubsysListDef& d : KavoSubsysListDefs()) {
    auto s = std::make_unique<TKavoSubsysList>();
    s->Def = &d;
    Create(*s);
    screens_.push_back(std::move(s));
  }
  TKavoSession& ss = F.Session();
  // Any of these events can change whether a user is logged on, and FollowLogon looks the state up
  // itself, so all four lead to the same call.
  connect(&ss, &TKavoSession::LogonDone, this, [this] { FollowLogon(); });
  connect(&ss, &TKavoSession::SystemInfoReceived, this, [this] { FollowLogon(); });
  connect(&ss, &TKavoSession::Disconnected, this, [this] { FollowLogon(); });
  connect(&ss.MsgCtrl(), &TKavoMsgCtrl::FatalReply, this, [this] { FollowLogon(); });
  // Run once by hand, so that the All Users box fits the logon state at start, before any signal
  // arrives.
  FollowLogon();
}

TKavoSubsysLists::~TKavoSubsysLists() = default;

// Gives null for a code outside this family; the callers rely on that to ignore such codes.
TKavoSubsysList* TKavoSubsysLists::Screen(const QString& code) {
  for (auto& s : screens_)
    if (code == s->Def->Code) return s.get();
  return nullptr;
}

TFrKavoGrid* TKavoSubsysLists::Grid(const TKavoSubsysList& s) const { return F.Views().Frame(s.Def->Code); }

void TKavoSubsysLists::Create(TKavoSubsysList& s) {
  const QString x = s.Def->Code;
  QWidget* page = F.GridHost(s.Def->TabSheet);
  // Without a host page the controls are placed on the main window itself.
  if (!page) page = &F;
  auto place = [&](QWidget* w, const QString& name, int l, int t, int wd, int h) {
    // The name has to be set before ReplaceControl, which receives only the widget and has to tell
    // from it which placeholder to replace.
    w->setObjectName(name);
    w->setGeometry(l, t, wd, h);
    // The window's placeholder of the name goes; this control takes its place.
    F.ReplaceControl(w);
  };
  const int top = 330;
  int left = 4;
  for (const KavoSubsysBox& b : s.Def->Boxes) {
    auto* box = new QComboBox(page);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    // The box's width on screen follows its field: the device field of 47 characters gives 200
    // pixels, the location field of 17 gives 130, and fields of up to 8 give 100.
    const int w = b.Width > 20 ? 200 : b.Width > 8 ? 130 : 100;
    place(box, b.Name, left, top, w, 22);
    box->setToolTip(b.Hint);
    box->addItem(" *");
    if (s.Def->Tcpip) box->addItem("*");
    box->setEditText(" *");
    // Kept in the order of Def->Boxes; Request_List and Clear_Screen use the same index for both
    // lists.
    s.Boxes.push_back(box);
    // The next control starts 4 pixels further on. On SJ three boxes of 100 move left from 4 to
    // 108, 212 and then 316, where the Request button goes.
    left += w + 4;
  }
  s.RzButton_Connect = new QPushButton("Request", page);
  place(s.RzButton_Connect, x + "_RzButton_Connect", left, top, 70, 22);
  s.RzButton_Connect->setToolTip("Start Requesting");
  s.RzPanel_Connect = new QLabel(page);
  place(s.RzPanel_Connect, x + "_RzPanel_Connect", left + 72, top, 14, 22);
  s.RzPanel_Connect->setAutoFillBackground(true);
  s.Panel_Out = new QLabel(page);
  place(s.Panel_Out, x + "_Panel_Out", left + 90, top, 14, 22);
  s.Panel_Out->setFrameShape(QFrame::Panel);
  s.Panel_Out->setToolTip("This will display green if any I/O are outstanding");
  s.Button_Clear = new QPushButton("Clear", page);
  place(s.Button_Clear, x + "_Button_Clear", left + 108, top, 54, 22);
  s.CheckBox_AutoUpdate = new QCheckBox("AutoUpdate", page);
  place(s.CheckBox_AutoUpdate, x + "_CheckBox_AutoUpdate", left + 166, top, 96, 22);
  s.CheckBox_AutoUpdate->setToolTip("When checked the screen is requested again every \"AutoUpdate Rate\" seconds");
  if (x == "SJ") {
    SJ_CheckBox_AllJobs = new QCheckBox("All Users", page);
    place(SJ_CheckBox_AllJobs, "SJ_CheckBox_AllJobs", left + 266, top, 90, 22);
    SJ_CheckBox_AllJobs->setToolTip("When checked the jobs of all users are listed, else only the logged-on user's");
    SJ_CheckBox_AllJobs->setChecked(true);
    // The clicked signal comes from the user's press only, not from setChecked, so code that sets
    // the box has to call the handler itself, as FollowLogon does.
    connect(SJ_CheckBox_AllJobs, &QCheckBox::clicked, this, [this] { SJ_CheckBox_AllJobsClick(); });
  }
  s.Panel_Status = new QLabel(page);
  place(s.Panel_Status, x + "_Panel_Status", 4, top + 26, 757, 20);
  // Message text is shown literally, even if it happens to contain something that looks like
  // markup.
  s.Panel_Status->setTextFormat(Qt::PlainText);
  s.Panel_Status->setFrameShape(QFrame::Panel);
  s.Panel_Status->setFrameShadow(QFrame::Sunken);
  s.Panel_Status->setToolTip(kStatusHint);

  s.PopupMenu = new QMenu(page);
  s.PopupMenu->setObjectName(x + "_PopupMenu");
  F.RegisterControl(s.PopupMenu);
  // Counts every row of kItems, also those of other screens, because the index handed to the
  // handler refers to the whole table. It is captured by value, so each action keeps its own
  // number.
  int i = 0;
  for (const MenuItem& m : kItems) {
    if (x == m.Code) {
      auto* a = s.PopupMenu->addAction(m.Text);
      a->setObjectName(m.Name);
      F.RegisterControl(a);
      connect(a, &QAction::triggered, this, [this, &s, i] { MenuItemClick(s, i); });
    }
    ++i;
  }

  TKavoSubsysList* sp = &s;
  connect(s.RzButton_Connect, &QPushButton::clicked, this, [this, sp] { RzButton_ConnectClick(*sp); });
  // A label has no clicked signal; eventFilter turns a press on it into a press of the Request
  // button.
  s.RzPanel_Connect->installEventFilter(this);
  connect(s.Button_Clear, &QPushButton::clicked, this, [this, sp] { Clear_Screen(*sp); });
  connect(s.CheckBox_AutoUpdate, &QCheckBox::toggled, this, [this, sp] { CheckBox_AutoUpdateClick(*sp); });
  // The grid may be made later, by the first request for instance, or may exist already. The first
  // case is handled by this callback and the second by the direct call after it; WireGrid makes
  // sure that only one of them takes effect.
  F.OnGridCreated(x, [this, sp](TFrKavoGrid* frame) { WireGrid(*sp, frame); });
  if (TFrKavoGrid* g = Grid(s)) WireGrid(s, g);
  F.Connect_Button_State(x, 0);
}

void TKavoSubsysLists::WireGrid(TKavoSubsysList& s, TFrKavoGrid* frame) {
  // A second run would wrap the hint handler in itself, and PlainTip would then escape its own
  // tags.
  if (!frame || s.Wired) return;
  s.Wired = true;
  TKavoSubsysList* sp = &s;
  frame->OnMouseDown = [this, sp](TFrKavoGrid*, Qt::MouseButton b, Qt::MouseButtons, int x, int y) {
    KavoGridGridMouseDown(*sp, b, x, y);
  };
  frame->OnMouseMove = [this, sp](TFrKavoGrid*, Qt::MouseButtons, int x, int y) { KavoGridGridMouseMove(*sp, x, y); };
  // The grid's earlier hint handler is kept and runs first, so its text is what gets wrapped. Row
  // 0 is left as that handler made it.
  auto prev = frame->Grid->OnShowHintCell;
  frame->Grid->OnShowHintCell = [prev](TKavoGrid* g, int col, int row, QString& hint, bool& can) {
    if (prev) prev(g, col, row, hint, can);
    if (row > 0) hint = PlainTip(hint);
  };
}

bool TKavoSubsysLists::eventFilter(QObject* o, QEvent* e) {
  // Returning true ends the press here. While the panel is disabled, as during a display, the
  // press falls through to the default handling and starts nothing.
  if (e->type() == QEvent::MouseButtonPress)
    for (auto& s : screens_)
      if (o == s->RzPanel_Connect && s->RzPanel_Connect->isEnabled()) {
        RzButton_ConnectClick(*s);
        return true;
      }
  return QObject::eventFilter(o, e);
}

// ------------------------------------------------------------ requests

void TKavoSubsysLists::Request(const QString& code) {
  if (TKavoSubsysList* s = Screen(code)) Request_List(*s);
}

void TKavoSubsysLists::Clear(const QString& code, const QStringList&) {
  if (TKavoSubsysList* s = Screen(code)) Clear_Screen(*s);
}

void TKavoSubsysLists::DrillDown(const QString& member, const QStringList&) {
  // Starts the chain of name lists: spoolers, then collectors, then TCP/IP processes. Other member
  // names are ignored.
  if (member == "Request_SS_Names") Request_SS_Names();
}

void TKavoSubsysLists::RzButton_ConnectClick(TKavoSubsysList& s) {
  // Needed because this is also reached from the panel and the AutoUpdate box, which do not go
  // through the button's own disabled state.
  if (!s.RzButton_Connect->isEnabled()) return;
  Status(s.Panel_Status, QString());
  // The window gets the screen's slot record and two callbacks, one that sends the request and one
  // that shows the button's state; which of them run is decided there.
  F.RzButton_ConnectClick(F.CtrlOf(s.Def->Code), [this, &s] { Request_List(s); },
                          [this, &s](int st) { F.Connect_Button_State(s.Def->Code, st); });
}

void TKavoSubsysLists::CheckBox_AutoUpdateClick(TKavoSubsysList& s) {
  // The flag is inverted: 0 means that the screen repeats its request, 1 that it asks once. It has
  // to be set before the request goes out, because Request_List takes the interval from it.
  s.AutoUpdateOff = s.CheckBox_AutoUpdate->isChecked() ? 0 : 1;
  if (s.AutoUpdateOff == 0) {
    RzButton_ConnectClick(s);
    return;
  }
  Ctrl_def& c = F.CtrlOf(s.Def->Code);
  // Unticking drops the slot as well, so a list still on its way is given up along with the
  // repeats.
  F.Session().MsgCtrl().UT_MsgCtrl_Delete(c.Id);
  c.Id.clear();
  F.Connect_Button_State(s.Def->Code, 0);
}

void TKavoSubsysLists::SJ_CheckBox_AllJobsClick() {
  // 15 asks for the jobs of all users, 0 for the user's own. This only notes the choice; the next
  // request carries it.
  if (TKavoSubsysList* s = Screen("SJ")) s->Option = SJ_CheckBox_AllJobs->isChecked() ? 15 : 0;
}

void TKavoSubsysLists::FollowLogon() {
  // The box is made together with the SJ screen; until then there is nothing to adjust.
  if (!SJ_CheckBox_AllJobs) return;
  const bool on = F.Session().LogonActive();
  // isHidden tells whether the box itself was hidden, even while its tab is not in front, where
  // isVisible would give false. Returning when nothing changed keeps the user's own tick when a
  // further signal comes during the same logon.
  if (on == !SJ_CheckBox_AllJobs->isHidden()) return;
  // Logging on shows the box unticked, so the list starts with the user's own jobs. Without a
  // logon it is hidden and ticked, which means all users.
  SJ_CheckBox_AllJobs->setChecked(!on);
  SJ_CheckBox_AllJobs->setVisible(on);
  SJ_CheckBox_AllJobsClick();
}

void TKavoSubsysLists::Request_List(TKavoSubsysList& s) {
  // The selections: an empty box shows " *" and is sent as "*".
  s.Names.clear();
  // The names are collected in box order, since BuildRequest matches them to the fields by index.
  for (size_t i = 0; i < s.Boxes.size(); ++i) {
    QComboBox* box = s.Boxes[i];
    if (box->currentText().trimmed().isEmpty()) box->setEditText(" *");
    if (s.Def->Boxes[i].History) {
      // The typed text is put back after the save, so whatever the save does to the box's edit
      // line, the request sends what the user entered.
      const QString typed = box->currentText();
      F.UT_Save_Item_Wild(box, true);
      box->setEditText(typed);
    }
    s.Names << box->currentText().trimmed();
  }
  // Read from the box again at each request, so the option cannot lag behind it: only a box that
  // is shown and unticked gives 0; hidden or ticked gives 15.
  if (QString(s.Def->Code) == "SJ")
    s.Option = SJ_CheckBox_AllJobs && !SJ_CheckBox_AllJobs->isHidden() && !SJ_CheckBox_AllJobs->isChecked() ? 0 : 15;
  TKavoMsgCtrl& mc = F.Session().MsgCtrl();
  Ctrl_def& c = F.CtrlOf(s.Def->Code);
  // The old slot goes before a new one is added, so a screen never has two requests of its own
  // running.
  mc.UT_MsgCtrl_Delete(c.Id);
  // An interval of 0 means a single request; otherwise the slot repeats at the rate set in the
  // window's settings.
  const int interval = s.AutoUpdateOff == 1 ? 0 : F.Settings.AutoUpdateMs;
  TKavoSubsysList* sp = &s;
  c.Id = mc.UT_MsgCtrl_Add(s.Panel_Out, s.Panel_Status, false, interval, false,
                           [this, sp](const QByteArray& b) { Process_List(*sp, b); });
  // The grid must exist before the request is sent, because Process_List drops every block while
  // there is none.
  if (!Grid(s)) F.UT_KavoGrid_Create(s.Def->Code);
  ++s.Requests;
  mc.UT_MsgCtrl_Send_Msg(BuildRequest(s, c.Id));
  F.Connect_Button_State(s.Def->Code, 1);
}

// Fills a message of fixed length: the slot id at byte 45, the selections at their table offsets
// from byte 200 on, and '<' as the last byte. It reads only Names and Option, so Request_List has
// to set both beforehand.
QByteArray TKavoSubsysLists::BuildRequest(const TKavoSubsysList& s, const QString& id) const {
  const int len = s.Def->RequestLength;
  QByteArray m = UT_Init_Msg(len, s.Def->RequestCode);
  // Cut to the 20 bytes of its field. Exactly as many bytes are overwritten as the id has, so the
  // message keeps its length and the later offsets hold.
  const QByteArray rid = id.toLatin1().left(20);
  m.replace(45, rid.size(), rid);
  // The Spooler screen always asks for every spooler.
  if (s.Def->Boxes.empty()) LB_StrPCopy("*", m, 200, 8);
  // Stops at the shorter of the two lists, so names that were never collected leave their fields
  // as UT_Init_Msg made them.
  for (size_t i = 0; i < s.Def->Boxes.size() && int(i) < s.Names.size(); ++i)
    LB_StrPCopy(s.Names[int(i)].toLatin1(), m, s.Def->Boxes[i].Offset, s.Def->Boxes[i].Width);
  // The request byte is '0' for all users' jobs (option 15), '1' for own jobs.
  if (QString(s.Def->Code) == "SJ") m[213] = s.Option == 15 ? '0' : '1';
  // The end mark sits at the last index: byte 248 for the 249 bytes of SS.
  m[len - 1] = '<';
  return m;
}

// ------------------------------------------------------------ replies

void TKavoSubsysLists::Process_List(TKavoSubsysList& s, const QByteArray& block) {
  // 1. The block as a record of the kind's size: cut or blank-filled.
  const QByteArray rec = UT_LoadLocalBuffer(block, s.Def->RecordSize);
  TFrKavoGrid* g = Grid(s);
  // Blocks that come while the screen has no grid are dropped, since there is nowhere to store or
  // show them.
  if (!g) return;
  // 2. The request layer has shown the error text.
  if (rec[kavo::kHdrErrorIndicator] == '2') {
    g->CountsClear();
    F.Connect_Button_State(s.Def->Code, 0);
    // If the box was ticked, this fires its handler, which switches the repeat off and deletes the
    // slot, so a failing request is not sent again and again.
    s.CheckBox_AutoUpdate->setChecked(false);
    // Unchecked already: its handler did not run, the slot goes here.
    Ctrl_def& c = F.CtrlOf(s.Def->Code);
    F.Session().MsgCtrl().UT_MsgCtrl_Delete(c.Id);
    c.Id.clear();
    return;
  }
  // 3.
  if (rec[kavo::kHdrFirstResponse] == 'T') {
    // The old records stay until the first block of the new answer is here, so a repeated request
    // does not empty the list while it waits.
    g->CountsCollecting();
    if (s.Def->Dataset)
      g->ClearmData();
    else
      F.Views().Rec_Clear(s.Def->Code);
    s.RecordCount = 0;
  }
  // 4.
  if (rec[kavo::kHdrFlagStream] != '2') {
    // Each block before the end block holds one record. It is only stored here; the grid is not
    // filled until the list is complete.
    F.Views().UT_KavoGrid_SaveRecord(g, rec);
    ++s.RecordCount;
    return;
  }
  // 5.
  const QDateTime now = QDateTime::fromMSecsSinceEpoch(F.Session().UT_TandemTime());
  Status(s.Panel_Status, " data collected " + now.toString("yyyy/MM/dd hh:mm:ss"));
  // The dataset screens, SJ and TPS, ask the grid for its number of records, the others use the
  // count kept here. An answer whose first block is also its end block stores nothing and so
  // reports none found.
  const bool none = s.Def->Dataset ? g->RecordsAvailable <= 0 : s.RecordCount <= 0;
  if (none) g->CountsNoneFound();
  Display_KavoGrid(s);
  s.RecordCount = 0;
  // A single request is finished now and the button returns to its resting state. With AutoUpdate
  // it stays as it is, because the slot will ask again.
  if (s.AutoUpdateOff == 1) F.Connect_Button_State(s.Def->Code, 0);
}

// Draws the whole stored list anew, either one page of the row dataset or every record at once.
// The controls are disabled and painting is off during the fill, and both are restored at the end,
// as are the cursor and the panels that were open.
void TKavoSubsysLists::Display_KavoGrid(TKavoSubsysList& s) {
  TFrKavoGrid* frame = Grid(s);
  auto enable = [&s](bool on) {
    s.Button_Clear->setEnabled(on);
    s.RzButton_Connect->setEnabled(on);
    s.RzPanel_Connect->setEnabled(on);
  };
  const int count = !frame ? 0 : s.Def->Dataset ? frame->RecordsAvailable : F.Views().Rec_Count(s.Def->Code);
  if (count <= 0) {
    if (frame) {
      frame->Grid_ClearData();
      // An empty list still keeps one blank row below the header.
      frame->Grid->SetRowCount(frame->Grid->FixedRows() + 1);
    }
    enable(true);
    ++s.Displays;
    return;
  }
  TKavoGrid* g = frame->Grid;
  // No window messages are let through here: a later reply is handled after
  // this display, and nothing of the screen can restart or clear it meanwhile.
  enable(false);
  const QCursor cursor = g->viewport()->cursor();
  g->viewport()->setCursor(Qt::WaitCursor);
  // Remembered because both panels are hidden for the fill; only those that were open are shown
  // again at the end.
  const bool sortShown = frame->SortFilter_Panel->isVisible(), toolsShown = frame->Tool_Panel->isVisible();
  frame->HideSortFilter();
  frame->HideTools();
  g->setUpdatesEnabled(false);
  // Taken before the grid is cleared, since refilling it can move the scroll bars.
  const int left = g->horizontalScrollBar()->value(), top = g->verticalScrollBar()->value();
  if (s.Def->Dataset) {
    // One page of the row dataset; the scroll bar pages through the rest.
    if (frame->ScrollBar) {
      // With signals on, setting the bar to its start would itself page through the data before
      // the fill below.
      QSignalBlocker block(frame->ScrollBar);
      frame->ScrollBar->setValue(frame->ScrollBar->minimum());
    }
    // Sorting and filtering come before the fill here, because the page is cut from the whole
    // dataset. In the other branch all rows are in the grid first and are sorted and filtered
    // afterwards.
    g->UpdateSortFilter();
    frame->Grid_ClearData();
    // A page size too small for even one data row is replaced by an estimate of 18 pixels a row: a
    // grid 540 high gets 30 rows. The lower bound keeps at least one data row in a very low grid.
    if (g->PageRows < g->FixedRows() + 1) g->PageRows = std::max(g->FixedRows() + 1, g->height() / 18);
    frame->RefillPage(1);
    g->AdjustColWidths();
    g->AdjustRowHeights();
    g->horizontalScrollBar()->setValue(left);
  } else {
    frame->Grid_ClearData();
    g->SetRowCount(g->FixedRows() + count);
    const int size = s.Def->RecordSize;
    // Hands each stored record to the grid's row loader, with record 0 going to the first row
    // below the header.
    for (int i = 0; i < count; ++i) g->OnLoadRow(g, g->FixedRows() + i, F.Views().Rec(s.Def->Code, i), size);
    frame->Grid_Display_NoCount();
    g->AdjustColumnWides();
    g->AdjustRowHeights();
    g->UpdateSortFilter();
    g->horizontalScrollBar()->setValue(left);
    // The top row stays when the list still reaches it.
    g->verticalScrollBar()->setValue(top <= g->verticalScrollBar()->maximum() ? top : 0);
  }
  // A filter on the first column shows in the selection colour; nothing stays selected.
  g->SetSelectedCellColor(g->GetFilterInUse(0) ? clBtnHighlight : clBtnFace);
  g->clearSelection();
  g->viewport()->setCursor(cursor);
  g->setUpdatesEnabled(true);
  g->viewport()->update();
  enable(true);
  if (sortShown) frame->SortFilter_Panel->show();
  if (toolsShown) frame->Tool_Panel->show();
  ++s.Displays;
}

void TKavoSubsysLists::Clear_Screen(TKavoSubsysList& s) {
  TFrKavoGrid* g = Grid(s);
  // Without a grid nothing is cleared, not even the boxes or the slot.
  if (!g) return;
  Ctrl_def& c = F.CtrlOf(s.Def->Code);
  // The slot goes first, so that no reply can refill the list that is being emptied.
  F.Session().MsgCtrl().UT_MsgCtrl_Delete(c.Id);
  c.Id.clear();
  g->Grid_Reset();
  if (s.Def->Dataset)
    g->ClearmData();
  else
    F.Views().Rec_Clear(s.Def->Code);
  s.RecordCount = 0;
  s.AutoUpdateOff = 1;
  {
    // Blocked because the box's handler would run on the change; what it does, setting the flag
    // and dropping the slot, has been done above.
    QSignalBlocker block(s.CheckBox_AutoUpdate);
    s.CheckBox_AutoUpdate->setChecked(false);
  }
  s.Panel_Out->setAutoFillBackground(false);
  s.Panel_Out->setPalette(QPalette());
  Status(s.Panel_Status, QString());
  // The TCP/IP screens keep their subnet and route texts; their process box
  // goes back to its " *" item.
  for (size_t i = 0; i < s.Boxes.size(); ++i) {
    if (s.Def->Tcpip && i > 0) continue;
    if (s.Def->Tcpip && s.Boxes[i]->count() > 0)
      s.Boxes[i]->setCurrentIndex(0);
    s.Boxes[i]->setEditText(" *");
  }
  F.Connect_Button_State(s.Def->Code, 0);
}

// ------------------------------------------------------------ the name lists

QByteArray TKavoSubsysLists::NamesRequest(char selector, const QString& id) {
  // The message has 244 bytes, so its end mark is at 243. The selector at byte 200 picks the list:
  // '0' spoolers, '1' collectors, '2' TCP/IP processes.
  QByteArray m = UT_Init_Msg(244, 326);
  const QByteArray rid = id.toLatin1().left(20);
  m.replace(45, rid.size(), rid);
  m[200] = selector;
  m[243] = '<';
  return m;
}

QStringList TKavoSubsysLists::SpoolerBoxes() const {
  return {"SC_RzComboBox_Spooler", "SD_RzComboBox_Spooler", "SJ_RzComboBox_Spooler", "SL_RzComboBox_Spooler",
          "SP_RzComboBox_Spooler"};
}

namespace {
// A name request on the slot of the screen whose boxes it fills (that
// screen's running request goes), with no panels and no interval.
void SendNames(TForm_KAVO& f, const char* code, char selector, std::function<void(const QByteArray&)> reply) {
  // A list request still running on that screen is given up for the names.
  TKavoMsgCtrl& mc = f.Session().MsgCtrl();
  Ctrl_def& c = f.CtrlOf(code);
  mc.UT_MsgCtrl_Delete(c.Id);
  c.Id = mc.UT_MsgCtrl_Add(nullptr, nullptr, false, 0, false, std::move(reply));
  mc.UT_MsgCtrl_Send_Msg(TKavoSubsysLists::NamesRequest(selector, c.Id));
}

// The name is trimmed of its padding, so that AddOnce can recognise a name already in the box.
QString NameOf(const QByteArray& block) {
  const QByteArray rec = UT_LoadLocalBuffer(block, L326::LENGTH);
  return QString::fromLatin1(rec.mid(L326::PROCESS_NAME.offset, L326::PROCESS_NAME.width)).trimmed();
}
}  // namespace

// The first link of the chain. Each link uses the slot of another screen, SS, SC and TPI, so
// starting the next one does not delete the slot whose reply is being handled.
void TKavoSubsysLists::Request_SS_Names() {
  SendNames(F, "SS", '0', [this](const QByteArray& b) { Process_SS_Names(b); });
}

void TKavoSubsysLists::Request_SC_Names() {
  SendNames(F, "SC", '1', [this](const QByteArray& b) { Process_SC_Names(b); });
}

void TKavoSubsysLists::Request_TPI_Names() {
  SendNames(F, "TPI", '2', [this](const QByteArray& b) { Process_TPI_Names(b); });
}

void TKavoSubsysLists::Chain(void (TKavoSubsysLists::*next)()) {
  // The slot of this list is done; the next list goes out once this reply
  // has been handled.
  (this->*next)();
}

void TKavoSubsysLists::Process_SS_Names(const QByteArray& block) {
  const QByteArray rec = UT_LoadLocalBuffer(block, L326::LENGTH);
  // An error ends only this list: the boxes keep what they have, and the collectors are still
  // asked for.
  if (rec[kavo::kHdrErrorIndicator] == '2') return Chain(&TKavoSubsysLists::Request_SC_Names);
  // The boxes are emptied only when a new list really begins, so a request without an answer
  // leaves the old names in place.
  if (rec[kavo::kHdrFirstResponse] == 'T') DropBoxes_Clear_SS();
  // The end block brings no name. It puts every box on its first item, which for the wildcard
  // boxes is " *", and passes on to the next list.
  if (rec[kavo::kHdrFlagStream] == '2') {
    for (const QString& n : SpoolerBoxes())
      if (auto* b = F.C<QComboBox>(n)) b->setCurrentIndex(0);
    // View Job shows the first spooler, so that a job number alone can be
    // requested on a node of one spooler; the user can pick another.
    if (auto* sv = qobject_cast<QComboBox*>(F.FindControl("SV_RzComboBox_Spooler")))
      sv->setCurrentIndex(sv->count() > 0 ? 0 : -1);
    return Chain(&TKavoSubsysLists::Request_SC_Names);
  }
  DropBoxes_Load_SS(NameOf(block));
}

void TKavoSubsysLists::Process_SC_Names(const QByteArray& block) {
  const QByteArray rec = UT_LoadLocalBuffer(block, L326::LENGTH);
  if (rec[kavo::kHdrErrorIndicator] == '2') return Chain(&TKavoSubsysLists::Request_TPI_Names);
  if (rec[kavo::kHdrFirstResponse] == 'T') DropBoxes_Clear_SC();
  if (rec[kavo::kHdrFlagStream] == '2') {
    for (const char* n : {"SC_RzComboBox_Collector", "SJ_RzComboBox_Collector"})
      if (auto* b = F.C<QComboBox>(n)) b->setCurrentIndex(0);
    // This box has no wildcard item, so index 0 is the first collector received.
    if (auto* m = qobject_cast<QComboBox*>(F.FindControl("Main_RzComboBox_CopyJobCollector"))) m->setCurrentIndex(0);
    return Chain(&TKavoSubsysLists::Request_TPI_Names);
  }
  DropBoxes_Load_SC(NameOf(block));
}

void TKavoSubsysLists::Process_TPI_Names(const QByteArray& block) {
  const QByteArray rec = UT_LoadLocalBuffer(block, L326::LENGTH);
  // The last link: after an error or the end block nothing further is requested.
  if (rec[kavo::kHdrErrorIndicator] == '2') return;
  if (rec[kavo::kHdrFirstResponse] == 'T') DropBoxes_Clear_TPI();
  if (rec[kavo::kHdrFlagStream] == '2') {
    for (const char* n : {"TPI_RzComboBox_Process", "TPS_RzComboBox_Process", "TSI_RzComboBox_Process",
                          "TR_RzComboBox_Process"})
      if (auto* b = F.C<QComboBox>(n)) b->setCurrentIndex(0);
    return;
  }
  DropBoxes_Load_TPI(NameOf(block));
}

void TKavoSubsysLists::DropBoxes_Clear_SS() {
  for (const QString& n : SpoolerBoxes()) ResetBox(F.C<QComboBox>(n), true);
  // View Job works on one spooler, so its box gets no " *" item.
  ResetBox(qobject_cast<QComboBox*>(F.FindControl("SV_RzComboBox_Spooler")), false);
}

void TKavoSubsysLists::DropBoxes_Load_SS(const QString& name) {
  for (const QString& n : SpoolerBoxes()) AddOnce(F.C<QComboBox>(n), name);
  AddOnce(qobject_cast<QComboBox*>(F.FindControl("SV_RzComboBox_Spooler")), name);
}

void TKavoSubsysLists::DropBoxes_Clear_SC() {
  for (const char* n : {"SC_RzComboBox_Collector", "SJ_RzComboBox_Collector"}) ResetBox(F.C<QComboBox>(n), true);
  // The collector for copying a job must be a real one, so this box is left without the wildcard
  // too.
  ResetBox(qobject_cast<QComboBox*>(F.FindControl("Main_RzComboBox_CopyJobCollector")), false);
}

void TKavoSubsysLists::DropBoxes_Load_SC(const QString& name) {
  for (const char* n : {"SC_RzComboBox_Collector", "SJ_RzComboBox_Collector"}) AddOnce(F.C<QComboBox>(n), name);
  AddOnce(qobject_cast<QComboBox*>(F.FindControl("Main_RzComboBox_CopyJobCollector")), name);
}

void TKavoSubsysLists::DropBoxes_Clear_TPI() {
  for (const char* n : {"TPI_RzComboBox_Process", "TPS_RzComboBox_Process", "TSI_RzComboBox_Process",
                        "TR_RzComboBox_Process"})
    ResetBox(F.C<QComboBox>(n), true);
}

void TKavoSubsysLists::DropBoxes_Load_TPI(const QString& name) {
  for (const char* n : {"TPI_RzComboBox_Process", "TPS_RzComboBox_Process", "TSI_RzComboBox_Process",
                        "TR_RzComboBox_Process"})
    AddOnce(F.C<QComboBox>(n), name);
}

// ------------------------------------------------------------ mouse

QString TKavoSubsysLists::CellText(const TKavoSubsysList& s, int row, int id) const {
  // Takes a column id and finds where that column stands now, so callers keep to the table's
  // numbers however the columns are arranged. A header row, a row past the end or a column that is
  // not there gives an empty text.
  TFrKavoGrid* f = Grid(s);
  if (!f || row < f->Grid->FixedRows() || row >= f->Grid->RowCount()) return QString();
  const int col = f->Grid->OrigCol(id);
  if (col < 0 || col >= f->Grid->ColCount()) return QString();
  return f->Grid->Cells(col, row).trimmed();
}

void TKavoSubsysLists::KavoGridGridMouseMove(TKavoSubsysList& s, int x, int y) {
  TFrKavoGrid* f = Grid(s);
  if (!f) return;
  TKavoGrid* g = f->Grid;
  const QPoint cell = f->CellAt(x, y);
  // Over the header or outside the cells, cursor and hint stay as they were.
  if (cell.y() < g->FixedRows() || cell.y() >= g->RowCount() || cell.x() < 0) return;
  const QString code = s.Def->Code;
  const int row = cell.y(), id = IdAt(g, cell.x());
  int key = 0;
  for (const KeyCell& k : kKeys)
    if (code == k.Code) key = k.Col;
  if (CellText(s, row, key).isEmpty()) return;
  const HintRule* rule = nullptr;
  // Two passes, so that the rule for all other columns is used only when no rule names this
  // column.
  for (const HintRule& r : kHints)
    if (code == r.Code && r.Col == id) rule = &r;
  if (!rule)
    for (const HintRule& r : kHints)
      if (code == r.Code && r.Col == -1) rule = &r;
  // With no rule the cursor is set by the empty name, so the hand from a neighbouring cell does
  // not remain.
  const char* cursor = rule ? rule->Cursor : "";
  g->viewport()->setCursor(HandCursor(cursor));
  g->setProperty("kavoCursor", cursor);
  if (!rule || !rule->Hint) return;
  // The hint belongs to the cell under the mouse, but its text may come from another column: over
  // any cell of an SD row it names the device from column 1.
  g->SetHintCell(cell.x(), row, QString(rule->Hint).arg(CellText(s, row, rule->ValueCol)).replace("\n", "\r\n"));
}

void TKavoSubsysLists::KavoGridGridMouseDown(TKavoSubsysList& s, Qt::MouseButton button, int x, int y) {
  TFrKavoGrid* f = Grid(s);
  if (!f) return;
  // Done before the position is checked, so a press on the header or on empty space closes an open
  // menu as well.
  F.UT_HidePopups();
  TKavoGrid* g = f->Grid;
  const QPoint cell = f->CellAt(x, y);
  // Nothing on the header row, outside the cells or on an empty cell.
  if (cell.x() < 0 || cell.y() < g->FixedRows() || cell.y() >= g->RowCount()) return;
  if (g->Cells(cell.x(), cell.y()).trimmed().isEmpty()) return;
  const QString code = s.Def->Code;
  // The row is used as it stands, while the visual column is turned into its id for the rule
  // tables.
  const int row = cell.y(), id = IdAt(g, cell.x());
  if (button == Qt::LeftButton) {
    const PressRule* rule = nullptr;
    for (const PressRule& r : kPresses)
      if (code == r.Code && r.Col == id) rule = &r;
    if (!rule)
      for (const PressRule& r : kPresses)
        if (code == r.Code && r.Col == -1) rule = &r;
    if (!rule) return;
    // On SJ a press on column 3 passes the texts of columns 2 and 3. A rule with A2 of -1 passes
    // an empty second argument.
    const QString a1 = CellText(s, row, rule->A1), a2 = rule->A2 >= 0 ? CellText(s, row, rule->A2) : QString();
    F.Switch_Page(rule->Switch, a1, a2);
    return;
  }
  for (const MenuDef& m : kMenus) {
    if (code != m.Code) continue;
    // The middle button opens a menu only on the screens whose entry allows it: SC, SD and SP.
    if (button != Qt::RightButton && !(m.Middle && button == Qt::MiddleButton)) return;
    if (m.Col >= 0 && m.Col != id) return;
    OpenMenu(s, row);
  }
}

void TKavoSubsysLists::OpenMenu(TKavoSubsysList& s, int row) {
  TFrKavoGrid* f = Grid(s);
  if (!f) return;
  // The row is kept, not its texts: the menu is still open when this method returns, and
  // MenuItemClick reads the cells once an item is chosen.
  Popup_Row = row;
  // The first data row in view: with the scroll bar at 10 and one header row this gives 11.
  Popup_TopRow = f->Grid->verticalScrollBar()->value() + f->Grid->FixedRows();
  const QString code = s.Def->Code;
  int nameCol = 0;
  for (const MenuDef& m : kMenus)
    if (code == m.Code) nameCol = m.NameCol;
  const QString name = CellText(s, row, nameCol);
  const QList<QAction*> actions = s.PopupMenu->actions();
  // Walks the menu's actions in step with this code's rows of kItems and puts the row's name in
  // front of each text. Actions beyond those rows, added by another screen, keep their own
  // captions.
  int k = 0;
  for (const MenuItem& m : kItems)
    if (code == m.Code && k < actions.size()) actions[k++]->setText(name + m.Text);
  // The Job menu's items are the job actions' (they add them to this menu).
  if (actions.isEmpty()) return;
  s.PopupMenu->popup(QCursor::pos());
}

void TKavoSubsysLists::MenuItemClick(TKavoSubsysList& s, int item) {
  const MenuItem& m = kItems[item];
  // Column numbers from 0 up give the cell's text, -1 gives "*" for everything, and -2 an empty
  // argument. "View Devices" on SS thus passes the spooler of the row and "*" for the device.
  auto text = [&](int col) { return col >= 0 ? CellText(s, Popup_Row, col) : col == -1 ? QString("*") : QString(); };
  if (m.Switch) {
    F.Switch_Page(m.Switch, text(m.A1), text(m.A2));
    return;
  }
  // The start and drain actions are the job actions' screen's: it is found
  // through the page registry by the View Job page's code.
  F.ScreenFor("SV").DrillDown(QString(m.Name) + "Click", {QString::number(m.Action), text(m.A1), text(m.A2)});
}

// The main window becomes the parent and deletes the family with itself, so the caller must not
// delete the returned pointer.
TKavoSubsysLists* KavoSubsysLists_Install(TForm_KAVO& f) {
  auto* s = new TKavoSubsysLists(f, &f);
  f.InstallScreen("SubSysLists", s);
  return s;
}
