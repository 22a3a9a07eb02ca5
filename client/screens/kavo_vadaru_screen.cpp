// The VadAru screen (page 19): a text status page of a process (request
// 247) with the process's status above it (217), its keys, scroll buttons
// and colours.
#include "client/screens/kavo_process_screens.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QFileDialog>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTextDocument>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>

#include "client/grid/kavo_frame.h"
#include "client/main/kavo_automation.h"
#include "client/main/kavo_form.h"
#include "client/screens/kavo_screen_controls.h"
#include "client/net/kavo_lib.h"
#include "client/net/kavo_msgctrl.h"
#include "client/net/kavo_util.h"
#include "client/net/kavo_wire.h"
#include "client/platform/kavo_ini.h"
#include "client/screens/kavo_files_screens.h"
#include "client/screens/kavo_process_common.h"
#include "client/screens/kavo_process_actions.h"
#include "client/screens/kavo_std_requests.h"
#include "client/views/kavo_views.h"
#include "client/screens/kavo_file_locator.h"
#include "server/wire/layouts/wire_layouts.h"

namespace {

// Builds the PG page and runs its two requests, 247 for the 18 text lines and 217 for the
// process's status. A connect click takes the name and has Request_PG send both; each reply is
// kept as a record and the screen is drawn from that record. PG_Key, PG_Scroll and PG_Context
// steer the next 247 message: the reply supplies the context, a scroll click sets the scroll code,
// and a key click sets the key and blanks the other two. Scroll and key clicks drop both pending
// entries and ask again if the page was connected. CreatePG has to run before the rest, which uses
// its widgets unchecked. The table here fills the two colour boxes.
const std::pair<const char*, TColor> kColours[] = {
    {"Button Face", clBtnFace}, {"Window Text", clWindowText}, {"Window", clWindow}, {"Black", clBlack},
    {"White", clWhite},         {"Navy", 0x800000},            {"Yellow", clYellow}, {"Lime", clLime},
    {"Aqua", clAqua},           {"Silver", clSilver},          {"Red", clRed},       {"Blue", clBlue},
};

// Selects the entry whose data is the colour value. A value outside the list, say one from the
// settings file, is added under its text form, so the box can show it and Apply reads the same
// value back.
void SetColourBox(QComboBox* box, int value) {
  int i = box->findData(value);
  if (i < 0) {
    box->addItem(KavoColorToText(value), value);
    i = box->count() - 1;
  }
  box->setCurrentIndex(i);
}

}  // namespace

using namespace kavo_process;
using kavo_screens::Named;
using kavo_screens::Put;

// ================================================================ VadAru

QString TKavoProcessScreens::PG_KeyCode(int index) {
  // Indexes 0 to 13 (F1 to F14) give "01" to "14", and 14 to 27 (SF1 to SF14) give "17" to "30";
  // 15 and 16 are left out. Index 15, SF2, gives "18".
  return QString::asprintf("%02d", index < 14 ? index + 1 : index + 3);
}

// Makes the page's widgets, connects them and ends with the stored colours and the unconnected
// state. The order matters in places: the grid's items must exist before the colours are applied,
// and the key buttons before one is checked.
void TKavoProcessScreens::CreatePG() {
  QWidget* page = F.GridHost("Process_TabSheet_PG");
  // Without the tab sheet the controls are placed on the main form itself.
  if (!page) page = &F;
  PG_RzComboBox_Name = Named(F, new QComboBox(page), "PG_RzComboBox_Name", 4, 4, 200, 22);
  PG_RzComboBox_Name->setEditable(true);
  PG_RzComboBox_Name->setInsertPolicy(QComboBox::NoInsert);
  PG_RzComboBox_Name->setToolTip("Process Name or [sys.]cpu,pin to display");
  PG_RzButton_Connect = Named(F, new QPushButton("Request", page), "PG_RzButton_Connect", 4, 30, 70, 22);
  PG_RzPanel_Connect = Named(F, new QLabel(page), "PG_RzPanel_Connect", 76, 30, 14, 22);
  PG_RzPanel_Connect->setAutoFillBackground(true);
  PG_RzPanel_Connect->setToolTip("Dark Green = currently active / Maroon = currently not active");
  PG_RzPanel_Connect->installEventFilter(this);
  PG_Panel_Out = Named(F, new QLabel(page), "PG_Panel_Out", 94, 30, 14, 22);
  PG_Panel_Out->setFrameShape(QFrame::Panel);
  PG_Panel_Out->setToolTip("This will display green if any VadAru I/O are outstanding");
  PG_Button_Clear = Named(F, new QPushButton("Clear", page), "PG_Button_Clear", 112, 30, 44, 22);
  PG_Button_Clear->setToolTip("Clear the screen and reset");
  PG_Button_Config = Named(F, new QPushButton("Config", page), "PG_Button_Config", 158, 30, 48, 22);
  PG_Button_Config->setToolTip("Display the VadAru Config panel");
  PG_Panel_Status = Named(F, StatusPanel(page), "PG_Panel_Status", 4, 384, 760, 20);
  auto* pg = Named(F, new QGroupBox("Page", page), "PG_GroupBox_Page", 4, 56, 100, 50);
  auto* ln = Named(F, new QGroupBox("Line", page), "PG_GroupBox_Line", 106, 56, 100, 50);
  // The scroll buttons start disabled; Display_PG_Screen enables them by the flags of a reply.
  auto scroll = [&](QPushButton** b, QWidget* parent, const char* name, const char* text, const char* hint, int l) {
    *b = Named(F, new QPushButton(text, parent), name, l, 20, 44, 24);
    (*b)->setToolTip(hint);
    (*b)->setEnabled(false);
  };
  scroll(&PG_BitBtn_PageUp, pg, "PG_BitBtn_PageUp", "Up", "Move up 1 page", 4);
  scroll(&PG_BitBtn_PageDown, pg, "PG_BitBtn_PageDown", "Down", "Move down 1 page", 50);
  scroll(&PG_BitBtn_LineUp, ln, "PG_BitBtn_LineUp", "Up", "Move Up 1 line", 4);
  scroll(&PG_BitBtn_LineDown, ln, "PG_BitBtn_LineDown", "Down", "Move down 1 line", 50);
  auto* keys = new QButtonGroup(page);
  // Exclusive, so checking one key releases the one before.
  keys->setExclusive(true);
  for (int i = 0; i < 28; ++i) {
    // Index 13 is "F14" and index 14 starts again as "SF1". The keys stand seven to a row: index
    // 15 lands in column 1 of row 2, at 33, 164.
    const QString cap = (i < 14 ? "F" : "SF") + QString::number(i % 14 + 1);
    auto* b = Named(F, new QToolButton(page), "PG_SpeedButton_" + cap, 4 + (i % 7) * 29,
                    112 + (i / 7) * 26, 28, 24);
    b->setText(cap);
    // "SF10" to "SF14" in a smaller font where the key is narrower than its name.
    QFont kf = b->font();
    // Goes down by half a point until the caption fits the key less 4 pixels, and stops at 6
    // points even if it is still too wide.
    while (kf.pointSizeF() > 6 && QFontMetrics(kf).horizontalAdvance(cap) > b->width() - 4)
      kf.setPointSizeF(kf.pointSizeF() - 0.5);
    b->setFont(kf);
    b->setCheckable(true);
    keys->addButton(b, i);
    PG_SpeedButton[size_t(i)] = b;
    connect(b, &QToolButton::clicked, this, [this, i] { PG_SpeedButton_KeyClick(i); });
  }
  // Index 15 is SF2, the key Clear_Screen_PG returns to as well.
  PG_SpeedButton[15]->setChecked(true);
  struct L {
    QLabel** Label;
    const char *Name, *Caption;
  };
  // Each entry holds the address of the member to fill, so one loop can make the label and store
  // it.
  const L labels[] = {{&PG_RzLabel_CpuPin, "PG_RzLabel_CpuPin", "Cpu,Pin"},
                      {&PG_RzLabel_CPriority, "PG_RzLabel_CPriority", "CPri"},
                      {&PG_RzLabel_IPriority, "PG_RzLabel_IPriority", "IPri"},
                      {&PG_RzLabel_PFRI, "PG_RzLabel_PFRI", "PFRI"},
                      {&PG_RzLabel_Memory, "PG_RzLabel_Memory", "Memory"},
                      {&PG_RzLabel_UserId, "PG_RzLabel_UserId", "UserId"},
                      {&PG_RzLabel_CreateTime, "PG_RzLabel_CreateTime", "Created"},
                      {&PG_RzLabel_Wait, "PG_RzLabel_Wait", "Wait"},
                      {&PG_RzLabel_HomeTerm, "PG_RzLabel_HomeTerm", "HomeTerm"},
                      {&PG_RzLabel_Busy, "PG_RzLabel_Busy", "Busy"}};
  // Each value after its caption, the captions as wide as the widest of
  // them, in the design's place below the keys.
  auto* status = new QWidget(page);
  status->setGeometry(4, 220, 202, 160);
  auto* rows = new QGridLayout(status);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setHorizontalSpacing(6);
  rows->setVerticalSpacing(0);
  int row = 0;
  for (const L& l : labels) {
    auto* cap = new QLabel(l.Caption, status);
    // The wait state's caption is the one the page's hints name.
    if (QString(l.Name) == "PG_RzLabel_Wait") Named(F, cap, "PG_Label_WaitState", 0, 0, 60, 16);
    *l.Label = Named(F, PlainLabel(status), l.Name, 0, 0, 140, 16);
    rows->addWidget(cap, row, 0);
    rows->addWidget(*l.Label, row, 1);
    rows->setRowStretch(row++, 1);
  }
  rows->setColumnStretch(1, 1);
  PG_RzLabel_Name = Named(F, PlainLabel(page), "PG_RzLabel_Name", 210, 324, 300, 34);
  PG_RzLabel_ObjectFile = Named(F, PlainLabel(page), "PG_RzLabel_ObjectFile", 210, 358, 280, 22);
  PG_RzLabel_Ancestor = Named(F, PlainLabel(page), "PG_RzLabel_Ancestor", 500, 358, 264, 22);
  PG_RzLabel_PageName = Named(F, PlainLabel(page), "PG_RzLabel_PageName", 210, 0, 555, 13);
  PG_RzLabel_PageName->setToolTip("Name of screen displayed");
  // The page title and the process's names are fitted again at every size.
  for (QLabel* l : {PG_RzLabel_Name, PG_RzLabel_ObjectFile, PG_RzLabel_Ancestor, PG_RzLabel_PageName})
    l->installEventFilter(this);
  PG_RzLabel_PageName->setAutoFillBackground(true);
  // The 18 rows match the lines of a 247 record; the loops over the grid count on that number.
  PG_StringAlignGrid = Named(F, new QTableWidget(18, 1, page), "PG_StringAlignGrid", 210, 13, 555, 310);
  PG_StringAlignGrid->setToolTip("VADARU page");
  PG_StringAlignGrid->horizontalHeader()->hide();
  PG_StringAlignGrid->verticalHeader()->hide();
  // The grid itself does not scroll; other lines are fetched from the host with the page and line
  // buttons.
  PG_StringAlignGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  PG_StringAlignGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  PG_StringAlignGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  PG_StringAlignGrid->setShowGrid(false);
  PG_StringAlignGrid->setColumnWidth(0, 617);
  PG_StringAlignGrid->verticalHeader()->setDefaultSectionSize(17);
  // Gives each row its item now, because the display, clear, colour and clipboard code uses
  // item(r, 0) without testing for null.
  for (int r = 0; r < 18; ++r) PG_StringAlignGrid->setItem(r, 0, new QTableWidgetItem);
  PG_StringAlignGrid->setContextMenuPolicy(Qt::CustomContextMenu);
  PG_PopupMenu = new QMenu(page);
  PG_PopupMenu->setObjectName("PG_PopupMenu");
  F.RegisterControl(PG_PopupMenu);
  QAction* copy = PG_PopupMenu->addAction("Copy To Clipboard");
  copy->setObjectName("PG_PopupItem_CopyToClipboard");
  F.RegisterControl(copy);
  connect(copy, &QAction::triggered, this, [this] { PG_PopupItem_CopyToClipboardClick(); });
  // The signal of a table reports the point in viewport coordinates, so it is the viewport that
  // maps it to the screen.
  connect(PG_StringAlignGrid, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { PG_PopupMenu->popup(PG_StringAlignGrid->viewport()->mapToGlobal(p)); });

  PG_RzPanel_Config = Named(F, new QFrame(page), "PG_RzPanel_Config", 220, 60, 300, 150);
  PG_RzPanel_Config->setFrameShape(QFrame::Panel);
  PG_RzPanel_Config->setAutoFillBackground(true);
  (new QLabel("VadAru Config options", PG_RzPanel_Config))->setGeometry(6, 4, 200, 18);
  (new QLabel("Background color", PG_RzPanel_Config))->setGeometry(8, 30, 110, 20);
  (new QLabel("Text color", PG_RzPanel_Config))->setGeometry(8, 56, 110, 20);
  PG_RzColorComboBox_Back = Named(F, new QComboBox(PG_RzPanel_Config), "PG_RzColorComboBox_Back", 120, 30, 170, 22);
  PG_RzColorComboBox_Fore = Named(F, new QComboBox(PG_RzPanel_Config), "PG_RzColorComboBox_Fore", 120, 56, 170, 22);
  // The colour value goes in as the item's data; SetColourBox searches by it and Apply reads it
  // back.
  for (QComboBox* b : {PG_RzColorComboBox_Back, PG_RzColorComboBox_Fore})
    for (const auto& [n, c] : kColours) b->addItem(n, c);
  PG_RzButton_Apply = Named(F, new QPushButton("Apply", PG_RzPanel_Config), "PG_RzButton_Apply", 8, 88, 80, 24);
  PG_RzButton_Apply->setToolTip("Click to Apply Changes");
  PG_RzButton_Reset =
      Named(F, new QPushButton("Reset Default Colors", PG_RzPanel_Config), "PG_RzButton_Reset", 92, 88, 140, 24);
  PG_RzButton_Reset->setToolTip("Click to Reset to Default colors");
  auto* x = Named(F, new QPushButton("X", PG_RzPanel_Config), "PG_RzButton_Exit", 272, 2, 24, 20);
  auto* close = Named(F, new QPushButton("Close", PG_RzPanel_Config), "PG_RzButton_Close", 220, 120, 70, 24);
  PG_RzPanel_Config->hide();
  connect(x, &QPushButton::clicked, PG_RzPanel_Config, &QWidget::hide);
  connect(close, &QPushButton::clicked, PG_RzPanel_Config, &QWidget::hide);
  connect(PG_Button_Config, &QPushButton::clicked, this, [this] {
    // The same button opens and closes the panel. Raising it puts it above the grid, whose area it
    // overlaps.
    PG_RzPanel_Config->setVisible(!PG_RzPanel_Config->isVisible());
    PG_RzPanel_Config->raise();
  });
  connect(PG_RzButton_Apply, &QPushButton::clicked, this, [this] { PG_RzButton_ApplyClick(); });
  connect(PG_RzButton_Reset, &QPushButton::clicked, this, [this] { PG_RzButton_ResetClick(); });
  connect(PG_RzButton_Connect, &QPushButton::clicked, this, [this] { PG_RzButton_ConnectClick(); });
  // The Request button is enabled only while the box holds more than blanks, and its enabled state
  // serves as the test for the Enter key and in PG_RzButton_ConnectClick.
  connect(PG_RzComboBox_Name, &QComboBox::editTextChanged, this, [this] {
    PG_RzButton_Connect->setEnabled(!PG_RzComboBox_Name->currentText().trimmed().isEmpty());
  });
  connect(PG_RzComboBox_Name->lineEdit(), &QLineEdit::returnPressed, this, [this] {
    if (PG_RzButton_Connect->isEnabled()) PG_RzButton_ConnectClick();
  });
  const std::pair<QPushButton*, char> scrolls[] = {
      {PG_BitBtn_PageUp, '4'}, {PG_BitBtn_PageDown, '2'}, {PG_BitBtn_LineUp, '1'}, {PG_BitBtn_LineDown, '3'}};
  // The code is copied into each lambda under a new name, since a structured binding cannot be
  // captured directly in C++17.
  for (const auto& [b, code] : scrolls) connect(b, &QPushButton::clicked, this, [this, c = code] { PG_BitBtn_ScrollClick(c); });
  connect(PG_Button_Clear, &QPushButton::clicked, this, [this] { PG_Button_ClearClick(); });
  // The colours of the settings file.
  SetColourBox(PG_RzColorComboBox_Back, F.Settings.VadAruBack);
  // The boxes are set to the stored values first, so an Apply without a new choice writes the same
  // colours again.
  SetColourBox(PG_RzColorComboBox_Fore, F.Settings.VadAruText);
  ApplyPgColours(F.Settings.VadAruBack, F.Settings.VadAruText);
  // The box starts empty and has sent no change of text yet, so the button is disabled by hand
  // here.
  PG_RzButton_Connect->setEnabled(false);
  F.Connect_Button_State("PG", 0);
}

void TKavoProcessScreens::ApplyPgColours(int back, int text) {
  const QColor b = UT_ColorToQColor(back), t = UT_ColorToQColor(text);
  QPalette pal = PG_StringAlignGrid->palette();
  pal.setColor(QPalette::Base, b);
  pal.setColor(QPalette::Window, b);
  // The selection gets the same colours as the rest, so a selected line does not stand out from
  // the page.
  pal.setColor(QPalette::Highlight, b);
  pal.setColor(QPalette::Text, t);
  pal.setColor(QPalette::HighlightedText, t);
  PG_StringAlignGrid->setPalette(pal);
  QPalette lp = PG_RzLabel_PageName->palette();
  lp.setColor(QPalette::Window, b);
  lp.setColor(QPalette::WindowText, t);
  PG_RzLabel_PageName->setPalette(lp);
  QFont mono("Courier New");
  mono.setStyleHint(QFont::Monospace);
  // Font and text colour are set on the items too, as an item's own foreground takes precedence
  // over the palette. A fixed-width font keeps the columns of the text lines in place.
  for (int r = 0; r < 18; ++r) {
    PG_StringAlignGrid->item(r, 0)->setFont(mono);
    PG_StringAlignGrid->item(r, 0)->setForeground(t);
  }
  PG_StringAlignGrid->setProperty("kavoBack", b.name());
  PG_StringAlignGrid->setProperty("kavoFore", t.name());
  PG_StringAlignGrid->viewport()->update();
}

// Shows the chosen colours at once, then keeps them in the settings, and also in the ini file when
// there is one. Without an ini file they last as long as the settings in memory.
void TKavoProcessScreens::PG_RzButton_ApplyClick() {
  const int back = PG_RzColorComboBox_Back->currentData().toInt(), text = PG_RzColorComboBox_Fore->currentData().toInt();
  ApplyPgColours(back, text);
  F.Settings.VadAruBack = back;
  F.Settings.VadAruText = text;
  if (TKavoIni* ini = F.Ini()) {
    ini->WriteInteger("User Settings", "VadAru Back", back);
    ini->WriteInteger("User Settings", "VadAru Text", text);
  }
}

// Goes through the boxes and Apply, so the default colours are stored as well as shown.
void TKavoProcessScreens::PG_RzButton_ResetClick() {
  SetColourBox(PG_RzColorComboBox_Back, clBtnFace);
  SetColourBox(PG_RzColorComboBox_Fore, clWindowText);
  PG_RzButton_ApplyClick();
}

void TKavoProcessScreens::PG_RzButton_ConnectClick() {
  // The Enter key and other callers can get here without a click, so the disabled state is tested
  // again.
  if (!PG_RzButton_Connect->isEnabled()) return;
  PG_Name = PG_RzComboBox_Name->currentText().trimmed();
  if (PG_Name.isEmpty()) return;
  F.UT_Save_Item_NoWild(PG_RzComboBox_Name, true);
  // Read a second time because the call before it works on the box: if it changes the text, the
  // changed name is the one requested.
  PG_Name = PG_RzComboBox_Name->currentText().trimmed();
  // A new request starts without a scroll step, whatever button was used last.
  PG_Scroll = ' ';
  Status(PG_Panel_Status, QString(), false);
  Ctrl_def& c = F.CtrlOf("PG");
  F.RzButton_ConnectClick(c, [this] { Request_PG(); }, [this](int s) { F.Connect_Button_State("PG", s); });
  // The 217 entry has no button of its own, so it is given the state the PG control has after the
  // click.
  F.Session().MsgCtrl().UT_MsgCtrl_State_Local(PG2_Id, c.State);
}

// The name, key and scroll code lie directly behind one another: 200 plus 47 is 247, plus 2 is
// 249. The closing "<" belongs in the last of the 344 bytes, at 343.
QByteArray TKavoProcessScreens::Build_PG(const QString& id) const {
  QByteArray m = UT_Init_Msg(344, 247);
  Put(m, 45, 20, id);
  Put(m, 200, 47, PG_Name.trimmed());
  Put(m, 247, 2, PG_Key);
  m[249] = PG_Scroll;
  // Padding and cutting to the exact field width keeps the message's length, so the bytes behind
  // the context do not move.
  m.replace(L247::CONTEXT.offset, L247::CONTEXT.width, PG_Context.leftJustified(L247::CONTEXT.width, ' ', true));
  m[343] = '<';
  return m;
}

// Carries the same name as Build_PG, but in a field of 17 characters instead of 47. The "<" is
// again the last byte, 409 of a message of 410.
QByteArray TKavoProcessScreens::Build_PG2(const QString& id) const {
  QByteArray m = UT_Init_Msg(410, 217);
  Put(m, 45, 20, id);
  m[369] = 'T';
  Put(m, 370, 17, PG_Name.trimmed());
  m[409] = '<';
  return m;
}

void TKavoProcessScreens::Request_PG() {
  TKavoMsgCtrl& mc = F.Session().MsgCtrl();
  Ctrl_def& c = F.CtrlOf("PG");
  // The former entry goes before the new one is added, so a repeated request does not leave the
  // old one behind under an id nobody holds.
  mc.UT_MsgCtrl_Delete(c.Id);
  c.Id = mc.UT_MsgCtrl_Add(PG_Panel_Out, PG_Panel_Status, false, F.Settings.RefreshMs, true,
                           [this](const QByteArray& b) { Process_PG(b); });
  // The message carries the entry's id, so it can be built only after UT_MsgCtrl_Add has returned
  // it.
  mc.UT_MsgCtrl_Send_Msg(Build_PG(c.Id));
  F.Connect_Button_State("PG", 1);
  // The status request goes out with each page request, so both parts of the screen are about the
  // same process name.
  Request_PG2();
}

void TKavoProcessScreens::Request_PG2() {
  TKavoMsgCtrl& mc = F.Session().MsgCtrl();
  mc.UT_MsgCtrl_Delete(PG2_Id);
  // Uses the Nil panels instead of the page's lamp and status line, which stay with the 247
  // request.
  PG2_Id = mc.UT_MsgCtrl_Add(F.FindControl("Nil_Panel_Out"), F.FindControl("Nil_Panel_Status"), false,
                             F.Settings.RefreshMs, true, [this](const QByteArray& b) { Process_PG2(b); });
  mc.UT_MsgCtrl_Send_Msg(Build_PG2(PG2_Id));
}

void TKavoProcessScreens::Process_PG(const QByteArray& block) {
  const QByteArray rec = UT_LoadLocalBuffer(block, L247::LENGTH);
  // An error reply turns the lamp off and leaves the former record, context and lines in place.
  if (rec[kavo::kHdrErrorIndicator] == '2') {
    Lamp(PG_Panel_Out, false);
    return;
  }
  PG_Record = rec;
  // The context of this reply goes back in the next 247 message, which is how a scroll step starts
  // from the page now shown.
  PG_Context = rec.mid(L247::CONTEXT.offset, L247::CONTEXT.width);
  Display_PG_Screen();
}

void TKavoProcessScreens::Display_PG_Screen() {
  using namespace L247;
  const QByteArray& r = PG_Record;
  // 1. The scroll flags: line up, page up, line down, page down.
  PG_BitBtn_PageUp->setEnabled(r[FLAG.at(1)] == 'T');
  PG_BitBtn_PageDown->setEnabled(r[FLAG.at(3)] == 'T');
  PG_BitBtn_LineUp->setEnabled(r[FLAG.at(0)] == 'T');
  PG_BitBtn_LineDown->setEnabled(r[FLAG.at(2)] == 'T');
  // 2.
  PG_RzLabel_PageName->setText(" " + Plain(Trim(r, TITLE.offset, TITLE.width)));
  // Fitted after the text is set, because the size depends on the new title's length.
  KavoShrinkToFit(PG_RzLabel_PageName, 12);
  // 3. The 18 lines of 76 characters the record holds.
  for (int i = 0; i < LINE.count; ++i)
    PG_StringAlignGrid->item(i, 0)->setText(" " + Plain(Field(r, LINE.at(i), LINE.width)));
  // 4.
  Status(PG_Panel_Status, QString(), false);
  // The busy figure comes from the 247 record, so it changes with the page text and not with the
  // other status values.
  PG_RzLabel_Busy->setText(LB_TrimZero(r.mid(CPU_USE.offset, CPU_USE.width), CPU_USE.width) + "%");
}

// Repeats the fitting for a new size. The limits 12 and 24 are those used in Display_PG_Screen and
// Display_PG2_Screen and have to be changed in both places.
void TKavoProcessScreens::PG_FitTitles() {
  KavoShrinkToFit(PG_RzLabel_PageName, 12);
  KavoShrinkToFit(PG_RzLabel_Name, 24);
  KavoShrinkToFit(PG_RzLabel_ObjectFile, 12);
  KavoShrinkToFit(PG_RzLabel_Ancestor, 12);
}

void TKavoProcessScreens::Process_PG2(const QByteArray& block) {
  const QByteArray rec = UT_LoadLocalBuffer(block, L217::LENGTH);
  // Such a reply is dropped before it is stored, so the labels keep the values of the last
  // accepted one.
  if (rec[kavo::kHdrFlagStream] == '2') return;
  PG2_Record = rec;
  Display_PG2_Screen();
}

void TKavoProcessScreens::Display_PG2_Screen() {
  using namespace L217;
  const QByteArray& r = PG2_Record;
  // The record is empty after Clear_Screen_PG, and reading its fields would go past its end; the
  // length test stops that. An error record is not drawn either.
  if (r.size() < LENGTH || r[kavo::kHdrErrorIndicator] == '2') return;
  auto text = [&r](const WIRE_FIELD& f) { return Trim(r, f.offset, f.width); };
  auto zero = [&r](const WIRE_FIELD& f) { return LB_TrimZero(r.mid(f.offset, f.width), f.width); };
  PG_RzLabel_Name->setText(Plain(text(NAME17)));
  KavoShrinkToFit(PG_RzLabel_Name, 24);
  PG_RzLabel_ObjectFile->setText(Plain(text(OBJECT)));
  KavoShrinkToFit(PG_RzLabel_ObjectFile, 12);
  PG_RzLabel_Ancestor->setText(Plain(text(ANCESTOR)));
  KavoShrinkToFit(PG_RzLabel_Ancestor, 12);
  PG_RzLabel_CpuPin->setText(text(CPU) + "," + text(PIN));
  PG_RzLabel_UserId->setText(Plain(text(ACCESS_ID)));
  PG_RzLabel_Wait->setText(Plain(text(WAIT_STATE)));
  PG_RzLabel_HomeTerm->setText(Plain(text(HOME_TERMINAL)));
  PG_RzLabel_CreateTime->setText(LB_BBDateTimeToDateTimeDisplay(r.mid(CREATED.offset, CREATED.width)));
  PG_RzLabel_Memory->setText(zero(MEMORY_MB));
  const QString ip = zero(INITIAL_PRIORITY), cp = zero(PRIORITY);
  PG_RzLabel_IPriority->setText(ip);
  PG_RzLabel_CPriority->setText(cp);
  // Olive marks a current priority that differs from the initial one, say 148 against 150. The
  // normal colour is set in the other case too, so the olive of an earlier process does not
  // remain.
  const QColor c = ip != cp ? QColor(0x80, 0x80, 0x00) : QApplication::palette().color(QPalette::WindowText);
  for (QLabel* l : {PG_RzLabel_IPriority, PG_RzLabel_CPriority}) {
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, c);
    l->setPalette(p);
    l->setProperty("kavoFore", c.name());
  }
  auto on = [&r](const WIRE_FIELD& f) { return r[f.offset] == 'T'; };
  // One letter for each flag that is "T", in the order privileged, faulting, ready, inspect, with
  // blanks for those that are off.
  PG_RzLabel_PFRI->setText(QString(on(PRIVILEGED) ? "P " : "   ") + (on(FAULTING) ? " F " : "   ") +
                           (on(READY) ? " R " : "   ") + (on(INSPECT) ? " I" : "   "));
}

// Keeps PG_Context, unlike a key click, so that the step is taken from the page on show. When the
// page is not connected nothing is sent, and the next connect click sets the code back to a blank.
void TKavoProcessScreens::PG_BitBtn_ScrollClick(char code) {
  TKavoMsgCtrl& mc = F.Session().MsgCtrl();
  Ctrl_def& c = F.CtrlOf("PG");
  mc.UT_MsgCtrl_Delete(c.Id);
  mc.UT_MsgCtrl_Delete(PG2_Id);
  PG_Scroll = code;
  // The state is remembered and then set to 0, so that F.RzButton_ConnectClick sees an unconnected
  // control and connects it anew; state 1 is the connected one.
  const int state = c.State;
  c.State = 0;
  if (state == 1)
    F.RzButton_ConnectClick(c, [this] { Request_PG(); }, [this](int s) { F.Connect_Button_State("PG", s); });
}

void TKavoProcessScreens::PG_SpeedButton_KeyClick(int index) {
  TKavoMsgCtrl& mc = F.Session().MsgCtrl();
  Ctrl_def& c = F.CtrlOf("PG");
  mc.UT_MsgCtrl_Delete(c.Id);
  mc.UT_MsgCtrl_Delete(PG2_Id);
  // The context belongs to the page of the former key and would be wrong for another one, so it
  // goes out as blanks.
  PG_Context = QByteArray(L247::CONTEXT.width, ' ');
  PG_Scroll = ' ';
  // A click has checked the key already; this covers a call from elsewhere, so the button shown
  // down agrees with PG_Key.
  PG_SpeedButton[size_t(index)]->setChecked(true);
  // Stored even when the page is not connected; the next connect click then asks for this key.
  PG_Key = PG_KeyCode(index);
  const int state = c.State;
  c.State = 0;
  if (state == 1)
    F.RzButton_ConnectClick(c, [this] { Request_PG(); }, [this](int s) { F.Connect_Button_State("PG", s); });
}

void TKavoProcessScreens::PG_Button_ClearClick() {
  TKavoMsgCtrl& mc = F.Session().MsgCtrl();
  // Both entries are deleted before the screen is emptied, so that a late reply does not fill it
  // again.
  mc.UT_MsgCtrl_Delete(F.CtrlOf("PG").Id);
  mc.UT_MsgCtrl_Delete(PG2_Id);
  PG_Context = QByteArray(L247::CONTEXT.width, ' ');
  PG_Scroll = ' ';
  Clear_Screen_PG();
}

// Puts the page back to its start: key SF2, no name, no text, no records. Pending requests are not
// touched here; PG_Button_ClearClick removes them first.
void TKavoProcessScreens::Clear_Screen_PG() {
  PG_SpeedButton[15]->setChecked(true);
  // The code of the key checked above, as PG_KeyCode(15) gives "18"; button and code have to be
  // changed together.
  PG_Key = "18";
  PG_Context = QByteArray(L247::CONTEXT.width, ' ');
  PG_Scroll = ' ';
  // Emptying a filled box also disables the Request button through the editTextChanged connection.
  PG_RzComboBox_Name->setEditText(QString());
  PG_RzLabel_PageName->clear();
  for (QLabel* l : {PG_RzLabel_Name, PG_RzLabel_ObjectFile, PG_RzLabel_Ancestor, PG_RzLabel_CpuPin,
                    PG_RzLabel_CPriority, PG_RzLabel_IPriority, PG_RzLabel_PFRI, PG_RzLabel_Memory, PG_RzLabel_UserId,
                    PG_RzLabel_CreateTime, PG_RzLabel_Wait, PG_RzLabel_HomeTerm, PG_RzLabel_Busy})
    l->clear();
  Status(PG_Panel_Status, QString(), false);
  Lamp(PG_Panel_Out, false);
  // The texts are emptied but the items stay, since a later reply or change of colours needs them.
  for (int r = 0; r < 18; ++r) PG_StringAlignGrid->item(r, 0)->setText(QString());
  PG_Record.clear();
  PG2_Record.clear();
  F.Connect_Button_State("PG", 0);
}

// Builds the text from what the labels and the grid show, not from the records, so a cleared page
// gives headings with empty values. The time is passed in, which makes the result depend on
// nothing but its argument and the screen.
QString TKavoProcessScreens::PG_ClipboardText(const QDateTime& now) const {
  QString t = "Copied from KAVO VadAru at " + now.toString("yyyy/MM/dd hh:mm:ss") + "\r\n\r\n" +
              "Process Name : " + PG_RzLabel_Name->text() + QString(8, ' ') + "Object Name : " +
              PG_RzLabel_ObjectFile->text() + "\r\n\r\n" + "VadAru Page  : " + PG_RzLabel_PageName->text() +
              "\r\n\r\n" + "VadAru Screen: " + PG_StringAlignGrid->item(0, 0)->text();
  for (int r = 1; r < 18; ++r) t += "\r\n" + QString(15, ' ') + PG_StringAlignGrid->item(r, 0)->text();
  return t;
}

void TKavoProcessScreens::PG_PopupItem_CopyToClipboardClick() {
  QApplication::clipboard()->setText(PG_ClipboardText(QDateTime::currentDateTime()));
}
