// The settings file KAVO.ini: first-use defaults, the read at start-up, the
// collectors, the writes at close and the drop-down histories.
#include <QApplication>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QFile>
#include <QFontDatabase>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <QTableWidget>

#include "client/platform/kavo_launcher.h"
#include "client/main/kavo_lunch.h"
#include "client/main/kavo_trace_page.h"
#include "client/main/kavo_first_use.h"
#include "client/main/kavo_form.h"
#include "client/main/kavo_timezone.h"
#include "client/net/kavo_lib.h"
#include "client/main/kavo_version.h"

// Moves the client's state between the settings file, the controls and the window. Ini_Read fills
// the controls first, copies them into Settings, and then restores the window, the collectors and
// the histories, which depend on those values. Ini_Close_Write stores the window, the probe marks
// and the histories for the next start, while Ini_Add_Collector and Ini_Rewrite_Collectors change
// the numbered collector sections. The table below pairs each history box with its section, and
// with an index section where the selected entry is kept too; both the read and the save walk it.
// CollectorCount and Prober->Count have to follow the file's collector count.
const std::vector<KavoDropDown> kKavoDropDowns = {
    {"FTP_RzComboBox_PC", "DropDown-FTP-PC", nullptr},
    {"FTP_RzComboBox_NSK", "DropDown-FTP-NSK", nullptr},
    {"FTP_RzComboBox_OSS", "DropDown-FTP-OSS", nullptr},
    {"SE_RzComboBox_Address", "DropDown-Emulator-Address", nullptr},
    {"FV_RzComboBox_Volume", "DropDown-FV", nullptr},
    {"FS_RzComboBox_SubVolume", "DropDown-FS", nullptr},
    {"FF_RzComboBox_FileName", "DropDown-FF", nullptr},
    {"FD_RzComboBox_FileName", "DropDown-FD", nullptr},
    {"FVF_RzComboBox_FileName", "DropDown-FVF", nullptr},
    {"FO_RzComboBox_FileName", "DropDown-FO", nullptr},
    {"FC_RzComboBox_Volume", "DropDown-FC", nullptr},
    {"SQB_RzComboBox_Catalog", "DropDown-SQB-Catalog", nullptr},
    {"SQB_RzComboBox_Table", "DropDown-SQB-Table", nullptr},
    {"SQT_RzComboBox_Catalog", "DropDown-SQT-Catalog", nullptr},
    {"SQT_RzComboBox_Table", "DropDown-SQT-Table", nullptr},
    {"SQF_RzComboBox_Catalog", "DropDown-SQF-Catalog", nullptr},
    {"SQF_RzComboBox_FileName", "DropDown-SQF-FileName", nullptr},
    {"SQP_RzComboBox_Catalog", "DropDown-SQP-Catalog", nullptr},
    {"SQP_RzComboBox_FileName", "DropDown-SQP-FileName", nullptr},
    {"SQI_RzComboBox_Catalog", "DropDown-SQI-Catalog", nullptr},
    {"SQI_RzComboBox_Table", "DropDown-SQI-Table", nullptr},
    {"SQTD_RzComboBox_Catalog", "DropDown-SQTD-Catalog", nullptr},
    {"SQTD_RzComboBox_Table", "DropDown-SQTD-Table", nullptr},
    {"SQPG_RzComboBox_Catalog", "DropDown-SQPG-Catalog", nullptr},
    {"SQPG_RzComboBox_Program", "DropDown-SQPG-Program", nullptr},
    {"SQU_RzComboBox_Catalog", "DropDown-SQU-Catalog", nullptr},
    {"SQU_RzComboBox_Object", "DropDown-SQU-Object", nullptr},
    {"SQS_RzComboBox_Name", "DropDown-SQS-Statement", nullptr},
    {"DE_RzComboBox_Name", "DropDown-DiskEntity", nullptr},
    {"DF_RzComboBox_Name", "DropDown-DiskFile", nullptr},
    {"DO_RzComboBox_Name", "DropDown-DiskOpen", nullptr},
    {"FE_RzComboBox_Name", "DropDown-FileEntity", nullptr},
    {"AP_RzComboBox_ID", "DropDown-AllProcesses", nullptr},
    {"MP_RzComboBox_Name", "DropDown-ProcessDetail", nullptr},
    {"MH_RzComboBox_Name", "DropDown-ProcessHEntity", nullptr},
    {"PE_RzComboBox_Name", "DropDown-ProcessEntity", nullptr},
    {"PG_RzComboBox_Name", "DropDown-VadAru", nullptr},
    {"HP_RzComboBox_ProcName", "DropDown-HistoryProcOnly", nullptr},
    {"HE_RzComboBox_Name", "DropDown-HistoryExport", nullptr},
    {"H1_RzListBox_Names", "DropDown-HistoryElements", nullptr},
    {"EM_RzComboBox_Log", "DropDown-EMS", nullptr},
    {"EM_RzComboBox_TandemFilter", "DropDown-EMSFilter", nullptr},
    {"SD_RzComboBox_Device", "DropDown-SpoolerDevice", nullptr},
    {"SL_RzComboBox_Loc", "DropDown-SpoolerLocation", nullptr},
    {"Main_RzComboBox_Location", "DropDown-SpoolerLocation2", nullptr},
    {"SP_RzComboBox_Print", "DropDown-SpoolerPrint", nullptr},
    {"TSI_RzComboBox_Subnet", "DropDown-TcpipSubnet", nullptr},
    {"TR_RzComboBox_Route", "DropDown-TcpipRoute", nullptr},
    {"OV_RzComboBox_Host", "DropDown-OssHost", nullptr},
    {"C_RzComboBox_ExportChar", "DropDown-ExportTDF", "DropDown-ExportTDF-Index"},
    {"C_RzComboBox_UserHelp", "DropDown-UserHelp", "DropDown-UserHelp-Index"},
};

namespace {

const char* const kUS = "User Settings";

bool IsTrue(const QString& s) { return s.toUpper() == "TRUE"; }
// Writes upper case because some readers, such as the one for the collectors' Probe key, compare
// with "TRUE" exactly.
QString BoolText(bool b) { return b ? "TRUE" : "FALSE"; }


// A history box is a combo box or, for the history elements, a list box.
QStringList Items(QObject* o) {
  // An object of neither kind, or a null one, gives an empty list.
  QStringList out;
  if (auto* c = qobject_cast<QComboBox*>(o))
    for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
  else if (auto* l = qobject_cast<QListWidget*>(o))
    for (int i = 0; i < l->count(); ++i) out << l->item(i)->text();
  return out;
}
// Adds without looking for duplicates; the caller checks first.
void Append(QObject* o, const QString& t) {
  if (auto* c = qobject_cast<QComboBox*>(o)) c->addItem(t);
  else if (auto* l = qobject_cast<QListWidget*>(o)) l->addItem(t);
}
void RemoveAt(QObject* o, int i) {
  // takeItem hands the item over to the caller, so it has to be deleted here.
  if (auto* c = qobject_cast<QComboBox*>(o)) c->removeItem(i);
  else if (auto* l = qobject_cast<QListWidget*>(o)) delete l->takeItem(i);
}
int Index(QObject* o) {
  if (auto* c = qobject_cast<QComboBox*>(o)) return c->currentIndex();
  if (auto* l = qobject_cast<QListWidget*>(o)) return l->currentRow();
  // The same answer as for a box with nothing selected.
  return -1;
}
void SetIndex(QObject* o, int i) {
  // The index comes from the file and may lie beyond a list that has become shorter: 5 for a box
  // of three entries selects nothing.
  if (auto* c = qobject_cast<QComboBox*>(o)) c->setCurrentIndex(i < c->count() ? i : -1);
  else if (auto* l = qobject_cast<QListWidget*>(o)) l->setCurrentRow(i);
}

}  // namespace

// The leading :: picks the free function; without it the member would call itself.
bool TForm_KAVO::LB_Not_Wildcards(const QString& text) { return ::LB_Not_Wildcards(text); }

bool TForm_KAVO::Ini_Write_Defaults() {
  return KavoIni_Write_Defaults(*ini_, C_RzComboBox_UserHelp ? C_RzComboBox_UserHelp->currentText().trimmed() : QString());
}

// Returns false, after a Fatal message, just when the file cannot be created, read or written. The
// order matters: the later steps use Settings and check boxes that the earlier ones filled.
bool TForm_KAVO::Ini_Read() {
  TKavoIni& ini = *ini_;
  auto str = [&](const char* sec, const QString& key, const QString& def) { return ini.ReadString(sec, key, def); };
  auto num = [&](const QString& key, int def) { return ini.ReadInteger(kUS, key, def); };
  auto check = [&](const char* name, bool v) {
    // A control that does not exist is skipped, so a missing one does not stop the read.
    if (auto* c = C<QCheckBox>(name)) c->setChecked(v);
  };
  // 1-3: the file, "Exist", the help location.
  if (!QFile::exists(ini.FileName())) {
    if (!Ini_Write_Defaults()) {
      Fatal("Kavo is unable to Create/Initialize: ");
      return false;
    }
  }
  // The "Exist" key marks a file that has been filled in: an empty one is refused here even though
  // it can be read.
  if (!QFileInfo(ini.FileName()).isReadable() || ini.ReadString(kUS, "Exist").isEmpty()) {
    Fatal("Kavo is unable to Read from: ");
    return false;
  }
  QComboBox* uh = C_RzComboBox_UserHelp;
  // Besides storing the help text, this write proves that the file can be changed before anything
  // is loaded from it.
  if (!ini.WriteString("DropDown-UserHelp", "item-0", uh ? uh->currentText().trimmed() : QString())) {
    Fatal("Kavo is unable to Write to: ");
    return false;
  }
  // 4: [User Settings]: the Settings page's keys (one table with Save), the
  // chart colours, and what the page's values set beyond their controls.
  QString s = Ini_Read_Settings(kUS, QString());
  Couple_Thresholds();
  // [CPU Chart Color], slot colours as decimal numbers by default.
  for (int i = 0; i < 16; ++i) {
    // A slot without a key keeps its present colour, because that colour, as a decimal number, is
    // the default.
    QString c = ini.ReadString("CPU Chart Color", QString::number(i), QString::number(G_Color_Table[i]));
    UT_Set_ChartColor(i, KavoColorFromText(c, G_Color_Table[i]));
  }
  if (QWidget* b = EM_RzButton_Request) b->setEnabled(false);
  // Copies the loaded controls into Settings. The lines below, and later the history read with its
  // DropDownCount, rely on this having run.
  Settings_FromControls();
  SetHintsShown(Settings.HintsShown);
  // Milliseconds to whole seconds by integer division: 30000 gives 30, and 1500 gives 1.
  Session().SetConnectionTimeout(Settings.ConnectionTimeoutMs / 1000);
  auto edit = [&](const char* name, const QString& t) {
    if (auto* e = C<QLineEdit>(name)) e->setText(t);
  };
  edit("FTP_RzEdit_Editor", str(kUS, "FTP Editor", KavoFtpDefaultEditor()));
  edit("FTP_RzEdit_Sound_Download", str(kUS, "FTP Sound-Download", ""));
  edit("FTP_RzEdit_Sound_Upload", str(kUS, "FTP Sound-Upload", ""));
  edit("FTP_RzEdit_Sound_Error", str(kUS, "FTP Sound-Error", ""));
  check("FTP_RzCheckBox_NoConfirmRename", IsTrue(str(kUS, "FTP NoConfirm Rename", "FALSE")));
  check("FTP_RzCheckBox_NoConfirmDelete", IsTrue(str(kUS, "FTP NoConfirm Delete", "FALSE")));
  check("FTP_RzCheckBox_NoExt", IsTrue(str(kUS, "FTP No Extention is ASCII", "FALSE")));
  // Stored in upper case, whatever the spelling in the file.
  Settings.HelpType = str(kUS, "Help Type", "HTML").toUpper();
  // 5: the Expand diagram's zoom; the start-with-the-desktop boxes.
  if (QSlider* t = ED_TrackBar) t->setValue(ini.ReadInteger("ExpSys", "Ratio", 10));
  // The boxes and their edits get a neutral state before Read_AutoStart runs.
  for (QCheckBox* b : {C_CheckBox_Start_User, C_CheckBox_Start_All})
    if (b) b->setChecked(false);
  for (QLineEdit* e : {C_Edit_Start_User, C_Edit_Start_All})
    if (e) e->setText("  " + G_Data_Dir);
  Read_AutoStart();
  // 6-7: export path, VadAru colours, tab style, priority cut-off, dates, window.
  Settings.VadAruBack = num("VadAru Back", -2147483633);
  Settings.VadAruText = num("VadAru Text", -2147483640);
  Settings.PriorityCutoff = num("Priority Cutoff", 150);
  if (QSpinBox* pri = CPB_RzSpinEdit_Pri) pri->setValue(Settings.PriorityCutoff);
  const bool calendar = Settings.DateSelection == "CALENDAR";
  for (QDateTimeEdit* d : findChildren<QDateTimeEdit*>()) d->setCalendarPopup(calendar);
  // For the date pickers a grid frame builds later.
  qApp->setProperty("kavoCalendarPopup", calendar);
  // The window's bounds (a file without them, as at first use: 0, 0,
  // 796 wide and 568 high), kept on the whole virtual desktop.
  s = str(kUS, "WindowState", s);
  // The value s passed in as the default is what Ini_Read_Settings returned, so it decides when
  // the key is absent.
  bool maximized = s.toUpper() == "MAXIMIZED";
  // For a maximized window just the left edge is taken from the file; the top is 0 and the size
  // 796 by 568, which is what the window has when it is restored.
  QRect bounds = maximized ? QRect(num("WindowLeft", 0), 0, 796, 568)
                           : QRect(num("WindowLeft", 0), num("WindowTop", 0), num("WindowWidth", 796),
                                   num("WindowHeight", 568));
  if (!Window_On_Desktop(bounds, screen() ? screen()->virtualGeometry() : QRect(0, 0, 1 << 20, 1 << 20))) {
    // Bounds that no longer fit, for instance because a monitor is gone, are dropped as a whole:
    // place, size and maximized state go back to the defaults together.
    bounds = QRect(0, 0, 796, 568);
    maximized = false;
  }
  // Place and size are set before maximizing, so that the window has normal bounds to return to.
  move(bounds.topLeft());
  resize(bounds.size());
  Keep_Frame_Place(bounds.topLeft());  // the frame's place, once a window manager has framed it
  if (maximized) setWindowState(windowState() | Qt::WindowMaximized);
  setWindowOpacity(1);
  // 8: optional screens, the default system, the collector count, the trace log.
  s = Ini_Read_Settings("Optional Screens", s);
  QCheckBox* vadaru = C_CheckBox_VadAru;
  QCheckBox* oss_box = C_CheckBox_OSS;
  // The tabs are addressed by position, so a sheet inserted before them would shift these numbers.
  // The check boxes were filled by the settings read just above.
  if (auto* t = tabs_by_path_.value("4")) t->setTabVisible(6, vadaru && vadaru->isChecked());
  const bool oss = oss_box && oss_box->isChecked();
  if (auto* t = tabs_by_path_.value("6")) t->setTabVisible(3, oss);
  if (auto* t = tabs_by_path_.value("7")) {
    t->setTabVisible(4, oss);
    t->setTabVisible(5, oss);
  }
  MainAddr = ini.ReadString("Collector_Default", "Addr", "");
  bool port_ok = false;
  MainPort = ini.ReadString("Collector_Default", "Port", "").trimmed().toInt(&port_ok);
  // A missing or non-numeric port becomes 2000.
  if (!port_ok) MainPort = 2000;
  MainName = ini.ReadString("Collector_Default", "Name", "");
  Main_Panel_System->setText(MainName);
  UT_Set_SystemName_Size();
  // An address hostA with port 2000 gives "hostA:2000"; without an address the string stays empty
  // and the start ends on the Configure screen.
  CurrentSystem = MainAddr.isEmpty() ? QString() : MainAddr + ":" + QString::number(MainPort);
  CollectorCount = std::max(0, num("Collector Count", 0));
  // Off until the collector loop below finds at least one system marked for probing.
  for (const char* n : {"AS_RzButton_Connect", "AS_RzPanel_Connect"})
    if (QWidget* w = C(n)) w->setEnabled(false);
  if (C_RzSpinEdit_ExportTraceLogCount)
    C_RzSpinEdit_ExportTraceLogCount->setValue(ini.ReadInteger("TraceLog", "Count", 100));
  if (C_RzSpinEdit_ExportTraceLogSubMsg)
    C_RzSpinEdit_ExportTraceLogSubMsg->setValue(ini.ReadInteger("TraceLog", "SubMsg", 0));
  if (ini.ReadString("TraceLog", "Startup", "FALSE") == "TRUE") {
    if (C_RzPanel_ExportTraceLog) C_RzPanel_ExportTraceLog->show();
    // The trace is exported once, as by the panel's "Export Trace Log now".
    if (auto* t = dynamic_cast<TKavoConfigTraceScreen*>(config_trace_.get())) t->C_RzButton_ExportTraceLogClick();
    // Resets the mark after use, so the export happens at one start and not at each following one.
    ini.WriteString("TraceLog", "Startup", "FALSE");
  }
  QTableWidget* grid = C_StringAlignGrid_Collectors;
  // CollectorCount keeps the file's number, while at most 49 collectors are loaded. A count of 60
  // gives n_read 49.
  int n_read = std::min(CollectorCount, 49);
  Prober->Count = n_read;
  if (grid) {
    grid->setColumnCount(2);
    // Row 0 is not a collector's row, so a collector's number is also its grid row and its
    // Probe_Info index.
    grid->setRowCount(n_read + 1);
  }
  // 9: the collectors. A key a section lacks is empty: it does not take the
  // previous collector's value.
  for (int n = 1; n <= n_read; ++n) {
    QString sec = "Collector_" + QString::number(n);
    QString addr = ini.ReadString(sec, "Addr", ""), port = ini.ReadString(sec, "Port", ""),
            name = ini.ReadString(sec, "Name", ""), probe = ini.ReadString(sec, "Probe", "");
    if (grid) {
      grid->setItem(n, 0, new QTableWidgetItem(addr + ":" + port));
      grid->setItem(n, 1, new QTableWidgetItem(name));
    }
    auto add_once = [&](const char* box, const QString& t) {
      auto* c = C<QComboBox>(box);
      // MatchFixedString alone ignores case; with the second flag, names that differ just in case
      // get their own entries.
      if (c && !t.isEmpty() && c->findText(t, Qt::MatchFixedString | Qt::MatchCaseSensitive) < 0) c->addItem(t);
    };
    add_once("SE_RzComboBox_Address", addr);
    add_once("FTP_RzComboBox_HostName", addr);
    add_once("Main_RzComboBox_System", name);
    // The row is reset, then takes the system; its probe socket gets the
    // address and port.
    Probe_Info_def& pi = Probe_Info[n];
    // The assignment below overwrites the whole row, so the socket pointer is kept aside and put
    // back before the row is set up again.
    TKavoSocket* sock = pi.Socket;
    Prober->Clear_Logon(n);
    pi = Probe_Info_def();
    pi.Socket = sock;
    Prober->Init_G_Probe_Info(n);
    bool ok = false;
    int port_nbr = port.trimmed().toInt(&ok);
    // A port that is not a number is passed on as 0.
    Prober->SetSystem(n, name, addr, ok ? port_nbr : 0);
    // Keeps the port exactly as the file spells it, because Ini_Close_Write compares this string
    // with the file's own text to find the row again.
    pi.AddrPort = addr + ":" + port;
    pi.Probe = probe == "TRUE";
    if (pi.Probe) {
      // One marked collector is enough to enable these; further ones just repeat it.
      for (const char* w : {"AS_RzButton_Connect", "AS_RzPanel_Connect"})
        if (QWidget* q = C(w)) q->setEnabled(true);
      Connect_Button_State_AS(1);
    }
  }
  // 10: the detail frames and the all-systems grid.
  Systems_Detail_Build();
  Display_AS_Screen();
  // 11: EMS labels, drop-down histories.
  static const char* labels[] = {"Yellow", "Orange", "Green", "Blue", "Red", "Gray",
                                 "Yellow2", "Orange2", "Green2", "Blue2", "Red2", "Gray2"};
  for (const char* l : labels) {
    // The key "Yellow" becomes the window property kavoEmsLabel_Yellow, and "Yellow-data" becomes
    // kavoEmsData_Yellow. A missing key gives an empty text.
    setProperty(QString("kavoEmsLabel_%1").arg(l).toLatin1(), ini.ReadString("EMS Labels", l, ""));
    setProperty(QString("kavoEmsData_%1").arg(l).toLatin1(), ini.ReadString("EMS Labels", QString(l) + "-data", ""));
  }
  // Needs Settings.DropDownCount, which limits how many entries are read for each box.
  Ini_DropDowns_Read();
  // 12: the telnet window, the FTP text extensions.
  if (QComboBox* c = OV_RzComboBox_Host) c->setEditText(ini.ReadString("VT100", "HostName", "localhost"));
  if (QLineEdit* e = OV_Edit_Port) e->setText(ini.ReadString("VT100", "Port", "telnet"));
  if (QListWidget* l = FTP_RzListBox_Extentions) {
    l->clear();
    // "Error" stands for a missing key. Without key 0 the built-in list is used instead of the
    // file's.
    if (ini.ReadString("FTP ASCII Extentions", "0", "Error") != "Error") {
      for (int i = 0;; ++i) {
        QString e = ini.ReadString("FTP ASCII Extentions", QString::number(i), "Error");
        // The first missing number ends the list: with keys 0, 1 and 3, the entry under 3 is not
        // read. A blank entry is passed over without ending it.
        if (e == "Error") break;
        if (!e.trimmed().isEmpty()) l->addItem(e.trimmed());
      }
    } else {
      l->addItems({"101", "1ST", "ASP", "BAT", "C", "CFM", "CGI", "CPP", "CSS", "DHTML", "H", "HTM", "HTML", "MAK",
                   "ME", "PHP", "README", "SHTML", "TXT"});
    }
  }
  // 13-14: named filters, scripts and emulator buttons.
  auto add_item = [&](const char* box, const QString& t) {
    if (auto* c = C<QComboBox>(box)) c->addItem(t);
  };
  // The prefix lengths are cut off by hand, 7 for "Filter-" and "Script-", 9 for "FilterLF-", so
  // "Filter-Night" is listed as "Night". A changed prefix needs a changed number. The tests cannot
  // overlap, since "FilterLF-" has no dash after "Filter". Filter names are cut at 100 characters,
  // script names are not.
  for (const QString& sec : ini.Sections()) {
    if (sec.startsWith("Filter-", Qt::CaseInsensitive)) {
      add_item("EM_RzComboBox_Filter", sec.mid(7).left(100));
      add_item("EM_RzComboBox_Define_Name", sec.mid(7).left(100));
    } else if (sec.startsWith("FilterLF-", Qt::CaseInsensitive)) {
      add_item("LF_RzComboBox_Filter", sec.mid(9).left(100));
      add_item("LF_RzComboBox_Define_Name", sec.mid(9).left(100));
    } else if (sec.startsWith("Script-", Qt::CaseInsensitive)) {
      add_item("HE_RzComboBox_ScriptName", sec.mid(7));
    } else if (sec.startsWith("Cail-Emulator-", Qt::CaseInsensitive)) {
      // The Emulators page puts back its instance (or erases a section whose files are gone).
      if (EmulatorRestore) EmulatorRestore(sec);
    }
  }
  // 15: lunch places.
  if (QPlainTextEdit* m = Lunch ? Lunch->Lunch_Memo_Lunch : nullptr) {
    // Emptied first, so that reading again does not double the lines. The numbering rule is that
    // of the FTP extensions: the first missing number ends the list.
    m->clear();
    for (int i = 0;; ++i) {
      QString e = ini.ReadString("Lunch", QString::number(i), "Error");
      if (e == "Error") break;
      if (!e.trimmed().isEmpty()) m->appendPlainText(e.trimmed());
    }
  }
  // The time-zone choice.
  if (TKavoTimeZone* tz = TKavoTimeZone::Of(*this)) tz->UT_TimeZone_Read();
  // 16: no default system yet.
  if (MainAddr.isEmpty()) {
    G_Running = 2;  // the Pause button shows the paused state
    Connect_Button_State_SO();
    Main_Panel_Status->setText(" No system defined yet - Add new system on Configure screen");
    Change_Page(83, 1);
  }
  // Having no default system is not a failure: the program goes on so that one can be added.
  return true;
}

// Appends a collector under the next number: with a count of 3 it writes Collector_4 and then the
// count 4. Systems already in the file are not looked for.
bool TForm_KAVO::Ini_Add_Collector(const QString& addr, const QString& port, const QString& name) {
  TKavoIni::Batch batch(*ini_);
  int count = ini_->ReadInteger(kUS, "Collector Count", 0) + 1;
  QString sec = "Collector_" + QString::number(count);
  // The count is written last and only if the three keys before it succeeded, so it does not
  // include a section whose write failed.
  bool ok = ini_->WriteString(sec, "Addr", addr) && ini_->WriteString(sec, "Port", port) &&
            ini_->WriteString(sec, "Name", name) && ini_->WriteInteger(kUS, "Collector Count", count);
  // Commit stands first so that it runs even when a write has failed; the failure still shows in
  // the result.
  ok = batch.Commit() && ok;
  // On failure the number in memory stays where it was.
  if (ok) CollectorCount = count;
  Prober->Count = std::min(CollectorCount, 49);
  return ok;
}

bool TForm_KAVO::Ini_Rewrite_Collectors(const QList<Collector>& systems) {
  // Nothing to do when the file holds these systems in this order already.
  const int count = ini_->ReadInteger(kUS, "Collector Count", 0);
  // The count, the order and all three texts must agree; a system that has just moved to another
  // place also leads to a rewrite.
  bool same = count == systems.size();
  for (int i = 0; same && i < count; ++i) {
    const QString sec = "Collector_" + QString::number(i + 1);
    same = ini_->ReadString(sec, "Addr") == systems[i].Addr && ini_->ReadString(sec, "Port") == systems[i].Port &&
           ini_->ReadString(sec, "Name") == systems[i].Name;
  }
  if (same) {
    CollectorCount = count;
    return true;
  }
  TKavoIni::Batch batch(*ini_);
  bool ok = true;
  // Digits alone may follow the underscore, so Collector_Default, which holds the default system,
  // is not erased with the numbered sections.
  static const QRegularExpression numbered("^Collector_[0-9]+$", QRegularExpression::CaseInsensitiveOption);
  // A system's probe mark goes with the system to its new number.
  QHash<QString, QString> probes;
  // The marks must be collected before the sections are erased. The key is address, port and name
  // together, so a system with any of these changed comes back without its mark.
  for (const QString& sec : ini_->Sections())
    if (numbered.match(sec).hasMatch() && ini_->KeyExists(sec, "Probe"))
      probes.insert(ini_->ReadString(sec, "Addr") + ":" + ini_->ReadString(sec, "Port") + ":" +
                        ini_->ReadString(sec, "Name"),
                    ini_->ReadString(sec, "Probe"));
  for (const QString& sec : ini_->Sections())
    if (numbered.match(sec).hasMatch()) ok = ini_->EraseSection(sec) && ok;
  // Ini_Add_Collector numbers from the count in the file, so starting at 0 makes the first system
  // Collector_1 again.
  ok = ini_->WriteInteger(kUS, "Collector Count", 0) && ok;
  for (const Collector& c : systems) {
    ok = Ini_Add_Collector(c.Addr, c.Port, c.Name) && ok;
    // Ini_Add_Collector has just set CollectorCount to the number it gave this system, which names
    // the section for the mark.
    if (auto it = probes.find(c.Addr + ":" + c.Port + ":" + c.Name); it != probes.end())
      ok = ini_->WriteString("Collector_" + QString::number(CollectorCount), "Probe", *it) && ok;
  }
  ok = batch.Commit() && ok;
  // Both counts are taken from the file again after the commit, so they show what it holds even if
  // a step failed.
  CollectorCount = ini_->ReadInteger(kUS, "Collector Count", 0);
  Prober->Count = std::min(CollectorCount, 49);
  return ok;
}

bool TForm_KAVO::Window_On_Desktop(const QRect& bounds, const QRect& desk) {
  // Right and bottom edges as the settings count them: left + width.
  const int right = desk.left() + desk.width(), bottom = desk.top() + desk.height();
  // Each edge may lie up to 10 pixels outside. On a desktop 1920 wide starting at 0, a window 796
  // wide passes with its left at -10 or at 1134, where its right edge is 1930; -11 and 1135 fail.
  // The edges are added up because QRect::right() is one less than left plus width.
  return bounds.left() >= desk.left() - 10 && bounds.top() >= desk.top() - 10 &&
         bounds.left() + bounds.width() <= right + 10 && bounds.top() + bounds.height() <= bottom + 10;
}

// Each write stands before "&& ok", so one that fails does not keep the others from being tried,
// yet the result still reports it.
bool TForm_KAVO::Ini_Close_Write() {
  if (!ini_) return false;
  TKavoIni::Batch batch(*ini_);
  bool ok = true;
  bool maximized = isMaximized();
  ok = ini_->WriteString(kUS, "WindowState", maximized ? "MAXIMIZED" : "NORMAL") && ok;
  // The place of the window's frame (the place a start puts the frame at)
  // and the size of the window itself (a start's size), so that the next
  // start opens the same window.
  QRect g = maximized ? normalGeometry() : geometry();
  ok = ini_->WriteInteger(kUS, "WindowTop", pos().y()) && ok;
  ok = ini_->WriteInteger(kUS, "WindowLeft", pos().x()) && ok;
  ok = ini_->WriteInteger(kUS, "WindowHeight", g.height()) && ok;
  ok = ini_->WriteInteger(kUS, "WindowWidth", g.width()) && ok;
  QSpinBox* pri = CPB_RzSpinEdit_Pri;
  // Without the control the value is 150, the same default that Ini_Read uses.
  ok = ini_->WriteInteger(kUS, "Priority Cutoff", pri ? pri->value() : 150) && ok;
  ok = ini_->WriteString(kUS, "Client Version", KAVO_CLIENT_VERSION_DATED) && ok;
  QComboBox* host = OV_RzComboBox_Host;
  QLineEdit* port = OV_Edit_Port;
  ok = ini_->WriteString("VT100", "HostName", host ? host->currentText().trimmed() : QString()) && ok;
  ok = ini_->WriteString("VT100", "Port", port ? port->text().trimmed() : QString()) && ok;
  // Counts the file's sections, capped at the 49 rows that Ini_Read fills in Probe_Info.
  int count = std::min(ini_->ReadInteger(kUS, "Collector Count", 0), 49);
  for (int n = 1; n <= count; ++n) {
    QString sec = "Collector_" + QString::number(n);
    QString ap = ini_->ReadString(sec, "Addr") + ":" + ini_->ReadString(sec, "Port");
    QString name = ini_->ReadString(sec, "Name").trimmed();
    // Rows are matched by address, port and name, not by number, because the file's sections may
    // have been renumbered since the rows were filled. A section without a matching row keeps the
    // mark it has.
    for (int r = 1; r <= count; ++r)
      if (Probe_Info[r].AddrPort == ap && Probe_Info[r].Name.trimmed() == name)
        ok = ini_->WriteString(sec, "Probe", BoolText(Probe_Info[r].Probe)) && ok;
  }
  // The histories are saved before the commit below, as part of this outer batch.
  ok = Ini_DropDowns_Save() && ok;
  return batch.Commit() && ok;
}

void TForm_KAVO::Ini_DropDowns_Read() {
  int L = Settings.DropDownCount;
  for (const KavoDropDown& d : kKavoDropDowns) {
    QObject* box = Control(d.Box);
    if (!box) continue;
    QStringList keys = ini_->Keys(d.Section);
    // Takes up to L + 1 entries. With L = 10, 25 keys give min(10, 24) + 1 = 11, and 4 keys give
    // min(10, 3) + 1 = 4.
    int n = keys.isEmpty() ? 0 : std::min(L, int(keys.size()) - 1) + 1;
    for (int i = 0; i < n; ++i) {
      // Goes through the keys that exist instead of counting item numbers, since
      // Ini_DropDowns_Save leaves gaps where it skips a wildcard entry.
      QString v = ini_->ReadString(d.Section, keys[i]);
      // Entries the box already holds are not added twice; this comparison respects case.
      if (!v.isEmpty() && !Items(box).contains(v)) Append(box, v);
    }
    // The entries have to be in the box first, because SetIndex checks the index against the
    // number of entries in a combo box.
    if (d.IndexSection) SetIndex(box, ini_->ReadInteger(d.IndexSection, "Selected", 0));
  }
}

bool TForm_KAVO::Ini_DropDowns_Save() {
  int L = Settings.DropDownCount;
  TKavoIni::Batch batch(*ini_);
  bool ok = true;
  for (const KavoDropDown& d : kKavoDropDowns) {
    QObject* box = Control(d.Box);
    // Skipping comes before the erase, so the history of a box that does not exist stays in the
    // file.
    if (!box) continue;
    // Erased first, or a list that has become shorter would leave old entries behind it.
    ok = ini_->EraseSection(d.Section) && ok;
    QStringList items = Items(box);
    // Removes duplicates regardless of case, from the box as well, and keeps the earliest. In "A",
    // "b", "a", the last matches the first and goes, leaving "A", "b". Going from the end means a
    // removal does not shift entries still to be checked, and removing from both lists keeps their
    // indexes aligned.
    for (int i = int(items.size()) - 1; i > 0; --i)
      for (int j = 0; j < i; ++j)
        if (items[j].compare(items[i], Qt::CaseInsensitive) == 0) {
          RemoveAt(box, i);
          items.removeAt(i);
          break;
        }
    // A wildcard entry is not written but still uses up its number, so the file may hold item-0
    // and item-2 without item-1.
    for (int i = 0; i <= std::min(L, int(items.size()) - 1); ++i)
      if (LB_Not_Wildcards(items[i])) ok = ini_->WriteString(d.Section, "item-" + QString::number(i), items[i]) && ok;
    // Read after the duplicates are gone, since their removal can shift the selection.
    if (d.IndexSection) ok = ini_->WriteInteger(d.IndexSection, "Selected", Index(box)) && ok;
  }
  return batch.Commit() && ok;
}

// Puts the box's current text at the top of its history: a new text is inserted, a known one is
// moved up. Text that counts as a wildcard is not recorded.
static void SaveItem(QComboBox* box, bool upper, int L, bool wild) {
  if (!box) return;
  QString t = box->currentText().trimmed();
  if (upper) t = t.toUpper();
  if (!TForm_KAVO::LB_Not_Wildcards(t)) return;
  int head = 0;
  if (wild) {
    // With wild set, the first place is kept for "$*", so new texts go in at position 1 behind it.
    if (box->count() == 0) box->addItem("$*");
    head = 1;
  }
  int at = box->findText(t, Qt::MatchFixedString | Qt::MatchCaseSensitive);
  if (at < 0) {
    // Inserts first and then trims from the end, so the oldest entries go. With L = 10, a box of
    // 11 grows to 12 and loses its last.
    box->insertItem(head, t);
    while (box->count() > L + 1) box->removeItem(box->count() - 1);
  } else {
    box->removeItem(at);
    box->insertItem(head, t);
    // Removing the entry may have changed the selection, so the moved text is selected again.
    box->setCurrentIndex(head);
  }
}

void TForm_KAVO::UT_Save_Item_NoWild(QComboBox* box, bool upper) { SaveItem(box, upper, Settings.DropDownCount, false); }
void TForm_KAVO::UT_Save_Item_Wild(QComboBox* box, bool upper) { SaveItem(box, upper, Settings.DropDownCount, true); }

void TForm_KAVO::ClearDropDownList(QComboBox* box) {
  if (!box) return;
  box->setEditText("");
  // A box that was already empty stops here and does not get the standing entries added below.
  if (box->count() == 0) return;
  QString first = box->itemText(0);
  // A leading wildcard entry is a fixed part of the list and survives the clearing. Its text was
  // copied above because clear() removes the item.
  bool keep = !LB_Not_Wildcards(first);
  box->clear();
  if (keep) {
    box->addItem(first);
    box->setEditText(first);
  }
  // The entries this box offers by default are put back after the clearing, and the first of them
  // becomes the current text.
  if (box->objectName() == "EM_RzComboBox_Log") {
    box->addItems({"$0 - EMS log", "$ZLOG - Hardware EMS log", "$ZPHI - DSM/SCM log"});
    box->setEditText("$0 - EMS log");
  } else if (box->objectName() == "EM_RzComboBox_TandemFilter") {
    box->addItem("none");
  }
  // Matches by prefix, so any box whose name starts this way also empties the list of history
  // elements.
  if (box->objectName().startsWith("H1_RzComboBox_IDData"))
    if (QListWidget* l = H1_RzListBox_Names) l->clear();
}
