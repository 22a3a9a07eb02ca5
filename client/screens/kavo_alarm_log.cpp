// The LogFile screen (page 81, the Alarms frame's "LogFile" tab).
#include "client/screens/kavo_alarm_log.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTimeEdit>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "client/grid/kavo_frame.h"
#include "client/grid/kavo_grid.h"
#include "client/grid/kavo_memdata.h"
#include "client/main/kavo_form.h"
#include "client/net/kavo_lib.h"
#include "client/net/kavo_msgctrl.h"
#include "client/net/kavo_session.h"
#include "client/net/kavo_wire.h"
#include "client/platform/kavo_ini.h"
#include "client/screens/kavo_alarms.h"
#include "client/screens/kavo_filter_panel.h"
#include "client/screens/kavo_screen_controls.h"
#include "client/views/kavo_ftp_kinds.h"
#include "client/views/kavo_views.h"
#include "server/wire/layouts/wire_layouts.h"

using kavo_screens::Named;
using kavo_screens::PlainPanel;
using kavo_screens::Put;

namespace {

// Front part of a filter's section name in KAVO.ini. LoadFilter, Save_LF_Filter and
// LF_RzButton_DeleteClick share it, so filters saved under one prefix are not found under another.
const char* const kLfIni = "FilterLF-";
// The order counts: Fields() and the pointer table in Display_LF_KavoGrid list the record's
// members in this same order, and the values are matched by index alone.
const char* const kFields[] = {"record_key",   "on_screen_appearance", "alarm_msg_datetime", "sequence_number",
                               "alarm_datetime", "objname_alarm",        "data_area"};

// Gives the values in the order of kFields, for storing a record and for packing it into a grid
// row. A field added here must also be added there and in Display_LF_KavoGrid.
QStringList Fields(const Rec_LF_def& r) {
  return {r.record_key,     r.on_screen_appearance, r.alarm_msg_datetime, r.sequence_number,
          r.alarm_datetime, r.objname_alarm,        r.data_area};
}

// Blank lines are kept as empty strings, so an empty memo gives a list with one empty string, not
// an empty list.
QStringList Trimmed(const QPlainTextEdit* m) {
  QStringList out;
  for (const QString& s : m->toPlainText().split('\n')) out << s.trimmed();
  return out;
}

}  // namespace

// ================================================================ creation

TKavoAlarmLogScreen::TKavoAlarmLogScreen(TForm_KAVO& form, QObject* parent) : QObject(parent), F(form) {
  setObjectName("AlarmLog_Screen");
  LF_dxMemData = new TKavoMemData(this);
  // The data area gets 1000 characters for the alarm's text; the other fields get 32.
  for (const char* f : kFields) LF_dxMemData->AddField(f, f, f == QString("data_area") ? 1000 : 32);
  LF_dxMemData->SetSortedField("record_key");
  LF_dxMemData->KeyOrder = true;
  LF_dxMemData->SetActive(true);
  Create();
  // Needs the controls Create() has just made, and the signals it has connected: setting the date
  // and time pickers here can already enable the Request button.
  Clear_Screen_LF();
  FilterNames_Read();
  // A second chance for the names when the ini is not there yet during construction; Enter() is a
  // third.
  connect(&F.Session(), &TKavoSession::SystemInfoReceived, this, [this] { FilterNames_Read(); });
}

void TKavoAlarmLogScreen::FilterNames_Read() {
  // The window reads KAVO.ini after the screens are made: the saved
  // filters' names are taken once it has.
  if (names_read_ || !F.Ini()) return;
  // Set only once the ini exists, so a call that came too early leaves the work to a later one,
  // and later calls do not add the names twice.
  names_read_ = true;
  // Both boxes get the same names in the same order. LF_RzComboBox_FilterChange and
  // LF_RzButton_DeleteClick use an index from one box in the other, so a change to one list must
  // be made to both.
  for (QComboBox* b : {LF_RzComboBox_Filter, LF_RzComboBox_Define_Name}) {
    b->addItems(KavoFilterNames(*F.Ini(), kLfIni));
    // An empty combo box selects its first item when items are added; -1 takes that choice back,
    // so no filter looks chosen.
    b->setCurrentIndex(-1);
  }
}

void TKavoAlarmLogScreen::Create() {
  QWidget* page = F.GridHost("Alarm_TabSheet_LogFile");
  // Without the tab's host the controls are placed on the window itself, so the pointers used
  // later are still set.
  if (!page) page = &F;
  auto button = [&](const char* name, const char* text, QWidget* parent, int l, int t, int w) {
    return Named(F, new QPushButton(text, parent), name, l, t, w, 22);
  };
  // The row under the grid (the window's resizer puts the grid at 770 by 352
  // on the page and scales it with the rest), the status panels under it.
  const int y = 356;
  LF_RzButton_Connect = button("LF_RzButton_Connect", "Request", page, 4, y + 8, 70);
  LF_RzButton_Connect->setToolTip("Start Requesting the alarm log");
  LF_RzPanel_Connect = Named(F, new QLabel(page), "LF_RzPanel_Connect", 76, y + 8, 14, 22);
  LF_RzPanel_Connect->setAutoFillBackground(true);
  // A label has no clicked signal; eventFilter() turns a press on it into a click on the Request
  // button beside it.
  LF_RzPanel_Connect->installEventFilter(this);
  LF_Panel_Out = Named(F, new QLabel(page), "LF_Panel_Out", 94, y + 8, 14, 22);
  LF_Panel_Out->setFrameShape(QFrame::Panel);
  LF_Panel_Out->setAutoFillBackground(true);
  LF_Button_Clear = button("LF_Button_Clear", "Clear", page, 112, y + 8, 48);
  LF_Button_Config = button("LF_Button_Config", "Config", page, 162, y + 8, 52);
  auto* fbox = Named(F, new QGroupBox("Filters", page), "LF_GroupBox_Filter", 220, y, 330, 46);
  LF_RzComboBox_Filter = Named(F, new QComboBox(fbox), "LF_RzComboBox_Filter", 4, 18, 120, 22);
  LF_Button_Filter = button("LF_Button_Filter", "Filter", fbox, 126, 18, 50);
  LF_Button_Create = button("LF_Button_Create", "Define", fbox, 178, 18, 60);
  LF_Button_NoFilter = button("LF_Button_NoFilter", "NO Filter", fbox, 240, 18, 70);
  // The speed bar's caption as wide as its text needs, the bar below it.
  auto* speed = new QLabel("<-  Scroll Speed  and Direction  ->", page);
  speed->setGeometry(554, y, 214, 16);
  speed->setAlignment(Qt::AlignCenter);
  LF_RzTrackBar_Speed = Named(F, new QSlider(Qt::Horizontal, page), "LF_RzTrackBar_Speed", 556, y + 18, 210, 22);
  // The sign gives the direction of the playback, the distance from 0 its speed, and 0 is a pause.
  // LF_RzTrackBar_SpeedChange computes the timer's interval for exactly this range.
  LF_RzTrackBar_Speed->setRange(-10, 10);
  LF_RzTrackBar_Speed->setValue(0);
  LF_RzTrackBar_Speed->setToolTip("Scroll speed (0-0.3 seconds between records)");
  LF_Panel_Status = Named(F, PlainPanel(page), "LF_Panel_Status", 4, y + 48, 700, 20);
  LF_RzPanel_CountTotal = Named(F, PlainPanel(page), "LF_RzPanel_CountTotal", 708, y + 48, 60, 20);
  LF_RzPanel_CountTotal->setToolTip("Records received");

  // The config panel.
  LF_RzPanel_Config = Named(F, new QGroupBox("Log File Config Options", page), "LF_RzPanel_Config", 100, 120, 360, 130);
  LF_RzPanel_Config->setAutoFillBackground(true);
  LF_RzPanel_Config->hide();
  QWidget* c = LF_RzPanel_Config;
  LF_DateTimePicker_Date = Named(F, new QDateEdit(c), "LF_DateTimePicker_Date", 8, 22, 100, 22);
  LF_DateTimePicker_Time = Named(F, new QTimeEdit(c), "LF_DateTimePicker_Time", 110, 22, 90, 22);
  LF_DateTimePicker_Time->setDisplayFormat("hh:mm:ss");
  LF_Button_StartNow = button("LF_Button_StartNow", "Now", c, 204, 22, 40);
  LF_CheckBox_Stop = Named(F, new QCheckBox("Stop", c), "LF_CheckBox_Stop", 8, 48, 60, 22);
  LF_DateTimePicker_StopDate = Named(F, new QDateEdit(c), "LF_DateTimePicker_StopDate", 70, 48, 100, 22);
  LF_DateTimePicker_StopTime = Named(F, new QTimeEdit(c), "LF_DateTimePicker_StopTime", 172, 48, 90, 22);
  LF_DateTimePicker_StopTime->setDisplayFormat("hh:mm:ss");
  LF_Button_StopNow = button("LF_Button_StopNow", "Now", c, 266, 48, 40);
  LF_RzButton_Request = button("LF_RzButton_Request", "Request", c, 8, 96, 80);
  auto* cclose = button("LF_RzButton_Close", "Close", c, 280, 96, 60);

  // The filter panel.
  const kavo_screens::TKavoFilterPanel fpanel =
      kavo_screens::MakeFilterPanel(F, page, "LF", "LF_RzButton_FilterExit", 150, 40);
  LF_RzPanel_Filter = fpanel.Panel;
  LF_RzComboBox_Define_Name = fpanel.Define_Name;
  LF_RzMemo_Include = fpanel.Include;
  LF_RzMemo_IncludeAll = fpanel.IncludeAll;
  LF_RzMemo_Exclude = fpanel.Exclude;
  LF_Edit_Save_Name = fpanel.Save_Name;
  LF_RzButton_Save = fpanel.Save;
  LF_RzButton_Use = fpanel.Use;
  LF_RzButton_Delete = fpanel.Delete;
  // Editable so that a name outside the list can be shown, such as the "temp" of an unsaved
  // filter.
  LF_RzComboBox_Filter->setEditable(true);
  // Pressing Enter must not add the typed text as an item, or this box would no longer match
  // LF_RzComboBox_Define_Name index by index.
  LF_RzComboBox_Filter->setInsertPolicy(QComboBox::NoInsert);

  // The detail panel.
  LF_RzPanel_Detail = Named(F, new QGroupBox("Log File Record Detail", page), "LF_RzPanel_Detail", 60, 60, 640, 250);
  LF_RzPanel_Detail->hide();
  LF_RzPanel_Detail->setAutoFillBackground(true);
  QWidget* d = LF_RzPanel_Detail;
  LF_Panel_Severity = Named(F, PlainPanel(d), "LF_Panel_Severity", 8, 20, 70, 22);
  LF_Panel_Severity->setAutoFillBackground(true);
  auto edit = [&](const char* name, int l, int w) {
    auto* e = Named(F, new QLineEdit(d), name, l, 20, w, 22);
    e->setReadOnly(true);
    return e;
  };
  LF_Edit_MsgTime = edit("LF_Edit_MsgTime", 80, 130);
  LF_Edit_AlarmTime = edit("LF_Edit_AlarmTime", 212, 130);
  LF_Edit_Name = edit("LF_Edit_Name", 344, 260);
  LF_Memo_Text = Named(F, new QPlainTextEdit(d), "LF_Memo_Text", 8, 46, 620, 160);
  LF_Memo_Text->setReadOnly(true);
  auto* next = button("LF_RzBitBtn_Next", "Next", d, 8, 214, 60);
  auto* prev = button("LF_RzBitBtn_Prev", "Prev", d, 70, 214, 60);
  auto* clip = button("LF_RzButton_ClipBoard", "Clipboard", d, 132, 214, 80);
  auto* dclose = button("LF_RzButton_DetailExit", "Close", d, 560, 214, 60);
  LF_PopupMenu = kavo_screens::MakeFilterPopup(F, page, "LF", [this](int i) { LF_PopupItemClick(i); });
  // One menu serves both controls, so the control it was opened on is noted in popup_source_ for
  // LF_PopupItemClick to read the selection from.
  for (QWidget* w : {static_cast<QWidget*>(LF_Edit_Name), static_cast<QWidget*>(LF_Memo_Text)}) {
    w->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(w, &QWidget::customContextMenuRequested, this, [this, w](const QPoint& p) {
      popup_source_ = w;
      LF_PopupMenu->popup(w->mapToGlobal(p));
    });
  }

  connect(LF_RzButton_Connect, &QPushButton::clicked, this, [this] { LF_RzButton_ConnectClick(); });
  connect(LF_Button_Clear, &QPushButton::clicked, this, [this] {
    F.Session().MsgCtrl().UT_MsgCtrl_Delete(F.CtrlOf("LF").Id);
    Clear_Screen_LF();
  });
  // The popup colour is fetched at each click rather than once at creation, so the panel follows a
  // colour changed meanwhile.
  connect(LF_Button_Config, &QPushButton::clicked, this, [this] {
    QPalette p = LF_RzPanel_Config->palette();
    p.setColor(QPalette::Window, F.UT_Set_PopupColor());
    LF_RzPanel_Config->setPalette(p);
    LF_RzPanel_Config->setVisible(!LF_RzPanel_Config->isVisible());
    if (LF_RzPanel_Config->isVisible()) LF_RzPanel_Config->raise();
  });
  connect(cclose, &QPushButton::clicked, LF_RzPanel_Config, &QWidget::hide);
  connect(LF_RzButton_Request, &QPushButton::clicked, this, [this] { LF_RzButton_RequestClick(); });
  // clicked comes from the user alone, not from setChecked(); code that changes the box has to
  // bring the stop controls and flags in line itself, as Clear_Screen_LF does.
  connect(LF_CheckBox_Stop, &QCheckBox::clicked, this, [this] { LF_CheckBox_StopClick(); });
  // Takes the session's time, not the PC's clock. Request is enabled here too because a picker set
  // to the value it already holds sends no change signal.
  auto now = [this](QDateEdit* de, QTimeEdit* te) {
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(F.Session().UT_TandemTime());
    de->setDate(t.date());
    te->setTime(t.time());
    LF_RzButton_Request->setEnabled(true);
  };
  connect(LF_Button_StartNow, &QPushButton::clicked, this,
          [this, now] { now(LF_DateTimePicker_Date, LF_DateTimePicker_Time); });
  connect(LF_Button_StopNow, &QPushButton::clicked, this,
          [this, now] { now(LF_DateTimePicker_StopDate, LF_DateTimePicker_StopTime); });
  // Request_LF disables the Request button; a changed start or stop makes a new request worthwhile
  // and enables it again.
  auto changed = [this] { LF_RzButton_Request->setEnabled(true); };
  for (QDateEdit* de : {LF_DateTimePicker_Date, LF_DateTimePicker_StopDate})
    connect(de, &QDateEdit::dateChanged, this, changed);
  for (QTimeEdit* te : {LF_DateTimePicker_Time, LF_DateTimePicker_StopTime})
    connect(te, &QTimeEdit::timeChanged, this, changed);
  // activated is sent for the user's choice only, so the setCurrentIndex() calls in this code do
  // not load a filter into the memos.
  connect(LF_RzComboBox_Filter, &QComboBox::activated, this, [this] { LF_RzComboBox_FilterChange(); });
  connect(LF_Button_Filter, &QPushButton::clicked, this, [this] { LF_Button_FilterClick(); });
  connect(LF_Button_NoFilter, &QPushButton::clicked, this, [this] { LF_Button_NoFilterClick(); });
  connect(LF_Button_Create, &QPushButton::clicked, this, [this] {
    LF_RzPanel_Filter->setVisible(!LF_RzPanel_Filter->isVisible());
    LF_RzPanel_Filter->raise();
  });
  connect(LF_RzComboBox_Define_Name, &QComboBox::activated, this, [this] { LF_RzComboBox_Define_NameChange(); });
  connect(LF_RzButton_Save, &QPushButton::clicked, this, [this] { LF_RzButton_SaveClick(); });
  connect(LF_RzButton_Use, &QPushButton::clicked, this, [this] { LF_RzButton_UseClick(); });
  connect(LF_RzButton_Delete, &QPushButton::clicked, this, [this] { LF_RzButton_DeleteClick(); });
  connect(next, &QPushButton::clicked, this, [this] { LF_RzBitBtn_NextPrevClick(true); });
  connect(prev, &QPushButton::clicked, this, [this] { LF_RzBitBtn_NextPrevClick(false); });
  // Puts a picture of the whole detail panel on the clipboard, not its text; RGB888 leaves out the
  // alpha channel.
  connect(clip, &QPushButton::clicked, this, [this] {
    QApplication::clipboard()->setImage(LF_RzPanel_Detail->grab().toImage().convertToFormat(QImage::Format_RGB888));
  });
  connect(dclose, &QPushButton::clicked, LF_RzPanel_Detail, &QWidget::hide);
  // Unlike activated, valueChanged is also sent for a value set by code, so setValue() needs a
  // signal blocker where no playback change is wanted.
  connect(LF_RzTrackBar_Speed, &QSlider::valueChanged, this, [this] { LF_RzTrackBar_SpeedChange(); });
  kavo_screens::HidePlaceholderCaptions(page, "LF_");
  // The window makes its design-time grids before the screens: the frame
  // made already is wired here, one made later when it is made.
  F.OnGridCreated("LF", [this](TFrKavoGrid* frame) { WireGrid(frame); });
  if (TFrKavoGrid* frame = Grid()) WireGrid(frame);
}

void TKavoAlarmLogScreen::WireGrid(TFrKavoGrid* frame) {
  // The frame takes the place of its placeholder among the named controls.
  const QString name = frame->objectName().isEmpty() ? QString("LF_KavoGrid") : frame->objectName();
  frame->setObjectName(name);
  F.ReplaceControl(frame);
  frame->OnMouseDown = [this](TFrKavoGrid* g, Qt::MouseButton, Qt::MouseButtons, int x, int y) {
    F.UT_HidePopups();
    const QPoint cell = g->CellAt(x, y);
    // Row 0 holds the headings, and a click below the last row gives no record; both leave the
    // detail panel and detail_row_ as they are.
    if (cell.y() >= 1 && cell.y() < g->Grid->RowCount()) {
      detail_row_ = cell.y();
      Display_LF_Detail(detail_row_);
    }
  };
}

bool TKavoAlarmLogScreen::eventFilter(QObject* o, QEvent* e) {
  // The press is consumed, so the label does not handle it as well.
  if (o == LF_RzPanel_Connect && e->type() == QEvent::MouseButtonPress) {
    LF_RzButton_ConnectClick();
    return true;
  }
  return QObject::eventFilter(o, e);
}

// ================================================================ hooks

TFrKavoGrid* TKavoAlarmLogScreen::Grid() const { return F.Views().Frame("LF"); }

// The grid is made on the first visit if the window has not made it before. Column 5 holds the
// record key, so sorting it descending keeps the newest record in row 1, which the playback and
// the Next and Prev buttons rely on.
void TKavoAlarmLogScreen::Enter(int) {
  FilterNames_Read();
  if (!Grid()) {
    F.UT_KavoGrid_Create("LF");
    if (TFrKavoGrid* f = Grid()) f->SortDescending(5);
  }
}

void TKavoAlarmLogScreen::Leave(int) {
  LF_RzPanel_Config->hide();
  LF_RzPanel_Filter->hide();
  LF_RzPanel_Detail->hide();
}

void TKavoAlarmLogScreen::Clear(const QString&, const QStringList&) {
  F.Session().MsgCtrl().UT_MsgCtrl_Delete(F.CtrlOf("LF").Id);
  Clear_Screen_LF();
}

// The records and times shown belong to the system left behind, so the screen starts empty for the
// new one.
void TKavoAlarmLogScreen::SystemChanged() { Clear_Screen_LF(); }

void TKavoAlarmLogScreen::TimerTick(const QString& timer) {
  if (timer == "Main_Timer_LF") Process_LF_Timer();
}

void TKavoAlarmLogScreen::Connect_Button_State_LF(int state) { F.Connect_Button_State("LF", state); }

void TKavoAlarmLogScreen::MainStatus(const QString& text) {
  F.Main_Panel_Status->setText(text);
}

bool TKavoAlarmLogScreen::Enabled() const {
  // Without the alarms' screen the log is always asked.
  return !Alarms || Alarms->Alarms_Enabled;
}

// Counts by the key column instead of using RowCount(), because the heading row and a blank row
// that stays in an empty grid are not records.
int TKavoAlarmLogScreen::DataRows() const {
  TFrKavoGrid* f = Grid();
  if (!f) return 0;
  int n = 0;
  for (int r = 1; r < f->Grid->RowCount(); ++r)
    if (!f->Grid->Cells(5, r).trimmed().isEmpty()) ++n;
  return n;
}

// The keys are returned untrimmed, since Display_LF_KavoGrid looks for a record's key in them by
// exact match.
QStringList TKavoAlarmLogScreen::ShownKeys() const {
  QStringList out;
  if (TFrKavoGrid* f = Grid())
    for (int r = 1; r < f->Grid->RowCount(); ++r)
      if (!f->Grid->Cells(5, r).trimmed().isEmpty()) out << f->Grid->Cells(5, r);
  return out;
}

// ================================================================ request and records

void TKavoAlarmLogScreen::LF_RzButton_ConnectClick() {
  // Only a log with no start time yet gets this default of ten minutes back: at 14:05:00 it starts
  // from 13:55:00. Otherwise the start taken by Window() or by an earlier click is used again.
  if (Start_Stamp.isEmpty()) {
    const QDateTime start = QDateTime::fromMSecsSinceEpoch(F.Session().UT_TandemTime()).addSecs(-600);
    // Without the blockers, filling in the default would count as the user's change and enable the
    // Request button.
    const QSignalBlocker b1(LF_DateTimePicker_Date), b2(LF_DateTimePicker_Time);
    LF_DateTimePicker_Date->setDate(start.date());
    LF_DateTimePicker_Time->setTime(start.time());
    LF_CheckBox_Stop->setChecked(false);
    // The request's start field is 20 characters wide: 17 digits down to milliseconds and three
    // zeros. A time of 14:07:09.250 ends the stamp with 140709250000.
    Start_Stamp = start.toString("yyyyMMddhhmmsszzz") + "000";
    Stop_Flag = false;
  }
  // The form runs the button's logic and gets two callbacks, one that sends the request and one
  // that shows the button's state.
  F.RzButton_LF_ConnectClick(F.CtrlOf("LF"), [this] { Request_LF(); }, [this](int s) { Connect_Button_State_LF(s); });
}

// Sends a new request in place of the running one. Records and Rec_Pos are left alone; a caller
// that wants an empty log calls Clear_Screen_LF_Reset first.
void TKavoAlarmLogScreen::Request_LF() {
  if (!Enabled()) return;
  LF_RzButton_Request->setEnabled(false);
  TKavoMsgCtrl& mc = F.Session().MsgCtrl();
  Ctrl_def& c = F.CtrlOf("LF");
  mc.UT_MsgCtrl_Delete(c.Id);
  // The reply handler needs the id of its own slot, but UT_MsgCtrl_Add returns it only after the
  // handler is made. The shared string is filled in afterwards and lets Process_LF tell this
  // request's replies from those of a later one.
  auto slot = std::make_shared<QString>();
  c.Id = mc.UT_MsgCtrl_Add(LF_Panel_Out, LF_Panel_Status, false, 0, false,
                           [this, slot](const QByteArray& r) { Process_LF(r, *slot); });
  *slot = c.Id;
  QByteArray m = UT_Init_Msg(266, 409);
  Put(m, kavo::kHdrRequestContext, 20, c.Id);
  m[kavo::kHdrSingleResponse] = 'F';
  // The stamp fills positions 200 to 219 exactly, up to the direction at 220; a longer or shorter
  // stamp would break this layout.
  Put(m, 200, 20, Start_Stamp);
  // Direction holds '+' or '-' from the track bar, a blank after a pause, or '2' after Window().
  m[220] = Direction.toLatin1();
  m[221] = Stop_Flag ? '1' : '2';
  m[222] = 'F';
  m[265] = '<';
  ++Requests;
  mc.UT_MsgCtrl_Send_Msg(m);
  LF_Panel_Status->setStyleSheet("color: red");
  if (TVclTimer* t = F.Timer("Main_Timer_LF")) {
    // An interval of 0, left by the track bar's pause, gives no ticks. With 1 the first page fills
    // as fast as the records come in.
    if (t->Interval() == 0) t->SetInterval(1);
    t->SetEnabled(true);
  }
}

void TKavoAlarmLogScreen::Process_LF(const QByteArray& block, const QString& slot) {
  // A reply to a request that has since been replaced is dropped, so its records do not mix with
  // those of the current one.
  if (slot != F.CtrlOf("LF").Id) return;
  const QByteArray r = UT_LoadLocalBuffer(block, L409::LENGTH);
  // When records are already loaded the timer keeps running, so that they can still be played.
  if (r[kavo::kHdrErrorIndicator] == '2') {
    // The request has ended with the error the status panel shows: the
    // playback stops so that its own status texts do not hide it.
    if (TVclTimer* t = F.Timer("Main_Timer_LF"); t && LF_dxMemData->RecordCount() == 0) t->SetEnabled(false);
    return;
  }
  // Such a reply adds no record and leaves Past_Stop as it was.
  if (r[kavo::kHdrErrorIndicator] == '3' || r[kavo::kHdrFlagStream] == '2') return;
  // The stamps are compared as text, which follows time because their digits run from the year
  // down. A record stamped exactly at the stop is still kept; the first later one ends the
  // request.
  if (Stop_Active && KavoLogRecordStamp(r) > Stop_Stamp) {
    F.Session().MsgCtrl().UT_MsgCtrl_Delete(F.CtrlOf("LF").Id);
    // Changes what the playback says at the end of the loaded records: the stop was reached,
    // instead of waiting for more.
    Past_Stop = true;
    return;
  }
  Past_Stop = false;
  UT_mData_LF_Load_Rec(KavoDecodeLogRecord(r));
  LF_RzPanel_CountTotal->setText(QString::number(LF_dxMemData->RecordCount()));
}

// A record whose key is already loaded replaces the old one instead of being added, so records
// sent again by a repeated request neither raise the count nor play twice. Record numbers start at
// 1, and a result that is not positive means the key was not found.
void TKavoAlarmLogScreen::UT_mData_LF_Load_Rec(const Rec_LF_def& r) {
  TKavoMemData* d = LF_dxMemData;
  const int n = d->GetRecNoByFieldValue("record_key", r.record_key);
  if (n > 0) {
    d->SetRecNo(n);
    d->Edit();
  } else {
    d->Append();
  }
  const QStringList f = Fields(r);
  for (int i = 0; i < f.size(); ++i) d->SetField(kFields[i], f[i]);
  d->Post();
}

// ================================================================ playback

void TKavoAlarmLogScreen::Process_LF_Timer() {
  TFrKavoGrid* f = Grid();
  // At least 1, so a grid not yet laid out, or no grid at all, does not give a page of no rows.
  const int page = f ? std::max(1, f->Grid->PageRows) : 1;
  // The first page is complete: the playback waits until the track bar moves.
  if (LF_RzTrackBar_Speed->value() == 0 && DataRows() == page)
    if (TVclTimer* t = F.Timer("Main_Timer_LF")) t->SetEnabled(false);
  Display_LF_KavoGrid();
}

// Plays one record per call. Rec_Pos is the number of the record played last, counted from 1, with
// 0 before the first. With 3 records and Rec_Pos 3, playing forward waits for a fourth, while
// playing backwards moves to record 2.
void TKavoAlarmLogScreen::Display_LF_KavoGrid() {
  TKavoMemData* d = LF_dxMemData;
  if (d->RecordCount() == 0) {
    LF_Panel_Status->setText(" No records yet");
    return;
  }
  // Only '-' plays backwards; '+', the blank and '2' all play forward.
  if (Direction == '-') {
    if (Rec_Pos <= 1) {
      LF_Panel_Status->setText(" Start Time reached");
      return;
    }
    --Rec_Pos;
  } else {
    if (d->RecordCount() < Rec_Pos + 1) {
      LF_Panel_Status->setText(Past_Stop ? " Stop Time reached" : " Waiting for new records");
      return;
    }
    ++Rec_Pos;
  }
  Rec_LF_def r;
  QString* out[] = {&r.record_key,     &r.on_screen_appearance, &r.alarm_msg_datetime, &r.sequence_number,
                    &r.alarm_datetime, &r.objname_alarm,        &r.data_area};
  for (int i = 0; i < 7; ++i) *out[i] = d->FieldText(Rec_Pos, i);
  // Rec_Pos has moved already, so a record the filter rejects uses up this tick and the next one
  // goes on behind it. Filtering happens here and not on arrival: LF_RzPanel_CountTotal counts the
  // rejected records too.
  if (!UT_Passed_Filter_LF(Filter, r)) return;
  LF_Panel_Status->setText(" ");
  TFrKavoGrid* f = Grid();
  if (!f) return;
  // After a change of direction the playback passes again over the records
  // on the page; each is shown once.
  if (ShownKeys().contains(r.record_key)) return;
  TKavoGrid* g = f->Grid;
  // Painting is held back while a row goes, another comes and the grid is sorted. The early
  // returns are all above this line; one added below it must turn updates on again.
  g->setUpdatesEnabled(false);
  const int page = std::max(1, g->PageRows);
  // A full page gives up one row before the new one is added, so the number of records shown does
  // not grow past the page.
  if (DataRows() >= page) {
    // The newest shown goes when playing backwards, else the oldest shown.
    const int row = Direction == '-' ? 1 : g->RowCount() - 1;
    // The last data row is emptied, not removed, so the grid keeps its heading and one row below
    // it.
    if (g->RowCount() > 2)
      g->RemoveRow(row);
    else
      g->ClearRow(row);
  }
  g->IdRowInsert(KavoFtpPack(Fields(r)), KAVO_FTP_RECORD_SIZE);
  // The row's place is decided by its key and not by where it was inserted; this also lets records
  // played backwards end up at the bottom.
  f->SortDescending(5);
  g->AdjustColWidths();
  g->AdjustRowHeights();
  g->setUpdatesEnabled(true);
  g->viewport()->update();
}

void TKavoAlarmLogScreen::LF_RzTrackBar_SpeedChange() {
  const int p = LF_RzTrackBar_Speed->value();
  TVclTimer* t = F.Timer("Main_Timer_LF");
  if (p == 0) {
    if (t) t->SetInterval(0);
    // The blank differs from both '+' and '-', so the next move of the track bar counts as a new
    // direction and sends a request again.
    Direction = ' ';
    Connect_Button_State_LF(1);
    LF_Panel_Out->setStyleSheet(QString());
    LF_Panel_Status->setText(QString());
    return;
  }
  if (t) {
    // Each step takes 30 ms off: 269 ms at 1, 149 ms at 5. At 10 the sum gives -1, which the outer
    // abs turns into 1 ms.
    t->SetInterval(std::abs(299 - 30 * std::abs(p)));
    t->SetEnabled(true);
  }
  const QChar dir = p > 0 ? '+' : '-';
  // A change of speed in the same direction needs no more than the new interval. A new direction
  // is part of the request, so it is sent again; Rec_Pos stays, and the playback goes on from
  // where it was.
  if (dir != Direction) {
    Direction = dir;
    Connect_Button_State_LF(0);
    LF_RzButton_ConnectClick();
    LF_Panel_Status->setText(QString());
  }
}

// ================================================================ detail

void TKavoAlarmLogScreen::Display_LF_Detail(int row) {
  TFrKavoGrid* f = Grid();
  // The row may come from an earlier click, and the grid can have become shorter since.
  if (!f || row < 1 || row >= f->Grid->RowCount()) return;
  TKavoGrid* g = f->Grid;
  bool any = false;
  for (int c = 1; c <= 4; ++c)
    if (!g->Cells(c, row).trimmed().isEmpty()) any = true;
  // A blank row opens no panel.
  if (!any) return;
  const QString s = g->Cells(0, row).trimmed();
  // Severity 1, and a value not listed below, keeps the plain button colour; an unlisted value
  // also leaves the text empty.
  QColor back = F.palette().color(QPalette::Button);
  QString text;
  if (s == "1") text = "Info";
  if (s == "2") back = Qt::yellow, text = "Warning";
  if (s == "3") back = Qt::red, text = "Alarm";
  QPalette pal = LF_Panel_Severity->palette();
  pal.setColor(QPalette::Window, back);
  LF_Panel_Severity->setPalette(pal);
  LF_Panel_Severity->setText(text);
  LF_Edit_MsgTime->setText(g->Cells(1, row).trimmed());
  LF_Edit_AlarmTime->setText(g->Cells(4, row).trimmed());
  LF_Edit_Name->setText(g->Cells(3, row).trimmed());
  // Only blanks at the end are cut, so the indentation of the message's first line stays; the
  // short fields above are trimmed at both ends.
  QString body = g->Cells(2, row);
  while (body.endsWith(' ')) body.chop(1);
  LF_Memo_Text->setPlainText(LB_Filter_Non_Ascii(body));
  QPalette pp = LF_RzPanel_Detail->palette();
  pp.setColor(QPalette::Window, F.UT_Set_PopupColor());
  LF_RzPanel_Detail->setPalette(pp);
  LF_RzPanel_Detail->raise();
  LF_RzPanel_Detail->show();
}

void TKavoAlarmLogScreen::LF_RzBitBtn_NextPrevClick(bool next) {
  TFrKavoGrid* f = Grid();
  // The newest record is at the top, so Next goes up: from row 5 it goes to row 4, and Prev to row
  // 6.
  const int row = next ? detail_row_ - 1 : detail_row_ + 1;
  // At either end, or on a blank row, it beeps and detail_row_ keeps the record shown.
  if (!f || row < 1 || row >= f->Grid->RowCount() || f->Grid->Cells(5, row).trimmed().isEmpty()) {
    QApplication::beep();
    return;
  }
  detail_row_ = row;
  Display_LF_Detail(row);
}

// ================================================================ filters

void TKavoAlarmLogScreen::Window() {
  LF_RzPanel_Config->hide();
  LF_Panel_Status->setText(QString());
  auto stamp = [](const QDateEdit* de, const QTimeEdit* te) {
    QDateTime t(de->date(), te->time());
    if (!t.isValid()) t = QDateTime::currentDateTime();
    // 14 digits down to the second and six zeros make the same 20 characters as the default start
    // in LF_RzButton_ConnectClick.
    return t.toString("yyyyMMddhhmmss") + "000000";
  };
  Start_Stamp = stamp(LF_DateTimePicker_Date, LF_DateTimePicker_Time);
  Stop_Active = LF_CheckBox_Stop->isChecked();
  Stop_Stamp = stamp(LF_DateTimePicker_StopDate, LF_DateTimePicker_StopTime);
  // Plays forward, and differs from '+' and '-', so the first move of the track bar afterwards
  // sends its own request.
  Direction = '2';
}

// Adds to the lists and does not empty them; both callers clear them first, or the items of the
// former filter would still apply.
void TKavoAlarmLogScreen::AppendMemos() {
  Filter.Any << Trimmed(LF_RzMemo_Include);
  Filter.All << Trimmed(LF_RzMemo_IncludeAll);
  Filter.Exclude << Trimmed(LF_RzMemo_Exclude);
}

void TKavoAlarmLogScreen::ClearMemos() {
  LF_RzMemo_Include->clear();
  LF_RzMemo_IncludeAll->clear();
  LF_RzMemo_Exclude->clear();
}

void TKavoAlarmLogScreen::UT_Filter_LF_Clear() {
  Window();
  LF_RzComboBox_Filter->setCurrentIndex(-1);
  LF_RzComboBox_Filter->setEditText(QString());
  LF_Button_Filter->setEnabled(false);
  LF_Button_NoFilter->setEnabled(false);
  LF_RzComboBox_Define_Name->setEditText(QString());
  LF_Edit_Save_Name->clear();
  ClearMemos();
  Filter.ClearLists();
}

void TKavoAlarmLogScreen::UT_Filter_LF_Set() {
  Window();
  // A name without an entry chosen in the list, such as "temp" from the popup menu, stops here:
  // the new times are taken, and the lists already in use stay in force.
  if (LF_RzComboBox_Filter->currentIndex() < 0) return;
  LF_Button_Filter->setEnabled(false);
  LF_Button_NoFilter->setEnabled(true);
  Filter.Name = LF_RzComboBox_Filter->currentText();
  // The chosen filter's items replace those in use.
  Filter.ClearLists();
  // The items come from the memos, which LF_RzComboBox_FilterChange filled when the name was
  // chosen, so later edits in the memos count as well.
  AppendMemos();
}

// Does not fill in a default start as LF_RzButton_ConnectClick does; its callers have set
// Start_Stamp through Window() before.
void TKavoAlarmLogScreen::StartOver() {
  F.RzButton_ConnectClick(F.CtrlOf("LF"), [this] { Request_LF(); }, [this](int s) { Connect_Button_State_LF(s); });
}

void TKavoAlarmLogScreen::LF_RzButton_RequestClick() {
  if (!LF_RzComboBox_Filter->currentText().trimmed().isEmpty())
    UT_Filter_LF_Set();
  else
    UT_Filter_LF_Clear();
  // The smaller reset, not Clear_Screen_LF, which would set the pickers to the present time and
  // clear the chosen filter.
  Clear_Screen_LF_Reset();
  StartOver();
}

void TKavoAlarmLogScreen::LF_CheckBox_StopClick() {
  const bool on = LF_CheckBox_Stop->isChecked();
  LF_RzButton_Request->setEnabled(true);
  LF_DateTimePicker_StopDate->setEnabled(on);
  LF_DateTimePicker_StopTime->setEnabled(on);
  LF_Button_StopNow->setEnabled(on);
  // Stop_Flag goes into the request, while Stop_Active makes Process_LF check the records that
  // arrive. The stop time itself is taken over later, by Window().
  Stop_Active = Stop_Flag = on;
}

// The index belongs to LF_RzComboBox_Define_Name, even when the choice was made in the other box.
// Without an ini the memos stay as they are.
void TKavoAlarmLogScreen::LoadFilter(int index) {
  if (!F.Ini()) return;
  const TKavoFilterLines l = KavoLoadFilter(*F.Ini(), kLfIni + LF_RzComboBox_Define_Name->itemText(index).trimmed());
  LF_RzMemo_Include->setPlainText(l.Include.join('\n'));
  LF_RzMemo_IncludeAll->setPlainText(l.IncludeAll.join('\n'));
  LF_RzMemo_Exclude->setPlainText(l.Exclude.join('\n'));
}

void TKavoAlarmLogScreen::LF_RzComboBox_FilterChange() {
  LF_Button_Filter->setEnabled(true);
  const int i = LF_RzComboBox_Filter->currentIndex();
  // The index is about to be used in the other box, so it is checked against that box's count.
  if (i < 0 || i >= LF_RzComboBox_Define_Name->count()) return;
  const QString name = LF_RzComboBox_Filter->itemText(i).trimmed();
  LF_RzComboBox_Define_Name->setEditText(name);
  LF_Edit_Save_Name->setText(name);
  LoadFilter(i);
}

void TKavoAlarmLogScreen::LF_Button_FilterClick() {
  UT_Filter_LF_Set();
  Clear_Screen_LF_Reset();
  StartOver();
}

void TKavoAlarmLogScreen::LF_Button_NoFilterClick() {
  UT_Filter_LF_Clear();
  Clear_Screen_LF_Reset();
  StartOver();
}

void TKavoAlarmLogScreen::LF_RzComboBox_Define_NameChange() {
  const int i = LF_RzComboBox_Define_Name->currentIndex();
  if (i < 0) {
    MainStatus(" No Filter was selected");
    return;
  }
  LF_RzButton_Delete->setEnabled(true);
  LF_Edit_Save_Name->setText(LF_RzComboBox_Define_Name->itemText(i).trimmed());
  LoadFilter(i);
}

void TKavoAlarmLogScreen::Save_LF_Filter() {
  if (LF_Edit_Save_Name->text().isEmpty()) {
    MainStatus(" Filter needs a name");
    return;
  }
  // Names are stored in upper case, so "night" and "Night" are one filter and the later save
  // replaces the earlier.
  const QString name = LF_Edit_Save_Name->text().trimmed().toUpper();
  if (!KavoFilterNameOk(name)) {
    MainStatus(" Filter name can not hold ] = ; a leading [ or a line break");
    return;
  }
  if (!F.Ini()) return;
  const TKavoFilterLines l{LF_RzMemo_Include->toPlainText().split('\n'), LF_RzMemo_IncludeAll->toPlainText().split('\n'),
                           LF_RzMemo_Exclude->toPlainText().split('\n')};
  if (!KavoSaveFilter(*F.Ini(), kLfIni, name, l, TKavoFilterKeys::Consecutive)) {
    MainStatus(" Filter could not be saved");
    return;
  }
  // Reached only after a successful save. The name moves to the end of both boxes, which keeps
  // their indexes equal; MatchFixedString ignores case, so an entry "night" gives way to "NIGHT".
  for (QComboBox* b : {LF_RzComboBox_Filter, LF_RzComboBox_Define_Name}) {
    const int at = b->findText(name, Qt::MatchFixedString);
    if (at >= 0) b->removeItem(at);
    b->addItem(name);
  }
}

void TKavoAlarmLogScreen::LF_RzButton_SaveClick() {
  const QString name = LF_Edit_Save_Name->text().trimmed();
  Save_LF_Filter();
  // Save_LF_Filter returns no result, so the name is tested again here to keep the panel and its
  // memos open.
  if (!name.isEmpty() && !KavoFilterNameOk(name)) return;  // kept for a correction
  LF_RzPanel_Filter->hide();
  LF_RzComboBox_Define_Name->setEditText(QString());
  LF_Edit_Save_Name->clear();
  ClearMemos();
}

// Puts the memos to use as they stand, without saving them.
void TKavoAlarmLogScreen::LF_RzButton_UseClick() {
  Filter.Name = LF_RzComboBox_Define_Name->currentText().trimmed();
  if (Filter.Name.isEmpty()) Filter.Name = "temp";
  LF_Edit_Save_Name->setText(Filter.Name);
  LF_RzComboBox_Filter->setEditText(Filter.Name);
  Filter.ClearLists();
  AppendMemos();
  LF_Button_Filter->setEnabled(false);
  LF_Button_NoFilter->setEnabled(true);
  LF_RzPanel_Filter->hide();
  Clear_Screen_LF_Reset();
  // Window() has not run on this path, so the start may still be empty; this call fills in the
  // default, which StartOver would not.
  LF_RzButton_ConnectClick();
}

void TKavoAlarmLogScreen::LF_RzButton_DeleteClick() {
  // Off until LF_RzComboBox_Define_NameChange sees another name chosen.
  LF_RzButton_Delete->setEnabled(false);
  const int i = LF_RzComboBox_Define_Name->currentIndex();
  if (i < 0) {
    MainStatus(" No Filter was selected");
    return;
  }
  // The section is erased first, while the box still holds the name at this index.
  if (F.Ini()) F.Ini()->EraseSection(kLfIni + LF_RzComboBox_Define_Name->itemText(i));
  LF_RzComboBox_Define_Name->removeItem(i);
  // The same index is the same filter in this box, as both are filled and changed together.
  if (i < LF_RzComboBox_Filter->count()) LF_RzComboBox_Filter->removeItem(i);
  LF_Edit_Save_Name->clear();
  LF_RzComboBox_Define_Name->setEditText(QString());
  ClearMemos();
}

void TKavoAlarmLogScreen::LF_PopupItemClick(int list) {
  QString t;
  if (auto* e = qobject_cast<QLineEdit*>(popup_source_)) t = e->selectedText();
  if (auto* m = qobject_cast<QPlainTextEdit*>(popup_source_)) t = m->textCursor().selectedText();
  // With nothing selected the running log is not disturbed.
  if (t.isEmpty()) return;
  LF_Button_NoFilter->setEnabled(true);
  // The text goes into the memo as well as the list in use, because the Use and Filter buttons
  // rebuild the lists from the memos and would lose it otherwise. Values other than 0 and 1 mean
  // the exclude list.
  QPlainTextEdit* memo = list == 0 ? LF_RzMemo_Include : list == 1 ? LF_RzMemo_IncludeAll : LF_RzMemo_Exclude;
  (list == 0 ? Filter.Any : list == 1 ? Filter.All : Filter.Exclude) << t;
  memo->appendPlainText(t);
  // A filter that has a name keeps it; the added text then applies to the running log and is not
  // written to the ini.
  if (Filter.Name.isEmpty()) {
    Filter.Name = "temp";
    LF_Edit_Save_Name->setText(Filter.Name);
    LF_RzComboBox_Filter->setEditText(Filter.Name);
  }
  LF_RzPanel_Detail->hide();
  Clear_Screen_LF_Reset();
  LF_RzButton_ConnectClick();
}

// ================================================================ clearing

void TKavoAlarmLogScreen::Clear_Screen_LF_Reset() {
  // The request ends before the records are deleted, so its replies do not fill the emptied log
  // again.
  F.Session().MsgCtrl().UT_MsgCtrl_Delete(F.CtrlOf("LF").Id);
  LF_dxMemData->DeleteAll();
  if (TFrKavoGrid* f = Grid()) {
    f->Grid_Reset();
    // The playback takes row 1 as the newest record, so the order is set again after the grid's
    // reset.
    f->SortDescending(5);
  }
  LF_Panel_Status->setText(QString());
  LF_Panel_Out->setStyleSheet(QString());
  LF_RzButton_Connect->setEnabled(true);
  LF_RzPanel_Connect->setEnabled(true);
  LF_RzButton_Request->setEnabled(true);
  LF_RzPanel_Config->hide();
  // Has to go back together with the records: a Rec_Pos left at 40 would make the playback wait
  // for a 41st record before showing anything.
  Rec_Pos = 0;
  LF_RzPanel_CountTotal->setText("0");
  // Off until Request_LF turns it on, so an empty log does not keep writing its status text.
  if (TVclTimer* t = F.Timer("Main_Timer_LF")) t->SetEnabled(false);
  Connect_Button_State_LF(0);
}

void TKavoAlarmLogScreen::Clear_Screen_LF() {
  Clear_Screen_LF_Reset();
  LF_RzComboBox_Filter->setCurrentIndex(-1);
  LF_Button_Filter->setEnabled(false);
  LF_Button_NoFilter->setEnabled(false);
  LF_CheckBox_Stop->setChecked(false);
  // Called by hand because setChecked() sends no clicked signal; it disables the stop controls and
  // clears both stop flags.
  LF_CheckBox_StopClick();
  const QDateTime now = QDateTime::fromMSecsSinceEpoch(F.Session().UT_TandemTime());
  for (QDateEdit* de : {LF_DateTimePicker_Date, LF_DateTimePicker_StopDate}) de->setDate(now.date());
  for (QTimeEdit* te : {LF_DateTimePicker_Time, LF_DateTimePicker_StopTime}) te->setTime(now.time());
  {
    // Without the blocker a bar that was not at 0 would run LF_RzTrackBar_SpeedChange, which sets
    // the button's state to 1 over the 0 just set by the reset.
    const QSignalBlocker b(LF_RzTrackBar_Speed);
    LF_RzTrackBar_Speed->setValue(0);
  }
  Stop_Active = false;
  Stop_Flag = false;
}

// The form is the screen's parent and deletes it, so the caller must not. Alarms is set only after
// the constructor has run, and it may be null: Enabled() then answers true.
TKavoAlarmLogScreen* KavoAlarmLogScreen_Install(TForm_KAVO& form, TKavoAlarmsScreen* alarms) {
  auto* s = new TKavoAlarmLogScreen(form, &form);
  s->Alarms = alarms;
  form.InstallScreen("AlarmLog", s);
  return s;
}
