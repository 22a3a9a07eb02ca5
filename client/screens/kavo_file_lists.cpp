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
#include "client/screens/kavo_file_locator.h"
#include "client/screens/kavo_files_screens.h"
#include "client/views/kavo_views.h"

namespace {

const char kFilesHint[] =
    "Select FileName\nUse '$<vol>.#*' to Display Temporary Files\nNote   : Click File Name button to set/get list "
    "breakdown\nFormat: $vol1.subvol.file1 ! $vol1.subvol2.vol2 ! $vol3.subvol.vol3\nAdd extra space-separated objects "
    "with \"+\" (e.g. $SYSTEM.SUBV+FILE1 +$DATA1.SUBV+FILE3 gives both)\nExclude objects with \"-\" (e.g. "
    "$SYSTEM.*.* -$SYSTEM.FRED.* excludes $SYSTEM.FRED.*)\nup to 20 \"+\"s or \"-\"s can be used";

// Field widths of request 307.
constexpr int kNameWidth = 47, kOwnerWidth = 80, kSecurityWidth = 4;

void Put(QByteArray& m, int off, const QString& text, int width) {
  const QByteArray t = text.toLatin1().left(width);
  m.replace(off, t.size(), t);
}

QString Zero5(qint32 n) { return QString::asprintf("%05d", std::clamp(n, 0, 99999)); }

}  // namespace

const std::vector<KavoListScreenDef>& KavoFileListScreenDefs() {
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

// ------------------------------------------------------------ the alter table

const std::vector<KavoFileAlter>& KavoFileAlters() {
  static const std::vector<KavoFileAlter> t = {
      {36, "FF_PopupItem_PurgeFile", "Purge File", 'n', "Purge ONLY File = ", "Purge All Selected Files", 248, -1, ' '},
      {37, "FF_PopupItem_PurgeDataFile", "PurgeData File", 'n', "PurgeData ONLY File = ", "PurgeData All Selected Files", 372, -1, ' '},
      {38, "FF_PopupItem_SubItem_Audited", "Audited", 'n', "Audit ON ONLY File = ", "Audit ON Selected Files", 361, 362, 'T'},
      {39, "FF_PopupItem_SubItem_NotAudited", "Not Audited", 'n', "Audit OFF ONLY File = ", "Audit OFF All Selected Files", 361, 362, 'F'},
      {40, "FF_PopupItem_SubItem_MakeLicensed", "Make Licensed", 'n', "License ONLY File = ", "License All Selected Files", 344, 345, 'T'},
      {41, "FF_PopupItem_SubItem_RevokeLicense", "Revoke License", 'n', "Revoke License ONLY File = ", "Revoke License All Selected Files", 344, 345, 'F'},
      {42, "FF_PopupItem_SubItem_MakeProgId", "Make ProgId", 'n', "ProgId ON ONLY File = ", "ProgId ON All Selected Files", 346, 347, 'T'},
      {43, "FF_PopupItem_SubItem_RevokeProgId", "Revoke ProgId", 'n', "ProgId OFF ONLY File = ", "ProgId OFF All Selected Files", 346, 347, 'F'},
      {44, "FF_PopupItem_SubItem_AuditCompressOn", "Audit Compress ON", 'n', "Audit Compress ON ONLY File = ", "Audit Compress ON All Selected Files", 342, 343, 'T'},
      {45, "FF_PopupItem_SubItem_AuditCompressOff", "Audit Compress OFF", 'n', "Audit Compress OFF ONLY File = ", "Audit Compress OFF All Selected Files", 342, 343, 'F'},
      {46, "FF_PopupItem_SubItem_BufferedWritesON", "Buffered Writes ON", 'n', "Buffered Writes ON ONLY File = ", "Buffered Writes ON All Selected Files", 334, 335, 'T'},
      {47, "FF_PopupItem_SubItem_BufferedWritesOFF", "Buffered Writes OFF", 'n', "Buffered Writes OFF ONLY File = ", "Buffered Writes OFF All Selected Files", 334, 335, 'F'},
      {48, "FF_PopupItem_SubItem_VerifyWritesON", "Verify Writes ON", 'n', "Verify Writes ON ONLY File = ", "Verify Writes ON All Selected Files", 330, 331, 'T'},
      {49, "FF_PopupItem_SubItem_VerifyWritesOFF", "Verify Writes OFF", 'n', "Verify Writes OFF ONLY File = ", "Verify Writes OFF All Selected Files", 330, 331, 'F'},
      {50, "FF_PopupItem_SubItem_SerialWritesON", "Serial Writes ON", 'n', "Serial Writes ON ONLY File = ", "Serial Writes ON All Selected Files", 332, 333, 'T'},
      {51, "FF_PopupItem_SubItem_SerialWritesOFF", "Serial Writes OFF", 'n', "Serial Writes OFF ONLY File = ", "Serial Writes OFF All Selected Files", 332, 333, 'F'},
      {52, "FF_PopupItem_SubItem_ClearOnPurgeON", "Clear-On-Purge ON", 'n', "Clear-on-Purge ON ONLY File = ", "Clear-on-Purge ON All Selected Files", 348, 349, 'T'},
      {53, "FF_PopupItem_SubItem_ClearOnPurgeOFF", "Clear-On-Purge OFF", 'n', "Clear-on-Purge OFF ONLY File = ", "Clear-on-Purge OFF All Selected Files", 348, 349, 'F'},
      {54, "FF_PopupItem_SubItem_RefreshEOFON", "Refresh EOF ON", 'n', "Refresh EOF ON ONLY File = ", "Refresh EOF ON All Selected Files", 363, 364, 'T'},
      {55, "FF_PopupItem_SubItem_RefreshEOFOFF", "Refresh EOF OFF", 'n', "Refresh EOF OFF ONLY File = ", "Refresh EOF OFF All Selected Files", 363, 364, 'F'},
      {56, "FF_PopupItem_SubItem_ThisPartitionOnly", "This Partition Only", 'n', "Reset Broken Flag (This Partition) ONLY File = ", "Reset Broken Flag (This Partition) All Selected Files", 365, 247, 'T'},
      {57, "FF_PopupItem_SubItem_AllPartitions", "All Partitions", 'n', "Reset Broken Flag (All Partitions) ONLY File = ", "Reset Broken Flag (All Partitions) All Selected Files", 365, 247, 'F'},
      {58, "FF_PopupItem_RenameFile", "Rename File ...", 't', "Rename File - ", "Disabled - single file only", 373, -1, ' '},
      {59, "FF_PopupItem_SetFileSecurity", "Set File Security ...", 't', "Change File Security for File - ", "Change File Security for All Selected Jobs", 350, -1, ' '},
      {60, "FF_PopupItem_SetFileOwner", "Set File Owner ...", 't', "Change File Owner for File - ", "Change File Owner for All Selected Jobs", 249, -1, ' '},
      {61, "FF_PopupItem_SetFileCode", "Set File Code ...", 'd', "Change File Code for File = ", "Change File Code for All Selected Jobs", 355, -1, ' '},
      {62, "FF_PopupItem_SetFileMaxExtents", "Set File Max Extents ...", 'd', "Change File Max Extents for File = ", "Change File Max Extents for All Selected Jobs", 336, -1, ' '},
      {63, "FF_PopupItem_AllocateExtents", "Allocate Extents ...", 'd', "Allocate Extents for File = ", "Allocate Extents for All Selected Jobs", 366, -1, ' '},
      {64, "FF_PopupItem_DeAllocateExtents", "Deallocate Extents", 'n', "Deallocate Extents ", "Deallocate Extents All Selected Files", 366, -1, ' '},
  };
  return t;
}

const KavoFileAlter* KavoFileAlterOf(int code) {
  for (const KavoFileAlter& a : KavoFileAlters())
    if (a.Code == code) return &a;
  return nullptr;
}

QByteArray KavoBuildFileAlter(const Ctrl_FFA_def& c, const QString& id, QString* refused) {
  auto refuse = [refused](const QString& why) {
    if (refused) *refused = why;
    return QByteArray();
  };
  const KavoFileAlter* a = KavoFileAlterOf(c.Action_Code);
  if (!a) return refuse(" Unknown file action " + QString::number(c.Action_Code));
  QString name = c.Name.trimmed();
  if (name.endsWith('.')) name.chop(1);
  if (name.isEmpty()) return refuse(" No file name given: nothing sent");
  // A name cut to its field could name another file: refused, never cut.
  if (name.size() > kNameWidth)
    return refuse(QString(" File name longer than %1 characters: nothing sent").arg(kNameWidth));
  const QString obj = c.Object_Name.trimmed();
  const int width = a->Code == 58 ? kNameWidth : a->Code == 59 ? kSecurityWidth : a->Code == 60 ? kOwnerWidth : 0;
  if (width && obj.size() > width) {
    static const char* what[] = {"New file name", "Security", "Owner"};
    return refuse(QString(" %1 longer than %2 characters: nothing sent").arg(what[a->Code - 58]).arg(width));
  }
  QByteArray m = UT_Init_Msg(723, 307);
  const QByteArray rid = id.toLatin1().left(20);
  m.replace(45, rid.size(), rid);
  Put(m, 200, name, kNameWidth);
  m[a->Flag] = 'T';
  if (a->Value >= 0) m[a->Value] = a->ValueChar;
  switch (a->Code) {
    case 58: Put(m, 374, obj, kNameWidth); break;
    case 59: Put(m, 351, obj, kSecurityWidth); break;
    case 60: Put(m, 250, obj, kOwnerWidth); break;
    case 61: Put(m, 356, Zero5(c.Number), 5); break;
    case 62: Put(m, 337, Zero5(c.Number), 5); break;
    case 63: Put(m, 367, Zero5(c.Number), 5); break;
    case 64: Put(m, 367, "00000", 5); break;
    default: break;
  }
  m[722] = '<';
  return m;
}

// ------------------------------------------------------------ the family

TKavoFileListScreens::TKavoFileListScreens(TForm_KAVO& form, QObject* parent)
    : QObject(parent), Panels(KavoChangePanels(form)), F(form) {
  setObjectName("KavoFileListScreens");
  static const char* kCombo[] = {"FV_RzComboBox_Volume", "FS_RzComboBox_SubVolume", "FF_RzComboBox_FileName"};
  int i = 0;
  for (const KavoListScreenDef& d : KavoFileListScreenDefs()) {
    auto s = std::make_unique<TKavoListScreen>(d, F, this);
    s->Create();
    // The name combo under its own name.
    s->RzComboBox_Name->setObjectName(kCombo[i++]);
    F.RegisterControl(s->RzComboBox_Name);
    s->CheckBox_Rated->hide();
    s->RzCheckBox_AllRecs->hide();
    screens_.push_back(std::move(s));
  }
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
  Panels.AddHandler({36, 64, [this] {
                       // A dialog's Change.
                       const int code = Panels.Pending_Change;
                       QWidget* host = AlterHost();
                       if (!host) return;
                       if (code == 58) {
                         if (F.Settings.ConfirmWanted) {
                           Panels.Main_RzButton_ChangeSingle->setText("Rename File - " + Ctrl_FFA.Name + " to " +
                                                                      Panels.Main_Edit_ChangeOne->text().trimmed());
                           Panels.Main_RzButton_ChangeAll->setText("Disabled - single file only");
                           Panels.Main_RzButton_ChangeAll->setEnabled(false);
                           Confirm(host);
                         } else {
                           Panels.Main_Button_ChangeSingleClick();
                         }
                         return;
                       }
                       // Marks anywhere in the answer count, not only on the page shown.
                       if (MarkedCount() > 0) {
                         Panels.Main_RzButton_ChangeAll->setEnabled(true);
                         if (!F.Settings.ConfirmWanted) {
                           Panels.Main_Button_ChangeAllClick();
                           return;
                         }
                       }
                       if (F.Settings.ConfirmWanted)
                         Confirm(host);
                       else
                         Panels.Main_Button_ChangeSingleClick();
                     },
                     [this] {
                       // Change ONLY.
                       const int code = Panels.Pending_Change;
                       if (Ctrl_FFA.Name.isEmpty()) return;
                       if (code >= 58 && code <= 60) {
                         Ctrl_FFA.Object_Name = Panels.Main_Edit_ChangeOne->text().trimmed();
                         if (Ctrl_FFA.Object_Name.isEmpty()) return;
                       } else if (code >= 61 && code <= 63) {
                         Ctrl_FFA.Number = Panels.Main_RzSpinEdit_ChangeNbr->value();
                       } else if (code == 64) {
                         Ctrl_FFA.Number = 0;
                       }
                       Request_FFA();
                     },
                     [this] { Request_FFA_Next(); },
                     // Enter in the text field acts as the Change button: the
                     // confirmation setting holds for it too.
                     [this] { Panels.Main_Button_ChangeOneClick(); }});
}

TKavoFileListScreens::~TKavoFileListScreens() = default;

TKavoListScreen* TKavoFileListScreens::Screen(const QString& code) const {
  for (const auto& s : screens_)
    if (code == s->Def.Code) return s.get();
  return nullptr;
}

void TKavoFileListScreens::Leave(int page) {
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
  if (TKavoListScreen* s = Screen(member.section('_', -1))) s->PrepareRequest();
}

void TKavoFileListScreens::Status(const QString& text) {
  QLabel* p = F.G_Current_Page == 24 && FD_Status ? FD_Status : FF->Panel_Status;
  p->setPalette(QPalette());
  p->setText(text);
}

namespace {

void ShowPopup(QMenu* menu, QAction* def) {
  menu->setDefaultAction(def);
  menu->popup(QCursor::pos());
}

}  // namespace

void TKavoFileListScreens::WireFV() {
  TKavoListScreen& s = *FV;
  s.AfterPrepare = [&s] { s.PatternName(" $*"); };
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
  auto name = [&s] { return s.CellText(TKavoListScreen::Popup_Row, 0); };
  QAction* subs = KavoMenuItem(F, s.PopupMenu, "FV_PopupItem_ViewSubVolumes", "View SubVolumes for this Volume");
  QAction* files = KavoMenuItem(F, s.PopupMenu, "FV_PopupItem_ViewFiles", "View Files for this Volume");
  QAction* openers = KavoMenuItem(F, s.PopupMenu, "FV_PopupItem_ViewOpeners", "View Openers for this Volume");
  connect(subs, &QAction::triggered, this, [this, name] { F.Switch_Page("Switch_Page_to_FS", name()); });
  connect(files, &QAction::triggered, this, [this, name] { F.Switch_Page("Switch_Page_To_FF", name() + ".*"); });
  connect(openers, &QAction::triggered, this, [this, name] { F.Switch_Page("Switch_Page_to_FO", name() + ".*.*"); });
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
  s.AfterClear = [&s] {
    if (TFrKavoGrid* g = s.Grid()) g->SortAscending(0);
  };
}

void TKavoFileListScreens::WireFS() {
  TKavoListScreen& s = *FS;
  FS_CheckBox_NoDetail = new QCheckBox("No Details", s.Page);
  FS_CheckBox_NoDetail->setObjectName("FS_CheckBox_NoDetail");
  FS_CheckBox_NoDetail->setToolTip("When checked will not request Detail\n (i.e. SubVol names only)");
  FS_CheckBox_NoDetail->setGeometry(s.CheckBox_Rated->geometry());
  F.RegisterControl(FS_CheckBox_NoDetail);
  s.AfterPrepare = [this, &s] {
    s.PatternName(" $*");
    s.Option = FS_CheckBox_NoDetail->isChecked();
  };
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
  connect(openers, &QAction::triggered, this, [this, name] { F.Switch_Page("Switch_Page_to_FO", name() + ".*"); });
  s.OnCellPress = [this, &s, files, openers](Qt::MouseButton b, int col, int row) {
    const QString n = s.CellText(row, 0);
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
  if (!FF_RzCheckBox_LimitNone->isChecked()) return;
  for (QCheckBox* b : {FF_RzCheckBox_LimitRollForward, FF_RzCheckBox_LimitBroken, FF_RzCheckBox_LimitCorrupt,
                       FF_RzCheckBox_LimitFileCode, FF_RzCheckBox_LimitCrashOpen, FF_RzCheckBox_LimitFileFull})
    b->setChecked(false);
  FF_RzPanel_Display->setText("All Files");
}

void TKavoFileListScreens::FF_RzCheckBox_LimitSetClick(QCheckBox* sender) {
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
  if (!any) {
    if (!FF_RzCheckBox_LimitNone->isChecked()) FF_RzCheckBox_LimitNone->setChecked(true);
    FF_RzButton_Request->setEnabled(false);
    FF_RzPanel_Display->setText("All Files");
    FF_RzNumericEdit_FileCode->setEnabled(false);
    FF_RzNumericEdit_FileFull->setEnabled(false);
  } else {
    QSignalBlocker block(FF_RzCheckBox_LimitNone);
    FF_RzCheckBox_LimitNone->setChecked(false);
    FF_RzButton_Request->setEnabled(true);
  }
}

void TKavoFileListScreens::WireFF() {
  TKavoListScreen& s = *FF;
  MakeLimits();
  s.AfterPrepare = [this, &s] {
    s.Button_Config->setEnabled(false);
    // The criteria text.
    QString crit;
    if (FF_RzCheckBox_LimitRollForward->isChecked()) crit += " RollForward";
    if (FF_RzCheckBox_LimitBroken->isChecked()) crit += " Broken";
    if (FF_RzCheckBox_LimitCorrupt->isChecked()) crit += " Corrupt";
    if (FF_RzCheckBox_LimitCrashOpen->isChecked()) crit += " CrashOpen";
    if (FF_RzCheckBox_LimitFileCode->isChecked()) {
      FF_Number = FF_RzNumericEdit_FileCode->value();
      crit += " FileCode=" + FF_RzNumericEdit_FileCode->text().trimmed();
    }
    if (FF_RzCheckBox_LimitFileFull->isChecked()) {
      FF_Row = FF_RzNumericEdit_FileFull->value();
      crit += " FileFull>" + FF_RzNumericEdit_FileFull->text().trimmed() + "%";
    }
    if (!crit.trimmed().isEmpty()) FF_RzPanel_Display->setText(crit.trimmed());
    // The name: "$" in front unless it starts with "$", "\", "+" or "-".
    QString t = s.RzComboBox_Name->currentText().trimmed();
    if (t.isEmpty()) t = "$*";
    if (!QString("$\\+-").contains(t.at(0))) t = "$" + t;
    s.RzComboBox_Name->setEditText(t);
    s.Name = t;
  };
  s.BodyOptions = [this, &s](QByteArray& m) {
    m.replace(200, 1105, QByteArray(1105, ' '));
    m[200] = '0';
    m[248] = 'T';
    m[249] = 'F';
    m[250] = 'T';
    if (FF_RzCheckBox_LimitFileCode->isChecked()) {
      m[251] = 'T';
      Put(m, 252, Zero5(FF_Number), 5);
    }
    if (FF_RzCheckBox_LimitCrashOpen->isChecked()) m[257] = 'T';
    if (FF_RzCheckBox_LimitRollForward->isChecked()) m[258] = 'T';
    if (FF_RzCheckBox_LimitBroken->isChecked()) m[259] = 'T';
    if (FF_RzCheckBox_LimitCorrupt->isChecked()) m[260] = 'T';
    if (FF_RzCheckBox_LimitFileFull->isChecked()) {
      m[261] = '1';
      Put(m, 262, QString::asprintf("%03d", std::clamp(FF_Row, 0, 999)), 3);
    }
    Put(m, 265, s.Name.trimmed(), 1000);
  };
  connect(&s, &TKavoListScreen::DisplayDone, this, [&s] { s.Button_Config->setEnabled(true); });
  s.AfterClear = [this, &s] {
    FF_RzCheckBox_LimitNone->setChecked(true);
    FF_RzCheckBox_LimitSetClick(FF_RzCheckBox_LimitNone);
    FF_RzNumericEdit_FileCode->setValue(0);
    s.RzPanel_Config->hide();
    s.Button_Config->setEnabled(true);
  };
  s.OpenNameEditor = [this](TKavoListScreen& x) {
    if (auto* files = F.findChild<TKavoFilesScreens*>()) files->NameEditor->Open(x);
  };
  s.HideNameEditor = [this] {
    if (auto* files = F.findChild<TKavoFilesScreens*>()) files->NameEditor->Hide();
  };
  s.HintRules = {
      {2, "HANDPOINTLR", "File %N\n\nLeft-click to display File Detail\nRight-click to display Actions menu"},
      {64, "HANDPOINTLR",
       "File %N\n\nLeft-click to display Fully expanded Path Name\nRight-click to display Actions menu"},
      {-1, "HANDPOINTR", "File %N\n\nRight-click to display Actions menu"},
  };
  s.HintNameCol = 2;
  MakeFFMenu();
  s.OnCellPress = [this, &s](Qt::MouseButton b, int col, int row) {
    if (s.CellText(row, 2).isEmpty()) return true;
    if (b == Qt::LeftButton && col == 2) {
      if (auto* st = qobject_cast<QLabel*>(F.FindControl("FD_Panel_Status"))) st->clear();
      F.Switch_Page("Switch_Page_to_FD", s.CellText(row, 2));
    } else if (b == Qt::LeftButton && col == 64) {
      if (auto* files = F.findChild<TKavoFilesScreens*>()) files->Show_OSSPath(s, row, 64, 2, 69);
    } else if (b == Qt::RightButton) {
      FF_Popup(row);
    }
    return true;
  };
}

void TKavoFileListScreens::MakeFFMenu() {
  QMenu* menu = FF->PopupMenu;
  struct Top {
    const char* Name;
    const char* Caption;
    int Code;           // alter code of an item without sub-items, 0 none
    int Sub1, Sub2;     // sub-item codes
  };
  static const Top kItems[] = {
      {"FF_PopupItem_ViewFileDetail", "View File Detail", 0, 0, 0},
      {"FF_PopupItem_ViewFile", "View File Contents", 0, 0, 0},
      {"FF_PopupItem_ViewFileOpener", "View File Openers", 0, 0, 0},
      {"FF_PopupItem_PurgeFile", "Purge File", 36, 0, 0},
      {"FF_PopupItem_PurgeDataFile", "PurgeData File", 37, 0, 0},
      {"FF_PopupItem_RenameFile", "Rename File ...", 58, 0, 0},
      {"FF_PopupItem_SetFileSecurity", "Set File Security ...", 59, 0, 0},
      {"FF_PopupItem_SetFileOwner", "Set File Owner ...", 60, 0, 0},
      {"FF_PopupItem_SetFileCode", "Set File Code ...", 61, 0, 0},
      {"FF_PopupItem_SetFileMaxExtents", "Set File Max Extents ...", 62, 0, 0},
      {"FF_PopupItem_SetFileAudited", "Set File Audited", 0, 38, 39},
      {"FF_PopupItem_SetFileLicense", "Set File License", 0, 40, 41},
      {"FF_PopupItem_SetFileProgId", "Set File ProgId", 0, 42, 43},
      {"FF_PopupItem_SetFileAuditCompress", "Set File Audit Compress", 0, 44, 45},
      {"FF_PopupItem_SetFileBufferedWrites", "Set File Buffered Writes", 0, 46, 47},
      {"FF_PopupItem_SetFileVerifyWrites", "Set File Verify Writes", 0, 48, 49},
      {"FF_PopupItem_SetFileSerialWrites", "Set File Serial Writes", 0, 50, 51},
      {"FF_PopupItem_SetFileClearOnPurge", "Set File Clear-On-Purge", 0, 52, 53},
      {"FF_PopupItem_SetFileRefreshEOF", "Set File Refresh EOF", 0, 54, 55},
      {"FF_PopupItem_ResetBrokenFlag", "Reset Broken Flag", 0, 56, 57},
      {"FF_PopupItem_AllocateExtents", "Allocate Extents ...", 63, 0, 0},
      {"FF_PopupItem_DeAllocateExtents", "Deallocate Extents", 64, 0, 0},
      {"FF_PopupItem_ShowallProcesses", "Show all Processes with this Object File", 0, 0, 0},
  };
  for (const Top& t : kItems) {
    QAction* a = nullptr;
    if (t.Sub1) {
      auto* sub = new QMenu(t.Caption, menu);
      a = menu->addMenu(sub);
      for (int code : {t.Sub1, t.Sub2}) {
        const KavoFileAlter* x = KavoFileAlterOf(code);
        QAction* si = KavoMenuItem(F, sub, x->Item, x->Caption);
        connect(si, &QAction::triggered, this, [this, name = QString(x->Item)] { FF_PopupItem_FileAlterClick(name); });
      }
    } else {
      a = menu->addAction(t.Caption);
    }
    a->setObjectName(t.Name);
    a->setProperty("kavoSuffix", QString(" - ") + t.Caption);
    F.RegisterControl(a);
    const QString name = t.Name;
    if (t.Code) {
      const KavoFileAlter* x = KavoFileAlterOf(t.Code);
      if (x->Dialog == 'n')
        connect(a, &QAction::triggered, this, [this, name] { FF_PopupItem_FileAlterClick(name); });
      else
        connect(a, &QAction::triggered, this, [this, code = t.Code] { FF_PopupItem_DialogClick(code); });
    }
  }
  // The suffixes that differ from the design captions.
  F.C<QAction>("FF_PopupItem_PurgeDataFile")->setProperty("kavoSuffix", " - Purge File Data");
  auto file = [this] { return Ctrl_FFA.Name; };
  connect(F.C<QAction>("FF_PopupItem_ViewFileDetail"), &QAction::triggered, this,
          [this, file] { F.Switch_Page("Switch_Page_to_FD", file()); });
  connect(F.C<QAction>("FF_PopupItem_ViewFile"), &QAction::triggered, this,
          [this, file] { F.Switch_Page("Switch_Page_To_FVF", file()); });
  connect(F.C<QAction>("FF_PopupItem_ViewFileOpener"), &QAction::triggered, this,
          [this, file] { F.Switch_Page("Switch_Page_to_FO", file()); });
  connect(F.C<QAction>("FF_PopupItem_ShowallProcesses"), &QAction::triggered, this,
          [this, file] { F.Switch_Page_to_AP(32, file()); });
}

QString TKavoFileListScreens::RecordField(int rec, int col) const {
  TFrKavoGrid* g = FF->Grid();
  if (!g) return QString();
  TKavoMemData* m = g->Grid->mData();
  const int f = m->FieldIndex("Col_" + QString::number(col));
  return f < 0 ? QString() : m->FieldText(rec, f).trimmed();
}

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
  QAction* show = F.C<QAction>("FF_PopupItem_ShowallProcesses");
  show->setVisible(false);
  const bool single = marked == 0;
  for (const char* n : {"FF_PopupItem_ViewFileDetail", "FF_PopupItem_ViewFile", "FF_PopupItem_ViewFileOpener",
                        "FF_PopupItem_RenameFile", "FF_PopupItem_ShowallProcesses"})
    F.C<QAction>(n)->setEnabled(single);
  if (single) {
    if (Ctrl_FFA.Text_3 == "100" || Ctrl_FFA.Text_3 == "700" || Ctrl_FFA.Text_3 == "800") show->setVisible(true);
  } else {
    prefix = "Selected Files";
  }
  for (QAction* a : s.PopupMenu->actions()) a->setText(prefix + a->property("kavoSuffix").toString());
  ShowPopup(s.PopupMenu, nullptr);
}

void TKavoFileListScreens::FD_Popup(int row, const QString& name, const QString& code) {
  TKavoListScreen::Popup_Row = row;
  Ctrl_FFA.Name = name;
  QString c = code;
  while (c.size() > 1 && c.startsWith('0')) c.remove(0, 1);
  Ctrl_FFA.Text_3 = c;
  QAction* show = F.C<QAction>("FF_PopupItem_ShowallProcesses");
  for (const char* n : {"FF_PopupItem_ViewFile", "FF_PopupItem_ViewFileOpener", "FF_PopupItem_RenameFile",
                        "FF_PopupItem_ShowallProcesses"})
    F.C<QAction>(n)->setEnabled(true);
  F.C<QAction>("FF_PopupItem_ViewFileDetail")->setEnabled(false);
  show->setVisible(c == "100" || c == "700" || c == "800");
  for (QAction* a : FF->PopupMenu->actions()) a->setText(name + a->property("kavoSuffix").toString());
  ShowPopup(FF->PopupMenu, nullptr);
}

// ------------------------------------------------------------ alters

QWidget* TKavoFileListScreens::AlterHost() const {
  if (F.G_Current_Page == 24 && FD_Request) return F.centralWidget() ? F.centralWidget() : &F;
  if (F.G_Current_Page != 22) return nullptr;
  TFrKavoGrid* g = FF->Grid();
  return g ? static_cast<QWidget*>(g) : FF->Page;
}

void TKavoFileListScreens::Confirm(QWidget* host) { Panels.Place(Panels.Main_RzPanel_Confirm, host); }

void TKavoFileListScreens::FF_PopupItem_FileAlterClick(const QString& item) {
  const KavoFileAlter* a = nullptr;
  for (const KavoFileAlter& x : KavoFileAlters())
    if (item == x.Item && x.Dialog == 'n') a = &x;
  QWidget* host = AlterHost();
  if (!a || !host) return;
  Panels.Pending_Change = Ctrl_FFA.Action_Code = a->Code;
  if (a->Code == 64) Ctrl_FFA.Number = 0;
  Panels.Main_RzButton_ChangeSingle->setText(a->Only + Ctrl_FFA.Name);
  Panels.Main_RzButton_ChangeAll->setText(a->All);
  Panels.Main_RzButton_ChangeAll->setEnabled(false);
  if (MarkedCount() > 0) {
    Panels.Main_RzButton_ChangeAll->setEnabled(true);
    if (!F.Settings.ConfirmWanted) {
      Panels.Main_Button_ChangeAllClick();
      return;
    }
  }
  if (F.Settings.ConfirmWanted)
    Confirm(host);
  else
    Panels.Main_Button_ChangeSingleClick();
}

void TKavoFileListScreens::FF_PopupItem_DialogClick(int code) {
  const KavoFileAlter* a = KavoFileAlterOf(code);
  QWidget* host = AlterHost();
  if (!a || !host) return;
  auto whole = [](const QString& t, int def) {
    bool ok = false;
    const int n = t.trimmed().toInt(&ok);
    return ok ? n : def;
  };
  if (F.G_Current_Page == 24) {
    // The File Detail page: the values of its file row.
    TFrKavoGrid* g = F.Views().Frame("FDF");
    auto cell = [g](int id) {
      const int row = TKavoListScreen::Popup_Row;
      return g && row >= g->Grid->FixedRows() && row < g->Grid->RowCount() ? g->Grid->Cells(g->Grid->OrigCol(id), row).trimmed()
                                                                          : QString();
    };
    Ctrl_FFA.Text_1 = cell(20);
    Ctrl_FFA.Text_2 = cell(21);
    Ctrl_FFA.Text_3 = cell(3);
    Ctrl_FFA.Text_4 = cell(9);
    Ctrl_FFA.Text_5 = cell(10);
  }
  const QString rename = F.G_Current_Page == 24 ? Ctrl_FFA.Name : FF->CellText(TKavoListScreen::Popup_Row, 2);
  switch (code) {
    case 58: Panels.ShowText("Rename File", "FileName", rename, host); break;
    case 59: Panels.ShowText("Change File Security", "Security", Ctrl_FFA.Text_5, host); break;
    case 60: Panels.ShowText("Change File Owner", "Owner", Ctrl_FFA.Text_4, host); break;
    case 61: Panels.ShowNumber("Change File Code", "File Code", whole(Ctrl_FFA.Text_3, 0), 0, 9999, host); break;
    case 62:
      Panels.ShowNumber("Change File Max Extents", "Max Extents", whole(Ctrl_FFA.Text_1, 16), 16, 978, host);
      break;
    case 63:
      Panels.ShowNumber("Allocate Extents", "Allocate Extents", whole(Ctrl_FFA.Text_2, 1), 1,
                        std::max(1, whole(Ctrl_FFA.Text_1, 16)), host);
      break;
    default: return;
  }
  Panels.Main_RzButton_ChangeSingle->setText(a->Only + Ctrl_FFA.Name);
  Panels.Main_RzButton_ChangeAll->setText(a->All);
  Panels.Pending_Change = Ctrl_FFA.Action_Code = code;
}

void TKavoFileListScreens::Request_FFA() {
  const bool detail = F.G_Current_Page == 24 && FD_Request;
  if (F.G_Current_Page != 22 && !detail) return;
  TKavoMsgCtrl& mc = F.Session().MsgCtrl();
  QString refused;
  // The bytes first: a request that cannot be built soundly is not sent.
  const QByteArray probe = KavoBuildFileAlter(Ctrl_FFA, QString(), &refused);
  if (probe.isEmpty()) {
    Status(refused);
    Panels.Change_All_Running = false;
    return;
  }
  // "Working..." at the grid's left edge, below its fixed rows.
  if (TFrKavoGrid* g = FF->Grid(); g && !detail) {
    QWidget* w = Panels.Main_RzPanel_Working;
    const QPoint at = g->Grid->mapTo(w->parentWidget(), QPoint(0, g->Grid->FixedRows() * 18));
    w->move(at);
    w->show();
    w->raise();
  }
  mc.UT_MsgCtrl_Delete(Ctrl_FFA.Req_Id);
  Ctrl_FFA.Req_Id = mc.UT_MsgCtrl_Add(detail ? FD_Out : FF->Panel_Out, detail ? FD_Status : FF->Panel_Status,
                                      false, 0, false, [this](const QByteArray& b) { Process_FF_Alter(b); });
  altering_ = Ctrl_FFA.Name.trimmed();
  ++AlterRequests;
  FF->setProperty("kavoAlterRequests", AlterRequests);
  mc.UT_MsgCtrl_Send_Msg(KavoBuildFileAlter(Ctrl_FFA, Ctrl_FFA.Req_Id, nullptr));
  if (detail)
    FD_State(1);
  else
    FF->Connect_Button_State(1);
}

void TKavoFileListScreens::Request_FFA_Next() {
  Ctrl_FFA.Object_Name = Panels.Main_Edit_ChangeOne->text().trimmed();
  Ctrl_FFA.Number = Ctrl_FFA.Action_Code == 64 ? 0 : Panels.Main_RzSpinEdit_ChangeNbr->value();
  int first = 0;
  if (MarkedCount(&first) > 0) {
    Ctrl_FFA.Name = RecordField(first, 2);
    Request_FFA();
    return;
  }
  Panels.Change_All_Running = false;
  Panels.Main_RzPanel_Working->hide();
  FF->Connect_Button_State(0);
  FF->RzButton_ConnectClick();
}

void TKavoFileListScreens::UnmarkFile(const QString& name) {
  TFrKavoGrid* g = FF->Grid();
  if (!g) return;
  TKavoMemData* m = g->Grid->mData();
  for (int rec = 1; rec <= m->RecordCount(); ++rec)
    if (RecordField(rec, 0) == "X" && RecordField(rec, 2) == name) {
      m->SetRecNo(rec);
      m->SetField("Col_0", QString());
      m->Post();
      // The mark on the page shown goes too.
      for (int row = g->Grid->FixedRows(); row < g->Grid->RowCount(); ++row)
        if (g->Grid->Cells(1, row).trimmed() == QString::number(rec)) g->Grid->SetCells(0, row, QString());
      return;
    }
  // Not found: the chain cannot tell which file is next.
  Panels.Change_All_Running = false;
}

void TKavoFileListScreens::Process_FF_Alter(const QByteArray& block) {
  const QByteArray rec = UT_LoadLocalBuffer(block, 200);
  if (F.G_Current_Page == 24 && FD_Request) {
    FD_State(0);
    if (rec[44] != '2') FD_Request();
    return;
  }
  if (F.G_Current_Page != 22) return;
  if (rec[44] == '2') {
    // The server's text is in the status panel; the chain stops with the
    // files not yet altered still marked.
    FF->Connect_Button_State(0);
    Panels.Main_RzPanel_Working->hide();
    Panels.Change_All_Running = false;
    return;
  }
  if (Panels.Change_All_Running) {
    // The record of the file just altered, by its name.
    UnmarkFile(altering_);
    if (Panels.Change_All_Running && MarkedCount() > 0) {
      Request_FFA_Next();
      return;
    }
  }
  Panels.Change_All_Running = false;
  Panels.Main_RzPanel_Working->hide();
  FF->Connect_Button_State(0);
  FF->RzButton_ConnectClick();
}

// ------------------------------------------------------------ install

TKavoFileListScreens* KavoFileListScreens_Install(TForm_KAVO& f) {
  auto* s = new TKavoFileListScreens(f, &f);
  f.InstallScreen("FileLists", s);
  for (const char* code : {"FV", "FS", "FF"})
    if (TKavoListScreen* x = s->Screen(code)) {
      x->setProperty("kavoDisplays", 0);
      QObject::connect(x, &TKavoListScreen::DisplayDone, x, [x] { x->setProperty("kavoDisplays", x->Displays); });
    }
  return s;
}
