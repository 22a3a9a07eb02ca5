// The Expand grid kinds: the connection kinds that the probes feed (EDS,
// EDP2, EDL2, EDMC and the merged lists EDP and EDL), the line information
// kinds (ELI_*), the line status and statistics kinds (ELS, ELT_*) and the
// path kinds (EPI, EPS, EPT). None keeps a record list: the screens apply one
// item notice at a time with the item number [242..251] as the row id.
#include <QHash>

#include "client/grid/kavo_frame.h"
#include "client/views/kavo_expand_kinds.h"
#include "server/wire/layouts/wire_layouts.h"

std::function<KavoExpandProbe(int code)>& KavoExpandProbeSource() {
  static std::function<KavoExpandProbe(int code)> s;
  return s;
}

std::function<bool(const QString& section)>& KavoExpandHiddenSource() {
  static std::function<bool(const QString& section)> s;
  return s;
}

std::function<TFrKavoGrid*(const QString& kind)>& KavoExpandFrameSource() {
  static std::function<TFrKavoGrid*(const QString& kind)> s;
  return s;
}

QByteArray KavoExpandMergedRecord(const QStringList& texts) { return texts.join(QChar(0x1f)).toUtf8(); }

QStringList KavoExpandMergedTexts(const QByteArray& rec) { return QString::fromUtf8(rec).split(QChar(0x1f)); }

namespace {

QString Text(const QByteArray& rec, int off, int w) {
  QByteArray f = rec.mid(off, w);
  if (f.size() < w) f.append(QByteArray(w - f.size(), ' '));
  return QString::fromLatin1(f);
}

KavoExpandProbe ProbeOf(int code) {
  return KavoExpandProbeSource() ? KavoExpandProbeSource()(code) : KavoExpandProbe{};
}

void SetColor(TKavoGrid* g, int col, int row, TColor c) { g->GetFontCellOrig(col, row).SetColor(c); }

// The row id of a list notice: the item number as its 10 characters.
void ItemId(TFrKavoGrid* f, int row, const QByteArray& rec) { f->Grid->IdRowSet(row, Text(rec, 242, 10)); }

KavoKindRow Base(const char* code, const char* frame, int page, const char* sheet, int h, int w, int cols, int fixed,
                 const char* title, int size, int reply) {
  KavoKindRow k;
  k.Code = code;
  k.Frames = frame;
  k.Page = page;
  k.TabSheet = sheet;
  k.GridHeight = h;
  k.GridWidth = w;
  k.PanelTop = k.PanelHeight = 0;  // the group creator shows the first-use panel once for all
  k.ColCount = cols;
  k.FixedCols = fixed;
  k.AllowResizeGrid = true;
  k.AllowResizeFont = false;
  k.HasXColumn = false;
  k.DisplayTools = k.DisplayCounts = true;
  k.Title = title;
  k.RecordSize = size;
  k.ReplyCode = reply;
  return k;
}

void Hide(KavoKindRow& k, std::initializer_list<int> cols) {
  for (int c : cols) k.Columns[size_t(c)].Internal = true;
}

// clang-format off
std::vector<KavoColumnRow> EDSColumns() {
  return {
    KavoColumn(0, "Net\nName", 1, al_Left, 1, false, 0, -1, 0, -1, 0, KavoShown::None, "Network Name"),
    KavoColumn(1, "System\nName", 1, al_Center, 1, false, 0, 262, 8, -1, 0, KavoShown::Raw, "System Name"),
    KavoColumn(2, "System\nNumber", 2, al_Center, 3, false, 0, 252, 10, -1, 0, KavoShown::Raw, "System Number"),
    KavoColumn(3, "System\nAccessible", 1, al_Center, 1, false, 0, 309, 1, -1, 0, KavoShown::None, "System is Accessible"),
    KavoColumn(4, "System\nType", 1, al_Center, 1, false, 0, 279, 30, -1, 0, KavoShown::Raw, "System Type"),
    KavoColumn(5, "Hide\nSystem", 1, al_Center, 0, false, 0, -1, 0, -1, 0, KavoShown::None, "Hide System on Diagram"),
    KavoColumn(6, "Record\nKey   ", 0, al_Left, 1, false, 0, -1, 0, -1, 0, KavoShown::None, "Record Key"),
  };
}
std::vector<KavoColumnRow> EDP2Columns() {
  return {
    KavoColumn(0, "Key", 0, al_Left, 1, false, 0, -1, 0, -1, 0, KavoShown::None, "record key"),
    KavoColumn(1, "NetName", 0, al_Left, 1, false, 0, -1, 0, -1, 0, KavoShown::None, "Network Name"),
    KavoColumn(2, "SysName", 0, al_Left, 1, false, 0, -1, 0, -1, 0, KavoShown::None, "System Name"),
    KavoColumn(3, "PathName", 0, al_Left, 1, false, 0, 252, 8, -1, 0, KavoShown::Raw, "Path Name"),
    KavoColumn(4, "FromSysNbr", 0, al_Center, 3, false, 0, -1, 0, -1, 0, KavoShown::None, "From System number"),
    KavoColumn(5, "SFlag", 0, al_Center, 1, false, 0, 280, 1, -1, 0, KavoShown::Raw, "Status Flag"),
    KavoColumn(6, "PathStatus", 0, al_Center, 1, false, 0, 281, 30, -1, 0, KavoShown::Raw, "Path Status"),
    KavoColumn(7, "ToSysNbr", 0, al_Center, 3, false, 0, 260, 10, -1, 0, KavoShown::Raw, "To System number"),
    KavoColumn(8, "LineCount", 0, al_Right, 3, false, 0, 311, 5, -1, 0, KavoShown::Raw, "Lines Defined"),
    KavoColumn(9, "LineDown", 0, al_Right, 3, false, 0, 316, 5, -1, 0, KavoShown::Raw, "Lines Down"),
    KavoColumn(10, "LineNotC", 0, al_Right, 3, false, 0, 321, 5, -1, 0, KavoShown::Raw, "Lines Not Connected"),
  };
}
std::vector<KavoColumnRow> EDPColumns() {
  return {
    KavoColumn(0, "Net\nName", 1, al_Left, 1, false, 0, -1, 0, -1, 0, KavoShown::None, "Network Name"),
    KavoColumn(1, "Path\nName", 1, al_Left, 1, false, 0, -1, 0, -1, 0, KavoShown::None, "Path Name"),
    KavoColumn(2, "Origin\nSysName", 1, al_Center, 1, false, 0, -1, 0, -1, 0, KavoShown::None, "Originating System name"),
    KavoColumn(3, "Origin\nSysNbr", 1, al_Center, 1, false, 0, -1, 0, -1, 0, KavoShown::None, "Originating System number"),
    KavoColumn(4, "Dest\nSysName", 1, al_Center, 1, false, 0, -1, 0, -1, 0, KavoShown::None, "Destination System name"),
    KavoColumn(5, "Dest\nSysNbr", 1, al_Center, 1, false, 0, -1, 0, -1, 0, KavoShown::None, "Destination System number"),
    KavoColumn(6, "Path\nStatus", 1, al_Center, 1, false, 0, -1, 0, -1, 0, KavoShown::None, "Path Status"),
    KavoColumn(7, "Lines\nCount", 1, al_Right, 1, false, 0, -1, 0, -1, 0, KavoShown::None, "Lines Defined"),
    KavoColumn(8, "Lines\nDown", 1, al_Right, 1, false, 0, -1, 0, -1, 0, KavoShown::None, "Lines Down"),
    KavoColumn(9, "Lines Not\nConnected", 1, al_Right, 1, false, 0, -1, 0, -1, 0, KavoShown::None, "Lines Not Connected"),
    KavoColumn(10, "From\nSysNbr", 1, al_Center, 1, false, 0, -1, 0, -1, 0, KavoShown::None, "From System number"),
    KavoColumn(11, "To\nSysNbr", 1, al_Center, 1, false, 0, -1, 0, -1, 0, KavoShown::None, "To System number"),
    KavoColumn(12, "Flag", 0, al_Center, 1, false, 0, -1, 0, -1, 0, KavoShown::None, "Status Flag"),
    KavoColumn(13, "Key", 0, al_Left, 1, false, 0, -1, 0, -1, 0, KavoShown::None, "Record Key"),
  };
}
std::vector<KavoColumnRow> EDL2Columns() {
  return {
    KavoColumn(0, "Key", 0, al_Left, 1, false, 0, -1, 0, -1, 0, KavoShown::None, "Record Key"),
    KavoColumn(1, "NetName", 5, al_Left, 1, false, 0, -1, 0, -1, 0, KavoShown::None, "Network Name"),
    KavoColumn(2, "SysName", 5, al_Center, 3, false, 0, -1, 0, -1, 0, KavoShown::None, "System Name"),
    KavoColumn(3, "LineName", 5, al_Left, 1, false, 0, 252, 8, -1, 0, KavoShown::Raw, "Line Name"),
    KavoColumn(4, "LineStatus", 5, al_Center, 1, false, 0, 269, 30, -1, 0, KavoShown::Raw, "Path Status"),
    KavoColumn(5, "PathName", 5, al_Left, 1, false, 0, 260, 8, -1, 0, KavoShown::Raw, "Path Name"),
    KavoColumn(6, "Flag", 0, al_Center, 1, false, 0, 268, 1, -1, 0, KavoShown::Raw, "Status Flag"),
    KavoColumn(7, "SysNbr", 0, al_Center, 3, false, 0, -1, 0, -1, 0, KavoShown::None, "System number"),
  };
}
std::vector<KavoColumnRow> EDLColumns() {
  return {
    KavoColumn(0, "Net\nName", 1, al_Left, 1, false, 0, -1, 0, -1, 0, KavoShown::None, "Network Name"),
    KavoColumn(1, "Line\nName", 1, al_Left, 1, false, 0, -1, 0, -1, 0, KavoShown::None, "Line Name"),
    KavoColumn(2, "Origin\nSysName", 1, al_Center, 3, false, 0, -1, 0, -1, 0, KavoShown::None, "Originating System name"),
    KavoColumn(3, "Origin\nSysNbr", 2, al_Center, 3, false, 0, -1, 0, -1, 0, KavoShown::None, "Originating System number"),
    KavoColumn(4, "Line\nStatus", 1, al_Center, 1, false, 0, -1, 0, -1, 0, KavoShown::None, "Path Status"),
    KavoColumn(5, "Path\nName", 1, al_Left, 1, false, 0, -1, 0, -1, 0, KavoShown::None, "Path Name this line runs on"),
    KavoColumn(6, "Flag", 1, al_Center, 1, false, 0, -1, 0, -1, 0, KavoShown::None, "Status Flag"),
    KavoColumn(7, "Key", 0, al_Left, 1, false, 0, -1, 0, -1, 0, KavoShown::None, "Record Key"),
  };
}
std::vector<KavoColumnRow> EDMCColumns() {
  return {
    KavoColumn(0, "Key", 0, al_Left, 1, false, 0, -1, 0, -1, 0, KavoShown::None, "record key"),
    KavoColumn(1, "Net\nName", 1, al_Left, 1, false, 0, -1, 0, -1, 0, KavoShown::None, "Network Name"),
    KavoColumn(2, "Line\nName", 1, al_Left, 1, false, 0, 252, 8, -1, 0, KavoShown::Raw, "Line Name"),
    KavoColumn(3, "Origin\nSysName", 1, al_Center, 1, false, 0, -1, 0, -1, 0, KavoShown::None, "Originating System Name"),
    KavoColumn(4, "Origin\nSysNbr", 2, al_Center, 3, false, 0, -1, 0, -1, 0, KavoShown::None, "Originating System Number"),
    KavoColumn(5, "Dest\nSysName", 1, al_Center, 1, false, 0, -1, 0, -1, 0, KavoShown::None, "Destination System Name"),
    KavoColumn(6, "Dest\nSysNbr", 2, al_Center, 3, false, 0, -1, 0, -1, 0, KavoShown::None, "Destination System Number"),
    KavoColumn(7, "Path\nName", 1, al_Left, 1, false, 0, 260, 8, -1, 0, KavoShown::Raw, "Path Name Line runs on"),
    KavoColumn(8, "Frames\nperSec", 2, al_Right, 4, false, 0, 288, 19, -1, 0, KavoShown::Raw, "Frames Sent per Second (if available)"),
    KavoColumn(9, "Bytes\nperSec", 2, al_Right, 4, false, 0, 326, 19, -1, 0, KavoShown::Raw, "Bytes Sent per Second (if available)"),
    KavoColumn(10, "Line\nQual", 2, al_Right, 3, false, 0, 364, 5, -1, 0, KavoShown::Raw, "Line Quality (if available)"),
  };
}
std::vector<KavoColumnRow> ELITCPColumns() {
  return {
    KavoColumn(0, "Line\nName", 1, al_Left, 1, false, 0, 252, 8, -1, 0, KavoShown::Raw, "Line Name"),
    KavoColumn(1, "Path\nName", 1, al_Left, 1, false, 0, 260, 8, -1, 0, KavoShown::Raw, "Path Name line is under"),
    KavoColumn(2, "LDEV", 2, al_Right, 3, false, 0, 1127, 5, -1, 0, KavoShown::Raw, "Logical device number"),
    KavoColumn(3, "Assoc\nDev", 1, al_Left, 1, false, 0, 268, 8, -1, 0, KavoShown::Raw, "Associated Device number\n Name of the NonStop TCP/IP, TCPSAM,\n or TCP6SAM process associated with,\n the Expand_over_IP line_handler process"),
    KavoColumn(4, "Assoc\nSubDev", 1, al_Left, 1, false, 0, 276, 8, -1, 0, KavoShown::Raw, "Associated Device number\n Name of the NonStop TCP/IP, TCPSAM,\n or TCP6SAM process subdevice\n (first qualifier) associated with the\n Expand_over_IP line_handler process"),
    KavoColumn(5, "IP\nVers", 1, al_Left, 1, false, 0, 1142, 4, -1, 0, KavoShown::Raw, "IP Version\n Specifies whether the destination and\n source addresses are IPv4 or IPv6"),
    KavoColumn(6, "v4 Dest IP\nAddress", 1, al_Left, 1, false, 0, 784, 15, -1, 0, KavoShown::Raw, "IPv4 Destination Address\n TCP/IP address used by the remote\n Expand_over_IP line_handler process\n xxx.xxx.xxx.xxx"),
    KavoColumn(7, "v4 Dest IP\nAddrName", 1, al_Left, 1, false, 0, 528, 256, -1, 0, KavoShown::Raw, "IPv4 Destination AddrName\n TCP/IP AddrName used by the remote\n Expand_over_IP line_handler process"),
    KavoColumn(8, "v6 Dest IP\nAddress", 1, al_Left, 1, false, 0, 1185, 39, -1, 0, KavoShown::Raw, "IPv4 Destination Address\n TCP/IP address used by the remote\n Expand_over_IP line_handler process\n hhhh.hhhh.hhhh.hhhh"),
    KavoColumn(9, "Dest IP\nPort", 2, al_Right, 3, false, 0, 799, 5, -1, 0, KavoShown::Raw, "Destination Port Number"),
    KavoColumn(10, "v4 Src IP\nAddress", 1, al_Left, 1, false, 0, 1060, 15, -1, 0, KavoShown::Raw, "IPv4 Source Address\n TCP/IP address used by the local\n Expand_over_IP line_handler process\n xxx.xxx.xxx.xxx"),
    KavoColumn(11, "v4 Src IP\nAddrName", 1, al_Left, 1, false, 0, 804, 256, -1, 0, KavoShown::Raw, "IPv4 Source AddrName\n TCP/IP AddrName used by the local\n Expand_over_IP line_handler process"),
    KavoColumn(12, "v6 Src IP\nAddress", 1, al_Left, 1, false, 0, 1146, 39, -1, 0, KavoShown::Raw, "IPv4 Source Address\n TCP/IP address used by the local\n Expand_over_IP line_handler process\n hhhh.hhhh.hhhh.hhhh"),
    KavoColumn(13, "Src IP\nPort", 2, al_Right, 3, false, 0, 1075, 5, -1, 0, KavoShown::Raw, "Source Port Number"),
    KavoColumn(14, "Delay\nTime", 1, al_Right, 1, false, 0, 294, 11, -1, 0, KavoShown::Raw, "Delay Time\n Expected line time required for a bit to\n arrive at the other end of the line.\n This value is considered in multi_line\n paths to help packets arrive at the\n destination system in the correct order.\n hh:mm:ss.mm"),
    KavoColumn(15, "Frame\nSize", 2, al_Right, 3, false, 0, 305, 5, -1, 0, KavoShown::Raw, "Frame Size\n Maximum size frame that can be sent in\n the network; smaller frames may be sent.\n The Expand subsystem also uses the FRAMESIZE\n modifier to calculate the packet size and\n determine the size of the frame buffers. If the\n default FRAMESIZE modifier value is used,\n the packet size is 132 words"),
    KavoColumn(16, "Max\nReCon", 2, al_Right, 3, false, 0, 310, 5, -1, 0, KavoShown::Raw, "Maximum ReConnects\n Maximum number of times the Expand_over_IP\n line_handler process will try to connect\n to the remote system"),
    KavoColumn(17, "Retry\nProbe", 2, al_Right, 3, false, 0, 315, 5, -1, 0, KavoShown::Raw, "Retry Probe\n Number of times the Expand_over_IP\n line_handler process will retry the probe\n of the remote Expand_over_IP line_handler\n process before concluding that the network\n is unavailable"),
    KavoColumn(18, "Speed", 2, al_Right, 3, false, 0, 320, 10, -1, 0, KavoShown::Raw, "Speed\n Calculates the time factor of the line\n for the Expand routing algorithm"),
    KavoColumn(19, "InAct\nTimer", 1, al_Right, 1, false, 0, 340, 11, -1, 0, KavoShown::Raw, "Inactivity Timer\n Time interval the Expand_over_IP\n line_handler process will wait while\n the line is inactive before it requests\n the disconnection of the network service.\n The default value is 0 (no timer).\n hh:mm:ss.mm"),
    KavoColumn(20, "Probe\nTimer", 1, al_Right, 1, false, 0, 361, 11, -1, 0, KavoShown::Raw, "Probe Timer\n Time interval that the Expand_over_IP\n line_handler process will wait to probe the\n remote Expand_over_IP line_handler process.\n hh:mm:ss.mm"),
    KavoColumn(21, "ReCon\nTimer", 1, al_Right, 1, false, 0, 382, 11, -1, 0, KavoShown::Raw, "ReConnect Timer\n Time interval the Expand_over_IP\n line_handler process will wait for\n a successful connection.\n hh:mm:ss.mm"),
    KavoColumn(22, "Xmit\nWindow", 2, al_Right, 3, false, 0, 393, 5, -1, 0, KavoShown::Raw, "Transmit Window\n Number of Expand packets that the\n Expand_over_IP line_handler process\n can send before receiving a reply"),
    KavoColumn(23, "Dev\nType", 2, al_Right, 3, false, 0, 398, 5, -1, 0, KavoShown::Raw, "Device Type"),
    KavoColumn(24, "Dev\nSTyp", 2, al_Right, 3, false, 0, 403, 5, -1, 0, KavoShown::Raw, "Device SubType"),
    KavoColumn(25, "Line\nType", 1, al_Left, 1, false, 0, 408, 40, -1, 0, KavoShown::Raw, "Line Type description"),
    KavoColumn(26, "Connect\nType", 1, al_Left, 1, false, 0, 448, 20, -1, 0, KavoShown::Raw, "Connect Type"),
    KavoColumn(27, "After\nMaxRetry", 1, al_Left, 1, false, 0, 468, 20, -1, 0, KavoShown::Raw, "Line State after Max Retries\n Line state after all retries have\n been exhausted for the line"),
    KavoColumn(28, "L2 Proto\nName", 1, al_Left, 1, false, 0, 488, 34, -1, 0, KavoShown::Raw, "Layer 2 Protocol Name\n Layer 2 protocol process associated with\n the Expand_over_IP line_handler process"),
    KavoColumn(29, "RSize", 2, al_Right, 3, false, 0, 522, 5, -1, 0, KavoShown::Raw, "RecSize\n Time factor of the line for the Expand\n routing algorithm. RSIZE can be 0 if\n the time factor is set using some\n other modifier"),
    KavoColumn(30, "LE", 3, al_Center, 6, false, 0, 527, 1, -1, 0, KavoShown::Raw, "Line Enabled after System Load"),
    KavoColumn(31, "FTF", 2, al_Right, 3, false, 0, 1080, 5, -1, 0, KavoShown::Raw, "FTF Line Time Factor\nLINETF has a range of 0 to 186, with a\n default of 0(unset). If you set LINETF,\n it overrides the RSIZE, SPEED, or SPEEDK\n parameters in calculating the time factor\n for the line (PATHTF overrides all\n parameters, including LINETF). If LINETF\n is left unset (a zero value), this\n parameter is not used in setting the\n time factor"),
    KavoColumn(32, "SpeedK", 1, al_Left, 1, false, 0, 1085, 10, -1, 0, KavoShown::Raw, "SpeedK\n Calculates the time factor of the line\n for the Expand routing algorithm.\n A value of NOT_SET means that this\n parameter was not set"),
    KavoColumn(33, "Quality\nThresh", 2, al_Right, 3, false, 0, 1095, 5, -1, 0, KavoShown::Raw, "Quality Threshold\n Percentage that line quality must drop\n below before the QualityTimer is activated"),
    KavoColumn(34, "AL", 3, al_Center, 6, false, 0, 1100, 1, -1, 0, KavoShown::Raw, "Abort Line if QualityTimer expires"),
    KavoColumn(35, "Low Quality\nTimer", 1, al_Right, 1, false, 0, 1111, 11, -1, 0, KavoShown::Raw, "Low Quality Timer\n Time interval to wait after the line\n quality drops below the threshold value\n specified in the QualityThreshold before\n taking the action specified in the\n parameter DownIfBadQuality"),
    KavoColumn(36, "Line\nPri", 2, al_Right, 3, false, 0, 1122, 5, -1, 0, KavoShown::Raw, "Line Priority\n The higher the number, the lower priority\n to use that line. If lines have equal\n priority, the relative line speeds and\n transmission delays are used to select\n the next line.  This can be set in the\n range 1 to 9. The default is 1"),
    KavoColumn(37, "Resp\nVers", 2, al_Right, 3, false, 0, 1132, 5, -1, 0, KavoShown::Raw, "Response Version"),
    KavoColumn(38, "LineTF", 2, al_Right, 3, false, 0, 1137, 5, -1, 0, KavoShown::Raw, "LINETF Line Time Factor\n Line Time Factor, if set with a value\n other than zero, overrides the RSIZE, SPEED,\n or SPEEDK parameters in calculating the time\n factor for the line (PATHTF overrides all\n parameters, including LINETF). INETF has\n a range of 0 to 186, with a default of 0(unset)"),
  };
}
std::vector<KavoColumnRow> ELICSMColumns() {
  return {
    KavoColumn(0, "Line\nName", 1, al_Left, 1, false, 0, 252, 8, -1, 0, KavoShown::Raw, "Line Name"),
    KavoColumn(1, "Path\nName", 1, al_Left, 1, false, 0, 260, 8, -1, 0, KavoShown::Raw, "Path Name line is under"),
    KavoColumn(2, "LDEV", 2, al_Right, 3, false, 0, 680, 5, -1, 0, KavoShown::Raw, "Logical device number"),
    KavoColumn(3, "Addr\nPri", 2, al_Right, 3, false, 0, 268, 5, -1, 0, KavoShown::Raw, "Layer 2 primary address"),
    KavoColumn(4, "Addr\nSec", 2, al_Right, 3, false, 0, 273, 5, -1, 0, KavoShown::Raw, "Layer 2 secondary address"),
    KavoColumn(5, "AL", 3, al_Center, 6, false, 0, 278, 1, -1, 0, KavoShown::Raw, "Auto DownLoad Flag\n Flag to indicate if automatic\n downloading of microcode to\n the CLIP is enabled"),
    KavoColumn(6, "Delay", 1, al_Right, 1, false, 0, 289, 11, -1, 0, KavoShown::Raw, "Delay\n Expected line time required for a bit\n to arrive at the other end of the line.\n This value is considered in multi_line\n paths to help packets arrive at the\n destination system in the correct order.\n hh:mm:ss.mm"),
    KavoColumn(7, "DSR\nTimeout", 1, al_Right, 1, false, 0, 310, 11, -1, 0, KavoShown::Raw, "DSR Timeout\n Specifies the time interval,\n in one_hundredth of a second increments,\n that the communications line interface\n processor(CLIP) will wait for the\n Data Set Ready (DSR) signal from the\n modem before informing the\n Communications Access Process (CAP)\n of no detection\n hh:mm:ss.mm"),
    KavoColumn(8, "Frame\nSize", 2, al_Right, 3, false, 0, 321, 5, -1, 0, KavoShown::Raw, "Frame Size\n Specifies the maximum size frame that can\n be sent in the network; smaller frames may\n be sent. The Expand subsystem also uses\n the FRAMESIZE modifier to calculate the\n packet size and determine the size of the\n frame buffers. If the default FRAMESIZE\n modifier value is used, the packet size\n is 132 words"),
    KavoColumn(9, "Idle\nTimeout", 1, al_Right, 1, false, 0, 336, 11, -1, 0, KavoShown::Raw, "Idle Timeout\n Time interval to wait after modem loss\n before timing out hh:mm:ss.mm"),
    KavoColumn(10, "Elec\nIface", 1, al_Left, 1, false, 0, 347, 6, -1, 0, KavoShown::Raw, "Electical Interface\n Electrical interface used\n rs_232 or rs_449"),
    KavoColumn(11, "Program", 1, al_Left, 1, false, 0, 353, 47, -1, 0, KavoShown::Raw, "Program File Name\n File name of the CLIP program\n that will be downloaded"),
    KavoColumn(12, "Proto\nID", 2, al_Right, 3, false, 0, 400, 5, -1, 0, KavoShown::Raw, "CLIP protocol identifier"),
    KavoColumn(13, "Read\nBuffs", 2, al_Right, 3, false, 0, 405, 5, -1, 0, KavoShown::Raw, "Read Buffers\n Nnumber of read frame buffers in the\n line buffer. Expand automatically adjusts\n Readbuffers to be TXWINDOW + 4 for lines\n that use the SWAN concentrator"),
    KavoColumn(14, "Retries", 2, al_Right, 3, false, 0, 410, 5, -1, 0, KavoShown::Raw, "Retries\n Number of times that the line_handler\n process will retry a request at Layer\n 2 before reporting an error"),
    KavoColumn(15, "Speed", 2, al_Right, 3, false, 0, 415, 10, -1, 0, KavoShown::Raw, "Speed\n Calculates the time factor of the line\n for the Expand routing algorithm"),
    KavoColumn(16, "Test\nInterval", 1, al_Right, 1, false, 0, 435, 11, -1, 0, KavoShown::Raw, "Test Interval"),
    KavoColumn(17, "Thres", 2, al_Right, 3, false, 0, 446, 5, -1, 0, KavoShown::Raw, "Threshold\n Number of information frames that\n must be sent and received before\n line quality is calculated"),
    KavoColumn(18, "Timeout", 1, al_Right, 1, false, 0, 461, 11, -1, 0, KavoShown::Raw, "Timeout\n Specifies the length of time,\n in one_hundredth of a second increments,\n that the line_handler process will wait\n for a response to request at Layer 2\n before retrying"),
    KavoColumn(19, "Dev\nType", 2, al_Right, 3, false, 0, 472, 5, -1, 0, KavoShown::Raw, "Device Type"),
    KavoColumn(20, "Dev\nSTyp", 2, al_Right, 3, false, 0, 477, 5, -1, 0, KavoShown::Raw, "Device SubType"),
    KavoColumn(21, "Line\nType", 1, al_Left, 1, false, 0, 482, 40, -1, 0, KavoShown::Raw, "Line Type description"),
    KavoColumn(22, "FF", 3, al_Center, 6, false, 0, 522, 1, -1, 0, KavoShown::Raw, "Flag Fill\n Flag indicating whether a specific bit\n pattern called FLAG will be set during\n the idle period for a line. A value of\n false (OFF) causes the ServerNet wide\n area network (SWAN) concentrator to\n keep an idle line in the MARK HOLD\n instead of the IDLE FLAGS state.\n Some modems and data circuit_terminating\n equipment (DCE) require the idle line\n state to be configured with FLAGFILL ON"),
    KavoColumn(23, "Clock\nMode", 1, al_Left, 1, false, 0, 523, 3, -1, 0, KavoShown::Raw, "Clock Mode\n Clocking signals for the CLIP clock\n are enabled (DTE) or disabled (DCE)"),
    KavoColumn(24, "Clock\nSpeed", 2, al_Right, 3, false, 0, 526, 10, -1, 0, KavoShown::Raw, "Clock Speed\n Clock rate (in bits per second) when\n ClockMode is DTE"),
    KavoColumn(25, "L2 Proto\nName", 1, al_Left, 1, false, 0, 536, 34, -1, 0, KavoShown::Raw, "Layer 2 Protocol Name\n Layer 2 protocol process associated\n with the Expand_over_IP line_handler process"),
    KavoColumn(26, "LineBuf\nSize", 2, al_Right, 3, false, 0, 570, 5, -1, 0, KavoShown::Raw, "Line Buffer Size\n Size of the Expand line buffer"),
    KavoColumn(27, "RSize", 2, al_Right, 3, false, 0, 575, 5, -1, 0, KavoShown::Raw, "RSize\n Specifies the time factor of the line\n for the Expand routing algorithm.\n RSIZE can be 0 if the time factor\n is set using some other modifier"),
    KavoColumn(28, "SU", 3, al_Center, 6, false, 0, 580, 1, -1, 0, KavoShown::Raw, "Start UP\n Indicates whether the line will\n be enabled (true) or disabled (false)\n after a system load"),
    KavoColumn(29, "DownLoad\nRetries", 2, al_Right, 3, false, 0, 581, 5, -1, 0, KavoShown::Raw, "Clip DownLoad Retries\n Maximum number of times that the\n line_handler process will try to\n download a communications line\n interface processor (CLIP)"),
    KavoColumn(30, "DownLoad\nTimer", 1, al_Right, 1, false, 0, 596, 11, -1, 0, KavoShown::Raw, "DownLoad Timer\n Time interval that the line_handler\n process will wait for successful\n completion of a CLIP download operation\n hh:mm:ss.mm "),
    KavoColumn(31, "DR\nTimeout", 1, al_Right, 1, false, 0, 617, 11, -1, 0, KavoShown::Raw, "DR Timeout\n Specifies the time interval that the\n line_handler process Communications\n Access Process (CAP) will wait for a\n response to a request it has sent to the CLIP\n hh:mm:ss.mm"),
    KavoColumn(32, "Xmit\nWindow", 2, al_Right, 3, false, 0, 628, 5, -1, 0, KavoShown::Raw, "Transmit Window\n Number of Expand packets that the\n line_handler process can send\n before receiving a reply"),
    KavoColumn(33, "FTF", 2, al_Right, 3, false, 0, 633, 5, -1, 0, KavoShown::Raw, "FTF Time Factor\n Line time factor. LINETF has a range \n of 0 to 186, with a default of 0 (unset).\n If you set LINETF, it overrides the\n RSIZE, SPEED, or SPEEDK parameters\n in calculating the time factor for\n the line (PATHTF overrides all parameters,\n including LINETF). If LINETF is left\n unset (a zero value), this parameter\n is not used in setting the time factor"),
    KavoColumn(34, "SpeedK", 1, al_Left, 1, false, 0, 638, 10, -1, 0, KavoShown::Raw, "SpeedK\n Calculates the time factor of the line\n for the Expand routing algorithm.\n A value of NOT_SET means that this\n parameter was not set"),
    KavoColumn(35, "Qual\nThresh", 2, al_Right, 3, false, 0, 648, 5, -1, 0, KavoShown::Raw, "Quality Threshold\n Percentage that line quality must drop\n below before the QualityTimer is activated"),
    KavoColumn(36, "AL", 3, al_Center, 6, false, 0, 653, 1, -1, 0, KavoShown::Raw, "Abort Line if QualityTimer expires"),
    KavoColumn(37, "Low Quality\nTimer", 1, al_Right, 1, false, 0, 664, 11, -1, 0, KavoShown::Raw, "Low Quality Timer\n Time interval to wait after the line quality\n drops below the threshold value specified\n in the QualityThreshold before taking\n the action specified in the parameter\n DownIfBadQuality hh:mm:ss.mm"),
    KavoColumn(38, "Line\nPri", 2, al_Right, 3, false, 0, 675, 5, -1, 0, KavoShown::Raw, "Line Priority\n The higher the number, the lower priority\n to use that line. If lines have equal\n priority, the relative line speeds and\n transmission delays are used to select\n the next line.  This can be set in the\n range 1 to 9. The default is 1"),
    KavoColumn(39, "Resp\nVers", 2, al_Right, 3, false, 0, 685, 5, -1, 0, KavoShown::Raw, "Response Version"),
    KavoColumn(40, "LineTF", 2, al_Right, 3, false, 0, 690, 5, -1, 0, KavoShown::Raw, "LINETF Line Time Factor\n Line Time Factor, if set with a value\n other than zero, overrides the RSIZE, SPEED,\n or SPEEDK parameters in calculating the time\n factor for the line (PATHTF overrides all\n parameters, including LINETF). INETF has\n a range of 0 to 186, with a default of 0(unset)"),
  };
}
std::vector<KavoColumnRow> ELINAMColumns() {
  return {
    KavoColumn(0, "Line\nName", 1, al_Left, 1, false, 0, 252, 8, -1, 0, KavoShown::Raw, "Line Name"),
    KavoColumn(1, "Path\nName", 1, al_Left, 1, false, 0, 260, 8, -1, 0, KavoShown::Raw, "Path Name line is under"),
    KavoColumn(2, "LDEV", 2, al_Right, 3, false, 0, 600, 5, -1, 0, KavoShown::Raw, "Logical device number"),
    KavoColumn(3, "Assoc\nDev", 1, al_Left, 1, false, 0, 268, 8, -1, 0, KavoShown::Raw, "Associated Device number\n name of the X25AM or SNAX/APN process\n associated with the Expand_over_NAM process.\n For Expand_over_ServerNet line_handler processes,\n this field shows $ZZSCL, and for Expand_over_FOX\n line_handler processes, This field shows $ZZFOX"),
    KavoColumn(4, "Assoc\nSubDev", 1, al_Left, 1, false, 0, 276, 8, -1, 0, KavoShown::Raw, "Associated SubDevice number\n Name of the NAM subdevice that will be activated\n by the Expand_over_NAM process. X.25 line_handler\n processes it is the name of an X25AM subdevice.\n SNA line_handler processes it is the subdevice\n name of a SNAX/APN logical unit (LU). ServerNet or FOX"),
    KavoColumn(5, "Delay", 1, al_Right, 1, false, 0, 294, 11, -1, 0, KavoShown::Raw, "Delay\n Expected line time required for a bit to arrive\n at the other end of the line.  This value is\n considered in multi_line paths to help packets\n arrive at the destination system in the correct order"),
    KavoColumn(6, "Frame\nSize", 2, al_Right, 3, false, 0, 305, 5, -1, 0, KavoShown::Raw, "Frame Size\n Maximum size frame that can be sent in the\n network. Expand also uses the FRAMESIZE modifier\n to calculate the packet size and determine the\n size of the frame buffers. If the default\n FRAMESIZE modifier value is used,\n the packet size is 132 words"),
    KavoColumn(7, "Max\nReCon", 2, al_Right, 3, false, 0, 310, 5, -1, 0, KavoShown::Raw, "Max ReConnects\n Maximum number of times the Expand_over_NAM,\n Expand_over_ServerNet, or Expand_over_FOX\n line_handler process will try a connect\n request after successfully binding to\n the NAM interface"),
    KavoColumn(8, "Retry\nProbe", 2, al_Right, 3, false, 0, 315, 5, -1, 0, KavoShown::Raw, "Retry Probe\n Number of times that the Expand_over_NAM,\n Expand_over_ServerNet, or Expand_over_FOX\n line_handler process will retry its probe\n of the NAM before deciding that the\n network is unavailable"),
    KavoColumn(9, "Recv\nWindow", 2, al_Right, 3, false, 0, 320, 5, -1, 0, KavoShown::Raw, "Receive Window\n Number of packets that the input_output\n process (IOP) will send to the line_handler\n process before the line_handler process\n must send a reply"),
    KavoColumn(10, "Speed", 2, al_Right, 3, false, 0, 325, 10, -1, 0, KavoShown::Raw, "Speed\n Calculates the time factor of the line\n for the Expand routing algorithm"),
    KavoColumn(11, "Timeout", 1, al_Right, 1, false, 0, 345, 11, -1, 0, KavoShown::Raw, "Timeout\n Time interval that the line_handler process\n will wait for a response to request at\n Layer 2 before retrying"),
    KavoColumn(12, "Bind\nTimer", 1, al_Right, 1, false, 0, 366, 11, -1, 0, KavoShown::Raw, "Bind Timer\n Time interval that the Expand_over_NAM,\n Expand_over_ServerNet, or Expand_over_FOX\n line_handler process will wait for a\n completion of its bind request to\n the NAM process"),
    KavoColumn(13, "InAct\nTimer", 1, al_Right, 1, false, 0, 387, 11, -1, 0, KavoShown::Raw, "InActivity Timer\n Time interval that an Expand_over NAM\n (X.25 or SNA) line_handler process will\n wait during a period of inactivity before\n requesting disconnection from the network\n service provided by the NAM process.\n Does not apply to ServerNet or FOX"),
    KavoColumn(14, "Probe\nTimer", 1, al_Right, 1, false, 0, 408, 11, -1, 0, KavoShown::Raw, "Probe Timer\n Time interval that the Expand_over_NAM,\n Expand_over_ServerNet, or Expand_over_FOX\n line_handler process will wait to obtain\n the status of the NAM process"),
    KavoColumn(15, "ReCon\nTimer", 1, al_Right, 1, false, 0, 429, 11, -1, 0, KavoShown::Raw, "ReConnect Timer\n Time interval that the Expand_over_NAM,\n Expand_over_ServerNet, or Expand_over_FOX\n line_handler process will wait for a\n connection request to succeed. \n hh:mm:ss.mm"),
    KavoColumn(16, "Xmit\nWindow", 2, al_Right, 3, false, 0, 440, 5, -1, 0, KavoShown::Raw, "Transmit Window\n Number of Expand packets that the\n line_handler process can send before\n receiving a reply"),
    KavoColumn(17, "Dev\nType", 2, al_Right, 3, false, 0, 445, 5, -1, 0, KavoShown::Raw, "Device Type"),
    KavoColumn(18, "Dev\nSTyp", 2, al_Right, 3, false, 0, 450, 5, -1, 0, KavoShown::Raw, "Device SubType"),
    KavoColumn(19, "Line\nType", 1, al_Left, 1, false, 0, 455, 40, -1, 0, KavoShown::Raw, "Line Type description"),
    KavoColumn(20, "Connect\nType", 1, al_Left, 1, false, 0, 495, 20, -1, 0, KavoShown::Raw, "Connect Type"),
    KavoColumn(21, "After\nMaxRetry", 1, al_Left, 1, false, 0, 515, 20, -1, 0, KavoShown::Raw, "Line State after Max Retries\n Line state after all retries have been\n exhausted for the line. down or passive"),
    KavoColumn(22, "L2 Proto\nName", 1, al_Left, 1, false, 0, 535, 34, -1, 0, KavoShown::Raw, "Layer 2 Protocol Name\n Name of the Layer 2 protocol process\n associated with the Expand_over_NAM,\n Expand_over_ServerNet, or\n Expand_over_FOX line_handler process"),
    KavoColumn(23, "LineBuf\nSize", 2, al_Right, 3, false, 0, 569, 5, -1, 0, KavoShown::Raw, "Line Buffer Size\n Size of the Expand Line Buffer"),
    KavoColumn(24, "RSize", 2, al_Right, 3, false, 0, 574, 5, -1, 0, KavoShown::Raw, "RecSize\n Time factor of the line for the Expand\n routing algorithm. RSIZE can be 0 if\n the time factor is set using some other modifier"),
    KavoColumn(25, "SU", 3, al_Center, 6, false, 0, 579, 1, -1, 0, KavoShown::Raw, "Start UP\n Indicates whether the line will be enabled (true)\n or disabled (false) after a system load"),
    KavoColumn(26, "FTF", 2, al_Right, 3, false, 0, 580, 5, -1, 0, KavoShown::Raw, "FTF Line Time Factor\nLINETF has a range of 0 to 186, with a\n default of 0(unset). If you set LINETF,\n it overrides the RSIZE, SPEED, or SPEEDK\n parameters in calculating the time factor\n for the line (PATHTF overrides all\n parameters, including LINETF). If LINETF\n is left unset (a zero value), this\n parameter is not used in setting the\n time factor"),
    KavoColumn(27, "Line\nTF", 2, al_Right, 3, false, 0, 610, 5, -1, 0, KavoShown::Raw, "LINETF Line Time Factor\nLINETF has a range of 0 to 186, with a\n default of 0(unset). If you set LINETF,\n it overrides the RSIZE, SPEED, or SPEEDK\n parameters in calculating the time factor\n for the line (PATHTF overrides all\n parameters, including LINETF). If LINETF\n is left unset (a zero value), this\n parameter is not used in setting the\n time factor"),
    KavoColumn(28, "SpeedK", 1, al_Left, 1, false, 0, 585, 10, -1, 0, KavoShown::Raw, "SpeedK\n Calculates the time factor of the line for\n the Expand routing algorithm. A value of\n NOT_SET means that this parameter was not set"),
    KavoColumn(29, "Line\nPri", 2, al_Right, 3, false, 0, 595, 5, -1, 0, KavoShown::Raw, "Line Priority\n The higher the number, the lower priority\n to use that line. If lines have equal\n priority, the relative line speeds and\n transmission delays are used to select\n the next line.  This can be set in the\n range 1 to 9. The default is 1"),
    KavoColumn(30, "Resp\nVers", 2, al_Right, 3, false, 0, 605, 5, -1, 0, KavoShown::Raw, "Response Version"),
  };
}
std::vector<KavoColumnRow> ELIATMColumns() {
  return {
    KavoColumn(0, "Line\nName", 1, al_Left, 1, false, 0, 252, 8, -1, 0, KavoShown::Raw, "Line Name"),
    KavoColumn(1, "Path\nName", 1, al_Left, 1, false, 0, 260, 8, -1, 0, KavoShown::Raw, "Path Name line is under"),
    KavoColumn(2, "LDEV", 2, al_Right, 3, false, 0, 647, 5, -1, 0, KavoShown::Raw, "Logical device number"),
    KavoColumn(3, "Assoc\nDev", 1, al_Left, 1, false, 0, 268, 8, -1, 0, KavoShown::Raw, "Associated Device number"),
    KavoColumn(4, "Assoc\nSubDev", 1, al_Left, 1, false, 0, 276, 8, -1, 0, KavoShown::Raw, "Associated SubDevice number"),
    KavoColumn(5, "Delay", 1, al_Right, 1, false, 0, 294, 11, -1, 0, KavoShown::Raw, "Delay Timer\n Expected line time required for a\n bit to arrive at the other end of\n the line.  This value is considered\n in multi_line paths to help packets\n arrive at the destination system in\n the correct order\n hh:mm:ss.mm"),
    KavoColumn(6, "Frame\nSize", 2, al_Right, 3, false, 0, 305, 5, -1, 0, KavoShown::Raw, "Frame Size\n Maximum size frame that can be sent\n in the network; smaller frames may\n be sent. The Expand subsystem also\n uses the FRAMESIZE modifier to\n calculate the packet size and\n determine the size of the frame\n buffers. If the default FRAMESIZE\n modifier value is used, the packet\n size is 132 words"),
    KavoColumn(7, "Max\nReCon", 2, al_Right, 3, false, 0, 310, 5, -1, 0, KavoShown::Raw, "Max ReConnects\n Maximum number of times the Expand_over_IP\n line_handler process will try to connect\n to the remote system"),
    KavoColumn(8, "Retry\nProbe", 2, al_Right, 3, false, 0, 315, 5, -1, 0, KavoShown::Raw, "Retry Probe\n Number of times the Expand_over_ATM\n line_handler process will retry the \n probe of the remote Expand_over_ATM\n line_handler process before concluding\n that the network is unavailable"),
    KavoColumn(9, "Speed", 2, al_Right, 3, false, 0, 320, 10, -1, 0, KavoShown::Raw, "Speed\n Calculates the time factor of the line\n for the Expand routing algorithm"),
    KavoColumn(10, "Inact\nTimer", 1, al_Right, 1, false, 0, 340, 11, -1, 0, KavoShown::Raw, "Inactivity Timer\n Time interval the Expand_over_ATM\n line_handler process will wait while\n the line is inactive before it requests\n the disconnection of the network service. \n The default value is 0 (no timer).\n hh:mm:ss.mm"),
    KavoColumn(11, "Probe\nTimer", 1, al_Right, 1, false, 0, 361, 11, -1, 0, KavoShown::Raw, "Probe Timer\n Time interval that the Expand_over_ATM\n line_handler process will wait to probe\n the remote Expand_over_ATM line_handler process.\n hh:mm:ss.mm"),
    KavoColumn(12, "ReCon\nTimer", 1, al_Right, 1, false, 0, 382, 11, -1, 0, KavoShown::Raw, "Reconnect Timer\n Time interval the Expand_over_ATM\n line_handler process will wait for a\n successful connection\n hh:mm:ss.mm"),
    KavoColumn(13, "Xmit\nWindow", 2, al_Right, 3, false, 0, 393, 5, -1, 0, KavoShown::Raw, "Transmit Window\n Number of Expand packets that the\n Expand_over_ATM line_handler process\n can send before receiving a reply"),
    KavoColumn(14, "Dev\nType", 2, al_Right, 3, false, 0, 398, 5, -1, 0, KavoShown::Raw, "Device Type"),
    KavoColumn(15, "Dev\nSTyp", 2, al_Right, 3, false, 0, 403, 5, -1, 0, KavoShown::Raw, "Device SubType"),
    KavoColumn(16, "Line\nType", 1, al_Left, 1, false, 0, 408, 40, -1, 0, KavoShown::Raw, "Line Type"),
    KavoColumn(17, "After\nMaxRetry", 1, al_Left, 1, false, 0, 448, 20, -1, 0, KavoShown::Raw, "Line State after Max Retries\n Line state after all retries have been\n exhausted for the line.\n down or passive"),
    KavoColumn(18, "L2 Proto\nName", 1, al_Left, 1, false, 0, 468, 34, -1, 0, KavoShown::Raw, "Layer 2 Protocol Name\n Layer 2 protocol process associated with\n the Expand_over_IP line_handler process"),
    KavoColumn(19, "RSize", 2, al_Right, 3, false, 0, 502, 5, -1, 0, KavoShown::Raw, "RSize\n Time factor of the line for the Expand routing\n algorithm. RSIZE can be 0 if the time factor\n is set using some other modifier"),
    KavoColumn(20, "SU", 3, al_Center, 6, false, 0, 507, 1, -1, 0, KavoShown::Raw, "Start UP\n Indicates whether the line will be \nenabled (true) or disabled (false)\n after a system load"),
    KavoColumn(21, "Conn\nEP", 1, al_Left, 1, false, 0, 508, 8, -1, 0, KavoShown::Raw, "Connect EndPoint\n Connection endpoint control block address.\n (This field is for internal HP use only.) hexidecimal"),
    KavoColumn(22, "Listen\nEP", 1, al_Left, 1, false, 0, 516, 8, -1, 0, KavoShown::Raw, "Listen EndPoint\n Listen endpoint control block address. \n(This field is for internal HP use only.) hexidecimal"),
    KavoColumn(23, "Call\nType", 1, al_Left, 1, false, 0, 524, 8, -1, 0, KavoShown::Raw, "Call Type\n Indicates whether a permanent virtual circuit (PVC),\n a switched virtual circuit (SVC),\n or the SLSA ATMSAP connection option is used.\n PVC or SVC or ATMSAP"),
    KavoColumn(24, "ATM\nVPI", 2, al_Right, 3, false, 0, 532, 5, -1, 0, KavoShown::Raw, "ATM Virtual Path Identifier"),
    KavoColumn(25, "ATM\nVCI", 2, al_Right, 3, false, 0, 537, 5, -1, 0, KavoShown::Raw, "ATM Virtual Circuit Identifier"),
    KavoColumn(26, "ATM\nSEL", 1, al_Left, 1, false, 0, 542, 2, -1, 0, KavoShown::Raw, "ATM Selector byte (Hex)"),
    KavoColumn(27, "Dest\nAddr", 1, al_Left, 1, false, 0, 544, 22, -1, 0, KavoShown::Raw, "ATM Destination Address (Hex)"),
    KavoColumn(28, "PVC\nName", 1, al_Left, 1, false, 0, 566, 34, -1, 0, KavoShown::Raw, "Permanent Virtual Circuit Name"),
    KavoColumn(29, "FTF", 2, al_Right, 3, false, 0, 600, 5, -1, 0, KavoShown::Raw, "FTF Line Time Factor \n LINETF has a range of 0 to 186,\n with a default of 0 (unset).\n If you set LINETF, it overrides the RSIZE,\n SPEED, or SPEEDK parameters in calculating\n the time factor for the line (PATHTF overrides\n all parameters, including LINETF).\n If LINETF is left unset (a zero value),\n this parameter is not used in setting\n the time factor"),
    KavoColumn(30, "SpeedK", 2, al_Right, 3, false, 0, 605, 10, -1, 0, KavoShown::Raw, "SpeedK\n Calculates the time factor of the line\n for the Expand routing algorithm.\n A value of NOT_SET means that this\n parameter was not set"),
    KavoColumn(31, "Qual\nThresh", 2, al_Right, 3, false, 0, 615, 5, -1, 0, KavoShown::Raw, "Quality Threshold\n Percentage that line quality must drop\n below before the QualityTimer is activated"),
    KavoColumn(32, "AL", 3, al_Center, 6, false, 0, 620, 1, -1, 0, KavoShown::Raw, "Abort Line if QualityTimer expires"),
    KavoColumn(33, "Quality\nTimer", 1, al_Right, 1, false, 0, 631, 11, -1, 0, KavoShown::Raw, "Low Quality Timer\n Time interval to wait after the line quality\n drops below the threshold value specified\n in the Quality Threshold before taking the\n action specified in the parameter DownIfBadQuality\n hh:mm:ss.mm"),
    KavoColumn(34, "Line\nPri", 2, al_Right, 3, false, 0, 642, 5, -1, 0, KavoShown::Raw, "Line Priority\n The higher the number, the lower priority\n to use that line. If lines have equal priority,\n the relative line speeds and transmission\n delays are used to select the next line.\n This can be set in the range 1 to 9.\n The default is 1"),
    KavoColumn(35, "LIF\nName", 1, al_Right, 1, false, 0, 652, 8, -1, 0, KavoShown::Raw, "LIF Name"),
  };
}
std::vector<KavoColumnRow> ELSColumns() {
  return {
    KavoColumn(0, "Line\nName", 1, al_Left, 1, false, 0, 252, 8, -1, 0, KavoShown::Raw, "Line Name"),
    KavoColumn(1, "State", 1, al_Center, 1, false, 0, 260, 1, -1, 0, KavoShown::Raw, "Line State"),
    KavoColumn(2, "Line\nState", 1, al_Left, 1, false, 0, 261, 30, -1, 0, KavoShown::Raw, "Line State"),
    KavoColumn(3, "DState", 1, al_Left, 1, false, 0, 453, 1, -1, 0, KavoShown::Raw, "Detail State code"),
    KavoColumn(4, "Detail\nState", 1, al_Left, 1, false, 0, 454, 30, -1, 0, KavoShown::Raw, "Detail State"),
    KavoColumn(5, "Line\nNot\nReady", 2, al_Right, 3, false, 0, 545, 5, -1, 0, KavoShown::Raw, "Line Not Ready Error"),
    KavoColumn(6, "Last\nError", 2, al_Right, 3, false, 0, 291, 5, -1, 0, KavoShown::Raw, "Last Error"),
    KavoColumn(7, "P", 1, al_Center, 1, false, 0, 296, 1, -1, 0, KavoShown::Raw, "Access Path\n A / B / -(both)"),
    KavoColumn(8, "Primary\nSubChan\nAddress", 2, al_Right, 3, false, 0, 297, 5, -1, 0, KavoShown::Raw, "Primary SubChannel Address"),
    KavoColumn(9, "Backup\nSubChan\nAddress", 2, al_Right, 3, false, 0, 302, 5, -1, 0, KavoShown::Raw, "Backup SubChannel Address"),
    KavoColumn(10, "ConMgr\nLDEV\nNbr", 2, al_Right, 3, false, 0, 307, 10, -1, 0, KavoShown::Raw, "Connection Manager Logical Device Number"),
    KavoColumn(11, "ConMgr\nLDEV\nName", 1, al_Left, 1, false, 0, 317, 8, -1, 0, KavoShown::Raw, "Connection Manager Logical Device Name"),
    KavoColumn(12, "Path\nLDEV\nNbr", 2, al_Right, 3, false, 0, 325, 10, -1, 0, KavoShown::Raw, "Path Logical Device Number"),
    KavoColumn(13, "Path\nLDEV\nName", 1, al_Left, 1, false, 0, 335, 8, -1, 0, KavoShown::Raw, "Path Logical Device Name"),
    KavoColumn(14, "Line\nPri\nCPU", 2, al_Right, 3, false, 0, 343, 2, -1, 0, KavoShown::Raw, "Line Primary CPU"),
    KavoColumn(15, "Line\nPri\nPin", 2, al_Right, 3, false, 0, 345, 5, -1, 0, KavoShown::Raw, "Line Primary Pin"),
    KavoColumn(16, "Line\nBak\nCPU", 2, al_Right, 3, false, 0, 350, 2, -1, 0, KavoShown::Raw, "Line Backup CPU"),
    KavoColumn(17, "Line\nBak\nPin", 2, al_Right, 3, false, 0, 352, 5, -1, 0, KavoShown::Raw, "Line Backup Pin"),
    KavoColumn(18, "Pri\nLIO\nAddr", 2, al_Right, 3, false, 0, 357, 5, -1, 0, KavoShown::Raw, "Primary Logical I/O Address"),
    KavoColumn(19, "Alt\nLIO\nAddr", 2, al_Right, 3, false, 0, 362, 5, -1, 0, KavoShown::Raw, "Alternate Logical I/O Address"),
    KavoColumn(20, "Pri\nPIO\nCPU", 2, al_Right, 3, false, 0, 367, 5, -1, 0, KavoShown::Raw, "Primary Physical I/O Address CPU"),
    KavoColumn(21, "Pri\nPIO\nChan", 2, al_Right, 3, false, 0, 372, 5, -1, 0, KavoShown::Raw, "Primary Physical I/O Address Channel"),
    KavoColumn(22, "Pri\nPIO\nCtrl", 2, al_Right, 3, false, 0, 377, 5, -1, 0, KavoShown::Raw, "Primary Physical I/O Address Controller"),
    KavoColumn(23, "Pri\nPIO\nUnit", 2, al_Right, 3, false, 0, 382, 5, -1, 0, KavoShown::Raw, "Primary Physical I/O Address Unit"),
    KavoColumn(24, "Alt\nPIO\nCPU", 2, al_Right, 3, false, 0, 387, 5, -1, 0, KavoShown::Raw, "Alternate Physical I/O Address CPU"),
    KavoColumn(25, "Alt\nPIO\nChan", 2, al_Right, 3, false, 0, 392, 5, -1, 0, KavoShown::Raw, "Alternate Physical I/O Address Channel"),
    KavoColumn(26, "Alt\nPIO\nCtrl", 2, al_Right, 3, false, 0, 397, 5, -1, 0, KavoShown::Raw, "Alternate Physical I/O Address Controller"),
    KavoColumn(27, "Alt\nPIO\nUnit", 2, al_Right, 3, false, 0, 402, 5, -1, 0, KavoShown::Raw, "Alternate Physical I/O Address Unit"),
    KavoColumn(28, "BPri\nPIO\nCPU", 2, al_Right, 3, false, 0, 407, 5, -1, 0, KavoShown::Raw, "Backup Primary Physical I/O Address CPU"),
    KavoColumn(29, "BPri\nPIO\nChan", 2, al_Right, 3, false, 0, 412, 5, -1, 0, KavoShown::Raw, "Backup Primary Physical I/O Address Channel"),
    KavoColumn(30, "BPri\nPIO\nAlt", 2, al_Right, 3, false, 0, 417, 5, -1, 0, KavoShown::Raw, "Backup Primary Physical I/O Address Controller"),
    KavoColumn(31, "BPri\nPIO\nUnit", 2, al_Right, 3, false, 0, 422, 5, -1, 0, KavoShown::Raw, "Backup Primary Physical I/O Address Unit"),
    KavoColumn(32, "BAlt\nPIO\nCPU", 2, al_Right, 3, false, 0, 427, 5, -1, 0, KavoShown::Raw, "Backup Alternate Physical I/O Address CPU"),
    KavoColumn(33, "BAlt\nPIO\nChan", 2, al_Right, 3, false, 0, 432, 5, -1, 0, KavoShown::Raw, "Backup Alternate Physical I/O Address Channel"),
    KavoColumn(34, "BAlt\nPIO\nAlt", 2, al_Right, 3, false, 0, 437, 5, -1, 0, KavoShown::Raw, "Backup Alternate Physical I/O Address Controller"),
    KavoColumn(35, "BAlt\nPIO\nUnit", 2, al_Right, 3, false, 0, 442, 5, -1, 0, KavoShown::Raw, "Backup Alternate Physical I/O Address Unit"),
    KavoColumn(36, "CL", 3, al_Center, 6, false, 0, 447, 1, -1, 0, KavoShown::Raw, "Clip is Loaded"),
    KavoColumn(37, "Line\nHandler\nType", 2, al_Right, 3, false, 0, 448, 5, -1, 0, KavoShown::Raw, "Line Handler Type"),
    KavoColumn(38, "Clip\nNbr", 2, al_Right, 3, false, 0, 484, 5, -1, 0, KavoShown::Raw, "Clip Number"),
    KavoColumn(39, "Line\nNbr", 2, al_Right, 3, false, 0, 489, 5, -1, 0, KavoShown::Raw, "Line Number"),
    KavoColumn(40, "IP\nAddress", 1, al_Center, 1, false, 0, 494, 15, -1, 0, KavoShown::Raw, "TCP/IP Address"),
    KavoColumn(41, "Track\nID", 1, al_Center, 1, false, 0, 509, 6, -1, 0, KavoShown::Raw, "Track ID"),
    KavoColumn(42, "Last\nError\nType", 2, al_Right, 3, false, 0, 515, 5, -1, 0, KavoShown::Raw, "Error Type"),
    KavoColumn(43, "Last\nError\nCode", 2, al_Right, 3, false, 0, 520, 5, -1, 0, KavoShown::Raw, "Error Code"),
    KavoColumn(44, "Last\nError\nInfo", 2, al_Right, 3, false, 0, 525, 10, -1, 0, KavoShown::Raw, "Error Information"),
    KavoColumn(45, "Last\nError\nLoc", 2, al_Right, 3, false, 0, 535, 5, -1, 0, KavoShown::Raw, "Error Location"),
    KavoColumn(46, "Detail\nInfo", 1, al_Left, 2, false, 0, 598, 80, -1, 0, KavoShown::None, "Detail Info"),
    KavoColumn(47, "Detail\nInfo2", 1, al_Left, 2, false, 0, 678, 80, -1, 0, KavoShown::None, "Detail Info - Error Decrypt"),
    KavoColumn(48, "Line\nPri\nCur", 2, al_Right, 3, false, 0, 540, 5, -1, 0, KavoShown::Raw, "Line Priority Current "),
    KavoColumn(49, "TF", 3, al_Center, 6, false, 0, 550, 1, -1, 0, KavoShown::Raw, "Trace File active Flag"),
    KavoColumn(50, "Trace\nFile\nName", 1, al_Center, 1, false, 0, 551, 47, -1, 0, KavoShown::Raw, "Trace File Name"),
    KavoColumn(51, "RecKey", 1, al_Center, 1, false, 0, 242, 10, -1, 0, KavoShown::Raw, "Record Key"),
  };
}
std::vector<KavoColumnRow> ELTTCPColumns() {
  return {
    KavoColumn(0, "Line\nName", 1, al_Left, 1, false, 0, 252, 8, -1, 0, KavoShown::Raw, "Line Name"),
    KavoColumn(1, "Path\nName", 1, al_Left, 1, false, 0, 260, 8, -1, 0, KavoShown::Raw, "Path Name Line is under"),
    KavoColumn(2, "Stats\nLast Reset", 4, al_Left, 8, false, 0, 268, 20, -1, 0, KavoShown::DateTime20, "Time Stats last reset"),
    KavoColumn(3, "Stats\nLast Updated", 4, al_Left, 8, false, 0, 288, 20, -1, 0, KavoShown::DateTime20, "Time Stats last updated"),
    KavoColumn(4, "Pri\nCpu", 2, al_Right, 3, false, 0, 308, 2, -1, 0, KavoShown::Raw, "Primary CPU"),
    KavoColumn(5, "Pri\nPin", 2, al_Right, 3, false, 0, 310, 5, -1, 0, KavoShown::Raw, "Primary Pin"),
    KavoColumn(6, "Bak\nCpu", 2, al_Right, 3, false, 0, 315, 2, -1, 0, KavoShown::Raw, "Backup CPU"),
    KavoColumn(7, "Bak\nPin", 2, al_Right, 3, false, 0, 317, 5, -1, 0, KavoShown::Raw, "Backup Pin"),
    KavoColumn(8, "Connect\nCmds\nSent", 2, al_Right, 4, false, 0, 322, 10, -1, 0, KavoShown::Raw, "Connect Commands Sent\n Number of commands Sent to initiate a\n connect with a remote system\n (A connect command is similar to the HDLC SABM frame)"),
    KavoColumn(9, "Connect\nCmds\nRcvd", 2, al_Right, 4, false, 0, 332, 10, -1, 0, KavoShown::Raw, "Connect Commands Received\n Number of commands Received to initiate a\n connect with a remote system\n (A connect command is similar to the HDLC SABM frame)"),
    KavoColumn(10, "Connect\nResp\nSent", 2, al_Right, 4, false, 0, 342, 10, -1, 0, KavoShown::Raw, "Connect Responses Sent\n Number of responses Sent to the query\n command that indicates that the remote\n system is up and running"),
    KavoColumn(11, "Connect\nResp\nRcvd", 2, al_Right, 4, false, 0, 352, 10, -1, 0, KavoShown::Raw, "Connect Responses Received\n Number of responses Received to the query\n command that indicates that the remote\n system is up and running"),
    KavoColumn(12, "Data\nFrames\nSent", 2, al_Right, 4, false, 0, 362, 10, -1, 0, KavoShown::Raw, "Data Frames Sent\n Number of Data Frames Sent"),
    KavoColumn(13, "Data\nFrames\nRcvd", 2, al_Right, 4, false, 0, 372, 10, -1, 0, KavoShown::Raw, "Data Frames Received\n Number of Data Frames Received"),
    KavoColumn(14, "Data\nBytes\nSent", 2, al_Right, 4, false, 0, 382, 10, -1, 0, KavoShown::Raw, "Data Bytes Sent\n Number of Data Bytes Sent"),
    KavoColumn(15, "Data\nBytes\nRcvd", 2, al_Right, 4, false, 0, 392, 10, -1, 0, KavoShown::Raw, "Data Bytes Received\n Number of Data Bytes Received"),
    KavoColumn(16, "Query\nCmds\nSent", 2, al_Right, 4, false, 0, 402, 10, -1, 0, KavoShown::Raw, "Query Commands Sent\n Number of commands Sent to probe the system\n for “I’m alive” status\n (A query command is similar to the HDLC RR frame)"),
    KavoColumn(17, "Query\nCmds\nRcvd", 2, al_Right, 4, false, 0, 412, 10, -1, 0, KavoShown::Raw, "Query Commands Received\n Number of commands Received to probe the\n system for “I’m alive” status\n (A query command is similar to the HDLC RR frame)"),
    KavoColumn(18, "Query\nResp\nSent", 2, al_Right, 4, false, 0, 422, 10, -1, 0, KavoShown::Raw, "Query Responses Sent\n Number of responses Sent to the query\n command that indicates that the remote\n system is up and running"),
    KavoColumn(19, "Query\nResp\nRcvd", 2, al_Right, 4, false, 0, 432, 10, -1, 0, KavoShown::Raw, "Query Responses Received\n Number of responses Received to the query\n command that indicates that the remote\n system is up and running"),
    KavoColumn(20, "Memory\nLow", 2, al_Right, 4, false, 0, 442, 10, -1, 0, KavoShown::Raw, "Memory Low\n Number of times a memory low indication was\n given to the Expand_over_IP line_handler\n process from QIO (An increasing number\n indicates that QIO resources are running low)"),
    KavoColumn(21, "InValid\nFrames", 2, al_Right, 4, false, 0, 452, 10, -1, 0, KavoShown::Raw, "InValid Frames\n Number of Invalid frames that were dropped"),
    KavoColumn(22, "InValid\nIP\nAddr", 2, al_Right, 4, false, 0, 462, 10, -1, 0, KavoShown::Raw, "InValid IP Addresses\n Number of frames received that was from\n an unexpected system (values in this\n counter usally indicate a problem\n with the configuration)"),
    KavoColumn(23, "Frames\nDropped", 2, al_Right, 4, false, 0, 472, 10, -1, 0, KavoShown::Raw, "Frames Dropped\n Number of Frames that have been dropped"),
    KavoColumn(24, "TX\nWindow\nAvail", 2, al_Right, 4, false, 0, 482, 10, -1, 0, KavoShown::Raw, "Transmission Windows Available\n Number of outstanding messages waiting for a reply"),
    KavoColumn(25, "Line\nQuality", 2, al_Right, 4, false, 0, 492, 5, -1, 0, KavoShown::Raw, "Line Quality\n Line_quality value computed every 500 frames\n with the following formula: \n 100 * (( TOTAL FRAMES - ERROR FRAMES )\n        / TOTAL FRAMES)\n Low line quality generally indicates\n a Layer 2 problem"),
  };
}
// The columns the CSM and NCSM line statistics share (their layouts agree
// up to the modem errors).
std::vector<KavoColumnRow> ELTCsmSharedColumns() {
  return {
    KavoColumn(0, "Line\nName", 1, al_Left, 1, false, 0, 252, 8, -1, 0, KavoShown::Raw, "Line Name"),
    KavoColumn(1, "Path\nName", 1, al_Left, 1, false, 0, 260, 8, -1, 0, KavoShown::Raw, "Path Name Line is under"),
    KavoColumn(2, "Stats\nLast Reset", 4, al_Left, 8, false, 0, 268, 20, -1, 0, KavoShown::DateTime20, "Time Stats last reset"),
    KavoColumn(3, "Stats\nLast Updated", 4, al_Left, 8, false, 0, 288, 20, -1, 0, KavoShown::DateTime20, "Time Stats last updated"),
    KavoColumn(4, "Pri\nCpu", 2, al_Right, 3, false, 0, 308, 2, -1, 0, KavoShown::Raw, "Primary CPU"),
    KavoColumn(5, "Pri\nPin", 2, al_Right, 3, false, 0, 310, 5, -1, 0, KavoShown::Raw, "Primary Pin"),
    KavoColumn(6, "Bak\nCpu", 2, al_Right, 3, false, 0, 315, 2, -1, 0, KavoShown::Raw, "Backup CPU"),
    KavoColumn(7, "Bak\nPin", 2, al_Right, 3, false, 0, 317, 5, -1, 0, KavoShown::Raw, "Backup Pin"),
    KavoColumn(8, "IFrames\nSent", 2, al_Right, 4, false, 0, 322, 10, -1, 0, KavoShown::Raw, "Information Frames Sent\n Total of the Information Frames (I_FRM) and Information Frame with Poll Bit (I_FRM(P))"),
    KavoColumn(9, "IFrames\nRecv", 2, al_Right, 4, false, 0, 332, 10, -1, 0, KavoShown::Raw, "Information Frames Received\n Total of the Information Frames (I_FRM) and Information Frame with Poll Bit (I_FRM(P))"),
    KavoColumn(10, "SFrames\nSent", 2, al_Right, 4, false, 0, 342, 10, -1, 0, KavoShown::Raw, "Supervisory Frames Sent\n Total number of supervisory frames of Receive Ready (RR), Receive Not Ready (RNR), Reject (REJ), and Selective Reject (SREJ)"),
    KavoColumn(11, "SFrames\nRecv", 2, al_Right, 4, false, 0, 352, 10, -1, 0, KavoShown::Raw, "Supervisory Frames Received\n Total number of supervisory frames of Receive Ready (RR), Receive Not Ready (RNR), Reject (REJ), and Selective Reject (SREJ)"),
    KavoColumn(12, "UFrames\nSent", 2, al_Right, 4, false, 0, 362, 10, -1, 0, KavoShown::Raw, "Unnumbered Frames Sent\n Total number of unnumbered (nonsequenced) frames of Set Asynchronous Balanced Mode (SABM), Disconnect (DISC), Unnumbered Acknowledgment (UA)"),
    KavoColumn(13, "UFrames\nRecv", 2, al_Right, 4, false, 0, 372, 10, -1, 0, KavoShown::Raw, "Unnumbered Frames Received\n Total number of unnumbered (nonsequenced) frames of Set Asynchronous Balanced Mode (SABM), Disconnect (DISC), Unnumbered Acknowledgment (UA)"),
    KavoColumn(14, "BCC\nErrs", 2, al_Right, 4, false, 0, 382, 10, -1, 0, KavoShown::Raw, "BCC Errors\n Number of invalid frames received since the THRESHOLD number of frames was last transmitted"),
    KavoColumn(15, "Alloc\nErrs", 2, al_Right, 4, false, 0, 392, 10, -1, 0, KavoShown::Raw, "Allocation Errors\n Number of times read buffer space for the driver could not be obtained in order to read a frame"),
    KavoColumn(16, "Line\nQual", 2, al_Right, 4, false, 0, 402, 5, -1, 0, KavoShown::Raw, "Line Quality\n Line_quality value computed every 500 frames\n with the following formula: \n 100 * (( TOTAL FRAMES - ERROR FRAMES )\n        / TOTAL FRAMES)\n Low line quality generally indicates\n a Layer 2 problem"),
    KavoColumn(17, "Frames\nTotal", 2, al_Right, 4, false, 0, 407, 10, -1, 0, KavoShown::Raw, "Frames Total\n Total number of frames that have been transmitted and received between the CAP and the CLIP since THRESHOLD number of frames was last transmitted"),
    KavoColumn(18, "Frame\nErrs", 2, al_Right, 4, false, 0, 417, 10, -1, 0, KavoShown::Raw, "Frame Errors\n Number of times the Layer 2 timer expired when the line was up and not idle, plus the number of frames received with BCC errors since the THRESHOLD number of frames was last transmitted"),
    KavoColumn(19, "L2\nI Frames\nSent", 2, al_Right, 4, false, 0, 427, 10, -1, 0, KavoShown::Raw, "Layer 2 Information Frames Sent\n through the IOP"),
    KavoColumn(20, "L2\nI Frames\nRecv", 2, al_Right, 4, false, 0, 437, 10, -1, 0, KavoShown::Raw, "Layer 2 Information Frames Received\n through the IOP"),
    KavoColumn(21, "L2\nI Frames\nSent P", 2, al_Right, 4, false, 0, 447, 10, -1, 0, KavoShown::Raw, "Layer 2 Information Frames Sent (Poll Bit)\n through the IOP"),
    KavoColumn(22, "L2\nI Frames\nRecv P", 2, al_Right, 4, false, 0, 457, 10, -1, 0, KavoShown::Raw, "Layer 2 Information Frames Received (Poll Bit)\n through the IOP"),
    KavoColumn(23, "L2\nRR Frames\nSent", 2, al_Right, 4, false, 0, 467, 10, -1, 0, KavoShown::Raw, "Layer 2 Receive_Ready Frames Sent\n through the IOP"),
    KavoColumn(24, "L2\nRR Frames\nRecv", 2, al_Right, 4, false, 0, 477, 10, -1, 0, KavoShown::Raw, "Layer 2 Receive_Ready Frames Received\n through the IOP"),
    KavoColumn(25, "L2\nRNR Frames\nSent", 2, al_Right, 4, false, 0, 487, 10, -1, 0, KavoShown::Raw, "Layer 2 Receive_Not_Ready Frames Sent\n through the IOP"),
    KavoColumn(26, "L2\nRNR Frames\nRecv", 2, al_Right, 4, false, 0, 497, 10, -1, 0, KavoShown::Raw, "Layer 2 Receive_Not_Ready Frames Received\n through the IOP"),
    KavoColumn(27, "L2\nREJ Frames\nSent", 2, al_Right, 4, false, 0, 507, 10, -1, 0, KavoShown::Raw, "Layer 2 Reject Frames Sent\n through the IOP"),
    KavoColumn(28, "L2\nREJ Frames\nRecv", 2, al_Right, 4, false, 0, 517, 10, -1, 0, KavoShown::Raw, "Layer 2 Reject Frames Received\n through the IOP"),
    KavoColumn(29, "L2\nSABM Frames\nSent", 2, al_Right, 4, false, 0, 527, 10, -1, 0, KavoShown::Raw, "Layer 2 Set_Asynchronous_Balanced_Mode Frames Sent\n through the IOP"),
    KavoColumn(30, "L2\nSABM Frames\nRecv", 2, al_Right, 4, false, 0, 537, 10, -1, 0, KavoShown::Raw, "Layer 2 Set_Asynchronous_Balanced_Mode Frames Received\n through the IOP"),
    KavoColumn(31, "L2\nDISC Frames\nSent", 2, al_Right, 4, false, 0, 547, 10, -1, 0, KavoShown::Raw, "Layer 2 Disconnect Frames Sent\n through the IOP"),
    KavoColumn(32, "L2\nDISC Frames\nRecv", 2, al_Right, 4, false, 0, 557, 10, -1, 0, KavoShown::Raw, "Layer 2 Disconnect Frames Received\n through the IOP"),
    KavoColumn(33, "L2\nCMDR Frames\nSent", 2, al_Right, 4, false, 0, 567, 10, -1, 0, KavoShown::Raw, "Layer 2 Command_Reject Frames Sent\n through the IOP"),
    KavoColumn(34, "L2\nCMDR Frames\nRecv", 2, al_Right, 4, false, 0, 577, 10, -1, 0, KavoShown::Raw, "Layer 2 Command_Reject Frames Received\n through the IOP"),
    KavoColumn(35, "L2\nUA Frames\nSent", 2, al_Right, 4, false, 0, 587, 10, -1, 0, KavoShown::Raw, "Layer 2 Unnumbered_Acknowledgment Frames Sent\n through the IOP"),
    KavoColumn(36, "L2\nUA Frames\nRecv", 2, al_Right, 4, false, 0, 597, 10, -1, 0, KavoShown::Raw, "Layer 2 Unnumbered_Acknowledgment Frames Received\n through the IOP"),
    KavoColumn(37, "L2\nDM Frames\nSent", 2, al_Right, 4, false, 0, 607, 10, -1, 0, KavoShown::Raw, "Layer 2 Disconnect_Mode Frames Sent\n through the IOP"),
    KavoColumn(38, "L2\nDM Frames\nRecv", 2, al_Right, 4, false, 0, 617, 10, -1, 0, KavoShown::Raw, "Layer 2 Disconnect_Mode Frames Received\n through the IOP"),
    KavoColumn(39, "L2\nSREJ Frames\nSent", 2, al_Right, 4, false, 0, 647, 10, -1, 0, KavoShown::Raw, "Layer 2 Selective_Reject Frames Sent\n through the IOP (Satellite_Connect only)"),
    KavoColumn(40, "L2\nSREJ Frames\nRecv", 2, al_Right, 4, false, 0, 657, 10, -1, 0, KavoShown::Raw, "Layer 2 Selective_Reject Frames Sent\n through the IOP (Satellite_Connect only)"),
    KavoColumn(41, "L2\nRecv\nOverrun", 2, al_Right, 4, false, 0, 627, 10, -1, 0, KavoShown::Raw, "Layer 2 Receive Overruns\n Number of frames received that were longer than the maximum frame size expected (This problem is caused by the loss of modem synchronization)"),
    KavoColumn(42, "L2\nModem\nErrs", 2, al_Right, 4, false, 0, 637, 10, -1, 0, KavoShown::Raw, "Layer 2 Modem Errors\n Number of times the Carrier Detect (CD) or Data Set Ready (DSR) signal was lost by the communications hardware device"),
  };
}
std::vector<KavoColumnRow> ELTCSMColumns() {
  std::vector<KavoColumnRow> c = ELTCsmSharedColumns();
  c.push_back(KavoColumn(43, "L2\nFCS\nErrs", 2, al_Right, 4, false, 0, 667, 10, -1, 0, KavoShown::Raw, "Layer 2 Frame_Check_Sum Errors\n Number of Frame Checksum (FCS) errors detected in frames received from the modem"));
  c.push_back(KavoColumn(44, "L2\nTimeout", 2, al_Right, 4, false, 0, 677, 10, -1, 0, KavoShown::Raw, "Layer 2 Timeouts\n Number of times a frame went unacknowledged for a user_specified amount of time (Layer 2 T1 timer)"));
  c.push_back(KavoColumn(45, "L2\nAddr\nErrs", 2, al_Right, 4, false, 0, 687, 10, -1, 0, KavoShown::Raw, "Layer 2 Address Errors\n Number of frames received with the wrong address field detected by the Layer 2 protocol running in the CLIP"));
  c.push_back(KavoColumn(46, "L2\nLen\nErrs", 2, al_Right, 4, false, 0, 697, 10, -1, 0, KavoShown::Raw, "Layer 2 Length Errors\n Number of U_frames and S_frames received that were longer than the expected frame size"));
  c.push_back(KavoColumn(47, "L2\nRecv\nAbort", 2, al_Right, 4, false, 0, 707, 10, -1, 0, KavoShown::Raw, "Layer 2 Receive Aborts\n Number of frames that ended in the abort sequence"));
  c.push_back(KavoColumn(48, "L2\nRecv\nBuff", 2, al_Right, 4, false, 0, 717, 10, -1, 0, KavoShown::Raw, "Layer 2 Receive_Buffers_Full\n Number of frames that arrived while all CLIP buffers were full and before the IOP could process them (the IOP disables READ until space is available)"));
  c.push_back(KavoColumn(49, "CTS", 3, al_Center, 6, false, 0, 727, 1, -1, 0, KavoShown::Raw, "Layer 2 CTS State\n Flag to indicate if Clear_To_Send (CTS) is active"));
  c.push_back(KavoColumn(50, "DCD", 3, al_Center, 6, false, 0, 728, 1, -1, 0, KavoShown::Raw, "Layer 2 DCD State\n Flag to indicate if Data_Carrier_Detect (DCD) is active"));
  c.push_back(KavoColumn(51, "DSR", 3, al_Center, 6, false, 0, 729, 1, -1, 0, KavoShown::Raw, "Layer 2 DSR State\n Flag to indicate if Data_Set_Ready (DSR) is active"));
  return c;
}
std::vector<KavoColumnRow> ELTNCSMColumns() {
  std::vector<KavoColumnRow> c = ELTCsmSharedColumns();
  c.push_back(KavoColumn(43, "L2\nDiscard", 2, al_Right, 4, false, 0, 668, 10, -1, 0, KavoShown::Raw, "Layer 2 Discards\n Number of Frames Discarded"));
  return c;
}
std::vector<KavoColumnRow> ELTNAMColumns() {
  return {
    KavoColumn(0, "Line\nName", 1, al_Left, 1, false, 0, 252, 8, -1, 0, KavoShown::Raw, "Line Name"),
    KavoColumn(1, "Path\nName", 1, al_Left, 1, false, 0, 260, 8, -1, 0, KavoShown::Raw, "Path Name Line is under"),
    KavoColumn(2, "Stats\nLast Reset", 4, al_Left, 8, false, 0, 268, 20, -1, 0, KavoShown::DateTime20, "Time Stats last reset"),
    KavoColumn(3, "Stats\nLast Updated", 4, al_Left, 8, false, 0, 288, 20, -1, 0, KavoShown::DateTime20, "Time Stats last updated"),
    KavoColumn(4, "Pri\nCpu", 2, al_Right, 3, false, 0, 308, 2, -1, 0, KavoShown::Raw, "Primary CPU"),
    KavoColumn(5, "Pri\nPin", 2, al_Right, 3, false, 0, 310, 5, -1, 0, KavoShown::Raw, "Primary Pin"),
    KavoColumn(6, "Bak\nCpu", 2, al_Right, 3, false, 0, 315, 2, -1, 0, KavoShown::Raw, "Backup CPU"),
    KavoColumn(7, "Bak\nPin", 2, al_Right, 3, false, 0, 317, 5, -1, 0, KavoShown::Raw, "Backup Pin"),
    KavoColumn(8, "Proc\nLookup\nErrs", 2, al_Right, 4, false, 0, 322, 10, -1, 0, KavoShown::Raw, "Proc Lookup Errors\n Number of process lookup failures\n to see the associate device"),
    KavoColumn(9, "InAct\nTimeout", 2, al_Right, 4, false, 0, 332, 10, -1, 0, KavoShown::Raw, "Inactivity Timeouts\n Number of timeouts due to inactivity\n (used for Expand_over_X25 and Expand_over_SNAX)"),
    KavoColumn(10, "Bind\nMsg\nSent", 2, al_Right, 4, false, 0, 342, 10, -1, 0, KavoShown::Raw, "Bind Messages Sent\n Line handler bind to an associate device\n (such as $ZZFOX, $ZZSCL, or $X25AM)"),
    KavoColumn(11, "Bind\nResp\nRecv", 2, al_Right, 4, false, 0, 352, 10, -1, 0, KavoShown::Raw, "Bind Responses Received\n Line handler bind to an associate device\n (such as $ZZFOX, $ZZSCL, or $X25AM)"),
    KavoColumn(12, "Bind\nMsg\nTimeout", 2, al_Right, 4, false, 0, 362, 10, -1, 0, KavoShown::Raw, "Bind Messages Timeout\n Line handler bind to an associate device\n (such as $ZZFOX, $ZZSCL, or $X25AM)"),
    KavoColumn(13, "Bind\nErr\nRecv", 2, al_Right, 4, false, 0, 372, 10, -1, 0, KavoShown::Raw, "Bind Errors Received\n Line handler bind to an associate device\n (such as $ZZFOX, $ZZSCL, or $X25AM)"),
    KavoColumn(14, "Bind\nLast\nError", 2, al_Right, 4, false, 0, 382, 10, -1, 0, KavoShown::Raw, "Bind Last Error\n Line handler bind to an associate device\n (such as $ZZFOX, $ZZSCL, or $X25AM)"),
    KavoColumn(15, "Aconn\nMsg\nSent", 2, al_Right, 4, false, 0, 416, 10, -1, 0, KavoShown::Raw, "Active Connect Messages Sent\n Connects while in Active Mode"),
    KavoColumn(16, "Aconn\nResp\nRecv", 2, al_Right, 4, false, 0, 426, 10, -1, 0, KavoShown::Raw, "Active Connect Responses Received\n Connects while in Active Mode"),
    KavoColumn(17, "Aconn\nMsg\nTimeout", 2, al_Right, 4, false, 0, 436, 10, -1, 0, KavoShown::Raw, "Active Connect Messages Timeout\n Connects while in Active Mode"),
    KavoColumn(18, "Aconn\nErr\nRecv", 2, al_Right, 4, false, 0, 446, 10, -1, 0, KavoShown::Raw, "Active Connect Errors Received\n Connects while in Active Mode"),
    KavoColumn(19, "Aconn\nLast\nError", 2, al_Right, 4, false, 0, 456, 10, -1, 0, KavoShown::Raw, "Active Connect Last Error\n Connects while in Active Mode"),
    KavoColumn(20, "Pconn\nMsg\nSent", 2, al_Right, 4, false, 0, 490, 10, -1, 0, KavoShown::Raw, "Passive Connect Messages Sent\n Connects while in Passive Mode"),
    KavoColumn(21, "Pconn\nResp\nRecv", 2, al_Right, 4, false, 0, 500, 10, -1, 0, KavoShown::Raw, "Passive Connect Responses Received\n Connects while in Passive Mode"),
    KavoColumn(22, "Pconn\nMsg\nTimeout", 2, al_Right, 4, false, 0, 510, 10, -1, 0, KavoShown::Raw, "Passive Connect Messages Timeout\n Connects while in Passive Mode"),
    KavoColumn(23, "Pconn\nErr\nRecv", 2, al_Right, 4, false, 0, 520, 10, -1, 0, KavoShown::Raw, "Passive Connect Errors Received\n Connects while in Passive Mode"),
    KavoColumn(24, "Pconn\nLast\nError", 2, al_Right, 4, false, 0, 530, 10, -1, 0, KavoShown::Raw, "Passive Connect Last Error\n Connects while in Passive Mode"),
    KavoColumn(25, "Query\nMsg\nSent", 2, al_Right, 4, false, 0, 564, 10, -1, 0, KavoShown::Raw, "Query Messages Sent\n Messages sent by the Expand line_handler\n process due to inactivity on the line\n (a probe simply tests that the line is operational)"),
    KavoColumn(26, "Query\nResp\nRecv", 2, al_Right, 4, false, 0, 574, 10, -1, 0, KavoShown::Raw, "Query Responses Received\n Messages sent by the Expand line_handler\n process due to inactivity on the line\n (a probe simply tests that the line is operational)"),
    KavoColumn(27, "Query\nMsg\nTimeout", 2, al_Right, 4, false, 0, 584, 10, -1, 0, KavoShown::Raw, "Query Messages Timeout\n Messages sent by the Expand line_handler\n process due to inactivity on the line\n (a probe simply tests that the line is operational)"),
    KavoColumn(28, "Query\nErr\nRecv", 2, al_Right, 4, false, 0, 594, 10, -1, 0, KavoShown::Raw, "Query Errors Received\n Messages sent by the Expand line_handler\n process due to inactivity on the line\n (a probe simply tests that the line is operational)"),
    KavoColumn(29, "Query\nLast\nError", 2, al_Right, 4, false, 0, 604, 10, -1, 0, KavoShown::Raw, "Query Last Error\n Messages sent by the Expand line_handler\n process due to inactivity on the line\n (a probe simply tests that the line is operational)"),
    KavoColumn(30, "Disc\nMsg\nSent", 2, al_Right, 4, false, 0, 638, 10, -1, 0, KavoShown::Raw, "Disconnect Messages Sent\n Disconnect packets from the network\n service provided by the network\n access method (NAM) process"),
    KavoColumn(31, "Disc\nResp\nRecv", 2, al_Right, 4, false, 0, 648, 10, -1, 0, KavoShown::Raw, "Disconnect Responses Received\n Disconnect packets from the network\n service provided by the network\n access method (NAM) process"),
    KavoColumn(32, "Disc\nMsg\nTimeout", 2, al_Right, 4, false, 0, 658, 10, -1, 0, KavoShown::Raw, "Disconnect Messages Timeout\n Disconnect packets from the network\n service provided by the network\n access method (NAM) process"),
    KavoColumn(33, "Disc\nErr\nRecv", 2, al_Right, 4, false, 0, 668, 10, -1, 0, KavoShown::Raw, "Disconnect Errors Received\n Disconnect packets from the network\n service provided by the network\n access method (NAM) process"),
    KavoColumn(34, "Disc\nLast\nError", 2, al_Right, 4, false, 0, 678, 10, -1, 0, KavoShown::Raw, "Disconnect Last Error\n Disconnect packets from the network\n service provided by the network\n access method (NAM) process"),
    KavoColumn(35, "UnBind\nMsg\nSent", 2, al_Right, 4, false, 0, 712, 10, -1, 0, KavoShown::Raw, "UnBind Messages Sent\n Line_handler unbinds from an\n associate device\n (such as $ZZFOX, $ZZSCL, or $X25AM)"),
    KavoColumn(36, "UnBind\nResp\nRecv", 2, al_Right, 4, false, 0, 722, 10, -1, 0, KavoShown::Raw, "UnBind Responses Received\n Line_handler unbinds from an\n associate device\n (such as $ZZFOX, $ZZSCL, or $X25AM)"),
    KavoColumn(37, "UnBind\nMsg\nTimeout", 2, al_Right, 4, false, 0, 732, 10, -1, 0, KavoShown::Raw, "UnBind Messages Timeout\n Line_handler unbinds from an\n associate device\n (such as $ZZFOX, $ZZSCL, or $X25AM)"),
    KavoColumn(38, "UnBind\nErr\nRecv", 2, al_Right, 4, false, 0, 742, 10, -1, 0, KavoShown::Raw, "UnBind Errors Received\n Line_handler unbinds from an\n associate device\n (such as $ZZFOX, $ZZSCL, or $X25AM)"),
    KavoColumn(39, "UnBind\nLast\nError", 2, al_Right, 4, false, 0, 752, 10, -1, 0, KavoShown::Raw, "UnBind Last Error\n Line_handler unbinds from an\n associate device\n (such as $ZZFOX, $ZZSCL, or $X25AM)"),
    KavoColumn(40, "Data\nMsg\nSent", 2, al_Right, 4, false, 0, 786, 10, -1, 0, KavoShown::Raw, "Data Messages Sent\n Data frames sent (Normal FOX and\n ServerNet traffic are not counted\n here because normal data traffic\n by_passes the line handler for\n these processes)"),
    KavoColumn(41, "Data\nResp\nRecv", 2, al_Right, 4, false, 0, 796, 10, -1, 0, KavoShown::Raw, "Data Responses Received\n Data frames sent (Normal FOX and\n ServerNet traffic are not counted\n here because normal data traffic\n by_passes the line handler for\n these processes)"),
    KavoColumn(42, "Data\nMsg\nTimeout", 2, al_Right, 4, false, 0, 806, 10, -1, 0, KavoShown::Raw, "Data Messages Timeout\n Data frames sent (Normal FOX and\n ServerNet traffic are not counted\n here because normal data traffic\n by_passes the line handler for\n these processes)"),
    KavoColumn(43, "Data\nErr\nRecv", 2, al_Right, 4, false, 0, 816, 10, -1, 0, KavoShown::Raw, "Data Errors Received\n Data frames sent (Normal FOX and\n ServerNet traffic are not counted\n here because normal data traffic\n by_passes the line handler for\n these processes)"),
    KavoColumn(44, "Data\nLast\nError", 2, al_Right, 4, false, 0, 826, 10, -1, 0, KavoShown::Raw, "Data Last Error\n Data frames sent (Normal FOX and\n ServerNet traffic are not counted\n here because normal data traffic\n by_passes the line handler for\n these processes)"),
    KavoColumn(45, "Notify\nMsg\nRecv", 2, al_Right, 4, false, 0, 860, 10, -1, 0, KavoShown::Raw, "Notify Messages Received\n Notification messages (NAM protocol).\n The Expand line handler does not\n originate the notification message,\n but needs to receive it. The associate\n device notifies the linehandler of any\n process changes on the remote system\n or the connection"),
    KavoColumn(46, "Notify\nResp\nSent", 2, al_Right, 4, false, 0, 870, 10, -1, 0, KavoShown::Raw, "Notify Responses Sent\n Notification messages (NAM protocol).\n The Expand line handler does not\n originate the notification message,\n but needs to receive it. The associate\n device notifies the linehandler of any\n process changes on the remote system\n or the connection"),
    KavoColumn(47, "Notify\nErr\nSent", 2, al_Right, 4, false, 0, 880, 10, -1, 0, KavoShown::Raw, "Notify Errors Sent\n Notification messages (NAM protocol).\n The Expand line handler does not\n originate the notification message,\n but needs to receive it. The associate\n device notifies the linehandler of any\n process changes on the remote system\n or the connection"),
    KavoColumn(48, "Notify\nLast\nError", 2, al_Right, 4, false, 0, 890, 10, -1, 0, KavoShown::Raw, "Notify Last Error\n Notification messages (NAM protocol).\n The Expand line handler does not\n originate the notification message,\n but needs to receive it. The associate\n device notifies the linehandler of any\n process changes on the remote system\n or the connection"),
    KavoColumn(49, "NData\nMsg\nRecv", 2, al_Right, 4, false, 0, 924, 10, -1, 0, KavoShown::Raw, "Notify Data Messages Received\n Data frames sent (Normal FOX and\n ServerNet traffic are not counted\n here because normal data traffic\n by_passes the line handler for\n these processes)"),
    KavoColumn(50, "NData\nResp\nSent", 2, al_Right, 4, false, 0, 934, 10, -1, 0, KavoShown::Raw, "Notify Data Responses Sent\n Data frames sent (Normal FOX and\n ServerNet traffic are not counted\n here because normal data traffic\n by_passes the line handler for\n these processes)"),
    KavoColumn(51, "NData\nErr\nSent", 2, al_Right, 4, false, 0, 944, 10, -1, 0, KavoShown::Raw, "Notify Data Errors Sent\n Data frames sent (Normal FOX and\n ServerNet traffic are not counted\n here because normal data traffic\n by_passes the line handler for\n these processes)"),
    KavoColumn(52, "NData\nLast\nError", 2, al_Right, 4, false, 0, 954, 10, -1, 0, KavoShown::Raw, "Notify Data Last Error\n Data frames sent (Normal FOX and\n ServerNet traffic are not counted\n here because normal data traffic\n by_passes the line handler for\n these processes)"),
  };
}
std::vector<KavoColumnRow> ELTATMColumns() {
  return {
    KavoColumn(0, "Line\nName", 1, al_Left, 1, false, 0, 252, 8, -1, 0, KavoShown::Raw, "Line Name"),
    KavoColumn(1, "Path\nName", 1, al_Left, 1, false, 0, 260, 8, -1, 0, KavoShown::Raw, "Path Name Line is under"),
    KavoColumn(2, "Stats\nLast Reset", 4, al_Left, 8, false, 0, 268, 20, -1, 0, KavoShown::DateTime20, "Time Stats last reset"),
    KavoColumn(3, "Stats\nLast Updated", 4, al_Left, 8, false, 0, 288, 20, -1, 0, KavoShown::DateTime20, "Time Stats last updated"),
    KavoColumn(4, "Pri\nCpu", 2, al_Right, 3, false, 0, 308, 2, -1, 0, KavoShown::Raw, "Primary CPU"),
    KavoColumn(5, "Pri\nPin", 2, al_Right, 3, false, 0, 310, 5, -1, 0, KavoShown::Raw, "Primary Pin"),
    KavoColumn(6, "Bak\nCpu", 2, al_Right, 3, false, 0, 315, 2, -1, 0, KavoShown::Raw, "Backup CPU"),
    KavoColumn(7, "Bak\nPin", 2, al_Right, 3, false, 0, 317, 5, -1, 0, KavoShown::Raw, "Backup Pin"),
    KavoColumn(8, "Connect\nCmds\nSent", 2, al_Right, 4, false, 0, 322, 10, -1, 0, KavoShown::Raw, "Connect Commands Sent\n Number of commands Sent to initiate a\n connect with a remote system\n (A connect command is similar to the HDLC SABM frame)"),
    KavoColumn(9, "Connect\nCmds\nRcvd", 2, al_Right, 4, false, 0, 332, 10, -1, 0, KavoShown::Raw, "Connect Commands Received\n Number of commands Received to initiate a\n connect with a remote system\n (A connect command is similar to the HDLC SABM frame)"),
    KavoColumn(10, "Connect\nResp\nSent", 2, al_Right, 4, false, 0, 342, 10, -1, 0, KavoShown::Raw, "Connect Responses Sent\n Number of responses Sent to the query\n command that indicates that the remote\n system is up and running"),
    KavoColumn(11, "Connect\nResp\nRcvd", 2, al_Right, 4, false, 0, 352, 10, -1, 0, KavoShown::Raw, "Connect Responses Received\n Number of responses Received to the query\n command that indicates that the remote\n system is up and running"),
    KavoColumn(12, "Data\nFrames\nSent", 2, al_Right, 4, false, 0, 362, 10, -1, 0, KavoShown::Raw, "Data Frames Sent\n Number of Data Frames Sent"),
    KavoColumn(13, "Data\nFrames\nRcvd", 2, al_Right, 4, false, 0, 372, 10, -1, 0, KavoShown::Raw, "Data Frames Received\n Number of Data Frames Received"),
    KavoColumn(14, "Data\nBytes\nSent", 2, al_Right, 4, false, 0, 382, 10, -1, 0, KavoShown::Raw, "Data Bytes Sent\n Number of Data Bytes Sent"),
    KavoColumn(15, "Data\nBytes\nRcvd", 2, al_Right, 4, false, 0, 392, 10, -1, 0, KavoShown::Raw, "Data Bytes Received\n Number of Data Bytes Received"),
    KavoColumn(16, "Query\nCmds\nSent", 2, al_Right, 4, false, 0, 402, 10, -1, 0, KavoShown::Raw, "Query Commands Sent\n Number of commands Sent to probe the system\n for “I’m alive” status\n (A query command is similar to the HDLC RR frame)"),
    KavoColumn(17, "Query\nCmds\nRcvd", 2, al_Right, 4, false, 0, 412, 10, -1, 0, KavoShown::Raw, "Query Commands Received\n Number of commands Received to probe the\n system for “I’m alive” status\n (A query command is similar to the HDLC RR frame)"),
    KavoColumn(18, "Query\nResp\nSent", 2, al_Right, 4, false, 0, 422, 10, -1, 0, KavoShown::Raw, "Query Responses Sent\n Number of responses Sent to the query\n command that indicates that the remote\n system is up and running"),
    KavoColumn(19, "Query\nResp\nRcvd", 2, al_Right, 4, false, 0, 432, 10, -1, 0, KavoShown::Raw, "Query Responses Received\n Number of responses Received to the query\n command that indicates that the remote\n system is up and running"),
    KavoColumn(20, "Memory\nLow", 2, al_Right, 4, false, 0, 442, 10, -1, 0, KavoShown::Raw, "Memory Low\n Number of times a memory low indication was\n given to the Expand_over_ATM line_handler\n process from QIO (An increasing number\n indicates that QIO resources are running low)"),
    KavoColumn(21, "InValid\nFrames", 2, al_Right, 4, false, 0, 452, 10, -1, 0, KavoShown::Raw, "InValid Frames\n Number of Invalid frames that were dropped"),
    KavoColumn(22, "InValid\nIP\nAddr", 2, al_Right, 4, false, 0, 462, 10, -1, 0, KavoShown::Raw, "InValid atm Addresses\n Number of frames received that was from\n an unexpected system (values in this\n counter usally indicate a problem\n with the configuration)"),
    KavoColumn(23, "Frames\nDropped", 2, al_Right, 4, false, 0, 472, 10, -1, 0, KavoShown::Raw, "Frames Dropped\n Number of Frames that have been dropped"),
    KavoColumn(24, "TX\nWindow\nAvail", 2, al_Right, 4, false, 0, 482, 10, -1, 0, KavoShown::Raw, "Transmission Windows Available\n Number of outstanding messages waiting for a reply"),
    KavoColumn(25, "Line\nQuality", 2, al_Right, 4, false, 0, 492, 5, -1, 0, KavoShown::Raw, "Line Quality\n Line_quality value computed every 500 frames\n with the following formula: \n 100 * (( TOTAL FRAMES - ERROR FRAMES )\n        / TOTAL FRAMES)\n Low line quality generally indicates\n a Layer 2 problem"),
  };
}
std::vector<KavoColumnRow> EPIColumns() {
  return {
    KavoColumn(0, "Path\nName", 1, al_Left, 1, false, 0, 252, 8, -1, 0, KavoShown::Raw, "Path Name"),
    KavoColumn(1, "Current\nSysNbr", 2, al_Center, 3, false, 0, 260, 10, -1, 0, KavoShown::Raw, "Current system number"),
    KavoColumn(2, "Next\nSysNbr", 2, al_Center, 3, false, 0, 271, 10, -1, 0, KavoShown::Raw, "Next system number"),
    KavoColumn(3, "C", 3, al_Center, 6, false, 0, 270, 1, -1, 0, KavoShown::Raw, "Data is Compressed before being transmitted on the path"),
    KavoColumn(4, "D", 3, al_Center, 6, false, 0, 413, 1, -1, 0, KavoShown::Raw, "Discard is present"),
    KavoColumn(5, "E", 3, al_Center, 6, false, 0, 419, 1, -1, 0, KavoShown::Raw, "Extended packets"),
    KavoColumn(6, "CC", 3, al_Center, 6, false, 0, 420, 1, -1, 0, KavoShown::Raw, "Congestion Control"),
    KavoColumn(7, "S", 3, al_Center, 6, false, 0, 471, 1, -1, 0, KavoShown::Raw, "SuperPath\n Path is configured to be a member of a multi_CPU path"),
    KavoColumn(8, "OOS\nSpace", 2, al_Right, 4, false, 0, 281, 10, -1, 0, KavoShown::Raw, "Number of words in the Out Of Sequence buffer"),
    KavoColumn(9, "OOS\nTimeout", 1, al_Right, 1, false, 0, 301, 11, -1, 0, KavoShown::Raw, "Out Of Sequence timeout"),
    KavoColumn(10, "Retries", 2, al_Right, 3, false, 0, 312, 5, -1, 0, KavoShown::Raw, "Number of retries before reporting an error"),
    KavoColumn(11, "Time\nFactor", 2, al_Right, 3, false, 0, 317, 10, -1, 0, KavoShown::Raw, "Configured or calculated time factor"),
    KavoColumn(12, "Timeout", 1, al_Right, 1, false, 0, 337, 11, -1, 0, KavoShown::Raw, "Amount of time before reporting an error"),
    KavoColumn(13, "Path\nType", 2, al_Right, 3, false, 0, 348, 5, -1, 0, KavoShown::Raw, "Path Type"),
    KavoColumn(14, "Path\nSType", 2, al_Right, 3, false, 0, 353, 5, -1, 0, KavoShown::Raw, "Path SubType"),
    KavoColumn(15, "Path Type and SubType\nDescription", 1, al_Left, 1, false, 0, 358, 40, -1, 0, KavoShown::Raw, "Path Type and SubType"),
    KavoColumn(16, "Max Pool\nArea", 2, al_Right, 4, false, 0, 398, 5, -1, 0, KavoShown::Raw, "Maximum pool area"),
    KavoColumn(17, "Pool\nPages", 2, al_Right, 4, false, 0, 403, 5, -1, 0, KavoShown::Raw, "Pool Pages"),
    KavoColumn(18, "Path\nBlockB", 2, al_Right, 4, false, 0, 408, 5, -1, 0, KavoShown::Raw, "Path block bytes"),
    KavoColumn(19, "L4 Send\nWindow", 2, al_Right, 4, false, 0, 414, 5, -1, 0, KavoShown::Raw, "Number of unacknowledged outstanding packets\n in any single transport connection"),
    KavoColumn(20, "Local Path\nBlock Bytes", 2, al_Right, 4, false, 0, 421, 5, -1, 0, KavoShown::Raw, "Multipacket Frame Parameter\n Currently configured local value"),
    KavoColumn(21, "Remote Path\nBlock Bytes", 2, al_Right, 4, false, 0, 426, 5, -1, 0, KavoShown::Raw, "Multipacket Frame Parameter\n Most recent value from remote path"),
    KavoColumn(22, "Negot. Path\nBlock Bytes", 2, al_Right, 4, false, 0, 431, 5, -1, 0, KavoShown::Raw, "Multipacket Frame Parameter\n Amount currently in use (agreed upon by both sides)"),
    KavoColumn(23, "Min Path\nBlock Bytes", 2, al_Right, 4, false, 0, 436, 5, -1, 0, KavoShown::Raw, "Multipacket Frame Parameter\n Minimum value available on this path"),
    KavoColumn(24, "Max Path\nBlock Bytes", 2, al_Right, 4, false, 0, 441, 5, -1, 0, KavoShown::Raw, "Multipacket Frame Parameter\n Maximum value available on this path"),
    KavoColumn(25, "Local Path\nPacket Bytes", 2, al_Right, 4, false, 0, 446, 5, -1, 0, KavoShown::Raw, "Variable Packet Parameter\n Currently configured local value"),
    KavoColumn(26, "Remote Path \nPacket Bytes", 2, al_Right, 4, false, 0, 451, 5, -1, 0, KavoShown::Raw, "Variable Packet Parameter\n Most recent value from remote path"),
    KavoColumn(27, "Negot. Path \nPacket Bytes", 2, al_Right, 4, false, 0, 456, 5, -1, 0, KavoShown::Raw, "Variable Packet Parameter\n Amount currently in use (agreed upon by both sides)"),
    KavoColumn(28, "Min Path\nPacket Bytes", 2, al_Right, 4, false, 0, 461, 5, -1, 0, KavoShown::Raw, "Variable Packet Parameter\n Minimum value available on this path"),
    KavoColumn(29, "Max Path\nPacket Bytes", 2, al_Right, 4, false, 0, 466, 5, -1, 0, KavoShown::Raw, "Variable Packet Parameter\n Maximum value available on this path"),
    KavoColumn(30, "FTF", 2, al_Right, 3, false, 0, 472, 5, -1, 0, KavoShown::Raw, "TimeFactor (FTF)"),
    KavoColumn(31, "Resp\nVers", 2, al_Right, 3, false, 0, 477, 5, -1, 0, KavoShown::Raw, "Response Version"),
    KavoColumn(32, "Path\nTimeFactor", 2, al_Right, 3, false, 0, 482, 5, -1, 0, KavoShown::Raw, "Path Time Factor (PTF)"),
  };
}
std::vector<KavoColumnRow> EPSColumns() {
  return {
    KavoColumn(0, "Path\nName", 1, al_Left, 1, false, 0, 252, 8, -1, 0, KavoShown::Raw, "Path Name"),
    KavoColumn(1, "Path\nState", 1, al_Center, 1, false, 0, 261, 30, -1, 0, KavoShown::Raw, "Path State"),
    KavoColumn(2, "State", 1, al_Center, 1, false, 0, 260, 1, -1, 0, KavoShown::Raw, "Path State Type"),
    KavoColumn(3, "Last\nError", 2, al_Right, 3, false, 0, 291, 5, -1, 0, KavoShown::Raw, "Last Error Number"),
    KavoColumn(4, "Clip", 2, al_Right, 3, false, 0, 296, 5, -1, 0, KavoShown::Raw, "Clip Number"),
    KavoColumn(5, "Total\nLines", 2, al_Right, 3, false, 0, 301, 5, -1, 0, KavoShown::Raw, "Number of Lines"),
    KavoColumn(6, "Pri\nCpu", 2, al_Right, 3, false, 0, 410, 2, -1, 0, KavoShown::Raw, "Path Primary CPU"),
    KavoColumn(7, "Pri\nPin", 2, al_Right, 3, false, 0, 412, 5, -1, 0, KavoShown::Raw, "Path Primary Pin"),
    KavoColumn(8, "Bak\nCpu", 2, al_Right, 3, false, 0, 417, 2, -1, 0, KavoShown::Raw, "Path Backup CPU"),
    KavoColumn(9, "Bak\nPin", 2, al_Right, 3, false, 0, 419, 5, -1, 0, KavoShown::Raw, "Path Backup Pin"),
    KavoColumn(10, "S", 3, al_Center, 6, false, 0, 472, 1, -1, 0, KavoShown::Raw, "Flag to indicate if the path is configured\n to be a member of a multi_CPU path"),
    KavoColumn(11, "T", 3, al_Center, 6, false, 0, 424, 1, -1, 0, KavoShown::Raw, "Trace Active"),
    KavoColumn(12, "Trace File", 1, al_Left, 1, false, 0, 425, 47, -1, 0, KavoShown::Raw, "Trace File"),
    KavoColumn(13, "LDEV1", 2, al_Right, 3, false, 0, 306, 5, -1, 0, KavoShown::Raw, "Logical Device Number 1\n (A Listing of the Physical Lines that make up the path)"),
    KavoColumn(14, "LDEV1\nName", 1, al_Left, 1, false, 0, 346, 8, -1, 0, KavoShown::Raw, "Name of Logical Device Number 1\n (A Listing of the Physical Lines that make up the path)"),
    KavoColumn(15, "LDEV2", 2, al_Right, 3, false, 0, 311, 5, -1, 0, KavoShown::Raw, "Logical Device Number 2\n (A Listing of the Physical Lines that make up the path)"),
    KavoColumn(16, "LDEV2\nName", 1, al_Left, 1, false, 0, 354, 8, -1, 0, KavoShown::Raw, "Name of Logical Device Number 2\n (A Listing of the Physical Lines that make up the path)"),
    KavoColumn(17, "LDEV3", 2, al_Right, 3, false, 0, 316, 5, -1, 0, KavoShown::Raw, "Logical Device Number 3\n (A Listing of the Physical Lines that make up the path)"),
    KavoColumn(18, "LDEV3\nName", 1, al_Left, 1, false, 0, 362, 8, -1, 0, KavoShown::Raw, "Name of Logical Device Number 3\n (A Listing of the Physical Lines that make up the path)"),
    KavoColumn(19, "LDEV4", 2, al_Right, 3, false, 0, 321, 5, -1, 0, KavoShown::Raw, "Logical Device Number 4\n (A Listing of the Physical Lines that make up the path)"),
    KavoColumn(20, "LDEV4\nName", 1, al_Left, 1, false, 0, 370, 8, -1, 0, KavoShown::Raw, "Name of Logical Device Number 4\n (A Listing of the Physical Lines that make up the path)"),
    KavoColumn(21, "LDEV5", 2, al_Right, 3, false, 0, 326, 5, -1, 0, KavoShown::Raw, "Logical Device Number 5\n (A Listing of the Physical Lines that make up the path)"),
    KavoColumn(22, "LDEV5\nName", 1, al_Left, 1, false, 0, 378, 8, -1, 0, KavoShown::Raw, "Name of Logical Device Number 5\n (A Listing of the Physical Lines that make up the path)"),
    KavoColumn(23, "LDEV6", 2, al_Right, 3, false, 0, 331, 5, -1, 0, KavoShown::Raw, "Logical Device Number 6\n (A Listing of the Physical Lines that make up the path)"),
    KavoColumn(24, "LDEV6\nName", 1, al_Left, 1, false, 0, 386, 8, -1, 0, KavoShown::Raw, "Name of Logical Device Number 6\n (A Listing of the Physical Lines that make up the path)"),
    KavoColumn(25, "LDEV7", 2, al_Right, 3, false, 0, 336, 5, -1, 0, KavoShown::Raw, "Logical Device Number 7\n (A Listing of the Physical Lines that make up the path)"),
    KavoColumn(26, "LDEV7\nName", 1, al_Left, 1, false, 0, 394, 8, -1, 0, KavoShown::Raw, "Name of Logical Device Number 7\n (A Listing of the Physical Lines that make up the path)"),
    KavoColumn(27, "LDEV8", 2, al_Right, 3, false, 0, 341, 5, -1, 0, KavoShown::Raw, "Logical Device Number 8\n (A Listing of the Physical Lines that make up the path)"),
    KavoColumn(28, "LDEV8\nName", 1, al_Left, 1, false, 0, 402, 8, -1, 0, KavoShown::Raw, "Name of Logical Device Number 8\n (A Listing of the Physical Lines that make up the path)"),
    KavoColumn(29, "RecKey", 1, al_Left, 1, false, 0, 242, 10, -1, 0, KavoShown::Raw, "Record Key"),
  };
}
std::vector<KavoColumnRow> EPTColumns() {
  return {
    KavoColumn(0, "Path\nName", 1, al_Left, 1, false, 0, 252, 8, -1, 0, KavoShown::Raw, "Path Name"),
    KavoColumn(1, "Stats\nLast Reset", 4, al_Left, 8, false, 0, 260, 20, -1, 0, KavoShown::DateTime20, "Time Stats last reset"),
    KavoColumn(2, "Stats\nLast Updated", 4, al_Left, 8, false, 0, 280, 20, -1, 0, KavoShown::DateTime20, "Time Stats last updated"),
    KavoColumn(3, "L4\nPackets\nSent", 2, al_Right, 4, false, 0, 300, 10, -1, 0, KavoShown::Raw, "L4 Packets Sent\n Total number of packets sent on this path"),
    KavoColumn(4, "L4\nPackets\nReceived", 2, al_Right, 4, false, 0, 310, 10, -1, 0, KavoShown::Raw, "L4 Packets Received\n Total number of packets received on this path"),
    KavoColumn(5, "L4\nForward\nSent", 2, al_Right, 4, false, 0, 320, 10, -1, 0, KavoShown::Raw, "L4 Forward Packets Sent\n Total number of forwarded packets that were received\n  at this node on other paths and sent on this path"),
    KavoColumn(6, "L4\nForward\nReceived", 2, al_Right, 4, false, 0, 330, 10, -1, 0, KavoShown::Raw, "L4 Forward Packets Received\n Total number of forwarded packets that were received\n  at this node on this path and sent on other paths"),
    KavoColumn(7, "L4 Link\nRequest\nSent", 2, al_Right, 4, false, 0, 340, 10, -1, 0, KavoShown::Raw, "L4 Link Request Sent\n Total number of link requests sent from\n  this node on this path"),
    KavoColumn(8, "L4 Link\nRequest\nReceived", 2, al_Right, 4, false, 0, 350, 10, -1, 0, KavoShown::Raw, "L4 Link Request Received\n Total number of link requests received\n  at this node on this path"),
    KavoColumn(9, "L4 CONN\nRequest\nSent", 2, al_Right, 4, false, 0, 360, 10, -1, 0, KavoShown::Raw, "L4 Connect Requests Sent\nTotal number of connect requests sent"),
    KavoColumn(10, "L4 CONN\nRequest\nReceived", 2, al_Right, 4, false, 0, 450, 10, -1, 0, KavoShown::Raw, "L4 Connect Requests Received\n Total number of Connect requests Received"),
    KavoColumn(11, "L4 TRACE\nRequest\nSent", 2, al_Right, 4, false, 0, 370, 10, -1, 0, KavoShown::Raw, "L4 TRACE Requests Sent\n Total number of TRACE requests sent"),
    KavoColumn(12, "L4 TRACE\nRequest\nReceived", 2, al_Right, 4, false, 0, 460, 10, -1, 0, KavoShown::Raw, "L4 TRACE Requests Received\n Total number of TRACE requests Received"),
    KavoColumn(13, "L4 NCP\nRequest\nSent", 2, al_Right, 4, false, 0, 380, 10, -1, 0, KavoShown::Raw, "L4 NCP Requests Sent\n Total number of NCP requests sent"),
    KavoColumn(14, "L4 NCP\nRequest\nReceived", 2, al_Right, 4, false, 0, 470, 10, -1, 0, KavoShown::Raw, "L4 NCP Requests Received\n Total number of NCP requests Received"),
    KavoColumn(15, "L4 LRQ\nRequest\nSent", 2, al_Right, 4, false, 0, 390, 10, -1, 0, KavoShown::Raw, "L4 LRQ Requests Sent\n Total number of LRQ requests sent"),
    KavoColumn(16, "L4 LRQ\nRequest\nReceived", 2, al_Right, 4, false, 0, 480, 10, -1, 0, KavoShown::Raw, "L4 LRQ Requests Received\n Total number of LRQ requests Received"),
    KavoColumn(17, "L4 LCMP\nRequest\nSent", 2, al_Right, 4, false, 0, 400, 10, -1, 0, KavoShown::Raw, "L4 LCMP Requests Sent\n Total number of LCMP requests sent"),
    KavoColumn(18, "L4 LCMP\nRequest\nReceived", 2, al_Right, 4, false, 0, 490, 10, -1, 0, KavoShown::Raw, "L4 LCMP Requests Received\n Total number of LCMP requests Received"),
    KavoColumn(19, "Path\nChanges\nSent", 2, al_Right, 4, false, 0, 700, 10, -1, 0, KavoShown::Raw, "Path Changes Sent\n Total number of path_change messages sent"),
    KavoColumn(20, "Path\nChanges\nReceived", 2, al_Right, 4, false, 0, 710, 10, -1, 0, KavoShown::Raw, "Path Changes Received\n Total number of path_change messages received"),
    KavoColumn(21, "L4 CANCEL\nRequest\nSent", 2, al_Right, 4, false, 0, 410, 10, -1, 0, KavoShown::Raw, "L4 CANCEL Requests Sent\n Total number of CANCEL requests sent"),
    KavoColumn(22, "L4 CANCEL\nRequest\nReceived", 2, al_Right, 4, false, 0, 500, 10, -1, 0, KavoShown::Raw, "L4 CANCEL Requests Received\n Total number of CANCEL requests Received"),
    KavoColumn(23, "L4 ACK\nRequest\nSent", 2, al_Right, 4, false, 0, 420, 10, -1, 0, KavoShown::Raw, "L4 ACK Requests Sent\n Total number of ACK requests sent"),
    KavoColumn(24, "L4 ACK\nRequest\nReceived", 2, al_Right, 4, false, 0, 510, 10, -1, 0, KavoShown::Raw, "L4 ACK Requests Received\n Total number of ACK requests Received"),
    KavoColumn(25, "L4 NAK\nRequest\nSent", 2, al_Right, 4, false, 0, 430, 10, -1, 0, KavoShown::Raw, "L4 NAK Requests Sent\n Total number of NAK requests sent"),
    KavoColumn(26, "L4 NAK\nRequest\nReceived", 2, al_Right, 4, false, 0, 520, 10, -1, 0, KavoShown::Raw, "L4 NAK Requests Received\n Total number of NAK requests Received"),
    KavoColumn(27, "L4 ENQ\nRequest\nSent", 2, al_Right, 4, false, 0, 440, 10, -1, 0, KavoShown::Raw, "L4 ENQ Requests Sent\n Total number of ENQ requests sent"),
    KavoColumn(28, "L4 ENQ\nRequest\nReceived", 2, al_Right, 4, false, 0, 530, 10, -1, 0, KavoShown::Raw, "L4 ENQ Requests Received\n Total number of ENQ requests Received"),
    KavoColumn(29, "L4 PING\nRequest\nSent", 2, al_Right, 4, false, 0, 964, 10, -1, 0, KavoShown::Raw, "L4 PING Requests Sent\n Number of Ping Requests sent"),
    KavoColumn(30, "L4 PING\nRequest\nReceived", 2, al_Right, 4, false, 0, 974, 10, -1, 0, KavoShown::Raw, "L4 PING Requests Received\n Number of Ping Requests received"),
    KavoColumn(31, "Pool\nin\nUse", 2, al_Right, 4, false, 0, 540, 10, -1, 0, KavoShown::Raw, "Pool In use\n Number of kilobytes of local pool currently being used"),
    KavoColumn(32, "Pool\nMax\nUsed", 2, al_Right, 4, false, 0, 550, 10, -1, 0, KavoShown::Raw, "Max Pool Used\n Maximum number of kilobytes of local pool that have been used"),
    KavoColumn(33, "Frames\n<=\n64", 2, al_Right, 4, false, 0, 560, 10, -1, 0, KavoShown::Raw, "Frames <= 64\n Number of messages sent and received by this node\n  over this path whose size is less than or equal to 64 bytes"),
    KavoColumn(34, "Frames\n<=\n128", 2, al_Right, 4, false, 0, 570, 10, -1, 0, KavoShown::Raw, "Frames <= 128\n Number of messages sent and received by this node\n  over this path whose size is less than or equal to 128 bytes"),
    KavoColumn(35, "Frames\n<=\n256", 2, al_Right, 4, false, 0, 580, 10, -1, 0, KavoShown::Raw, "\n Number of messages sent and received by this node\n  over this path whose size is less than or equal to 256 bytes"),
    KavoColumn(36, "Frames\n<=\n512", 2, al_Right, 4, false, 0, 590, 10, -1, 0, KavoShown::Raw, "\n Number of messages sent and received by this node\n  over this path whose size is less than or equal to 512 bytes"),
    KavoColumn(37, "Frames\n<=\n1024", 2, al_Right, 4, false, 0, 600, 10, -1, 0, KavoShown::Raw, "\n Number of messages sent and received by this node\n  over this path whose size is less than or equal to 1024 bytes"),
    KavoColumn(38, "Frames\n<=\n2048", 2, al_Right, 4, false, 0, 610, 10, -1, 0, KavoShown::Raw, "\n Number of messages sent and received by this node\n  over this path whose size is less than or equal to 2048 bytes"),
    KavoColumn(39, "Frames\n<=\n4096", 2, al_Right, 4, false, 0, 620, 10, -1, 0, KavoShown::Raw, "\n Number of messages sent and received by this node\n  over this path whose size is less than or equal to 4096 bytes"),
    KavoColumn(40, "Frames\n>\n4096", 2, al_Right, 4, false, 0, 630, 10, -1, 0, KavoShown::Raw, "\n Number of messages sent and received by this node\n  over this path whose size is greater than 4096 bytes"),
    KavoColumn(41, "Frames\n<=\n32K", 2, al_Right, 4, false, 0, 640, 10, -1, 0, KavoShown::Raw, "\n Number of messages sent and received by this node\n over this path whose size is less than or equal to 32K bytes"),
    KavoColumn(42, "Frames\n>\n32K", 2, al_Right, 4, false, 0, 650, 10, -1, 0, KavoShown::Raw, "\n Number of messages sent and received by this node\n  over this path whose size is greater than 32K bytes"),
    KavoColumn(43, "OOS\nPool\nIn Use", 2, al_Right, 4, false, 0, 660, 10, -1, 0, KavoShown::Raw, "OOS Pool In Use\n Number of words of out_of_sequence\n  buffer pool currently being used"),
    KavoColumn(44, "OOS\nPool\nMax Used", 2, al_Right, 4, false, 0, 670, 10, -1, 0, KavoShown::Raw, "OOS Pool Max Used\n Maximum number of words of out_of_sequence\n  buffer pool that have been used"),
    KavoColumn(45, "Pool\nMax\nUsed", 2, al_Right, 4, false, 0, 680, 10, -1, 0, KavoShown::Raw, "Pool Max Used\n Maximum number of kilobytes\n   of buffer pool that have been used"),
    KavoColumn(46, "OOS\nTimeout", 2, al_Right, 4, false, 0, 690, 10, -1, 0, KavoShown::Raw, "OOS Timeouts\n Total number of out_of_sequence timeouts"),
    KavoColumn(47, "Local\nPool\nPages", 2, al_Right, 4, false, 0, 720, 10, -1, 0, KavoShown::Raw, "Local Pool Pages\n Number of pages in the local pool"),
    KavoColumn(48, "Local\nPool\nFails", 2, al_Right, 4, false, 0, 730, 10, -1, 0, KavoShown::Raw, "Local Pool Failures\n number of local_pool allocation failures"),
    KavoColumn(49, "Known\nSystems", 2, al_Right, 4, false, 0, 740, 10, -1, 0, KavoShown::Raw, "Known Systems\n Number of known systems"),
    KavoColumn(50, "Path\nPri\nCPU", 2, al_Right, 3, false, 0, 750, 2, -1, 0, KavoShown::Raw, "Path Primary CPU\n Primary Path CPU"),
    KavoColumn(51, "Path\nPri\nPin", 2, al_Right, 3, false, 0, 752, 5, -1, 0, KavoShown::Raw, "Path Primary Pin\n Primary Path Pin"),
    KavoColumn(52, "Path\nBak\nCPU", 2, al_Right, 3, false, 0, 757, 2, -1, 0, KavoShown::Raw, "Path Backup CPU\n Backup Path CPU"),
    KavoColumn(53, "Path\nBak\nPin", 2, al_Right, 3, false, 0, 759, 5, -1, 0, KavoShown::Raw, "Path Backup Pin\n Backup Path Pin"),
    KavoColumn(54, "Packets\nDiscarded", 2, al_Right, 4, false, 0, 764, 10, -1, 0, KavoShown::Raw, "Packets Discarded\n Number of discarded Packets"),
    KavoColumn(55, "PBS\nPackets", 2, al_Right, 4, false, 0, 774, 10, -1, 0, KavoShown::Raw, "PBS Packets\n Average Packets in each block of data Sent if \n  PathBlockBytes is greter than zero"),
    KavoColumn(56, "PBS\nBytes", 2, al_Right, 4, false, 0, 784, 10, -1, 0, KavoShown::Raw, "PBS Bytes\n\n Average bytes in each block of data sent"),
    KavoColumn(57, "PBR\nPackets", 2, al_Right, 4, false, 0, 794, 10, -1, 0, KavoShown::Raw, "PBR Packets\n Average Packets in each block of data Received if \n  PathBlockBytes is greter than zero"),
    KavoColumn(58, "PBR\nBytes", 2, al_Right, 4, false, 0, 804, 10, -1, 0, KavoShown::Raw, "PBR Bytes\n Average bytes in each block of data received"),
    KavoColumn(59, "Xmit\nTimeouts", 2, al_Right, 4, false, 0, 814, 10, -1, 0, KavoShown::Raw, "Transmit Timeouts\n Number of Transmission Timeouts"),
    KavoColumn(60, "ReXmit\nTimeouts", 2, al_Right, 4, false, 0, 824, 10, -1, 0, KavoShown::Raw, "ReTransmit Timeouts\n Number of ReTransmission Timeouts"),
    KavoColumn(61, "ReXmit\nPackets", 2, al_Right, 4, false, 0, 834, 10, -1, 0, KavoShown::Raw, "ReTransmit Packets\n Number of ReTransmission Packets"),
    KavoColumn(62, "ReIDLE\nTimeouts", 2, al_Right, 4, false, 0, 844, 10, -1, 0, KavoShown::Raw, "ReIDLE Timeouts\n Number or ReIdle Timeouts"),
    KavoColumn(63, "CWND\nFine\nTurns", 2, al_Right, 4, false, 0, 854, 10, -1, 0, KavoShown::Raw, "CWND Fine Turns"),
    KavoColumn(64, "Current\nLinkReq\nMDS used", 2, al_Right, 4, false, 0, 864, 10, -1, 0, KavoShown::Raw, "Current Link Requests MDS used\n Current number of link request qio message descriptors\n  used (a message descriptor is an internal structure used for\n  for sending and receiving messages to and from qio)"),
    KavoColumn(65, "Max\nLinkReq\nMDS used", 2, al_Right, 4, false, 0, 874, 10, -1, 0, KavoShown::Raw, "Max Link Requests MDS used\n Maximum number of link request qio message descriptors\n  used (a message descriptor is an internal structure used for\n  for sending and receiving messages to and from qio)"),
    KavoColumn(66, "Current\nLinkDesc\nMDS used", 2, al_Right, 4, false, 0, 884, 10, -1, 0, KavoShown::Raw, "Current Link Descriptor MDS used\n Current number of link completion message qio message descriptors\n  used (a message descriptor is an internal structure used for\n  for sending and receiving messages to and from qio)"),
    KavoColumn(67, "Max\nLinkDesc\nMDS used", 2, al_Right, 4, false, 0, 894, 10, -1, 0, KavoShown::Raw, "Max Link Descriptor MDS used\n Maximum number of link completion message qio message descriptors\n  used (a message descriptor is an internal structure used for\n  for sending and receiving messages to and from qio)"),
    KavoColumn(68, "Current\nForward\nMDS used", 2, al_Right, 4, false, 0, 904, 10, -1, 0, KavoShown::Raw, "Current Forward MDS used\n Current number of packets forwarded qio message descriptors\n  used (a message descriptor is an internal structure used for\n  for sending and receiving messages to and from qio)"),
    KavoColumn(69, "Max\nForward\nMDS used", 2, al_Right, 4, false, 0, 914, 10, -1, 0, KavoShown::Raw, "Max Forward MDS used\n Maximum number of packets forwarded qio message descriptors\n  used (a message descriptor is an internal structure used for\n  for sending and receiving messages to and from qio)"),
    KavoColumn(70, "Current\nShared\nMem used", 2, al_Right, 4, false, 0, 924, 10, -1, 0, KavoShown::Raw, "Current Shared Memory Used\n Current number of Bytes of Shared Memory Used"),
    KavoColumn(71, "Max\nShared\nMem used", 2, al_Right, 4, false, 0, 934, 10, -1, 0, KavoShown::Raw, "Max Shared Memory Used\n Maximum number of Bytes of Shared Memory Used"),
    KavoColumn(72, "Shared\nMem Alloc\nFails", 2, al_Right, 4, false, 0, 944, 10, -1, 0, KavoShown::Raw, "Shared Memory Allocation Failures\n Number of Shared Memory Allocation Failures"),
    KavoColumn(73, "Shared\nMem Bytes\nAllowed", 2, al_Right, 4, false, 0, 954, 10, -1, 0, KavoShown::Raw, "Shared Memory Bytes Allowed\n Maximum number of Bytes of Shared Memory allowed"),
    KavoColumn(74, "Current\nExt Mem\nUsed", 2, al_Right, 4, false, 0, 984, 10, -1, 0, KavoShown::Raw, "Current Extended Memory Used\n Current amount of extended memory used in kbytes"),
    KavoColumn(75, "Max\nExt Mem\nUsed", 2, al_Right, 4, false, 0, 994, 10, -1, 0, KavoShown::Raw, "Max Extended Memory Used\n Maximum amount in kbytes of extended memory used since\n  the last statistics reset or line_handler process start"),
    KavoColumn(76, "Extended\nMemory\nFails", 2, al_Right, 4, false, 0, 1004, 10, -1, 0, KavoShown::Raw, "Extended Memory Failures\n Number of extended memory allocation failures since\n  the last statistics reset or line_handler process start"),
    KavoColumn(77, "Current\nQIO Mem\nUsed", 2, al_Right, 4, false, 0, 1014, 10, -1, 0, KavoShown::Raw, "Current QIO Memory used\n Current total number of kilobytes of qio memory\n  space, including overhead and control data, being use\n  to support messages over the path"),
    KavoColumn(78, "Max\nQIO Mem\nUsed", 2, al_Right, 4, false, 0, 1024, 10, -1, 0, KavoShown::Raw, "Max QIO Memory used\n Maximum total number of kilobytes of qio memory\n  space since the last statistics reset or\n  line_handler process start, including overhead and\n  control data, that was used at any one instant to\n  support messages over the specified path"),
    KavoColumn(79, "Current\nMDS Desc\nUsed", 2, al_Right, 4, false, 0, 1034, 10, -1, 0, KavoShown::Raw, "Current MDS Desciptors Used\n Current qio message descriptors used\n  (a message descriptor is an internal structure used for\n  sending and receiving messages to and from qio)"),
    KavoColumn(80, "Max\nMDS Desc\nUsed", 2, al_Right, 4, false, 0, 1044, 10, -1, 0, KavoShown::Raw, "Max MDS Desciptors Used\n Maximum qio message descriptors used since the\n  last statistics reset or line_handler process start\n  (a message descriptor is an internal structure used for\n  sending and receiving messages to and from qio)"),
    KavoColumn(81, "Current\nOOS Mem\nUsed", 2, al_Right, 4, false, 0, 1054, 10, -1, 0, KavoShown::Raw, "Current OOS Memory Used\n Current amount of out_of_sequence buffer\n  pool being used in k bytes"),
    KavoColumn(82, "Max\nOOS Mem\nUsed", 2, al_Right, 4, false, 0, 1064, 10, -1, 0, KavoShown::Raw, "Max OOS Memory Used\n  Maximum amount of out_of_sequence buffer\n  pool being used in k bytes"),
    KavoColumn(83, "L4 LCMP\nMisMatch", 2, al_Right, 4, false, 0, 1074, 10, -1, 0, KavoShown::Raw, "L4 LCMP MisMatches\n Number of incoming message completions discarded\n  because they could not be matched with a message link request"),
    KavoColumn(84, "L3\nBad\nMisc", 2, al_Right, 4, false, 0, 1084, 10, -1, 0, KavoShown::Raw, "L3 Bad Misc.\n Number of packets received that were discarded for\n  other reasons than bad source pin, bad dest pin,\n  bad checksum, looping, or out of sequence"),
    KavoColumn(85, "L3\nBad\nDestPin", 2, al_Right, 4, false, 0, 1094, 10, -1, 0, KavoShown::Raw, "L3 Bad Destination Pin\n Number of incoming packets discarded because they\n  contained an invalid destination id"),
    KavoColumn(86, "L3\nBad\nSrcPin", 2, al_Right, 4, false, 0, 1104, 10, -1, 0, KavoShown::Raw, "L3 Bad Source Pin\n Number of incoming packets discarded because they\n  contained an invalid source id"),
    KavoColumn(87, "L3\nBad\nChecksum", 2, al_Right, 4, false, 0, 1114, 10, -1, 0, KavoShown::Raw, "L3 Bad Checksum\n Number of incoming packets discarded because they\n  contained an invalid checksum value"),
    KavoColumn(88, "L3\nBad\nLooping", 2, al_Right, 4, false, 0, 1124, 10, -1, 0, KavoShown::Raw, "L3 Bad Looping\n Number of incoming packets discarded because they\n  contained the same source id as the receiver (this can\n  happen if the underlying transport medium is looping\n  back packets or if there is a system with a duplicate\n  node number in the network)"),
    KavoColumn(89, "L3\nBad\nSize", 2, al_Right, 4, false, 0, 1134, 10, -1, 0, KavoShown::Raw, "L3 Bad Size\n Number of incoming packets discarded because they\n  contained either less or more data than expected when\n  the packet was read into the local buffers"),
    KavoColumn(90, "L3\nNo\nPassThru", 2, al_Right, 4, false, 0, 1144, 10, -1, 0, KavoShown::Raw, "L3 No Passthru"),
    KavoColumn(91, "Current\nL3\nXFER", 2, al_Right, 4, false, 0, 1154, 10, -1, 0, KavoShown::Raw, "Current L3 Transfer\n Current number of level 3 packets queued for transfer"),
    KavoColumn(92, "Max\nL3\nXFER", 2, al_Right, 4, false, 0, 1164, 10, -1, 0, KavoShown::Raw, "Max L3 Transfer\n Maximum number of level 3 packets queued for transfer"),
    KavoColumn(93, "Current\nL3\nActive", 2, al_Right, 4, false, 0, 1174, 10, -1, 0, KavoShown::Raw, "Current L3 Active\n Current number of level 3 requests awaiting an ldone\n  reply from the remote"),
    KavoColumn(94, "Max\nL3\nActive", 2, al_Right, 4, false, 0, 1184, 10, -1, 0, KavoShown::Raw, "Max L3 Active\n Maximum number of level 3 requests awaiting an ldone\n  reply from the remote"),
    KavoColumn(95, "Current\nSecurity\nPending", 2, al_Right, 4, false, 0, 1194, 10, -1, 0, KavoShown::Raw, "Current Security Pending\n Current number of secure requests queued for security checking"),
    KavoColumn(96, "Max\nSecurity\nPending", 2, al_Right, 4, false, 0, 1204, 10, -1, 0, KavoShown::Raw, "Max Security Pending\n Maximum number of secure requests queued for security checking"),
    KavoColumn(97, "Current\nL4 Mem\nPending", 2, al_Right, 4, false, 0, 1214, 10, -1, 0, KavoShown::Raw, "Current L4 Memory Pending\n Current number of level 4 requests awaiting shared memory"),
    KavoColumn(98, "Max\nL4 Mem\nPending", 2, al_Right, 4, false, 0, 1224, 10, -1, 0, KavoShown::Raw, "Max L4 Memory Pending\n Maximum number of level 4 requests awaiting shared memory"),
    KavoColumn(99, "Current\nL5 Mem\nPending", 2, al_Right, 4, false, 0, 1234, 10, -1, 0, KavoShown::Raw, "Current L5 Memory Pending\n Current number of level 5 requests awaiting\n  extended or shared memory"),
    KavoColumn(100, "Max\nL5 Mem\nPending", 2, al_Right, 4, false, 0, 1244, 10, -1, 0, KavoShown::Raw, "Max L5 Memory Pending\n Maximum number of level 5 requests awaiting\n  extended or shared memory"),
  };
}
// clang-format on

QString Merged(const QStringList& t, int n) { return n - 1 < t.size() ? t[n - 1] : QString(); }

std::vector<KavoKindRow> Build() {
  std::vector<KavoKindRow> r;
  // ---- connection kinds
  {
    KavoKindRow k = Base("EDS", "EDS_KavoGrid", 59, "Expand_dxTabSheet_Systems", 350, 730, 7, 3, "Expand Systems",
                         L340::LENGTH, 340);
    k.Columns = EDSColumns();
    Hide(k, {6});
    k.Hook = [](TFrKavoGrid* f, int row, const QByteArray& rec) {
      TKavoGrid* g = f->Grid;
      const KavoExpandProbe p = ProbeOf(340);
      const QString id = p.Net.trimmed() + "_" + Text(rec, 242, 10).trimmed();
      g->IdRowSet(row, id);
      g->SetCellSetOne(0, row, p.Net);
      const bool acc = rec.size() > 309 && rec[309] == 'T';
      g->SetCellSetOne(3, row, acc ? "YES" : "NO");
      SetColor(g, 3, row, acc ? clWindowText : clRed);
      bool ok = false;
      const int nbr = Text(rec, 252, 10).trimmed().toInt(&ok);
      const QString section = "ExpSys-" + QString::number(ok ? nbr : -1) + "-" + p.Net;
      const bool hidden = KavoExpandHiddenSource() && KavoExpandHiddenSource()(section);
      g->SetCellSetOne(5, row, hidden ? "YES" : "NO");
      g->SetCellSetOne(6, row, id);
    };
    r.push_back(std::move(k));
  }
  {
    KavoKindRow k = Base("EDP", "EDP_KavoGrid", 59, "EXPAND_dxTabSheet_PathStates", 350, 730, 14, 2, "Expand Paths", 0, 0);
    k.Columns = EDPColumns();
    Hide(k, {10, 11, 12, 13});
    k.Hook = [](TFrKavoGrid* f, int row, const QByteArray& rec) {
      TKavoGrid* g = f->Grid;
      const QStringList t = KavoExpandMergedTexts(rec);
      g->IdRowSet(row, Merged(t, 2));
      const int from[] = {3, 5, 4, 6, 0, 7, 10, 12, 13, 14, 8, 9, 11, 2};
      for (int c = 0; c < 14; ++c) g->SetCellSetOne(c, row, from[c] ? Merged(t, from[c]) : QString());
    };
    r.push_back(std::move(k));
  }
  {
    KavoKindRow k = Base("EDP2", "EDP2_KavoGrid", 59, "EXPAND_dxTabSheet_PathStates", 0, 0, 11, 4, "Expand Paths",
                         L341::LENGTH, 341);
    k.DisplayCounts = k.DisplayTools = k.AllowResizeGrid = false;
    k.Columns = EDP2Columns();
    k.Hook = [](TFrKavoGrid* f, int row, const QByteArray& rec) {
      TKavoGrid* g = f->Grid;
      const KavoExpandProbe p = ProbeOf(341);
      const QString id = p.Net.trimmed() + "_" + QString::number(p.SysNbr) + "_" + Text(rec, 242, 10);
      g->IdRowSet(row, id);
      g->SetCellSetOne(0, row, id);
      g->SetCellSetOne(1, row, p.Net);
      g->SetCellSetOne(2, row, p.SysName);
      g->SetCellSetOne(4, row, QString::number(p.SysNbr));
    };
    k.AfterInit = [](TFrKavoGrid* f) { f->hide(); };
    r.push_back(std::move(k));
  }
  {
    KavoKindRow k = Base("EDL", "EDL_KavoGrid", 59, "EXPAND_dxTabSheet_LineStates", 350, 730, 8, 2, "Expand Lines", 0, 0);
    k.Columns = EDLColumns();
    Hide(k, {6, 7});
    k.Hook = [](TFrKavoGrid* f, int row, const QByteArray& rec) {
      TKavoGrid* g = f->Grid;
      const QStringList t = KavoExpandMergedTexts(rec);
      g->IdRowSet(row, Merged(t, 2));
      const int from[] = {3, 6, 4, 5, 8, 7, 9, 2};
      for (int c = 0; c < 8; ++c) g->SetCellSetOne(c, row, Merged(t, from[c]));
    };
    r.push_back(std::move(k));
  }
  {
    KavoKindRow k = Base("EDL2", "EDL2_KavoGrid", 59, "EXPAND_dxTabSheet_LineStates", 0, 0, 8, 3, "Expand Lines",
                         L348::LENGTH, 348);
    k.DisplayCounts = k.DisplayTools = k.AllowResizeGrid = false;
    k.Columns = EDL2Columns();
    k.Hook = [](TFrKavoGrid* f, int row, const QByteArray& rec) {
      TKavoGrid* g = f->Grid;
      const KavoExpandProbe p = ProbeOf(348);
      const QString id = p.Net.trimmed() + "_" + QString::number(p.SysNbr) + "_" + Text(rec, 242, 10);
      g->IdRowSet(row, id);
      g->SetCellSetOne(0, row, id);
      g->SetCellSetOne(1, row, p.Net.trimmed());
      g->SetCellSetOne(2, row, p.SysName.trimmed());
      g->SetCellSetOne(7, row, QString::number(p.SysNbr));
    };
    k.AfterInit = [](TFrKavoGrid* f) { f->hide(); };
    r.push_back(std::move(k));
  }
  {
    KavoKindRow k = Base("EDMC", "EDMC_KavoGrid", 59, "EXPAND_dxTabSheet_LineStats", 350, 730, 11, 3, "Expand Paths",
                         L361::LENGTH, 361);
    k.Columns = EDMCColumns();
    Hide(k, {0});
    k.Hook = [](TFrKavoGrid* f, int row, const QByteArray& rec) {
      TKavoGrid* g = f->Grid;
      const KavoExpandProbe p = ProbeOf(361);
      const QString id = p.Net.trimmed() + "_" + QString::number(p.SysNbr) + "_" + Text(rec, 242, 10);
      g->IdRowSet(row, id);
      g->SetCellSetOne(0, row, id);
      g->SetCellSetOne(1, row, p.Net);
      g->SetCellSetOne(4, row, QString::number(p.SysNbr));
      // The destination: the first EDP row of this network, origin and path.
      QString dest = "-1";
      TFrKavoGrid* edp = KavoExpandFrameSource() ? KavoExpandFrameSource()("EDP") : nullptr;
      if (edp) {
        TKavoGrid* e = edp->Grid;
        const QString path = Text(rec, 260, 8).trimmed();
        for (int i = e->FixedRows(); i < e->RowCount(); ++i)
          if (e->Cells(0, i).trimmed() == p.Net.trimmed() && e->Cells(3, i).trimmed() == QString::number(p.SysNbr) &&
              e->Cells(1, i).trimmed() == path) {
            dest = e->Cells(5, i).trimmed();
            break;
          }
      }
      g->SetCellSetOne(6, row, dest);
    };
    r.push_back(std::move(k));
  }
  // ---- path kinds
  struct P {
    const char* code;
    const char* sheet;
    int page;
    const char* title;
    int cols, size, reply;
    std::vector<KavoColumnRow> (*columns)();
  };
  const P paths[] = {
      {"EPI", "ExpandPath_TabSheet_Info", 62, "Expand Path Info", 33, L342::LENGTH, 342, EPIColumns},
      {"EPS", "ExpandPath_TabSheet_Status", 63, "Expand Path Status", 30, L343::LENGTH, 343, EPSColumns},
      {"EPT", "ExpandPath_TabSheet_Stats", 64, "Expand Path Stats", 101, L344::LENGTH, 344, EPTColumns},
  };
  for (const P& p : paths) {
    KavoKindRow k = Base(p.code, "", p.page, p.sheet, 318, 757, p.cols, 1, p.title, p.size, p.reply);
    k.Columns = p.columns();
    k.Hook = ItemId;
    r.push_back(std::move(k));
  }
  r[size_t(r.size() - 3)].Frames = "EPI_KavoGrid";
  r[size_t(r.size() - 1)].Frames = "EPT_KavoGrid";
  {
    KavoKindRow& eps = r[size_t(r.size() - 2)];
    eps.Frames = "EPS_KavoGrid";
    Hide(eps, {2, 29});
    eps.Hook = [](TFrKavoGrid* f, int row, const QByteArray& rec) {
      ItemId(f, row, rec);
      SetColor(f->Grid, 1, row, rec.size() > 260 && rec[260] == '3' ? clWindowText : clRed);
    };
  }
  // ---- line kinds
  struct Ln {
    const char* code;
    const char* frame;
    const char* sheet;
    int page;
    const char* title;
    int cols, size, reply;
    std::vector<KavoColumnRow> (*columns)();
  };
  const Ln lines[] = {
      {"ELI_TCP", "ELI_KavoGrid_TCP", "ExpandLine_dxTabSheet_ELI_TCP", 66, "Expand Line Info(TCP/IP)", 39, 1268, 351,
       ELITCPColumns},
      {"ELI_CSM", "ELI_KavoGrid_CSM", "ExpandLine_dxTabSheet_ELI_CSM", 66, "Expand Line Info(CSM)", 41, 740, 352,
       ELICSMColumns},
      {"ELI_NAM", "ELI_KavoGrid_NAM", "ExpandLine_dxTabSheet_ELI_NAM", 66, "Expand Line Info(NAM)", 31, 660, 353,
       ELINAMColumns},
      {"ELI_ATM", "ELI_KavoGrid_ATM", "ExpandLine_dxTabSheet_ELI_ATM", 66, "Expand Line Info(ATM)", 36, 704, 354,
       ELIATMColumns},
      {"ELS", "ELS_KavoGrid", "ExpandLine_TabSheet_Status", 67, "Expand Line Status", 52, 802, 347, ELSColumns},
      {"ELT_TCP", "ELT_KavoGrid_TCP", "ExpandLine_dxTabSheet_ELT_TCP", 68, "Expand Line Stats(TCP/IP)", 26, 542, 357,
       ELTTCPColumns},
      {"ELT_CSM", "ELT_KavoGrid_CSM", "ExpandLine_dxTabSheet_ELT_CSM", 68, "Expand Line Stats(CSM)", 52, 774, 358,
       ELTCSMColumns},
      {"ELT_NCSM", "ELT_KavoGrid_NCSM", "ExpandLine_dxTabSheet_ELT_NCSM", 68, "Expand Line Stats(NCSM)", 44, 722, 362,
       ELTNCSMColumns},
      {"ELT_NAM", "ELT_KavoGrid_NAM", "ExpandLine_dxTabSheet_ELT_NAM", 68, "Expand Line Stats(NAM)", 53, 1032, 360,
       ELTNAMColumns},
      {"ELT_ATM", "ELT_KavoGrid_ATM", "ExpandLine_dxTabSheet_ELT_ATM", 68, "Expand Line Stats(ATM)", 26, 542, 359,
       ELTATMColumns},
  };
  for (const Ln& l : lines) {
    KavoKindRow k = Base(l.code, l.frame, l.page, l.sheet, 325, 730, l.cols, 1, l.title, l.size, l.reply);
    k.Columns = l.columns();
    k.Hook = ItemId;
    if (QString(l.code) == "ELS") {
      Hide(k, {1, 3, 51});
      k.Hook = [](TFrKavoGrid* f, int row, const QByteArray& rec) {
        TKavoGrid* g = f->Grid;
        ItemId(f, row, rec);
        // The detail texts end at their first zero byte.
        for (auto [col, off] : {std::pair{46, 598}, std::pair{47, 678}}) {
          QByteArray t = rec.mid(off, 80);
          if (const qsizetype z = t.indexOf('\0'); z >= 0) t.truncate(z);
          g->SetCellSetOne(col, row, " " + QString::fromLatin1(t));
        }
        SetColor(g, 2, row, rec.size() > 260 && rec[260] == '3' ? clWindowText : clRed);
        const char d = rec.size() > 453 ? rec[453] : ' ';
        SetColor(g, 4, row, d == '7' || d == 'e' ? clWindowText : clRed);
      };
    }
    r.push_back(std::move(k));
  }
  return r;
}

}  // namespace

std::vector<KavoKindRow> KavoExpandKindRows() { return Build(); }

const QStringList& KavoExpandKindOrder() {
  static const QStringList order = {"EDS",     "EDP",     "EDP2",    "EDL",      "EDL2",    "EDMC",   "EPI",
                                    "EPS",     "EPT",     "ELI_TCP", "ELI_CSM",  "ELI_NAM", "ELI_ATM", "ELS",
                                    "ELT_TCP", "ELT_CSM", "ELT_NCSM", "ELT_NAM", "ELT_ATM"};
  return order;
}
