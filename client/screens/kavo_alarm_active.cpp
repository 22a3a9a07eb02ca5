// The Alarms page's active alarms and alarm list: their grids, the indicator
// icon and caption colour, the mouse and pop-up menus, and the temporary turn-off.
#include "client/screens/kavo_alarms.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimeEdit>

#include "client/grid/kavo_frame.h"
#include "client/grid/kavo_memdata.h"
#include "client/net/kavo_lib.h"
#include "client/net/kavo_msgctrl.h"
#include "client/net/kavo_wire.h"
#include "client/views/kavo_kinds.h"
#include "client/views/kavo_views.h"
#include "client/screens/kavo_alarm_fields.h"
#include "server/wire/layouts/wire_layouts.h"

using namespace kavo_alarm_fields;

// ------------------------------------------------------------ active alarms

TFrKavoGrid* TKavoAlarmsScreen::AA_KavoGrid() const { return views_ ? views_->Frame("AA") : nullptr; }
// Looked up on each call and not kept. It gives null without views_, so callers test the result
// before using Grid.
TFrKavoGrid* TKavoAlarmsScreen::AL_KavoGrid() const { return views_ ? views_->Frame("AL") : nullptr; }

// Can be called repeatedly: an existing frame is returned untouched, and a new one is wired and
// given its default filter and sort once. Null means there are no views or the creation failed,
// and Process_AA then drops the block.
TFrKavoGrid* TKavoAlarmsScreen::UT_KavoGrid_AA_Create() {
  if (TFrKavoGrid* f = AA_KavoGrid()) return f;
  if (!views_) return nullptr;
  TFrKavoGrid* f = views_->UT_KavoGrid_Create("AA");
  if (!f) return nullptr;
  WireGrid(f);
  Clear_Screen_AA();
  return f;
}

// Picks the handler by the frame's object name, read once here and captured by value. The handlers
// work in columns and rows, so the pixel position goes through CellAt first.
void TKavoAlarmsScreen::WireGrid(TFrKavoGrid* frame) {
  const bool aa = frame->objectName() == "AA_KavoGrid";
  frame->OnMouseDown = [this, aa](TFrKavoGrid* g, Qt::MouseButton b, Qt::MouseButtons, int x, int y) {
    const QPoint cell = g->CellAt(x, y);
    if (aa) AA_KavoGridGridMouseDown(b, cell.x(), cell.y());
    else AL_KavoGridGridMouseDown(b, cell.x(), cell.y());
  };
}

// Clears before asking, so the rows that arrive fill an empty grid. Clearing also deletes the
// message control of the previous request, which has to happen before Request_AA starts a new one.
void TKavoAlarmsScreen::Request_Alarm_Active() {
  if (!Alarms_Enabled) return;
  Clear_Screen_AA();
  Request_AA();
}

void TKavoAlarmsScreen::Request_AA() {
  if (!Alarms_Enabled) return;
  QByteArray msg = UT_Init_Msg(282, 408);
  // The mark goes in the last byte, so its index follows the length: 282 gives 281 here, and 292
  // gives 291 in Request_AA_Alter.
  msg[281] = '<';
  Send(Ctrl_AA, 408, msg, nullptr, nullptr, &TKavoAlarmsScreen::Process_AA);
}

// Uses a control of its own, so clearing the alarm grid, which deletes the one in Ctrl_AA, does
// not touch a counts request.
void TKavoAlarmsScreen::Request_AA_Counts() {
  if (!Alarms_Enabled) return;
  QByteArray msg = UT_Init_Msg(282, 412);
  msg[281] = '<';
  Send(Ctrl_AA_Counts, 412, msg, nullptr, nullptr, &TKavoAlarmsScreen::Process_Alarm_Active_Counts);
}

// Applies one block to the grid. The row is found by ALARM_KEY, and the operation byte adds or
// updates it ('0'), removes it ('1') or empties the grid ('2'). Durations, sizes, sort and filter
// are then brought up to date whatever the operation was.
void TKavoAlarmsScreen::Process_AA(const QByteArray& block) {
  using namespace L408;
  const QByteArray rec = UT_LoadLocalBuffer(block, LENGTH);
  // Leaves before the grid is created, so an error reply or a block with stream flag '2' changes
  // nothing on the page.
  if (rec[kavo::kHdrErrorIndicator] == '2' || rec[kavo::kHdrErrorIndicator] == '3' || rec[kavo::kHdrFlagStream] == '2') return;
  TFrKavoGrid* f = UT_KavoGrid_AA_Create();
  if (!f) return;
  TKavoGrid* g = f->Grid;
  // Painting stays off until the end of the method, so the steps between do not flicker. A return
  // added in between would leave the grid frozen.
  g->setUpdatesEnabled(false);
  const QString key = QString::fromLatin1(Field(rec, ALARM_KEY.offset, ALARM_KEY.width));
  switch (rec[OPERATION.offset]) {
    case '0': {
      // The old severity and mark must be read before the update, which replaces the row's
      // contents and may move it.
      const int before = g->IdRowGetRow(key);
      const QString sev = before >= 0 ? g->Cells(0, before).left(1) : QString();
      const QString mark = before >= 0 ? g->Cells(8, before) : QString();
      g->IdRowUpdateCreate(key, rec, LENGTH);
      // A sorted grid puts an updated row in again: its mark is carried over.
      const int r = g->IdRowGetRow(key);
      // Column 8 marks rows as new. A row gets "T" when it is first added or when the first
      // character of column 0 changes; otherwise it keeps its mark. A row going from "1" to "3"
      // becomes "T", while one staying at "1" with mark "F" stays "F".
      if (r >= 0) g->SetCellSetOne(8, r, before < 0 || g->Cells(0, r).left(1) != sev ? QStringLiteral("T") : mark);
      break;
    }
    case '1':
      if (g->IdRowGetRow(key) < 0 && StatusLog) StatusLog(" Active alarm remove for unknown key " + key.trimmed());
      g->IdRowDelete(key);
      break;
    case '2': g->ClearData(); break;
    default:
      if (StatusLog) StatusLog(" Active alarm block with unknown operation ignored");
      break;
  }
  // Runs before the columns are sized, because it writes the duration texts in columns 4 and 6.
  // With page 79 showing it also turns a mark just set to "T" back to "F".
  UT_Set_Alarm_Durations();
  g->AdjustColWidths();
  // Follows AdjustColWidths so that the fixed width is the one that stands for column 0.
  g->SetColWidths(0, QFontMetrics(g->font()).horizontalAdvance("SS"));
  g->AdjustRowHeights();
  g->UpdateSortFilter();
  g->setUpdatesEnabled(true);
  g->viewport()->update();
}

// Fills column 4 from the time in column 1, and column 6 from the time in column 5. Both are
// measured against TandemNow, the monitored system's clock, so a workstation clock that is off
// does not distort them.
void TKavoAlarmsScreen::UT_Set_Alarm_Durations() {
  TFrKavoGrid* f = AA_KavoGrid();
  if (!f) return;
  TKavoGrid* g = f->Grid;
  const QDateTime now = TandemNow();
  const auto since = [&](const QString& text) {
    const QDateTime t = LB_ConvertDateTime(text);
    // The absolute value lets one helper serve past and future times: at 12:00:00, a start of
    // 11:58:30 gives 90 seconds and an off-until time of 13:00:00 gives 3600. A text that does not
    // read as a date counts as 0.
    const qint64 s = t.isValid() ? std::llabs(t.secsTo(now)) : 0;
    return LB_SecondsToShortText(double(s));
  };
  for (int r = 1; r < g->RowCount(); ++r) {
    // Gives the text of column 0 the colour of its cell, so it blends in while the value stays
    // available for sorting and for the severity comparison in Process_AA.
    g->GetFontCellOrig(0, r).SetColor(g->GetColorCell(0, r));
    if (!g->Cells(1, r).trimmed().isEmpty()) g->SetCellSetOne(4, r, since(g->Cells(1, r)));
    if (!g->Cells(5, r).trimmed().isEmpty()) g->SetCellSetOne(6, r, since(g->Cells(5, r)));
  }
  // Page 79 is the one UT_Set_Alarm_State jumps to. While it is showing, its rows count as seen.
  if (CurrentPage() == 79) AA_Mark_New_Records();
}

// Clears the new marks. UT_Set_Alarm_State looks for a "T" before jumping to the page, so rows
// cleared here do not cause another jump.
void TKavoAlarmsScreen::AA_Mark_New_Records() {
  TFrKavoGrid* f = AA_KavoGrid();
  if (!f) return;
  TKavoGrid* g = f->Grid;
  for (int r = 1; r < g->RowCount(); ++r)
    if (!g->Cells(1, r).trimmed().isEmpty()) g->SetCellSetOne(8, r, "F");
}

// An error reply is dropped before Alarm_Counts changes, so the last good counts and the icon stay
// in place.
void TKavoAlarmsScreen::Process_Alarm_Active_Counts(const QByteArray& block) {
  const QByteArray rec = UT_LoadLocalBuffer(block, L412::LENGTH);
  if (rec[kavo::kHdrErrorIndicator] == '2' || rec[kavo::kHdrErrorIndicator] == '3') return;
  Alarm_Counts = rec;
  UT_Set_Alarm_State(true);
}

// The index is used unchecked, so callers must keep it within Main_ImageList_Alarms: 0 for no
// alarm, 1 to 3 for the alarm states.
void TKavoAlarmsScreen::ShowIcon(int index) {
  ShownIcon = index;
  const QIcon& icon = Main_ImageList_Alarms[size_t(index)];
  QApplication::setWindowIcon(icon);
  if (SetWindowIcon) SetWindowIcon(icon);
}

// The colour is remembered even without a panel, because the blink step compares caption_ with
// black to decide which half of the cycle comes next.
void TKavoAlarmsScreen::SetCaptionColor(const QColor& c) {
  caption_ = c;
  if (Main_Panel_Picture)
    Main_Panel_Picture->setStyleSheet(QString("background: black; color: %1;").arg(c.name()));
}

QColor TKavoAlarmsScreen::CaptionColor() const { return caption_; }

// Turns the counts into one state, an icon, a caption colour and a tooltip. Passing false throws
// the stored counts away and starts from zero, as does a buffer that is too short.
void TKavoAlarmsScreen::UT_Set_Alarm_State(bool flag) {
  using namespace L412;
  if (!flag || Alarm_Counts.size() < LENGTH) {
    Alarm_Counts = QByteArray(LENGTH, ' ');
    // Writes zeros over each occurrence of each counter, so the counts read below are all 0 and
    // the method takes the no-alarm path.
    for (const WIRE_FIELD& f : FIELDS)
      for (int i = 0; i < f.count; ++i) Alarm_Counts.replace(f.at(i), f.width, QByteArray(f.width, '0'));
  }
  const qint64 red = Count(Alarm_Counts, RED), yellow = Count(Alarm_Counts, YELLOW), screen = Count(Alarm_Counts, SCREEN);
  // TURNED_OFF is a repeated field, so its occurrences are added up. The sum appears in the
  // tooltip but does not affect the state: four alarms turned off and no others still give state
  // 0.
  qint64 off = 0;
  for (int i = 0; i < TURNED_OFF.count; ++i) off += Count(Alarm_Counts, TURNED_OFF, i);
  const QString tail = "  Left-click to go to Alarms Active screen\r\n  Right-click for Lunch";
  if (red == 0 && yellow == 0 && screen == 0) {
    Alarm_State = 0;
    if (IconsTimer) IconsTimer(false);
    if (Main_Image_Greymarsh) Main_Image_Greymarsh->show();
    ShowIcon(0);
    if (Main_Panel_Picture) Main_Panel_Picture->setToolTip("Alarms have been detected\r\n" + tail);
    return;
  }
  // The most severe kind present wins, whatever the numbers: red 0, yellow 2 and screen 5 give
  // state 2.
  Alarm_State = red > 0 ? 3 : yellow > 0 ? 2 : 1;
  if (Main_Panel_Picture)
    Main_Panel_Picture->setToolTip("Alarms have been detected\r\n RED       = " + QString::number(red) +
                                   "\r\n YELLOW = " + QString::number(yellow) + "\r\n SCREEN = " +
                                   QString::number(screen) + "\r\n TURNED OFF = " + QString::number(off) +
                                   "\r\n\r\n" + tail);
  const QColor state_colour = Alarm_State == 1 ? Qt::white : Alarm_State == 2 ? Qt::yellow : Qt::red;
  // The user's setting decides how the state shows: 0 keeps the idle picture and icon, 1 shows a
  // steady colour and icon, 2 blinks, and 3 blinks and may also open the alarms page.
  switch (AlarmAction()) {
    case 0:
      if (IconsTimer) IconsTimer(false);
      if (Main_Image_Greymarsh) Main_Image_Greymarsh->show();
      ShowIcon(0);
      break;
    case 1:
      if (IconsTimer) IconsTimer(false);
      if (Main_Image_Greymarsh) Main_Image_Greymarsh->hide();
      SetCaptionColor(state_colour);
      ShowIcon(Alarm_State);
      break;
    case 2:
    case 3: {
      Alarm_Icon_Index = 2;
      if (IconsTimer) IconsTimer(true);
      if (Main_Image_Greymarsh) Main_Image_Greymarsh->hide();
      // Takes the first step at once, so the indicator changes without waiting for the timer's
      // first tick.
      Main_Timer_IconsTimer();
      if (AlarmAction() != 3 || !ChangePage) break;
      TFrKavoGrid* f = AA_KavoGrid();
      // Without a grid there are no marks to consult, so the page is opened. With one, a single
      // row marked "T" is enough, and the loop stops at the first.
      bool jump = !f;
      if (f)
        for (int r = 1; r < f->Grid->RowCount() && !jump; ++r) jump = f->Grid->Cells(8, r) == "T";
      if (jump) ChangePage(79);
      break;
    }
    default: break;
  }
}

// One blink step, run by the timer and directly when blinking starts. It moves to the next icon
// and switches the caption between black and the state's colour.
void TKavoAlarmsScreen::Main_Timer_IconsTimer() {
  if (blinking_) return;  // a step never runs inside another
  blinking_ = true;
  ShowIcon(Alarm_Icon_Index);
  // Alternates between two icons: after 2 comes 3, and the next increment reaches 4 and wraps back
  // to 2.
  if (++Alarm_Icon_Index >= 4) Alarm_Icon_Index = 2;
  QColor c = Qt::black;
  if (Alarm_State == 1) c = Qt::white;
  else if (Alarm_State == 2) c = Qt::yellow;
  else if (Alarm_State == 3) c = Qt::red;
  else if (Main_Image_Greymarsh) Main_Image_Greymarsh->show();
  // A caption that is not black turns black, including a colour left by the steady mode. In state
  // 0 both halves are black, so nothing blinks.
  SetCaptionColor(caption_ == QColor(Qt::black) ? c : QColor(Qt::black));
  blinking_ = false;
}

// Besides emptying the grid, this returns the user to the Display view and sorts by column 0,
// highest first. Filter and sort are applied after Grid_Reset so that they hold for the rows that
// come next.
void TKavoAlarmsScreen::Clear_Screen_AA() {
  TFrKavoGrid* f = AA_KavoGrid();
  if (!f) return;
  mc_.UT_MsgCtrl_Delete(Ctrl_AA.Req_Id);
  f->Grid_Reset();
  AA_SpeedButton_DisplayClick();
  f->SortDescending(0);
}

// Also clears the data behind the grid through ClearmData, then sorts by column 1, which holds the
// alarm name.
void TKavoAlarmsScreen::Clear_Screen_AL() {
  TFrKavoGrid* f = AL_KavoGrid();
  if (!f) return;
  f->Grid_Reset();
  f->ClearmData();
  f->SortAscending(1);
}

namespace {
// The character filter on "Alarm Off until": include passes filled cells, exclude blank ones.
void OffFilter(TKavoGrid* g, bool in_use, bool include) {
  g->SetSortFilterType(5, 3);
  g->SetFilterInUse(5, in_use);
  g->SetFilterInclude(5, include);
}
// The first argument is the chosen button and the other two go back to normal weight; their order
// does not matter.
void Bold(QPushButton* on, QPushButton* a, QPushButton* b) {
  for (QPushButton* x : {on, a, b}) {
    QFont fn = x->font();
    fn.setBold(x == on);
    x->setFont(fn);
  }
}
}  // namespace

// The display filter on column 5: blank rows only, all rows, or non-blank rows only.
void TKavoAlarmsScreen::AA_SpeedButton_DisplayClick() {
  // The button is marked before the grid is looked for, so the choice shows even when there is no
  // grid yet.
  Bold(AA_SpeedButton_Display, AA_SpeedButton_All, AA_SpeedButton_TempOff);
  TFrKavoGrid* f = AA_KavoGrid();
  if (!f) return;
  // The rows this view passes have no off-until time, and so no duration in column 6 either; these
  // columns are hidden here and shown again by the other two views.
  for (int c : {5, 6, 7}) f->Grid->SetHideCol(c, true);
  OffFilter(f->Grid, true, false);
  f->Grid_Filter_Display();
  f->Grid->AdjustColWidths();
  f->Grid->SetColWidths(0, 20);
}

void TKavoAlarmsScreen::AA_SpeedButton_AllClick() {
  Bold(AA_SpeedButton_All, AA_SpeedButton_Display, AA_SpeedButton_TempOff);
  TFrKavoGrid* f = AA_KavoGrid();
  if (!f) return;
  for (int c : {5, 6, 7}) f->Grid->SetHideCol(c, false);
  OffFilter(f->Grid, false, false);
  f->Grid_Filter_Display();
  f->Grid->AdjustColWidths();
  f->Grid->SetColWidths(0, 20);
}

void TKavoAlarmsScreen::AA_SpeedButton_TempOffClick() {
  Bold(AA_SpeedButton_TempOff, AA_SpeedButton_Display, AA_SpeedButton_All);
  TFrKavoGrid* f = AA_KavoGrid();
  if (!f) return;
  for (int c : {5, 6, 7}) f->Grid->SetHideCol(c, false);
  OffFilter(f->Grid, true, true);
  f->Grid_Filter_Display();
  f->Grid->AdjustColWidths();
  f->Grid->SetColWidths(0, 20);
}

// ------------------------------------------------------------ mouse and pop-ups

QString TKavoAlarmsScreen::AA_CellHint(int col, int row) const {
  TFrKavoGrid* f = AA_KavoGrid();
  // Row 0 is the heading, so hints start at row 1. The upper bound covers a position below the
  // last row.
  if (!f || row < 1 || row >= f->Grid->RowCount()) return QString();
  const QString name = f->Grid->Cells(2, row).trimmed();
  if (name.isEmpty()) return QString();
  if (col == 2)
    return "Alarm " + name + "\n\nLeft-click to display/change detail for this Alarm\nRight-click to display Action Menu";
  if (col == 3) return "Alarm Detail\n  " + f->Grid->Cells(9, row) + "\n  " + f->Grid->Cells(10, row);
  return QString();
}

QString TKavoAlarmsScreen::AL_CellHint(int col, int row) const {
  TFrKavoGrid* f = AL_KavoGrid();
  if (!f || row < 1 || row >= f->Grid->RowCount() || col != 1) return QString();
  const QString name = f->Grid->Cells(1, row).trimmed();
  if (name.isEmpty()) return QString();
  return "Alarm " + name + "\n\nLeft-click to display/change detail for this Alarm\nRight-click to display Action Menu";
}

// Opens a definition panel as if the user had picked the name and pressed its Display button. The
// name must be selected before the click, since the button's handler reads it from the box. A name
// not in the list gives index -1, which leaves the box without a selection. hide is a list of
// panel names separated by spaces.
void TKavoAlarmsScreen::OpenDefinition(const QString& panel, QComboBox* box, const QString& name,
                                       const char* button, const QString& hide) {
  if (ShowPanel) ShowPanel(panel);
  box->setCurrentIndex(box->findText(name, Qt::MatchExactly));
  if (ClickButton) ClickButton(button);
  if (HidePanels) HidePanels(hide);
}

void TKavoAlarmsScreen::AA_KavoGridGridMouseDown(Qt::MouseButton button, int col, int row) {
  TFrKavoGrid* f = AA_KavoGrid();
  if (!f || col < 0 || row < 1 || row >= f->Grid->RowCount()) return;
  if (f->Grid->Cells(col, row).trimmed().isEmpty()) return;
  const QString name = f->Grid->Cells(2, row).trimmed();
  // Kept for the menu handlers, which run later and get no row of their own. The alarm list uses
  // the same field, so it refers to whichever grid was clicked last.
  Popup_Row = row;
  if (col != 2) return;
  if (button == Qt::LeftButton) {
    AA_PopupItem_DisplayAlarmDefinitionClick();
  } else if (button == Qt::RightButton) {
    AA_PopupItem_DisplayAlarmDefinition->setText(name + " - Display Alarm Definition");
    AA_PopupItem_TemporaryTurnOFFAlarm->setText(name + " - Temporary Turn OFF Alarm");
    if (PopupAtMouse) PopupAtMouse(AA_PopupMenu);
  }
}

// Serves both the left click and the menu entry. The row is checked again because alarms can be
// removed while the menu is open.
void TKavoAlarmsScreen::AA_PopupItem_DisplayAlarmDefinitionClick() {
  TFrKavoGrid* f = AA_KavoGrid();
  if (!f || Popup_Row < 1 || Popup_Row >= f->Grid->RowCount()) return;
  OpenDefinition("AC_RzPanel_Alarm", AC_RzComboBox_Name, f->Grid->Cells(2, Popup_Row).trimmed(),
                 "AC_RzButton_Display", "AAC_RzPanel_AlarmAction AEL_RzPanel_EmailLoc AMT_RzPanel_MonitorTimes");
}

// Works like its counterpart for active alarms, but the alarm name is in column 1 here, and the
// menu also offers the monitor times and the action.
void TKavoAlarmsScreen::AL_KavoGridGridMouseDown(Qt::MouseButton button, int col, int row) {
  TFrKavoGrid* f = AL_KavoGrid();
  if (!f || col < 0 || row < 1 || row >= f->Grid->RowCount()) return;
  if (f->Grid->Cells(col, row).trimmed().isEmpty()) return;
  const QString name = f->Grid->Cells(1, row).trimmed();
  Popup_Row = row;
  if (col != 1) return;
  if (button == Qt::LeftButton) {
    AL_PopupItem_DisplayAlarmDefinitionClick();
  } else if (button == Qt::RightButton) {
    AL_PopupItem_DisplayAlarmDefinition->setText(name + " - Display Alarm Definition");
    AL_PopupItem_DisplayAlarmMonitorTimesDefinition->setText(name + " - Display Alarm Monitor Times Definition");
    AL_PopupItem_DisplayAlarmActionDefinition->setText(name + " - Display Alarm Action Definition");
    AL_PopupMenu->setDefaultAction(AL_PopupItem_DisplayAlarmDefinition);
    if (PopupAtMouse) PopupAtMouse(AL_PopupMenu);
  }
}

void TKavoAlarmsScreen::AL_PopupItem_DisplayAlarmDefinitionClick() {
  TFrKavoGrid* f = AL_KavoGrid();
  if (!f || Popup_Row < 1 || Popup_Row >= f->Grid->RowCount()) return;
  OpenDefinition("AC_RzPanel_Alarm", AC_RzComboBox_Name, f->Grid->Cells(1, Popup_Row).trimmed(),
                 "AC_RzButton_Display", "AAC_RzPanel_AlarmAction AEL_RzPanel_EmailLoc AMT_RzPanel_MonitorTimes");
}

// The name of the monitor times is taken from column 11 of the clicked row, not from the alarm
// name; the action handler below reads column 12 in the same way.
void TKavoAlarmsScreen::AL_PopupItem_DisplayAlarmMonitorTimesDefinitionClick() {
  TFrKavoGrid* f = AL_KavoGrid();
  if (!f || Popup_Row < 1 || Popup_Row >= f->Grid->RowCount()) return;
  OpenDefinition("AMT_RzPanel_MonitorTimes", AMT_RzComboBox_Name, f->Grid->Cells(11, Popup_Row).trimmed(),
                 "AMT_RzButton_Display", "AC_RzPanel_Alarm AAC_RzPanel_AlarmAction AEL_RzPanel_EmailLoc");
}

void TKavoAlarmsScreen::AL_PopupItem_DisplayAlarmActionDefinitionClick() {
  TFrKavoGrid* f = AL_KavoGrid();
  if (!f || Popup_Row < 1 || Popup_Row >= f->Grid->RowCount()) return;
  OpenDefinition("AAC_RzPanel_AlarmAction", AAC_RzComboBox_Name, f->Grid->Cells(12, Popup_Row).trimmed(),
                 "AAC_RzButton_Display", "AC_RzPanel_Alarm AMT_RzPanel_MonitorTimes AEL_RzPanel_EmailLoc");
}

// A Define button: its panel shown in front; only "Define Alarm" hides the
// alarm panel's four neighbours, the others leave the alarm panel under theirs.
void TKavoAlarmsScreen::AL_DefineClick(const QString& panel) {
  QStringList hide = {"AAC_RzPanel_AlarmAction", "AMT_RzPanel_MonitorTimes", "AEL_RzPanel_EmailLoc",
                      "AEG_RzPanel_EmailGroup"};
  // Keeps the requested panel from being hidden straight after it is shown. For
  // AMT_RzPanel_MonitorTimes three names remain; AC_RzPanel_Alarm is never in the list, so asking
  // for it hides all four.
  hide.removeAll(panel);
  if (ShowPanel) ShowPanel(panel);
  if (HidePanels) HidePanels(hide.join(' '));
}

// ------------------------------------------------------------ temporary turn-off

void TKavoAlarmsScreen::AA_PopupItem_TemporaryTurnOFFAlarmClick() {
  TFrKavoGrid* f = AA_KavoGrid();
  if (!f || Popup_Row < 1 || Popup_Row >= f->Grid->RowCount()) return;
  // setParent hides a widget and can reset its position, so move, raise and show have to come
  // after it.
  if (Alarm_TabSheet_Active) ATO_RzPanel_AlarmOff->setParent(Alarm_TabSheet_Active);
  ATO_RzPanel_AlarmOff->move(20, 20);
  ATO_RzRadioButton_Hours->setChecked(true);
  ATO_RzRadioButton_ThisOnly->setChecked(true);
  ATO_RzSpinEdit_Hours->setValue(1);
  // The pickers start one hour ahead on the monitored system's clock, matching the Hours value of
  // 1, so both ways of entering the time begin with the same moment.
  const QDateTime ahead = TandemNow().addSecs(3600);
  ATO_DateTimePicker_Date->setDate(ahead.date());
  ATO_DateTimePicker_Time->setTime(ahead.time());
  ATO_Panel_Status->clear();
  ATO_RzMemo->clear();
  // The key and time are copied to labels on the panel. The turn-off reads them from there, so it
  // still means the chosen alarm if the grid is re-sorted or updated meanwhile.
  ATO_Label_record_key->setText(f->Grid->GetRowID(Popup_Row));
  ATO_Label_alarm_datetime->setText(f->Grid->Cells(1, Popup_Row));
  ATO_RzPanel_AlarmName->setText(f->Grid->Cells(2, Popup_Row).trimmed());
  ATO_RzPanel_AlarmOff->raise();
  ATO_RzPanel_AlarmOff->show();
}

// Sets the pickers alone; while the Hours button is selected, the turn-off still goes by the
// number of hours.
void TKavoAlarmsScreen::ATO_Button_NowClick() {
  const QDateTime now = TandemNow();
  ATO_DateTimePicker_Date->setDate(now.date());
  ATO_DateTimePicker_Time->setTime(now.time());
}

void TKavoAlarmsScreen::ATO_RzButton_ExitClick() { ATO_RzPanel_AlarmOff->hide(); }

// Collects the alarm's key, its start stamp and the time to resume in Ctrl_AA_Alter, from which
// Request_AA_Alter builds the message.
void TKavoAlarmsScreen::ATO_RzButton_TurnOffClick() {
  Ctrl_AA_Alter.Alter_Key = ATO_Label_record_key->text();
  QString stamp = ATO_Label_alarm_datetime->text();
  stamp.remove('/').remove(':').remove(' ');
  // Makes a 20-digit stamp from the grid's text: "2026/01/05 10:20:30" becomes 20260105102030, and
  // six zeros fill the fraction.
  Ctrl_AA_Alter.Alter_Stamp = stamp + "000000";
  QDateTime resume;
  if (ATO_RzRadioButton_Hours->isChecked()) {
    // Hours count from the moment the button is pressed, not from when the panel was opened. The
    // 64-bit product keeps large values from overflowing.
    resume = TandemNow().addSecs(qint64(ATO_RzSpinEdit_Hours->value()) * 3600);
  } else {
    resume = LB_ConvertDateTime(ATO_DateTimePicker_Date->date().toString("yyyy/MM/dd") + " " +
                                ATO_DateTimePicker_Time->time().toString("HH:mm:ss"));
    // A picker text that does not read: the monitored system's time.
    if (!resume.isValid()) resume = TandemNow();
  }
  // Fourteen digits of date and time, three of milliseconds and three zeros make the 20 characters
  // the message field takes.
  Ctrl_AA_Alter.Alter_Resume = resume.toString("yyyyMMddHHmmsszzz") + "000";
  Request_AA_Alter();
}

void TKavoAlarmsScreen::Request_AA_Alter() {
  QByteArray msg = UT_Init_Msg(292, 413);
  // The three fields follow each other without gaps: the key takes 200 to 209, the alarm's stamp
  // 210 to 229 and the resume time 230 to 249.
  LB_StrPCopy(Ctrl_AA_Alter.Alter_Key.toLatin1(), msg, 200, 10);
  LB_StrPCopy(Ctrl_AA_Alter.Alter_Stamp.toLatin1(), msg, 210, 20);
  LB_StrPCopy(Ctrl_AA_Alter.Alter_Resume.toLatin1(), msg, 230, 20);
  msg[291] = '<';
  Send(Ctrl_AA_Alter, 413, msg, ATO_Panel_Out, ATO_Panel_Status, &TKavoAlarmsScreen::Process_Alarm_Active_Alter);
}

void TKavoAlarmsScreen::Process_Alarm_Active_Alter(const QByteArray& block) {
  const QByteArray rec = UT_LoadLocalBuffer(block, L413::LENGTH);
  // On an error the panel stays open with its entries, so the user can correct them and try again.
  // The grid row is not changed here.
  if (rec[kavo::kHdrErrorIndicator] != '2' && rec[kavo::kHdrErrorIndicator] != '3') ATO_RzPanel_AlarmOff->hide();
}
