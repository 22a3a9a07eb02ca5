// The listing decoders (301 to 305, 317, 318, 326, 383) held field by field
// against a block: one decoded member per field of each layout. Shared by
// the decoder tests on made blocks and on the blocks the server's handlers
// write.
#pragma once

#include <string>
#include <vector>

#include "client/net/kavo_list_replies.h"
#include "client/net/tests/status_columns.h"
#include "server/wire/layouts/wire_layouts.h"

namespace statuscheck {

// The name and its pieces of a listing layout.
#define KT_PIECES(R, L) KT_TXT(R, L::NAME, Name), KT_TXT(R, L::NODE, Node), KT_TXT(R, L::VOLUME, Volume)
// For listings whose name goes down to a subvolume and a file: 301, 304 and 317 use it, while 302
// and 303 stop at KT_PIECES. The layout is passed as L so that NAME, NODE and the others are
// looked up in that namespace by full name.
#define KT_LOWER_PIECES(R, L) KT_PIECES(R, L), KT_TXT(R, L::SUBVOL, Subvol), KT_TXT(R, L::FILE, File)
// A numeric member of 318's cache section i.
#define KT_SECTION(R, F, M) COLUMN<R>{F, [](const R& r, int i) { return num(r.Sections[static_cast<size_t>(i)].M); }}

// The table is a function-local static: it is built on the first call and the returned reference
// stays valid for the rest of the run. Being inline, the function can sit in a header that several
// test files include and still share one table. The other columns functions work the same way.
inline const std::vector<COLUMN<TKavoListFile>>& columns_301() {
  using R = TKavoListFile;
  using namespace L301;
  // The layout's namespace is opened inside the function because the layouts repeat field names:
  // AUDITED and PERCENT_FULL are in both L301 and L302 and would be ambiguous if both were open at
  // once. Blocks in the L301N and L301E forms are checked with this table too, so its entries name
  // fields of the whole L301 layout.
  static const std::vector<COLUMN<R>> c = {
      KT_LOWER_PIECES(R, L301),
      KT_FLAG(R, OPEN, Open), KT_NUM(R, END_OF_FILE, EndOfFile), KT_TXT(R, SQL_TYPE_TEXT, SqlTypeText),
      KT_TXT(R, FILE_TYPE_TEXT, FileTypeText), KT_NUM(R, FILE_CODE, FileCode), KT_NUM(R, RECORD_LENGTH, RecordLength),
      KT_NUM(R, BLOCK_LENGTH, BlockLength), KT_NUM(R, KEY_OFFSET, KeyOffset), KT_NUM(R, KEY_LENGTH, KeyLength),
      KT_NUM(R, LOCK_KEY_LENGTH, LockKeyLength), KT_FLAG(R, QUEUE_FILE, QueueFile),
      KT_NUM(R, PRIMARY_EXTENT, PrimaryExtent), KT_NUM(R, SECONDARY_EXTENT, SecondaryExtent),
      KT_NUM(R, MAX_EXTENTS, MaxExtents), KT_NUM(R, EXTENTS_ALLOCATED, ExtentsAllocated),
      KT_TXT(R, CREATION_TIME, CreationTime), KT_TXT(R, LAST_OPEN_TIME, LastOpenTime),
      KT_TXT(R, EXPIRATION_TIME, ExpirationTime), KT_TXT(R, OWNER, Owner), KT_FLAG(R, SAFEGUARD, Safeguard),
      KT_FLAG(R, PROGID, Progid), KT_FLAG(R, CLEAR_ON_PURGE, ClearOnPurge), KT_TXT(R, SECURITY, Security),
      KT_FLAG(R, LICENSED, Licensed), KT_FLAG(R, ODD_UNSTRUCTURED, OddUnstructured), KT_FLAG(R, AUDITED, Audited),
      KT_FLAG(R, AUDIT_COMPRESS, AuditCompress), KT_FLAG(R, DATA_COMPRESS, DataCompress),
      KT_FLAG(R, INDEX_COMPRESS, IndexCompress), KT_FLAG(R, REFRESH_EOF, RefreshEof),
      KT_FLAG(R, VERIFY_WRITES, VerifyWrites), KT_FLAG(R, SERIAL_WRITES, SerialWrites),
      KT_FLAG(R, CRASH_OPEN, CrashOpen), KT_FLAG(R, ROLLFORWARD_NEEDED, RollforwardNeeded),
      KT_FLAG(R, BROKEN, Broken), KT_FLAG(R, CORRUPT, Corrupt), KT_FLAG(R, SECONDARY_PARTITION, SecondaryPartition),
      KT_NUM(R, INDEX_LEVELS, IndexLevels), KT_FLAG(R, SQL_PROGRAM, SqlProgram), KT_FLAG(R, SQL_VALID, SqlValid),
      KT_TXT(R, MODIFICATION_TIME, ModificationTime), KT_NUM(R, FILE_FORMAT, FileFormat),
      KT_FLAG(R, BUFFERED, Buffered), KT_NUM(R, PERCENT_FULL, PercentFull), KT_NUM(R, MAX_FILE_SIZE, MaxFileSize),
      KT_NUM(R, PARTITIONS, Partitions), KT_NUM(R, PARTITION_KEY_LENGTH, PartitionKeyLength),
      KT_NUM(R, ALTERNATE_KEYS, AlternateKeys), KT_FLAG(R, SQL_UNRECLAIMED, SqlUnreclaimed),
      KT_FLAG(R, SQL_INCOMPLETE_DDL, SqlIncompleteDdl), KT_FLAG(R, OSS_FILE, OssFile),
      KT_TXT(R, SQL_CATALOG, SqlCatalog), KT_NUM(R, OSS_GROUP, OssGroup), KT_TXT(R, OSS_PERMISSIONS, OssPermissions),
      KT_NUM(R, OSS_LINKS, OssLinks), KT_FLAG(R, SECURITY_OSS, SecurityOss),
      KT_FLAG(R, SECURITY_SAFEGUARD, SecuritySafeguard), KT_FLAG(R, SECURITY_GUARDIAN, SecurityGuardian),
      KT_TXT(R, FILE_CODE_TEXT, FileCodeText), KT_TXT(R, OSS_PATH, OssPath), KT_TXT(R, PHYSICAL_FILE, PhysicalFile),
      KT_NUM(R, PAGES_ALLOCATED, PagesAllocated), KT_NUM(R, EXTENTS_RELEASABLE, ExtentsReleasable),
      KT_NUM(R, SQL_TYPE, SqlType)};
  return c;
}

inline const std::vector<COLUMN<TKavoListVolume>>& columns_302() {
  using R = TKavoListVolume;
  using namespace L302;
  // Blocks in the L302N form are held against these columns as well, since check_list_block picks
  // the table by code alone. DiskType is a single character and needs KT_CHAR, whereas
  // DiskTypeText is ordinary text.
  static const std::vector<COLUMN<R>> c = {
      KT_PIECES(R, L302),
      KT_FLAG(R, DEMOUNTABLE, Demountable), KT_FLAG(R, AUDITED, Audited), KT_NUM(R, CAPACITY_MB, CapacityMb),
      KT_NUM(R, FREE_MB, FreeMb), KT_NUM(R, PERCENT_FULL, PercentFull), KT_NUM(R, FRAGMENTS, Fragments),
      KT_NUM(R, LARGEST_FRAGMENT_MB, LargestFragmentMb), KT_TXT(R, PRIMARY_PRODUCT, PrimaryProduct),
      KT_TXT(R, MIRROR_PRODUCT, MirrorProduct), KT_NUM(R, PRIMARY_CAPACITY_MB, PrimaryCapacityMb),
      KT_NUM(R, MIRROR_CAPACITY_MB, MirrorCapacityMb), KT_NUM(R, LDEV, Ldev), KT_CHAR(R, DISK_TYPE, DiskType),
      KT_TXT(R, DISK_TYPE_TEXT, DiskTypeText), KT_NUM(R, ACTUAL_CAPACITY_MB, ActualCapacityMb)};
  return c;
}

inline const std::vector<COLUMN<TKavoListPartition>>& columns_303() {
  using R = TKavoListPartition;
  using namespace L303;
  // Only KT_PIECES here: a partition is checked by name, node and volume, with no subvolume or
  // file column.
  static const std::vector<COLUMN<R>> c = {KT_PIECES(R, L303), KT_NUM(R, PARTITION, Partition),
                                           KT_TXT(R, PARTIAL_KEY, PartialKey)};
  return c;
}

inline const std::vector<COLUMN<TKavoListAltKeyFile>>& columns_304() {
  using R = TKavoListAltKeyFile;
  using namespace L304;
  static const std::vector<COLUMN<R>> c = {KT_LOWER_PIECES(R, L304), KT_NUM(R, ENTRY, Entry)};
  return c;
}

inline const std::vector<COLUMN<TKavoListAltKey>>& columns_305() {
  using R = TKavoListAltKey;
  using namespace L305;
  // A key has no name pieces, only numbers and flags. KeySpecifier, KeyFile and NullValue are
  // compared as numbers, so turning one of these members into text means changing the macro of its
  // entry too.
  static const std::vector<COLUMN<R>> c = {
      KT_NUM(R, KEY_SPECIFIER, KeySpecifier), KT_NUM(R, KEY_LENGTH, KeyLength),   KT_NUM(R, KEY_OFFSET, KeyOffset),
      KT_NUM(R, KEY_FILE, KeyFile),           KT_NUM(R, NULL_VALUE, NullValue),   KT_FLAG(R, NULL_DEFINED, NullDefined),
      KT_FLAG(R, UNIQUE, Unique),             KT_FLAG(R, NO_AUTO_UPDATE, NoAutoUpdate),
      KT_FLAG(R, INSERTION_ORDER, InsertionOrder)};
  return c;
}

inline const std::vector<COLUMN<TKavoListOpener>>& columns_317() {
  using R = TKavoListOpener;
  using namespace L317;
  // The primary and the backup process each have a name, a cpu and a pin, and the backup's three
  // are checked apart from the primary's, so a decoder that mixed up the two groups would show.
  // Access and Exclusion are compared as text: the handler test reads "read only" from Access.
  static const std::vector<COLUMN<R>> c = {
      KT_LOWER_PIECES(R, L317),
      KT_TXT(R, PRIMARY_PROCESS, PrimaryProcess), KT_NUM(R, PRIMARY_CPU, PrimaryCpu),
      KT_NUM(R, PRIMARY_PIN, PrimaryPin),         KT_TXT(R, BACKUP_PROCESS, BackupProcess),
      KT_NUM(R, BACKUP_CPU, BackupCpu),           KT_NUM(R, BACKUP_PIN, BackupPin),
      KT_TXT(R, ACCESS, Access),                  KT_TXT(R, EXCLUSION, Exclusion),
      KT_NUM(R, SYNC_DEPTH, SyncDepth),           KT_TXT(R, ACCESS_ID, AccessId),
      KT_TXT(R, PROGRAM, Program),                KT_TXT(R, HOME_TERMINAL, HomeTerminal)};
  return c;
}

inline const std::vector<COLUMN<TKavoListVolumeStats>>& columns_318() {
  using R = TKavoListVolumeStats;
  using namespace L318;
  // The columns down to WritesPerCp read the record itself. Those made by KT_SECTION read
  // Sections[i] with the index the comparison passes in, so that index has to stay within what the
  // decoder fills. WritesPerCp is text and its zeros count: the handler test expects
  // 00000000000000001.50, not 1.5.
  static const std::vector<COLUMN<R>> c = {
      KT_TXT(R, VOLUME_NAME, VolumeName),
      KT_TXT(R, STATS_TIME, StatsTime),
      KT_TXT(R, RESET_TIME, ResetTime),
      KT_TXT(R, ELAPSED, Elapsed),
      KT_NUM(R, TOTAL_CACHE_KB, TotalCacheKb),
      KT_TXT(R, WRITES_PER_CP, WritesPerCp),
      KT_SECTION(R, BLOCK_SIZE, BlockSize),
      KT_SECTION(R, BLOCKS_REQUESTED, BlocksRequested),
      KT_SECTION(R, BLOCKS_ALLOCATED, BlocksAllocated),
      KT_SECTION(R, BLOCKS_IN_USE, BlocksInUse),
      KT_SECTION(R, PCT_DIRTY, PctDirty),
      KT_SECTION(R, PCT_READS, PctReads),
      KT_SECTION(R, PCT_HITS, PctHits),
      KT_SECTION(R, PCT_MISSES, PctMisses),
      KT_SECTION(R, PCT_WRITES, PctWrites),
      KT_SECTION(R, PCT_WRITE_DIRTY, PctWriteDirty),
      KT_SECTION(R, PCT_WRITE_CLEAN, PctWriteClean),
      KT_SECTION(R, PCT_WRITE_MISSES, PctWriteMisses),
      KT_SECTION(R, CACHE_CALLS, CacheCalls),
      KT_SECTION(R, CACHE_FAULTS, CacheFaults),
      KT_SECTION(R, AUDIT_FORCES, AuditForces)};
  return c;
}

inline const std::vector<COLUMN<TKavoListItemName>>& columns_326() {
  using R = TKavoListItemName;
  using namespace L326;
  // Selector keeps its character in the final block, where ProcessName goes blank, so a final 326
  // block is not blank in every column.
  static const std::vector<COLUMN<R>> c = {KT_CHAR(R, SELECTOR, Selector), KT_TXT(R, PROCESS_NAME, ProcessName)};
  return c;
}

inline const std::vector<COLUMN<TKavoListSubvol>>& columns_383() {
  using R = TKavoListSubvol;
  using namespace L383;
  // The pieces are written out because neither macro fits: KT_PIECES lacks the subvolume, and
  // KT_LOWER_PIECES would add a file column that this listing does not check.
  static const std::vector<COLUMN<R>> c = {
      KT_TXT(R, NAME, Name),           KT_TXT(R, NODE, Node),            KT_TXT(R, VOLUME, Volume),
      KT_TXT(R, SUBVOL, Subvol),       KT_NUM(R, TOTAL_EOF, TotalEof),   KT_NUM(R, FILE_COUNT, FileCount),
      KT_FLAG(R, ANY_OPEN, AnyOpen),   KT_NUM(R, OPEN_COUNT, OpenCount)};
  return c;
}

// The block decoded by its code's decoder and checked field by field
// against the code's whole layout (a shorter form's missing fields blank);
// whether it read as the final block.
inline bool check_list_block(int code, const std::string& b) {
  // The decoder takes a QByteArray, while the comparison works on the std::string, so both forms
  // of the same block are kept.
  const QByteArray q = qb(b);
  // A generic lambda, because each decoder returns its own record type. The type is taken from the
  // decoder's result, and the columns passed with it must be for that same type.
  const auto run = [&](auto decode, const WIRE_LAYOUT& l, const auto& columns) {
    const auto rec = decode(q);
    using R = std::decay_t<decltype(rec)>;
    // The callback ignores the record and returns 4 for every code. Mismatches are reported in
    // here; Ending is not judged but returned, so the caller has to state whether it expects a
    // final block.
    expect_field_by_field<R>(b, rec, l, columns, [](const R&) { return 4; });
    return rec.Ending;
  };
  // A new listing code needs a case here with its decoder, whole layout and columns together.
  switch (code) {
    case 301: return run(KavoDecode301, L301::LAYOUT, columns_301());
    case 302: return run(KavoDecode302, L302::LAYOUT, columns_302());
    case 303: return run(KavoDecode303, L303::LAYOUT, columns_303());
    case 304: return run(KavoDecode304, L304::LAYOUT, columns_304());
    case 305: return run(KavoDecode305, L305::LAYOUT, columns_305());
    case 317: return run(KavoDecode317, L317::LAYOUT, columns_317());
    case 318: return run(KavoDecode318, L318::LAYOUT, columns_318());
    case 326: return run(KavoDecode326, L326::LAYOUT, columns_326());
    case 383: return run(KavoDecode383, L383::LAYOUT, columns_383());
    // ADD_FAILURE records the failure and lets the function go on to return a bool; FAIL would not
    // compile here, as it returns without a value. The false also fails a caller that expected the
    // final block.
    default: ADD_FAILURE() << "no decoder for " << code; return false;
  }
}

}  // namespace statuscheck
