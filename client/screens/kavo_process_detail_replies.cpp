// The Process Detail's requests and replies: the Request button and its
// checks, the requests 217 (the process) and 325 (its entity) for the full
// and the simple view, their replies, and the header and entity labels they
// fill.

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
#include "client/net/kavo_wire.h"
#include "client/screens/kavo_files_screens.h"
#include "client/screens/kavo_process_actions.h"
#include "client/screens/kavo_process_detail_texts.h"
#include "client/screens/kavo_std_requests.h"
#include "client/views/kavo_views.h"

#include "client/screens/kavo_process_detail_parts.h"

using namespace kavo_mp_parts;
using kavo_screens::Put;

// ---------------------------------------------------------------- Request button

void TKavoProcessDetailScreen::MP_RzComboBox_NameChange() {
  // A name made of blanks counts as none, the same test PrepareRequest makes before it lets a
  // request through.
  MP_RzButton_Connect->setEnabled(!MP_RzComboBox_Name->currentText().trimmed().isEmpty());
}

// The slots to pause or resume are picked by Simple_At_Request, the view that was actually
// requested. PrepareRequest leaves that flag alone while a screen runs, so a stop reaches the
// slots that are running.
void TKavoProcessDetailScreen::MP_RzButton_ConnectClick() {
  if (!PrepareRequest()) return;
  Ctrl_def& mp = F.CtrlOf("MP");
  TKavoMsgCtrl& mc = F.Session().MsgCtrl();
  QStringList ids;
  if (Simple_At_Request) {
    // The Simple View has three slots: its header, its entity and the one file grid MPSFE.
    ids << MPS_Id << MPSPE_Id << F.CtrlOf("MPSFE").Id;
  } else {
    ids << mp.Id << MP_PE_Id;
    for (SubGrid& s : Subs)
      if (!s.Simple) ids << F.CtrlOf(s.Record).Id;
  }
  // A running screen stops (every slot of the view suspended); a stopped one
  // resumes them before its new requests replace them.
  if (mp.State == 1 || mp.State == 2)
    for (const QString& id : ids) mc.UT_MsgCtrl_State_Local(id, mp.State == 1 ? 0 : 1);
  // Request and button change go in as callbacks, and the slot loop above has already read
  // mp.State as it was at the press.
  F.RzButton_ConnectClick(mp, [this] { Request("MP"); }, [this](int s) { Connect_Button_State_MP(s); });
}

// Returns false for a blank name before anything is touched. Otherwise it closes the Config panel
// and locks the option boxes in every state, but copies the name and options only when the screen
// is not running.
bool TKavoProcessDetailScreen::PrepareRequest() {
  const QString t = MP_RzComboBox_Name->currentText().trimmed().toUpper();
  if (t.isEmpty()) return false;
  // 1.
  MP_RzPanel_Config->hide();
  for (QCheckBox* b : {MP_RzCheckBox_Simple, MP_RzCheckBox_AllRecs, MP_RzCheckBox_Continue}) b->setEnabled(false);
  for (const char* n : {"C_CheckBox_SimpleView", "C_CheckBox_AllRecs", "C_CheckBox_ContinueErrs"})
    if (auto* b = qobject_cast<QWidget*>(F.FindControl(n))) b->setEnabled(false);
  // 2.
  for (SubGrid& s : Subs)
    if (TFrKavoGrid* g = s.List->Grid()) g->Grid->SetCellSetInUse(MP_RzCheckBox_Rated->isChecked() ? 1 : 2);
  const bool simple = MP_RzCheckBox_Simple->isChecked();
  const bool all = MP_RzCheckBox_AllRecs->isChecked(), cont = MP_RzCheckBox_Continue->isChecked();
  Ctrl_def& mp = F.CtrlOf("MP");
  // A stopped or idle screen takes the new options; a running one only stops.
  if (mp.State != 1) {
    // Build_217 and Build_325 both send this upper-case copy, so later typing in the name box does
    // not change a running request.
    Name = t;
    Simple_At_Request = simple;
    Continue_Errs = cont;
    for (SubGrid& s : Subs) {
      // Grids of the other view keep their name, options and Requested mark, so a request for one
      // view never starts a grid of the other.
      if (s.Simple != simple) continue;
      s.List->Name = t;
      s.List->All_Recs = all;
      // Marks the grid as waiting. Its own request goes out only after the first good header
      // reply, from FirstReply for the full view and from Process_MPS for MPSFE, and the mark is
      // cleared there.
      s.Requested = true;
      s.Continue_Errs = cont;
    }
    Sub("MPDE")->List->Option = MPDE_CheckBox_VolumeView->isChecked();
    F.UT_Save_Item_NoWild(MP_RzComboBox_Name, true);
    Status(MP_Panel_Status, QString(), false);
  }
  return true;
}

void TKavoProcessDetailScreen::Connect_Button_State_MP(int state) {
  // The window's change comes first, so that the name check below has the last word on whether the
  // button is enabled.
  F.Connect_Button_State("MP", state);
  // The button shows "Request" without a name to ask for.
  if (state == 0) MP_RzComboBox_NameChange();
}

// Asks for one process: the flag at 369 switches on the name field behind it, 370 to 386, and the
// closing mark sits in the last byte, 409 of 410. The caller must pass the id of the slot just
// added, because it travels in the message.
QByteArray TKavoProcessDetailScreen::Build_217(const QString& id) const {
  QByteArray m = UT_Init_Msg(410, 217);
  Put(m, 45, 20, id);
  m[369] = 'T';
  Put(m, 370, 17, Name.trimmed());
  m[409] = '<';
  return m;
}

// The name field is 400 bytes from 223, so it ends at 622 and the flag at 623 follows it directly.
// The closing mark is the last byte, 665 of 666.
QByteArray TKavoProcessDetailScreen::Build_325(const QString& id) const {
  QByteArray m = UT_Init_Msg(666, 325);
  Put(m, 45, 20, id);
  m[201] = '3';
  m[202] = 'T';
  Put(m, 223, 400, Name.trimmed());
  m[623] = '1';
  m[665] = '<';
  return m;
}

// Starts the header slot and then the entity slot. The file grids are not asked for here: which of
// them apply depends on the device type, and that is known only when the first header reply
// arrives.
void TKavoProcessDetailScreen::Request_MP() {
  TKavoMsgCtrl& mc = F.Session().MsgCtrl();
  Ctrl_def& c = F.CtrlOf("MP");
  // The old slot must go while c.Id still names it, since the next statement overwrites the id.
  mc.UT_MsgCtrl_Delete(c.Id);
  c.Id = mc.UT_MsgCtrl_Add(MP_Panel_Out, MP_Panel_Status, false, F.Settings.RefreshMs, Continue_Errs,
                           [this](const QByteArray& b) { Process_MP(b); });
  ++Requests217;
  mc.UT_MsgCtrl_Send_Msg(Build_217(c.Id));
  Connect_Button_State_MP(1);
  Status(MP_Panel_Status, QString(), false);
  // Lets the next good reply choose the tabs and send the waiting grid requests, once for this
  // request.
  First_Reply = true;
  Request_MP_PE();
}

void TKavoProcessDetailScreen::Request_MPS() {
  TKavoMsgCtrl& mc = F.Session().MsgCtrl();
  mc.UT_MsgCtrl_Delete(MPS_Id);
  // The window's Request_Screen slot goes: the Simple View's header slot is its own.
  mc.UT_MsgCtrl_Delete(F.CtrlOf("MP").Id);
  MPS_Id = mc.UT_MsgCtrl_Add(MP_Panel_Out, MP_Panel_Status, false, F.Settings.RefreshMs, Continue_Errs,
                             [this](const QByteArray& b) { Process_MPS(b); });
  // One slot is now known under two names, so whatever works through the window's MP entry reaches
  // the Simple View's header. Process_MPS has to empty both when it frees the slot.
  F.CtrlOf("MP").Id = MPS_Id;
  ++Requests217;
  mc.UT_MsgCtrl_Send_Msg(Build_217(MPS_Id));
  Connect_Button_State_MP(1);
  MPS_First_Reply = true;
  Request_MPSPE();
}

void TKavoProcessDetailScreen::Request_MP_PE() {
  TKavoMsgCtrl& mc = F.Session().MsgCtrl();
  mc.UT_MsgCtrl_Delete(MP_PE_Id);
  // The entity slot reports to the Nil panels, which leaves MP_Panel_Out and MP_Panel_Status to
  // the header slot alone.
  QObject* out = F.FindControl("Nil_Panel_Out");
  QObject* status = F.FindControl("Nil_Panel_Status");
  MP_PE_Id = mc.UT_MsgCtrl_Add(out, status, false, F.Settings.RefreshMs, Continue_Errs,
                               [this](const QByteArray& b) { Process_MP_PE(b); });
  ++Requests325;
  mc.UT_MsgCtrl_Send_Msg(Build_325(MP_PE_Id));
}

void TKavoProcessDetailScreen::Request_MPSPE() {
  TKavoMsgCtrl& mc = F.Session().MsgCtrl();
  mc.UT_MsgCtrl_Delete(MPSPE_Id);
  MPSPE_Id = mc.UT_MsgCtrl_Add(F.FindControl("Nil_Panel_Out"), F.FindControl("Nil_Panel_Status"), false,
                               F.Settings.RefreshMs, Continue_Errs, [this](const QByteArray& b) { Process_MPSPE(b); });
  ++Requests325;
  mc.UT_MsgCtrl_Send_Msg(Build_325(MPSPE_Id));
}

// ---------------------------------------------------------------- replies

void TKavoProcessDetailScreen::Process_MP(const QByteArray& block) {
  const QByteArray rec = UT_LoadLocalBuffer(block, L217::LENGTH);
  if (rec[kavo::kHdrErrorIndicator] == '2') {
    // With Continue_Errs on, an error changes nothing: the slots stay and the labels keep the last
    // good record.
    if (Continue_Errs) return;
    TKavoMsgCtrl& mc = F.Session().MsgCtrl();
    mc.UT_MsgCtrl_Delete(F.CtrlOf("MP").Id);
    FreeSlot(MP_PE_Id);
    for (SubGrid& s : Subs) {
      // This reply belongs to the full view, so the Simple View's grid is left as it is.
      if (s.Simple) continue;
      mc.UT_MsgCtrl_Delete(F.CtrlOf(s.Record).Id);
      MP_dxPageControl_Files->setTabText(MP_dxPageControl_Files->indexOf(s.Sheet), s.Caption);
      s.List->Panel_Out->setAutoFillBackground(false);
      s.List->Panel_Out->setPalette(QPalette());
      Status(s.List->Panel_Status, QString(), false);
    }
    Connect_Button_State_MP(0);
    return;
  }
  // A '2' here closes an answer, as Process_AP also reads it, so the block is neither stored nor
  // shown.
  if (rec[kavo::kHdrFlagStream] == '2') return;
  // The record is stored first because Display_MP_Process reads it from the member, not from an
  // argument.
  Rec_MP_Process = rec;
  Display_MP_Process();
  if (First_Reply) FirstReply(false, rec);
}

// Settles the device type from the first good header reply and returns whether it is one of the
// two known types. The first-reply flag is cleared before the type is tested, so this runs once
// per request even when the type is unknown.
bool TKavoProcessDetailScreen::FirstReply(bool simple, const QByteArray& rec) {
  bool ok = false;
  const int dev = Text(rec, L217::CLASS).toInt(&ok);
  // Text "3" gives 3; blank or non-numeric text gives -1, which no branch accepts.
  const int type = ok ? dev : -1;
  if (simple) {
    MPS_First_Reply = false;
    if (type != 2 && type != 3) return false;
    Dev_Type = MPS_Dev_Type = type;
    return true;
  }
  First_Reply = false;
  const int sqs = MP_dxPageControl_Files->indexOf(Sub("MPSQS")->Sheet);
  const int de = MP_dxPageControl_Files->indexOf(Sub("MPDE")->Sheet);
  // The two device types exclude each other's tab: type 2 shows MPSQS, type 3 (a disk process)
  // shows MPDE. The hidden grid is also unticked, so the loop below does not request it.
  if (type == 2) {
    Dev_Type = 2;
    MP_dxPageControl_Files->setTabVisible(sqs, true);
    MP_dxPageControl_Files->setTabVisible(de, false);
    Sub("MPDE")->GetIt->setChecked(false);
  } else if (type == 3) {
    Dev_Type = 3;
    MP_dxPageControl_Files->setTabVisible(sqs, false);
    MP_dxPageControl_Files->setTabVisible(de, true);
    Sub("MPSQS")->GetIt->setChecked(false);
  } else {
    return false;
  }
  for (SubGrid& s : Subs) {
    if (s.Simple || !s.Requested || !s.GetIt->isChecked()) continue;
    Request_Sub(s);
    s.Requested = false;
  }
  return true;
}

void TKavoProcessDetailScreen::Process_MPS(const QByteArray& block) {
  const QByteArray rec = UT_LoadLocalBuffer(block, L217::LENGTH);
  if (rec[kavo::kHdrErrorIndicator] == '2') {
    if (Continue_Errs) return;
    FreeSlot(MPS_Id);
    // This entry held the same id as MPS_Id, whose slot was freed just above, so it is only
    // emptied.
    F.CtrlOf("MP").Id.clear();
    FreeSlot(MPSPE_Id);
    FreeSlot(F.CtrlOf("MPSFE").Id);
    Connect_Button_State_MP(0);
    return;
  }
  if (rec[kavo::kHdrFlagStream] == '2') return;
  Rec_MPS_Process = rec;
  Display_MPS();
  if (MPS_First_Reply && !FirstReply(true, rec)) return;
  SubGrid& s = *Sub("MPSFE");
  // Asked once per request: PrepareRequest sets the mark, and later header replies find it
  // cleared.
  if (s.Requested) {
    Request_Sub(s);
    s.Requested = false;
  }
}

void TKavoProcessDetailScreen::Process_MP_PE(const QByteArray& block) {
  const QByteArray rec = UT_LoadLocalBuffer(block, L325::LENGTH);
  if (rec[kavo::kHdrErrorIndicator] == '2') {
    Connect_Button_State_MP(0);
    return;
  }
  // A row flagged 'F' or a closing block leaves the previous record and its labels in place.
  if (rec[L325::ROW_FLAG.offset] == 'F' || rec[kavo::kHdrFlagStream] == '2') return;
  Rec_MP_Entity = rec;
  Display_MP_Process_PE();
}

void TKavoProcessDetailScreen::Process_MPSPE(const QByteArray& block) {
  const QByteArray rec = UT_LoadLocalBuffer(block, L325::LENGTH);
  if (rec[kavo::kHdrErrorIndicator] == '2') {
    Connect_Button_State_MP(0);
    return;
  }
  if (rec[L325::ROW_FLAG.offset] == 'F' || rec[kavo::kHdrFlagStream] == '2') return;
  Rec_MPS_Entity = rec;
  Display_MPSPE();
}

// ---------------------------------------------------------------- displays

void TKavoProcessDetailScreen::HeaderLabels(const QByteArray& r, bool full) {
  using namespace L217;
  // A record without a CPU has no process to show, so all labels keep their present text.
  if (Text(r, CPU).isEmpty()) return;
  // Read without the trim that Text makes, so padding inside the two fields is not cut from the
  // "cpu,pin" text.
  const QString cpu = Plain(QString::fromLatin1(FieldBytes(r, CPU.offset, CPU.width)));
  const QString pin = Plain(QString::fromLatin1(FieldBytes(r, PIN.offset, PIN.width)));
  const QString name = Text(r, NAME);
  const QString guardian = Text(r, OBJECT);
  L("MP_RzLabel_Process")->setText(name.isEmpty() ? cpu + "," + pin : name);
  L("MP_RzLabel_Guardian")->setText(guardian);
  // For type '2' the object label borrows the short path name that EntityLabels fills from reply
  // 325, and gets the hand cursor; other types show the Guardian name.
  const bool oss = FieldBytes(r, PROCESS_TYPE.offset, PROCESS_TYPE.width)[0] == '2';
  QLabel* obj = L("MP_RzLabel_Obj");
  obj->setText(oss ? L("MP_RzLabel_oss_pgm_pathname_Short")->text() : guardian);
  obj->setCursor(oss ? QCursor(Qt::PointingHandCursor) : QCursor());
  obj->setProperty("kavoCursor", oss ? "HANDPOINTL" : "");
  L("MP_RzLabel_CpuPin")->setText(cpu + "," + pin);
  // The priority borders: equal priorities the window-text colour; else yellow for a disk process, red otherwise.
  const int pri = Text(r, PRIORITY).toInt(), ipri = Text(r, INITIAL_PRIORITY).toInt();
  // Text that is not a number reads as 0, so two blank priorities count as equal. Priorities 150
  // and 148 differ and give yellow or red by device type.
  const QColor border = pri == ipri ? WindowText() : Dev_Type == 3 ? QColor(Qt::yellow) : QColor(Qt::red);
  SetBorderColour(L("MP_RzLabel_Pri"), border);
  SetBorderColour(L("MP_RzLabel_IPri"), border);
  for (const KavoMpHeaderField& h : KavoMpHeaderFields())
    if (full || !h.FullOnly) L(h.Label)->setText(KavoMpShow(r, *h.Field, h.Conv));
  const QString bcpu = Text(r, HANDLE_CPU), bpin = Text(r, HANDLE_PIN);
  // Only when both parts are blank is it " None "; a single filled part is still shown with its
  // comma.
  L("MP_RzLabel_BUCpuPin")->setText(bcpu.isEmpty() && bpin.isEmpty() ? " None " : bcpu + "," + bpin);
  // An unset flag takes three blanks instead of its letter: the first and last set give "P", three
  // blanks, "R".
  auto flag = [&](const WIRE_FIELD& f, const char* on) {
    return FieldBytes(r, f.offset, f.width)[0] == 'T' ? QString(on) : QString(3, ' ');
  };
  L("MP_RzLabel_PFR")->setText(flag(PRIVILEGED, "P") + flag(FAULTING, "F") + flag(READY, "R"));
  const char type = FieldBytes(r, PROCESS_TYPE.offset, PROCESS_TYPE.width)[0];
  L("MP_RzLabel_ProcType")->setText(type == '1' ? "G" : type == '2' ? "O" : "?");
  SetTextColour(L("MP_RzLabel_PState"),
                FieldBytes(r, STATE_CODE.offset, STATE_CODE.width) == "03" ? QColor(Qt::red) : WindowText());
}

void TKavoProcessDetailScreen::Display_MP_Process() { HeaderLabels(Rec_MP_Process, true); }

void TKavoProcessDetailScreen::Display_MPS() { HeaderLabels(Rec_MPS_Process, false); }

// Fills both views from one counter table. A label's name is the view's prefix plus the counter's
// stem, so a new table entry needs a label of that name on the page.
void TKavoProcessDetailScreen::EntityLabels(const QByteArray& r, bool simple) {
  using namespace L325;
  L("MP_RzLabel_CodeType")->setText(Text(r, PROGRAM_CODE_TYPE_TEXT));
  const QString path = Text(r, OSS_PATH_NAME);
  L("MP_RzLabel_oss_pgm_pathname_Short")->setText(LB_GetShortPathName(path, 50));
  L("MP_RzLabel_oss_program_path_name")->setText(path);
  const bool rated = MP_RzCheckBox_Rated->isChecked();
  for (const KavoMpCounter& c : KavoMpCounters()) {
    if (simple && !c.Simple) continue;
    // The raw field is used only with Rated off and only where the counter has one; otherwise the
    // rated field is shown with its own conversion, even with Rated off.
    const bool raw = !rated && c.Raw;
    const QString name = (simple ? "MPS_RzLabel_" : "MP_RzLabel_") + QString(c.Stem);
    L(name)->setText(KavoMpShow(r, raw ? *c.Raw : *c.Rated, raw ? c.RawConv : c.RatedConv));
  }
}

void TKavoProcessDetailScreen::Display_MP_Process_PE() { EntityLabels(Rec_MP_Entity, false); }

void TKavoProcessDetailScreen::Display_MPSPE() { EntityLabels(Rec_MPS_Entity, true); }
