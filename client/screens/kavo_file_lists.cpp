// The file list screens (Volumes, SubVolumes, Files): their table, the
// family's hooks, each page's grid wiring, the Files page's limits and its
// pop-up menus. The file alters are in kavo_file_alters.cpp.

#include "client/screens/kavo_file_lists.h"

#include <algorithm>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>

#include "client/grid/kavo_frame.h"
#include "client/main/kavo_change_panels.h"
#include "client/main/kavo_form.h"
#include "client/net/kavo_msgctrl.h"
#include "client/screens/kavo_file_lists_parts.h"
#include "client/screens/kavo_file_locator.h"
#include "client/screens/kavo_files_screens.h"
#include "client/views/kavo_views.h"

namespace {

// Three list pages share one screen class: a table row describes a page, the constructor builds a
// TKavoListScreen from it, and WireFV, WireFS and WireFF give it its behaviour through callbacks.
// AfterPrepare completes the name and options, BodyOptions writes them into the request from byte
// 200, and OnCellPress turns a grid press into a page switch or a pop-up menu. Menu actions run
// later, so the press leaves its target in Popup_Row or Ctrl_FFA. The Files menu also serves the
// detail page through FD_Popup, so both entries fill Ctrl_FFA before they show it.
const char kFilesHint[] =
    "Select FileName\nUse '$<vol>.#*' to Display Temporary Files\nNote   : Click File Name button to set/get list "
    "breakdown\nFormat: $vol1.subvol.file1 ! $vol1.subvol2.vol2 ! $vol3.subvol.vol3\nAdd extra space-separated objects "
    "with \"+\" (e.g. $SYSTEM.SUBV+FILE1 +$DATA1.SUBV+FILE3 gives both)\nExclude objects with \"-\" (e.g. "
    "$SYSTEM.*.* -$SYSTEM.FRED.* excludes $SYSTEM.FRED.*)\nup to 20 \"+\"s or \"-\"s can be used";

using namespace kavo_file_lists_parts;

}  // namespace

const std::vector<KavoListScreenDef>& KavoFileListScreenDefs() {
  // Built on the first call and kept for the life of the program, so callers may hold the
  // reference. The order of the rows matters: the constructor pairs them with its combo names by
  // position.
  static const std::vector<KavoListScreenDef> d = [] {
    std::vector<KavoListScreenDef> v = {
        {"FV", "Volumes", 20, 302, 290, " $*", true, 494, "", "Select Volume", "", "", "VSF_TabSheet_Volume", "", false},
        {"FS", "SubVolumes", 21, 383, 290, " $*", true, 374, "",
         "Select Volume.SubVolume\n\nUse '$*.#*' to Display Volumes with Temporary Files", "", "",
         "VSF_TabSheet_SubVolume", "", false},
        {"FF", "Files", 22, 301, 1306, "", false, 2954, "File Name", kFilesHint, "Set Limits to files returned",
         "Include or Exclude File Names", "VSF_TabSheet_Files", "", false},
    };
    for (KavoListScreenDef& x : v) {
      x.Refresh = false;   // answered once
      x.TextOnly = false;  // no text-only blocks in these listings
    }
    return v;
  }();
  return d;
}

// ------------------------------------------------------------ the family

TKavoFileListScreens::TKavoFileListScreens(TForm_KAVO& form, QObject* parent)
    : QObject(parent), Panels(KavoChangePanels(form)), F(form) {
  setObjectName("KavoFileListScreens");
  // One name for each table row, in the table's order. A further row in KavoFileListScreenDefs
  // needs a further name here, or the index runs past the end.
  static const char* kCombo[] = {"FV_RzComboBox_Volume", "FS_RzComboBox_SubVolume", "FF_RzComboBox_FileName"};
  int i = 0;
  for (const KavoListScreenDef& d : KavoFileListScreenDefs()) {
    auto s = std::make_unique<TKavoListScreen>(d, F, this);
    s->Create();
    // The name combo under its own name.
    s->RzComboBox_Name->setObjectName(kCombo[i++]);
    F.RegisterControl(s->RzComboBox_Name);
    // Hidden but kept, because WireFS and MakeLimits put their own controls at this check box's
    // position.
    s->CheckBox_Rated->hide();
    s->RzCheckBox_AllRecs->hide();
    screens_.push_back(std::move(s));
  }
  // The wiring below uses these pointers without a null check, so the table must contain all three
  // codes and the screens must exist before the Wire calls.
  FV = Screen("FV");
  FS = Screen("FS");
  FF = Screen("FF");
  for (TKavoListScreen* s : {FV, FS}) {
    s->RzButton_Name->hide();
    s->Button_Config->hide();
  }
  WireFV();
  WireFS();
  WireFF();
  WireAlters();
}

// The members go before the QObject base, so screens_ deletes the list screens first, and a
// destroyed QObject takes itself off its parent's list of children. The base therefore does not
// delete them again.
TKavoFileListScreens::~TKavoFileListScreens() = default;

// Compares the whole code and returns null for an unknown one. Request, Clear and DrillDown rely
// on that to ignore codes of other screens.
TKavoListScreen* TKavoFileListScreens::Screen(const QString& code) const {
  for (const auto& s : screens_)
    if (code == s->Def.Code) return s.get();
  return nullptr;
}

void TKavoFileListScreens::Leave(int page) {
  // The limits panel is hidden just when the Files page itself is left, the name editor whichever
  // page is left.
  if (page == 22) FF->RzPanel_Config->hide();
  if (FF->HideNameEditor) FF->HideNameEditor();
}

void TKavoFileListScreens::Request(const QString& code) {
  if (TKavoListScreen* s = Screen(code)) s->Request();
}

void TKavoFileListScreens::Clear(const QString& code, const QStringList&) {
  if (TKavoListScreen* s = Screen(code)) s->Clear_Screen();
}

void TKavoFileListScreens::DrillDown(const QString& member, const QStringList&) {
  // The code is what follows the last underscore: "Switch_Page_to_FS" gives "FS". The screen
  // prepares its request here; sending is left to Request.
  if (TKavoListScreen* s = Screen(member.section('_', -1))) s->PrepareRequest();
}

void TKavoFileListScreens::Status(const QString& text) {
  // On page 24 the text goes to the detail screen's label once that screen has set FD_Status; in
  // other cases it goes to the Files page. Resetting the palette removes the colour of an earlier
  // message.
  QLabel* p = F.G_Current_Page == 24 && FD_Status ? FD_Status : FF->Panel_Status;
  p->setPalette(QPalette());
  p->setText(text);
}

namespace {

// popup() returns at once instead of waiting for a choice, so what the actions need must outlive
// the caller. A null def leaves the menu without a default item.
void ShowPopup(QMenu* menu, QAction* def) {
  menu->setDefaultAction(def);
  menu->popup(QCursor::pos());
}

}  // namespace

void TKavoFileListScreens::WireFV() {
  TKavoListScreen& s = *FV;
  s.AfterPrepare = [&s] { s.PatternName(" $*"); };
  // Bytes 200 to 288 are blanked first, so a short name leaves no old bytes behind it. Replacing
  // 89 bytes by 89 keeps the length. The name has bytes 201 to 247, between the "0" at 200 and the
  // "T" at 248.
  s.BodyOptions = [&s](QByteArray& m) {
    m.replace(200, 89, QByteArray(89, ' '));
    m[200] = '0';
    Put(m, 201, s.Name, 47);
    m[248] = 'T';
  };
  s.HintRules = {
      {0, "HANDPOINTLR",
       "Volume %N\n\nLeft-click to display SubVolumes for this Volume\nRight-click to display Action Menu"},
      {-1, "HANDPOINTR", "Volume %N\n\nRight-click to display Actions menu"},
  };
  // Reads Popup_Row when an action is triggered, not now. The actions can thus be made once and
  // still act on the row pressed last.
  auto name = [&s] { return s.CellText(TKavoListScreen::Popup_Row, 0); };
  QAction* subs = KavoMenuItem(F, s.PopupMenu, "FV_PopupItem_ViewSubVolumes", "View SubVolumes for this Volume");
  QAction* files = KavoMenuItem(F, s.PopupMenu, "FV_PopupItem_ViewFiles", "View Files for this Volume");
  QAction* openers = KavoMenuItem(F, s.PopupMenu, "FV_PopupItem_ViewOpeners", "View Openers for this Volume");
  connect(subs, &QAction::triggered, this, [this, name] { F.Switch_Page("Switch_Page_to_FS", name()); });
  // The pattern is widened to the depth the target page needs: "$DATA1" becomes "$DATA1.*" for the
  // files and "$DATA1.*.*" for the openers.
  connect(files, &QAction::triggered, this, [this, name] { F.Switch_Page("Switch_Page_To_FF", name() + ".*"); });
  connect(openers, &QAction::triggered, this, [this, name] { F.Switch_Page("Switch_Page_to_FO", name() + ".*.*"); });
  // A left press outside column 0 is taken but does nothing. Another button stores the row before
  // the menu opens, since the actions read it from there, and puts the volume's name into the
  // captions.
  s.OnCellPress = [this, &s, subs, files, openers](Qt::MouseButton b, int col, int row) {
    const QString n = s.CellText(row, 0);
    if (b == Qt::LeftButton) {
      if (col == 0) F.Switch_Page("Switch_Page_to_FS", n);
      return true;
    }
    TKavoListScreen::Popup_Row = row;
    subs->setText(n + " - View SubVolumes for this Volume");
    files->setText(n + " - View Files for this Volume");
    openers->setText(n + " - View Openers for this Volume");
    ShowPopup(s.PopupMenu, subs);
    return true;
  };
  // Clearing also puts the list back into ascending order of its first column.
  s.AfterClear = [&s] {
    if (TFrKavoGrid* g = s.Grid()) g->SortAscending(0);
  };
}

void TKavoFileListScreens::WireFS() {
  TKavoListScreen& s = *FS;
  FS_CheckBox_NoDetail = new QCheckBox("No Details", s.Page);
  FS_CheckBox_NoDetail->setObjectName("FS_CheckBox_NoDetail");
  FS_CheckBox_NoDetail->setToolTip("When checked will not request Detail\n (i.e. SubVol names only)");
  // Takes the place of the hidden check box, so Create() must have run before.
  FS_CheckBox_NoDetail->setGeometry(s.CheckBox_Rated->geometry());
  F.RegisterControl(FS_CheckBox_NoDetail);
  s.AfterPrepare = [this, &s] {
    s.PatternName(" $*");
    // The tick is copied when the request is prepared, and BodyOptions sends this copy.
    s.Option = FS_CheckBox_NoDetail->isChecked();
  };
  // Unlike the volume request there is no byte before the name: it has bytes 200 to 246. The flag
  // at 247 is the reverse of the box, so a ticked "No Details" sends "F".
  s.BodyOptions = [&s](QByteArray& m) {
    m.replace(200, 89, QByteArray(89, ' '));
    Put(m, 200, s.Name, 47);
    m[247] = s.Option ? 'F' : 'T';
    m[248] = 'T';
  };
  s.HintRules = {{0, "HANDPOINTLR",
                  "SubVol %N\n\nLeft-click to display Files for this SubVolumes\nRight-click to display Action Menu"}};
  auto name = [&s] { return s.CellText(TKavoListScreen::Popup_Row, 0); };
  QAction* files = KavoMenuItem(F, s.PopupMenu, "FS_PopupItem_ViewFiles", "View Files for this SubVol");
  QAction* openers = KavoMenuItem(F, s.PopupMenu, "FS_PopupItem_ViewOpeners", "View Openers for this SubVol");
  connect(files, &QAction::triggered, this, [this, name] { F.Switch_Page("Switch_Page_To_FF", name()); });
  // The row already names volume and subvolume, so one ".*" is enough: "$DATA1.SUBV" becomes
  // "$DATA1.SUBV.*".
  connect(openers, &QAction::triggered, this, [this, name] { F.Switch_Page("Switch_Page_to_FO", name() + ".*"); });
  s.OnCellPress = [this, &s, files, openers](Qt::MouseButton b, int col, int row) {
    const QString n = s.CellText(row, 0);
    // A left press on column 0 goes straight to the files; the other presses store the row and
    // open the menu.
    if (b == Qt::LeftButton && col == 0) {
      F.Switch_Page("Switch_Page_To_FF", n);
      return true;
    }
    TKavoListScreen::Popup_Row = row;
    files->setText(n + " - View Files for this SubVol");
    openers->setText(n + " - View Openers for this SubVol");
    ShowPopup(s.PopupMenu, nullptr);
    return true;
  };
  s.AfterClear = [this] { FS_CheckBox_NoDetail->setChecked(false); };
}

// ------------------------------------------------------------ Files

void TKavoFileListScreens::MakeLimits() {
  // Builds the limits panel and the Files page's extra controls. The check boxes get their first
  // state before any signal is connected, so the click handlers do not run while controls they use
  // are still missing.
  TKavoListScreen& s = *FF;
  QFrame* p = s.RzPanel_Config;
  p->setGeometry(380, 60, 340, 290);
  p->setToolTip("Set limits to the files returned");
  s.RzButton_Exit->setGeometry(312, 2, 24, 20);
  s.RzButton_Close->setGeometry(260, 258, 70, 24);
  s.RzButton_Close->setToolTip("Click to Close ");
  s.RzButton_Exit->setToolTip("Click to Close ");
  s.Button_Config->setToolTip("Set limits to the list of files found");
  int top = 28;
  // Stacks the boxes downwards: top starts at 28 and grows by 28 a call, so the fifth box, the
  // file code, sits at 140. The order of the calls is the order on the panel.
  auto box = [&](const char* name, const char* caption, const char* hint, bool checked) {
    auto* b = new QCheckBox(caption, p);
    b->setObjectName(name);
    b->setToolTip(hint);
    b->setChecked(checked);
    b->setGeometry(10, top, 210, 22);
    top += 28;
    F.RegisterControl(b);
    return b;
  };
  // Takes its height from the check box beside it, which must therefore be made first. The field
  // starts disabled, and FF_RzCheckBox_LimitSetClick enables it when that box is ticked.
  auto edit = [&](const char* name, int max, const char* hint, QCheckBox* beside) {
    auto* e = new QSpinBox(p);
    e->setObjectName(name);
    e->setRange(0, max);
    e->setToolTip(hint);
    e->setEnabled(false);
    e->setGeometry(224, beside->y(), 80, 22);
    F.RegisterControl(e);
    return e;
  };
  FF_RzCheckBox_LimitNone = box("FF_RzCheckBox_LimitNone", "No Limits", "Do Not Limit files returned", true);
  FF_RzCheckBox_LimitRollForward = box("FF_RzCheckBox_LimitRollForward", "Only if Roll Forward needed",
                                       "Return if File needs Roll Forward", false);
  FF_RzCheckBox_LimitBroken = box("FF_RzCheckBox_LimitBroken", "Only if File is Broken", "Return if File is Broken", false);
  FF_RzCheckBox_LimitCorrupt =
      box("FF_RzCheckBox_LimitCorrupt", "Only if File is Corrupt", "Return if File is Corupt", false);
  FF_RzCheckBox_LimitFileCode = box("FF_RzCheckBox_LimitFileCode", "Only if File Code is",
                                    "Return if File has the selected File Code", false);
  // The maximum of 99999 fits the five bytes that the request has for the code.
  FF_RzNumericEdit_FileCode = edit("FF_RzNumericEdit_FileCode", 99999, "File Code to select", FF_RzCheckBox_LimitFileCode);
  FF_RzCheckBox_LimitCrashOpen = box("FF_RzCheckBox_LimitCrashOpen", "Only if File is CrashOpen",
                                     "Return if File was open at System Shutdown", false);
  FF_RzCheckBox_LimitFileFull = box("FF_RzCheckBox_LimitFileFull", "Only if File Full is over",
                                    "Return if File is more than nnn percent full", false);
  FF_RzNumericEdit_FileFull = edit("FF_RzNumericEdit_FileFull", 99, "Return if File is more than nnn percent full",
                                   FF_RzCheckBox_LimitFileFull);
  auto* pct = new QLabel("% full", p);
  pct->setGeometry(308, FF_RzCheckBox_LimitFileFull->y(), 30, 22);
  FF_RzButton_Request = new QPushButton("Request", p);
  FF_RzButton_Request->setObjectName("FF_RzButton_Request");
  FF_RzButton_Request->setToolTip("Click to Request (If no Filename set will do all files)");
  FF_RzButton_Request->setEnabled(false);
  FF_RzButton_Request->setGeometry(10, 258, 80, 24);
  F.RegisterControl(FF_RzButton_Request);
  auto* locate = new QPushButton("...", s.Page);
  locate->setObjectName("FF_RzBmpButton_Locate");
  locate->setToolTip("Locate Directory/Files");
  // Sits above the name combo with its right edge on the combo's: x plus width minus its own width
  // of 24.
  locate->setGeometry(s.RzComboBox_Name->x() + s.RzComboBox_Name->width() - 24, s.RzComboBox_Name->y() - 24, 24, 22);
  F.RegisterControl(locate);
  connect(locate, &QPushButton::clicked, this, [this] { KavoFileLocator(F).File_RzBmpButton_LocateClick(); });
  FF_RzPanel_Display = new QLabel("All Files", s.Page);
  FF_RzPanel_Display->setObjectName("FF_RzPanel_Display");
  FF_RzPanel_Display->setTextFormat(Qt::PlainText);
  FF_RzPanel_Display->setFrameShape(QFrame::Panel);
  FF_RzPanel_Display->setToolTip("Display of current selection Criteria");
  FF_RzPanel_Display->setGeometry(s.CheckBox_Rated->x(), s.CheckBox_Rated->y(), 170, 22);
  F.RegisterControl(FF_RzPanel_Display);
  connect(FF_RzButton_Request, &QPushButton::clicked, &s, [&s] { s.RzButton_ConnectClick(); });
  connect(FF_RzCheckBox_LimitNone, &QCheckBox::toggled, this, [this] { FF_RzCheckBox_LimitNoneClick(); });
  for (QCheckBox* b : {FF_RzCheckBox_LimitRollForward, FF_RzCheckBox_LimitBroken, FF_RzCheckBox_LimitCorrupt,
                       FF_RzCheckBox_LimitFileCode, FF_RzCheckBox_LimitCrashOpen, FF_RzCheckBox_LimitFileFull})
    connect(b, &QCheckBox::toggled, this, [this, b] { FF_RzCheckBox_LimitSetClick(b); });
}

void TKavoFileListScreens::FF_RzCheckBox_LimitNoneClick() {
  // Acts on ticking alone. Clearing the other boxes calls FF_RzCheckBox_LimitSetClick for those
  // that were set. With RollForward and Broken ticked, clearing the first finds Broken still set
  // and unticks "No Limits" again; clearing the second finds none set and ticks it once more,
  // which re-enters here with nothing left to clear. The end state is "No Limits" alone.
  if (!FF_RzCheckBox_LimitNone->isChecked()) return;
  for (QCheckBox* b : {FF_RzCheckBox_LimitRollForward, FF_RzCheckBox_LimitBroken, FF_RzCheckBox_LimitCorrupt,
                       FF_RzCheckBox_LimitFileCode, FF_RzCheckBox_LimitCrashOpen, FF_RzCheckBox_LimitFileFull})
    b->setChecked(false);
  FF_RzPanel_Display->setText("All Files");
}

void TKavoFileListScreens::FF_RzCheckBox_LimitSetClick(QCheckBox* sender) {
  // A number field follows its own check box and takes the focus when ticked, so the value can be
  // typed at once.
  if (sender == FF_RzCheckBox_LimitFileCode) {
    FF_RzNumericEdit_FileCode->setEnabled(sender->isChecked());
    if (sender->isChecked()) FF_RzNumericEdit_FileCode->setFocus();
  }
  if (sender == FF_RzCheckBox_LimitFileFull) {
    FF_RzNumericEdit_FileFull->setEnabled(sender->isChecked());
    if (sender->isChecked()) FF_RzNumericEdit_FileFull->setFocus();
  }
  bool any = false;
  for (QCheckBox* b : {FF_RzCheckBox_LimitRollForward, FF_RzCheckBox_LimitBroken, FF_RzCheckBox_LimitCorrupt,
                       FF_RzCheckBox_LimitFileCode, FF_RzCheckBox_LimitCrashOpen, FF_RzCheckBox_LimitFileFull})
    any = any || b->isChecked();
  // "No Limits" and the six limits exclude each other. When the last limit is unticked, "No
  // Limits" comes back and the panel's Request button goes dead, as there is nothing to limit.
  if (!any) {
    if (!FF_RzCheckBox_LimitNone->isChecked()) FF_RzCheckBox_LimitNone->setChecked(true);
    FF_RzButton_Request->setEnabled(false);
    FF_RzPanel_Display->setText("All Files");
    FF_RzNumericEdit_FileCode->setEnabled(false);
    FF_RzNumericEdit_FileFull->setEnabled(false);
  } else {
    // The blocker stops this untick from emitting toggled. The criteria label keeps its old text
    // here; AfterPrepare rewrites it when a request is made.
    QSignalBlocker block(FF_RzCheckBox_LimitNone);
    FF_RzCheckBox_LimitNone->setChecked(false);
    FF_RzButton_Request->setEnabled(true);
  }
}

void TKavoFileListScreens::WireFF() {
  TKavoListScreen& s = *FF;
  MakeLimits();
  s.AfterPrepare = [this, &s] {
    // Limits cannot be opened while a listing is under way; DisplayDone or a clear enables the
    // button again.
    s.Button_Config->setEnabled(false);
    // The criteria text.
    QString crit;
    if (FF_RzCheckBox_LimitRollForward->isChecked()) crit += " RollForward";
    if (FF_RzCheckBox_LimitBroken->isChecked()) crit += " Broken";
    if (FF_RzCheckBox_LimitCorrupt->isChecked()) crit += " Corrupt";
    if (FF_RzCheckBox_LimitCrashOpen->isChecked()) crit += " CrashOpen";
    if (FF_RzCheckBox_LimitFileCode->isChecked()) {
      // The value is copied to FF_Number, and the fill limit to FF_Row, because BodyOptions sends
      // these copies.
      FF_Number = FF_RzNumericEdit_FileCode->value();
      crit += " FileCode=" + FF_RzNumericEdit_FileCode->text().trimmed();
    }
    if (FF_RzCheckBox_LimitFileFull->isChecked()) {
      FF_Row = FF_RzNumericEdit_FileFull->value();
      crit += " FileFull>" + FF_RzNumericEdit_FileFull->text().trimmed() + "%";
    }
    // With no limit ticked crit is empty and the label keeps the "All Files" that the click
    // handlers gave it.
    if (!crit.trimmed().isEmpty()) FF_RzPanel_Display->setText(crit.trimmed());
    // The name: "$" in front unless it starts with "$", "\", "+" or "-".
    QString t = s.RzComboBox_Name->currentText().trimmed();
    if (t.isEmpty()) t = "$*";
    // An empty name has become "$*" by now, so at(0) is valid. "DATA1.SUBV" turns into
    // "$DATA1.SUBV", while "-$SYSTEM.FRED.*" stays as it is.
    if (!QString("$\\+-").contains(t.at(0))) t = "$" + t;
    s.RzComboBox_Name->setEditText(t);
    s.Name = t;
  };
  s.BodyOptions = [this, &s](QByteArray& m) {
    // Blanks bytes 200 to 1304, which leaves the last byte of the 1306 byte message untouched. A
    // limit that is not ticked stays a blank in its place.
    m.replace(200, 1105, QByteArray(1105, ' '));
    m[200] = '0';
    m[248] = 'T';
    m[249] = 'F';
    m[250] = 'T';
    if (FF_RzCheckBox_LimitFileCode->isChecked()) {
      m[251] = 'T';
      // The file code has bytes 252 to 256, directly before the four flags at 257 to 260.
      Put(m, 252, Zero5(FF_Number), 5);
    }
    if (FF_RzCheckBox_LimitCrashOpen->isChecked()) m[257] = 'T';
    if (FF_RzCheckBox_LimitRollForward->isChecked()) m[258] = 'T';
    if (FF_RzCheckBox_LimitBroken->isChecked()) m[259] = 'T';
    if (FF_RzCheckBox_LimitCorrupt->isChecked()) m[260] = 'T';
    if (FF_RzCheckBox_LimitFileFull->isChecked()) {
      m[261] = '1';
      // Always three digits, so 85 is sent as "085". The clamp guards the width: a larger number
      // would need more than bytes 262 to 264.
      Put(m, 262, QString::asprintf("%03d", std::clamp(FF_Row, 0, 999)), 3);
    }
    // The list of names has its own field of 1000 bytes, 265 to 1264. The detail screen's request
    // with the same code puts its single name at 201 instead.
    Put(m, 265, s.Name.trimmed(), 1000);
  };
  connect(&s, &TKavoListScreen::DisplayDone, this, [&s] { s.Button_Config->setEnabled(true); });
  s.AfterClear = [this, &s] {
    FF_RzCheckBox_LimitNone->setChecked(true);
    // Called directly because setChecked emits nothing when "No Limits" is ticked already. The
    // call brings the label, the number fields and the Request button back to the unlimited state
    // in either case.
    FF_RzCheckBox_LimitSetClick(FF_RzCheckBox_LimitNone);
    FF_RzNumericEdit_FileCode->setValue(0);
    s.RzPanel_Config->hide();
    s.Button_Config->setEnabled(true);
  };
  // Files is set after construction, so it is read and tested when the callback runs, not when it
  // is made.
  s.OpenNameEditor = [this](TKavoListScreen& x) {
    if (Files) Files->NameEditor->Open(x);
  };
  s.HideNameEditor = [this] {
    if (Files) Files->NameEditor->Hide();
  };
  s.HintRules = {
      {2, "HANDPOINTLR", "File %N\n\nLeft-click to display File Detail\nRight-click to display Actions menu"},
      {64, "HANDPOINTLR",
       "File %N\n\nLeft-click to display Fully expanded Path Name\nRight-click to display Actions menu"},
      {-1, "HANDPOINTR", "File %N\n\nRight-click to display Actions menu"},
  };
  // The file name is in column 2 here, not in column 0 as on the other two pages; column 0 holds
  // the "X" of marked rows.
  s.HintNameCol = 2;
  MakeFFMenu();
  s.OnCellPress = [this, &s](Qt::MouseButton b, int col, int row) {
    // A row without a file name, such as an empty one, answers to no button.
    if (s.CellText(row, 2).isEmpty()) return true;
    if (b == Qt::LeftButton && col == 2) {
      // Removes the detail page's last status text before that page opens. FindControl is asked by
      // name, and the cast gives null if no such label is found.
      if (auto* st = qobject_cast<QLabel*>(F.FindControl("FD_Panel_Status"))) st->clear();
      F.Switch_Page("Switch_Page_to_FD", s.CellText(row, 2));
    } else if (b == Qt::LeftButton && col == 64) {
      if (Files) Files->Show_OSSPath(s, row, 64, 2, 69);
    } else if (b == Qt::RightButton) {
      FF_Popup(row);
    }
    return true;
  };
}

void TKavoFileListScreens::MakeFFMenu() {
  QMenu* menu = FF->PopupMenu;
  // One row describes one top-level item. Sub1 set means a submenu with two alters; Code set means
  // a single alter; with both 0 the item is connected by hand after the loop, which is why such
  // rows need Held.
  struct Top {
    const char* Name;
    const char* Caption;
    int Code;           // alter code of an item without sub-items, 0 none
    int Sub1, Sub2;     // sub-item codes
    QAction* TKavoFileListScreens::*Held;  // the screen's pointer to it, or none
  };
  static const Top kItems[] = {
      {"FF_PopupItem_ViewFileDetail", "View File Detail", 0, 0, 0, &TKavoFileListScreens::FF_PopupItem_ViewFileDetail},
      {"FF_PopupItem_ViewFile", "View File Contents", 0, 0, 0, &TKavoFileListScreens::FF_PopupItem_ViewFile},
      {"FF_PopupItem_ViewFileOpener", "View File Openers", 0, 0, 0, &TKavoFileListScreens::FF_PopupItem_ViewFileOpener},
      {"FF_PopupItem_PurgeFile", "Purge File", 36, 0, 0, nullptr},
      {"FF_PopupItem_PurgeDataFile", "PurgeData File", 37, 0, 0, &TKavoFileListScreens::FF_PopupItem_PurgeDataFile},
      {"FF_PopupItem_RenameFile", "Rename File ...", 58, 0, 0, &TKavoFileListScreens::FF_PopupItem_RenameFile},
      {"FF_PopupItem_SetFileSecurity", "Set File Security ...", 59, 0, 0, nullptr},
      {"FF_PopupItem_SetFileOwner", "Set File Owner ...", 60, 0, 0, nullptr},
      {"FF_PopupItem_SetFileCode", "Set File Code ...", 61, 0, 0, nullptr},
      {"FF_PopupItem_SetFileMaxExtents", "Set File Max Extents ...", 62, 0, 0, nullptr},
      {"FF_PopupItem_SetFileAudited", "Set File Audited", 0, 38, 39, nullptr},
      {"FF_PopupItem_SetFileLicense", "Set File License", 0, 40, 41, nullptr},
      {"FF_PopupItem_SetFileProgId", "Set File ProgId", 0, 42, 43, nullptr},
      {"FF_PopupItem_SetFileAuditCompress", "Set File Audit Compress", 0, 44, 45, nullptr},
      {"FF_PopupItem_SetFileBufferedWrites", "Set File Buffered Writes", 0, 46, 47, nullptr},
      {"FF_PopupItem_SetFileVerifyWrites", "Set File Verify Writes", 0, 48, 49, nullptr},
      {"FF_PopupItem_SetFileSerialWrites", "Set File Serial Writes", 0, 50, 51, nullptr},
      {"FF_PopupItem_SetFileClearOnPurge", "Set File Clear-On-Purge", 0, 52, 53, nullptr},
      {"FF_PopupItem_SetFileRefreshEOF", "Set File Refresh EOF", 0, 54, 55, nullptr},
      {"FF_PopupItem_ResetBrokenFlag", "Reset Broken Flag", 0, 56, 57, nullptr},
      {"FF_PopupItem_AllocateExtents", "Allocate Extents ...", 63, 0, 0, nullptr},
      {"FF_PopupItem_DeAllocateExtents", "Deallocate Extents", 64, 0, 0, nullptr},
      {"FF_PopupItem_ShowallProcesses", "Show all Processes with this Object File", 0, 0, 0,
       &TKavoFileListScreens::FF_PopupItem_ShowallProcesses},
  };
  for (const Top& t : kItems) {
    QAction* a = nullptr;
    if (t.Sub1) {
      auto* sub = new QMenu(t.Caption, menu);
      a = menu->addMenu(sub);
      for (int code : {t.Sub1, t.Sub2}) {
        // The result is used unchecked here and below, so a code in the table must be one that
        // KavoFileAlterOf knows.
        const KavoFileAlter* x = KavoFileAlterOf(code);
        QAction* si = KavoMenuItem(F, sub, x->Item, x->Caption);
        connect(si, &QAction::triggered, this, [this, name = QString(x->Item)] { FF_PopupItem_FileAlterClick(name); });
      }
    } else {
      a = menu->addAction(t.Caption);
    }
    a->setObjectName(t.Name);
    // Held is a pointer to a member, so this stores the action in the screen's own field named by
    // the row.
    if (t.Held) this->*t.Held = a;
    // The suffix is kept apart from the text because the popup functions rebuild the text each
    // time as file name plus suffix.
    a->setProperty("kavoSuffix", QString(" - ") + t.Caption);
    F.RegisterControl(a);
    const QString name = t.Name;
    if (t.Code) {
      const KavoFileAlter* x = KavoFileAlterOf(t.Code);
      // An alter marked "n" is started by its item name right away; the others go to the dialog
      // handler with their code.
      if (x->Dialog == 'n')
        connect(a, &QAction::triggered, this, [this, name] { FF_PopupItem_FileAlterClick(name); });
      else
        connect(a, &QAction::triggered, this, [this, code = t.Code] { FF_PopupItem_DialogClick(code); });
    }
  }
  // The suffixes that differ from the design captions.
  FF_PopupItem_PurgeDataFile->setProperty("kavoSuffix", " - Purge File Data");
  // Evaluated when an item is chosen, so it gives the file that FF_Popup or FD_Popup stored last.
  auto file = [this] { return Ctrl_FFA.Name; };
  connect(FF_PopupItem_ViewFileDetail, &QAction::triggered, this,
          [this, file] { F.Switch_Page("Switch_Page_to_FD", file()); });
  connect(FF_PopupItem_ViewFile, &QAction::triggered, this,
          [this, file] { F.Switch_Page("Switch_Page_To_FVF", file()); });
  connect(FF_PopupItem_ViewFileOpener, &QAction::triggered, this,
          [this, file] { F.Switch_Page("Switch_Page_to_FO", file()); });
  connect(FF_PopupItem_ShowallProcesses, &QAction::triggered, this,
          [this, file] { F.Switch_Page_to_AP(32, file()); });
}

// Reads the grid's data, not its visible cells, by the field name "Col_" and the column number. A
// missing grid or field gives an empty text.
QString TKavoFileListScreens::RecordField(int rec, int col) const {
  TFrKavoGrid* g = FF->Grid();
  if (!g) return QString();
  TKavoMemData* m = g->Grid->mData();
  const int f = m->FieldIndex("Col_" + QString::number(col));
  return f < 0 ? QString() : m->FieldText(rec, f).trimmed();
}

// Records count from 1, so a first of 0 means that none is marked. Marks on records 3 and 7 return
// 2 and set first to 3. The caller may pass null if the position is not needed.
int TKavoFileListScreens::MarkedCount(int* first) const {
  TFrKavoGrid* g = FF->Grid();
  if (first) *first = 0;
  if (!g) return 0;
  int n = 0;
  for (int rec = 1; rec <= g->Grid->mData()->RecordCount(); ++rec)
    if (RecordField(rec, 0) == "X") {
      if (n++ == 0 && first) *first = rec;
    }
  return n;
}

void TKavoFileListScreens::FF_Popup(int row) {
  TKavoListScreen& s = *FF;
  int first = 0;
  // Marks win over the pressed row. With any row marked, even a single one, the values come from
  // the first marked record and Popup_Row is left alone.
  const int marked = MarkedCount(&first);
  if (marked == 0) {
    TKavoListScreen::Popup_Row = row;
    Ctrl_FFA.Name = s.CellText(row, 2);
    Ctrl_FFA.Text_1 = s.CellText(row, 20);
    Ctrl_FFA.Text_2 = s.CellText(row, 21);
    Ctrl_FFA.Text_3 = s.CellText(row, 3);
    Ctrl_FFA.Text_4 = s.CellText(row, 9);
    Ctrl_FFA.Text_5 = s.CellText(row, 10);
  } else {
    // Strips leading zeros but keeps the last digit: "00100" becomes "100" and "000" becomes "0".
    auto num = [this, first](int col) {
      QString t = RecordField(first, col);
      while (t.size() > 1 && t.startsWith('0')) t.remove(0, 1);
      return t;
    };
    Ctrl_FFA.Name = RecordField(first, 2);
    Ctrl_FFA.Text_1 = num(20);
    Ctrl_FFA.Text_2 = num(21);
    Ctrl_FFA.Text_3 = num(3);
    Ctrl_FFA.Text_4 = RecordField(first, 9);
    Ctrl_FFA.Text_5 = RecordField(first, 10);
  }
  QString prefix = Ctrl_FFA.Name;
  QAction* show = FF_PopupItem_ShowallProcesses;
  show->setVisible(false);
  // Viewing and renaming work on one file, so these items are greyed out while marks exist.
  const bool single = marked == 0;
  for (QAction* a : {FF_PopupItem_ViewFileDetail, FF_PopupItem_ViewFile, FF_PopupItem_ViewFileOpener,
                    FF_PopupItem_RenameFile, FF_PopupItem_ShowallProcesses})
    a->setEnabled(single);
  if (single) {
    // The process item is offered for file codes 100, 700 and 800. It was hidden above, so a
    // choice made for an earlier file does not linger.
    if (Ctrl_FFA.Text_3 == "100" || Ctrl_FFA.Text_3 == "700" || Ctrl_FFA.Text_3 == "800") show->setVisible(true);
  } else {
    prefix = "Selected Files";
  }
  for (QAction* a : s.PopupMenu->actions()) a->setText(prefix + a->property("kavoSuffix").toString());
  ShowPopup(s.PopupMenu, nullptr);
}

// Shows the Files menu for the detail page's file and takes no account of marks in the Files list.
// The row, name and code come from the caller, so the list's grid is not read.
void TKavoFileListScreens::FD_Popup(int row, const QString& name, const QString& code) {
  TKavoListScreen::Popup_Row = row;
  Ctrl_FFA.Name = name;
  // The codes below are compared as text, so "00100" must first become "100".
  QString c = code;
  while (c.size() > 1 && c.startsWith('0')) c.remove(0, 1);
  Ctrl_FFA.Text_3 = c;
  QAction* show = FF_PopupItem_ShowallProcesses;
  // Enabled explicitly because FF_Popup may have left them grey for marked files. View File Detail
  // is switched off, as that page is already open.
  for (QAction* a : {FF_PopupItem_ViewFile, FF_PopupItem_ViewFileOpener, FF_PopupItem_RenameFile,
                    FF_PopupItem_ShowallProcesses})
    a->setEnabled(true);
  FF_PopupItem_ViewFileDetail->setEnabled(false);
  show->setVisible(c == "100" || c == "700" || c == "800");
  for (QAction* a : FF->PopupMenu->actions()) a->setText(name + a->property("kavoSuffix").toString());
  ShowPopup(FF->PopupMenu, nullptr);
}

// ------------------------------------------------------------ install

TKavoFileListScreens* KavoFileListScreens_Install(TForm_KAVO& f, TKavoFilesScreens* files) {
  auto* s = new TKavoFileListScreens(f, &f);
  // Uses the given screens or looks for them among the form's children. The result may be null,
  // which the callbacks using Files test for.
  s->Files = files ? files : f.findChild<TKavoFilesScreens*>();
  f.InstallScreen("FileLists", s);
  for (const char* code : {"FV", "FS", "FF"})
    if (TKavoListScreen* x = s->Screen(code)) {
      // Publishes the screen's Displays count as a Qt property, 0 at first and renewed at every
      // DisplayDone, so it can be read through QObject alone. With x as context, the connection
      // ends together with the screen.
      x->setProperty("kavoDisplays", 0);
      QObject::connect(x, &TKavoListScreen::DisplayDone, x, [x] { x->setProperty("kavoDisplays", x->Displays); });
    }
  return s;
}
