// The monitor times panel (AMT): the week grid of half hours, Display, Save and Delete.
#include "client/screens/kavo_alarm_panels.h"
#include "client/screens/kavo_alarm_panel_parts.h"

using namespace kavo_alarm_parts;

// Lays out the panel and its week grid of 49 columns by 9 rows. Column 0 holds the day names, rows
// 0 and 1 the hour heading, and the cells from column 1, row 2 on are the half hours of Monday to
// Sunday. The name box and the date label are not made here but taken over from the store.
void TKavoAlarmPanels::BuildAMT() {
  auto* p = AMT_RzPanel_MonitorTimes = new TKavoPanel(sheet_, "AMT_RzPanel_MonitorTimes", "Monitor Times Config");
  p->setGeometry(20, 36, 740, 380);
  p->setAutoFillBackground(true);
  Label(p, "Name", 16, 26, 80);
  Take(A.AMT_RzComboBox_Name, p, 100, 26, 250)->setToolTip("Name of Monitor Times (Must be unique)");
  AMT_RzEdit_Description = Make<QLineEdit>(p, "AMT_RzEdit_Description", 100, 52, 440, 22);
  AMT_RzEdit_Description->setMaxLength(80);
  Label(p, "Last Update", 560, 6, 80);
  Take(A.AMT_RzLabel_DateTime, p, 560, 26, 160, 20);
  AMT_CheckBox_Disable = Make<QCheckBox>(p, "AMT_CheckBox_Disable", 100, 76, 220, 22);
  AMT_CheckBox_Disable->setText("Disable this Monitor Time");
  auto* g = AMT_StringAlignGrid_MonitorTimes = Make<QTableWidget>(p, "AMT_StringAlignGrid_MonitorTimes", 16, 100, 701, 208);
  g->setColumnCount(49);
  g->setRowCount(9);
  g->horizontalHeader()->hide();
  g->verticalHeader()->hide();
  g->setEditTriggers(QAbstractItemView::NoEditTriggers);
  g->setSelectionMode(QAbstractItemView::NoSelection);
  g->setFocusPolicy(Qt::NoFocus);
  g->setItemDelegate(new TimeCellDelegate(g));
  g->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  g->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // With tracking on, moves arrive with no button held too, so the event filter can set the hand
  // cursor as soon as the mouse is over the grid. The move handler ignores such moves.
  g->setMouseTracking(true);
  // Sections may not become narrower than this minimum, so it is lowered before the 12 pixel
  // columns are set below.
  g->horizontalHeader()->setMinimumSectionSize(4);
  g->verticalHeader()->setMinimumSectionSize(4);
  QFont small = g->font();
  small.setPointSize(7);
  g->setFont(small);
  static const char* const days[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
  for (int r = 0; r < 9; ++r)
    for (int c = 0; c < 49; ++c) {
      auto* it = new QTableWidgetItem;
      if (c == 0 && r == 0) {
        it->setText("Sel/Clear All");
        it->setToolTip("Toggle Monitoring ON/OFF for all days and times");
      } else if (c == 0 && r >= 2) {
        it->setText(days[r - 2]);
        it->setToolTip("Day-of-Week");
      } else if (c > 0 && r < 2) {
        // Column c stands for half hour c - 1. Column 21 gives hour 10, with "1" in row 0 and "0"
        // in row 1 below it; column 22 is still hour 10 and shows the half sign.
        const int hour = (c - 1) / 2;
        it->setText(r == 1 ? (c % 2 ? QString::number(hour % 10) : QString::fromUtf8("\xC2\xBD"))
                           : (hour >= 10 && c % 2 ? QString::number(hour / 10) : QString()));
        it->setToolTip("Time-of-Day");
      }
      // The background is also the state of a time cell: the base colour set here means not
      // monitored.
      if (c == 0 || r < 2) it->setBackground(QPalette().color(QPalette::Button));
      else it->setBackground(QPalette().color(QPalette::Base));
      g->setItem(r, c, it);
    }
  g->setColumnWidth(0, 70);
  for (int c = 1; c < 49; ++c) g->setColumnWidth(c, c == 5 ? 13 : 12);
  for (int r = 0; r < 9; ++r) g->setRowHeight(r, r < 2 ? 20 : 23);
  const PanelButtons row = ButtonRow(
      this, p, "AMT", 16, 346, 72, [this] { AMT_RzButton_DisplayClick(); },
      [this](QPushButton* b) { AMT_RzButton_SaveClick(b); }, [this] { AMT_RzButton_DeleteClick(); },
      [this] { Clear_Panel_AMT(); });
  AMT_RzButton_Save = row.Save;
  AMT_RzButton_Change = row.Change;
  AMT_RzButton_Display = row.Display;
  AMT_RzButton_Delete = row.Delete;
  AMT_RzButton_Clear = row.Clear;
  AMT_RzButton_Close = row.Close;
  // "Select All Times" and "Clear All Times" before "Close".
  AMT_RzButton_SelectAll = Button(p, "AMT_RzButton_SelectAll", "Select All Times", 396, 346, 110);
  AMT_RzButton_ClearAll = Button(p, "AMT_RzButton_ClearAll", "Clear All Times", 510, 346, 110);
  AMT_RzButton_Close->move(624, 346);
  AMT_RzButton_Exit = Button(p, "AMT_RzButton_Exit", "X", 712, 2, 24);
  AMT_Panel_Out = StatusLabel(p, "AMT_Panel_Out", 16, 318, 16);
  AMT_Panel_Status = StatusLabel(p, "AMT_Panel_Status", 36, 318, 680);

  // The signal activated comes from a user's choice only, so filling the box or setting its text
  // from the store does not run Display.
  connect(A.AMT_RzComboBox_Name, &QComboBox::activated, this, [this] { AMT_RzButton_DisplayClick(); });
  connect(AMT_RzButton_SelectAll, &QPushButton::clicked, this, [this] { AMT_SetAll(true); });
  connect(AMT_RzButton_ClearAll, &QPushButton::clicked, this, [this] { AMT_SetAll(false); });
  connect(AMT_RzButton_Exit, &QPushButton::clicked, AMT_RzPanel_MonitorTimes, &QWidget::hide);
  // The cells' mouse events go to the viewport, not to the table itself, and eventFilter compares
  // its object with this viewport.
  g->viewport()->installEventFilter(this);
}

// The cell's colour is the only record of its state, so painting a time cell in another way would
// change what Save sends. A cell without an item counts as not monitored.
bool TKavoAlarmPanels::AMT_Monitored(int col, int row) const {
  const QTableWidgetItem* it = AMT_StringAlignGrid_MonitorTimes->item(row, col);
  return it && it->background().color() == kBlue;
}

void TKavoAlarmPanels::AMT_SetCell(int col, int row, bool monitored) {
  if (QTableWidgetItem* it = AMT_StringAlignGrid_MonitorTimes->item(row, col))
    it->setBackground(monitored ? kBlue : QPalette().color(QPalette::Base));
}

void TKavoAlarmPanels::AMT_SetAll(bool monitored) {
  for (int r = 2; r < 9; ++r)
    for (int c = 1; c < 49; ++c) AMT_SetCell(c, r, monitored);
}

// Starts from 48 times 'F' and marks the monitored half hours. Day 0 is row 2 and column c is
// character c - 1: Monday 08:30 is column 18, character 17.
QByteArray TKavoAlarmPanels::AMT_DayText(int day) const {
  QByteArray t(48, 'F');
  for (int c = 1; c < 49; ++c)
    if (AMT_Monitored(c, day + 2)) t[c - 1] = 'T';
  return t;
}

void TKavoAlarmPanels::Clear_Panel_AMT() {
  Front(AMT_RzPanel_MonitorTimes);
  AMT_CheckBox_Disable->setChecked(false);
  AMT_SetAll(false);
  ClearNamed(A.AMT_RzComboBox_Name, AMT_Panel_Status, AMT_RzEdit_Description, A.AMT_RzLabel_DateTime);
}

void TKavoAlarmPanels::AMT_RzButton_DisplayClick() {
  const QString name = NameOr(A.AMT_RzComboBox_Name, AMT_Panel_Status);
  if (name.isEmpty()) return;
  const TKavoMemData* m = A.AMT_dxMemData;
  const int n = ShowRecord(m, "objname_monitor_times", name,
                             AMT_Panel_Status, AMT_RzEdit_Description, AMT_CheckBox_Disable, A.AMT_RzLabel_DateTime);
  // With no record shown, the grid keeps the cells it had.
  if (n == 0) return;
  static const char* const days[] = {"array_mon", "array_tue", "array_wed", "array_thu",
                                     "array_fri", "array_sat", "array_sun"};
  for (int d = 0; d < 7; ++d) {  // S_Display_Day
    const QString t = Val(m, n, days[d]);
    // A stored text shorter than 48 characters leaves the rest of the day unmonitored; the length
    // is tested before the character is read.
    for (int c = 1; c < 49; ++c) AMT_SetCell(c, d + 2, c <= t.size() && t[c - 1] == 'T');
  }
}

void TKavoAlarmPanels::AMT_RzButton_SaveClick(QPushButton* sender) {
  const QString name = NameOr(A.AMT_RzComboBox_Name, AMT_Panel_Status);
  if (name.isEmpty()) return;
  if (sender != AMT_RzButton_Save && sender != AMT_RzButton_Change) return;
  AMT_Panel_Status->clear();
  QByteArray& b = A.AMT_Alter_Buffer;
  // The buffer is kept between requests, so it is blanked first and nothing of an earlier alter
  // goes out again.
  b.fill(' ');
  // The box says disabled while the field says active, hence the reversed letters.
  b[L405::FLAG_ACTIVE.offset] = AMT_CheckBox_Disable->isChecked() ? 'F' : 'T';
  Put(b, L405::OBJNAME_MONITOR_TIMES, name);
  Put(b, L405::DESCRIPTION, AMT_RzEdit_Description->text().trimmed());
  for (int d = 0; d < L405::DAYS.count; ++d) b.replace(L405::DAYS.at(d), L405::DAYS.width, AMT_DayText(d));
  // SendDefinition reads the function code and the buffer when the request is made, so both must
  // be complete before the call below.
  A.Ctrl_AMT_Alter.Alter_Func = sender == AMT_RzButton_Save ? '1' : '2';
  A.AMT_RzLabel_DateTime->setText(Stamp());
  A.Request_AMT_Alter();
}

void TKavoAlarmPanels::AMT_RzButton_DeleteClick() {
  const QString name = NameOr(A.AMT_RzComboBox_Name, AMT_Panel_Status);
  if (name.isEmpty()) return;
  AMT_Panel_Status->clear();
  // A delete names its record only; the other fields go out blank.
  A.AMT_Alter_Buffer.fill(' ');
  Put(A.AMT_Alter_Buffer, L405::OBJNAME_MONITOR_TIMES, name);
  A.Ctrl_AMT_Alter.Alter_Func = '3';
  A.Request_AMT_Alter();
}

void TKavoAlarmPanels::AMT_StringAlignGrid_MonitorTimesMouseDown(Qt::MouseButton button, int col, int row) {
  // The event filter passes -1 for column and row when the mouse is over no cell.
  if (col < 0 || row < 0 || col > 48 || row > 8) return;
  const bool on = button == Qt::LeftButton;
  if (col == 0 && row == 0) {
    AMT_SetAll(on);
  } else if (col == 0 && row >= 2) {
    for (int c = 1; c < 49; ++c) AMT_SetCell(c, row, on);
  } else if (col >= 1 && row < 2) {
    for (int r = 2; r < 9; ++r) AMT_SetCell(col, r, on);
  } else if (col >= 1 && row >= 2) {
    if (button == Qt::LeftButton) AMT_SetCell(col, row, true);
    else if (button == Qt::RightButton) AMT_SetCell(col, row, false);
  }
}

void TKavoAlarmPanels::AMT_StringAlignGrid_MonitorTimesMouseMove(Qt::MouseButtons buttons, int col, int row) {
  if (col < 1 || row < 2 || col > 48 || row > 8) return;
  // The comparison needs exactly this one button, so a drag with both held paints nothing. Cells
  // already in the wanted state are left alone and not repainted on each move.
  if (buttons == Qt::LeftButton && !AMT_Monitored(col, row)) AMT_SetCell(col, row, true);
  else if (buttons == Qt::RightButton && AMT_Monitored(col, row)) AMT_SetCell(col, row, false);
}
