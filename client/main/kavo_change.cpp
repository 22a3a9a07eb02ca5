// Change of the monitored system: the system list of the main window, the
// full reset of every screen and request before the main socket connects to
// the newly selected system, and the restart (or clearing) of the screens
// that were updating themselves once a connection is made again.
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>

#include "client/main/kavo_form.h"
#include "client/net/kavo_lib.h"

namespace {

// The system list opening its list: a press on the box (or F4 / Alt+Down).
class SystemBoxEvents : public QObject {
 public:
  SystemBoxEvents(TForm_KAVO* f, QObject* parent) : QObject(parent), f_(f) {}
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::MouseButtonPress) f_->Main_RzComboBox_SystemDropDown();
    return QObject::eventFilter(o, e);
  }

 private:
  TForm_KAVO* f_;
};

// The screens that restart after a reconnect: the code, whether the screen's
// AutoUpdate box (else its running request) decides, and the actions-log text.
struct AutoUpdateDef {
  const char* Code;
  bool ByAutoUpdateBox;
  const char* Text;
};
constexpr AutoUpdateDef kAutoUpdates[] = {
    {"AP", true, "All-Process: Reconnect with AutoUpdate ON"},
    {"MP", false, "Process Detail: Reconnect with Measure Active"},
    {"MH", false, "ProcessH Entity: Reconnect with Measure Active"},
    {"PE", false, "Process Entity: Reconnect with Measure Active"},
    {"PG", false, "VadAru: Reconnect with VadAru Active"},
    {"DE", false, "Disk Entity: Reconnect with Measure Active"},
    {"DF", false, "DiskFile Entity: Reconnect with Measure Active"},
    {"DO", false, "DiskOpen Entity: Reconnect with Measure Active"},
    {"FE", false, "File Entity: Reconnect with Measure Active"},
    {"SS", true, "Spooler: Reconnect with AutoUpdate ON"},
    {"SC", true, "Spooler Collector: Reconnect with AutoUpdate ON"},
    {"SD", true, "Spooler Device: Reconnect with AutoUpdate ON"},
    {"SJ", true, "Spooler Jobs: Reconnect with AutoUpdate ON"},
    {"SL", true, "Spooler Locs: Reconnect with AutoUpdate ON"},
    {"SP", true, "Spooler Print: Reconnect with AutoUpdate ON"},
    {"TPI", true, "TCP/IP Process Info: Reconnect with AutoUpdate ON"},
    {"TPS", true, "TCP/IP Process Status: Reconnect with AutoUpdate ON"},
    {"TSI", true, "TCP/IP SubNet Info: Reconnect with AutoUpdate ON"},
    {"TR", true, "TCP/IP Routes: Reconnect with AutoUpdate ON"},
};

// Cleared in this order on a change of system (after C, SO and the
// alarm-count panel); the history screens marked take argument 1.
const char* const kClearOrder[] = {
    "AA",   "AL",    "AP",    "CI",  "CPB", "CS",  "LF",  "LP",  "MH",  "MP_All", "PG",  "ED",  "ELD", "ELI",
    "ELS",  "ELT",   "EN",    "EO",  "EPD", "EPI", "EPS", "EPT", "EZ",  "FC",     "FD",  "FE",  "FF",  "FO",
    "FS",   "FTPNS", "FTPOS", "FTPPC", "FV", "FVF", "DE",  "DF",  "DO",  "H1",     "HD",  "HC",  "HE",  "HOC",
    "HON",  "HP",    "HS",    "OC",  "ON",  "PE",  "PT",  "SC",  "SD",  "SJ",     "SL",  "SP",  "SQB", "SQC",
    "SQF",  "SQI",   "SQP",   "SQPG", "SQT", "SQTD", "SQU", "SQS", "SS", "SV",    "TP",  "TPI", "TPS", "TR",
    "TSI"};

bool TakesOne(const QString& code) {
  return code == "HD" || code == "HC" || code == "HOC" || code == "HON" || code == "HP" || code == "HS";
}

}  // namespace

void TForm_KAVO::Clear_Screen(const QString& code, const QStringList& args) {
  // "MP_All" is the process-detail screen with its statistics.
  const QString screen = code == "MP_All" ? QString("MP") : code;
  ScreenFor(screen).Clear(code, args);
  Ctrl_def& c = CtrlOf(screen);
  session_->MsgCtrl().UT_MsgCtrl_Delete(c.Id);
  c.Id.clear();
  if (!Connect_Button_State(screen, 0)) c.State = 0;
}

void TForm_KAVO::Wire_Change_Systems() {
  if (auto* box = Main_RzComboBox_System) {
    connect(box, &QComboBox::activated, this, [this](int i) {
      Main_RzComboBox_SystemChange(i);
      Main_RzComboBox_SystemCloseUp();
    });
    box->installEventFilter(new SystemBoxEvents(this, box));
  }
  // A read batch that ends with the change flag set resets everything; the
  // reset runs after the batch, outside the socket's own read handler.
  connect(&session_->Socket(), &TKavoSocket::OnChange, this, [this] { Clear_Change_Systems(); },
          Qt::QueuedConnection);
  connect(session_.get(), &TKavoSession::SystemInfoReceived, this, [this] {
    if (session_->Handshaken()) UT_CheckForAutoUpdates();
  });
  // The held controls act again once the new system's figures are in.
  connect(session_.get(), &TKavoSession::SystemInfoDynReceived, this, [this] { Enable_DelayStartControls(true); });
}

void TForm_KAVO::Main_RzComboBox_SystemDropDown() {
  auto* box = Main_RzComboBox_System;
  auto* panel = Main_Panel_System;
  if (!box || !panel) return;
  int i = box->findText(panel->text(), Qt::MatchFixedString | Qt::MatchCaseSensitive);
  if (i >= 0) {
    QSignalBlocker block(box);
    box->setCurrentIndex(i);
  }
}

void TForm_KAVO::Main_RzComboBox_SystemCloseUp() {
  Main_Button_Help->setFocus();
}

void TForm_KAVO::Main_RzComboBox_SystemChange(int index) {
  auto* box = Main_RzComboBox_System;
  QTableWidget* grid = C_StringAlignGrid_Collectors;
  if (!box || !grid || index < 0 || index + 1 >= grid->rowCount()) return;
  QTableWidgetItem* cell = grid->item(index + 1, 0);
  if (!cell) return;
  QString addr, port_text;
  LB_Breakdown_AddrPort(cell->text(), &addr, &port_text);
  bool ok = false;
  int port = port_text.trimmed().toInt(&ok);
  if (!ok || port <= 0 || port > 65535) return;
  TKavoSocket& s = session_->Socket();
  if (addr == s.HostAddr() && port == s.HostPort()) return;  // already the monitored system
  // Another system resumes a paused client.
  session_->MsgCtrl().SetPaused(false);
  G_Paused = false;
  session_->KavoSocket_Main_Close();
  Add_Actions_Trace("User Changed from " + s.HostAddr() + ":" + QString::number(s.HostPort()) + " to " + addr +
                    ":" + QString::number(port));
  const QString name = box->itemText(index);
  session_->SetSystem(name, addr, port);  // the old system's logon stays behind
  s.SetisChanging(true);
  Main_Panel_System->setText(name);
  UT_Set_SystemName_Size();
  int page = G_History_Pages[size_t(G_History_Current)];
  if (page >= 0) G_Current_Page = page;
  G_Running = 1;
  session_->SetMainState(1);
  Connect_Button_State_SO();
}

void TForm_KAVO::Clear_Change_Systems() {
  TKavoSocket& s = session_->Socket();
  TKavoMsgCtrl& mc = session_->MsgCtrl();
  // 1. Clock difference, CPU count, request slots; the socket closed.
  session_->Reset_System_Figures();
  mc.UT_MsgCtrl_Init();
  session_->SetChangeRunning(true);
  session_->KavoSocket_Main_Close();
  s.SetisChanging(false);
  // 2. The client's date and time formats.
  G_Date_Format = "yyyy/mm/dd";
  G_Date_Separator = "/";
  G_Time_Format = "hh:nn:ss";
  // 3. Every screen's data tables (the alarm database and state, the CPU
  // and process tables, EMS times, history data and charts, the Expand grids).
  for (TKavoScreen* screen : Screens()) screen->SystemChanged();
  // 4. What the user loses, to the actions log.
  if (AP_CheckBox_AutoUpdate && AP_CheckBox_AutoUpdate->isChecked())
    Add_Actions_Trace("All-Process: Changing Systems Changed AutoUpdate OFF - Clear Screen to follow");
  if (const QStringList& files = CtrlOf("DF").Items; !files.isEmpty())
    Add_Actions_Trace("DiskFile-Entity: " + files.join(" ") + " Changing Systems - Clear Screen to follow");
  // 5. Every screen (the overview with the CPUs the new system lacks).
  Clear_Screen("C");
  Clear_Screen("SO");
  for (const char* code : kClearOrder)
    Clear_Screen(code, TakesOne(code) ? QStringList{"1"} : QStringList{});
  // 6. Re-open at once.
  s.SetTag(0);
  G_EMS_Collector = "$0";
  // 7. Logon, file locator, systems grid, gauges, EMS controls.
  session_->Drop_Logon();
  Enable_DelayStartControls(false);
  if (QWidget* fl = FL_RzPanel_LocateFile) fl->hide();
  if (C_StringAlignGrid_Collectors) C_StringAlignGrid_Collectors->setEnabled(true);
  for (const char* n : {"CPB_Gauge_CpuPri", "CS_Gauge"})
    if (auto* g = C<QProgressBar>(n)) g->setValue(0);
  if (QComboBox* ef = EM_RzComboBox_Filter; ef && ef->count() > 0) ef->setCurrentIndex(0);
  if (QScrollBar* sb = EM_ScrollBar_Vertical) sb->setValue(sb->minimum());
  // 8. The telnet window lets go of the old system when the option says so.
  if (C_CheckBox_VT100 && C_CheckBox_VT100->isChecked()) {
    QPushButton* d = OV_Button_Disconnect;
    if (d && d->isEnabled()) d->click();
  }
  // 10. The new system's row of the configured-systems grid.
  if (QTableWidget* grid = C_StringAlignGrid_Collectors) {
    const QString ap = s.HostAddr() + ":" + QString::number(s.HostPort());
    for (int r = 1; r < grid->rowCount(); ++r)
      if (grid->item(r, 0) && grid->item(r, 0)->text() == ap) {
        grid->setCurrentCell(r, 0);
        break;
      }
  }
  // 12. Connect to the selected system.
  ++G_Change_Count;
  session_->SetChangeRunning(false);
  session_->KavoSocket_Main_Open();
}

void TForm_KAVO::UT_CheckForAutoUpdates() {
  QCheckBox* restart = C_CheckBox_AutoUpdate;
  const bool again = restart && restart->isChecked();
  for (const AutoUpdateDef& d : kAutoUpdates) {
    const QString code = d.Code;
    // The AutoUpdate box of a screen that is not built yet is not there.
    auto* box = d.ByAutoUpdateBox ? qobject_cast<QCheckBox*>(FindControl(code + "_CheckBox_AutoUpdate")) : nullptr;
    bool holds = d.ByAutoUpdateBox ? (box && box->isChecked()) : CtrlOf(code).State == 1;
    if (!holds) continue;
    if (again) {
      Add_Actions_Trace(d.Text);
      if (d.ByAutoUpdateBox) {
        box->setChecked(false);
        box->setChecked(true);
      } else {
        Connect_Button_State(code, 0);
        if (auto* b = C<QPushButton>(code + "_RzButton_Connect"))
          b->click();
        else
          Screen_RzButton_ConnectClick(code);
      }
    } else {
      Clear_Screen(code == "MP" ? QString("MP_All") : code);
    }
  }
  Clear_Screen("H1");
}
