// The Process Start/Stop history screen (HS, page 77).
#include "client/screens/kavo_history_startstop.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>

#include "client/grid/kavo_frame.h"
#include "client/main/kavo_form.h"
#include "client/net/kavo_lib.h"
#include "client/net/kavo_msgctrl.h"
#include "client/net/kavo_wire.h"
#include "server/wire/layouts/wire_layouts.h"

namespace {

// clang-format off
const KavoHistGridDef kHS = {"HS", 77, "Process Start/Stop", "History_TabSheet_StartStop", L246::CODE, 288,
    L246::LENGTH, L246::INTERVAL_TIME.offset, L246::START_TIME.offset, L246::DIRECTION.offset,
    L246::DB_INDICATOR.offset, L246::CPU_SELECTION.offset, -1, 40, "", "", "", false, false, false, false, false, 0,
    true, " History Process Start/Stop Config Options"};
// clang-format on

const char kStatusHint[] = "This section will display detail about any error that occurs on this page";
// The row height sets the grids' section size and also enters KavoHsPageRows, so a change here
// alters how many records a page asks for.
const int kRowHeight = 18, kLineWidth = 1;

struct HsColumn {
  const char* Header;
  const char* Hint;
  int Width;
};
// The order must match the cells array in FillList, which fills the columns by index. The widths
// hold for an empty grid; FillList fits the columns to their contents afterwards.
const HsColumn kColumns[11] = {
    {"Date/Time", "Date / Time", 75},
    {"CPU,Pin", "CPU,Pin", 52},
    {"Process", "Process name", 60},
    {"B", "Backup process", 18},
    {"Pri", "Priority", 32},
    {"PT", "Process Type (G=Guardian / O=OSS / ?=Unknown)", 18},
    {"Object", "Object", 67},
    {"UserID", "UserID", 42},
    {"Login Name", "Logon name or Alias", 75},
    {"Ancestor", "Process Ancestor", 75},
    {"HomeTerm", "Home Terminal", 64},
};

QString Pad(const QString& t) { return " " + t + " "; }
// A width of 0 means the field's own width.
QString Field(const QByteArray& r, const WIRE_FIELD& f, int width = 0) {
  return QString::fromLatin1(r.mid(f.offset, width > 0 ? width : f.width));
}

// A field that does not convert gives an invalid QDateTime, which FindAnchors tests for before
// comparing.
QDateTime TimeOf(const QByteArray& r, const WIRE_FIELD& f) {
  QDateTime t;
  if (!LB_BBDateTimeToTDateTime(r.mid(f.offset, f.width), &t)) return QDateTime();
  return t;
}

QString Shown(const QDateTime& t) { return t.toString("yyyy/MM/dd hh:mm:ss"); }

// a <= 0 stays 0: no negative sizes.
int NonNeg(int a) { return a < 0 ? 0 : a; }

}  // namespace

// Pure arithmetic on the page size. For 800 x 600 in horizontal mode, half is 300, each group is
// 790 wide and (259500 - 5000) / 1000 = 254 high, and the lower one starts at 259, 5 below the
// upper. In vertical mode both are 516 high and 392 wide, the right one starting at 400. The space
// left below is for the button row and the status line.
KavoHsLayout KavoHsLayoutFor(int w, int h, bool horizontal) {
  w = NonNeg(w);
  h = NonNeg(h);
  KavoHsLayout l;
  // Trunc of the decimal factors, in integers (x * 0.865 is x * 865 / 1000).
  if (horizontal) {
    const int half = h / 2;
    const int gh = NonNeg((half * 865 - 5000) / 1000), gw = NonNeg(w - 10);
    l.StartGroup = QRect(0, 0, gw, gh);
    l.StopGroup = QRect(0, half * 865 / 1000, gw, gh);
  } else {
    const int gh = h * 86 / 100, gw = NonNeg(w / 2 - 8);
    l.StartGroup = QRect(0, 0, gw, gh);
    l.StopGroup = QRect(w / 2, 0, gw, gh);
  }
  // The 14 and 20 taken off are the sums of the layout margins set in CreateControls (6 + 8 and 16
  // + 4); the two places must change together.
  const QRect list(6, 16, NonNeg(l.StartGroup.width() - 14), NonNeg(l.StartGroup.height() - 20));
  l.StartList = l.StopList = list;
  return l;
}

// A row counts as 20 pixels, and one row is taken off the result. A list 234 high gives 11 - 1 =
// 10 rows. The clamp gives at least 1 even for a list without height, and never more than the
// record arrays can hold.
int KavoHsPageRows(int list_height) {
  const int rows = list_height / (kRowHeight + kLineWidth + 1) - 1;
  return std::clamp(rows, 1, TKavoHistoryStartStopScreen::kListEntries);
}

TKavoHistoryStartStopScreen::TKavoHistoryStartStopScreen(TKavoHistoryScreens& h, QObject* parent)
    : QObject(parent), H(h) {
  setObjectName("KavoHistoryStartStop");
  M.Def = &kHS;
}

// The member controls come first, because they supply the page and the buttons that the rest is
// parented or connected to.
void TKavoHistoryStartStopScreen::CreateControls() {
  TForm_KAVO& F = H.F;
  H.CreateMemberControls(M, "RzComboBox_db", false);
  QWidget* page = M.Page;
  // No window panel on this page: the first and last times stand there.
  M.Panel_Window->hide();
  auto reg = [&F](QWidget* w, const QString& name) {
    w->setObjectName(name);
    F.ReplaceControl(w);
  };
  // The pointers are taken by reference, so one call fills the three members of a list: its group,
  // grid and "None Found" label.
  auto group = [&](QGroupBox*& box, QTableWidget*& grid, QLabel*& none, const char* which, const char* title,
                   const char* hint, bool started) {
    box = new QGroupBox(title, page);
    reg(box, QString("HS_GroupBox_") + which);
    grid = new QTableWidget(0, 11, box);
    reg(grid, QString("HS_StringAlignGrid_") + which);
    grid->setToolTip(hint);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(kRowHeight);
    grid->setShowGrid(true);
    for (int c = 0; c < 11; ++c) {
      auto* item = new QTableWidgetItem(kColumns[c].Header);
      // Only the hint of column 7 differs between the two lists.
      item->setToolTip(c == 7 && !started ? "User ID" : kColumns[c].Hint);
      grid->setHorizontalHeaderItem(c, item);
      grid->setColumnWidth(c, kColumns[c].Width);
    }
    // A child of the grid, so it lies over the rows; FillList raises it and decides whether it
    // shows.
    none = new QLabel("None Found", grid);
    reg(none, QString("HS_") + (started ? "Start" : "Stop") + "_RzPanel_NotFound");
    none->setAlignment(Qt::AlignCenter);
    none->setFrameShape(QFrame::Panel);
    none->setAutoFillBackground(true);
    none->setGeometry(20, 40, 120, 24);
    none->hide();
    // The list fills its group below the caption: top 16, left 6, 14
    // narrower and 20 lower than the group.
    auto* l = new QVBoxLayout(box);
    l->setContentsMargins(6, 16, 8, 4);
    l->addWidget(grid);
  };
  group(HS_GroupBox_Start, HS_StringAlignGrid_Start, HS_Start_RzPanel_NotFound, "Start", "Processes STARTED",
        "Last Processes started on system", true);
  group(HS_GroupBox_Stop, HS_StringAlignGrid_Stop, HS_Stop_RzPanel_NotFound, "Stop", "Processes STOPPED",
        "Last Processes stopped on system", false);
  HS_Panel_FirstRec = new QLabel("First Rec", page);
  reg(HS_Panel_FirstRec, "HS_Panel_FirstRec");
  HS_Panel_FirstRec->setToolTip("Date/Time of first record on page");
  HS_Panel_LastRec = new QLabel("Last Rec", page);
  reg(HS_Panel_LastRec, "HS_Panel_LastRec");
  HS_Panel_LastRec->setToolTip("Date/Time of last record on page");
  for (QLabel* p : {HS_Panel_FirstRec, HS_Panel_LastRec}) p->setFrameShape(QFrame::Panel);
  HS_BitBtn_Switch = new QPushButton("<>", page);
  reg(HS_BitBtn_Switch, "HS_BitBtn_Switch");
  HS_BitBtn_Switch->setToolTip("Switch between Horizontal and Vertical display");

  connect(M.RzButton_Connect, &QPushButton::clicked, this, [this] { HS_RzButton_ConnectClick(); });
  KavoHistOnPress(M.RzPanel_Connect, [this] { HS_RzButton_ConnectClick(); });
  // Takes the same path as Connect, but only while Connect is enabled; otherwise the press does
  // nothing.
  connect(M.RzButton_Request, &QPushButton::clicked, this, [this] {
    if (M.RzButton_Connect->isEnabled()) HS_RzButton_ConnectClick();
  });
  connect(M.BitBtn_Back, &QPushButton::clicked, this, [this] { HS_BitBtn_DirectionClick(true); });
  connect(M.BitBtn_Forward, &QPushButton::clicked, this, [this] { HS_BitBtn_DirectionClick(false); });
  connect(M.Button_Clear, &QPushButton::clicked, this, [this] { HS_Button_ClearClick(); });
  connect(M.Button_Config, &QPushButton::clicked, this, [this] { H.Button_ConfigClick(M); });
  connect(M.Button_Now, &QPushButton::clicked, this, [this] { H.Button_NowClick(M); });
  // Request_HS switches the Request button off; a changed date or time switches it on again.
  connect(M.DateTimePicker_Date, &QDateTimeEdit::dateTimeChanged, this, [this] { M.RzButton_Request->setEnabled(true); });
  connect(M.DateTimePicker_Time, &QDateTimeEdit::dateTimeChanged, this, [this] { M.RzButton_Request->setEnabled(true); });
  connect(M.RzComboBox_DB, &QComboBox::currentIndexChanged, this, [this] { HS_RzComboBox_dbChange(); });
  BindExportDbBox();
  connect(HS_BitBtn_Switch, &QPushButton::clicked, this, [this] { HS_BitBtn_SwitchClick(); });
  connect(M.RzButton_Close, &QPushButton::clicked, this, [this] { M.RzPanel_Config->hide(); });
  connect(M.RzButton_Exit, &QPushButton::clicked, this, [this] { M.RzPanel_Config->hide(); });
  // The lists and the row below them are placed by the split layout at
  // every size of the page, not scaled from a design place.
  for (QWidget* w : {static_cast<QWidget*>(HS_GroupBox_Start), static_cast<QWidget*>(HS_GroupBox_Stop),
                     static_cast<QWidget*>(M.RzButton_Connect), static_cast<QWidget*>(M.RzPanel_Connect),
                     static_cast<QWidget*>(M.Panel_Out), static_cast<QWidget*>(M.Button_Clear),
                     static_cast<QWidget*>(M.Button_Config), static_cast<QWidget*>(M.BitBtn_Back),
                     static_cast<QWidget*>(M.BitBtn_Forward), static_cast<QWidget*>(HS_Panel_FirstRec),
                     static_cast<QWidget*>(HS_Panel_LastRec), static_cast<QWidget*>(HS_BitBtn_Switch),
                     static_cast<QWidget*>(M.Panel_Status)})
    SetKavoTag(w, UT_Bit_On(KavoTag(w), kTagNoResize));
  // When the page is the form itself no filter is installed, and the layout then depends on the
  // explicit Set_HS_Split calls.
  if (page != &F) page->installEventFilter(this);
  // Layout and clearing touch the controls made above, so they can only run once all of them
  // exist.
  Set_HS_Split();
  Clear_Screen_HS(true);
}

// The resize is only observed: the base call returns false, so the page still handles the event
// itself.
bool TKavoHistoryStartStopScreen::eventFilter(QObject* o, QEvent* e) {
  if (o == M.Page && e->type() == QEvent::Resize) Set_HS_Split();
  return QObject::eventFilter(o, e);
}

// Can be called repeatedly. A box that does not exist yet is tried again on the next call, and one
// already bound is not connected twice, which would run the handler twice per change.
void TKavoHistoryStartStopScreen::BindExportDbBox() {
  auto* he = qobject_cast<QComboBox*>(H.F.FindControl("HE_RzComboBox_DB"));
  if (!he || he == bound_export_box_) return;
  bound_export_box_ = he;
  connect(he, &QComboBox::currentIndexChanged, this, [this] { HS_RzComboBox_dbChange(); });
}

// Begins a fresh reading at the time in the pickers, always forward ('2'). The form gets two
// callbacks: one that sends the request and one that passes button states on for "HS".
void TKavoHistoryStartStopScreen::HS_RzButton_ConnectClick() {
  M.Hist_Start = H.PickerStart(M);
  M.Direction = '2';
  M.RzPanel_Config->hide();
  H.StatusText(M, QString(), false);
  H.F.RzButton_ConnectClick(H.F.CtrlOf("HS"), [this] { Request_HS(); },
                            [this](int s) { H.F.Connect_Button_State("HS", s); });
}

// Hist_Start, Direction and Hist_DB must be set beforehand, as they go into the message unchecked.
// The row count is taken from the started list's present height, so the layout has to be up to
// date as well.
void TKavoHistoryStartStopScreen::Request_HS() {
  TForm_KAVO& F = H.F;
  // 1. What fits the list, never more than the lists hold.
  Page_Rows = KavoHsPageRows(HS_StringAlignGrid_Start->height());
  // 2.
  M.RzButton_Request->setEnabled(false);
  TKavoMsgCtrl& mc = F.Session().MsgCtrl();
  Ctrl_def& c = F.CtrlOf("HS");
  // The page keeps one request at a time; the old id is deleted before the slot takes the new one.
  mc.UT_MsgCtrl_Delete(c.Id);
  c.Id = mc.UT_MsgCtrl_Add(M.Panel_Out, M.Panel_Status, false, 0, false,
                           [this](const QByteArray& r) { Process_HS(r); });
  // 3.
  using namespace L246;
  QByteArray r = UT_Init_Msg(288, CODE);
  kavo::PutText(r, kavo::kHdrRequestContext, 20, c.Id.toLatin1().left(20));
  r[kavo::kHdrSingleResponse] = 'F';
  // Twice the page, because started and stopped processes arrive in one stream. With 10 rows
  // "0020" is sent: 20 records that each belong to at least one list must bring one of the lists
  // to 10.
  r.replace(kavo::kHdrMaxResponses, 4, QByteArray::number(2 * Page_Rows).rightJustified(4, '0'));
  // The field starts as 20 blanks, so the replace below always puts back exactly 20 bytes and no
  // later field shifts.
  QByteArray start(20, ' ');
  LB_DateTimeToBBDateTime(start, M.Hist_Start);
  r.replace(START_TIME.offset, 20, start);
  r[SINGLE_INTERVAL.offset] = 'F';
  r[DIRECTION.offset] = char(M.Direction.toLatin1());
  r[DB_INDICATOR.offset] = char(M.Hist_DB.toLatin1());
  r.replace(CPU_SELECTION.offset, 2, "* ");
  // Both flags are set because a single request feeds both lists.
  r[STARTED_ONLY.offset] = 'T';
  r[STOPPED_ONLY.offset] = 'T';
  // The closing mark goes into the last byte of the 288-byte message.
  r[287] = '<';
  // 4.
  ++M.Requests;
  mc.UT_MsgCtrl_Send_Msg(r);
  F.Connect_Button_State("HS", 1);
}

// Runs once per reply and only collects until the page ends, either by the end of the stream or by
// one list reaching Page_Rows. Then the anchors are worked out and both lists drawn in one go. An
// error reply leaves the collected records and the grids as they are.
void TKavoHistoryStartStopScreen::Process_HS(const QByteArray& reply) {
  using namespace L246;
  const QByteArray r = UT_LoadLocalBuffer(reply, LENGTH);
  // 1.
  if (r[kavo::kHdrErrorIndicator] == '2') {
    H.SetIdle(M);
    return;
  }
  // 2.
  if (r[kavo::kHdrFirstResponse] == 'T') Rec_Count = Stop_Count = 0;
  // 3. Entries past the lists' 40 are never stored (the page ends before).
  if (r[kavo::kHdrFlagStream] != '2') {
    // The two tests are independent: a record flagged both new and gone is stored in both lists.
    if (r[NEW.offset] == 'T' && Rec_Count < kListEntries) HS_Started_List[size_t(Rec_Count++)] = r;
    if (r[GONE.offset] == 'T' && Stop_Count < kListEntries) HS_Stopped_List[size_t(Stop_Count++)] = r;
    // One full list ends the page, so the other may hold fewer rows.
    if (Rec_Count < Page_Rows && Stop_Count < Page_Rows) return;
    // The page is full: nothing more of the request while the lists fill.
    H.F.Session().MsgCtrl().UT_MsgCtrl_Delete(H.F.CtrlOf("HS").Id);
  }
  // 4.
  Grid_Create(HS_StringAlignGrid_Start);
  Grid_Create(HS_StringAlignGrid_Stop);
  // Must come before the display, which shows First_Time and Last_Time. The argument is true when
  // a full list ended the page and false when the server's list was read to its end.
  FindAnchors(r[kavo::kHdrFlagStream] != '2');
  Display_HS_Screen();
  H.SetIdle(M);
  // Connect stays off while a page is shown; Clear_Screen_HS enables it again.
  M.RzButton_Connect->setEnabled(false);
  M.RzPanel_Connect->setEnabled(false);
  HS_StringAlignGrid_Start->viewport()->update();
  HS_StringAlignGrid_Stop->viewport()->update();
}

// Works out from the stored records where the next Back or Forward step starts. Started records
// count by creation time and stopped ones by stop time; invalid times are ignored, and with none
// at all Hist_Start stands in.
void TKavoHistoryStartStopScreen::FindAnchors(bool cut) {
  using namespace L246;
  QDateTime first, last, interval, latest_interval;
  auto take = [&](const QByteArray& rec, const WIRE_FIELD& f) {
    const QDateTime t = TimeOf(rec, f);
    if (t.isValid()) {
      if (!first.isValid() || t < first) first = t;
      if (!last.isValid() || t > last) last = t;
    }
    const QDateTime i = TimeOf(rec, INTERVAL_TIME);
    if (i.isValid() && (!interval.isValid() || i < interval)) interval = i;
    if (i.isValid() && (!latest_interval.isValid() || i > latest_interval)) latest_interval = i;
  };
  for (int i = 0; i < Rec_Count; ++i) take(HS_Started_List[size_t(i)], CREATION_TIME);
  for (int i = 0; i < Stop_Count; ++i) take(HS_Stopped_List[size_t(i)], STOP_TIME);
  First_Time = first.isValid() ? first : M.Hist_Start;
  Last_Time = last.isValid() ? last : M.Hist_Start;
  // The earlier of the first sample interval and the first event. With an interval of 10:00 and a
  // first event at 10:02 this is 10:00, so a step back does not read that interval again.
  First_Interval = interval.isValid() && interval < First_Time ? interval : First_Time;
  // The interval the page was cut in: the last one read, the latest when
  // reading forward, the earliest when reading backward.
  Page_Direction = M.Direction;
  // Both are emptied first and at most one is set below, so a step never has two places to go on
  // from.
  Resume_Interval = After_Interval = QDateTime();
  const QDateTime at = Page_Direction == '1' ? interval : latest_interval;
  // A page read to its end leaves both empty, and the next step goes by the times alone.
  if (!cut || !at.isValid()) return;
  // True when a full list also holds a record from an interval other than the last. With 10 rows,
  // 7 from 10:00 and 3 from 10:15, reading forward can resume at 10:15 and still get ahead. With
  // all 10 from 10:15 it would fetch the same page again, so After_Interval is set instead.
  auto reaches_before = [&](const std::array<QByteArray, kListEntries>& list, int count) {
    if (count < Page_Rows) return false;
    for (int i = 0; i < count && i < kListEntries; ++i) {
      const QDateTime t = TimeOf(list[size_t(i)], INTERVAL_TIME);
      if (t.isValid() && t != at) return true;
    }
    return false;
  };
  if (reaches_before(HS_Started_List, Rec_Count) || reaches_before(HS_Stopped_List, Stop_Count))
    Resume_Interval = at;
  else
    After_Interval = at;
}

void TKavoHistoryStartStopScreen::FillList(QTableWidget* g, QLabel* none,
                                           const std::array<QByteArray, kListEntries>& list, int count,
                                           bool started) {
  using namespace L246;
  // The label is shown first and hidden by the first row inserted, so a list whose entries are all
  // skipped also reads "None Found".
  none->raise();
  none->show();
  g->setUpdatesEnabled(false);
  g->setRowCount(0);
  for (int i = 0; i < count && i < kListEntries; ++i) {
    const QByteArray& r = list[size_t(i)];
    if (r.mid(CREATION_TIME.offset, CREATION_TIME.width).trimmed().isEmpty()) continue;
    // The row comes from the grid and not from i, since an entry without a creation time is
    // skipped and would leave a gap.
    const int row = g->rowCount();
    g->insertRow(row);
    none->hide();
    const QByteArray type = r.mid(PROCESS_TYPE.offset, PROCESS_TYPE.width);
    // One cell per column in the order of kColumns. The first is the creation time in the started
    // list and the stop time in the stopped list.
    const QString cells[11] = {
        Pad(LB_BBDateTimeToDateTimeDisplay(Field(r, started ? CREATION_TIME : STOP_TIME).toLatin1())),
        Pad(Field(r, CPU) + "," + Field(r, PIN)),
        Pad(Field(r, PROCESS_NAME_FIELD).trimmed()),
        r[BACKUP.offset] == 'T' ? "B" : "",
        Pad(LB_TrimZero(r.mid(PRIORITY_CURRENT.offset, PRIORITY_CURRENT.width), PRIORITY_CURRENT.width)),
        type == "1" ? "G" : type == "2" ? "O" : "?",
        Pad(Field(r, PROGRAM_FILE).trimmed()),
        Pad(Field(r, USER_ID).trimmed()),
        Pad(Field(r, LOGIN_NAME).trimmed()),
        Pad(Field(r, ANCESTOR).trimmed()),
        Pad(Field(r, HOME_TERMINAL).trimmed()),
    };
    // Item texts are plain text.
    for (int c = 0; c < 11; ++c) g->setItem(row, c, new QTableWidgetItem(cells[c]));
  }
  g->setUpdatesEnabled(true);
  // Replaces the widths set by Grid_Create, which is why that method sets them anew for each page.
  g->resizeColumnsToContents();
  g->viewport()->update();
}

void TKavoHistoryStartStopScreen::Display_HS_Screen() {
  // 1.
  H.EnableDirections(M, true);
  M.RzButton_Connect->setEnabled(false);
  M.RzPanel_Connect->setEnabled(false);
  // 2.
  FillList(HS_StringAlignGrid_Start, HS_Start_RzPanel_NotFound, HS_Started_List, Rec_Count, true);
  FillList(HS_StringAlignGrid_Stop, HS_Stop_RzPanel_NotFound, HS_Stopped_List, Stop_Count, false);
  // 3.
  HS_Panel_FirstRec->setText("First= " + Shown(First_Time));
  HS_Panel_LastRec->setText("Last= " + Shown(Last_Time));
  H.StatusText(M, QString(), false);
  ++Displays;
}

// clearContents keeps the header items, so captions and hints survive; only the rows go and the
// design widths return.
void TKavoHistoryStartStopScreen::Grid_Create(QTableWidget* g) {
  g->clearContents();
  g->setRowCount(0);
  for (int c = 0; c < 11; ++c) g->setColumnWidth(c, kColumns[c].Width);
}

// Empties the display but does not drop a pending request; callers that need this do it
// themselves. Hist_Start and Direction are left alone, so a step can set them, clear and then
// request. A full clear also goes back to the first database.
void TKavoHistoryStartStopScreen::Clear_Screen_HS(bool full) {
  // 1.
  Resume_Interval = After_Interval = QDateTime();
  HS_Panel_FirstRec->setText("First Rec");
  HS_Panel_LastRec->setText("Last Rec");
  // 2.
  const QDateTime at = QDateTime::fromMSecsSinceEpoch(H.F.Session().UT_TandemTime()).addSecs(-600);
  {
    // Keeps this from looking like a change made by the user to the handlers of the two pickers.
    QSignalBlocker b1(M.DateTimePicker_Date), b2(M.DateTimePicker_Time);
    M.DateTimePicker_Date->setDate(at.date());
    M.DateTimePicker_Time->setTime(at.time());
  }
  // 3.
  for (QTableWidget* g : {HS_StringAlignGrid_Start, HS_StringAlignGrid_Stop}) {
    g->scrollToTop();
    Grid_Create(g);
  }
  // 4.
  H.EnableDirections(M, false);
  M.RzButton_Connect->setEnabled(true);
  M.RzPanel_Connect->setEnabled(true);
  M.RzButton_Request->setEnabled(true);
  M.RzPanel_Config->hide();
  H.StatusText(M, QString(), false);
  M.Panel_Status->setToolTip(kStatusHint);
  HS_Start_RzPanel_NotFound->hide();
  HS_Stop_RzPanel_NotFound->hide();
  // 5.
  if (full) {
    // With the box's signals blocked its change handler does not run, so Hist_DB is set here by
    // hand. An empty box gets index -1.
    M.Hist_DB = '1';
    QSignalBlocker block(M.RzComboBox_DB);
    M.RzComboBox_DB->setCurrentIndex(M.RzComboBox_DB->count() > 0 ? 0 : -1);
  }
  // 6. The request slot stays.
  H.SetIdle(M);
}

// Drops the pending request first, because the clear below does not and a late reply would fill
// the page again.
void TKavoHistoryStartStopScreen::HS_Button_ClearClick() {
  H.F.Session().MsgCtrl().UT_MsgCtrl_Delete(H.F.CtrlOf("HS").Id);
  {
    QSignalBlocker block(M.RzComboBox_DB);
    M.RzComboBox_DB->setCurrentIndex(M.RzComboBox_DB->count() > 0 ? 0 : -1);
  }
  Clear_Screen_HS(true);
}

void TKavoHistoryStartStopScreen::HS_BitBtn_DirectionClick(bool back) {
  // A step on in the page's own direction after a cut takes the cut
  // interval whole again (backward reads the intervals at or before its
  // start: one second into the interval holds all of it).
  // A forward page cut with its full list wholly inside its last interval
  // goes on from the interval after that one: the rest of it cannot be
  // reached without the same page coming again, and the page's last time
  // may lie at the next interval's start (a stop is stamped with the sample
  // that closes its interval), so one second after it would pass over the
  // next interval unseen.
  const bool resume = Resume_Interval.isValid() && Page_Direction == (back ? '1' : '2');
  const bool after = !back && After_Interval.isValid() && Page_Direction == '2';
  if (back) {
    M.Direction = '1';
    // A backward page cut in the 10:15:00 interval goes on from 10:15:01. Otherwise a first
    // interval of 10:00:00 gives 09:59:59, just before what was shown.
    M.Hist_Start = resume ? Resume_Interval.addSecs(1) : First_Interval.addSecs(-1);
  } else {
    M.Direction = '2';
    // For a cut at 10:15:00, resuming starts at 10:15:00 and going past it at 10:15:01. Without a
    // cut the step starts one second after the last event.
    M.Hist_Start = resume ? Resume_Interval : after ? After_Interval.addSecs(1) : Last_Time.addSecs(1);
  }
  // Must come after the new start is worked out, because it empties Resume_Interval and
  // After_Interval.
  Clear_Screen_HS(false);
  Request_HS();
}

void TKavoHistoryStartStopScreen::HS_RzComboBox_dbChange() {
  const QString t = M.RzComboBox_DB->currentText();
  // An item ends in its database number (see DbItem), so the last character is the choice. An
  // empty text, as from a cleared box, keeps the previous database.
  if (!t.isEmpty()) M.Hist_DB = t.back();
}

// With no such box the setting itself is flipped. Otherwise it is copied from the box, so the two
// agree before the layout reads it.
void TKavoHistoryStartStopScreen::HS_BitBtn_SwitchClick() {
  TForm_KAVO& F = H.F;
  // The configuration screen's box keeps the state (its handler lays out the lists).
  if (auto* box = qobject_cast<QCheckBox*>(F.FindControl("C_CheckBox_HSSplit"))) {
    box->setChecked(!box->isChecked());
    F.Settings.HsSplit = box->isChecked();
  } else {
    F.Settings.HsSplit = !F.Settings.HsSplit;
  }
  Set_HS_Split();
}

void TKavoHistoryStartStopScreen::Set_HS_Split() {
  if (H.F.Settings.HsSplit)
    Set_HS_Split_Horizontal();
  else
    Set_HS_Split_Vertical();
}

void TKavoHistoryStartStopScreen::Set_HS_Split_Horizontal() { Layout(true); }
void TKavoHistoryStartStopScreen::Set_HS_Split_Vertical() { Layout(false); }

// Places everything from the page's current size, so it can be repeated at will; before the page
// exists it does nothing.
void TKavoHistoryStartStopScreen::Layout(bool horizontal) {
  QWidget* page = M.Page;
  if (!page) return;
  const KavoHsLayout l = KavoHsLayoutFor(page->width(), page->height(), horizontal);
  HS_GroupBox_Start->setGeometry(l.StartGroup);
  HS_GroupBox_Stop->setGeometry(l.StopGroup);
  // The inner layouts are applied at once, so that the lists already have their new height when
  // Request_HS counts the rows that fit.
  for (QGroupBox* g : {HS_GroupBox_Start, HS_GroupBox_Stop})
    if (g->layout()) g->layout()->activate();
  // The buttons and panels below the lists, left to right, each as wide as
  // its design width at the window's ratio and never narrower than its text.
  const double wr = H.F.G_Resizer_Width_Ratio > 0 ? H.F.G_Resizer_Width_Ratio : 1.0;
  const double hr = H.F.G_Resizer_Height_Ratio > 0 ? H.F.G_Resizer_Height_Ratio : 1.0;
  const int h = std::max(M.RzButton_Connect->sizeHint().height(), int(std::lround(22 * hr)));
  // QRect::bottom() is top + height - 1. For the 600-high horizontal page that is 512, so the row
  // starts at 516.
  const int top = std::max(l.StartGroup.bottom(), l.StopGroup.bottom()) + 4;
  const int gap = 4;
  int x = 4;
  // Each call places one control and moves x past it, so the order of the calls below is the order
  // on screen. At a ratio of 1.5 a design width of 70 becomes 105, unless the text needs more.
  auto put = [&](QWidget* w, int design, const QString& longest = QString()) {
    int width = int(std::lround(design * wr));
    if (auto* b = qobject_cast<QPushButton*>(w)) width = std::max(width, b->fontMetrics().horizontalAdvance(b->text()) + 14);
    if (!longest.isEmpty()) width = std::max(width, w->fontMetrics().horizontalAdvance(longest) + 10);
    w->setGeometry(x, top, width, h);
    x += width + gap;
  };
  put(M.RzButton_Connect, 70);
  // Takes back half the gap, so the connect panel sits 2 pixels from its button.
  x -= 2;
  put(M.RzPanel_Connect, 14);
  put(M.Panel_Out, 14);
  put(M.Button_Clear, 54);
  put(M.Button_Config, 60);
  put(M.BitBtn_Back, 70);
  put(M.BitBtn_Forward, 70);
  // Measured with a complete time text, so the panel is wide enough before "First Rec" gives way
  // to a real time.
  put(HS_Panel_FirstRec, 160, "First= 0000/00/00 00:00:00");
  put(HS_Panel_LastRec, 160, "Last= 0000/00/00 00:00:00");
  put(HS_BitBtn_Switch, 30);
  // The status line has a row of its own below the buttons; the lower limits of 20 keep it visible
  // on a very small page.
  M.Panel_Status->setGeometry(4, top + h + 4, std::max(20, page->width() - 8), std::max(20, int(std::lround(20 * hr))));
}

void TKavoHistoryStartStopScreen::BeforeTabs(int) { Set_HS_Split(); }

// The pending request is dropped so that its replies do not go on filling a page that has been
// left.
void TKavoHistoryStartStopScreen::Leave(int) {
  H.F.Session().MsgCtrl().UT_MsgCtrl_Delete(H.F.CtrlOf("HS").Id);
  M.RzPanel_Config->hide();
}

void TKavoHistoryStartStopScreen::Request(const QString&) { Request_HS(); }

void TKavoHistoryStartStopScreen::Clear(const QString&, const QStringList& args) {
  // Only a first argument of "1" makes it a full clear; with no arguments value(0) is empty and
  // the chosen database stays.
  Clear_Screen_HS(args.value(0) == "1");
}

void TKavoHistoryStartStopScreen::Resized(const QString& routine) {
  // Other routine names are ignored.
  if (routine == "Set_HS_Split") Set_HS_Split();
}
