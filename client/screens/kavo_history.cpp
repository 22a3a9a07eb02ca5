// The history grid pages (CPU, OSS CPU, OSS Name Server): their member table,
// the frame's item stores, each member's controls, request and grid, and the
// screen hooks. The shared lists behind their drop-downs are in
// kavo_history_lists.cpp.

#include "client/screens/kavo_cursors.h"
#include "client/screens/kavo_history.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QEvent>
#include <QFrame>
#include <QHash>
#include <QPixmap>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <cmath>

#include "client/grid/kavo_frame.h"
#include "client/main/kavo_automation.h"
#include "client/main/kavo_form.h"
#include "client/net/kavo_lib.h"
#include "client/net/kavo_msgctrl.h"
#include "client/net/kavo_wire.h"
#include "client/screens/kavo_design_place.h"
#include "client/screens/kavo_history_detail.h"
#include "client/screens/kavo_history_startstop.h"
#include "client/views/kavo_views.h"
#include "server/wire/layouts/wire_layouts.h"

namespace {

const char kStatusHint[] = "This section will display detail about any error that occurs on this page";
// The design foot of a member's grid: its frame's row below it, then the
// page's own row from 340 on.
constexpr int kGridFoot = 316;

// A press on a panel runs a handler (the Request indicator beside its button).
class PressFilter : public QObject {
 public:
  // The parent given here owns the filter, so the widget it watches can be passed as parent and
  // takes the filter with it when it is destroyed.
  PressFilter(std::function<void()> on_press, QObject* parent) : QObject(parent), on_press_(std::move(on_press)) {}
  // The enabled test is needed because an event filter sees a press before the widget does, even
  // when the widget is disabled. Returning true swallows the press, so the widget itself never
  // handles it. The cast is unchecked, so this filter may only be installed on widgets.
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::MouseButtonPress && static_cast<QWidget*>(o)->isEnabled()) {
      on_press_();
      return true;
    }
    return QObject::eventFilter(o, e);
  }

 private:
  std::function<void()> on_press_;
};

}  // namespace

// ------------------------------------------------------------ member table

const std::vector<KavoHistGridDef>& KavoHistGridDefs() {
  // clang-format off
  static const std::vector<KavoHistGridDef> d = {
    {"HC", 73, "CPU", "History_TabSheet_CPU", L245::CODE, 265, L245::LENGTH, L245::INTERVAL_TIME.offset,
     L245::START_TIME.offset, L245::DIRECTION.offset, L245::DB_INDICATOR.offset, L245::CPU_SELECTION.offset, -1, 16,
     "All CPU detail per second over ", "All CPU detail over ", " No Records found with DateTime of ", true,
     true, true, true, false, 0, true, " History CPU Config Options"},
    {"HOC", 75, "OSS CPU", "History_TabSheet_OssCpu", L329::CODE, 306, L329::LENGTH, L329::INTERVAL_TIME.offset,
     L329::START_TIME_AT, L329::DIRECTION_AT, L329::DB_INDICATOR_AT, L329::CPU_SELECTION.offset, -1, 16,
     "All OSS CPU detail per second over ", "All OSS CPU detail over ",
     " No Records found with Before/After given DateTime", false,
     false, false, false, true, 0, true, " History OSS CPU Config Options"},
    {"HON", 76, "OSS Name Server", "History_TabSheet_OSSNS", L327::CODE, 314, L327::LENGTH, L327::INTERVAL_TIME.offset,
     L327::START_TIME_AT, L327::DIRECTION_AT, L327::DB_INDICATOR_AT, L327::CPU_SELECTION.offset,
     L327::NAME_SELECTION.offset, 1000,
     "All OSS Name Server detail per second over ", "All OSS Name Server detail over ",
     " No Records found with Before/After given DateTime", false,
     false, false, false, true, 2, false, " History OSS Name Servers Config Options"},
  };
  // clang-format on
  return d;
}

// ------------------------------------------------------------ the frame

TFrHistory::TFrHistory(QObject* parent) : QObject(parent) {
  setObjectName("FrHistory_");
  // The item stores: the CPU numbers and the chart's last element names.
  auto* cpus = new QListWidget;
  // Both stores are created without a parent. KavoHistory_Install makes the form their parent, and
  // from then on the form deletes them.
  cpus->setObjectName("H1_RzListBox_CPU");
  cpus->hide();
  auto* names = new QListWidget;
  names->setObjectName("H1_RzListBox_Names");
  names->hide();
  H1_RzListBox_CPU = cpus;
  H1_RzListBox_Names = names;
}

// ------------------------------------------------------------ grid screens

TKavoHistoryScreens::TKavoHistoryScreens(TForm_KAVO& form, QObject* parent) : QObject(parent), F(form) {
  setObjectName("KavoHistoryScreens");
  Frame = new TFrHistory(this);
  Lists = new TKavoHistLists(F.Session().MsgCtrl(), this);
  // One entry is made per row of the static member table, and Def points into that table, which
  // lives until the program ends. The vector must not grow after this loop: the button handlers
  // hold indexes into it, and the request callbacks hold references to its elements.
  for (const KavoHistGridDef& d : KavoHistGridDefs()) {
    KavoHistGrid m;
    m.Def = &d;
    Grids.push_back(m);
  }
}

// Gives null for a code that is not in the member table. Request, Clear and Switch_Page_To_HC rely
// on that to ignore unknown codes.
KavoHistGrid* TKavoHistoryScreens::Member(const QString& code) {
  for (KavoHistGrid& m : Grids)
    if (code == m.Def->Code) return &m;
  return nullptr;
}

// The frame is looked up on every call instead of being kept, because a grid may be created long
// after its member's controls. Null means there is no grid yet, and callers have to test for it.
TFrKavoGrid* TKavoHistoryScreens::GridFrame(const KavoHistGrid& m) const { return F.Views().Frame(m.Def->Code); }

QCursor KavoHistHandCursor(const QString& name) {
  return KavoHandCursor(name);
}

void KavoHistOnPress(QWidget* w, std::function<void()> on_press) {
  w->installEventFilter(new PressFilter(std::move(on_press), w));
}

// Builds the widgets but connects no handlers; that is left to the caller. With rated false no
// rated check box is made, so such a member must stay away from WindowPanel, RzButton_ConnectClick
// and the full Clear_Screen, which all read the box without a test.
void TKavoHistoryScreens::CreateMemberControls(KavoHistGrid& m, const QString& db_name, bool rated) {
  {
    const QString x = m.Def->Code;
    QWidget* page = F.GridHost(m.Def->TabSheet);
    if (!page) page = &F;
    m.Page = page;
    // Prefixes the member code to the object name, which is how FindControl can later be asked for
    // names such as HC_RzComboBox_DB.
    auto place = [&](QWidget* w, const QString& name, int l, int t, int wd, int h) {
      w->setObjectName(x + "_" + name);
      w->setGeometry(l, t, wd, h);
      F.ReplaceControl(w);
    };
    // The page's rows are counted from here: buttons at 340, the window text at 366 and the status
    // at 390. The grid ends at 316, which leaves 24 pixels above the buttons for the frame's own
    // row.
    const int top = 340;
    m.RzButton_Connect = new QPushButton("Request", page);
    place(m.RzButton_Connect, "RzButton_Connect", 4, top, 70, 22);
    m.RzPanel_Connect = new QLabel(page);
    m.RzPanel_Connect->setAutoFillBackground(true);
    place(m.RzPanel_Connect, "RzPanel_Connect", 76, top, 14, 22);
    m.Panel_Out = new QLabel(page);
    m.Panel_Out->setFrameShape(QFrame::Panel);
    place(m.Panel_Out, "Panel_Out", 94, top, 14, 22);
    m.Button_Clear = new QPushButton("Clear", page);
    place(m.Button_Clear, "Button_Clear", 112, top, 54, 22);
    m.Button_Config = new QPushButton("Config", page);
    place(m.Button_Config, "Button_Config", 170, top, 60, 22);
    // Takes the state of the lists at the moment of creation; a later load has to enable the
    // button itself.
    m.Button_Config->setEnabled(Lists->G_Hist_Lists_Loaded);
    if (rated) {
      m.CheckBox_Rated = new QCheckBox("Rated Values", page);
      m.CheckBox_Rated->setChecked(true);
      place(m.CheckBox_Rated, "CheckBox_Rated", 234, top, 100, 22);
    }
    m.BitBtn_Back = new QPushButton("Backward", page);
    place(m.BitBtn_Back, "BitBtn_Back", 338, top, 70, 22);
    m.BitBtn_Forward = new QPushButton("Forward", page);
    place(m.BitBtn_Forward, "BitBtn_Forward", 412, top, 70, 22);
    // What the grid holds ("All CPU detail per second over 2 Minute
    // interval", "No Records found with DateTime of ...") is longer than the
    // room beside the buttons: it has the row below them to itself, the
    // status the row below that.
    m.Panel_Window = new QLabel("per Second ", page);
    m.Panel_Window->setTextFormat(Qt::PlainText);
    m.Panel_Window->setFrameShape(QFrame::Panel);
    place(m.Panel_Window, "Panel_Window", 4, top + 26, 772, 20);
    m.Panel_Status = new QLabel(page);
    m.Panel_Status->setTextFormat(Qt::PlainText);
    m.Panel_Status->setFrameShape(QFrame::Panel);
    m.Panel_Status->setFrameShadow(QFrame::Sunken);
    m.Panel_Status->setToolTip(kStatusHint);
    place(m.Panel_Status, "Panel_Status", 4, top + 50, 772, 20);
    // Backward and Forward step from an interval already received, so they start disabled until a
    // request has ended.
    EnableDirections(m, false);

    m.RzPanel_Config = new QFrame(page);
    m.RzPanel_Config->setFrameShape(QFrame::Panel);
    m.RzPanel_Config->setAutoFillBackground(true);
    place(m.RzPanel_Config, "RzPanel_Config", 420, 160, 320, 126);
    auto* cap = new QLabel(m.Def->ConfigCaption, m.RzPanel_Config);
    cap->setGeometry(6, 4, 260, 18);
    m.DateTimePicker_Date = new QDateTimeEdit(QDate::currentDate(), m.RzPanel_Config);
    m.DateTimePicker_Date->setDisplayFormat("yyyy/MM/dd");
    place(m.DateTimePicker_Date, "DateTimePicker_Date", 10, 30, 110, 22);
    m.DateTimePicker_Time = new QDateTimeEdit(QTime::currentTime(), m.RzPanel_Config);
    m.DateTimePicker_Time->setDisplayFormat("HH:mm:ss");
    place(m.DateTimePicker_Time, "DateTimePicker_Time", 124, 30, 90, 22);
    m.Button_Now = new QPushButton("Now", m.RzPanel_Config);
    place(m.Button_Now, "Button_Now", 218, 30, 50, 22);
    m.RzComboBox_DB = new QComboBox(m.RzPanel_Config);
    place(m.RzComboBox_DB, db_name, 10, 60, 300, 22);
    m.RzButton_Request = new QPushButton("Request", m.RzPanel_Config);
    place(m.RzButton_Request, "RzButton_Request", 10, 94, 80, 24);
    m.RzButton_Close = new QPushButton("X", m.RzPanel_Config);
    place(m.RzButton_Close, "RzButton_Close", 292, 2, 24, 20);
    m.RzButton_Exit = new QPushButton("Close", m.RzPanel_Config);
    place(m.RzButton_Exit, "RzButton_Exit", 230, 94, 80, 24);
    m.RzPanel_Config->hide();
  }
}

void TKavoHistoryScreens::CreateControls() {
  for (size_t i = 0; i < Grids.size(); ++i) {
    KavoHistGrid& m = Grids[i];
    const QString x = m.Def->Code;
    CreateMemberControls(m);
    // Handlers (by index: the members never move).
    auto M = [this, i]() -> KavoHistGrid& { return Grids[i]; };
    connect(m.RzButton_Connect, &QPushButton::clicked, this, [this, M] { RzButton_ConnectClick(M()); });
    KavoHistOnPress(m.RzPanel_Connect, [this, M] { RzButton_ConnectClick(M()); });
    // The popup's button obeys the page's Request button: while that one is disabled, a press here
    // does nothing.
    connect(m.RzButton_Request, &QPushButton::clicked, this, [this, M] {
      if (M().RzButton_Connect->isEnabled()) RzButton_ConnectClick(M());
    });
    connect(m.BitBtn_Back, &QPushButton::clicked, this, [this, M] { BitBtn_DirectionClick(M(), true); });
    connect(m.BitBtn_Forward, &QPushButton::clicked, this, [this, M] { BitBtn_DirectionClick(M(), false); });
    connect(m.Button_Clear, &QPushButton::clicked, this, [this, M] { Clear_Screen(M(), true); });
    connect(m.Button_Config, &QPushButton::clicked, this, [this, M] { Button_ConfigClick(M()); });
    connect(m.Button_Now, &QPushButton::clicked, this, [this, M] { Button_NowClick(M()); });
    connect(m.CheckBox_Rated, &QCheckBox::toggled, this, [this, M] { CheckBox_RatedClick(M()); });
    // Request_Grid disables the popup's Request button once a request goes out; changing the date,
    // the time or the database makes it available again.
    connect(m.DateTimePicker_Date, &QDateTimeEdit::dateTimeChanged, this, [M] { M().RzButton_Request->setEnabled(true); });
    connect(m.DateTimePicker_Time, &QDateTimeEdit::dateTimeChanged, this, [M] { M().RzButton_Request->setEnabled(true); });
    connect(m.RzComboBox_DB, &QComboBox::currentIndexChanged, this, [this, M] { RzComboBox_DBChange(M()); });
    connect(m.RzButton_Close, &QPushButton::clicked, this, [M] { M().RzPanel_Config->hide(); });
    connect(m.RzButton_Exit, &QPushButton::clicked, this, [M] { M().RzPanel_Config->hide(); });
    // The grid frame when the engine makes it: a full clear. Its mouse
    // events stay the frame's own (GridMouseDown, GridMouseMove).
    F.OnGridCreated(x, [this, M](TFrKavoGrid* frame) {
      F.ReplaceControl(frame);
      // The grid ends where its frame's row (tools and counts) stays above
      // the page's own row of buttons.
      const QRect d = KavoDesignPlace(F, frame->Grid);
      // Keeps the design's left, top and width and only changes the height, so that the bottom
      // lands on kGridFoot. A grid whose design top is 40 becomes 276 high.
      KavoPlaceGridAtDesign(F, frame, QRect(d.x(), d.y(), d.width(), kGridFoot - d.y()));
      Clear_Screen(M(), true);
    });
  }
}

// Joins the two pickers into one text and converts it back. If the conversion fails, the start is
// this computer's current time, so the caller always gets a valid value.
QDateTime TKavoHistoryScreens::PickerStart(const KavoHistGrid& m) const {
  const QString t = m.DateTimePicker_Date->date().toString("yyyy/MM/dd") + " " +
                    m.DateTimePicker_Time->time().toString("hh:mm:ss");
  const QDateTime dt = LB_ConvertDateTime(t);
  return dt.isValid() ? dt : QDateTime::currentDateTime();
}

void TKavoHistoryScreens::StatusText(KavoHistGrid& m, const QString& text, bool red) {
  QPalette pal = m.Panel_Status->palette();
  // The colour is set in both cases, so a normal text after a red one goes back to the default
  // colour.
  pal.setColor(QPalette::WindowText, red ? QColor(Qt::red) : QPalette().color(QPalette::WindowText));
  m.Panel_Status->setPalette(pal);
  m.Panel_Status->setProperty("kavoRed", red);
  m.Panel_Status->setText(text);
}

// State 0 is the counterpart of the state 1 that Request_Grid sets after sending.
void TKavoHistoryScreens::SetIdle(KavoHistGrid& m) { F.Connect_Button_State(m.Def->Code, 0); }

void TKavoHistoryScreens::EnableDirections(KavoHistGrid& m, bool on) {
  m.BitBtn_Back->setEnabled(on);
  m.BitBtn_Forward->setEnabled(on);
}

// Rebuilds the line from the stored Window_Text, so switching between rated and raw changes the
// prefix without needing the records again.
void TKavoHistoryScreens::WindowPanel(KavoHistGrid& m) {
  const bool rated = m.CheckBox_Rated->isChecked();
  m.Panel_Window->setText((rated ? m.Def->RatedPrefix : m.Def->RawPrefix) + m.Window_Text);
}

// Starts a new search from the pickers, where BitBtn_DirectionClick goes on from the interval last
// shown. The form's own connect routine is given two callbacks, one that sends the request and one
// that sets the button state; both run later, so whatever the request needs has to be stored in
// the member before this call.
void TKavoHistoryScreens::RzButton_ConnectClick(KavoHistGrid& m) {
  // 1.
  if (TFrKavoGrid* g = GridFrame(m)) g->Grid->SetCellSetInUse(m.CheckBox_Rated->isChecked() ? 1 : 2);
  // 2, 3.
  m.Hist_Start = Lists->UT_Set_StartTimeFromDatabase(m.Hist_DB, PickerStart(m));
  // The same value as Forward: a fresh request searches onward from the chosen time.
  m.Direction = '2';
  // 4.
  m.RzPanel_Config->hide();
  StatusText(m, QString(), false);
  // 5.
  const QString code = m.Def->Code;
  F.RzButton_ConnectClick(F.CtrlOf(code), [this, &m] { Request_Grid(m); },
                          [this, code](int s) { F.Connect_Button_State(code, s); });
}

// Fills the message at the offsets of the member's table row, so one routine serves all the
// layouts. The request id travels in the header's context field, cut to 20 bytes.
QByteArray TKavoHistoryScreens::BuildRequest(const KavoHistGrid& m, const QString& id) const {
  const KavoHistGridDef& d = *m.Def;
  QByteArray r = UT_Init_Msg(d.RequestLength, d.RequestCode);
  kavo::PutText(r, kavo::kHdrRequestContext, 20, id.toLatin1().left(20));
  r[kavo::kHdrSingleResponse] = 'F';
  // Exactly 20 bytes, as wide as the field it replaces. A value of another length would shift
  // every field behind it.
  QByteArray start(20, ' ');
  LB_DateTimeToBBDateTime(start, m.Hist_Start);
  r.replace(d.StartAt, 20, start);
  r[d.DirectionAt] = char(m.Direction.toLatin1());
  r[d.DbAt] = char(m.Hist_DB.toLatin1());
  // An offset of -1 says that the layout has no such field: HC and HOC have no name field, HON has
  // both. The padded texts have the exact field widths of 2 and 8 bytes.
  if (d.CpuAt >= 0) r.replace(d.CpuAt, 2, "* ");
  if (d.NameAt >= 0) r.replace(d.NameAt, 8, "*       ");
  r[d.RequestLength - 1] = '<';
  return r;
}

// Sends the request from what the member already holds: Hist_Start, Direction and Hist_DB. Callers
// must have set these first, since nothing is read from the pickers here.
void TKavoHistoryScreens::Request_Grid(KavoHistGrid& m) {
  const QString code = m.Def->Code;
  // 1.
  m.RzButton_Request->setEnabled(false);
  if (!GridFrame(m)) F.UT_KavoGrid_Create(code);
  // 2, 3.
  TKavoMsgCtrl& mc = F.Session().MsgCtrl();
  Ctrl_def& c = F.CtrlOf(code);
  // The previous slot is removed before a new one takes its place in c.Id; otherwise its id would
  // be lost and the old request could no longer be cancelled.
  mc.UT_MsgCtrl_Delete(c.Id);
  // The new id must be stored before BuildRequest runs, because it is written into the message.
  // Every reply to it comes to Process_Grid.
  c.Id = mc.UT_MsgCtrl_Add(m.Panel_Out, m.Panel_Status, false, 0, false,
                           [this, &m](const QByteArray& r) { Process_Grid(m, r); });
  // 4, 5.
  ++m.Requests;
  mc.UT_MsgCtrl_Send_Msg(BuildRequest(m, c.Id));
  F.Connect_Button_State(code, 1);
}

// Runs once per reply and collects records until the interval changes. If three records carry one
// stamp and the fourth another, the fourth closes the page, the grid shows three rows and the
// request is dropped. An error reply or an end of data finishes it earlier.
void TKavoHistoryScreens::Process_Grid(KavoHistGrid& m, const QByteArray& reply) {
  const KavoHistGridDef& d = *m.Def;
  const QString code = d.Code;
  // The reply as a record of the member's length: cut or blank-filled.
  const QByteArray r = UT_LoadLocalBuffer(reply, d.ReplyLength);
  TFrKavoGrid* frame = GridFrame(m);
  if (!frame) return;
  TKavoMsgCtrl& mc = F.Session().MsgCtrl();
  // 1. An error reply (its text is in the status panel already).
  if (r[kavo::kHdrErrorIndicator] == '2') {
    if (d.ErrorClearsCounts) frame->CountsClear();
    SetIdle(m);
    return;
  }
  auto endPage = [&] {
    // The slot goes first, so that nothing more of the request arrives while the grid fills.
    mc.UT_MsgCtrl_Delete(F.CtrlOf(code).Id);
    // Display_Grid returns at once when Rec_Count is zero, so the count may only be reset after
    // it. The empty case is reported here instead, for the members whose table row asks for it.
    if (d.EmptyPageNoneFound && m.Rec_Count <= 0) frame->CountsNoneFound();
    Display_Grid(m);
    m.Rec_Count = 0;
    SetIdle(m);
    EnableDirections(m, true);
  };
  // 2. The end of the data: a page received before it is shown (the last
  // interval of the database, reached forward), else nothing was found.
  if (r[kavo::kHdrFlagStream] == '2') {
    // Records already stored mean that the data ended in the middle of a page, so that page is
    // shown and no message about missing records appears.
    if (m.Rec_Count > 0) {
      endPage();
      return;
    }
    mc.UT_MsgCtrl_Delete(F.CtrlOf(code).Id);
    frame->CountsNoneFound();
    StatusText(m, " No Records found", true);
    QString text = d.EndText;
    // Appends the time found in the reply at the offset where BuildRequest put the start time.
    if (d.EndEcho) text += LB_BBDateTimeToDateTimeDisplay(r.mid(d.StartAt, 20));
    m.Panel_Window->setText(text);
    SetIdle(m);
    EnableDirections(m, true);
    return;
  }
  // 3. A record.
  if (r[kavo::kHdrFirstResponse] == 'T') {
    if (d.FirstCollecting) frame->CountsCollecting();
    F.Views().Rec_Clear(code);
    m.Rec_Count = 0;
    Last_Interval_Stamp = r.mid(d.IntervalAt, 20);
    QDateTime at;
    // Moves the start from the time asked for to the time actually found, so that Backward and
    // Forward step from the interval on screen. If the stamp cannot be converted, the old start
    // stays.
    if (LB_BBDateTimeToTDateTime(Last_Interval_Stamp, &at)) m.Hist_Start = at;
  }
  // Only the first 14 of the 20 stamp bytes count: records that differ in the last six still
  // belong to the same page.
  if (r.mid(d.IntervalAt, 14) == Last_Interval_Stamp.left(14)) {
    F.Views().UT_KavoGrid_SaveRecord(frame, r);
    // Read back from the store instead of counted up here, so the two cannot drift apart.
    m.Rec_Count = F.Views().Rec_Count(code);
    return;
  }
  // The first record of the next interval ends the page; it is not stored.
  endPage();
}

// Needs both a page in progress and stored records, so a call without either leaves the panel and
// the grid as they were.
void TKavoHistoryScreens::Display_Grid(KavoHistGrid& m) {
  const QString code = m.Def->Code;
  TFrKavoGrid* frame = GridFrame(m);
  TKavoViews& v = F.Views();
  const int n = v.Rec_Count(code);
  if (!frame || m.Rec_Count <= 0 || n <= 0 || !F.Started()) return;
  // 1. What the grid holds.
  const QByteArray first = v.Rec(code, 0).mid(m.Def->IntervalAt, 20);
  // The database is a single digit counted from 1, while the list counts from 0: '3' reads entry
  // 2. A character that is not a digit is taken as 1, and a number outside the list gives an empty
  // name.
  const int db = m.Hist_DB.isDigit() ? m.Hist_DB.digitValue() : 1;
  const QString name = db >= 1 && db <= Lists->G_Hist_DB_Names.size()
                           ? TKavoHistLists::DbName(Lists->G_Hist_DB_Names[db - 1])
                           : QString();
  // Kept in the member without its prefix, because CheckBox_RatedClick needs it again.
  m.Window_Text = name + " at " + LB_BBDateTimeToDayOfWeek(first) + " " + LB_BBDateTimeToDateTimeDisplay(first);
  WindowPanel(m);
  Fill_Grid(m);
}

// Turns the stored records into grid rows and then empties the store.
void TKavoHistoryScreens::Fill_Grid(KavoHistGrid& m) {
  const QString code = m.Def->Code;
  TFrKavoGrid* frame = GridFrame(m);
  TKavoViews& v = F.Views();
  const int n = v.Rec_Count(code);
  if (!frame || n <= 0) return;
  // 2. The grid fills in one pass: no window messages are let through.
  TKavoGrid* g = frame->Grid;
  g->viewport()->setCursor(Qt::WaitCursor);
  // Noted before both panels are hidden, so that only those that were open come back at the end.
  const bool sortShown = frame->SortFilter_Panel->isVisible(), toolsShown = frame->Tool_Panel->isVisible();
  frame->HideSortFilter();
  frame->HideTools();
  // Painting stays off while the rows change, which keeps half-filled states off the screen and
  // spares a repaint per cell.
  g->setUpdatesEnabled(false);
  // ClearData and the new column widths can move the horizontal position, so it is saved here and
  // put back after the widths are set.
  const int hscroll = g->horizontalScrollBar()->value();
  // 3.
  g->ClearData();
  // The header rows are part of the row count: with one fixed row and 16 records the grid gets 17
  // rows, and record 0 goes to row 1.
  g->SetRowCount(g->FixedRows() + n);
  for (int i = 0; i < n; ++i) {
    const QByteArray rec = v.Rec(code, i);
    v.KavoGrid_LoadRow(code, g->FixedRows() + i, rec, int(rec.size()));
  }
  // 4.
  g->AdjustColumnWides();
  g->AdjustRowHeights();
  g->UpdateSortFilter();
  g->horizontalScrollBar()->setValue(hscroll);
  // Goes back to the top if the old scroll position lies beyond the new data. With 16 records, a
  // top row of 16 gives 17 and scrolls up, while a top row of 15 stays.
  if (g->rowAt(0) + 1 > n) g->verticalScrollBar()->setValue(0);
  // 5.
  g->SetSelectedCellColor(g->GetFilterInUse(0) ? clBtnHighlight : clBtnFace);
  g->viewport()->unsetCursor();
  // Must come before Repaint, since a widget with updates disabled does not paint.
  g->setUpdatesEnabled(true);
  g->Repaint();
  // 6.
  EnableDirections(m, true);
  if (sortShown) frame->SortFilter_Panel->show();
  if (toolsShown) frame->Tool_Panel->show();
  ++m.Displays;
  // From here the rows exist only in the grid. A second call without new records finds an empty
  // store and returns before it touches them.
  v.Rec_Clear(code);
}

// With full false the sort order, the rated setting and the chosen database survive, which is what
// paging needs. With full true they go back to their defaults. Both forms cancel a running request
// and leave the member idle.
void TKavoHistoryScreens::Clear_Screen(KavoHistGrid& m, bool full) {
  TFrKavoGrid* frame = GridFrame(m);
  if (!frame) return;
  const KavoHistGridDef& d = *m.Def;
  // 1.
  if (QWidget* tab = qobject_cast<QWidget*>(F.FindControl(d.TabSheet))) tab->setProperty("kavoCaption", d.Caption);
  m.Panel_Window->setText(QString());
  m.Panel_Out->setAutoFillBackground(false);
  m.Panel_Out->setPalette(QPalette());
  StatusText(m, QString(), false);
  m.Panel_Status->setToolTip(kStatusHint);
  EnableDirections(m, false);
  m.RzButton_Request->setEnabled(true);
  if (d.WindowTextCleared) m.Window_Text.clear();
  // 2.
  if (full) {
    frame->Grid_Reset();
    if (d.SortAscending)
      frame->SortAscending(d.SortCol);
    else
      frame->SortDescending(d.SortCol);
    {
      // Without the block, setChecked would run CheckBox_RatedClick, which writes a prefix into
      // the window panel that was blanked above.
      QSignalBlocker block(m.CheckBox_Rated);
      m.CheckBox_Rated->setChecked(!F.Settings.NonRated);
    }
    frame->Grid->SetCellSetInUse(m.CheckBox_Rated->isChecked() ? 1 : 2);
    // Set by hand because the combo's change handler, which normally derives it, is blocked below.
    m.Hist_DB = '1';
    QSignalBlocker block(m.RzComboBox_DB);
    // Index -1 leaves nothing selected while the list of databases is still empty.
    m.RzComboBox_DB->setCurrentIndex(m.RzComboBox_DB->count() > 0 ? 0 : -1);
  }
  // 3.
  F.Session().MsgCtrl().UT_MsgCtrl_Delete(F.CtrlOf(d.Code).Id);
  m.Rec_Count = 0;
  SetIdle(m);
}

// Pages from the interval last shown, not from the pickers.
void TKavoHistoryScreens::BitBtn_DirectionClick(KavoHistGrid& m, bool back) {
  m.Hist_Start = Lists->UT_Set_StartTimeFromDatabase(m.Hist_DB, m.Hist_Start);
  m.Direction = back ? '1' : '2';
  // One second past the known interval in the wanted direction, so that it is not found again:
  // from 10:15:00, Backward asks from 10:14:59 and Forward from 10:15:01.
  m.Hist_Start = m.Hist_Start.addSecs(back ? -1 : 1);
  // A partial clear, because a full one would set the database back to '1'. It leaves Hist_Start
  // and Direction alone and disables both direction buttons until the request ends.
  Clear_Screen(m, false);
  Request_Grid(m);
}

// Sends nothing: the grid only switches between its cell sets, 1 for rated and 2 for raw values,
// and the panel text follows.
void TKavoHistoryScreens::CheckBox_RatedClick(KavoHistGrid& m) {
  TFrKavoGrid* frame = GridFrame(m);
  if (!frame) return;
  frame->Grid->SetCellSetInUse(m.CheckBox_Rated->isChecked() ? 1 : 2);
  WindowPanel(m);
}

void TKavoHistoryScreens::Button_ConfigClick(KavoHistGrid& m) {
  // The popup lies over the grid's area, and the grid is created later than the popup, so it has
  // to be raised to be seen.
  m.RzPanel_Config->raise();
  QPalette pal = m.RzPanel_Config->palette();
  pal.setColor(QPalette::Window, F.UT_Set_PopupColor());
  m.RzPanel_Config->setPalette(pal);
  m.RzPanel_Config->setVisible(!m.RzPanel_Config->isVisible());
}

void TKavoHistoryScreens::Button_NowClick(KavoHistGrid& m) {
  // Uses the connected system's time, not this computer's clock, which may differ.
  const QDateTime now = QDateTime::fromMSecsSinceEpoch(F.Session().UT_TandemTime());
  m.DateTimePicker_Date->setDate(now.date());
  m.DateTimePicker_Time->setTime(now.time());
  // Needed as well as the picker handlers, because setting a picker to the value it already has
  // emits no signal.
  m.RzButton_Request->setEnabled(true);
}

void TKavoHistoryScreens::RzComboBox_DBChange(KavoHistGrid& m) {
  const QString t = m.RzComboBox_DB->currentText();
  // The digit of the database is the last character of the item's text. An empty text, as when the
  // list is cleared, keeps the previous choice.
  if (!t.isEmpty()) m.Hist_DB = t.back();
  m.RzButton_Request->setEnabled(true);
}

// Opens the CPU page at a given time and requests it at once. Nothing happens before the lists are
// loaded, and a time that cannot be converted leaves the pickers as they are.
void TKavoHistoryScreens::Switch_Page_To_HC(const QString& at) {
  KavoHistGrid* m = Member("HC");
  if (!m || !Lists->G_Hist_Lists_Loaded) return;
  F.Change_Page(m->Def->Page, 1);
  if (!GridFrame(*m)) F.UT_KavoGrid_Create("HC");
  const QDateTime dt = LB_ConvertDateTime(at);
  if (dt.isValid()) {
    m->DateTimePicker_Date->setDate(dt.date());
    m->DateTimePicker_Time->setTime(dt.time());
  }
  // Has to come before the database is copied from the chart, because a full clear sets it back to
  // the first one. The pickers are not touched by it.
  Clear_Screen(*m, true);
  if (auto* chart = qobject_cast<QComboBox*>(F.FindControl("H1_RzComboBox_db"));
      chart && chart->currentIndex() >= 0 && chart->currentIndex() < m->RzComboBox_DB->count()) {
    // The change handler is blocked here, so Hist_DB is taken from the text by hand just below.
    QSignalBlocker block(m->RzComboBox_DB);
    m->RzComboBox_DB->setCurrentIndex(chart->currentIndex());
    const QString t = m->RzComboBox_DB->currentText();
    if (!t.isEmpty()) m->Hist_DB = t.back();
  }
  RzButton_ConnectClick(*m);
}

// ------------------------------------------------------------ screen hooks

void TKavoHistoryScreens::Enter(int page) {
  for (KavoHistGrid& m : Grids)
    if (m.Def->Page == page && !GridFrame(m)) F.UT_KavoGrid_Create(m.Def->Code);
}

void TKavoHistoryScreens::Leave(int page) {
  // Cancelling the slot keeps replies from filling a page the user has left.
  for (KavoHistGrid& m : Grids)
    if (m.Def->Page == page) {
      F.Session().MsgCtrl().UT_MsgCtrl_Delete(F.CtrlOf(m.Def->Code).Id);
      m.RzPanel_Config->hide();
    }
}

void TKavoHistoryScreens::Request(const QString& code) {
  if (KavoHistGrid* m = Member(code)) Request_Grid(*m);
}

void TKavoHistoryScreens::Clear(const QString& code, const QStringList& args) {
  // An empty argument list yields an empty text, so the clear is full only for an explicit "1".
  if (KavoHistGrid* m = Member(code)) Clear_Screen(*m, args.value(0) == "1");
}

void TKavoHistoryScreens::SystemChanged() { Lists->Reset(); }

void TKavoHistoryScreens::DrillDown(const QString& member, const QStringList& args) {
  if (member == "Switch_Page_To_HC") Switch_Page_To_HC(args.value(0));
}

// ------------------------------------------------------------ install

TKavoHistoryScreens* KavoHistory_Install(TForm_KAVO& f) {
  // The form owns the screen, and the screen owns the detail, process and start/stop screens made
  // below. Those take it by reference, so it has to exist, with its controls, before them.
  auto* h = new TKavoHistoryScreens(f, &f);
  h->CreateControls();
  f.RegisterControl(h->Frame);
  for (QWidget* store : {h->Frame->H1_RzListBox_CPU, h->Frame->H1_RzListBox_Names}) {
    store->setParent(&f);
    store->hide();
    f.ReplaceControl(store);
  }
  f.H1_RzListBox_Names = qobject_cast<QListWidget*>(h->Frame->H1_RzListBox_Names);
  TKavoHistLists* lists = h->Lists;
  f.RegisterControl(lists);
  // The lists reach controls through these callbacks and by name at the time of the call, so a
  // control created or replaced later is still found.
  lists->Control = [&f](const QString& n) { return qobject_cast<QWidget*>(f.FindControl(n)); };
  lists->DbLists = [&f] {
    QList<QComboBox*> l;
    for (const char* n : {"H1_RzComboBox_db", "HD_RzComboBox_db", "HC_RzComboBox_DB", "HP_RzComboBox_DB",
                          "HOC_RzComboBox_DB", "HON_RzComboBox_DB", "HS_RzComboBox_db", "HE_RzComboBox_DB",
                          "HE_RzComboBox_Exportdb"})
      l << qobject_cast<QComboBox*>(f.FindControl(n));
    return l;
  };
  lists->TandemNow = [&f] { return f.Session().UT_TandemTime(); };
  // The next steps of the chain belong to the spooler and export screens:
  // asked of the screens that own them (the placeholder does nothing).
  lists->Request_SS_Names = [&f] { f.ScreenFor("SS").DrillDown("Request_SS_Names", {}); };
  lists->Run_Script = [&f] {
    if (!f.G_Script_Name.isEmpty()) f.ScreenFor("HE").DrillDown("Run_Script", {f.G_Script_Name});
  };
  lists->LoadedChanged = [&f](bool on) { f.G_History_DBs_Received = on; };
  f.InstallScreen("History", h);
  // The CPU Detail, Process and Process Start/Stop screens of the family.
  auto* hd = new TKavoHistoryDetailScreen(*h, h);
  hd->CreateControls();
  f.InstallScreen("HistoryDetail", hd);
  auto* hp = new TKavoHistoryProcessScreen(*h, h);
  hp->CreateControls();
  f.InstallScreen("HistoryProcess", hp);
  h->StartStop = new TKavoHistoryStartStopScreen(*h, h);
  h->StartStop->CreateControls();
  f.InstallScreen("HistoryStartStop", h->StartStop);
  // The chain starts at every handshake reply.
  TKavoSession* session = &f.Session();
  // With h as context object the connection ends when the screen is destroyed, so the callback
  // cannot run on a dead screen.
  QObject::connect(session, &TKavoSession::SystemInfoReceived, h, [h, session] {
    if (!session->Handshaken()) return;
    // The CPU numbers of the connected system.
    if (auto* cpus = qobject_cast<QListWidget*>(h->Frame->H1_RzListBox_CPU)) {
      cpus->clear();
      // The list stops at number 15: a highest CPU of 3 gives the items 0 to 3, and one of 20
      // gives 0 to 15.
      for (int c = 0; c <= std::min(session->MaxCpu(), 15); ++c) cpus->addItem(QString::number(c));
    }
    // Types kept from an earlier connection are dropped before the names are asked for again.
    h->Lists->G_Hist_Types.clear();
    h->Lists->Request_Hist_Item_Names();
  });
  // The hook: "handshake" asks the connected system's handshake again on
  // the same connection (its reply starts the chain once more).
  KavoAutomation::AddCommand("handshake", [session](const QStringList&, QString* answer) {
    if (!session->Handshaken()) {
      *answer = "error not connected";
      return;
    }
    // The command answers as soon as the request is made; it does not wait for the reply or for
    // the lists to load.
    session->Request_System_Info();
    *answer = "ok";
  });
  return h;
}
