// The EMS screen's life on its page: its hooks, the request of events and
// their replies, the grid of events with its detail, the colour labels and
// the buttons.
#include "client/screens/kavo_ems_screen.h"
#include "client/screens/kavo_ems_parts.h"
#include "server/wire/layouts/wire_layouts.h"

using namespace kavo_ems_parts;

// ================================================================ screen hooks

void TKavoEmsScreen::Enter(int) {
  Settings_Read();
  // Entering only redraws what the ring already holds; no request is sent from here.
  Display_EM_Msgs();
}

void TKavoEmsScreen::Leave(int) {
  // Only the pop-up panels are closed. The request slot is left alone, so replies can still reach
  // the ring after the page is left.
  EM_RzPanel_Config->hide();
  EM_RzPanel_Filter->hide();
  EM_RzPanel_Detail->hide();
}

void TKavoEmsScreen::Request(const QString&) { Request_EMS_Msgs(); }

void TKavoEmsScreen::Clear(const QString&, const QStringList&) { EM_Button_ClearClick(); }

void TKavoEmsScreen::SystemChanged() {
  F.G_EMS_Collector = "$0";
  Filter.Name.clear();
  Ring.Clear();
  Clear_Grid_EM();
  UT_Reset_EMS_Times();
}

void TKavoEmsScreen::Resized(const QString& routine) {
  // The routine's name selects the work, and an unknown name does nothing. The colours name only
  // redraws here; it does not run the handler of the same name, which also stores the setting.
  if (routine == "Set_Width_EM") {
    Set_Width_EM();
  } else if (routine == "EM_CheckBox_ColorsClick") {
    Display_EM_Msgs();
  } else if (routine == "EM_Load_Labels") {
    // The legend captions, their font lowered from 12 until the text fits.
    for (int i = 0; i < 12; ++i) {
      QLabel* p = EM_Panel_Legend[i];
      // Captions and match texts live as dynamic properties of the form, named by the label's key.
      // This step copies them into the legend, the edit fields and the menu, while
      // Passed_Color_Check reads the properties directly.
      const QString t = F.property(QString("kavoEmsLabel_%1").arg(kLabels[i].Key).toLatin1()).toString();
      p->setText(t);
      EM_Edit_Label[i]->setText(t);
      EM_PopupItem_Colors[i]->setText(QString(kLabels[i].Caption) + " -\t" + t);
      EM_Edit_Data[i]->setText(F.property(QString("kavoEmsData_%1").arg(kLabels[i].Key).toLatin1()).toString());
      QFont f = p->font();
      f.setBold(true);
      // If the caption does not fit at any size, the loop ends with size 2 set and the label keeps
      // that.
      for (int size = 12; size > 1; --size) {
        f.setPointSize(size);
        if (QFontMetrics(f).horizontalAdvance(t) <= p->width() - 2) break;
      }
      p->setFont(f);
    }
  }
}

// ================================================================ helpers

QDateTime TKavoEmsScreen::TandemNow() const {
  // The host's time is read as milliseconds since the epoch and becomes a local date and time,
  // which is what the pickers are filled with.
  return QDateTime::fromMSecsSinceEpoch(const_cast<TForm_KAVO&>(F).Session().UT_TandemTime());
}

void TKavoEmsScreen::Connect_Button_State_EM(int state) { F.Connect_Button_State("EM", state); }

void TKavoEmsScreen::SetStatus(const QString& text) {
  EM_Panel_Status->setStyleSheet(QString());
  EM_Panel_Status->setText(text);
}

void TKavoEmsScreen::MainStatus(const QString& text) {
  F.Main_Panel_Status->setText(text);
}

int TKavoEmsScreen::VisibleRows() const {
  // One row height is taken off for the heading in row 0: a viewport of 336 gives (336 - 16) / 16
  // = 20 rows. At least 1 is returned, even when the grid is too small to show a row.
  return std::max(1, (EM_StringAlignGrid->viewport()->height() - kRowHeight) / kRowHeight);
}

void TKavoEmsScreen::UT_Reset_EMS_Times() {
  const QDateTime now = TandemNow();
  // The default start lies half an hour before the host's present time.
  const QDateTime start = now.addSecs(-1800);
  Ring.Start_Time = 0;
  Ring.Stop_Time = 0;
  // The pickers are set by code here, so their signals are held back until the function ends and
  // no change handler takes this for an entry by the user.
  const QSignalBlocker b1(EM_DateTimePicker_Date), b2(EM_DateTimePicker_Time), b3(EM_DateTimePicker_StopDate),
      b4(EM_DateTimePicker_StopTime);
  EM_DateTimePicker_Date->setDate(start.date());
  EM_DateTimePicker_Time->setTime(start.time());
  EM_DateTimePicker_StopDate->setDate(now.date());
  EM_DateTimePicker_StopTime->setTime(now.time());
  EM_CheckBox_Stop->setChecked(false);
  // Called directly because setChecked sends no signal when the box is already clear. It disables
  // the stop fields but also enables the Request button, so the line that disables that button has
  // to come after it.
  EM_CheckBox_StopClick();
  EM_RzButton_Request->setEnabled(false);
}

// ================================================================ request and replies

void TKavoEmsScreen::Request_EMS_Msgs() {
  Settings_Read();
  TKavoMsgCtrl& mc = F.Session().MsgCtrl();
  Ctrl_def& c = F.CtrlOf("EM");
  // The slot of the previous request is given up before a new one is added, so the screen holds
  // one EMS slot at a time.
  mc.UT_MsgCtrl_Delete(c.Id);
  // The callback knows its slot: entries of a slot freed meanwhile that are
  // still queued are passed over.
  auto slot = std::make_shared<QString>();
  // The slot's id is known only once UT_MsgCtrl_Add has returned, so the callback holds a shared
  // string that is filled right afterwards. A plain copy taken here would stay empty and would not
  // match the id Process_EMS compares with.
  c.Id = mc.UT_MsgCtrl_Add(EM_Panel_Out, EM_Panel_Status, true, 0, false,
                           [this, slot](const QByteArray& r) { Process_EMS(r, *slot); });
  *slot = c.Id;
  mc.SetEmsScreenId(c.Id);
  mc.SetEmsInterval(DisplayInterval);
  QByteArray m = UT_Init_Msg(350, 380);
  Put(m, kavo::kHdrRequestContext, 20, c.Id);
  m[kavo::kHdrSingleResponse] = 'F';
  // An invalid start date falls back to half an hour before the host's time.
  const QDateTime start = EM_DateTimePicker_Date->date().isValid()
                              ? QDateTime(EM_DateTimePicker_Date->date(), EM_DateTimePicker_Time->time())
                              : TandemNow().addSecs(-1800);
  // The three fields lie end to end: 14 digits of start time from 200, the collector from 214 and
  // the distributor filter from 261, each of the latter two 47 wide. A start of 5 March 2024,
  // 14:07:09 is sent as 20240305140709.
  Put(m, 200, 14, start.toString("yyyyMMddhhmmss"));
  Put(m, 214, 47, F.G_EMS_Collector.trimmed());
  Put(m, 261, 47, DistFilter);
  m[349] = '<';
  ++Requests;
  mc.UT_MsgCtrl_Send_Msg(m);
  Connect_Button_State_EM(1);
}

void TKavoEmsScreen::Process_EMS(const QByteArray& block, const QString& slot) {
  // A block from any slot but the present one is dropped, so a late reply to a replaced request
  // cannot mix with the new events.
  if (slot != F.CtrlOf("EM").Id) return;
  using namespace L380;
  const QByteArray r = UT_LoadLocalBuffer(block, LENGTH);
  // An error reply sets the connect state back to 0 and stores nothing; the events already in the
  // ring stay.
  if (r[kavo::kHdrErrorIndicator] == '2') {
    Connect_Button_State_EM(0);
    return;
  }
  // A Stop_Time of 0 means no limit. With a stop at 10:00:00 an event of 09:59:59 is stored and
  // one of 10:00:00 is not. An event whose date cannot be read passes this check.
  if (Ring.Stop_Time != 0) {
    const QDateTime t =
        LB_ConvertDateTime(QString::fromLatin1(r.mid(DATE.offset, DATE.width) + " " + r.mid(TIME.offset, TIME.width)));
    if (t.isValid() && t >= QDateTime::fromMSecsSinceEpoch(qint64(Ring.Stop_Time))) {
      EM_Panel_Status->setText(" EMS Record stop time reached");
      return;
    }
  }
  // A block without an event (the server's "no new event" after its wait)
  // is not stored.
  if (r.mid(DATE.offset, DATE.width).trimmed().isEmpty()) return;
  const Rec_EMS_def e = KavoDecodeEmsEvent(r);
  // In mode 2 a rejected event never takes a place in the ring, so a later change of filter cannot
  // bring it back. In mode 1 everything is stored and the filter works only when the list is shown
  // or printed.
  if (FilterMode == 2 && !UT_Passed_Filter_EMS(Filter, e)) return;
  Ring.Insert(e);
  Display_EM_Msgs();
}

// ================================================================ the grid

void TKavoEmsScreen::Clear_Grid_EM() {
  QTableWidget* g = EM_StringAlignGrid;
  g->setUpdatesEnabled(false);
  g->clearContents();
  // Row 0 is the heading, hence one row more than the visible events.
  g->setRowCount(1 + VisibleRows());
  for (int r = 0; r < g->rowCount(); ++r)
    for (int c = 0; c < kCols; ++c) {
      // Every cell gets an item, even when blank. Display_EM_Msgs writes through item() without a
      // null check and relies on this.
      auto* it = new QTableWidgetItem(QString());
      it->setBackground(Q(kEmsBtnFace));
      g->setItem(r, c, it);
    }
  g->verticalHeader()->setDefaultSectionSize(kRowHeight);
  // Wrapped messages have made rows taller in the last display; this brings each back to the
  // single height.
  for (int r = 0; r < g->rowCount(); ++r) g->setRowHeight(r, kRowHeight);
  g->scrollToTop();
  g->setUpdatesEnabled(true);
  EM_Panel_Out->setStyleSheet(QString());
}

void TKavoEmsScreen::Set_Width_EM() {
  QTableWidget* g = EM_StringAlignGrid;
  // In single-line mode the text column is made far wider than the window, so a message stays on
  // one line and is read by scrolling sideways.
  if (EM_CheckBox_Single->isChecked()) {
    g->setColumnWidth(5, 5000);
    return;
  }
  // The text column takes what the first five leave: a grid of 900 with 400 in use gives 900 - 10
  // - 400 = 490. The result can be negative in a narrow window, which Display_EM_Msgs catches.
  int w = g->width() - 10;
  for (int c = 0; c < 5; ++c) w -= g->columnWidth(c);
  g->setColumnWidth(5, w);
}

quint32 TKavoEmsScreen::Passed_Color_Check(const Rec_EMS_def& r) const {
  // The labels are tried in table order and the first match wins, so an event that fits both
  // yellow and green is shown yellow. A label with an empty match text is passed over, and an
  // event that fits none gets the plain background.
  for (const EmsLabel& l : kLabels) {
    const QString content =
        F.property(QString("kavoEmsData_%1").arg(l.Key).toLatin1()).toString().trimmed().toUpper();
    if (!content.isEmpty() && UT_Passed_Filter_Check_EMS(r, content)) return LabelColor(l);
  }
  return kEmsBtnFace;
}

void TKavoEmsScreen::Display_EM_Msgs() {
  QTableWidget* g = EM_StringAlignGrid;
  Clear_Grid_EM();
  // Clear_Grid_EM has switched painting on again at its end, so it is switched off once more while
  // the rows are filled.
  g->setUpdatesEnabled(false);
  // The heading texts are also data: PrintLines takes the collector and the column titles of the
  // printed list from this row.
  g->item(0, 0)->setText(F.G_EMS_Collector);
  const QStringList heads = {"", "Date/Time", "Process", "System ID", "Msg #",
                             "Message  (" + QString::number(Ring.Rec_Count()) + " of possible " +
                                 QString::number(Capacity) + ")",
                             "hidden index"};
  for (int c = 1; c < kCols; ++c) g->item(0, c)->setText(heads[c]);
  g->item(0, 1)->setToolTip("Date / Time (mm-dd hh:mm:ss)");
  g->item(0, 2)->setToolTip("Process name");
  g->item(0, 3)->setToolTip("System ID");
  g->item(0, 4)->setToolTip("Message number");
  g->item(0, 5)->setToolTip("Message text");
  const int visible = VisibleRows();
  // The scroll bar holds the number of the first event to show, counted from 1 among the events
  // that pass the filter.
  const int first = std::max(1, EM_ScrollBar_Vertical->value());
  Set_Width_EM();
  // When the other columns leave fewer than 10 pixels for the text, the display changes over to
  // single-line mode instead of breaking the message into slivers.
  if (g->columnWidth(5) < 10) {
    g->setColumnWidth(5, 5000);
    EM_CheckBox_Single->setChecked(true);
  }
  const bool single = EM_CheckBox_Single->isChecked();
  // The column's width is turned into characters at 7 pixels each: 490 pixels allow 70 per line.
  const int width = g->columnWidth(5) / 7;
  int k = 0, row = 0;
  for (int n = 1; n <= Ring.Rec_Count() && row < visible; ++n) {
    const Rec_EMS_def& e = Ring.At(n);
    if (!UT_Passed_Filter_EMS(Filter, e)) continue;
    // k counts events that pass, n counts ring positions. With first at 3 and events 1, 2, 4 and 5
    // passing, event 4 is the third and lands in row 1.
    if (++k < first) continue;
    ++row;
    const QColor back = EM_CheckBox_Colors->isChecked() ? Q(Passed_Color_Check(e)) : Q(kEmsBtnFace);
    for (int c = 0; c < kCols; ++c) g->item(row, c)->setBackground(back);
    // Column 0 is painted again after the whole row, so the event's own colour stays visible
    // beside the label's colour.
    g->item(row, 0)->setBackground(Q(e.Color));
    g->item(row, 0)->setText(e.Color == kEmsRed ? "A" : e.Color == kEmsYellow ? "E" : " ");
    g->item(row, 1)->setText(e.DateTime.mid(5, 14));
    g->item(row, 2)->setText(e.Process);
    g->item(row, 3)->setText(e.SystemId);
    g->item(row, 4)->setText(e.MsgNbr);
    g->item(row, 5)->setText(single ? KavoEmsBreakText(e.Text, width, true)
                                    : KavoEmsBreakText(e.Text, width, false).replace("\r\n", "\n"));
    // The ring position, not the row number, is kept in the last column. EM_StringAlignGridClick
    // needs it because the filter and the scroll bar make the two differ.
    g->item(row, 6)->setText(QString::number(n));
    if (!single) g->resizeRowToContents(row);
  }
  if (row > 0) {
    g->resizeColumnToContents(2);
    g->resizeColumnToContents(3);
    // Fitting columns 2 and 3 to their contents changes the space left over, so the text column is
    // measured again.
    Set_Width_EM();
  }
  g->setUpdatesEnabled(true);
  g->viewport()->update();
  ++Displays;
}

void TKavoEmsScreen::EM_StringAlignGridClick(int row) {
  QTableWidget* g = EM_StringAlignGrid;
  // Row 0 is the heading, and a negative row means that no cell was hit.
  if (row < 1) return;
  bool any = false;
  // Unused rows hold blank items and must not open the detail; without this test their empty index
  // would fall back to event 1.
  for (int c = 1; c <= 5; ++c)
    if (g->item(row, c) && !g->item(row, c)->text().trimmed().isEmpty()) any = true;
  if (!any) return;
  bool ok = false;
  const int n = g->item(row, 6)->text().toInt(&ok);
  DetailPos = ok ? n : 1;
  Display_EM_Detail(DetailPos);
}

void TKavoEmsScreen::Display_EM_Detail(int n) {
  // A position outside the ring leaves the panel as it is, so a call on an empty ring does
  // nothing.
  if (n < 1 || n > Ring.Rec_Count()) return;
  const Rec_EMS_def& e = Ring.At(n);
  const QColor back = EM_CheckBox_Colors->isChecked() ? Q(Passed_Color_Check(e)) : Q(kEmsBtnFace);
  for (QWidget* w : {static_cast<QWidget*>(EM_Edit_DateTime), static_cast<QWidget*>(EM_Edit_Process),
                     static_cast<QWidget*>(EM_Edit_SystemId), static_cast<QWidget*>(EM_Edit_MsgNbr),
                     static_cast<QWidget*>(EM_Memo_Text)}) {
    QPalette p = w->palette();
    p.setColor(QPalette::Base, back);
    w->setPalette(p);
  }
  EM_Panel_HiLite->setText(e.Color == kEmsRed ? "Action" : e.Color == kEmsYellow ? "Emphasis" : "Normal");
  QPalette hp = EM_Panel_HiLite->palette();
  hp.setColor(QPalette::Window, Q(e.Color));
  EM_Panel_HiLite->setPalette(hp);
  EM_Edit_DateTime->setText(e.DateTime);
  EM_Edit_Process->setText(e.Process);
  EM_Edit_SystemId->setText(e.SystemId);
  EM_Edit_MsgNbr->setText(e.MsgNbr);
  EM_Memo_Text->setPlainText(LB_Filter_Non_Ascii(e.Text));
  QPalette pp = EM_RzPanel_Detail->palette();
  pp.setColor(QPalette::Window, F.UT_Set_PopupColor());
  EM_RzPanel_Detail->setPalette(pp);
  EM_RzPanel_Detail->show();
  EM_RzPanel_Detail->raise();
}

void TKavoEmsScreen::EM_RzBitBtn_NextPrevClick(bool next) {
  // Position 1 is the newest event, so next counts down and previous counts up. From 5, next tries
  // 4, then 3, until one passes the filter. When none does, the shown event and DetailPos stay.
  for (int n = next ? DetailPos - 1 : DetailPos + 1; n >= 1 && n <= Ring.Rec_Count(); n += next ? -1 : 1) {
    if (!UT_Passed_Filter_EMS(Filter, Ring.At(n))) continue;
    DetailPos = n;
    Display_EM_Detail(n);
    return;
  }
}

void TKavoEmsScreen::EM_RzButton_ClipBoardClick() {
  // The picture is of the detail panel alone, and the conversion drops any alpha channel before it
  // goes to the clipboard.
  QImage img = EM_RzPanel_Detail->grab().toImage().convertToFormat(QImage::Format_RGB888);
  QApplication::clipboard()->setImage(img);
}

// ================================================================ colour labels

void TKavoEmsScreen::EM_RzButton_LabelSaveClick() {
  // The properties have to be written first: both the reload of the legend and EM_File_Save read
  // them, not the edit fields. The last call then repaints the grid with the new match texts.
  for (int i = 0; i < 12; ++i) {
    F.setProperty(QString("kavoEmsLabel_%1").arg(kLabels[i].Key).toLatin1(), EM_Edit_Label[i]->text().trimmed());
    F.setProperty(QString("kavoEmsData_%1").arg(kLabels[i].Key).toLatin1(), EM_Edit_Data[i]->text().trimmed());
  }
  Resized("EM_Load_Labels");
  EM_RzPanel_Labels->hide();
  EM_File_Save();
  EM_CheckBox_ColorsClick();
}

void TKavoEmsScreen::EM_PopupItem_ColorsClick(int slot) {
  const QString t = PopupSource();
  if (t.isEmpty()) return;
  // The chosen text serves as caption and as match text alike. It stands only in the edit fields
  // until EM_RzButton_LabelSaveClick stores it.
  EM_Edit_Label[slot]->setText(t);
  EM_Edit_Data[slot]->setText(t);
  EM_RzPanel_Detail->hide();
  QPalette p = EM_RzPanel_Labels->palette();
  p.setColor(QPalette::Window, F.UT_Set_PopupColor());
  EM_RzPanel_Labels->setPalette(p);
  EM_RzPanel_Labels->show();
  EM_RzPanel_Labels->raise();
}

void TKavoEmsScreen::EM_File_Save() {
  // Without an ini file the labels still work for this run, as they are held in the form's
  // properties.
  if (!F.Ini()) return;
  TKavoIni::Batch batch(*F.Ini());
  for (const EmsLabel& l : kLabels) {
    // Each label has two entries, its caption under the key and its match text under the key with
    // "-data", so Yellow is written as "Yellow" and "Yellow-data".
    F.Ini()->WriteString("EMS Labels", l.Key, F.property(QString("kavoEmsLabel_%1").arg(l.Key).toLatin1()).toString());
    F.Ini()->WriteString("EMS Labels", QString(l.Key) + "-data",
                         F.property(QString("kavoEmsData_%1").arg(l.Key).toLatin1()).toString());
  }
  if (!batch.Commit()) MainStatus(" The labels could not be saved");
}

// ================================================================ buttons

void TKavoEmsScreen::EM_RzButton_ConnectClick() {
  EM_RzPanel_Config->hide();
  SetStatus(QString());
  // The form's shared connect routine gets the slot record and two callbacks, one to send the
  // request and one to set the button's state.
  F.RzButton_EMS_ConnectClick(F.CtrlOf("EM"), [this] { Request_EMS_Msgs(); },
                              [this](int s) { Connect_Button_State_EM(s); });
}

void TKavoEmsScreen::EM_Button_ConfigClick() {
  QPalette p = EM_RzPanel_Config->palette();
  p.setColor(QPalette::Window, F.UT_Set_PopupColor());
  EM_RzPanel_Config->setPalette(p);
  EM_RzPanel_Config->setVisible(!EM_RzPanel_Config->isVisible());
  EM_RzPanel_Config->raise();
  SetStatus(QString());
  Ctrl_def& c = F.CtrlOf("EM");
  // A slot in state 1 is set to 0 in the request layer and the button to 2, whether this click
  // opens the panel or closes it.
  if (c.State == 1) {
    F.Session().MsgCtrl().UT_MsgCtrl_State_Local(c.Id, 0);
    Connect_Button_State_EM(2);
  }
}

void TKavoEmsScreen::EM_Button_ClearClick() {
  TKavoMsgCtrl& mc = F.Session().MsgCtrl();
  Ctrl_def& c = F.CtrlOf("EM");
  // The slot goes first, so the old request no longer feeds the ring that is emptied below.
  mc.UT_MsgCtrl_Delete(c.Id);
  F.G_EMS_Collector = "$0";
  DistFilter.clear();
  FilterMode = 1;
  Ring.Clear();  // the capacity stays
  Clear_Grid_EM();
  UT_Reset_EMS_Times();
  SetStatus(QString());
  EM_Button_NoFilterClick();
  // A capacity of 500 with 20 visible rows gives a maximum of 480. With a capacity of 10 the
  // difference is negative and the number of visible rows is used.
  EM_ScrollBar_Vertical->setMaximum(std::max(Capacity - VisibleRows(), VisibleRows()));
  EM_ScrollBar_Vertical->setValue(1);
  EM_RzComboBox_Log->setCurrentIndex(0);
  EM_RzComboBox_TandemFilter->setCurrentIndex(0);
  EM_RzButton_Request->setEnabled(false);
  Connect_Button_State_EM(0);
}

void TKavoEmsScreen::EM_CheckBox_ColorsClick() {
  F.Settings.EmsColors = EM_CheckBox_Colors->isChecked();
  // The configuration screen has a check box for the same setting; it is kept in step when that
  // control exists.
  if (auto* b = qobject_cast<QCheckBox*>(F.FindControl("C_CheckBox_EMSColors"))) b->setChecked(F.Settings.EmsColors);
  EM_Panel_Colors->setVisible(F.Settings.EmsColors);
  const int top = EM_StringAlignGrid->y();
  // The legend takes its height from the grid only while colours are on: 400 - 40 - 20 - 4 = 336
  // for a group of 400, a legend of 40 and a top of 20. The resize has to come before the redraw,
  // which derives its number of rows from the grid's height.
  const int h = F.Settings.EmsColors ? EM_GroupBox_Msg->height() - EM_Panel_Colors->height() - top - 4
                                     : EM_GroupBox_Msg->height() - top - 4;
  EM_StringAlignGrid->resize(EM_StringAlignGrid->width(), std::max(2 * kRowHeight, h));
  EM_ScrollBar_Vertical->resize(EM_ScrollBar_Vertical->width(), std::max(1, EM_StringAlignGrid->height() - 2));
  Display_EM_Msgs();
}

void TKavoEmsScreen::EM_CheckBox_SingleClick() {
  F.Settings.EmsSingle = EM_CheckBox_Single->isChecked();
  if (auto* b = qobject_cast<QCheckBox*>(F.FindControl("C_CheckBox_EMSSingle"))) b->setChecked(F.Settings.EmsSingle);
  // Repeats the column's width for the new mode; the redraw then breaks the messages to match it.
  Set_Width_EM();
  Display_EM_Msgs();
}

void TKavoEmsScreen::EM_TrackBar_SpeedChange() {
  // A higher slider value means a shorter interval: 20 gives (40 - 20) * 5 = 100 and 39 gives 5.
  // At 40 the product is 0 and the floor of 1 applies.
  DisplayInterval = std::max((40 - EM_TrackBar_Speed->value()) * 5, 1);
  F.Session().MsgCtrl().SetEmsInterval(DisplayInterval);
  // A running EMS timer takes the new interval at once.
  if (TVclTimer* t = F.Timer("Main_Timer_MsgCtrl_EMS"); t && t->Interval() > 0) t->SetInterval(DisplayInterval);
}

void TKavoEmsScreen::EM_CheckBox_StopClick() {
  const bool on = EM_CheckBox_Stop->isChecked();
  // Either way of clicking the box counts as a change worth requesting. Clearing it lifts the
  // limit in Process_EMS at once, while ticking it sets no stop time until
  // EM_RzButton_RequestClick reads the pickers.
  EM_RzButton_Request->setEnabled(true);
  EM_DateTimePicker_StopDate->setEnabled(on);
  EM_DateTimePicker_StopTime->setEnabled(on);
  EM_Button_StopNow->setEnabled(on);
  if (!on) Ring.Stop_Time = 0;
}

void TKavoEmsScreen::EM_Button_LocateClick(int file_code) {
  KavoFileLocator(F).Open(file_code == 843 ? "File Locator (EMS-type only)" : "File Locator (EMS Filter-type only)",
                          file_code, file_code);
}

void TKavoEmsScreen::EM_RzButton_RequestClick() {
  EM_RzButton_Request->setEnabled(false);
  EM_RzPanel_Config->hide();
  SetStatus(QString());
  // A blank log field falls back to the first entry of the list.
  if (EM_RzComboBox_Log->currentText().trimmed().isEmpty()) EM_RzComboBox_Log->setCurrentIndex(0);
  bool change = false;
  QString text = EM_RzComboBox_Log->currentText();
  const int blank = text.indexOf(' ');
  const QString collector = (blank >= 0 ? text.left(blank + 1) : text).toUpper();
  if (collector != F.G_EMS_Collector) change = true;
  // Only the part before the first blank is kept, in capitals: "$zlog main" becomes "$ZLOG".
  F.G_EMS_Collector = collector.trimmed();
  const QString df = EM_RzComboBox_TandemFilter->currentText().trimmed();
  // The word "none" in any case stands for no distributor filter and is held as an empty string.
  const QString new_df = df.compare("none", Qt::CaseInsensitive) == 0 ? QString() : df;
  if (new_df != DistFilter) change = true;
  DistFilter = new_df;
  const double start = double(QDateTime(EM_DateTimePicker_Date->date(), EM_DateTimePicker_Time->time()).toMSecsSinceEpoch());
  if (start != Ring.Start_Time) change = true;
  Ring.Start_Time = start;
  if (EM_CheckBox_Stop->isChecked()) {
    const double stop =
        double(QDateTime(EM_DateTimePicker_StopDate->date(), EM_DateTimePicker_StopTime->time()).toMSecsSinceEpoch());
    if (stop != Ring.Stop_Time) change = true;
    Ring.Stop_Time = stop;
    Ring.Start_Time -= 1;
  }
  const int count = EM_RzSpinEdit_EMSCount->value();
  if (count != Capacity) {
    Capacity = count;
    change = true;
  }
  // The scroll range follows the capacity and the grid's height, so it is set even when nothing
  // else has changed.
  EM_ScrollBar_Vertical->setMaximum(std::max(Capacity - VisibleRows(), VisibleRows()));
  // With nothing changed, the running request and the stored events are left as they are.
  if (!change) return;
  // The times are held aside and written back, so they keep their values whatever Resize does to
  // the ring.
  const double keep_start = Ring.Start_Time, keep_stop = Ring.Stop_Time;
  Ring.Resize(Capacity);
  Ring.Start_Time = keep_start;
  Ring.Stop_Time = keep_stop;
  Clear_Grid_EM();
  EM_ScrollBar_Vertical->setValue(1);
  // Sent last, once the ring, grid and scroll bar are ready. Request_EMS_Msgs takes the start from
  // the pickers, but the collector and the distributor filter from the fields set above.
  Request_EMS_Msgs();
}
