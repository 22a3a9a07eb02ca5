#include "client/screens/kavo_ems_screen.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimeEdit>

#include <algorithm>
#include <type_traits>

#include "client/main/kavo_form.h"
#include "client/net/kavo_lib.h"
#include "client/net/kavo_msgctrl.h"
#include "client/net/kavo_session.h"
#include "client/net/kavo_util.h"
#include "client/net/kavo_wire.h"
#include "client/platform/kavo_ini.h"
#include "client/screens/kavo_file_locator.h"
#include "client/screens/kavo_filter_panel.h"
#include "client/screens/kavo_screen_controls.h"

using kavo_screens::Named;
using kavo_screens::PlainPanel;
using kavo_screens::Put;

namespace {

constexpr int kCols = 7;
constexpr int kRowHeight = 16;

// The twelve colour labels in their fixed order.
struct EmsLabel {
  const char* Panel;
  const char* Key;
  const char* Caption;
  int R, G, B;
};
const EmsLabel kLabels[12] = {
    {"EM_Panel_Yellow", "Yellow", "Pastel Yellow", 255, 255, 191},
    {"EM_Panel_Orange", "Orange", "Pastel Orange", 255, 213, 191},
    {"EM_Panel_Green", "Green", "Pastel Green", 191, 255, 191},
    {"EM_Panel_Blue", "Blue", "Pastel Blue", 191, 255, 255},
    {"EM_Panel_Red", "Red", "Pastel Red", 255, 191, 255},
    {"EM_Panel_Purple", "Gray", "Pastel Purple", 228, 207, 239},
    {"EM_Panel_YellowB", "Yellow2", "Bright Yellow", 255, 255, 43},
    {"EM_Panel_OrangeB", "Orange2", "Bright Orange", 255, 155, 106},
    {"EM_Panel_GreenB", "Green2", "Bright Green", 43, 255, 43},
    {"EM_Panel_BlueB", "Blue2", "Bright Blue", 107, 137, 254},
    {"EM_Panel_RedB", "Red2", "Bright Red", 254, 107, 170},
    {"EM_Panel_PurpleB", "Gray2", "Bright Purple", 214, 139, 222},
};
quint32 LabelColor(const EmsLabel& l) { return quint32(l.R) | quint32(l.G) << 8 | quint32(l.B) << 16; }

QColor Q(quint32 c) { return QColor(int(c & 0xFF), int(c >> 8 & 0xFF), int(c >> 16 & 0xFF)); }

// A new control of the screen in place of the window's placeholder of that
// name; a combo box takes over the placeholder's items (its history).
template <class W>
W* Adopt(TForm_KAVO& f, QWidget* parent, const QString& name, int l, int t, int wd, int h) {
  auto* old_box = qobject_cast<QComboBox*>(f.FindControl(name));
  W* w = Named(f, new W(parent), name, l, t, wd, h);
  if constexpr (std::is_same_v<W, QComboBox>) {
    if (old_box && old_box != w)
      for (int i = 0; i < old_box->count(); ++i) w->addItem(old_box->itemText(i));
  }
  return w;
}

QStringList MemoLines(const QPlainTextEdit* m) { return m->toPlainText().split('\n'); }

const char* const kEmsIni = "Filter-";

}  // namespace

// ================================================================ creation

TKavoEmsScreen::TKavoEmsScreen(TForm_KAVO& form, QObject* parent) : QObject(parent), F(form) {
  setObjectName("Ems_Screen");
  Create();
  Settings_Read();
  UT_Reset_EMS_Times();
  TKavoSession& ss = F.Session();
  // After each handshake: the start time from the system's clock, and the
  // request when "EMS Auto-Request at startup" is checked.
  connect(&ss, &TKavoSession::SystemInfoReceived, this, [this] {
    Settings_Read();
    Ring.Start_Time = 0;
    EM_DateTimePicker_Date->setDate(TandemNow().addSecs(-1800).date());
    EM_DateTimePicker_Time->setTime(TandemNow().addSecs(-1800).time());
    auto* autoreq = qobject_cast<QCheckBox*>(F.FindControl("C_CheckBox_AutoEMS"));
    if (autoreq && autoreq->isChecked())
      Request_EMS_Msgs();
    else
      Connect_Button_State_EM(0);
  });
  KavoFileLocator(F);
}

void TKavoEmsScreen::Create() {
  QWidget* page = F.GridHost("SubSys_TabSheet_EMS");
  if (!page) page = &F;
  auto button = [&](const char* name, const char* text, QWidget* parent, int l, int t, int w, const char* hint) {
    auto* b = Named(F, new QPushButton(text, parent), name, l, t, w, 22);
    b->setToolTip(hint);
    return b;
  };
  // The top row.
  EM_RzButton_Connect = button("EM_RzButton_Connect", "Request", page, 4, 4, 70, "Start Requesting EMS messages");
  EM_RzPanel_Connect = Named(F, new QLabel(page), "EM_RzPanel_Connect", 76, 4, 14, 22);
  EM_RzPanel_Connect->setAutoFillBackground(true);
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
  EM_CheckBox_Colors->setChecked(F.Settings.EmsColors);
  EM_CheckBox_Single = Adopt<QCheckBox>(F, page, "EM_CheckBox_Single", 362, 4, 90, 22);
  EM_CheckBox_Single->setText("Single Line");
  EM_CheckBox_Single->setChecked(F.Settings.EmsSingle);
  EM_TrackBar_Speed = Adopt<QSlider>(F, page, "EM_TrackBar_Speed", 456, 4, 120, 22);
  EM_TrackBar_Speed->setOrientation(Qt::Horizontal);
  EM_TrackBar_Speed->setRange(0, 40);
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
  g->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  g->setColumnWidth(0, 30);
  g->setColumnWidth(1, 110);
  g->setColumnWidth(2, 110);
  g->setColumnWidth(3, 120);
  g->setColumnWidth(4, 50);
  g->setColumnWidth(6, 0);
  g->setColumnHidden(6, true);
  QFont mono("Courier New");
  mono.setStyleHint(QFont::Monospace);
  g->setFont(mono);
  EM_ScrollBar_Vertical = Adopt<QScrollBar>(F, EM_GroupBox_Msg, "EM_ScrollBar_Vertical", 747, 8, 18, 270);
  EM_ScrollBar_Vertical->setOrientation(Qt::Vertical);
  EM_ScrollBar_Vertical->setMinimum(1);
  EM_Panel_Colors = Adopt<QWidget>(F, EM_GroupBox_Msg, "EM_Panel_Colors", 0, 284, 769, 42);
  for (int i = 0; i < 12; ++i) {
    auto* p = Named(F, new QLabel(EM_Panel_Colors), kLabels[i].Panel, 2 + (i % 6) * 127, (i / 6) * 20, 125, 19);
    p->setTextFormat(Qt::PlainText);
    p->setAlignment(Qt::AlignCenter);
    p->setAutoFillBackground(true);
    QPalette pal = p->palette();
    pal.setColor(QPalette::Window, QColor(kLabels[i].R, kLabels[i].G, kLabels[i].B));
    p->setPalette(pal);
    EM_Panel_Legend[i] = p;
    p->installEventFilter(this);
  }

  // The labels panel: a label and its message content per colour.
  EM_RzPanel_Labels = Named(F, new QGroupBox("EMS Color Labels", page), "EM_RzPanel_Labels", 100, 60, 560, 330);
  EM_RzPanel_Labels->hide();
  EM_RzPanel_Labels->setAutoFillBackground(true);
  for (int i = 0; i < 12; ++i) {
    auto* cap = new QLabel(kLabels[i].Caption, EM_RzPanel_Labels);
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
  EM_RzSpinEdit_EMSCount->setValue(std::clamp(Capacity, 500, 5000));
  EM_RzSpinEdit_EMSCount->setToolTip("Number of EMS Messages to keep in memory = 500 - 5000");
  EM_RzButton_Request = button("EM_RzButton_Request", "Request with new options", c, 8, 156, 180, "");
  EM_RzButton_Request->setEnabled(false);
  auto* cclose = button("EM_Button_RzConfig_Close", "Close", c, 340, 156, 60, "");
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
  EM_RzComboBox_Filter->setInsertPolicy(QComboBox::NoInsert);

  // The detail panel.
  EM_RzPanel_Detail = Named(F, new QGroupBox("EMS Message Detail", page), "EM_RzPanel_Detail", 60, 80, 640, 250);
  EM_RzPanel_Detail->hide();
  EM_RzPanel_Detail->setAutoFillBackground(true);
  QWidget* d = EM_RzPanel_Detail;
  EM_Panel_HiLite = Named(F, PlainPanel(d), "EM_Panel_HiLite", 8, 20, 90, 22);
  EM_Panel_HiLite->setAutoFillBackground(true);
  auto edit = [&](const char* name, int l, int w) {
    auto* e = Named(F, new QLineEdit(d), name, l, 20, w, 22);
    e->setReadOnly(true);
    e->installEventFilter(this);
    e->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(e, &QWidget::customContextMenuRequested, this, [this, e](const QPoint& p) {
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
  for (int i = 0; i < 12; ++i) {
    EM_PopupItem_Colors[i] = EM_PopupMenu->addAction(QString(kLabels[i].Caption) + " -");
    EM_PopupItem_Colors[i]->setObjectName(QString("EM_PopupItem_Color_%1").arg(kLabels[i].Key));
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
  connect(EM_ScrollBar_Vertical, &QScrollBar::valueChanged, this, [this] { Display_EM_Msgs(); });
  connect(g, &QTableWidget::cellClicked, this, [this](int row, int) { EM_StringAlignGridClick(row); });
  connect(next, &QPushButton::clicked, this, [this] { EM_RzBitBtn_NextPrevClick(true); });
  connect(prev, &QPushButton::clicked, this, [this] { EM_RzBitBtn_NextPrevClick(false); });
  connect(clip, &QPushButton::clicked, this, [this] { EM_RzButton_ClipBoardClick(); });
  connect(dclose, &QPushButton::clicked, this, [this] { EM_RzPanel_Detail->hide(); });
  connect(EM_RzComboBox_Filter, &QComboBox::activated, this, [this] { EM_RzComboBox_FilterChange(); });
  connect(EM_RzComboBox_Define_Name, &QComboBox::activated, this, [this] { EM_RzComboBox_Define_NameChange(); });
  connect(EM_RzButton_Save, &QPushButton::clicked, this, [this] { EM_RzButton_SaveClick(); });
  connect(EM_RzButton_Use, &QPushButton::clicked, this, [this] { EM_RzButton_UseClick(); });
  connect(EM_RzButton_Delete, &QPushButton::clicked, this, [this] { EM_RzButton_DeleteClick(); });
  connect(cclose, &QPushButton::clicked, this, [this] { EM_RzPanel_Config->hide(); });
  connect(EM_RzButton_Request, &QPushButton::clicked, this, [this] { EM_RzButton_RequestClick(); });
  connect(EM_CheckBox_Stop, &QCheckBox::clicked, this, [this] { EM_CheckBox_StopClick(); });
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
  for (QComboBox* b : {EM_RzComboBox_Log, EM_RzComboBox_TandemFilter})
    connect(b, &QComboBox::editTextChanged, this, changed);
  connect(EM_RzSpinEdit_EMSCount, &QSpinBox::valueChanged, this, changed);
  connect(EM_Button_Locate, &QPushButton::clicked, this, [this] { EM_Button_LocateClick(843); });
  connect(EM_Button_LocateFilter, &QPushButton::clicked, this, [this] { EM_Button_LocateClick(845); });
  connect(&KavoFileLocator(F), &TKavoFileLocator::FileUsed, this, [this](int tag, const QString& name) {
    QComboBox* box = tag == 843 ? EM_RzComboBox_Log : tag == 845 ? EM_RzComboBox_TandemFilter : nullptr;
    if (!box) return;
    if (box->findText(name) < 0) box->addItem(name);
    box->setEditText(name);
    EM_RzButton_Request->setEnabled(true);
  });
  kavo_screens::HidePlaceholderCaptions(page, "EM_");
  Clear_Grid_EM();
  Resized("EM_Load_Labels");
  EM_CheckBox_ColorsClick();
  EM_TrackBar_SpeedChange();
}

void TKavoEmsScreen::Settings_Read() {
  // The window reads KAVO.ini after the screens are made: the settings and
  // the saved filters' names are taken once it has.
  if (settings_read_ || !F.Ini()) return;
  settings_read_ = true;
  Capacity = std::clamp(F.Settings.EmsCount, 1, 5000);
  Ring.Resize(Capacity);
  EM_RzSpinEdit_EMSCount->setValue(std::clamp(Capacity, 500, 5000));
  EM_CheckBox_Colors->setChecked(F.Settings.EmsColors);
  EM_CheckBox_Single->setChecked(F.Settings.EmsSingle);
  const QStringList names = KavoFilterNames(*F.Ini(), kEmsIni);
  for (QComboBox* b : {EM_RzComboBox_Filter, EM_RzComboBox_Define_Name}) {
    b->clear();
    b->addItems(names);
    b->model()->sort(0);
    b->setCurrentIndex(-1);
  }
  Resized("EM_Load_Labels");
  EM_CheckBox_ColorsClick();
}

bool TKavoEmsScreen::eventFilter(QObject* o, QEvent* e) {
  if (o == EM_RzPanel_Connect && e->type() == QEvent::MouseButtonPress) {
    EM_RzButton_ConnectClick();
    return true;
  }
  if (e->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(e)->button() == Qt::RightButton &&
      o->parent() == EM_Panel_Colors) {
    QPalette p = EM_RzPanel_Labels->palette();
    p.setColor(QPalette::Window, F.UT_Set_PopupColor());
    EM_RzPanel_Labels->setPalette(p);
    EM_RzPanel_Labels->show();
    EM_RzPanel_Labels->raise();
    return true;
  }
  return QObject::eventFilter(o, e);
}

// ================================================================ screen hooks

void TKavoEmsScreen::Enter(int) {
  Settings_Read();
  Display_EM_Msgs();
}

void TKavoEmsScreen::Leave(int) {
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
  if (routine == "Set_Width_EM") {
    Set_Width_EM();
  } else if (routine == "EM_CheckBox_ColorsClick") {
    Display_EM_Msgs();
  } else if (routine == "EM_Load_Labels") {
    // The legend captions, their font lowered from 12 until the text fits.
    for (int i = 0; i < 12; ++i) {
      QLabel* p = EM_Panel_Legend[i];
      const QString t = F.property(QString("kavoEmsLabel_%1").arg(kLabels[i].Key).toLatin1()).toString();
      p->setText(t);
      EM_Edit_Label[i]->setText(t);
      EM_PopupItem_Colors[i]->setText(QString(kLabels[i].Caption) + " -\t" + t);
      EM_Edit_Data[i]->setText(F.property(QString("kavoEmsData_%1").arg(kLabels[i].Key).toLatin1()).toString());
      QFont f = p->font();
      f.setBold(true);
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
  return QDateTime::fromMSecsSinceEpoch(const_cast<TForm_KAVO&>(F).Session().UT_TandemTime());
}

void TKavoEmsScreen::Connect_Button_State_EM(int state) { F.Connect_Button_State("EM", state); }

void TKavoEmsScreen::SetStatus(const QString& text) {
  EM_Panel_Status->setStyleSheet(QString());
  EM_Panel_Status->setText(text);
}

void TKavoEmsScreen::MainStatus(const QString& text) {
  if (auto* p = qobject_cast<QLabel*>(F.FindControl("Main_Panel_Status"))) p->setText(text);
}

int TKavoEmsScreen::VisibleRows() const {
  return std::max(1, (EM_StringAlignGrid->viewport()->height() - kRowHeight) / kRowHeight);
}

void TKavoEmsScreen::UT_Reset_EMS_Times() {
  const QDateTime now = TandemNow();
  const QDateTime start = now.addSecs(-1800);
  Ring.Start_Time = 0;
  Ring.Stop_Time = 0;
  const QSignalBlocker b1(EM_DateTimePicker_Date), b2(EM_DateTimePicker_Time), b3(EM_DateTimePicker_StopDate),
      b4(EM_DateTimePicker_StopTime);
  EM_DateTimePicker_Date->setDate(start.date());
  EM_DateTimePicker_Time->setTime(start.time());
  EM_DateTimePicker_StopDate->setDate(now.date());
  EM_DateTimePicker_StopTime->setTime(now.time());
  EM_CheckBox_Stop->setChecked(false);
  EM_CheckBox_StopClick();
  EM_RzButton_Request->setEnabled(false);
}

// ================================================================ request and replies

void TKavoEmsScreen::Request_EMS_Msgs() {
  Settings_Read();
  TKavoMsgCtrl& mc = F.Session().MsgCtrl();
  Ctrl_def& c = F.CtrlOf("EM");
  mc.UT_MsgCtrl_Delete(c.Id);
  // The callback knows its slot: entries of a slot freed meanwhile that are
  // still queued are passed over.
  auto slot = std::make_shared<QString>();
  c.Id = mc.UT_MsgCtrl_Add(EM_Panel_Out, EM_Panel_Status, true, 0, false,
                           [this, slot](const QByteArray& r) { Process_EMS(r, *slot); });
  *slot = c.Id;
  mc.SetEmsScreenId(c.Id);
  mc.SetEmsInterval(DisplayInterval);
  QByteArray m = UT_Init_Msg(350, 380);
  Put(m, kavo::kHdrRequestContext, 20, c.Id);
  m[kavo::kHdrSingleResponse] = 'F';
  const QDateTime start = EM_DateTimePicker_Date->date().isValid()
                              ? QDateTime(EM_DateTimePicker_Date->date(), EM_DateTimePicker_Time->time())
                              : TandemNow().addSecs(-1800);
  Put(m, 200, 14, start.toString("yyyyMMddhhmmss"));
  Put(m, 214, 47, F.G_EMS_Collector.trimmed());
  Put(m, 261, 47, DistFilter);
  m[349] = '<';
  ++Requests;
  mc.UT_MsgCtrl_Send_Msg(m);
  Connect_Button_State_EM(1);
}

void TKavoEmsScreen::Process_EMS(const QByteArray& block, const QString& slot) {
  if (slot != F.CtrlOf("EM").Id) return;
  const QByteArray r = UT_LoadLocalBuffer(block, 960);
  if (r[kavo::kHdrErrorIndicator] == '2') {
    Connect_Button_State_EM(0);
    return;
  }
  if (Ring.Stop_Time != 0) {
    const QDateTime t = LB_ConvertDateTime(QString::fromLatin1(r.mid(201, 10) + " " + r.mid(211, 8)));
    if (t.isValid() && t >= QDateTime::fromMSecsSinceEpoch(qint64(Ring.Stop_Time))) {
      EM_Panel_Status->setText(" EMS Record stop time reached");
      return;
    }
  }
  // A block without an event (the server's "no new event" after its wait)
  // is not stored.
  if (r.mid(201, 10).trimmed().isEmpty()) return;
  const Rec_EMS_def e = KavoDecodeEmsEvent(r);
  if (FilterMode == 2 && !UT_Passed_Filter_EMS(Filter, e)) return;
  Ring.Insert(e);
  Display_EM_Msgs();
}

// ================================================================ the grid

void TKavoEmsScreen::Clear_Grid_EM() {
  QTableWidget* g = EM_StringAlignGrid;
  g->setUpdatesEnabled(false);
  g->clearContents();
  g->setRowCount(1 + VisibleRows());
  for (int r = 0; r < g->rowCount(); ++r)
    for (int c = 0; c < kCols; ++c) {
      auto* it = new QTableWidgetItem(QString());
      it->setBackground(Q(kEmsBtnFace));
      g->setItem(r, c, it);
    }
  g->verticalHeader()->setDefaultSectionSize(kRowHeight);
  for (int r = 0; r < g->rowCount(); ++r) g->setRowHeight(r, kRowHeight);
  g->scrollToTop();
  g->setUpdatesEnabled(true);
  EM_Panel_Out->setStyleSheet(QString());
}

void TKavoEmsScreen::Set_Width_EM() {
  QTableWidget* g = EM_StringAlignGrid;
  if (EM_CheckBox_Single->isChecked()) {
    g->setColumnWidth(5, 5000);
    return;
  }
  int w = g->width() - 10;
  for (int c = 0; c < 5; ++c) w -= g->columnWidth(c);
  g->setColumnWidth(5, w);
}

quint32 TKavoEmsScreen::Passed_Color_Check(const Rec_EMS_def& r) const {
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
  g->setUpdatesEnabled(false);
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
  const int first = std::max(1, EM_ScrollBar_Vertical->value());
  Set_Width_EM();
  if (g->columnWidth(5) < 10) {
    g->setColumnWidth(5, 5000);
    EM_CheckBox_Single->setChecked(true);
  }
  const bool single = EM_CheckBox_Single->isChecked();
  const int width = g->columnWidth(5) / 7;
  int k = 0, row = 0;
  for (int n = 1; n <= Ring.Rec_Count() && row < visible; ++n) {
    const Rec_EMS_def& e = Ring.At(n);
    if (!UT_Passed_Filter_EMS(Filter, e)) continue;
    if (++k < first) continue;
    ++row;
    const QColor back = EM_CheckBox_Colors->isChecked() ? Q(Passed_Color_Check(e)) : Q(kEmsBtnFace);
    for (int c = 0; c < kCols; ++c) g->item(row, c)->setBackground(back);
    g->item(row, 0)->setBackground(Q(e.Color));
    g->item(row, 0)->setText(e.Color == kEmsRed ? "A" : e.Color == kEmsYellow ? "E" : " ");
    g->item(row, 1)->setText(e.DateTime.mid(5, 14));
    g->item(row, 2)->setText(e.Process);
    g->item(row, 3)->setText(e.SystemId);
    g->item(row, 4)->setText(e.MsgNbr);
    g->item(row, 5)->setText(single ? KavoEmsBreakText(e.Text, width, true)
                                    : KavoEmsBreakText(e.Text, width, false).replace("\r\n", "\n"));
    g->item(row, 6)->setText(QString::number(n));
    if (!single) g->resizeRowToContents(row);
  }
  if (row > 0) {
    g->resizeColumnToContents(2);
    g->resizeColumnToContents(3);
    Set_Width_EM();
  }
  g->setUpdatesEnabled(true);
  g->viewport()->update();
  ++Displays;
}

void TKavoEmsScreen::EM_StringAlignGridClick(int row) {
  QTableWidget* g = EM_StringAlignGrid;
  if (row < 1) return;
  bool any = false;
  for (int c = 1; c <= 5; ++c)
    if (g->item(row, c) && !g->item(row, c)->text().trimmed().isEmpty()) any = true;
  if (!any) return;
  bool ok = false;
  const int n = g->item(row, 6)->text().toInt(&ok);
  DetailPos = ok ? n : 1;
  Display_EM_Detail(DetailPos);
}

void TKavoEmsScreen::Display_EM_Detail(int n) {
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
  for (int n = next ? DetailPos - 1 : DetailPos + 1; n >= 1 && n <= Ring.Rec_Count(); n += next ? -1 : 1) {
    if (!UT_Passed_Filter_EMS(Filter, Ring.At(n))) continue;
    DetailPos = n;
    Display_EM_Detail(n);
    return;
  }
}

void TKavoEmsScreen::EM_RzButton_ClipBoardClick() {
  QImage img = EM_RzPanel_Detail->grab().toImage().convertToFormat(QImage::Format_RGB888);
  QApplication::clipboard()->setImage(img);
}

// ================================================================ colour labels

void TKavoEmsScreen::EM_RzButton_LabelSaveClick() {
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
  if (!F.Ini()) return;
  TKavoIni::Batch batch(*F.Ini());
  for (const EmsLabel& l : kLabels) {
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
  if (c.State == 1) {
    F.Session().MsgCtrl().UT_MsgCtrl_State_Local(c.Id, 0);
    Connect_Button_State_EM(2);
  }
}

void TKavoEmsScreen::EM_Button_ClearClick() {
  TKavoMsgCtrl& mc = F.Session().MsgCtrl();
  Ctrl_def& c = F.CtrlOf("EM");
  mc.UT_MsgCtrl_Delete(c.Id);
  F.G_EMS_Collector = "$0";
  DistFilter.clear();
  FilterMode = 1;
  Ring.Clear();  // the capacity stays
  Clear_Grid_EM();
  UT_Reset_EMS_Times();
  SetStatus(QString());
  EM_Button_NoFilterClick();
  EM_ScrollBar_Vertical->setMaximum(std::max(Capacity - VisibleRows(), VisibleRows()));
  EM_ScrollBar_Vertical->setValue(1);
  EM_RzComboBox_Log->setCurrentIndex(0);
  EM_RzComboBox_TandemFilter->setCurrentIndex(0);
  EM_RzButton_Request->setEnabled(false);
  Connect_Button_State_EM(0);
}

void TKavoEmsScreen::EM_CheckBox_ColorsClick() {
  F.Settings.EmsColors = EM_CheckBox_Colors->isChecked();
  if (auto* b = qobject_cast<QCheckBox*>(F.FindControl("C_CheckBox_EMSColors"))) b->setChecked(F.Settings.EmsColors);
  EM_Panel_Colors->setVisible(F.Settings.EmsColors);
  const int top = EM_StringAlignGrid->y();
  const int h = F.Settings.EmsColors ? EM_GroupBox_Msg->height() - EM_Panel_Colors->height() - top - 4
                                     : EM_GroupBox_Msg->height() - top - 4;
  EM_StringAlignGrid->resize(EM_StringAlignGrid->width(), std::max(2 * kRowHeight, h));
  EM_ScrollBar_Vertical->resize(EM_ScrollBar_Vertical->width(), std::max(1, EM_StringAlignGrid->height() - 2));
  Display_EM_Msgs();
}

void TKavoEmsScreen::EM_CheckBox_SingleClick() {
  F.Settings.EmsSingle = EM_CheckBox_Single->isChecked();
  if (auto* b = qobject_cast<QCheckBox*>(F.FindControl("C_CheckBox_EMSSingle"))) b->setChecked(F.Settings.EmsSingle);
  Set_Width_EM();
  Display_EM_Msgs();
}

void TKavoEmsScreen::EM_TrackBar_SpeedChange() {
  DisplayInterval = std::max((40 - EM_TrackBar_Speed->value()) * 5, 1);
  F.Session().MsgCtrl().SetEmsInterval(DisplayInterval);
  // A running EMS timer takes the new interval at once.
  if (TVclTimer* t = F.Timer("Main_Timer_MsgCtrl_EMS"); t && t->Interval() > 0) t->SetInterval(DisplayInterval);
}

void TKavoEmsScreen::EM_CheckBox_StopClick() {
  const bool on = EM_CheckBox_Stop->isChecked();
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
  if (EM_RzComboBox_Log->currentText().trimmed().isEmpty()) EM_RzComboBox_Log->setCurrentIndex(0);
  bool change = false;
  QString text = EM_RzComboBox_Log->currentText();
  const int blank = text.indexOf(' ');
  const QString collector = (blank >= 0 ? text.left(blank + 1) : text).toUpper();
  if (collector != F.G_EMS_Collector) change = true;
  F.G_EMS_Collector = collector.trimmed();
  const QString df = EM_RzComboBox_TandemFilter->currentText().trimmed();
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
  EM_ScrollBar_Vertical->setMaximum(std::max(Capacity - VisibleRows(), VisibleRows()));
  if (!change) return;
  const double keep_start = Ring.Start_Time, keep_stop = Ring.Stop_Time;
  Ring.Resize(Capacity);
  Ring.Start_Time = keep_start;
  Ring.Stop_Time = keep_stop;
  Clear_Grid_EM();
  EM_ScrollBar_Vertical->setValue(1);
  Request_EMS_Msgs();
}

// ================================================================ filters

void TKavoEmsScreen::AppendMemos() {
  auto add = [](QStringList& l, const QPlainTextEdit* m) {
    for (const QString& s : MemoLines(m)) l << s.trimmed();
  };
  add(Filter.Any, EM_RzMemo_Include);
  add(Filter.All, EM_RzMemo_IncludeAll);
  add(Filter.Exclude, EM_RzMemo_Exclude);
}

void TKavoEmsScreen::EM_Button_FilterClick() {
  EM_Button_Filter->setEnabled(false);
  EM_Button_PreFilter->setEnabled(false);
  EM_Button_NoFilter->setEnabled(true);
  if (EM_RzComboBox_Filter->currentText().isEmpty()) return;
  FilterMode = 1;
  Filter.Name = EM_RzComboBox_Filter->currentText();
  // The chosen filter's items replace those in use.
  Filter.ClearLists();
  AppendMemos();
  Clear_Grid_EM();
  Display_EM_Msgs();
}

void TKavoEmsScreen::EM_Button_PreFilterClick() {
  EM_Button_Filter->setEnabled(false);
  EM_Button_PreFilter->setEnabled(false);
  EM_Button_NoFilter->setEnabled(true);
  if (EM_RzComboBox_Filter->currentText().isEmpty()) return;
  FilterMode = 2;
  Filter.Name = EM_RzComboBox_Filter->currentText();
  Filter.ClearLists();
  AppendMemos();
  Ring.Clear();
  Clear_Grid_EM();
  Request_EMS_Msgs();
}

void TKavoEmsScreen::EM_RzButton_UseClick() {
  Filter.Name = EM_RzComboBox_Define_Name->currentText().trimmed();
  if (Filter.Name.isEmpty()) Filter.Name = "temp";
  EM_Edit_Save_Name->setText(Filter.Name);
  EM_RzComboBox_Filter->setEditText(Filter.Name);
  Filter.ClearLists();
  AppendMemos();
  EM_Button_Filter->setEnabled(false);
  EM_Button_PreFilter->setEnabled(false);
  EM_Button_NoFilter->setEnabled(true);
  EM_RzPanel_Filter->hide();
  Clear_Grid_EM();
  Display_EM_Msgs();
}

void TKavoEmsScreen::EM_Button_NoFilterClick() {
  if (FilterMode == 2) {
    FilterMode = 1;
    Ring.Clear();
    Filter.ClearLists();
    Request_EMS_Msgs();
  }
  EM_Button_Filter->setEnabled(false);
  EM_Button_PreFilter->setEnabled(false);
  EM_Button_NoFilter->setEnabled(false);
  EM_RzComboBox_Filter->setCurrentIndex(-1);
  EM_RzComboBox_Filter->setEditText(QString());
  ClearFilterFields();
  Filter.ClearLists();
  Clear_Grid_EM();
  Display_EM_Msgs();
}

void TKavoEmsScreen::ClearFilterFields() {
  EM_RzComboBox_Define_Name->setCurrentIndex(-1);
  EM_RzComboBox_Define_Name->setEditText(QString());
  EM_Edit_Save_Name->clear();
  EM_RzMemo_Include->clear();
  EM_RzMemo_IncludeAll->clear();
  EM_RzMemo_Exclude->clear();
}

void TKavoEmsScreen::LoadFilter(const QString& name) {
  if (!F.Ini()) return;
  const TKavoFilterLines l = KavoLoadFilter(*F.Ini(), kEmsIni + name);
  EM_RzMemo_Include->setPlainText(l.Include.join('\n'));
  EM_RzMemo_IncludeAll->setPlainText(l.IncludeAll.join('\n'));
  EM_RzMemo_Exclude->setPlainText(l.Exclude.join('\n'));
}

void TKavoEmsScreen::EM_RzComboBox_FilterChange() {
  EM_Button_Filter->setEnabled(true);
  EM_Button_PreFilter->setEnabled(true);
  const int i = EM_RzComboBox_Filter->currentIndex();
  if (i < 0) return;
  const QString name = EM_RzComboBox_Filter->itemText(i).trimmed();
  EM_RzComboBox_Define_Name->setEditText(name);
  EM_Edit_Save_Name->setText(name);
  LoadFilter(name);
}

void TKavoEmsScreen::EM_RzComboBox_Define_NameChange() {
  const int i = EM_RzComboBox_Define_Name->currentIndex();
  if (i < 0) {
    MainStatus(" No Filter was selected");
    return;
  }
  EM_RzButton_Delete->setEnabled(true);
  const QString name = EM_RzComboBox_Define_Name->itemText(i).trimmed();
  EM_Edit_Save_Name->setText(name);
  LoadFilter(name);
}

void TKavoEmsScreen::Save_EMS_Filter() {
  const QString name = EM_Edit_Save_Name->text().trimmed().toUpper();
  if (name.isEmpty()) {
    MainStatus(" Filter needs a name");
    return;
  }
  if (!KavoFilterNameOk(name)) {
    MainStatus(" Filter name can not hold ] = ; a leading [ or a line break");
    return;
  }
  if (!F.Ini()) return;
  const TKavoFilterLines l{MemoLines(EM_RzMemo_Include), MemoLines(EM_RzMemo_IncludeAll), MemoLines(EM_RzMemo_Exclude)};
  if (!KavoSaveFilter(*F.Ini(), kEmsIni, name, l, TKavoFilterKeys::ByLine)) {
    MainStatus(" Filter could not be saved");
    return;
  }
  for (QComboBox* b : {EM_RzComboBox_Filter, EM_RzComboBox_Define_Name}) {
    const int at = b->findText(name, Qt::MatchFixedString);
    if (at >= 0) b->removeItem(at);
    b->addItem(name);
    b->model()->sort(0);
  }
}

void TKavoEmsScreen::EM_RzButton_SaveClick() {
  const QString name = EM_Edit_Save_Name->text().trimmed();
  Save_EMS_Filter();
  // A refused name keeps the panel and its lines for a correction.
  if (!name.isEmpty() && !KavoFilterNameOk(name)) return;
  EM_RzPanel_Filter->hide();
  ClearFilterFields();
}

void TKavoEmsScreen::EM_RzButton_DeleteClick() {
  EM_RzButton_Delete->setEnabled(false);
  const int i = EM_RzComboBox_Define_Name->currentIndex();
  if (i < 0) {
    MainStatus(" No Filter was selected");
    return;
  }
  const QString name = EM_RzComboBox_Define_Name->itemText(i);
  if (F.Ini()) F.Ini()->EraseSection(kEmsIni + name);
  for (QComboBox* b : {EM_RzComboBox_Filter, EM_RzComboBox_Define_Name}) {
    const int at = b->findText(name, Qt::MatchFixedString);
    if (at >= 0) b->removeItem(at);
  }
  ClearFilterFields();
}

QString TKavoEmsScreen::PopupSource() const {
  if (auto* e = qobject_cast<QLineEdit*>(popup_source_)) return e->selectedText().trimmed();
  if (auto* m = qobject_cast<QPlainTextEdit*>(popup_source_)) return m->textCursor().selectedText().trimmed();
  return QString();
}

void TKavoEmsScreen::EM_PopupItemClick(int list) {
  const QString t = PopupSource();
  if (t.isEmpty()) return;
  QPlainTextEdit* memo = list == 0 ? EM_RzMemo_Include : list == 1 ? EM_RzMemo_IncludeAll : EM_RzMemo_Exclude;
  QStringList& l = list == 0 ? Filter.Any : list == 1 ? Filter.All : Filter.Exclude;
  memo->appendPlainText(t);
  l << t;
  EM_Button_NoFilter->setEnabled(true);
  if (Filter.Name.isEmpty()) {
    Filter.Name = "temp";
    EM_Edit_Save_Name->setText(Filter.Name);
    EM_RzComboBox_Filter->setEditText(Filter.Name);
  }
  EM_RzPanel_Detail->hide();
  Clear_Grid_EM();
  Display_EM_Msgs();
}

// ================================================================ printing

QStringList TKavoEmsScreen::PrintLines() const {
  auto fmt = [](const QString& a, const QString& b, const QString& c, const QString& d, const QString& e,
                const QString& t) {
    auto l = [](const QString& s, int n) { return s.left(n).leftJustified(n, ' '); };
    auto r = [](const QString& s, int n) { return s.left(n).rightJustified(n, ' '); };
    return l(a, 5) + "  " + l(b, 14) + "  " + l(c, 17) + "  " + l(d, 26) + "  " + r(e, 5) + "  " + l(t, 80);
  };
  QString system;
  if (auto* p = qobject_cast<QLabel*>(F.FindControl("Main_Panel_System"))) system = p->text();
  const QTableWidget* g = EM_StringAlignGrid;
  auto head = [g](int c) { return g->item(0, c) ? g->item(0, c)->text() : QString(); };
  QStringList out;
  int lines = 54, page = 0;
  for (int n = 1; n <= Ring.Rec_Count(); ++n) {
    if (lines > 53) {
      out << (page == 0 ? QString() : QString("\f"));
      ++page;
      const QString title = "KAVO EMS (" + system + " " + head(0) + ") message log printout with " +
                            (Filter.Name.isEmpty() ? QString("NO filter") : Filter.Name + " filter");
      out << title + QString(70, ' ') + "Page: " + QString::number(page) << QString() << QString();
      out << fmt(head(0), head(1), head(2), head(3), head(4), head(5));
      out << fmt(QString(5, '-'), QString(14, '-'), QString(17, '-'), QString(26, '-'), QString(5, '-'),
                 QString(80, '-'));
      lines = 0;
    }
    const Rec_EMS_def& e = Ring.At(n);
    if (!UT_Passed_Filter_EMS(Filter, e)) continue;
    const QString type = e.Color == kEmsRed ? "A" : e.Color == kEmsYellow ? "E" : " ";
    out << fmt("  " + type + "  ", e.DateTime.mid(5, 14), e.Process, e.SystemId, e.MsgNbr, e.Text.left(80));
    ++lines;
    for (int p = 80; p < std::min<int>(int(e.Text.size()), 640); p += 80) {
      const QString piece = e.Text.mid(p, 80).trimmed();
      if (piece.isEmpty()) continue;
      out << QString(5, ' ') + "  " + piece;
      ++lines;
    }
  }
  return out;
}

void TKavoEmsScreen::EM_Button_PrintListClick() {
  QPrinter printer;
  printer.setCopyCount(1);
  printer.setPageOrientation(QPageLayout::Landscape);
  const bool go = AskPrinter ? AskPrinter(printer) : [&] {
    if (QPrinterInfo::availablePrinters().isEmpty()) return false;
    QPrintDialog dialog(&printer, &F);
    return dialog.exec() == QDialog::Accepted;
  }();
  if (!go) return;
  QPainter p;
  if (!p.begin(&printer)) return;
  QFont font(F.Settings.FontPrinter.isEmpty() ? QString("Courier New") : F.Settings.FontPrinter);
  font.setStyleHint(QFont::Monospace);
  font.setPointSize(6);
  p.setFont(font);
  const int step = p.fontMetrics().lineSpacing();
  int y = step;
  bool first = true;
  for (const QString& line : PrintLines()) {
    if (line == "\f") {
      printer.newPage();
      y = step;
      continue;
    }
    if (first && line.isEmpty()) {
      first = false;
      continue;
    }
    first = false;
    p.drawText(0, y, line);
    y += step;
  }
  p.end();
}

TKavoEmsScreen* KavoEmsScreen_Install(TForm_KAVO& form) {
  auto* s = new TKavoEmsScreen(form, &form);
  form.InstallScreen("Ems", s);
  return s;
}
