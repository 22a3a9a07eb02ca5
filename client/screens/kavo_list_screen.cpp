// The list screen: the pattern that every list screen of the Files, Processes,
// SQL/MP and alarm pages follows.
#include "client/screens/kavo_list_screen.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QEvent>
#include <QHash>
#include <QPixmap>
#include <QDateTime>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <algorithm>

#include "client/grid/kavo_frame.h"
#include "client/main/kavo_form.h"
#include "client/net/kavo_msgctrl.h"
#include "client/net/kavo_wire.h"
#include "client/views/kavo_views.h"
#include "server/wire/layouts/wire_layouts.h"

// Drives list screens that differ only in their KavoListScreenDef and in optional hooks. A press
// on Request runs PrepareRequest, which copies the controls into fields; Request then registers
// Process as the reply callback and sends the message made from those fields. Process stores the
// rows block by block, and the end block has them drawn. Rows live either in the grid's own
// dataset or in the views' records under Def.Code, and DatasetMode picks the same store for
// saving, drawing and clearing. The free display helpers save, freeze and restore a grid around a
// redraw.
int TKavoListScreen::Popup_Row = 0;

// The menu owns the new action, so the caller need not delete it.
QAction* KavoMenuItem(TForm_KAVO& form, QMenu* menu, const QString& name, const QString& caption) {
  QAction* a = menu->addAction(caption);
  a->setObjectName(name);
  form.RegisterControl(a);
  return a;
}

void KavoCopyPanelToClipboard(QWidget* panel) {
  if (!panel) return;
  QWidget* win = panel->window();
  // The picture starts as the window's own pixels in the panel's rectangle, and the panel is then
  // painted over them.
  QPixmap pm = win->grab(QRect(panel->mapTo(win, QPoint(0, 0)), panel->size()));
  {
    // The inner block ends the painter before the pixmap is read for the clipboard.
    QPainter painter(&pm);
    panel->render(&painter);
  }
  QApplication::clipboard()->setImage(pm.toImage().convertToFormat(QImage::Format_RGB888));
}

namespace {

// The grid's horizontal scroll when a first block emptied the row dataset,
// until the display puts it back.
const char kLeftBeforeClear[] = "kavoLeftBeforeClear";
const char kStatusHint[] = "This section will display detail about any error that occurs on this page";

}  // namespace

// Escaping comes before the line breaks are put in, or the break tags would be escaped as well.
// The pre style keeps runs of spaces and stops the tip from wrapping. Empty text stays empty, so
// that no blank tip appears.
QString KavoPlainTip(const QString& text) {
  if (text.isEmpty()) return text;
  return "<p style='white-space:pre'>" + text.toHtmlEscaped().replace("\n", "<br>") + "</p>";
}

TKavoListScreen::TKavoListScreen(const KavoListScreenDef& def, TForm_KAVO& form, QObject* parent)
    : QObject(parent), Def(def), F(form) {
  setObjectName(QString(def.Code) + "_Screen");
}

Ctrl_def& TKavoListScreen::Ctrl() const { return F.CtrlOf(Def.Code); }

// Can be null before the frame has been made, which Request does on demand; callers test for it.
TFrKavoGrid* TKavoListScreen::Grid() const { return F.Views().Frame(Def.Code); }

void TKavoListScreen::Create() {
  const QString x = Def.Code;
  Page = F.GridHost(Def.TabSheet);
  // With no host for the tab sheet, the controls go on the form itself.
  if (!Page) Page = &F;
  auto place = [&](QWidget* w, const QString& name, int l, int t, int wd, int h) {
    w->setObjectName(x + "_" + name);
    w->setGeometry(l, t, wd, h);
    // The window's placeholder of the name goes; this control takes its place.
    F.ReplaceControl(w);
    return w;
  };
  const int top = 358;
  RzComboBox_Name = new QComboBox(Page);
  RzComboBox_Name->setEditable(true);
  RzComboBox_Name->setInsertPolicy(QComboBox::NoInsert);
  place(RzComboBox_Name, "RzComboBox_Name", 4, top, 230, 22);
  RzComboBox_Name->setToolTip(Def.ComboHint);
  if (Def.Wild) RzComboBox_Name->addItem(Def.NameDefault);
  RzComboBox_Name->setEditText(Def.NameDefault);
  RzButton_Name = new QPushButton(Def.NameButton, Page);
  // A name button wider than its design (a longer caption) moves the rest of the row along.
  const int name_w = std::max(70, RzButton_Name->sizeHint().width()), dx = name_w - 70;
  place(RzButton_Name, "RzButton_Name", 238, top, name_w, 22);
  RzButton_Connect = new QPushButton("Request", Page);
  place(RzButton_Connect, "RzButton_Connect", 312 + dx, top, 70, 22);
  RzButton_Connect->setToolTip("Start Requesting");
  RzPanel_Connect = new QLabel(Page);
  place(RzPanel_Connect, "RzPanel_Connect", 384 + dx, top, 14, 22);
  RzPanel_Connect->setAutoFillBackground(true);
  RzPanel_Connect->setToolTip("Dark Green = currently active / Maroon = currently not active");
  Panel_Out = new QLabel(Page);
  place(Panel_Out, "Panel_Out", 402 + dx, top, 14, 22);
  Panel_Out->setFrameShape(QFrame::Panel);
  Panel_Out->setToolTip("This will display green if any I/O are outstanding");
  Button_Clear = new QPushButton("Clear", Page);
  place(Button_Clear, "Button_Clear", 420 + dx, top, 54, 22);
  CheckBox_Rated = new QCheckBox("Rated Values", Page);
  place(CheckBox_Rated, "CheckBox_Rated", 478 + dx, top, 100, 22);
  CheckBox_Rated->setChecked(true);
  // Without this option CheckBox_Option stays null, which is why PrepareRequest tests the pointer
  // before reading it.
  if (Def.Option) {
    CheckBox_Option = new QCheckBox("Volume", Page);
    place(CheckBox_Option, "CheckBox_VolumeView", 580 + dx, top, 70, 22);
    CheckBox_Option->setToolTip(
        "This consolidated view combines the values from each Disk Path into a Total Single entry");
  }
  Button_Config = new QPushButton("Config", Page);
  place(Button_Config, "Button_Config", 652 + dx, top, 60, 22);
  Panel_Status = new QLabel(Page);
  place(Panel_Status, "Panel_Status", 4, top + 26, 760, 20);
  // Replies bring text into this label; as plain text, characters such as angle brackets show as
  // they are.
  Panel_Status->setTextFormat(Qt::PlainText);
  Panel_Status->setFrameShape(QFrame::Panel);
  Panel_Status->setFrameShadow(QFrame::Sunken);
  Panel_Status->setToolTip(kStatusHint);

  RzPanel_Config = new QFrame(Page);
  place(RzPanel_Config, "RzPanel_Config", 420, 200, 300, 96);
  RzPanel_Config->setFrameShape(QFrame::Panel);
  RzPanel_Config->setAutoFillBackground(true);
  auto* cap = new QLabel(Def.ConfigCaption, RzPanel_Config);
  cap->setGeometry(6, 4, 240, 18);
  RzCheckBox_AllRecs = new QCheckBox("Display All records", RzPanel_Config);
  RzCheckBox_AllRecs->setToolTip(
      "When checked will show all records (even Idle records)\n\nNote: This item can only be changed before the "
      "request is started");
  place(RzCheckBox_AllRecs, "RzCheckBox_AllRecs", 10, 30, 200, 22);
  RzButton_Exit = new QPushButton("X", RzPanel_Config);
  place(RzButton_Exit, "RzButton_Exit", 272, 2, 24, 20);
  RzButton_Close = new QPushButton("Close", RzPanel_Config);
  place(RzButton_Close, "RzButton_Close", 220, 66, 70, 24);
  RzPanel_Config->hide();

  F.RegisterControl(this);  // "<code>_Screen": its counts for the automation hook
  PopupMenu = new QMenu(Page);
  PopupMenu->setObjectName(x + "_PopupMenu");
  F.RegisterControl(PopupMenu);

  connect(RzButton_Connect, &QPushButton::clicked, this, [this] { RzButton_ConnectClick(); });
  // A label has no clicked signal, so eventFilter turns a press on it into a press on Request.
  RzPanel_Connect->installEventFilter(this);
  connect(Button_Clear, &QPushButton::clicked, this, [this] { Button_ClearClick(); });
  // Program changes of the box run the handler as a click does.
  connect(CheckBox_Rated, &QCheckBox::toggled, this, [this] { CheckBox_RatedClick(); });
  connect(Button_Config, &QPushButton::clicked, this, [this] { Button_ConfigClick(); });
  connect(RzButton_Exit, &QPushButton::clicked, this, [this] { RzButton_ExitClick(); });
  connect(RzButton_Close, &QPushButton::clicked, this, [this] { RzButton_ExitClick(); });
  connect(RzButton_Name, &QPushButton::clicked, this, [this] { RzButton_NameClick(); });
  // The grid may be made later or exist already. Both cases lead to WireGrid, and wired_ lets only
  // the first take effect.
  F.OnGridCreated(x, [this](TFrKavoGrid* frame) { WireGrid(frame); });
  if (TFrKavoGrid* g = Grid()) WireGrid(g);
  Connect_Button_State(0);
}

void TKavoListScreen::WireGrid(TFrKavoGrid* frame) {
  if (!frame || wired_) return;
  wired_ = true;
  frame->OnMouseDown = [this](TFrKavoGrid*, Qt::MouseButton b, Qt::MouseButtons, int x, int y) {
    KavoGridGridMouseDown(b, x, y);
  };
  frame->OnMouseMove = [this](TFrKavoGrid*, Qt::MouseButtons, int x, int y) { KavoGridGridMouseMove(x, y); };
  // The handler already set runs first and its text is then converted, except in row 0. Wiring a
  // second time would wrap this handler in itself and escape the hint twice.
  auto prev = frame->Grid->OnShowHintCell;
  frame->Grid->OnShowHintCell = [prev](TKavoGrid* g, int col, int row, QString& hint, bool& can) {
    if (prev) prev(g, col, row, hint, can);
    if (row > 0) hint = KavoPlainTip(hint);
  };
}

QString TKavoListScreen::NormaliseName(const QString& text) {
  QString n = text.trimmed();
  // Each pass takes one space after each sign, so two passes remove up to two: "$A+  $B" becomes
  // "$A+ $B" and then "$A+$B". Spaces before a sign stay.
  for (const char* sign : {"+", "-"})
    for (int pass = 0; pass < 2; ++pass) n.replace(QString(sign) + " ", sign);
  return n;
}

// Copies what the controls hold now into Name, Option and All_Recs. BuildRequest reads the name
// and the all-records choice from these fields, so later edits in the boxes do not alter a request
// until this runs again.
void TKavoListScreen::PrepareRequest() {
  // 1, 2.
  QString t = RzComboBox_Name->currentText().trimmed();
  // An empty box or a lone star asks for everything; the box then shows the pattern too, and that
  // text is what step 6 saves.
  if (t.isEmpty() || t == "*") {
    RzComboBox_Name->setEditText(" $*");
    t = "$*";
  }
  Name = NormaliseName(t);
  // 3.
  if (TFrKavoGrid* g = Grid()) g->Grid->SetCellSetInUse(CheckBox_Rated->isChecked() ? 1 : 2);
  // 4.
  RzPanel_Config->hide();
  Text(Panel_Status, QString(), false);
  // 5.
  Option = CheckBox_Option && CheckBox_Option->isChecked();
  All_Recs = RzCheckBox_AllRecs->isChecked();
  // 6. The history keeps the text upper-cased; the request goes as typed.
  const QString typed = RzComboBox_Name->currentText();
  if (Def.Wild)
    F.UT_Save_Item_Wild(RzComboBox_Name, true);
  else
    F.UT_Save_Item_NoWild(RzComboBox_Name, true);
  RzComboBox_Name->setEditText(typed);
  // Runs last, so a hook can replace the values set above, for instance Name.
  if (AfterPrepare) AfterPrepare();
}

// Another way to set Name, for names that must start with a dollar sign or a backslash: "ABC"
// becomes "$ABC" in the box and in Name, while "$ABC" is left alone. When everything is asked for,
// the box shows the given text but Name is "$*".
void TKavoListScreen::PatternName(const QString& shown_all) {
  QString t = RzComboBox_Name->currentText().trimmed();
  if (t.isEmpty() || t == "*" || t == "$*") {
    RzComboBox_Name->setEditText(shown_all);
    t = "$*";
  }
  if (!t.startsWith('$') && !t.startsWith('\\')) {
    t = "$" + t;
    RzComboBox_Name->setEditText(t);
  }
  Name = t;
}

void TKavoListScreen::RzButton_ConnectClick() {
  // The press may come from the coloured panel through eventFilter, not just from the button, so
  // the button's state is tested here. A refusal comes before PrepareRequest and leaves fields and
  // controls untouched.
  if (!RzButton_Connect->isEnabled()) return;
  if (RefuseRequest && RefuseRequest()) return;
  PrepareRequest();
  if (BeforeConnect) BeforeConnect();
  F.RzButton_ConnectClick(Ctrl(), [this] { Request(); }, [this](int s) { Connect_Button_State(s); });
}

// Fields are written over the blank message at fixed offsets, replacing as many bytes as they
// insert so that later offsets hold. The id takes up to 20 bytes from 45 and the name up to 400
// from 203; "$DATA" fills 203 to 207. RequestLength must leave room for these and for the hook's
// options before the last byte.
QByteArray TKavoListScreen::BuildRequest(const QString& id) const {
  const int len = Def.RequestLength;
  QByteArray m = UT_Init_Msg(len, Def.RequestCode);
  const QByteArray rid = id.toLatin1().left(20);
  m.replace(45, rid.size(), rid);
  m[200] = ' ';
  m[201] = '0';
  m[202] = All_Recs ? 'T' : 'F';
  const QByteArray name = Name.toLatin1().left(400);
  m.replace(203, name.size(), name);
  if (BodyOptions) BodyOptions(m);
  // Written after the hook, so the end mark in the last byte stands whatever the options put
  // there.
  m[len - 1] = '<';
  return m;
}

void TKavoListScreen::Request() {
  TKavoMsgCtrl& mc = F.Session().MsgCtrl();
  Ctrl_def& c = Ctrl();
  // Asking again replaces the earlier registration instead of adding a second one that would feed
  // the same grid.
  mc.UT_MsgCtrl_Delete(c.Id);
  // The new id must be stored before the message is built, as it travels in the request. An
  // interval of 0 is passed for screens that do not refresh.
  c.Id = mc.UT_MsgCtrl_Add(Panel_Out, Panel_Status, false, Def.Refresh ? F.Settings.RefreshMs : 0, false,
                           [this](const QByteArray& b) { Process(b); });
  // The frame has to exist before blocks arrive, because Process drops a block when there is no
  // grid.
  if (!Grid()) F.UT_KavoGrid_Create(Def.Code);
  ++Requests;
  mc.UT_MsgCtrl_Send_Msg(BuildRequest(c.Id));
}

// Handles one reply block; the order of the tests matters. An error block ends the request's
// active state, a text-only block changes just the status line, a first block empties the store,
// and an end block draws. Any block that gets past these is one row to save.
void TKavoListScreen::Process(const QByteArray& block) {
  // 1. The block as a record of the kind's size: cut or blank-filled.
  const QByteArray rec = UT_LoadLocalBuffer(block, Def.RecordSize);
  TFrKavoGrid* g = Grid();
  if (!g) return;
  // 2.
  if (rec[kavo::kHdrErrorIndicator] == '2') {
    g->CountsClear();
    Connect_Button_State(0);
    return;
  }
  // 3. A text-only block: its message, the grid as it is.
  // The Measure entity lists' status and row flag (every one of 320 to 325 has them there).
  static_assert(L321::ROW_FLAG.offset == L320::ROW_FLAG.offset && L325::ROW_FLAG.offset == L320::ROW_FLAG.offset &&
                L321::STATUS.offset == L320::STATUS.offset && L325::STATUS.offset == L320::STATUS.offset);
  // Tested before the first-block step, so a message block cannot empty the list even if it is
  // also marked as a first response.
  if (Def.TextOnly && rec[L320::ROW_FLAG.offset] == 'F') {
    Text(Panel_Status,
         " " + QString::fromLatin1(rec.mid(L320::STATUS.offset, L320::STATUS.width)).trimmed() +
             (StatusNote ? StatusNote() : QString()),
         false);
    return;
  }
  // 4.
  const bool dataset = g->Grid->DatasetMode;
  // Old rows go when a new answer begins, not when it is asked for, so a refreshed list is
  // replaced rather than appended to.
  if (rec[kavo::kHdrFirstResponse] == 'T') {
    g->CountsCollecting();
    if (dataset) {
      // Emptying the row dataset narrows the columns and loses the left
      // column: the display puts back the one shown now.
      setProperty(kLeftBeforeClear, g->Grid->horizontalScrollBar()->value());
      g->ClearmData();
    }
    else
      F.Views().Rec_Clear(Def.Code);
  }
  // 5.
  if (rec[kavo::kHdrFlagStream] == '2') {
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(F.Session().UT_TandemTime());
    Text(Panel_Status, " data collected " + now.toString("yyyy/MM/dd hh:mm:ss"), false);
    // In dataset mode both the loaded rows and RecordsAvailable must be zero or less before "none
    // found" is reported.
    const bool none = dataset ? g->Grid->mData()->RecordCount() <= 0 && g->RecordsAvailable <= 0
                              : F.Views().Rec_Count(Def.Code) <= 0;
    if (none) g->CountsNoneFound();
    Display_KavoGrid();
    // A screen without refresh is finished after one answer; a refreshing one stays connected for
    // the next.
    if (!Def.Refresh) Connect_Button_State(0);
    if (AfterEndBlock) AfterEndBlock();
    return;
  }
  // 6.
  F.Views().UT_KavoGrid_SaveRecord(g, rec);
}

// Opens a redraw: remembers the cursor and which side panels are open, hides them and stops
// painting. The caller fills in Left itself, before clearing the grid, and must finish with
// KavoDisplayEnd, or the grid stays frozen under a wait cursor.
KavoDisplayState KavoDisplayBegin(TFrKavoGrid* frame) {
  TKavoGrid* g = frame->Grid;
  KavoDisplayState st;
  st.Cursor = g->viewport()->cursor();
  g->viewport()->setCursor(Qt::WaitCursor);
  st.Sort = frame->SortFilter_Panel->isVisible();
  st.Tools = frame->Tool_Panel->isVisible();
  frame->HideSortFilter();
  frame->HideTools();
  g->setUpdatesEnabled(false);
  return st;
}

void KavoDisplayEnd(TFrKavoGrid* frame, const KavoDisplayState& st) {
  TKavoGrid* g = frame->Grid;
  // The scroll range follows the fitted widths now, not at the next pass of
  // the event loop, so the left column can be put back.
  g->doItemsLayout();
  g->horizontalScrollBar()->setValue(st.Left);
  g->SetSelectedCellColor(g->GetFilterInUse(0) ? clBtnHighlight : clBtnFace);
  g->clearSelection();
  g->viewport()->setCursor(st.Cursor);
  // Painting comes back on last, so the new layout, scroll position and colours appear together.
  g->setUpdatesEnabled(true);
  g->viewport()->update();
}

// Fills the grid from a numbered record source, keeping at least min_rows data rows. With 1 fixed
// row, 3 records and a minimum of 20 the grid gets 21 rows, the records go to rows 1 to 3 and the
// rest receive no data.
void KavoLoadRecordRows(TKavoGrid* g, int count, const std::function<QByteArray(int)>& rec, int size, int min_rows) {
  g->SetRowCount(g->FixedRows() + std::max(count, min_rows));
  for (int i = 0; i < count; ++i) g->OnLoadRow(g, g->FixedRows() + i, rec(i), size);
  g->AdjustColumnWides();
  g->AdjustRowHeights();
  g->UpdateSortFilter();
  // A list shorter than before: back to the first data row.
  if (g->rowAt(0) + 1 > count) g->verticalScrollBar()->setValue(0);
}

// Kept apart from KavoDisplayEnd so the caller can enable its buttons first; only panels open
// before the redraw return.
void KavoShowPanelsAgain(TFrKavoGrid* frame, const KavoDisplayState& st) {
  if (st.Sort) frame->SortFilter_Panel->show();
  if (st.Tools) frame->Tool_Panel->show();
}

void TKavoListScreen::Display_KavoGrid() {
  TFrKavoGrid* frame = Grid();
  auto enable = [this](bool on) {
    Button_Clear->setEnabled(on);
    RzButton_Connect->setEnabled(on);
    RzPanel_Connect->setEnabled(on);
  };
  if (frame && !frame->Grid->DatasetMode) {
    Display_KavoGrid_Records(enable);
    return;
  }
  if (!frame || frame->RecordsAvailable <= 0) {
    // Even with nothing to draw, the controls are enabled, the display counted and the signal
    // sent, so a listener still learns that the answer is done.
    enable(true);
    ++Displays;
    emit DisplayDone();
    return;
  }
  TKavoGrid* g = frame->Grid;
  // 2. Nothing of the screen can restart or clear it meanwhile; no window
  // messages are let through here.
  enable(false);
  KavoDisplayState st = KavoDisplayBegin(frame);
  // 3.
  if (frame->ScrollBar) {
    // Moving the bar back to its start would otherwise signal a page change in the middle of the
    // redraw; the first page is loaded explicitly below.
    QSignalBlocker block(frame->ScrollBar);
    frame->ScrollBar->setValue(frame->ScrollBar->minimum());
  }
  g->UpdateSortFilter();
  // The position saved by Process wins over the present one, which the emptied dataset may have
  // lost. It is used once and then dropped, so a later redraw reads the live scroll bar. This has
  // to come before Grid_ClearData.
  const QVariant kept = property(kLeftBeforeClear);
  st.Left = kept.isValid() ? kept.toInt() : g->horizontalScrollBar()->value();
  setProperty(kLeftBeforeClear, QVariant());
  frame->Grid_ClearData();
  g->setUpdatesEnabled(false);  // the sort and the clear draw again when they end
  // 4. One page of records; the scroll bar pages through the rest.
  if (g->PageRows < g->FixedRows() + 1) g->PageRows = std::max(g->FixedRows() + 1, g->height() / 18);
  frame->RefillPage(1);
  // 5.
  g->AdjustColumnWides();
  g->AdjustRowHeights();
  KavoDisplayEnd(frame, st);
  // 6.
  enable(true);
  KavoShowPanelsAgain(frame, st);
  ++Displays;
  emit DisplayDone();
}

// The same course for rows kept in the views' records: all of them are loaded at once, without
// paging, and Left comes straight from the scroll bar before the clear.
void TKavoListScreen::Display_KavoGrid_Records(const std::function<void(bool)>& enable) {
  TFrKavoGrid* frame = Grid();
  TKavoGrid* g = frame->Grid;
  const int count = F.Views().Rec_Count(Def.Code);
  if (count <= 0) {
    enable(true);
    ++Displays;
    emit DisplayDone();
    return;
  }
  enable(false);
  KavoDisplayState st = KavoDisplayBegin(frame);
  st.Left = g->horizontalScrollBar()->value();
  frame->Grid_ClearData();
  g->setUpdatesEnabled(false);  // the clear draws again when it ends
  KavoLoadRecordRows(g, count, [this](int i) { return F.Views().Rec(Def.Code, i); }, Def.RecordSize);
  KavoDisplayEnd(frame, st);
  enable(true);
  KavoShowPanelsAgain(frame, st);
  ++Displays;
  emit DisplayDone();
}

// Puts the screen back to its starting state. The registration is deleted before the rows, so that
// a block still under way does not fill the list again.
void TKavoListScreen::Clear_Screen() {
  TFrKavoGrid* g = Grid();
  if (!g) return;
  if (OnClearStart) OnClearStart();
  F.Session().MsgCtrl().UT_MsgCtrl_Delete(Ctrl().Id);
  g->Grid_Reset();
  if (g->Grid->DatasetMode)
    g->ClearmData();
  else
    F.Views().Rec_Clear(Def.Code);
  // If this changes the tick, the toggled signal runs CheckBox_RatedClick, so the grid's cell set
  // follows.
  CheckBox_Rated->setChecked(!F.Settings.NonRated);
  RzCheckBox_AllRecs->setChecked(false);
  Panel_Out->setAutoFillBackground(false);
  Panel_Out->setPalette(QPalette());
  Text(Panel_Status, QString(), false);
  RzComboBox_Name->setEditText(Def.NameDefault);
  if (HideNameEditor) HideNameEditor();
  Connect_Button_State(0);
  if (AfterClear) AfterClear();
}

void TKavoListScreen::Connect_Button_State(int state) { F.Connect_Button_State(Def.Code, state); }

void TKavoListScreen::Button_ClearClick() {
  // This hook belongs to the button alone; a direct call of Clear_Screen does not run it.
  if (BeforeClearButton) BeforeClearButton();
  Clear_Screen();
}

void TKavoListScreen::Button_ConfigClick() {
  RzPanel_Config->raise();
  RzPanel_Config->setVisible(!RzPanel_Config->isVisible());
}

void TKavoListScreen::RzButton_ExitClick() { RzPanel_Config->hide(); }

void TKavoListScreen::CheckBox_RatedClick() {
  TFrKavoGrid* g = Grid();
  if (!g) return;
  // Set 1 holds the rated values and set 2 the others, as in PrepareRequest. Switching sends no
  // new request.
  g->Grid->SetCellSetInUse(CheckBox_Rated->isChecked() ? 1 : 2);
  if (AfterRated) AfterRated();
}

void TKavoListScreen::RzButton_NameClick() {
  if (OpenNameEditor) OpenNameEditor(*this);
}

// Takes a column id, not a position on screen, so it still finds its column after columns have
// been moved. Header rows, and ids or rows out of range, give an empty string.
QString TKavoListScreen::CellText(int row, int id) const {
  TFrKavoGrid* f = Grid();
  if (!f || row < f->Grid->FixedRows() || row >= f->Grid->RowCount()) return QString();
  const int col = f->Grid->OrigCol(id);
  if (col < 0 || col >= f->Grid->ColCount()) return QString();
  return f->Grid->Cells(col, row).trimmed();
}

namespace {
// The column id shown in visual column col.
int IdAt(TKavoGrid* g, int col) {
  // The inverse of OrigCol, found by search: if OrigCol(4) is 2, then column 2 gives id 4. A
  // column that no id maps to is returned unchanged.
  for (int id = 0; id < g->ColCount(); ++id)
    if (g->OrigCol(id) == col) return id;
  return col;
}
}  // namespace

void TKavoListScreen::KavoGridGridMouseMove(int x, int y) {
  TFrKavoGrid* f = Grid();
  if (!f) return;
  TKavoGrid* g = f->Grid;
  const QPoint cell = f->CellAt(x, y);
  if (cell.y() < g->FixedRows() || cell.x() < 0) return;
  const int row = cell.y(), id = IdAt(g, cell.x());
  const QString name = CellText(row, HintNameCol);
  if (name.isEmpty()) return;
  const KavoCellRule* rule = nullptr;
  // A rule for the very column goes before a general one with Col -1. Neither loop stops at a
  // match, so among equal rules the last one counts.
  for (const KavoCellRule& r : HintRules)
    if (r.Col == id) rule = &r;
  if (!rule)
    for (const KavoCellRule& r : HintRules)
      if (r.Col == -1) rule = &r;
  // A rule that names its own cell (%C) holds only over a cell with text.
  const QString own = CellText(row, id);
  if (rule && own.isEmpty() && QString(rule->Hint).contains("%C")) rule = nullptr;
  g->viewport()->setCursor(KavoHandCursor(rule ? rule->Cursor : ""));
  g->setProperty("kavoCursor", rule ? rule->Cursor : "");
  if (!rule) return;
  // The marks are filled from the row under the mouse: %N with the name, %O with column id 1 and
  // %C with the cell itself. "Show %N" over $DATA reads "Show $DATA".
  QString hint = QString(rule->Hint).replace("%N", name).replace("%O", CellText(row, 1)).replace("%C", own);
  g->SetHintCell(cell.x(), row, hint);
}

void TKavoListScreen::KavoGridGridMouseDown(Qt::MouseButton button, int x, int y) {
  TFrKavoGrid* f = Grid();
  if (!f) return;
  // Open pop-ups close on a press anywhere in the grid, including headers and blank cells that are
  // then ignored.
  F.UT_HidePopups();
  TKavoGrid* g = f->Grid;
  const QPoint cell = f->CellAt(x, y);
  if (cell.x() < 0 || cell.y() < g->FixedRows() || cell.y() >= g->RowCount()) return;
  if (g->Cells(cell.x(), cell.y()).trimmed().isEmpty()) return;
  // Row is set before the hook is called, so the hook can read other cells of the pressed row. It
  // receives the column's id, not its place on screen.
  Row = cell.y();
  if (OnCellPress) OnCellPress(button, IdAt(g, cell.x()), Row);
}

bool TKavoListScreen::eventFilter(QObject* o, QEvent* e) {
  // The panel is disabled while the grid is being redrawn, and a press on it then starts nothing.
  if (o == RzPanel_Connect && e->type() == QEvent::MouseButtonPress && RzPanel_Connect->isEnabled()) {
    RzButton_ConnectClick();
    return true;
  }
  return QObject::eventFilter(o, e);
}

void TKavoListScreen::Text(QLabel* panel, const QString& text, bool error) { KavoStatusText(panel, text, error); }

void KavoStatusText(QLabel* panel, const QString& text, bool error) {
  QPalette pal = panel->palette();
  // Ordinary text takes the default colour again, so the red of an earlier error does not stay.
  // The tip repeats the whole text, which helps when it is longer than the label.
  pal.setColor(QPalette::WindowText, error ? QColor(Qt::red) : QPalette().color(QPalette::WindowText));
  panel->setPalette(pal);
  panel->setText(text);
  panel->setToolTip(text.trimmed().isEmpty() ? QString(kStatusHint) : kStatusHint + QString("\n\n") + text.trimmed());
}
