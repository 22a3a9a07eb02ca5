// What `make run` runs, in a temporary folder, for the tests of the client
// against it: scripts/run with a node of its own made from node/default,
// the client's settings made by kavo-settings, a port of its own, the client
// offscreen with the automation hook; the logon with the password the first
// run prints; every page visited by its tab clicks as a user does, and what
// it is there for shown: a grid's rows, a chart's points, a label's figure,
// or the message its screen gives for that answer. A test of it runs with
// one slot of the family pool (it starts the server family).
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QRectF>
#include <QRegularExpression>
#include <QSize>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "client/screens/tests/kavo_program.h"
#include "testing/proc_fixture.h"

namespace first_use {

// Generous upper bounds for events on a busy two-core host (the Measure
// pages' first figures take half a minute on a quiet one).
constexpr int kStartMs = 180000;
constexpr int kPageMs = 150000;
// History: the first records come with the first dump, 2 minutes after the
// start, the OSS ones after two intervals.
constexpr int kHistoryMs = 480000;

// The tab sheets of a page's tab path, outermost first.
inline const std::map<std::string, std::string>& TabSheets() {
  static const std::map<std::string, std::string> t = {
      {"1", "Main_TabSheet_Systems"}, {"1/0", "Systems_TabSheet_Basic"}, {"1/1", "Systems_TabSheet_Detail"},
      {"1/2", "Systems_TabSheet_FTP"}, {"1/3", "Systems_TabSheet_Emulators"}, {"2", "Main_TabSheet_Overview"},
      {"3", "Main_TabSheet_Cpus"}, {"3/0", "Cpus_TabSheet_CS"}, {"3/1", "Cpus_TabSheet_MD"},
      {"3/2", "Cpus_TabSheet_PT"}, {"3/3", "Cpus_TabSheet_CI"}, {"3/4", "Cpus_TabSheet_CPB"},
      {"3/4/0", "CPB_TabSheet_Charts1"}, {"3/4/1", "CPB_TabSheet_Charts2"}, {"4", "Main_TabSheet_Processes"},
      {"4/0", "Process_TabSheet_TP"}, {"4/1", "Process_TabSheet_LP"}, {"4/2", "Process_TabSheet_AP"},
      {"4/3", "Process_TabSheet_MP"}, {"4/4", "Process_TabSheet_MH"}, {"4/5", "Process_TabSheet_PE"},
      {"4/6", "Process_TabSheet_PG"}, {"5", "Main_TabSheet_Files"}, {"5/0", "File_TabSheet_Enscribe"},
      {"5/0/0", "VSF_TabSheet_Volume"}, {"5/0/1", "VSF_TabSheet_SubVolume"}, {"5/0/2", "VSF_TabSheet_Files"},
      {"5/0/3", "VSF_TabSheet_FileOpener"}, {"5/0/4", "VSF_TabSheet_FileDetail"}, {"5/0/5", "VSF_TabSheet_View"},
      {"5/0/6", "VSF_TabSheet_Cache"}, {"5/1", "File_TabSheet_SQLMP"}, {"5/1/0", "SQLMP_TabSheet_Catalog"},
      {"5/1/1", "SQLMP_TabSheet_BaseTable"}, {"5/1/2", "SQLMP_TabSheet_Table"}, {"5/1/3", "SQLMP_TabSheet_File"},
      {"5/1/4", "SQLMP_TabSheet_Partitions"}, {"5/1/5", "SQLMP_TabSheet_Indexes"},
      {"5/1/6", "SQLMP_TabSheet_TableDetail"}, {"5/1/7", "SQLMP_TabSheet_Programs"},
      {"5/1/8", "SQLMP_TabSheet_Usages"}, {"5/1/9", "SQLMP_TabSheet_Statement"}, {"5/2", "File_TabSheet_DE"},
      {"5/3", "File_TabSheet_DF"}, {"5/4", "File_TabSheet_DO"}, {"5/5", "File_TabSheet_FE"},
      {"6", "Main_TabSheet_SubSystems"}, {"6/0", "SubSys_TabSheet_EMS"}, {"6/1", "SubSys_TabSheet_Spool"},
      {"6/1/0", "Spool_TabSheet_SS"}, {"6/1/1", "Spool_TabSheet_SC"}, {"6/1/2", "Spool_TabSheet_SD"},
      {"6/1/3", "Spool_TabSheet_SJ"}, {"6/1/4", "Spool_TabSheet_SL"}, {"6/1/5", "Spool_TabSheet_SP"},
      {"6/1/6", "Spool_TabSheet_SV"}, {"6/2", "SubSys_TabSheet_TCPIP"}, {"6/2/0", "TCPIP_TabSheet_TPI"},
      {"6/2/1", "TCPIP_TabSheet_TPS"}, {"6/2/2", "TCPIP_TabSheet_TSI"}, {"6/2/3", "TCPIP_TabSheet_TR"},
      {"6/3", "SubSys_TabSheet_OSS"}, {"6/3/0", "OSS_TabSheet_OC"}, {"6/3/1", "OSS_TabSheet_OCH"},
      {"6/3/2", "OSS_TabSheet_ON"}, {"6/3/3", "OSS_TabSheet_OCN"}, {"6/3/4", "OSS_TabSheet_VT"},
      {"6/4", "SubSys_TabSheet_Expand"}, {"6/4/0", "Expand_TabSheet_Diagram"},
      {"6/4/1", "Expand_TabSheet_Connections"}, {"6/4/2", "Expand_TabSheet_Overview"},
      {"6/4/3", "Expand_TabSheet_Paths"}, {"6/4/3/0", "ExpandPath_TabSheet_Detail"},
      {"6/4/3/1", "ExpandPath_TabSheet_Info"}, {"6/4/3/2", "ExpandPath_TabSheet_Status"},
      {"6/4/3/3", "ExpandPath_TabSheet_Stats"}, {"6/4/4", "Expand_TabSheet_Lines"},
      {"6/4/4/0", "ExpandLine_TabSheet_Detail"}, {"6/4/4/1", "ExpandLine_TabSheet_Info"},
      {"6/4/4/2", "ExpandLine_TabSheet_Status"}, {"6/4/4/3", "ExpandLine_TabSheet_Stats"},
      {"6/4/5", "Expand_TabSheet_NCP"}, {"6/4/6", "Expand_TabSheet_ZEXP"}, {"7", "Main_TabSheet_History"},
      {"7/0", "History_TabSheet_H1"}, {"7/1", "History_TabSheet_Detail"}, {"7/2", "History_TabSheet_CPU"},
      {"7/3", "History_TabSheet_Process"}, {"7/4", "History_TabSheet_OssCpu"}, {"7/5", "History_TabSheet_OSSNS"},
      {"7/6", "History_TabSheet_StartStop"}, {"7/7", "History_TabSheet_Export"}, {"8", "Main_TabSheet_Alarm"},
      {"8/0", "Alarm_TabSheet_Active"}, {"8/1", "Alarm_TabSheet_List"}, {"8/2", "Alarm_TabSheet_LogFile"},
      {"9", "Main_TabSheet_Config"}, {"9/0", "Config_TabSheet_Status"}, {"9/1", "Config_TabSheet_Setting"},
      {"9/1/0", "Config_TabSheet_Settings_System"}, {"9/2", "Config_TabSheet_Systems"},
      {"9/3", "Config_TabSheet_TraceLog"}, {"9/4", "Config_TabSheet_Tools"}, {"9/5", "Config_TabSheet_Reference"},
      {"9/5/0", "Config_TabSheet_Ref_Conversions"}, {"9/5/1", "Config_TabSheet_Ref_Errors"},
  };
  return t;
}

// A page: its number, its tab path, then what a user does there and what
// it shows, one step a line:
//   do <hook command>        a click or a typed value (answered "ok")
//   cell <grid> <col> [row]  that cell (of the first data row) has a text
//   frame <frame>            a system frame of the Detail page shows a busy bar
//   items <combo>            the box offers items to pick
//   grid <grid>              the grid (or chart) is built: a list the first use
//                            leaves empty, a chart that needs its configuration
//   has <name> <text>        the control's text holds that text
//   figure <name>            the control's text holds a figure (a digit)
//   points <chart>           the chart has data points
//   is <name> <text>         the control's text is that text
//   whole <grid> <col> <row> the plain grid's cell shows all its text, every
//                            line of it (a heading at the window's size)
//   current <combo> <text>   the box shows that text
//   not <name> <text>        the control's text is a text other than that
//   nonzero <name>           the control's text holds a figure other than 0
//   least <name> <prop> <n>  the control's property is a number of n or more
//   either <grid> <grid> <col> <row>  that cell of one of the two grids has
//                            a text
//   again <button>...        the checks that follow press them again, in
//                            order, while they wait
//   diagram <box>            the Expand diagram shows that system's box and
//                            connectors, each clear of the boxes it does not join
//   hidden                   (first) the page's outermost tab is not shown,
//                            so a user cannot reach the page; the clicks that
//                            follow show it all the same (the layout test
//                            looks at it)
struct PAGE {
  int page;
  const char* path;
  const char* steps;
};

// {port} stands for the server's port, {ftp} for the FTP port, {user} and
// {pw} for the node user and the password make run printed.
inline const std::vector<PAGE>& Pages() {
  static const std::vector<PAGE> p = {
      {1, "1/0", "cell AS_StringAlignGrid 1\ncell AS_StringAlignGrid 4\nfigure AS_StringAlignGrid"},
      {2, "1/1", "frame G_SysFrame0"},
      // The node's FTP service on the port make run prints (the port box
      // opens on it), logged on as the README tells: its Guardian side.
      {3, "1/2",
       "cell FTPPC_KavoGrid 1\ndo set FTP_RzComboBox_HostName currentText 127.0.0.1\n"
       "is FTP_RzNumericEdit_Port {ftp}\ndo set FTP_RzEdit_User text {user}\n"
       "do set FTP_RzEdit_Password text {pw}\ndo click FTP_RzButton_Connect\nis FTP_RzPanel_State Connected\n"
       "current FTP_RzComboBox_NSK $SYSTEM.SYSTEM\ncell FTPNS_KavoGrid 1\ncell FTPNS_KavoGrid 3\n"
       "do click FTP_RzButton_Quit\nis FTP_RzPanel_State NOT Connected"},
      {4, "1/3", "items SE_RzComboBox_Address\ncurrent SE_RzComboBox_Address 127.0.0.1"},
      {6, "2", "figure SO_Gauge_SystemBusy\nnot SO_Panel_State n/a\nnot SO_Panel_State No configuration\nfigure SO_Panel_Rate"},
      {7, "3/0", "figure CS_Gauge00"},
      {8, "3/1", "figure MD_RzLabel_CE00"},
      // The host has no PCBs or TLEs: each CPU's row is there, its counts blank.
      {9, "3/2", "figure PT_RzLabel_Cpu00\nis PT_RzLabel_HC00 "},
      {10, "3/3", "cell CI_KavoGrid 0\ncell CI_KavoGrid 1"},
      {11, "3/4/0", "points CPB_Chart_All_2D"},
      {12, "3/4/1", "points CPB_Chart_HiLo"},
      {13, "4/0", "cell TP_StringAlignGrid 0"},
      {14, "4/1", "cell LP_StringAlignGrid_Start 0"},
      {15, "4/2", "do click AP_RzButton_Connect\ncell AP_KavoGrid 0"},
      {16, "4/3", "do set MP_RzComboBox_Name currentText $KAVO\ndo click MP_RzButton_Connect\nfigure MP_RzLabel_CpuPin"},
      {17, "4/4", "do set MH_RzComboBox_Name currentText $KAVO\ndo click MH_RzButton_Connect\ncell MH_StringAlignGrid 1\n"
       "whole MH_StringAlignGrid 2 0\nwhole MH_StringAlignGrid 3 0\nwhole MH_StringAlignGrid 4 0"},
      {18, "4/5", "do click PE_RzButton_Connect\ncell PE_KavoGrid 0"},
      {19, "4/6", "do set PG_RzComboBox_Name currentText $KAVO\ndo click PG_RzButton_Connect\nfigure PG_RzLabel_CpuPin"},
      {20, "5/0/0", "do click FV_RzButton_Connect\ncell FV_KavoGrid 0"},
      {21, "5/0/1", "do click FS_RzButton_Connect\ncell FS_KavoGrid 0"},
      // No name typed: the files of every volume.
      {22, "5/0/2", "do click FF_RzButton_Connect\ncell FF_KavoGrid 1"},
      // No name typed: the open files of every volume.
      {23, "5/0/3", "do click FO_RzButton_Connect\ncell FO_KavoGrid 0"},
      {24, "5/0/4", "do set FD_RzComboBox_FileName currentText $DATA.HIST.HST01DB\ndo click FD_RzButton_Connect\ncell FDF_KavoGrid 1"},
      {25, "5/0/5", "do set FVF_RzComboBox_FileName currentText $SYSTEM.SYS00.RLSEID\ndo click FVF_RzButton_Connect\ncell FVF_StringAlignGrid 0 0"},
      {26, "5/0/6", "do click FC_RzButton_Connect\ncell FC_KavoGrid 0\ncell FC_KavoGrid 4"},
      {27, "5/1/0", "do click SQC_RzButton_Connect\ncell SQCU_KavoGrid 0"},
      {28, "5/1/1", "do click SQB_RzButton_Connect\ncell SQB_KavoGrid 1"},
      {29, "5/1/2", "do click SQT_RzButton_Connect\ncell SQT_KavoGrid 1"},
      {30, "5/1/3", "do click SQF_RzButton_Connect\ncell SQF_KavoGrid 2"},
      {31, "5/1/4", "do click SQP_RzButton_Connect\ncell SQP_KavoGrid 1"},
      {32, "5/1/5", "do click SQI_RzButton_Connect\ncell SQI_KavoGrid 1"},
      {33, "5/1/6", "do set SQTD_RzComboBox_Catalog currentText $DATA.SALESCAT\ndo set SQTD_RzComboBox_Table currentText \\KAVO1.$DATA.SALES.ORDERS\ndo click SQTD_RzButton_Connect\ncell SQTDT_KavoGrid 0"},
      {34, "5/1/7", "do click SQPG_RzButton_Connect\ncell SQPG_KavoGrid 1"},
      {35, "5/1/8", "do click SQU_RzButton_Connect\ncell SQU_KavoGrid 1"},
      {36, "5/1/9", "do set SQS_RzComboBox_Name currentText 0,1\ndo click SQS_RzButton_Connect\ncell SQS_KavoGrid 0"},
      {37, "5/2", "do click DE_RzButton_Connect\ncell DE_KavoGrid 0"},
      // The Measure entities of disk files, disk opens and files are never
      // asked for every volume: the pages' empty name is requested as "$*",
      // which the server refuses with its own message, as it must.
      {38, "5/3", "do click DF_RzButton_Connect\nis DF_Panel_Status Measuring $* is not allowed"},
      {39, "5/4", "do click DO_RzButton_Connect\nis DO_Panel_Status Measuring $* is not allowed"},
      {40, "5/5", "do click FE_RzButton_Connect\nis FE_Panel_Status Measuring $* is not allowed"},
      {41, "6/0", "cell EM_StringAlignGrid 5"},
      {42, "6/1/0", "do click SS_RzButton_Connect\ncell SS_KavoGrid 0"},
      {43, "6/1/1", "do click SC_RzButton_Connect\ncell SC_KavoGrid 0"},
      {44, "6/1/2", "do click SD_RzButton_Connect\ncell SD_KavoGrid 0"},
      // The default node's spooler holds two held jobs (columns 0 and 1 are
      // the selection mark and the hidden record id).
      {45, "6/1/3", "do click SJ_RzButton_Connect\ncell SJ_KavoGrid 2\ncell SJ_KavoGrid 3"},
      {46, "6/1/4", "do click SL_RzButton_Connect\ncell SL_KavoGrid 0"},
      {47, "6/1/5", "do click SP_RzButton_Connect\ncell SP_KavoGrid 0"},
      {48, "6/1/6", "do click SV_RzButton_Connect\nis SV_Panel_Status Invalid Spooler Name or Job Number"},
      {49, "6/2/0", "do click TPI_RzButton_Connect\ncell TPI_KavoGrid 0"},
      {50, "6/2/1", "do click TPS_RzButton_Connect\ncell TPS_KavoGrid 0"},
      {51, "6/2/2", "do click TSI_RzButton_Connect\ncell TSI_KavoGrid 0"},
      {52, "6/2/3", "do click TR_RzButton_Connect\ncell TR_KavoGrid 0"},
      {53, "6/3/0", "cell OC_KavoGrid 1"},
      {54, "6/3/2", "cell ON_KavoGrid 0\ncell ON_KavoGrid 3"},
      {55, "6/3/1", "points OC_Chart_OSS2D"},
      {56, "6/3/3", "points OCN_Chart_Misc"},
      {57, "6/3/4", "current OV_RzComboBox_Host 127.0.0.1"},
      {58, "6/4/0", "not ED_RzLabel_On Requesting Data\ndiagram \\KAVO1"},
      {59, "6/4/1", "cell EDS_KavoGrid 1\ncell EDP_KavoGrid 1\ncell EDL_KavoGrid 1"},
      {60, "6/4/2", "figure EO_RzLabel_SystemCount\nfigure EO_RzLabel_PathCount"},
      // A path picked: its information, state and counters.
      {61, "6/4/3/0",
       "items EPD_RzComboBox_PathName\ndo activate EPD_RzComboBox_PathName 0\nis EPD_RzLabel_State STARTED\n"
       "figure EPD_RzLabel_PPID\nfigure EPD_RzLabel_NextSys\nfigure EPD_RzLabel_LDEV1\nnonzero EPD_RzLabel_SentPackets\n"
       "nonzero EPD_RzLabel_RcvdPackets\nfigure EPD_RzLabel_SampleTime"},
      {62, "6/4/3/1", "cell EPI_KavoGrid 0"},
      {63, "6/4/3/2", "cell EPS_KavoGrid 0"},
      {64, "6/4/3/3", "cell EPT_KavoGrid 0"},
      // A line picked: the first-use test (PickedLine).
      {65, "6/4/4/0", "items ELD_RzComboBox_LineName"},
      {66, "6/4/4/1", "cell ELI_CSM_KavoGrid 0"},
      {67, "6/4/4/2", "cell ELS_KavoGrid 0"},
      {68, "6/4/4/3", "cell ELT_CSM_KavoGrid 0"},
      // $NCP's system, which the network file gives (its timers and sizes
      // it does not give, and they stay blank).
      {69, "6/4/5", "figure EN_RzLabel_MaxSystemNbr"},
      // $ZEXP runs alone: its primary's CPU,PIN, no backup's, and its sample
      // time (the simulated manager has no request counts).
      {70, "6/4/6", "figure EZ_RzLabel_PPID\nfigure EZ_RzLabel_SampleTime"},
      // The server keeps no alarms (its handshake sets no alarm flag): the
      // Alarms tab is not shown, so a user has none of its pages; shown all
      // the same, they are empty.
      {79, "8/0", "hidden\ngrid AA_KavoGrid"},
      {80, "8/1", "hidden\ngrid AL_KavoGrid"},
      {81, "8/2", "hidden\ndo click LF_RzButton_Connect\ngrid LF_KavoGrid"},
      {82, "9/0", "do click C_RzButton_Update\nfigure C_Panel_Interval\nfigure C_Panel_XMemSize"},
      {84, "9/1/0", "figure C_RzSpinEdit_Rate"},
      {83, "9/2", "cell C_StringAlignGrid_Collectors 0"},
      {85, "9/3", "cell C_StringAlignGrid_Log 0"},
      {86, "9/4", "do set C_Edit_Base10 text 255\nis C_Edit_Base16 FF"},
      {87, "9/5/1", "cell CER_KavoGrid 0"},
      // History last: the collectors' records of two history intervals.
      // All CPUs charted: a line (two intervals at least) for CPU 0.
      {71, "7/0", "again H1_Button_Clear H1_Button_AllCpu\nleast H1_Chart kavoCount00 2\npoints H1_Chart"},
      {72, "7/1", "again HD_RzButton_Connect\ncell HD_KavoGrid 1"},
      {73, "7/2", "again HC_RzButton_Connect\ncell HC_KavoGrid 0"},
      {74, "7/3", "again HP_RzButton_Connect\ncell HP_KavoGrid 1"},
      {75, "7/4", "again HOC_RzButton_Connect\ncell HOC_KavoGrid 0"},
      {76, "7/5", "again HON_RzButton_Connect\ncell HON_KavoGrid 0"},
      // The lists' first row is their row 0 (their headings are the
      // table's own). A page ends when either list is full, so on a busy
      // host the stops of the first interval read can fill the page before
      // any start comes, and STARTED rightly shows "None Found": the page
      // shows history when one of its lists holds a row. A page shown
      // leaves Connect disabled, an empty one too (before the first
      // interval that holds a start or stop), until the next refresh of the
      // system's figures enables it again: asked again as a user would,
      // Clear and then Connect, which does not wait for that refresh.
      {77, "7/6",
       "again HS_Button_Clear HS_RzButton_Connect\neither HS_StringAlignGrid_Start HS_StringAlignGrid_Stop 0 0"},
      {78, "7/7", "items HE_RzComboBox_Exportdb"},
  };
  return p;
}

inline QString Value(const QString& answer) { return answer.startsWith("ok") ? answer.mid(3) : QString(); }

// The Expand diagram as the hook's expanddump wrote it: the box captioned
// caption is shown, and so is a connector of it at least; every connector
// shown joins two shown boxes, leaves 40 points of line between them at the
// least and crosses no other box, so that a user sees it.
inline bool DiagramShowsConnectors(const QString& dump, const QString& caption) {
  QFile f(dump);
  if (!f.open(QIODevice::ReadOnly)) return false;
  struct BOX {
    QRectF r;
    bool shown = false;
  };
  std::map<QString, BOX> boxes;
  QStringList cons;
  QString home;
  static const QRegularExpression field("(\\w+)=(\\S*)");
  for (const QString& l : QString::fromUtf8(f.readAll()).split('\n')) {
    const QString kind = l.section(' ', 0, 0), name = l.section(' ', 1, 1);
    std::map<QString, QString> v;
    for (auto it = field.globalMatch(l.section(" | ", 0, 0)); it.hasNext();) {
      const auto m = it.next();
      v[m.captured(1)] = m.captured(2);
    }
    if (kind == "box") {
      boxes[name] = {QRectF(v["x"].toDouble(), v["y"].toDouble(), v["w"].toDouble(), v["h"].toDouble()),
                     v["visible"] == "1"};
      if (l.section(" caption=", 1) == caption && v["visible"] == "1") home = name;
    } else if (kind == "con" && v["visible"] == "1") {
      cons << name;
    }
  }
  if (home.isEmpty()) return false;
  bool joined = false;
  for (const QString& c : cons) {
    // ED_Con_001_002_<net> joins ED_Sys_1_<net> and ED_Sys_2_<net>.
    const QString net = c.section('_', 4);
    const QString a = "ED_Sys_" + QString::number(c.section('_', 2, 2).toInt()) + "_" + net;
    const QString b = "ED_Sys_" + QString::number(c.section('_', 3, 3).toInt()) + "_" + net;
    if (!boxes.count(a) || !boxes.count(b) || !boxes[a].shown || !boxes[b].shown) return false;
    joined = joined || a == home || b == home;
    const QRectF ra = boxes[a].r, rb = boxes[b].r;
    const double gap = std::max({rb.left() - ra.right(), ra.left() - rb.right(), rb.top() - ra.bottom(),
                                 ra.top() - rb.bottom()});
    if (gap < 40) return false;
    for (int i = 0; i <= 100; ++i) {
      const QPointF p = ra.center() + (rb.center() - ra.center()) * (i / 100.0);
      if (ra.contains(p) || rb.contains(p)) continue;
      for (const auto& [name, box] : boxes)
        if (box.shown && box.r.contains(p)) return false;
    }
  }
  return joined;
}

// The hook's answer of n lines after its "ok <n>" line, those n lines.
inline QStringList AskLines(const QString& sock, const QString& line, QString* first) {
  QLocalSocket s;
  s.connectToServer(sock);
  QStringList out;
  if (!s.waitForConnected(20000)) {
    *first = "error no hook";
    return out;
  }
  s.write((line + "\n").toUtf8());
  s.flush();
  QDeadlineTimer until(60000);
  auto next = [&]() -> QString {
    while (!s.canReadLine() && !until.hasExpired()) s.waitForReadyRead(50);
    return QString::fromUtf8(s.readLine()).trimmed();
  };
  *first = next();
  if (!first->startsWith("ok ")) return out;
  for (int n = first->mid(3).toInt(); n > 0 && !until.hasExpired(); --n) out << next();
  return out;
}

// The first-use size of the window and an enlarged one.
constexpr QSize kFirstUseSize{796, 568};
constexpr QSize kLayoutSizes[] = {kFirstUseSize, {1400, 1000}};

class FirstUseRun : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  QProcess run;
  QString sock, out, node, user, password;
  // The server's port and the node FTP service's, as the tests' other
  // servers take theirs (TEST_FREE_PORT).
  int port = 0, ftp_port = 0;
  // The history's own time from the start.
  QDeadlineTimer history;
  // Processes that start and stop on the host while history records, so
  // that the history's start/stop lists have rows however quiet the host is.
  std::atomic<bool> churn{true};
  std::thread churner;
  // The run's time from its start, and the time of the last mark: each step
  // says on stderr how long it took, so that a slow page is seen.
  QElapsedTimer clock;
  qint64 lastMark = 0;
  // The pages whose requests StartPage started: their visit does not press
  // their buttons again.
  std::set<int> started;

  void Mark(const QString& what) {
    const qint64 now = clock.isValid() ? clock.elapsed() : 0;
    fprintf(stderr, "first use %7.1f s (+%5.1f s) %s\n", now / 1000.0, (now - lastMark) / 1000.0, qPrintable(what));
    lastMark = now;
  }

  void TearDown() override {
    churn = false;
    if (churner.joinable()) churner.join();
    if (run.state() != QProcess::NotRunning) {
      ::kill(pid_t(run.processId()), SIGTERM);
      if (!run.waitForFinished(60000)) run.kill();
      run.waitForFinished(5000);
    }
    // Nothing of the node's family stays.
    QProcess ps;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert("KAVO_NODE", node);
    ps.setProcessEnvironment(e);
    ps.start(QString(KAVO_BUILD_DIR) + "/server/platform/proc/kavo-ps", {"stop-all"});
    ps.waitForFinished(30000);
  }
  // The output of scripts/run so far.
  QString Out() {
    out += QString::fromUtf8(run.readAllStandardOutput());
    return out;
  }
  QString Ask(const QString& line) { return KavoAsk(sock, line); }

  // scripts/run started, the client up on the Overview and the README's
  // logon through the Security panel.
  void StartAndLogOn() {
    clock.start();
    ASSERT_TRUE(dir.isValid());
    port = TEST_FREE_PORT();
    ftp_port = TEST_FREE_PORT();
    while (ftp_port == port && ftp_port != 0) ftp_port = TEST_FREE_PORT();
    ASSERT_NE(port, 0);
    ASSERT_NE(ftp_port, 0);
    node = dir.path() + "/node";
    sock = dir.path() + "/kavo.sock";
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert("KAVO_PORT", QString::number(port));
    e.insert("KAVO_RUN_FTP_PORT", QString::number(ftp_port));
    e.insert("KAVO_RUN_NODE", node);
    e.insert("KAVO_RUN_SETTINGS", dir.path() + "/client");
    e.insert("HOME", dir.path());
    e.insert("XDG_CONFIG_HOME", dir.path() + "/config");
    e.insert("XDG_DATA_HOME", dir.path() + "/data");
    e.insert("XDG_RUNTIME_DIR", dir.path());
    e.insert("KAVO_WINDOWS_DIR", dir.path() + "/windows");
    e.insert("QT_QPA_PLATFORM", qEnvironmentVariable("KAVO_TEST_QPA", "offscreen"));
    e.insert("TZ", "UTC");
    e.insert("KAVO_DIALOG_AUTOCLOSE_MS", "50");
    e.insert("KAVO_AUTOMATION", sock);
    e.remove("KAVO_NODE");
    run.setProcessEnvironment(e);
    run.setProcessChannelMode(QProcess::SeparateChannels);
    run.setReadChannel(QProcess::StandardOutput);
    // A file on the desktop, for the FTP page's PC side.
    ASSERT_TRUE(QDir().mkpath(dir.path() + "/Desktop"));
    QFile desk(dir.path() + "/Desktop/notes.txt");
    ASSERT_TRUE(desk.open(QIODevice::WriteOnly));
    desk.write("notes\n");
    desk.close();
    run.start(QString(KAVO_SOURCE_DIR) + "/scripts/run", {KAVO_BUILD_DIR});
    history = QDeadlineTimer(kHistoryMs);
    // Processes that start and stop on the host while history records, so
    // that the history's start/stop lists have rows however quiet the host is.
    churner = std::thread([this] {
      // Each lives across two samples of the collectors, one starts every 6 s.
      std::vector<pid_t> alive;
      while (churn) {
        const pid_t pid = fork();
        if (pid == 0) {
          execl("/bin/sleep", "sleep", "12", static_cast<char*>(nullptr));
          _exit(127);
        }
        if (pid > 0) alive.push_back(pid);
        for (int i = 0; i < 60 && churn; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::erase_if(alive, [](pid_t p) { return waitpid(p, nullptr, WNOHANG) == p; });
      }
      for (pid_t p : alive) {
        kill(p, SIGKILL);
        waitpid(p, nullptr, 0);
      }
    });
    ASSERT_TRUE(run.waitForStarted(10000));

    // The password line, as the README tells.
    static const QRegularExpression logon("log on as (\\S+) with the password (\\S+) ");
    QRegularExpressionMatch m;
    QDeadlineTimer until(kStartMs);
    while (!until.hasExpired() && run.state() == QProcess::Running) {
      m = logon.match(Out());
      if (m.hasMatch() && Out().contains("the client KAVO runs")) break;
      run.waitForReadyRead(200);
    }
    ASSERT_TRUE(m.hasMatch()) << Out().toStdString() << run.readAllStandardError().toStdString();
    Mark("the server listens, the client starts");
    EXPECT_TRUE(Out().contains(QString("FTP on port %1,").arg(ftp_port))) << Out().toStdString();
    user = m.captured(1);
    password = m.captured(2);
    EXPECT_EQ(user, "SUPER.SUPER");
    // The password is in no file of the node in the clear.
    QProcess grep;
    grep.start("grep", {"-rlF", "--", password, node});
    grep.waitForFinished(30000);
    EXPECT_EQ(grep.readAllStandardOutput(), QByteArray());
    Mark("no password in the node's files");

    ASSERT_EQ(Value(KavoAskUntil(sock, "page", kStartMs, [](const QString& a) { return a.startsWith("ok"); })), "6");
    Mark("the client's hook answers");
    // The logon through the Security panel.
    EXPECT_EQ(Ask("click Main_Button_Security"), "ok");
    EXPECT_EQ(Ask("set Security_Edit_UserId text " + user), "ok");
    EXPECT_EQ(Ask("set Security_Edit_Password text " + password), "ok");
    EXPECT_EQ(Ask("click Security_Button_Logon"), "ok");
    const QString who = Value(KavoAskUntil(sock, "get Main_Button_Security text", kPageMs, [](const QString& a) {
      return a.startsWith("ok") && a != "ok Not Logged On";
    }));
    EXPECT_NE(who, "Not Logged On");
    EXPECT_FALSE(who.isEmpty());
    Mark("logged on");
  }

  // The window at that size, as the hook reports it.
  void Resize(const QSize& size) {
    EXPECT_EQ(Ask(QString("resize %1 %2").arg(size.width()).arg(size.height())), "ok");
    EXPECT_EQ(Ask("get Form_KAVO width"), QString("ok %1").arg(size.width()));
    EXPECT_EQ(Ask("get Form_KAVO height"), QString("ok %1").arg(size.height()));
  }

  // The page shown at each layout size, and the hook's "layout" finds
  // nothing a user cannot read there: no controls over one another but
  // those the client's table allows, no text cut, no name for a caption, no
  // character without a glyph, no grid hiding its first row, no legend
  // outside its plot. With KAVO_LAYOUT_SHOTS set to a folder, a picture of
  // the page at each size goes there (page<n>-<width>x<height>.png); with
  // faults open, the faults found are written to it.
  // The pictures' folder (KAVO_LAYOUT_SHOTS), made when it is not there yet.
  static QString ShotsFolder() {
    const QString shots = qEnvironmentVariable("KAVO_LAYOUT_SHOTS");
    if (!shots.isEmpty()) QDir().mkpath(shots);
    return shots;
  }
  void CheckLayout(const PAGE& pg, QFile& faultsFile) {
    const QString shots = ShotsFolder();
    for (const QSize& size : kLayoutSizes) {
      const std::string at = std::to_string(size.width()) + "x" + std::to_string(size.height());
      SCOPED_TRACE("page " + std::to_string(pg.page) + " at " + at);
      Resize(size);
      QString first;
      const QStringList faults = AskLines(sock, "layout", &first);
      EXPECT_TRUE(first.startsWith("ok ")) << first.toStdString();
      // An overlap placed on purpose is in the client's own table
      // (kavo_automation_layout.cpp); every other fault is one.
      EXPECT_EQ(faults.join("\n").toStdString(), "");
      if (faultsFile.isOpen())
        for (const QString& f : faults) faultsFile.write(QString("%1 %2 %3\n").arg(pg.page).arg(at.c_str(), f).toUtf8());
      if (!shots.isEmpty()) {
        EXPECT_EQ(Ask(QString("grab %1/page%2-%3.png").arg(shots).arg(pg.page).arg(at.c_str())), "ok");
      }
    }
    faultsFile.flush();
    Mark(QString("page %1 laid out").arg(pg.page));
  }

  // The Expand Diagram's Change System panel (a right press on a system's
  // picture) at each layout size: whole in the window, its buttons shown,
  // nothing a user cannot read; Escape closes it, and so does a press
  // elsewhere on the window.
  void CheckChangeSystemPanel(QFile& faultsFile) {
    const QString shots = ShotsFolder();
    for (const QSize& size : kLayoutSizes) {
      const std::string at = std::to_string(size.width()) + "x" + std::to_string(size.height());
      SCOPED_TRACE("Change System panel at " + at);
      Resize(size);
      ASSERT_EQ(KavoAskUntil(sock, "systempress", kPageMs, [](const QString& a) { return a == "ok"; }), "ok");
      for (const char* name : {"ED_RzButton_ChangeSave", "ED_RzButton_ChangeExit", "ED_RzButton_ChangeClose",
                               "ED_RzRadioGroup_Color_7", "ED_RzRadioGroup_Picture_4"})
        EXPECT_EQ(Ask(QString("get %1 shown").arg(name)), "ok true") << name;
      QString first;
      const QStringList faults = AskLines(sock, "layout", &first);
      EXPECT_TRUE(first.startsWith("ok ")) << first.toStdString();
      EXPECT_EQ(faults.join("\n").toStdString(), "");
      if (faultsFile.isOpen())
        for (const QString& f : faults) faultsFile.write(QString("58-panel %1 %2\n").arg(at.c_str(), f).toUtf8());
      if (!shots.isEmpty()) {
        EXPECT_EQ(Ask(QString("grab %1/page58-panel-%2.png").arg(shots).arg(at.c_str())), "ok");
      }
      EXPECT_EQ(Ask("key ED_RzCheckBox_Hide Escape"), "ok");
      EXPECT_EQ(Ask("get ED_RzPanel_ChangeSys visible"), "ok false");
      EXPECT_EQ(Ask("systempress"), "ok");
      EXPECT_EQ(Ask("get ED_RzPanel_ChangeSys visible"), "ok true");
      EXPECT_EQ(Ask("press Main_Panel_Status"), "ok");
      EXPECT_EQ(Ask("get ED_RzPanel_ChangeSys visible"), "ok false");
    }
    Mark("the Change System panel laid out");
  }

  // An emulator made on the Emulators page and shown (page 5): the Create
  // New Emulator panel, the emulator's page and a page after it readable at
  // both sizes.
  void CheckEmulatorPage(QFile& faultsFile) {
    EXPECT_EQ(Ask("click Main_TabSheet_Systems"), "ok");
    EXPECT_EQ(Ask("click Systems_TabSheet_Emulators"), "ok");
    EXPECT_EQ(Ask("click SE_RzButton_New"), "ok");
    CheckLayout(PAGE{4, "1/3", ""}, faultsFile);
    EXPECT_EQ(Ask("set SE_RzComboBox_Address currentText 127.0.0.1"), "ok");
    EXPECT_EQ(Ask("set SE_RzEdit_Name text FIRSTUSE"), "ok");
    EXPECT_EQ(Ask("click SE_RzButton_Create"), "ok");
    EXPECT_EQ(Ask("click SE_RzBitBtn_FIRSTUSE_INTERNAL"), "ok");
    EXPECT_EQ(Value(Ask("page")), "5");
    CheckLayout(PAGE{5, "1/4", ""}, faultsFile);
    EXPECT_EQ(Ask("click Main_TabSheet_Overview"), "ok");
    CheckLayout(PAGE{6, "2", ""}, faultsFile);
  }

  // The page shown by its tab clicks and what the user does there (its
  // "do" steps), nothing waited for: its requests go on while other pages
  // are shown, and its visit later sees what they brought.
  void StartPage(const PAGE& pg) {
    SCOPED_TRACE("start of page " + std::to_string(pg.page));
    ClickTabs(pg);
    for (const QString& raw : QString(pg.steps).split('\n', Qt::SkipEmptyParts)) {
      if (raw.startsWith("do ")) {
        EXPECT_EQ(Ask(Step(raw).mid(3)), "ok") << raw.toStdString();
      }
    }
    started.insert(pg.page);
    Mark(QString("page %1 started").arg(pg.page));
  }

  // The page's tab clicks, outermost first, and the page shown.
  void ClickTabs(const PAGE& pg) {
    const QStringList parts = QString(pg.path).split('/');
    for (int i = 1; i <= parts.size(); ++i) {
      const std::string sheet = TabSheets().at(parts.mid(0, i).join('/').toStdString());
      EXPECT_EQ(Ask(QString("click ") + sheet.c_str()), "ok") << sheet;
    }
    EXPECT_EQ(Value(Ask("page")), QString::number(pg.page));
  }

  // A step's text with the run's port, FTP port, user and password in.
  QString Step(const QString& raw) const {
    QString step = raw;
    return step.replace("{port}", QString::number(port))
        .replace("{ftp}", QString::number(ftp_port))
        .replace("{user}", user)
        .replace("{pw}", password);
  }

  // The page shown by its tab clicks, and its steps done and seen (those
  // done already when StartPage started it are not done again).
  void VisitPage(const PAGE& pg) {
    static const QRegularExpression digit("[0-9]");
    SCOPED_TRACE("page " + std::to_string(pg.page));
    const QStringList parts = QString(pg.path).split('/');
    if (QString(pg.steps).startsWith("hidden")) {
      const std::string sheet = TabSheets().at(parts.first().toStdString());
      EXPECT_EQ(Ask(QString("tabvisible ") + sheet.c_str()), "ok false") << sheet;
    }
    ClickTabs(pg);
    QStringList again;
    for (const QString& raw : QString(pg.steps).split('\n', Qt::SkipEmptyParts)) {
      // The messages show the step as written, never the password.
      const QString step = Step(raw);
      const QString verb = step.section(' ', 0, 0), name = step.section(' ', 1, 1), rest = step.section(' ', 2);
      if (verb == "do") {
        if (!started.count(pg.page)) {
          EXPECT_EQ(Ask(step.mid(3)), "ok") << raw.toStdString();
        }
        continue;
      }
      if (verb == "hidden") continue;
      if (verb == "again") {
        again = step.split(' ', Qt::SkipEmptyParts).mid(1);
        continue;
      }
      QString line;
      std::function<bool(const QString&)> ok;
      if (verb == "cell") {
        line = QString("cell %1 %2").arg(name, rest.contains(' ') ? rest : rest + " 1");
        ok = [](const QString& a) { return !Value(a).trimmed().isEmpty(); };
      } else if (verb == "either") {
        // Asked of both grids in one answer: "ok" and the text of the first
        // that has one.
        const QString other = rest.section(' ', 0, 0), at = rest.section(' ', 1);
        line = QString("cell %1 %2").arg(name, at);
        const QString second = QString("cell %1 %2").arg(other, at);
        ok = [this, second](const QString& a) {
          return !Value(a).trimmed().isEmpty() || !Value(Ask(second)).trimmed().isEmpty();
        };
      } else if (verb == "frame") {
        line = "frame " + name;
        static const QRegularExpression bar(" ([0-9]*[1-9][0-9.]*|0\\.[0-9]*[1-9][0-9]*):");
        ok = [](const QString& a) { return a.startsWith("ok 1") && bar.match(a).hasMatch(); };
      } else if (verb == "items") {
        line = "get " + name + " items";
        ok = [](const QString& a) { return a.startsWith("ok") && !Value(a).trimmed().isEmpty(); };
      } else if (verb == "grid") {
        line = name.endsWith("Chart") ? "points " + name : "rows " + name;
        ok = [](const QString& a) { return a.startsWith("ok"); };
      } else if (verb == "has") {
        line = "get " + name + " text";
        ok = [rest](const QString& a) { return a.startsWith("ok") && Value(a).contains(rest); };
      } else if (verb == "figure") {
        line = "get " + name + " text";
        if (name.contains("Gauge") || name.contains("SpinEdit")) line = "get " + name + " value";
        if (name.endsWith("StringAlignGrid")) line = "cell " + name + " 5 1";
        ok = [](const QString& a) { return a.startsWith("ok") && digit.match(Value(a)).hasMatch(); };
      } else if (verb == "points") {
        line = "points " + name;
        ok = [](const QString& a) { return Value(a).toLongLong() > 0; };
      } else if (verb == "is") {
        line = "get " + name + " text";
        ok = [rest](const QString& a) { return a.startsWith("ok") && Value(a).trimmed() == rest.trimmed(); };
      } else if (verb == "whole") {
        line = "cellfits " + name + " " + rest;
        ok = [](const QString& a) { return a == "ok whole"; };
      } else if (verb == "current") {
        line = "get " + name + " currentText";
        ok = [rest](const QString& a) { return a.startsWith("ok") && Value(a).trimmed() == rest.trimmed(); };
      } else if (verb == "diagram") {
        const QString dump = dir.path() + "/diagram.txt";
        line = "expanddump " + dump;
        ok = [dump, name](const QString& a) { return a.startsWith("ok") && DiagramShowsConnectors(dump, name); };
      } else if (verb == "nonzero") {
        line = "get " + name + " text";
        static const QRegularExpression nonzero("[1-9]");
        ok = [](const QString& a) { return a.startsWith("ok") && nonzero.match(Value(a)).hasMatch(); };
      } else if (verb == "least") {
        line = "get " + name + " " + rest.section(' ', 0, 0);
        const double least = rest.section(' ', 1, 1).toDouble();
        ok = [least](const QString& a) {
          bool number = false;
          const double v = Value(a).trimmed().toDouble(&number);
          return a.startsWith("ok") && number && v >= least;
        };
      } else if (verb == "not") {
        line = "get " + name + " text";
        ok = [rest](const QString& a) {
          return a.startsWith("ok") && !Value(a).trimmed().isEmpty() && Value(a).trimmed() != rest.trimmed();
        };
      } else {
        ADD_FAILURE() << "no such step " << raw.toStdString();
        continue;
      }
      QString a;
      if (again.isEmpty()) {
        a = KavoAskUntil(sock, line, kPageMs, ok);
      } else {
        // An answer given once: asked again until the records are there.
        // Within the history's own time from the start (at least one try).
        do {
          for (const QString& button : again) EXPECT_EQ(Ask("click " + button), "ok") << button.toStdString();
          a = KavoAskUntil(sock, line, 15000, ok);
        } while (!ok(a) && !history.hasExpired());
      }
      Mark(QString("page %1: %2").arg(pg.page).arg(raw));
      // What the page's status line says, beside a check that failed.
      EXPECT_TRUE(ok(a)) << raw.toStdString() << " -> " << a.toStdString() << " (status: "
                         << (ok(a) ? QString() : Value(Ask("get " + name.section('_', 0, 0) + "_Panel_Status text")))
                                .toStdString()
                         << ")";
    }
  }
};

}  // namespace first_use
