// The spooler kinds (SS supervisors, SC collectors, SD devices, SJ jobs, SL
// locations, SP print processes; replies 224 to 229) and the TCP/IP kinds
// (TPI process information, TSI subnets, TR routes, TPS sockets; replies
// 235 to 238) of the SubSystems tab. SJ and TPS keep their rows in the row
// dataset; the others in the record list. The state colours are tables of
// code to colour; the TCP/IP kinds colour a trace that is on.
#include <QLocale>
#include <string>

#include "client/grid/kavo_frame.h"
#include "client/net/kavo_util.h"
#include "client/views/kavo_kinds.h"

namespace {

constexpr auto* C = &KavoColumn;
constexpr TColor clOlive = 0x008080;

QString Field(const QByteArray& rec, int off, int w) {
  QByteArray f = rec.mid(off, w);
  if (f.size() < w) f.append(QByteArray(w - f.size(), ' '));
  return QString::fromLatin1(f);
}

// ------------------------------------------------------------ state colours

struct KavoStateColour {
  int Code;
  TColor Colour;
};
// Per kind: where its state code is, which column it colours, and its
// table; a code the table does not hold (or no number) is red.
struct KavoStateColours {
  const char* Kind;
  int CodeOffset;  // -1: the code is the text of column CodeCol
  int CodeCol;
  int StateCol;
  std::vector<KavoStateColour> Table;
};

const std::vector<KavoStateColours>& StateColourTables() {
  static const std::vector<KavoStateColours> t = {
      {"SS", 257, -1, 2, {{1, clWindowText}, {2, clOlive}, {3, clOlive}, {4, clOlive}}},
      {"SC", 273, -1, 2, {{1, clWindowText}, {4, clOlive}, {5, clOlive}}},
      {"SD", 351, -1, 2, {{7, clWindowText}, {8, clWindowText}, {9, clOlive}, {11, clOlive}}},
      {"SJ", -1, 29, 4, {{13, clWindowText}, {15, clWindowText}, {14, clOlive}, {12, clBlue}}},
      {"SP", 273, -1, 2, {{1, clWindowText}, {5, clWindowText}, {4, clOlive}}},
  };
  return t;
}

}  // namespace

TColor KavoSpoolStateColour(const QString& kind, const QString& code) {
  bool ok = false;
  const int n = code.trimmed().toInt(&ok);
  for (const KavoStateColours& s : StateColourTables()) {
    if (kind != s.Kind) continue;
    if (!ok) return clRed;
    for (const KavoStateColour& c : s.Table)
      if (c.Code == n) return c.Colour;
    return clRed;
  }
  return clWindowText;
}

namespace {

void ColourState(const char* kind, TFrKavoGrid* f, int row, const QByteArray& rec) {
  TKavoGrid* g = f->Grid;
  for (const KavoStateColours& s : StateColourTables()) {
    if (QString(kind) != s.Kind) continue;
    const QString code = s.CodeOffset >= 0 ? Field(rec, s.CodeOffset, 2) : g->Cells(g->OrigCol(s.CodeCol), row);
    g->GetFontCellOrig(s.StateCol, row).SetColor(KavoSpoolStateColour(kind, code));
  }
}

template <const char* Kind>
void StateHook(TFrKavoGrid* f, int row, const QByteArray& rec) {
  ColourState(Kind, f, row, rec);
}
constexpr char kSS[] = "SS", kSD[] = "SD", kSP[] = "SP";

// SC: the percent column with "%" (nothing when blank), the gauge the same
// field (nothing when blank).
QString FullPercent(const QByteArray& rec) {
  const QString p = Field(rec, 426, 6);
  return p.trimmed().isEmpty() ? QString() : p + "%";
}
QString FullGauge(const QByteArray& rec) {
  const QString p = Field(rec, 426, 6);
  return p.trimmed().isEmpty() ? QString() : p;
}

// A multicast entry: its status and address, each ending early at a zero
// byte, joined by one blank.
template <int Off>
QString Multicast(const QByteArray& rec) {
  auto part = [&](int off, int w) {
    QString t = Field(rec, off, w);
    const qsizetype z = t.indexOf(QChar(0));
    return z < 0 ? t : t.left(z);
  };
  return part(Off, 12) + " " + part(Off + 12, 15);
}

// A trace that is on colours its flag and file name red.
template <int Flag, int Col>
void TraceHook(TFrKavoGrid* f, int row, const QByteArray& rec) {
  TKavoGrid* g = f->Grid;
  const TColor c = Field(rec, Flag, 1) == "T" ? clRed : clWindowText;
  g->GetFontCellOrig(Col, row).SetColor(c);
  g->GetFontCellOrig(Col + 1, row).SetColor(c);
}

// The short date format as the hints of the job stamps give it.
const char* StampHint(bool closed) {
  static const std::string opened = "Time Job Opened\nDate Format = " +
                                    QLocale::system().dateFormat(QLocale::ShortFormat).toStdString() + " hh:mm:ss";
  static const std::string closing = "Time Job Closed\nDate Format = " +
                                     QLocale::system().dateFormat(QLocale::ShortFormat).toStdString() +
                                     " hh:mm:ss\nField is blank while Job is open";
  return closed ? closing.c_str() : opened.c_str();
}

using S = KavoShown;

std::vector<KavoColumnRow> SsColumns() {
  return {
      C(0, "Process", 1, T_Align(1), 1, false, 0, 249, 8, -1, 0, S::Raw, "Spooler Process Name"),
      C(1, "Type", 1, T_Align(1), 1, false, 0, 320, 10, -1, 0, S::Raw, "Spooler Type"),
      C(2, "State", 1, T_Align(1), 1, false, 0, 259, 8, -1, 0, S::Raw, "Spooler State"),
      C(3, "LogFile", 1, T_Align(1), 1, false, 0, 267, 47, -1, 0, S::Raw, "Spooler Log File Name"),
      C(4, "Last Error", 2, T_Align(0), 3, false, 0, 314, 5, -1, 0, S::Raw, "Last Error recorded in Log"),
  };
}

std::vector<KavoColumnRow> ScColumns() {
  std::vector<KavoColumnRow> c = {
      C(0, "Process", 1, T_Align(1), 1, false, 0, 257, 8, -1, 0, S::Raw, "Spooler Process Name"),
      C(1, "Collector", 1, T_Align(1), 1, false, 0, 265, 8, -1, 0, S::Raw, "Collector Process Name"),
      C(2, "State", 1, T_Align(1), 1, false, 0, 275, 8, -1, 0, S::Raw, "Collector State"),
      C(3, "Full%", 2, T_Align(0), 3, false, 0, 426, 6, -1, 0, S::Computed, "Percent Full"),
      C(4, "Percent Full Gauge            ", 5, T_Align(1), -3, false, 0, 426, 6, -1, 0, S::Computed, "Percent Full"),
      C(5, "Last Error", 2, T_Align(0), 3, false, 0, 283, 5, -1, 0, S::Raw, "Last Error recorded in Log"),
      C(6, "UnitSz", 2, T_Align(0), 4, false, 0, 391, 10, -1, 0, S::Raw, "Units(1024 bytes blocks) allocated per Job"),
      C(7, "UnitAlloc", 2, T_Align(0), 4, false, 0, 401, 10, -1, 0, S::Raw, "Total Units(1024 bytes blocks) Allocated"),
      C(8, "UnitTotal", 2, T_Align(0), 4, false, 0, 411, 10, -1, 0, S::Raw, "Total Units(1024 bytes blocks) Available"),
      C(9, "PageSz", 2, T_Align(0), 4, false, 0, 421, 5, -1, 0, S::Raw, "Default Page Size"),
      C(10, "DataFile", 1, T_Align(1), 1, false, 0, 344, 47, -1, 0, S::Raw, "Collector DataFile Name"),
      C(11, "PriC", 2, T_Align(0), 3, false, 0, 335, 2, -1, 0, S::Raw, "Primary CPU"),
      C(12, "BakC", 2, T_Align(0), 3, false, 0, 337, 2, -1, 0, S::Raw, "Backup CPU"),
      C(13, "Pri", 2, T_Align(0), 3, false, 0, 339, 5, -1, 0, S::Raw, "Priority"),
      C(14, "Program File", 1, T_Align(1), 1, false, 0, 288, 47, -1, 0, S::Raw, "Collector Program Filename"),
  };
  c[3].Compute = FullPercent;
  c[4].Compute = FullGauge;
  return c;
}

std::vector<KavoColumnRow> SdColumns() {
  return {
      C(0, "Process", 1, T_Align(1), 1, false, 0, 296, 8, -1, 0, S::Raw, "Spooler Process Name"),
      C(1, "Device", 1, T_Align(1), 1, false, 0, 304, 47, -1, 0, S::Raw, "Device Process Name"),
      C(2, "State", 1, T_Align(1), 1, false, 0, 353, 12, -1, 0, S::Raw, "Device State"),
      C(3, "Last Error", 2, T_Align(0), 3, false, 0, 365, 5, -1, 0, S::Raw, "Last Error recorded in Log"),
      C(4, "B", 3, T_Align(2), 6, false, 0, 370, 1, -1, 0, S::Raw, "Batch header"),
      C(5, "E", 3, T_Align(2), 6, false, 0, 371, 1, -1, 0, S::Raw, "Exclusive off"),
      C(6, "T", 3, T_Align(2), 6, false, 0, 372, 1, -1, 0, S::Raw, "Truncation"),
      C(7, "P", 3, T_Align(2), 6, false, 0, 373, 1, -1, 0, S::Raw, "currently Printing"),
      C(8, "D", 3, T_Align(2), 6, false, 0, 374, 1, -1, 0, S::Raw, "currently Draining"),
      C(9, "H", 3, T_Align(2), 6, false, 0, 375, 1, -1, 0, S::Raw, "Header"),
      C(10, "X", 3, T_Align(2), 6, false, 0, 376, 1, -1, 0, S::Raw, "eXclusive"),
      C(11, "F", 3, T_Align(2), 6, false, 0, 377, 1, -1, 0, S::Raw, "FIFO"),
      C(12, "FormName", 1, T_Align(1), 1, false, 0, 378, 16, -1, 0, S::Raw, "Form Name"),
      C(13, "RetryI", 2, T_Align(0), 4, false, 0, 394, 5, -1, 0, S::Raw, "Interval Period to wait between Retries"),
      C(14, "RetryX", 2, T_Align(0), 4, false, 0, 399, 5, -1, 0, S::Raw, "Number of attempts before timing out"),
      C(15, "Speed", 2, T_Align(0), 3, false, 0, 404, 5, -1, 0, S::Raw, "Device speed specified in Spoolcom"),
      C(16, "PrintP", 1, T_Align(1), 1, false, 0, 409, 8, -1, 0, S::Raw, "Print Process Name"),
      C(17, "Job#", 2, T_Align(0), 3, false, 0, 417, 5, -1, 0, S::Raw, "Job number"),
      C(18, "Param", 2, T_Align(0), 3, false, 0, 422, 5, -1, 0, S::Raw, "Parameter specified in Spoolcom"),
      C(19, "Width", 2, T_Align(0), 3, false, 0, 427, 5, -1, 0, S::Raw, "Width specified in Spoolcom"),
      C(20, "Retry", 2, T_Align(0), 3, false, 0, 432, 5, -1, 0, S::Raw, "Number of Retries attempted on Device"),
      C(21, "BusyTime", 2, T_Align(0), 4, false, 0, 437, 10, -1, 0, S::Raw, "Number of seconds until job finishes printing"),
      C(22, "ResInt", 2, T_Align(0), 3, false, 0, 447, 5, -1, 0, S::Raw, "Automatic Device Restart Specification"),
      C(23, "CharMap", 1, T_Align(1), 1, false, 0, 453, 16, -1, 0, S::Raw, "Character Map"),
      C(24, "PT", 3, T_Align(2), 6, false, 0, 469, 1, -1, 0, S::Raw, "Pre-Translate"),
  };
}

std::vector<KavoColumnRow> SjColumns() {
  return {
      C(0, " X ", 1, T_Align(2), 0, false, 1, -1, 0, -1, 0, S::None, "Selection Column"),
      C(1, "RecId", 2, T_Align(0), 0, false, 10, -1, 0, -1, 0, S::None, "Database record number"),
      C(2, "Process", 1, T_Align(1), 1, false, 8, 303, 8, -1, 0, S::Raw, "Spooler Process Name"),
      C(3, "Job#", 2, T_Align(0), 3, false, 5, 311, 5, -1, 0, S::Raw, "Job Number"),
      C(4, "State", 1, T_Align(1), 1, false, 10, 318, 10, -1, 0, S::Raw, "Job State"),
      C(5, "Location", 1, T_Align(1), 1, false, 17, 328, 17, -1, 0, S::Raw, "Job Location"),
      C(6, "Collector", 1, T_Align(1), 1, false, 8, 527, 8, -1, 0, S::Raw, "Collector Process Name"),
      C(7, "Report", 1, T_Align(1), 1, false, 16, 361, 16, -1, 0, S::Raw, "Report Name"),
      C(8, "C", 3, T_Align(2), 6, false, 1, 377, 1, -1, 0, S::Raw, "Abnormal Close"),
      C(9, "H", 3, T_Align(2), 6, false, 1, 378, 1, -1, 0, S::Raw, "Hold"),
      C(10, "A", 3, T_Align(2), 6, false, 1, 379, 1, -1, 0, S::Raw, "Hold After"),
      C(11, "P", 2, T_Align(2), 3, false, 5, 380, 5, -1, 0, S::Raw, "Priority"),
      C(12, "PageSz", 2, T_Align(0), 4, false, 5, 385, 5, -1, 0, S::Raw, "Page Size"),
      C(13, "OwnerId", 1, T_Align(2), 5, false, 12, 390, 12, -1, 0, S::Raw, "Owner Id"),
      C(14, "Copies", 2, T_Align(0), 4, false, 5, 402, 5, -1, 0, S::Raw, "Number of Copies"),
      C(15, "Pages", 2, T_Align(0), 4, false, 10, 407, 10, -1, 0, S::Raw, "Pages in Job"),
      C(16, "Lines", 2, T_Align(0), 4, false, 10, 417, 10, -1, 0, S::Raw, "Lines in Job"),
      C(17, "Time Opened", 4, T_Align(1), 8, false, 20, 427, 20, -1, 0, S::DateTime20, StampHint(false)),
      C(18, "Time Closed", 4, T_Align(1), 8, false, 20, 447, 20, -1, 0, S::DateTime20, StampHint(true)),
      C(19, "Job Duration", 1, T_Align(0), 1, false, 13, 467, 13, -1, 0, S::Raw, "Time Job took to Process (hhhh:mm:ss.mm)"),
      C(20, "UnitA", 2, T_Align(0), 4, false, 10, 535, 10, -1, 0, S::Raw, "Units allocated in Collector Data File"),
      C(21, "JobId", 2, T_Align(0), 3, false, 5, 545, 5, -1, 0, S::Raw, "Job ID"),
      C(22, "MaxLine", 2, T_Align(0), 4, false, 10, 550, 10, -1, 0, S::Raw, "Max number of Lines allocated to job"),
      C(23, "MaxPage", 2, T_Align(0), 4, false, 10, 560, 10, -1, 0, S::Raw, "Max number of Pages allocated to job"),
      C(24, "FormName", 1, T_Align(1), 1, false, 16, 345, 16, -1, 0, S::Raw, "Form Name"),
      C(25, "BatchName", 1, T_Align(1), 1, false, 32, 570, 32, -1, 0, S::Raw, "Batch Name"),
      C(26, "BatchId", 2, T_Align(0), 3, false, 5, 602, 5, -1, 0, S::Raw, "Batch ID"),
      C(27, "NetBatch", 1, T_Align(1), 1, false, 8, 607, 8, -1, 0, S::Raw, "Crt.Pid of Netbatch Monitor"),
      C(28, "DataFile Name", 1, T_Align(1), 1, false, 47, 480, 47, -1, 0, S::Raw, "Data File that contains job"),
      C(29, "StateFlag", 1, T_Align(1), 1, false, 2, 316, 2, -1, 0, S::Raw, "Job State flag"),
  };
}

std::vector<KavoColumnRow> SlColumns() {
  return {
      C(0, "Process", 1, T_Align(1), 1, false, 0, 266, 8, -1, 0, S::Raw, "Spooler Process Name"),
      C(1, "Location", 1, T_Align(1), 1, false, 0, 274, 17, -1, 0, S::Raw, "Location Name"),
      C(2, "B", 3, T_Align(2), 6, false, 0, 291, 1, -1, 0, S::Raw, "Broadcast"),
      C(3, "Device", 1, T_Align(1), 1, false, 0, 292, 47, -1, 0, S::Raw, "Device File Name"),
      C(4, "Font", 1, T_Align(1), 1, false, 0, 339, 16, -1, 0, S::Raw, "Font Name"),
  };
}

std::vector<KavoColumnRow> SpColumns() {
  return {
      C(0, "Process", 1, T_Align(1), 1, false, 0, 257, 8, -1, 0, S::Raw, "Spooler Process Name"),
      C(1, "Print", 1, T_Align(1), 1, false, 0, 265, 8, -1, 0, S::Raw, "Spooler Print Process Name"),
      C(2, "State", 1, T_Align(1), 1, false, 0, 275, 10, -1, 0, S::Raw, "Spooler Print Process State"),
      C(3, "A", 3, T_Align(2), 6, false, 0, 285, 1, -1, 0, S::Raw, "Associate Print Process"),
      C(4, "D", 3, T_Align(2), 6, false, 0, 286, 1, -1, 0, S::Raw, "Debug Mode"),
      C(5, "Last Error", 2, T_Align(0), 3, false, 0, 287, 5, -1, 0, S::Raw, "Last Error recorded in Log"),
      C(6, "Program File", 1, T_Align(1), 1, false, 0, 292, 47, -1, 0, S::Raw, "Print Process Program File Name"),
      C(7, "Pri", 2, T_Align(0), 3, false, 0, 339, 2, -1, 0, S::Raw, "Primary CPU"),
      C(8, "Bak", 2, T_Align(0), 3, false, 0, 341, 2, -1, 0, S::Raw, "Backup CPU"),
      C(9, "Pri", 2, T_Align(0), 3, false, 0, 343, 5, -1, 0, S::Raw, "Priority"),
      C(10, "Param", 2, T_Align(0), 3, false, 0, 348, 5, -1, 0, S::Raw, "Parameter specified in Spoolcom"),
  };
}

std::vector<KavoColumnRow> TpiColumns() {
  return {
      C(0, "Process", 1, T_Align(1), 1, false, 0, 249, 8, -1, 0, S::Raw, "TCPIP Process Name"),
      C(1, "HostID", 1, T_Align(1), 1, false, 0, 308, 15, -1, 0, S::Raw, "host portion of TCP/IP address"),
      C(2, "HostName", 1, T_Align(1), 1, false, 0, 323, 50, -1, 0, S::Raw, "Host Name"),
      C(3, "TcpSend", 2, T_Align(0), 4, false, 0, 257, 10, -1, 0, S::Raw, "TCP Send Bytes\n Number of bytes in the TCP layer that can be buffered on Send"),
      C(4, "TcpRecv", 2, T_Align(0), 4, false, 0, 267, 10, -1, 0, S::Raw, "TCP Receive Bytes\n Number of bytes in the TCP layer that can be buffered on Recv"),
      C(5, "UdpSend", 2, T_Align(0), 4, false, 0, 277, 10, -1, 0, S::Raw, "UDP Send Bytes\n Number of bytes in the UDP layer that can be buffered on Send"),
      C(6, "UdpRecv", 2, T_Align(0), 4, false, 0, 287, 10, -1, 0, S::Raw, "UDP Receive Bytes\n Number of bytes in the UDP layer that can be buffered on Recv"),
      C(7, "A", 3, T_Align(2), 6, false, 0, 297, 1, -1, 0, S::Raw, "Delay Acks when TCP Packet is received"),
      C(8, "AckDelay", 2, T_Align(0), 3, false, 0, 298, 10, -1, 0, S::Raw, "time in .01 secs ACKs are delayed"),
      C(9, "QIO", 2, T_Align(0), 3, false, 0, 380, 3, -1, 0, S::Raw, "Percent of QIO permitted"),
      C(10, "Kidle", 2, T_Align(0), 3, false, 0, 383, 5, -1, 0, S::Raw, "Seconds before Keep-Alive issued"),
      C(11, "Kintv", 2, T_Align(0), 3, false, 0, 388, 5, -1, 0, S::Raw, "Seconds between non-acked Keep-Alives"),
      C(12, "Kcnt", 2, T_Align(0), 3, false, 0, 393, 5, -1, 0, S::Raw, "Times non-acked Keep-Alives sent"),
      C(13, "MinQ", 2, T_Align(0), 3, false, 0, 541, 5, -1, 0, S::Raw, "Minimum Queue length on Listen"),
      C(14, "MaxQ", 2, T_Align(0), 3, false, 0, 546, 5, -1, 0, S::Raw, "Maximum Queue length on Listen"),
      C(15, "D", 3, T_Align(2), 6, false, 0, 445, 1, -1, 0, S::Raw, "Debug Enabled"),
      C(16, "F", 3, T_Align(2), 6, false, 0, 446, 1, -1, 0, S::Raw, "Full Dump(QIO) added to abends"),
      C(17, "L", 3, T_Align(2), 6, false, 0, 447, 1, -1, 0, S::Raw, "MSS is set to 1460 for non-local segments"),
      C(18, "C", 3, T_Align(2), 6, false, 0, 448, 1, -1, 0, S::Raw, "Compatible with BSD 4.2"),
      C(19, "X", 3, T_Align(2), 6, false, 0, 449, 1, -1, 0, S::Raw, "Expand Security applied"),
      C(20, "W", 2, T_Align(2), 3, false, 0, 450, 5, -1, 0, S::Raw, "Time in secs to wait for a connection"),
      C(21, "M", 3, T_Align(2), 6, false, 0, 455, 1, -1, 0, S::Raw, "Use Path Max Trans Unit size discovery"),
      C(22, "R", 3, T_Align(2), 6, false, 0, 504, 1, -1, 0, S::Raw, "ARP time restarted after IP Packet"),
      C(23, "1", 3, T_Align(2), 6, false, 0, 505, 1, -1, 0, S::Raw, "Large window of 262,144 bytes is used"),
      C(24, "T", 3, T_Align(2), 6, false, 0, 456, 1, -1, 0, S::Raw, "Trace on"),
      C(25, "TraceName", 1, T_Align(1), 1, false, 0, 457, 47, -1, 0, S::Raw, "Trace File Name"),
      C(26, "QIO MDs", 2, T_Align(0), 3, false, 0, 506, 10, -1, 0, S::Raw, "Number of QIO MDs to limit"),
      C(27, "min RXMT", 2, T_Align(0), 3, false, 0, 516, 10, -1, 0, S::Raw, "Minimum .01 secs allowed for TCP Retrans"),
      C(28, "init RXMT", 2, T_Align(0), 3, false, 0, 526, 10, -1, 0, S::Raw, "Initial .01 sec allowed for TCP Retrans"),
      C(29, "TTL", 2, T_Align(0), 3, false, 0, 536, 5, -1, 0, S::Raw, "Time-to-live"),
      C(30, "Program FileName", 1, T_Align(1), 1, false, 0, 398, 47, -1, 0, S::Raw, "Program File Name"),
  };
}

// The five multicast columns from first (entries of 30 bytes from off).
void MulticastColumns(std::vector<KavoColumnRow>& c, int first, int size) {
  static const char* const heads[] = {"MultiCast1 Status & Addr", "M2", "M3", "M4", "M5"};
  static const char* const hints[] = {"MultiCast Group #1 Status and Address", "MultiCast Group #2 Status and Address",
                                      "MultiCast Group #3 Status and Address", "MultiCast Group #4 Status and Address",
                                      "MultiCast Group #5 Status and Address"};
  for (int i = 0; i < 5; ++i) c.push_back(C(first + i, heads[i], 1, T_Align(1), 1, false, size, -1, 0, -1, 0, S::Computed, hints[i]));
}

std::vector<KavoColumnRow> TsiColumns() {
  std::vector<KavoColumnRow> c = {
      C(0, "Process", 1, T_Align(1), 1, false, 0, 257, 8, -1, 0, S::Raw, "TCPIP Process Name"),
      C(1, "SubNet", 1, T_Align(1), 1, false, 0, 265, 8, -1, 0, S::Raw, "TCPIP SubNet Name"),
      C(2, "State", 1, T_Align(1), 1, false, 0, 2280, 12, -1, 0, S::Raw, "Subnet State"),
      C(3, "Type", 1, T_Align(1), 1, false, 0, 360, 16, -1, 0, S::Raw, "Subnet Type"),
      C(4, "IP Addr", 1, T_Align(1), 1, false, 0, 273, 15, -1, 0, S::Raw, "TCPIP Address"),
      C(5, "CIDR", 1, T_Align(1), 1, false, 0, 2275, 3, -1, 0, S::Raw, "Netmask in Classless InterDomain Routing format"),
      C(6, "Mask(Hex)", 1, T_Align(1), 1, false, 0, 288, 10, -1, 0, S::Raw, "Subnet Mask in Hex"),
      C(7, "Mask(Dec)", 1, T_Align(1), 1, false, 0, 298, 15, -1, 0, S::Raw, "Subnet Mask in Decimal"),
      C(8, "G", 3, T_Align(2), 6, false, 0, 2269, 1, -1, 0, S::Raw, "Gateway"),
      C(9, "Q", 3, T_Align(2), 6, false, 0, 384, 1, -1, 0, S::Raw, "QIO Useage forced"),
      C(10, "R", 3, T_Align(2), 6, false, 0, 385, 1, -1, 0, S::Raw, "Router Discovery in use"),
      C(11, "A", 3, T_Align(2), 6, false, 0, 410, 1, -1, 0, S::Raw, "ARP Server"),
      C(12, "MTU", 2, T_Align(0), 3, false, 0, 416, 5, -1, 0, S::Raw, "Maximum Transmission Unit Size"),
      C(13, "SubDevice", 1, T_Align(1), 1, false, 0, 376, 8, -1, 0, S::Raw, "SubDevice Name"),
      C(14, "T", 3, T_Align(2), 6, false, 0, 421, 1, -1, 0, S::Raw, "Trace on"),
      C(15, "TraceName", 1, T_Align(1), 1, false, 0, 422, 47, -1, 0, S::Raw, "Trace File Name"),
      C(16, "IOP Name", 1, T_Align(1), 1, false, 0, 313, 47, -1, 0, S::Raw, "IOP Name"),
      C(17, "X25 Idle", 2, T_Align(0), 3, false, 0, 2270, 5, -1, 0, S::Raw, "X.25 Idle time"),
      C(18, "ATM Address", 1, T_Align(1), 1, false, 0, 386, 24, -1, 0, S::Raw, "ATM Address"),
      C(19, "ATM Sel", 2, T_Align(0), 3, false, 0, 411, 5, -1, 0, S::Raw, "ATM Selector Byte"),
  };
  MulticastColumns(c, 20, 0);
  c[20].Compute = Multicast<471>;
  c[21].Compute = Multicast<501>;
  c[22].Compute = Multicast<531>;
  c[23].Compute = Multicast<561>;
  c[24].Compute = Multicast<591>;
  return c;
}

std::vector<KavoColumnRow> TrColumns() {
  return {
      C(0, "Process", 1, T_Align(1), 1, false, 0, 257, 8, -1, 0, S::Raw, "TCPIP Process Name"),
      C(1, "Route", 1, T_Align(1), 1, false, 0, 265, 8, -1, 0, S::Raw, "TCPIP Route Name"),
      C(2, "State", 1, T_Align(1), 1, false, 0, 316, 12, -1, 0, S::Raw, "Route State"),
      C(3, "Dest Addr", 1, T_Align(1), 1, false, 0, 273, 15, -1, 0, S::Raw, "Destination Address"),
      C(4, "Gateway Addr", 1, T_Align(1), 1, false, 0, 288, 15, -1, 0, S::Raw, "Gateway Address"),
      C(5, "CIDR", 1, T_Align(1), 1, false, 0, 338, 3, -1, 0, S::Raw, "Netmask in Classless InterDomain Routing format"),
      C(6, "Mask(Hex)", 1, T_Align(1), 1, false, 0, 341, 10, -1, 0, S::Raw, "Subnet Mask in Hex"),
      C(7, "Mask(Dec)", 1, T_Align(1), 1, false, 0, 351, 15, -1, 0, S::Raw, "Subnet Mask in Decimal"),
      C(8, "H", 3, T_Align(2), 6, false, 0, 303, 1, -1, 0, S::Raw, "Route connects thru Host"),
      C(9, "G", 3, T_Align(2), 6, false, 0, 304, 1, -1, 0, S::Raw, "Route goes thru Gateway"),
      C(10, "I", 3, T_Align(2), 6, false, 0, 313, 1, -1, 0, S::Raw, "IRDP enabled"),
      C(11, "Subnet", 1, T_Align(1), 1, false, 0, 305, 8, -1, 0, S::Raw, "Subnet"),
      C(12, "Users", 2, T_Align(0), 4, false, 0, 328, 10, -1, 0, S::Raw, "Number of users of the Route"),
      C(13, "Metric", 2, T_Align(0), 4, false, 0, 366, 5, -1, 0, S::Raw, "Number of hops to destination"),
  };
}

std::vector<KavoColumnRow> TpsColumns() {
  std::vector<KavoColumnRow> c = {
      C(0, "Process", 1, T_Align(1), 1, false, 8, 249, 8, -1, 0, S::Raw, "TCPIP Process Name"),
      C(1, "State", 1, T_Align(1), 1, false, 12, 302, 12, -1, 0, S::Raw, "TCPIP Process State"),
      C(2, "Local Addr", 1, T_Align(1), 1, false, 15, 257, 15, -1, 0, S::Raw, "Local Address"),
      C(3, "LPort", 2, T_Align(0), 3, false, 5, 287, 5, -1, 0, S::Raw, "Local Port"),
      C(4, "Foreign Addr", 1, T_Align(1), 1, false, 15, 272, 15, -1, 0, S::Raw, "Foreign Address"),
      C(5, "FPort", 2, T_Align(0), 3, false, 5, 292, 5, -1, 0, S::Raw, "Foreign Port"),
      C(6, "Proto", 1, T_Align(1), 1, false, 3, 297, 3, -1, 0, S::Raw, "Protocol"),
      C(7, "SendQ", 2, T_Align(0), 4, false, 10, 314, 10, -1, 0, S::Raw, "Send Queue Bytes"),
      C(8, "RecvQ", 2, T_Align(0), 4, false, 10, 324, 10, -1, 0, S::Raw, "Recv Queue Bytes"),
      C(9, "SokQ", 2, T_Align(0), 4, false, 10, 334, 10, -1, 0, S::Raw, "Which Socket Queue the Socket control block is on"),
      C(10, "SokQL", 2, T_Align(0), 4, false, 10, 344, 10, -1, 0, S::Raw, "Socket Queue length"),
      C(11, "PcbQ", 2, T_Align(0), 4, false, 10, 354, 10, -1, 0, S::Raw, "Which queue the INPCB control block is on"),
      C(12, "PcbQL", 2, T_Align(0), 4, false, 10, 364, 10, -1, 0, S::Raw, "INPCB Queue length"),
  };
  MulticastColumns(c, 13, 28);
  c[13].Compute = Multicast<376>;
  c[14].Compute = Multicast<406>;
  c[15].Compute = Multicast<436>;
  c[16].Compute = Multicast<466>;
  c[17].Compute = Multicast<496>;
  return c;
}

KavoKindRow Kind(const char* code, int page, const char* sheet, const char* title, int fixed, int size, int reply,
                 bool dataset, std::vector<KavoColumnRow> cols) {
  KavoKindRow k;
  k.Code = code;
  k.Page = page;
  k.TabSheet = sheet;
  k.GridHeight = 324;
  k.GridWidth = 765;
  k.PanelTop = 118;
  k.PanelHeight = 388;
  k.ColCount = int(cols.size());
  k.FixedCols = fixed;
  k.Title = title;
  k.CellSet = 0;
  k.DatasetMode = dataset;
  k.RecordSize = size;
  k.ReplyCode = reply;
  k.GrowStep = 1000;
  k.Columns = std::move(cols);
  return k;
}

}  // namespace

std::vector<KavoKindRow> KavoSubsysKindRows() {
  struct Def {
    const char *Code, *Frame;
    int Page;
    const char *Sheet, *Title;
    int Fixed, Size, Reply;
    bool Dataset;
    std::vector<KavoColumnRow> (*Columns)();
    KavoKindHook Hook;
  };
  const Def defs[] = {
      {"SS", "SS_KavoGrid", 42, "Spool_TabSheet_SS", "Spool:Spooler", 1, 352, 224, false, SsColumns, StateHook<kSS>},
      {"SC", "SC_KavoGrid", 43, "Spool_TabSheet_SC", "Spool:Collector", 2, 454, 225, false, ScColumns,
       [](TFrKavoGrid* f, int row, const QByteArray& rec) { ColourState("SC", f, row, rec); }},
      {"SD", "SD_KavoGrid", 44, "Spool_TabSheet_SD", "Spool:Device", 2, 492, 226, false, SdColumns, StateHook<kSD>},
      {"SJ", "SJ_KavoGrid", 45, "Spool_TabSheet_SJ", "Spool:Jobs", 4, 636, 227, true, SjColumns,
       [](TFrKavoGrid* f, int row, const QByteArray& rec) {
         // The record number, whatever the sort or filter; then the state colour.
         TKavoGrid* g = f->Grid;
         g->SetCells(g->OrigCol(1), row, QString::number(g->mData()->RecNo()));
         ColourState("SJ", f, row, rec);
       }},
      {"SL", "SL_KavoGrid", 46, "Spool_TabSheet_SL", "Spool:Loc", 2, 376, 228, false, SlColumns, nullptr},
      {"SP", "SP_KavoGrid", 47, "Spool_TabSheet_SP", "Spool:Print", 2, 374, 229, false, SpColumns, StateHook<kSP>},
      {"TPI", "TPI_KavoGrid", 49, "TCPIP_TabSheet_TPI", "TCP/IP:Process Info", 1, 572, 235, false, TpiColumns,
       TraceHook<456, 24>},
      {"TPS", "TPS_KavoGrid", 50, "TCPIP_TabSheet_TPS", "TCP/IP:Process Status", 1, 996, 238, true, TpsColumns, nullptr},
      {"TSI", "TSI_KavoGrid", 51, "TCPIP_TabSheet_TSI", "TCP/IP:SubNet", 2, 2314, 236, false, TsiColumns,
       TraceHook<421, 14>},
      {"TR", "TR_KavoGrid", 52, "TCPIP_TabSheet_TR", "TCP/IP:Route", 2, 392, 237, false, TrColumns, nullptr},
  };
  std::vector<KavoKindRow> r;
  for (const Def& d : defs) {
    KavoKindRow k = Kind(d.Code, d.Page, d.Sheet, d.Title, d.Fixed, d.Size, d.Reply, d.Dataset, d.Columns());
    k.Frames = d.Frame;
    k.Hook = d.Hook;
    // The screens' display counts the shown rows once after the last row,
    // not once per row.
    k.RowCounts = false;
    if (QString(d.Code) == "SJ") {
      k.HasXColumn = true;
      k.Columns[1].Internal = true;
      k.Columns[29].Internal = true;
    }
    r.push_back(std::move(k));
  }
  return r;
}
