// The configuration report: its line forms, the PC's memory, and the
// Status page's "Save Config Info to File" with the report written after
// the next good reply to request 300.
#include "client/main/kavo_config_report.h"

#include <malloc.h>

#include <cmath>
#include <utility>

#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QCheckBox>
#include <QScreen>
#include <QTableWidget>

#include "client/main/kavo_config_status.h"
#include "client/main/kavo_form.h"
#include "client/net/kavo_hist_export.h"
#include "client/net/kavo_lib.h"
#include "client/net/kavo_msgctrl.h"
#include "client/platform/kavo_desktop.h"
#include "server/wire/layouts/wire_layouts.h"

// Formats and writes a plain text report in fixed columns. C_Button_ExportInfoClick only picks the
// file name, notes it with a flag in the screen object and sends a request; Export_ServerInfo does
// the writing later, from the name left in ReportFile. It gathers the whole text in a list first,
// from the window's labels and grids, the reply bytes in record_, the form's settings and the PC
// itself, and opens the output only after that. Because many values are read from what the window
// shows, those labels must be filled before it runs.
const char* const kKavoReportCpuHeading = "-CPU Info---------------------Description--Type--Model--Memory--Free--MPressure";
// The header's extern declarations give these constants external linkage; a const pointer at
// namespace scope would otherwise be visible in this file only.
const char* const kKavoReportTcpHeading = "-Server TCP/IP Info-----------Name--------Port---------------------------------";
const char* const kKavoReportSpoolerHeading =
    "-Server Spooler Info----------Name------------------------Found----------------";

namespace {
// Blank-filled and cut to n.
QString Fit(const QString& t, int n) { return t.leftJustified(n, ' ', true); }
}  // namespace

// "-PC Info" has 8 characters and gets 71 dashes; a name longer than 79 is cut.
QString KavoReportRule(const QString& name) { return name.leftJustified(79, '-', true); }

QString KavoReportLine(const QString& label, const QString& value) { return Fit(label, 30) + value; }

QString KavoReportCpuLine(int cpu, const QString& description, const QString& type, const QString& model,
                          const QString& memory, const QString& free, const QString& pressure) {
  // The widths follow the words and dashes of kKavoReportCpuHeading: 11 + 2 for "Description--", 5
  // + 1 for "Type--", 5 + 2 for "Model--", 6 + 2 for "Memory--". Change a width here and the
  // heading must change with it.
  return "                     CPU " + QString::number(cpu).rightJustified(2) + " : " + Fit(description.trimmed(), 11) +
         "  " + Fit(type, 5) + " " + Fit(model, 5) + "  " + Fit(memory, 6) + "  " + Fit(free, 6) + "    " + pressure;
}

QString KavoReportTcpLine(int row, const QString& name, const QString& port) {
  // The name is padded to 10 so that the ports line up; the port ends the line and needs no
  // padding.
  return "                        # " + QString::number(row) + " : " + Fit(name, 10) + "  " + port.trimmed();
}

QString KavoReportSpoolerLine(const QString& label, int row, const QString& name, const QString& found) {
  // Right-justifying the label to 26 puts the row numbers of both kinds in one column: "Spooler #
  // " gets 16 blanks in front, "SpoolerPlus # " gets 12.
  return QString(label + " # ").rightJustified(26) + QString::number(row) + " : " + Fit(name, 26) + "  " +
         found.trimmed();
}

// Picks four named lines out of the file by their first word. If some are absent, the values that
// were found stay set although ok is false.
KavoPcMemory KavoReadPcMemory(const QString& meminfo) {
  KavoPcMemory m;
  QFile f(meminfo);
  if (!f.open(QIODevice::ReadOnly)) return m;
  int found = 0;
  for (const QByteArray& line : f.readAll().split('\n')) {
    // simplified() reduces the run of blanks after the name to one, so "MemTotal:    16384 kB"
    // splits into exactly three words.
    const QList<QByteArray> w = line.simplified().split(' ');
    if (w.size() < 2) continue;
    bool ok = false;
    qint64 v = w[1].toLongLong(&ok);
    if (!ok) continue;
    // Turns the file's kB into bytes: 16384 becomes 16777216. A line without the unit keeps its
    // number.
    if (w.size() > 2 && w[2] == "kB") v *= 1024;
    if (w[0] == "MemTotal:") m.Total = v, ++found;
    if (w[0] == "MemAvailable:") m.Available = v, ++found;
    if (w[0] == "SwapTotal:") m.SwapTotal = v, ++found;
    if (w[0] == "SwapFree:") m.SwapFree = v, ++found;
  }
  // Total > 0 is part of ok because Export_ServerInfo divides by Total once ok is true.
  m.ok = found == 4 && m.Total > 0;
  return m;
}

// ---- The Status page's report ---------------------------------------------------

void TKavoConfigStatusScreen::C_Button_ExportInfoClick() {
  // The export folder from the settings comes first; the desktop folder is used only when none is
  // set.
  const QString folder = f_.G_Export_Path.isEmpty() ? f_.Folders.Desktop : f_.G_Export_Path;
  QString name;
  // When ChooseReportFile is set it takes the place of the dialog, and its result is used as it
  // comes.
  if (ChooseReportFile) {
    name = ChooseReportFile("Save to what FileName?", folder, "KAVO System Info", "Text files (*.txt)");
  } else {
    QFileDialog d(&f_, "Save to what FileName?", folder, "Text files (*.txt *.TXT)");
    d.setAcceptMode(QFileDialog::AcceptSave);
    // Added only to a name typed without a suffix, so the proposed "KAVO System Info" is saved
    // with "TXT" at its end.
    d.setDefaultSuffix("TXT");
    d.selectFile("KAVO System Info");
    if (d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty()) name = d.selectedFiles().first();
  }
  // On cancel nothing is changed or sent; a report requested earlier keeps its file name and flag.
  if (name.isEmpty()) return;
  // The name and the flag are stored before the request goes out, so both are in place when its
  // reply is handled.
  ReportFile = name;
  ReportRequested = true;
  Request_SC1();
}

// Returns true only when the report is completely written. The early exit without the one-second
// timer leaves ReportOutcome unchanged, while the later exits set it.
bool TKavoConfigStatusScreen::Export_ServerInfo() {
  if (!f_.Main_Timer_1_second) return false;
  const KavoPcMemory mem = KavoReadPcMemory();
  Export_File_def out;
  QStringList l;
  // Reads the value as the window displays it. A missing label gives empty text, so the report
  // line keeps its caption with nothing behind it.
  auto panel = [this](const char* name) {
    auto* p = qobject_cast<QLabel*>(f_.FindControl(name));
    return p ? p->text().trimmed() : QString();
  };
  auto rec = [this](const WIRE_FIELD& f) { return KavoCnfText(record_, f.offset, f.width, KavoCnfFormat::Trim); };
  // The end check keeps a short or empty record from being read past its end; the value is then
  // left blank.
  auto zero = [this](const WIRE_FIELD& f) {
    return f.end() <= record_.size() ? LB_TrimZero(record_.mid(f.offset, f.width), f.width) : QString();
  };
  // The value passes through a double, which holds whole numbers exactly up to 2^53, far above the
  // byte counts printed here.
  auto num = [](qint64 v) { return LB_IntToStr(double(v)); };
  // Tolerates a null grid, and item() returns null for an unset cell or a row out of range; these
  // cases give empty text.
  auto cell = [](const QTableWidget* g, int r, int c) {
    const QTableWidgetItem* it = g ? g->item(r, c) : nullptr;
    return it ? it->text().trimmed() : QString();
  };
  // "+" binds tighter than "<<", so each caption joined to its value is one list entry and
  // therefore one line of the file.
  l << "KAVO Configuration Info       " + QLocale::system().toString(QDateTime::currentDateTime(), QLocale::ShortFormat)
    << "";
  l << KavoReportRule("-System Info") << "  System Name               : " + panel("C_Panel_SysName")
    << "  System Serial number      : " + panel("C_Panel_SysSerial")
    << "  System OS Version         : " + panel("C_Panel_SysVersion")
    << "  System Description        : " + panel("C_Panel_SysDescription")
    << "  Measure Version/Release   : " + rec(L300::MEASURE_VERSION) + " / " + rec(L300::MEASURE_RELEASE);
  // This PC.
  QSize screen;
  int dpi = 0;
  if (QScreen* s = QGuiApplication::primaryScreen()) {
    screen = s->geometry().size();
    // Rounded rather than cut, so 95.6 is reported as 96.
    dpi = int(std::lround(s->logicalDotsPerInch()));
  }
  // The memory figures are in bytes, as KavoReadPcMemory has already converted them; a figure it
  // could not read is printed from its initial 0.
  l << KavoReportRule("-PC Info") << "  Windows Version           : " + LB_GetWindowsVersion()
    << "  Total Physical Memory     : " + num(mem.Total) << "  Available Physical Memory : " + num(mem.Available)
    << "  Total PageFile Size       : " + num(mem.SwapTotal) << "  Available PageFile Size   : " + num(mem.SwapFree)
    << "  Windows Colors            : " + LB_GetWindowsColors()
    << "  Screen Size       (Pixels): " + QString::number(screen.width()) + " x " + QString::number(screen.height())
    << "  FontSize    (PixelPerInch): " + QString::number(dpi)
    << "  Original ShortDate format : " + OriginalShortDate;
  // The client's settings.
  auto start = [this](const char* box, const char* edit) {
    auto* b = qobject_cast<QCheckBox*>(f_.FindControl(box));
    auto* e = qobject_cast<QLineEdit*>(f_.FindControl(edit));
    // "n/a " carries a trailing blank to be as long as "Auto", which keeps the paths of the two
    // auto-start lines aligned.
    return QString(b && b->isChecked() ? "Auto" : "n/a ") + " using ini at " + (e ? e->text().trimmed() : QString());
  };
  // The settings hold milliseconds and the captions say seconds, hence the divisions by 1000
  // below: 5000 is printed as 5.
  const KavoUserSettings& st = f_.Settings;
  l << KavoReportRule("-Client Info") << "  Client Version            : " + panel("C_Panel_Client")
    << "  Client Buffer Version     : " + panel("C_Panel_Cbuffer") << "  Selected Font             : " + st.Font
    << "  Font Adjustment           : " + QString::number(st.FontSizeStep)
    << "  Selected Printer Font     : " + st.FontPrinter << "  Default File Path         : " + panel("C_Panel_Path")
    << "  Default File Export Path  : " + panel("C_Panel_Export")
    << "  Refresh Timer        (sec): " + QString::number(st.RefreshMs / 1000)
    << "  AutoUpdate Timer     (sec): " + QString::number(st.AutoUpdateMs / 1000)
    << "  Connection Timer     (sec): " + QString::number(st.ConnectionTimeoutMs / 1000)
    << "  Auto-Start User           : " + start("C_CheckBox_Start_User", "C_Edit_Start_User")
    << "  Auto-Start All Users      : " + start("C_CheckBox_Start_All", "C_Edit_Start_All");
  // The CPUs the client holds a CPU entity reply of.
  l << kKavoReportCpuHeading;
  // Tries CPU numbers 0 to 15. Without a CpuEntity callback the loop does not run and the heading
  // stands alone.
  for (int c = 0; c < 16 && f_.CpuEntity; ++c) {
    using namespace L202;
    const QByteArray e = f_.CpuEntity(c);
    // A reply that ends before the memory pressure field is complete is passed over, as is an
    // empty one.
    if (e.size() < MEMORY_PRESSURE.end()) continue;
    const QString description = QString::fromLatin1(e.mid(CPU_TYPE.offset, CPU_TYPE.width)).trimmed();
    // A blank description drops the CPU from the list; the others keep their own numbers, so the
    // printed numbers can have gaps.
    if (description.isEmpty()) continue;
    auto zeroAt = [&e](int offset, int width) { return LB_TrimZero(e.mid(offset, width), width); };
    // Element 0 of MEMORY goes to the Memory column and element 2 to the Free column; element 1 is
    // not printed.
    l << KavoReportCpuLine(c, description, zeroAt(PEEK_391.offset, PEEK_391.width),
                           zeroAt(PEEK_397.offset, PEEK_397.width), zeroAt(MEMORY.at(0), MEMORY.width),
                           zeroAt(MEMORY.at(2), MEMORY.width),
                           QString::number(LB_StrToInt(
                               QString::fromLatin1(e.mid(MEMORY_PRESSURE.offset, MEMORY_PRESSURE.width)))));
  }
  // The server.
  l << KavoReportRule("-Server Info") << "  Server Version            : " + panel("C_Panel_server")
    << "  Server Buffer Version     : " + panel("C_Panel_Sbuffer")
    << "  Threads  (Inuse/Max/Avail): " + panel("C_Panel_Threads_InUse") + " / " + panel("C_Panel_Threads_Max") +
           " / " + panel("C_Panel_Threads_Available")
    << "  KAVO UserID               : " + rec(L300::USER_ID) << "  KAVO Start Time           : " + panel("C_Panel_StartTime")
    << "  KAVO Collect Interval     : " + panel("C_Panel_Interval")
    << "  KAVO TCP/IP Byte Limit    : " + panel("C_Panel_IPLimit") << "  Priorities"
    << "    - KAVO at Startup       : " + panel("C_Panel_PriStart")
    << "    - KAVO Now              : " + panel("C_Panel_PriCurrent")
    << "    - Collector Master      : " + panel("C_Panel_PriCollector")
    << "    - Expand                : " + panel("C_Panel_PriExpand")
    << "    - Batch                 : " + panel("C_Panel_PriBatch") << "    - EMS                   : " + panel("C_Panel_PriEMS")
    << "    - HST01DB               : " + panel("C_Panel_PriHst01")
    << "    - HSTxxDB Read          : " + panel("C_Panel_PriHstRead")
    << "    - HSTxxDB Delete        : " + panel("C_Panel_PriHstDelete")
    << "    - HSTxxDB Consolidate   : " + panel("C_Panel_PriHstConsol") << "  Flags"
    << "    - D47 or Later          : " + panel("C_Panel_D47") << "    - D48 or Later          : " + panel("C_Panel_D48")
    << "    - G06.12 or Later       : " + panel("C_Panel_G0612")
    << "    - Client Acceleration   : " + panel("C_Panel_ClientAccel")
    << "    - Client Repetition     : " + panel("C_Panel_ClientRep")
    << "    - Disable Logons        : " + panel("C_Panel_DisableLogons")
    << "    - Disable SQL Statements: " + panel("C_Panel_DisableSQL")
    << "    - History Active        : " + panel("C_Panel_HistoryActive")
    << "    - Debug        (1/2/3/4): " + panel("C_Panel_Debug1") + " / " + panel("C_Panel_Debug2") + " / " +
           panel("C_Panel_Debug3") + " / " + panel("C_Panel_Debug4")
    << "  XMem Pool" << "    - Size in Bytes         : " + panel("C_Panel_XMemSize")
    << "    - Bytes in use          : " + panel("C_Panel_XMemBytes")
    << "    - Blocks in use         : " + panel("C_Panel_XMemBlocks");
  l << kKavoReportTcpHeading;
  // Rows without a name are left out but still counted, so the printed number matches the row in
  // the grid: names in rows 1 and 3 print as # 1 and # 3.
  for (int r = 0; C_StringAlignGrid_TCPIP && r < C_StringAlignGrid_TCPIP->rowCount(); ++r)
    if (const QString n = cell(C_StringAlignGrid_TCPIP, r, 0); !n.isEmpty())
      l << KavoReportTcpLine(r + 1, n, cell(C_StringAlignGrid_TCPIP, r, 1));
  l << KavoReportRule("-Server History Info");
  // Writes four blocks whatever the grid holds; a missing grid or row leaves the values blank. The
  // column numbers follow the grid's layout, not the order of the lines here, so moving a grid
  // column means changing them too.
  for (int n = 0; n < 4; ++n) {
    const QTableWidget* g = C_StringAlignGrid_History;
    // arg() fills in the number before the cell text is appended, so a "%" in a file name is not
    // taken for a placeholder.
    l << QString("  HST0%1DB File Name         : ").arg(n + 1) + cell(g, n, 0)
      << "          Current Size  (MB): " + cell(g, n, 4) << "          Maximum Size  (MB): " + cell(g, n, 5)
      << "          Extents(Alloc/Max): " + cell(g, n, 6) + " / " + cell(g, n, 7)
      << "          Newest Data       : " + cell(g, n, 8) << "          Oldest Data       : " + cell(g, n, 9)
      << "          History Window    : " + cell(g, n, 1) << "          Delete Days       : " + cell(g, n, 10);
  }
  l << kKavoReportSpoolerHeading;
  // Both grids share one heading; the label tells them apart, and the row numbers start again at 1
  // for the second.
  for (auto [g, label] : {std::pair{C_StringAlignGrid_Spooler, "Spooler"}, std::pair{C_StringAlignGrid_SpoolerPlus, "SpoolerPlus"}})
    for (int r = 0; g && r < g->rowCount(); ++r)
      if (const QString n = cell(g, r, 0); !n.isEmpty()) l << KavoReportSpoolerLine(label, r + 1, n, cell(g, r, 1));
  l << KavoReportRule("-Server Process Counts") << "  Spooler Processes         : " + zero(L300::SPOOLER_PROCESSES)
    << "  SpoolerPlus Processes     : " + zero(L300::SPOOLER_PLUS_PROCESSES) << "  TCP/IP Processes          : " + zero(L300::TCPIP_PROCESSES)
    << "  SubType 30 Error Last     : " + zero(L300::COLLECTOR_LAST_ERROR) + "   count : " + zero(L300::COLLECTOR_ERRORS);
  // The client's own tables and buffers.
  TKavoMsgCtrl& mc = f_.Session().MsgCtrl();
  // An entry counts as in use when its Id is not empty. A table of 50 entries with 3 Ids set
  // reports 3 in use out of 50.
  auto tableUse = [&num](const QList<MsgCtrl_def>& t) {
    qint64 used = 0;
    for (const MsgCtrl_def& d : t) used += d.Id.isEmpty() ? 0 : 1;
    return num(used) + " / " + num(t.size());
  };
  // Large allocations are mapped separately from the heap, so their count and bytes (hblks,
  // hblkhd) are added to the heap's own figures below.
  const struct mallinfo2 heap = mallinfo2();
  const TKavoSocket& so = f_.Session().Socket();
  // Multiplies before dividing, since the integer quotient Available / Total would be 0 in normal
  // use: 4 GB free of 16 GB gives 25%.
  QString resources = (mem.ok ? QString::number(mem.Available * 100 / mem.Total) : QString("0")) + "%";
  if (mem.ok && mem.Available / 1024 != 0) resources += " (" + num(mem.Available / 1024) + "kb)";
  l << KavoReportRule("-Client Debug Info") << "  MsgCtrl_Now  (Inuse/alloc): " + tableUse(mc.Slots())
    << "  MsgCtrl_Queue(Inuse/alloc): " + tableUse(mc.Queue()) << "  MsgCtrl_Queue_EMS  (Iu/al): " + tableUse(mc.QueueEMS())
    << "  PC Memory   (Blocks/Bytes): " + num(qint64(heap.ordblks + heap.hblks)) + " / " +
           num(qint64(heap.uordblks + heap.hblkhd))
    << "  TCP/IP Buffers (Send/Recv): " + num(so.SendBufSize()) + " / " + num(so.RecvBufSize())
    << "  Input Buffers   (Curr/Max): " + num(so.BufferLenNow()) + " / " + num(so.BufferLenMax())
    << "  Resources Free(Sys or Mem): " + resources;
  // The settings file and the crash log, when they exist.
  auto lines = [](const QString& path) {
    QFile f(path);
    QStringList r;
    if (f.open(QIODevice::ReadOnly))
      for (QString t : QString::fromLatin1(f.readAll()).split('\n')) {
        // Strips the CR of a CR LF file, so the text is added to the list without a line end of
        // its own.
        if (t.endsWith('\r')) t.chop(1);
        r << t;
      }
    // A final line feed leaves an empty last piece after the split; dropping it makes "a\nb\n" two
    // lines, not three.
    if (!r.isEmpty() && r.last().isEmpty()) r.removeLast();
    return r;
  };
  // The section, its rule included, is left out when there is no path or the path is not a regular
  // file.
  if (const QString ini = f_.IniPath(); !ini.isEmpty() && QFileInfo(ini).isFile()) {
    l << KavoReportRule("-Client KAVO.INI file") << "  KAVO.INI file Location    : " + ini;
    // Section names such as "[Main]" are indented by 2 and the lines below them by 4, which keeps
    // the file's structure visible.
    for (const QString& t : lines(ini)) l << (t.startsWith('[') ? "  " : "    ") + t;
  }
  if (const QString log = f_.CrashLogPath(); !log.isEmpty() && QFileInfo(log).isFile()) {
    l << KavoReportRule("-Client KAVO.LOG file") << "  KAVO.LOG file Location    : " + log;
    for (const QString& t : lines(log)) l << "  " + t;
  }
  // Written to a temporary file beside the target and renamed over it: a
  // failure leaves an earlier report as it was.
  bool ok = out.Create(ReportFile);
  // Stops at the first line that cannot be written; ok then also keeps Finish from being called.
  for (int i = 0; ok && i < l.size(); ++i) ok = out.WriteLine(l[i]);
  ok = ok && out.Finish();
  // Runs after success and failure alike, and before LastError is read for the message.
  out.Abandon();
  if (!ok) {
    ReportOutcome = "Data Export Failed: " + ReportFile + ": " + out.LastError;
    // ShowMessage is optional; without it the failure is still recorded in ReportOutcome and in
    // the return value.
    if (f_.ShowMessage) f_.ShowMessage("Data Export Failed", "PC File I/O Error occured:\n" + ReportFile + ": " + out.LastError);
    return false;
  }
  ReportOutcome = "written " + ReportFile;
  return true;
}
