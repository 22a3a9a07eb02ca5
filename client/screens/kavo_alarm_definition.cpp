// The alarm definition panel (AC): its controls, Display, Save, Delete and its choices.
#include "client/screens/kavo_alarm_panels.h"
#include "client/screens/kavo_alarm_panel_parts.h"

using namespace kavo_alarm_parts;

// Places the controls first and connects their signals last, so that setting texts, ranges and
// list entries here runs none of the handlers connected below. The two entity lists drive the rest
// of the panel: a type fills the sub-type list, and the rule of the chosen sub-type decides which
// event box appears. AC_RzButton_DisplayClick calls the same two handlers directly, so a stored
// alarm and a user's choice set the panel up in the same way.
void TKavoAlarmPanels::BuildAC() {
  auto* p = AC_RzPanel_Alarm = new TKavoPanel(sheet_, "AC_RzPanel_Alarm", "Alarm Config       ");
  p->setGeometry(8, 30, 770, 420);
  p->setAutoFillBackground(true);
  Label(p, "Alarm Name", 8, 26, 90);
  Take(A.AC_RzComboBox_Name, p, 100, 26, 250)->setToolTip("Name of Alarm (Must be unique)");
  AC_RzEdit_Description = Make<QLineEdit>(p, "AC_RzEdit_Description", 100, 52, 420, 22);
  AC_RzEdit_Description->setToolTip("Description of Alarm ");
  AC_RzEdit_Description->setMaxLength(80);
  Take(A.AC_RzLabel_DateTime, p, 530, 52, 160, 20);
  Label(p, "Last Update", 530, 30, 100);
  AC_CheckBox_Disable = Make<QCheckBox>(p, "AC_CheckBox_Disable", 360, 26, 160, 22);
  AC_CheckBox_Disable->setText("Disable this Alarm ");

  AC_GroupBox_Entity = Make<QGroupBox>(p, "AC_GroupBox_Entity", 8, 80, 360, 250);
  AC_GroupBox_Entity->setTitle("Entity Type");
  Take(A.AC_RzListBox_EntityType, AC_GroupBox_Entity, 8, 20, 120, 120)->setToolTip("Entity Type");
  // Sorting moves each item to its alphabetical place, so a row number says nothing about a
  // record's position. Lookups must go by the code inside the item's text.
  A.AC_RzListBox_EntityType->setSortingEnabled(true);
  Take(A.AC_RzListBox_EntitySubType, AC_GroupBox_Entity, 132, 20, 220, 120)->setToolTip("Entity SubType");
  A.AC_RzListBox_EntitySubType->setSortingEnabled(true);
  // The codes after the 80 blanks stay out of sight.
  for (QListWidget* l : {A.AC_RzListBox_EntityType, A.AC_RzListBox_EntitySubType})
  {
    l->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without this Qt would end the overlong line with an ellipsis.
    l->setTextElideMode(Qt::ElideNone);
  }
  AC_Panel_Numbers = StatusLabel(AC_GroupBox_Entity, "AC_Panel_Numbers", 8, 146, 160);
  AC_Panel_Numbers->setToolTip("Type - SubType - Rule");
  AC_Button_Locate = Button(AC_GroupBox_Entity, "AC_Button_Locate", "Entity Name", 8, 172, 100);
  AC_Button_Locate->setToolTip("Locate Files/Processes");
  AC_RzEdit_Name = Make<QLineEdit>(AC_GroupBox_Entity, "AC_RzEdit_Name", 112, 172, 240, 22);
  AC_RzEdit_Name->setToolTip("Name of Entity to monitor");

  // The four event boxes are stacked on one spot, x 380 and y 80, so no more than one of them may
  // be visible at a time. AC_RzListBox_EntitySubTypeClick sees to that.
  const int ex = 380, ey = 80;
  AC_GroupBox_Event_StateUpDown = Make<QGroupBox>(p, "AC_GroupBox_Event_StateUpDown", ex, ey, 380, 60);
  AC_RzComboBox_EventUpDn = List(AC_GroupBox_Event_StateUpDown, "AC_RzComboBox_EventUpDn",
                                 {"Entity is Running (UP)", "Entity is Stopped (DOWN)"}, 8, 22, 220);
  AC_GroupBox_Event_percentage = Make<QGroupBox>(p, "AC_GroupBox_Event_percentage", ex, ey, 380, 60);
  AC_RzComboBox_EventPct =
      List(AC_GroupBox_Event_percentage, "AC_RzComboBox_EventPct", {"Over Percent", "Under Percent"}, 8, 22, 160);
  AC_RzLabel_Percent = Label(AC_GroupBox_Event_percentage, "Value", 180, 22, 40);
  AC_RzLabel_Percent->setObjectName("AC_RzLabel_Percent");
  AC_RzSpinEdit_Percent = Spin(AC_GroupBox_Event_percentage, "AC_RzSpinEdit_Percent", 0, 100, 0, 224, 22);
  AC_GroupBox_Event_Value32 = Make<QGroupBox>(p, "AC_GroupBox_Event_Value32", ex, ey, 380, 60);
  AC_RzComboBox_EventVal =
      List(AC_GroupBox_Event_Value32, "AC_RzComboBox_EventVal", {"Over Value", "Under Value"}, 8, 22, 160);
  AC_RzLabel_Value = Label(AC_GroupBox_Event_Value32, "Value", 180, 22, 40);
  AC_RzLabel_Value->setObjectName("AC_RzLabel_Value");
  AC_RzNumericEdit_Value = Make<QDoubleSpinBox>(AC_GroupBox_Event_Value32, "AC_RzNumericEdit_Value", 224, 22, 140, 22);
  // Both ends take ten characters: a minus sign with nine digits, or ten digits. A sub-type with
  // limits of its own narrows this range later.
  AC_RzNumericEdit_Value->setRange(-999999999.0, 9999999999.0);
  AC_GroupBox_Event_exceeds_percent = Make<QGroupBox>(p, "AC_GroupBox_Event_exceeds_percent", ex, ey, 380, 60);
  Label(AC_GroupBox_Event_exceeds_percent, "Alarm if Percent used is over", 8, 22, 200);
  AC_RzSpinEdit_OverPct = Spin(AC_GroupBox_Event_exceeds_percent, "AC_RzSpinEdit_OverPct", 0, 100, 0, 224, 22);
  for (QGroupBox* g : {AC_GroupBox_Event_StateUpDown, AC_GroupBox_Event_percentage, AC_GroupBox_Event_Value32,
                       AC_GroupBox_Event_exceeds_percent}) {
    g->setTitle("Event");
    g->hide();
  }
  AC_GroupBox_Delay = Make<QGroupBox>(p, "AC_GroupBox_Delay", ex, ey + 64, 380, 84);
  AC_GroupBox_Delay->setTitle("Delay Alarm");
  AC_RzComboBox_Delay = List(AC_GroupBox_Delay, "AC_RzComboBox_Delay",
                             {"Do NOT Delay Alarm", "Delay for Alarm Averaged over period of Time",
                              "Delay for Consecutive Alarms over period of Time"},
                             8, 22, 360);
  AC_RzLabel_DelayInterval = Label(AC_GroupBox_Delay, "Delay Interval", 8, 52, 100);
  AC_RzLabel_DelayInterval->setObjectName("AC_RzLabel_DelayInterval");
  AC_RzSpinEdit_DelayInterval = Spin(AC_GroupBox_Delay, "AC_RzSpinEdit_DelayInterval", 1, 3600, 60, 112, 52);
  AC_GroupBox_Delay->hide();
  AC_GroupBox_Interval = Make<QGroupBox>(p, "AC_GroupBox_Interval", ex, ey + 150, 380, 60);
  AC_GroupBox_Interval->setTitle("Check Intervals");
  AC_RzSpinEdit_CheckInterval = Spin(AC_GroupBox_Interval, "AC_RzSpinEdit_CheckInterval", 5, 3600, 60, 8, 24);
  AC_RzSpinEdit_AlarmInterval = Spin(AC_GroupBox_Interval, "AC_RzSpinEdit_AlarmInterval", 1, 3600, 5, 100, 24);
  // The sub-type handler hides this box again, yet its two spin boxes stay in use: Display loads
  // them and Save writes them, so stored intervals survive a change even while the box is out of
  // sight.
  AC_GroupBox_Interval->hide();

  AC_GroupBox_Action = Make<QGroupBox>(p, "AC_GroupBox_Action", 8, 334, 752, 52);
  AC_GroupBox_Action->setTitle("Monitor Times / Alarm Action");
  Take(A.AC_RzComboBox_MonitorTimes, AC_GroupBox_Action, 8, 22, 220);
  AC_RzButton_ViewTimes = Button(AC_GroupBox_Action, "AC_RzButton_ViewTimes", "View", 232, 21, 50);
  Take(A.AC_RzComboBox_Action, AC_GroupBox_Action, 300, 22, 220);
  AC_RzButton_ViewAction = Button(AC_GroupBox_Action, "AC_RzButton_ViewAction", "View", 524, 21, 50);

  // Save and Change share one callback, which gets the pressed button and tells an add from a
  // change by it.
  const PanelButtons row = ButtonRow(
      this, p, "AC", 8, 390, 84, [this] { AC_RzButton_DisplayClick(); },
      [this](QPushButton* b) { AC_RzButton_SaveClick(b); }, [this] { AC_RzButton_DeleteClick(); },
      [this] { Clear_Panel_AC(); });
  AC_RzButton_Save = row.Save;
  AC_RzButton_Change = row.Change;
  AC_RzButton_Display = row.Display;
  AC_RzButton_Delete = row.Delete;
  AC_RzButton_Clear = row.Clear;
  AC_RzButton_Close = row.Close;
  AC_RzButton_Exit2 = Button(p, "AC_RzButton_Exit2", "X", 740, 2, 24);
  AC_Panel_Out = StatusLabel(p, "AC_Panel_Out", 540, 392, 16);
  AC_Panel_Status = StatusLabel(p, "AC_Panel_Status", 560, 392, 200);

  // currentRowChanged also fires when code moves the row, not just on a click. Code that sets or
  // empties these lists therefore blocks their signals and calls the handler itself where it wants
  // it to run.
  connect(A.AC_RzListBox_EntityType, &QListWidget::currentRowChanged, this, [this] { AC_RzListBox_EntityTypeClick(); });
  connect(A.AC_RzListBox_EntitySubType, &QListWidget::currentRowChanged, this,
          [this] { AC_RzListBox_EntitySubTypeClick(); });
  // The percentage can be entered only once "Over" or "Under" is chosen; index -1 means no choice
  // and hides the field with its label.
  connect(AC_RzComboBox_EventPct, &QComboBox::currentIndexChanged, this, [this](int i) {
    AC_RzSpinEdit_Percent->setVisible(i >= 0);
    AC_RzLabel_Percent->setVisible(i >= 0);
  });
  for (QComboBox* c : {AC_RzComboBox_EventVal, AC_RzComboBox_EventUpDn})
    connect(c, &QComboBox::currentIndexChanged, this, [this] {
      const bool on = AC_RzComboBox_EventVal->currentIndex() >= 0;
      AC_RzNumericEdit_Value->setVisible(on);
      AC_RzLabel_Value->setVisible(on);
    });
  // Index 0 is "Do NOT Delay Alarm", the one choice that needs no interval. Index -1 counts as not
  // 0 here and would show the field, which is why Display sets the visibility itself afterwards.
  connect(AC_RzComboBox_Delay, &QComboBox::currentIndexChanged, this, [this](int i) {
    AC_RzSpinEdit_DelayInterval->setVisible(i != 0);
    AC_RzLabel_DelayInterval->setVisible(i != 0);
  });
  connect(A.AC_RzComboBox_MonitorTimes, &QComboBox::currentTextChanged, this,
          [this] { AC_RzComboBox_MonitorTimesChange(); });
  connect(A.AC_RzComboBox_Action, &QComboBox::currentTextChanged, this, [this] { AC_RzComboBox_ActionChange(); });
  // activated fires only for a user's pick, so setting the name from code does not load a record.
  connect(A.AC_RzComboBox_Name, &QComboBox::activated, this, [this] { AC_RzButton_DisplayClick(); });
  connect(AC_RzButton_Exit2, &QPushButton::clicked, AC_RzPanel_Alarm, &QWidget::hide);
  connect(AC_RzButton_ViewAction, &QPushButton::clicked, this, [this] { AC_RzButton_ViewActionClick(); });
  connect(AC_RzButton_ViewTimes, &QPushButton::clicked, this, [this] { AC_RzButton_ViewTimesClick(); });
  connect(AC_Button_Locate, &QPushButton::clicked, this, [this] {
    // The editor is an optional hook; while it is unset the button does nothing.
    if (OpenNameEditor) OpenNameEditor(AC_RzEdit_Name);
  });
}

// Brings the panel back to the state of a new alarm. The type list keeps its items and loses only
// its selection, while the sub-type list is emptied because its items belong to a type.
void TKavoAlarmPanels::Clear_Panel_AC() {
  Front(AC_RzPanel_Alarm);
  AC_CheckBox_Disable->setChecked(false);
  {
    // Both lists change below, and without the blockers each change of the current row would run
    // its click handler halfway through the reset.
    const QSignalBlocker b1(A.AC_RzListBox_EntityType), b2(A.AC_RzListBox_EntitySubType);
    A.AC_RzListBox_EntityType->setToolTip("Entity Type");
    A.AC_RzListBox_EntityType->setCurrentRow(-1);
    A.AC_RzListBox_EntityType->clearSelection();
    A.AC_RzListBox_EntitySubType->clear();
    A.AC_RzListBox_EntitySubType->setToolTip("Entity SubType");
  }
  // Zero stands for "nothing chosen" in the type and sub-type tags, and Save refuses any value of
  // zero or less.
  AC_TypeTag = AC_SubTypeTag = AC_RuleTag = AC_Decimals = 0;
  AC_Panel_Numbers->clear();
  AC_RzEdit_Name->clear();
  for (QComboBox* c : {AC_RzComboBox_EventUpDn, AC_RzComboBox_EventPct, AC_RzComboBox_EventVal})
    c->setCurrentIndex(-1);
  AC_RzSpinEdit_Percent->setValue(0);
  // Hidden by hand as well: an event box already at -1 emits no change signal, so the connected
  // handler can't be relied on to hide these fields.
  AC_RzSpinEdit_Percent->hide();
  AC_RzLabel_Percent->hide();
  AC_RzNumericEdit_Value->setValue(0);
  AC_RzNumericEdit_Value->hide();
  AC_RzLabel_Value->hide();
  AC_RzSpinEdit_CheckInterval->setValue(60);
  AC_RzSpinEdit_AlarmInterval->setValue(5);
  AC_RzComboBox_Delay->setCurrentIndex(0);
  AC_RzSpinEdit_DelayInterval->setValue(60);
  AC_RzSpinEdit_DelayInterval->hide();
  AC_RzLabel_DelayInterval->hide();
  Select(A.AC_RzComboBox_MonitorTimes, kNone);
  Select(A.AC_RzComboBox_Action, kNone);
  // Set after the two Select calls, since a changed text runs the handlers that write their own
  // tips.
  A.AC_RzComboBox_MonitorTimes->setToolTip("Monitor Times record name");
  A.AC_RzComboBox_Action->setToolTip("Name of alarm action type");
  A.AC_RzComboBox_Name->setCurrentIndex(-1);
  // A typed name that matches no entry leaves the index at -1 already, so the line above would
  // change nothing and the text needs clearing on its own.
  A.AC_RzComboBox_Name->setEditText(QString());
  AC_RzEdit_Description->clear();
  A.AC_RzLabel_DateTime->clear();
  AC_Panel_Status->clear();
  // The last sub-type may have hidden the name field and its button, so they are shown again.
  AC_Button_Locate->show();
  AC_RzEdit_Name->show();
}

// Rebuilds the sub-type list for the chosen type. It also runs with no current item, for instance
// when Display finds no matching type; then the list stays empty and the sub-type and rule stay 0.
void TKavoAlarmPanels::AC_RzListBox_EntityTypeClick() {
  {
    const QSignalBlocker b(A.AC_RzListBox_EntitySubType);
    A.AC_RzListBox_EntitySubType->clear();
  }
  // A new type has no sub-type chosen yet: Save asks for one.
  AC_SubTypeTag = AC_RuleTag = 0;
  AC_Panel_Numbers->clear();
  QListWidgetItem* it = A.AC_RzListBox_EntityType->currentItem();
  if (!it || A.AC_RzListBox_EntityType->currentRow() < 0) return;
  // An item is a name, 80 blanks and a code. With a name of 7 letters, left(80) gives the name and
  // 73 blanks, and mid(80) gives the last 7 blanks and the code; trimming leaves just the part
  // wanted. This holds for names of up to 80 characters.
  const QString code = it->text().mid(80).trimmed();
  for (const QByteArray& t : A.Entity_Type_Recs())
    if (RecText(t, L410::ENTITY_TYPE) == code) {
      A.AC_RzListBox_EntityType->setToolTip(PlainTip("Entity Type" + kCrLf + kCrLf + " Current selection: " +
                                            it->text().left(80).trimmed() + kCrLf + " (" +
                                            RecText(t, L410::DESCRIPTION).trimmed() + ")"));
      break;
    }
  bool ok = false;
  AC_TypeTag = code.toInt(&ok);
  // A code that is no number becomes -1, which Save refuses in the same way as no type at all.
  if (!ok) AC_TypeTag = -1;
  // Stays in force to the end of the method, so neither the added items nor the reset of the
  // current row runs the sub-type handler.
  const QSignalBlocker b(A.AC_RzListBox_EntitySubType);
  // An item: the name, then "subtype~rule~decimals~" and the entity-name flag.
  for (const QByteArray& s : A.Entity_SubType_Recs())
    if (RecText(s, L411::ENTITY_TYPE) == code)
      A.AC_RzListBox_EntitySubType->addItem(RecText(s, L411::NAME) + QString(80, ' ') + RecText(s, L411::ENTITY_SUBTYPE) +
                                            "~" + RecText(s, L411::PROCESSING_RULE) + "~" +
                                            RecText(s, L411::DECIMAL_POSITIONS) + "~" +
                                            QChar(s.at(L411::ENTITY_NAMED.offset)));
  // Nothing is preselected, so the user has to pick a sub-type before an event box appears.
  A.AC_RzListBox_EntitySubType->setCurrentRow(-1);
}

// Takes the codes of the chosen sub-type from its item text, keeps them in the tags that Save
// reads, and lays out the event part of the panel for its rule. It resets the event choices and
// values, so a caller that wants to fill them must do so after this call.
void TKavoAlarmPanels::AC_RzListBox_EntitySubTypeClick() {
  QListWidgetItem* it = A.AC_RzListBox_EntitySubType->currentItem();
  if (!it || A.AC_RzListBox_EntitySubType->currentRow() < 0) return;
  const QString text = it->text();
  const QString flag = text.right(1);
  // The first '~' is taken as the end of the sub-type code, so the name in front of it must hold
  // none.
  const int t2 = int(text.lastIndexOf('~')), t1 = int(text.indexOf('~'));
  // The item's "subtype~rule~decimals~" (see the list's items above).
  constexpr int dw = L411::DECIMAL_POSITIONS.width, rw = L411::PROCESSING_RULE.width, sw = L411::ENTITY_SUBTYPE.width;
  // The slices count back by field width, so the fields must stand in the item at their full
  // width. Were the widths 3, 2 and 1, the tail "004~04~2~T" would have its first '~' at 3 and its
  // last at 8: decimals from 7 are "2", the rule from 4 is "04" and the sub-type from 0 is "004".
  const QString decimals = text.mid(t2 - dw, dw), rule = text.mid(t2 - dw - 1 - rw, rw), sub = text.mid(t1 - sw, sw);
  // The tag is a number while the records hold text, so type 3 must become "03" again before the
  // comparison.
  const QString type = QString::number(AC_TypeTag).rightJustified(2, '0');
  const QByteArray* rec = nullptr;
  // A sub-type code is looked up together with its type. The loop runs to the end, so of two
  // records with the same pair the last one supplies the tip and the limits.
  for (const QByteArray& s : A.Entity_SubType_Recs())
    if (RecText(s, L411::ENTITY_TYPE) == type && RecText(s, L411::ENTITY_SUBTYPE) == sub) rec = &s;
  if (rec)
    A.AC_RzListBox_EntitySubType->setToolTip(PlainTip("Entity SubType" + kCrLf + kCrLf + " Current selection: " +
                                             text.left(80).trimmed() + kCrLf + " (" +
                                             RecText(*rec, L411::DESCRIPTION).trimmed() + ")"));
  // Only an 'F' hides the name field; any other flag leaves it visible.
  AC_Button_Locate->setVisible(flag != "F");
  AC_RzEdit_Name->setVisible(flag != "F");
  AC_SubTypeTag = NumOr(sub, -1);
  AC_RuleTag = NumOr(rule, -1);
  // Kept within 0 to 5 because the number goes straight into the spin box's precision and, on
  // Save, into the value's conversion. An unreadable number counts as 0.
  AC_Decimals = std::clamp(NumOr(decimals, 0), 0, 5);
  AC_Panel_Numbers->setText(type + " ~ " + sub + " ~ " + rule);
  AC_GroupBox_Entity->setToolTip(PlainTip("Type ~ SubType ~ Rule" + kCrLf + AC_Panel_Numbers->text()));
  for (QGroupBox* g : {AC_GroupBox_Event_StateUpDown, AC_GroupBox_Event_percentage, AC_GroupBox_Event_Value32,
                       AC_GroupBox_Event_exceeds_percent, AC_GroupBox_Interval, AC_GroupBox_Delay}) {
    g->hide();
    // The action box stands at x 8, so this gives 380, the same column in which BuildAC placed
    // these boxes.
    g->move(AC_GroupBox_Action->x() + 372, g->y());
  }
  // With no event chosen, Save refuses the alarm under rules 2, 3 and 4, so the event of the
  // previous sub-type can't slip through.
  for (QComboBox* c : {AC_RzComboBox_EventPct, AC_RzComboBox_EventVal, AC_RzComboBox_EventUpDn})
    c->setCurrentIndex(-1);
  AC_RzSpinEdit_Percent->setValue(0);
  AC_RzNumericEdit_Value->setValue(0);
  // Must come before the range is set: the spin box rounds its limits and its value to the current
  // number of decimals.
  AC_RzNumericEdit_Value->setDecimals(AC_Decimals);
  // Any rule other than 2 to 5 has no event box. The method then returns with all boxes hidden,
  // and Save writes no event fields.
  QGroupBox* ev = AC_RuleTag == 2   ? AC_GroupBox_Event_StateUpDown
                  : AC_RuleTag == 3 ? AC_GroupBox_Event_percentage
                  : AC_RuleTag == 4 ? AC_GroupBox_Event_Value32
                  : AC_RuleTag == 5 ? AC_GroupBox_Event_exceeds_percent
                                    : nullptr;
  if (AC_RuleTag == 4) {
    const double lo = rec ? LB_StrToDouble(RecText(*rec, L411::VALUE_MINIMUM)) : 0;
    const double hi = rec ? LB_StrToDouble(RecText(*rec, L411::VALUE_MAXIMUM)) : 0;
    // Equal limits set none; the value must still fit its 10 characters.
    if (lo < hi) AC_RzNumericEdit_Value->setRange(lo, hi);
    else AC_RzNumericEdit_Value->setRange(-999999999.0, 9999999999.0);
    AC_RzNumericEdit_Value->setToolTip(lo == hi ? QString("Value to monitor for")
                                                : "Value to monitor for" + kCrLf + " Min=" + QString::number(lo, 'f', 0) +
                                                      kCrLf + " Max=" + QString::number(hi, 'f', 0));
  }
  if (!ev) return;
  ev->move(ev->x(), AC_GroupBox_Entity->y());
  ev->show();
  // A running or stopped state (rule 2) gets no delay box; the measured rules 3, 4 and 5 do. It
  // goes 4 pixels below the event box: 80 + 60 + 4 = 144.
  if (AC_RuleTag >= 3) {
    AC_GroupBox_Delay->move(ev->x(), ev->y() + ev->height() + 4);
    AC_GroupBox_Delay->show();
  }
}

// Loads a stored alarm in the order a user would enter it: type, sub-type, then event and values.
// The order matters because each handler clears what depends on it, so values set earlier would be
// lost.
void TKavoAlarmPanels::AC_RzButton_DisplayClick() {
  const QString name = NameOr(A.AC_RzComboBox_Name, AC_Panel_Status);
  if (name.isEmpty()) return;
  const TKavoMemData* m = A.AC_dxMemData;
  const int n = ShowRecord(m, "objname_alarm", name,
                             AC_Panel_Status, AC_RzEdit_Description, AC_CheckBox_Disable, A.AC_RzLabel_DateTime);
  // Record numbers start at 1, so 0 means that no record has this name.
  if (n == 0) return;
  const auto f = [&](const char* field) { return Val(m, n, field); };
  // The type, then the sub-type, each as a user's choice.
  QListWidget* types = A.AC_RzListBox_EntityType;
  // If the type is no longer in the list, row stays -1. The type handler then empties the sub-type
  // list and sets the rule to 0, and the switch below fills nothing in.
  int row = -1;
  for (int i = 0; i < types->count() && row < 0; ++i)
    if (types->item(i)->text().mid(80).trimmed() == f("entity_type")) row = i;
  {
    // Blocked and then called by hand, so that the handler runs exactly once. Without the blocker
    // it would run twice for a new row, and by signal alone it would not run when the row is
    // already current.
    const QSignalBlocker b(types);
    types->setCurrentRow(row);
  }
  AC_RzListBox_EntityTypeClick();
  QListWidget* subs = A.AC_RzListBox_EntitySubType;
  row = -1;
  for (int i = 0; i < subs->count() && row < 0; ++i) {
    const QString t = subs->item(i)->text();
    if (t.mid(int(t.indexOf('~')) - L411::ENTITY_SUBTYPE.width, L411::ENTITY_SUBTYPE.width) == f("entity_subtype"))
      row = i;
  }
  {
    const QSignalBlocker b(subs);
    subs->setCurrentRow(row);
  }
  AC_RzListBox_EntitySubTypeClick();
  const QString event = f("alarm_event");
  // The rule comes from the sub-type's item, not from the alarm's own record.
  switch (AC_RuleTag) {
    case 2:
      AC_RzComboBox_EventUpDn->setCurrentIndex(f("signal_running_stopped") == "1"   ? 0
                                               : f("signal_running_stopped") == "2" ? 1
                                                                                     : -1);
      break;
    case 3:
      AC_RzComboBox_EventPct->setCurrentIndex(event == "01" ? 0 : event == "02" ? 1 : -1);
      AC_RzSpinEdit_Percent->setValue(NumOr(f("percentage"), 100));
      break;
    case 4:
      AC_RzComboBox_EventVal->setCurrentIndex(event == "01" ? 0 : event == "02" ? 1 : -1);
      // The alarm's own decimals replace those of the sub-type, since the stored value has to be
      // read with the number it was written with. Precision is set before the value: with 0
      // decimals the box would round 12.34 to 12.
      AC_Decimals = std::clamp(NumOr(f("decimal_positions"), 0), 0, 5);
      AC_RzNumericEdit_Value->setDecimals(AC_Decimals);
      AC_RzNumericEdit_Value->setValue(KavoAlarmValueFromWire(f("value32"), AC_Decimals));
      break;
    case 5: AC_RzSpinEdit_OverPct->setValue(NumOr(f("percentage"), 100)); break;
    default: break;
  }
  AC_RzEdit_Name->setText(f("physical_name"));
  AC_RzSpinEdit_CheckInterval->setValue(NumOr(f("probe_interval"), 60));
  AC_RzSpinEdit_AlarmInterval->setValue(NumOr(f("probe_interval_error"), 60));
  AC_RzSpinEdit_DelayInterval->setValue(NumOr(f("delay_interval"), 60));
  const QString delay = f("delay_alarm");
  // The stored "1", "2" and "3" are list positions 0, 1 and 2. Any other content selects nothing,
  // and Save would write that back as '1'.
  AC_RzComboBox_Delay->setCurrentIndex(delay == "1" ? 0 : delay == "2" ? 1 : delay == "3" ? 2 : -1);
  const bool interval = delay == "2" || delay == "3";
  AC_RzSpinEdit_DelayInterval->setVisible(interval);
  AC_RzLabel_DelayInterval->setVisible(interval);
  Select(A.AC_RzComboBox_MonitorTimes, f("objname_monitor_times").isEmpty() ? kNone : f("objname_monitor_times"));
  // Called directly because an unchanged text emits no signal, and the tip still has to match the
  // record.
  AC_RzComboBox_MonitorTimesChange();
  Select(A.AC_RzComboBox_Action, f("objname_alarm_action").isEmpty() ? kNone : f("objname_alarm_action"));
  AC_RzComboBox_ActionChange();
}

// Checks the entries and writes them into the shared alter buffer field by field, then starts the
// request. A refusal partway leaves the buffer half filled, which does no harm: nothing is sent,
// and the next attempt blanks it first.
void TKavoAlarmPanels::AC_RzButton_SaveClick(QPushButton* sender) {
  const QString name = A.AC_RzComboBox_Name->currentText().trimmed();
  // Shows the reason and moves the focus to the control that needs attention.
  const auto refuse = [this](const char* text, QWidget* focus) {
    Status(AC_Panel_Status, text);
    focus->setFocus();
  };
  if (name.isEmpty()) return refuse(" No Name entered", A.AC_RzComboBox_Name);
  AC_Panel_Status->clear();
  QByteArray& b = A.AC_Alter_Buffer;
  // Keeps the buffer's length and blanks all of it, so a field not written below goes out as
  // spaces and not with the content of an earlier request.
  b.fill(' ');
  using namespace L407;
  // The box says "disabled" but the field says "active", so a ticked box is stored as 'F'.
  b[FLAG_ACTIVE.offset] = AC_CheckBox_Disable->isChecked() ? 'F' : 'T';
  Put(b, OBJNAME_ALARM, name);
  Put(b, DESCRIPTION, AC_RzEdit_Description->text().trimmed());
  if (AC_TypeTag <= 0) return refuse(" No Entity Type selected", A.AC_RzListBox_EntityType);
  PutNum(b, ENTITY_TYPE, AC_TypeTag);
  if (AC_SubTypeTag <= 0) return refuse(" No Entity SubType selected", A.AC_RzListBox_EntitySubType);
  PutNum(b, ENTITY_SUBTYPE, AC_SubTypeTag);
  // A rule that could not be read is -1 in the tag and goes out as 0.
  PutNum(b, PROCESSING_RULE, std::max(AC_RuleTag, 0));
  // Writes "01" for the first entry (over) and "02" for the second (under), the codes Display
  // turns back into 0 and 1. It returns false when nothing is chosen, so that the caller can
  // refuse.
  const auto event = [&](QComboBox* c) {
    if (c->currentIndex() < 0) return false;
    Put(b, ALARM_EVENT, c->currentIndex() == 0 ? "01" : "02");
    return true;
  };
  switch (AC_RuleTag) {
    case 2:
      if (AC_RzComboBox_EventUpDn->currentIndex() < 0) return refuse(" No Event Selected", AC_RzComboBox_EventUpDn);
      // Rule 2 has a field of its own, one character wide, and leaves ALARM_EVENT blank.
      b[SIGNAL_RUNNING_STOPPED.offset] = AC_RzComboBox_EventUpDn->currentIndex() == 0 ? '1' : '2';
      break;
    case 3:
      if (!event(AC_RzComboBox_EventPct)) return refuse(" No Event Selected", AC_RzComboBox_EventPct);
      PutNum(b, PERCENTAGE, AC_RzSpinEdit_Percent->value());
      break;
    case 4: {
      if (!event(AC_RzComboBox_EventVal)) return refuse(" No Event Selected", AC_RzComboBox_EventVal);
      QByteArray v;
      if (!KavoAlarmValueToWire(AC_RzNumericEdit_Value->value(), AC_Decimals, &v))
        return refuse(" Value out of range", AC_RzNumericEdit_Value);
      // Stored with the value because Display needs the same number of decimals to convert it
      // back.
      PutNum(b, DECIMAL_POSITIONS, AC_Decimals);
      Put(b, VALUE32, QString::fromLatin1(v));
      break;
    }
    case 5:
      // Rule 5 offers no choice of direction; it is an "over" alarm, so the code is fixed.
      Put(b, ALARM_EVENT, "01");
      PutNum(b, PERCENTAGE, AC_RzSpinEdit_OverPct->value());
      break;
    default: break;
  }
  Put(b, PHYSICAL_NAME, AC_RzEdit_Name->text().trimmed().toUpper());
  PutNum(b, PROBE_INTERVAL, AC_RzSpinEdit_CheckInterval->value());
  PutNum(b, PROBE_INTERVAL_ERROR, AC_RzSpinEdit_AlarmInterval->value());
  const int delay = AC_RzComboBox_Delay->currentIndex();
  // Index 1 gives '2' and index 2 gives '3'; both 0 and "nothing selected" give '1', no delay.
  b[DELAY_ALARM.offset] = delay == 1 ? '2' : delay == 2 ? '3' : '1';
  PutNum(b, DELAY_INTERVAL, AC_RzSpinEdit_DelayInterval->value());
  for (auto [box, at] : {std::pair{A.AC_RzComboBox_MonitorTimes, &OBJNAME_MONITOR_TIMES},
                         std::pair{A.AC_RzComboBox_Action, &OBJNAME_ALARM_ACTION}})
    if (box->currentText().trimmed() != kNone) Put(b, *at, box->currentText().trimmed());
  if (sender != AC_RzButton_Save && sender != AC_RzButton_Change) return;
  // '1' adds and '2' changes; the delete handler uses '3' in the same place.
  A.Ctrl_AC_Alter.Alter_Func = sender == AC_RzButton_Save ? '1' : '2';
  A.AC_RzLabel_DateTime->setText(Stamp());
  A.Request_AC_Alter();
}

void TKavoAlarmPanels::AC_RzButton_DeleteClick() {
  const QString name = NameOr(A.AC_RzComboBox_Name, AC_Panel_Status);
  if (name.isEmpty()) return;
  AC_Panel_Status->clear();
  // A delete needs just the name; the other fields go out blank.
  A.AC_Alter_Buffer.fill(' ');
  Put(A.AC_Alter_Buffer, L407::OBJNAME_ALARM, name);
  A.Ctrl_AC_Alter.Alter_Func = '3';
  A.Request_AC_Alter();
}

// Puts the chosen action's description into the tip. Find gives 0 for an unknown name and for
// kNone unless a record bears it, and the tip then has its heading alone.
void TKavoAlarmPanels::AC_RzComboBox_ActionChange() {
  QComboBox* c = A.AC_RzComboBox_Action;
  const int n = Find(A.AAC_dxMemData, "objname_alarm_action", c->currentText().trimmed());
  c->setToolTip(PlainTip("Name of alarm action type" +
                (n ? kCrLf + kCrLf + Val(A.AAC_dxMemData, n, "description") : QString())));
}

void TKavoAlarmPanels::AC_RzComboBox_MonitorTimesChange() {
  QComboBox* c = A.AC_RzComboBox_MonitorTimes;
  const int n = Find(A.AMT_dxMemData, "objname_monitor_times", c->currentText().trimmed());
  c->setToolTip(PlainTip("Monitor Times record name" +
                (n ? kCrLf + kCrLf + Val(A.AMT_dxMemData, n, "description") : QString())));
}

// Opens the action panel on the action chosen here: the panel is cleared, the name is put into its
// box, and its Display handler runs as if the user had asked for it. The other two side panels are
// hidden so that they don't cover it.
void TKavoAlarmPanels::AC_RzButton_ViewActionClick() {
  Clear_Panel_AAC();
  AAC_RzPanel_AlarmAction->show();
  Front(AAC_RzPanel_AlarmAction);
  Select(A.AAC_RzComboBox_Name, A.AC_RzComboBox_Action->currentText().trimmed());
  AAC_RzButton_DisplayClick();
  Colour(AAC_RzPanel_AlarmAction);
  AMT_RzPanel_MonitorTimes->hide();
  AEL_RzPanel_EmailLoc->hide();
}

// Works like AC_RzButton_ViewActionClick, for the monitor times panel; each of the two hides the
// other's panel.
void TKavoAlarmPanels::AC_RzButton_ViewTimesClick() {
  Clear_Panel_AMT();
  AMT_RzPanel_MonitorTimes->show();
  Front(AMT_RzPanel_MonitorTimes);
  Select(A.AMT_RzComboBox_Name, A.AC_RzComboBox_MonitorTimes->currentText().trimmed());
  AMT_RzButton_DisplayClick();
  Colour(AMT_RzPanel_MonitorTimes);
  AAC_RzPanel_AlarmAction->hide();
  AEL_RzPanel_EmailLoc->hide();
}
