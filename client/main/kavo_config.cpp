// The configuration screen's settings: what each control changes at once,
// "Save Configuration", the screen font and its size step, hints, the screen
// saver switch, and the start-with-the-desktop entries.
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QComboBox>
#include <QFrame>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabBar>
#include <QTableWidget>
#include <QToolTip>
#include <QTreeWidget>

#include "client/grid/kavo_frame.h"
#include "client/main/kavo_config_screens.h"
#include "client/main/kavo_crash.h"
#include "client/main/kavo_errors.h"
#include "client/main/kavo_form.h"
#include "client/main/kavo_tools.h"
#include "client/main/kavo_trace_page.h"
#include "client/main/kavo_config_status.h"
#include "client/main/kavo_automation.h"
#include "client/main/kavo_config_actions.h"
#include "client/main/kavo_debug_panel.h"
#include "client/net/kavo_lib.h"
#include "client/net/kavo_util.h"
#include "client/platform/kavo_desktop.h"
#include "client/platform/kavo_registry.h"
#include "client/platform/kavo_screensaver.h"

namespace {
// An object without a "Tag" property reads as 0, so none of its bits are set. The font routines
// use bit 16 to leave a control's font alone and bit 17 to keep a grid's column widths; a Tag of
// 65536 sets bit 16 only.
bool TagBit(const QObject* o, int bit) { return (o->property("Tag").toInt() >> bit) & 1; }
}  // namespace

// ---- Screen saver ---------------------------------------------------------

void TForm_KAVO::UT_ScreenSaver(bool off) {
  // On Linux the switch is a request to the session's screen saver service
  // that lasts while the client runs; without the service it does nothing.
  KavoScreenSaver().SetDisabled(off);
}

// ---- Hints ----------------------------------------------------------------

void TForm_KAVO::SetHintsShown(bool shown) {
  Settings.HintsShown = shown;
  qApp->setProperty("kavoHintsShown", shown);
}

// ---- Fonts ----------------------------------------------------------------

namespace {

template <class T>
bool Is(const QWidget* w) {
  return qobject_cast<const T*>(w) != nullptr;
}
bool IsTabSheet(const QWidget* w) {
  // QTabWidget keeps its pages in a QStackedWidget of its own, so the tab widget is the page's
  // grandparent, not its parent.
  const QWidget* stack = w->parentWidget();
  return stack && qobject_cast<const QStackedWidget*>(stack) && Is<QTabWidget>(stack->parentWidget());
}
// The exact class is compared because QLabel, the item views and other widgets derive from QFrame;
// a cast would take them for panels too.
bool IsPanel(const QWidget* w) { return w->metaObject() == &QFrame::staticMetaObject; }

// The classes the font routines reach, tested in this order (the first that
// matches decides), each with the Qt widget that stands for it.
struct FontClass {
  const char* Class;
  bool (*Matches)(const QWidget*);
};
const FontClass kFontClasses[] = {
    {"TBitBtn TRzBitBtn TButton TRzButton", Is<QPushButton>},
    {"TCheckBox TRzCheckBox", Is<QCheckBox>},
    {"TComboBox TRzComboBox", Is<QComboBox>},
    {"TDateTimePicker", Is<QDateTimeEdit>},
    {"TEdit TRzEdit TRzNumericEdit", Is<QLineEdit>},
    {"TGroupBox TRzGroupBox", Is<QGroupBox>},
    {"TGauge", Is<QProgressBar>},
    {"TLabel TRzLabel", Is<QLabel>},
    {"TRzCheckList TListBox TRzListBox", Is<QListWidget>},
    {"TMemo", Is<QPlainTextEdit>},
    {"TPageControl TdxPageControl", Is<QTabWidget>},
    {"TPanel TRzPanel", IsPanel},
    {"TRadioButton TRzRadioButton", Is<QRadioButton>},
    {"TSpeedButton", Is<QToolButton>},
    {"TRzSpinEdit", Is<QSpinBox>},
    {"TTabControl", Is<QTabBar>},
    {"TTabSheet", IsTabSheet},
    {"TRzTreeView", Is<QTreeWidget>},
    {"TStringAlignGrid", Is<QTableWidget>},
};

}  // namespace

// Returns the first name of the matching row, "TBitBtn" for a push button for instance. An empty
// result means that no row matches, and FontTargets then leaves the widget out.
QString TForm_KAVO::FontClassOf(const QWidget* w) {
  for (const FontClass& c : kFontClasses)
    if (c.Matches(w)) return QString(c.Class).section(' ', 0, 0);
  return QString();
}

QList<QWidget*> TForm_KAVO::FontTargets() const {
  // Every control of the main window and of its page frames, in creation order.
  QList<QWidget*> out;
  // The search goes through all levels, so it also finds the widgets that Qt builds inside others,
  // such as the line edit of a spin box.
  for (QWidget* w : findChildren<QWidget*>()) {
    if (TagBit(w, 16)) {
      // Its own font, so that a change of its parent's font does not reach it.
      QFont f = w->font();
      // Setting a value to what it already is marks it as set in this font, and Qt passes down
      // only what a child has not set itself.
      f.setFamily(f.family());
      // pointSize() is -1 for a font sized in pixels, and setPointSize does not accept that. The
      // same test guards the other size changes below.
      if (f.pointSize() > 0) f.setPointSize(f.pointSize());
      w->setFont(f);
      continue;
    }
    // The grid frames are reached through their own routine.
    bool inFrame = false;
    // Walks up all the parents, since a control can sit several levels deep in a frame. The frame
    // itself is kept out by the separate cast on the next line.
    for (QWidget* p = w->parentWidget(); p && !inFrame; p = p->parentWidget()) inFrame = dynamic_cast<TFrKavoGrid*>(p);
    if (!inFrame && !dynamic_cast<TFrKavoGrid*>(w) && !FontClassOf(w).isEmpty()) out << w;
  }
  return out;
}

// The grid frames of the pages (the kind engine's), as the font routines reach them.
void TForm_KAVO::ChangeGridFrameFonts(const std::function<void(QFont&)>& change) {
  // The caller's function is applied to the cell font, the fixed cells' font and the frame's other
  // controls, so one routine serves both the family and the size change. Objects in grids_ that
  // are not a TFrKavoGrid are skipped.
  for (QObject* o : grids_)
    if (auto* fr = dynamic_cast<TFrKavoGrid*>(o)) {
      if (TagBit(fr, 16)) continue;
      TKavoGrid* g = fr->Grid;
      change(g->GridFont().font);
      change(g->FixedFont().font);
      // The widget takes the cell font only after it was changed, and the columns and rows are
      // adjusted after that, so that they go by the new fonts.
      g->setFont(g->GridFont().font);
      fr->ChangeControlFonts(change);
      if (!TagBit(g, 17)) g->AdjustColWidths();
      g->AdjustRowHeights();
      g->viewport()->update();
    }
}

// Puts Settings.Font on every control that FontTargets returns, on table items and on the grid
// frames, and keeps the sizes. The layout calls come last because they have to work with the final
// fonts. Settings.Font must be set before the call.
void TForm_KAVO::Change_Font() {
  if (auto* c = C_dxfFontNameComboBox) {
    // The name is only shown here; the blocker keeps the box from reporting it as a change.
    QSignalBlocker b(c);
    c->setEditText(Settings.Font);
  }
  // The new fonts are worked out first, then set, so that a control does
  // not also take the change its parent passes down.
  QList<QWidget*> targets = FontTargets();
  QList<QFont> fonts;
  for (QWidget* w : targets) {
    QFont f = w->font();
    f.setFamily(Settings.Font);
    if (f.pointSize() > 0) f.setPointSize(f.pointSize());
    fonts << f;
  }
  for (int i = 0; i < targets.size(); ++i) {
    QWidget* w = targets[i];
    w->setFont(fonts[i]);
    if (auto* g = qobject_cast<QTableWidget*>(w)) {
      // Items can carry a font of their own, which the table's setFont does not replace, so each
      // one is changed by itself. item() is null for a cell that was never filled.
      for (int r = 0; r < g->rowCount(); ++r)
        for (int c = 0; c < g->columnCount(); ++c)
          if (QTableWidgetItem* it = g->item(r, c)) {
            QFont cf = it->font();
            cf.setFamily(Settings.Font);
            it->setFont(cf);
          }
      if (!TagBit(g, 17)) g->resizeColumnsToContents();
    }
  }
  // The loop above has just given these two buttons the chosen family as well. They are set back
  // to Verdana here, whatever the font is, so this has to come after the loop.
  for (QPushButton* b : {C_Button_Font, C_Button_PrinterFont})
    if (b) {
      QFont f = b->font();
      f.setFamily("Verdana");
      b->setFont(f);
    }
  ChangeGridFrameFonts([this](QFont& f) { f.setFamily(Settings.Font); });
  LayoutTop();
  UT_Set_Tabsheet_Size();
  UT_Set_SystemName_Size();
}

// Moves all sizes by the difference between the new position and the last one. From 0 to 2 the
// step is 2 and a 10 point font becomes 12; back to 0 the step is -2 and it is 10 again. The last
// position is therefore part of the result, and sizes must not be changed by this step anywhere
// else without updating it.
void TForm_KAVO::Change_FontSize(int position) {
  // A jump straight from Small to Large (or back) applies the whole difference.
  int step = position - font_size_prev_;
  font_size_prev_ = position;
  if (step == 0) return;
  QList<QWidget*> targets = FontTargets();
  QList<QFont> fonts;
  for (QWidget* w : targets) {
    QFont f = w->font();
    // The family is set to itself so that it counts as the control's own and does not follow a
    // parent's.
    f.setFamily(f.family());
    // The size does not go below 1, because setPointSize rejects zero and negative sizes. With a
    // step of -2, a 2 point font becomes 1, not 0.
    if (f.pointSize() > 0) f.setPointSize(std::max(1, f.pointSize() + step));
    fonts << f;
  }
  for (int i = 0; i < targets.size(); ++i) {
    QWidget* w = targets[i];
    w->setFont(fonts[i]);
    if (auto* g = qobject_cast<QTableWidget*>(w)) {
      for (int r = 0; r < g->rowCount(); ++r)
        for (int c = 0; c < g->columnCount(); ++c)
          if (QTableWidgetItem* it = g->item(r, c)) {
            QFont cf = it->font();
            if (cf.pointSize() > 0) cf.setPointSize(std::max(1, cf.pointSize() + step));
            it->setFont(cf);
          }
      if (!TagBit(g, 17)) g->resizeColumnsToContents();
    }
  }
  // The step is captured by value; the grid frames get the same difference and the same lower
  // limit as the plain controls.
  ChangeGridFrameFonts([step](QFont& f) {
    if (f.pointSize() > 0) f.setPointSize(std::max(1, f.pointSize() + step));
  });
  LayoutTop();
  UT_Set_Tabsheet_Size();
  UT_Set_SystemName_Size();
}

// ---- Immediate effects of the settings controls -----------------------------

void TForm_KAVO::WireConfigHandlers() {
  // Connects a box by its name and skips a name that is not found. toggled is also sent when the
  // program changes the box, so setting a box from code has the same effect as a click, but a box
  // set to the state it already has sends nothing.
  auto onCheck = [this](const char* name, std::function<void(bool)> fn) {
    if (auto* b = C<QCheckBox>(name)) connect(b, &QCheckBox::toggled, this, [fn](bool on) { fn(on); });
  };
  // Makes a handler that passes a box's state on to the boxes named, which then run their own
  // handlers if their state changes.
  auto copyTo = [this](const QStringList& targets) {
    return [this, targets](bool on) {
      for (const QString& t : targets)
        if (auto* b = C<QAbstractButton>(t)) b->setChecked(on);
    };
  };
  onCheck("C_CheckBox_ScreenSaver", [this](bool on) { UT_ScreenSaver(on); });
  // The box stands for "no hints", so its state is turned round; the confirmation box and the
  // Rated boxes below are reversed in the same way.
  onCheck("C_CheckBox_Hints", [this](bool on) { SetHintsShown(!on); });
  onCheck("C_CheckBox_AutoLogon", [this](bool on) { Settings.AutoLogon = on; });
  onCheck("C_CheckBox_DisableConfirm", [this](bool on) { Settings.ConfirmWanted = !on; });
  onCheck("C_CheckBox_NonRated", [this](bool on) {
    Settings.NonRated = on;
    for (const char* n : {"DE_CheckBox_Rated", "DF_CheckBox_Rated", "DO_CheckBox_Rated", "FE_CheckBox_Rated",
                          "HC_CheckBox_Rated", "HD_CheckBox_Rated", "HP_CheckBox_Rated", "HOC_CheckBox_Rated",
                          "HON_CheckBox_Rated", "MP_RzCheckBox_Rated", "PE_RzCheckBox_Rated", "OC_CheckBox_Rated",
                          "ON_CheckBox_Rated"})
      if (auto* b = C<QAbstractButton>(n)) b->setChecked(!on);
  });
  // The settings' radio groups are exclusive within themselves only (they
  // share one page): tab style, date selection, help type.
  for (const std::vector<const char*>& group :
       {std::vector<const char*>{"C_RadioButton_Buttons", "C_RadioButton_Tabs", "C_RadioButton_FlatTab"},
        std::vector<const char*>{"C_RadioButton_Calendar", "C_RadioButton_DateRoll"},
        std::vector<const char*>{"C_RzRadioButton_HTML", "C_RzRadioButton_Flash", "C_RzRadioButton_WinHelp",
                                 "C_RzRadioButton_User"}}) {
    // Radio buttons with one parent act as a single group by default, so choosing the calendar
    // would clear the tab style. A QButtonGroup is exclusive within itself, which keeps the three
    // choices apart.
    auto* g = new QButtonGroup(this);
    for (const char* n : group)
      if (auto* r = C<QRadioButton>(n)) {
        r->setAutoExclusive(false);
        g->addButton(r);
      }
  }
  for (QRadioButton* r : {C_RadioButton_Buttons, C_RadioButton_Tabs, C_RadioButton_FlatTab})
    if (r)
      connect(r, &QRadioButton::toggled, this, [this](bool on) {
        // Choosing another style toggles two buttons, one off and one on. Acting on the one that
        // goes on runs the change once.
        if (on) UT_Set_TabSheet_Type();
      });
  // Watching this one button is enough: choosing C_RadioButton_DateRoll switches it off through
  // the group, and the handler then gets false and turns the calendar popups off.
  if (auto* r = C_RadioButton_Calendar)
    connect(r, &QRadioButton::toggled, this, [this](bool calendar) {
      for (const char* n : {"EM_DateTimePicker_Date", "EM_DateTimePicker_StopDate", "H1_DateTimePicker_Date",
                            "HD_DateTimePicker_Date", "HC_DateTimePicker_Date", "HP_DateTimePicker_Date",
                            "HOC_DateTimePicker_Date", "HON_DateTimePicker_Date", "HS_DateTimePicker_Date",
                            "HE_DateTimePicker_ExportStartDate", "HE_DateTimePicker_ExportStopDate",
                            "LF_DateTimePicker_Date"})
        if (auto* d = C<QDateTimeEdit>(n)) d->setCalendarPopup(calendar);
    });
  auto onSpin = [this](const char* name, std::function<void(int)> fn) {
    if (auto* s = C<QSpinBox>(name)) connect(s, &QSpinBox::valueChanged, this, [fn](int v) { fn(v); });
  };
  // The spin box counts seconds and the setting milliseconds, so 30 is kept as 30000.
  onSpin("C_RzSpinEdit_Rate", [this](int v) { Settings.RefreshMs = v * 1000; });
  onSpin("C_RzSpinEdit_AutoUpdate", [this](int v) { Settings.AutoUpdateMs = v * 1000; });
  onSpin("C_RzSpinEdit_SocketTimer", [this](int v) {
    Settings.ConnectionTimeoutMs = v * 1000;
    // The session is given the value as entered, not the one multiplied by 1000.
    Session().SetConnectionTimeout(v);
  });
  onSpin("C_RzSpinEdit_DropDown", [this](int v) { Settings.DropDownCount = v; });
  onSpin("C_RzSpinEdit_EMSCount", [this](int v) {
    Settings.EmsCount = v;
    if (QSpinBox* s = EM_RzSpinEdit_EMSCount) s->setValue(v);
  });
  if (auto* c = C_RzComboBox_ExportChar) {
    // The two fixed texts must stay at index 0 and 1, because C_RzComboBox_ExportCharChange puts
    // the user's own text at index 2.
    if (c->count() == 0) c->addItems({"HardSpace", "UnderScore"});
    // Without this, Enter would make the combo box add the typed text by itself, and the list
    // would no longer hold just one text of the user's.
    c->setInsertPolicy(QComboBox::NoInsert);
    // Only an editable combo box has a line edit, so the box has to be editable before this runs.
    // editingFinished comes with Enter or when the field loses the focus, not with each key.
    connect(c->lineEdit(), &QLineEdit::editingFinished, this, [this, c] { C_RzComboBox_ExportCharChange(c->currentText()); });
  }
  if (auto* c = C_RzComboBox_AlarmAction)
    connect(c, &QComboBox::currentIndexChanged, this, [this](int i) { Settings.AlarmAction = i; });
  onCheck("C_CheckBox_Smooth", [this](bool on) {
    Settings.Smoothing = on;
    if (Main_Timer_SO) Main_Timer_SO->SetEnabled(on);
  });
  onCheck("C_CheckBox_SmallChart", [this](bool on) {
    QAbstractButton* busy = SO_SpeedButton_CpuBusy;
    // Switching the box on does not show the chart while page 6 is current and its CpuBusy button
    // is down.
    if (Main_Chart_Top) Main_Chart_Top->setVisible(on && !(G_Current_Page == 6 && busy && busy->isChecked()));
  });
  onCheck("C_CheckBox_LPSplit", [this](bool on) {
    // The Last Start/Stop screen follows the box itself.
    CtrlOf("LP").Flag = on;
  });
  onCheck("C_CheckBox_SimpleView", copyTo({"MP_RzCheckBox_Simple"}));
  onCheck("C_CheckBox_AllRecs", copyTo({"MP_RzCheckBox_AllRecs"}));
  onCheck("C_CheckBox_ContinueErrs", copyTo({"MP_RzCheckBox_Continue"}));
  onCheck("C_CheckBox_EMSColors", [this](bool on) {
    Settings.EmsColors = on;
    if (QAbstractButton* b = EM_CheckBox_Colors) b->setChecked(on);
  });
  onCheck("C_CheckBox_EMSSingle", [this](bool on) {
    Settings.EmsSingle = on;
    if (QAbstractButton* b = EM_CheckBox_Single) b->setChecked(on);
  });
  onCheck("C_CheckBox_HSSplit", [this](bool on) {
    Settings.HsSplit = on;
    ScreenFor("HS").Resized("Set_HS_Split");
  });
  onCheck("C_CheckBox_Systems", [this](bool on) { Settings.ProbeSimultaneous = on; });
  onCheck("C_CheckBox_OSS", [this](bool on) {
    // Tabs are addressed by position, so adding or moving a tab in these pages means changing the
    // numbers here. A path that is not in the map gives null and is skipped.
    if (auto* t = tabs_by_path_.value("6")) t->setTabVisible(3, on);
    if (auto* t = tabs_by_path_.value("7")) {
      t->setTabVisible(4, on);
      t->setTabVisible(5, on);
    }
  });
  onCheck("C_CheckBox_VadAru", [this](bool on) {
    if (auto* t = tabs_by_path_.value("4")) t->setTabVisible(6, on);
  });
  onCheck("C_CheckBox_ConnectedOnly", copyTo({"ED_RzCheckBox_ConnectedOnly"}));
  onCheck("C_CheckBox_FileViewMulti", copyTo({"FVF_RzCheckBox_Multi"}));
  onCheck("C_CheckBox_Minimize", [this](bool on) { G_Forced_Minimize = on; });
  // Misc. settings.
  if (auto* c = C_dxfFontNameComboBox)
    connect(c, &QComboBox::textActivated, this, [this](const QString& n) {
      // textActivated comes only from the user's choice, so the name that Change_Font writes into
      // the same box does not lead back here.
      Settings.Font = n;
      Change_Font();
    });
  if (auto* b = C_Button_Font)
    connect(b, &QPushButton::clicked, this, [this] {
      Settings.Font = "Verdana";
      Change_Font();
    });
  if (auto* t = C_RzTrackBar_FontSize)
    connect(t, &QSlider::valueChanged, this, [this](int v) {
      Settings.FontSizeStep = v;
      Change_FontSize(v);
    });
  if (auto* b = C<QPushButton>("C_Button_FontSize"))
    connect(b, &QPushButton::clicked, this, [this] {
      // Only the slider is moved. Its valueChanged then stores the 0 and calls Change_FontSize,
      // which takes back the step in force; at 0 already, nothing happens.
      if (C_RzTrackBar_FontSize) C_RzTrackBar_FontSize->setValue(0);
    });
  auto helpRadio = [this] {
    if (C_RzComboBox_UserHelp) C_RzComboBox_UserHelp->setEnabled(C_RzRadioButton_User && C_RzRadioButton_User->isChecked());
  };
  for (const char* n : {"C_RzRadioButton_HTML", "C_RzRadioButton_Flash", "C_RzRadioButton_WinHelp", "C_RzRadioButton_User"})
    if (auto* r = C<QRadioButton>(n)) connect(r, &QRadioButton::toggled, this, helpRadio);
  // toggled reports only later changes, so the starting state of the user help box is worked out
  // once here.
  helpRadio();
  if (auto* c = C_dxfFontNameComboBox_Printer)
    connect(c, &QComboBox::textActivated, this, [this](const QString& n) { Settings.FontPrinter = n; });
  if (auto* b = C_Button_PrinterFont)
    connect(b, &QPushButton::clicked, this, [this] {
      // setEditText does not send textActivated, so the setting has to be stored here as well as
      // shown.
      Settings.FontPrinter = "Courier New";
      if (C_dxfFontNameComboBox_Printer) C_dxfFontNameComboBox_Printer->setEditText("Courier New");
    });
  if (auto* b = C<QPushButton>("C_Button_Save")) {
    b->setText("Save Configuration");
    b->setToolTip("This will save all settings as they are now set");
    connect(b, &QPushButton::clicked, this, [this] { C_Button_SaveClick(); });
  }
  // Start with the desktop.
  for (QCheckBox* b : {C_CheckBox_Start_User, C_CheckBox_Start_All})
    if (b) connect(b, &QCheckBox::clicked, this, [this] { C_CheckBox_StartClick(); });
  if (auto* b = C<QPushButton>("C_RzButton_User"))
    connect(b, &QPushButton::clicked, this, [this] {
      // The two spaces in front are only for show; C_CheckBox_StartClick trims the text before it
      // uses it.
      if (C_Edit_Start_User) C_Edit_Start_User->setText("  " + G_Data_Dir);
    });
  if (auto* b = C<QPushButton>("C_RzButton_All"))
    connect(b, &QPushButton::clicked, this, [this] {
      if (C_Edit_Start_All) C_Edit_Start_All->setText("  " + G_Data_Dir);
    });
  // A hints box that stays unchecked sends no signal, so the property gets its starting value
  // here.
  qApp->setProperty("kavoHintsShown", true);
}

// Keeps at most one text of the user's own, at index 2 after the fixed two. With "~" there,
// entering "#" gives HardSpace, UnderScore, "#", "~", and the loop then removes "~". An empty text
// changes nothing and leaves the last setting.
void TForm_KAVO::C_RzComboBox_ExportCharChange(const QString& text) {
  auto* c = C_RzComboBox_ExportChar;
  if (!c || text.isEmpty()) return;
  if (c->findText(text) < 0) {
    c->insertItem(2, text);
    while (c->count() > 3) c->removeItem(c->count() - 1);
    c->setCurrentIndex(2);
  }
  Settings.ExportChar = text;
}

// Writes every row of kKavoSettings and the chart colours to the settings file. The result is
// false when there is no file object or when the commit fails; the second case is also shown in
// the status panel.
bool TForm_KAVO::C_Button_SaveClick() {
  if (!ini_) return false;
  // One replace of the file: a write that fails leaves it as it was.
  TKavoIni::Batch batch(*ini_);
  TKavoIni& ini = *ini_;
  // The section is emptied before the rows are written, so that whatever a row puts there stays
  // and older keys go.
  ini.EraseSection("Display Screens");
  for (const KavoSettingRow& row : kKavoSettings) {
    const QString text = SettingText(row);
    // An empty export path writes no key at all rather than an empty one.
    if (row.Kind == KavoSettingKind::ExportPath && text.isEmpty()) continue;
    ini.WriteString(row.Section, row.Key, text);
  }
  // The keys are "0" to "15", the indexes that UT_Set_ChartColor accepts.
  for (int i = 0; i < 16; ++i) ini.WriteString("CPU Chart Color", QString::number(i), KavoColorToText(G_Color_Table[i]));
  const bool ok = batch.Commit();
  if (!ok) {
    Main_Panel_Status->setText(" Unable to save the configuration to " + ini.FileName());
  }
  return ok;
}

// ---- Start with the desktop ---------------------------------------------------

QString TForm_KAVO::RunValueName() const {
  // The entry is named after the working directory, so clients started from different directories
  // have entries of their own. Read_AutoStart and C_CheckBox_StartClick find the same entry only
  // while that directory stays the same.
  return QDir::currentPath();
}

// Brings the start entries of both roots in line with the two boxes. It is connected to clicked,
// which only the user causes, so boxes set from code do not write entries. The four controls are
// required; the status panel may be missing.
void TForm_KAVO::C_CheckBox_StartClick() {
  QCheckBox* user = C_CheckBox_Start_User;
  QCheckBox* all = C_CheckBox_Start_All;
  QLineEdit* eu = C_Edit_Start_User;
  QLineEdit* ea = C_Edit_Start_All;
  auto* status = Main_Panel_Status;
  if (!user || !all || !eu || !ea) return;
  // With both boxes on, the entry for every user wins. The user box is cleared first, so that the
  // current user part below removes its entry and the client is not started twice.
  if (all->isChecked() && user->isChecked()) {
    QSignalBlocker b(user);
    user->setChecked(false);
  }
  for (QLineEdit* e : {eu, ea})
    if (e->text().trimmed().isEmpty()) e->setText("  " + G_Data_Dir);
  if (status) status->clear();
  const QString name = RunValueName();
  // Builds the command to start, such as "/opt/kavo/client" "/data/kavo/" with both parts in
  // quotes, so that a path with spaces stays one argument. KavoParseCommandLine takes such a
  // folder argument as the settings folder.
  auto data = [this](QString loc) {
    if (loc == "Default File Locations") loc = G_Data_Dir;
    return "\"" + QCoreApplication::applicationFilePath() + "\" \"" + loc + "\"";
  };
  auto show = [](QLabel* panel, const QString& text) {
    if (panel) panel->setText(text);
  };
  // Current user.
  {
    TKavoRegistry reg(KavoRegRoot::CurrentUser);
    if (!reg.OpenKey(TKavoRegistry::RunKey(), true)) {
      if (status) status->setText(" User Auto-Start Registry entry failed(Security/Admin Only)");
    } else if (user->isChecked()) {
      QString loc = eu->text().trimmed();
      // An entry that already names this folder is left as it is; the comparison looks at the
      // folder only.
      bool same = reg.ValueExists(name) && LB_GetParamLoc(reg.ReadString(name)) == loc;
      if (!same) {
        if (!reg.WriteString(name, data(loc)) && status)
          status->setText(" User Auto-Start Registry Registry entry failed(Security/Admin Only)");
        // The value is read back, so the panel shows what is stored even when the write failed.
        show(C_RzPanel_RegUser, reg.ReadString(name));
      }
    } else {
      if (reg.ValueExists(name)) reg.DeleteValue(name);
      show(C_RzPanel_RegUser, reg.ReadString(name));
    }
  }
  // Every user.
  {
    const QString fail = " Machine Auto-Start Registry entry failed(Security/Admin Only)";
    TKavoRegistry reg(KavoRegRoot::LocalMachine);
    // Reading comes first because an ordinary user may be able to read the machine's entry but not
    // change it. The key is opened for writing only when something has to change, so a click on
    // the user box alone brings no needless failure message.
    bool readable = reg.OpenKeyReadOnly(TKavoRegistry::RunKey());
    if (all->isChecked()) {
      QString loc = ea->text().trimmed();
      // The entry is already right. This is the last part of the method, so returning skips
      // nothing else.
      if (readable && reg.ValueExists(name) && LB_GetParamLoc(reg.ReadString(name)) == loc) return;
      TKavoRegistry w(KavoRegRoot::LocalMachine);
      if (w.OpenKey(TKavoRegistry::RunKey(), false) && w.WriteString(name, data(loc))) {
      } else if (status) {
        status->setText(fail);
      }
      show(C_RzPanel_RegAll, LB_GetRegString(KavoRegRoot::LocalMachine, TKavoRegistry::RunKey(), name));
    } else if (readable && reg.ValueExists(name)) {
      TKavoRegistry w(KavoRegRoot::LocalMachine);
      // A failed open and a failed delete are reported alike; && makes sure that the delete is
      // tried only on an open key.
      if (!(w.OpenKey(TKavoRegistry::RunKey(), false) && w.DeleteValue(name)) && status) status->setText(fail);
      show(C_RzPanel_RegAll, LB_GetRegString(KavoRegRoot::LocalMachine, TKavoRegistry::RunKey(), name));
    } else if (!readable && QFileInfo::exists(KavoAutoStart::EntryPath(KavoRegRoot::LocalMachine))) {
      // The box is off, but the entry's file exists and cannot be read, so it is not known whether
      // an entry is left. That counts as a failure.
      if (status) status->setText(fail);
    }
  }
}

void TForm_KAVO::Read_AutoStart() {
  // The entries as they stand at start-up, for both roots.
  const QString name = RunValueName();
  QString u = LB_GetRegString(KavoRegRoot::CurrentUser, TKavoRegistry::RunKey(), name);
  QString a = LB_GetRegString(KavoRegRoot::LocalMachine, TKavoRegistry::RunKey(), name);
  // The stored data alone decides the box: any text means on, empty means off. Without an entry
  // the folder field keeps what it holds.
  auto set = [](QCheckBox* b, QLineEdit* e, QLabel* p, const QString& data) {
    if (b) {
      // Showing the state must not count as a change by the user.
      QSignalBlocker blk(b);
      b->setChecked(!data.isEmpty());
    }
    if (!data.isEmpty() && e) e->setText("  " + LB_GetParamLoc(data));
    if (p) p->setText(data);
  };
  set(C_CheckBox_Start_User, C_Edit_Start_User, C_RzPanel_RegUser, u);
  set(C_CheckBox_Start_All, C_Edit_Start_All, C_RzPanel_RegAll, a);
}

// ---- Export folder, chart colours, default panel ------------------------------

void TForm_KAVO::Set_Export_Path(const QString& folder) {
  G_Export_Path = folder;
  // The slash is added only for the log's path, while G_Export_Path keeps the folder as given.
  // "/tmp" gives "/tmp/KAVO.LOG"; an empty folder puts the log on the desktop, whose path already
  // ends in a slash.
  crash_log_ = (folder.isEmpty() ? Folders.Desktop : KavoWithSlash(folder)) + "KAVO.LOG";
  KavoCrash::SetLogFile(crash_log_);
  if (C_Panel_Export) C_Panel_Export->setText(folder.isEmpty() ? " DeskTop" : " " + folder);
  if (C_Panel_Log) C_Panel_Log->setText(folder.isEmpty() ? " DeskTop" : " " + crash_log_);
}

// The array is static, so the returned reference stays valid for as long as the program runs.
const std::array<int, 16>& TForm_KAVO::DefaultChartColors() {
  // red, blue, yellow, lime, fuchsia, aqua, pink, orange, olive, navy,
  // purple, teal, green, maroon, gray, black (0x00BBGGRR).
  static const std::array<int, 16> d = {0x0000FF, 0xFF0000, 0x00FFFF, 0x00FF00, 0xFF00FF, 0xFFFF00,
                                        0xFF80FF, 0x0080FF, 0x008080, 0x800000, 0x800080, 0x808000,
                                        0x008000, 0x000080, 0x808080, 0x000000};
  return d;
}

void TForm_KAVO::UT_Set_ChartColor(int cpu, int colour) {
  // The table has 16 entries; any other index is ignored rather than written past its ends.
  if (cpu < 0 || cpu > 15) return;
  G_Color_Table[size_t(cpu)] = colour;
  // The colour is stored even when the settings page does not exist yet; only the painting of its
  // panel is left out.
  if (QWidget* w = settings_page_ ? settings_page_->C_RzPanel_Color[size_t(cpu)] : nullptr) {
    QPalette p = w->palette();
    const QColor c = UT_ColorToQColor(TColor(colour));
    p.setColor(QPalette::Button, c);
    p.setColor(QPalette::Window, c);
    // Dark colours get white text and light ones black. Navy has a lightness of about 64 and gets
    // white, silver about 192 and gets black.
    p.setColor(QPalette::ButtonText, c.lightness() < 128 ? Qt::white : Qt::black);
    w->setPalette(p);
    w->setProperty("kavoColor", c.name());
    w->update();
  }
  if (ChartColorChanged) ChartColorChanged(cpu, colour);
}

// Shows the default system in the largest size from 12 down to 4 points that fits the panel's
// width.
void TForm_KAVO::Show_Default_Panel() {
  QLabel* p = C_Panel_Default;
  if (!p || MainName.isEmpty()) return;
  p->setText(MainName + " - " + MainAddr + ":" + QString::number(MainPort));
  QFont f = p->font();
  f.setPointSize(12);
  for (;;) {
    // The width is measured in bold, the wider case, on a copy, so the panel's own weight is not
    // changed.
    QFont b = f;
    b.setBold(true);
    // The limit of 4 ends the loop even when the text never fits, as with a panel that has no
    // width yet.
    if (f.pointSize() <= 4 || QFontMetrics(b).horizontalAdvance(p->text()) <= p->width() - 2) break;
    f.setPointSize(f.pointSize() - 1);
  }
  p->setFont(f);
}

// ---- The configuration pages as screens of the page registry ----------------

void TForm_KAVO::Install_Config_Screen() {
  // The Tools and Reference pages.
  auto tools = std::make_unique<TKavoToolsScreen>(*this);
  tools_page_ = tools.get();
  tools->Create(nullptr);
  InstallScreen("Configuration", tools.get());
  // Moving the unique_ptr hands over ownership but does not move the screen itself, so the plain
  // pointers given out before stay valid. The other screens below are handled in the same way.
  config_screen_ = std::move(tools);
  auto trace = std::make_unique<TKavoConfigTraceScreen>(*this, Session().TraceLog());
  trace->Create(nullptr);
  InstallScreen("ConfigTrace", trace.get());
  // The hook: "traceexportfile <path>" answers the Trace Log page's next
  // save dialogs with path (a test drives its exports without the dialog).
  KavoAutomation::AddCommand("traceexportfile", [t = trace.get()](const QStringList& a, QString* answer) {
    // The first word is the command itself. The rest is joined again with spaces, so that "/tmp/my
    // trace.txt" arrives as one path.
    const QString path = a.mid(1).join(' ');
    t->ChooseExportFile = [path](const QString&, const QString&) { return path; };
    *answer = "ok";
  });
  // The command above holds a plain pointer to this screen, so the member that owns it must live
  // as long as commands can come in.
  config_trace_ = std::move(trace);
  auto status = std::make_unique<TKavoConfigStatusScreen>(*this);
  status->Create(nullptr);
  // The hook: "reportfile <path>" answers the next "Save Config Info to
  // File" dialogs with path; "reportfile" alone tells how the last report went.
  KavoAutomation::AddCommand("reportfile", [s = status.get()](const QStringList& a, QString* answer) {
    // The list holds the command's own name as well, so fewer than two words means that no path
    // was given.
    if (a.size() < 2) {
      *answer = "ok " + s->ReportOutcome;
      return;
    }
    const QString path = a.mid(1).join(' ');
    s->ChooseReportFile = [path](const QString&, const QString&, const QString&, const QString&) { return path; };
    *answer = "ok";
  });
  InstallScreen("ConfigStatus", status.get());
  config_status_ = std::move(status);
  auto* actions = new TKavoConfigActions(*this);
  // The hook: "inifile <path>" answers the next "Export INI File" dialogs with path.
  KavoAutomation::AddCommand("inifile", [actions](const QStringList& a, QString* answer) {
    const QString path = a.mid(1).join(' ');
    actions->ChooseIniFile = [path](const QString&, const QString&) { return path; };
    *answer = "ok";
  });
  new TKavoDebugPanel(*this);
  auto settings = std::make_unique<TKavoConfigSettingsScreen>(*this);
  settings_page_ = settings.get();  // its colour panels take their colours while it builds them
  settings->Create(nullptr);
  InstallScreen("ConfigSettings", settings.get());
  config_settings_ = std::move(settings);
  auto systems = std::make_unique<TKavoConfigSystemsScreen>(*this);
  systems->Create(nullptr);
  InstallScreen("ConfigSystems", systems.get());
  config_systems_ = std::move(systems);
  ErrorLookup = new TKavoErrorLookup(*this);
  // The lookup object is made before this is registered, because the callback uses ErrorLookup as
  // soon as a "CER" grid is reported.
  OnGridCreated("CER", [this](TFrKavoGrid* f) { ErrorLookup->CER_Created(f); });
}
