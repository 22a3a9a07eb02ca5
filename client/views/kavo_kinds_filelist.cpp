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
#include "server/wire/layouts/wire_layouts.h"

namespace {

// Builds the descriptor rows of the Files page and File Detail grids. Column functions tie
// headings to offsets and widths in the reply layouts; Computed then swaps some of those columns
// to functions that work a text out of the whole record. Kind fills the settings the grids share,
// and KavoFileListKindRows joins the two, adding totals, hidden columns and hooks. A hook runs per
// grid row, and those of FF, FDF and FC rewrite cells already filled, so they must follow the
// normal filling. Columns are addressed by their number in the table, which must equal their
// position in the vector.
constexpr auto* C = &KavoColumn;
// Used by the FV hook for the name and type of volumes that are not magnetic.
constexpr TColor kGrayText = UT_SysColor(17);

// Columns 5 and 6 read the same percent field, once as a number and once as a gauge. Column 2
// shows the disk type's text, while the hook that greys a row tests a separate code field,
// L302::DISK_TYPE. The caller totals column 3 and hides column 15 by number, so inserting a column
// means changing those numbers as well.
std::vector<KavoColumnRow> FvColumns() {
  return {
      C(0, "Volume", 1, T_Align(1), 1, false, 0, L302::NAME.offset, L302::NAME.width, -1, 0, KavoShown::Raw, "Volume Name"),
      C(1, "LDEV", 2, T_Align(0), 3, false, 0, L302::LDEV.offset, L302::LDEV.width, -1, 0, KavoShown::Raw, "Logical Device Number"),
      C(2, "Type", 1, T_Align(2), 1, false, 0, L302::DISK_TYPE_TEXT_FIELD.offset, L302::DISK_TYPE_TEXT_FIELD.width, -1, 0, KavoShown::Raw, "Disk Type\n Magnetic / Virtual / Optical / Unknown"),
      C(3, "Capacity", 2, T_Align(0), 4, false, 0, L302::CAPACITY_MB.offset, L302::CAPACITY_MB.width, -1, 0, KavoShown::Raw, "Volume Usable Capacity (MB)\n On Virtual Disk shows the underlying Pool Volumes"),
      C(4, "FreeSpace", 2, T_Align(0), 4, false, 0, L302::FREE_MB.offset, L302::FREE_MB.width, -1, 0, KavoShown::Raw, "Volume Free Space (MB)\n On Virtual Disk shows the underlying Pool Volumes"),
      C(5, "% Full", 2, T_Align(0), 3, false, 0, L302::PERCENT_FULL.offset, L302::PERCENT_FULL.width, -1, 0, KavoShown::Raw, "Volume Full Percent\n On Virtual Disk shows the underlying Pool Volumes"),
      C(6, "Full Percent gauge       ", 5, T_Align(1), -2, false, 0, L302::PERCENT_FULL.offset, L302::PERCENT_FULL.width, -1, 0, KavoShown::Raw, "File Percent Full\n On Virtual Disk shows the underlying Pool Volumes"),
      C(7, "Fragments", 2, T_Align(0), 4, false, 0, L302::FRAGMENTS.offset, L302::FRAGMENTS.width, -1, 0, KavoShown::Raw, "Free Space Fragments\n On Virtual Disk shows the underlying Pool Volumes"),
      C(8, "Largest Frag", 2, T_Align(0), 4, false, 0, L302::LARGEST_FRAGMENT_MB.offset, L302::LARGEST_FRAGMENT_MB.width, -1, 0, KavoShown::Raw, "Largest Free SpaceFragment (MB)\n On Virtual Disk shows the underlying Pool Volumes"),
      C(9, "D", 3, T_Align(2), 6, false, 0, L302::DEMOUNTABLE.offset, L302::DEMOUNTABLE.width, -1, 0, KavoShown::Raw, "Disk is Demountable"),
      C(10, "A", 3, T_Align(2), 6, false, 0, L302::AUDITED.offset, L302::AUDITED.width, -1, 0, KavoShown::Raw, "Disk is Audited\n On Virtual Disk shows Audited only\n if ALL underlying disks are Audited"),
      C(11, "PriType", 1, T_Align(1), 1, false, 0, L302::PRIMARY_PRODUCT.offset, L302::PRIMARY_PRODUCT.width, -1, 0, KavoShown::Raw, "Primary Volume Product Number"),
      C(12, "MirType", 1, T_Align(1), 1, false, 0, L302::MIRROR_PRODUCT.offset, L302::MIRROR_PRODUCT.width, -1, 0, KavoShown::Raw, "Mirror Volume Product Number"),
      C(13, "Primary MBs", 2, T_Align(0), 4, false, 0, L302::PRIMARY_CAPACITY_MB.offset, L302::PRIMARY_CAPACITY_MB.width, -1, 0, KavoShown::Raw, "Primary Volume Usable Capacity (MB)\n On Virtual Disk shows the underlying Pool Volumes"),
      C(14, "Mirror MBs", 2, T_Align(0), 4, false, 0, L302::MIRROR_CAPACITY_MB.offset, L302::MIRROR_CAPACITY_MB.width, -1, 0, KavoShown::Raw, "Mirror Volume Usable Capacity (MB)\n On Virtual Disk shows the underlying Pool Volumes"),
      C(15, "Actual Capacity", 2, T_Align(0), 4, false, 0, L302::ACTUAL_CAPACITY_MB.offset, L302::ACTUAL_CAPACITY_MB.width, -1, 0, KavoShown::Raw, "Volume Capacity actually available(MB)\n On Virtual Disk none to prevent duplicated volume counts"),
  };
}

// Column 4 is declared as a raw count here, but the caller turns it into a computed one, so that
// subvolumes without open files show a blank. Column 3 has its own flag in the reply and is not
// derived from that count. The caller totals column 1.
std::vector<KavoColumnRow> FsColumns() {
  return {
      C(0, "SubVolume", 1, T_Align(1), 1, false, 0, L383::NAME.offset, L383::NAME.width, -1, 0, KavoShown::Raw, "SubVolume Name"),
      C(1, "SubVol Size", 2, T_Align(0), 4, false, 0, L383::TOTAL_EOF.offset, L383::TOTAL_EOF.width, -1, 0, KavoShown::Raw, "SubVolume Total File Size (Bytes)"),
      C(2, "Files", 2, T_Align(0), 4, false, 0, L383::FILE_COUNT.offset, L383::FILE_COUNT.width, -1, 0, KavoShown::Raw, "SubVolume File Count"),
      C(3, "O", 1, T_Align(2), 6, false, 0, L383::ANY_OPEN.offset, L383::ANY_OPEN.width, -1, 0, KavoShown::Raw, "SubVolume has Files Open"),
      C(4, "OCount", 2, T_Align(0), 4, false, 0, L383::OPEN_COUNT.offset, L383::OPEN_COUNT.width, -1, 0, KavoShown::Raw, "SubVolume Open Files Count"),
  };
}

// Columns 0 and 1 have no reply field, hence offset -1 and KavoShown::None: the first is for
// selection, the second gets its number from FfRow. Some fields feed two columns: the percent full
// 6 and 7, the alternate keys 16 and 57, the partitions 17 and 39, the OSS path 64 and 69. In the
// key and partition pairs the lower column becomes a "T" or "F" flag by way of NonZero, and the
// higher one keeps the count. The caller and FfRow address columns by number, so a new column
// belongs at the end unless they are changed too.
std::vector<KavoColumnRow> FfColumns() {
  return {
      C(0, " X ", 1, T_Align(2), 0, false, 1, -1, 0, -1, 0, KavoShown::None, "Selection Column"),
      C(1, "RecId", 2, T_Align(0), 0, false, 10, -1, 0, -1, 0, KavoShown::None, "Database record number"),
      C(2, "FileName", 1, T_Align(1), 1, false, 47, L301::NAME.offset, L301::NAME.width, -1, 0, KavoShown::Raw, "File Name"),
      C(3, "Code", 2, T_Align(2), 3, false, 5, L301::FILE_CODE.offset, L301::FILE_CODE.width, -1, 0, KavoShown::Raw, "File Code"),
      C(4, "FileCode", 1, T_Align(1), 1, false, 80, L301::FILE_CODE_TEXT.offset, L301::FILE_CODE_TEXT.width, -1, 0, KavoShown::Raw, "File Code description"),
      C(5, "EOF", 2, T_Align(0), 4, false, 19, L301::END_OF_FILE.offset, L301::END_OF_FILE.width, -1, 0, KavoShown::Raw, "End of File (Bytes)"),
      C(6, "%Full", 2, T_Align(0), 3, false, 4, L301::PERCENT_FULL.offset, L301::PERCENT_FULL.width, -1, 0, KavoShown::Raw, "File Percent Full"),
      C(7, "Full Percent gauge        ", 5, T_Align(1), -3, false, 3, L301::PERCENT_FULL.offset, L301::PERCENT_FULL.width, -1, 0, KavoShown::Raw, "File Percent Full"),
      C(8, "Modification Date", 4, T_Align(1), 8, false, 20, L301::MODIFICATION_TIME.offset, L301::MODIFICATION_TIME.width, -1, 0, KavoShown::DateTime20, "Modification Date"),
      C(9, "Owner", 1, T_Align(1), 1, false, 12, L301::OWNER.offset, L301::OWNER.width, -1, 0, KavoShown::Raw, "File Owner"),
      C(10, "Security", 1, T_Align(2), 1, false, 4, L301::SECURITY.offset, L301::SECURITY.width, -1, 0, KavoShown::Raw, "File Security"),
      C(11, "O", 3, T_Align(2), 6, false, 1, L301::OPEN.offset, L301::OPEN.width, -1, 0, KavoShown::Raw, "File is Open"),
      C(12, "P", 3, T_Align(2), 6, false, 1, L301::PROGID.offset, L301::PROGID.width, -1, 0, KavoShown::Raw, "ProgId Security"),
      C(13, "L", 3, T_Align(2), 6, false, 1, L301::LICENSED.offset, L301::LICENSED.width, -1, 0, KavoShown::Raw, "Licensed"),
      C(14, "A", 3, T_Align(2), 6, false, 1, L301::AUDITED.offset, L301::AUDITED.width, -1, 0, KavoShown::Raw, "Audited File"),
      C(15, "B", 3, T_Align(2), 6, false, 1, L301::BUFFERED.offset, L301::BUFFERED.width, -1, 0, KavoShown::Raw, "Buffered File"),
      C(16, "FAK", 3, T_Align(2), 6, false, 1, L301::ALTERNATE_KEYS.offset, L301::ALTERNATE_KEYS.width, -1, 0, KavoShown::Raw, "File has Alternate Keys"),
      C(17, "FAP", 3, T_Align(2), 6, false, 1, L301::PARTITIONS.offset, L301::PARTITIONS.width, -1, 0, KavoShown::Raw, "File has Partitions"),
      C(18, "PriExt", 2, T_Align(0), 4, false, 10, L301::PRIMARY_EXTENT.offset, L301::PRIMARY_EXTENT.width, -1, 0, KavoShown::Raw, "Disk Pages in Primary Extent"),
      C(19, "SecExt", 2, T_Align(0), 4, false, 10, L301::SECONDARY_EXTENT.offset, L301::SECONDARY_EXTENT.width, -1, 0, KavoShown::Raw, "Disk Pages in Secondary Extent"),
      C(20, "Ext Max", 2, T_Align(0), 4, false, 10, L301::MAX_EXTENTS.offset, L301::MAX_EXTENTS.width, -1, 0, KavoShown::Raw, "Extents Maximum"),
      C(21, "Ext Alloc", 2, T_Align(0), 4, false, 10, L301::EXTENTS_ALLOCATED.offset, L301::EXTENTS_ALLOCATED.width, -1, 0, KavoShown::Raw, "Extents Allocated"),
      C(22, "Ext DeAlloc", 2, T_Align(0), 4, false, 19, L301::EXTENTS_RELEASABLE.offset, L301::EXTENTS_RELEASABLE.width, -1, 0, KavoShown::Raw, "Extents De-Allocatable"),
      C(23, "Page Alloc", 2, T_Align(0), 4, false, 19, L301::PAGES_ALLOCATED.offset, L301::PAGES_ALLOCATED.width, -1, 0, KavoShown::Raw, "Pages Allocated"),
      C(24, "Index", 2, T_Align(0), 4, false, 5, L301::INDEX_LEVELS.offset, L301::INDEX_LEVELS.width, -1, 0, KavoShown::Raw, "Index Levels"),
      C(25, "Creation Date", 4, T_Align(1), 8, false, 20, L301::CREATION_TIME.offset, L301::CREATION_TIME.width, -1, 0, KavoShown::DateTime20, "Creation Date/Time"),
      C(26, "Last Open", 4, T_Align(1), 8, false, 20, L301::LAST_OPEN_TIME.offset, L301::LAST_OPEN_TIME.width, -1, 0, KavoShown::DateTime20, "Last Open Date/Time"),
      C(27, "Expire Date", 4, T_Align(1), 8, false, 20, L301::EXPIRATION_TIME.offset, L301::EXPIRATION_TIME.width, -1, 0, KavoShown::DateTime20, "Expire Date/Time"),
      C(28, "SS", 3, T_Align(2), 6, false, 1, L301::SAFEGUARD.offset, L301::SAFEGUARD.width, -1, 0, KavoShown::Raw, "SafeGuard Security"),
      C(29, "STO", 3, T_Align(2), 6, false, 1, L301::SECURITY_OSS.offset, L301::SECURITY_OSS.width, -1, 0, KavoShown::Raw, "Security type OSS"),
      C(30, "STS", 3, T_Align(2), 6, false, 1, L301::SECURITY_SAFEGUARD.offset, L301::SECURITY_SAFEGUARD.width, -1, 0, KavoShown::Raw, "Security type SafeGuard"),
      C(31, "STG", 3, T_Align(2), 6, false, 1, L301::SECURITY_GUARDIAN.offset, L301::SECURITY_GUARDIAN.width, -1, 0, KavoShown::Raw, "Security type Guardian"),
      C(32, "FileType", 1, T_Align(1), 1, false, 30, L301::SQL_TYPE_TEXT.offset, L301::SQL_TYPE_TEXT.width, -1, 0, KavoShown::Raw, "File Type"),
      C(33, "SubType", 1, T_Align(1), 1, false, 20, L301::FILE_TYPE_TEXT.offset, L301::FILE_TYPE_TEXT.width, -1, 0, KavoShown::Raw, "Sub Type"),
      C(34, "RecLen", 2, T_Align(0), 3, false, 10, L301::RECORD_LENGTH.offset, L301::RECORD_LENGTH.width, -1, 0, KavoShown::Raw, "Record Length"),
      C(35, "BlockLen", 2, T_Align(0), 3, false, 10, L301::BLOCK_LENGTH.offset, L301::BLOCK_LENGTH.width, -1, 0, KavoShown::Raw, "Block Length"),
      C(36, "KeyOff", 2, T_Align(0), 3, false, 10, L301::KEY_OFFSET.offset, L301::KEY_OFFSET.width, -1, 0, KavoShown::Raw, "Key Offset"),
      C(37, "KeyLen", 2, T_Align(0), 3, false, 10, L301::KEY_LENGTH.offset, L301::KEY_LENGTH.width, -1, 0, KavoShown::Raw, "Key Length"),
      C(38, "LockKeyLen", 2, T_Align(0), 3, false, 10, L301::LOCK_KEY_LENGTH.offset, L301::LOCK_KEY_LENGTH.width, -1, 0, KavoShown::Raw, "Lock Key Length"),
      C(39, "Parts", 2, T_Align(0), 3, false, 5, L301::PARTITIONS.offset, L301::PARTITIONS.width, -1, 0, KavoShown::Raw, "Number of Partitions"),
      C(40, "PKL", 2, T_Align(0), 3, false, 10, L301::PARTITION_KEY_LENGTH.offset, L301::PARTITION_KEY_LENGTH.width, -1, 0, KavoShown::Raw, "Partition Key Length"),
      C(41, "QF", 3, T_Align(2), 6, false, 1, L301::QUEUE_FILE.offset, L301::QUEUE_FILE.width, -1, 0, KavoShown::Raw, "Queue File"),
      C(42, "CP", 3, T_Align(2), 6, false, 1, L301::CLEAR_ON_PURGE.offset, L301::CLEAR_ON_PURGE.width, -1, 0, KavoShown::Raw, "Clear on Purge"),
      C(43, "OU", 3, T_Align(2), 6, false, 1, L301::ODD_UNSTRUCTURED.offset, L301::ODD_UNSTRUCTURED.width, -1, 0, KavoShown::Raw, "Odd-Byte Unstructured"),
      C(44, "CA", 3, T_Align(2), 6, false, 1, L301::AUDIT_COMPRESS.offset, L301::AUDIT_COMPRESS.width, -1, 0, KavoShown::Raw, "Compress Audit"),
      C(45, "CD", 3, T_Align(2), 6, false, 1, L301::DATA_COMPRESS.offset, L301::DATA_COMPRESS.width, -1, 0, KavoShown::Raw, "Compress Data"),
      C(46, "CI", 3, T_Align(2), 6, false, 1, L301::INDEX_COMPRESS.offset, L301::INDEX_COMPRESS.width, -1, 0, KavoShown::Raw, "Compress Index"),
      C(47, "RE", 3, T_Align(2), 6, false, 1, L301::REFRESH_EOF.offset, L301::REFRESH_EOF.width, -1, 0, KavoShown::Raw, "Refresh EOF"),
      C(48, "VW", 3, T_Align(2), 6, false, 1, L301::VERIFY_WRITES.offset, L301::VERIFY_WRITES.width, -1, 0, KavoShown::Raw, "Verify Writes"),
      C(49, "SW", 3, T_Align(2), 6, false, 1, L301::SERIAL_WRITES.offset, L301::SERIAL_WRITES.width, -1, 0, KavoShown::Raw, "Serial Writes"),
      C(50, "CO", 3, T_Align(2), 6, false, 1, L301::CRASH_OPEN.offset, L301::CRASH_OPEN.width, -1, 0, KavoShown::Raw, "File is Crash Open"),
      C(51, "RF", 3, T_Align(2), 6, false, 1, L301::ROLLFORWARD_NEEDED.offset, L301::ROLLFORWARD_NEEDED.width, -1, 0, KavoShown::Raw, "Need Roll Forward"),
      C(52, "BF", 3, T_Align(2), 6, false, 1, L301::BROKEN.offset, L301::BROKEN.width, -1, 0, KavoShown::Raw, "Broken File"),
      C(53, "CF", 3, T_Align(2), 6, false, 1, L301::CORRUPT.offset, L301::CORRUPT.width, -1, 0, KavoShown::Raw, "Corrupt File"),
      C(54, "Fmt", 1, T_Align(2), 6, false, 5, L301::FILE_FORMAT.offset, L301::FILE_FORMAT.width, -1, 0, KavoShown::Raw, "File Format (1=32bit 2=64bit)"),
      C(55, "2P", 3, T_Align(2), 6, false, 1, L301::SECONDARY_PARTITION.offset, L301::SECONDARY_PARTITION.width, -1, 0, KavoShown::Raw, "Secondary Partition"),
      C(56, "Max File Size", 2, T_Align(0), 4, false, 19, L301::MAX_FILE_SIZE.offset, L301::MAX_FILE_SIZE.width, -1, 0, KavoShown::Raw, "Maximum File Size (Bytes)"),
      C(57, "AltKeys", 2, T_Align(0), 4, false, 5, L301::ALTERNATE_KEYS.offset, L301::ALTERNATE_KEYS.width, -1, 0, KavoShown::Raw, "Number of Alternate Keys"),
      C(58, "SQL Catalog", 1, T_Align(1), 1, false, 47, L301::SQL_CATALOG.offset, L301::SQL_CATALOG.width, -1, 0, KavoShown::Raw, "SQL Catalog Name"),
      C(59, "SQ", 3, T_Align(2), 6, false, 1, L301::SQL_PROGRAM.offset, L301::SQL_PROGRAM.width, -1, 0, KavoShown::Raw, "SQL Program"),
      C(60, "SV", 3, T_Align(2), 6, false, 1, L301::SQL_VALID.offset, L301::SQL_VALID.width, -1, 0, KavoShown::Raw, "SQL Valid"),
      C(61, "UF", 3, T_Align(2), 6, false, 1, L301::SQL_UNRECLAIMED.offset, L301::SQL_UNRECLAIMED.width, -1, 0, KavoShown::Raw, "SQL file has unreclaimed free space buffered"),
      C(62, "IS", 3, T_Align(2), 6, false, 1, L301::SQL_INCOMPLETE_DDL.offset, L301::SQL_INCOMPLETE_DDL.width, -1, 0, KavoShown::Raw, "SQL file has incomplete SQL DDL"),
      C(63, "FT", 1, T_Align(2), 1, false, 1, L301::OSS_FILE.offset, L301::OSS_FILE.width, -1, 0, KavoShown::Raw, "File Type\n G = Guardian\n O = OSS"),
      C(64, "OSS File Path", 1, T_Align(1), 14, false, 50, L301::OSS_PATH.offset, L301::OSS_PATH.width, -1, 0, KavoShown::Raw, "OSS PathName of File (Shortened version)"),
      C(65, "OSS Grp", 2, T_Align(0), 3, false, 10, L301::OSS_GROUP.offset, L301::OSS_GROUP.width, -1, 0, KavoShown::Raw, "OSS Group ID"),
      C(66, "OSS Permissions", 1, T_Align(1), 1, false, 10, L301::OSS_PERMISSIONS.offset, L301::OSS_PERMISSIONS.width, -1, 0, KavoShown::Raw, "OSS Access Permissions"),
      C(67, "OO", 3, T_Align(2), 6, false, 1, L301::OSS_OPEN.offset, L301::OSS_OPEN.width, -1, 0, KavoShown::Raw, "OSS File is Open"),
      C(68, "OSS Links", 2, T_Align(0), 3, false, 10, L301::OSS_LINKS.offset, L301::OSS_LINKS.width, -1, 0, KavoShown::Raw, "OSS number of Links"),
      C(69, "OSS Program Path Long", 1, T_Align(1), 1, false, 1024, L301::OSS_PATH.offset, L301::OSS_PATH.width, -1, 0, KavoShown::Raw, "OSS Program Path - long"),
      C(70, "Physical FileName", 1, T_Align(1), 1, false, 1024, L301::PHYSICAL_FILE.offset, L301::PHYSICAL_FILE.width, -1, 0, KavoShown::Raw, "Name of the underlying physical file\n if the file is on a virtual disk\n (spaces for all other files)"),
  };
}

// Columns 3 and 8 name only the CPU field here; the caller replaces them with CpuPin, which adds
// the PIN from a second field. As in the FF table, each column carries a nonzero number after the
// false argument. The tables of the grid mode kinds have 0 there.
std::vector<KavoColumnRow> FoColumns() {
  return {
      C(0, "FileName", 1, T_Align(1), 1, false, 47, L317::NAME.offset, L317::NAME.width, -1, 0, KavoShown::Raw, "File Name"),
      C(1, "PName", 1, T_Align(1), 1, false, 17, L317::PRIMARY_PROCESS.offset, L317::PRIMARY_PROCESS.width, -1, 0, KavoShown::Raw, "Primary Opener Process Name"),
      C(2, "Opener Program Name", 1, T_Align(1), 1, false, 47, L317::PROGRAM.offset, L317::PROGRAM.width, -1, 0, KavoShown::Raw, "Opener Program Name"),
      C(3, "Pri CPU,Pin", 1, T_Align(1), 5, false, 8, L317::PRIMARY_CPU.offset, L317::PRIMARY_CPU.width, -1, 0, KavoShown::Raw, "Primary Opener CPU,Pin"),
      C(4, "Access Mode", 1, T_Align(1), 1, false, 12, L317::ACCESS_FIELD.offset, L317::ACCESS_FIELD.width, -1, 0, KavoShown::Raw, "Access Mode"),
      C(5, "Exclusion Mode", 1, T_Align(1), 1, false, 20, L317::EXCLUSION_FIELD.offset, L317::EXCLUSION_FIELD.width, -1, 0, KavoShown::Raw, "Exclusion Mode"),
      C(6, "SyncDepth", 2, T_Align(2), 3, false, 5, L317::SYNC_DEPTH.offset, L317::SYNC_DEPTH.width, -1, 0, KavoShown::Raw, "Sync Depth"),
      C(7, "UserId", 1, T_Align(2), 5, false, 12, L317::ACCESS_ID.offset, L317::ACCESS_ID.width, -1, 0, KavoShown::Raw, "UserID\n Process AccessId of the opener at the time the open was done"),
      C(8, "Bak CPU,Pin", 1, T_Align(1), 5, false, 8, L317::BACKUP_CPU.offset, L317::BACKUP_CPU.width, -1, 0, KavoShown::Raw, "Backup Opener CPU,Pin"),
      C(9, "Opener HomeTerm", 1, T_Align(1), 1, false, 47, L317::HOME_TERMINAL.offset, L317::HOME_TERMINAL.width, -1, 0, KavoShown::Raw, "Opener HomeTerm"),
  };
}

// The four columns must match the column count given for FDP in the Detail list at the end of
// KavoFileListKindRows.
std::vector<KavoColumnRow> FdpColumns() {
  return {
      C(0, "System", 1, T_Align(1), 1, false, 0, L303::NODE.offset, L303::NODE.width, -1, 0, KavoShown::Raw, "System Name"),
      C(1, "Volume", 1, T_Align(1), 1, false, 0, L303::VOLUME.offset, L303::VOLUME.width, -1, 0, KavoShown::Raw, "Volume Name"),
      C(2, "Partition Key", 1, T_Align(1), 1, false, 0, L303::PARTIAL_KEY.offset, L303::PARTIAL_KEY.width, -1, 0, KavoShown::Raw, "Partition Key"),
      C(3, "PIdx", 2, T_Align(1), 3, false, 0, L303::PARTITION.offset, L303::PARTITION.width, -1, 0, KavoShown::Raw, "Partition Number"),
  };
}

// Column 3 holds the file number of the alternate key. The FDAF grid has a column with the same
// heading, so a key can be matched by eye with the file that holds it. The flags in columns 5 to 8
// come straight from the reply, without a computing function.
std::vector<KavoColumnRow> FdaColumns() {
  return {
      C(0, "Key", 1, T_Align(2), 13, false, 0, L305::KEY_SPECIFIER.offset, L305::KEY_SPECIFIER.width, -1, 0, KavoShown::Raw, "Key Specifier"),
      C(1, "KeyLen", 2, T_Align(0), 3, false, 0, L305::KEY_LENGTH.offset, L305::KEY_LENGTH.width, -1, 0, KavoShown::Raw, "Key Length"),
      C(2, "KeyOff", 2, T_Align(0), 3, false, 0, L305::KEY_OFFSET.offset, L305::KEY_OFFSET.width, -1, 0, KavoShown::Raw, "Key Offset"),
      C(3, "FNum", 2, T_Align(0), 3, false, 0, L305::KEY_FILE.offset, L305::KEY_FILE.width, -1, 0, KavoShown::Raw, "File Number"),
      C(4, "NullV", 1, T_Align(2), 13, false, 0, L305::NULL_VALUE.offset, L305::NULL_VALUE.width, -1, 0, KavoShown::Raw, "Null Value"),
      C(5, "N", 3, T_Align(2), 6, false, 0, L305::NULL_DEFINED.offset, L305::NULL_DEFINED.width, -1, 0, KavoShown::Raw, "Do Not Index Nulls"),
      C(6, "U", 3, T_Align(2), 6, false, 0, L305::UNIQUE.offset, L305::UNIQUE.width, -1, 0, KavoShown::Raw, "Key must be Unique"),
      C(7, "-", 3, T_Align(2), 6, false, 0, L305::NO_AUTO_UPDATE.offset, L305::NO_AUTO_UPDATE.width, -1, 0, KavoShown::Raw, "Do Not automatically Update"),
      C(8, "I", 3, T_Align(2), 6, false, 0, L305::INSERTION_ORDER.offset, L305::INSERTION_ORDER.width, -1, 0, KavoShown::Raw, "Insertion order used for Duplicate Keys"),
  };
}

// The file number comes from the entry field of the reply and is the counterpart of FNum in the
// FDA grid.
std::vector<KavoColumnRow> FdafColumns() {
  return {
      C(0, "FileName", 1, T_Align(1), 1, false, 0, L304::NAME.offset, L304::NAME.width, -1, 0, KavoShown::Raw, "File Name"),
      C(1, "FNum", 2, T_Align(0), 3, false, 0, L304::ENTRY.offset, L304::ENTRY.width, -1, 0, KavoShown::Raw, "File Number"),
  };
}


// Pads a short or absent field with blanks to its full width: "12" in a 4-byte field gives "12"
// and two blanks, and an offset past the record's end gives four blanks. The callers can therefore
// take fields from a truncated record without testing its size; they trim before they parse a
// number or test for blank.
QString Field(const QByteArray& rec, int off, int w) {
  QByteArray f = rec.mid(off, w);
  if (f.size() < w) f.append(QByteArray(w - f.size(), ' '));
  return QString::fromLatin1(f);
}

// "T" when the count field is a number other than 0, else "F".
template <const WIRE_FIELD& Count>
QString NonZero(const QByteArray& rec) {
  bool ok = false;
  // Trimming takes off the padding and leading zeros do no harm: "0003" is 3 and gives "T", "0000"
  // gives "F". A blank or unreadable field fails to parse, which ok reports, and also gives "F".
  const long long n = Field(rec, Count.offset, Count.width).trimmed().toLongLong(&ok);
  return ok && n != 0 ? "T" : "F";
}

// Turns the reply's flag into the letters the column's hint explains. Anything but "T", including
// the blank of a short record, shows as "G". The comparison is with the untrimmed field, so it
// relies on the field being one character wide.
QString OssFlag(const QByteArray& rec) { return Field(rec, L301::OSS_FILE.offset, L301::OSS_FILE.width) == "T" ? "O" : "G"; }

// Trimmed CPU, ",", trimmed PIN; empty when the CPU field is blank.
template <const WIRE_FIELD& Cpu, const WIRE_FIELD& Pin>
QString CpuPin(const QByteArray& rec) {
  // The CPU alone decides whether there is a text: CPU " 3" and PIN "120 " give "3,120", while a
  // blank CPU gives an empty text, so an opener without a backup does not show a lone comma. CPU 0
  // is not blank and is shown.
  const QString cpu = Field(rec, Cpu.offset, Cpu.width).trimmed();
  return cpu.isEmpty() ? QString() : cpu + "," + Field(rec, Pin.offset, Pin.width).trimmed();
}

// The open-files count, empty when it is 0 (however many zeros).
QString OpenCount(const QByteArray& rec) {
  const QString t = Field(rec, L383::OPEN_COUNT.offset, L383::OPEN_COUNT.width);
  bool ok = false;
  const long long n = t.trimmed().toLongLong(&ok);
  // Only a parsed zero is blanked: "0000" becomes empty, while "0012" is returned as it came,
  // padding and zeros included. An unreadable field is also returned unchanged, so odd replies
  // stay visible.
  return ok && n == 0 ? QString() : t;
}

// Changes a column of a finished table, so it must run before that table is copied into a kind.
// The function receives the whole record, which lets it join several fields or read another one
// than the column names. It is a plain function pointer and cannot carry captured state. The
// column number is not range checked.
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
  // The order is shared with kFigureFields and with the test for percentages in the last loop,
  // where figures 3 to 10 count as percentages. Moving an entry means moving its field, and
  // perhaps that range, as well.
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
  // The fourteen figures of each block size, in the columns' order.
  static const WIRE_FIELD* const kFigureFields[14] = {
      &L318::BLOCKS_REQUESTED, &L318::BLOCKS_ALLOCATED, &L318::BLOCKS_IN_USE,    &L318::PCT_DIRTY,
      &L318::PCT_READS,        &L318::PCT_HITS,         &L318::PCT_MISSES,       &L318::PCT_WRITES,
      &L318::PCT_WRITE_DIRTY,  &L318::PCT_WRITE_CLEAN,  &L318::PCT_WRITE_MISSES, &L318::CACHE_CALLS,
      &L318::CACHE_FAULTS,     &L318::AUDIT_FORCES};
  // The texts live as long as the table.
  static std::vector<std::string> texts = [] {
    // Filled once, on the first call, and not changed afterwards. That matters because the columns
    // below are given c_str() pointers into these strings; adding to the vector later could move
    // the strings and leave such pointers dangling.
    std::vector<std::string> t;
    // The first text of each pair begins the heading and the second is used in the hint. They
    // differ only for the smallest size, "512 bytes" against "512 byte".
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
        // Each figure adds two texts, heading first and hint second, 112 in all. The last loop
        // finds them by this order, so nothing else may be pushed in between.
        t.push_back(std::string(sizes[b][0]) + "\n" + kFigures[i].Header);
        t.push_back(hs + " " + name + "\n " + hs + " block cache\n " + hint);
      }
    return t;
  }();
  // These six columns take numbers 0 to 5, which is why the figures start at 6. A further column
  // here would shift the figures, the FC column count and the column number in the FC hook.
  std::vector<KavoColumnRow> c = {
      C(0, "Volume", 1, T_Align(1), 1, false, 0, L318::VOLUME_NAME.offset, L318::VOLUME_NAME.width, -1, 0, KavoShown::Raw, "Volume Name"),
      C(1, "Current\nStats\nTime", 4, T_Align(1), 8, false, 0, L318::STATS_TIME.offset, L318::STATS_TIME.width, -1, 0, KavoShown::DateTime20,
        "Time Stats were obtained"),
      C(2, "Reset\nStats\nTime", 4, T_Align(1), 8, false, 0, L318::RESET_TIME.offset, L318::RESET_TIME.width, -1, 0, KavoShown::DateTime20,
        "Reset Stats Time\n Time System was loaded or when the Counters were reset"),
      C(3, "Elapsed\nStats\nTime", 1, T_Align(1), 1, false, 0, L318::ELAPSED.offset, L318::ELAPSED.width, -1, 0, KavoShown::Raw,
        "Elapsed Stats Time\n Total elapsed time since stats counters were reset,\n the disk was started or the system "
        "was loaded\n (days hh:mm:ss)"),
      C(4, "Total\nCache\nKBytes", 2, T_Align(0), 4, false, 0, L318::TOTAL_CACHE_KB.offset, L318::TOTAL_CACHE_KB.width, -1, 0, KavoShown::Raw,
        "Total Kbytes allocated to cache"),
      C(5, "Writes\nper\nControlPoint", 2, T_Align(0), 3, false, 0, L318::WRITES_PER_CP.offset, L318::WRITES_PER_CP.width, -1, 0, KavoShown::Raw,
        "Writes per ControlPoint\n Average number of buffers written to\n disk at each control point"),
  };
  for (int b = 0; b < 4; ++b)
    for (int i = 0; i < 14; ++i) {
      // Position of the heading in texts; the hint follows it. For block size 1 and figure 2 this
      // is (14 + 2) * 2 = 32, so texts[32] is the heading "1 Kbytes", "Blocks", "In Use" and
      // texts[33] is its hint.
      const size_t n = size_t(b * 14 + i) * 2;
      // Figures 3 (dirty) to 10 (write misses) are the eight percentages and get format 3; the
      // counts before and after them get format 4.
      const bool percent = i >= 3 && i <= 10;
      // The column number runs from 6 to 6 + 42 + 13 = 61, which makes the 62 columns declared for
      // FC. The field's offset depends on the block size through at(b), while its width is the
      // same for the four sizes.
      c.push_back(C(6 + 14 * b + i, texts[n].c_str(), 2, T_Align(0), percent ? 3 : 4, false, 0,
                    kFigureFields[i]->at(b), kFigureFields[i]->width, -1, 0, KavoShown::Raw, texts[n + 1].c_str()));
    }
  return c;
}

// FF and FDF rows: the record number in column 1, "%" after a percent full.
void FfRow(TFrKavoGrid* frame, int row, const QByteArray&) {
  // Written as they are shown: the columns' formats would drop the "%" and
  // blank the number.
  TKavoGrid* g = frame->Grid;
  // The number is that of the dataset's current record, not of the row argument, so the dataset
  // must stand on this row's record when the hook runs. It also ties the hook to dataset kinds,
  // which FF and FDF both are.
  g->SetCells(g->OrigCol(1), row, QString::number(g->mData()->RecNo()));
  // Reads back the cell as already filled, so "87" becomes "87%" and a blank cell stays blank
  // instead of showing a lone "%". The cell has to be filled afresh before each run: on a cell
  // that still holds "87%" a second sign would be added.
  const QString full = g->Cells(g->OrigCol(6), row).trimmed();
  g->SetCells(g->OrigCol(6), row, full.isEmpty() ? QString() : full + "%");
}

// Sets what the kinds of this page have in common. HasXColumn, the display switches, the totals,
// GrowStep and Hook are not touched, so they keep the defaults of KavoKindRow unless the caller
// sets them afterwards. The column count is passed by hand and must agree with the table the
// caller assigns; the dataset flag chooses between the row dataset and grid mode.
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
  // The variable k is used again for each kind. Kind returns a whole new row, so an assignment
  // drops the totals, hook and flags of the kind before, and push_back stores a copy. Settings
  // made after the push_back would therefore not reach the list.
  KavoKindRow k = Kind("FV", "FV_KavoGrid", 20, "VSF_TabSheet_Volume", "Enscribe:Volume", 16, 1, 494, 302, false, 305, 765);
  k.Columns = FvColumns();
  // Must follow the assignment of Columns, which would overwrite it. Column 15 is the actual
  // capacity.
  k.Columns[15].Internal = true;
  // Column 3 is Capacity, in MB, which is why the total's text names that unit.
  k.TotalColO = 3;
  k.TotalColumnText = "Total Volume Capacity(MB)";
  k.GrowStep = 200;
  // A volume whose disk type is not "1" (magnetic) shows its name and type greyed.
  k.Hook = [](TFrKavoGrid* f, int row, const QByteArray& rec) {
    const int at = L302::DISK_TYPE.offset;
    // The size test comes first, so a record that ends before the type byte is not read past its
    // end and counts as not magnetic. Both colours are set explicitly: a row that was grey returns
    // to the normal colour when a magnetic volume is put in it.
    const TColor c = rec.size() > at && rec[at] == '1' ? clWindowText : kGrayText;
    for (int id : {0, 2}) f->Grid->GetFontCellOrig(id, row).SetColor(c);
  };
  r.push_back(k);

  k = Kind("FS", "FS_KavoGrid", 21, "VSF_TabSheet_SubVolume", "Enscribe:SubVolume", 5, 1, 374, 383, false, 305, 765);
  k.Columns = FsColumns();
  // Replaces the raw count, so it has to come after the columns are assigned and before the row is
  // copied into the list.
  Computed(k.Columns, 4, OpenCount);
  k.TotalColO = 1;
  k.TotalColumnText = "Total SubVol Size";
  k.GrowStep = 1000;
  r.push_back(k);

  // One table serves both FF and FDF. The changes that follow are made before either kind takes
  // its copy, so the file's row in the File Detail looks the same as in the listing.
  auto ff = FfColumns();
  // The count is given as a template argument, which makes each use a plain function with the
  // signature Computed expects. Columns 57 and 39 still show the numbers behind these two flags.
  Computed(ff, 16, NonZero<L301::ALTERNATE_KEYS>);
  Computed(ff, 17, NonZero<L301::PARTITIONS>);
  Computed(ff, 63, OssFlag);
  // Column 69 holds the same OSS path as column 64, which stays visible under the heading "OSS
  // File Path".
  ff[69].Internal = true;
  // The record number is internal, yet FfRow still writes it for each row.
  ff[1].Internal = true;
  // The 71 columns are numbers 0 to 70 of the table, and the three fixed ones are the selection,
  // the record number and the file name.
  k = Kind("FF", "FF_KavoGrid", 22, "VSF_TabSheet_Files", "Enscribe:File", 71, 3, 2954, 301, true, 305, 765);
  k.Columns = ff;
  k.HasXColumn = true;
  // Column 5 is the end of file in bytes. FDF, which uses the same table, sets no total.
  k.TotalColO = 5;
  k.TotalColumnText = "Total File Size(EOF)";
  k.Hook = FfRow;
  r.push_back(k);

  // Takes the same reply, record size and columns as FF, so a change to that layout concerns both.
  // It differs in its place on the File Detail page and in its height of 62 against 305, and it
  // goes without tools and counts.
  k = Kind("FDF", "FDF_KavoGrid", 24, "FD_Panel_File", "Enscribe:File", 71, 3, 2954, 301, true, 62, 755);
  k.Columns = ff;
  k.HasXColumn = true;
  k.DisplayTools = false;
  k.DisplayCounts = false;
  // The same hook as FF, which works here because this kind is in dataset mode too.
  k.Hook = FfRow;
  r.push_back(k);

  auto fo = FoColumns();
  // CPU and PIN are template arguments for the same reason as in NonZero: Computed takes a
  // function of the record alone. The primary and backup openers thus become two separate
  // functions.
  Computed(fo, 3, CpuPin<L317::PRIMARY_CPU, L317::PRIMARY_PIN>);
  Computed(fo, 8, CpuPin<L317::BACKUP_CPU, L317::BACKUP_PIN>);
  k = Kind("FO", "FO_KavoGrid", 23, "VSF_TabSheet_FileOpener", "Enscribe:File Opener", 10, 1, 516, 317, true, 325, 765);
  k.Columns = fo;
  r.push_back(k);

  // The 62 columns are the 6 general ones plus 4 block sizes of 14 figures each.
  k = Kind("FC", "FC_KavoGrid", 26, "VSF_TabSheet_Cache", "Enscribe:File Cache", 62, 1, 1208, 318, false, 325, 765);
  k.Columns = FcColumns();
  // A 512-byte in-use count that the format leaves as a lone "," shows empty.
  k.Hook = [](TFrKavoGrid* f, int row, const QByteArray&) {
    TKavoGrid* g = f->Grid;
    // Column 8 is 6 + 14 * 0 + 2, the blocks in use of the first block size. The test is made on
    // the cell's formatted text and not on the record, so the hook must run after the cell has
    // been filled.
    if (g->Cells(g->OrigCol(8), row).trimmed() == ",") g->SetCells(g->OrigCol(8), row, QString());
  };
  r.push_back(k);

  // The settings in which the three smaller File Detail grids differ. Columns is a function
  // pointer, so a table is built only when its kind is reached in the loop.
  struct Detail {
    const char *Code, *Frame, *Sheet, *Title;
    int Cols, Fixed, Size, Reply, Height, Width;
    std::vector<KavoColumnRow> (*Columns)();
  };
  // Cols has to agree with the size of the table each function returns: 4 for FDP, 9 for FDA and 2
  // for FDAF. The three share page 24 with FDF and are told apart by their panels.
  for (const Detail& d : {Detail{"FDP", "FDP_KavoGrid", "FD_Panel_Part", "File:Partitions", 4, 2, 566, 303, 221, 252, FdpColumns},
                          Detail{"FDA", "FDA_KavoGrid", "FD_Panel_AltKey", "File:AltKey", 9, 1, 276, 305, 96, 488, FdaColumns},
                          Detail{"FDAF", "FDAF_KavoGrid", "FD_Panel_AltKeyFiles", "File:AltKeyFile", 2, 1, 326, 304, 100, 488,
                                 FdafColumns}}) {
    // The false argument puts these grids in grid mode, unlike FDF on the same page, so they have
    // no dataset and FfRow could not serve as their hook.
    k = Kind(d.Code, d.Frame, 24, d.Sheet, d.Title, d.Cols, d.Fixed, d.Size, d.Reply, false, d.Height, d.Width);
    k.Columns = d.Columns();
    k.DisplayTools = false;
    k.DisplayCounts = false;
    k.GrowStep = 1;
    r.push_back(k);
  }
  return r;
}
