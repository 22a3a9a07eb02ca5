// The configuration screen's Settings page: its layout, the handlers the
// window's wiring (kavo_config.cpp) does not hold, the threshold pairs, the
// chart colours with their picker. The Define Systems page is in
// kavo_config_systems.cpp.
#include "client/main/kavo_config_screens.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSlider>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "client/main/kavo_config_actions.h"
#include "client/main/kavo_config_parts.h"
#include "client/main/kavo_form.h"
#include "client/net/kavo_lib.h"
#include "client/net/kavo_msgctrl.h"
#include "client/net/kavo_util.h"
#include "client/net/kavo_wire.h"
#include "server/wire/layouts/wire_layouts.h"

using namespace kavo;

// Makes an empty page on the tab sheet and returns it for the caller to fill. The sheet's present
// direct children are only hidden, not deleted, so controls already known by name stay alive and
// can be placed elsewhere. The loop runs before the new page is made, otherwise it would hide that
// page too. A sheet that has a layout keeps it, as a widget can have only one.
QWidget* KavoConfigOwnPage(QWidget* sheet, const QString& name) {
  for (QWidget* w : sheet->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) w->hide();
  auto* p = new QWidget(sheet);
  p->setObjectName(name);
  QLayout* l = sheet->layout();
  if (!l) l = new QVBoxLayout(sheet);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(p);
  p->show();
  return p;
}

namespace {

using namespace kavo_config_parts;

// A list's rule for a typed text: not an item yet, it goes in at position at;
// the list then keeps at most keep items.
void KeepTyped(QComboBox* c, const QString& text, int at, int keep) {
  // The match is exact and case-sensitive, so "Docs" and "docs" count as two items. A null box, an
  // empty text or a known item returns here and leaves the list and the selection as they are.
  if (!c || text.isEmpty() || c->findText(text) >= 0) return;
  // The insertion comes before the cut, and the cut takes items from the end, so at must be less
  // than keep or the new item itself could be cut again. A position beyond the end of a short list
  // appends.
  c->insertItem(at, text);
  while (c->count() > keep) c->removeItem(c->count() - 1);
  // The index is looked up again because the insertion and the cut have moved the items.
  c->setCurrentIndex(c->findText(text));
}

// The standard colours of the picker (0x00BBGGRR) and their names.
struct PickerColour {
  const char* Name;
  // Red is the low byte and blue the high one: Maroon is 0x000080 and Navy is 0x800000.
  int Value;
};
// The order here is the order in the drop-down list, at indexes 0 to 15. The constructor adds the
// custom entry after them at index 16, and SetCustom and PickColor rely on that entry being the
// last.
const PickerColour kPickerColours[] = {
    {"Black", 0x000000},  {"Maroon", 0x000080}, {"Green", 0x008000}, {"Olive", 0x008080},   {"Navy", 0x800000},
    {"Purple", 0x800080}, {"Teal", 0x808000},   {"Gray", 0x808080},  {"Silver", 0xC0C0C0},  {"Red", 0x0000FF},
    {"Lime", 0x00FF00},   {"Yellow", 0x00FFFF}, {"Blue", 0xFF0000},  {"Fuchsia", 0xFF00FF}, {"Aqua", 0xFFFF00},
    {"White", 0xFFFFFF},
};

QIcon Swatch(int colour) {
  QPixmap pm(14, 14);
  // The conversion is needed because Qt's own packed colours hold blue in the low byte, so the raw
  // number would show red and blue swapped.
  pm.fill(UT_ColorToQColor(TColor(colour)));
  return QIcon(pm);
}

}  // namespace

// ------------------------------------------------------------ colour picker

TKavoColorComboBox::TKavoColorComboBox(QWidget* parent) : QComboBox(parent) {
  // The colour travels as the item's data; the name and the icon are for display only.
  for (const PickerColour& c : kPickerColours) addItem(Swatch(c.Value), c.Name, c.Value);
  addItem("Custom", 0);  // the custom colour, the last item
  // Connected after the list is filled, because the first item added to an empty list moves the
  // current index to 0. From here each change of index emits ColorPicked, except while quiet_ is
  // set or when the index goes to -1.
  connect(this, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (!quiet_ && i >= 0) emit ColorPicked(itemData(i).toInt());
  });
}

// With nothing selected the answer is 0, the same value as Black.
int TKavoColorComboBox::SelectedColor() const { return currentIndex() >= 0 ? itemData(currentIndex()).toInt() : 0; }

// Rewrites the last entry in place. The current index does not move, so no ColorPicked comes from
// here.
void TKavoColorComboBox::SetCustom(int colour) {
  const int last = count() - 1;
  setItemData(last, colour);
  setItemIcon(last, Swatch(colour));
  // The name is in the form #rrggbb, so 0x0000FF reads "Custom #ff0000".
  setItemText(last, "Custom " + UT_ColorToQColor(TColor(colour)).name());
}

// Shows a colour without reporting it as a choice. The custom entry takes the colour first, so the
// search finds it there at the latest, but findData gives the first match and a standard colour
// wins: 0x000080 selects Maroon at index 1, while 0x123456 selects the custom entry at index 16.
void TKavoColorComboBox::SetColor(int colour) {
  quiet_ = true;
  SetCustom(colour);
  int i = findData(colour);
  setCurrentIndex(i >= 0 ? i : count() - 1);
  quiet_ = false;
}

// Works like a choice by the user and emits ColorPicked once. Unlike SetColor it searches the
// standard colours alone and leaves the custom entry as it was when one of them matches.
void TKavoColorComboBox::PickColor(int colour) {
  int i = -1;
  // The bound count() - 1 leaves out the custom entry, whose old value could otherwise match.
  for (int k = 0; k < count() - 1 && i < 0; ++k)
    if (itemData(k).toInt() == colour) i = k;
  quiet_ = true;
  if (i < 0) {
    SetCustom(colour);
    i = count() - 1;
  }
  // A choice of the colour already shown still counts as a choice.
  setCurrentIndex(-1);
  // quiet_ must be off before the last step: the move to -1 stays silent, and the move from -1 to
  // i is a real change of index and emits the signal, even when i was selected before.
  quiet_ = false;
  setCurrentIndex(i);
}

// ------------------------------------------------------------ Settings page

TKavoConfigSettingsScreen::TKavoConfigSettingsScreen(TForm_KAVO& f) : f_(f) {}

// Takes the tab control and its sheets from the window, fills the sheets, then wires them. If one
// of the four is absent, nothing is built or connected and the control pointers stay null, which
// is why the other methods test them.
void TKavoConfigSettingsScreen::Create(QWidget*) {
  Config_PageControl_Settings = f_.C<QTabWidget>("Config_PageControl_Settings");
  Config_TabSheet_Settings_System = f_.C("Config_TabSheet_Settings_System");
  Config_TabSheet_Settings_Single = f_.C("Config_TabSheet_Settings_Single");
  Config_TabSheet_Settings_Misc = f_.C("Config_TabSheet_Settings_Misc");
  if (!Config_PageControl_Settings || !Config_TabSheet_Settings_System || !Config_TabSheet_Settings_Single ||
      !Config_TabSheet_Settings_Misc)
    return;
  BuildSystemWide(KavoConfigOwnPage(Config_TabSheet_Settings_System, "C_Page_SystemWide"));
  BuildSingleScreen(KavoConfigOwnPage(Config_TabSheet_Settings_Single, "C_Page_SingleScreen"));
  BuildMisc(KavoConfigOwnPage(Config_TabSheet_Settings_Misc, "C_Page_Misc"));
  // "Save Configuration" beside the inner tabs, for the three settings tabs.
  C_Button_Save = f_.C<QPushButton>("C_Button_Save");
  if (C_Button_Save) {
    C_Button_Save->setParent(Config_PageControl_Settings);
    Config_PageControl_Settings->setCornerWidget(C_Button_Save, Qt::TopRightCorner);
    C_Button_Save->show();
  }
  // Enter applies the same rule, but it runs when the page is entered; this connection covers a
  // change of the inner tab while the page is open.
  connect(Config_PageControl_Settings, &QTabWidget::currentChanged, this, [this] {
    if (C_Button_Save)
      C_Button_Save->setVisible(Config_PageControl_Settings->currentWidget() &&
                                Config_PageControl_Settings->currentWidget()->objectName() !=
                                    "Config_TabSheet_Settings_Actions");
  });
  // Must follow the three builders, as it finds the spin boxes by name and skips those it does not
  // find. The defaults set while building therefore do not pass through ThresholdChanged.
  WireThresholds();
  // The alarms flag can change with each new system information, so the group is set again every
  // time; the direct call after this sets it for the state at creation.
  connect(&f_.Session(), &TKavoSession::SystemInfoReceived, this, [this] { Show_AlarmAction(); });
  Show_AlarmAction();
}

void TKavoConfigSettingsScreen::BuildSystemWide(QWidget* page) {
  const std::pair<const char*, const char*> boxes[] = {
      {"C_CheckBox_ScreenSaver", "Disable ScreenSaver when running"},
      {"C_CheckBox_Hints", "Hide Hint Display"},
      {"C_CheckBox_AutoLogon", "Auto Logon when System changes"},
      {"C_CheckBox_DisableConfirm", "Disable all Action Confirmations"},
      {"C_CheckBox_PageHelp", "Click \"?\" to display Page Help"},
      {"C_CheckBox_NonRated", "Non-Rated as Default"},
      {"C_CheckBox_AutoUpdate", "Restart AutoUpdate on ReConnection"},
  };
  int y = 6;
  for (const auto& b : boxes) {
    Place<QCheckBox>(f_, b.first, page, 6, y, 250, 20, b.second);
    // Seven boxes from 6 in steps of 21 leave y at 153, which puts Tab Style at 157 and Date
    // Selection at 247. A box added to the table moves both groups down with it.
    y += 21;
  }
  QGroupBox* tabs = Group(page, "Tab Style", 6, y + 4, 250, 84);
  Place<QRadioButton>(f_, "C_RadioButton_Buttons", tabs, 10, 18, 220, 20, "Button-style");
  Place<QRadioButton>(f_, "C_RadioButton_Tabs", tabs, 10, 38, 220, 20, "Tab-style");
  Place<QRadioButton>(f_, "C_RadioButton_FlatTab", tabs, 10, 58, 220, 20, "Flat-style");
  QGroupBox* dates = Group(page, "Date Selection", 6, y + 94, 250, 64);
  Place<QRadioButton>(f_, "C_RadioButton_Calendar", dates, 10, 18, 220, 20, "Calendar");
  Place<QRadioButton>(f_, "C_RadioButton_DateRoll", dates, 10, 38, 220, 20, "Roll up/down");

  struct Spin {
    const char* Name;
    const char* Caption;
    int Min, Max;
  };
  const Spin spins[] = {{"C_RzSpinEdit_Rate", "Screen Refresh Rate", 1, 3600},
                        {"C_RzSpinEdit_AutoUpdate", "AutoUpdate Refresh Rate", 1, 3600},
                        {"C_RzSpinEdit_SocketTimer", "Connection Timeout Value", 1, 3600},
                        {"C_RzSpinEdit_DropDown", "DropDown Items Count", 0, 99}};
  y = 6;
  for (const Spin& s : spins) {
    Caption(page, s.Caption, 266, y, 170);
    // Only the range is set here, no default. A value outside the range is pulled to the nearer
    // end by setRange.
    if (auto* sp = Place<QSpinBox>(f_, s.Name, page, 440, y, 64, 20)) sp->setRange(s.Min, s.Max);
    y += 24;
  }
  Caption(page, "Special String Export Character", 266, y + 4, 240);
  C_RzComboBox_ExportChar = Place<QComboBox>(f_, "C_RzComboBox_ExportChar", page, 266, y + 26, 238, 22);
  C_RzGroupBox_AlarmAction = Place<QGroupBox>(f_, "C_RzGroupBox_AlarmAction", page, 266, y + 60, 238, 56,
                                              "Alarm causes what action");
  if (C_RzGroupBox_AlarmAction) {
    C_RzComboBox_AlarmAction =
        Place<QComboBox>(f_, "C_RzComboBox_AlarmAction", C_RzGroupBox_AlarmAction, 10, 22, 218, 22);
    if (C_RzComboBox_AlarmAction) {
      // Emptying and refilling the list moves the current index. With the signals blocked,
      // handlers already connected do not take that for a choice.
      QSignalBlocker block(C_RzComboBox_AlarmAction);
      C_RzComboBox_AlarmAction->clear();
      C_RzComboBox_AlarmAction->addItems(
          {"Do Nothing", "Display Screen and Icons", "Flash Screen and Icons", "Jump to Alarm Screen"});
      C_RzComboBox_AlarmAction->setEditable(false);
      // The setting is the item's index, 0 for "Do Nothing" up to 3 for "Jump to Alarm Screen", so
      // the order of the items must not change.
      C_RzComboBox_AlarmAction->setCurrentIndex(f_.Settings.AlarmAction);
    }
  }

  // Color Triggers: one group per threshold, the yellow value before the red.
  C_RzGroupBox_Triggers = Place<QGroupBox>(f_, "C_RzGroupBox_Triggers", page, 514, 4, 254, 372, "Color Triggers",
                                           "Color Triggers to changer colors at certain values");
  if (!C_RzGroupBox_Triggers) return;
  struct Trigger {
    const char* Caption;
    const char* Yellow;  // or the single value
    int YMin, YMax, YDef;
    const char* Red;     // nullptr for a single value
    int RMin, RMax, RDef;
  };
  // The yellow and red ranges overlap on purpose of the table's numbers, for example 0 to 89
  // against 81 to 100 for CPU Graphs. They are only the starting bounds; WireThresholds moves them
  // as the values change.
  const Trigger triggers[] = {
      {"CPU Graphs", "C_RzSpinEdit_Cpu_Yellow", 0, 89, 80, "C_RzSpinEdit_Cpu_Red", 81, 100, 90},
      {"TMF Audit Trail Full", "C_RzSpinEdit_TMF_Yellow", 0, 89, 70, "C_RzSpinEdit_TMF_Red", 81, 100, 90},
      {"Volume Full", "C_RzSpinEdit_VolFullYellow", 0, 89, 80, "C_RzSpinEdit_VolFullRED", 1, 100, 90},
      {"File Full", "C_RzSpinEdit_FileFullYellow", 0, 89, 80, "C_RzSpinEdit_FileFullRED", 1, 100, 90},
      {"Virtual Mem In-Use", "C_RzSpinEdit_VMemYellow", 0, 89, 80, "C_RzSpinEdit_VMemRed", 1, 100, 90},
      {"CPU Queue", "C_RzSpinEdit_CpuQ", 1, 99, 3, nullptr, 0, 0, 0},
      {"Pressure", "C_RzSpinEdit_MemQ", 1, 7, 1, nullptr, 0, 0, 0},
      {"Disk I/Os", "C_RzSpinEdit_DiskQ", 1, 999, 100, nullptr, 0, 0, 0},
  };
  y = 18;
  for (const Trigger& t : triggers) {
    QGroupBox* g = Group(C_RzGroupBox_Triggers, t.Caption, 8, y, 238, 42);
    auto spin = [&](const char* name, const QString& cap, int x, int lo, int hi, int def) {
      Caption(g, cap, x, 16, 44);
      if (auto* s = Place<QSpinBox>(f_, name, g, x + 46, 16, 62, 20)) {
        // Both setRange and setValue can change the value, and the block keeps these changes from
        // handlers already connected. The range comes first, since setValue clamps to the range in
        // force.
        QSignalBlocker block(s);
        s->setRange(lo, hi);
        s->setValue(def);
      }
    };
    if (t.Red) {
      spin(t.Yellow, "Yellow", 6, t.YMin, t.YMax, t.YDef);
      spin(t.Red, "Red", 122, t.RMin, t.RMax, t.RDef);
    } else {
      spin(t.Yellow, "Value", 6, t.YMin, t.YMax, t.YDef);
    }
    // Eight groups of height 42 in steps of 44 from 18 end at 368, just inside the box's height of
    // 372. A ninth would need a higher box.
    y += 44;
  }
}

void TKavoConfigSettingsScreen::BuildSingleScreen(QWidget* page) {
  struct Box {
    const char* Name;
    const char* Caption;
  };
  struct G {
    const char* Title;
    int X, Y, W;
    std::vector<Box> Boxes;
  };
  // The positions are fixed, while a group's height follows its number of boxes. Processes has
  // four boxes and a height of 24 + 4 * 22 = 112, so it runs from 76 to 188 and the next group
  // starts at 190. A box added here means moving the groups below it by hand.
  const G groups[] = {
      {"Overview", 6, 4, 250, {{"C_CheckBox_Smooth", "Smoothing Activated"},
                                {"C_CheckBox_SmallChart", "Display CPU Busy Chart in title box"}}},
      {"Processes", 6, 76, 250, {{"C_CheckBox_ProcessHint", "Display Process Detail Hint"},
                                 {"C_CheckBox_SimpleView", "Simple View"},
                                 {"C_CheckBox_AllRecs", "Display All records"},
                                 {"C_CheckBox_ContinueErrs", "Continue on Errors"}}},
      {"Processes: Last Start/Stop", 6, 190, 250, {{"C_CheckBox_LPSplit", "Split screen Horizontally"}}},
      {"History: Last Start/Stop", 6, 240, 250, {{"C_CheckBox_HSSplit", "Split screen Horizontally"}}},
      {"History", 6, 290, 250, {{"C_CheckBox_HistoryScroll", "Reversed Scrolling"}}},
      {"EMS", 266, 4, 250, {{"C_CheckBox_AutoEMS", "EMS Auto-Request at startup"},
                            {"C_CheckBox_EMSColors", "Color High-Lites"},
                            {"C_CheckBox_EMSSingle", "Single Line Display"}}},
      {"Systems", 266, 126, 250, {{"C_CheckBox_Systems", "Simultaneous update requests"}}},
      {"Optional Screens", 266, 176, 250, {{"C_CheckBox_OSS", "SubSystems OSS Screens"},
                                           {"C_CheckBox_VadAru", "Greymarsh Systems VadAru"}}},
      {"VT100", 266, 248, 250, {{"C_CheckBox_VT100", "Disconnect VT100 when system changes"}}},
      {"Expand", 526, 4, 240, {{"C_CheckBox_ConnectedOnly", "Show only Connected Systems"}}},
      {"File View", 526, 54, 240, {{"C_CheckBox_FileViewMulti", "Allow Multi-Byte Character Sets"}}},
  };
  for (const G& g : groups) {
    // EMS gets 26 more for the row of its spin box: 24 + 66 + 26 = 116. The title is compared
    // through QString, because == on two char pointers compares addresses and not texts.
    QGroupBox* box = Group(page, g.Title, g.X, g.Y, g.W, 24 + int(g.Boxes.size()) * 22 + (g.Title == QString("EMS") ? 26 : 0));
    int y = 18;
    for (const Box& b : g.Boxes) {
      Place<QCheckBox>(f_, b.Name, box, 10, y, g.W - 20, 20, b.Caption);
      y += 22;
    }
    if (g.Title == QString("EMS")) {
      // After the three check boxes y stands at 18 + 3 * 22 = 84, the row kept free by the extra
      // height.
      Caption(box, "EMS Messages kept", 10, y, 130);
      if (auto* s = Place<QSpinBox>(f_, "C_RzSpinEdit_EMSCount", box, 146, y, 70, 20, QString(),
                                    "Number of EMS Messages to keep in memory = 100 - 5000"))
        s->setRange(100, 5000);
    }
  }
}

void TKavoConfigSettingsScreen::BuildMisc(QWidget* page) {
  QGroupBox* font = Place<QGroupBox>(f_, "C_RzGroupBox_Font", page, 6, 4, 250, 128, "Screen Font");
  if (font) {
    C_dxfFontNameComboBox = Place<QComboBox>(f_, "C_dxfFontNameComboBox", font, 10, 20, 140, 22, QString(),
                                             "Select Font Wanted");
    Place<QPushButton>(f_, "C_Button_Font", font, 156, 20, 86, 22, "Default Font");
    Caption(font, "smaller    Font Size     larger", 10, 48, 230);
    C_RzTrackBar_FontSize = Place<QSlider>(f_, "C_RzTrackBar_FontSize", font, 10, 68, 140, 24);
    Place<QPushButton>(f_, "C_Button_FontSize", font, 156, 68, 86, 22, "Default Size");
  }
  QGroupBox* printer = Group(page, "Printer Font Selection", 6, 138, 250, 52);
  C_dxfFontNameComboBox_Printer = Place<QComboBox>(f_, "C_dxfFontNameComboBox_Printer", printer, 10, 20, 140, 22);
  Place<QPushButton>(f_, "C_Button_PrinterFont", printer, 156, 20, 86, 22, "Default Font");
  QGroupBox* help = Group(page, "Help", 6, 196, 250, 150);
  Place<QRadioButton>(f_, "C_RzRadioButton_HTML", help, 10, 18, 230, 20, "HTML Help");
  Place<QRadioButton>(f_, "C_RzRadioButton_Flash", help, 10, 38, 230, 20, "Flash Help");
  Place<QRadioButton>(f_, "C_RzRadioButton_WinHelp", help, 10, 58, 230, 20, "Windows Help");
  Place<QRadioButton>(f_, "C_RzRadioButton_User", help, 10, 78, 230, 20, "User-Defined Help location");
  C_RzComboBox_UserHelp = Place<QComboBox>(f_, "C_RzComboBox_UserHelp", help, 10, 102, 230, 22);
  if (C_RzComboBox_UserHelp) {
    // NoInsert stops the combo box from adding typed texts by itself; KeepTyped does it with its
    // own position and limit. The box must be editable by now, as lineEdit() is null otherwise.
    // editingFinished comes on Enter and on loss of focus, so a half-typed text is not taken.
    C_RzComboBox_UserHelp->setInsertPolicy(QComboBox::NoInsert);
    connect(C_RzComboBox_UserHelp->lineEdit(), &QLineEdit::editingFinished, this,
            [this] { C_RzComboBox_UserHelpChange(C_RzComboBox_UserHelp->currentText()); });
  }

  QGroupBox* path = Group(page, "KAVO.INI, CALENDAR.KAV, and CUSTERRORS.KAV File path in use", 266, 4, 500, 48);
  C_Panel_Path = Place<QLabel>(f_, "C_Panel_Path", path, 10, 20, 480, 20);
  QGroupBox* exp = Group(page, "Default Export Folder", 266, 56, 500, 48);
  C_Button_Export = Place<QPushButton>(f_, "C_Button_Export", exp, 10, 20, 100, 22, "Set File Path");
  C_Panel_Export = Place<QLabel>(f_, "C_Panel_Export", exp, 116, 20, 374, 20);
  QGroupBox* log = Group(page, "KAVO.LOG Client Crash Log File", 266, 108, 500, 48);
  C_Button_DeleteLog = Place<QPushButton>(f_, "C_Button_DeleteLog", log, 10, 20, 100, 22, "Delete Log File");
  C_Panel_Log = Place<QLabel>(f_, "C_Panel_Log", log, 116, 20, 374, 20);
  if (C_Button_Export) connect(C_Button_Export, &QPushButton::clicked, this, [this] { C_Button_ExportClick(); });
  if (C_Button_DeleteLog)
    connect(C_Button_DeleteLog, &QPushButton::clicked, this, [this] { C_Button_DeleteLogClick(); });

  // The chart colours: sixteen panels, the picker, "Reset Colors".
  C_RzGroupBox_Colors = Place<QGroupBox>(f_, "C_RzGroupBox_Colors", page, 266, 162, 500, 130, "Default CPU Chart Colors");
  if (!C_RzGroupBox_Colors) return;
  for (int i = 0; i < 16; ++i) {
    // Two digits with a leading zero, so 7 gives "C_RzPanel_Color07".
    const QString name = QString("C_RzPanel_Color%1").arg(i, 2, 10, QChar('0'));
    // deleteLater removes the old control only when the event loop runs again, so code still
    // holding it in this pass does not lose it.
    if (QObject* old = f_.FindControl(name)) old->deleteLater();
    auto* b = new QPushButton(QString::number(i), C_RzGroupBox_Colors);
    b->setObjectName(name);
    b->setFlat(true);
    b->setAutoFillBackground(true);
    b->setProperty("Tag", i);
    b->setToolTip("Default Color for CPU " + QString::number(i));
    // Two rows of eight: panel 9 is in column 1 of row 1, at x = 70 and y = 50.
    b->setGeometry(10 + (i % 8) * 60, 20 + (i / 8) * 30, 56, 26);
    f_.RegisterControl(b);
    C_RzPanel_Color[size_t(i)] = b;
    connect(b, &QPushButton::clicked, this, [this, i] { C_RzPanel_ColorClick(i); });
  }
  if (QObject* old = f_.FindControl("C_RzColorComboBoxColor")) old->deleteLater();
  C_RzColorComboBoxColor = new TKavoColorComboBox(C_RzGroupBox_Colors);
  C_RzColorComboBoxColor->setObjectName("C_RzColorComboBoxColor");
  C_RzColorComboBoxColor->setToolTip("Color Picker");
  C_RzColorComboBoxColor->setGeometry(10, 90, 200, 24);
  // Stays hidden until a click on a panel has told it, through its Tag, which CPU it serves.
  C_RzColorComboBoxColor->hide();
  f_.RegisterControl(C_RzColorComboBoxColor);
  connect(C_RzColorComboBoxColor, &TKavoColorComboBox::ColorPicked, this,
          [this](int c) { C_RzColorComboBoxColorChange(c); });
  C_Button_ColorReset = Place<QPushButton>(f_, "C_Button_ColorReset", C_RzGroupBox_Colors, 380, 90, 110, 24,
                                           "Reset Colors", "Reset colors to default settings");
  if (C_Button_ColorReset)
    connect(C_Button_ColorReset, &QPushButton::clicked, this, [this] { C_Button_ColorResetClick(); });
  // Done once all sixteen panels are registered, through the same call that a pick and a reset
  // use.
  for (int i = 0; i < 16; ++i) f_.UT_Set_ChartColor(i, f_.G_Color_Table[size_t(i)]);
}

// Keeps each yellow value at least one below its red value. A change of one either corrects itself
// or moves the bound of the other, so after the first change the bounds follow the partner's value
// and no longer the table: yellow set to 50 lets red go down to 51.
void TKavoConfigSettingsScreen::WireThresholds() {
  for (const KavoThresholdPair& p : kKavoThresholdPairs) {
    auto* y = f_.C<QSpinBox>(p.Yellow);
    auto* r = f_.C<QSpinBox>(p.Red);
    if (!y || !r) continue;
    connect(r, &QSpinBox::valueChanged, this, [this, y, r](int v) {
      // With yellow at 80, a Volume Full red of 50 is less than 81, so red is set to 81. That
      // change runs this handler again with 81, which sets yellow's maximum to 80. Returning here
      // keeps the settings from being stored for the refused value.
      if (v < y->value() + 1) {
        r->setValue(y->value() + 1);
        return;  // the change to yellow + 1 comes back here
      }
      // Yellow is at most v - 1 at this point, so the new maximum does not alter its value and
      // yellow's handler does not run.
      y->setMaximum(v - 1);
      ThresholdChanged(r);
    });
    connect(y, &QSpinBox::valueChanged, this, [this, y, r](int v) {
      // The mirror case: with red at 90, yellow can reach 89 at most, and a higher value is set
      // back to 89.
      if (v > r->value() - 1) {
        y->setValue(r->value() - 1);
        return;
      }
      r->setMinimum(v + 1);
      ThresholdChanged(y);
    });
  }
  // These three have no partner, so their own ranges are the only limit.
  for (const char* n : {"C_RzSpinEdit_CpuQ", "C_RzSpinEdit_MemQ", "C_RzSpinEdit_DiskQ"})
    if (auto* s = f_.C<QSpinBox>(n)) connect(s, &QSpinBox::valueChanged, this, [this, s] { ThresholdChanged(s); });
}

// The spin box is not looked at; a change of any threshold runs the same Settings_FromControls.
void TKavoConfigSettingsScreen::ThresholdChanged(QSpinBox*) { f_.Settings_FromControls(); }

void TKavoConfigSettingsScreen::Show_AlarmAction() {
  if (C_RzGroupBox_AlarmAction) C_RzGroupBox_AlarmAction->setVisible(f_.Session().SystemInfo().AlarmsFlag);
}

void TKavoConfigSettingsScreen::Enter(int) {
  if (TKavoConfigActions* a = TKavoConfigActions::Of(f_)) a->UT_CheckForHelp();
  // The Save button belongs to the settings tabs, not to the actions tab;
  // entering the actions tab empties its export panels.
  QTabWidget* t = Config_PageControl_Settings;
  const bool actions = t && t->currentWidget() && t->currentWidget()->objectName() == "Config_TabSheet_Settings_Actions";
  if (C_Button_Save) C_Button_Save->setVisible(!actions);
  if (TKavoConfigActions* a = TKavoConfigActions::Of(f_); a && actions)
    for (QLabel* p : {a->C_Panel_ExportStatus1, a->C_Panel_ExportStatus2})
      if (p) p->clear();
}

void TKavoConfigSettingsScreen::C_Button_ExportClick() {
  const QString title = "Select Default Export Folder";
  const QString start = f_.G_Data_Dir;
  QString folder;
  // When ChooseFolder is set it takes the place of the dialog. Either way an empty folder means
  // nothing was chosen, and the export path stays as it is.
  if (f_.ChooseFolder) {
    folder = f_.ChooseFolder(title, start);
  } else {
    QFileDialog d(&f_, title, start);
    d.setFileMode(QFileDialog::Directory);
    d.setOption(QFileDialog::ShowDirsOnly);
    d.setSidebarUrls({QUrl::fromLocalFile(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation))});
    if (d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty()) folder = d.selectedFiles().first();
  }
  if (!folder.isEmpty()) f_.Set_Export_Path(folder);
}

void TKavoConfigSettingsScreen::C_Button_DeleteLogClick() {
  // Only the crash log the client writes, whatever the panel shows.
  const QString log = f_.CrashLogPath();
  if (!log.isEmpty() && QFile::exists(log)) QFile::remove(log);
}

void TKavoConfigSettingsScreen::C_RzComboBox_UserHelpChange(const QString& text) {
  // Position 1 with a limit of 2 keeps the first item and replaces the second: from A and B, a
  // typed C gives A, C, B and then A, C, with C selected.
  KeepTyped(C_RzComboBox_UserHelp, text, 1, 2);
}

void TKavoConfigSettingsScreen::C_RzPanel_ColorClick(int cpu) {
  if (!C_RzColorComboBoxColor || cpu < 0 || cpu > 15) return;
  // SetColor emits no ColorPicked, so it does no harm that Tag still names the panel clicked
  // before. Tag must be set before the user can choose.
  C_RzColorComboBoxColor->SetColor(f_.G_Color_Table[size_t(cpu)]);
  C_RzColorComboBoxColor->setProperty("Tag", cpu);
  C_RzColorComboBoxColor->show();
  C_RzColorComboBoxColor->raise();
}

void TKavoConfigSettingsScreen::C_RzColorComboBoxColorChange(int colour) {
  if (!C_RzColorComboBoxColor) return;
  C_RzColorComboBoxColor->hide();
  // Tag is the CPU set by the last click on a panel. If none was clicked, the property is unset
  // and reads as 0, so a colour set through PickColor goes to CPU 0.
  f_.UT_Set_ChartColor(C_RzColorComboBoxColor->property("Tag").toInt(), colour);
}

void TKavoConfigSettingsScreen::C_Button_ColorResetClick() {
  // The picker would otherwise go on showing a colour that the reset has just replaced.
  if (C_RzColorComboBoxColor) C_RzColorComboBoxColor->hide();
  const auto& d = TForm_KAVO::DefaultChartColors();
  for (int i = 0; i < 16; ++i) f_.UT_Set_ChartColor(i, d[size_t(i)]);
}
