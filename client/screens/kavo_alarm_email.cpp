// The e-mail location (AEL) and e-mail group (AEG) panels: their controls,
// Display, Save, Delete and the group's chained adds and deletes.
#include "client/screens/kavo_alarm_panels.h"
#include "client/screens/kavo_alarm_panel_parts.h"

using namespace kavo_alarm_parts;

// Sets up the panel for single e-mail locations. The signals are connected at the end, after the
// controls they use exist, and picking a name from the list loads its record at once.
void TKavoAlarmPanels::BuildAEL() {
  auto* p = AEL_RzPanel_EmailLoc = new TKavoPanel(sheet_, "AEL_RzPanel_EmailLoc", "Email Locations Config                ");
  p->setGeometry(60, 60, 560, 220);
  p->setAutoFillBackground(true);
  Label(p, "Location Name", 8, 26, 90);
  Take(A.AEL_RzComboBox_Name, p, 100, 26, 250)->setToolTip("Name of Email Location (Must be unique)");
  AEL_RzEdit_Description = Make<QLineEdit>(p, "AEL_RzEdit_Description", 100, 52, 440, 22);
  AEL_RzEdit_Description->setToolTip("Description of Email Location");
  AEL_RzEdit_Description->setMaxLength(80);
  Label(p, "Email Address", 8, 78, 90);
  AEL_RzEdit_Address = Make<QLineEdit>(p, "AEL_RzEdit_Address", 100, 78, 440, 22);
  AEL_RzEdit_Address->setMaxLength(80);
  Label(p, "Monitor Times", 8, 104, 90);
  Take(A.AEL_RzComboBox_MonitorTimes, p, 100, 104, 220);
  AEL_RzButton_ViewTimes = Button(p, "AEL_RzButton_ViewTimes", "View", 326, 103, 50);
  AEL_RzButton_ViewTimes->setToolTip("View Monitor Times");
  AEL_CheckBox_Disable = Make<QCheckBox>(p, "AEL_CheckBox_Disable", 100, 130, 220, 22);
  AEL_CheckBox_Disable->setText("Disable this Email Location");
  Label(p, "Last Update", 360, 26, 76);
  Take(A.AEL_RzLabel_DateTime, p, 436, 26, 118, 20);
  // One callback serves both Save and Change; the button passed to it decides which request is
  // made.
  const PanelButtons row = ButtonRow(
      this, p, "AEL", 8, 186, 82, [this] { AEL_RzButton_DisplayClick(); },
      [this](QPushButton* b) { AEL_RzButton_SaveClick(b); }, [this] { AEL_RzButton_DeleteClick(); },
      [this] { Clear_Panel_AEL(); });
  AEL_RzButton_Save = row.Save;
  AEL_RzButton_Change = row.Change;
  AEL_RzButton_Display = row.Display;
  AEL_RzButton_Delete = row.Delete;
  AEL_RzButton_Clear = row.Clear;
  AEL_RzButton_Close = row.Close;
  AEL_RzButton_Exit = Button(p, "AEL_RzButton_Exit", "X", 532, 2, 24);
  AEL_Panel_Out = StatusLabel(p, "AEL_Panel_Out", 8, 158, 16);
  AEL_Panel_Status = StatusLabel(p, "AEL_Panel_Status", 28, 158, 520);

  connect(A.AEL_RzComboBox_Name, &QComboBox::activated, this, [this] { AEL_RzButton_DisplayClick(); });
  connect(AEL_RzButton_Exit, &QPushButton::clicked, AEL_RzPanel_EmailLoc, &QWidget::hide);
  connect(AEL_RzButton_ViewTimes, &QPushButton::clicked, this, [this] { AEL_RzButton_ViewTimesClick(); });
  connect(A.AEL_RzComboBox_MonitorTimes, &QComboBox::currentTextChanged, this,
          [this] { AEL_RzComboBox_MonitorTimesChange(); });
}

// Resets the address, the monitor times and the disable box here and leaves the name, status,
// description and date to ClearNamed.
void TKavoAlarmPanels::Clear_Panel_AEL() {
  Front(AEL_RzPanel_EmailLoc);
  AEL_CheckBox_Disable->setChecked(false);
  AEL_RzEdit_Address->clear();
  Select(A.AEL_RzComboBox_MonitorTimes, kNone);
  // Must follow Select, because a changed text runs AEL_RzComboBox_MonitorTimesChange, which would
  // overwrite this tip.
  A.AEL_RzComboBox_MonitorTimes->setToolTip("Name of Monitor Times settings" + kCrLf +
                                            "NOTE: if not set ('<NONE>') default is send email at all times");
  ClearNamed(A.AEL_RzComboBox_Name, AEL_Panel_Status, AEL_RzEdit_Description, A.AEL_RzLabel_DateTime);
}

// ShowRecord fills the common fields and returns the record number; 0 means not found and leaves
// the address and monitor times as they were.
void TKavoAlarmPanels::AEL_RzButton_DisplayClick() {
  const QString name = NameOr(A.AEL_RzComboBox_Name, AEL_Panel_Status);
  if (name.isEmpty()) return;
  const TKavoMemData* m = A.AEmail_dxMemData;
  const int n = ShowRecord(m, "objname_email", name,
                             AEL_Panel_Status, AEL_RzEdit_Description, AEL_CheckBox_Disable, A.AEL_RzLabel_DateTime);
  if (n == 0) return;
  AEL_RzEdit_Address->setText(Val(m, n, "address"));
  const QString times = Val(m, n, "objname_monitor_times");
  // A location without monitor times has an empty field, shown as kNone; Save turns kNone back
  // into blanks.
  Select(A.AEL_RzComboBox_MonitorTimes, times.isEmpty() ? kNone : times);
}

// Checks name and address, builds the record in the e-mail buffer and requests an add or a change.
// The buffer is shared with the group panel, so it is blanked and filled afresh for each request.
void TKavoAlarmPanels::AEL_RzButton_SaveClick(QPushButton* sender) {
  QString name = A.AEL_RzComboBox_Name->currentText().trimmed();
  // The prefix marks groups, so a location may not carry it. "*GRP-Night" becomes "Night", and
  // "*GRP-" alone becomes empty, which is why this comes before the test for an empty name.
  if (name.startsWith("*GRP-")) name.remove(0, 5);
  A.AEL_RzComboBox_Name->setEditText(name);
  if (name.isEmpty()) {
    Status(AEL_Panel_Status, " No Name entered");
    A.AEL_RzComboBox_Name->setFocus();
    return;
  }
  const QString address = AEL_RzEdit_Address->text().trimmed();
  if (address.isEmpty()) {
    Status(AEL_Panel_Status, " No Address entered");
    AEL_RzEdit_Address->setFocus();
    return;
  }
  // Names and addresses go into mail headers on the server: no line breaks.
  if (!KavoMailSafe(name)) {
    Status(AEL_Panel_Status, " Name holds a line break or control character");
    A.AEL_RzComboBox_Name->setFocus();
    return;
  }
  if (!KavoMailSafe(address)) {
    Status(AEL_Panel_Status, " Email Address holds a line break or control character");
    AEL_RzEdit_Address->setFocus();
    return;
  }
  if (sender != AEL_RzButton_Save && sender != AEL_RzButton_Change) return;
  AEL_Panel_Status->clear();
  QByteArray& b = A.AEmail_Alter_Buffer;
  b.fill(' ');
  // The tick means disabled while the field means active, hence the reversed letters.
  b[L403::FLAG_ACTIVE.offset] = AEL_CheckBox_Disable->isChecked() ? 'F' : 'T';
  Put(b, L403::OBJNAME_EMAIL, name);
  Put(b, L403::DESCRIPTION, AEL_RzEdit_Description->text().trimmed());
  Put(b, L403::ADDRESS, address);
  if (A.AEL_RzComboBox_MonitorTimes->currentText().trimmed() != kNone)
    Put(b, L403::OBJNAME_MONITOR_TIMES, A.AEL_RzComboBox_MonitorTimes->currentText().trimmed());
  // The record function tells the kinds of e-mail record apart: '1' is a location, '2' a group and
  // '3' the membership of one location in one group.
  b[L403::RECORD_FUNCTION.offset] = '1';
  // '1' adds and '2' changes.
  A.Ctrl_AEL_Alter.Alter_Func = sender == AEL_RzButton_Save ? '1' : '2';
  A.AEL_RzLabel_DateTime->setText(Stamp());
  A.Request_AEL_Alter();
}

// Sends only the name and the record function, which marks the record as a location and not a
// group.
void TKavoAlarmPanels::AEL_RzButton_DeleteClick() {
  const QString name = NameOr(A.AEL_RzComboBox_Name, AEL_Panel_Status);
  if (name.isEmpty()) return;
  AEL_Panel_Status->clear();
  QByteArray& b = A.AEmail_Alter_Buffer;
  b.fill(' ');
  Put(b, L403::OBJNAME_EMAIL, name);
  b[L403::RECORD_FUNCTION.offset] = '1';
  A.Ctrl_AEL_Alter.Alter_Func = '3';
  A.Request_AEL_Alter();
}

// Shows the name and description of the chosen times record. With no such record, as a rule for
// kNone, a general text takes their place.
void TKavoAlarmPanels::AEL_RzComboBox_MonitorTimesChange() {
  QComboBox* c = A.AEL_RzComboBox_MonitorTimes;
  const int n = Find(A.AMT_dxMemData, "objname_monitor_times", c->currentText().trimmed());
  c->setToolTip(PlainTip(n ? c->currentText().trimmed() + kCrLf + kCrLf + Val(A.AMT_dxMemData, n, "description")
                  : QString("Monitor Times record name")));
}

// Clears the monitor times panel, puts in the name chosen here and runs its Display handler. The
// location panel itself is not hidden.
void TKavoAlarmPanels::AEL_RzButton_ViewTimesClick() {
  Clear_Panel_AMT();
  AMT_RzPanel_MonitorTimes->show();
  Front(AMT_RzPanel_MonitorTimes);
  Select(A.AMT_RzComboBox_Name, A.AEL_RzComboBox_MonitorTimes->currentText().trimmed());
  AMT_RzButton_DisplayClick();
  Colour(AMT_RzPanel_MonitorTimes);
  AAC_RzPanel_AlarmAction->hide();
}

// ============================================================ e-mail group

void TKavoAlarmPanels::BuildAEG() {
  // The member grid is the working copy of a group: adding a user changes only the grid, and the
  // members reach the server when Save or Change sends them one by one.
  auto* p = AEG_RzPanel_EmailGroup = new TKavoPanel(sheet_, "AEG_RzPanel_EmailGroup", "Email Groups Config                ");
  p->setGeometry(20, 36, 730, 410);
  p->setAutoFillBackground(true);
  Label(p, "Group Name", 8, 26, 90);
  Take(A.AEG_RzComboBox_Name, p, 100, 26, 250)
      ->setToolTip("Name of Email Group (Must be unique)" + kCrLf +
                   "NOTE: the prefix '*GRP-' will be added to the given name");
  AEG_RzEdit_Description = Make<QLineEdit>(p, "AEG_RzEdit_Description", 100, 52, 440, 22);
  AEG_RzEdit_Description->setToolTip("Description of Email Group");
  AEG_RzEdit_Description->setMaxLength(80);
  AEG_CheckBox_Disable = Make<QCheckBox>(p, "AEG_CheckBox_Disable", 100, 78, 220, 22);
  AEG_CheckBox_Disable->setText("Disable this Email Group");
  Label(p, "Last Update", 360, 26, 76);
  AEG_RzLabel_DateTime = StatusLabel(p, "AEG_RzLabel_DateTime", 436, 26, 160);
  AEG_RzLabel_DateTime->setFrameShape(QFrame::NoFrame);
  AEG_RzGroupBox = Make<QGroupBox>(p, "AEG_RzGroupBox", 8, 104, 714, 240);
  AEG_RzGroupBox->setTitle("User Emails included in this Group");
  AEG_RzComboBox_Emails = Make<QComboBox>(AEG_RzGroupBox, "AEG_RzComboBox_Emails", 8, 20, 220, 22);
  AEG_RzComboBox_Emails->setEditable(true);
  AEG_RzComboBox_Emails->setToolTip("Name of Email Location");
  AEG_RzButton_UserAdd = Button(AEG_RzGroupBox, "AEG_RzButton_UserAdd", "Add User to Group", 234, 19, 130);
  AEG_RzButton_UserAdd->setEnabled(false);
  AEG_RzButton_View = Button(AEG_RzGroupBox, "AEG_RzButton_View", "View", 370, 19, 50);
  auto* g = AEG_StringAlignGrid_Users = Make<QTableWidget>(AEG_RzGroupBox, "AEG_StringAlignGrid_Users", 8, 48, 685, 181);
  g->setColumnCount(6);
  // Row 0 holds the headings and row 1 is the first free row. The other methods rely on both being
  // there and count members from row 1.
  g->setRowCount(2);
  g->horizontalHeader()->hide();
  g->verticalHeader()->hide();
  g->verticalHeader()->setDefaultSectionSize(18);
  g->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The table's own context menu is off because AEG_StringAlignGrid_UsersMouseDown decides where
  // the popup may open.
  g->setContextMenuPolicy(Qt::NoContextMenu);
  const QStringList head = {"Disabled", "Email Name", "Description", "Email Address", "Monitor Times", ""};
  const QStringList tips = {"Alarm Disabled", "Email entity name", "Email entity description", "Email entity address",
                            "Monitor Times", ""};
  for (int c = 0; c < 6; ++c) {
    auto* it = new QTableWidgetItem(head[c]);
    it->setToolTip(tips[c]);
    it->setBackground(QPalette().color(QPalette::Button));
    g->setItem(0, c, it);
  }
  // Hidden column 5 keeps track of a running chain of requests. An empty cell is still to be sent,
  // "A" has been sent as an add, "D" as a delete, and "S" is to be skipped. In row 0 the cell
  // stands for the group record itself.
  g->setColumnHidden(5, true);
  // Needs the heading items and the location list made above, since it writes to cells of row 0
  // and refills the list.
  AEG_ResetGrid();
  AEG_PopupMenu = new QMenu(p);
  AEG_PopupMenu->setObjectName("AEG_PopupMenu");
  AEG_PopupItem_DeleteThisEmailfromGroup = AEG_PopupMenu->addAction("Delete This Email from Group");
  AEG_PopupItem_DeleteThisEmailfromGroup->setObjectName("AEG_PopupItem_DeleteThisEmailfromGroup");
  const PanelButtons row = ButtonRow(
      this, p, "AEG", 8, 376, 82, [this] { AEG_RzButton_DisplayClick(); },
      [this](QPushButton* b) { AEG_RzButton_SaveClick(b); }, [this] { AEG_RzButton_DeleteClick(); },
      [this] { Clear_Panel_AEG(); });
  AEG_RzButton_Save = row.Save;
  AEG_RzButton_Change = row.Change;
  AEG_RzButton_Display = row.Display;
  AEG_RzButton_Delete = row.Delete;
  AEG_RzButton_Clear = row.Clear;
  AEG_RzButton_Close = row.Close;
  AEG_RzButton_Exit = Button(p, "AEG_RzButton_Exit", "X", 702, 2, 24);
  AEG_Panel_Out = StatusLabel(p, "AEG_Panel_Out", 8, 350, 16);
  AEG_Panel_Status = StatusLabel(p, "AEG_Panel_Status", 28, 350, 690);

  connect(A.AEG_RzComboBox_Name, &QComboBox::activated, this, [this] { AEG_RzButton_DisplayClick(); });
  connect(AEG_RzButton_Exit, &QPushButton::clicked, AEG_RzPanel_EmailGroup, &QWidget::hide);
  connect(AEG_RzButton_UserAdd, &QPushButton::clicked, this, [this] { AEG_RzButton_UserAddClick(); });
  connect(AEG_RzButton_View, &QPushButton::clicked, this, [this] { AEG_RzButton_ViewClick(); });
  connect(AEG_RzComboBox_Emails, &QComboBox::currentTextChanged, this, [this] { AEG_RzComboBox_EmailsChange(); });
  connect(AEG_PopupItem_DeleteThisEmailfromGroup, &QAction::triggered, this,
          [this] { AEG_PopupItem_DeleteThisEmailfromGroupClick(); });
  // In a Qt table the mouse presses arrive at the viewport, not at the table widget, so the filter
  // has to sit there.
  g->viewport()->installEventFilter(this);
}

// Empties the grid to the headings and one blank row and offers all locations again. Shrinking to
// two rows drops the other members, and setItem replaces the cells of row 1, with the table
// deleting the old items.
void TKavoAlarmPanels::AEG_ResetGrid() {
  QTableWidget* g = AEG_StringAlignGrid_Users;
  g->setRowCount(2);
  for (int c = 0; c < 6; ++c) g->setItem(1, c, new QTableWidgetItem);
  // Clears the mark of the group record, so that a later delete can send it again.
  g->item(0, 5)->setText(QString());
  g->item(0, 4)->setToolTip("Monitor Times" + kCrLf + " \"-\" = not set (default = always monitored)");
  // The locations not yet in the grid: all of them.
  AEG_RzComboBox_Emails->clear();
  for (int i = 0; i < A.AEL_RzComboBox_Name->count(); ++i) AEG_RzComboBox_Emails->addItem(A.AEL_RzComboBox_Name->itemText(i));
  // Qt selects the first item added to an empty combo box, so the selection has to be taken back.
  AEG_RzComboBox_Emails->setCurrentIndex(-1);
}

// The button for adding a user is switched off once more at the end, because refilling and
// clearing the location list can run the handler that switches it on and off.
void TKavoAlarmPanels::Clear_Panel_AEG() {
  Front(AEG_RzPanel_EmailGroup);
  A.AEG_RzComboBox_Name->setCurrentIndex(-1);
  A.AEG_RzComboBox_Name->setEditText(QString());
  AEG_CheckBox_Disable->setChecked(false);
  AEG_RzButton_UserAdd->setEnabled(false);
  AEG_Panel_Status->clear();
  AEG_RzEdit_Description->clear();
  AEG_RzLabel_DateTime->clear();
  AEG_ResetGrid();
  AEG_RzComboBox_Emails->setEditText(QString());
  AEG_RzButton_UserAdd->setEnabled(false);
}

// Returns the row of a member, or -1 when the grid does not hold it. It compares trimmed text, as
// AEG_Addit pads the cells with a blank on each side.
int TKavoAlarmPanels::AEG_FindRow(const QString& member) const {
  QTableWidget* g = AEG_StringAlignGrid_Users;
  for (int r = 1; r < g->rowCount(); ++r)
    if (g->item(r, 1) && g->item(r, 1)->text().trimmed() == member) return r;
  return -1;
}

// Makes sure that the last row is free. With the headings and one filled row, last is 1, the count
// becomes 3 and row 2 gets empty items; if row 1 is still empty nothing happens. A second call in
// a row therefore adds nothing.
void TKavoAlarmPanels::AEG_NewRowIfUsed() {
  QTableWidget* g = AEG_StringAlignGrid_Users;
  const int last = g->rowCount() - 1;
  if (last >= 1 && g->item(last, 1) && g->item(last, 1)->text().isEmpty()) return;
  g->setRowCount(last + 2);
  // New rows have no items, and the other methods use the cells without testing each one for null.
  for (int c = 0; c < 6; ++c) g->setItem(last + 1, c, new QTableWidgetItem);
}

// The location of dataset record rec into the grid's last row (S_Addit).
void TKavoAlarmPanels::AEG_Addit(int rec, bool dash_when_empty) {
  // Copies one location record into the free last row and takes its name off the list of
  // locations, so that the list offers those not yet in the group.
  const TKavoMemData* m = A.AEmail_dxMemData;
  AEG_NewRowIfUsed();
  QTableWidget* g = AEG_StringAlignGrid_Users;
  const int r = g->rowCount() - 1;
  const QString name = Val(m, rec, "objname_email"), times = Val(m, rec, "objname_monitor_times");
  const auto cell = [&](int c, const QString& text) {
    g->item(r, c)->setText(text);
    QFont f = g->item(r, c)->font();
    f.setPointSize(8);
    g->item(r, c)->setFont(f);
  };
  cell(0, Val(m, rec, "flag_active").trimmed() == "T" ? QString() : QString("Disabled"));
  // The padding also keeps the cell from being empty, and an empty name cell is what marks a row
  // as free.
  cell(1, " " + name + " ");
  cell(2, " " + Val(m, rec, "description") + " ");
  cell(3, " " + Val(m, rec, "address") + " ");
  // The two callers differ here: stored members without monitor times show " - ", while a user
  // just added gets blanks.
  cell(4, times.isEmpty() && dash_when_empty ? QString(" - ") : " " + times + " ");
  // Leaves the row unmarked, so the next chain of adds will send it.
  cell(5, QString());
  g->resizeColumnsToContents();
  g->setColumnHidden(5, true);
  const int i = AEG_RzComboBox_Emails->findText(name, Qt::MatchExactly);
  if (i >= 0) AEG_RzComboBox_Emails->removeItem(i);
}

// The group's stored members, the grid emptied first so that no other
// group's rows stay (and are sent again by "Change").
void TKavoAlarmPanels::AEG_ShowStored(const QString& group) {
  // Membership records carry only names, so each one found for the group needs a second search for
  // the member's own location record: the one with no group member field and record function "1".
  // A member without such a record is left out of the grid.
  AEG_ResetGrid();
  const TKavoMemData* m = A.AEmail_dxMemData;
  for (int n = 1; n <= m->RecordCount(); ++n) {
    if (Val(m, n, "objname_email") != group) continue;
    const QString member = Val(m, n, "objname_email_of_group").trimmed();
    if (member.isEmpty()) continue;
    for (int l = 1; l <= m->RecordCount(); ++l)
      if (Val(m, l, "objname_email") == member && Val(m, l, "objname_email_of_group").isEmpty() &&
          Val(m, l, "record_function") == "1") {
        // A member stored twice still gets one row.
        if (AEG_FindRow(member) < 0) AEG_Addit(l, true);
        break;
      }
  }
  // Taking names off the list can move its selection, so it is cleared at the end and the add
  // button goes off with it.
  AEG_RzComboBox_Emails->setCurrentIndex(-1);
  AEG_RzButton_UserAdd->setEnabled(false);
}

// Loads the group's own record first and then its members. A group that is not found leaves the
// description and the grid as they were.
void TKavoAlarmPanels::AEG_RzButton_DisplayClick() {
  const QString name = NameOr(A.AEG_RzComboBox_Name, AEG_Panel_Status);
  if (name.isEmpty()) return;
  AEG_Panel_Status->clear();
  const TKavoMemData* m = A.AEmail_dxMemData;
  int n = 0;
  // The group's name also stands in its membership records, so the name alone is not enough. The
  // group's own record is the one whose member field is empty, and the search stops at the first.
  for (int i = 1; i <= m->RecordCount() && !n; ++i)
    if (Val(m, i, "objname_email") == name && Val(m, i, "objname_email_of_group").isEmpty()) n = i;
  if (n == 0) {
    Status(AEG_Panel_Status, " Record Not Found");
    return;
  }
  AEG_RzEdit_Description->setText(Val(m, n, "description"));
  // Only "F" ticks the box; other content counts as active.
  AEG_CheckBox_Disable->setChecked(Val(m, n, "flag_active") == "F");
  AEG_RzLabel_DateTime->setText(LB_BBDateTimeStringToDateTimeDisplay(Val(m, n, "last_update_datetime")));
  AEG_ShowStored(name);
}

// Adds the location to the grid only. Nothing is sent until Save or Change.
void TKavoAlarmPanels::AEG_RzButton_UserAddClick() {
  AEG_NewRowIfUsed();
  const QString location = AEG_RzComboBox_Emails->currentText().trimmed();
  if (location.isEmpty()) {
    Status(AEG_Panel_Status, " No Name entered");
    AEG_RzComboBox_Emails->setFocus();
    return;
  }
  AEG_Panel_Status->clear();
  // The box is editable, so the text may name no stored location; Find then returns 0.
  const int n = Find(A.AEmail_dxMemData, "objname_email", location);
  if (n == 0) {
    Status(AEG_Panel_Status, " Record Not Found");
    return;
  }
  AEG_Addit(n, false);
  // The added location leaves the list, and its text with it.
  AEG_RzComboBox_Emails->setCurrentIndex(-1);
  AEG_RzComboBox_Emails->setEditText(QString());
  if (AEG_RzComboBox_Emails->currentText().trimmed().isEmpty()) AEG_RzButton_UserAdd->setEnabled(false);
}

// Follows typed text as well as picks from the list, and blanks alone don't enable the button.
void TKavoAlarmPanels::AEG_RzComboBox_EmailsChange() {
  AEG_RzButton_UserAdd->setEnabled(!AEG_RzComboBox_Emails->currentText().trimmed().isEmpty());
}

// Opens the location panel on the name chosen here. The name must be in that panel's box before
// its Display handler runs, because the handler reads it from there.
void TKavoAlarmPanels::AEG_RzButton_ViewClick() {
  Front(AEL_RzPanel_EmailLoc);
  Select(A.AEL_RzComboBox_Name, AEG_RzComboBox_Emails->currentText().trimmed());
  Colour(AEL_RzPanel_EmailLoc);
  AEL_RzPanel_EmailLoc->show();
  AEL_RzButton_DisplayClick();
}

// The column comes before the row in the parameters, the reverse of the table's own item(row,
// col). Presses on the headings, outside the grid or on blank cells are ignored.
void TKavoAlarmPanels::AEG_StringAlignGrid_UsersMouseDown(Qt::MouseButton button, int col, int row) {
  QTableWidget* g = AEG_StringAlignGrid_Users;
  if (row < 1 || row >= g->rowCount() || col < 0 || !g->item(row, col) || g->item(row, col)->text().trimmed().isEmpty())
    return;
  // Remembered for any button and column, and used later by the menu action; the menu itself opens
  // only for a right click on the name column.
  Popup_Row = row;
  if (col != 1 || button != Qt::RightButton) return;
  AEG_PopupItem_DeleteThisEmailfromGroup->setText(g->item(row, 1)->text().trimmed() + " - Delete This Email from Group");
  // A set hook takes over showing the menu; otherwise it opens at the cursor.
  if (PopupAtMouse) PopupAtMouse(AEG_PopupMenu);
  else AEG_PopupMenu->popup(QCursor::pos());
}

// Starts the chain that stores a group. This method sends the group record, and AEG_AddNextRec
// then sends one member with each call.
void TKavoAlarmPanels::AEG_RzButton_SaveClick(QPushButton* sender) {
  QString name = A.AEG_RzComboBox_Name->currentText().trimmed();
  if (name.isEmpty()) {
    Status(AEG_Panel_Status, " No Name entered");
    A.AEG_RzComboBox_Name->setFocus();
    return;
  }
  // "Night" is stored as "*GRP-Night"; a name that has the prefix already is left alone, so saving
  // twice does not double it.
  if (!name.startsWith("*GRP-")) name = "*GRP-" + name;
  A.AEG_RzComboBox_Name->setEditText(name);
  if (!KavoMailSafe(name)) {
    Status(AEG_Panel_Status, " Name holds a line break or control character");
    A.AEG_RzComboBox_Name->setFocus();
    return;
  }
  if (sender != AEG_RzButton_Save && sender != AEG_RzButton_Change) return;
  AEG_Panel_Status->clear();
  AEG_RzLabel_DateTime->setText(Stamp());
  QByteArray& b = A.AEmail_Alter_Buffer;
  b.fill(' ');
  b[L403::FLAG_ACTIVE.offset] = AEG_CheckBox_Disable->isChecked() ? 'F' : 'T';
  Put(b, L403::OBJNAME_EMAIL, name);
  Put(b, L403::DESCRIPTION, AEG_RzEdit_Description->text().trimmed());
  b[L403::RECORD_FUNCTION.offset] = '2';
  A.Ctrl_AEG_Add.Alter_Func = sender == AEG_RzButton_Save ? '1' : '2';
  // Kept apart from the name box, so that the later steps of the chain use the same group even if
  // the user edits the box meanwhile.
  aeg_group_ = name;
  QTableWidget* g = AEG_StringAlignGrid_Users;
  // Clears all marks, so each member in the grid counts as not yet sent.
  for (int r = 0; r < g->rowCount(); ++r) g->item(r, 5)->setText(QString());
  A.Request_AEG_Add();
}

// Sends the first filled row without a mark and returns, so each call is one step. With two
// members, the first call sends row 1, the second row 2, and a third finds nothing left and ends
// the chain.
void TKavoAlarmPanels::AEG_AddNextRec() {
  QTableWidget* g = AEG_StringAlignGrid_Users;
  for (int r = 1; r < g->rowCount(); ++r) {
    if (g->item(r, 1)->text().isEmpty() || !g->item(r, 5)->text().isEmpty()) continue;
    QByteArray& b = A.AEmail_Alter_Buffer;
    b.fill(' ');
    b[L403::FLAG_ACTIVE.offset] = 'T';
    Put(b, L403::OBJNAME_EMAIL, aeg_group_);
    Put(b, L403::OBJNAME_EMAIL_OF_GROUP, g->item(r, 1)->text().trimmed());
    b[L403::RECORD_FUNCTION.offset] = '3';
    // Memberships go out with '6', whereas the group record itself uses '1' or '2'.
    A.Ctrl_AEG_Add.Alter_Func = '6';
    // Marked before the request is made, so that a further call never picks the same row again.
    g->item(r, 5)->setText("A");
    A.Request_AEG_Add();
    return;
  }
}

// Deletes a whole group. With all marks cleared, the first call of AEG_DeleteNextRec starts on the
// members shown in the grid.
void TKavoAlarmPanels::AEG_RzButton_DeleteClick() {
  if (A.AEG_RzComboBox_Name->currentText().trimmed().isEmpty()) {
    Status(AEG_Panel_Status, " No Name entered");
    A.AEG_RzComboBox_Name->setFocus();
    return;
  }
  AEG_Panel_Status->clear();
  aeg_group_ = A.AEG_RzComboBox_Name->currentText().trimmed();
  QTableWidget* g = AEG_StringAlignGrid_Users;
  for (int r = 0; r < g->rowCount(); ++r) g->item(r, 5)->setText(QString());
  AEG_DeleteNextRec();
}

// One step of a delete chain per call: members first, then the group record, then the name in the
// list. For two members, calls 1 and 2 send the memberships, call 3 sends the group and call 4
// removes the name.
void TKavoAlarmPanels::AEG_DeleteNextRec() {
  QTableWidget* g = AEG_StringAlignGrid_Users;
  const QString group = aeg_group_;
  QByteArray& b = A.AEmail_Alter_Buffer;
  for (int r = 1; r < g->rowCount(); ++r) {
    if (g->item(r, 1)->text().isEmpty() || !g->item(r, 5)->text().isEmpty()) continue;
    b.fill(' ');
    b[L403::FLAG_ACTIVE.offset] = 'T';
    Put(b, L403::OBJNAME_EMAIL, group);
    Put(b, L403::OBJNAME_EMAIL_OF_GROUP, g->item(r, 1)->text().trimmed());
    A.Ctrl_AEG_Delete.Alter_Func = '3';
    b[L403::RECORD_FUNCTION.offset] = '3';
    g->item(r, 5)->setText("D");
    A.Request_AEG_Delete();
    return;
  }
  const QString head = g->item(0, 5)->text();
  // Reached only when no unmarked member is left. A mark of "S" here matches neither branch, so
  // removing a single member ends without touching the group record.
  if (head.isEmpty()) {
    b.fill(' ');
    Put(b, L403::OBJNAME_EMAIL, group);
    A.Ctrl_AEG_Delete.Alter_Func = '3';
    b[L403::RECORD_FUNCTION.offset] = '2';
    g->item(0, 5)->setText("D");
    A.Request_AEG_Delete();
  } else if (head == "D") {
    const int i = A.AEG_RzComboBox_Name->findText(group, Qt::MatchExactly);
    if (i >= 0) A.AEG_RzComboBox_Name->removeItem(i);
    // Removing the entry can change the text of the box, so the name is put back.
    A.AEG_RzComboBox_Name->setEditText(group);
  }
}

void TKavoAlarmPanels::AEG_PopupItem_DeleteThisEmailfromGroupClick() {
  QTableWidget* g = AEG_StringAlignGrid_Users;
  // The remembered row may be gone if the grid was refilled since the click.
  if (Popup_Row < 1 || Popup_Row >= g->rowCount()) return;
  aeg_group_ = A.AEG_RzComboBox_Name->currentText().trimmed();
  // Marks all rows, the heading included, as skipped and then clears the chosen one, so the delete
  // step below finds exactly that row and leaves the group itself alone.
  for (int r = 0; r < g->rowCount(); ++r) g->item(r, 5)->setText("S");
  g->item(Popup_Row, 5)->setText(QString());
  // Has to run before the row is removed, since it reads the member's name from the grid.
  AEG_DeleteNextRec();
  // The grid must keep one row below the headings, so the last remaining row is blanked, not
  // removed; its empty name marks it as free again.
  if (g->rowCount() > 2) {
    g->removeRow(Popup_Row);
  } else {
    for (int c = 0; c < 6; ++c) g->item(1, c)->setText(QString());
  }
  AEG_RzLabel_DateTime->setText(Stamp());
  QByteArray& b = A.AEmail_Alter_Buffer;
  b.fill(' ');
  b[L403::FLAG_ACTIVE.offset] = AEG_CheckBox_Disable->isChecked() ? 'F' : 'T';
  Put(b, L403::OBJNAME_EMAIL, aeg_group_);
  Put(b, L403::DESCRIPTION, AEG_RzEdit_Description->text().trimmed());
  b[L403::RECORD_FUNCTION.offset] = '2';
  A.Ctrl_AEL_Alter.Alter_Func = '2';
  A.Request_AEL_Alter();
}

// Gives one text per filled row in the form "name|description|address|times", with the padding
// trimmed. Column 0 is not included, so a disabled member looks like any other, and missing times
// appear as "-" or as nothing, depending on how the row was added.
QStringList TKavoAlarmPanels::AEG_Members() const {
  QStringList out;
  QTableWidget* g = AEG_StringAlignGrid_Users;
  for (int r = 1; r < g->rowCount(); ++r) {
    if (!g->item(r, 1) || g->item(r, 1)->text().trimmed().isEmpty()) continue;
    QStringList cells;
    for (int c = 1; c <= 4; ++c) cells << g->item(r, c)->text().trimmed();
    out << cells.join('|');
  }
  return out;
}
