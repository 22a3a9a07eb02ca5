// The Process Detail screen: its labels and sub-grids (open files, entities),
// the screen hooks, the clears and the header's clicks. Its requests and
// replies are in kavo_process_detail_replies.cpp.

#include "client/screens/kavo_process_detail.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDateTime>
#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QHeaderView>
#include <cmath>
#include <functional>

#include "client/grid/kavo_frame.h"
#include "client/main/kavo_form.h"
#include "client/screens/kavo_screen_controls.h"
#include "client/net/kavo_lib.h"
#include "client/net/kavo_msgctrl.h"
#include "client/screens/kavo_files_screens.h"
#include "client/screens/kavo_process_actions.h"
#include "client/screens/kavo_process_common.h"
#include "client/screens/kavo_process_detail_texts.h"
#include "client/screens/kavo_std_requests.h"
#include "client/views/kavo_views.h"

#include "client/screens/kavo_process_detail_parts.h"

namespace {

using namespace kavo_mp_texts;
using namespace kavo_mp_parts;

using kavo_screens::Put;

using kavo_screens::Named;

}  // namespace

// ---------------------------------------------------------------- screen

TKavoProcessDetailScreen::TKavoProcessDetailScreen(TForm_KAVO& form, TKavoStdRequests& std_req,
                                                   TKavoFilesScreens* files, QObject* parent)
    : QObject(parent), F(form), Std(std_req), Files(files) {
  setObjectName("KavoProcessDetailScreen");
  // WireSub's handlers keep references to these elements, so Subs must keep its size and order
  // once Create has run. The SQL grid's code and control record differ: MPSQS finds the grid and
  // its views, MP_SS its request slot through CtrlOf.
  Subs = {
      {"MPFE", "MPFE", "File Entity has Open", 323, 4, true, false},
      {"MPFE2", "MPFE2", "File Entity Opened by", 323, 4, false, false},
      {"MPDO", "MPDO", "DiskOpen Entity", 322, 4, true, false},
      {"MPSQS", "MP_SS", "SQL Statements", 324, 3, false, false},
      {"MPDE", "MPDE", "Disk Entity", 320, 1, false, false},
      {"MPSFE", "MPSFE", "", 323, 4, true, true},
  };
  // Subs must be filled first, because Create ends in a full clear that walks the table and looks
  // up the MPSQS and MPDE tabs.
  Create();
}

TKavoProcessDetailScreen::~TKavoProcessDetailScreen() = default;

// Answers nullptr for an unknown code. Callers here pass fixed codes from the constructor's table
// and dereference the result unchecked, so renaming a code means changing those calls too.
TKavoProcessDetailScreen::SubGrid* TKavoProcessDetailScreen::Sub(const QString& code) {
  for (SubGrid& s : Subs)
    if (code == s.Code) return &s;
  return nullptr;
}

// A name that MakeLabel never registered gives a null pointer. The clears dereference the result
// directly, so each label they list must have been made first.
QLabel* TKavoProcessDetailScreen::L(const QString& name) const { return labels_.value(name); }

// Plain text format keeps a server value containing markup characters from being rendered as rich
// text. The map entry is what lets L find the label by name later.
QLabel* TKavoProcessDetailScreen::MakeLabel(QWidget* parent, const QString& name, int l, int t, int w, int h) {
  auto* x = Named(F, new QLabel(parent), name, l, t, w, h);
  x->setTextFormat(Qt::PlainText);
  labels_.insert(name, x);
  return x;
}

void TKavoProcessDetailScreen::Status(QLabel* panel, const QString& text, bool error) {
  if (panel) kavo_process::ShowStatus(panel, text, error, WindowText());
}

void TKavoProcessDetailScreen::FreeSlot(QString& id) { F.Session().MsgCtrl().UT_MsgCtrl_Delete(id); }

// The clear comes last because it touches labels, checkboxes and tabs that the steps before it
// make. Without the tab sheet as host, the form itself becomes the page.
void TKavoProcessDetailScreen::Create() {
  Page = F.GridHost("Process_TabSheet_MP");
  if (!Page) Page = &F;
  CreateHeader();
  CreateEntity();
  CreateSubGrids();
  CreatePopup();
  Clear_Screen_MP_All();
}

// Gives one sub-grid its hint rules and its press handler. The columns with a hint should match
// those SubPress acts on, since the hint text promises what a click there does.
void TKavoProcessDetailScreen::WireSub(SubGrid& s) {
  TKavoListScreen& l = *s.List;
  const QString code = s.Code;
  l.OnCellPress = [this, &s](Qt::MouseButton b, int col, int row) { return SubPress(s, b, col, row); };
  if (code == "MPFE") {
    l.HintRules = {{0, "HANDPOINTL", "File Name %N\n\nLeft-click to display File Detail for this File"},
                   {37, "HANDPOINTL", "File Name %N\n\nLeft-click to display Fully expanded Path Name"},
                   {39, "HANDPOINTL", "File Name %N\n\nLeft-click to display Fully expanded Path Name"}};
    // Over column 0 the hint follows the row's File Open Type (8: the "file" is a process).
    auto prev = F.GridCreated.value(code);
    // Chains onto any creation handler already registered under this code: prev was read before
    // this call replaces it, and it runs first so that the move handler picked up next includes
    // whatever it installed.
    F.OnGridCreated(code, [prev, &l](TFrKavoGrid* frame) {
      if (prev) prev(frame);
      auto move = frame->OnMouseMove;
      frame->OnMouseMove = [move, &l](TFrKavoGrid* f, Qt::MouseButtons b, int x, int y) {
        const QPoint cell = f->CellAt(x, y);
        const bool process = l.CellText(cell.y(), 32).toInt() == 8;
        // HintRules[0] is a position in the list, not a column number, so the rule for column 0
        // must stay first in the MPFE list above.
        l.HintRules[0].Hint = process ? "Process Name %N\n\nLeft-click to display Process Detail for this Process"
                                      : "File Name %N\n\nLeft-click to display File Detail for this File";
        // The earlier handler runs after the text is switched, so if it shows the hint it finds
        // the wording for the row now under the mouse.
        if (move) move(f, b, x, y);
      };
    });
  } else if (code == "MPFE2") {
    l.HintRules = {{1, "HANDPOINTL", "Opener Name %O\n\nLeft-click to display Process Detail"},
                   {2, "HANDPOINTL", "Opener Name %O\n\nLeft-click to display Process Detail"},
                   {37, "HANDPOINTL", "Opener Name %O\n\nLeft-click to display Fully expanded Path Name"},
                   {39, "HANDPOINTL", "Opener Name %O\n\nLeft-click to display Fully expanded Path Name"}};
  } else if (code == "MPDO") {
    l.HintRules = {
        {0, "HANDPOINTLR",
         "File %N\n\nLeft-click to display File Entity for this File\nRight-click to display Action Menu"},
        {1, "HANDPOINTL", "File %N\n\nLeft-click to display Process Detail for this Opener"},
        {26, "HANDPOINTL", "File %N\n\nLeft-click to display Fully expanded Path Name"}};
  } else if (code == "MPSQS") {
    l.HintRules = {
        {0, "HANDPOINTLR",
         "Process %N\n\nLeft-click to display Process Detail for this Process\nRight-click to display Action Menu"},
        {26, "HANDPOINTL", "Process %N\n\nLeft-click to display Fully expanded Path Name"}};
  } else if (code == "MPDE") {
    l.HintRules = {{0, "HANDPOINTL", "Disk %N\n\nLeft-click to display Disk Entity Detail for this Volume"}};
  } else {
    l.OnCellPress = nullptr;  // the simple grid has no handlers of its own
  }
}

// Carries out a press on a sub-grid's cell and answers true when it has taken the press. The name
// comes from column 0 of the row, whichever column was pressed.
bool TKavoProcessDetailScreen::SubPress(SubGrid& s, Qt::MouseButton b, int col, int row) {
  TKavoListScreen& l = *s.List;
  const QString code = s.Code;
  const QString name = l.CellText(row, 0);
  auto oss = [&](int c, int g, int m) {
    if (Files) Files->Show_OSSPath(l, row, c, g, m);
  };
  // Rebuilds the list's menu with one action per press, so the caption and target always belong to
  // the row just pressed.
  auto popup = [&](const QString& caption, const QString& routine, const QString& value) {
    TKavoListScreen::Popup_Row = row;
    l.PopupMenu->clear();
    QAction* a = l.PopupMenu->addAction(caption);
    a->setObjectName(code == "MPDO" ? "MPDO_PopupItem_ViewFileDetail" : "MPSQS_PopupItem_ProcessDetail");
    F.RegisterControl(a);
    // routine and value are captured by copy because QMenu::popup returns at once, and the action
    // can fire long after SubPress and its locals are gone.
    connect(a, &QAction::triggered, this, [this, routine, value] { F.Switch_Page(routine, value); });
    l.PopupMenu->popup(QCursor::pos());
  };
  const bool left = b == Qt::LeftButton;
  if (code == "MPFE" || code == "MPFE2") {
    // Both open-file grids act on the left button only; other buttons are left to the caller. A
    // left press on a column without an action still counts as taken.
    if (!left) return false;
    if (code == "MPFE" && col == 0)
      F.Switch_Page(l.CellText(row, 32).toInt() == 8 ? "Switch_Page_to_MP" : "Switch_Page_to_FD", name);
    else if (code == "MPFE2" && (col == 1 || col == 2))
      F.Switch_Page("Switch_Page_to_MP", l.CellText(row, col));
    else if (col == 37)
      oss(37, 0, 48);
    else if (col == 39)
      oss(39, 3, 49);
    return true;
  }
  if (code == "MPDO") {
    // Any button but the left opens the menu, on whichever column it lands. For the left button
    // the column decides: 0 is the file, 1 its opener, 26 the path.
    if (!left) {
      popup(name + " - View File Detail", "Switch_Page_to_FD", name);
    } else if (col == 0) {
      F.Switch_Page("Switch_Page_to_FE", name);
    } else if (col == 1) {
      F.Switch_Page("Switch_Page_to_MP", l.CellText(row, 1));
    } else if (col == 26) {
      oss(26, 0, 28);
    }
    return true;
  }
  if (code == "MPSQS") {
    if (!left)
      popup(name + " - Process Detail Screen", "Switch_Page_to_MP", name);
    else if (col == 0)
      F.Switch_Page("Switch_Page_to_MP", name);
    else if (col == 26)
      oss(26, 22, 28);
    return true;
  }
  if (code == "MPDE" && left && col == 0) {
    // The Disk Entity Detail panel reads this grid's row while it fills.
    auto count = F.DE_RowCount;
    auto cell = F.DE_Cell;
    const bool vol = F.DE_VolumeView;
    // The form's row count, cell reader and view flag are pointed at this grid for the length of
    // the call below. A grid not yet created counts as zero rows.
    F.DE_RowCount = [&l] { return l.Grid() ? l.Grid()->Grid->RowCount() - 1 : 0; };
    F.DE_Cell = [&l](int r, int c) { return l.CellText(r, c); };
    F.DE_VolumeView = MPDE_CheckBox_VolumeView->isChecked();
    if (Files)
      Files->Switch_Page_to_DED_From_DE(row);
    else
      F.Switch_Page_to_DED_From_DE(row);
    // The former sources are put back so that the form's own disk entity view reads its own rows
    // again. A new early return between the swap and this point would leave them pointing here.
    F.DE_RowCount = count;
    F.DE_Cell = cell;
    F.DE_VolumeView = vol;
    return true;
  }
  return false;
}


// ---------------------------------------------------------------- screen interface

void TKavoProcessDetailScreen::BeforeTabs(int page) {
  // 16 is the page number of this screen; Enter and Leave test for it as well and ignore other
  // pages.
  if (page != 16) return;
  const bool simple = MP_RzCheckBox_Simple->isChecked();
  // Exactly one of the two entity groups shows, chosen by the Simple box, except in the large
  // view, where both are hidden.
  MP_GroupBox_Simple->setVisible(simple && !Large_View);
  MP_GroupBox_ProcessEntity->setVisible(!simple && !Large_View);
}

void TKavoProcessDetailScreen::Enter(int page) {
  if (page != 16) return;
  // The grids are asked for on entry, before the user can request anything. Code elsewhere still
  // tests Grid() for null, since clears also run before the first entry.
  for (const char* g : {"MPDE", "MPDO", "MPFE", "MPFE2", "MPSFE", "MPSQS"}) F.UT_KavoGrid_Create(g);
  BeforeTabs(page);
  if (MP_RzComboBox_Name->isVisible()) MP_RzComboBox_Name->setFocus();
}

void TKavoProcessDetailScreen::Leave(int page) {
  if (page != 16) return;
  MP_RzPanel_Config->hide();
  // Closes the sort, filter and tool panels of those grids that exist, so none stays open over
  // another page.
  for (SubGrid& s : Subs)
    if (TFrKavoGrid* g = s.List->Grid()) {
      g->HideSortFilter();
      g->HideTools();
    }
}

// The choice follows Simple_At_Request, not the checkbox, whose state may differ from the view the
// request was prepared for.
void TKavoProcessDetailScreen::Request(const QString& code) {
  if (code != "MP") return;
  if (Simple_At_Request)
    Request_MPS();
  else
    Request_MP();
}

void TKavoProcessDetailScreen::Clear(const QString& code, const QStringList&) {
  if (code != "MP" && code != "MP_All") return;
  MP_Button_ClearClick();
}

void TKavoProcessDetailScreen::SystemChanged() { MP_Button_ClearClick(); }

void TKavoProcessDetailScreen::DrillDown(const QString& member, const QStringList&) {
  if (member != "Switch_Page_to_MP") return;
  // The window presses the Request button next: the screen takes its fields
  // as its own button does (the screen is idle after the drill's clear).
  MP_RzComboBox_NameChange();
  PrepareRequest();
}

void TKavoProcessDetailScreen::Resized(const QString& routine) {
  if (routine == "MP_RzCheckBox_SimpleClick") Set_MP_Sizing();
}

// Turns events on plain labels and panels into clicks. Resizes and mouse moves are handled and
// then passed on, while handled presses answer true and go no further.
bool TKavoProcessDetailScreen::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::Resize)
    for (SubGrid& s : Subs)
      if (o == s.Sheet && !s.Simple) LayoutSubRow(s);
  if (o == MP_RzPanel_Connect && e->type() == QEvent::MouseButtonPress && MP_RzPanel_Connect->isEnabled()) {
    MP_RzButton_ConnectClick();
    return true;
  }
  QLabel* process = L("MP_RzLabel_Process");
  if (o == process && e->type() == QEvent::MouseMove) {
    // The hand cursor shows only while a process name is displayed, as the menu does not open for
    // an empty name. The kavoCursor property records the same choice as text.
    const bool has = !process->text().trimmed().isEmpty();
    process->setCursor(has ? QCursor(Qt::PointingHandCursor) : QCursor());
    process->setProperty("kavoCursor", has ? "HANDPOINTR" : "");
  }
  if (o == process && e->type() == QEvent::MouseButtonPress) {
    auto* me = static_cast<QMouseEvent*>(e);
    MP_RzLabel_ProcessMouseDown(me->button(), me->globalPosition().toPoint());
    return true;
  }
  if (o == L("MP_RzLabel_Obj") && e->type() == QEvent::MouseButtonPress) {
    MP_RzLabel_oss_pgm_pathname_ShortClick();
    return true;
  }
  return QObject::eventFilter(o, e);
}

// ---------------------------------------------------------------- sub-grids

QString TKavoProcessDetailScreen::OpenListName(bool disk) const {
  // A disk process is asked for by its bare name, any other by a pattern with the name in
  // brackets: "$ABC " becomes "$ABC" for a disk and "$* ($ABC)" otherwise.
  return disk ? Name.trimmed() : "$* (" + Name.trimmed() + ")";
}

// Sends one sub-grid's request: sets the name and options on its list, replaces its message slot,
// then builds and sends. Replies come back through the slot's callback into the list's Process.
void TKavoProcessDetailScreen::Request_Sub(SubGrid& s) {
  TKavoListScreen& l = *s.List;
  // The simple and the full view keep separate device types, so the simple grid must read its own.
  // Type 3 is treated as a disk when the name is formed.
  const int dev = s.Simple ? MPS_Dev_Type : Dev_Type;
  l.Name = s.OpenList ? OpenListName(dev == 3) : Name.trimmed();
  const bool option = QString(s.Code) == "MPDE" && l.Option;
  // The option is captured by value, so the request carries the setting as it was here even if the
  // list's Option changes afterwards.
  l.BodyOptions = [option, code = QString(s.Code)](QByteArray& m) {
    m[201] = '2';
    if (code == "MPDE") m[603] = option ? 'T' : 'F';
  };
  TKavoMsgCtrl& mc = F.Session().MsgCtrl();
  Ctrl_def& c = F.CtrlOf(s.Record);
  // The old slot is released before the next statement overwrites the id needed to release it.
  mc.UT_MsgCtrl_Delete(c.Id);
  c.Id = mc.UT_MsgCtrl_Add(l.Panel_Out, l.Panel_Status, false, F.Settings.RefreshMs, s.Continue_Errs,
                           [&l](const QByteArray& b) { l.Process(b); });
  // The grid has to exist before a reply can fill it, so it is created here if the screen was
  // never entered.
  if (!l.Grid()) F.UT_KavoGrid_Create(s.Code);
  ++l.Requests;
  mc.UT_MsgCtrl_Send_Msg(l.BuildRequest(c.Id));
  // The asterisk marks a tab whose data has been requested, for example "*Disk Entity"; Clear_Sub
  // puts the bare caption back. The simple grid has no such tab.
  if (s.Sheet && !s.Simple)
    MP_dxPageControl_Files->setTabText(MP_dxPageControl_Files->indexOf(s.Sheet), "*" + QString(s.Caption));
}

// Resets one sub-grid with its tab, slot, views, checkbox and status. It does nothing at all while
// the grid has not been created; get_it is the state its checkbox should end in.
void TKavoProcessDetailScreen::Clear_Sub(SubGrid& s, bool get_it) {
  TKavoListScreen& l = *s.List;
  TFrKavoGrid* g = l.Grid();
  if (!g) return;
  if (!s.Simple) MP_dxPageControl_Files->setTabText(MP_dxPageControl_Files->indexOf(s.Sheet), s.Caption);
  F.Session().MsgCtrl().UT_MsgCtrl_Delete(F.CtrlOf(s.Record).Id);
  g->Grid_Reset();
  F.Views().Rec_Clear(s.Code);
  if (s.GetIt) {
    // Signals are blocked because a programmatic change must not act like a user's click, which
    // would lead through GetItClick to another clear or request.
    QSignalBlocker b(s.GetIt);
    // The SQL statements box ends unticked whatever the caller passes, so that grid is fetched
    // only when the user asks for it.
    s.GetIt->setChecked(QString(s.Code) == "MPSQS" ? false : get_it);
  }
  l.Panel_Out->setAutoFillBackground(false);
  l.Panel_Out->setPalette(QPalette());
  Status(l.Panel_Status, QString(), false);
  // Sets the default sort again after the reset, so the next reply starts in the usual order and
  // not in one the user chose for earlier data.
  g->SortDescending(s.SortCol);
}

void TKavoProcessDetailScreen::GetItClick(SubGrid& s) {
  if (!s.GetIt->isChecked()) {
    Clear_Sub(s, false);
    return;
  }
  // Ticking the box fetches at once only when the main request is in state 1 and was made for the
  // full view. Otherwise nothing is sent and the box just stays ticked.
  if (F.CtrlOf("MP").State == 1 && !Simple_At_Request) {
    s.Requested = true;
    s.List->Name = Name;
    Request_Sub(s);
    s.Requested = false;
  }
}

void TKavoProcessDetailScreen::MPDE_CheckBox_VolumeViewClick() {
  SubGrid& s = *Sub("MPDE");
  // An empty id means there is no request for the disk grid to repeat, so the new setting just
  // stays in the checkbox.
  if (F.CtrlOf(s.Record).Id.isEmpty()) return;
  Clear_Sub(s, s.GetIt->isChecked());
  // The option must be set before Request_Sub, which copies it into the request. The clear above
  // passes the checkbox's present state so that it survives.
  s.List->Option = MPDE_CheckBox_VolumeView->isChecked();
  Request_Sub(s);
}

// ---------------------------------------------------------------- clears

void TKavoProcessDetailScreen::Clear_Screen_MP() {
  MP_RzComboBox_Name->setEditText(QString());
  for (const char* n : {"MP_RzLabel_Process", "MP_RzLabel_Obj", "MP_RzLabel_Guardian", "MP_RzLabel_CpuPin",
                        "MP_RzLabel_BUCpuPin", "MP_RzLabel_Pri", "MP_RzLabel_IPri", "MP_RzLabel_CodeType",
                        "MP_RzLabel_PState", "MP_RzLabel_StartTime", "MP_RzLabel_User", "MP_RzLabel_Memory",
                        "MP_RzLabel_PFS_Used", "MP_RzLabel_PFS_Max", "MP_RzLabel_Wait", "MP_RzLabel_ProcType",
                        "MP_RzLabel_StopMode", "MP_RzLabel_PFR"})
    L(n)->clear();
  SetBorderColour(L("MP_RzLabel_Pri"), WindowText());
  SetBorderColour(L("MP_RzLabel_IPri"), WindowText());
  // The setting is stored the other way round: NonRated true leaves the Rated box unticked.
  MP_RzCheckBox_Rated->setChecked(!F.Settings.NonRated);
  // Reads a default from the configuration page by control name. A control that is absent or not a
  // checkbox counts as unticked.
  auto def = [this](const char* n) {
    auto* b = qobject_cast<QCheckBox*>(F.FindControl(n));
    return b && b->isChecked();
  };
  MP_RzCheckBox_Simple->setChecked(def("C_CheckBox_SimpleView"));
  MP_RzCheckBox_AllRecs->setChecked(def("C_CheckBox_AllRecs"));
  MP_RzCheckBox_Continue->setChecked(def("C_CheckBox_ContinueErrs"));
  Status(MP_Panel_Status, QString(), false);
  MP_Panel_Out->setAutoFillBackground(false);
  MP_Panel_Out->setPalette(QPalette());
  First_Reply = false;
  MP_dxPageControl_Process->setCurrentIndex(0);
  MP_dxPageControl_Files->setCurrentIndex(0);
  // The tabs return to the non-disk arrangement, with SQL Statements shown and Disk Entity hidden,
  // because the device type is unknown until a reply arrives.
  MP_dxPageControl_Files->setTabVisible(MP_dxPageControl_Files->indexOf(Sub("MPSQS")->Sheet), true);
  MP_dxPageControl_Files->setTabVisible(MP_dxPageControl_Files->indexOf(Sub("MPDE")->Sheet), false);
  Connect_Button_State_MP(0);
}

void TKavoProcessDetailScreen::Clear_Screen_MP_PE() {
  // Each stem in the counter table except Window must have a label of this name, since the lookup
  // is dereferenced unchecked.
  for (const KavoMpCounter& c : KavoMpCounters())
    if (QString(c.Stem) != "Window") L("MP_RzLabel_" + QString(c.Stem))->clear();
  L("MP_RzLabel_jobancestor")->clear();
  L("MP_RzLabel_jobid")->clear();
}

void TKavoProcessDetailScreen::Clear_Screen_MPS() {
  MPS_First_Reply = false;
  Status(MP_Panel_Status, QString(), false);
}

void TKavoProcessDetailScreen::Clear_Screen_MPSPE() {
  L("MP_RzLabel_CodeType")->clear();
  // Only counters flagged Simple have a label in the simple view; looking up the others would give
  // null.
  for (const KavoMpCounter& c : KavoMpCounters())
    if (c.Simple) L("MPS_RzLabel_" + QString(c.Stem))->clear();
}

// Brings the whole screen back to its starting state. It clears what is displayed before the
// stored records and finishes with the layout, which depends on the checkboxes reset on the way.
void TKavoProcessDetailScreen::Clear_Screen_MP_All() {
  // 1.
  for (QCheckBox* b : {MP_RzCheckBox_Simple, MP_RzCheckBox_AllRecs, MP_RzCheckBox_Continue}) b->setEnabled(true);
  for (const char* n : {"C_CheckBox_SimpleView", "C_CheckBox_AllRecs", "C_CheckBox_ContinueErrs"})
    if (auto* b = qobject_cast<QWidget*>(F.FindControl(n))) b->setEnabled(true);
  // 2 to 5.
  Clear_Screen_MP();
  Clear_Screen_MP_PE();
  // Passing true ticks the fetch box of each created sub-grid again, apart from SQL Statements,
  // which Clear_Sub keeps off.
  for (SubGrid& s : Subs) Clear_Sub(s, true);
  Clear_Screen_MPS();
  Clear_Screen_MPSPE();
  Rec_MP_Process.clear();
  Rec_MP_Entity.clear();
  Rec_MPS_Process.clear();
  Rec_MPS_Entity.clear();
  // Zero stands for no device type yet; as it is not 3, OpenListName would use the bracketed
  // pattern.
  Dev_Type = MPS_Dev_Type = 0;
  for (SubGrid& s : Subs) s.Requested = false;
  Set_MP_Sizing();
}

void TKavoProcessDetailScreen::MP_Button_ClearClick() {
  TKavoMsgCtrl& mc = F.Session().MsgCtrl();
  // The slots are released before the screen is emptied, so a late reply cannot fill it again.
  mc.UT_MsgCtrl_Delete(F.CtrlOf("MP").Id);
  for (QString* id : {&MP_PE_Id, &MPS_Id, &MPSPE_Id}) mc.UT_MsgCtrl_Delete(*id);
  // Released here as well as in Clear_Sub, because Clear_Sub returns early for a sub-grid whose
  // grid does not exist yet.
  for (SubGrid& s : Subs) mc.UT_MsgCtrl_Delete(F.CtrlOf(s.Record).Id);
  Clear_Screen_MP_All();
}

void TKavoProcessDetailScreen::MP_Button_ConfigClick() {
  MP_RzPanel_Config->raise();
  MP_RzPanel_Config->setVisible(!MP_RzPanel_Config->isVisible());
}

// Switches between rated and non-rated figures by redisplaying and changing the grids' cell set, 1
// for rated and 2 for not. No request is sent from here.
void TKavoProcessDetailScreen::MP_RzCheckBox_RatedClick() {
  const int set = MP_RzCheckBox_Rated->isChecked() ? 1 : 2;
  if (MP_RzCheckBox_Simple->isChecked()) {
    if (TFrKavoGrid* g = Sub("MPSFE")->List->Grid()) {
      Display_MPSPE();
      g->Grid->SetCellSetInUse(set);
    }
    return;
  }
  Display_MP_Process_PE();
  for (SubGrid& s : Subs)
    if (!s.Simple)
      if (TFrKavoGrid* g = s.List->Grid()) g->Grid->SetCellSetInUse(set);
}

// ---------------------------------------------------------------- layout

void TKavoProcessDetailScreen::MP_RzLabel_ProcessMouseDown(Qt::MouseButton button, const QPoint& global) {
  const QString name = L("MP_RzLabel_Process")->text().trimmed();
  // The left button opens nothing, although the event filter has already consumed the press.
  // Without a name there is no process for the menu to act on.
  if (button == Qt::LeftButton || name.isEmpty()) return;
  // This record is shared with the other process screens, so it must be filled before the menu
  // opens; its items act on whatever process it holds.
  Selected_Process_def& p = Std.Selected_Process;
  p.Process_Name = name;
  bool ok = false;
  p.Current_Pri = L("MP_RzLabel_Pri")->text().trimmed().toInt(&ok);
  if (!ok) p.Current_Pri = 0;
  // Only the first two characters of the trimmed text are kept, so "02,345" gives the cpu "02".
  p.Cpu = L("MP_RzLabel_CpuPin")->text().trimmed().left(2);
  p.Home_Term = L("MP_RzLabel_hometerm_name")->text().trimmed();
  p.User_Id = L("MP_RzLabel_User")->text().trimmed();
  p.Object_Name = L("MP_RzLabel_Obj")->text().trimmed();
  p.Ancestor_Name = L("MP_RzLabel_ancestor_process_name")->text().trimmed();
  const std::pair<const char*, const char*> caps[] = {
      {"MP_PopupItem_ViewProcessHistory", " - View Process History"},
      {"MP_PopupItem_ViewProcessHEntity", " - View ProcessH Entity"},
      {"MP_PopupItem_ViewVadAruScreen", " - View VadAru Screen"},
      {"MP_PopupItem_PerformAction", " - Perform Action on Process"},
      {"MP_PopupItem_DisplayAllFromSame", " - Display all processes from the same"},
      {"MP_PopupItem_DisplaythisProcessesDescendants", " - Display this Processes Descendants"}};
  // The captions are rewritten at each opening, for example "$ABC - View Process History". An item
  // that cannot be found by name is skipped.
  for (const auto& [n, c] : caps)
    if (auto* a = qobject_cast<QAction*>(F.FindControl(n))) a->setText(p.Process_Name + c);
  if (auto* a = qobject_cast<QAction*>(F.FindControl("MP_PopupItem_ViewVadAruScreen"))) a->setVisible(Std.VadAru());
  MP_PopupMenu->popup(global);
}

// Works as a toggle: a press while the path panel is open closes it. Nothing happens without a
// short path or without the files screens, which own the panel.
void TKavoProcessDetailScreen::MP_RzLabel_oss_pgm_pathname_ShortClick() {
  const QString shortPath = L("MP_RzLabel_oss_pgm_pathname_Short")->text();
  if (shortPath.isEmpty() || !Files || !Files->OSSPath_RzPanel) return;
  TKavoPanel* p = Files->OSSPath_RzPanel;
  if (p->isVisible()) {
    p->hide();
    return;
  }
  // The caption takes the short path, while the memo below gets the full one from a separate
  // label.
  p->SetCaption(shortPath);
  Files->OSSPath_RzPanel_Guardian->setText(L("MP_RzLabel_Guardian")->text());
  Files->OSSPath_RzMemo->setPlainText(L("MP_RzLabel_oss_program_path_name")->text());
  p->show();
  p->raise();
}

// ---------------------------------------------------------------- install

TKavoProcessDetailScreen* KavoProcessDetail_Install(TForm_KAVO& f, TKavoStdRequests& std_req,
                                                   TKavoFilesScreens* files) {
  // The form is the QObject parent, so it deletes the screen; callers must not delete the returned
  // pointer.
  auto* s = new TKavoProcessDetailScreen(f, std_req, files, &f);
  f.InstallScreen("ProcessDetail", s);
  for (auto& sub : s->Subs) {
    TKavoListScreen* x = sub.List;
    // Publishes each list's display count as a property, starting at 0 and updated after every
    // finished display, so it can be read through QObject without knowing the list's class.
    x->setProperty("kavoDisplays", 0);
    QObject::connect(x, &TKavoListScreen::DisplayDone, x, [x] { x->setProperty("kavoDisplays", x->Displays); });
  }
  return s;
}
