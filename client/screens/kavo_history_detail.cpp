// The history screens over the process records of one interval.
#include "client/screens/kavo_history_detail.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>

#include "client/grid/kavo_frame.h"
#include "client/main/kavo_form.h"
#include "client/net/kavo_lib.h"
#include "client/net/kavo_msgctrl.h"
#include "client/net/kavo_wire.h"
#include "client/screens/kavo_design_place.h"
#include "client/views/kavo_kinds.h"
#include "client/views/kavo_views.h"
#include "server/wire/layouts/wire_layouts.h"

namespace {

// clang-format off
const KavoHistGridDef kHD = {"HD", 72, "CPU Detail", "History_TabSheet_Detail", L245::CODE, 265, L245::LENGTH,
    L245::INTERVAL_TIME.offset, L245::START_TIME.offset, L245::DIRECTION.offset, L245::DB_INDICATOR.offset,
    L245::CPU_SELECTION.offset, -1, 1000, " detail per second over ", " detail over ",
    " No Records found with DateTime of ", true, true, true, true, false, 2, false,
    " History CPU Detail Config Options"};
// The entries are positional. After the database indicator come the CPU selection offset and the
// process selection offset: HD fills the first and has -1 for the second, HP the reverse, as only
// the CPU request names a CPU and only the process search names a process.
const KavoHistGridDef kHP = {"HP", 74, "Process", "History_TabSheet_Process", L246::CODE, 288, L246::LENGTH,
    L246::INTERVAL_TIME.offset, L246::START_TIME.offset, L246::DIRECTION.offset, L246::DB_INDICATOR.offset,
    -1, L246::PROCESS_SELECTION.offset, 1000, "All Process detail per second over ", "All Process detail over ",
    " No Records found with DateTime of ", true, true, true, true, false, 2, false,
    " History Process Config Options"};
// clang-format on

const char kChartHint[] = "Left-click to display History Chart for this process";

// Text shown in a tooltip as it stands (never as rich text).
QString PlainTip(const QString& text) {
  // Empty text stays empty, so no tooltip is made out of an empty paragraph.
  if (text.isEmpty()) return text;
  // Escaping has to come before the line breaks are put in, or the br tags would be escaped too. A
  // text "a<b", newline, "c" thus shows as two lines with the "<" intact, and the pre style keeps
  // runs of blanks.
  return "<p style='white-space:pre'>" + text.toHtmlEscaped().replace("\n", "<br>") + "</p>";
}

// The column id shown in visual column col.
int IdAt(TKavoGrid* g, int col) {
  // OrigCol maps an id to its visual column. The reverse is found by trying the ids in turn.
  for (int id = 0; id < g->ColCount(); ++id)
    if (g->OrigCol(id) == col) return id;
  // A column that no id maps to counts as its own id.
  return col;
}

// The database is the last character of the chosen item, so an item ending in 2 gives "2". With
// nothing chosen the result is empty, and the callers then keep the database they had.
QString DbText(const QComboBox* box) {
  const QString t = box->currentText();
  return t.isEmpty() ? QString() : QString(t.back());
}

// The CPU as the history requests carry it: decimal, blank-padded to 2.
QByteArray CpuField(int cpu) { return QByteArray::number(cpu).leftJustified(2, ' ', true); }

// Moving the pickers fires their change handlers, which enable the Request button but send
// nothing.
void SetPickers(KavoHistGrid& m, const QString& at) {
  const QDateTime dt = LB_ConvertDateTime(at);
  // A text that names no date-time leaves both pickers as they were.
  if (!dt.isValid()) return;
  m.DateTimePicker_Date->setDate(dt.date());
  m.DateTimePicker_Time->setTime(dt.time());
}

// The chart's database item chosen in box (its index when the box holds it).
void FollowChartDb(TForm_KAVO& f, QComboBox* box) {
  // The chart's box is found by its control name. When it is absent, has no choice, or its index
  // lies past the end of box, the choice in box stays.
  auto* chart = qobject_cast<QComboBox*>(f.FindControl("H1_RzComboBox_db"));
  if (!chart || chart->currentIndex() < 0 || chart->currentIndex() >= box->count()) return;
  // With signals blocked the change handler of box does not run, so callers must read the database
  // from the box themselves afterwards.
  QSignalBlocker block(box);
  box->setCurrentIndex(chart->currentIndex());
}

}  // namespace

// ------------------------------------------------------------ shared

void KavoHist_Switch_Page_to_H1(TKavoHistoryScreens& h, const QString& name, QChar state, int db_index,
                                const QDateTime& start) {
  // Until the history lists are loaded the call does nothing, and the user stays on the current
  // page.
  if (!h.Lists->G_Hist_Lists_Loaded) return;
  h.F.Change_Page(71, 1);
  // The chart screen is reached by member name with text arguments in a fixed order: process,
  // state, database, start. The database travels as the index in the combo box, not as its digit.
  h.F.ScreenFor("H1").DrillDown("Switch_Page_to_H1", {name, QString(state), QString::number(db_index),
                                                      start.toString("yyyy/MM/dd hh:mm:ss")});
}

// Returns the process to open for a pixel position, or an empty string when there is none.
// in_column reports separately whether the pointer is over a filled cell of the two process
// columns, which is what the mouse-move handler needs.
QString KavoHistProcessAt(TFrKavoGrid* frame, int x, int y, bool* in_column) {
  if (in_column) *in_column = false;
  if (!frame) return QString();
  TKavoGrid* g = frame->Grid;
  const QPoint cell = frame->CellAt(x, y);
  // Rejects positions outside the cells, in the fixed heading rows and below the last row before a
  // cell is read.
  if (cell.x() < 0 || cell.y() < g->FixedRows() || cell.y() >= g->RowCount()) return QString();
  if (g->Cells(cell.x(), cell.y()).trimmed().isEmpty()) return QString();
  // The test is on column ids, not visual positions, so it still holds when the columns are shown
  // in another order. Ids 0 (name) and 1 (the text that stands in for a name) react.
  const int id = IdAt(g, cell.x());
  if (id != 0 && id != 1) return QString();
  if (in_column) *in_column = true;
  const QString cpupin = g->Cells(g->OrigCol(1), cell.y()).trimmed();
  QString name = g->Cells(g->OrigCol(0), cell.y()).trimmed();
  if (cpupin.isEmpty()) return QString();
  // A process without a name, or with one of these three names, is opened by its column 1 text
  // instead. A row "$MONITOR" with "2,1" in column 1 gives "2,1", while any other name is returned
  // as it stands.
  if (name.isEmpty() || name == "$MONITOR" || name == "$VIRTUAL" || name == "$MSENGER") name = cpupin;
  return name;
}

void KavoHistWireProcessGrid(TKavoHistoryScreens& h, TFrKavoGrid* frame, std::function<void(const QString&)> open) {
  // The mark on the frame makes a second call harmless. Without it the hint handler below would
  // wrap itself again and escape each hint twice.
  if (!frame || frame->property("kavoHistWired").toBool()) return;
  frame->setProperty("kavoHistWired", true);
  // The handlers run long after this function has returned, so they hold the form's address and
  // not a reference to a local. The form has to live as long as they can be called.
  TForm_KAVO* f = &h.F;
  frame->OnMouseDown = [f, open](TFrKavoGrid* fr, Qt::MouseButton b, Qt::MouseButtons, int x, int y) {
    // A press of any button closes open popups; only the left button goes on to open a process.
    f->UT_HidePopups();
    if (b != Qt::LeftButton) return;
    const QString name = KavoHistProcessAt(fr, x, y);
    if (!name.isEmpty()) open(name);
  };
  frame->OnMouseMove = [](TFrKavoGrid* fr, Qt::MouseButtons, int x, int y) {
    bool in_column = false;
    KavoHistProcessAt(fr, x, y, &in_column);
    TKavoGrid* g = fr->Grid;
    // Off the process columns the cursor goes back to the default. The kavoCursor property is kept
    // in step with the cursor in both branches.
    if (!in_column) {
      g->viewport()->unsetCursor();
      g->setProperty("kavoCursor", "");
      return;
    }
    const QPoint cell = fr->CellAt(x, y);
    const QString name = g->Cells(g->OrigCol(0), cell.y()).trimmed();
    // The hint shows the name column as it stands, even where a click would open the process by
    // its column 1 text. Its line breaks become br tags in PlainTip.
    g->SetHintCell(cell.x(), cell.y(), "Process " + name + "\n\n" + kChartHint);
    g->viewport()->setCursor(KavoHistHandCursor("HANDPOINTL"));
    g->setProperty("kavoCursor", "HANDPOINTL");
  };
  // Hints of data rows hold server texts: shown as plain text.
  auto prev = frame->Grid->OnShowHintCell;
  // The handler already installed runs first and its result is then escaped, so texts set there
  // are covered as well. Row 0 is left alone, and its hints may still hold markup.
  frame->Grid->OnShowHintCell = [prev](TKavoGrid* g, int col, int row, QString& hint, bool& can) {
    if (prev) prev(g, col, row, hint, can);
    if (row > 0) hint = PlainTip(hint);
  };
}

// ------------------------------------------------------------ HD

TKavoHistoryDetailScreen::TKavoHistoryDetailScreen(TKavoHistoryScreens& h, QObject* parent) : QObject(parent), H(h) {
  setObjectName("KavoHistoryDetail");
  M.Def = &kHD;
}

// The frame is looked up anew on each call and is null until the grid has been created, which is
// why the methods here test it before use.
TFrKavoGrid* TKavoHistoryDetailScreen::Frame() const { return H.F.Views().Frame("HD"); }

void TKavoHistoryDetailScreen::CreateControls() {
  TForm_KAVO& F = H.F;
  H.CreateMemberControls(M, "RzComboBox_db");
  QWidget* page = M.Page;
  // The CPU record's labels above the process grid.
  HD_GroupBox_CPU = new QGroupBox("CPU", page);
  HD_GroupBox_CPU->setObjectName("HD_GroupBox_CPU");
  HD_GroupBox_CPU->setGeometry(0, 0, 775, 96);
  F.RegisterControl(HD_GroupBox_CPU);
  // The order matters: Values is filled in this order, and Display_HD_CPU_Labels writes its rows
  // to it by index. An entry added or moved here must be added or moved there too.
  static const std::pair<const char*, const char*> kLabels[] = {
      {"Busy", "Busy Time"},           {"Interupt", "Interrupt Time"},   {"Idle", "Idle Time"},
      {"FreePages", "Free Memory"},    {"CurLocks", "Locked Memory"},    {"PageFaults", "Page Faults"},
      {"Pressure", "Memory Pressure"}, {"Created", "Processes Created"}, {"Deleted", "Processes Deleted"},
      {"DiskIO", "Disk I/O's"},        {"CacheHits", "Cache Hits"},      {"Dispatches", "Dispatches"}};
  for (int i = 0; i < 12; ++i) {
    // Fills three columns of four rows from the top down. Entry 5, Page Faults, gets column 1 and
    // row 1, so its caption sits at x 264 and y 35 and its value at x 384.
    const int col = i / 4, row = i % 4;
    auto* cap = new QLabel(kLabels[i].second, HD_GroupBox_CPU);
    cap->setObjectName(QString("HD_Label_") + kLabels[i].first);
    cap->setGeometry(8 + col * 256, 16 + row * 19, 118, 18);
    auto* v = new QLabel(HD_GroupBox_CPU);
    v->setObjectName(QString("HD_RzLabel_") + kLabels[i].first);
    // The values come from server records, so they are never read as rich text.
    v->setTextFormat(Qt::PlainText);
    v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    v->setGeometry(128 + col * 256, 16 + row * 19, 122, 18);
    F.RegisterControl(cap);
    F.RegisterControl(v);
    Values.push_back(v);
  }
  HD_RzSpinEdit_CPU = new QSpinBox(M.RzPanel_Config);
  HD_RzSpinEdit_CPU->setObjectName("HD_RzSpinEdit_CPU");
  // The range also keeps the number within the two characters the requests have for it.
  HD_RzSpinEdit_CPU->setRange(0, 15);
  HD_RzSpinEdit_CPU->setToolTip("Select CPU to View");
  HD_RzSpinEdit_CPU->setGeometry(124, 94, 60, 24);
  F.ReplaceControl(HD_RzSpinEdit_CPU);
  F.HD_RzSpinEdit_CPU = HD_RzSpinEdit_CPU;

  connect(M.RzButton_Connect, &QPushButton::clicked, this, [this] { HD_RzButton_ConnectClick(); });
  KavoHistOnPress(M.RzPanel_Connect, [this] { HD_RzButton_ConnectClick(); });
  // The Request button acts like Connect, but only while Connect itself is enabled.
  connect(M.RzButton_Request, &QPushButton::clicked, this, [this] {
    if (M.RzButton_Connect->isEnabled()) HD_RzButton_ConnectClick();
  });
  connect(M.BitBtn_Back, &QPushButton::clicked, this, [this] { HD_BitBtn_DirectionClick(true); });
  connect(M.BitBtn_Forward, &QPushButton::clicked, this, [this] { HD_BitBtn_DirectionClick(false); });
  connect(M.Button_Clear, &QPushButton::clicked, this, [this] { Clear_Screen_HD(true); });
  connect(M.Button_Config, &QPushButton::clicked, this, [this] { H.Button_ConfigClick(M); });
  connect(M.Button_Now, &QPushButton::clicked, this, [this] { H.Button_NowClick(M); });
  connect(M.CheckBox_Rated, &QCheckBox::toggled, this, [this] { HD_CheckBox_RatedClick(); });
  // The date, time, CPU and database changes share one handler. It only prepares the next request;
  // nothing is sent until the user asks for it.
  connect(M.DateTimePicker_Date, &QDateTimeEdit::dateTimeChanged, this, [this] { HD_ConfigItemChange(); });
  connect(M.DateTimePicker_Time, &QDateTimeEdit::dateTimeChanged, this, [this] { HD_ConfigItemChange(); });
  connect(HD_RzSpinEdit_CPU, &QSpinBox::valueChanged, this, [this] { HD_ConfigItemChange(); });
  connect(M.RzComboBox_DB, &QComboBox::currentIndexChanged, this, [this] { HD_ConfigItemChange(); });
  connect(M.RzButton_Close, &QPushButton::clicked, this, [this] { M.RzPanel_Config->hide(); });
  connect(M.RzButton_Exit, &QPushButton::clicked, this, [this] { M.RzPanel_Config->hide(); });
  // The grid is created on first use, not here, so whatever needs the frame waits in this
  // callback.
  F.OnGridCreated("HD", [this, &F](TFrKavoGrid* frame) {
    F.ReplaceControl(frame);
    // Below the labels: the frame hands its grid to the page, so the
    // grid's place is on the page, at every size of the window.
    // Its frame's tools and counts row stays below it.
    KavoPlaceGridAtDesign(F, frame, QRect(0, 100, 775, 216));
    KavoHistWireProcessGrid(H, frame, [this](const QString& name) {
      // The database and start time are read at the moment of the click, so the chart opens on the
      // interval then shown and not on the one at creation.
      KavoHist_Switch_Page_to_H1(H, name, 'B', M.RzComboBox_DB->currentIndex(), M.Hist_Start);
    });
    Clear_Screen_HD(true);
  });
}

// Starts a fresh look-up from the config panel: it fixes start time, direction and CPU, then hands
// Request_HD_CPU to the form's connect logic as the action to run.
void TKavoHistoryDetailScreen::HD_RzButton_ConnectClick() {
  // 1.
  if (TFrKavoGrid* g = Frame()) g->Grid->SetCellSetInUse(M.CheckBox_Rated->isChecked() ? 1 : 2);
  // 2, 3.
  M.Hist_Start = H.Lists->UT_Set_StartTimeFromDatabase(Hist_DB_CPU(), H.PickerStart(M));
  Ctrl_HD_Process.Hist_Start = M.Hist_Start;
  // '2' asks for records forward from the start time and '1' backward, as the direction buttons
  // show.
  M.Direction = '2';
  CPU_Nbr = HD_RzSpinEdit_CPU->value();
  // 4.
  M.RzPanel_Config->hide();
  H.StatusText(M, QString(), false);
  H.F.RzButton_ConnectClick(H.F.CtrlOf("HD"), [this] { Request_HD_CPU(); },
                            [this](int s) { H.F.Connect_Button_State("HD", s); });
}

// First of two chained requests. It asks for a single CPU record; the reply tells which interval
// was really found, and only then does Process_HD_CPU ask for that interval's processes.
void TKavoHistoryDetailScreen::Request_HD_CPU() {
  TForm_KAVO& F = H.F;
  if (!Frame()) F.UT_KavoGrid_Create("HD");
  // 1.
  M.RzButton_Request->setEnabled(false);
  TKavoMsgCtrl& mc = F.Session().MsgCtrl();
  Ctrl_def& c = F.CtrlOf("HD");
  // Both the CPU and the process request are dropped, so replies to an earlier look-up are not
  // mixed into the new one.
  mc.UT_MsgCtrl_Delete(c.Id);
  mc.UT_MsgCtrl_Delete(Ctrl_HD_Process.Req_Id);
  // 2.
  c.Id = mc.UT_MsgCtrl_Add(M.Panel_Out, M.Panel_Status, false, 0, false,
                           [this](const QByteArray& r) { Process_HD_CPU(r); });
  // 3. One block per reply, one CPU.
  QByteArray r = UT_Init_Msg(265, L245::CODE);
  // The id of the new slot goes into the request's context field, so the slot has to be added
  // before the message is built.
  kavo::PutText(r, kavo::kHdrRequestContext, 20, c.Id.toLatin1().left(20));
  // 'T' asks for one block only. The process request sends 'F', as its answer runs over many
  // blocks.
  r[kavo::kHdrSingleResponse] = 'T';
  QByteArray start(20, ' ');
  LB_DateTimeToBBDateTime(start, M.Hist_Start);
  // Each replace puts in as many bytes as it takes out, 20 here and 2 for the CPU. A different
  // length would shift the fields behind it.
  r.replace(L245::START_TIME.offset, 20, start);
  r[L245::DIRECTION.offset] = char(M.Direction.toLatin1());
  r[L245::DB_INDICATOR.offset] = char(Hist_DB_CPU().toLatin1());
  r.replace(L245::CPU_SELECTION.offset, 2, CpuField(CPU_Nbr));
  // The message is 265 bytes long and its last byte, index 264, is the closing '<'.
  r[264] = '<';
  // 4.
  ++M.Requests;
  mc.UT_MsgCtrl_Send_Msg(r);
  F.Connect_Button_State("HD", 1);
}

// Takes the one CPU record, adopts its interval and CPU as the current ones, shows the labels and
// goes on to the processes.
void TKavoHistoryDetailScreen::Process_HD_CPU(const QByteArray& reply) {
  using namespace L245;
  const QByteArray r = UT_LoadLocalBuffer(reply, LENGTH);
  TFrKavoGrid* frame = Frame();
  if (!frame) return;
  // 1.
  if (r[kavo::kHdrErrorIndicator] == '2') {
    H.SetIdle(M);
    return;
  }
  // 2. No CPU record from the start position on.
  if (r[kavo::kHdrFlagStream] == '2') {
    H.F.Session().MsgCtrl().UT_MsgCtrl_Delete(H.F.CtrlOf("HD").Id);
    frame->CountsNoneFound();
    H.StatusText(M, " No Records found", true);
    M.Panel_Window->setText(" No Records found with DateTime of " +
                            LB_BBDateTimeToDateTimeDisplay(r.mid(START_TIME.offset, START_TIME.width)));
    H.SetIdle(M);
    H.EnableDirections(M, true);
    return;
  }
  // 3. A record of a valid interval; any other is ignored.
  QDateTime at;
  if (!LB_BBDateTimeToTDateTime(r.mid(INTERVAL_TIME.offset, INTERVAL_TIME.width), &at)) return;
  // The whole record is kept: the Rated box redraws the labels from it without a new request, and
  // Process_HD_Process compares its interval time with each process record.
  Rec_HD_CPU = r;
  Rec_HD_CPU_Time = LB_BBDateTimeToDateTimeDisplay(r.mid(INTERVAL_TIME.offset, INTERVAL_TIME.width));
  // The interval found replaces the time asked for. If 10:00:00 was asked and the record is of
  // 10:05:00, the process request and the next Back or Forward start from 10:05:00.
  M.Hist_Start = Ctrl_HD_Process.Hist_Start = at;
  M.Direction = QChar(r[DIRECTION.offset]);
  bool ok = false;
  const int cpu = r.mid(CPU.offset, CPU.width).trimmed().toInt(&ok);
  // The CPU of the record takes over from the one requested; a field that is no number leaves the
  // old value.
  if (ok) CPU_Nbr = cpu;
  Display_HD_CPU_Screen();
  Request_HD_Process();
}

void TKavoHistoryDetailScreen::Request_HD_Process() {
  TForm_KAVO& F = H.F;
  TKavoMsgCtrl& mc = F.Session().MsgCtrl();
  Ctrl_def& c = F.CtrlOf("HD");
  // Ends the CPU request.
  mc.UT_MsgCtrl_Delete(c.Id);
  mc.UT_MsgCtrl_Delete(Ctrl_HD_Process.Req_Id);
  Ctrl_HD_Process.Req_Id = mc.UT_MsgCtrl_Add(M.Panel_Out, M.Panel_Status, false, 0, false,
                                             [this](const QByteArray& r) { Process_HD_Process(r); });
  using namespace L246;
  QByteArray r = UT_Init_Msg(288, CODE);
  kavo::PutText(r, kavo::kHdrRequestContext, 20, Ctrl_HD_Process.Req_Id.toLatin1().left(20));
  // The processes of an interval come as a stream of blocks, which Process_HD_Process collects.
  r[kavo::kHdrSingleResponse] = 'F';
  QByteArray start(20, ' ');
  LB_DateTimeToBBDateTime(start, Ctrl_HD_Process.Hist_Start);
  r.replace(START_TIME.offset, 20, start);
  r[SINGLE_INTERVAL.offset] = 'T';
  // The direction is '2' even when the CPU record was reached by going back, because the start is
  // now the exact interval time and no further search is wanted.
  r[DIRECTION.offset] = '2';
  r[DB_INDICATOR.offset] = char(Hist_DB_Process().toLatin1());
  r.replace(CPU_SELECTION.offset, 2, CpuField(CPU_Nbr));
  r[287] = '<';
  ++ProcessRequests;
  mc.UT_MsgCtrl_Send_Msg(r);
  F.Connect_Button_State("HD", 1);
}

// Runs once per block. Records of the wanted interval are saved; the end mark, or the first record
// of another interval, closes the page and fills the grid.
void TKavoHistoryDetailScreen::Process_HD_Process(const QByteArray& reply) {
  using namespace L246;
  const QByteArray r = UT_LoadLocalBuffer(reply, LENGTH);
  TFrKavoGrid* frame = Frame();
  if (!frame) return;
  TKavoViews& v = H.F.Views();
  // 1.
  if (r[kavo::kHdrErrorIndicator] == '2') {
    frame->CountsClear();
    H.SetIdle(M);
    return;
  }
  // 2.
  if (r[kavo::kHdrFirstResponse] == 'T') {
    frame->CountsCollecting();
    v.Rec_Clear("HD");
    Ctrl_HD_Process.Rec_Count = 0;
  }
  const bool end = r[kavo::kHdrFlagStream] == '2';
  // The stamps are compared over WIRE_STAMP_SECONDS bytes only, so a difference behind that part
  // does not separate a process record from its CPU record.
  const bool belongs = r.mid(INTERVAL_TIME.offset, WIRE_STAMP_SECONDS) == Rec_HD_CPU.mid(L245::INTERVAL_TIME.offset, WIRE_STAMP_SECONDS);
  if (!end && belongs) {
    v.UT_KavoGrid_SaveRecord(frame, r);
    Ctrl_HD_Process.Rec_Count = v.Rec_Count("HD");
    return;
  }
  // The page is complete: nothing more of the request is taken while the grid fills.
  H.F.Session().MsgCtrl().UT_MsgCtrl_Delete(Ctrl_HD_Process.Req_Id);
  if (Ctrl_HD_Process.Rec_Count <= 0) frame->CountsNoneFound();
  Display_HD_KavoGrid();
  // The count is reset only after the display, which uses it to decide whether there is anything
  // to fill.
  Ctrl_HD_Process.Rec_Count = 0;
  H.SetIdle(M);
  H.EnableDirections(M, true);
}

void TKavoHistoryDetailScreen::Display_HD_KavoGrid() {
  // With no records, or before the form has started, the stored records are dropped and the grid
  // is not filled.
  if (Ctrl_HD_Process.Rec_Count <= 0 || !H.F.Started()) {
    H.F.Views().Rec_Clear("HD");
    return;
  }
  H.Fill_Grid(M);
}

void TKavoHistoryDetailScreen::Display_HD_CPU_Screen() {
  // The elapsed time is worked out once per record and kept, as later redraws from the Rated box
  // divide by it again.
  Elapsed_Secs = KavoHistWindow(Rec_HD_CPU.mid(L245::ELAPSED.offset, L245::ELAPSED.width));
  Display_HD_CPU_Labels(M.CheckBox_Rated->isChecked());
}

// Draws the title, the window text and the twelve values from the stored record, so it can run
// again whenever the Rated box changes.
void TKavoHistoryDetailScreen::Display_HD_CPU_Labels(bool rated) {
  using namespace L245;
  const QByteArray& r = Rec_HD_CPU;
  // The Rated box can be clicked before any record has come; there is nothing to draw then.
  if (r.isEmpty()) return;
  const double E = Elapsed_Secs;
  // 1.
  const QByteArray cpuText = r.mid(CPU.offset, CPU.width).trimmed();
  bool ok = false;
  const int cpu = cpuText.toInt(&ok);
  // A numeric CPU loses its padding, so "03" shows as "3"; other text is shown as received.
  const QString cpuShown = ok ? QString::number(cpu) : QString::fromLatin1(cpuText);
  HD_GroupBox_CPU->setTitle("CPU " + cpuShown);
  // 2.
  const int db = Hist_DB_Process().isDigit() ? Hist_DB_Process().digitValue() : 1;
  const QStringList& names = H.Lists->G_Hist_DB_Names;
  const QString name = db >= 1 && db <= names.size() ? TKavoHistLists::DbName(names[db - 1]) : QString();
  const QByteArray interval = r.mid(INTERVAL_TIME.offset, INTERVAL_TIME.width);
  M.Window_Text = name + " at " + LB_BBDateTimeToDayOfWeek(interval) + " " + Rec_HD_CPU_Time;
  // 3.
  M.Panel_Window->setText("CPU " + cpuShown + (rated ? kHD.RatedPrefix : kHD.RawPrefix) + M.Window_Text);
  // 4.
  enum Rate { Raw, Percent, PerSecond };
  struct Row {
    WIRE_FIELD f;
    const char* rawTail;
    Rate rate;
  };
  // Same order as kLabels in CreateControls. The memory figures are Raw because they are levels at
  // a moment, which a division by time would make meaningless; times become percentages and counts
  // become rates.
  const Row rows[12] = {{BUSY, " secs ", Percent},          {INTERRUPT, " secs ", Percent},
                        {IDLE, " secs ", Percent},          {MEMORY_FREE, " ", Raw},
                        {MEMORY_LOCKED, " ", Raw},          {PAGE_FAULTS, " ", PerSecond},
                        {MEMORY_PRESSURE, " ", Raw},        {PROCESSES_CREATED, " ", PerSecond},
                        {PROCESSES_DELETED, " ", PerSecond}, {DISK_IOS, " ", PerSecond},
                        {DISK_CACHE_HITS, " ", PerSecond},  {DISPATCHES, " ", PerSecond}};
  for (int i = 0; i < 12; ++i) {
    const Row& x = rows[i];
    const QByteArray field = r.mid(x.f.offset, x.f.width);
    QString text;
    if (!rated || x.rate == Raw) {
      text = LB_TrimZeroComma(field, x.f.width) + x.rawTail;
    } else {
      double value = 0;
      // A field that cannot be read as a number shows as 0. Otherwise, with 60 elapsed seconds, 15
      // seconds busy gives 15 * 100 / 60 = "25.00 % " and 120 page faults give "2.00 ".
      if (!KavoHistNumber(field, &value))
        text = "0 ";
      else if (x.rate == Percent)
        text = KavoFormatFloat(value * 100 / E, "##,###,##0.00") + " % ";
      else
        text = KavoFormatFloat(value / E, "##,###,##0.00") + " ";
    }
    Values[size_t(i)]->setText(text);
  }
}

// A full clear also empties the grid and resets the database; a partial one, used when stepping,
// keeps the database so that the next request goes to the same one.
void TKavoHistoryDetailScreen::Clear_Screen_HD(bool full) {
  if (!Frame()) return;
  // The family's clear: captions, panels, directions, the grid when full (busy descending).
  H.Clear_Screen(M, full);
  HD_GroupBox_CPU->setTitle("CPU");
  for (QLabel* l : Values) l->clear();
  // Both requests go back to database '1'. A caller that wants another one must set it after the
  // clear, as Switch_Page_To_HD does.
  if (full) Hist_DB_CPU() = Hist_DB_Process() = '1';
  H.F.Session().MsgCtrl().UT_MsgCtrl_Delete(Ctrl_HD_Process.Req_Id);
  Ctrl_HD_Process.Rec_Count = 0;
  H.SetIdle(M);
}

void TKavoHistoryDetailScreen::HD_BitBtn_DirectionClick(bool back) {
  // One second past the shown interval keeps the same record from being found again. From
  // 10:00:00, Back searches backward from 09:59:59 and Forward onward from 10:00:01.
  M.Hist_Start = H.Lists->UT_Set_StartTimeFromDatabase(Hist_DB_CPU(), M.Hist_Start).addSecs(back ? -1 : 1);
  M.Direction = back ? '1' : '2';
  Ctrl_HD_Process.Hist_Start = M.Hist_Start;
  Clear_Screen_HD(false);
  Request_HD_CPU();
}

void TKavoHistoryDetailScreen::HD_CheckBox_RatedClick() {
  TFrKavoGrid* frame = Frame();
  if (!frame) return;
  const bool rated = M.CheckBox_Rated->isChecked();
  // The grid only switches to its other cell set, and the labels are redrawn from the stored
  // record; no request is sent.
  frame->Grid->SetCellSetInUse(rated ? 1 : 2);
  if (!H.Lists->G_Hist_DB_Names.isEmpty()) Display_HD_CPU_Labels(rated);
}

void TKavoHistoryDetailScreen::HD_ConfigItemChange() {
  const QString db = DbText(M.RzComboBox_DB);
  if (!db.isEmpty()) Hist_DB_CPU() = Hist_DB_Process() = db[0];
  M.RzButton_Request->setEnabled(true);
}

// Opens the detail for a time and CPU given by another screen. The order counts: the grid must
// exist before the clear, which does nothing without it, and the database is set after the clear,
// which resets it.
void TKavoHistoryDetailScreen::Switch_Page_To_HD(const QString& at, const QString& cpu) {
  if (!H.Lists->G_Hist_Lists_Loaded) return;
  TForm_KAVO& F = H.F;
  F.Change_Page(kHD.Page, 1);
  if (!Frame()) F.UT_KavoGrid_Create("HD");
  bool ok = false;
  const int n = cpu.trimmed().toInt(&ok);
  // A CPU text that is no number leaves the spin box as it is.
  if (ok) HD_RzSpinEdit_CPU->setValue(n);
  SetPickers(M, at);
  Clear_Screen_HD(true);
  FollowChartDb(F, M.RzComboBox_DB);
  // FollowChartDb changes the box silently, so the database is taken over here by hand. The
  // connect click then reads pickers, CPU and database as just set.
  const QString db = DbText(M.RzComboBox_DB);
  if (!db.isEmpty()) Hist_DB_CPU() = Hist_DB_Process() = db[0];
  HD_RzButton_ConnectClick();
}

void TKavoHistoryDetailScreen::Enter(int) {
  if (!Frame()) H.F.UT_KavoGrid_Create("HD");
}

// Cancels both requests on the way out, so no reply fills the page while another one is shown.
void TKavoHistoryDetailScreen::Leave(int) {
  TKavoMsgCtrl& mc = H.F.Session().MsgCtrl();
  mc.UT_MsgCtrl_Delete(H.F.CtrlOf("HD").Id);
  mc.UT_MsgCtrl_Delete(Ctrl_HD_Process.Req_Id);
  M.RzPanel_Config->hide();
}

void TKavoHistoryDetailScreen::Request(const QString&) { Request_HD_CPU(); }

// Only "1" asks for the full clear; a missing argument counts as a partial one.
void TKavoHistoryDetailScreen::Clear(const QString&, const QStringList& args) { Clear_Screen_HD(args.value(0) == "1"); }

// Unknown member names are ignored, and missing arguments arrive as empty strings.
void TKavoHistoryDetailScreen::DrillDown(const QString& member, const QStringList& args) {
  if (member == "Switch_Page_To_HD") Switch_Page_To_HD(args.value(0), args.value(1));
}

// ------------------------------------------------------------ HP

TKavoHistoryProcessScreen::TKavoHistoryProcessScreen(TKavoHistoryScreens& h, QObject* parent) : QObject(parent), H(h) {
  setObjectName("KavoHistoryProcess");
  M.Def = &kHP;
}

TFrKavoGrid* TKavoHistoryProcessScreen::Frame() const { return H.F.Views().Frame("HP"); }

void TKavoHistoryProcessScreen::CreateControls() {
  TForm_KAVO& F = H.F;
  H.CreateMemberControls(M);
  static const char kSearchHint[] =
      "If Checked and a Process Name is entered then\rthe Date and Time are start times and the History \r"
      "Database is searched until the given process name \rexists and that time is used for the Date/Time.";
  HP_RzCheckBox_ProcExists = new QCheckBox("If Process Exists", M.RzPanel_Config);
  HP_RzCheckBox_ProcExists->setObjectName("HP_RzCheckBox_ProcExists");
  HP_RzCheckBox_ProcExists->setGeometry(10, 124, 130, 22);
  HP_RzCheckBox_ProcExists->setToolTip(QString(kSearchHint).replace('\r', '\n'));
  HP_RzComboBox_ProcName = new QComboBox(M.RzPanel_Config);
  HP_RzComboBox_ProcName->setObjectName("HP_RzComboBox_ProcName");
  HP_RzComboBox_ProcName->setEditable(true);
  HP_RzComboBox_ProcName->setInsertPolicy(QComboBox::NoInsert);
  // At least one entry is allowed, as a limit of 0 would leave the box unable to hold any name.
  HP_RzComboBox_ProcName->setMaxCount(std::max(1, F.Settings.DropDownCount));
  HP_RzComboBox_ProcName->setGeometry(144, 124, 120, 22);
  HP_RzComboBox_ProcName->setToolTip(HP_RzCheckBox_ProcExists->toolTip());
  HP_RzComboBox_ProcName->hide();
  for (QWidget* w : {static_cast<QWidget*>(HP_RzCheckBox_ProcExists), static_cast<QWidget*>(HP_RzComboBox_ProcName)}) {
    F.ReplaceControl(w);
  }
  // Makes room for the added row, which ends at 124 + 22 = 146.
  M.RzPanel_Config->resize(M.RzPanel_Config->width(), 152);

  connect(M.RzButton_Connect, &QPushButton::clicked, this, [this] { HP_RzButton_ConnectClick(); });
  KavoHistOnPress(M.RzPanel_Connect, [this] { HP_RzButton_ConnectClick(); });
  connect(M.RzButton_Request, &QPushButton::clicked, this, [this] {
    if (M.RzButton_Connect->isEnabled()) HP_RzButton_ConnectClick();
  });
  // Backward and Forward: the family's steps over pages of all processes.
  connect(M.BitBtn_Back, &QPushButton::clicked, this, [this] { H.BitBtn_DirectionClick(M, true); });
  connect(M.BitBtn_Forward, &QPushButton::clicked, this, [this] { H.BitBtn_DirectionClick(M, false); });
  connect(M.Button_Clear, &QPushButton::clicked, this, [this] { Clear_Screen_HP(true); });
  connect(M.Button_Config, &QPushButton::clicked, this, [this] { H.Button_ConfigClick(M); });
  connect(M.Button_Now, &QPushButton::clicked, this, [this] { H.Button_NowClick(M); });
  connect(M.CheckBox_Rated, &QCheckBox::toggled, this, [this] { H.CheckBox_RatedClick(M); });
  connect(M.DateTimePicker_Date, &QDateTimeEdit::dateTimeChanged, this, [this] { M.RzButton_Request->setEnabled(true); });
  connect(M.DateTimePicker_Time, &QDateTimeEdit::dateTimeChanged, this, [this] { M.RzButton_Request->setEnabled(true); });
  connect(M.RzComboBox_DB, &QComboBox::currentIndexChanged, this, [this] { HP_RzComboBox_DBChange(); });
  connect(HP_RzCheckBox_ProcExists, &QCheckBox::toggled, this, [this] { HP_RzCheckBox_ProcExistsClick(); });
  connect(M.RzButton_Close, &QPushButton::clicked, this, [this] { M.RzPanel_Config->hide(); });
  connect(M.RzButton_Exit, &QPushButton::clicked, this, [this] { M.RzPanel_Config->hide(); });
  F.OnGridCreated("HP", [this, &F](TFrKavoGrid* frame) {
    F.ReplaceControl(frame);
    KavoHistWireProcessGrid(H, frame, [this](const QString& name) {
      KavoHist_Switch_Page_to_H1(H, name, 'B', M.RzComboBox_DB->currentIndex(), M.Hist_Start);
    });
    Clear_Screen_HP(true);
  });
}

// Takes one of two paths. With the box checked and a name entered, it first searches for an
// interval that holds the process; otherwise it asks at once for the page of all processes.
void TKavoHistoryProcessScreen::HP_RzButton_ConnectClick() {
  TForm_KAVO& F = H.F;
  // 1.
  if (TFrKavoGrid* g = Frame()) g->Grid->SetCellSetInUse(M.CheckBox_Rated->isChecked() ? 1 : 2);
  // The lambda refers to the form itself and not to a local, so it can be called after this method
  // has returned.
  auto state = [&F](int s) { F.Connect_Button_State("HP", s); };
  // 2. The search.
  if (HP_RzCheckBox_ProcExists->isChecked() && !HP_RzComboBox_ProcName->currentText().trimmed().isEmpty()) {
    F.UT_Save_Item_NoWild(HP_RzComboBox_ProcName, true);
    Ctrl_HP1.Proc_Name = HP_RzComboBox_ProcName->currentText().trimmed();
    // The search keeps its own start, direction and database in Ctrl_HP1. M changes only when
    // Process_HP1 has found an interval, so a failed search leaves the page's position alone.
    Ctrl_HP1.Hist_Start = H.Lists->UT_Set_StartTimeFromDatabase(Ctrl_HP1.Hist_DB, H.PickerStart(M));
    Ctrl_HP1.Direction = '2';
    M.RzPanel_Config->hide();
    H.StatusText(M, QString(), false);
    F.RzButton_ConnectClick(Ctrl_HP1.Ctrl, [this] { Request_HP1(); }, state);
    return;
  }
  // 3. A page of all processes.
  M.Hist_Start = H.Lists->UT_Set_StartTimeFromDatabase(M.Hist_DB, H.PickerStart(M));
  M.Direction = '2';
  M.RzPanel_Config->hide();
  if (F.CtrlOf("HP").State == 0) H.StatusText(M, QString(), false);
  F.RzButton_ConnectClick(F.CtrlOf("HP"), [this] { Request_HP(); }, state);
}

void TKavoHistoryProcessScreen::Request_HP() { H.Request_Grid(M); }

// Sends the search request. Its reply serves only to find the interval; the rows come from the
// Request_HP that follows.
void TKavoHistoryProcessScreen::Request_HP1() {
  TForm_KAVO& F = H.F;
  M.RzButton_Request->setEnabled(false);
  if (!Frame()) F.UT_KavoGrid_Create("HP");
  TKavoMsgCtrl& mc = F.Session().MsgCtrl();
  // A reference, so that the new slot's id is stored in Ctrl_HP1, where the clear and Leave look
  // for it.
  QString& id = Ctrl_HP1.Ctrl.Id;
  mc.UT_MsgCtrl_Delete(id);
  id = mc.UT_MsgCtrl_Add(M.Panel_Out, M.Panel_Status, false, 0, false, [this](const QByteArray& r) { Process_HP1(r); });
  // The family's request on the search's fields, with the name asked for.
  KavoHistGrid s = M;
  s.Hist_Start = Ctrl_HP1.Hist_Start;
  s.Direction = Ctrl_HP1.Direction;
  s.Hist_DB = Ctrl_HP1.Hist_DB;
  QByteArray r = H.BuildRequest(s, id);
  // Cut or blank-padded to exactly 20 bytes, so the fields behind the name keep their offsets.
  r.replace(L246::PROCESS_SELECTION.offset, 20, Ctrl_HP1.Proc_Name.toLatin1().leftJustified(20, ' ', true));
  ++Searches;
  mc.UT_MsgCtrl_Send_Msg(r);
  F.Connect_Button_State("HP", 1);
}

void TKavoHistoryProcessScreen::Process_HP1(const QByteArray& reply) {
  using namespace L246;
  const QByteArray r = UT_LoadLocalBuffer(reply, LENGTH);
  TFrKavoGrid* frame = Frame();
  if (!frame) return;
  TKavoMsgCtrl& mc = H.F.Session().MsgCtrl();
  // 1.
  if (r[kavo::kHdrErrorIndicator] == '2') {
    H.SetIdle(M);
    return;
  }
  // 2. No interval holds the name.
  if (r[kavo::kHdrFlagStream] == '2') {
    mc.UT_MsgCtrl_Delete(Ctrl_HP1.Ctrl.Id);
    H.StatusText(M, " No " + Ctrl_HP1.Proc_Name + " Records found", false);
    M.Panel_Window->setText(" No " + Ctrl_HP1.Proc_Name + " Records found since DateTime of " +
                            LB_BBDateTimeToDateTimeDisplay(r.mid(START_TIME.offset, START_TIME.width)));
    frame->Grid_ClearData();
    frame->CountsNoneFound();
    H.SetIdle(M);
    return;
  }
  // 3. The first block: the page of all processes of its interval.
  if (r[kavo::kHdrFirstResponse] != 'T') return;
  H.Last_Interval_Stamp = r.mid(INTERVAL_TIME.offset, INTERVAL_TIME.width);
  QDateTime at;
  if (!LB_BBDateTimeToTDateTime(H.Last_Interval_Stamp, &at)) {
    // The search slot stays until a clear or a new request.
    H.StatusText(M, " " + Ctrl_HP1.Proc_Name + " found in a record without a valid interval time", true);
    return;
  }
  // The interval found becomes the page's start, so Request_HP shows all processes of that time
  // and Back and Forward step from there.
  M.Hist_Start = at;
  M.Direction = Ctrl_HP1.Direction;
  Request_HP();
  mc.UT_MsgCtrl_Delete(Ctrl_HP1.Ctrl.Id);
}

void TKavoHistoryProcessScreen::Clear_Screen_HP(bool full) {
  if (!Frame()) return;
  H.Clear_Screen(M, full);
  if (full) {
    M.Hist_DB = Ctrl_HP1.Hist_DB = '1';
    {
      // Blocked so that HP_RzCheckBox_ProcExistsClick does not run, as it would enable the Request
      // button. The name box is therefore hidden by hand below.
      QSignalBlocker block(HP_RzCheckBox_ProcExists);
      HP_RzCheckBox_ProcExists->setChecked(false);
    }
    // The box is editable, so both the chosen item and the typed text have to be cleared.
    HP_RzComboBox_ProcName->setCurrentIndex(-1);
    HP_RzComboBox_ProcName->clearEditText();
    HP_RzComboBox_ProcName->hide();
  }
  TKavoMsgCtrl& mc = H.F.Session().MsgCtrl();
  // The page request and the search have separate slots, and both are dropped.
  mc.UT_MsgCtrl_Delete(H.F.CtrlOf("HP").Id);
  mc.UT_MsgCtrl_Delete(Ctrl_HP1.Ctrl.Id);
  M.Rec_Count = 0;
  H.SetIdle(M);
}

void TKavoHistoryProcessScreen::HP_RzComboBox_DBChange() {
  const QString db = DbText(M.RzComboBox_DB);
  // Page and search share the database choice; an empty box leaves both as they were.
  if (!db.isEmpty()) M.Hist_DB = Ctrl_HP1.Hist_DB = db[0];
  M.RzButton_Request->setEnabled(true);
}

void TKavoHistoryProcessScreen::HP_RzCheckBox_ProcExistsClick() {
  HP_RzComboBox_ProcName->setVisible(HP_RzCheckBox_ProcExists->isChecked());
  M.RzButton_Request->setEnabled(true);
}

// Opens the process page at a time given by another screen, creating the grid first because the
// clear does nothing without it.
void TKavoHistoryProcessScreen::Switch_Page_To_HP(const QString& at) {
  if (!H.Lists->G_Hist_Lists_Loaded) return;
  TForm_KAVO& F = H.F;
  F.Change_Page(kHP.Page, 1);
  if (!Frame()) F.UT_KavoGrid_Create("HP");
  // The full clear unchecks the name search, so the connect click below takes the path for all
  // processes. It also resets the database, which is why that is set afterwards.
  Clear_Screen_HP(true);
  SetPickers(M, at);
  FollowChartDb(F, M.RzComboBox_DB);
  const QString db = DbText(M.RzComboBox_DB);
  if (!db.isEmpty()) M.Hist_DB = db[0];
  HP_RzButton_ConnectClick();
}

void TKavoHistoryProcessScreen::Enter(int) {
  if (!Frame()) H.F.UT_KavoGrid_Create("HP");
}

// Drops the page request and the search, so neither can answer into a page that is no longer
// shown.
void TKavoHistoryProcessScreen::Leave(int) {
  TKavoMsgCtrl& mc = H.F.Session().MsgCtrl();
  mc.UT_MsgCtrl_Delete(H.F.CtrlOf("HP").Id);
  mc.UT_MsgCtrl_Delete(Ctrl_HP1.Ctrl.Id);
  M.RzPanel_Config->hide();
}

// Asks for the page with the start, direction and database already in M; the pickers are not read
// again.
void TKavoHistoryProcessScreen::Request(const QString&) { Request_HP(); }

void TKavoHistoryProcessScreen::Clear(const QString&, const QStringList& args) {
  Clear_Screen_HP(args.value(0) == "1");
}

// The time is the only argument used. If it is missing or unreadable, the pickers keep their
// values and the page is requested from those.
void TKavoHistoryProcessScreen::DrillDown(const QString& member, const QStringList& args) {
  if (member == "Switch_Page_To_HP") Switch_Page_To_HP(args.value(0));
}
