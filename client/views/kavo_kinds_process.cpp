// The process kinds: All Processes (AP, the 217 status of every process)
// and Process Entity (PE, the Measure PROCESS counters of 325), both kept in
// the row dataset. The process detail kinds reuse the disk, file and SQL
// statement kinds (kavo_kinds_files.cpp).
#include <QStringList>

#include "client/grid/kavo_frame.h"
#include "client/net/kavo_lib.h"
#include "client/net/kavo_util.h"
#include "client/views/kavo_kinds.h"
#include "server/wire/layouts/wire_layouts.h"

namespace {

constexpr auto* C = &KavoColumn;

// A text field that ends early at a NUL character.
QString Part(const QByteArray& rec, int off, int w) {
  QByteArray f = rec.mid(off, w);
  if (const qsizetype nul = f.indexOf('\0'); nul >= 0) f.truncate(nul);
  return QString::fromLatin1(f);
}

QString CpuPin(const QByteArray& rec, int cpu, int pin) { return (Part(rec, cpu, 2) + "," + Part(rec, pin, 5)).trimmed(); }

QString TrimmedCpuPin(const QByteArray& rec, int cpu, int pin) {
  return Part(rec, cpu, 2).trimmed() + "," + Part(rec, pin, 5).trimmed();
}

std::vector<KavoColumnRow> ApColumns() {
  std::vector<KavoColumnRow> c = {
      C(0, "CPU,PIN", 1, al_Left, 5, false, 8, 410, 2, -1, 0, KavoShown::Computed, "CPU,PIN of Process"),
      C(1, "Process", 1, al_Left, 1, false, 17, 2264, 17, -1, 0, KavoShown::Raw, "Process Name\n The name will be orange if any error occured\n  obtaining the information (i.e. a Device Info Failure)"),
      C(2, "LH", 1, al_Center, 1, false, 1, 412, 5, -1, 0, KavoShown::Raw, "Low Pin or High Pin process"),
      C(3, "B", 3, al_Center, 6, false, 1, 442, 1, -1, 0, KavoShown::Raw, "Backup process"),
      C(4, "IPri", 2, al_Right, 3, false, 5, 432, 5, -1, 0, KavoShown::Raw, "Processes initial priority\n YELLOW if Disk altered by system\n RED if Process altered by system"),
      C(5, "CPri", 2, al_Right, 3, false, 5, 427, 5, -1, 0, KavoShown::Raw, "Processes current priority\n YELLOW if Disk altered by system\n RED if Process altered by system"),
      C(6, "PT", 1, al_Center, 1, false, 1, 866, 1, -1, 0, KavoShown::Raw, "Process Type\n G = Guardian\n O = OSS\n ? = unknown"),
      C(7, "QLen", 2, al_Right, 3, false, 5, 1097, 5, -1, 0, KavoShown::Raw, "$Receive Queue Length"),
      C(8, "P", 3, al_Center, 6, false, 1, 437, 1, -1, 0, KavoShown::Raw, "Process is Privileged"),
      C(9, "F", 3, al_Center, 6, false, 1, 439, 1, -1, 0, KavoShown::Raw, "Process is PageFaulting"),
      C(10, "R", 3, al_Center, 6, false, 1, 438, 1, -1, 0, KavoShown::Raw, "Process is on Ready list"),
      C(11, "I", 3, al_Center, 6, false, 1, 440, 1, -1, 0, KavoShown::Raw, "Process is in Inspect"),
      C(12, "FL", 3, al_Center, 6, false, 1, 774, 1, -1, 0, KavoShown::Raw, "Process forced Low"),
      C(13, "O", 3, al_Center, 6, false, 1, 775, 1, -1, 0, KavoShown::Raw, "Process logged On"),
      C(14, "S", 3, al_Center, 6, false, 1, 448, 1, -1, 0, KavoShown::Raw, "Safeguard Authenticated logon"),
      C(15, "L", 3, al_Center, 6, false, 1, 443, 1, -1, 0, KavoShown::Raw, "Process Licensed"),
      C(16, "D", 3, al_Center, 6, false, 1, 444, 1, -1, 0, KavoShown::Raw, "Defines Enabled"),
      C(17, "C", 3, al_Center, 6, false, 1, 445, 1, -1, 0, KavoShown::Raw, "Remote Creator"),
      C(18, "?", 3, al_Center, 6, false, 1, 446, 1, -1, 0, KavoShown::Raw, "Qualifier Info Available"),
      C(19, "N", 3, al_Center, 6, false, 1, 447, 1, -1, 0, KavoShown::Raw, "Native Mode"),
      C(20, "SP", 3, al_Center, 6, false, 1, 449, 1, -1, 0, KavoShown::Raw, "System Process"),
      C(21, "T", 3, al_Center, 6, false, 1, 450, 1, -1, 0, KavoShown::Raw, "Temporary System Process"),
      C(22, "M", 3, al_Center, 6, false, 1, 451, 1, -1, 0, KavoShown::Raw, "Not accepting Messages"),
      C(23, "@", 3, al_Center, 6, false, 1, 2240, 1, -1, 0, KavoShown::Raw, "System Code Break Point(@)\n Process in a memory access breakpoint in system code"),
      C(24, "*", 3, al_Center, 6, false, 1, 2241, 1, -1, 0, KavoShown::Raw, "Process in a pending process state(*)"),
      C(25, "Mem", 2, al_Right, 4, false, 7, 452, 7, -1, 0, KavoShown::Raw, "Process memory used (MB)"),
      C(26, "MemBytes", 2, al_Right, 4, false, 19, 1078, 19, -1, 0, KavoShown::Raw, "Process memory used (Bytes)"),
      C(27, "Object", 1, al_Left, 1, false, 47, 479, 47, -1, 0, KavoShown::Raw, "Object File Name"),
      C(28, "Sec", 1, al_Center, 1, false, 4, 776, 4, -1, 0, KavoShown::Raw, "Process File Security\n The default security for files created by this program"),
      C(29, "%wt", 2, al_Center, 1, false, 3, 771, 3, -1, 0, KavoShown::Raw, "Process Wait state"),
      C(30, "State", 1, al_Left, 1, false, 2, 1069, 2, -1, 0, KavoShown::Raw, "Process State"),
      C(31, "Process State", 1, al_Left, 1, false, 34, 780, 34, -1, 0, KavoShown::Raw, "Process State"),
      C(32, "StopMode", 1, al_Left, 1, false, 12, 658, 12, -1, 0, KavoShown::Raw, "Process StopMode"),
      C(33, "SQ", 2, al_Right, 3, false, 1, 770, 1, -1, 0, KavoShown::Raw, "Stop Request Queue Len"),
      C(34, "PAID", 1, al_Center, 5, false, 12, 459, 12, -1, 0, KavoShown::Raw, "Process Access ID (PAID)\n (Used for security checks such as access to a disk file)"),
      C(35, "Login Name", 1, al_Left, 1, false, 32, 877, 32, -1, 0, KavoShown::Raw, "Actual User Id or Alias used to logon\n (also shows name started under if not yet logged on)"),
      C(36, "CAID", 1, al_Center, 5, false, 12, 2242, 12, -1, 0, KavoShown::Raw, "Creator Access ID (CAID)\n Identifies the user who created the process and is normally used,\n often with the PAID, for security checks on interprocess\n operations such as stopping a process or creating a backup\n for a process (i.e. 255,255)"),
      C(37, "CreatedTime", 4, al_Left, 8, false, 20, 526, 20, -1, 0, KavoShown::DateTime20, "Process creation date & time\n Date Format = (the workstation's short date format)"),
      C(38, "Ancestor", 1, al_Left, 1, false, 18, 546, 18, -1, 0, KavoShown::Raw, "Process ancestor"),
      C(39, "Mom", 1, al_Left, 1, false, 47, 564, 47, -1, 0, KavoShown::Raw, "Mom process"),
      C(40, "GMom", 1, al_Left, 1, false, 47, 611, 47, -1, 0, KavoShown::Raw, "GMom (Job Ancestor)"),
      C(41, "JobId", 2, al_Right, 3, false, 5, 814, 5, -1, 0, KavoShown::Raw, "Job ID"),
      C(42, "Type", 2, al_Center, 3, false, 5, 720, 5, -1, 0, KavoShown::Raw, "Device Type currently"),
      C(43, "SubT", 2, al_Center, 3, false, 5, 725, 5, -1, 0, KavoShown::Raw, "Device SubType currently"),
      C(44, "Device", 1, al_Left, 1, false, 40, 730, 40, -1, 0, KavoShown::Raw, "Device Description currently"),
      C(45, "STyp", 2, al_Center, 3, false, 5, 670, 5, -1, 0, KavoShown::Raw, "Device Type as started"),
      C(46, "SSub", 2, al_Center, 3, false, 5, 675, 5, -1, 0, KavoShown::Raw, "Device SubType as started"),
      C(47, "SDevice", 1, al_Left, 1, false, 40, 680, 40, -1, 0, KavoShown::Raw, "Device Description as started"),
      C(48, "HomeTerm", 1, al_Left, 1, false, 47, 819, 47, -1, 0, KavoShown::Raw, "Home Terminal"),
      C(49, "ProcessTime", 2, al_Right, 3, false, 20, 939, 20, -1, 0, KavoShown::Raw, "Process Time(in seconds)"),
      C(50, "Swap", 2, al_Right, 4, false, 10, 867, 10, -1, 0, KavoShown::Raw, "Amount of swap space guaranteed\n (i.e. virtual memory reserved) for the process in Bytes"),
      C(51, "PFS Curr", 2, al_Right, 4, false, 10, 909, 10, -1, 0, KavoShown::Raw, "PFS Current"),
      C(52, "PFS High", 2, al_Right, 4, false, 10, 919, 10, -1, 0, KavoShown::Raw, "PFS Highwater"),
      C(53, "PFS Conf", 2, al_Right, 4, false, 10, 929, 10, -1, 0, KavoShown::Raw, "PFS Configured"),
      C(54, "MStakOrig", 2, al_Right, 3, false, 10, 959, 10, -1, 0, KavoShown::Raw, "Main Stack Origin Address"),
      C(55, "MStakSizC", 2, al_Right, 4, false, 10, 969, 10, -1, 0, KavoShown::Raw, "Main Stack Size Currently"),
      C(56, "MStakSizM", 2, al_Right, 4, false, 10, 979, 10, -1, 0, KavoShown::Raw, "Main Stack Size Maximum"),
      C(57, "PStakOrig", 2, al_Right, 3, false, 10, 989, 10, -1, 0, KavoShown::Raw, "Privileged Stack Origin Address"),
      C(58, "PStakSizC", 2, al_Right, 4, false, 10, 999, 10, -1, 0, KavoShown::Raw, "Privileged Stack Size Currently"),
      C(59, "PStakSizM", 2, al_Right, 4, false, 10, 1009, 10, -1, 0, KavoShown::Raw, "Privileged Stack Size Maximum"),
      C(60, "GDataOrig", 2, al_Right, 3, false, 10, 1019, 10, -1, 0, KavoShown::Raw, "Global Data Origin Address"),
      C(61, "GDataSize", 2, al_Right, 4, false, 10, 1029, 10, -1, 0, KavoShown::Raw, "Global Data Size"),
      C(62, "NHeapOrig", 2, al_Right, 3, false, 10, 1039, 10, -1, 0, KavoShown::Raw, "Native Heap origin Address"),
      C(63, "NHeapSizC", 2, al_Right, 4, false, 10, 1049, 10, -1, 0, KavoShown::Raw, "Native Heap Size Currently"),
      C(64, "NHeapSizM", 2, al_Right, 4, false, 10, 1059, 10, -1, 0, KavoShown::Raw, "Native Heap Size Maximum"),
      C(65, "Page Faults", 2, al_Right, 4, false, 10, 2254, 10, -1, 0, KavoShown::Raw, "Page Faults\n Number of times a page of memory was required\n but it was on disk causing the process to pause\n while it is read from disk\n (note that this is only a 32 bit value and could wrap\n  under extremely heavy memory conditions)"),
      C(66, "DI Error", 2, al_Right, 3, false, 5, 2281, 5, -1, 0, KavoShown::Raw, "Device Info Error\n File System Error on call to Device Info\n (An error here indicates the process did not\n  process the request for info correctly or timely)"),
      C(67, "OSS Pid", 2, al_Right, 3, false, 10, 1102, 10, -1, 0, KavoShown::Raw, "OSS Process ID"),
      C(68, "OSS Parent", 2, al_Right, 3, false, 10, 1112, 10, -1, 0, KavoShown::Raw, "OSS Process ID of Parent"),
      C(69, "OSS Program Path", 1, al_Left, 14, false, 50, 1122, 1024, -1, 0, KavoShown::Raw, "OSS Program Path - short"),
      C(70, "OSS PgmPath Long", 1, al_Left, 1, false, 1024, 1122, 1024, -1, 0, KavoShown::Raw, "OSS Program Path - long"),
      C(71, "DT", 2, al_Right, 3, false, 2, 425, 2, -1, 0, KavoShown::Raw, "Device Type\n 2 = Process\n 3 = Disk\n 4 = Tape"),
      C(72, "Tree PName", 1, al_Left, 1, false, 47, 2146, 47, -1, 0, KavoShown::Raw, "Tree Process Name"),
      C(73, "Tree Ancestor", 1, al_Left, 1, false, 47, 2193, 47, -1, 0, KavoShown::Raw, "Tree Ancestor Name"),
      C(74, "cpu", 1, al_Left, 1, false, 2, 410, 2, -1, 0, KavoShown::Raw, "Cpu"),
      C(75, "pin", 1, al_Left, 1, false, 5, 412, 5, -1, 0, KavoShown::Raw, "Pin"),
  };
  c[0].Compute = [](const QByteArray& r) { return CpuPin(r, 410, 412); };
  // Low or high PIN: above 255 is high; a PIN that is no number counts as 0.
  c[2].Shown = KavoShown::Computed;
  c[2].Compute = [](const QByteArray& r) {
    return Part(r, 412, 5).trimmed().toInt() > 255 ? QString("H") : QString("L");
  };
  c[6].Shown = KavoShown::Computed;
  c[6].Compute = [](const QByteArray& r) {
    const QString t = Part(r, 866, 1).trimmed();
    return t == "1" ? QString("G") : t == "2" ? QString("O") : QString("?");
  };
  for (int id : {70, 71, 72, 73, 30, 74, 75}) c[size_t(id)].Internal = true;
  return c;
}

// The All Processes row's colours: a device-info failure in orange, altered
// priorities, the process state by its code, the stop mode.
void ApColours(TFrKavoGrid* frame, int row, const QByteArray&) {
  TKavoGrid* g = frame->Grid;
  const QString di = g->GetCellSetOne(66, row).trimmed();
  g->GetFontCellOrig(1, row).SetColor(!di.isEmpty() && di != "0" ? TColor(0x000080FF) : clWindowText);
  const QString ip = g->GetCellSetOne(4, row), cp = g->GetCellSetOne(5, row);
  bool ok = false;
  int dt = g->GetCellSetOne(71, row).trimmed().toInt(&ok);
  if (!ok) dt = -1;
  const TColor pri = ip == cp ? clWindowText : dt == 3 ? TColor(0x008080) : clRed;
  g->GetFontCellOrig(4, row).SetColor(pri);
  g->GetFontCellOrig(5, row).SetColor(pri);
  const QString st = g->GetCellSetOne(30, row);
  g->GetFontCellOrig(31, row).SetColor(st == "03" ? clWindowText : st == "04" ? clBlue : clRed);
  g->GetFontCellOrig(32, row).SetColor(g->GetCellSetOne(32, row).startsWith('A') ? clBlue : clWindowText);
}

std::vector<KavoColumnRow> PeColumns() {
  std::vector<KavoColumnRow> c = {
      C(0, "CPU,PIN", 1, al_Left, 5, false, 8, 302, 2, -1, 0, KavoShown::Computed, "Process CPU,Pin"),
      C(1, "Process\nName", 1, al_Left, 1, false, 8, 309, 8, -1, 0, KavoShown::Raw, "Process Name"),
      C(2, "Program\nFile\nName", 1, al_Left, 1, false, 47, 317, 47, -1, 0, KavoShown::Raw, "Program File Name"),
      C(3, "Program\nCode\nType", 1, al_Left, 1, false, 20, 367, 20, -1, 0, KavoShown::Raw, "Program Code Type"),
      C(4, "Init\nPri", 2, al_Right, 3, false, 5, 387, 5, -1, 0, KavoShown::Raw, "Process Initial Priority"),
      C(5, "CPU\nBusy\nTime", 2, al_Right, 3, true, 20, 392, 11, 403, 20, KavoShown::Raw, "Amount of time spent executing\n  Rated = Percent Busy\n  Non-Rated = Amount of time"),
      C(6, "Ready\nTime", 2, al_Right, 3, true, 20, 423, 11, 434, 20, KavoShown::Raw, "Amount of time spent waiting to execute and executing\n  Rated = Percent Waiting\n  Non-Rated = Amount of time"),
      C(7, "TNS\nBusy\nTime", 2, al_Right, 3, true, 20, 1211, 11, 1222, 20, KavoShown::Raw, "Amount of time spent executing TNS or 16_bit code\n  Rated = Percent Busy\n  Non-Rated = Amount of time"),
      C(8, "TNSR\nBusy\nTime", 2, al_Right, 3, true, 20, 1298, 11, 1309, 20, KavoShown::Raw, "Amount of time spent executing Native or 32_bit code\n  Rated = Percent Busy\n  Non-Rated = Amount of time"),
      C(9, "Accel\nBusy\nTime", 2, al_Right, 3, true, 20, 1180, 11, 1191, 20, KavoShown::Raw, "Amount of time spent executing portions of TNS or\n 16_bit code converted to 32_bit or accelerated code\n  Rated = Percent Busy\n  Non-Rated = Amount of time"),
      C(10, "Dispatches", 2, al_Right, 4, true, 20, 485, 20, 505, 20, KavoShown::Raw, "Number of times the process was selected from the Ready List\n  Rated = Count per Second\n  Non-Rated = Count"),
      C(11, "Page\nFaults", 2, al_Right, 4, true, 20, 525, 11, 536, 20, KavoShown::Raw, "Page Faults\n Number of times a page of memory was required but it was on\n disk causing the process to pause while it is read from disk\n  Rated = Count per Second\n  Non-Rated = Count"),
      C(12, "Comp\nTraps", 2, al_Right, 4, true, 20, 1242, 11, 1253, 20, KavoShown::Raw, "Compatability Traps\n Number of times a compatibility traps occurs\n a compatibility trap occurs when a location is memory is\n accessed and the address is is not \"well_aligned\" and it\n causes a performance penalty\n  Rated = Count per second\n  Non-Rated = Count"),
      C(13, "Check\nPoints", 2, al_Right, 4, true, 20, 1116, 20, 1136, 20, KavoShown::Raw, "CheckPoints\n Number of calls to the CHECKPOINT procedure\n (note that many system processes do their own checking rather\n that using a system procedure which means their checkpoint\n value is not reflected here)\n  Rated = Count per second\n  Non-Rated = Count"),
      C(14, "VSems", 2, al_Right, 4, true, 20, 665, 11, 676, 20, KavoShown::Raw, "VSems\n Number of times the process waited for a resource in use\n by another process where the resource is protected by a semaphore\n  Rated = Count per second\n  Non-Rated = Count"),
      C(15, "Memory\nQueue\nTime", 2, al_Right, 3, true, 20, 454, 11, 465, 20, KavoShown::Raw, "Amount of time spent waiting on Page Faults\n  Rated = Percent\n  Non-Rated = Amount of time"),
      C(16, "Pres\nPages\nQTime", 2, al_Right, 3, true, 20, 556, 20, 576, 20, KavoShown::Raw, "Present Pages Queue Time\n Amount of time that pages of memory owned by\n the process spent in main memory\n  Rated = Pages\n  Non-Rated = Amount of time"),
      C(17, "Pres\nPages\nMax", 2, al_Right, 4, false, 19, 596, 19, -1, 0, KavoShown::Raw, "Maximum number of memory pages in main memory"),
      C(18, "Ext\nSegs\nQTime", 2, al_Right, 3, true, 20, 615, 20, 635, 20, KavoShown::Raw, "Amount of time extended segments were allocated\n  Rated = Number of Segments\n  Non-Rated = Amount of time"),
      C(19, "Ext\nSegs\nMax", 2, al_Right, 4, false, 10, 655, 10, -1, 0, KavoShown::Raw, "Maximum number of extended segments allocated"),
      C(20, "$Receive\nQTime", 2, al_Right, 3, true, 20, 696, 20, 716, 20, KavoShown::Raw, "$Receive Queue Time\n Time that messages spent waiting on the process\n message input queue (i.e. $RECEIVE)\n  Rated = Message Count\n  Non-Rated = Amount of time"),
      C(21, "$Receive\nQLen\nMax", 2, al_Right, 4, false, 10, 736, 10, -1, 0, KavoShown::Raw, "Maximum number of messages on the message input queue"),
      C(22, "Messages\nSent", 2, al_Right, 4, true, 20, 746, 20, 766, 20, KavoShown::Raw, "Messages Sent\n Number of messages sent by the process\n (this counts all I/O operations by the process both user\n  and system generated except $RECEIVE)\n  Rated = Count per second\n  Non-Rated = Count"),
      C(23, "Sent\nBytes", 2, al_Right, 4, true, 20, 786, 20, 806, 20, KavoShown::Raw, "Bytes Sent\n Number of bytes sent by the process\n (note that DBIO operations are not included)\n  Rated = Count per second\n  Non-Rated = Count"),
      C(24, "Returned\nBytes", 2, al_Right, 4, true, 20, 826, 20, 846, 20, KavoShown::Raw, "Bytes Returned\n Number of bytes returned to the process\n (note that DBIO operations are not included)\n  Rated = Count per second\n  Non-Rated = Count"),
      C(25, "Messages\nReceived", 2, al_Right, 4, true, 20, 866, 20, 886, 20, KavoShown::Raw, "Messages received\n Number of messages Received by the process\n (this counts all I/O operations by the process both user\n  and system generated except $RECEIVE)\n  Rated = Count per second\n  Non-Rated = Count"),
      C(26, "Recv\nBytes", 2, al_Right, 4, true, 20, 906, 20, 926, 20, KavoShown::Raw, "Bytes Received\n Number of bytes recevied by the process\n (note that DBIO operations are not included)\n  Rated = Count per second\n  Non-Rated = Count"),
      C(27, "Reply\nBytes", 2, al_Right, 4, true, 20, 946, 20, 966, 20, KavoShown::Raw, "Bytes Replied\n Number of bytes returned by the process\n (note that DBIO operations are not included)\n  Rated = Count per second\n  Non-Rated = Count"),
      C(28, "MQC\nAlloc", 2, al_Right, 4, true, 20, 986, 20, 1006, 20, KavoShown::Raw, "MQC Allocations\n Number of MQCs currently allocated to the process\n (a MQC is a resource used to send/receive a message)\n  Rated = Count per second\n  Non-Rated = Count"),
      C(29, "MQC\nAlloc\nFailed", 2, al_Right, 4, true, 20, 1026, 20, 1046, 20, KavoShown::Raw, "MQC Allocation Failures\n Number of MQCs requests that failed\n  Rated = Count per second\n  Non-Rated = Count"),
      C(30, "MQC\nInUse\nQTime", 2, al_Right, 3, true, 20, 1066, 20, 1086, 20, KavoShown::Raw, "MQC In Use Queue Time\n Time for which MQCs have been allocated to the process\n  Rated = MQCs in use\n  Non-Rated = Amount of time"),
      C(31, "MQC\nInUse\nMax", 2, al_Right, 4, false, 10, 1106, 10, -1, 0, KavoShown::Raw, "Maximum number of MQCs allocated"),
      C(32, "Alloc\nSeg\nCalls", 2, al_Right, 4, true, 20, 1357, 11, 1368, 20, KavoShown::Raw, "Allocate Seqment Calls\n Number of successful calls made allocating segments\n (segment_allocate_ or allocatesegment)\n  Rated = Count per second\n  Non-Rated = Count"),
      C(33, "File\nOpen\nCalls", 2, al_Right, 4, true, 20, 1388, 11, 1399, 20, KavoShown::Raw, "File Open Calls\n Number of calls to \"open\" type procedures including\n Guardian and OSS type opens\n  Rated = Count per second\n  Non-Rated = Count"),
      C(34, "File\nInfo\nCalls", 2, al_Right, 4, true, 20, 1419, 11, 1430, 20, KavoShown::Raw, "File Info Calls\n Number of calls to \"info\" type procedures including\n Guardian and OSS type infos\n  Rated = Count per second\n  Non-Rated = Count"),
      C(35, "TMF\nBegin\nTrans", 2, al_Right, 4, true, 20, 1450, 11, 1461, 20, KavoShown::Raw, "TMF Begin Transactions\n Number of times the process began a transaction\n  Rated = Count per second\n  Non-Rated = Count"),
      C(36, "TMF\nAbort\nTrans", 2, al_Right, 4, true, 20, 1481, 11, 1492, 20, KavoShown::Raw, "TMF Abort Transactions\n Number of times the process aborted a transaction\n  Rated = Count per second\n  Non-Rated = Count"),
      C(37, "Abs\nSegs\nQTime", 2, al_Right, 3, true, 20, 1540, 20, 1560, 20, KavoShown::Raw, "Absolute Addressable Segments Queue Time\n Amount of time absolute addressable segments were allocated \n  Rated = Number of segments\n  Non-Rated = Amount of time"),
      C(38, "Abs\nSegs\nMax", 2, al_Right, 4, false, 10, 1580, 10, -1, 0, KavoShown::Raw, "Absolute Addressable Segments Max\n Maximum number of absolute addressable segments allocated"),
      C(39, "Msgs\nSent\nQTime", 2, al_Right, 4, true, 20, 1610, 20, 1630, 20, KavoShown::Raw, "Messages Sent Queue Time\n Amount of time messages sent by the process were outstanding\n  Rated = Number of messages\n  Non-Rated = Amount of time"),
      C(40, "Msgs\nSent\nQMax", 2, al_Right, 4, false, 10, 1650, 10, -1, 0, KavoShown::Raw, "Messages Sent Queue Max\n Maximum number of outsanding messages sent"),
      C(41, "Ctrl\nBytes\nSent", 2, al_Right, 4, true, 20, 1660, 20, 1680, 20, KavoShown::Raw, "Control Bytes Sent\n Number of protocol control bytes sent by the message system\n on behalf of this process\n (note that these bytes are not included in SENT_BYTES)\n  Rated = Count per second\n  Non-Rated = Count"),
      C(42, "Ctrl\nBytes\nReturn", 2, al_Right, 4, true, 20, 1700, 20, 1720, 20, KavoShown::Raw, "Control Bytes Returned\n Number of protocol control bytes returned by the message system\n on behalf of this process\n (note that these bytes are not included in RETURNED_BYTES)\n  Rated = Count per second\n  Non-Rated = Count"),
      C(43, "Ctrl\nBytes\nRecvd", 2, al_Right, 4, true, 20, 1740, 20, 1760, 20, KavoShown::Raw, "Control Bytes Received\n Number of protocol control bytes received by the message system\n on behalf of this process\n (note that these bytes are not included in RECEIVED_BYTES)\n  Rated = Count per second\n  Non-Rated = Count"),
      C(44, "Ctrl\nBytes\nReply", 2, al_Right, 4, true, 20, 1780, 20, 1800, 20, KavoShown::Raw, "Control Bytes Replied\n Number of protocol control bytes replied to by the message system\n on behalf of this process\n (note that these bytes are not included in REPLY_BYTES)\n  Rated = Count per second\n  Non-Rated = Count"),
      C(45, "Launches", 2, al_Right, 4, true, 20, 3267, 11, 3278, 20, KavoShown::Raw, "Launches\n Number of calls made by the process to process creation procedures\n (for Guardian processes includes unsuccessful creation attempts)\n  Rated = Count per second\n  Non-Rated = Count"),
      C(46, "Launch\nWait\nTime", 2, al_Right, 3, true, 20, 3298, 20, 3318, 20, KavoShown::Raw, "Launch Wait Time\n Amount of time the process waited on process creation\n  Rated = Percent Busy\n  Non-Rated = Time"),
      C(47, "Launch\nAvg\nTime", 2, al_Right, 3, false, 20, 3338, 20, -1, 0, KavoShown::Raw, "Launch Average Time\n Average amount of time the process waited on process creation"),
      C(48, "Opn/Cls\nWait\nTime", 2, al_Right, 3, true, 20, 3358, 20, 3378, 20, KavoShown::Raw, "OpenClose Wait Time\n Amount of time the process waited on process open/close\n (for OSS the Named Server operations are excluded)\n  Rated = Percent Busy\n  Non-Rated = Time"),
      C(49, "User\nID", 1, al_Left, 5, false, 12, 1156, 12, -1, 0, KavoShown::Raw, "Process Access ID"),
      C(50, "Creator\nUser\nID", 1, al_Left, 5, false, 12, 1168, 12, -1, 0, KavoShown::Raw, "Creator Access ID"),
      C(51, "Ancestor\nCPU,PIN", 1, al_Left, 5, false, 8, 1274, 2, -1, 0, KavoShown::Computed, "Ancestor Process CPU,Pin"),
      C(52, "Ancestor\nProcess\nName", 1, al_Left, 1, false, 17, 1281, 17, -1, 0, KavoShown::Raw, "Ancestor Process Name"),
      C(53, "Home\nTerm\nName", 1, al_Left, 1, false, 17, 1330, 17, -1, 0, KavoShown::Raw, "Home Terminal Name"),
      C(54, "Dev\nName", 1, al_Left, 1, false, 8, 1512, 8, -1, 0, KavoShown::Raw, "Device Name"),
      C(55, "A", 3, al_Center, 6, false, 1, 1273, 1, -1, 0, KavoShown::Raw, "Program is Accelerated"),
      C(56, "N", 3, al_Center, 6, false, 1, 1329, 1, -1, 0, KavoShown::Raw, "Program is Native"),
      C(57, "Page\nSize\nBytes", 2, al_Right, 4, false, 10, 1347, 10, -1, 0, KavoShown::Raw, "Number of bytes in a memory page frame"),
      C(58, "OSS\nPID", 2, al_Right, 3, false, 10, 1820, 10, -1, 0, KavoShown::Raw, "OSS Process ID"),
      C(59, "OSS\nPath\nName", 1, al_Left, 14, false, 50, 1830, 1024, -1, 0, KavoShown::Raw, "OSS Path Name (shortened version)"),
      C(60, "OSS\nTTY\nWrites", 2, al_Right, 4, true, 20, 2854, 20, 2874, 20, KavoShown::Raw, "OSS TTY Writes\n Number of write operations performed by the process to /dev/tty\n  Rated = Count per second\n  Non-Rated = Count"),
      C(61, "OSS\nTTY\nReads", 2, al_Right, 4, true, 20, 2894, 20, 2914, 20, KavoShown::Raw, "OSS TTY Reads\n Number of Read operations performed by the process from /dev/tty\n  Rated = Count per second\n  Non-Rated = Count"),
      C(62, "OSS\nTTY\nWriteB", 2, al_Right, 4, true, 20, 2934, 20, 2954, 20, KavoShown::Raw, "OSS TTY Write Bytes\n Number of bytes written by the process to /dev/tty\n  Rated = Count per second\n  Non-Rated = Count"),
      C(63, "OSS\nTTY\nReadB", 2, al_Right, 4, true, 20, 2974, 20, 2994, 20, KavoShown::Raw, "OSS TTY Read Bytes\n Number of bytes Read by the process from /dev/tty\n  Rated = Count per second\n  Non-Rated = Count"),
      C(64, "OSS\nTTY\nWaitT", 2, al_Right, 3, true, 20, 3014, 20, 3034, 20, KavoShown::Raw, "OSS TTY Wait Time\n Amount of time the process waits on request from /dev/tty\n  Rated = Percent Busy\n  Non-Rated = Amount of time"),
      C(65, "OSS\nNull\nOps", 2, al_Right, 4, true, 20, 3054, 20, 3074, 20, KavoShown::Raw, "OSS Null Operations\n Number of read and write operations performed by the process to /dev/null\n  Rated = Count per second\n  Non-Rated = Count"),
      C(66, "OSSNS\nDD\nCalls", 2, al_Right, 4, true, 20, 3094, 11, 3105, 20, KavoShown::Raw, "OSS Data Definition Calls\n Number of data definition calls sent to the OSS Named Servers\n  Rated = Count per second\n  Non-Rated = Count"),
      C(67, "OSSNS\nReqs", 2, al_Right, 4, true, 20, 3125, 11, 3136, 20, KavoShown::Raw, "OSS Name Server Calls\n Number of requests sent to the OSS Name Servers\n  Rated = Count per second\n  Non-Rated = Count"),
      C(68, "OSSNS\nMsg\nBytes", 2, al_Right, 4, true, 20, 3156, 20, 3176, 20, KavoShown::Raw, "OSS Name Server Message Bytes\n Number of message data bytes sent and received\n for requests to the OSS Name Servers\n  Rated = Count per second\n  Non-Rated = Count"),
      C(69, "OSSNS\nReDir", 2, al_Right, 4, true, 20, 3196, 11, 3207, 20, KavoShown::Raw, "OSS Name Server Requests Redirected\n Number of requests redirected by the OSS Name Servers\n  Rated = Count per second\n  Non-Rated = Count"),
      C(70, "OSSNS\nWait\nTime", 2, al_Right, 3, true, 20, 3227, 20, 3247, 20, KavoShown::Raw, "OSS Name Server Wait Time\n Amount of time the process waited on the OSS Name Servers\n  Rated = Percent Busy\n  Non-Rated = Time"),
      C(71, "SQL\nObject\nReComp", 2, al_Right, 4, true, 20, 3398, 20, 3418, 20, KavoShown::Raw, "SQL Object Recompiles\n Number of objects recompiled for this process\n (SQL/MX does not support this counter)\n  Rated = Count per second\n  Non-Rated = Count"),
      C(72, "SQL\nObject\nReCoTim", 2, al_Right, 3, true, 20, 3438, 20, 3458, 20, KavoShown::Raw, "SQL Object Recompile Time\n Amount of time spent recompiling objects\n (SQL/MX does not support this counter)\n  Rated = Time per compile\n  Non-Rated = Time"),
      C(73, "SQL\nStmt\nReComp", 2, al_Right, 4, true, 20, 3478, 20, 3498, 20, KavoShown::Raw, "SQL Statement Recompiles\n Number of Statments recompiled for this process\n (SQL/MX does not support this counter)\n  Rated = Count per second\n  Non-Rated = Count"),
      C(74, "SQL\nStmt\nReCoTim", 2, al_Right, 3, true, 20, 3518, 20, 3538, 20, KavoShown::Raw, "SQL Statement Recompile Time\n Amount of time spent recompiling statments\n (SQL/MX does not support this counter)\n  Rated = Time per compile\n  Non-Rated = Time"),
      C(75, "SQL\nNewProc", 2, al_Right, 4, true, 20, 3558, 11, 3569, 20, KavoShown::Raw, "SQL New Procedures\n Number of calls generated by the SQL executor on behalf\n of this process to process creation procedures\n  Rated = Count per second\n  Non-Rated = Count"),
      C(76, "SQL\nNewProc\nTime", 2, al_Right, 3, true, 20, 3589, 20, 3609, 20, KavoShown::Raw, "SQL New Procedure Time\n Amount of time spent on SQL executor process creation procedures\n  Rated = Time per Creation\n  Non-Rated = Time"),
      C(77, "SQL\nNewProc\nAvgTime", 2, al_Right, 3, false, 20, 3629, 20, -1, 0, KavoShown::Raw, "SQL New Procedures Average Time\n Average amount of time spent on SQL executor process creation procedures"),
      C(78, "SQL\nOpens", 2, al_Right, 4, true, 20, 3649, 11, 3660, 20, KavoShown::Raw, "SQL Opens\n Number of Opens generated by the SQL executor on behalf of this process\n  Rated = Count per second\n  Non-Rated = Count"),
      C(79, "SQL\nOpen\nTime", 2, al_Right, 3, true, 20, 3680, 20, 3700, 20, KavoShown::Raw, "SQL Opens Time\n Amount of time spent on SQL executor process Open procedures\n  Rated = Time per open\n  Non-Rated = Time"),
      C(80, "SQL\nOpen\nAvgTime", 2, al_Right, 3, false, 20, 3720, 20, -1, 0, KavoShown::Raw, "SQL Opens Average Time\n Average amount of time spent on SQL executor process Open procedures"),
      C(81, "DT", 2, al_Right, 3, false, 2, 364, 2, -1, 0, KavoShown::Raw, "Device Type\n 2 = Process\n 3 = Disk\n 4 = Tape"),
      C(82, "Measure\nWindow\nSize", 2, al_Right, 3, false, 20, 282, 20, -1, 0, KavoShown::Raw, "Measure Window Size in seconds"),
      C(83, "OSS\nPathName\nLong", 1, al_Left, 1, false, 1024, 1830, 1024, -1, 0, KavoShown::Raw, "OSS Path Name"),
  };
  c[0].Compute = [](const QByteArray& r) { return TrimmedCpuPin(r, 302, 304); };
  c[51].Compute = [](const QByteArray& r) { return TrimmedCpuPin(r, 1274, 1276); };
  for (int id : {83, 81}) c[size_t(id)].Internal = true;
  return c;
}

// The Process Entity row: no ancestor shows empty, the rated times end in "%".
void PeRow(TFrKavoGrid* frame, int row, const QByteArray&) {
  TKavoGrid* g = frame->Grid;
  if (g->GetCellSetOne(51, row) == ",") g->SetCellSetAll(51, row, QString());
  for (int id : {5, 6, 7, 8, 9, 15, 46, 48}) g->SetCellSetPri(id, row, g->GetCellSetPri(id, row) + "%");
  for (int id : {64, 70})
    if (!g->GetCellSetPri(id, row).trimmed().isEmpty()) g->SetCellSetPri(id, row, g->GetCellSetPri(id, row) + "%");
}

KavoKindRow Kind(const char* code, const char* sheet, int page, const char* title, int cols, int size, int reply) {
  KavoKindRow k;
  k.Code = code;
  k.Frames = code == QString("AP") ? "AP_KavoGrid" : "PE_KavoGrid";
  k.Page = page;
  k.TabSheet = sheet;
  k.GridHeight = 357;
  k.GridWidth = code == QString("AP") ? 770 : 775;
  k.PanelTop = 92;
  k.PanelHeight = 414;
  k.ColCount = cols;
  k.FixedCols = 2;
  k.Title = title;
  k.DatasetMode = true;
  k.RecordSize = size;
  k.ReplyCode = reply;
  return k;
}

}  // namespace

std::vector<KavoKindRow> KavoProcessKindRows() {
  std::vector<KavoKindRow> r;
  KavoKindRow k = Kind("AP", "Process_TabSheet_AP", 15, "All Processes", 76, L217::LENGTH, 217);
  k.CellSet = 0;
  k.Columns = ApColumns();
  k.Hook = ApColours;
  r.push_back(k);
  k = Kind("PE", "Process_TabSheet_PE", 18, "Process:Entity", 84, L325::LENGTH, 325);
  k.CellSet = 1;
  k.Columns = PeColumns();
  k.Hook = PeRow;
  r.push_back(k);
  return r;
}
