// The Enscribe listing kinds of the Files page: volumes (FV, reply 302) and
// subvolumes (FS, 383) in grid mode, files (FF, 301) and file openers (FO,
// 317) in the row dataset, the disk cache statistics (FC, 318) in grid mode,
// and the File Detail grids: the file's row (FDF,
// the FF columns), its partitions (FDP, 303), alternate keys (FDA, 305) and
// alternate-key files (FDAF, 304), in grid mode.
#include <QColor>
#include <string>

#include "client/grid/kavo_frame.h"
#include "client/views/kavo_kinds.h"

namespace {

constexpr auto* C = &KavoColumn;
constexpr TColor kGrayText = UT_SysColor(17);

std::vector<KavoColumnRow> FvColumns() {
  return {
      C(0, "Volume", 1, T_Align(1), 1, false, 0, 201, 47, -1, 0, KavoShown::Raw, "Volume Name"),
      C(1, "LDEV", 2, T_Align(0), 3, false, 0, 400, 10, -1, 0, KavoShown::Raw, "Logical Device Number"),
      C(2, "Type", 1, T_Align(2), 1, false, 0, 411, 20, -1, 0, KavoShown::Raw, "Disk Type\n Magnetic / Virtual / Optical / Unknown"),
      C(3, "Capacity", 2, T_Align(0), 4, false, 0, 267, 19, -1, 0, KavoShown::Raw, "Volume Usable Capacity (MB)\n On Virtual Disk shows the underlying Pool Volumes"),
      C(4, "FreeSpace", 2, T_Align(0), 4, false, 0, 286, 19, -1, 0, KavoShown::Raw, "Volume Free Space (MB)\n On Virtual Disk shows the underlying Pool Volumes"),
      C(5, "% Full", 2, T_Align(0), 3, false, 0, 305, 3, -1, 0, KavoShown::Raw, "Volume Full Percent\n On Virtual Disk shows the underlying Pool Volumes"),
      C(6, "Full Percent gauge       ", 5, T_Align(1), -2, false, 0, 305, 3, -1, 0, KavoShown::Raw, "File Percent Full\n On Virtual Disk shows the underlying Pool Volumes"),
      C(7, "Fragments", 2, T_Align(0), 4, false, 0, 308, 19, -1, 0, KavoShown::Raw, "Free Space Fragments\n On Virtual Disk shows the underlying Pool Volumes"),
      C(8, "Largest Frag", 2, T_Align(0), 4, false, 0, 327, 19, -1, 0, KavoShown::Raw, "Largest Free SpaceFragment (MB)\n On Virtual Disk shows the underlying Pool Volumes"),
      C(9, "D", 3, T_Align(2), 6, false, 0, 265, 1, -1, 0, KavoShown::Raw, "Disk is Demountable"),
      C(10, "A", 3, T_Align(2), 6, false, 0, 266, 1, -1, 0, KavoShown::Raw, "Disk is Audited\n On Virtual Disk shows Audited only\n if ALL underlying disks are Audited"),
      C(11, "PriType", 1, T_Align(1), 1, false, 0, 346, 8, -1, 0, KavoShown::Raw, "Primary Volume Product Number"),
      C(12, "MirType", 1, T_Align(1), 1, false, 0, 354, 8, -1, 0, KavoShown::Raw, "Mirror Volume Product Number"),
      C(13, "Primary MBs", 2, T_Align(0), 4, false, 0, 362, 19, -1, 0, KavoShown::Raw, "Primary Volume Usable Capacity (MB)\n On Virtual Disk shows the underlying Pool Volumes"),
      C(14, "Mirror MBs", 2, T_Align(0), 4, false, 0, 381, 19, -1, 0, KavoShown::Raw, "Mirror Volume Usable Capacity (MB)\n On Virtual Disk shows the underlying Pool Volumes"),
      C(15, "Actual Capacity", 2, T_Align(0), 4, false, 0, 431, 19, -1, 0, KavoShown::Raw, "Volume Capacity actually available(MB)\n On Virtual Disk none to prevent duplicated volume counts"),
  };
}

std::vector<KavoColumnRow> FsColumns() {
  return {
      C(0, "SubVolume", 1, T_Align(1), 1, false, 0, 201, 47, -1, 0, KavoShown::Raw, "SubVolume Name"),
      C(1, "SubVol Size", 2, T_Align(0), 4, false, 0, 272, 19, -1, 0, KavoShown::Raw, "SubVolume Total File Size (Bytes)"),
      C(2, "Files", 2, T_Align(0), 4, false, 0, 291, 19, -1, 0, KavoShown::Raw, "SubVolume File Count"),
      C(3, "O", 1, T_Align(2), 6, false, 0, 310, 1, -1, 0, KavoShown::Raw, "SubVolume has Files Open"),
      C(4, "OCount", 2, T_Align(0), 4, false, 0, 311, 19, -1, 0, KavoShown::Raw, "SubVolume Open Files Count"),
  };
}

std::vector<KavoColumnRow> FfColumns() {
  return {
      C(0, " X ", 1, T_Align(2), 0, false, 1, -1, 0, -1, 0, KavoShown::None, "Selection Column"),
      C(1, "RecId", 2, T_Align(0), 0, false, 10, -1, 0, -1, 0, KavoShown::None, "Database record number"),
      C(2, "FileName", 1, T_Align(1), 1, false, 47, 201, 47, -1, 0, KavoShown::Raw, "File Name"),
      C(3, "Code", 2, T_Align(2), 3, false, 5, 393, 5, -1, 0, KavoShown::Raw, "File Code"),
      C(4, "FileCode", 1, T_Align(1), 1, false, 80, 741, 80, -1, 0, KavoShown::Raw, "File Code description"),
      C(5, "EOF", 2, T_Align(0), 4, false, 19, 282, 19, -1, 0, KavoShown::Raw, "End of File (Bytes)"),
      C(6, "%Full", 2, T_Align(0), 3, false, 4, 615, 3, -1, 0, KavoShown::Raw, "File Percent Full"),
      C(7, "Full Percent gauge        ", 5, T_Align(1), -3, false, 3, 615, 3, -1, 0, KavoShown::Raw, "File Percent Full"),
      C(8, "Modification Date", 4, T_Align(1), 8, false, 20, 589, 20, -1, 0, KavoShown::DateTime20, "Modification Date"),
      C(9, "Owner", 1, T_Align(1), 1, false, 12, 549, 12, -1, 0, KavoShown::Raw, "File Owner"),
      C(10, "Security", 1, T_Align(2), 1, false, 4, 564, 4, -1, 0, KavoShown::Raw, "File Security"),
      C(11, "O", 3, T_Align(2), 6, false, 1, 281, 1, -1, 0, KavoShown::Raw, "File is Open"),
      C(12, "P", 3, T_Align(2), 6, false, 1, 562, 1, -1, 0, KavoShown::Raw, "ProgId Security"),
      C(13, "L", 3, T_Align(2), 6, false, 1, 568, 1, -1, 0, KavoShown::Raw, "Licensed"),
      C(14, "A", 3, T_Align(2), 6, false, 1, 570, 1, -1, 0, KavoShown::Raw, "Audited File"),
      C(15, "B", 3, T_Align(2), 6, false, 1, 614, 1, -1, 0, KavoShown::Raw, "Buffered File"),
      C(16, "FAK", 3, T_Align(2), 6, false, 1, 652, 5, -1, 0, KavoShown::Raw, "File has Alternate Keys"),
      C(17, "FAP", 3, T_Align(2), 6, false, 1, 637, 5, -1, 0, KavoShown::Raw, "File has Partitions"),
      C(18, "PriExt", 2, T_Align(0), 4, false, 10, 449, 10, -1, 0, KavoShown::Raw, "Disk Pages in Primary Extent"),
      C(19, "SecExt", 2, T_Align(0), 4, false, 10, 459, 10, -1, 0, KavoShown::Raw, "Disk Pages in Secondary Extent"),
      C(20, "Ext Max", 2, T_Align(0), 4, false, 10, 469, 10, -1, 0, KavoShown::Raw, "Extents Maximum"),
      C(21, "Ext Alloc", 2, T_Align(0), 4, false, 10, 479, 10, -1, 0, KavoShown::Raw, "Extents Allocated"),
      C(22, "Ext DeAlloc", 2, T_Align(0), 4, false, 19, 2888, 19, -1, 0, KavoShown::Raw, "Extents De-Allocatable"),
      C(23, "Page Alloc", 2, T_Align(0), 4, false, 19, 2869, 19, -1, 0, KavoShown::Raw, "Pages Allocated"),
      C(24, "Index", 2, T_Align(0), 4, false, 5, 582, 5, -1, 0, KavoShown::Raw, "Index Levels"),
      C(25, "Creation Date", 4, T_Align(1), 8, false, 20, 489, 20, -1, 0, KavoShown::DateTime20, "Creation Date/Time"),
      C(26, "Last Open", 4, T_Align(1), 8, false, 20, 509, 20, -1, 0, KavoShown::DateTime20, "Last Open Date/Time"),
      C(27, "Expire Date", 4, T_Align(1), 8, false, 20, 529, 20, -1, 0, KavoShown::DateTime20, "Expire Date/Time"),
      C(28, "SS", 3, T_Align(2), 6, false, 1, 561, 1, -1, 0, KavoShown::Raw, "SafeGuard Security"),
      C(29, "STO", 3, T_Align(2), 6, false, 1, 738, 1, -1, 0, KavoShown::Raw, "Security type OSS"),
      C(30, "STS", 3, T_Align(2), 6, false, 1, 739, 1, -1, 0, KavoShown::Raw, "Security type SafeGuard"),
      C(31, "STG", 3, T_Align(2), 6, false, 1, 740, 1, -1, 0, KavoShown::Raw, "Security type Guardian"),
      C(32, "FileType", 1, T_Align(1), 1, false, 30, 343, 30, -1, 0, KavoShown::Raw, "File Type"),
      C(33, "SubType", 1, T_Align(1), 1, false, 20, 373, 20, -1, 0, KavoShown::Raw, "Sub Type"),
      C(34, "RecLen", 2, T_Align(0), 3, false, 10, 398, 10, -1, 0, KavoShown::Raw, "Record Length"),
      C(35, "BlockLen", 2, T_Align(0), 3, false, 10, 408, 10, -1, 0, KavoShown::Raw, "Block Length"),
      C(36, "KeyOff", 2, T_Align(0), 3, false, 10, 418, 10, -1, 0, KavoShown::Raw, "Key Offset"),
      C(37, "KeyLen", 2, T_Align(0), 3, false, 10, 428, 10, -1, 0, KavoShown::Raw, "Key Length"),
      C(38, "LockKeyLen", 2, T_Align(0), 3, false, 10, 438, 10, -1, 0, KavoShown::Raw, "Lock Key Length"),
      C(39, "Parts", 2, T_Align(0), 3, false, 5, 637, 5, -1, 0, KavoShown::Raw, "Number of Partitions"),
      C(40, "PKL", 2, T_Align(0), 3, false, 10, 642, 10, -1, 0, KavoShown::Raw, "Partition Key Length"),
      C(41, "QF", 3, T_Align(2), 6, false, 1, 448, 1, -1, 0, KavoShown::Raw, "Queue File"),
      C(42, "CP", 3, T_Align(2), 6, false, 1, 563, 1, -1, 0, KavoShown::Raw, "Clear on Purge"),
      C(43, "OU", 3, T_Align(2), 6, false, 1, 569, 1, -1, 0, KavoShown::Raw, "Odd-Byte Unstructured"),
      C(44, "CA", 3, T_Align(2), 6, false, 1, 571, 1, -1, 0, KavoShown::Raw, "Compress Audit"),
      C(45, "CD", 3, T_Align(2), 6, false, 1, 572, 1, -1, 0, KavoShown::Raw, "Compress Data"),
      C(46, "CI", 3, T_Align(2), 6, false, 1, 573, 1, -1, 0, KavoShown::Raw, "Compress Index"),
      C(47, "RE", 3, T_Align(2), 6, false, 1, 574, 1, -1, 0, KavoShown::Raw, "Refresh EOF"),
      C(48, "VW", 3, T_Align(2), 6, false, 1, 575, 1, -1, 0, KavoShown::Raw, "Verify Writes"),
      C(49, "SW", 3, T_Align(2), 6, false, 1, 576, 1, -1, 0, KavoShown::Raw, "Serial Writes"),
      C(50, "CO", 3, T_Align(2), 6, false, 1, 577, 1, -1, 0, KavoShown::Raw, "File is Crash Open"),
      C(51, "RF", 3, T_Align(2), 6, false, 1, 578, 1, -1, 0, KavoShown::Raw, "Need Roll Forward"),
      C(52, "BF", 3, T_Align(2), 6, false, 1, 579, 1, -1, 0, KavoShown::Raw, "Broken File"),
      C(53, "CF", 3, T_Align(2), 6, false, 1, 580, 1, -1, 0, KavoShown::Raw, "Corrupt File"),
      C(54, "Fmt", 1, T_Align(2), 6, false, 5, 609, 5, -1, 0, KavoShown::Raw, "File Format (1=32bit 2=64bit)"),
      C(55, "2P", 3, T_Align(2), 6, false, 1, 581, 1, -1, 0, KavoShown::Raw, "Secondary Partition"),
      C(56, "Max File Size", 2, T_Align(0), 4, false, 19, 618, 19, -1, 0, KavoShown::Raw, "Maximum File Size (Bytes)"),
      C(57, "AltKeys", 2, T_Align(0), 4, false, 5, 652, 5, -1, 0, KavoShown::Raw, "Number of Alternate Keys"),
      C(58, "SQL Catalog", 1, T_Align(1), 1, false, 47, 660, 47, -1, 0, KavoShown::Raw, "SQL Catalog Name"),
      C(59, "SQ", 3, T_Align(2), 6, false, 1, 587, 1, -1, 0, KavoShown::Raw, "SQL Program"),
      C(60, "SV", 3, T_Align(2), 6, false, 1, 588, 1, -1, 0, KavoShown::Raw, "SQL Valid"),
      C(61, "UF", 3, T_Align(2), 6, false, 1, 657, 1, -1, 0, KavoShown::Raw, "SQL file has unreclaimed free space buffered"),
      C(62, "IS", 3, T_Align(2), 6, false, 1, 658, 1, -1, 0, KavoShown::Raw, "SQL file has incomplete SQL DDL"),
      C(63, "FT", 1, T_Align(2), 1, false, 1, 659, 1, -1, 0, KavoShown::Raw, "File Type\n G = Guardian\n O = OSS"),
      C(64, "OSS File Path", 1, T_Align(1), 14, false, 50, 821, 1024, -1, 0, KavoShown::Raw, "OSS PathName of File (Shortened version)"),
      C(65, "OSS Grp", 2, T_Align(0), 3, false, 10, 707, 10, -1, 0, KavoShown::Raw, "OSS Group ID"),
      C(66, "OSS Permissions", 1, T_Align(1), 1, false, 10, 717, 10, -1, 0, KavoShown::Raw, "OSS Access Permissions"),
      C(67, "OO", 3, T_Align(2), 6, false, 1, 727, 1, -1, 0, KavoShown::Raw, "OSS File is Open"),
      C(68, "OSS Links", 2, T_Align(0), 3, false, 10, 728, 10, -1, 0, KavoShown::Raw, "OSS number of Links"),
      C(69, "OSS Program Path Long", 1, T_Align(1), 1, false, 1024, 821, 1024, -1, 0, KavoShown::Raw, "OSS Program Path - long"),
      C(70, "Physical FileName", 1, T_Align(1), 1, false, 1024, 1845, 1024, -1, 0, KavoShown::Raw, "Name of the underlying physical file\n if the file is on a virtual disk\n (spaces for all other files)"),
  };
}

std::vector<KavoColumnRow> FoColumns() {
  return {
      C(0, "FileName", 1, T_Align(1), 1, false, 47, 201, 47, -1, 0, KavoShown::Raw, "File Name"),
      C(1, "PName", 1, T_Align(1), 1, false, 17, 280, 17, -1, 0, KavoShown::Raw, "Primary Opener Process Name"),
      C(2, "Opener Program Name", 1, T_Align(1), 1, false, 47, 377, 47, -1, 0, KavoShown::Raw, "Opener Program Name"),
      C(3, "Pri CPU,Pin", 1, T_Align(1), 5, false, 8, 297, 2, -1, 0, KavoShown::Raw, "Primary Opener CPU,Pin"),
      C(4, "Access Mode", 1, T_Align(1), 1, false, 12, 328, 12, -1, 0, KavoShown::Raw, "Access Mode"),
      C(5, "Exclusion Mode", 1, T_Align(1), 1, false, 20, 340, 20, -1, 0, KavoShown::Raw, "Exclusion Mode"),
      C(6, "SyncDepth", 2, T_Align(2), 3, false, 5, 360, 5, -1, 0, KavoShown::Raw, "Sync Depth"),
      C(7, "UserId", 1, T_Align(2), 5, false, 12, 365, 12, -1, 0, KavoShown::Raw, "UserID\n Process AccessId of the opener at the time the open was done"),
      C(8, "Bak CPU,Pin", 1, T_Align(1), 5, false, 8, 321, 2, -1, 0, KavoShown::Raw, "Backup Opener CPU,Pin"),
      C(9, "Opener HomeTerm", 1, T_Align(1), 1, false, 47, 424, 47, -1, 0, KavoShown::Raw, "Opener HomeTerm"),
  };
}

std::vector<KavoColumnRow> FdpColumns() {
  return {
      C(0, "System", 1, T_Align(1), 1, false, 0, 248, 8, -1, 0, KavoShown::Raw, "System Name"),
      C(1, "Volume", 1, T_Align(1), 1, false, 0, 256, 8, -1, 0, KavoShown::Raw, "Volume Name"),
      C(2, "Partition Key", 1, T_Align(1), 1, false, 0, 269, 255, -1, 0, KavoShown::Raw, "Partition Key"),
      C(3, "PIdx", 2, T_Align(1), 3, false, 0, 264, 5, -1, 0, KavoShown::Raw, "Partition Number"),
  };
}

std::vector<KavoColumnRow> FdaColumns() {
  return {
      C(0, "Key", 1, T_Align(2), 13, false, 0, 201, 5, -1, 0, KavoShown::Raw, "Key Specifier"),
      C(1, "KeyLen", 2, T_Align(0), 3, false, 0, 206, 5, -1, 0, KavoShown::Raw, "Key Length"),
      C(2, "KeyOff", 2, T_Align(0), 3, false, 0, 211, 10, -1, 0, KavoShown::Raw, "Key Offset"),
      C(3, "FNum", 2, T_Align(0), 3, false, 0, 221, 5, -1, 0, KavoShown::Raw, "File Number"),
      C(4, "NullV", 1, T_Align(2), 13, false, 0, 226, 5, -1, 0, KavoShown::Raw, "Null Value"),
      C(5, "N", 3, T_Align(2), 6, false, 0, 231, 1, -1, 0, KavoShown::Raw, "Do Not Index Nulls"),
      C(6, "U", 3, T_Align(2), 6, false, 0, 232, 1, -1, 0, KavoShown::Raw, "Key must be Unique"),
      C(7, "-", 3, T_Align(2), 6, false, 0, 233, 1, -1, 0, KavoShown::Raw, "Do Not automatically Update"),
      C(8, "I", 3, T_Align(2), 6, false, 0, 234, 1, -1, 0, KavoShown::Raw, "Insertion order used for Duplicate Keys"),
  };
}

std::vector<KavoColumnRow> FdafColumns() {
  return {
      C(0, "FileName", 1, T_Align(1), 1, false, 0, 201, 47, -1, 0, KavoShown::Raw, "File Name"),
      C(1, "FNum", 2, T_Align(0), 3, false, 0, 280, 5, -1, 0, KavoShown::Raw, "File Number"),
  };
}


QString Field(const QByteArray& rec, int off, int w) {
  QByteArray f = rec.mid(off, w);
  if (f.size() < w) f.append(QByteArray(w - f.size(), ' '));
  return QString::fromLatin1(f);
}

// "T" when the count field is a number other than 0, else "F".
template <int Off>
QString NonZero(const QByteArray& rec) {
  bool ok = false;
  const long long n = Field(rec, Off, 5).trimmed().toLongLong(&ok);
  return ok && n != 0 ? "T" : "F";
}

QString OssFlag(const QByteArray& rec) { return Field(rec, 659, 1) == "T" ? "O" : "G"; }

// Trimmed CPU, ",", trimmed PIN; empty when the CPU field is blank.
template <int Cpu, int Pin>
QString CpuPin(const QByteArray& rec) {
  const QString cpu = Field(rec, Cpu, 2).trimmed();
  return cpu.isEmpty() ? QString() : cpu + "," + Field(rec, Pin, 5).trimmed();
}

// The open-files count, empty when it is 0 (however many zeros).
QString OpenCount(const QByteArray& rec) {
  const QString t = Field(rec, 311, 19);
  bool ok = false;
  const long long n = t.trimmed().toLongLong(&ok);
  return ok && n == 0 ? QString() : t;
}

void Computed(std::vector<KavoColumnRow>& cols, int col, QString (*fn)(const QByteArray&)) {
  cols[size_t(col)].Shown = KavoShown::Computed;
  cols[size_t(col)].Compute = fn;
}

// The cache kind's columns: the volume, the times, the size and the writes
// per control point, then fourteen figures for each of the four cache block
// sizes (block b at 350 + 206 * b: three fields of 19, eight of 5, three of 19).
std::vector<KavoColumnRow> FcColumns() {
  struct Figure {
    const char *Header, *Name, *Hint;
  };
  static const Figure kFigures[14] = {
      {"Blocks\nRequested", "Blocks Requested", "Number of Cache Blocks Requested"},
      {"Blocks\nAllocated", "Blocks Allocated", "Number of Cache Blocks Allocated"},
      {"Blocks\nIn Use", "Blocks In Use", "Number of Cache Blocks In Use"},
      {"Blocks\nDirty", "Blocks Dirty", "Percentage of cache blocks that contain data\n that must be written to disk"},
      {"Cache\nReads", "Cache Reads", "Percentage of cache calls for user read requests"},
      {"Cache\nHits", "Cache Hits", "Percentage of cache reads that found\n the needed data in cache memory"},
      {"Cache\nMisses", "Cache Misses", "Percentage of cache reads when the\n needed data was not in cache memory"},
      {"Cache\nWrites", "Cache Writes",
       "Percentage of cache calls made for user\n write requests that resulted in cache writes"},
      {"Cache\nWrite Dirty", "Cache Write Dirty",
       "Percentage of cache writes where new data was\n inserted into a block and the block was\n already in cache "
       "memory and already had changed data"},
      {"Cache\nWrite Clean", "Cache Write Clean",
       "Percentage of cache writes where new data was\n inserted into a block and the block was\n already in cache "
       "memory but had no changes"},
      {"Cache\nWrite Misses", "Cache Write Misses",
       "Percentage of cache writes where new data\n was inserted into a block and the block\n was not in cache memory"},
      {"Cache\nCalls", "Cache Calls", "Total number of cache reads and cache writes"},
      {"Cache\nFaults", "Cache Faults", "Number of times a cache block was removed\n due to limited cpu memory space"},
      {"Audit\nForces", "Audit Forces",
       "Number of times an audited dirty block required an\n audit trail write to disk to make room for a new\n block "
       "to be read from disk"},
  };
  static const int kOffsets[14] = {0, 19, 38, 57, 62, 67, 72, 77, 82, 87, 92, 97, 116, 135};
  // The texts live as long as the table.
  static std::vector<std::string> texts = [] {
    std::vector<std::string> t;
    const char* sizes[4][2] = {{"512 bytes", "512 byte"}, {"1 Kbytes", "1 Kbytes"}, {"2 Kbytes", "2 Kbytes"},
                               {"4 Kbytes", "4 Kbytes"}};
    for (int b = 0; b < 4; ++b)
      for (int i = 0; i < 14; ++i) {
        const std::string hs = sizes[b][1];
        std::string name = kFigures[i].Name, hint = kFigures[i].Hint;
        // The in-use hint of the larger blocks speaks of dirty blocks; two
        // 4 Kbytes names are spelt their own way.
        if (i == 2 && b > 0) hint = kFigures[3].Hint;
        if (b == 3 && i == 8) name = "Cache Write Diry";
        if (b == 3 && i == 9) name = "Cache Write Cleans";
        t.push_back(std::string(sizes[b][0]) + "\n" + kFigures[i].Header);
        t.push_back(hs + " " + name + "\n " + hs + " block cache\n " + hint);
      }
    return t;
  }();
  std::vector<KavoColumnRow> c = {
      C(0, "Volume", 1, T_Align(1), 1, false, 0, 201, 47, -1, 0, KavoShown::Raw, "Volume Name"),
      C(1, "Current\nStats\nTime", 4, T_Align(1), 8, false, 0, 248, 20, -1, 0, KavoShown::DateTime20,
        "Time Stats were obtained"),
      C(2, "Reset\nStats\nTime", 4, T_Align(1), 8, false, 0, 268, 20, -1, 0, KavoShown::DateTime20,
        "Reset Stats Time\n Time System was loaded or when the Counters were reset"),
      C(3, "Elapsed\nStats\nTime", 1, T_Align(1), 1, false, 0, 288, 13, -1, 0, KavoShown::Raw,
        "Elapsed Stats Time\n Total elapsed time since stats counters were reset,\n the disk was started or the system "
        "was loaded\n (days hh:mm:ss)"),
      C(4, "Total\nCache\nKBytes", 2, T_Align(0), 4, false, 0, 301, 19, -1, 0, KavoShown::Raw,
        "Total Kbytes allocated to cache"),
      C(5, "Writes\nper\nControlPoint", 2, T_Align(0), 3, false, 0, 320, 20, -1, 0, KavoShown::Raw,
        "Writes per ControlPoint\n Average number of buffers written to\n disk at each control point"),
  };
  for (int b = 0; b < 4; ++b)
    for (int i = 0; i < 14; ++i) {
      const size_t n = size_t(b * 14 + i) * 2;
      const bool percent = i >= 3 && i <= 10;
      c.push_back(C(6 + 14 * b + i, texts[n].c_str(), 2, T_Align(0), percent ? 3 : 4, false, 0,
                    350 + 206 * b + kOffsets[i], percent ? 5 : 19, -1, 0, KavoShown::Raw, texts[n + 1].c_str()));
    }
  return c;
}

// FF and FDF rows: the record number in column 1, "%" after a percent full.
void FfRow(TFrKavoGrid* frame, int row, const QByteArray&) {
  // Written as they are shown: the columns' formats would drop the "%" and
  // blank the number.
  TKavoGrid* g = frame->Grid;
  g->SetCells(g->OrigCol(1), row, QString::number(g->mData()->RecNo()));
  const QString full = g->Cells(g->OrigCol(6), row).trimmed();
  g->SetCells(g->OrigCol(6), row, full.isEmpty() ? QString() : full + "%");
}

KavoKindRow Kind(const char* code, const char* frames, int page, const char* sheet, const char* title, int cols,
                 int fixed, int size, int reply, bool dataset, int height, int width) {
  KavoKindRow k;
  k.Code = code;
  k.Frames = frames;
  k.Page = page;
  k.TabSheet = sheet;
  k.GridHeight = height;
  k.GridWidth = width;
  k.PanelTop = 118;
  k.PanelHeight = 388;
  k.ColCount = cols;
  k.FixedCols = fixed;
  k.Title = title;
  k.CellSet = 0;
  k.DatasetMode = dataset;
  k.RecordSize = size;
  k.ReplyCode = reply;
  return k;
}

}  // namespace

std::vector<KavoKindRow> KavoFileListKindRows() {
  std::vector<KavoKindRow> r;
  KavoKindRow k = Kind("FV", "FV_KavoGrid", 20, "VSF_TabSheet_Volume", "Enscribe:Volume", 16, 1, 494, 302, false, 305, 765);
  k.Columns = FvColumns();
  k.Columns[15].Internal = true;
  k.TotalColO = 3;
  k.TotalColumnText = "Total Volume Capacity(MB)";
  k.GrowStep = 200;
  // A volume whose state is not "1" (up) shows its name and type greyed.
  k.Hook = [](TFrKavoGrid* f, int row, const QByteArray& rec) {
    const TColor c = rec.size() > 410 && rec[410] == '1' ? clWindowText : kGrayText;
    for (int id : {0, 2}) f->Grid->GetFontCellOrig(id, row).SetColor(c);
  };
  r.push_back(k);

  k = Kind("FS", "FS_KavoGrid", 21, "VSF_TabSheet_SubVolume", "Enscribe:SubVolume", 5, 1, 374, 383, false, 305, 765);
  k.Columns = FsColumns();
  Computed(k.Columns, 4, OpenCount);
  k.TotalColO = 1;
  k.TotalColumnText = "Total SubVol Size";
  k.GrowStep = 1000;
  r.push_back(k);

  auto ff = FfColumns();
  Computed(ff, 16, NonZero<652>);
  Computed(ff, 17, NonZero<637>);
  Computed(ff, 63, OssFlag);
  ff[69].Internal = true;
  ff[1].Internal = true;
  k = Kind("FF", "FF_KavoGrid", 22, "VSF_TabSheet_Files", "Enscribe:File", 71, 3, 2954, 301, true, 305, 765);
  k.Columns = ff;
  k.HasXColumn = true;
  k.TotalColO = 5;
  k.TotalColumnText = "Total File Size(EOF)";
  k.Hook = FfRow;
  r.push_back(k);

  k = Kind("FDF", "FDF_KavoGrid", 24, "FD_Panel_File", "Enscribe:File", 71, 3, 2954, 301, true, 62, 755);
  k.Columns = ff;
  k.HasXColumn = true;
  k.DisplayTools = false;
  k.DisplayCounts = false;
  k.Hook = FfRow;
  r.push_back(k);

  auto fo = FoColumns();
  Computed(fo, 3, CpuPin<297, 299>);
  Computed(fo, 8, CpuPin<321, 323>);
  k = Kind("FO", "FO_KavoGrid", 23, "VSF_TabSheet_FileOpener", "Enscribe:File Opener", 10, 1, 516, 317, true, 325, 765);
  k.Columns = fo;
  r.push_back(k);

  k = Kind("FC", "FC_KavoGrid", 26, "VSF_TabSheet_Cache", "Enscribe:File Cache", 62, 1, 1208, 318, false, 325, 765);
  k.Columns = FcColumns();
  // A 512-byte in-use count that the format leaves as a lone "," shows empty.
  k.Hook = [](TFrKavoGrid* f, int row, const QByteArray&) {
    TKavoGrid* g = f->Grid;
    if (g->Cells(g->OrigCol(8), row).trimmed() == ",") g->SetCells(g->OrigCol(8), row, QString());
  };
  r.push_back(k);

  struct Detail {
    const char *Code, *Frame, *Sheet, *Title;
    int Cols, Fixed, Size, Reply, Height, Width;
    std::vector<KavoColumnRow> (*Columns)();
  };
  for (const Detail& d : {Detail{"FDP", "FDP_KavoGrid", "FD_Panel_Part", "File:Partitions", 4, 2, 566, 303, 221, 252, FdpColumns},
                          Detail{"FDA", "FDA_KavoGrid", "FD_Panel_AltKey", "File:AltKey", 9, 1, 276, 305, 100, 488, FdaColumns},
                          Detail{"FDAF", "FDAF_KavoGrid", "FD_Panel_AltKeyFiles", "File:AltKeyFile", 2, 1, 326, 304, 100, 488,
                                 FdafColumns}}) {
    k = Kind(d.Code, d.Frame, 24, d.Sheet, d.Title, d.Cols, d.Fixed, d.Size, d.Reply, false, d.Height, d.Width);
    k.Columns = d.Columns();
    k.DisplayTools = false;
    k.DisplayCounts = false;
    k.GrowStep = 1;
    r.push_back(k);
  }
  return r;
}
