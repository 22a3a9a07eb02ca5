// The settings of the configuration screen's Settings page as one table of
// key, control and kind: "Save Configuration" writes every row from its
// control, Ini_Read reads every row back into it, so the two cannot drift
// apart. What a setting changes at once is its control's handler's
// (kavo_config.cpp); Settings_FromControls brings the client-wide values in
// line after a read.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QLabel>
#include <QSlider>
#include <QSpinBox>

#include "client/main/kavo_form.h"
#include "client/net/kavo_util.h"

namespace {
// Each row of the table ties a settings key to a control, and the row's kind decides how control
// state becomes text and text becomes control state. SettingText gives the text of one row;
// Ini_Read_Settings takes a whole section the other way, with the spin boxes' signals blocked.
// After a read, Couple_Thresholds has to bind the yellow and red limits to each other again.
// Settings_FromControls then copies the control values into Settings and ends with
// UT_Apply_Thresholds, which hands the limits to the shared UT_Thresholds.
const char* const kUS = "User Settings";
const char* const kOS = "Optional Screens";
using K = KavoSettingKind;
}  // namespace

// In the order Save writes them; the defaults are the ones of a file that lacks the key.
const std::vector<KavoSettingRow> kKavoSettings = {
    {kUS, "Refresh Rate", K::Int, "C_RzSpinEdit_Rate", "5"},
    {kUS, "AutoUpdate Rate", K::Int, "C_RzSpinEdit_AutoUpdate", "10"},
    {kUS, "Connection Timeout", K::Int, "C_RzSpinEdit_SocketTimer", "30"},
    {kUS, "DropDown Count", K::Int, "C_RzSpinEdit_DropDown", "8"},
    {kUS, "CPU Yellow", K::Int, "C_RzSpinEdit_Cpu_Yellow", "0"},
    {kUS, "CPU Red", K::Int, "C_RzSpinEdit_Cpu_Red", "0"},
    {kUS, "CPU Queue", K::Int, "C_RzSpinEdit_CpuQ", "0"},
    {kUS, "Mem Queue", K::Int, "C_RzSpinEdit_MemQ", "0"},
    {kUS, "Disk Queue", K::Int, "C_RzSpinEdit_DiskQ", "0"},
    {kUS, "Volume Full Red", K::Int, "C_RzSpinEdit_VolFullRED", "90"},
    {kUS, "Volume Full Yellow", K::Int, "C_RzSpinEdit_VolFullYellow", "80"},
    {kUS, "File Full Red", K::Int, "C_RzSpinEdit_FileFullRED", "90"},
    {kUS, "File Full Yellow", K::Int, "C_RzSpinEdit_FileFullYellow", "80"},
    {kUS, "TMF Yellow", K::Int, "C_RzSpinEdit_TMF_Yellow", "70"},
    {kUS, "TMF Red", K::Int, "C_RzSpinEdit_TMF_Red", "90"},
    {kUS, "VirtualMem Red", K::Int, "C_RzSpinEdit_VMemRed", "90"},
    {kUS, "VirtualMem Yellow", K::Int, "C_RzSpinEdit_VMemYellow", "80"},
    {kUS, "Alarm Action", K::Index, "C_RzComboBox_AlarmAction", "2"},
    {kUS, "Font", K::Font, "C_dxfFontNameComboBox", "Verdana"},
    {kUS, "Font Printer", K::Font, "C_dxfFontNameComboBox_Printer", "Courier New"},
    {kUS, "FontSize", K::FontSize, "C_RzTrackBar_FontSize", "Default"},
    {kUS, "EMS Colors", K::Bool, "C_CheckBox_EMSColors", nullptr},
    {kUS, "EMS single line", K::Bool, "C_CheckBox_EMSSingle", nullptr},
    {kUS, "EMS count", K::Int, "C_RzSpinEdit_EMSCount", "500"},
    {kUS, "EMS-Auto", K::Bool, "C_CheckBox_AutoEMS", nullptr},
    {kUS, "ScreenSaver", K::Bool, "C_CheckBox_ScreenSaver", nullptr},
    {kUS, "AutoLogon", K::Bool, "C_CheckBox_AutoLogon", "FALSE"},
    {kUS, "Disable Confirm", K::Bool, "C_CheckBox_DisableConfirm", "FALSE"},
    {kUS, "Chart Smoothing", K::Bool, "C_CheckBox_Smooth", nullptr},
    {kUS, "Click Page Help", K::Bool, "C_CheckBox_PageHelp", "FALSE"},
    {kUS, "NonRated", K::Bool, "C_CheckBox_NonRated", "FALSE"},
    {kUS, "AutoUpdate Reconnect", K::Bool, "C_CheckBox_AutoUpdate", "TRUE"},
    {kUS, "Small Chart", K::Bool, "C_CheckBox_SmallChart", nullptr},
    // Read back as "Disable Hints": the file's keys are not case-sensitive.
    {kUS, "Disable hints", K::Bool, "C_CheckBox_Hints", nullptr},
    {kUS, "Reverse Scroll", K::Bool, "C_CheckBox_HistoryScroll", "FALSE"},
    {kUS, "Process Detail Hint", K::Bool, "C_CheckBox_ProcessHint", "TRUE"},
    {kUS, "LP Split Horizontal", K::Bool, "C_CheckBox_LPSplit", "FALSE"},
    {kUS, "HS Split Horizontal", K::Bool, "C_CheckBox_HSSplit", "FALSE"},
    {kUS, "Probe Simultaneous", K::Bool, "C_CheckBox_Systems", "FALSE"},
    {kUS, "Simple Process Detail", K::Bool, "C_CheckBox_SimpleView", "FALSE"},
    {kUS, "Process Detail AllRecs", K::Bool, "C_CheckBox_AllRecs", "FALSE"},
    {kUS, "Process Detail Continue", K::Bool, "C_CheckBox_ContinueErrs", "FALSE"},
    {kUS, "Tab Style", K::Radio, "C_RadioButton_Buttons=BUTTONS C_RadioButton_FlatTab=FLAT C_RadioButton_Tabs=TABS",
     "BUTTONS"},
    {kUS, "Date Selection", K::Radio, "C_RadioButton_Calendar=CALENDAR C_RadioButton_DateRoll=UPDOWN", "CALENDAR"},
    {kUS, "Export Path", K::ExportPath, "C_Panel_Export", ""},
    {kUS, "VT100 Disconnect", K::Bool, "C_CheckBox_VT100", "FALSE"},
    {kUS, "Expand Connected Only", K::Bool, "C_CheckBox_ConnectedOnly", "FALSE"},
    {kUS, "Force Minimize", K::Bool, "C_CheckBox_Minimize", "FALSE"},
    {kUS, "Display MultiByte", K::Bool, "C_CheckBox_FileViewMulti", "FALSE"},
    {kUS, "Help Type", K::Radio,
     "C_RzRadioButton_HTML=HTML C_RzRadioButton_Flash=FLASH C_RzRadioButton_WinHelp=CHM C_RzRadioButton_User=*", "HTML"},
    {kOS, "VadAru", K::Bool, "C_CheckBox_VadAru", nullptr},
    {kOS, "OSS", K::Bool, "C_CheckBox_OSS", "TRUE"},
};

// The names must be spelled exactly as in the Control column above, because KavoThresholdPairOf
// finds a pair by comparing the text. A limit missing here is read as a plain number, without the
// clamp to 0..100.
const std::vector<KavoThresholdPair> kKavoThresholdPairs = {
    {"C_RzSpinEdit_Cpu_Yellow", "C_RzSpinEdit_Cpu_Red"},
    {"C_RzSpinEdit_TMF_Yellow", "C_RzSpinEdit_TMF_Red"},
    {"C_RzSpinEdit_VolFullYellow", "C_RzSpinEdit_VolFullRED"},
    {"C_RzSpinEdit_FileFullYellow", "C_RzSpinEdit_FileFullRED"},
    {"C_RzSpinEdit_VMemYellow", "C_RzSpinEdit_VMemRed"},
};

// The pointer leads into the constant table, so it stays valid and nobody frees it. A spin box
// outside the pairs, such as C_RzSpinEdit_Rate, gives nullptr.
const KavoThresholdPair* KavoThresholdPairOf(const QString& spin) {
  for (const KavoThresholdPair& p : kKavoThresholdPairs)
    if (spin == p.Yellow || spin == p.Red) return &p;
  return nullptr;
}

// Keeps yellow at least one below red: with yellow 70 and red 90, red can go down to 71 and yellow
// up to 89.
void TForm_KAVO::Couple_Thresholds() {
  for (const KavoThresholdPair& p : kKavoThresholdPairs) {
    auto* y = C<QSpinBox>(p.Yellow);
    auto* r = C<QSpinBox>(p.Red);
    if (!y || !r) continue;
    // A new bound can change the value of a spin box, and without the blockers that would run its
    // handlers in the middle of the coupling.
    QSignalBlocker by(y), br(r);
    // Red is bounded first, so yellow wins a conflict: yellow 80 with red 60 lifts red to 81, and
    // yellow's maximum then becomes 80. Two zeros end as 0 and 1.
    r->setMinimum(y->value() + 1);
    y->setMaximum(r->value() - 1);
  }
}

namespace {

struct RadioChoice {
  QString Control, Value;
};
// Splits a Radio row's control text at blanks and then at the first "=", so
// "C_RadioButton_Calendar=CALENDAR C_RadioButton_DateRoll=UPDOWN" gives two pairs. The order
// matters: the last pair is the fallback for both writing and reading.
QList<RadioChoice> Choices(const char* spec) {
  QList<RadioChoice> out;
  for (const QString& w : QString(spec).split(' ', Qt::SkipEmptyParts))
    out.push_back({w.section('=', 0, 0), w.section('=', 1)});
  return out;
}

}  // namespace

// Gives the text to be saved for a row. A missing control does not stop the save: a number becomes
// "0" and a check box "FALSE".
QString TForm_KAVO::SettingText(const KavoSettingRow& row) {
  switch (row.Kind) {
    case K::Int: {
      auto* s = C<QSpinBox>(row.Control);
      return QString::number(s ? s->value() : 0);
    }
    case K::Bool: {
      auto* b = C<QAbstractButton>(row.Control);
      return b && b->isChecked() ? "TRUE" : "FALSE";
    }
    case K::Font: {
      auto* c = C<QComboBox>(row.Control);
      QString t = c ? c->currentText().trimmed() : QString();
      // An empty font box must not save an empty name, so the font last kept in Settings is used
      // instead.
      if (!t.isEmpty()) return t;
      return row.Control == QStringLiteral("C_dxfFontNameComboBox") ? Settings.Font : Settings.FontPrinter;
    }
    case K::FontSize: {
      // Taken from Settings, not from the slider; a step other than -1 or 1 counts as "Default".
      const int step = Settings.FontSizeStep;
      return step == -1 ? "Small" : step == 1 ? "Large" : "Default";
    }
    case K::Index: return QString::number(Settings.AlarmAction);
    case K::Radio: {
      const QList<RadioChoice> choices = Choices(row.Control);
      // Stays in force when none of the buttons is checked.
      QString v = choices.isEmpty() ? QString() : choices.back().Value;
      for (const RadioChoice& c : choices)
        if (auto* r = C<QAbstractButton>(c.Control); r && r->isChecked()) {
          v = c.Value;
          break;
        }
      // The "*" choice has no fixed word of its own and is saved as a path ending in "USER". On
      // reading, that path matches no listed value and so falls to the last choice, which is the
      // "*" button again.
      return v == "*" ? Folders.Exe + "USER" : v;
    }
    case K::ExportPath: return G_Export_Path;
  }
  return QString();
}

// Reads the rows of one section in table order. A row without a default takes the text of the row
// before it: if "Small Chart" is missing and "AutoUpdate Reconnect" read "TRUE", the small chart
// is checked too. The order of the table is therefore part of the result. The first row of a
// section gets the caller's chain, which matters for "VadAru".
QString TForm_KAVO::Ini_Read_Settings(const QString& section, QString chain) {
  TKavoIni& ini = *ini_;
  for (const KavoSettingRow& row : kKavoSettings) {
    if (section != row.Section) continue;
    const QString text = ini.ReadString(row.Section, row.Key, row.Default ? QString(row.Default) : chain);
    switch (row.Kind) {
      case K::Int: {
        bool ok = false;
        int v = text.trimmed().toInt(&ok);
        // Text that is no number falls back to the row's default, so Int rows need one that is not
        // nullptr.
        if (!ok) v = QString(row.Default).toInt();
        if (auto* s = C<QSpinBox>(row.Control)) {
          // The handlers stay silent here, which is why Settings_FromControls has to collect the
          // numbers afterwards.
          QSignalBlocker block(s);
          if (KavoThresholdPairOf(row.Control)) {
            // A yellow/red pair reads both values first, then is coupled again
            // (Couple_Thresholds): the bound its partner left does not cut it.
            v = std::clamp(v, 0, 100);
            // If yellow stood at 80, red's minimum is 81; a red of 60 from the file lowers that
            // minimum to 60, so setValue keeps 60 instead of lifting it to 81.
            s->setMinimum(std::min(s->minimum(), v));
            s->setMaximum(std::max(s->maximum(), v));
          }
          s->setValue(v);
        }
        continue;  // a number is no text of the chain
      }
      case K::Bool:
        // Only the word TRUE, in any case, checks the box. Signals are not blocked here, so a
        // change of state runs the box's handlers.
        if (auto* b = C<QAbstractButton>(row.Control)) b->setChecked(text.toUpper() == "TRUE");
        break;
      case K::Font: {
        QString t = text;
        if (row.Control == QStringLiteral("C_dxfFontNameComboBox")) {
          // The screen font must be installed on this machine, else Verdana takes its place; the
          // printer font is taken as it is read.
          if (!QFontDatabase::families().contains(t, Qt::CaseInsensitive)) t = "Verdana";
          Settings.Font = t;
        } else {
          Settings.FontPrinter = t;
        }
        if (auto* c = C<QComboBox>(row.Control)) c->setEditText(t);
        break;
      }
      case K::FontSize:
        if (auto* t = C<QSlider>(row.Control)) t->setValue(text == "Small" ? -1 : text == "Large" ? 1 : 0);
        break;
      case K::Index: {
        bool ok = false;
        int v = text.trimmed().toInt(&ok);
        // An unreadable number becomes 2, the same as the row's default.
        Settings.AlarmAction = ok ? v : 2;
        if (auto* c = C<QComboBox>(row.Control)) c->setCurrentIndex(Settings.AlarmAction);
        continue;
      }
      case K::Radio: {
        const QList<RadioChoice> choices = Choices(row.Control);
        // The values in the table are upper case, so this makes the match independent of case in
        // the file.
        const QString v = text.toUpper();
        // Starts at the last choice, so an unknown text still checks a button: "html" finds
        // C_RzRadioButton_HTML, while a path ending in "USER" stays with C_RzRadioButton_User.
        const RadioChoice* pick = choices.isEmpty() ? nullptr : &choices.back();
        for (const RadioChoice& c : choices)
          if (c.Value == v) pick = &c;
        if (pick)
          if (auto* r = C<QAbstractButton>(pick->Control)) r->setChecked(true);
        break;
      }
      case K::ExportPath: Set_Export_Path(text); break;
    }
    // The chain carries the text as read, not the value put in place: a font that is not installed
    // passes on its own name, not "Verdana". Int and Index rows skip this line by their continue.
    chain = text;
  }
  return chain;
}

// Call it after Couple_Thresholds: the coupling may move a red limit without a signal, and a value
// copied before that would be out of date.
void TForm_KAVO::Settings_FromControls() {
  // The second argument counts only when the spin box does not exist. It is not the default of a
  // missing key, which is why CPU yellow has 80 here but "0" in the table.
  auto spin = [this](const char* n, int def) {
    auto* s = C<QSpinBox>(n);
    return s ? s->value() : def;
  };
  auto on = [this](const char* n) {
    auto* b = C<QAbstractButton>(n);
    return b && b->isChecked();
  };
  // Does nothing unless both controls exist, so a page that lacks its box is passed over.
  auto copy = [this](const char* from, const char* to) {
    auto* a = C<QAbstractButton>(from);
    if (auto* b = C<QAbstractButton>(to); a && b) b->setChecked(a->isChecked());
  };
  // The spin box counts seconds and Settings holds milliseconds: 5 becomes 5000.
  Settings.RefreshMs = spin("C_RzSpinEdit_Rate", 5) * 1000;
  Settings.AutoUpdateMs = spin("C_RzSpinEdit_AutoUpdate", 10) * 1000;
  Settings.ConnectionTimeoutMs = spin("C_RzSpinEdit_SocketTimer", 30) * 1000;
  Settings.DropDownCount = spin("C_RzSpinEdit_DropDown", 8);
  Settings.CpuYellow = spin("C_RzSpinEdit_Cpu_Yellow", 80);
  Settings.CpuRed = spin("C_RzSpinEdit_Cpu_Red", 90);
  Settings.CpuQueue = spin("C_RzSpinEdit_CpuQ", 3);
  Settings.MemQueue = spin("C_RzSpinEdit_MemQ", 1);
  Settings.DiskQueue = spin("C_RzSpinEdit_DiskQ", 100);
  Settings.VolFullRed = spin("C_RzSpinEdit_VolFullRED", 90);
  Settings.VolFullYellow = spin("C_RzSpinEdit_VolFullYellow", 80);
  Settings.FileFullRed = spin("C_RzSpinEdit_FileFullRED", 90);
  Settings.FileFullYellow = spin("C_RzSpinEdit_FileFullYellow", 80);
  Settings.TmfYellow = spin("C_RzSpinEdit_TMF_Yellow", 70);
  Settings.TmfRed = spin("C_RzSpinEdit_TMF_Red", 90);
  Settings.VMemRed = spin("C_RzSpinEdit_VMemRed", 90);
  Settings.VMemYellow = spin("C_RzSpinEdit_VMemYellow", 80);
  Settings.EmsCount = spin("C_RzSpinEdit_EMSCount", 500);
  if (QSpinBox* s = EM_RzSpinEdit_EMSCount) s->setValue(Settings.EmsCount);
  Settings.EmsColors = on("C_CheckBox_EMSColors");
  Settings.EmsSingle = on("C_CheckBox_EMSSingle");
  copy("C_CheckBox_EMSColors", "EM_CheckBox_Colors");
  copy("C_CheckBox_EMSSingle", "EM_CheckBox_Single");
  copy("C_CheckBox_SimpleView", "MP_RzCheckBox_Simple");
  copy("C_CheckBox_AllRecs", "MP_RzCheckBox_AllRecs");
  copy("C_CheckBox_ContinueErrs", "MP_RzCheckBox_Continue");
  Settings.AutoLogon = on("C_CheckBox_AutoLogon");
  // The box says "disable" and the setting says "wanted", so the value is turned round; HintsShown
  // below does the same.
  Settings.ConfirmWanted = !on("C_CheckBox_DisableConfirm");
  Settings.Smoothing = on("C_CheckBox_Smooth");
  Settings.NonRated = on("C_CheckBox_NonRated");
  Settings.RestartAutoUpdate = on("C_CheckBox_AutoUpdate");
  Settings.HintsShown = !on("C_CheckBox_Hints");
  Settings.HsSplit = on("C_CheckBox_HSSplit");
  CtrlOf("LP").Flag = on("C_CheckBox_LPSplit");
  Settings.ProbeSimultaneous = on("C_CheckBox_Systems");
  // With no button checked the result is "TABS", the last choice of the Tab Style row, so this
  // agrees with SettingText.
  Settings.TabStyle = on("C_RadioButton_Buttons") ? "BUTTONS" : on("C_RadioButton_FlatTab") ? "FLAT" : "TABS";
  Settings.DateSelection = on("C_RadioButton_Calendar") ? "CALENDAR" : "UPDOWN";
  // Has to come last, since it reads the limits just stored in Settings.
  UT_Apply_Thresholds();
}

// Writes through a reference into the current set, so the new limits are in place as soon as this
// returns. A limit added to Settings must be added here too.
void TForm_KAVO::UT_Apply_Thresholds() {
  UT_Thresholds& t = UT_CurrentThresholds();
  t.cpu_yellow = Settings.CpuYellow;
  t.cpu_red = Settings.CpuRed;
  t.volume_full_yellow = Settings.VolFullYellow;
  t.volume_full_red = Settings.VolFullRed;
  t.file_full_yellow = Settings.FileFullYellow;
  t.file_full_red = Settings.FileFullRed;
  t.cpu_queue = Settings.CpuQueue;
  t.mem_queue = Settings.MemQueue;
  t.disk_queue = Settings.DiskQueue;
  t.tmf_yellow = Settings.TmfYellow;
  t.tmf_red = Settings.TmfRed;
  t.vm_yellow = Settings.VMemYellow;
  t.vm_red = Settings.VMemRed;
}
