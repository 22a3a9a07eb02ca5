// The EMS screen's making: its controls, their settings and their event watch.
#include "client/screens/kavo_ems_screen.h"
#include "client/screens/kavo_ems_parts.h"

using namespace kavo_ems_parts;

// ================================================================ creation

TKavoEmsScreen::TKavoEmsScreen(TForm_KAVO& form, QObject* parent) : QObject(parent), F(form) {
  setObjectName("Ems_Screen");
  // Create has to come first, because Settings_Read writes to the spin box, the check boxes and
  // the filter lists made there. If F.Ini() is still null, Settings_Read returns without effect
  // and the handshake handler below tries again.
  Create();
  Settings_Read();
  UT_Reset_EMS_Times();
  TKavoSession& ss = F.Session();
  // After each handshake: the start time from the system's clock, and the
  // request when "EMS Auto-Request at startup" is checked.
  connect(&ss, &TKavoSession::SystemInfoReceived, this, [this] {
    // A second try, for the case that the constructor ran before the ini was ready. Once the
    // settings are in, this call does nothing, so a later handshake does not empty the ring
    // through it.
    Settings_Read();
    Ring.Start_Time = 0;
    // The pickers go to 30 minutes before the system's time. Date and time both come from the
    // shifted value, so 00:10 gives 23:40 on the day before. A changed value also fires the
    // handler that enables EM_RzButton_Request.
    EM_DateTimePicker_Date->setDate(TandemNow().addSecs(-1800).date());
    EM_DateTimePicker_Time->setTime(TandemNow().addSecs(-1800).time());
    // The cast gives null when the lookup yields nothing or a control of another class. Then no
    // request starts and the connect button is put in state 0, as if the box were unchecked.
    auto* autoreq = qobject_cast<QCheckBox*>(F.FindControl("C_CheckBox_AutoEMS"));
    if (autoreq && autoreq->isChecked())
      Request_EMS_Msgs();
    else
      Connect_Button_State_EM(0);
  });
  KavoFileLocator(F);
}

// Works in three stages: the widgets with their start values, then the signal connections, then
// direct calls that bring up the first state. Values set before the connections run no handler,
// which is why the closing calls are needed. A control added here should keep to that order. The
// numbers given to Named and Adopt are left, top, width and height within the parent.
void TKavoEmsScreen::Create() {
  QWidget* page = F.GridHost("SubSys_TabSheet_EMS");
  // Without a host page the controls go straight onto the window, so page is not null from here
  // on.
  if (!page) page = &F;
  // The height is fixed at 22, so only the width is passed. An empty hint leaves the button
  // without a tool tip.
  auto button = [&](const char* name, const char* text, QWidget* parent, int l, int t, int w, const char* hint) {
    auto* b = Named(F, new QPushButton(text, parent), name, l, t, w, 22);
    b->setToolTip(hint);
    return b;
  };
  // The top row.
  EM_RzButton_Connect = button("EM_RzButton_Connect", "Request", page, 4, 4, 70, "Start Requesting EMS messages");
  EM_RzPanel_Connect = Named(F, new QLabel(page), "EM_RzPanel_Connect", 76, 4, 14, 22);
  EM_RzPanel_Connect->setAutoFillBackground(true);
  // A label has no clicked signal; eventFilter turns a press on it into a click of the Request
  // button beside it.
  EM_RzPanel_Connect->installEventFilter(this);
  EM_Panel_Out = Named(F, new QLabel(page), "EM_Panel_Out", 94, 4, 14, 22);
  EM_Panel_Out->setFrameShape(QFrame::Panel);
  EM_Panel_Out->setAutoFillBackground(true);
  EM_Panel_Out->setToolTip("This will display green if any EMS I/O are outstanding");
  EM_Button_Config = button("EM_Button_Config", "Config", page, 112, 4, 52, "Display the EMS Config panel");
  EM_Button_Clear = button("EM_Button_Clear", "Clear", page, 166, 4, 48, "Clear the screen and reset");
  EM_Button_PrintList = button("EM_Button_PrintList", "Print List", page, 216, 4, 70, "Print the list of messages");
  EM_CheckBox_Colors = Adopt<QCheckBox>(F, page, "EM_CheckBox_Colors", 290, 4, 70, 22);
  EM_CheckBox_Colors->setText("Colors");
  // setChecked does not emit clicked, the signal wired below. Setting the box here or in
  // Settings_Read therefore does not run its handler, and the handler has to be called by hand
  // where its effect is wanted.
  EM_CheckBox_Colors->setChecked(F.Settings.EmsColors);
  EM_CheckBox_Single = Adopt<QCheckBox>(F, page, "EM_CheckBox_Single", 362, 4, 90, 22);
  EM_CheckBox_Single->setText("Single Line");
  EM_CheckBox_Single->setChecked(F.Settings.EmsSingle);
  EM_TrackBar_Speed = Adopt<QSlider>(F, page, "EM_TrackBar_Speed", 456, 4, 120, 22);
  EM_TrackBar_Speed->setOrientation(Qt::Horizontal);
  EM_TrackBar_Speed->setRange(0, 40);
  // The middle of the range 0 to 40. It is set before valueChanged is wired, so Create calls
  // EM_TrackBar_SpeedChange itself at the end.
  EM_TrackBar_Speed->setValue(20);
  EM_TrackBar_Speed->setToolTip("Display speed of the messages");
  // The filter box.
  auto* fbox = Named(F, new QGroupBox("Filters", page), "EM_GroupBox_Filter", 4, 26, 340, 46);
  EM_RzComboBox_Filter = Adopt<QComboBox>(F, fbox, "EM_RzComboBox_Filter", 4, 18, 110, 22);
  EM_Button_Filter = button("EM_Button_Filter", "Filter", fbox, 116, 18, 44, "Filter the messages shown");
  EM_Button_PreFilter =
      button("EM_Button_PreFilter", "PreFilter", fbox, 162, 18, 60, "Filter the messages before they are kept");
  EM_Button_NoFilter = button("EM_Button_NoFilter", "NO Filter", fbox, 224, 18, 60, "Remove the filter");
  EM_Button_Create = button("EM_Button_Create", "Define", fbox, 286, 18, 50, "Define and view filters");
  EM_Button_Filter->setEnabled(false);
  EM_Button_PreFilter->setEnabled(false);
  EM_Button_NoFilter->setEnabled(false);
  EM_Panel_Status = Named(F, PlainPanel(page), "EM_Panel_Status", 350, 50, 430, 20);

  // The messages.
  EM_GroupBox_Msg = Adopt<QGroupBox>(F, page, "EM_GroupBox_Msg", 4, 76, 780, 330);
  EM_StringAlignGrid = Adopt<QTableWidget>(F, EM_GroupBox_Msg, "EM_StringAlignGrid", 5, 8, 740, 270);
  QTableWidget* g = EM_StringAlignGrid;
  g->setColumnCount(kCols);
  g->horizontalHeader()->hide();
  g->verticalHeader()->hide();
  g->verticalHeader()->setDefaultSectionSize(kRowHeight);
  g->setEditTriggers(QAbstractItemView::NoEditTriggers);
  g->setWordWrap(true);
  // The table's own bar stays off because EM_ScrollBar_Vertical beside it does the scrolling: each
  // change of its value calls Display_EM_Msgs.
  g->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  g->setColumnWidth(0, 30);
  g->setColumnWidth(1, 110);
  g->setColumnWidth(2, 110);
  g->setColumnWidth(3, 120);
  g->setColumnWidth(4, 50);
  g->setColumnWidth(6, 0);
  // Cells of a hidden column can still be written and read, so column 6 can carry data that the
  // user does not see.
  g->setColumnHidden(6, true);
  QFont mono("Courier New");
  // If Courier New is not installed, the hint makes Qt look for another fixed-pitch font. Line
  // breaking in KavoEmsBreakText counts characters, and that matches widths on the screen only
  // when all characters are equally wide.
  mono.setStyleHint(QFont::Monospace);
  g->setFont(mono);
  EM_ScrollBar_Vertical = Adopt<QScrollBar>(F, EM_GroupBox_Msg, "EM_ScrollBar_Vertical", 747, 8, 18, 270);
  EM_ScrollBar_Vertical->setOrientation(Qt::Vertical);
  // Starts at 1 like the logical positions of TKavoEmsRing, where 1 is the newest message.
  EM_ScrollBar_Vertical->setMinimum(1);
  EM_Panel_Colors = Adopt<QWidget>(F, EM_GroupBox_Msg, "EM_Panel_Colors", 0, 284, 769, 42);
  for (int i = 0; i < 12; ++i) {
    // Six labels to a row, 127 apart and 125 wide, which leaves a gap of 2. For i = 7 the column
    // is 1 and the row is 1, so left is 129 and top is 20.
    auto* p = Named(F, new QLabel(EM_Panel_Colors), kLabels[i].Panel, 2 + (i % 6) * 127, (i / 6) * 20, 125, 19);
    // With plain text, a label that happens to look like markup is shown as typed and not
    // rendered.
    p->setTextFormat(Qt::PlainText);
    p->setAlignment(Qt::AlignCenter);
    p->setAutoFillBackground(true);
    QPalette pal = p->palette();
    pal.setColor(QPalette::Window, QColor(kLabels[i].R, kLabels[i].G, kLabels[i].B));
    p->setPalette(pal);
    // The index i ties together a colour's legend, its two edit fields, its popup action and its
    // kLabels entry. All of them must keep the same order.
    EM_Panel_Legend[i] = p;
    p->installEventFilter(this);
  }

  // The labels panel: a label and its message content per colour.
  EM_RzPanel_Labels = Named(F, new QGroupBox("EMS Color Labels", page), "EM_RzPanel_Labels", 100, 60, 560, 330);
  EM_RzPanel_Labels->hide();
  // The panel lies over the grid, so it must paint its own background or the messages would show
  // through it.
  EM_RzPanel_Labels->setAutoFillBackground(true);
  for (int i = 0; i < 12; ++i) {
    auto* cap = new QLabel(kLabels[i].Caption, EM_RzPanel_Labels);
    // Rows are 24 apart: the last one, i = 11, has its top at 286, and the buttons take the place
    // of a thirteenth row at 310.
    cap->setGeometry(8, 22 + i * 24, 100, 22);
    EM_Edit_Label[i] = Named(F, new QLineEdit(EM_RzPanel_Labels), QString("EM_Edit_Label_%1").arg(kLabels[i].Key),
                             110, 22 + i * 24, 140, 22);
    EM_Edit_Data[i] = Named(F, new QLineEdit(EM_RzPanel_Labels), QString("EM_Edit_Data_%1").arg(kLabels[i].Key),
                            254, 22 + i * 24, 290, 22);
  }
  auto* lsave = button("EM_RzButton_LabelSave", "Save", EM_RzPanel_Labels, 8, 22 + 12 * 24, 60, "Save the labels");
  auto* lcancel = button("EM_RzButton_Cancel", "Close", EM_RzPanel_Labels, 480, 22 + 12 * 24, 60, "");
  connect(lsave, &QPushButton::clicked, this, [this] { EM_RzButton_LabelSaveClick(); });
  connect(lcancel, &QPushButton::clicked, this, [this] {
    // Hiding the panel does not discard what was typed. Without the reload after it, unsaved text
    // would still be there at the next opening.
    EM_RzPanel_Labels->hide();
    Resized("EM_Load_Labels");  // the stored labels back into the edit fields
  });

  // The configuration panel.
  EM_RzPanel_Config = Named(F, new QGroupBox("EMS Config Options", page), "EM_RzPanel_Config", 120, 30, 420, 190);
  EM_RzPanel_Config->hide();
  EM_RzPanel_Config->setAutoFillBackground(true);
  QWidget* c = EM_RzPanel_Config;
  EM_RzComboBox_Log = Adopt<QComboBox>(F, c, "EM_RzComboBox_Log", 8, 22, 250, 22);
  EM_RzComboBox_Log->setEditable(true);
  // The default entries go in only when the box is empty, so a box that already has entries keeps
  // its list and gets no duplicates.
  if (EM_RzComboBox_Log->count() == 0)
    EM_RzComboBox_Log->addItems({"$0 - EMS log", "$ZLOG - Hardware EMS log", "$ZPHI - DSM/SCM log"});
  EM_Button_Locate = button("EM_Button_Locate", "...", c, 260, 22, 24, "Locate an EMS log file");
  EM_RzComboBox_TandemFilter = Adopt<QComboBox>(F, c, "EM_RzComboBox_TandemFilter", 8, 48, 250, 22);
  EM_RzComboBox_TandemFilter->setEditable(true);
  if (EM_RzComboBox_TandemFilter->count() == 0) EM_RzComboBox_TandemFilter->addItem("none");
  EM_Button_LocateFilter = button("EM_Button_LocateFilter", "...", c, 260, 48, 24, "Locate an EMS filter file");
  EM_DateTimePicker_Date = Named(F, new QDateEdit(c), "EM_DateTimePicker_Date", 8, 76, 100, 22);
  EM_DateTimePicker_Time = Named(F, new QTimeEdit(c), "EM_DateTimePicker_Time", 110, 76, 90, 22);
  EM_DateTimePicker_Time->setDisplayFormat("hh:mm:ss");
  EM_Button_StartNow = button("EM_Button_StartNow", "Now", c, 204, 76, 40, "Start time = now");
  EM_CheckBox_Stop = Named(F, new QCheckBox("Stop", c), "EM_CheckBox_Stop", 8, 102, 60, 22);
  EM_DateTimePicker_StopDate = Named(F, new QDateEdit(c), "EM_DateTimePicker_StopDate", 70, 102, 100, 22);
  EM_DateTimePicker_StopTime = Named(F, new QTimeEdit(c), "EM_DateTimePicker_StopTime", 172, 102, 90, 22);
  EM_DateTimePicker_StopTime->setDisplayFormat("hh:mm:ss");
  EM_Button_StopNow = button("EM_Button_StopNow", "Now", c, 266, 102, 40, "Stop time = now");
  EM_RzSpinEdit_EMSCount = Adopt<QSpinBox>(F, c, "EM_RzSpinEdit_EMSCount", 8, 128, 80, 22);
  EM_RzSpinEdit_EMSCount->setRange(500, 5000);
  // The box accepts 500 to 5000, so Capacity is brought into that range for display only; the
  // ring's own size is set in Settings_Read.
  EM_RzSpinEdit_EMSCount->setValue(std::clamp(Capacity, 500, 5000));
  EM_RzSpinEdit_EMSCount->setToolTip("Number of EMS Messages to keep in memory = 500 - 5000");
  EM_RzButton_Request = button("EM_RzButton_Request", "Request with new options", c, 8, 156, 180, "");
  // Off until one of the options changes. The values given above do not enable it, because their
  // change signals are wired further down.
  EM_RzButton_Request->setEnabled(false);
  auto* cclose = button("EM_Button_RzConfig_Close", "Close", c, 340, 156, 60, "");
  // The stop controls start disabled to agree with the unchecked Stop box. The casts give the list
  // a single element type, which the loop needs.
  for (QWidget* w : {static_cast<QWidget*>(EM_DateTimePicker_StopDate), static_cast<QWidget*>(EM_DateTimePicker_StopTime),
                     static_cast<QWidget*>(EM_Button_StopNow)})
    w->setEnabled(false);

  // The filter panel.
  const kavo_screens::TKavoFilterPanel fpanel = kavo_screens::MakeFilterPanel(F, page, "EM", "EM_RzButton_Exit", 200, 30);
  EM_RzPanel_Filter = fpanel.Panel;
  EM_RzComboBox_Define_Name = fpanel.Define_Name;
  EM_RzMemo_Include = fpanel.Include;
  EM_RzMemo_IncludeAll = fpanel.IncludeAll;
  EM_RzMemo_Exclude = fpanel.Exclude;
  EM_Edit_Save_Name = fpanel.Save_Name;
  EM_RzButton_Save = fpanel.Save;
  EM_RzButton_Use = fpanel.Use;
  EM_RzButton_Delete = fpanel.Delete;
  EM_RzComboBox_Filter->setEditable(true);
  // Text typed into the box is not added to its list on Enter, so the list keeps to the names put
  // there by code.
  EM_RzComboBox_Filter->setInsertPolicy(QComboBox::NoInsert);

  // The detail panel.
  EM_RzPanel_Detail = Named(F, new QGroupBox("EMS Message Detail", page), "EM_RzPanel_Detail", 60, 80, 640, 250);
  EM_RzPanel_Detail->hide();
  EM_RzPanel_Detail->setAutoFillBackground(true);
  QWidget* d = EM_RzPanel_Detail;
  EM_Panel_HiLite = Named(F, PlainPanel(d), "EM_Panel_HiLite", 8, 20, 90, 22);
  EM_Panel_HiLite->setAutoFillBackground(true);
  // Makes one read-only field of the detail panel. The pointer e is captured by value because it
  // is a local that is gone when the menu signal arrives.
  auto edit = [&](const char* name, int l, int w) {
    auto* e = Named(F, new QLineEdit(d), name, l, 20, w, 22);
    e->setReadOnly(true);
    e->installEventFilter(this);
    e->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(e, &QWidget::customContextMenuRequested, this, [this, e](const QPoint& p) {
      // popup returns at once, before an item is picked, so the field that was clicked is
      // remembered in a member for the item handlers. EM_PopupMenu is created further down, which
      // is fine because this runs only on a user's click.
      popup_source_ = e;
      EM_PopupMenu->popup(e->mapToGlobal(p));
    });
    return e;
  };
  EM_Edit_DateTime = edit("EM_Edit_DateTime", 100, 140);
  EM_Edit_Process = edit("EM_Edit_Process", 242, 130);
  EM_Edit_SystemId = edit("EM_Edit_SystemId", 374, 180);
  EM_Edit_MsgNbr = edit("EM_Edit_MsgNbr", 556, 70);
  EM_Memo_Text = Named(F, new QPlainTextEdit(d), "EM_Memo_Text", 8, 46, 620, 160);
  EM_Memo_Text->setReadOnly(true);
  EM_Memo_Text->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(EM_Memo_Text, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
    popup_source_ = EM_Memo_Text;
    EM_PopupMenu->popup(EM_Memo_Text->mapToGlobal(p));
  });
  auto* next = button("EM_RzBitBtn_Next", "Next", d, 8, 214, 60, "Newer message");
  auto* prev = button("EM_RzBitBtn_Prev", "Prev", d, 70, 214, 60, "Older message");
  auto* clip = button("EM_RzButton_ClipBoard", "Clipboard", d, 132, 214, 80, "Copy the panel to the clipboard");
  auto* dclose = button("EM_RzButton_DetailExit", "Close", d, 560, 214, 60, "");
  EM_PopupMenu = kavo_screens::MakeFilterPopup(F, page, "EM", [this](int i) { EM_PopupItemClick(i); });
  EM_PopupMenu->addSeparator();
  // The colour actions follow the filter items in the same menu but have a handler of their own,
  // called with 0 to 11. The two groups of indexes are therefore independent.
  for (int i = 0; i < 12; ++i) {
    EM_PopupItem_Colors[i] = EM_PopupMenu->addAction(QString(kLabels[i].Caption) + " -");
    EM_PopupItem_Colors[i]->setObjectName(QString("EM_PopupItem_Color_%1").arg(kLabels[i].Key));
    // The actions are not made through Named, so their object name and their registration with the
    // window are given here.
    F.RegisterControl(EM_PopupItem_Colors[i]);
    connect(EM_PopupItem_Colors[i], &QAction::triggered, this, [this, i] { EM_PopupItem_ColorsClick(i); });
  }

  // Wiring.
  connect(EM_RzButton_Connect, &QPushButton::clicked, this, [this] { EM_RzButton_ConnectClick(); });
  connect(EM_Button_Config, &QPushButton::clicked, this, [this] { EM_Button_ConfigClick(); });
  connect(EM_Button_Clear, &QPushButton::clicked, this, [this] { EM_Button_ClearClick(); });
  connect(EM_Button_PrintList, &QPushButton::clicked, this, [this] { EM_Button_PrintListClick(); });
  connect(EM_Button_Filter, &QPushButton::clicked, this, [this] { EM_Button_FilterClick(); });
  connect(EM_Button_PreFilter, &QPushButton::clicked, this, [this] { EM_Button_PreFilterClick(); });
  connect(EM_Button_NoFilter, &QPushButton::clicked, this, [this] { EM_Button_NoFilterClick(); });
  connect(EM_Button_Create, &QPushButton::clicked, this, [this] {
    EM_RzPanel_Filter->setVisible(!EM_RzPanel_Filter->isVisible());
    EM_RzPanel_Filter->raise();
  });
  connect(EM_CheckBox_Colors, &QCheckBox::clicked, this, [this] { EM_CheckBox_ColorsClick(); });
  connect(EM_CheckBox_Single, &QCheckBox::clicked, this, [this] { EM_CheckBox_SingleClick(); });
  connect(EM_TrackBar_Speed, &QSlider::valueChanged, this, [this] { EM_TrackBar_SpeedChange(); });
  // valueChanged also fires when code sets the bar, so moving it from code redraws the messages
  // too.
  connect(EM_ScrollBar_Vertical, &QScrollBar::valueChanged, this, [this] { Display_EM_Msgs(); });
  connect(g, &QTableWidget::cellClicked, this, [this](int row, int) { EM_StringAlignGridClick(row); });
  connect(next, &QPushButton::clicked, this, [this] { EM_RzBitBtn_NextPrevClick(true); });
  connect(prev, &QPushButton::clicked, this, [this] { EM_RzBitBtn_NextPrevClick(false); });
  connect(clip, &QPushButton::clicked, this, [this] { EM_RzButton_ClipBoardClick(); });
  connect(dclose, &QPushButton::clicked, this, [this] { EM_RzPanel_Detail->hide(); });
  // activated comes from a user's choice and not from changes made by code. Settings_Read can
  // refill the list without setting off a filter.
  connect(EM_RzComboBox_Filter, &QComboBox::activated, this, [this] { EM_RzComboBox_FilterChange(); });
  connect(EM_RzComboBox_Define_Name, &QComboBox::activated, this, [this] { EM_RzComboBox_Define_NameChange(); });
  connect(EM_RzButton_Save, &QPushButton::clicked, this, [this] { EM_RzButton_SaveClick(); });
  connect(EM_RzButton_Use, &QPushButton::clicked, this, [this] { EM_RzButton_UseClick(); });
  connect(EM_RzButton_Delete, &QPushButton::clicked, this, [this] { EM_RzButton_DeleteClick(); });
  connect(cclose, &QPushButton::clicked, this, [this] { EM_RzPanel_Config->hide(); });
  connect(EM_RzButton_Request, &QPushButton::clicked, this, [this] { EM_RzButton_RequestClick(); });
  connect(EM_CheckBox_Stop, &QCheckBox::clicked, this, [this] { EM_CheckBox_StopClick(); });
  // The clock is read once, so date and time belong to the same moment. The button is enabled
  // directly because setDate and setTime emit nothing when the value stays the same.
  auto now = [this](QDateEdit* de, QTimeEdit* te) {
    const QDateTime t = TandemNow();
    de->setDate(t.date());
    te->setTime(t.time());
    EM_RzButton_Request->setEnabled(true);
  };
  connect(EM_Button_StartNow, &QPushButton::clicked, this,
          [this, now] { now(EM_DateTimePicker_Date, EM_DateTimePicker_Time); });
  connect(EM_Button_StopNow, &QPushButton::clicked, this,
          [this, now] { now(EM_DateTimePicker_StopDate, EM_DateTimePicker_StopTime); });
  auto changed = [this] { EM_RzButton_Request->setEnabled(true); };
  for (QDateEdit* de : {EM_DateTimePicker_Date, EM_DateTimePicker_StopDate})
    connect(de, &QDateEdit::dateChanged, this, changed);
  for (QTimeEdit* te : {EM_DateTimePicker_Time, EM_DateTimePicker_StopTime})
    connect(te, &QTimeEdit::timeChanged, this, changed);
  // editTextChanged covers both typing a name and picking one from the list.
  for (QComboBox* b : {EM_RzComboBox_Log, EM_RzComboBox_TandemFilter})
    connect(b, &QComboBox::editTextChanged, this, changed);
  connect(EM_RzSpinEdit_EMSCount, &QSpinBox::valueChanged, this, changed);
  connect(EM_Button_Locate, &QPushButton::clicked, this, [this] { EM_Button_LocateClick(843); });
  connect(EM_Button_LocateFilter, &QPushButton::clicked, this, [this] { EM_Button_LocateClick(845); });
  connect(&KavoFileLocator(F), &TKavoFileLocator::FileUsed, this, [this](int tag, const QString& name) {
    // 843 and 845 are the tags that the two locate buttons pass on. Files reported under other
    // tags are not for this screen and are passed over.
    QComboBox* box = tag == 843 ? EM_RzComboBox_Log : tag == 845 ? EM_RzComboBox_TandemFilter : nullptr;
    if (!box) return;
    // A name already in the list is not added twice. The button is then enabled directly, because
    // setEditText with the text already shown emits no change.
    if (box->findText(name) < 0) box->addItem(name);
    box->setEditText(name);
    EM_RzButton_Request->setEnabled(true);
  });
  // The window's pointers: the settings and a change of system set these.
  F.EM_RzComboBox_Filter = EM_RzComboBox_Filter;
  F.EM_RzComboBox_Log = EM_RzComboBox_Log;
  F.EM_RzComboBox_TandemFilter = EM_RzComboBox_TandemFilter;
  F.EM_ScrollBar_Vertical = EM_ScrollBar_Vertical;
  F.EM_RzSpinEdit_EMSCount = EM_RzSpinEdit_EMSCount;
  F.EM_CheckBox_Colors = EM_CheckBox_Colors;
  F.EM_CheckBox_Single = EM_CheckBox_Single;
  F.EM_RzButton_Request = EM_RzButton_Request;
  kavo_screens::HidePlaceholderCaptions(page, "EM_");
  Clear_Grid_EM();
  Resized("EM_Load_Labels");
  // Called by hand because setChecked ran no handler.
  EM_CheckBox_ColorsClick();
  EM_TrackBar_SpeedChange();
}

void TKavoEmsScreen::Settings_Read() {
  // The window reads KAVO.ini after the screens are made: the settings and
  // the saved filters' names are taken once it has.
  if (settings_read_ || !F.Ini()) return;
  settings_read_ = true;
  // The ring takes counts down to 1, while the spin box starts at 500. A stored count of 100 gives
  // a ring of 100 slots and a box showing 500; a count of 9000 gives 5000 in both.
  Capacity = std::clamp(F.Settings.EmsCount, 1, 5000);
  // Resizing drops all stored messages, which is why the settings are read only once.
  Ring.Resize(Capacity);
  EM_RzSpinEdit_EMSCount->setValue(std::clamp(Capacity, 500, 5000));
  EM_CheckBox_Colors->setChecked(F.Settings.EmsColors);
  EM_CheckBox_Single->setChecked(F.Settings.EmsSingle);
  const QStringList names = KavoFilterNames(*F.Ini(), kEmsIni);
  for (QComboBox* b : {EM_RzComboBox_Filter, EM_RzComboBox_Define_Name}) {
    b->clear();
    b->addItems(names);
    b->model()->sort(0);
    // Filling an empty box selects its first entry. Going back to -1 leaves no filter chosen.
    b->setCurrentIndex(-1);
  }
  Resized("EM_Load_Labels");
  // Brings the display in line with the value just read, since setChecked does not run the
  // handler.
  EM_CheckBox_ColorsClick();
}

// Watches the connect label, the legend labels and the detail fields. Returning true ends the
// event here; whatever is not handled goes on to its widget.
bool TKavoEmsScreen::eventFilter(QObject* o, QEvent* e) {
  if (o == EM_RzPanel_Connect && e->type() == QEvent::MouseButtonPress) {
    EM_RzButton_ConnectClick();
    return true;
  }
  // The type is tested before the cast, which is valid only for a mouse event. A legend label is
  // recognised by its parent, so all twelve share this branch.
  if (e->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(e)->button() == Qt::RightButton &&
      o->parent() == EM_Panel_Colors) {
    // The colour is fetched at each opening, so a changed popup colour shows the next time the
    // panel appears.
    QPalette p = EM_RzPanel_Labels->palette();
    p.setColor(QPalette::Window, F.UT_Set_PopupColor());
    EM_RzPanel_Labels->setPalette(p);
    EM_RzPanel_Labels->show();
    EM_RzPanel_Labels->raise();
    return true;
  }
  return QObject::eventFilter(o, e);
}
